#pragma once
// Form_Registros: the 201-row grid of event records, "Apagar", "Salvar" (disabled), "Sair".

#include "eventlog/eventlog.h"

#include <QTableView>
#include <QWidget>
#include <functional>

class QPushButton;
class QTimer;

namespace r2t6 {

class DeletePasswordDialog;

// StringGrid1: the read-only grid of 201 rows of eight texts. A record changes
// a row with one notice to the view, whether it is shown or not: a table of
// widget items sent one per changed cell, at every record.
class EventGrid : public QTableView {
    Q_OBJECT
public:
    EventGrid(int rows, const QStringList& headers, QWidget* parent);
    ~EventGrid() override;
    int rowCount() const;
    int columnCount() const;
    QString text(int row, int column) const;
    void setRow(int row, const QStringList& columns);
    void clearAll();

private:
    class Texts;
    Texts* texts_;
};

class ReportWindow : public QWidget, public EventView {
    Q_OBJECT
public:
    explicit ReportWindow(PainelState& state, QWidget* parent = nullptr);
    ~ReportWindow() override;

    void setEventLog(EventLog* log) { log_ = log; }
    // Whether the panel is on its way out, asked again once the delete password dialog has returned.
    void setLeaving(std::function<bool()> leaving) { leaving_ = std::move(leaving); }

    // EventView
    void setCaption(const QString& caption) override;
    void setRow(int row, const QStringList& columns) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void clearAll() override;

    EventGrid* StringGrid1 = nullptr;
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
    std::function<bool()> leaving_;
    DeletePasswordDialog* dialog_ = nullptr;
    int scrollPending_ = -1;  // row to bring into view once the window shows
};

}  // namespace r2t6
