// The CT-e screen on a real local database and the tax authority's stand-in: the empty list,
// the new-CT-e dialog (number from the series, environment from the settings, the gross weight
// as the cargo's quantity, Brazilian decimals), transmission on a worker, the DACTE saved where
// the user chose and the cancellation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/database/sync_payload_codec.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/widgets/app_dialog.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "enter_pelos_campos.h"
#include "repositories/cliente_repository.h"
#include "repositories/cte_repository.h"
#include "repositories/fornecedor_repository.h"
#include "screens/fiscal/cte_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screenshot.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"
#include "support/xml_guardado_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

// Turns Qt text into std::string so that gtest compares it with a plain literal by content and
// prints it readably when the check fails.
std::string s(const QString& t) { return t.toStdString(); }

// Gives each test its own temporary folder, database copy and running authority server, so drafts,
// reserved numbers and queued rows of one test cannot reach the next. The helpers below work on
// the new CT-e dialog through its field names, as a test would otherwise have to repeat.
class CteScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  // The order matters. The database copy has to be open before the guard and db_ can take it, the
  // server has to be running before prepararEmpresa receives it together with the database, and
  // hosts_ is loaded from that same database last, since caminho() resolves its paths with it.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    // The schema folder is set on XsdValidator and not on the fixture, so it would outlast this
    // test; TearDown puts empty folders back.
    XsdValidator::definirPastaSchemasCte(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/cte/4.00"));
    hosts_ = SefazHosts::carregar(db_);
  }
  // Closes what could still use the database or the server first, then stops the server, lets go
  // of db_, has the guard check the writes and only then closes the database. Closing earlier
  // would take the connection away from the guard's check.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // Rejecting a dialog can leave work queued in the event loop; this short wait lets it run
    // while the server and the database still exist.
    QTest::qWait(5);
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    XsdValidator::definirPastaSchemasCte({});
    db_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  // Resolves the model 57 service for SP and keeps only the path of its URL, which is what
  // servidor_->responder takes to tie a scripted answer to a service. Host and port are dropped.
  QString caminho(ServicoSefaz servico) const {
    return QUrl(SefazEndpointResolver::resolver(true, 57, servico, QStringLiteral("SP"), hosts_).url()).path();
  }
  // Reads one value as text from the first row. The query must name its column "v", since no other
  // name is looked up, and counts are therefore compared as text, such as "2".
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    return db_->rawQuery(sql, a).value(0).value(QStringLiteral("v")).toString();
  }
  // Sets the text directly, without key presses. A test that depends on typing or on leaving the
  // field sends keys or emits editingFinished itself. An unknown name, or a field of another kind,
  // fails here with the name in the message.
  void preencher(CteScreen& tela, const char* nome, const QString& texto) {
    auto* c = qobject_cast<AppTextField*>(tela.campoNovo(QString::fromLatin1(nome)));
    ASSERT_NE(c, nullptr) << nome;
    c->setText(texto);
  }
  // Fills only what the dialog does not bring by itself: the series, the start of the route and
  // the CFOP keep their defaults, and the draft test relies on them. The state in lower case and
  // the decimals with a comma are deliberate input, read back later as "RJ", 1250.5 and 12.5.
  void preencherDialogo(CteScreen& tela) {
    preencher(tela, "municipioFim", QStringLiteral("Rio de Janeiro"));
    preencher(tela, "ibgeFim", QStringLiteral("3304557"));
    preencher(tela, "ufFim", QStringLiteral("rj"));
    preencher(tela, "remetenteNome", QStringLiteral("Indústria de Móveis Alfa Ltda"));
    preencher(tela, "remetenteDocumento", QStringLiteral("33.444.555/0001-90"));
    preencher(tela, "destinatarioNome", QStringLiteral("João da Silva"));
    preencher(tela, "destinatarioDocumento", QStringLiteral("123.456.789-09"));
    // The NF-e key is generated with the sender's own CNPJ, the digits typed above with
    // punctuation, and with today's date, so that the cargo document agrees with the sender.
    preencher(tela, "chaveNfe",
              FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("33444555000190"), QStringLiteral("35"),
                                                        QDateTime::currentDateTime(), QStringLiteral("55"), 77,
                                                        QStringLiteral("1"), QStringLiteral("1")));
    preencher(tela, "produto", QStringLiteral("móveis"));
    preencher(tela, "peso", QStringLiteral("1.250,5"));
    // Money goes in as whole centavos, so no decimal text is parsed here: 489050 is R$ 4.890,50
    // and 1050 is R$ 10,50.
    qobject_cast<AppCurrencyField*>(tela.campoNovo(QStringLiteral("valorCarga")))->setCentavos(489050);
    qobject_cast<AppCurrencyField*>(tela.campoNovo(QStringLiteral("valorFrete")))->setCentavos(1050);
    preencher(tela, "rntrc", QStringLiteral("12345678"));
    preencher(tela, "aliquotaIcms", QStringLiteral("12,5"));
  }
  // Clicks the dialog's real button and expects exactly one rascunhoSalvo without waiting, so
  // saving has to finish inside the click. The spy is created first because the signal is emitted
  // during it. A form refused by the rules emits nothing and fails here.
  void salvar(CteScreen& tela) {
    QSignalSpy salvo(&tela, &CteScreen::rascunhoSalvo);
    auto* botao = tela.dialogoNovo()->findChild<AppButton*>(QStringLiteral("salvarRascunho"));
    ASSERT_NE(botao, nullptr);
    QTest::mouseClick(botao, Qt::LeftButton);
    ASSERT_EQ(salvo.count(), 1);
  }

  // Members are destroyed in reverse order, so the folder is removed after the server and the
  // database handle declared below it are gone.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  // Holds the default hosts only until SetUp replaces them with those loaded from the database.
  SefazHosts hosts_ = SefazHosts::padrao();
};

