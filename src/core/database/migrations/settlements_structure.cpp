// One row per settlement of a payable or receivable title, and its reversal. The title keeps
// the sums of its settlements in force; the cash book's entries point at the settlement.
#include "core/database/migrations/database_migrations.h"

namespace DatabaseMigrations {

void garantirEstruturaBaixasTitulos(DatabaseExecutor& db) {
  db.execute(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS titulo_baixas (
  id TEXT PRIMARY KEY,
  tipo TEXT NOT NULL,
  titulo_id TEXT NOT NULL,
  data_baixa TEXT NOT NULL,
  valor_pago_centavos INTEGER NOT NULL DEFAULT 0,
  desconto_centavos INTEGER NOT NULL DEFAULT 0,
  juros_multa_centavos INTEGER NOT NULL DEFAULT 0,
  forma_pagamento_nome TEXT,
  local_conta_id TEXT,
  caixa_id TEXT,
  observacao TEXT,
  usuario_id TEXT,
  usuario_nome TEXT,
  status TEXT NOT NULL DEFAULT 'EFETIVADA',
  estornado_em TEXT,
  estornado_por TEXT,
  motivo_estorno TEXT,
  criado_em TEXT NOT NULL,
  atualizado_em TEXT
))"));
  // the history, the totals and every guard read a title's settlements
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_titulo_baixas_titulo ON titulo_baixas(titulo_id, status)"));
  // the cash book's entries are found by their origin (a title or, since settlements are told
  // apart, a settlement)
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_livro_caixa_origem ON livro_caixa(origem_id)"));
}

}  // namespace DatabaseMigrations
