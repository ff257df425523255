// The transport screens on the program's own file: the carrier form's look-ups against the
// stand-ins (an alphanumeric CNPJ included), the route form's names, states and path, and
// the trips screen's numbers and refusals, and a deletion from each register's list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/widgets/app_dialog.h"
#include "doubles/cep_test_server.h"
#include "doubles/cnpj_public_services.h"
#include "repositories/motorista_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/seguradora_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/veiculo_repository.h"
#include "repositories/viagem_repository.h"
#include "screens/transporte/motoristas_screen.h"
#include "screens/transporte/rotas_screen.h"
#include "screens/transporte/seguros_screen.h"
#include "screens/transporte/transportadoras_screen.h"
#include "screens/transporte/veiculos_screen.h"
#include "screens/transporte/viagens_screen.h"
#include "screenshot.h"
#include "services/empresa/receita_ws_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

namespace transporte_telas_teste {

using Servico = CnpjPublicServices::Servico;

// Runs the transport registers' screens on a copy of the model database, mostly by calling the
// screens' and forms' own methods, then checks the list, the stored rows or the popup that
// follows. The fixture opens the database before a screen is built and closes it once the test's
// screens are gone, and it points the CNPJ look-up at local servers. Helpers find, read and close
// popups and wait for work that ends later. Rows that a test writes itself are kept apart from the
// screens' writes, which the guard checks in TearDown.
QWidget* popup() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

// Gives an empty string both when no popup is open and when the popup has no title label, so a
// comparison with a title fails instead of reading through null.
QString tituloPopup() {
  QWidget* p = popup();
  auto* l = p ? p->findChild<QLabel*>(QStringLiteral("popupTitulo")) : nullptr;
  return l ? l->text() : QString();
}

// Popups can lie one over another, so each round rejects one and lets the event loop run. The
// limit of ten rounds matters: a popup that is not a QDialog is not rejected here and would
// otherwise keep the loop going for ever.
void fecharPopups() {
  for (int i = 0; i < 10; ++i) {
    QWidget* p = popup();
    if (!p) break;
    if (auto* d = qobject_cast<QDialog*>(p)) d->reject();
    QTest::qWait(5);
  }
}

// The condition is tested before each 10 ms wait, up to 500 times with the default of 5000 ms, and
// once more for the result. It is therefore called again after it has come true, and a condition
// with side effects has to remember its success.
template <typename F>
bool esperar(F cond, int ms = 5000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// The trade name is empty and the e-mail has capitals: the carrier form is expected to fill the
// first from the company name and to put the second in lower case.
const QByteArray kCnpjLetras = R"({"status":"OK","cnpj":"12.ABC.345/01DE-35","nome":"Expresso Letras Ltda",
  "fantasia":"","email":"Fiscal@Letras.com.br","telefone":"(91) 3222-1111","cep":"66010-000",
  "logradouro":"Av. Presidente Vargas","numero":"100","municipio":"Belém","uf":"PA","situacao":"ATIVA"})";

