/*
 * Chooses the IBS/CBS profile that applies to a product and computes both taxes with it. The
 * choice walks from the product's own exception through NCM, category, operation nature and
 * company default to a built-in profile, stops at the first that yields one and records the steps
 * for display. Final answers, rules and default profiles are kept in three caches under one mutex,
 * valid for one value of the repository's change counter. A walk notes that counter before
 * reading, queries the database without the lock, and stores what it found only if the counter has
 * not moved since.
 */
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"

#include "core/utils/trava.h"
#include "models/produto_model.h"
#include "repositories/ibscbs_repository.h"
#include "services/fiscal/rtc_classificacao_service.h"

namespace {

// Gives an absent value a visible text in cache keys, so that it stays apart from an empty string.
QString ouNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// Builds one line of the explanation shown with a result. The profile's name is passed only when
// the step was applied; `etapa` is read as Latin-1, so it should stay plain ASCII.
PassoHeranca passo(int nivel, const char* etapa, const QString& descricao, bool aplicado,
                   const std::optional<QString>& perfilNome = std::nullopt) {
  return PassoHeranca{nivel, QString::fromLatin1(etapa), descricao, aplicado, perfilNome};
}

}  // namespace

FiscalIbsCbsResolverService::FiscalIbsCbsResolverService() : repo_(std::make_unique<IbsCbsRepository>()) {}
FiscalIbsCbsResolverService::FiscalIbsCbsResolverService(std::shared_ptr<Database> db)
    : repo_(std::make_unique<IbsCbsRepository>(std::move(db))) {}
// Defined here because destroying the `unique_ptr` needs the complete repository type, which this
// file includes.
FiscalIbsCbsResolverService::~FiscalIbsCbsResolverService() = default;

FiscalIbsCbsResolverService& FiscalIbsCbsResolverService::instance() {
  static FiscalIbsCbsResolverService servico;
  return servico;
}

// Built in memory without a database query, so the walk ends with a profile even when nothing is
// configured.
PerfilFiscalIbsCbsModel FiscalIbsCbsResolverService::perfilSistema() {
  PerfilFiscalIbsCbsModel p =
      PerfilFiscalIbsCbsModel::novo(QStringLiteral("PADRAO_SISTEMA"), QStringLiteral("Tributação Normal / Padrão"),
                                    QStringLiteral("Tributação comum de transição 2026 (0,10% IBS + 0,90% CBS)."),
                                    QStringLiteral("000"), QStringLiteral("000001"));
  p.aliquotaIbs = PerfilFiscalIbsCbsModel::kIbsPadrao;
  p.aliquotaCbs = PerfilFiscalIbsCbsModel::kCbsPadrao;
  return p;
}

ResultadoResolucaoIbsCbs FiscalIbsCbsResolverService::calcular(const PerfilFiscalIbsCbsModel& perfil,
                                                               qint64 baseCentavos) {
  const RtcClassificacaoService& rtc = RtcClassificacaoService::instance();
  // The reference rates are those in force at the moment of the call; no document date comes in.
  // When there are none, the profile receives an empty optional in their place.
  const std::optional<RtcAliquotaReferencia> ref = rtc.aliquotasEm(QDateTime::currentDateTime());
  ResultadoResolucaoIbsCbs r;
  r.perfil = perfil;
  r.aliquotaEfetivaIbs =
      perfil.aliquotaEfetivaIbs(ref ? std::optional<double>(ref->ibsUf + ref->ibsMun) : std::nullopt);
  r.aliquotaEfetivaCbs = perfil.aliquotaEfetivaCbs(ref ? std::optional<double>(ref->cbs) : std::nullopt);
  r.valorIbsCentavos = rtc.calcularTributoCentavos(baseCentavos, r.aliquotaEfetivaIbs);
  r.valorCbsCentavos = rtc.calcularTributoCentavos(baseCentavos, r.aliquotaEfetivaCbs);
  // Adds the two amounts already in cents, so the total agrees with its parts: 10 and 90 give 100.
  // The origin, its description and the steps are left for the caller to fill in.
  r.valorTotalCentavos = r.valorIbsCentavos + r.valorCbsCentavos;
  return r;
}

