/*
 * Keeps track of the module record being edited. It searches the module rows, puts the cursor back
 * on the remembered row, and stores or clears that row's place and identifying texts.
 */
#include "config/editedrecord.h"

#include "storage/modulerecords.h"
#include "storage/table.h"

namespace r2t6 {

int EditedRecord::findModule(const std::function<bool(const Table&)>& match, int skipPlace) {
    Table& t = table();
    t.refresh();
    int found = -1;
    forEachModuleRecord(t, [&](Table& row) {
        // Returning false stops the walk, so the first match wins.
        if (row.recNo() == skipPlace || !match(row)) return true;
        found = row.recNo();
        return false;
    });
    return found;
}

bool EditedRecord::locate() {
    if (place_ < 1) return false;
    Table& t = table();
    t.refresh();
    if (place_ < t.recordCount()) {
        t.moveTo(place_);
        // The place counts only while the row still holds both remembered texts.
        if (t.asText(col::Local) == local_ && t.asText(col::Posicao_tela) == posicao_) return true;
    }
    forget();
    return false;
}

void EditedRecord::remember() {
    const Table& t = table();
    place_ = t.recNo();
    local_ = t.asText(col::Local);
    posicao_ = t.asText(col::Posicao_tela);
}

void EditedRecord::forget() {
    place_ = -1;
    local_.clear();
    posicao_.clear();
}

}  // namespace r2t6
