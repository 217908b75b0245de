#pragma once
// The tool's command line, in Portuguese from end to end: its options come
// from one table (main.cpp), which also writes the help; every error names
// the argument at fault. "--nome VALOR" and "--nome=VALOR" are both taken.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace r2t6 {

struct OptionEntry {
    QString name;       // without the dashes: "dir"
    QString valueName;  // what its value is called in the help; empty for a switch
    QString help;       // one sentence
    bool repeatable = false;
};

// An argument as an error message shows it: control characters as "?", and
// cut short when long.
QString shownArgument(const QString& text);

class CommandLine {
public:
    explicit CommandLine(QList<OptionEntry> entries);

    // Reads the arguments after the program's name. Returns what is wrong, or
    // an empty text. -h, -? and --help ask for the help.
    QString parse(const QStringList& arguments);

    bool helpAsked() const { return help_; }
    bool isSet(const QString& name) const { return values_.contains(name); }
    QString value(const QString& name) const { return values_.value(name).value(0); }
    QStringList values(const QString& name) const { return values_.value(name); }
    // The options given, in the table's order.
    QStringList given() const;

    // The whole help: usage, what the program does, each option.
    QString helpText(const QString& program, const QString& description) const;

private:
    const OptionEntry* find(const QString& name) const;

    QList<OptionEntry> entries_;
    QMap<QString, QStringList> values_;  // a switch holds one empty value
    bool help_ = false;
};

}  // namespace r2t6
