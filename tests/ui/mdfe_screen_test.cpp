// The MDF-e screen on a real local database and the tax authority's stand-in: the empty
// monitor, a carrier's file imported through the file chooser (and one that is not UTF-8), a
// manifest recorded here with its checks, and the closing sent on a worker.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "applied_theme.h"
#include "core/fiscal/emissao_cenario.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/mdfe_repository.h"
#include "repositories/motorista_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/transporte_ativos.h"
#include "repositories/veiculo_repository.h"
#include "screens/entrada/aguardando_mercadoria_screen.h"
#include "screens/entrada/entrada_dependencias.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/transporte/mdfe_screen.h"
#include "screenshot.h"
#include "services/fiscal/mdfe_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"
#include "support/xml_guardado_teste.h"
#include "widgets/button/app_button.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

std::string s(const QString& t) { return t.toStdString(); }

// The path is built from the source directory given at compile time, so it doesn't depend on where
// the test binary runs. The expectations below rest on this file's content: manifest 731, three
// NF-e, a search hit for "rio2" and unloading in Rio de Janeiro. Changing the file means changing
// them too.
const QString kFixture = QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/mdfe/mdfe_proc_autorizado.xml");

// A file that cannot be opened reads as an empty string here; the caller then sees the failure at
// the import and not at the read.
QString lerArquivo(const QString& caminho) {
  QFile f(caminho);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

// rows added to a shown screen appear at the next turn of the event loop
int cartoesVisiveis(QWidget* tela) {
  QCoreApplication::processEvents();
  int n = 0;
  // Cards are recognised by the prefix of their object name. isVisibleTo(tela) asks whether the
  // card would show if the screen itself were shown, so a card hidden by a filter is not counted.
  for (QWidget* c : tela->findChildren<QWidget*>())
    if (c->objectName().startsWith(QLatin1String("cartao_")) && c->isVisibleTo(tela)) ++n;
  return n;
}

// The pointers hold until the list of keys is built again, so callers ask for a new list after a
// click and do not keep the old one.
QList<QPushButton*> botoesRemoverChave(QWidget* tela) {
  QCoreApplication::processEvents();
  QList<QPushButton*> out;
  for (QPushButton* b : tela->findChildren<QPushButton*>(QStringLiteral("removerChaveNfe")))
    if (b->isVisibleTo(tela)) out << b;
  return out;
}

// The picture of the view itself: a switch of views fades for 200 ms first.
void fotografar(QWidget* tela, const QString& nome) {
  // Without a screenshot folder the function returns before waiting, so ordinary runs don't pay
  // for the fade.
  if (qEnvironmentVariable("BALCORA_SCREENSHOTS_DIR").isEmpty()) return;
  // The label is the cover that fades over the new view. The wait is at most 100 rounds of 10 ms,
  // about one second, and qWait runs the event loop, so the animation advances meanwhile. If the
  // cover is still there after that, the picture is taken anyway.
  for (int i = 0; i < 100 && tela->findChild<QLabel*>(QStringLiteral("transicaoVisoes")); ++i) QTest::qWait(10);
  saveScreenshot(tela, nome);
}

// Finds a piece of text, not the whole of it, in labels first and then in push buttons. Text in
// line edits and combo boxes is not looked at, so a false result says nothing about the fields of
// the form.
bool temTexto(QWidget* w, const QString& texto) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w) && l->text().contains(texto)) return true;
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->isVisibleTo(w) && b->text().contains(texto)) return true;
  return false;
}

class MdfeScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  // The order matters: the database copy must be in place before DatabaseHelper is asked for it,
  // and the server must exist before the company is prepared with it. The service comes last
  // because it takes the open database.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy lies in this test's temporary folder, so what one test writes is not found by the
    // next.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    // A static setting, shared by the tests of the process; TearDown sets it back to empty.
    XsdValidator::definirPastaSchemasMdfe(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/mdfe/3.00"));
    // The service receives the address of fila_, which is declared after it and would therefore be
    // destroyed first. TearDown resets the service explicitly, while fila_ still exists.
    servico_ = std::make_unique<MdfeService>(MdfeService::Dependencias{db_, &fila_, nullptr});
  }
  // Undoes SetUp from the outside in: open dialogs, server, schema folders, service, and finally
  // the database. The guard is checked after db_ is let go but before the database closes.
  void TearDown() override {
    // Tests leave warnings open after a refused attempt. Rejecting them here keeps a dialog from
    // staying up into the next test.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // Runs the event loop briefly, so that what closing the dialogs queued is handled while the
    // server and the service still exist.
    QTest::qWait(5);
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    XsdValidator::definirPastaSchemasMdfe({});
    servico_.reset();
    // The fixture's own reference goes before DatabaseHelper closes the database.
    db_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  // Shows the screen and returns with its loading still to come. The tests attach a spy to
  // carregado afterwards and wait for a count of 1, which works because the signal arrives from
  // the event loop; one emitted inside show() would be missed.
  std::unique_ptr<MdfeScreen> abrir(bool comCadastro = false) {
    MdfeScreen::Dependencias d{db_, servico_.get(), {}, {}};
    // Without the register the carrier, route and fleet sources stay empty, and the form is then
    // expected to have no drop-downs for carriers and routes.
    if (comCadastro) {
      d.transportadoras = std::make_shared<TransportadorasDoCadastro>(TransporteDependencias{db_});
      d.rotas = std::make_shared<RotasDoCadastro>(TransporteDependencias{db_});
      d.frota = TransporteDependencias{db_};
    }
    auto tela = std::make_unique<MdfeScreen>(d);
    tela->resize(1200, 860);
    tela->show();
    return tela;
  }
  // Reads one value from the first row, so the query must name its column v. No row and a NULL
  // both come back as an empty string.
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    return db_->rawQuery(sql, a).value(0).value(QStringLiteral("v")).toString();
  }
  // where the goods go and the plate's state, typed: the form makes none up
  static void preencherDestinoEPlaca(MdfeScreen& tela) {
    // DF and PR both differ from the company's own SP. A default taken from the company would
    // therefore show up in the stored row, which is expected to read SP|DF|PR.
    tela.campo(QStringLiteral("ufDestino"))->setText(QStringLiteral("DF"));
    tela.campo(QStringLiteral("municipioDescarregamento"))->setText(QString::fromUtf8("Brasília"));
    tela.campo(QStringLiteral("ufPlaca"))->setText(QStringLiteral("PR"));
  }
  void cnpjDaEmpresa(const QString& cnpj) {
    {
      // The preparation scope has a block of its own, so it ends right after the update and does
      // not extend over what the screen writes next.
      const auto preparo = preparoDoTeste();
      db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ? WHERE id = 'empresa-principal'"), {cnpj});
    }
  }
  // the driver and the cargo, typed: the form holds no sample of its own
  static void preencherMotoristaECarga(MdfeScreen& tela) {
    // the warning of the last attempt is answered first: what is typed while it is up goes to it
    for (int i = 0; i < 3; ++i) {
      // Three rounds of rejecting and running events: a dialog that appears once the events of the
      // previous round are handled is caught by the next one.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
      QCoreApplication::processEvents();
    }
    // The CPF has valid check digits: the weighted sum of its first nine digits is 295 and 2950
    // mod 11 = 2, then 347 and 3470 mod 11 = 5, which gives 25. The weight and the value use the
    // Brazilian notation, so they are expected to be stored as 1250.5 kg and 1850000 cents.
    const QList<QPair<const char*, const char*>> valores = {{"motoristaNome", "MARIA SOUZA LIMA"},
                                                            {"motoristaCpf", "529.982.247-25"},
                                                            {"peso", "1.250,50"},
                                                            {"valor", "18500,00"}};
    for (const auto& [nome, texto] : valores) {
      QLineEdit* e = tela.campo(QString::fromLatin1(nome));
      e->setFocus();
      // The typed keys replace what the field holds. Without the selection a second call would
      // append to the first text.
      e->selectAll();
      // Real key events, unlike setText, go through whatever the field does while the user types.
      QTest::keyClicks(e, QString::fromUtf8(texto));
    }
  }

  AppliedTheme theme_;
  // The folder is deleted with this member, after TearDown has closed the database file inside it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  std::unique_ptr<MdfeService> servico_;
  OutboxDeTeste fila_;
};

