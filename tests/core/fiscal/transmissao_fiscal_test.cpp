// The authorisation of signed NF-e and NFC-e against the tax authority's stand-in, and what
// each answer leaves on the document, the sale, the reservation, the outbox and the fiscal audit.
#include "support/banco_modelo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_certificates.h"
#include "repositories/configuracao_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/ato_fiscal.h"
#include "services/fiscal/certificado_assinatura.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/preparo_do_teste.h"

using namespace fiscal_teste;
using R = SefazTestServer::Resposta;
namespace SR = SefazRespostas;

namespace transmissao_teste {

// Turns a QString into std::string so that a failed EXPECT_EQ prints readable text, and so that
// comparing with a char literal compares contents and not pointers.
std::string tx(const QString& t) { return t.toStdString(); }

// xmlsec1, trusting the stand-in's authority (which issued the company's certificate).
bool assinaturaConfere(const QString& xml, QString* saida = nullptr, const char* elementoComId = "infNFe") {
  // One folder serves all the calls in the process and is removed when the process ends. The file
  // name is fixed and truncated on each call, so a call overwrites the document of the one before
  // and two calls must not overlap.
  static QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("nfeProc.xml"));
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(xml.toUtf8());
  // Closing flushes what QFile still buffers. xmlsec1 opens the file by its path, and without this
  // it could read a cut document.
  f.close();
  QProcess p;
  // Without a DTD, xmlsec1 does not know that Id is an identifier, and the signature's reference
  // by "#" plus the id would find nothing. The option names the element with its namespace, so
  // elementoComId has to be the element that was signed: infNFe for a document, infEvento for an
  // event, infInut for a voiding.
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), TestCertificates::caFile(),
           QStringLiteral("--id-attr:Id"),
           QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + QString::fromLatin1(elementoComId), arquivo});
  p.waitForFinished(30000);
  if (saida) *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class TransmissaoFiscalTest : public ::testing::Test {
 protected:
  // The order matters: the server is started before its host is written to the settings, the
  // settings are stored before the hosts are loaded from them, and the service is built last, over
  // the database, clock and waits that the fixture keeps.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    // a fresh file each time a test starts over
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv-%1.db").arg(++arquivos_)));
    db_ = DatabaseHelper::instance().database();
    QVariantMap config{{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()}};
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    for (const QString& chave : SefazHosts::chavesConfiguracao()) config.insert(chave, servidor_->host());
    {
      // The object lives until the closing brace, so the direct writes of the preparation happen
      // under it and the calls to the service, made later, do not.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).setAll(config);
    }
    // Read back from the database and not from the map above, so that caminho resolves addresses
    // from the stored settings.
    hosts_ = SefazHosts::carregar(db_);

    empresa_ = empresaSimples();
    {
      const auto preparo = preparoDoTeste();
      // The company has to exist before a test stores documents and reservations that carry its
      // id. The state and its code, SP and 35, are the ones the tests later expect in requests and
      // in r.autorizador.
      db_->execute(QStringLiteral("INSERT INTO empresa (id, cnpj, razao_social, uf, codigo_uf_ibge, criado_em, "
                                  "atualizado_em) VALUES (?, ?, ?, 'SP', '35', 'x', 'x')"),
                   {empresa_.id, empresa_.cnpj, empresa_.razaoSocial});
    }
    const auto& c = TestCertificates::instance();
    certificado_.empresaId = empresa_.id;
    certificado_.nomeArquivo = QStringLiteral("empresa.pfx");
    certificado_.certificadoBlob = c.clientPkcs12;
    // The encrypted password and its nonce come out of one call and belong together; replacing
    // just one of them would leave a password that cannot be recovered.
    std::tie(certificado_.senhaCriptografada, certificado_.senhaNonce) =
        CriptografiaFiscalService::instance().cifrarSenha(c.clientPkcs12Senha);

    FiscalTransmissionService::Dependencias d;
    d.database = db_;
    d.outbox = &SyncOutboxPort::padrao();
    // The service gets a pointer to the fixture's clock, so each advance is seen at once. The
    // batch number checked in the first test is this clock in milliseconds.
    d.clock = &relogio_;
    // Takes the place of a real sleep: the wait is noted in esperas_ and the clock moves on by the
    // same amount. Three waits of 2000 ms thus cost no time, yet the clock shows 6000 ms more.
    d.esperar = [this](qint64 ms) {
      esperas_ << ms;
      relogio_.advanceMs(ms);
    };
    d.limiteSegundos = 2;
    servico_ = std::make_unique<FiscalTransmissionService>(d);
  }
  void TearDown() override {
    // The schema folders are set through a static call and would outlast the test. As a
    // consequence, a test that restarts the fixture must define them again before it validates.
    XsdValidator::definirPastasSchemas({}, {});
    servidor_.reset();
    servico_.reset();
    esperas_.clear();
    // The fixture's own handle is released before the helper closes the database, so nothing here
    // still holds it when the next SetUp switches to a new copy.
    db_.reset();
    DatabaseHelper::instance().close();
  }

  QString caminho(ServicoSefaz servico, int modelo = 65) const {
    return QUrl(SefazEndpointResolver::resolver(true, modelo, servico, QStringLiteral("SP"), hosts_).url()).path();
  }

  // A stored, signed document of a recorded sale whose number is reserved.
  QString preparar(const EmpresaModel& empresa, const QString& modelo = QStringLiteral("65"), qint64 numero = 4567,
                   const QString& tipoEmissao = QStringLiteral("1")) {
    FiscalDocumentoModel doc = documento(empresa, modelo, numero);
    doc.empresaId = empresa.id;
    // The sale's id comes from the number, for example venda-4567, and the reservation's is
    // res-4567. Preparing the same number twice in one database would repeat both ids.
    doc.vendaId = QStringLiteral("venda-%1").arg(numero);
    doc.tipoEmissao = tipoEmissao;
    if (modelo == QLatin1String("55")) destinatarioEmpresaRj(doc);
    // The key contains the model, number, series and emission type, so it is generated after those
    // are set, and before the XML is built and signed, because both carry it. Changing one of
    // those fields later would leave the key and the signature out of step with the document.
    doc.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, doc.dataEmissao,
                                                                modelo, numero, doc.serie, doc.tipoEmissao);
    const QString xml = FiscalXmlBuilder::instance().construirXml(doc, empresa, configuracao());
    const auto& c = TestCertificates::instance();
    assinado_ = FiscalSignerService::instance().assinarDocumentoNfe(
        CertificadoAssinatura::abrirPkcs12(c.clientPkcs12, c.clientPkcs12Senha), doc.chaveAcesso, xml);
    // The stored XML and the one passed to the service are the same string. The tests compare the
    // request body and the digest with assinado_, so it must not be formatted or rebuilt in
    // between.
    doc.xmlEnvio = assinado_;
    doc.statusFiscal = StatusDocumentoFiscal::assinado;
    {
      const auto preparo = preparoDoTeste();
      // The sale is stored before the document that refers to it. Its status_fiscal is not given
      // here, and tests read the table's own value, NAO_FISCAL, when an answer leaves the sale
      // alone.
      db_->execute(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos) "
                                  "VALUES (?, ?, '2026-03-09T14:05:00', 1000, 1000)"),
                   {*doc.vendaId, *doc.vendaId});
    }
    {
      const auto preparo = preparoDoTeste();
      // The status is left to the table, which makes it RESERVADO. The tests see it turn into
      // UTILIZADO once the number is spent.
      db_->execute(QStringLiteral("INSERT INTO fiscal_reserva_numero (id, empresa_id, ambiente, modelo, serie, numero, "
                                  "reservado_em) VALUES (?, ?, 'HOMOLOGACAO', ?, '1', ?, 'x')"),
                   {QStringLiteral("res-%1").arg(numero), empresa.id, modelo, numero});
    }
    {
      const auto preparo = preparoDoTeste();
      // Keeps the document as the repository returns it. The readers below look rows up by this
      // id, sale and number, so they follow the last document prepared.
      documento_ = FiscalDocumentoRepository(db_).salvarDocumento(doc);
    }
    return documento_.id;
  }

  // Sent as the emission and the fiscal desk send it: inside the act of the model's emission right.
  SefazTransmissaoResultado autorizar(const EmpresaModel& empresa) {
    // The right is chosen from the model of the document held in memory. The object must stay
    // alive during the call below; as a local it is destroyed after the return expression has been
    // evaluated.
    const auto ato = EscopoDeOperacao::concedido({AtoFiscal::direitoDeEmissao(documento_.modelo)},
                                                 QStringLiteral("transmitir documentos fiscais"));
    // Sends what the last preparar left in documento_ and assinado_, so that has to run first. The
    // row is not read again here: a second call in the same test starts from the same pair.
    return servico_->autorizarDocumentoFiscal(certificado_, documento_, empresa, configuracao(), assinado_);
  }
  SefazTransmissaoResultado autorizar() { return autorizar(empresa_); }

  // Reads the column named v of the first row, so queries must use that alias. A NULL and a row
  // that does not exist both come back as an empty string.
  QString valor(const QString& sql, const QVariantList& args = {}) const {
    return db_->rawQuery(sql, args).value(0).value(QStringLiteral("v")).toString();
  }
  // Returns -1 when the query gives no value, so that a failed count is not taken for a count of
  // zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) const {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  QString statusDocumento() const {
    return valor(QStringLiteral("SELECT status_fiscal AS v FROM fiscal_documento WHERE id = ?"), {documento_.id});
  }
  QString statusVenda() const {
    return valor(QStringLiteral("SELECT status_fiscal AS v FROM vendas WHERE id = ?"), {*documento_.vendaId});
  }
  // Searches by number alone, which is enough because each round has a fresh database holding the
  // one reservation made by preparar.
  QString statusReserva() const {
    return valor(QStringLiteral("SELECT status AS v FROM fiscal_reserva_numero WHERE numero = ?"), {documento_.numero});
  }
  qint64 outboxDoDocumento() const {
    return contar(
        QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento' AND entity_id = ?"),
        {documento_.id});
  }
  // Gives entries such as FISCAL_EMISSAO/SUCESSO in the order they were written. Tests compare the
  // whole list, so an extra audit row fails them just as an absent one does.
  QStringList auditoria() const {
    QStringList out;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT categoria, resultado FROM auditoria_fiscal WHERE "
                                                       "entidade_id = ? ORDER BY criado_em"),
                                        {documento_.id}))
      out << r.value(QStringLiteral("categoria")).toString() + QLatin1Char('/') +
                 r.value(QStringLiteral("resultado")).toString();
    return out;
  }

  // Stays the same through a manual TearDown and SetUp, which is why the database files inside it
  // need different names.
  QTemporaryDir dir_;
  // Incremented before use, so the first database is pdv-1.db and a restart within the test opens
  // pdv-2.db.
  int arquivos_ = 0;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  SefazHosts hosts_ = SefazHosts::padrao();
  // Equals 1773075909000 ms since the epoch, or 14:05:09 at offset -03:00. SetUp does not set it
  // back, so after a restart it continues from wherever the waits of the previous round left it.
  ManualClock relogio_{QDateTime(QDate(2026, 3, 9), QTime(17, 5, 9), Qt::UTC)};
  // The waits the service asked for, in milliseconds and in order. They are recorded by the
  // esperar function given to the service.
  QList<qint64> esperas_;
  std::unique_ptr<FiscalTransmissionService> servico_;
  EmpresaModel empresa_;
  EmpresaCertificadoDigitalModel certificado_;
  FiscalDocumentoModel documento_;
  // The signed XML exactly as it was sent, kept as the reference for the request body and for the
  // digest inside the protocol.
  QString assinado_;
};

}  // namespace transmissao_teste

