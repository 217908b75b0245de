// Qt's own texts, which the operator meets in the right-click menus of the
// fields, the help text and the scroll bars, read in Portuguese as the rest of
// the panel: the menus opened with a real right-click, their items read.

#include "app/guardedapp.h"
#include "dialogs/helpwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

using namespace r2t6;

namespace {

// The items of the menu a right-click at the middle of `w` opens, without
// their accelerator marks and shortcuts; the menu is closed again.
QStringList menuItems(QWidget* w) {
    QStringList items;
    bool opened = false;
    // Read from inside the menu's own loop, where it runs one.
    auto read = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator()) items << a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        menu->close();
    };
    QTimer::singleShot(50, w, read);
    // Through the window, where the click becomes a context menu request.
    QWidget* window = w->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, w->mapTo(window, w->rect().center()));
    if (!opened) QTest::qWait(100);  // a menu without a loop of its own, read after the click
    return items;
}

}  // namespace

class TstQtTexts : public QObject {
    Q_OBJECT

    HelpWindow help;
    QLineEdit field;

private slots:
    void initTestCase() {
        QVERIFY(installQtTexts());
        help.showHelp();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        field.setText(QStringLiteral("Portaria"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
    }

    void rightClickMenusArePortuguese_data() {
        QTest::addColumn<QWidget*>("widget");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("configuration field")
            << static_cast<QWidget*>(&field)
            << QStringList{QStringLiteral("Desfazer"),       QStringLiteral("Refazer"), QStringLiteral("Recortar"),
                           QStringLiteral("Copiar"),         QStringLiteral("Colar"),   QStringLiteral("Excluir"),
                           QStringLiteral("Selecionar tudo")};
        QTest::newRow("help text") << static_cast<QWidget*>(help.Memo1->viewport())
                                   << QStringList{QStringLiteral("Copiar"), QStringLiteral("Selecionar tudo")};
        QTest::newRow("scroll bar") << static_cast<QWidget*>(help.Memo1->verticalScrollBar())
                                    << QStringList{QStringLiteral("Rolar aqui"),      QStringLiteral("Superior"),
                                                   QStringLiteral("Inferior"),        QStringLiteral("Página acima"),
                                                   QStringLiteral("Página abaixo"),   QStringLiteral("Rolar para cima"),
                                                   QStringLiteral("Rolar para baixo")};
    }
    void rightClickMenusArePortuguese() {
        QFETCH(QWidget*, widget);
        QFETCH(QStringList, items);
        QCOMPARE(menuItems(widget), items);
    }
};

QTEST_MAIN(TstQtTexts)
#include "tst_qttexts.moc"
