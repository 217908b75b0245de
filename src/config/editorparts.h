#pragma once
// Pieces both editors of the configuration tab are built from.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace r2t6 {

// Refusal when an action needs a record being edited and there is none.
inline const QString kMsgNoRecord = QStringLiteral(
    "Nenhum local em edição.\rSelecione um local ou clique em INSERIR NOVO para cadastrar um novo local.");

// The tab's picture buttons (INSERIR NOVO, APAGAR, GRAVAR VALOR).
QPushButton* pictureButton(const QString& text, const QString& name, QWidget* parent);
// A right-aligned field caption.
QLabel* fieldLabel(const QString& text, QWidget* parent);
QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent);

}  // namespace r2t6
