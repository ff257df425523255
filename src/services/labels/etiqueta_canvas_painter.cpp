/*
 * Paints one laid-out label onto a QPainter, in either the printed or the preview look. The
 * background goes down first, then the template border, then the visible nodes in list order, so a
 * later node covers an earlier one. For each node the box is converted from millimetres to pixels
 * with s_, then fill, outline and content are drawn on top of each other. Whether previa_ is set
 * decides how fonts are sized, which decorations show and what a missing picture looks like.
 * Barcodes and QR codes arrive as rectangles from EtiquetaCodigoBarrasHelper and are only shifted
 * into place here.
 */
#include "services/labels/etiqueta_canvas_painter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "services/labels/etiqueta_codigo_barras_helper.h"

namespace {

// One typographic point is 1/72 inch, so this is about 0.353 mm; pxFonte multiplies it by s_ to
// get pixels per point.
const double kMmPorPontoTipografico = 25.4 / 72.0;

// The size is rounded to whole pixels and held at 1 or more, because QFont rejects a pixel size of
// zero or less. The weight is cast straight to QFont::Weight, so it has to stay within Qt's 1 to
// 1000 scale.
QFont fonteEtiqueta(const QString& familia, double px, int peso, bool riscado = false) {
  QFont f(familia.isEmpty() ? QStringLiteral("Inter") : familia);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setWeight(static_cast<QFont::Weight>(peso));
  f.setStrikeOut(riscado);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

bool elementoNegrito(const EtiquetaElementoModel& e) { return e.fontWeight.toUpper() == u"BOLD"; }

// A missing key and a null value both come back as an empty string, which lets drawQrCode test
// each source with isEmpty alone.
QString valorPintura(const QVariantMap& dados, const QString& chave) {
  const QVariant v = dados.value(chave);
  return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// Up to `maxLinhas` lines wrapped to `largura`, the last one elided when text is left over.
QStringList quebrarLinhasEtiqueta(const QString& texto, const QFont& f, double largura, int maxLinhas) {
  // The layout is used only to find where lines break; the painter draws the strings itself.
  // Breaking falls back to the middle of a word when a single word is wider than the box.
  QTextLayout layout(texto, f);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  QStringList linhas;
  layout.beginLayout();
  int inicioResto = -1;
  for (;;) {
    QTextLine l = layout.createLine();
    if (!l.isValid()) break;
    // The width has to be set before textLength is read, since it decides how much text the line
    // takes. The floor of 1 keeps a collapsed box from giving a zero width.
    l.setLineWidth(std::max(1.0, largura));
    // With maxLinhas 4, three lines are stored and the fourth only marks where the remainder
    // starts. Everything from there on is then measured as one piece, so the elision sees all the
    // text left over and not just what fits on that line.
    if (linhas.size() == maxLinhas - 1) {
      inicioResto = l.textStart();
      break;
    }
    linhas << texto.mid(l.textStart(), l.textLength()).trimmed();
  }
  layout.endLayout();
  if (inicioResto >= 0) {
    const QString resto = texto.mid(inicioResto).trimmed();
    QFontMetricsF fm(f);
    if (fm.horizontalAdvance(resto) <= largura)
      linhas << resto;
    else
      linhas << fm.elidedText(resto, Qt::ElideRight, largura).replace(QChar(0x2026), QStringLiteral("..."));
  }
  return linhas;
}

void contornoCaixa(QPainter& p, const QRectF& r, double raio) {
  if (raio > 0)
    p.drawRoundedRect(r, raio, raio);
  else
    p.drawRect(r);
}

}  // namespace

EtiquetaCanvasPainter::EtiquetaCanvasPainter(LabelRenderTree tree, double pixelsPerMm, QHash<QString, QImage> images,
                                             std::optional<Previa> previa)
    : tree_(std::move(tree)), s_(pixelsPerMm), images_(std::move(images)), previa_(previa) {}

QColor EtiquetaCanvasPainter::parseColor(const QString& texto) {
  // Six digits get an opaque alpha in front, so "#FF8000" is read as FFFF8000 and gives red 255,
  // green 128, blue 0, alpha 255. Eight digits are used as they are, with the top byte as alpha.
  QString t = QString(texto).remove(QLatin1Char('#')).trimmed();
  if (t.size() == 6) t.prepend(QStringLiteral("FF"));
  bool ok = false;
  const quint64 v = t.toULongLong(&ok, 16);
  if (!ok) return QColor(0, 0, 0, 255);
  const auto b = static_cast<quint32>(v & 0xFFFFFFFFu);
  return QColor((b >> 16) & 0xFF, (b >> 8) & 0xFF, b & 0xFF, (b >> 24) & 0xFF);
}

Qt::Alignment EtiquetaCanvasPainter::parseTextAlign(const QString& texto) {
  const QString u = texto.toUpper();
  if (u == u"CENTER") return Qt::AlignHCenter;
  if (u == u"RIGHT") return Qt::AlignRight;
  return Qt::AlignLeft;
}

// One factor serves both axes, so the proportions hold, and the result is centred on the box. A
// 200x100 image in a 100x100 box uses 0.5 when fitting, giving 100x50 placed 25 down; when
// covering it uses 1.0, giving 200x100 that starts 50 left of the box. An image without area
// returns the box itself, which avoids dividing by zero.
QRectF EtiquetaCanvasPainter::calculateFittedRect(const QSizeF& img, const QRectF& caixa, bool cobrir) {
  if (img.width() <= 0 || img.height() <= 0) return caixa;
  const double sx = caixa.width() / img.width();
  const double sy = caixa.height() / img.height();
  const double k = cobrir ? std::max(sx, sy) : std::min(sx, sy);
  const QSizeF t(img.width() * k, img.height() * k);
  return {caixa.left() + (caixa.width() - t.width()) / 2, caixa.top() + (caixa.height() - t.height()) / 2, t.width(),
          t.height()};
}

std::optional<QImage> EtiquetaCanvasPainter::carregarUiImageDeArquivo(const QString& caminho) {
  if (caminho.isEmpty() || !QFile::exists(caminho)) return std::nullopt;
  QImageReader leitor(caminho);
  // Applies the orientation stored in the file's metadata, so a photo taken sideways comes out
  // upright.
  leitor.setAutoTransform(true);
  QImage img = leitor.read();
  if (img.isNull()) return std::nullopt;
  return img;
}

// In the preview the scale s_ plays no part in font size, only the zoom does. Otherwise the size
// is in points: 10 at 8 pixels per mm gives 10 * 8 * 0.353, about 28 pixels.
double EtiquetaCanvasPainter::pxFonte(double fontSize) const {
  return previa_ ? fontSize * previa_->zoom : fontSize * s_ * kMmPorPontoTipografico;
}

// Expects the painter's origin at the label's top left corner, with tam in pixels. The outer save
// and restore give the caller back its pen, brush, font and hints, so the drawing methods may
// change them freely.
void EtiquetaCanvasPainter::paint(QPainter& p, const QSizeF& tam) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.fillRect(QRectF(QPointF(0, 0), tam), Qt::white);
  const EtiquetaModeloModel& m = tree_.modelo;
  if (m.borderEnabled && !previa_) {
    // A pen is centred on its path, so the rectangle is moved in by half the thickness to keep the
    // stroke's outer edge exactly at the offset. With a width of 400, offset 8 and thickness 4,
    // the path runs from 10 to 390 and the ink from 8 to 392. If the offset leaves no room, no
    // border is drawn.
    const double t = std::max(m.borderThicknessMm * s_, 0.5);
    const double o = m.borderOffsetMm * s_;
    const double w = std::max(tam.width() - 2 * o - t, 0.0);
    const double h = std::max(tam.height() - 2 * o - t, 0.0);
    if (w > 0 && h > 0) {
      p.setPen(QPen(parseColor(m.borderColor), t));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(o + t / 2, o + t / 2, w, h));
    }
  }
  for (const CalculatedLabelNode& n : tree_.nodes) {
    if (!n.isVisible) continue;
    const EtiquetaElementoModel& e = n.element;
    const QRectF caixa(n.xMm * s_, n.yMm * s_, n.widthMm * s_, n.heightMm * s_);
    const double raio = e.borderRadius > 0 ? e.borderRadius * s_ : 0;
    // In the preview only text, field and rectangle nodes get a fill and outline; the printed look
    // decorates every type.
    const bool decorado = !previa_ || e.elementType == LabelElementType::text ||
                          e.elementType == LabelElementType::field || e.elementType == LabelElementType::rectangle;
    if (decorado && e.backgroundColor && !e.backgroundColor->isEmpty()) {
      p.setPen(Qt::NoPen);
      p.setBrush(parseColor(*e.backgroundColor));
      contornoCaixa(p, caixa, raio);
    }
    const bool borda = e.borderColor && !e.borderColor->isEmpty() && e.borderWidth > 0;
    // Outside the preview a rectangle is outlined even with no border configured, taking the
    // element colour and 0.5 mm as substitutes, because the switch below draws nothing for it. In
    // the preview it needs its own border colour and width. Strokes are at least one pixel wide.
    if (decorado && (borda || (e.elementType == LabelElementType::rectangle && !previa_))) {
      const QString cor = e.borderColor && !e.borderColor->isEmpty() ? *e.borderColor : e.color;
      const double larguraMm = e.borderWidth > 0 ? e.borderWidth : 0.5;
      p.setPen(QPen(parseColor(cor), std::max(larguraMm * s_, 1.0)));
      p.setBrush(Qt::NoBrush);
      contornoCaixa(p, caixa, raio);
    }
    switch (e.elementType) {
      case LabelElementType::text:
      case LabelElementType::field:
        // Padding shrinks the text box here only in the preview; the printed look passes the
        // node's box unchanged.
        drawTextOrPrice(p, n, previa_ ? caixa.adjusted(e.padding * s_, e.padding * s_, -e.padding * s_,
                                                       -e.padding * s_)
                                      : caixa);
        break;
      case LabelElementType::image:
        drawImage(p, n, caixa);
        break;
      case LabelElementType::barcode:
        drawBarcode(p, n, caixa);
        break;
      case LabelElementType::qrcode:
        drawQrCode(p, n, caixa);
        break;
      case LabelElementType::line:
        drawLine(p, n, caixa);
        break;
      case LabelElementType::rectangle:
        break;
    }
  }
  p.restore();
}

