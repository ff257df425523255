/*
 * Takes a sale through the issue of its fiscal document: local refusals, a per-sale lock,
 * preparation or reuse of the stored document, XML and signature, transmission, and contingency
 * when the authority cannot be reached. The model's own steps arrive as function members of a
 * ModeloEmissao, so executarEmissao holds the common path and executarNfce only fills in the NFC-e
 * side. Outcomes come back as a result with a code, a message and usually the document, whose
 * stored status decides what the next attempt may do. The sets of sales in progress and the
 * replaceable transmission port are shared between threads under mutex_, while the company and
 * certificate are remembered only while a MemoriaEmissaoFiscal is current. Signing saves the
 * document before anything is sent, so an interrupted run finds its XML and key again.
 */
#include "services/fiscal/fiscal_document_service.h"

#include "services/fiscal/ato_fiscal.h"
#include "services/fiscal/fiscal_emissao_memoria.h"
#include "services/fiscal/fiscal_emissao_modelo.h"

#include "core/app_exception.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "models/computador_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/venda_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_consulta_previa.h"
#include "services/fiscal/fiscal_exception.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_xml_builder.h"
#include "services/fiscal/nfce_qrcode_service.h"
#include "services/fiscal/reserva_documento_fiscal.h"
#include "services/fiscal/transmissao_fiscal_port.h"
#include "services/fiscal/transmissao_fiscal_sefaz.h"
#include "services/fiscal/xsd_validator.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"

// A single arg call fills both places: it replaces every occurrence of %1, so the label appears in
// each sentence.
QString textoSemRespostaSefaz(const QString& rotulo) {
  return QStringLiteral(
             "A SEFAZ ainda não respondeu sobre a %1 dentro do tempo limite: não se sabe ainda se ela foi recebida. "
             "A %1 será consultada na SEFAZ automaticamente, antes de qualquer novo envio.")
      .arg(rotulo);
}

namespace {

// Built for each use from the helper's current database, so no repository or connection is kept in
// this singleton between emissions.
FiscalDocumentoRepository fdsDocumentos() {
  return FiscalDocumentoRepository({DatabaseHelper::instance().database(), &SyncOutboxPort::padrao(), nullptr});
}

// Fills only the code and the message. The success and authorisation flags stay at their defaults,
// so each outcome that counts as a success has to set them itself.
ResultadoEmissaoDocumentoFiscal fdsResultado(const QString& codigo, const QString& mensagem) {
  ResultadoEmissaoDocumentoFiscal r;
  r.codigo = codigo;
  r.mensagem = mensagem;
  return r;
}

// Attaches the document to a result received by value. The key is copied only when the document
// has one, so an empty key does not overwrite one already in the result.
ResultadoEmissaoDocumentoFiscal fdsComDocumento(ResultadoEmissaoDocumentoFiscal r, const FiscalDocumentoModel& d) {
  r.documento = d;
  if (!d.chaveAcesso.isEmpty()) r.chaveAcesso = d.chaveAcesso;
  return r;
}

// A document of the sale the authority authorised already: its authorisation, nothing sent.
ResultadoEmissaoDocumentoFiscal fdsJaAutorizada(const QString& rotulo, const FiscalDocumentoModel& d) {
  auto r = fdsComDocumento(
      fdsResultado(QStringLiteral("AUTORIZADA"), QStringLiteral("%1 autorizada pela SEFAZ com sucesso! Protocolo: %2")
                                                     .arg(rotulo, d.protocoloAutorizacao.value_or(QString()))),
      d);
  // These values come from the stored document, so asking again for a sale already authorised
  // gives back the same protocol and XML without using another number.
  r.sucesso = r.autorizado = true;
  r.protocolo = d.protocoloAutorizacao;
  r.xmlAutorizado = d.xmlAutorizado;
  r.autorizador = d.autorizador;
  r.endpointUsado = d.endpointUsado;
  return r;
}

// The reason printed on the DANFE and written in xJust: read by the consumer, so never the
// transport's own text (that goes to the log).
const QString kMotivoSemComunicacao = QStringLiteral("Sem comunicação com a SEFAZ autorizadora");

// A stored document the authority may already hold (it was signed and may have been sent).
bool fdsPodeEstarNaSefaz(StatusDocumentoFiscal s) {
  using S = StatusDocumentoFiscal;
  // Decides, for a reused XML, whether executarEmissao asks about the key before sending. A
  // rejected document is left out because it was answered already, and one in erroConfiguracao
  // because its signing failed and it is rebuilt.
  return s == S::assinado || s == S::transmitindo || s == S::processamentoIndeterminado || s == S::erroComunicacao ||
         s == S::pendenteTransmissao || s == S::pendenteConsulta || s == S::aguardandoEnvio || s == S::contingencia;
}

}  // namespace

// The function-local static is built on first use, and C++ guarantees that concurrent first calls
// build it once. The locks per sale work only because the callers share this one object.
FiscalDocumentService& FiscalDocumentService::instance() {
  static FiscalDocumentService service;
  return service;
}

FiscalDocumentService::FiscalDocumentService() = default;

// Finds the certificate for an emission, trying the given terminal first, then the current
// computer, and passing no terminal when neither is known. The memory key joins company and
// terminal: company E1 with terminal T2 gives "E1|T2", and a null or empty terminal gives "E1|".
// An empty result means that no certificate was found, and each caller has to handle it.
std::optional<EmpresaCertificadoDigitalModel> FiscalDocumentService::certificadoDaEmissao(
    const QString& empresaId, const std::optional<QString>& terminalId) {
  MemoriaEmissaoFiscal* memoria = MemoriaEmissaoFiscal::atual();
  const QString chave = empresaId + QLatin1Char('|') + terminalId.value_or(QString());
  if (memoria) {
    const auto it = memoria->certificados.constFind(chave);
    // The remembered value is itself optional, so an earlier "none found" is returned too and the
    // search is not repeated within the same emission.
    if (it != memoria->certificados.cend()) return *it;
  }
  auto db = DatabaseHelper::instance().database();
  std::optional<ComputadorModel> terminal;
  if (terminalId && !terminalId->isEmpty()) terminal = FilialRepository(db).obterComputadorPorId(*terminalId);
  // Also reached when an id was given but no computer is stored under it; the document then uses
  // the terminal this program runs on.
  if (!terminal) {
    try {
      terminal = TerminalService::instance().computadorAtual();
    } catch (const std::exception&) {
      terminal.reset();  // no terminal known: the company's certificate
    }
  }
  auto certificado = CertificadoDigitalService::instance().obterCertificadoAtivoParaTerminal(
      terminal, empresaId, CertificadoDigitalRepository(db));
  // one saved before its CNPJ was kept: the CNPJ is read from the certificate itself, so the
  // check of its company is never skipped (an empty text: the certificate carries none)
  if (certificado && certificado->cnpjCertificado.value_or(QString()).trimmed().isEmpty()) {
    // Only this copy of the certificate receives the CNPJ; the function does not save it. An empty
    // text means the certificate was opened and carries none, while a missing value means it could
    // not be opened, so the two must be kept apart.
    try {
      const CertificadoAssinatura aberto = FiscalSignerService::instance().certificadoAberto(*certificado);
      certificado->cnpjCertificado =
          CertificadoDigitalService::cnpjDoCertificado(aberto.certificado()).value_or(QString());
    } catch (const std::exception& e) {
      certificado->cnpjCertificado.reset();  // the signing reports why it cannot be opened
      Log::warn(QStringLiteral("[FiscalDocumentService] Certificado sem CNPJ guardado não pôde ser aberto: ") +
                QString::fromUtf8(e.what()));
    }
  }
  // Stored after the CNPJ has been filled in, so later lookups in the same emission get the
  // completed copy and this function does not open the certificate again.
  if (memoria) memoria->certificados.insert(chave, certificado);
  return certificado;
}
FiscalDocumentService::~FiscalDocumentService() = default;

