// The product catalogue on every engine: each test gets a database of its own (a file, or a
// fresh database on the server) holding the tables the catalogue writes.
#include "core/database/escopo_de_operacao.h"
#include "engine_suite.h"

#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/busca_produtos_servidor.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_payload_codec.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/categoria_repository.h"
#include "repositories/historico_preco_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "server_test_database.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <mutex>

namespace {

// Checks the product and category repositories and the smart search on real SQLite, PostgreSQL and
// MariaDB databases. An EngineCase supplies the factory that SetUp calls; the tables are created
// next, then the repository is built over a SyncOutboxPort over a SyncService on one connection,
// so a save reaches both the catalogue tables and sync_outbox. Tests act through the repository
// and read the rows back with SQL. The search cases are fixture methods because a derived suite
// repeats them with the server's search index in place.
const char* const kTabelasExtras[] = {
    R"(CREATE TABLE audit_logs (id TEXT PRIMARY KEY, evento TEXT NOT NULL, acao TEXT NOT NULL DEFAULT 'UPDATE',
  source TEXT NOT NULL DEFAULT 'USER', operation_id TEXT, usuario_id TEXT, usuario_nome TEXT, empresa_id TEXT,
  filial_id TEXT, terminal_id TEXT, entidade_tipo TEXT, entidade_id TEXT, detalhes_json TEXT, before_json TEXT,
  after_json TEXT, motivo TEXT, versao INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, usuario_perfil TEXT,
  autorizador_id TEXT, autorizador_nome TEXT, autorizador_perfil TEXT, descricao TEXT, ip_origem TEXT, modulo TEXT,
  origem TEXT, situacao TEXT, sync_status TEXT))",
    "CREATE TABLE filiais (id TEXT PRIMARY KEY, nome TEXT NOT NULL, default_warehouse_id TEXT)",
    R"(CREATE TABLE armazens (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, filial_id TEXT NOT NULL,
  is_padrao INTEGER NOT NULL DEFAULT 0, ativo INTEGER NOT NULL DEFAULT 1, deletado_em TEXT))",
    R"(CREATE TABLE armazem_estoque_saldos (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, filial_id TEXT NOT NULL,
  armazem_id TEXT NOT NULL, produto_id TEXT NOT NULL, quantidade REAL NOT NULL DEFAULT 0.0,
  atualizado_em TEXT NOT NULL, UNIQUE(armazem_id, produto_id)))",
    // the ledger without its key to the sales, which this fixture leaves out
    R"(CREATE TABLE movimentacoes_estoque (id TEXT PRIMARY KEY, produto_id TEXT NOT NULL, tipo TEXT NOT NULL,
  quantidade REAL NOT NULL, motivo TEXT, venda_id TEXT, data_hora TEXT NOT NULL, filial_id TEXT, armazem_id TEXT,
  origem_tipo TEXT, origem_id TEXT, usuario_id TEXT))",
    R"(CREATE TABLE product_price_history (id TEXT PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, company_id TEXT,
  branch_id TEXT, product_id TEXT NOT NULL, price_type TEXT NOT NULL DEFAULT 'SALE_PRICE',
  old_price_cents INTEGER NOT NULL DEFAULT 0, new_price_cents INTEGER NOT NULL DEFAULT 0,
  change_amount_cents INTEGER NOT NULL DEFAULT 0, change_percent REAL NOT NULL DEFAULT 0.0, effective_at TEXT NOT NULL,
  source_type TEXT NOT NULL DEFAULT 'PRODUCT_EDIT', source_id TEXT, changed_at TEXT NOT NULL,
  changed_by_user_id TEXT, changed_by_user_name TEXT, terminal_id TEXT, created_at TEXT NOT NULL))",
    R"(CREATE TABLE price_change_label_status (id TEXT PRIMARY KEY, uuid TEXT NOT NULL UNIQUE,
  price_history_id TEXT NOT NULL, product_id TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'PENDING', batch_id TEXT,
  batch_item_id TEXT, job_id TEXT, printed_at TEXT, ignored_at TEXT, ignored_by_user_id TEXT, ignored_reason TEXT,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
};

// The main tables come from the program's current definitions, so these tests follow changes in
// them; the extras are written out above. The result of find is dereferenced at once, so each name
// in the list must be one that BaseSchemaDdl knows.
void criarTabelasDoCatalogo(Database& db) {
  for (const char* nome : {"categorias", "fornecedores", "produtos", "produto_embalagens", "sync_outbox"})
    db.execute(BaseSchemaDdl::currentCreate(*BaseSchemaDdl::find(QString::fromLatin1(nome))));
  for (const char* sql : kTabelasExtras) db.execute(QString::fromUtf8(sql));
  DatabaseMigrations::garantirEstruturaNumeracaoDocumentos(db);
}

// Lowercases the running test's name and turns each run of other characters into one underscore:
// CategoriesKeepVersionsAuditAndOutbox/sqlite gives
// ts_cat_categorieskeepversionsauditandoutbox_sqlite. Names that agree in their first 50
// characters would share a file. It needs a running test, as it reads current_test_info().
QString nomeDoBanco() {
  QString t = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
  t.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
  return QStringLiteral("ts_cat_") + t.left(50);
}

// A throw-away database per test on the server, so tests of other processes never meet.
std::unique_ptr<ServerTestDatabase> bancoDoServidor;

// Returns a factory instead of a connection, so nothing touches a server while the suites are
// being registered. The database it makes stays in bancoDoServidor, which lets a test open a
// second connection to it and TearDown drop it.
std::function<std::shared_ptr<Database>()> servidor(DatabaseType tipo) {
  return [tipo] {
    bancoDoServidor = std::make_unique<ServerTestDatabase>(tipo);
    return bancoDoServidor->open();
  };
}

// The static directory lasts as long as the process. Within one test the path is the same on each
// call, so a second call opens the same file and can play the second terminal.
std::shared_ptr<Database> sqliteProprio() {
  static QTemporaryDir dir;
  return SqliteDatabase::open(dir.filePath(nomeDoBanco() + QStringLiteral(".db")));
}

