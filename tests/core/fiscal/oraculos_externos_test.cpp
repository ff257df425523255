// Documents made by the emission path, judged by tools this project did not write: xmllint with
// the schemas the program ships, xmlsec1 with the certificate authority, the access key's
// modulo 11 recomputed (letters worth their ASCII code minus 48), the QR code's hash recomputed
// with the CSC, and zbarimg on the DANFE NFC-e PDF and on the thermal one's printer bytes. For a numeric and a lettered
// CNPJ: a sale without consumer, one with a CPF, one in offline contingency, the cancellation event and a number
// voiding.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "core/database/escopo_de_operacao.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/danfe/fiscal_danfe_service.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/printing/impressao_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

const QString kCscOraculo = QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8");

QString rodarOraculo(const QString& programa, const QStringList& args, int* codigo = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, args);
  p.waitForFinished(60000);
  if (codigo) *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The key's last digit from its first 43 characters, as the layout defines it.
int digitoMod11(const QString& corpo43) {
  int soma = 0, peso = 2;
  for (int i = corpo43.size() - 1; i >= 0; --i) {
    soma += (corpo43.at(i).unicode() - 48) * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

class OraculosExternos : public ::testing::TestWithParam<QString> {
 protected:
  void SetUp() override {
    for (const char* p : {"xmllint", "xmlsec1", "pdftoppm", "zbarimg", "pdftotext"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) GTEST_SKIP() << p << " ausente";
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get(), empresaDoCenario(GetParam()));
    inserirProdutos(db_);
    servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
      return SR::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
    });
  }
  void TearDown() override {
    if (servidor_) servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    db_.reset();
    DatabaseHelper::instance().close();
  }

  QString caminho(ServicoSefaz servico, int modelo = 65) const {
    return QUrl(SefazEndpointResolver::resolver(true, modelo, servico, QStringLiteral("SP"), SefazHosts::carregar(db_))
                    .url())
        .path();
  }
  QString gravar(const QString& nome, const QByteArray& bytes) {
    const QString arquivo = dir_.filePath(nome);
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return arquivo;
  }
  // xmllint with the schema file of the folder the program ships.
  void esperaSchema(const QString& xml, const QString& xsd) {
    int codigo = -1;
    const QString saida =
        rodarOraculo(QStringLiteral("xmllint"),
                     {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                      pastaSchemasPl010() + QLatin1Char('/') + xsd, gravar("doc.xml", xml.toUtf8())},
                     &codigo);
    EXPECT_EQ(codigo, 0) << xsd.toStdString() << ": " << saida.toStdString();
  }
  void esperaAssinatura(const QString& xml, const char* elementoComId) {
    int codigo = -1;
    const QString saida =
        rodarOraculo(QStringLiteral("xmlsec1"),
                     {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), TestCertificates::caFile(),
                      QStringLiteral("--id-attr:Id"),
                      QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + QString::fromLatin1(elementoComId),
                      gravar("assinado.xml", xml.toUtf8())},
                     &codigo);
    EXPECT_EQ(codigo, 0) << saida.toStdString();
  }
  void esperaChave(const QString& chave, const QString& tpEmis) {
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.at(43).unicode() - 48, digitoMod11(chave.left(43))) << chave.toStdString();
    EXPECT_EQ(chave.mid(6, 14), DocumentNormalizer::normalizeCnpj(GetParam()));  // letters kept
    EXPECT_EQ(chave.mid(34, 1), tpEmis);
  }
  // The last field of "?p=" is SHA-1 of the fields before it followed by the CSC.
  static void esperaHashQr(const QString& qr) {
    const QString p = qr.section(QStringLiteral("?p="), 1);
    const qsizetype barra = p.lastIndexOf(QLatin1Char('|'));
    ASSERT_GT(barra, 0) << qr.toStdString();
    const QByteArray esperado =
        QCryptographicHash::hash((p.left(barra) + kCscOraculo).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    EXPECT_EQ(p.mid(barra + 1), QString::fromLatin1(esperado));
  }
  // The DANFE NFC-e PDF rendered and its QR code read back; its text for the rest.
  QString esperaDanfePdf(const FiscalDocumentoModel& d, const QString& qrDoXml) {
    const QByteArray pdf = FiscalDanfeService::instance().gerarDanfeNfcePdf(
        d, *EmpresaRepository(db_).getEmpresaPrincipal(),
        FiscalConfigRepository(db_).getPorEmpresaId(QStringLiteral("empresa-principal")));
    const QString arquivo = gravar("danfe.pdf", pdf);
    // BALCORA_DANFE_PASTA keeps a copy of each PDF there, to look at
    if (const QString copia = qEnvironmentVariable("BALCORA_DANFE_PASTA"); !copia.isEmpty()) {
      QFile c(QStringLiteral("%1/nfce_%2.pdf").arg(copia).arg(d.chaveAcesso));
      if (c.open(QIODevice::WriteOnly)) c.write(pdf);
    }
    // a common receipt fits the first page, QR code included
    const QString base = dir_.filePath("danfe");
    rodarOraculo(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"),
                                              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                              QStringLiteral("-png"), QStringLiteral("-singlefile"), arquivo, base});
    const QString lido = rodarOraculo(
        QStringLiteral("zbarimg"),
        {QStringLiteral("-q"), QStringLiteral("--nodbus"), QStringLiteral("--raw"), base + QStringLiteral(".png")});
    EXPECT_EQ(lido.trimmed().toStdString(), qrDoXml.toStdString());
    const QString texto =
        rodarOraculo(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    EXPECT_TRUE(texto.simplified().contains(FiscalDanfeService::_formatarChaveEspacada(d.chaveAcesso)))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Consulte pela Chave de Acesso em:")));
    EXPECT_TRUE(texto.contains(QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta")));
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM HOMOLOGACAO"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("FORMAS DE PAGAMENTO")));
    return texto;
  }
  // The thermal DANFE as the printer gets it (its ESC/POS bytes): every raster image in it
  // decoded to a picture, and the QR code read back from them.
  void esperaDanfeTermico(const FiscalDocumentoModel& d, const QString& qrDoXml) {
    const QString texto = FiscalDanfeService::instance().formatarDanfeNfceTermico(
        d, *EmpresaRepository(db_).getEmpresaPrincipal(),
        FiscalConfigRepository(db_).getPorEmpresaId(QStringLiteral("empresa-principal")), false);
    const QByteArray bytes = ImpressaoService::_gerarBytesEscPos(texto, true, false);
    const QByteArray gsV0("\x1d\x76\x30", 3);  // GS v 0: a raster image follows
    QStringList lidos;
    int imagens = 0;
    for (qsizetype i = bytes.indexOf(gsV0); i >= 0; i = bytes.indexOf(gsV0, i + 1)) {
      const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes.at(k)); };
      if (i + 8 > bytes.size()) break;
      const int w = b(i + 4) + 256 * b(i + 5);
      const int h = b(i + 6) + 256 * b(i + 7);
      if (w <= 0 || h <= 0 || i + 8 + static_cast<qsizetype>(w) * h > bytes.size()) continue;
      QImage img(w * 8 + 40, h + 40, QImage::Format_Grayscale8);  // with a quiet zone around
      img.fill(255);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 8; ++x)
          if (b(i + 8 + static_cast<qsizetype>(y) * w + x / 8) & (0x80 >> (x % 8))) img.setPixel(x + 20, y + 20, 0);
      const QString arquivo = dir_.filePath(QStringLiteral("termico-%1.png").arg(++imagens));
      EXPECT_TRUE(img.save(arquivo));
      const QString lido = rodarOraculo(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--nodbus"),
                                                                    QStringLiteral("--raw"), arquivo})
                               .trimmed();
      if (!lido.isEmpty()) lidos << lido;
    }
    EXPECT_GE(imagens, 1) << "nenhuma imagem no DANFE térmico";
    EXPECT_EQ(lidos, QStringList{qrDoXml});
  }
  FiscalDocumentoModel documentoDa(const VendaModel& v) {
    return *FiscalDocumentoRepository(db_).obterPorVendaId(v.id);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
};

