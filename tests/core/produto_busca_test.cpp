/*
 * Checks the product search, first its input parser and word matching as plain functions, then
 * whole searches over temporary SQLite files. The file tests open a database in a temporary
 * folder, usually store products through a ProdutoRepository whose outbox port sits on a
 * SyncService, and then ask the shared search instance for hits. Writes made outside the search
 * run inside a preparoDoTeste() scope held just for that block. Tests that call
 * resetColumnsEnsuredCache() do so before opening and again after closing, so one file's state is
 * not carried to the next.
 */
#include "services/produtos/produto_busca_inteligente_service.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <future>
#include <thread>

#include "core/database/database_helper.h"
#include "core/database/dialects/database_dialect.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "repositories/produto_repository.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// The parser splits what is typed into a quantity and a search term. The sign may be x, X or *,
// before or after a lone number, and the decimal mark may be a comma or a dot.
TEST(ProdutoBuscaEntradaTest, MultipliersAndTerms) {
  struct Caso {
    const char* entrada;
    std::optional<double> multiplicador;
    const char* termo;
    bool apenas;
  };
  // A number alone is a term, not a quantity: "2,5" stays text while "2,5x" gives 2.5. "10x10"
  // splits at its x into quantity 10 and term "10", and "xbox" stays whole because no number
  // stands next to the x.
  const Caso casos[] = {
      {"3x", 3, "", true},
      {"3*", 3, "", true},
      {"*3", 3, "", true},
      {"x3", 3, "", true},
      {"3 **", 3, "", true},
      {"2,5x", 2.5, "", true},
      {"3x coca", 3, "coca", false},
      {"3 * coca", 3, "coca", false},
      {"3X coca", 3, "coca", false},
      {"3xcoca", 3, "coca", false},
      {"10x10", 10, "10", false},
      {"1.5*arroz", 1.5, "arroz", false},
      {"1,5*arroz", 1.5, "arroz", false},
      {"0x", std::nullopt, "0x", false},  // zero is no multiplier
      {"0*arroz", std::nullopt, "0*arroz", false},
      {"2,5", std::nullopt, "2,5", false},
      {"xbox", std::nullopt, "xbox", false},
      {" 7891234567890 ", std::nullopt, "7891234567890", false},
      {"   ", std::nullopt, "", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    const auto r = ProdutoBuscaInteligenteService::parseEntrada(QString::fromUtf8(c.entrada));
    // The optionals are compared whole, so a refused multiplier must come back unset and not as 0
    // or 1. The flag checked next has to agree with it.
    EXPECT_EQ(r.multiplicador, c.multiplicador);
    EXPECT_EQ(r.temMultiplicador, c.multiplicador.has_value());
    EXPECT_EQ(r.apenasMultiplicador, c.apenas);
    EXPECT_EQ(r.termo, QString::fromUtf8(c.termo));
  }
  EXPECT_EQ(ProdutoBuscaInteligenteService::parseEntrada("3x coca").toString(),
            "MultiplicadorParseResult(multiplicador: 3, termo: \"coca\", temMultiplicador: true, "
            "apenasMultiplicador: false)");
}

// Normalising folds case and accents and trims the ends but keeps signs such as the percent. A
// fraction is allowed by the unit, read without regard to case or outer spaces, or by the way the
// product is weighed.
TEST(ProdutoBuscaEntradaTest, NormalisationAndFractions) {
  EXPECT_EQ(ProdutoBuscaInteligenteService::normalizarTexto("  Pão de AÇÚCAR Über 10% "), "pao de acucar uber 10%");
  ProdutoModel p("1", "Queijo", 1, 2);
  p.unidade = " kg ";
  EXPECT_TRUE(ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(p));
  p.unidade = "UN";
  EXPECT_FALSE(ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(p));
  // The unit is still UN here, which has just been refused, so only the weighing type can turn the
  // answer.
  p.tipoPesagem = "PESAR_NO_PDV";
  EXPECT_TRUE(ProdutoBuscaInteligenteService::permiteQuantidadeFracionada(p));
}

// The lists' one search rule (the counter's search, the NF-e page, the purchase order, the restaurant).
TEST(ProdutoBuscaEntradaTest, EveryWordTypedIsFoundInAnyOrderAccentsAndCaseAside) {
  // The words need not come from one field: "serra 01 agua" takes two from the description and
  // "01" from the code. Each word matches as a piece of text, so "0000045" finds the end of the
  // barcode, but "mineralserra" fails because no field holds the two words joined.
  const QStringList campos{QStringLiteral("Água Mineral Serra Azul 500ml"), QStringLiteral("AGUA-01"),
                           QStringLiteral("7891000000045")};
  const struct {
    const char* busca;
    bool acha;
  } casos[] = {{"agua serra", true},   {"serra ÁGUA", true},    {"  mineral   azul ", true},
               {"agua-01", true},      {"0000045", true},       {"", true},
               {"agua gasosa", false}, {"serra 01 agua", true}, {"acucar", false},
               {"mineralserra", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.busca);
    EXPECT_EQ(ProdutoBuscaInteligenteService::encontraTodasAsPalavras(QString::fromUtf8(c.busca), campos), c.acha);
  }
}

TEST(ProdutoBuscaEntradaTest, AnUnreadablePackagingTableLeavesTheOtherHits) {
  QTemporaryDir dir;
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto db = DatabaseHelper::openLocal(dir.filePath("pdv.db"));
  DatabaseMigrations::ensureColumnsExist(*db, true);
  SyncService sync(db);
  SyncOutboxPort port(sync);
  ProdutoRepository repo(db, port);
  ProdutoModel p("77", "Cerveja lata", 100, 400);
  p.temGrade = true;
  // One real packaging is stored, so reading this product's packagings has work to do before the
  // table is dropped.
  p.embalagens = {ProdutoEmbalagemModel("17890000000077", "Caixa c/ 12", p.id, "CX", 12)};
  {
    const auto preparo = preparoDoTeste();
    repo.insert(p);
  }
  EXPECT_TRUE(ProdutoBuscaInteligenteService::instance().buscar(*db, 25, "").isEmpty());
  {
    const auto preparo = preparoDoTeste();
    db->execute("DROP TABLE produto_embalagens");
  }
  // The packaging table is gone by now. The product must still be found, with an empty packaging
  // list instead of an error or a lost hit.
  const auto hits = ProdutoBuscaInteligenteService::instance().buscar(*db, 25, "cerveja");
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits[0].pontuacao, 7000);
  EXPECT_TRUE(hits[0].produto.embalagens.isEmpty());
  // An exact internal code scores 10000 against 7000 for the word in the description, so a typed
  // code ranks above a text match.
  EXPECT_EQ(ProdutoBuscaInteligenteService::instance().buscar(*db, 25, "77")[0].pontuacao, 10000);
  db->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
}

