/*
 * Supplies the fiscal tests with two things: sample data whose parts agree with one another, and
 * outside judges for the XML built from it. Companies, items and recipients come together in
 * documento, which derives the access key from the fields it has just set. The XML made from such
 * a document usually goes through assinar, which inserts an empty signature and lets xmlsec1 fill
 * it, and then through errosXsd, which validates it with libxml2. Problems are mostly returned as
 * text, so callers have to look at the result. Signing keeps its certificates and working files in
 * one folder for the whole process.
 */
#include "core/fiscal/fiscal_xml_apoio.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <functional>
#include <stdexcept>

#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "test_paths.h"

namespace fiscal_teste {

namespace {
// Called by libxml2 for each validation error; destino is the QString that errosXsd registered, so
// messages add up there in the order they are found.
void juntarErro(void* destino, xmlErrorPtr erro) {
  auto* texto = static_cast<QString*>(destino);
  texto->append(QStringLiteral("linha %1: %2").arg(erro->line).arg(QString::fromUtf8(erro->message)));
}

// One PKCS#12 file per signer, made once per process.
QString pfxDeTeste(QTemporaryDir& pasta, const TestPfx& certificado) {
  // The paths outlive the call, so the folder passed in has to live as long; assinar hands over
  // its own static one.
  static QHash<QString, QString> caminhos;
  // Holder name and CNPJ together identify a signer, so two certificates that agree in both share
  // one file.
  const QString nome = certificado.commonName + QLatin1Char('|') + certificado.cnpjOtherName;
  if (!caminhos.contains(nome)) {
    // The cache size numbers the files: assinatura-0.pfx, then assinatura-1.pfx. Entries are not
    // removed, so a number is not used twice.
    const QString caminho = pasta.filePath(QStringLiteral("assinatura-%1.pfx").arg(caminhos.size()));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("pfx");
    // The file is flushed and closed when f leaves this block, before xmlsec1 is given its path.
    f.write(certificado.gerar());
    caminhos.insert(nome, caminho);
  }
  return caminhos.value(nome);
}
}  // namespace

// Any other package name throws, so a mistyped one can't look like a validation result.
QString pastaSchemas(const QString& pacote) {
  // the tests validate with the package the program ships, and with no copy of their own
  if (pacote != QLatin1String("PL_010_V1.30")) throw std::invalid_argument("pacote de schemas não instalado");
  // The macro is joined to the path at compile time, so the tests need the source tree in place
  // when they run.
  return QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfe/4.00");
}

// An empty result means valid. Failures on the way, such as an unreadable schema or malformed XML,
// give a text of their own, so they can't pass for success.
QString errosXsd(const QString& xml, const QString& pacote, const QString& arquivoXsd) {
  // Held in a named array because constData() points into it while the schema is parsed.
  const QByteArray caminho = (pastaSchemas(pacote) + QLatin1Char('/') + arquivoXsd).toUtf8();
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(caminho.constData());
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  // The parser context is needed just for the parse; the schema stands alone afterwards and is
  // freed at the end.
  xmlSchemaFreeParserCtxt(pctx);
  if (!schema) return QStringLiteral("schema ilegível: ") + QString::fromUtf8(caminho);
  QString erros;
  const QByteArray texto = xml.toUtf8();
  // The size goes in explicitly and in bytes, as accented letters take more than one in UTF-8.
  // XML_PARSE_NONET keeps the parser off the network.
  xmlDocPtr doc = xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (!doc) {
    erros = QStringLiteral("XML mal formado");
  } else {
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(vctx, juntarErro, &erros);
    // A non-zero result covers both invalid documents and internal errors. The fallback text
    // serves a failure that reported no message, which would otherwise return as valid.
    if (xmlSchemaValidateDoc(vctx, doc) != 0 && erros.isEmpty()) erros = QStringLiteral("inválido");
    // The validation context refers to the schema, so it goes first.
    xmlSchemaFreeValidCtxt(vctx);
    xmlFreeDoc(doc);
  }
  xmlSchemaFree(schema);
  return erros;
}

// Both tools run even if the first one fails, and their messages are joined, so one call shows
// schema and signature problems together.
QString falhasDoProtocolado(const QString& xml, const QString& caminhoXsd, const QString& idAtributo) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("protocolado.xml"));
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("arquivo temporário");
  f.write(xml.toUtf8());
  // Closed before the tools start, because buffered text would not be visible to another process.
  f.close();
  QString falhas;
  // The file name is added last, after the options each tool receives.
  const auto rodar = [&](const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos + QStringList{arquivo});
    const bool terminou = p.waitForFinished(30000);
    // A tool that can't start, overruns 30 seconds, crashes or exits with non-zero counts as a
    // failure. The program name opens the text, so the result is not empty even when the tool
    // printed nothing.
    if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      falhas +=
          programa + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  };
  rodar(QStringLiteral("xmllint"),
        {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"), caminhoXsd});
  // Without a DTD, xmlsec1 doesn't know which attribute is the identifier; this option tells it,
  // so that the signature's "#..." reference can be resolved.
  rodar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                    TestCertificates::caFile(), QStringLiteral("--id-attr:Id"), idAtributo});
  return falhas;
}