TEST_F(CteScreenTest, MenuAbreATelaVaziaEODialogoSemTransportadoras) {
  // Both short names must lead to the one id under which the factory is registered; the factory is
  // then asked for a real CteScreen, so a broken link in either step shows here.
  for (const char* alias : {"cte", "fiscal_cte"})
    EXPECT_EQ(s(ModuleRegistry::resolverItemId(QString::fromLatin1(alias))), "fiscal_cte_57_gestao");
  const auto fabrica = ModuleRegistry::factoryOf(QStringLiteral("fiscal_cte_57_gestao"));
  ASSERT_TRUE(fabrica);
  QWidget host;
  EXPECT_NE(qobject_cast<CteScreen*>(fabrica(&host, {})), nullptr);

  CteScreen tela;
  tela.resize(1280, 800);
  tela.show();
  EXPECT_TRUE(tela.lista().isEmpty());
  EXPECT_FALSE(tela.limparFiltrosVisivel());
  tela.setBusca(QStringLiteral("campinas"));
  EXPECT_TRUE(tela.limparFiltrosVisivel());
  tela.limparFiltros();
  EXPECT_FALSE(tela.limparFiltrosVisivel());
  saveScreenshot(&tela, QStringLiteral("cte_lista_vazia"));

  // Opening the dialog returns at once instead of blocking until it closes, which is why the test
  // can go on to inspect it through dialogoNovo() and campoNovo().
  tela.abrirModalNovoCte();
  ASSERT_NE(tela.dialogoNovo(), nullptr);
  auto* transportadora = qobject_cast<AppDropdown*>(tela.campoNovo(QStringLiteral("transportadora")));
  ASSERT_NE(transportadora, nullptr);
  EXPECT_EQ(transportadora->combo()->count(), 0);
  auto* aviso = tela.dialogoNovo()->findChild<QLabel*>(QStringLiteral("avisoTransportadoras"));
  ASSERT_NE(aviso, nullptr);
  EXPECT_TRUE(aviso->text().contains(QStringLiteral("ainda não está disponível")));
  auto* abas = tela.dialogoNovo()->findChild<QTabWidget*>(QStringLiteral("abasNovoCte"));
  ASSERT_NE(abas, nullptr);
  // Other steps choose tabs by position (1 for the parties, 2 for the cargo), so a tab added or
  // moved changes what those indexes show, not just this count.
  EXPECT_EQ(abas->count(), 4);
  saveScreenshot(tela.dialogoNovo(), QStringLiteral("cte_novo_prestacao"));
  abas->setCurrentIndex(2);
  saveScreenshot(tela.dialogoNovo(), QStringLiteral("cte_novo_carga"));
}

