/*
 * Lays out a table as an A4 PDF in memory and saves it where the user chooses. Documento measures
 * the columns, splits the rows into pages and only then paints, because each page prints the total
 * page count. Pintor does the measuring and the drawing of wrapped or single-line text against the
 * same PDF device. Heights are computed apart from the painting, so each height method has to
 * follow the same texts, styles and gaps as the method that draws that block; otherwise blocks
 * overlap or run off the page. The service functions at the end set up the writer, make a file
 * name and write the bytes.
 */
#include "services/printing/print_layout_service.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <vector>

#include "core/app_exception.h"
#include "platform/seletor_arquivos.h"

namespace {

// Points, like all sizes below. An A4 portrait page is 595 wide, which leaves 595 - 2 * 28 = 539
// for content.
constexpr double kMargemLateral = 28;
constexpr double kMargemVertical = 24;
constexpr double kPadH = 5;
constexpr double kPadV = 3.5;
const QColor kCorLinha(0xE2E8F0);
const QColor kFundoCabecalho(0x1E293B);
const QColor kFundoClaro(0xF8FAFC);
const QColor kFundoFiltros(0xF1F5F9);
const QColor kAzul(0x2563EB);

// Measures and paints on the PDF device; sizes are points (the writer is set to 72 dpi).
class Pintor {
 public:
  explicit Pintor(QPaintDevice* dispositivo) : dispositivo_(dispositivo) {}

  QFont fonte(const PrintTextStyle& s) const {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(s.tamanho);
    f.setBold(s.negrito);
    return f;
  }
  double largura(const QString& t, const PrintTextStyle& s) const {
    // Passing the device makes the metrics use its resolution rather than the screen's, so
    // measured widths match what is painted.
    return QFontMetricsF(fonte(s), dispositivo_).horizontalAdvance(t);
  }
  double alturaLinha(const PrintTextStyle& s) const { return QFontMetricsF(fonte(s), dispositivo_).height(); }

  // Lines of `t` wrapped into `w` (at spaces, or anywhere for a word wider than the box).
  std::vector<QTextLine> quebrar(QTextLayout& layout, double w) const {
    QTextOption op;
    op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(op);
    std::vector<QTextLine> linhas;
    layout.beginLayout();
    double y = 0;
    for (;;) {
      QTextLine l = layout.createLine();
      if (!l.isValid()) break;
      l.setLineWidth(w);
      l.setPosition(QPointF(0, y));
      y += l.height();
      linhas.push_back(l);
    }
    layout.endLayout();
    return linhas;
  }
  double alturaQuebrada(const QString& t, const PrintTextStyle& s, double w) const {
    // Empty text still takes one line, so a row of blank cells keeps a normal height.
    if (t.isEmpty()) return alturaLinha(s);
    QTextLayout layout(t, fonte(s), dispositivo_);
    const auto linhas = quebrar(layout, w);
    double h = 0;
    for (const auto& l : linhas) h += l.height();
    return std::max(h, alturaLinha(s));
  }
  void textoQuebrado(QPainter& p, const QRectF& r, const QString& t, const PrintTextStyle& s,
                     PrintLayoutService::Alinhamento a) const {
    if (t.isEmpty()) return;
    QTextLayout layout(t, fonte(s), dispositivo_);
    const auto linhas = quebrar(layout, r.width());
    p.setPen(s.cor);
    for (const auto& l : linhas) {
      double x = r.left();
      // naturalTextWidth is the width of the text itself, while the line's own width is the whole
      // box and would leave nothing to shift by.
      if (a == PrintLayoutService::Alinhamento::direita) x = r.right() - l.naturalTextWidth();
      if (a == PrintLayoutService::Alinhamento::centro) x = r.left() + (r.width() - l.naturalTextWidth()) / 2;
      // draw() adds the line's own position to the point given, so wrapped lines fall one under
      // another from r.top(), and l.x() is taken off to avoid counting it twice.
      l.draw(&p, QPointF(x - l.x(), r.top()));
    }
  }
  // One line, cut at the right edge of `w`.
  void linha(QPainter& p, double x, double y, double w, const QString& t, const PrintTextStyle& s,
             Qt::Alignment a = Qt::AlignLeft) const {
    p.setFont(fonte(s));
    p.setPen(s.cor);
    // ElideNone adds no ellipsis; the clip rectangle below does the cutting. Save and restore keep
    // that clip from affecting later drawing.
    const QString cabe = QFontMetricsF(fonte(s), dispositivo_).elidedText(t, Qt::ElideNone, w);
    p.save();
    p.setClipRect(QRectF(x, y, w, alturaLinha(s)));
    p.drawText(QRectF(x, y, w, alturaLinha(s)), int(a | Qt::AlignVCenter | Qt::TextSingleLine), cabe);
    p.restore();
  }

