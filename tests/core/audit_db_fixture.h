#pragma once

#include "support/banco_modelo.h"
#include <QTemporaryDir>

#include <memory>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"

#include <gtest/gtest.h>

// A brand-new local database file per test, opened through the helper as the app does, with
// no audit context left from another test.
class AuditDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
  }
  void TearDown() override {
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  QTemporaryDir dir_;
};
