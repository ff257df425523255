// One NFC-e built, signed and checked against the official schema, in process, and the same
// work with the signature made by one xmlsec1 process per document (the way of a child process
// per signature). The second reports how many times slower it is than the first, measured in the
// same run. Goal: under 2 ms per document in process, with the certificate already open. Then a
// sale's whole NFC-e emission, to the authority's stand-in, against those steps alone.
#include "comandos_sql.h"
#include "principal.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_certificates.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/produto_repository.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/vendas/vendas_repositorio.h"

namespace {

// gerarPfx locks the key store with this password, and the benchmarks and the xmlsec1 command line
// open it with the same one, so a change here reaches both sides at once.
const char* const kSenhaBench = "bench123";

// Fixture shared by the benchmarks in this file: the issuer, its settings, a five-item note and
// the key store, held as bytes and as a file. Benchmarks that need other values copy the models
// first. The one thing they write back is a timing, which a later benchmark reads as the base of
// its ratio.
struct AmbienteAssinatura {
  // Holds the key store file, the files exchanged with xmlsec1 and the SQLite files of the
  // emission paths. QTemporaryDir removes it with its contents when the fixture is destroyed at
  // the end of the process.
  QTemporaryDir dir;
  EmpresaModel empresa;
  EmpresaFiscalConfigModel config;
  FiscalDocumentoModel doc;
  QByteArray pfx;
  QString pfxArquivo;
  // Milliseconds per document, filled as the benchmarks run. Zero means not measured yet, and the
  // readers then leave their ratio out, so a run filtered to one benchmark does not divide by
  // zero.
  double emProcessoMs = 0;
  double tresPassos990Ms = 0;
  double tresPassos2Ms = 0;

  AmbienteAssinatura() {
    empresa = EmpresaModel::criar(QStringLiteral("emp-1"), QStringLiteral("11222333000181"),
                                  QStringLiteral("MERCADO BOA VISTA LTDA"), QStringLiteral("SP"), QStringLiteral("35"));
    empresa.crt = QStringLiteral("1");
    empresa.inscricaoEstadual = QStringLiteral("110.042.490.114");
    empresa.cep = QStringLiteral("01310-100");
    empresa.logradouro = QStringLiteral("Avenida Paulista");
    empresa.numero = QStringLiteral("1000");
    empresa.bairro = QStringLiteral("Bela Vista");
    empresa.cidade = QStringLiteral("São Paulo");
    empresa.codigoMunicipioIbge = QStringLiteral("3550308");
    config = EmpresaFiscalConfigModel::padrao(QStringLiteral("emp-1"), QStringLiteral("SP"));
    config.ambiente = AmbienteFiscal::homologacao;
    config.cscNfce = QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8");
    config.cscIdToken = QStringLiteral("000001");

    doc.id = QStringLiteral("doc-1");
    doc.modelo = QStringLiteral("65");
    doc.serie = QStringLiteral("1");
    doc.numero = 4567;
    doc.ambiente = QStringLiteral("HOMOLOGACAO");
    // A fixed date with a fixed offset, so the note does not depend on the machine's clock or time
    // zone. The offset is in seconds: -3 * 3600 = -10800, which puts 14:05:09 local at 17:05:09
    // UTC.
    doc.dataEmissao = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 9), Qt::OffsetFromUTC, -3 * 3600);
    doc.naturezaOperacao = QStringLiteral("VENDA DE MERCADORIA");
    // The key is computed from the issuer's CNPJ and state code and from the note's date, model,
    // number and series, so it comes after they are set. Changing one of them later without
    // computing the key again would leave the two in disagreement.
    doc.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, doc.dataEmissao,
                                                                doc.modelo, doc.numero, doc.serie, doc.tipoEmissao);
    // Each item is 2 units at 500 centavos, 1000 in total, and the taxable quantity and price
    // repeat the commercial ones. The product codes run from 7891001 to 7891005.
    for (int n = 1; n <= 5; ++n) {
      FiscalDocumentoItemModel i;
      i.numeroItem = n;
      i.codigoProduto = QStringLiteral("789100%1").arg(n);
      i.descricao = QStringLiteral("PRODUTO %1").arg(n);
      i.ncm = QStringLiteral("0901.21.00");
      i.cfop = QStringLiteral("5102");
      i.quantidadeComercial = 2;
      i.valorUnitarioComercialCentavos = 500;
      i.valorTotalBrutoCentavos = 1000;
      i.quantidadeTributavel = 2;
      i.valorUnitarioTributavelCentavos = 500;
      i.csosnCstIcms = QStringLiteral("102");
      i.cstPis = QStringLiteral("49");
      i.cstCofins = QStringLiteral("49");
      doc.itens << i;
    }
    // Written by hand from the loop above: 5 items of 1000 centavos make 5000, and the single
    // payment below covers it exactly. Another item count or price means changing all three
    // amounts.
    doc.valorProdutosCentavos = 5000;
    doc.valorTotalCentavos = 5000;
    FiscalDocumentoPagamentoModel p;
    p.tPagSefaz = QStringLiteral("01");
    p.valorCentavos = 5000;
    doc.pagamentos << p;

    pfx = gerarPfx();
    pfxArquivo = dir.filePath(QStringLiteral("a1.pfx"));
    // xmlsec1 takes its key store from a path, while the in-process benchmarks use the bytes in
    // pfx. The QFile is closed, and so flushed, when the constructor ends, before a child process
    // can read it. If the open throws, the static fixture stays unbuilt and the next call tries
    // again.
    QFile f(pfxArquivo);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("pfx");
    f.write(pfx);
    // The schema folder is set through a static call, not on an instance, so validation in this
    // file relies on the fixture having been built. The benchmarks here fetch it before they
    // validate. The macro has to be a string literal, since it is joined to the path at compile
    // time.
    XsdValidator::definirPastasSchemas(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfe/4.00"), {});
  }

  // Makes a self-signed RSA certificate and returns it with its key as PKCS#12 bytes.
  // PKCS12_create takes no ownership of the key or the certificate, so all three objects are freed
  // here, after the bytes have been copied out.
  static QByteArray gerarPfx() {
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // The version field of X.509 counts from zero, so 2 stands for version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Both limits are seconds relative to now: one day back, so that the certificate is already
    // valid when used, and 365 * 86400 = 31,536,000 seconds ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 86400);
    X509_set_pubkey(cert, chave);
    // This is a pointer into the certificate, not a copy: adding an entry changes the subject in
    // place, and the name must not be freed on its own. Using the same name as issuer below is
    // what makes the certificate self-issued.
    X509_NAME* nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("MERCADO BOA VISTA LTDA:11222333000181"), -1, -1,
                               0);
    X509_set_issuer_name(cert, nome);
    // The signature covers the fields set above, so it has to come after the last of them.
    X509_sign(cert, chave, EVP_sha256());
    // The trailing zeros leave the encryption algorithms, the iteration counts and the key type at
    // OpenSSL's defaults. Those iteration counts are a large part of what opening the file costs.
    PKCS12* p12 = PKCS12_create(kSenhaBench, "bench", chave, cert, nullptr, 0, 0, 0, 0, 0);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PKCS12 allocates the buffer itself and returns its length. The
    // content is binary and may hold zero bytes, so the QByteArray is built with that length, and
    // the buffer goes back through OPENSSL_free.
    const int n = i2d_PKCS12(p12, &der);
    QByteArray out(reinterpret_cast<const char*>(der), n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(chave);
    return out;
  }
};

