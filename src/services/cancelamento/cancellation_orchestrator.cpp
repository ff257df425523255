/*
 * Plans the cancellation of a sale and runs that plan step by step. montarPlanoCancelamento reads
 * the sale, its payments, transactions, fiscal note and returns, and construirPlanoComObjetos
 * turns them into amounts and an ordered list of steps; executarCancelamento then runs that list
 * through an Execucao, which holds the record, the log and the flags of one run. Refunds come
 * before stock and drawer because those two steps read the flags the refunds set. Steps that write
 * to the database store their own result in the same transaction as their effects, so a later run
 * can skip what is already done. The audit step comes last, turns the flags into the sale's new
 * status and closes the record.
 */
#include "services/cancelamento/cancellation_orchestrator.h"

#include <QSet>

#include <cmath>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/livro_caixa_historico.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/movimentacao_caixa_model.h"
#include "models/movimentacao_estoque_model.h"
#include "models/tipo_forma_pagamento.h"
#include "repositories/caixa_do_terminal.h"
#include "repositories/caixa_repository.h"
#include "repositories/cancelamento_venda_repository.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "repositories/venda_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cancelamento/cancelamento_fiscal_da_venda.h"
#include "services/cancelamento/cancelamento_portas.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/reserva_documento_fiscal.h"
#include "services/policy/operation_dependency_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"

namespace {

using Tipo = TipoEtapaCancelamentoVenda;
using StEtapa = StatusEtapaCancelamentoVenda;

// Appended by justificativaFiscal to a short reason. It is 33 characters long by itself, so even
// an empty reason ends up above the 15 that function asks for.
const QString kCoSufixoJustificativa = QStringLiteral(" - cancelamento homologado no PDV");
// The action named when open charges of the sale's titles are looked for. The plan and the
// validation step both pass it, so a refusal reads the same in either place.
const QString kCoAcaoCobrancaViva = QStringLiteral("cancelar a venda");

// An AppException gives its own message as a QString; other exceptions give what(), read as UTF-8.
// The result goes to step messages shown to the operator as well as to the application log.
QString coTexto(const std::exception& ex) {
  if (const auto* app = dynamic_cast<const AppException*>(&ex)) return app->mensagem();
  return QString::fromUtf8(ex.what());
}

// The sale's returns as they stand where the caller reads: the quantity taken off each line and
// what they refunded or owe.
DevolucoesAnteriores coDevolucoes(DatabaseExecutor& d, const QString& vendaId) {
  // A database without the returns table gives the empty value: no quantity taken off a line and
  // both sums at zero, so the plan gives back the whole sale.
  DevolucoesAnteriores r;
  if (!d.hasTable(QStringLiteral("devolucoes_venda"))) return r;
  r.quantidadePorLinha = VendaRepository::quantidadeJaDevolvida(d, vendaId);
  // An aggregate without GROUP BY answers one row even when the sale has no returns; its sums
  // would then be NULL, which COALESCE turns into 0.
  const DbRow somas =
      d.rawQuery(QStringLiteral("SELECT COALESCE(SUM(valor_reembolsado_centavos), 0) AS reembolsado, "
                                "COALESCE(SUM(valor_pendente_centavos), 0) AS pendente FROM devolucoes_venda "
                                "WHERE venda_id = ?"),
                 {vendaId})
          .value(0);
  r.reembolsadoCentavos = somas.value(QStringLiteral("reembolsado")).toLongLong();
  r.pendenteCentavos = somas.value(QStringLiteral("pendente")).toLongLong();
  return r;
}

// Tells whether the returns read now are those the plan was built on. Money is compared first and
// exactly, since it is whole cents; quantities are compared per line with a tolerance.
bool coMesmasDevolucoes(const DevolucoesAnteriores& a, const DevolucoesAnteriores& b) {
  if (a.reembolsadoCentavos != b.reembolsadoCentavos || a.pendenteCentavos != b.pendenteCentavos) return false;
  // The keys of both sides are joined so that a line returned in just one of them is compared too.
  // A missing line counts as 0.0, so "absent" and "returned zero" are equal, while a first return
  // of 1 unit since the plan makes the two differ.
  QSet<QString> chaves;
  for (auto it = a.quantidadePorLinha.cbegin(); it != a.quantidadePorLinha.cend(); ++it) chaves.insert(it.key());
  for (auto it = b.quantidadePorLinha.cbegin(); it != b.quantidadePorLinha.cend(); ++it) chaves.insert(it.key());
  // Quantities are doubles and may be fractions, so a difference up to 1e-6 is taken as rounding
  // and not as a new return.
  for (const QString& k : chaves)
    if (std::abs(a.quantidadePorLinha.value(k, 0.0) - b.quantidadePorLinha.value(k, 0.0)) > 1e-6) return false;
  return true;
}

// True for a payment put on the customer's account. No money came in for it, so the plan sends it
// to the receivable titles and not to the drawer or the card machine.
bool coNaConta(const VendaPagamentoModel& p) {
  return TipoFormaPagamento::isAPrazoDoCliente(p.formaPagamentoNome, p.formaPagamentoTipo);
}

// Each payment with its method's kind.
QList<VendaPagamentoModel> coComTipos(DatabaseExecutor& d, QList<VendaPagamentoModel> pagamentos) {
  // The list was taken by value, so the kinds are filled into a copy and the sale's own payments
  // stay as they were read. coNaConta needs the kind besides the name.
  for (VendaPagamentoModel& p : pagamentos)
    p.formaPagamentoTipo = FormaPagamentoRepository::tipoDe(d, p.formaPagamentoId, p.formaPagamentoNome);
  return pagamentos;
}

}  // namespace

// One run: its record, its log and the three conditions that hold stock and cash back.
struct CancellationOrchestrator::Execucao {
  // The reference members borrow from executarCancelamento and its caller. An Execucao must not
  // outlive that call, nor may the plan, the users or the listener be destroyed while it runs.
  const CancellationOrchestrator& o;
  const CancellationPlan& plano;
  const QString reasonCode;
  const QString reasonDescription;
  const UsuarioModel& operador;
  const std::optional<UsuarioModel>& supervisor;
  // The session the caller believes open. It is a hint: sessaoAbertaDesteComputador checks its
  // status in the database before it is used.
  const std::optional<QString> caixaAbertoId;
  const Ouvinte& ouvinte;
  CancelamentoVendaRepository registros;
  // The record in memory, kept in line with the stored one: each step's new copy goes both here
  // and through updateStep. Its status is also passed as the one being left when the stored record
  // changes.
  CancelamentoVendaModel registro;
  QList<CancellationLogEntry> logs;
  // Type and reference of the steps earlier runs of this sale completed, loaded once before the
  // first step. feitaAntes looks here so that money or stock is not given back twice.
  QList<QPair<Tipo, QString>> concluidasAntes;
  // A refund was refused or could not be asked for. Stock and drawer are then skipped, and the
  // sale ends needing reconciliation.
  bool recusado = false;
  // The provider's outcome is not known, either for a refund or for a pending charge. It holds
  // back the same steps as recusado but wins over it in desfecho().
  bool incerto = false;
  bool falhou = false;           // another step failed: the run is not finished either
  bool devolvidaDepois = false;  // a return since the plan: nothing more is given back by it
  // The authority has not cancelled the note, or did so past the deadline. This does not hold back
  // stock or drawer; it leaves the sale as CANCELAMENTO_PENDENTE when nothing worse happened.
  bool fiscalPendente = false;
  // Set together with fiscalPendente for a cancellation registered late. It changes just the note
  // auditar writes on the sale, not the outcome.
  bool fiscalForaDoPrazo = false;

  // How the run ends once its steps are done, as the record and the sale store it.
  StatusCancelamentoVenda desfecho() const {
    // The order is the priority: an unknown outcome hides a refused one, and both hide a pending
    // note. A run with a refused refund and a rejected note thus ends PARTIALLY_REVERSED, not
    // REQUIRES_FISCAL_ACTION. Read it after the steps have set their flags.
    if (incerto) return StatusCancelamentoVenda::RECONCILIATION_REQUIRED;
    if (recusado || falhou) return StatusCancelamentoVenda::PARTIALLY_REVERSED;
    if (fiscalPendente) return StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION;
    return StatusCancelamentoVenda::COMPLETED;
  }

  // The injected clock when there is one, else the system's time in UTC. The log entries convert
  // it to local time, while the stored times keep what this returns.
  QDateTime agora() const { return (o.deps_.clock ? o.deps_.clock->now() : QDateTime::currentDateTimeUtc()); }
  QString agoraIso() const { return DateFormatter::toIsoString(agora()); }
  OutboxPort& outbox() const { return o.deps_.outbox ? *o.deps_.outbox : SyncOutboxPort::padrao(); }

  // The last two values of a log entry are its error and success marks; info leaves both false.
  // The log travels with every event given to the listener.
  void info(const QString& m) { logs.append({agora().toLocalTime(), m, false, false}); }
  void sucesso(const QString& m) { logs.append({agora().toLocalTime(), m, false, true}); }
  void erro(const QString& m) { logs.append({agora().toLocalTime(), m, true, false}); }

  // Hands the listener the record, the step and the whole log so far. Before and between steps a
  // false answer makes executarCancelamento return at once without its remaining steps; with no
  // listener the run goes on. The answer to a closing event is ignored.
  bool entregar(const std::optional<CancelamentoVendaEtapaModel>& atual, bool fim) {
    if (!ouvinte) return true;
    return ouvinte(CancellationProgressEvent{registro, atual, logs, fim});
  }

