#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/forma_pagamento_model.h"
#include "screens/financeiro/formas_pagamento_screen.h"
#include "services/financeiro/forma_pagamento_edicao.h"

class AppFormFooter;
class AppLookupField;
class AppTextField;
class QVBoxLayout;

// Creates or edits one payment method: name, type and fiscal code, icon and colour, the
// counter's shortcut and order, where it is used, the customer surcharge and the operator fee.
class FormaPagamentoFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FormaPagamentoFormPage)

 public:
  FormaPagamentoFormPage(std::optional<FormaPagamentoModel> forma, FormasPagamentoDependencias deps,
                         std::function<void()> fechar, QWidget* parent = nullptr);
  ~FormaPagamentoFormPage() override;

  // What the form holds (texts collected from the fields first).
  FormaPagamentoEdicao::Formulario& formulario();
  bool salvando() const { return salvando_; }
  bool editando() const { return forma_.has_value(); }
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  AppLookupField* meioSefaz() const { return meioSefaz_; }
  AppFormFooter* rodape() const { return rodape_; }

  // As the controls would: each rebuilds the form.
  void escolherTipo(const QString& tipo);
  void definir(const std::function<void(FormaPagamentoEdicao::Formulario&)>& mudar);
  void salvar();
  void excluir();

 private:
  void coletar();
  void construir();
  void carregarMeioSefaz(std::optional<qint64> id, const QString& codigo);

  std::optional<FormaPagamentoModel> forma_;
  FormasPagamentoDependencias deps_;
  std::function<void()> fechar_;
  FormaPagamentoEdicao::Formulario f_;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  QHash<QString, AppTextField*> campos_;
  AppLookupField* meioSefaz_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
};