// A product whose row does not read is left out, and the next best fill its place: the hits
// are counted after the unreadable ones are gone.
TEST(ProdutoBuscaEntradaTest, AnUnreadableProductGivesItsPlaceToTheNextBest) {
  QTemporaryDir dir;
  auto db = BancoModelo::abrirCriadoComColunas(dir.filePath("pdv.db"));
  SyncService sync(db);
  SyncOutboxPort port(sync);
  ProdutoRepository repo(db, port);
  {
    const auto preparo = preparoDoTeste();
    for (const char* d : {"Arroz A", "Arroz B", "Arroz C", "Arroz D"}) repo.insert(ProdutoModel(d, d, 100, 400));
  }
  {
    const auto preparo = preparoDoTeste();
    // SQLite keeps text in a numeric column when it cannot convert it, so the update succeeds and
    // the row fails only when it is read as a product.
    db->execute("UPDATE produtos SET version = 'x' WHERE descricao = 'Arroz A'");
  }
  // With a limit of 2, cutting the list before dropping Arroz A would leave only Arroz B. Getting
  // B and C shows that the limit applies to readable rows.
  const auto hits = ProdutoBuscaInteligenteService::instance().buscar(*db, 2, "arroz");
  ASSERT_EQ(hits.size(), 2);
  EXPECT_EQ(hits[0].produto.descricao, "Arroz B");
  EXPECT_EQ(hits[1].produto.descricao, "Arroz C");
  db->close();
}