  // Builds the step's final copy and stores nothing: the caller writes it, either inside its own
  // transaction or through the loop of executarCancelamento. comFim is false for a step merely
  // held back, which then gets no finish time.
  CancelamentoVendaEtapaModel fim(const CancelamentoVendaEtapaModel& e, StEtapa st,
                                  std::optional<QString> mensagem = std::nullopt, bool comFim = true,
                                  std::optional<QString> codigo = std::nullopt) const {
    CancelamentoVendaEtapaModel::Alteracoes a;
    a.status = st;
    if (comFim) a.finishedAt = agora();
    a.errorMessage = std::move(mensagem);
    a.errorCode = std::move(codigo);
    return e.copyWith(a);
  }

  // Finds the step's transaction in the plan, or null when the step has no reference or no
  // transaction matches it. The pointer looks into the plan's list and lasts as long as that list
  // is unchanged.
  const PagamentoTransacaoModel* transacao(const CancelamentoVendaEtapaModel& e) const {
    for (const PagamentoTransacaoModel& t : plano.transacoes)
      if (e.referenceId && t.id == *e.referenceId) return &t;
    return nullptr;
  }

  // Validation and audit are never taken as done: each run must check the sale again and record
  // its own outcome, whatever an earlier run reached.
  bool feitaAntes(const CancelamentoVendaEtapaModel& e) const {
    if (e.type == Tipo::VALIDATION || e.type == Tipo::AUDIT) return false;
    // The reference is part of the match, so with two cards a refund done earlier for one does not
    // skip the other. Stock, drawer and title steps carry no reference and match on their type
    // with an empty text.
    return concluidasAntes.contains({e.type, e.referenceId.value_or(QString())});
  }

  // A return or a refund since the plan changes what this run gives back (stock, drawer,
  // titles): judged on the sale's row held to the caller's commit, where a return holds it too.
  void recusarSeDevolvidaDepoisDoPlano(DatabaseExecutor& tx) {
    // The sale's row is held before the returns are read. Read the other way round, a return could
    // commit between the reading and the caller's writes, and the same goods or money would be
    // given back twice.
    CancelamentoVendaRepository::segurarVenda(tx, plano.venda.id);
    if (!coMesmasDevolucoes(coDevolucoes(tx, plano.venda.id), plano.devolucoes)) {
      // Set before the throw because the exception undoes the caller's transaction but not this
      // flag. The drawer and title steps read it afterwards and hold back amounts that came from
      // the outdated plan.
      devolvidaDepois = true;
      throw AppException(
          QStringLiteral("A venda teve devolução ou reembolso depois que o cancelamento foi preparado. "
                         "Abra o cancelamento de novo para rever os valores."));
    }
  }

  // Each step answers its final copy; `gravada` tells that the copy was stored together
  // with the step's effects.
  CancelamentoVendaEtapaModel executar(const CancelamentoVendaEtapaModel& e, bool& gravada);
  // Like the charge, refund and fiscal steps, this one does not take `gravada`: its result is
  // stored by the loop in executarCancelamento after it returns.
  CancelamentoVendaEtapaModel validar(const CancelamentoVendaEtapaModel& e);
  CancelamentoVendaEtapaModel cancelarCobranca(const CancelamentoVendaEtapaModel& e);
  CancelamentoVendaEtapaModel estornar(const CancelamentoVendaEtapaModel& e);
  CancelamentoVendaEtapaModel cancelarFiscal(const CancelamentoVendaEtapaModel& e);
  // From here on the steps write to the database. They set `gravada` after their commit, which
  // tells the loop not to store the step a second time.
  CancelamentoVendaEtapaModel reverterEstoque(const CancelamentoVendaEtapaModel& e, bool& gravada);
  CancelamentoVendaEtapaModel reverterCaixa(const CancelamentoVendaEtapaModel& e, bool& gravada);
  CancelamentoVendaEtapaModel reverterReceber(const CancelamentoVendaEtapaModel& e, bool& gravada);
  CancelamentoVendaEtapaModel auditar(const CancelamentoVendaEtapaModel& e, bool& gravada);

  // The caller's session while open, else this computer's newest open one; none when no
  // drawer of this computer is open.
  std::optional<QString> sessaoAbertaDesteComputador() const {
    // The caller's session is accepted if it is still open or under count. Otherwise the
    // terminal's identity is used to find one, and an empty answer makes reverterCaixa fail its
    // step instead of choosing another computer's drawer.
    auto d = o.db();
    if (caixaAbertoId && !caixaAbertoId->isEmpty() &&
        !d->rawQuery(QStringLiteral("SELECT id FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') "
                                    "LIMIT 1"),
                     {*caixaAbertoId})
             .isEmpty())
      return caixaAbertoId;
    QString terminal;
    try {
      terminal = DispositivoLocal::obterOuCriar(d);
    } catch (const std::exception& ex) {
      // Not knowing the terminal is not an error of its own here: the text stays empty and the
      // function answers as if no drawer were open.
      Log::warn(QStringLiteral("[Cancelamento] Terminal deste computador não identificado: ") + coTexto(ex));
    }
    if (terminal.isEmpty()) return std::nullopt;
    std::optional<QString> achada;
    d->transaction([&](DatabaseTransaction& tx) {
      // With several open sessions the one opened last is taken. The terminal condition comes from
      // CaixaDoTerminal, and its placeholder is filled by the terminal's id.
      const DbRows r =
          tx.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE status IN ('ABERTO', 'EM_CONFERENCIA') "
                                     "AND ") +
                          CaixaDoTerminal::condicao(tx) + QStringLiteral(" ORDER BY data_abertura DESC LIMIT 1"),
                      {terminal});
      if (!r.isEmpty()) achada = r.first().value(QStringLiteral("id")).toString();
    });
    return achada;
  }
};

// A local static is built once, on the first call, even if threads race for it. It uses the
// default dependencies, hence the real hub, the real fiscal transmission and the process-wide
// database.
CancellationOrchestrator& CancellationOrchestrator::instance() {
  static CancellationOrchestrator o;
  return o;
}

// Goes through the other constructor so that the default ports are created in one place.
CancellationOrchestrator::CancellationOrchestrator() : CancellationOrchestrator(Dependencias{}) {}

// Ports given by the caller are borrowed through raw pointers and must outlive this object. A
// missing one is created here, owned by its unique_ptr member, and reached through the same
// pointer in deps_, so the rest of the code need not tell the two cases apart.
CancellationOrchestrator::CancellationOrchestrator(Dependencias dependencias) : deps_(std::move(dependencias)) {
  if (!deps_.pagamentos) {
    hubPadrao_ = std::make_unique<EstornoPagamentoHub>();
    deps_.pagamentos = hubPadrao_.get();
  }
  if (!deps_.fiscal) {
    fiscalPadrao_ = std::make_unique<CancelamentoFiscalSefaz>();
    deps_.fiscal = fiscalPadrao_.get();
  }
}

// Defined in this source, where the port classes are complete: a unique_ptr needs the full type to
// destroy what it owns.
CancellationOrchestrator::~CancellationOrchestrator() = default;

// Looked up at each call and not kept, so without an injected database this follows whatever
// DatabaseHelper holds at that moment.
std::shared_ptr<Database> CancellationOrchestrator::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

QString CancellationOrchestrator::rotuloProvedor(PaymentProviderType p) {
  return PaymentProviderTypeTexto::nomeExibicao(p);
}

// The NF-e layout asks for at least 15 characters in a cancellation's justification. "Desistência"
// has 11, so the suffix brings it to 44; a reason of 15 or more goes unchanged. Spaces count, as
// the text is not trimmed.
QString CancellationOrchestrator::justificativaFiscal(const QString& reasonDescription) {
  return reasonDescription.size() < 15 ? reasonDescription + kCoSufixoJustificativa : reasonDescription;
}

// Gathers what the plan needs and throws when the sale does not exist or is already cancelled. It
// writes none of the steps: they are stored when executarCancelamento starts.
// outrasFormasEmDinheiro is the operator's choice to give unintegrated card or PIX money back from
// the drawer.
CancellationPlan CancellationOrchestrator::montarPlanoCancelamento(const QString& vendaId,
                                                                   bool outrasFormasEmDinheiro) const {
  auto d = db();
  VendaRepository::Dependencias vd;
  vd.database = d;
  vd.outbox = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
  const std::optional<VendaModel> venda = VendaRepository(vd).getById(vendaId);
  if (!venda)
    throw AppException(QStringLiteral("Venda #") + vendaId + QStringLiteral(" não encontrada no banco de dados."));
  if (venda->status == StatusVenda::CANCELADA)
    throw AppException(QStringLiteral("A Venda #") + venda->numeroVenda + QStringLiteral(" já está cancelada."));
  const QList<PagamentoTransacaoModel> transacoes = PagamentoTransacaoRepository(d).getBySaleId(vendaId);
  const std::optional<FiscalDocumentoModel> documento = FiscalDocumentoRepository(d).obterPorVendaId(vendaId);
  const OperationDependencyGraph grafo =
      OperationDependencyService::instance().analyzeDependencies(*d, vendaId, EntityType::SALE);
  // This reading stays in the plan as the reference point: the run compares the returns with it at
  // validation and again inside the stock transaction.
  const DevolucoesAnteriores devolucoes = coDevolucoes(*d, vendaId);
  CancellationPlan plano = construirPlanoComObjetos(grafo, documento, coComTipos(*d, venda->pagamentos), transacoes,
                                                    *venda, devolucoes, outrasFormasEmDinheiro);
  // a title of the sale with a boleto, PIX or link still payable would take money for a cancelled
  // sale: refused before anything is given back, not at the titles' step after the stock and card
  if (const auto recusa = ContaReceberRepository::recusaPorCobrancaVivaDaVenda(*d, vendaId, kCoAcaoCobrancaViva)) {
    // The refusal joins the plan as a BLOCKING dependency instead of an exception, so the caller
    // still receives the plan along with its reason. The graph is rebuilt from a copied list of
    // nodes.
    QList<OperationDependencyNode> nos = plano.dependencias.nodes();
    nos.append(OperationDependencyNode(DependencyType::FINANCIAL_TITLE, vendaId,
                                       QStringLiteral("Cobrança online em aberto"), *recusa, DependencyImpact::BLOCKING,
                                       EntityOperationAction::CANCEL, *recusa));
    plano.dependencias = OperationDependencyGraph(nos);
  }
  return plano;
}

