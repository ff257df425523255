/*
 * Puts an access check in front of both repository writes; each then runs on a repository built
 * from the stored dependencies.
 */
#include "services/ordem_servico/ordem_servico_service.h"

#include "services/auth/guarda_de_acesso.h"

namespace {

GuardaDeAcesso::Resultado exigirDaOrdem(const std::shared_ptr<Database>& db, const QString& oQue) {
  return GuardaDeAcesso::exigir({.codigo = QStringLiteral("SALE_CREATE"), .descricao = oQue}, db);
}

}  // namespace

OrdemServicoService::OrdemServicoService(OrdemServicoRepository::Dependencias dependencias)
    : deps_(std::move(dependencias)) {}

qint64 OrdemServicoService::salvar(const OrdemServicoModel& ordem) const {
  // Kept as a named local so the result lives until the repository call has returned; a discarded
  // temporary would be destroyed before the write began.
  const GuardaDeAcesso::Resultado ato = exigirDaOrdem(deps_.database, QStringLiteral("gravar ordens de serviço"));
  return OrdemServicoRepository(deps_).salvar(ordem);
}

void OrdemServicoService::excluir(const QString& id) const {
  const GuardaDeAcesso::Resultado ato = exigirDaOrdem(deps_.database, QStringLiteral("excluir ordens de serviço"));
  OrdemServicoRepository(deps_).excluir(id);
}