using namespace transmissao_teste;

// Protocol 100 or 150: the document authorised with our signature and the authority's own
// protocol, which the official schema and xmlsec1 accept; the sale, the reservation, one
// outbox row and one audit row in the same outcome.
TEST_F(TransmissaoFiscalTest, AnAuthorisedDocumentKeepsOurSignatureAndTheAuthoritysProtocol) {
  for (const char* cStat : {"100", "150"}) {
    SCOPED_TRACE(cStat);
    // Each code gets a new database and a new server. Otherwise the second round would insert the
    // sale and the reservation again under the same ids and would count the requests of the first.
    TearDown();
    SetUp();
    preparar(empresa_);
    // The answer is computed from the request when it arrives, so the protocol can refer to the
    // document that was really sent.
    servidor_->responder(caminho(ServicoSefaz::autorizacao), [&](const SefazTestServer::Pedido& p) {
      return SR::protocoloDoPedido(p, QString::fromLatin1(cStat), QStringLiteral("Autorizado o uso da NF-e"));
    });
    const SefazTransmissaoResultado r = autorizar();
    ASSERT_TRUE(r.sucesso) << tx(r.xMotivo);
    EXPECT_EQ(tx(r.cStat), cStat);
    EXPECT_EQ(r.status, StatusDocumentoFiscal::autorizado);
    EXPECT_EQ(tx(r.protocolo.value_or("")), "135260000000123");
    EXPECT_EQ(tx(r.autorizador.value_or("")), "SP");
    ASSERT_TRUE(r.documento.has_value());
    EXPECT_EQ(r.documento->statusFiscal, StatusDocumentoFiscal::autorizado);

    // what went on the wire: one synchronous batch holding our signed NFe, no state header
    const auto pedidos = servidor_->pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(tx(pedidos.first().path), tx(caminho(ServicoSefaz::autorizacao)));
    // The authorisation request carries no state header, whereas the receipt, event, voiding and
    // status requests checked further down carry 35.
    EXPECT_TRUE(pedidos.first().cUF.isEmpty());
    // The clock stands at 17:05:09 UTC and nothing waits in this test, so both rounds produce the
    // same batch number.
    EXPECT_EQ(tx(SR::campoDoPedido(pedidos.first(), "idLote")), "1773075909000");
    EXPECT_EQ(tx(SR::campoDoPedido(pedidos.first(), "indSinc")), "1");
    // Compared byte for byte: a signed document that was parsed and written out again could change
    // enough to break its signature.
    EXPECT_TRUE(pedidos.first().body.contains(assinado_.toUtf8()));

    const QString xml =
        valor(QStringLiteral("SELECT xml_autorizado AS v FROM fiscal_documento WHERE id = ?"), {documento_.id});
    EXPECT_EQ(tx(xml), tx(r.xmlAutorizado.value_or("")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>%1</cStat>").arg(QLatin1String(cStat))));
    // Ties the protocol to this document: the digest the authority reports has to begin with the
    // one in our own signature.
    EXPECT_TRUE(xml.contains(QStringLiteral("<digVal>") + FiscalSignerService::extrairDigestValue(assinado_)));
    for (const char* pacote : {"PL_010_V1.30"}) {
      // Set inside the loop because the TearDown at the start of each round withdraws the folders.
      XsdValidator::definirPastasSchemas(pastaSchemas(QString::fromLatin1(pacote)), {});
      const XsdValidationResult v = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfce65);
      EXPECT_TRUE(v.valido) << pacote << ": " << tx(v.erros.join(" | "));
    }
    QString saida;
    // The stored document wraps our NFe and the protocol together, and the signature over infNFe
    // must still verify inside that wrapper.
    EXPECT_TRUE(assinaturaConfere(xml, &saida)) << tx(saida);

    EXPECT_EQ(tx(statusDocumento()), "AUTORIZADO");
    EXPECT_EQ(tx(statusVenda()), "AUTORIZADO");
    EXPECT_EQ(
        tx(valor(QStringLiteral("SELECT chave_acesso_fiscal AS v FROM vendas WHERE id = ?"), {*documento_.vendaId})),
        tx(documento_.chaveAcesso));
    EXPECT_EQ(tx(statusReserva()), "UTILIZADO");
    // A final outcome is queued for synchronisation exactly once; a second row would send the same
    // document twice.
    EXPECT_EQ(outboxDoDocumento(), 1);
    EXPECT_EQ(auditoria(), QStringList{QStringLiteral("FISCAL_EMISSAO/SUCESSO")});
  }
}

// A batch received for later ("103") is followed by its receipt; while the authority still
// processes ("105") the document is left for a query, with the waits on the clock.
TEST_F(TransmissaoFiscalTest, AReceivedBatchIsFollowedByItsReceipt) {
  preparar(empresa_);
  servidor_->script(caminho(ServicoSefaz::autorizacao),
                    SR::retEnviNFe(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"),
                                   QStringLiteral("351000012345678")));
  // This single scripted answer serves all three receipt queries of the first call: it stays in
  // force for its path until another one is set.
  servidor_->script(caminho(ServicoSefaz::retAutorizacao),
                    SR::retConsReciNFe(QStringLiteral("105"), QStringLiteral("Lote em processamento"),
                                       QStringLiteral("351000012345678")));
  const QDateTime inicio = relogio_.now();
  SefazTransmissaoResultado r = autorizar();
  EXPECT_FALSE(r.sucesso);
  // The result keeps the 103 of the batch and not the 105 of the receipt, and the database does
  // the same: the last thing settled is that the batch was received.
  EXPECT_EQ(tx(r.cStat), "103");
  EXPECT_EQ(tx(r.recibo.value_or("")), "351000012345678");
  EXPECT_EQ(r.status, StatusDocumentoFiscal::processamentoIndeterminado);
  // One wait comes with each receipt query: three of 2000 ms for three queries, after which the
  // service gives up and leaves the document pending.
  EXPECT_EQ(esperas_, (QList<qint64>{2000, 2000, 2000}));
  EXPECT_EQ(inicio.msecsTo(relogio_.now()), 6000);
  const auto pedidos = servidor_->pedidos();
  // One submission plus three receipt queries. The batch itself is not sent again while its
  // receipt is being followed.
  ASSERT_EQ(pedidos.size(), 4);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(tx(pedidos[i].path), tx(caminho(ServicoSefaz::retAutorizacao)));
    EXPECT_EQ(tx(pedidos[i].cUF), "35");
    EXPECT_EQ(tx(SR::campoDoPedido(pedidos[i], "nRec")), "351000012345678");
  }
  EXPECT_EQ(tx(statusDocumento()), "PROCESSAMENTO_INDETERMINADO");
  EXPECT_EQ(tx(valor(QStringLiteral("SELECT cstat AS v FROM fiscal_documento WHERE id = ?"), {documento_.id})), "103");
  EXPECT_EQ(auditoria(), QStringList{QStringLiteral("SEFAZ_PROCESSAMENTO/PENDENTE")});
  // An undecided document is not queued for synchronisation; its audit row says PENDENTE instead.
  EXPECT_EQ(outboxDoDocumento(), 0);

  // the receipt answering with the protocol settles it
  esperas_.clear();
  // Replaces the 105 set earlier. The receipt number is echoed from the request, while the key and
  // digest are those of the prepared document, so the protocol fits it.
  servidor_->responder(caminho(ServicoSefaz::retAutorizacao), [&](const SefazTestServer::Pedido& p) {
    return SR::retConsReciNFe(QStringLiteral("104"), QStringLiteral("Lote processado"), SR::campoDoPedido(p, "nRec"),
                              SR::protNFe(documento_.chaveAcesso, FiscalSignerService::extrairDigestValue(assinado_),
                                          QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e")));
  });
  r = autorizar();
  EXPECT_TRUE(r.sucesso) << tx(r.xMotivo);
  // The first query already brings the protocol, so there is a single wait and the loop stops
  // there.
  EXPECT_EQ(esperas_, QList<qint64>{2000});
  EXPECT_EQ(tx(statusDocumento()), "AUTORIZADO");

  // a receipt query that fails after the batch was received leaves it processing, never a
  // communication error that a resend would follow
  TearDown();
  SetUp();
  preparar(empresa_);
  servidor_->script(caminho(ServicoSefaz::autorizacao),
                    SR::retEnviNFe(QStringLiteral("103"), QStringLiteral("Lote recebido com sucesso"),
                                   QStringLiteral("351000012345679")));
  // The same 503 on the submission itself counts as a communication error, as the table in the
  // next test shows. Here the authority already holds the batch, so the outcome has to stay open.
  servidor_->script(caminho(ServicoSefaz::retAutorizacao), R::soapFault("Servico paralisado", 503));
  r = autorizar();
  EXPECT_EQ(tx(r.cStat), "103");
  EXPECT_EQ(r.status, StatusDocumentoFiscal::processamentoIndeterminado);
  EXPECT_EQ(tx(statusDocumento()), "PROCESSAMENTO_INDETERMINADO");
}

// Every answer and failure, and what it leaves stored.
TEST_F(TransmissaoFiscalTest, EachAnswerIsRecordedForWhatItIs) {
  // One row per answer, with the result returned to the caller and the state left in the tables.
  // The two are listed apart because they can differ: a paused service returns erroComunicacao
  // while the document remains ASSINADO and can be sent again.
  struct Caso {
    const char* nome;
    std::function<R(const SefazTestServer::Pedido&)> resposta;
    const char* cStat;
    StatusDocumentoFiscal status;
    // Whether the result lets the caller go on to contingency. In these cases it is true for the
    // paused service, the timeout and the 503, and false for refusals and for an answer that
    // cannot be read.
    bool elegivel;
    const char* statusDocumento;
    const char* statusVenda;
    // A plain rejection leaves the number RESERVADO. A denial spends it, and so does 539, because
    // the authority already holds that number under another key.
    const char* reserva;
    QStringList auditoria;
  };
  const auto lenta = [](const SefazTestServer::Pedido&) {
    // The content is a valid 103, but it arrives after 4000 ms against a limit of 2 seconds, so
    // the service must not act on it. The case expects 999 and an indeterminate document, since
    // the batch may have been received.
    R r = SR::retEnviNFe("103", "Lote recebido");
    r.delayMs = 4000;
    return r;
  };
  // Another key for the number preparar uses by default: 4567 appears in it as 000004567.
  const QString outraChave = QStringLiteral("35260311222333000181650010000045671999999990");
  const QList<Caso> casos = {
      {"rejeição",
       [](const auto& p) { return SR::protocoloDoPedido(p, "225", "Rejeicao: Falha no Schema XML"); },
       "225",
       StatusDocumentoFiscal::rejeitado,
       false,
       "REJEITADO",
       "REJEITADO",
       "RESERVADO",
       {"FISCAL_EMISSAO/FALHA"}},
      {"denegação",
       [](const auto& p) { return SR::protocoloDoPedido(p, "110", "Uso Denegado"); },
       "110",
       StatusDocumentoFiscal::denegado,
       false,
       "DENEGADO",
       "DENEGADO",
       "UTILIZADO",
       {"FISCAL_EMISSAO/FALHA"}},
      {"denegação do destinatário",
       [](const auto& p) { return SR::protocoloDoPedido(p, "302", "Uso Denegado: Irregularidade do destinatario"); },
       "302",
       StatusDocumentoFiscal::denegado,
       false,
       "DENEGADO",
       "DENEGADO",
       "UTILIZADO",
       {"FISCAL_EMISSAO/FALHA"}},
      {"número usado por outra chave",
       [&](const auto& p) {
         // The other key travels only in the text of the reason, between brackets. The service has
         // no separate field to read it from.
         return SR::protocoloDoPedido(
             p, "539", "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + outraChave + "]");
       },
       "539",
       StatusDocumentoFiscal::rejeitado,
       false,
       "REJEITADO",
       "REJEITADO",
       "UTILIZADO",
       {"FISCAL_EMISSAO/FALHA"}},
      {"serviço paralisado",
       [](const auto&) { return SR::retEnviNFe("108", "Servico Paralisado Momentaneamente"); },
       "108",
       StatusDocumentoFiscal::erroComunicacao,
       true,
       "ASSINADO",
       "NAO_FISCAL",
       "RESERVADO",
       {}},
      {"tempo esgotado",
       lenta,
       "999",
       StatusDocumentoFiscal::processamentoIndeterminado,
       true,
       "PROCESSAMENTO_INDETERMINADO",
       "NAO_FISCAL",
       "RESERVADO",
       {}},
      {"autorizador indisponível (HTTP 503)",
       [](const auto&) { return R::soapFault("Servico indisponivel", 503); },
       "999",
       StatusDocumentoFiscal::erroComunicacao,
       true,
       "ASSINADO",
       "NAO_FISCAL",
       "RESERVADO",
       {}},
      {"resposta ilegível",
       [](const auto&) {
         R r;
         // Markup that is never closed, delivered without an HTTP error, so the failure arises
         // while parsing. Unlike the 503 case, the document is stored as ERRO_COMUNICACAO and
         // contingency is not offered.
         r.body = "<html><body>Manutencao programada";
         return r;
       },
       "999",
       StatusDocumentoFiscal::erroComunicacao,
       false,
       "ERRO_COMUNICACAO",
       "NAO_FISCAL",
       "RESERVADO",
       {}},
  };
  // Every case runs in its own round, because the number, the sale and the request count would
  // otherwise carry over from the previous answer.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TearDown();
    SetUp();
    preparar(empresa_);
    servidor_->responder(caminho(ServicoSefaz::autorizacao), c.resposta);
    const SefazTransmissaoResultado r = autorizar();
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(tx(r.cStat), c.cStat) << tx(r.xMotivo);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.elegivelContingencia, c.elegivel);
    EXPECT_EQ(tx(statusDocumento()), c.statusDocumento);
    EXPECT_EQ(tx(statusVenda()), c.statusVenda);
    EXPECT_EQ(tx(statusReserva()), c.reserva);
    EXPECT_EQ(auditoria(), c.auditoria);
    // Of these outcomes only a denial is final for the document, so it alone leaves a row to
    // synchronise.
    EXPECT_EQ(outboxDoDocumento(), c.status == StatusDocumentoFiscal::denegado ? 1 : 0);
    // No answer here leads to a second request: the service neither repeats the submission nor
    // makes a query of its own.
    EXPECT_EQ(servidor_->pedidos().size(), 1);
  }
}

