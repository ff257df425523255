// The payment-method register on a real SQLite file: counts, search and the listing export
// read back from the saved spreadsheet, the permission refusals, and the form's save through
// the shared holder; screenshots of the list and the form are written beside the build.
#include "screens/financeiro/formas_pagamento_screen.h"
#include "core/database/escopo_de_operacao.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "doubles/outbox_teste.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/forma_pagamento_repository.h"
#include "screens/financeiro/forma_pagamento_form_page.h"
#include "screens/main_layout/module_registry.h"
#include "support/seletor_arquivos_teste.h"
#include "support/usuario_do_teste.h"
#include "test_paths.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_page.h"
#include "widgets/lookup/app_lookup_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Only visible popups count, so one that was rejected but not yet deleted is passed over. The
// answer is null when none is open.
QWidget* popupFormas() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

// Answers an empty string while there is no popup or no title label, so QTRY_COMPARE can poll it
// before the popup has opened.
QString tituloPopup() {
  QWidget* p = popupFormas();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}

// The text of the toast on screen (a success shows as one).
QString toastFormas() {
  // The toast need not be a window of its own, so this walks every widget of the application and
  // not just the top-level ones.
  for (QWidget* w : QApplication::allWidgets()) {
    auto* l = qobject_cast<QLabel*>(w);
    if (l && l->objectName() == QLatin1String("toastMessage") && l->isVisible()) return l->text();
  }
  return {};
}

// Rejecting a dialog hides it, so the next call to popupFormas() finds the one that is left, until
// none is visible. The short wait runs the event loop, which lets the closing finish before the
// next look.
void fecharPopupsFormas() {
  while (QWidget* p = popupFormas()) {
    qobject_cast<QDialog*>(p)->reject();
    QTest::qWait(5);
  }
}

// Gives each test its own database file in a temporary folder, with one provider shared between
// the test and the screen. A test calls entrar() before abrir(), because the screen receives the
// user holder that entrar() fills.
class FormasPagamentoScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  // The order matters: the copy of the database is set up at the test's own path before the helper
  // is first asked for its connection, and the repository is built on that connection.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db = DatabaseHelper::instance().database();
    FormaPagamentoRepository::esquecerColunas();
    // The screen later gets a raw pointer to this same provider, so a reload the test asks for
    // here shows in the screen's table.
    formas_ = std::make_unique<FormaPagamentoProvider>(
        std::make_shared<FormaPagamentoRepository>(db, outbox_, [] { return true; }));
    usuarios_ = std::make_unique<UsuarioProvider>();
  }
  // Takes things down from the outside in. Popups close first, then the screen goes, because it
  // was given raw pointers to both providers. The test's share of the connection is dropped and
  // the guard gives its verdict before the helper closes the database.
  void TearDown() override {
    fecharPopupsFormas();
    screen_.reset();
    formas_.reset();
    usuarios_.reset();
    db.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  // Sets rights in two places: the stored user gets COMPANY_MANAGE only if the list has "incluir",
  // and the user in memory gets the list itself. The stored part comes first because it reads the
  // list, which is then moved away.
  void entrar(QStringList acoes) {
    UsuarioModel u(QStringLiteral("u-1"), QStringLiteral("Rita Caixa"), QStringLiteral("rita"), {},
                   QStringLiteral("Operador"), false);
    // the writer reads the user as stored: whoever may add a method holds the company's right
    gravarUsuarioDoTeste(
        u,
        acoes.contains(QStringLiteral("incluir")) ? QSet<QString>{QStringLiteral("COMPANY_MANAGE")} : QSet<QString>{},
        db);
    u.acoesPermitidas = std::move(acoes);
    usuarios_->selecionarUsuarioDireto(u);
  }
  // The returned reference lasts until the next call or TearDown, since screen_ owns the screen.
  // The exposure check is an EXPECT because the fatal ASSERT macros work only in functions that
  // return void.
  FormasPagamentoScreen& abrir() {
    FormasPagamentoDependencias d;
    d.formas = formas_.get();
    d.usuarios = usuarios_.get();
    d.database = db;
    screen_ = std::make_unique<FormasPagamentoScreen>(d);
    screen_->resize(1366, 820);
    screen_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    QTest::qWait(30);  // the reload after the first frame
    return *screen_;
  }
  // Writes the row straight to the table, past the provider, so an open screen does not show it
  // until carregarFormas() runs. The insert goes through semVigiar because the test's window may
  // already be open by then and the guard armed. A null shortcut leaves the model's own value in
  // place.
  void inserir(const char* nome, const char* tipo, bool ativo, bool venda, bool compra, const char* atalho = nullptr) {
    FormaPagamentoModel f = FormaPagamentoModel::nova(QString::fromUtf8(nome), QString::fromLatin1(tipo));
    f.ativo = ativo;
    f.usarVenda = venda;
    f.usarCompra = compra;
    if (atalho) f.atalhoTeclado = QString::fromLatin1(atalho);
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    guarda_.semVigiar([&] { db->insert(QStringLiteral("formas_pagamento"), f.toMap()); });
  }
  // A query that gives no value answers -1, which cannot be mistaken for a count of zero.
  qint64 contar(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }
  // Replaces what the field holds: everything is selected and erased first, then the text goes in
  // one character at a time. In "Cartão" only the "ã" takes the insert path.
  void digitar(AppTextField* f, const QString& texto) {
    f->input()->setFocus();
    f->input()->selectAll();
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    // the key simulator knows only ASCII keys: accented letters go in as typed text
    for (QChar c : texto) {
      if (c.unicode() < 128)
        QTest::keyClick(f->input(), c.toLatin1());
      else
        f->input()->insert(QString(c));
    }
  }
  // The pictures go to the build folder and not to dir_, which is deleted along with the fixture.
  QString png(const char* nome) const { return QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(nome); }

  // Declared ahead of the connection, providers and screen, so it is destroyed after them and the
  // database folder outlives its users.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  // Stands before formas_ because the repository inside that provider is built with it, and
  // members are destroyed in reverse order.
  OutboxDeTeste outbox_;
  std::unique_ptr<FormaPagamentoProvider> formas_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  std::unique_ptr<FormasPagamentoScreen> screen_;
  AppliedTheme theme_;
};

