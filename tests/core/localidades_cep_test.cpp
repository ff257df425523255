// States and municipalities over the seeded tables and the built-in list, and the
// postal-code look-up against its local stand-in.
#include "support/banco_modelo.h"
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "doubles/cep_test_server.h"
#include "models/localidade_models.h"
#include "repositories/cidade_repository.h"
#include "services/clientes/cep_service.h"

#include <gtest/gtest.h>

namespace {

// Each test works on its own copy of the model database in a temporary folder, opened through the
// DatabaseHelper singleton. A test may therefore delete rows, as the one that empties municipios
// does, without changing what the next test reads.
class LocalidadesDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db = DatabaseHelper::instance().database();
  }
  void TearDown() override {
    // The fixture gives up its share of the connection before the singleton closes it, so no
    // reference is left here to a closed database.
    db.reset();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
};

TEST_F(LocalidadesDbTest, ExactNameAndStateFindTheRowWithItsIbgeCode) {
  const CidadeRepository repo(db);
  struct Caso {
    const char* nome;
    const char* uf;
    qint64 codigo;
  };
  // The first case needs trimming and case folding of the name, and "sp" needs case folding of the
  // state. The three spellings of Águas Lindas must reach the same code, 5200258, so accented
  // capitals and missing accents have to compare equal too.
  const Caso casos[] = {{"  campinas ", "sp", 3509502},
                        {"águas lindas de goiás", "GO", 5200258},
                        {"ÁGUAS LINDAS DE GOIÁS", "go", 5200258},
                        {"aguas lindas de goias", "GO", 5200258},
                        {"São Paulo", "SP", 3550308}};
  for (const Caso& c : casos) {
    const auto r = repo.encontrarPorNomeEUf(QString::fromUtf8(c.nome), QString::fromUtf8(c.uf));
    ASSERT_TRUE(r.has_value()) << c.nome;
    // A table row carries an id and an entry of the built-in list does not, so this shows that the
    // table answered and not the fallback.
    EXPECT_TRUE(r->id.has_value()) << c.nome;
    EXPECT_EQ(r->codigoIbge.value_or(0), c.codigo) << c.nome;
  }
  // a name that only occurs inside another's is no match for a fiscal document
  for (const char* parte : {"Lindas", "Campina", "Paulo"})
    EXPECT_FALSE(repo.encontrarPorNomeEUf(QString::fromUtf8(parte), QStringLiteral("SP")).has_value()) << parte;
  EXPECT_FALSE(repo.encontrarPorNomeEUf(QStringLiteral("Campinas"), QStringLiteral("MG")).has_value());
}

TEST_F(LocalidadesDbTest, EmptyTablesAnswerFromTheBuiltInList) {
  // With no municipality left in the table, the same repository calls have to fall back to the
  // built-in list.
  db->execute(QStringLiteral("DELETE FROM municipios"));
  const CidadeRepository repo(db);
  const auto goias = repo.encontrarPorNomeEUf(QStringLiteral("águas lindas de goiás"), QStringLiteral("GO"));
  ASSERT_TRUE(goias.has_value());
  EXPECT_FALSE(goias->id.has_value());
  EXPECT_EQ(goias->codigoIbge.value_or(0), 5200258);
  // "Rio" is part of "Rio Grande" in RS, which the built-in search does return for it. The exact
  // look-up must still refuse it when it falls back.
  EXPECT_FALSE(repo.encontrarPorNomeEUf(QStringLiteral("Rio"), QStringLiteral("RS")).has_value());

  // An empty term returns the whole built-in list here, without the cut at 50 rows that the search
  // over the tables shows below.
  EXPECT_EQ(repo.buscarCidades({}).size(), 686);
  const auto sp = repo.getCidadesPorEstado(QStringLiteral(" sp "));
  ASSERT_EQ(sp.size(), 95);
  EXPECT_EQ(sp.first().nome, QStringLiteral("Americana"));
  // An empty state means no filter, not a state without cities.
  EXPECT_EQ(repo.getCidadesPorEstado({}).size(), 686);
}

TEST_F(LocalidadesDbTest, SearchesTheTablesByNameOrCode) {
  const CidadeRepository repo(db);
  // A term made of digits is matched against the IBGE code, so one row is expected and not a name
  // search.
  const auto porCodigo = repo.buscarCidades(QStringLiteral("3550308"));
  ASSERT_EQ(porCodigo.size(), 1);
  EXPECT_EQ(porCodigo.first().nome, QStringLiteral("São Paulo"));
  const auto acentos = repo.buscarCidades(QStringLiteral("ÁGUAS LINDAS"), QStringLiteral("go"));
  ASSERT_EQ(acentos.size(), 1);
  EXPECT_EQ(acentos.first().estadoSigla, QStringLiteral("GO"));
  // One letter matches far more names than this; the result of a table search stops at 50 rows.
  EXPECT_EQ(repo.buscarCidades(QStringLiteral("a")).size(), 50);
  EXPECT_EQ(repo.getEstados().size(), 27);
}