// The new CT-e's four tabs are one entry: Escape asks before dropping what was typed on any of
// them, the tab on screen or one left behind; a dialog nobody typed in closes at once.
TEST_F(CteScreenTest, EscapeNoNovoCtePerguntaPeloQueFoiDigitadoEmQualquerAba) {
  CteScreen tela;
  tela.resize(1280, 800);
  tela.show();
  // Finds the discard question whether it is a window of its own or a dialog inside the screen's
  // window. Only a visible one counts, because a closed dialog may exist until it is deleted.
  // Gives nullptr when nothing is being asked.
  const auto pergunta = [&tela]() -> QDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w);
          d && d->isVisible() && d->objectName() == QLatin1String("formDescartarAlteracoes"))
        return d;
    for (auto* d : tela.window()->findChildren<QDialog*>(QStringLiteral("formDescartarAlteracoes")))
      if (d->isVisible()) return d;
    return nullptr;
  };
  const struct {
    const char* caso;
    const char* campo;  // typed by keys on the first tab; none: nothing typed
    int abaNaTela;
    bool pergunta;
  } casos[] = {
      {"digitado na aba mostrada", "municipioFim", 0, true},
      {"digitado na primeira aba, a terceira mostrada", "municipioFim", 2, true},
      {"nada digitado", nullptr, 2, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    tela.abrirModalNovoCte();
    // The dialog may be deleted once it closes. The guarded pointer then becomes null, so the
    // waits below accept either a deleted or a hidden dialog without touching freed memory.
    QPointer<AppDialog> dialogo = tela.dialogoNovo();
    ASSERT_NE(dialogo, nullptr);
    if (caso.campo) {
      auto* c = qobject_cast<AppTextField*>(tela.campoNovo(QString::fromLatin1(caso.campo)));
      ASSERT_NE(c, nullptr);
      // Real keys into the inner line edit, not preencher(), because this test is about what the
      // user typed.
      c->input()->setFocus(Qt::TabFocusReason);
      QTest::keyClicks(c->input(), QStringLiteral("Rio de Janeiro"));
    }
    auto* abas = dialogo->findChild<QTabWidget*>(QStringLiteral("abasNovoCte"));
    ASSERT_NE(abas, nullptr);
    abas->setCurrentIndex(caso.abaNaTela);
    // Puts the focus on the tab being shown, so Escape starts there. In the second case the typed
    // text sits on tab 0 while the key is pressed on tab 2, which shows that the hidden tab counts
    // too.
    abas->currentWidget()->findChild<QLineEdit*>()->setFocus(Qt::TabFocusReason);
    // When no widget has the focus the key goes to the dialog itself, so the case never sends it
    // to a null widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialogo.data(), Qt::Key_Escape);
    if (!caso.pergunta) {
      QTRY_VERIFY(dialogo.isNull() || !dialogo->isVisible());
      EXPECT_EQ(pergunta(), nullptr);
      continue;
    }
    QDialog* d = nullptr;
    // The assignment is inside the polled condition on purpose: the question may appear a little
    // later, and the pointer found by the successful try is the one used below.
    QTRY_VERIFY((d = pergunta()) != nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dialogo->isVisible());
    auto* continuar = d->findChild<AppButton*>(QStringLiteral("formContinuarEditando"));
    ASSERT_NE(continuar, nullptr);
    // Choosing to continue must close only the question: the CT-e dialog stays open and the typed
    // text is still in its field.
    QTest::mouseClick(continuar, Qt::LeftButton);
    QTRY_VERIFY(pergunta() == nullptr);
    ASSERT_FALSE(dialogo.isNull());
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_EQ(qobject_cast<AppTextField*>(tela.campoNovo(QString::fromLatin1(caso.campo)))->text(), "Rio de Janeiro");
    // Rejecting in code is expected to close the dialog without asking again. It has to be gone
    // before the next case opens a new one on the same screen.
    dialogo->reject();
    QTRY_VERIFY(dialogo.isNull() || !dialogo->isVisible());
  }
}