// Walks the tree depth first in document order. Malformed XML and an element that isn't found both
// give an empty string.
QString extrairElemento(const QString& xml, const char* elemento, int ordem) {
  const QByteArray texto = xml.toUtf8();
  xmlDocPtr doc = xmlReadMemory(texto.constData(), static_cast<int>(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  if (!doc) return {};
  xmlNodePtr achado = nullptr;
  // A std::function because the lambda calls itself and needs a name to do so.
  std::function<void(xmlNodePtr)> procurar = [&](xmlNodePtr no) {
    for (xmlNodePtr n = no; n && !achado; n = n->next) {
      // ordem drops only on a name match, since the conditions before it stop the evaluation. With
      // ordem 1 the first match compares 1 and lowers it to 0, and the second match compares 0 and
      // is taken. Names are compared without prefix.
      if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(elemento)) &&
          ordem-- == 0) {
        achado = n;
        return;
      }
      // Also descends into matches that were passed over, so nested elements of the same name
      // count.
      procurar(n->children);
    }
  };
  procurar(xmlDocGetRootElement(doc));
  QString resultado;
  if (achado) {
    xmlDocPtr novo = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // The recursive copy belongs to the new document and declares again a namespace inherited from
    // its ancestors. That lets the fragment be validated alone and both documents be freed
    // separately.
    xmlDocSetRootElement(novo, xmlDocCopyNode(achado, novo, 1));
    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(novo, &saida, &tamanho, "UTF-8");
    resultado = QString::fromUtf8(reinterpret_cast<const char*>(saida), tamanho);
    // The buffer was allocated by libxml2, so it is released with xmlFree after the QString has
    // copied it.
    xmlFree(saida);
    xmlFreeDoc(novo);
  }
  xmlFreeDoc(doc);
  return resultado;
}

// The empty DigestValue, SignatureValue and X509Certificate are the slots xmlsec1 fills. The
// enveloped-signature transform leaves the Signature out of the digest; without it, inserting the
// signature would change the very content being signed.
QString modeloAssinatura(const QString& id) {
  return QStringLiteral(
             "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
             "<Reference URI=\"#%1\"><Transforms>"
             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
             "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
             "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
             "<DigestValue/></Reference></SignedInfo><SignatureValue/>"
             "<KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>")
      .arg(id);
}

// Uses a default TestPfx; the work is done in the overload below.
QString assinar(const QString& xml, const char* elementoAssinado) { return assinar(xml, elementoAssinado, TestPfx{}); }

