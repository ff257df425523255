// DF-e distribution against the tax authority's stand-in: the documents of a batch, the
// cursor, history and audit rows, the protection interval, the 589 recovery and the lock.
#include "support/banco_modelo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/nfe_entrada_xml.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_pfx.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/dfe_sync_state_repository.h"
#include "services/compras/pre_entrada_service.h"
#include "services/fiscal/dfe_distribuicao_service.h"
#include "services/fiscal/dfe_sync_service.h"
#include "services/fiscal/manifestacao_destinatario_service.h"

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <set>
#include "support/preparo_do_teste.h"

namespace {

using SefazRespostas::DocDistribuido;

// Runs the DF-e synchronisation end to end: a query leaves with the stored cursor, the scripted
// answer is split into rows of dfe_documento, and the cursor, the lock and the history are
// updated. The tests mostly judge the result by SQL and by the requests the server received. State
// carries over between runs inside a test (cursor, last status, failed rows, clock), so the order
// of the runs and of the clock advances matters. Some tests go on to imports and manifestations
// that depend on the stored situation, and others call the distribution service or the lock
// repository directly.
const QString kEmpresaDfe = QStringLiteral("empresa-principal");
// The series and number expected for the summary, 1 and 1234, are digits of this key (001 and
// 000001234), so changing it changes those checks.
const QString kChaveDfe1 = QStringLiteral("35261211222333000181550010000012341000012345");
const QString kChaveDfe2 = QStringLiteral("35261299888777000166550020000456781000045678");

class DfeSincronizacaoTest : public ::testing::Test {
 protected:
  // The server must be running before its host is stored, and the service is built last, over a
  // company and a configuration that are already complete.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_.start();
    emissao_teste::prepararEmpresa(db_, &servidor_);
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set(DfeDistribuicaoService::kHostHomologacao, servidor_.host());
    }
    servico_ = std::make_unique<DfeSyncService>(db_, outbox_, relogio_);
  }
  // The service and the fixture's handle both share the database, so they are released before the
  // helper closes it.
  void TearDown() override {
    servico_.reset();
    servidor_.stop();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // A query without a value gives -1, which no expected count equals.
  int contar(const QString& sql, const QVariantList& args = {}) const {
    return static_cast<int>(db_->firstIntValue(sql, args).value_or(-1));
  }
  // Keeps the distribution requests in the order received and leaves out manifestations sent to
  // the same server. It covers the whole test, so later runs are located by index or by a count
  // taken before.
  QList<SefazTestServer::Pedido> consultas() const {
    QList<SefazTestServer::Pedido> out;
    for (const auto& p : servidor_.pedidos())
      if (p.path == SefazRespostas::kCaminhoDistribuicao) out << p;
    return out;
  }
  // Scripts one fixed answer for the distribution path. Tests whose answer depends on the request
  // use servidor_.responder with a callback instead.
  void responder(const SefazTestServer::Resposta& r) { servidor_.script(SefazRespostas::kCaminhoDistribuicao, r); }
  // Gives an empty row when the company has no state yet, so a null lock_owner means either a free
  // lock or no row at all. It filters by company, not by environment.
  DbRow estado() const {
    return db_->rawQuery(QStringLiteral("SELECT * FROM dfe_sincronizacao_estado WHERE empresa_id = ?"), {kEmpresaDfe})
        .value(0);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  SefazTestServer servidor_;
  OutboxDeTeste outbox_;
  // Time moves only when a test advances it, which makes the intervals and the lock expiry exact
  // to the second.
  ManualClock relogio_{QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC)};
  std::unique_ptr<DfeSyncService> servico_;
};

