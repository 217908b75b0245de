#pragma once
// Tela_Abertura: the splash window shown for about three seconds at launch.

#include <QWidget>

class QTimer;

namespace r2t6 {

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
