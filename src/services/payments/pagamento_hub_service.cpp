/*
 * Runs electronic payments from charge to refund: it picks the provider, asks for the user's
 * rights and keeps the stored attempt in step with the provider's answers. A charge is stored as
 * SENDING, sent, stored again with the answer and handed to the follow-up service while it is in
 * progress. Status writes carry the status the row is believed to hold, so a move made by another
 * terminal is noticed and read again. A refund first claims its row as REFUNDING, then asks the
 * provider, and gravarEstorno settles the claim with the answer. At start-up the open attempts are
 * refreshed first, and then this computer's pending TEF transactions and approvals without a sale
 * are settled.
 */
#include "services/payments/pagamento_hub_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"
#include "models/tipo_forma_pagamento.h"
#include "repositories/filial_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/infinite_pay_payment_service.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/terminal/terminal_service.h"

namespace {

using EstadoHub = PaymentTransactionStatus;

QString hubNomeStatus(EstadoHub s) { return PaymentTransactionStatusTexto::nome(s); }
QString hubExibicao(PaymentProviderType p) { return PaymentProviderTypeTexto::nomeExibicao(p); }

// The states in which the provider may still be working on the charge. Together with hubIncerto
// they form the unresolved attempts, which block a second charge on the same sale. REFUNDING is in
// neither group and has its own handling.
bool hubEmAndamento(EstadoHub s) {
  return s == EstadoHub::CREATED || s == EstadoHub::SENDING || s == EstadoHub::WAITING_TERMINAL ||
         s == EstadoHub::PROCESSING;
}
// Nobody knows yet whether money was taken, or given back after a refund that got no answer. Code
// that would move money asks the provider again before it acts on such a row.
bool hubIncerto(EstadoHub s) { return s == EstadoHub::UNKNOWN || s == EstadoHub::RECONCILIATION_REQUIRED; }

// A machine's attempt that never learnt the provider's id for its charge (its till died with the request
// out or before it, the answer was lost, the provider was unreachable): only its key tells what the
// provider holds of it.
bool hubSemIdDoProvedor(const PagamentoTransacaoModel& t) {
  // A blank string counts as missing, the same as an absent value. The row must also name a
  // terminal and be unresolved: a settled attempt, or a charge made without a machine, is not
  // looked up by its key.
  const auto vazio = [](const std::optional<QString>& v) { return !v || v->trimmed().isEmpty(); };
  return !vazio(t.terminalId) && vazio(t.providerOrderId) && vazio(t.providerTransactionId) &&
         vazio(t.providerPaymentId) && (hubEmAndamento(t.status) || hubIncerto(t.status));
}

// Leaves out tefStatusConfirmacao and providerOrderId on purpose of the write that follows:
// atualizarStatusTransacao adds each of them when the answer brings something new.
PagamentoTransacaoRepository::DadosStatus hubDadosDe(const PagamentoTransacaoModel& r) {
  return {.authorizationCode = r.authorizationCode,
          .nsu = r.nsu,
          .cardBrand = r.cardBrand,
          .cardLastFour = r.cardLastFour,
          .rawResponseJson = r.rawResponseJson,
          .errorMessage = r.errorMessage,
          .providerPaymentId = r.providerPaymentId,
          .providerTransactionId = r.providerTransactionId};
}

}  // namespace

// Copies the row into plain values, with the provider and the status as names. The summary is a
// snapshot and may grow old, so reverterLoteTransacoes takes just its id and reads the stored row
// again.
TransacaoPagamentoResumo TransacaoPagamentoResumo::de(const PagamentoTransacaoModel& t) {
  TransacaoPagamentoResumo r;
  r.id = t.id;
  r.provider = PaymentProviderTypeTexto::nome(t.provider);
  r.amountCents = t.amountCents;
  r.status = PaymentTransactionStatusTexto::nome(t.status);
  r.paymentMethodType = t.paymentMethodTipo;
  r.cardLastFour = t.cardLastFour;
  r.nsu = t.nsu;
  r.authorizationCode = t.authorizationCode;
  r.cardBrand = t.cardBrand;
  r.terminalId = t.terminalId;
  r.cnpjCredenciadora = t.cnpjCredenciadora;
  r.viaCliente = t.viaCliente;
  r.criadoEm = t.criadoEm;
  return r;
}

// Built on the first call; C++ lets one thread build a local static while others wait, so workers
// and the UI thread can both come here first.
PagamentoHubService& PagamentoHubService::instance() {
  static PagamentoHubService service;
  return service;
}

PagamentoHubService::PagamentoHubService() : PagamentoHubService(Dependencias{}) {}

PagamentoHubService::PagamentoHubService(Dependencias deps) : deps_(std::move(deps)) {
  stone_ = std::make_unique<StonePaymentService>(deps_.contexto);
  mercadoPago_ = std::make_unique<MercadoPagoPaymentService>(deps_.contexto);
  // the program's own InfinitePay provider is shared; a test's context gets its own
  if (deps_.contexto.database) infinitePayProprio_ = std::make_unique<InfinitePayPaymentService>(deps_.contexto);
}

// Defined in this file because the provider headers are included here: deleting through the owning
// pointers needs the complete classes.
PagamentoHubService::~PagamentoHubService() = default;

// A provider supplied through deps_ wins, and when it returns null for this type the hub's own
// object is used. The reference stays owned by the hub, by the supplier or by the shared instance,
// so callers must not keep it beyond them. MANUAL has no electronic link: it leaves the switch and
// reaches the exception below.
PagamentoProvedorInterface& PagamentoHubService::provedor(PaymentProviderType p) {
  if (deps_.provedor)
    if (PagamentoProvedorInterface* r = deps_.provedor(p)) return *r;
  switch (p) {
    case PaymentProviderType::STONE:
      return *stone_;
    case PaymentProviderType::MERCADO_PAGO:
      return *mercadoPago_;
    case PaymentProviderType::INFINITE_PAY:
      return infinitePayProprio_ ? *infinitePayProprio_ : InfinitePayPaymentService::instance();
    case PaymentProviderType::TEF:
      return TefPagamentoService::instance();
    case PaymentProviderType::MANUAL:
      break;
  }
  throw AppException(QStringLiteral("Provedor selecionado não utiliza comunicação eletrônica direta."));
}

PagamentoAcompanhamentoService& PagamentoHubService::acompanhamento() {
  return deps_.acompanhamento ? *deps_.acompanhamento : PagamentoAcompanhamentoService::instance();
}

// Asks the repository at every call. The result is empty when the company has no settings for this
// provider; a charge or a refund then throws, while reads return the row unchanged and
// cancellations return false. MANUAL is refused before the database is touched.
std::optional<PagamentoIntegracaoModel> PagamentoHubService::integracao(const QString& empresaId,
                                                                        PaymentProviderType p) const {
  if (p == PaymentProviderType::MANUAL)
    throw AppException(QStringLiteral("Provedor selecionado não utiliza comunicação eletrônica direta."));
  return PagamentoIntegracaoRepository(deps_.contexto.database, &deps_.contexto.fila()).getByProvider(empresaId, p);
}

// ---- charges ----