// The sale price field takes the price layout whatever its text, even when empty, where
// drawHeroPrice supplies "0,00". Any other element needs both the PRICE format and "R$" in its
// text. The rest is wrapped to at most four lines.
void EtiquetaCanvasPainter::drawTextOrPrice(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const {
  const EtiquetaElementoModel& e = n.element;
  const QString texto = n.fullDisplayText();
  if (e.fieldKey == QStringLiteral("product.sale_price") ||
      (e.format.value_or(QString()) == u"PRICE" && texto.contains(QStringLiteral("R$")))) {
    drawHeroPrice(p, n, caixa);
    return;
  }
  if (texto.isEmpty()) return;
  const double px = pxFonte(n.fontSize);
  const QFont f = fonteEtiqueta(e.fontFamily, px, elementoNegrito(e) ? 700 : 400, n.isStrikethrough);
  const QFontMetricsF fm(f);
  const double alturaLinha = 1.15 * px;
  const QStringList linhas = quebrarLinhasEtiqueta(texto, f, caixa.width(), 4);
  const Qt::Alignment alin = parseTextAlign(e.textAlign);
  // The block is as wide as the unwrapped text, up to the box width. Text 120 wide centred in a
  // box of 200 starts 40 in; text that has to wrap fills the whole width, and each line is then
  // aligned inside it.
  const double larguraBloco = std::min(fm.horizontalAdvance(texto), caixa.width());
  const double alturaBloco = alturaLinha * linhas.size();
  double x = caixa.left();
  if (alin == Qt::AlignHCenter)
    x += (caixa.width() - larguraBloco) / 2;
  else if (alin == Qt::AlignRight)
    x += caixa.width() - larguraBloco;
  const QString v = e.verticalAlign.toUpper();
  double y = caixa.top();
  if (v == u"CENTER")
    y += (caixa.height() - alturaBloco) / 2;
  else if (v == u"BOTTOM")
    y += caixa.height() - alturaBloco;
  p.setFont(f);
  p.setPen(parseColor(e.color));
  for (const QString& l : linhas) {
    p.drawText(QRectF(x, y, larguraBloco, alturaLinha), static_cast<int>(alin | Qt::AlignVCenter), l);
    y += alturaLinha;
  }
}

// Sets the price as a small "R$", a large number and the unit underneath. The three are measured
// and placed at full size, and a painter transform then shrinks the group if it does not fit.
void EtiquetaCanvasPainter::drawHeroPrice(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const {
  const EtiquetaElementoModel& e = n.element;
  QString numero = n.fullDisplayText();
  // The currency sign is taken out because it is drawn separately in its own smaller font; "R$
  // 12,50" leaves "12,50".
  if (const qsizetype i = numero.indexOf(QStringLiteral("R$")); i >= 0) numero.remove(i, 2);
  numero = numero.trimmed();
  if (numero.isEmpty()) numero = QStringLiteral("0,00");
  const QVariant u = tree_.productData.value(QStringLiteral("product.unit"));
  const QString unidade = QStringLiteral("/ ") + (u.isValid() && !u.isNull() ? u.toString() : QStringLiteral("UN"));
  // The box height can enlarge the configured size: a box 100 pixels tall gives a number of at
  // least 65 pixels, with the currency sign at 26 and the unit at about 21.
  const double base = std::max(pxFonte(n.fontSize), 0.65 * caixa.height());
  const QColor cor = parseColor(e.color);
  const QFont fMoeda = fonteEtiqueta(e.fontFamily, 0.4 * base, 700);
  QFont fNumero = fonteEtiqueta(e.fontFamily, base, elementoNegrito(e) ? 900 : 700);
  fNumero.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  const QFont fUnidade = fonteEtiqueta(e.fontFamily, 0.32 * base, 700);
  const QFontMetricsF mMoeda(fMoeda), mNumero(fNumero), mUnidade(fUnidade);
  const QString moeda = QStringLiteral("R$");
  const double wMoeda = mMoeda.horizontalAdvance(moeda);
  const double wNumero = mNumero.horizontalAdvance(numero);
  const double wUnidade = mUnidade.horizontalAdvance(unidade);
  const double hNumero = mNumero.height();
  const double g = wMoeda + 3 + wNumero;
  const double gh = hNumero + mUnidade.height() + 2;
  // The cap of 1.0 means the group is only ever reduced. g covers the currency sign, the 3 pixel
  // gap and the number, while gh stacks the unit's height below the number's.
  const double k = std::min({caixa.width() / g, caixa.height() / gh, 1.0});
  const Qt::Alignment alin = parseTextAlign(e.textAlign);
  p.save();
  // Scaling happens around the edge or centre the text is aligned to, so that point stays put. For
  // right alignment the group starts at right - g and ends up starting at right - g * k, still
  // touching the right edge. The positions computed below therefore use unscaled sizes.
  if (k < 0.999) {
    const double px = alin == Qt::AlignHCenter ? caixa.center().x()
                      : alin == Qt::AlignRight ? caixa.right()
                                               : caixa.left();
    const double py = caixa.center().y();
    p.translate(px, py);
    p.scale(k, k);
    p.translate(-px, -py);
  }
  double x0 = caixa.left();
  if (alin == Qt::AlignHCenter)
    x0 += (caixa.width() - g) / 2;
  else if (alin == Qt::AlignRight)
    x0 = caixa.right() - g;
  const double y0 = caixa.top() + (caixa.height() - gh) / 2;
  p.setPen(cor);
  p.setFont(fMoeda);
  // drawText with a point takes the baseline, so the ascent is added to each top position. The
  // extra 15% of the number's height lowers the currency sign from the top of the digits.
  p.drawText(QPointF(x0, y0 + 0.15 * hNumero + mMoeda.ascent()), moeda);
  p.setFont(fNumero);
  p.drawText(QPointF(x0 + wMoeda + 3, y0 + mNumero.ascent()), numero);
  p.setFont(fUnidade);
  double xu = x0 + wMoeda + 3;
  if (alin == Qt::AlignHCenter)
    xu = caixa.left() + (caixa.width() - wUnidade) / 2;
  else if (alin == Qt::AlignRight)
    xu = caixa.right() - wUnidade;
  p.drawText(QPointF(xu, y0 + hNumero - 2 + mUnidade.ascent()), unidade);
  p.restore();
}

// Validation picks the format and the cleaned-up code before encoding. A rejected code is drawn in
// the fallback format the result names, and an empty one as the "000000" that validate puts in its
// place. If encoding still throws, drawFallbackBarcode makes a last attempt with the trimmed
// original text.
void EtiquetaCanvasPainter::drawBarcode(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const {
  const QString codigo = n.barcodeData.value_or(QString()).trimmed();
  if (n.barcodeFormat == LabelBarcodeFormat::qrcode) {
    drawQrCode(p, n, caixa);
    return;
  }
  const BarcodeValidationResult v = EtiquetaCodigoBarrasHelper::validate(n.barcodeFormat, codigo);
  const LabelBarcodeFormat formato = v.isValid ? n.barcodeFormat : v.fallbackFormat;
  // Keeps 1.5 mm, or at least 2 pixels, clear on both sides of the bars. At 8 pixels per mm that
  // is 12, so a box 400 wide leaves 376 for the symbol.
  const double q = std::max(1.5 * s_, 2.0);
  const double largura = std::max(caixa.width() - 2 * q, 10.0);
  const double glifo = std::max(pxFonte(n.fontSize) * 0.45, 7.0);
  const QColor cor = parseColor(n.element.color);
  try {
    // Runs before p.save, so an exception from it leaves no saved painter state behind for the
    // fallback.
    const SimboloCodigoBarras simbolo = EtiquetaCodigoBarrasHelper::gerar(formato, v.normalizedCode, largura,
                                                                          caixa.height(), n.barcodeShowText, glifo);
    p.save();
    // Bars are filled without smoothing so their edges stay sharp; it is switched on again for the
    // text below them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    for (const QRectF& b : simbolo.barras) p.drawRect(b.translated(caixa.left() + q, caixa.top()));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(cor);
    for (const auto& t : simbolo.textos) {
      QFont f = fonteEtiqueta(QStringLiteral("RobotoMono"), std::max(t.caixa.height(), 6.0), 600);
      f.setStyleHint(QFont::Monospace);
      p.setFont(f);
      const QRectF r(caixa.left() + q + t.caixa.left(), caixa.top() + t.caixa.top(),
                     t.caixa.width() > 0 ? t.caixa.width() : largura, t.caixa.height());
      p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, t.texto);
    }
    p.restore();
  } catch (const AppException&) {
    drawFallbackBarcode(p, n, codigo.isEmpty() ? QStringLiteral("000000") : codigo, caixa, q);
  }
}

// Repeats the drawing as Code 128 in the same inner width, with the text in the default font. It
// returns false, having drawn nothing, when this encoding throws as well.
bool EtiquetaCanvasPainter::drawFallbackBarcode(QPainter& p, const CalculatedLabelNode& n, const QString& codigo,
                                                const QRectF& caixa, double q) const {
  const double largura = std::max(caixa.width() - 2 * q, 10.0);
  const double glifo = std::max(pxFonte(n.fontSize) * 0.45, 7.0);
  try {
    const SimboloCodigoBarras simbolo = EtiquetaCodigoBarrasHelper::gerar(
        LabelBarcodeFormat::code128, codigo, largura, caixa.height(), n.barcodeShowText, glifo);
    const QColor cor = parseColor(n.element.color);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    for (const QRectF& b : simbolo.barras) p.drawRect(b.translated(caixa.left() + q, caixa.top()));
    p.setPen(cor);
    for (const auto& t : simbolo.textos) {
      QFont f;
      f.setPixelSize(std::max(1, static_cast<int>(std::lround(t.caixa.height()))));
      p.setFont(f);
      p.drawText(QPointF(caixa.left() + q + t.caixa.left(), caixa.top() + t.caixa.top() + QFontMetricsF(f).ascent()),
                 t.texto);
    }
    p.restore();
    return true;
  } catch (const AppException&) {
    return false;
  }
}

// Content comes from the node, then the product's QR value, then its barcode, and finally a fixed
// word, so the encoder never gets an empty string. The symbol is a square on the shorter side of
// the box, centred along the longer one.
void EtiquetaCanvasPainter::drawQrCode(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const {
  QString conteudo = n.qrData.value_or(QString()).trimmed();
  if (conteudo.isEmpty()) conteudo = valorPintura(tree_.productData, QStringLiteral("product.qrcode"));
  if (conteudo.isEmpty()) conteudo = valorPintura(tree_.productData, QStringLiteral("product.barcode"));
  if (conteudo.isEmpty()) conteudo = QStringLiteral("BALCORA");
  const double lado = std::min(caixa.width(), caixa.height());
  try {
    const SimboloCodigoBarras simbolo =
        EtiquetaCodigoBarrasHelper::gerar(LabelBarcodeFormat::qrcode, conteudo, lado, lado);
    const QPointF origem(caixa.left() + (caixa.width() - lado) / 2, caixa.top() + (caixa.height() - lado) / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(parseColor(n.element.color));
    for (const QRectF& b : simbolo.barras) p.drawRect(b.translated(origem));
    p.restore();
  } catch (const AppException&) {
    // an unencodable content leaves the box empty
  }
}

// Pictures are looked up by path in the map given to the constructor. A path that is not there
// leaves the box blank, except in the preview, which draws a grey box with a small picture icon.
void EtiquetaCanvasPainter::drawImage(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const {
  const auto it = images_.constFind(n.imagePath.value_or(QString()));
  if (it == images_.constEnd()) {
    if (previa_) {
      p.fillRect(caixa, QColor(0xF5, 0xF5, 0xF5));
      p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1.5));
      p.setBrush(Qt::NoBrush);
      const QRectF icone(caixa.center().x() - 8, caixa.center().y() - 8, 16, 16);
      p.drawRoundedRect(icone, 2, 2);
      p.drawLine(icone.bottomLeft() + QPointF(2, -3), icone.center() + QPointF(0, 2));
      p.drawLine(icone.center() + QPointF(0, 2), icone.bottomRight() + QPointF(-2, -3));
    }
    return;
  }
  const QImage& img = it.value();
  p.drawImage(calculateFittedRect(img.size(), caixa, n.element.imageFit == u"cover"), img);
}

void EtiquetaCanvasPainter::drawLine(QPainter& p, const CalculatedLabelNode& n, const QRectF& caixa) const {
  const EtiquetaElementoModel& e = n.element;
  double espessura = std::min(n.widthMm, n.heightMm);
  if (espessura <= 0) espessura = e.borderWidth > 0 ? e.borderWidth : 0.5;
  if (previa_) {
    p.fillRect(caixa, parseColor(e.color));
    return;
  }
  // The flat cap stops the stroke exactly at the ends of the box; a square cap would extend it by
  // half its thickness.
  p.setPen(QPen(parseColor(e.color), std::max(espessura * s_, 1.0), Qt::SolidLine, Qt::FlatCap));
  if (caixa.width() >= caixa.height())
    p.drawLine(QPointF(caixa.left(), caixa.center().y()), QPointF(caixa.right(), caixa.center().y()));
  else
    p.drawLine(QPointF(caixa.center().x(), caixa.top()), QPointF(caixa.center().x(), caixa.bottom()));
}
