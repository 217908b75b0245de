#include "config/editedrecord.h"

#include "storage/table.h"

namespace r2t6 {

int EditedRecord::findModule(const std::function<bool(const Table&)>& match, int skipPlace) {
    Table& t = table();
    t.refresh();
    t.first();
    if (!t.eof()) t.next();  // the settings row is never a module
    for (; !t.eof(); t.next())
        if (t.recNo() != skipPlace && match(t)) return t.recNo();
    return -1;
}

bool EditedRecord::locate() {
    if (place_ < 1) return false;
    Table& t = table();
    t.refresh();
    if (place_ < t.recordCount()) {
        t.moveTo(place_);
        if (t.asText(kColLocal) == local_ && t.asText(kColPosicao) == posicao_) return true;
    }
    forget();
    return false;
}

void EditedRecord::remember() {
    const Table& t = table();
    place_ = t.recNo();
    local_ = t.asText(kColLocal);
    posicao_ = t.asText(kColPosicao);
}

void EditedRecord::forget() {
    place_ = -1;
    local_.clear();
    posicao_.clear();
}

}  // namespace r2t6
