// The products module on a real SQLite file: the list, the product form's save, refusals,
// deletion and inactivation, packagings, photos and the public look-up against the local
// stand-in; screenshots of the list and of each form section are written beside the build.
#include "screens/produtos/produtos_screen.h"
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/image_storage_service.h"
#include "doubles/outbox_teste.h"
#include "doubles/public_lookup_server.h"
#include "providers/categoria_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "repositories/configuracao_repository.h"
#include "repositories/ibscbs_repository.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/produtos/produto_embalagem_dialog.h"
#include "screens/produtos/produto_form_page.h"
#include "screens/produtos/produto_imagem_web_dialog.h"
#include "screenshot.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "services/produto_publico/produto_lookup_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Null when no popup is showing, so a test can poll it until one appears. Popups that are closed
// but not yet destroyed fail the visibility check and are not mistaken for a new one.
QWidget* popupProdutos() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

// Joins both labels as "title | message", so one comparison covers the two. Without a popup the
// result is empty; with a popup that lacks one of the labels, that side is empty and the separator
// remains.
QString textoPopupProdutos() {
  QWidget* p = popupProdutos();
  if (!p) return {};
  auto texto = [p](const char* n) {
    auto* l = p->findChild<QLabel*>(QString::fromLatin1(n));
    return l ? l->text() : QString();
  };
  return texto("popupTitulo") + QStringLiteral(" | ") + texto("popupMensagem");
}

// Rejects every visible top-level dialog, not just the message popup. A form dialog underneath,
// such as the packaging one, is cancelled with it and has to be opened again. The short wait lets
// the closing events run.
void fecharPopupsProdutos() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}

// Name, visibility and type must all match, and a window that fails one of them is skipped, not
// returned as null at once. Tests poll it both ways: until a dialog appears and until it is gone.
template <typename T>
T* dialogoProdutos(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(nome) && w->isVisible())
      if (auto* d = qobject_cast<T*>(w)) return d;
  return nullptr;
}

// Looks through every descendant with that name, since several may share it, and one visible match
// is enough. It is also false when the widget was never built.
bool visivel(QWidget* raiz, const char* nome) {
  for (QWidget* w : raiz->findChildren<QWidget*>(QString::fromLatin1(nome)))
    if (w->isVisible()) return true;
  return false;
}

// Falls back to the whole form when no section has the title, so a screenshot is still written,
// only of a larger area. The result is null only if the form is.
QWidget* secaoDoForm(QWidget* form, const QString& titulo) {
  for (AppFormSection* s : form->findChildren<AppFormSection*>())
    if (s->titleText() == titulo) return s;
  return form;
}

