/*
 * Checks the store repository against real SQLite files: the rows it creates next to a store, how
 * it picks a company's head office, and the making of its tables on an empty file. The fixture's
 * tests work on a copy of a model database held by the DatabaseHelper singleton, so each one
 * closes it before the next opens its own. The table test opens its file directly instead, and the
 * model test needs no database.
 */
#include <QFile>
#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "repositories/filial_repository.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// The scope member is built before SetUp and destroyed after TearDown, so it covers every write a
// test makes, including the ones made while the copy is prepared.
class FilialRepositoryTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
  }
  // Runs before the members are destroyed, so the database is closed by the time QTemporaryDir
  // deletes the folder; some platforms refuse to delete a file that is still open.
  void TearDown() override { DatabaseHelper::instance().close(); }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Fills only what these tests look at; the other fields keep the model's defaults. The date has
  // no offset, so Qt reads it as local time.
  static FilialModel loja(const QString& id, const QString& empresa, bool matriz, const QString& criadoEm) {
    FilialModel f;
    f.id = id;
    f.empresaId = empresa;
    f.nome = QStringLiteral("Loja ") + id;
    f.isMatriz = matriz;
    f.criadoEm = QDateTime::fromString(criadoEm, Qt::ISODate);
    return f;
  }

  QTemporaryDir dir_;
};

TEST_F(FilialRepositoryTest, NewStoreGetsItsWarehouseAndFirstComputer) {
  FilialRepository repo(db());
  repo.insert(
      loja(QStringLiteral("f2"), QStringLiteral("empresa-principal"), false, QStringLiteral("2025-01-01T10:00:00")));
  EXPECT_EQ(repo.contarArmazens(QStringLiteral("f2")), 1);
  EXPECT_EQ(repo.contarComputadores(QStringLiteral("f2")), 1);
  // Read with raw SQL because the name and the device matter here, not just the count. The device
  // must be null: the computer exists before any machine has claimed it.
  const DbRows caixa =
      db()->rawQuery(QStringLiteral("SELECT nome, device_id FROM loja_computadores WHERE filial_id = 'f2'"));
  ASSERT_EQ(caixa.size(), 1);
  EXPECT_EQ(caixa.first().value(QStringLiteral("nome")).toString(), QStringLiteral("Caixa 01"));
  EXPECT_TRUE(caixa.first().value(QStringLiteral("device_id")).isNull());
  // The warehouse id is built from the store's own id, so store "f2" points to
  // "armazem-principal-f2".
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT default_warehouse_id FROM filiais WHERE id = 'f2'"))
                .first()
                .value(QStringLiteral("default_warehouse_id"))
                .toString(),
            QStringLiteral("armazem-principal-f2"));

  // inserting it again keeps the warehouse and the very computer row (a replace would cascade)
  const QString computador = db()->rawQuery(QStringLiteral("SELECT id FROM loja_computadores WHERE filial_id = 'f2'"))
                                 .first()
                                 .value(QStringLiteral("id"))
                                 .toString();
  repo.insert(
      loja(QStringLiteral("f2"), QStringLiteral("empresa-principal"), false, QStringLiteral("2025-01-01T10:00:00")));
  EXPECT_EQ(repo.contarArmazens(QStringLiteral("f2")), 1);
  EXPECT_EQ(repo.contarComputadores(QStringLiteral("f2")), 1);
  // The count alone would not notice a row deleted and made again, since it would still be 1;
  // comparing the id proves the row survived.
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM loja_computadores WHERE filial_id = 'f2'"))
                .first()
                .value(QStringLiteral("id"))
                .toString(),
            computador);
}

// A store that arrives without the repository (a pull from the server writes the row itself) gets
// its first computer and default warehouse at the repository's next call, however many came before.
TEST_F(FilialRepositoryTest, StoreWrittenElsewhereGetsItsComputerAndWarehouseAtTheNextCall) {
  FilialRepository repo(db());
  // Makes the repository do its first-call work before the raw insert, so what "f-sync" gets below
  // cannot come from that first pass.
  ASSERT_FALSE(repo.listarAtivas().isEmpty());
  db()->execute(
      QStringLiteral("INSERT INTO filiais (id, empresa_id, nome, criado_em) VALUES ('f-sync', 'empresa-principal', "
                     "'Loja Sincronizada', '2025-01-01T10:00:00')"));
  EXPECT_EQ(repo.contarComputadores(QStringLiteral("f-sync")), 1);
  EXPECT_EQ(repo.contarArmazens(QStringLiteral("f-sync")), 1);
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT default_warehouse_id FROM filiais WHERE id = 'f-sync'"))
                .value(0)
                .value(QStringLiteral("default_warehouse_id"))
                .toString(),
            QStringLiteral("armazem-principal-f-sync"));
}

