/*
 * Declares two overlay dialogs for recurring expenses: one keeps the loaded rules with a text
 * filter, the other holds the form of a single rule. The list opens the form, and the form is
 * given a callback for the moment a rule is saved. Both receive the same dependency bundle when
 * they are constructed.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/despesa_recorrente_model.h"
#include "screens/financeiro/titulos_tela_comum.h"

// Forward declarations are enough here because the classes hold these widgets by pointer; a source
// that calls into them must include their own headers.
class AppButton;
class AppCurrencyField;
class AppDropdown;
class AppSearchField;
class AppTextArea;
class AppTextField;
class QLabel;
class QVBoxLayout;

// The recurring expense rules of the payables desk: filter, create, edit, inactivate, and
// the month's processing into payables.
class DespesasRecorrentesModal : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DespesasRecorrentesModal)

 public:
  static DespesasRecorrentesModal* show(QWidget* contexto, TitulosTelaDeps deps);
  DespesasRecorrentesModal(QWidget* contexto, TitulosTelaDeps deps);

  void recarregar();
  void setFiltro(const QString& texto);
  // Returns a reference into the modal, so it follows later changes to the list and ends with the
  // modal. Copy the list to keep it longer.
  const QList<DespesaRecorrenteModel>& regras() const { return regras_; }
  QString textoContagem() const;
  // Without an argument the rule is absent, which means a new one; passing a rule edits it. The
  // class keyword in the return type also introduces the dialog's name, which is defined further
  // down.
  class DespesaRecorrenteDialog* abrirCadastro(const std::optional<DespesaRecorrenteModel>& regra = std::nullopt);
  void pedirInativacao(const DespesaRecorrenteModel& regra);
  void processar();
  AppButton* botaoProcessar() const { return processar_; }

 private:
  void redesenhar();

  TitulosTelaDeps deps_;
  QString filtro_;
  QList<DespesaRecorrenteModel> regras_;
  bool processando_ = false;
  AppButton* processar_ = nullptr;
  QLabel* contagem_ = nullptr;
  QVBoxLayout* lista_ = nullptr;
};

// Creates or edits one recurring expense rule.
class DespesaRecorrenteDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DespesaRecorrenteDialog)

 public:
  DespesaRecorrenteDialog(QWidget* contexto, std::optional<DespesaRecorrenteModel> regra, TitulosTelaDeps deps,
                          std::function<void()> aoSalvar);

  AppTextField* campoDescricao() const { return descricao_; }
  AppTextField* campoFornecedor() const { return fornecedor_; }
  AppCurrencyField* campoValor() const { return valor_; }
  AppTextField* campoDia() const { return dia_; }
  void escolherTipo(const QString& tipo);
  // Stores the choice and does nothing else: no redraw and no check happen here.
  void escolherPeriodicidade(PeriodicidadeDespesa p) { periodicidade_ = p; }
  // The refusals the fields show now ("" when accepted).
  QStringList erros() const;
  bool salvar();
  DespesaRecorrenteModel montar() const;

 private:
  std::optional<DespesaRecorrenteModel> regra_;
  TitulosTelaDeps deps_;
  std::function<void()> aoSalvar_;
  QString id_;
  QDateTime inicio_;
  QString forma_;
  QString status_;
  QString tipo_ = QStringLiteral("FIXO");
  // Together with tipo_ this is the starting state of the form: FIXO and monthly until something
  // else is assigned.
  PeriodicidadeDespesa periodicidade_ = PeriodicidadeDespesa::mensal;
  // An empty optional keeps "no account" distinct from an account whose id is an empty string.
  std::optional<QString> planoContaId_;
  std::optional<QString> localContaId_;
  bool salvando_ = false;
  AppTextField* descricao_ = nullptr;
  AppTextField* fornecedor_ = nullptr;
  AppCurrencyField* valor_ = nullptr;
  AppTextField* dia_ = nullptr;
  AppTextArea* observacao_ = nullptr;
  AppButton* salvar_ = nullptr;
};