// Stands in for an outbox that refuses: the failure comes after the product row is written.
class OutboxQueFalha : public OutboxPort {
 public:
  // Throws before doing anything, as an AppException, so the caller sees the same type as for an
  // ordinary refusal.
  void adicionarOutbox(DatabaseExecutor&, const QString&, const QString&, const QString&, const QVariantMap&,
                       int) override {
    throw AppException(QStringLiteral("fila indisponível"));
  }
  // Deletions are refused in the same way, so this port accepts no entry of either kind.
  void adicionarExclusaoOutbox(DatabaseExecutor&, int, const QString&, const QString&, const QVariantMap&) override {
    throw AppException(QStringLiteral("fila indisponível"));
  }
};

// Gives each test its own database, repository and guard, plus helpers for the data it starts
// from. Writes through the repository are watched; data put straight into the tables goes through
// semVigiar when it has no outbox entry of its own.
class CatalogoEngineTest : public ::testing::TestWithParam<EngineCase> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    // Empty for SQLite, which needs no server. The check has to come before the factory, which
    // would already try to connect.
    const std::string& env = GetParam().requiredEnv;
    if (!env.empty()) BALCORA_REQUIRE_SERVER(env.c_str());
    db = GetParam().factory();
    ASSERT_TRUE(db);
    // Has to run before the guard is armed and before the first repository call, as the factory
    // returns a database without the catalogue's tables.
    criarTabelasDoCatalogo(*db);
    // a local file gets the search index from its structure guard
    if (GetParam().name == "sqlite") DatabaseMigrations::garantirEstruturaBuscaProdutos(*db);
    // Order matters: the port is built on the service and the repository on the port.
    sync = std::make_unique<SyncService>(db);
    port = std::make_unique<SyncOutboxPort>(*sync);
    repo = std::make_unique<ProdutoRepository>(db, *port);
    // the writes under test start here: each goes out with its row
    guarda_.armar(db);
  }
  void TearDown() override {
    // The guard is checked while the connection is still open. The connection is closed before
    // bancoDoServidor is reset, so the test's own session is gone when the server database goes.
    // TearDown also runs after a SetUp that stopped early, hence the test on db.
    guarda_.verificar();
    if (db) db->close();
    bancoDoServidor.reset();
  }

  // The last argument is the sale price in cents, 1000 unless a test cares about it. No barcode,
  // scale code or stock is set here; tests add what they need before saving.
  ProdutoModel produto(const QString& codigo, const QString& descricao, qint64 preco = 1000) {
    return ProdutoModel(codigo, descricao, 500, preco);
  }
  // Gives -1 when the query yields no value, so a missing result can't pass for a count of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) { return db->firstIntValue(sql, args).value_or(-1); }
  void loja() {
    // These rows are scenery written without outbox entries, so they are kept out of the guard's
    // sight.
    guarda_.semVigiar([&] {
      db->insert("filiais", {{"id", "loja-1"}, {"nome", "Centro"}, {"default_warehouse_id", "arm-padrao"}});
      // the other warehouse comes first by id: only the store's default may get the balance
      db->insert("armazens", {{"id", "arm-aaa"}, {"empresa_id", "emp-1"}, {"filial_id", "loja-1"}, {"is_padrao", 0}});
      db->insert("armazens",
                 {{"id", "arm-padrao"}, {"empresa_id", "emp-1"}, {"filial_id", "loja-1"}, {"is_padrao", 1}});
    });
  }
  // a category the test's data starts with
  void categoria(const char* id, const char* nome, const char* syncId = nullptr) {
    // sync_id is left out unless given. The insert test gives one to see that the payload names
    // the category by it and not by the local id.
    QVariantMap c{{"id", id},
                  {"nome", nome},
                  {"criado_em", "2026-01-01T00:00:00.000Z"},
                  {"atualizado_em", "2026-01-01T00:00:00.000Z"}};
    if (syncId) c.insert("sync_id", syncId);
    guarda_.semVigiar([&] { db->insert("categorias", c); });
  }

  // The search's cases, run on each engine as it is and, on a server, with its search index.
  void conferirSmartSearchScoresAlikeOnEveryEngine() {
    categoria("beb", "Bebidas");
    // The adjustment runs before the insert, so what it sets is stored too. The default is an
    // empty std::function, and calling that would throw, hence the check.
    auto novo = [&](const char* codigo, const char* descricao, std::function<void(ProdutoModel&)> ajuste = {}) {
      ProdutoModel p = produto(QString::fromLatin1(codigo), QString::fromUtf8(descricao));
      if (ajuste) ajuste(p);
      repo->insert(p);
      return p;
    };
    novo("1", "Café Torrado");
    novo("2", "Arroz Tipo 1 5kg");
    novo("3", "Tio Arroz 5kg");
    novo("4", "Coca-Cola 2L", [](ProdutoModel& p) { p.categoriaId = "beb"; });
    novo("5", "Bala de Goma", [](ProdutoModel& p) { p.codigoBalanca = "00456"; });
    novo("6", "Sabão em pó", [](ProdutoModel& p) { p.codigoBarras = "7891234567890"; });
    // two live products on one barcode can only come from outside (import, another terminal)
    const ProdutoModel coco = novo("7", "Sabão de coco");
    // The repository would refuse the second product with this barcode, so the row is changed
    // behind its back.
    guarda_.semVigiar(
        [&] { db->execute("UPDATE produtos SET codigo_barras = '7891234567890' WHERE id = ?", {coco.id}); });
    // The packaging needs the product's id, which the model already has before it is saved; that
    // is why the grid can be filled inside the adjustment.
    const ProdutoModel grade = novo("8", "Cerveja lata", [](ProdutoModel& p) {
      p.temGrade = true;
      p.embalagens = {ProdutoEmbalagemModel("17891112223334", "Caixa c/ 12", p.id, "CX", 12)};
    });
    novo("9", "Queijo", [](ProdutoModel& p) { p.ativo = false; });

    auto& busca = ProdutoBuscaInteligenteService::instance();
    struct Caso {
      const char* entrada;
      const char* primeiro;
      int pontos;
      int total;
    };
    // Each case gives the entry, the expected first product, its points and the number of hits.
    // "coca bebidas" takes one word from the description and one from the category; "bala 0045"
    // takes the second from the start of scale code 00456. Word order counts: "arroz 5kg" stands
    // whole in "Tio Arroz 5kg" and gives 5000, while "5kg arroz" stands whole in neither product
    // and gives 4000.
    const Caso casos[] = {
        {"cafe", "Café Torrado", 7000, 1},
        {"CAFÉ torrado", "Café Torrado", 8500, 1},
        {"arroz 5kg", "Tio Arroz 5kg", 5000, 2},  // it contains the whole entry
        {"5kg arroz", "Arroz Tipo 1 5kg", 4000, 2},
        {"coca bebidas", "Coca-Cola 2L", 3000, 1},
        {"bala 0045", "Bala de Goma", 1200, 1},
        {"bolo", nullptr, 0, 0},    // reaches Bala through the vowels, scores nothing
        {"queijo", nullptr, 0, 0},  // inactive
        {"7891234567890", "Sabão de coco", 10000, 2},
        {"17891112223334", "Cerveja lata", 10000, 1},
    };
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.entrada);
      const auto hits = busca.buscar(*db, 15, QString::fromUtf8(c.entrada));
      // ASSERT and not EXPECT, because the lines below index into the hits.
      ASSERT_EQ(hits.size(), c.total);
      // Cases without a first product expect no hits, so hits[0] would be out of range.
      if (!c.primeiro) continue;
      EXPECT_EQ(hits[0].produto.descricao, QString::fromUtf8(c.primeiro));
      EXPECT_EQ(hits[0].pontuacao, c.pontos);
    }
    const auto arroz = busca.buscar(*db, 15, "arroz 5kg");
    // The runner-up has both words, but with "Tipo 1" between them, so it gets 4500 against the
    // 5000 of the product holding the entry whole.
    EXPECT_EQ(arroz[1].produto.descricao, "Arroz Tipo 1 5kg");
    EXPECT_EQ(arroz[1].pontuacao, 4500);
    // A packaging's barcode returns its product together with the packaging that matched, so the
    // caller can tell a case of 12 from a single can.
    const auto pack = busca.buscar(*db, 15, "17891112223334");
    ASSERT_TRUE(pack[0].embalagem);
    EXPECT_EQ(pack[0].embalagem->descricaoEmbalagem, "Caixa c/ 12");
    EXPECT_EQ(pack[0].produto.id, grade.id);
    EXPECT_EQ(pack[0].produto.embalagens.size(), 1);
    // Two products start with "Sabão"; the limit of 1 cuts the list.
    EXPECT_EQ(busca.buscar(*db, 1, "sab").size(), 1);
  }
  void conferirSmartSearchIgnoresAccentsAndFollowsChanges() {
    categoria("lim", "Limpeza");
    // Returns the model as saved, so a test can go on to rename or delete that same product.
    auto novo = [&](const char* codigo, const char* descricao, const char* categoria = nullptr) {
      ProdutoModel p = produto(QString::fromLatin1(codigo), QString::fromUtf8(descricao));
      if (categoria) p.categoriaId = QString::fromLatin1(categoria);
      repo->insert(p);
      return p;
    };
    novo("1", "Muçarela Fatiada kg");
    novo("2", "Mucarela de Búfala");
    novo("3", "Detergente Caiçara 500ml", "lim");
    novo("4", "Esponja CAIÇARA", "lim");
    novo("5", "Detergente Limpol 500ml", "lim");
    ProdutoModel pao = novo("6", "Pão Francês");

    auto& busca = ProdutoBuscaInteligenteService::instance();
    // Sorting takes the scores out of the comparison, and no hits gives an empty string. The sort
    // goes by character code, so "Mucarela" comes before "Muçarela", and the expected texts are
    // written in that order.
    auto descricoes = [&](const char* entrada) {
      QStringList out;
      for (const auto& h : busca.buscar(*db, 15, QString::fromUtf8(entrada))) out << h.produto.descricao;
      out.sort();
      return out.join(QStringLiteral(" | ")).toStdString();
    };
    const char* const mucarelas = "Mucarela de Búfala | Muçarela Fatiada kg";
    const char* const caicaras = "Detergente Caiçara 500ml | Esponja CAIÇARA";
    struct Caso {
      const char* entrada;
      std::string esperado;
    };
    // Every word of an entry has to match. "limpeza deterg" finds the two detergents through
    // category and description but not the sponge of the same category, and "mucarela caicara"
    // finds nothing, since no product has both words.
    const Caso casos[] = {
        {"muçarela", mucarelas},
        {"mucarela", mucarelas},
        {"MUÇA", mucarelas},
        {"caiçara", caicaras},
        {"caicara", caicaras},
        {"detergente caicara", "Detergente Caiçara 500ml"},
        {"caiçara detergente", "Detergente Caiçara 500ml"},
        {"pao frances", "Pão Francês"},
        {"limpeza deterg", "Detergente Caiçara 500ml | Detergente Limpol 500ml"},
        {"mucarela caicara", ""},
    };
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.entrada);
      EXPECT_EQ(descricoes(c.entrada), c.esperado);
    }
    // The same product and the same two words: typed in the order of the description they score
    // 7000, reversed 4000.
    EXPECT_EQ(busca.buscar(*db, 15, "detergente caicara")[0].pontuacao, 7000);
    EXPECT_EQ(busca.buscar(*db, 15, "caicara detergente")[0].pontuacao, 4000);

    // The old name must stop matching as well as the new one start, which a search text left over
    // from before the rename would fail.
    pao.descricao = QStringLiteral("Pão de Açúcar");
    repo->update(pao);
    EXPECT_EQ(descricoes("frances"), "");
    EXPECT_EQ(descricoes("acucar"), "Pão de Açúcar");
    // The category changes with plain SQL and its products aren't saved again, yet they must be
    // found under the new name and no longer under the old one.
    guarda_.semVigiar([&] { db->execute("UPDATE categorias SET nome = 'Higiene' WHERE id = 'lim'"); });
    EXPECT_EQ(descricoes("higiene caicara"), caicaras);
    EXPECT_EQ(descricoes("limpeza caicara"), "");
    repo->softDelete(pao.id, {});
    EXPECT_EQ(descricoes("acucar"), "");
  }

  GuardaDoTeste guarda_;
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> port;
  std::unique_ptr<ProdutoRepository> repo;
};

