// The recipient-manifestation screen on a real SQLite file with the tax authority's stand-in:
// documents, badges and counters, the environment chip that changes only the screen, the
// dialogs (screenshots beside the build), the hand-off to goods receipt and a SEFAZ query.
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/xml_guardado_teste.h"

#include "applied_theme.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/manifestacao_evento_repository.h"
#include "screens/compras/manifesto_destinatario_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "services/fiscal/dfe_distribuicao_service.h"
#include "services/fiscal/manifestacao_destinatario_service.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// The seeded documents and event carry this company id, and the first test reads the fiscal
// configuration back by it.
const QString kEmpresaMd = QStringLiteral("empresa-principal");
// The 44 digits are laid out so the fixture can cut fields from them: here digits 6 to 19 are the
// issuer 11222333000181, digits 22 to 24 the series 001 and digits 25 to 33 the number 000001234.
// A changed digit in either key changes the expected texts below.
const QString kMdChaveResumo = QStringLiteral("35261211222333000181550010000012341000012345");
const QString kMdChaveCompleta = QStringLiteral("35261299888777000166550020000456781000045678");

QString mdCaptura(const char* nome) { return QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath(QLatin1String(nome)); }

// Hidden popups are skipped, because a closed dialog can stay among the top-level widgets until it
// is deleted. With several visible ones the first in Qt's list is returned, in no promised order.
QWidget* mdPopup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}
// Gives an empty string when there is no popup or no title label, so it can be polled before the
// popup exists.
QString mdTituloPopup() {
  QWidget* p = mdPopup();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}
// Key by key as a keyboard layout sends them: accented letters as a text with no key code.
void mdDigitar(QWidget* alvo, const QString& texto) {
  // An "é" or "º" is outside ASCII, so it goes with Qt::Key_unknown and only the event's text
  // carries the character. The event is sent straight to the widget and handled before the next
  // one, which keeps the typing order.
  for (const QChar ch : texto) {
    QKeyEvent tecla(QEvent::KeyPress, ch.unicode() < 128 ? QTest::asciiToKey(char(ch.unicode())) : Qt::Key_unknown,
                    Qt::NoModifier, QString(ch));
    QApplication::sendEvent(alvo, &tecla);
  }
}

void mdFecharPopups() {
  // Closing one popup may uncover another, so the search starts again each round. Ten rounds is
  // the cap: a popup that refuses to close, or is no QDialog, cannot hang the run. The short wait
  // lets the event loop finish the closing.
  for (int i = 0; i < 10 && mdPopup(); ++i) {
    if (auto* d = qobject_cast<QDialog*>(mdPopup())) d->reject();
    QTest::qWait(5);
  }
}

