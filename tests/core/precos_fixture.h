/*
 * Gives each test its own database file in a temporary directory, with a sync service and an
 * outbox port stacked on top of it. Setup builds these from the bottom up and teardown releases
 * them in reverse. Tests seed rows through the helpers, run the code under test against the shared
 * connection, then read back the outbox or a single number.
 */
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

// A fresh local file with the full schema, the synchronisation's outbox over it, and a few
// helpers to lay down products and stores.
class PrecosFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    // The audit context and this cache are reached statically, so they outlive a fixture object;
    // both are reset before and after each test.
    DatabaseMigrations::resetColumnsEnsuredCache();
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
    sync_ = std::make_unique<SyncService>(db_);
    port_ = std::make_unique<SyncOutboxPort>(*sync_);
  }
  void TearDown() override {
    // The port was built from a reference to the service, so it goes first.
    port_.reset();
    sync_.reset();
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
    AuditContext::clear();
  }

  void produto(const QString& id, const QString& descricao, qint64 precoCentavos, const QVariantMap& extra = {}) {
    QVariantMap row{{"id", id},
                    {"codigo_interno", "C" + id},
                    {"codigo_barras", "789" + id},
                    {"descricao", descricao},
                    {"preco_venda_centavos", precoCentavos},
                    {"criado_em", "2026-01-01T00:00:00.000Z"},
                    {"atualizado_em", "2026-01-01T00:00:00.000Z"}};
    // Inserting an existing key replaces its value, so extra can override any default as well as
    // add columns. Id "7" alone yields codes "C7" and "7897".
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) row.insert(it.key(), it.value());
    const auto preparo = preparoDoTeste();
    db_->insert("produtos", row);
  }

  // Repeating an id keeps the row already there.
  void filial(const QString& id) {
    const auto preparo = preparoDoTeste();
    db_->execute(
        "INSERT OR IGNORE INTO filiais (id, empresa_id, nome, codigo, criado_em, atualizado_em) VALUES "
        "(?, 'empresa-principal', ?, ?, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
        {id, "Loja " + id, id});
  }

  // Outbox entries of a table, as "OPERATION entity_id", sorted (one write's entries share a time).
  QStringList outbox(const QString& entity) {
    QStringList out;
    for (const DbRow& r : db_->rawQuery("SELECT operation, entity_id FROM sync_outbox WHERE entity = ?", {entity}))
      out << r.value("operation").toString() + " " + r.value("entity_id").toString();
    // Sorting is textual, so the result shows which entries exist, repeats included, but not their
    // write order.
    out.sort();
    return out;
  }

  // Returns -1 when the query yields no value, which keeps that case apart from a real count of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  // Declared first, so destroyed last, after the members using the file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SyncOutboxPort> port_;
};