// Built on the first call, which the benchmarks make ahead of their timed loops, so generating the
// RSA key is not charged to a document. The reference is mutable because the timings are stored
// through it.
AmbienteAssinatura& ambienteAssinatura() {
  static AmbienteAssinatura a;
  return a;
}

// The signature template xmlsec1 fills in, the last child of the NFe.
QString comModelo(const QString& xml, const QString& id) {
  // DigestValue, SignatureValue and X509Certificate are left empty for the tool to fill. The
  // Reference has to name the Id of the signed element, so for an access key K the caller passes
  // NFeK and the URI becomes #NFeK.
  const QString modelo = QStringLiteral(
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
  // Splits the text at the last closing tag and puts the template in between. For <NFe>x</NFe> the
  // position is 6, so the result is <NFe>x, the template, then </NFe>.
  const qsizetype fim = xml.lastIndexOf(QStringLiteral("</NFe>"));
  return xml.left(fim) + modelo + xml.mid(fim);
}

// Each iteration goes through build, sign and check, and an invalid document stops the run, so the
// figure counts only notes that pass the schema. The average is left in emProcessoMs for the
// xmlsec1 and stored-record benchmarks, which makes this one a condition for their ratios.
void BM_NfceConstruirAssinarValidarEmProcesso(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  const QString id = QStringLiteral("NFe") + a.doc.chaveAcesso;
  int iteracoes = 0;
  // The clock starts before the certificate is opened, so ms_por_documento carries one opening
  // spread over the iterations: 50 ms over 1000 documents would add 0.05 ms to each. The library's
  // own time covers just the loop and leaves it out.
  const auto t0 = std::chrono::steady_clock::now();
  const CertificadoAssinatura cert = CertificadoAssinatura::abrirPkcs12(a.pfx, QString::fromLatin1(kSenhaBench));
  for (auto _ : state) {
    const QString xml = FiscalXmlBuilder::instance().construirXml(a.doc, a.empresa, a.config);
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(cert, id, xml);
    const XsdValidationResult r = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::nfce65);
    if (!r.valido) {
      // Returning here skips the assignment to emProcessoMs, so a failed run does not leave a new
      // base for the later ratios.
      state.SkipWithError(r.erros.join(QStringLiteral("; ")).toUtf8().constData());
      return;
    }
    ++iteracoes;
  }
  // max(1, iteracoes) keeps the division defined when the loop did not count a document. The
  // library may call the function several times while it looks for an iteration count; each call
  // overwrites the value, and the last one stays.
  a.emProcessoMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / std::max(1, iteracoes);
  state.counters["ms_por_documento"] = a.emProcessoMs;
}

