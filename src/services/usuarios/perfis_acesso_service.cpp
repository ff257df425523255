#include "services/usuarios/perfis_acesso_service.h"

#include "repositories/cargo_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"

QString PerfisAcessoService::salvar(const CargoModel& c, const std::optional<QSet<QString>>& permissoes) {
  CargoRepository repo(nullptr, &SyncOutboxPort::padrao());
  const std::optional<CargoModel> guardado = c.id.isEmpty() ? std::nullopt : CargoRepository().getById(c.id);
  GuardaDeAcesso::exigir(
      {.codigo = guardado ? QStringLiteral("ROLE_EDIT") : QStringLiteral("ROLE_CREATE"),
       .descricao = guardado ? QStringLiteral("alterar perfis de acesso") : QStringLiteral("criar perfis de acesso")});
  if (guardado && guardado->ativo != c.ativo)
    GuardaDeAcesso::exigir({.codigo = QStringLiteral("ROLE_DISABLE"), .descricao = QStringLiteral("desativar perfis")});
  const QString id = repo.save(c, permissoes);
  AutorizacaoService::instance().invalidateCache();
  return id;
}

CargoModel PerfisAcessoService::duplicar(const QString& origemId, const QString& novoNome) {
  GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ROLE_CREATE"), .descricao = QStringLiteral("criar perfis de acesso")});
  const CargoModel copia = CargoRepository(nullptr, &SyncOutboxPort::padrao()).duplicateRole(origemId, novoNome);
  AutorizacaoService::instance().invalidateCache();
  return copia;
}
