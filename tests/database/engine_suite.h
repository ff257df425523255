#pragma once

// Repository-level tests that run unchanged on every engine. An engine joins with one
// line in its own test file:
//   INSTANTIATE_TEST_SUITE_P(MeuMotor, EngineSuite, ::testing::Values(EngineCase{"meu_motor", "", factory}));
// requiredEnv names the environment variable that must be set for the engine's server
// ("" for none); the factory opens a fresh database object on it, with sqlite_master
// readable (the compatibility view on servers).

#include <gtest/gtest.h>

#include "core/database/interfaces/database_executor.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include <functional>
#include <memory>
#include <string>

struct EngineCase {
  std::string name;
  std::string requiredEnv;
  std::function<std::shared_ptr<Database>()> factory;
};

inline std::string PrintToString(const EngineCase& c) { return c.name; }

class EngineSuite : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A table name of this test alone, so that tests running at once on one server never meet.
  QString table(const char* base) const;
  // Creates the tables most tests use: itens (text key, unique pair empresa_id+loja_id,
  // NOT NULL nome) and filhos (referencing itens, deleted in cascade).
  void createItemTables();
  // Another database object on the same database (another terminal). On a server every
  // test has a database of its own, created by the factory and dropped at TearDown.
  std::shared_ptr<Database> anotherConnection() const;
  // The suite runs on a database the program's migrations built (BALCORA_TEST_MIGRATED_SERVERS):
  // the application's tables are there already.
  bool onMigratedDatabase() const;
  // `db` becomes a new database of the test's engine holding what the fiscal structure guard
  // builds on an empty one: a copy of one it built once per test program build (its first pass
  // takes seconds on a server). On the migrated database, which has that structure, `db` stays.
  void useFiscalStructure();

  std::shared_ptr<Database> db;
  QStringList created;
  // Armed by a test over the program's synchronised tables once its own rows are in; checked
  // at the end, before its tables go.
  GuardaDoTeste guarda;
  // the subject is the SQL of the database object and the repositories, called straight; the
  // writers of the program's acts are tested where they ask their rights
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

// The engine suite's local file at `path`, opened as the suite opens it.
std::shared_ptr<Database> openSqliteSuiteFile(const QString& path);

// Used by gtest to name the instances.
struct EngineCaseName {
  std::string operator()(const ::testing::TestParamInfo<EngineCase>& info) const { return info.param.name; }
};
