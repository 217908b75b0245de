#pragma once
// Pieces both editors of the configuration tab are built from.

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace r2t6 {

// Refusal when an action needs a record being edited and there is none.
inline const QString kMsgNoRecord = QStringLiteral(
    "Nenhum local em edição.\rSelecione um local ou clique em INSERIR NOVO para cadastrar um novo local.");

// Per-item columns of Bd_Valores: E1n, E1nf, E1som, ... and BT1n, BT1p, BT1t, ...
inline QString inputColumn(int n, const char* suffix) { return QStringLiteral("E%1").arg(n) + QLatin1String(suffix); }
inline QString outputColumn(int n, const char* suffix) { return QStringLiteral("BT%1").arg(n) + QLatin1String(suffix); }

// An editor's grid: captions in column 0, fields in 1 and 2. Both editors'
// captions share one width, so they line up down the tab.
QGridLayout* editorGrid(QWidget* editor);

// The tab's picture buttons (INSERIR NOVO, APAGAR, GRAVAR VALOR).
QPushButton* pictureButton(const QString& text, const QString& name, QWidget* parent);
// A right-aligned field caption.
QLabel* fieldLabel(const QString& text, QWidget* parent);
QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent);

}  // namespace r2t6
