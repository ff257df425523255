// The audit screen on a real SQLite file: sample rows only for the demonstration company,
// paging against the count, selection and details, filters, export rights and exports.
#include "screens/auditoria/auditoria_screen.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "models/usuario_model.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/main_layout/module_registry.h"
#include "services/sync_service/sync_outbox_port.h"
#include "test_paths.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Drives a real AuditoriaScreen, shown in a window, over a database copy in a temporary folder,
// and checks what its accessors, labels and exported files say. SetUp opens the copy and builds
// the two providers the screen borrows; entrar stores and logs in a user, rows fills the trail,
// and abrir shows the screen and waits for its first load. Later steps go through esperarCarga,
// which waits for the carregado signal, because loads end in the event loop. entrar has to come
// before rows, as by default it empties audit_logs.
class AuditoriaScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The audit context is reached through static calls and outlives a test, so it is emptied here
    // and again in TearDown; otherwise a previous test's user or company could decide what this
    // one sees.
    AuditContext::clear();
    AuditContext::setEmpresaDaInstalacao(std::nullopt);
    // The copy has to be in place before the guard and the providers, which work on the database
    // that DatabaseHelper then hands out.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();
    usuarios_ = std::make_unique<UsuarioProvider>();
  }
  // The order matters: the screen holds plain pointers to both providers, so it goes first; the
  // guard is checked while the database is still open; the close comes before dir_ removes the
  // folder with the file.
  void TearDown() override {
    screen_.reset();
    usuarios_.reset();
    config_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
    AuditContext::setEmpresaDaInstalacao(std::nullopt);
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Works on one fixed user, u-1, so a second call changes the rights of the same person instead
  // of adding another. Pass false for limparTrilha when the rows already written must survive, as
  // when rights change with the screen open.
  void entrar(bool admin, QStringList acoes = {}, bool limparTrilha = true) {
    UsuarioModel u(QStringLiteral("u-1"), QStringLiteral("Gerente Geral"), QStringLiteral("gerente"), {},
                   QStringLiteral("Gerente"), admin);
    u.empresaId = QStringLiteral("emp-a");
    u.acoesPermitidas = std::move(acoes);
    u.passwordHash = QStringLiteral("sem-uso");
    // stored, as the reader and the exports judge the user as stored now
    UsuarioRepository usuarios(db(), &SyncOutboxPort::padrao());
    // The scope lives to the end of the function, so storing the user, selecting them and emptying
    // the trail all run as the system's preparation.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    if (const auto antes = usuarios.getById(u.id)) {
      // The model is built anew on each call, so it takes over the stored version before the
      // update and starts from the row as it stands.
      u.version = antes->version;
      usuarios.update(u);
    } else {
      usuarios.insert(u);
    }
    // Selected after the row is written, so that whatever reacts to the change of user already
    // finds the new rights stored. The trail is emptied last, which also removes any row these
    // steps left in it.
    usuarios_->selecionarUsuarioDireto(u);
    // only the rows each test writes
    if (limparTrilha) db()->execute("DELETE FROM audit_logs");
  }

  // Writes n rows from newest to oldest, so a row's index is also its place in a newest-first
  // list. Indexes divisible by three are sales cancellations in PDV, the others customer changes
  // in Clientes: of 120 rows, 0, 3, ... 117 make 40 in PDV.
  void rows(int n, const QString& empresa = QStringLiteral("emp-a")) {
    AuditLogRepository repo;
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    for (int i = 0; i < n; ++i) {
      AuditLogFields f;
      // The index is padded to four digits, so row 4 of emp-a gets the id "emp-a-0004"; the
      // company in front keeps the ids of two companies apart.
      f.id = QStringLiteral("%1-%2").arg(empresa).arg(i, 4, 10, QLatin1Char('0'));
      f.evento = i % 3 == 0 ? QStringLiteral("Cancelamento de venda") : QStringLiteral("Alteração de cliente");
      f.modulo = i % 3 == 0 ? QStringLiteral("PDV") : QStringLiteral("Clientes");
      f.empresaId = empresa;
      f.usuarioNome = QStringLiteral("Ana");
      f.descricao = QStringLiteral("Registro %1").arg(i);
      // Rows lie two minutes apart, starting one minute ago: row 0 is 60 seconds old and row 119
      // is 60 + 14280 = 14340 seconds old, almost four hours. A run early in the day therefore has
      // rows dated yesterday.
      f.criadoEm = newest.addSecs(-120LL * i);
      repo.insert(AuditLogModel(std::move(f)));
    }
  }

  // The fixture owns the screen and the caller gets a reference, valid until the next abrir or
  // TearDown. Failures are recorded with EXPECT because ASSERT returns without a value, which a
  // function with a result does not allow.
  AuditoriaScreen& abrir(int largura = 1366, int altura = 800) {
    AuditoriaScreen::Dependencias d;
    d.usuarios = usuarios_.get();
    d.configuracoes = config_.get();
    // Counts the back actions, so a test can tell one call from none or two.
    d.onVoltar = [this] { ++voltas_; };
    // Exports land inside the temporary folder, and since the subfolder is not created here, its
    // absence shows that nothing was exported.
    d.pastaDocumentos = dir_.filePath(QStringLiteral("Documentos"));
    screen_ = std::make_unique<AuditoriaScreen>(d);
    screen_->resize(largura, altura);
    QSignalSpy carregou(screen_.get(), &AuditoriaScreen::carregado);
    screen_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    EXPECT_TRUE(carregou.wait(10000));
    return *screen_;
  }

  // Connects the spy, runs the action and waits up to ten seconds. QSignalSpy::wait counts only
  // signals that arrive while it waits, so the action must start a load that ends later in the
  // event loop; one finished inside the action would look like a timeout.
  static bool esperarCarga(AuditoriaScreen& s, const std::function<void()>& acao) {
    QSignalSpy carregou(&s, &AuditoriaScreen::carregado);
    acao();
    return carregou.wait(10000);
  }

  // Joins the text of the panel's labels, one per line. Visibility is asked relative to the panel,
  // so labels of a tab that is not showing are left out, which is what lets tests tell the tabs
  // apart.
  QString textoDoPainel() const {
    QTest::qWait(30);  // widgets added to a shown panel appear on the next turn of the loop
    QStringList parts;
    for (QLabel* l : screen_->painelDetalhes()->findChildren<QLabel*>())
      if (l->isVisibleTo(screen_->painelDetalhes())) parts << l->text();
    return parts.join(QLatin1Char('\n'));
  }

  // Members are destroyed in reverse order, so the folder outlasts the providers and the screen
  // declared below it.
  QTemporaryDir dir_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  std::unique_ptr<AuditoriaScreen> screen_;
  int voltas_ = 0;
};

}  // namespace

