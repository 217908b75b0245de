/*
 * Builds a fixed-size help window that holds one read-only plain-text memo filled with the static
 * help text, and shows or brings it forward on request. The constructor sets the window flags,
 * size, memo options and font, then fills the memo from helpText, which joins its lines with line
 * feeds. showHelp positions the window only while it is hidden and then raises and activates it,
 * so repeated calls bring back the same window instead of opening a second one.
 */
#include "dialogs/helpwindow.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

namespace r2t6 {

namespace {
// Used with setFixedSize and a zero-margin layout, so the memo covers the whole 500x450 client
// area.
constexpr int kClientWidth = 500;
constexpr int kClientHeight = 450;
constexpr int kFontPoints = 14;

// Calibri where it is installed; Carlito has the same metrics; else the default sans.
QFont memoFont() {
    // Calibri is tried before Carlito, and the first one found is used; the names are matched
    // without regard to case.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : {QStringLiteral("Calibri"), QStringLiteral("Carlito")})
        if (installed.contains(family, Qt::CaseInsensitive)) return QFont(family, kFontPoints);
    // The fallback keeps the 14-point size, so the text's size does not depend on which font is
    // installed.
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(kFontPoints);
    return f;
}
}  // namespace

// CustomizeWindowHint with only the title and close hints shows a title bar with a close button
// and leaves out the other title-bar buttons the window system would add.
HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form_hELP"));
    setWindowTitle(QStringLiteral("AJUDA"));
    setFixedSize(kClientWidth, kClientHeight);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Long help lines wrap at the memo's edge, so the fixed width never needs horizontal
    // scrolling.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setFont(memoFont());
    Memo1->setPlainText(helpText());

    auto* layout = new QVBoxLayout(this);
    // Without zero margins a frame of background would show around the memo inside the fixed size.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

QString HelpWindow::helpText() {
    // Every entry is one line of the memo; the empty ones separate the paragraphs,
    // while the six function-key lines stand together.
    const QStringList lines = {
        QString(),
        QStringLiteral("TECLAS DE FUNÇÃO:"),
        QString(),
        QStringLiteral("  F1 - Abre a tela de ajuda."),
        QStringLiteral("  F2 - Abre a tela de registros."),
        QStringLiteral("  F3 - Coloca o painel de controle no modo de exibição normal."),
        QStringLiteral("  F4 - Coloca o painel de controle no modo de exibição maximizado."),
        QStringLiteral("  F5 - Coloca o painel de controle no modo de exibição minimizado."),
        QStringLiteral("  F6 - Abre o histórico de eventos."),
        QString(),
        QStringLiteral("CONFIGURAR PARÂMETROS:"),
        QString(),
        QStringLiteral("  Selecione local: Locais já gravados que podem ser selecionados para visualização ou "
                       "alteração de parâmetros."),
        QString(),
        QStringLiteral("  Local: Nome do local onde o módulo está instalado (máx. 12 caracteres alfanuméricos). "
                       "Ex: Casa, Empresa, Apto502, etc."),
        QString(),
        QStringLiteral("  Posição na tela: Posição na tela do painel de controle onde este módulo será exibido "
                       "(1 a 15)."),
        QString(),
        QStringLiteral("  IP/Dom: Ip do ponto de rede onde o módulo está instalado (máx. 15 caracteres). Ex: "
                       "192.168.1.100, 10.10.1.50, etc."),
        QString(),
        QStringLiteral("  Porta: Porta que foi configurada no módulo (esta versão de software opera apenas na "
                       "porta 5000)."),
        QString(),
        QStringLiteral("  Número série: Número de série do produto com 5 dígitos, localizado na parte de baixo do "
                       "produto e também pode ser verificado na parte inferior da tela do software configurador."),
        QString(),
        QStringLiteral("  Senha: Senha que deverá ser utilizada para que o usuário consiga se conectar ou "
                       "desconectar do módulo. Possui até 8 dígitos e pode ser deixada em branco para ser "
                       "ignorada."),
        QString(),
        QStringLiteral("  Selecione E/S: Selecione uma das entradas ou saídas para poder configurar seus "
                       "parâmetros."),
        QString(),
        QStringLiteral("  Nome: Nome que será atribuído a cada entrada (E1, E2 ou E3) ou saída (S1, S2, S3 ou S4) "
                       "do módulo (máx. 12 caracteres alfanuméricos)."),
        QString(),
        QStringLiteral("Para ENTRADAS:"),
        QString(),
        QStringLiteral("  Na/Nf: Permite que a entrada seja considerada acionada quando o contato for fechado "
                       "(NA-não selecionado) ou quando o contato for aberto (NF-selecionado)."),
        QString(),
        QStringLiteral("  Som: Quando a entrada for acionada será emitido um som no computador."),
        QString(),
        QStringLiteral("Para SAÍDAS:"),
        QString(),
        QStringLiteral("  Pulso: Quando a saída for acionada, o módulo fechará o contato do rele correspondente, "
                       "contará o tempo programado e o abrirá automaticamente, com um único comando (pulso)."),
        QString(),
        QStringLiteral("  Tempo: Tempo em que o contato de saída ficará fechado quando habilitada a função de "
                       "pulso (máx. 4 segundos). Utilizar apenas 1 casa decimal (de 0,1seg a 4,0 seg)"),
        QString(),
    };
    // Each empty entry becomes an empty line, so the text starts with a line feed and ends with
    // one.
    return lines.join(QLatin1Char('\n'));
}

void HelpWindow::showHelp() {
    // An open window is not moved again, so it stays wherever the operator dragged it.
    if (!isVisible()) {
        // Centred on the main window when there is one, else on the screen.
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        QRect area;
        // The owner's frame is used only while it is visible; otherwise the widget's screen is
        // used, or the primary screen.
        if (owner && owner->isVisible())
            area = owner->frameGeometry();
        else if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        // The move places the window's centre on the area's centre: for an area whose center() is
        // (959,539) and a 500x450 frame, the window goes to (709,314). An invalid area leaves the
        // position to the window system.
        if (area.isValid()) move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        show();
    }
    // Runs even when the window is already visible, so a window hidden behind others comes to the
    // front and takes focus.
    raise();
    activateWindow();
}

}  // namespace r2t6
