#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/produto_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/produto_repository.h"
#include "services/auth/guarda_de_acesso.h"

// The product list of the product screens: pages of 50, filters, saves and inactivation.
// Follows the current store, whose balances the rows carry.
class ProdutoProvider : public AppStateHolder, public SeguidorDeLoja {
  Q_OBJECT

 public:
  static constexpr int kPagina = 50;
  // `sincronizar` starts a full synchronisation after a save, without waiting for it.
  explicit ProdutoProvider(std::shared_ptr<ProdutoRepository> repo, std::function<void()> sincronizar = {},
                           QObject* parent = nullptr);

  void carregarProdutos(const std::optional<QString>& query = std::nullopt,
                        const std::optional<QString>& categoriaId = std::nullopt);
  void carregarMaisProdutos();
  // The active catalogue the counter's search dialog filters: needs PDV_SEARCH_PRODUCT of the
  // user logged in now (throws the guard's refusal).
  QList<ProdutoModel> pesquisarFast() const;
  static std::optional<QString> recusaDaPesquisaDoPdv();
  bool salvarProduto(const ProdutoModel& produto, bool editando);
  bool excluirProduto(const QString& id, const QString& usuario);
  bool toggleAtivo(const QString& id);
  void atualizarFilial(const std::optional<QString>& filialId) override;
  std::optional<ProdutoBuscaResultado> buscarPorCodigoComEmbalagem(const QString& codigo) const;
  QString gerarProximoCodigoInterno() const;

  const QList<ProdutoModel>& produtos() const { return produtos_; }
  QList<ProdutoModel> produtosAtivos() const;
  QList<ProdutoModel> produtosEstoqueBaixo() const;
  bool isLoading() const { return isLoading_; }
  bool isLoadingMore() const { return isLoadingMore_; }
  bool hasReachedEnd() const { return hasReachedEnd_; }
  int totalProdutos() const { return totalProdutos_; }
  const std::optional<QString>& query() const { return query_; }
  const std::optional<QString>& categoriaId() const { return categoriaId_; }
  const std::optional<QString>& filialId() const { return filialId_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  const ProdutoRepository& repository() const { return *repo_; }
  // Whether the user logged in now may see the rows' cost and the stock at cost; asked again
  // at each load and when the user changes.
  bool mostraCusto() const;

 private:
  // Throws when the user logged in now may not change products.
  static GuardaDeAcesso::Resultado exigirGestaoDeProdutos();
  ProdutoListagem pagina(int offset) const;

  std::shared_ptr<ProdutoRepository> repo_;
  std::function<void()> sincronizar_;
  QList<ProdutoModel> produtos_;
  bool isLoading_ = false;
  bool isLoadingMore_ = false;
  bool hasReachedEnd_ = false;
  int totalProdutos_ = 0;
  std::optional<QString> query_;
  std::optional<QString> categoriaId_;
  std::optional<QString> filialId_;
  std::optional<QString> errorMessage_;
  bool recargaAgendada_ = false;
  mutable std::optional<QString> visaoDe_;  // the user `visao_` was read for
  mutable GuardaDeAcesso::Visao visao_{false, false, false, false};
};
