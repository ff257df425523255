#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "models/armazem_model.h"
#include "models/transferencia_armazem_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/armazem_repository.h"

// The warehouses of one store (normally the current one) and their operations. Writers
// reload the store's list and answer false or none on failure instead of throwing, the
// failure's words kept in `erro`; the readers and the transfer let the errors through.
// Each operation asks the right of the user logged in now before it touches anything.
class ArmazemProvider : public AppStateHolder, public SeguidorDeLoja {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ArmazemProvider)

 public:
  explicit ArmazemProvider(std::shared_ptr<ArmazemRepository> repository, QObject* parent = nullptr);
  ~ArmazemProvider() override;

  // Not deleted, active and inactive, the default first and then by name.
  const QList<ArmazemModel>& armazens() const { return armazens_; }
  const std::optional<ArmazemModel>& armazemPadrao() const { return armazemPadrao_; }
  const std::optional<QString>& filialId() const { return filialId_; }
  bool carregando() const { return carregando_; }
  // the last writer's failure, a refused right included; cleared by the next writer
  const std::optional<QString>& erro() const { return erro_; }
  QList<ArmazemModel> armazensAtivos() const;
  bool temMultiplosArmazens() const { return armazensAtivos().size() > 1; }

  // Records the store at once and loads it after the current event.
  void atualizarFilial(const std::optional<QString>& filialId) override;
  // Never throws: a failed read keeps what was there.
  void carregarParaFilial(const QString& filialId, bool notificar = true);

  std::optional<ArmazemModel> criarArmazem(const QString& nome, const std::optional<QString>& descricao,
                                           TipoArmazem tipo, bool isPadrao, const QString& empresaId,
                                           const QString& filialId);
  bool atualizarArmazem(const ArmazemModel& armazem);
  bool inativarArmazem(const QString& id);
  bool reativarArmazem(const QString& id);
  bool definirPadrao(const QString& id);

  PodeInativarArmazem podeInativar(const QString& id) const { return repo_->podeInativar(id); }
  int contarTotalProdutos(const QString& id) const { return repo_->contarTotalProdutos(id); }
  int contarProdutosComSaldo(const QString& id) const { return repo_->contarProdutosComSaldo(id); }
  // Throws AppException without "WAREHOUSE_STOCK_VIEW".
  QList<QVariantMap> listarProdutosDoArmazem(const QString& id) const;
  double obterSaldoArmazemProduto(const QString& armazemId, const QString& produtoId) const {
    return repo_->obterSaldoArmazemProduto(armazemId, produtoId);
  }

  // Throws the repository's refusal (or the right's) after notifying.
  TransferenciaArmazemModel transferir(const QString& armazemDestinoId, const QString& armazemOrigemId,
                                       const QString& empresaId, const QString& filialDestinoId,
                                       const QString& filialOrigemId, const QList<TransferenciaArmazemItemModel>& itens,
                                       const QString& observacao,
                                       const std::optional<QString>& usuarioId = std::nullopt);

 private:
  template <typename F>
  bool escrever(F&& operacao);

  std::shared_ptr<ArmazemRepository> repo_;
  QList<ArmazemModel> armazens_;
  std::optional<ArmazemModel> armazemPadrao_;
  std::optional<QString> filialId_;
  bool carregando_ = false;
  std::optional<QString> erro_;
};
