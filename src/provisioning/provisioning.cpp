#include "provisioning/provisioning.h"

#include "core/state.h"
#include "history/historyfile.h"
#include "storage/modulerecords.h"
#include "storage/schema.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <map>
#include <vector>

namespace r2t6 {

namespace {
// A round lamp: a lit one glows in its colour, an unlit one is a pale grey-tinted disc.
QImage drawLamp(QColor colour, bool lit) {
    constexpr int size = 24;
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    QRadialGradient g(centre - QPointF(3, 3), size / 2.0);
    if (lit) {
        g.setColorAt(0.0, colour.lighter(190));
        g.setColorAt(0.6, colour);
        g.setColorAt(1.0, colour.darker(160));
    } else {
        const QColor pale = QColor::fromHsv(colour.hsvHue(), 40, 200);
        g.setColorAt(0.0, pale.lighter(115));
        g.setColorAt(1.0, pale.darker(140));
    }
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(g);
    p.drawEllipse(centre, size / 2.0 - 2, size / 2.0 - 2);
    return img;
}

void save(const QImage& img, const QString& path) {
    if (!img.save(path, "PNG")) throw StorageError(QStringLiteral("Não foi possível gravar %1").arg(path));
}

// The module record of an entry, as the location editor would store it new.
ModuleRecord recordOf(const ModuleEntry& m) {
    ModuleRecord r;
    r.local = m.local;
    r.posicao = QStringLiteral("%1").arg(m.position, 2, 10, QLatin1Char('0'));
    r.ip = m.host;
    r.porta = m.port;
    r.ns = m.serial;
    return r;
}
}  // namespace

QImage drawLampPicture(Lamp lamp) {
    const QColor blue(30, 110, 255), green(20, 200, 60);
    const bool input = lamp == Lamp::InputOn || lamp == Lamp::InputOff;
    return drawLamp(input ? blue : green, lamp == Lamp::InputOn || lamp == Lamp::OutputOn);
}

void writeLampPictures(const QString& folder) {
    for (Lamp lamp : {Lamp::InputOn, Lamp::InputOff, Lamp::OutputOn, Lamp::OutputOff})
        save(drawLampPicture(lamp), lampPath(folder, lamp));
}

bool provisionDataFolder(const QString& folder, const QString& accessPassword, bool replace) {
    // What this call brings into being, so a failure half-way (a read-only or
    // full drive) takes it away again: the operator finds the folder as it was,
    // not a folder without a database that the next start would trip over.
    QStringList createdFolders;  // innermost last
    for (QString dir = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(dir);) {
        createdFolders.prepend(dir);
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir) break;
        dir = parent;
    }
    QStringList createdFiles;
    const QString db = databasePath(folder);
    if (!QFileInfo::exists(db)) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) createdFiles << db + QLatin1String(suffix);
    }
    const QString history = historyPath(folder);
    const bool historyExisted = QFileInfo::exists(history);
    if (!historyExisted) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) createdFiles << history + QLatin1String(suffix);
    }
    for (Lamp lamp : {Lamp::InputOn, Lamp::InputOff, Lamp::OutputOn, Lamp::OutputOff}) {
        if (!QFileInfo::exists(lampPath(folder, lamp))) createdFiles << lampPath(folder, lamp);
    }
    try {
        if (!QDir().mkpath(folder))
            throw StorageError(
                QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder)));
        // The history first, so that one this program cannot use stops the run
        // before Bd is made or replaced. A replaced Bd keeps it: the history is
        // the record of what happened.
        try {
            HistoryFile made(history, HistoryFile::Mode::Write);
        } catch (const StorageError& e) {
            if (!historyExisted) throw;
            throw StorageError(e.text() + QStringLiteral("\rA pasta de dados não foi preparada: mova esse arquivo "
                                                         "para outro lugar e tente de novo."));
        }
        const bool foldedBack = createDatabase(db, accessPassword, replace);
        writeLampPictures(folder);
        return foldedBack;
    } catch (...) {
        for (const QString& f : createdFiles) QFile::remove(f);
        for (auto dir = createdFolders.crbegin(); dir != createdFolders.crend(); ++dir) QDir().rmdir(*dir);
        throw;
    }
}

int repeatedPosition(const QList<ModuleEntry>& entries) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        for (qsizetype j = 0; j < i; ++j)
            if (entries[j].position == entries[i].position) return entries[i].position;
    return 0;
}

ModulesStored registerModules(const QString& databaseFile, const QList<ModuleEntry>& entries, bool replace) {
    ModulesStored out;
    out.repeatedPosition = repeatedPosition(entries);
    if (out.repeatedPosition) return out;

    Database conn(databaseFile);
    {
        Transaction tx(conn);
        Table t(conn, kValoresTable);
        t.open();
        // The first row is the settings row to every reader: a module must never become it.
        if (t.recordCount() < 1)
            throw StorageError(
                QStringLiteral("O banco de dados %1 não tem a linha de configurações").arg(databaseFile));
        std::map<int, std::vector<int>> places;  // position -> places of its module records, in table order
        std::map<int, QStringList> names;        // position -> Local of its records, in table order
        t.first();
        const QString accessPassword = t.asText(col::Senha_software);
        forEachModuleRecord(t, [&](Table& row) {
            if (const int p = positionFromText(row.asText(col::Posicao_tela))) {
                names[p] << row.asText(col::Local);
                places[p].push_back(row.recNo());
            }
            return true;
        });
        if (!replace) {
            for (const ModuleEntry& m : entries) {
                if (places.count(m.position) == 0) continue;
                out.takenPosition = m.position;
                out.takenBy = names[m.position].front();
                return out;
            }
        }
        std::vector<int> extra;  // further records at a replaced position
        for (const ModuleEntry& m : entries) {
            const auto found = places.find(m.position);
            if (found == places.end()) {
                out.replaced << QStringList();
                continue;
            }
            out.replaced << names[m.position];
            t.moveTo(found->second.front());
            t.edit();
            writeNewModuleRecord(t, recordOf(m), accessPassword, t.recordCount());
            t.post();
            extra.insert(extra.end(), found->second.begin() + 1, found->second.end());
        }
        // From the last: a deletion moves the places of the rows after it.
        std::sort(extra.rbegin(), extra.rend());
        for (int place : extra) {
            t.moveTo(place);
            t.deleteCurrent();
        }
        for (const ModuleEntry& m : entries) {
            if (places.count(m.position)) continue;
            appendNewModuleRecord(t, recordOf(m), accessPassword);
        }
        tx.commit();
    }
    out.stored = true;
    out.foldedBack = foldBackLog(conn);
    return out;
}

}  // namespace r2t6
