// The company fiscal settings screen, the numbering screen and the counter's fiscal
// diagnostic, on a real local database.
#include <gtest/gtest.h>
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/palavras_em_ingles.h"
#include "support/preparo_do_teste.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "core/startup/traducoes_qt.h"
#include "core/widgets/app_status_badge.h"
#include "doubles/test_pfx.h"
#include "platform/host_bridge.h"
#include "platform/seletor_arquivos.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/ibscbs_repository.h"
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/fiscal/numeracao_fiscal_screen.h"
#include "screens/pdv/dialogs/diagnostico_fiscal_modal.h"
#include "screenshot.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>

namespace {

// Polls about every 10 ms, 1500 times by default, and QTest::qWait runs the event loop in between
// so that queued work of the screens can finish. The condition is evaluated once more for the
// result, even after it held, so it must give the same answer when repeated. With ms below 10
// there is one check and no wait.
template <typename F>
bool esperarFiscal(F cond, int ms = 15000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// Rejects the visible top-level dialogs, so that a message left open by one step does not stand in
// the way of the next. The short wait lets the events of the closing run.
void fecharDialogosFiscais() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}

// Gives each test its own temporary directory, with a database copy that holds the company
// 'emp-1'. Members are destroyed in reverse order, so the database handle is released before the
// directory is removed.
class FiscalConfigTelas : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before a screen is built, because QSettings objects that exist already do not follow a
    // changed path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    // The copy must be in place before the handle is taken from DatabaseHelper, or the tests would
    // hold another database than the screens use.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db = DatabaseHelper::instance().database();
    {
      // The returned object is named so that it lives until the closing brace and covers the
      // INSERT; an unnamed temporary would be gone before the statement ran.
      const auto preparo = preparoDoTeste();
      // The CNPJ is left empty on purpose of the setup's defaults: a test that matches
      // certificates by CNPJ has to fill it in first.
      db->execute(
          "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
          "('emp-1', '', 'Mercado Fiscal', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
    }
  }
  // The order matters: dialogs go first, the guard then checks while the database is still open,
  // and the database is closed last.
  void TearDown() override {
    fecharDialogosFiscais();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // A query that yields no value gives -1, so it cannot be mistaken for a count of 0.
  qint64 valor(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }

  // Opens the screen and returns once its load has ended; the caller owns it. The list of
  // installed certificates is captured by value, since the screen may ask for it after this call,
  // and it is empty unless a test passes one. The check is an EXPECT because gtest's ASSERT macros
  // need a function that returns void.
  EmpresaCadastroFiscalScreen* abrirTela(const QList<CertificadoInstaladoWindows>& instalados = {}) {
    EmpresaCadastroFiscalDependencias d;
    d.listarInstalados = [instalados] { return instalados; };
    auto* tela = new EmpresaCadastroFiscalScreen(d);
    tela->resize(1400, 900);
    tela->show();
    EXPECT_TRUE(esperarFiscal([tela] { return !tela->carregando(); }));
    return tela;
  }

  // Saves through the footer and waits for the end of the attempt. The tests with a wrong password
  // and with series 890 wait for the same signal, so its arrival does not mean that the data was
  // accepted: callers read ultimoAviso() or the database for that. A failed ASSERT in here leaves
  // this helper, not the test that called it.
  void salvarPeloRodape(EmpresaCadastroFiscalScreen* tela) {
    QTest::qWait(450);  // the footer ignores a save within 400 ms of the last
    // The spy is connected before the request, so a signal sent during requestSave() is counted
    // too.
    QSignalSpy salvo(tela, &EmpresaCadastroFiscalScreen::salvo);
    ASSERT_TRUE(tela->rodape()->requestSave());
    ASSERT_TRUE(esperarFiscal([&] { return salvo.count() > 0; }));
  }

  // Finds the badge by its "catalogo" property, since the badges share one object name. Badges
  // hidden within the screen are skipped, and a catalogue without a badge gives an empty string,
  // which matches none of the expected texts.
  QString textoCatalogo(EmpresaCadastroFiscalScreen* tela, const char* nome) {
    for (auto* b : tela->findChildren<AppStatusBadge*>(QStringLiteral("estadoCatalogo")))
      if (b->isVisibleTo(tela) && b->property("catalogo").toString() == QLatin1String(nome)) return b->label();
    return {};
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
};

// Every text a widget tree shows: labels, buttons, fields, list entries, titles.
QStringList textosVisiveis(QWidget* raiz) {
  QStringList out{raiz->windowTitle()};
  // findChildren does not filter by visibility, so texts of hidden descendants are collected as
  // well, and a text reported as absent is absent from the whole tree. The root itself adds only
  // its window title.
  for (QWidget* w : raiz->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    // The placeholder is read, not what was typed, so a value entered in a field does not show up
    // in the result.
    if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
    // Every entry counts, not only the current one, because the closed list would hide the others.
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  }
  return out;
}

}  // namespace

// Runs the same save twice on one screen, first with a wrong password and then with the right one,
// which also shows that a refusal leaves the chosen file in place for the second try.
TEST_F(FiscalConfigTelas, AWrongPasswordStoresNothingAndTheRightOneStoresTheCertificate) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  ASSERT_NE(tela->campo(QStringLiteral("serieNfe")), nullptr);
  EXPECT_EQ(tela->campo(QStringLiteral("serieNfe"))->text(), QStringLiteral("1"));
  // The source is set straight in the form's values, and the rebuild then draws the fields that
  // belong to it. The password field is looked up only after that.
  tela->valores().origemCertificado = QStringLiteral("ARQUIVO");
  tela->reconstruir();
  TestPfx pfx;
  // The name and the bytes are handed over directly, so no file dialog opens here.
  tela->escolherArquivo(QStringLiteral("loja.pfx"), pfx.gerar());
  fecharDialogosFiscais();
  AppTextField* senha = tela->campo(QStringLiteral("senha"));
  ASSERT_NE(senha, nullptr);
  QTest::keyClicks(senha->input(), QStringLiteral("errada"));
  salvarPeloRodape(tela.get());
  EXPECT_TRUE(tela->ultimoAviso().startsWith(QStringLiteral("Falha na Validação do Certificado")))
      << tela->ultimoAviso().toStdString();
  EXPECT_EQ(valor("SELECT COUNT(*) FROM empresa_certificado_digital"), 0);
  // A refused certificate leaves no audit entry either, so the save stops before it records a
  // change.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = 'CONFIGURACAO_FISCAL'"), 0);
  fecharDialogosFiscais();

