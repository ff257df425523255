// The MDF-e screen on a real local database and the tax authority's stand-in: the empty
// monitor, a carrier's file imported through the file chooser (and one that is not UTF-8), a
// manifest recorded here with its checks, and the closing sent on a worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/fiscal/emissao_cenario.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/mdfe_repository.h"
#include "screens/compras/mdfe_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screenshot.h"
#include "services/mdfe_service.h"
#include "support/banco_modelo.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

std::string s(const QString& t) { return t.toStdString(); }

const QString kFixture = QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/mdfe/mdfe_proc_autorizado.xml");

bool temTexto(QWidget* w, const QString& texto) {
  for (QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w) && l->text().contains(texto)) return true;
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (b->isVisibleTo(w) && b->text().contains(texto)) return true;
  return false;
}

class MdfeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    XsdValidator::definirPastaSchemasMdfe(QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/schemas/mdfe/3.00"));
    servico_ = std::make_unique<MdfeService>(MdfeService::Dependencias{db_, &fila_, nullptr});
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QTest::qWait(5);
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    XsdValidator::definirPastaSchemasMdfe({});
    servico_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  std::unique_ptr<MdfeScreen> abrir() {
    auto tela = std::make_unique<MdfeScreen>(MdfeScreen::Dependencias{db_, servico_.get(), {}, {}});
    tela->resize(1200, 860);
    tela->show();
    return tela;
  }
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    return db_->rawQuery(sql, a).value(0).value(QStringLiteral("v")).toString();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  std::unique_ptr<MdfeService> servico_;
  OutboxDeTeste fila_;
};

TEST_F(MdfeScreenTest, MonitorVazioEImportacaoPeloSeletor) {
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Nenhum manifesto encontrado para os filtros selecionados.")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("0 notas")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Todos (0)")));
  saveScreenshot(tela.get(), QStringLiteral("mdfe_monitor_vazio"));

  SeletorArquivosTeste seletor;
  seletor.respostaAbrir = kFixture;
  tela->irParaMenu(MdfeScreen::SubMenu::importacao);
  QSignalSpy importou(tela.get(), &MdfeScreen::importado);
  tela->selecionarXml();
  QTRY_VERIFY(importou.count() == 1);
  EXPECT_TRUE(importou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("MDF-e Importado com Sucesso!"));
  EXPECT_EQ(tela->ultimaMensagem(),
            QStringLiteral("Manifesto nº 731 do emitente RAPIDO SUL TRANSPORTES LTDA foi lido com 3 NF-e(s)."));
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM mdfe")), QStringLiteral("AUTORIZADO"));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Manifesto Decodificado com Sucesso")));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("NF-e nº 1001")));
  saveScreenshot(tela.get(), QStringLiteral("mdfe_importacao"));

  // a file in another encoding is refused and nothing is added
  tela->importarBytes(QByteArray("<MDFe><infMDFe><emit><xNome>S\xe3o</xNome></emit></infMDFe></MDFe>"));
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Erro na Importação do XML"));
  EXPECT_EQ(servico_->manifestos().size(), 1);

  tela->irParaMenu(MdfeScreen::SubMenu::monitor);
  ASSERT_EQ(tela->listados().size(), 1);
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("AUTORIZADO / EM TRÂNSITO")));
  tela->setBusca(QStringLiteral("rio2"));
  EXPECT_EQ(tela->listados().size(), 1);
  tela->setBusca(QStringLiteral("nada disso"));
  EXPECT_TRUE(tela->listados().isEmpty());
  tela->setBusca({});
  saveScreenshot(tela.get(), QStringLiteral("mdfe_monitor"));
  tela->irParaMenu(MdfeScreen::SubMenu::conferenciaNfe);
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Chave de Acesso: 35260333444555000190550010000010011000010010")));
  saveScreenshot(tela.get(), QStringLiteral("mdfe_conferencia"));
  tela->mostrarDetalhes(servico_->manifestos().first());
  QDialog* detalhes = tela->findChild<QDialog*>(QStringLiteral("detalhesDamdfe"));
  ASSERT_NE(detalhes, nullptr);
  EXPECT_TRUE(temTexto(detalhes, QStringLiteral("PROTOCOLO: 958260000000099")));
  saveScreenshot(detalhes, QStringLiteral("mdfe_damdfe"));
  detalhes->accept();
}

