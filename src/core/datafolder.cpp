/*
 * Builds paths inside a data folder for the database, the history and the four lamp pictures, each
 * as the folder joined to a fixed file name.
 */
#include "core/datafolder.h"

namespace r2t6 {

// A separator is added only when the folder ends with neither slash nor backslash, so "/x" becomes
// "/x/".
static QString withSeparator(const QString& folder) {
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) return folder;
    return folder + QLatin1Char('/');
}

QString databasePath(const QString& folder) { return withSeparator(folder) + QStringLiteral("Bd"); }

QString historyPath(const QString& folder) { return withSeparator(folder) + QStringLiteral("Historico"); }

QString lampFileName(Lamp lamp) {
    switch (lamp) {
        case Lamp::InputOn:
            return QStringLiteral("LedON_azul.png");
        case Lamp::InputOff:
            return QStringLiteral("LedOFF_azul.png");
        case Lamp::OutputOn:
            return QStringLiteral("LedON_verde.png");
        case Lamp::OutputOff:
            return QStringLiteral("LedOFF_verde.png");
    }
    return {};
}

QString lampPath(const QString& folder, Lamp lamp) { return withSeparator(folder) + lampFileName(lamp); }

}  // namespace r2t6