// Follows one save into five tables: product, audit, outbox, warehouse balance and stock ledger.
// It then breaks a second save halfway to show that they stand or fall together.
TEST_P(CatalogoEngineTest, InsertWithAStoreWritesTheProductItsAuditOutboxAndOpeningBalanceTogether) {
  loja();
  categoria("cat-1", "Bebidas", "cat-sync-1");
  ProdutoModel p = produto("100", "Refrigerante 2L");
  p.estoque = 12;
  p.categoriaId = "cat-1";
  p.syncId = "sync-ref";
  // The spaces around the store's id are deliberate: the balance below is found only if they are
  // trimmed.
  repo->insert(p, QStringLiteral(" loja-1 "));

  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE id = ?", {p.id}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = 'CADASTRO_PRODUTO'", {p.id}), 1);
  // the product row, then its opening stock as an entry of the ledger
  const DbRows out = db->rawQuery("SELECT * FROM sync_outbox ORDER BY CASE entity WHEN 'produtos' THEN 0 ELSE 1 END");
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[1].value("entity").toString(), "movimentacoes_estoque");
  EXPECT_EQ(out[0].value("entity").toString(), "produtos");
  // The outbox identifies the product by its syncId, not by its local id.
  EXPECT_EQ(out[0].value("entity_id").toString(), "sync-ref");
  EXPECT_EQ(out[0].value("operation").toString(), "INSERT");
  // The local category id is cat-1; the payload has to carry the category's sync_id.
  EXPECT_TRUE(SyncPayloadCodec::texto(out[0].value("payload")).contains("cat-sync-1"));
  const DbRows saldo = db->rawQuery("SELECT * FROM armazem_estoque_saldos WHERE produto_id = ?", {p.id});
  ASSERT_EQ(saldo.size(), 1);
  EXPECT_EQ(saldo[0].value("armazem_id").toString(), "arm-padrao");
  EXPECT_EQ(saldo[0].value("empresa_id").toString(), "emp-1");
  EXPECT_DOUBLE_EQ(saldo[0].value("quantidade").toDouble(), 12.0);
  const DbRows entrada =
      db->rawQuery("SELECT tipo, quantidade, armazem_id FROM movimentacoes_estoque WHERE produto_id = ?", {p.id});
  ASSERT_EQ(entrada.size(), 1);
  EXPECT_EQ(entrada[0].value("tipo").toString(), "ENTRADA");
  EXPECT_DOUBLE_EQ(entrada[0].value("quantidade").toDouble(), 12.0);
  // 12 and not 24: the opening entry in the ledger isn't added again to the stock the product row
  // was saved with.
  EXPECT_EQ(contar("SELECT estoque FROM produtos WHERE id = ?", {p.id}), 12);

  // a failure after the product row leaves nothing of it behind
  OutboxQueFalha falha;
  // A second repository on the same database, differing only in the outbox that throws, so the
  // failure falls inside the same save as the product row.
  ProdutoRepository quebrado(db, falha);
  const ProdutoModel q = produto("101", "Suco 1L");
  EXPECT_THROW(quebrado.insert(q, QStringLiteral("loja-1")), AppException);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE id = ?", {q.id}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?", {q.id}), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM armazem_estoque_saldos WHERE produto_id = ?", {q.id}), 0);
  // Still the two rows of the first save; the failed one added none.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), 2);

  // a store without warehouses only logs; the product stands
  const ProdutoModel r = produto("102", "Água");
  repo->insert(r, QStringLiteral("loja-sem-armazem"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE id = ?", {r.id}), 1);
}

// Two terminals saving one code at the same moment: the code is stored once, the other save is
// refused with the duplicate's message.
TEST_P(CatalogoEngineTest, OneCodeSavedOnTwoTerminalsAtOnceIsStoredOnce) {
  // Both branches reach the database the fixture is using: the SQLite path depends only on the
  // running test, and the server object opens another connection to its own database.
  std::shared_ptr<Database> outro = GetParam().name == "sqlite" ? sqliteProprio() : bancoDoServidor->open();
  ASSERT_TRUE(outro);
  constexpr int kRodadas = 12;
  // Both terminals append refusals to one list from their own threads.
  std::mutex m;
  QStringList recusas;
  guarda_.semVigiar([&] {
    for (int r = 0; r < kRodadas; ++r) {
      // A fresh code for each round, 770 to 7711, so a refusal can only come from the other
      // terminal in that round and not from an earlier one.
      const QString codigo = QStringLiteral("77%1").arg(r);
      emDoisTerminais(db, outro, [&](const std::shared_ptr<Database>& d, int t) {
        OutboxDeTeste o;
        ProdutoModel p = produto(codigo, QStringLiteral("Produto %1").arg(t));
        try {
          ProdutoRepository(d, o).insert(p);
        } catch (const AppException& e) {
          std::lock_guard lock(m);
          recusas << e.mensagem();
        }
      });
      EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE codigo_interno = ?", {codigo}), 1) << codigo.toStdString();
    }
  });
  // One refusal a round, 12 in all; with one stored row a round, no save was lost without a
  // message.
  ASSERT_EQ(recusas.size(), kRodadas);
  for (const QString& r : std::as_const(recusas))
    EXPECT_TRUE(r.contains(QStringLiteral("já está cadastrado"))) << r.toStdString();
  outro->close();
}

// Two terminals repricing one product at the same moment: each change's history starts from the
// price the other left, so the changes add up to the price that stands.
TEST_P(CatalogoEngineTest, TwoTerminalsRepricingOneProductAtOnceChainTheirHistory) {
  ProdutoModel p = produto("30", "Feijão", 1000);
  repo->insert(p);
  std::shared_ptr<Database> outro = GetParam().name == "sqlite" ? sqliteProprio() : bancoDoServidor->open();
  ASSERT_TRUE(outro);
  constexpr int kRodadas = 8;
  guarda_.semVigiar([&] {
    for (int r = 0; r < kRodadas; ++r)
      emDoisTerminais(db, outro, [&](const std::shared_ptr<Database>& d, int t) {
        // Reading the old price, writing the new one and recording the change have to share one
        // transaction, or both terminals could start from the same price.
        d->transaction([&](DatabaseTransaction& tx) {
          // Terminal 0 writes 2000, 2010 up to 2070 and terminal 1 writes 3000 up to 3070. No
          // value repeats or equals the opening 1000, so each of the 16 writes is a real change
          // and leaves a history row.
          HistoricoPrecoRepository::gravarPrecoVenda(tx, p.id, (t + 2) * 1000 + r * 10);
        });
      });
  });
  const qint64 final = contar("SELECT preco_venda_centavos FROM produtos WHERE id = ?", {p.id});
  EXPECT_EQ(contar("SELECT COUNT(*) FROM product_price_history WHERE product_id = ?", {p.id}), 2 * kRodadas);
  // Chained changes cancel out in between: 1000 to 2000 to 3000 to 3010 to 2010 adds up to 1010,
  // which is 2010 - 1000. Had two changes both started from 1000, the sum would no longer match
  // the price that stands.
  EXPECT_EQ(
      contar("SELECT SUM(new_price_cents - old_price_cents) FROM product_price_history WHERE product_id = ?", {p.id}),
      final - 1000);
  // no two changes left from the same price
  EXPECT_EQ(contar("SELECT COUNT(DISTINCT old_price_cents) FROM product_price_history WHERE product_id = ?", {p.id}),
            2 * kRodadas);
  // Each price change also leaves one label entry, so none may be lost in the race either.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM price_change_label_status WHERE product_id = ?", {p.id}), 2 * kRodadas);
  outro->close();
}

TEST_P(CatalogoEngineTest, DuplicateCodesAreRefusedWithTheirExactMessages) {
  ProdutoModel a = produto("10", "Arroz");
  a.codigoBarras = "7891000100103";
  a.codigoBalanca = "00456";
  repo->insert(a);
  ProdutoModel b = produto("11", "Feijão");
  repo->insert(b);

  // muda makes the product collide, edicao picks update over insert, and mensagem is the whole
  // text expected.
  struct Caso {
    std::function<void(ProdutoModel&)> muda;
    bool edicao;
    QString mensagem;
  };
  // An insert says the code is already registered, an edit that another product uses it. The scale
  // code " 00456 " collides after trimming, but the message quotes it as it was typed.
  const Caso casos[] = {
      {[](ProdutoModel& p) { p.codigoBarras = "7891000100103"; }, false,
       "Código de barras \"7891000100103\" já está cadastrado."},
      {[](ProdutoModel& p) { p.codigoInterno = "10"; }, false, "Código interno \"10\" já está cadastrado."},
      {[](ProdutoModel& p) { p.codigoBalanca = " 00456 "; }, false,
       "Código de balança \" 00456 \" já está cadastrado."},
      {[](ProdutoModel& p) { p.codigoBarras = "7891000100103"; }, true,
       "Código de barras \"7891000100103\" já está em uso por outro produto."},
      {[](ProdutoModel& p) { p.codigoInterno = "10"; }, true,
       "Código interno \"10\" já está em uso por outro produto."},
      {[](ProdutoModel& p) { p.codigoBalanca = "00456"; }, true,
       "Código de balança \"00456\" já está em uso por outro produto."},
  };
  for (const Caso& c : casos) {
    // Edits work on a copy of b, so one case's collision doesn't carry over into the next.
    ProdutoModel p = c.edicao ? b : produto("99", "Novo");
    c.muda(p);
    try {
      // The comma gives the insert branch an int, so both branches of the conditional have a type
      // that fits.
      c.edicao ? repo->update(p) : (repo->insert(p), 0);
      ADD_FAILURE() << "aceito: " << c.mensagem.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), c.mensagem);
    }
  }
  // Only a and b exist after the six refusals: none of them left a row.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos"), 2);

  // a soft-deleted product frees its code; an inactive one does not
  repo->softDelete(a.id, "Ana");
  EXPECT_NO_THROW(repo->insert(produto("10", "Arroz novo")));
  repo->toggleAtivo(b.id);
  // Product b is only inactive, so its code 11 stays taken.
  EXPECT_THROW(repo->insert(produto("11", "Outro")), AppException);
}