TEST_F(DfeSincronizacaoTest, BatchOfSummaryNfeAndEventIsStoredWithCursorHistoryAndAudit) {
  // The input is deliberately uneven: a punctuated CNPJ, a decimal comma, and NSUs written as "2"
  // and "3". The rows below must hold 14 plain digits, whole cents and NSUs padded to 15 digits.
  responder(SefazRespostas::retDistDFeInt(
      "138", "Documento localizado", "000000000000003", "000000000000009",
      {{"000000000000001", "resNFe_v1.01.xsd",
        SefazRespostas::resNFe(kChaveDfe1, "11.222.333/0001-81", "ATACADO SUL LTDA", "1234,565")},
       {"2", "procNFe_v4.00.xsd",
        SefazRespostas::procNFe(kChaveDfe2, "99888777000166", "DISTRIBUIDORA NORTE", "45678", "18.50", "101")},
       {"3", "resEvento_v1.01.xsd", SefazRespostas::resEvento(kChaveDfe1, "11222333000181", "Cancelamento")}}));
  const DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe);
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  // Stays at 3 although the run sends two queries and the same scripted batch answers both: an NSU
  // already stored does not count as new again.
  EXPECT_EQ(r.documentosNovos, 3);
  EXPECT_EQ(r.mensagem, QStringLiteral("Sincronização concluída com sucesso! 3 novo(s) documento(s) recebidos."));

  // what was asked: homologation, the state of the company, 14 digits, the cursor padded; with
  // more in the base (maxNSU 9) the next answer is asked at once, from the cursor the first gave,
  // and the run stops when the cursor no longer moves
  ASSERT_EQ(consultas().size(), 2);
  EXPECT_EQ(SefazRespostas::campoDoPedido(consultas()[1], "ultNSU"), "000000000000003");
  const auto pedido = consultas().first();
  EXPECT_EQ(SefazRespostas::campoDoPedido(pedido, "tpAmb"), "2");
  EXPECT_EQ(SefazRespostas::campoDoPedido(pedido, "cUFAutor"), "35");
  EXPECT_EQ(SefazRespostas::campoDoPedido(pedido, "CNPJ"), "11222333000181");
  EXPECT_EQ(SefazRespostas::campoDoPedido(pedido, "ultNSU"), "000000000000000");
  EXPECT_EQ(pedido.elementoDados, "nfeDistDFeInteresse");
  EXPECT_TRUE(pedido.envelopeValido);
  // the request's bytes, indentation and declaration included
  EXPECT_EQ(
      QString::fromUtf8(pedido.body),
      QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">\n"
                     "  <soap12:Body>\n"
                     "    <nfeDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">\n"
                     "      <nfeDadosMsg>\n"
                     "        <distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">\n"
                     "          <tpAmb>2</tpAmb>\n"
                     "          <cUFAutor>35</cUFAutor>\n"
                     "          <CNPJ>11222333000181</CNPJ>\n"
                     "          <distNSU><ultNSU>000000000000000</ultNSU></distNSU>\n"
                     "        </distDFeInt>\n"
                     "      </nfeDadosMsg>\n"
                     "    </nfeDistDFeInteresse>\n"
                     "  </soap12:Body>\n"
                     "</soap12:Envelope>"));
  {
    // the message inside the envelope, judged by the official schema with xmllint
    const QString corpo = QString::fromUtf8(pedido.body);
    // The schema describes the inner message, not the SOAP envelope around it, so distDFeInt is
    // cut out before validation.
    const qsizetype ini = corpo.indexOf(QLatin1String("<distDFeInt"));
    const qsizetype fim = corpo.indexOf(QLatin1String("</distDFeInt>"));
    ASSERT_GE(ini, 0);
    ASSERT_GT(fim, ini);
    QFile f(dir_.filePath("dist.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 13 is the length of the closing tag, so the cut includes it.
    f.write(corpo.mid(ini, fim - ini + 13).toUtf8());
    // Closing flushes the file, which xmllint opens from another process.
    f.close();
    QProcess xmllint;
    xmllint.start("xmllint", {"--noout", "--nonet", "--schema",
                              emissao_teste::pastaSchemasPl010() + "/distDFeInt_v1.01.xsd", f.fileName()});
    xmllint.waitForFinished(30000);
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
  }

  // Sorting NSUs as text gives their numeric order because the stored values are padded to the
  // same length.
  const DbRows docs = db_->rawQuery(QStringLiteral("SELECT * FROM dfe_documento ORDER BY nsu"));
  ASSERT_EQ(docs.size(), 3);
  EXPECT_EQ(docs[0].value("tipo_documento"), "RESUMO_NFE");
  EXPECT_EQ(docs[0].value("chave_acesso"), kChaveDfe1);
  EXPECT_EQ(docs[0].value("cnpj_emitente"), "11222333000181");
  // 1234,565 is 123456.5 cents, so it becomes 123457.
  EXPECT_EQ(docs[0].value("valor_total_centavos").toLongLong(), 123457);  // half away from zero
  EXPECT_EQ(docs[0].value("serie"), "1");
  EXPECT_EQ(docs[0].value("numero_nfe"), "1234");
  EXPECT_EQ(docs[0].value("disponibilidade_documento"), "RESUMO_DISPONIVEL");
  EXPECT_EQ(docs[0].value("ambiente"), "HOMOLOGACAO");
  EXPECT_EQ(docs[1].value("tipo_documento"), "NFE");
  EXPECT_EQ(docs[1].value("nsu"), "000000000000002");
  // This note carries protocol status 101, so its own protocol marks it cancelled. The first
  // document is cancelled differently, by a separate event.
  EXPECT_EQ(docs[1].value("situacao_fiscal"), "CANCELADA");
  EXPECT_EQ(docs[1].value("numero_nfe"), "45678");
  EXPECT_EQ(docs[1].value("serie"), "2");
  EXPECT_EQ(docs[1].value("valor_total_centavos").toLongLong(), 1850);
  EXPECT_EQ(docs[1].value("disponibilidade_documento"), "XML_COMPLETO_DISPONIVEL");
  const QByteArray xml = docs[1].value("xml_original").toByteArray();
  EXPECT_TRUE(xml.startsWith("<nfeProc"));
  // The hash is of the decompressed XML exactly as stored, so it can be recomputed from the column
  // alone.
  EXPECT_EQ(docs[1].value("xml_hash").toString(),
            QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(docs[2].value("tipo_documento"), "EVENTO");
  // For an event, the nome_emitente column holds the event's description rather than an issuer's
  // name.
  EXPECT_EQ(docs[2].value("nome_emitente"), "Cancelamento");
  EXPECT_EQ(docs[2].value("disponibilidade_documento"), "EVENTO_DISPONIVEL");
  // the cancellation is its note's: the summary reads cancelled
  EXPECT_EQ(docs[0].value("situacao_fiscal"), "CANCELADA");

  const DbRow e = estado();
  EXPECT_EQ(e.value("ultimo_nsu"), "000000000000003");
  EXPECT_EQ(e.value("maior_nsu"), "000000000000009");
  EXPECT_EQ(e.value("ultimo_cstat"), "138");
  EXPECT_EQ(e.value("status"), "IDLE");
  EXPECT_TRUE(e.value("lock_owner").isNull());
  // A new state row starts at version 1; taking the lock makes it 2 and releasing it makes it 3.
  EXPECT_EQ(e.value("versao").toInt(), 3);  // taken and released

  // One history row stands for the whole run, from the cursor it started at to the one it ended
  // at, even though two queries were sent.
  const DbRow h = db_->rawQuery(QStringLiteral("SELECT * FROM dfe_sincronizacao")).value(0);
  EXPECT_EQ(h.value("resultado"), "SUCESSO");
  EXPECT_EQ(h.value("nsu_inicial"), "000000000000000");
  EXPECT_EQ(h.value("nsu_final"), "000000000000003");
  EXPECT_EQ(h.value("documentos_recebidos").toInt(), 3);
  EXPECT_EQ(h.value("documentos_novos").toInt(), 3);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'CONSULTA_DISTRIBUICAO_DFE' "
                                  "AND resultado = 'SUCESSO' AND detalhes LIKE '%3 novos documentos%'")),
            1);
  // the documents and the history row were queued with their writes; the state row is local
  QStringList entidades;
  for (const auto& o : outbox_.entradas) entidades << o.entity;
  EXPECT_EQ(entidades.count("dfe_documento"), 4);  // the three, and the summary cancelled
  EXPECT_EQ(entidades.count("dfe_sincronizacao"), 1);
  EXPECT_EQ(entidades.count("dfe_sincronizacao_estado"), 0);
  // Remembers the row's id before the next batch, to tell an update in place from a delete
  // followed by an insert.
  const QString idNsu2 = db_->rawQuery(QStringLiteral("SELECT id FROM dfe_documento WHERE nsu = '000000000000002'"))
                             .value(0)
                             .value("id")
                             .toString();

  // the next batch carries NSU 2 again, changed: its row is updated in place, and the query
  // starts at 3
  responder(SefazRespostas::retDistDFeInt(
      "138", "Documento localizado", "000000000000004", "000000000000009",
      {{"000000000000002", "procNFe_v4.00.xsd",
        SefazRespostas::procNFe(kChaveDfe2, "99888777000166", "DISTRIBUIDORA NORTE", "45678", "18.50", "100")}}));
  // The count before the run is also the index of the run's first query.
  const int antes = static_cast<int>(consultas().size());
  ASSERT_TRUE(servico_->executarSincronizacao(kEmpresaDfe).sucesso);
  EXPECT_EQ(SefazRespostas::campoDoPedido(consultas()[antes], "ultNSU"), "000000000000003");
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento")), 3);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento WHERE id = ?"), {idNsu2}), 1);
  QStringList operacoes;
  for (const auto& o : outbox_.entradas)
    if (o.entity == QLatin1String("dfe_documento")) operacoes << o.operation + QLatin1Char(':') + o.entityId;
  EXPECT_EQ(operacoes.count(QStringLiteral("INSERT:") + idNsu2), 1);
  EXPECT_EQ(operacoes.count(QStringLiteral("UPDATE:") + idNsu2), 1);
  // Three inserts in total, so the repeated NSU was not queued as a new document.
  EXPECT_EQ(operacoes.filter(QStringLiteral("INSERT:")).size(), 3);
  // The situation goes back from cancelled to authorised because it came from the note's own
  // protocol, now 100. A cancellation that came as an event is not undone this way.
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT situacao_fiscal FROM dfe_documento WHERE nsu = '000000000000002'"))
                .value(0)
                .value("situacao_fiscal"),
            "AUTORIZADA");
}

// The unreadable document sits between two good ones, so the test also shows that one failure does
// not stop the rest of the batch.
TEST_F(DfeSincronizacaoTest, UndecodableDocumentKeepsItsNsuAndRawContent) {
  responder(SefazRespostas::retDistDFeInt(
      "138", "Documento localizado", "000000000000003", "000000000000003",
      {{"1", "resNFe_v1.01.xsd", SefazRespostas::resNFe(kChaveDfe1, "11222333000181", "ATACADO", "10")},
       {"2", "procNFe_v4.00.xsd", {}, QByteArray("bm8gZ3ppcCBoZXJl")},  // base64, not gzip
       {"3", "resNFe_v1.01.xsd", SefazRespostas::resNFe(kChaveDfe2, "99888777000166", "NORTE", "20")}}));
  const DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe);
  EXPECT_FALSE(r.sucesso);  // one of three could not be read: said so
  EXPECT_EQ(r.documentosComFalha, 1);
  const DbRows docs = db_->rawQuery(QStringLiteral("SELECT * FROM dfe_documento ORDER BY nsu"));
  ASSERT_EQ(docs.size(), 3);
  EXPECT_EQ(docs[1].value("nsu"), "000000000000002");
  EXPECT_EQ(docs[1].value("status_processamento"), "ERRO_PROCESSAMENTO");
  EXPECT_EQ(docs[1].value("motivo_erro"), "conteúdo gzip inválido");
  // What is stored is the text exactly as received, still in base64, so nothing of the failed
  // document is lost.
  EXPECT_EQ(docs[1].value("xml_original").toByteArray(), QByteArray("bm8gZ3ppcCBoZXJl"));
  EXPECT_EQ(docs[2].value("chave_acesso"), kChaveDfe2);
  // nothing of the unreadable one is available, and the run counts it as an error, not as new
  EXPECT_EQ(docs[1].value("disponibilidade_documento"), "INDISPONIVEL");
  EXPECT_EQ(docs[0].value("disponibilidade_documento"), "RESUMO_DISPONIVEL");
  const DbRow h = db_->rawQuery(QStringLiteral("SELECT * FROM dfe_sincronizacao ORDER BY criado_em DESC")).value(0);
  EXPECT_EQ(h.value("resultado"), "FALHA_PARCIAL");
  EXPECT_EQ(h.value("documentos_recebidos").toInt(), 3);
  EXPECT_EQ(h.value("documentos_novos").toInt(), 2);
  EXPECT_EQ(h.value("documentos_com_erro").toInt(), 1);
}

