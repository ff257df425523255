// Promotions, price labels and the label selection on every engine: each test gets a
// database of its own holding the tables these features read and write.
#include "engine_suite.h"

#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/clock.h"
#include "repositories/historico_preco_repository.h"
#include "repositories/promocao_repository.h"
#include "server_test_database.h"
#include "services/labels/etiqueta_selecao_produto_service.h"
#include "services/pricing/price_resolver.h"
#include "services/pricing/price_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// SetUp creates these on top of the four tables it takes from the program's base schema. The same
// text goes to each engine, and no statement declares a foreign key, so the order is free and a
// test can insert a link row alone, as the supplier id f1 below, which has no row in fornecedores.
const char* const kTabelasPromo[] = {
    R"(CREATE TABLE audit_logs (id TEXT PRIMARY KEY, evento TEXT NOT NULL, acao TEXT NOT NULL DEFAULT 'UPDATE',
  source TEXT NOT NULL DEFAULT 'USER', operation_id TEXT, usuario_id TEXT, usuario_nome TEXT, empresa_id TEXT,
  filial_id TEXT, terminal_id TEXT, entidade_tipo TEXT, entidade_id TEXT, detalhes_json TEXT, before_json TEXT,
  after_json TEXT, motivo TEXT, versao INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, usuario_perfil TEXT,
  autorizador_id TEXT, autorizador_nome TEXT, autorizador_perfil TEXT, descricao TEXT, ip_origem TEXT, modulo TEXT,
  origem TEXT, situacao TEXT, sync_status TEXT))",
    R"(CREATE TABLE promocoes (id TEXT PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, company_id TEXT, nome TEXT NOT NULL,
  descricao TEXT, data_inicio TEXT NOT NULL, data_fim TEXT NOT NULL, prioridade INTEGER NOT NULL DEFAULT 50,
  status TEXT NOT NULL DEFAULT 'DRAFT', ativo INTEGER NOT NULL DEFAULT 1, aplica_todas_filiais INTEGER NOT NULL
  DEFAULT 1, criado_em TEXT NOT NULL, criado_por TEXT, atualizado_em TEXT NOT NULL, atualizado_por TEXT,
  deletado_em TEXT, deletado_por TEXT, motivo_delecao TEXT, version INTEGER NOT NULL DEFAULT 1))",
    R"(CREATE TABLE promocao_itens (id TEXT PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, promocao_id TEXT NOT NULL,
  produto_id TEXT NOT NULL, tipo_promocao TEXT NOT NULL DEFAULT 'PRECO_FIXO', preco_promocional_centavos INTEGER,
  percentual_desconto REAL, quantidade_minima REAL NOT NULL DEFAULT 1.0, quantidade_maxima REAL,
  criado_em TEXT NOT NULL, criado_por TEXT, atualizado_em TEXT NOT NULL, atualizado_por TEXT, deletado_em TEXT,
  deletado_por TEXT, motivo_delecao TEXT, version INTEGER NOT NULL DEFAULT 1))",
    R"(CREATE TABLE promocao_filiais (id TEXT PRIMARY KEY, promocao_id TEXT NOT NULL, filial_id TEXT NOT NULL,
  criado_em TEXT NOT NULL, criado_por TEXT, deletado_em TEXT, deletado_por TEXT))",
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
    R"(CREATE TABLE label_print_batch_items (id TEXT PRIMARY KEY, product_id TEXT, deleted_at TEXT))",
    R"(CREATE TABLE produto_fornecedor (id TEXT PRIMARY KEY, produto_id TEXT NOT NULL, fornecedor_id TEXT NOT NULL))",
    R"(CREATE TABLE pre_entradas (id TEXT PRIMARY KEY, fornecedor_id TEXT, fornecedor_razao_social TEXT,
  fornecedor_nome_fantasia TEXT, numero_nfe TEXT NOT NULL, data_emissao TEXT NOT NULL))",
    R"(CREATE TABLE pre_entrada_itens (id TEXT PRIMARY KEY, pre_entrada_id TEXT NOT NULL, produto_id TEXT,
  quantidade_xml REAL NOT NULL DEFAULT 1.0, quantidade_estoque REAL NOT NULL DEFAULT 1.0))",
};

