#pragma once

#include <QString>

#include <optional>

struct FiscalDocumentoModel;

// The approximate taxes of a document (Lei 12.741/2012).
struct FiscalIbptResultado {
  qint64 federalCentavos = 0;
  qint64 estadualCentavos = 0;
  qint64 municipalCentavos = 0;
  qint64 totalCentavos = 0;
  QString textoInfCpl;  // the sentence for the document's complementary information
};

// Least form until the rate table lands: there is no table, so no document gets an
// approximate-taxes sentence.
class FiscalIbptService {
 public:
  static FiscalIbptService& instance();
  std::optional<FiscalIbptResultado> calcularTributosDocumento(const FiscalDocumentoModel& documento,
                                                               const QString& uf) const;

 private:
  FiscalIbptService() = default;
};