std::optional<RegraFiscalIbsCbsModel> FiscalIbsCbsResolverService::regraDoAlvo(TipoAlvoRegraIbsCbs tipo,
                                                                               const QString& alvo,
                                                                               const std::optional<QString>& empresaId,
                                                                               quint64 geracao, bool lerDeNovo) {
  // The target type is part of the key, so a category and a nature with the same identifier do not
  // share an entry.
  const QString chave = TipoAlvoRegra::texto(tipo) + QLatin1Char(':') + alvo + QLatin1Char(':') + ouNull(empresaId);
  if (!lerDeNovo) {
    std::lock_guard<Trava> trava(mutex_);
    // Another thread may have moved the cache to a newer generation during this walk; its entries
    // are then ignored, so one walk does not mix cached data of two generations.
    if (geracaoCache_ == geracao) {
      const auto it = regras_.constFind(chave);
      // A hit may hold an empty optional, meaning that the target is known to have no rule.
      // Comparing iterators keeps that apart from a miss, and so saves a query for every product
      // of a target without a rule.
      if (it != regras_.cend()) return *it;
    }
  }
  // The query runs without the lock, so other threads are not held up by the database. Two threads
  // may read the same rule at once; the later insert just replaces the earlier.
  std::optional<RegraFiscalIbsCbsModel> r = repo_->obterRegraPorAlvo(tipo, alvo, empresaId);
  std::lock_guard<Trava> trava(mutex_);
  // The counter is checked again because a write during the query could make this answer old. The
  // caller still receives it, but it is not kept. A forced fresh read is stored too, replacing the
  // older entry.
  if (IbsCbsRepository::geracaoAlteracoes() == geracao && geracaoCache_ == geracao) regras_.insert(chave, r);
  return r;
}

std::optional<PerfilFiscalIbsCbsModel> FiscalIbsCbsResolverService::perfilPadrao(
    const std::optional<QString>& empresaId, quint64 geracao, bool lerDeNovo) {
  // Follows the same protocol as `regraDoAlvo`, with the company alone as key. That a company has
  // no default profile is remembered as well.
  const QString chave = ouNull(empresaId);
  if (!lerDeNovo) {
    std::lock_guard<Trava> trava(mutex_);
    if (geracaoCache_ == geracao) {
      const auto it = padroes_.constFind(chave);
      if (it != padroes_.cend()) return *it;
    }
  }
  std::optional<PerfilFiscalIbsCbsModel> p = repo_->obterPerfilPadrao(empresaId);
  std::lock_guard<Trava> trava(mutex_);
  if (IbsCbsRepository::geracaoAlteracoes() == geracao && geracaoCache_ == geracao) padroes_.insert(chave, p);
  return p;
}

