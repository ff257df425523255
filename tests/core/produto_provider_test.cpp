/*
 * Runs the product and category providers over a real SQLite file, from the provider through the
 * repository to the tables and the sync outbox. The fixture builds that chain for each test and
 * counts how often the provider asks for a synchronisation. Some notifications arrive through the
 * Qt event loop, so tests call processEvents before counting them. Rows that a test needs
 * beforehand are written straight to the repository or database, which leaves the provider's list
 * untouched until it loads.
 */
#include "providers/produto_provider.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "providers/categoria_provider.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// The members are declared in dependency order. C++ destroys them in reverse, so the port goes
// before the SyncService it was built on, and the temporary directory goes last, after the objects
// that use the file in it.
class ProdutoProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();  // nobody logged in: the program's own product writes
    db_ = BancoModelo::abrirCriadoComColunas(dir_.filePath("pdv.db"));
    sync_ = std::make_unique<SyncService>(db_);
    port_ = std::make_unique<SyncOutboxPort>(*sync_);
    repo_ = std::make_shared<ProdutoRepository>(db_, *port_);
    // The callback stands for the provider's request to synchronise; it just counts, so no network
    // is involved.
    provider_ = std::make_unique<ProdutoProvider>(repo_, [this] { ++sincronizacoes_; });
  }
  void TearDown() override {
    // The provider is dropped before the database it works on is closed.
    provider_.reset();
    db_->close();
    // This cache is static and outlives the fixture. Clearing it makes the next test's new file go
    // through its own column check.
    DatabaseMigrations::resetColumnsEnsuredCache();
  }
  // Inserts n products with consecutive codes from base. The number in the description is padded
  // to three digits so that alphabetical order matches numeric order: "Produto 009" comes before
  // "Produto 010".
  void semear(int n, const QString& categoria = {}, int base = 1000) {
    for (int i = 0; i < n; ++i) {
      ProdutoModel p(QString::number(base + i), QStringLiteral("Produto %1").arg(i, 3, 10, QLatin1Char('0')), 100, 200);
      if (!categoria.isEmpty()) p.categoriaId = categoria;
      {
        const auto preparo = preparoDoTeste();
        repo_->insert(p);
      }
    }
  }

  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::unique_ptr<SyncService> sync_;
  std::unique_ptr<SyncOutboxPort> port_;
  std::shared_ptr<ProdutoRepository> repo_;
  std::unique_ptr<ProdutoProvider> provider_;
  int sincronizacoes_ = 0;
};

TEST_F(ProdutoProviderTest, PagesOfFiftyUntilTheEnd) {
  {
    const auto preparo = preparoDoTeste();
    db_->insert("categorias", {{"id", "cat-x"},
                               {"nome", "X"},
                               {"criado_em", "2026-01-01T00:00:00Z"},
                               {"atualizado_em", "2026-01-01T00:00:00Z"}});
  }
  semear(120, "cat-x");
  // These three also match the text "produto", so only the category filter can keep the total at
  // 120. Their codes start at 5000 to stay clear of 1000 to 1119.
  semear(3, {}, 5000);
  provider_->carregarProdutos(QStringLiteral("produto"), QStringLiteral("cat-x"));
  EXPECT_EQ(provider_->produtos().size(), 50);
  EXPECT_EQ(provider_->totalProdutos(), 120);
  EXPECT_FALSE(provider_->hasReachedEnd());
  // Pages append to the list: 50, then 100, then the remaining 20 make 120, and the end is
  // reported once the list equals the total.
  provider_->carregarMaisProdutos();
  EXPECT_EQ(provider_->produtos().size(), 100);
  EXPECT_FALSE(provider_->hasReachedEnd());
  provider_->carregarMaisProdutos();
  EXPECT_EQ(provider_->produtos().size(), 120);
  EXPECT_TRUE(provider_->hasReachedEnd());
  QSignalSpy spy(provider_.get(), &AppStateHolder::changed);
  // Past the end a further request is ignored and does not even emit changed, so the screen is not
  // redrawn.
  provider_->carregarMaisProdutos();
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(provider_->produtos().last().descricao, "Produto 119");
}

TEST_F(ProdutoProviderTest, AFullFirstPageOfTheWholeTotalEndsAtOnce) {
  semear(50);
  provider_->carregarProdutos();
  EXPECT_EQ(provider_->produtos().size(), 50);
  // The end comes from comparing the list with the total. A rule based on a short page would miss
  // it here, because the page of 50 is full.
  EXPECT_TRUE(provider_->hasReachedEnd());
}

TEST_F(ProdutoProviderTest, SavingLeavesExactlyOnePendingOutboxRowKeyedBySyncId) {
  ProdutoModel p(QStringLiteral("4471"), QStringLiteral("Sabonete"), 100, 250);
  ASSERT_TRUE(provider_->salvarProduto(p, false));
  p.precoVendaCentavos = 300;
  // The edit is merged into the insert still waiting in the outbox, so two saves leave one row.
  ASSERT_TRUE(provider_->salvarProduto(p, true));
  const DbRows out = db_->rawQuery("SELECT * FROM sync_outbox WHERE entity = 'produtos' AND status = 'PENDING'");
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0].value("entity_id").toString(), p.syncId);
  EXPECT_EQ(out[0].value("operation").toString(), "INSERT");  // the server has never seen it
  // The internal code must not serve as the outbox key; the row above is found by syncId.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = '4471'"), 0);
  EXPECT_EQ(provider_->produtos().size(), 1);
  QCoreApplication::processEvents();
  // One request per successful save, counted after the event loop has run.
  EXPECT_EQ(sincronizacoes_, 2);
}

