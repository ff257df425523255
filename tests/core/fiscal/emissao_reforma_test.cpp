// A sale's NFC-e through the emission road with a tax-reform rule on its products' NCM: the
// IBS/CBS group of each item comes from the rule's profile and passes the official schema,
// and the document carries its approximate taxes in the complementary information and on
// the DANFE.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/fiscal/emissao_cenario.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/ibscbs_repository.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

class EmissaoReformaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    // IBS/CBS groups are written for the normal regime
    EmpresaModel e = empresaDoCenario();
    e.crt = QStringLiteral("3");
    prepararEmpresa(db_, servidor_.get(), e);
    inserirProdutos(db_);
    FiscalIbsCbsResolverService::instance().invalidarCache();
  }
  void TearDown() override {
    FiscalIbsCbsResolverService::instance().invalidarCache();
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    db_.reset();
    DatabaseHelper::instance().close();
  }
  QString caminhoAutorizacao() const {
    return QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::autorizacao, QStringLiteral("SP"),
                                                SefazHosts::carregar(db_))
                    .url())
        .path();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
};

QStringList todos(const QString& xml, const QString& elemento) {
  QStringList out;
  const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
  for (auto it = re.globalMatch(xml); it.hasNext();) out << it.next().captured(1);
  return out;
}

TEST_F(EmissaoReformaTest, TheNcmRulesProfileReachesTheXmlAndTheApproximateTaxesTheDocument) {
  // the coffee's NCM has a rule written with its dots; the rice (another NCM) has none
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET ncm = '10063021' WHERE id = 'prod-arroz'"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET csosn_cst = '00', aliquota_icms = 18"));
  }
  IbsCbsRepository repo(db_);
  // the store's default profile for everything without a rule of its own
  PerfilFiscalIbsCbsModel integral =
      PerfilFiscalIbsCbsModel::novo(QStringLiteral("INTEGRAL"), QStringLiteral("Tributação integral"), QString(),
                                    QStringLiteral("000"), QStringLiteral("000001"));
  integral.padrao = true;
  {
    const auto preparo = preparoDoTeste();
    repo.salvarPerfil(integral);
  }
  PerfilFiscalIbsCbsModel alimentos =
      PerfilFiscalIbsCbsModel::novo(QStringLiteral("ALIM60"), QStringLiteral("Alimentos do Anexo VII"),
                                    QStringLiteral("Redução de 60%"), QStringLiteral("200"), QStringLiteral("200034"));
  alimentos.percentualReducaoIbs = 60;
  alimentos.percentualReducaoCbs = 60;
  {
    const auto preparo = preparoDoTeste();
    repo.salvarPerfil(alimentos);
  }
  {
    const auto preparo = preparoDoTeste();
    repo.aplicarRegraEmLote(QStringLiteral("0901.21.00"), alimentos.id);
  }

  servidor_->responder(caminhoAutorizacao(), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
  });
  const VendaModel v = registrarVenda(db_);
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  ASSERT_EQ(r.codigo, "AUTORIZADA") << r.mensagem.toStdString();
  const FiscalDocumentoModel d = *FiscalDocumentoRepository(db_).obterPorVendaId(v.id);
  ASSERT_TRUE(d.xmlEnvio);
  const auto xsd = XsdValidator::instance().validar(*d.xmlEnvio, TipoDocumentoFiscalXml::nfce65);
  EXPECT_TRUE(xsd.valido) << xsd.erros.join("; ").toStdString();

  // items in sale order: two coffees under the rule, the rice on the store's default profile
  EXPECT_EQ(todos(*d.xmlEnvio, QStringLiteral("cClassTrib")), (QStringList{"200034", "000001"}));
  const QString ibscbs = d.xmlEnvio->mid(d.xmlEnvio->indexOf(QStringLiteral("<IBSCBS>")));
  EXPECT_TRUE(ibscbs.startsWith(QStringLiteral("<IBSCBS><CST>200</CST><cClassTrib>200034</cClassTrib>")))
      << ibscbs.left(200).toStdString();
  EXPECT_EQ(todos(*d.xmlEnvio, QStringLiteral("pRedAliq")).value(0), QStringLiteral("60.0000"));
  ASSERT_EQ(d.itens.size(), 2);
  EXPECT_EQ(d.itens[0].cstIbscbs, std::optional<QString>(QStringLiteral("200")));
  EXPECT_NEAR(d.itens[0].aliquotaCbs, 0.36, 1e-9);  // 0.9 less 60 %
  EXPECT_EQ(d.itens[1].cclassTrib, std::optional<QString>(QStringLiteral("000001")));

  // approximate taxes: coffee by its heading, the rice as general goods of SP
  const QStringList infCpl = todos(*d.xmlEnvio, QStringLiteral("infCpl"));
  ASSERT_EQ(infCpl.size(), 1);
  EXPECT_TRUE(infCpl[0].contains(QStringLiteral("Trib aprox R$ "))) << infCpl[0].toStdString();
  EXPECT_TRUE(infCpl[0].contains(QStringLiteral("Fonte: Estimativa propria por NCM (sem tabela IBPT)")));
  const QString danfe = FiscalDanfeService::instance().formatarDanfeNfceTermico(
      d, empresaDoCenario(), FiscalConfigRepository(db_).getPorEmpresaId(QStringLiteral("empresa-principal")), true);
  EXPECT_TRUE(danfe.contains(QStringLiteral("Tributos Totais Incidentes (Lei 12.741/2012)"))) << danfe.toStdString();
  EXPECT_TRUE(danfe.contains(QStringLiteral("Fonte: Estimativa propria por NCM")));
  EXPECT_FALSE(danfe.contains(QStringLiteral("Fonte: IBPT")));
}

}  // namespace