// Every test gets its own temporary folder and database copy, so the counts of rows do not depend
// on the order in which tests run.
class TransporteScreensTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write from here on reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    cep_.addCep(QStringLiteral("66010000"), {QStringLiteral("Avenida Presidente Vargas"), QStringLiteral("Campina"),
                                             QStringLiteral("Belém"), QStringLiteral("PA"), QStringLiteral("1501402")});
    cep_.start();
    cnpj_.start();
    // The service is a single shared instance, so these addresses would stay in force for later
    // tests if TearDown did not set the options back.
    ReceitaWsService::instance().setOpcoes(
        {cnpj_.baseUrl(Servico::primario), cnpj_.baseUrl(Servico::fallback), {}, 2000, 2000});
  }
  void TearDown() override {
    fecharPopups();
    // fecharPopups knows only the windows named BlurredPopup; this pass rejects the other dialogs
    // still open, which would otherwise be found by the next test's search of the top-level
    // windows.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QTest::qWait(10);
    ReceitaWsService::instance().setOpcoes({});
    cnpj_.stop();
    cep_.stop();
    // The guard was armed on this database, so it is checked before the handle is dropped and the
    // database closed.
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // A query that gives no value returns -1, which cannot be taken for a COUNT of 0.
  qint64 numero(const QString& sql, const QVariantList& a = {}) { return db_->firstIntValue(sql, a).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  CepTestServer cep_;
  CnpjPublicServices cnpj_;
  AppliedTheme theme_;
};

TEST_F(TransporteScreensTest, FormularioDaTransportadoraConsultaOsServicosEGuardaODocumentoCanonico) {
  // The reply is registered under the document without punctuation, the form in which the look-up
  // has to ask for it: 12.ABC.345/01DE-35 becomes 12ABC34501DE35.
  cnpj_.responder(Servico::primario, QStringLiteral("12ABC34501DE35"), {200, kCnpjLetras});
  TransportadorasDependencias d;
  d.cepBaseUrl = cep_.baseUrl();
  d.empresaId = QStringLiteral("emp-transp");
  TransportadorasScreen s(d);
  s.resize(1366, 900);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  TransportadoraFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  // a new carrier shows no state: one not chosen is not stored
  EXPECT_TRUE(f->ufEnderecoAtual().isEmpty());
  EXPECT_TRUE(f->ufPlacaAtual().isEmpty());

  // 13 digits are neither a CPF nor a CNPJ
  f->campo(QStringLiteral("documento"))->setText(QStringLiteral("1234567890123"));
  f->campo(QStringLiteral("razao"))->setText(QStringLiteral("x"));
  EXPECT_FALSE(f->validar());
  f->salvar();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM transportadoras")), 0);

  // The name typed above must go first: the wait below ends when the search is over and the name
  // is not empty, and a leftover "x" would satisfy that without any reply.
  f->campo(QStringLiteral("razao"))->setText({});
  f->campo(QStringLiteral("documento"))->setText(QStringLiteral("12.ABC.345/01DE-35"));
  f->consultarCnpj();
  ASSERT_TRUE(esperar([f] { return !f->buscandoCnpj() && !f->campo(QStringLiteral("razao"))->text().isEmpty(); }));
  EXPECT_EQ(f->campo(QStringLiteral("razao"))->text(), QStringLiteral("EXPRESSO LETRAS LTDA"));
  EXPECT_EQ(f->campo(QStringLiteral("fantasia"))->text(), QStringLiteral("EXPRESSO LETRAS LTDA"));  // no trade name
  EXPECT_EQ(f->campo(QStringLiteral("email"))->text(), QStringLiteral("fiscal@letras.com.br"));
  EXPECT_EQ(f->ufEnderecoAtual(), QStringLiteral("PA"));
  // The reply has one state, PA, and it fills both the address and the plate, which were empty
  // when the form opened.
  EXPECT_EQ(f->ufPlacaAtual(), QStringLiteral("PA"));
  EXPECT_TRUE(cnpj_.pedidos().last().path.contains(QStringLiteral("12ABC34501DE35")));

  // The CNPJ reply has already filled the street. Emptying it makes sure that the text checked
  // below comes from the CEP look-up, which has "Avenida" where the other reply has "Av.".
  f->campo(QStringLiteral("logradouro"))->setText({});
  f->campo(QStringLiteral("cep"))->setText(QStringLiteral("66010-000"));
  f->consultarCep();
  ASSERT_TRUE(esperar([f] { return !f->buscandoCep(); }));
  EXPECT_EQ(f->campo(QStringLiteral("logradouro"))->text(), QStringLiteral("AVENIDA PRESIDENTE VARGAS"));
  EXPECT_EQ(f->campo(QStringLiteral("bairro"))->text(), QStringLiteral("CAMPINA"));
  f->campo(QStringLiteral("placa"))->setText(QStringLiteral("bra-2e19"));
  fecharPopups();
  QTest::qWait(30);
  saveScreenshot(&s, QStringLiteral("transportadora_form"));

  f->salvar();
  ASSERT_FALSE(s.formulario());  // closed after the read-back
  ASSERT_EQ(s.lista().size(), 1);
  const TransportadoraModel t = s.lista().first();
  // What is stored has lost its punctuation and is in capitals: the plate typed as bra-2e19 is
  // kept as BRA2E19 and the CEP 66010-000 as 66010000.
  EXPECT_EQ(t.cnpjCpf, QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(t.placaVeiculo.value_or(QString()), QStringLiteral("BRA2E19"));
  EXPECT_EQ(t.ufVeiculo.value_or(QString()), QStringLiteral("PA"));
  EXPECT_EQ(t.empresaId.value_or(QString()), QStringLiteral("emp-transp"));
  EXPECT_EQ(t.cep.value_or(QString()), QStringLiteral("66010000"));
  saveScreenshot(&s, QStringLiteral("transportadoras_lista"));

  // a carrier with no address typed is stored with no state
  s.abrirFormulario(std::nullopt);
  s.formulario()->campo(QStringLiteral("documento"))->setText(QStringLiteral("529.982.247-25"));
  s.formulario()->campo(QStringLiteral("razao"))->setText(QStringLiteral("Frete Sem Sede"));
  s.formulario()->salvar();
  fecharPopups();
  ASSERT_FALSE(s.formulario());
  // COALESCE lets a NULL and an empty text both count as no state.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM transportadoras WHERE razao_social = 'FRETE SEM SEDE' AND "
                                  "COALESCE(uf, '') = '' AND COALESCE(uf_veiculo, '') = ''")),
            1);

  // the look-up of a CPF is refused before any request
  const int pedidos = static_cast<int>(cnpj_.pedidos().size());
  s.abrirFormulario(std::nullopt);
  s.formulario()->campo(QStringLiteral("documento"))->setText(QStringLiteral("529.982.247-25"));
  s.formulario()->consultarCnpj();
  // A request would be sent from the event loop, so it gets 30 ms to reach the server before the
  // count is compared with the one taken earlier.
  QTest::qWait(30);
  EXPECT_EQ(cnpj_.pedidos().size(), pedidos);
}

// A carrier saved goes back to the list with the keys inside the screen, never on the menu
// before it, though the list is built again by the save.
TEST_F(TransporteScreensTest, OSalvarVoltaAListaComAsTeclasNaTela) {
  TransportadorasDependencias d;
  d.cepBaseUrl = cep_.baseUrl();
  d.empresaId = QStringLiteral("emp-transp");
  QWidget janela;
  auto* linha = new QHBoxLayout(&janela);
  // This button comes before the screen in the same window, so it is where the focus could land
  // when the form that holds it goes away.
  auto* menu = new QPushButton(QStringLiteral("Menu"), &janela);
  linha->addWidget(menu);
  auto* pilha = new QStackedWidget(&janela);
  linha->addWidget(pilha, 1);
  auto* s = new TransportadorasScreen(d);
  pilha->addWidget(s);
  janela.resize(1366, 900);
  janela.show();
  // QApplication::focusWidget() gives null unless a window of the program is active, so being
  // exposed, which is enough for the other tests, is not enough here.
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  s->abrirFormulario(std::nullopt);
  TransportadoraFormPage* f = s->formulario();
  ASSERT_NE(f, nullptr);
  QTest::qWait(20);
  // The focus has to start inside the form; otherwise the check after the save would say nothing
  // about where a closing form leaves it.
  ASSERT_TRUE(QApplication::focusWidget() && f->isAncestorOf(QApplication::focusWidget()));
  f->campo(QStringLiteral("documento"))->setText(QStringLiteral("529.982.247-25"));
  f->campo(QStringLiteral("razao"))->setText(QStringLiteral("Frete Do Norte"));
  f->salvar();
  fecharPopups();
  ASSERT_FALSE(s->formulario());
  // The wait lets any focus change queued by the save and the rebuilt list take place before the
  // focus is read.
  QTest::qWait(50);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM transportadoras WHERE razao_social = 'FRETE DO NORTE'")), 1);
  QWidget* foco = QApplication::focusWidget();
  // Being inside the screen is not enough: a widget that is hidden takes no keys, so visibility is
  // asked for as well.
  EXPECT_TRUE(foco && s->isAncestorOf(foco) && foco->isVisible())
      << (foco ? foco->metaObject()->className() : "nada") << "#" << (foco ? foco->objectName().toStdString() : "");
}

