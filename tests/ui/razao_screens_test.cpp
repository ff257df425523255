// The ledger's screens over a real local file: the cash book with its entry and transfer
// dialogs and the receipt opener, the chart of accounts as a tree with its dialog and the
// refusals, the income statement with its drill-down, the cash flow, the money accounts,
// the payment terms and the accounting office against the central server's stand-in.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/date_formatter.h"
#include "doubles/central_server_processo.h"
#include "doubles/outbox_teste.h"
#include "providers/financeiro_provider.h"
#include "providers/livro_caixa_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/contabilidade/contabilidade_gestao_screen.h"
#include "screens/financeiro/condicoes_pagamento_screen.h"
#include "screens/financeiro/dre_screen.h"
#include "screens/financeiro/fluxo_caixa_screen.h"
#include "screens/financeiro/livro_caixa_screen.h"
#include "screens/financeiro/locais_conta_screen.h"
#include "screens/financeiro/plano_contas_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screenshot.h"
#include "services/contabilidade/contabilidade_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

namespace {

// Each test runs on its own temporary directory and its own copy of the model database, with real
// providers and a host window for the screens. Screens borrow raw pointers to the providers, which
// in turn write through the database and fila_, so setup goes from database to providers to window
// and TearDown takes it apart the other way round.
class RazaoScreensTest : public ::testing::Test {
 protected:
  // Declared ahead of the other members, so it is constructed before them and destroyed after
  // them. Test data written directly goes through its semVigiar, which sets it apart from what the
  // screens write.
  GuardaDoTeste guarda_;
  // The order matters: db() hands out whatever database DatabaseHelper currently holds, so the
  // copy must be in use before the guard and the providers ask for it.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Preferences go under the temporary directory too. QSettings::setPath affects only objects
    // created after it, hence its place ahead of the database, the providers and the screens.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("razao.db"));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    financeiro_ = std::make_unique<FinanceiroProvider>(db(), fila_);
    livro_ = std::make_unique<LivroCaixaProvider>(db(), fila_);
    usuarios_ = std::make_unique<UsuarioProvider>();
    UsuarioModel u(QStringLiteral("u-1"), QStringLiteral("Fátima Gerente"), QStringLiteral("fatima"), {},
                   QStringLiteral("Gerente"), true);
    {
      // The scope object has to stay alive during the insert; the inner braces end it there, so
      // the test body doesn't run inside the preparation scope.
      const auto preparo = preparoDoTeste();
      UsuarioRepository(db()).insert(u);  // the reports read the session's user back
    }
    // The session gets the same record that was just inserted, so id u-1 exists both in the
    // provider and in the table.
    usuarios_->selecionarUsuarioDireto(u);
    host_.resize(1400, 900);
    host_.show();
  }
  // Screens go first because they hold raw pointers to the providers, then the providers, then the
  // guard's check while the database is still open. Closing comes last, before dir_ removes the
  // file in its own destructor.
  void TearDown() override {
    // Restricted to direct children on purpose: deleting a widget deletes its descendants, so a
    // recursive list would hold pointers already freed by an earlier step of the loop.
    for (QWidget* w : host_.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    livro_.reset();
    financeiro_.reset();
    usuarios_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Returns the first integer of the result, or -1 when there is none, so a missing row is told
  // apart from a balance or count of zero.
  qint64 numero(const QString& sql, const QVariantList& a = {}) { return db()->firstIntValue(sql, a).value_or(-1); }
  // Inserts an account whose opening and current balances are both the given cents, so 20000 means
  // R$ 200,00. The kind is fixed to CONTA_CORRENTE; a test that needs another one changes the row
  // afterwards. The insert is wrapped in semVigiar because it is preparation and not something a
  // screen wrote.
  QString conta(const QString& id, const QString& nome, qint64 saldo) {
    LocalContaModel l;
    l.id = id;
    l.nome = nome;
    l.tipo = QStringLiteral("CONTA_CORRENTE");
    l.saldoInicialCentavos = l.saldoAtualCentavos = saldo;
    guarda_.semVigiar([&] { LocalContaRepository(db(), fila_).insert(l); });
    return id;
  }
  // Finds a dialog by object name, first among the visible top-level windows and then among the
  // host's descendants. The second search doesn't look at visibility. It returns null until the
  // dialog exists, which is why callers poll it with QTRY_VERIFY.
  template <typename T = QDialog>
  T* dialogo(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && d->objectName() == nome) return d;
    return host_.findChild<T*>(nome);
  }
  // Finds a visible button by its exact caption. An AppButton is asked for label() and a plain
  // QPushButton for text(), so both kinds can be looked up the same way; null means no match.
  static QPushButton* botao(QWidget* dentro, const QString& rotulo) {
    for (QPushButton* b : dentro->findChildren<QPushButton*>()) {
      auto* ab = qobject_cast<AppButton*>(b);
      if ((ab ? ab->label() : b->text()) == rotulo && b->isVisible()) return b;
    }
    return nullptr;
  }
  // Gathers the text of labels that are visible inside visible windows, whatever their depth.
  // Messages can therefore be checked without knowing which popup or dialog shows them.
  QStringList textosVisiveis() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>())
          if (l->isVisible()) out << l->text();
    return out;
  }
  // Matches a case-sensitive fragment within a single label, so a sentence split over two labels
  // would not be found.
  bool textoVisivelContem(const QString& trecho) {
    for (const QString& t : textosVisiveis())
      if (t.contains(trecho)) return true;
    return false;
  }

  QTemporaryDir dir_;
  // Shared by the providers and the repositories used for preparation. It is declared before the
  // providers and so outlives them.
  OutboxDeTeste fila_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
  std::unique_ptr<LivroCaixaProvider> livro_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  // Parent of the screens under test, which are created with new and freed through it. Being the
  // last member it is destroyed first, though TearDown has already emptied it by then.
  QWidget host_;
};

