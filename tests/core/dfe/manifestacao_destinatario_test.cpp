// The recipient's manifestation against the stand-in's national event reception: the signed
// event (xmlsec1 and the official schema judge it), the rows and audit of each outcome, the
// refusals before anything is written, and a batch.
#include "support/banco_modelo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/manifestacao_evento_repository.h"
#include "services/fiscal/manifestacao_destinatario_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Both the service calls and the queries in this file use this id, so a row stored under another
// company would not be found by eventos().
const QString kEmpresaManif = QStringLiteral("empresa-principal");
// 44 digits laid out as an NF-e access key: state 35, year and month 2612, the CNPJ
// 99888777000166, model 55, series 002, number 000045678, then 100004567 and the check digit 8.
// The first test sends the same key with punctuation, so the two must stay equal digit for digit.
const QString kChaveManif = QStringLiteral("35261299888777000166550020000456781000045678");

class ManifestacaoDestinatarioTest : public ::testing::Test {
 protected:
  // The order matters: the database copy is chosen before the helper hands out a connection, and
  // the server is started before its address goes into the company's setup and the settings. The
  // service comes last, when all it reads is in place.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_.start();
    emissao_teste::prepararEmpresa(db_, &servidor_);
    {
      // The object lives to the closing brace, so it covers this one settings write and nothing
      // after it.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set(ManifestacaoDestinatarioService::kHostHomologacao, servidor_.host());
    }
    servico_ = std::make_unique<ManifestacaoDestinatarioService>(db_, outbox_, relogio_);
  }
  void TearDown() override {
    // The service goes first because it was built on the connection, the outbox and the clock. The
    // fixture then drops its own handle on the database before the helper closes it.
    servico_.reset();
    servidor_.stop();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // Scripts the next answer of the national event path. An empty cStatEvento gives an answer with
  // a batch status and no event status. The event code in the answer is 210210 whatever the test
  // sends, so a test of another event shows whether the stored code comes from the request.
  void responder(const QString& cStatLote, const std::optional<QString>& cStatEvento, const QString& motivo) {
    servidor_.script(SefazRespostas::kCaminhoEventoNacional,
                     SefazRespostas::retEnvEventoManifestacao(cStatLote, "Lote processado", cStatEvento, motivo,
                                                              kChaveManif, "210210"));
  }
  // Filters by path, so requests to other services on the same server do not enter the counts.
  QList<SefazTestServer::Pedido> envios() const {
    QList<SefazTestServer::Pedido> out;
    for (const auto& p : servidor_.pedidos())
      if (p.path == SefazRespostas::kCaminhoEventoNacional) out << p;
    return out;
  }
  // Runs an outside program on the XML: the first argument is the program, the others are its
  // options, and the file comes last. Both output streams are joined in saida to explain a failed
  // expectation. The result is the program's exit code, or -1 when the file cannot be opened or
  // the process crashed.
  int oraculo(const QStringList& args, const QByteArray& xml, QString* saida) {
    const QString arquivo = dir_.filePath("evento.xml");
    QFile f(arquivo);
    // Truncate matters because every call reuses the same file name; the tail of a longer earlier
    // document would otherwise stay behind.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    f.write(xml);
    f.close();
    QProcess p;
    p.start(args.first(), args.mid(1) + QStringList{arquivo});
    p.waitForFinished(30000);
    *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // The repository wants an outbox it may change, hence the const_cast in a const method; this
  // call just lists rows. The tests rely on the newest attempt coming first.
  QList<ManifestacaoDestinatarioEventoModel> eventos() const {
    return ManifestacaoEventoRepository(db_, const_cast<OutboxDeTeste&>(outbox_))
        .listarPorChave(kChaveManif, kEmpresaManif);
  }
  // Counts audit rows by operation and result. A missing value becomes -1, which cannot be
  // mistaken for a real count of zero.
  int auditoria(const QString& operacao, const QString& resultado) const {
    return static_cast<int>(
        db_->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = ? "
                                          "AND resultado = ?"),
                           {operacao, resultado})
            .value_or(-1));
  }

  // Declared first and so destroyed last: the directory holding the database file outlives every
  // other member.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  SefazTestServer servidor_;
  OutboxDeTeste outbox_;
  // Stands still until a test advances it, so event times do not depend on the machine's clock.
  // The date falls in the month written in the key, 2612.
  ManualClock relogio_{QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC)};
  std::unique_ptr<ManifestacaoDestinatarioService> servico_;
};

