#pragma once
// The commands that take the records out of a data folder and check or put
// back its database: --export-events, --export-report, --backup,
// --daily-backup, --restore, --check. Export, copy and check only read, so
// they run beside a running panel; restore takes the panel's lock itself.

#include "options.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace r2t6 {

// Their options, in the order the help lists them.
QList<OptionEntry> recordOptionEntries();

// Each command option with the options that may go with it besides --dir.
struct RecordCommand {
    QString option;
    QStringList with;
};
const QList<RecordCommand>& recordCommands();

// Runs the record command `option` on the data folder `folder` (ending with a
// separator); returns the exit status.
int runRecordCommand(const CommandLine& options, const QString& option, const QString& folder);

}  // namespace r2t6
