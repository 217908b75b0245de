/*
 * Paints the logo, a rounded module with four lamps and its lettering, in the kLogoSize frame,
 * then renders it either scaled into a transparent square image for icons or unscaled into a
 * pixmap for the splash. The splash is a fixed-size frameless window. Each show centres it on its
 * screen, clears Completed and starts a single-shot timer that sets Completed after kShowMs, so a
 * caller polling Completed waits the full time from the latest show.
 */
#include "app/splash.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace r2t6 {

void paintLogo(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 40, 110), 2));
    p.setBrush(QColor(65, 105, 225));
    p.drawRoundedRect(QRectF(10, 10, 130, 80), 12, 12);
    const QColor lamps[] = {QColor(30, 110, 255), QColor(30, 110, 255), QColor(20, 200, 60), QColor(20, 200, 60)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(lamps[i]);
        p.setPen(QPen(Qt::white, 1.5));
        // Lamp centres fall at x = 35, 62, 89 and 116 on y = 40, each of radius 9, evenly spaced
        // inside the 10..140 body.
        p.drawEllipse(QPointF(35 + i * 27, 40), 9, 9);
    }
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(13);
    p.setFont(f);
    p.drawText(QRectF(10, 56, 130, 30), Qt::AlignCenter, QStringLiteral("R2T6"));
}

QImage logoIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // 96 dpi, as on the splash, so the lettering keeps its place in the frame.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    QPainter p(&img);
    // The drawn module spans 10..140 x 10..90 of the logo frame (plus its
    // outline): centre it and let its width fill the square.
    const double scale = size / 134.0;
    p.translate(size / 2.0, size / 2.0);
    p.scale(scale, scale);
    // Applied last, this runs first on each point: the frame's centre (75, 50) lands on the
    // image's centre before scaling.
    p.translate(-kLogoSize.width() / 2.0, -kLogoSize.height() / 2.0);
    paintLogo(p);
    return img;
}

namespace {
QPixmap drawLogo() {
    QPixmap pm(kLogoSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintLogo(p);
    return pm;
}
}  // namespace

TAbertura::TAbertura(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Abertura"));
    setFixedSize(182, 160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 8, 4, 8);
    auto* logo = new QLabel(this);
    logo->setPixmap(drawLogo());
    logo->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("Iniciando..."), this);
    QFont f;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});  // the second where Verdana is missing
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(14);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo, 1);
    layout->addWidget(text);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        Completed = true;
    });
}

void TAbertura::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Centres on the whole screen geometry, not the available area; the fixed 182 × 160 size gives
    // rect().center() = (90, 79).
    if (const QScreen* s = screen()) move(s->geometry().center() - rect().center());
    Completed = false;
    Timer1->start(kShowMs);
}

}  // namespace r2t6