// The element to sign must carry the first Id attribute of the text, as that is the one the
// signature will refer to.
QString assinar(const QString& xml, const char* elementoAssinado, const TestPfx& certificado) {
  // Lives until the process ends, as the cached certificates do. Its input and output names are
  // reused, so calls must run one after the other.
  static QTemporaryDir pasta;
  const QString pfx = pfxDeTeste(pasta, certificado);
  // The 4 skips the characters of Id=" and lands on the first character of the value.
  const int inicioId = xml.indexOf(QStringLiteral("Id=\"")) + 4;
  const QString id = xml.mid(inicioId, xml.indexOf(QLatin1Char('"'), inicioId) - inicioId);
  const QString modelo = modeloAssinatura(id);
  // The last closing tag is the root's, so for <a><b></b></a> the signature goes between </b> and
  // </a>.
  const int fimRaiz = xml.lastIndexOf(QStringLiteral("</"));
  const QString comModelo = xml.left(fimRaiz) + modelo + xml.mid(fimRaiz);
  const QString entrada = pasta.filePath(QStringLiteral("entrada.xml"));
  const QString saida = pasta.filePath(QStringLiteral("saida.xml"));
  QFile f(entrada);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("entrada");
  f.write(comModelo.toUtf8());
  f.close();
  // Removes the output of an earlier call, which could otherwise be read back as if this run had
  // produced it.
  QFile::remove(saida);
  QProcess p;
  // The identifier attribute is given as namespace, colon and element name, so a wrong
  // elementoAssinado leaves the reference unresolved.
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), pfx, QStringLiteral("--pwd"), certificado.senha,
           QStringLiteral("--id-attr:Id"),
           QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + QString::fromLatin1(elementoAssinado),
           QStringLiteral("--output"), saida, entrada});
  p.waitForFinished(30000);
  // The error comes back in place of the XML, so callers check for a filled SignatureValue before
  // they trust the result.
  if (p.exitCode() != 0) return QStringLiteral("xmlsec1 falhou: ") + QString::fromUtf8(p.readAllStandardError());
  QFile r(saida);
  if (!r.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(r.readAll());
}

// The municipality code begins with the state code 35, which the builder insists on; change one
// and the other must follow. CEP and registration are punctuated, so documents built from this
// company also exercise the reduction to digits.
EmpresaModel empresaSimples() {
  EmpresaModel e =
      EmpresaModel::criar(QStringLiteral("emp-1"), QStringLiteral("11222333000181"),
                          QStringLiteral("MERCADO BOA VISTA LTDA"), QStringLiteral("SP"), QStringLiteral("35"));
  e.crt = QStringLiteral("1");
  e.nomeFantasia = QStringLiteral("Mercado Boa Vista");
  e.inscricaoEstadual = QStringLiteral("110.042.490.114");
  e.cep = QStringLiteral("01310-100");
  e.logradouro = QStringLiteral("Avenida Paulista");
  e.numero = QStringLiteral("1000");
  e.bairro = QStringLiteral("Bela Vista");
  e.cidade = QStringLiteral("São Paulo");
  e.codigoMunicipioIbge = QStringLiteral("3550308");
  e.telefone = QStringLiteral("(11) 3333-4444");
  return e;
}

// The same company with another tax regime. crt "3" is what documento looks at to choose the
// item's ICMS code.
EmpresaModel empresaNormal() {
  EmpresaModel e = empresaSimples();
  e.crt = QStringLiteral("3");
  e.regimeTributario = QStringLiteral("Regime Normal");
  return e;
}

// The token number has leading zeros here, while the QR code carries it as "1".
EmpresaFiscalConfigModel configuracao(AmbienteFiscal ambiente) {
  EmpresaFiscalConfigModel c = EmpresaFiscalConfigModel::padrao(QStringLiteral("emp-1"), QStringLiteral("SP"));
  c.ambiente = ambiente;
  c.cscNfce = QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8");
  c.cscIdToken = QStringLiteral("000001");
  return c;
}