// Encodes a plain one-colour image in memory, so the photo tests need no picture file of their
// own. The size can be set by the caller; the colour does not matter to the checks.
QByteArray png(int w = 64, int h = 48) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(0x25, 0x63, 0xEB));
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// Builds the screen over real providers and repositories on a copy of the model database. The
// repositories share one test outbox, declared before the providers so that it outlives them.
// Tests that write straight to the tables do so inside guarda_.semVigiar, because such writes do
// not pass through the repositories.
class ProdutosScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy is put in place before the shared helper is asked for its database. The providers,
    // the settings and the tests' own queries then all work on that one connection.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    AppStorageService::Locations l;
    l.centralDataDir = dir_.filePath("dados");
    l.tempDir = dir_.filePath("tmp");
    storage_ = std::make_unique<AppStorageService>(l);
    imagens_ = std::make_unique<ImageStorageService>(*storage_);
    produtos_ = std::make_unique<ProdutoProvider>(std::make_shared<ProdutoRepository>(db_, outbox_));
    produtos_->atualizarFilial(QStringLiteral("filial-matriz"));
    categorias_ = std::make_unique<CategoriaProvider>(std::make_shared<CategoriaRepository>(db_, outbox_));
    fornecedores_ = std::make_unique<FornecedorProvider>(std::make_shared<FornecedorRepository>(db_, outbox_));
    // Started before the settings are written, because its base address is what gets stored. Each
    // of the listed look-up services is pointed at this local server, so the queries made through
    // these keys stay on the machine.
    server_.start();
    ConfiguracaoRepository cfg(db_);
    {
      const auto preparo = preparoDoTeste();
      for (const QString& chave :
           {EnderecosConsultaPublica::kChaveDuckDuckGo, EnderecosConsultaPublica::kChaveDuckDuckGoFormulario,
            EnderecosConsultaPublica::kChaveYahoo, EnderecosConsultaPublica::kChaveOpenFoodFacts,
            EnderecosConsultaPublica::kChaveBing, EnderecosConsultaPublica::kChaveWikimedia})
        cfg.set(chave, server_.baseUrl() + QLatin1Char('/'));
    }
    // what the test does from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(db_);
  }
  // The order matters: dialogs close first, then the screen goes, and the wait runs its pending
  // events while the providers it points to still exist. The guard is verified with the database
  // still open, and only after that are the connection and the shared helper closed.
  void TearDown() override {
    fecharPopupsProdutos();
    screen_.reset();
    QTest::qWait(5);
    produtos_.reset();
    categorias_.reset();
    fornecedores_.reset();
    server_.stop();
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Hands out plain pointers to objects the fixture owns, so the screen must be destroyed before
  // them, as TearDown does. Uploading pictures and going back are replaced by functions that do
  // nothing.
  ProdutosDependencias deps() {
    ProdutosDependencias d;
    d.produtos = produtos_.get();
    d.categorias = categorias_.get();
    d.fornecedores = fornecedores_.get();
    d.database = db_;
    d.outbox = &outbox_;
    d.imagens = imagens_.get();
    // Read at the moment of the choice, not when the screen is built, so a test can change the
    // file between two choices. An empty optional stands for no file chosen.
    d.escolherImagem = [this]() -> std::optional<QString> { return arquivoEscolhido_; };
    d.enviarImagensPendentes = [] {};
    d.onVoltar = [] {};
    return d;
  }

  // Replaces the fixture's screen with a new one of fixed size, which keeps the screenshots
  // comparable. The last wait lets events queued at opening run before a test looks at the list.
  ProdutosScreen& abrir() {
    screen_ = std::make_unique<ProdutosScreen>(deps());
    screen_->resize(1366, 860);
    screen_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    QTest::qWait(20);
    return *screen_;
  }

  // Saves through the provider as a new product, so the list and the outbox see it as they would a
  // real one. Prices are in centavos: by default it costs 1,00 and sells for 2,50.
  QString inserir(const QString& codigo, const QString& descricao, double estoque = 0, double minimo = 0,
                  qint64 custo = 100, qint64 venda = 250) {
    ProdutoModel p(codigo, descricao, custo, venda);
    p.estoque = estoque;
    p.estoqueMinimo = minimo;
    EXPECT_TRUE(produtos_->salvarProduto(p, false));
    return p.id;
  }

  // Null before a screen exists. Tests ask again at each step, so they follow the form the screen
  // has now and not one it has replaced.
  ProdutoFormPage* form() { return screen_ ? screen_->formulario() : nullptr; }

  // Selects the old text first, so the typed keys replace it instead of adding to it. Prices are
  // typed as centavos: "599" is stored as 599, or 5,99. A missing field ends only this helper,
  // while the test itself goes on.
  void digitar(const char* campo, const QString& texto) {
    AppTextField* f = form()->campo(QString::fromLatin1(campo));
    ASSERT_TRUE(f) << campo;
    f->input()->setFocus();
    f->input()->selectAll();
    QTest::keyClicks(f->input(), texto);
  }

  // the required category chosen in its drop-down as the user does; one is made when none exists
  void escolherCategoria() {
    auto* d = form()->findChild<AppDropdown*>(QStringLiteral("categoria"));
    ASSERT_TRUE(d);
    if (d->combo()->count() == 0) {
      categorias_->salvarCategoria(CategoriaModel(QStringLiteral("Mercearia")), false);
      QList<AppDropdownItem> itens;
      // The drop-down was filled before this category existed, so its items are set again from the
      // provider.
      for (const CategoriaModel& c : categorias_->categoriasAtivas()) itens.append({c.id, c.nome, c.icone});
      d->setItems(itens);
    }
    // Qt emits activated only when a user picks an item, not when the index is set by code. It is
    // emitted by hand here, so the form reacts as it would to a real choice.
    d->combo()->setCurrentIndex(0);
    emit d->combo()->activated(0);
  }

  // Sends Ctrl+S to the description field, the path a user takes, while other tests call salvar()
  // directly. The wait is short, so callers poll for the result when the save has to finish.
  void salvarPorTeclado() {
    ASSERT_TRUE(form());
    QTest::keyClick(form()->campo(QStringLiteral("descricao"))->input(), Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(10);
  }

  // Gives the first row only. With no row the map is empty, and its values then read as null, zero
  // or empty text.
  QVariantMap linha(const QString& sql, const QVariantList& args = {}) { return db_->rawQuery(sql, args).value(0); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  std::unique_ptr<AppStorageService> storage_;
  std::unique_ptr<ImageStorageService> imagens_;
  std::unique_ptr<ProdutoProvider> produtos_;
  std::unique_ptr<CategoriaProvider> categorias_;
  std::unique_ptr<FornecedorProvider> fornecedores_;
  PublicLookupServer server_;
  std::optional<QString> arquivoEscolhido_;
  std::unique_ptr<ProdutosScreen> screen_;
};

TEST_F(ProdutosScreenTest, BothMenuEntriesOpenTheProductList) {
  // Each turn builds the screen under a local parent, which destroys it when the turn ends. The
  // second check makes sure the entry does not lead to the page shown for unavailable modules.
  for (const char* id : {"prod_produtos", "estoque_produtos"}) {
    const auto fabrica = ModuleRegistry::factoryOf(QString::fromLatin1(id));
    ASSERT_TRUE(fabrica) << id;
    QWidget pai;
    QWidget* tela = fabrica(&pai, [] {});
    EXPECT_TRUE(qobject_cast<ProdutosScreen*>(tela)) << id;
    EXPECT_FALSE(qobject_cast<ModuloIndisponivelPage*>(tela)) << id;
  }
  for (const char* alias : {"produtos", "produtos_catalogo", "cad_produtos"})
    EXPECT_EQ(ModuleRegistry::resolverItemId(QString::fromLatin1(alias)), QStringLiteral("prod_produtos"));
}

TEST_F(ProdutosScreenTest, TotalsFiltersAndTheExportFollowTheLoadedRows) {
  abrir();
  EXPECT_EQ(screen_->totais().total, 0);
  // With no products there is nothing to divide by, and the share is given as 100.
  EXPECT_EQ(screen_->totais().percentualComEstoque, QStringLiteral("100"));
  EXPECT_EQ(screen_->totais().valorEstoqueCentavos, 0);

  inserir(QStringLiteral("1"), QStringLiteral("Arroz"), 10, 2);            // with stock: 10 x 1,00
  inserir(QStringLiteral("2"), QStringLiteral("Biscoito"), 4, 0, 0, 250);  // no cost: 4 x 2,50
  inserir(QStringLiteral("3"), QStringLiteral("Café"), 3, 3);              // at the minimum: low
  inserir(QStringLiteral("4"), QStringLiteral("Doce"), 0, 0);              // none
  const QString pesado = inserir(QStringLiteral("5"), QStringLiteral("Erva"), 0, 0);
  // The provider does not hear of writes made straight to the table, so the rows are loaded again
  // below before the totals are read.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET tipo_pesagem = 'PESAR_NO_PDV', ativo = 0 WHERE id = ?"),
                   {pesado});
  });
  guarda_.semVigiar(
      [&] { db_->rawUpdate(QStringLiteral("UPDATE produtos SET tipo_pesagem = '' WHERE codigo_interno = '4'")); });
  produtos_->carregarProdutos();
  QTest::qWait(10);
  // Two of five products are above their minimum, hence 40 percent. The third, 3 in stock with a
  // minimum of 3, counts as low and not as stocked, yet its value is included. The sum is 10 x 100
  // by cost, 4 x 250 by sale price because the cost is zero, and 3 x 100: 2300 centavos.
  const ProdutosScreen::Totais t = screen_->totais();
  EXPECT_EQ(t.total, 5);
  EXPECT_EQ(t.comEstoque, 2);
  EXPECT_EQ(t.percentualComEstoque, QStringLiteral("40"));
  EXPECT_EQ(t.estoqueBaixo, 1);
  EXPECT_EQ(t.semEstoque, 2);
  EXPECT_EQ(t.valorEstoqueCentavos, 1000 + 1000 + 300);

  // False shows only the inactive products, here just the one switched off by SQL. An empty
  // optional lifts the filter, so the next check depends on the weighing alone.
  screen_->setFiltroStatus(false);
  ASSERT_EQ(screen_->mostrados().size(), 1);
  EXPECT_EQ(screen_->mostrados().first().descricao, QStringLiteral("Erva"));
  screen_->setFiltroStatus(std::nullopt);
  screen_->setFiltroPesagem(QStringLiteral("NORMAL"));
  EXPECT_EQ(screen_->mostrados().size(), 4);  // the empty weighing counts as normal
  EXPECT_TRUE(screen_->limparFiltrosVisivel());
  saveScreenshot(screen_.get(), QStringLiteral("produtos_lista"));

  // The export takes the rows that pass the filter, so it has four and not five. The two empty
  // cells are columns this product has no value for.
  const auto e = screen_->exportacao();
  ASSERT_EQ(e.linhas.size(), 4);
  EXPECT_EQ(e.linhas.first(),
            (QStringList{QStringLiteral("1"), QStringLiteral("Arroz"), QString(), QString(), QStringLiteral("R$ 1,00"),
                         QStringLiteral("R$ 2,50"), QStringLiteral("10 UN"), QStringLiteral("Ativo")}));
  EXPECT_EQ(e.totais.first().second, QStringLiteral("4"));
  screen_->limparFiltros();
  EXPECT_FALSE(screen_->limparFiltrosVisivel());
  // Whole stocks are written without decimals, others with two and a comma.
  EXPECT_EQ(ProdutosScreen::textoEstoque(12), QStringLiteral("12"));
  EXPECT_EQ(ProdutosScreen::textoEstoque(1.25), QStringLiteral("1,25"));
}

