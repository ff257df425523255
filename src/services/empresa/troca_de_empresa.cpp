/*
 * Decides from the stored settings whether a registered company is at stake, has its
 * administrator's credentials checked if so, and records the grant. The optional grant links the
 * steps: it is obtained first and later handed to registrar with the transaction to write in.
 */
#include "services/empresa/troca_de_empresa.h"

#include "core/database/database_helper.h"
#include "repositories/configuracao_repository.h"
#include "services/auth/porta_de_senha.h"
#include "services/sync_service/sync_service.h"

namespace TrocaDeEmpresa {

bool empresaRegistrada() {
  const QVariantMap atuais = ConfiguracaoRepository(DatabaseHelper::instance().database()).getAll();
  return !SyncService::tenantProvisorio(SyncService::tenantDasConfiguracoes(atuais));
}

std::optional<LiberacaoDoAdministrador::Concedida> exigirAdministrador(
    const std::optional<LiberacaoDoAdministrador::Credenciais>& administrador) {
  // An empty result means no grant was needed, and the credentials are not looked at.
  if (!empresaRegistrada()) return std::nullopt;
  return LiberacaoDoAdministrador::conferir(administrador, kAto, PortaDeSenha::empresaDaInstalacao());
}

void registrar(DatabaseExecutor& tx, const std::optional<LiberacaoDoAdministrador::Concedida>& concedida,
               qint64 naoEnviadas, const QString& novaEmpresa) {
  // Without a grant there is nobody to name, so no audit row is written.
  if (!concedida) return;
  LiberacaoDoAdministrador::registrar(tx, *concedida, QStringLiteral("EMPRESA_TROCA_LIBERADA"),
                                      AuditDetails{{QStringLiteral("alteracoes_nao_enviadas_descartadas"), naoEnviadas},
                                                   {QStringLiteral("nova_empresa"), novaEmpresa}},
                                      QStringLiteral("empresa"));
}

}  // namespace TrocaDeEmpresa
