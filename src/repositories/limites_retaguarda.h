#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariantMap>

#include <cmath>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"

// The counter's bounds, kept below the back-office screens too: a quantity or an amount that
// no shop handles is refused with a Portuguese message before anything is written.
namespace LimitesRetaguarda {

inline constexpr double kQuantidadeMaxima = 99999;         // the counter's limit per item
inline constexpr qint64 kValorMaximoCentavos = 999999999;  // R$ 9.999.999,99

inline QString quantidadeTexto(double q) {
  if (!std::isfinite(q)) return QStringLiteral("não numérica");
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(q, 'g', 15);
}

namespace detalhe {
inline void limitesDaQuantidade(double q) {
  if (std::fabs(q) > kQuantidadeMaxima)
    throw AppException(
        QStringLiteral("Quantidade inválida: %1. O limite por operação é 99.999.").arg(quantidadeTexto(q)));
  const double milesimos = q * 1000.0;
  if (std::fabs(milesimos - std::round(milesimos)) > 1e-6)
    throw AppException(
        QStringLiteral("Quantidade inválida: %1. Use no máximo 3 casas decimais.").arg(quantidadeTexto(q)));
}
}  // namespace detalhe

// What a movement moves: above 0 and up to 99.999, with at most 3 decimals.
inline void validarQuantidade(double q) {
  if (!std::isfinite(q) || !(q > 0)) throw AppException(QStringLiteral("Informe uma quantidade maior que zero."));
  detalhe::limitesDaQuantidade(q);
}

// A counted balance: any sign (a count may set a balance at zero or below), within 99.999 and
// with at most 3 decimals.
inline void validarContagem(double q) {
  if (!std::isfinite(q)) throw AppException(QStringLiteral("Informe a quantidade contada."));
  detalhe::limitesDaQuantidade(q);
}

// `oQue` names the amount in the message ("O valor do título").
inline void validarValor(qint64 centavos, const QString& oQue, bool zeroPermitido = false) {
  if (centavos < 0 || (!zeroPermitido && centavos == 0))
    throw AppException(zeroPermitido ? QStringLiteral("%1 não pode ser negativo.").arg(oQue)
                                     : QStringLiteral("%1 deve ser maior que zero.").arg(oQue));
  if (centavos > kValorMaximoCentavos)
    throw AppException(
        QStringLiteral("%1 passa do limite de %2.").arg(oQue, CurrencyFormatter::formatCentavos(kValorMaximoCentavos)));
}

// A text about to be written and how the message names it ("O motivo").
struct CampoTexto {
  QString coluna;
  QString texto;
  QString rotulo;
};

// On a server, each text within the length its column declares (a database migrated from an
// older version keeps VARCHAR(64) and VARCHAR(255) columns), refused with a Portuguese message
// before anything is written; the local file stores texts whole and checks nothing.
void validarTextos(Database& db, const QString& tabela, const QList<CampoTexto>& campos);
// The same for every text of a row about to be written, each named by its column.
void validarLinha(Database& db, const QString& tabela, const QVariantMap& linha);

}  // namespace LimitesRetaguarda
