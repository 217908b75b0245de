#pragma once
// The record being edited: the module record both editors of the
// configuration tab work on. It is remembered by its place in table order
// together with the `Local` and `Posicao_tela` it held, so a place that no
// longer names the same row is never taken for another record.
// User-interface thread only.

#include <QString>
#include <functional>

namespace r2t6 {

class Table;

class EditedRecord {
public:
    // table: Bd_Valores; throws StorageError while the database is not open.
    explicit EditedRecord(std::function<Table&()> table) : table_(std::move(table)) {}

    Table& table() { return table_(); }

    // Walks the module records (never the settings row) and leaves the cursor on
    // the first match; the place of that row, or -1. `skipPlace` is never matched.
    int findModule(const std::function<bool(const Table&)>& match, int skipPlace = -1);
    // Puts the cursor on the record being edited; false (and forgotten) when there is none.
    bool locate();
    void remember();  // the cursor's row
    void forget();
    bool has() const { return place_ >= 1; }
    int place() const { return place_; }

private:
    std::function<Table&()> table_;
    int place_ = -1;
    QString local_;
    QString posicao_;
};

}  // namespace r2t6
