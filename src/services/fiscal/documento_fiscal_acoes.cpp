/*
 * Carries out the actions a user takes on stored fiscal documents (query, cancel, correct, send
 * again, sign again, void a range of numbers) and loads the data for the screen that lists them.
 * An action that contacts the authority first demands the user's right, then checks its input and
 * local state, and only then sends. Actions on one document also hold it and take a reservation
 * through the repository before the request. The answer is copied into a ResultadoAcaoFiscal, and
 * success on a document is claimed only after the stored row is read back. Refusals come back as
 * results, except in refatorar, which throws AppException.
 */
#include "services/fiscal/documento_fiscal_acoes.h"

#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/ato_fiscal.h"

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fiscal_inutilizacao_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/fiscal/fiscal_documento_em_curso.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/fiscal/fiscal_xml_proc.h"
#include "services/fiscal/reserva_documento_fiscal.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/vendas/vendas_repositorio.h"

namespace {
// The logged user's right as stored now, judged where the document is written, whatever the
// screen showed, and held in `ato` while the action writes: the refusal's words, or none.
std::optional<QString> recusaDoUsuario(std::optional<GuardaDeAcesso::Resultado>& ato, const QString& codigo,
                                       const QString& descricao, const std::shared_ptr<Database>& database) {
  // The caller owns `ato` and must declare it in its own scope: a guard local to this helper would
  // end on return, before the caller had written anything.
  return AtoFiscal::exigirOuRecusa(ato, codigo, descricao, database);
}
}  // namespace

