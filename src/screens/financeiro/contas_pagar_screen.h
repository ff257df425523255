#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/conta_pagar_model.h"
#include "screens/financeiro/titulos_tela_comum.h"

class AppDataTable;
class AppFilterDropdown;
class ContaPagarFormPage;
class CustomDateField;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The payables desk: totals of the loaded titles, the filtered table with its row actions
// (payment, history, edit, cancellation), the export, the recurring expenses and the form
// in the list's place.
class ContasPagarScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContasPagarScreen)

 public:
  explicit ContasPagarScreen(TitulosTelaDeps deps = {}, QWidget* parent = nullptr);
  ~ContasPagarScreen() override;

  // The loaded titles that pass the filters, in load order.
  QList<ContaPagarModel> visiveis() const;
  void setBusca(const QString& texto);
  void setStatus(const QString& status);
  void setDatas(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
  bool filtrosAtivos() const;
  void limparFiltros();
  // The tooltips of the row's buttons, left to right.
  QStringList acoesDaLinha(const ContaPagarModel& c) const;

  void abrirFormulario(const std::optional<ContaPagarModel>& conta = std::nullopt);
  void ativarLinha(const ContaPagarModel& c);
  void confirmarCancelamento(const ContaPagarModel& c);
  void abrirDespesasRecorrentes();
  ExportService::Listagem listagem() const;
  void exportar();

  ContaPagarFormPage* formulario() const;
  AppDataTable* tabela() const { return tabela_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ligar();
  void construirLista();
  void atualizar();
  void fecharFormulario();

  TitulosTelaDeps deps_;
  bool ligado_ = false;
  QString busca_;
  QString status_ = QStringLiteral("TODOS");
  std::optional<QDateTime> inicio_;
  std::optional<QDateTime> fim_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* filtroStatus_ = nullptr;
  CustomDateField* campoInicio_ = nullptr;
  CustomDateField* campoFim_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QPointer<ContaPagarFormPage> form_;
  QList<ContaPagarModel> mostrados_;
};