TEST(BrasilLocalidadesTest, BuiltInSearchRules) {
  const auto todos = BrasilLocalidades::buscarCidades();
  ASSERT_EQ(todos.size(), 686);
  EXPECT_EQ(todos.first().nome, QStringLiteral("Abaetetuba"));
  // The list is in plain character order: "Á" comes after "Z", so Águas Lindas de Goiás is last
  // and not among the names in A.
  EXPECT_EQ(todos.last().nome, QStringLiteral("Águas Lindas de Goiás"));
  const auto rio = BrasilLocalidades::buscarCidades(QStringLiteral("RIO"), QStringLiteral("RS"));
  ASSERT_EQ(rio.size(), 1);
  EXPECT_EQ(rio.first().nome, QStringLiteral("Rio Grande"));
  const auto sp = BrasilLocalidades::buscarCidades(QStringLiteral("sp"));
  // The term is compared with the state's abbreviation as well as the name: the 95 cities of SP
  // come back, plus five from other states.
  EXPECT_EQ(sp.size(), 95 + 5);
  EXPECT_TRUE(BrasilLocalidades::buscarCidades({}, QStringLiteral("XX")).isEmpty());
  // The built-in search ignores case but not accents, so "sao" does not find "São Paulo".
  EXPECT_TRUE(BrasilLocalidades::buscarCidades(QStringLiteral("sao")).isEmpty());
  const auto mg = BrasilLocalidades::obterEstadoPorSigla(QStringLiteral(" mg "));
  ASSERT_TRUE(mg.has_value());
  EXPECT_EQ(mg->codigoIbge, 31);
  EXPECT_EQ(mg->regiao, QStringLiteral("Sudeste"));
  EXPECT_FALSE(BrasilLocalidades::obterEstadoPorSigla({}).has_value());
  EXPECT_EQ(EstadoModel::fromMap({{"codigo_ibge", QVariant()}}).codigoIbge, 0);
  EXPECT_EQ(EstadoModel::fromMap({{"codigo_ibge", "35"}}).codigoIbge, 35);
  // A code with a trailing letter is dropped whole; it is not read as 35 from its leading digits.
  EXPECT_FALSE(CidadeModel::fromRow({{"codigo_ibge", "35a"}}).codigoIbge.has_value());
}

TEST(CepServiceTest, AnswersAndSilentFailures) {
  CepTestServer servidor;
  servidor.addCep(QStringLiteral("01310100"),
                  {QStringLiteral("Avenida Paulista"), QStringLiteral("Bela Vista"), QStringLiteral("São Paulo"),
                   QStringLiteral("SP"), QStringLiteral("3550308")});
  servidor.script(QStringLiteral("22222222"), {200, "<html>manutenção</html>", 0});
  // The body is valid JSON, but the delay of 2500 outlasts the limit of 1 given for this code
  // below, so only the timeout text can come out.
  servidor.script(QStringLiteral("33333333"), {200, "{\"logradouro\":\"Rua Lenta\"}", 2500});
  servidor.script(QStringLiteral("44444444"), {500, "{}", 0});
  servidor.start();
  const QString base = servidor.baseUrl();

  const auto ok = CepService::consultar(base, QStringLiteral("01310-100"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->logradouro, QStringLiteral("Avenida Paulista"));
  EXPECT_EQ(ok->bairro, QStringLiteral("Bela Vista"));
  EXPECT_EQ(ok->uf.value_or(""), QStringLiteral("SP"));
  EXPECT_EQ(ok->localidade.value_or(""), QStringLiteral("São Paulo"));

  // An unknown code gives an empty result without an exception; the failures below throw, which
  // lets a caller tell the two apart.
  EXPECT_FALSE(CepService::consultar(base, QStringLiteral("99999999")).has_value());
  // a service that could not answer never says the CEP does not exist
  auto falha = [](const QString& onde, const char* cep, int tempo) {
    // Turns the exception into its message. If nothing is thrown, the marker text at the end makes
    // the comparison fail with a readable difference.
    try {
      CepService::consultar(onde, QString::fromLatin1(cep), tempo);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return QStringLiteral("(sem falha)");
  };
  const QString indisponivel =
      QStringLiteral("O serviço de CEP está indisponível no momento; o CEP não pôde ser consultado.");
  EXPECT_EQ(falha(base, "22222222", 4), indisponivel);
  EXPECT_EQ(falha(base, "44444444", 4), indisponivel);
  EXPECT_EQ(falha(base, "33333333", 1),
            QStringLiteral("O serviço de CEP não respondeu a tempo; o CEP não pôde ser consultado."));
  // nothing listens on port 1
  EXPECT_EQ(falha(QStringLiteral("http://127.0.0.1:1/"), "01310100", 2),
            QStringLiteral("Sem conexão com o serviço de CEP; o CEP não pôde ser consultado."));
  // The request count is taken just before the short code is tried, so the comparison covers that
  // one call alone.
  const int antes = servidor.pedidos();
  EXPECT_FALSE(CepService::consultar(base, QStringLiteral("0131010")).has_value());
  EXPECT_EQ(servidor.pedidos(), antes);  // seven digits never leave the machine
}

}  // namespace