// The new CT-e walked by Enter with the text typed at once after each key: the first tab's last
// field ("UF Fim") goes on to the second tab's first field, every tab is walked in turn, and the
// draft is saved only by the Enter of the last tab's last field.
TEST_F(CteScreenTest, EnterPercorreAsQuatroAbasESoOUltimoCampoSalva) {
  CteScreen tela;
  tela.resize(1280, 800);
  tela.show();
  tela.activateWindow();
  // Keyboard focus follows the active window, so the walk cannot begin before the screen, and then
  // the dialog, is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
  tela.abrirModalNovoCte();
  QPointer<AppDialog> dialogo = tela.dialogoNovo();
  ASSERT_NE(dialogo, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialogo));
  auto* abas = dialogo->findChild<QTabWidget*>(QStringLiteral("abasNovoCte"));
  ASSERT_NE(abas, nullptr);
  // The first focus may arrive through the event loop. Starting the walk before it lands in the
  // dialog would send the first Enter elsewhere and spoil the check that "serie" is the first
  // field visited.
  QTRY_VERIFY(QApplication::focusWidget() && dialogo->isAncestorOf(QApplication::focusWidget()));
  // Text by field name. Fields left out, such as "serie", "tomador" and "aliquotaCbs", have no
  // text given here. The currency fields receive digits that count as centavos, so "1050" ends as
  // R$ 10,50, checked at the end as 1050.
  const QHash<QString, QString> textos{
      {QStringLiteral("municipioFim"), QStringLiteral("Rio de Janeiro")},
      {QStringLiteral("ibgeFim"), QStringLiteral("3304557")},
      {QStringLiteral("ufFim"), QStringLiteral("RJ")},
      {QStringLiteral("remetenteNome"), QStringLiteral("Industria de Moveis Alfa Ltda")},
      {QStringLiteral("remetenteDocumento"), QStringLiteral("33.444.555/0001-90")},
      {QStringLiteral("destinatarioNome"), QStringLiteral("Joao da Silva")},
      {QStringLiteral("destinatarioDocumento"), QStringLiteral("123.456.789-09")},
      {QStringLiteral("chaveNfe"),
       FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("33444555000190"), QStringLiteral("35"),
                                                 QDateTime::currentDateTime(), QStringLiteral("55"), 77,
                                                 QStringLiteral("1"), QStringLiteral("1"))},
      {QStringLiteral("produto"), QStringLiteral("moveis")},
      {QStringLiteral("peso"), QStringLiteral("1.250,5")},
      {QStringLiteral("valorCarga"), QStringLiteral("489050")},
      {QStringLiteral("valorFrete"), QStringLiteral("1050")},
      {QStringLiteral("rntrc"), QStringLiteral("12345678")},
      {QStringLiteral("aliquotaIcms"), QStringLiteral("12,5")},
  };
  // the form's field a control belongs to (its line or its drop-down's box)
  const auto chaveDe = [&tela](QWidget* w) -> QString {
    // The focused widget is often an editor inside the field, so the search climbs its parents up
    // to the window. A name alone is not enough: campoNovo must return that very widget, or a
    // named inner part could pass for a field. Anything outside the form gives an empty key.
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
      if (!p->objectName().isEmpty() && tela.campoNovo(p->objectName()) == p) return p->objectName();
    return {};
  };
  // The number of stored drafts is also the walk's stop condition: it ends with the Enter that
  // writes the first row, which is why the last visited field tells which one saved.
  const auto rascunhos = [this] { return valor(QStringLiteral("SELECT COUNT(*) AS v FROM cte")).toInt(); };
  const enter_pelos_campos::Passeio p = enter_pelos_campos::percorrer(
      chaveDe, textos, [&] { return rascunhos() > 0; }, 60);
  const std::string caminho = p.visitados.join(QStringLiteral(" > ")).toStdString();
  EXPECT_TRUE(p.janelas.isEmpty()) << p.janelas.join(QStringLiteral(", ")).toStdString() << "\n" << caminho;
  ASSERT_TRUE(p.feito) << caminho;
  // the first tab's last field, then the second tab's first
  const qsizetype uf = p.visitados.indexOf(QStringLiteral("ufFim"));
  // indexOf gives -1 for a field never visited, and the field after it may not exist; both are
  // ruled out before at(uf + 1) is read.
  ASSERT_GE(uf, 0) << caminho;
  ASSERT_LT(uf + 1, p.visitados.size()) << caminho;
  EXPECT_EQ(p.visitados.at(uf + 1), QStringLiteral("tomador")) << caminho;
  EXPECT_EQ(p.visitados.first(), QStringLiteral("serie")) << caminho;
  // the Enter that saved was the last field's
  EXPECT_EQ(p.visitados.last(), QStringLiteral("aliquotaCbs")) << caminho;
  // Includes fields with no text in the table, such as "destinatarioCep" and "aliquotaIbs", so
  // that an Enter jumping over blank fields would be noticed.
  for (const char* campo : {"municipioFim", "destinatarioCep", "rntrc", "cstIcms", "aliquotaIbs"})
    EXPECT_TRUE(p.visitados.contains(QString::fromLatin1(campo))) << campo << ": " << caminho;
  EXPECT_EQ(rascunhos(), 1);
  ASSERT_EQ(tela.lista().size(), 1);
  EXPECT_EQ(tela.lista().at(0).ufFim, QStringLiteral("RJ"));
  EXPECT_EQ(tela.lista().at(0).valorTotalPrestacaoCentavos, 1050);
}

