/*
 * Routes TEF calls to one of four client adapters, chosen anew at each call from the integration's
 * solution text. Charges, confirmations, undos and connection tests are also timed and logged: the
 * clock is read, the adapter runs and may block, then a log row is built and registered.
 * Cancelling a charge goes through the undo and is logged as one; status queries, refunds and
 * terminal listings are passed on with no row written here. Context and adapters live in one
 * private struct as long as the service, so adapter state carries over between calls.
 */
#include "services/payments/tef/tef_pagamento_service.h"

#include <QDateTime>

#include <exception>
#include <stdexcept>

#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/tef/clisitef_adapter.h"
#include "services/payments/tef/tef_arquivo_adapter.h"

// Private state behind the service's pointer. obterAdaptador hands out plain references to these
// adapters, so none may be replaced or released while the service is in use.
struct TefPagamentoService::Impl {
  // Supplies agora(), the clock for the start and finish times of the log rows, and is passed to
  // each adapter when it is built.
  PagamentoProvedorContexto ctx;
  // created once and kept: a loaded client library stays loaded
  std::unique_ptr<CliSiTefAdapter> sitef;
  std::unique_ptr<PayGoWindowsAdapter> paygo;
  std::unique_ptr<LinxTefAdapter> linx;
  std::unique_ptr<TefExpressAdapter> express;

  // The id labels the log row only: no adapter receives it, so it can't be matched with the
  // identifiers inside the exchange files.
  QString requestId(const QString& prefixo) const { return prefixo + UuidUtil::v7().left(8).toUpper(); }

  // Fills the fields shared by the log rows; the caller adds the sale, terminal and status fields
  // and registers the row. Call it after the adapter has returned, because the finish time is read
  // in here: a start at 10:00:00.000 and a clock now at 10:00:02.500 give a duration of 2500 ms.
  PagamentoLoggerService::Completo base(TefAdapterInterface& a, const PagamentoIntegracaoModel& i, const char* operacao,
                                        const QString& requestId, const QDateTime& inicio, bool sucesso) const {
    PagamentoLoggerService::Completo c;
    c.empresaId = i.empresaId;
    // A solution name of "PAYGO" is stored as "TEF_PAYGO" here and bare as the endpoint.
    c.provider = QStringLiteral("TEF_") + a.solucaoNome();
    c.endpoint = a.solucaoNome();
    c.operacao = QString::fromLatin1(operacao);
    c.requestId = requestId;
    c.startedAt = inicio;
    c.finishedAt = ctx.agora();
    c.durationMs = inicio.msecsTo(c.finishedAt);
    c.success = sucesso;
    c.status = sucesso ? QStringLiteral("SUCCESS") : QStringLiteral("ERROR");
    return c;
  }

  // Shared path of confirmation and undo: `confirmar` picks the adapter call, the id prefix, the
  // operation name and the provider status together, so a new outcome has to be added for both.
  // The adapter's answer is returned as it came; the attempt itself is not changed here.
  bool finalizar(TefPagamentoService& s, const PagamentoIntegracaoModel& i, const PagamentoTransacaoModel& t,
                 bool confirmar) {
    TefAdapterInterface& a = s.obterAdaptador(i);
    const QDateTime inicio = ctx.agora();
    const QString req = requestId(confirmar ? QStringLiteral("TEF-CNF-") : QStringLiteral("TEF-NNC-"));
    const bool ok = confirmar ? a.confirmarTransacao(i, t) : a.desfazerTransacao(i, t);
    auto c = base(a, i, confirmar ? "CONFIRMAR_TRANSACAO" : "DESFAZER_TRANSACAO", req, inicio, ok);
    // No HTTP takes place. The number only sorts outcomes in the log: 200 done, 500 failed, and
    // for charges 400 when the adapter answered without an approval.
    c.httpStatus = ok ? 200 : 500;
    c.providerStatus = confirmar ? (ok ? QStringLiteral("CONFIRMADO") : QStringLiteral("ERRO_CONFIRMACAO"))
                                 : (ok ? QStringLiteral("DESFEITO") : QStringLiteral("ERRO_DESFAZIMENTO"));
    c.saleId = t.saleId;
    c.paymentAttemptId = t.id;
    c.terminalId = t.terminalId;
    PagamentoLoggerService::instance().registrarLogCompleto(c);
    return ok;
  }
};

TefPagamentoService& TefPagamentoService::instance() {
  // Built on the first call, with the default context and an empty library list; C++ guarantees
  // that threads arriving together still build it once.
  static TefPagamentoService service;
  return service;
}

