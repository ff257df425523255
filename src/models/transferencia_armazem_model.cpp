#include "models/transferencia_armazem_model.h"

#include "models/armazem_model.h"

QVariantMap TransferenciaArmazemModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_origem_id"), filialOrigemId},
          {QStringLiteral("armazem_origem_id"), armazemOrigemId},
          {QStringLiteral("filial_destino_id"), filialDestinoId},
          {QStringLiteral("armazem_destino_id"), armazemDestinoId},
          {QStringLiteral("status"), QStringLiteral("CONCLUIDA")},
          {QStringLiteral("observacao"), observacao.trimmed()},
          {QStringLiteral("usuario_id"), usuarioId.isEmpty() ? QVariant() : QVariant(usuarioId)},
          {QStringLiteral("criado_em"), armazemHoraLocal(criadoEm)},
          {QStringLiteral("concluido_em"), armazemHoraLocal(concluidoEm)}};
}