TEST_F(ProdutosScreenTest, ANewProductIsSavedFromTheFormAndTheListComesBack) {
  // The form proposes the next internal code, so with 41 in the catalogue the new product is
  // offered 42.
  inserir(QStringLiteral("41"), QStringLiteral("Existente"));
  abrir();
  screen_->abrirNovo();
  ASSERT_TRUE(form());
  // The form may finish loading after it is shown. Its fields are read or typed into only once it
  // says so, here and in the other tests.
  QTRY_VERIFY(form()->carregado());
  EXPECT_EQ(form()->campo(QStringLiteral("codigoInterno"))->text(), QStringLiteral("42"));
  EXPECT_FALSE(form()->editando());
  EXPECT_EQ(form()->rodape()->saveButton()->label(), QStringLiteral("Cadastrar Produto"));
  EXPECT_EQ(form()->estado().unidade, QStringLiteral("UN - Unidade"));
  ASSERT_TRUE(form()->findChild<AppTextField*>(QStringLiteral("estoqueAtual")));
  EXPECT_EQ(form()->findChild<AppTextField*>(QStringLiteral("estoqueAtual"))->text(), QStringLiteral("0"));
  // the store's default warehouse is offered
  ASSERT_FALSE(form()->armazens().isEmpty());
  EXPECT_TRUE(form()->armazemEscolhido());

  // every section, looked at one by one
  int n = 0;
  for (AppFormSection* s : form()->findChildren<AppFormSection*>())
    saveScreenshot(s, QStringLiteral("produto_form_secao_%1").arg(++n));
  saveScreenshot(form(), QStringLiteral("produto_form_novo"));

  // the required fields are checked on save only
  salvarPorTeclado();
  for (const char* c : {"descricao", "precoVenda"}) {
    auto* msg = form()->campo(QString::fromLatin1(c))->findChild<QLabel*>(QStringLiteral("fieldMessage"));
    ASSERT_TRUE(msg) << c;
    EXPECT_EQ(msg->text(), QStringLiteral("Obrigatório")) << c;
  }
  // the category is required as its star says: no choice, no save, and the drop-down says so
  auto* categoria = form()->findChild<AppDropdown*>(QStringLiteral("categoria"));
  ASSERT_TRUE(categoria);
  EXPECT_EQ(categoria->errorText(), QStringLiteral("Selecione: Categoria"));
  EXPECT_TRUE(screen_->mostrandoFormulario());
  // Still one row, the product inserted at the start: the refused save wrote nothing.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")).value_or(0), 1);
  QTest::qWait(450);  // a second save within 400 ms of the last is ignored
  // Everything required except the category is filled in, so the category alone is left to stop
  // this save.
  digitar("descricao", QStringLiteral("Sem Categoria"));
  digitar("precoVenda", QStringLiteral("100"));
  salvarPorTeclado();
  EXPECT_TRUE(screen_->mostrandoFormulario());
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")).value_or(0), 1);
  escolherCategoria();
  // The error goes as soon as a category is chosen, without waiting for another save.
  EXPECT_TRUE(categoria->errorText().isEmpty());

  QTest::qWait(450);
  // The spaces around the description and barcode are typed on purpose: the stored values must
  // come back trimmed.
  digitar("descricao", QStringLiteral("  Leite Integral 1L "));
  digitar("codigoBarras", QStringLiteral(" 7891000100103 "));
  digitar("precoVenda", QStringLiteral("599"));
  salvarPorTeclado();
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  const QVariantMap r = linha(QStringLiteral("SELECT * FROM produtos WHERE codigo_interno = '42'"));
  EXPECT_EQ(r.value("descricao").toString(), QStringLiteral("Leite Integral 1L"));
  EXPECT_EQ(r.value("codigo_barras").toString(), QStringLiteral("7891000100103"));
  EXPECT_EQ(r.value("preco_venda_centavos").toLongLong(), 599);
  EXPECT_DOUBLE_EQ(r.value("estoque").toDouble(), 0);
  // A product created with zero stock leaves no stock movement. The -1 keeps a query that returned
  // nothing apart from a real count of zero.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ?"),
                               {r.value("id")})
                .value_or(-1),
            0);
}

TEST_F(ProdutosScreenTest, ADuplicateBarcodeShowsTheRepositoryTextAndKeepsTheForm) {
  const QString id = inserir(QStringLiteral("1"), QStringLiteral("Primeiro"));
  // The insert helper takes no barcode, so it is set straight in the table. The second product
  // then collides with it.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = '7898286200039' WHERE id = ?"), {id});
  });
  abrir();
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  digitar("descricao", QStringLiteral("Segundo"));
  digitar("codigoBarras", QStringLiteral("7898286200039"));
  digitar("precoVenda", QStringLiteral("100"));
  escolherCategoria();
  form()->salvar();
  QTRY_VERIFY(popupProdutos());
  EXPECT_EQ(textoPopupProdutos(),
            QStringLiteral("Erro ao Salvar Produto | Código de barras \"7898286200039\" já está cadastrado."));
  EXPECT_TRUE(screen_->mostrandoFormulario());
  // What the user typed is still in the form, so the barcode can be corrected without filling
  // everything in again.
  EXPECT_EQ(form()->estado().descricao, QStringLiteral("Segundo"));
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")).value_or(0), 1);
}

// The form opened before a reprice made elsewhere, saved by keyboard with only its description
// changed: the price stays where the reprice put it, and the screen says what changed since and
// where; reopened, the same edit goes through over the new price.
TEST_F(ProdutosScreenTest, AFormOpenedBeforeARepriceKeepsTheNewPriceAndSaysWhatChanged) {
  // The product gets a category beforehand. Without one the form would refuse the save for that
  // reason and never reach the changed price.
  categorias_->salvarCategoria(CategoriaModel(QStringLiteral("Mercearia")), false);
  ProdutoModel p(QStringLiteral("77"), QStringLiteral("Café 500 g"), 700, 1200);
  p.categoriaId = categorias_->categoriasAtivas().value(0).id;
  ASSERT_TRUE(produtos_->salvarProduto(p, false));
  abrir();
  screen_->abrirEdicao(*produtos_->repository().getById(p.id));
  QTRY_VERIFY(form() && form()->carregado());

  // another terminal reprices it meanwhile
  ProdutoModel reprecificado = *produtos_->repository().getById(p.id);
  reprecificado.precoVendaCentavos = 1350;
  ASSERT_TRUE(produtos_->salvarProduto(reprecificado, true));

  digitar("descricao", QStringLiteral("Cafe 500 g extraforte"));
  salvarPorTeclado();
  QTRY_VERIFY(popupProdutos());
  const QString msg = textoPopupProdutos();
  EXPECT_TRUE(msg.contains(QStringLiteral("alterado em outro terminal"))) << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("preço de venda"))) << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("Nada foi gravado"))) << msg.toStdString();
  EXPECT_TRUE(screen_->mostrandoFormulario());
  // The refusal covers the whole save: the row has the new price of 1350 and the old description,
  // so the two edits were not mixed.
  const QVariantMap guardado =
      linha(QStringLiteral("SELECT preco_venda_centavos, descricao FROM produtos WHERE id = ?"), {p.id});
  EXPECT_EQ(guardado.value("preco_venda_centavos").toLongLong(), 1350);
  EXPECT_EQ(guardado.value("descricao").toString(), QStringLiteral("Café 500 g"));
  fecharPopupsProdutos();

  // Opening it again reads the row with 1350, so the form and the table agree once more. The same
  // description edit is then accepted and leaves the price alone.
  screen_->abrirEdicao(*produtos_->repository().getById(p.id));
  QTRY_VERIFY(form() && form()->carregado());
  digitar("descricao", QStringLiteral("Cafe 500 g extraforte"));
  salvarPorTeclado();
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  const QVariantMap depois =
      linha(QStringLiteral("SELECT preco_venda_centavos, descricao FROM produtos WHERE id = ?"), {p.id});
  EXPECT_EQ(depois.value("preco_venda_centavos").toLongLong(), 1350);
  EXPECT_EQ(depois.value("descricao").toString(), QStringLiteral("Cafe 500 g extraforte"));
}

