// The purchasing screens on a real SQLite file: suppliers with the public look-ups on local
// stand-ins, the order form and its item entry, the goods receipt, the links dialog, the
// main menu's entries and the origin banner; screenshots are written beside the build.
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/widgets/app_toast.h"
#include "doubles/cep_test_server.h"
#include "doubles/cnpj_public_services.h"
#include "providers/compra_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "providers/sugestao_compra_provider.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/sugestao_compra_repository.h"
#include "screens/compras/compra_configuracoes_screen.h"
#include "screens/compras/compras_telas.h"
#include "screens/compras/fornecedor_form_page.h"
#include "screens/compras/fornecedores_screen.h"
#include "screens/compras/pedido_compra_detalhe_screen.h"
#include "screens/compras/pedido_compra_form_screen.h"
#include "screens/compras/pedidos_compra_screen.h"
#include "screens/compras/produto_fornecedor_screen.h"
#include "screens/compras/recebimento_mercadoria_screen.h"
#include "screens/compras/sugestao_compra_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "services/clientes/cep_service.h"
#include "services/compras/sugestao_compra_service.h"
#include "services/empresa/receita_ws_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/origin/origin_reference_banner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using CsServico = CnpjPublicServices::Servico;

// Returns the first visible top-level widget named BlurredPopup, or null when none is shown. The
// helpers below call it anew each time instead of keeping the pointer, because a popup may be gone
// after the event loop has run.
QWidget* csPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

// Gives an empty string both when no popup is open and when the popup has no title label. A
// comparison with an expected title therefore also proves that a popup is on screen.
QString csTitulo() {
  QWidget* p = csPopup();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}

// Dismisses popups one at a time, so that one opened on top of another, or in answer to the first
// closing, is dealt with too. The ten turns are a bound: a popup that refuses to close costs about
// 50 ms instead of hanging the test.
void csFechar() {
  for (int i = 0; i < 10; ++i) {
    QWidget* p = csPopup();
    if (!p) break;
    // Leaves through the dialog's cancelling path, so no button of the popup is taken as pressed.
    // A popup that is not a QDialog is only waited for.
    if (auto* d = qobject_cast<QDialog*>(p)) d->reject();
    QTest::qWait(5);
  }
}

// The same search by any object name. It serves both ways in the tests: to get hold of a dialog
// and, by its null, to show that the dialog did not open.
QWidget* csTopo(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(nome) && w->isVisible()) return w;
  return nullptr;
}

// Runs the event loop in steps of 10 ms until the condition holds or the time is spent, 500 steps
// with the default of 5000. The condition is called once more for the result, so it must give the
// same answer when asked again after turning true.
template <typename F>
bool csEsperar(F cond, int ms = 5000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// Matches the exact label and takes visible buttons only, so one with the same label on a hidden
// page is not returned. A null root gives null, which lets the result of csPopup() or csTopo() be
// passed straight in.
AppButton* csBotao(QWidget* raiz, const QString& rotulo) {
  if (!raiz) return nullptr;
  for (AppButton* b : raiz->findChildren<AppButton*>())
    if (b->label() == rotulo && b->isVisible()) return b;
  return nullptr;
}

// The body served for a successful company look-up. The tests compare the legal name, the trade
// name and the street number literally, so a change here has to be carried into those
// expectations. The number is masked here, while the look-up is registered under its 14 digits.
const QByteArray kCsEmpresa = R"({"status":"OK","cnpj":"11.222.333/0001-81","nome":"DISTRIBUIDORA PAULISTA LTDA",
  "fantasia":"Paulista Bebidas","email":"vendas@paulista.com.br","telefone":"(11) 3222-1111","cep":"01310-100",
  "logradouro":"Av. Industrial","numero":"100","municipio":"São Paulo","uf":"SP","situacao":"ATIVA"})";

// Gives each test its own database file in a temporary folder, real repositories and providers
// over it, and local servers for the two look-ups. The screens receive plain pointers to the
// providers, so a screen has to be gone before TearDown releases them; the tests keep theirs as
// locals for that reason.
class ComprasScreensTest : public ::testing::Test {
 protected:
  // Armed in SetUp and checked in TearDown, between the release of the providers and the closing
  // of the database. Rows a test writes as preparation are wrapped in preparoDoTeste(), which sets
  // them apart from what the screens write.
  GuardaDoTeste guarda_;
  // The order matters: the database copy comes first, then the guard, then the repositories over
  // the open database, and last the servers, whose addresses are handed to the services only once
  // they run.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Has to come before the first call to DatabaseHelper's database(), because the guard, the
    // repositories and the screens then share the connection that call gives.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db = DatabaseHelper::instance().database();
    // One outbox is passed to all the repositories built here, so what suppliers, orders,
    // receipts, settings, links and products write goes through the same port.
    OutboxPort& outbox = SyncOutboxPort::padrao();
    fornecedores_ = std::make_unique<FornecedorProvider>(std::make_shared<FornecedorRepository>(db, outbox));
    CompraProvider::Dependencias d;
    d.pedidos = std::make_shared<PedidoCompraRepository>(db, outbox);
    d.recebimentos = std::make_shared<PedidoCompraRecebimentoRepository>(db, outbox);
    d.configuracao = std::make_shared<CompraConfiguracaoRepository>(db, outbox);
    d.vinculos = std::make_shared<ProdutoFornecedorRepository>(db, outbox);
    compras_ = std::make_unique<CompraProvider>(d);
    produtos_ = std::make_unique<ProdutoProvider>(std::make_shared<ProdutoRepository>(outbox));
    cep_.addCep(QStringLiteral("01310100"),
                {QStringLiteral("Avenida Paulista"), QStringLiteral("Bela Vista"), QStringLiteral("São Paulo"),
                 QStringLiteral("SP"), QStringLiteral("3550308")});
    cep_.start();
    cnpj_.start();
    // ReceitaWsService is a single instance for the whole process, so these options would outlive
    // the test; TearDown sets the default ones again. The two addresses are the primary service
    // and the fallback.
    ReceitaWsService::instance().setOpcoes(
        {cnpj_.baseUrl(CsServico::primario), cnpj_.baseUrl(CsServico::fallback), {}, 2000, 2000});
  }
  // Takes things down from the outside in: windows first, then the servers, the providers the
  // windows pointed to, the guard's check and the database at the end. Closing the database
  // earlier would leave the steps before it without one.
  void TearDown() override {
    csFechar();
    // Closes what a test left open apart from the popups, which csFechar() has already handled.
    // The short wait after it lets closings that go through the event loop finish while the
    // providers still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() != QLatin1String("BlurredPopup")) w->close();
    QTest::qWait(10);
    ReceitaWsService::instance().setOpcoes({});
    cnpj_.stop();
    cep_.stop();
    // The providers hold the repositories, and these were given the shared database. They are
    // released before the fixture drops its own reference and the helper closes the file.
    produtos_.reset();
    compras_.reset();
    fornecedores_.reset();
    guarda_.verificar();
    db.reset();
    DatabaseHelper::instance().close();
  }

  // Builds the dependencies afresh on each call, with pointers to providers the fixture keeps
  // owning. The suggestion provider is left unset here; the tests that need one make it and add it
  // to their copy.
  ComprasDependencias deps() {
    ComprasDependencias d;
    d.fornecedores = fornecedores_.get();
    d.compras = compras_.get();
    d.produtos = produtos_.get();
    // The address is copied into the function, so a screen goes on asking the same address after
    // cep_ is stopped. The test of the unreachable postal code service depends on that.
    const QString base = cep_.baseUrl();
    d.cepBaseUrl = [base] { return base; };
    d.cepTimeout = [] { return 2; };
    // Counts the times a screen asks to be left. The tests read a rise of one as a successful
    // confirmation and an unchanged count as a form that stayed open.
    d.onVoltar = [this] { ++voltas_; };
    return d;
  }

  // Stores a supplier with only a name and the given id, then reloads the provider, since porId()
  // and the screens read its list and not the table. The preparation scope ends before the reload,
  // so it covers the insert alone.
  QString fornecedor(const QString& nome, const QString& id) {
    FornecedorModel f(nome, id);
    {
      const auto preparo = preparoDoTeste();
      FornecedorRepository(db, SyncOutboxPort::padrao()).insert(f);
    }
    fornecedores_->carregarFornecedores();
    return id;
  }

  // Writes the product row straight into the table, past the repository and the provider. A test
  // that needs the product in ProdutoProvider's list has to call carregarProdutos() afterwards.
  // The code is the id in capitals and the sale price twice the cost: "leite" at 450 becomes
  // LEITE, sold at 900. The default stock of 10 lies above the default minimum of 2.
  void produto(const QString& id, const QString& descricao, qint64 custo, double estoque = 10, double minimo = 2,
               const std::optional<QString>& fornecedorId = std::nullopt) {
    QVariantMap r{{"id", id},
                  {"codigo_interno", id.toUpper()},
                  {"descricao", descricao},
                  {"preco_venda_centavos", custo * 2},
                  {"preco_custo_centavos", custo},
                  {"estoque", estoque},
                  {"estoque_minimo", minimo},
                  {"ativo", 1},
                  {"unidade", "UN"},
                  {"criado_em", "2026-01-01T00:00:00.000Z"},
                  {"atualizado_em", "2026-01-01T00:00:00.000Z"}};
    // Without a supplier the column is left out of the insert altogether, so the table's own
    // default applies.
    if (fornecedorId) r.insert("fornecedor_id", *fornecedorId);
    {
      const auto preparo = preparoDoTeste();
      db->insert(QStringLiteral("produtos"), r);
    }
  }

  // Looks in the provider's loaded list, not in the database. For an unknown id it returns a newly
  // made model instead of failing, so a caller that is unsure compares the id of the result with
  // the one asked for.
  FornecedorModel porId(const QString& id) const {
    for (const FornecedorModel& f : fornecedores_->fornecedores())
      if (f.id == id) return f;
    return FornecedorModel();
  }

  // Reads the first value of the query as an integer. A query that gives none yields -1, which
  // cannot be mistaken for an expected count of 0. Quantities and stocks stored as decimals are
  // cast to INTEGER in the SQL by the callers.
  qint64 contar(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }

  // Replaces a field's content through key events, so the form sees them as it sees a user typing;
  // the tests about typed and untouched fields rest on this. An empty text leaves the field
  // cleared, since the Backspace has already removed the selection.
  void digitar(AppTextField* f, const QString& texto) {
    f->input()->setFocus();
    f->input()->selectAll();
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    QTest::keyClicks(f->input(), texto);
  }

  QString png(const char* nome) const { return QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(nome); }

  // The folder is removed when the fixture object is destroyed, which happens after TearDown has
  // closed the database file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  std::unique_ptr<FornecedorProvider> fornecedores_;
  std::unique_ptr<CompraProvider> compras_;
  std::unique_ptr<ProdutoProvider> produtos_;
  CepTestServer cep_;
  CnpjPublicServices cnpj_;
  // Nothing sets it back within a test, so a test that confirms more than once notes the value
  // first and compares with that.
  int voltas_ = 0;
  AppliedTheme theme_;
};