// Builds the plan from the objects given, without reading the database. It first reduces lines and
// amounts by what returns already took, then lists the steps in the order they must run. The
// sale's status is checked here too, as callers may come without montarPlanoCancelamento.
CancellationPlan CancellationOrchestrator::construirPlanoComObjetos(
    const OperationDependencyGraph& dependencias, const std::optional<FiscalDocumentoModel>& documentoFiscal,
    const QList<VendaPagamentoModel>& pagamentos, const QList<PagamentoTransacaoModel>& transacoes,
    const VendaModel& venda, const DevolucoesAnteriores& devolucoes, bool outrasFormasEmDinheiro) const {
  if (venda.status == StatusVenda::CANCELADA)
    throw AppException(QStringLiteral("A Venda #") + venda.numeroVenda + QStringLiteral(" já está cancelada."));
  CancellationPlan p;
  p.venda = venda;
  p.pagamentos = pagamentos;
  p.transacoes = transacoes;
  p.documentoFiscal = documentoFiscal;
  p.dependencias = dependencias;
  // only what returns left of each line goes back to stock
  p.venda.itens.clear();
  // Reads the caller's sale and fills the plan's own copy, which was cleared just above. The
  // plan's sale therefore holds the lines still to give back, and the audit event lists those as
  // well.
  for (const VendaItemModel& item : venda.itens) {
    VendaItemModel resto = item;
    // A line of 3 units with 1 already returned keeps 2. A line returned in full falls under the
    // tolerance below and disappears; when all lines do, the plan gets no stock step.
    resto.quantidade = item.quantidade - devolucoes.quantidadePorLinha.value(item.id, 0.0);
    if (resto.quantidade > 1e-6) p.venda.itens.append(resto);
  }
  // The whole snapshot is kept, not just the reduced lines: later checks compare against it, and
  // the audit step needs its pending amount for the cash book.
  p.devolucoes = devolucoes;
  using PS = PaymentTransactionStatus;
  // a refund asked before and not known to have happened is asked about, then asked again; one
  // taken and running (REFUNDING) is the run's too: its taker may be gone, and the card is not back
  auto aEstornar = [](const PagamentoTransacaoModel& t) {
    // PARTIALLY_REFUNDED is included because part of the money is still with the provider. These
    // statuses and the pending ones further down do not overlap, so a transaction gets at most one
    // payment step.
    return t.status == PS::APPROVED || t.status == PS::PARTIALLY_REFUNDED || t.status == PS::RECONCILIATION_REQUIRED ||
           t.status == PS::UNKNOWN || t.status == PS::REFUNDING;
  };
  // Set by a payment that is not physical cash, integrated cards and customer accounts included.
  // It brings in the title step even when no amount is left to give back by hand.
  bool outraForma = false;
  qint64 dinheiro = 0;
  qint64 outras = 0;
  // Cents of integrated payments whose transaction can still be refunded. It decides below whether
  // the returns' debt is settled by the card's refund.
  qint64 integrado = 0;
  for (const VendaPagamentoModel& pg : pagamentos) {
    if (!TipoFormaPagamento::isDinheiroFisico(pg.formaPagamentoNome)) outraForma = true;
    // integrated money goes back through its transaction
    if (pg.tipoIntegracao == QStringLiteral("1") && pg.paymentTransactionId && !pg.paymentTransactionId->isEmpty()) {
      // A linked payment counts only if its transaction is among those to refund. One that was
      // declined or already refunded adds nothing, and the `continue` below still keeps it out of
      // the cash and other amounts.
      for (const PagamentoTransacaoModel& t : transacoes)
        if (t.id == *pg.paymentTransactionId && aEstornar(t)) integrado += pg.valorCentavos;
      continue;
    }
    // The customer's account is tested before the name for cash, so money that was never received
    // cannot end up in the drawer's amount.
    if (coNaConta(pg))
      p.valorCrediarioCentavos += pg.valorCentavos;
    else if (TipoFormaPagamento::isDinheiroFisico(pg.formaPagamentoNome))
      dinheiro += pg.valorCentavos;
    else
      outras += pg.valorCentavos;
  }
  // what returns gave back came out of these parts already: their cash refunds out of the cash,
  // what they owe out of the other methods, and either part past its own out of the other
  // A card refunded through its provider goes back whole (no provider refunds part of it): what
  // the returns still owe is then given back by it and every other part whole, so the customer
  // gets the sale's total once, less what returns already paid out
  const qint64 reembolsado = std::max<qint64>(devolucoes.reembolsadoCentavos, 0);
  // Negative sums are read as zero, so a wrong sign in the returns cannot raise what the sale
  // gives back.
  const qint64 pendenteTotal = std::max<qint64>(devolucoes.pendenteCentavos, 0);
  // With an integrated card of 100.00 and returns owing 20.00, the card gives back its full 100.00
  // and the 20.00 counts as paid by it. auditar later settles that debt, and the other methods are
  // not reduced for it.
  p.pendenteQuitadoPeloEstornoCentavos = integrado > 0 ? pendenteTotal : 0;
  const qint64 pendente = pendenteTotal - p.pendenteQuitadoPeloEstornoCentavos;
  // What each part cannot cover passes to the other. With 50.00 in cash, 50.00 by unintegrated
  // card and 70.00 already refunded in cash, the excess is 20.00, cash falls to 0 and the card to
  // 30.00: 70.00 plus 30.00 makes the sale's 100.00 once. The excess must be worked out before the
  // two parts are cut.
  qint64 excesso = std::max<qint64>(reembolsado - dinheiro, 0) + std::max<qint64>(pendente - outras, 0);
  dinheiro = std::max<qint64>(dinheiro - reembolsado, 0);
  outras = std::max<qint64>(outras - pendente, 0);
  // Cash absorbs the excess first. With 80.00 in cash, 30.00 by other methods and 40.00 still
  // owed, 10.00 does not fit in the 30.00 and comes off the cash, leaving 70.00.
  const qint64 deDinheiro = std::min(dinheiro, excesso);
  dinheiro -= deDinheiro;
  excesso -= deDinheiro;
  const qint64 deOutras = std::min(outras, excesso);
  outras -= deOutras;
  excesso -= deOutras;
  // Excess still here means cash and other methods are both at zero. With 30.00 in cash, 70.00 on
  // an integrated card and 50.00 refunded by returns, 20.00 remains: refunding the whole card
  // would bring the customer to 120.00 on a sale of 100.00. Without an integrated part no full
  // refund is coming, so nothing is blocked.
  if (excesso > 0 && integrado > 0) {
    // returns paid out of the drawer what only the card's refund can still give back: its full
    // refund would pay that part twice
    QList<OperationDependencyNode> nos = p.dependencias.nodes();
    nos.append(OperationDependencyNode(
        DependencyType::FINANCIAL_SETTLEMENT, venda.id, QStringLiteral("Reembolso de devolução já pago"),
        QStringLiteral("Devoluções desta venda já reembolsaram ") + CurrencyFormatter::formatCentavos(excesso) +
            QStringLiteral(" que o estorno integral do cartão devolveria de novo."),
        DependencyImpact::BLOCKING, EntityOperationAction::REFUND,
        QStringLiteral("As devoluções desta venda já reembolsaram em dinheiro ") +
            CurrencyFormatter::formatCentavos(excesso) +
            QStringLiteral(" do valor pago no cartão integrado, e o estorno da adquirente é sempre integral: "
                           "cancelar agora devolveria esse valor duas vezes. Faça novas devoluções em vez de "
                           "cancelar a venda.")));
    p.dependencias = OperationDependencyGraph(nos);
  }
  // a card or PIX paid without integration goes back by the machine's own reversal unless the
  // operator chose the drawer
  p.outrasFormasEmDinheiro = outrasFormasEmDinheiro;
  // Kept even when the drawer pays it, because the audit event and the title step's text name this
  // amount. The drawer's own value below includes it only on the operator's choice: 30.00 in cash
  // and 20.00 by card give 50.00 from the drawer, or 30.00 otherwise.
  p.valorOutrasFormasCentavos = outras;
  p.valorCaixaCentavos = dinheiro + (outrasFormasEmDinheiro ? outras : 0);

  // Raised before each use, so steps are numbered from 1 in the order they are added.
  int ordem = 0;
  // Adds a step not yet tied to a run; executarCancelamento puts the cancellation's id on its own
  // copies. Steps on a transaction or a note pass its id as reference, which a later run uses to
  // recognise them.
  auto etapa = [&](Tipo tipo, const QString& descricao, std::optional<QString> ref = std::nullopt,
                   std::optional<QString> provedor = std::nullopt) {
    p.etapas.append(CancelamentoVendaEtapaModel(QString(), descricao, ++ordem, tipo, QString(), std::move(ref),
                                                std::move(provedor)));
  };
  // The sequence of the calls from here on is the order of execution. Moving stock or drawer ahead
  // of the payment steps would give goods and cash back before knowing whether the card's refund
  // went through.
  etapa(Tipo::VALIDATION, QStringLiteral("Validar dados da venda, saldo e permissões operacionais"));
  // Adds the transactions' full amounts, whether or not a payment of the sale points to them, as
  // each gets its own refund step. The cash book entry in auditar uses this total.
  for (const PagamentoTransacaoModel& t : transacoes)
    if (aEstornar(t)) p.valorEstornoIntegradoCentavos += t.amountCents;
  // One step for each transaction, so that one card's failure is recorded apart from another's
  // success and can be tried again alone.
  for (const PagamentoTransacaoModel& t : transacoes)
    if (aEstornar(t))
      etapa(Tipo::PAYMENT_REFUND,
            rotuloProvedor(t.provider) + QStringLiteral(" — Estorno de ") +
                CurrencyFormatter::formatCentavos(t.amountCents),
            t.id, PaymentProviderTypeTexto::nome(t.provider));
  // A charge still open at the machine could be paid after the sale is cancelled, so it is closed
  // before stock and drawer are touched.
  for (const PagamentoTransacaoModel& t : transacoes)
    if (t.status == PS::CREATED || t.status == PS::SENDING || t.status == PS::WAITING_TERMINAL ||
        t.status == PS::PROCESSING)
      etapa(Tipo::PAYMENT_CANCEL,
            rotuloProvedor(t.provider) + QStringLiteral(" — Cancelar cobrança pendente no terminal"), t.id,
            PaymentProviderTypeTexto::nome(t.provider));
  // An authorised note and one waiting to be sent share the same step type. cancelarFiscal reads
  // the note's status again at run time, since one can become the other in between.
  if (p.temFiscalAutorizado()) {
    const QString chave = documentoFiscal->chaveAcesso;
    // The last 8 digits are enough for the operator to recognise the note. A shorter or empty key
    // leaves the parentheses empty instead of showing a misleading piece.
    const QString fim = chave.size() >= 8 ? QStringLiteral("...") + chave.right(8) : QString();
    etapa(Tipo::FISCAL_CANCEL,
          QStringLiteral("SEFAZ — Transmitir evento de cancelamento da NFC-e/NF-e (") + fim + QLatin1Char(')'),
          documentoFiscal->id, QStringLiteral("SEFAZ"));
  } else if (p.temFiscalAguardandoSefaz()) {
    etapa(Tipo::FISCAL_CANCEL,
          QStringLiteral("SEFAZ — Cancelar a nota nº %1 assim que a SEFAZ a receber (aguarda transmissão)")
              .arg(documentoFiscal->numero),
          documentoFiscal->id, QStringLiteral("SEFAZ"));
  }
  // Counts the lines left after returns, not units: 2 lines of 5 units each show as 2.
  if (!p.venda.itens.isEmpty())
    etapa(Tipo::STOCK_REVERSAL,
          QStringLiteral("Estoque — Devolver %1 produto(s) ao inventário local").arg(p.venda.itens.size()));
  if (p.valorCaixaCentavos > 0)
    etapa(Tipo::CASH_REVERSAL, QStringLiteral("Caixa — Registrar estorno financeiro de ") +
                                   CurrencyFormatter::formatCentavos(p.valorCaixaCentavos) +
                                   QStringLiteral(" no caixa atual"));
  // a card's forecast receivable goes as well, however its money goes back
  if (p.valorCrediarioCentavos > 0 || outraForma)
    etapa(Tipo::RECEIVABLES_REVERSAL,
          p.valorOutrasFormasCentavos > 0 && !outrasFormasEmDinheiro
              ? QStringLiteral("Contas a Receber — Cancelar títulos em aberto (cartão/PIX de ") +
                    CurrencyFormatter::formatCentavos(p.valorOutrasFormasCentavos) +
                    QStringLiteral(" devolvido pela maquininha)")
              : QStringLiteral("Contas a Receber — Cancelar títulos em aberto de fiado/crediário"));
  // Last in every plan: it reads the flags all the others set, and its transaction closes the sale
  // and the record together.
  etapa(Tipo::AUDIT, QStringLiteral("Registrar histórico de auditoria e finalizar cancelamento da venda"));
  return p;
}

