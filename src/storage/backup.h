#pragma once
// A consistent copy of the database as one file, taken while the panel runs.

#include <QString>

namespace r2t6 {

// What a copy cost, for the operator's line and the benchmark.
struct CopyReport {
    qint64 elapsedMs = 0;
    int steps = 0;        // steps of the engine's online copy
    int busyRetries = 0;  // steps that met a lock and were tried again
    int restarts = 0;     // times the copy started over because the panel wrote meanwhile
};

// Copies `source` (with whatever its log holds) into the new file `target`
// with the engine's online copy, a few pages per step, each step waiting for
// a lock no longer than the panel waits; a step that meets one is tried again.
// The copy is written beside `target` under another name, checked with
// integrity_check, and only then given `target`'s name. An existing `target`
// is replaced only when `overwrite`, in one step (replaceFile()): never
// removed before the new copy is whole. Throws StorageError (Portuguese) when
// the copy could not be made or fails its check; `target` is then untouched.
CopyReport backupDatabase(const QString& source, const QString& target, bool overwrite);

// A name beside `target` that this run alone writes ("<target>.parcial-<process>-<random>").
QString partialName(const QString& target);

}  // namespace r2t6