 private:
  QPaintDevice* dispositivo_;
};

// Rows [de, ate) of one page. A page with tabela false carries the summary alone, without the
// column headings.
struct Pagina {
  int de = 0;
  int ate = 0;  // exclusive
  bool tabela = true;
  bool resumo = false;
};

PrintTextStyle estilo(double tamanho, bool negrito, QColor cor) { return {tamanho, negrito, cor}; }

class Documento {
 public:
  // Columns, context, rows and summary are held by reference, so they must outlive this object.
  // The writer needs its page layout set beforehand, since the page size is read here, and w_ must
  // be known before the column widths are computed.
  Documento(const QStringList& colunas, const PrintDocumentContext& ctx, const LinhasImpressao& linhas,
            const ResumoTotais& resumo, QPdfWriter& writer)
      : colunas_(colunas), ctx_(ctx), linhas_(linhas), resumo_(resumo), writer_(writer), pintor_(&writer) {
    const QSizeF tamanho = writer.pageLayout().fullRectPoints().size();
    pw_ = tamanho.width();
    ph_ = tamanho.height();
    w_ = pw_ - 2 * kMargemLateral;
    // Bytes that cannot be decoded leave a null image, which the heading treats the same as having
    // no logo.
    if (ctx_.logoBytes && !ctx_.logoBytes->isEmpty()) logo_ = QImage::fromData(*ctx_.logoBytes);
    for (const QString& c : colunas_) alinhamentos_.push_back(PrintLayoutService::deduzirAlinhamento(c));
    calcularLarguras();
  }

  void pintar() {
    const double topoCorpo = kMargemVertical + alturaCabecalho();
    // The body ends 8 points above the footer block. Both limits are the same on all pages,
    // because heading and footer have a constant height within a document.
    const double baseCorpo = ph_ - kMargemVertical - alturaRodape() - 8;
    const std::vector<Pagina> paginas = paginar(topoCorpo, baseCorpo);
    QPainter p;
    if (!p.begin(&writer_)) throw AppException(QStringLiteral("Não foi possível gerar o PDF."));
    const int total = int(paginas.size());
    for (int i = 0; i < total; ++i) {
      // begin() already opens the first page, so a new one is asked for only from the second on.
      if (i > 0) writer_.newPage();
      cabecalho(p, i + 1, total);
      double y = topoCorpo;
      const Pagina& pg = paginas[size_t(i)];
      if (pg.tabela) {
        y = linhaTabela(p, y, colunas_, true, false);
        // Shading follows the row's index in the whole list, not its place on the page, so the
        // stripes carry on across page breaks.
        for (int r = pg.de; r < pg.ate; ++r) y = linhaTabela(p, y, linhas_[r], false, r % 2 == 1);
      }
      // The 10 points between table and summary are also counted in paginar when it decides
      // whether the summary fits.
      if (pg.resumo) caixaResumo(p, pg.tabela ? y + 10 : y);
      rodape(p, i + 1, total);
    }
    p.end();
  }