TEST_F(CteScreenTest, RascunhoDaSerieTransmitidoImpressoECancelado) {
  {
    // The block ends the preparation right after this write, so everything the screen writes later
    // happens outside it. The value "2" is the one expected back in the draft's environment.
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).setAll({{QStringLiteral("fiscal_ambiente"), QStringLiteral("2")}});
  }
  // The answer is built from each request because the drafts, and so their access keys, do not
  // exist yet when it is registered.
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SR::Pedido& p) {
    return SR::autorizacaoCteDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"));
  });
  CteScreen tela;
  tela.resize(1280, 800);
  tela.show();
  for (int i = 0; i < 2; ++i) {
    tela.abrirModalNovoCte();
    preencherDialogo(tela);
    salvar(tela);
  }
  ASSERT_EQ(tela.lista().size(), 2);
  // two drafts, two numbers of the model-57 series; highest first
  EXPECT_EQ(tela.lista().at(0).numero, 2);
  EXPECT_EQ(tela.lista().at(1).numero, 1);
  // Takes a copy of the older draft, number 1, since the list is read again after the transmission
  // and an index could then mean something else.
  const CteModel c = tela.lista().at(1);
  EXPECT_EQ(c.ambiente, QStringLiteral("2"));
  EXPECT_EQ(c.ufFim, QStringLiteral("RJ"));
  EXPECT_EQ(c.cfopCodigo, QStringLiteral("6353"));  // the form's 5353 followed the route SP -> RJ
  EXPECT_EQ(c.valorTotalPrestacaoCentavos, 1050);
  EXPECT_DOUBLE_EQ(c.aliquotaIcms, 12.5);
  EXPECT_DOUBLE_EQ(c.pesoBrutoKg(), 1250.5);
  // The sender's town was never typed: it comes from the start of the route, as the recipient's
  // comes from its end.
  EXPECT_EQ(c.remetente.municipioIbge, QStringLiteral("3550308"));
  EXPECT_EQ(c.destinatario.municipioIbge, QStringLiteral("3304557"));
  // An access key begins with state (2 digits), year and month (4) and CNPJ (14), so the two
  // digits of the model start at position 20.
  EXPECT_EQ(c.chaveAcesso.mid(20, 2), QStringLiteral("57"));
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) AS v FROM fiscal_reserva_numero WHERE modelo = '57'")),
            QStringLiteral("2"));

  // The spy exists before the worker starts, so a quick answer is not missed. transmitir returns
  // while the work is still running, hence the check of transmitindo() and the wait; the signal's
  // first argument tells whether it succeeded.
  QSignalSpy transmitido(&tela, &CteScreen::transmissaoConcluida);
  tela.transmitir(c);
  EXPECT_TRUE(tela.transmitindo());
  QTRY_COMPARE_WITH_TIMEOUT(transmitido.count(), 1, 30000);
  EXPECT_TRUE(transmitido.first().first().toBool());
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM cte WHERE id = ?"), {c.id}), QStringLiteral("AUTORIZADO"));
  saveScreenshot(&tela, QStringLiteral("cte_lista_autorizado"));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();

  // The copy taken before is still a draft. Printing and cancelling need the authorized one, so it
  // is looked up again by id; if it is not in the list, the default object fails the next
  // assertion.
  CteModel autorizado;
  for (const CteModel& m : tela.lista())
    if (m.id == c.id) autorizado = m;
  ASSERT_TRUE(autorizado.isAutorizado());
  SeletorArquivosTeste seletor;
  // The answer is set before printing because the file choice is made during the call, and the PDF
  // is read straight after it returns.
  seletor.resposta = dir_.filePath(QStringLiteral("dacte.pdf"));
  tela.imprimirDacte(autorizado);
  QFile pdf(seletor.resposta);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  ASSERT_EQ(seletor.pedidos().size(), 1);
  const QString sugerido =
      QFileInfo(seletor.pedidos().first().value(QStringLiteral("directory")).toString()).fileName();
  EXPECT_EQ(sugerido, QStringLiteral("DACTE_1_") + autorizado.chaveAcesso.left(10) + QStringLiteral(".pdf"));

  // The handler runs later, when the event is sent, so it keeps its own copy of the CT-e and
  // answers with that document's key.
  servidor_->responder(caminho(ServicoSefaz::recepcaoEvento), [autorizado](const SR::Pedido&) {
    return SR::retEventoCTe(QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a CT-e"),
                            autorizado.chaveAcesso);
  });
  QSignalSpy cancelado(&tela, &CteScreen::cancelamentoConcluido);
  tela.confirmarCancelamento(autorizado, QStringLiteral("Erro na identificação do tomador"));
  QTRY_COMPARE_WITH_TIMEOUT(cancelado.count(), 1, 30000);
  EXPECT_TRUE(cancelado.first().first().toBool());
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM cte WHERE id = ?"), {c.id}), QStringLiteral("CANCELADO"));
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) AS v FROM cte_eventos WHERE cte_id = ?"), {c.id}),
            QStringLiteral("1"));
  // the cancellation kept as the authority registered it is read and saved from the CT-e's row
  const QString guardado = valor(QStringLiteral("SELECT xml_proc AS v FROM cte_eventos WHERE cte_id = ?"), {c.id});
  ASSERT_TRUE(guardado.contains(QStringLiteral("<procEventoCTe"))) << guardado.toStdString();
  QPointer<QWidget> eventos = tela.abrirXmlEventos(autorizado);
  ASSERT_TRUE(eventos);
  // The DACTE already used the same selector, so the count is compared with the one before. The
  // saved file must match the stored XML byte for byte: reformatting it on the way out would fail
  // here.
  const int pedidosAntes = seletor.pedidos().size();
  EXPECT_EQ(salvarXmlGuardado(eventos, seletor, dir_.filePath(QStringLiteral("evento_cte.xml"))), guardado.toUtf8());
  ASSERT_EQ(seletor.pedidos().size(), pedidosAntes + 1);
  EXPECT_TRUE(seletor.pedidos()
                  .last()
                  .value(QStringLiteral("directory"))
                  .toString()
                  .endsWith(QStringLiteral("-procEventoCTe.xml")));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  saveScreenshot(&tela, QStringLiteral("cte_lista_cancelado"));
}