// Replaces the transmission port, and null brings back the SEFAZ one. The pointer is not owned:
// whoever passes it must keep the object alive for as long as an emission may use it.
void FiscalDocumentService::definirTransmissao(TransmissaoFiscalPort* transmissao) {
  std::lock_guard lock(mutex_);
  transmissao_ = transmissao;
}

// The lock covers only the choice of the port. The reference is used after the lock is released,
// so a slow network call does not hold up the other methods that need mutex_.
TransmissaoFiscalPort& FiscalDocumentService::transmissao() const {
  std::lock_guard lock(mutex_);
  return transmissao_ ? *transmissao_ : TransmissaoFiscalSefaz::instance();
}

// Looks up and inserts under one lock, so of two threads asking for the same sale exactly one gets
// true. It does not wait and does not count repeated entries: a second request, even from the same
// thread, gets false until destravar runs.
bool FiscalDocumentService::travar(QSet<QString>& conjunto, const QString& vendaId) {
  std::lock_guard lock(mutex_);
  if (conjunto.contains(vendaId)) return false;
  conjunto.insert(vendaId);
  return true;
}

// Only the caller that got true from travar may call this. Removing the id on behalf of a refused
// caller would open the sale to a second emission while the first still runs.
void FiscalDocumentService::destravar(QSet<QString>& conjunto, const QString& vendaId) {
  std::lock_guard lock(mutex_);
  conjunto.remove(vendaId);
}

bool FiscalDocumentService::isNfceEmProcessamento(const QString& vendaId) const {
  std::lock_guard lock(mutex_);
  return _locksEmissaoNfce.contains(vendaId);
}

// A sale is also busy while its id is in the derived-document set, so a caller does not see it as
// free when only that set holds it.
bool FiscalDocumentService::isNfeEmProcessamento(const QString& vendaId) const {
  std::lock_guard lock(mutex_);
  return _locksEmissaoNfe.contains(vendaId) || _locksEmissaoDerivada.contains(vendaId);
}

// Gives the main company, adapted to the branch when one is given and found. A blank branch, an
// unknown one or a failed read falls back to the main company, and the failed read leaves a
// warning in the log. Without a main company the result is empty, and executarEmissao answers
// ERRO_VALIDACAO.
std::optional<EmpresaModel> FiscalDocumentService::_obterEmpresaParaEmissao(
    const std::optional<QString>& filialId) const {
  MemoriaEmissaoFiscal* memoria = MemoriaEmissaoFiscal::atual();
  const QString chave = filialId.value_or(QString());
  if (memoria) {
    const auto it = memoria->empresas.constFind(chave);
    if (it != memoria->empresas.cend()) return *it;
  }
  // Called on the spot so that each of its early returns still passes through the single insert
  // below; an empty result is therefore remembered as well.
  const auto lida = [&]() -> std::optional<EmpresaModel> {
    auto db = DatabaseHelper::instance().database();
    const auto principal = EmpresaRepository(db).getEmpresaPrincipal();
    if (!principal) return std::nullopt;
    if (filialId && !filialId->trimmed().isEmpty()) {
      try {
        if (const auto filial = FilialRepository(db).getById(*filialId)) return principal->adaptarParaFilial(*filial);
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[FISCAL] Filial %1 não lida para a emissão: %2")
                      .arg(*filialId, QString::fromUtf8(e.what())));
      }
    }
    return principal;
  }();
  if (memoria) memoria->empresas.insert(chave, lida);
  return lida;
}

// Returns the refusal text for a sale cancelled or with a cancellation under way, and nothing for
// the other statuses. It reads no database, so the caller decides which status to test: the stored
// one or the one in its copy.
std::optional<QString> FiscalDocumentService::recusaPelaSituacaoDaVenda(StatusVenda status, const QString& rotulo) {
  switch (status) {
    case StatusVenda::CANCELADA:
      return QStringLiteral("Não é possível emitir %1 para uma venda cancelada.").arg(rotulo);
    case StatusVenda::CANCELAMENTO_PENDENTE:
    case StatusVenda::RECONCILIACAO_NECESSARIA:
      return QStringLiteral(
                 "Não é possível emitir %1 para esta venda: o cancelamento dela foi iniciado e está pendente de "
                 "conclusão.")
          .arg(rotulo);
    default:
      return std::nullopt;
  }
}

// Checks the sale before any document work, first its status and then its returns. An empty result
// lets the emission go on; a result means that it must stop. The check reads the database but
// writes nothing to it.
std::optional<ResultadoEmissaoDocumentoFiscal> FiscalDocumentService::recusaPelaVendaGuardada(const VendaModel& venda,
                                                                                              const QString& rotulo) {
  // the stored status: a cancellation begun on another screen or terminal counts whatever the
  // caller's copy says; a sale not stored yet (the NF-e screen's own) has its copy's
  StatusVenda status = venda.status;
  const auto db = DatabaseHelper::instance().database();
  const DbRows lida =
      db ? db->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {venda.id}) : DbRows{};
  if (!lida.isEmpty()) {
    const StatusVenda guardado = StatusVendaTexto::deTexto(lida.first().value(QStringLiteral("status")).toString());
    // The stored status takes over only when it refuses. If the caller's copy says cancelled and
    // the stored row does not, the copy's status stays and the sale is still refused: either
    // source is enough to stop it.
    if (recusaPelaSituacaoDaVenda(guardado, rotulo)) status = guardado;
  }
  const std::optional<QString> recusa = recusaPelaSituacaoDaVenda(status, rotulo);
  if (recusa) {
    Log::warn(QStringLiteral("[FISCAL][%1] Emissão recusada para a venda %2 (%3).")
                  .arg(rotulo, venda.id, StatusVendaTexto::nome(status)));
    return fdsResultado(QStringLiteral("VENDA_CANCELADA"), *recusa);
  }
  // A document made now would declare as sold what came back and was refunded: the sale's note
  // is issued before its returns, never after one. A note issued before the return (authorised,
  // in contingency, awaiting its answer) goes on as it is; one the authority refused is made
  // again from the sale, so it is refused here.
  const DbRows devolucoes =
      db && !venda.id.isEmpty()
          ? db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(valor_total_centavos), 0) AS total, "
                                        "MAX(data_hora) AS ultima FROM devolucoes_venda WHERE venda_id = ?"),
                         {venda.id})
          : DbRows{};
  // An aggregate without GROUP BY gives one row even when nothing matches, so a sale without
  // returns shows as n = 0 and not as an empty list. The list is empty when there is no database
  // or the sale has no id.
  if (devolucoes.isEmpty() || devolucoes.first().value(QStringLiteral("n")).toLongLong() == 0) return std::nullopt;
  // The label picks the model by exact comparison: "NFC-e" looks for model 65 and any other text
  // for model 55. A changed label would make the query below look at the wrong documents.
  const QString modelo = rotulo == QLatin1String("NFC-e") ? QStringLiteral("65") : QStringLiteral("55");
  // One document of this model in any status but REJEITADO lets the emission continue. With a
  // return registered, a sale whose only NFC-e was rejected is refused, while one whose NFC-e
  // waits in contingency goes on.
  if (!db->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE venda_id = ? AND modelo = ? AND "
                                   "status_fiscal <> 'REJEITADO' LIMIT 1"),
                    {venda.id, modelo})
           .isEmpty())
    return std::nullopt;
  const DbRow& d = devolucoes.first();
  // A date that cannot be parsed does not stop the refusal; the message then shows the refunded
  // total without the date.
  const QDateTime ultima = QDateTime::fromString(d.value(QStringLiteral("ultima")).toString(), Qt::ISODateWithMs);
  Log::warn(
      QStringLiteral("[FISCAL][%1] Emissão recusada para a venda %2: venda com devolução.").arg(rotulo, venda.id));
  return fdsResultado(
      QStringLiteral("VENDA_COM_DEVOLUCAO"),
      QStringLiteral("Não é possível emitir %1 para a venda nº %2: ela tem devolução registrada (%3%4). A nota "
                     "declararia como vendida a mercadoria que voltou à loja e o valor reembolsado ao cliente; os "
                     "documentos fiscais de uma venda são emitidos antes das devoluções dela. Consulte o contador "
                     "sobre como documentar o que ficou com o cliente.")
          .arg(rotulo, venda.numeroVenda.isEmpty() ? venda.id : venda.numeroVenda,
               CurrencyFormatter::formatCentavos(d.value(QStringLiteral("total")).toLongLong()),
               ultima.isValid()
                   ? QStringLiteral(" em ") + ultima.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                   : QString()));
}

