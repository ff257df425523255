#include "repositories/numeracao_documentos.h"

#include <algorithm>

#include "core/database/interfaces/database_executor.h"

namespace NumeracaoDocumentos {

qint64 ultimo(DatabaseExecutor& ex, const QString& serie) {
  return ex.firstIntValue(QStringLiteral("SELECT ultimo_numero FROM numeracao_documentos WHERE id = ?"), {serie})
      .value_or(0);
}

void segurar(DatabaseExecutor& tx, const QString& serie) {
  // the row made once (a second maker waits on its key), then held
  tx.rawUpdate(
      QStringLiteral("INSERT INTO numeracao_documentos (id, ultimo_numero) VALUES (?, 0) ON CONFLICT DO NOTHING"),
      {serie});
  tx.rawUpdate(QStringLiteral("UPDATE numeracao_documentos SET ultimo_numero = ultimo_numero WHERE id = ?"), {serie});
}

qint64 tomar(DatabaseExecutor& tx, const QString& serie, qint64 proposto, const std::function<bool(qint64)>& emUso,
             const std::function<qint64()>& maiorGuardado) {
  // everything below is read by one save at a time
  segurar(tx, serie);
  qint64 numero = proposto;
  if (numero <= 0 || emUso(numero)) numero = std::max(ultimo(tx, serie), maiorGuardado()) + 1;
  tx.rawUpdate(QStringLiteral("UPDATE numeracao_documentos SET ultimo_numero = ? WHERE id = ? AND ultimo_numero < ?"),
               {numero, serie, numero});
  return numero;
}

}  // namespace NumeracaoDocumentos