TEST_F(FilialRepositoryTest, HeadOfficeIsNeverAnotherCompanysStore) {
  FilialRepository repo(db());
  // Makes the seeded store older than both stores of emp-b. A search for the oldest store that
  // forgot the company would then return "filial-matriz" and fail the first case.
  db()->rawUpdate(
      QStringLiteral("UPDATE filiais SET criado_em = '2020-01-01T00:00:00.000'"));  // the seeded head office
  repo.insert(loja(QStringLiteral("b-antiga"), QStringLiteral("emp-b"), false, QStringLiteral("2024-01-01T10:00:00")));
  repo.insert(loja(QStringLiteral("b-nova"), QStringLiteral("emp-b"), false, QStringLiteral("2025-01-01T10:00:00")));

  struct Caso {
    const char* empresa;
    std::optional<QString> esperada;
  } casos[] = {
      {"emp-b", QStringLiteral("b-antiga")},  // no head office: its own oldest store
      {"emp-c", std::nullopt},                // no store at all: none, not another company's
      {"empresa-principal", QStringLiteral("filial-matriz")},
  };
  for (const Caso& c : casos) {
    const auto m = repo.getMatriz(QString::fromLatin1(c.empresa));
    // Comparing optionals keeps "no store" apart from a store with a wrong id, and avoids reading
    // through an empty result.
    EXPECT_EQ(m ? std::optional<QString>(m->id) : std::nullopt, c.esperada) << c.empresa;
  }
  EXPECT_EQ(repo.listarAtivas(QStringLiteral("emp-b")).size(), 2);
  EXPECT_EQ(repo.listarAtivas().first().id, QStringLiteral("filial-matriz"));
}

// The tables are made once per database object: one that takes the place of a closed one (the
// same path, perhaps the same address) on a file without them still gets them.
TEST(FilialRepositoryEstruturaTest, NewDatabaseObjectOnAReplacedFileGetsTheTables) {
  QTemporaryDir dir;
  const QString caminho = dir.filePath(QStringLiteral("lojas.db"));
  // The first round starts with no file; the second deletes the one just filled and opens a new
  // object on the same path.
  for (int vez = 0; vez < 2; ++vez) {
    QFile::remove(caminho);
    std::shared_ptr<Database> db = SqliteDatabase::open(caminho);
    FilialRepository repo(db);
    // This first call has to create the tables and seed the head office, hence exactly one store
    // on a file that was empty.
    const QList<FilialModel> lojas = repo.listarAtivas();
    ASSERT_EQ(lojas.size(), 1) << vez;
    EXPECT_EQ(lojas.first().id, QStringLiteral("filial-matriz")) << vez;
    EXPECT_EQ(repo.contarComputadores(QStringLiteral("filial-matriz")), 1) << vez;
    // Closed here so that the next round can remove the file.
    db->close();
  }
}

TEST(FilialModelTest, RowDefaultsAndAddress) {
  // Every field but one is missing, so the defaults show. The settings text is valid JSON but an
  // array, not an object, and is read as no settings.
  const auto f = FilialModel::fromMap({{QStringLiteral("configuracoes_json"), QStringLiteral("[1,2]")}});
  EXPECT_EQ(f.empresaId, QStringLiteral("empresa-principal"));
  EXPECT_EQ(f.nome, QStringLiteral("Loja Principal"));
  EXPECT_EQ(f.codigo, QStringLiteral("01"));
  EXPECT_TRUE(f.ativo);
  EXPECT_FALSE(f.isMatriz);
  EXPECT_TRUE(f.configuracoes.isEmpty());

  // City and state are joined by " - ", the other parts by commas. A number without a street says
  // nothing, so "10" alone gives the fallback text.
  struct Caso {
    std::optional<QString> logradouro, numero, bairro, cidade, uf;
    const char* esperado;
  } casos[] = {
      {{}, {}, {}, QStringLiteral("Belém"), QStringLiteral("PA"), "Belém - PA"},
      {{}, QStringLiteral("10"), {}, {}, {}, "Endereço não informado"},
      {QStringLiteral("Rua A"),
       QStringLiteral("10"),
       QStringLiteral("Centro"),
       QStringLiteral("Belém"),
       {},
       "Rua A, 10, Centro, Belém"},
  };
  for (const Caso& c : casos) {
    FilialModel m;
    m.logradouro = c.logradouro;
    m.numero = c.numero;
    m.bairro = c.bairro;
    m.cidade = c.cidade;
    m.uf = c.uf;
    EXPECT_EQ(m.enderecoFormatado(), QString::fromUtf8(c.esperado));
  }
}

}  // namespace
