#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"

class AppButton;
class AppCurrencyField;
class AppTextField;
class QLabel;

// "Abrir Caixa (F10)": the opening float and a note. The opening itself is the caller's
// (the cash holder); it answers success, or the text to show in the dialog.
class AbrirCaixaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AbrirCaixaDialog)

 public:
  struct Resposta {
    bool sucesso = false;
    QString erro;  // shown when not empty; else "Erro ao abrir o caixa."
  };
  using Abrir = std::function<Resposta(qint64 centavos, const std::optional<QString>& observacao)>;
  AbrirCaixaDialog(QWidget* context, Abrir abrir, std::function<void()> aberto);

  AppCurrencyField* campoValor() const { return valor_; }
  AppTextField* campoObservacao() const { return observacao_; }
  AppButton* botaoAbrir() const { return abrir_; }
  QString erro() const { return erro_; }
  bool submetendo() const { return submetendo_; }
  void submeterAbertura();

 private:
  void setErro(const QString& erro);

  Abrir abrirFn_;
  std::function<void()> aberto_;
  AppCurrencyField* valor_ = nullptr;
  AppTextField* observacao_ = nullptr;
  AppButton* abrir_ = nullptr;
  AppButton* cancelar_ = nullptr;
  QLabel* erroLabel_ = nullptr;
  QWidget* erroBox_ = nullptr;
  QString erro_;
  bool submetendo_ = false;
};