// A transfer and a manual outflow through the dialogs move the accounts; an empty amount is
// refused in the dialog; deleting the manual entry gives its amount back.
TEST_F(RazaoScreensTest, CashBookTransfersRecordsAndDeletesThroughItsDialogs) {
  guarda_.semVigiar(
      [&] { db()->execute(QStringLiteral("DELETE FROM locais_conta")); });  // only this test's two accounts
  // In cents: Caixa Loja starts at 20000 and Banco at 0. The transfer of 5000 below takes them to
  // 25000 and -5000.
  conta(QStringLiteral("caixa"), QStringLiteral("Caixa Loja"), 20000);
  conta(QStringLiteral("banco"), QStringLiteral("Banco"), 0);
  LivroCaixaScreenDeps deps;
  // The screen receives borrowed pointers; ownership stays with the fixture's unique_ptrs.
  deps.livro = livro_.get();
  deps.financeiro = financeiro_.get();
  deps.usuarios = usuarios_.get();
  auto* tela = new LivroCaixaScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  // The accounts must be loaded before the transfer dialog opens, as it picks its origin and
  // destination from them.
  QTRY_VERIFY(!financeiro_->locaisConta().isEmpty());

  tela->abrirModalTransferencia();
  QDialog* t = nullptr;
  QTRY_VERIFY((t = dialogo(QStringLiteral("transferenciaModal"))) != nullptr);
  saveScreenshot(t, QStringLiteral("livro_caixa_transferencia"));
  auto* valor = t->findChild<AppTextField*>(QStringLiteral("transfValor"));
  auto* desc = t->findChild<AppTextField*>(QStringLiteral("transfDescricao"));
  ASSERT_TRUE(valor && desc);
  // An emptied description makes the dialog write its own text naming both accounts, which the
  // count further down looks for.
  desc->setText(QString());
  // Typed key by key into the inner input, so the field's own handling of the amount takes part in
  // the test: 50,00 has to arrive as 5000 cents.
  QTest::keyClicks(valor->input(), QStringLiteral("50,00"));
  QTest::mouseClick(t->findChild<AppButton*>(QStringLiteral("transfConfirmar")), Qt::LeftButton);
  // from the first account by name to the second; the origin may go below zero
  QTRY_COMPARE(numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'banco'")), -5000);
  // 20000 + 5000: what left one account arrived in the other, and the sum of both is still 20000.
  EXPECT_EQ(numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'caixa'")), 25000);
  // the origin is the first account by name, the description names both
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE descricao = 'Transferência de Banco para "
                                  "Caixa Loja' OR descricao = 'Transferência de Caixa Loja para Banco'")),
            2);

  // The argument false asks for an outflow: the saved entry is later counted in
  // totalSaidasCentavos and not among the inflows.
  tela->abrirModalLancamento(false);
  QDialog* l = nullptr;
  QTRY_VERIFY((l = dialogo(QStringLiteral("lancamentoModal"))) != nullptr);
  auto* salvar = l->findChild<AppButton*>(QStringLiteral("lancamentoSalvar"));
  // First click with the amount still empty. The refusal must leave the dialog open, so that the
  // same dialog can be filled in and saved below.
  QTest::mouseClick(salvar, Qt::LeftButton);
  QTRY_VERIFY(textoVisivelContem(QStringLiteral("Informe um valor maior que zero para o lançamento.")));
  EXPECT_TRUE(l->isVisible());
  // Closes the refusal's popup, found by object name among the top-level windows, before typing
  // continues in the dialog.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup")) w->close();
  QTest::keyClicks(l->findChild<AppTextField*>(QStringLiteral("lancamentoValor"))->input(), QStringLiteral("12,50"));
  l->findChild<AppTextField*>(QStringLiteral("lancamentoDescricao"))->setText(QStringLiteral("Material de Limpeza"));
  saveScreenshot(l, QStringLiteral("livro_caixa_lancamento"));
  // The same button was clicked a moment ago. Waiting 50 ms beyond AppButton::kGuardMs keeps the
  // second click from falling inside the button's guard interval.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(salvar, Qt::LeftButton);
  QTRY_COMPARE(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE descricao = 'Material de Limpeza' AND "
                                     "valor_centavos = 1250 AND origem = 'MANUAL'")),
               1);
  // Balance after the outflow, read through the entry's own account because the test doesn't
  // choose which account the dialog preselects. Deleting the entry must bring it to antes + 1250.
  const qint64 antes =
      numero(QStringLiteral("SELECT saldo_atual_centavos FROM livro_caixa lc JOIN locais_conta c ON "
                            "c.id = lc.local_conta_id WHERE lc.descricao = 'Material de Limpeza'"));
  // With the period opened to everything the table holds three rows: the two sides of the transfer
  // and the manual outflow.
  livro_->setFiltroPeriodo(QStringLiteral("TUDO"));
  QTRY_COMPARE(tela->tabela()->items().size(), 3);
  saveScreenshot(tela, QStringLiteral("livro_caixa_tela"));
  // over every account the transfer moved nothing in or out; within one account it did
  EXPECT_EQ(livro_->totalEntradasCentavos(), 0);
  EXPECT_EQ(livro_->totalSaidasCentavos(), 1250);
  // Seen from Caixa Loja alone, the transfer's 5000 is a real inflow, so the same rows give
  // another total than they do over all accounts.
  livro_->setLocalContaId(QStringLiteral("caixa"));
  QTRY_COMPARE(livro_->totalEntradasCentavos(), 5000);
  // Clearing the account filter brings the three rows back, which the search for the manual entry
  // below depends on.
  livro_->setLocalContaId(std::nullopt);
  QTRY_COMPARE(tela->tabela()->items().size(), 3);

  // Copied out of the list, since the list is reloaded by the deletion while the account id is
  // still needed for the balance check.
  LivroCaixaModel manual;
  for (const LivroCaixaModel& e : livro_->lancamentos())
    if (e.origem == QLatin1String("MANUAL")) manual = e;
  tela->excluirLancamento(manual);
  QPushButton* excluir = nullptr;
  // The confirmation may appear after the call returns, so the search is repeated until a visible
  // dialog offers the button. The lambda's result is assigned inside the condition and used for
  // the click.
  QTRY_VERIFY((excluir = [&]() -> QPushButton* {
                for (QWidget* w : QApplication::topLevelWidgets())
                  if (w->isVisible() && qobject_cast<QDialog*>(w))
                    if (QPushButton* b = botao(w, QStringLiteral("Excluir"))) return b;
                return nullptr;
              }()) != nullptr);
  QTest::mouseClick(excluir, Qt::LeftButton);
  // Rows with deletado_em filled are left out of the count, so an entry that stays in the table
  // marked as deleted also meets this check.
  QTRY_COMPARE(numero(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE descricao = 'Material de Limpeza' AND "
                                     "deletado_em IS NULL")),
               0);
  // If the entry fell on the account at -5000, antes is -6250 and the balance must return to
  // -5000.
  EXPECT_EQ(
      numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {*manual.localContaId}),
      antes + 1250);
  // a transfer's row is refused with the reason
  LivroCaixaModel transf = livro_->lancamentos().first();
  // With the manual entry gone, the two sides of the transfer are what remains, so whichever comes
  // first will do. The assertion stops the test if another kind of row is still at the front.
  ASSERT_TRUE(transf.isTransferencia());
  // The refusal is reported by the return value, and its reason is left in erro() for the screen
  // to show.
  EXPECT_FALSE(livro_->excluirLancamento(*transf.id));
  EXPECT_TRUE(livro_->erro().contains(QStringLiteral("Transferência entre Contas")));
}

