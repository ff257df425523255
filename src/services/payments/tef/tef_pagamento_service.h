#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "services/payments/pagamento_provedor_contexto.h"
#include "services/payments/pagamento_provedor_interface.h"
#include "services/payments/tef/tef_adapter_interface.h"

// The payment hub's provider for TEF: picks the TEF client adapter named by the
// integration's TEF solution at every call, forwards the call and writes one log row per
// TEF operation. Keeps its adapters for its whole life (a loaded client library stays
// loaded). Calls block: run them on a worker.
class TefPagamentoService : public PagamentoProvedorInterface {
 public:
  // The process-wide service (the hub, the settings screens and the terminal form share it).
  static TefPagamentoService& instance();

  // `bibliotecasCliSiTef`: the CliSiTef library files to try; empty: the usual install places.
  explicit TefPagamentoService(PagamentoProvedorContexto contexto = {}, QStringList bibliotecasCliSiTef = {});
  ~TefPagamentoService() override;
  TefPagamentoService(const TefPagamentoService&) = delete;
  TefPagamentoService& operator=(const TefPagamentoService&) = delete;

  // "PAYGO", "LINX" or "EXPRESS" in the TEF solution (upper-cased, trimmed, first match
  // wins) pick that file-exchange client; anything else the CliSiTef library.
  TefAdapterInterface& obterAdaptador(const PagamentoIntegracaoModel& integracao);

  // One instalment whatever the caller asked; logged. A refusal is a DECLINED attempt; an
  // exception of the adapter is logged and rethrown.
  PagamentoTransacaoModel enviarCobranca(const Cobranca& cobranca, const PagamentoIntegracaoModel& integracao,
                                         const PagamentoTerminalModel& terminal) override;
  // TEF results are final: the attempt unchanged.
  PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                          const PagamentoTransacaoModel& transacao) override;
  // A file-exchange attempt with no request id never had its request written; the client library's
  // is read as the client answers for it.
  PelaChave buscarPelaChave(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& t) override;
  // Undoes the attempt at the TEF client (logged as an undo).
  bool cancelarCobranca(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao) override;
  // The client's cancellation of the whole transaction: on success a copy REFUNDED and
  // "DESFEITO", else the attempt unchanged.
  PagamentoTransacaoModel estornarTransacao(std::optional<qint64> valorParcialCentavos,
                                            const PagamentoIntegracaoModel& integracao,
                                            const std::optional<QString>& motivo,
                                            const PagamentoTransacaoModel& transacao) override;

  // After the sale was closed; logged. False leaves the attempt as it was.
  bool confirmarTransacao(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao);
  // A pending attempt dropped; logged.
  bool desfazerTransacao(const PagamentoIntegracaoModel& integracao, const PagamentoTransacaoModel& transacao);
  // The one terminal record of this TEF point; the caller saves it.
  QList<PagamentoTerminalModel> sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                     const QString& empresaId);
  // The connection test of the chosen adapter; logged; never throws.
  TefDiagnosticResult diagnosticarConexao(const PagamentoIntegracaoModel& integracao);
  // Readiness before any test, without talking to the client.
  TefIntegrationStatus obterStatusInicial(const PagamentoIntegracaoModel& integracao);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
