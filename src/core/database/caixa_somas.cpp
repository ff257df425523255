#include "core/database/caixa_somas.h"

#include <cmath>

namespace {

// A payment's method: its id, or, without one, a method named or typed as the payment's name.
const char* const kFormaDoPagamento =
    "(fp.id = vp.forma_pagamento_id OR (vp.forma_pagamento_id IS NULL AND "
    "(fp.nome = vp.forma_pagamento_nome OR fp.tipo = vp.forma_pagamento_nome)))";

// Sums come back as integers, reals or numeric text depending on the engine.
qint64 somaLida(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (v.metaType().id() == QMetaType::LongLong) return v.toLongLong();
  return ok && std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
}

qint64 somaDaPrimeiraLinha(const DbRows& r) {
  return r.isEmpty() ? 0 : somaLida(r.first().value(QStringLiteral("total")));
}

}  // namespace

namespace CaixaSomas {

QString condicaoFormaDoPagamento() { return QString::fromLatin1(kFormaDoPagamento); }

QString statusVendaConcluida() {
  return QStringLiteral("('FINALIZADA', 'CANCELADA', 'CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA')");
}

namespace {

// Counted once even when a payment's name resolves to several methods.
QString csSomaDinheiro(const QString& filtro) {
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

qint64 dinheiroDaVenda(DatabaseExecutor& ex, const QString& vendaId) {
  return somaDaPrimeiraLinha(ex.rawQuery(csSomaDinheiro(QStringLiteral("v.id = ?")), {vendaId}));
}

qint64 devolucoes(DatabaseExecutor& ex, const QString& caixaId) {
  return somaDaPrimeiraLinha(ex.rawQuery(QStringLiteral("SELECT SUM(valor_centavos) AS total FROM movimentacoes_caixa "
                                                        "WHERE caixa_id = ? AND status = 'ATIVA' AND tipo IN "
                                                        "('DEVOLUCAO', 'ESTORNO')"),
                                         {caixaId}));
}

qint64 dinheiroEsperado(DatabaseExecutor& ex, const QString& caixaId) {
  const DbRows abertura =
      ex.rawQuery(QStringLiteral("SELECT valor_abertura_centavos AS total FROM caixas WHERE id = ?"), {caixaId});
  if (abertura.isEmpty()) return 0;
  qint64 suprimentos = 0, sangrias = 0, saidas = 0;
  for (const DbRow& r : ex.rawQuery(QStringLiteral("SELECT tipo, SUM(valor_centavos) AS total FROM "
                                                   "movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' "
                                                   "GROUP BY tipo"),
                                    {caixaId})) {
    const QString tipo = r.value(QStringLiteral("tipo")).toString();
    const qint64 total = somaLida(r.value(QStringLiteral("total")));
    if (tipo == QStringLiteral("SUPRIMENTO") || tipo == QStringLiteral("RECEBIMENTO"))
      suprimentos += total;
    else if (tipo == QStringLiteral("SANGRIA"))
      sangrias += total;
    else if (tipo == QStringLiteral("DEVOLUCAO") || tipo == QStringLiteral("ESTORNO") ||
             tipo == QStringLiteral("PAGAMENTO"))
      saidas += total;
  }
  return somaDaPrimeiraLinha(abertura) + vendasEmDinheiro(ex, caixaId) + suprimentos - sangrias - saidas;
}

}  // namespace CaixaSomas