// The details each of those outcomes keeps.
TEST_F(TransmissaoFiscalTest, DenialTimeoutAndUnreadableAnswersKeepTheirDetails) {
  preparar(empresa_);
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "110", "Uso Denegado", "135260000000999");
  });
  autorizar();
  // The protocol given here ends in 999 so that it cannot be mistaken for the 135260000000123 seen
  // in the authorisation test.
  EXPECT_EQ(tx(valor(QStringLiteral("SELECT protocolo_autorizacao AS v FROM fiscal_documento WHERE id = ?"),
                     {documento_.id})),
            "135260000000999");
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  const QString denegado =
      valor(QStringLiteral("SELECT xml_autorizado AS v FROM fiscal_documento WHERE id = ?"), {documento_.id});
  // A denied document is also kept in xml_autorizado, together with its protocol, and has to
  // satisfy the same schema as an authorised one.
  EXPECT_TRUE(XsdValidator::instance().validar(denegado, TipoDocumentoFiscalXml::nfce65).valido) << tx(denegado);

  TearDown();
  SetUp();
  preparar(empresa_);
  R lenta = SR::retEnviNFe("103", "Lote recebido");
  lenta.delayMs = 4000;
  servidor_->script(caminho(ServicoSefaz::autorizacao), lenta);
  SefazTransmissaoResultado r = autorizar();
  // Two texts are kept apart: the technical error names the time limit, while the stored reason
  // tells the operator that the situation is undetermined and waits for a query.
  EXPECT_TRUE(r.erroTecnico.value_or("").contains("Tempo limite")) << tx(r.erroTecnico.value_or(""));
  EXPECT_EQ(tx(valor(QStringLiteral("SELECT xmotivo AS v FROM fiscal_documento WHERE id = ?"), {documento_.id})),
            "Timeout na transmissão SEFAZ. Situação indeterminada pendente de consulta.");
  // No code from the authority was read in time, so the service's own 999 is stored and not the
  // 103 of the late answer.
  EXPECT_EQ(tx(valor(QStringLiteral("SELECT cstat AS v FROM fiscal_documento WHERE id = ?"), {documento_.id})), "999");

  TearDown();
  SetUp();
  preparar(empresa_);
  R ilegivel;
  ilegivel.body = "<html><body>Manutencao programada";
  servidor_->script(caminho(ServicoSefaz::autorizacao), ilegivel);
  r = autorizar();
  EXPECT_TRUE(r.xMotivo.startsWith("Erro ao interpretar XML retornado pela SEFAZ: ")) << tx(r.xMotivo);
  // The raw answer is kept with the error, so that someone can later see what the authoriser
  // really returned.
  EXPECT_TRUE(valor(QStringLiteral("SELECT erro_tecnico AS v FROM fiscal_documento WHERE id = ?"), {documento_.id})
                  .contains("<html><body>Manutencao programada"));
}