// The IBGE code also serves as the record's id, which is why the saved route is later expected to
// have 2211001 as its destination. The name is read as UTF-8 because of its accents.
CidadeModel cidade(const char* nome, const char* uf, qint64 ibge) {
  return CidadeModel{ibge, QString::fromLatin1(uf), QString::fromUtf8(nome), ibge, {}};
}

TEST_F(TransporteScreensTest, FormularioDaRotaSugereONomeEArrumaOPercurso) {
  RotasDependencias d;
  d.empresaId = QStringLiteral("emp-rotas");
  RotasScreen s(d);
  s.resize(1366, 900);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  RotaFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);

  // An empty form is refused, and each reason is kept under its field's key, where the test reads
  // it.
  EXPECT_FALSE(f->validar());
  EXPECT_EQ(f->erro(QStringLiteral("nome")), QStringLiteral("Informe o nome da rota."));
  EXPECT_EQ(f->erro(QStringLiteral("origem")), QStringLiteral("Selecione o município de origem."));

  f->adicionarUfPercurso(QStringLiteral("PA"));
  f->adicionarUfPercurso(QStringLiteral("MA"));
  f->adicionarUfPercurso(QStringLiteral("PI"));
  // choosing the origin sets its state and takes it out of the path
  f->escolherOrigem(cidade("Belém", "PA", 1501402));
  EXPECT_EQ(f->origemUf().value_or(QString()), QStringLiteral("PA"));
  EXPECT_EQ(f->percurso(), (QStringList{QStringLiteral("MA"), QStringLiteral("PI")}));
  f->escolherDestino(cidade("Bragança", "PA", 1501709));
  // The suggested name joins origin and destination in capitals and is made again at each choice,
  // as long as the user has not typed one.
  EXPECT_EQ(f->nome(), QStringLiteral("BELÉM → BRAGANÇA"));
  // a typed name stays; an emptied one is suggested again
  f->setNome(QStringLiteral("MINHA ROTA"));
  f->escolherDestino(cidade("Castanhal", "PA", 1502400));
  EXPECT_EQ(f->nome(), QStringLiteral("MINHA ROTA"));
  f->setNome({});
  f->escolherDestino(cidade("Bragança", "PA", 1501709));
  EXPECT_EQ(f->nome(), QStringLiteral("BELÉM → BRAGANÇA"));
  // a destination state already in the path leaves it, with a municipality of another state
  f->setDestinoUf(QStringLiteral("MA"));
  EXPECT_FALSE(f->destino().has_value());
  EXPECT_EQ(f->percurso(), QStringList{QStringLiteral("PI")});
  f->escolherDestino(cidade("Teresina", "PI", 2211001));
  // Teresina brings the state PI with it, and PI was the last one left in the path, so the path
  // ends up empty.
  EXPECT_TRUE(f->percurso().isEmpty());

  // the selector offers no used state; drag and drop counts places before removal
  for (const char* u : {"TO", "GO", "MT"}) f->adicionarUfPercurso(QString::fromLatin1(u));
  for (const EstadoModel& e : SeletoresLocalidade::estadosDisponiveis(f->ufsExcluidas(), {}))
    EXPECT_FALSE(f->ufsExcluidas().contains(e.sigla));
  // Of the 27 federative units five are taken: PA as origin, PI as destination, and TO, GO and MT
  // in the path.
  EXPECT_EQ(SeletoresLocalidade::estadosDisponiveis(f->ufsExcluidas(), {}).size(), 27 - 5);
  // The path is TO, GO, MT. Place 3 is the one after the last, counted while TO is still in the
  // list; once TO is taken out it becomes index 2, which gives GO, MT, TO.
  f->reordenarUfPercurso(0, 3);
  EXPECT_EQ(f->percurso(), (QStringList{QStringLiteral("GO"), QStringLiteral("MT"), QStringLiteral("TO")}));
  // Moving towards the start needs no such correction: TO goes from index 2 to 0, and the other
  // two shift down by one.
  f->reordenarUfPercurso(2, 0);
  EXPECT_EQ(f->percurso(), (QStringList{QStringLiteral("TO"), QStringLiteral("GO"), QStringLiteral("MT")}));
  f->subirUfPercurso(0);  // the first cannot go up
  // Nor can the last go down. MT is still at index 2, so the removal below takes MT and the saved
  // route is left with TO and GO.
  f->descerUfPercurso(2);
  EXPECT_EQ(f->percurso().first(), QStringLiteral("TO"));
  f->removerUfPercurso(2);

  f->setDistancia(QStringLiteral("-5"));
  EXPECT_FALSE(f->validar());
  EXPECT_EQ(f->erro(QStringLiteral("distancia")), QStringLiteral("Informe uma distância numérica válida (>= 0)."));
  // The point groups thousands, so this is 1200 km and not 1.2, as the saved distance confirms
  // further down.
  f->setDistancia(QStringLiteral("1.200"));
  EXPECT_TRUE(f->validar());
  EXPECT_TRUE(f->guiaVisivel());
  QTest::qWait(30);
  saveScreenshot(&s, QStringLiteral("rota_form"));
  f->salvar();
  ASSERT_FALSE(s.formulario());
  ASSERT_EQ(s.lista().size(), 1);
  const RotaModel r = s.lista().first();
  EXPECT_DOUBLE_EQ(r.distanciaKm, 1200.0);
  EXPECT_EQ(r.empresaId.value_or(QString()), QStringLiteral("emp-rotas"));
  EXPECT_EQ(r.ufsPercurso, (QStringList{QStringLiteral("TO"), QStringLiteral("GO")}));
  EXPECT_EQ(r.destinoMunicipioId.value_or(0), 2211001);
  // One decimal is always shown, with a comma, and thousands are grouped with a point.
  EXPECT_EQ(RotasScreen::distanciaTexto(350), QStringLiteral("350,0"));
  EXPECT_EQ(RotasScreen::distanciaTexto(1200.5), QStringLiteral("1.200,5"));
  saveScreenshot(&s, QStringLiteral("rotas_lista"));

  // an existing route keeps its name until the name is emptied
  s.abrirFormulario(r);
  s.formulario()->escolherDestino(cidade("Parnaíba", "PI", 2207702));
  EXPECT_EQ(s.formulario()->nome(), r.descricao);
  // The guide depends on the width: it was visible at 1366 and has to be gone at 900, with the
  // form still open.
  s.resize(900, 900);
  QTest::qWait(30);
  EXPECT_FALSE(s.formulario()->guiaVisivel());
}