// ---- NFC-e ------------------------------------------------------------------------------

ResultadoEmissaoDocumentoFiscal FiscalDocumentService::processarEmissaoNfceCompleta(const VendaModel& venda,
                                                                                    const OpcoesEmissaoNfce& opcoes) {
  // Runs before the lock is taken, so a refusal can return at once with nothing to release.
  if (auto recusa = recusaPelaVendaGuardada(venda, QStringLiteral("NFC-e"))) return *recusa;
  // A second request for the same sale, such as a repeated click, is answered at once with
  // PROCESSAMENTO instead of waiting. This lock covers only this process; other terminals are held
  // off by the reservation in executarEmissao.
  if (!travar(_locksEmissaoNfce, venda.id))
    return fdsResultado(QStringLiteral("PROCESSAMENTO"),
                        QStringLiteral("A emissão da NFC-e para esta venda está em andamento. Aguarde a conclusão."));
  // The lock must be released on both ways out. The catch takes any exception type and throws it
  // on, because an id left in the set would keep the sale marked as in progress until the program
  // ends.
  try {
    ResultadoEmissaoDocumentoFiscal r = executarNfce(venda, opcoes);
    destravar(_locksEmissaoNfce, venda.id);
    return r;
  } catch (...) {
    destravar(_locksEmissaoNfce, venda.id);
    throw;
  }
}

// Describes the NFC-e to executarEmissao. The lambdas hold references to venda, opcoes and the
// local repository, so the ModeloEmissao must not be kept or used after this call returns.
ResultadoEmissaoDocumentoFiscal FiscalDocumentService::executarNfce(const VendaModel& venda,
                                                                    const OpcoesEmissaoNfce& opcoes) {
  ModeloEmissao m;
  m.modelo = QStringLiteral("65");
  m.rotulo = QStringLiteral("NFC-e");
  // A pointer to the settings field, not its value: the settings are read later, inside
  // executarEmissao, which applies the pointer to the record it has loaded.
  m.habilitado = &EmpresaFiscalConfigModel::emitirNfce;
  m.desabilitado = QStringLiteral("Emissão de NFC-e desabilitada para esta empresa.");
  m.contingenciaManual = &EmpresaFiscalConfigModel::isContingenciaNfce;
  m.motivoContingenciaManual = QStringLiteral("Operação manual em contingência offline configurada no painel");
  m.contingenciaOffline = true;
  m.prefixoErroRede = QStringLiteral("Erro de comunicação ao transmitir NFC-e: ");
  m.progresso = [&opcoes](int passo, const QString& texto) {
    if (opcoes.onProgressoFiscal) opcoes.onProgressoFiscal(passo, texto);
  };
  const FiscalDocumentoRepository documentos = fdsDocumentos();
  // Only an authorised NF-e blocks the NFC-e; a model 55 document in another status does not. The
  // check runs before a document is located or prepared, so a refusal here prepares nothing.
  m.conferir = [&](const EmpresaModel&) -> std::optional<ResultadoEmissaoDocumentoFiscal> {
    for (const FiscalDocumentoModel& d : documentos.obterTodosPorVendaId(venda.id)) {
      if (d.modelo == QLatin1String("55") && d.statusFiscal == StatusDocumentoFiscal::autorizado) {
        auto r = fdsResultado(QStringLiteral("BLOQUEADO"),
                              QStringLiteral("Esta venda possui uma NF-e (Modelo 55) autorizada (Nº %1). A emissão de "
                                             "NFC-e está bloqueada para evitar duplicidade fiscal.")
                                  .arg(d.numero));
        r.documento = d;
        return r;
      }
    }
    return std::nullopt;
  };
  // Finds the NFC-e to continue with. The lookup by sale gives one document, which may be of
  // another model; the full list is then searched for a model 65 that is not derived. The loop has
  // no break, so when several match, the last one in the list is used.
  m.localizar = [&]() -> std::optional<FiscalDocumentoModel> {
    std::optional<FiscalDocumentoModel> existente = documentos.obterPorVendaId(venda.id);
    // a model-55 document of the sale is no NFC-e to reuse
    if (existente && existente->modelo != QLatin1String("65")) {
      existente.reset();
      for (const FiscalDocumentoModel& d : documentos.obterTodosPorVendaId(venda.id))
        if (d.modelo == QLatin1String("65") && !d.isDerivado) existente = d;
    }
    return existente;
  };
  m.preparar = [&] {
    Log::info(QStringLiteral("[FISCAL][NFC-e] Preparando novo documento fiscal para a venda nº %1...")
                  .arg(venda.numeroVenda));
    return prepararDocumentoFiscalDaVenda(opcoes.destinatarioCpfCnpj, opcoes.destinatarioIndicadorIe,
                                          opcoes.destinatarioNome, opcoes.destinatarioUf, QStringLiteral("65"), venda);
  };
  // The NFC-e adds no condition of its own for reuse. The common conditions in executarEmissao
  // still apply: stored items and payments, and a status other than erroConfiguracao.
  m.reaproveitavel = [](const FiscalDocumentoModel&) { return true; };
  // Receives the stored document along with the sale, so the rebuilding starts from a document
  // that already has its number. The result is not taken as saved, which is why executarEmissao
  // clears linhasGravadas after it.
  m.reconstruir = [&](const FiscalDocumentoModel& existente) {
    return _reconstruirDocumentoDaVenda(opcoes.destinatarioCpfCnpj, opcoes.destinatarioIndicadorIe,
                                        opcoes.destinatarioNome, opcoes.destinatarioUf, existente, venda);
  };
  return executarEmissao(m, venda);
}