// The details' "Imprimir" hands the entry to the cash-book opener, whose document carries the
// entry's fields and balance.
TEST_F(RazaoScreensTest, CashBookEntryPrintsThroughItsOpener) {
  // Built in memory and not stored: printing works from the entry handed to it, so no row in the
  // database is needed.
  LivroCaixaModel e;
  e.id = QStringLiteral("01abcdef-0000-7000-8000-000000000001");
  e.dataMovimento = QDateTime(QDate(2026, 12, 10), QTime(9, 30));
  e.tipo = QStringLiteral("SAIDA");
  e.descricao = QStringLiteral("Energia Elétrica");
  e.valorCentavos = 15000;
  e.localContaNome = QStringLiteral("Banco");
  e.planoContaCodigo = QStringLiteral("5.3.2");
  e.planoContaNome = QStringLiteral("Energia Elétrica e Água");
  e.saldoAcumuladoCentavos = -2500;
  // Builds the print content without opening a window, so the fields can be compared directly
  // before the dialogs come into play.
  const auto c = ModalImpressaoExportacao::construirLivroCaixa(e);
  EXPECT_EQ(c.documento.titulo, QStringLiteral("Comprovante de Lançamento"));
  // The file name takes the first eight characters of the id, here 01abcdef.
  EXPECT_EQ(c.nomeArquivoContexto, QStringLiteral("livro_caixa_01abcdef"));
  // The stored amount is positive, 15000; the minus sign in the document comes from the type
  // SAIDA.
  EXPECT_TRUE(
      c.documento.linhas.contains(QStringList{QStringLiteral("Valor do Lançamento"), QStringLiteral("- R$ 150,00")}));
  EXPECT_TRUE(c.documento.linhas.contains(
      QStringList{QStringLiteral("Categoria / Plano de Contas"), QStringLiteral("5.3.2 - Energia Elétrica e Água")}));
  // No payment method was set on the entry, and the document says so in words instead of leaving
  // the cell blank.
  EXPECT_TRUE(
      c.documento.linhas.contains(QStringList{QStringLiteral("Forma de Pagamento"), QStringLiteral("Não informada")}));
  // The balance is the last of the totals. Its sign belongs to the value itself, -2500 cents, and
  // is written without the space that the outflow's amount has.
  EXPECT_EQ(c.documento.resumoTotais.last(),
            qMakePair(QStringLiteral("Saldo Após Movimento"), QStringLiteral("-R$ 25,00")));

  // Stays empty until the screen calls the print function, so has_value() tells that the click
  // arrived.
  std::optional<LivroCaixaModel> impresso;
  LivroCaixaScreenDeps deps;
  deps.livro = livro_.get();
  deps.financeiro = financeiro_.get();
  deps.usuarios = usuarios_.get();
  // Supplying this function keeps the button's click from opening a real print dialog and captures
  // the entry it was given.
  deps.imprimir = [&](QWidget*, const LivroCaixaModel& l) { impresso = l; };
  auto* tela = new LivroCaixaScreen(deps, &host_);
  tela->show();
  tela->abrirModalDetalhes(e);
  QDialog* d = nullptr;
  QTRY_VERIFY((d = dialogo(QStringLiteral("detalheLancamentoModal"))) != nullptr);
  EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("detalheSaldoApos"))->text(),
            QStringLiteral("Saldo Após Movimento: -R$ 25,00"));
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("detalheImprimir")), Qt::LeftButton);
  QTRY_VERIFY(impresso.has_value());
  EXPECT_EQ(impresso->descricao, QStringLiteral("Energia Elétrica"));
  // the real opener opens the print dialog over the screen
  ModalImpressaoExportacao::abrirParaLivroCaixa(tela, e);
  // The print dialog may be a descendant of the host or a window of its own, so both places are
  // searched on each attempt.
  QTRY_VERIFY(host_.findChild<ModalImpressaoExportacao*>() != nullptr || [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<ModalImpressaoExportacao*>(w)) return true;
    return false;
  }());
}

// Builds a chart entry from its code. The id is "id-" plus the code, so tests can name entries in
// a balance map, and the classification repeats the code. Names are read as UTF-8 because of their
// accents.
PlanoContaModel pc(const char* codigo, const char* nome, const char* tipoConta = "ANALITICA", int nivel = 0) {
  PlanoContaModel p;
  p.id = QStringLiteral("id-") + QString::fromLatin1(codigo);
  p.codigo = QString::fromLatin1(codigo);
  p.nome = QString::fromUtf8(nome);
  p.tipoConta = QString::fromLatin1(tipoConta);
  p.nivel = nivel ? nivel : PlanoContaModel::calcularNivel(*p.codigo);
  p.classificacao = *p.codigo;
  return p;
}

// These are static functions of the screen, working on plain lists, so no database or window is
// needed and the fixture is left out.
TEST(PlanoContasArvore, ClassesNodesCountsAndFilters) {
  // Without entries the tree still has its root and the five classes under it, each with no
  // children and a count of zero.
  const auto vazia = PlanoContasScreen::construirArvore({}, false);
  ASSERT_EQ(vazia.size(), 1);
  EXPECT_EQ(vazia.first()->label, QStringLiteral("Todas as contas"));
  EXPECT_EQ(vazia.first()->count, 0);
  ASSERT_EQ(vazia.first()->children.size(), 5);
  for (const auto& c : vazia.first()->children) {
    EXPECT_TRUE(c->children.isEmpty());
    EXPECT_EQ(c->count, 0);
  }
  // The codes are chosen for their edges: 10.1 begins with the character 1 without belonging under
  // 1, 1.2 is synthetic with nothing below it, and 5.4.1 comes without 5 or 5.4.
  const QList<PlanoContaModel> contas = {pc("1", "ATIVO", "SINTETICA"),
                                         pc("1.1", "Ativo Circulante", "SINTETICA"),
                                         pc("1.1.1", "Disponibilidades", "SINTETICA"),
                                         pc("1.1.1.1", "Caixa"),
                                         pc("1.1.1.2", "Bancos"),
                                         pc("10.1", "Estranha"),
                                         pc("1.2", "Sem filhos", "SINTETICA"),
                                         pc("5.4.1", "Salários e Ordenados")};
  const auto arvore = PlanoContasScreen::construirArvore(contas, false);
  const auto& ativo = arvore.first()->children.at(0);
  ASSERT_EQ(ativo->children.size(), 2);  // 1.1 and 1.2; "1" and "10.1" have no node of their own
  EXPECT_EQ(ativo->children.at(0)->id, QStringLiteral("1.1"));
  // Follows the path from the class to 1.1, then 1.1.1, whose children are Caixa and Bancos.
  EXPECT_EQ(ativo->children.at(0)->children.at(0)->children.size(), 2);
  EXPECT_EQ(ativo->children.at(1)->totalLeafCount(), 0);  // a synthetic entry without children
  EXPECT_TRUE(ativo->children.at(1)->isGroup);
  EXPECT_EQ(arvore.first()->children.at(4)->children.size(), 0);  // 5.4.1's parents are not there

  // One filter object is reused and reset with {} between cases; without the reset an earlier
  // search text would narrow the later results.
  PlanoContasScreen::Filtros f;
  f.busca = QStringLiteral("Circulante");
  // The search looks inside the name: of all the entries, 1.1 is the one containing this word.
  EXPECT_EQ(PlanoContasScreen::filtrar(contas, f, {}).size(), 1);
  f.busca = QStringLiteral("salarios");  // no accent folding in the search
  EXPECT_TRUE(PlanoContasScreen::filtrar(contas, f, {}).isEmpty());
  f = {};
  f.nivel = QStringLiteral("4");
  const auto nivel4 = PlanoContasScreen::filtrar(contas, f, {});
  EXPECT_EQ(nivel4.size(), 2);
  // Filtering by level removed the parents of both accounts, yet the class still counts 2: its
  // number comes from the entries that belong to it and not from the nodes below it.
  EXPECT_EQ(PlanoContasScreen::construirArvore(nivel4, false).first()->children.at(0)->count, 2);
  f = {};
  f.apenasComSaldo = true;
  // A negative balance counts as a balance: -150 keeps the entry. Those with no value in the map
  // are left out.
  EXPECT_EQ(PlanoContasScreen::filtrar(contas, f, {{QStringLiteral("id-1.1.1.2"), -150}}).size(), 1);
  EXPECT_TRUE(f.ativos());

  EXPECT_EQ(PlanoContasScreen::sugerirCodigo({}, QStringLiteral("DESPESA")), QStringLiteral("5.2.1.9"));
  EXPECT_EQ(PlanoContasScreen::sugerirCodigo({}, QStringLiteral("RECEITA")), QStringLiteral("4.1.1.9"));
  EXPECT_EQ(PlanoContasScreen::sugerirCodigo(QStringLiteral("1.1.5"), QStringLiteral("DESPESA")),
            QStringLiteral("1.1.5.1"));
}