TEST_F(AuditoriaScreenTest, DemonstrationCompanyGetsSampleRowsAndTheScreenShowsThem) {
  const AppliedTheme theme;  // as the running program shows it
  // Saved before the screen opens, because the company is already settled and its samples written
  // by the time the first load ends.
  config_->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("00.000.000/0000-00"));
  AuditoriaScreen& s = abrir();
  EXPECT_EQ(s.empresaId(), QStringLiteral("00.000.000/0000-00")) << "no user: the settings' document";
  // Thirteen rows fit in one page, so the count, the loaded list and the footer have to agree
  // without any scrolling.
  ASSERT_EQ(s.totalRegistros(), 13);
  EXPECT_EQ(s.registros().size(), 13);
  EXPECT_EQ(s.registros().first().evento(), QStringLiteral("Cancelamento de venda"));
  EXPECT_EQ(s.registroSelecionadoId(), s.registros().first().id()) << "the first row is selected";
  EXPECT_EQ(s.linhaStatus()->text(), QStringLiteral("Exibindo 13 de 13 registros de auditoria"));
  EXPECT_EQ(s.tabela()->footerText(), QStringLiteral("Todos os 13 registros de auditoria foram carregados."));
  EXPECT_TRUE(textoDoPainel().contains(QStringLiteral("Autorização Administrativa")) == false)
      << "first tab is the general one";
  EXPECT_TRUE(textoDoPainel().contains(QStringLiteral("Cliente desistiu.")));

  // the price change carries before and after images: the second tab compares them
  int preco = -1;
  // The price change is looked up by its event, so the test does not depend on where the sample
  // stands in the list; -1 means not found and stops the test before anything is selected.
  for (int i = 0; i < s.registros().size(); ++i)
    if (s.registros().at(i).evento() == QStringLiteral("Alteração de preço")) preco = i;
  ASSERT_GE(preco, 0);
  s.selecionar(preco);
  s.selecionarAba(1);
  const QString painel = textoDoPainel();
  EXPECT_TRUE(painel.contains(QStringLiteral("Alterações Realizadas (Before → After)"))) << painel.toStdString();
  EXPECT_TRUE(painel.contains(QStringLiteral("24.9"))) << painel.toStdString();
  EXPECT_TRUE(painel.contains(QStringLiteral("25.9")));

  // keyboard: Home goes back to the first row and selects it
  s.tabela()->view()->setFocus();
  QTest::keyClick(s.tabela()->view(), Qt::Key_Home);
  // Gives the selection that Home causes time to take effect; one arriving after the panel is
  // closed would fill it again.
  QTest::qWait(300);

  // closing the panel clears the selection
  s.fecharDetalhes();
  EXPECT_FALSE(s.registroSelecionadoId());
  EXPECT_TRUE(
      textoDoPainel().contains(QStringLiteral("Selecione um registro na lista para visualizar todos os "
                                              "detalhes.")));

  // Escape from the (empty) search field runs the back action
  s.campoBusca()->input()->setFocus();
  QTest::keyClick(s.campoBusca()->input(), Qt::Key_Escape);
  EXPECT_EQ(voltas_, 1);

  // look at it: rows, the selected record and its details
  s.selecionar(0);
  s.selecionarAba(0);
  s.tabela()->view()->verticalScrollBar()->setValue(0);
  QTest::qWait(300);
  EXPECT_TRUE(s.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("auditoria_screen.png")));
}

