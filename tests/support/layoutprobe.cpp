// Where things are inside the main window, for the scripts that drive the panel
// from outside with a pointer (scripts/lib/panel.sh). Measured on the real
// window, laid out as the operator lays it out, so a change of a cell size, a
// margin or the style moves the scripts' clicks with it. Prints bash
// assignments, every point relative to the window's top-left corner:
//   cell_x cell_y  indexed by position: the middle of its connection cell
//   row_step       from one cell of a column to the next
//   lamp_dx        from the middle of a cell to the middle of its lamp
//   tab_y          the middle of the tab bar; the two tabs share its width
//   header_y       the middle of the header band
//   widget_x widget_y  associative, by object name: the middle of each widget
//                  named after the options (with --config, on the configuration
//                  page at the size it is shown at)
// Usage: r2t6-layout [--quantity 0..6] [--size WxH] [--config] [OBJECT...]

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "panel/cellpainting.h"
#include "panel/controlpanel.h"
#include "provisioning/provisioning.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using namespace r2t6;

namespace {

QPoint middleIn(QWidget* window, QWidget* w, const QRect& r) { return w->mapTo(window, r.center()); }

int usage() {
    std::fputs("uso: r2t6-layout [--quantity 0..6] [--size LxA] [--config] [OBJETO...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int quantity = 0;
    QSize size;
    bool config = false;
    QStringList names;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--quantity") && i + 1 < args.size()) {
            bool ok = false;
            quantity = args[++i].toInt(&ok);
            if (!ok || quantity < 0 || quantity > 6) return usage();
        } else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() != 2) return usage();
            size = QSize(wh[0].toInt(), wh[1].toInt());
            if (size.isEmpty()) return usage();
        } else if (a == QLatin1String("--config")) {
            config = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            names << a;
        }
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("QLM_RediruZedozeda_T6"));
    provisionDataFolder(folder, kDefaultAccessPassword, false);
    TQLM_Mobile window(folder);
    window.show();
    QCoreApplication::processEvents();
    // The quantity as the operator chooses it: the item, then the list closing.
    window.ComboBox2->setCurrentIndex(quantity);
    window.ComboBox2ClosePopup();
    if (size.isValid()) window.resize(size);
    if (config) {
        // The configuration page in front, at the size the window takes for it,
        // without its password (nothing here is stored).
        window.state().Em_configurar = true;
        window.TabControl1->setCurrentWidget(&window.configTab());
        window.resize(580, 540);
        if (size.isValid()) window.resize(size);
    }
    QCoreApplication::processEvents();

    QTextStream out(stdout);
    ControlPanel& panel = window.panel();
    QString xs, ys;
    for (int p = 1; p <= kPositions; ++p) {
        if (!panel.positionVisible(p)) continue;
        QWidget* box = panel.listBoxOf(p);
        const QPoint m = middleIn(&window, box, panel.cellRect(p, Cell::Connection));
        xs += QStringLiteral(" [%1]=%2").arg(p).arg(m.x());
        ys += QStringLiteral(" [%1]=%2").arg(p).arg(m.y());
    }
    out << "cell_x=(" << xs << " )\ncell_y=(" << ys << " )\n";
    const QRect r0 = panel.cellRect(1, Cell::Connection), r1 = panel.cellRect(1, Cell::Input, 1);
    out << "row_step=" << r1.top() - r0.top() << '\n';
    out << "lamp_dx=" << lampRect(r0).center().x() - r0.center().x() << '\n';
    QTabBar* tabs = window.TabControl1->tabBar();
    out << "tab_y=" << tabs->mapTo(&window, tabs->rect().center()).y() << '\n';
    out << "header_y=" << window.Rectangle1->mapTo(&window, window.Rectangle1->rect().center()).y() << '\n';
    out << "declare -gA widget_x=() widget_y=()\n";
    for (const QString& name : names) {
        auto* w = window.findChild<QWidget*>(name);
        if (!w) {
            std::fprintf(stderr, "r2t6-layout: nenhum objeto %s\n", qPrintable(name));
            return 1;
        }
        const QPoint m = middleIn(&window, w, w->rect());
        out << "widget_x[" << name << "]=" << m.x() << " widget_y[" << name << "]=" << m.y() << '\n';
    }
    return 0;
}