TEST_P(CatalogoEngineTest, PriceUpdateLeavesHistoryPendingLabelAndAnUpdateBasedOnTheOldVersion) {
  ProdutoModel p = produto("20", "Café Torrado", 1000);
  // An unknown category doesn't stop the save; the column is stored as null.
  p.categoriaId = "categoria-que-nao-existe";
  repo->insert(p);
  EXPECT_TRUE(db->rawQuery("SELECT categoria_id FROM produtos WHERE id = ?", {p.id})[0].value("categoria_id").isNull());
  // With the insert still pending, the edits below would merge into it and stay an INSERT. Marking
  // it as sent makes them a row of their own.
  db->execute("UPDATE sync_outbox SET status = 'SYNCED'");  // the insert reached the server

  p.categoriaId.reset();
  p.descricao = "Café Torrado 500g";
  repo->update(p);  // no price change: no history
  EXPECT_EQ(contar("SELECT COUNT(*) FROM product_price_history"), 0);

  // Read again to pick up version 2, which the first edit produced; the price change then builds
  // on the current row.
  ProdutoModel atual = *repo->getById(p.id);
  EXPECT_EQ(atual.version, 2);
  atual.precoVendaCentavos = 1250;
  repo->update(atual);
  const DbRows h = db->rawQuery("SELECT * FROM product_price_history");
  ASSERT_EQ(h.size(), 1);
  // From 1000 to 1250 cents: a change of 250, which is 25 percent of the old price.
  EXPECT_EQ(h[0].value("old_price_cents").toLongLong(), 1000);
  EXPECT_EQ(h[0].value("new_price_cents").toLongLong(), 1250);
  EXPECT_EQ(h[0].value("change_amount_cents").toLongLong(), 250);
  EXPECT_DOUBLE_EQ(h[0].value("change_percent").toDouble(), 25.0);
  const DbRows l = db->rawQuery("SELECT * FROM price_change_label_status");
  ASSERT_EQ(l.size(), 1);
  EXPECT_EQ(l[0].value("status").toString(), "PENDING");
  EXPECT_EQ(l[0].value("price_history_id").toString(), h[0].value("id").toString());
  const DbRows out = db->rawQuery("SELECT * FROM sync_outbox WHERE entity_id = ? AND status = 'PENDING'", {p.syncId});
  ASSERT_EQ(out.size(), 1);  // pending rows of one product merge
  EXPECT_EQ(out[0].value("operation").toString(), "UPDATE");
  // The merged row carries the version the price change started from, 2, while the product itself
  // has moved on to 3.
  EXPECT_EQ(out[0].value("base_version").toLongLong(), 2);
  EXPECT_EQ(repo->getById(p.id)->version, 3);

  // a row that went away is never brought back by an edit
  guarda_.semVigiar([&] { db->execute("DELETE FROM produtos WHERE id = ?", {p.id}); });
  // There is no row left to update, so the save throws, and the check after it shows that it
  // didn't insert one instead.
  EXPECT_THROW(repo->update(atual), AppException);
  EXPECT_FALSE(repo->exists(p.id));
}

