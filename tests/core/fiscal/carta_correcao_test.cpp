// The correction letter of an authorised NF-e against the SEFAZ stand-in: what is refused before
// any request, the letters' numbering, what is kept (the official schema and xmlsec1 judge it) and
// what an answer that does not register the letter leaves.
#include <gtest/gtest.h>

#include <mutex>

#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <QUrl>

#include "core/app_exception.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/documento_fiscal_acoes.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

// Turns Qt text into UTF-8 bytes, so a comparison with an accented literal goes by content and a
// failure prints readable words.
std::string ccTexto(const QString& s) { return s.toStdString(); }

class CartaCorrecaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion inside SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-built context.
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    contexto_.empresa = EmpresaRepository(db_).getEmpresaPrincipal();
    ASSERT_TRUE(contexto_.empresa);
    contexto_.config = FiscalConfigRepository(db_).obterOuCriarPadrao(contexto_.empresa->id);
    contexto_.certificado = CertificadoDigitalRepository(db_).getPorEmpresaId(contexto_.empresa->id);
    ASSERT_TRUE(contexto_.certificado);
    caminhoEvento_ = QUrl(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::recepcaoEvento, QStringLiteral("SP"),
                                                          SefazHosts::carregar(db_))
                              .url())
                         .path();
  }
  // The fixture lets go of its shared database pointer before the helper closes the database. The
  // schema folders are set through a static call and would otherwise outlast this test.
  void TearDown() override {
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // A document of the company as the authority left it, with its own key.
  FiscalDocumentoModel guardado(const QString& modelo, StatusDocumentoFiscal status, qint64 numero) {
    // Builds the note from the company, gives it a new id so that several notes can coexist, and
    // saves it directly without going through emission. Only an authorised note gets a protocol; a
    // rejected or cancelled one is stored without it. Callers use the returned model, as its id
    // and key identify the stored row.
    FiscalDocumentoModel d = fiscal_teste::documento(*contexto_.empresa, modelo, numero);
    d.id = UuidUtil::v7();
    d.empresaId = contexto_.empresa->id;
    d.statusFiscal = status;
    if (status == StatusDocumentoFiscal::autorizado) d.protocoloAutorizacao = QStringLiteral("135260000000123");
    // Must be a named variable: it lives until the end of the scope and so covers the save in the
    // return expression, while an unnamed temporary would be gone before it.
    const auto preparo = preparoDoTeste();
    return FiscalDocumentoRepository(db_).salvarDocumento(d);
  }
  // Keeps the order of arrival, which the tests rely on when they index the list or take its last
  // entry. Requests to other services, such as the status query, are left out.
  QList<SefazTestServer::Pedido> pedidosDeEvento() const {
    QList<SefazTestServer::Pedido> r;
    for (const auto& p : servidor_->pedidos())
      if (p.path == caminhoEvento_) r << p;
    return r;
  }
  // Reads the note again by its id instead of looking at the model passed in, so the result is
  // what the database holds now. The note must exist, as the loaded value is used directly.
  QList<FiscalDocumentoEventoModel> cartas(const FiscalDocumentoModel& d) const {
    QList<FiscalDocumentoEventoModel> r;
    const auto lido = FiscalDocumentoRepository(db_).obterPorId(d.id);
    for (const auto& e : lido->eventos)
      if (e.tipoEvento == QLatin1String("110110")) r << e;
    return r;
  }
  // The fallback of -1 keeps a query that yields no value apart from a genuine count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) const {
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  // Declared first and therefore destroyed last, after the members that may still use files in the
  // folder.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  // Company, settings and certificate passed to each action. A test that needs a variation copies
  // it and changes the copy.
  ContextoAcaoFiscal contexto_;
  DocumentoFiscalAcoes acoes_;
  QString caminhoEvento_;
};

}  // namespace

