/*
 * Gives each derived test its own database file and the objects that write through it. SetUp
 * copies the model file into a temporary directory, then builds the database handle, the sync
 * service over it and the outbox port over that service. Tests insert products, act through a
 * repository and read the result back as outbox entries or counts.
 */
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

// A copy of the model file (full schema, built-in label templates) with the
// synchronisation's outbox over it.
class EtiquetasBancoFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The audit context is static, so a user set by an earlier test in the same process would
    // otherwise still be there.
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    sync_ = std::make_unique<SyncService>(db_);
    port_ = std::make_unique<SyncOutboxPort>(*sync_);
  }
  void TearDown() override {
    // Released in the reverse of the build order, because the port is made from the service and
    // the service from the database.
    port_.reset();
    sync_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }

  void produto(const QString& id, const QString& descricao, qint64 precoCentavos) {
    const auto preparo = preparoDoTeste();
    db_->insert("produtos", {{"id", id},
                             {"codigo_interno", "C" + id},
                             {"codigo_barras", "789" + id},
                             {"descricao", descricao},
                             {"preco_venda_centavos", precoCentavos},
                             {"criado_em", "2026-01-01T00:00:00.000Z"},
                             {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  // Outbox entries of an entity, as "OPERATION entity_id", sorted.
  QStringList outbox(const QString& entity) {
    // The query has no ORDER BY; the sort below makes the list comparable.
    QStringList out;
    for (const DbRow& r : db_->rawQuery("SELECT operation, entity_id FROM sync_outbox WHERE entity = ?", {entity}))
      out << r.value("operation").toString() + " " + r.value("entity_id").toString();
    out.sort();
    return out;
  }
  // Yields -1 when the query gives no value, which can't be mistaken for a count of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) { return db_->firstIntValue(sql, args).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SyncOutboxPort> port_;
};