TEST_F(FormasPagamentoScreenTest, CountsSearchAndTheExportedSpreadsheetAgree) {
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  // The counts below are absolute, so rows that came with the copied database must go. This runs
  // before any window is shown, when the guard is not yet armed.
  db->execute(QStringLiteral("DELETE FROM formas_pagamento"));
  entrar({QStringLiteral("ver")});
  FormasPagamentoScreen& s = abrir();
  // an empty register: zero counts, its own empty title, and an export that warns
  EXPECT_EQ(s.tabela()->model()->rowCount(), 0);
  EXPECT_EQ(s.tabela()->emptyTitle(), QStringLiteral("Nenhuma forma de pagamento cadastrada"));
  for (const auto& [rotulo, valor] : s.exportacao().totais)
    EXPECT_EQ(valor, QStringLiteral("0")) << rotulo.toStdString();
  QTest::qWait(50);
  EXPECT_TRUE(s.grab().save(png("formas_pagamento_vazia.png")));
  s.exportarListagem();
  QTRY_COMPARE(tituloPopup(), QStringLiteral("Nenhum Registro"));
  fecharPopupsFormas();

  // The rows are chosen to tell cases apart: one has "Pix" only in its name, one only in its type
  // code, one is inactive yet marked for sales, and one is active with no use at all.
  inserir("Pix Loja", "OUTROS", true, true, false, "F5");
  inserir("Recebimento Instantâneo", "PIX", true, true, true);
  inserir("Visa Crédito", "CARTAO_CREDITO", true, true, true);
  inserir("Fiado da Casa", "CREDITO_LOJA", true, false, true);
  inserir("Cheque Antigo", "OUTROS", false, true, false);
  inserir("Sem Uso", "OUTROS", true, false, false);
  // The rows went in behind the provider's back, so it has to read the table again before the
  // screen can show them.
  formas_->carregarFormas();
  ASSERT_EQ(s.tabela()->model()->rowCount(), 6);
  const auto tudo = s.exportacao();
  // "Cheque Antigo" is inactive, so five of six are active, and it is left out of sales although
  // marked for them: Pix Loja, Recebimento and Visa make three. Purchases count Recebimento, Visa
  // and Fiado.
  EXPECT_EQ(tudo.totais, (QList<QPair<QString, QString>>{{"Total de Formas", "6"},
                                                         {"Formas Ativas", "5"},
                                                         {"Disponíveis em Vendas", "3"},
                                                         {"Disponíveis em Compras", "3"}}));
  // The row is looked up by name, so the test does not depend on the order of the list. The -1
  // stops the test at the ASSERT before it is used as an index.
  int nenhum = -1;
  for (int i = 0; i < s.tabela()->model()->rowCount(); ++i)
    if (s.tabela()->model()->items().at(i).value("nome").toString() == QLatin1String("Sem Uso")) nenhum = i;
  ASSERT_GE(nenhum, 0);
  EXPECT_EQ(s.tabela()->model()->items().at(nenhum).value("uso").toString(), QStringLiteral("Nenhum"));

  // the search finds by name and by type code; the counts stay those of every method
  QTest::keyClicks(s.barra()->findChild<QLineEdit*>(), QStringLiteral("pix"));
  QTRY_COMPARE(s.busca(), QStringLiteral("pix"));
  // "Pix Loja" matches by name and "Recebimento Instantâneo" by its code PIX, whatever the case of
  // the letters typed. The other four rows drop out.
  QTRY_COMPARE(s.tabela()->model()->rowCount(), 2);
  EXPECT_EQ(s.exportacao().totais, tudo.totais);
  // The empty title follows the search text and not the row count: it has already changed although
  // two rows are showing.
  EXPECT_EQ(s.tabela()->emptyTitle(), QStringLiteral("Nenhum resultado para a busca"));
  QTest::qWait(50);  // the rebuilt cards show on the next pass of the event loop
  EXPECT_TRUE(s.grab().save(png("formas_pagamento_lista.png")));

  SeletorArquivosTeste seletor;
  // The test's file picker answers with this path, so the export runs without a real dialog. It
  // has to stay in scope until the file is written.
  seletor.resposta = dir_.filePath(QStringLiteral("formas.csv"));
  s.exportarListagem();
  ModalImpressaoExportacao* modal = nullptr;
  // The modal is looked for again until it appears. If it never does, the macro leaves the test
  // before the pointer is used.
  QTRY_VERIFY((modal = s.window()->findChild<ModalImpressaoExportacao*>()) != nullptr);
  EXPECT_EQ(modal->documento().titulo, QStringLiteral("Listagem de Formas de Pagamento"));
  modal->selecionar(TipoOpcaoImpressao::excel);
  modal->executarAcao();
  QTRY_VERIFY(QFile::exists(seletor.resposta));
  QFile csv(seletor.resposta);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(csv.readAll());
  // Counts lines by their quoted type cell, so headings and totals are left out; two are expected
  // here. A row of another type would not be counted, which is why "Visa" is checked for
  // separately below.
  int linhasDeForma = 0;
  for (const QString& l : texto.split(QLatin1Char('\n')))
    if (l.contains(QStringLiteral("\"OUTROS\"")) || l.contains(QStringLiteral("\"PIX\""))) ++linhasDeForma;
  EXPECT_EQ(linhasDeForma, s.tabela()->model()->rowCount());
  EXPECT_TRUE(texto.contains(QStringLiteral("\"Pix Loja\";\"OUTROS\";\"Sim\";\"Não\";\"F5\";\"Não\";\"Ativa\"")));
  EXPECT_TRUE(texto.contains(QStringLiteral("\"Total de Formas\"")));
  EXPECT_FALSE(texto.contains(QStringLiteral("Visa")));
  fecharPopupsFormas();

  // a user without "editar" who activates a row stays on the list
  s.tabela()->triggerRowAction(0);
  // This user was given only "ver" by entrar(), so the refusal popup comes up in place of the
  // form.
  QTRY_COMPARE(tituloPopup(), QStringLiteral("Acesso Não Permitido"));
  EXPECT_FALSE(s.mostrandoFormulario());
}