// Common path for both models. The order matters: permission and settings first, then the
// document, its reservation, the signed XML and last the transmission. Standard exceptions from
// preparation, signing and sending are turned into result codes, while those thrown before the
// first try block reach the caller. The per-sale lock is not taken here, so the calling method
// must hold it.
ResultadoEmissaoDocumentoFiscal FiscalDocumentService::executarEmissao(const ModeloEmissao& m,
                                                                       const VendaModel& venda) {
  // The progress callback is optional; this wrapper lets the steps below report without testing
  // for it each time.
  const auto progresso = [&m](int passo, const QString& texto) {
    if (m.progresso) m.progresso(passo, texto);
  };
  const QString tag = QStringLiteral("[FISCAL][%1]").arg(m.rotulo);
  const int numeroModelo = m.modelo.toInt();
  progresso(1, QStringLiteral("Validando dados da venda..."));
  auto db = DatabaseHelper::instance().database();
  // the emission's right over every write of it: its number, the document, its contingency and the
  // authority's answer (the counter's sale holds the NFC-e's)
  const auto ato = AtoFiscal::exigir(AtoFiscal::direitoDeEmissao(m.modelo), QStringLiteral("emitir ") + m.rotulo, db);
  // the company, its settings and certificate read once for the preparation, signature and send
  const EscopoEmissaoFiscal escopo;
  const auto empresa = _obterEmpresaParaEmissao(venda.filialId);
  if (!empresa)
    return fdsResultado(QStringLiteral("ERRO_VALIDACAO"), QStringLiteral("Nenhuma empresa cadastrada no sistema."));
  const EmpresaFiscalConfigModel config = configuracaoDaEmissao(db, empresa->id);
  if (!(config.*m.habilitado)) return fdsResultado(QStringLiteral("NAO_FISCAL"), m.desabilitado);
  // Placed before localizar and preparar, so a refusal by the model's own rule leaves no new
  // document behind.
  if (m.conferir)
    if (auto recusa = m.conferir(*empresa)) return *recusa;
  const FiscalDocumentoRepository documentos = fdsDocumentos();

  // the document
  FiscalDocumentoModel doc;
  std::optional<FiscalDocumentoModel> existente;
  bool linhasGravadas = true;  // the document's items as stored: prepared and saved, or read back
  // The order of the branches is part of the rule. The final statuses are dealt with first; a
  // document rejected with 539 has items and payments like any other, so if its test came after
  // the reuse branch it would be signed and sent again.
  try {
    existente = m.localizar();
    if (!existente) {
      doc = m.preparar();
    } else if (existente->statusFiscal == StatusDocumentoFiscal::autorizado) {
      return fdsJaAutorizada(m.rotulo, *existente);
    } else if (existente->statusFiscal == StatusDocumentoFiscal::rejeitado &&
               existente->cstatRejeicao.value_or(QString()) == QLatin1String("539")) {
      // the number is held by the authority under another key: never signed again
      return fdsComDocumento(
          fdsResultado(
              QStringLiteral("REJEITADA"),
              QStringLiteral("SEFAZ rejeitou o documento: [539] %1").arg(existente->xmotivo.value_or(QString()))),
          *existente);
    } else if (existente->statusFiscal == StatusDocumentoFiscal::denegado ||
               existente->statusFiscal == StatusDocumentoFiscal::cancelado) {
      // a denied or cancelled number is spent: never signed again
      const bool denegado = existente->statusFiscal == StatusDocumentoFiscal::denegado;
      // A cancellation known from the stored status is answered as ERRO_VALIDACAO, while one
      // learned from the authority in consultarAntesDeReenviar is answered as CANCELADA. Code that
      // reacts to cancelled documents has to expect both.
      return fdsComDocumento(
          fdsResultado(denegado ? QStringLiteral("DENEGADA") : QStringLiteral("ERRO_VALIDACAO"),
                       denegado ? QStringLiteral("SEFAZ denegou o uso da %1 nº %2: [%3] %4")
                                      .arg(m.rotulo)
                                      .arg(existente->numero)
                                      .arg(existente->cstat.value_or(QString()), existente->xmotivo.value_or(QString()))
                                : QStringLiteral("A %1 nº %2 desta venda está cancelada; o número não pode ser "
                                                 "emitido novamente.")
                                      .arg(m.rotulo)
                                      .arg(existente->numero)),
          *existente);
    } else if (!existente->itens.isEmpty() && !existente->pagamentos.isEmpty() &&
               existente->statusFiscal != StatusDocumentoFiscal::erroConfiguracao && m.reaproveitavel(*existente)) {
      // A failed signing stores erroConfiguracao, which keeps the document out of this branch. The
      // next attempt therefore rebuilds it from the sale, and corrections made in the meantime are
      // picked up, instead of the same contents being signed again.
      Log::info(QStringLiteral("%1 Reaproveitando documento fiscal existente nº %2").arg(tag).arg(existente->numero));
      doc = *existente;
      // Repairs a key whose check digit is wrong. The first 43 digits determine the last one: if
      // they give 7 and the stored key ends in 3, the 3 becomes 7. The stored XML is dropped
      // because it was made with the old key. A key shorter than 43 digits is left as it is, since
      // there is no complete base to compute from.
      if (!FiscalChaveAcessoHelper::validarChaveAcesso(doc.chaveAcesso) && doc.chaveAcesso.size() >= 43) {
        const QString base = doc.chaveAcesso.left(43);
        FiscalDocumentoAlteracoes a;
        a.chaveAcesso = base + QString::number(FiscalChaveAcessoHelper::calcularDigitoVerificador(base));
        a.limparXmlEnvio = true;
        doc = documentos.salvarDocumento(doc.copyWith(a));
      }
      // A rejected XML must not be sent again unchanged, so a new one is made under the same
      // number. The XML is cleared only in this copy; the stored document changes when the signing
      // saves it.
      if (doc.statusFiscal == StatusDocumentoFiscal::rejeitado) {
        FiscalDocumentoAlteracoes a;
        a.limparXmlEnvio = true;
        doc = doc.copyWith(a);
      }
    } else {
      Log::info(QStringLiteral("%1 Reconstruindo o documento fiscal existente nº %2 a partir da venda...")
                    .arg(tag)
                    .arg(existente->numero));
      doc = m.reconstruir(*existente);
      linhasGravadas = false;  // rebuilt from the sale, not saved
    }
  } catch (const std::exception& falha) {
    // another terminal stored this sale's document first: nothing was taken, nothing is sent
    if (const auto* e = dynamic_cast<const AppException*>(&falha);
        e && e->codigo() == QLatin1String(kCodigoDocumentoDeOutroTerminal)) {
      Log::warn(tag + QLatin1Char(' ') + e->mensagem());
      // Read again because the other terminal stored its document after the first lookup. If that
      // one is authorised already, the user gets its authorisation; otherwise the answer is
      // PROCESSAMENTO, with the document attached when it can be found.
      const auto atual = m.localizar();
      if (atual && atual->statusFiscal == StatusDocumentoFiscal::autorizado) return fdsJaAutorizada(m.rotulo, *atual);
      auto r = fdsResultado(QStringLiteral("PROCESSAMENTO"), e->mensagem());
      return atual ? fdsComDocumento(r, *atual) : r;
    }
    const QString texto = describeException(std::current_exception());
    Log::warn(tag + QStringLiteral("[ERRO] Falha na preparação/validação pré-SEFAZ: ") + texto);
    // the document's own validation already left its audit row; any other local refusal leaves one here
    if (!texto.startsWith(QString::fromUtf8(kPrefixoErrosValidacao))) {
      FiscalAuditOptions o;
      o.entidadeTipo = QStringLiteral("venda");
      o.entidadeId = venda.id;
      FiscalAuditService::instance().registrar(QStringLiteral("DOCUMENTO_FISCAL"),
                                               QStringLiteral("%1 da venda nº %2 não emitida (conferência local): %3")
                                                   .arg(m.rotulo, venda.numeroVenda, texto),
                                               empresa->id, QStringLiteral("VALIDACAO_PRE_SEFAZ"),
                                               QStringLiteral("ERRO_VALIDACAO"), o);
    }
    // Only the document found at the start is attached. The variable doc may still be blank here,
    // because the failure can come from the very call that was to fill it.
    auto r = fdsResultado(QStringLiteral("ERRO_VALIDACAO"), texto);
    return existente ? fdsComDocumento(r, *existente) : r;
  }

  // Another terminal on this server (its pending queue, its fiscal desk) may be sending this very
  // document: the server decides who does, from the signature to the authority's answer.
  const ReservaDocumentoFiscal reserva(documentos, doc.id, ReservaDocumentoFiscal::Acao::emissao);
  if (!reserva.obtida()) {
    // The copy in doc was read before the reservation was tried. A new read shows whether the
    // terminal holding it has finished in the meantime, so an authorised document is reported as
    // AUTORIZADA and not as still in progress.
    const auto atual = documentos.obterPorId(doc.id);
    if (atual && atual->statusFiscal == StatusDocumentoFiscal::autorizado) return fdsJaAutorizada(m.rotulo, *atual);
    return fdsComDocumento(fdsResultado(QStringLiteral("PROCESSAMENTO"), reserva.mensagemRecusa()),
                           atual.value_or(doc));
  }

  // the XML
  QString xml;
  // A stored XML is sent byte for byte, so the key and signature the authority may already know
  // stay the same. A new document, a rejected one or one whose XML was cleared above has to be
  // signed first.
  const bool reaproveitado = doc.xmlEnvio && !doc.xmlEnvio->isEmpty() &&
                             doc.statusFiscal != StatusDocumentoFiscal::rejeitado &&
                             doc.statusFiscal != StatusDocumentoFiscal::cancelado;
  if (reaproveitado) {
    xml = *doc.xmlEnvio;
  } else {
    // Both steps are announced before the call because gerarEAssinarXml builds and signs in one go
    // and reports no progress of its own.
    progresso(2, QStringLiteral("Gerando XML da %1...").arg(m.rotulo));
    progresso(3, QStringLiteral("Assinando com certificado digital A1..."));
    try {
      const DocumentoAssinado a = gerarEAssinarXml(doc, linhasGravadas);
      doc = a.documentoAtualizado;
      xml = a.xmlAssinado;
    } catch (const std::exception&) {
      // the number is taken: the document stays where the sale's history offers to correct and
      // resend it (and the voiding screen finds its reserved number), never a silent draft
      const std::exception_ptr erro = std::current_exception();
      bool schema = false;
      // The exception is thrown again only to learn its type. The pointer kept in erro still gives
      // the text afterwards, and a layout failure can be told apart from every other one.
      try {
        std::rethrow_exception(erro);
      } catch (const FiscalXsdException&) {
        schema = true;
      } catch (...) {
      }
      const QString texto = describeException(erro);
      const QString mensagem = schema
                                   ? QStringLiteral(
                                         "O XML da %1 nº %2 foi recusado pela conferência do layout neste computador "
                                         "(nada foi enviado à SEFAZ): %3")
                                         .arg(m.rotulo)
                                         .arg(doc.numero)
                                         .arg(texto.left(600))
                                   : QStringLiteral("Falha na assinatura digital do XML: ") + texto;
      // A failure to store the status is only logged; if it were thrown, it would hide the signing
      // error the user has to see. The stored text is the whole message cut to 500 characters,
      // while the layout message shown may carry up to 600 characters of the error alone.
      try {
        documentos.atualizarStatus(doc.id, StatusDocumentoFiscal::erroConfiguracao, std::nullopt, mensagem.left(500));
      } catch (const std::exception& e) {
        Log::warn(tag + QStringLiteral(" Estado do documento não gravado: ") + QString::fromUtf8(e.what()));
      }
      // ERRO_ASSINATURA covers everything that is not a layout failure, so it also appears when
      // gerarEAssinarXml finds no company, no certificate or no items. The document is read back
      // so that the result shows the status just stored.
      return fdsComDocumento(
          fdsResultado(schema ? QStringLiteral("ERRO_VALIDACAO") : QStringLiteral("ERRO_ASSINATURA"), mensagem),
          documentos.obterPorId(doc.id).value_or(doc));
    }
  }

  // the contingency of the model: offline for the NFC-e, the state's SVC for the NF-e
  const auto contingencia = [&](const EmpresaCertificadoDigitalModel& certificado, const QString& motivo) {
    // Captures doc by reference and runs only after the signing, so the contingency works on the
    // signed and saved document, not on the one first located.
    return m.contingenciaOffline ? emitirEmContingenciaOffline(doc, *empresa, config, motivo)
                                 : _transmitirViaSvcNfe55(certificado, doc, *empresa, config, motivo);
  };

  // transmission
  try {
    // Uses the terminal recorded in the document, as the signing does, so that both steps ask for
    // the same certificate.
    const auto certificado = certificadoDaEmissao(empresa->id, doc.terminalId);
    if (!certificado)
      return fdsComDocumento(
          fdsResultado(QStringLiteral("ERRO_VALIDACAO"),
                       QStringLiteral("Certificado digital não encontrado para transmissão. Configure "
                                      "o Certificado A1 nas Configurações Fiscais.")),
          doc);
    if ((config.*m.contingenciaManual)()) {
      Log::info(tag + QStringLiteral(" Operando em contingência conforme configuração ativa da empresa."));
      return contingencia(*certificado, m.motivoContingenciaManual);
    }
    // a signed document from an earlier run may already be at the authority: ask first
    if (reaproveitado && fdsPodeEstarNaSefaz(doc.statusFiscal))
      if (auto resolvido = consultarAntesDeReenviar(*certificado, doc, *empresa, config, m.rotulo)) return *resolvido;
    progresso(4, QStringLiteral("Transmitindo documento para SEFAZ..."));
    progresso(5, QStringLiteral("Aguardando autorização da SEFAZ..."));
    const RetornoTransmissaoFiscal t = transmissao().autorizarDocumentoFiscal(*certificado, doc, *empresa, config, xml);
    // Chooses the document for the result in order of trust: the one the transport returned, then
    // the stored row, then a copy of doc with the answer written in. The last one exists only in
    // memory; it gets protocol, date and authorised XML only for an authorisation, with the
    // current time when the answer brings no date.
    auto documentoDoRetorno = [&](StatusDocumentoFiscal status) {
      if (t.documento) return *t.documento;
      if (auto d = documentos.obterPorId(doc.id)) return *d;
      FiscalDocumentoAlteracoes a;
      a.statusFiscal = status;
      a.cstat = t.cStat;
      a.xmotivo = t.xMotivo;
      if (status == StatusDocumentoFiscal::autorizado) {
        a.protocoloAutorizacao = t.protocolo;
        a.dataAutorizacao = t.dataAutorizacao.value_or(QDateTime::currentDateTime());
        a.xmlAutorizado = t.xmlAutorizado;
      }
      return doc.copyWith(a);
    };
    auto comOrigem = [&](ResultadoEmissaoDocumentoFiscal r) {
      r.autorizador = t.autorizador;
      r.endpointUsado = t.endpointUsado;
      return r;
    };
    if (t.sucesso) {
      auto r =
          comOrigem(fdsComDocumento(fdsResultado(QStringLiteral("AUTORIZADA"),
                                                 QStringLiteral("%1 autorizada pela SEFAZ com sucesso! Protocolo: %2")
                                                     .arg(m.rotulo, t.protocolo.value_or(QString()))),
                                    documentoDoRetorno(StatusDocumentoFiscal::autorizado)));
      r.sucesso = r.autorizado = true;
      r.protocolo = t.protocolo;
      r.xmlAutorizado = t.xmlAutorizado;
      return r;
    }
    // An undecided answer is no rejection. For example, cStat 105 tells the user that the batch is
    // being processed, while 999 with this status tells them that no answer came within the limit
    // and sets semResposta.
    if (t.status == StatusDocumentoFiscal::processamentoIndeterminado) {
      // only 103/105 (or 204) come from the authority; anything else is no answer within the limit
      const bool respondeu =
          t.cStat == QLatin1String("103") || t.cStat == QLatin1String("105") || t.cStat == QLatin1String("204");
      auto r = comOrigem(fdsComDocumento(
          fdsResultado(QStringLiteral("PROCESSAMENTO_INDETERMINADO"),
                       respondeu ? QStringLiteral("Lote recebido pela SEFAZ e em processamento. O sistema sincronizará "
                                                  "o resultado automaticamente.")
                                 : textoSemRespostaSefaz(m.rotulo)),
          documentoDoRetorno(StatusDocumentoFiscal::processamentoIndeterminado)));
      r.semResposta = !respondeu;
      // Marks the emission as accepted for follow-up, not as authorised: autorizado and protocolo
      // are left unset. Callers that need an authorised document must test autorizado, not
      // sucesso.
      r.sucesso = true;
      FiscalQueueService::instance().recarregarPendencias();
      return r;
    }
    // The transport's status decides, not the cStat. Once denegado is stored, the next attempt for
    // the sale stops at the check for spent numbers above.
    if (t.status == StatusDocumentoFiscal::denegado) {
      return comOrigem(fdsComDocumento(
          fdsResultado(QStringLiteral("DENEGADA"),
                       QStringLiteral("SEFAZ denegou o uso da %1: [%2] %3").arg(m.rotulo, t.cStat, t.xMotivo)),
          documentoDoRetorno(StatusDocumentoFiscal::denegado)));
    }
    // no status from the authority, or an authoriser that said it cannot serve (paused)
    if (t.cStat == QLatin1String("999") || t.status == StatusDocumentoFiscal::erroComunicacao) {
      // Prefers the technical error because the classification below works on this text; without
      // one, the authority's reason is used.
      const QString falha = t.erroTecnico && !t.erroTecnico->isEmpty() ? *t.erroTecnico : t.xMotivo;
      const AnaliseFalhaTransmissao analise =
          transmissao().classificar(nullptr, falha, numeroModelo, empresa->uf, t.cStat);
      // offline: as the analysis or the transport says; SVC: also when the authoriser said it is paused
      const bool elegivel = m.contingenciaOffline ? analise.permiteContingenciaOffline || t.elegivelContingencia
                                                  : analise.permiteContingenciaSvc || t.cStat != QLatin1String("999");
      // For the NFC-e either the analysis or the transport may allow contingency. For the NF-e a
      // cStat of 999 needs the analysis to allow the SVC, while a status of erroComunicacao with
      // cStat 108 qualifies by itself, because the authoriser did answer and said it cannot serve.
      if (elegivel) {
        Log::info(QStringLiteral("%1 Falha elegível para contingência (%2).").arg(tag, falha));
        return contingencia(*certificado, m.contingenciaOffline ? kMotivoSemComunicacao : falha);
      }
      // The emission ends without contingency. The result carries the signed document, which keeps
      // its number and XML for another attempt.
      Log::warn(QStringLiteral("%1 Falha NÃO elegível para contingência (%2). Emissão interrompida.").arg(tag, falha));
      return comOrigem(fdsComDocumento(
          fdsResultado(QStringLiteral("ERRO_COMUNICACAO"),
                       QStringLiteral("Falha na transmissão da %1 (%2): %3").arg(m.rotulo, falha, t.xMotivo)),
          doc));
    }
    // What remains is a refusal of the contents. The number stays with the document, so after a
    // correction the next attempt signs a new XML under it, except for code 539, which is stopped
    // earlier.
    return comOrigem(
        fdsComDocumento(fdsResultado(QStringLiteral("REJEITADA"),
                                     QStringLiteral("SEFAZ rejeitou o documento: [%1] %2").arg(t.cStat, t.xMotivo)),
                        documentoDoRetorno(StatusDocumentoFiscal::rejeitado)));
  } catch (const std::exception&) {
    const std::exception_ptr erro = std::current_exception();
    const QString texto = describeException(erro);
    Log::warn(tag + QStringLiteral("[ERRO] Erro de comunicação/rede com a SEFAZ: ") + texto);
    // The exception itself is passed with its text, and no cStat, since no answer was received.
    // The port then decides from the kind of failure whether contingency is allowed.
    const AnaliseFalhaTransmissao analise =
        transmissao().classificar(erro, texto, numeroModelo, empresa->uf, std::nullopt);
    // Permission from the analysis is not enough: emitirEmContingenciaOffline still checks the
    // company's own setting and answers ERRO_COMUNICACAO when offline issue is switched off.
    if (m.contingenciaOffline && analise.permiteContingenciaOffline)
      return emitirEmContingenciaOffline(doc, *empresa, config, kMotivoSemComunicacao);
    if (!m.contingenciaOffline && analise.permiteContingenciaSvc) {
      // An exception thrown inside this handler is not caught by the try it belongs to, so the SVC
      // attempt needs its own. Without it, a second network failure would leave the method as an
      // exception and not as a result.
      try {
        // Asked for again because the certificate found earlier went out of scope with the try
        // block. If none is found now, control falls through to the communication error below.
        if (const auto certificado = certificadoDaEmissao(empresa->id, doc.terminalId))
          return _transmitirViaSvcNfe55(*certificado, doc, *empresa, config, analise.mensagemTecnica);
      } catch (const std::exception&) {
        return fdsComDocumento(fdsResultado(QStringLiteral("ERRO_COMUNICACAO"),
                                            m.prefixoErroRede + describeException(std::current_exception())),
                               doc);
      }
    }
    return fdsComDocumento(fdsResultado(QStringLiteral("ERRO_COMUNICACAO"), m.prefixoErroRede + texto), doc);
  }
}

