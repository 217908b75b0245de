#pragma once
// Input the way the operator gives it: mouse clicks at a point of a shown
// window, delivered to whatever widget is under that point, and keys typed
// into whatever has the focus of a dialog.

#include "panel/controlpanel.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

namespace r2t6::test {

// Shows a window and waits until it is on screen.
inline bool showOnScreen(QWidget* window) {
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// The widget under a point of a window (the window itself where no child is).
inline QWidget* widgetAt(QWidget* window, QPoint at) {
    QWidget* target = window->childAt(at);
    return target ? target : window;
}

// Clicks at a point of a window, as the mouse would: the widget under the point gets it.
inline QWidget* clickAt(QWidget* window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = widgetAt(window, at);
    QTest::mouseClick(target, button, {}, target->mapFrom(window, at));
    return target;
}

// The point of a window inside the item of a cell, x pixels from its left edge
// (an item is a column pitch wide: its cell, then the gap to the next column).
inline QPoint cellPoint(const ControlPanel& panel, QWidget* window, int p, Cell cell, int n = 0,
                        int x = kCellWidth / 2) {
    QListWidget* box = panel.listBoxOf(p);
    const QRect item = box->visualItemRect(panel.item(p, cell, n));
    return box->viewport()->mapTo(window, QPoint(item.left() + x, item.center().y()));
}

// The middle of a child widget, as a point of its window.
inline QPoint middleOf(const QWidget* w) { return w->mapTo(w->window(), w->rect().center()); }

// Answers the next modal dialog with keys: types text into the widget that has
// the dialog's focus, then presses the closing key (Enter, Escape, ...).
inline void answerWithKeys(const QString& text, Qt::Key closing, QString* focusName = nullptr) {
    whenModalOpens([text, closing, focusName](QWidget* dialog) {
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        if (focusName) *focusName = focus->objectName();
        if (!text.isEmpty()) QTest::keyClicks(focus, text);
        QTest::keyClick(focus, closing);
    });
}

}  // namespace r2t6::test
