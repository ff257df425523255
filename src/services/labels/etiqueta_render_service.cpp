/*
 * Draws labels into images and packs them for their destinations: PNG, thermal printer raster
 * bytes, PDF for rolls or sheets, and screen previews. Most paths run the same way: computeLayout
 * builds the nodes, the pictures they need are loaded into a hash, and EtiquetaCanvasPainter
 * paints at a given number of pixels per millimetre. The PDF paths place the 300 dpi PNG of a
 * label, cached per data map, while the thermal paths paint at 203 dpi and reduce the pixels to
 * one bit. The template checks at the end work on millimetres alone. The current service instance
 * is shared behind a mutex.
 */
#include "services/labels/etiqueta_render_service.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "core/utils/log.h"
#include "core/utils/trava.h"
#include "services/labels/etiqueta_canvas_painter.h"
#include "services/labels/etiqueta_layout_engine.h"

namespace {
// Guards g_renderAtual, which is empty until definir sets it.
Trava g_renderMutex{"etiqueta_render_service:g_renderMutex"};
std::shared_ptr<EtiquetaRenderService> g_renderAtual;

constexpr int kDpiTermicoEtiqueta = 203;
constexpr int kDpiPngEtiqueta = 300;
// The PDF writers run at a resolution of 72, so one painter unit is one point and this factor
// converts directly: 50 mm is 141.73 units.
constexpr double kPtPorMmEtiqueta = 72.0 / 25.4;
constexpr double kTelaPxPorMmEtiqueta = 96.0 / 25.4;

int pontosEtiqueta(double mm, int dpi) { return LabelCoordinateSystem::mmToDeviceDots(mm, dpi); }
// Raster rows are sent as whole bytes of eight dots, so widths round up: 799 becomes 800, and 800
// stays 800.
int multiploDe8(int w) { return ((w + 7) / 8) * 8; }

// Adds to the hash it is given, so a row of labels can share one and read a repeated picture once.
// A picture that fails to load gets no entry and is tried again if another node names it.
void carregarImagensEtiqueta(const LabelRenderTree& tree, QHash<QString, QImage>& imagens) {
  for (const CalculatedLabelNode& n : tree.nodes) {
    if (n.element.elementType != LabelElementType::image || !n.imagePath || n.imagePath->isEmpty()) continue;
    if (imagens.contains(*n.imagePath)) continue;
    if (auto img = EtiquetaCanvasPainter::carregarUiImageDeArquivo(*n.imagePath)) imagens.insert(*n.imagePath, *img);
  }
}

QByteArray bytesRgbaEtiqueta(const QImage& imagem) {
  // This format stores bytes as R, G, B, A on any processor, the order _converterRgbaParaEscPos
  // indexes by; the drawing format's byte order depends on endianness.
  const QImage rgba = imagem.convertToFormat(QImage::Format_RGBA8888);
  QByteArray out;
  out.reserve(static_cast<qsizetype>(rgba.width()) * rgba.height() * 4);
  for (int y = 0; y < rgba.height(); ++y)
    out.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), static_cast<qsizetype>(rgba.width()) * 4);
  return out;
}

// A picture per distinct data map: two products that share an internal code (or have
// none) still print their own picture.
QString chaveFiguraEtiqueta(const QVariantMap& dados) {
  // A QVariantMap is sorted by key, so equal maps give the same text whatever order they were
  // filled in.
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(dados)).toJson(QJsonDocument::Compact));
}

// One entry per printed copy: quantities 2 and 1 give three maps. A quantity of zero or less adds
// none.
QList<QVariantMap> expandirCopias(const QList<LabelPrintItem>& itens) {
  QList<QVariantMap> out;
  for (const LabelPrintItem& i : itens)
    for (int c = 0; c < i.quantity; ++c) out << i.productData;
  return out;
}

