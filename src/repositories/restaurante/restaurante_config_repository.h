#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>

#include "models/restaurante/restaurante_config_model.h"

class Database;

// The restaurant's `rest_` keys, read and written through the settings store.
namespace RestauranteConfigRepository {

// Key -> stored text of every `rest_` key (a null value as the empty text).
QMap<QString, QString> carregarMapa(std::shared_ptr<Database> database = {});
RestauranteConfigModel carregar(std::shared_ptr<Database> database = {});
// Every pair in one transaction, read back before it commits: all written or none.
void salvar(const QList<QPair<QString, QString>>& pares, std::shared_ptr<Database> database = {});

}  // namespace RestauranteConfigRepository