class ManifestoDestinatarioScreenTest : public ::testing::Test {
 protected:
  // The order matters: the database copy comes first, the server must be started before its host
  // is written into the configuration, and the guard is armed last so that the seeding is not part
  // of what it checks.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_.start();
    emissao_teste::prepararEmpresa(db_, &servidor_);
    // Held in an optional so that the preparation scope can be ended by hand, before the guard is
    // armed, instead of at the end of SetUp.
    std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
    // Distribution queries and manifestation events each read their own host setting, so both have
    // to point at the local server. With one of them left out, that service would not be led to
    // it.
    ConfiguracaoRepository(db_).set(DfeDistribuicaoService::kHostHomologacao, servidor_.host());
    ConfiguracaoRepository(db_).set(ManifestacaoDestinatarioService::kHostHomologacao, servidor_.host());
    DfeDocumentRepository docs(db_, outbox_);
    // One summary and one full note, both in HOMOLOGACAO: the pair behind the expected counters,
    // the import that is refused and the one that is accepted. Their NSUs end at 2, and the
    // scripted answers carry on from there.
    docs.salvarLoteIdempotente({documento("000000000000001", kMdChaveResumo, "ATACADO SUL LTDA", false, 123456),
                                documento("000000000000002", kMdChaveCompleta, "DISTRIBUIDORA NORTE", true, 1850)});
    // Only the full note gets a registered event, which gives one manifested note and one without
    // manifestation.
    ManifestacaoDestinatarioEventoModel e;
    e.empresaId = kEmpresaMd;
    e.ambiente = QStringLiteral("HOMOLOGACAO");
    e.chaveAcesso = kMdChaveCompleta;
    e.codigoEvento = QStringLiteral("210200");
    e.tipoEvento = QStringLiteral("Confirmação da Operação");
    e.statusEvento = StatusEventoManifestacao::registrado;
    e.protocolo = QStringLiteral("891260000000321");
    // The text mixes a lone line feed, a CR LF pair, a long dash, plain quotes and an escaped
    // ampersand. Saving is compared byte for byte with the stored column, so a newline
    // translation, a new serialisation or a wrong encoding would show up as a difference.
    e.xmlProc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<procEventoNFe versao=\"1.00\"><evento><infEvento>"
        "<xJust>Confirmação — \"mercadoria\" &amp; nota</xJust></infEvento></evento>\r\n<retEvento><infEvento>"
        "<cStat>135</cStat><nProt>891260000000321</nProt></infEvento></retEvento></procEventoNFe>");
    ManifestacaoEventoRepository(db_, outbox_).salvarEvento(e);
    preparo.reset();
    // the documents are in: what the screen writes from here on reaches the other terminals
    guarda_.armar(db_);
  }
  void TearDown() override {
    // Dialogs go first, then the worker threads, and only then the guard's check, so that writes
    // still under way are counted. The server stops after the pool because a running query may
    // still be waiting for its answer, and the database closes once the fixture has let go of its
    // handle.
    mdFecharPopups();
    // the pool's threads end here, and with them the TLS state the queries left on them
    QThreadPool::globalInstance()->waitForDone();
    guarda_.verificar();
    servidor_.stop();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  DfeDocumentoModel documento(const QString& nsu, const QString& chave, const QString& emitente, bool completo,
                              qint64 valor) const {
    // Issuer, number and series are derived from the key, so they cannot disagree with it. For the
    // full note, mid(25, 9) is "000045678" and toInt() makes it 45678, while mid(22, 3) is "002"
    // and becomes 2.
    DfeDocumentoModel d;
    d.empresaId = kEmpresaMd;
    d.ambiente = QStringLiteral("HOMOLOGACAO");
    d.nsu = nsu;
    d.tipoDocumento = completo ? QStringLiteral("NFE") : QStringLiteral("RESUMO_NFE");
    d.chaveAcesso = chave;
    d.cnpjEmitente = chave.mid(6, 14);
    d.nomeEmitente = emitente;
    d.numeroNfe = QString::number(chave.mid(25, 9).toInt());
    d.serie = QString::number(chave.mid(22, 3).toInt());
    // The last NSU digit sets the day: NSU 1 gives 11 December and NSU 2 gives 12 December. Noon
    // UTC keeps the same calendar day in the Brazilian time zones, so the printed date does not
    // depend on the machine running there.
    d.dataEmissao = QDateTime(QDate(2026, 12, 10 + nsu.right(1).toInt()), QTime(12, 0), Qt::UTC);
    d.valorTotalCentavos = valor;
    d.situacaoFiscal = SituacaoFiscalNfe::autorizada;
    d.disponibilidadeDocumento =
        completo ? DisponibilidadeDocumento::xmlCompletoDisponivel : DisponibilidadeDocumento::resumoDisponivel;
    d.xmlOriginal = completo ? QByteArray("<nfeProc/>") : QByteArray("<resNFe/>");
    // Called after the other fields are set, since it works on what the model already holds.
    d.completar();
    return d;
  }
  // Shows the host and returns once the first load has been reported. The screen is a child of the
  // host, so the host owns it and must outlive every use of the returned pointer.
  ManifestoDestinatarioScreen* abrir(QWidget& host, ManifestoDestinatarioScreen::Dependencias deps = {}) {
    auto* s = new ManifestoDestinatarioScreen(std::move(deps), &host);
    // The spy exists before the host is shown, and wait() counts only emissions made after it is
    // called, so the load has to finish in the event loop and not inside show().
    QSignalSpy pronto(s, &ManifestoDestinatarioScreen::recarregado);
    s->resize(host.size());
    host.show();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // must return the screen.
    EXPECT_TRUE(pronto.wait(10000));
    return s;
  }
  // Row indexes hold only for the list as loaded now, so look them up again after a search or
  // query changes the rows. A key that is not listed gives -1, which must not be used with
  // operator[].
  int linhaDe(ManifestoDestinatarioScreen* s, const QString& chave) const {
    for (int i = 0; i < s->documentos().size(); ++i)
      if (s->documentos()[i].chaveAcesso.value_or("") == chave) return i;
    return -1;
  }

  // The authority registers every manifestation of the key it is sent.
  void registrarEventos() {
    // The answer echoes the key and event type found in the request, so one handler serves any
    // note. match() stops at the first hit: a body holding several events would be answered for
    // its first key only.
    servidor_.responder(SefazRespostas::kCaminhoEventoNacional, [](const SefazTestServer::Pedido& p) {
      const QRegularExpression chave(QStringLiteral("<chNFe>(\\d{44})</chNFe>"));
      const QRegularExpression tipo(QStringLiteral("<tpEvento>(\\d{6})</tpEvento>"));
      const QString corpo = QString::fromUtf8(p.body);
      return SefazRespostas::retEnvEventoManifestacao("128", "Lote processado", QStringLiteral("135"),
                                                      "Evento registrado", chave.match(corpo).captured(1),
                                                      tipo.match(corpo).captured(1));
    });
  }
  // Counts requests by the first key in their body and ignores other paths such as the
  // distribution query. Two requests for one note give 2, which is how a double send is noticed.
  QMap<QString, int> eventosEnviados() const {
    QMap<QString, int> out;
    const QRegularExpression chave(QStringLiteral("<chNFe>(\\d{44})</chNFe>"));
    for (const auto& p : servidor_.pedidos())
      if (p.path == SefazRespostas::kCaminhoEventoNacional) ++out[chave.match(QString::fromUtf8(p.body)).captured(1)];
    return out;
  }
  // The manifestation's confirmation reached by Tab and pressed by `tecla`, in the single dialog
  // (the summary's note) or the batch one (every note): one event per note goes, once.
  void manifestarPorTecla(Qt::Key tecla, bool emLote) {
    AppliedTheme tema;
    QWidget host;
    host.resize(1366, 860);
    registrarEventos();
    ManifestoDestinatarioScreen* s = abrir(host);
    host.activateWindow();
    // Key and focus handling need an active window, so the test stops here if the platform never
    // activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // A QPointer turns null when the dialog is deleted, so the wait below can accept both a hidden
    // dialog and a destroyed one.
    QPointer<QWidget> d;
    if (emLote) {
      s->selecionarTodas(true);
      d = s->abrirDialogManifestacaoEmLote();
    } else {
      d = s->abrirDialogManifestacaoIndividual(linhaDe(s, kMdChaveResumo), TipoEventoManifestacao::ciencia);
    }
    ASSERT_TRUE(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    auto* confirmar =
        d->findChild<AppButton*>(emLote ? QStringLiteral("confirmarLote") : QStringLiteral("confirmarManifestacao"));
    ASSERT_NE(confirmar, nullptr);
    // Waits past the button's guard interval, with 50 ms to spare, so that the key press below is
    // not made while the guard is still running.
    QTest::qWait(AppButton::kGuardMs + 50);
    confirmar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(confirmar, tecla);
    // the key held down repeats: still one press
    QTest::keyPress(confirmar, tecla, Qt::NoModifier);
    QTest::keyRelease(confirmar, tecla, Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), 20000);
    // The dialog may close before its work is over. Draining the pool and then running the event
    // loop briefly lets a late second request arrive, so it is counted instead of missed.
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    const QMap<QString, int> enviados = eventosEnviados();
    // The requested paths are gathered only to explain a failure.
    QStringList caminhos;
    for (const auto& p : servidor_.pedidos()) caminhos << p.path;
    EXPECT_EQ(enviados.value(kMdChaveResumo), 1) << caminhos.join(QLatin1Char(' ')).toStdString();
    // The other note already has a registered confirmation, so the batch may send it an event or
    // leave it out. What is checked is that no note gets two.
    for (auto it = enviados.cbegin(); it != enviados.cend(); ++it) EXPECT_LE(it.value(), 1) << it.key().toStdString();
    // One request must also leave exactly one stored row with code 210210 for the note. The
    // fallback -1 makes a query that returns no value fail the comparison.
    EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM manifestacao_destinatario_evento WHERE "
                                                "chave_acesso = ? AND codigo_evento = '210210'"),
                                 {kMdChaveResumo})
                  .value_or(-1),
              1);
  }

  // Members are destroyed in reverse order, so the temporary directory, declared first, is removed
  // after the database handle below it is gone.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  SefazTestServer servidor_;
  OutboxDeTeste outbox_;
  GuardaDoTeste guarda_;
};

