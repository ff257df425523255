/*
 * Lays out and paints pages from trees of elements that share one contract: altura gives the
 * height needed at a width, and desenhar paints into a rectangle the parent derived from it. The
 * factory functions wrap the private element classes in shared pointers, so callers compose trees
 * without seeing them. paginar runs the blocks through distribuir twice, first to learn the page
 * count and then to place them with it, and paints afterwards. Text is measured with the
 * thread-local device and family, so definirDispositivo has to run first, on the same thread.
 */
#include "services/fiscal/danfe/danfe_pdf_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <numeric>

namespace DanfePdf {

// Tries the folder beside the program (when an application object exists), then the one under the
// working directory, then the system ones. The search stops after the first folder where a file
// loads, so the faces of a family come from one place. The family name of the last file loaded
// there is returned; if none loads, padrao is, for Qt to look up among the installed fonts.
QString familiaEmbarcada(const QString& padrao, const QStringList& arquivos, const QStringList& pastasSistema) {
  QStringList pastas{QDir::current().filePath(QStringLiteral("assets/fonts"))};
  pastas << pastasSistema;
  if (QCoreApplication::instance())
    pastas.prepend(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
  QString familia = padrao;
  for (const QString& pasta : pastas) {
    bool achou = false;
    for (const QString& nome : arquivos) {
      const QString arquivo = QDir(pasta).filePath(nome);
      if (!QFileInfo::exists(arquivo)) continue;
      const int id = QFontDatabase::addApplicationFont(arquivo);
      if (id < 0) continue;
      const QStringList familias = QFontDatabase::applicationFontFamilies(id);
      if (!familias.isEmpty()) familia = familias.front();
      achou = true;
    }
    if (achou) break;
  }
  return familia;
}
namespace {

// Read by all font building and measuring below. The device's resolution decides how points become
// units: at the 72 dpi set by cupomMarcadoEmPdf, one point is one unit. Being per thread, a layout
// on one thread does not change the font or device of another.
thread_local QPaintDevice* tDispositivo = nullptr;
thread_local QString tFamilia = QStringLiteral("DejaVu Sans");

// Measuring and painting both get their font here, so the widths used to break and align lines are
// those of the text drawn.
QFont fontePdf(const Fonte& f) {
  QFont q(tFamilia);
  q.setPointSizeF(f.pontos);
  q.setBold(f.negrito);
  q.setKerning(false);
  // no ligatures ("ﬁ"): the text must read back letter for letter
  q.setStyleStrategy(QFont::PreferNoShaping);
  return q;
}

// Greedy at spaces; a word wider than the box goes over several lines, letter by letter.
QStringList quebrarTexto(const QString& t, const QFontMetricsF& fm, double w) {
  QStringList linhas;
  for (const QString& paragrafo : t.split(QLatin1Char('\n'))) {
    QString atual;
    // Runs of spaces collapse, since words are joined again with a single space. Text whose
    // columns must stay put goes through textoLinhaUnica instead.
    const QStringList palavras = paragrafo.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank paragraph still gives one empty line, so blank lines keep their height.
    if (palavras.isEmpty()) {
      linhas << QString();
      continue;
    }
    for (QString palavra : palavras) {
      const QString tentativa = atual.isEmpty() ? palavra : atual + QLatin1Char(' ') + palavra;
      if (fm.horizontalAdvance(tentativa) <= w) {
        atual = tentativa;
        continue;
      }
      if (!atual.isEmpty()) linhas << atual;
      atual.clear();
      // Each turn takes at least one letter, even one wider than w, so the loop ends at any width.
      // With room for four equal letters, "ABCDEFGHIJ" yields "ABCD" and "EFGH", while "IJ" stays
      // in `atual` for the next word to join.
      while (fm.horizontalAdvance(palavra) > w && palavra.size() > 1) {
        qsizetype n = 1;
        while (n < palavra.size() && fm.horizontalAdvance(palavra.left(n + 1)) <= w) ++n;
        linhas << palavra.left(n);
        palavra = palavra.mid(n);
      }
      atual = palavra;
    }
    linhas << atual;
  }
  return linhas;
}

// Wrapped text. Both methods break the text afresh, so a parent must draw with the width it
// measured with; a narrower one could give more lines than the height allows for.
class TextoPdf : public Elemento {
 public:
  TextoPdf(QString t, Fonte f, Qt::Alignment a) : texto_(std::move(t)), fonte_(std::move(f)), alinhamento_(a) {}
  double altura(double largura) const override {
    const QFontMetricsF fm(fontePdf(fonte_), tDispositivo);
    return quebrarTexto(texto_, fm, largura).size() * fm.height();
  }
  void desenhar(QPainter& p, const QRectF& r) const override {
    const QFont q = fontePdf(fonte_);
    const QFontMetricsF fm(q, tDispositivo);
    p.setFont(q);
    p.setPen(fonte_.cor);
    double y = r.top();
    for (const QString& l : quebrarTexto(texto_, fm, r.width())) {
      const double w = fm.horizontalAdvance(l);
      double x = r.left();
      if (alinhamento_ & Qt::AlignHCenter) x = r.left() + (r.width() - w) / 2;
      if (alinhamento_ & Qt::AlignRight) x = r.right() - w;
      // drawText takes the baseline, hence the ascent added to the top of the line.
      p.drawText(QPointF(x, y + fm.ascent()), l);
      y += fm.height();
    }
  }

 private:
  QString texto_;
  Fonte fonte_;
  Qt::Alignment alinhamento_;
};

// Text that is never broken: when too wide, it is set in a smaller size. The height ignores the
// width and is that of the full size, so rows keep their pitch even when one of them shrinks.
class LinhaUnicaPdf : public Elemento {
 public:
  LinhaUnicaPdf(QString t, Fonte f) : texto_(std::move(t)), fonte_(std::move(f)) {}
  double altura(double) const override { return QFontMetricsF(fontePdf(fonte_), tDispositivo).height(); }
  void desenhar(QPainter& p, const QRectF& r) const override {
    Fonte f = fonte_;
    const double w = QFontMetricsF(fontePdf(f), tDispositivo).horizontalAdvance(texto_);
    // Width is taken as proportional to the size: text 300 wide at 10 points in a box of 240 is
    // set at 8 points.
    if (w > r.width() && w > 0) f.pontos = f.pontos * r.width() / w;
    const QFont q = fontePdf(f);
    const QFontMetricsF fm(q, tDispositivo);
    p.setFont(q);
    p.setPen(f.cor);
    const double x = r.left() + std::max(0.0, (r.width() - fm.horizontalAdvance(texto_)) / 2);
    p.drawText(QPointF(x, r.top() + (r.height() - fm.height()) / 2 + fm.ascent()), texto_);
  }

 private:
  QString texto_;
  Fonte fonte_;
};

// Takes up height and paints nothing. With height 0 it can still act as a weighted cell, as in
// linhaNfcePdf, where one on each side centres the text.
class EspacoPdf : public Elemento {
 public:
  explicit EspacoPdf(double h) : h_(h) {}
  double altura(double) const override { return h_; }
  void desenhar(QPainter&, const QRectF&) const override {}

 private:
  double h_;
};

class ColunaPdf : public Elemento {
 public:
  ColunaPdf(std::vector<Ptr> f, bool c) : filhos_(std::move(f)), centro_(c) {}
  double altura(double largura) const override {
    double h = 0;
    for (const Ptr& f : filhos_) h += f->altura(largura);
    return h;
  }
  void desenhar(QPainter& p, const QRectF& r) const override {
    double y = r.top();
    // Half of the spare height goes above the children; when there is none, the max keeps them
    // from starting above r.
    if (centro_) y += std::max(0.0, (r.height() - altura(r.width())) / 2);
    for (const Ptr& f : filhos_) {
      const double h = f->altura(r.width());
      f->desenhar(p, QRectF(r.left(), y, r.width(), h));
      y += h;
    }
  }

 private:
  std::vector<Ptr> filhos_;
  bool centro_;
};

void desenharBorda(QPainter& p, const QRectF& r, const Borda& b) {
  // Qt draws a pen of width 0 as a hairline, so "no border" needs this return.
  if (b.largura <= 0) return;
  QPen pen(b.cor);
  pen.setWidthF(b.largura);
  // Square caps lengthen each side by half its thickness at both ends, which fills the corners
  // where two sides meet.
  pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  if (b.topo) p.drawLine(r.topLeft(), r.topRight());
  if (b.base) p.drawLine(r.bottomLeft(), r.bottomRight());
  if (b.esquerda) p.drawLine(r.topLeft(), r.bottomLeft());
  if (b.direita) p.drawLine(r.topRight(), r.bottomRight());
}

// Content with insets, a minimum height, a background and a border. Content 10 high with insets of
// 2 above and below needs 14; an alturaMinima of 20 raises that to 20, leaving 16 inside, and with
// centroVertical the content starts 3 below the inner top.
class CaixaPdf : public Elemento {
 public:
  CaixaPdf(Ptr c, CaixaOpcoes o) : conteudo_(std::move(c)), o_(std::move(o)) {}
  double altura(double largura) const override {
    const double h = conteudo_->altura(std::max(1.0, largura - o_.insEsq - o_.insDir)) + o_.insTopo + o_.insBase;
    return std::max(h, o_.alturaMinima);
  }
  void desenhar(QPainter& p, const QRectF& r) const override {
    if (o_.fundo.isValid()) p.fillRect(r, o_.fundo);
    const QRectF dentro = r.adjusted(o_.insEsq, o_.insTopo, -o_.insDir, -o_.insBase);
    QRectF alvo = dentro;
    if (o_.centroVertical) {
      const double h = conteudo_->altura(dentro.width());
      alvo = QRectF(dentro.left(), dentro.top() + std::max(0.0, (dentro.height() - h) / 2), dentro.width(), h);
    }
    conteudo_->desenhar(p, alvo);
    // The border comes last, so neither the background nor the content covers it.
    desenharBorda(p, r, o_.borda);
  }

 private:
  Ptr conteudo_;
  CaixaOpcoes o_;
};

class LinhaPdf : public Elemento {
 public:
  LinhaPdf(std::vector<Celula> c, bool e, double i) : celulas_(std::move(c)), esticar_(e), intervalo_(i) {}
  // Fixed cells and gaps are taken off first, and the weights share the rest. At width 210 with
  // gaps of 5, cells of fixed 50, weight 1 and weight 2 get 50, 50 and 100. If the fixed part
  // exceeds the width, weighted cells get 0 and fixed ones keep their size.
  std::vector<double> larguras(double largura) const {
    // The size is cast before the subtraction: an unsigned 0 - 1 would wrap to a huge number,
    // whereas here an empty row gives 0 gaps.
    double fixo = intervalo_ * std::max<double>(0, static_cast<double>(celulas_.size()) - 1);
    double pesos = 0;
    for (const Celula& c : celulas_) {
      if (c.larguraFixa > 0) {
        fixo += c.larguraFixa;
      } else {
        pesos += c.peso;
      }
    }
    const double resto = std::max(0.0, largura - fixo);
    std::vector<double> out;
    for (const Celula& c : celulas_)
      out.push_back(c.larguraFixa > 0 ? c.larguraFixa : (pesos > 0 ? resto * c.peso / pesos : 0));
    return out;
  }
  double altura(double largura) const override {
    const std::vector<double> w = larguras(largura);
    double h = 0;
    for (size_t i = 0; i < celulas_.size(); ++i) h = std::max(h, celulas_[i].elemento->altura(w[i]));
    return h;
  }
  void desenhar(QPainter& p, const QRectF& r) const override {
    const std::vector<double> w = larguras(r.width());
    double x = r.left();
    for (size_t i = 0; i < celulas_.size(); ++i) {
      // With esticar, cells get the full row height, so boxes side by side end level; otherwise
      // each keeps its own height and is centred.
      const double h = esticar_ ? r.height() : celulas_[i].elemento->altura(w[i]);
      const double y = esticar_ ? r.top() : r.top() + (r.height() - h) / 2;
      celulas_[i].elemento->desenhar(p, QRectF(x, y, w[i], h));
      x += w[i] + intervalo_;
    }
  }

 private:
  std::vector<Celula> celulas_;
  bool esticar_;
  double intervalo_;
};

class ImagemPdf : public Elemento {
 public:
  ImagemPdf(QImage i, double w, double h) : img_(std::move(i)), w_(w), h_(h) {}
  double altura(double) const override { return h_; }
  void desenhar(QPainter& p, const QRectF& r) const override {
    if (img_.isNull()) return;
    const double caixaW = std::min(w_ > 0 ? w_ : r.width(), r.width());
    // The smaller ratio keeps the proportions and fits both sides. A 400 x 100 image in a box of
    // 200 x 80 is scaled by 0.5 to 200 x 50 and starts 15 below the top.
    const double escala = std::min(caixaW / img_.width(), h_ / img_.height());
    const QSizeF s(img_.width() * escala, img_.height() * escala);
    const QRectF alvo(r.left() + (r.width() - s.width()) / 2, r.top() + (h_ - s.height()) / 2, s.width(), s.height());
    p.drawImage(alvo, img_);
  }

 private:
  QImage img_;
  double w_;
  double h_;
};

class BarrasPdf : public Elemento {
 public:
  BarrasPdf(CodigoBarras128 c, double h) : codigo_(std::move(c)), h_(h) {}
  double altura(double) const override { return h_; }
  void desenhar(QPainter& p, const QRectF& r) const override {
    if (!codigo_.valido()) return;
    constexpr int kZonaQuieta = 10;  // modules of white each side, as the readers need
    // The quiet zones count towards the width: 100 modules in a rectangle 240 wide make 120, so a
    // module is 2 wide and the bars start 20 in.
    const double modulo = r.width() / (codigo_.modulos + 2 * kZonaQuieta);
    const double x0 = r.left() + kZonaQuieta * modulo;
    for (const QRectF& b : codigo_.barras)
      p.fillRect(QRectF(x0 + b.x() * modulo, r.top(), b.width() * modulo, r.height()), Qt::black);
  }

 private:
  CodigoBarras128 codigo_;
  double h_;
};

class RegraPdf : public Elemento {
 public:
  RegraPdf(double e, QColor c, double traco, double intervalo)
      : espessura_(e), cor_(std::move(c)), traco_(traco), intervalo_(intervalo) {}
  double altura(double) const override { return espessura_; }
  void desenhar(QPainter& p, const QRectF& r) const override {
    QPen pen(cor_);
    pen.setWidthF(espessura_);
    if (traco_ > 0) {
      // A flat cap keeps the dashes at their length; other caps would extend them into the gaps.
      pen.setCapStyle(Qt::FlatCap);
      // Qt counts dash patterns in pen widths: traco 3 and intervalo 2 at espessura 0.5 become {6,
      // 4}.
      pen.setDashPattern({traco_ / espessura_, intervalo_ / espessura_});
    }
    p.setPen(pen);
    // The pen is centred on its path, so half the thickness below the top makes the rule fill its
    // height exactly.
    const double y = r.top() + espessura_ / 2;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }

 private:
  double espessura_;
  QColor cor_;
  double traco_;
  double intervalo_;
};

}  // namespace

// The device is not owned. It must outlive the measuring done with it, which is why
// cupomMarcadoEmPdf sets it back to null before its writer goes out of scope.
void definirDispositivo(QPaintDevice* dispositivo, const QString& familia) {
  tDispositivo = dispositivo;
  tFamilia = familia;
}

double larguraTexto(const QString& t, const Fonte& f) {
  return QFontMetricsF(fontePdf(f), tDispositivo).horizontalAdvance(t);
}

Ptr texto(const QString& t, const Fonte& f, Qt::Alignment a) { return std::make_shared<TextoPdf>(t, f, a); }
Ptr textoLinhaUnica(const QString& t, const Fonte& f) { return std::make_shared<LinhaUnicaPdf>(t, f); }
Ptr espaco(double altura) { return std::make_shared<EspacoPdf>(altura); }
Ptr coluna(std::vector<Ptr> filhos, bool centroVertical) {
  return std::make_shared<ColunaPdf>(std::move(filhos), centroVertical);
}
Ptr caixa(Ptr conteudo, const CaixaOpcoes& o) { return std::make_shared<CaixaPdf>(std::move(conteudo), o); }
Ptr linha(std::vector<Celula> celulas, bool esticar, double intervalo) {
  return std::make_shared<LinhaPdf>(std::move(celulas), esticar, intervalo);
}
Ptr imagem(const QImage& img, double largura, double altura) {
  return std::make_shared<ImagemPdf>(img, largura, altura);
}
Ptr codigoBarras(const CodigoBarras128& codigo, double altura) { return std::make_shared<BarrasPdf>(codigo, altura); }
Ptr regraTracejada(double espessura, const QColor& cor, double traco, double intervalo) {
  return std::make_shared<RegraPdf>(espessura, cor, traco, intervalo);
}
// A traco of 0 selects the solid line in RegraPdf.
Ptr regra(double espessura, const QColor& cor) { return std::make_shared<RegraPdf>(espessura, cor, 0, 0); }

// The weights are relative: 1, 1 and 2 over a width of 400 give 100, 100 and 200. The heading and
// the rows both take their widths from here, which keeps the columns aligned.
std::vector<double> Tabela::larguras(double largura) const {
  const double soma = std::accumulate(pesos.begin(), pesos.end(), 0.0);
  std::vector<double> out;
  for (double p : pesos) out.push_back(soma > 0 ? largura * p / soma : 0);
  return out;
}

double Tabela::alturaLinha(const std::vector<Ptr>& celulas, double largura) const {
  const std::vector<double> w = larguras(largura);
  double h = 0;
  // Cells beyond the number of weights have no column, so they are neither measured here nor
  // painted by desenharLinha.
  for (size_t i = 0; i < celulas.size() && i < w.size(); ++i) h = std::max(h, celulas[i]->altura(w[i]));
  return h;
}

void Tabela::desenharLinha(QPainter& p, const std::vector<Ptr>& celulas, const QRectF& r, const QColor& fundo) const {
  const std::vector<double> w = larguras(r.width());
  double x = r.left();
  for (size_t i = 0; i < celulas.size() && i < w.size(); ++i) {
    const QRectF c(x, r.top(), w[i], r.height());
    if (fundo.isValid()) p.fillRect(c, fundo);
    // The content keeps its own height at the top of the cell, while background and grid take the
    // full row height, so the lines of neighbouring cells meet.
    celulas[i]->desenhar(p, QRectF(c.left(), c.top(), c.width(), celulas[i]->altura(c.width())));
    desenharBorda(p, c, Borda{grade, Qt::black});
    x += w[i];
  }
}

namespace {

// Where each piece goes: an element, or one row of a table (-1: its heading row).
struct Colocacao {
  Ptr elemento;
  // Not owned: it points at the table of a Bloco, so the blocks must live until the placements are
  // painted.
  const Tabela* tabela = nullptr;
  int linhaTabela = -1;
  // Counted from the inner edge of the top margin; paginar adds the margin when painting.
  double y = 0;
  double h = 0;
};

// Fills pages from top to bottom: y is the next free position, and inicio is where the page's own
// content begins. With alturaUtil 800 and y 780, a block of 50 moves to a new page. The test y >
// inicio prevents a break on a page that is still empty, so a block taller than a page is placed
// there and not pushed on again.
std::vector<std::vector<Colocacao>> distribuir(const std::vector<Bloco>& blocos, double largura, double alturaUtil,
                                               int total, const std::function<Ptr(int, int)>& cabecalhoContinuacao) {
  std::vector<std::vector<Colocacao>> paginas;
  double y = 0;
  double inicio = 0;
  const auto novaPagina = [&] {
    paginas.emplace_back();
    y = 0;
    if (paginas.size() > 1) {
      // Pages from the second on open with the continuation heading: one 30 high leaves inicio at
      // 34. `total` is handed to it as is, and on the first pass that is still 1.
      const Ptr cab = cabecalhoContinuacao(static_cast<int>(paginas.size()), total);
      const double h = cab->altura(largura);
      paginas.back().push_back({cab, nullptr, -1, 0, h});
      y = h + 4;
    }
    inicio = y;
  };
  const auto colocar = [&](const Ptr& e, double h) {
    paginas.back().push_back({e, nullptr, -1, y, h});
    y += h;
  };
  // Opened before the loop because colocar writes to the last page; it also means that an empty
  // list of blocks gives one page.
  novaPagina();
  for (const Bloco& b : blocos) {
    if (b.elemento) {
      const double h = b.elemento->altura(largura);
      if (y + h > alturaUtil && y > inicio) novaPagina();
      colocar(b.elemento, h);
      continue;
    }
    if (!b.tabela) continue;
    const Tabela& t = *b.tabela;
    const double hTitulo = b.tituloTabela ? b.tituloTabela->altura(largura) : 0;
    const double hCab = t.alturaLinha(t.cabecalho, largura);
    const auto abrirTabela = [&] {
      if (b.tituloTabela) colocar(b.tituloTabela, hTitulo);
      paginas.back().push_back({nullptr, &t, -1, y, hCab});
      y += hCab;
    };
    const double hPrimeira = t.linhas.empty() ? 0 : t.alturaLinha(t.linhas.front(), largura);
    // Title, headings and first row are kept together, so a heading is not left alone at the foot
    // of a page.
    if (y + hTitulo + hCab + hPrimeira > alturaUtil && y > inicio) novaPagina();
    abrirTabela();
    bool linhaNaPagina = false;
    for (size_t i = 0; i < t.linhas.size(); ++i) {
      const double h = t.alturaLinha(t.linhas[i], largura);
      // Rows are not split. The row that causes a break goes straight onto the new page, under the
      // repeated title and headings, so a row taller than the page costs one break at most.
      if (y + h > alturaUtil && linhaNaPagina) {
        novaPagina();
        abrirTabela();
      }
      paginas.back().push_back({nullptr, &t, static_cast<int>(i), y, h});
      y += h;
      linhaNaPagina = true;
    }
  }
  return paginas;
}

}  // namespace

// construir runs twice, with 1 and then with the page count found, so that blocks can print the
// total. The total is not worked out again, so block heights should not depend on it; otherwise
// the printed number and the returned page count could differ.
int paginar(QPainter& p, const Pagina& pagina, const std::function<std::vector<Bloco>(int)>& construir,
            const std::function<Ptr(int, int)>& cabecalhoContinuacao, const std::function<void()>& novaPagina) {
  const double largura = pagina.tamanho.width() - 2 * pagina.margem;
  const double alturaUtil = pagina.tamanho.height() - 2 * pagina.margem;
  const int total = static_cast<int>(distribuir(construir(1), largura, alturaUtil, 1, cabecalhoContinuacao).size());
  const std::vector<Bloco> blocos = construir(total);
  const auto paginas = distribuir(blocos, largura, alturaUtil, total, cabecalhoContinuacao);
  for (size_t i = 0; i < paginas.size(); ++i) {
    // The painter already stands on the first page when it arrives here, so the callback runs only
    // between pages.
    if (i > 0) novaPagina();
    for (const Colocacao& c : paginas[i]) {
      const QRectF r(pagina.margem, pagina.margem + c.y, largura, c.h);
      if (c.elemento) {
        c.elemento->desenhar(p, r);
      } else if (c.linhaTabela < 0) {
        c.tabela->desenharLinha(p, c.tabela->cabecalho, r, c.tabela->fundoCabecalho);
      } else {
        // An invalid colour means no background, so just the heading row can have one.
        c.tabela->desenharLinha(p, c.tabela->linhas[static_cast<size_t>(c.linhaTabela)], r, QColor());
      }
    }
  }
  return static_cast<int>(paginas.size());
}

}  // namespace DanfePdf