TEST_P(OraculosExternos, NfceAutorizadaSemEComConsumidorEEmContingencia) {
  struct Caso {
    const char* nome;
    std::optional<QString> cpf;
    bool contingencia;
  };
  const Caso casos[] = {{"sem consumidor", std::nullopt, false},
                        {"consumidor com CPF", QStringLiteral("123.456.789-09"), false},
                        {"contingência offline", std::nullopt, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.contingencia) servidor_->stop();
    const VendaModel v = registrarVenda(db_);
    OpcoesEmissaoNfce o;
    o.destinatarioCpfCnpj = c.cpf;
    const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v, o);
    ASSERT_EQ(r.codigo, c.contingencia ? "CONTINGENCIA" : "AUTORIZADA") << r.mensagem.toStdString();
    const FiscalDocumentoModel d = documentoDa(v);
    ASSERT_TRUE(d.xmlEnvio.has_value());
    esperaSchema(*d.xmlEnvio, QStringLiteral("nfe_v4.00.xsd"));
    esperaAssinatura(*d.xmlEnvio, "infNFe");
    if (!c.contingencia) {
      ASSERT_TRUE(d.xmlAutorizado.has_value());
      esperaSchema(*d.xmlAutorizado, QStringLiteral("procNFe_v4.00.xsd"));
      esperaAssinatura(*d.xmlAutorizado, "infNFe");
    }
    esperaChave(d.chaveAcesso, c.contingencia ? QStringLiteral("9") : QStringLiteral("1"));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<qrCode>([^<]*)</qrCode>")).match(*d.xmlEnvio);
    ASSERT_TRUE(m.hasMatch());
    const QString qr = m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    EXPECT_EQ(d.qrcodeUrl.value_or(QString()).toStdString(), qr.toStdString());
    esperaHashQr(qr);
    // the consumer in the XML, in the record and on the DANFE, or in none of them
    const QString dest = fiscal_teste::extrairElemento(*d.xmlEnvio, "dest");
    const QString danfe = esperaDanfePdf(d, qr);
    esperaDanfeTermico(d, qr);
    if (c.cpf) {
      EXPECT_TRUE(dest.contains(QStringLiteral("<CPF>12345678909</CPF>"))) << dest.toStdString();
      EXPECT_EQ(d.destinatarioCpfCnpj, "12345678909");
      EXPECT_TRUE(danfe.contains(QStringLiteral("123.456.789-09"))) << danfe.toStdString();
    } else {
      EXPECT_TRUE(dest.isEmpty());
      EXPECT_FALSE(d.destinatarioCpfCnpj.has_value());
    }
    if (c.contingencia) {
      EXPECT_TRUE(danfe.contains(QStringLiteral("CONTINGENCIA"))) << danfe.toStdString();
    }
  }
}