// Status 573 says the authority already has this event, so the service must treat it as
// registered: success, a protocol, and the same message as for a first registration.
TEST_F(ManifestacaoDestinatarioTest, SignedEventIsValidAndARegisteredAnswerIsStoredWithProtocolAndAudit) {
  responder("128", "573", "Rejeicao: Duplicidade de evento");
  // The key goes in with dots, slash and dashes; the row is later found under the bare 44 digits,
  // which shows that the service strips them before storing.
  const ManifestacaoEnvioResultado r = servico_->transmitirManifestacao(
      "35.2612.99.888.777/0001-66-55-002-000.045.678-100.004.567-8", kEmpresaManif,
      "  Mercadoria devolvida na entrega ", TipoEventoManifestacao::naoRealizada, "Operador");
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  EXPECT_EQ(r.cStat.value_or(""), "573");
  EXPECT_EQ(r.protocolo.value_or(""), "891260000000321");
  EXPECT_EQ(r.mensagem, QStringLiteral("Evento de \"Operação Não Realizada\" registrado com sucesso na SEFAZ!"));

  ASSERT_EQ(envios().size(), 1);
  EXPECT_EQ(envios().first().elementoDados, "nfeDadosMsg");
  EXPECT_EQ(envios().first().soapAction,
            "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4/nfeRecepcaoEvento");
  const QList<ManifestacaoDestinatarioEventoModel> ev = eventos();
  // Stops the test on a wrong count, since the lines below index ev[0].
  ASSERT_EQ(ev.size(), 1);
  EXPECT_EQ(ev[0].statusEvento, StatusEventoManifestacao::registrado);
  EXPECT_EQ(ev[0].protocolo.value_or(""), "891260000000321");
  // The scripted answer carried 210210, so this 210240 can come only from the event that was asked
  // for.
  EXPECT_EQ(ev[0].codigoEvento, "210240");
  EXPECT_EQ(ev[0].tipoEvento, "Operação Não Realizada");
  EXPECT_EQ(ev[0].chaveAcesso, kChaveManif);
  EXPECT_EQ(ev[0].usuarioNome.value_or(""), "Operador");
  ASSERT_TRUE(ev[0].xmlEnvio.has_value());
  const QByteArray assinado = *ev[0].xmlEnvio;
  {
    // the request's bytes: the signed event as it was signed, inside the indented envelope
    QByteArray evento = assinado.trimmed();
    // An XML declaration is allowed only at the start of a document, so the event must lose its
    // own before it goes inside the envelope. The expected text is built the same way.
    if (evento.startsWith("<?xml")) evento = evento.mid(evento.indexOf("?>") + 2).trimmed();
    // Compared byte by byte because the signature covers the event's content: new indentation or
    // line breaks inside the signed element would change its digest. Whitespace around the event,
    // in the envelope, does not.
    EXPECT_EQ(envios().first().body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">\n"
              "  <soap12:Body>\n"
              "    <nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">\n"
              "      " +
                  evento +
                  "\n"
                  "    </nfeDadosMsg>\n"
                  "  </soap12:Body>\n"
                  "</soap12:Envelope>");
  }
  // The justification was passed with two leading spaces and one trailing; the signed text must
  // hold it trimmed.
  EXPECT_TRUE(assinado.contains("<xJust>Mercadoria devolvida na entrega</xJust>"));
  // The id is "ID", the six-digit event code, the 44-digit key and a two-digit sequence, 54
  // characters in all. The signature refers to the element by this id.
  EXPECT_TRUE(assinado.contains("Id=\"ID210240" + kChaveManif.toUtf8() + "01\""));
  EXPECT_TRUE(assinado.contains("<cOrgao>91</cOrgao>"));
  EXPECT_TRUE(assinado.contains("<tpAmb>2</tpAmb>"));
  EXPECT_EQ(auditoria("TRANSMISSAO_EVENTO_MANIFESTO", "SUCESSO"), 1);
  // The outbox may hold entries of other entities, so the expectation counts those of the event
  // alone.
  QStringList entidades;
  for (const auto& o : outbox_.entradas) entidades << o.entity;
  EXPECT_EQ(entidades.count("manifestacao_destinatario_evento"), 1);

  // judged by tools this project did not write: the event's own schema and the signature
  QString saida;
  // With --nonet the schema must resolve from local files, so the verdict does not depend on a
  // connection. Exit code 0 means the document is valid.
  EXPECT_EQ(oraculo({"xmllint", "--noout", "--nonet", "--schema",
                     emissao_teste::pastaSchemasPl010() + "/envConfRecebto_v1.00.xsd"},
                    assinado, &saida),
            0)
      << saida.toStdString();
  // No DTD is loaded here, so xmlsec1 has to be told that Id on infEvento is an identifier;
  // without it the signature's reference would find no element.
  EXPECT_EQ(oraculo({"xmlsec1", "--verify", "--trusted-pem", TestCertificates::caFile(), "--id-attr:Id",
                     "http://www.portalfiscal.inf.br/nfe:infEvento"},
                    assinado, &saida),
            0)
      << saida.toStdString();

  // kept as the taxpayer must keep it: the signed event with the authority's answer
  ASSERT_TRUE(ev[0].xmlProc.has_value());
  EXPECT_TRUE(ev[0].xmlProc->contains("<procEventoNFe"));
  // The helper returns its failures as text, so comparing with an empty string prints the reason
  // when the check fails.
  EXPECT_EQ(fiscal_teste::falhasDoProtocolado(*ev[0].xmlProc,
                                              emissao_teste::pastaSchemasPl010() + "/procConfRecebtoNFe_v1.00.xsd",
                                              "http://www.portalfiscal.inf.br/nfe:infEvento")
                .toStdString(),
            "");
}