// Goes through three suppliers on one screen: one filled by the company look-up, one typed by hand
// after the look-up is refused and completed by the postal code, and one with nothing but a name.
// The last two are saved and read back from the table.
TEST_F(ComprasScreensTest, SupplierFormFillsFromTheLookUpsAndSavesByHandWhenTheyFail) {
  // Only the primary service gets an answer, and only for this number. Any other number finds
  // nothing prepared in either service, which is how the refusal further down comes about.
  cnpj_.responder(CsServico::primario, QStringLiteral("11222333000181"), {200, kCsEmpresa});
  FornecedoresScreen s(deps());
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  FornecedorFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  // a new supplier shows no place: one not typed is not stored
  EXPECT_TRUE(f->estado().estadoSigla.isEmpty());
  EXPECT_TRUE(f->estado().cidadeNome.isEmpty());
  EXPECT_TRUE(f->cidadeEstado()->estado()->siglaMostrada().isEmpty());

  // 13 characters start nothing; the 14th fills the supplier
  digitar(f->campo(QStringLiteral("doc")), QStringLiteral("1122233300018"));
  // Gives a look-up the time to start, so the two checks after it would notice one that began too
  // early.
  QTest::qWait(30);
  EXPECT_FALSE(f->buscandoCnpj());
  EXPECT_TRUE(cnpj_.pedidos().isEmpty());
  // Types into the input directly because digitar() would first clear the field. One more key on
  // top of the 13 characters makes the 14 that start the look-up.
  QTest::keyClicks(f->campo(QStringLiteral("doc"))->input(), QStringLiteral("1"));
  ASSERT_TRUE(csEsperar([f] { return f->estado().razao == QLatin1String("DISTRIBUIDORA PAULISTA LTDA"); }));
  EXPECT_EQ(f->estado().fantasia, QStringLiteral("Paulista Bebidas"));
  csFechar();
  QTest::qWait(50);  // the rebuilt page shows on the next pass of the event loop
  EXPECT_TRUE(s.grab().save(png("fornecedor_form.png")));

  // a lettered CNPJ reaches the service with its letters; the refusal leaves what was typed
  s.abrirFormulario(std::nullopt);
  // The pointer is taken again after the second opening, so that it refers to the form now shown.
  f = s.formulario();
  digitar(f->campo(QStringLiteral("razao")), QStringLiteral("Importadora Letras"));
  digitar(f->campo(QStringLiteral("contato")), QStringLiteral("Marta"));
  digitar(f->campo(QStringLiteral("doc")), QStringLiteral("12ABC34501DE35"));
  // The list of requests is not emptied between the look-ups. The first one, answered by the
  // primary service, accounts for one request; the lettered number then asks the primary and the
  // fallback, which brings the count to 3.
  ASSERT_TRUE(csEsperar([this] { return cnpj_.pedidos().size() >= 3; }));
  ASSERT_TRUE(csEsperar([f] { return !f->buscandoCnpj(); }));
  // Leaves time for a popup to appear, since the next check wants none and would pass too soon
  // without the wait.
  QTest::qWait(20);
  EXPECT_EQ(csPopup(), nullptr);  // said under the field, not in a window over what is typed next
  // The path of the last request must still hold the letters. Reducing the document to its digits,
  // as is done for a phone number, would ask for a different and shorter number.
  EXPECT_TRUE(cnpj_.pedidos().last().path.contains(QStringLiteral("12ABC34501DE35")));
  csFechar();
  EXPECT_EQ(f->estado().razao, QStringLiteral("Importadora Letras"));
  EXPECT_EQ(f->estado().contato, QStringLiteral("Marta"));

  // the postal code fills the address
  digitar(f->campo(QStringLiteral("cep")), QStringLiteral("01310100"));
  ASSERT_TRUE(csEsperar([f] { return f->estado().rua == QLatin1String("Avenida Paulista"); }));
  EXPECT_EQ(f->estado().bairro, QStringLiteral("Bela Vista"));
  f->salvar();
  csFechar();
  const DbRows r = db->rawQuery(QStringLiteral("SELECT * FROM fornecedores WHERE razao_social = 'Importadora Letras'"));
  ASSERT_EQ(r.size(), 1);
  // The document is stored as the 14 characters without a mask, letters included.
  EXPECT_EQ(r.first().value("cnpj_cpf").toString(), QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(r.first().value("logradouro").toString(), QStringLiteral("Avenida Paulista"));
  EXPECT_EQ(r.first().value("estado_sigla").toString(), QStringLiteral("SP"));  // the postal code's
  EXPECT_FALSE(s.mostrandoFormulario());

  // only a name typed: no place stored
  s.abrirFormulario(std::nullopt);
  digitar(s.formulario()->campo(QStringLiteral("razao")), QStringLiteral("So o Nome"));
  s.formulario()->salvar();
  csFechar();
  // value(0) gives an empty row when the query finds nothing, so a missing supplier fails at the
  // assertion below instead of reading past the end of the list.
  const DbRow n = db->rawQuery(QStringLiteral("SELECT * FROM fornecedores WHERE razao_social = 'So o Nome'")).value(0);
  ASSERT_FALSE(n.isEmpty());
  EXPECT_TRUE(n.value("estado_sigla").toString().isEmpty());
  EXPECT_TRUE(n.value("cidade_nome").toString().isEmpty());
}

// What the user types while a look-up runs (or before it) stays: the answer fills only the
// fields he has not typed in, and the field he is typing in keeps the focus through the
// rebuild. A CEP service that cannot be reached says so under the field.
TEST_F(ComprasScreensTest, ALookUpFillsOnlyWhatTheUserHasNotTyped) {
  cnpj_.responder(CsServico::primario, QStringLiteral("11222333000181"), {200, kCsEmpresa});
  FornecedoresScreen s(deps());
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  FornecedorFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  // The two typed fields cover the two moments: the street is typed before the look-up begins, the
  // legal name while it runs. The answer holds a value for both, so either would be overwritten if
  // the form did not know what was typed.
  digitar(f->campo(QStringLiteral("rua")), QStringLiteral("Rua do Cliente"));
  digitar(f->campo(QStringLiteral("doc")), QStringLiteral("11222333000181"));
  // typed at once, before the answer is handled
  AppTextField* razao = f->campo(QStringLiteral("razao"));
  razao->input()->setFocus();
  QTest::keyClicks(razao->input(), QStringLiteral("Minha Razao"));
  // Both conditions are needed. That no look-up is running would also be true had none started,
  // and the trade name, which the user left alone, shows that the answer has been applied.
  ASSERT_TRUE(
      csEsperar([f] { return !f->buscandoCnpj() && f->estado().fantasia == QLatin1String("Paulista Bebidas"); }));
  QTest::qWait(20);
  EXPECT_EQ(f->estado().razao, QStringLiteral("Minha Razao"));
  EXPECT_EQ(f->estado().rua, QStringLiteral("Rua do Cliente"));
  EXPECT_EQ(f->estado().num, QStringLiteral("100"));  // untouched: filled
  // the field typed in is still the focused one after the rebuild
  QWidget* foco = QApplication::focusWidget();
  // The focus is asked of the application and not of the pointer kept above, since the rebuild may
  // have put another field in its place. Typing " SA" there shows that the text is neither
  // selected nor replaced: the keys land at its end.
  ASSERT_NE(foco, nullptr);
  QTest::keyClicks(foco, QStringLiteral(" SA"));
  EXPECT_EQ(f->campo(QStringLiteral("razao"))->text(), QStringLiteral("Minha Razao SA"));
  csFechar();

  // nothing listens at the CEP service's address: not "not found", and what was typed stays
  cep_.stop();
  // The server is stopped, but the screen still holds its address from deps(), so the request is
  // really made and fails on the connection.
  digitar(f->campo(QStringLiteral("cep")), QStringLiteral("01310100"));
  ASSERT_TRUE(csEsperar([f] { return !f->buscandoCep(); }));
  // Stays true once a label has matched, so the wait ends even if the labels are rebuilt between
  // two checks. The message is looked for among the labels inside the postal code field itself.
  bool disse = false;
  ASSERT_TRUE(csEsperar([&] {
    for (auto* l : f->campo(QStringLiteral("cep"))->findChildren<QLabel*>())
      disse = disse || l->text().contains(QStringLiteral("Sem conexão com o serviço de CEP"));
    return disse;
  }));
  EXPECT_EQ(csPopup(), nullptr);
  EXPECT_EQ(f->estado().rua, QStringLiteral("Rua do Cliente"));
}

// A save carries what the user typed: the fields he left keep the stored values, however the
// form shows them (a masked document and postal code, a landline in the phone field), so they
// never count as this terminal's edit against another terminal's.
TEST_F(ComprasScreensTest, ASupplierSaveChangesOnlyTheFieldsTheUserTyped) {
  const QString id = fornecedor(QStringLiteral("Atacado Bom Preco"), QStringLiteral("f-bom"));
  {
    const auto preparo = preparoDoTeste();
    // Written by SQL to get the exact stored shapes: a document and a postal code without masks, a
    // landline of ten digits and no mobile number. A form that saved what it displays would change
    // all of these.
    db->execute(
        "UPDATE fornecedores SET cnpj_cpf = '11222333000181', telefone = '1133330002', celular = NULL, "
        "cep = '01310100', logradouro = 'Av. Paulista' WHERE id = ?",
        {id});
  }
  // fornecedor() loaded the list before the update above, so it is loaded again for porId() to
  // hand the form the new values.
  fornecedores_->carregarFornecedores();
  FornecedoresScreen s(deps());
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(porId(id));
  FornecedorFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  // The one field touched before the first check. The other values in the model below have to come
  // from the stored supplier.
  digitar(f->campo(QStringLiteral("fantasia")), QStringLiteral("Bom Preco"));
  // Builds the model the save would write without writing it, so the same open form can be
  // examined twice with more typing in between.
  FornecedorModel m = f->montarFornecedor();
  EXPECT_EQ(m.nomeFantasia.value_or("-"), QStringLiteral("Bom Preco"));
  // An absent value turns into "-", so a field that was lost fails as an ordinary comparison
  // instead of throwing.
  EXPECT_EQ(m.cnpjCpf.value_or("-"), QStringLiteral("11222333000181"));
  EXPECT_EQ(m.telefone.value_or("-"), QStringLiteral("1133330002"));
  EXPECT_FALSE(m.celular) << m.celular->toStdString();
  EXPECT_EQ(m.cep.value_or("-"), QStringLiteral("01310100"));
  EXPECT_EQ(m.logradouro.value_or("-"), QStringLiteral("Av. Paulista"));
  // a field typed in goes, and one emptied is cleared
  digitar(f->campo(QStringLiteral("tel")), QStringLiteral("11999990000"));
  // An empty text clears the field. The form has to tell this from a field left alone: cleared
  // means no value, untouched means the stored one.
  digitar(f->campo(QStringLiteral("rua")), QString());
  m = f->montarFornecedor();
  // Typed into the same field that showed the landline, an eleven-digit number ends up in celular.
  // It is compared by its digits because the form may add a mask.
  EXPECT_TRUE(m.celular && DocumentNormalizer::normalizeDigits(*m.celular) == QLatin1String("11999990000"))
      << m.celular.value_or("-").toStdString();
  EXPECT_FALSE(m.logradouro);
}

// Needs three suppliers: one with an order, which can only be made inactive, one without, which
// may be deleted, and one with accents in its name for the search. The inactive one then has to be
// missing from the exported list.
TEST_F(ComprasScreensTest, SupplierWithAnOrderIsOfferedInactivationAndTheListExports) {
  const QString comPedido = fornecedor(QStringLiteral("Bebidas Norte"), QStringLiteral("f-norte"));
  fornecedor(QStringLiteral("Sem Pedido Ltda"), QStringLiteral("f-livre"));
  fornecedor(QStringLiteral("Laticínios São Jorge"), QStringLiteral("f-sj"));
  produto(QStringLiteral("p1"), QStringLiteral("Água 500ml"), 150);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2026-0001");
  p.fornecedorId = comPedido;
  p.fornecedorNome = QStringLiteral("Bebidas Norte");
  // A cancelled order still counts: the dialog below gives it as the one purchase order that keeps
  // the supplier from being deleted.
  p.status = StatusPedidoCompra::kCancelado;
  PedidoCompraItemModel l;
  l.produtoId = QStringLiteral("p1");
  l.codigoProduto = QStringLiteral("P1");
  l.descricaoProduto = QStringLiteral("Água 500ml");
  l.quantidadePedida = 1;
  ASSERT_TRUE(compras_->salvarPedido(p, {l}));

  FornecedoresScreen s(deps());
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(csEsperar([this] { return porId(QStringLiteral("f-livre")).id == QLatin1String("f-livre"); }));
  s.abrirFormulario(porId(comPedido));
  // Asks for the deletion; because of the order, the form answers with the inactivation dialog.
  s.formulario()->excluir();
  QWidget* dlg = csTopo("dialogoInativarFornecedor");
  ASSERT_NE(dlg, nullptr);
  // The reason is looked for by its ending in the dialog's labels, so the wording before the count
  // may change without breaking the test.
  bool motivo = false;
  for (QLabel* q : dlg->findChildren<QLabel*>())
    motivo = motivo || q->text().endsWith(QStringLiteral("1 pedido(s) de compra"));
  EXPECT_TRUE(motivo);
  QTest::mouseClick(csBotao(dlg, QStringLiteral("Inativar Fornecedor")), Qt::LeftButton);
  ASSERT_TRUE(csEsperar([this, comPedido] {
    return contar(QStringLiteral("SELECT ativo FROM fornecedores WHERE id = '%1'").arg(comPedido)) == 0;
  }));
  // The row must still have no deletion mark. With ativo at 0 above, this tells inactivation from
  // a deletion that only marks the row.
  EXPECT_EQ(
      contar(
          QStringLiteral("SELECT COUNT(*) FROM fornecedores WHERE id = '%1' AND deletado_em IS NULL").arg(comPedido)),
      1);
  csFechar();
  EXPECT_FALSE(s.mostrandoFormulario());

  // the one without orders may go: the delete confirmation, not the inactivation
  s.abrirFormulario(porId(QStringLiteral("f-livre")));
  s.formulario()->excluir();
  EXPECT_EQ(csTopo("dialogoInativarFornecedor"), nullptr);
  QTest::qWait(20);
  bool confirma = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    confirma = confirma || (w->isVisible() && csBotao(w, QStringLiteral("Excluir")) != nullptr);
  EXPECT_TRUE(confirma);
  // Closes the delete confirmation without answering it and leaves the main screen, so the
  // supplier without orders survives and can be found in the export.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != &s) w->close();
  QTest::qWait(20);
  if (s.mostrandoFormulario()) s.formulario()->close();

  SeletorArquivosTeste seletor;
  // The answer the file chooser gives in place of the user, which puts the exported file in the
  // temporary folder.
  seletor.resposta = dir_.filePath(QStringLiteral("fornecedores.csv"));
  s.exportar();
  ModalImpressaoExportacao* modal = nullptr;
  // The modal is looked for under the screen's window on each try, and the pointer is set inside
  // the condition, so it is ready once the check passes.
  QTRY_VERIFY((modal = s.window()->findChild<ModalImpressaoExportacao*>()) != nullptr);
  EXPECT_EQ(modal->documento().titulo, QStringLiteral("Listagem de Fornecedores"));
  // The spreadsheet choice writes text, which is why the file can be read as UTF-8 and searched
  // for a name in quotes.
  modal->selecionar(TipoOpcaoImpressao::excel);
  modal->executarAcao();
  QTRY_VERIFY(QFile::exists(seletor.resposta));
  QFile csv(seletor.resposta);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(csv.readAll());
  EXPECT_TRUE(texto.contains(QStringLiteral("\"Sem Pedido Ltda\"")));
  EXPECT_FALSE(texto.contains(QStringLiteral("Bebidas Norte")));  // inactive ones leave the list

  // the search sets accents and case aside, as the other lists
  s.setBusca(QStringLiteral("LATICINIOS sao"));
  ASSERT_EQ(s.filtrados().size(), 1);
  EXPECT_EQ(s.filtrados().first().id, QStringLiteral("f-sj"));
}

// Follows one order from an empty form to its row in the database: the refusals first, then the
// merging of lines, the totals, and the save pressed several times. The products are tied to the
// supplier by links, which is what makes them appear in the form's search.
TEST_F(ComprasScreensTest, OrderFormChecksMergesLinesAndWritesOneOrder) {
  const QString f = fornecedor(QStringLiteral("Laticínios Serra"), QStringLiteral("f-serra"));
  produto(QStringLiteral("leite"), QStringLiteral("Leite Integral 1L"), 450, 3, 10, f);
  produto(QStringLiteral("queijo"), QStringLiteral("Queijo Minas"), 2000, 0, 2, f);
  // produto() wrote to the table only; the provider has to load the rows before the form can offer
  // them.
  produtos_->carregarProdutos();
  for (const char* pid : {"leite", "queijo"}) {
    ProdutoFornecedorModel v;
    v.produtoId = QString::fromLatin1(pid);
    v.fornecedorId = f;
    {
      const auto preparo = preparoDoTeste();
      ASSERT_TRUE(ProdutoFornecedorRepository(db, SyncOutboxPort::padrao()).salvar(v));
    }
  }
  PedidosCompraScreen lista(deps());
  lista.resize(1366, 900);
  lista.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
  lista.abrirFormNovoPedido();
  auto* form = qobject_cast<PedidoCompraFormScreen*>(lista.paginaAberta());
  ASSERT_NE(form, nullptr);
  QTest::qWait(30);

  // Supplier and items are both missing here, and the supplier is asked for first. The argument
  // tells sending (true) from keeping a draft (false).
  form->salvar(true);
  EXPECT_EQ(csTitulo(), QStringLiteral("Fornecedor Obrigatório"));
  csFechar();
  form->escolherFornecedor(porId(f));
  // With a supplier chosen the check moves on to the items, and a draft is refused without them
  // just as a sent order would be.
  form->salvar(false);
  EXPECT_EQ(csTitulo(), QStringLiteral("Sem Itens"));
  csFechar();
  // The two refused saves must have left no order behind.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra")), 0);
  ASSERT_EQ(form->produtosDoFornecedor().size(), 2);
  EXPECT_EQ(form->pesquisarProdutos(QStringLiteral("QUEIJO")).size(), 1);
  // accents and case aside, as the counter's search
  EXPECT_EQ(form->pesquisarProdutos(QStringLiteral("quéijo mínas")).size(), 1);
  // every word, in any order and with others between: two words find what one would
  EXPECT_EQ(form->pesquisarProdutos(QStringLiteral("minas queijo")).size(), 1);
  // The double space makes no empty word that would match; the search gives nothing because
  // "prato" is not in the name.
  EXPECT_EQ(form->pesquisarProdutos(QStringLiteral("queijo  prato")).size(), 0);

  // bad quantities warn, keep the focus and add nothing
  for (const char* q : {"0", "abc"}) {
    // The product is selected again on each turn, so the quantity is the only thing wrong with the
    // entry.
    form->selecionarProduto(form->produtosDoFornecedor().first());
    form->campo(QStringLiteral("qtd"))->setText(QString::fromLatin1(q));
    form->adicionarItem();
    EXPECT_TRUE(form->itens().isEmpty()) << q;
    EXPECT_TRUE(AppToast::isAlertOpen()) << q;
    csFechar();
    // The warning is an alert of AppToast and not one of the named popups, so modal windows are
    // closed here as well. One left open would take the keys meant for the form.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isModal()) w->close();
    QTest::qWait(10);
  }

  // the same product twice is one line; a cost of 0,00 keeps the line's cost
  form->selecionarProduto(form->produtosDoFornecedor().first());
  form->campo(QStringLiteral("qtd"))->setText(QStringLiteral("2"));
  form->campo(QStringLiteral("custo"))->setText(QStringLiteral("4,50"));
  form->adicionarItem();
  form->selecionarProduto(form->produtosDoFornecedor().first());
  // The dot separates thousands, so this is 1500 units and not one and a half. Together with the 2
  // already on the line it makes 1502.
  form->campo(QStringLiteral("qtd"))->setText(QStringLiteral("1.500"));
  form->campo(QStringLiteral("custo"))->setText(QStringLiteral("0,00"));
  form->adicionarItem();
  ASSERT_EQ(form->itens().size(), 1);
  EXPECT_EQ(form->itens().first().quantidadePedida, 1502.0);
  EXPECT_EQ(form->itens().first().precoCustoUnitarioCentavos, 450);
  // 1502 units at 450 cents are 675900 cents, which shows that the total was worked out again
  // after the merge.
  EXPECT_EQ(form->itens().first().totalItemCentavos, 675900);
  // Takes the line's position and the change to apply, so the first line goes from 1502 to 1501.
  form->alterarQtd(0, -1);
  EXPECT_EQ(form->itens().first().quantidadePedida, 1501.0);

  // money texts as typed; the summary names only what is above zero
  form->campo(QStringLiteral("frete"))->setText(QStringLiteral("R$ 12,50"));
  // A text that is no amount counts as 0, which is why the discount has no row in the summary
  // below.
  form->campo(QStringLiteral("desconto"))->setText(QStringLiteral("sem"));
  QStringList rotulos;
  for (const auto& [a, b] : form->linhasResumo()) rotulos << a;
  EXPECT_TRUE(rotulos.contains(QStringLiteral("(+) Frete")));
  EXPECT_FALSE(rotulos.contains(QStringLiteral("(-) Desconto")));
  EXPECT_FALSE(rotulos.contains(QStringLiteral("(+) Outras Desp.")));
  // 1501 x 450 = 675450 cents for the goods, and 1250 of freight makes 676700.
  EXPECT_EQ(form->totalGeralCentavos(), 1501 * 450 + 1250);
  // A discount of 9999999 cents against 676700 leaves the total at -9323299. It is shown as
  // negative and not held at zero.
  form->campo(QStringLiteral("desconto"))->setText(QStringLiteral("99.999,99"));
  EXPECT_LT(form->totalGeralCentavos(), 0);
  form->campo(QStringLiteral("desconto"))->setText(QStringLiteral("0,00"));
  EXPECT_TRUE(form->grab().save(png("pedido_compra_form.png")));

  // the button and Ctrl+S together write one order
  form->salvar(true);
  // The first save has already taken effect. The two further attempts, one by key and one as a
  // draft, must neither write a second order nor bring the status back from sent to draft.
  QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
  form->salvar(false);
  QTest::qWait(30);
  csFechar();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_itens")), 1);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT status FROM pedidos_compra")).first().value("status").toString(),
            StatusPedidoCompra::kEnviado);
  EXPECT_EQ(contar(QStringLiteral("SELECT frete_centavos FROM pedidos_compra")), 1250);
  // The list closes the form's page after a successful save, so a null page here also says that
  // the save was reported as done.
  ASSERT_TRUE(csEsperar([&lista] { return lista.paginaAberta() == nullptr; }));
  ASSERT_EQ(compras_->pedidos().size(), 1);
  // Counts lines and not units: 1501 units of one product are a single line.
  EXPECT_EQ(compras_->pedidos().first().numeroLinhas(), 1);
}

