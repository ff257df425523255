#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"

class AppTextField;
class AppButton;
class TecladoDoDialogo;

// Asks the consumer's CPF or CNPJ for the NFC-e. Answers none when closed without a
// decision, an empty text for "Não informar", else the document without its mask.
class IdentificacaoNfceDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(IdentificacaoNfceDialog)

 public:
  using Resultado = std::function<void(std::optional<QString>)>;
  static IdentificacaoNfceDialog* exibir(QWidget* context, const std::optional<QString>& documentoInicial,
                                         Resultado done);

  IdentificacaoNfceDialog(QWidget* context, const std::optional<QString>& documentoInicial);

  // The validation message for a typed text; empty when it may be returned.
  static QString validar(const QString& texto);

  AppTextField* campo() const { return campo_; }
  QString erro() const { return erro_; }
  void confirmar();
  void naoInformar();

 private:
  bool tecla(class QKeyEvent* event);
  void fecharCom(std::optional<QString> resultado);
  void setErro(const QString& erro);

  AppTextField* campo_ = nullptr;
  QString erro_;
  std::optional<QString> resultado_;
  bool fechado_ = false;
  Resultado done_;
};
