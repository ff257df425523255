// The fiscal desk's actions on a sale's documents against the SEFAZ stand-in: consultation,
// cancellation, number voiding, XML rebuild, and one exchange per document at a time.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <thread>

#include "core/fiscal/emissao_cenario.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/documento_fiscal_acoes.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_documento_em_curso.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

// GoogleTest prints std::string as readable text, so failures show the value itself.
std::string ts(const QString& s) { return s.toStdString(); }

class AcoesDocumentoFiscalTest : public ::testing::Test {
 protected:
  // The order matters: the company's preparation needs the open database and the started server,
  // and the context can only be read once that preparation has stored the company and its
  // certificate.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    inserirProdutos(db_);
    contexto_.empresa = EmpresaRepository(db_).getEmpresaPrincipal();
    // Fatal on purpose, since the next lines read the company's id through this optional.
    ASSERT_TRUE(contexto_.empresa);
    contexto_.config = FiscalConfigRepository(db_).obterOuCriarPadrao(contexto_.empresa->id);
    contexto_.certificado = CertificadoDigitalRepository(db_).getPorEmpresaId(contexto_.empresa->id);
    ASSERT_TRUE(contexto_.certificado);
  }
  void TearDown() override {
    servidor_->stop();
    servidor_.reset();
    // The schema folders are set through a static call and would outlive the fixture, so they are
    // put back to empty for the tests that follow.
    XsdValidator::definirPastasSchemas({}, {});
    // Drops the fixture's own reference before the helper closes the database.
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Asks the resolver for the service's address, with the hosts stored in the database, and keeps
  // just the path. The server records requests by path and its answers are registered by path, so
  // one value serves both uses.
  QString caminho(ServicoSefaz servico, int modelo = 65) const {
    return QUrl(SefazEndpointResolver::resolver(true, modelo, servico, QStringLiteral("SP"), SefazHosts::carregar(db_))
                    .url())
        .path();
  }
  // Counts since the server started, so issuing a document in the set-up already counts. Tests
  // take the number before an action and compare the difference.
  int pedidosEm(const QString& path) const {
    int n = 0;
    for (const auto& p : servidor_->pedidos()) n += p.path == path ? 1 : 0;
    return n;
  }
  // Gives -1 when the query yields no value, which keeps "nothing found" apart from a true count
  // of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) const {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // Returns the first column of the first row. No row and a NULL column both come out as empty
  // text, which is how a released hold is recognised below.
  QString texto(const QString& sql, const QVariantList& args = {}) const {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().first().toString();
  }
  // Issuing a document queues rows too, so tests compare this with an earlier reading rather than
  // with a fixed number.
  qint64 outbox(const QString& id) const {
    return contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento' AND entity_id = ?", {id});
  }
  qint64 auditoria(const QString& id, const char* categoria) const {
    return contar("SELECT COUNT(*) FROM auditoria_fiscal WHERE entidade_id = ? AND categoria = ?",
                  {id, QString::fromLatin1(categoria)});
  }
  // A sale's NFC-e that the authority answered with `cStat`.
  FiscalDocumentoModel emitida(const QString& cStat, const QString& xMotivo) {
    // The answer is built from the request itself, so its protocol refers to the document just
    // sent. The texts are captured by value because the handler runs later, when the server gets
    // the request.
    servidor_->responder(caminho(ServicoSefaz::autorizacao), [cStat, xMotivo](const SefazTestServer::Pedido& p) {
      return SR::protocoloDoPedido(p, cStat, xMotivo);
    });
    const VendaModel v = registrarVenda(db_);
    FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    // Removes the answer so that it does not serve a later transmission in the same test.
    servidor_->clearScript(caminho(ServicoSefaz::autorizacao));
    // Read from the database after the exchange, so the copy carries the status, key and XML as
    // stored. The caller still has to check that the status is the one it wanted.
    return *FiscalDocumentoRepository(db_).obterPorVendaId(v.id);
  }
  // A starting point for many tests: numbered and signed, with its items and XML stored, but not
  // authorised.
  FiscalDocumentoModel rejeitada() { return emitida("778", "Rejeicao: Informado NCM inexistente"); }
  // Actions write to the database and leave the caller's copy as it was, so a test reads the
  // document again to see the effect.
  FiscalDocumentoModel relido(const FiscalDocumentoModel& d) const {
    return *FiscalDocumentoRepository(db_).obterPorId(d.id);
  }

  // Runs an outside program over the XML as a second opinion independent of the program's own
  // code. The first item of `args` is the program and the file goes last. Returns its exit code,
  // or -1 if the file cannot be opened or the program crashes; `saida` receives both output
  // streams for the failure message.
  int rodarOraculo(const QStringList& args, const QString& xml, QString* saida) {
    const QString arquivo = dir_.filePath("oraculo.xml");
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    f.write(xml.toUtf8());
    // Closing flushes the text to disk before the other program opens the file.
    f.close();
    QProcess p;
    p.start(args.first(), args.mid(1) + QStringList{arquivo});
    p.waitForFinished(30000);
    *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // Declared first, so it is destroyed last, after the members that may still use files in it.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  // Passed to every action that talks to the authority. Tests that need something missing change a
  // copy and leave this one whole.
  ContextoAcaoFiscal contexto_;
  DocumentoFiscalAcoes acoes_;
};

}  // namespace

