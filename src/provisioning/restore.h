#pragma once
// Putting a copy of the database in place of the data folder's Bd, and the
// history copy beside it in place of Historico, while no panel runs on that
// folder.

#include <QDate>
#include <QString>
#include <QStringList>

namespace r2t6 {

struct RestoreResult {
    enum class Outcome { Restored, PanelRunning, Unlockable, CopyUnsound } outcome = Outcome::Restored;
    QStringList problems;      // CopyUnsound: the damage of the copy or of its history copy
    QStringList recordFaults;  // Restored: what the panel will name in the copy's records at start-up
    QString keptAs;            // Restored: where the replaced Bd now is (empty when there was none)
    QString history;           // Restored: the history copy put in place of Historico; empty when the copy
                               // had none beside it (Historico was left as it was)
    QString historyKeptAs;     // Restored: where the replaced Historico now is (empty when there was none)
};

// Takes the panel's one-panel lock of `folder` for the whole change (a panel
// holding it: PanelRunning; a folder where it cannot be taken, so that a
// panel would go unseen: Unlockable; nothing changed), checks `copy` as the
// check command does (damage to the file: CopyUnsound, nothing changed; faults
// of its records: named in recordFaults, and the copy goes in), keeps the
// current Bd, with whatever its log holds, as Bd.anterior-<AAAA-MM-DD> (-2,
// -3... when that name is taken), folds its log back into it and gives Bd the
// copy's content as one file, in one step. Throws StorageError (Portuguese)
// when a step fails, saying what is where: the live files are as they were
// (their records all in them), except for a Bd the engine cannot read, whose
// log may be gone from beside it, kept whole with it.
// When the history copy of `copy` (historyCompanion()) exists, it is checked
// with the copy, before anything is changed, and put in place of Historico
// after Bd in the same way (the current one kept as
// Historico.anterior-<AAAA-MM-DD>). Without one, Historico stays as it is.
RestoreResult restoreDatabase(const QString& folder, const QString& copy, const QDate& today = QDate::currentDate());

}  // namespace r2t6