PagamentoTransacaoModel PagamentoHubService::iniciarCobranca(
    qint64 amountCents, const PagamentoProvedorInterface::Progresso& onStatus, const QString& tipoForma,
    const std::optional<QString>& saleId, const PagamentoTerminalModel& terminal, const QString& empresaId,
    const std::optional<QString>& caixaId, const std::optional<ContaDaCobranca>& conta) {
  // The steps below keep a strict order: rights, then the machine, its settings and open attempts,
  // then the stored row, and last the request. A refusal before the row is stored leaves nothing
  // behind, neither in the database nor at the provider. New checks belong above the point where
  // tentativa is stored.
  const QString nome = hubExibicao(terminal.provider);
  // the acts are held over the charge's writes
  std::optional<GuardaDeAcesso::Resultado> ato, outraMaquina;
  if (terminal.provider == PaymentProviderType::STONE)
    ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PAYMENT_STONE_USE"), .descricao = QStringLiteral("cobrar na maquininha Stone")},
        deps_.contexto.database);
  else if (terminal.provider == PaymentProviderType::MERCADO_PAGO)
    ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PAYMENT_MERCADO_PAGO_USE"), .descricao = QStringLiteral("cobrar pelo Mercado Pago")},
        deps_.contexto.database);
  else
    // a machine with no right of its own charges as the sale it receives
    ato = GuardaDeAcesso::exigir({.codigo = QStringLiteral("PDV_FINALIZE_SALE"),
                                  .descricao = QStringLiteral("receber pagamentos na maquininha")},
                                 deps_.contexto.database);
  // The settings read below are those of empresaId, not those of the machine's owner, so a machine
  // of another company would be driven with the wrong credentials.
  if (!daEmpresa(terminal, empresaId))
    throw AppException(QStringLiteral("A maquininha \"") + terminal.apelido +
                       QStringLiteral("\" não pertence à empresa desta venda. Escolha uma maquininha da empresa."));
  // read only when someone is logged in: the program's own work charges where it was told
  if (AuditContext::current().usuarioId())
    if (const auto propria = maquinaDoBalcao(empresaId, tipoForma, saleId, caixaId); propria && *propria != terminal.id)
      outraMaquina =
          GuardaDeAcesso::exigir({.codigo = kDireitoTrocarMaquina,
                                  .descricao = QStringLiteral("cobrar em outra maquininha que não a deste caixa")},
                                 deps_.contexto.database);
  const auto cfg = integracao(empresaId, terminal.provider);
  if (!cfg || !cfg->ativo)
    throw AppException(QStringLiteral("A integração com ") + nome +
                       QStringLiteral(" está desativada ou não foi configurada."));
  const bool mp = terminal.provider == PaymentProviderType::MERCADO_PAGO;
  // The Point switch is separate from the integration's own one and from the PIX switch: an active
  // Mercado Pago integration may serve PIX and still refuse card machines here.
  if (mp && !cfg->isPointAtivo())
    throw AppException(QStringLiteral("A integração com Mercado Pago Point está desativada."));
  if (!cfg->suportaForma(tipoForma))
    throw AppException(QStringLiteral("A adquirente ") + nome + QStringLiteral(" não está habilitada para a forma ") +
                       tipoForma + QLatin1Char('.'));
  PagamentoTransacaoRepository repo = transacoes();
  // One unresolved attempt is enough to refuse. With rows DECLINED and PROCESSING the second one
  // blocks; with DECLINED and CANCELED the charge goes on. An APPROVED row does not block either,
  // so a sale can be paid in several charges. When several are open, the last one read is named in
  // the message.
  if (saleId && !saleId->isEmpty()) {
    std::optional<PagamentoTransacaoModel> aberta;
    for (const auto& t : repo.getBySaleId(*saleId))
      if (hubEmAndamento(t.status) || hubIncerto(t.status)) aberta = t;
    if (aberta)
      throw AppException(QStringLiteral("Existe um pagamento em andamento ou não resolvido nesta venda no terminal ") +
                         hubExibicao(aberta->provider) + QStringLiteral(" (Status: ") + hubNomeStatus(aberta->status) +
                         QStringLiteral("). Verifique a situação antes de tentar novamente."));
  }
  // The same rule for a table or comanda, which may have no sale yet: the open attempt is found by
  // the account's type and id.
  if (conta)
    if (const auto aberta = repo.getPendenteDaConta(conta->tipo, conta->id))
      throw AppException(QStringLiteral("Existe um pagamento em andamento ou não resolvido nesta conta no terminal ") +
                         hubExibicao(aberta->provider) + QStringLiteral(" (Status: ") + hubNomeStatus(aberta->status) +
                         QStringLiteral("). Verifique a situação antes de tentar novamente."));
  // what already stands on the account counts: a closing opened before another terminal's
  // approval never charges the whole bill again
  const std::optional<qint64> devidoNaConta = conta ? conta->devidoCentavos : std::nullopt;
  // An early check, so that a charge the account cannot take is refused before more work is done.
  // inserirNaConta receives the same due amount later, when the row is stored, which covers an
  // approval that lands in between.
  if (conta && devidoNaConta) repo.conferirNaConta(*conta, amountCents, *devidoNaConta);
  // Both mode checks run before the attempt is stored, so a machine that cannot take integrated
  // charges leaves no open row to block the sale.
  if (mp && terminal.isStandaloneMode())
    throw AppException(QStringLiteral("A maquininha \"") + terminal.apelido +
                       QStringLiteral("\" está configurada para uso independente (STANDALONE). Para receber pagamentos "
                                      "integrados pelo Balcora, altere o modo para \"Integrada ao Balcora\" nas "
                                      "configurações de pagamento."));
  if (mp && terminal.isUndefinedMode())
    throw AppException(
        QStringLiteral("A maquininha \"") + terminal.apelido +
        QStringLiteral("\" está com modo de operação não reconhecido (UNDEFINED). Atualize a situação da "
                       "maquininha nas configurações antes de enviar cobranças."));
  PagamentoProvedorInterface::Cobranca c;
  c.amountCents = amountCents;
  // A new key for each call: the provider sees a second call as a new charge, and what stops a
  // double one is the search for open attempts above. The key is also stored on the row, where
  // lerPelaChave and cancelarTransacao need it to find a charge whose provider id was never
  // learnt.
  c.idempotencyKey = UuidUtil::v7();
  c.installments = 1;
  c.onStatus = onStatus;
  c.paymentMethodTipo = tipoForma;
  c.saleId = saleId;
  c.conta = conta;
  // every attempt is stored before its request goes out, whatever the provider: a till killed while
  // the customer types leaves its row, read at start-up and by "Verificar" by what it carried; on an
  // account it is judged with the account held, so a refused charge never reaches the machine
  PagamentoTransacaoModel tentativa;
  tentativa.id = UuidUtil::v7();
  tentativa.amountCents = amountCents;
  tentativa.empresaId = cfg->empresaId;
  tentativa.idempotencyKey = c.idempotencyKey;
  tentativa.paymentMethodTipo = tipoForma;
  tentativa.provider = terminal.provider;
  tentativa.saleId = saleId;
  tentativa.conta = conta;
  // SENDING counts as in progress. If the till dies from here on, the row blocks a second charge
  // on the sale and, as it has no provider id, is looked up by its key.
  tentativa.status = PaymentTransactionStatus::SENDING;
  tentativa.terminalId = terminal.id;
  tentativa.installments = 1;
  tentativa.criadoEm = deps_.contexto.agora();
  // With a known due amount the account's own insert judges the charge while storing it. An
  // account without that figure, like a plain sale, is stored directly.
  if (conta && devidoNaConta)
    repo.inserirNaConta(tentativa, *conta, *devidoNaConta);
  else
    repo.save(tentativa);
  // Journalled before the request, while COBRANCA_DISPARADA is journalled after the answer. A row
  // with the first event and without the second was interrupted in between or never left.
  repo.registrarEvento(tentativa.id, QStringLiteral("COBRANCA_ENVIADA"),
                       QStringLiteral("Cobrança de ") + CurrencyFormatter::formatCentavos(amountCents) +
                           QStringLiteral(" sendo enviada ao terminal ") + terminal.apelido + QStringLiteral(" (") +
                           nome + QStringLiteral(")."));
  c.tentativaId = tentativa.id;
  // Holds the status the row has in the database, which each later write must name as the expected
  // one. It starts as SENDING; if the provider records the row as WAITING_TERMINAL through
  // aoEnviar, it moves to that, and the final save compares with WAITING_TERMINAL. Without it,
  // that save would expect a status the row no longer has.
  PaymentTransactionStatus guardadaComo = tentativa.status;
  // what the provider records of it right before its request (TEF: its request's id)
  c.aoEnviar = [&repo, &tentativa, &conta, &guardadaComo](const PagamentoTransacaoModel& antes) {
    // The provider builds its own model, so the stored attempt's id, and its account if there is
    // one, are put back; the write then lands on the row already there. The callback holds
    // references to locals of this function and is valid just while enviarCobranca runs.
    PagamentoTransacaoModel comConta = antes;
    comConta.id = tentativa.id;
    if (conta) comConta.conta = conta;
    repo.save(comConta, guardadaComo);
    guardadaComo = comConta.status;
  };
  PagamentoTransacaoModel t;
  try {
    t = provedor(terminal.provider).enviarCobranca(c, *cfg, terminal);
  } catch (const std::exception& e) {
    // a provider throws only before its request is out: the stored attempt never reached it
    const auto* app = dynamic_cast<const AppException*>(&e);
    // DECLINED is a settled state, so the sale is free for a new charge at once. NAO_APLICAVEL
    // keeps the row out of the start-up search, which looks for TEF rows with
    // PENDENTE_CONFIRMACAO.
    repo.updateStatus(tentativa.id, guardadaComo, EstadoHub::DECLINED,
                      {.errorMessage = QStringLiteral("Cobrança não enviada: ") +
                                       (app ? app->mensagem() : QString::fromUtf8(e.what())),
                       .tefStatusConfirmacao = QStringLiteral("NAO_APLICAVEL")});
    // Rethrows the same exception with its type, so the caller shows the provider's reason after
    // the row was closed.
    throw;
  }
  // the attempt is the one stored, whatever the provider built it from
  t.id = tentativa.id;
  if (conta) t.conta = conta;
  // over what was stored before the request, or what the provider recorded of it
  repo.save(t, guardadaComo);
  repo.registrarEvento(t.id, QStringLiteral("COBRANCA_DISPARADA"),
                       QStringLiteral("Cobrança de ") + CurrencyFormatter::formatCentavos(amountCents) +
                           QStringLiteral(" enviada ao terminal ") + terminal.apelido + QStringLiteral(" (") + nome +
                           QStringLiteral("). Status: ") + hubNomeStatus(t.status));
  // An answer that is already final needs no polling, and an uncertain one is left to the
  // operator's check or to the next reconciliation.
  if (hubEmAndamento(t.status)) acompanhamento().iniciarAcompanhamento(t);
  return t;
}

// Writes the provider's answer r over the row t and returns what now stands. A refusal of the
// write makes it read the row again and retry with the fresh status as the expected one. The event
// and the search for an approval without a sale follow a write that succeeded.
PagamentoTransacaoModel PagamentoHubService::gravarLeitura(PagamentoTransacaoModel t, const PagamentoTransacaoModel& r,
                                                           const PagamentoTransacaoRepository::DadosStatus& dados,
                                                           const QString& tipoEvento, const QString& texto) {
  PagamentoTransacaoRepository repo = transacoes();
  // the read is written over the row as stored when it lands: a move another terminal made
  // between the read and the write is read again, a bounded number of times
  for (int tentativa = 0;; ++tentativa) {
    // Nothing to write and nothing to journal. This also ends a lost race: t is PROCESSING and r
    // is APPROVED, another terminal writes APPROVED first, the write is refused, t is read again
    // as APPROVED and the loop leaves here without a second event.
    if (r.status == t.status) return r;
    try {
      repo.updateStatus(t.id, t.status, r.status, dados);
      break;
    } catch (const AppException&) {
      const auto agora = repo.getById(t.id);
      // taken for a refund meanwhile: its taker's answer is the record, never this older read
      if (agora && agora->status == EstadoHub::REFUNDING) return *agora;
      // Three writes at most, for tentativa 0, 1 and 2. If the row still has the status that was
      // expected, nobody moved it and the refusal has another cause, so a retry would fail the
      // same way and the exception goes up.
      if (tentativa >= 2 || !agora || agora->status == t.status) throw;
      t = *agora;
    }
  }
  repo.registrarEvento(t.id, tipoEvento,
                       texto + hubNomeStatus(t.status) + QStringLiteral(" para ") + hubNomeStatus(r.status));
  // An approval can arrive after its sale was closed or abandoned. The early return above skips
  // this step, so the report comes from the caller whose write landed.
  if (r.status == EstadoHub::APPROVED) registrarSeSemVenda(r);
  return r;
}

// Refreshes one attempt from its provider and stores the result. Without integration settings the
// stored row comes back unchanged; a failure of the provider call goes up to the caller. The
// refund code relies on this method to learn how an earlier refund ended, so it must not turn an
// uncertain row into a settled one without the provider's answer.
PagamentoTransacaoModel PagamentoHubService::atualizarStatusTransacao(const PagamentoTransacaoModel& copia) {
  // the stored row, not the caller's copy: the counter or another terminal may have moved it
  const PagamentoTransacaoModel t = retomarEstornoCaducado(transacoes().getById(copia.id).value_or(copia));
  // a refund its taker still runs ends with that taker's answer: a read of the approval now
  // would let a second refund go out
  if (t.status == EstadoHub::REFUNDING) return t;
  const auto cfg = integracao(t.empresaId, t.provider);
  if (!cfg) return t;
  const PagamentoTransacaoModel r =
      hubSemIdDoProvedor(t) ? lerPelaChave(*cfg, t) : provedor(t.provider).consultarStatus(*cfg, t);
  // the stored charge follows what the acquirer answered: the program's record, whoever asked
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("situação da cobrança na adquirente"));
  // The scope opened above starts after the provider has answered, so just the writes run as the
  // program's own work, whoever is logged in.
  PagamentoTransacaoRepository::DadosStatus dados = hubDadosDe(r);
  // hubDadosDe does not carry this field, so a change in the TEF confirmation is added here. It is
  // written together with a status change: with an equal status gravarLeitura returns before any
  // write.
  if (r.tefStatusConfirmacao != t.tefStatusConfirmacao) dados.tefStatusConfirmacao = r.tefStatusConfirmacao;
  // an attempt read by what it carried learns its order: later reads, cancels and refunds name it
  if ((!t.providerOrderId || t.providerOrderId->isEmpty()) && r.providerOrderId && !r.providerOrderId->isEmpty())
    dados.providerOrderId = r.providerOrderId;
  return gravarLeitura(t, r, dados, QStringLiteral("STATUS_ATUALIZADO"), QStringLiteral("Status alterado de "));
}

