#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/pedido_compra_model.h"
#include "models/sugestao_compra_model.h"
#include "providers/app_state_holder.h"

class SugestaoCompraRepository;
class SugestaoCompraService;

// The current purchase suggestion and the suggestion screen's filters. Generation stores
// the new suggestion at once; approvals and quantities are written line by line (a failed
// write is logged and the change stays in memory); the conversion into draft orders marks
// the stored suggestion processed in the same transaction.
class SugestaoCompraProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SugestaoCompraProvider)

 public:
  SugestaoCompraProvider(std::shared_ptr<SugestaoCompraService> servico,
                         std::shared_ptr<SugestaoCompraRepository> repositorio, QObject* parent = nullptr);
  ~SugestaoCompraProvider() override;

  const std::optional<SugestaoCompraModel>& sugestaoAtual() const { return sugestaoAtual_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& erro() const { return erro_; }
  const QString& filtroCriticidade() const { return filtroCriticidade_; }
  const std::optional<QString>& filtroFornecedor() const { return filtroFornecedor_; }
  const QString& busca() const { return busca_; }

  void carregarUltimaSugestao();
  bool gerarSugestao(const std::optional<QString>& usuarioId);
  QList<SugestaoCompraItemModel> itensFiltrados() const;

  void definirFiltroCriticidade(const QString& valor);
  void definirFiltroFornecedor(const std::optional<QString>& fornecedorId);
  void definirBusca(const QString& texto);

  void selecionarTodos(bool aprovado);
  void toggleItemAprovado(const QString& itemId, bool aprovado);
  void atualizarQuantidadeItem(const QString& itemId, double quantidade);

  // The created orders; a failure sets `erro` and is raised to the caller. A suggestion
  // already processed is refused (AppException with SugestaoCompraService::kCodigoJaProcessada)
  // until the caller confirms a new set of orders.
  QList<PedidoCompraModel> converterEmPedidos(const std::optional<QString>& usuarioId,
                                              const std::optional<QString>& usuarioNome,
                                              bool confirmarNovaConversao = false);

 private:
  bool passaFiltros(const SugestaoCompraItemModel& item) const;
  void gravarItem(const SugestaoCompraItemModel& item);
  SugestaoCompraItemModel* item(const QString& id);

  std::shared_ptr<SugestaoCompraService> servico_;
  std::shared_ptr<SugestaoCompraRepository> repositorio_;
  std::optional<SugestaoCompraModel> sugestaoAtual_;
  bool isLoading_ = false;
  std::optional<QString> erro_;
  QString filtroCriticidade_ = CriticidadeSugestao::kTodos;
  std::optional<QString> filtroFornecedor_;
  QString busca_;
};