// Checks the form's three text readers by tables, then the suggestions it derives from a
// supplier's links, with one product below its minimum, one out of stock and one well supplied.
TEST_F(ComprasScreensTest, FormTablesOfTextsAndSupplierSuggestions) {
  // Amounts in the Brazilian form: the dot groups thousands and the comma starts the cents, so
  // "1.234,56" is 123456. An empty or unreadable text gives 0.
  const struct {
    const char* texto;
    qint64 centavos;
  } dinheiro[] = {{"R$ 12,50", 1250}, {"0,00", 0}, {"", 0}, {"abc", 0}, {"1.234,56", 123456}};
  for (const auto& c : dinheiro)
    EXPECT_EQ(PedidoCompraFormScreen::parseCentavos(QString::fromUtf8(c.texto)), c.centavos) << c.texto;
  // Quantities follow the same separators: "1.500" is fifteen hundred and "2.345,5" is 2345.5.
  // What cannot be read gives 0, which the item entry then refuses.
  const struct {
    const char* texto;
    double q;
  } quantidades[] = {{"1.500", 1500}, {"2,5", 2.5}, {"2.345,5", 2345.5}, {"", 0}, {"x", 0}};
  for (const auto& c : quantidades)
    EXPECT_EQ(PedidoCompraFormScreen::lerQuantidadeEntrada(QString::fromLatin1(c.texto)), c.q) << c.texto;
  // On a line's cost, plain digits are cents: "1250" gives 1250, the same as "12,50".
  const struct {
    const char* texto;
    qint64 centavos;
  } custos[] = {{"12,50", 1250}, {"R$ 2.345,67", 234567}, {"1250", 1250}, {"abc", 0}};
  for (const auto& c : custos)
    EXPECT_EQ(PedidoCompraFormScreen::lerCustoLinha(QString::fromUtf8(c.texto)), c.centavos) << c.texto;

  // linked products at or below their minimum become suggestion lines of the supplier
  const QString f = fornecedor(QStringLiteral("Embalagens Sul"), QStringLiteral("f-sul"));
  // The stocks set the three cases: 2 against a minimum of 5, 0 against 0, and 50 against 5. The
  // product rows name no supplier, so the links below are the only tie to one.
  produto(QStringLiteral("copo"), QStringLiteral("Copo 300ml"), 80, 2, 5);
  produto(QStringLiteral("prato"), QStringLiteral("Prato"), 120, 0, 0);
  produto(QStringLiteral("tampa"), QStringLiteral("Tampa"), 30, 50, 5);
  produtos_->carregarProdutos();
  ProdutoFornecedorRepository repo(db, SyncOutboxPort::padrao());
  // Only the link of "prato" has a cost of its own; 0 stands for none. The pack of 6 on "copo" is
  // there to show the rounding.
  for (const auto& [pid, mult, custo] : {std::tuple{"copo", 6.0, 0LL}, {"prato", 1.0, 99LL}, {"tampa", 1.0, 0LL}}) {
    ProdutoFornecedorModel v;
    v.produtoId = QString::fromLatin1(pid);
    v.fornecedorId = f;
    v.multiploEmbalagem = mult;
    v.precoCustoCentavos = custo;
    {
      const auto preparo = preparoDoTeste();
      ASSERT_TRUE(repo.salvar(v));
    }
  }
  ASSERT_EQ(repo.getPorFornecedor(f).size(), 3);
  PedidoCompraFormScreen form(std::nullopt, porId(f), deps());
  form.resize(1366, 900);
  form.show();
  // The links must be in the form before the suggestions are asked for, because those are worked
  // out from them.
  ASSERT_TRUE(csEsperar([&form] { return form.vinculos().size() == 3; }));
  // Keyed by product, so the checks do not depend on the order in which the form lists its
  // suggestions.
  QHash<QString, SugestaoCompraItemModel> porProduto;
  for (const SugestaoCompraItemModel& s : form.sugestoesFornecedor()) porProduto.insert(s.produtoId, s);
  // The third product, "tampa", has 50 in stock against a minimum of 5 and gets no suggestion.
  ASSERT_EQ(porProduto.size(), 2);
  EXPECT_EQ(porProduto.value("copo").criticidade, CriticidadeSugestao::kAlerta);
  EXPECT_EQ(porProduto.value("copo").necessidadeBruta, 8.0);
  // The need of 8 is rounded up to whole packs of 6, which gives 12.
  EXPECT_EQ(porProduto.value("copo").quantidadeSugerida, 12.0);
  EXPECT_EQ(porProduto.value("copo").custoUnitarioCentavos, 80);  // the link's 0 takes the product's cost
  EXPECT_EQ(porProduto.value("prato").criticidade, CriticidadeSugestao::kRuptura);
  // Stock and minimum are both 0, and still one pack of one unit is suggested.
  EXPECT_EQ(porProduto.value("prato").quantidadeSugerida, 1.0);
  form.carregarTodasSugestoes();
  EXPECT_EQ(form.itens().size(), 2);
}

