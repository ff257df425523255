/*
 * Gives each test its own database file, one seeded product and a helper that writes sales at
 * chosen local times. SetUp switches the process time zone before the database is opened, and
 * TearDown closes the database before putting the zone back. Tests build an instant with local()
 * and hand it to vendas(), whose counter runs on across calls, so ids do not repeat within a test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariantMap>

#include <ctime>
#include <memory>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

// A fresh program database on a machine clock at UTC-3, with sales written as the counter
// stores them (UTC text), in one batch per call.
class VendasAnaliseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept apart from the value, since qgetenv returns an empty array for an unset variable as
    // well as for an empty one.
    hadTz_ = qEnvironmentVariableIsSet("TZ");
    oldTz_ = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("analise.db")));
    db_ = DatabaseHelper::instance().database();
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("produtos"), {{"id", "p1"},
                                             {"codigo_interno", "100"},
                                             {"descricao", "Arroz 5kg"},
                                             {"preco_venda_centavos", 2500},
                                             {"preco_custo_centavos", 1500},
                                             {"estoque", 10},
                                             {"criado_em", "2026-01-01T00:00:00.000Z"},
                                             {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }
  void TearDown() override {
    db_.reset();
    DatabaseHelper::instance().close();
    if (hadTz_)
      qputenv("TZ", oldTz_);
    else
      qunsetenv("TZ");
    tzset();
  }

  static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
  }

  // `n` sales at `quando` (local), each of `total`; `extra` overrides columns.
  void vendas(int n, const QDateTime& quando, qint64 total = 1000, const QVariantMap& extra = {}) {
    const auto preparo = preparoDoTeste();
    auto lote = db_->batch();
    for (int i = 0; i < n; ++i) {
      const QString id = QStringLiteral("v%1").arg(++seq_);
      // The counter gives both keys: the seventh sale of a test is id v7 with number 000007.
      QVariantMap v{{"id", id},
                    {"numero_venda", QStringLiteral("%1").arg(seq_, 6, 10, QLatin1Char('0'))},
                    {"data_hora", DateFormatter::toIsoString(quando.addSecs(i))},
                    {"subtotal_centavos", total},
                    {"total_centavos", total},
                    {"forma_pagamento", "Dinheiro"},
                    {"status", "FINALIZADA"}};
      // Runs last because insert replaces the value of an existing key. The same overrides go to
      // all `n` rows, so a fixed id would repeat when `n` is above 1.
      for (auto it = extra.cbegin(); it != extra.cend(); ++it) v.insert(it.key(), it.value());
      lote->insert(QStringLiteral("vendas"), v);
    }
    lote->commit(true);
  }
  // Before the first sale this is v0, which vendas() never generates.
  QString ultimoId() const { return QStringLiteral("v%1").arg(seq_); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  int seq_ = 0;

 private:
  bool hadTz_ = false;
  QByteArray oldTz_;
};