TEST_F(ManifestoDestinatarioScreenTest, ListsDocumentsWithBadgesCountersAndDialogs) {
  AppliedTheme tema;
  QWidget host;
  host.resize(1440, 900);
  // The screen is first built through the route's factory, which proves that the route leads to
  // the real screen and not to the page for unavailable modules. That instance is deleted before
  // the second one is opened on the same host.
  const ModuleScreenFactory f = ModuleRegistry::factoryOf(QStringLiteral("compras_manifesto"));
  ASSERT_TRUE(f);
  std::unique_ptr<QWidget> pelaRota(f(&host, {}));
  EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(pelaRota.get()), nullptr);
  EXPECT_NE(qobject_cast<ManifestoDestinatarioScreen*>(pelaRota.get()), nullptr);
  pelaRota.reset();

  ManifestoDestinatarioScreen* s = abrir(host);
  EXPECT_EQ(s->textoAmbiente(), "Homologação");  // the company's configuration
  ASSERT_EQ(s->documentos().size(), 2);
  EXPECT_EQ(s->contadores().total, 2);
  EXPECT_EQ(s->contadores().manifestadas, 1);
  EXPECT_EQ(s->contadores().semManifestacao, 1);
  EXPECT_EQ(s->contadores().xmlCompleto, 1);
  // Both indexes are used again after the two environment changes below, so the reloads must bring
  // the rows back in the same order.
  const int completa = linhaDe(s, kMdChaveCompleta);
  const int resumo = linhaDe(s, kMdChaveResumo);
  EXPECT_EQ(s->rotuloManifestacao(s->documentos()[completa]), "Confirmação da Operação");
  EXPECT_EQ(s->rotuloManifestacao(s->documentos()[resumo]), "Sem manifestação");
  QTest::qWait(100);  // the totals card is shown by the layout on the next turn of the loop
  EXPECT_TRUE(s->grab().save(mdCaptura("manifesto_destinatario.png")));

  // the CSV rows as the list export receives them (it quotes and guards each field)
  const QList<QStringList> csv = s->linhasCsv();
  // Each field follows from the seed: NSU 2 gives 12/12/2026, the key gives 45678, series 2 and
  // issuer 99888777000166, and 1850 cents become 18.50 with a decimal point.
  EXPECT_EQ(csv[completa], (QStringList{"12/12/2026", "45678", "2", "DISTRIBUIDORA NORTE", "99888777000166", "18.50",
                                        "Autorizada", "Confirmação da Operação", kMdChaveCompleta}));
  EXPECT_EQ(csv[resumo][7], "Sem manifestação");
  EXPECT_EQ(csv[resumo][5], "1234.56");

  // the environment chip changes the screen only: the fiscal configuration stays
  s->alterarAmbienteFiscal(true);
  // Creating the spy after the change is enough, because the reload is reported later from the
  // event loop. The same spy serves the change back, since each wait() looks for a new emission.
  QSignalSpy recarga(s, &ManifestoDestinatarioScreen::recarregado);
  ASSERT_TRUE(recarga.wait(10000));
  // Both notes were stored under HOMOLOGACAO, so the other environment has none to list.
  EXPECT_TRUE(s->documentos().isEmpty());
  // Read from the database through a new repository, so the check does not rely on what the screen
  // holds in memory.
  EXPECT_EQ(FiscalConfigRepository(db_).getPorEmpresaId(kEmpresaMd)->ambiente, AmbienteFiscal::homologacao);
  s->alterarAmbienteFiscal(false);
  ASSERT_TRUE(recarga.wait(10000));
  ASSERT_EQ(s->documentos().size(), 2);

  // single manifestation: a short justification is refused and the dialog stays
  QPointer<QWidget> individual =
      s->abrirDialogManifestacaoIndividual(linhaDe(s, kMdChaveResumo), TipoEventoManifestacao::naoRealizada);
  ASSERT_TRUE(individual);
  // Padded, the text has 16 characters; trimmed, it has 12. The NF-e layout asks for at least 15,
  // so it is refused only if the blanks are removed before counting.
  individual->findChild<QPlainTextEdit*>(QStringLiteral("justificativa"))->setPlainText("  curta demais  ");
  EXPECT_TRUE(individual->grab().save(mdCaptura("manifesto_dialog_individual.png")));
  individual->findChild<AppButton*>(QStringLiteral("confirmarManifestacao"))->click();
  QTest::qWait(50);
  EXPECT_TRUE(individual && individual->isVisible());
  // No request at all has reached the server so far in this test, so the refusal happened locally.
  EXPECT_TRUE(servidor_.pedidos().isEmpty());
  qobject_cast<QDialog*>(individual.data())->reject();

  // selection and the batch dialog
  s->selecionarTodas(true);
  EXPECT_EQ(s->selecao().size(), 2);
  QPointer<QWidget> lote = s->abrirDialogManifestacaoEmLote();
  ASSERT_TRUE(lote);
  EXPECT_TRUE(lote->grab().save(mdCaptura("manifesto_dialog_lote.png")));
  qobject_cast<QDialog*>(lote.data())->reject();

  QPointer<QWidget> detalhes = s->abrirModalDetalhes(completa);
  ASSERT_TRUE(detalhes);
  // The download button depends on the full XML being stored: it is present here and absent from
  // the summary's details further down.
  EXPECT_NE(detalhes->findChild<AppButton*>(QStringLiteral("baixarXmlDetalhe")), nullptr);
  {
    // the manifestation kept as the authority registered it is saved from the note's details
    const QString guardado = db_->rawQuery(QStringLiteral("SELECT xml_proc FROM manifestacao_destinatario_evento "
                                                          "WHERE chave_acesso = ?"),
                                           {kMdChaveCompleta})
                                 .value(0)
                                 .value(QStringLiteral("xml_proc"))
                                 .toString();
    ASSERT_TRUE(guardado.contains(QStringLiteral("<procEventoNFe")));
    // Stands in for the file picker and records what it was asked, so the suggested file name can
    // be checked along with the saved bytes.
    SeletorArquivosTeste seletor;
    EXPECT_EQ(salvarXmlGuardado(detalhes, seletor, dir_.filePath(QStringLiteral("manifestacao.xml"))),
              guardado.toUtf8());
    ASSERT_EQ(seletor.pedidos().size(), 1);
    EXPECT_TRUE(seletor.pedidos()
                    .first()
                    .value(QStringLiteral("directory"))
                    .toString()
                    .endsWith(QStringLiteral("-210200-01-procEventoNFe.xml")));
  }
  EXPECT_TRUE(detalhes->grab().save(mdCaptura("manifesto_detalhes.png")));
  qobject_cast<QDialog*>(detalhes.data())->reject();
  QPointer<QWidget> semXml = s->abrirModalDetalhes(resumo);
  EXPECT_EQ(semXml->findChild<AppButton*>(QStringLiteral("baixarXmlDetalhe")), nullptr);
  qobject_cast<QDialog*>(semXml.data())->reject();

  QPointer<QWidget> orient = s->abrirModalOrientacoes();
  EXPECT_TRUE(orient->grab().save(mdCaptura("manifesto_orientacoes.png")));
  qobject_cast<QDialog*>(orient.data())->reject();
  // The trailing underscore is there because auto is a C++ keyword.
  QPointer<QWidget> auto_ = s->abrirDialogConfiguracaoAutoSync();
  QTest::qWait(200);
  EXPECT_TRUE(auto_->grab().save(mdCaptura("manifesto_autosync.png")));
  qobject_cast<QDialog*>(auto_.data())->reject();

  // The interval is given in minutes and shown in hours: 90 becomes 1.5, written with a comma, and
  // 1440 becomes 24 without decimals. In the third call the second argument is false, and the
  // interval is not shown.
  EXPECT_EQ(ManifestoDestinatarioScreen::textoBadgeAutoSync(false, true, 90), "Auto-sync: 1,5h");
  EXPECT_EQ(ManifestoDestinatarioScreen::textoBadgeAutoSync(false, true, 1440), "Auto-sync: 24h");
  EXPECT_EQ(ManifestoDestinatarioScreen::textoBadgeAutoSync(false, false, 60), "Auto-sync: Desativado");
  // The older event name is shown under the current one.
  EXPECT_EQ(ManifestoDestinatarioScreen::formatarNomeEvento("Ciência da Emissão"), "Ciência da Operação");
}