// Nothing reaches the authority for an NFC-e, a note not authorised, a text the schema refuses,
// or without a certificate; the refusal says why.
TEST_F(CartaCorrecaoTest, RecusasAntesDeQualquerPedido) {
  const FiscalDocumentoModel nfe = guardado("55", StatusDocumentoFiscal::autorizado, 10);
  const FiscalDocumentoModel nfce = guardado("65", StatusDocumentoFiscal::autorizado, 11);
  const FiscalDocumentoModel rejeitada = guardado("55", StatusDocumentoFiscal::rejeitado, 12);
  const FiscalDocumentoModel cancelada = guardado("55", StatusDocumentoFiscal::cancelado, 13);
  // Works on a copy, so the other cases keep their certificate and the missing one is the sole
  // reason for the last refusal.
  ContextoAcaoFiscal semCertificado = contexto_;
  semCertificado.certificado.reset();
  const QString valida = QStringLiteral("Endereço de entrega: Rua das Flores, 120.");
  // Context and document are held by value, so a row is complete in itself and no case can alter
  // the next.
  struct Caso {
    const char* nome;
    ContextoAcaoFiscal contexto;
    FiscalDocumentoModel documento;
    QString texto;
    const char* recusa;
  };
  // Each row breaks one rule and satisfies the others, so the message tells which check answered.
  // The short text has 21 characters as typed but 14 once the outer blanks and line breaks are
  // gone, which shows that the minimum of 15 applies after trimming. The text with the dash has a
  // valid length and an accented letter, yet the dash alone is reported.
  const Caso casos[] = {
      {"NFC-e", contexto_, nfce, valida,
       "A Carta de Correção Eletrônica existe só para NF-e (modelo 55): uma NFC-e não pode ser corrigida."},
      {"rejeitada", contexto_, rejeitada, valida,
       "Documento rejeitado: só uma NF-e autorizada pode receber Carta de Correção."},
      {"cancelada", contexto_, cancelada, valida,
       "Documento cancelado: só uma NF-e autorizada pode receber Carta de Correção."},
      {"14 caracteres entre brancos", contexto_, nfe, QStringLiteral("  \n Troca do CFOP.  \n"),
       "A correção deve ter no mínimo 15 caracteres."},
      {"vazia", contexto_, nfe, QString(), "A correção deve ter no mínimo 15 caracteres."},
      {"1.001 caracteres", contexto_, nfe, QString(1001, QLatin1Char('a')),
       "A correção deve ter no máximo 1.000 caracteres (tem 1001)."},
      {"travessão fora do alfabeto da SEFAZ", contexto_, nfe, QStringLiteral("Transportadora — Rápido Sul Ltda"),
       "A correção tem caracteres que a SEFAZ não aceita: —. Use letras, números e pontuação comum."},
      {"sem certificado", semCertificado, nfe, valida, "Configurações fiscais ou certificado digital não encontrados."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const ResultadoAcaoFiscal r = acoes_.emitirCartaCorrecao(c.contexto, c.documento, c.texto);
    // An absent refusal becomes an empty text and fails the comparison with its message, instead
    // of throwing on an empty optional.
    EXPECT_EQ(ccTexto(r.recusa.value_or("")), c.recusa);
    EXPECT_FALSE(r.enviado);
    EXPECT_FALSE(r.sucesso);
  }
  // Checked after the whole table of cases: a single request or a single event row from any of
  // them would show here.
  EXPECT_TRUE(pedidosDeEvento().isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento_evento"), 0);
  // the bounds themselves go: exactly 15 and exactly 1,000 characters
  EXPECT_FALSE(DocumentoFiscalAcoes::erroCorrecao(QStringLiteral("  Troca de CFOP 1 \n")).has_value());
  // Together with the refusal of 1,001 characters above, this fixes the maximum as inclusive. The
  // text before it has exactly 15 characters after trimming, which fixes the minimum in the same
  // way.
  EXPECT_FALSE(DocumentoFiscalAcoes::erroCorrecao(QString(1000, QLatin1Char('a'))).has_value());
}

// Each letter is one above the note's latest, signed, sent and kept as the authority registered
// it: the processed event is valid against the shipped CC-e schema and its signature verifies; the
// outbox and the fiscal audit get their rows. A rejection or an answer for another letter keeps
// nothing, and the next letter still takes the next number.
TEST_F(CartaCorrecaoTest, CartasNumeradasAssinadasEGuardadasComORegistroDaSefaz) {
  const FiscalDocumentoModel nfe = guardado("55", StatusDocumentoFiscal::autorizado, 20);
  const FiscalDocumentoModel outra = guardado("55", StatusDocumentoFiscal::autorizado, 21);
  // Builds the answer from the request itself, so key and number agree with what was sent. It
  // stays in force for this path until another responder replaces it.
  servidor_->responder(caminhoEvento_, [](const SefazTestServer::Pedido& p) { return SR::retEnvEventoDoPedido(p); });

  // Contains a line break on purpose; the stored text and the signed XML are compared later with a
  // version that has a blank in its place.
  const QString primeira = QStringLiteral("Endereço de entrega:\nRua das Flores, 120 - fundos.");
  const ResultadoAcaoFiscal r1 = acoes_.emitirCartaCorrecao(contexto_, nfe, primeira);
  // Prints the refusal along with the authority's code and reason, because a failure may come from
  // a check before sending or from the answer.
  ASSERT_TRUE(r1.sucesso) << ccTexto(r1.cStat) << " " << ccTexto(r1.xMotivo) << ccTexto(r1.recusa.value_or(""));
  EXPECT_EQ(r1.sequenciaEvento.value_or(0), 1);
  const ResultadoAcaoFiscal r2 =
      acoes_.emitirCartaCorrecao(contexto_, nfe, QStringLiteral("Volumes: 3 caixas de papelão, peso bruto 12 kg."));
  ASSERT_TRUE(r2.sucesso) << ccTexto(r2.cStat) << " " << ccTexto(r2.xMotivo);
  EXPECT_EQ(r2.sequenciaEvento.value_or(0), 2);
  // another note counts its own letters
  ASSERT_TRUE(acoes_.emitirCartaCorrecao(contexto_, outra, primeira).sucesso);

  const auto pedidos = pedidosDeEvento();
  // Fatal, since the loop below indexes three entries. It also shows that one successful letter
  // costs exactly one event request.
  ASSERT_EQ(pedidos.size(), 3);
  // The same number travels in two forms: plain in nSeqEvento and padded to two digits at the end
  // of the Id.
  struct Enviado {
    const char* nSeq;
    const char* id;
  };
  // The third request belongs to the other note, so its number starts again at 1 even though two
  // letters went out before it.
  const Enviado esperados[] = {{"1", "01"}, {"2", "02"}, {"1", "01"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ccTexto(SR::campoDoPedido(pedidos[i], QStringLiteral("tpEvento"))), "110110");
    EXPECT_EQ(ccTexto(SR::campoDoPedido(pedidos[i], QStringLiteral("nSeqEvento"))), esperados[i].nSeq);
    // Taken from the request, checked against the note and then used to rebuild the Id: "ID", the
    // event type 110110, the key and the two-digit number. For the second letter the Id therefore
    // ends in 02.
    const QString chave = SR::campoDoPedido(pedidos[i], QStringLiteral("chNFe"));
    EXPECT_EQ(chave, i < 2 ? nfe.chaveAcesso : outra.chaveAcesso);
    EXPECT_TRUE(QString::fromUtf8(pedidos[i].body)
                    .contains(QStringLiteral("Id=\"ID110110") + chave + QLatin1String(esperados[i].id) + "\""));
  }

  const QList<FiscalDocumentoEventoModel> guardadas = cartas(nfe);
  ASSERT_EQ(guardadas.size(), 2);
  // Position i must hold letter i + 1, so this also checks that the letters are read back in
  // ascending order.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const FiscalDocumentoEventoModel& ev = guardadas[i];
    EXPECT_EQ(ev.sequenciaEvento, i + 1);
    EXPECT_EQ(ccTexto(ev.chaveAcesso), ccTexto(nfe.chaveAcesso));
    EXPECT_EQ(ccTexto(ev.protocolo.value_or("")), "135260000000888");
    EXPECT_EQ(ccTexto(ev.descricaoEvento), ccTexto(QStringLiteral("Carta de Correção nº ") + QString::number(i + 1)));
    // Fatal because the lines below dereference the optional.
    ASSERT_TRUE(ev.xmlProc.has_value());
    EXPECT_TRUE(ev.xmlProc->contains("<procEventoNFe"));
    EXPECT_TRUE(ev.xmlProc->contains(FiscalXmlBuilder::condicoesUsoCartaCorrecao()));
    // The helper returns the failures as text, so an empty result means that both the schema and
    // the signature passed. The last argument names the signed element, whose Id the signature
    // refers to.
    EXPECT_EQ(ccTexto(fiscal_teste::falhasDoProtocolado(*ev.xmlProc, pastaSchemasPl010() + "/procCCeNFe_v1.00.xsd",
                                                        "http://www.portalfiscal.inf.br/nfe:infEvento")),
              "");
    // Looked up by the event's own id, not the note's, so each letter must have queued exactly one
    // row for synchronisation.
    EXPECT_EQ(
        contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento_evento' AND entity_id = ?", {ev.id}),
        1);
  }
  // the typed line break goes as one blank
  EXPECT_EQ(ccTexto(guardadas[0].justificativa.value_or("")), "Endereço de entrega: Rua das Flores, 120 - fundos.");
  // The signed XML has to carry the same cleaned text as the database column; cleaning just one of
  // them would make the record differ from what was registered.
  EXPECT_TRUE(
      guardadas[0].xmlProc->contains("<xCorrecao>Endereço de entrega: Rua das Flores, 120 - fundos.</xCorrecao>"));
  // The audit rows are filed under the note's id, so its two letters give two rows and the letter
  // of the other note is not counted.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM auditoria_fiscal WHERE entidade_id = ? AND categoria = "
                   "'FISCAL_CARTA_CORRECAO'",
                   {nfe.id}),
            2);
  // a letter changes nothing else of the note
  EXPECT_EQ(FiscalDocumentoRepository(db_).obterPorId(nfe.id)->statusFiscal, StatusDocumentoFiscal::autorizado);

  // a rejection, and a registration of another number, keep nothing
  const QString texto = QStringLiteral("Placa do veículo: ABC1D23, UF SP.");
  servidor_->responder(caminhoEvento_, [](const SefazTestServer::Pedido& p) {
    return SR::retEnvEventoDoPedido(p, QStringLiteral("573"), QStringLiteral("Rejeicao: Duplicidade de Evento"));
  });
  const ResultadoAcaoFiscal rejeitada = acoes_.emitirCartaCorrecao(contexto_, nfe, texto);
  // Distinguishes this from the refusals before sending: the request did go out, but the
  // authority's answer was negative.
  EXPECT_TRUE(rejeitada.enviado);
  EXPECT_FALSE(rejeitada.sucesso);
  EXPECT_EQ(ccTexto(rejeitada.cStat), "573");
  servidor_->responder(caminhoEvento_, [](const SefazTestServer::Pedido& p) {
    SefazTestServer::Pedido outroNumero = p;
    outroNumero.body.replace("<nSeqEvento>3</nSeqEvento>", "<nSeqEvento>2</nSeqEvento>");
    return SR::retEnvEventoDoPedido(outroNumero);
  });
  const ResultadoAcaoFiscal trocada = acoes_.emitirCartaCorrecao(contexto_, nfe, texto);
  EXPECT_FALSE(trocada.sucesso);
  EXPECT_TRUE(trocada.xMotivo.startsWith("A resposta da SEFAZ não corresponde a esta Carta de Correção"))
      << ccTexto(trocada.xMotivo);
  // Covers both failed attempts: neither the rejection nor the mismatched registration added a
  // row.
  EXPECT_EQ(cartas(nfe).size(), 2);
  servidor_->responder(caminhoEvento_, [](const SefazTestServer::Pedido& p) { return SR::retEnvEventoDoPedido(p); });
  // Number 3 goes out for the third time here, because the next number derives from the letters
  // kept and not from the attempts made.
  const ResultadoAcaoFiscal terceira = acoes_.emitirCartaCorrecao(contexto_, nfe, texto);
  ASSERT_TRUE(terceira.sucesso) << ccTexto(terceira.xMotivo);
  EXPECT_EQ(terceira.sequenciaEvento.value_or(0), 3);
  EXPECT_EQ(ccTexto(SR::campoDoPedido(pedidosDeEvento().last(), QStringLiteral("nSeqEvento"))), "3");
  EXPECT_EQ(cartas(nfe).size(), 3);
}

