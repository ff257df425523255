#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "services/financeiro/condicoes_pagamento_service.h"

class AppDataTable;
class AppTextField;
class QLineEdit;
class QVBoxLayout;

// "Condições de Pagamento": the purchase payment terms kept on this computer, each read
// into its kind, instalments and due days, with the manager dialog.
class CondicoesPagamentoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CondicoesPagamentoScreen)

 public:
  explicit CondicoesPagamentoScreen(QWidget* parent = nullptr);

  void carregarDados();
  const QList<CondicaoPagamentoInfo>& condicoes() const { return condicoes_; }
  AppDataTable* tabela() const { return tabela_; }

 private:
  void redesenhar();

  QList<CondicaoPagamentoInfo> condicoes_;
  QLineEdit* busca_ = nullptr;
  AppDataTable* tabela_ = nullptr;
};

// The manager dialog of the purchasing settings: lists, adds and removes terms, restores the
// defaults, and answers the term clicked (none when closed).
class GerenciarCondicoesPagamentoDialog {
 public:
  static QWidget* show(QWidget* context, std::function<void(std::optional<QString>)> onResult = {});
};
