/*
 * Narrows the general settings store to its `rest_` keys: reads copy them into a text map that the
 * model is built from, and the write checks the prefix of each key before it hands the whole batch
 * to the store.
 */
#include "repositories/restaurante/restaurante_config_repository.h"

#include <QVariantMap>

#include "core/app_exception.h"
#include "repositories/configuracao_repository.h"

namespace RestauranteConfigRepository {

namespace {
// Without a database given, the repository's own default constructor chooses one.
ConfiguracaoRepository repositorio(std::shared_ptr<Database> database) {
  return database ? ConfiguracaoRepository(std::move(database)) : ConfiguracaoRepository();
}
}  // namespace

QMap<QString, QString> carregarMapa(std::shared_ptr<Database> database) {
  QMap<QString, QString> out;
  const QVariantMap todos = repositorio(std::move(database)).getAll();
  for (auto it = todos.constBegin(); it != todos.constEnd(); ++it)
    if (it.key().startsWith(QLatin1String("rest_"))) out.insert(it.key(), it.value().isNull() ? QString() : it.value().toString());
  return out;
}

RestauranteConfigModel carregar(std::shared_ptr<Database> database) {
  return RestauranteConfigModel::fromConfigMap(carregarMapa(std::move(database)));
}

void salvar(const QList<QPair<QString, QString>>& pares, std::shared_ptr<Database> database) {
  QVariantMap valores;
  // The check runs over the whole list before setAll, so one foreign key leaves nothing written. A
  // repeated key keeps its last value.
  for (const auto& [chave, valor] : pares) {
    if (!chave.startsWith(QLatin1String("rest_")))
      throw AppException(QStringLiteral("Chave fora das configurações do restaurante: %1").arg(chave));
    valores.insert(chave, valor);
  }
  repositorio(std::move(database)).setAll(valores);
}

}  // namespace RestauranteConfigRepository
