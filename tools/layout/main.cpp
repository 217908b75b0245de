// Where things are inside the main window, for the scripts that drive the panel
// from outside with a pointer (scripts/lib/panel.sh). Measured on the real
// window, laid out as the operator lays it out, so a change of a cell size, a
// margin or the style moves the scripts' clicks with it. On Windows the style
// and the fonts place the configuration page's fields elsewhere, so it is
// built there too and run under wine on the platform the panel uses. Prints bash
// assignments, every point relative to the window's top-left corner, in the
// screen's pixels (with QT_SCALE_FACTOR, or a scaled Windows desktop, the
// window's logical pixels times the scale; --size is read in them too):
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
//   history_x history_y history_left  with --history WxH, associative, by
//                  object name: the middle and the left edge of each widget
//                  named after the options that belongs to the history window
//                  (F6), laid out at that size, relative to that window
//   view_left view_top view_right view_bottom  the part of the control tab's
//                  page in view (it scrolls where the window is too small)
//   hbar_x hbar_y  a point of the upper box's scroll bar three quarters along,
//                  right of its handle at first (0 0 without a bar)
// With --scroll columns, the cells are where they are once the upper box is
// scrolled to its last column; with --scroll end, also the page to its
// bottom-right corner (view_* and hbar_* are taken before either).
// Usage: r2t6-layout [--quantity 0..6] [--size WxH] [--scroll columns|end] [--config] [--report]
//                    [--history WxH] [OBJECT...]

#include "app/mainwindow.h"
#include "config/configtab.h"
#include "dialogs/accesspassworddialog.h"
#include "panel/cellpainting.h"
#include "panel/controlpanel.h"
#include "panel/historywindow.h"
#include "panel/reportwindow.h"
#include "provisioning/provisioning.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

using namespace r2t6;

namespace {

QPoint middleIn(QWidget* window, QWidget* w, const QRect& r) { return w->mapTo(window, r.center()); }

int usage() {
    std::fputs(
        "uso: r2t6-layout [--quantity 0..6] [--size LxA] [--scroll columns|end] [--config] [--report] "
        "[--history LxA] [OBJETO...]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int quantity = 0;
    QSize size, historySize;
    bool config = false;
    bool report = false;
    QString scroll;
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
        } else if (a == QLatin1String("--scroll") && i + 1 < args.size()) {
            scroll = args[++i];
            if (scroll != QLatin1String("columns") && scroll != QLatin1String("end")) return usage();
        } else if (a == QLatin1String("--config")) {
            config = true;
        } else if (a == QLatin1String("--report")) {
            report = true;
        } else if (a == QLatin1String("--history") && i + 1 < args.size()) {
            const QStringList wh = args[++i].split(QLatin1Char('x'));
            if (wh.size() != 2) return usage();
            historySize = QSize(wh[0].toInt(), wh[1].toInt());
            if (historySize.isEmpty()) return usage();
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
    const qreal scale = window.devicePixelRatioF();
    const auto px = [scale](int logical) { return qRound(logical * scale); };
    if (size.isValid()) size = QSize(qRound(size.width() / scale), qRound(size.height() / scale));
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
    auto* page = window.findChild<QScrollArea*>(QStringLiteral("ControlarArea"));
    QWidget* view = page->viewport();
    const QRect seen(view->mapTo(&window, QPoint(0, 0)), view->size());
    out << "view_left=" << px(seen.left()) << " view_top=" << px(seen.top()) << " view_right=" << px(seen.right())
        << " view_bottom=" << px(seen.bottom()) << '\n';
    QScrollBar* bar = panel.ListBoxBotoesSup()->horizontalScrollBar();
    const QRect barRect = bar->rect();
    const QPoint barMiddle =
        bar->isVisible() ? bar->mapTo(&window, QPoint(barRect.left() + barRect.width() * 3 / 4, barRect.center().y()))
                         : QPoint();
    out << "hbar_x=" << px(barMiddle.x()) << " hbar_y=" << px(barMiddle.y()) << '\n';
    if (!scroll.isEmpty()) bar->setValue(bar->maximum());
    if (scroll == QLatin1String("end")) {
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        page->horizontalScrollBar()->setValue(page->horizontalScrollBar()->maximum());
    }
    QCoreApplication::processEvents();
    QString xs, ys;
    for (int p = 1; p <= kPositions; ++p) {
        if (!panel.positionVisible(p)) continue;
        QWidget* box = panel.listBoxOf(p);
        const QPoint m = middleIn(&window, box, panel.cellRect(p, Cell::Connection));
        xs += QStringLiteral(" [%1]=%2").arg(p).arg(px(m.x()));
        ys += QStringLiteral(" [%1]=%2").arg(p).arg(px(m.y()));
    }
    out << "cell_x=(" << xs << " )\ncell_y=(" << ys << " )\n";
    const QRect r0 = panel.cellRect(1, Cell::Connection), r1 = panel.cellRect(1, Cell::Input, 1);
    out << "row_step=" << px(r1.top() - r0.top()) << '\n';
    out << "lamp_dx=" << px(lampRect(r0).center().x() - r0.center().x()) << '\n';
    QTabBar* tabs = window.TabControl1->tabBar();
    out << "tab_y=" << px(tabs->mapTo(&window, tabs->rect().center()).y()) << '\n';
    out << "header_y=" << px(window.Rectangle1->mapTo(&window, window.Rectangle1->rect().center()).y()) << '\n';
    out << "declare -gA widget_x=() widget_y=()\n";
    HistoryWindow& history = window.historyWindow();
    if (historySize.isValid()) {
        // At the size the window has on the screen: its fields follow its width.
        history.show();
        QCoreApplication::processEvents();  // fitted to this screen once shown; then the size asked for
        history.resize(qRound(historySize.width() / scale), qRound(historySize.height() / scale));
        QCoreApplication::processEvents();
        out << "declare -gA history_x=() history_y=() history_left=()\n";
    }
    for (const QString& name : names) {
        if (auto* w = history.findChild<QWidget*>(name); w && historySize.isValid()) {
            const QPoint m = middleIn(&history, w, w->rect()), left = w->mapTo(&history, QPoint(0, 0));
            out << "history_x[" << name << "]=" << px(m.x()) << " history_y[" << name << "]=" << px(m.y())
                << " history_left[" << name << "]=" << px(left.x()) << '\n';
            continue;
        }
        auto* w = window.findChild<QWidget*>(name);
        if (!w) {
            std::fprintf(stderr, "r2t6-layout: nenhum objeto %s\n", qPrintable(name));
            return 1;
        }
        const QPoint m = middleIn(&window, w, w->rect());
        out << "widget_x[" << name << "]=" << px(m.x()) << " widget_y[" << name << "]=" << px(m.y()) << '\n';
    }
    if (report) {
        ReportWindow& r = window.reportWindow();
        r.show();
        QCoreApplication::processEvents();
        EventGrid* grid = r.StringGrid1;
        QString rows;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            if (!grid->viewport()->rect().contains(cell.center())) break;  // only the rows in view
            rows += QStringLiteral(" [%1]=%2").arg(row).arg(px(grid->viewport()->mapTo(&r, cell.center()).y()));
        }
        const QRect event = grid->visualRect(grid->model()->index(0, 1));
        out << "report_row_y=(" << rows << " )\n";
        out << "report_event_x=" << px(grid->viewport()->mapTo(&r, event.topLeft()).x())
            << " report_event_w=" << px(event.width()) << '\n';
    }
    return 0;
}
