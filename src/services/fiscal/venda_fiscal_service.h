#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/fiscal_documento_model.h"
#include "services/fiscal/fiscal_document_service.h"

struct VendaModel;
class FiscalDocumentoRepository;
class VendaRepository;

// One sale's fiscal situation condensed from its documents: what stands for the sale, its
// state, and what may be issued next.
struct VendaFiscalSummary {
  bool possuiDocumentos = false;
  int quantidadeDocumentos = 0;
  QList<FiscalDocumentoModel> documentos;
  std::optional<FiscalDocumentoModel> documentoPrincipal;
  std::optional<FiscalDocumentoModel> nfeDerivada;
  std::optional<QString> modeloPrincipal;
  bool autorizado = false;
  bool temNfceAutorizada = false;
  bool temNfeAutorizada = false;
  bool rejeitado = false;
  bool emProcessamento = false;
  bool emContingencia = false;
  bool cancelado = false;
  bool podeEmitirNfce = false;
  bool podeEmitirNfe = false;
  bool exigeNfeVinculada = false;
  bool podeCorrigirReenviar = false;
  // an NFC-e was attempted and refused before a number was taken: the sale still owes it
  bool nfceNaoEmitida = false;
  std::optional<QString> motivoBloqueio;

  // The one-line fiscal label of the sale.
  QString headerKpiLabel() const;
};

// The sale's fiscal columns after an emission. The outcome writers of the fiscal documents
// (authorised, rejected, denied, contingency, cancelled) already set the sale in their own
// transaction; for any other state of the document its stored text ("ASSINADO",
// "PROCESSAMENTO_INDETERMINADO"...) and reference are written here, so the sale carries
// one vocabulary, the document's. An attempt refused without a document leaves the sale
// "ERRO_CONFIGURACAO" (local checks) or "ERRO_COMUNICACAO", never "NAO_FISCAL" as if no
// NFC-e were owed. Returns the sale as it now stands.
VendaModel registrarDesfechoFiscalNaVenda(VendaRepository& vendas, const VendaModel& venda,
                                          const ResultadoEmissaoDocumentoFiscal& resultado);

// The fiscal summary of sales and the NFC-e issued for a finished sale from the history.
class VendaFiscalService {
 public:
  struct Dependencias {
    std::shared_ptr<FiscalDocumentoRepository> documentos;
    std::shared_ptr<VendaRepository> vendas;
    FiscalDocumentService* emissao = nullptr;  // none: the process-wide one
  };

  static VendaFiscalService& instance();
  explicit VendaFiscalService(Dependencias dependencias);
  ~VendaFiscalService();

  VendaFiscalSummary obterResumoFiscal(const VendaModel& venda) const;
  // The refusal text, or none when an NFC-e may be issued for the sale.
  std::optional<QString> validarAntiDuplicidadeNfce(const QString& vendaId) const;
  // Issues the sale's NFC-e after the duplicate guard and stores the document's reference on
  // the sale. A refusal answers the code "BLOQUEADO" with the guard's text (the caller shows
  // it as a warning) and emits nothing.
  ResultadoEmissaoDocumentoFiscal emitirNfce(const std::function<void(int, const QString&)>& onProgresso,
                                             const VendaModel& venda);

 private:
  FiscalDocumentService& emissao() const;
  Dependencias deps_;
};
