#include "repositories/movimentacao_estoque_repository.h"

#include "core/database/interfaces/database_executor.h"
#include "core/utils/uuid_util.h"

namespace MovimentacaoEstoqueRepository {

void registrar(DatabaseExecutor& tx, OutboxPort& outbox, const MovimentacaoEstoqueModel& mov, const QString& agoraIso) {
  if (mov.armazemId && !mov.armazemId->isEmpty()) {
    const int alteradas =
        tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade + ?, atualizado_em = ? "
                                    "WHERE armazem_id = ? AND produto_id = ?"),
                     {mov.quantidade, agoraIso, *mov.armazemId, mov.produtoId});
    if (alteradas == 0) {
      const DbRows a =
          tx.rawQuery(QStringLiteral("SELECT empresa_id FROM armazens WHERE id = ? LIMIT 1"), {*mov.armazemId});
      const QVariant empresa = a.isEmpty() ? QVariant() : a.first().value(QStringLiteral("empresa_id"));
      tx.insert(QStringLiteral("armazem_estoque_saldos"),
                {{QStringLiteral("id"), UuidUtil::v7()},
                 {QStringLiteral("empresa_id"),
                  empresa.isNull() || !empresa.isValid() ? QStringLiteral("empresa-principal") : empresa.toString()},
                 {QStringLiteral("filial_id"), mov.filialId ? QVariant(*mov.filialId) : QVariant()},
                 {QStringLiteral("armazem_id"), *mov.armazemId},
                 {QStringLiteral("produto_id"), mov.produtoId},
                 {QStringLiteral("quantidade"), mov.quantidade},
                 {QStringLiteral("atualizado_em"), agoraIso}},
                ConflictAlgorithm::Replace);
    }
  }
  tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque + ?, atualizado_em = ? WHERE id = ?"),
               {mov.quantidade, agoraIso, mov.produtoId});
  const QVariantMap row = mov.toMap();
  tx.insert(QStringLiteral("movimentacoes_estoque"), row);
  outbox.adicionarOutbox(tx, QStringLiteral("movimentacoes_estoque"), mov.id, QStringLiteral("INSERT"), row, 1);
}

}  // namespace MovimentacaoEstoqueRepository