// Same build and same schema check as the in-process benchmark, with the signature made outside.
// Writing the input, starting the process and reading the output back are part of the cost being
// compared, so they stay inside the timed loop.
void BM_NfceAssinadaPorUmProcessoXmlsec1(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  const QString id = QStringLiteral("NFe") + a.doc.chaveAcesso;
  const QString entrada = a.dir.filePath(QStringLiteral("entrada.xml"));
  const QString saida = a.dir.filePath(QStringLiteral("saida.xml"));
  int iteracoes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const QString xml = FiscalXmlBuilder::instance().construirXml(a.doc, a.empresa, a.config);
    QFile f(entrada);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      state.SkipWithError("entrada");
      return;
    }
    f.write(comModelo(xml, id).toUtf8());
    // The write is buffered, so the file is closed before the child starts; otherwise xmlsec1
    // could read an incomplete document.
    f.close();
    QProcess p;
    // --id-attr tells xmlsec1 that Id on infNFe is an identifier. The document carries no DTD that
    // says so, and without it the #NFe reference would not resolve. The arguments go as a list
    // with no shell in between, so paths with spaces need no quoting.
    p.start(QStringLiteral("xmlsec1"),
            {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), a.pfxArquivo, QStringLiteral("--pwd"),
             QString::fromLatin1(kSenhaBench), QStringLiteral("--id-attr:Id"),
             QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), QStringLiteral("--output"), saida, entrada});
    // waitForFinished is false both when the program could not be started and when 30 seconds
    // pass, so a machine without xmlsec1 gets a skipped benchmark. The exit code is looked at only
    // once the process has finished.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
      state.SkipWithError("xmlsec1");
      return;
    }
    QFile r(saida);
    if (!r.open(QIODevice::ReadOnly)) {
      state.SkipWithError("saida");
      return;
    }
    const XsdValidationResult v =
        XsdValidator::instance().validar(QString::fromUtf8(r.readAll()), TipoDocumentoFiscalXml::nfce65);
    if (!v.valido) {
      state.SkipWithError(v.erros.join(QStringLiteral("; ")).toUtf8().constData());
      return;
    }
    ++iteracoes;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / std::max(1, iteracoes);
  state.counters["ms_por_documento"] = ms;
  // For example, 30 ms here against 1.5 ms in process is reported as 20. The counter is left out
  // when the in-process benchmark has no figure in this run.
  if (a.emProcessoMs > 0) state.counters["vezes_o_em_processo"] = ms / a.emProcessoMs;
}

// The three steps of the first figure, each alone.
void BM_NfcePassoConstruir(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  // DoNotOptimize keeps the compiler from dropping a result that nobody reads. The three step
  // benchmarks use the same note as the first one, so their times can be set beside its figure.
  for (auto _ : state) benchmark::DoNotOptimize(FiscalXmlBuilder::instance().construirXml(a.doc, a.empresa, a.config));
}

void BM_NfcePassoAssinar(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  const CertificadoAssinatura cert = CertificadoAssinatura::abrirPkcs12(a.pfx, QString::fromLatin1(kSenhaBench));
  // Built once, outside the loop, so that only the signature is timed. The text is const, and each
  // iteration therefore signs the same unsigned document, not the result of the one before.
  const QString xml = FiscalXmlBuilder::instance().construirXml(a.doc, a.empresa, a.config);
  const QString id = QStringLiteral("NFe") + a.doc.chaveAcesso;
  for (auto _ : state) benchmark::DoNotOptimize(FiscalSignerService::instance().assinarElementoXml(cert, id, xml));
}

void BM_NfcePassoValidar(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  const CertificadoAssinatura cert = CertificadoAssinatura::abrirPkcs12(a.pfx, QString::fromLatin1(kSenhaBench));
  // Building and signing happen once here, so the loop below times the schema check alone, on a
  // document that already has its signature.
  const QString assinado = FiscalSignerService::instance().assinarElementoXml(
      cert, QStringLiteral("NFe") + a.doc.chaveAcesso,
      FiscalXmlBuilder::instance().construirXml(a.doc, a.empresa, a.config));
  for (auto _ : state) {
    benchmark::DoNotOptimize(XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::nfce65));
  }
}