// A product stored with no unit, origin, CFOP or tax situation (an import, an older file): the
// form fills its defaults in, and a refusal after a reprice elsewhere names the price alone, the
// one field that changed since the form read the row.
TEST_F(ProdutosScreenTest, ARefusalNamesOnlyWhatChangedSinceTheFormReadTheRow) {
  categorias_->salvarCategoria(CategoriaModel(QStringLiteral("Mercearia")), false);
  ProdutoModel p(QStringLiteral("78"), QStringLiteral("Feijão 1 kg"), 500, 900);
  p.categoriaId = categorias_->categoriasAtivas().value(0).id;
  ASSERT_TRUE(produtos_->salvarProduto(p, false));
  // Blanked by SQL after the save, so the row is known to lack these values whatever the save
  // filled in. The form will show defaults where the table has nothing, and those must not count
  // as changes made elsewhere.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET unidade = '', unidade_id = NULL, origem = '', "
                                  "origem_mercadoria_id = NULL, cfop_padrao = '', cfop_id = NULL, csosn_cst = '', "
                                  "tributacao_icms_id = NULL WHERE id = ?"),
                   {p.id});
  });
  abrir();
  screen_->abrirEdicao(*produtos_->repository().getById(p.id));
  QTRY_VERIFY(form() && form()->carregado());

  // another terminal's reprice, which writes the price alone
  guarda_.semVigiar([&] {
    // The version goes up with the price, so the row no longer has the version the form read.
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET preco_venda_centavos = 990, version = version + 1 WHERE id = ?"),
                   {p.id});
  });

  digitar("descricao", QStringLiteral("Feijao carioca 1 kg"));
  salvarPorTeclado();
  QTRY_VERIFY(popupProdutos());
  const QString msg = textoPopupProdutos();
  const QString marca = QStringLiteral("Mudou desde que o cadastro foi aberto: ");
  ASSERT_TRUE(msg.contains(marca)) << msg.toStdString();
  // Cuts out the text between the marker and the next full stop and compares it whole. If a
  // defaulted field such as the unit were listed beside the price, the texts would differ and the
  // check would fail.
  EXPECT_EQ(msg.section(marca, 1).section(QLatin1Char('.'), 0, 0), QStringLiteral("preço de venda"))
      << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("Nada foi gravado"))) << msg.toStdString();
  const QVariantMap guardado =
      linha(QStringLiteral("SELECT preco_venda_centavos, descricao, unidade FROM produtos WHERE id = ?"), {p.id});
  EXPECT_EQ(guardado.value("preco_venda_centavos").toLongLong(), 990);
  EXPECT_EQ(guardado.value("descricao").toString(), QStringLiteral("Feijão 1 kg"));
  // The unit is still empty, so the defaults the form filled in were not written by the refused
  // save either.
  EXPECT_EQ(guardado.value("unidade").toString(), QString());
}

TEST_F(ProdutosScreenTest, WeighingRulesRefuseOrAskBeforeSaving) {
  abrir();
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  digitar("descricao", QStringLiteral("Queijo"));
  digitar("precoVenda", QStringLiteral("4990"));
  escolherCategoria();

  // a scale-label product without its scale code
  form()->tocarPesagem(QStringLiteral("ETIQUETA_BALANCA"));
  ASSERT_TRUE(form()->campo(QStringLiteral("codigoBalanca")));
  QTest::qWait(20);
  saveScreenshot(secaoDoForm(form(), QStringLiteral("PESAGEM NO PDV")),
                 QStringLiteral("produto_form_pesagem_etiqueta"));
  form()->salvar();
  QTest::qWait(20);
  EXPECT_TRUE(screen_->mostrandoFormulario());
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")).value_or(0), 0);

  // weighed at the counter in units: asked, and "REVISAR UNIDADE" saves nothing
  form()->tocarPesagem(QStringLiteral("PESAR_NO_PDV"));
  // The field is taken out of the form with the choice that needed it, so looking it up now gives
  // null.
  EXPECT_FALSE(form()->campo(QStringLiteral("codigoBalanca")));
  // A new form starts in units, which does not suit a product weighed at the counter, so the
  // notice shows before any save.
  QTRY_VERIFY(visivel(form(), "avisoUnidadePesagem"));
  saveScreenshot(secaoDoForm(form(), QStringLiteral("PESAGEM NO PDV")), QStringLiteral("produto_form_pesagem_pdv"));
  form()->salvar();
  QTRY_VERIFY(popupProdutos());
  EXPECT_TRUE(textoPopupProdutos().startsWith(QStringLiteral("Orientação de Unidade de Venda | ")));
  // Closing the popup counts as not agreeing to the unit: the form stays open and the table stays
  // empty.
  fecharPopupsProdutos();
  QTest::qWait(20);
  EXPECT_TRUE(screen_->mostrandoFormulario());
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos")).value_or(0), 0);

  // in kilograms nothing is asked; the scale code typed before is not stored
  form()->atualizarUnidade(QStringLiteral("KG - Quilograma"));
  QTest::qWait(10);
  EXPECT_FALSE(visivel(form(), "avisoUnidadePesagem"));
  form()->salvar();
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  const QVariantMap r = linha(QStringLiteral("SELECT * FROM produtos"));
  EXPECT_EQ(r.value("tipo_pesagem").toString(), QStringLiteral("PESAR_NO_PDV"));
  EXPECT_EQ(r.value("unidade").toString(), QStringLiteral("KG"));
  EXPECT_TRUE(r.value("codigo_balanca").isNull());
}

// The weighing choice by keyboard alone: Tab from the last fiscal field reaches the first
// card, Space takes it, the rebuilt card keeps the focus and Tab goes on to the other one.
TEST_F(ProdutosScreenTest, TheWeighingChoiceIsReachedAndTakenByKeyboard) {
  abrir();
  // Tab moves the focus only in an active window, so the test stops here if the window cannot
  // become active.
  screen_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  AppTextField* gtin = form()->campo(QStringLiteral("gtinTributavel"));
  ASSERT_TRUE(gtin);
  gtin->input()->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), gtin->input());
  // Identifies the focused card by its accessible name, and is empty when the focus is elsewhere.
  // A pointer to the card would not do, as the cards are rebuilt when one is chosen.
  const auto cartaoComFoco = []() -> QString {
    QWidget* w = QApplication::focusWidget();
    return w && w->objectName() == QLatin1String("cartaoPesagem") ? w->accessibleName() : QString();
  };

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(cartaoComFoco(), QStringLiteral("PESAR_NO_PDV"))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  // Picks the scroll area that is visible, as the form can contain more than one with this name.
  QScrollBar* barra = nullptr;
  for (QScrollArea* a : form()->findChildren<QScrollArea*>(QStringLiteral("formScroll")))
    if (a->isVisible()) barra = a->verticalScrollBar();
  ASSERT_NE(barra, nullptr);
  QTest::qWait(300);  // the scroll to the card settles
  const int lugar = barra->value();
  // The page must have scrolled to reach the card. At position zero the later comparison could not
  // tell a page that stayed from one that jumped back to the top.
  ASSERT_GT(lugar, 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTRY_COMPARE(form()->estado().tipoPesagem, QStringLiteral("PESAR_NO_PDV"));
  // The focus is polled because the rebuilt card may receive it a little after the choice is
  // stored.
  QTRY_COMPARE(cartaoComFoco(), QStringLiteral("PESAR_NO_PDV"));
  QTest::qWait(300);
  // Forty pixels of leeway allow for a change in the page's height, while a return to the top
  // would still be noticed if the card lies further down.
  EXPECT_NEAR(barra->value(), lugar, 40) << "the page stays at the card";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(cartaoComFoco(), QStringLiteral("ETIQUETA_BALANCA"));
  // Return chooses a card just as Space did for the first one. This choice also brings in the
  // scale code field, and the focus must stay on the card even so.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTRY_COMPARE(form()->estado().tipoPesagem, QStringLiteral("ETIQUETA_BALANCA"));
  QTRY_VERIFY(form()->campo(QStringLiteral("codigoBalanca")));
  QTRY_COMPARE(cartaoComFoco(), QStringLiteral("ETIQUETA_BALANCA"));
}

