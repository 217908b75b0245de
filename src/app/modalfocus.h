#pragma once
// Gives the keyboard back when a modal window closes. Without a window manager
// nothing does: the window a box or dialog came from stays inactive, and its
// focus widget then changes without a focus-in. Installed on the application
// by the composition root.

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace r2t6 {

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

}  // namespace r2t6
