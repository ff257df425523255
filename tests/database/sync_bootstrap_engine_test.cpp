// Bootstrap batches written on every engine, on databases the program itself built: the columns
// read through the engine's catalogue, one transaction per batch, a sale written again in place.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <random>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/utils/uuid_util.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "support/banco_modelo.h"
#include "support/grafias_de_chaves.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorBoot {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorBoot& m, std::ostream* os) { *os << m.nome; }

class SyncBootstrapEngineTest : public ::testing::TestWithParam<MotorBoot> {
 protected:
  // the first load's batch writer is called straight here, outside the load that names its operation
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // ids of this test alone: the server databases are shared by the tests of a run
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
  }
  void TearDown() override {
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  QString id(const char* s) const { return pre_ + QString::fromLatin1(s); }
  qint64 contar(const QString& sql, const QVariantList& args) { return db_->firstIntValue(sql, args).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString pre_;
};

TEST_P(SyncBootstrapEngineTest, BatchesWriteWholeOrNothingAndASaleWrittenAgainKeepsItsLines) {
  auto& b = SyncBootstrapService::instance();
  b._gravarItensLocais(db_, "categorias", {QVariantMap{{"id", id("cat")}, {"name", "Bebidas"}, {"estranha", 1}}}, {});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM categorias WHERE id = ? AND nome = 'Bebidas'", {id("cat")}), 1);

  b._gravarItensLocais(db_, "caixas", {QVariantMap{{"id", id("cx")}, {"session_number", 3}}}, {});
  b._gravarItensLocais(
      db_, "produtos",
      {QVariantMap{{"id", id("p")}, {"sku", id("sku")}, {"description", "Café"}, {"sale_price_cents", 900}}}, {});
  const QVariantMap venda = {{"id", id("v")},
                             {"sale_number", id("n")},
                             {"cash_register_id", id("cx")},
                             {"total_cents", 1800},
                             {"itens", QVariantList{QVariantMap{{"product_id", id("p")}, {"quantity", 2}}}},
                             {"payments", QVariantList{QVariantMap{{"amount_cents", 1800}}}}};
  b._gravarItensLocais(db_, "vendas", {venda}, {});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {id("v")}), 1);
  EXPECT_EQ(contar("SELECT valor_recebido_centavos FROM venda_pagamentos WHERE venda_id = ?", {id("v")}), 1800);

  // the sale again, with a new total: its line and payment stay where they are
  QVariantMap deNovo = venda;
  deNovo.remove("itens");
  deNovo.remove("payments");
  deNovo.insert("total_cents", 1900);
  b._gravarItensLocais(db_, "vendas", {deNovo}, {});
  EXPECT_EQ(contar("SELECT total_centavos FROM vendas WHERE id = ?", {id("v")}), 1900);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {id("v")}), 1);

  // a text amount in the second row takes the first back with it
  EXPECT_THROW(b._gravarItensLocais(db_, "locais_conta",
                                    {QVariantMap{{"id", id("l1")}, {"initial_balance_cents", 10}},
                                     QVariantMap{{"id", id("l2")}, {"initial_balance_cents", "dez"}}},
                                    {}),
               AppException);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM locais_conta WHERE id IN (?, ?)", {id("l1"), id("l2")}), 0);
}

// The load writes the server's row over the product it finds here; text an older till's form left
// for no barcode is no value there either: the GTIN held here stays.
TEST_P(SyncBootstrapEngineTest, TextForNoBarcodeInALoadedRowNeverWipesTheGtinHeldHere) {
  auto& b = SyncBootstrapService::instance();
  std::mt19937 rng(23202);
  int n = 0;
  for (const QString& vazio : GrafiasDeChaves::semGtin())
    for (const char* chave : {"barcode", "codigo_barras"}) {
      SCOPED_TRACE(std::string("[") + vazio.toStdString() + "] " + chave);
      const QString p = id("p") + QString::number(n++);
      const QString gtin = GrafiasDeChaves::gtin(rng, 13);
      b._gravarItensLocais(db_, "produtos",
                           {QVariantMap{{"id", p}, {"sku", p}, {"barcode", gtin}, {"description", "Café"}}}, {});
      b._gravarItensLocais(
          db_, "produtos",
          {QVariantMap{{"id", p}, {"sku", p}, {QString::fromLatin1(chave), vazio}, {"sale_price_cents", 990}}}, {});
      const DbRows r = db_->rawQuery("SELECT codigo_barras, preco_venda_centavos FROM produtos WHERE id = ?", {p});
      ASSERT_EQ(r.size(), 1);
      EXPECT_EQ(r.first().value("codigo_barras").toString().toStdString(), gtin.toStdString());
      EXPECT_EQ(r.first().value("preco_venda_centavos").toLongLong(), 990);
    }
}

std::string nomeMotorBoot(const ::testing::TestParamInfo<MotorBoot>& info) { return info.param.nome; }

INSTANTIATE_TEST_SUITE_P(Motores, SyncBootstrapEngineTest,
                         ::testing::Values(MotorBoot{"sqlite", DatabaseType::sqlite},
                                           MotorBoot{"postgresql", DatabaseType::postgresql},
                                           MotorBoot{"mariadb", DatabaseType::mysql}),
                         nomeMotorBoot);

}  // namespace
