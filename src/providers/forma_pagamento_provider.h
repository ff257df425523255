#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/forma_pagamento_model.h"
#include "providers/app_state_holder.h"
#include "providers/shell_holder_roles.h"
#include "repositories/forma_pagamento_repository.h"

// The app-wide list of payment methods. Never throws: a failed load keeps the old list,
// a failed save or delete answers false; the messages go to the log.
class FormaPagamentoProvider : public AppStateHolder, public GaranteFormasPagamento {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FormaPagamentoProvider)

 public:
  explicit FormaPagamentoProvider(std::shared_ptr<FormaPagamentoRepository> repository, QObject* parent = nullptr);

  const QList<FormaPagamentoModel>& formas() const { return formas_; }
  bool carregando() const { return carregando_; }
  // Active and offered in sales, in loaded order.
  QList<FormaPagamentoModel> formasVenda() const;
  QList<FormaPagamentoModel> formasAtivas() const;

  void carregarFormas();
  // Loads; with no method usable in sales, re-seeds the defaults and loads again.
  void garantirCarregadas() override;
  bool salvarForma(const FormaPagamentoModel& forma);
  bool excluirForma(const QString& id);
  // Why the last save or removal failed, in Portuguese; none after one that succeeded.
  const std::optional<QString>& erro() const { return erro_; }

  FormaPagamentoRepository& repository() const { return *repository_; }

 private:
  void definirCarregando(bool valor);
  std::shared_ptr<FormaPagamentoRepository> repository_;
  QList<FormaPagamentoModel> formas_;
  bool carregando_ = false;
  std::optional<QString> erro_;
};