 private:
  // ---- heights
  double alturaEsquerda() const {
    double h = pintor_.alturaLinha(PrintTheme::companyNameStyle());
    if (ctx_.deveExibirFilial()) h += pintor_.alturaLinha(estilo(8, true, QColor(0x334155)));
    if (ctx_.empresa && !ctx_.empresa->cnpj.isEmpty()) h += pintor_.alturaLinha(PrintTheme::companyDetailStyle());
    if (ctx_.empresa && ctx_.empresa->enderecoLinha && !ctx_.empresa->enderecoLinha->isEmpty())
      h += pintor_.alturaLinha(PrintTheme::companyDetailStyle());
    return std::max(h, logo_.isNull() ? 36.0 : 44.0);
  }
  // Emission, operator and page number are printed every time; the store line only when
  // deveExibirFilial allows it.
  double alturaDireita() const {
    double h = pintor_.alturaLinha(estilo(8, true, QColor(0x0F172A))) +
               pintor_.alturaLinha(PrintTheme::companyDetailStyle()) + pintor_.alturaLinha(estilo(7.5, true, {}));
    if (ctx_.deveExibirFilial()) h += pintor_.alturaLinha(PrintTheme::companyDetailStyle());
    return h;
  }
  QList<QPair<QString, QString>> filtros() const { return ctx_.filtros.value_or(FiltrosImpressao{}); }
  struct Lugar {
    int linha;
    double x;
    double largura;
  };
  std::vector<Lugar> fluxoFiltros(double larguraInterna, int* nLinhas) const {
    std::vector<Lugar> r;
    double x = 0;
    int linha = 0;
    for (const auto& [rotulo, valor] : filtros()) {
      double w = pintor_.largura(rotulo + QStringLiteral(": "), PrintTheme::badgeLabelStyle()) +
                 pintor_.largura(valor, PrintTheme::badgeValueStyle());
      // A filter wider than the box is capped, so it takes a line of its own and its text is
      // clipped when drawn.
      w = std::min(w, larguraInterna);
      if (x > 0 && x + w > larguraInterna) {
        ++linha;
        x = 0;
      }
      r.push_back({linha, x, w});
      x += w + 12;
    }
    if (nLinhas) *nLinhas = r.empty() ? 0 : linha + 1;
    return r;
  }
  double alturaFiltros() const {
    int n = 0;
    fluxoFiltros(w_ - 16, &n);
    if (n == 0) return 0;
    const double lh = pintor_.alturaLinha(PrintTheme::badgeLabelStyle());
    // Padding of 4 above and below, plus 4 between lines: two lines of 9 points give 8 + 18 + 4 =
    // 30. Zero means there is no box at all.
    return 8 + n * lh + (n - 1) * 4;
  }
  double alturaCabecalho() const {
    double h = std::max(alturaEsquerda(), alturaDireita());
    // These terms repeat the steps of y in cabecalho: 6 after the top row, a 16-point band with
    // the rule in its middle, 4, then the title. The last 6 separate the heading from the table.
    h += 6 + 16 + 4 + pintor_.alturaLinha(PrintTheme::titleStyle());
    if (ctx_.subtitulo && !ctx_.subtitulo->isEmpty()) h += 2 + pintor_.alturaLinha(PrintTheme::subtitleStyle());
    if (const double f = alturaFiltros(); f > 0) h += 6 + f;
    return h + 6;
  }
  double alturaLinhaRodape() const { return pintor_.alturaLinha(estilo(7.5, true, {})); }
  double alturaRodape() const { return 0.5 + 4 + alturaLinhaRodape(); }

