#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/schema_support.h"

namespace DatabaseMigrations {

namespace {

// The words of a product the counter's search finds by: its description, its three codes and
// its category's name. The tokenizer folds case and accents ("muçarela" is "mucarela") and
// the prefix indexes answer a word being typed.
const QString kCriarIndice = QStringLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS produtos_busca USING fts5(descricao, codigos, categoria, "
    "tokenize = 'unicode61 remove_diacritics 2', prefix = '1 2 3')");

const QString kCodigosNovos = QStringLiteral(
    "TRIM(COALESCE(new.codigo_interno, '') || ' ' || COALESCE(new.codigo_barras, '') || ' ' || "
    "COALESCE(new.codigo_balanca, ''))");

// Kept by triggers so every writer (import, sync, another terminal's program) keeps it too;
// the index row has the product row's rowid.
QStringList gatilhos() {
  const QString linhaNova =
      QStringLiteral(
          "INSERT OR REPLACE INTO produtos_busca (rowid, descricao, codigos, categoria) VALUES (new.rowid, "
          "new.descricao, %1, (SELECT c.nome FROM categorias c WHERE c.id = new.categoria_id));")
          .arg(kCodigosNovos);
  return {
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_produtos_busca_ins AFTER INSERT ON produtos BEGIN %1 END")
          .arg(linhaNova),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_produtos_busca_upd AFTER UPDATE OF descricao, "
                     "codigo_interno, codigo_barras, codigo_balanca, categoria_id ON produtos BEGIN %1 END")
          .arg(linhaNova),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_produtos_busca_del AFTER DELETE ON produtos BEGIN "
                     "DELETE FROM produtos_busca WHERE rowid = old.rowid; END"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_categorias_busca_upd AFTER UPDATE OF nome ON categorias BEGIN "
                     "UPDATE produtos_busca SET categoria = new.nome WHERE rowid IN (SELECT rowid FROM produtos "
                     "WHERE categoria_id = new.id); END"),
      QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_categorias_busca_del AFTER DELETE ON categorias BEGIN "
                     "UPDATE produtos_busca SET categoria = NULL WHERE rowid IN (SELECT rowid FROM produtos "
                     "WHERE categoria_id = old.id); END"),
  };
}

const char* const kNomesGatilhos[] = {"trg_produtos_busca_ins", "trg_produtos_busca_upd", "trg_produtos_busca_del",
                                      "trg_categorias_busca_upd", "trg_categorias_busca_del"};

void garantirNa(DatabaseExecutor& db) {
  const qint64 gatilhosPresentes =
      db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN "
                                      "(?, ?, ?, ?, ?)"),
                       {QString::fromLatin1(kNomesGatilhos[0]), QString::fromLatin1(kNomesGatilhos[1]),
                        QString::fromLatin1(kNomesGatilhos[2]), QString::fromLatin1(kNomesGatilhos[3]),
                        QString::fromLatin1(kNomesGatilhos[4])})
          .value_or(0);
  const bool existia = db.hasTable(QStringLiteral("produtos_busca"));
  db.execute(kCriarIndice);
  for (const QString& sql : gatilhos()) db.execute(sql);
  // a product table rebuilt (its triggers gone with it) or rows written while the index was
  // missing: the index is read again from the products
  const bool completo = existia && gatilhosPresentes == 5 &&
                        db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")) ==
                            db.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos_busca"));
  if (completo) return;
  db.execute(QStringLiteral("DELETE FROM produtos_busca"));
  db.execute(
      QStringLiteral("INSERT INTO produtos_busca (rowid, descricao, codigos, categoria) SELECT p.rowid, p.descricao, "
                     "%1, c.nome FROM produtos p LEFT JOIN categorias c ON c.id = p.categoria_id")
          .arg(QString(kCodigosNovos).replace(QStringLiteral("new."), QStringLiteral("p."))));
}

}  // namespace

void garantirEstruturaBuscaProdutos(DatabaseExecutor& db) {
  if (!db.hasTable(QStringLiteral("produtos")) || !db.hasTable(QStringLiteral("categorias"))) return;
  // a SQLite built without full-text search keeps the plain search
  if (db.firstIntValue(QStringLiteral("SELECT sqlite_compileoption_used('ENABLE_FTS5')")).value_or(0) != 1) {
    SchemaSupport::log(QStringLiteral("[Migration] Busca textual de produtos indisponível: SQLite sem FTS5."));
    return;
  }
  if (auto* banco = dynamic_cast<Database*>(&db)) {
    banco->transaction([](DatabaseTransaction& tx) { garantirNa(tx); });
  } else {
    garantirNa(db);
  }
}

}  // namespace DatabaseMigrations
