#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/devolucao_venda_model.h"

// One return, read only: who and when, the refund mode and destination, the reason, the
// total refunded and the returned items; with a reprint of the receipt.
class ModalDetalhesDevolucao : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalDetalhesDevolucao)

 public:
  using Imprimir = std::function<void(QWidget* contexto, const DevolucaoVendaModel&)>;

  // Opens over `contexto` and returns at once. imprimir: none for the return receipt.
  static ModalDetalhesDevolucao* abrir(QWidget* contexto, const DevolucaoVendaModel& devolucao, Imprimir imprimir = {});

  ModalDetalhesDevolucao(QWidget* contexto, const DevolucaoVendaModel& devolucao, Imprimir imprimir);

  // "Dinheiro em Espécie (Estorno no Caixa #001)" and the like.
  static QString formatarFormaReembolso(const QString& forma, bool devolverAoCaixa,
                                        const std::optional<QString>& caixaId);
  // The name; else "Usuário #" + the id; else "Não informado".
  static QString responsavel(const DevolucaoVendaModel& d);
  // "2 UN", "1.50 UN".
  static QString quantidade(double q);

 private:
  DevolucaoVendaModel devolucao_;
  Imprimir imprimir_;
};
