#include "services/payments/tef/tef_pagamento_service.h"

#include <stdexcept>

namespace {
const QString kIndisponivel =
    QStringLiteral("TEF: the payment service interface is in place; its client adapters are not built yet.");
}  // namespace

struct TefPagamentoService::Impl {
  PagamentoProvedorContexto ctx;
};

TefPagamentoService& TefPagamentoService::instance() {
  static TefPagamentoService service;
  return service;
}

TefPagamentoService::TefPagamentoService(PagamentoProvedorContexto contexto)
    : d_(std::make_unique<Impl>(Impl{std::move(contexto)})) {}

TefPagamentoService::~TefPagamentoService() = default;

TefAdapterInterface& TefPagamentoService::obterAdaptador(const PagamentoIntegracaoModel&) {
  throw std::runtime_error(kIndisponivel.toStdString());
}

PagamentoTransacaoModel TefPagamentoService::enviarCobranca(const Cobranca& cobranca,
                                                            const PagamentoIntegracaoModel& integracao,
                                                            const PagamentoTerminalModel& terminal) {
  PagamentoTransacaoModel t;
  t.idempotencyKey = cobranca.idempotencyKey;
  t.empresaId = integracao.empresaId;
  t.saleId = cobranca.saleId;
  t.provider = PaymentProviderType::TEF;
  t.terminalId = terminal.id;
  t.amountCents = cobranca.amountCents;
  t.paymentMethodTipo = cobranca.paymentMethodTipo;
  t.status = PaymentTransactionStatus::DECLINED;
  t.errorMessage = kIndisponivel;
  return t;
}

PagamentoTransacaoModel TefPagamentoService::consultarStatus(const PagamentoIntegracaoModel&,
                                                             const PagamentoTransacaoModel& transacao) {
  return transacao;
}

bool TefPagamentoService::cancelarCobranca(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&) {
  return false;
}

PagamentoTransacaoModel TefPagamentoService::estornarTransacao(std::optional<qint64>, const PagamentoIntegracaoModel&,
                                                               const std::optional<QString>&,
                                                               const PagamentoTransacaoModel& transacao) {
  return transacao;
}

bool TefPagamentoService::confirmarTransacao(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&) {
  return false;
}

bool TefPagamentoService::desfazerTransacao(const PagamentoIntegracaoModel&, const PagamentoTransacaoModel&) {
  return false;
}

QList<PagamentoTerminalModel> TefPagamentoService::sincronizarTerminais(const PagamentoIntegracaoModel&,
                                                                        const QString&) {
  return {};
}

TefDiagnosticResult TefPagamentoService::diagnosticarConexao(const PagamentoIntegracaoModel&) {
  TefDiagnosticResult r;
  r.sucesso = false;
  r.status = TefIntegrationStatus::aguardandoInstalacao;
  r.solucao = QStringLiteral("TEF");
  r.mensagem = kIndisponivel;
  return r;
}

TefIntegrationStatus TefPagamentoService::obterStatusInicial(const PagamentoIntegracaoModel&) {
  return TefIntegrationStatus::aguardandoInstalacao;
}
