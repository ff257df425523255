#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct EmpresaCertificadoDigitalModel;
struct EmpresaFiscalConfigModel;
struct EmpresaModel;
struct FiscalDocumentoModel;

struct FiscalValidationResult {
  bool valido = true;
  QStringList erros;  // in the order of the checks

  QString mensagemConsolidada() const { return erros.join(QLatin1Char('\n')); }
};

// Checks a prepared document against the authority's rules the program enforces itself,
// before it is built into XML: nature and CFOP, issuer, certificate, series, the model's
// settings, the NF-e recipient, items, totals and payments. Reads and writes nothing;
// every check runs and adds its text.
class FiscalValidationService {
 public:
  static FiscalValidationService& instance();

  FiscalValidationResult validarDocumento(const std::optional<EmpresaCertificadoDigitalModel>& certificado,
                                          const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                          const EmpresaFiscalConfigModel& config) const;

 private:
  FiscalValidationService() = default;
};