// The delivery date typed and Enter: the keys go on to the payment's drop-down past the "+3d"
// buttons beside the date, so the next Enter neither replaces the date typed nor skips the
// payment; F1 and Ctrl+F take the keys to the product search, as the page says.
TEST_F(ComprasScreensTest, EnterFromTheDeliveryDatePassesItsShortcutButtonsAndF1SearchesAProduct) {
  const QString f = fornecedor(QStringLiteral("Laticínios Serra"), QStringLiteral("f-serra"));
  produto(QStringLiteral("leite"), QStringLiteral("Leite Integral 1L"), 450, 3, 10, f);
  produtos_->carregarProdutos();
  {
    ProdutoFornecedorModel v;
    v.produtoId = QStringLiteral("leite");
    v.fornecedorId = f;
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(ProdutoFornecedorRepository(db, SyncOutboxPort::padrao()).salvar(v));
  }
  PedidoCompraFormScreen form(std::nullopt, porId(f), deps());
  form.resize(1366, 768);
  form.show();
  // Focus and shortcuts work only in the active window, so the test waits for activation and not
  // merely for the window to be shown.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  auto* previsao = form.findChild<CustomDateField*>(QStringLiteral("campoPrevisao"));
  auto* forma = form.findChild<QWidget*>(QStringLiteral("dropForma"));
  ASSERT_NE(previsao, nullptr);
  ASSERT_NE(forma, nullptr);
  // Eighteen days ahead differs from what a "+3d" button would set, so a shortcut pressed by
  // mistake would show in the date. It is typed as eight digits, and the field adds the slashes
  // seen in the comparison below.
  const QString digitada = QDate::currentDate().addDays(18).toString(QStringLiteral("ddMMyyyy"));
  previsao->input()->setFocus();
  QTest::keyClicks(previsao->input(), digitada);
  QTest::keyClick(previsao->input(), Qt::Key_Return);
  QWidget* foco = QApplication::focusWidget();
  ASSERT_NE(foco, nullptr);
  // The focus goes to a widget inside the drop-down, so the check is on ancestry and not on the
  // drop-down itself.
  EXPECT_TRUE(forma->isAncestorOf(foco)) << foco->metaObject()->className() << " " << foco->objectName().toStdString();
  EXPECT_FALSE(foco->objectName().startsWith(QLatin1String("atalhoEntrega")));
  // the next Enter at once: no shortcut pressed, the date stays as typed
  QTest::keyClick(foco, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(previsao->input()->text(), QDate::currentDate().addDays(18).toString(QStringLiteral("dd/MM/yyyy")));

  auto* busca = form.findChild<AppProductSearchAutocomplete*>();
  ASSERT_NE(busca, nullptr);
  // The search takes no focus while it is disabled, so a key pressed before it is enabled would
  // say nothing about the shortcut.
  ASSERT_TRUE(csEsperar([busca] { return busca->input()->isEnabled(); }));
  for (const auto& [tecla, mod] : {std::pair{Qt::Key_F1, Qt::NoModifier}, std::pair{Qt::Key_F, Qt::ControlModifier}}) {
    // The focus goes back to the date on each turn. Otherwise the second key would find the search
    // already focused and pass without doing anything.
    previsao->input()->setFocus();
    QTest::qWait(300);  // one key per guard
    QTest::keyClick(previsao->input(), tecla, mod);
    EXPECT_TRUE(csEsperar([busca] { return busca->input()->hasFocus(); }, 1000)) << (mod ? "Ctrl+F" : "F1");
  }
}

// Down on the order's supplier drop-down, still on "Selecione o fornecedor...", chooses the first
// supplier listed, as a click in its list does (with a single one, the only way by keys).
TEST_F(ComprasScreensTest, DownOnTheSupplierDropDownChoosesTheFirstSupplier) {
  fornecedor(QStringLiteral("Unico Fornecedor"), QStringLiteral("f-unico"));
  // No order and no supplier are given, so the drop-down starts on its prompt.
  PedidoCompraFormScreen form(std::nullopt, std::nullopt, deps());
  form.resize(1366, 900);
  form.show();
  auto* combo = form.findChild<QWidget*>(QStringLiteral("dropFornecedor"))->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  // Position 0 is the prompt and position 1 the first supplier, so at least two entries are needed
  // for the key to have somewhere to go.
  ASSERT_GE(combo->count(), 2);
  const QString primeiro = combo->itemData(1).toString();
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  // The key must have reached the form's own state, not just moved the drop-down; the id is
  // compared with the one read from position 1 before the key press.
  ASSERT_TRUE(csEsperar([&form] { return form.fornecedor().has_value(); }));
  EXPECT_EQ(form.fornecedor()->id, primeiro);
}

// Receives part of an order with one fractional line and one whole line. It covers the reading of
// typed costs, the quantities filled in at the start, the refusal of an empty receipt, and the
// rounding of the note's total.
TEST_F(ComprasScreensTest, GoodsReceiptPrefillsAtFullPrecisionAndReceives) {
  const QString f = fornecedor(QStringLiteral("Grãos Oeste"), QStringLiteral("f-oeste"));
  produto(QStringLiteral("arroz"), QStringLiteral("Arroz 5kg"), 2000, 0, 0);
  produto(QStringLiteral("feijao"), QStringLiteral("Feijão 1kg"), 800, 0, 0);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2026-0007");
  p.fornecedorId = f;
  p.fornecedorNome = QStringLiteral("Grãos Oeste");
  p.status = StatusPedidoCompra::kEnviado;
  PedidoCompraItemModel a;
  a.produtoId = QStringLiteral("arroz");
  a.codigoProduto = QStringLiteral("ARROZ");
  a.descricaoProduto = QStringLiteral("Arroz 5kg");
  // A quarter unit shows whether the starting text keeps both decimals. Rounded to one, the
  // receipt would no longer match what was ordered.
  a.quantidadePedida = 0.25;
  a.precoCustoUnitarioCentavos = 2000;
  a.totalItemCentavos = 500;
  PedidoCompraItemModel b = a;
  b.id.clear();
  b = PedidoCompraItemModel();
  b.produtoId = QStringLiteral("feijao");
  b.codigoProduto = QStringLiteral("FEIJAO");
  b.descricaoProduto = QStringLiteral("Feijão 1kg");
  b.quantidadePedida = 10;
  b.precoCustoUnitarioCentavos = 800;
  ASSERT_TRUE(compras_->salvarPedido(p, {a, b}));
  // Read back after the save, so the receipt screen gets the order and its lines as stored.
  const PedidoCompraModel lido = *compras_->getPedidoDetalhe(p.id);

  // This reader takes the digits as cents whatever separator stands between them: "12.50" and
  // "12,50" both give 1250, "12" gives 12 and "12,5" gives 125. The order form's reader treats the
  // dot differently, so the two cannot be exchanged.
  const struct {
    const char* texto;
    qint64 centavos;
  } custos[] = {{"12.50", 1250}, {"12,50", 1250}, {"R$ 12,50", 1250}, {"12", 12}, {"12,5", 125}, {"", 0}};
  for (const auto& c : custos)
    EXPECT_EQ(RecebimentoMercadoriaScreen::parseCentavos(QString::fromUtf8(c.texto)), c.centavos) << c.texto;
  // numbers as Brazilians write them: no decimal point, no decimals a whole number lacks
  EXPECT_EQ(RecebimentoMercadoriaScreen::textoQuantidadeInicial(10), QStringLiteral("10"));
  EXPECT_EQ(RecebimentoMercadoriaScreen::textoQuantidadeInicial(24.5), QStringLiteral("24,5"));
  EXPECT_EQ(RecebimentoMercadoriaScreen::textoQuantidadeInicial(0), QStringLiteral("0"));

  RecebimentoMercadoriaScreen r(lido, deps());
  r.resize(1366, 800);
  r.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
  ASSERT_EQ(r.conferencia().size(), 2);
  // The lines are told apart by product and not by position. Both names are references into the
  // screen's own list, so they hold only while that list is not rebuilt, and the comparison of
  // addresses below needs conferencia() to give the same list each time.
  const auto& arroz =
      r.conferencia().at(0).item.produtoId == QLatin1String("arroz") ? r.conferencia().at(0) : r.conferencia().at(1);
  const auto& feijao = &arroz == &r.conferencia().at(0) ? r.conferencia().at(1) : r.conferencia().at(0);
  EXPECT_EQ(arroz.quantidade->text(), QStringLiteral("0,25"));
  EXPECT_EQ(arroz.custo->text(), QStringLiteral("20,00"));
  EXPECT_TRUE(r.grab().save(png("recebimento_mercadoria.png")));

  // every quantity at 0: the warning, nothing written
  arroz.quantidade->setText(QStringLiteral("0"));
  // An unreadable quantity counts as zero, so with the other line at "0" there is nothing to
  // receive.
  feijao.quantidade->setText(QStringLiteral("abc"));
  r.confirmar();
  EXPECT_EQ(csTitulo(), QStringLiteral("Nenhum Item para Receber"));
  csFechar();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos")), 0);

  // The receipt also accepts a dot as the decimal mark: this is a quarter, the same as the "0,25"
  // the screen had filled in.
  arroz.quantidade->setText(QStringLiteral("0.25"));
  feijao.quantidade->setText(QStringLiteral("0,5"));
  feijao.custo->setText(QStringLiteral("20,25"));
  feijao.lote->setText(QStringLiteral("   "));
  EXPECT_EQ(r.textoTotal(), QStringLiteral("R$ 15,13"));  // 0.25 x 20,00 + 0.5 x 20,25
  r.confirmar();
  EXPECT_EQ(voltas_, 1);  // success closes the screen
  csFechar();
  // 0.25 x 2000 is 500 cents and 0.5 x 2025 is 1012.5; the sum of 1512.5 is rounded up to 1513.
  // The stored total has to agree with the one shown on the screen.
  EXPECT_EQ(contar(QStringLiteral("SELECT valor_total_nota_centavos FROM pedido_compra_recebimentos")), 1513);
  const DbRow linha =
      db->rawQuery(QStringLiteral("SELECT quantidade_recebida FROM pedido_compra_itens WHERE produto_id = 'arroz'"))
          .first();
  EXPECT_DOUBLE_EQ(linha.value("quantidade_recebida").toDouble(), 0.25);
  // Both lines count: a batch of nothing but spaces is stored as NULL, like the one left empty.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimento_itens WHERE lote IS NULL")), 2);
  // The rice came in full, but only half a unit of the 10 of beans, so the order as a whole
  // remains partly received.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT status FROM pedidos_compra")).first().value("status").toString(),
            StatusPedidoCompra::kParcialmenteRecebido);
}