// All cases run on one database and one key, so every send adds an attempt to the same history.
// The table's order is part of the test.
TEST_F(ManifestacaoDestinatarioTest, OutcomesOfTheAnswer) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    bool sucesso;
    StatusEventoManifestacao status;
    // The status expected in both the returned result and its origin: the event's own when there
    // is one, 489 from the batch when the event part is absent, and 999 when no answer came at
    // all.
    QString cStat;
    // Empty means that no error type is stored, as for the registered case.
    QString tipoErro;
    QString operacao;
    QString resultado;
  };
  // The registered case comes first so that the last check can see it survive three later
  // failures. The case without a server must stay last, because it stops the server and nothing
  // starts it again.
  const QList<Caso> casos = {
      {"registrado", [&] { responder("128", "135", "Evento registrado e vinculado a NF-e"); }, true,
       StatusEventoManifestacao::registrado, "135", "", "TRANSMISSAO_EVENTO_MANIFESTO", "SUCESSO"},
      {"rejeitado", [&] { responder("128", "596", "Rejeicao: Evento apresentado apos o prazo"); }, false,
       StatusEventoManifestacao::rejeitado, "596", "REJEICAO_SEFAZ", "TRANSMISSAO_EVENTO_MANIFESTO", "REJEICAO"},
      {"so o lote", [&] { responder("489", std::nullopt, ""); }, false, StatusEventoManifestacao::rejeitado, "489",
       "REJEICAO_SEFAZ", "TRANSMISSAO_EVENTO_MANIFESTO", "REJEICAO"},
      {"sem servidor", [&] { servidor_.stop(); }, false, StatusEventoManifestacao::erroComunicacao, "999",
       "ERRO_COMUNICACAO", "FALHA_TRANSMISSAO_MANIFESTO", "FALHA"},
  };
  int tentativa = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    // Gives each attempt a time of its own, one minute after the one before.
    relogio_.advanceSecs(60);
    // Two cases share the same operation and result, REJEICAO, so the total cannot be fixed: the
    // first takes it from 0 to 1 and the second from 1 to 2. Each case is measured against the
    // count just before it.
    const int antes = auditoria(c.operacao, c.resultado);
    const ManifestacaoEnvioResultado r =
        servico_->transmitirManifestacao(kChaveManif, kEmpresaManif, "", TipoEventoManifestacao::ciencia, "Operador");
    ++tentativa;
    EXPECT_EQ(r.sucesso, c.sucesso);
    EXPECT_EQ(r.cStat.value_or(""), c.cStat);
    const ManifestacaoDestinatarioEventoModel e = eventos().first();
    EXPECT_EQ(e.statusEvento, c.status);
    // The attempt number grows over failed and successful sends alike, 1 to 4, while the event id
    // checked below keeps the sequence 01.
    EXPECT_EQ(e.tentativa, tentativa);
    EXPECT_EQ(e.tipoErro.value_or(""), c.tipoErro);
    EXPECT_TRUE(e.xmlEnvio.has_value());
    // An empty justification must leave the element out altogether, not write it empty.
    EXPECT_FALSE(e.xmlEnvio->contains("<xJust>"));
    EXPECT_TRUE(e.xmlEnvio->contains("Id=\"ID210210" + kChaveManif.toUtf8() + "01\""));
    EXPECT_EQ(auditoria(c.operacao, c.resultado), antes + 1);
  }
  // The attempts ended in 135, 596, 489 and 999, in that order. The map must still give 135: a
  // registered event is not hidden by later failed attempts.
  EXPECT_EQ(ManifestacaoEventoRepository(db_, outbox_)
                .obterMapaUltimosEventos("HOMOLOGACAO", kEmpresaManif)
                .eventos.value(kChaveManif)
                .cstat.value_or(""),
            "135");
}