// Tells whether a request may still arrive at the provider, by the age of the row's last write or,
// without one, of its creation. An unusable date counts as on its way, the cautious answer,
// because the opposite would let an attempt be ended as never received. The limit itself is
// outside: at exactly kPrazoChegadaSegundos the answer is false.
bool PagamentoHubService::aCaminho(const PagamentoTransacaoModel& t) const {
  const QDateTime ultima = t.atualizadoEm && t.atualizadoEm->isValid() ? *t.atualizadoEm : t.criadoEm;
  return !ultima.isValid() || ultima.toUTC().secsTo(deps_.contexto.agora().toUTC()) < kPrazoChegadaSegundos;
}

// Finds out by its key what the provider holds of an attempt without an id. It writes nothing: the
// returned model goes to gravarLeitura, and a model returned with its status unchanged means that
// nothing is stored.
PagamentoTransacaoModel PagamentoHubService::lerPelaChave(const PagamentoIntegracaoModel& cfg,
                                                          const PagamentoTransacaoModel& t) {
  using A = PagamentoProvedorInterface::PelaChave::Achado;
  const auto achado = provedor(t.provider).buscarPelaChave(cfg, t);
  const QString nome = hubExibicao(t.provider);
  switch (achado.achado) {
    case A::uma:
      return achado.lida;
    // Silence proves nothing about the charge, so the row stays as it is and can be asked about
    // again.
    case A::semResposta:
      return t;
    // With several charges under one attempt the program cannot tell which one holds the money, so
    // it picks none and leaves the decision to a person.
    case A::varias:
      return t.copyWith({.status = EstadoHub::RECONCILIATION_REQUIRED,
                         .errorMessage = QStringLiteral("A ") + nome +
                                         QStringLiteral(" lista mais de uma cobrança desta tentativa. Confira a "
                                                        "maquininha antes de seguir."),
                         .atualizadoEm = deps_.contexto.agora()});
    case A::nenhuma:
      break;
  }
  // none carries it: the request never reached the provider, unless it is still on its way; a person
  // ends it, never the program on its own
  if (aCaminho(t)) return t;
  // RECONCILIATION_REQUIRED still counts as unresolved, so the sale stays blocked and the row
  // still qualifies for the key look-up. That is what lets cancelarTransacao search once more and
  // close it when the operator asks.
  return t.copyWith(
      {.status = EstadoHub::RECONCILIATION_REQUIRED,
       .errorMessage = QStringLiteral("Nenhuma cobrança desta tentativa consta na ") + nome +
                       QStringLiteral(": ela não chegou à maquininha. Confira a maquininha e use \"Cancelar "
                                      "cobrança\" para liberar a venda."),
       .atualizadoEm = deps_.contexto.agora()});
}

// The repository decides which approvals lack a sale at this moment; this looks for the id in that
// list. The status test comes first to spare the query for rows that cannot be in it.
bool PagamentoHubService::aprovadaSemVenda(const PagamentoTransacaoModel& t) const {
  if (t.status != EstadoHub::APPROVED) return false;
  for (const auto& s : transacoes().getAprovadasSemVenda(deps_.contexto.agora()))
    if (s.id == t.id) return true;
  return false;
}

// Reports an approved payment that nothing records: an event on the row, a log line and a signal.
// Returns false without any trace when the payment has its sale or is not approved. It does not
// refund; the payment appears in listarPagamentosAEstornar for a person to act on.
bool PagamentoHubService::registrarSeSemVenda(const PagamentoTransacaoModel& t) {
  if (!aprovadaSemVenda(t)) return false;
  PagamentoTransacaoRepository repo = transacoes();
  QString situacao;
  if (t.saleId && !t.saleId->isEmpty()) {
    // An id with no row in vendas gives an empty status, since value(0) of an empty result is a
    // default row. The text below then calls the sale abandoned, as it does for any status other
    // than FINALIZADA.
    const QString status = deps_.contexto.banco()
                               ->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {*t.saleId})
                               .value(0)
                               .value(QStringLiteral("status"))
                               .toString();
    situacao =
        QStringLiteral("para a venda ") + *t.saleId + QStringLiteral(", ") +
        (status == QStringLiteral("FINALIZADA") ? QStringLiteral("finalizada sem ele") : QStringLiteral("abandonada"));
  } else if (t.conta) {
    situacao = (t.conta->tipo == ContaDaCobranca::kMesa ? QStringLiteral("para a conta da mesa ")
                                                        : QStringLiteral("para a comanda ")) +
               t.conta->id + QStringLiteral(", encerrada sem ele");
  } else {
    situacao = QStringLiteral("sem venda nem conta que o receba");
  }
  // This event also serves as a mark: the start-up pass looks for ESTORNO_PENDENTE on the row and
  // does not report again a payment that has it.
  repo.registrarEvento(t.id, QStringLiteral("ESTORNO_PENDENTE"),
                       QStringLiteral("Pagamento de ") + CurrencyFormatter::formatCentavos(t.amountCents) +
                           QStringLiteral(" aprovado em ") + hubExibicao(t.provider) + QLatin1Char(' ') + situacao +
                           QStringLiteral(". O valor deve ser devolvido ao cliente."));
  Log::warn(QStringLiteral("[PagamentoHubService] Pagamento aprovado sem venda: ") + t.id + QStringLiteral(" (") +
            situacao + QLatin1Char(')'));
  // Emitted on the thread that runs this method, often a worker. Receivers that live on another
  // thread get it queued under Qt's automatic connection; a direct connection would run on the
  // worker.
  emit acompanhamento().pagamentoSemVenda(t);
  return true;
}

