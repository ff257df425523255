#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pedido_compra_model.h"
#include "models/pedido_compra_recebimento_model.h"
#include "screens/compras/compras_dependencias.h"

class QVBoxLayout;

// One purchase order read-only, as a dialog: header data, the lines with ordered and
// received quantities, the number of receipts and the totals; printed or exported, and an
// order that can still be received handed to the receipt screen.
class PedidoCompraDetalheScreen : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PedidoCompraDetalheScreen)

 public:
  // `onReceber` gets the loaded order after the dialog has closed itself.
  PedidoCompraDetalheScreen(QWidget* context, QString pedidoId, ComprasDependencias deps,
                            std::function<void(const PedidoCompraModel&)> onReceber = {});
  ~PedidoCompraDetalheScreen() override;

  static PedidoCompraDetalheScreen* abrir(QWidget* context, const QString& pedidoId, ComprasDependencias deps = {},
                                          std::function<void(const PedidoCompraModel&)> onReceber = {});

  struct Exportacao {
    QString arquivo, titulo;
    QStringList colunas;
    QList<QStringList> linhas;
    QList<QPair<QString, QString>> totais;
  };

  bool carregando() const { return !pedido_.has_value(); }
  const std::optional<PedidoCompraModel>& pedido() const { return pedido_; }
  int recebimentos() const { return static_cast<int>(recebimentos_.size()); }
  Exportacao exportacao() const;
  void exportar();
  void receber();

 private:
  void carregar();
  void construir();

  QString id_;
  ComprasDependencias deps_;
  std::function<void(const PedidoCompraModel&)> onReceber_;
  std::optional<PedidoCompraModel> pedido_;
  QList<PedidoCompraRecebimentoModel> recebimentos_;
  QVBoxLayout* raiz_ = nullptr;
};
