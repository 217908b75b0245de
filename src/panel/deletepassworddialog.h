#pragma once
// Form_Senha_Apaga: "SENHA", "Senha:", masked Edit1, "Ok". Only a matching
// "Ok"/Enter accepts; any other way of closing it is a refusal.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace r2t6 {

class DeletePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeletePasswordDialog(QWidget* parent = nullptr);
    // Shows the dialog modally; true only when the typed text equals `expected`.
    bool askMatches(const QString& expected);

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Ok"

protected:
    void showEvent(QShowEvent* e) override;  // Edit1 emptied and focused
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;  // Enter released: same as "Ok"
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void decide();                // compares exactly, then closes
    bool enterKey(QKeyEvent* e);  // true when e was Enter and is dealt with

    QString expected_;
    bool matched_ = false;
    bool enterPressed_ = false;
};

}  // namespace r2t6