  // Looked up again, since the save may have redrawn the page and the earlier pointer may no
  // longer be valid.
  senha = tela->campo(QStringLiteral("senha"));
  // Typing replaces the selection; without it the right password would be appended to "errada".
  senha->input()->selectAll();
  QTest::keyClicks(senha->input(), pfx.senha);
  salvarPeloRodape(tela.get());
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Configurações Salvas com Sucesso!"));
  EXPECT_EQ(valor("SELECT COUNT(*) FROM empresa_certificado_digital WHERE nome_arquivo = 'loja.pfx'"), 1);
  // the password and the file are spent once stored
  EXPECT_TRUE(tela->valores().senha.isEmpty());
  // With password and file cleared, a later save does not store the same certificate again.
  EXPECT_FALSE(tela->valores().arquivo.has_value());
}

// The footer's save says Ctrl+S: the key saves from a field of the screen, as the button does.
TEST_F(FiscalConfigTelas, CtrlSSavesFromAFieldAsTheFooterSays) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  // Keyboard focus needs an active window, so the test waits for that before it sends keys.
  tela->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
  AppTextField* serie = tela->campo(QStringLiteral("serieNfe"));
  ASSERT_NE(serie, nullptr);
  serie->input()->setFocus();
  QTest::qWait(450);  // the footer takes one save per 400 ms
  // Connected before the key press, so a save that ends at once is not missed.
  QSignalSpy salvo(tela.get(), &EmpresaCadastroFiscalScreen::salvo);
  QTest::keyClick(serie->input(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(esperarFiscal([&] { return salvo.count() > 0; })) << tela->ultimoAviso().toStdString();
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Configurações Salvas com Sucesso!"));
  // The notice alone could be shown without a write, so the stored row is counted too.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM empresa_fiscal_config WHERE empresa_id = 'emp-1'"), 1);
}

// The NFC-e token's id and its code sit side by side, the id first: Tab goes from one to the
// other in that order, both ways.
TEST_F(FiscalConfigTelas, TabGoesFromTheTokensIdToItsCode) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  tela->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
  // The token fields exist only while NFC-e is switched on, so the switch is clicked only when
  // they are missing; a click without that check could turn NFC-e off.
  if (!tela->campo(QStringLiteral("cscId"))) {
    auto* sw = tela->findChild<AppSwitch*>(QStringLiteral("switchNfce"));
    ASSERT_NE(sw, nullptr);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->rect().center());
  }
  ASSERT_TRUE(esperarFiscal([&] { return tela->campo(QStringLiteral("cscId")) != nullptr; }));
  AppTextField* id = tela->campo(QStringLiteral("cscId"));
  AppTextField* csc = tela->campo(QStringLiteral("csc"));
  ASSERT_NE(csc, nullptr);
  id->input()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(id->input()->hasFocus());
  QTest::keyClick(id->input(), Qt::Key_Tab);
  // On failure the message names the widget that did get the focus, or stays empty if none has it.
  EXPECT_TRUE(csc->input()->hasFocus()) << (QApplication::focusWidget()
                                                ? QApplication::focusWidget()->objectName().toStdString()
                                                : "");
  csc->input()->setFocus(Qt::TabFocusReason);
  // Backtab is the key Qt reports for Shift+Tab.
  QTest::keyClick(csc->input(), Qt::Key_Backtab);
  EXPECT_TRUE(id->input()->hasFocus());
}

TEST_F(FiscalConfigTelas, AnInvalidSeriesTypedOnScreenIsRefused) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  AppTextField* serie = tela->campo(QStringLiteral("serieNfe"));
  ASSERT_NE(serie, nullptr);
  // The field already holds a series, "1" by default, so it is selected and replaced; otherwise
  // the digits would be added to it.
  serie->input()->selectAll();
  QTest::keyClicks(serie->input(), QStringLiteral("890"));
  salvarPeloRodape(tela.get());
  EXPECT_TRUE(tela->ultimoAviso().startsWith(QStringLiteral("Série da NF-e Inválida")));
  // The refusal comes before anything is recorded: no audit entry of this category exists.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = 'CONFIGURACAO_FISCAL'"), 0);
}