// Duplicity of this very key: the authority's situation is asked and its protocol adopted.
TEST_F(TransmissaoFiscalTest, DuplicityIsConsultedAndTheProtocolAdopted) {
  preparar(empresa_);
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "204", "Rejeicao: Duplicidade de NF-e [nRec:351000012345670]");
  });
  // The key is echoed from the query, but the digest comes from our signed XML. The adopted
  // protocol therefore belongs to the document we hold.
  servidor_->responder(caminho(ServicoSefaz::consultaProtocolo), [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, "chNFe");
    return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave,
                             SR::protNFe(chave, FiscalSignerService::extrairDigestValue(assinado_), "100",
                                         "Autorizado o uso da NF-e", "135260000000321"));
  });
  const SefazTransmissaoResultado r = autorizar();
  EXPECT_TRUE(r.sucesso) << tx(r.xMotivo);
  // Protocol 321 exists only in the consultation's answer, which proves it was adopted from there
  // and not from the rejection.
  EXPECT_EQ(tx(r.protocolo.value_or("")), "135260000000321");
  const auto pedidos = servidor_->pedidos();
  // The rejected submission and then one query. Code 204 does not cause the document to be sent
  // again.
  ASSERT_EQ(pedidos.size(), 2);
  EXPECT_EQ(tx(SR::campoDoPedido(pedidos[1], "chNFe")), tx(documento_.chaveAcesso));
  EXPECT_EQ(tx(SR::campoDoPedido(pedidos[1], "xServ")), "CONSULTAR");
  EXPECT_EQ(tx(statusDocumento()), "AUTORIZADO");
  EXPECT_EQ(tx(valor(QStringLiteral("SELECT protocolo_autorizacao AS v FROM fiscal_documento WHERE id = ?"),
                     {documento_.id})),
            "135260000000321");
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  // The final document is put together from our signed NFe and a protocol obtained by another
  // service, and must still be valid as a whole.
  EXPECT_TRUE(XsdValidator::instance().validar(r.xmlAutorizado.value_or(""), TipoDocumentoFiscalXml::nfce65).valido);

  // the consultation failing leaves the document waiting for a query, not rejected
  TearDown();
  SetUp();
  preparar(empresa_);
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "204", "Rejeicao: Duplicidade de NF-e");
  });
  servidor_->script(caminho(ServicoSefaz::consultaProtocolo), R::soapFault("Servico indisponivel", 503));
  const SefazTransmissaoResultado pendente = autorizar();
  // The authority has said that it holds this key, so a rejection would be untrue, and without its
  // protocol an authorisation cannot be recorded either.
  EXPECT_EQ(pendente.status, StatusDocumentoFiscal::processamentoIndeterminado);
  EXPECT_EQ(tx(statusDocumento()), "PROCESSAMENTO_INDETERMINADO");
}