// Builds the database name from the running test's name: lower case, each run of other characters
// turned into one underscore, cut at 50. PromotionWritesAndReads/sqlite gives
// ts_promo_promotionwritesandreads_sqlite. It needs a test in progress, since current_test_info()
// is null outside one.
QString bancoPromo() {
  QString t = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
  t.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
  return QStringLiteral("ts_promo_") + t.left(50);
}

// Keeps the server database object alive while a test uses the connection it opened, because the
// factory hands back only the Database. It stays null for SQLite, and TearDown resets it after
// closing db.
std::unique_ptr<ServerTestDatabase> bancoPromoServidor;

// Returns a factory instead of a database, so registering the suite contacts no server; the
// database is made when SetUp calls it. The type is captured by value because the closure outlives
// this call.
std::function<std::shared_ptr<Database>()> servidorPromo(DatabaseType tipo) {
  return [tipo] {
    bancoPromoServidor = std::make_unique<ServerTestDatabase>(tipo);
    return bancoPromoServidor->open();
  };
}

// The directory is static because the file must outlast this function. All SQLite tests of the
// process share it, and the name from bancoPromo keeps their files apart.
std::shared_ptr<Database> sqlitePromo() {
  static QTemporaryDir dir;
  return SqliteDatabase::open(dir.filePath(bancoPromo() + QStringLiteral(".db")));
}

// The instant the manual clock stands at. The promotions made by promocao() run from one day
// before it to one day after.
const QDateTime kAgoraPromo = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::LocalTime);