// The same request serves the early check and the real one, so both judge the same amount against
// the refund ceiling. The value goes in reais: 12345 cents become 123.45.
GuardaDeAcesso::Pedido CancellationOrchestrator::pedidoDeAcesso(const CancellationPlan& plano,
                                                                const QString& supervisorId) {
  return {.codigo = QStringLiteral("SALE_CANCEL"),
          .descricao = QStringLiteral("cancelar vendas"),
          .autorizadorId = supervisorId,
          .documentoId = plano.venda.id,
          .parametroLimite = GuardaDeAcesso::kTetoEstorno,
          .valor = static_cast<double>(plano.valorDevolvidoCentavos()) / 100.0,
          .gastaAoGravar = true};
}

// Asks about the user logged in, without a supervisor, and before anything starts.
// executarCancelamento asks again on its own, so this answer does not replace that check.
std::optional<QString> CancellationOrchestrator::recusa(const CancellationPlan& plano) const {
  // the guard opens the database only when someone is logged in
  return GuardaDeAcesso::recusa(pedidoDeAcesso(plano, QString()), deps_.database);
}

// Runs the plan and returns the record with its final status. A step's failure does not throw: it
// is stored on the step, raises a flag, and the run goes on except after a refused validation.
// Denied access, a blocked plan and errors outside a step's own work do reach the caller.
CancelamentoVendaModel CancellationOrchestrator::executarCancelamento(
    const std::optional<QString>& caixaAbertoId, const CancellationPlan& plano, const QString& reasonCode,
    const QString& reasonDescription, const UsuarioModel& operador, const std::optional<UsuarioModel>& supervisor,
    const Ouvinte& ouvinte) const {
  auto d = db();
  // the right and the refund ceiling of the user logged in now, or the spent release of the
  // supervisor named; held until the cancellation's writes are done
  const GuardaDeAcesso::Resultado ato =
      GuardaDeAcesso::exigir(pedidoDeAcesso(plano, supervisor ? supervisor->id : QString()), d);
  OutboxPort& fila = deps_.outbox ? *deps_.outbox : SyncOutboxPort::padrao();
  const QDateTime inicio = deps_.clock ? deps_.clock->now() : QDateTime::currentDateTimeUtc();
  const std::optional<EmpresaModel> empresa = EmpresaRepository(d).getEmpresaPrincipal();
  // Without a main company the audit context's company is used, and failing that an empty text,
  // which auditar turns back into "none" for its event.
  const QString empresaId = empresa ? empresa->id : AuditContext::empresaDoRegistro(std::nullopt).value_or(QString());
  const QString id = UuidUtil::v7();
  QList<CancelamentoVendaEtapaModel> etapas;
  // Copies the steps with this run's id, leaving the plan untouched so that it is not tied to one
  // attempt.
  for (const CancelamentoVendaEtapaModel& e : plano.etapas) etapas.append(e.copyWith({.cancellationId = id}));
  // Aggregate initialisation: the values follow the order in which Execucao declares its members,
  // so a member added or moved there must be matched here. The flags after the two empty lists
  // start as false.
  Execucao x{*this,
             plano,
             reasonCode,
             reasonDescription,
             operador,
             supervisor,
             caixaAbertoId,
             ouvinte,
             CancelamentoVendaRepository(d, fila),
             CancelamentoVendaModel(id, empresaId, plano.venda.id, StatusCancelamentoVenda::PROCESSING, reasonCode,
                                    reasonDescription, operador.nome,
                                    supervisor ? std::optional<QString>(supervisor->nome) : std::nullopt, inicio,
                                    std::nullopt, inicio, etapas),
             {},
             {}};
  x.info(QStringLiteral("Cancelamento iniciado para a Venda #") + plano.venda.numeroVenda);
  x.info(QStringLiteral("Motivo informado: ") + reasonCode + QStringLiteral(" (") + reasonDescription +
         QLatin1Char(')'));
  x.info(QStringLiteral("Operador responsável: ") + operador.nome);
  if (supervisor) x.info(QStringLiteral("Autorizado pelo supervisor: ") + supervisor->nome);

  // Comes before iniciarExecucao, so a blocked attempt stores neither record nor steps: the FAILED
  // status exists in memory, for the listener, which is told before the exception leaves.
  if (plano.isBlocked()) {
    const QStringList motivos = plano.blockingReasons();
    x.erro(QStringLiteral("CANCELAMENTO BLOQUEADO: ") + motivos.join(QStringLiteral("; ")));
    x.registro = x.registro.copyWith({.status = StatusCancelamentoVenda::FAILED, .finishedAt = x.agora()});
    x.entregar(std::nullopt, true);
    throw OperationPolicyViolationException(QStringLiteral("Cancelamento bloqueado por dependências posteriores:\n• ") +
                                            motivos.join(QStringLiteral("\n• ")));
  }

  // Stores the start of the run before its first effect. The configured inactivity limit is passed
  // along with the start time.
  x.registros.iniciarExecucao(x.registro, inicio, deps_.inatividadeMaximaSegundos);
  // Read once, ahead of the loop, because each call of executar consults it. The run's own id goes
  // with the query.
  x.concluidasAntes = x.registros.etapasConcluidasDaVenda(plano.venda.id, id);
  if (!x.entregar(std::nullopt, false)) return x.registro;

  for (int i = 0; i < x.registro.steps.size(); ++i) {
    // RUNNING is stored before the step acts, so a process that dies midway leaves a trace of the
    // step it was in.
    const CancelamentoVendaEtapaModel rodando =
        x.registro.steps[i].copyWith({.status = StEtapa::RUNNING, .startedAt = x.agora()});
    // The second argument is the status the step is leaving, so it must be taken before the copy
    // in memory is replaced on the next line.
    x.registros.updateStep(rodando, x.registro.steps[i].status);
    x.registro.steps[i] = rodando;
    if (!x.entregar(rodando, false)) return x.registro;

    bool gravada = false;
    CancelamentoVendaEtapaModel final = rodando;
    try {
      final = x.executar(rodando, gravada);
    } catch (const std::exception& ex) {
      const QString texto = coTexto(ex);
      // An exception marks the run by the type of its step: a refund that threw counts as refused
      // and holds back stock and drawer, a fiscal error leaves the note pending, and the other
      // types set falhou, which stops no later step but denies the run a COMPLETED end.
      if (rodando.type == Tipo::PAYMENT_REFUND) x.recusado = true;
      if (rodando.type == Tipo::FISCAL_CANCEL) x.fiscalPendente = true;
      if (rodando.type != Tipo::PAYMENT_REFUND && rodando.type != Tipo::FISCAL_CANCEL) x.falhou = true;
      final = x.fim(rodando, StEtapa::FAILED, texto);
      // The step did not store this failed copy, so updateStep below has to write it.
      gravada = false;
      x.erro(QStringLiteral("✕ Erro na etapa ") + rodando.description + QStringLiteral(": ") + texto);
    }
    x.registro.steps[i] = final;
    // Storing again a step that already committed its result would give RUNNING as the status
    // being left, which is no longer the stored one.
    if (!gravada) x.registros.updateStep(final, rodando.status);
    if (!x.entregar(final, false)) return x.registro;
    if (rodando.type == Tipo::VALIDATION && final.status == StEtapa::FAILED) {
      // the sale is no longer there to cancel (another run finished it): nothing else runs,
      // and this run ends failed, never as a second completed cancellation
      for (int j = i + 1; j < x.registro.steps.size(); ++j) {
        // Each remaining step is closed as SKIPPED with a reason, so that none stays waiting on a
        // record that has ended.
        const CancelamentoVendaEtapaModel pulada =
            x.fim(x.registro.steps[j], StEtapa::SKIPPED, QStringLiteral("Validação recusada."));
        x.registros.updateStep(pulada, x.registro.steps[j].status);
        x.registro.steps[j] = pulada;
      }
      // FAILED is set directly and not through desfecho(): the refused validation raised falhou,
      // which would read as PARTIALLY_REVERSED although this run has given nothing back.
      const QDateTime termino = x.agora();
      x.registros.updateCancellationStatus(x.registro.id, x.registro.status, StatusCancelamentoVenda::FAILED, termino);
      x.registro = x.registro.copyWith({.status = StatusCancelamentoVenda::FAILED, .finishedAt = termino});
      x.entregar(std::nullopt, true);
      return x.registro;
    }
  }

  const StatusCancelamentoVenda status = x.desfecho();
  // the audit step ended the record with the sale's outcome; without it (failed, or not in the
  // plan) the record ends here
  if (x.registro.status == StatusCancelamentoVenda::PROCESSING) {
    // Reached when auditar did not commit, for example because the sale changed at another
    // terminal. By then its exception has raised falhou, so the outcome computed above is not
    // COMPLETED.
    const QDateTime termino = x.agora();
    x.registros.updateCancellationStatus(x.registro.id, x.registro.status, status, termino);
    x.registro = x.registro.copyWith({.status = status, .finishedAt = termino});
  }
  if (status == StatusCancelamentoVenda::COMPLETED)
    x.sucesso(QStringLiteral("Processo de cancelamento concluído com sucesso total."));
  else
    x.erro(QStringLiteral("Processo finalizado com pendências: ") + CancelamentoVendaTexto::nome(status) +
           QStringLiteral(". Consulte a tela de conciliação."));
  // The closing event carries no step, just the final record and the whole log.
  x.entregar(std::nullopt, true);
  return x.registro;
}

