// Indexes the hot queries need, made at every open of a file (and replayed for a server's
// reference); a group whose table is not there yet is skipped.
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

void garantirIndicesDeDesempenho(DatabaseExecutor& db) {
  const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("índices de desempenho"));
  const QList<QStringList> groups = {
      {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_vendas_caixa_status ON vendas (caixa_id, status)"),
       QStringLiteral(
           "CREATE INDEX IF NOT EXISTS idx_vendas_status_caixa_data ON vendas (status, caixa_id, data_hora)"),
       QStringLiteral("CREATE INDEX IF NOT EXISTS idx_venda_itens_venda ON venda_itens (venda_id)")},
      {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_entity_id ON sync_outbox (entity, entity_id)"),
       QStringLiteral("CREATE INDEX IF NOT EXISTS idx_outbox_status_criado ON sync_outbox (status, created_at)")},
      {QStringLiteral(
          "CREATE INDEX IF NOT EXISTS idx_produtos_busca_rapida ON produtos (ativo, deletado_em, descricao)")},
  };
  for (const QStringList& group : groups) {
    try {
      for (const QString& sql : group) db.execute(sql);
    } catch (const std::exception& e) {
      SchemaSupport::log(QStringLiteral("[DatabaseHelper] Índices de desempenho não criados: ") +
                         QString::fromUtf8(e.what()));
    }
  }
}

}  // namespace DatabaseMigrations
