#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/restaurante/restaurante_models.h"
#include "repositories/outbox_port.h"

class Database;
class DatabaseExecutor;

// The menu side of the restaurant: combos, complement groups (the company's), the
// technical sheet of a dish and whether a dish is offered on the menu. Errors reach the
// caller.
class RestauranteCardapioRepository {
 public:
  RestauranteCardapioRepository(std::shared_ptr<Database> database, OutboxPort& outbox, QString empresaId);

  // Active combos by name, each with its items.
  QList<RestauranteComboModel> listarCombos() const;
  // The company's active groups by order then name, each with its active complements.
  QList<RestauranteGrupoComplementoModel> listarGruposComplementos() const;
  // The product's active sheet with its ingredients; none without one (or without the product).
  std::optional<RestauranteFichaTecnicaModel> obterFichaTecnicaDoProduto(const QString& produtoId) const;
  static std::optional<RestauranteFichaTecnicaModel> fichaTecnica(DatabaseExecutor& ex, const QString& produtoId);
  // Offers the dish on the menu or takes it off; the product row is queued for the server.
  void alternarDisponibilidadePrato(const QString& produtoId, bool disponivel) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  QString empresaId_;
};
