#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/etiqueta_selecao_produto_item.h"

class AppButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

struct PrecosAlteradosDependencias {
  // the changed-prices search of the label selection (runs on a worker)
  std::function<QList<EtiquetaSelecaoProdutoItem>(const QVariantMap& filtros)> buscar;
  void completar();
};

// Products whose sale price changed in a period, to print their shelf labels again: the
// period, the direction of the change, only those still waiting for a label and a search
// text narrow the list; every search picks all it found. Confirming hands back the picked
// products with one copy count; it reads only.
class ModalPrecosAlteradosPeriodoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalPrecosAlteradosPeriodoDialog)

 public:
  ModalPrecosAlteradosPeriodoDialog(QWidget* context,
                                    std::function<void(std::optional<QList<EtiquetaSelecaoProdutoItem>>)> onResult,
                                    PrecosAlteradosDependencias deps = {});
  ~ModalPrecosAlteradosPeriodoDialog() override;

  static ModalPrecosAlteradosPeriodoDialog* show(
      QWidget* context, std::function<void(std::optional<QList<EtiquetaSelecaoProdutoItem>>)> onResult,
      PrecosAlteradosDependencias deps = {});

  QVariantMap filtros() const;
  void buscarProdutosAlterados();
  void setPeriodo(const QString& codigo);
  void setPeriodoPersonalizado(const QDate& inicio, const QDate& fim);
  void setTipoVariacao(const QString& codigo);
  void setSomentePendentes(bool v);
  void setTermo(const QString& t);
  void alternar(const QString& chave);
  void alternarTodos();
  void setTextoCopias(const QString& t);
  void confirmarEImportar();
  void fechar();

  bool carregando() const { return carregando_; }
  const QList<EtiquetaSelecaoProdutoItem>& produtos() const { return produtos_; }
  const QSet<QString>& selecionados() const { return selecionados_; }
  int copias() const { return copias_; }
  QString textoContador() const;
  QString textoBotaoDatas() const;
  QStringList textosVazio() const;
  AppButton* botaoConfirmar() const { return confirmar_; }

 private:
  void redesenhar();
  QWidget* linha(const EtiquetaSelecaoProdutoItem& item);

  PrecosAlteradosDependencias deps_;
  std::function<void(std::optional<QList<EtiquetaSelecaoProdutoItem>>)> onResult_;
  bool entregue_ = false;
  QString periodo_ = QStringLiteral("HOJE");
  std::optional<QDateTime> dataInicio_;
  std::optional<QDateTime> dataFim_;
  bool somentePendentes_ = true;
  QString tipoVariacao_ = QStringLiteral("TODOS");
  QString termo_;
  QList<EtiquetaSelecaoProdutoItem> produtos_;
  QSet<QString> selecionados_;
  bool carregando_ = true;
  int copias_ = 1;

  QComboBox* periodoBox_ = nullptr;
  QPushButton* datas_ = nullptr;
  QComboBox* variacaoBox_ = nullptr;
  QPushButton* pendentes_ = nullptr;
  QLineEdit* busca_ = nullptr;
  AppButton* atualizar_ = nullptr;
  QCheckBox* todos_ = nullptr;
  QLabel* contador_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QVBoxLayout* lista_ = nullptr;
  QLabel* vazio1_ = nullptr;
  QLabel* vazio2_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
