/*
 * Declares the work-orders screen, whose state is the loaded company and orders plus the current
 * search and status filter. The setters for search and filter store their value and reload through
 * carregar, so lista() and totais() describe the filtered orders, not all of them. The form
 * pointer is set only while a form is open.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/empresa_model.h"
#include "models/ordem_servico_model.h"
#include "screens/servicos/servicos_dependencias.h"

class AppDataTable;
class AppFilterDropdown;
class ListActionBar;
class OrdemServicoFormPage;
class QStackedWidget;
class QVBoxLayout;

// "Ordens de Serviço (OS)": the main company's work orders with their figures, a search and a
// status filter, and the work-order form in the list's place.
class OrdensServicoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(OrdensServicoScreen)

 public:
  struct Totais {
    int total = 0;
    int pendentes = 0;
    int faturadas = 0;
    // Sum of the net values in centavos, kept as an integer to avoid rounding.
    qint64 valorCentavos = 0;
  };

  explicit OrdensServicoScreen(ServicosDependencias deps = {}, QWidget* parent = nullptr);
  ~OrdensServicoScreen() override;

  // Safe to call again at any time after construction; it replaces the list and redraws the page.
  void carregar();
  void setBusca(const QString& texto);
  void setFiltroStatus(const std::optional<QString>& status);
  void abrirFormulario(const std::optional<OrdemServicoModel>& os, bool emitirNfse = false);
  void confirmarExcluir(const OrdemServicoModel& os);
  void visualizarNfse(const OrdemServicoModel& os);
  // The row buttons' captions for an order, in their order.
  static QStringList acoesDaLinha(const OrdemServicoModel& os);

  const QList<OrdemServicoModel>& lista() const { return lista_; }
  Totais totais() const;
  const std::optional<EmpresaModel>& empresa() const { return empresa_; }
  OrdemServicoFormPage* formulario() const;
  AppDataTable* tabela() const { return tabela_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void construir();
  void atualizar();
  void fecharFormulario(bool recarregar);
  void acaoDaLinha(int linha, const QString& acao);

  ServicosDependencias deps_;
  // Set by the first showEvent, so that set-up and first load run once.
  bool resolvido_ = false;
  std::optional<EmpresaModel> empresa_;
  QList<OrdemServicoModel> lista_;
  QString busca_;
  // nullopt means no status filter.
  std::optional<QString> status_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* listaPagina_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* filtro_ = nullptr;
  // A QPointer, so it turns null by itself when the form is destroyed.
  QPointer<OrdemServicoFormPage> form_;
};