TEST_F(ProdutosScreenTest, AProductWithSalesOffersOnlyInactivation) {
  const QString id = inserir(QStringLiteral("9"), QStringLiteral("Vendido"));
  // The sale is inserted before its item, which refers to it. The product is then held by one sold
  // item and cannot simply be deleted.
  guarda_.semVigiar([&] {
    db_->execute(
        QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                       "status) VALUES ('v1', 'v1', '2026-01-01T10:00:00Z', 250, 250, 'FINALIZADA')"));
  });
  guarda_.semVigiar([&] {
    db_->execute(QStringLiteral("INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
                                "quantidade, preco_unitario_centavos, total_centavos) VALUES ('vi1', 'v1', ?, '9', "
                                "'Vendido', 1, 250, 250)"),
                 {id});
  });
  abrir();
  screen_->abrirEdicao(*produtos_->repository().getById(id));
  QTRY_VERIFY(form() && form()->carregado());
  EXPECT_EQ(form()->rodape()->saveButton()->label(), QStringLiteral("Salvar Alterações"));
  form()->iniciarExclusao();
  QDialog* dlg = nullptr;
  // The macro evaluates the expression again until it is true, so the assignment inside it leaves
  // dlg pointing at the dialog that finally appeared.
  QTRY_VERIFY((dlg = dialogoProdutos<QDialog>("dialogoInativarProduto")));
  QStringList deps;
  for (QLabel* l : dlg->findChildren<QLabel*>(QStringLiteral("dependencia"))) deps << l->text();
  // Only the kinds of record that exist are listed: one line, for the single item sold.
  ASSERT_EQ(deps.size(), 1);
  EXPECT_EQ(deps.first(), QStringLiteral("1 item(ns) vendido(s)"));
  saveScreenshot(dlg, QStringLiteral("produto_dialogo_inativar"));
  auto* inativar = dlg->findChild<AppButton*>(QStringLiteral("botaoInativarProduto"));
  ASSERT_TRUE(inativar);
  QTest::mouseClick(inativar, Qt::LeftButton);
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  // The product is switched off but not marked as deleted, so the sale still has a product to
  // refer to.
  const QVariantMap r = linha(QStringLiteral("SELECT ativo, deletado_em FROM produtos WHERE id = ?"), {id});
  EXPECT_EQ(r.value("ativo").toInt(), 0);
  EXPECT_TRUE(r.value("deletado_em").isNull());
}

TEST_F(ProdutosScreenTest, AProductWithoutHistoryIsSoftDeletedAfterConfirming) {
  const QString id = inserir(QStringLiteral("10"), QStringLiteral("Sem Vendas"));
  abrir();
  screen_->abrirEdicao(*produtos_->repository().getById(id));
  QTRY_VERIFY(form() && form()->carregado());
  form()->iniciarExclusao();
  QDialog* dlg = nullptr;
  // Tries the object name first and the dialog's class second, so the dialog is found whichever
  // way it can be recognised. The lambda gives null when neither is visible, and the macro tries
  // again.
  QTRY_VERIFY((dlg = dialogoProdutos<QDialog>("confirmDeleteDialog")) || (dlg = [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                  if (auto* c = qobject_cast<ConfirmDeleteDialog*>(w); c && c->isVisible())
                    return static_cast<QDialog*>(c);
                return static_cast<QDialog*>(nullptr);
              }()));
  // The button is found by its label; if none reads "Excluir" the pointer stays null and the test
  // stops before clicking.
  AppButton* excluir = nullptr;
  for (AppButton* b : dlg->findChildren<AppButton*>())
    if (b->label() == QLatin1String("Excluir")) excluir = b;
  ASSERT_TRUE(excluir);
  QTest::mouseClick(excluir, Qt::LeftButton);
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  // The row must still exist with a deletion date. A row really removed would give an empty map,
  // read as null, and fail here.
  EXPECT_FALSE(
      linha(QStringLiteral("SELECT deletado_em FROM produtos WHERE id = ?"), {id}).value("deletado_em").isNull());
  // Although the row is only marked, the change goes to the outbox as a DELETE, which is how the
  // deletion is announced.
  bool exclusao = false;
  for (const auto& e : outbox_.entradas) exclusao = exclusao || (e.entity == "produtos" && e.operation == "DELETE");
  EXPECT_TRUE(exclusao);
}

TEST_F(ProdutosScreenTest, PackagingsAreAddedThroughTheDialogAndPricedFromTheRetailPrice) {
  abrir();
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  // The product's own barcode and retail price are typed before the packaging dialog opens, since
  // the dialog compares codes with the first and the grid prices from the second.
  digitar("codigoBarras", QStringLiteral("7891000100103"));
  digitar("precoVenda", QStringLiteral("1000"));
  form()->setTemGrade(true);
  form()->abrirEmbalagem();
  ProdutoEmbalagemDialog* d = nullptr;
  QTRY_VERIFY((d = dialogoProdutos<ProdutoEmbalagemDialog>("dialogoEmbalagem")));
  // A new packaging starts as a box of 12, and the price and factor checked below rest on that
  // quantity.
  EXPECT_EQ(d->tipo(), QStringLiteral("CX"));
  EXPECT_EQ(d->descricao()->text(), QStringLiteral("Caixa"));
  EXPECT_EQ(d->quantidade()->text(), QStringLiteral("12"));
  saveScreenshot(d, QStringLiteral("produto_dialogo_embalagem"));
  // the product's own barcode is refused, and the dialog stays
  d->codigoBarras()->setText(QStringLiteral("7891000100103"));
  d->salvar();
  QTRY_VERIFY(popupProdutos());
  EXPECT_EQ(
      textoPopupProdutos(),
      QStringLiteral("Código Duplicado | Este código de barras já está definido como o código principal do produto."));
  fecharPopupsProdutos();
  // Closing the popup also cancelled the packaging dialog under it, so the test waits for it to go
  // and opens a fresh one.
  QTRY_VERIFY((d = dialogoProdutos<ProdutoEmbalagemDialog>("dialogoEmbalagem")) == nullptr);
  form()->abrirEmbalagem();
  QTRY_VERIFY((d = dialogoProdutos<ProdutoEmbalagemDialog>("dialogoEmbalagem")));
  // The code is different from the product's own, so it is accepted, and the spaces around it are
  // dropped.
  d->codigoBarras()->setText(QStringLiteral(" 17891000100100 "));
  d->salvar();
  QTRY_COMPARE(form()->estado().embalagens.size(), 1);
  EXPECT_EQ(form()->estado().embalagens.first().codigoBarras, QStringLiteral("17891000100100"));
  auto* valor = form()->findChild<QLabel*>(QStringLiteral("valorEmbalagem0"));
  ASSERT_TRUE(valor);
  // Twelve units at 1000 centavos make 12000, shown as R$ 120,00. The test typed no price for the
  // packaging.
  EXPECT_EQ(valor->text(), QStringLiteral("R$ 120,00"));
  EXPECT_EQ(form()->findChild<QLabel*>(QStringLiteral("fatorEmbalagem0"))->text(), QStringLiteral("12 UN"));
  QTest::qWait(20);
  saveScreenshot(secaoDoForm(form(), QStringLiteral("GRADE DE EMBALAGENS")), QStringLiteral("produto_form_grade"));
}