// A means the layout has no code for goes as 99 ("Outros") with its description in xPag, and
// the package's schema takes it.
TEST_P(OraculosExternos, OutrosMeiosLevamADescricaoEmXPag) {
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE formas_pagamento SET codigo_fiscal_sefaz = '99' WHERE tipo = 'DINHEIRO'"));
  }
  const VendaModel v = registrarVenda(db_);
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  ASSERT_EQ(r.codigo, "AUTORIZADA") << r.mensagem.toStdString();
  const FiscalDocumentoModel d = documentoDa(v);
  ASSERT_TRUE(d.xmlEnvio.has_value());
  const QString detPag = fiscal_teste::extrairElemento(*d.xmlEnvio, "detPag");
  EXPECT_TRUE(detPag.contains(QStringLiteral("<tPag>99</tPag><xPag>Dinheiro</xPag>"))) << detPag.toStdString();
  esperaSchema(*d.xmlEnvio, QStringLiteral("nfe_v4.00.xsd"));
}

// The cancellation event and the number voiding as the program sends them, read from the
// stand-in's requests and judged against the event schemas of the same package.
TEST_P(OraculosExternos, EventoDeCancelamentoEInutilizacaoComOsSchemasDoPacote) {
  const VendaModel v = registrarVenda(db_);
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(v).codigo, "AUTORIZADA");
  const FiscalDocumentoModel d = documentoDa(v);
  servidor_->script(
      caminho(ServicoSefaz::recepcaoEvento),
      SR::retEnvEvento(QStringLiteral("128"), QStringLiteral("Lote de evento processado"), QStringLiteral("135"),
                       QStringLiteral("Evento registrado e vinculado a NF-e"), d.chaveAcesso));
  servidor_->script(caminho(ServicoSefaz::inutilizacao),
                    SR::retInutNFe(QStringLiteral("102"), QStringLiteral("Inutilizacao de numero homologado")));
  const EmpresaModel empresa = *EmpresaRepository(db_).getEmpresaPrincipal();
  const EmpresaFiscalConfigModel config = *FiscalConfigRepository(db_).getPorEmpresaId(empresa.id);
  const auto certificado = FiscalDocumentService::certificadoDaEmissao(empresa.id, std::nullopt);
  ASSERT_TRUE(certificado.has_value());
  FiscalTransmissionService transmissao;
  transmissao.cancelarDocumentoCompleto(*certificado, d.chaveAcesso, empresa, config,
                                        QStringLiteral("Cliente desistiu da compra no caixa"), 65,
                                        d.protocoloAutorizacao.value_or(QString()));
  {
    // as the fiscal desk voids a range: inside the act of the voiding right
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_INUTILIZE")},
                                                 QStringLiteral("inutilizar numeração fiscal"));
    transmissao.inutilizarSequenciaCompleta(*certificado, empresa, config,
                                            QStringLiteral("Numeracao pulada por falha do sistema"), 65, 90, 90, 1);
  }
  QString evento, inutilizacao;
  for (const auto& p : servidor_->pedidos()) {
    if (p.path == caminho(ServicoSefaz::recepcaoEvento))
      evento = fiscal_teste::extrairElemento(QString::fromUtf8(p.body), "envEvento");
    if (p.path == caminho(ServicoSefaz::inutilizacao))
      inutilizacao = fiscal_teste::extrairElemento(QString::fromUtf8(p.body), "inutNFe");
  }
  ASSERT_FALSE(evento.isEmpty());
  ASSERT_FALSE(inutilizacao.isEmpty());
  // the package's cancellation schema takes digits only: a lettered key is judged, as the
  // authority does, by the generic event schema and its detEvento by the event's own
  const bool letras =
      DocumentNormalizer::normalizeCnpj(GetParam()).contains(QRegularExpression(QStringLiteral("[A-Z]")));
  esperaSchema(evento, letras ? QStringLiteral("envEvento_v1.00.xsd") : QStringLiteral("envEventoCancNFe_v1.00.xsd"));
  esperaSchema(fiscal_teste::extrairElemento(evento, "detEvento"), QStringLiteral("e110111_v1.00.xsd"));
  const auto proprio = XsdValidator::instance().validar(evento, TipoDocumentoFiscalXml::nfeCancelamento);
  EXPECT_TRUE(proprio.valido) << proprio.erros.join("; ").toStdString();
  esperaAssinatura(evento, "infEvento");
  EXPECT_TRUE(evento.contains(QStringLiteral("<CNPJ>") + DocumentNormalizer::normalizeCnpj(GetParam())));
  esperaSchema(inutilizacao, QStringLiteral("inutNFe_v4.00.xsd"));
  esperaAssinatura(inutilizacao, "infInut");
}