// True when some computer is known to own the TEF point and none of its owners is this one. With a
// point bound to PC-A and PC-B, the answer is false on either of them and true on PC-C. Every
// doubt gives false, so the transaction is treated as this computer's own.
bool PagamentoHubService::pontoTefDeOutroComputador(const PagamentoTransacaoModel& t) const {
  if (t.provider != PaymentProviderType::TEF || !t.terminalId || t.terminalId->isEmpty()) return false;
  try {
    auto db = deps_.contexto.banco();
    // Without both tables no owner can be read, so the point is taken as local.
    if (!db->hasTable(QStringLiteral("loja_computadores")) || !db->hasTable(QStringLiteral("payment_terminals")))
      return false;
    // the computers whose machine or TEF terminal number is this point, or that the point is bound to,
    // as maquinasDoComputador reads them
    const DbRows donos = db->rawQuery(
        QStringLiteral("SELECT c.device_id FROM loja_computadores c WHERE c.deletado_em IS NULL AND "
                       "(c.maquininha_id = ? OR c.tef_equipamento = ? OR c.tef_terminal_id IN (SELECT "
                       "p.terminal_id_externo FROM payment_terminals p WHERE p.id = ? AND p.provider = 'TEF' AND "
                       "p.deletado_em IS NULL) OR c.id IN (SELECT p.caixa_padrao_id FROM payment_terminals p WHERE "
                       "p.id = ? AND p.deletado_em IS NULL))"),
        {*t.terminalId, *t.terminalId, *t.terminalId, *t.terminalId});
    if (donos.isEmpty()) return false;  // a point no computer names: this one's, as before
    // Both ids are compared in lower case, since the stored one may differ in case from the local
    // one.
    const QString deste =
        (deps_.deviceId ? deps_.deviceId() : DispositivoLocal::obterOuCriar(db, {}, DispositivoLocal::NovoId::v7))
            .toLower();
    for (const DbRow& d : donos)
      if (d.value(QStringLiteral("device_id")).toString().toLower() == deste) return false;
    return true;
  } catch (const std::exception& e) {
    // A failed query must not hold back the confirmation or undo of a local transaction, so it is
    // logged and the point counts as this computer's.
    Log::warn(QStringLiteral("[PagamentoHubService] Dono do ponto TEF não conferido: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

namespace {
const QString kHubTefDeOutro = QStringLiteral(
    "Transação TEF feita no ponto de outro computador: só ele pode confirmá-la ou desfazê-la, o que faz ao "
    "iniciar.");
}  // namespace

// Tells the TEF client that the sale kept the payment. Other providers need no such second step,
// so they return true at once. A false answer leaves the row with its confirmation pending, and
// reconciliarTefPendente tries again at a later start-up.
bool PagamentoHubService::confirmarTransacao(const PagamentoTransacaoModel& t) {
  if (t.provider != PaymentProviderType::TEF) return true;
  if (pontoTefDeOutroComputador(t)) {
    // the other computer's client holds the transaction: a confirmation sent here reaches no one
    Log::warn(QStringLiteral("[PagamentoHubService] ") + kHubTefDeOutro + QStringLiteral(" (") + t.id +
              QLatin1Char(')'));
    // The event leaves a trace on the row for whoever looks at it later; the confirmation stays
    // pending and is settled by the computer that owns the point.
    transacoes().registrarEvento(t.id, QStringLiteral("TEF_DE_OUTRO_COMPUTADOR"), kHubTefDeOutro);
    return false;
  }
  const auto cfg = integracao(t.empresaId, t.provider);
  if (!cfg) return false;
  const bool ok =
      deps_.confirmarTef ? deps_.confirmarTef(*cfg, t) : TefPagamentoService::instance().confirmarTransacao(*cfg, t);
  // the client's word that it keeps the payment, recorded after the sale's act ended: the program's own
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("confirmação do TEF após a venda"));
  // Written after the client has accepted. Storing CONFIRMADO first would take the row out of the
  // start-up search even if the client had not received the confirmation.
  if (ok)
    transacoes().atualizarConfirmacaoTef(
        t.id, QStringLiteral("CONFIRMADO"),
        {QStringLiteral("TEF_CONFIRMADO"),
         QStringLiteral("Transação TEF confirmada formalmente após fechamento da venda.")});
  return ok;
}

// Undoes a TEF transaction that was not confirmed. For other providers it returns false, because
// this kind of undo does not exist for them and they are cancelled or refunded instead. It asks
// for no right of its own: reverterLote asks before calling it, and the start-up pass runs as the
// program.
bool PagamentoHubService::desfazerTransacao(const PagamentoTransacaoModel& t) {
  if (t.provider != PaymentProviderType::TEF) return false;
  if (pontoTefDeOutroComputador(t)) {
    Log::warn(QStringLiteral("[PagamentoHubService] ") + kHubTefDeOutro + QStringLiteral(" (") + t.id +
              QLatin1Char(')'));
    return false;
  }
  const auto cfg = integracao(t.empresaId, t.provider);
  if (!cfg) return false;
  const bool ok =
      deps_.desfazerTef ? deps_.desfazerTef(*cfg, t) : TefPagamentoService::instance().desfazerTransacao(*cfg, t);
  // Status, confirmation, message and event go in one call, so the row does not show CANCELED with
  // its confirmation still pending. The status of the given copy is the expected one.
  if (ok)
    transacoes().updateStatus(
        t.id, t.status, EstadoHub::CANCELED,
        {.errorMessage = QStringLiteral("Desfazimento efetuado pelo operador/sistema."),
         .tefStatusConfirmacao = QStringLiteral("DESFEITO")},
        PagamentoTransacaoRepository::Evento{QStringLiteral("TEF_DESFEITO"),
                                             QStringLiteral("Desfazimento oficial executado junto ao TEF.")});
  return ok;
}

// Chooses under which authority a reversal runs: the program's own for the sale in progress, the
// one already granted for a sale cancellation under way, or the user's right named by codigo. The
// caller must keep the result in a variable until its writes are done, because the scope it
// carries ends when it is destroyed, even though nobody reads it.
std::optional<GuardaDeAcesso::Resultado> PagamentoHubService::exigirParaReverter(const PagamentoTransacaoModel& t,
                                                                                 OrigemReversao origem,
                                                                                 const QString& codigo,
                                                                                 const QString& descricao) const {
  const bool temVenda = t.saleId && !t.saleId->isEmpty();
  // the sale being made withdraws its own charge, whoever makes it: the program undoes what that sale
  // left, as the sale's own clean-up
  const auto daCobranca = []() -> std::optional<GuardaDeAcesso::Resultado> {
    return GuardaDeAcesso::Resultado{std::nullopt, std::nullopt,
                                     std::make_unique<EscopoDeOperacao>(EscopoDeOperacao::sistema(
                                         QStringLiteral("cobrança da venda em curso desfeita")))};
  };
  if (origem == OrigemReversao::vendaEmCurso && !temVenda) return daCobranca();  // charged before the sale had a record
  // Stays false unless the sale is found to be still open. Example: with vendaEmCurso and a sale
  // in FINALIZADA the query finds a row, emCurso stays false and the user's right is asked; with
  // an open sale it finds none and the charge is withdrawn as clean-up.
  bool emCurso = false;
  if (origem != OrigemReversao::avulsa && temVenda) {
    try {
      auto d = deps_.contexto.banco();
      if (origem == OrigemReversao::vendaEmCurso) {
        // finished or abandoned, the sale is no longer being made: its money goes back on its own
        if (!d->hasTable(QStringLiteral("vendas")) ||
            d->rawQuery(QStringLiteral("SELECT 1 FROM vendas WHERE id = ? AND status IN ('FINALIZADA', 'CANCELADA') "
                                       "LIMIT 1"),
                        {*t.saleId})
                .isEmpty())
          emCurso = true;
      } else if (d->hasTable(QStringLiteral("sale_cancellations")) &&
                 !d->rawQuery(QStringLiteral("SELECT 1 FROM sale_cancellations WHERE sale_id = ? AND status = "
                                             "'PROCESSING' LIMIT 1"),
                              {*t.saleId})
                      .isEmpty()) {
        // the cancellation asked its own right (and spent its release) when it started; its reversals
        // may run on another thread than the one that asked
        return GuardaDeAcesso::Resultado{
            std::nullopt, std::nullopt,
            std::make_unique<EscopoDeOperacao>(EscopoDeOperacao::concedido({QStringLiteral("SALE_CANCEL")}))};
      }
    } catch (const std::exception& e) {
      // When the origin cannot be checked no exemption is given: the code falls through to the
      // user's right.
      Log::warn(QStringLiteral("[PagamentoHubService] Origem da reversão não conferida: ") +
                QString::fromUtf8(e.what()));
    }
  }
  if (emCurso) return daCobranca();
  // Reached by a loose reversal, by a sale that is already closed, by a cancellation without a
  // PROCESSING record and by a failed check. A refusal leaves as an exception, before any provider
  // is called.
  return GuardaDeAcesso::exigir({.codigo = codigo, .descricao = descricao}, deps_.contexto.database);
}

// Withdraws a charge that is not settled yet. True means that the provider cancelled it, or that
// it holds no such charge and none can still arrive; just then is the row moved to CANCELED. A
// false result leaves the row and its block on the sale as they were.
bool PagamentoHubService::cancelarTransacao(const PagamentoTransacaoModel& t, OrigemReversao origem) {
  const auto ato = exigirParaReverter(t, origem, QStringLiteral("PAYMENT_CANCEL_PENDING"),
                                      QStringLiteral("cancelar cobranças pendentes"));
  const auto cfg = integracao(t.empresaId, t.provider);
  if (!cfg) return false;
  bool ok = false;
  bool semCobranca = false;
  if (hubSemIdDoProvedor(t)) {
    // cancelled by what its key finds; none found and no longer on its way, there is nothing to cancel
    using A = PagamentoProvedorInterface::PelaChave::Achado;
    const auto achado = provedor(t.provider).buscarPelaChave(*cfg, t);
    // The charge that was found carries the provider's id, which the stored row lacks, so the
    // cancellation goes out with achado.lida. Several matches or no answer leave ok false. With no
    // match, an attempt younger than the arrival limit is also refused; past it, ok and
    // semCobranca both become true.
    if (achado.achado == A::uma)
      ok = provedor(t.provider).cancelarCobranca(*cfg, achado.lida);
    else if (achado.achado == A::nenhuma)
      ok = semCobranca = !aCaminho(t);
  } else {
    ok = provedor(t.provider).cancelarCobranca(*cfg, t);
  }
  if (ok) {
    PagamentoTransacaoRepository repo = transacoes();
    // The expected status is that of the caller's copy: if the row moved meanwhile, for instance
    // to APPROVED, the write is refused and the exception reaches the caller, and the newer state
    // is kept.
    repo.updateStatus(t.id, t.status, EstadoHub::CANCELED,
                      {.errorMessage = semCobranca ? QStringLiteral("Encerrada pelo operador: nenhuma cobrança dela "
                                                                    "consta na ") +
                                                         hubExibicao(t.provider) + QLatin1Char('.')
                                                   : QStringLiteral("Cancelado pelo operador no PDV.")});
    // The journal tells the two endings apart: a charge cancelled at the provider, and an attempt
    // that never became a charge.
    repo.registrarEvento(t.id, QStringLiteral("COBRANCA_CANCELADA"),
                         semCobranca
                             ? QStringLiteral("Tentativa encerrada pelo operador: a ") + hubExibicao(t.provider) +
                                   QStringLiteral(" não tem cobrança com a chave dela, nada foi cobrado.")
                             : QStringLiteral("Tentativa cancelada pelo operador."));
  }
  return ok;
}

namespace {
// This text and the two below are shared by estornar and naoEstaAEstornar, so the operator reads
// the same reason whichever check meets the conflict first.
const QString kHubNaoEstaAEstornar = QStringLiteral(
    "Este pagamento não está mais entre os pagamentos a estornar: ele já foi estornado ou uma venda "
    "o recebeu. Atualize a lista.");
const QString kHubPagouVenda = QStringLiteral(
    "Este pagamento já foi recebido por uma venda finalizada e não pode ser estornado por aqui: o estorno dele "
    "é feito pelo cancelamento dessa venda.");
const QString kHubEstornoEmCurso = QStringLiteral(
    "O estorno deste pagamento já está em andamento em outro terminal. Aguarde a resposta da adquirente e "
    "atualize a lista.");
}  // namespace

// The public way in for sales and batches. A payment already refunded comes back as a normal
// result, so a repeated request does no harm.
PagamentoTransacaoModel PagamentoHubService::estornarTransacao(const PagamentoTransacaoModel& copia,
                                                               OrigemReversao origem,
                                                               const std::optional<QString>& motivo) {
  return estornar(copia, origem, motivo, false);
}

// Gives an approved payment back. The order matters: right, earlier refund in doubt, sale line,
// status, settings, claim, provider, record. Before the claim a refusal leaves the payment as it
// was read; after it gravarEstorno must run whatever happens, or the row stays REFUNDING until the
// claim lapses. daLista tells that the request came from the refund list, where an already
// refunded row means an outdated screen and is refused.
PagamentoTransacaoModel PagamentoHubService::estornar(const PagamentoTransacaoModel& copia, OrigemReversao origem,
                                                      const std::optional<QString>& motivo, bool daLista) {
  PagamentoTransacaoRepository repo = transacoes();
  // the stored row, not the caller's copy: another closing's sale or terminal may have taken it
  PagamentoTransacaoModel t = retomarEstornoCaducado(repo.getById(copia.id).value_or(copia));
  const auto ato =
      exigirParaReverter(t, origem, QStringLiteral("PAYMENT_REFUND"), QStringLiteral("estornar pagamentos aprovados"));
  // Once the provider has answered, the new status chooses the way: REFUNDED returns below without
  // a second request, and APPROVED means the earlier refund was not made, so a new one may go out.
  if (t.isEstornoEmDuvida()) {
    // an earlier refund went out and its answer was lost: the provider says whether it was made
    // before anything is asked again
    t = atualizarStatusTransacao(t);
    if (hubIncerto(t.status))
      throw AppException(
          QStringLiteral("O estorno pedido antes à ") + hubExibicao(t.provider) +
          QStringLiteral(" ficou sem resposta e a situação continua incerta (") + hubNomeStatus(t.status) +
          QStringLiteral("). Nada foi pedido de novo: confira na adquirente e, se o valor já voltou ao cliente, "
                         "registre o estorno feito fora do sistema."));
  }
  // outside the cancellation of the sale it paid, a payment a sale took is not refunded
  const bool semLinhaDeVenda = origem != OrigemReversao::cancelamentoDaVenda;
  // REFUNDED is left out here so that the next test can answer for it; otherwise a repeated
  // request would be told that a sale took the payment.
  if (semLinhaDeVenda && t.status != EstadoHub::REFUNDED && repo.tomadaPorLinhaDeVenda(t.id))
    throw AppException(kHubPagouVenda);
  if (t.status == EstadoHub::REFUNDED) {
    if (daLista) throw AppException(kHubNaoEstaAEstornar);
    return t;
  }
  if (t.status == EstadoHub::REFUNDING) throw AppException(kHubEstornoEmCurso);
  // PARTIALLY_REFUNDED is accepted because part of the money is still with the shop.
  if (t.status != EstadoHub::APPROVED && t.status != EstadoHub::PARTIALLY_REFUNDED)
    throw AppException(QStringLiteral("A transação ") + t.id + QStringLiteral(" está com status ") +
                       hubNomeStatus(t.status) + QStringLiteral(" e não pode ser estornada."));
  const QString nome = hubExibicao(t.provider);
  const auto cfg = integracao(t.empresaId, t.provider);
  // Stricter than a cancellation or a status read, which accept settings that are switched off.
  if (!cfg || !cfg->ativo)
    throw AppException(QStringLiteral("A integração com ") + nome +
                       QStringLiteral(" está desativada ou não configurada."));
  // taken before the provider is asked: a second act on it (another terminal's refund or record
  // of one made outside, a sale receiving it) is refused instead of giving the money back twice
  const std::optional<QString> vendaLida =
      semLinhaDeVenda ? std::optional<QString>(t.saleId.value_or(QString())) : std::nullopt;
  // The claim is made against the status read before it, so of two terminals that both read
  // APPROVED just one gets the row. vendaLida carries the sale seen at that read, as an empty
  // string when there was none, and is absent when the sale itself is being cancelled.
  // tomadorDoEstorno identifies this process for a later check of a stalled claim.
  if (!repo.tomarParaEstorno(
          t.id, t.status, vendaLida,
          {QStringLiteral("SOLICITACAO_ESTORNO"), QStringLiteral("Iniciando solicitação de estorno junto à ") + nome +
                                                      QStringLiteral(". Motivo: ") +
                                                      motivo.value_or(QStringLiteral("Cancelamento de venda"))},
          tomadorDoEstorno(), deps_.contexto.agora())) {
    // The claim failed because the row changed, so it is read again and the reason closest to its
    // present state is given: a refund running, a sale that took the payment, or a row no longer
    // to be refunded.
    const auto agora = repo.getById(t.id);
    if (agora && agora->status == EstadoHub::REFUNDING) throw AppException(kHubEstornoEmCurso);
    if (semLinhaDeVenda && repo.tomadaPorLinhaDeVenda(t.id)) throw AppException(kHubPagouVenda);
    throw AppException(kHubNaoEstaAEstornar);
  }
  PagamentoTransacaoModel r;
  try {
    r = provedor(t.provider).estornarTransacao(std::nullopt, *cfg, motivo, t);
  } catch (const std::exception& e) {
    // a provider throws only before its request is out: the approval stands as it was
    const auto* app = dynamic_cast<const AppException*>(&e);
    // The claim changed the row and not the local t, so t.status is still the state before it.
    // Writing it back takes the row from REFUNDING to APPROVED, for example, and the refund can be
    // tried again.
    gravarEstorno(t.id, t.status,
                  {.errorMessage =
                       QStringLiteral("Estorno não enviado: ") + (app ? app->mensagem() : QString::fromUtf8(e.what()))},
                  {QStringLiteral("ESTORNO_NAO_ENVIADO"), QStringLiteral("O pedido de estorno não chegou à ") + nome +
                                                              QStringLiteral(": nada foi estornado.")});
    throw;
  }
  // The answer is judged against the status before the claim. From APPROVED: REFUNDED is a full
  // refund, PARTIALLY_REFUNDED a partial one, and APPROVED a refusal. From PARTIALLY_REFUNDED the
  // same status again is a refusal too, since nothing changed, which is why the second test
  // excludes it. What remains is uncertain.
  PagamentoTransacaoRepository::Evento evento;
  if (r.status == EstadoHub::REFUNDED)
    evento = {QStringLiteral("ESTORNO_CONFIRMADO"),
              QStringLiteral("Estorno total confirmado pela adquirente ") + nome + QLatin1Char('.')};
  else if (r.status == EstadoHub::PARTIALLY_REFUNDED && t.status != EstadoHub::PARTIALLY_REFUNDED)
    evento = {QStringLiteral("ESTORNO_PARCIAL_CONFIRMADO"),
              QStringLiteral("Estorno parcial confirmado pela adquirente ") + nome + QLatin1Char('.')};
  else if (r.status == t.status)
    evento = {QStringLiteral("ESTORNO_RECUSADO"),
              QStringLiteral("Estorno não efetuado pela adquirente ") + nome + QStringLiteral(": ") +
                  r.errorMessage.value_or(QStringLiteral("sem motivo informado")) + QLatin1Char('.')};
  else
    evento = {QStringLiteral("ESTORNO_INCERTO"), QStringLiteral("Solicitação de estorno resultou em status incerto: ") +
                                                     hubNomeStatus(r.status) +
                                                     QStringLiteral(". Necessária reconciliação.")};
  // a TEF cancellation also ends the pending confirmation, in the status's own write
  PagamentoTransacaoRepository::DadosStatus dados{.rawResponseJson = r.rawResponseJson, .errorMessage = r.errorMessage};
  if (r.tefStatusConfirmacao && r.tefStatusConfirmacao != t.tefStatusConfirmacao)
    dados.tefStatusConfirmacao = r.tefStatusConfirmacao;
  gravarEstorno(t.id, r.status, dados, evento);
  // The row is read back because gravarEstorno may have kept a state written by someone else; r
  // serves if it cannot be found.
  return transacoes().getById(t.id).value_or(r);
}

// Ends a claimed refund by writing the provider's answer. Each round reads the row first and uses
// its present status as the expected one, so another terminal's write causes a new round and the
// answer is not lost. The writes run as the program's own, because a refund already made must be
// recorded whatever rights the user has.
void PagamentoHubService::gravarEstorno(const QString& id, PaymentTransactionStatus para,
                                        const PagamentoTransacaoRepository::DadosStatus& dados,
                                        const PagamentoTransacaoRepository::Evento& evento) {
  PagamentoTransacaoRepository repo = transacoes();
  // the provider's answer is the record whatever came meanwhile: written over the row as it
  // stands (a start-up elsewhere may have read the provider while the refund ran)
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("resposta do estorno na adquirente"));
  for (int tentativa = 0;; ++tentativa) {
    const auto agora = repo.getById(id);
    if (!agora) throw AppException(QStringLiteral("A cobrança não foi encontrada."));
    try {
      // An event is the whole record here, with the registered status added to its text. Example:
      // the answer is REFUNDED and the row already says REFUNDED because another terminal read it
      // first.
      if (agora->status == para ||
          MovimentosStatus::recusa(QStringLiteral("payment_transactions"), QStringLiteral("status"),
                                   hubNomeStatus(agora->status), hubNomeStatus(para))) {
        // nothing to move (or no move to make): the answer is journalled on the row
        repo.registrarEvento(id, evento.tipo,
                             evento.payload + QStringLiteral(" (situação registrada: ") + hubNomeStatus(agora->status) +
                                 QLatin1Char(')'));
        return;
      }
      // the answer settles the claim, whatever it says: a timeout left in doubt is asked about
      // as any uncertain charge
      PagamentoTransacaoRepository::DadosStatus comFim = dados;
      // Set on a copy, since dados is constant. It goes in the same write as the status, so the
      // row does not leave REFUNDING with a claim still on it.
      comFim.encerraTomadaDeEstorno = true;
      repo.updateStatus(id, agora->status, para, comFim, evento);
      return;
    } catch (const AppException&) {
      // Three rounds in all; after the third refusal the exception goes up and does not hide that
      // the answer was not stored.
      if (tentativa >= 2) throw;
    }
  }
}

// Reverses the payments one after another and returns one item for each, in the given order. The
// present state of each row picks the action: ask, undo, cancel, refund or nothing. A failure
// stays in its own item and the rest of the batch goes on, so the caller must read the items and
// not just the overall flag.
LoteReversaoResultado PagamentoHubService::reverterLote(const QString& motivo,
                                                        const QList<PagamentoTransacaoModel>& transacoes,
                                                        OrigemReversao origem, const OnProgresso& onProgresso) {
  LoteReversaoResultado lote;
  int falhas = 0;
  for (const PagamentoTransacaoModel& copia : transacoes) {
    PagamentoTransacaoModel t = copia;
    try {
      // A stalled refund is turned into one in doubt before the state is judged. If that fails, t
      // keeps the caller's copy and the checks further on decide.
      t = retomarEstornoCaducado(copia);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[PagamentoHubService] Estorno parado não retomado: ") + QString::fromUtf8(e.what()));
    }
    // Starts as failed, so a path that ends without an explicit success is reported as a failure.
    ItemReversaoResultado item{TransacaoPagamentoResumo::de(t), false, std::nullopt};
    auto falhou = [&](const QString& m) {
      item.sucesso = false;
      item.mensagem = m;
    };
    try {
      const QString nome = hubExibicao(t.provider);
      if (onProgresso) onProgresso(t, QStringLiteral("Iniciando reversão no provedor ") + nome + QStringLiteral("..."));
      // A TEF transaction waiting for confirmation is left out even when its status is uncertain:
      // the branch below undoes it at the client, which needs no prior question.
      if (hubIncerto(t.status) && !(t.provider == PaymentProviderType::TEF && t.isPendenteConfirmacaoTef())) {
        // nobody knows whether money was taken or already given back: the provider is asked first
        if (onProgresso)
          onProgresso(t, QStringLiteral("Consultando a situação junto à ") + nome + QStringLiteral("..."));
        const PagamentoTransacaoModel r = atualizarStatusTransacao(t);
        item.transacao = TransacaoPagamentoResumo::de(r);
        if (hubIncerto(r.status) && r.isEstornoEmDuvida()) {
          falhou(QStringLiteral("O estorno pedido antes à ") + nome +
                 QStringLiteral(" ficou sem resposta e a situação continua incerta (") + hubNomeStatus(r.status) +
                 QStringLiteral("). Nada foi pedido de novo: confira na adquirente e, se o valor já voltou ao "
                                "cliente, registre o estorno feito fora do sistema."));
        } else if (hubIncerto(r.status)) {
          falhou(QStringLiteral("A situação do pagamento junto à ") + nome + QStringLiteral(" continua incerta (") +
                 hubNomeStatus(r.status) +
                 QStringLiteral("). Nada foi estornado; confira na adquirente antes de remover o pagamento."));
        } else {
          // The same method handles the refreshed row as a batch of one, so the rules for each
          // state exist once. UNKNOWN that turned out APPROVED is refunded there; one that turned
          // out DECLINED is a success with nothing to give back. If the inner batch came back
          // empty, the present item is kept.
          const LoteReversaoResultado uma = reverterLote(motivo, {r}, origem, onProgresso);
          item = uma.itens.value(0, item);
        }
      } else if (t.provider == PaymentProviderType::TEF && t.isPendenteConfirmacaoTef()) {
        // The right is asked here because desfazerTransacao does not ask for it, while
        // cancelarTransacao and estornarTransacao ask on their own.
        const auto ato = exigirParaReverter(t, origem, QStringLiteral("PAYMENT_CANCEL_PENDING"),
                                            QStringLiteral("cancelar cobranças pendentes"));
        if (pontoTefDeOutroComputador(t))
          falhou(kHubTefDeOutro);
        else if (desfazerTransacao(t))
          item.sucesso = true;
        else
          falhou(QStringLiteral("Falha no desfazimento da transação TEF."));
      } else if (t.status == EstadoHub::REFUNDED) {
        // Already given back, so the goal of the batch is met and the provider is not called.
        item.sucesso = true;
      } else if (t.status == EstadoHub::REFUNDING) {
        falhou(kHubEstornoEmCurso);
      } else if (hubEmAndamento(t.status)) {
        if (cancelarTransacao(t, origem))
          item.sucesso = true;
        else
          falhou(QStringLiteral("Não foi possível cancelar a cobrança em andamento no terminal."));
      } else if (t.status == EstadoHub::APPROVED || t.status == EstadoHub::PARTIALLY_REFUNDED) {
        if (onProgresso)
          onProgresso(t, QStringLiteral("Solicitando estorno de ") + CurrencyFormatter::formatCentavos(t.amountCents) +
                             QStringLiteral(" junto à ") + nome + QStringLiteral("..."));
        const PagamentoTransacaoModel r = estornarTransacao(t, origem, motivo);
        item.transacao = TransacaoPagamentoResumo::de(r);
        // A full refund is the one result that counts. PARTIALLY_REFUNDED is reported as a failure
        // because part of the money has not gone back.
        if (r.status == EstadoHub::REFUNDED)
          item.sucesso = true;
        else if (r.status == EstadoHub::RECONCILIATION_REQUIRED)
          falhou(r.errorMessage.value_or(
              QStringLiteral("Timeout na adquirente. Estado incerto que requer reconciliação.")));
        else
          falhou(r.errorMessage.value_or(QStringLiteral("Estorno recusado ou não confirmado pela adquirente.")));
      } else if (nadaAReverter(t)) {
        item.sucesso = true;  // nothing was taken to give back
      } else {
        falhou(QStringLiteral("A transação está com status ") + hubNomeStatus(t.status) +
               QStringLiteral(" e não pode ser revertida automaticamente."));
      }
    } catch (const AppException& e) {
      // Catches a refusal of rights as well as one from the refund itself. It stands before the
      // general handler because C++ takes the first one that fits, and mensagem holds the text
      // meant for the operator.
      falhou(e.mensagem());
    } catch (const std::exception& e) {
      falhou(QString::fromUtf8(e.what()));
    }
    if (!item.sucesso) ++falhas;
    lote.itens.append(item);
  }
  // Three payments with one failure give three items and sucesso false. An empty list gives true:
  // there was nothing to reverse.
  lote.sucesso = falhas == 0;
  return lote;
}

// Runs reverterLote on a worker and brings progress and result back to contexto. The hub is
// captured by plain pointer, so it has to outlive the worker.
void PagamentoHubService::reverterLoteTransacoes(const QString& motivo, const QList<TransacaoPagamentoResumo>& resumos,
                                                 OrigemReversao origem, QObject* contexto,
                                                 std::function<void(LoteReversaoResultado)> concluido,
                                                 OnProgresso onProgresso) {
  // Becomes null when contexto is destroyed, for example when its window closes during a refund;
  // the reversal goes on without reporting.
  QPointer<QObject> ctx(contexto);
  OnProgresso progresso;
  // The progress text is born on the worker and must be shown on the context's thread, hence the
  // queued call. ctx is tested twice, because the object can disappear between posting the call
  // and running it.
  if (onProgresso)
    progresso = [ctx, onProgresso](const PagamentoTransacaoModel& t, const QString& texto) {
      if (ctx)
        QMetaObject::invokeMethod(
            ctx.data(),
            [ctx, onProgresso, t, texto] {
              if (ctx) onProgresso(t, texto);
            },
            Qt::QueuedConnection);
    };
  runInBackground<LoteReversaoResultado>(
      contexto,
      [this, motivo, resumos, origem, progresso] {
        // the stored rows: a line's copy may be older than its attempt
        PagamentoTransacaoRepository repo = transacoes();
        QList<PagamentoTransacaoModel> lista;
        QList<ItemReversaoResultado> ausentes;
        for (const TransacaoPagamentoResumo& r : resumos) {
          // An id with no stored row cannot be reversed; it is set aside as a failure and does not
          // stop the others.
          if (auto t = repo.getById(r.id))
            lista << *t;
          else
            ausentes.append({r, false, QStringLiteral("Identificador da transação não encontrado no banco local.")});
        }
        LoteReversaoResultado lote = reverterLote(motivo, lista, origem, progresso);
        if (!ausentes.isEmpty()) {
          // The missing ones go to the end, so items do not follow the order of the request: for
          // A, B, C with B missing the result is A, C, B. Callers should match items by the
          // transaction's id.
          lote.itens.append(ausentes);
          lote.sucesso = false;
        }
        return lote;
      },
      [concluido, resumos](LoteReversaoResultado lote, std::exception_ptr erro) {
        // An exception that escaped the worker leaves no partial result to trust, so every
        // requested line is reported as failed with the same text.
        if (erro) {
          lote = {};
          for (const auto& r : resumos) lote.itens.append({r, false, describeException(erro)});
        }
        if (concluido) concluido(lote);
      });
}

// ---- the payments to refund ----

QList<PagamentoTransacaoModel> PagamentoHubService::listarPagamentosAEstornar() const {
  // a refund whose taker is gone is listed as in doubt, not hidden as running elsewhere
  PagamentoTransacaoRepository repo = transacoes();
  // Stalled refunds are taken out of REFUNDING before the list is read, so that they are already
  // in their new state when the query runs. A failure on one row is logged and the list is still
  // returned.
  for (const auto& t : repo.getTransacoesPendentesReconciliacao())
    if (t.status == EstadoHub::REFUNDING) try {
        retomarEstornoCaducado(t);
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[PagamentoHubService] Estorno parado não retomado: ") + QString::fromUtf8(e.what()));
      }
  return repo.getAprovadasSemVenda(deps_.contexto.agora());
}

// The computer's id in lower case, or an empty text when it cannot be read. A refund is not
// refused for lack of it; the claim then carries just the process number.
QString PagamentoHubService::dispositivoDoEstorno() const {
  try {
    return (deps_.deviceId ? deps_.deviceId()
                           : DispositivoLocal::obterOuCriar(deps_.contexto.banco(), {}, DispositivoLocal::NovoId::v7))
        .toLower();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PagamentoHubService] Terminal do estorno não identificado: ") +
              QString::fromUtf8(e.what()));
    return {};
  }
}