// The writer itself refuses a letter for a note cancelled meanwhile, and a number kept already.
TEST_F(CartaCorrecaoTest, GravacaoRecusaNotaNaoAutorizadaENumeroRepetido) {
  // the repository itself is under test
  const auto preparo = preparoDoTeste();
  const FiscalDocumentoModel nfe = guardado("55", StatusDocumentoFiscal::autorizado, 30);
  const FiscalDocumentoRepository repo({db_, &SyncOutboxPort::padrao(), nullptr});
  // Everything but the number is constant and acceptable, so a refusal below can come only from a
  // repeated number or from the note's status.
  const auto carta = [](int n) {
    return FiscalDocumentoEventoModel::cartaCorrecao(n, QStringLiteral("Correção do endereço de entrega"),
                                                     QStringLiteral("135260000000888"), QStringLiteral("135"),
                                                     QStringLiteral("Evento registrado"), std::nullopt, {}, {}, {});
  };
  repo.registrarCartaCorrecao(nfe.id, carta(1));
  EXPECT_EQ(repo.ultimaSequenciaCartaCorrecao(nfe.id), 1);
  // The first save of number 1 succeeded just above with the same data, so the repetition is what
  // throws.
  EXPECT_THROW(repo.registrarCartaCorrecao(nfe.id, carta(1)), AppException);
  {
    const auto preparo = preparoDoTeste();
    // Changes the status behind the repository's back, as a cancellation completed between the
    // check and the save would.
    db_->rawUpdate(
        QStringLiteral(
            "UPDATE fiscal_documento SET status_fiscal = 'CANCELADO' WHERE id = ? AND status_fiscal = 'AUTORIZADO'"),
        {nfe.id});
  }
  // Number 2 is the next free one, so the sole ground left for the refusal is that the note is no
  // longer authorised.
  EXPECT_THROW(repo.registrarCartaCorrecao(nfe.id, carta(2)), AppException);
  EXPECT_EQ(repo.ultimaSequenciaCartaCorrecao(nfe.id), 1);
}