// Asks the authority about a key before it is sent again. An empty result means that the caller
// may transmit; any other result ends the emission with what was learned. An exception from the
// query is not handled here and goes to the transmission handler of executarEmissao, so the
// document is not resent blindly.
std::optional<ResultadoEmissaoDocumentoFiscal> FiscalDocumentService::consultarAntesDeReenviar(
    const EmpresaCertificadoDigitalModel& certificado, const FiscalDocumentoModel& doc, const EmpresaModel& empresa,
    const EmpresaFiscalConfigModel& config, const QString& rotulo) {
  Log::info(QStringLiteral("[FISCAL][%1] Consultando a situação da chave %2 antes de reenviar...")
                .arg(rotulo, doc.chaveAcesso));
  const RetornoConsultaFiscal c =
      transmissao().consultarSituacaoNfe(certificado, doc.chaveAcesso, empresa, config, doc.modelo);
  const FiscalDocumentoRepository documentos = fdsDocumentos();
  const DesfechoConsultaPrevia desfecho = registrarConsultaPrevia(documentos, doc, c);
  // Read after registrarConsultaPrevia so that what it stored shows up in the result; the given
  // copy is used only when the row cannot be found.
  const FiscalDocumentoModel atual = documentos.obterPorId(doc.id).value_or(doc);
  switch (desfecho) {
    case DesfechoConsultaPrevia::nenhum:
      return std::nullopt;
    case DesfechoConsultaPrevia::autorizado: {
      auto r = fdsComDocumento(fdsResultado(QStringLiteral("AUTORIZADA"),
                                            QStringLiteral("%1 autorizada pela SEFAZ com sucesso! Protocolo: %2")
                                                .arg(rotulo, c.protocolo.value_or(QString()))),
                               atual);
      r.sucesso = r.autorizado = true;
      r.protocolo = c.protocolo;
      r.xmlAutorizado = atual.xmlAutorizado;
      // Any emission type other than "1" counts as contingency. An NFC-e issued offline with type
      // "9" and found authorised here is reported as both authorised and in contingency.
      r.emContingencia = doc.tipoEmissao != QLatin1String("1");
      return r;
    }
    case DesfechoConsultaPrevia::cancelado:
      // never sent again: the authority holds the key as cancelled
      return fdsComDocumento(
          fdsResultado(QStringLiteral("CANCELADA"),
                       QStringLiteral("A %1 nº %2 consta como CANCELADA na SEFAZ: [%3] %4. O número não pode ser "
                                      "emitido novamente.")
                           .arg(rotulo)
                           .arg(doc.numero)
                           .arg(c.cStat, c.xMotivo)),
          atual);
    case DesfechoConsultaPrevia::denegado:
      return fdsComDocumento(
          fdsResultado(QStringLiteral("DENEGADA"),
                       QStringLiteral("SEFAZ denegou o uso da %1: [%2] %3").arg(rotulo, c.cStat, c.xMotivo)),
          atual);
    // Neither outcome settles the document, so it must not be sent again now. As with an undecided
    // transmission, sucesso is set without autorizado and the queue is told to reload its pending
    // work.
    case DesfechoConsultaPrevia::semProtocolo:
    case DesfechoConsultaPrevia::emProcessamento: {
      auto r = fdsComDocumento(
          fdsResultado(QStringLiteral("PROCESSAMENTO_INDETERMINADO"),
                       QStringLiteral("Lote recebido pela SEFAZ e em processamento. O sistema sincronizará o resultado "
                                      "automaticamente.")),
          atual);
      r.sucesso = true;
      FiscalQueueService::instance().recarregarPendencias();
      return r;
    }
  }
  // Reached only if no case matched. The switch has no default, which lets the compiler point out
  // an outcome added to the enum but not handled here; such a value would otherwise allow the
  // resend.
  return std::nullopt;
}