// "100": the document authorised with our signed XML and the authority's own protNFe (the
// official schema and xmlsec1 accept it), the sale, the outbox and the audit; "217" and a
// cancelled key write nothing.
TEST_F(AcoesDocumentoFiscalTest, ConsultaGravaSoAAutorizacaoComOProtocoloDaSefaz) {
  const FiscalDocumentoModel d = rejeitada();
  ASSERT_EQ(d.statusFiscal, StatusDocumentoFiscal::rejeitado);
  // A second document in the same state, to show that the answer for one key does not touch the
  // other.
  const FiscalDocumentoModel outra = rejeitada();
  // The protocol must carry the digest of the XML that was signed and sent, which ties the
  // authorisation to this very document.
  const QString digest = FiscalSignerService::extrairDigestValue(*d.xmlEnvio);
  // One handler serves both consultations and chooses by the key in the request: "217" for the
  // second document, an authorisation for any other.
  servidor_->responder(caminho(ServicoSefaz::consultaProtocolo), [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    if (chave == outra.chaveAcesso)
      return SR::retConsSitNFe("217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ", chave);
    return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave,
                             SR::protNFe(chave, digest, "100", "Autorizado o uso da NF-e", "135260000000777"));
  });
  // Taken after issuing, as the rejection has already left rows of its own; the checks below look
  // for exactly one more, or none.
  const qint64 outboxAntes = outbox(d.id);
  const qint64 auditoriaAntes = auditoria(d.id, "FISCAL_EMISSAO");
  const qint64 auditoriaOutra = auditoria(outra.id, "FISCAL_EMISSAO");

  const ResultadoAcaoFiscal r = acoes_.consultar(contexto_, d);
  ASSERT_TRUE(r.sucesso) << ts(r.cStat) << " " << ts(r.xMotivo);
  const FiscalDocumentoModel a = relido(d);
  EXPECT_EQ(a.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(a.protocoloAutorizacao.value_or(""), "135260000000777");
  // The sale keeps its own copy of the fiscal status, which has to move together with the
  // document's.
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {*d.vendaId}), "AUTORIZADO");
  EXPECT_EQ(outbox(d.id), outboxAntes + 1);
  EXPECT_EQ(auditoria(d.id, "FISCAL_EMISSAO"), auditoriaAntes + 1);
  ASSERT_TRUE(a.xmlAutorizado.has_value());
  // nfeProc is the wrapper that joins the signed note and its protocol; this is what has to be
  // stored, ready to hand over.
  EXPECT_TRUE(a.xmlAutorizado->contains("<nfeProc"));
  EXPECT_FALSE(a.xmlAutorizado->contains("retConsSitNFe"));  // never the consultation's answer
  QString saida;
  EXPECT_EQ(rodarOraculo({"xmllint", "--noout", "--nonet", "--schema", pastaSchemasPl010() + "/procNFe_v4.00.xsd"},
                         *a.xmlAutorizado, &saida),
            0)
      << ts(saida);
  // Without a schema loaded xmlsec1 does not know which attribute is an ID, so it is told that
  // infNFe's Id is one; otherwise the signature's reference could not be resolved. The test
  // authority is the trusted root.
  EXPECT_EQ(rodarOraculo({"xmlsec1", "--verify", "--trusted-pem", TestCertificates::caFile(), "--id-attr:Id",
                          "http://www.portalfiscal.inf.br/nfe:infNFe"},
                         *a.xmlAutorizado, &saida),
            0)
      << ts(saida);

  const qint64 outboxOutra = outbox(outra.id);
  const ResultadoAcaoFiscal n = acoes_.consultar(contexto_, outra);
  // Sent but not successful: the authority was reached and its answer was a refusal, which differs
  // from an action refused here.
  EXPECT_TRUE(n.enviado);
  EXPECT_FALSE(n.sucesso);
  EXPECT_EQ(ts(n.cStat), "217");
  EXPECT_EQ(relido(outra).statusFiscal, StatusDocumentoFiscal::rejeitado);
  EXPECT_EQ(outbox(outra.id), outboxOutra);
  EXPECT_EQ(auditoria(outra.id, "FISCAL_EMISSAO"), auditoriaOutra);
}

