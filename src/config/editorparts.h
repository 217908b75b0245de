#pragma once
// Pieces both editors of the configuration tab are built from.

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace r2t6 {

// Refusal when an action needs a record being edited and there is none.
inline const QString kMsgNoRecord = QStringLiteral(
    "Nenhum local em edição.\rSelecione um local ou clique em INSERIR NOVO para cadastrar um novo local.");

// An editor's grid: captions in column 0, fields in 1 and 2. Both editors'
// captions share one width, so they line up down the tab.
QGridLayout* editorGrid(QWidget* editor);

// The tab's picture buttons (INSERIR NOVO, APAGAR, GRAVAR VALOR).
QPushButton* pictureButton(const QString& text, const QString& name, QWidget* parent);
// A right-aligned field caption.
QLabel* fieldLabel(const QString& text, QWidget* parent);
QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent);

}  // namespace r2t6