TEST_F(ManifestoDestinatarioScreenTest, ImportHandsTheFullNfeToGoodsReceiptAndRefusesASummary) {
  AppliedTheme tema;
  QWidget host;
  host.resize(1366, 860);
  QStringList importadas;
  QStringList abertas;
  ManifestoDestinatarioScreen::Dependencias deps;
  // The fake import records the key and returns a fixed id. The same id must come out of
  // abrirClassificacao below, which proves that the screen passes the import's result on.
  deps.importarNaEntrada = [&importadas](const DfeDocumentoModel& d, const EmpresaModel&) {
    importadas << d.chaveAcesso.value_or("");
    PreEntradaModel p;
    p.id = QStringLiteral("pre-1");
    return p;
  };
  deps.abrirClassificacao = [&abertas](QWidget*, const QString& id, std::function<void()>) { abertas << id; };
  ManifestoDestinatarioScreen* s = abrir(host, deps);
  s->importarParaEntrada(linhaDe(s, kMdChaveResumo));
  // Waiting for the popup first gives the refusal time to happen, so the empty list checked next
  // means the import was not called, not that it was still to come.
  QTRY_COMPARE_WITH_TIMEOUT(mdTituloPopup(), QStringLiteral("XML Completo Necessário"), 5000);
  EXPECT_TRUE(importadas.isEmpty());
  mdFecharPopups();
  s->importarParaEntrada(linhaDe(s, kMdChaveCompleta));
  QTRY_COMPARE_WITH_TIMEOUT(abertas, QStringList{"pre-1"}, 5000);
  // The whole list is compared, so a late import of the refused summary would fail here too.
  EXPECT_EQ(importadas, QStringList{kMdChaveCompleta});
}

