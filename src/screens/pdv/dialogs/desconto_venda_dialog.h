#pragma once

#include <QString>

#include "core/widgets/app_overlay_dialog.h"

class AppButton;
class AppTextField;
class QVBoxLayout;
class UsuarioProvider;
class VendaEmEdicao;

// The discount on the whole sale, as an amount or a percentage of the subtotal, judged
// with the lines' own discounts against the user's limit; above it a supervisor may
// release it.
class DescontoVendaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DescontoVendaDialog)

 public:
  enum class Modo { valor, percentual };

  // The request as the limit check sees it.
  struct Pedido {
    double percentualVenda = 0;  // P
    double percentualTotal = 0;  // T: lines' discounts plus the sale discount
    qint64 centavos = 0;         // C, amount mode
  };
  static Pedido calcular(Modo modo, const QString& texto, qint64 subtotalCentavos, qint64 descontosLinhasCentavos);
  // "Desconto solicitado de 12.3% excede o teto permitido de 10.0%".
  static QString descricaoExcesso(double percentual, std::optional<double> limite);

  static DescontoVendaDialog* abrir(QWidget* context, VendaEmEdicao* venda, UsuarioProvider* usuarios);
  DescontoVendaDialog(QWidget* context, VendaEmEdicao* venda, UsuarioProvider* usuarios);

  Modo modo() const { return modo_; }
  void setModo(Modo modo);
  AppTextField* campo() const { return campo_; }
  AppButton* botaoRemover() const { return remover_; }
  void aplicar();
  void removerDesconto();

 private:
  void montarCampo();
  void efetivar(const Pedido& pedido);

  VendaEmEdicao* venda_;
  UsuarioProvider* usuarios_;
  Modo modo_ = Modo::valor;
  QString texto_;
  QVBoxLayout* lugarCampo_ = nullptr;
  AppTextField* campo_ = nullptr;
  AppButton* remover_ = nullptr;
  AppButton* chipValor_ = nullptr;
  AppButton* chipPercentual_ = nullptr;
};
