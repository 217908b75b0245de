#pragma once
// Rectangle1: the band across the top of the main window. The brand at its
// left (shown only where it fits whole), "Qtde:" and the quantity selector,
// and the exit image at its right. User-interface thread only.

#include <QFrame>

class QComboBox;
class QLabel;
class QSpacerItem;

namespace r2t6 {

// Window size for each item of the quantity selector ("01".."05", ">5", ">10").
struct QuantitySize {
    int width;
    int height;
};
QuantitySize quantitySize(int q);

class HeaderBand : public QFrame {
    Q_OBJECT
public:
    explicit HeaderBand(QWidget* parent = nullptr);

    QLabel* LabelMarca = nullptr;
    QLabel* LabelMarcaPainel = nullptr;
    QLabel* Label4 = nullptr;        // "Qtde:"
    QComboBox* ComboBox2 = nullptr;  // quantity selector: "01".."05", ">5", ">10"
    QLabel* Image1 = nullptr;        // exit image

    // Shows "Qtde:" and the selector (hidden until start-up has read the
    // settings row) with the stored quantity preselected; an out-of-range
    // quantity leaves the selector empty. room: as for fit().
    void showQuantity(int quantity, int room);
    // Shows the brand, its second label first to go, only where it fits whole
    // in `room` pixels (the window's width: the band spans it) beside what the
    // operator clicks.
    void fit(int room);

signals:
    void quantityChosen();  // an item of the list was chosen (click or Enter)
    void exitClicked();

private:
    QSpacerItem* brandGap_ = nullptr;
};

}  // namespace r2t6