  // ---- table
  void calcularLarguras() {
    const int n = int(colunas_.size());
    std::vector<double> natural(size_t(n), 0);
    // Only the first 400 rows are measured, which bounds the cost on long listings. A longer text
    // further down wraps in its cell.
    const int amostra = int(std::min<qsizetype>(linhas_.size(), 400));
    for (int c = 0; c < n; ++c) {
      double m = pintor_.largura(colunas_[c], PrintTheme::tableHeaderStyle());
      for (int r = 0; r < amostra; ++r)
        if (c < linhas_[r].size()) m = std::max(m, pintor_.largura(linhas_[r][c], PrintTheme::tableCellStyle()));
      // The 60% cap keeps one long text from squeezing the other columns. The padding is added
      // after it, so even an empty column asks for 10 points.
      natural[size_t(c)] = std::min(m, w_ * 0.6) + 2 * kPadH;
    }
    double soma = 0;
    for (double v : natural) soma += v;
    larguras_.clear();
    for (double v : natural) larguras_.push_back(soma > 0 ? v * w_ / soma : w_ / std::max(1, n));
  }
  // The tallest cell sets the row height. A row with too few cells is filled out with empty ones,
  // and cells beyond the last column are ignored. The wrap width must equal the one linhaTabela
  // draws with, or the text would need more lines than were reserved.
  double alturaLinhaTabela(const QStringList& celulas, bool cabecalho) const {
    const PrintTextStyle s = cabecalho ? PrintTheme::tableHeaderStyle() : PrintTheme::tableCellStyle();
    double h = pintor_.alturaLinha(s);
    for (size_t c = 0; c < larguras_.size(); ++c) {
      const QString t = int(c) < celulas.size() ? celulas[int(c)] : QString();
      h = std::max(h, pintor_.alturaQuebrada(t, s, larguras_[c] - 2 * kPadH));
    }
    return h + 2 * kPadV;
  }
  // Paints one row and returns the y where the next one starts. The background goes down first, so
  // that cell borders and text stay visible over it.
  double linhaTabela(QPainter& p, double y, const QStringList& celulas, bool cabecalho, bool alternada) const {
    const double h = alturaLinhaTabela(celulas, cabecalho);
    const PrintTextStyle s = cabecalho ? PrintTheme::tableHeaderStyle() : PrintTheme::tableCellStyle();
    double x = kMargemLateral;
    p.setPen(Qt::NoPen);
    p.setBrush(cabecalho ? kFundoCabecalho : (alternada ? kFundoClaro : QColor(Qt::white)));
    p.drawRect(QRectF(kMargemLateral, y, w_, h));
    for (size_t c = 0; c < larguras_.size(); ++c) {
      const QRectF cel(x, y, larguras_[c], h);
      p.setPen(QPen(kCorLinha, 0.5));
      p.setBrush(Qt::NoBrush);
      p.drawRect(cel);
      const QString t = int(c) < celulas.size() ? celulas[int(c)] : QString();
      pintor_.textoQuebrado(p, cel.adjusted(kPadH, kPadV, -kPadH, -kPadV), t, s, alinhamentos_[c]);
      x += larguras_[c];
    }
    return y + h;
  }

  // ---- summary
  struct Cartao {
    QString rotulo;
    QString valor;
    bool destaque;
    // Includes 6 points of padding on either side of the text.
    double largura;
  };
  PrintTextStyle estiloValor(bool destaque) const {
    return destaque ? estilo(10, true, kAzul) : estilo(8.5, true, QColor(0x0F172A));
  }
  // Packs the cards into rows no wider than the box less 10 points on each side. The horizontal
  // gaps are left to caixaResumo.
  std::vector<std::vector<Cartao>> linhasResumo() const {
    std::vector<std::vector<Cartao>> r;
    const double interna = w_ - 20;
    double x = 0;
    for (const auto& [rotulo, valor] : resumo_) {
      // Matching is by substring and ignores case, so "Subtotal" is highlighted just like "Total".
      const bool d =
          rotulo.toLower().contains(QLatin1String("total")) || rotulo.toLower().contains(QLatin1String("saldo"));
      double lw =
          std::max(pintor_.largura(rotulo.toUpper(), estilo(7, true, {})), pintor_.largura(valor, estiloValor(d)));
      lw = std::min(lw + 12, interna);
      // The first card opens a row because r is still empty; after that, a row closes when the
      // next card would pass the inner width.
      if (r.empty() || (x > 0 && x + lw > interna)) {
        r.emplace_back();
        x = 0;
      }
      r.back().push_back({rotulo, valor, d, lw});
      x += lw;
    }
    return r;
  }
  double alturaCartao() const {
    // Measured with the highlighted value style for all cards, so they share one height whether
    // highlighted or not.
    return pintor_.alturaLinha(estilo(7, true, {})) + 1 + pintor_.alturaLinha(estiloValor(true));
  }
  double alturaResumo() const {
    const auto l = linhasResumo();
    if (l.empty()) return 0;
    // 6 points of padding above and below, plus 4 between rows. An empty summary gives 0, which
    // paginar takes as nothing to place.
    return 12 + double(l.size()) * alturaCartao() + double(l.size() - 1) * 4;
  }
  void caixaResumo(QPainter& p, double y) const {
    const auto l = linhasResumo();
    if (l.empty()) return;
    const QRectF caixa(kMargemLateral, y, w_, alturaResumo());
    p.setPen(QPen(kCorLinha, 0.5));
    p.setBrush(kFundoClaro);
    p.drawRoundedRect(caixa, 4, 4);
    double yl = y + 6;
    for (const auto& linha : l) {
      double soma = 0;
      for (const auto& c : linha) soma += c.largura;
      // The free width is shared equally between the cards and the two ends: three cards that add
      // up to 399 in 519 leave 120 / 4 = 30 points for each gap. It cannot go negative, because
      // linhasResumo keeps each row within that width.
      const double espaco = (w_ - 20 - soma) / double(linha.size() + 1);
      double x = kMargemLateral + 10 + espaco;
      for (const auto& c : linha) {
        const double xi = x + 6;
        const double wi = c.largura - 12;
        pintor_.linha(p, xi, yl, wi, c.rotulo.toUpper(), estilo(7, true, QColor(0x64748B)));
        const double lh = pintor_.alturaLinha(estilo(7, true, {}));
        const PrintTextStyle v = estiloValor(c.destaque);
        pintor_.linha(p, xi, yl + lh + 1, wi, c.valor, v);
        x += c.largura + espaco;
      }
      yl += alturaCartao() + 4;
    }
  }