// Device and process together, such as "pc-a/4321". After a restart the same device has another
// number, which is how a claim of the dead process is told from one still running here.
QString PagamentoHubService::tomadorDoEstorno() const {
  return dispositivoDoEstorno() + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
}

// Releases a refund claim whose owner will not answer any more and returns the row as it then
// stands. Any other status comes back untouched, without a query. A claim still alive stays
// REFUNDING, and callers take that as a refund in progress elsewhere.
PagamentoTransacaoModel PagamentoHubService::retomarEstornoCaducado(const PagamentoTransacaoModel& copia) const {
  if (copia.status != EstadoHub::REFUNDING) return copia;
  PagamentoTransacaoRepository repo = transacoes();
  const QDateTime agora = deps_.contexto.agora();
  // the claim lapsed, or its taker was a process of this terminal that a restart outlived: whoever
  // comes next finds the refund in doubt, and the provider is asked before anything else
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("estorno sem resposta retomado"));
  // The first time is the limit: a claim made before it has lapsed. The device and the full owner
  // name go together so that another process's claim on this device can be ended sooner, while
  // this process's own claim is respected.
  repo.encerrarEstornoCaducado(
      copia.id, agora.addSecs(-kPrazoTomadaEstornoSegundos), dispositivoDoEstorno(), tomadorDoEstorno(), agora,
      {QStringLiteral("ESTORNO_INTERROMPIDO"),
       QStringLiteral("O estorno pedido à ") + hubExibicao(copia.provider) +
           QStringLiteral(" ficou sem resposta de quem o pediu (") +
           copia.estornoTomadoPor.value_or(QStringLiteral("?")) +
           QStringLiteral("): situação incerta até a adquirente ou o registro de um estorno feito fora dizer.")});
  return repo.getById(copia.id).value_or(copia);
}