// A file made before the search index gets it, with its products, at the next open; the
// index and the tables SQLite keeps for it stay out of every walk of the file's tables.
TEST(ProdutoBuscaEntradaTest, AnOlderFileGetsTheSearchIndexWithItsProducts) {
  // The older file is imitated: a current one is created and closed, its index and triggers are
  // removed, two products are added, and its revision is set back by one.
  QTemporaryDir dir;
  const QString caminho = dir.filePath("pdv.db");
  DatabaseMigrations::resetColumnsEnsuredCache();
  {
    auto db = DatabaseHelper::openLocal(caminho);
    DatabaseMigrations::ensureColumnsExist(*db, true);
    db->close();
  }
  DatabaseMigrations::resetColumnsEnsuredCache();
  {
    auto raw = SqliteDatabase::open(caminho);
    // The triggers go before the index table. Left in place, they would fire on the insert below
    // and write to a table that no longer exists.
    for (const char* g : {"trg_produtos_busca_ins", "trg_produtos_busca_upd", "trg_produtos_busca_del",
                          "trg_categorias_busca_upd", "trg_categorias_busca_del"}) {
      const auto preparo = preparoDoTeste();
      raw->execute(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(g)));
    }
    {
      const auto preparo = preparoDoTeste();
      raw->execute("DROP TABLE produtos_busca");
    }
    {
      const auto preparo = preparoDoTeste();
      // These rows enter while there is neither index nor trigger, so only the next open can make
      // them searchable.
      raw->execute(
          "INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) VALUES "
          "('p1', '11', 'Queijo Muçarela', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z'), "
          "('p2', '12', 'Farinha Caiçara', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    }
    {
      const auto preparo = preparoDoTeste();
      // One below the current revision is enough for the open to treat the structure as out of
      // date.
      raw->execute("UPDATE _estrutura_revisao SET revisao = ?", {DatabaseMigrations::kStructureRevision - 1});
    }
    raw->close();
  }
  auto db = DatabaseHelper::openLocal(caminho);
  EXPECT_EQ(DatabaseMigrations::recordedStructureRevision(*db), DatabaseMigrations::kStructureRevision);
  auto& busca = ProdutoBuscaInteligenteService::instance();
  const auto mucarela = busca.buscar(*db, 15, "mucarela");
  ASSERT_EQ(mucarela.size(), 1);
  EXPECT_EQ(mucarela[0].produto.id, "p1");
  const auto caicara = busca.buscar(*db, 15, "caicara");
  ASSERT_EQ(caicara.size(), 1);
  EXPECT_EQ(caicara[0].produto.id, "p2");
  // a row written by another program goes into the index through the triggers
  {
    const auto preparo = preparoDoTeste();
    db->execute(
        "INSERT INTO produtos (id, codigo_interno, descricao, criado_em, atualizado_em) VALUES "
        "('p3', '13', 'Requeijão cremoso', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
  }
  EXPECT_EQ(busca.buscar(*db, 15, "requeijao").size(), 1);

  QStringList listadas;
  for (const DbRow& r : db->rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery()))
    listadas << r.value("name").toString();
  EXPECT_TRUE(listadas.contains("produtos"));
  // The prefix matches the index and the tables SQLite keeps for it. Counting them first shows
  // that they exist, so the loop below proves that the listing hides them.
  EXPECT_GE(db->firstIntValue("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'produtos_busca%'"), 5);
  for (const QString& t : listadas) EXPECT_FALSE(t.startsWith("produtos_busca")) << t.toStdString();
  db->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
}

// The counter's suggestions read through a connection of their own: a sale holding the main
// connection for its whole transaction does not hold them up; they see the last commit, and
// the connection cannot write and closes with the local database.
TEST(ProdutoBuscaEntradaTest, SuggestionsReadWhileTheMainConnectionIsInATransaction) {
  QTemporaryDir dir;
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto local = DatabaseHelper::openLocal(dir.filePath("pdv.db"));
  DatabaseMigrations::ensureColumnsExist(*local, true);
  std::shared_ptr<Database> db = local;
  SyncService sync(db);
  SyncOutboxPort port(sync);
  {
    const auto preparo = preparoDoTeste();
    ProdutoRepository(db, port).insert(ProdutoModel("1", "Muçarela fatiada", 100, 300));
  }
  auto paralela = std::make_unique<LeituraParalela>();
  const auto leitura = paralela->para(db);
  // The reader must be a connection other than the main one. Asking again returns the same object,
  // so it is kept and not reopened for each search.
  ASSERT_NE(leitura, db);
  EXPECT_EQ(paralela->para(db), leitura);
  auto& busca = ProdutoBuscaInteligenteService::instance();

  // Two promises fix the order: dentro says the update has run inside the open transaction, and
  // soltar lets that transaction finish.
  std::promise<void> dentro;
  std::promise<void> soltar;
  std::thread venda([&] {
    db->transaction([&](DatabaseTransaction& tx) {
      {
        const auto preparo = preparoDoTeste();
        tx.execute("UPDATE produtos SET descricao = 'Muçarela ralada' WHERE codigo_interno = '1'");
      }
      dentro.set_value();
      // The wait ends after 5 seconds at the latest. A search blocked by the transaction would
      // therefore return late and break the 2000 ms limit below, instead of hanging the test.
      soltar.get_future().wait_for(std::chrono::seconds(5));
    });
  });
  dentro.get_future().wait();
  QElapsedTimer relogio;
  relogio.start();
  const auto durante = busca.buscar(*leitura, 15, "mucarela");
  EXPECT_LT(relogio.elapsed(), 2000);
  soltar.set_value();
  venda.join();
  ASSERT_EQ(durante.size(), 1);
  // The update was not committed when the search ran, so the old description is the right answer.
  // After the join, the same connection must show the new one.
  EXPECT_EQ(durante[0].produto.descricao, "Muçarela fatiada");
  const auto depois = busca.buscar(*leitura, 15, "mucarela");
  ASSERT_EQ(depois.size(), 1);
  EXPECT_EQ(depois[0].produto.descricao, "Muçarela ralada");
  {
    const auto preparo = preparoDoTeste();
    EXPECT_THROW(leitura->execute("DELETE FROM produtos"), DatabaseException);
  }

  // a closed database: its connection goes, and the caller gets the database back
  db->close();
  EXPECT_EQ(paralela->para(db), db);
  EXPECT_FALSE(leitura->isOpen());
  // A second connection to :memory: would open a different, empty database, so the caller gets its
  // own connection back.
  auto memoria = SqliteDatabase::open(":memory:");
  EXPECT_EQ(paralela->para(memoria), memoria);
  DatabaseMigrations::resetColumnsEnsuredCache();
}

// Every statement a by-code look-up runs, as the file's own connection saw it.
QStringList sqlVisto;
// For SQLITE_TRACE_STMT, SQLite passes the SQL text in the last argument. Text starting with "--"
// marks a trigger's inner statement and could not be explained later, so it is left out.
int guardarSql(unsigned, void*, void*, void* x) {
  const QString sql = QString::fromUtf8(static_cast<const char*>(x));
  if (!sql.startsWith(QStringLiteral("--"))) sqlVisto << sql;
  return 0;
}

// A shop's file never gets ANALYZE: without statistics each look-up by code must still take
// its code index (or the key), never the listing index on ativo nor a walk of the catalogue.
TEST(ProdutoBuscaEntradaTest, LookUpsByCodeUseTheirCodeIndexOnAFileWithoutStatistics) {
  QTemporaryDir dir;
  DatabaseMigrations::resetColumnsEnsuredCache();
  auto db = DatabaseHelper::openLocal(dir.filePath("pdv.db"));
  DatabaseMigrations::ensureColumnsExist(*db, true);
  db = DatabaseHelper::openLocal(dir.filePath("pdv.db"));
  // ANALYZE creates sqlite_stat1, so its absence shows that the planner works from its defaults.
  ASSERT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"), 0);
  SyncService sync(db);
  SyncOutboxPort port(sync);
  ProdutoRepository repo(db, port);
  for (int i = 0; i < 30; ++i) {
    ProdutoModel p(QString::number(100 + i), QStringLiteral("Produto %1").arg(i), 100, 250);
    // Barcodes run from 7890000000010 to 7890000000039 and internal codes from 100 to 129. Of the
    // codes looked up below, 7890000000012 belongs to i = 2 and 105 to i = 5.
    p.codigoBarras = QStringLiteral("78900000000%1").arg(10 + i);
    if (i == 3) p.codigoBalanca = QStringLiteral("5003");
    if (i == 4) {
      p.temGrade = true;
      p.embalagens = {ProdutoEmbalagemModel("17890000000004", "Caixa c/ 12", p.id, "CX", 12)};
    }
    {
      const auto preparo = preparoDoTeste();
      repo.insert(p);
    }
  }

  // The list is emptied and the trace switched on after the inserts, so only statements from the
  // look-ups are collected.
  sqlVisto.clear();
  sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, guardarSql, nullptr);
  // barcode, internal code, scale code, packaging barcode, and a code nobody has
  for (const char* codigo : {"7890000000012", "105", "5003", "17890000000004", "999999"}) {
    SCOPED_TRACE(codigo);
    EXPECT_EQ(repo.buscarPorCodigoComEmbalagem(QString::fromLatin1(codigo)).has_value(),
              QByteArray(codigo) != "999999");
    ProdutoBuscaInteligenteService::instance().buscar(*db, 15, QString::fromLatin1(codigo));
  }
  // The trace has to stop before the loop below. Its EXPLAIN statements would otherwise be added
  // to sqlVisto while it is being walked.
  sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);

  int porCodigo = 0;
  for (const QString& sql : sqlVisto) {
    // the text search walks by nature; everything else here is a look-up by code or key
    if (!sql.contains(QStringLiteral("produtos")) || sql.contains(QStringLiteral("LIKE"))) continue;
    ++porCodigo;
    SCOPED_TRACE(sql.toStdString());
    QStringList plano;
    for (const DbRow& r : db->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
      plano << r.value(QStringLiteral("detail")).toString();
    const QString texto = plano.join(QLatin1Char('\n'));
    SCOPED_TRACE(texto.toStdString());
    EXPECT_FALSE(texto.contains(QStringLiteral("busca_rapida")));
    for (const QString& passo : plano) {
      // A plan step names the table by its alias or its full name, in the middle or at the end of
      // the text, hence four tests. SEARCH means an index or key is used, while SCAN walks the
      // rows.
      const bool produtos = passo.contains(QStringLiteral(" p ")) || passo.contains(QStringLiteral(" produtos ")) ||
                            passo.endsWith(QStringLiteral(" p")) || passo.endsWith(QStringLiteral(" produtos"));
      if (produtos) {
        EXPECT_TRUE(passo.startsWith(QStringLiteral("SEARCH"))) << passo.toStdString();
      }
    }
  }
  // Five codes, each looked up through the repository and the search service, make at least ten
  // statements. The floor keeps the loop from passing because its filter skipped everything.
  EXPECT_GE(porCodigo, 10);
  db->close();
  DatabaseMigrations::resetColumnsEnsuredCache();
}

}  // namespace
