#pragma once
// "Histórico de eventos" (F6): the events of the history file by period,
// location, kind and text, newest first, read a page at a time as the
// operator scrolls; "Exportar" writes what the filter finds as CSV into the
// documents folder. Non-modal: polling and recording go on under it.

#include "history/historyquery.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <deque>
#include <memory>

class QComboBox;
class QSaveFile;
class QTimer;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace r2t6 {

// The rows of one search: a page is read when the view scrolls to the end of
// what is loaded, never more, so the size of the file costs nothing.
class HistoryRows : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    explicit HistoryRows(QObject* parent = nullptr);
    ~HistoryRows() override;

    // A new search on `file` (null: none), its first page read at once.
    // Throws StorageError; the model is then empty.
    void search(HistoryFile* file, const HistoryFilter& filter);
    void clear();
    const HistoryFilter& filter() const { return filter_; }
    // More rows match than are loaded.
    bool more() const { return !lookahead_.empty(); }
    // A search has run (and not failed) since the last clear().
    bool searched() const { return searched_; }
    const HistoryRow& row(int r) const { return rows_[size_t(r)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void loaded();  // rows were added or the search changed

private:
    // Reads until a page and one row beyond it are at hand (the one beyond
    // tells whether there is more without counting).
    void readAhead();

    QStringList headers_;
    std::unique_ptr<HistoryPages> pages_;
    HistoryFilter filter_;
    std::vector<HistoryRow> rows_;
    std::deque<HistoryRow> lookahead_;
    bool searched_ = false;
};

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // The history the window reads; null when it cannot be used (the window
    // then says so and its controls are off). The file must outlive the window
    // or be taken back with setHistory(nullptr).
    void setHistory(HistoryFile* file);
    HistoryFile* history() const { return file_; }

    // The filter the controls describe now.
    HistoryFilter filterShown() const;
    // The file "Exportar" would write now: the documents folder's next free name.
    static QString exportTarget(const QDateTime& now);

    void FiltrarClick();
    // Starts the export; it goes on a part of the period at a time, between
    // the panel's other work, and ends with a box.
    void ExportarClick();
    bool exporting() const { return export_ != nullptr; }

    QDateTimeEdit* EditDe = nullptr;
    QDateTimeEdit* EditAte = nullptr;
    QComboBox* ComboLocal = nullptr;
    QComboBox* ComboTipo = nullptr;
    QLineEdit* EditTexto = nullptr;
    QPushButton* ButtonFiltrar = nullptr;
    QTableView* Grade = nullptr;
    QLabel* LabelSituacao = nullptr;  // rows loaded and whether there are more
    QLabel* LabelIndisponivel = nullptr;
    QPushButton* ButtonExportar = nullptr;
    QPushButton* ButtonSair = nullptr;
    HistoryRows& rows() { return *rows_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setDefaultPeriod();
    void fillLocations();
    void showCount();
    void exportStep();
    void endExport();

    struct Export;

    HistoryFile* file_ = nullptr;
    HistoryRows* rows_ = nullptr;
    std::unique_ptr<Export> export_;
    QTimer* exportTimer_ = nullptr;
    bool periodEdited_ = false;  // the operator changed the period: it stays as set
    bool settingPeriod_ = false;
};

}  // namespace r2t6