TEST_F(FiscalConfigTelas, TheNumberingScreenListsTheCompanySeries) {
  {
    const auto preparo = preparoDoTeste();
    // A locked series with 41 as its last number, so that one row tests the lock, the last number
    // and the next one.
    db->execute(
        "INSERT INTO fiscal_sequencia (id, empresa_id, ambiente, modelo, serie, ultimo_numero, bloqueado, "
        "tipo_alocacao, criado_em, atualizado_em) VALUES ('s-1', 'emp-1', 'HOMOLOGACAO', '65', '2', 41, 1, "
        "'EXCLUSIVA_TERMINAL', '2026-01-01', '2026-01-01')");
  }
  NumeracaoFiscalScreen::Dependencias d;
  d.empresaId = QStringLiteral("emp-1");
  NumeracaoFiscalScreen tela(d);
  tela.resize(1200, 800);
  tela.show();
  ASSERT_TRUE(esperarFiscal([&] { return !tela.carregando(); }));
  bool achou = false;
  // The entry is searched by id, because loading the screen also creates default series and the
  // list holds more than this row.
  for (const auto& e : tela.entradas())
    if (e.sequencia.id == QLatin1String("s-1")) achou = e.sequencia.bloqueado && e.sequencia.ultimoNumero == 41;
  EXPECT_TRUE(achou);
  const auto rotulos = tela.findChildren<QLabel*>();
  // Both texts must stand in the same label: the last number 41 and the next one, 41 + 1 = 42.
  EXPECT_TRUE(std::any_of(rotulos.begin(), rotulos.end(), [](QLabel* l) {
    return l->text().contains(QStringLiteral("Último emitido: 41")) &&
           l->text().contains(QStringLiteral("Próximo: 42"));
  }));
  // Takes the first entry if it is 's-1' and otherwise the last, so this relies on 's-1' being at
  // one end of the list.
  tela.alternarBloqueio(tela.entradas().first().sequencia.id == QLatin1String("s-1")
                            ? tela.entradas().first().sequencia
                            : tela.entradas().last().sequencia);
  // The toggle finishes later, so the notice is awaited before the database is read.
  ASSERT_TRUE(esperarFiscal([&] { return tela.ultimoAviso() == QStringLiteral("Série desbloqueada!"); }));
  EXPECT_EQ(valor("SELECT bloqueado FROM fiscal_sequencia WHERE id = 's-1'"), 0);
}

// Walks one report through the states that decide the title, changing one thing at a time. It
// needs no database, so it does not use the fixture.
TEST(DiagnosticoFiscalModalTest, TheBannerFollowsTheReport) {
  RelatorioDiagnosticoFiscal r;
  // No report at all gives the same title as a company that does not issue NFC-e.
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(std::nullopt),
            QStringLiteral("Terminal em Modo Não-Fiscal (Gerencial)"));
  r.configuracao = EmpresaFiscalConfigModel::padrao(QStringLiteral("e"), QStringLiteral("PA"));
  r.configuracao->ambiente = AmbienteFiscal::homologacao;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r), QStringLiteral("Terminal Operando em Homologação (Testes SEFAZ)"));
  // One blocking finding is enough to replace the environment's title, and the number in brackets
  // counts it.
  r.itens << ItemDiagnostico{QStringLiteral("CSC"), QStringLiteral("ausente"), SeveridadeDiagnostico::bloqueante};
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r),
            QStringLiteral("NFC-e Pendente: Configuração Incompleta (1 pendências)"));
  // The finding is still in the list, so this shows that switched-off NFC-e outranks a pending
  // one.
  r.configuracao->emitirNfce = false;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r), QStringLiteral("Terminal em Modo Não-Fiscal (Gerencial)"));
  r.configuracao->emitirNfce = true;
  // Emptied first, so that the production title is checked on a report without findings.
  r.itens.clear();
  r.configuracao->ambiente = AmbienteFiscal::producao;
  EXPECT_EQ(DiagnosticoFiscalModal::tituloBanner(r), QStringLiteral("Terminal Fiscal Ativo (Produção Oficial)"));

  // the modal draws the report it is given, findings included
  QWidget host;
  host.resize(900, 700);
  host.show();
  DiagnosticoFiscalModal::Fontes f;
  // Added before the next line, because f.relatorio copies the report when the lambda is created;
  // a later change to r would not reach the modal.
  r.itens << ItemDiagnostico{QStringLiteral("Certificado A1 ausente"), QString(), SeveridadeDiagnostico::bloqueante};
  f.relatorio = [r] { return std::optional<RelatorioDiagnosticoFiscal>(r); };
  int revalidacoes = 0;
  // Calls back at once, so the revalidation is over before this function returns. An empty
  // std::function would throw if called, hence the check.
  f.revalidar = [&revalidacoes](std::function<void()> pronto) {
    ++revalidacoes;
    if (pronto) pronto();
  };
  QWidget* modal = DiagnosticoFiscalModal::exibir(&host, f);
  QTest::qWait(20);
  EXPECT_EQ(revalidacoes, 1);  // the report is read again on opening
  const auto titulos = modal->findChildren<QLabel*>(QStringLiteral("itemDiagnostico"));
  // One label per finding: the list was cleared above and got one new entry, so a second label
  // would be a leftover or a duplicate.
  ASSERT_EQ(titulos.size(), 1);
  EXPECT_EQ(titulos.first()->text(), QStringLiteral("Certificado A1 ausente"));
  fecharDialogosFiscais();
}

