#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/movimentacao_estoque_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/estoque_repository.h"

// The movement history of the current store (pages of 50 with their filters) and the
// manual movements, inventory counts and reversals. Operations never throw to a screen:
// they answer false (with `erro`) and the list reloads after a success.
class EstoqueProvider : public AppStateHolder, public SeguidorDeLoja {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EstoqueProvider)

 public:
  explicit EstoqueProvider(std::shared_ptr<EstoqueRepository> repository, QObject* parent = nullptr);
  ~EstoqueProvider() override;

  const QList<MovimentacaoEstoqueModel>& movimentacoes() const { return movimentacoes_; }
  bool isLoading() const { return isLoading_; }
  bool isLoadingMore() const { return isLoadingMore_; }
  bool chegouAoFim() const { return chegouAoFim_; }
  int totalMovimentacoes() const { return totalMovimentacoes_; }
  const QString& filtroTipo() const { return filtroTipo_; }
  const QString& searchQuery() const { return searchQuery_; }
  const std::optional<QString>& filialId() const { return filialId_; }

  void carregarMovimentacoes();
  void carregarMaisMovimentacoes();
  // "TODOS" or a kind's name; reloads.
  void setFiltroTipo(const QString& tipo);
  void setSearchQuery(const QString& busca);
  void atualizarFilial(const std::optional<QString>& filialId) override;

  bool lancarMovimentacaoManual(const QString& motivo, const QString& produtoId, TipoMovimentacaoEstoque tipo,
                                double quantidade);
  // An empty reason is recorded as the inventory's own.
  bool realizarAcertoInventario(const QString& motivo, const QString& produtoId, double quantidadeContada);
  // The last count this holder saved, as stored (none before one, or after a refusal).
  const std::optional<EstoqueRepository::ContagemGravada>& ultimaContagem() const { return ultimaContagem_; }
  bool estornarMovimentacao(const QString& movimentacaoId);
  // Why the last operation answered false (a refusal of the user's right among them); none after a success.
  const std::optional<QString>& erro() const { return erro_; }

 private:
  template <typename F>
  bool operar(F&& operacao);

  std::shared_ptr<EstoqueRepository> repo_;
  QList<MovimentacaoEstoqueModel> movimentacoes_;
  bool isLoading_ = false;
  bool isLoadingMore_ = false;
  bool chegouAoFim_ = false;
  int totalMovimentacoes_ = 0;
  QString filtroTipo_ = QStringLiteral("TODOS");
  QString searchQuery_;
  std::optional<QString> filialId_;
  std::optional<EstoqueRepository::ContagemGravada> ultimaContagem_;
  std::optional<QString> erro_;
};
