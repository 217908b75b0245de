#include "app/modalfocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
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

namespace {
// Input that only dismisses a popup (a menu, a list): Escape, or a press
// outside it. A popup runs on until dismissed, some in a loop of their own
// that the ending waits for, so this input still reaches it.
bool dismissesPopup(const QWidget* window, const QEvent* event) {
    if (window->windowType() != Qt::Popup) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return !window->geometry().contains(static_cast<const QMouseEvent*>(event)->globalPosition().toPoint());
        default:
            return false;
    }
}
}  // namespace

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
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    return !qobject_cast<const QMessageBox*>(window) && !dismissesPopup(window, event);
}

}  // namespace r2t6
