/*
 * Condenses a sale's fiscal documents into one summary and issues its NFC-e afterwards.
 * obterResumoFiscal sorts the documents into roles, picks the one that stands for the sale and
 * derives the permissions and the blocking text from it. emitirNfce does not rely on that summary:
 * it checks the access right, reads the documents again for the duplicate guard, runs the emission
 * and then has registrarDesfechoFiscalNaVenda bring the sale's fiscal columns into line. The
 * repositories and the emission service can be supplied by the caller.
 */
#include "services/fiscal/venda_fiscal_service.h"

#include "services/auth/guarda_de_acesso.h"

#include "models/venda_model.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/venda_repository.h"
#include "services/vendas/vendas_repositorio.h"

namespace {

using S = StatusDocumentoFiscal;

// States whose outcome is still open. While the principal document is in one of them, the summary
// counts the sale as being processed and offers no new emission.
bool vfEmTransito(S s) {
  return s == S::emPreparacao || s == S::validando || s == S::aguardandoEnvio || s == S::transmitindo ||
         s == S::pendenteConsulta;
}

// The sale's fiscal text after an NFC-e attempt that produced no document: a local refusal
// (data or settings to correct) or a failure to reach the emission; empty when none is owed.
QString vfEstadoSemDocumento(const QString& codigo) {
  if (codigo == QLatin1String("ERRO_VALIDACAO") || codigo == QLatin1String("ERRO_ASSINATURA"))
    return StatusDocumentoFiscalTexto::armazenado(S::erroConfiguracao);
  if (codigo == QLatin1String("ERRO_COMUNICACAO")) return StatusDocumentoFiscalTexto::armazenado(S::erroComunicacao);
  return {};
}

// The raw text is compared as well as the parsed state, so a sale stored as "NAO_FISCAL" never
// counts as owing an NFC-e, whatever state the parser gives for that text.
bool vfNfceNaoEmitida(const VendaModel& venda) {
  const S s = StatusDocumentoFiscalTexto::fromString(venda.statusFiscal);
  return venda.statusFiscal != QLatin1String("NAO_FISCAL") && (s == S::erroConfiguracao || s == S::erroComunicacao);
}

}  // namespace

// The order of the tests is the precedence, and the first that holds gives the label. A sale with
// an authorised NF-e and an NFC-e in contingency reads "NF-e autorizada", because the authorised
// documents are tested before the contingency.
QString VendaFiscalSummary::headerKpiLabel() const {
  if (emProcessamento)
    return modeloPrincipal == QStringLiteral("55") ? QStringLiteral("NF-e processando")
                                                   : QStringLiteral("NFC-e processando");
  if (temNfceAutorizada)
    return temNfeAutorizada ? QStringLiteral("NFC-e + NF-e vinculada") : QStringLiteral("NFC-e autorizada");
  if (temNfeAutorizada) return QStringLiteral("NF-e autorizada");
  if (emContingencia) return QStringLiteral("Contingência offline");
  if (cancelado) return QStringLiteral("Cancelada");
  if (rejeitado)
    return modeloPrincipal == QStringLiteral("55") ? QStringLiteral("NF-e rejeitada")
                                                   : QStringLiteral("NFC-e rejeitada");
  if (nfceNaoEmitida) return QStringLiteral("NFC-e pendente (não emitida)");
  // Past this point there is a principal document in a state that has no label of its own above,
  // such as a denial, and its own status text is shown.
  if (!possuiDocumentos || !documentoPrincipal) return QStringLiteral("Sem documento fiscal");
  return (documentoPrincipal->modelo == QStringLiteral("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e")) +
         QStringLiteral(" ") + StatusDocumentoFiscalTexto::rotulo(documentoPrincipal->statusFiscal);
}

VendaFiscalService& VendaFiscalService::instance() {
  static VendaFiscalService service{Dependencias{}};
  return service;
}

