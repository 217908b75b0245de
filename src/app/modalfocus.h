#pragma once
// The main window's keyboard, as filters installed on the application by the
// composition root: the keyboard given back when a modal window closes, the
// function keys heard wherever the focus is, and no input at all once the
// panel is on its way out.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace r2t6 {

// Without a window manager nothing gives the keyboard back: the window a box or
// dialog came from stays inactive, and its focus widget then changes without a
// focus-in.
class ModalFocusReturn : public QObject {
public:
    // home: where the keyboard goes when the window a modal one came from is gone.
    explicit ModalFocusReturn(QWidget* home);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void returnFrom(QWidget* modal);

    QPointer<QWidget> home_;
    QHash<const QWidget*, QPointer<QWidget>> cameFrom_;  // open modal window -> window active before it
};

// Releases of F1..F6 anywhere inside `window`, whatever has the focus, go to
// keyUp (auto-repeats dropped) and no further.
class FunctionKeys : public QObject {
public:
    FunctionKeys(QWidget* window, std::function<void(int key)> keyUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void(int)> keyUp_;
};

// While `leaving` says so, mouse, wheel and key input reaches only message
// boxes (the operator still reads and answers what went wrong), and popups only
// the Escape or the press outside that closes them: nothing else is started,
// whichever window it was meant for.
class InputWhileLeaving : public QObject {
public:
    InputWhileLeaving(QObject* parent, std::function<bool()> leaving);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> leaving_;
};

}  // namespace r2t6