TefPagamentoService::TefPagamentoService(PagamentoProvedorContexto contexto, QStringList bibliotecasCliSiTef)
    : d_(std::make_unique<Impl>()) {
  // The context is stored first because the adapters below are built from this stored one; the
  // parameter has been moved from and must not be read again.
  d_->ctx = std::move(contexto);
  d_->sitef = std::make_unique<CliSiTefAdapter>(d_->ctx, std::move(bibliotecasCliSiTef));
  d_->paygo = std::make_unique<PayGoWindowsAdapter>(d_->ctx);
  d_->linx = std::make_unique<LinxTefAdapter>(d_->ctx);
  d_->express = std::make_unique<TefExpressAdapter>(d_->ctx);
}

// Defined here, where Impl is a complete type: the header only declares it, and unique_ptr can't
// delete an incomplete type.
TefPagamentoService::~TefPagamentoService() = default;

// Matches by containment, so "PayGo Windows" finds PAYGO. The order decides when two names occur:
// "Linx Express" picks LINX. An empty solution reaches the last line and gets the CliSiTef
// adapter.
TefAdapterInterface& TefPagamentoService::obterAdaptador(const PagamentoIntegracaoModel& integracao) {
  const QString s = integracao.tefSolucao.toUpper().trimmed();
  if (s.contains(QStringLiteral("PAYGO"))) return *d_->paygo;
  if (s.contains(QStringLiteral("LINX"))) return *d_->linx;
  if (s.contains(QStringLiteral("EXPRESS"))) return *d_->express;
  return *d_->sitef;
}

PagamentoTransacaoModel TefPagamentoService::enviarCobranca(const Cobranca& cobranca,
                                                            const PagamentoIntegracaoModel& integracao,
                                                            const PagamentoTerminalModel& terminal) {
  TefAdapterInterface& a = obterAdaptador(integracao);
  const QDateTime inicio = d_->ctx.agora();
  const QString req = d_->requestId(QStringLiteral("TEF-COB-"));
  // The caller's charge is const, so the single instalment is set on a copy and the original keeps
  // its own count.
  Cobranca umaParcela = cobranca;
  umaParcela.installments = 1;
  PagamentoTransacaoModel t;
  try {
    t = a.iniciarCobranca(umaParcela, integracao, terminal);
  } catch (const std::exception& e) {
    // A charge that throws has no attempt to describe, so the row carries the sale, the terminal
    // and the exception text but no attempt id. The bare `throw` below then passes on the original
    // exception with its type intact.
    auto c = d_->base(a, integracao, "ENVIAR_COBRANCA", req, inicio, false);
    c.httpStatus = 500;
    c.saleId = cobranca.saleId;
    c.terminalId = terminal.id;
    c.errorMessage = QString::fromUtf8(e.what());
    PagamentoLoggerService::instance().registrarLogCompleto(c);
    throw;
  }
  // Success in the log means APPROVED and nothing else: an attempt returned in any other state is
  // logged as an error with 400, and the provider status tells which state it was.
  const bool ok = t.status == PaymentTransactionStatus::APPROVED;
  auto c = d_->base(a, integracao, "ENVIAR_COBRANCA", req, inicio, ok);
  c.httpStatus = ok ? 200 : 400;
  c.providerStatus = PaymentTransactionStatusTexto::nome(t.status);
  c.saleId = cobranca.saleId;
  c.paymentAttemptId = t.id;
  c.terminalId = terminal.id;
  c.errorMessage = t.errorMessage;
  // Missing values are spelled out so the summary keeps its shape: with nothing filled in it reads
  // "Adquirente: TEF | NSU: null | Aut: null". The acquirer is read from beneficiaryDocument.
  const QString nulo = QStringLiteral("null");
  c.responseSummary = QStringLiteral("Adquirente: ") + t.beneficiaryDocument.value_or(QStringLiteral("TEF")) +
                      QStringLiteral(" | NSU: ") + t.nsu.value_or(nulo) + QStringLiteral(" | Aut: ") +
                      t.authorizationCode.value_or(nulo);
  PagamentoLoggerService::instance().registrarLogCompleto(c);
  return t;
}

PagamentoTransacaoModel TefPagamentoService::consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                             const PagamentoTransacaoModel& transacao) {
  return obterAdaptador(integracao).consultarStatus(integracao, transacao);
}

// `nenhuma` comes back with the attempt untouched and without asking the adapter; an id made of
// blanks counts as missing. `uma` only says that there is an attempt to read: whether it was paid
// is in the status of the transaction returned with it.
PagamentoProvedorInterface::PelaChave TefPagamentoService::buscarPelaChave(const PagamentoIntegracaoModel& integracao,
                                                                           const PagamentoTransacaoModel& transacao) {
  // the file exchange stores its request's id before the request file is written: none, no request
  if (dynamic_cast<TefArquivoAdapter*>(&obterAdaptador(integracao)) &&
      (!transacao.providerTransactionId || transacao.providerTransactionId->trimmed().isEmpty()))
    return {PelaChave::Achado::nenhuma, transacao};
  // the client library holds its own attempt: read, and undone, as the client answers for it
  return {PelaChave::Achado::uma, obterAdaptador(integracao).consultarStatus(integracao, transacao)};
}

