#pragma once
// Runtime state of the fifteen positions and the registers through which
// click handlers, poll ticks and the event recorder hand values to each other.
// Owned by the main window; read and written from the user-interface thread only.

#include <QString>
#include <array>
#include <cstdint>

namespace r2t6 {

constexpr int kPositions = 15;  // positions 1..15 are laid out and connected
constexpr int kSlots = 40;      // per-position arrays have slots 1..40; 16..40 stay at their initial value
constexpr int kItems = 4;       // inputs and outputs per module

// Per-position array indexed 1..40 (slot 0 exists only to keep the numbering).
template <typename T>
using PerPosition = std::array<T, kSlots + 1>;
// [input or output number 1..4][position 1..40]
template <typename T>
using PerItem = std::array<std::array<T, kSlots + 1>, kItems + 1>;

// Fields of TQLM_Mobile, in their declared order, and the unit-level variables of uMain.
struct PainelState {
    PerPosition<QString> Local_Selecionado;  // location name shown at the position
    PerPosition<int> Porta{};                // TCP port from the module record
    PerPosition<QString> Num_serie_ret;      // serial the module reported
    PerPosition<QString> Num_serie_cad;      // registered serial (column Ns)
    QString Ip_log;                          // host of the last output action
    PerItem<bool> Enf{};                     // input n is normally closed (inverted)
    PerItem<bool> Esom{};                    // input n sounds the alarm
    PerItem<bool> Rele{};                    // last known relay state
    PerItem<bool> Bp{};                      // output n works in pulse mode
    PerItem<int> Bp_tmp{};                   // pulse length in tenths of a second
    bool OnCombo = false;
    int Largura_form = 0;
    int Altura_form = 0;
    QString SenhaSoftware;
    int Num_evento = 0;  // number 0..200 of the next event record
    int Qual_Local = 0;
    QString Qual_IP;
    QString Descricao;
    QString Evento;
    bool Inserir_cadastro = false;
    int Salva_ItemIndex = 0;
    bool Mudado_Local = false;
    int Grupo = 0;  // position of the cell the operator clicked last
    bool Senha_conecta_ok = false;
    bool Em_configurar = false;
    PerPosition<int> Tempo_desconectar{};  // poll ticks since the module last sent anything

    // Unit-level variables of uMain.
    std::uint8_t Saida = 0;  // output number 1..4 of the current output action
    QString Valor;           // value character of the current output command
    QString Funcao;          // "10" switch, "11" pulse
    int Tempo = 0;           // duration code of the current pulse
    bool Cad_encontrado = false;
    std::array<QString, kItems + 1> Entrada;  // "E1-ON".."E4-OFF" of the position just polled
    PerItem<QString> Entrada_anterior;        // last recorded input text, per input and position
};

// Which list box a position column stands in, and at which column (1-based).
enum class ListBox { Sup, Inf };
struct PositionPlace {
    ListBox box;
    int column;
};

bool isPosition(int p);  // 1..15
// A Posicao_tela text as a position: "07" and "7" both mean 7; anything that is
// not a whole number 1..15 gives 0 (such a record has no place on the panel).
int positionFromText(const QString& text);
QChar slotLetter(int p);  // A..J, L..P (no K)
PositionPlace placeOf(int p);
int positionAt(ListBox box, int column);  // 0 when there is none

// Element and handler names, so the fifteen copies can be found by their documented names.
QString connectionCellName(int p);     // Conecta01..Conecta15
QString inputCellName(int p, int n);   // EntradaA1..EntradaP4
QString outputCellName(int p, int n);  // SaidaA1..SaidaP4
QString pollTimerName(int p);          // Timer1..Timer15

// Text of a connection cell: the location name, a carriage return and the state word.
QString cellWithState(const QString& local, const QString& state);

namespace estado {
inline const QString Conectado = QStringLiteral("Conectado");
inline const QString Desconectado = QStringLiteral("Desconectado");
inline const QString FalhaConexao = QStringLiteral("Falha de conexão!");
inline const QString SenhaIncorreta = QStringLiteral("Senha incorreta!");
}  // namespace estado

}  // namespace r2t6
