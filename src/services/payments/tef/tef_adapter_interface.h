#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "services/payments/pagamento_provedor_interface.h"

// Readiness of a TEF client; the order is fixed (screens map labels and colours by position).
enum class TefIntegrationStatus {
  desabilitado,
  configIncompleta,
  aguardandoInstalacao,
  aguardandoCredenciamento,
  componenteLocalizado,
  comunicacaoValidada,
  aguardandoHomologacao,
  prontoParaTransacoes,
  erroComunicacao,
};

namespace TefIntegrationStatusTexto {
QString nome(TefIntegrationStatus s);
// "TefIntegrationStatus.prontoParaTransacoes"
QString textoCompleto(TefIntegrationStatus s);
// "Pronto para Transações", ...
QString rotulo(TefIntegrationStatus s);
}  // namespace TefIntegrationStatusTexto

// The outcome of a TEF readiness check, step by step.
struct TefDiagnosticResult {
  bool sucesso = false;  // only when ready for transactions
  TefIntegrationStatus status = TefIntegrationStatus::desabilitado;
  QString solucao;
  QString mensagem;
  QStringList detalhes;  // the steps, in order
  std::optional<QString> recomendacao;

  QString toString() const;
};

// What each TEF client adapter answers (the in-process library and the file-exchange
// client programs), so the TEF service drives them the same way. Calls block.
class TefAdapterInterface {
 public:
  virtual ~TefAdapterInterface() = default;

  // "SITEF", "PAYGO", "LINX" or "TEF_EXPRESS".
  virtual QString solucaoNome() const = 0;
  // One complete sale dialogue; a new TEF attempt: APPROVED with
  // "PENDENTE_CONFIRMACAO", DECLINED with "NAO_APLICAVEL" and the reason, or UNKNOWN with
  // "PENDENTE_CONFIRMACAO" when the answer was lost or cut short. Never writes to the
  // database: the charge's `aoEnviar` gets the attempt (same id) before the request goes out.
  virtual PagamentoTransacaoModel iniciarCobranca(const PagamentoProvedorInterface::Cobranca& cobranca,
                                                  const PagamentoIntegracaoModel& integracao,
                                                  const PagamentoTerminalModel& terminal) = 0;
  // What is known now of an attempt left uncertain (the attempt as given when nothing more is).
  virtual PagamentoTransacaoModel consultarStatus(const PagamentoIntegracaoModel& integracao,
                                                  const PagamentoTransacaoModel& transacao) = 0;
  // The sale was closed: the transaction stands.
  virtual bool confirmarTransacao(const PagamentoIntegracaoModel& integracao,
                                  const PagamentoTransacaoModel& transacao) = 0;
  // Undoes a transaction that was not confirmed.
  virtual bool desfazerTransacao(const PagamentoIntegracaoModel& integracao,
                                 const PagamentoTransacaoModel& transacao) = 0;
  // The client's cancellation of an approved transaction: done only on its own answer saying
  // so; uncertain when that answer is missing or cut short (the money may have gone back).
  enum class Cancelamento { feito, recusado, incerto };
  virtual Cancelamento cancelarTransacao(const PagamentoIntegracaoModel& integracao,
                                         const PagamentoTransacaoModel& transacao) = 0;
  // Exactly one record for this TEF point; the caller saves it.
  virtual QList<PagamentoTerminalModel> sincronizarTerminais(const PagamentoIntegracaoModel& integracao,
                                                             const QString& empresaId) = 0;
  virtual TefDiagnosticResult diagnosticarConexao(const PagamentoIntegracaoModel& integracao) = 0;
  // Without waiting or talking to the client: desabilitado, configIncompleta,
  // componenteLocalizado or aguardandoInstalacao.
  virtual TefIntegrationStatus obterStatusInicial(const PagamentoIntegracaoModel& integracao) const = 0;
};