// A number the authority holds under another key: the key is kept for the operator and the
// document is never sent again.
TEST_F(TransmissaoFiscalTest, ANumberUsedUnderAnotherKeyIsNotSentAgain) {
  preparar(empresa_);
  const QString outraChave = QStringLiteral("35260311222333000181650010000045671999999990");
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [&](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(
        p, "539", "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + outraChave + "]");
  });
  SefazTransmissaoResultado r = autorizar();
  // The key is taken out of the bracketed text of the reason and offered in a field of its own.
  EXPECT_EQ(tx(r.chaveJaUtilizada.value_or("")), tx(outraChave));
  EXPECT_TRUE(valor(QStringLiteral("SELECT erro_tecnico AS v FROM fiscal_documento WHERE id = ?"), {documento_.id})
                  .contains(outraChave));

  // The second call is answered without contacting the authority: it gives 539 and the other key
  // again, and the request count below stays at 1.
  r = autorizar();
  EXPECT_EQ(tx(r.cStat), "539");
  EXPECT_TRUE(r.xMotivo.contains(outraChave)) << tx(r.xMotivo);
  EXPECT_EQ(servidor_->pedidos().size(), 1);
}

// An NF-e re-keyed for SVC contingency goes to the state's SVC, not to its own authoriser.
TEST_F(TransmissaoFiscalTest, AnSvcDocumentGoesToTheStatesSvc) {
  // The last argument is the emission type, which goes into the key as well as the document. Type
  // 6 is what makes the service choose SVC-AN here.
  preparar(empresaNormal(), QStringLiteral("55"), 88, QStringLiteral("6"));
  // Written out in full because caminho would give the path of the state's own service. Sending
  // the document there would miss this answer and fail the test.
  servidor_->responder(QStringLiteral("/NFeAutorizacao4/NFeAutorizacao4.asmx"), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
  });
  const SefazTransmissaoResultado r = autorizar(empresaNormal());
  EXPECT_TRUE(r.sucesso) << tx(r.xMotivo);
  EXPECT_EQ(tx(r.autorizador.value_or("")), "SVC-AN");
  ASSERT_EQ(servidor_->pedidos().size(), 1);
  EXPECT_EQ(tx(servidor_->pedidos().first().path), "/NFeAutorizacao4/NFeAutorizacao4.asmx");
}