// The justification is checked before anything is sent; 135 and 155 both cancel the
// document and its sale, with the outbox and the audit.
TEST_F(AcoesDocumentoFiscalTest, CancelamentoHomologadoOuForaDoPrazoCancelaDocumentoEVenda) {
  const QString evento = caminho(ServicoSefaz::recepcaoEvento);
  struct Caso {
    const char* nome;
    const char* cStat;
  };
  // Each turn issues a new sale, since the first document is cancelled by the end of its turn.
  for (const Caso& c : {Caso{"homologado", "135"}, Caso{"fora do prazo", "155"}}) {
    SCOPED_TRACE(c.nome);
    const FiscalDocumentoModel d = emitida("100", "Autorizado o uso da NF-e");
    ASSERT_EQ(d.statusFiscal, StatusDocumentoFiscal::autorizado);
    // the authority names the key in its registration, as the real one does
    servidor_->responder(evento, [c](const SefazTestServer::Pedido& p) {
      return SR::retEnvEvento("128", "Lote de Evento Processado", QString::fromLatin1(c.cStat),
                              QStringLiteral("Evento registrado e vinculado a NF-e"),
                              SR::campoDoPedido(p, QStringLiteral("chNFe")));
    });
    // The second turn starts with the first one's request already counted, hence the difference
    // below.
    const int antes = pedidosEm(evento);

    // 20 characters with the blanks, 14 without them: the minimum of 15 applies to the trimmed
    // text.
    const ResultadoAcaoFiscal curta = acoes_.cancelar(contexto_, d, QStringLiteral("   Cliente desist   "));
    EXPECT_EQ(ts(curta.recusa.value_or("")), "A justificativa deve ter no mínimo 15 caracteres.");
    // One character over the maximum of 255.
    EXPECT_EQ(ts(acoes_.cancelar(contexto_, d, QString(256, QLatin1Char('x'))).recusa.value_or("")),
              "A justificativa deve ter no máximo 255 caracteres.");
    // Both refusals must leave the server untouched and the document authorised, so the valid
    // attempt that follows starts clean.
    EXPECT_EQ(pedidosEm(evento), antes);
    EXPECT_EQ(relido(d).statusFiscal, StatusDocumentoFiscal::autorizado);

    const qint64 outboxAntes = outbox(d.id);
    // 16 characters once trimmed, so it passes; the event below must hold the trimmed text.
    const ResultadoAcaoFiscal r = acoes_.cancelar(contexto_, d, QStringLiteral("  Cliente desistiu  "));
    ASSERT_TRUE(r.sucesso) << ts(r.cStat) << " " << ts(r.xMotivo);
    EXPECT_EQ(pedidosEm(evento), antes + 1);
    EXPECT_EQ(ts(r.protocolo.value_or("")), "135260000000456");
    const FiscalDocumentoModel x = relido(d);
    EXPECT_EQ(x.statusFiscal, StatusDocumentoFiscal::cancelado);
    // The document keeps the code it was answered with, so a late cancellation can still be told
    // from one made in time.
    EXPECT_EQ(ts(x.cstat.value_or("")), c.cStat);
    EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {*d.vendaId}), "CANCELADO");
    EXPECT_EQ(outbox(d.id), outboxAntes + 1);
    EXPECT_EQ(auditoria(d.id, "FISCAL_CANCELAMENTO"), 1);
    // the answer stays where other terminals read it; the event is kept with its registration
    EXPECT_TRUE(x.xmlCancelamento.value_or("").contains("retEnvEvento"));
    // Fatal, because the next line takes the first event.
    ASSERT_EQ(x.eventos.size(), 1);
    const FiscalDocumentoEventoModel& ev = x.eventos.first();
    EXPECT_EQ(ts(ev.tipoEvento), "110111");
    EXPECT_EQ(ts(ev.chaveAcesso), ts(d.chaveAcesso));
    EXPECT_EQ(ts(ev.protocolo.value_or("")), "135260000000456");
    EXPECT_EQ(ts(ev.justificativa.value_or("")), "Cliente desistiu");
    ASSERT_TRUE(ev.xmlEnvio && ev.xmlProc);
    // What is kept is the signed event itself, not the batch envelope it travelled in.
    EXPECT_TRUE(ev.xmlEnvio->startsWith("<evento")) << ts(ev.xmlEnvio->left(80));
    EXPECT_EQ(ts(fiscal_teste::falhasDoProtocolado(*ev.xmlProc, pastaSchemasPl010() + "/procEventoCancNFe_v1.00.xsd",
                                                   "http://www.portalfiscal.inf.br/nfe:infEvento")),
              "");
    // The event travels to the other terminals as an entity of its own, besides the document's row
    // counted above.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento_evento' AND entity_id = ? "
                     "AND operation = 'INSERT'",
                     {ev.id}),
              1);
  }
  // a rejection of the event changes nothing
  const FiscalDocumentoModel d = emitida("100", "Autorizado o uso da NF-e");
  servidor_->script(evento, SR::retEnvEvento("128", "Lote de Evento Processado", "501",
                                             "Rejeicao: Prazo de cancelamento superior ao previsto"));
  const ResultadoAcaoFiscal r = acoes_.cancelar(contexto_, d, QStringLiteral("Cliente desistiu da compra"));
  // The authority did answer, so the action counts as sent; only success is false.
  EXPECT_TRUE(r.enviado);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(ts(r.cStat), "501");
  EXPECT_EQ(relido(d).statusFiscal, StatusDocumentoFiscal::autorizado);
  // A refused event leaves no record among the document's events, so a new attempt starts from the
  // same state.
  EXPECT_TRUE(relido(d).eventos.isEmpty());
}