// Two terminals receive one delivery: the screen left open confirms a receipt the other already
// made. It asks whether the supplier really sent more, with the question in sight however many
// lines the refusal lists; "no" writes nothing, "yes" enters the extra delivery once.
TEST_F(ComprasScreensTest, AReceiptScreenLeftOpenAsksBeforeReceivingWhatAnotherAlreadyReceived) {
  const QString f = fornecedor(QStringLiteral("Grãos Oeste"), QStringLiteral("f-oeste"));
  const QString pergunta = QStringLiteral("O fornecedor realmente enviou mais do que o pedido ainda aguarda?");
  // Two lines give a message short enough to be seen whole, nine a long one that may need
  // scrolling. Only the short case goes on to accept the extra delivery.
  const struct {
    int linhas;
    bool aceitar;
  } casos[] = {{2, true}, {9, false}};
  // every product before any window opens (what is written after reaches the other terminals)
  int pedidoN = 0;
  for (const auto& c : casos) {
    // Numbers the cases so that their products have ids of their own, such as p1-0 and p2-0, and
    // the sums below do not mix the two orders.
    ++pedidoN;
    for (int i = 0; i < c.linhas; ++i)
      produto(QStringLiteral("p%1-%2").arg(pedidoN).arg(i),
              QStringLiteral("Produto de teste número %1 do pedido %2").arg(i).arg(pedidoN), 1000, 0, 0);
  }
  pedidoN = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linhas);
    PedidoCompraModel p;
    // The number is padded to four digits, so the first order becomes PC-2026-0001.
    p.numeroPedido = QStringLiteral("PC-2026-%1").arg(++pedidoN, 4, 10, QLatin1Char('0'));
    p.fornecedorId = f;
    p.fornecedorNome = QStringLiteral("Grãos Oeste");
    p.status = StatusPedidoCompra::kEnviado;
    QList<PedidoCompraItemModel> itens;
    for (int i = 0; i < c.linhas; ++i) {
      const QString id = QStringLiteral("p%1-%2").arg(pedidoN).arg(i);
      PedidoCompraItemModel it;
      it.produtoId = id;
      it.codigoProduto = id.toUpper();
      it.descricaoProduto = QStringLiteral("Produto de teste número %1 do pedido %2").arg(i).arg(pedidoN);
      it.quantidadePedida = 5;
      it.precoCustoUnitarioCentavos = 1000;
      itens << it;
    }
    ASSERT_TRUE(compras_->salvarPedido(p, itens));
    // Both screens are built from this one reading, so each believes that 5 units of every line
    // are still awaited.
    const PedidoCompraModel lido = *compras_->getPedidoDetalhe(p.id);
    // Only the %1 is replaced; the percent sign before the closing quote stays as the SQL
    // wildcard. For the first case the pattern is 'p1-%'.
    const QString estoque =
        QStringLiteral("SELECT CAST(SUM(estoque) AS INTEGER) FROM produtos WHERE id LIKE 'p%1-%'").arg(pedidoN);
    const QString recebido = QStringLiteral(
                                 "SELECT CAST(SUM(quantidade_recebida) AS INTEGER) FROM pedido_compra_itens WHERE "
                                 "pedido_id = '%1'")
                                 .arg(p.id);
    const QString recebimentos =
        QStringLiteral("SELECT COUNT(*) FROM pedido_compra_recebimentos WHERE pedido_id = '%1'").arg(p.id);

    // both opened before either confirms
    auto antiga = std::make_unique<RecebimentoMercadoriaScreen>(lido, deps());
    antiga->resize(1366, 768);
    antiga->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(antiga.get()));
    {
      RecebimentoMercadoriaScreen outra(lido, deps());
      outra.resize(1366, 768);
      outra.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&outra));
      const int voltas = voltas_;
      // Confirms with the quantities the screen filled in, that is, the 5 units awaited on each
      // line.
      outra.confirmar();
      EXPECT_EQ(voltas_, voltas + 1);
      csFechar();
    }
    // The products started with no stock, so two lines of 5 give 10 and nine lines give 45.
    EXPECT_EQ(contar(estoque), 5 * c.linhas);
    EXPECT_EQ(contar(recebido), 5 * c.linhas);

    antiga->confirmar();
    // The older screen still holds the quantities from before the other receipt. The excess is
    // noticed when it confirms, against what is now stored.
    ASSERT_TRUE(csEsperar([] { return csTitulo() == QStringLiteral("Quantidade Acima do Pedido"); }));
    QWidget* popup = csPopup();
    auto* mensagem = popup->findChild<QLabel*>(QStringLiteral("popupMensagem"));
    ASSERT_NE(mensagem, nullptr);
    // the label sits in the box's viewport
    auto* rolagem =
        mensagem->parentWidget() ? qobject_cast<QScrollArea*>(mensagem->parentWidget()->parentWidget()) : nullptr;
    ASSERT_NE(rolagem, nullptr);
    EXPECT_TRUE(mensagem->text().contains(pergunta));
    QTest::qWait(20);
    // what the user reads without scrolling: the whole text when it fits the box's cap, and the
    // text down to the question's end in any case
    const int visivel = rolagem->viewport()->height() + rolagem->verticalScrollBar()->value();
    // The position just after the question in the message. The text up to there is what must be
    // visible without scrolling.
    const int fim = mensagem->text().indexOf(pergunta) + pergunta.size();
    // A label off screen that repeats the message's font, style and wrapping. Its height at the
    // same width tells how far down the question ends; it is polished first so that the style
    // sheet counts in the measure.
    QLabel sonda(mensagem->text().left(fim));
    sonda.setWordWrap(true);
    sonda.setFont(mensagem->font());
    sonda.setStyleSheet(mensagem->styleSheet());
    sonda.ensurePolished();
    EXPECT_LE(sonda.heightForWidth(mensagem->width()), visivel) << mensagem->text().toStdString();
    // Only the two-line message has to fit whole; the nine-line one needs just its question in
    // sight.
    if (c.linhas == 2) EXPECT_LE(mensagem->height(), visivel) << mensagem->text().toStdString();

    QTest::mouseClick(csBotao(popup, QStringLiteral("NÃO, CORRIGIR")), Qt::LeftButton);
    ASSERT_TRUE(csEsperar([] { return csPopup() == nullptr; }));
    // The one receipt is the other screen's. After the refusal neither the stock nor the received
    // quantities have moved.
    EXPECT_EQ(contar(recebimentos), 1);
    EXPECT_EQ(contar(estoque), 5 * c.linhas);
    EXPECT_EQ(contar(recebido), 5 * c.linhas);
    if (!c.aceitar) continue;

    // the supplier did send it twice: said so, it enters once more
    antiga->confirmar();
    // The screen stayed open after the "no", and a new confirmation asks the question again: the
    // earlier answer is not remembered.
    ASSERT_TRUE(csEsperar([] { return csTitulo() == QStringLiteral("Quantidade Acima do Pedido"); }));
    const int voltas = voltas_;
    QTest::mouseClick(csBotao(csPopup(), QStringLiteral("SIM, RECEBER ASSIM")), Qt::LeftButton);
    ASSERT_TRUE(csEsperar([&] { return voltas_ == voltas + 1; }));
    csFechar();
    EXPECT_EQ(contar(recebimentos), 2);
    // Each line now has 10 units, 5 from each receipt, although only 5 were ordered.
    EXPECT_EQ(contar(estoque), 10 * c.linhas);
    EXPECT_EQ(contar(recebido), 10 * c.linhas);
  }
}