// The same work as the emission path signs: through the company's stored certificate record (its
// password kept encrypted), which is opened once per session. Reports how many times the first
// figure it takes; goal: within 2.
void BM_NfcePeloRegistroDoCertificado(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  // Set before the password is encrypted and left unchanged while the record is in use, so
  // encrypting and signing happen under the same passphrase.
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-do-bench-desta-instalacao"));
  EmpresaCertificadoDigitalModel registro;
  registro.empresaId = a.empresa.id;
  registro.certificadoBlob = a.pfx;
  // cifrarSenha returns the ciphertext and its nonce together, and tie spreads them over the two
  // fields of the record. Both are needed to get the password back, so they have to be stored as a
  // pair.
  std::tie(registro.senhaCriptografada, registro.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(QString::fromLatin1(kSenhaBench));
  int iteracoes = 0;
  // Encrypting the password is over before the clock starts. Opening the certificate is not: the
  // record holds only the file's bytes and the encrypted password, so the signer opens it inside
  // the loop.
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const QString xml = FiscalXmlBuilder::instance().construirXml(a.doc, a.empresa, a.config);
    const QString assinado = FiscalSignerService::instance().assinarDocumentoNfe(registro, a.doc.chaveAcesso, xml);
    const XsdValidationResult r = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::nfce65);
    if (!r.valido) {
      state.SkipWithError(r.erros.join(QStringLiteral("; ")).toUtf8().constData());
      return;
    }
    ++iteracoes;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / std::max(1, iteracoes);
  state.counters["ms_por_documento"] = ms;
  if (a.emProcessoMs > 0) state.counters["vezes_o_em_processo"] = ms / a.emProcessoMs;
}

// An NFC-e of `quantos` items; 990 is the layout's largest.
FiscalDocumentoModel nfceComItens(const FiscalDocumentoModel& base, int quantos) {
  // Copies the base note and repeats its first item, so the base must have at least one item and
  // one payment. The access key and number stay those of the base: the key is not computed from
  // items or totals.
  FiscalDocumentoModel grande = base;
  grande.itens.clear();
  for (int n = 1; n <= quantos; ++n) {
    FiscalDocumentoItemModel i = base.itens.first();
    i.id.clear();  // each item its own row
    i.numeroItem = n;
    i.codigoProduto = QStringLiteral("789%1").arg(n);
    grande.itens << i;
  }
  // Relies on the base item being worth 1000 centavos: 990 items give 990,000 and 2 items give
  // 2,000. The payment follows the total, so the note stays balanced.
  grande.valorProdutosCentavos = grande.valorTotalCentavos = quantos * 1000;
  grande.pagamentos.first().valorCentavos = grande.valorTotalCentavos;
  return grande;
}

// The NFC-e built, signed and checked: the three steps alone.
void tresPassos(benchmark::State& state, int quantos, double& msPorDocumento) {
  AmbienteAssinatura& a = ambienteAssinatura();
  const FiscalDocumentoModel grande = nfceComItens(a.doc, quantos);
  // Opened before t0, unlike in the first benchmark, so this figure holds the three steps and
  // nothing of the certificate's opening.
  const CertificadoAssinatura cert = CertificadoAssinatura::abrirPkcs12(a.pfx, QString::fromLatin1(kSenhaBench));
  const QString id = QStringLiteral("NFe") + grande.chaveAcesso;
  int iteracoes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const QString xml = FiscalXmlBuilder::instance().construirXml(grande, a.empresa, a.config);
    const QString assinado = FiscalSignerService::instance().assinarElementoXml(cert, id, xml);
    const XsdValidationResult r = XsdValidator::instance().validar(assinado, TipoDocumentoFiscalXml::nfce65);
    if (!r.valido) {
      state.SkipWithError(r.erros.join(QStringLiteral("; ")).toUtf8().constData());
      return;
    }
    ++iteracoes;
  }
  // msPorDocumento refers to a field of the fixture, so the figure outlives this call and is there
  // for the path benchmarks. An invalid document returns earlier and leaves the field as it was.
  msPorDocumento =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / std::max(1, iteracoes);
  state.counters["ms_por_documento"] = msPorDocumento;
}

// The field goes in by reference and is filled here. The path benchmarks of the same size take it
// by value when they run, so this one has to run before them.
void BM_Nfce990Itens(benchmark::State& state) { tresPassos(state, 990, ambienteAssinatura().tresPassos990Ms); }
void BM_Nfce2Itens(benchmark::State& state) { tresPassos(state, 2, ambienteAssinatura().tresPassos2Ms); }

