/*
 * Computes the cash figures of a drawer session, in the integer cents of the valor_centavos
 * columns, by SQL sums over payments, sales and cash movements. The public sums share one reader
 * for the engine's result types and one cash rule, csSomaDinheiro, which is filtered by session or
 * by sale. gaveta gathers the figures by kind, and dinheiroEsperado is its balance. The SQL
 * fragments returned as text expect the aliases v, vp and fp in the query they are put into.
 */
#include "core/database/caixa_somas.h"

#include <cmath>

namespace {

// A payment's method: its id, or, without one, a method named or typed as the payment's name.
const char* const kFormaDoPagamento =
    "(fp.id = vp.forma_pagamento_id OR (vp.forma_pagamento_id IS NULL AND "
    "(fp.nome = vp.forma_pagamento_nome OR fp.tipo = vp.forma_pagamento_nome)))";

// Sums come back as integers, reals or numeric text depending on the engine.
qint64 somaLida(const QVariant& v) {
  // Integers are returned directly, because a double is exact only up to 2^53. Other values go
  // through text and lose their fraction: "1250.9" gives 1250 and "-3.7" gives -3. Null,
  // non-numeric and infinite values give 0.
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (v.metaType().id() == QMetaType::LongLong) return v.toLongLong();
  return ok && std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
}

// SUM over no matching rows still returns one row, holding NULL, which somaLida turns into 0; a
// result without rows gives 0 too.
qint64 somaDaPrimeiraLinha(const DbRows& r) {
  return r.isEmpty() ? 0 : somaLida(r.first().value(QStringLiteral("total")));
}

}  // namespace

namespace CaixaSomas {

QString condicaoFormaDoPagamento() { return QString::fromLatin1(kFormaDoPagamento); }

QString statusVendaConcluida() {
  return QStringLiteral("('FINALIZADA', 'CANCELADA', 'CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA')");
}

QString condicaoPagamentoRetido() {
  // a charge's refund is confirmed by its transaction; a payment without one (cash, a card typed
  // in) was given back by the drawer's refund of the sale
  return QStringLiteral(
      "(v.status = 'FINALIZADA' OR (v.status IN ('CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA') AND CASE WHEN "
      "COALESCE(vp.payment_transaction_id, '') <> '' THEN NOT EXISTS (SELECT 1 FROM payment_transactions pt WHERE "
      "pt.id = vp.payment_transaction_id AND pt.status = 'REFUNDED') ELSE NOT EXISTS (SELECT 1 FROM "
      "movimentacoes_caixa mr WHERE mr.referencia_tipo = 'VENDA' AND mr.referencia_id = v.id AND mr.status = "
      "'ATIVA' AND mr.tipo IN ('DEVOLUCAO', 'ESTORNO')) END))");
}

namespace {

// Counted once even when a payment's name resolves to several methods.
QString csSomaDinheiro(const QString& filtro) {
  // EXISTS is used instead of a join so that two matching methods do not double the payment. The
  // name is looked at only when no method matches at all. The three texts are put in by one arg
  // call, so a percent sign inside an inserted text is not taken for a placeholder.
  return QStringLiteral(
             "SELECT SUM(vp.valor_centavos) AS total FROM venda_pagamentos vp "
             "JOIN vendas v ON v.id = vp.venda_id "
             "WHERE %2 AND v.status IN %3 AND ("
             "EXISTS (SELECT 1 FROM formas_pagamento fp WHERE %1 AND fp.tipo = 'DINHEIRO') OR "
             "(NOT EXISTS (SELECT 1 FROM formas_pagamento fp WHERE %1) AND "
             "UPPER(vp.forma_pagamento_nome) LIKE '%DINHEIRO%'))")
      .arg(QString::fromLatin1(kFormaDoPagamento), filtro, statusVendaConcluida());
}

}  // namespace

qint64 vendasEmDinheiro(DatabaseExecutor& ex, const QString& caixaId) {
  return somaDaPrimeiraLinha(ex.rawQuery(csSomaDinheiro(QStringLiteral("v.caixa_id = ?")), {caixaId}));
}

// The finished-status list in csSomaDinheiro applies here as well, so a sale with a status outside
// that list gives 0.
qint64 dinheiroDaVenda(DatabaseExecutor& ex, const QString& vendaId) {
  return somaDaPrimeiraLinha(ex.rawQuery(csSomaDinheiro(QStringLiteral("v.id = ?")), {vendaId}));
}

qint64 devolucoes(DatabaseExecutor& ex, const QString& caixaId) {
  return somaDaPrimeiraLinha(ex.rawQuery(QStringLiteral("SELECT SUM(valor_centavos) AS total FROM movimentacoes_caixa "
                                                        "WHERE caixa_id = ? AND status = 'ATIVA' AND tipo IN "
                                                        "('DEVOLUCAO', 'ESTORNO')"),
                                         {caixaId}));
}

Gaveta gaveta(DatabaseExecutor& ex, const QString& caixaId) {
  Gaveta g;
  const DbRows abertura =
      ex.rawQuery(QStringLiteral("SELECT valor_abertura_centavos AS total FROM caixas WHERE id = ?"), {caixaId});
  // An unknown session leaves here with every field zero, before its sales and movements are
  // summed.
  if (abertura.isEmpty()) return g;
  g.abertura = somaDaPrimeiraLinha(abertura);
  g.vendasEmDinheiro = vendasEmDinheiro(ex, caixaId);
  // One row arrives per tipo, and DEVOLUCAO and ESTORNO both add to devolucoes. A tipo not named
  // below is left out of the balance. With an opening of 10000, cash sales of 5000, a SANGRIA of
  // 3000 and an ESTORNO of 500, saldo() gives 11500.
  for (const DbRow& r : ex.rawQuery(QStringLiteral("SELECT tipo, SUM(valor_centavos) AS total FROM "
                                                   "movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' "
                                                   "GROUP BY tipo"),
                                    {caixaId})) {
    const QString tipo = r.value(QStringLiteral("tipo")).toString();
    const qint64 total = somaLida(r.value(QStringLiteral("total")));
    if (tipo == QStringLiteral("SUPRIMENTO"))
      g.suprimentos += total;
    else if (tipo == QStringLiteral("RECEBIMENTO"))
      g.recebimentos += total;
    else if (tipo == QStringLiteral("SANGRIA"))
      g.sangrias += total;
    else if (tipo == QStringLiteral("DEVOLUCAO") || tipo == QStringLiteral("ESTORNO"))
      g.devolucoes += total;
    else if (tipo == QStringLiteral("PAGAMENTO"))
      g.pagamentos += total;
  }
  return g;
}

qint64 dinheiroEsperado(DatabaseExecutor& ex, const QString& caixaId) { return gaveta(ex, caixaId).saldo(); }

}  // namespace CaixaSomas
