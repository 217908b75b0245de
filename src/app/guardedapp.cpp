#include "app/guardedapp.h"

#include "core/dispatch.h"

#include <QFont>

namespace r2t6 {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Windows gives its interface font (Segoe UI). Where that family is not
    // installed (wine without its own fonts) the matcher would fall to a serif
    // face; the next sans-serif family present reads as intended instead.
    if (platformName() == QLatin1String("windows")) {
        QFont f = font();
        f.setFamilies({f.family(), QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                       QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
        f.setStyleHint(QFont::SansSerif);
        setFont(f);
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

}  // namespace r2t6
