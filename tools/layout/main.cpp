// Where things are inside the main window, for the scripts that drive the panel
// from outside with a pointer (scripts/lib/panel.sh). Measured on the real
// window, laid out as the operator lays it out, so a change of a cell size, a
// margin or the style moves the scripts' clicks with it. On Windows the style
// and the fonts place the configuration page's fields elsewhere, so it is
// built there too and run under wine on the platform the panel uses. Prints bash
// assignments, every point relative to the window's top-left corner:
//   cell_x cell_y  indexed by position: the middle of its connection cell
//   row_step       from one cell of a column to the next
//   lamp_dx        from the middle of a cell to the middle of its lamp
//   tab_y          the middle of the tab bar; the two tabs share its width
//   header_y       the middle of the header band
//   widget_x widget_y  associative, by object name: the middle of each widget
//                  named after the options (with --config, on the configuration
//                  page at the size it is shown at)
//   report_row_y   with --report, indexed by row: the middle of each grid row
//                  of the event report, relative to the report window
//   report_event_x report_event_w  the left edge and width of its "Evento" column
// Usage: r2t6-layout [--quantity 0..6] [--size WxH] [--config] [--report] [OBJECT...]

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "dialogs/accesspassworddialog.h"
#include "panel/cellpainting.h"
#include "panel/controlpanel.h"
#include "panel/reportwindow.h"
#include "provisioning/provisioning.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

using namespace r2t6;

namespace {

QPoint middleIn(QWidget* window, QWidget* w, const QRect& r) { return w->mapTo(window, r.center()); }

int usage() {
    std::fputs("uso: r2t6-layout [--quantity 0..6] [--size LxA] [--config] [--report] [OBJETO...]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int quantity = 0;
    QSize size;
    bool config = false;
    bool report = false;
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
        } else if (a == QLatin1String("--report")) {
            report = true;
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
        // The configuration page as the operator opens it: its tab, then the
        // access password, typed and confirmed (the box that follows a few
        // seconds later never comes: the probe is gone by then).
        QTimer::singleShot(0, &window, [&window] {
            AccessPasswordDialog& dialog = window.configTab().accessDialog();
            dialog.Edit1->setText(window.state().SenhaSoftware);
            dialog.Button1->click();
        });
        window.configTab().ConfigurarClick();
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
    if (report) {
        ReportWindow& r = window.reportWindow();
        r.show();
        QCoreApplication::processEvents();
        QTableWidget* grid = r.StringGrid1;
        QString rows;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            if (!grid->viewport()->rect().contains(cell.center())) break;  // only the rows in view
            rows += QStringLiteral(" [%1]=%2").arg(row).arg(grid->viewport()->mapTo(&r, cell.center()).y());
        }
        const QRect event = grid->visualRect(grid->model()->index(0, 1));
        out << "report_row_y=(" << rows << " )\n";
        out << "report_event_x=" << grid->viewport()->mapTo(&r, event.topLeft()).x()
            << " report_event_w=" << event.width() << '\n';
    }
    return 0;
}
