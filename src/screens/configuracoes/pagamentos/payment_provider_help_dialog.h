#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_transacao_model.h"

class QVBoxLayout;

// A four-step guide to where a card-machine provider's credentials are found and how they are
// entered here: the Mercado Pago guide for MERCADO_PAGO, the Stone guide for any other provider.
class PaymentProviderHelpDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PaymentProviderHelpDialog)

 public:
  struct Passo {
    QString rotulo;
    QString titulo;
    QString descricao;
    QStringList itens;
    std::optional<QString> alertaInformativo;
    std::optional<QString> botaoTexto;
    std::optional<QString> botaoUrl;
    std::optional<QString> dica;
    std::optional<QString> alertaSeguranca;
    std::optional<QString> sucessoMensagem;
  };

  // The step is held to 1..4; a click outside closes the guide.
  static PaymentProviderHelpDialog* show(QWidget* contexto, int passoInicial, PaymentProviderType provedor);
  PaymentProviderHelpDialog(QWidget* contexto, int passoInicial, PaymentProviderType provedor);
  ~PaymentProviderHelpDialog() override;

  int passoAtual() const { return passo_; }
  bool guiaMercadoPago() const { return mercadoPago_; }
  void irPara(int passo);
  void proximo() { irPara(passo_ + 1); }
  void voltar() { irPara(passo_ - 1); }

  static QList<Passo> passos(bool mercadoPago);

 private:
  void redesenhar();
  QWidget* conteudo(const Passo& p);
  QWidget* stepper();
  QWidget* mockup();
  QWidget* linksUteis();
  QWidget* importante();

  bool mercadoPago_ = false;
  int passo_ = 1;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
};
