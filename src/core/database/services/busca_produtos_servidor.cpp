#include "core/database/services/busca_produtos_servidor.h"

#include "core/database/adapters/database_connection.h"
#include "core/database/services/database_log.h"

namespace {

bool indiceDeBuscaExiste(DatabaseConnection& c, const QString& nome) {
  if (c.type() == DatabaseType::postgresql)
    return !c.rawQuery(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND "
                                      "tablename = 'produtos' AND indexname = ?"),
                       {nome})
                .isEmpty();
  return !c.rawQuery(QStringLiteral("SELECT 1 FROM information_schema.statistics WHERE table_schema = DATABASE() "
                                    "AND table_name = 'produtos' AND index_name = ?"),
                     {nome})
              .isEmpty();
}

}  // namespace

namespace BuscaProdutosServidor {

QString textoPostgres(const QString& p) {
  // translate() folds the accents the counter folds and, unlike unaccent(), may stand in an
  // index; ILIKE (what LIKE becomes on PostgreSQL) folds the case
  return QStringLiteral(
             "(translate(%1descricao, 'áàãâäéèêëíìîïóòõôöúùûüçÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÛÜÇ', "
             "'aaaaaeeeeiiiiooooouuuucaaaaaeeeeiiiiooooouuuuc') || ' ' || COALESCE(%1codigo_interno, '') || ' ' || "
             "COALESCE(%1codigo_barras, '') || ' ' || COALESCE(%1codigo_balanca, ''))")
      .arg(p);
}

QString colunasMariaDb(const QString& p) {
  return QStringLiteral("%1descricao, %1codigo_interno, %1codigo_barras, %1codigo_balanca").arg(p);
}

void garantir(DatabaseConnection& c) {
  const QString tag = QStringLiteral("[BuscaProdutosServidor] ");
  try {
    if (c.type() == DatabaseType::postgresql) {
      if (indiceDeBuscaExiste(c, QString::fromLatin1(kIndicePostgres))) return;
      try {
        c.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
      } catch (const std::exception& e) {
        databaseLog(tag + QStringLiteral("Aviso: extensão pg_trgm indisponível; a busca segue sem índice: %1")
                              .arg(QString::fromUtf8(e.what())));
        return;
      }
      c.execute(QStringLiteral("CREATE INDEX %1 ON produtos USING gin (%2 gin_trgm_ops)")
                    .arg(QString::fromLatin1(kIndicePostgres), textoPostgres(QString())));
    } else if (c.type() == DatabaseType::mysql) {
      if (indiceDeBuscaExiste(c, QString::fromLatin1(kIndiceMariaDb))) return;
      c.execute(QStringLiteral("ALTER TABLE produtos ADD FULLTEXT INDEX %1 (%2)")
                    .arg(QString::fromLatin1(kIndiceMariaDb), colunasMariaDb(QString())));
    } else {
      return;
    }
    databaseLog(tag + QStringLiteral("Índice de busca de produtos criado."));
  } catch (const std::exception& e) {
    databaseLog(tag +
                QStringLiteral("Aviso: índice de busca de produtos não criado: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace BuscaProdutosServidor