// Each test runs once per engine. SetUp builds the tables, wires the repository to the outbox
// through port and sync, seeds three products and only then arms the guard; the test body writes
// through the repository and reads back by contar or by the services.
class PromocoesEngineTest : public ::testing::TestWithParam<EngineCase> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  GuardaDoTeste guarda_;
  // The environment check comes before the factory, since for a server engine the factory already
  // creates a database.
  void SetUp() override {
    const std::string& env = GetParam().requiredEnv;
    if (!env.empty()) BALCORA_REQUIRE_SERVER(env.c_str());
    db = GetParam().factory();
    ASSERT_TRUE(db);
    // These come from the program's own schema text, so the tests follow its changes. The result
    // of find is dereferenced at once: a name put in this list must exist in BaseSchemaDdl.
    for (const char* nome : {"categorias", "fornecedores", "produtos", "sync_outbox"})
      db->execute(BaseSchemaDdl::currentCreate(*BaseSchemaDdl::find(QString::fromLatin1(nome))));
    for (const char* sql : kTabelasPromo) db->execute(QString::fromUtf8(sql));
    clock = std::make_unique<ManualClock>(kAgoraPromo.toUTC());
    sync = std::make_unique<SyncService>(db);
    port = std::make_unique<SyncOutboxPort>(*sync);
    repo = std::make_unique<PromocaoRepository>(db, *port, clock.get());
    // Prices are in centavos. The 101 of product c is odd on purpose of the half-price case: 50%
    // of it is 50.5, which shows how the fraction is dropped. No brand, category or minimum stock
    // is given, and the selection cases below count on that.
    for (const auto& [id, nome, preco] :
         {std::tuple{"a", "Arroz", 1000}, std::tuple{"b", "Feijão", 800}, std::tuple{"c", "Café", 101}})
      db->insert("produtos", {{"id", id},
                              {"codigo_interno", QString("C") + id},
                              {"descricao", nome},
                              {"preco_venda_centavos", preco},
                              {"estoque", 2.0},
                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    // the writes under test start here: each goes out with its row
    guarda_.armar(db);
  }
  // Runs even when SetUp stopped at its assertion, hence the test on db. The guard is checked
  // while the database is still open, and the server database goes last.
  void TearDown() override {
    guarda_.verificar();
    if (db) db->close();
    bancoPromoServidor.reset();
  }

  // A percentage decides the type: with pct set the item is a percentage discount, otherwise a
  // fixed price. Callers pass one of the two values and nullopt for the other.
  static PromocaoItemModel item(const QString& produto, std::optional<qint64> preco, std::optional<double> pct) {
    PromocaoItemModel i;
    i.produtoId = produto;
    i.tipoPromocao = pct ? TipoPromocaoItem::percentualDesconto : TipoPromocaoItem::precoFixo;
    i.precoPromocionalCentavos = preco;
    i.percentualDesconto = pct;
    return i;
  }
  PromocaoModel promocao(const QString& nome) {
    PromocaoModel p;
    p.nome = nome;
    p.status = StatusPromocao::active;
    p.dataInicio = kAgoraPromo.addDays(-1);
    p.dataFim = kAgoraPromo.addDays(1);
    return p;
  }
  // Gives -1 when the query yields no value, so a missing result cannot pass for a count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) { return db->firstIntValue(sql, args).value_or(-1); }

  // Declared in order of dependence: repo is given port, clock and db, and port is given sync.
  // Members are destroyed in reverse, so the repository goes before what it was built on.
  std::shared_ptr<Database> db;
  std::unique_ptr<ManualClock> clock;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> port;
  std::unique_ptr<PromocaoRepository> repo;
};

TEST_P(PromocoesEngineTest, PromotionWritesAndReads) {
  PromocaoModel p = promocao("Semana 10%");
  p.aplicaTodasFiliais = false;
  const auto ia = item("a", 900, std::nullopt);
  const auto ib = item("b", std::nullopt, 10.0);
  p = repo->salvar(p, {"loja-1"}, {ia, ib}, "Maria");
  EXPECT_EQ(p.itens.size(), 2);
  // Four agrees with one promotion, one branch link and two items.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), 4);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'PROMOCAO_CRIADA'"), 1);
  ASSERT_EQ(repo->listarVigentes(kAgoraPromo, "loja-1").size(), 1);
  EXPECT_TRUE(repo->listarVigentes(kAgoraPromo, "loja-2").isEmpty());
  EXPECT_EQ(repo->listarTodas("ACTIVE", "10%").size(), 1);
  // The later date is passed first. The span from now to three days ahead meets the promotion's
  // last day; a and b are among its items and c is in no promotion, so two conflicts come back.
  EXPECT_EQ(repo->verificarConflitos(kAgoraPromo.addDays(3), kAgoraPromo, {}, {"a", "b", "c"}).size(), 2);

  p.aplicaTodasFiliais = true;
  // Saving the returned model again edits the same promotion, as the version going to 2 shows.
  // Product b is left out of the list: its item row stays in the table marked with the removal
  // reason, while the branch link row disappears altogether. The 900 expected further down also
  // relies on itens[0] being the item of a.
  p = repo->salvar(p, {}, {p.itens[0]}, "João");
  EXPECT_EQ(p.version, 2);
  EXPECT_EQ(p.itens.size(), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_itens WHERE motivo_delecao = ?",
                   {QString::fromUtf8(PromocaoRepository::kMotivoItemRemovido)}),
            1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM promocao_filiais"), 0);
  EXPECT_EQ(repo->listarVigentes(kAgoraPromo, "loja-2").size(), 1);

  const auto preco = PriceResolver::resolve(ProdutoModel("Ca", "Arroz", 0, 1000, "a"),
                                            repo->listarVigentes(kAgoraPromo), 1, kAgoraPromo);
  EXPECT_EQ(preco.precoFinalCentavos, 900);

  // The call names no target status; starting from an active promotion, it takes it out of those
  // in force.
  EXPECT_TRUE(repo->alterarStatus(p.id, "Ana"));
  EXPECT_TRUE(repo->listarVigentes(kAgoraPromo).isEmpty());
  EXPECT_TRUE(repo->softDelete(p.id, "Fim", "Ana"));
  EXPECT_TRUE(repo->listarTodas("TODAS").isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'promocoes' AND operation = 'DELETE'"), 1);
  // its items go out deleted with it: the one dropped on the edit and the one it still had
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'promocao_itens' AND operation = 'DELETE'"), 2);
}

TEST_P(PromocoesEngineTest, PriceLabelsAndTheirSelection) {
  PriceService precos(db, clock.get());
  // The new values come first and the old ones second, so these are the steps 1000 to 1100 and
  // 1100 to 1200 for product a.
  db->transaction([&](DatabaseTransaction& tx) {
    HistoricoPrecoRepository::registrarSePrecoMudou(tx, {{"preco_venda_centavos", 1100}},
                                                    {{"preco_venda_centavos", 1000}}, "a");
    HistoricoPrecoRepository::registrarSePrecoMudou(tx, {{"preco_venda_centavos", 1200}},
                                                    {{"preco_venda_centavos", 1100}}, "a");
  });
  // Two changes to one product count as a single pending label.
  EXPECT_EQ(precos.contarPendentes(), 1);

  // the selection runs on the real clock's today for the history just written
  EtiquetaSelecaoProdutoService hoje(db);
  const auto mudancas = hoje.buscarProdutos({{"termoBusca", "arr"}}, LabelProductSource::priceChange);
  ASSERT_EQ(mudancas.size(), 1);
  // The two steps are merged: the old price is that of the first change and the new price that of
  // the last.
  EXPECT_EQ(mudancas[0].precoAnteriorCentavos, 1000);
  EXPECT_EQ(mudancas[0].precoCentavos, 1200);
  // Product b is passed along although no price change was recorded for it; afterwards nothing is
  // left pending.
  EXPECT_EQ(precos.atenderPendenciasPorProdutos({"a", "b"}, QString("lote")), 2);
  EXPECT_EQ(precos.contarPendentes(), 0);

  repo->salvar(promocao("Meio"), {}, {item("c", std::nullopt, 50.0)}, "x");
  // A printed item without a product. In SQL a NOT IN over a list holding a null is never true, so
  // a selection of unlabelled products written that way would come back empty; the withoutLabel
  // case expects all three.
  guarda_.semVigiar([&] { db->insert("label_print_batch_items", {{"id", "li"}, {"product_id", QVariant()}}); });
  guarda_.semVigiar([&] {
    db->insert("produto_fornecedor", {{"id", "pf"}, {"produto_id", "b"}, {"fornecedor_id", "f1"}});
  });
  guarda_.semVigiar([&] {
    db->insert("pre_entradas", {{"id", "pe"}, {"numero_nfe", "9"}, {"data_emissao", "2026-06-14T10:00:00"}});
  });
  guarda_.semVigiar([&] {
    db->insert("pre_entrada_itens",
               {{"id", "l1"}, {"pre_entrada_id", "pe"}, {"produto_id", "a"}, {"quantidade_estoque", 2.5}});
  });

  // Given the manual clock, because the promotion and the 365 days of the new products case are
  // measured from June 2026.
  EtiquetaSelecaoProdutoService s(db, clock.get());
  const auto promo = s.buscarProdutos({}, LabelProductSource::promotion);
  ASSERT_EQ(promo.size(), 1);
  // 101 at 50% is 50.5 and the label shows 50.
  EXPECT_EQ(promo[0].precoCentavos, 50);
  struct Caso {
    LabelProductSource::Valor criterio;
    QVariantMap filtros;
    int quantos;
  };
  // CA finds two products: a by its code Ca and c by its description Café. The three products are
  // 165 days old, inside the 365. The brand case finds Café although no brand was seeded, so the
  // text also matches the description. Supplier gives b through its link row, and purchase entry
  // gives a through the note's line.
  for (const Caso& c :
       {Caso{LabelProductSource::manual, {{"termoBusca", "CA"}}, 2}, Caso{LabelProductSource::withoutLabel, {}, 3},
        Caso{LabelProductSource::newProducts, {{"dias", 365}}, 3},
        Caso{LabelProductSource::lotExpiry, {{"tipo", "VENCIDOS"}}, 0},
        Caso{LabelProductSource::stock, {{"tipo", "ESTOQUE_BAIXO"}}, 0},
        Caso{LabelProductSource::supplier, {{"fornecedorId", "f1"}}, 1},
        Caso{LabelProductSource::brand, {{"marca", "caf"}}, 1},
        Caso{LabelProductSource::category, {{"categoriaId", "nada"}}, 0},
        Caso{LabelProductSource::purchaseEntry, {}, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.criterio));
    EXPECT_EQ(s.buscarProdutos(c.filtros, c.criterio).size(), c.quantos);
  }
}

// SQLite has an empty variable name, so SetUp skips the server check for it; the other two name
// the variable their server needs.
INSTANTIATE_TEST_SUITE_P(
    Motores, PromocoesEngineTest,
    ::testing::Values(EngineCase{"sqlite", "", sqlitePromo},
                      EngineCase{"postgresql", "BALCORA_TEST_PG_HOST", servidorPromo(DatabaseType::postgresql)},
                      EngineCase{"mariadb", "BALCORA_TEST_MYSQL_HOST", servidorPromo(DatabaseType::mysql)}),
    EngineCaseName());

}  // namespace