// ---- XML and signature ------------------------------------------------------------------

DocumentoAssinado FiscalDocumentService::gerarEAssinarXml(const FiscalDocumentoModel& documentoDado) {
  // Assumes the lines are not stored as they stand, so the whole document is saved and not just
  // its header. The offline contingency uses this form.
  return gerarEAssinarXml(documentoDado, false);
}

// Builds, signs, checks and saves, in that order, and throws on the first failure. Since the save
// comes last, a document that fails on the way is not written by this method; executarEmissao
// records the error status. Pass linhasGravadas as true only when the items in the database are
// those of the given document, because the items are not written then.
DocumentoAssinado FiscalDocumentService::gerarEAssinarXml(const FiscalDocumentoModel& documentoDado,
                                                          bool linhasGravadas) {
  if (documentoDado.itens.isEmpty())
    throw FiscalException(
        QStringLiteral("O documento fiscal nº %1 não possui itens de produto. O schema SEFAZ 4.00 requer ao menos um "
                       "elemento <det>. Use \"Refatorar XML\" na tela de Documentos Fiscais para reconstruir o "
                       "documento a partir da venda original.")
            .arg(documentoDado.numero));
  auto db = DatabaseHelper::instance().database();
  const auto empresa = EmpresaRepository(db).getPorId(documentoDado.empresaId);
  if (!empresa) throw FiscalException(QStringLiteral("Empresa não encontrada."));
  const EmpresaFiscalConfigModel config = configuracaoDaEmissao(db, empresa->id);
  const auto certificado = certificadoDaEmissao(empresa->id, documentoDado.terminalId);
  if (!certificado) throw FiscalException(QStringLiteral("Certificado digital não configurado."));

  const bool nfce = documentoDado.modelo == QLatin1String("65");
  const TipoDocumentoFiscalXml tipo = nfce ? TipoDocumentoFiscalXml::nfce65 : TipoDocumentoFiscalXml::nfe55;
  FiscalDocumentoModel doc = documentoDado;
  // The digest belongs to a single signature. An old value is dropped before the new XML is built,
  // so that it cannot be saved beside a signature it does not match.
  doc.digestValue.reset();
  // UTF-8 from the builder to the validator: a 990-item note is about a megabyte of text
  const QByteArray xml = FiscalXmlBuilder::instance().construirXmlUtf8(doc, *empresa, config);
  // One check, after signing: it runs the same structure rules before the schema, and the signature
  // changes nothing outside itself; checking before as well read the whole document twice. The
  // digest comes from the signing itself, not from reading the signed text again.
  QString digest;
  QByteArray assinado =
      FiscalSignerService::instance().assinarDocumentoNfeUtf8(*certificado, doc.chaveAcesso, xml, &digest);
  if (nfce && doc.emitidaOffline() && !digest.isEmpty()) {
    // the offline QR code carries the signature's digest; the signature covers infNFe alone, so
    // the QR code (in infNFeSupl, outside it) is written in after the one signature
    doc.digestValue = digest;
    const NfceQrCodeService& qr = NfceQrCodeService::instance();
    const QString qrCode = qr.gerarQrCode(ambienteFiscalFromString(doc.ambiente), doc.chaveAcesso,
                                          config.cscNfce.value_or(QString()), config.cscIdToken.value_or(QString()),
                                          doc.dataEmissao, doc.valorTotalCentavos, empresa->uf, true, digest);
    // The search runs on the UTF-8 bytes, so the positions can be used directly for the
    // replacement. The closing tag is looked for from the opening one onwards, and a missing one
    // stops the emission with a layout error.
    const qsizetype inicio = assinado.indexOf("<qrCode>");
    const qsizetype fim = assinado.indexOf("</qrCode>", inicio);
    if (inicio < 0 || fim < 0) throw FiscalXsdException(QStringLiteral("XML da NFC-e sem o QR Code."));
    QString escapado = qrCode;
    // Ampersands must be escaped first. In the opposite order, the ampersand brought in by an
    // escaped less-than sign would be escaped a second time and the QR text would be wrong.
    escapado.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
    // The number 8 is the length of the opening tag. With the tag at byte 100 and the closing one
    // at byte 150, the old content starts at 108 and is 150 - 100 - 8 = 42 bytes long; both tags
    // stay in place.
    assinado.replace(inicio + 8, fim - inicio - 8, escapado.toUtf8());
  }
  // Comes after the QR code is written in, so the bytes checked are the very ones that are saved
  // and sent.
  const XsdValidationResult depois = XsdValidator::instance().validarUtf8(assinado, tipo);
  if (!depois.valido)
    throw FiscalXsdException(QStringLiteral("XML pós-assinatura reprovado na validação estrutural XSD: ") +
                             depois.erros.join(QStringLiteral("; ")));

  const QString textoAssinado = QString::fromUtf8(assinado);
  FiscalDocumentoAlteracoes a;
  // The status saved here tells a later run what it has found: assinado for a document that may
  // have been sent, contingencia for one issued offline.
  a.statusFiscal = doc.emitidaOffline() ? StatusDocumentoFiscal::contingencia : StatusDocumentoFiscal::assinado;
  a.xmlEnvio = textoAssinado;
  if (nfce) {
    const AmbienteFiscal ambiente = ambienteFiscalFromString(doc.ambiente);
    const NfceQrCodeService& qr = NfceQrCodeService::instance();
    // An address already stored in the document is kept; only when it is missing is it looked up
    // by environment and state.
    const QString urlConsulta = doc.urlConsultaChave && !doc.urlConsultaChave->isEmpty()
                                    ? *doc.urlConsultaChave
                                    : qr.obterUrlConsultaPorChave(ambiente, empresa->uf);
    a.urlConsultaChave = urlConsulta;
    // Saved for every NFC-e, online or offline. For an offline one the arguments are the same as
    // those used for the code written into the XML, so the stored address and the signed file
    // agree; change both calls together.
    a.qrcodeUrl =
        qr.gerarQrCode(ambiente, doc.chaveAcesso, config.cscNfce.value_or(QString()),
                       config.cscIdToken.value_or(QString()), doc.dataEmissao, doc.valorTotalCentavos, empresa->uf,
                       doc.emitidaOffline(), digest.isEmpty() ? std::nullopt : std::optional<QString>(digest));
  }
  FiscalDocumentoModel atualizado = doc.copyWith(a);
  // Without a digest the field stays unset, as cleared above, and no empty text is stored in its
  // place.
  if (!digest.isEmpty()) atualizado.digestValue = digest;
  // a 990-item note's lines written again would cost more than its signature
  atualizado =
      linhasGravadas ? fdsDocumentos().salvarCabecalho(atualizado) : fdsDocumentos().salvarDocumento(atualizado);
  return {atualizado, textoAssinado};
}

