#pragma once
// Form_Registros: the 201-row grid of event records, "Apagar", "Salvar" (disabled), "Sair".

#include "eventlog/eventlog.h"

#include <QWidget>

class QTableWidget;
class QPushButton;
class QTimer;

namespace r2t6 {

class DeletePasswordDialog;

class ReportWindow : public QWidget, public EventView {
    Q_OBJECT
public:
    explicit ReportWindow(PainelState& state, QWidget* parent = nullptr);
    ~ReportWindow() override;

    void setEventLog(EventLog* log) { log_ = log; }

    // EventView
    void setCaption(const QString& caption) override;
    void setRow(int row, const QStringList& columns) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void clearAll() override;

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Apagar"
    QPushButton* Button2 = nullptr;  // "Salvar", disabled
    QPushButton* Button3 = nullptr;  // "Sair"
    QTimer* Timer1 = nullptr;        // 500 ms after coming to the front
    DeletePasswordDialog* senhaApaga() const { return dialog_; }
    bool Apagar = false;  // the delete password matched in this run

    void Button1Click();  // delete the events after the password
    void Timer1Timer();

protected:
    bool event(QEvent* e) override;  // coming to the front starts Timer1
    void showEvent(QShowEvent* e) override;

private:
    PainelState& st_;
    EventLog* log_ = nullptr;
    DeletePasswordDialog* dialog_ = nullptr;
    int scrollPending_ = -1;  // row to bring into view once the window shows
};

}  // namespace r2t6
