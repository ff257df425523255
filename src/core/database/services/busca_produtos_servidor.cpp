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

namespace {

// the index of the written-out text, before the function: its statements walked the table,
// the planner taking the folding of each row for a cheap comparison
constexpr const char* kIndicePostgresAnterior = "idx_produtos_busca_trgm";

// translate() folds the accents the counter folds and, unlike unaccent(), may stand in an
// index; ILIKE (what LIKE becomes on PostgreSQL) folds the case
QString textoDobrado(const QString& d, const QString& i, const QString& b, const QString& s) {
  return QStringLiteral(
             "(translate(%1, 'áàãâäéèêëíìîïóòõôöúùûüçÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÛÜÇ', "
             "'aaaaaeeeeiiiiooooouuuucaaaaaeeeeiiiiooooouuuuc') || ' ' || COALESCE(%2, '') || ' ' || "
             "COALESCE(%3, '') || ' ' || COALESCE(%4, ''))")
      .arg(d, i, b, s);
}

}  // namespace

QString textoPostgres(const QString& p) {
  return QStringLiteral("texto_busca_produto(%1descricao, %1codigo_interno, %1codigo_barras, %1codigo_balanca)")
      .arg(p);
}

QString textoPostgresSemFuncao(const QString& p) {
  return textoDobrado(p + QStringLiteral("descricao"), p + QStringLiteral("codigo_interno"),
                      p + QStringLiteral("codigo_barras"), p + QStringLiteral("codigo_balanca"));
}

QString colunasMariaDb(const QString& p) {
  return QStringLiteral("%1descricao, %1codigo_interno, %1codigo_barras, %1codigo_balanca").arg(p);
}

void garantir(DatabaseConnection& c) {
  const QString tag = QStringLiteral("[BuscaProdutosServidor] ");
  try {
    if (c.type() == DatabaseType::postgresql) {
      if (indiceDeBuscaExiste(c, QString::fromLatin1(kIndicePostgres))) return;
      // PL/pgSQL and not SQL: an SQL function is written out into the statement, and its price
      // with it; the price makes the planner take the index over a walk that folds every row
      c.execute(QStringLiteral("CREATE OR REPLACE FUNCTION texto_busca_produto(d text, i text, b text, s text) "
                               "RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE COST 1000 AS $$ BEGIN "
                               "RETURN %1; END $$")
                    .arg(textoDobrado(QStringLiteral("d"), QStringLiteral("i"), QStringLiteral("b"),
                                      QStringLiteral("s"))));
      try {
        c.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
      } catch (const std::exception& e) {
        databaseLog(tag + QStringLiteral("Aviso: extensão pg_trgm indisponível; a busca segue sem índice: %1")
                              .arg(QString::fromUtf8(e.what())));
        return;
      }
      // written straight into the index, not kept in a pending list that every search reads
      // through until the next vacuum (a catalogue import fills it)
      c.execute(QStringLiteral("CREATE INDEX %1 ON produtos USING gin (%2 gin_trgm_ops) WITH (fastupdate = off)")
                    .arg(QString::fromLatin1(kIndicePostgres), textoPostgres(QString())));
      c.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(kIndicePostgresAnterior)));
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
