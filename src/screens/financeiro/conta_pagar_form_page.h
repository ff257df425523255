#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/conta_pagar_model.h"
#include "screens/financeiro/titulo_form_page.h"

// The full-page form of one payable, new or edited, in place of the payables list: the
// title form with the supplier, and the entry's origin for a title of a goods receipt. It
// builds the title and hands it to the finance holder, which saves and reloads.
class ContaPagarFormPage : public TituloFormPage {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContaPagarFormPage)

 public:
  ContaPagarFormPage(std::optional<ContaPagarModel> conta, TitulosTelaDeps deps, std::function<void()> onFechar,
                     QWidget* parent = nullptr);

  AppTextField* campoFornecedor() const { return fornecedor_; }
  bool origemExterna() const { return origemExterna_; }

  bool salvar() override;
  void excluir() override;
  ContaPagarModel montar() const;

 private:
  std::optional<ContaPagarModel> conta_;
  bool origemExterna_ = false;
  AppTextField* fornecedor_ = nullptr;
};