namespace {
// Empty when the payment left the list after the operator's screen was filled.
std::optional<PagamentoTransacaoModel> hubAEstornar(const QList<PagamentoTransacaoModel>& lista, const QString& id) {
  for (const auto& t : lista)
    if (t.id == id) return t;
  return std::nullopt;
}
}  // namespace

// Builds the exception and leaves the throw to the caller, so the compiler sees there that the
// method ends.
AppException PagamentoHubService::naoEstaAEstornar(const QString& id) const {
  // taken by another terminal's refund, still waiting for its provider: said so, not "refunded"
  const auto agora = transacoes().getById(id);
  if (agora && agora->status == EstadoHub::REFUNDING) return AppException(kHubEstornoEmCurso);
  return AppException(kHubNaoEstaAEstornar);
}

// Refunds a payment chosen from the list of those without a sale. The list is read again, because
// between the screen and the click another terminal may have refunded the payment or a sale may
// have taken it. The refund then goes as avulsa, which gets no exemption from the user's right.
PagamentoTransacaoModel PagamentoHubService::estornarPagamentoSemVenda(const QString& id, const QString& motivo) {
  const GuardaDeAcesso::Resultado ato =
      GuardaDeAcesso::exigir({.codigo = kDireitoEstornar, .descricao = QStringLiteral("estornar pagamentos aprovados")},
                             deps_.contexto.database);
  const auto t = hubAEstornar(listarPagamentosAEstornar(), id);
  if (!t) throw naoEstaAEstornar(id);
  return estornar(*t, OrigemReversao::avulsa, motivo, true);
}