// The screen selects the official bank entry; an entry in use is refused with its count and
// can be deactivated from there; a new entry is saved with its code as classification.
TEST_F(RazaoScreensTest, ChartScreenSelectsRefusesAndSavesEntries) {
  PlanoContasScreenDeps deps;
  deps.financeiro = financeiro_.get();
  auto* tela = new PlanoContasScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  // The official entries must be loaded before the preselection and the lookups below can mean
  // anything.
  QTRY_VERIFY(tela->contas().size() >= PlanoContaRepository::kEntradasOficiais);
  ASSERT_TRUE(tela->selecionada());
  EXPECT_EQ(tela->selecionada()->codigo, QStringLiteral("1.1.1.2"));
  saveScreenshot(tela, QStringLiteral("plano_contas_tela"));

  // The seeder derives the id from the table and the code, so the test can refer to the seeded
  // entry without querying for it.
  const QString salarios = DatabaseSeeder::idSemeado(QStringLiteral("plano_contas"), QStringLiteral("5.4.1"));
  // Three payables on the same chart entry, because the refusal must state how many movements hold
  // it back.
  for (int i = 0; i < 3; ++i) {
    ContaPagarModel c;
    c.id = QStringLiteral("folha%1").arg(i);
    c.descricao = QStringLiteral("Folha");
    c.valorCentavos = 100;
    c.planoContaId = salarios;
    c.dataEmissao = c.dataVencimento = QDateTime::currentDateTime();
    // Lives until the end of each pass, so the insert below runs inside a system operation and the
    // screen's later actions do not.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ContaPagarRepository(db(), fila_).insert(c);
  }
  // Left empty if the seeded id is not in the screen's list; the assertion then ends the test
  // before the value is used.
  std::optional<PlanoContaModel> entrada;
  for (const PlanoContaModel& c : tela->contas())
    if (c.id == salarios) entrada = c;
  ASSERT_TRUE(entrada);
  tela->excluirConta(*entrada);
  QTRY_VERIFY(textoVisivelContem(QStringLiteral("possui 3 movimentação(ões)")));
  QPushButton* inativar = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !inativar) inativar = botao(w, QStringLiteral("Inativar Conta"));
  // A fatal assertion, because the click that follows needs a real button.
  ASSERT_NE(inativar, nullptr);
  QTest::mouseClick(inativar, Qt::LeftButton);
  // Deactivating changes the flag and leaves the row undeleted, as the next query confirms.
  QTRY_COMPARE(numero(QStringLiteral("SELECT ativo FROM plano_contas WHERE id = ?"), {salarios}), 0);
  EXPECT_EQ(
      numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE id = ? AND deletado_em IS NULL"), {salarios}), 1);

  // Opened under 5.3, the dialog proposes 5.3.1. The test replaces it with 5.3.9, a code it can
  // then look for in the table without meeting another entry.
  tela->abrirNovaConta(QStringLiteral("5.3"));
  QDialog* d = nullptr;
  QTRY_VERIFY((d = dialogo(QStringLiteral("planoDialogo"))) != nullptr);
  auto* codigo = d->findChild<AppTextField*>(QStringLiteral("planoDialogoCodigo"));
  EXPECT_EQ(codigo->text(), QStringLiteral("5.3.1"));
  codigo->setText(QStringLiteral("5.3.9"));
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("planoDialogoSalvar")), Qt::LeftButton);
  EXPECT_EQ(d->findChild<AppTextField*>(QStringLiteral("planoDialogoNome"))->isVisible(), true);  // name required
  // The click without a name must store nothing: the dialog is still open and the code isn't in
  // the table.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE codigo = '5.3.9'")), 0);
  d->findChild<AppTextField*>(QStringLiteral("planoDialogoNome"))->setText(QStringLiteral("Segurança Patrimonial"));
  saveScreenshot(d, QStringLiteral("plano_contas_dialogo"));
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("planoDialogoSalvar")), Qt::LeftButton);
  // The level and the balance nature were not typed in: level 3 follows from the three parts of
  // 5.3.9, and DEVEDOR is filled in on saving.
  QTRY_COMPARE(numero(QStringLiteral("SELECT COUNT(*) FROM plano_contas WHERE codigo = '5.3.9' AND classificacao = "
                                     "'5.3.9' AND nivel = 3 AND natureza_saldo = 'DEVEDOR'")),
               1);
}

