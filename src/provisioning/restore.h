#pragma once
// Putting a copy of the database in place of the data folder's Bd, while no
// panel runs on that folder.

#include <QDate>
#include <QString>
#include <QStringList>

namespace r2t6 {

struct RestoreResult {
    enum class Outcome { Restored, PanelRunning, CopyUnsound } outcome = Outcome::Restored;
    QStringList problems;  // CopyUnsound: what is wrong with the copy
    QString keptAs;        // Restored: where the replaced Bd now is (empty when there was none)
};

// Takes the panel's one-panel lock of `folder` for the whole change (a panel
// holding it: PanelRunning, nothing changed), checks `copy` as the check
// command does (a finding: CopyUnsound, nothing changed), keeps the current
// Bd, with whatever its log holds, as Bd.anterior-<AAAA-MM-DD> (-2, -3... when
// that name is taken), removes the old log files and gives Bd the copy's
// content as one file. Throws StorageError (Portuguese) when a step fails;
// Bd is then as it was, or, if the failure came after the old file was kept,
// that kept file holds it.
RestoreResult restoreDatabase(const QString& folder, const QString& copy, const QDate& today = QDate::currentDate());

}  // namespace r2t6