// Records that the money was given back by other means; no provider is called. The note is
// required because it is the record's explanation of how the customer was repaid.
PagamentoTransacaoModel PagamentoHubService::registrarEstornoExterno(const QString& id, const QString& observacao) {
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = kDireitoEstornar, .descricao = QStringLiteral("registrar o estorno de pagamentos aprovados")},
      deps_.contexto.database);
  const QString como = observacao.trimmed();
  if (como.isEmpty())
    throw AppException(
        QStringLiteral("Informe como o valor foi devolvido ao cliente (por exemplo: estorno feito "
                       "na maquininha, transferência PIX)."));
  const auto t = hubAEstornar(listarPagamentosAEstornar(), id);
  if (!t) throw naoEstaAEstornar(id);
  const QString texto = QStringLiteral("Estorno feito fora do sistema: ") + como;
  // The payment can be taken between the list and this write. A false result means that this
  // record was not made, and the reason is read from the row's present state.
  if (!transacoes().registrarEstornoExterno(
          id, texto,
          {QStringLiteral("ESTORNO_EXTERNO_REGISTRADO"),
           QStringLiteral("Estorno de ") + CurrencyFormatter::formatCentavos(t->amountCents) + QStringLiteral(" em ") +
               hubExibicao(t->provider) + QStringLiteral(" registrado como feito fora do sistema: ") + como}))
    throw naoEstaAEstornar(id);
  // Read back before success is reported: the operator must not be told that a refund is recorded
  // when the row does not say REFUNDED.
  const auto lida = transacoes().getById(id);
  if (!lida || lida->status != EstadoHub::REFUNDED)
    throw AppException(QStringLiteral("O estorno não foi gravado. Tente novamente."));
  return *lida;
}

// ---- Mercado Pago PIX ----

bool PagamentoHubService::isPixMercadoPagoDisponivel(const QString& empresaId) const {
  // A yes-or-no answer for the screen: any failure, a database error included, means that PIX is
  // not offered. A token made of blanks counts as missing.
  try {
    const auto cfg = integracao(empresaId, PaymentProviderType::MERCADO_PAGO);
    return cfg && cfg->ativo && cfg->isPixAtivo() && !cfg->mpAccessToken.trimmed().isEmpty() &&
           cfg->suportaForma(QStringLiteral("PIX"));
  } catch (...) {
    return false;
  }
}

// Creates a PIX charge under a key chosen by the caller. The same key must be sent again when the
// caller repeats a request, and a new one for a new charge.
PagamentoTransacaoModel PagamentoHubService::iniciarPixMercadoPago(qint64 amountCents, const QString& descricao,
                                                                   const QString& empresaId,
                                                                   const QString& idempotencyKey,
                                                                   const std::optional<QString>& saleId) {
  const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PAYMENT_MERCADO_PAGO_USE"), .descricao = QStringLiteral("cobrar pelo Mercado Pago")},
      deps_.contexto.database);
  const auto cfg = integracao(empresaId, PaymentProviderType::MERCADO_PAGO);
  if (!cfg || !cfg->ativo || !cfg->isPixAtivo() || cfg->mpAccessToken.isEmpty())
    throw AppException(QStringLiteral("A cobrança PIX via Mercado Pago está desativada ou não configurada."));
  PagamentoTransacaoRepository repo = transacoes();
  // A repeated call returns the stored charge in whatever state it is and creates no second one at
  // the provider.
  if (auto existente = repo.getByIdempotencyKey(idempotencyKey)) return *existente;
  // Creating a PIX is a method of the Mercado Pago class and not of the common interface, hence
  // the cast. If the supplied provider is of another class, the hub's own service is used.
  auto* mp = dynamic_cast<MercadoPagoPaymentService*>(&provedor(PaymentProviderType::MERCADO_PAGO));
  if (!mp) mp = mercadoPago_.get();
  const PagamentoTransacaoModel t = mp->criarPixCobranca(amountCents, *cfg, descricao, idempotencyKey, saleId);
  repo.save(t);
  repo.registrarEvento(t.id, QStringLiteral("PIX_CRIADO"),
                       QStringLiteral("Cobrança PIX Mercado Pago de ") +
                           CurrencyFormatter::formatCentavos(amountCents) + QStringLiteral(" criada. ID: ") +
                           t.providerPaymentId.value_or(QString()));
  return t;
}

// Reads the PIX at Mercado Pago and stores what changed, starting from the stored row because the
// caller's copy may be old. Without settings that row is returned as it is.
PagamentoTransacaoModel PagamentoHubService::consultarPixMercadoPago(const PagamentoTransacaoModel& copia) {
  const PagamentoTransacaoModel t = transacoes().getById(copia.id).value_or(copia);
  const auto cfg = integracao(t.empresaId, PaymentProviderType::MERCADO_PAGO);
  if (!cfg) return t;
  const PagamentoTransacaoModel r = mercadoPago_->consultarPixStatus(*cfg, t);
  // the provider's word on its PIX, recorded whoever asked: the program's own record
  const EscopoDeOperacao registro = EscopoDeOperacao::sistema(QStringLiteral("situação do PIX na adquirente"));
  const PagamentoTransacaoRepository::DadosStatus dados{.authorizationCode = r.authorizationCode,
                                                        .nsu = r.nsu,
                                                        .rawResponseJson = r.rawResponseJson,
                                                        .errorMessage = r.errorMessage,
                                                        .providerPaymentId = r.providerPaymentId,
                                                        .providerTransactionId = r.providerTransactionId};
  if (r.status == t.status) {
    // Without a change of status or reference nothing is written, so repeated polling does not
    // fill the journal.
    if (r.nsu == t.nsu) return r;
    // the same state with the provider's reference learnt meanwhile
    PagamentoTransacaoRepository repo = transacoes();
    // Written here because gravarLeitura returns at once when the status is equal, and the new
    // reference would be lost.
    repo.updateStatus(t.id, t.status, r.status, dados);
    repo.registrarEvento(t.id, QStringLiteral("STATUS_PIX_ATUALIZADO"),
                         QStringLiteral("Status do PIX alterado de ") + hubNomeStatus(t.status) +
                             QStringLiteral(" para ") + hubNomeStatus(r.status));
    return r;
  }
  return gravarLeitura(t, r, dados, QStringLiteral("STATUS_PIX_ATUALIZADO"),
                       QStringLiteral("Status do PIX alterado de "));
}

// Finds the sale's last pending PIX and refreshes it. Empty means that there is none. If the
// provider cannot be reached, the stored row is returned, so the caller still knows that a charge
// is open.
std::optional<PagamentoTransacaoModel> PagamentoHubService::recuperarPixPendente(const QString& saleId) {
  const auto t = transacoes().getUltimoPixPendente(saleId);
  if (!t) return std::nullopt;
  try {
    return consultarPixMercadoPago(*t);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PagamentoHubService] Erro ao recuperar status do PIX pendente: ") +
              QString::fromUtf8(e.what()));
    return t;
  }
}

bool PagamentoHubService::cancelarPixMercadoPago(const PagamentoTransacaoModel& t, OrigemReversao origem) {
  const auto ato = exigirParaReverter(t, origem, QStringLiteral("PAYMENT_CANCEL_PENDING"),
                                      QStringLiteral("cancelar cobranças pendentes"));
  const auto cfg = integracao(t.empresaId, PaymentProviderType::MERCADO_PAGO);
  if (!cfg) return false;
  const bool ok = mercadoPago_->cancelarPixCobranca(*cfg, t);
  // The row moves to CANCELED after the provider agreed. A refusal leaves the PIX pending, since
  // the customer may still pay it.
  if (ok) {
    PagamentoTransacaoRepository repo = transacoes();
    repo.updateStatus(t.id, t.status, EstadoHub::CANCELED);
    repo.registrarEvento(t.id, QStringLiteral("PIX_CANCELADO"),
                         QStringLiteral("Cobrança PIX cancelada pelo operador."));
  }
  return ok;
}

// ---- start-up ----

QStringList PagamentoHubService::maquinasDoComputador(const QString& deviceId) const {
  // Collects the terminals this computer charges through, from three places: its own machine, the
  // TEF point with its terminal number, and the machines bound to it in the settings. Repeated ids
  // are skipped: machine M1, TEF point T1 and bound machines M1 and M2 give M1, T1, M2. An unknown
  // computer or a missing table gives a shorter or empty list, and the start-up pass then has less
  // to settle.
  QStringList ids;
  if (deviceId.isEmpty()) return ids;
  auto db = deps_.contexto.banco();
  if (!db->hasTable(QStringLiteral("loja_computadores"))) return ids;
  // Device ids are looked up in lower case, as in the other comparisons of this class.
  const auto computador = FilialRepository(db).obterComputadorPorDeviceId(deviceId.toLower());
  if (!computador) return ids;
  if (computador->maquininhaId && !computador->maquininhaId->isEmpty()) ids << *computador->maquininhaId;
  if (!db->hasTable(QStringLiteral("payment_terminals"))) return ids;
  // the TEF point's record carries the computer's TEF terminal number
  const QString tefTerminal = computador->tefTerminalId.value_or(QString()).trimmed();
  if (!tefTerminal.isEmpty())
    for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT id FROM payment_terminals WHERE provider = 'TEF' AND "
                                                      "terminal_id_externo = ? AND deletado_em IS NULL"),
                                       {tefTerminal}))
      if (!ids.contains(r.value(QStringLiteral("id")).toString())) ids << r.value(QStringLiteral("id")).toString();
  // a machine the payment settings bound to this computer: the counter charges through it
  for (const DbRow& r : db->rawQuery(
           QStringLiteral("SELECT id FROM payment_terminals WHERE caixa_padrao_id = ? AND deletado_em IS NULL"),
           {computador->id}))
    if (!ids.contains(r.value(QStringLiteral("id")).toString())) ids << r.value(QStringLiteral("id")).toString();
  return ids;
}

// Translates the device id into the id of the computer's record, the one used to find its PIX
// charges. Empty when the device or the table is unknown.
QString PagamentoHubService::computadorIdDe(const QString& deviceId) const {
  if (deviceId.isEmpty()) return {};
  auto db = deps_.contexto.banco();
  if (!db->hasTable(QStringLiteral("loja_computadores"))) return {};
  const auto computador = FilialRepository(db).obterComputadorPorDeviceId(deviceId.toLower());
  return computador ? computador->id : QString();
}