// Three products share the code 789 in three different fields, which is allowed because each field
// is checked for duplicates on its own.
TEST_P(CatalogoEngineTest, CodeLookUpHasAFixedPrecedenceAndFindsPackagings) {
  ProdutoModel porEscala = produto("30", "Queijo");
  porEscala.codigoBalanca = "789";
  ProdutoModel porInterno = produto("789", "Presunto");
  ProdutoModel porBarras = produto("31", "Mortadela");
  porBarras.codigoBarras = "789";
  // Saved in the opposite order to the precedence, so a look-up that simply took the first row
  // stored would fail.
  for (const auto& p : {porEscala, porInterno, porBarras}) repo->insert(p);

  // The order is barcode, internal code, scale code, and the entry is trimmed. Inactivating the
  // winner each time uncovers the next, as inactive products are passed over.
  EXPECT_EQ(repo->getByCodigo(" 789 ")->id, porBarras.id);
  repo->toggleAtivo(porBarras.id);
  EXPECT_EQ(repo->getByCodigo("789")->id, porInterno.id);
  repo->toggleAtivo(porInterno.id);
  EXPECT_EQ(repo->getByCodigo("789")->id, porEscala.id);

  ProdutoModel grade = produto("40", "Cerveja lata");
  grade.temGrade = true;
  grade.embalagens = {ProdutoEmbalagemModel("17890000000012", "Caixa c/ 12", grade.id, "CX", 12),
                      ProdutoEmbalagemModel("17890000000006", "Pack c/ 6", grade.id, "PK", 6)};
  repo->insert(grade);
  const auto achado = repo->buscarPorCodigoComEmbalagem("17890000000012");
  ASSERT_TRUE(achado && achado->embalagem);
  EXPECT_EQ(achado->produto.id, grade.id);
  EXPECT_EQ(achado->embalagem->descricaoEmbalagem, "Caixa c/ 12");
  ASSERT_EQ(achado->produto.embalagens.size(), 2);
  // Saved as 12 then 6, read back with 6 first: the list doesn't keep the order in which it was
  // saved.
  EXPECT_EQ(achado->produto.embalagens[0].fatorConversao, 6);

  // saving with one packaging retires the other; without a grid all go
  grade.embalagens.removeLast();
  // The list in the model is taken as the complete set: a packaging missing from it no longer
  // answers to its barcode after the save.
  repo->update(grade);
  EXPECT_EQ(repo->getById(grade.id)->embalagens.size(), 1);
  EXPECT_FALSE(repo->buscarPorCodigoComEmbalagem("17890000000006"));
  grade.version = repo->getById(grade.id)->version;
  repo->toggleAtivo(grade.id);
  // The packaging itself wasn't touched; it can't be found because its product is inactive.
  EXPECT_FALSE(repo->buscarPorCodigoComEmbalagem("17890000000012"));
}