// Follows one manifest through the views: nothing in the monitor, the import, then the same
// manifest found in the monitor, the NF-e check and the details. The steps depend on each other,
// because the later views show what the import stored.
TEST_F(MdfeScreenTest, MonitorVazioEImportacaoPeloSeletor) {
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Nenhum manifesto encontrado para os filtros selecionados.")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("0 notas")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Todos (0)")));
  fotografar(tela.get(), QStringLiteral("mdfe_monitor_vazio"));

  SeletorArquivosTeste seletor;
  // The answer is set beforehand, since selecionarXml() asks for the file at once and there is no
  // user to choose one.
  seletor.respostaAbrir = kFixture;
  tela->irParaMenu(MdfeScreen::SubMenu::importacao);
  // The spy is attached before the import starts, so its end cannot be missed.
  QSignalSpy importou(tela.get(), &MdfeScreen::importado);
  tela->selecionarXml();
  QTRY_VERIFY(importou.count() == 1);
  // The first argument of the signal tells success from failure. On failure the screen's own
  // message is printed, which says why.
  EXPECT_TRUE(importou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("MDF-e Importado com Sucesso!"));
  EXPECT_EQ(tela->ultimaMensagem(),
            QStringLiteral("Manifesto nº 731 do emitente RAPIDO SUL TRANSPORTES LTDA foi lido com 3 NF-e(s)."));
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM mdfe")), QStringLiteral("AUTORIZADO"));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Manifesto Decodificado com Sucesso")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("NF-e nº 1001")));
  fotografar(tela.get(), QStringLiteral("mdfe_importacao"));

  // a file in another encoding is refused and nothing is added
  tela->importarBytes(QByteArray("<MDFe><infMDFe><emit><xNome>S\xe3o</xNome></emit></infMDFe></MDFe>"));
  // In the bytes above, the escape \xe3 ends at the "o", which is not a hex digit. 0xE3 opens a
  // three-byte UTF-8 sequence and "o" cannot continue one, so the text does not decode. The title
  // is read without waiting: importarBytes() is expected to refuse before it returns.
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Erro na Importação do XML"));
  // Still the one manifest imported before, so the refused file left nothing behind.
  EXPECT_EQ(servico_->manifestos().size(), 1);

  tela->irParaMenu(MdfeScreen::SubMenu::monitor);
  ASSERT_EQ(tela->listados().size(), 1);
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("AUTORIZADO / EM TRÂNSITO")));
  // Lower case here and "Rio2" in the keystroke test both find the fixture, so the search does not
  // depend on case.
  tela->setBusca(QStringLiteral("rio2"));
  EXPECT_EQ(tela->listados().size(), 1);
  tela->setBusca(QStringLiteral("nada disso"));
  EXPECT_TRUE(tela->listados().isEmpty());
  // An empty search brings the manifest back for the picture; with the last text the monitor would
  // have nothing to show.
  tela->setBusca({});
  fotografar(tela.get(), QStringLiteral("mdfe_monitor"));
  tela->irParaMenu(MdfeScreen::SubMenu::conferenciaNfe);
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Chave de Acesso: 35260333444555000190550010000010011000010010")));
  fotografar(tela.get(), QStringLiteral("mdfe_conferencia"));
  tela->mostrarDetalhes(servico_->manifestos().first());
  // The dialog is looked up as a child of the screen right after the call, so mostrarDetalhes()
  // must return while it is open and not block until it closes.
  QDialog* detalhes = tela->findChild<QDialog*>(QStringLiteral("detalhesDamdfe"));
  ASSERT_NE(detalhes, nullptr);
  EXPECT_TRUE(temTexto(detalhes, QStringLiteral("PROTOCOLO: 958260000000099")));
  saveScreenshot(detalhes, QStringLiteral("mdfe_damdfe"));
  detalhes->accept();
}

