#pragma once
// The "CONTROLAR" tab: two list boxes of cells, nine per position
// (connection cell, four input cells, four output cells), and their fills.
// How a cell is painted lives in cellpainting.*, the lamp pictures in lampfiles.*.

#include "core/state.h"
#include "link/panelview.h"
#include "panel/cellpainting.h"
#include "panel/lampfiles.h"

#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QListWidgetItem;

namespace r2t6 {

class Table;

class ControlPanel : public QWidget, public PanelView {
    Q_OBJECT
public:
    // builtIn: the lamp pictures shown where the folder's files cannot be read.
    explicit ControlPanel(const QString& dataFolder, QWidget* parent = nullptr, LampDrawing builtIn = {});
    ~ControlPanel() override;

    QListWidget* ListBoxBotoesSup() const { return sup_; }
    QListWidget* ListBoxBotoesInf() const { return inf_; }
    QListWidget* listBoxOf(int p) const;
    QListWidgetItem* item(int p, Cell cell, int n = 0) const;
    // A cell by its documented name (Conecta01, EntradaA1, SaidaP4, ...), kept as item data.
    QListWidgetItem* findCell(const QString& name) const;
    // The painted cell (184 x 31) in the coordinates of its list box.
    QRect cellRect(int p, Cell cell, int n = 0) const;
    QPixmap picture(int p, Cell cell, int n = 0) const;  // the picture a cell shows now

    // PanelView
    QString text(int p, Cell cell, int n = 0) const override;
    void setText(int p, Cell cell, int n, const QString& text) override;
    void setTextColor(int p, Cell cell, int n, Argb argb) override;
    void setLamp(int p, Cell cell, int n, Lamp lamp) override;
    void setTextColorAndLamp(int p, Cell cell, int n, Argb argb, Lamp lamp) override;
    void setCheck(int p, int n, bool checked) override;
    void clearSelection(int p) override;
    bool checked(int p, int n) const;
    Argb textColor(int p, Cell cell, int n) const;
    Lamp lamp(int p, Cell cell, int n) const;  // last lamp loaded (InputOff/OutputOff before any)

    // Every cell text empty, every check mark removed; lamps stay.
    void clearAllCells();
    // Fills the panel from the module records, in table order (a later record
    // at the same position wins): "Local\rDesconectado", names, check marks, and
    // Local_Selecionado, Bp, Bp_tmp. A record whose Posicao_tela is not a whole
    // number 1..15 ("07" and "7" are both 7), or with a value that cannot be
    // read, is left out and the walk goes on. Returns the text of one box that
    // names such records and the positions taken twice; empty when there are none.
    QString fillAtStartup(Table& valores, PainelState& st);
    // The tab refresh: positions that are not connected are emptied, their lamps
    // unlit, and get "Local\rDesconectado" again; connected ones keep status and
    // lamps. Names, check marks, Bp and Bp_tmp are set for every record;
    // Local_Selecionado is not touched.
    void refresh(Table& valores, PainelState& st, const std::function<bool(int)>& isConnected);
    // The cells part of closing the quantity selector with item q (0 "01" .. 6 ">10"):
    // which positions show, the upper box's scroll bars, the lower box.
    // q < 0 (no item chosen) leaves the layout as it is.
    void applyLayout(int q);
    bool positionVisible(int p) const;
    bool scrollBarsShown() const;  // of ListBoxBotoesSup
    // Every shown cell whole: the columns of five positions side by side (the
    // upper box scrolls through its others itself) and the lower box when it
    // shows. What the window's scrolling tab page keeps to.
    QSize minimumSizeHint() const override;

signals:
    void connectionClicked(int p);     // Conecta01Click .. Conecta15Click
    void outputClicked(int p, int n);  // SaidaA1Click .. SaidaP4Click

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Keeps the 10 px gap between columns from answering as part of the cell on its left.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setTextColorAndLamp(int p, Cell cell, int n, Argb argb, std::optional<Lamp> lamp);
    struct RecordCells;
    static RecordCells readRecord(const Table& t);
    // Shows each record at its position; a record that cannot be shown, and a
    // position taken twice, are named in `problems` and the walk goes on.
    void walkRecords(Table& valores, const std::function<void(int, const RecordCells&)>& show, QStringList& problems);
    void showRecord(int p, const RecordCells& r, PainelState& st);  // names, check marks, Bp, Bp_tmp
    void clearPosition(int p);                                      // texts and check marks
    void setPositionHidden(int p, bool hidden);
    void placeBoxes();

    struct Impl;
    std::unique_ptr<Impl> d;
    QListWidget* sup_ = nullptr;
    QListWidget* inf_ = nullptr;
    // The cells the last mouse press and release in a list box landed on; none for a gap.
    QListWidgetItem* pressedCell_ = nullptr;
    QListWidgetItem* releasedCell_ = nullptr;
};

}  // namespace r2t6