// A barcode whose check digit is wrong is warned about under its field and in the packaging
// grid, and the product is still saved with the codes as typed.
TEST_F(ProdutosScreenTest, AWrongEanCheckDigitIsWarnedAndTheSaveGoesThrough) {
  abrir();
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  // Gives the text only if the label has not been hidden inside the form, so an old message left
  // in a hidden label reads as none.
  const auto mensagem = [this](const char* campo) {
    auto* msg = form()->campo(QString::fromLatin1(campo))->findChild<QLabel*>(QStringLiteral("fieldMessage"));
    return msg && msg->isVisibleTo(form()) ? msg->text() : QString();
  };
  // For 789100000008 the weights 1 and 3 alternate: 7 + 24 + 9 + 3 + 24 = 67, and 3 more reach 70.
  // The check digit should be 3, and the code ends in 4.
  digitar("codigoBarras", QStringLiteral("7891000000084"));
  EXPECT_TRUE(mensagem("codigoBarras").contains(QStringLiteral("EAN-13 (esperado: 3, informado: 4)")))
      << mensagem("codigoBarras").toStdString();
  saveScreenshot(form(), QStringLiteral("produto_form_aviso_ean"));
  // The right digit takes the warning away at once. The wrong code is then typed again, because
  // that is the one the save must accept.
  digitar("codigoBarras", QStringLiteral("7891000000083"));
  EXPECT_EQ(mensagem("codigoBarras"), QString());
  digitar("codigoBarras", QStringLiteral("7891000000084"));
  digitar("descricao", QStringLiteral("Biscoito Maria"));
  digitar("precoVenda", QStringLiteral("450"));
  escolherCategoria();
  form()->setTemGrade(true);
  form()->abrirEmbalagem();
  ProdutoEmbalagemDialog* d = nullptr;
  QTRY_VERIFY((d = dialogoProdutos<ProdutoEmbalagemDialog>("dialogoEmbalagem")));
  d->codigoBarras()->input()->setFocus();
  // With 14 digits the weights start at 3: for 1789100000000 they give 3 + 7 + 24 + 9 + 3 = 46, so
  // the check digit should be 4 and not 0.
  QTest::keyClicks(d->codigoBarras()->input(), QStringLiteral("17891000000000"));
  auto* nota = d->codigoBarras()->findChild<QLabel*>(QStringLiteral("fieldMessage"));
  ASSERT_TRUE(nota);
  EXPECT_TRUE(nota->text().contains(QStringLiteral("GTIN-14 (esperado: 4, informado: 0)")))
      << nota->text().toStdString();
  d->salvar();
  QTRY_COMPARE(form()->estado().embalagens.size(), 1);
  auto* codigo = form()->findChild<QLabel*>(QStringLiteral("codigoEmbalagem0"));
  ASSERT_TRUE(codigo);
  // In the grid the warning is in the code label's tooltip, so the dialog's note is not lost once
  // it closes.
  EXPECT_TRUE(codigo->toolTip().contains(QStringLiteral("GTIN-14"))) << codigo->toolTip().toStdString();
  // Longer than the 400 ms in which a repeated save is ignored.
  QTest::qWait(450);
  salvarPorTeclado();
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  const QVariantMap r = linha(QStringLiteral("SELECT * FROM produtos WHERE descricao = 'Biscoito Maria'"));
  EXPECT_EQ(r.value("codigo_barras").toString(), QStringLiteral("7891000000084"));
  // Both codes are stored exactly as typed, wrong digit included: the warning corrects nothing and
  // stops nothing.
  EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produto_embalagens WHERE codigo_barras = "
                                              "'17891000000000'"))
                .value_or(-1),
            1);
}

TEST_F(ProdutosScreenTest, APublicLookupFillsTheFormAndKeepsAPhotoAlreadyThere) {
  categorias_->salvarCategoria(CategoriaModel(QStringLiteral("alimentos")), false);
  // The scripted product points to a picture on the same local server, so one look-up exercises
  // both the text and the photo download.
  PublicLookupServer::Resposta foto;
  foto.body = png();
  foto.contentType = "image/png";
  server_.script(QStringLiteral("GET"), QStringLiteral("/img/b.png"), foto);
  PublicLookupServer::Resposta json;
  json.contentType = "application/json";
  json.body =
      "{\"status\":1,\"product\":{\"product_name_pt\":\"Biscoito Recheado\",\"brands\":\"Bauducco\","
      "\"quantity\":\"140 g\",\"image_url\":\"" +
      (server_.baseUrl() + QStringLiteral("/img/b.png")).toUtf8() + "\"}}";
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"), json);
  abrir();
  QTRY_VERIFY(!categorias_->categorias().isEmpty());
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());

  // six digits among other characters: no look-up
  digitar("codigoBarras", QStringLiteral("12-34-56"));
  form()->buscarDadosPublicos();
  QTRY_VERIFY(popupProdutos());
  EXPECT_TRUE(textoPopupProdutos().startsWith(QStringLiteral("Código Inválido | ")));
  fecharPopupsProdutos();
  // The code is refused before any request leaves the form: the server has received nothing at
  // all.
  EXPECT_TRUE(server_.pedidos().isEmpty());

  // The spaces are dropped before the query, as the scripted path has the thirteen digits without
  // them.
  digitar("codigoBarras", QStringLiteral("789 1000 100 103"));
  form()->buscarDadosPublicos();
  EXPECT_TRUE(form()->consultando());
  QTRY_VERIFY_WITH_TIMEOUT(!form()->consultando(), 15000);
  // Name, brand and quantity are joined into one description, with "140 g" becoming "140 G". The
  // category is the existing one, chosen by the look-up and not by the test.
  EXPECT_EQ(form()->estado().descricao, QStringLiteral("Biscoito Recheado Bauducco 140 G"));
  EXPECT_EQ(form()->estado().unidade, QStringLiteral("PCT - Pacote"));
  EXPECT_EQ(form()->estado().categoriaId, categorias_->categorias().first().id);
  // The picture is fetched apart from the text, so it can still be on its way when the look-up
  // reports itself finished. It gets its own wait.
  QTRY_VERIFY_WITH_TIMEOUT(form()->fotoEmPreparo().has_value(), 10000);
  EXPECT_TRUE(QFile::exists(form()->fotoEmPreparo()->tempPath));
  saveScreenshot(form(), QStringLiteral("produto_form_consulta_publica"));

  // an existing photo stays
  const QString id = inserir(QStringLiteral("77"), QStringLiteral("Com Foto"));
  // Only the path is set and no file is put there: having a path is enough for the product to
  // count as having a photo.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET foto_path = 'products/ab/foto.jpg' WHERE id = ?"), {id});
  });
  screen_->abrirEdicao(*produtos_->repository().getById(id));
  // The previous form was loaded too, so the test also asks for editing mode, which only the new
  // form is in.
  QTRY_VERIFY(form() && form()->carregado() && form()->editando());
  digitar("codigoBarras", QStringLiteral("7891000100103"));
  // Forgets the requests of the first look-up, which did fetch the picture. The empty list at the
  // end then speaks for this look-up alone.
  server_.limparPedidos();
  form()->buscarDadosPublicos();
  QTRY_VERIFY_WITH_TIMEOUT(!form()->consultando(), 15000);
  EXPECT_EQ(form()->estado().descricao, QStringLiteral("Biscoito Recheado Bauducco 140 G"));
  // Gives a late picture request time to show up, as a check made at once could pass before it was
  // sent.
  QTest::qWait(50);
  EXPECT_EQ(form()->estado().fotoPath, QStringLiteral("products/ab/foto.jpg"));
  EXPECT_FALSE(form()->fotoEmPreparo());
  EXPECT_TRUE(server_.pedidos(QStringLiteral("/img/b.png")).isEmpty());
}