// The same NFC-e through the emission path up to the send: the company, its settings and its
// stored certificate read from the database, the XML built, checked, signed and checked again,
// the QR code made and the signed document saved. Goal for 990 items: under 150 ms; reports how
// many times the three steps alone it takes.
void peloCaminhoDeEmissao(benchmark::State& state, int quantos, double tresPassosMs) {
  AmbienteAssinatura& a = ambienteAssinatura();
  // the process's own database, as the emission reads it
  DatabaseHelper::instance().setDatabaseFilePathForTests(a.dir.filePath(QStringLiteral("emissao.db")));
  // The helper is shared by the whole process, so the path is set before the database is asked
  // for. The close at the end of the function lets the next benchmark point it at another file.
  const std::shared_ptr<Database> db = DatabaseHelper::instance().database();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-do-bench-desta-instalacao"));
  // An optional, so that the system scope can be ended by reset before the loop. The preparation
  // runs under it, while the measured call runs only under the act granted inside the loop.
  std::optional<EscopoDeOperacao> preparo(EscopoDeOperacao::sistema(QStringLiteral("preparo do bench")));
  // the file's own company, with the issuer's data
  EmpresaModel empresa = a.empresa;
  // The file may hold a company already, if only because the library can call this function more
  // than once on the same file. The oldest row is then reused and its id adopted, so that the
  // settings, the certificate and the note all point to the same company.
  const DbRows linhas = db->rawQuery(QStringLiteral("SELECT id FROM empresa ORDER BY criado_em LIMIT 1"));
  if (linhas.isEmpty()) {
    db->insert(QStringLiteral("empresa"), empresa.toMap());
  } else {
    empresa.id = linhas.first().value(QStringLiteral("id")).toString();
    QVariantMap m = empresa.toMap();
    // The id is taken out of the map so that the update rewrites the issuer's data and leaves the
    // key, which other rows refer to, alone.
    m.remove(QStringLiteral("id"));
    db->update(QStringLiteral("empresa"), m, QStringLiteral("id = ?"), {empresa.id});
  }
  EmpresaFiscalConfigModel config = a.config;
  config.empresaId = empresa.id;
  config.emitirNfce = true;
  FiscalConfigRepository(db).salvar(config);
  EmpresaCertificadoDigitalModel registro;
  registro.empresaId = empresa.id;
  registro.nomeArquivo = QStringLiteral("a1.pfx");
  registro.certificadoBlob = a.pfx;
  // Shorter than the 365 days the certificate itself is given, so the recorded expiry falls within
  // its real validity.
  registro.dataValidade = QDateTime::currentDateTime().addDays(300);
  registro.status = QStringLiteral("VALIDO");
  std::tie(registro.senhaCriptografada, registro.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(QString::fromLatin1(kSenhaBench));
  FiscalConfigService::instance().salvarCertificadoDigital(registro);
  FiscalDocumentoModel grande = nfceComItens(a.doc, quantos);
  grande.empresaId = empresa.id;
  // The note is stored once, before the clock, and replaced by what the repository returns. Its id
  // is used after the loop to read the note back.
  grande = FiscalDocumentoRepository(db).salvarDocumento(grande);
  preparo.reset();
  int iteracoes = 0;
  // Adds up the emission calls alone. The test for a signature inside the loop falls outside this
  // sum, though the library's own time includes it.
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    DocumentoAssinado r;
    try {
      // the act the counter grants for the emission
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_NFCE_EMIT")});
      // The scope above lives until the end of the try block, so each iteration is granted its act
      // anew and nothing after the block runs under it. That is why r is declared outside.
      r = FiscalDocumentService::instance().gerarEAssinarXml(grande);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    total += std::chrono::steady_clock::now() - t0;
    if (!r.xmlAssinado.contains(QLatin1String("<SignatureValue>"))) {
      state.SkipWithError("sem assinatura");
      return;
    }
    ++iteracoes;
  }
  const double ms = std::chrono::duration<double, std::milli>(total).count() / std::max(1, iteracoes);
  state.counters["ms_por_documento"] = ms;
  if (tresPassosMs > 0) state.counters["vezes_os_tres_passos"] = ms / tresPassosMs;
  // what the path saved is the signed document, read back
  const auto salvo = FiscalDocumentoRepository(db).obterPorId(grande.id);
  // Reads the note back outside the timing and demands the sent XML and the full item count, so a
  // fast run that did not save its document is reported as an error.
  if (!salvo || !salvo->xmlEnvio || salvo->itens.size() != quantos) state.SkipWithError("documento não gravado");
  DatabaseHelper::instance().close();
}

void BM_Nfce990ItensPeloCaminhoDeEmissao(benchmark::State& state) {
  peloCaminhoDeEmissao(state, 990, ambienteAssinatura().tresPassos990Ms);
}
void BM_Nfce2ItensPeloCaminhoDeEmissao(benchmark::State& state) {
  peloCaminhoDeEmissao(state, 2, ambienteAssinatura().tresPassos2Ms);
}

// A finalised cash sale of `quantos` lines, one product each, as the counter records it.
VendaModel vendaDeItens(const std::shared_ptr<Database>& db, int quantos) {
  // The ids prod-1, prod-2 and so on, and caixa-bench, must match the rows that
  // peloCaminhoCompleto inserts first. The sale goes through finalizarVenda, so it is stored
  // before its note is emitted.
  VendaModel v;
  for (int n = 1; n <= quantos; ++n) {
    VendaItemModel i;
    i.produtoId = QStringLiteral("prod-%1").arg(n);
    i.codigoProduto = i.produtoId;
    i.descricaoProduto = QStringLiteral("PRODUTO %1").arg(n);
    i.quantidade = 2;
    i.precoUnitarioCentavos = 500;
    i.totalCentavos = 1000;
    v.itens << i;
  }
  // 1000 is the line total above, 2 units at 500 centavos. The LL makes the product 64 bits wide.
  // The amount received equals the total, so the sale has no change to give.
  v.subtotalCentavos = v.totalCentavos = 1000LL * quantos;
  v.valorRecebidoCentavos = v.totalCentavos;
  v.caixaId = QStringLiteral("caixa-bench");
  v.clienteNome = QStringLiteral("Consumidor Final");
  v.formaPagamento = QStringLiteral("Dinheiro");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = v.totalCentavos;
  din.valorRecebidoCentavos = v.totalCentavos;
  v.pagamentos = {din};
  // the act the counter grants for each sale
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
  return novoVendaRepository(db).finalizarVenda(v, true);
}

// The whole emission of a sale's NFC-e as the counter calls it after the sale: the company, its
// settings and certificate read, the number reserved, the document made from the sale and stored,
// the XML built, checked, signed and checked again, the QR code, the send to the authority (its
// stand-in on 127.0.0.1) and the authorisation recorded. Reports the whole call against the three
// steps alone (goal for 990 items: within 1.3 times), both those of the reference note and those
// of the note the path made, and the path's own work before the send beyond those steps (goal for
// a small note: under 3 ms), each from the same run.
void peloCaminhoCompleto(benchmark::State& state, int quantos, double tresPassosMs) {
  AmbienteAssinatura& a = ambienteAssinatura();
  // One file for each size, so the 990-item and the 2-item benchmarks do not share products, sales
  // or notes.
  DatabaseHelper::instance().setDatabaseFilePathForTests(a.dir.filePath(QStringLiteral("completo-%1.db").arg(quantos)));
  const std::shared_ptr<Database> db = DatabaseHelper::instance().database();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-do-bench-desta-instalacao"));
  // Started before the settings are written, because its host is what they will hold.
  SefazTestServer sefaz;
  sefaz.start();
  std::optional<EscopoDeOperacao> preparo(EscopoDeOperacao::sistema(QStringLiteral("preparo do bench")));
  EmpresaModel empresa = a.empresa;
  const DbRows linhas = db->rawQuery(QStringLiteral("SELECT id FROM empresa ORDER BY criado_em LIMIT 1"));
  if (linhas.isEmpty()) {
    db->insert(QStringLiteral("empresa"), empresa.toMap());
  } else {
    empresa.id = linhas.first().value(QStringLiteral("id")).toString();
    QVariantMap m = empresa.toMap();
    m.remove(QStringLiteral("id"));
    db->update(QStringLiteral("empresa"), m, QStringLiteral("id = ?"), {empresa.id});
  }
  // The sale is paid in cash by name, so the cash form of payment gets its fiscal code, the same
  // 01 the reference note uses.
  db->rawUpdate(QStringLiteral("UPDATE formas_pagamento SET codigo_fiscal_sefaz = '01' WHERE tipo = 'DINHEIRO'"));
  // The branches take the company's state, city and municipality code, and have their own CNPJ and
  // state registration cleared, which leaves the company's as the only ones.
  db->rawUpdate(QStringLiteral("UPDATE filiais SET uf = ?, cidade = ?, codigo_municipio_ibge = ?, cnpj = NULL, "
                               "inscricao_estadual = NULL"),
                {empresa.uf, empresa.cidade.value_or(QString()), empresa.codigoMunicipioIbge.value_or(QString())});
  EmpresaFiscalConfigModel config = a.config;
  config.empresaId = empresa.id;
  config.emitirNfce = true;
  FiscalConfigRepository(db).salvar(config);
  // the stand-in's TLS trusts the test authority's client certificates
  EmpresaCertificadoDigitalModel registro;
  registro.empresaId = empresa.id;
  registro.nomeArquivo = QStringLiteral("a1.pfx");
  // A different certificate from the fixture's: this one is made for the same name and CNPJ by the
  // test certificates class and has its own password, so kSenhaBench does not open it.
  registro.certificadoBlob =
      TestCertificates::clientPkcs12Para(QStringLiteral("MERCADO BOA VISTA LTDA:") + empresa.cnpj);
  registro.cnpjCertificado = empresa.cnpj;
  registro.dataValidade = QDateTime::currentDateTime().addDays(300);
  registro.status = QStringLiteral("VALIDO");
  std::tie(registro.senhaCriptografada, registro.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(TestCertificates::instance().clientPkcs12Senha);
  FiscalConfigService::instance().salvarCertificadoDigital(registro);
  QVariantMap hosts;
  for (const QString& chave : SefazHosts::chavesConfiguracao()) hosts.insert(chave, sefaz.host());
  hosts.insert(SefazSoapService::kChaveCaBundle, TestCertificates::caFile());
  ConfiguracaoRepository(db).setAll(hosts);
  const QString caminho =
      QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::autorizacao, empresa.uf, SefazHosts::carregar(db))
               .url())
          .path();
  // Answers each request with a protocol derived from that request and status 100, the authorised
  // one. The loop below demands r.autorizado, so another status would end the benchmark.
  sefaz.responder(caminho, [](const SefazRespostas::Pedido& p) {
    return SefazRespostas::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
  });
  ProdutoRepository produtos(db, SyncOutboxPort::padrao());
  for (int n = 1; n <= quantos; ++n) {
    // A product that is already there is kept, because a second call on the same file would
    // otherwise insert the same id twice. The cash register below is handled the same way.
    if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = ?"),
                          {QStringLiteral("prod-%1").arg(n)})
            .value_or(0) > 0)
      continue;
    ProdutoModel p(QStringLiteral("prod-%1").arg(n), QStringLiteral("PRODUTO %1").arg(n), 250, 500,
                   QStringLiteral("prod-%1").arg(n));
    p.ncm = QStringLiteral("09012100");
    p.csosnCst = QStringLiteral("102");
    p.cstPis = QStringLiteral("49");
    p.cstCofins = QStringLiteral("49");
    p.estoque = 99999;  // the most an opening stock takes
    produtos.insert(p);
  }
  if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM caixas WHERE id = 'caixa-bench'")).value_or(0) == 0)
    db->insert(QStringLiteral("caixas"), {{QStringLiteral("id"), QStringLiteral("caixa-bench")},
                                          {QStringLiteral("data_abertura"), QStringLiteral("2026-01-01T08:00:00.000Z")},
                                          {QStringLiteral("status"), QStringLiteral("ABERTO")},
                                          {QStringLiteral("filial_id"), QStringLiteral("filial-matriz")}});
  preparo.reset();
  int iteracoes = 0;
  std::chrono::steady_clock::duration total{}, antesDoEnvio{};
  // The statement counter needs the raw SQLite handle, so the database has to be the SQLite class.
  const auto sqlite = std::dynamic_pointer_cast<SqliteDatabase>(db);
  if (!sqlite) {
    state.SkipWithError("a emissão não usa um arquivo SQLite");
    return;
  }
  // Created after the preparation, so the statements that insert products and settings do not
  // enter the count.
  bench::ComandosSql comandos(sqlite->handle());
  const std::chrono::nanoseconds substitutoAntes = sefaz.tempoAtendendo();
  const std::chrono::nanoseconds cpuSubstitutoAntes = sefaz.tempoDeCpu();
  std::optional<FiscalDocumentoModel> emitido;
  for (auto _ : state) {
    // Each iteration emits the note of a fresh sale. Making that sale is kept out of the library's
    // time here and out of the statement count on the next line; the two pauses are separate and
    // must be lifted together.
    state.PauseTiming();
    comandos.pausar(true);
    const VendaModel venda = vendaDeItens(db, quantos);
    comandos.pausar(false);
    state.ResumeTiming();
    std::chrono::steady_clock::time_point envio{};
    OpcoesEmissaoNfce opcoes;
    // Step 4 marks the start of the send, and its time splits the call in two. The callback holds
    // envio by reference; opcoes is declared after it and destroyed first, so the reference stays
    // good. The split depends on the service still reporting the send as step 4.
    opcoes.onProgressoFiscal = [&envio](int passo, const QString&) {
      if (passo == 4) envio = std::chrono::steady_clock::now();
    };
    const auto t0 = std::chrono::steady_clock::now();
    ResultadoEmissaoDocumentoFiscal r;
    try {
      const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_NFCE_EMIT")});
      r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(venda, opcoes);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    total += std::chrono::steady_clock::now() - t0;
    antesDoEnvio += envio - t0;
    // An authorised note with the wrong number of lines would make the time meaningless, so the
    // item count is checked as well. The service's own message becomes the error text.
    if (!r.autorizado || !r.documento || r.documento->itens.size() != quantos) {
      state.SkipWithError(r.mensagem.toUtf8().constData());
      return;
    }
    ++iteracoes;
    // The last note is kept so that its three steps can be timed alone after the loop.
    emitido = r.documento;
    comandos.fimDaRodada("peloCaminhoCompleto");
  }
  const auto cpuSubstituto = sefaz.tempoDeCpu() - cpuSubstitutoAntes;
  if (comandos.ligado()) state.counters["comandos"] = comandos.porRodada();
  const auto ms = [&](std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / std::max(1, iteracoes);
  };
  state.counters["ms_por_documento"] = ms(total);
  // the stand-in answers on the same core: its own time is the authority's, not the path's
  const auto substituto = sefaz.tempoAtendendo() - substitutoAntes;
  state.counters["ms_no_substituto"] = ms(substituto);
  state.counters["ms_ate_o_envio"] = ms(antesDoEnvio);
  // What remains after the split: with 12 ms in all and 3 ms before the send, 9 ms are counted
  // from the send on.
  state.counters["ms_do_envio_em_diante"] = ms(total - antesDoEnvio);
  if (tresPassosMs > 0) {
    state.counters["vezes_os_tres_passos"] = ms(total) / tresPassosMs;
    state.counters["vezes_sem_o_substituto"] =
        ms(total - std::chrono::duration_cast<std::chrono::steady_clock::duration>(substituto)) / tresPassosMs;
    state.counters["ms_proprios_ate_o_envio"] = ms(antesDoEnvio) - tresPassosMs;
  }
  // The three steps of the very note the path made, by the calls the path makes: its items carry
  // texts the reference above lacks, so each step takes longer here than there.
  state.counters["ms_cpu_do_substituto"] =
      ms(std::chrono::duration_cast<std::chrono::steady_clock::duration>(cpuSubstituto));
  // Empty when the loop did not complete a document. The company is read again from the database,
  // since the emission worked from the stored row and not from the fixture.
  if (emitido) {
    const auto empresaLida = EmpresaRepository(db).getPorId(emitido->empresaId);
    // The library's loop is over by now, so these rounds are timed by hand and averaged over
    // eight, which evens out a single slow one.
    constexpr int kRodadas = 8;
    const auto p0 = std::chrono::steady_clock::now();
    for (int i = 0; empresaLida && i < kRodadas; ++i) {
      // Uses the UTF-8 variants of build, sign and check, so the document stays a QByteArray
      // through all three. The record is the one whose certificate was saved for the emission.
      const QByteArray xml = FiscalXmlBuilder::instance().construirXmlUtf8(*emitido, *empresaLida, config);
      QString digest;
      const QByteArray assinado =
          FiscalSignerService::instance().assinarDocumentoNfeUtf8(registro, emitido->chaveAcesso, xml, &digest);
      if (!XsdValidator::instance().validarUtf8(assinado, TipoDocumentoFiscalXml::nfce65).valido) {
        state.SkipWithError("a nota do caminho não passou na conferência");
        return;
      }
    }
    const double passosMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count() / kRodadas;
    state.counters["ms_passos_da_propria_nota"] = passosMs;
    state.counters["vezes_os_passos_da_propria_nota"] = ms(total) / passosMs;
    // the stand-in's whole work (handshake, reading, answering) taken out: what is left is the
    // path's own, measured on one core with the authority beside it
    state.counters["vezes_os_passos_sem_o_substituto"] =
        ms(total - std::chrono::duration_cast<std::chrono::steady_clock::duration>(cpuSubstituto)) / passosMs;
  }
  sefaz.stop();
  DatabaseHelper::instance().close();
}