TEST_F(FormasPagamentoScreenTest, TheFormSavesThroughTheHolderAndRefusesWithoutAPurpose) {
  entrar({QStringLiteral("ver"), QStringLiteral("incluir"), QStringLiteral("editar")});
  FormasPagamentoScreen& s = abrir();
  // The copied database may already hold methods, so later counts are compared with this number
  // and not with zero.
  const int antes = formas_->formas().size();
  s.abrirNovo();
  ASSERT_TRUE(s.mostrandoFormulario());
  FormaPagamentoFormPage* f = s.formulario();
  // a blank name is refused under its field
  f->salvar();
  ASSERT_NE(f->campo("nome"), nullptr);
  bool erroMostrado = false;
  // findChildren also returns hidden labels, so the text alone proves nothing; the label must not
  // be hidden either.
  for (QLabel* l : f->campo("nome")->findChildren<QLabel*>())
    erroMostrado |= l->text() == QStringLiteral("Nome é obrigatório") && !l->isHidden();
  EXPECT_TRUE(erroMostrado);
  EXPECT_EQ(formas_->formas().size(), antes);
  digitar(f->campo("nome"), QStringLiteral("Cartão Elo Débito"));
  f->escolherTipo(QStringLiteral("CARTAO_DEBITO"));
  // Choosing the type fills in the fiscal code at once, before anything is saved.
  EXPECT_EQ(f->formulario().codigoFiscal, QStringLiteral("04"));
  // Both purposes are off, which is what the save must refuse. The surcharge and the operator fee
  // are switched on before their fields are looked up and typed into below.
  f->definir([](FormaPagamentoEdicao::Formulario& x) {
    x.usarVenda = false;
    x.usarCompra = false;
    x.acrescimoAtivo = true;
    x.taxaOperadoraAtiva = true;
  });
  EXPECT_NE(f->findChild<QLabel*>(QStringLiteral("avisoFinalidade")), nullptr);
  digitar(f->campo("acrescimo"), QStringLiteral("2,5"));
  digitar(f->campo("taxa"), QStringLiteral("1,99"));
  s.resize(1366, 1700);
  QTest::qWait(80);
  EXPECT_TRUE(s.grab().save(png("formas_pagamento_form.png")));
  // The name is valid by now, so the missing purpose is what stops this save. The list keeps its
  // size and the form stays open, ready for the correction that follows.
  f->salvar();
  QTRY_COMPARE(tituloPopup(), QStringLiteral("Selecione a Finalidade"));
  fecharPopupsFormas();
  EXPECT_EQ(formas_->formas().size(), antes);
  EXPECT_TRUE(s.mostrandoFormulario());

  // one purpose on: saved, the holder reloaded, back on the list
  f->definir([](FormaPagamentoEdicao::Formulario& x) { x.usarVenda = true; });
  QSignalSpy recarga(formas_.get(), &AppStateHolder::changed);
  // Cleared just before the save, so the single entry expected below belongs to this save alone.
  outbox_.entradas.clear();
  f->salvar();
  QTRY_COMPARE(toastFormas(), QStringLiteral("A forma de pagamento foi salva com sucesso e atualizada no sistema."));
  EXPECT_FALSE(s.mostrandoFormulario());
  EXPECT_GT(recarga.count(), 0);
  ASSERT_EQ(formas_->formas().size(), antes + 1);
  // With no matching row, value(0) gives an empty one, and the checks below fail without a crash.
  // The amounts typed with a comma, "2,5" and "1,99", must be stored as the numbers 2.5 and 1.99.
  const DbRow r =
      db->rawQuery(QStringLiteral("SELECT * FROM formas_pagamento WHERE nome = 'Cartão Elo Débito'")).value(0);
  EXPECT_EQ(r.value("codigo_fiscal_sefaz").toString(), QStringLiteral("04"));
  EXPECT_DOUBLE_EQ(r.value("acrescimo_valor").toDouble(), 2.5);
  EXPECT_DOUBLE_EQ(r.value("taxa_operadora_valor").toDouble(), 1.99);
  // The test never fills in the operator, so this value comes from a default.
  EXPECT_EQ(r.value("operadora_nome").toString(), QStringLiteral("STONE"));
  EXPECT_EQ(outbox_.entradas.size(), 1);
  fecharPopupsFormas();

  // editing shows the stored code; a new type's code is saved over it
  FormaPagamentoModel salva;
  // Takes a copy of the model, which stays valid when the provider reloads its list after the next
  // save.
  for (const auto& m : formas_->formas())
    if (m.id == r.value("id").toString()) salva = m;
  s.abrirEdicao(salva);
  ASSERT_TRUE(s.mostrandoFormulario());
  EXPECT_TRUE(s.formulario()->editando());
  EXPECT_TRUE(s.formulario()->meioSefaz()->shownText().contains(QStringLiteral("04")));
  s.formulario()->escolherTipo(QStringLiteral("PIX"));
  s.formulario()->salvar();
  QTRY_VERIFY(!s.mostrandoFormulario());
  // a PIX method starts as the static one; the emission sends 17 when a provider settled it
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM formas_pagamento WHERE nome = 'Cartão Elo Débito' AND "
                                  "codigo_fiscal_sefaz = '20'")),
            1);
}

// Needs no fixture: both names must resolve to the same entry, and its factory must build the
// screen even with a null first argument and an empty second one. The unique_ptr owns the result.
TEST(FormasPagamentoRegistro, TheMenuEntryAndItsAliasesOpenTheRegister) {
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("formas_pagamento")), QStringLiteral("fin_formas"));
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("cad_formas_pagamento")), QStringLiteral("fin_formas"));
  const auto fabrica = ModuleRegistry::factoryOf(QStringLiteral("fin_formas"));
  ASSERT_TRUE(fabrica);
  std::unique_ptr<QWidget> w(fabrica(nullptr, {}));
  EXPECT_NE(qobject_cast<FormasPagamentoScreen*>(w.get()), nullptr);
}

}  // namespace