TEST_P(CatalogoEngineTest, InactivationRaisesTheVersionWithAuditAndOutboxAndTheNextCodeIgnoresText) {
  // "7", "0012" and " 15 " count as 7, 12 and 15, and "ABC" is ignored, so the next code is 16.
  // Leading zeros and spaces don't matter.
  for (const char* c : {"7", "0012", "ABC", " 15 "}) repo->insert(produto(QString::fromLatin1(c), "Item"));
  EXPECT_EQ(repo->obterProximoCodigoInterno(), "16");

  const ProdutoModel p = produto("200", "Detergente");
  repo->insert(p);
  // Clears the pending insert, so the row found below is the inactivation's own and not a merged
  // one.
  db->execute("DELETE FROM sync_outbox");
  // Returns the number of rows changed. Despite its name, the call doesn't switch an inactive
  // product back on: the second call returns 0 and the version stays at 2.
  EXPECT_EQ(repo->toggleAtivo(p.id), 1);
  const DbRow linha = db->rawQuery("SELECT ativo, version FROM produtos WHERE id = ?", {p.id})[0];
  EXPECT_EQ(linha.value("ativo").toLongLong(), 0);
  EXPECT_EQ(linha.value("version").toLongLong(), 2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = 'ALTERACAO_PRODUTO'", {p.id}),
            1);
  const DbRows out = db->rawQuery("SELECT * FROM sync_outbox");
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].value("operation").toString(), "UPDATE");
  EXPECT_EQ(out[0].value("base_version").toLongLong(), 1);
  EXPECT_EQ(repo->toggleAtivo(p.id), 0);  // already inactive: nothing changes
  EXPECT_EQ(repo->getById(p.id)->version, 2);

  // only text codes are live; a deleted numeric code still counts
  for (const auto& r : repo->getAll()) repo->softDelete(r.id, {});
  repo->insert(produto("XYZ", "Texto"));
  // The highest numeric code is the deleted 200, so 201 follows and a code once used isn't offered
  // again.
  EXPECT_EQ(repo->obterProximoCodigoInterno(), "201");
}

