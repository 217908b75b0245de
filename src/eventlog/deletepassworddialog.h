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
    QPushButton* Button1 = nullptr;
};

}  // namespace r2t6