TEST_F(TransporteScreensTest, ViagensNumeradasPelaEmpresaERecusaDeViagemEmTransito) {
  ViagensScreen::Dependencias d;
  d.empresaId = QStringLiteral("emp-viagens");
  // The screen keeps only a pointer to this clock. Declared first, the clock is destroyed after
  // the screen.
  ManualClock relogio(QDateTime(QDate(2026, 12, 19), QTime(8, 0), Qt::UTC));
  d.relogio = &relogio;
  ViagensScreen s(d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));

  // The copy has no vehicle and no driver yet, so the screen says what is missing and does not
  // open the new-trip dialog.
  s.abrirNovaViagem();
  EXPECT_EQ(tituloPopup(), QStringLiteral("Pré-requisitos Necessários"));
  fecharPopups();
  EXPECT_FALSE(s.dialogoNovo());

  VeiculoModel v;
  v.placa = QStringLiteral("BRA2E19");
  v.tara = 8500;
  // Rows written by the test go inside semVigiar, so the guard's check is about what the screen
  // writes.
  guarda_.semVigiar([&] { VeiculoRepository({db_}).salvar(v); });
  MotoristaModel m;
  m.nome = QStringLiteral("JOÃO CONDUTOR");
  m.cpf = QStringLiteral("52998224725");
  guarda_.semVigiar([&] { MotoristaRepository({db_}).salvar(m); });

  // two trips 100 s apart: numbers come from the company's sequence, not the clock
  for (int i = 0; i < 2; ++i) {
    s.abrirNovaViagem();
    ASSERT_TRUE(s.dialogoNovo());
    // Only the first trip gets a CIOT; that tells the two apart in the list.
    s.setCiot(i == 0 ? QStringLiteral("123456789012") : QString());
    s.iniciarViagem();
    ASSERT_TRUE(esperar([&] { return !s.dialogoNovo(); }));
    relogio.advanceSecs(100);
  }
  // The newest trip comes first, so index 1 is the first one made, with number 1 and the CIOT.
  ASSERT_EQ(s.lista().size(), 2);
  EXPECT_EQ(s.lista().at(0).numero, 2);
  EXPECT_EQ(s.lista().at(1).numero, 1);
  EXPECT_EQ(s.lista().at(1).municipioCarregamentoNome, QStringLiteral("CIDADE ORIGEM"));
  EXPECT_EQ(s.lista().at(1).ciot.value_or(QString()), QStringLiteral("123456789012"));
  // One driver was registered and there are two trips: each trip has its own row linking it to the
  // driver.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagem_motoristas")), 2);
  saveScreenshot(&s, QStringLiteral("viagens_lista"));

  // in transit: the governance refusal, nothing written
  s.excluir(s.lista().first());
  EXPECT_EQ(tituloPopup(), QStringLiteral("Operação Bloqueada pela Governança"));
  fecharPopups();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE status = 'cancelada'")), 0);
  // the repository refuses too when asked directly
  s.confirmarExclusao(s.lista().first().id);
  EXPECT_EQ(tituloPopup(), QStringLiteral("Erro ao Excluir"));
  fecharPopups();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE status = 'cancelada'")), 0);

  // Concluding the trip ends the transit and records the arrival. Of the two trips one is then
  // left under the in-transit filter.
  s.confirmarConclusao(s.lista().first().id);
  EXPECT_EQ(s.lista().first().status, ViagemStatus::encerrada);
  EXPECT_TRUE(s.lista().first().dataChegadaReal.has_value());
  s.setFiltroStatus(ViagemStatus::emTransito);
  EXPECT_EQ(s.lista().size(), 1);
}