// The same answer twice: one row per document with the id it first had, one outbox INSERT per
// document, and a pre-entry imported from the NF-e still finds its document.
TEST_F(DfeSincronizacaoTest, TheSameAnswerTwiceKeepsOneRowPerDocumentAndThePreEntrysLink) {
  // The event refers to the summary's key, so the first run inserts three rows and then updates
  // the summary as cancelled.
  const auto resposta = SefazRespostas::retDistDFeInt(
      "138", "Documento localizado", "000000000000003", "000000000000003",
      {{"1", "resNFe_v1.01.xsd", SefazRespostas::resNFe(kChaveDfe1, "11222333000181", "ATACADO", "10")},
       {"2", "procNFe_v4.00.xsd",
        SefazRespostas::procNFe(kChaveDfe2, "99888777000166", "DISTRIBUIDORA NORTE", "45678", "18.50", "100")},
       {"3", "resEvento_v1.01.xsd", SefazRespostas::resEvento(kChaveDfe1, "11222333000181", "Cancelamento")}});
  responder(resposta);
  ASSERT_TRUE(servico_->executarSincronizacao(kEmpresaDfe).sucesso);
  // Ids in NSU order, so comparing two lists checks that each NSU kept the id it had.
  const auto ids = [&] {
    QStringList out;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT id FROM dfe_documento ORDER BY nsu")))
      out << r.value("id").toString();
    return out;
  };
  const QStringList primeiros = ids();
  ASSERT_EQ(primeiros.size(), 3);
  const DbRow nfe = db_->rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE nsu = '000000000000002'")).value(0);
  const PreEntradaModel pre =
      PreEntradaService(db_, outbox_)
          .importarXmlParaPreEntrada(DfeDocumentoModel::fromMap(nfe), QStringLiteral("11222333000181"), kEmpresaDfe,
                                     std::nullopt, std::nullopt, true);
  // Asserted before the repeats, so the join at the end tests a link that is known to have
  // existed.
  ASSERT_EQ(pre.dfeDocumentoId.value_or(QString()), nfe.value("id").toString());

  // Forced runs, because the protection interval could otherwise hold them back. Two repeats also
  // show that nothing builds up from one to the next.
  for (int vez = 0; vez < 2; ++vez) {
    responder(resposta);
    ASSERT_TRUE(servico_->executarSincronizacao(kEmpresaDfe, true).sucesso);
  }
  EXPECT_EQ(ids(), primeiros);
  QStringList operacoes;
  for (const auto& o : outbox_.entradas)
    if (o.entity == QLatin1String("dfe_documento")) operacoes << o.operation;
  // the summary cancelled by the event once; nothing changed after: nothing queued again
  EXPECT_EQ(operacoes, QStringList({"INSERT", "INSERT", "INSERT", "UPDATE"}));
  // The join finds the pre-entry only while its document id still exists, so replacing the row
  // under a new id would give 0.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM pre_entradas p JOIN dfe_documento d ON d.id = "
                                  "p.dfe_documento_id WHERE p.id = ?"),
                   {pre.id}),
            1);
}

// What SEFAZ says of a note reaches it: a summary's cSitNFe (1 authorised, 2 denied, 3
// cancelled), an issuer's cancellation before the note, in its lot or after its import, and a
// correction letter. An event is never a note of its own: the listing and its count leave it out.
TEST_F(DfeSincronizacaoTest, AnIssuersCancellationOrCorrectionReachesItsNoteAndItsImport) {
  const QString cnpj = QStringLiteral("99888777000166");
  // Shared by all the lots below, so every document gets an NSU of its own and none overwrites an
  // earlier row.
  int nsu = 0;
  // Numbers the documents, scripts them as one answer whose last NSU equals the highest, and runs
  // a forced synchronisation. The ASSERT inside returns from the lambda, not from the test, so the
  // steps after a failed lot still run.
  const auto lote = [&](QList<std::pair<QString, QByteArray>> docs) {
    QList<DocDistribuido> d;
    for (const auto& [schema, conteudo] : docs) d << DocDistribuido{QString::number(++nsu), schema, conteudo, {}};
    const QString ult = QString::number(nsu).rightJustified(15, QLatin1Char('0'));
    responder(SefazRespostas::retDistDFeInt("138", "Documento localizado", ult, ult, d));
    const DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe, true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  };
  // Builds a 44-digit key: 6 + 14 + 5 + 9 + 1 + 8 + 1. The note's number appears twice, padded to
  // 9 and to 8 digits, so different numbers give different keys. The last digit is the literal 5,
  // not a computed one.
  const auto chaveDe = [&](int n) {
    return QStringLiteral("352612") + cnpj + QStringLiteral("55001") + QString::number(n).rightJustified(9, '0') +
           QStringLiteral("1") + QString::number(n).rightJustified(8, '0') + QStringLiteral("5");
  };
  // Events carry the key of their note, so without the type filter this could read the event's row
  // instead of the note's.
  const auto situacaoDaNota = [&](const QString& chave) {
    return db_
        ->rawQuery(QStringLiteral("SELECT situacao_fiscal FROM dfe_documento WHERE chave_acesso = ? AND "
                                  "tipo_documento <> 'EVENTO'"),
                   {chave})
        .value(0)
        .value(QStringLiteral("situacao_fiscal"))
        .toString();
  };
  // Looks for the complete note, not a summary, and imports it from the stored row, so the
  // situation the synchronisation recorded goes with it.
  const auto importar = [&](const QString& chave) {
    const DbRow nfe =
        db_->rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE chave_acesso = ? AND tipo_documento = 'NFE'"),
                      {chave})
            .value(0);
    return PreEntradaService(db_, outbox_)
        .importarXmlParaPreEntrada(DfeDocumentoModel::fromMap(nfe), QStringLiteral("11222333000181"), kEmpresaDfe,
                                   std::nullopt, std::nullopt, true);
  };
  // Reads the row again because the model returned by the import is a snapshot taken before later
  // events arrive.
  const auto daImportacao = [&](const QString& id, const char* coluna) {
    return db_->rawQuery(QStringLiteral("SELECT * FROM pre_entradas WHERE id = ?"), {id})
        .value(0)
        .value(QString::fromLatin1(coluna))
        .toString();
  };
  const auto nota = [&](int n) {
    return SefazRespostas::procNFe(chaveDe(n), cnpj, "DISTRIBUIDORA NORTE", QString::number(n), "18.50", "100");
  };
  const auto cancelamento = [&](int n) { return SefazRespostas::resEvento(chaveDe(n), cnpj, "Cancelamento"); };
  const QString nfe = QStringLiteral("procNFe_v4.00.xsd"), evento = QStringLiteral("resEvento_v1.01.xsd");

  {
    SCOPED_TRACE("resumos: 1 autorizada, 2 denegada, 3 cancelada");
    // The last argument is cSitNFe; calls elsewhere that leave it out give an authorised summary.
    lote({{"resNFe_v1.01.xsd", SefazRespostas::resNFe(chaveDe(1), cnpj, "NORTE", "10", "1")},
          {"resNFe_v1.01.xsd", SefazRespostas::resNFe(chaveDe(2), cnpj, "NORTE", "10", "2")},
          {"resNFe_v1.01.xsd", SefazRespostas::resNFe(chaveDe(3), cnpj, "NORTE", "10", "3")}});
    EXPECT_EQ(situacaoDaNota(chaveDe(1)), "AUTORIZADA");
    EXPECT_EQ(situacaoDaNota(chaveDe(2)), "DENEGADA");
    EXPECT_EQ(situacaoDaNota(chaveDe(3)), "CANCELADA");
  }
  QString motivo;
  {
    SCOPED_TRACE("a nota importada, depois o cancelamento");
    lote({{nfe, nota(10)}});
    const PreEntradaModel pre = importar(chaveDe(10));
    // Rules out that the import was already cancelled, so the change seen below must come from the
    // event.
    ASSERT_NE(pre.statusFiscalNfe, "CANCELADA");
    lote({{evento, cancelamento(10)}});
    EXPECT_EQ(situacaoDaNota(chaveDe(10)), "CANCELADA");
    EXPECT_EQ(daImportacao(pre.id, "status_fiscal_nfe"), "CANCELADA");
    // the gate refuses it, naming the cancellation
    const SituacaoParaEntrada s = PreEntradaService::situacaoParaEntrada(daImportacao(pre.id, "status_fiscal_nfe"));
    EXPECT_FALSE(s.permitida);
    // The refusal is final: the user is not offered a confirmation to go ahead.
    EXPECT_FALSE(s.exigeConfirmacao);
    motivo = s.motivo;
    // The first letter is left out so that the check matches the word with or without a capital.
    EXPECT_TRUE(motivo.contains(QStringLiteral("ancelad"))) << motivo.toStdString();
  }
  {
    SCOPED_TRACE("o cancelamento antes da nota; a importação depois");
    // No note with this key exists yet. The event is stored alone and must take effect when the
    // note arrives in the next lot.
    lote({{evento, cancelamento(11)}});
    lote({{nfe, nota(11)}});
    EXPECT_EQ(situacaoDaNota(chaveDe(11)), "CANCELADA");
    EXPECT_EQ(importar(chaveDe(11)).statusFiscalNfe, "CANCELADA");
  }
  {
    SCOPED_TRACE("no mesmo lote, em qualquer ordem");
    // Note 12 has its event first and note 13 has it last, so both orders are tried inside one
    // answer.
    lote({{evento, cancelamento(12)}, {nfe, nota(12)}, {nfe, nota(13)}, {evento, cancelamento(13)}});
    EXPECT_EQ(situacaoDaNota(chaveDe(12)), "CANCELADA");
    EXPECT_EQ(situacaoDaNota(chaveDe(13)), "CANCELADA");
    // the note sent again later still says authorised: the cancellation holds
    lote({{nfe, nota(12)}});
    EXPECT_EQ(situacaoDaNota(chaveDe(12)), "CANCELADA");
  }
  {
    SCOPED_TRACE("carta de correção: a nota segue autorizada, a importação mostra o texto");
    lote({{nfe, nota(20)}});
    const PreEntradaModel antes = importar(chaveDe(20));
    const QString texto = QStringLiteral("Onde se lê Rua A, leia-se Rua B");
    lote({{QStringLiteral("procEventoNFe_v1.00.xsd"),
           SefazRespostas::procEventoCartaCorrecao(chaveDe(20), cnpj, texto)}});
    EXPECT_EQ(situacaoDaNota(chaveDe(20)), "AUTORIZADA");
    // A correction letter leaves the imported status as it was; it shows in the observations
    // alone.
    EXPECT_EQ(daImportacao(antes.id, "status_fiscal_nfe"), antes.statusFiscalNfe);
    EXPECT_TRUE(daImportacao(antes.id, "observacoes").contains(texto));
    // a correction that arrived before the import reaches it too
    lote(
        {{QStringLiteral("procEventoNFe_v1.00.xsd"), SefazRespostas::procEventoCartaCorrecao(chaveDe(21), cnpj, texto)},
         {nfe, nota(21)}});
    EXPECT_TRUE(importar(chaveDe(21)).observacoes.value_or(QString()).contains(texto));
  }
  // the events are their notes': listed and counted as notes, none of them
  DfeDocumentRepository docs(db_, outbox_);
  const QList<DfeDocumentoModel> lista = docs.listarPorEmpresa(kEmpresaDfe, QStringLiteral("HOMOLOGACAO"));
  for (const DfeDocumentoModel& d : lista) EXPECT_NE(d.tipoDocumento, "EVENTO") << d.nsu.toStdString();
  // Note 12 was received twice under different NSUs but is listed once, so the comparison counts
  // distinct keys rather than rows.
  EXPECT_EQ(lista.size(), contar(QStringLiteral("SELECT COUNT(DISTINCT chave_acesso) FROM dfe_documento WHERE "
                                                "tipo_documento <> 'EVENTO'")));
  // Three summaries (1, 2, 3) and six notes (10, 11, 12, 13, 20, 21).
  EXPECT_EQ(lista.size(), 3 + 6);
}

