#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "services/fiscal/documento_fiscal_acoes.h"

class AppDropdown;
class AppTextField;
class OperationProgressController;
class QLabel;
class QPlainTextEdit;

// Asks the authority to void a range of NF-e or NFC-e numbers of one series that will never
// be used. The dialog closes on submission; a progress dialog shows the request and what the
// authority answered, and a successful voiding runs `onSucesso` when its result is closed.
class InutilizacaoFaixaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(InutilizacaoFaixaDialog)

 public:
  struct Entrada {
    ContextoAcaoFiscal contexto;
    QString modelo = QStringLiteral("55");
    std::optional<QString> serie;
    std::optional<qint64> numeroInicial;
    std::optional<qint64> numeroFinal;
    std::function<void()> onSucesso;
    std::shared_ptr<const DocumentoFiscalAcoes> acoes;  // empty: the program's own
  };

  static InutilizacaoFaixaDialog* show(QWidget* context, Entrada entrada);

  QString modelo() const { return modelo_; }
  // Validates; when valid closes the dialog and sends. The progress controller of the
  // request, or null when a field was refused.
  OperationProgressController* submeter();

 private:
  InutilizacaoFaixaDialog(QWidget* context, Entrada entrada);
  void atualizarContador();

  QPointer<QWidget> contexto_;
  Entrada entrada_;
  QString modelo_;
  AppDropdown* modeloCampo_ = nullptr;
  AppTextField* serie_ = nullptr;
  AppTextField* inicial_ = nullptr;
  AppTextField* final_ = nullptr;
  QPlainTextEdit* justificativa_ = nullptr;
  QLabel* erroJustificativa_ = nullptr;
  QLabel* avisoFaixa_ = nullptr;
  QLabel* contador_ = nullptr;
};
