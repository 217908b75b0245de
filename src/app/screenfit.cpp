#include "app/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace r2t6 {

QRect fitInto(const QRect& wanted, const QRect& area) {
    if (area.isEmpty()) return wanted;
    QRect r(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    if (area.contains(r) && r.size() == wanted.size()) return r;
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

QRect availableArea(const QWidget* window, const QRect& frame) {
    const QScreen* s = QGuiApplication::screenAt(frame.center());
    if (!s) s = window->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void placeOnScreen(QWidget* window, QPoint topLeft, QSize size) {
    // The frame the window system adds (none before the first show, none
    // without a window manager) is part of what must fit.
    const QRect frame = window->frameGeometry(), client = window->geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    const QRect wanted(topLeft, size.grownBy(m));
    const QRect fitted = fitInto(wanted, availableArea(window, wanted));
    const QSize inner = fitted.size().shrunkBy(m);
    if (inner != window->size()) window->resize(inner);
    if (fitted.topLeft() != window->pos()) window->move(fitted.topLeft());
}

void keepOnScreen(QWidget* window) {
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
    placeOnScreen(window, window->pos(), window->size());
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
    keepOnScreen(w);
    // Dialogs centre themselves on their owner in their own showEvent, which
    // runs after this filter: check once more when that is done.
    QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
        if (p && p->isVisible()) keepOnScreen(p);
    });
    return false;
}

}  // namespace r2t6
