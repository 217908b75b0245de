#pragma once
// Windows kept whole on the screen they open on: inside its available area
// (task bar excluded), whatever the screen's size or scaling. Laptops at 150 %
// have far fewer logical pixels than the panel's fixed layout was drawn for.

#include <QObject>
#include <QRect>

class QWidget;

namespace r2t6 {

// Where a window's frame `wanted` goes inside `area`: `wanted` itself when it
// lies inside; otherwise no larger than `area` on either side, moved the least
// distance that brings it in (so its top, with the header band, is never above
// the area's top).
QRect fitInto(const QRect& wanted, const QRect& area);

// The available area of the screen `window` opens on (the one under the
// middle of `frame` when there is one).
QRect availableArea(const QWidget* window, const QRect& frame);

// Gives the top-level `window` the client size `size` with its frame's
// top-left corner at `topLeft` (what move() takes), fitted into its screen's
// available area.
void placeOnScreen(QWidget* window, QPoint topLeft, QSize size);
// The same for the window where it is now.
void keepOnScreen(QWidget* window);

// Installed on the application: every window that shows (dialogs, boxes, the
// report and help windows) is kept on its screen, also after its own showEvent
// has placed it. Popups place themselves and are left alone.
class ScreenFit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace r2t6
