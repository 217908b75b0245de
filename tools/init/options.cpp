/*
 * Parses the tool's arguments against a table of option entries and writes the help from the same
 * table. A CommandLine is built with the table; parse() fills values_ and help_, which isSet(),
 * value(), values(), given() and helpText() then read. shownArgument() keeps every quoted argument
 * in an error readable.
 */
#include "options.h"

namespace r2t6 {

// A 75-character argument shows its first 60 characters, then "… (75 caracteres)".
QString shownArgument(const QString& text) {
    constexpr int kShown = 60;
    QString out;
    for (QChar c : text.left(kShown)) out += c.category() == QChar::Other_Control ? QLatin1Char('?') : c;
    if (text.size() > kShown) out += QStringLiteral("… (%1 caracteres)").arg(text.size());
    return out;
}

CommandLine::CommandLine(QList<OptionEntry> entries) : entries_(std::move(entries)) {}

const OptionEntry* CommandLine::find(const QString& name) const {
    for (const OptionEntry& s : entries_)
        if (s.name == name) return &s;
    return nullptr;
}

// Each call starts empty and stops at the first error. A value taken from the next argument skips
// that argument, so "--dir --force" gives dir the value "--force".
QString CommandLine::parse(const QStringList& arguments) {
    values_.clear();
    help_ = false;
    // What is left of bytes that were not text: the folder or the value meant is lost.
    for (const QString& arg : arguments)
        if (arg.contains(QChar::ReplacementCharacter))
            return QStringLiteral("argumento que não é texto UTF-8 válido: \"%1\"").arg(shownArgument(arg));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Asking for help does not end the reading: a later bad argument is still reported.
        if (arg == QLatin1String("-h") || arg == QLatin1String("-?") || arg == QLatin1String("--help")) {
            help_ = true;
            continue;
        }
        // A bare "--", or anything without the two dashes, is refused. "-x" counts as an unknown
        // option; "-" and plain words count as unexpected arguments.
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
            if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                return QStringLiteral("opção desconhecida: %1").arg(shownArgument(arg));
            return QStringLiteral("argumento inesperado: \"%1\" (só há opções; veja --help)").arg(shownArgument(arg));
        }
        QString name = arg.mid(2);
        QString value;
        // Split at the first '=' only, so "--dir=a=b" sets dir to "a=b". "--force=" still counts
        // as a value and is refused.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool valueInline = equals >= 0;
        if (valueInline) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        const OptionEntry* entry = find(name);
        if (entry == nullptr) return QStringLiteral("opção desconhecida: --%1").arg(shownArgument(name));
        if (entry->valueName.isEmpty()) {
            if (valueInline) return QStringLiteral("a opção --%1 não leva valor").arg(name);
        } else if (!valueInline) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("falta o valor de --%1 (%2)").arg(name, entry->valueName);
            value = arguments[++i];
        }
        // Only repeatable options collect every value; any other option given twice is refused,
        // even with the same value.
        if (values_.contains(name) && !entry->repeatable)
            return QStringLiteral("a opção --%1 foi dada mais de uma vez").arg(name);
        values_[name] << value;
    }
    return {};
}

QStringList CommandLine::given() const {
    QStringList out;
    for (const OptionEntry& s : entries_)
        if (values_.contains(s.name)) out << s.name;
    return out;
}

QString CommandLine::helpText(const QString& program, const QString& description) const {
    QList<std::pair<QString, QString>> rows{{QStringLiteral("-h, --help"), QStringLiteral("Mostra esta ajuda.")}};
    for (const OptionEntry& s : entries_) {
        QString left = QStringLiteral("--") + s.name;
        if (!s.valueName.isEmpty()) left += QStringLiteral(" <%1>").arg(s.valueName);
        rows.append({left, s.help});
    }
    // The widest left column sets the padding, so the descriptions line up. The text ends with a
    // newline.
    qsizetype width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    QString text = QStringLiteral("Uso: %1 [opções]\n\n%2\n\nOpções:\n").arg(program, description);
    for (const auto& [left, help] : rows) text += QStringLiteral("  %1  %2\n").arg(left.leftJustified(width), help);
    return text;
}

}  // namespace r2t6