// A draft's form left open while another terminal sends and receives the order: its save is
// refused where the order is stored, and the user is told why instead of the key doing nothing.
TEST_F(ComprasScreensTest, AStaleOrderFormSaysWhyItsSaveIsRefused) {
  const QString f = fornecedor(QStringLiteral("Grãos Oeste"), QStringLiteral("f-oeste"));
  produto(QStringLiteral("arroz"), QStringLiteral("Arroz 5kg"), 2000, 0, 0);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2026-0031");
  p.fornecedorId = f;
  p.fornecedorNome = QStringLiteral("Grãos Oeste");
  p.status = StatusPedidoCompra::kRascunho;
  PedidoCompraItemModel a;
  a.produtoId = QStringLiteral("arroz");
  a.codigoProduto = QStringLiteral("ARROZ");
  a.descricaoProduto = QStringLiteral("Arroz 5kg");
  a.quantidadePedida = 4;
  a.precoCustoUnitarioCentavos = 2000;
  ASSERT_TRUE(compras_->salvarPedido(p, {a}));
  // The copy the form keeps. It still says draft after the stored order has moved on, and this
  // difference is what the save must notice.
  const PedidoCompraModel rascunho = *compras_->getPedidoDetalhe(p.id);

  PedidoCompraFormScreen form(rascunho, porId(f), deps());
  form.resize(1366, 768);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // the other terminal sends it and receives it in full
  ASSERT_TRUE(compras_->atualizarStatus(p.id, StatusPedidoCompra::kRascunho, StatusPedidoCompra::kEnviado));
  RecebimentoMercadoriaScreen recebimento(*compras_->getPedidoDetalhe(p.id), deps());
  recebimento.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&recebimento));
  // Takes the 4 units the screen filled in, which completes the order.
  recebimento.confirmar();
  csFechar();
  recebimento.close();
  const QString status = QStringLiteral("SELECT status FROM pedidos_compra WHERE id = '%1'").arg(p.id);
  ASSERT_EQ(db->rawQuery(status).first().value("status").toString(), StatusPedidoCompra::kRecebido);

  // Both ways of saving are tried on the same stale form, as a draft and as sent, and both have to
  // be refused with the same explanation.
  for (const bool enviar : {false, true}) {
    SCOPED_TRACE(enviar);
    const int voltas = voltas_;
    form.salvar(enviar);
    ASSERT_TRUE(csEsperar([] { return csPopup() != nullptr; }, 2000));
    EXPECT_EQ(csTitulo(), QStringLiteral("Erro ao Salvar"));
    auto* mensagem = csPopup()->findChild<QLabel*>(QStringLiteral("popupMensagem"));
    ASSERT_NE(mensagem, nullptr);
    EXPECT_TRUE(mensagem->text().contains(QStringLiteral("outro terminal"))) << mensagem->text().toStdString();
    csFechar();
    EXPECT_EQ(voltas_, voltas) << "the form stays open";
    EXPECT_EQ(db->rawQuery(status).first().value("status").toString(), StatusPedidoCompra::kRecebido);
    // The refused save must not replace the lines with the form's copy, in which nothing had been
    // received yet: the 4 units have to remain.
    EXPECT_EQ(contar(QStringLiteral("SELECT CAST(SUM(quantidade_recebida) AS INTEGER) FROM pedido_compra_itens WHERE "
                                    "pedido_id = '%1'")
                         .arg(p.id)),
              4);
    EXPECT_EQ(contar(QStringLiteral("SELECT CAST(estoque AS INTEGER) FROM produtos WHERE id = 'arroz'")), 4);
  }
}

// A partly received order offers to close its rest: the reason is asked, the order then reads
// received, its rest no longer on its way, and the screen says so only after it reads it back.
TEST_F(ComprasScreensTest, APartlyReceivedOrderClosesItsRestFromTheList) {
  const QString f = fornecedor(QStringLiteral("Grãos Oeste"), QStringLiteral("f-oeste"));
  produto(QStringLiteral("arroz"), QStringLiteral("Arroz 5kg"), 2000, 0, 0);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2026-0061");
  p.fornecedorId = f;
  p.fornecedorNome = QStringLiteral("Grãos Oeste");
  p.status = StatusPedidoCompra::kEnviado;
  PedidoCompraItemModel a;
  a.produtoId = QStringLiteral("arroz");
  a.codigoProduto = QStringLiteral("ARROZ");
  a.descricaoProduto = QStringLiteral("Arroz 5kg");
  a.quantidadePedida = 10;
  a.precoCustoUnitarioCentavos = 2000;
  ASSERT_TRUE(compras_->salvarPedido(p, {a}));
  PedidoCompraModel lido = *compras_->getPedidoDetalhe(p.id);
  // Nothing has been received so far, so there is no rest to close and the menu does not offer it.
  EXPECT_FALSE(PedidosCompraScreen::entradasMenu(lido).contains(
      {QStringLiteral("encerrar"), QStringLiteral("Encerrar Saldo Pendente")}));
  // The receipt is registered through the provider and not a screen, since only its result matters
  // here: 4 of the 10 units. The item points to its receipt and to the stored order line by their
  // ids.
  PedidoCompraRecebimentoModel r;
  r.pedidoId = p.id;
  PedidoCompraRecebimentoItemModel ri;
  ri.recebimentoId = r.id;
  ri.pedidoItemId = lido.itens.first().id;
  ri.produtoId = QStringLiteral("arroz");
  ri.quantidadeRecebida = 4;
  ASSERT_TRUE(compras_->registrarRecebimento({ri}, lido, r));
  // Read again because the model above still has the status from before the receipt, and both the
  // menu and the dialog go by the model they are given.
  lido = *compras_->getPedidoDetalhe(p.id);
  ASSERT_EQ(lido.status, StatusPedidoCompra::kParcialmenteRecebido);
  EXPECT_TRUE(PedidosCompraScreen::entradasMenu(lido).contains(
      {QStringLiteral("encerrar"), QStringLiteral("Encerrar Saldo Pendente")}));

  PedidosCompraScreen lista(deps());
  lista.resize(1366, 768);
  lista.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
  const QString status = QStringLiteral("SELECT status FROM pedidos_compra WHERE id = '%1'").arg(p.id);
  // without a reason nothing is closed
  QWidget* dlg = lista.confirmarEncerramentoSaldo(lido);
  // The dialog is returned while it is still open, so the test can press its button and type the
  // reason step by step.
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(csEsperar([&] { return csBotao(dlg, QStringLiteral("Encerrar Saldo")) != nullptr; }, 2000));
  // Finds the button again on each use and presses it by keyboard, with the focus set first so the
  // key goes there.
  const auto encerrar = [&] {
    AppButton* b = csBotao(dlg, QStringLiteral("Encerrar Saldo"));
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
  };
  encerrar();
  QTest::qWait(50);
  // With no reason typed the dialog stays and the order keeps its status.
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(db->rawQuery(status).first().value("status").toString(), StatusPedidoCompra::kParcialmenteRecebido);
  auto* motivo = dlg->findChild<AppTextField*>(QStringLiteral("motivoEncerramento"));
  ASSERT_NE(motivo, nullptr);
  digitar(motivo, QStringLiteral("Fornecedor sem saldo"));
  ASSERT_EQ(motivo->text(), QStringLiteral("Fornecedor sem saldo"));
  ASSERT_NE(csBotao(dlg, QStringLiteral("Encerrar Saldo")), nullptr);
  QTest::qWait(AppButton::kGuardMs + 50);  // a second press at once counts as the same one
  encerrar();
  // told in a notice, no error
  const auto avisado = [] {
    // Looks through all widgets and not only the windows, since the notice's label may sit inside
    // another widget.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w);
          l && l->text().contains(QStringLiteral("Saldo pendente do pedido encerrado")))
        return true;
    return false;
  };
  // On failure the provider's own reason for refusing the change is printed, which tells a refused
  // write from a notice that was merely not shown.
  EXPECT_TRUE(csEsperar(avisado, 2000)) << compras_->recusaStatus().value_or(QStringLiteral("-")).toStdString();
  EXPECT_EQ(csPopup(), nullptr) << csTitulo().toStdString();
  EXPECT_EQ(db->rawQuery(status).first().value("status").toString(), StatusPedidoCompra::kRecebido);
  // The line with 6 units missing is marked cancelled while the order reads received, so nothing
  // more is awaited.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedido_compra_itens WHERE pedido_id = '%1' AND status_item = "
                                  "'CANCELADO'")
                       .arg(p.id)),
            1);
  // Closing the rest moves no goods: the stock remains at the 4 units that came in.
  EXPECT_EQ(contar(QStringLiteral("SELECT CAST(estoque AS INTEGER) FROM produtos WHERE id = 'arroz'")), 4);
}

