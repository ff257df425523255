#include "core/database/services/indices_desempenho_servidor.h"

#include "core/database/adapters/database_connection.h"
#include "core/database/services/database_log.h"

namespace {

struct Indice {
  const char* nome;
  const char* tabela;
  const char* colunas;
  bool unico = false;
  const char* antes = nullptr;           // run first: what the key must not meet
  const char* colunasPrefixo = nullptr;  // tried when the columns are refused (a MariaDB TEXT column)
};

constexpr Indice kIndices[] = {
    {"idx_vendas_status_total", "vendas", "status, deletado_em, total_centavos"},
    // the history of one store: its count and totals, and its page newest first
    {"idx_vendas_filial_status_total", "vendas", "filial_id, status, deletado_em, total_centavos"},
    {"idx_vendas_filial_data", "vendas", "filial_id, data_hora"},
    {"idx_outbox_status_criado", "sync_outbox", "status, created_at"},
    // the fields of one row lost to the server, read with the row as on the local file
    {"idx_conflitos_campos_registro", "sync_conflitos_campos", "tabela, registro_id"},
    // the counter's code look-ups (a scan, the search's exact step) by scale code: without it
    // every look-up that reaches this column walks the products
    {"idx_produtos_codigo_balanca", "produtos", "codigo_balanca", false, nullptr, "codigo_balanca(64)"},
    // one row per charge of a provider: an approval stored twice would pay two sales
    {"idx_payment_tx_provedor_transacao", "payment_transactions", "provider, provider_transaction_id", true,
     "UPDATE payment_transactions SET provider_transaction_id = NULL WHERE provider_transaction_id = ''"},
};

bool existe(DatabaseConnection& c, const QString& tabela, const QString& nome) {
  if (c.type() == DatabaseType::postgresql)
    return !c.rawQuery(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND "
                                      "tablename = ? AND indexname = ?"),
                       {tabela, nome})
                .isEmpty();
  return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.statistics WHERE table_schema = DATABASE() "
                                    "AND table_name = ? AND index_name = ?"),
                     {tabela, nome})
              .isEmpty();
}

}  // namespace

namespace IndicesDesempenhoServidor {

void garantir(DatabaseConnection& c) {
  if (c.type() != DatabaseType::postgresql && c.type() != DatabaseType::mysql) return;
  const QString tag = QStringLiteral("[IndicesServidor] ");
  for (const Indice& i : kIndices) {
    const QString nome = QString::fromLatin1(i.nome);
    const QString tabela = QString::fromLatin1(i.tabela);
    try {
      if (existe(c, tabela, nome)) continue;
      if (i.antes) c.execute(QString::fromLatin1(i.antes));
      auto criar = [&](const char* colunas) {
        c.execute(
            QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(i.unico ? QStringLiteral("UNIQUE ") : QString(), nome, tabela, QString::fromLatin1(colunas)));
      };
      if (i.colunasPrefixo && c.type() == DatabaseType::mysql) {
        try {
          criar(i.colunas);
        } catch (const std::exception&) {
          criar(i.colunasPrefixo);
        }
      } else {
        criar(i.colunas);
      }
      databaseLog(tag + QStringLiteral("Índice %1 criado.").arg(nome));
    } catch (const std::exception& e) {
      databaseLog(tag + QStringLiteral("Aviso: índice %1 não criado: %2").arg(nome, QString::fromUtf8(e.what())));
    }
  }
}

}  // namespace IndicesDesempenhoServidor
