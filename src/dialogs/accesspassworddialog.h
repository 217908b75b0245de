#pragma once
// DigitarSenha: the access password dialog that guards the configuration tab.
// Only "Ok"/Enter confirms; any other way of closing it is "Sair".

#include "core/state.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QLabel;

namespace r2t6 {

class AccessPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // What the dialog does on an answer; it needs nothing else of the program.
    struct Actions {
        std::function<bool()> disconnectAll;  // every connected module; whether there was one
        std::function<void()> granted;        // the configuration tab's entry state
        std::function<void()> refused;        // the stored size restored, "CONTROLAR" slid in
    };

    AccessPasswordDialog(PainelState& st, Actions actions, QWidget* parent = nullptr);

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

    PainelState& st_;
    Actions actions_;
};

}  // namespace r2t6