TEST_F(ManifestoDestinatarioScreenTest, SefazQueryStoresNewDocumentsAndReloads) {
  AppliedTheme tema;
  QWidget host;
  host.resize(1366, 860);
  // The two NSU arguments are equal, so the answer says nothing is left to fetch and one request
  // is enough. The note's key is not among the seeded ones, which makes 2 + 1 = 3 documents.
  servidor_.script(
      SefazRespostas::kCaminhoDistribuicao,
      SefazRespostas::retDistDFeInt("138", "Documento localizado", "000000000000003", "000000000000003",
                                    {{"000000000000003", "resNFe_v1.01.xsd",
                                      SefazRespostas::resNFe("35261233444555000199550010000077771000077770",
                                                             "33444555000199", "FRIGORIFICO LESTE", "990.00")}}));
  ManifestoDestinatarioScreen* s = abrir(host);
  bool fim = false;
  s->executarBuscaSefaz(false, [&fim] { fim = true; });
  // The busy flag must be set before the call returns, while the query itself is still running.
  EXPECT_TRUE(s->consultandoSefaz());
  QTRY_VERIFY_WITH_TIMEOUT(fim, 20000);
  EXPECT_FALSE(s->consultandoSefaz());
  EXPECT_EQ(s->documentos().size(), 3);
  EXPECT_EQ(s->contadores().total, 3);
  EXPECT_EQ(servidor_.pedidos().size(), 1);
}

