/*
 * Passes the link between a work order and its NFS-e on to the work order repository, and
 * translates between the stored order and the smaller situation record of id, status and NFS-e id.
 */
#include "services/nfse/ordem_servico_nfse_adapter.h"

#include "core/app_exception.h"

OrdemServicoNfseAdapter::OrdemServicoNfseAdapter(OrdemServicoRepository::Dependencias dependencias)
    : repo_(std::move(dependencias)) {}

void OrdemServicoNfseAdapter::vincularNfse(const QString& ordemServicoId, const QString& nfseId) {
  repo_.vincularNfse(ordemServicoId, nfseId);
}

std::optional<NfseOrdemServicoSituacao> OrdemServicoNfseAdapter::obterPorId(const QString& ordemServicoId) {
  const std::optional<OrdemServicoModel> o = repo_.obterPorId(ordemServicoId);
  if (!o) return std::nullopt;
  return NfseOrdemServicoSituacao{o->id, o->status, o->nfseId};
}

void OrdemServicoNfseAdapter::salvar(const NfseOrdemServicoSituacao& situacao) {
  const bool semVinculo = !situacao.nfseId || situacao.nfseId->isEmpty();
  if (semVinculo && situacao.status == OrdemServicoModel::kConcluida) {
    repo_.desvincularNfse(situacao.id);
    return;
  }
  // Loaded first so that the fields the situation does not carry keep their stored values; an
  // unknown id throws before anything is written.
  std::optional<OrdemServicoModel> o = repo_.obterPorId(situacao.id);
  if (!o) throw AppException(QStringLiteral("Ordem de serviço não encontrada: ") + situacao.id);
  o->status = situacao.status;
  o->nfseId = semVinculo ? std::nullopt : situacao.nfseId;
  repo_.salvar(*o);
}