// "Nova Série" saves what it says or says why not: no terminal for an exclusive series, a
// series that exists already (named).
TEST_F(FiscalConfigTelas, ANewSeriesIsReadBackOrRefusedWithItsReason) {
  NumeracaoFiscalScreen::Dependencias d;
  d.empresaId = QStringLiteral("emp-1");
  NumeracaoFiscalScreen tela(d);
  tela.resize(1200, 800);
  tela.show();
  ASSERT_TRUE(esperarFiscal([&] { return !tela.carregando(); }));
  const qint64 antes = valor("SELECT COUNT(*) FROM fiscal_sequencia");  // with the default series the load made
  tela.abrirDialogNovaSerie();
  AppButton* salvar = nullptr;
  // The dialog is a window of its own, so its save button is searched among the top-level widgets,
  // not among the screen's children.
  ASSERT_TRUE(esperarFiscal([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = w->findChild<AppButton*>(QStringLiteral("salvarSerie")); b && b->isVisible()) salvar = b;
    return salvar != nullptr;
  }));
  // Outlasts the button's guard time by 20 ms, so that the click is not ignored as too early.
  QTest::qWait(AppButton::kGuardMs + 20);
  QTest::mouseClick(salvar, Qt::LeftButton);  // NFC-e, exclusive, no terminal chosen
  ASSERT_TRUE(esperarFiscal([&] { return !tela.ultimoAviso().isEmpty(); }));
  // The notice has to name the missing terminal and must not speak of success, so a general
  // message would fail here.
  EXPECT_TRUE(tela.ultimoAviso().contains(QStringLiteral("terminal"))) << tela.ultimoAviso().toStdString();
  EXPECT_FALSE(tela.ultimoAviso().contains(QStringLiteral("sucesso")));
  // Gives a write that comes late the time to show up before the rows are counted.
  QTest::qWait(50);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia"), antes);
  fecharDialogosFiscais();

  // the repository under it: the same refusals, and a created one read back
  const auto preparo = preparoDoTeste();
  // The object named above lives to the end of the test, so the calls below, refused ones
  // included, all run under it.
  FiscalSequenciaRepository repo(db);
  // Both optional arguments are empty, so an exclusive series arrives without its terminal and is
  // refused.
  EXPECT_THROW(repo.cadastrarSequencia("HOMOLOGACAO", "emp-1", "65", "7", {}, {}, "EXCLUSIVA_TERMINAL", 0),
               AppException);
  // "03" goes in and "3" comes back: leading zeros are dropped before the series is stored. The
  // last argument, 10, becomes ultimo_numero.
  const FiscalSequenciaModel nova =
      repo.cadastrarSequencia("HOMOLOGACAO", "emp-1", "55", "03", {}, {}, "COMPARTILHADA", 10);
  EXPECT_EQ(nova.serie, QStringLiteral("3"));
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE empresa_id = 'emp-1' AND modelo = '55' AND "
                  "serie = '3' AND ambiente = 'HOMOLOGACAO'"),
            10);
  // Both spellings come down to series 3, so zeros in front cannot get a second row for the same
  // series past the check.
  for (const char* mesma : {"3", "003"}) {
    try {
      repo.cadastrarSequencia("HOMOLOGACAO", "emp-1", "55", mesma, {}, {}, "COMPARTILHADA", 0);
      // Reached only if no exception came; it marks the test as failed but lets the loop try the
      // other spelling.
      ADD_FAILURE() << "duplicada aceita: " << mesma;
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), QStringLiteral("A série 3 da NF-e já está cadastrada no ambiente de Homologação."));
    }
  }
  // Counts the three spellings together, so a row stored as '03' or '003' beside '3' would also be
  // noticed.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'emp-1' AND modelo = '55' AND "
                  "serie IN ('3', '03', '003') AND ambiente = 'HOMOLOGACAO'"),
            1);
  // the other environment is another number range
  EXPECT_NO_THROW(repo.cadastrarSequencia("PRODUCAO", "emp-1", "55", "3", {}, {}, "COMPARTILHADA", 0));
}

// An exclusive series without its terminal is not shown as shared.
TEST_F(FiscalConfigTelas, TheSeriesCardsLinkFollowsItsAllocation) {
  {
    const auto preparo = preparoDoTeste();
    // Neither row names a terminal; only tipo_alocacao differs, so the text of the link must come
    // from the allocation.
    db->execute(
        "INSERT INTO fiscal_sequencia (id, empresa_id, ambiente, modelo, serie, ultimo_numero, bloqueado, "
        "tipo_alocacao, criado_em, atualizado_em) VALUES ('s-x', 'emp-1', 'HOMOLOGACAO', '65', '4', 0, 0, "
        "'EXCLUSIVA_TERMINAL', '2026-01-01', '2026-01-01'), ('s-c', 'emp-1', 'HOMOLOGACAO', '55', '5', 0, 0, "
        "'COMPARTILHADA', '2026-01-01', '2026-01-01')");
  }
  NumeracaoFiscalScreen::Dependencias d;
  d.empresaId = QStringLiteral("emp-1");
  NumeracaoFiscalScreen tela(d);
  tela.show();
  ASSERT_TRUE(esperarFiscal([&] { return !tela.carregando(); }));
  // Keyed by id, so the check depends neither on the order of the entries nor on the default
  // series that the load adds.
  QHash<QString, QString> vinculo;
  for (const auto& e : tela.entradas()) vinculo.insert(e.sequencia.id, e.terminalNome);
  EXPECT_EQ(vinculo.value("s-x"), QStringLiteral("Nenhum terminal vinculado"));
  EXPECT_EQ(vinculo.value("s-c"), QStringLiteral("Geral / Compartilhado"));
}