TEST_F(AuditoriaScreenTest, RealCompanyNeverGetsSampleRows) {
  // a company named like the demonstration but with its own document
  {
    // The preparation ends with this block, so the screen opens outside it, as it would for a
    // user.
    const auto preparo = preparoDoTeste();
    config_->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));
    config_->salvarConfiguracao(QStringLiteral("nome_fantasia"), QStringLiteral("Empresa Teste"));
  }
  AuditoriaScreen& s = abrir();
  EXPECT_EQ(s.totalRegistros(), 0);
  EXPECT_TRUE(s.registros().isEmpty());
  EXPECT_FALSE(s.registroSelecionadoId());
  // Counted in the table as well, since sample rows written but filtered out would not show on the
  // screen. A query without a result gives -1 and cannot pass for zero.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs").value_or(-1), 0);
  EXPECT_TRUE(textoDoPainel().contains(QStringLiteral("Selecione um registro")));
  // One visible label with the empty-state text is enough; a hidden one does not count.
  bool vazio = false;
  for (QLabel* l : s.tabela()->findChildren<QLabel*>())
    vazio |= l->isVisibleTo(&s) && l->text() == QStringLiteral("Nenhum registro de auditoria encontrado");
  EXPECT_TRUE(vazio) << "the empty state";
}