// What SEFAZ said of a note after its issue shows on its row and in its details, read back from
// the rows "Sincronizar SEFAZ" (pressed by its keys) stored: an issuer's correction letter, a
// cancellation, a denial. The events are no rows of their own; the notes are found as their DANFE
// prints them, typed in the search; a ciência of the cancelled or the denied note is refused in
// Portuguese with nothing sent.
TEST_F(ManifestoDestinatarioScreenTest, ACorrectionOrACancellationShowsOnItsNoteAndTheCancelledTakesNoCiencia) {
  AppliedTheme tema;
  QWidget host;
  host.resize(1366, 860);
  // The three keys share issuer and series and differ in the number, 7777, 7778 and 7779, so a
  // search has to tell them apart by that.
  const QString corrigida = QStringLiteral("35261233444555000199550010000077771000077770");
  const QString cancelada = QStringLiteral("35261233444555000199550010000077781000077781");
  const QString denegada = QStringLiteral("35261233444555000199550010000077791000077792");
  // The tags in the letter are deliberate: row and details must show them as typed and not as bold
  // text.
  const QString texto = QStringLiteral("Onde se lê <b>Rua A</b>, leia-se Rua B");
  // Five entries arrive out of NSU order, with 7 ahead of 3. Three are notes and two are events
  // about them, so the list grows from 2 to 5 and not to 7.
  servidor_.script(SefazRespostas::kCaminhoDistribuicao,
                   SefazRespostas::retDistDFeInt(
                       "138", "Documento localizado", "000000000000007", "000000000000007",
                       {{"000000000000007", "resNFe_v1.01.xsd",
                         SefazRespostas::resNFe(denegada, "33444555000199", "FRIGORIFICO LESTE", "70.00", "2")},
                        {"000000000000003", "procNFe_v4.00.xsd",
                         SefazRespostas::procNFe(corrigida, "33444555000199", "FRIGORIFICO LESTE", "7777", "990.00")},
                        {"000000000000004", "procEventoNFe_v1.00.xsd",
                         SefazRespostas::procEventoCartaCorrecao(corrigida, "33444555000199", texto)},
                        {"000000000000005", "resNFe_v1.01.xsd",
                         SefazRespostas::resNFe(cancelada, "33444555000199", "FRIGORIFICO LESTE", "50.00")},
                        {"000000000000006", "resEvento_v1.01.xsd",
                         SefazRespostas::resEvento(cancelada, "33444555000199", "Cancelamento")}}));
  // The server would accept an event here, so an empty list of sent events later means the screen
  // held it back.
  registrarEventos();
  ManifestoDestinatarioScreen* s = abrir(host);
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  auto* sincronizar = s->findChild<AppButton*>(QStringLiteral("botaoSincronizar"));
  ASSERT_NE(sincronizar, nullptr);
  QTest::qWait(AppButton::kGuardMs + 50);
  sincronizar->setFocus(Qt::TabFocusReason);
  QTest::keyClick(sincronizar, Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(!s->consultandoSefaz() && s->documentos().size() == 5, 20000);
  EXPECT_EQ(s->contadores().total, 5);
  // value() returns an empty entry for row -1, so a note that is not listed gives an empty text
  // and a clear mismatch instead of an invalid access.
  const auto celula = [&](const QString& chave) {
    return s->tabela()->items().value(linhaDe(s, chave)).value(QStringLiteral("chave")).toString();
  };
  const QString serie = s->documentos().value(linhaDe(s, corrigida)).serie.value_or(QString());
  EXPECT_EQ(celula(corrigida),
            QStringLiteral("NF-e 7777 • Série %1 • Carta de correção do emitente (18/12/2026): ").arg(serie) + texto +
                QStringLiteral("\n") + corrigida);
  EXPECT_EQ(celula(cancelada), QStringLiteral("NF-e 7778 • Série 1 • CANCELADA\n") + cancelada);
  EXPECT_EQ(celula(denegada), QStringLiteral("NF-e 7779 • Série 1 • DENEGADA\n") + denegada);
  // A note with the recipient's own manifestation serves as the control: its row gets no suffix.
  EXPECT_EQ(celula(kMdChaveCompleta), QStringLiteral("NF-e 45678 • Série 2\n") + kMdChaveCompleta);
  {
    // the details hold the letter whole, as plain text
    QPointer<QWidget> detalhes = s->abrirModalDetalhes(linhaDe(s, corrigida));
    ASSERT_TRUE(detalhes);
    QLabel* carta = nullptr;
    // The label is found by how its text ends, so an introduction before the letter is allowed but
    // a shortened letter is not.
    for (QLabel* l : detalhes->findChildren<QLabel*>())
      if (l->text().endsWith(texto)) carta = l;
    ASSERT_NE(carta, nullptr);
    EXPECT_FALSE(RotulosTextoSimples::mostraComoMarcacao(carta));
    qobject_cast<QDialog*>(detalhes.data())->reject();
  }
  // the search takes the number by the DANFE's labels and the key as it prints it, in fours
  QLineEdit* campo = nullptr;
  for (QLineEdit* e : s->findChildren<QLineEdit*>())
    if (e->placeholderText().startsWith(QStringLiteral("Buscar por chave"))) campo = e;
  ASSERT_NE(campo, nullptr);
  QStringList grupos;
  // The 44 digits make 11 groups of four, joined below by single spaces.
  for (qsizetype i = 0; i < corrigida.size(); i += 4) grupos << corrigida.mid(i, 4);
  const struct {
    QString digitado, achada;
  } buscas[] = {{QStringLiteral("Série 1 Nº 000.007.778"), cancelada},
                {QStringLiteral("Nº 000.007.779 Série 1"), denegada},
                {grupos.join(QLatin1Char(' ')), corrigida}};
  for (const auto& b : buscas) {
    SCOPED_TRACE(b.digitado.toStdString());
    campo->setFocus(Qt::TabFocusReason);
    // The field is emptied by keys, as a user would do it, so each search starts from the widget's
    // own editing and not from setText().
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_Backspace);
    mdDigitar(campo, b.digitado);
    // Checked before waiting for results, so that a lost character is reported as a typing failure
    // and not as a search that found nothing.
    ASSERT_EQ(campo->text(), b.digitado);
    // The row count alone would not do: the previous search also left one row, so the key is
    // compared as well.
    QTRY_VERIFY_WITH_TIMEOUT(s->documentos().size() == 1 && s->documentos().first().chaveAcesso == b.achada, 10000);
  }
  QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(campo, Qt::Key_Backspace);
  // All five rows must be back before the loop below, which looks up rows of notes that the last
  // search had filtered out.
  QTRY_VERIFY_WITH_TIMEOUT(s->documentos().size() == 5, 10000);
  for (const QString& chave : {cancelada, denegada}) {
    SCOPED_TRACE(chave.toStdString());
    QPointer<QWidget> d = s->abrirDialogManifestacaoIndividual(linhaDe(s, chave), TipoEventoManifestacao::ciencia);
    ASSERT_TRUE(d);
    QTest::qWait(AppButton::kGuardMs + 50);
    d->findChild<AppButton*>(QStringLiteral("confirmarManifestacao"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(mdTituloPopup(), QStringLiteral("Erro ao Manifestar"), 10000);
    // Lets any request still in the pool reach the server before the count is taken.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(eventosEnviados().isEmpty());
    // No row may be left behind by the refused attempt. With 0 expected, the fallback -1 keeps a
    // query without a value from passing as an empty table.
    EXPECT_EQ(db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM manifestacao_destinatario_evento WHERE "
                                                "chave_acesso = ?"),
                                 {chave})
                  .value_or(-1),
              0);
    // The old error popup has to go before the next note, or its title would satisfy the next wait
    // at once.
    mdFecharPopups();
  }
}

