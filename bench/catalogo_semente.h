// The one catalogue the benchmarks measure on: a file made and opened by the program's own
// local open (creation, column pass, the indexes it adds), then products written by bare
// statements. No ANALYZE: a shop's file never gets one, and the planner must do without.
#pragma once

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "principal.h"

#include <sqlite3.h>

#include <QString>

#include <memory>

namespace bench {

inline QString codigoBarras(int i) { return QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')); }

inline QString descricaoDoItem(int i) {
  static const char* const nomes[] = {"Arroz",    "Feijão",   "Café",       "Açúcar",       "Leite",
                                      "Biscoito", "Sabão",    "Detergente", "Refrigerante", "Cerveja",
                                      "Macarrão", "Óleo",     "Farinha",    "Molho",        "Suco",
                                      "Queijo",   "Presunto", "Iogurte",    "Chocolate",    "Bala"};
  static const char* const marcas[] = {"Tio", "Dona", "Real", "Bom Gosto", "Campo", "Serra", "Vale", "Caiçara"};
  return QStringLiteral("%1 %2 %3g")
      .arg(QString::fromUtf8(nomes[i % 20]), QString::fromUtf8(marcas[(i / 20) % 8]))
      .arg(100 + (i % 900));
}

// A file as the program leaves it on first start (the forced column pass, then the reopen
// that builds the indexes standing on added columns).
inline std::shared_ptr<SqliteDatabase> abrirArquivoNovo(const QString& arquivo) {
  DatabaseMigrations::resetColumnsEnsuredCache();
  DatabaseHelper::openLocal(arquivo);
  DatabaseMigrations::ensureColumnsExist(*DatabaseHelper::openLocal(arquivo), true);
  return DatabaseHelper::openLocal(arquivo);
}

// `n` active products "prod-<i>" with internal code i+1, barcode codigoBarras(i), one in
// fifty with a scale code (a store with a deli counter), stock 1000.
inline void semearCatalogo(SqliteDatabase& db, int n) {
  sqlite3* h = db.handle();
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h,
                     "INSERT INTO produtos (id, sync_id, codigo_interno, codigo_barras, descricao, "
                     "preco_custo_centavos, preco_venda_centavos, estoque, criado_em, atualizado_em, codigo_balanca) "
                     "VALUES (?, ?, ?, ?, ?, 100, 250, 1000, '2026-01-01T00:00:00.000Z', "
                     "'2026-01-01T00:00:00.000Z', ?)",
                     -1, &st, nullptr);
  for (int i = 0; i < n; ++i) {
    const QByteArray id = QStringLiteral("prod-%1").arg(i).toUtf8();
    const QByteArray codigo = QByteArray::number(i + 1);
    const QByteArray barras = codigoBarras(i).toUtf8();
    const QByteArray desc = descricaoDoItem(i).toUtf8();
    sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, codigo.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, barras.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, desc.constData(), -1, SQLITE_TRANSIENT);
    const QByteArray balanca = QByteArray::number(10000 + i);
    if (i % 50 == 0) {
      sqlite3_bind_text(st, 6, balanca.constData(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(st, 6);
    }
    if (sqlite3_step(st) != SQLITE_DONE)
      abortar(QStringLiteral("produto recusado: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    abortar(QStringLiteral("catálogo não gravado: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

}  // namespace bench