// The numbering screen says which terminal on another database of the company takes numbers
// from which series: on the card of a series this file holds too, and in a list of them all.
TEST_F(FiscalConfigTelas, TheNumberingScreenSaysWhichTerminalOfAnotherDatabaseUsesWhichSeries) {
  {
    const auto preparo = preparoDoTeste();
    // Series 1 and 3 are held here; below, series 1 and 2 are reported by other terminals. So 1 is
    // on both sides, 3 only here and 2 only elsewhere.
    db->execute(
        "INSERT INTO fiscal_sequencia (id, empresa_id, ambiente, modelo, serie, ultimo_numero, bloqueado, "
        "tipo_alocacao, criado_em, atualizado_em) VALUES ('s-1', 'emp-1', 'HOMOLOGACAO', '65', '1', 3, 0, "
        "'EXCLUSIVA_TERMINAL', '2026-01-01', '2026-01-01'), ('s-3', 'emp-1', 'HOMOLOGACAO', '65', '3', 0, 0, "
        "'EXCLUSIVA_TERMINAL', '2026-01-01', '2026-01-01')");
  }
  {
    const auto preparo = preparoDoTeste();
    // The branch id comes from the copied database through the SELECT. If filiais were empty, no
    // terminal would be inserted and the name "Caixa Frente" could not appear.
    db->execute(
        "INSERT INTO loja_computadores (id, empresa_id, filial_id, nome, ativo, criado_em, atualizado_em) SELECT "
        "'term-a', 'emp-1', id, 'Caixa Frente', 1, '2026-01-01', '2026-01-01' FROM filiais LIMIT 1");
  }
  {
    const auto preparo = preparoDoTeste();
    // 'term-a' is registered above and is shown by its name; 'dispositivo-b' is not, so its id
    // takes the place of the name.
    db->execute(
        "INSERT INTO fiscal_series_outros_terminais (id, empresa_id, ambiente, modelo, serie, terminal_id, "
        "ultimo_numero, atualizado_em) VALUES ('x1', 'emp-1', 'HOMOLOGACAO', '65', '1', 'term-a', 5, '2026-01-01'), "
        "('x2', 'emp-1', 'HOMOLOGACAO', '65', '2', 'dispositivo-b', 1, '2026-01-01')");
  }
  NumeracaoFiscalScreen::Dependencias d;
  d.empresaId = QStringLiteral("emp-1");
  NumeracaoFiscalScreen tela(d);
  tela.resize(1200, 800);
  tela.show();
  ASSERT_TRUE(esperarFiscal([&] { return !tela.carregando(); }));
  QHash<QString, QStringList> outros;
  for (const auto& e : tela.entradas()) outros.insert(e.sequencia.id, e.outrosTerminais);
  // The number is the other terminal's 5, not the 3 that this database holds for the same series.
  EXPECT_EQ(outros.value("s-1"), QStringList{"Caixa Frente (até o nº 5)"});
  EXPECT_EQ(outros.value("s-3"), QStringList());
  QStringList avisos;
  for (QLabel* l : tela.findChildren<QLabel*>(QStringLiteral("serieUsadaPorOutroTerminal"))) avisos << l->text();
  // Just one card carries the warning, the one of 's-1'; nobody else uses 's-3', and series 2 has
  // no card here.
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_TRUE(avisos.first().contains("Caixa Frente (até o nº 5)")) << avisos.first().toStdString();
  EXPECT_TRUE(avisos.first().contains("sua própria série")) << avisos.first().toStdString();
  const auto lista = tela.findChildren<QLabel*>(QStringLiteral("seriesOutrosTerminais"));
  // The list is a single label that holds a line for each series in use elsewhere, so series 2 is
  // found here although it has no card.
  ASSERT_EQ(lista.size(), 1);
  EXPECT_TRUE(lista.first()->text().contains("NFC-e série 1 (HOMOLOGACAO): Caixa Frente, até o nº 5"))
      << lista.first()->text().toStdString();
  EXPECT_TRUE(lista.first()->text().contains("NFC-e série 2 (HOMOLOGACAO): dispositivo-b, até o nº 1"))
      << lista.first()->text().toStdString();
}

// The catalogue card tells what the tables hold: an empty table is "não carregado".
TEST_F(FiscalConfigTelas, TheCatalogueCardShowsWhatTheTablesHold) {
  // The copied database may bring catalogue rows along, so the tables are emptied before the
  // screen reads them. A table name cannot be bound as an SQL parameter, so it is put into the
  // text from this fixed list.
  for (const char* t : {"ncm", "cest", "cfop"}) db->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  for (const char* c : {"NCM", "CEST", "CFOP"}) EXPECT_EQ(textoCatalogo(tela.get(), c), "Não carregado") << c;
  const auto rotulos = tela->findChildren<QLabel*>();
  // With nothing loaded, no label may claim a catalogue version.
  EXPECT_FALSE(std::any_of(rotulos.begin(), rotulos.end(),
                           [](QLabel* l) { return l->text().contains(QStringLiteral("Versão 2026.1")); }));

  db->execute(
      "INSERT INTO cfop (codigo, descricao, tipo_operacao, territorialidade) VALUES ('5102', 'Venda', "
      "'SAIDA', 'ESTADUAL')");
  // The row was written behind the screen's back, so it has to load again before the card can
  // change.
  tela->carregarDados();
  ASSERT_TRUE(esperarFiscal([&] { return !tela->carregando(); }));
  EXPECT_EQ(textoCatalogo(tela.get(), "CFOP"), "Carregado");
  // Only CFOP got a row; NCM stays as it was, so each badge follows its own table.
  EXPECT_EQ(textoCatalogo(tela.get(), "NCM"), "Não carregado");
  // The labels are collected again after the reload, and only visible ones count, so a label left
  // from the earlier drawing cannot satisfy the check. The singular "registro" goes with the count
  // of 1.
  const auto depois = tela->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(depois.begin(), depois.end(), [](QLabel* l) {
    return l->isVisible() && l->text().endsWith(QStringLiteral("1 registro"));
  }));
}