// What is missing or malformed is refused before any request.
TEST_F(AcoesDocumentoFiscalTest, EntradaRuimNaoChegaASefaz) {
  const FiscalDocumentoModel autorizada = emitida("100", "Autorizado o uso da NF-e");
  const int antes = static_cast<int>(servidor_->pedidos().size());
  // Only the certificate is removed, so a refusal can have no other cause.
  ContextoAcaoFiscal semCertificado = contexto_;
  semCertificado.certificado.reset();
  // Changed in memory alone; the stored document keeps its valid model.
  FiscalDocumentoModel modeloTexto = autorizada;
  modeloTexto.modelo = QStringLiteral("NFC");
  FiscalDocumentoModel semXml = rejeitada();
  {
    // The scope covers this direct write and ends with the block, so the actions below run without
    // it.
    const auto preparo = preparoDoTeste();
    // The copy in `semXml` was read earlier and still holds its XML. The refusal below therefore
    // shows that the transmission goes by the stored row, not by the object it is given.
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET xml_envio = '' WHERE id = ?"), {semXml.id});
  }
  // Counted again because issuing `semXml` sent a request of its own; the check after the loop
  // compares with this later number.
  const int depoisDaEmissao = static_cast<int>(servidor_->pedidos().size());
  struct Caso {
    const char* nome;
    ResultadoAcaoFiscal r;
  };
  // The actions run while the array is being filled, so all of them are over before the loop looks
  // at the results.
  const Caso casos[] = {
      {"consulta sem certificado", acoes_.consultar(semCertificado, autorizada)},
      {"cancelamento sem certificado",
       acoes_.cancelar(semCertificado, autorizada, QStringLiteral("Cliente desistiu da compra"))},
      {"modelo que não é número",
       acoes_.cancelar(contexto_, modeloTexto, QStringLiteral("Cliente desistiu da compra"))},
      {"transmissão sem XML", acoes_.transmitir(contexto_, semXml)},
      {"inutilização sem certificado",
       acoes_.inutilizar(semCertificado, {"65", "1", "10", "12", "Numeração pulada por falha"})},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A refusal carries its reason and is not marked as sent; both must hold, or the user would be
    // told of an exchange that never happened.
    EXPECT_TRUE(c.r.recusa.has_value());
    EXPECT_FALSE(c.r.enviado);
  }
  EXPECT_GE(depoisDaEmissao, antes);
  EXPECT_EQ(static_cast<int>(servidor_->pedidos().size()), depoisDaEmissao);
}

