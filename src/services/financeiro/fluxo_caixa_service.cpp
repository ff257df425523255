#include "services/financeiro/fluxo_caixa_service.h"

#include <QHash>
#include <QTime>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/financeiro/dre_service.h"

namespace {

QString fcsChave(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The local day of a stored timestamp: an entry made late in the evening is stored on the
// next UTC day but belongs to the day the store lived it.
QString fcsDiaLocal(const QVariant& v) {
  const QString t = v.isNull() ? QString() : v.toString().trimmed();
  if (t.isEmpty()) return {};
  const QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (d.isValid() && (d.timeSpec() != Qt::LocalTime || t.size() > 10)) return fcsChave(d.toLocalTime().date());
  return t.left(10);
}

QString fcsInicioDoDia(const QDate& d) { return DateFormatter::toIsoString(QDateTime(d, QTime(0, 0), Qt::LocalTime)); }

// An entry that names no money account: the counter's sales and the drawer's movements.
QString semConta() { return QStringLiteral("(local_conta_id IS NULL OR local_conta_id = '')"); }

}  // namespace

FluxoCaixaService::FluxoCaixaService(std::shared_ptr<Database> database) : database_(std::move(database)) {}

FluxoCaixaService& FluxoCaixaService::instance() {
  static FluxoCaixaService s;
  return s;
}

std::shared_ptr<Database> FluxoCaixaService::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

FluxoCaixaPeriodoModel FluxoCaixaService::calcularFluxoCaixa(const QDate& inicio, const QDate& fim,
                                                             const std::optional<QString>& localContaId,
                                                             const QDateTime& agora) const {
  auto d = db();
  GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FINANCIAL_CASHFLOW_VIEW"), .descricao = QStringLiteral("ver o fluxo de caixa")}, d);
  const bool filtro = localContaId && !localContaId->trimmed().isEmpty();
  const QString conta = filtro ? localContaId->trimmed() : QString();
  // transfers move money between accounts: they count for one account, and cancel out for all
  const QString entrada =
      filtro ? QStringLiteral("('ENTRADA', 'TRANSFERENCIA_ENTRADA')") : QStringLiteral("('ENTRADA')");
  const QString saida = filtro ? QStringLiteral("('SAIDA', 'TRANSFERENCIA_SAIDA')") : QStringLiteral("('SAIDA')");
  const QString desde = fcsInicioDoDia(inicio);

  // 1. balance now
  QString sql = QStringLiteral(
      "SELECT COALESCE(SUM(saldo_atual_centavos), 0) AS total FROM locais_conta WHERE "
      "deletado_em IS NULL");
  QVariantList args;
  if (filtro) {
    sql += QStringLiteral(" AND id = ?");
    args << conta;
  }
  DbRows r = d->rawQuery(sql, args);
  const qint64 atual = r.isEmpty() ? 0 : DreService::asInt(r.first().value(QStringLiteral("total")));

  // 2, 3. everything the cash book moved from the first day on, future-dated entries included
  sql = QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN tipo IN %1 THEN valor_centavos ELSE 0 END), 0) AS entradas, "
            "COALESCE(SUM(CASE WHEN tipo IN %2 THEN valor_centavos ELSE 0 END), 0) AS saidas FROM "
            "livro_caixa WHERE deletado_em IS NULL AND data_movimento >= ?")
            .arg(entrada, saida);
  args = {desde};
  if (filtro) {
    sql += QStringLiteral(" AND local_conta_id = ?");
    args << conta;
  } else {
    // only what moved the balances summed above
    sql += QStringLiteral(" AND local_conta_id IN (SELECT id FROM locais_conta WHERE deletado_em IS NULL)");
  }
  r = d->rawQuery(sql, args);
  const qint64 desdeEntradas = r.isEmpty() ? 0 : DreService::asInt(r.first().value(QStringLiteral("entradas")));
  const qint64 desdeSaidas = r.isEmpty() ? 0 : DreService::asInt(r.first().value(QStringLiteral("saidas")));

  FluxoCaixaPeriodoModel out;
  out.saldoInicialCentavos = atual - desdeEntradas + desdeSaidas;
  if (!filtro) {
    // the counter's entries name no account (the drawer's money): with every account chosen they
    // count too, their net before the start standing in the opening as the drawer's balance
    r = d->rawQuery(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo IN %1 THEN valor_centavos WHEN tipo IN %2 "
                                   "THEN -valor_centavos ELSE 0 END), 0) AS liquido FROM livro_caixa WHERE "
                                   "deletado_em IS NULL AND data_movimento < ? AND %3")
                        .arg(entrada, saida, semConta()),
                    {desde});
    out.saldoInicialCentavos += r.isEmpty() ? 0 : DreService::asInt(r.first().value(QStringLiteral("liquido")));
  }
  // a period ahead opens where the days before it close, projected on the same rows
  const QDate hoje = agora.toLocalTime().date();
  if (inicio > hoje) {
    const FluxoCaixaPeriodoModel antes = calcularFluxoCaixa(hoje, inicio.addDays(-1), localContaId, agora);
    out.saldoInicialCentavos =
        antes.itens.isEmpty() ? antes.saldoInicialCentavos : antes.itens.last().saldoProjetadoCentavos;
  }
  if (fim < inicio) return out;

  // 4. realised per local day; a day's margin either side takes the entries whose UTC day differs
  const QString ate = DateFormatter::toIsoString(QDateTime(fim.addDays(1), QTime(0, 0), Qt::LocalTime));
  QHash<QString, qint64> entradas, saidas, previstasEntrada, previstasSaida;
  sql = QStringLiteral(
            "SELECT tipo, valor_centavos, data_movimento FROM livro_caixa WHERE deletado_em IS NULL AND "
            "data_movimento >= ? AND data_movimento < ? AND (tipo IN %1 OR tipo IN %2)")
            .arg(entrada, saida);
  args = {desde, ate};
  if (filtro) {
    sql += QStringLiteral(" AND local_conta_id = ?");
    args << conta;
  } else {
    // every account's entries and the drawer's; a deleted account's count in no statement
    sql += QStringLiteral(" AND (local_conta_id IN (SELECT id FROM locais_conta WHERE deletado_em IS NULL) OR %1)")
               .arg(semConta());
  }
  for (const DbRow& l : d->rawQuery(sql, args)) {
    const QString dia = fcsDiaLocal(l.value(QStringLiteral("data_movimento")));
    if (dia.isEmpty()) continue;
    const QString tipo = l.value(QStringLiteral("tipo")).toString();
    const qint64 v = DreService::asInt(l.value(QStringLiteral("valor_centavos")));
    if (tipo.endsWith(QLatin1String("ENTRADA")))
      entradas[dia] += v;
    else
      saidas[dia] += v;
  }

  // 5, 6. open titles by due day; a title's open balance, its value while none was kept
  const QString vencDe = fcsInicioDoDia(inicio.addDays(-1));
  const QString vencAte = DateFormatter::toIsoString(QDateTime(fim.addDays(2), QTime(0, 0), Qt::LocalTime));
  // a title's open balance as the titles reckon it: value and interest, less discount and what was settled
  const auto previstos = [&](const char* tabela, const char* pago, const char* estados, bool comConta,
                             QHash<QString, qint64>& destino) {
    QString q = QStringLiteral(
                    "SELECT data_vencimento, valor_centavos + COALESCE(juros_multa_centavos, 0) - "
                    "COALESCE(desconto_centavos, 0) - COALESCE(%3, 0) AS aberto FROM %1 WHERE deletado_em IS "
                    "NULL AND status IN %2 AND data_vencimento >= ? AND data_vencimento < ?")
                    .arg(QString::fromLatin1(tabela), QString::fromLatin1(estados), QString::fromLatin1(pago));
    QVariantList a{vencDe, vencAte};
    if (comConta) {
      q += QStringLiteral(" AND local_conta_id = ?");
      a << conta;
    }
    for (const DbRow& t : d->rawQuery(q, a)) {
      const QString dia = fcsDiaLocal(t.value(QStringLiteral("data_vencimento")));
      if (!dia.isEmpty()) destino[dia] += std::max<qint64>(0, DreService::asInt(t.value(QStringLiteral("aberto"))));
    }
  };
  // receivables name no account they will land in: every one counts
  previstos("contas_receber", "valor_recebido_centavos",
            "('PENDENTE', 'PARCIAL', 'PARCIALMENTE_RECEBIDO', 'EM_ABERTO')", false, previstasEntrada);
  previstos("contas_pagar", "valor_pago_centavos", "('PENDENTE', 'PARCIAL', 'PARCIALMENTE_PAGO', 'EM_ABERTO')", filtro,
            previstasSaida);

  // 7.
  qint64 saldo = out.saldoInicialCentavos;
  for (QDate dia = inicio; dia <= fim; dia = dia.addDays(1)) {
    const QString k = fcsChave(dia);
    FluxoCaixaItemModel item;
    item.data = QDateTime(dia, QTime(0, 0), Qt::LocalTime);
    item.entradasRealizadasCentavos = entradas.value(k);
    item.saidasRealizadasCentavos = saidas.value(k);
    item.entradasPrevistasCentavos = previstasEntrada.value(k);
    item.saidasPrevistasCentavos = previstasSaida.value(k);
    if (agora < item.data)
      saldo += item.entradasPrevistasCentavos - item.saidasPrevistasCentavos;
    else
      saldo += item.entradasRealizadasCentavos - item.saidasRealizadasCentavos;
    item.saldoProjetadoCentavos = saldo;
    out.itens << item;
  }
  return out;
}
