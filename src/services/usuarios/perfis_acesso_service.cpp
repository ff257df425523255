/*
 * Saves and copies access profiles without letting users hand out more than they hold. Both writes
 * take the same path: the guard establishes who is acting, the profile before and after is
 * compared, the repository stores it and the authorization cache is dropped. A refusal is thrown
 * before the write, so nothing has been stored by then. A new or copied profile is compared with
 * an empty one, which makes everything in it count as granted.
 */
#include "services/usuarios/perfis_acesso_service.h"

#include <QHash>

#include "core/app_exception.h"
#include "repositories/cargo_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

// The ceilings a profile sets (discounts, refunds, withdrawals, credit days): numbers of its parameters.
QHash<QString, double> tetos(const QVariantMap& parametros) {
  QHash<QString, double> t;
  for (auto it = parametros.constBegin(); it != parametros.constEnd(); ++it) {
    bool numero = false;
    // Numeric text converts too, so "10" and 10 compare as equal ceilings; a value that does not
    // convert is left out of the map.
    const double v = it.value().toDouble(&numero);
    if (numero) t.insert(it.key(), v);
  }
  return t;
}

}  // namespace

// Nobody hands out a right or a ceiling they do not hold, and a user's own profile changes only by an
// administrator's hand: otherwise whoever may edit profiles holds every right.
void PerfisAcessoService::conferirConcessao(const GuardaDeAcesso::Resultado& quem, const QString& perfilId,
                                            const QSet<QString>& antes, const QSet<QString>& depois,
                                            const QVariantMap& parametrosAntes, const QVariantMap& parametrosDepois) {
  // Past this line there is a user and it is not an administrator, which the dereference below
  // relies on.
  if (!quem.usuario || quem.usuario->isAdmin) return;
  const UsuarioModel& u = *quem.usuario;
  const QHash<QString, double> tetosAntes = tetos(parametrosAntes), tetosDepois = tetos(parametrosDepois);
  // Lowering counts as a change too. Renaming one's own profile with the same rights and ceilings
  // passes, and an empty id, meaning a new profile, matches none of the user's roles.
  if ((antes != depois || tetosAntes != tetosDepois) && !perfilId.isEmpty())
    for (const CargoModel& r : u.roles)
      if (r.id == perfilId)
        throw AppException(
            QStringLiteral("As permissões e os limites do seu próprio perfil só podem ser alterados por um "
                           "administrador."),
            GuardaDeAcesso::kCodigoRecusa);
  // Only added codes are tested: going from {A, B} to {B, C} checks C alone, so a right the editor
  // lacks may stay where it already was. Refused codes are gathered to be named in one message.
  QStringList semDireito;
  for (const QString& codigo : depois)
    if (!antes.contains(codigo) && !AutorizacaoService::instance().can(std::nullopt, codigo, u).allowed)
      semDireito << codigo;
  if (!semDireito.isEmpty()) {
    // QSet has no fixed order; sorting keeps the message the same for the same codes.
    semDireito.sort();
    throw AppException(QStringLiteral("Você não pode conceder permissões que não possui: %1.")
                           .arg(semDireito.join(QStringLiteral(", "))),
                       GuardaDeAcesso::kCodigoRecusa);
  }
  // a ceiling raised above the one the user's own profiles give
  QStringList acima;
  for (auto it = tetosDepois.constBegin(); it != tetosDepois.constEnd(); ++it) {
    // A ceiling kept or lowered needs no check. With an own limit of 12, going from 10 to 8 is
    // skipped here, while 10 to 15 is listed below.
    if (tetosAntes.contains(it.key()) && it.value() <= tetosAntes.value(it.key())) continue;
    // none: the user's own profiles set no such ceiling, and hold it unbounded
    const std::optional<double> proprio = GuardaDeAcesso::limiteDoPerfil(u, it.key());
    // The small margin keeps floating-point rounding from refusing a value equal to the user's own
    // limit.
    if (proprio && it.value() > *proprio + 1e-9) acima << it.key();
  }
  if (acima.isEmpty()) return;
  acima.sort();
  throw AppException(
      QStringLiteral("Você não pode conceder limites acima dos seus: %1.").arg(acima.join(QStringLiteral(", "))),
      GuardaDeAcesso::kCodigoRecusa);
}

QString PerfisAcessoService::salvar(const CargoModel& c, const std::optional<QSet<QString>>& permissoes) {
  CargoRepository repo(nullptr, &SyncOutboxPort::padrao());
  // An id that is empty or not found leaves this unset, and the save is then judged as a creation.
  const std::optional<CargoModel> guardado = c.id.isEmpty() ? std::nullopt : CargoRepository().getById(c.id);
  const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir(
      {.codigo = guardado ? QStringLiteral("ROLE_EDIT") : QStringLiteral("ROLE_CREATE"),
       .descricao = guardado ? QStringLiteral("alterar perfis de acesso") : QStringLiteral("criar perfis de acesso")});
  std::optional<GuardaDeAcesso::Resultado> desativar;
  // Switching the active flag in either direction needs this right on top of the edit right.
  if (guardado && guardado->ativo != c.ativo)
    desativar = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("ROLE_DISABLE"), .descricao = QStringLiteral("desativar perfis")});
  // Must run before the save, since the stored permissions are the "before" side of the
  // comparison.
  conferirConcessao(
      quem, guardado ? c.id : QString(), guardado ? CargoRepository().getPermissionsForRole(c.id) : QSet<QString>(),
      permissoes.value_or(c.permissionCodes), guardado ? guardado->parametros : QVariantMap(), c.parametros);
  const QString id = repo.save(c, permissoes);
  // Dropped after the write, so that later permission checks do not answer from the old rights.
  AutorizacaoService::instance().invalidateCache();
  return id;
}

CargoModel PerfisAcessoService::duplicar(const QString& origemId, const QString& novoNome) {
  const GuardaDeAcesso::Resultado quem = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("ROLE_CREATE"), .descricao = QStringLiteral("criar perfis de acesso")});
  // a copy grants what the original holds
  const std::optional<CargoModel> origem = CargoRepository().getById(origemId);
  // The empty id also skips the own-profile rule, so users may copy their own profile if they hold
  // what it grants.
  conferirConcessao(quem, {}, {}, CargoRepository().getPermissionsForRole(origemId), {},
                    origem ? origem->parametros : QVariantMap());
  const CargoModel copia = CargoRepository(nullptr, &SyncOutboxPort::padrao()).duplicateRole(origemId, novoNome);
  AutorizacaoService::instance().invalidateCache();
  return copia;
}