// The checks are met in a fixed order: required fields, then the issuer, then the NF-e. Each
// attempt therefore puts right what the one before it was refused for, and filling in the steps in
// another order would give a different title.
TEST_F(MdfeScreenTest, RegistroLocalComVerificacoesEStatusVerdadeiro) {
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  EXPECT_EQ(tela->comboRotas(), nullptr);  // no route register yet: no drop-down
  EXPECT_EQ(tela->comboTransportadoras(), nullptr);
  fotografar(tela.get(), QStringLiteral("mdfe_emissao"));

  tela->campo(QStringLiteral("placa"))->clear();
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Campos Obrigatórios"));
  // Typed in lower case with a hyphen on purpose; the stored plate is expected to be BRA2E19.
  tela->campo(QStringLiteral("placa"))->setText(QStringLiteral("bra-2e19"));
  preencherMotoristaECarga(*tela);
  preencherDestinoEPlaca(*tela);
  // the issuer is the company as registered: none without its CNPJ (the demonstration's zeros are none)
  for (const char* sem : {"", "00000000000000"}) {
    // The form is complete by now, so the issuer is what is left to refuse. The two values are an
    // empty CNPJ and fourteen zeros.
    cnpjDaEmpresa(QString::fromLatin1(sem));
    tela->gravarNovoMdfe();
    EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Emitente não configurado"))
        << sem << " " << tela->ultimaMensagem().toStdString();
  }
  cnpjDaEmpresa(QStringLiteral("11222333000181"));
  {
    // The scope closes before the next attempt to save, so the screen's own write is not counted
    // as preparation.
    const auto preparo = preparoDoTeste();
    // This setting holds another name than the registered company. The save is not stopped by it,
    // and the stored issuer is expected to be MERCADO BOA VISTA LTDA, so the name does not come
    // from here.
    ConfiguracaoRepository(db_).set(QStringLiteral("razao_social"), QString::fromUtf8("Empresa Demonstração"));
  }
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("NF-e Obrigatória"));

  // Separators are dropped: "3526.0333 4445" becomes 352603334445. The same digits added again
  // below are then a repeated key, and the list keeps one entry.
  tela->campo(QStringLiteral("chaveNfe"))->setText(QStringLiteral("3526.0333 4445"));
  tela->adicionarChaveNfe();
  tela->campo(QStringLiteral("chaveNfe"))->setText(QStringLiteral("352603334445"));
  tela->adicionarChaveNfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Chave Repetida"));
  EXPECT_EQ(tela->chavesNfe(), QStringList{QStringLiteral("352603334445")});
  // With 12 digits the key is too short to hold the note's number, and the expected 1 is the
  // second argument.
  EXPECT_EQ(MdfeScreen::numeroNfeDaChave(QStringLiteral("352603334445"), 1), QStringLiteral("1"));
  // In a full key of 44 digits the number takes digits 26 to 34. Here these are 000001001, shown
  // without the leading zeros as 1001.
  EXPECT_EQ(MdfeScreen::numeroNfeDaChave(QStringLiteral("35260333444555000190550010000010011000010010"), 1),
            QStringLiteral("1001"));
  // With both signs present the dot groups thousands and the comma is the decimal mark. With a dot
  // alone, the digits after it decide: three, as in 1.250, make it a thousands mark, while one or
  // two, as in 1.5 and 18500.00, make it a decimal mark. Text that is no number reads as 0.
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("1.250,5")), 1250.5);
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("abc")), 0);
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("1.5")), 1.5);  // never fifteen
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("1.250")), 1250);
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("18500.00")), 18500);

  QSignalSpy gravou(tela.get(), &MdfeScreen::gravado);
  tela->gravarNovoMdfe();
  QTRY_VERIFY(gravou.count() == 1);
  // Stops the test here when the save failed, as the rows read below would not exist.
  ASSERT_TRUE(gravou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("MDF-e Registrado"));
  EXPECT_EQ(tela->menuAtual(), MdfeScreen::SubMenu::monitor);
  // The value is kept in whole cents: 18500,00 becomes 1850000. The status is the one of a
  // manifest that was recorded but not sent.
  EXPECT_EQ(
      valor(QStringLiteral("SELECT status || '|' || valor_total_carga_centavos || '|' || veiculo_tracao_placa AS v "
                           "FROM mdfe")),
      QStringLiteral("EM_DIGITACAO|1850000|BRA2E19"));
  // Name, CNPJ and loading state come from the company; the unloading state and the plate's state
  // are the ones typed.
  EXPECT_EQ(valor(QStringLiteral("SELECT emitente_nome || '|' || emitente_cnpj || '|' || uf_carregamento || '|' || "
                                 "uf_descarregamento || '|' || veiculo_tracao_uf AS v FROM mdfe")),
            QStringLiteral("MERCADO BOA VISTA LTDA|11222333000181|SP|DF|PR"));
  // its true state, and no event can be sent for it
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("REGISTRADO LOCALMENTE / NÃO TRANSMITIDO")));
  EXPECT_FALSE(temTexto(tela.get(), QStringLiteral("AUTORIZADO / EM TRÂNSITO")));
  EXPECT_FALSE(temTexto(tela.get(), QStringLiteral("Encerrar Viagem")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("CNPJ: 11.222.333/0001-81")));
  fotografar(tela.get(), QStringLiteral("mdfe_monitor_registrado"));
}

