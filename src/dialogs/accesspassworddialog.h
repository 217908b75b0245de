#pragma once
// DigitarSenha: the access password dialog that guards the configuration tab.
// Only "Ok"/Enter confirms; any other way of closing it is "Sair".

#include <QDialog>

class QLineEdit;
class QPushButton;
class QLabel;

namespace r2t6 {

class TQLM_Mobile;

class AccessPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccessPasswordDialog(TQLM_Mobile& main, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;        // "Senha de acesso:"
    QLineEdit* Edit1 = nullptr;      // masked, at most 12 characters
    QPushButton* Button1 = nullptr;  // "Ok"
    QPushButton* Button2 = nullptr;  // "Sair"

    void Button1Click();       // confirm (wrong: plain box)
    void Edit1KeyUp(int key);  // Enter confirms (wrong: information box)
    void Button2Click();       // leave

    // Escape and a close from the window system: the same as "Sair".
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;  // FormShow: empty Edit1 and focus it
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class ConfirmedBy { OkButton, EnterKey };
    void confirm(ConfirmedBy how);
    void leave();

    TQLM_Mobile& main_;
};

}  // namespace r2t6
