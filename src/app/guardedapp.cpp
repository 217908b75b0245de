#include "app/guardedapp.h"

#include "core/dispatch.h"

#include <QFont>
#include <QTranslator>

namespace r2t6 {

bool installQtTexts() {
    auto* texts = new QTranslator(qApp);
    if (texts->load(QStringLiteral(":/traducoes/qtbase_pt_BR.qm")) && QCoreApplication::installTranslator(texts))
        return true;
    delete texts;
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    if (!installQtTexts()) qWarning("Textos do Qt em português não carregados: ficam em inglês.");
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