// A form the rules stop gives its message and stores nothing, nor takes a number.
TEST_F(CteScreenTest, RascunhoIncompletoNaoGuardaNemReservaNumero) {
  struct Caso {
    const char* nome;
    std::function<void(CteScreen::Formulario&)> mudar;
    const char* mensagem;
  };
  // A form that passes every rule, with a route inside SP and the default CFOP 5353. Each case
  // changes a single field, so the message can only come from that change: moving ufFim to RJ, for
  // example, makes 5353 wrong and the text asks for 6353.
  CteScreen::Formulario base;
  base.municipioInicio = QStringLiteral("São Paulo");
  base.ibgeInicio = QStringLiteral("3550308");
  base.ufInicio = QStringLiteral("SP");
  base.municipioFim = QStringLiteral("Campinas");
  base.ibgeFim = QStringLiteral("3509502");
  base.ufFim = QStringLiteral("SP");
  base.remetenteDocumento = QStringLiteral("33444555000190");
  base.destinatarioDocumento = QStringLiteral("12345678909");
  // The limits are met closely: "20040-00" has seven digits where a CEP needs eight, the long IE
  // has 15 where 14 is the most, and a document made only of spaces counts as missing.
  const Caso casos[] = {
      {"sem documento", [](CteScreen::Formulario& f) { f.destinatarioDocumento = QStringLiteral("  "); },
       "Informe os documentos do remetente e destinatário."},
      {"sem IBGE", [](CteScreen::Formulario& f) { f.ibgeFim.clear(); },
       "Informe o código IBGE (7 dígitos) dos municípios de início e de término."},
      {"alíquota com texto", [](CteScreen::Formulario& f) { f.aliquotaIcms = QStringLiteral("doze"); },
       "Alíquota inválida: informe um percentual entre 0 e 100 (ex.: 12,5)."},
      {"CFOP estadual entre estados", [](CteScreen::Formulario& f) { f.ufFim = QStringLiteral("RJ"); },
       "O CFOP 5353 é de prestação dentro do estado, mas o serviço vai de SP para RJ: use o CFOP 6353."},
      {"CFOP interestadual no estado", [](CteScreen::Formulario& f) { f.cfop = QStringLiteral("6353"); },
       "O CFOP 6353 é de prestação entre estados, mas o serviço vai de SP para SP: use o CFOP 5353."},
      {"IE com letras", [](CteScreen::Formulario& f) { f.remetenteIe = QStringLiteral("IE 123"); },
       "IE do remetente inválida: informe os números da inscrição (até 14) ou ISENTO; deixe em branco quando não for "
       "contribuinte do ICMS."},
      {"IE longa demais", [](CteScreen::Formulario& f) { f.destinatarioIe = QStringLiteral("123456789012345"); },
       "IE do destinatário inválida: informe os números da inscrição (até 14) ou ISENTO; deixe em branco quando não "
       "for contribuinte do ICMS."},
      {"CEP curto", [](CteScreen::Formulario& f) { f.destinatarioCep = QStringLiteral("20040-00"); },
       "CEP do destinatário inválido: informe os 8 dígitos."},
  };
  const EmpresaModel e = empresaDoCenario();
  for (const Caso& c : casos) {
    CteScreen::Formulario f = base;
    c.mudar(f);
    // Works on plain values and gives either the message or the draft. The kind is asserted first
    // because std::get throws on the other one.
    const CteScreen::Rascunho r =
        CteScreen::construirRascunho(f, e, 1, QStringLiteral("2"), QDateTime::currentDateTime());
    ASSERT_TRUE(std::holds_alternative<QString>(r)) << c.nome;
    EXPECT_EQ(s(std::get<QString>(r)), c.mensagem) << c.nome;
  }
  EmpresaModel semCnpj = e;
  // Thirteen digits, one short of a CNPJ: an issuer with an incomplete number is treated like one
  // not configured.
  semCnpj.cnpj = QStringLiteral("1122233300018");
  EXPECT_EQ(s(std::get<QString>(
                CteScreen::construirRascunho(base, semCnpj, 1, QStringLiteral("2"), QDateTime::currentDateTime()))),
            "Configure o CNPJ da empresa emitente nas configurações.");
  struct Numero {
    const char* texto;
    std::optional<double> valor;
  };
  // With a comma, dots separate thousands: "1.250,5" is 1250.5. Without one, a dot before three
  // digits is still a thousands mark, so "1.250" is 1250, while "12.5" is 12.5. Text that is not a
  // number gives no value instead of zero, so it cannot pass for a real 0.
  for (const Numero& n : {Numero{"1.250,5", 1250.5}, Numero{"12,5", 12.5}, Numero{"12.5", 12.5},
                          Numero{"1.250", 1250.0}, Numero{"abc", std::nullopt}, Numero{"", std::nullopt}})
    EXPECT_EQ(CteScreen::lerDecimal(QString::fromLatin1(n.texto)), n.valor) << n.texto;

  CteScreen tela;
  tela.abrirModalNovoCte();
  tela.salvarRascunho(base);  // no freight value, no product: stored, it is a draft
  EXPECT_EQ(tela.lista().size(), 1);
  // The refused form goes through the same screen after a stored one. List and reservations both
  // staying at 1 shows that the rules run before a number is taken, so a refusal leaves no gap in
  // the series.
  CteScreen::Formulario incompleto = base;
  incompleto.remetenteDocumento.clear();
  tela.abrirModalNovoCte();
  tela.salvarRascunho(incompleto);
  EXPECT_EQ(tela.lista().size(), 1);
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) AS v FROM fiscal_reserva_numero WHERE modelo = '57'")),
            QStringLiteral("1"));
}