// The form opens with samples only as grey hints: saved untouched it names every field left
// empty and records nothing; a CPF that fails its check digits is refused too.
TEST_F(MdfeScreenTest, FormularioIntocadoNaoGravaExemplosENomeiaOQueFalta) {
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  const QList<QPair<const char*, const char*>> dicas = {{"placa", "BRA2E19"},
                                                        {"motoristaNome", "JOSÉ DA SILVA SANTOS"},
                                                        {"motoristaCpf", "000.000.000-00"},
                                                        {"peso", "1250,50"},
                                                        {"valor", "18500,00"},
                                                        {"seguradora", "Seguradora Exemplo S.A."},
                                                        {"apolice", "0892.441.992"},
                                                        {"ufDestino", "SP"},
                                                        {"municipioDescarregamento", "São Paulo"},
                                                        {"ufPlaca", "SP"}};
  for (const auto& [nome, dica] : dicas) {
    QLineEdit* e = tela->campo(QString::fromLatin1(nome));
    ASSERT_NE(e, nullptr) << nome;
    EXPECT_TRUE(e->text().isEmpty()) << nome << ": " << s(e->text());
    // The sample may be part of a longer hint, so it is searched for within it. The text itself
    // must be empty, since a sample in the field would be saved as data.
    EXPECT_TRUE(e->placeholderText().contains(QString::fromUtf8(dica))) << nome;
  }
  // With a key in the list, the empty fields are what remains to stop the save.
  tela->campo(QStringLiteral("chaveNfe"))->setText(QStringLiteral("35260333444555000190550010000010011000010010"));
  tela->adicionarChaveNfe();
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Campos Obrigatórios"));
  fotografar(tela.get(), QStringLiteral("mdfe_emissao_intocada"));
  // The insurer and the policy are empty too but are not named, so they are optional. The state of
  // origin is missing from the list because the form fills it in.
  EXPECT_EQ(tela->ultimaMensagem(),
            QStringLiteral("Por favor, preencha: UF de Destino / Descarregamento, Município de Descarregamento, Placa "
                           "do Veículo, UF da Placa, Nome Completo do Motorista, CPF do Motorista, Peso Bruto da Carga "
                           "(Kg), Valor Total da Carga (R$)."));
  // the origin is the company's own state
  EXPECT_EQ(tela->campo(QStringLiteral("ufOrigem"))->text(), QStringLiteral("SP"));
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) AS v FROM mdfe")), QStringLiteral("0"));

  tela->campo(QStringLiteral("placa"))->setText(QStringLiteral("BRA2E19"));
  preencherMotoristaECarga(*tela);
  preencherDestinoEPlaca(*tela);
  // Set after the helper, which types a valid CPF and would overwrite this one. The right check
  // digits for 123.456.789 are 09, so 00 fails.
  tela->campo(QStringLiteral("motoristaCpf"))->setText(QStringLiteral("123.456.789-00"));
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("CPF do Motorista Inválido"));
  EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) AS v FROM mdfe")), QStringLiteral("0"));
  // the insurer's hints never reach the manifest either
  tela->campo(QStringLiteral("motoristaCpf"))->setText(QStringLiteral("529.982.247-25"));
  // Attached after the refused attempts, so a count of 1 belongs to the save that follows.
  QSignalSpy gravou(tela.get(), &MdfeScreen::gravado);
  tela->gravarNovoMdfe();
  QTRY_VERIFY(gravou.count() == 1);
  ASSERT_TRUE(gravou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(valor(QStringLiteral("SELECT c.nome || '|' || c.cpf AS v FROM mdfe_condutores c")),
            QStringLiteral("MARIA SOUZA LIMA|52998224725"));
  // 1250.5 has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(valor(QStringLiteral("SELECT peso_bruto_kg AS v FROM mdfe")).toDouble(), 1250.5);
  EXPECT_EQ(valor(QStringLiteral("SELECT COALESCE(seguradora_nome, '') AS v FROM mdfe")), QString());
}

// At 1366 x 768 (the width and height the menu and the header leave) the closing's button is drawn
// with its text, whole, inside the screen: the user reaches it without a blank box.
TEST_F(MdfeScreenTest, OBotaoDeEncerramentoApareceEm1366) {
  const AppliedTheme tema;
  // Imported through the service before the screen opens, so the closing view has a pending
  // manifest to offer. Without one there would be nothing to close.
  servico_->importarXml([] {
    QFile f(kFixture);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }());
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  // Leaves 1126 x 708 for the screen.
  tela->resize(1366 - 240, 768 - 60);
  tela->irParaMenu(MdfeScreen::SubMenu::encerramento);
  // Until the cover of the transition is gone it lies over the view and would be in the
  // screenshot.
  for (int i = 0; i < 100 && tela->findChild<QLabel*>(QStringLiteral("transicaoVisoes")); ++i) QTest::qWait(10);
  // A few extra turns let pending layout and paint events finish before anything is measured.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  saveScreenshot(tela.get(), QStringLiteral("mdfe_encerramento_1366"));
  AppButton* confirmar = nullptr;
  // Several buttons may carry this name, so the one that is visible is taken. The assertion below
  // fails when there is none.
  for (AppButton* b : tela->findChildren<AppButton*>(QStringLiteral("confirmarEncerramento")))
    if (b->isVisible()) confirmar = b;
  ASSERT_NE(confirmar, nullptr);
  EXPECT_EQ(confirmar->text(), QStringLiteral("Confirmar Encerramento na SEFAZ"));
  // The button must be at least as wide as its text and as high as one line of its font; a smaller
  // one would cut the letters.
  EXPECT_GE(confirmar->width(), confirmar->fontMetrics().horizontalAdvance(confirmar->text()));
  EXPECT_GE(confirmar->height(), confirmar->fontMetrics().height());
  // drawn: its middle, where the text is, holds the fill and the letters, not one blank colour
  const QImage imagem = confirmar->grab().toImage();
  // The middle half in both directions: for an image of 200 x 40, a quarter off each side leaves
  // 100 x 20. This keeps the border and the rounded corners from adding colours of their own.
  const QRect meio =
      imagem.rect().adjusted(imagem.width() / 4, imagem.height() / 4, -imagem.width() / 4, -imagem.height() / 4);
  QSet<QRgb> cores;
  for (int y = meio.top(); y <= meio.bottom(); ++y)
    for (int x = meio.left(); x <= meio.right(); ++x) cores.insert(imagem.pixel(x, y));
  // A blank box gives one colour. Fill, letters and the blended pixels at the letters' edges give
  // more than two.
  EXPECT_GT(cores.size(), 2) << "the button is drawn blank";
  // The button's corner is translated into the screen's coordinates, because its own geometry is
  // relative to its direct parent. contains() then asks for the whole rectangle, not just a part
  // of it.
  const QRect caixa(confirmar->mapTo(tela.get(), QPoint(0, 0)), confirmar->size());
  EXPECT_TRUE(tela->rect().contains(caixa))
      << caixa.x() << "," << caixa.y() << " " << caixa.width() << "x" << caixa.height();
  // Lying within the screen is not enough: a scroll area or another parent can still clip the
  // button away, and its visible region would then be empty.
  EXPECT_FALSE(confirmar->visibleRegion().isEmpty());
}