TEST_F(TransporteScreensTest, FormularioDoMotoristaConfereOCpfEMantemOQueNaoMostra) {
  MotoristasDependencias d;
  d.empresaId = QStringLiteral("emp-mot");
  MotoristasScreen s(d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  MotoristaFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  f->campo(QStringLiteral("nome"))->setText(QStringLiteral("maria condutora"));
  // The check digits of this number do work out (54 × 10 and 65 × 10 both leave 1 when divided by
  // 11), so the arithmetic alone would accept it.
  f->campo(QStringLiteral("cpf"))->setText(QStringLiteral("111.111.111-11"));
  EXPECT_FALSE(f->validar());  // one repeated digit is no CPF
  f->salvar();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM motoristas")), 0);
  f->campo(QStringLiteral("cpf"))->setText(QStringLiteral("529.982.247-25"));
  EXPECT_TRUE(f->validar());
  // the licence's validity is typed as every date is, dd/mm/aaaa; a date left half typed is
  // refused with a word, never dropped
  ASSERT_NE(f->campoValidade(), nullptr);
  f->campoValidade()->input()->setFocus();
  // The digits are sent as key presses so that the field puts in the slashes itself: 311220
  // becomes 31/12/20, which has text but is not yet a date.
  QTest::keyClicks(f->campoValidade()->input(), QStringLiteral("311220"));
  f->salvar();
  ASSERT_TRUE(f->campoValidade()->textoSemData());
  EXPECT_TRUE(s.formulario());
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM motoristas")), 0);
  // The warning may be in any visible window, so all their labels are searched. One single label
  // has to name the field and repeat what was typed. This comes before the popups are closed, as
  // the text goes with them.
  bool avisou = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      for (QLabel* l : w->findChildren<QLabel*>())
        avisou = avisou || (l->text().contains(QStringLiteral("31/12/20")) &&
                            l->text().contains(QStringLiteral("Validade da CNH")));
  EXPECT_TRUE(avisou) << "a data incompleta foi recusada sem aviso";
  fecharPopups();
  // The refusal kept the half-typed text, so two more digits complete it: 31/12/20 and 28 make
  // 31/12/2028.
  QTest::keyClicks(f->campoValidade()->input(), QStringLiteral("28"));
  EXPECT_EQ(f->campoValidade()->text(), QStringLiteral("31/12/2028"));
  saveScreenshot(&s, QStringLiteral("motorista_form"));
  f->salvar();
  ASSERT_FALSE(s.formulario());
  ASSERT_EQ(s.lista().size(), 1);
  const MotoristaModel m = s.lista().first();
  ASSERT_TRUE(m.validadeCnh.has_value());
  EXPECT_EQ(m.validadeCnh->date(), QDate(2028, 12, 31));
  // The column may hold a time after the date, hence the pattern with only the day fixed.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM motoristas WHERE validade_cnh LIKE '2028-12-31%'")), 1);
  EXPECT_EQ(m.nome, QStringLiteral("MARIA CONDUTORA"));
  EXPECT_EQ(m.cpf, QStringLiteral("52998224725"));
  // The test never chose a category: E is what the form starts with.
  EXPECT_EQ(m.categoriaCnh.value_or(QString()), QStringLiteral("E"));
  EXPECT_EQ(m.empresaId.value_or(QString()), QStringLiteral("emp-mot"));
  // an edit keeps the columns the form does not show
  guarda_.semVigiar([&] { db_->execute(QStringLiteral("UPDATE motoristas SET rg = '12345', email = 'm@x.com'")); });
  // The list is read again so that the model handed to the form has the rg and e-mail just
  // written. A model loaded earlier would lack them, and saving it could not show that they are
  // kept.
  s.carregar();
  s.abrirFormulario(s.lista().first());
  s.formulario()->campo(QStringLiteral("telefone"))->setText(QStringLiteral("(91) 99999-0000"));
  s.formulario()->salvar();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM motoristas WHERE rg = '12345' AND email = 'm@x.com' AND "
                                  "telefone IS NOT NULL")),
            1);
  saveScreenshot(&s, QStringLiteral("motoristas_lista"));
}

TEST_F(TransporteScreensTest, FormularioDoVeiculoConfereAPlacaEGuardaAFrotaPropria) {
  VeiculosDependencias d;
  d.empresaId = QStringLiteral("emp-veic");
  VeiculosScreen s(d);
  s.resize(1366, 900);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  VeiculoFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  // Eight characters, one more than a plate has.
  f->campo(QStringLiteral("placa"))->setText(QStringLiteral("KXT49071"));
  EXPECT_FALSE(f->validar());
  f->campo(QStringLiteral("placa"))->setText(QStringLiteral("bra-2e19"));
  f->campo(QStringLiteral("uf"))->setText(QStringLiteral("pa"));
  f->campo(QStringLiteral("tara"))->setText(QStringLiteral("12.000"));
  f->campo(QStringLiteral("capKg"))->setText({});
  f->setTerceiro(true);
  f->campo(QStringLiteral("propDoc"))->setText(QStringLiteral("529.982.247-25"));
  f->campo(QStringLiteral("propNome"))->setText(QStringLiteral("Agregado"));
  EXPECT_TRUE(f->validar());
  saveScreenshot(&s, QStringLiteral("veiculo_form"));
  f->salvar();
  ASSERT_FALSE(s.formulario());
  ASSERT_EQ(s.lista().size(), 1);
  VeiculoModel v = s.lista().first();
  EXPECT_EQ(v.placa, QStringLiteral("BRA2E19"));
  EXPECT_EQ(v.ufLicenciamento, QStringLiteral("PA"));
  EXPECT_EQ(v.tara.value_or(0), 12000);
  // A capacity left empty is stored as 0. The fallback of -1 tells that apart from a column
  // without a value.
  EXPECT_EQ(v.capacidadeKg.value_or(-1), 0);
  EXPECT_EQ(v.proprietarioCpfCnpj.value_or(QString()), QStringLiteral("52998224725"));
  saveScreenshot(&s, QStringLiteral("veiculos_lista"));
  // the owner switch off: own fleet, the owner's columns emptied
  s.abrirFormulario(v);
  s.formulario()->setTerceiro(false);
  s.formulario()->salvar();
  // The row is read again after the save, because v still holds the vehicle as it was with its
  // owner.
  v = s.lista().first();
  EXPECT_EQ(v.proprietarioTipo.value_or(QString()), QStringLiteral("PROPRIO"));
  EXPECT_FALSE(v.proprietarioCpfCnpj.has_value());
}

