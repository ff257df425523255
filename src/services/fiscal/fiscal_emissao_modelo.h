#pragma once

// What the NFC-e and the NF-e emission of a sale do differently; everything else is one flow
// (FiscalDocumentService::executarEmissao), so that a mend reaches both models.
#include <QString>

#include <functional>
#include <optional>

#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "services/fiscal/fiscal_document_service.h"

struct FiscalDocumentService::ModeloEmissao {
  QString modelo;  // "65" or "55"
  QString rotulo;  // "NFC-e" or "NF-e": messages and log tags
  bool EmpresaFiscalConfigModel::*habilitado = nullptr;
  QString desabilitado;  // why the company does not emit it
  bool (EmpresaFiscalConfigModel::*contingenciaManual)() const = nullptr;
  QString motivoContingenciaManual;
  // offline contingency (tpEmis 9) where the authority cannot be reached, else the state's SVC
  bool contingenciaOffline = false;
  QString prefixoErroRede;  // before the transport's text when it fails outright

  // The model's own steps around the one flow.
  std::function<void(int passo, const QString& texto)> progresso;
  // A refusal before any document is looked at (the other model already authorised, a recipient missing).
  std::function<std::optional<ResultadoEmissaoDocumentoFiscal>(const EmpresaModel&)> conferir;
  // The sale's document of this model, when there is one.
  std::function<std::optional<FiscalDocumentoModel>()> localizar;
  std::function<FiscalDocumentoModel()> preparar;
  // An existing document with its lines and payments is signed as it is when this says so,
  // else rebuilt from the sale.
  std::function<bool(const FiscalDocumentoModel&)> reaproveitavel;
  std::function<FiscalDocumentoModel(const FiscalDocumentoModel&)> reconstruir;
};
