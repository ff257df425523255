// At every open, the sessions still open or in conference get their cash total and expected
// cash recomputed with the rule of the cash repository, so a sale or refund written by a
// program that stopped half-way cannot leave the drawer figures stale.
#include "core/database/caixa_somas.h"
#include "core/database/migrations/database_migrations.h"

namespace DatabaseMigrations {

namespace {

void recomputarCaixasAbertos(DatabaseExecutor& ex) {
  for (const DbRow& r :
       ex.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE status IN ('ABERTO', 'EM_CONFERENCIA')"))) {
    const QString id = r.value(QStringLiteral("id")).toString();
    ex.rawUpdate(QStringLiteral("UPDATE caixas SET total_dinheiro_centavos = ?, devolucoes_centavos = ?, "
                                "valor_esperado_centavos = ? WHERE id = ?"),
                 {CaixaSomas::vendasEmDinheiro(ex, id), CaixaSomas::devolucoes(ex, id),
                  CaixaSomas::dinheiroEsperado(ex, id), id});
  }
}

}  // namespace

void reconciliarTotaisCaixasAbertos(DatabaseExecutor& db) {
  for (const char* t : {"caixas", "movimentacoes_caixa", "vendas", "venda_pagamentos", "formas_pagamento"})
    if (!db.hasTable(QString::fromLatin1(t))) return;
  if (auto* banco = dynamic_cast<Database*>(&db)) {
    banco->transaction([](DatabaseTransaction& tx) { recomputarCaixasAbertos(tx); });
  } else {
    recomputarCaixasAbertos(db);
  }
}

}  // namespace DatabaseMigrations