// The voiding form's rules, and an accepted range stored once with its outbox row and the
// reservations of its numbers used.
TEST_F(AcoesDocumentoFiscalTest, InutilizacaoAceitaGuardaAFaixaEMarcaAsReservas) {
  // One form with a single mistake, the field that must report it and the exact message.
  struct Caso {
    PedidoInutilizacaoFaixa p;
    const char* campo;
    const char* mensagem;
  };
  const QString j = QStringLiteral("Numeração pulada por falha");
  // A series of blanks counts as missing, and "-1" as invalid. Numbers start at 1, and the final
  // one may equal the initial. The last justification has 14 letters once its blanks are cut, one
  // below the minimum.
  const Caso casos[] = {
      {{"55", " ", "1", "1", j}, "serie", "Informe a série"},
      {{"55", "-1", "1", "1", j}, "serie", "Série inválida"},
      {{"55", "1", "", "1", j}, "numeroInicial", "Informe o número inicial"},
      {{"55", "1", "0", "1", j}, "numeroInicial", "Número inicial inválido"},
      {{"55", "1", "1", "", j}, "numeroFinal", "Informe o número final"},
      {{"55", "1", "1", "0", j}, "numeroFinal", "Número final inválido"},
      {{"55", "1", "10", "5", j}, "numeroFinal", "Deve ser maior ou igual ao inicial"},
      {{"55", "1", "1", "1", "  abcdefghijklmn  "},
       "justificativa",
       "A justificativa deve ter no mínimo 15 caracteres."},
      {{"5x", "1", "1", "1", j}, "modelo", "Modelo inválido"},
  };
  for (const Caso& c : casos) {
    const auto erros = DocumentoFiscalAcoes::errosInutilizacao(c.p);
    EXPECT_EQ(ts(erros.value(QString::fromLatin1(c.campo))), c.mensagem) << c.campo;
  }
  // The lowest accepted values: series 0, a range of a single number and a justification of
  // exactly 15 letters give no error.
  EXPECT_TRUE(DocumentoFiscalAcoes::errosInutilizacao({"65", "0", "1", "1", "abcdefghijklmno"}).isEmpty());

  // Reserves 10 to 13, one number beyond the range that will be voided.
  for (qint64 n : {10, 11, 12, 13}) {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("INSERT INTO fiscal_reserva_numero (id, empresa_id, ambiente, modelo, serie, numero, "
                                "reservado_em) VALUES (?, ?, 'HOMOLOGACAO', '65', '1', ?, 'x')"),
                 {QStringLiteral("r-%1").arg(n), contexto_.empresa->id, n});
  }
  servidor_->script(caminho(ServicoSefaz::inutilizacao), SR::retInutNFe("102", "Inutilizacao de numero homologado"));
  const ResultadoAcaoFiscal r = acoes_.inutilizar(contexto_, {"65", "1", "10", "12", j});
  ASSERT_TRUE(r.sucesso) << ts(r.cStat) << " " << ts(r.xMotivo) << ts(r.erroRegistro.value_or(""));
  EXPECT_EQ(ts(r.protocolo.value_or("")), "135260000000789");
  EXPECT_TRUE(r.dataHora.has_value());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_inutilizacao"), 1);
  EXPECT_EQ(contar("SELECT numero_inicial FROM fiscal_inutilizacao"), 10);
  EXPECT_EQ(contar("SELECT numero_final FROM fiscal_inutilizacao"), 12);
  // The result names the stored row, which lets the screen find it and lets this check tie the
  // outbox entry to it.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_inutilizacao' AND entity_id = ?",
                   {*r.inutilizacaoId}),
            1);
  // All three reservations in the range must be marked as used, so that none of these numbers is
  // handed out again.
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'UTILIZADO' AND numero BETWEEN 10 AND 12"), 3);

  servidor_->script(caminho(ServicoSefaz::inutilizacao),
                    SR::retInutNFe("241", "Rejeicao: Um numero da faixa ja foi utilizado"));
  // Another range, so that the refusal comes from the authority's answer and not from an overlap
  // with the first one.
  const ResultadoAcaoFiscal rej = acoes_.inutilizar(contexto_, {"65", "1", "20", "22", j});
  EXPECT_FALSE(rej.sucesso);
  EXPECT_EQ(ts(rej.cStat), "241");
  // Still the first range alone: a rejected request stores nothing.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_inutilizacao"), 1);

  // the request and the authority's answer kept as one document
  const QString proc = texto("SELECT xml_proc FROM fiscal_inutilizacao WHERE id = ?", {*r.inutilizacaoId});
  ASSERT_TRUE(proc.contains("<ProcInutNFe")) << ts(proc.left(120));
  EXPECT_EQ(ts(fiscal_teste::falhasDoProtocolado(proc, pastaSchemasPl010() + "/procInutNFe_v4.00.xsd",
                                                 "http://www.portalfiscal.inf.br/nfe:infInut")),
            "");
}