// The statement loads off the UI thread, shows its table, and a line's drill-down lists its sales.
TEST_F(RazaoScreensTest, IncomeStatementLoadsAndDrillsDown) {
  // Stamped with the current moment, in UTC, so that the sale falls in the period the screen opens
  // with.
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  guarda_.semVigiar([&] {
    // The sale goes straight into the table, under semVigiar, with just the columns the statement
    // needs; the total of 25000 cents is what the revenue must show.
    db()->insert(QStringLiteral("vendas"), {{"id", "v1"},
                                            {"numero_venda", "000101"},
                                            {"data_hora", agora},
                                            {"subtotal_centavos", 25000},
                                            {"total_centavos", 25000},
                                            {"status", "FINALIZADA"}});
  });
  DreScreenDeps deps;
  deps.database = db();
  auto* tela = new DreScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  // Both conditions are needed: "not loading" alone says nothing about a result having arrived.
  QTRY_VERIFY(!tela->carregando() && tela->demonstrativo().has_value());
  EXPECT_EQ(tela->demonstrativo()->receitaBrutaCentavos, 25000);
  QLabel* valor = nullptr;
  QTRY_VERIFY((valor = tela->findChild<QLabel*>(QStringLiteral("dreValor_1.0"))) != nullptr);
  EXPECT_EQ(valor->text(), QStringLiteral("R$ 250,00"));
  saveScreenshot(tela, QStringLiteral("dre_tela"));
  tela->abrirDetalhamento(QStringLiteral("1.1"), QStringLiteral("Venda de Mercadorias e Produtos"), 25000);
  QDialog* d = nullptr;
  QTRY_VERIFY((d = dialogo(QStringLiteral("dreDetalhamento"))) != nullptr);
  auto* tabela = d->findChild<AppDataTable*>(QStringLiteral("dreDetalheTabela"));
  QTRY_COMPARE(tabela->items().size(), 1);
  EXPECT_EQ(tabela->items().first().value(QStringLiteral("documento")).toString(), QStringLiteral("000101"));
  // The table already holds its empty-state text while it has rows; this one speaks of the period.
  // Once a search is typed it changes, so the user can tell an empty account from a filter that
  // matched nothing.
  EXPECT_EQ(tabela->emptyTitle(),
            QStringLiteral("Nenhum lançamento real encontrado nesta conta contábil para o período."));
  // The filter acts as soon as the text is set, so the checks below compare at once, without
  // polling.
  d->findChild<QLineEdit*>(QStringLiteral("dreDetalheBusca"))->setText(QStringLiteral("nada assim"));
  EXPECT_EQ(tabela->items().size(), 0);
  EXPECT_EQ(tabela->emptyTitle(), QStringLiteral("Nenhum lançamento corresponde ao filtro de busca."));
  saveScreenshot(d, QStringLiteral("dre_detalhamento"));

  // A fixed moment in January makes the previous month cross into the year before: 1 to 31
  // December 2025, ending at 23:59:59.
  const QDateTime t(QDate(2026, 1, 15), QTime(10, 0));
  const auto p = DreScreen::periodoDe(QStringLiteral("MES_ANTERIOR"), t);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->inicio, QDateTime(QDate(2025, 12, 1), QTime(0, 0)));
  EXPECT_EQ(p->fim, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
  // Today is one of the seven days: from 15 January the period starts on the 9th, at midnight.
  EXPECT_EQ(DreScreen::periodoDe(QStringLiteral("7_DIAS"), t)->inicio, QDateTime(QDate(2026, 1, 9), QTime(0, 0)));
  // A custom period has no dates that can be derived from the clock, so the function returns an
  // empty value.
  EXPECT_FALSE(DreScreen::periodoDe(QStringLiteral("CUSTOM"), t));

  DiagnosticoFinanceiroResultado r;
  r.totalProdutosAtivos = 7;
  r.produtosSemCusto = 1;
  // One product without cost out of seven leaves six with it: 6 / 7 is 85,7% after rounding,
  // written with a decimal comma.
  EXPECT_EQ(DiagnosticoFinanceiroModal::itens(r).first().descricao,
            QStringLiteral("1 de 7 produtos ativos estão sem preço de custo cadastrado (85,7% com custo)."));
  EXPECT_TRUE(DiagnosticoFinanceiroModal::veredito(r).startsWith(QStringLiteral("Atenção")));
  auto* diag = DiagnosticoFinanceiroModal::show(tela, db());
  // The verdict's label appears once the diagnosis has run, so finding it also marks the moment
  // for the screenshot.
  QTRY_VERIFY(diag->findChild<QLabel*>(QStringLiteral("diagnosticoVeredito")) != nullptr);
  saveScreenshot(diag, QStringLiteral("dre_diagnostico"));
}

// The cash regime moves only the expenses to the day they were paid; the revenue stays the
// period's sales by their date, an on-account sale not yet received among them. The screen says
// so wherever it names the regime, and promises no money received.
TEST_F(RazaoScreensTest, TheCashRegimeSaysWhatItCounts) {
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  guarda_.semVigiar([&] {
    // Two finished sales of the same moment that differ in payment: 1500 in cash and 1000 on
    // account. The id doubles as the sale number.
    for (auto [id, forma, total] : {std::tuple{"v-dinheiro", "DINHEIRO", 1500}, std::tuple{"v-fiado", "FIADO", 1000}})
      db()->insert(QStringLiteral("vendas"), {{"id", id},
                                              {"numero_venda", id},
                                              {"data_hora", agora},
                                              {"subtotal_centavos", total},
                                              {"total_centavos", total},
                                              {"forma_pagamento", forma},
                                              {"status", "FINALIZADA"}});
  });
  DreScreenDeps deps;
  deps.database = db();
  auto* tela = new DreScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  QTRY_VERIFY(!tela->carregando() && tela->demonstrativo().has_value());
  // Changes the regime on a screen that already has a statement, so the wait for a loaded result
  // is repeated before reading the figures.
  tela->definirRegime(QStringLiteral("CAIXA"));
  QTRY_VERIFY(!tela->carregando() && tela->demonstrativo().has_value());
  EXPECT_EQ(tela->demonstrativo()->receitaBrutaCentavos, 2500);  // both sales, the unreceived one too
  auto* cabecalho = tela->findChild<AppPageHeader*>();
  ASSERT_NE(cabecalho, nullptr);
  EXPECT_EQ(cabecalho->subtitle(),
            QStringLiteral("Financeiro > DRE • Despesas pela data do pagamento, vendas pela data da venda"));
  QString regime;
  // The printed or exported listing names the regime among its totals. If that total were missing,
  // regime would stay empty and the comparison would fail.
  for (const auto& t : tela->listagem().totais)
    if (t.first == QLatin1String("Regime")) regime = t.second;
  EXPECT_EQ(regime, QStringLiteral("Caixa (Despesas Pagas)"));
  // Hidden labels are searched as well, so the wording can't survive in a part of the screen that
  // isn't showing.
  for (const QLabel* l : tela->findChildren<QLabel*>())
    EXPECT_FALSE(l->text().contains(QStringLiteral("Pagos e Recebidos"))) << l->text().toStdString();
}

// The screen opens on the current month and gives one line per day, including days without
// movement; both the result and the table must have that many.
TEST_F(RazaoScreensTest, CashFlowShowsEachDayOfThePeriod) {
  conta(QStringLiteral("caixa"), QStringLiteral("Caixa Loja"), 80000);
  FluxoCaixaScreenDeps deps;
  deps.database = db();
  auto* tela = new FluxoCaixaScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  QTRY_VERIFY(!tela->carregando() && tela->resultado().has_value());
  // Taken from the calendar and not written as a number, so the test holds in months of 28 to 31
  // days.
  EXPECT_EQ(tela->resultado()->itens.size(), QDate::currentDate().daysInMonth());
  EXPECT_EQ(tela->tabela()->items().size(), QDate::currentDate().daysInMonth());
  EXPECT_FALSE(tela->locais().isEmpty());
  saveScreenshot(tela, QStringLiteral("fluxo_caixa_tela"));
  // From December the following month lies in the next year, so the period must be 1 to 31 January
  // 2027.
  const auto p = FluxoCaixaScreen::periodoDe(QStringLiteral("MES_SEGUINTE"), QDate(2026, 12, 19));
  EXPECT_EQ(p->inicio, QDate(2027, 1, 1));
  EXPECT_EQ(p->fim, QDate(2027, 1, 31));
}