// Shown by the window's stack with the keys on the page before it, the links' catalogue opens on
// its search, not on the header's "Atualizar".
TEST_F(ComprasScreensTest, TheLinksCatalogueOpensOnItsSearch) {
  QStackedWidget pilha;
  auto* antes = new QLineEdit;
  pilha.addWidget(antes);
  auto* tela = new ProdutoFornecedorScreen(deps());
  pilha.addWidget(tela);
  pilha.resize(1200, 800);
  pilha.show();
  pilha.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pilha));
  // The focus has to start on the outgoing page. When the current page changes, a QStackedWidget
  // moves the focus to the new page by itself, usually to the first widget that takes it, and the
  // screen has to put its search ahead of that.
  antes->setFocus();
  ASSERT_TRUE(antes->hasFocus());
  pilha.setCurrentWidget(tela);
  auto* busca = tela->findChild<QLineEdit*>(QStringLiteral("buscaVinculos"));
  ASSERT_NE(busca, nullptr);
  // The focus may be set on a later pass of the event loop, hence the wait. On failure the class
  // of the widget that holds it is printed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return busca->hasFocus(); }, 1000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "(nada)");
}

// First checks how the dialog's texts become a link, then makes a save fail by taking the table
// away, and finally repeats the save in the same dialog with the table back.
TEST_F(ComprasScreensTest, LinksDialogKeepsItsTextsWhenTheSaveFails) {
  const QString f = fornecedor(QStringLiteral("Frios Leste"), QStringLiteral("f-leste"));
  produto(QStringLiteral("presunto"), QStringLiteral("Presunto"), 1500);
  produtos_->carregarProdutos();
  // The texts are chosen for their edge cases: the code loses its outer spaces, "8" is 8 cents, a
  // delivery time of "2,5" days becomes 3, a multiple of "2,5" is kept, and the unreadable minimum
  // falls back to 1.
  const auto v = ProdutoFornecedorScreen::montarVinculo(
      std::nullopt, QStringLiteral("presunto"), f, QStringLiteral(" R1 "), QStringLiteral("8"), QStringLiteral("2,5"),
      QStringLiteral("2,5"), QStringLiteral("x"), true);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->precoCustoCentavos, 8);
  EXPECT_EQ(v->prazoEntregaDias, 3);
  EXPECT_EQ(v->multiploEmbalagem, 2.5);
  EXPECT_EQ(v->quantidadeMinimaCompra, 1.0);
  EXPECT_EQ(v->codigoNoFornecedor, QStringLiteral("R1"));
  // A link without a product cannot be built, so nothing is returned.
  EXPECT_FALSE(ProdutoFornecedorScreen::montarVinculo(std::nullopt, {}, f, {}, {}, {}, {}, {}, false));

  ProdutoFornecedorScreen s(deps());
  s.resize(1200, 800);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  ProdutoFornecedorModel existente = *v;
  // A fixed id lets the stored row be found again below and makes the later save change this link
  // instead of adding another.
  existente.id = QStringLiteral("vinculo-1");
  existente.produtoDescricao = QStringLiteral("Presunto");
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(ProdutoFornecedorRepository(db, SyncOutboxPort::padrao()).salvar(existente));
  }
  // the dialog opens on the link as stored, the version its save writes over
  for (const ProdutoFornecedorModel& lido : ProdutoFornecedorRepository(db, SyncOutboxPort::padrao()).getTodos())
    if (lido.id == existente.id) existente.atualizadoEmLido = lido.atualizadoEmLido;
  // the links table is gone: the write fails
  {
    const auto estrutura = estruturaDoTeste();
    // With the table renamed, the screen's write fails in the database itself, and the link's row
    // is kept for the second attempt.
    db->execute(QStringLiteral("ALTER TABLE produto_fornecedor RENAME TO produto_fornecedor_fora"));
  }
  AppDialog* d = s.abrirModalVinculo(existente);
  ASSERT_NE(d, nullptr);
  // the link's figures written the Brazilian way
  EXPECT_EQ(d->findChild<AppTextField*>(QStringLiteral("campoCusto"))->text(), QStringLiteral("0,08"));
  EXPECT_EQ(d->findChild<AppTextField*>(QStringLiteral("campoMultiplo"))->text(), QStringLiteral("2,5"));
  EXPECT_EQ(d->findChild<AppTextField*>(QStringLiteral("campoMinimo"))->text(), QStringLiteral("1"));
  // Becomes null if the dialog is destroyed, so the test can ask whether it survived without
  // touching a dangling pointer.
  QPointer<AppDialog> ref(d);
  QTest::mouseClick(csBotao(d, QStringLiteral("Salvar Vínculo")), Qt::LeftButton);
  QTest::qWait(30);
  ASSERT_FALSE(ref.isNull());
  EXPECT_TRUE(d->isVisible());
  auto* erro = d->findChild<QLabel*>(QStringLiteral("erroVinculo"));
  ASSERT_NE(erro, nullptr);
  EXPECT_TRUE(erro->isVisible());
  // The text typed or loaded before the failure must still be there, so the user can try again
  // without filling in the dialog anew.
  EXPECT_EQ(d->findChild<AppTextField*>(QStringLiteral("campoCodigo"))->text(), QStringLiteral("R1"));
  {
    const auto estrutura = estruturaDoTeste();
    db->execute(QStringLiteral("ALTER TABLE produto_fornecedor_fora RENAME TO produto_fornecedor"));
  }
  QTest::qWait(500);  // the button takes one press at a time
  QTest::mouseClick(csBotao(d, QStringLiteral("Salvar Vínculo")), Qt::LeftButton);
  // Either outcome counts as closed, since the dialog may be hidden first and destroyed later.
  ASSERT_TRUE(csEsperar([ref] { return ref.isNull() || !ref->isVisible(); }));
  // Still one link: the save wrote over the stored row.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM produto_fornecedor")), 1);
}

// Builds the five purchasing entries through the module registry, then follows one order from the
// list to its detail and on to the receipt, and at last opens the same detail from the origin
// banner.
TEST_F(ComprasScreensTest, MenuEntriesOpenTheirScreensAndTheBannerOpensTheOrder) {
  QWidget host;
  host.resize(1366, 900);
  for (const char* id : {"cad_fornecedores", "compras_sugestoes", "compras_pedidos", "compras_produto_fornecedor",
                         "compras_configuracoes"}) {
    const ModuleScreenFactory f = ModuleRegistry::factoryOf(QString::fromLatin1(id));
    ASSERT_TRUE(f) << id;
    QWidget* w = f(&host, {});
    ASSERT_NE(w, nullptr) << id;
    // An entry whose screen is not registered could still give a widget, the page for unavailable
    // modules, so a pointer that is not null would prove too little.
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(w), nullptr) << id;
    // The host owns the widget as its parent, but it is deleted on each turn so that the screens
    // do not pile up inside one another.
    delete w;
  }

  const QString fid = fornecedor(QStringLiteral("Padaria Central"), QStringLiteral("f-pad"));
  produto(QStringLiteral("farinha"), QStringLiteral("Farinha 1kg"), 500);
  PedidoCompraModel p;
  p.numeroPedido = QStringLiteral("PC-2026-0009");
  p.fornecedorId = fid;
  p.fornecedorNome = QStringLiteral("Padaria Central");
  p.status = StatusPedidoCompra::kEnviado;
  p.freteCentavos = 300;
  // 500 cents for the goods plus 300 of freight.
  p.totalPedidoCentavos = 800;
  PedidoCompraItemModel l;
  l.produtoId = QStringLiteral("farinha");
  l.codigoProduto = QStringLiteral("FARINHA");
  l.descricaoProduto = QStringLiteral("Farinha 1kg");
  l.quantidadePedida = 1;
  l.precoCustoUnitarioCentavos = 500;
  l.totalItemCentavos = 500;
  ASSERT_TRUE(compras_->salvarPedido(p, {l}));

  // the detail itself, as the list opens it
  PedidosCompraScreen lista(deps());
  lista.resize(1366, 900);
  lista.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
  auto* det = qobject_cast<PedidoCompraDetalheScreen*>(lista.abrirDetalhePedido(p.id));
  ASSERT_NE(det, nullptr);
  // The detail loads its order after opening, so the export and the labels are read only once it
  // is done.
  ASSERT_TRUE(csEsperar([det] { return !det->carregando(); }));
  EXPECT_EQ(det->exportacao().arquivo, QStringLiteral("pedido_compra_PC-2026-0009"));
  // The quantity column has the whole number without decimals, followed by the product's unit.
  EXPECT_EQ(det->exportacao().linhas.first().at(4), QStringLiteral("1 UN"));
  auto* comp = det->findChild<QLabel*>(QStringLiteral("composicaoTotal"));
  ASSERT_NE(comp, nullptr);
  // The order has freight but no discount, so the breakdown of the total must not mention one.
  EXPECT_FALSE(comp->text().contains(QStringLiteral("Desc")));
  // Asks for the receipt from the detail; the list then shows the receipt screen as its open page.
  det->receber();
  ASSERT_TRUE(
      csEsperar([&lista] { return qobject_cast<RecebimentoMercadoriaScreen*>(lista.paginaAberta()) != nullptr; }));

  // the origin banner answers a purchase order with its detail
  ligarPedidoCompraAoBanner();
  // Set by the function passed to the banner, which has to run once the opened detail is closed.
  bool depois = false;
  OriginReferenceBanner::abrirModalOrigem(&lista, EntityType::PURCHASE_ORDER, p.id, [&depois] { depois = true; });
  QWidget* aberto = nullptr;
  ASSERT_TRUE(csEsperar([&aberto] {
    // The banner opens the detail as a window of its own, so it is found among the top-level
    // widgets by its class.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<PedidoCompraDetalheScreen*>(w) && w->isVisible()) aberto = w;
    return aberto != nullptr;
  }));
  qobject_cast<PedidoCompraDetalheScreen*>(aberto)->reject();
  ASSERT_TRUE(csEsperar([&depois] { return depois; }));
  // The handler belongs to the banner class and not to an object, so it would remain for the tests
  // that follow; an empty one takes it away.
  OriginReferenceBanner::definirAberturaPedidoCompra({});
}