// Tare and capacities are whole numbers typed the Brazilian way: grouping points are no
// digits, and decimals are refused with the reason under the field, nothing stored.
TEST_F(TransporteScreensTest, OsCamposInteirosDoVeiculoLeemONumeroBrasileiro) {
  VeiculosDependencias d;
  d.empresaId = QStringLiteral("emp-veic");
  VeiculosScreen s(d);
  s.resize(1366, 900);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  const QString decimais = QStringLiteral("Informe um número inteiro, sem casas decimais.");
  struct Caso {
    const char* campo;
    const char* digitado;
    std::optional<qint64> gravado;  // nullopt: refused with `erro`
    QString erro;
  };
  // The refused values come first, while the list is still empty; the first accepted one creates
  // the vehicle and the later ones edit it. "1200,5" and "12005" are a pair: dropping the comma
  // would turn one into the other. "8.500,00" passes because its decimals are zero, while in "8.5"
  // the point does not stand before three digits and so is no grouping.
  const Caso casos[] = {
      {"capKg", "1.200,5", std::nullopt, decimais},
      {"capKg", "1200,5", std::nullopt, decimais},
      {"tara", "8.5", std::nullopt, decimais},
      {"capM3", "45,75", std::nullopt, decimais},
      {"tara", "-300", std::nullopt, QStringLiteral("O valor não pode ser negativo.")},
      {"capKg", "12 t", std::nullopt, QStringLiteral("Informe apenas números.")},
      {"capKg", "1.200", 1200, {}},
      {"capKg", "12005", 12005, {}},
      {"tara", "8.500,00", 8500, {}},
      {"capM3", "45", 45, {}},
  };
  // value(0) gives a default vehicle when the list is empty, where first() would have nothing to
  // return. A field without a value reads as -1.
  const auto lido = [&s](const QString& campo) -> qint64 {
    const VeiculoModel v = s.lista().value(0);
    const std::optional<qint64> x = campo == QLatin1String("tara")    ? v.tara
                                    : campo == QLatin1String("capKg") ? v.capacidadeKg
                                                                      : v.capacidadeM3;
    return x.value_or(-1);
  };
  for (const Caso& c : casos) {
    const QString campo = QString::fromLatin1(c.campo);
    SCOPED_TRACE(campo.toStdString() + " = " + c.digitado);
    s.abrirFormulario(s.lista().isEmpty() ? std::nullopt : std::optional<VeiculoModel>(s.lista().first()));
    // The form is fetched anew in each round, since the pointer from the round before belongs to
    // another opening.
    VeiculoFormPage* f = s.formulario();
    ASSERT_NE(f, nullptr);
    f->campo(QStringLiteral("placa"))->setText(QStringLiteral("BRA2E19"));
    f->campo(QStringLiteral("uf"))->setText(QStringLiteral("PA"));
    const qint64 antes = s.lista().isEmpty() ? -1 : lido(campo);
    // On an edit the field already shows the stored number, so it is selected for the keys to
    // replace it. Key presses, unlike setText on the field, go through the input as a user's
    // typing does.
    f->campo(campo)->input()->selectAll();
    QTest::keyClicks(f->campo(campo)->input(), QString::fromLatin1(c.digitado));
    f->salvar();
    if (c.gravado) {
      ASSERT_EQ(s.formulario(), nullptr) << "o formulário ficou aberto";
      EXPECT_EQ(lido(campo), *c.gravado);
      continue;
    }
    // The same form still being there is the sign of a refusal, as a form that has saved is
    // closed.
    ASSERT_EQ(s.formulario(), f) << "um valor recusado foi gravado";
    QStringList mensagens;
    // Only the labels inside this field are read, so a reason shown under another field would not
    // count.
    for (const QLabel* l : f->campo(campo)->findChildren<QLabel*>()) mensagens << l->text();
    EXPECT_TRUE(mensagens.contains(c.erro)) << mensagens.join(QLatin1String(" | ")).toStdString();
    if (QLatin1String(c.digitado) == QLatin1String("1.200,5"))
      saveScreenshot(&s, QStringLiteral("veiculo_form_decimal_recusado"));
    if (!s.lista().isEmpty()) {
      EXPECT_EQ(lido(campo), antes);
    }
  }
  // Four values were accepted, but only the first made a new vehicle; the other three changed it.
  EXPECT_EQ(s.lista().size(), 1);
}