// A number is kept out of a voiding only while the authority may hold it: a rejected note's, or
// one refused here before anything was sent, is voided and the note reads voided; an
// authorised, denied or pending one is refused with nothing sent, so is a range that holds one.
TEST_F(AcoesDocumentoFiscalTest, InutilizacaoSoDeNumeroQueASefazNaoGuarda) {
  const FiscalDocumentoModel autorizada = emitida("100", "Autorizado o uso da NFC-e");
  const FiscalDocumentoModel denegada = emitida("302", "Uso Denegado: Irregularidade fiscal do destinatario");
  const FiscalDocumentoRepository documentos(db_);
  // a note waiting offline, and one this computer refused before sending, as their roads leave them
  const FiscalDocumentoModel pendente = rejeitada();
  const FiscalDocumentoModel recusadaAqui = rejeitada();
  {
    // Statuses are written directly, to get these two states without staging an offline sale or a
    // broken set-up.
    const auto preparo = preparoDoTeste();
    documentos.atualizarStatus(pendente.id, StatusDocumentoFiscal::contingencia);
    documentos.atualizarStatus(recusadaAqui.id, StatusDocumentoFiscal::erroConfiguracao);
  }
  // Issued last, so it has the highest number of the five; the numbering checks at the end count
  // on from it.
  const FiscalDocumentoModel recusada = rejeitada();
  // If one of these states were not reached, the cases below could pass for the wrong reason, so
  // the test stops here.
  ASSERT_EQ(relido(autorizada).statusFiscal, StatusDocumentoFiscal::autorizado);
  ASSERT_EQ(relido(denegada).statusFiscal, StatusDocumentoFiscal::denegado);
  ASSERT_EQ(relido(pendente).statusFiscal, StatusDocumentoFiscal::contingencia);
  ASSERT_EQ(relido(recusadaAqui).statusFiscal, StatusDocumentoFiscal::erroConfiguracao);
  ASSERT_EQ(relido(recusada).statusFiscal, StatusDocumentoFiscal::rejeitado);
  const QString serie = autorizada.serie;
  const QString j = QStringLiteral("Numeração pulada por falha");
  const QString inutilizacao = caminho(ServicoSefaz::inutilizacao);
  servidor_->script(inutilizacao, SR::retInutNFe("102", "Inutilizacao de numero homologado"));
  // The request takes its numbers as text, as typed in the form.
  const auto n = [](qint64 v) { return QString::number(v); };
  // `enviada` holds the expected outcome: whether the number may be voided, and so whether a
  // request leaves.
  const struct {
    const char* nome;
    FiscalDocumentoModel doc;
    bool enviada;
  } casos[] = {{"autorizada", autorizada, false},
               {"denegada", denegada, false},
               {"em contingência", pendente, false},
               {"recusada neste computador", recusadaAqui, true},
               {"rejeitada pela SEFAZ", recusada, true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const int antes = pedidosEm(inutilizacao);
    // Read before the attempt, because a refused voiding must leave the status exactly as it was.
    const StatusDocumentoFiscal situacao = relido(c.doc).statusFiscal;
    // The range is the document's number alone, so the result depends on that document only.
    const ResultadoAcaoFiscal r = acoes_.inutilizar(contexto_, {"65", serie, n(c.doc.numero), n(c.doc.numero), j});
    EXPECT_EQ(r.sucesso, c.enviada) << ts(r.recusa.value_or(r.xMotivo));
    EXPECT_EQ(r.enviado, c.enviada);
    EXPECT_EQ(pedidosEm(inutilizacao) - antes, c.enviada ? 1 : 0);
    EXPECT_EQ(relido(c.doc).statusFiscal, c.enviada ? StatusDocumentoFiscal::inutilizado : situacao);
    // The refusal names the number that blocks it, so that the user can find the note.
    if (!c.enviada)
      EXPECT_TRUE(r.recusa.value_or("").startsWith(QStringLiteral("O número %1 ").arg(c.doc.numero)))
          << ts(r.recusa.value_or(""));
  }
  // a range over a number the authority holds is refused whole
  const int antes = pedidosEm(inutilizacao);
  // Runs from the authorised note to three numbers past the last one. The message must name the
  // authorised note, which is the first number of the range.
  const ResultadoAcaoFiscal faixa =
      acoes_.inutilizar(contexto_, {"65", serie, n(autorizada.numero), n(recusada.numero + 3), j});
  EXPECT_FALSE(faixa.enviado);
  EXPECT_TRUE(faixa.recusa.value_or("").startsWith(QStringLiteral("O número %1 ").arg(autorizada.numero)));
  EXPECT_EQ(pedidosEm(inutilizacao), antes);
  // One row for each of the two notes that could be voided; the refused range added none.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_inutilizacao"), 2);

  // the next free numbers are voided; the next note is numbered after them
  const qint64 ultimo = recusada.numero;
  // With the last note at N, voiding N+1 to N+3 makes the next one N+4.
  ASSERT_TRUE(acoes_.inutilizar(contexto_, {"65", serie, n(ultimo + 1), n(ultimo + 3), j}).sucesso);
  EXPECT_EQ(emitida("100", "Autorizado o uso da NFC-e").numero, ultimo + 4);
  // two ranges that follow each other are both skipped
  ASSERT_TRUE(acoes_.inutilizar(contexto_, {"65", serie, n(ultimo + 7), n(ultimo + 8), j}).sucesso);
  // Voided in reverse order on purpose: N+7 to N+8 first, then N+5 to N+6. After N+4 the numbering
  // must skip both and give N+9; looking just at the range stored last would stop at N+7, which is
  // already voided.
  ASSERT_TRUE(acoes_.inutilizar(contexto_, {"65", serie, n(ultimo + 5), n(ultimo + 6), j}).sucesso);
  EXPECT_EQ(emitida("100", "Autorizado o uso da NFC-e").numero, ultimo + 9);
  // Two single notes, one range of three and two ranges of two: five requests in all.
  EXPECT_EQ(pedidosEm(inutilizacao), 5);
}

// A document that lost its items is made again from its sale and signed again, keeping its
// id, number, series and key; a document with items is signed as it is.
TEST_F(AcoesDocumentoFiscalTest, RefatorarSemItensReconstroiDaVendaComMesmaChave) {
  const FiscalDocumentoModel d = rejeitada();
  // The sale yields two items; the same number must come back after the rebuild.
  ASSERT_EQ(d.itens.size(), 2);
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("DELETE FROM fiscal_documento_item WHERE documento_fiscal_id = ?"), {d.id});
  }
  {
    const auto preparo = preparoDoTeste();
    // Clearing the XML as well means that what is found afterwards can only come from the new
    // signing.
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET xml_envio = NULL WHERE id = ?"), {d.id});
  }
  const FiscalDocumentoModel semItens = relido(d);
  ASSERT_TRUE(semItens.itens.isEmpty());

  // Takes no context and ends at the signed state: sending is a separate step.
  const DocumentoAssinado r = acoes_.refatorar(semItens);
  const FiscalDocumentoModel x = relido(d);
  EXPECT_EQ(x.numero, d.numero);
  EXPECT_EQ(x.serie, d.serie);
  // The key has to stay because the note keeps its identity; a new key would mean another document
  // for the same sale.
  EXPECT_EQ(x.chaveAcesso, d.chaveAcesso);
  EXPECT_EQ(x.itens.size(), 2);
  EXPECT_EQ(x.statusFiscal, StatusDocumentoFiscal::assinado);
  ASSERT_TRUE(x.xmlEnvio.has_value());
  // The XML returned and the XML stored must be the same text, or the one shown would not be the
  // one sent later.
  EXPECT_EQ(*x.xmlEnvio, r.xmlAssinado);
  EXPECT_TRUE(x.xmlEnvio->contains(QStringLiteral("NFe") + d.chaveAcesso));
  EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(*x.xmlEnvio).valida);

  // without a sale to rebuild from, the signing refuses a document without items
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("DELETE FROM fiscal_documento_item WHERE documento_fiscal_id = ?"), {d.id});
  }
  FiscalDocumentoModel orfao = relido(d);
  // The sale is removed from the copy in memory only, which is enough to leave the rebuild without
  // a source.
  orfao.vendaId.reset();
  EXPECT_THROW(acoes_.refatorar(orfao), std::exception);
}