// These inputs are refused by an exception, before a row is written or a request sent. The batch
// at the end behaves differently: it gathers the error of each key and goes on.
TEST_F(ManifestacaoDestinatarioTest, RefusalsWriteNothing) {
  struct Caso {
    const char* nome;
    QString chave;
    TipoEventoManifestacao tipo;
    QString justificativa;
    QString mensagem;
  };
  // The first justification has 17 characters as passed but 13 once trimmed, so it fails the
  // minimum of 15 only if the length is taken after trimming. The key with letters still has 44
  // characters, so its length cannot be the reason; the short one has 25 digits.
  const QList<Caso> casos = {
      {"justificativa curta", kChaveManif, TipoEventoManifestacao::naoRealizada, "  14 caracteres  ",
       "A justificativa para \"Operação Não Realizada\" é obrigatória e deve conter no mínimo 15 caracteres."},
      {"chave com letras", "35261299AB8777000166550020000456781000045678", TipoEventoManifestacao::ciencia, "",
       "A manifestação do destinatário ainda não aceita chave de acesso com letras"},
      {"chave curta", "3526129988877700016655002", TipoEventoManifestacao::ciencia, "",
       "Chave de acesso inválida: a manifestação exige os 44 dígitos da NF-e."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      servico_->transmitirManifestacao(c.chave, kEmpresaManif, c.justificativa, c.tipo, "Operador");
      // Reached only when the call returned without throwing, which fails the case.
      ADD_FAILURE() << "aceito";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().startsWith(c.mensagem)) << e.mensagem().toStdString();
    }
  }
  EXPECT_TRUE(envios().isEmpty());
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM manifestacao_destinatario_evento").value_or(-1), 0);

  // a batch without certificate: every key fails, none is sent
  {
    const auto preparo = preparoDoTeste();
    // With its certificate removed the company can sign nothing, so both keys must fail before any
    // request.
    db_->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital"));
  }
  QList<std::pair<int, int>> progresso;
  // The second key ends in 00099999, and the error text names a key by those last eight digits.
  const ManifestacaoLoteResultado lote = servico_->transmitirLoteManifestacao(
      {kChaveManif, "35261299888777000166550020000456781000099999"}, kEmpresaManif, "",
      [&](int feitos, int total) { progresso << std::make_pair(feitos, total); }, TipoEventoManifestacao::ciencia);
  EXPECT_EQ(lote.total, 2);
  EXPECT_EQ(lote.falhas, 2);
  EXPECT_TRUE(lote.resultados.isEmpty());
  ASSERT_EQ(lote.erros.size(), 2);
  EXPECT_EQ(lote.erros[1], QStringLiteral("Chave ...00099999: Certificado digital não configurado para a empresa."));
  // Progress is reported after each key even when it failed, so the last call reaches the total.
  EXPECT_EQ(progresso, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

// After a confirmation the authority refuses a denial and an "operation not performed" of the
// same note: refused here, before signing, with the reason; a justification the official
// schema refuses (over 255 characters) is not sent either.
TEST_F(ManifestacaoDestinatarioTest, ConflictingOrSchemaInvalidEventsAreNotSent) {
  // One character over the limit of 255, and far above the minimum of 15, so the length check on
  // short texts lets it through.
  const QString longa(256, u'x');
  {
    // no confirmation yet: the schema alone stops the long justification
    const ManifestacaoEnvioResultado r = servico_->transmitirManifestacao(
        kChaveManif, kEmpresaManif, longa, TipoEventoManifestacao::naoRealizada, "Operador");
    // A schema refusal comes back as an unsuccessful result, while the conflicts below are thrown;
    // callers have to handle both.
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("não passou na validação do schema oficial")))
        << r.mensagem.toStdString();
    EXPECT_TRUE(envios().isEmpty());
  }
  // Scripted directly, since responder() writes 210210 into the answer and a confirmation is
  // 210200.
  servidor_.script(SefazRespostas::kCaminhoEventoNacional,
                   SefazRespostas::retEnvEventoManifestacao("128", "Lote processado", "135", "Evento registrado",
                                                            kChaveManif, "210200"));
  ASSERT_TRUE(
      servico_->transmitirManifestacao(kChaveManif, kEmpresaManif, "", TipoEventoManifestacao::confirmacao, "Operador")
          .sucesso);
  // Baselines taken after the confirmation. Comparing with them, not with fixed numbers, keeps the
  // check independent of any row the schema refusal may have left.
  const qsizetype enviados = envios().size();
  const int linhas = static_cast<int>(eventos().size());
  for (TipoEventoManifestacao tipo : {TipoEventoManifestacao::desconhecimento, TipoEventoManifestacao::naoRealizada}) {
    try {
      // This justification has 32 characters, within both limits, so the refusal can only come
      // from the confirmation already registered.
      servico_->transmitirManifestacao(kChaveManif, kEmpresaManif, "Mercadoria nao entregue no prazo", tipo,
                                       "Operador");
      ADD_FAILURE() << "enviado";
    } catch (const AppException& e) {
      // The protocol in the message is the one the confirmation received, so the reason is read
      // from the stored event.
      EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral(
          "A Confirmação da Operação desta NF-e já foi registrada na SEFAZ (protocolo 891260000000321)")))
          << e.mensagem().toStdString();
    }
  }
  EXPECT_EQ(envios().size(), enviados);
  EXPECT_EQ(eventos().size(), linhas);
}

// The offset is written as sign, hours and minutes in every case: UTC gives +00:00 and not Z, and
// 19800 seconds give +05:30.
TEST(ManifestacaoDhEvento, OffsetOfLocalTime) {
  // Single-digit month, day, minute and second show that each is padded to two digits.
  const QDateTime base(QDate(2026, 3, 7), QTime(14, 5, 9));
  EXPECT_EQ(
      ManifestacaoDestinatarioService::formatarDhEvento(QDateTime(base.date(), base.time(), QTimeZone(-3 * 3600))),
      "2026-03-07T14:05:09-03:00");
  EXPECT_EQ(ManifestacaoDestinatarioService::formatarDhEvento(QDateTime(base.date(), base.time(), QTimeZone::utc())),
            "2026-03-07T14:05:09+00:00");
  EXPECT_EQ(ManifestacaoDestinatarioService::formatarDhEvento(
                QDateTime(base.date(), base.time(), QTimeZone(5 * 3600 + 1800))),
            "2026-03-07T14:05:09+05:30");
}

}  // namespace
