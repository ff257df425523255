#include "services/nfse/nfse_xml_escrita.h"

#include <cmath>

namespace nfsexml {

QString taxa(double percentual) {
  // from the centésimos, halves away from zero, never by locale
  const auto centesimos = static_cast<qint64>(std::llround(percentual * 100.0));
  return dinheiro(centesimos);
}

QString dataHoraComFuso(const QDateTime& instante) { return xmlescrita::dataHoraComFuso(instante.toLocalTime()); }

}  // namespace nfsexml
