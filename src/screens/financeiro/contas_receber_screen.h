#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/conta_receber_model.h"
#include "screens/financeiro/titulos_tela_comum.h"

class AppDataTable;
class AppFilterDropdown;
class ContaReceberFormPage;
class CustomDateField;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;

// The receivables desk: the payables desk's twin with sale titles (origin, receipt print)
// and online charges (quick automatic charge, the charge dialog).
class ContasReceberScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ContasReceberScreen)

 public:
  explicit ContasReceberScreen(TitulosTelaDeps deps = {}, QWidget* parent = nullptr);
  ~ContasReceberScreen() override;

  QList<ContaReceberModel> visiveis(const QDate& hoje = QDate::currentDate()) const;
  void setBusca(const QString& texto);
  void setStatus(const QString& status);
  void setDatas(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim);
  bool filtrosAtivos() const;
  void limparFiltros();
  QStringList acoesDaLinha(const ContaReceberModel& c) const;
  QString documentoDaLinha(const ContaReceberModel& c) const;

  void abrirFormulario(const std::optional<ContaReceberModel>& conta = std::nullopt);
  void ativarLinha(const ContaReceberModel& c);
  // "Origem Protegida": a sale's title names its sale in the origin banner, which opens it.
  void avisarOrigem(const ContaReceberModel& c, const QString& mensagem);
  void confirmarCancelamento(const ContaReceberModel& c);
  void abrirCobrancaOnline(const ContaReceberModel& c);
  void emitirCobrancaAutomaticaRapida(const ContaReceberModel& c);
  void imprimirViaFiado(const ContaReceberModel& c);
  ExportService::Listagem listagem() const;
  void exportar();

  ContaReceberFormPage* formulario() const;
  AppDataTable* tabela() const { return tabela_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ligar();
  void construirLista();
  void atualizar();
  void fecharFormulario();
  // The sale a title came from, read from the stored row; empty for one of no sale.
  QString vendaDe(const ContaReceberModel& c) const;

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
  QPointer<ContaReceberFormPage> form_;
  QList<ContaReceberModel> mostrados_;
};
