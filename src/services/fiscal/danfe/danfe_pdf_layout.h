#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "services/fiscal/danfe/codigo_barras_128.h"

class QPainter;
class QPaintDevice;

// A small flow layout for the A4 DANFE, in points: elements measure their height for a
// width and paint themselves into a rectangle of that width. Text is wrapped at spaces (a
// word wider than its box is broken between letters), never cut.
namespace DanfePdf {

struct Fonte {
  double pontos = 7.5;
  bool negrito = false;
  QColor cor = Qt::black;
};

class Elemento {
 public:
  virtual ~Elemento() = default;
  virtual double altura(double largura) const = 0;
  virtual void desenhar(QPainter& p, const QRectF& r) const = 0;
};
using Ptr = std::shared_ptr<Elemento>;

// The typeface and the device the text is measured on; set once per document.
void definirDispositivo(QPaintDevice* dispositivo, const QString& familia);

// Registers the first folder's font files found (beside the program, then the working folder's
// assets, then `pastasSistema`) and answers their family; `padrao` (the system's font of that
// name) when none is there. Callers keep the answer: fonts are registered once per process.
QString familiaEmbarcada(const QString& padrao, const QStringList& arquivos, const QStringList& pastasSistema = {});

// The width of one line of text on the current device.
double larguraTexto(const QString& t, const Fonte& f);

Ptr texto(const QString& t, const Fonte& f, Qt::Alignment alinhamento = Qt::AlignLeft);
// One line that never wraps: set smaller than `f` when it would not fit the width (the key).
Ptr textoLinhaUnica(const QString& t, const Fonte& f);
Ptr espaco(double altura);
// Children top to bottom, each across the full width; with `centroVertical`, the stack is
// centred in a taller rectangle.
Ptr coluna(std::vector<Ptr> filhos, bool centroVertical = false);

struct Borda {
  double largura = 0;
  QColor cor = Qt::black;
  bool esquerda = true, topo = true, direita = true, base = true;
};
struct CaixaOpcoes {
  double insEsq = 0, insTopo = 0, insDir = 0, insBase = 0;
  Borda borda;
  QColor fundo;  // invalid: none
  double alturaMinima = 0;
  bool centroVertical = false;  // the content centred in a taller box
};
Ptr caixa(Ptr conteudo, const CaixaOpcoes& o);

// Side by side. A cell has a weight (its share of what the fixed cells leave) or a fixed
// width; `esticar` gives every cell the row's height, otherwise they are centred vertically.
struct Celula {
  Ptr elemento;
  double peso = 1;
  double larguraFixa = 0;  // > 0: fixed
};
Ptr linha(std::vector<Celula> celulas, bool esticar = false, double intervalo = 0);

Ptr imagem(const QImage& img, double largura, double altura);
// A box `altura` high across the width, the bars scaled to it with a quiet zone each side.
Ptr codigoBarras(const CodigoBarras128& codigo, double altura);
Ptr regraTracejada(double espessura, const QColor& cor, double traco, double intervalo);
// A thin rule across the width (a signature line).
Ptr regra(double espessura, const QColor& cor);

// A table that breaks between rows: column weights, a heading row and item rows, a grid
// around and between all cells, cells at the top of their row.
struct Tabela {
  std::vector<double> pesos;
  std::vector<Ptr> cabecalho;
  QColor fundoCabecalho;
  std::vector<std::vector<Ptr>> linhas;
  double grade = 0.5;

  std::vector<double> larguras(double largura) const;
  double alturaLinha(const std::vector<Ptr>& celulas, double largura) const;
  void desenharLinha(QPainter& p, const std::vector<Ptr>& celulas, const QRectF& r, const QColor& fundo) const;
};

// The blocks of the document, top to bottom. A block that does not fit in the rest of a page
// starts the next one; the table is split between rows. Every page after the first starts
// with `cabecalhoContinuacao(folha, total)`, and a table that goes on there repeats its
// heading row under `tituloTabela`.
struct Bloco {
  Ptr elemento;                    // either an element
  std::shared_ptr<Tabela> tabela;  // or a table
  Ptr tituloTabela;                // the section heading kept with the table's first rows
};

struct Pagina {
  QSizeF tamanho{595.28, 841.89};
  double margem = 16;
};

// Lays the blocks out over as many pages as they need and paints them with `p` (on a
// QPdfWriter set to 72 dots per inch); `novaPagina` starts the next page. `construir` gives
// the blocks for a known number of pages (the sheet label "FOLHA n/N" needs it): it is called
// once to count the pages and once to paint them. Returns the number of pages.
int paginar(QPainter& p, const Pagina& pagina, const std::function<std::vector<Bloco>(int total)>& construir,
            const std::function<Ptr(int folha, int total)>& cabecalhoContinuacao,
            const std::function<void()>& novaPagina);

}  // namespace DanfePdf