// A note its issuer cancelled or SEFAZ denied, however SEFAZ said so (its cancellation after it,
// before it, in its lot, a summary's cSitNFe, a file whose protocol says so), takes from any road
// only the events the authority registers for it: every other one is refused naming the note and
// what SEFAZ said, nothing sent nor written. Every situation the program knows is decided here,
// for every event it sends; a note authorised or never seen still takes them all.
TEST_F(DfeSincronizacaoTest, ANoteCancelledOrDeniedTakesOnlyTheEventsTheAuthorityRegisters) {
  const QString cnpj = QStringLiteral("99888777000166");
  int nsu = 0;
  const auto lote = [&](QList<std::pair<QString, QByteArray>> docs) {
    QList<DocDistribuido> d;
    for (const auto& [schema, conteudo] : docs) d << DocDistribuido{QString::number(++nsu), schema, conteudo, {}};
    const QString ult = QString::number(nsu).rightJustified(15, QLatin1Char('0'));
    responder(SefazRespostas::retDistDFeInt("138", "Documento localizado", ult, ult, d));
    const DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe, true);
    ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  };
  // The same layout as a real key, here with 002 after the model, which is why the refusal message
  // below says "série 2".
  const auto chaveDe = [&](int n) {
    return QStringLiteral("352612") + cnpj + QStringLiteral("55002") + QString::number(n).rightJustified(9, '0') +
           QStringLiteral("1") + QString::number(n).rightJustified(8, '0') + QStringLiteral("5");
  };
  const QString res = QStringLiteral("resNFe_v1.01.xsd"), proc = QStringLiteral("procNFe_v4.00.xsd"),
                ev = QStringLiteral("resEvento_v1.01.xsd");
  const auto cancelamento = [&](int n) { return SefazRespostas::resEvento(chaveDe(n), cnpj, "Cancelamento"); };
  // Note 1 is cancelled after it arrives. Note 2's cancellation comes before the note itself,
  // which follows in the next lot.
  lote({{res, SefazRespostas::resNFe(chaveDe(1), cnpj, "NORTE", "10")}});
  lote({{ev, cancelamento(1)}});
  lote({{ev, cancelamento(2)}});
  // Brings the remaining situations at once: 3 cancelled by an event in this lot, 4 by its
  // summary, 5 by protocol 101, 6 authorised, 7 denied by its summary, and 8 denied by protocol
  // 302. Notes 9 and 10 are left out on purpose, as keys never received.
  lote({{res, SefazRespostas::resNFe(chaveDe(2), cnpj, "NORTE", "10")},
        {proc, SefazRespostas::procNFe(chaveDe(3), cnpj, "NORTE", "3", "10.00")},
        {ev, cancelamento(3)},
        {res, SefazRespostas::resNFe(chaveDe(4), cnpj, "NORTE", "10", "3")},
        {proc, SefazRespostas::procNFe(chaveDe(5), cnpj, "NORTE", "5", "10.00", "101")},
        {res, SefazRespostas::resNFe(chaveDe(6), cnpj, "NORTE", "10")},
        {res, SefazRespostas::resNFe(chaveDe(7), cnpj, "NORTE", "10", "2")},
        {proc, SefazRespostas::procNFe(chaveDe(8), cnpj, "NORTE", "8", "10.00", "302")}});

  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set(ManifestacaoDestinatarioService::kHostHomologacao, servidor_.host());
  }
  // Copies the key and the event type from the request into the answer, so the reply fits
  // whichever note and event the loop is sending. One fixed answer would fit a single combination.
  servidor_.responder(SefazRespostas::kCaminhoEventoNacional, [](const SefazTestServer::Pedido& p) {
    const QString corpo = QString::fromUtf8(p.body);
    return SefazRespostas::retEnvEventoManifestacao(
        "128", "Lote processado", QStringLiteral("135"), "Evento registrado",
        QRegularExpression(QStringLiteral("<chNFe>(\\d{44})</chNFe>")).match(corpo).captured(1),
        QRegularExpression(QStringLiteral("<tpEvento>(\\d{6})</tpEvento>")).match(corpo).captured(1));
  });
  // The keys of the manifestations that reached the server, in order. Both the size and the tail
  // of this list are used to prove that a refusal sent nothing.
  const auto enviadas = [&] {
    QStringList out;
    const QRegularExpression chave(QStringLiteral("<chNFe>(\\d{44})</chNFe>"));
    for (const auto& p : servidor_.pedidos())
      if (p.path == SefazRespostas::kCaminhoEventoNacional) out << chave.match(QString::fromUtf8(p.body)).captured(1);
    return out;
  };
  const auto eventosDe = [&](const QString& chave) {
    return contar(QStringLiteral("SELECT COUNT(*) FROM manifestacao_destinatario_evento WHERE chave_acesso = ?"),
                  {chave});
  };
  // what SEFAZ registers (MOC, recipient's manifestation: 650 a ciência, 651 a denial of a note
  // cancelled or denied); a confirmation of it confirms nothing and is kept from the shop
  using T = TipoEventoManifestacao;
  // The expected decisions are written out here rather than asked of the service, so a change in
  // the service's rule shows up as a failure.
  const QMap<SituacaoFiscalNfe, QList<T>> aceitos = {
      {SituacaoFiscalNfe::autorizada, {T::ciencia, T::confirmacao, T::desconhecimento, T::naoRealizada}},
      {SituacaoFiscalNfe::naoIdentificada, {T::ciencia, T::confirmacao, T::desconhecimento, T::naoRealizada}},
      {SituacaoFiscalNfe::cancelada, {T::naoRealizada}},
      {SituacaoFiscalNfe::denegada, {T::naoRealizada}}};
  // Walks the program's own list of situations, so adding one without deciding its events here
  // fails the test.
  for (SituacaoFiscalNfe s : kSituacoesFiscaisNfe)
    EXPECT_TRUE(aceitos.contains(s)) << "situação sem decisão: " << DfeTextos::situacao(s).toStdString();
  // the confirmation last: after it, SEFAZ takes no denial of the operation
  QList<T> eventos(std::begin(kTiposManifestacao), std::end(kTiposManifestacao));
  // Moves the confirmation to the end and keeps the other events in their original order.
  std::stable_partition(eventos.begin(), eventos.end(), [](T t) { return t != T::confirmacao; });
  // A new event type would stop the test here until the table above says which situations accept
  // it.
  ASSERT_EQ(eventos.size(), 4);

  ManifestacaoDestinatarioService manifestacao(db_, outbox_, relogio_);
  struct Caso {
    const char* nome;
    int nota;
    SituacaoFiscalNfe situacao;
  };
  // The second field is the number given to chaveDe. Five roads lead to cancelled and two to
  // denied, and all must give the same refusals.
  const Caso casos[] = {{"cancelamento depois da nota", 1, SituacaoFiscalNfe::cancelada},
                        {"cancelamento antes da nota", 2, SituacaoFiscalNfe::cancelada},
                        {"cancelamento no lote da nota", 3, SituacaoFiscalNfe::cancelada},
                        {"resumo cSitNFe 3", 4, SituacaoFiscalNfe::cancelada},
                        {"protocolo de cancelamento", 5, SituacaoFiscalNfe::cancelada},
                        {"autorizada", 6, SituacaoFiscalNfe::autorizada},
                        {"resumo cSitNFe 2", 7, SituacaoFiscalNfe::denegada},
                        {"protocolo de denegação", 8, SituacaoFiscalNfe::denegada},
                        {"chave nunca recebida", 9, SituacaoFiscalNfe::naoIdentificada}};
  std::set<SituacaoFiscalNfe> vistas;
  for (const Caso& c : casos) {
    vistas.insert(c.situacao);
    for (T tipo : eventos) {
      SCOPED_TRACE(std::string(c.nome) + " / " + ManifestacaoTextos::codigo(tipo).toStdString());
      const QString chave = chaveDe(c.nota);
      // Taken before each attempt because the requests and events of earlier combinations remain.
      const qsizetype antes = enviadas().size();
      const int linhas = eventosDe(chave);
      relogio_.advanceSecs(60);
      const QString justificativa = QStringLiteral("Mercadoria recusada na entrega");
      // For cancelled and denied notes this leaves one accepted event of four; for authorised and
      // never received ones it accepts all four.
      if (aceitos.value(c.situacao).contains(tipo)) {
        EXPECT_TRUE(manifestacao.transmitirManifestacao(chave, kEmpresaDfe, justificativa, tipo, "Operador").sucesso);
        EXPECT_EQ(enviadas().size(), antes + 1);
        continue;
      }
      try {
        manifestacao.transmitirManifestacao(chave, kEmpresaDfe, justificativa, tipo, "Operador");
        // Reached when a forbidden event goes through. It records the failure without throwing, so
        // the catch below does not hide it and the other combinations still run.
        ADD_FAILURE() << "enviada";
      } catch (const AppException& e) {
        const bool cancelada = c.situacao == SituacaoFiscalNfe::cancelada;
        // The first arg call fills %1 with the note's number and the second fills %2 to %4
        // together. Comparing the full text ties the note, its situation and the refused event to
        // the right places.
        EXPECT_EQ(e.mensagem(),
                  QStringLiteral("A NF-e nº %1, série 2, %2: a \"%3\" não se registra para uma nota %4. Para ela cabe "
                                 "só: \"Operação Não Realizada\". Nada foi enviado.")
                      .arg(c.nota)
                      .arg(cancelada ? QStringLiteral("foi cancelada pelo emitente na SEFAZ")
                                     : QStringLiteral("teve o uso denegado pela SEFAZ"),
                           ManifestacaoTextos::descricao(tipo),
                           cancelada ? QStringLiteral("cancelada") : QStringLiteral("denegada")));
      }
      EXPECT_EQ(enviadas().size(), antes);
      EXPECT_EQ(eventosDe(chave), linhas);
    }
  }
  // Each situation in the table must have at least one case that exercises it, so a row cannot be
  // added without a note to prove it.
  EXPECT_EQ(static_cast<qsizetype>(vistas.size()), aceitos.size());
  // the screen's batch: the cancelled and denied keys are listed as refused, the others sent
  const qsizetype antes = enviadas().size();
  // Key 10 was never received, so it accepts a ciência. It stands between refused keys to show
  // that a refusal does not stop the batch.
  const ManifestacaoLoteResultado l = manifestacao.transmitirLoteManifestacao(
      {chaveDe(1), chaveDe(10), chaveDe(4), chaveDe(7)}, kEmpresaDfe, {}, {}, TipoEventoManifestacao::ciencia);
  EXPECT_EQ(l.sucessos, 1);
  EXPECT_EQ(l.falhas, 3);
  // Just the part of the list added by the batch: one request, for the accepted key.
  EXPECT_EQ(enviadas().mid(antes), QStringList{chaveDe(10)});
  ASSERT_EQ(l.erros.size(), 3);
  // The errors follow the order of the keys given: position 0 is note 1, cancelled, and position 2
  // is note 7, denied.
  EXPECT_TRUE(l.erros[0].contains(QStringLiteral("foi cancelada pelo emitente"))) << l.erros[0].toStdString();
  EXPECT_TRUE(l.erros[2].contains(QStringLiteral("teve o uso denegado"))) << l.erros[2].toStdString();
}