TEST_F(MdfeScreenTest, EncerramentoNoTrabalhadorMostraSucessoDepoisDeGravado) {
  servico_->importarXml([] {
    QFile f(kFixture);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }());
  const QString caminho = QUrl(SefazEndpointResolver::resolver(false, 58, ServicoSefaz::recepcaoEvento,
                                                               QStringLiteral("SP"), SefazHosts::carregar(db_))
                                   .url())
                              .path();
  // Registered before the send. The reply repeats the key found in the request, so it answers for
  // the very manifest that was sent; 135 is the status for a registered event and 110112 the type
  // for the closing.
  servidor_->responder(caminho, [](const SR::Pedido& p) {
    return SR::retEventoMDFe(QStringLiteral("135"), QStringLiteral("Evento registrado"), QStringLiteral("110112"),
                             SR::campoDoPedido(p, QStringLiteral("chMDFe")));
  });
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::encerramento);
  // the first pending manifest is offered with its unloading town
  auto* municipio = tela->findChild<QLineEdit*>(QStringLiteral("municipioEncerramento"));
  ASSERT_NE(municipio, nullptr);
  EXPECT_EQ(municipio->text(), QStringLiteral("Rio de Janeiro"));
  fotografar(tela.get(), QStringLiteral("mdfe_encerramento"));
  // Lower case on purpose; the row is expected to hold RJ.
  tela->findChild<QLineEdit*>(QStringLiteral("ufEncerramento"))->setText(QStringLiteral("rj"));
  QSignalSpy encerrou(tela.get(), &MdfeScreen::encerramentoConcluido);
  tela->encerrar();
  // encerrar() returns while the sending is still under way. The event loop inside the wait below
  // then lets the result come back to the screen.
  EXPECT_TRUE(tela->transmitindo());
  QTRY_VERIFY(encerrou.count() == 1);
  EXPECT_TRUE(encerrou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("MDF-e Encerrado com Sucesso!"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || municipio_encerramento_uf AS v FROM mdfe")),
            QStringLiteral("ENCERRADO|RJ"));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Histórico de Viagens Encerradas (1)")));
  fotografar(tela.get(), QStringLiteral("mdfe_encerrado"));

  // the closing kept as the authority registered it is read and saved from the manifest's details
  const QString guardado = valor(QStringLiteral("SELECT xml_proc AS v FROM mdfe_eventos"));
  ASSERT_TRUE(guardado.contains(QStringLiteral("<procEventoMDFe"))) << s(guardado);
  // Read again from the database, so the details are opened with the closed state and not with a
  // manifest loaded before the closing.
  const QList<MdfeModel> manifestos = MdfeRepository({db_, &fila_}).listar();
  ASSERT_EQ(manifestos.size(), 1);
  tela->mostrarDetalhes(manifestos.first());
  QWidget* detalhes = tela->findChild<QDialog*>(QStringLiteral("detalhesDamdfe"));
  ASSERT_NE(detalhes, nullptr);
  SeletorArquivosTeste seletor;
  // Compared byte for byte: the saved file must be the stored XML in UTF-8, neither formatted
  // again nor converted.
  EXPECT_EQ(salvarXmlGuardado(detalhes, seletor, dir_.filePath(QStringLiteral("evento_mdfe.xml"))), guardado.toUtf8());
  ASSERT_EQ(seletor.pedidos().size(), 1);
  // The suggested file name ends with the event type 110112 and the sequence 01.
  EXPECT_TRUE(seletor.pedidos()
                  .first()
                  .value(QStringLiteral("directory"))
                  .toString()
                  .endsWith(QStringLiteral("-110112-01-procEventoMDFe.xml")));
}

