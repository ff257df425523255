#include "services/usuarios/perfis_acesso_service.h"

#include "core/app_exception.h"
#include "repositories/cargo_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// Nobody hands out a right they do not hold, and a user's own profile changes its rights only by an
// administrator's hand: otherwise whoever may edit profiles holds every right.
void conferirConcessao(const GuardaDeAcesso::Resultado& quem, const QString& perfilId, const QSet<QString>& antes,
                       const QSet<QString>& depois) {
  if (!quem.usuario || quem.usuario->isAdmin) return;
  const UsuarioModel& u = *quem.usuario;
  if (antes != depois && !perfilId.isEmpty())
    for (const CargoModel& r : u.roles)
      if (r.id == perfilId)
        throw AppException(
            QStringLiteral("As permissões do seu próprio perfil só podem ser alteradas por um administrador."),
            GuardaDeAcesso::kCodigoRecusa);
  QStringList semDireito;
  for (const QString& codigo : depois)
    if (!antes.contains(codigo) && !AutorizacaoService::instance().can(std::nullopt, codigo, u).allowed)
      semDireito << codigo;
  if (semDireito.isEmpty()) return;
  semDireito.sort();
  throw AppException(QStringLiteral("Você não pode conceder permissões que não possui: %1.")
                         .arg(semDireito.join(QStringLiteral(", "))),
                     GuardaDeAcesso::kCodigoRecusa);
}

}  // namespace

QString PerfisAcessoService::salvar(const CargoModel& c, const std::optional<QSet<QString>>& permissoes) {
  CargoRepository repo(nullptr, &SyncOutboxPort::padrao());
  const std::optional<CargoModel> guardado = c.id.isEmpty() ? std::nullopt : CargoRepository().getById(c.id);
  const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir(
      {.codigo = guardado ? QStringLiteral("ROLE_EDIT") : QStringLiteral("ROLE_CREATE"),
       .descricao = guardado ? QStringLiteral("alterar perfis de acesso") : QStringLiteral("criar perfis de acesso")});
  std::optional<GuardaDeAcesso::Resultado> desativar;
  if (guardado && guardado->ativo != c.ativo)
    desativar = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("ROLE_DISABLE"), .descricao = QStringLiteral("desativar perfis")});
  conferirConcessao(quem, guardado ? c.id : QString(),
                    guardado ? CargoRepository().getPermissionsForRole(c.id) : QSet<QString>(),
                    permissoes.value_or(c.permissionCodes));
  const QString id = repo.save(c, permissoes);
  AutorizacaoService::instance().invalidateCache();
  return id;
}

CargoModel PerfisAcessoService::duplicar(const QString& origemId, const QString& novoNome) {
  const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ROLE_CREATE"), .descricao = QStringLiteral("criar perfis de acesso")});
  // a copy grants what the original holds
  conferirConcessao(quem, {}, {}, CargoRepository().getPermissionsForRole(origemId));
  const CargoModel copia = CargoRepository(nullptr, &SyncOutboxPort::padrao()).duplicateRole(origemId, novoNome);
  AutorizacaoService::instance().invalidateCache();
  return copia;
}