TEST_F(ProdutosScreenTest, AStagedPhotoIsStoredOnSaveAndDiscardedOnCancel) {
  QFile arquivo(dir_.filePath("foto.png"));
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  arquivo.write(png(320, 240));
  arquivo.close();
  QFile corrompido(dir_.filePath("ruim.png"));
  ASSERT_TRUE(corrompido.open(QIODevice::WriteOnly));
  // The file starts with the PNG signature but has plain text after it, so it passes for a PNG by
  // name and by its first bytes and fails only when decoded.
  corrompido.write("\x89PNG\r\n\x1a\n isto nao e uma imagem");
  corrompido.close();
  abrir();

  // chosen and left without saving: its temporary files go with the form
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  // The file picker returns whatever this member holds when it is called, so it must be set before
  // each choice.
  arquivoEscolhido_ = arquivo.fileName();
  form()->selecionarFoto();
  ASSERT_TRUE(form()->fotoEmPreparo());
  // The path is copied because the form, and what it knows of the staged photo, is gone by the
  // time the file is checked again.
  const QString temporaria = form()->fotoEmPreparo()->tempPath;
  EXPECT_TRUE(QFile::exists(temporaria));
  // an unusable file: the message, and the staged photo stays as it was
  arquivoEscolhido_ = corrompido.fileName();
  form()->selecionarFoto();
  QTRY_VERIFY(popupProdutos());
  EXPECT_EQ(textoPopupProdutos(), QStringLiteral("Imagem Inválida | Não foi possível usar esta imagem."));
  fecharPopupsProdutos();
  ASSERT_TRUE(form()->fotoEmPreparo());
  // The same path as before shows that the failed choice neither replaced nor removed the staged
  // photo.
  EXPECT_EQ(form()->fotoEmPreparo()->tempPath, temporaria);
  EXPECT_TRUE(QFile::exists(temporaria));
  saveScreenshot(form(), QStringLiteral("produto_form_foto"));
  QTest::keyClick(form()->campo(QStringLiteral("descricao"))->input(), Qt::Key_Escape);
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  // Polled, since the temporary file may be removed a moment after the form has left the screen.
  QTRY_VERIFY(!QFile::exists(temporaria));

  // chosen and saved: moved into the products folder with its image record
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  // The same source file is used again: staging it and leaving the form took away the temporary
  // copy, not the user's own file.
  arquivoEscolhido_ = arquivo.fileName();
  form()->selecionarFoto();
  ASSERT_TRUE(form()->fotoEmPreparo());
  digitar("descricao", QStringLiteral("Com Foto"));
  digitar("precoVenda", QStringLiteral("100"));
  escolherCategoria();
  form()->salvar();
  QTRY_VERIFY(!screen_->mostrandoFormulario());
  const QVariantMap p = linha(QStringLiteral("SELECT id, foto_path FROM produtos WHERE descricao = 'Com Foto'"));
  // The stored path is relative and starts at the products folder, no longer at the temporary one.
  EXPECT_TRUE(p.value("foto_path").toString().startsWith(QStringLiteral("products/")));
  const QVariantMap img = linha(QStringLiteral("SELECT * FROM product_images WHERE product_id = ?"), {p.value("id")});
  // The path is kept in two tables, and both must name the same file; the only photo is also the
  // primary one.
  EXPECT_EQ(img.value("relative_path").toString(), p.value("foto_path").toString());
  EXPECT_EQ(img.value("is_primary").toInt(), 1);
}

TEST_F(ProdutosScreenTest, AWebPictureChosenByDoubleClickIsStaged) {
  PublicLookupServer::Resposta foto;
  foto.body = png(200, 200);
  foto.contentType = "image/png";
  server_.script(QStringLiteral("GET"), QStringLiteral("/img/a.png"), foto);
  server_.script(QStringLiteral("GET"), QStringLiteral("/img/b.png"), foto);
  QStringList termos;
  // The image search is replaced before the screen is built, because the screen takes its
  // dependencies when constructed. That is why this test does not use abrir().
  ProdutosDependencias d = deps();
  const QString base = server_.baseUrl();
  d.buscarImagens = [&termos, base](const QString& termo, int pagina) {
    termos << termo;
    // Any page after the first is empty, so the search ends with two results. The list of terms
    // checked below also shows that it was called just once.
    if (pagina > 1) return QList<ImageSearchResult>{};
    return QList<ImageSearchResult>{{base + QStringLiteral("/img/a.png"), std::nullopt, QStringLiteral("Café")},
                                    {base + QStringLiteral("/img/b.png"), std::nullopt, QString()}};
  };
  screen_ = std::make_unique<ProdutosScreen>(d);
  screen_->resize(1366, 860);
  screen_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  screen_->abrirNovo();
  QTRY_VERIFY(form() && form()->carregado());
  form()->campo(QStringLiteral("descricao"))->setText(QStringLiteral("Café Torrado"));
  form()->buscarFotoWeb();
  ProdutoImagemWebDialog* dlg = nullptr;
  QTRY_VERIFY((dlg = dialogoProdutos<ProdutoImagemWebDialog>("dialogoImagemWeb")));
  // the description is searched at once
  QTRY_COMPARE(dlg->resultados().size(), 2);
  EXPECT_EQ(termos, QStringList{QStringLiteral("Café Torrado")});
  // The second result came without a title, and its tile falls back to "Produto".
  EXPECT_EQ(dlg->grade()->item(1)->text(), QStringLiteral("Produto"));
  QTest::qWait(300);
  saveScreenshot(dlg, QStringLiteral("produto_dialogo_imagem_web"));
  // a double click on the first tile
  dlg->grade()->setCurrentRow(0);
  // The signal is emitted directly, which spares the test from working out where the tile is
  // drawn.
  emit dlg->grade()->itemDoubleClicked(dlg->grade()->item(0));
  QTRY_VERIFY(!dialogoProdutos<ProdutoImagemWebDialog>("dialogoImagemWeb"));
  // The dialog closes before the photo is ready, so the download has its own, longer wait.
  QTRY_VERIFY_WITH_TIMEOUT(form()->fotoEmPreparo().has_value(), 10000);
  ASSERT_TRUE(form()->fotoEmPreparo());
  EXPECT_TRUE(QFile::exists(form()->fotoEmPreparo()->tempPath));
  EXPECT_FALSE(server_.pedidos(QStringLiteral("/img/a.png")).isEmpty());
}