// The other tests build the screen themselves; this one goes the way of the menu, from an alias to
// the module's id, from the id to the factory, and from there to a loaded screen.
TEST_F(MdfeScreenTest, MenuAbreATelaDoMdfe) {
  for (const char* alias : {"mdfe", "transporte_mdfe", "compras_mdfe", "fiscal_mdfe"})
    EXPECT_EQ(s(ModuleRegistry::resolverItemId(QString::fromLatin1(alias))), "fiscal_mdfe_58_gestao");
  const auto fabrica = ModuleRegistry::factoryOf(QStringLiteral("fiscal_mdfe_58_gestao"));
  ASSERT_TRUE(fabrica);
  // The parent of the screen the factory makes, which is destroyed with it; the raw pointer below
  // is not to be deleted.
  QWidget host;
  auto* tela = qobject_cast<MdfeScreen*>(fabrica(&host, {}));
  ASSERT_NE(tela, nullptr);
  // Neither the host nor the screen is shown here, so loading must not depend on show().
  QSignalSpy carregou(tela, &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
}

// The register fills the form: a carrier copies only what it has (plate, plate state, RNTRC),
// a route shows the states crossed and the manifest keeps them; a key leaves by its own icon.
TEST_F(MdfeScreenTest, EmissaoPreenchidaPeloCadastroDeTransporte) {
  // Held in an optional so the scope can be ended in the middle of the test, once the register is
  // filled and before the screen opens.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  const TransportadoraRepository transportadoras(TransporteDependencias{db_});
  TransportadoraModel comPlaca;
  comPlaca.razaoSocial = QStringLiteral("Zeta Cargas");
  comPlaca.cnpjCpf = QStringLiteral("11.222.333/0001-81");
  // The leading space, the hyphen and the lower case are deliberate: the drop-down is expected to
  // show ABC1D45 (PR).
  comPlaca.placaVeiculo = QStringLiteral(" abc-1d45");
  comPlaca.ufVeiculo = QStringLiteral("pr");
  comPlaca.rntrc = QStringLiteral("44556677");
  transportadoras.salvar(comPlaca);
  TransportadoraModel semPlaca;
  semPlaca.razaoSocial = QStringLiteral("Alfa Expresso");
  semPlaca.cnpjCpf = QStringLiteral("12.ABC.345/01DE-35");
  // This is the carrier's own state, not that of a vehicle. The drop-down shows it, but picking
  // this carrier must not put MG in the plate's state.
  semPlaca.uf = QStringLiteral("MG");
  transportadoras.salvar(semPlaca);
  RotaModel rota;
  rota.descricao = QStringLiteral("CAMPINAS → BRASÍLIA");
  rota.origemMunicipioNome = QStringLiteral("CAMPINAS");
  rota.origemUf = QStringLiteral("SP");
  rota.origemMunicipioId = 3509502;
  rota.destinoMunicipioNome = QStringLiteral("BRASÍLIA");
  rota.destinoUf = QStringLiteral("DF");
  rota.destinoMunicipioId = 5300108;
  // The order is the order of travel and is kept in the strip and in the stored "MG;GO".
  rota.ufsPercurso = {QStringLiteral("MG"), QStringLiteral("GO")};
  RotaRepository(TransporteDependencias{db_}).salvar(rota);

  preparo.reset();
  auto tela = abrir(true);
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  QComboBox* carriers = tela->comboTransportadoras();
  ASSERT_NE(carriers, nullptr);
  // The manual entry at index 0 plus the two carriers. They are listed by name, so Alfa comes
  // first although it was saved second.
  ASSERT_EQ(carriers->count(), 3);
  EXPECT_EQ(s(carriers->itemText(1)), "ALFA EXPRESSO • Placa: Sem placa (MG)");
  EXPECT_EQ(s(carriers->itemText(2)), "ZETA CARGAS • Placa: ABC1D45 (PR)");
  carriers->setCurrentIndex(2);
  EXPECT_EQ(s(tela->campo(QStringLiteral("placa"))->text()), "ABC1D45");
  EXPECT_EQ(s(tela->campo(QStringLiteral("ufPlaca"))->text()), "PR");
  EXPECT_EQ(s(tela->campo(QStringLiteral("rntrc"))->text()), "44556677");
  // a carrier without plate or RNTRC keeps what is there; the manual entry changes nothing
  for (int i : {1, 0}) {
    carriers->setCurrentIndex(i);
    EXPECT_EQ(s(tela->campo(QStringLiteral("placa"))->text()), "ABC1D45") << i;
    EXPECT_EQ(s(tela->campo(QStringLiteral("ufPlaca"))->text()), "PR") << i;
  }
  // Back to the carrier with a plate, so the save below is made with its plate, state and RNTRC.
  carriers->setCurrentIndex(2);

  auto* faixa = tela->findChild<QLabel*>(QStringLiteral("percursoIntermediario"));
  ASSERT_NE(faixa, nullptr);
  EXPECT_FALSE(faixa->isVisibleTo(tela.get()));  // no route, no strip
  ASSERT_NE(tela->comboRotas(), nullptr);
  // Index 0 is the manual entry, so 1 is the route saved above.
  tela->comboRotas()->setCurrentIndex(1);
  EXPECT_TRUE(faixa->isVisibleTo(tela.get()));
  // The states crossed stand between the origin and the destination: SP, then MG and GO, then DF.
  EXPECT_EQ(s(faixa->text()), "Percurso Intermediário MDF-e: SP → MG → GO → DF");
  // The strip follows the field as it changes and puts the word Origem where the state is missing.
  tela->campo(QStringLiteral("ufOrigem"))->clear();
  EXPECT_EQ(s(faixa->text()), "Percurso Intermediário MDF-e: Origem → MG → GO → DF");
  tela->campo(QStringLiteral("ufOrigem"))->setText(QStringLiteral("SP"));

  for (const char* chave :
       {"35260333444555000190550010000010011000010010", "35260333444555000190550010000010021000010025"}) {
    tela->campo(QStringLiteral("chaveNfe"))->setText(QString::fromLatin1(chave));
    tela->adicionarChaveNfe();
  }
  // One button for each key in the list.
  ASSERT_EQ(botoesRemoverChave(tela.get()).size(), 2);
  EXPECT_EQ(s(botoesRemoverChave(tela.get()).first()->toolTip()), "Remover NF-e do MDF-e");
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("NF-e nº 1002")));
  fotografar(tela.get(), QStringLiteral("mdfe_emissao_cadastro"));
  saveScreenshot(tela->findChild<QWidget*>(QStringLiteral("listaChaves")), QStringLiteral("mdfe_emissao_chaves"));
  // Removes the first key, 1001. The other must stay in the list, and the count of stored
  // documents below is then 1.
  botoesRemoverChave(tela.get()).first()->click();
  EXPECT_EQ(tela->chavesNfe(), QStringList{QStringLiteral("35260333444555000190550010000010021000010025")});
  ASSERT_EQ(botoesRemoverChave(tela.get()).size(), 1);
  EXPECT_FALSE(temTexto(tela.get(), QStringLiteral("NF-e nº 1001")));

  // preencherDestinoEPlaca() is not called here: the destination comes from the route and the
  // plate with its state from the carrier. The save would be refused if either had failed to fill
  // the form.
  preencherMotoristaECarga(*tela);
  QSignalSpy gravou(tela.get(), &MdfeScreen::gravado);
  tela->gravarNovoMdfe();
  QTRY_VERIFY(gravou.count() == 1);
  ASSERT_TRUE(gravou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(
      s(valor(QStringLiteral("SELECT ufs_percurso_json || '|' || municipio_carregamento_nome || '|' || "
                             "veiculo_tracao_placa || '|' || veiculo_tracao_uf || '|' || veiculo_tracao_rntrc AS v "
                             "FROM mdfe"))),
      "MG;GO|CAMPINAS|ABC1D45|PR|44556677");
  EXPECT_EQ(s(valor(QStringLiteral("SELECT COUNT(*) AS v FROM mdfe_documentos"))), "1");

  // back to manual: the path goes with the route
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  tela->comboRotas()->setCurrentIndex(0);
  EXPECT_TRUE(tela->textoPercurso().isEmpty());
  EXPECT_FALSE(faixa->isVisibleTo(tela.get()));
}

