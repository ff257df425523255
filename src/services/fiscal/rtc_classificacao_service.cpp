#include "services/fiscal/rtc_classificacao_service.h"

#include <cmath>

RtcClassificacaoService& RtcClassificacaoService::instance() {
  static RtcClassificacaoService servico;
  return servico;
}

std::optional<RtcAliquotasReferencia> RtcClassificacaoService::aliquotasEm(const QDateTime&) const {
  return std::nullopt;
}

std::optional<RtcCstOficial> RtcClassificacaoService::cstOficial(const QString&) const { return std::nullopt; }

qint64 RtcClassificacaoService::calcularTributoCentavos(qint64 baseCentavos, double aliquota) const {
  if (baseCentavos <= 0 || !(aliquota > 0)) return 0;
  return arredondarCentavos(static_cast<double>(baseCentavos) * aliquota / 100.0);
}

qint64 RtcClassificacaoService::arredondarCentavos(double valor) {
  const double v = std::round(valor * 1e8) / 1e8;
  const double piso = std::floor(v);
  const double fracao = v - piso;
  if (std::fabs(fracao - 0.5) <= 1e-9) {
    const auto p = static_cast<qint64>(piso);
    return p % 2 == 0 ? p : p + 1;
  }
  return static_cast<qint64>(std::llround(v));
}
