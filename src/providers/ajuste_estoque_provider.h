#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/ajuste_estoque_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/ajuste_estoque_repository.h"

class UsuarioModel;

// The reason catalogue and the adjustments of the current store. Failures become `erro`
// texts: loads keep the old list, a registration answers none.
class AjusteEstoqueProvider : public AppStateHolder, public SeguidorDeLoja {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AjusteEstoqueProvider)

 public:
  explicit AjusteEstoqueProvider(std::shared_ptr<AjusteEstoqueRepository> repository, QObject* parent = nullptr);
  ~AjusteEstoqueProvider() override;

  const QList<MotivoAjusteEstoqueModel>& motivos() const { return motivos_; }
  const QList<AjusteEstoqueModel>& ajustes() const { return ajustes_; }
  const std::optional<QString>& erro() const { return erro_; }
  const std::optional<QString>& filialId() const { return filialId_; }

  void atualizarFilial(const std::optional<QString>& filialId) override;
  void carregarAjustes(const std::optional<QString>& filialId = std::nullopt);
  void carregarMotivos();
  std::optional<AjusteEstoqueModel> registrarAjuste(const RegistroAjusteEstoque& registro, const UsuarioModel& usuario);
  double consultarSaldoArmazem(const QString& armazemId, const QString& produtoId) const;

  // The store's adjustments waiting for approval (false with `erro` set when refused or
  // failed), and their approval by a user holding "STOCK_LOSS_APPROVE": the approved header,
  // or none with `erro` set. Every load and write asks the right of the user logged in now.
  const QList<AjusteEstoqueModel>& pendentes() const { return pendentes_; }
  bool carregarPendentes(const QString& filialId);
  std::optional<AjusteEstoqueModel> aprovarAjuste(const QString& ajusteId, const UsuarioModel& aprovador);

 private:
  std::shared_ptr<AjusteEstoqueRepository> repo_;
  QList<MotivoAjusteEstoqueModel> motivos_;
  QList<AjusteEstoqueModel> ajustes_;
  QList<AjusteEstoqueModel> pendentes_;
  QString filialPendentes_;
  std::optional<QString> erro_;
  std::optional<QString> filialId_;
};
