#pragma once

#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include <memory>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"

#include <gtest/gtest.h>

// A brand-new local database file per test, opened through the helper as the app does, with
// no audit context (nor computer's company) left from another test.
class AuditDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    AuditContext::setEmpresaDaInstalacao(std::nullopt);
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
  }
  void TearDown() override {
    DatabaseHelper::instance().close();
    AuditContext::clear();
    AuditContext::setEmpresaDaInstalacao(std::nullopt);
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  QTemporaryDir dir_;
};
