// The operation policy inside a caller's transaction on every engine: a table that does not exist
// yet is learnt from the catalogue, so the transaction stays usable; a read that fails refuses.
#include "engine_suite.h"

#include "app_tables_lock.h"

#include "services/policy/operation_policy_service.h"

namespace {

OperationPolicyDecision policyTerminal(DatabaseExecutor& ex) {
  return OperationPolicyService::instance().evaluate(ex, QStringLiteral("t1"), EntityType::PAYMENT_TERMINAL,
                                                     OriginContext::SALE_DETAILS);
}

}  // namespace

TEST_P(EngineSuite, PolicyChecksMissingTablesBeforehandAndRefusesAFailedRead) {
  // Fixed names: the policy reads the application's tables.
  const auto lock = travarTabelasDaAplicacao(GetParam().name);
  for (const char* t : {"payment_transactions", "venda_pagamentos"})
    db->execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));

  db->transaction([&](DatabaseTransaction& tx) {
    const auto d = policyTerminal(tx);
    EXPECT_TRUE(d.canDelete);
    EXPECT_EQ(d.message, QStringLiteral("Terminal sem histórico elegível para exclusão."));
    // Nothing failed on the way, so the transaction still answers.
    EXPECT_EQ(tx.firstIntValue(QStringLiteral("SELECT 1")).value_or(0), 1);
  });

  created << QStringLiteral("venda_pagamentos") << QStringLiteral("payment_transactions");
  db->execute(
      QStringLiteral("CREATE TABLE payment_transactions (id VARCHAR(40) PRIMARY KEY, terminal_id VARCHAR(40))"));
  db->execute(QStringLiteral("INSERT INTO payment_transactions (id, terminal_id) VALUES ('pt1', 't1'), ('pt2', 't1')"));
  db->execute(QStringLiteral("CREATE TABLE venda_pagamentos (id VARCHAR(40) PRIMARY KEY)"));  // no terminal_id yet

  const auto refused = policyTerminal(*db);
  EXPECT_FALSE(refused.canDelete || refused.canInactivate);
  EXPECT_EQ(refused.reason, QStringLiteral("Não foi possível verificar os registros dependentes"));
  EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Não foi possível verificar o histórico do terminal.")));

  db->execute(QStringLiteral("ALTER TABLE venda_pagamentos ADD COLUMN terminal_id VARCHAR(40)"));
  db->execute(QStringLiteral("INSERT INTO venda_pagamentos (id, terminal_id) VALUES ('vp1', 't1')"));
  const auto counted = policyTerminal(*db);
  EXPECT_FALSE(counted.canDelete);
  EXPECT_TRUE(counted.canInactivate);
  EXPECT_EQ(counted.dependencies, QStringList{QStringLiteral("3 transação(ões) vinculada(s)")});
}
