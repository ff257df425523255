#pragma once

#include <optional>

#include <QList>

#include <memory>

#include "models/fornecedor_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/fornecedor_repository.h"

// The app-wide list of active suppliers, in pages of 50 by legal name. Failures leave what
// was loaded and write a console line; writes answer false.
class FornecedorProvider : public AppStateHolder, public CarregaFornecedores {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FornecedorProvider)

 public:
  static constexpr int kTamanhoPagina = 50;

  explicit FornecedorProvider(std::shared_ptr<FornecedorRepository> repository, QObject* parent = nullptr);
  ~FornecedorProvider() override;

  const QList<FornecedorModel>& fornecedores() const { return fornecedores_; }
  int total() const { return total_; }
  bool carregando() const { return carregando_; }
  // Why the last save or removal failed, in Portuguese; none after one that succeeded.
  const std::optional<QString>& erro() const { return erro_; }
  bool carregandoMais() const { return carregandoMais_; }
  bool fimDaLista() const { return fim_; }

  // The first page and the total.
  void carregarFornecedores() override;
  // The next page; nothing while loading or at the end.
  void carregarMaisFornecedores();
  // Updates a known id, else inserts; reloads the first page.
  bool salvarFornecedor(const FornecedorModel& fornecedor);
  bool excluirFornecedor(const QString& id);

 private:
  std::shared_ptr<FornecedorRepository> repo_;
  QList<FornecedorModel> fornecedores_;
  int total_ = 0;
  bool carregando_ = false;
  bool carregandoMais_ = false;
  std::optional<QString> erro_;
  bool fim_ = false;
};