// An account's balance is shown, not edited; one with money is not deleted.
TEST_F(RazaoScreensTest, MoneyAccountFormKeepsTheBalanceAndRefusesDeletion) {
  conta(QStringLiteral("banco"), QStringLiteral("Banco Inter"), 95000);
  LocaisContaScreenDeps deps;
  deps.financeiro = financeiro_.get();
  auto* tela = new LocaisContaScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  // Asks for a reload explicitly, since the account was inserted through the repository and not
  // through this provider.
  financeiro_->carregarLocaisConta();
  QTRY_VERIFY(!tela->tabela()->items().isEmpty());
  saveScreenshot(tela, QStringLiteral("locais_conta_tela"));
  LocalContaModel banco;
  for (const LocalContaModel& c : financeiro_->locaisConta())
    if (c.id == QLatin1String("banco")) banco = c;
  tela->abrirFormulario(banco);
  ASSERT_TRUE(tela->formularioAberto());
  // The form belongs to the screen itself and not to a separate dialog, so its fields are found
  // under tela. The 95000 cents are shown as 950,00.
  auto* saldo = tela->findChild<AppTextField*>(QStringLiteral("localContaSaldo"));
  EXPECT_EQ(saldo->text(), QStringLiteral("950,00"));
  EXPECT_TRUE(saldo->input()->isReadOnly());
  saveScreenshot(tela, QStringLiteral("locais_conta_formulario"));
  tela->findChild<AppTextField*>(QStringLiteral("localContaNome"))->setText(QStringLiteral("Banco Inter PJ"));
  QTest::mouseClick(tela->findChild<AppButton*>(QStringLiteral("localContaSalvar")), Qt::LeftButton);
  QTRY_VERIFY(!tela->formularioAberto());
  // Selecting by id and new name together checks two things: the result is -1 if the rename wasn't
  // stored, and other than 95000 if saving touched the balance.
  EXPECT_EQ(numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'banco' AND nome = 'Banco "
                                  "Inter PJ'")),
            95000);
  // Reopened from the provider's list, so the form starts from the renamed account and not from
  // the copy taken before saving.
  for (const LocalContaModel& c : financeiro_->locaisConta())
    if (c.id == QLatin1String("banco")) tela->abrirFormulario(c);
  QTest::mouseClick(tela->findChild<AppButton*>(QStringLiteral("localContaExcluir")), Qt::LeftButton);
  QTRY_VERIFY(textoVisivelContem(QStringLiteral("possui saldo de R$ 950,00")));
  // Refused because of the remaining balance: the row must still be there without a deletion mark.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE id = 'banco' AND deletado_em IS NULL")), 1);
  // The second argument is how many accounts the group already has; the suggestion is the next
  // number padded to three digits, so 3 gives 004 and 0 gives 001.
  EXPECT_EQ(LocaisContaScreen::sugerirCodigo(QStringLiteral("CONTA_CORRENTE"), 3), QStringLiteral("BANCO-004"));
  EXPECT_EQ(LocaisContaScreen::sugerirCodigo(QStringLiteral("CAIXA_FISICO"), 0), QStringLiteral("CAIXA-001"));
}

// The counters count what the list shows, the kinds of older files and of the first seeding
// included; kinds are named in words and an account without a code gets one of its group.
TEST_F(RazaoScreensTest, MoneyAccountsCountedNamedAndCodedAsListed) {
  // Removes the seeded accounts, as the counters and the numbered codes checked below depend on
  // exactly which accounts exist.
  guarda_.semVigiar([&] { db()->execute(QStringLiteral("DELETE FROM locais_conta")); });
  // Each case holds an id, the kind as stored, the words expected in the list and the code
  // expected. The letters at the start of the ids keep the order by name equal to the order of
  // insertion, so the numbering within a group is predictable.
  const struct {
    const char *id, *tipo, *rotulo, *codigo;
  } casos[] = {{"a-gaveta", "DINHEIRO", "Caixa Físico", "CAIXA-001"},
               {"b-cofre", "COFRE", "Cofre", "CAIXA-002"},
               {"c-banco", "BANCO", "Conta Bancária", "BANCO-001"},
               {"d-debito", "CARTAO_DEBITO", "Cartão de Débito", "BANCO-002"}};
  for (const auto& c : casos) {
    // The id serves as the name too, which lets the row be found again by its name column.
    conta(QString::fromLatin1(c.id), QString::fromLatin1(c.id), 0);
    // conta() writes a fixed kind, so the older kind and the missing code are put in afterwards by
    // a direct update, as a stored row would have them.
    guarda_.semVigiar([&] {
      db()->rawUpdate(QStringLiteral("UPDATE locais_conta SET tipo = ?, codigo = NULL WHERE id = ?"),
                      {QString::fromLatin1(c.tipo), QString::fromLatin1(c.id)});
    });
  }
  LocaisContaScreenDeps deps;
  deps.financeiro = financeiro_.get();
  auto* tela = new LocaisContaScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  financeiro_->carregarLocaisConta();
  QTRY_COMPARE(tela->tabela()->items().size(), 4);
  for (const auto& c : casos) {
    // Stays empty when no row matches, so the comparisons below fail and print the id of the case
    // at fault.
    QVariantMap linha;
    for (const QVariantMap& l : tela->tabela()->items())
      if (l.value(QStringLiteral("nome")).toString() == QLatin1String(c.id)) linha = l;
    EXPECT_EQ(linha.value(QStringLiteral("tipo")).toString(), QString::fromUtf8(c.rotulo)) << c.id;
    // The code was set to NULL above, so what the list shows is derived: DINHEIRO and COFRE share
    // the CAIXA sequence, BANCO and CARTAO_DEBITO the BANCO one.
    EXPECT_EQ(linha.value(QStringLiteral("codigo")).toString(), QString::fromLatin1(c.codigo)) << c.id;
  }
  // Collects the label texts of one counter card. A card that isn't found gives an empty list, so
  // the check fails instead of dereferencing null.
  const auto cartao = [&](const char* nome) {
    QStringList t;
    if (QWidget* w = tela->findChild<QWidget*>(QString::fromLatin1(nome)))
      for (QLabel* l : w->findChildren<QLabel*>()) t << l->text();
    return t;
  };
  // QStringList::contains compares whole entries, so a label must read exactly 2; one that merely
  // has a 2 in it doesn't count.
  EXPECT_TRUE(cartao("locaisCaixas").contains(QStringLiteral("2"))) << cartao("locaisCaixas").join('|').toStdString();
  EXPECT_TRUE(cartao("locaisBancos").contains(QStringLiteral("2"))) << cartao("locaisBancos").join('|').toStdString();
  // The filter works by group and not by stored kind: CAIXA must list the drawer and the safe
  // although neither row has CAIXA as its kind.
  tela->definirFiltros(QStringLiteral("CAIXA"), QStringLiteral("TODOS"));
  QTRY_COMPARE(tela->tabela()->items().size(), 2);
  tela->definirFiltros(QStringLiteral("BANCO"), QStringLiteral("TODOS"));
  QTRY_COMPARE(tela->tabela()->items().size(), 2);
}