// Sends a step to its handler, unless an earlier run completed it. Handlers report an expected
// failure by returning FAILED and raising their own flag; an exception is turned into both by the
// loop that calls this.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::executar(const CancelamentoVendaEtapaModel& e,
                                                                         bool& gravada) {
  // The skipped step keeps a message saying it was done before, which tells it apart from one
  // skipped while waiting for a refund.
  if (feitaAntes(e)) {
    info(QStringLiteral("○ ") + e.description + QStringLiteral(" — já concluída em tentativa anterior; não repetida."));
    return fim(e, StEtapa::SKIPPED, QStringLiteral("Já concluída em uma tentativa anterior deste cancelamento."));
  }
  switch (e.type) {
    case Tipo::VALIDATION:
      return validar(e);
    case Tipo::PAYMENT_CANCEL:
      return cancelarCobranca(e);
    case Tipo::PAYMENT_REFUND:
      return estornar(e);
    case Tipo::FISCAL_CANCEL:
      return cancelarFiscal(e);
    case Tipo::STOCK_REVERSAL:
      return reverterEstoque(e, gravada);
    case Tipo::CASH_REVERSAL:
      return reverterCaixa(e, gravada);
    case Tipo::RECEIVABLES_REVERSAL:
      return reverterReceber(e, gravada);
    case Tipo::AUDIT:
      return auditar(e, gravada);
  }
  // Reached by a type with no case above: it is skipped and raises no flag, so a new type needs
  // its case here to have an effect.
  return fim(e, StEtapa::SKIPPED);
}

// Repeats on current data the checks the plan made earlier, before money or stock moves. An
// exception from here makes the loop skip the steps that follow and end the run as FAILED.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::validar(const CancelamentoVendaEtapaModel& e) {
  info(QStringLiteral("Validando status e integridade da venda..."));
  // the sale as it is now: another terminal may have finished it since the plan was made
  const auto atual =
      o.db()->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ? LIMIT 1"), {plano.venda.id});
  // The plan's copy and the stored row are both looked at, and either is enough to refuse. A row
  // not found does not count as cancelled at this point.
  const bool cancelada =
      plano.venda.status == StatusVenda::CANCELADA ||
      (!atual.isEmpty() &&
       StatusVendaTexto::deTexto(atual.first().value(QStringLiteral("status")).toString()) == StatusVenda::CANCELADA);
  if (cancelada) throw AppException(QStringLiteral("Venda já se encontra cancelada."));
  // a charge of its titles emitted since the plan was made: nothing is given back while it stands
  if (const auto recusa =
          ContaReceberRepository::recusaPorCobrancaVivaDaVenda(*o.db(), plano.venda.id, kCoAcaoCobrancaViva))
    throw AppException(*recusa);
  // This transaction only compares and holds the sale's row until it ends, not for the rest of the
  // run. That is why reverterEstoque makes the same comparison again inside its own.
  o.db()->transaction([&](DatabaseTransaction& tx) { recusarSeDevolvidaDepoisDoPlano(tx); });
  sucesso(QStringLiteral("✓ Validação da operação concluída com sucesso"));
  return fim(e, StEtapa::SUCCESS);
}

// Closes a charge still pending at the machine. When the hub says no, the provider's current
// status decides between "ended unpaid", which is a success, and an uncertain outcome that holds
// back stock and drawer.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::cancelarCobranca(const CancelamentoVendaEtapaModel& e) {
  const PagamentoTransacaoModel* t = transacao(e);
  if (!t)
    throw AppException(QStringLiteral("Transação ") + e.referenceId.value_or(QString()) +
                       QStringLiteral(" não encontrada"));
  const QString rotulo = rotuloProvedor(t->provider);
  info(QStringLiteral("Cancelando tentativa de cobrança pendente na ") + rotulo + QStringLiteral("..."));
  if (o.deps_.pagamentos->cancelarTransacao(*t)) {
    sucesso(QStringLiteral("✓ ") + rotulo + QStringLiteral(" — Cobrança cancelada no terminal"));
    return fim(e, StEtapa::SUCCESS);
  }
  // refused: the charge may have been paid meanwhile; its current status decides the next try
  using PS = PaymentTransactionStatus;
  // Starts as the plan's copy, so if the query throws the status is still a pending one and the
  // step ends as uncertain.
  PagamentoTransacaoModel atual = *t;
  try {
    atual = o.deps_.pagamentos->consultarTransacao(*t);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[Cancelamento] Situação da cobrança não consultada: ") + coTexto(ex));
  }
  // Canceled, declined and expired charges took no money, so the aim of the step is met although
  // the cancellation itself was refused.
  if (atual.status == PS::CANCELED || atual.status == PS::DECLINED || atual.status == PS::EXPIRED) {
    sucesso(QStringLiteral("✓ ") + rotulo + QStringLiteral(" — Cobrança já encerrada sem pagamento (") +
            PaymentTransactionStatusTexto::nome(atual.status) + QLatin1Char(')'));
    return fim(e, StEtapa::SUCCESS);
  }
  // Covers a charge paid meanwhile too. This run has no refund step for it; a new plan finds it
  // APPROVED and adds one.
  incerto = true;
  const QString texto =
      atual.status == PS::APPROVED
          ? QStringLiteral("A cobrança foi paga no terminal: o estorno dela será pedido em Reconciliar / Retentar.")
          : QStringLiteral("Não foi possível cancelar a cobrança no terminal.");
  erro(QStringLiteral("✕ ") + rotulo + QStringLiteral(" — ") + texto);
  return fim(e, StEtapa::FAILED, texto);
}