namespace {
// gzip of `tamanho` zero bytes, deflated a piece at a time: the test never holds the inflated text
QByteArray gzipDeZeros(qint64 tamanho) {
  z_stream z{};
  // In zlib, adding 16 to the window bits writes a gzip header and trailer instead of the zlib
  // ones, which is the format docZip carries.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  QByteArray entrada(64 * 1024, '\0');
  QByteArray saida;
  char buffer[64 * 1024];
  // Feeds the same 64 KB of zeros again and again; 100 MB takes 1600 pieces. The condition is >= 0
  // so that a size of 0 still goes round once and finishes the stream, and the loop leaves by the
  // break after Z_FINISH.
  for (qint64 restante = tamanho; restante >= 0;) {
    const qint64 agora = std::min<qint64>(restante, entrada.size());
    // deflate advances next_in and avail_in as it reads, so both are set again for each piece.
    z.next_in = reinterpret_cast<Bytef*>(entrada.data());
    z.avail_in = static_cast<uInt>(agora);
    restante -= agora;
    // Z_FINISH goes with the last piece alone; without it the stream would lack its end and
    // trailer.
    const int fluxo = restante == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may hold more, so it is called until it leaves room.
    // Moving on earlier would drop compressed bytes.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof(buffer);
      deflate(&z, fluxo);
      saida.append(buffer, static_cast<qsizetype>(sizeof(buffer) - z.avail_out));
    } while (z.avail_out == 0);
    if (fluxo == Z_FINISH) break;
  }
  deflateEnd(&z);
  return saida;
}
// On Linux ru_maxrss is the highest resident size so far, in kB. It does not go down when memory
// is freed, so a difference between two readings catches a short peak that a current figure would
// miss.
long picoDeMemoriaKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
}  // namespace

// A document that inflates to 100 MB is stopped at the cap and kept as a failed row with its
// reason; the process grows by far less than the document would take.
TEST_F(DfeSincronizacaoTest, ADocumentThatInflatesPastTheCapIsRefusedWithoutTakingTheMemory) {
  const QByteArray bomba = gzipDeZeros(100LL * 1024 * 1024);
  // Confirms that the compressed form is small, so the growth measured below would come from
  // inflating it and not from carrying it.
  ASSERT_LT(bomba.size(), 1024 * 1024);
  // The answer is written by hand and passed straight to the parser, with no server or database
  // that could add to the memory measured.
  const QByteArray xml =
      QByteArrayLiteral(
          "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
          "<verAplic>1</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo>"
          "<dhResp>2026-12-19T10:00:00-03:00</dhResp><ultNSU>000000000000001</ultNSU>"
          "<maxNSU>000000000000001</maxNSU><loteDistDFeInt><docZip NSU=\"000000000000001\" "
          "schema=\"procNFe_v4.00.xsd\">") +
      bomba.toBase64() + QByteArrayLiteral("</docZip></loteDistDFeInt></retDistDFeInt>");
  const QString texto = QString::fromLatin1(xml);
  // Read after the answer has been built, so the cost of preparing the input stays out of the
  // difference.
  const long antes = picoDeMemoriaKb();
  const DfeDistribuicaoRetorno r =
      DfeDistribuicaoService::instance().processarRespostaDistDFe("HOMOLOGACAO", kEmpresaDfe, "000000000000000", texto);
  const long crescimentoKb = picoDeMemoriaKb() - antes;
  // The limit is 64 MB, well under the 100 MB the inflated document would take.
  EXPECT_LT(crescimentoKb, 64 * 1024) << crescimentoKb << " kB";
  ASSERT_EQ(r.documentos.size(), 1);
  EXPECT_EQ(r.documentos.first().statusProcessamento, StatusProcessamentoDoc::erroProcessamento);
  EXPECT_EQ(r.documentos.first().nsu, "000000000000001");
  EXPECT_EQ(r.documentos.first().motivoErro.value_or(""), "documento descompactado excede 4 MB: recusado");
}

