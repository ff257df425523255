#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The reference rates of IBS and CBS in force on a date, in percent.
struct RtcAliquotasReferencia {
  double cbs = 0;
  double ibsUf = 0;
  double ibsMun = 0;
};

// One CST of IBS/CBS in the official table.
struct RtcCstOficial {
  QString cst;
  bool gIbsCbs = false;  // asks for the IBS/CBS values group
  bool gRed = false;     // a rate reduction may be given
  bool gDif = false;
  bool gMono = false;
};

// The tax-reform reference data (rates in force, official CST table). Least form until the
// tax-reform catalogues land: no reference data is loaded, so every look-up answers nothing
// and the callers apply their own fallbacks.
class RtcClassificacaoService {
 public:
  static RtcClassificacaoService& instance();

  std::optional<RtcAliquotasReferencia> aliquotasEm(const QDateTime& data) const;
  std::optional<RtcCstOficial> cstOficial(const QString& cst) const;
  // base x rate / 100 in whole centavos; 0 unless both are above 0.
  qint64 calcularTributoCentavos(qint64 baseCentavos, double aliquota) const;
  // Rounded to 8 decimals first; a fraction within 1e-9 of one half goes to the even neighbour.
  static qint64 arredondarCentavos(double valor);

 private:
  RtcClassificacaoService() = default;
};
