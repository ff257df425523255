#include "models/autorizacao_supervisor_model.h"

#include "core/utils/date_formatter.h"

QVariantMap AutorizacaoSupervisorModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("solicitante_id"), solicitanteId},
          {QStringLiteral("solicitante_nome"), solicitanteNome},
          {QStringLiteral("autorizador_id"), autorizadorId},
          {QStringLiteral("autorizador_nome"), autorizadorNome},
          {QStringLiteral("permissao_codigo"), permissaoCodigo},
          {QStringLiteral("operacao"), operacao},
          {QStringLiteral("documento_id"), documentoId.isNull() ? QVariant() : QVariant(documentoId)},
          {QStringLiteral("motivo"), motivo},
          {QStringLiteral("valor_autorizado"), valorAutorizado ? QVariant(*valorAutorizado) : QVariant()},
          {QStringLiteral("consumida"), consumida ? 1 : 0},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
          {QStringLiteral("expira_em"), DateFormatter::toIsoString(expiraEm)}};
}