// Four documents that cannot be read (not base64, cut gzip, not XML, empty) are said to have
// failed, each kept with its NSU and reason; the next run asks the authority for them again by
// NSU and a document read this time takes its failed row's place, with the same id.
TEST_F(DfeSincronizacaoTest, FailedDocumentsAreReportedAsFailedKeptAndAskedForAgain) {
  // Twenty bytes hold the gzip header and the start of the data, so the document looks like gzip
  // and fails while inflating. The previous one, "%%%", fails earlier, at base64.
  const QByteArray cortado =
      SefazRespostas::gzip(SefazRespostas::resNFe(kChaveDfe1, "11222333000181", "A", "1")).left(20);
  responder(SefazRespostas::retDistDFeInt("138", "Documento localizado", "000000000000004", "000000000000004",
                                          {{"1", "resNFe_v1.01.xsd", {}, QByteArray("%%%")},
                                           {"2", "resNFe_v1.01.xsd", {}, cortado.toBase64()},
                                           {"3", "resNFe_v1.01.xsd", QByteArray("isto não é XML <")},
                                           {"4", "resNFe_v1.01.xsd", {}, QByteArray()}}));
  const DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.documentosComFalha, 4);
  // All four are stored, yet none counts as new: the figure covers documents that could be read.
  EXPECT_EQ(r.documentosNovos, 0);
  EXPECT_TRUE(
      r.mensagem.startsWith(QStringLiteral("Sincronização concluída com falhas: 0 documento(s) lido(s), 4 não "
                                           "puderam ser lidos")))
      << r.mensagem.toStdString();
  EXPECT_TRUE(r.mensagem.contains(QStringLiteral("NSU 000000000000004: docZip sem conteúdo")))
      << r.mensagem.toStdString();
  const DbRows falhos = db_->rawQuery(QStringLiteral(
      "SELECT id, nsu, motivo_erro FROM dfe_documento WHERE status_processamento = 'ERRO_PROCESSAMENTO' ORDER BY nsu"));
  ASSERT_EQ(falhos.size(), 4);
  for (const DbRow& f : falhos)
    EXPECT_FALSE(f.value("motivo_erro").toString().isEmpty()) << f.value("nsu").toString().toStdString();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'CONSULTA_DISTRIBUICAO_DFE' "
                                  "AND resultado = 'ALERTA' AND detalhes LIKE '%4 documento(s) com falha%'")),
            1);
  // The cursor moves past the failed documents. Asking for them again therefore depends on their
  // failed rows, not on the cursor, and deleting those rows would lose the documents.
  EXPECT_EQ(estado().value("ultimo_nsu"), "000000000000004");

  // the next run: each failed NSU asked alone (up to the run's limit), then the cursor's query
  QStringList pedidosPorNsu;
  // Tells the two kinds of query apart: one that names an NSU gets a readable summary for it, and
  // the cursor's query is told there is nothing new.
  servidor_.responder(SefazRespostas::kCaminhoDistribuicao, [&](const SefazTestServer::Pedido& p) {
    const QString nsu = SefazRespostas::campoDoPedido(p, "NSU");
    if (nsu.isEmpty())
      return SefazRespostas::retDistDFeInt("137", "Nenhum documento localizado", "000000000000004", "000000000000004");
    pedidosPorNsu << nsu;
    return SefazRespostas::retDistDFeInt(
        "138", "Documento localizado", nsu, "000000000000004",
        {{nsu, "resNFe_v1.01.xsd", SefazRespostas::resNFe(kChaveDfe1, "11222333000181", "ATACADO", "10")}});
  });
  servico_->executarSincronizacao(kEmpresaDfe, true);
  // Three is the run's limit, so the fourth waits for another run and is still marked as failed at
  // the end of the test.
  EXPECT_EQ(pedidosPorNsu, QStringList({"000000000000001", "000000000000002", "000000000000003"}));
  // Looks the rows up by the ids they had when they failed, so replacing them with new rows would
  // not pass.
  for (int k = 0; k < 3; ++k) {
    const DbRow agora =
        db_->rawQuery(QStringLiteral("SELECT * FROM dfe_documento WHERE id = ?"), {falhos[k].value("id")}).value(0);
    EXPECT_EQ(agora.value("status_processamento"), "PROCESSADO") << k;
    EXPECT_EQ(agora.value("chave_acesso"), kChaveDfe1) << k;
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento")), 4);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento WHERE status_processamento = "
                                  "'ERRO_PROCESSAMENTO' AND nsu = '000000000000004'")),
            1);
}

// A complete note the download brings that does not prove its issuer or its figures is still
// stored as a complete NF-e, with why it is not authentic; the issuer's own is stored clean.
TEST_F(DfeSincronizacaoTest, ACompleteNoteThatIsNotAuthenticIsStoredWithItsReason) {
  // Signs a note, optionally changes it afterwards, and wraps it with a protocol of status 100.
  // All five notes therefore claim to be authorised, and what differs is whether signature, values
  // and digest support the claim.
  const auto nfeProc = [](const NfeEntradaXml::Nota& n, const QString& cnpjSignatario,
                          const std::function<void(QString&)>& depois = {}) {
    NfeEntradaXml::Nota semProtocolo = n;
    // The protocol is added by hand further down, outside the signed part.
    semProtocolo.comProtocolo = false;
    TestPfx pfx;
    // The CNPJ after the colon is the one the certificate states. Passing a CNPJ other than the
    // issuer's produces the second case.
    pfx.commonName = QStringLiteral("ASSINANTE LTDA:") + cnpjSignatario;
    QString assinada = fiscal_teste::assinar(NfeEntradaXml::xml(semProtocolo), "infNFe", pfx);
    // Drops the XML declaration, which is not allowed in the middle of a document, before the note
    // goes inside nfeProc.
    assinada = assinada.mid(assinada.indexOf(QLatin1String("?>")) + 2).trimmed();
    // Runs after signing, so any change made here no longer matches what was signed.
    if (depois) depois(assinada);
    return (QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + assinada +
            QStringLiteral("<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe><cStat>100</cStat></infProt>"
                           "</protNFe></nfeProc>")
                .arg(NfeEntradaXml::chavePara(n.cnpjEmitente, n.numero)))
        .toUtf8();
  };
  NfeEntradaXml::Nota propria;
  propria.numero = QStringLiteral("9101");
  NfeEntradaXml::Nota outroCnpj;
  outroCnpj.numero = QStringLiteral("9102");
  NfeEntradaXml::Nota valores;
  valores.numero = QStringLiteral("9103");
  valores.total = QStringLiteral("240.00");  // the items sum 250.00
  NfeEntradaXml::Nota alterada;
  alterada.numero = QStringLiteral("9104");
  NfeEntradaXml::Nota outroDigest;
  outroDigest.numero = QStringLiteral("9105");
  QByteArray comOutroDigest = nfeProc(outroDigest, outroDigest.cnpjEmitente);
  // Adds to the protocol a digest that is not this note's. The note and its signature stay intact,
  // so the protocol check alone can object.
  comOutroDigest.replace("<cStat>100</cStat></infProt>",
                         "<cStat>100</cStat><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal></infProt>");
  responder(SefazRespostas::retDistDFeInt(
      "138", "Documento localizado", "000000000000004", "000000000000004",
      {{"1", "procNFe_v4.00.xsd", nfeProc(propria, propria.cnpjEmitente)},
       {"2", "procNFe_v4.00.xsd", nfeProc(outroCnpj, QStringLiteral("11222333000181"))},
       {"3", "procNFe_v4.00.xsd", nfeProc(valores, valores.cnpjEmitente)},
       {"4", "procNFe_v4.00.xsd",
        nfeProc(alterada, alterada.cnpjEmitente,
                [](QString& x) {
                  // Raises a unit price from 25.00 to 99.00 after the signature, which breaks the
                  // digest of the signed content.
                  x.replace(QStringLiteral("<vUnCom>25.00</vUnCom>"), QStringLiteral("<vUnCom>99.00</vUnCom>"));
                })},
       {"5", "procNFe_v4.00.xsd", comOutroDigest}}));
  servico_->executarSincronizacao(kEmpresaDfe);
  const DbRows linhas = db_->rawQuery(
      QStringLiteral("SELECT nsu, tipo_documento, status_processamento, disponibilidade_documento, motivo_erro, "
                     "situacao_fiscal FROM dfe_documento ORDER BY nsu"));
  ASSERT_EQ(linhas.size(), 5);
  // In NSU order, one for each document; the empty first entry is the genuine note.
  const QStringList motivos{{},
                            QStringLiteral("não é do emitente"),
                            QStringLiteral("a soma dos itens"),
                            QStringLiteral("não confere"),
                            QStringLiteral("o resumo (digVal) do protocolo não é o deste XML")};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k + 1);
    const DbRow& l = linhas.at(k);
    EXPECT_EQ(l.value("tipo_documento"), "NFE");
    EXPECT_EQ(l.value("status_processamento"), "PROCESSADO");
    EXPECT_EQ(l.value("disponibilidade_documento"), "XML_COMPLETO_DISPONIVEL");
    const QString motivo = l.value("motivo_erro").toString();
    if (motivos.at(k).isEmpty())
      EXPECT_TRUE(motivo.isEmpty()) << motivo.toStdString();
    else
      EXPECT_TRUE((motivo.startsWith(QStringLiteral("XML não autenticado")) ||
                   motivo.startsWith(QStringLiteral("XML diferente do autorizado"))) &&
                  motivo.contains(motivos.at(k)))
          << motivo.toStdString();
    // a row that fails its check is not said authorised
    EXPECT_EQ(l.value("situacao_fiscal"), motivos.at(k).isEmpty() ? "AUTORIZADA" : "NAOIDENTIFICADA");
  }
}

