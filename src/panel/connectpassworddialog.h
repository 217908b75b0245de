#pragma once
// Form_Senha_Conectar: "SENHA DE CONEXÃO", "Senha:", masked Edit1, "Ok".
// Only a matching "Ok"/Enter accepts; any other way of closing it is a refusal.

#include "link/linkcontroller.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace r2t6 {

class ConnectPasswordDialog : public QDialog, public ConnectPasswordAsker {
    Q_OBJECT
public:
    explicit ConnectPasswordDialog(QWidget* parent = nullptr);
    bool ask(const QString& expected) override;

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;

    void FormShow();      // Edit1 emptied and focused, nothing accepted yet
    void Button1Click();  // "Ok": compares exactly, closes in every case

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;  // Enter released in Edit1 = "Ok"

private:
    QString expected_;
    bool accepted_ = false;
};

}  // namespace r2t6
