// The shipped CFOP and CEST tables written on every engine: a SQLite file, a PostgreSQL or a MariaDB
// database the program built takes every official row (the server keeps the NCM list of a CEST in 64
// characters), and the look-ups of the product form find them by NCM and by words without accents.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/proxy/server_database_proxy.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "scratch_databases.h"
#include "support/banco_modelo.h"
#include "support/test_env.h"
#include "test_paths.h"

namespace {

struct MotorTabelas {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorTabelas& m, std::ostream* os) { *os << m.nome; }

class TabelasFiscaisEngineTest : public ::testing::TestWithParam<MotorTabelas> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo == DatabaseType::sqlite) {
      BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
      db_ = DatabaseHelper::instance().database();
    } else {
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
      const DatabaseConfiguration c =
          ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("tabelas_fiscais"));
      db_ = std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
    }
    // the shipped CFOP and CEST tables, without the NCM one
    const QString origem = QStringLiteral(BALCORA_SOURCE_DIR "/assets/fiscal/");
    for (const char* arquivo : {"cfop_oficial.json", "cest_oficial.json"})
      ASSERT_TRUE(QFile::copy(origem + QLatin1String(arquivo), dir_.filePath(QLatin1String(arquivo))));
    QFile m(origem + QStringLiteral("tabelas_oficiais.json"));
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    QJsonObject manifesto = QJsonDocument::fromJson(m.readAll()).object();
    manifesto.remove(QStringLiteral("NCM"));
    QFile saida(dir_.filePath(QStringLiteral("tabelas_oficiais.json")));
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(QJsonDocument(manifesto).toJson());
    saida.close();
    CatalogoImportadorService::definirPastaTabelas(dir_.path());
  }
  void TearDown() override {
    CatalogoImportadorService::definirPastaTabelas({});
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
};

TEST_P(TabelasFiscaisEngineTest, TheShippedCfopAndCestTablesAreWrittenAndFound) {
  EXPECT_EQ(CatalogoImportadorService::instance().atualizarTabelasOficiais(*db_), (QStringList{"CFOP", "CEST"}));
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cfop WHERE ativo = 1")), 619);
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cest WHERE ativo = 1")), 1035);
  EXPECT_TRUE(CatalogoImportadorService::instance().atualizarTabelasOficiais(*db_).isEmpty());

  CatalogoFiscalRepository repo(db_);
  auto codigos = [](const QList<CatalogoItemModel>& l) {
    QStringList out;
    for (const CatalogoItemModel& i : l) out << i.codigo;
    return out;
  };
  const QStringList agua = codigos(repo.getCest(200, QStringLiteral("2201.10.00"), 0, {}));
  EXPECT_TRUE(agua.contains(QStringLiteral("0300300"))) << agua.join(' ').toStdString();
  EXPECT_TRUE(agua.contains(QStringLiteral("0302400"))) << agua.join(' ').toStdString();
  // a list of chapters written in words: chapter 39 covers a plastic NCM
  EXPECT_TRUE(codigos(repo.getCest(200, QStringLiteral("3924.10.00"), 0, {})).contains(QStringLiteral("2806100")));
  EXPECT_EQ(codigos(repo.getCfop(50, QStringLiteral("compra comercializacao substituicao"), QStringLiteral("ENTRADA"))),
            (QStringList{"1403", "2403"}));
}

// The seeder loads the catalogues again when fewer than ten CFOP rows are active, its count
// bounded at ten, the same on every engine.
TEST_P(TabelasFiscaisEngineTest, CataloguesComeBackBelowTenActiveCfop) {
  // the first run fills the server's empty tables and applies the shipped ones everywhere
  DatabaseSeeder::garantirCatalogosFiscais(*db_);
  const QStringList codigos = [&] {
    QStringList l;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT codigo FROM cfop ORDER BY codigo")))
      l << r.value(QStringLiteral("codigo")).toString();
    return l;
  }();
  ASSERT_GT(codigos.size(), 10);
  for (const int ativos : {10, 9}) {
    SCOPED_TRACE(ativos);
    db_->rawUpdate(QStringLiteral("UPDATE cfop SET ativo = 0"));
    for (int i = 0; i < ativos; ++i)
      db_->rawUpdate(QStringLiteral("UPDATE cfop SET ativo = 1 WHERE codigo = ?"), {codigos.at(i)});
    DatabaseSeeder::garantirCatalogosFiscais(*db_);
    const qint64 depois = db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cfop WHERE ativo = 1")).value_or(-1);
    if (ativos == 10)
      EXPECT_EQ(depois, 10);
    else
      EXPECT_GT(depois, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, TabelasFiscaisEngineTest,
                         ::testing::Values(MotorTabelas{"sqlite", DatabaseType::sqlite},
                                           MotorTabelas{"postgresql", DatabaseType::postgresql},
                                           MotorTabelas{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorTabelas>& i) { return i.param.nome; });

}  // namespace