// An answer lost on the way leaves the letter registered at the authority only; sending its number
// again is a duplicate (573). The note's status query lists the registered letter, which is kept as
// registered (valid and verified): the same text is then done, another goes as the next number.
TEST_F(CartaCorrecaoTest, CartaJaRegistradaNaSefazEGuardadaComoAConsultaALista) {
  const FiscalDocumentoModel nfe = guardado("55", StatusDocumentoFiscal::autorizado, 40);
  const QString caminhoConsulta = QUrl(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::consultaProtocolo,
                                                                       QStringLiteral("SP"), SefazHosts::carregar(db_))
                                           .url())
                                      .path();
  // the stand-in's own register: number -> the signed event and its registration
  std::mutex m;
  // Both handlers take the mutex before touching this register. The keys are the numbers as text,
  // so iteration goes "1", "2", "3", which is the order the query lists them in.
  QMap<QString, QPair<QString, QString>> registradas;
  bool perderResposta = false;
  // Cuts an element out of the XML, from its opening to its closing tag inclusive. The blank after
  // the name demands an attribute and keeps longer names from matching. With the start at 10, the
  // end tag at 50 and "</evento>" being 9 characters, it takes 49 characters from 10. A missing
  // tag gives an empty text.
  const auto trecho = [](const QString& texto, const QString& elemento) {
    const qsizetype ini = texto.indexOf(QLatin1Char('<') + elemento + QLatin1Char(' '));
    const QString fecho = QStringLiteral("</") + elemento + QLatin1Char('>');
    const qsizetype fim = texto.indexOf(fecho, ini);
    return ini < 0 || fim < 0 ? QString() : texto.mid(ini, fim + fecho.size() - ini);
  };
  servidor_->responder(caminhoEvento_, [&](const SefazTestServer::Pedido& p) {
    std::lock_guard lock(m);
    const QString seq = SR::campoDoPedido(p, QStringLiteral("nSeqEvento"));
    // A number already registered is answered as a duplicate and leaves the first registration
    // untouched, so the query later returns the original event and protocol.
    if (registradas.contains(seq))
      return SR::retEnvEventoDoPedido(p, QStringLiteral("573"), QStringLiteral("Rejeicao: Duplicidade de evento"));
    const SefazTestServer::Resposta registro =
        SR::retEnvEventoDoPedido(p, QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a NF-e"),
                                 QStringLiteral("13526000000090") + seq);
    // Registers before deciding whether the answer gets lost. That order creates the situation
    // under test, in which the authority has the letter and the application does not know it.
    registradas.insert(seq, {trecho(QString::fromUtf8(p.body), QStringLiteral("evento")),
                             trecho(QString::fromUtf8(registro.body), QStringLiteral("retEvento"))});
    if (!perderResposta) return registro;
    // Applies to a single answer: the flag clears itself, so the next new number is answered
    // normally.
    perderResposta = false;
    SefazTestServer::Resposta perdida;
    perdida.status = 503;
    perdida.body = "Service Unavailable";
    perdida.contentType = "text/plain";
    return perdida;
  });
  // Answers the status query with the note's authorisation followed by each registered letter,
  // rebuilt as a processed event from the stored event and its registration.
  servidor_->responder(caminhoConsulta, [&](const SefazTestServer::Pedido&) {
    std::lock_guard lock(m);
    QByteArray resposta =
        SR::protNFe(nfe.chaveAcesso, {}, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
    for (const auto& r : std::as_const(registradas))
      resposta += "<procEventoNFe versao=\"1.00\">" + r.first.toUtf8() + r.second.toUtf8() + "</procEventoNFe>";
    return SR::retConsSitNFe(QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"), nfe.chaveAcesso,
                             resposta);
  });
  // Joins number and text of each kept letter into one line, so a single comparison checks how
  // many there are, their order and their contents.
  const auto textos = [&] {
    QStringList t;
    for (const FiscalDocumentoEventoModel& e : cartas(nfe))
      t << QString::number(e.sequenciaEvento) + QLatin1Char(' ') + e.justificativa.value_or(QString());
    return t.join(QStringLiteral(" | ")).toStdString();
  };

  // the same text sent again after its answer was lost
  const QString endereco = QStringLiteral("Endereço de entrega: Rua das Flores, 120.");
  perderResposta = true;
  EXPECT_FALSE(acoes_.emitirCartaCorrecao(contexto_, nfe, endereco).sucesso);
  EXPECT_EQ(textos(), "");
  // No letter is kept yet, so number 1 is sent again and meets the 573. The query then lists
  // letter 1 with this very text, and the call succeeds without registering another.
  const ResultadoAcaoFiscal denovo = acoes_.emitirCartaCorrecao(contexto_, nfe, endereco);
  ASSERT_TRUE(denovo.sucesso) << ccTexto(denovo.cStat) << " " << ccTexto(denovo.xMotivo);
  EXPECT_EQ(denovo.sequenciaEvento.value_or(0), 1);
  // The prefix plus number 1. It is the protocol of the lost registration, which proves that the
  // letter came from the query.
  EXPECT_EQ(ccTexto(denovo.protocolo.value_or("")), "135260000000901");
  EXPECT_EQ(textos(), "1 Endereço de entrega: Rua das Flores, 120.");

  // another text after a lost one: the registered letter is kept, this one goes as the next
  perderResposta = true;
  EXPECT_FALSE(
      acoes_.emitirCartaCorrecao(contexto_, nfe, QStringLiteral("Volumes: 3 caixas de papelão, 12 kg.")).sucesso);
  // Only letter 1 is kept at this point, so number 2 is tried and found taken by the lost text
  // about volumes. That letter is stored as 2, and this text is sent again as 3.
  const ResultadoAcaoFiscal outra =
      acoes_.emitirCartaCorrecao(contexto_, nfe, QStringLiteral("Placa do veículo: ABC1D23, UF SP."));
  ASSERT_TRUE(outra.sucesso) << ccTexto(outra.cStat) << " " << ccTexto(outra.xMotivo);
  EXPECT_EQ(outra.sequenciaEvento.value_or(0), 3);
  EXPECT_EQ(textos(),
            "1 Endereço de entrega: Rua das Flores, 120. | 2 Volumes: 3 caixas de papelão, 12 kg. | 3 Placa do "
            "veículo: ABC1D23, UF SP.");
  for (const FiscalDocumentoEventoModel& e : cartas(nfe)) {
    SCOPED_TRACE(e.sequenciaEvento);
    EXPECT_EQ(ccTexto(e.protocolo.value_or("")),
              ccTexto(QStringLiteral("13526000000090") + QString::number(e.sequenciaEvento)));
    ASSERT_TRUE(e.xmlProc);
    EXPECT_EQ(ccTexto(fiscal_teste::falhasDoProtocolado(*e.xmlProc, pastaSchemasPl010() + "/procCCeNFe_v1.00.xsd",
                                                        "http://www.portalfiscal.inf.br/nfe:infEvento")),
              "");
  }
}