TEST_F(MdfeScreenTest, RegistroLocalComVerificacoesEStatusVerdadeiro) {
  auto tela = abrir();
  QSignalSpy carregou(tela.get(), &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
  tela->irParaMenu(MdfeScreen::SubMenu::emissao);
  EXPECT_EQ(tela->comboRotas(), nullptr);  // no route register yet: no drop-down
  EXPECT_EQ(tela->comboTransportadoras(), nullptr);
  saveScreenshot(tela.get(), QStringLiteral("mdfe_emissao"));

  tela->campo(QStringLiteral("placa"))->clear();
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Campos Obrigatórios"));
  tela->campo(QStringLiteral("placa"))->setText(QStringLiteral("bra-2e19"));
  ConfiguracaoRepository(db_).set(QStringLiteral("cnpj_cpf"), QString());
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Emitente não configurado"));
  ConfiguracaoRepository(db_).set(QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));
  tela->gravarNovoMdfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("NF-e Obrigatória"));

  tela->campo(QStringLiteral("chaveNfe"))->setText(QStringLiteral("3526.0333 4445"));
  tela->adicionarChaveNfe();
  tela->campo(QStringLiteral("chaveNfe"))->setText(QStringLiteral("352603334445"));
  tela->adicionarChaveNfe();
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("Chave Repetida"));
  EXPECT_EQ(tela->chavesNfe(), QStringList{QStringLiteral("352603334445")});
  EXPECT_EQ(MdfeScreen::numeroNfeDaChave(QStringLiteral("352603334445"), 1), QStringLiteral("1"));
  EXPECT_EQ(MdfeScreen::numeroNfeDaChave(QStringLiteral("35260333444555000190550010000010011000010010"), 1),
            QStringLiteral("1001"));
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("1.250,5")), 1250.5);
  EXPECT_DOUBLE_EQ(MdfeScreen::lerDecimal(QStringLiteral("abc")), 0);

  QSignalSpy gravou(tela.get(), &MdfeScreen::gravado);
  tela->gravarNovoMdfe();
  QTRY_VERIFY(gravou.count() == 1);
  ASSERT_TRUE(gravou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("MDF-e Registrado"));
  EXPECT_EQ(tela->menuAtual(), MdfeScreen::SubMenu::monitor);
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || valor_total_carga_centavos || '|' || veiculo_tracao_placa AS v "
                                 "FROM mdfe")),
            QStringLiteral("EM_DIGITACAO|1850000|BRA2E19"));
  // its true state, and no event can be sent for it
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("REGISTRADO LOCALMENTE / NÃO TRANSMITIDO")));
  EXPECT_FALSE(temTexto(tela.get(), QStringLiteral("AUTORIZADO / EM TRÂNSITO")));
  EXPECT_FALSE(temTexto(tela.get(), QStringLiteral("Encerrar Viagem")));
  saveScreenshot(tela.get(), QStringLiteral("mdfe_monitor_registrado"));
}

TEST_F(MdfeScreenTest, EncerramentoNoTrabalhadorMostraSucessoDepoisDeGravado) {
  servico_->importarXml([] {
    QFile f(kFixture);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }());
  const QString caminho = QUrl(SefazEndpointResolver::resolver(false, 58, ServicoSefaz::recepcaoEvento, QStringLiteral("SP"),
                                                               SefazHosts::carregar(db_))
                                   .url())
                              .path();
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
  saveScreenshot(tela.get(), QStringLiteral("mdfe_encerramento"));
  tela->findChild<QLineEdit*>(QStringLiteral("ufEncerramento"))->setText(QStringLiteral("rj"));
  QSignalSpy encerrou(tela.get(), &MdfeScreen::encerramentoConcluido);
  tela->encerrar();
  EXPECT_TRUE(tela->transmitindo());
  QTRY_VERIFY(encerrou.count() == 1);
  EXPECT_TRUE(encerrou.first().first().toBool()) << s(tela->ultimaMensagem());
  EXPECT_EQ(tela->ultimoTitulo(), QStringLiteral("MDF-e Encerrado com Sucesso!"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || municipio_encerramento_uf AS v FROM mdfe")),
            QStringLiteral("ENCERRADO|RJ"));
  EXPECT_TRUE(temTexto(tela.get(), QStringLiteral("Histórico de Viagens Encerradas (1)")));
  saveScreenshot(tela.get(), QStringLiteral("mdfe_encerrado"));
}

TEST_F(MdfeScreenTest, MenuAbreATelaDoMdfe) {
  for (const char* alias : {"mdfe", "transporte_mdfe", "compras_mdfe", "fiscal_mdfe"})
    EXPECT_EQ(s(ModuleRegistry::resolverItemId(QString::fromLatin1(alias))), "fiscal_mdfe_58_gestao");
  const auto fabrica = ModuleRegistry::factoryOf(QStringLiteral("fiscal_mdfe_58_gestao"));
  ASSERT_TRUE(fabrica);
  QWidget host;
  auto* tela = qobject_cast<MdfeScreen*>(fabrica(&host, {}));
  ASSERT_NE(tela, nullptr);
  QSignalSpy carregou(tela, &MdfeScreen::carregado);
  QTRY_VERIFY(carregou.count() == 1);
}

}  // namespace