// The registered drivers and traction vehicles are offered; a pick fills the form, the plate's
// state is the vehicle's own (a carrier picked after it does not change it), and the stored
// manifest keeps the register's ids while the fields still hold what was picked.
TEST_F(MdfeScreenTest, MotoristaEVeiculoDoCadastroPreenchemEGravam) {
  // Ended further down by reset(), before the screen opens, so what the screen saves is not
  // covered by the preparation.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  const TransporteDependencias frota{db_};
  TransportadoraModel carrier;
  carrier.razaoSocial = QStringLiteral("Zeta Cargas");
  carrier.cnpjCpf = QStringLiteral("11.222.333/0001-81");
  carrier.placaVeiculo = QStringLiteral("XYZ9A88");
  carrier.ufVeiculo = QStringLiteral("PR");
  carrier.rntrc = QStringLiteral("44556677");
  TransportadoraRepository(frota).salvar(carrier);
  MotoristaModel motorista;
  motorista.nome = QStringLiteral("JOÃO PEREIRA");
  motorista.cpf = QStringLiteral("52998224725");
  // The returned model is kept because it carries the id that the stored manifest is compared
  // with.
  motorista = MotoristaRepository(frota).salvar(motorista);
  MotoristaModel inativo;
  inativo.nome = QStringLiteral("ANA INATIVA");
  inativo.cpf = QStringLiteral("11144477735");
  inativo.ativo = false;
  MotoristaRepository(frota).salvar(inativo);
  VeiculoModel caminhao;
  caminhao.placa = QStringLiteral("QWE1R23");
  caminhao.ufLicenciamento = QStringLiteral("SC");
  caminhao.renavam = QStringLiteral("12345678900");
  caminhao.tara = 7200;
  caminhao.capacidadeKg = 14000;
  caminhao = VeiculoRepository(frota).salvar(caminhao);
  VeiculoModel reboque;
  reboque.placa = QStringLiteral("RBQ4E56");
  reboque.tipoClassificacao = TipoVeiculoClassificacao::reboque;
  VeiculoRepository(frota).salvar(reboque);
  ConfiguracaoRepository(db_).set(QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));

  preparo.reset();
  auto tela = abrir(true);
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  QComboBox* veiculos = tela->comboVeiculos();
  QComboBox* motoristas = tela->comboMotoristas();
  ASSERT_NE(veiculos, nullptr);
  ASSERT_NE(motoristas, nullptr);
  // the trailer and the inactive driver are not offered
  ASSERT_EQ(veiculos->count(), 2);
  ASSERT_EQ(motoristas->count(), 2);
  EXPECT_EQ(s(motoristas->itemText(1)), "JOÃO PEREIRA • CPF 529.982.247-25");
  veiculos->setCurrentIndex(1);
  motoristas->setCurrentIndex(1);
  // Picked last on purpose: this carrier has the plate XYZ9A88 in PR, and neither may replace
  // QWE1R23 and SC. Its RNTRC is taken, as the vehicle brought none.
  tela->comboTransportadoras()->setCurrentIndex(1);
  const QList<QPair<const char*, const char*>> esperados = {{"placa", "QWE1R23"},
                                                            {"ufPlaca", "SC"},
                                                            {"renavam", "12345678900"},
                                                            {"tara", "7200"},
                                                            {"capacidadeKg", "14000"},
                                                            {"rntrc", "44556677"},
                                                            {"motoristaNome", "JOÃO PEREIRA"},
                                                            {"motoristaCpf", "529.982.247-25"}};
  for (const auto& [nome, esperado] : esperados)
    EXPECT_EQ(s(tela->campo(QString::fromLatin1(nome))->text()), esperado) << nome;

  // These are the fields that neither the driver, the vehicle nor the carrier supplies.
  for (const auto& [nome, texto] :
       QList<QPair<const char*, const char*>>{{"ufDestino", "SC"},
                                              {"municipioDescarregamento", "Joinville"},
                                              {"peso", "900"},
                                              {"valor", "1000,00"},
                                              {"chaveNfe", "35260333444555000190550010000010011000010010"}})
    tela->campo(QString::fromLatin1(nome))->setText(QString::fromUtf8(texto));
  tela->adicionarChaveNfe();
  QSignalSpy gravou(tela.get(), &MdfeScreen::gravado);
  tela->gravarNovoMdfe();
  QTRY_VERIFY(gravou.count() == 1);
  ASSERT_TRUE(gravou.first().first().toBool()) << s(tela->ultimaMensagem());
  // Besides the plate and its state, the row must hold the id of the registered vehicle, which
  // ties the manifest to the register.
  EXPECT_EQ(s(valor(QStringLiteral("SELECT veiculo_tracao_placa || '|' || veiculo_tracao_uf || '|' || "
                                   "veiculo_tracao_renavam || '|' || veiculo_tracao_id AS v FROM mdfe"))),
            s(QStringLiteral("QWE1R23|SC|12345678900|") + caminhao.id));
  EXPECT_EQ(s(valor(QStringLiteral("SELECT nome || '|' || motorista_id AS v FROM mdfe_condutores"))),
            s(QStringLiteral("JOÃO PEREIRA|") + motorista.id));

  // a plate typed over the pick is no longer the registered vehicle
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  // Changes the text but not the choice in the drop-down, so the id may be stored only when the
  // plate still matches the vehicle picked.
  tela->campo(QStringLiteral("placa"))->setText(QStringLiteral("OUT1A11"));
  tela->campo(QStringLiteral("chaveNfe"))->setText(QStringLiteral("35260333444555000190550010000010021000010025"));
  tela->adicionarChaveNfe();
  tela->gravarNovoMdfe();
  // The same spy as before, so the second save brings the count to 2.
  QTRY_VERIFY(gravou.count() == 2);
  ASSERT_TRUE(gravou.last().first().toBool()) << s(tela->ultimaMensagem());
  // Two manifests exist by now, so the row is chosen by its plate. COALESCE turns the missing id
  // into "-", which tells it from a query that finds no row.
  EXPECT_EQ(s(valor(QStringLiteral("SELECT COALESCE(veiculo_tracao_id, '-') AS v FROM mdfe WHERE "
                                   "veiculo_tracao_placa = 'OUT1A11'"))),
            "-");
  // the tare and capacity come from the register only; clearing the form drops the picks
  EXPECT_TRUE(tela->campo(QStringLiteral("tara"))->isReadOnly());
  tela->limparFormulario();
  // Index 0 is the manual entry, so no registered vehicle or driver is left chosen for the next
  // manifest.
  EXPECT_EQ(veiculos->currentIndex(), 0);
  EXPECT_EQ(motoristas->currentIndex(), 0);
  EXPECT_TRUE(tela->campo(QStringLiteral("tara"))->text().isEmpty());
  EXPECT_TRUE(tela->campo(QStringLiteral("motoristaCpf"))->text().isEmpty());
}