namespace {

// Given when any of company, configuration or certificate is missing from the context, so the text
// does not tell which one.
const QString kAcaoSemConfiguracao = QStringLiteral("Configurações fiscais ou certificado digital não encontrados.");

// Builds the answer for an action stopped on this side. The text goes in both xMotivo and recusa,
// so a reader of either field finds the reason, and enviado is not set, unlike in the results
// built after a request.
ResultadoAcaoFiscal recusaAcao(const QString& texto) {
  ResultadoAcaoFiscal r;
  r.cStat = QStringLiteral("999");
  r.xMotivo = texto;
  r.recusa = texto;
  return r;
}

// Must pass before an action dereferences empresa, config or certificado, which the code below
// does without testing them again.
bool contextoCompleto(const ContextoAcaoFiscal& c) { return c.empresa && c.config && c.certificado; }

// Accepts 55 and 65 only, with blanks around them allowed: " 65 " gives 65, while "57", "55a" and
// an empty text give nothing.
std::optional<int> modeloDaAcao(const QString& modelo) {
  bool ok = false;
  const int m = modelo.trimmed().toInt(&ok);
  if (!ok || (m != 55 && m != 65)) return std::nullopt;
  return m;
}

// Reads a typed field as a non-negative whole number. "007" gives 7; an empty field, "-5", "1.000"
// and a number too large for 64 bits all give nothing, so a caller that needs to tell empty from
// invalid has to test the text itself.
std::optional<qint64> inteiroDoCampo(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // Checked character by character because toLongLong alone would accept a sign, such as "+5" or
  // "-5".
  for (QChar ch : t)
    if (!ch.isDigit()) return std::nullopt;
  // A text of digits only can still overflow, for example one with 20 nines; ok is then false.
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

DocumentoFiscalAcoes::DocumentoFiscalAcoes() : DocumentoFiscalAcoes(Dependencias{}) {}
// Each dependency may be left unset; the methods then fall back to the program's shared instances
// when they need them.
DocumentoFiscalAcoes::DocumentoFiscalAcoes(Dependencias dependencias) : d_(std::move(dependencias)) {}

// Resolved at each call and returned by reference, so an injected service has to outlive this
// object's use of it.
const FiscalTransmissionService& DocumentoFiscalAcoes::transmissao() const {
  return d_.transmissao ? *d_.transmissao : FiscalTransmissionService::instance();
}

// The document plays no part in the choice here: the context's certificate signs. It is
// dereferenced without a test, so callers run contextoCompleto first.
EmpresaCertificadoDigitalModel DocumentoFiscalAcoes::assinante(const ContextoAcaoFiscal& contexto,
                                                               const FiscalDocumentoModel&) const {
  return *contexto.certificado;
}

namespace {

// Makes a repository over the injected database and outbox, each replaced separately by the
// program's own when unset. A test that injects only one of them still reaches the shared other.
FiscalDocumentoRepository repositorioAcoes(const DocumentoFiscalAcoes::Dependencias& d) {
  return FiscalDocumentoRepository({d.database ? d.database : DatabaseHelper::instance().database(),
                                    d.outbox ? d.outbox : &SyncOutboxPort::padrao(), nullptr});
}

}  // namespace

// Asks the authority for the document's present status and, when it is authorised there but not
// here, records the authorisation from the answer's protNFe and the locally signed XML. Any other
// status is only reported, with nothing written to the document by this method.
ResultadoAcaoFiscal DocumentoFiscalAcoes::consultar(const ContextoAcaoFiscal& contexto,
                                                    const FiscalDocumentoModel& documento) const {
  // what the authority answers settles the emission: the emission's right records it
  std::optional<GuardaDeAcesso::Resultado> ato;
  if (const auto semDireito = recusaDoUsuario(ato, AtoFiscal::direitoDeEmissao(documento.modelo),
                                              QStringLiteral("consultar documentos fiscais na SEFAZ"), d_.database))
    return recusaAcao(*semDireito);
  // Comes after the right and before the document is held: everything below dereferences the
  // context.
  if (!contextoCompleto(contexto)) return recusaAcao(kAcaoSemConfiguracao);
  if (documento.chaveAcesso.trimmed().isEmpty()) return recusaAcao(QStringLiteral("Documento sem chave de acesso."));
  // what the authority answers on a document already issued is recorded as it is, on the document
  // and on its sale: the program's own work, whoever asked
  const EscopoDeOperacao resposta = EscopoDeOperacao::sistema(QStringLiteral("consulta à autoridade fiscal"));
  // emCurso and reserva are named locals so that they last to the end of the method, covering the
  // request and the recording of its answer. An unnamed temporary would end on its own line.
  const FiscalDocumentoEmCurso emCurso(documento.id);
  if (!emCurso.obtido()) return recusaAcao(FiscalDocumentoEmCurso::mensagemRecusa());
  const FiscalDocumentoRepository documentos = repositorioAcoes(d_);
  const ReservaDocumentoFiscal reserva(documentos, documento.id, ReservaDocumentoFiscal::Acao::consulta);
  if (!reserva.obtida()) return recusaAcao(reserva.mensagemRecusa());

  const SefazConsultaResultado c = transmissao().consultarSituacaoNfe(
      assinante(contexto, documento), documento.chaveAcesso, *contexto.empresa, *contexto.config, documento.modelo);
  ResultadoAcaoFiscal r;
  // Set once the call has returned, whatever the answer says: enviado tells that the authority was
  // asked, sucesso that the outcome is stored.
  r.enviado = true;
  r.cStat = c.cStat;
  r.xMotivo = c.xMotivo;
  r.protocolo = c.protocolo;
  r.dataHora = c.dataAutorizacao;
  // Not an error path: the caller gets the authority's code and reason, for example for a document
  // that is cancelled or unknown there, and the local status stays as it was.
  if (!(c.sucesso && c.autorizado)) return r;

  // the processed document is our signed XML with the authority's own protNFe, never its answer
  const auto atual = documentos.obterPorId(documento.id);
  // The stored XML wins over the caller's copy, which may be stale or a list row without XML. The
  // copy is used only when the row is not found; a row that exists with no XML gives an empty text
  // and is stopped below.
  const QString xmlEnvio = atual ? atual->xmlEnvio.value_or(QString()) : documento.xmlEnvio.value_or(QString());
  // Makes a repeated query harmless: the protocol and processed XML already stored are not written
  // over.
  if (atual && atual->statusFiscal == StatusDocumentoFiscal::autorizado) {
    r.sucesso = true;  // already recorded (by the queue, or an earlier consultation)
    return r;
  }
  // All three parts are needed to build and store the processed document. Marking the row
  // authorised without them would leave an authorised note with no valid file to hand over.
  if (!c.protNFe || c.protNFe->isEmpty() || !c.protocolo || c.protocolo->isEmpty() || xmlEnvio.isEmpty()) {
    r.xMotivo = QStringLiteral(
        "A SEFAZ informou o documento como autorizado, mas sem o protocolo ou sem o XML "
        "assinado local; nada foi gravado. Consulte novamente.");
    return r;
  }
  OpcoesAutorizacaoFiscal o;
  o.cstat = c.cStat;
  o.xmotivo = c.xMotivo;
  // The authority's date is used when the answer has one; otherwise the computer's current time
  // stands in for it.
  documentos.marcarComoAutorizado(c.dataAutorizacao.value_or(QDateTime::currentDateTime()), documento.id, *c.protocolo,
                                  FiscalTransmissionService::montarNfeProc(xmlEnvio, *c.protNFe), o);
  const auto lido = documentos.obterPorId(documento.id);
  // Success is what the row says now, not the fact that the call above returned.
  r.sucesso = lido && lido->statusFiscal == StatusDocumentoFiscal::autorizado;
  return r;
}

// Measures the trimmed text, so padding with blanks does not reach the minimum. Both limits are
// inclusive: 15 and 255 characters pass, 14 and 256 do not.
std::optional<QString> DocumentoFiscalAcoes::erroJustificativaCancelamento(const QString& justificativa) {
  const QString t = justificativa.trimmed();
  if (t.size() < 15) return QStringLiteral("A justificativa deve ter no mínimo 15 caracteres.");
  if (t.size() > 255) return QStringLiteral("A justificativa deve ter no máximo 255 caracteres.");
  return std::nullopt;
}

// Sends the cancellation event and, if the authority accepts it, stores the new status together
// with the event and its XML. A rejected event returns the authority's reason and leaves the
// stored document alone.
ResultadoAcaoFiscal DocumentoFiscalAcoes::cancelar(const ContextoAcaoFiscal& contexto,
                                                   const FiscalDocumentoModel& documento,
                                                   const QString& justificativa) const {
  // Declared before the other guards on purpose: locals are destroyed in reverse order, so the
  // right is let go last, after the reservation and the hold on the document.
  std::optional<GuardaDeAcesso::Resultado> ato;
  if (const auto semDireito = recusaDoUsuario(ato, QStringLiteral("FISCAL_CANCEL"),
                                              QStringLiteral("cancelar documentos fiscais"), d_.database))
    return recusaAcao(*semDireito);
  if (!contextoCompleto(contexto)) return recusaAcao(kAcaoSemConfiguracao);
  if (const auto erro = erroJustificativaCancelamento(justificativa)) return recusaAcao(*erro);
  // The cancellation event has to name the authorisation protocol. This test also guarantees that
  // the optional has a value when it is dereferenced in the call below.
  if (documento.protocoloAutorizacao.value_or(QString()).trimmed().isEmpty())
    return recusaAcao(QStringLiteral("Documento não possui protocolo de autorização para cancelamento."));
  const auto modelo = modeloDaAcao(documento.modelo);
  if (!modelo) return recusaAcao(QStringLiteral("Modelo do documento inválido: ") + documento.modelo);
  const FiscalDocumentoEmCurso emCurso(documento.id);
  if (!emCurso.obtido()) return recusaAcao(FiscalDocumentoEmCurso::mensagemRecusa());
  const FiscalDocumentoRepository documentos = repositorioAcoes(d_);
  const ReservaDocumentoFiscal reserva(documentos, documento.id, ReservaDocumentoFiscal::Acao::cancelamento);
  if (!reserva.obtida()) return recusaAcao(reserva.mensagemRecusa());

  // The same trimmed text that was validated is sent and stored, so the local record matches what
  // the authority received.
  const QString texto = justificativa.trimmed();
  const SefazEventoResultado e =
      transmissao().cancelarDocumentoCompleto(assinante(contexto, documento), documento.chaveAcesso, *contexto.empresa,
                                              *contexto.config, texto, *modelo, *documento.protocoloAutorizacao);
  ResultadoAcaoFiscal r;
  r.enviado = true;
  r.cStat = e.cStat;
  r.xMotivo = e.xMotivo;
  r.protocolo = e.protocolo;
  r.dataHora = e.dataEvento;
  // 135, 136 and 155 (registered after the deadline) all cancel the document
  if (!e.sucesso) return r;
  // For 155 the code and reason are passed on as well, so the row can show a late cancellation;
  // for 135 and 136 both arguments are empty. The event itself carries the code in either case.
  const bool foraDoPrazo = e.cStat == QLatin1String("155");
  documentos.marcarComoCancelado(
      documento.id, texto, e.protocolo.value_or(QString()), e.xmlRetorno,
      foraDoPrazo ? std::optional<QString>(e.cStat) : std::nullopt,
      foraDoPrazo ? std::optional<QString>(e.xMotivo) : std::nullopt,
      FiscalDocumentoEventoModel::cancelamento(texto, e.protocolo, e.cStat, e.xMotivo, e.dataEvento, e.xmlEnvio,
                                               e.xmlRetorno, e.xmlProc));
  const auto lido = documentos.obterPorId(documento.id);
  // A cancellation accepted by the authority but not found as cancelled in the row is not reported
  // as a success; cStat and protocolo still show what the authority answered.
  r.sucesso = lido && lido->statusFiscal == StatusDocumentoFiscal::cancelado;
  return r;
}

// Trims the ends and turns each inner run of blanks, tabs or line breaks into one space: "valor:\n
// 10" becomes "valor: 10". Checking, sending and comparing letters all use this form, so two texts
// that differ only in spacing count as the same.
QString DocumentoFiscalAcoes::textoCorrecao(const QString& correcao) { return correcao.simplified(); }

// Judges the normalised text, so line breaks typed in the field neither fail the check nor inflate
// the length. Lengths of 15 and 1000 both pass.
std::optional<QString> DocumentoFiscalAcoes::erroCorrecao(const QString& correcao) {
  const QString t = textoCorrecao(correcao);
  if (t.size() < 15) return QStringLiteral("A correção deve ter no mínimo 15 caracteres.");
  if (t.size() > 1000) return QStringLiteral("A correção deve ter no máximo 1.000 caracteres (tem %1).").arg(t.size());
  // the authority's schema takes the Latin-1 range only
  QString fora;
  // Collects each refused character once, to show them all in a single message. "ç" (U+00E7)
  // passes; a curly quote (U+201C) or a long dash (U+2014), common in pasted text, does not.
  for (const QChar c : t)
    if (c.unicode() > 0xFF && !fora.contains(c)) fora += c;
  if (!fora.isEmpty())
    return QStringLiteral(
               "A correção tem caracteres que a SEFAZ não aceita: %1. Use letras, números e pontuação "
               "comum.")
        .arg(fora);
  return std::nullopt;
}

// Sends a correction letter under the next free number of the note and stores it. If the authority
// answers that the number is taken, the letter registered there is fetched and stored first; then
// either it is the same text and the work is done, or this text goes once more under the following
// number.
ResultadoAcaoFiscal DocumentoFiscalAcoes::emitirCartaCorrecao(const ContextoAcaoFiscal& contexto,
                                                              const FiscalDocumentoModel& documento,
                                                              const QString& correcao) const {
  // correcting a note is issuing on it: the right to issue NF-e
  std::optional<GuardaDeAcesso::Resultado> ato;
  if (const auto semDireito = recusaDoUsuario(ato, QStringLiteral("FISCAL_NFE_EMIT"),
                                              QStringLiteral("emitir carta de correção"), d_.database))
    return recusaAcao(*semDireito);
  if (!contextoCompleto(contexto)) return recusaAcao(kAcaoSemConfiguracao);
  if (documento.modelo.trimmed() != QLatin1String("55"))
    return recusaAcao(
        QStringLiteral("A Carta de Correção Eletrônica existe só para NF-e (modelo 55): uma NFC-e não "
                       "pode ser corrigida."));
  if (const auto erro = erroCorrecao(correcao)) return recusaAcao(*erro);
  const FiscalDocumentoRepository documentos = repositorioAcoes(d_);
  // The status and key come from the stored row, since the caller's copy may date from before a
  // cancellation. Only the header is read, as neither the items nor the XML are needed here.
  const auto atual = documentos.obterCabecalhoPorId(documento.id);
  if (!atual) return recusaAcao(QStringLiteral("Documento fiscal não encontrado."));
  if (atual->statusFiscal != StatusDocumentoFiscal::autorizado)
    return recusaAcao(QStringLiteral("Documento ") + StatusDocumentoFiscalTexto::rotulo(atual->statusFiscal).toLower() +
                      QStringLiteral(": só uma NF-e autorizada pode receber Carta de Correção."));
  const FiscalDocumentoEmCurso emCurso(documento.id);
  if (!emCurso.obtido()) return recusaAcao(FiscalDocumentoEmCurso::mensagemRecusa());
  const ReservaDocumentoFiscal reserva(documentos, documento.id, ReservaDocumentoFiscal::Acao::cartaCorrecao);
  if (!reserva.obtida()) return recusaAcao(reserva.mensagemRecusa());

  const QString texto = textoCorrecao(correcao);
  // Stores a letter that the authority has already registered. A failure to save is caught and put
  // in erroRegistro with the protocol, because the letter exists there whatever happens here and
  // an exception would lose that fact. On false the caller returns r without claiming success.
  const auto guardar = [&](ResultadoAcaoFiscal& r, const FiscalDocumentoEventoModel& carta) {
    try {
      documentos.registrarCartaCorrecao(documento.id, carta);
    } catch (const std::exception& ex) {
      r.erroRegistro = QStringLiteral(
                           "Carta de Correção registrada na SEFAZ (protocolo %1), mas não foi possível gravá-la neste "
                           "computador: %2")
                           .arg(carta.protocolo.value_or(QString()), QString::fromUtf8(ex.what()));
      Log::error(QStringLiteral("[FISCAL] ") + *r.erroRegistro);
      return false;
    }
    return true;
  };
  // Confirms the letter by finding it among the stored events with the same type, number and
  // protocol. It matches on r.sequenciaEvento and r.protocolo, so both must already hold the
  // values of the letter that was saved.
  const auto lidaDeVolta = [&](ResultadoAcaoFiscal& r) {
    const auto lido = documentos.obterPorId(documento.id);
    if (lido)
      for (const FiscalDocumentoEventoModel& ev : lido->eventos)
        if (ev.tipoEvento == QLatin1String("110110") && ev.sequenciaEvento == r.sequenciaEvento &&
            ev.protocolo == r.protocolo)
          r.sucesso = true;
    return r;
  };
  // A letter whose answer was lost may be registered already: the authority then refuses the
  // number as a duplicate (573) and its status query lists that letter, which is kept as it was
  // registered; this text, when another, goes once more as the next number.
  for (int tentativa = 0;; ++tentativa) {
    // read while the document is held: no other letter of it is being sent meanwhile
    const int sequencia = documentos.ultimaSequenciaCartaCorrecao(documento.id) + 1;
    // Letter 20 may still go; the 21st is refused before any request is made.
    if (sequencia > 20)
      return recusaAcao(QStringLiteral("Esta NF-e já tem 20 Cartas de Correção, o máximo que a SEFAZ registra."));
    SefazEventoResultado e;
    try {
      e = transmissao().enviarCartaCorrecao(assinante(contexto, documento), atual->chaveAcesso, *contexto.empresa,
                                            *contexto.config, texto, sequencia);
    } catch (const std::exception& ex) {
      return recusaAcao(QString::fromUtf8(ex.what()));
    }
    ResultadoAcaoFiscal r;
    r.enviado = true;
    r.cStat = e.cStat;
    r.xMotivo = e.xMotivo;
    r.protocolo = e.protocolo;
    r.dataHora = e.dataEvento;
    r.sequenciaEvento = sequencia;
    if (!e.sucesso) {
      // Only a duplicate on the first pass leads to a recovery. Any other refusal, or a second
      // 573, goes back to the user as it came, which also keeps the loop to two passes.
      if (e.cStat.trimmed() != QLatin1String("573") || tentativa > 0) return r;
      const SefazConsultaResultado c =
          transmissao().consultarSituacaoNfe(assinante(contexto, documento), atual->chaveAcesso, *contexto.empresa,
                                             *contexto.config, QStringLiteral("55"));
      // Looks in the status answer for the correction event with the very number just refused; an
      // answer without XML counts as not found.
      const auto registrada = c.xmlRetorno
                                  ? fiscalproc::eventoNfeDaConsulta(*c.xmlRetorno, QStringLiteral("110110"), sequencia)
                                  : std::nullopt;
      // The recovered event is trusted as a letter of this note only if it names the same key, was
      // accepted (135 or 136) and has a protocol. Otherwise nothing is stored and the original 573
      // is returned.
      if (!registrada || registrada->chave.trimmed() != atual->chaveAcesso.trimmed() ||
          (registrada->cStat != QLatin1String("135") && registrada->cStat != QLatin1String("136")) ||
          registrada->protocolo.value_or(QString()).trimmed().isEmpty())
        return r;
      const auto data = registrada->dataRegistro
                            ? std::optional<QDateTime>(QDateTime::fromString(*registrada->dataRegistro, Qt::ISODate))
                            : std::nullopt;
      Log::warn(QStringLiteral("[FISCAL] Carta de Correção nº %1 da NF-e %2 já registrada na SEFAZ (protocolo %3): "
                               "gravada como a SEFAZ a registrou.")
                    .arg(QString::number(sequencia), atual->chaveAcesso, *registrada->protocolo));
      // Saves the text the authority holds, not the one just typed. This has to come before the
      // next pass, which takes its number from the stored letters and would otherwise pick the
      // same one again.
      if (!guardar(r, FiscalDocumentoEventoModel::cartaCorrecao(sequencia, registrada->correcao, registrada->protocolo,
                                                                registrada->cStat, registrada->xMotivo, data,
                                                                registrada->xmlEvento, registrada->xmlRetorno,
                                                                registrada->xmlProc)))
        return r;
      // Equal texts mean that an earlier attempt did arrive, so sending again would register the
      // same correction twice. If they differ, for example registered 4 says A and the user typed
      // B, 4 is kept as A and B goes as 5.
      if (textoCorrecao(registrada->correcao) != texto) continue;
      // Replaces the 573 refusal with the data of the registered letter. The protocol matters
      // most, since lidaDeVolta finds the stored event by it.
      r.cStat = registrada->cStat;
      r.xMotivo = registrada->xMotivo;
      r.protocolo = registrada->protocolo;
      r.dataHora = data;
      return lidaDeVolta(r);
    }
    // the registration counts only for the letter it names
    const bool outraChave = e.chaveRegistrada && e.chaveRegistrada->trimmed() != atual->chaveAcesso.trimmed();
    // Like the key and the type, the number is compared only when the answer gives it. One that is
    // present but not numeric reads as 0 and so counts as a different number.
    const bool outroNumero = e.sequenciaRegistrada && e.sequenciaRegistrada->trimmed().toInt() != sequencia;
    const bool outroTipo = e.tipoRegistrado && e.tipoRegistrado->trimmed() != QLatin1String("110110");
    // The protocol and the processed XML are required even when nothing contradicts the letter:
    // they are what gets stored as proof of it.
    if (outraChave || outroNumero || outroTipo || !e.protocolo || e.protocolo->trimmed().isEmpty() || !e.xmlProc) {
      r.xMotivo = QStringLiteral(
          "A resposta da SEFAZ não corresponde a esta Carta de Correção (chave, número do evento ou protocolo); "
          "nada foi gravado. Consulte a NF-e no portal da SEFAZ antes de transmitir de novo.");
      return r;
    }
    // If saving fails, r still carries the authority's acceptance and protocol, with erroRegistro
    // explaining why the letter is not in this database.
    if (!guardar(r, FiscalDocumentoEventoModel::cartaCorrecao(sequencia, texto, e.protocolo, e.cStat, e.xMotivo,
                                                              e.dataEvento, e.xmlEnvio, e.xmlRetorno, e.xmlProc)))
      return r;
    return lidaDeVolta(r);
  }
}

// Sends the signed XML already stored, without signing or rebuilding it; refatorar does that. The
// caller's document serves for its id and model, while the content and status come from the
// database.
ResultadoAcaoFiscal DocumentoFiscalAcoes::transmitir(const ContextoAcaoFiscal& contexto,
                                                     const FiscalDocumentoModel& documento) const {
  // sending a stored document again is issuing it
  std::optional<GuardaDeAcesso::Resultado> ato;
  if (const auto semDireito = recusaDoUsuario(ato, AtoFiscal::direitoDeEmissao(documento.modelo),
                                              QStringLiteral("transmitir documentos fiscais"), d_.database))
    return recusaAcao(*semDireito);
  if (!contextoCompleto(contexto)) return recusaAcao(kAcaoSemConfiguracao);
  if (!modeloDaAcao(documento.modelo))
    return recusaAcao(QStringLiteral("Modelo do documento inválido: ") + documento.modelo);
  const FiscalDocumentoEmCurso emCurso(documento.id);
  if (!emCurso.obtido()) return recusaAcao(FiscalDocumentoEmCurso::mensagemRecusa());
  // the row carries no XML: the stored document is what goes
  const auto atual = repositorioAcoes(d_).obterPorId(documento.id);
  if (!atual) return recusaAcao(QStringLiteral("Documento fiscal não encontrado."));
  // Judged on the stored status, so a screen that has not been refreshed cannot send an already
  // authorised or cancelled note again.
  if (atual->statusFiscal == StatusDocumentoFiscal::autorizado ||
      atual->statusFiscal == StatusDocumentoFiscal::cancelado)
    return recusaAcao(QStringLiteral("Documento já ") +
                      StatusDocumentoFiscalTexto::rotulo(atual->statusFiscal).toLower() +
                      QStringLiteral(": não há o que transmitir."));
  const QString xml = atual->xmlEnvio.value_or(QString());
  if (xml.trimmed().isEmpty())
    return recusaAcao(QStringLiteral("Documento sem XML assinado. Use \"Refatorar XML\" antes de transmitir."));
  const FiscalDocumentoRepository documentos = repositorioAcoes(d_);
  const ReservaDocumentoFiscal reserva(documentos, documento.id, ReservaDocumentoFiscal::Acao::envioDaMesa);
  if (!reserva.obtida()) return recusaAcao(reserva.mensagemRecusa());
  // The stored document goes along with its own XML, so the two describe the same note even if the
  // caller's copy is out of date.
  const SefazTransmissaoResultado t = transmissao().autorizarDocumentoFiscal(assinante(contexto, *atual), *atual,
                                                                             *contexto.empresa, *contexto.config, xml);
  ResultadoAcaoFiscal r;
  r.enviado = true;
  r.cStat = t.cStat;
  r.xMotivo = t.xMotivo;
  r.protocolo = t.protocolo;
  r.dataHora = t.dataAutorizacao;
  // This method writes no status of its own. It reads the row again through a fresh lookup and
  // reports success only if the authorisation is recorded there.
  if (t.sucesso) {
    const auto lido = repositorioAcoes(d_).obterPorId(documento.id);
    r.sucesso = lido && lido->statusFiscal == StatusDocumentoFiscal::autorizado;
  }
  return r;
}

// Rebuilds and signs the document's XML, then makes sure that the signed version is the one
// stored. It sends nothing. Failures are thrown because the return type has no place for a
// refusal.
DocumentoAssinado DocumentoFiscalAcoes::refatorar(const FiscalDocumentoModel& documento) const {
  // signing the document again writes it: the emission's right
  const auto ato = AtoFiscal::exigir(AtoFiscal::direitoDeEmissao(documento.modelo),
                                     QStringLiteral("gerar novamente o XML de documentos fiscais"), d_.database);
  const FiscalDocumentoEmCurso emCurso(documento.id);
  if (!emCurso.obtido()) throw AppException(FiscalDocumentoEmCurso::mensagemRecusa());
  FiscalDocumentService& emissao = d_.emissao ? *d_.emissao : FiscalDocumentService::instance();
  // Works on a copy, as the rebuilding below may replace the whole document.
  FiscalDocumentoModel doc = documento;
  // A document from a list may come without items, and signing needs them, so they are rebuilt
  // from its sale. If the sale is not found, the document goes on to the signing as it is.
  if (doc.itens.isEmpty() && doc.vendaId && !doc.vendaId->isEmpty()) {
    const auto venda = novoVendaRepository(d_.database).getById(*doc.vendaId);
    if (venda) doc = emissao.reconstruirDocumentoDaVendaPublico(doc, *venda);
  }
  DocumentoAssinado assinado = emissao.gerarEAssinarXml(doc);
  const FiscalDocumentoRepository documentos = repositorioAcoes(d_);
  // the signing saved it already; written here only where that did not reach this database
  auto lido = documentos.obterPorId(documento.id);
  // Comparing the XML itself shows whether this exact signature was stored; an older XML in the
  // row would pass a mere test for presence.
  if (!lido || lido->xmlEnvio.value_or(QString()) != assinado.xmlAssinado) {
    documentos.salvarDocumento(assinado.documentoAtualizado);
    lido = documentos.obterPorId(documento.id);
  }
  // Without this check the caller could go on to transmit, which sends the stored XML, and so send
  // the previous version.
  if (!lido || lido->xmlEnvio.value_or(QString()) != assinado.xmlAssinado)
    throw AppException(QStringLiteral("O XML reassinado não foi gravado no documento."));
  // Hands back the row as stored rather than the copy in memory, so the caller continues from what
  // the database holds.
  assinado.documentoAtualizado = *lido;
  return assinado;
}

// Checks the whole form and returns one message per faulty field, keyed by field name; an empty
// map means that the request may be sent. The fields are read with inteiroDoCampo, so a sign or a
// separator makes them invalid. Series 0 to 999 are accepted.
QMap<QString, QString> DocumentoFiscalAcoes::errosInutilizacao(const PedidoInutilizacaoFaixa& p) {
  QMap<QString, QString> erros;
  if (p.serie.trimmed().isEmpty())
    erros.insert(QStringLiteral("serie"), QStringLiteral("Informe a série"));
  else if (!inteiroDoCampo(p.serie) || *inteiroDoCampo(p.serie) > 999)
    erros.insert(QStringLiteral("serie"), QStringLiteral("Série inválida"));
  const auto ini = inteiroDoCampo(p.numeroInicial);
  if (p.numeroInicial.trimmed().isEmpty())
    erros.insert(QStringLiteral("numeroInicial"), QStringLiteral("Informe o número inicial"));
  else if (!ini || *ini < 1 || *ini > 999999999)
    erros.insert(QStringLiteral("numeroInicial"), QStringLiteral("Número inicial inválido"));
  // The order of the range is judged only when both ends can be read: 10 to 9 is refused, 10 to 10
  // voids a single number, and an unreadable start gives its own message without a second one
  // here.
  const auto fim = inteiroDoCampo(p.numeroFinal);
  if (p.numeroFinal.trimmed().isEmpty())
    erros.insert(QStringLiteral("numeroFinal"), QStringLiteral("Informe o número final"));
  else if (!fim || *fim <= 0 || *fim > 999999999)
    erros.insert(QStringLiteral("numeroFinal"), QStringLiteral("Número final inválido"));
  else if (ini && *fim < *ini)
    erros.insert(QStringLiteral("numeroFinal"), QStringLiteral("Deve ser maior ou igual ao inicial"));
  if (p.justificativa.trimmed().size() < 15)
    erros.insert(QStringLiteral("justificativa"), QStringLiteral("A justificativa deve ter no mínimo 15 caracteres."));
  if (!modeloDaAcao(p.modelo)) erros.insert(QStringLiteral("modelo"), QStringLiteral("Modelo inválido"));
  return erros;
}

// Voids a range of unused numbers. There is no document to hold or reserve, so the protection is
// the check of the range against the numbers this database has used, made before anything is sent.
ResultadoAcaoFiscal DocumentoFiscalAcoes::inutilizar(const ContextoAcaoFiscal& contexto,
                                                     const PedidoInutilizacaoFaixa& pedido) const {
  std::optional<GuardaDeAcesso::Resultado> ato;
  if (const auto semDireito = recusaDoUsuario(ato, QStringLiteral("FISCAL_INUTILIZE"),
                                              QStringLiteral("inutilizar numeração fiscal"), d_.database))
    return recusaAcao(*semDireito);
  if (!contextoCompleto(contexto)) return recusaAcao(kAcaoSemConfiguracao);
  const auto erros = errosInutilizacao(pedido);
  // Every later dereference of the parsed fields relies on this check. The map is sorted by key,
  // so with several errors the first by field name is shown: a short justification comes before a
  // missing series.
  if (!erros.isEmpty()) return recusaAcao(erros.first());
  // a number this database used (a document that carries it, a pending reservation) is not voided:
  // the authority would record a number that a note of ours already holds, or will
  {
    // The check is bound to the company, environment, model and series, as the same number may be
    // in use in one of them and free in another. Numbers used in tests therefore do not block a
    // range in production.
    auto db = d_.database ? d_.database : DatabaseHelper::instance().database();
    const QString ambiente = contexto.config->ambiente == AmbienteFiscal::homologacao ? QStringLiteral("HOMOLOGACAO")
                                                                                      : QStringLiteral("PRODUCAO");
    if (const auto usado = FiscalSequenciaRepository(db).numeroUsadoNaFaixa(
            contexto.empresa->id, ambiente, QString::number(*modeloDaAcao(pedido.modelo)), pedido.serie,
            *inteiroDoCampo(pedido.numeroInicial), *inteiroDoCampo(pedido.numeroFinal)))
      return recusaAcao(*usado + QStringLiteral(" Uma faixa inutilizada não pode conter números já usados: ajuste a "
                                                "faixa; nada foi enviado à SEFAZ."));
  }
  const SefazInutilizacaoResultado i = transmissao().inutilizarSequenciaCompleta(
      *contexto.certificado, *contexto.empresa, *contexto.config, pedido.justificativa.trimmed(),
      *modeloDaAcao(pedido.modelo), *inteiroDoCampo(pedido.numeroFinal), *inteiroDoCampo(pedido.numeroInicial),
      static_cast<int>(*inteiroDoCampo(pedido.serie)));
  ResultadoAcaoFiscal r;
  r.enviado = true;
  r.cStat = i.cStat;
  r.xMotivo = i.xMotivo;
  r.protocolo = i.protocolo;
  r.dataHora = i.dataRecebimento;
  r.inutilizacaoId = i.inutilizacaoId;
  r.erroRegistro = i.erroRegistro;
  // Needs the authority's 102 and an inutilizacaoId as well as the service's own success flag. If
  // the id is missing, the action is not shown as done, and erroRegistro is passed on with the
  // answer.
  r.sucesso = i.sucesso && i.cStat == QLatin1String("102") && i.inutilizacaoId.has_value();
  return r;
}

// Gathers in one pass what the screen shows: the context for the actions, totals, due
// cancellations, the filtered list and the selected document in full. The filter is taken by value
// because its company is set here.
CargaMesaFiscal DocumentoFiscalAcoes::carregarMesa(FiltroDocumentosFiscais filtro,
                                                   const std::optional<QString>& selecionadoId) const {
  CargaMesaFiscal c;
  auto db = d_.database ? d_.database : DatabaseHelper::instance().database();
  c.contexto.empresa = EmpresaRepository(db).getEmpresaPrincipal();
  // Everything below is looked up by company, so without one the load ends here and semEmpresa
  // tells the screen why it is empty.
  if (!c.contexto.empresa) {
    c.semEmpresa = true;
    return c;
  }
  const QString empresaId = c.contexto.empresa->id;
  c.contexto.config = FiscalConfigRepository(db).obterOuCriarPadrao(empresaId);
  c.contexto.certificado = CertificadoDigitalRepository(db).getPorEmpresaId(empresaId);
  const FiscalDocumentoRepository documentos = repositorioAcoes(d_);
  // Only the model narrows the totals; the filter's other fields do not, so these counts may
  // exceed the number of documents listed.
  c.totais = documentos.obterTotaisPorStatus(empresaId, filtro.modelo);
  c.cancelamentosDevidos = documentos.situacoesDosCancelamentosDevidos(empresaId);
  // Overwrites whatever company the caller put in the filter, so the list belongs to the same
  // company as the context and the totals.
  filtro.empresaId = empresaId;
  c.documentos = documentos.listarDocumentos(filtro);
  if (selecionadoId)
    for (const FiscalDocumentoModel& d : c.documentos)
      if (d.id == *selecionadoId) {
        // The earlier selection is kept only if it is still in the filtered list, and it is read
        // again by id to get the full document instead of the list row.
        c.selecionado = documentos.obterPorId(d.id);
        break;
      }
  // Falls back to the first listed document when nothing was selected, the selection left the
  // list, or its full read found nothing.
  if (!c.selecionado && !c.documentos.isEmpty()) c.selecionado = documentos.obterPorId(c.documentos.first().id);
  // If even the full read finds no document, the list row itself is used, so a list with entries
  // leaves the screen with a selection.
  if (!c.selecionado && !c.documentos.isEmpty()) c.selecionado = c.documentos.first();
  return c;
}

std::optional<FiscalDocumentoModel> DocumentoFiscalAcoes::obterDocumento(const QString& id) const {
  return repositorioAcoes(d_).obterPorId(id);
}

QList<FiscalInutilizacaoModel> DocumentoFiscalAcoes::inutilizacoes(const QString& empresaId) const {
  FiscalInutilizacaoRepository::Dependencias dep;
  dep.database = d_.database;
  return FiscalInutilizacaoRepository(dep).listarPorEmpresa(empresaId);
}

std::optional<VendaModel> DocumentoFiscalAcoes::obterVenda(const QString& vendaId) const {
  return novoVendaRepository(d_.database).getById(vendaId);
}

QList<AuditoriaFiscalModel> DocumentoFiscalAcoes::historico(const FiscalDocumentoModel& documento) const {
  // The log has a right of its own, separate from those for issuing and cancelling, and it is
  // demanded before anything is read.
  GuardaDeAcesso::exigir({.codigo = QStringLiteral("FISCAL_LOG_VIEW"),
                          .descricao = QStringLiteral("ver o histórico de comunicação com a SEFAZ")},
                         d_.database);
  return FiscalAuditService::instance().listarHistoricoDoDocumento(documento.id, documento.empresaId);
}
