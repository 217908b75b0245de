#pragma once
// Tela_Abertura: the splash window shown for about three seconds at launch.

#include <QImage>
#include <QSize>
#include <QWidget>

class QPainter;
class QTimer;

namespace r2t6 {

// Our logo, a module with its four relay lamps, painted into a kLogoSize frame
// (the splash shows it; the menu icon is rendered from it).
inline constexpr QSize kLogoSize(150, 100);
void paintLogo(QPainter& p);
// The logo in a size × size square: the menu icon and the windows' icon.
QImage logoIcon(int size);

class TAbertura : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 3000;
    explicit TAbertura(QWidget* parent = nullptr);
    bool Completed = false;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace r2t6