// Asks for the refund of one transaction and sorts the answer in three: confirmed, refused
// (recusado) or unknown (incerto). Both of the last two hold back stock and drawer, but they
// differ in the step's status and in how the run ends.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::estornar(const CancelamentoVendaEtapaModel& e) {
  const PagamentoTransacaoModel* t = transacao(e);
  // With the transaction missing from the plan, the provider's name stored in the step serves for
  // the messages; the throw below then reports the missing transaction.
  const QString rotulo = t ? rotuloProvedor(t->provider) : e.provider.value_or(QString());
  using PS = PaymentTransactionStatus;
  // Ends the step as TIMEOUT_UNKNOWN. The log gets the general text, while the step may keep the
  // provider's own message when one is given.
  auto incertoCom = [&](const QString& texto, std::optional<QString> daEtapa = std::nullopt) {
    incerto = true;
    erro(QStringLiteral("⚠ ") + rotulo + QStringLiteral(" — ") + texto);
    return fim(e, StEtapa::TIMEOUT_UNKNOWN, daEtapa.value_or(texto));
  };
  PagamentoTransacaoModel r;
  try {
    if (!t)
      throw AppException(QStringLiteral("Transação ") + e.referenceId.value_or(QString()) +
                         QStringLiteral(" não encontrada"));
    PagamentoTransacaoModel atual = *t;
    // An APPROVED or PARTIALLY_REFUNDED transaction skips this block and goes straight to the
    // refund. For the other three, asking first avoids a second refund on top of one that already
    // went through.
    if (atual.status == PS::RECONCILIATION_REQUIRED || atual.status == PS::UNKNOWN || atual.status == PS::REFUNDING) {
      // an earlier request may have gone through: the provider is asked before a new one
      info(QStringLiteral("Consultando na ") + rotulo +
           QStringLiteral(" a situação do pagamento antes de estornar..."));
      // Has its own catch because a failed query means "not known". Left to the outer catch it
      // would be recorded as a refused refund.
      try {
        atual = o.deps_.pagamentos->consultarTransacao(atual);
      } catch (const std::exception& ex) {
        return incertoCom(QStringLiteral("Situação do pagamento não consultada: ") + coTexto(ex));
      }
      // The earlier request did go through: the step succeeds without a new one being sent.
      if (atual.status == PS::REFUNDED) {
        sucesso(QStringLiteral("✓ ") + rotulo + QStringLiteral(" — Estorno já confirmado pela adquirente"));
        return fim(e, StEtapa::SUCCESS);
      }
      // The payment never took the customer's money, so a refund request has nothing to act on and
      // the step counts as done.
      if (atual.status == PS::CANCELED || atual.status == PS::DECLINED || atual.status == PS::EXPIRED) {
        sucesso(QStringLiteral("✓ ") + rotulo + QStringLiteral(" — Pagamento não efetivado (") +
                PaymentTransactionStatusTexto::nome(atual.status) + QStringLiteral("): nada a estornar"));
        return fim(e, StEtapa::SUCCESS);
      }
      if (atual.status == PS::REFUNDING)
        return incertoCom(
            QStringLiteral("O estorno deste pagamento está em andamento em outro terminal. Aguarde a "
                           "resposta da adquirente e tente de novo."));
      // After the query a new refund is asked for only from these two statuses. Anything else
      // leaves the transaction as it is for a later attempt.
      if (atual.status != PS::APPROVED && atual.status != PS::PARTIALLY_REFUNDED)
        return incertoCom(
            QStringLiteral("Situação ainda incerta na adquirente. Transação mantida para nova reconciliação."));
      info(QStringLiteral("Pagamento ainda ativo na ") + rotulo + QStringLiteral(": estorno pedido de novo."));
    }
    info(QStringLiteral("Comunicando estorno com ") + rotulo + QStringLiteral("..."));
    // Sends the reason as typed, without the suffix used for the tax authority. `atual` carries
    // the status just learned from the provider, not the one in the plan.
    r = o.deps_.pagamentos->estornarTransacao(atual, reasonDescription);
  } catch (const std::exception& ex) {
    // a refund the hub would not even try is a refused refund: the money is still with
    // the customer's card, so nothing else may be given back
    recusado = true;
    const QString texto = coTexto(ex);
    erro(QStringLiteral("✕ ") + rotulo + QStringLiteral(" — Falha no estorno: ") + texto);
    return fim(e, StEtapa::FAILED, texto);
  }
  if (r.status == PS::REFUNDED) {
    sucesso(QStringLiteral("✓ ") + rotulo + QStringLiteral(" — Estorno confirmado pela adquirente"));
    return fim(e, StEtapa::SUCCESS);
  }
  // a part refunded is not the whole back: it is checked at the provider
  if (r.status == PS::RECONCILIATION_REQUIRED || r.status == PS::PARTIALLY_REFUNDED)
    return incertoCom(
        r.status == PS::PARTIALLY_REFUNDED ? QStringLiteral("Estorno parcial: o valor inteiro não voltou. Transação "
                                                            "mantida em estado incerto.")
                                           : QStringLiteral("Timeout no estorno. Transação mantida em estado incerto."),
        r.errorMessage && !r.errorMessage->isEmpty() ? *r.errorMessage : QStringLiteral("Timeout de comunicação"));
  // The statuses not handled above count as a refusal, with the provider's message or a default
  // text. Refund steps of other transactions still run after this one.
  recusado = true;
  const QString texto = r.errorMessage && !r.errorMessage->isEmpty()
                            ? *r.errorMessage
                            : QStringLiteral("Estorno recusado pela adquirente");
  erro(QStringLiteral("✕ ") + rotulo + QStringLiteral(" — Falha no estorno: ") + texto);
  return fim(e, StEtapa::FAILED, texto);
}

// Cancels the note at the authority, or leaves that to the fiscal queue. It does not look at the
// refund flags, and its own failure raises fiscalPendente, which leaves stock and drawer free to
// go on.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::cancelarFiscal(const CancelamentoVendaEtapaModel& e) {
  if (!plano.temFiscalAutorizado() && !plano.temFiscalAguardandoSefaz()) return fim(e, StEtapa::SKIPPED);
  auto d = o.db();
  // the note as stored now: the queue may have sent the offline one since the plan was made
  std::optional<FiscalDocumentoModel> atual =
      FiscalDocumentoRepository(d).obterCabecalhoPorId(plano.documentoFiscal->id);
  // If the stored note cannot be found, the plan's copy is used, which the check above guarantees
  // to exist as authorised or waiting.
  if (!atual) atual = plano.documentoFiscal;
  if (StatusDocumentoFiscalTexto::aguardaSefaz(atual->statusFiscal)) {
    // never received by the authority yet: it is sent by the queue, which then cancels it; the
    // sale waits for that
    fiscalPendente = true;
    const QString texto =
        QStringLiteral(
            "A nota nº %1 aguarda transmissão à SEFAZ: a fila fiscal a transmite e cancela assim que a "
            "SEFAZ responder.")
            .arg(atual->numero);
    // The step ends FAILED although nothing was rejected: the cancellation has not happened yet,
    // and fiscalPendente makes the sale wait for it as CANCELAMENTO_PENDENTE.
    erro(QStringLiteral("○ SEFAZ — ") + texto);
    return fim(e, StEtapa::FAILED, texto);
  }
  // A note that is no longer authorised, for instance one cancelled since the plan, has nothing to
  // cancel. No flag is raised, so the sale can still end as CANCELADA.
  if (atual->statusFiscal != StatusDocumentoFiscal::autorizado) return fim(e, StEtapa::SKIPPED);
  info(QStringLiteral("Iniciando cancelamento SEFAZ para ") + atual->chaveAcesso + QStringLiteral("..."));
  // The reason goes twice: first lengthened to the authority's minimum, then as the operator wrote
  // it.
  const CancelamentoFiscalDaVenda::Desfecho r = CancelamentoFiscalDaVenda::cancelar(
      d, outbox(), *o.deps_.fiscal, *atual, justificativaFiscal(reasonDescription), reasonDescription);
  if (r.cancelada && !r.foraDoPrazo) {
    sucesso(QStringLiteral("✓ SEFAZ — Evento de cancelamento homologado [cStat ") + r.cStat +
            QStringLiteral("] Protocolo: ") + r.protocolo.value_or(QString()));
    return fim(e, StEtapa::SUCCESS);
  }
  // Reached both for a rejected event and for one registered late, so either leaves the run in
  // need of fiscal action. The authority's cStat is kept as the step's error code.
  fiscalPendente = true;
  if (r.foraDoPrazo) {
    // the late cancellation still asks for fiscal action
    fiscalForaDoPrazo = true;
    erro(QStringLiteral("✕ SEFAZ registrou o cancelamento fora do prazo: ") + r.mensagem);
    return fim(e, StEtapa::FAILED, r.mensagem, true, r.cStat);
  }
  erro(QStringLiteral("✕ SEFAZ rejeitou cancelamento fiscal: ") + r.mensagem);
  return fim(e, StEtapa::FAILED, r.mensagem, true, r.cStat);
}