// The endorsement numbers typed are kept and come back in the form; an edit keeps one policy.
TEST_F(TransporteScreensTest, SeguradoraGuardaAsAverbacoesEUmaApolice) {
  SegurosDependencias d;
  d.empresaId = QStringLiteral("emp-seg");
  SegurosScreen s(d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  s.abrirFormulario(std::nullopt);
  SeguradoraFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  // Nothing has been typed yet, and an insurer without its required fields is refused.
  EXPECT_FALSE(f->validar());
  f->campo(QStringLiteral("razao"))->setText(QStringLiteral("Seguradora Carga"));
  f->campo(QStringLiteral("cnpj"))->setText(QStringLiteral("33.444.555/0001-90"));
  f->campo(QStringLiteral("apolice"))->setText(QStringLiteral("01.077.543"));
  // The text is split at the commas, each part is trimmed and the blank one dropped: " 111, ,222 "
  // is kept as 111 and 222, and the form shows it again as "111, 222".
  f->campo(QStringLiteral("averbacoes"))->setText(QStringLiteral(" 111, ,222 "));
  f->setResponsavel(QStringLiteral("2"));
  f->salvar();
  ASSERT_FALSE(s.formulario());
  ASSERT_EQ(s.lista().size(), 1);
  const SeguradoraModel g = s.lista().first();
  EXPECT_EQ(g.cnpj, QStringLiteral("33444555000190"));
  ASSERT_EQ(g.apolices.size(), 1);
  EXPECT_EQ(g.apolices.first().averbacoes, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
  EXPECT_EQ(g.apolices.first().responsavelSeguro, QStringLiteral("2"));
  saveScreenshot(&s, QStringLiteral("seguros_lista"));
  s.abrirFormulario(g);
  EXPECT_EQ(s.formulario()->campo(QStringLiteral("averbacoes"))->text(), QStringLiteral("111, 222"));
  // Saved without a change, the edit must replace the policy and not add a second row for the same
  // insurer.
  s.formulario()->salvar();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM seguradora_apolices WHERE seguradora_id = ?"), {g.id}), 1);
}

// "Limpar filtros" empties the search and puts each register's own filter back to its first
// value (drivers: the active ones; vehicles and carriers: all), shown only while the list is
// narrowed; the routes have no filter to clear.
bool limparVisivel(QWidget* tela) {
  // The screens of this test are never shown, so isVisible() would be false for every button.
  // isHidden() tells whether the button itself was hidden. A screen that has no such button also
  // gives false.
  for (AppButton* b : tela->findChildren<AppButton*>())
    if (b->label() == QLatin1String("Limpar filtros")) return !b->isHidden();
  return false;
}

TEST_F(TransporteScreensTest, LimparFiltrosVoltaAoFiltroDeCadaCadastro) {
  // Two rows go into each register, one active and one not; for the vehicles the second difference
  // is the class, tracao or reboque.
  for (bool ativo : {true, false}) {
    // Held to the end of the round, so the three saves below happen while it is alive.
    const auto preparo = preparoDoTeste();
    MotoristaModel m;
    m.nome = ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO");
    m.cpf = QStringLiteral("52998224725");
    m.ativo = ativo;
    MotoristaRepository({db_}).salvar(m);
    VeiculoModel v;
    v.placa = ativo ? QStringLiteral("BRA2E19") : QStringLiteral("ABC1234");
    v.tipoClassificacao = ativo ? TipoVeiculoClassificacao::tracao : TipoVeiculoClassificacao::reboque;
    VeiculoRepository({db_}).salvar(v);
    TransportadoraModel t;
    t.razaoSocial = m.nome;
    t.cnpjCpf = ativo ? QStringLiteral("33444555000190") : QStringLiteral("12ABC34501DE35");
    t.ativo = ativo;
    TransportadoraRepository({db_}).salvar(t);
  }
  const QString emp = QStringLiteral("emp-x");
  // The screens are built after the rows are stored, so their first list already has them. The
  // rows were given no company here and are still expected in the lists of emp-x.
  MotoristasScreen motoristas({db_, nullptr, nullptr, emp});
  VeiculosScreen veiculos({db_, nullptr, nullptr, emp});
  TransportadorasDependencias dt;
  dt.database = db_;
  dt.empresaId = emp;
  TransportadorasScreen transportadoras(dt);
  // Wraps the calls of three different screen classes in closures, so that one loop can put them
  // through the same steps.
  struct Caso {
    const char* nome;
    QWidget* tela;
    std::function<int()> linhas;
    std::function<void()> estreitar;  // the register's own filter moved off its first value
    std::function<void(const QString&)> buscar;
    std::function<void()> limpar;
    int primeiro;  // rows under the first filter value
  };
  const QList<Caso> casos{
      {"motoristas", &motoristas, [&] { return static_cast<int>(motoristas.lista().size()); },
       [&] { motoristas.setFiltro(std::nullopt); }, [&](const QString& q) { motoristas.setBusca(q); },
       [&] { motoristas.limparFiltros(); }, 1},
      {"veiculos", &veiculos, [&] { return static_cast<int>(veiculos.lista().size()); },
       [&] { veiculos.setFiltro(true); }, [&](const QString& q) { veiculos.setBusca(q); },
       [&] { veiculos.limparFiltros(); }, 2},
      {"transportadoras", &transportadoras, [&] { return static_cast<int>(transportadoras.lista().size()); },
       [&] { transportadoras.setFiltroStatus(QStringLiteral("INATIVOS")); },
       [&](const QString& q) { transportadoras.setBusca(q); }, [&] { transportadoras.limparFiltros(); }, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(c.linhas(), c.primeiro);
    EXPECT_FALSE(limparVisivel(c.tela));
    // Leaving the first filter changes the count in either direction: drivers go from the active
    // one to both, 1 to 2, while vehicles and carriers go from 2 to 1. That is why the check is
    // for a different number and not a smaller one.
    c.estreitar();
    EXPECT_NE(c.linhas(), c.primeiro);
    EXPECT_TRUE(limparVisivel(c.tela));
    c.buscar(QStringLiteral("nada-assim"));
    EXPECT_EQ(c.linhas(), 0);
    // The moved filter and the search are both in force at this point, so one call has to undo the
    // two for the first count to come back.
    c.limpar();
    EXPECT_EQ(c.linhas(), c.primeiro);
    EXPECT_FALSE(limparVisivel(c.tela));
    // The field on the screen has to be emptied too; otherwise the full list would stand under a
    // search text that no longer applies.
    auto* busca = c.tela->findChild<AppSearchField*>();
    ASSERT_NE(busca, nullptr);
    EXPECT_TRUE(busca->text().isEmpty());
  }
  RotasScreen rotas({db_, nullptr, nullptr, emp});
  // The routes' list is narrowed by the search here, and still no button may appear.
  rotas.setBusca(QStringLiteral("nada-assim"));
  EXPECT_FALSE(limparVisivel(&rotas));
}

// A deletion from a register's list: confirmed, the row leaves the list; refused by the
// policy, the refusal is said over the list and the row stays.
struct PoliticaQueRecusa : PoliticaExclusaoTransporte {
  // Looks at none of its arguments, so whichever register asks gets the same refusal.
  std::optional<QString> recusa(DatabaseExecutor&, const QString&, const QString&) override {
    return QStringLiteral("Registro vinculado a um manifesto.");
  }
};

// Meant to be called repeatedly: it gives false while no confirmation is visible, and clicks and
// gives true when one is. The dialog may be a top-level window or a child of one, so both are
// tried.
bool confirmarExclusaoAberta() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<ConfirmDeleteDialog*>(w);
    if (!d) d = w->findChild<ConfirmDeleteDialog*>();
    if (!d || !d->isVisible()) continue;
    if (auto* b = d->findChild<AppButton*>(QStringLiteral("deleteConfirm"))) {
      // The click may close the dialog and change the windows, so the function returns at once and
      // does not touch them again.
      b->click();
      return true;
    }
  }
  return false;
}

// One deletion from start to end for any register: store a row, open the screen, delete, confirm,
// check. The row is stored before the screen is built so that the first load finds it. A failed
// ASSERT leaves only this function, and the caller goes on with the next register.
template <class Tela, class Deps>
void excluirPelaLista(Deps d, const std::function<void()>& gravar, const QString& tituloErro, bool recusada) {
  gravar();
  Tela s(d);
  s.resize(1366, 860);
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  ASSERT_EQ(s.lista().size(), 1);
  s.excluir(s.lista().first());
  bool confirmou = false;
  // confirmou remembers the click. esperar asks the condition once more after it has come true,
  // and by then the dialog is gone, so a fresh search would give false and fail a deletion that
  // was confirmed.
  ASSERT_TRUE(esperar([&] { return confirmou = confirmou || confirmarExclusaoAberta(); }));
  if (recusada) {
    // The refusal comes after the confirmation, so its popup is waited for; the row must still be
    // in the list behind it.
    ASSERT_TRUE(esperar([] { return popup() != nullptr; }));
    EXPECT_EQ(tituloPopup(), tituloErro);
    EXPECT_EQ(s.lista().size(), 1);
    fecharPopups();
  } else {
    // A permitted deletion is seen in the list alone: the row goes and no popup is left to say
    // anything.
    EXPECT_TRUE(esperar([&] { return s.lista().isEmpty(); }));
    EXPECT_EQ(popup(), nullptr);
  }
}

TEST_F(TransporteScreensTest, ExclusaoPelaListaConfirmadaOuRecusada) {
  // The screens receive only a pointer to this policy, so it is declared outside the rounds and
  // outlives them all.
  PoliticaQueRecusa recusa;
  // the permitted round first: its rows leave the lists, so each refused round starts with one
  for (bool recusada : {false, true}) {
    SCOPED_TRACE(recusada ? "recusada" : "permitida");
    // A null policy is the permitted round: nothing is there to refuse and the deletion goes
    // through.
    PoliticaExclusaoTransporte* politica = recusada ? static_cast<PoliticaExclusaoTransporte*>(&recusa) : nullptr;
    excluirPelaLista<MotoristasScreen>(
        MotoristasDependencias{db_, nullptr, politica, QStringLiteral("emp-x")},
        [&] {
          MotoristaModel m;
          m.nome = QStringLiteral("JOÃO CONDUTOR");
          m.cpf = QStringLiteral("52998224725");
          guarda_.semVigiar([&] { MotoristaRepository({db_}).salvar(m); });
        },
        QStringLiteral("Erro ao Excluir"), recusada);
    excluirPelaLista<VeiculosScreen>(
        VeiculosDependencias{db_, nullptr, politica, QStringLiteral("emp-x")},
        [&] {
          VeiculoModel v;
          v.placa = QStringLiteral("BRA2E19");
          guarda_.semVigiar([&] { VeiculoRepository({db_}).salvar(v); });
        },
        QStringLiteral("Erro ao Excluir"), recusada);
    excluirPelaLista<SegurosScreen>(
        SegurosDependencias{db_, nullptr, politica, QStringLiteral("emp-x")},
        [&] {
          SeguradoraModel g;
          g.razaoSocial = QStringLiteral("SEGURADORA CARGA");
          g.cnpj = QStringLiteral("33444555000190");
          guarda_.semVigiar([&] { SeguradoraRepository({db_}).salvar(g); });
        },
        QStringLiteral("Erro ao Excluir"), recusada);
    // The routes' screen has a title of its own for a refusal, unlike the three registers above.
    excluirPelaLista<RotasScreen>(
        RotasDependencias{db_, nullptr, politica, QStringLiteral("emp-x")},
        [&] {
          // The route is stored with names and states alone; no municipality ids are set, and the
          // list has to show it all the same.
          RotaModel r;
          r.descricao = QStringLiteral("BELÉM → BRAGANÇA");
          r.origemMunicipioNome = QStringLiteral("BELÉM");
          r.origemUf = QStringLiteral("PA");
          r.destinoMunicipioNome = QStringLiteral("BRAGANÇA");
          r.destinoUf = QStringLiteral("PA");
          guarda_.semVigiar([&] { RotaRepository({db_}).salvar(r); });
        },
        QStringLiteral("Erro ao Excluir Rota"), recusada);
  }
}

}  // namespace transporte_telas_teste
