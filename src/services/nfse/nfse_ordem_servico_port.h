#pragma once

#include <QString>

#include <optional>

// What the NFS-e road needs of a work order: its status and its link to an NFS-e.
struct NfseOrdemServicoSituacao {
  QString id;
  QString status;                 // "ABERTA", "EM_ANDAMENTO", "CONCLUIDA", "FATURADA", "CANCELADA"
  std::optional<QString> nfseId;  // the NFS-e that invoices it
};

// The work orders as the NFS-e service reaches them, injected; the work-order repository is
// connected through it. Calls may throw (the NFS-e service logs the failure and goes on: the
// NFS-e is the authority's fact, the order is book-keeping).
//  - on authorisation: vincularNfse (order linked and "FATURADA");
//  - on cancellation: obterPorId, then salvar with status "CONCLUIDA" and the link cleared,
//    so the order can be invoiced again (its DPS keeps the order's id).
class NfseOrdemServicoPort {
 public:
  virtual ~NfseOrdemServicoPort() = default;
  virtual void vincularNfse(const QString& ordemServicoId, const QString& nfseId) = 0;
  virtual std::optional<NfseOrdemServicoSituacao> obterPorId(const QString& ordemServicoId) = 0;
  virtual void salvar(const NfseOrdemServicoSituacao& situacao) = 0;

  // Until work orders are available: every call is logged and throws AppException
  // ("ORDEM_SERVICO_INDISPONIVEL"); nothing is reported as done.
  static NfseOrdemServicoPort& indisponivel();
};
