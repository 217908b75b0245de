#pragma once
// What the module link and the output clicks may change on the control panel.
// The control panel widget implements it; the link never sees a widget.

#include "core/datafolder.h"

#include <QString>
#include <QtGlobal>

namespace r2t6 {

// A colour as alpha-red-green-blue (same layout as QRgb; the link code does not link the GUI module).
using Argb = quint32;

enum class Cell { Connection, Input, Output };

namespace cor {
constexpr Argb SteelBlue = 0xFF4682B4;  // lamp lit
constexpr Argb Silver = 0xFFC0C0C0;     // lamp unlit, output off
constexpr Argb Black = 0xFF000000;      // output switched on or pulsed by a click
}  // namespace cor

class PanelView {
public:
    virtual ~PanelView() = default;
    // n is 1..4 for input and output cells and ignored for the connection cell.
    virtual QString text(int p, Cell cell, int n = 0) const = 0;
    virtual void setText(int p, Cell cell, int n, const QString& text) = 0;
    virtual void setTextColor(int p, Cell cell, int n, Argb argb) = 0;
    // Loads the lamp picture from its file in the data folder.
    virtual void setLamp(int p, Cell cell, int n, Lamp lamp) = 0;
    virtual void setCheck(int p, int n, bool checked) = 0;  // pulse-output check mark
    virtual void clearSelection(int p) = 0;                 // of the list box holding position p

    void setConnectionText(int p, const QString& t) { setText(p, Cell::Connection, 0, t); }
    QString connectionText(int p) const { return text(p, Cell::Connection, 0); }
    // A cell's text colour and lamp together, as a reply shows them; a view
    // may take the two as one change of the cell.
    virtual void setTextColorAndLamp(int p, Cell cell, int n, Argb argb, Lamp lamp) {
        setTextColor(p, cell, n, argb);
        setLamp(p, cell, n, lamp);
    }

    // Helpers shared by the poll tick and the fills.
    void showInput(int p, int n, bool active) {
        setTextColorAndLamp(p, Cell::Input, n, active ? cor::SteelBlue : cor::Silver,
                            active ? Lamp::InputOn : Lamp::InputOff);
    }
    void showOutput(int p, int n, bool on) {
        setTextColorAndLamp(p, Cell::Output, n, on ? cor::SteelBlue : cor::Silver,
                            on ? Lamp::OutputOn : Lamp::OutputOff);
    }
};

}  // namespace r2t6
