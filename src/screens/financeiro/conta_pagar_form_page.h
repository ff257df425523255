#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/conta_pagar_model.h"
#include "screens/financeiro/titulos_tela_comum.h"

class AppCurrencyField;
class AppDropdown;
class AppFormFooter;
class AppTextArea;
class AppTextField;
class CustomDateField;

// The full-page form of one payable, new or edited, in place of the payables list. It builds
// the title and hands it to the finance holder, which saves and reloads.
class ContaPagarFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContaPagarFormPage)

 public:
  ContaPagarFormPage(std::optional<ContaPagarModel> conta, TitulosTelaDeps deps, std::function<void()> onFechar,
                     QWidget* parent = nullptr);

  AppTextField* campoDescricao() const { return descricao_; }
  AppTextField* campoFornecedor() const { return fornecedor_; }
  AppTextField* campoDocumento() const { return documento_; }
  AppCurrencyField* campoValor() const { return valor_; }
  AppTextArea* campoObservacao() const { return observacao_; }
  AppDropdown* campoPlano() const { return plano_; }
  AppDropdown* campoLocal() const { return local_; }
  AppFormFooter* rodape() const { return rodape_; }
  std::optional<QString> planoContaId() const { return planoContaId_; }
  std::optional<QString> localContaId() const { return localContaId_; }
  void setVencimento(const QDateTime& d) { vencimento_ = d; }
  bool origemExterna() const { return origemExterna_; }

  // The save: checks, builds the title and hands it over; answers whether it was saved.
  bool salvar();
  void excluir();
  ContaPagarModel montar() const;

 private:
  std::optional<ContaPagarModel> conta_;
  TitulosTelaDeps deps_;
  std::function<void()> onFechar_;
  QDateTime emissao_;
  QDateTime vencimento_;
  std::optional<QString> planoContaId_;
  std::optional<QString> localContaId_;
  bool salvando_ = false;
  bool origemExterna_ = false;
  AppTextField* descricao_ = nullptr;
  AppTextField* fornecedor_ = nullptr;
  AppTextField* documento_ = nullptr;
  AppCurrencyField* valor_ = nullptr;
  AppTextArea* observacao_ = nullptr;
  AppDropdown* plano_ = nullptr;
  AppDropdown* local_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
};
