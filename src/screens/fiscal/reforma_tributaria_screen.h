#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include "models/perfil_fiscal_ibscbs_model.h"
#include "models/produto_model.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"

class AppDialog;
class AppDropdown;
class AppTextField;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// "Reforma Tributária (IBS / CBS)": how far the products are covered, a rule for every
// product of one NCM at once, the reusable profiles (edit, duplicate, new) and a simulator
// of how the resolver reaches a product's IBS and CBS.
class ReformaTributariaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReformaTributariaScreen)

 public:
  explicit ReformaTributariaScreen(QWidget* parent = nullptr);

  bool carregando() const { return carregando_; }
  bool simulando() const { return simulando_; }
  const QVariantMap& cobertura() const { return cobertura_; }
  const QList<QVariantMap>& gruposNcm() const { return grupos_; }
  const QList<PerfilFiscalIbsCbsModel>& perfis() const { return perfis_; }
  const QList<ProdutoModel>& produtos() const { return produtos_; }
  const std::optional<QString>& produtoSelecionado() const { return produtoId_; }
  const std::optional<ResultadoResolucaoIbsCbs>& resultado() const { return resultado_; }
  QTabWidget* abas() const { return abas_; }
  AppTextField* campoValorBase() const { return valorBase_; }
  AppTextField* campoFiltroNcm() const { return filtroNcm_; }
  // The groups of tab 1 that pass the filter.
  QList<QVariantMap> gruposFiltrados() const;
  QString resumoDe(const PerfilFiscalIbsCbsModel& perfil) const;

  void carregarDados();
  void executarSimulacao();
  void selecionarProduto(const QString& produtoId);
  // The NCM rule modal for one group; answers the dialog it opened.
  AppDialog* abrirModalDefinirRegraNcm(const QString& ncm, qint64 totalProdutos);
  void aplicarRegraNcm(const QString& ncm, const QString& perfilId);
  AppDialog* abrirDuplicar(const PerfilFiscalIbsCbsModel& perfil);
  void duplicarPerfil(const QString& perfilId, const QString& novoNome);
  void abrirFormulario(const std::optional<PerfilFiscalIbsCbsModel>& perfil);

  // "9,90" -> 990; "1.234,56" -> 123456; empty or not a number -> 10000.
  static qint64 baseEmCentavos(const QString& texto);

 signals:
  void carregado();
  void simulacaoTerminada();
  void regraAplicada(bool ok);
  void duplicacaoTerminada(bool ok);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void montarAbas();
  void atualizarAbas();
  QWidget* abaSituacao();
  QWidget* abaMassa();
  QWidget* abaPerfis();
  QWidget* abaSimulador();
  void atualizarListaMassa();
  void atualizarResultado();

  bool carregando_ = true;
  bool simulando_ = false;
  QVariantMap cobertura_;
  QList<QVariantMap> grupos_;
  QList<PerfilFiscalIbsCbsModel> perfis_;
  QHash<QString, QString> resumos_;  // profile id -> its summary at today's reference rates
  QList<ProdutoModel> produtos_;
  std::optional<QString> produtoId_;
  std::optional<ResultadoResolucaoIbsCbs> resultado_;
  int simulacoes_ = 0;

  QBoxLayout* cabecalho_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QTabWidget* abas_ = nullptr;
  AppTextField* filtroNcm_ = nullptr;
  AppTextField* valorBase_ = nullptr;
  AppDropdown* produtoDropdown_ = nullptr;
  QVBoxLayout* listaMassa_ = nullptr;
  QLabel* mostrando_ = nullptr;
  QVBoxLayout* resultadoLayout_ = nullptr;
};