bool TefPagamentoService::cancelarCobranca(const PagamentoIntegracaoModel& integracao,
                                           const PagamentoTransacaoModel& transacao) {
  // cancelling a TEF attempt undoes it at the client
  return desfazerTransacao(integracao, transacao);
}

// The partial amount and the reason are left unnamed because they are not used: asking for 10,00
// of a 50,00 sale still cancels the 50,00. The outcome is told only through the returned
// transaction, which the caller must compare and save; nothing is stored here.
PagamentoTransacaoModel TefPagamentoService::estornarTransacao(std::optional<qint64>,
                                                               const PagamentoIntegracaoModel& integracao,
                                                               const std::optional<QString>&,
                                                               const PagamentoTransacaoModel& transacao) {
  // the TEF cancellation always covers the whole transaction
  switch (obterAdaptador(integracao).cancelarTransacao(integracao, transacao)) {
    case TefAdapterInterface::Cancelamento::feito:
      return transacao.copyWith({.status = PaymentTransactionStatus::REFUNDED,
                                 .tefStatusConfirmacao = QStringLiteral("DESFEITO"),
                                 .atualizadoEm = d_->ctx.agora()});
    // Kept apart from a refusal: returning the attempt unchanged here would tell the caller that
    // the money had certainly stayed with the store.
    case TefAdapterInterface::Cancelamento::incerto:
      // the money may have gone back: the cancellation stays pending and is asked again
      return transacao.copyWith(
          {.status = PaymentTransactionStatus::RECONCILIATION_REQUIRED,
           .errorMessage = QStringLiteral("O cliente TEF não respondeu por inteiro ao cancelamento. Não se sabe se o "
                                          "valor foi devolvido: o cancelamento fica pendente e será pedido de novo "
                                          "em Reconciliar / Retentar."),
           .atualizadoEm = d_->ctx.agora()});
    // A refusal leaves the switch and returns the attempt with its old status, which is how the
    // caller recognises it. There is no default case, so a compiler can warn when a new outcome is
    // added to the enum.
    case TefAdapterInterface::Cancelamento::recusado:
      break;
  }
  return transacao;
}

bool TefPagamentoService::confirmarTransacao(const PagamentoIntegracaoModel& integracao,
                                             const PagamentoTransacaoModel& transacao) {
  return d_->finalizar(*this, integracao, transacao, true);
}

bool TefPagamentoService::desfazerTransacao(const PagamentoIntegracaoModel& integracao,
                                            const PagamentoTransacaoModel& transacao) {
  return d_->finalizar(*this, integracao, transacao, false);
}

QList<PagamentoTerminalModel> TefPagamentoService::sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                                        const QString& empresaId) {
  return obterAdaptador(integracao).sincronizarTerminais(integracao, empresaId);
}

// Turns an exception of the adapter into an ordinary failed result, so the caller has one kind of
// answer to show. Both ways out write their own log row.
TefDiagnosticResult TefPagamentoService::diagnosticarConexao(const PagamentoIntegracaoModel& integracao) {
  TefAdapterInterface& a = obterAdaptador(integracao);
  const QDateTime inicio = d_->ctx.agora();
  const QString req = d_->requestId(QStringLiteral("TEF-DIAG-"));
  TefDiagnosticResult r;
  try {
    r = a.diagnosticarConexao(integracao);
  } catch (const std::exception& e) {
    const QString erro = QString::fromUtf8(e.what());
    // Starts from a blank result, so nothing but the fields set below reaches the caller.
    r = {};
    r.sucesso = false;
    r.status = TefIntegrationStatus::erroComunicacao;
    r.solucao = QStringLiteral("TEF");
    r.mensagem = QStringLiteral("Erro inesperado no diagnóstico: ") + erro;
    r.detalhes = {QStringLiteral("Exceção capturada: ") + erro};
    auto c = d_->base(a, integracao, "DIAGNOSTICAR_CONEXAO", req, inicio, false);
    c.httpStatus = 500;
    c.errorMessage = erro;
    PagamentoLoggerService::instance().registrarLogCompleto(c);
    return r;
  }
  auto c = d_->base(a, integracao, "DIAGNOSTICAR_CONEXAO", req, inicio, r.sucesso);
  c.httpStatus = r.sucesso ? 200 : 500;
  c.providerStatus = TefIntegrationStatusTexto::rotulo(r.status);
  // The message is copied as an error only on failure, while the detail lines go into the summary
  // either way, so a successful test also leaves its steps in the log.
  if (!r.sucesso) c.errorMessage = r.mensagem;
  c.responseSummary = r.detalhes.join(QStringLiteral(" | "));
  PagamentoLoggerService::instance().registrarLogCompleto(c);
  return r;
}

TefIntegrationStatus TefPagamentoService::obterStatusInicial(const PagamentoIntegracaoModel& integracao) {
  return obterAdaptador(integracao).obterStatusInicial(integracao);
}