// The certificate card names the certificate's own holder and CNPJ, not the company's.
TEST_F(FiscalConfigTelas, TheCertificateCardShowsTheCertificatesOwnSubject) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  tela->valores().origemCertificado = QStringLiteral("ARQUIVO");
  tela->reconstruir();
  TestPfx pfx;
  // The common name holds the holder and the CNPJ, parted by a colon. The card has to split them:
  // "LOJA TESTE LTDA" as holder and 12345678000195 formatted as 12.345.678/0001-95.
  pfx.commonName = QStringLiteral("LOJA TESTE LTDA:12345678000195");
  tela->escolherArquivo(QStringLiteral("loja.pfx"), pfx.gerar());
  fecharDialogosFiscais();
  AppTextField* senha = tela->campo(QStringLiteral("senha"));
  ASSERT_NE(senha, nullptr);
  QTest::keyClicks(senha->input(), pfx.senha);
  salvarPeloRodape(tela.get());
  // Stops here if nothing was stored, since the card below would then have no certificate to show.
  ASSERT_EQ(valor("SELECT COUNT(*) FROM empresa_certificado_digital"), 1);
  fecharDialogosFiscais();
  // Loaded again, so that the card is checked after a fresh read of the stored data.
  tela->carregarDados();
  ASSERT_TRUE(esperarFiscal([&] { return !tela->carregando(); }));
  QWidget* cartao = nullptr;
  ASSERT_TRUE(esperarFiscal([&] {
    // Reset on each poll, because a card found earlier may be gone after a redraw. esperarFiscal
    // runs this once more at the end, so the pointer kept is from the last look.
    cartao = nullptr;
    for (QWidget* w : tela->findChildren<QWidget*>(QStringLiteral("statusCertificado")))
      if (w->isVisibleTo(tela.get())) cartao = w;
    return cartao != nullptr;
  }));
  const QString texto = textosVisiveis(cartao).join(QLatin1Char('\n'));
  EXPECT_TRUE(texto.contains(QStringLiteral("Titular: LOJA TESTE LTDA"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("12.345.678/0001-95"))) << texto.toStdString();
  // The company's own name must not appear on the card, which would be the sign that the holder
  // was taken from the wrong place.
  EXPECT_FALSE(texto.contains(QStringLiteral("Mercado Fiscal"))) << texto.toStdString();
}

// The launcher's picker, in the module's process: it answers with Qt's own dialog, as the
// launcher's file plug-in does.
class SeletorComoOLancador : public HostBridge {
 public:
  // Registers itself for as long as it lives and clears the host on destruction, so the picker is
  // never left with a pointer to a destroyed object.
  SeletorComoOLancador() { SeletorArquivos::definirHost(this); }
  ~SeletorComoOLancador() override { SeletorArquivos::definirHost(nullptr); }
  // A copy would clear the host when it is destroyed, while the registered object is still in use.
  SeletorComoOLancador(const SeletorComoOLancador&) = delete;
  SeletorComoOLancador& operator=(const SeletorComoOLancador&) = delete;
  QObject* mainWindow() override { return nullptr; }
  // Answers just one channel and method, and reports through ok whether the call was one of its
  // own. Without an ok pointer it opens nothing and returns an invalid QVariant, even for a
  // matching call.
  QVariant invoke(const QString& channel, const QString& method, const QVariantMap& a, bool* ok) override {
    if (ok) *ok = channel == QLatin1String(HostChannels::kFileSelector) && method == QLatin1String("openFile");
    if (!ok || !*ok) return {};
    // Recorded before the dialog opens, since the next call blocks until it is closed.
    filtros << a.value(QStringLiteral("filter")).toString();
    return QFileDialog::getOpenFileName(nullptr, a.value(QStringLiteral("title")).toString(),
                                        a.value(QStringLiteral("directory")).toString(),
                                        a.value(QStringLiteral("filter")).toString());
  }
  void setCloseHandler(std::function<bool()>) override {}
  QStringList filtros;
};

// Picking the certificate file asks the launcher's picker, which shows Qt's own dialog: with the
// Portuguese texts loaded at start it shows no English.
TEST_F(FiscalConfigTelas, TheCertificateFileDialogSpeaksPortuguese) {
  // Loaded before the dialog is built, because Qt looks up its texts when it creates the widgets.
  ASSERT_TRUE(TraducoesQt::carregar()) << "qtbase_pt_BR.qm ausente (pacote qt6-translations-l10n)";
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  // Declared after the screen and so destroyed before it, which unregisters the picker while the
  // screen still exists.
  SeletorComoOLancador lancador;
  QStringList vistos;
  bool aberto = false;
  // Must be queued before the blocking call below: it runs inside the dialog's own event loop,
  // waits up to 5 s for the dialog, reads its texts and rejects it. Only that rejection lets
  // selecionarArquivoCertificado() return.
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                          5000);
    // The dialog is looked up again, since the wait may have timed out; aberto then stays false
    // and the ASSERT below reports it.
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      aberto = true;
      vistos = textosVisiveis(d);
      d->reject();
    }
  });
  tela->selecionarArquivoCertificado();  // returns when the dialog closes
  ASSERT_TRUE(aberto);
  // Comparing the whole list also shows that the picker was asked exactly once.
  EXPECT_EQ(lancador.filtros, QStringList{QStringLiteral("Certificado A1 PKCS#12 (*.pfx *.p12)")});
  const QString todos = vistos.join(QLatin1Char('\n'));
  // The found word is compared with an empty string, so a failure prints the English word itself,
  // followed by all the texts.
  EXPECT_EQ(PalavrasEmIngles::achada(todos), QString()) << todos.toStdString();
  EXPECT_TRUE(todos.contains(QStringLiteral("Cancelar"))) << todos.toStdString();
}

