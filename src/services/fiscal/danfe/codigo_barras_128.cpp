/*
 * Encodes a string as a Code 128 symbol with zint and converts the vector rectangles it lays out
 * into bars measured in modules. Each early return hands back the default result, with modulos 0
 * and no bars, which valido() reports as false.
 */
#include "services/fiscal/danfe/codigo_barras_128.h"

#include <zint.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "core/utils/log.h"

CodigoBarras128 CodigoBarras128::gerar(const QString& dados) {
  CodigoBarras128 out;
  const QByteArray bytes = dados.toLatin1();
  if (bytes.isEmpty()) return out;
  std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> simbolo(ZBarcode_Create(), &ZBarcode_Delete);
  if (!simbolo) return out;
  simbolo->symbology = BARCODE_CODE128;
  simbolo->show_hrt = 0;
  simbolo->whitespace_width = 0;
  simbolo->input_mode = DATA_MODE;
  int r = ZBarcode_Encode(simbolo.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<int>(bytes.size()));
  // zint's warnings rank below ZINT_ERROR, so a symbol that only drew a warning is still laid out
  // and used.
  if (r < ZINT_ERROR) r = ZBarcode_Buffer_Vector(simbolo.get(), 0);
  if (r >= ZINT_ERROR || !simbolo->vector || simbolo->width <= 0) {
    Log::warn(QStringLiteral("[DANFE] Código de barras não gerado: ") + QString::fromLatin1(simbolo->errtxt));
    return out;
  }
  double minX = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  for (const zint_vector_rect* b = simbolo->vector->rectangles; b; b = b->next) {
    minX = std::min(minX, static_cast<double>(b->x));
    maxX = std::max(maxX, static_cast<double>(b->x + b->width));
  }
  if (maxX <= minX) return out;
  // a Code 128 symbol starts and ends with a bar, so the bars span the whole symbol
  const double porModulo = (maxX - minX) / simbolo->width;
  // If the bars span 200 vector units and the symbol has 100 modules, porModulo is 2: a bar 4 wide
  // at minX + 6 becomes x 3, width 2.
  for (const zint_vector_rect* b = simbolo->vector->rectangles; b; b = b->next)
    out.barras << QRectF((b->x - minX) / porModulo, 0, b->width / porModulo, 1);
  out.modulos = simbolo->width;
  return out;
}
