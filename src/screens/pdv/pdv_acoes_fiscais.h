#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "models/venda_model.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_message_resolver.h"

class OperationProgressController;
class QWidget;

// The counter's NFC-e actions: the explained failure after a checkout and the resend
// followed step by step.
class PdvAcoesFiscais : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvAcoesFiscais)

 public:
  struct Portas {
    // issues the sale's NFC-e again and answers its result (never throws for a refusal)
    std::function<void(const VendaModel&, std::function<void(ResultadoEmissaoDocumentoFiscal)>)> reenviar;
    // "Produção" or "Homologação", as configured for the company
    std::function<QString()> ambiente;
  };
  PdvAcoesFiscais(QWidget* tela, Portas portas);

  static FiscalMessageContext contextoFalha(const VendaModel& venda, const ResultadoEmissaoDocumentoFiscal& r,
                                            const QString& ambiente);
  // The title and message of a resend that ended well.
  static QString tituloSucesso(const ResultadoEmissaoDocumentoFiscal& r);
  static QString mensagemSucesso(const ResultadoEmissaoDocumentoFiscal& r);

  OperationProgressController* exibirFalhaFiscalPdv(const VendaModel& venda, const ResultadoEmissaoDocumentoFiscal& r);
  OperationProgressController* executarReenvioNfceComProgresso(const VendaModel& venda);

 private:
  QString ambiente() const;
  QPointer<QWidget> tela_;
  Portas portas_;
};