ResultadoResolucaoIbsCbs FiscalIbsCbsResolverService::resolverParaProduto(const ProdutoModel& produto,
                                                                          const std::optional<QString>& naturezaId,
                                                                          const std::optional<QString>& empresaId,
                                                                          std::optional<qint64> valorBaseCentavos,
                                                                          bool ignorarCache) {
  // Without a given base the product's sale price is used. The base is also part of the key, since
  // the cached answer contains the computed amounts.
  const qint64 base = valorBaseCentavos.value_or(produto.precoVendaCentavos);
  // what the walk reads from the product and the call (the company apart): a product switched to
  // another profile by hand is another answer
  const QString chave = QStringLiteral("PROD:") + produto.id + QLatin1Char(':') + ouNull(produto.ncm) +
                        QLatin1Char(':') + ouNull(produto.categoriaId) + QLatin1Char(':') +
                        (produto.usarRegraEspecifica ? QStringLiteral("MANUAL") : QStringLiteral("AUTO")) +
                        QLatin1Char(':') + ouNull(produto.perfilIbscbsId) + QLatin1Char(':') + ouNull(naturezaId) +
                        QLatin1Char(':') + QString::number(base);
  quint64 geracao = 0;
  {
    // a profile, rule or product written since the cache was filled makes all of it stale
    std::lock_guard<Trava> trava(mutex_);
    // Must be read before any query of the walk: a write that comes later then shows as a changed
    // counter, and the result is not stored.
    geracao = IbsCbsRepository::geracaoAlteracoes();
    if (geracao != geracaoCache_) {
      cache_.clear();
      regras_.clear();
      padroes_.clear();
      geracaoCache_ = geracao;
    }
    // Ignoring the cache skips only the reading. The stale entries were already dropped above, and
    // the fresh answer is stored at the end like any other.
    if (!ignorarCache) {
      const auto it = cache_.constFind(chave);
      if (it != cache_.cend()) return *it;
    }
  }

  // An empty `perfil` means that the search goes on. Each level below tests it first, so the order
  // of the blocks is the order of precedence.
  std::optional<PerfilFiscalIbsCbsModel> perfil;
  OrigemRegraIbsCbs origem = OrigemRegraIbsCbs::sistemaPadrao;
  QString descricaoOrigem;
  QList<PassoHeranca> passos;

  // 1. the manual exception
  if (produto.usarRegraEspecifica && produto.perfilIbscbsId && !produto.perfilIbscbsId->isEmpty()) {
    // The exception counts only if its profile still exists and is active. Otherwise step 1 is
    // recorded as not applied and the automatic levels take over.
    const std::optional<PerfilFiscalIbsCbsModel> manual = repo_->obterPerfilPorId(*produto.perfilIbscbsId);
    if (manual && manual->ativo) {
      perfil = manual;
      origem = OrigemRegraIbsCbs::produtoEspecifico;
      descricaoOrigem = QStringLiteral("Regra específica do produto: ") + produto.descricao;
      passos << passo(1, "PRODUTO", QStringLiteral("Exceção manual configurada diretamente no produto"), true,
                      manual->nome);
    }
  }
  if (!perfil)
    passos << passo(1, "PRODUTO", QStringLiteral("Sem exceção configurada no produto (usando automático)"), false);

  // 2. the NCM's rule
  if (!perfil) {
    // The NCM goes to the lookup whole, without outer spaces. A rule that comes without a profile
    // is treated as no rule, here and at the two levels below.
    const QString ncm = produto.ncm.value_or(QString()).trimmed();
    if (ncm.isEmpty()) {
      passos << passo(2, "NCM", QStringLiteral("Produto sem NCM preenchido"), false);
    } else if (const auto regra = regraDoAlvo(TipoAlvoRegraIbsCbs::ncm, ncm, empresaId, geracao, ignorarCache);
               regra && regra->perfil) {
      perfil = regra->perfil;
      origem = OrigemRegraIbsCbs::ncm;
      descricaoOrigem = QStringLiteral("Herdado da regra do NCM ") + ncm;
      passos << passo(2, "NCM", QStringLiteral("Regra encontrada para o NCM ") + ncm, true, perfil->nome);
    } else {
      passos << passo(2, "NCM", QStringLiteral("NCM ") + ncm + QStringLiteral(" sem regra direta"), false);
    }
  }

  // 3. the category's rule
  if (!perfil && produto.categoriaId && !produto.categoriaId->isEmpty()) {
    // The name serves only the texts shown, with the identifier standing in when it is blank; the
    // lookup uses the identifier. A product without a category leaves no step 3.
    const QString nome =
        produto.categoriaNome && !produto.categoriaNome->isEmpty() ? *produto.categoriaNome : *produto.categoriaId;
    if (const auto regra =
            regraDoAlvo(TipoAlvoRegraIbsCbs::categoria, *produto.categoriaId, empresaId, geracao, ignorarCache);
        regra && regra->perfil) {
      perfil = regra->perfil;
      origem = OrigemRegraIbsCbs::categoria;
      descricaoOrigem = QStringLiteral("Herdado da Categoria: ") + nome;
      passos << passo(3, "CATEGORIA", QStringLiteral("Regra encontrada para a categoria ") + nome, true, perfil->nome);
    } else {
      passos << passo(3, "CATEGORIA", QStringLiteral("Categoria sem regra configurada"), false);
    }
  }

  // 4. the operation nature's rule
  if (!perfil && naturezaId && !naturezaId->isEmpty()) {
    // No step is recorded when the nature has no rule, so the list may jump from 3 to 5.
    if (const auto regra = regraDoAlvo(TipoAlvoRegraIbsCbs::natureza, *naturezaId, empresaId, geracao, ignorarCache);
        regra && regra->perfil) {
      perfil = regra->perfil;
      origem = OrigemRegraIbsCbs::natureza;
      descricaoOrigem = QStringLiteral("Herdado da Natureza da Operação");
      passos << passo(4, "NATUREZA", QStringLiteral("Regra vinculada à Natureza da Operação"), true, perfil->nome);
    }
  }

  // 5. the company's default
  if (!perfil) {
    // A company without a default profile leaves no step either, and the walk falls to the
    // system's profile.
    if (const auto padrao = perfilPadrao(empresaId, geracao, ignorarCache)) {
      perfil = padrao;
      origem = OrigemRegraIbsCbs::padraoEmpresa;
      descricaoOrigem = QStringLiteral("Padrão da Empresa (Mercadorias)");
      passos << passo(5, "EMPRESA", QStringLiteral("Perfil padrão de mercadorias da empresa"), true, perfil->nome);
    }
  }

  // 6. the system's
  if (!perfil) {
    // A product with no exception, rule or default ends here. Had its category held a rule, the
    // steps would be 1 and 2 not applied and 3 applied, with nothing after them.
    perfil = perfilSistema();
    origem = OrigemRegraIbsCbs::sistemaPadrao;
    descricaoOrigem = QStringLiteral("Padrão oficial do sistema");
    passos << passo(6, "SISTEMA", QStringLiteral("Perfil geral do sistema aplicado como fallback seguro"), true,
                    perfil->nome);
  }

  // Safe to dereference: the last level sets a profile whenever the others did not. `calcular`
  // returns a new result, so the origin and steps are added afterwards.
  ResultadoResolucaoIbsCbs r = calcular(*perfil, base);
  r.origem = origem;
  r.descricaoOrigem = descricaoOrigem;
  r.passos = passos;
  std::lock_guard<Trava> trava(mutex_);
  // a write during the walk may have been read half: that answer is not kept
  if (IbsCbsRepository::geracaoAlteracoes() == geracao && geracaoCache_ == geracao) cache_.insert(chave, r);
  return r;
}