// The tax-reform card offers the active profiles meant for goods or for services, and the one
// chosen for goods is the company's stored default after the save.
TEST_F(FiscalConfigTelas, TheTaxReformCardListsProfilesByUseAndSavesTheDefault) {
  IbsCbsRepository repo(db);
  // One profile for each use, one for both, and an inactive one for goods that differs from the
  // first only by its flag, so its absence can come only from that flag.
  const struct {
    const char* id;
    const char* aplicacao;
    bool ativo;
  } perfis[] = {{"mercadoria", "MERCADORIA", true},
                {"servico", "SERVICO", true},
                {"ambos", "AMBOS", true},
                {"inativo", "MERCADORIA", false}};
  for (const auto& c : perfis) {
    PerfilFiscalIbsCbsModel p = PerfilFiscalIbsCbsModel::novo(
        QString::fromLatin1(c.id).toUpper(), QStringLiteral("Perfil ") + QString::fromLatin1(c.id), QString(),
        QStringLiteral("000"), QStringLiteral("000001"));
    // The generated id is replaced by a known one, because the drop-downs carry the id as item
    // data and the checks compare it.
    p.id = QString::fromLatin1(c.id);
    p.aplicacao = QString::fromLatin1(c.aplicacao);
    p.ativo = c.ativo;
    {
      const auto preparo = preparoDoTeste();
      repo.salvarPerfil(p);
    }
  }
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  // Lists the ids a drop-down offers and skips entries without data, which stand for no profile.
  // If the drop-down is missing the list is empty, so the comparison fails instead of the test
  // crashing.
  auto itens = [&](const char* nome) {
    QStringList out;
    auto* d = tela->findChild<AppDropdown*>(QString::fromLatin1(nome));
    if (!d) return out;
    for (int i = 0; i < d->combo()->count(); ++i)
      if (d->combo()->itemData(i).isValid()) out << d->combo()->itemData(i).toString();
    return out;
  };
  // "ambos" appears in both lists and "inativo" in neither. The order counts in this comparison,
  // so a change in sorting fails here too.
  EXPECT_EQ(itens("perfilPadraoMercadorias"), (QStringList{"ambos", "mercadoria"}));
  EXPECT_EQ(itens("perfilPadraoServicos"), (QStringList{"ambos", "servico"}));
  auto* mercadorias = tela->findChild<AppDropdown*>(QStringLiteral("perfilPadraoMercadorias"));
  ASSERT_TRUE(mercadorias);
  saveScreenshot(mercadorias->parentWidget(), QStringLiteral("cadastro_fiscal_cartao_ibscbs"));
  const int indice = mercadorias->combo()->findData(QStringLiteral("mercadoria"));
  // findData gives -1 when the id is not there, and index -1 would clear the selection.
  ASSERT_GE(indice, 0);
  // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so the
  // signal is sent by hand afterwards.
  mercadorias->combo()->setCurrentIndex(indice);
  emit mercadorias->combo()->activated(indice);  // as a choice in the list does
  salvarPeloRodape(tela.get());
  // Reads the stored column, so the test covers the way from the drop-down to the database and not
  // just the form's values.
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT perfil_ibscbs_padrao_produto_id FROM empresa_fiscal_config WHERE "
                                        "empresa_id = 'emp-1'"))
                .value(0)
                .value(QStringLiteral("perfil_ibscbs_padrao_produto_id"))
                .toString(),
            QStringLiteral("mercadoria"));
}

#ifndef Q_OS_WIN
// Where there is no Windows certificate store, a company without a certificate opens on the A1
// file, and the empty store is not named by a Windows path.
TEST_F(FiscalConfigTelas, WithoutTheWindowsStoreTheCertificateOpensOnTheA1File) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  EXPECT_EQ(tela->valores().origemCertificado, QStringLiteral("ARQUIVO"));
  const auto semCaminhoWindows = [&] {
    for (const QString& t : textosVisiveis(tela.get()))
      if (t.contains(QStringLiteral("CurrentUser"))) return false;
    return true;
  };
  EXPECT_TRUE(semCaminhoWindows());
  // The other source is chosen by hand, so that the text for an empty store is drawn and can be
  // checked for the Windows path as well.
  tela->valores().origemCertificado = QStringLiteral("INSTALADO");
  tela->reconstruir();
  EXPECT_TRUE(semCaminhoWindows());
  EXPECT_TRUE(
      textosVisiveis(tela.get())
          .join(QLatin1Char('\n'))
          .contains(QStringLiteral("Nenhum certificado encontrado no repositório de certificados deste computador")));
}

