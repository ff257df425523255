#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/etiqueta_balanca_config_model.h"
#include "models/etiqueta_balanca_resultado.h"
#include "models/produto_model.h"

class Database;
class DatabaseExecutor;
class DatabaseHelper;
class OutboxPort;
class ProdutoRepository;

// Reads the barcodes that price-computing scales print (prefix, item code, price or weight,
// check digit) with each store's settings, and finds the product by its scale code.
class EtiquetaBalancaService {
 public:
  static EtiquetaBalancaService& instance();
  // Over the given helper and outbox (tests); the process-wide ones otherwise.
  EtiquetaBalancaService(DatabaseHelper& helper, OutboxPort& outbox);
  ~EtiquetaBalancaService();

  // The store's settings, cached for the life of the process; the defaults when the store
  // has no row. Database errors go to the caller.
  EtiquetaBalancaConfigModel obterConfiguracao(const QString& empresaId, const QString& filialId);
  // Never throws; does not look at `ativo` (callers do).
  EtiquetaBalancaResultado interpretar(const QString& codigo, const EtiquetaBalancaConfigModel& config) const;
  // By the item code as printed, then without its leading zeros.
  std::optional<ProdutoModel> buscarProdutoPorCodigoBalanca(const QString& codigoProduto);
  // interpretar, with the product attached when the label is valid (for the settings form).
  EtiquetaBalancaResultado testarEtiqueta(const QString& codigo, const EtiquetaBalancaConfigModel& config);
  // Replaces the store's row and records who changed what; the audit row never undoes it.
  void salvarConfiguracao(const EtiquetaBalancaConfigModel& config, const std::optional<QString>& usuarioId,
                          const std::optional<QString>& usuarioNome);

  // The same on the caller's transaction: the row and its audit row commit with it. The
  // cache is not touched: call lembrar with the answer once the transaction committed.
  EtiquetaBalancaConfigModel salvarConfiguracao(DatabaseExecutor& executor, const EtiquetaBalancaConfigModel& config,
                                                const std::optional<QString>& usuarioId,
                                                const std::optional<QString>& usuarioNome);
  void lembrar(const EtiquetaBalancaConfigModel& gravada);

  static bool validarEan13CheckDigit(const QString& codigo);

  // The settings cache starts empty again (tests that reopen another file).
  void limparCache();

 private:
  EtiquetaBalancaResultado interpretarComParametros(const QString& digitos, const QString& prefixo, int tamanhoCodigo,
                                                    int casasDecimais, bool preco, bool temDigito) const;
  static double divisorCasasDecimais(int casas);
  std::optional<QVariantMap> lerLinha(const QString& empresaId, const QString& filialId);
  std::shared_ptr<Database> db();

  DatabaseHelper& helper_;
  std::unique_ptr<ProdutoRepository> produtos_;
  Trava mutex_{"etiqueta_balanca_service:mutex_"};
  QHash<QString, EtiquetaBalancaConfigModel> cache_;
};