// Whatever a click on the manifestation's button sends, Enter and Space send: one event per note.
TEST_F(ManifestoDestinatarioScreenTest, TheSingleManifestationIsSentByEnter) {
  manifestarPorTecla(Qt::Key_Return, false);
}
TEST_F(ManifestoDestinatarioScreenTest, TheSingleManifestationIsSentBySpace) {
  manifestarPorTecla(Qt::Key_Space, false);
}
TEST_F(ManifestoDestinatarioScreenTest, TheBatchManifestationIsSentByEnter) {
  // Both seeded notes are selected here, while the single dialog is opened on the summary only.
  manifestarPorTecla(Qt::Key_Return, true);
}
TEST_F(ManifestoDestinatarioScreenTest, TheBatchManifestationIsSentBySpace) { manifestarPorTecla(Qt::Key_Space, true); }

// Within the hour after a query that found nothing, the query asks first; its "Forçar Consulta
// SEFAZ" reached by the keys queries once by Enter, as by a click.
TEST_F(ManifestoDestinatarioScreenTest, TheForcedQueryIsSentByTheKeysOnce) {
  AppliedTheme tema;
  QWidget host;
  host.resize(1366, 860);
  // An empty answer whose two NSUs are both 2, the last one seeded: this is the fruitless query
  // that makes the next one ask first.
  servidor_.script(
      SefazRespostas::kCaminhoDistribuicao,
      SefazRespostas::retDistDFeInt("137", "Nenhum documento localizado", "000000000000002", "000000000000002", {}));
  ManifestoDestinatarioScreen* s = abrir(host);
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  bool fim = false;
  s->executarBuscaSefaz(false, [&fim] { fim = true; });
  QTRY_VERIFY_WITH_TIMEOUT(fim, 20000);
  // Counts distribution requests only; each comparison adds 0 or 1.
  const auto consultas = [&] {
    int n = 0;
    for (const auto& p : servidor_.pedidos()) n += p.path == SefazRespostas::kCaminhoDistribuicao;
    return n;
  };
  // Fixes the starting point: the 2 expected at the end means one more query, made by the key.
  ASSERT_EQ(consultas(), 1);
  s->sincronizarComSefazComConfirmacao();
  QWidget* aviso = nullptr;
  // The condition is evaluated again on each poll and assigns the pointer each time, so aviso
  // holds the visible dialog once the wait succeeds.
  QTRY_VERIFY_WITH_TIMEOUT((aviso =
                                [] {
                                  for (QWidget* w : QApplication::topLevelWidgets())
                                    if (w->objectName() == QLatin1String("dialogCooldown") && w->isVisible()) return w;
                                  // The cast gives both returns the type QWidget*, as a lambda
                                  // without a declared return type needs.
                                  return static_cast<QWidget*>(nullptr);
                                }()) != nullptr,
                           10000);
  // Tracks the dialog through its closing, after which the plain pointer may no longer be valid.
  QPointer<QWidget> d = aviso;
  ASSERT_TRUE(QTest::qWaitForWindowActive(aviso));
  AppButton* forcar = nullptr;
  for (AppButton* b : aviso->findChildren<AppButton*>())
    if (b->label() == QStringLiteral("Forçar Consulta SEFAZ")) forcar = b;
  ASSERT_NE(forcar, nullptr);
  QTest::qWait(AppButton::kGuardMs + 50);
  forcar->setFocus(Qt::TabFocusReason);
  QTest::keyClick(forcar, Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(!d || !d->isVisible(), 5000);
  // The dialog closing does not mean the query is over, so the idle flag and the second request
  // are awaited together.
  QTRY_VERIFY_WITH_TIMEOUT(!s->consultandoSefaz() && consultas() == 2, 20000);
  QThreadPool::globalInstance()->waitForDone();
  // Counted again after the pool is drained, so a third query started by the same key press would
  // be seen.
  EXPECT_EQ(consultas(), 2);
}

}  // namespace
