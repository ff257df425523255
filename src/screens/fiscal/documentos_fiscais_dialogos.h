#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/widgets/app_overlay_dialog.h"
#include "models/fiscal_documento_model.h"
#include "services/fiscal/documento_fiscal_acoes.h"
#include "services/fiscal/fiscal_validation_service.h"

class AppButton;
class QLabel;
class QPlainTextEdit;

// The justification of a cancellation; `confirmado` gets the text when it may be sent.
class CancelamentoDocumentoFiscalDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CancelamentoDocumentoFiscalDialog)

 public:
  static CancelamentoDocumentoFiscalDialog* abrir(QWidget* context, const FiscalDocumentoModel& documento,
                                                  std::function<void(const QString&)> confirmado);
  QPlainTextEdit* campo() const { return justificativa_; }
  QString erro() const;
  // Validates; when valid closes the dialog and hands the justification on.
  bool confirmar();

 private:
  CancelamentoDocumentoFiscalDialog(QWidget* context, const FiscalDocumentoModel& documento,
                                    std::function<void(const QString&)> confirmado);
  std::function<void(const QString&)> confirmado_;
  QPlainTextEdit* justificativa_ = nullptr;
  QLabel* erro_ = nullptr;
};

// The correction letter's text of an authorised NF-e; `confirmado` gets the text when it may be
// sent.
class CartaCorrecaoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CartaCorrecaoDialog)

 public:
  static CartaCorrecaoDialog* abrir(QWidget* context, const FiscalDocumentoModel& documento,
                                    std::function<void(const QString&)> confirmado);
  QPlainTextEdit* campo() const { return correcao_; }
  QString erro() const;
  // Validates; when valid closes the dialog and hands the text on.
  bool confirmar();

 private:
  CartaCorrecaoDialog(QWidget* context, std::function<void(const QString&)> confirmado);
  std::function<void(const QString&)> confirmado_;
  QPlainTextEdit* correcao_ = nullptr;
  QLabel* erro_ = nullptr;
};

// The maintenance of one document: its situation, the validation before transmission, the
// XML rebuild and the transmission.
class ManutencaoFiscalDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ManutencaoFiscalDialog)

 public:
  struct Entrada {
    FiscalDocumentoModel documento;
    FiscalValidationResult validacao;
    QString rotuloSituacao;
    std::shared_ptr<const DocumentoFiscalAcoes> acoes;
    std::function<void(bool ok, const QString& erro)> aoRefatorar;  // after each rebuild
    std::function<void()> aoTransmitir;                             // after the dialog closed
  };
  static ManutencaoFiscalDialog* abrir(QWidget* context, Entrada entrada);

  void refatorar();
  void transmitir();
  bool processando() const { return processando_; }
  AppButton* botaoRefatorar() const { return refatorar_; }
  AppButton* botaoTransmitir() const { return transmitir_; }

 private:
  ManutencaoFiscalDialog(QWidget* context, Entrada entrada);
  void atualizarBotoes();

  Entrada e_;
  bool processando_ = false;
  AppButton* refatorar_ = nullptr;
  AppButton* transmitir_ = nullptr;
};