// Renders a label once per distinct data map and hands out the stored picture for further copies.
// It holds references, so the service and the template must outlive it.
class FigurasEtiqueta {
 public:
  FigurasEtiqueta(const EtiquetaRenderService& r, const EtiquetaModeloModel& m) : r_(r), m_(m) {}
  // The pointer goes into the hash and may dangle after the next insertion, so use it before
  // asking for a different map. Null means the label could not be rendered; that result is cached
  // too and not retried.
  const QImage* de(const QVariantMap& dados) {
    const QString chave = chaveFiguraEtiqueta(dados);
    auto it = cache_.find(chave);
    if (it == cache_.end()) {
      QImage img;
      img.loadFromData(r_.renderLabelToPng(m_, dados), "PNG");
      it = cache_.insert(chave, img);
    }
    return it->isNull() ? nullptr : &*it;
  }

 private:
  const EtiquetaRenderService& r_;
  const EtiquetaModeloModel& m_;
  QHash<QString, QImage> cache_;
};

// Name shown in warnings: the field key if there is one, then the fixed text, then the label of
// the element type.
QString nomeElementoEtiqueta(const EtiquetaElementoModel& e) {
  if (e.fieldKey) return *e.fieldKey;
  if (e.staticText) return *e.staticText;
  return LabelCodigos::label(e.elementType);
}

// Rounds by way of decimal text: 12.346 becomes 12.35.
double duasCasasMm(double v) { return QString::number(v, 'f', 2).toDouble(); }

}  // namespace

EtiquetaRenderService::~EtiquetaRenderService() = default;

// Returns a shared copy taken under the lock, so the caller's service stays alive even if definir
// replaces it meanwhile.
std::shared_ptr<EtiquetaRenderService> EtiquetaRenderService::atual() {
  std::lock_guard lock(g_renderMutex);
  return g_renderAtual;
}

void EtiquetaRenderService::definir(std::shared_ptr<EtiquetaRenderService> r) {
  std::lock_guard lock(g_renderMutex);
  g_renderAtual = std::move(r);
}