TEST_F(AuditoriaScreenTest, PagesFollowTheCountAndFiltersReloadFromTheFirstPage) {
  // The user's company, emp-a, decides which rows count: the five of emp-b must not show in the
  // total of 120.
  entrar(false, {QStringLiteral("AUDIT_VIEW")});
  rows(120);
  rows(5, QStringLiteral("emp-b"));
  AuditoriaScreen& s = abrir();
  EXPECT_EQ(s.empresaId(), QStringLiteral("emp-a"));
  EXPECT_EQ(s.totalRegistros(), 120);
  EXPECT_EQ(s.registros().size(), AuditoriaScreen::kPagina);
  EXPECT_EQ(s.linhaStatus()->text(), QStringLiteral("Exibindo 50 de 120 registros de auditoria"));

  s.selecionar(4);  // a customer change, which the module filter below leaves out
  // Kept as a copy of the id, so it can be compared after the list has grown or been replaced.
  const QString escolhido = *s.registroSelecionadoId();
  // scrolling to the end asks for the next page
  ASSERT_TRUE(esperarCarga(s, [&] {
    // Reaching the scroll bar's maximum loads the second page and brings the list from 50 to 100
    // rows.
    QScrollBar* bar = s.tabela()->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
  }));
  EXPECT_EQ(s.registros().size(), 100);
  ASSERT_TRUE(esperarCarga(s, [&] { s.carregarMais(); }));
  // The last page is a short one: 100 rows loaded plus the 20 that remain.
  EXPECT_EQ(s.registros().size(), 120);
  EXPECT_EQ(s.registroSelecionadoId(), escolhido) << "the selection survives appended pages";
  EXPECT_EQ(s.tabela()->footerText(), QStringLiteral("Todos os 120 registros de auditoria foram carregados."));
  // Once all 120 rows are in, asking for more must start no load, so here the wait running out is
  // the expected result.
  QSignalSpy nada(&s, &AuditoriaScreen::carregado);
  s.carregarMais();
  EXPECT_FALSE(nada.wait(300)) << "nothing more to load";

  // a filter the selected row does not match: the first row of the new page takes over
  ASSERT_TRUE(esperarCarga(s, [&] { s.definirFiltro(QStringLiteral("modulo"), QStringLiteral("PDV")); }));
  // The PDV rows are the indexes divisible by three, 40 of the 120. Row 4 is not among them, so
  // the selection moves to the first row of the new list.
  EXPECT_EQ(s.totalRegistros(), 40);
  EXPECT_EQ(s.registroSelecionadoId(), s.registros().first().id());
  for (const AuditLogModel& r : s.registros()) EXPECT_EQ(r.modulo(), QStringLiteral("PDV"));

  // search on Enter only; a search with no match empties the list and the selection
  s.campoBusca()->input()->setFocus();
  QTest::keyClicks(s.campoBusca()->input(), QStringLiteral("nada-disso"));
  // Leaves time for a query that typing might have started, so that an unchanged total means
  // something.
  QTest::qWait(400);
  EXPECT_EQ(s.totalRegistros(), 40) << "typing alone does not query";
  ASSERT_TRUE(esperarCarga(s, [&] { QTest::keyClick(s.campoBusca()->input(), Qt::Key_Return); }));
  EXPECT_EQ(s.totalRegistros(), 0);
  EXPECT_FALSE(s.registroSelecionadoId());

  // a period picked by day: the last day counts to its end
  ASSERT_TRUE(esperarCarga(s, [&] { s.limparFiltros(); }));
  EXPECT_EQ(s.totalRegistros(), 120);
  const QDate hoje = QDate::currentDate();
  ASSERT_TRUE(esperarCarga(s, [&] { s.definirPeriodo(hoje, hoje); }));
  // A day is turned into the span from midnight to 23:59:59.999, so a row written late in the
  // evening still falls inside it.
  EXPECT_EQ(s.filtroAtual().dataInicio, QDateTime(hoje, QTime(0, 0)));
  EXPECT_EQ(s.filtroAtual().dataFim, QDateTime(hoje, QTime(23, 59, 59, 999)));
  // The expected number is counted from the stored rows and not fixed at 120, as the rows reach
  // almost four hours back. Run at 01:00, rows 0 to 29 are from today, the 30th being 3540 seconds
  // old, and the other 90 from yesterday.
  int deHoje = 0;
  AuditLogRepository repo;
  for (const AuditLogModel& r : repo.getAll(1000))
    deHoje += r.empresaId() == QStringLiteral("emp-a") && r.criadoEm().date() == hoje ? 1 : 0;
  EXPECT_EQ(s.totalRegistros(), deHoje);

  // a start after the end is refused with a message and changes nothing
  QSignalSpy avisos(&s, &AuditoriaScreen::avisado);
  // Called without esperarCarga because a refused period starts no load; the message is already
  // there when the call returns. Its second argument is true for an error, and the start date set
  // before stays.
  s.definirPeriodo(hoje, hoje.addDays(-1));
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_TRUE(avisos.first().at(1).toBool());
  EXPECT_EQ(s.dataInicio(), QDateTime(hoje, QTime(0, 0)));
}

