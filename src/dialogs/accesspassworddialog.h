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

    QLabel* Label1 = nullptr;     // "Senha de acesso:"
    QLineEdit* Edit1 = nullptr;   // masked, at most 12 characters
    QPushButton* Button1 = nullptr;  // "Ok"
    QPushButton* Button2 = nullptr;  // "Sair"

    void Button1Click();  // confirm (wrong: plain box)
    void Edit1KeyUp(int key);  // Enter confirms (wrong: information box)
    void Button2Click();  // leave

private:
    TQLM_Mobile& main_;
};

}  // namespace r2t6
