/*
 * Turns a preset key into a first and last moment, counted from the day the caller passes in, so
 * results do not depend on the clock. The keys of `opcoes` and the comparisons in `limites` must
 * stay in step.
 */
#include "screens/relatorios/periodo_analise.h"

#include "core/utils/date_formatter.h"

namespace PeriodosRelatorio {

QList<QPair<QString, QString>> opcoes() {
  return {{QStringLiteral("HOJE"), QStringLiteral("Hoje")},
          {QStringLiteral("7_DIAS"), QStringLiteral("Últimos 7 dias")},
          {QStringLiteral("ESTE_MES"), QStringLiteral("Este Mês")},
          {QStringLiteral("MES_ANTERIOR"), QStringLiteral("Mês Anterior")},
          {QStringLiteral("ANO_ATUAL"), QStringLiteral("Ano Atual")},
          {QStringLiteral("CUSTOM"), QStringLiteral("Personalizado...")}};
}

std::optional<std::pair<QDateTime, QDateTime>> limites(const QString& chave, const QDate& hoje) {
  auto inicio = [](const QDate& d) { return QDateTime(d, QTime(0, 0, 0)); };
  auto fim = [](const QDate& d) { return QDateTime(d, QTime(23, 59, 59)); };
  if (chave == QLatin1String("HOJE")) return std::pair{inicio(hoje), fim(hoje)};
  // 518400 seconds are six days: on 15 March the range runs from 9 March 00:00:00 to 15 March
  // 23:59:59, seven days with today.
  if (chave == QLatin1String("7_DIAS")) return std::pair{inicio(hoje).addSecs(-518400), fim(hoje)};
  if (chave == QLatin1String("ESTE_MES")) {
    const QDate primeiro(hoje.year(), hoje.month(), 1);
    return std::pair{inicio(primeiro), fim(primeiro.addMonths(1).addDays(-1))};
  }
  if (chave == QLatin1String("MES_ANTERIOR")) {
    // Going through day 1 avoids month-length trouble: 10 January gives 1 December of the previous
    // year, and one month on less a day gives 31 December.
    const QDate primeiro = QDate(hoje.year(), hoje.month(), 1).addMonths(-1);
    return std::pair{inicio(primeiro), fim(primeiro.addMonths(1).addDays(-1))};
  }
  if (chave == QLatin1String("ANO_ATUAL"))
    return std::pair{inicio(QDate(hoje.year(), 1, 1)), fim(QDate(hoje.year(), 12, 31))};
  return std::nullopt;
}

QString diaParaArquivo(const QDateTime& inicio) {
  return DateFormatter::formatDate(inicio).replace(QLatin1Char('/'), QLatin1Char('_'));
}

}  // namespace PeriodosRelatorio
