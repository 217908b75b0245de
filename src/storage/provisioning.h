#pragma once
// Bringing a data folder into being: the database file with its settings row
// and the four lamp pictures, drawn here.

#include "core/datafolder.h"

#include <QString>

namespace r2t6 {

inline const QString kDefaultAccessPassword = QStringLiteral("1234");

// Draws LedON/LedOFF in blue and green (PNG) into the folder.
void writeLampPictures(const QString& folder);

// Creates the folder, the database (refusing an existing one unless replace)
// and the lamp pictures. Throws StorageError on failure.
void provisionDataFolder(const QString& folder, const QString& accessPassword, bool replace);

}  // namespace r2t6
