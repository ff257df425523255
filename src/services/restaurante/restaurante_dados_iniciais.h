#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/database/interfaces/database_executor.h"
#include "models/restaurante/restaurante_config_model.h"
#include "repositories/outbox_port.h"

class Database;
class DatabaseTransaction;
class QDateTime;
class RestauranteRepository;

// What the table map prepares when it opens: the configured number of tables of the
// current company, and the dishes it offers. Demonstration orders and dishes are written
// only in the demonstration company, never in a live one.
class RestauranteDadosIniciais {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;  // none: the process-wide one
    OutboxPort* outbox = nullptr;        // required
    QString empresaId;
    QString filialId = QStringLiteral("filial-matriz");  // where demonstration stock goes
    // none: EmpresaTesteService::isEmpresaDemonstracao
    std::function<bool(DatabaseExecutor&)> ehDemonstracao;
  };

  explicit RestauranteDadosIniciais(Dependencias dependencias);

  // With tables in use, creates the missing numbers from 1 up to the configured count (10
  // when it is below 1) while the company has fewer active tables than that; a number the
  // company already has, active or not, is skipped. New tables go in the company's first area,
  // else in its main hall, made then under the company. In one transaction.
  void garantirMesasPadrao(const RestauranteConfigModel& config) const;

  // Active, not deleted products offered on the menu (null counts as offered), with their
  // category's name as `categoria_nome`, by description. An empty list in the
  // demonstration company is filled with its demonstration dishes first.
  DbRows carregarProdutosECategorias() const;

  // The id of a company's main hall (its company in it, so no two companies share it).
  static QString idSalaoPrincipal(const QString& empresaId);

  // The fourteen demonstration dishes with their stock through the stock writer; false
  // (nothing written) outside the demonstration company.
  bool semearProdutosDemonstracao() const;

 private:
  std::shared_ptr<Database> db() const;
  // The company's main hall, made (and queued) when missing; its id.
  QString garantirSalaoPrincipal(DatabaseTransaction& tx, const RestauranteRepository& restaurante,
                                 const QDateTime& agora) const;
  bool demonstracao(DatabaseExecutor& ex) const;
  Dependencias deps_;
};