  // ---- pages
  std::vector<Pagina> paginar(double topo, double base) const {
    std::vector<Pagina> r;
    const double cab = alturaLinhaTabela(colunas_, true);
    Pagina atual;
    double y = topo + cab;
    int i = 0;
    const int n = int(linhas_.size());
    while (i < n) {
      const double h = alturaLinhaTabela(linhas_[i], false);
      // The second test lets the first row of a page stay even if it is taller than the page;
      // without it, such a row would open new pages forever.
      if (y + h > base && i > atual.de) {
        atual.ate = i;
        r.push_back(atual);
        atual = Pagina{i, i, true, false};
        y = topo + cab;
        // i is not advanced, so the row that did not fit is measured again at the top of the new
        // page.
        continue;
      }
      y += h;
      ++i;
    }
    atual.ate = n;
    const double res = alturaResumo();
    if (res > 0) {
      // The summary is never split: it goes under the last rows if it fits whole, otherwise on a
      // page of its own.
      if (y + 10 + res <= base) {
        atual.resumo = true;
        r.push_back(atual);
      } else {
        r.push_back(atual);
        r.push_back(Pagina{n, n, false, true});
      }
    } else {
      r.push_back(atual);
    }
    return r;
  }

  // the company's initials stand in for a logo it has not given ("BT" for "Balcora Testes")
  QString iniciaisEmpresa() const {
    const QString nome = ctx_.empresa ? ctx_.empresa->nomeExibicao() : QString();
    QString iniciais;
    for (const QString& parte : nome.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // Words that start with a symbol are skipped, so "Silva & Filhos" gives "SF". If no word
      // qualifies, a fixed letter is used.
      if (!parte.at(0).isLetterOrNumber()) continue;
      iniciais += parte.at(0).toUpper();
      if (iniciais.size() == 2) break;
    }
    return iniciais.isEmpty() ? QStringLiteral("B") : iniciais;
  }