// Missing repositories are filled in here, so the methods use both without a null test. The
// emission pointer may stay null: emissao() resolves it at each use. When given, it is not owned
// and must outlive this service.
VendaFiscalService::VendaFiscalService(Dependencias d) : deps_(std::move(d)) {
  if (!deps_.documentos) deps_.documentos = std::make_shared<FiscalDocumentoRepository>();
  if (!deps_.vendas) deps_.vendas = std::make_shared<VendaRepository>(novoVendaRepository());
}

VendaFiscalService::~VendaFiscalService() = default;

FiscalDocumentService& VendaFiscalService::emissao() const {
  return deps_.emissao ? *deps_.emissao : FiscalDocumentService::instance();
}

VendaFiscalSummary VendaFiscalService::obterResumoFiscal(const VendaModel& venda) const {
  VendaFiscalSummary r;
  r.documentos = deps_.documentos->obterTodosPorVenda(venda);
  r.quantidadeDocumentos = static_cast<int>(r.documentos.size());
  r.possuiDocumentos = !r.documentos.isEmpty();

  // These roles point into r.documentos, so the list must not change until the chosen ones are
  // copied into the summary below.
  const FiscalDocumentoModel* nfceAutorizada = nullptr;
  const FiscalDocumentoModel* nfceContingencia = nullptr;
  const FiscalDocumentoModel* nfeAutorizada = nullptr;
  const FiscalDocumentoModel* rejeitadoDoc = nullptr;
  const FiscalDocumentoModel* canceladoDoc = nullptr;
  const FiscalDocumentoModel* pendente = nullptr;
  const FiscalDocumentoModel* derivada = nullptr;
  auto primeiro = [](const FiscalDocumentoModel*& papel, const FiscalDocumentoModel& d) {
    // The first document found keeps the role, so the repository's order decides between several
    // of a kind: of two rejected ones, the earlier in the list is taken.
    if (!papel) papel = &d;
  };
  for (const FiscalDocumentoModel& d : r.documentos) {
    const S s = d.statusFiscal;
    if (d.modelo == QStringLiteral("65")) {
      // The order of these branches matters. An NFC-e of emission type "9" takes the contingency
      // role before its rejection is looked at, so a rejected offline NFC-e still counts as
      // contingency and holds back another document.
      if (s == S::autorizado)
        primeiro(nfceAutorizada, d);
      else if (s == S::contingencia || d.tipoEmissao == QStringLiteral("9"))
        primeiro(nfceContingencia, d);
      else if (s == S::rejeitado)
        primeiro(rejeitadoDoc, d);
      else if (s == S::cancelado)
        primeiro(canceladoDoc, d);
      else if (d.isPendente())
        primeiro(pendente, d);
    } else if (d.modelo == QStringLiteral("55")) {
      // Not part of the chain below: a derived NF-e that is authorised fills both nfeDerivada and
      // nfeAutorizada.
      if (d.isDerivado) primeiro(derivada, d);
      if (s == S::autorizado)
        primeiro(nfeAutorizada, d);
      else if (s == S::rejeitado)
        primeiro(rejeitadoDoc, d);
      else if (s == S::cancelado)
        primeiro(canceladoDoc, d);
      else if (d.isPendente())
        primeiro(pendente, d);
    }
  }
  // What stands for the sale, strongest first, whatever the order of the list. With a rejected
  // NFC-e followed by an authorised NF-e, the NF-e is the principal. A pending document outranks a
  // rejected one, so a retry under way hides the refusal before it. The first of the list serves
  // when no role was filled.
  const FiscalDocumentoModel* principal = nfceAutorizada           ? nfceAutorizada
                                          : nfeAutorizada          ? nfeAutorizada
                                          : nfceContingencia       ? nfceContingencia
                                          : pendente               ? pendente
                                          : rejeitadoDoc           ? rejeitadoDoc
                                          : canceladoDoc           ? canceladoDoc
                                          : r.documentos.isEmpty() ? nullptr
                                                                   : &r.documentos.first();
  if (principal) {
    r.documentoPrincipal = *principal;
    r.modeloPrincipal = principal->modelo;
  }
  if (derivada) r.nfeDerivada = *derivada;

  const bool vendaCancelada = venda.status == StatusVenda::CANCELADA;
  // cancelled, or its cancellation begun: nothing more is issued (the emission refuses it too)
  const std::optional<QString> semEmissao =
      FiscalDocumentService::recusaPelaSituacaoDaVenda(venda.status, QStringLiteral("documento fiscal"));
  // A sale still open or suspended can have neither document issued.
  const bool vendaAberta = venda.status == StatusVenda::EM_ABERTO || venda.status == StatusVenda::SUSPENSA;
  // The emission service is asked by the sale's id besides the principal's state, so an emission
  // under way counts even when the list holds no document for it.
  r.emProcessamento = emissao().isNfceEmProcessamento(venda.id) || emissao().isNfeEmProcessamento(venda.id) ||
                      (principal && vfEmTransito(principal->statusFiscal));
  r.autorizado = principal && principal->statusFiscal == S::autorizado;
  r.rejeitado = principal && principal->statusFiscal == S::rejeitado;
  r.temNfceAutorizada = nfceAutorizada != nullptr;
  r.temNfeAutorizada = nfeAutorizada != nullptr;
  r.emContingencia = (principal && principal->isContingencia()) || nfceContingencia != nullptr;
  r.cancelado = (principal && principal->statusFiscal == S::cancelado) || vendaCancelada;
  // An authorised NF-e bars the NFC-e, but not the other way round. With an authorised NFC-e alone
  // on a finished sale, podeEmitirNfce is false while podeEmitirNfe and exigeNfeVinculada are
  // true: the NF-e may follow, linked to the NFC-e.
  r.podeEmitirNfce = !(semEmissao || vendaAberta || r.temNfceAutorizada || r.temNfeAutorizada || r.emContingencia ||
                       r.emProcessamento);
  // an NF-e while the NFC-e waits in contingency would give one operation two documents
  r.podeEmitirNfe = !(semEmissao || vendaAberta || r.temNfeAutorizada || r.emProcessamento || r.emContingencia);
  r.exigeNfeVinculada = r.temNfceAutorizada;
  // The sale's stored text counts only while there is no document at all; once one exists, its own
  // state speaks.
  r.nfceNaoEmitida = !vendaCancelada && !r.possuiDocumentos && vfNfceNaoEmitida(venda);
  r.podeCorrigirReenviar =
      !semEmissao && !r.emProcessamento &&
      ((principal && (principal->statusFiscal == S::rejeitado || principal->statusFiscal == S::erroConfiguracao ||
                      principal->statusFiscal == S::erroComunicacao)) ||
       r.nfceNaoEmitida);
  // The first reason that holds is the one shown. An authorised NFC-e alone gives no text, since
  // an NF-e may still follow it.
  if (vendaCancelada)
    r.motivoBloqueio = QStringLiteral("Venda cancelada no sistema. Novas emissões fiscais estão bloqueadas.");
  else if (semEmissao)
    r.motivoBloqueio = *semEmissao;
  else if (r.emProcessamento)
    r.motivoBloqueio = QStringLiteral("A emissão do documento fiscal ainda está sendo processada.");
  else if (r.emContingencia)
    r.motivoBloqueio = QStringLiteral(
        "Venda possui NFC-e emitida em contingência offline. Transmita o documento pendente antes de gerar outro.");
  else if (r.temNfceAutorizada && r.temNfeAutorizada)
    r.motivoBloqueio =
        QStringLiteral("Operação já regularizada perante o Fisco com NFC-e e NF-e vinculada autorizadas.");
  return r;
}