// Puts the remaining lines back in stock, all in one transaction with the step's result. If one
// line fails, none is returned and the step can be tried again whole.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::reverterEstoque(const CancelamentoVendaEtapaModel& e,
                                                                                bool& gravada) {
  // The customer's money is not confirmed as returned, so the goods are not put back yet. The step
  // gets no finish time, as it is waiting and not over.
  if (recusado || incerto) {
    info(QStringLiteral("○ Reversão de estoque suspensa até resolução do estorno financeiro."));
    return fim(e, StEtapa::SKIPPED, QStringLiteral("Aguardando confirmação financeira antes de reverter estoque."),
               false);
  }
  const VendaModel& v = plano.venda;
  info(QStringLiteral("Restaurando %1 produto(s) ao estoque...").arg(v.itens.size()));
  // Built before the transaction because it is stored inside it; the finish time is therefore
  // taken just before the movements are written.
  const CancelamentoVendaEtapaModel ok = fim(e, StEtapa::SUCCESS);
  const QString agoraTexto = agoraIso();
  o.db()->transaction([&](DatabaseTransaction& tx) {
    // the lines as planned are given back only while no return took part of them since
    recusarSeDevolvidaDepoisDoPlano(tx);
    for (const VendaItemModel& item : v.itens) {
      // The plan already drops lines with nothing left, but this keeps a plan made otherwise from
      // writing an empty or negative movement.
      if (item.quantidade <= 0) continue;
      // The sale's own warehouse comes first, then the one on some stock movement of the sale.
      // With neither, the movement is registered without a warehouse.
      std::optional<QString> armazem = v.armazemId && !v.armazemId->isEmpty() ? v.armazemId : std::nullopt;
      if (!armazem) {
        const DbRows r = tx.rawQuery(QStringLiteral("SELECT armazem_id FROM movimentacoes_estoque WHERE venda_id = ? "
                                                    "AND armazem_id IS NOT NULL LIMIT 1"),
                                     {v.id});
        if (!r.isEmpty()) armazem = r.first().value(QStringLiteral("armazem_id")).toString();
      }
      MovimentacaoEstoqueModel mov;
      mov.produtoId = item.produtoId;
      mov.tipo = TipoMovimentacaoEstoque::CANCELAMENTO_VENDA;
      mov.quantidade = item.quantidade;
      mov.motivo = QStringLiteral("Cancelamento Venda #") + v.numeroVenda + QStringLiteral(": ") + reasonDescription;
      mov.vendaId = v.id;
      mov.filialId = v.filialId;
      mov.armazemId = armazem;
      mov.origemTipo = QStringLiteral("CANCELAMENTO_VENDA");
      mov.origemId = v.id;
      mov.dataHora = agora();
      MovimentacaoEstoqueRepository::registrar(tx, outbox(), mov, agoraTexto);
    }
    // Commits together with the movements. Stored apart, a stop between the two would leave stock
    // returned with the step unfinished, and the next run would return it again.
    registros.updateStep(tx, ok, e.status);
  });
  // Set after the commit: had the transaction thrown, it would still be false and the loop would
  // store the failure.
  gravada = true;
  sucesso(QStringLiteral("✓ Estoque restaurado com sucesso"));
  return ok;
}

// Takes the plan's cash amount out of an open drawer as a DEVOLUCAO movement. Besides the refund
// flags it looks at devolvidaDepois, because a return made since the plan may already have paid
// part of that amount.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::reverterCaixa(const CancelamentoVendaEtapaModel& e,
                                                                              bool& gravada) {
  if (recusado || incerto || devolvidaDepois) {
    info(QStringLiteral("○ Estorno de caixa suspenso até resolução das pendências."));
    return fim(e, StEtapa::SKIPPED, QStringLiteral("Aguardando confirmação financeira."), false);
  }
  if (plano.valorCaixaCentavos <= 0) return fim(e, StEtapa::SKIPPED);
  // the money leaves this computer's open drawer; a closed session (the sale's, yesterday's)
  // is never written into
  const std::optional<QString> sessao = sessaoAbertaDesteComputador();
  if (!sessao) {
    // The step returns normally here, so the loop's catch will not raise the flag. Without this
    // line the run could end COMPLETED with the cash still owed.
    falhou = true;
    const QString texto = QStringLiteral("Nenhum caixa aberto neste computador para devolver ") +
                          CurrencyFormatter::formatCentavos(plano.valorCaixaCentavos) +
                          QStringLiteral(" em dinheiro. Abra o caixa e use Reconciliar / Retentar.");
    erro(QStringLiteral("✕ Caixa — ") + texto);
    return fim(e, StEtapa::FAILED, texto);
  }
  info(QStringLiteral("Registrando saída de devolução no caixa..."));
  MovimentacaoCaixaModel mov;
  mov.id = UuidUtil::v7();
  mov.caixaId = *sessao;
  mov.usuarioId = operador.id;
  mov.tipo = TipoMovimentacaoCaixa::DEVOLUCAO;
  mov.valorCentavos = plano.valorCaixaCentavos;
  mov.descricao = QStringLiteral("Estorno Venda #") + plano.venda.numeroVenda;
  mov.motivo = reasonDescription;
  mov.referenciaTipo = QStringLiteral("VENDA");
  mov.referenciaId = plano.venda.id;
  mov.dataHora = agora();
  // Prepared ahead so that the movement and the step's success enter the same transaction below.
  const CancelamentoVendaEtapaModel ok = fim(e, StEtapa::SUCCESS);
  CaixaRepository caixas(o.db(), outbox());
  // The session was found outside this transaction and may have been closed since, so its status
  // is read again here. The exception leaves neither movement nor result behind.
  o.db()->transaction([&](DatabaseTransaction& tx) {
    if (tx.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') "
                                   "LIMIT 1"),
                    {*sessao})
            .isEmpty())
      throw AppException(QStringLiteral("O caixa foi fechado durante o cancelamento: nada foi lançado nele."));
    caixas.addMovimentacao(tx, mov);
    registros.updateStep(tx, ok, e.status);
  });
  gravada = true;
  sucesso(QStringLiteral("✓ Reversão de caixa registrada com sucesso"));
  return ok;
}

// Cancels the sale's open titles. It goes ahead even when a refund was refused or is uncertain,
// and stops just for a return made after the plan.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::reverterReceber(const CancelamentoVendaEtapaModel& e,
                                                                                bool& gravada) {
  if (devolvidaDepois) {
    info(QStringLiteral("○ Cancelamento dos títulos suspenso: a venda teve devolução depois do plano."));
    return fim(e, StEtapa::SKIPPED, QStringLiteral("A venda teve devolução depois que o cancelamento foi preparado."),
               false);
  }
  info(QStringLiteral("Cancelando títulos de crediário/fiado..."));
  const CancelamentoVendaEtapaModel ok = fim(e, StEtapa::SUCCESS);
  // The cancelled titles and the step's success are stored together, so a run stopped here either
  // did both or neither.
  o.db()->transaction([&](DatabaseTransaction& tx) {
    ContaReceberRepository::cancelarDaVenda(tx, outbox(), plano.venda.id,
                                            QStringLiteral("Cancelado por estorno de venda"), agoraIso());
    registros.updateStep(tx, ok, e.status);
  });
  gravada = true;
  sucesso(QStringLiteral("✓ Títulos a receber cancelados com sucesso"));
  return ok;
}