  // Draws the top row, title and filters from the margin down. Left and right blocks are each
  // centred in the height of the taller one.
  void cabecalho(QPainter& p, int pagina, int total) const {
    double y = kMargemVertical;
    const double hRow = std::max(alturaEsquerda(), alturaDireita());
    // Of the width left after a 12-point gap, 70% goes to the company and 30% to the emission
    // data.
    const double wEsq = (w_ - 12) * 0.7;
    const double wDir = (w_ - 12) * 0.3;
    // left: logo and company lines, centred vertically
    double x = kMargemLateral;
    if (!logo_.isNull()) {
      // The image is reduced to at most 176 pixels a side but drawn within 44 points, which keeps
      // four pixels per point for print. A 200 x 100 logo becomes 176 x 88 and is drawn 44 x 22,
      // centred in its square.
      const QImage img = logo_.scaled(44 * 4, 44 * 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      const QSizeF s = QSizeF(img.size()).scaled(44, 44, Qt::KeepAspectRatio);
      p.drawImage(QRectF(x + (44 - s.width()) / 2, y + (hRow - s.height()) / 2, s.width(), s.height()), img);
      x += 44 + 10;
    } else {
      const QRectF caixa(x, y + (hRow - 36) / 2, 36, 36);
      p.setPen(QPen(kAzul, 1));
      p.setBrush(QColor(0xEFF6FF));
      p.drawRoundedRect(caixa, 6, 6);
      p.setFont(pintor_.fonte(estilo(14, true, kAzul)));
      p.setPen(kAzul);
      p.drawText(caixa, Qt::AlignCenter, iniciaisEmpresa());
      x += 36 + 10;
    }
    // What remains of the left block beside the logo or initials; longer lines are clipped before
    // they reach the right block.
    const double wLinhas = kMargemLateral + wEsq - x;
    QList<QPair<QString, PrintTextStyle>> linhas;
    QString nome = ctx_.empresa ? ctx_.empresa->nomeExibicao() : QString();
    if (nome.isEmpty()) nome = QStringLiteral("BALCORA");
    linhas.append({nome, PrintTheme::companyNameStyle()});
    // A line added to this list, or to the one on the right, must also be counted in
    // alturaEsquerda or alturaDireita, or the row is reserved too low.
    if (const auto loja = ctx_.nomeLojaExibicao())
      linhas.append({QStringLiteral("Filial: ") + *loja, estilo(8, true, QColor(0x334155))});
    if (ctx_.empresa && !ctx_.empresa->cnpj.isEmpty()) {
      QString t = QStringLiteral("CNPJ: ") + ctx_.empresa->cnpjFormatado();
      if (ctx_.empresa->inscricaoEstadual && !ctx_.empresa->inscricaoEstadual->isEmpty())
        t += QStringLiteral(" | IE: ") + *ctx_.empresa->inscricaoEstadual;
      linhas.append({t, PrintTheme::companyDetailStyle()});
    }
    if (ctx_.empresa && ctx_.empresa->enderecoLinha && !ctx_.empresa->enderecoLinha->isEmpty())
      linhas.append({*ctx_.empresa->enderecoLinha, PrintTheme::companyDetailStyle()});
    double hLinhas = 0;
    for (const auto& l : linhas) hLinhas += pintor_.alturaLinha(l.second);
    double yl = y + (hRow - hLinhas) / 2;
    for (const auto& l : linhas) {
      pintor_.linha(p, x, yl, wLinhas, l.first, l.second);
      yl += pintor_.alturaLinha(l.second);
    }
    // right: emission, operator, store, page
    const double xd = kMargemLateral + w_ - wDir;
    QList<QPair<QString, PrintTextStyle>> dir;
    dir.append(
        {QStringLiteral("Emissão: ") + PrintTheme::formatarDataHora(ctx_.geradoEm), estilo(8, true, QColor(0x0F172A))});
    dir.append({QStringLiteral("Operador: ") + ctx_.operadorExibicao(), PrintTheme::companyDetailStyle()});
    if (const auto loja = ctx_.nomeLojaExibicao())
      dir.append({QStringLiteral("Filial: ") + *loja, PrintTheme::companyDetailStyle()});
    dir.append({QStringLiteral("Pág. %1 de %2").arg(pagina).arg(total), estilo(7.5, true, QColor(0x64748B))});
    double hd = 0;
    for (const auto& l : dir) hd += pintor_.alturaLinha(l.second);
    double yd = y + (hRow - hd) / 2;
    for (const auto& l : dir) {
      pintor_.linha(p, xd, yd, wDir, l.first, l.second, Qt::AlignRight);
      yd += pintor_.alturaLinha(l.second);
    }
    y += hRow + 6;
    p.setPen(QPen(kCorLinha, 0.5));
    p.drawLine(QPointF(kMargemLateral, y + 8), QPointF(kMargemLateral + w_, y + 8));
    y += 16 + 4;
    pintor_.linha(p, kMargemLateral, y, w_, ctx_.titulo.toUpper(), PrintTheme::titleStyle());
    y += pintor_.alturaLinha(PrintTheme::titleStyle());
    if (ctx_.subtitulo && !ctx_.subtitulo->isEmpty()) {
      y += 2;
      pintor_.linha(p, kMargemLateral, y, w_, *ctx_.subtitulo, PrintTheme::subtitleStyle());
      y += pintor_.alturaLinha(PrintTheme::subtitleStyle());
    }
    if (const double hf = alturaFiltros(); hf > 0) {
      y += 6;
      p.setPen(QPen(kCorLinha, 0.5));
      p.setBrush(kFundoFiltros);
      p.drawRoundedRect(QRectF(kMargemLateral, y, w_, hf), 4, 4);
      const double lh = pintor_.alturaLinha(PrintTheme::badgeLabelStyle());
      const auto lugares = fluxoFiltros(w_ - 16, nullptr);
      const auto fs = filtros();
      for (size_t i = 0; i < lugares.size(); ++i) {
        const Lugar& l = lugares[i];
        const double xf = kMargemLateral + 8 + l.x;
        const double yf = y + 4 + l.linha * (lh + 4);
        const QString rotulo = fs[int(i)].first + QStringLiteral(": ");
        // The label gets its width first and the value what is left, so when a filter was capped
        // the value is normally the part that is cut.
        const double wr = std::min(pintor_.largura(rotulo, PrintTheme::badgeLabelStyle()), l.largura);
        pintor_.linha(p, xf, yf, wr, rotulo, PrintTheme::badgeLabelStyle());
        pintor_.linha(p, xf + wr, yf, l.largura - wr, fs[int(i)].second, PrintTheme::badgeValueStyle());
      }
    }
  }

  void rodape(QPainter& p, int pagina, int total) const {
    const double lh = alturaLinhaRodape();
    // The footer is anchored to the bottom margin, independent of where the body ends.
    const double yl = ph_ - kMargemVertical - lh;
    p.setPen(QPen(kCorLinha, 0.5));
    p.drawLine(QPointF(kMargemLateral, yl - 4), QPointF(kMargemLateral + w_, yl - 4));
    const PrintTextStyle negrito = estilo(7.5, true, QColor(0x0F172A));
    const QString marca = QStringLiteral("Balcora");
    const double wm = pintor_.largura(marca, negrito);
    // The extra point is slack, so that rounding in the measured width does not clip the last
    // letter.
    pintor_.linha(p, kMargemLateral, yl, wm + 1, marca, negrito);
    pintor_.linha(p, kMargemLateral + wm, yl, w_ * 0.55 - wm,
                  QStringLiteral(" - Sistema de Gestão Comercial e Emissor Fiscal"), PrintTheme::footerStyle());
    const QString pag = QStringLiteral("Página %1 de %2").arg(pagina).arg(total);
    const double wp = pintor_.largura(pag, negrito) + 1;
    const QString ident = ctx_.identificacaoEmissaoRodape() + QStringLiteral(" - ");
    // The identification gives way to the page number, and together they take at most 45% of the
    // width. The text on the left stops at 55%, so the two sides cannot meet.
    const double wi = std::min(pintor_.largura(ident, PrintTheme::footerStyle()) + 1, w_ * 0.45 - wp);
    pintor_.linha(p, kMargemLateral + w_ - wp, yl, wp, pag, negrito, Qt::AlignRight);
    pintor_.linha(p, kMargemLateral + w_ - wp - wi, yl, wi, ident, PrintTheme::footerStyle(), Qt::AlignRight);
  }

  const QStringList& colunas_;
  const PrintDocumentContext& ctx_;
  const LinhasImpressao& linhas_;
  const ResumoTotais& resumo_;
  QPdfWriter& writer_;
  Pintor pintor_;
  double pw_ = 0, ph_ = 0, w_ = 0;
  QImage logo_;
  std::vector<PrintLayoutService::Alinhamento> alinhamentos_;
  std::vector<double> larguras_;
};

}  // namespace

// The single instance is created on first use; C++ makes that initialisation safe across threads.
PrintLayoutService& PrintLayoutService::instance() {
  static PrintLayoutService s;
  return s;
}

PrintLayoutService::Alinhamento PrintLayoutService::deduzirAlinhamento(const QString& titulo) {
  const QString t = titulo.toLower();
  static const QStringList direita{
      QStringLiteral("total"),     QStringLiteral("unit"),       QStringLiteral("preço"),
      QStringLiteral("preco"),     QStringLiteral("valor"),      QStringLiteral("saldo"),
      QStringLiteral("qtd"),       QStringLiteral("quantidade"), QStringLiteral("desconto"),
      QStringLiteral("acréscimo"), QStringLiteral("acrescimo"),  QStringLiteral("subtotal"),
      QStringLiteral("%")};
  // Right alignment is found by substring, so "Valor unitário" and "Desc. %" both match. It is
  // tested before centring.
  for (const QString& k : direita)
    if (t.contains(k)) return Alinhamento::direita;
  static const QStringList centro{QStringLiteral("código"), QStringLiteral("codigo"), QStringLiteral("id"),
                                  QStringLiteral("item"), QStringLiteral("data")};
  // The whole title must match, since "id" as a substring would also catch "Cidade". For the same
  // reason "Data" is centred while "Data de emissão" goes left.
  if (centro.contains(t)) return Alinhamento::centro;
  return Alinhamento::esquerda;
}

QByteArray PrintLayoutService::construirDocumentoA4(const QStringList& colunas, const PrintDocumentContext& contexto,
                                                    const LinhasImpressao& linhas, const ResumoTotais& resumo) const {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // At 72 dpi one device unit is one point, which is what lets the layout code mix font metrics
    // and fixed sizes freely.
    writer.setResolution(72);
    writer.setCreator(QString());
    // Up to five columns go on a portrait page, six or more on a landscape one. The zero margins
    // put the origin at the corner of the paper, so Documento applies its own.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     colunas.size() <= 5 ? QPageLayout::Portrait : QPageLayout::Landscape,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    Documento(colunas, contexto, linhas, resumo, writer).pintar();
  }
  // The inner scope has ended by this point, so the writer is destroyed and has finished its
  // output before the buffer is read.
  if (buffer.data().isEmpty()) throw AppException(QStringLiteral("Não foi possível gerar o PDF."));
  return buffer.data();
}