// Failed NSUs that keep failing do not hold the others back: each run asks the longest untried
// ones, so every failed document gets its turn within the run's limit.
TEST_F(DfeSincronizacaoTest, FailedNsusAreAskedForInTurnNotAlwaysTheSameOnes) {
  // Five failures against a limit of three per run, so no single run can ask for them all.
  responder(SefazRespostas::retDistDFeInt("138", "Documento localizado", "000000000000005", "000000000000005",
                                          {{"1", "resNFe_v1.01.xsd", {}, QByteArray("%%%")},
                                           {"2", "resNFe_v1.01.xsd", {}, QByteArray("%%%")},
                                           {"3", "resNFe_v1.01.xsd", {}, QByteArray("%%%")},
                                           {"4", "resNFe_v1.01.xsd", {}, QByteArray("%%%")},
                                           {"5", "resNFe_v1.01.xsd", {}, QByteArray("%%%")}}));
  servico_->executarSincronizacao(kEmpresaDfe);
  ASSERT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento WHERE status_processamento = "
                                  "'ERRO_PROCESSAMENTO'")),
            5);
  QStringList pedidos;
  servidor_.responder(SefazRespostas::kCaminhoDistribuicao, [&](const SefazTestServer::Pedido& p) {
    const QString nsu = SefazRespostas::campoDoPedido(p, "NSU");
    if (nsu.isEmpty())
      return SefazRespostas::retDistDFeInt("137", "Nenhum documento localizado", "000000000000005", "000000000000005");
    // Keeps the last digit alone, which is enough to tell five NSUs apart.
    pedidos << nsu.right(1);
    // still unreadable
    return SefazRespostas::retDistDFeInt("138", "Documento localizado", nsu, "000000000000005",
                                         {{nsu, "resNFe_v1.01.xsd", {}, QByteArray("%%%")}});
  });
  QList<QStringList> porExecucao;
  for (int k = 0; k < 3; ++k) {
    pedidos.clear();
    servico_->executarSincronizacao(kEmpresaDfe, true);
    porExecucao << pedidos;
  }
  // The turn goes round: 1, 2, 3 are tried first, then 4 and 5, which had not been asked for,
  // followed by 1. By then 2 and 3 have waited longest, and 4 comes next.
  EXPECT_EQ(porExecucao.value(0), QStringList({"1", "2", "3"}));
  EXPECT_EQ(porExecucao.value(1), QStringList({"4", "5", "1"}));
  EXPECT_EQ(porExecucao.value(2), QStringList({"2", "3", "4"}));
  // the reason of the last attempt is kept with the document
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dfe_documento WHERE status_processamento = "
                                  "'ERRO_PROCESSAMENTO' AND motivo_erro LIKE 'Pedido novamente:%'")),
            5);
}

// Time is counted from the last recorded answer. Each step moves the clock to one side of the 60
// minutes and checks both the result and the number of requests sent.
TEST_F(DfeSincronizacaoTest, ProtectionIntervalAfter137And656AndRecoveryFrom589) {
  responder(SefazRespostas::retDistDFeInt("137", "Nenhum documento localizado", "000000000000000", "000000000000000"));
  DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe);
  ASSERT_TRUE(r.sucesso);
  EXPECT_EQ(r.mensagem, QStringLiteral("Consulta concluída. Não existem novos documentos na SEFAZ para este período."));

  // 45 min 30 s have passed, so 14 min 30 s remain, and the message rounds them up to 15.
  relogio_.advanceSecs(45 * 60 + 30);
  r = servico_->executarSincronizacao(kEmpresaDfe);
  EXPECT_FALSE(r.sucesso);
  // The suffix marks a refusal decided by the program itself. The authority's own block, further
  // down, comes as plain 656.
  EXPECT_EQ(r.cStat.value_or(""), "656_PREVENTIVO");
  EXPECT_EQ(r.xMotivo.value_or(""), "Intervalo de proteção SEFAZ ativo (15 min restantes)");
  EXPECT_EQ(consultas().size(), 1);

  // at 60 minutes the query goes; the authority answers with its own block
  relogio_.advanceSecs(14 * 60 + 30);
  responder(SefazRespostas::retDistDFeInt("656", "Rejeicao: Consumo Indevido", "000000000000000", "000000000000000"));
  r = servico_->executarSincronizacao(kEmpresaDfe);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.cStat.value_or(""), "656");
  EXPECT_EQ(r.mensagem, QStringLiteral("Rejeicao: Consumo Indevido"));
  EXPECT_EQ(consultas().size(), 2);
  const DbRow h = db_->rawQuery(QStringLiteral("SELECT * FROM dfe_sincronizacao WHERE cstat = '656'")).value(0);
  EXPECT_EQ(h.value("resultado"), "FALHA");
  EXPECT_EQ(h.value("tipo_erro"), "ERRO_COMUNICACAO");
  // the 656 is recorded, so the interval starts again from it
  EXPECT_EQ(estado().value("ultimo_cstat"), "656");
  // Ten minutes after the 656, 50 of the 60 remain. Had the interval still been counted from the
  // 137, it would already be over.
  relogio_.advanceSecs(10 * 60);
  const DfeCooldown c = servico_->verificarCooldownConsumoIndevido("HOMOLOGACAO", kEmpresaDfe);
  EXPECT_TRUE(c.emCooldown);
  EXPECT_EQ(c.minutosRestantes, 50);
  EXPECT_EQ(c.motivo.value_or(""), "A SEFAZ retornou \"Consumo Indevido\" (cStat 656) na última solicitação.");
  EXPECT_EQ(servico_->executarSincronizacao(kEmpresaDfe).cStat.value_or(""), "656_PREVENTIVO");
  EXPECT_EQ(consultas().size(), 2);

  // forced: a cursor ahead of the national base is corrected from maxNSU and asked once more
  {
    // Puts the cursor at 950, beyond the base's 812, to provoke the 589.
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("UPDATE dfe_sincronizacao_estado SET ultimo_nsu = '000000000000950'"));
  }
  int n = 0;
  // The first query gets the 589 with its highest NSU unpadded; any later one gets an ordinary
  // 137. Without the counter the correction would meet the 589 again.
  servidor_.responder(SefazRespostas::kCaminhoDistribuicao, [&n](const SefazTestServer::Pedido&) {
    return ++n == 1
               ? SefazRespostas::retDistDFeInt("589", "Rejeicao: NSU maior que o da base", "000000000000950", "812")
               : SefazRespostas::retDistDFeInt("137", "Nenhum documento localizado", "000000000000812",
                                               "000000000000812");
  });
  r = servico_->executarSincronizacao(kEmpresaDfe, true);
  EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
  // Two queries from the steps above, the one answered 589, and a single repeat.
  ASSERT_EQ(consultas().size(), 4);
  EXPECT_EQ(SefazRespostas::campoDoPedido(consultas()[2], "ultNSU"), "000000000000950");
  // The answer's "812" is padded to 15 digits before it is used as the cursor.
  EXPECT_EQ(SefazRespostas::campoDoPedido(consultas()[3], "ultNSU"), "000000000000812");
  // The history keeps the cursor the run started with, 950, and not the corrected one that the
  // successful query used.
  EXPECT_EQ(db_->rawQuery(QStringLiteral("SELECT nsu_inicial FROM dfe_sincronizacao WHERE cstat = '137' ORDER BY "
                                         "criado_em DESC LIMIT 1"))
                .value(0)
                .value("nsu_inicial"),
            "000000000000950");
  EXPECT_EQ(estado().value("ultimo_nsu"), "000000000000812");
}