// The folder of this computer's certificates holds another company's: a company without a
// certificate stays on the A1 file with nothing configured; one of its own CNPJ is taken as installed.
TEST_F(FiscalConfigTelas, WithoutTheWindowsStoreOnlyTheCompanysOwnInstalledCertificateIsTaken) {
  {
    const auto preparo = preparoDoTeste();
    // The fixture leaves the CNPJ empty; the company needs one before an installed certificate can
    // be recognised as its own.
    db->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = '11222333000181' WHERE id = 'emp-1'"));
  }
  // Valid for another year and with a private key, so the CNPJ is what sets it apart from a
  // certificate the company could use.
  CertificadoInstaladoWindows outro;
  outro.titular = QStringLiteral("OUTRA EMPRESA LTDA");
  outro.cnpj = QStringLiteral("99888777000166");
  outro.numeroSerie = QStringLiteral("0A1B");
  outro.validoAte = QDateTime::currentDateTime().addYears(1);
  outro.possuiChavePrivada = true;
  // Joins the texts of the status card into one line, or gives an empty string when there is no
  // card, so the checks fail with a readable message.
  const auto status = [](EmpresaCadastroFiscalScreen* t) {
    auto* b = t->findChild<QWidget*>(QStringLiteral("statusCertificado"));
    return b ? textosVisiveis(b).join(QLatin1Char(' ')) : QString();
  };
  {
    // This screen lives only in the block, so it is gone before the second one opens with a
    // different list.
    std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela({outro}));
    EXPECT_EQ(tela->valores().origemCertificado, QStringLiteral("ARQUIVO"));
    EXPECT_FALSE(tela->valores().instaladoSelecionado.has_value());
    EXPECT_TRUE(status(tela.get()).contains(QStringLiteral("Nenhum certificado configurado")))
        << status(tela.get()).toStdString();
  }
  // Copied from the other certificate, so validity and private key are the same and only holder,
  // CNPJ and serial number differ.
  CertificadoInstaladoWindows proprio = outro;
  proprio.titular = QStringLiteral("MERCADO FISCAL");
  proprio.cnpj = QStringLiteral("11222333000181");
  proprio.numeroSerie = QStringLiteral("0C2D");
  // The foreign certificate comes first in the list, so taking simply the first one would fail the
  // check of serial number 0C2D below.
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela({outro, proprio}));
  EXPECT_EQ(tela->valores().origemCertificado, QStringLiteral("INSTALADO"));
  ASSERT_TRUE(tela->valores().instaladoSelecionado.has_value());
  EXPECT_EQ(tela->valores().instaladoSelecionado->numeroSerie, QStringLiteral("0C2D"));
  EXPECT_TRUE(status(tela.get()).contains(QStringLiteral("pronto para uso"))) << status(tela.get()).toStdString();
}
#endif

// The certificate's two option boxes are reached by Tab and chosen by Space, as a click chooses them;
// the one chosen keeps the focus in the page drawn again.
TEST_F(FiscalConfigTelas, TheCertificateOptionsAreChosenByTheKeyboard) {
  std::unique_ptr<EmpresaCadastroFiscalScreen> tela(abrirTela());
  tela->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
  // Both boxes share one object name and are told apart by their accessible name. Hidden ones are
  // skipped, and nullptr means that none is on screen at the moment.
  const auto opcao = [&](const char* nome) -> QWidget* {
    for (QWidget* o : tela->findChildren<QWidget*>(QStringLiteral("opcaoFiscal")))
      if (o->isVisible() && o->accessibleName() == QLatin1String(nome)) return o;
    return nullptr;
  };
  for (const char* nome : {"Arquivo A1 (.pfx / .p12)", "Certificado Instalado no Windows"}) {
    // Adds the option's name to a failure, as the same checks run for both boxes.
    SCOPED_TRACE(nome);
    QWidget* o = opcao(nome);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->focusPolicy() & Qt::TabFocus);
  }
  // Focuses the box, presses Space and waits until the form's values show the new source. The box
  // is looked up on each call, because choosing redraws the page.
  const auto escolher = [&](const char* nome, const char* origem) {
    QWidget* o = opcao(nome);
    ASSERT_NE(o, nullptr);
    o->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(o->hasFocus());
    QTest::keyClick(o, Qt::Key_Space);
    ASSERT_TRUE(esperarFiscal([&] { return tela->valores().origemCertificado == QLatin1String(origem); }));
  };
  // Starts from the installed source, so that choosing the A1 file below is a real change;
  // elsewhere the screen may already open on "ARQUIVO".
  if (tela->valores().origemCertificado != QLatin1String("INSTALADO"))
    escolher("Certificado Instalado no Windows", "INSTALADO");
  fecharDialogosFiscais();
  QWidget* arquivo = nullptr;
  // The assignment inside the condition is intended: it polls until the redrawn page shows the box
  // and keeps the pointer found last.
  ASSERT_TRUE(esperarFiscal([&] { return (arquivo = opcao("Arquivo A1 (.pfx / .p12)")) != nullptr; }));
  arquivo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(arquivo->hasFocus());
  QTest::keyClick(arquivo, Qt::Key_Space);
  ASSERT_TRUE(esperarFiscal([&] { return tela->valores().origemCertificado == QLatin1String("ARQUIVO"); }));
  // The focus is recognised by object name and accessible name, not by the pointer used above,
  // since the redrawn page may hold a new widget for the same option.
  EXPECT_TRUE(esperarFiscal([&] {
    QWidget* f = QApplication::focusWidget();
    return f && f->objectName() == QLatin1String("opcaoFiscal") &&
           f->accessibleName() == QLatin1String("Arquivo A1 (.pfx / .p12)");
  }));
}