// The second tab compares the before and after images only for a user who may see them; the
// identifiers stay for everyone who opens the trail.
TEST_F(AuditoriaScreenTest, TheChangesOfARecordShowOnlyWithTheTechnicalRight) {
  entrar(false, {QStringLiteral("AUDIT_VIEW")});
  AuditLogFields f;
  f.id = QStringLiteral("preco-1");
  f.evento = QStringLiteral("Alteração de preço");
  f.empresaId = QStringLiteral("emp-a");
  f.beforeJson = QStringLiteral(R"({"preco_venda": 24.9})");
  f.afterJson = QStringLiteral(R"({"preco_venda": 25.9})");
  f.criadoEm = QDateTime::currentDateTime().addSecs(-60);
  // The fields are copied into the model, not moved, because f.id is read again below to find the
  // record.
  AuditLogRepository().insert(AuditLogModel(f));
  AuditoriaScreen& s = abrir();
  // Finds the record by id, as the trail may hold other rows, and is run again after the reload
  // because the list is then a new one.
  const auto segundaAba = [&] {
    for (int i = 0; i < s.registros().size(); ++i)
      if (s.registros().at(i).id() == f.id) s.selecionar(i);
    EXPECT_EQ(s.registroSelecionadoId(), f.id);
    s.selecionarAba(1);
    return textoDoPainel();
  };
  QString painel = segundaAba();
  EXPECT_TRUE(painel.contains(QStringLiteral("Identificadores Técnicos"))) << painel.toStdString();
  EXPECT_FALSE(painel.contains(QStringLiteral("Alterações Realizadas"))) << painel.toStdString();
  EXPECT_FALSE(painel.contains(QStringLiteral("25.9")));

  // The same user gains the technical right and the trail is kept, or the record under test would
  // be deleted. The reload that follows fetches it again under the new rights.
  entrar(false, {QStringLiteral("AUDIT_VIEW"), QStringLiteral("AUDIT_TECHNICAL_VIEW")}, false);
  ASSERT_TRUE(esperarCarga(s, [&] { s.recarregar(); }));
  painel = segundaAba();
  EXPECT_TRUE(painel.contains(QStringLiteral("Alterações Realizadas (Before → After)"))) << painel.toStdString();
  EXPECT_TRUE(painel.contains(QStringLiteral("25.9"))) << painel.toStdString();
}