// The correction letter of an NF-e of this issuer as the program sends it: the package's CC-e
// schema for a key of digits, the generic event schema and the letter's own detEvento for a
// lettered one (as the authority judges it), and the signature.
TEST_P(OraculosExternos, CartaDeCorrecaoComOsSchemasDoPacote) {
  servidor_->responder(caminho(ServicoSefaz::recepcaoEvento, 55),
                       [](const SefazTestServer::Pedido& p) { return SR::retEnvEventoDoPedido(p); });
  const EmpresaModel empresa = *EmpresaRepository(db_).getEmpresaPrincipal();
  const EmpresaFiscalConfigModel config = *FiscalConfigRepository(db_).getPorEmpresaId(empresa.id);
  const auto certificado = FiscalDocumentService::certificadoDaEmissao(empresa.id, std::nullopt);
  ASSERT_TRUE(certificado.has_value());
  const QString chave =
      FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, QDateTime::currentDateTime(),
                                                QStringLiteral("55"), 321, QStringLiteral("1"), QStringLiteral("1"));
  const SefazEventoResultado r = FiscalTransmissionService().enviarCartaCorrecao(
      *certificado, chave, empresa, config, QStringLiteral("Endereço de entrega: Rua das Flores, 120."), 2);
  ASSERT_TRUE(r.sucesso) << r.cStat.toStdString() << " " << r.xMotivo.toStdString();
  QString evento;
  for (const auto& p : servidor_->pedidos())
    if (p.path == caminho(ServicoSefaz::recepcaoEvento, 55))
      evento = fiscal_teste::extrairElemento(QString::fromUtf8(p.body), "envEvento");
  ASSERT_FALSE(evento.isEmpty());
  const bool letras =
      DocumentNormalizer::normalizeCnpj(GetParam()).contains(QRegularExpression(QStringLiteral("[A-Z]")));
  esperaSchema(evento, letras ? QStringLiteral("envEvento_v1.00.xsd") : QStringLiteral("envCCe_v1.00.xsd"));
  esperaSchema(fiscal_teste::extrairElemento(evento, "detEvento"), QStringLiteral("e110110_v1.00.xsd"));
  esperaAssinatura(evento, "infEvento");
  EXPECT_TRUE(evento.contains(QStringLiteral("Id=\"ID110110") + chave + QStringLiteral("02\"")));
  ASSERT_TRUE(r.xmlProc.has_value());
  if (!letras) esperaSchema(*r.xmlProc, QStringLiteral("procCCeNFe_v1.00.xsd"));
}

INSTANTIATE_TEST_SUITE_P(Emitentes, OraculosExternos,
                         ::testing::Values(QStringLiteral("11222333000181"),
                                           QStringLiteral("12ABC34501DE") +
                                               DocumentNormalizer::cnpjCheckDigits(QStringLiteral("12ABC34501DE"))));

}  // namespace