QImage EtiquetaRenderService::renderLabelToImage(const EtiquetaModeloModel& modelo, const QVariantMap& dados,
                                                 int dpi) const {
  const int w = pontosEtiqueta(modelo.widthMm, dpi);
  const int h = pontosEtiqueta(modelo.heightMm, dpi);
  // A template with no width or height yields a null image, which the callers test for.
  if (w <= 0 || h <= 0) return {};
  const LabelRenderTree tree = EtiquetaLayoutEngine::computeLayout(modelo, dados);
  QHash<QString, QImage> imagens;
  carregarImagensEtiqueta(tree, imagens);
  // The canvas is widened to whole bytes here, so that its width equals the b * 8 that
  // gerarBytesEscPosRasterFiel passes on. A 100 mm label at 203 dpi is 799 dots, painted on 800.
  const int w8 = multiploDe8(w);
  QImage img(w8, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels; without the fill, unpainted areas would come out as
  // random dots.
  img.fill(Qt::white);
  QPainter p(&img);
  EtiquetaCanvasPainter(tree, dpi / 25.4, imagens).paint(p, QSizeF(w8, h));
  p.end();
  return img;
}

QByteArray EtiquetaRenderService::renderLabelToPng(const EtiquetaModeloModel& modelo, const QVariantMap& dados) const {
  const QImage img = renderLabelToImage(modelo, dados, kDpiPngEtiqueta);
  QByteArray out;
  // An empty array, not an exception, reports a label that has no size.
  if (img.isNull()) return out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out;
}

QImage EtiquetaRenderService::renderCarreiraMultiColunasToImage(const EtiquetaModeloModel& m,
                                                                const QList<std::optional<QVariantMap>>& linha) const {
  const int colunas = std::max(1, m.columns);
  // With one column the page margins and gaps are left out and the image is the bare label; a
  // missing entry is laid out with an empty data map.
  if (colunas == 1)
    return renderLabelToImage(m, !linha.isEmpty() && linha.first() ? *linha.first() : QVariantMap{},
                              kDpiTermicoEtiqueta);
  // Gaps lie between columns, hence one fewer than the columns: three labels of 33 mm with 2 mm
  // gaps and no margins make 103 mm, 823 dots, padded to 824. gerarBytesEscPosCarreiraMultiColunas
  // repeats this sum and the two must stay equal.
  const int W =
      pontosEtiqueta(m.widthMm * colunas + m.horizontalGapMm * (colunas - 1) + m.pageMarginLeftMm + m.pageMarginRightMm,
                     kDpiTermicoEtiqueta);
  const int H = pontosEtiqueta(m.heightMm + m.pageMarginTopMm + m.pageMarginBottomMm, kDpiTermicoEtiqueta);
  const int lw = pontosEtiqueta(m.widthMm, kDpiTermicoEtiqueta);
  const int lh = pontosEtiqueta(m.heightMm, kDpiTermicoEtiqueta);
  if (W <= 0 || H <= 0) return {};
  QImage img(multiploDe8(W), H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  QHash<QString, QImage> imagens;
  for (int c = 0; c < colunas; ++c) {
    // An unfilled column keeps its place and stays white.
    if (c >= linha.size() || !linha[c]) continue;
    // The position is summed in millimetres and rounded once, so rounding does not pile up across
    // columns: at a 35 mm pitch the third label starts at 559 dots, whereas twice the rounded 280
    // would be 560.
    const int x = pontosEtiqueta(c * (m.widthMm + m.horizontalGapMm) + m.pageMarginLeftMm, kDpiTermicoEtiqueta);
    const int y = pontosEtiqueta(m.pageMarginTopMm, kDpiTermicoEtiqueta);
    const LabelRenderTree tree = EtiquetaLayoutEngine::computeLayout(m, *linha[c]);
    carregarImagensEtiqueta(tree, imagens);
    p.save();
    p.translate(x, y);
    // Set after the translation, so the rectangle is in the label's own coordinates; it stops an
    // oversized element from printing on the next label.
    p.setClipRect(QRect(0, 0, lw, lh));
    EtiquetaCanvasPainter(tree, kDpiTermicoEtiqueta / 25.4, imagens).paint(p, QSizeF(lw, lh));
    p.restore();
  }
  p.end();
  return img;
}

// Packs RGBA pixels into one ESC/POS raster command: wp is the pixel width of a source row, n the
// rows and b the bytes per printed row. wp must match the real row width, or each row would start
// at the wrong offset and the picture would slant.
QByteArray EtiquetaRenderService::_converterRgbaParaEscPos(const QByteArray& rgba, int wp, int n, int b) {
  QByteArray out;
  out.reserve(8 + static_cast<qsizetype>(b) * n);
  // GS v 0 in normal size, followed by the width in bytes and the height in dots, low byte first:
  // 400 rows are sent as 144, 1, since 1 * 256 + 144 = 400.
  out.append(char(0x1D)).append(char(0x76)).append(char(0x30)).append(char(0x00));
  out.append(char(b % 256)).append(char(b / 256)).append(char(n % 256)).append(char(n / 256));
  const auto* d = reinterpret_cast<const uchar*>(rgba.constData());
  const qsizetype total = rgba.size();
  for (int y = 0; y < n; ++y)
    for (int j = 0; j < b; ++j) {
      uchar byte = 0;
      for (int k = 0; k < 8; ++k) {
        const int x = 8 * j + k;
        // Dots beyond the source row or the end of the data stay white, so a short buffer does not
        // cause a read outside it.
        if (x >= wp) continue;
        const qsizetype o = 4 * (static_cast<qsizetype>(y) * wp + x);
        if (o + 3 >= total) continue;
        // Weighted brightness from 0 to 255: pure red gives 76 and prints black, pure yellow gives
        // 226 and stays white. Nearly transparent pixels stay white whatever their colour.
        const long luma = std::lround(0.299 * d[o] + 0.587 * d[o + 1] + 0.114 * d[o + 2]);
        // The leftmost of the eight dots goes into the highest bit.
        if (d[o + 3] > 50 && luma < 180) byte |= uchar(1u << (7 - k));
      }
      out.append(char(byte));
    }
  return out;
}

QByteArray EtiquetaRenderService::gerarBytesEscPosRasterFiel(const EtiquetaModeloModel& modelo,
                                                             const QVariantMap& dados) {
  try {
    const int w = pontosEtiqueta(modelo.widthMm, kDpiTermicoEtiqueta);
    const int h = pontosEtiqueta(modelo.heightMm, kDpiTermicoEtiqueta);
    const int b = (w + 7) / 8;
    // The command holds width and height in two bytes each, so 65535 is the largest value it can
    // carry. Testing before rendering also avoids allocating a huge image.
    if (w <= 0 || h <= 0 || b >= 65536 || h >= 65536) {
      Log::info(QStringLiteral("[EtiquetaRenderService] Erro ao rasterizar imagem térmica mono: tamanho inválido."));
      return {};
    }
    const QImage img = renderLabelToImage(modelo, dados, kDpiTermicoEtiqueta);
    if (img.isNull()) return {};
    // The row width is b * 8, not w, because renderLabelToImage has already padded the canvas to
    // that size.
    return _converterRgbaParaEscPos(bytesRgbaEtiqueta(img), b * 8, h, b);
  } catch (const std::exception& e) {
    // Failures end in the log and an empty array, so callers have to treat empty as nothing to
    // print.
    Log::info(QStringLiteral("[EtiquetaRenderService] Erro ao rasterizar imagem térmica mono: ") +
              QString::fromUtf8(e.what()));
    return {};
  }
}

QByteArray EtiquetaRenderService::gerarBytesEscPosCarreiraMultiColunas(const EtiquetaModeloModel& m,
                                                                       const QList<std::optional<QVariantMap>>& linha) {
  if (std::max(1, m.columns) == 1)
    return gerarBytesEscPosRasterFiel(m, !linha.isEmpty() && linha.first() ? *linha.first() : QVariantMap{});
  try {
    const int colunas = m.columns;
    const int W = pontosEtiqueta(
        m.widthMm * colunas + m.horizontalGapMm * (colunas - 1) + m.pageMarginLeftMm + m.pageMarginRightMm,
        kDpiTermicoEtiqueta);
    const int H = pontosEtiqueta(m.heightMm + m.pageMarginTopMm + m.pageMarginBottomMm, kDpiTermicoEtiqueta);
    const int b = (W + 7) / 8;
    // The same two-byte limits as for a single label, here applied to the full row with its gaps
    // and margins.
    if (W <= 0 || H <= 0 || b >= 65536 || H >= 65536) {
      Log::info(QStringLiteral("[EtiquetaRenderService] Erro ao rasterizar carreira multi-colunas: tamanho inválido."));
      return {};
    }
    const QImage img = renderCarreiraMultiColunasToImage(m, linha);
    if (img.isNull()) return {};
    return _converterRgbaParaEscPos(bytesRgbaEtiqueta(img), b * 8, H, b);
  } catch (const std::exception& e) {
    Log::info(QStringLiteral("[EtiquetaRenderService] Erro ao rasterizar carreira multi-colunas: ") +
              QString::fromUtf8(e.what()));
    return {};
  }
}

QByteArray EtiquetaRenderService::gerarRoloTermicoPdf(const EtiquetaModeloModel& m,
                                                      const QList<LabelPrintItem>& itens) const {
  // Offsets are read from the settings at each call, so a newly saved calibration takes effect on
  // the next document.
  const double ox = LabelPrintCalibration::getOffsetX() * kPtPorMmEtiqueta;
  const double oy = LabelPrintCalibration::getOffsetY() * kPtPorMmEtiqueta;
  const int colunas = std::max(1, m.columns);
  const double lw = m.widthMm * kPtPorMmEtiqueta;
  const double lh = m.heightMm * kPtPorMmEtiqueta;
  // Shared by the whole document: a hundred copies of one product cost one rendering.
  FigurasEtiqueta figuras(*this, m);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setResolution(72);
  pdf.setCreator(QStringLiteral("Balcora"));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QSizeF pagina =
      colunas == 1
          ? QSizeF(m.widthMm, m.heightMm)
          : QSizeF(m.widthMm * colunas + m.horizontalGapMm * (colunas - 1) + m.pageMarginLeftMm + m.pageMarginRightMm,
                   m.heightMm + m.pageMarginTopMm + m.pageMarginBottomMm);
  pdf.setPageSize(QPageSize(pagina, QPageSize::Millimeter));
  QPainter p;
  bool primeira = true;
  // Beginning the painter already opens the first page, so newPage is called from the second one
  // on; calling it for the first would leave a blank page in front.
  const auto novaPagina = [&]() -> bool {
    if (primeira) {
      primeira = false;
      return p.begin(&pdf);
    }
    return pdf.newPage();
  };
  const QRectF areaPagina(0, 0, pagina.width() * kPtPorMmEtiqueta, pagina.height() * kPtPorMmEtiqueta);
  if (colunas == 1) {
    for (const LabelPrintItem& item : itens) {
      // Fetched once per item and used before the next lookup, as the cache's pointer requires.
      const QImage* fig = figuras.de(item.productData);
      for (int c = 0; c < item.quantity; ++c) {
        if (!novaPagina()) return {};
        // A label that failed to render still takes up its page, so the page count matches the
        // copies requested.
        if (!fig) continue;
        // Without calibration the picture fills the page exactly. With it the picture moves at
        // unchanged size, and the clip drops what leaves the page; negative offsets are allowed
        // here.
        if (ox == 0 && oy == 0) {
          p.drawImage(areaPagina, *fig);
        } else {
          p.save();
          p.setClipRect(areaPagina);
          p.drawImage(QRectF(ox, oy, lw, lh), *fig);
          p.restore();
        }
      }
    }
  } else {
    const QList<QVariantMap> mapas = expandirCopias(itens);
    // Renders the distinct labels before the first page, so the lookups in the drawing loop add
    // nothing to the cache.
    for (const QVariantMap& d : mapas) figuras.de(d);
    // Margin and offset are added before the limit at zero: a 2 mm margin with a -3 mm offset
    // starts at 0, with +1 mm at 3 mm.
    const double esquerda = std::max(m.pageMarginLeftMm + LabelPrintCalibration::getOffsetX(), 0.0) * kPtPorMmEtiqueta;
    const double topo = std::max(m.pageMarginTopMm + LabelPrintCalibration::getOffsetY(), 0.0) * kPtPorMmEtiqueta;
    const double gap = m.horizontalGapMm > 0 ? m.horizontalGapMm * kPtPorMmEtiqueta : 0;
    // One page per row of labels: five copies in two columns start at 0, 2 and 4, and the third
    // page carries one label.
    for (qsizetype i = 0; i < mapas.size(); i += colunas) {
      if (!novaPagina()) return {};
      p.save();
      p.setClipRect(areaPagina);
      for (int c = 0; c < colunas && i + c < mapas.size(); ++c)
        if (const QImage* fig = figuras.de(mapas[i + c]))
          p.drawImage(QRectF(esquerda + c * (lw + gap), topo, lw, lh), *fig);
      p.restore();
    }
  }
  // Still true when no page was asked for, which happens with an empty list or with quantities of
  // zero.
  if (primeira) {
    // no labels: an empty document of one blank page
    if (!p.begin(&pdf)) return {};
  }
  // Ending the painter writes the closing part of the PDF into the buffer; before that, out is
  // incomplete.
  p.end();
  return out;
}

QByteArray EtiquetaRenderService::gerarFolhaA4Pdf(const EtiquetaModeloModel& m, const QList<LabelPrintItem>& itens,
                                                  bool marcasCorte) const {
  const int colunas = std::max(1, m.columns);
  const int linhas = std::max(1, m.rows);
  // At least 1, because both factors are raised to 1; the page loop advances by it and would not
  // end with zero.
  const int porPagina = colunas * linhas;
  const double calX = LabelPrintCalibration::getOffsetX();
  const double calY = LabelPrintCalibration::getOffsetY();
  const QList<QVariantMap> mapas = expandirCopias(itens);
  FigurasEtiqueta figuras(*this, m);
  for (const QVariantMap& d : mapas) figuras.de(d);
  const bool a5 = m.paperType == LabelPaperType::a5;
  // These sizes bound the content and must agree with the page size set below. Paper types other
  // than A5 are laid out as A4.
  const QSizeF papel = a5 ? QSizeF(148, 210) : QSizeF(210, 297);
  // The calibration moves the whole grid together, but not past the left or top paper edge.
  const double esquerda = std::max(m.pageMarginLeftMm + calX, 0.0) * kPtPorMmEtiqueta;
  const double topo = std::max(m.pageMarginTopMm + calY, 0.0) * kPtPorMmEtiqueta;
  const double lw = m.widthMm * kPtPorMmEtiqueta;
  const double lh = m.heightMm * kPtPorMmEtiqueta;
  const double gx = m.horizontalGapMm > 0 ? m.horizontalGapMm * kPtPorMmEtiqueta : 0;
  const double gy = m.verticalGapMm > 0 ? m.verticalGapMm * kPtPorMmEtiqueta : 0;

  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setResolution(72);
  pdf.setCreator(QStringLiteral("Balcora"));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  pdf.setPageSize(QPageSize(a5 ? QPageSize::A5 : QPageSize::A4));
  QPainter p;
  if (!p.begin(&pdf)) return {};
  // the right and bottom margins bound the content, like the left and top ones
  const QRectF area(0, 0, (papel.width() - std::max(m.pageMarginRightMm, 0.0)) * kPtPorMmEtiqueta,
                    (papel.height() - std::max(m.pageMarginBottomMm, 0.0)) * kPtPorMmEtiqueta);
  QPen corte(QColor(0xBD, 0xBD, 0xBD), 0.3);
  // Dash lengths count in pen widths, so dividing by the 0.3 width gives dashes and spaces of 3
  // points.
  corte.setDashPattern({3.0 / 0.3, 3.0 / 0.3});
  // The second condition lets the loop run once for an empty list, which gives one blank page.
  for (qsizetype inicio = 0; inicio < mapas.size() || inicio == 0; inicio += porPagina) {
    if (inicio > 0 && !pdf.newPage()) return {};
    p.save();
    p.setClipRect(area);
    for (int k = 0; k < porPagina && inicio + k < mapas.size(); ++k) {
      // Cells fill row by row: with three columns, k = 7 falls in the second column (7 % 3 = 1) of
      // the third row (7 / 3 = 2).
      const QRectF celula(esquerda + (k % colunas) * (lw + gx), topo + (k / colunas) * (lh + gy), lw, lh);
      if (const QImage* fig = figuras.de(mapas[inicio + k])) p.drawImage(celula, *fig);
      // Drawn after the picture so that the label's background does not cover the line; a cell
      // whose picture failed is still outlined.
      if (marcasCorte) {
        p.setPen(corte);
        p.setBrush(Qt::NoBrush);
        p.drawRect(celula);
      }
    }
    p.restore();
    if (mapas.isEmpty()) break;
  }
  p.end();
  return out;
}

QImage EtiquetaRenderService::buildPreview(const QVariantMap& dados, bool guia, const EtiquetaModeloModel& m,
                                           double zoom) {
  // Pixels per millimetre at 96 dpi times the zoom: a 50 mm label at zoom 1 is 188.98 pixels,
  // rounded up to 189, and 205 with both borders.
  const double s = kTelaPxPorMmEtiqueta * zoom;
  // Transparent border that makes room for the shadow, which spreads 4 px and sits 3 px lower, so
  // it reaches 7 px below the label.
  const int margem = 8;
  const QSizeF rotulo(m.widthMm * s, m.heightMm * s);
  QImage img(static_cast<int>(std::ceil(rotulo.width())) + 2 * margem,
             static_cast<int>(std::ceil(rotulo.height())) + 2 * margem, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRectF caixa(QPointF(margem, margem), rotulo);
  // a soft shadow 3 px below the label
  for (int i = 4; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    // Four faint layers of shrinking size overlap, which makes the shadow darker towards the
    // label.
    p.setBrush(QColor(0, 0, 0, 8));
    p.drawRoundedRect(caixa.translated(0, 3).adjusted(-i, -i, i, i), 2 + i, 2 + i);
  }
  QPainterPath recorte;
  recorte.addRoundedRect(caixa, 2, 2);
  p.save();
  // The path is in image coordinates, so the clip has to be set before the origin moves to the
  // label's corner.
  p.setClipPath(recorte);
  p.translate(caixa.topLeft());
  const LabelRenderTree tree = EtiquetaLayoutEngine::computeLayout(m, dados);
  QHash<QString, QImage> imagens;
  for (const CalculatedLabelNode& n : tree.nodes) {
    if (n.element.elementType != LabelElementType::image) continue;
    const QString caminho = n.imagePath.value_or(dados.value(QStringLiteral("product.image")).toString());
    if (caminho.isEmpty() || imagens.contains(caminho)) continue;
    if (auto i = EtiquetaCanvasPainter::carregarUiImageDeArquivo(caminho)) imagens.insert(caminho, *i);
  }
  EtiquetaCanvasPainter(tree, s, imagens, EtiquetaCanvasPainter::Previa{zoom}).paint(p, rotulo);
  if (guia) {
    p.setPen(QPen(QColor(0x21, 0x96, 0xF3, 64), 1));
    p.setBrush(Qt::NoBrush);
    // The guide lies a fixed 1.5 mm inside each edge, whatever margins the template has; twice
    // that, 3 mm, comes off the width and height.
    p.drawRect(QRectF(1.5 * s, 1.5 * s, rotulo.width() - 3 * s, rotulo.height() - 3 * s));
  }
  p.restore();
  p.end();
  return img;
}

QImage EtiquetaRenderService::buildCarreiraPreview(const QList<std::optional<QVariantMap>>& linha, bool guia,
                                                   const EtiquetaModeloModel& m, double zoom) {
  const int colunas = std::max(1, m.columns);
  if (colunas == 1)
    return buildPreview(!linha.isEmpty() && linha.first() ? *linha.first() : QVariantMap{}, guia, m, zoom);
  const double s = kTelaPxPorMmEtiqueta * zoom;
  // Without a gap in the template, 6 px still separate the labels on screen.
  const double gap = m.horizontalGapMm > 0 ? m.horizontalGapMm * s : 6;
  QList<QImage> celulas;
  for (int c = 0; c < colunas; ++c) {
    // An empty data map counts as an empty column here and gets the placeholder.
    if (c < linha.size() && linha[c] && !linha[c]->isEmpty()) {
      celulas << buildPreview(*linha[c], guia, m, zoom);
      continue;
    }
    const int margem = 8;
    // Same size and border as a buildPreview image, so filled and empty columns line up.
    QImage vazia(static_cast<int>(std::ceil(m.widthMm * s)) + 2 * margem,
                 static_cast<int>(std::ceil(m.heightMm * s)) + 2 * margem, QImage::Format_ARGB32_Premultiplied);
    vazia.fill(Qt::transparent);
    QPainter p(&vazia);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF caixa(margem, margem, m.widthMm * s, m.heightMm * s);
    p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1));
    p.setBrush(QColor(0xF1, 0xF5, 0xF9));
    p.drawRoundedRect(caixa, 2, 2);
    QFont f;
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor(0x94, 0xA3, 0xB8));
    p.drawText(caixa, Qt::AlignCenter, QStringLiteral("Coluna %1\n(Vazia)").arg(c + 1));
    p.end();
    celulas << vazia;
  }
  const int margem = 8;
  int largura = 0;
  int altura = 0;
  for (const QImage& c : celulas) {
    largura += c.width() - 2 * margem;
    altura = std::max(altura, c.height());
  }
  // The cells' borders overlap, so the border is counted once for the whole row: three cells of
  // 205 px with 6 px gaps need 3 * 189 + 12 + 16 = 595 px.
  largura += static_cast<int>(std::ceil(gap * (colunas - 1))) + 2 * margem;
  QImage img(largura, altura, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  double x = 0;
  for (const QImage& c : celulas) {
    p.drawImage(QPointF(x, 0), c);
    // Steps by the label without its border, plus the gap: the cells above start at 0, 195 and
    // 390, and the last ends at 595.
    x += c.width() - 2 * margem + gap;
  }
  p.end();
  return img;
}

// Returns warnings and changes nothing; an empty list means that no check matched. Deleted
// elements are skipped.
QStringList EtiquetaRenderService::validarModelo(const EtiquetaModeloModel& m) {
  QStringList avisos;
  const double W = m.widthMm, H = m.heightMm, L = m.marginLeftMm, T = m.marginTopMm, R = m.marginRightMm,
               B = m.marginBottomMm;
  for (const EtiquetaElementoModel& e : m.elements) {
    if (e.deletedAt) continue;
    const double x = e.xMm, y = e.yMm, w = e.widthMm, h = e.heightMm;
    const QString nome = nomeElementoEtiqueta(e);
    // The 0.1 mm tolerance absorbs rounding: on a 50 mm label a right edge at 50.05 passes and one
    // at 50.2 does not. An element past the physical edge gets that warning alone, not the
    // inner-margin one as well.
    if (x < 0 || y < 0 || x + w > W + 0.1 || y + h > H + 0.1)
      avisos << QStringLiteral("Elemento \"%1\" ultrapassa o limite físico da etiqueta.").arg(nome);
    else if (x < L - 0.1 || y < T - 0.1 || x + w > W - R + 0.1 || y + h > H - B + 0.1)
      avisos << QStringLiteral("Elemento \"%1\" está fora da área interna segura e pode ser cortado na impressão.")
                    .arg(nome);
    if (e.elementType == LabelElementType::barcode) {
      // The three barcode checks are independent, so one small code near the edge can add three
      // warnings.
      if (w < 18)
        avisos << QStringLiteral("Código de barras com largura inferior a 18 mm pode não ser lido por scanners.");
      if (h < 7)
        avisos << QStringLiteral("Código de barras com altura inferior a 7 mm pode apresentar dificuldade de leitura.");
      if (x < 1.5 || W - (x + w) < 1.5)
        avisos << QStringLiteral(
            "Código de barras precisa de área livre (quiet zone) nas laterais para garantir leitura óptica.");
    } else if (e.elementType == LabelElementType::qrcode && (w < 10 || h < 10)) {
      // One short side is enough for this warning, even if the other is 10 mm or more.
      avisos << QStringLiteral("QR Code muito pequeno (< 10 mm) pode não ser reconhecido por câmeras comuns.");
    }
  }
  return avisos;
}

// Works on a copy and leaves the input as it was. Size and position change but the font size does
// not, so text may fit its reduced box less well.
EtiquetaModeloModel EtiquetaRenderService::ajustarElementosParaAreaSegura(const EtiquetaModeloModel& m) {
  const double W = m.widthMm, H = m.heightMm, L = m.marginLeftMm, T = m.marginTopMm, R = m.marginRightMm,
               B = m.marginBottomMm;
  // At least 5 mm, so that wide margins cannot shrink an element to nothing or to a negative size.
  const double SW = std::max(W - L - R, 5.0);
  const double SH = std::max(H - T - B, 5.0);
  EtiquetaModeloModel out = m;
  for (EtiquetaElementoModel& e : out.elements) {
    if (e.deletedAt) continue;
    double x = e.xMm, y = e.yMm, w = e.widthMm, h = e.heightMm;
    // Size comes before position, because the shift below uses the reduced width. On a 50 mm label
    // with 2 mm margins, x = 10 and w = 48 become w = 46, and then x = 2.
    if (w > SW) w = SW;
    if (h > SH) h = SH;
    if (x < L) x = L;
    // The left margin wins when both cannot be kept: on a 10 mm label with 4 mm margins a 5 mm
    // element stays at x = 4 and reaches into the right margin.
    if (x + w > W - R) x = std::max(L, W - R - w);
    if (y < T) y = T;
    if (y + h > H - B) y = std::max(T, H - B - h);
    // Rounding can move an edge by about 0.01 mm, well inside the tolerance of validarModelo.
    e.xMm = duasCasasMm(x);
    e.yMm = duasCasasMm(y);
    e.widthMm = duasCasasMm(w);
    e.heightMm = duasCasasMm(h);
  }
  return out;
}