std::optional<QString> VendaFiscalService::validarAntiDuplicidadeNfce(const QString& vendaId) const {
  if (emissao().isNfceEmProcessamento(vendaId))
    return QStringLiteral("A emissão da NFC-e já está em andamento. Aguarde a finalização.");
  const QList<FiscalDocumentoModel> docs = deps_.documentos->obterTodosPorVendaId(vendaId);
  // One pass for each reason, so the refusal shown follows the order of the passes and not that of
  // the list: a contingency document listed before an authorised NFC-e still gives the authorised
  // text.
  for (const auto& d : docs)
    if (d.modelo == QStringLiteral("65") && d.statusFiscal == S::autorizado)
      return QStringLiteral("Esta venda possui uma NFC-e autorizada pela SEFAZ.");
  for (const auto& d : docs)
    if (d.modelo == QStringLiteral("55") && d.statusFiscal == S::autorizado)
      return QStringLiteral("Esta venda possui uma NF-e (Modelo 55) autorizada.");
  // A cancelled contingency document no longer holds the sale.
  for (const auto& d : docs)
    if (d.isContingencia() && d.statusFiscal != S::cancelado)
      return QStringLiteral("Esta venda possui uma NFC-e emitida em contingência offline aguardando transmissão.");
  return std::nullopt;
}