// Keeps ASCII letters, digits, "_" and "-", and appends the date: "Ação/2" becomes "Acao_2"
// followed by the date and ".pdf".
QString PrintLayoutService::sanitizarNomeArquivo(const QString& nome, const QDateTime& data) {
  static const QList<QPair<QString, QChar>> trocas{
      {QStringLiteral("áàãâä"), QLatin1Char('a')}, {QStringLiteral("éèêë"), QLatin1Char('e')},
      {QStringLiteral("íìîï"), QLatin1Char('i')},  {QStringLiteral("óòõôö"), QLatin1Char('o')},
      {QStringLiteral("úùûü"), QLatin1Char('u')},  {QStringLiteral("ç"), QLatin1Char('c')}};
  QString r;
  r.reserve(nome.size());
  for (const QChar c : nome) {
    QChar novo = c;
    for (const auto& [de, para] : trocas)
      if (de.contains(c.toLower())) novo = para;
    const char16_t u = novo.unicode();
    const bool ok =
        (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
    r += ok ? novo : QLatin1Char('_');
  }
  static const QRegularExpression runs(QStringLiteral("_+"));
  r.replace(runs, QStringLiteral("_"));
  while (r.startsWith(QLatin1Char('_'))) r.remove(0, 1);
  while (r.endsWith(QLatin1Char('_'))) r.chop(1);
  // A name made only of symbols is empty after the trimming, and the file still needs one.
  if (r.isEmpty()) r = QStringLiteral("documento");
  // Slashes in the date would be read as folder separators in a path.
  return r + QLatin1Char('_') + PrintTheme::formatarData(data).replace(QLatin1Char('/'), QLatin1Char('-')) +
         QStringLiteral(".pdf");
}

void gravarArquivoImpressao(const QString& caminho, const QByteArray& bytes) {
  QSaveFile f(caminho);
  // The order matters: QSaveFile writes to a temporary file and replaces the target only on
  // commit(), so a failed open or a short write leaves an existing file as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw AppException(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") +
                       f.errorString());
}

std::optional<QString> PrintLayoutService::salvarPdf(const QByteArray& bytes, const QString& nomeSugerido) {
  const auto caminho = SeletorArquivos::salvarArquivo(QStringLiteral("Salvar PDF"), nomeSugerido,
                                                      QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("pdf"));
  // No path from the dialog means nothing is written and nullopt is returned; a failed write
  // throws instead.
  if (!caminho) return std::nullopt;
  gravarArquivoImpressao(*caminho, bytes);
  return caminho;
}

std::optional<QString> PrintLayoutService::gerarESalvarPdfA4(const QStringList& colunas,
                                                             const PrintDocumentContext& contexto,
                                                             const LinhasImpressao& linhas,
                                                             const ResumoTotais& resumo) const {
  // The PDF is built before the dialog opens, so an error in building it comes up before the user
  // has chosen a file.
  const QByteArray bytes = construirDocumentoA4(colunas, contexto, linhas, resumo);
  return salvarPdf(bytes, sanitizarNomeArquivo(contexto.nomeArquivo, contexto.geradoEm));
}
