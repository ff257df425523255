#include "repositories/conta_receber_repository.h"

#include <QSet>

#include "core/database/interfaces/database_executor.h"

namespace ContaReceberRepository {

QVariantMap inserir(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& row) {
  QSet<QString> colunas;
  for (const DbRow& c : tx.rawQuery(QStringLiteral("PRAGMA table_info(contas_receber)")))
    colunas.insert(c.value(QStringLiteral("name")).toString().toLower());
  QVariantMap linha = row;
  const QString obs = QStringLiteral("observacao");
  const QString obsPlural = QStringLiteral("observacoes");
  if (colunas.contains(obsPlural) && !colunas.contains(obs) && linha.contains(obs))
    linha.insert(obsPlural, linha.value(obs));
  if (!colunas.isEmpty()) {
    for (auto it = linha.begin(); it != linha.end();) {
      it = colunas.contains(it.key().toLower()) ? std::next(it) : linha.erase(it);
    }
  }
  tx.insert(QStringLiteral("contas_receber"), linha);
  outbox.adicionarOutbox(tx, QStringLiteral("contas_receber"), linha.value(QStringLiteral("id")).toString(),
                         QStringLiteral("INSERT"), linha, 1);
  return linha;
}

int cancelarDaVenda(DatabaseExecutor& tx, OutboxPort& outbox, const QString& vendaId, const QString& observacao,
                    const QString& agoraIso) {
  const int n = tx.rawUpdate(QStringLiteral("UPDATE contas_receber SET status = 'CANCELADO', observacao = ?, "
                                            "atualizado_em = ? WHERE venda_id = ?"),
                             {observacao, agoraIso, vendaId});
  if (n == 0) return 0;
  for (const DbRow& r :
       tx.rawQuery(QStringLiteral("SELECT * FROM contas_receber WHERE venda_id = ? ORDER BY id"), {vendaId}))
    outbox.adicionarOutbox(tx, QStringLiteral("contas_receber"), r.value(QStringLiteral("id")).toString(),
                           QStringLiteral("UPDATE"), r, 1);
  return n;
}

}  // namespace ContaReceberRepository
