#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The derived values shared by payable and receivable titles: open balance, settled,
// partial, overdue, days to the due date and the words shown and stored.
namespace TituloRegras {

struct Valores {
  QString status;
  qint64 valorCentavos = 0;
  qint64 jurosMultaCentavos = 0;
  qint64 descontoCentavos = 0;
  qint64 liquidadoCentavos = 0;  // paid or received so far; absent counts 0
  QDateTime dataVencimento;
  QString palavraQuitado;  // "PAGO" or "RECEBIDO"
};

qint64 saldoCentavos(const Valores& v);
bool isQuitado(const Valores& v);
// What the settlements in force pass the amount due by (two terminals each paying before either
// synchronised): both payments happened, so both are kept and the excess is shown; 0 otherwise.
qint64 pagoAMaiorCentavos(const Valores& v);
bool isParcial(const Valores& v);
bool isCancelado(const Valores& v);
bool isVencido(const Valores& v, const QDate& hoje = QDate::currentDate());
int diasAteVencimento(const Valores& v, const QDate& hoje = QDate::currentDate());
// "Cancelado", "Pago"/"Recebido", "Parcial - Vencido", "Parcial", "Em atraso", "Em aberto", "A vencer".
QString statusDisplay(const Valores& v, const QString& palavraExibida, const QDate& hoje = QDate::currentDate());
// The word written back: the settled word, the partial word, "CANCELADO" or "PENDENTE".
QString statusArmazenado(const Valores& v, const QString& palavraParcial);

// Filled: present and not blank after trimming.
bool preenchido(const std::optional<QString>& t);
// The title came from another module: an origin id, or an origin word other than "MANUAL".
bool isOrigemExterna(const std::optional<QString>& origemId, const std::optional<QString>& origemTipo);

}  // namespace TituloRegras
