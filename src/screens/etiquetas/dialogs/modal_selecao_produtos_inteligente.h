#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "services/labels/etiqueta_selecao_auxiliares.h"
#include "services/labels/etiqueta_selecao_produto_service.h"

class AppButton;
class AppSearchField;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

// What the selection dialog reads; absent entries are the process-wide ones.
struct SelecaoEtiquetasDependencias {
  std::function<QList<EtiquetaSelecaoProdutoItem>(const QVariantMap& filtros, LabelProductSource origem)> buscar;
  std::function<AuxiliaresSelecaoEtiquetas()> carregarAuxiliares;
  std::function<QDateTime()> agora;  // local time
  void completar();
};

// Chooses products for labels by a source (price changes, promotions, a goods receipt, a
// category, a brand, a supplier, stock, lot and expiry, new products, never labelled, or a
// free search), with the filters of that source, a selection and a copy count per row.
// Confirming closes it with {"source", "items", "filters"}; anything else with nothing.
class ModalSelecaoProdutosInteligente : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalSelecaoProdutosInteligente)

 public:
  ModalSelecaoProdutosInteligente(QWidget* context, LabelProductSource origem,
                                  std::function<void(std::optional<QVariantMap>)> onResult,
                                  SelecaoEtiquetasDependencias deps = {});
  ~ModalSelecaoProdutosInteligente() override;

  static ModalSelecaoProdutosInteligente* show(QWidget* context, LabelProductSource origem,
                                               std::function<void(std::optional<QVariantMap>)> onResult,
                                               SelecaoEtiquetasDependencias deps = {});

  // The service's keys, one per criterion, always all of them (null when not set).
  QVariantMap mapaDeBusca() const;
  QVariantMap filtrosDoResultado() const;
  QVariantMap resultado() const;

  void executarBusca();
  void setOrigem(LabelProductSource origem);
  void setTermo(const QString& termo);
  // A contextual filter by its search key; an empty value is "none".
  void setFiltro(const QString& chave, const QVariant& valor);
  void setPeriodoPersonalizado(const QDate& inicio, const QDate& fim);
  void alternarSelecao(const QString& chave);
  void alternarTodos();
  void alterarCopias(const QString& chave, int passo);
  void confirmarEFechar();
  void fechar();

  LabelProductSource origem() const { return origem_; }
  const QList<EtiquetaSelecaoProdutoItem>& resultados() const { return resultados_; }
  const QSet<QString>& selecao() const { return selecao_; }
  int copias(const QString& chave) const;
  bool carregando() const { return carregando_; }
  const AuxiliaresSelecaoEtiquetas& auxiliares() const { return aux_; }
  QString textoBotaoPeriodo() const;
  QString textoContagem() const;
  AppButton* botaoConfirmar() const { return confirmar_; }
  QCheckBox* checkTodos() const { return todos_; }
  QComboBox* comboOrigem() const { return origemBox_; }
  QWidget* barraFiltros() const { return filtrosBarra_; }

  static QString rotuloOrigem(LabelProductSource origem);

 private:
  void carregarAuxiliares();
  void redesenharFiltros();
  void redesenharResultados();
  void atualizarRodape();
  void abrirSeletorPeriodo();
  QWidget* linhaResultado(const EtiquetaSelecaoProdutoItem& item);
  QComboBox* combo(const QString& chave, const QList<QPair<QVariant, QString>>& entradas, const QVariant& atual,
                   const QString& hint);

  SelecaoEtiquetasDependencias deps_;
  std::function<void(std::optional<QVariantMap>)> onResult_;
  bool entregue_ = false;
  LabelProductSource origem_;
  QString termo_;
  QString periodo_ = QStringLiteral("HOJE");
  std::optional<QDateTime> dataInicio_;
  std::optional<QDateTime> dataFim_;
  bool somentePendentes_ = true;
  QString tipoVariacao_ = QStringLiteral("TODOS");
  QString tipoPromocao_ = QStringLiteral("ATIVAS");
  std::optional<QString> promocaoId_;
  std::optional<QString> categoriaId_;
  bool incluirSubcategorias_ = true;
  std::optional<QString> marca_;
  std::optional<QString> fornecedorId_;
  std::optional<QString> preEntradaId_;
  QString filtroValidade_ = QStringLiteral("TODOS");
  QString periodoNovos_ = QStringLiteral("HOJE");
  bool carregando_ = false;
  int buscaAtual_ = 0;
  QList<EtiquetaSelecaoProdutoItem> resultados_;
  QSet<QString> selecao_;
  QHash<QString, int> copias_;
  AuxiliaresSelecaoEtiquetas aux_;

  QComboBox* origemBox_ = nullptr;
  AppSearchField* busca_ = nullptr;
  AppButton* atualizar_ = nullptr;
  QWidget* filtrosBarra_ = nullptr;
  QHBoxLayout* filtrosLayout_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QWidget* listaWidget_ = nullptr;
  QVBoxLayout* listaLayout_ = nullptr;
  QCheckBox* todos_ = nullptr;
  QLabel* contagem_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