// An emitter with an alphanumeric CNPJ: its NF-e is authorised and stored valid against the
// layout that admits it, with its signature intact.
TEST_F(TransmissaoFiscalTest, AlphanumericCnpjNfeIsAuthorisedAndValid) {
  EmpresaModel alfa = empresaNormal();
  // Takes the id of the company that SetUp stored, so that the document and its reservation refer
  // to a row that exists.
  alfa.id = empresa_.id;
  alfa.cnpj = QStringLiteral("12ABC34501DE35");
  preparar(alfa, QStringLiteral("55"), 90);
  servidor_->responder(caminho(ServicoSefaz::autorizacao, 55), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
  });
  const SefazTransmissaoResultado r = autorizar(alfa);
  ASSERT_TRUE(r.sucesso) << tx(r.xMotivo);
  // The 14 characters of the CNPJ enter the key unchanged; code that treats a key as digits only
  // would lose the letters.
  EXPECT_TRUE(documento_.chaveAcesso.contains("12ABC34501DE35"));
  const QString xml =
      valor(QStringLiteral("SELECT xml_autorizado AS v FROM fiscal_documento WHERE id = ?"), {documento_.id});
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  const XsdValidationResult v = XsdValidator::instance().validar(xml, TipoDocumentoFiscalXml::nfe55);
  EXPECT_TRUE(v.valido) << tx(v.erros.join(" | "));
  QString saida;
  EXPECT_TRUE(assinaturaConfere(xml, &saida)) << tx(saida);
}

// Failures before any exchange: no endpoint for an empty state, a model that is no number.
TEST_F(TransmissaoFiscalTest, LocalFailuresComeBeforeAnyExchange) {
  preparar(empresa_);
  EmpresaModel semUf = empresa_;
  // The state is removed only from the copy given to the service. The document was prepared with a
  // complete company, so the failure can come only from resolving the address.
  semUf.uf.clear();
  SefazTransmissaoResultado r = autorizar(semUf);
  EXPECT_EQ(tx(r.cStat), "999");
  EXPECT_EQ(tx(r.xMotivo),
            "FiscalException [ENDPOINT_NOT_FOUND]: Serviço fiscal \"autorizacao\" não disponível ou "
            "inexistente para UF=\"\" e Modelo=65 na matriz oficial da SEFAZ.");
  // An empty status tells the caller that no fiscal outcome was reached, unlike the communication
  // errors, which do carry one.
  EXPECT_FALSE(r.status.has_value());

  // Changed in memory only; the stored row keeps model 65. The request list below is checked after
  // both failures, so it covers the two calls.
  documento_.modelo = QStringLiteral("NFC");
  r = autorizar();
  EXPECT_EQ(tx(r.cStat), "999");
  EXPECT_TRUE(servidor_->pedidos().isEmpty());
  EXPECT_EQ(tx(statusDocumento()), "ASSINADO");
}

// The cancellation event: its answers, the event sent (valid and signed), and for an emitter
// with an alphanumeric CNPJ the letters kept in the key and the CNPJ.
TEST_F(TransmissaoFiscalTest, CancellationAnswersAndTheEventSent) {
  const EmpresaModel normal = empresaNormal();
  preparar(normal, QStringLiteral("55"), 91);
  const QString chave = documento_.chaveAcesso;
  struct Caso {
    const char* nome;
    R resposta;
    bool sucesso;
    const char* cStat;
  };
  // An event answer has two codes. The outer 128 only says that the batch was processed; the inner
  // one decides, with 135, 136 and 155 counting as success. With no inner event, 128 itself is
  // returned and the cancellation fails.
  const Caso casos[] = {
      {"homologado", SR::retEnvEvento("128", "Lote de Evento Processado", "135"), true, "135"},
      {"homologado sem vínculo", SR::retEnvEvento("128", "Lote de Evento Processado", "136"), true, "136"},
      {"fora de prazo", SR::retEnvEvento("128", "Lote de Evento Processado", "155"), true, "155"},
      {"lote sem retEvento", SR::retEnvEvento("128", "Lote de Evento Processado"), false, "128"},
      {"rejeitado",
       SR::retEnvEvento("128", "Lote de Evento Processado", "501",
                        "Rejeicao: Prazo de cancelamento "
                        "superior ao previsto"),
       false, "501"},
      {"autorizador indisponível", R::soapFault("Servico indisponivel", 503), false, "999"},
  };
  const QString caminhoEvento = caminho(ServicoSefaz::recepcaoEvento, 55);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor_->script(caminhoEvento, c.resposta);
    const SefazEventoResultado r = servico_->cancelarDocumentoCompleto(
        certificado_, chave, normal, configuracao(), QStringLiteral("Venda desfeita a pedido do cliente"), 55,
        QStringLiteral("135260000000123"));
    EXPECT_EQ(r.sucesso, c.sucesso);
    EXPECT_EQ(tx(r.cStat), c.cStat) << tx(r.xMotivo);
    if (c.sucesso) {
      // This is the protocol of the event, ending in 456, not the authorisation protocol ending in
      // 123 that was passed in to identify the document.
      EXPECT_EQ(tx(r.protocolo.value_or("")), "135260000000456");
      EXPECT_EQ(r.dataEvento, QDateTime(QDate(2026, 3, 9), QTime(18, 0), Qt::UTC));
    }
  }
  // the document is not touched: its caller records the cancellation
  EXPECT_EQ(tx(statusDocumento()), "ASSINADO");

  const SefazTestServer::Pedido p = servidor_->pedidos().first();
  EXPECT_EQ(tx(p.cUF), "35");
  EXPECT_EQ(tx(SR::campoDoPedido(p, "versaoDados")), "1.00");
  EXPECT_EQ(tx(SR::campoDoPedido(p, "chNFe")), tx(chave));
  EXPECT_EQ(tx(SR::campoDoPedido(p, "idLote")), "1");
  // The element is cut out of the SOAP envelope because the schema and the signature apply to
  // envEvento and not to the message around it.
  const QString envEvento = extrairElemento(QString::fromUtf8(p.body), "envEvento");
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  const XsdValidationResult v = XsdValidator::instance().validar(envEvento, TipoDocumentoFiscalXml::nfeCancelamento);
  EXPECT_TRUE(v.valido) << tx(v.erros.join(" | "));
  QString saida;
  EXPECT_TRUE(assinaturaConfere(envEvento, &saida, "infEvento")) << tx(saida);

  // an alphanumeric CNPJ reaches the authority with its letters, in the key and in the CNPJ
  EmpresaModel alfa = normal;
  alfa.cnpj = QStringLiteral("12ABC34501DE35");
  // No document is stored for number 92. The cancellation works from the key and protocol it is
  // given, so the key is generated directly.
  const QString chaveAlfa = FiscalChaveAcessoHelper::gerarChaveAcesso(
      alfa.cnpj, alfa.codigoUfIbge, dataEmissao(), QStringLiteral("55"), 92, QStringLiteral("1"), QStringLiteral("1"));
  servidor_->script(caminhoEvento, SR::retEnvEvento("128", "Lote de Evento Processado", "135"));
  EXPECT_TRUE(servico_
                  ->cancelarDocumentoCompleto(certificado_, chaveAlfa, alfa, configuracao(),
                                              QStringLiteral("Venda desfeita a pedido do cliente"), 55,
                                              QStringLiteral("135260000000124"))
                  .sucesso);
  EXPECT_EQ(tx(SR::campoDoPedido(servidor_->pedidos().last(), "chNFe")), tx(chaveAlfa));
  EXPECT_EQ(tx(SR::campoDoPedido(servidor_->pedidos().last(), "CNPJ")), "12ABC34501DE35");

  // without a state, nothing is sent
  const qsizetype enviados = servidor_->pedidos().size();
  EmpresaModel semUf = alfa;
  semUf.uf.clear();
  const SefazEventoResultado r = servico_->cancelarDocumentoCompleto(
      certificado_, chaveAlfa, semUf, configuracao(), QStringLiteral("Venda desfeita a pedido do cliente"), 55, "1");
  EXPECT_EQ(tx(r.cStat), "999");
  EXPECT_TRUE(r.xMotivo.contains("ENDPOINT_NOT_FOUND"));
  // The count is compared with the one taken before the call because this server has already
  // received the earlier cancellations.
  EXPECT_EQ(servidor_->pedidos().size(), enviados);
}

