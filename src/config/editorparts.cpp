/*
 * Factory functions for the configuration tab's shared widgets: the editors' grid layout, styled
 * picture buttons, right-aligned captions and named, length-limited line edits. Each is created
 * with the given widget as its parent.
 */
#include "config/editorparts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace r2t6 {

namespace {
constexpr int kCaptionWidth = 170;
}  // namespace

QGridLayout* editorGrid(QWidget* editor) {
    auto* grid = new QGridLayout(editor);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    // Spare width goes three parts to the first field column and two to the second, while column 0
    // keeps at least kCaptionWidth pixels for captions.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    grid->setColumnMinimumWidth(0, kCaptionWidth);
    return grid;
}

QPushButton* pictureButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    // The disabled rule greys the button, so an action that is not available shows as such.
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1f3f8f; color: white; font-weight: bold; border-radius: 6px; padding: 6px 10px; }"
        "QPushButton:disabled { background: #9aa4bd; color: #e8e8e8; }"));
    return b;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

}  // namespace r2t6