// Decides the fate of one TEF approval still waiting for its confirmation. The tests go from
// certain to less certain: already refunded, paid a finalised sale, belongs to an account, and
// last the state and age of the sale. The order matters, because undoing a transaction that a
// finalised sale took would give back money the shop is owed.
void PagamentoHubService::reconciliarTefPendente(const PagamentoTransacaoModel& t, const QDateTime& agora) {
  PagamentoTransacaoRepository repo = transacoes();
  // refunded outside the program while its confirmation was pending (before that was refused):
  // the money went back already, so no undo goes to the client and the row asks for nothing more
  if (t.status == EstadoHub::REFUNDED) {
    // The status is written over itself; what changes is the confirmation, which takes the row out
    // of the start-up search.
    repo.updateStatus(
        t.id, t.status, t.status, {.tefStatusConfirmacao = QStringLiteral("NAO_APLICAVEL")},
        PagamentoTransacaoRepository::Evento{
            QStringLiteral("TEF_PENDENCIA_ENCERRADA"),
            QStringLiteral(
                "Estorno registrado como feito fora do sistema: nada é enviado ao TEF para esta transação.")});
    return;
  }
  // confirmed only when a payment line of the finalised sale took it: an approval the sale
  // was paid without (a crash before the sale was written, then a second charge) is undone
  if (repo.pagouVendaFinalizada(t.id)) {
    // The result is not needed: when the confirmation fails the row stays pending and comes up
    // again at the next start.
    confirmarTransacao(t);
    return;
  }
  // charged for a table's or comanda's account: kept for its next receive while it is open
  if ((!t.saleId || t.saleId->isEmpty()) && t.conta) {
    if (repo.contaAberta(*t.conta)) return;
    // When the undo fails and the payment stands approved, it is reported for a refund, so the
    // money is not forgotten.
    if (!desfazerTransacao(t) && t.status == EstadoHub::APPROVED) registrarSeSemVenda(t);
    return;
  }
  // Empty for a charge without a sale and for a sale whose row does not exist; both are then
  // judged by age alone.
  const QString statusVenda =
      t.saleId && !t.saleId->isEmpty()
          ? deps_.contexto.banco()
                ->rawQuery(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), {*t.saleId})
                .value(0)
                .value(QStringLiteral("status"))
                .toString()
          : QString();
  const bool encerrada = statusVenda == QStringLiteral("FINALIZADA") || statusVenda == QStringLiteral("CANCELADA");
  // A closed sale that did not take the payment has it undone at once, however recent. An open or
  // unknown sale waits until the charge reaches kIdadeMinimaDesfazimentoSegundos, since someone
  // may still be finishing it.
  if (encerrada || t.criadoEm.secsTo(agora) >= kIdadeMinimaDesfazimentoSegundos) {
    if (!desfazerTransacao(t) && t.status == EstadoHub::APPROVED) registrarSeSemVenda(t);
  }
}

// Settles what this computer left behind: first its TEF transactions with a pending confirmation,
// then its approvals that no sale records. It reads the database and talks to the TEF client, so
// it runs on a worker.
void PagamentoHubService::reconciliarPendentesDesteComputador(const QString& deviceId) {
  // one row's failure (a refused move, a client that does not answer) ends that row, logged and
  // journalled on it; the rows after it are still settled
  const auto falhaDaLinha = [this](const QString& id, const std::exception& e) {
    const auto* app = dynamic_cast<const AppException*>(&e);
    const QString motivo = app ? app->mensagem() : QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[PagamentoHubService] Reconciliação de inicialização não concluiu a transação ") + id +
              QStringLiteral(": ") + motivo);
    // Has its own try because the database may be what failed in the first place. An exception
    // leaving from here would escape the row's handler and stop the whole loop.
    try {
      transacoes().registrarEvento(id, QStringLiteral("RECONCILIACAO_FALHOU"),
                                   QStringLiteral("A reconciliação ao iniciar não concluiu esta transação: ") + motivo);
    } catch (const std::exception& e2) {
      Log::warn(QStringLiteral("[PagamentoHubService] Falha ao registrar o evento da transação ") + id +
                QStringLiteral(": ") + QString::fromUtf8(e2.what()));
    }
  };
  // the start-up's settling of what this computer left, whoever logs in meanwhile
  const EscopoDeOperacao op = EscopoDeOperacao::sistema(QStringLiteral("reconciliação dos pagamentos ao iniciar"));
  try {
    const QStringList maquinas = maquinasDoComputador(deviceId);
    if (maquinas.isEmpty()) return;
    auto db = deps_.contexto.banco();
    const QDateTime agora = deps_.contexto.agora();
    PagamentoTransacaoRepository repo = transacoes();
    // Just the ids are taken, and each row is read in full when its turn comes, because settling
    // the earlier ones takes time and another terminal may move it meanwhile.
    const DbRows linhas = db->rawQuery(
        QStringLiteral("SELECT id FROM payment_transactions WHERE provider = 'TEF' AND tef_status_confirmacao = "
                       "'PENDENTE_CONFIRMACAO' ORDER BY criado_em"));
    for (const DbRow& linha : linhas) {
      const QString id = linha.value(QStringLiteral("id")).toString();
      try {
        const auto t = repo.getById(id);
        // The query covers the whole store; rows of other computers' machines are skipped, as the
        // client that holds the transaction is on the other computer.
        if (!t || !t->terminalId || !maquinas.contains(*t->terminalId)) continue;
        reconciliarTefPendente(*t, agora);
      } catch (const std::exception& e) {
        falhaDaLinha(id, e);
      }
    }
    // an approval of another provider that no sale records: listed for its refund, once
    for (const auto& t : repo.getAprovadasSemVenda(agora)) {
      try {
        // Pending TEF rows belong to the loop above; one that it could not settle is not announced
        // here as well.
        if (t.provider == PaymentProviderType::TEF && t.isPendenteConfirmacaoTef()) continue;
        if (!t.terminalId || !maquinas.contains(*t.terminalId)) continue;
        // The event on the row is the memory between runs: without this test each start-up would
        // announce the same payment again.
        const bool avisada = !db->rawQuery(QStringLiteral("SELECT 1 FROM payment_events WHERE transaction_id = ? AND "
                                                          "event_type = 'ESTORNO_PENDENTE' LIMIT 1"),
                                           {t.id})
                                  .isEmpty();
        if (!avisada) registrarSeSemVenda(t);
      } catch (const std::exception& e) {
        falhaDaLinha(t.id, e);
      }
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PagamentoHubService] Reconciliação de inicialização interrompida: ") +
              QString::fromUtf8(e.what()));
  }
}

// Starts the settling after the program opens, in three steps: a worker finds what belongs to this
// computer, the follow-up service refreshes those attempts, and a second worker settles them.
// Without a device id nothing is done, since it could not be told which rows are this computer's.
void PagamentoHubService::reconciliarTransacoesPendentesNaInicializacao() {
  QString device;
  try {
    device = deps_.deviceId ? deps_.deviceId()
                            : DispositivoLocal::obterOuCriar(deps_.contexto.banco(), {}, DispositivoLocal::NovoId::v7);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PagamentoHubService] Reconciliação de inicialização sem identificação do terminal: ") +
              QString::fromUtf8(e.what()));
    return;
  }
  // The follow-up object is the context of both workers, so the steps between them run on its
  // thread.
  auto* acomp = &acompanhamento();
  // a server database is the network too: even the look-up of this computer's machines runs on a worker
  runInBackground<std::pair<QStringList, QStringList>>(
      acomp,
      [this, device] {
        QStringList pix;
        for (const auto& t : transacoes().getPixPendentesDoComputador(computadorIdDe(device))) pix << t.id;
        return std::pair{maquinasDoComputador(device), pix};
      },
      [this, acomp, device](std::pair<QStringList, QStringList> deste, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[PagamentoHubService] Reconciliação de inicialização interrompida: ") +
                    describeException(erro));
          return;
        }
        const QStringList maquinas = deste.first;
        const QStringList pix = deste.second;
        if (maquinas.isEmpty() && pix.isEmpty()) return;  // nothing was charged from this computer
        // The refresh comes first so that the settling judges states just read from the providers.
        // The first argument runs when the refresh is finished, the second picks the rows.
        acomp->reconciliarTodasTentativasNaoResolvidas(
            [this, acomp, device](QList<PagamentoTransacaoModel>) {
              runInBackground<bool>(acomp,
                                    [this, device] {
                                      reconciliarPendentesDesteComputador(device);
                                      return true;
                                    },
                                    {});
            },
            // this computer's card machines' attempts, and the PIX charges of sales started here
            [maquinas, pix](const PagamentoTransacaoModel& t) {
              // Both lists are captured by value, because this runs on a worker after the
              // enclosing function has returned. PIX charges are matched by their own id, as they
              // may have no terminal.
              return (t.terminalId && maquinas.contains(*t.terminalId)) || pix.contains(t.id);
            });
      });
}

// ---- cache and reads ----

PagamentoTransacaoRepository PagamentoHubService::transacoes() const {
  // A new repository object for each call, over the same database and queue, so that a worker and
  // the UI thread do not share one.
  return PagamentoTransacaoRepository(deps_.contexto.database, &deps_.contexto.fila());
}

void PagamentoHubService::invalidarCache() const {
  Log::info(QStringLiteral("[PagamentoHubService] Cache de configurações de pagamento invalidado."));
}

// A missing table and an unknown id give the same empty answer, so a database without payments is
// not an error for the caller.
std::optional<TransacaoPagamentoResumo> PagamentoHubService::carregarTransacao(const QString& id) const {
  auto db = deps_.contexto.banco();
  if (!db || !db->hasTable(QStringLiteral("payment_transactions"))) return std::nullopt;
  const auto t = transacoes().getById(id);
  if (!t) return std::nullopt;
  return TransacaoPagamentoResumo::de(*t);
}

// True for states in which the customer's money is not held. The TEF test comes first: while a
// confirmation is pending the client still holds the transaction and it must be undone, whatever
// the status says.
bool PagamentoHubService::nadaAReverter(const PagamentoTransacaoModel& t) {
  if (t.provider == PaymentProviderType::TEF && t.isPendenteConfirmacaoTef()) return false;
  return t.status == EstadoHub::DECLINED || t.status == EstadoHub::CANCELED || t.status == EstadoHub::EXPIRED ||
         t.status == EstadoHub::REFUNDED;
}

// Accepts the stored name in any case and with blanks around it: " stone " gives "Stone / Ton". An
// empty or unknown name is shown as manual.
QString PagamentoHubService::rotuloProvedor(const QString& provider) {
  const QString p = provider.trimmed().toUpper();
  if (p == QStringLiteral("STONE")) return QStringLiteral("Stone / Ton");
  if (p == QStringLiteral("MERCADO_PAGO")) return QStringLiteral("Mercado Pago");
  if (p == QStringLiteral("INFINITE_PAY")) return QStringLiteral("InfinitePay");
  if (p == QStringLiteral("TEF")) return QStringLiteral("TEF (SiTef / PayGo / Linx)");
  return QStringLiteral("Manual / Externo");
}