ResultadoResolucaoIbsCbs FiscalIbsCbsResolverService::simular(const std::optional<ProdutoModel>& produto,
                                                              qint64 valorBaseCentavos) {
  // A simulated product is resolved without nature or company and with fresh reads, so it reflects
  // the database as it stands now.
  if (produto) return resolverParaProduto(*produto, std::nullopt, std::nullopt, valorBaseCentavos, true);
  return resolverPorParametrosFiscais(valorBaseCentavos);
}

ResultadoResolucaoIbsCbs FiscalIbsCbsResolverService::resolverPorParametrosFiscais(qint64 valorBaseCentavos) {
  // With no product there is nothing to inherit from, so only the default profile stored without a
  // company is tried, read directly and not cached.
  if (const auto padrao = repo_->obterPerfilPadrao(std::nullopt)) {
    ResultadoResolucaoIbsCbs r = calcular(*padrao, valorBaseCentavos);
    r.origem = OrigemRegraIbsCbs::padraoEmpresa;
    r.descricaoOrigem = QStringLiteral("Padrão da Empresa (Mercadorias)");
    r.passos << passo(4, "EMPRESA", QStringLiteral("Perfil padrão de mercadorias da empresa"), true, padrao->nome);
    return r;
  }
  // The fallback leaves the list of steps empty; only the origin and its description tell where
  // the profile came from.
  ResultadoResolucaoIbsCbs r = calcular(perfilSistema(), valorBaseCentavos);
  r.origem = OrigemRegraIbsCbs::sistemaPadrao;
  r.descricaoOrigem = QStringLiteral("Padrão oficial do sistema");
  return r;
}

void FiscalIbsCbsResolverService::invalidarCache() {
  std::lock_guard<Trava> trava(mutex_);
  // Clearing alone would not be enough, since a walk already under way could put back what it read
  // earlier. Moving the counter makes its final check fail. As the counter belongs to the class,
  // other resolver instances also find their caches stale on their next product lookup.
  IbsCbsRepository::registrarAlteracao();  // nor is a walk still running kept
  cache_.clear();
  regras_.clear();
  padroes_.clear();
}