// The base figure is read when this benchmark runs, not when it is registered, so it holds what
// BM_Nfce990Itens left. If that one was filtered out, the base is zero and the ratios to it are
// omitted.
void BM_Nfce990ItensPeloCaminhoCompleto(benchmark::State& state) {
  peloCaminhoCompleto(state, 990, ambienteAssinatura().tresPassos990Ms);
}
void BM_Nfce2ItensPeloCaminhoCompleto(benchmark::State& state) {
  peloCaminhoCompleto(state, 2, ambienteAssinatura().tresPassos2Ms);
}

// Opening the A1 file (its key derivations), apart: a caller that opens it per document adds this.
void BM_AbrirCertificadoA1(benchmark::State& state) {
  AmbienteAssinatura& a = ambienteAssinatura();
  // The opened certificate is discarded in each iteration, so every pass derives the keys from the
  // password again.
  for (auto _ : state) {
    benchmark::DoNotOptimize(CertificadoAssinatura::abrirPkcs12(a.pfx, QString::fromLatin1(kSenhaBench)));
  }
}

}  // namespace

// The library runs benchmarks in the order they are registered, and that order matters here: this
// one gives the base for the xmlsec1 and stored-record ratios.
BENCHMARK(BM_NfceConstruirAssinarValidarEmProcesso)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfceAssinadaPorUmProcessoXmlsec1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfcePassoConstruir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfcePassoAssinar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfcePassoValidar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirCertificadoA1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NfcePeloRegistroDoCertificado)->Unit(benchmark::kMillisecond);
// Has to stay ahead of the two 990-item path benchmarks, which divide by its figure; BM_Nfce2Itens
// does the same for the two-item ones.
BENCHMARK(BM_Nfce990Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nfce990ItensPeloCaminhoDeEmissao)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nfce2Itens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nfce2ItensPeloCaminhoDeEmissao)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nfce990ItensPeloCaminhoCompleto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nfce2ItensPeloCaminhoCompleto)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::executar(argc, argv); }