// The order panel lists what the suggestion's conversion wrote as soon as it comes back into
// view, as the main layout brings it after the conversion.
TEST_F(ComprasScreensTest, OrdersConvertedFromASuggestionAreListedWithoutARefresh) {
  auto repo = std::make_shared<SugestaoCompraRepository>(SyncOutboxPort::padrao());
  SugestaoCompraModel sug;
  sug.dataGeracao = QDateTime::currentDateTime();
  QList<SugestaoCompraItemModel> itens;
  for (int n = 1; n <= 2; ++n) {
    SugestaoCompraItemModel i;
    i.sugestaoId = sug.id;
    i.produtoId = QStringLiteral("p%1").arg(n);
    // The products exist before the suggestion is saved and before any window opens. The items
    // name no supplier, which is why both end up in a single order below.
    produto(i.produtoId, QStringLiteral("Produto %1").arg(n), 100);
    i.criticidade = QStringLiteral("RUPTURA");
    i.quantidadeSugerida = 5;
    i.custoUnitarioCentavos = 100;
    // The approved quantity is set apart from the suggested one, and the item is also marked for
    // ordering; the conversion is meant to take approved items.
    i.atualizarQuantidadeAprovada(5);
    i.aprovadoParaPedido = true;
    itens << i;
  }
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(repo->salvarSugestao(sug, itens));
  }
  SugestaoCompraProvider sugestoes(
      std::make_shared<SugestaoCompraService>(nullptr, SyncOutboxPort::padrao(), Clock::system()), repo);
  // Loads the suggestion just stored, so the screen works on what the database holds.
  sugestoes.carregarUltimaSugestao();
  ComprasDependencias d = deps();
  d.sugestoes = &sugestoes;

  PedidosCompraScreen lista(d);
  lista.resize(1366, 860);
  lista.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
  // Shown once while empty, so the panel has already loaded a list without orders. Hidden and
  // shown again, it must not keep that old list.
  EXPECT_TRUE(lista.tabela()->items().isEmpty());
  lista.hide();

  SugestaoCompraScreen s(
      [&] {
        lista.show();  // as the menu shows the panel again
      },
      d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  QWidget* dialogo = s.confirmarConversaoEmPedidos();
  ASSERT_NE(dialogo, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo->window()));
  AppButton* confirmar = csBotao(dialogo, QStringLiteral("Confirmar e Criar Pedidos"));
  ASSERT_NE(confirmar, nullptr);
  QTest::mouseClick(confirmar, Qt::LeftButton);
  // Checked directly after the click without a wait: the orders have to be written and the panel
  // shown by the time the click returns.
  ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pedidos_compra")), 1);
  ASSERT_TRUE(lista.isVisible());
  ASSERT_EQ(lista.tabela()->items().size(), 1);
  // The conversion makes a draft, so the order still has to be sent by the user.
  EXPECT_EQ(lista.tabela()->items().first().value("status").toString(), StatusPedidoCompra::kRascunho);
}

// Covers two screens in turn: the analysis, with its groups by supplier and its filter cards, and
// the settings, with the texts they accept, refuse or replace by a default.
TEST_F(ComprasScreensTest, SuggestionScreenShowsTheAnalysisAndSettingsRefuseNegativeDays) {
  auto repo = std::make_shared<SugestaoCompraRepository>(SyncOutboxPort::padrao());
  SugestaoCompraModel sug;
  sug.dataGeracao = QDateTime::currentDateTime();
  QList<SugestaoCompraItemModel> itens;
  // One line for each criticality, three of them from the same supplier and one with none, which
  // gives the two groups checked below.
  const struct {
    const char* forn;
    const char* crit;
    double q;
  } linhas[] = {
      {"Atacado Um", "RUPTURA", 3}, {"Atacado Um", "ALERTA", 2}, {"Atacado Um", "NORMAL", 1}, {nullptr, "EXCESSO", 4}};
  int n = 0;
  for (const auto& c : linhas) {
    SugestaoCompraItemModel i;
    i.sugestaoId = sug.id;
    i.produtoId = QStringLiteral("p%1").arg(++n);
    produto(i.produtoId, QStringLiteral("Produto %1").arg(n), 100);
    // The supplier's name is left unset for the last line, and that line goes to the group
    // "Diversos / A Definir".
    if (c.forn) i.fornecedorNome = QString::fromUtf8(c.forn);
    i.criticidade = QString::fromLatin1(c.crit);
    i.quantidadeSugerida = c.q;
    i.custoUnitarioCentavos = 100;
    i.atualizarQuantidadeAprovada(c.q);
    i.aprovadoParaPedido = true;
    i.previsaoDiasCobertura = n == 4 ? 999 : 2;
    i.leadTimeDias = 2;
    itens << i;
  }
  {
    const auto preparo = preparoDoTeste();
    ASSERT_TRUE(repo->salvarSugestao(sug, itens));
  }
  SugestaoCompraProvider sugestoes(
      std::make_shared<SugestaoCompraService>(nullptr, SyncOutboxPort::padrao(), Clock::system()), repo);
  sugestoes.carregarUltimaSugestao();
  ASSERT_TRUE(sugestoes.sugestaoAtual().has_value());
  ComprasDependencias d = deps();
  d.sugestoes = &sugestoes;
  SugestaoCompraScreen s({}, d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  QTest::qWait(30);
  EXPECT_TRUE(s.grab().save(png("sugestao_compra.png")));
  const auto grupos = s.gruposSelecionados();
  ASSERT_EQ(grupos.size(), 2);
  EXPECT_EQ(grupos.at(0).nome, QStringLiteral("Atacado Um"));
  EXPECT_EQ(grupos.at(0).itens, 3);
  EXPECT_EQ(grupos.at(1).nome, QStringLiteral("Diversos / A Definir"));
  s.tocarCartao(CriticidadeSugestao::kRuptura);
  // Only one of the four lines has this criticality. Touching the same card again removes the
  // filter instead of applying it twice.
  EXPECT_EQ(sugestoes.itensFiltrados().size(), 1);
  s.tocarCartao(CriticidadeSugestao::kRuptura);
  EXPECT_EQ(sugestoes.filtroCriticidade(), CriticidadeSugestao::kTodos);

  CompraConfiguracoesScreen cfg(d);
  cfg.resize(1366, 900);
  cfg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&cfg));
  // The settings as they stand before anything is saved. These defaults matter again below: 30 is
  // also what an unreadable coverage becomes.
  EXPECT_EQ(cfg.campo(QStringLiteral("cobertura"))->text(), QStringLiteral("30"));
  EXPECT_EQ(cfg.campo(QStringLiteral("tolPreco"))->text(), QStringLiteral("0,0"));
  // Spaces around a number are dropped and an unreadable coverage turns into 30, but a negative
  // number is an error in either field. For the refused cases the last column is not compared.
  const struct {
    const char* cobertura;
    const char* tolerancia;
    bool aceito;
    int salvo;
  } casos[] = {{" 45 ", "2,5", true, 45}, {"abc", "0", true, 30}, {"-5", "0", false, 0}, {"30", "-1", false, 0}};
  for (const auto& c : casos) {
    cfg.campo(QStringLiteral("cobertura"))->setText(QString::fromLatin1(c.cobertura));
    cfg.campo(QStringLiteral("tolPreco"))->setText(QString::fromLatin1(c.tolerancia));
    // Reads and checks the fields without saving, so the four cases leave the stored settings as
    // they were.
    const auto l = cfg.ler();
    EXPECT_EQ(l.erro.isEmpty(), c.aceito) << c.cobertura << " " << c.tolerancia;
    if (c.aceito) {
      EXPECT_EQ(l.registro.coberturaDiasPadrao, c.salvo) << c.cobertura;
    }
  }
  cfg.campo(QStringLiteral("cobertura"))->setText(QStringLiteral("-5"));
  cfg.salvar();
  EXPECT_EQ(csTitulo(), QStringLiteral("Valor Inválido"));
  csFechar();
  // The refused save changed nothing: a newly made repository still reads the default of 30.
  EXPECT_EQ(CompraConfiguracaoRepository(db, SyncOutboxPort::padrao()).getConfiguracao().coberturaDiasPadrao, 30);
  cfg.campo(QStringLiteral("cobertura"))->setText(QStringLiteral("45"));
  cfg.campo(QStringLiteral("tolPreco"))->setText(QStringLiteral("2,5"));
  cfg.salvar();
  csFechar();
  const CompraConfiguracaoModel salvo = CompraConfiguracaoRepository(db, SyncOutboxPort::padrao()).getConfiguracao();
  EXPECT_EQ(salvo.coberturaDiasPadrao, 45);
  EXPECT_DOUBLE_EQ(salvo.toleranciaPrecoPct, 2.5);
  // Not touched in the form's fields, so it must keep its value through the save of the other two.
  EXPECT_EQ(salvo.frequenciaRevisaoDias, 7);
  EXPECT_TRUE(cfg.grab().save(png("compras_configuracoes.png")));
}

}  // namespace