ResultadoEmissaoDocumentoFiscal VendaFiscalService::emitirNfce(
    const std::function<void(int, const QString&)>& onProgresso, const VendaModel& venda) {
  // issuing a sale's NFC-e afterwards is the emission's own right, held over its writes
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("FISCAL_NFCE_EMIT"), .descricao = QStringLiteral("emitir NFC-e")});
  // A refusal returns before registrarDesfechoFiscalNaVenda, so the sale's fiscal columns stay as
  // they were.
  if (const auto recusa = validarAntiDuplicidadeNfce(venda.id)) {
    ResultadoEmissaoDocumentoFiscal r;
    r.codigo = QStringLiteral("BLOQUEADO");
    r.mensagem = *recusa;
    return r;
  }
  OpcoesEmissaoNfce o;
  o.destinatarioCpfCnpj = venda.clienteCpfCnpj;
  o.onProgressoFiscal = onProgresso;
  ResultadoEmissaoDocumentoFiscal r = emissao().processarEmissaoNfceCompleta(venda, o);
  // The updated sale it returns is dropped; what counts here is the write to the repository.
  registrarDesfechoFiscalNaVenda(*deps_.vendas, venda, r);
  return r;
}

VendaModel registrarDesfechoFiscalNaVenda(VendaRepository& vendas, const VendaModel& venda,
                                          const ResultadoEmissaoDocumentoFiscal& r) {
  if (!r.documento) {
    // refused before a number was taken: the sale shows that its NFC-e is still owed
    const QString estado = vfEstadoSemDocumento(r.codigo);
    // Codes without a state of their own leave the sale untouched, both in the repository and in
    // the returned copy.
    if (estado.isEmpty()) return venda;
    vendas.atualizarStatusFiscal(venda.id, QStringLiteral("65"), estado);
    VendaModel::Alteracoes a;
    a.modeloFiscal = QStringLiteral("65");
    a.statusFiscal = estado;
    return venda.copyWith(a);
  }
  const FiscalDocumentoModel& d = *r.documento;
  using S = StatusDocumentoFiscal;
  VendaModel::Alteracoes a;
  a.modeloFiscal = d.modelo;
  a.statusFiscal = StatusDocumentoFiscalTexto::armazenado(d.statusFiscal);
  a.documentoFiscalId = d.id;
  a.serieFiscal = d.serie;
  a.numeroFiscal = d.numero;
  // An empty key is left unset here, and goes as none in the write below, rather than as an empty
  // text.
  if (!d.chaveAcesso.isEmpty()) a.chaveAcessoFiscal = d.chaveAcesso;
  const VendaModel atual = venda.copyWith(a);
  // In these five states the repository call is skipped, yet the returned copy carries the
  // document's fields all the same. A document in aguardandoEnvio, for example, is written below.
  const bool jaGravado = d.statusFiscal == S::autorizado || d.statusFiscal == S::rejeitado ||
                         d.statusFiscal == S::denegado || d.statusFiscal == S::contingencia ||
                         d.statusFiscal == S::cancelado;
  if (!jaGravado)
    vendas.atualizarStatusFiscal(
        venda.id, d.modelo, *a.statusFiscal,
        DadosFiscaisVenda{d.id, d.serie, d.numero,
                          d.chaveAcesso.isEmpty() ? std::nullopt : std::optional<QString>(d.chaveAcesso)});
  return atual;
}