// Another till (its desk or its pending queue) holds the document in the database: the desk
// here sends nothing and says so; once free it sends, and its own hold ends with the sending.
TEST_F(AcoesDocumentoFiscalTest, TransmissaoDaMesaRespeitaAReservaDeOutroTerminal) {
  const FiscalDocumentoModel d = rejeitada();
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const int antes = pedidosEm(autorizacao);
  // Five minutes ahead, in UTC and marked with Z, so the hold is still valid while the test runs,
  // whatever the local time zone.
  const QString ate = QDateTime::currentDateTimeUtc().addSecs(300).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
  {
    const auto preparo = preparoDoTeste();
    // Writing the column directly plays the part of the other till: the hold lives in the shared
    // row, not in this process.
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = ? WHERE id = ?"),
                   {ate, d.id});
  }
  const ResultadoAcaoFiscal recusada = acoes_.transmitir(contexto_, d);
  EXPECT_FALSE(recusada.enviado);
  EXPECT_TRUE(recusada.recusa.value_or(QString()).contains(QStringLiteral("outro terminal")))
      << ts(recusada.recusa.value_or(QString()));
  EXPECT_EQ(pedidosEm(autorizacao), antes);
  // A refusal must not clear or extend a hold that belongs to someone else.
  EXPECT_EQ(texto(QStringLiteral("SELECT transmissao_reservada_ate FROM fiscal_documento WHERE id = ?"), {d.id}), ate);

  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = NULL WHERE id = ?"), {d.id});
  }
  servidor_->responder(autorizacao, [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
  });
  // The same copy of the document is sent again; the hold was the one thing in its way.
  const ResultadoAcaoFiscal enviada = acoes_.transmitir(contexto_, d);
  EXPECT_TRUE(enviada.enviado);
  EXPECT_EQ(pedidosEm(autorizacao), antes + 1);
  // Empty means NULL again. A hold left behind would keep the other terminals away until it ran
  // out.
  EXPECT_TRUE(
      texto(QStringLiteral("SELECT transmissao_reservada_ate FROM fiscal_documento WHERE id = ?"), {d.id}).isEmpty());
}