// Each case spoils one thing the query depends on and must fail before a request leaves, with its
// own message.
TEST_F(DfeSincronizacaoTest, RefusalsSendNothing) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    QString mensagem;
  };
  const QList<Caso> casos = {
      {"cnpj com letras",
       [&] {
         {
           const auto preparo = preparoDoTeste();
           db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = '12ABC34501DE35' WHERE id = ?"), {kEmpresaDfe});
         }
       },
       QStringLiteral("A consulta de distribuição DF-e ainda não aceita CNPJ com letras")},
      {"cpf",
       [&] {
         const auto preparo = preparoDoTeste();
         db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = '12345678909' WHERE id = ?"), {kEmpresaDfe});
       },
       QStringLiteral("CNPJ da empresa inválido para consulta fiscal: \"12345678909\".")},
      {"sem codigo da UF",
       [&] {
         {
           const auto preparo = preparoDoTeste();
           // The code is blanked in both tables that hold it, here and in empresa_fiscal_config
           // just below, so neither can supply it.
           db_->rawUpdate(QStringLiteral("UPDATE empresa SET codigo_uf_ibge = '' WHERE id = ?"), {kEmpresaDfe});
         }
         {
           const auto preparo = preparoDoTeste();
           db_->rawUpdate(QStringLiteral("UPDATE empresa_fiscal_config SET codigo_uf_ibge = ''"));
         }
       },
       QStringLiteral("Código IBGE da UF não informado")},
      {"sem certificado", [&] { db_->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital")); },
       QStringLiteral("Empresa sem certificado digital A1 configurado.")},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The handle, the service and the helper all let go of the previous database before the next
    // copy is opened. Each case gets a file of its own, so one case's damage does not reach the
    // next.
    db_.reset();
    servico_.reset();
    DatabaseHelper::instance().close();
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv-%1.db").arg(caso.nome)));
    db_ = DatabaseHelper::instance().database();
    emissao_teste::prepararEmpresa(db_, &servidor_);
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set(DfeDistribuicaoService::kHostHomologacao, servidor_.host());
    }
    // Rebuilt for each case because the previous service was tied to the database just closed.
    servico_ = std::make_unique<DfeSyncService>(db_, outbox_, relogio_);
    {
      const auto preparo = preparoDoTeste();
      caso.preparar();
    }
    // The server is the same for all the cases, so its count carries on and is compared with the
    // value before the run.
    const int antes = static_cast<int>(consultas().size());
    const DfeSyncResultado r = servico_->executarSincronizacao(kEmpresaDfe);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.startsWith(caso.mensagem)) << r.mensagem.toStdString();
    EXPECT_EQ(consultas().size(), antes);
    // A refused run must not leave the lock taken, or the next attempt would be told that another
    // process is running.
    EXPECT_TRUE(estado().value("lock_owner").isNull());
  }
}

TEST_F(DfeSincronizacaoTest, DecompressionAndValuesOfTheAnswer) {
  const QByteArray xml("<resNFe><chNFe>1</chNFe></resNFe>");
  // Breaks the base64 with a newline, spaces and a tab, as an indented XML answer may carry it;
  // the decoder must skip them.
  QString quebrado = QString::fromLatin1(SefazRespostas::gzip(xml).toBase64());
  quebrado.insert(8, QStringLiteral("\n  \t"));
  EXPECT_EQ(DfeDistribuicaoService::descompactarDocZip(quebrado), xml);
  EXPECT_THROW(DfeDistribuicaoService::descompactarDocZip(QStringLiteral("%%%")), std::exception);
  // Valid base64 this time, so the exception comes from the gzip step and not from decoding.
  EXPECT_THROW(DfeDistribuicaoService::descompactarDocZip(QStringLiteral("bm8gZ3ppcA==")), std::exception);
  // Half a cent rounds up: 0.005 gives 1. 1.005 must give 101, although in binary floating point
  // 1.005 x 100 falls just below 100.5 and plain rounding would give 100. Text that is not a
  // number, or is empty, gives 0.
  const QList<std::pair<QString, qint64>> valores = {{"0.005", 1},   {"10,5", 1050}, {"abc", 0},      {"", 0},
                                                     {"1.004", 100}, {"1.005", 101}, {"1850", 185000}};
  for (const auto& [texto, centavos] : valores)
    EXPECT_EQ(DfeDistribuicaoService::centavosDe(texto), centavos) << texto.toStdString();

  const DfeDistribuicaoRetorno sem = DfeDistribuicaoService::instance().processarRespostaDistDFe(
      "HOMOLOGACAO", kEmpresaDfe, "000000000000007", "<x/>");
  EXPECT_EQ(sem.tipoErro.value_or(""), "RESPOSTA_INVALIDA");
  // With no usable answer the cursor that was passed in comes back unchanged, so a bad reply
  // cannot move it.
  EXPECT_EQ(sem.ultNSU, "000000000000007");
  // Text that is not well-formed XML has its own error type, apart from valid XML that lacks the
  // expected element above.
  EXPECT_EQ(DfeDistribuicaoService::instance()
                .processarRespostaDistDFe("HOMOLOGACAO", kEmpresaDfe, "000000000000007", "não é xml <")
                .tipoErro.value_or(""),
            "ERRO_PARSE_XML");
}

TEST_F(DfeSincronizacaoTest, LockIsRefusedToAnotherOwnerWhileLiveAndTakenAfterExpiry) {
  // the repository itself is under test
  const auto preparo = preparoDoTeste();
  DfeSyncStateRepository repo(db_, outbox_, relogio_);
  const DfeSincronizacaoEstadoModel novo = repo.getOuCriarEstado("PRODUCAO", kEmpresaDfe);
  EXPECT_EQ(novo.ultimoNsu, "000000000000000");
  EXPECT_EQ(novo.status, StatusDfeSync::idle);
  EXPECT_EQ(novo.versao, 1);
  // The second call finds the row the first one created instead of adding another.
  EXPECT_EQ(repo.getOuCriarEstado("PRODUCAO", kEmpresaDfe).id, novo.id);

  EXPECT_TRUE(repo.tentarAdquirirLock("PRODUCAO", kEmpresaDfe, "A"));
  // A refusal does not raise the version, which is why the count at the end of the test comes to
  // 4.
  EXPECT_FALSE(repo.tentarAdquirirLock("PRODUCAO", kEmpresaDfe, "B"));
  EXPECT_TRUE(repo.tentarAdquirirLock("PRODUCAO", kEmpresaDfe, "A"));              // the same owner again
  repo.liberarLock("PRODUCAO", kEmpresaDfe, StatusDfeSync::erroComunicacao, "B");  // not B's: untouched
  EXPECT_EQ(repo.getOuCriarEstado("PRODUCAO", kEmpresaDfe).lockOwner.value_or(""), "A");

  // a run of this process while another terminal holds the lock
  servidor_.clearScript(SefazRespostas::kCaminhoDistribuicao);
  {
    const auto preparo = preparoDoTeste();
    // The row locked by "A" is the production one, so the company is switched to production for
    // the run to meet it.
    db_->rawUpdate(QStringLiteral("UPDATE empresa_fiscal_config SET ambiente = 'PRODUCAO'"));
  }
  {
    const auto preparo = preparoDoTeste();
    // Points production at the test server too, so a query that got past the lock would be counted
    // by the check below.
    ConfiguracaoRepository(db_).set(DfeDistribuicaoService::kHostProducao, servidor_.host());
  }
  EXPECT_EQ(servico_->executarSincronizacao(kEmpresaDfe).mensagem,
            QStringLiteral("A sincronização está bloqueada por outro processo em execução. Aguarde alguns instantes."));
  EXPECT_TRUE(consultas().isEmpty());

  // Exactly the lock's duration, with no extra second: at that instant it already counts as
  // expired.
  relogio_.advanceSecs(DfeSyncStateRepository::kLockSegundos);
  EXPECT_TRUE(repo.tentarAdquirirLock("PRODUCAO", kEmpresaDfe, "B"));
  const DfeSincronizacaoEstadoModel e = repo.getOuCriarEstado("PRODUCAO", kEmpresaDfe);
  EXPECT_EQ(e.lockOwner.value_or(""), "B");
  EXPECT_EQ(e.status, StatusDfeSync::sincronizando);
  // Created at 1, taken by A (2), taken again by A (3), then taken by B (4). Refused attempts and
  // B's ignored release add nothing.
  EXPECT_EQ(e.versao, 4);
  // One second past B's lock. An owner's name protects a lock while it is live; after that another
  // owner may release it.
  relogio_.advanceSecs(DfeSyncStateRepository::kLockSegundos + 1);
  repo.liberarLock("PRODUCAO", kEmpresaDfe, StatusDfeSync::erroComunicacao, "A");  // B's expired: released
  const DfeSincronizacaoEstadoModel l = repo.getOuCriarEstado("PRODUCAO", kEmpresaDfe);
  EXPECT_FALSE(l.lockOwner.has_value());
  EXPECT_EQ(l.status, StatusDfeSync::erroComunicacao);
  // Reading a status ignores surrounding spaces and letter case, and an unknown text falls back to
  // idle.
  EXPECT_EQ(DfeSyncTextos::statusDe(" sincronizando "), StatusDfeSync::sincronizando);
  EXPECT_EQ(DfeSyncTextos::statusDe("OUTRO"), StatusDfeSync::idle);
}

}  // namespace
