#pragma once
// The "CONTROLAR" tab: two list boxes of cells, nine per position
// (connection cell, four input cells, four output cells), and their fills.

#include "app/state.h"
#include "panel/panelview.h"

#include <QWidget>
#include <functional>

class QListWidget;
class QListWidgetItem;

namespace r2t6 {

class Table;

constexpr int kCellWidth = 184;
constexpr int kCellHeight = 31;
constexpr int kColumnPitch = 194;  // 184 + a gap of 10
constexpr int kCellsPerColumn = 9;

class ControlPanel : public QWidget, public PanelView {
    Q_OBJECT
public:
    ControlPanel(const QString& dataFolder, QWidget* parent = nullptr);
    ~ControlPanel() override;

    QListWidget* ListBoxBotoesSup() const { return sup_; }
    QListWidget* ListBoxBotoesInf() const { return inf_; }
    QListWidget* listBoxOf(int p) const;
    QListWidgetItem* item(int p, Cell cell, int n = 0) const;

    // PanelView
    QString text(int p, Cell cell, int n = 0) const override;
    void setText(int p, Cell cell, int n, const QString& text) override;
    void setTextColor(int p, Cell cell, int n, QRgb argb) override;
    void setLamp(int p, Cell cell, int n, Lamp lamp) override;
    void setCheck(int p, int n, bool checked) override;
    void clearSelection(int p) override;
    bool checked(int p, int n) const;
    QRgb textColor(int p, Cell cell, int n) const;
    Lamp lamp(int p, Cell cell, int n) const;  // last lamp loaded (InputOff/OutputOff before any)

    // Start-up step 13: every cell text empty, every check mark removed.
    void clearAllCells();
    // Start-up fill from the module records.
    void fillAtStartup(Table& valores, PainelState& st);
    // ControlarClick steps 5 and 6; isConnected tells which positions keep status and lamps.
    void refresh(Table& valores, PainelState& st, const std::function<bool(int)>& isConnected);
    // ComboBox2ClosePopup's cell part for item q (-1: no item): which positions
    // show, scroll bars of the upper box, the lower box.
    void applyLayout(int q);
    bool positionVisible(int p) const;

signals:
    void connectionClicked(int p);   // Conecta01Click .. Conecta15Click
    void outputClicked(int p, int n);  // SaidaA1Click .. SaidaP4Click

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QListWidget* sup_ = nullptr;
    QListWidget* inf_ = nullptr;
};

}  // namespace r2t6