// A voiding the authority accepts is recorded: its row with the range and protocol, the outbox,
// the audit and the reservations of the voided numbers; other answers record nothing.
TEST_F(TransmissaoFiscalTest, AcceptedVoidingIsRecordedWithItsReservations) {
  EmpresaModel alfa = empresaSimples();
  alfa.cnpj = QStringLiteral("12ABC34501DE35");
  // Three numbers inside the range to be voided and one, 13, just beyond it, to show where marking
  // the reservations stops.
  for (qint64 n : {10, 11, 12, 13}) {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("INSERT INTO fiscal_reserva_numero (id, empresa_id, ambiente, modelo, serie, numero, "
                                "reservado_em) VALUES (?, ?, 'HOMOLOGACAO', '65', '1', ?, 'x')"),
                 {QStringLiteral("r-%1").arg(n), alfa.id, n});
  }
  const QString caminhoInut = caminho(ServicoSefaz::inutilizacao);
  // as the fiscal desk voids a range: inside the act of the voiding right
  auto inutilizar = [&] {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_INUTILIZE")},
                                                 QStringLiteral("inutilizar numeração fiscal"));
    // The two numbers are passed as 12 and then 10, and the stored row has numero_inicial 10 and
    // numero_final 12. Keep an eye on this order when adding calls: the compiler cannot tell two
    // integers apart.
    return servico_->inutilizarSequenciaCompleta(
        certificado_, alfa, configuracao(), QStringLiteral("Numeração pulada por falha do sistema"), 65, 12, 10, 1);
  };
  auto registros = [&] { return contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_inutilizacao")); };

  servidor_->script(caminhoInut, SR::retInutNFe("241", "Rejeicao: Um numero da faixa ja foi utilizado"));
  SefazInutilizacaoResultado r = inutilizar();
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(tx(r.cStat), "241");
  // Code 102 alone is not enough. This variant of the answer, built with false as its last
  // argument, comes back as 999 and leaves no row.
  servidor_->script(caminhoInut, SR::retInutNFe("102", "Inutilizacao de numero homologado", "1", false));
  r = inutilizar();
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(tx(r.cStat), "999");
  EXPECT_EQ(tx(r.xMotivo), "Erro desconhecido");
  EXPECT_EQ(registros(), 0);

  servidor_->script(caminhoInut, SR::retInutNFe("102", "Inutilizacao de numero homologado"));
  r = inutilizar();
  ASSERT_TRUE(r.sucesso) << tx(r.xMotivo);
  EXPECT_EQ(tx(r.protocolo.value_or("")), "135260000000789");
  // Acceptance by the authority and recording in the database are reported separately: sucesso
  // tells of the first, and inutilizacaoId or erroRegistro of the second.
  ASSERT_TRUE(r.inutilizacaoId.has_value()) << tx(r.erroRegistro.value_or(""));
  const DbRow linha = db_->rawQuery(QStringLiteral("SELECT * FROM fiscal_inutilizacao")).value(0);
  EXPECT_EQ(linha.value("id").toString(), *r.inutilizacaoId);
  EXPECT_EQ(linha.value("empresa_id").toString(), alfa.id);
  EXPECT_EQ(linha.value("ambiente").toString(), "HOMOLOGACAO");
  EXPECT_EQ(linha.value("modelo").toString(), "65");
  EXPECT_EQ(linha.value("serie").toString(), "1");
  EXPECT_EQ(linha.value("numero_inicial").toLongLong(), 10);
  EXPECT_EQ(linha.value("numero_final").toLongLong(), 12);
  EXPECT_EQ(linha.value("justificativa").toString(), "Numeração pulada por falha do sistema");
  EXPECT_EQ(linha.value("protocolo").toString(), "135260000000789");
  // The time is stored as local text with milliseconds. The expected value is converted in the
  // same way, so the test passes in any time zone; at offset -03:00 it reads
  // 2026-03-09T16:00:00.000.
  EXPECT_EQ(linha.value("data_recebimento").toString(),
            QDateTime(QDate(2026, 3, 9), QTime(19, 0), Qt::UTC).toLocalTime().toString(Qt::ISODateWithMs));
  // The signature has to follow infInut directly, as its sibling, with nothing in between.
  EXPECT_TRUE(linha.value("xml_envio").toString().contains("</infInut><Signature"));
  EXPECT_EQ(registros(), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_inutilizacao' AND "
                                  "entity_id = ? AND operation = 'INSERT'"),
                   {*r.inutilizacaoId}),
            1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE entidade_id = ? AND categoria = "
                                  "'FISCAL_INUTILIZACAO' AND resultado = 'SUCESSO'"),
                   {*r.inutilizacaoId}),
            1);
  // The range includes both ends: 10, 11 and 12 give the three rows, and 13 keeps its reservation.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'UTILIZADO' AND "
                                  "numero BETWEEN 10 AND 12")),
            3);
  EXPECT_EQ(tx(valor(QStringLiteral("SELECT status AS v FROM fiscal_reserva_numero WHERE numero = 13"))), "RESERVADO");

  // what reached the authority: the signed inutNFe with the letters of the CNPJ, valid
  const SefazTestServer::Pedido p = servidor_->pedidos().last();
  EXPECT_EQ(tx(SR::campoDoPedido(p, "CNPJ")), "12ABC34501DE35");
  EXPECT_EQ(tx(p.cUF), "35");
  const QString inutNFe = extrairElemento(QString::fromUtf8(p.body), "inutNFe");
  XsdValidator::definirPastasSchemas(pastaSchemas(QStringLiteral("PL_010_V1.30")), {});
  const XsdValidationResult v = XsdValidator::instance().validar(inutNFe, TipoDocumentoFiscalXml::nfeInutilizacao);
  EXPECT_TRUE(v.valido) << tx(v.erros.join(" | "));
  QString saida;
  EXPECT_TRUE(assinaturaConfere(inutNFe, &saida, "infInut")) << tx(saida);
}

