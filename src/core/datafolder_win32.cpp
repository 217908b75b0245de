#include "core/datafolder.h"

namespace r2t6 {

// On Windows the data folder has one fixed place on the system drive, the
// same for every user of the workstation.
QString defaultDataFolder() { return QStringLiteral("C:\\QLM_RediruZedozeda_T6\\"); }

}  // namespace r2t6