TEST_F(AuditoriaScreenTest, ExportNeedsTheRightAndWritesTheFileWithTheScreensFilters) {
  entrar(false, {QStringLiteral("AUDIT_VIEW")});
  rows(7);
  AuditoriaScreen& s = abrir();
  EXPECT_FALSE(s.podeExportar());
  // Without the right the buttons do not exist at all, as opposed to being disabled, so the lookup
  // by name must give null.
  EXPECT_EQ(s.findChild<QWidget*>(QStringLiteral("headerPrint")), nullptr);
  EXPECT_EQ(s.findChild<QWidget*>(QStringLiteral("headerExport")), nullptr);
  EXPECT_EQ(s.findChild<QToolButton*>(QStringLiteral("auditoriaExportarMenu")), nullptr);
  // The shortcut is tried apart from the buttons, since it could still work with no button on the
  // screen.
  QTest::keyClick(&s, Qt::Key_E, Qt::ControlModifier);
  QTest::qWait(300);
  EXPECT_FALSE(QDir(dir_.filePath("Documentos")).exists()) << "Ctrl+E does nothing";

  // the user gains the right: the screen offers the exports at once
  entrar(false, {QStringLiteral("AUDIT_VIEW"), QStringLiteral("AUDIT_EXPORT")}, false);
  // No reload is asked for: the change of user alone has to bring the buttons, and the short wait
  // lets the event loop put them in place.
  QTest::qWait(50);
  EXPECT_TRUE(s.podeExportar());
  EXPECT_NE(s.findChild<QWidget*>(QStringLiteral("headerExport")), nullptr);
  EXPECT_NE(s.findChild<QToolButton*>(QStringLiteral("auditoriaExportarMenu")), nullptr);

  // a row from before every row carried a company belongs to none: not exported
  db()->execute("INSERT INTO audit_logs (id, evento, criado_em) VALUES ('legado', 'Login', ?)",
                {QDateTime::currentDateTimeUtc().addSecs(-30).toString(Qt::ISODateWithMs)});
  // Counted just before the export, because the company may have more rows than the seven written
  // here. The row "legado" names no company, so this count passes over it and the file must too.
  const qint64 daEmpresa =
      db()->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE empresa_id = 'emp-a'").value_or(-1);
  ASSERT_GE(daEmpresa, 7);
  QSignalSpy avisos(&s, &AuditoriaScreen::avisado);
  QTest::keyClick(&s, Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(avisos.wait(10000));
  const QString mensagem = avisos.first().at(0).toString();
  EXPECT_FALSE(avisos.first().at(1).toBool()) << mensagem.toStdString();
  ASSERT_TRUE(mensagem.startsWith(QStringLiteral("Exportado com sucesso para: "))) << mensagem.toStdString();
  // The path is the part of the message after the fixed text, so the file opened is the one the
  // user was told about.
  const QString caminho = mensagem.mid(QStringLiteral("Exportado com sucesso para: ").size());
  QFile csv(caminho);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // Each line ends in a newline, so with seven rows the file has eight: the heading and seven
  // records.
  EXPECT_EQ(QString::fromUtf8(csv.readAll()).count(QLatin1Char('\n')), daEmpresa + 1) << "heading and the rows";
  // Exporting leaves a record of its own in the trail, under the user who did it.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM audit_logs WHERE evento = 'Exportação de auditoria' AND "
                                "usuario_id = 'u-1'")
                .value_or(-1),
            1);

  // the header's "Imprimir" makes the report with the logged-in user as requester
  avisos.clear();
  auto* imprimir = s.findChild<QWidget*>(QStringLiteral("headerPrint"));
  ASSERT_NE(imprimir, nullptr);
  QTest::mouseClick(imprimir, Qt::LeftButton);
  ASSERT_TRUE(avisos.wait(15000));
  const QString pdf = avisos.first().at(0).toString();
  ASSERT_TRUE(pdf.startsWith(QStringLiteral("PDF gerado com sucesso em: "))) << pdf.toStdString();
  QProcess texto;
  // The pdftotext program must be installed; if it cannot start, waitForFinished gives false and
  // the test stops. The "-" sends the text to standard output, where it is read back.
  texto.start(QStringLiteral("pdftotext"), {pdf.mid(QStringLiteral("PDF gerado com sucesso em: ").size()), "-"});
  ASSERT_TRUE(texto.waitForFinished(30000));
  // One more than the CSV held, because the record of that first export now belongs to the
  // company's trail: seven rows before give eight here.
  EXPECT_TRUE(QString::fromUtf8(texto.readAllStandardOutput())
                  .contains(QStringLiteral("Solicitante: Gerente Geral | Total de Registros: %1").arg(daEmpresa + 1)));
}

TEST(AuditoriaModulo, EveryIdOfTheModuleOpensTheAuditScreen) {
  for (const char* id : {"conf_auditoria", "auditoria", "auditorias", "conf_auditorias"}) {
    // Goes the way a menu item does, from the id to the resolved item and from there to the
    // factory, so each spelling has to lead to the same screen. Only the type is checked; the
    // widget is never shown.
    const auto factory = ModuleRegistry::factoryOf(ModuleRegistry::resolverItemId(QLatin1String(id)));
    ASSERT_TRUE(factory) << id;
    std::unique_ptr<QWidget> screen(factory(nullptr, {}));
    EXPECT_NE(qobject_cast<AuditoriaScreen*>(screen.get()), nullptr) << id;
  }
}