// Esc leaves the account form with the focus in the window's menu, as it does from the form.
TEST_F(RazaoScreensTest, MoneyAccountFormClosesWithEscFromTheMenu) {
  LocaisContaScreenDeps deps;
  deps.financeiro = financeiro_.get();
  auto* tela = new LocaisContaScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  // A sibling of the screen under the same host, so a key pressed on it does not pass through the
  // form on its way up the parents.
  auto* menuLateral = new QPushButton(QStringLiteral("Financeiro"), &host_);
  menuLateral->show();
  host_.activateWindow();
  // Qt reports keyboard focus only in the active window; without this wait hasFocus() below could
  // be false for reasons unrelated to the form.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  tela->abrirFormulario();
  ASSERT_TRUE(tela->formularioAberto());
  menuLateral->setFocus();
  ASSERT_TRUE(menuLateral->hasFocus());
  QTest::keyClick(menuLateral, Qt::Key_Escape);
  QTRY_VERIFY(!tela->formularioAberto());
}

// The new account's form opens on its name, so a name typed at once is the name (never a type
// picked by its letters), and Ctrl+S stores it as its button does.
TEST_F(RazaoScreensTest, MoneyAccountFormOpensOnTheNameAndCtrlSSavesIt) {
  LocaisContaScreenDeps deps;
  deps.financeiro = financeiro_.get();
  auto* tela = new LocaisContaScreen(deps, &host_);
  tela->resize(host_.size());
  tela->show();
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  // Called without an account, it opens the form for a new one.
  tela->abrirFormulario();
  ASSERT_TRUE(tela->formularioAberto());
  auto* nome = tela->findChild<AppTextField*>(QStringLiteral("localContaNome"));
  // Compared with the field's inner input, since that is the widget that takes the focus and not
  // the AppTextField around it.
  QTRY_VERIFY(QApplication::focusWidget() == nome->input());
  // Keys go to whatever holds the focus and not to the name field by name. If the type selector
  // had it, the text would land there and the next check would fail.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Cofre dos Fundos"));
  EXPECT_EQ(nome->text(), QStringLiteral("Cofre dos Fundos"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  QTRY_VERIFY(!tela->formularioAberto());
  // The kind in the condition shows that typing "Cofre..." left the default type alone.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE nome = 'Cofre dos Fundos' AND tipo = "
                                  "'CONTA_CORRENTE'")),
            1);
}

// Goes through the list, then the manager dialog: a repeated term is refused, a new one is added
// and picked, and an empty entry is answered. The count goes from 6 to 7 and must stay there.
TEST_F(RazaoScreensTest, PaymentTermsScreenAndManager) {
  auto* tela = new CondicoesPagamentoScreen(&host_);
  tela->resize(host_.size());
  tela->show();
  QTRY_COMPARE(tela->tabela()->items().size(), 6);
  EXPECT_EQ(tela->tabela()->items().at(3).value(QStringLiteral("codigo")).toString(), QStringLiteral("284254"));
  saveScreenshot(tela, QStringLiteral("condicoes_pagamento_tela"));
  // Receives the term picked in the dialog through the callback, and is empty until then.
  std::optional<QString> escolhida;
  QWidget* d = GerenciarCondicoesPagamentoDialog::show(tela, [&](std::optional<QString> c) { escolhida = c; });
  auto* campo = d->findChild<AppTextField*>(QStringLiteral("condicaoNova"));
  // This term is already on the list, so adding it must give the message and leave the count at 6.
  campo->setText(QStringLiteral("30 DIAS"));
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("condicaoAdicionar")), Qt::LeftButton);
  QTRY_VERIFY(textoVisivelContem(QStringLiteral("já está cadastrada.")));
  EXPECT_EQ(CondicoesPagamentoService::getCondicoes().size(), 6);
  campo->setText(QStringLiteral("45 DDL"));
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("condicaoAdicionar")), Qt::LeftButton);
  QTRY_COMPARE(CondicoesPagamentoService::getCondicoes().size(), 7);
  QPushButton* item = nullptr;
  // The dialog shows each term as a button whose object name ends in the term's text, so the new
  // one is found by what was typed.
  QTRY_VERIFY((item = d->findChild<QPushButton*>(QStringLiteral("condicao_45 DDL"))) != nullptr);
  saveScreenshot(d, QStringLiteral("condicoes_pagamento_gerenciar"));
  QTest::mouseClick(item, Qt::LeftButton);
  // value_or keeps the comparison valid while nothing has been picked yet, as the condition is
  // evaluated repeatedly.
  QTRY_COMPARE(escolhida.value_or(QString()), QStringLiteral("45 DDL"));
  // Enter with nothing typed is answered, adds nothing, and keeps the keys on the field
  {
    // QPointer turns null if the dialog is deleted during the block, so the closing cast below
    // does not touch a freed widget.
    QPointer<QWidget> outro = GerenciarCondicoesPagamentoDialog::show(tela, {});
    auto* vazio = outro->findChild<AppTextField*>(QStringLiteral("condicaoNova"));
    QTRY_VERIFY(QApplication::focusWidget() == vazio->input());
    QTest::keyClick(vazio->input(), Qt::Key_Return);
    QTRY_VERIFY(textoVisivelContem(QStringLiteral("antes de adicionar.")));
    EXPECT_EQ(CondicoesPagamentoService::getCondicoes().size(), 7);
    EXPECT_EQ(QApplication::focusWidget(), vazio->input());
    if (auto* dl = qobject_cast<QDialog*>(outro.data())) dl->reject();
  }
  // The table is refreshed on request here; the rows are compared right after the call, without
  // waiting.
  tela->carregarDados();
  EXPECT_EQ(tela->tabela()->items().size(), 7);
}

// Guards the registry's wiring: every id listed must produce a widget, and that widget must not be
// the page shown for an unavailable module.
TEST(RazaoRegistro, EachLedgerEntryOpensItsScreen) {
  for (const char* id : {"fin_livro", "fin_locais", "fin_condicoes", "fin_dre", "rel_dre", "fin_fluxo_caixa",
                         "fin_plano", "fiscal_contabilidade"}) {
    // The widget is created without a parent, so the unique_ptr is its sole owner and frees it at
    // the end of each pass.
    std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QLatin1String(id))(nullptr, {}));
    ASSERT_NE(w, nullptr) << id;
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(w.get()), nullptr) << id;
  }
}

