#pragma once

#include "repositories/ordem_servico_repository.h"
#include "services/nfse/nfse_ordem_servico_port.h"

// The work orders of this file as the NFS-e service reaches them.
class OrdemServicoNfseAdapter : public NfseOrdemServicoPort {
 public:
  explicit OrdemServicoNfseAdapter(OrdemServicoRepository::Dependencias dependencias);

  void vincularNfse(const QString& ordemServicoId, const QString& nfseId) override;
  std::optional<NfseOrdemServicoSituacao> obterPorId(const QString& ordemServicoId) override;
  // Back to "CONCLUIDA" without a link is the cancellation's release; any other change is
  // written onto the stored order.
  void salvar(const NfseOrdemServicoSituacao& situacao) override;

 private:
  OrdemServicoRepository repo_;
};