// The tax-reform section resolves the product's profile through its NCM rule, shows the
// official suggestions for its NCM, and "Usar" makes the suggested classification the
// product's exception, creating its profile once.
TEST_F(ProdutosScreenTest, TheTaxReformSectionResolvesSuggestsAndAppliesAClassification) {
  // This setting is static and shared by the whole process, so it is given the official table from
  // the source tree here and put back to empty at the end of the test.
  RtcClassificacaoService::definirArquivoBaseEmbutida(
      QStringLiteral(BALCORA_SOURCE_DIR "/assets/fiscal/rtc_tabelas_oficiais.json"));
  IbsCbsRepository repo(db_);
  PerfilFiscalIbsCbsModel integral =
      PerfilFiscalIbsCbsModel::novo(QStringLiteral("INTEGRAL"), QStringLiteral("Integral"), QString(),
                                    QStringLiteral("000"), QStringLiteral("000001"));
  {
    const auto preparo = preparoDoTeste();
    repo.salvarPerfil(integral);
  }
  {
    const auto preparo = preparoDoTeste();
    // The rule is stored with plain digits while the product below has dots in its code. The two
    // must still match for the profile to be inherited.
    repo.aplicarRegraEmLote(QStringLiteral("10063021"), integral.id);
  }
  ProdutoModel p(QStringLiteral("77"), QStringLiteral("Arroz Tipo 1"), 100, 2500);
  p.ncm = QStringLiteral("1006.30.21");
  ASSERT_TRUE(produtos_->salvarProduto(p, false));
  abrir();
  screen_->abrirEdicao(p);
  ASSERT_TRUE(form());
  QTRY_VERIFY(form()->carregado());
  auto chip = [this] {
    auto* l = form()->findChild<QLabel*>(QStringLiteral("origemRegra"));
    return l ? l->text() : QString();
  };
  // At first the classification comes from the NCM rule. The label later changes to the product's
  // own rule, which shows that the exception has taken over.
  QTRY_COMPARE(chip(), QStringLiteral("Herdado da regra do NCM 1006.30.21"));
  QTRY_VERIFY(form()->findChild<QFrame*>(QStringLiteral("cartaoClassificacaoRtc")));
  // Suggestions are named after their classification code, so the test can ask for one directly,
  // without depending on their order.
  EXPECT_TRUE(form()->findChild<QFrame*>(QStringLiteral("sugestaoRtc_200003")));
  EXPECT_TRUE(form()->findChild<QLabel*>(QStringLiteral("emUsoRtc")));  // 000001 is the one in use
  auto* titulo = form()->findChild<QLabel*>(QStringLiteral("tituloClassificacaoRtc"));
  ASSERT_TRUE(titulo);
  EXPECT_TRUE(titulo->text().contains(QStringLiteral("Este NCM pode ter alíquota zero")))
      << titulo->text().toStdString();
  if (QWidget* s = secaoDoForm(form(), QStringLiteral("REFORMA TRIBUTÁRIA (IBS / CBS)")))
    saveScreenshot(s, QStringLiteral("produto_form_reforma_sugestao"));
  // The flour notice belongs to heading 1102 alone and must not appear for this rice, whose code
  // starts with 1006.
  EXPECT_FALSE(form()->findChild<QLabel*>(QStringLiteral("avisoFarinhaRtc")));

  auto* usar = form()->findChild<AppButton*>(QStringLiteral("usarRtc_200003"));
  ASSERT_TRUE(usar);
  QTest::mouseClick(usar, Qt::LeftButton);
  QTRY_COMPARE(chip(), QStringLiteral("Regra específica do produto: Arroz Tipo 1"));
  EXPECT_TRUE(form()->estado().usarRegraEspecifica);
  // No profile with this classification was added by the test, so the single row is the one made
  // by "Usar". Two rows would mean that it had been created twice.
  const auto criados = db_->rawQuery(
      QStringLiteral("SELECT id, cst_ibscbs, percentual_reducao_cbs FROM perfis_fiscais_ibscbs WHERE cclass_trib = "
                     "'200003'"));
  ASSERT_EQ(criados.size(), 1);
  // The form already refers to the new profile, though the product itself has not been saved yet.
  EXPECT_EQ(form()->estado().perfilIbscbsId, std::optional<QString>(criados[0].value("id").toString()));
  EXPECT_EQ(criados[0].value("cst_ibscbs").toString(), QStringLiteral("200"));
  EXPECT_DOUBLE_EQ(criados[0].value("percentual_reducao_cbs").toDouble(), 100);
  QTRY_VERIFY(form()->findChild<AppDropdown*>(QStringLiteral("perfilExcecaoIbsCbs")));
  if (QWidget* s = secaoDoForm(form(), QStringLiteral("REFORMA TRIBUTÁRIA (IBS / CBS)")))
    saveScreenshot(s, QStringLiteral("produto_form_reforma_aplicada"));
  RtcClassificacaoService::definirArquivoBaseEmbutida({});
}

// Flours of heading 1102 are classified by what they are made of: the section says the product's profile
// decides.
TEST_F(ProdutosScreenTest, AFlourOfHeading1102SaysTheProductsProfileDecides) {
  RtcClassificacaoService::definirArquivoBaseEmbutida(
      QStringLiteral(BALCORA_SOURCE_DIR "/assets/fiscal/rtc_tabelas_oficiais.json"));
  ProdutoModel p(QStringLiteral("78"), QStringLiteral("Farinha de Centeio"), 100, 900);
  // The heading is the first four digits, 1102. No rule is added for this code, so no profile is
  // inherited from one.
  p.ncm = QStringLiteral("1102.90.00");
  ASSERT_TRUE(produtos_->salvarProduto(p, false));
  abrir();
  screen_->abrirEdicao(p);
  ASSERT_TRUE(form());
  QTRY_VERIFY(form()->carregado());
  // The notice is polled, because the tax section may be filled after the form reports that it has
  // loaded.
  QTRY_VERIFY(form()->findChild<QLabel*>(QStringLiteral("avisoFarinhaRtc")));
  EXPECT_EQ(
      form()->findChild<QLabel*>(QStringLiteral("avisoFarinhaRtc"))->text(),
      QStringLiteral("A classificação da reforma para farinhas (NCM 1102) depende do produto: escolha o perfil no "
                     "cadastro."));
  // both annexes name the code: both classifications are offered
  EXPECT_TRUE(form()->findChild<QFrame*>(QStringLiteral("sugestaoRtc_200003")));
  EXPECT_TRUE(form()->findChild<QFrame*>(QStringLiteral("sugestaoRtc_200034")));
  RtcClassificacaoService::definirArquivoBaseEmbutida({});
}

}  // namespace
