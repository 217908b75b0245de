#include "app/modalfocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

namespace r2t6 {

ModalFocusReturn::ModalFocusReturn(QWidget* home) : QObject(home), home_(home) {}

bool ModalFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->isModal()) {
            if (type == QEvent::Show)
                cameFrom_.insert(w, QApplication::activeWindow());
            else
                returnFrom(w);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ModalFocusReturn::returnFrom(QWidget* modal) {
    QWidget* target = cameFrom_.take(modal);
    if (!target || target == modal || !target->isVisible()) target = home_;
    if (!target || !target->isVisible()) return;
    // A window the operator went to meanwhile keeps the keyboard.
    const QWidget* now = QApplication::activeWindow();
    if (now && now != modal && now != target && now->isVisible()) return;
    // The window system reports activations late and in order: a window
    // answered quickly can still have its own activation queued, which would
    // arrive after it is gone and leave no window active. So the request is
    // made even when the target looks active already; it lands after the stale one.
    target->activateWindow();
}

FunctionKeys::FunctionKeys(QWidget* window, std::function<void(int key)> keyUp)
    : QObject(window), window_(window), keyUp_(std::move(keyUp)) {}

bool FunctionKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (static_cast<QWidget*>(watched)->window() == window_ && k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F6) {
            if (!k->isAutoRepeat()) keyUp_(k->key());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

InputWhileLeaving::InputWhileLeaving(QObject* parent, std::function<bool()> leaving)
    : QObject(parent), leaving_(std::move(leaving)) {}

bool InputWhileLeaving::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            break;
        default:
            return false;
    }
    // Widgets take their input from their window's events: filtered there.
    if (!watched->isWidgetType() || !leaving_()) return false;
    return !qobject_cast<QMessageBox*>(static_cast<QWidget*>(watched)->window());
}

}  // namespace r2t6