TEST_F(ProdutoProviderTest, ARefusedSaveShowsTheRepositoryMessageAndKeepsTheList) {
  ProdutoModel a(QStringLiteral("1"), QStringLiteral("A"), 1, 2);
  a.codigoBarras = "789";
  ASSERT_TRUE(provider_->salvarProduto(a, false));
  ProdutoModel b(QStringLiteral("2"), QStringLiteral("B"), 1, 2);
  b.codigoBarras = "789";
  // Both products carry barcode "789", so the second is refused. The failure must also end the
  // loading state and leave the first product listed.
  EXPECT_FALSE(provider_->salvarProduto(b, false));
  EXPECT_EQ(provider_->errorMessage(), "Código de barras \"789\" já está cadastrado.");
  EXPECT_FALSE(provider_->isLoading());
  EXPECT_EQ(provider_->produtos().size(), 1);
}

TEST_F(ProdutoProviderTest, StoreChangesReloadOnlyWhatIsShownAndLowStockKeepsLiveProducts) {
  QSignalSpy spy(provider_.get(), &AppStateHolder::changed);
  provider_->atualizarFilial(QStringLiteral("loja-1"));
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 0);  // nothing loaded, no filter: only recorded
  EXPECT_EQ(provider_->filialId(), "loja-1");

  ProdutoModel zero(QStringLiteral("1"), QStringLiteral("Zero"), 1, 2);
  ProdutoModel negativo(QStringLiteral("2"), QStringLiteral("Negativo"), 1, 2);
  ProdutoModel inativo(QStringLiteral("3"), QStringLiteral("Inativo"), 1, 2);
  inativo.ativo = false;
  ProdutoModel cheio(QStringLiteral("4"), QStringLiteral("Cheio"), 1, 2);
  cheio.estoque = 10;
  cheio.estoqueMinimo = 2;
  {
    const auto preparo = preparoDoTeste();
    for (const auto& p : {zero, negativo, inativo, cheio}) repo_->insert(p);
  }
  // sold below zero (an opening stock is never negative)
  {
    const auto preparo = preparoDoTeste();
    // Written directly to the table, because the repository path would not produce this state.
    db_->rawUpdate("UPDATE produtos SET estoque = -3 WHERE id = ?", {negativo.id});
  }
  provider_->atualizarFilial(std::nullopt);  // the listing then shows each product's own stock
  provider_->carregarProdutos();
  QStringList baixos;
  for (const auto& p : provider_->produtosEstoqueBaixo()) baixos << p.descricao;
  // Cheio has 10 in stock against a minimum of 2, and Inativo is switched off, so neither is
  // listed. The other two come in alphabetical order, not in insertion order.
  EXPECT_EQ(baixos, (QStringList{"Negativo", "Zero"}));
  EXPECT_EQ(provider_->produtosAtivos().size(), 3);

  spy.clear();
  provider_->atualizarFilial(QStringLiteral("loja-2"));
  // Repeating the same store must not cause a second reload.
  provider_->atualizarFilial(QStringLiteral("loja-2"));
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.count(), 2);  // one reload: loading, then loaded

  EXPECT_TRUE(provider_->toggleAtivo(zero.id));
  EXPECT_EQ(provider_->produtosAtivos().size(), 2);
  // Codes 1 to 4 are taken, inactive products included, so the next one is 5.
  EXPECT_EQ(provider_->gerarProximoCodigoInterno(), "5");
}

TEST_F(ProdutoProviderTest, CategoriesLoadSaveAndHideTheInactive) {
  CategoriaProvider cats(std::make_shared<CategoriaRepository>(db_, *port_));
  cats.carregarCategorias();
  // A new database may already hold categories, so the later counts are relative to this number.
  const int seeded = static_cast<int>(cats.categorias().size());
  CategoriaModel c(QStringLiteral(" Zzz Limpeza "));
  ASSERT_TRUE(cats.salvarCategoria(c, false));
  EXPECT_EQ(cats.categorias().size(), seeded + 1);
  // The name was given with outer blanks and is listed trimmed.
  EXPECT_TRUE(std::any_of(cats.categorias().begin(), cats.categorias().end(),
                          [](const CategoriaModel& x) { return x.nome == "Zzz Limpeza"; }));
  c.ativo = false;
  ASSERT_TRUE(cats.salvarCategoria(c, true));
  // Deactivating keeps the category in the full list and takes it out of the active one;
  // excluirCategoria below removes it from both.
  EXPECT_EQ(cats.categorias().size(), seeded + 1);
  EXPECT_EQ(cats.categoriasAtivas().size(), seeded);
  ASSERT_TRUE(cats.excluirCategoria(c.id));
  EXPECT_EQ(cats.categorias().size(), seeded);
}

}  // namespace
