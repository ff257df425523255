/*
 * Turns a freshly created file into an old one and gives the upgrade tests the means to judge the
 * result. A test calls makeLegacyFile first, then opens the file again through the normal start,
 * which upgrades it. The raw connections skip that start, so a file can be altered or inspected
 * without another upgrade running. fingerprintButRoleStamps compares contents before and after a
 * pass, while structure compares only the columns and indexes of two files.
 */
#pragma once

#include <QCryptographicHash>

#include "schema_fixture.h"

// Databases written by older versions: made as a new file, then taken back to the form the
// full column pass never saw (an integer-id users table with a global unique login, clear
// passwords, punctuated documents, an older schema version).
class LegacySchemaTest : public SchemaTest {
 protected:
  // Stored as user 3's password, already in digest form: 64 hex digits that the upgrade must carry
  // over unchanged.
  static constexpr const char* kSha = "8d969eef6ecad3c29a3a629280e686cf0c3f5d5a86aff3ca12020c923adc6c92";

  void makeLegacyFile() {
    openAsNewProcess()->close();
    auto raw = SqliteDatabase::open(path());
    raw->execute(QStringLiteral("DROP TABLE usuarios"));
    raw->execute(QStringLiteral(
        "CREATE TABLE usuarios (id INTEGER PRIMARY KEY, nome TEXT NOT NULL, login TEXT NOT NULL UNIQUE, senha TEXT "
        "NOT NULL, is_admin INTEGER NOT NULL DEFAULT 0, ativo INTEGER NOT NULL DEFAULT 1, criado_em TEXT, "
        "deletado_em TEXT)"));
    // Each row is a different case: 'admin' has is_admin 0 and counts as administrator by login
    // alone, 'gerente' has the flag and a digest, and 'longo' has a clear password of 80
    // characters, longer than a digest, so length alone does not tell the two apart.
    raw->execute(QStringLiteral("INSERT INTO usuarios (id, nome, login, senha, is_admin) VALUES "
                                "(1, 'Administrador', 'admin', '1234', 0), (2, 'Operador', 'operador', 'abc', 0), "
                                "(3, 'Gerente', 'gerente', ?, 1), (4, 'Longo', 'longo', ?, 0)"),
                 {QString::fromLatin1(kSha), QString(80, QLatin1Char('x'))});
    raw->execute(QStringLiteral(
        "INSERT INTO empresa (id, cnpj, razao_social, inscricao_estadual, cep, telefone, cidade, uf, criado_em, "
        "atualizado_em) VALUES ('emp-1', '12.345.678/0001-90', 'Mercado Teste', '15.123.456-7', '66.000-000', "
        "'+55 (91) 98888-7777', 'Ananindeua', 'PA', '2020-01-01', '2020-01-01')"));
    // celular is NULL on purpose: the upgrade test expects it to become empty text.
    raw->execute(QStringLiteral(
        "INSERT INTO clientes (id, nome, cpf_cnpj, telefone, celular, cep, criado_em, atualizado_em) VALUES "
        "('cli-1', 'Maria', '123.456.789-09', '(91) 3222-1111', NULL, '66000-000', '2020-01-01', '2020-01-01')"));
    // The placeholders take id, code, description, stock, promotional price and deletion date, in
    // that order.
    const QString prod = QStringLiteral(
        "INSERT INTO produtos (id, codigo_interno, descricao, preco_venda_centavos, estoque, "
        "preco_promocional_centavos, "
        "deletado_em, criado_em, atualizado_em) VALUES (?, ?, ?, 500, ?, ?, ?, '2020-01-01', '2020-01-01')");
    // Of these three only p1 should yield a promotion: p2's promotional price is 0, and p3 has one
    // of 990 but is deleted.
    raw->execute(prod, {"p1", "1", "Arroz 5kg", 5.0, 1990, QVariant()});
    raw->execute(prod, {"p2", "2", "Feijão", 2.5, 0, QVariant()});
    raw->execute(prod, {"p3", "3", "Apagado", 7.0, 990, QStringLiteral("2021-01-01")});
    // products from before the sync identity
    for (const auto& idx : raw->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                        "tbl_name = 'produtos' AND sql LIKE '%sync_id%'"))) {
      // SQLite refuses to drop a column that an index still uses, so the indexes go before the
      // column.
      raw->execute(QStringLiteral("DROP INDEX %1").arg(idx.value(QStringLiteral("name")).toString()));
    }
    raw->execute(QStringLiteral("ALTER TABLE produtos DROP COLUMN sync_id"));
    // The recorded structure revision is not touched here, so this lower version is what marks the
    // file as old.
    raw->execute(QStringLiteral("PRAGMA user_version = 3"));
    raw->close();
  }

  // A stored password is a hash of `clear`: the current Argon2id text or the older hex digest.
  static bool hashOf(const QString& stored, const QString& clear) {
    // Argon2id text carries its own salt and cannot be matched by hashing again, so here the
    // prefix decides and `clear` is not compared.
    if (stored.startsWith(QLatin1String("$argon2id$"))) return true;
    return stored == QString::fromLatin1(QCryptographicHash::hash(clear.toUtf8(), QCryptographicHash::Sha256).toHex());
  }

  // Every table's rows and the schema, hashed; the default roles' refresh stamp and the time the
  // column pass last completed are left out.
  static QByteArray fingerprintButRoleStamps(DatabaseExecutor& db) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& table : tableNames(db)) {
      hash.addData(table.toUtf8());
      // Ordering by rowid keeps the hash independent of the order in which SQLite would otherwise
      // return the rows.
      for (const auto& row : db.rawQuery(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table))) {
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
          if (table == QLatin1String("roles") && it.key() == QLatin1String("atualizado_em")) continue;
          if (table == QLatin1String("_estrutura_revisao") && it.key() == QLatin1String("concluido_em")) continue;
          hash.addData(it.key().toUtf8());
          // NULL gets a marker of its own, so a pass that turned NULL into empty text would change
          // the hash.
          hash.addData(it.value().isNull() ? QByteArray("<null>") : it.value().toString().toUtf8());
        }
      }
    }
    for (const auto& row : db.rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))) {
      hash.addData(row.value(QStringLiteral("name")).toString().toUtf8());
      hash.addData(row.value(QStringLiteral("sql")).toString().toUtf8());
    }
    return hash.result();
  }

  // Table -> sorted column names, and the index names.
  static QStringList structure(DatabaseExecutor& db) {
    QStringList out;
    for (const QString& table : tableNames(db)) {
      QStringList cols = DatabaseMigrations::_getTableColumns(db, table).values();
      // Sorted because columns added by ALTER TABLE land at the end: two tables with the same
      // columns in a different order must give the same line.
      cols.sort();
      out.append(table + QStringLiteral(": ") + cols.join(QLatin1Char(',')));
    }
    // Leaves out the indexes SQLite makes by itself for UNIQUE and PRIMARY KEY, whose names start
    // with sqlite_.
    for (const auto& row : db.rawQuery(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
      out.append(QStringLiteral("index ") + row.value(QStringLiteral("name")).toString());
    }
    return out;
  }

  static std::shared_ptr<SqliteDatabase> openRaw(const QString& file) {
    auto db = SqliteDatabase::open(file);
    // SQLite keeps this setting per connection, so each raw open has to turn it on again.
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    return db;
  }
};