TEST_P(CatalogoEngineTest, ListingPagesCountsAndTakesWildcardsLiterally) {
  loja();
  // Numbers are padded to two digits, "Item 00" to "Item 11", so text order is also numeric order
  // and the last page can be predicted.
  for (int i = 0; i < 12; ++i)
    repo->insert(produto(QString::number(500 + i), QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0'))));
  // Each target has a decoy that matches if the entry is taken as a LIKE pattern: "50%" would also
  // find "Desconto 500 gramas", and "a_b" would also find "Peça AXB".
  ProdutoModel pct = produto("600", "Desconto 50% off");
  repo->insert(pct);
  repo->insert(produto("601", "Desconto 500 gramas"));
  ProdutoModel sub = produto("602", "Peça A_B");
  repo->insert(sub);
  repo->insert(produto("603", "Peça AXB"));
  // Two warehouses of one store hold 3.0 and 4.5 of the product; a listing for that store has to
  // show their sum, 7.5.
  db->insert("armazem_estoque_saldos", {{"id", "s1"},
                                        {"empresa_id", "e"},
                                        {"filial_id", "loja-1"},
                                        {"armazem_id", "arm-aaa"},
                                        {"produto_id", pct.id},
                                        {"quantidade", 3.0},
                                        {"atualizado_em", "2026-01-01T00:00:00Z"}});
  db->insert("armazem_estoque_saldos", {{"id", "s2"},
                                        {"empresa_id", "e"},
                                        {"filial_id", "loja-1"},
                                        {"armazem_id", "arm-padrao"},
                                        {"produto_id", pct.id},
                                        {"quantidade", 4.5},
                                        {"atualizado_em", "2026-01-01T00:00:00Z"}});

  // Twelve products match; skipping 10 leaves "Item 10" and "Item 11", fewer than the limit of 5.
  ProdutoListagem pagina;
  pagina.query = QStringLiteral("item");
  pagina.limit = 5;
  pagina.offset = 10;
  const auto fim = repo->getAll(pagina);
  ASSERT_EQ(fim.size(), 2);
  EXPECT_EQ(fim[0].descricao, "Item 10");
  // The total counts every match regardless of paging, and the entry is trimmed and matched
  // without regard to case.
  EXPECT_EQ(repo->countTotal(std::nullopt, QStringLiteral(" item ")), 12);

  ProdutoListagem porcento;
  porcento.query = QStringLiteral("50%");
  porcento.filialId = QStringLiteral("loja-1");
  const auto achados = repo->getAll(porcento);
  ASSERT_EQ(achados.size(), 1);
  EXPECT_EQ(achados[0].id, pct.id);
  EXPECT_DOUBLE_EQ(achados[0].estoque, 7.5);
  ProdutoListagem sublinhado;
  sublinhado.query = QStringLiteral("a_b");
  ASSERT_EQ(repo->getAll(sublinhado).size(), 1);
  EXPECT_EQ(repo->countTotal(std::nullopt, QStringLiteral("a_b")), 1);

  // The search service builds its own statement, so it has to take the percent sign literally as
  // well.
  const auto busca = ProdutoBuscaInteligenteService::instance().buscar(*db, 10, QStringLiteral("50%"));
  ASSERT_EQ(busca.size(), 1);
  EXPECT_EQ(busca[0].produto.id, pct.id);
}

// The cases live in the fixture so that the suite with the server index can run the very same
// ones.
TEST_P(CatalogoEngineTest, SmartSearchScoresAlikeOnEveryEngine) { conferirSmartSearchScoresAlikeOnEveryEngine(); }

// A word typed without its accents finds the product with them, and the other way round, on
// every engine; a product renamed or moved to another category is found by what it is now.
TEST_P(CatalogoEngineTest, SmartSearchIgnoresAccentsAndFollowsChanges) {
  conferirSmartSearchIgnoresAccentsAndFollowsChanges();
}

TEST_P(CatalogoEngineTest, CategoriesKeepVersionsAuditAndOutbox) {
  CategoriaRepository cats(db, *port);
  CategoriaModel c("Limpeza", "cleaning", "#0000FF");
  // A starting version other than 1 shows that the insert keeps the model's version and the update
  // raises the stored one, 3 to 4.
  c.version = 3;
  cats.insert(c);
  cats.update(c);
  EXPECT_EQ(db->rawQuery("SELECT version FROM categorias WHERE id = ?", {c.id})[0].value("version").toLongLong(), 4);
  const DbRows out = db->rawQuery("SELECT * FROM sync_outbox WHERE entity = 'categorias'");
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].value("operation").toString(), "INSERT");  // edited before its first push
  // The merged row keeps the insert's version as its base, though the category already stands at
  // 4.
  EXPECT_EQ(out[0].value("base_version").toLongLong(), 3);

  cats.softDelete(c.id);
  EXPECT_TRUE(cats.getAll().isEmpty());
  const DbRow linha = db->rawQuery("SELECT * FROM categorias WHERE id = ?", {c.id})[0];
  // No name was given to softDelete, so "Operador" is stored as the one who deleted it.
  EXPECT_EQ(linha.value("deletado_por").toString(), "Operador");
  EXPECT_EQ(linha.value("ativo").toLongLong(), 0);
  // No row changes for an unknown id, hence 0, yet a DELETE still goes into the outbox.
  EXPECT_EQ(cats.softDelete("nao-existe"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = 'nao-existe' AND operation = 'DELETE'"), 1);
}

// servidor(...) runs at registration but only builds the factory; the server is first reached in
// SetUp. SQLite has an empty variable name and so passes the server check.
INSTANTIATE_TEST_SUITE_P(
    Motores, CatalogoEngineTest,
    ::testing::Values(EngineCase{"sqlite", "", sqliteProprio},
                      EngineCase{"postgresql", "BALCORA_TEST_PG_HOST", servidor(DatabaseType::postgresql)},
                      EngineCase{"mariadb", "BALCORA_TEST_MYSQL_HOST", servidor(DatabaseType::mysql)}),
    EngineCaseName());

// A server's own search index (trigram on PostgreSQL, FULLTEXT on MariaDB) answers the same
// cases as the plain statements; the statement stands on the index.
class CatalogoBuscaIndexadaTest : public CatalogoEngineTest {
 protected:
  // Repeats the base set-up and then adds the search index, which needs the product table to exist
  // already.
  void SetUp() override {
    CatalogoEngineTest::SetUp();
    // A fatal failure or skip in the base SetUp returns only from that function, so it has to be
    // checked here before db is used.
    if (HasFatalFailure() || IsSkipped()) return;
    auto* servidor = dynamic_cast<ServerDatabaseProxy*>(db.get());
    ASSERT_NE(servidor, nullptr);
    BuscaProdutosServidor::garantir(servidor->connection());
    const bool pg = servidor->connection().type() == DatabaseType::postgresql;
    // Makes sure the index really exists. Otherwise the search cases could pass on the plain
    // statements and prove nothing about it.
    ASSERT_EQ(contar(pg ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?")
                        : QStringLiteral("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = "
                                         "DATABASE() AND index_name = ?"),
                     {QString::fromLatin1(pg ? BuscaProdutosServidor::kIndicePostgres
                                             : BuscaProdutosServidor::kIndiceMariaDb)}),
              pg ? 1 : 4);  // MariaDB lists each column of the index
  }
};

TEST_P(CatalogoBuscaIndexadaTest, SmartSearchScoresAlikeOnEveryEngine) {
  conferirSmartSearchScoresAlikeOnEveryEngine();
}

TEST_P(CatalogoBuscaIndexadaTest, SmartSearchIgnoresAccentsAndFollowsChanges) {
  conferirSmartSearchIgnoresAccentsAndFollowsChanges();
}

TEST_P(CatalogoBuscaIndexadaTest, TheServerStatementStandsOnTheSearchIndex) {
  // 300 filler products, none of them containing "caicara", so exactly one row can match.
  for (int i = 0; i < 300; ++i)
    repo->insert(produto(QString::number(1000 + i), QStringLiteral("Item %1 avulso").arg(i)));
  repo->insert(produto("9", "Detergente Caiçara 500ml"));
  // EXPLAIN and the settings go straight to the server connection behind the proxy. The planner
  // setting belongs to a session, so both have to use that same connection.
  auto* servidor = dynamic_cast<ServerDatabaseProxy*>(db.get());
  const bool pg = servidor->connection().type() == DatabaseType::postgresql;
  // what the search runs for "caicara", planned without the sequential walk the table invites when small
  const auto doServidor = [&](const char* sql) {
    const EscopoDeOperacao sessao = EscopoDeOperacao::sistema(QStringLiteral("plano do teste"));
    servidor->connection().execute(QString::fromLatin1(sql));
  };
  // Makes sequential scans so expensive to the planner that it takes the index if the statement
  // can use it at all.
  if (pg) doServidor("SET enable_seqscan = off");
  // QString::arg leaves a doubled percent sign as it is, and in a pattern two mean the same as
  // one. On MariaDB the plus makes the word required and the asterisk lets it match as a prefix.
  const QString sql =
      pg ? QStringLiteral("EXPLAIN SELECT id FROM produtos p WHERE %1 ILIKE '%%caicara%%'")
               .arg(BuscaProdutosServidor::textoPostgres(QStringLiteral("p.")))
         : QStringLiteral("EXPLAIN SELECT id FROM produtos p WHERE MATCH(%1) AGAINST('+caicara*' IN BOOLEAN MODE)")
               .arg(BuscaProdutosServidor::colunasMariaDb(QStringLiteral("p.")));
  // All columns of all rows are joined, since PostgreSQL returns the plan as lines of text and
  // MariaDB spreads it over columns; the index name only has to turn up somewhere.
  QStringList plano;
  for (const DbRow& r : servidor->connection().rawQuery(sql))
    for (const QVariant& v : r) plano << v.toString();
  EXPECT_TRUE(plano.join(QLatin1Char(' '))
                  .contains(QString::fromLatin1(pg ? BuscaProdutosServidor::kIndicePostgres
                                                   : BuscaProdutosServidor::kIndiceMariaDb)))
      << plano.join(QLatin1Char(' ')).toStdString();
  if (pg) {
    doServidor("SET enable_seqscan = on");
    // and left to itself: the planner knows that a walk folds every row's text, so it takes
    // the index even for a table this small (without that price it walked even 100,000 rows)
    plano.clear();
    for (const DbRow& r : servidor->connection().rawQuery(sql))
      for (const QVariant& v : r) plano << v.toString();
    EXPECT_TRUE(plano.join(QLatin1Char(' ')).contains(QString::fromLatin1(BuscaProdutosServidor::kIndicePostgres)))
        << plano.join(QLatin1Char(' ')).toStdString();
  }
  // The real search gets the same answer through the index: "caicara" matches without its cedilla
  // and "500" matches inside "500ml".
  const auto hits = ProdutoBuscaInteligenteService::instance().buscar(*db, 15, QStringLiteral("caicara 500"));
  ASSERT_EQ(hits.size(), 1);
  EXPECT_EQ(hits[0].produto.descricao, "Detergente Caiçara 500ml");
  if (pg) {
    // a database whose migrations could not make the folding function searches without it
    servidor->connection().execute(QStringLiteral("DROP FUNCTION texto_busca_produto(text, text, text, text) CASCADE"));
    // Comes last because the database has now lost its folding function and whatever depended on
    // it. No other test is affected, as this database belongs to this one alone.
    const auto semFuncao = ProdutoBuscaInteligenteService::instance().buscar(*db, 15, QStringLiteral("caicara 500"));
    ASSERT_EQ(semFuncao.size(), 1);
    EXPECT_EQ(semFuncao[0].produto.descricao, "Detergente Caiçara 500ml");
  }
}

// SQLite is left out: SetUp requires a ServerDatabaseProxy, and the index it builds exists only on
// the two servers.
INSTANTIATE_TEST_SUITE_P(
    Servidores, CatalogoBuscaIndexadaTest,
    ::testing::Values(EngineCase{"postgresql", "BALCORA_TEST_PG_HOST", servidor(DatabaseType::postgresql)},
                      EngineCase{"mariadb", "BALCORA_TEST_MYSQL_HOST", servidor(DatabaseType::mysql)}),
    EngineCaseName());

}  // namespace
