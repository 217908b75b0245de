#pragma once
// The operator's texts that more than one test looks for, written once.
// They must match the program's bytes exactly.

#include <QString>

namespace r2t6::test::texto {

inline const QString kSerial = QStringLiteral("O número de série (ID) deve conter 5 dígitos");
inline const QString kFillAll = QStringLiteral("Preencha todos os campos com as informações solicitadas.");
inline const QString kTime = QStringLiteral("Tempo inválido. Digite um valor de 0,1 a 4,0 segundos.");
inline const QString kClosing = QStringLiteral("O programa será encerrado, abra-o novamente.");
// The report window's title, followed by the last event number.
inline const QString kCaption = QStringLiteral("Relatório de Eventos - Último n: ");
// A module on 127.0.0.1 that closed the connection.
inline const QString kResetByLocalModule =
    QStringLiteral("Conexão resetada pelo módulo 127.0.0.1 ! Conecte novamente.");
inline const QString kAllDisconnected = QStringLiteral("Todos os módulos foram desconectados! ");
inline const QString kCommFailure = QStringLiteral("O módulo desconectou por falha de comunicação !");
// Part of the box shown when another program holds the database.
inline const QString kInUse = QStringLiteral("em uso por outro programa");

}  // namespace r2t6::test::texto
