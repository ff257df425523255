/*
 * Translates a transport table's name into an entity type and asks the operation policy about the
 * record, reading through the caller's executor.
 */
#include "services/policy/politica_exclusao_transporte.h"

#include "services/policy/operation_policy_service.h"

PoliticaExclusaoOperacional& PoliticaExclusaoOperacional::padrao() {
  static PoliticaExclusaoOperacional p;
  return p;
}

std::optional<QString> PoliticaExclusaoOperacional::recusa(DatabaseExecutor& tx, const QString& tabela,
                                                           const QString& id) {
  static const QHash<QString, EntityType> tipos = {
      {QStringLiteral("viagens"), EntityType::TRIP},         {QStringLiteral("transportadoras"), EntityType::CARRIER},
      {QStringLiteral("motoristas"), EntityType::DRIVER},    {QStringLiteral("veiculos"), EntityType::VEHICLE},
      {QStringLiteral("rotas"), EntityType::ROUTE},          {QStringLiteral("seguradoras"), EntityType::INSURER}};
  const auto it = tipos.constFind(tabela);
  // An unmapped table is refused rather than allowed, so a new one needs an entry above before its
  // rows can go.
  if (it == tipos.constEnd()) return QStringLiteral("Operação não reconhecida pela governança de transporte.");
  const OperationPolicyDecision d =
      OperationPolicyService::instance().evaluate(tx, id, *it, OriginContext::TRANSPORT_REGISTER);
  // Either permission is enough, and nullopt means "no refusal".
  if (d.canDelete || d.canCancel) return std::nullopt;
  return d.message;
}