// The accounting office's screen against the stand-in: the terminal's company refused when
// unknown, the offices and invitations shown, an address without "@" kept in the dialog.
class ContabilidadeScreenTest : public ::testing::Test {
 protected:
  // Runs once for the suite: starts the server process on a database in a temporary directory,
  // then registers a terminal over HTTP. The token in the reply is what the services send
  // afterwards, so registration has to come before any screen.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    servidor_ = new CentralServerProcesso(dir_->filePath("central.db"));
    // The port is asked for after the start, when the client below needs it to connect.
    servidor_->iniciar();
    httplib::Client c("127.0.0.1", servidor_->porta());
    const nlohmann::json corpo = {{"tenant_id", "TENANT-11222333000181"},
                                  {"store_id", "loja-1"},
                                  {"device_id", "dev-ui"},
                                  {"device_name", "Caixa"},
                                  {"tenant_name", "Loja"}};
    const auto r = c.Post("/api?action=sync_register_device", corpo.dump(), "application/json");
    ASSERT_TRUE(r && r->status == 200);
    token_ =
        new QByteArray(QByteArray::fromStdString(nlohmann::json::parse(r->body)["terminal_token"].get<std::string>()));
  }
  // The server goes before the directory, since its database file lives there.
  static void TearDownTestSuite() {
    delete servidor_;
    delete dir_;
    delete token_;
  }
  // Builds a service whose context is produced by a function, with the address and token read when
  // it is called. The tenant is copied into the lambda, so the service can outlive the caller's
  // string; an empty one stands for a terminal with no company.
  static std::shared_ptr<ContabilidadeService> servico(const QString& tenant) {
    return std::make_shared<ContabilidadeService>([tenant] {
      ContabilidadeService::Contexto c;
      c.baseUrl = servidor_->baseUrl() + QStringLiteral("/api");
      c.cabecalhos = {{"Authorization", "Bearer " + *token_}, {"X-Tenant-ID", tenant.toUtf8()}};
      c.tenantId = tenant;
      return c;
    });
  }
  // Static because the suite's setup is static and its tests share one server.
  static QTemporaryDir* dir_;
  static CentralServerProcesso* servidor_;
  static QByteArray* token_;
};
QTemporaryDir* ContabilidadeScreenTest::dir_ = nullptr;
CentralServerProcesso* ContabilidadeScreenTest::servidor_ = nullptr;
QByteArray* ContabilidadeScreenTest::token_ = nullptr;

TEST_F(ContabilidadeScreenTest, OfficesInvitationsAndRefusals) {
  QWidget host;
  host.resize(1200, 800);
  host.show();
  ContabilidadeGestaoDeps semEmpresa;
  // An empty tenant: the screen must report that the terminal isn't linked to a company and offer
  // a button to try again.
  semEmpresa.servico = servico(QString());
  auto* recusada = new ContabilidadeGestaoScreen(semEmpresa, &host);
  recusada->show();
  QTRY_VERIFY(recusada->erro().has_value());
  EXPECT_TRUE(recusada->erro()->contains(QStringLiteral("não está vinculado")));
  ASSERT_NE(recusada->findChild<AppButton*>(QStringLiteral("contabTentar")), nullptr);
  // Removed before the second screen is created, so that the host holds just the one under test.
  delete recusada;

  // Registered on the server before the screen opens, so its first load already brings the office.
  servidor_->cadastrarEscritorioContabil(QStringLiteral("TENANT-11222333000181"),
                                         {{"office_id", "of-9"},
                                          {"office_name", "Alfa Contabilidade"},
                                          {"office_email", "alfa@contab.com"},
                                          {"granted_at", "2026-11-30T12:00:00Z"}});
  ContabilidadeGestaoDeps deps;
  // The same tenant the terminal was registered under, to which the token belongs.
  deps.servico = servico(QStringLiteral("TENANT-11222333000181"));
  deps.nomeEmpresa = [] { return QStringLiteral("Loja Teste"); };
  deps.documentoEmpresa = [] { return QStringLiteral("11222333000181"); };
  auto* tela = new ContabilidadeGestaoScreen(deps, &host);
  tela->resize(host.size());
  tela->show();
  QTRY_VERIFY(!tela->carregando() && tela->ativos().size() == 1);
  // The button's name ends in the office_id, which ties the revoke action to that office and not
  // to its position in the list.
  ASSERT_NE(tela->findChild<AppButton*>(QStringLiteral("contabRevogar_of-9")), nullptr);

  tela->abrirModalConvidarContador();
  QDialog* d = nullptr;
  // The dialog may be a child of the screen or a window of its own. Whichever branch finds it also
  // assigns d, so the pointer is set once the wait succeeds.
  QTRY_VERIFY((d = tela->findChild<QDialog*>(QStringLiteral("convidarModal"))) != nullptr || [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("convidarModal") && w->isVisible())
        return (d = qobject_cast<QDialog*>(w)) != nullptr;
    return false;
  }());
  // An address without "@" must not close the dialog, so the user can correct it in place.
  d->findChild<AppTextField*>(QStringLiteral("convidarEmail"))->setText(QStringLiteral("contador.alfa.com"));
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("convidarEnviar")), Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  d->findChild<AppTextField*>(QStringLiteral("convidarEmail"))->setText(QStringLiteral("contador@alfa.com"));
  saveScreenshot(d, QStringLiteral("contabilidade_convite"));
  // Second click on the same button, so the wait again goes past its guard interval.
  QTest::qWait(AppButton::kGuardMs + 50);
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("convidarEnviar")), Qt::LeftButton);
  // The invitation has gone to the server and the list has been loaded again once a pending item
  // shows up.
  QTRY_VERIFY(!tela->carregando() && !tela->pendentes().isEmpty());
  EXPECT_EQ(tela->pendentes().last().toMap().value(QStringLiteral("accounting_email")).toString(),
            QStringLiteral("contador@alfa.com"));
  // The server keeps the requests it received, which lets the test check what was actually sent
  // and not just what the screen shows.
  const QVariantList pedidos = servidor_->pedidosContabilidade();
  // Without this flag the test would pass with no invitation in the list, as the expectations
  // inside the loop would never run.
  bool convite = false;
  for (const QVariant& p : pedidos)
    if (p.toMap().value(QStringLiteral("rota")) == QLatin1String("convidar")) {
      convite = true;
      const auto j = nlohmann::json::parse(p.toMap().value(QStringLiteral("corpo")).toString().toStdString());
      // The name comes from the nomeEmpresa function in the deps. No user was supplied there, and
      // the request names Administrador as its creator.
      EXPECT_EQ(j["company_name"], "Loja Teste");
      EXPECT_EQ(j["created_by"], "Administrador");
    }
  EXPECT_TRUE(convite);
  // The title of the invitations section is waited for, so the screenshot is taken with the
  // section in place.
  QTRY_VERIFY(tela->findChild<QLabel*>(QStringLiteral("contabConvitesTitulo")) != nullptr);
  saveScreenshot(tela, QStringLiteral("contabilidade_tela"));
}

}  // namespace
