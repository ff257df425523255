/*
 * Checks fiscal catalogue lookups against a small set of rows written to a real SQLite file.
 * Before each test the fixture replaces the contents of four catalogue tables with known rows, so
 * the expected codes, ids and counts follow from those inserts alone. One test covers the filtered
 * lists, which leave out inactive rows; the other covers single lookups, which still find them,
 * and the parsing of a row map.
 */
#include "repositories/catalogo_fiscal_repository.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "support/banco_modelo.h"

namespace {

class CatalogoFiscalRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
    // Emptied first because the rows below use fixed ids and the tests compare whole result lists,
    // which any leftover row would change.
    for (const char* t : {"cfop", "cest", "tributacao_icms", "unidades_medida"})
      db_->execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    const char* linhas[] = {
        "INSERT INTO cfop (id, codigo, descricao, tipo_operacao, territorialidade, ativo) VALUES "
        "(1, '5102', 'Venda de mercadoria', 'SAIDA', 'ESTADUAL', 1), "
        "(2, '1102', 'Compra para comercialização', 'ENTRADA', 'ESTADUAL', 1), "
        "(3, '5405', 'Venda com ST', 'SAIDA', 'ESTADUAL', 0)",
        "INSERT INTO cest (id, codigo, ncm_padrao, descricao, ativo) VALUES (1, '0300100', NULL, 'Geral', 1), "
        "(2, '0300200', '22030000', 'Cerveja', 1), (3, '0300300', '2203', 'Chope', 1), "
        "(4, '0300400', '2204', 'Vinho', 1), (5, '0302400', '22011000 22019000', 'Água', 1), "
        "(6, '0300500', '22019000', 'Revogado', 0)",
        "INSERT INTO tributacao_icms (id, codigo, descricao, regime, ativo) VALUES (1, '102', 'Sem crédito', "
        "'SIMPLES', 1), (2, '00', 'Tributada integralmente', 'NORMAL', 1)",
        "INSERT INTO unidades_medida (id, sigla, nome, ativo) VALUES (1, 'KG', 'Quilograma', 1), "
        "(2, 'UN', 'Unidade', 1)",
    };
    // The descriptions hold accented UTF-8 text; read as Latin-1, "comercialização" would be
    // stored garbled and the description searches would miss it.
    for (const char* sql : linhas) db_->execute(QString::fromUtf8(sql));
    repo_ = std::make_unique<CatalogoFiscalRepository>(db_);
  }
  void TearDown() override {
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }
  // Keeps the order of the result, so comparing with a list also checks the sorting.
  static QStringList codigos(const QList<CatalogoItemModel>& l) {
    QStringList out;
    for (const auto& i : l) out << i.codigo;
    return out;
  }

  // Declared first so that it is destroyed last, after the repository and database that use the
  // file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<CatalogoFiscalRepository> repo_;
};

TEST_F(CatalogoFiscalRepositoryTest, FiltersByOperationRegimeAndNcmHeading) {
  // A blank search filters nothing, and the operation matches despite case and the trailing space.
  // 5405 is also SAIDA but has ativo 0.
  EXPECT_EQ(codigos(repo_->getCfop(50, "  ", "saida ")), QStringList{"5102"});
  EXPECT_EQ(codigos(repo_->getCfop(50, {}, {})), (QStringList{"1102", "5102"}));
  // the words of a description in any order, typed without accents or in capitals
  EXPECT_EQ(codigos(repo_->getCfop(50, "comercializacao compra", {})), QStringList{"1102"});
  EXPECT_EQ(codigos(repo_->getCfop(50, "COMERCIALIZAÇÃO", {})), QStringList{"1102"});
  // a CEST is offered when a code or prefix of its NCM list begins the NCM, and only while in force
  EXPECT_EQ(codigos(repo_->getCest(50, "2203.00.00", 0, {})), (QStringList{"0300200", "0300300"}));
  // 22019000 is the second code in the list of 0302400; 0300500 lists it too but is inactive.
  EXPECT_EQ(codigos(repo_->getCest(50, "2201.90.00", 0, {})), QStringList{"0302400"});
  // The listed code must begin the NCM, not the reverse, so "22" is too short for 2203 or 2204.
  EXPECT_EQ(codigos(repo_->getCest(50, "22", 0, {})), QStringList{});
  // Without an NCM, all five active rows return, including the one whose ncm_padrao is NULL.
  EXPECT_EQ(repo_->getCest(50, {}, 0, {}).size(), 5);
  const auto icms = repo_->getTributacaoIcms(std::nullopt, {});
  ASSERT_EQ(icms.size(), 2);
  // Code 00 comes before 102 although it was inserted second.
  EXPECT_EQ(icms[0].detalhe, "NORMAL");
  EXPECT_EQ(codigos(repo_->getTributacaoIcms(QStringLiteral(" simples"), {})), QStringList{"102"});
}

TEST_F(CatalogoFiscalRepositoryTest, SingleEntriesIncludeInactiveRowsAndUnitsUseTheirOwnColumns) {
  const auto kg = repo_->getUnidadeMedidaPorSigla(" kg");
  ASSERT_TRUE(kg);
  EXPECT_EQ(kg->codigo, "KG");
  EXPECT_EQ(kg->descricao, "Quilograma");
  EXPECT_EQ(repo_->getUnidadeMedidaPorId(2)->codigo, "UN");
  // Inactive, yet found by its code.
  EXPECT_EQ(repo_->obterPorCodigo(" 5405 ", CatalogoFiscal::cfop)->id, 3);
  EXPECT_FALSE(repo_->obterPorId(99, CatalogoFiscal::cfop));
  EXPECT_EQ(repo_->obterPorId(1, CatalogoFiscal::cfop)->labelExibicao(), "5102 — Venda de mercadoria");
  EXPECT_EQ(codigos(repo_->buscar(CatalogoFiscal::unidadeMedida, "quilo", 10, 0)), QStringList{"KG"});
  EXPECT_THROW(CatalogoItemModel::fromMap({{"id", "sete"}, {"codigo", "7"}}), AppException);
  EXPECT_THROW(CatalogoItemModel::fromMap({{"codigo", "7"}}), AppException);
  // A fractional id is truncated, not rounded to 8.
  EXPECT_EQ(CatalogoItemModel::fromMap({{"id", 7.9}}).id, 7);
}

}  // namespace