// The parties' IE and address come from the register when the document is typed (a customer
// by its IE indicator, a supplier by its IE), yield to what the user types, and are stored,
// queued for the other terminals and read back.
TEST_F(CteScreenTest, ParticipantesDoCadastroComIeEEnderecoGuardados) {
  // Stored with bare digits and typed below with punctuation; the supplier is the reverse. Both
  // must be found, so the lookup cannot depend on how either side is written.
  ClienteModel cliente(QStringLiteral("Indústria de Móveis Alfa Ltda"));
  cliente.cpfCnpj = QStringLiteral("44555666000181");
  cliente.tipoPessoa = QStringLiteral("PJ");
  cliente.rgIe = QStringLiteral("110.042.490.114");
  cliente.indicadorIe = QStringLiteral("1");
  cliente.logradouro = QStringLiteral("Rua das Flores");
  cliente.numero = QStringLiteral("120");
  cliente.complemento = QStringLiteral("Galpão 3");
  cliente.bairro = QStringLiteral("Distrito Industrial");
  cliente.cep = QStringLiteral("01310-100");
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(db_, SyncOutboxPort::padrao()).insert(cliente);
  }
  FornecedorModel fornecedor(QStringLiteral("Distribuidora Rio Ltda"), QStringLiteral("forn-rio"));
  fornecedor.cnpjCpf = QStringLiteral("55.666.777/0001-81");
  fornecedor.ieRg = QStringLiteral("isento");
  fornecedor.logradouro = QStringLiteral("Rua do Ouvidor");
  fornecedor.numero = QStringLiteral("50");
  fornecedor.bairro = QStringLiteral("Centro");
  fornecedor.cep = QStringLiteral("20040030");
  {
    const auto preparo = preparoDoTeste();
    FornecedorRepository(db_, SyncOutboxPort::padrao()).insert(fornecedor);
  }
  // a non-contributor (the register's default): its RG is no IE
  ClienteModel pessoa(QStringLiteral("Maria Souza"));
  pessoa.cpfCnpj = QStringLiteral("12345678909");
  pessoa.rgIe = QStringLiteral("12.345.678-9");
  pessoa.logradouro = QStringLiteral("Rua B");
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(db_, SyncOutboxPort::padrao()).insert(pessoa);
  }

  CteScreen tela;
  tela.resize(1366, 768);
  tela.show();
  tela.abrirModalNovoCte();
  preencherDialogo(tela);
  const auto campo = [&tela](const char* nome) {
    return qobject_cast<AppTextField*>(tela.campoNovo(QString::fromLatin1(nome)));
  };
  // Setting text in code does not emit editingFinished, and the register is consulted when the
  // document field is left, so the signal is emitted by hand.
  const auto digitarDocumento = [&](const char* nome, const QString& doc) {
    campo(nome)->setText(doc);
    emit campo(nome)->input()->editingFinished();
  };
  // The name filled earlier is cleared because the register gives way to typed text; only an empty
  // field shows that it fills the name.
  campo("remetenteNome")->setText({});
  digitarDocumento("remetenteDocumento", QStringLiteral("44.555.666/0001-81"));
  EXPECT_EQ(campo("remetenteNome")->text(), QStringLiteral("Indústria de Móveis Alfa Ltda"));
  EXPECT_EQ(campo("remetenteIe")->text(), QStringLiteral("110042490114"));
  EXPECT_EQ(campo("remetenteLogradouro")->text(), QStringLiteral("Rua das Flores"));
  EXPECT_EQ(campo("remetenteCep")->text(), QStringLiteral("01310100"));

  digitarDocumento("destinatarioDocumento", QStringLiteral("123.456.789-09"));
  EXPECT_EQ(campo("destinatarioNome")->text(), QStringLiteral("João da Silva"));  // typed before: kept
  EXPECT_EQ(campo("destinatarioIe")->text(), QString());
  EXPECT_EQ(campo("destinatarioLogradouro")->text(), QStringLiteral("Rua B"));
  // another document: the register's values follow it, the user's own stay
  campo("destinatarioBairro")->setText(QStringLiteral("Saúde"));
  // "Rua B" came from the register and is replaced by the new match's street. "Saúde" was put in
  // by the user and stays, although the supplier has "Centro".
  digitarDocumento("destinatarioDocumento", QStringLiteral("55666777000181"));
  EXPECT_EQ(campo("destinatarioIe")->text(), QStringLiteral("ISENTO"));
  EXPECT_EQ(campo("destinatarioLogradouro")->text(), QStringLiteral("Rua do Ouvidor"));
  EXPECT_EQ(campo("destinatarioBairro")->text(), QStringLiteral("Saúde"));
  auto* origem = tela.dialogoNovo()->findChild<QLabel*>(QStringLiteral("destinatarioOrigem"));
  ASSERT_NE(origem, nullptr);
  EXPECT_EQ(origem->text(), QStringLiteral("Dados do cadastro de fornecedores."));
  // Changed after the register filled in 50; the draft must keep 52A.
  campo("destinatarioNumero")->setText(QStringLiteral("52A"));
  auto* abas = tela.dialogoNovo()->findChild<QTabWidget*>(QStringLiteral("abasNovoCte"));
  ASSERT_NE(abas, nullptr);
  abas->setCurrentIndex(1);
  saveScreenshot(tela.dialogoNovo(), QStringLiteral("cte_novo_participantes"));
  salvar(tela);

  ASSERT_EQ(tela.lista().size(), 1);
  const CteModel c = tela.lista().first();
  EXPECT_EQ(c.remetente.inscricaoEstadual, QStringLiteral("110042490114"));
  // The dialog shows the register's spelling, but the draft stores names and addresses in capitals
  // with their accents, as in "GALPÃO 3" and "SAÚDE".
  EXPECT_EQ(c.remetente.logradouro, QStringLiteral("RUA DAS FLORES"));
  EXPECT_EQ(c.remetente.numero, QStringLiteral("120"));
  EXPECT_EQ(c.remetente.complemento, QStringLiteral("GALPÃO 3"));
  EXPECT_EQ(c.remetente.bairro, QStringLiteral("DISTRITO INDUSTRIAL"));
  EXPECT_EQ(c.remetente.cep, QStringLiteral("01310100"));
  EXPECT_EQ(c.destinatario.inscricaoEstadual, QStringLiteral("ISENTO"));
  EXPECT_EQ(c.destinatario.numero, QStringLiteral("52A"));
  EXPECT_EQ(c.destinatario.bairro, QStringLiteral("SAÚDE"));
  EXPECT_EQ(c.destinatario.cep, QStringLiteral("20040030"));
  // the town stays the route's
  EXPECT_EQ(c.destinatario.municipioNome, QStringLiteral("RIO DE JANEIRO"));
  // The sender is queued under its own id, in exactly one row. The payload passes through the
  // codec before it is parsed as JSON, and it carries the same normalized values the draft was
  // read back with.
  const DbRows fila = db_->rawQuery(
      QStringLiteral("SELECT payload FROM sync_outbox WHERE entity = 'cte_participantes' AND entity_id = ?"),
      {c.remetente.id});
  ASSERT_EQ(fila.size(), 1);
  const QVariantMap enviado =
      QJsonDocument::fromJson(SyncPayloadCodec::texto(fila.first().value(QStringLiteral("payload"))).toUtf8())
          .object()
          .toVariantMap();
  EXPECT_EQ(enviado.value(QStringLiteral("ie")).toString(), QStringLiteral("110042490114"));
  EXPECT_EQ(enviado.value(QStringLiteral("logradouro")).toString(), QStringLiteral("RUA DAS FLORES"));
  EXPECT_EQ(enviado.value(QStringLiteral("cep")).toString(), QStringLiteral("01310100"));
}

}  // namespace