// The same for a consultation and a cancellation: while another till holds the document neither
// reaches the authority; once free each takes and releases the hold; a cancellation whose
// document was cancelled meanwhile (by another till) is not sent again.
TEST_F(AcoesDocumentoFiscalTest, ConsultaECancelamentoRespeitamAReservaDeOutroTerminal) {
  const FiscalDocumentoModel d = emitida("100", "Autorizado o uso da NF-e");
  ASSERT_EQ(d.statusFiscal, StatusDocumentoFiscal::autorizado);
  const QString evento = caminho(ServicoSefaz::recepcaoEvento);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  servidor_->responder(evento, [](const SefazTestServer::Pedido& p) {
    return SR::retEnvEvento("128", "Lote de Evento Processado", "135", QStringLiteral("Evento registrado"),
                            SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });
  servidor_->responder(consulta, [](const SefazTestServer::Pedido& p) {
    return SR::retConsSitNFe("101", "Cancelamento de NF-e homologado", SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });
  // Queries again at each call, so it shows the hold as it is at that moment.
  const auto reserva = [&] {
    return texto(QStringLiteral("SELECT transmissao_reservada_ate FROM fiscal_documento WHERE id = ?"), {d.id});
  };
  const QString justificativa = QStringLiteral("Cliente desistiu da compra");
  const QString ate = QDateTime::currentDateTimeUtc().addSecs(300).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = ? WHERE id = ?"),
                   {ate, d.id});
  }
  const int eventosAntes = pedidosEm(evento);
  const int consultasAntes = pedidosEm(consulta);
  // Both actions run while the list is built, under the same foreign hold; the loop then checks
  // their results.
  for (const ResultadoAcaoFiscal& r : {acoes_.consultar(contexto_, d), acoes_.cancelar(contexto_, d, justificativa)}) {
    EXPECT_FALSE(r.enviado);
    EXPECT_TRUE(r.recusa.value_or(QString()).contains(QStringLiteral("por outro terminal"))) << ts(r.xMotivo);
  }
  EXPECT_EQ(pedidosEm(evento), eventosAntes);
  EXPECT_EQ(pedidosEm(consulta), consultasAntes);
  EXPECT_EQ(reserva(), ate);
  EXPECT_EQ(relido(d).statusFiscal, StatusDocumentoFiscal::autorizado);

  {
    const auto preparo = preparoDoTeste();
    // Frees the document as the other till would on finishing.
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = NULL WHERE id = ?"), {d.id});
  }
  const ResultadoAcaoFiscal cancelada = acoes_.cancelar(contexto_, d, justificativa);
  ASSERT_TRUE(cancelada.sucesso) << ts(cancelada.cStat) << " " << ts(cancelada.xMotivo);
  EXPECT_EQ(pedidosEm(evento), eventosAntes + 1);
  EXPECT_TRUE(reserva().isEmpty());
  // the same document as the other till still shows it: authorised, with its protocol
  const ResultadoAcaoFiscal segunda = acoes_.cancelar(contexto_, d, justificativa);
  // `d` still says authorised, as it was read before the cancellation, so the refusal must come
  // from the stored status. Without that second look the event would be sent twice.
  EXPECT_FALSE(segunda.enviado);
  EXPECT_EQ(ts(segunda.recusa.value_or("")), "Documento já cancelado: não há o que cancelar.");
  EXPECT_EQ(pedidosEm(evento), eventosAntes + 1);
  // A cancelled document may still be consulted, and that exchange also has to release its hold.
  EXPECT_TRUE(acoes_.consultar(contexto_, d).enviado);
  EXPECT_EQ(pedidosEm(consulta), consultasAntes + 1);
  EXPECT_TRUE(reserva().isEmpty());
}

// While one transmission of a document runs, a second from the desk is refused with a
// message and the queue leaves the document alone: one request reaches the authority.
TEST_F(AcoesDocumentoFiscalTest, UmaTransmissaoPorDocumentoDeCadaVez) {
  const FiscalDocumentoModel d = rejeitada();
  {
    const auto preparo = preparoDoTeste();
    // Puts the document in the state the queue works on; left as rejected, a queue that passed it
    // by would prove nothing. The condition on the old status keeps the change to the expected
    // case.
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET status_fiscal = 'PENDENTE_TRANSMISSAO' WHERE id = ? "
                                  "AND status_fiscal = 'REJEITADO'"),
                   {d.id});
  }
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  const int autorizacoesAntes = pedidosEm(autorizacao);
  // Atomic because the server's handler sets it while the test thread is polling it.
  std::atomic<bool> chegou{false};
  servidor_->responder(autorizacao, [&](const SefazTestServer::Pedido& p) {
    chegou = true;
    SefazTestServer::Resposta r = SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
    // Holds the first exchange open for 1.5 seconds, long enough for the second attempt and the
    // queue to run in the middle of it.
    r.delayMs = 1500;
    return r;
  });
  servidor_->responder(consulta, [](const SefazTestServer::Pedido& p) {
    return SR::retConsSitNFe("217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ",
                             SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });

  ResultadoAcaoFiscal primeira;
  // Writes `primeira` from another thread, so it may be read only after the join.
  std::thread t([&] { primeira = acoes_.transmitir(contexto_, d); });
  // Waits up to 4 seconds (400 times 10 ms) for the request to arrive; only then is the first
  // transmission certain to be under way.
  for (int i = 0; i < 400 && !chegou; ++i) QThread::msleep(10);
  ASSERT_TRUE(chegou.load());
  EXPECT_TRUE(FiscalDocumentoEmCurso::emCurso(d.id));

  const ResultadoAcaoFiscal segunda = acoes_.transmitir(contexto_, d);
  EXPECT_FALSE(segunda.enviado);
  EXPECT_EQ(ts(segunda.recusa.value_or("")), ts(FiscalDocumentoEmCurso::mensagemRecusa()));
  const int consultasAntes = pedidosEm(consulta);
  // Zero documents handled: the queue passes over the one in progress and does not wait for it.
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 0);
  EXPECT_EQ(pedidosEm(consulta), consultasAntes);  // the queue did not touch it
  t.join();

  EXPECT_TRUE(primeira.sucesso) << ts(primeira.cStat) << " " << ts(primeira.xMotivo);
  // Three attempts were made, by the thread, the desk and the queue, and just one request was
  // sent.
  EXPECT_EQ(pedidosEm(autorizacao), autorizacoesAntes + 1);
  // The mark has to go when the exchange ends, or this document could not be sent again from this
  // process.
  EXPECT_FALSE(FiscalDocumentoEmCurso::emCurso(d.id));
  EXPECT_EQ(relido(d).statusFiscal, StatusDocumentoFiscal::autorizado);
}
