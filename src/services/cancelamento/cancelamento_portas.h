#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/pagamento_transacao_model.h"

// What the cancellation of a sale asks of the payment hub: a refund of an approved
// payment and the cancellation of a charge still pending at its machine.
class EstornoPagamentoPort {
 public:
  virtual ~EstornoPagamentoPort() = default;
  // The transaction as the provider left it; throws when the hub refuses to try.
  virtual PagamentoTransacaoModel estornarTransacao(const PagamentoTransacaoModel& t,
                                                    const std::optional<QString>& motivo) = 0;
  virtual bool cancelarTransacao(const PagamentoTransacaoModel& t) = 0;
  // The transaction as the provider now reports it (stored when it changed); the input when
  // the provider cannot tell.
  virtual PagamentoTransacaoModel consultarTransacao(const PagamentoTransacaoModel& t) { return t; }
};

class PagamentoHubService;

// The payment hub itself (null: the process-wide one), asked as the cancellation of a sale.
class EstornoPagamentoHub : public EstornoPagamentoPort {
 public:
  explicit EstornoPagamentoHub(PagamentoHubService* hub = nullptr) : hub_(hub) {}
  PagamentoTransacaoModel estornarTransacao(const PagamentoTransacaoModel& t,
                                            const std::optional<QString>& motivo) override;
  bool cancelarTransacao(const PagamentoTransacaoModel& t) override;
  PagamentoTransacaoModel consultarTransacao(const PagamentoTransacaoModel& t) override;

 private:
  PagamentoHubService& hub() const;
  PagamentoHubService* hub_;
};

// The cancellation event of an authorised NFC-e/NF-e at the tax authority.
struct PedidoCancelamentoFiscal {
  EmpresaCertificadoDigitalModel certificado;
  QString chaveAcesso;
  EmpresaModel empresa;
  EmpresaFiscalConfigModel configuracao;
  QString justificativa;
  int modelo = 65;
  QString protocoloAutorizacao;
};

// The authority's answer. A failure to reach it comes back as cStat "999" with the error.
struct ResultadoCancelamentoFiscal {
  bool sucesso = false;
  QString cStat;
  QString motivo;
  std::optional<QString> protocolo;
  QString xml;
  std::optional<QDateTime> dataEvento;
  std::optional<QString> xmlEnvio;  // the signed event, as sent
  std::optional<QString> xmlProc;   // the event with its registration (procEventoNFe)
};

class CancelamentoFiscalPort {
 public:
  virtual ~CancelamentoFiscalPort() = default;
  // Throws when the event cannot be built or signed.
  virtual ResultadoCancelamentoFiscal cancelarDocumento(const PedidoCancelamentoFiscal& pedido) = 0;
};

// The event sent by the fiscal transmission service; building and signing failures reach
// the caller, a failure to reach the authority comes back as "999".
class CancelamentoFiscalSefaz : public CancelamentoFiscalPort {
 public:
  ResultadoCancelamentoFiscal cancelarDocumento(const PedidoCancelamentoFiscal& pedido) override;
};