// ---- offline contingency ----------------------------------------------------------------

ResultadoEmissaoDocumentoFiscal FiscalDocumentService::emitirEmContingenciaOffline(
    const FiscalDocumentoModel& documento, const EmpresaModel& empresa, const EmpresaFiscalConfigModel& config,
    const QString& motivo) {
  // The offline form exists only for model 65. The refusal hands the document back unchanged, so
  // its key and status stay as they were.
  if (documento.modelo != QLatin1String("65"))
    return fdsComDocumento(
        fdsResultado(QStringLiteral("ERRO_COMUNICACAO"),
                     QStringLiteral("Falha de comunicação com a SEFAZ. NF-e modelo 55 não permite contingência offline "
                                    "NFC-e.")),
        documento);
  if (!config.usarContingenciaNfce)
    return fdsComDocumento(fdsResultado(QStringLiteral("ERRO_COMUNICACAO"),
                                        QStringLiteral("Falha de comunicação com a SEFAZ e Contingência Offline está "
                                                       "desabilitada nas configurações da filial.")),
                           documento);
  // sucesso is set although nothing was authorised: the sale can be concluded with this document
  // while its transmission is still due. autorizado stays unset, which is how callers tell the two
  // cases apart.
  auto contingencia = [](const FiscalDocumentoModel& d) {
    auto r = fdsComDocumento(fdsResultado(QStringLiteral("CONTINGENCIA"),
                                          QStringLiteral("Comunicação indisponível. NFC-e emitida em CONTINGÊNCIA "
                                                         "OFFLINE.")),
                             d);
    r.sucesso = true;
    r.emContingencia = true;
    return r;
  };
  // already issued offline (its DANFE may be printed): it keeps its key and waits in the queue
  if (documento.tipoEmissao == QLatin1String("9") && documento.xmlEnvio && !documento.xmlEnvio->isEmpty()) {
    // Signing again would give the document another date of entry and another signature than the
    // printed copy. A repeated request therefore only reloads the queue and reports the same
    // contingency.
    FiscalQueueService::instance().recarregarPendencias();
    return contingencia(documento);
  }
  Log::info(QStringLiteral("[FISCAL][CONTINGENCIA] Gerando NFC-e nº %1 em CONTINGÊNCIA OFFLINE (tpEmis = 9)...")
                .arg(documento.numero));
  // Taken once, so the time in the signed document and the one given to marcarComoContingencia are
  // the same.
  const QDateTime entrada = QDateTime::currentDateTime();
  try {
    FiscalDocumentoAlteracoes a;
    // The emission type is one of the digits of the access key, so moving from type 1 to type 9
    // requires a new key with a new check digit. Number, series and issue date stay the same;
    // changing the type alone would leave the key contradicting the XML.
    a.tipoEmissao = QStringLiteral("9");
    a.chaveAcesso = FiscalChaveAcessoHelper::gerarChaveAcesso(empresa.cnpj, empresa.codigoUfIbge, documento.dataEmissao,
                                                              QStringLiteral("65"), documento.numero, documento.serie,
                                                              QStringLiteral("9"));
    a.statusFiscal = StatusDocumentoFiscal::contingencia;
    a.dataEntradaContingencia = entrada;
    a.motivoContingencia = motivo;
    // the signing saved the document with its contingency data
    const DocumentoAssinado assinado = gerarEAssinarXml(documento.copyWith(a));
    const FiscalDocumentoRepository documentos = fdsDocumentos();
    const FiscalDocumentoModel& salvo = assinado.documentoAtualizado;
    // Runs only after signing has succeeded, since it needs the signed XML. If the signing throws,
    // this is not reached and the caller gets ERRO_COMUNICACAO.
    documentos.marcarComoContingencia(entrada, salvo.id, motivo, assinado.xmlAssinado);
    FiscalQueueService::instance().recarregarPendencias();
    // Read back so the result shows the document as stored after the contingency was recorded; the
    // signed copy serves when the row is not found.
    return contingencia(documentos.obterPorId(salvo.id).value_or(salvo));
  } catch (const std::exception&) {
    const QString texto = describeException(std::current_exception());
    Log::warn(QStringLiteral("[FISCAL][CONTINGENCIA][ERRO] Falha ao gravar contingência offline: ") + texto);
    return fdsComDocumento(fdsResultado(QStringLiteral("ERRO_COMUNICACAO"),
                                        QStringLiteral("Falha ao processar contingência offline: ") + texto),
                           documento);
  }
}