// The service-status request: in operation (107), paused (108), out of reach.
TEST_F(TransmissaoFiscalTest, ServiceStatusTellsWhetherTheAuthoriserServes) {
  const QString caminhoStatus = caminho(ServicoSefaz::statusServico);
  servidor_->script(caminhoStatus, SR::retConsStatServ("107", "Servico em Operacao"));
  SefazStatusServicoResultado r = servico_->consultarStatusServico(certificado_, empresa_, configuracao(), 65);
  // The two flags answer different questions: respondido tells that the authoriser gave an answer,
  // sucesso that it is in operation. Code 108 sets the first without the second, and a 503 sets
  // neither.
  EXPECT_TRUE(r.respondido && r.sucesso) << tx(r.xMotivo);
  EXPECT_EQ(tx(r.autorizador.value_or("")), "SP");
  const SefazTestServer::Pedido p = servidor_->pedidos().last();
  EXPECT_EQ(tx(SR::campoDoPedido(p, "xServ")), "STATUS");
  EXPECT_EQ(tx(SR::campoDoPedido(p, "tpAmb")), "2");
  EXPECT_EQ(tx(p.cUF), "35");

  servidor_->script(caminhoStatus, SR::retConsStatServ("108", "Servico Paralisado Momentaneamente"));
  r = servico_->consultarStatusServico(certificado_, empresa_, configuracao(), 65);
  EXPECT_TRUE(r.respondido);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(tx(r.cStat), "108");

  servidor_->script(caminhoStatus, R::soapFault("Servico indisponivel", 503));
  r = servico_->consultarStatusServico(certificado_, empresa_, configuracao(), 65);
  EXPECT_FALSE(r.respondido);
  EXPECT_EQ(tx(r.cStat), "999");
  // The HTTP status is kept in the reason, so an unreachable service can be told from one that
  // says it is paused.
  EXPECT_TRUE(r.xMotivo.contains("HTTP_503")) << tx(r.xMotivo);
}

// Needs no fixture: these are static functions that work on a time or a text, without database,
// server or clock.
TEST(TransmissaoFiscalTextoTest, BatchNumberAndAnswersAsTheAuthorityWritesThem) {
  // The batch number is the time in milliseconds, cut to its last 15 digits. Today's 13 digits
  // pass unchanged, while the 19 digits of the second value lose the leading 1234.
  EXPECT_EQ(tx(FiscalTransmissionService::gerarIdLote(QDateTime::fromMSecsSinceEpoch(1773075909123))), "1773075909123");
  EXPECT_EQ(tx(FiscalTransmissionService::gerarIdLote(QDateTime::fromMSecsSinceEpoch(1234567890123456789LL))),
            "567890123456789");

  // a protNFe without infProt is looked past; the batch decides
  auto r = FiscalTransmissionService::_parseRespostaAutorizacao(
      "<retEnviNFe><cStat>103</cStat><xMotivo>Lote recebido</xMotivo><infRec><nRec>1</nRec></infRec>"
      "<protNFe/></retEnviNFe>",
      "<NFe/>");
  EXPECT_EQ(tx(r.cStat), "103");
  EXPECT_EQ(tx(r.recibo.value_or("")), "1");
  r = FiscalTransmissionService::_parseRespostaAutorizacao(
      "<x><soap12:Fault xmlns:soap12=\"s\"><soap12:Text>Falha"
      "</soap12:Text></soap12:Fault></x>",
      "<NFe/>");
  // A SOAP fault has no code of the authority, so it becomes 999 with the text of the fault as the
  // reason.
  EXPECT_EQ(tx(r.cStat), "999");
  EXPECT_EQ(tx(r.xMotivo), "Falha");

  // status query: the protocol decides over the outer code, except for a cancelled document
  const QString prot =
      "<protNFe versao=\"4.00\"><infProt><nProt>135</nProt><dhRecbto>2026-03-09T14:05:20-03:00</dhRecbto>"
      "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>";
  auto c = FiscalTransmissionService::_parseRespostaConsulta("<retConsSitNFe><cStat>999</cStat>" + prot +
                                                             "</retConsSitNFe>");
  // The outer code is 999, yet the 100 inside the protocol makes the document authorised. The
  // three flags stand for a query that worked, a document that is known and an authorisation that
  // holds.
  EXPECT_TRUE(c.sucesso && c.consta && c.autorizado);
  EXPECT_EQ(tx(c.protocolo.value_or("")), "135");
  // 14:05:20 at offset -03:00 is 17:05:20 UTC; QDateTime compares the instants, so the zone of the
  // parsed value does not matter.
  EXPECT_EQ(c.dataAutorizacao, QDateTime(QDate(2026, 3, 9), QTime(17, 5, 20), Qt::UTC));
  EXPECT_TRUE(c.protNFe.value_or("").startsWith("<protNFe"));
  c = FiscalTransmissionService::_parseRespostaConsulta(
      "<retConsSitNFe><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>" + prot +
      "</retConsSitNFe>");
  // The same protocol with code 100 is present, but the outer 101 wins. Reading the protocol alone
  // would bring a cancelled document back as authorised.
  EXPECT_FALSE(c.autorizado);
  EXPECT_EQ(tx(c.cStat), "101");
  c = FiscalTransmissionService::_parseRespostaConsulta("<retConsSitNFe><cStat>217</cStat></retConsSitNFe>");
  // With 217 the query itself succeeded and its answer is that the document is not known there. A
  // caller must check consta and not take sucesso for proof that it exists.
  EXPECT_TRUE(c.sucesso);
  EXPECT_FALSE(c.consta);
  c = FiscalTransmissionService::_parseRespostaConsulta("<retConsSitNFe");
  // XML that breaks off is a failed query, which says nothing about the document; the parser's
  // complaint goes to erroTecnico.
  EXPECT_FALSE(c.sucesso);
  EXPECT_EQ(tx(c.cStat), "999");
  EXPECT_TRUE(c.erroTecnico.has_value());
}
