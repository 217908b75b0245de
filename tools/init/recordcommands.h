#pragma once
// The commands that take the records out of a data folder and check or put
// back its database: --export-events, --export-report, --backup,
// --daily-backup, --restore, --check. Export, copy and check only read, so
// they run beside a running panel; restore takes the panel's lock itself.

#include "options.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace r2t6 {

// Prints `text` and a line end on `f` (stdout or stderr); the lone carriage
// returns of storage's texts become line ends.
void say(std::FILE* f, QString text);
// Whether a line said on standard output did not all arrive (a full disk, a
// closed pipe): the run then did not do what it says it did.
bool standardOutputLost();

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