// The search filters at each keystroke and keeps its field; changing views fades the old one
// out over 200 ms, and a rebuild of the same view does not.
TEST_F(MdfeScreenTest, BuscaPorTeclaETransicaoEntreVisoes) {
  servico_->importarXml(lerArquivo(kFixture));
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  // QPointer turns null when the field is destroyed. That is how the check after typing notices a
  // monitor that was rebuilt, which would cost the user the focus at each key.
  QPointer<QLineEdit> busca = tela->findChild<QLineEdit*>(QStringLiteral("busca"));
  ASSERT_TRUE(busca);
  EXPECT_EQ(cartoesVisiveis(tela.get()), 1);
  QTest::keyClicks(busca, QStringLiteral("zz"));
  ASSERT_TRUE(busca);  // the same field, not a rebuilt one
  EXPECT_EQ(s(busca->text()), "zz");
  EXPECT_EQ(cartoesVisiveis(tela.get()), 0);  // also runs the event loop for the text below
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Nenhum manifesto encontrado para os filtros selecionados.")));
  busca->clear();
  QTest::keyClicks(busca, QStringLiteral("Rio2"));
  EXPECT_EQ(cartoesVisiveis(tela.get()), 1);
  bool dicaLimpar = false;
  // The clear button inside the field is an action belonging to it and is recognised by its
  // tooltip.
  for (QAction* a : busca->findChildren<QAction*>()) dicaLimpar |= a->toolTip() == QLatin1String("Limpar busca");
  EXPECT_TRUE(dicaLimpar);

  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  // Also a QPointer, so the wait below can see the moment the cover is deleted.
  QPointer<QLabel> capa = tela->findChild<QLabel*>(QStringLiteral("transicaoVisoes"));
  ASSERT_TRUE(capa);
  // The cover carries a picture of the view being left; without it there would be nothing to fade.
  EXPECT_FALSE(capa->pixmap().isNull());
  auto* anim = capa->findChild<QPropertyAnimation*>();
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->duration(), 200);
  EXPECT_EQ(anim->state(), QAbstractAnimation::Running);
  // Moves the animation to its middle, 100 of 200 ms, so the picture shows both views without
  // depending on the machine's speed.
  anim->setCurrentTime(100);
  saveScreenshot(tela.get(), QStringLiteral("mdfe_transicao"));
  QTRY_VERIFY(!capa);  // gone once faded
  // Goes to the view already shown and then changes the filter. Neither is a change of view, so no
  // cover may appear.
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  tela->setFiltroStatus(QStringLiteral("ENCERRADO"));
  EXPECT_EQ(tela->findChild<QLabel*>(QStringLiteral("transicaoVisoes")), nullptr);
}

// "Abrir na Entrada de Mercadorias": a key with a pre-entry opens its stage; a key without one
// opens the NF-e import, and says the note is not there yet.
TEST_F(MdfeScreenTest, ConferenciaAbreAEntradaDaChave) {
  // Covers the import and the pre-entry, and ends before the screen opens.
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  servico_->importarXml(lerArquivo(kFixture));
  PreEntradaModel pre;
  pre.id = QStringLiteral("pre-mdfe-1001");
  pre.empresaId = kEntradaEmpresaPadrao;
  // The link between the two sides: the key of a note in the imported manifest, and the one the
  // screen looks for among the pre-entries.
  pre.chaveNfe = QStringLiteral("35260333444555000190550010000010011000010010");
  pre.numeroNfe = QStringLiteral("1001");
  pre.fornecedorRazaoSocial = QStringLiteral("Atacado Sul Ltda");
  PreEntradaRepository(db_, SyncOutboxPort::padrao()).salvarPreEntradaCompleta(pre);
  preparo.reset();

  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::conferenciaNfe);
  fotografar(tela.get(), QStringLiteral("mdfe_conferencia_entrada"));
  QSignalSpy abriu(tela.get(), &MdfeScreen::entradaAberta);
  // The number in the name is the position of the note in the list, counted from 1.
  auto* primeira = tela->findChild<QPushButton*>(QStringLiteral("abrirEntrada_1"));
  ASSERT_NE(primeira, nullptr);
  EXPECT_EQ(s(primeira->text()), "Abrir na Entrada de Mercadorias");
  primeira->click();
  QTRY_VERIFY(abriu.count() == 1);
  // The argument tells whether a pre-entry was found for the key.
  EXPECT_TRUE(abriu.at(0).first().toBool());
  auto* etapa = tela->findChild<AguardandoMercadoriaScreen*>();
  ASSERT_NE(etapa, nullptr);
  ASSERT_EQ(etapa->lista().size(), 1);
  EXPECT_EQ(s(etapa->lista().first().chaveNfe), s(pre.chaveNfe));
  fotografar(tela.get(), QStringLiteral("mdfe_entrada_aberta"));
  // The import screen must not have been made on the way to the stage; otherwise the last check of
  // this test would pass without the second click.
  EXPECT_EQ(tela->findChild<ImportarNfeScreen*>(), nullptr);

  // No pre-entry was saved for the second note, so the signal is expected to carry false and the
  // import screen to exist.
  tela->findChild<QPushButton*>(QStringLiteral("abrirEntrada_2"))->click();
  QTRY_VERIFY(abriu.count() == 2);
  EXPECT_FALSE(abriu.at(1).first().toBool());
  EXPECT_NE(tela->findChild<ImportarNfeScreen*>(), nullptr);
}

}  // namespace
