#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include "core/utils/trava.h"
#include "models/perfil_fiscal_ibscbs_model.h"
#include "models/regra_fiscal_ibscbs_model.h"

class Database;
class IbsCbsRepository;
struct ProdutoModel;

enum class OrigemRegraIbsCbs { produtoEspecifico, ncm, categoria, natureza, padraoEmpresa, sistemaPadrao };

// One level the resolution looked at.
struct PassoHeranca {
  int nivel = 0;
  QString etapa;  // PRODUTO, NCM, CATEGORIA, NATUREZA, EMPRESA or SISTEMA
  QString descricao;
  bool aplicado = false;
  std::optional<QString> perfilNome;  // on the applied step
};

// The profile that applies to an item, where it came from, the effective rates (percent)
// and the values on the given base (centavos).
struct ResultadoResolucaoIbsCbs {
  PerfilFiscalIbsCbsModel perfil;
  OrigemRegraIbsCbs origem = OrigemRegraIbsCbs::sistemaPadrao;
  QString descricaoOrigem;
  QList<PassoHeranca> passos;
  double aliquotaEfetivaIbs = 0;
  double aliquotaEfetivaCbs = 0;
  qint64 valorIbsCentavos = 0;
  qint64 valorCbsCentavos = 0;
  qint64 valorTotalCentavos = 0;
};

// Picks the IBS/CBS profile of a product: its manual exception, the rule of its NCM (by
// digits), of its category, of the operation nature, the company's default profile, and
// last the system's. Results are cached per product, NCM, category, nature and base until
// invalidarCache.
class FiscalIbsCbsResolverService {
 public:
  FiscalIbsCbsResolverService();  // the process-wide database
  explicit FiscalIbsCbsResolverService(std::shared_ptr<Database> db);
  virtual ~FiscalIbsCbsResolverService();
  static FiscalIbsCbsResolverService& instance();

  // The base is the product's sale price when none is given. Database errors propagate.
  virtual ResultadoResolucaoIbsCbs resolverParaProduto(const ProdutoModel& produto,
                                                       const std::optional<QString>& naturezaId,
                                                       const std::optional<QString>& empresaId,
                                                       std::optional<qint64> valorBaseCentavos,
                                                       bool ignorarCache = false);
  // With a product: its resolution afresh, without nature or company; without: the
  // default profile (never cached).
  ResultadoResolucaoIbsCbs simular(const std::optional<ProdutoModel>& produto, qint64 valorBaseCentavos);
  ResultadoResolucaoIbsCbs resolverPorParametrosFiscais(qint64 valorBaseCentavos);
  void invalidarCache();

  // "Tributação Normal / Padrão": CST 000, cClassTrib 000001 at the transition rates.
  static PerfilFiscalIbsCbsModel perfilSistema();
  // The profile's rates and amounts on the base, with today's reference rates.
  static ResultadoResolucaoIbsCbs calcular(const PerfilFiscalIbsCbsModel& perfil, qint64 baseCentavos);

 private:
  std::unique_ptr<IbsCbsRepository> repo_;
  Trava mutex_{"fiscal_ibs_cbs_resolver_service:mutex_"};
  QHash<QString, ResultadoResolucaoIbsCbs> cache_;
  // the rules and default profiles the walks read, shared by every product of one NCM, category,
  // nature or company: a 990-item note reads each once, not once per product
  QHash<QString, std::optional<RegraFiscalIbsCbsModel>> regras_;
  QHash<QString, std::optional<PerfilFiscalIbsCbsModel>> padroes_;
  quint64 geracaoCache_ = 0;  // the repositories' count of writes the cache was filled under

  std::optional<RegraFiscalIbsCbsModel> regraDoAlvo(TipoAlvoRegraIbsCbs tipo, const QString& alvo,
                                                    const std::optional<QString>& empresaId, quint64 geracao,
                                                    bool lerDeNovo);
  std::optional<PerfilFiscalIbsCbsModel> perfilPadrao(const std::optional<QString>& empresaId, quint64 geracao,
                                                      bool lerDeNovo);
};
