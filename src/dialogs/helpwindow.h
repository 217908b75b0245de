#pragma once
// Form_hELP: the help window with its fixed text (F1 and the help icon).

#include <QWidget>

class QPlainTextEdit;

namespace r2t6 {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    static QString helpText();  // the whole text of Memo1
    // Shows the window, or brings the one already open forward; never a second one.
    void showHelp();
    QPlainTextEdit* Memo1 = nullptr;
};

}  // namespace r2t6