// Gives the sale its final status, settles and books what the run gave back, writes the audit
// event and closes the record, all in one transaction. The drawer totals and the fiscal queue are
// refreshed after the commit, as they follow from it.
CancelamentoVendaEtapaModel CancellationOrchestrator::Execucao::auditar(const CancelamentoVendaEtapaModel& e,
                                                                        bool& gravada) {
  info(QStringLiteral("Gravando auditoria final e atualizando status da venda..."));
  const VendaModel& v = plano.venda;
  // Follows the same flags as desfecho(), but the sale has one status for what the record splits
  // in two: uncertain and refused or failed runs both give RECONCILIACAO_NECESSARIA. With a failed
  // drawer step and a pending note, reconciliation wins and the note on the sale still mentions
  // the authority.
  StatusVenda status = StatusVenda::CANCELADA;
  if (recusado || incerto || falhou)
    status = StatusVenda::RECONCILIACAO_NECESSARIA;
  else if (fiscalPendente)
    status = StatusVenda::CANCELAMENTO_PENDENTE;
  // This text is stored with the sale. The warning is added whenever the note is pending, even if
  // the sale's status is the one for reconciliation.
  QString observacao = QStringLiteral("CANCELAMENTO: ") + reasonDescription;
  if (fiscalPendente)
    observacao += fiscalForaDoPrazo
                      ? QStringLiteral(" [ATENÇÃO: Cancelamento fiscal registrado fora do prazo na SEFAZ]")
                      : QStringLiteral(" [ATENÇÃO: Requer cancelamento fiscal manual na SEFAZ]");
  const QString agoraTexto = agoraIso();

  // Tried in order: the injected function, this computer's registration, the terminal saved on the
  // sale, then a fixed text. When a function was injected, the registration is not consulted, even
  // if that function answers empty.
  QString terminal = o.deps_.nomeTerminal ? o.deps_.nomeTerminal() : QString();
  if (terminal.isEmpty() && !o.deps_.nomeTerminal) {
    const auto c = TerminalService::instance().computadorAtual();
    if (c) terminal = c->nome;
  }
  if (terminal.isEmpty()) terminal = v.terminalNome.value_or(QString());
  if (terminal.isEmpty()) terminal = QStringLiteral("Terminal PDV");

  CancelamentoVendaEvento ev;
  if (supervisor) {
    ev.autorizadorId = supervisor->id;
    ev.autorizadorNome = supervisor->nome;
    ev.autorizadorPerfil = supervisor->cargo;
  }
  // An empty company id stands for "unknown" in the record, and is passed to the event as no
  // value.
  ev.empresaId = registro.companyId.isEmpty() ? std::nullopt : std::optional<QString>(registro.companyId);
  ev.filialId = v.filialId;
  ev.valorTotal = static_cast<double>(v.totalCentavos) / 100.0;
  ev.motivo = reasonDescription;
  ev.numeroVenda = v.numeroVenda;
  // All the sale's payments as originally made, in reais, not reduced by returns; the items added
  // next are the plan's, already reduced.
  for (const VendaPagamentoModel& p : plano.pagamentos)
    ev.pagamentos.append({{QStringLiteral("nome"), p.formaPagamentoNome},
                          {QStringLiteral("valor"), static_cast<double>(p.valorCentavos) / 100.0}});
  for (const VendaItemModel& i : v.itens)
    ev.itens.append({{QStringLiteral("id"), i.produtoId},
                     {QStringLiteral("nome"), i.descricaoProduto},
                     {QStringLiteral("quantidade"), i.quantidade},
                     {QStringLiteral("preco"), static_cast<double>(i.precoUnitarioCentavos) / 100.0}});
  // The status the note had when the plan was made, not the one cancelarFiscal may just have given
  // it.
  ev.situacaoFiscal = plano.documentoFiscal ? StatusDocumentoFiscalTexto::nome(plano.documentoFiscal->statusFiscal)
                                            : QStringLiteral("Sem emissão fiscal");
  ev.terminalId = terminal;
  // The event has room for one transaction id, so a sale paid on several cards is represented by
  // the first in the plan's list.
  if (!plano.transacoes.isEmpty()) ev.transacaoPagamentoId = plano.transacoes.first().id;
  if (plano.valorOutrasFormasCentavos > 0)
    ev.devolucaoCartaoPix = (plano.outrasFormasEmDinheiro ? QStringLiteral("Dinheiro do caixa: ")
                                                          : QStringLiteral("Estorno na maquininha: ")) +
                            CurrencyFormatter::formatCentavos(plano.valorOutrasFormasCentavos);
  ev.usuarioId = operador.id;
  ev.usuarioNome = operador.nome;
  ev.usuarioPerfil = operador.cargo;
  ev.vendaId = v.id;

  VendaRepository::Dependencias vd;
  vd.database = o.db();
  vd.outbox = &outbox();
  const VendaRepository vendas(vd);
  const CancelamentoVendaEtapaModel ok = fim(e, StEtapa::SUCCESS);
  const QDateTime termino = agora();
  // Filled inside the transaction and used after it, when the totals are recalculated. It stays
  // empty for a sale with no session.
  std::optional<QString> caixaDaVenda;
  // An exception in here undoes all of it: the settled debt, the sale's status, the cash book
  // entry, the audit and the record's end. For an integrated card of 100.00 with 20.00 owed by
  // returns, the cash book call receives 20.00 - 20.00 = 0 still pending and 0 + 100.00 given back
  // outside the drawer.
  o.db()->transaction([&](DatabaseTransaction& tx) {
    // the card's full refund gave back what the returns still owed: that debt is settled here,
    // with the sale's new status, so it is never paid again from a drawer
    if (status != StatusVenda::RECONCILIACAO_NECESSARIA && plano.pendenteQuitadoPeloEstornoCentavos > 0)
      ReversaoFinanceiraService::quitarPendentesPeloEstorno(tx, outbox(), v.id,
                                                            plano.pendenteQuitadoPeloEstornoCentavos, agoraTexto);
    // from the status the run was planned on: a sale another terminal cancelled or returned
    // meanwhile is not written over, and nothing of this step is kept
    if (!vendas.registrarDesfechoCancelamento(
            tx, v.id, v.status, status, observacao,
            status == StatusVenda::CANCELADA ? std::optional<QString>(agoraTexto) : std::nullopt, agoraTexto))
      throw AppException(QStringLiteral("A Venda #%1 mudou em outro terminal durante o cancelamento (cancelada ou "
                                        "devolvida): a situação dela não foi alterada. Consulte a venda.")
                             .arg(v.numeroVenda));
    // an earlier run that waited only for the authority ends with the sale
    if (status == StatusVenda::CANCELADA)
      for (const DbRow& r : tx.rawQuery(QStringLiteral("SELECT id FROM sale_cancellations WHERE sale_id = ? AND "
                                                       "status = 'REQUIRES_FISCAL_ACTION' AND id <> ?"),
                                        {v.id, registro.id}))
        registros.updateCancellationStatus(tx, r.value(QStringLiteral("id")).toString(),
                                           StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION,
                                           StatusCancelamentoVenda::COMPLETED, termino);
    // the sale's counter money given back outside the drawer (PIX, "Outros", a provider's
    // refund) leaves the cash book too, as the drawer's part did with its movement; a sale
    // waiting only for the authority gave it back as well, and is ended later without this run
    if (status == StatusVenda::CANCELADA || status == StatusVenda::CANCELAMENTO_PENDENTE)
      LivroCaixaRepository::lancarVenda(
          tx, outbox(),
          LivroCaixaHistorico::estornoDaVenda(
              tx, v.id, v.numeroVenda, v.formaPagamento,
              plano.devolucoes.pendenteCentavos - plano.pendenteQuitadoPeloEstornoCentavos,
              (plano.outrasFormasEmDinheiro ? 0 : plano.valorOutrasFormasCentavos) +
                  plano.valorEstornoIntegradoCentavos,
              agoraTexto, reasonDescription));
    // The session is read from the stored sale and not from the plan; an empty value is treated as
    // none.
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT caixa_id FROM vendas WHERE id = ? LIMIT 1"), {v.id});
    if (!r.isEmpty() && !r.first().value(QStringLiteral("caixa_id")).toString().isEmpty())
      caixaDaVenda = r.first().value(QStringLiteral("caixa_id")).toString();
    // Makes the audit row part of this transaction, so it is kept or undone with the sale's
    // change. The pointer is valid only until the lambda returns.
    ev.executor = &tx;
    AuditService::instance().logCancelamentoVenda(ev);
    registros.updateStep(tx, ok, e.status);
    // the record ends with the sale's outcome, in its transaction: a process stopped after this
    // commit leaves no record processing on a finished sale
    registros.updateCancellationStatus(tx, registro.id, registro.status, desfecho(), termino);
  });
  gravada = true;
  // Changed after the commit, so the copy in memory does not claim an end that was undone.
  // executarCancelamento sees it is no longer PROCESSING and does not close the record again.
  registro = registro.copyWith({.status = desfecho(), .finishedAt = termino});

  // the sessions' figures follow the sale's new status; a failure here changes nothing done
  try {
    CaixaRepository caixas(o.db(), outbox());
    // The sale's own session comes first, even if closed by now, followed by the open ones without
    // repeating it. The open ones include the drawer that paid the refund, which may not be the
    // one that made the sale.
    QStringList sessoes;
    if (caixaDaVenda) sessoes << *caixaDaVenda;
    for (const DbRow& r : o.db()->rawQuery(
             QStringLiteral("SELECT id FROM caixas WHERE status IN ('ABERTO', 'EM_CONFERENCIA') ORDER BY id")))
      if (!sessoes.contains(r.value(QStringLiteral("id")).toString()))
        sessoes << r.value(QStringLiteral("id")).toString();
    for (const QString& s : sessoes) caixas.recalcularTotaisCaixa(s);
  } catch (const std::exception& ex) {
    // The sale is already committed, so a failure here is logged and not thrown: left to the loop,
    // it would mark as failed a step that did its work.
    Log::warn(QStringLiteral("[Cancelamento] Totais de caixa não recalculados: ") + coTexto(ex));
  }
  // the event owed to the authority is the queue's from now on: it reads it at once, not at
  // its next load
  if (status == StatusVenda::CANCELAMENTO_PENDENTE && !o.deps_.database)
    FiscalQueueService::instance().recarregarPendencias();
  sucesso(QStringLiteral("✓ Venda #") + v.numeroVenda + QStringLiteral(" atualizada para ") +
          StatusVendaTexto::nome(status) + QStringLiteral(" e auditoria registrada"));
  return ok;
}