// A fixed offset instead of the machine's zone, so the expected texts are the same wherever the
// tests run.
QDateTime dataEmissao() { return QDateTime(QDate(2026, 3, 9), QTime(14, 5, 9), Qt::OffsetFromUTC, -3 * 3600); }

// Two units at half the total: 1000 cents give 2 at 500. The division is of integers, so pass an
// even amount; 501 would give 250 a unit. The CST and the CSOSN share the one field cstIcms fills.
FiscalDocumentoItemModel item(const QString& cstIcms, qint64 valorCentavos) {
  FiscalDocumentoItemModel i;
  i.numeroItem = 1;
  i.codigoProduto = QStringLiteral("7891000");
  i.codigoBarrasGtin = QStringLiteral("7891000315507");
  i.descricao = QStringLiteral("CAFE TORRADO 500G");
  i.ncm = QStringLiteral("0901.21.00");
  i.cfop = QStringLiteral("5102");
  i.quantidadeComercial = 2;
  i.valorUnitarioComercialCentavos = valorCentavos / 2;
  i.valorTotalBrutoCentavos = valorCentavos;
  i.quantidadeTributavel = 2;
  i.valorUnitarioTributavelCentavos = valorCentavos / 2;
  i.csosnCstIcms = cstIcms;
  i.cstPis = QStringLiteral("49");
  i.cstCofins = QStringLiteral("49");
  return i;
}

// Date, series, number and emission type all go into the key. A test that changes one of them
// afterwards has to generate the key again.
FiscalDocumentoModel documento(const EmpresaModel& empresa, const QString& modelo, qint64 numero) {
  FiscalDocumentoModel d;
  d.id = QStringLiteral("doc-1");
  d.modelo = modelo;
  d.serie = QStringLiteral("1");
  d.numero = numero;
  d.ambiente = QStringLiteral("HOMOLOGACAO");
  d.dataEmissao = dataEmissao();
  d.naturezaOperacao = QStringLiteral("VENDA DE MERCADORIA");
  d.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, d.dataEmissao, modelo,
                                                            numero, d.serie, d.tipoEmissao);
  // "00" is a CST and "102" a CSOSN; the company's regime decides which family of codes is valid.
  d.itens << item(empresa.crt == QLatin1String("3") ? QStringLiteral("00") : QStringLiteral("102"));
  // Products, total and payment repeat the item's default of 1000 cents. Replacing the item with
  // one of another amount does not update them.
  d.valorProdutosCentavos = 1000;
  d.valorTotalCentavos = 1000;
  FiscalDocumentoPagamentoModel p;
  p.tPagSefaz = QStringLiteral("01");
  p.valorCentavos = 1000;
  d.pagamentos << p;
  return d;
}

// Fills recipient fields alone; the access key stays right, because it is built from the issuer.
// The municipality code starts with 33 for RJ, so a test that moves the recipient changes code and
// UF together.
void destinatarioEmpresaRj(FiscalDocumentoModel& doc, const QString& cnpj) {
  doc.destinatarioCpfCnpj = cnpj;
  doc.destinatarioNome = QStringLiteral("DISTRIBUIDORA CARIOCA S.A.");
  doc.destinatarioIndicadorIe = QStringLiteral("1");
  doc.destinatarioIe = QStringLiteral("86.124.525");
  doc.destinatarioLogradouro = QStringLiteral("Rua da Assembleia");
  doc.destinatarioNumero = QStringLiteral("10");
  doc.destinatarioBairro = QStringLiteral("Centro");
  doc.destinatarioCodigoMunicipio = QStringLiteral("3304557");
  doc.destinatarioMunicipio = QStringLiteral("Rio de Janeiro");
  doc.destinatarioUf = QStringLiteral("RJ");
  doc.destinatarioCep = QStringLiteral("20011-000");
  doc.destinatarioEmail = QStringLiteral("compras@carioca.com.br");
}

}  // namespace fiscal_teste
