/*
 * Lets the user try colours, font, text size and other visual options on the running interface,
 * then keep or drop them. Two copies carry the work: trabalho_ takes the edits and salvo_ holds
 * what was last loaded or saved. An edit goes through notificar, which hands trabalho_ to the
 * provider and redraws the controls and the miniature. Saving copies trabalho_ into salvo_;
 * cancelling sends salvo_ back to the provider and leaves. Values must be loaded before the cards
 * are built, and the favourite fonts and list filters live outside both copies.
 */
#include "screens/configuracoes/aparencia_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QConicalGradient>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/theme/font_catalog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_page_header.h"

namespace {

const QColor kAzulPadrao(0x25, 0x63, 0xEB);
const QColor kTexto(0x0F, 0x17, 0x2A);
const QColor kTextoSec(0x64, 0x74, 0x8B);
const QColor kBorda(0xE2, 0xE8, 0xF0);

// A name outside the four, "Personalizada" included, gives an invalid QColor; corAtual tests for
// that and falls back to the blue.
QColor corNomeada(const QString& nome) {
  if (nome == QLatin1String("Azul")) return kAzulPadrao;
  if (nome == QLatin1String("Verde")) return QColor(0x16, 0xA3, 0x4A);
  if (nome == QLatin1String("Laranja")) return QColor(0xF9, 0x73, 0x16);
  if (nome == QLatin1String("Vermelho")) return QColor(0xEF, 0x44, 0x44);
  return {};
}

// The names double as the values kept in corTema, so each must match corNomeada letter for letter.
// Their order is the order of the tiles on the screen.
const QStringList& nomesCores() {
  static const QStringList n{QStringLiteral("Azul"), QStringLiteral("Verde"), QStringLiteral("Laranja"),
                             QStringLiteral("Vermelho")};
  return n;
}

// The size is in pixels and travels in the QFont, while the style sheet carries the colour. The
// transparent background lets the card show through.
QLabel* rotuloAparencia(const QString& texto, int px, QFont::Weight peso, const QColor& cor,
                        QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setWeight(peso);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

// The icon is a character of the icon font, so the glyph and MaterialIcons::font must be set on
// the same label; a text font would not draw the intended symbol.
QLabel* iconeLabel(const QString& nome, int px, const QColor& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

// A white card with a title and a subtitle above its content.
QWidget* cartaoAparencia(const QString& titulo, const QString& subtitulo, QWidget* conteudo,
                         QWidget* cabecalhoExtra = nullptr) {
  auto* c = new QFrame;
  c->setObjectName(QStringLiteral("aparenciaCartao"));
  // The selector names this frame alone. A rule without it would pass the border and rounding on
  // to the widgets inside the card.
  c->setStyleSheet(QStringLiteral("#aparenciaCartao{background:white;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(18, 16, 18, 18);
  v->setSpacing(12);
  auto* topo = new QHBoxLayout;
  if (cabecalhoExtra) topo->addWidget(cabecalhoExtra);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  textos->addWidget(rotuloAparencia(titulo, 15, QFont::Bold, kTexto));
  auto* sub = rotuloAparencia(subtitulo, 12, QFont::Normal, kTextoSec);
  sub->setWordWrap(true);
  textos->addWidget(sub);
  topo->addLayout(textos, 1);
  v->addLayout(topo);
  // Adding the content to the layout makes it a child of the card, which deletes it from then on.
  v->addWidget(conteudo);
  return c;
}

}  // namespace

// One colour tile: a circle of the colour over its name; the custom tile shows a colour
// wheel with a dot of the custom colour while it is chosen.
class CorTile : public QWidget {
 public:
  CorTile(QString nome, std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), nome_(std::move(nome)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("corTile_") + nome_);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(84, 92);
    setAccessibleName(nome_);
  }
  // Until the first call cor_ is an invalid colour; sincronizarControles makes that call at the
  // end of construir, before the tile is painted.
  void definir(bool selecionado, const QColor& cor) {
    selecionado_ = selecionado;
    cor_ = cor;
    update();
  }
  const QString& nome() const { return nome_; }
  bool selecionado() const { return selecionado_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caixa = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(selecionado_ ? cor_ : kBorda, selecionado_ ? 2 : 1));
    // The chosen tile is tinted with its own colour at alpha 18 of 255, about 7 percent, so the
    // circle and the name stay readable over it.
    p.setBrush(selecionado_ ? QColor(cor_.red(), cor_.green(), cor_.blue(), 18) : QColor(Qt::white));
    p.drawRoundedRect(caixa, 10, 10);
    // Centred across: half of the 34 pixel diameter is taken from the middle, so a tile 84 wide
    // has its circle from x 25 to 59.
    const QRectF circulo(width() / 2.0 - 17, 14, 34, 34);
    if (nome_ == QLatin1String("Personalizada")) {
      QConicalGradient g(circulo.center(), 0);
      const QColor arco[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
      // Seven stops spread over 0 to 1, with cyan (index 3) at 0.5. Red is both first and last so
      // that the wheel closes without a visible seam.
      for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, arco[i]);
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawEllipse(circulo);
      if (selecionado_) {
        p.setBrush(Qt::white);
        // The white disc under the smaller coloured one leaves a ring, which keeps the dot visible
        // on the part of the wheel that has the same colour.
        p.drawEllipse(circulo.center(), 9, 9);
        p.setBrush(cor_);
        p.drawEllipse(circulo.center(), 6.5, 6.5);
      }
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(cor_);
      p.drawEllipse(circulo);
      if (selecionado_) {
        p.setPen(Qt::white);
        p.setFont(MaterialIcons::font(20));
        p.drawText(circulo, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
      }
    }
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(selecionado_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(selecionado_ ? kTexto : kTextoSec);
    p.drawText(QRectF(0, 56, width(), 24), Qt::AlignCenter, nome_);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release and only inside the tile, so a press can be abandoned by dragging the
    // pointer away before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QString nome_;
  std::function<void()> onTap_;
  bool selecionado_ = false;
  QColor cor_;
};

// The miniature of the application drawn with the working values.
class AparenciaPreview : public QWidget {
 public:
  // The screen is borrowed, not owned. Its values are read at each paint, so a call to update() is
  // enough to show a change.
  explicit AparenciaPreview(const AparenciaScreen* tela, QWidget* parent = nullptr) : QWidget(parent), tela_(tela) {
    setObjectName(QStringLiteral("aparenciaPreview"));
    setMinimumHeight(300);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& v = tela_->trabalho();
    const FontItem& fonte = FontCatalog::porNome(v.fonteFamilia);
    // The drawing assumes 16 px as the normal size: at 20 px the factor is 1.25 and a base of 12
    // is drawn at 15.
    const double escala = v.tamanhoFontePx / 16.0;
    const QColor cor = tela_->corAtual();
    auto estilo = [&](double base, QFont::Weight peso = QFont::Normal) { return fonte.getStyle(peso, base * escala); };
    // Boxes keep their size while the text grows, so what does not fit ends in an ellipsis. This
    // also leaves its own font and pen in the painter, which is why shapes drawn afterwards set
    // their pen again.
    auto texto = [&](const QRectF& r, const QString& t, double base, const QColor& c, QFont::Weight peso,
                     Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
      p.setFont(estilo(base, peso));
      p.setPen(c);
      p.drawText(r, a, p.fontMetrics().elidedText(t, Qt::ElideRight, static_cast<int>(r.width())));
    };

    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath moldura;
    moldura.addRoundedRect(area, 10, 10);
    // Clipping to the rounded frame keeps the square fills of the top bar and the menu from
    // showing past the corners.
    p.setClipPath(moldura);
    p.fillRect(area, QColor(0xF8, 0xFA, 0xFC));
    // top bar
    const QRectF topo(area.left(), area.top(), area.width(), 44);
    p.fillRect(topo, Qt::white);
    p.setPen(kBorda);
    p.drawLine(topo.bottomLeft(), topo.bottomRight());
    texto(QRectF(14, 0, 100, 44), QStringLiteral("Balcora"), 15, cor, QFont::Bold);
    // Takes the width left between the name and the icons, 200 for an area 420 wide, and does not
    // drop below 60 in a narrow card.
    const QRectF busca(120, 10, std::max(60.0, area.width() - 220), 24);
    p.setPen(kBorda);
    p.setBrush(QColor(0xF1, 0xF5, 0xF9));
    p.drawRoundedRect(busca, 6, 6);
    texto(busca.adjusted(10, 0, -4, 0), QStringLiteral("Buscar produto..."), 11.5, QColor(0x94, 0xA3, 0xB8),
          QFont::Normal);
    p.setFont(MaterialIcons::font(18));
    p.setPen(kTextoSec);
    p.drawText(QRectF(area.width() - 84, 0, 24, 44), Qt::AlignCenter,
               MaterialIcons::glyph(QStringLiteral("notifications")));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEF, 0x44, 0x44));
    p.drawEllipse(QPointF(area.width() - 66, 15), 3.5, 3.5);
    p.setBrush(cor);
    p.drawEllipse(QRectF(area.width() - 46, 9, 26, 26));
    texto(QRectF(area.width() - 46, 9, 26, 26), QStringLiteral("A"), 11, Qt::white, QFont::Bold, Qt::AlignCenter);

    // side menu
    const QRectF menu(area.left(), topo.bottom(), 110, area.height() - topo.height());
    p.fillRect(menu, Qt::white);
    p.setPen(kBorda);
    p.drawLine(menu.topRight(), menu.bottomRight());
    const QStringList itens{QStringLiteral("Início"),       QStringLiteral("Produtos"),   QStringLiteral("Vendas"),
                            QStringLiteral("Clientes"),     QStringLiteral("Financeiro"), QStringLiteral("Relatórios"),
                            QStringLiteral("Configurações")};
    const double raio = tela_->raioBordaAtual();
    double y = menu.top() + 10;
    for (int i = 0; i < itens.size(); ++i) {
      const QRectF linha(8, y, 94, 26);
      if (i == 0) {
        p.setPen(Qt::NoPen);
        // The first entry plays the open page. Its background is the light shade derived from the
        // chosen colour, the same shade the font list and the chips use for their selection.
        p.setBrush(AppPalette::fromPrimary(cor).primaryLight);
        // The corner radius follows the chosen option but stops at 6 on this low row, so the 8 of
        // "Médio" is drawn as 6.
        p.drawRoundedRect(linha, std::min(raio, 6.0), std::min(raio, 6.0));
      }
      texto(linha.adjusted(10, 0, 0, 0), itens[i], 10.5, i == 0 ? cor : kTextoSec,
            i == 0 ? QFont::DemiBold : QFont::Normal);
      y += 30;
    }

    // content
    const QRectF conteudo(menu.right() + 16, topo.bottom() + 14, area.width() - menu.width() - 32, 0);
    texto(QRectF(conteudo.left(), conteudo.top(), conteudo.width() - 90, 30), QStringLiteral("Produtos"), 14, kTexto,
          QFont::Bold);
    const QRectF novo(conteudo.right() - 76, conteudo.top() + 1, 76, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawRoundedRect(novo, raio, raio);
    // The text colour comes from the palette and not from a fixed white, so it follows the primary
    // colour behind it.
    texto(novo, QStringLiteral("Novo"), 11.5, AppPalette::fromPrimary(cor).onPrimary, QFont::DemiBold, Qt::AlignCenter);

    // Four rows of 30 pixels: the header and the three products in linhas. Another product needs a
    // larger factor here.
    const QRectF tabela(conteudo.left(), conteudo.top() + 44, conteudo.width(), 4 * 30);
    p.setPen(kBorda);
    p.setBrush(Qt::white);
    p.drawRoundedRect(tabela, std::min(raio, 8.0), std::min(raio, 8.0));
    // Shares of the width, adding up to the 13 that divides them below. A table 280 wide has 260
    // to share, giving columns of 100, 40, 60 and 60.
    const double pesos[] = {5, 2, 3, 3};
    const QStringList cab{QStringLiteral("Produto"), QStringLiteral("Qtd."), QStringLiteral("Valor"),
                          QStringLiteral("Total")};
    const QList<QStringList> linhas{
        {QStringLiteral("Arroz 5kg"), QStringLiteral("1"), QStringLiteral("R$ 25,90"), QStringLiteral("R$ 25,90")},
        {QStringLiteral("Feijão 1kg"), QStringLiteral("2"), QStringLiteral("R$ 17,80"), QStringLiteral("R$ 35,60")},
        {QStringLiteral("Óleo de Soja 900ml"), QStringLiteral("1"), QStringLiteral("R$ 7,50"),
         QStringLiteral("R$ 7,50")}};
    auto linha = [&](int indice, const QStringList& celulas, bool cabecalho) {
      double x = tabela.left() + 10;
      const double yy = tabela.top() + indice * 30;
      // The header has no line above it, since the table's own border is already there.
      if (indice > 0) {
        p.setPen(kBorda);
        p.drawLine(QPointF(tabela.left(), yy), QPointF(tabela.right(), yy));
      }
      for (int c = 0; c < 4; ++c) {
        const double w = (tabela.width() - 20) * pesos[c] / 13.0;
        texto(QRectF(x, yy, w - 4, 30), celulas[c], cabecalho ? 10.5 : 11, cabecalho ? kTextoSec : kTexto,
              cabecalho ? QFont::DemiBold : QFont::Normal);
        x += w;
      }
    };
    linha(0, cab, true);
    for (int i = 0; i < linhas.size(); ++i) linha(i + 1, linhas[i], false);
    // The frame is drawn last and without the clip, which would otherwise cut the outer half of
    // its line.
    p.setClipping(false);
    p.setPen(kBorda);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(area, 10, 10);
  }

 private:
  const AparenciaScreen* tela_;
};

// The filtered font list: 44-pixel rows of name, sample, category, favourite star and the
// selection mark. A click on the star toggles the favourite, anywhere else selects.
class FonteLista : public QWidget {
 public:
  explicit FonteLista(AparenciaScreen* tela, QWidget* parent = nullptr) : QWidget(parent), tela_(tela) {
    setObjectName(QStringLiteral("fonteLista"));
  }
  void definir(QList<FontItem> itens) {
    itens_ = std::move(itens);
    // The floor of 380 equals the height of the scroll area, so a short list still fills it: 5
    // fonts need 220 and get 380, while 20 fonts get 880.
    setFixedHeight(std::max(380, static_cast<int>(itens_.size()) * kLinha));
    update();
  }
  const QList<FontItem>& itens() const { return itens_; }
  static constexpr int kLinha = 44;
  // x where the star column begins
  int xEstrela() const { return width() - 72; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With no match there are no rows to draw, so the message is centred in the first 380 pixels,
    // the part the scroll area shows.
    if (itens_.isEmpty()) {
      QFont f = font();
      f.setPixelSize(13);
      p.setFont(f);
      p.setPen(kTextoSec);
      p.drawText(QRect(0, 0, width(), 380), Qt::AlignCenter, QStringLiteral("Nenhuma fonte encontrada para o filtro."));
      return;
    }
    const QString atual = tela_->trabalho().fonteFamilia;
    const QStringList fav = tela_->favoritas();
    const QColor cor = tela_->corAtual();
    // Rows outside the exposed rectangle are skipped, which keeps scrolling light. For an exposed
    // part from y 100 to 300 the loop runs over rows 2 to 6.
    const int inicio = std::max(0, e->rect().top() / kLinha);
    const int fim = std::min(static_cast<int>(itens_.size()), e->rect().bottom() / kLinha + 1);
    const int wCategoria = 110, wNome = 130;
    // The sample takes what the other columns leave. At a width of 600 the star starts at 528, the
    // sample gets 264 and the category ends exactly where the star begins.
    const int wPrevia = std::max(60, xEstrela() - wNome - wCategoria - 24);
    for (int i = inicio; i < fim; ++i) {
      const FontItem& f = itens_[i];
      const QRect r(0, i * kLinha, width(), kLinha);
      const bool sel = f.name == atual;
      if (sel) p.fillRect(r, AppPalette::fromPrimary(cor).primaryLight);
      p.setPen(QColor(0xF1, 0xF5, 0xF9));
      p.drawLine(r.bottomLeft(), r.bottomRight());
      QFont base = font();
      base.setPixelSize(13);
      base.setWeight(sel ? QFont::Bold : QFont::Medium);
      p.setFont(base);
      p.setPen(kTexto);
      p.drawText(QRect(12, r.top(), wNome - 8, kLinha), Qt::AlignVCenter,
                 p.fontMetrics().elidedText(f.name, Qt::ElideRight, wNome - 8));
      // The sample is written in the row's own font, whereas the name beside it keeps the widget's
      // font so that it stays legible for any family.
      const QFont amostra = f.getStyle(QFont::DemiBold, 13);
      p.setFont(amostra);
      p.drawText(QRect(12 + wNome, r.top(), wPrevia, kLinha), Qt::AlignVCenter,
                 p.fontMetrics().elidedText(QStringLiteral("Balcora PDV — R$ 1.234,56"), Qt::ElideRight, wPrevia));
      base.setWeight(QFont::Normal);
      base.setPixelSize(12);
      p.setFont(base);
      p.setPen(kTextoSec);
      p.drawText(QRect(12 + wNome + wPrevia + 12, r.top(), wCategoria, kLinha), Qt::AlignVCenter, f.category);
      const bool favorita = fav.contains(f.name);
      p.setFont(MaterialIcons::font(20));
      p.setPen(favorita ? QColor(0xF5, 0x9E, 0x0B) : QColor(0xCB, 0xD5, 0xE1));
      p.drawText(QRect(xEstrela(), r.top(), 32, kLinha), Qt::AlignCenter,
                 MaterialIcons::glyph(favorita ? QStringLiteral("star") : QStringLiteral("star_border")));
      const QRectF marca(width() - 32, r.top() + 13, 18, 18);
      p.setPen(QPen(sel ? cor : QColor(0xCB, 0xD5, 0xE1), 1.5));
      p.setBrush(sel ? cor : QColor(Qt::white));
      p.drawEllipse(marca);
      if (sel) {
        p.setPen(Qt::white);
        p.setFont(MaterialIcons::font(13));
        p.drawText(marca, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
      }
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const int i = static_cast<int>(e->position().y()) / kLinha;
    if (e->button() != Qt::LeftButton || i < 0 || i >= itens_.size()) return;
    // This must be a copy: both calls below end in sincronizarControles, which replaces itens_
    // through definir, and a reference into the old list would be left dangling.
    const QString nome = itens_[i].name;
    const int x = static_cast<int>(e->position().x());
    // The star owns 32 pixels from xEstrela. The selection mark further right lies outside them,
    // so a click on it selects the font like the rest of the row.
    if (x >= xEstrela() && x < xEstrela() + 32)
      tela_->toggleFavorito(nome);
    else
      tela_->selecionarFonte(nome);
  }

 private:
  AparenciaScreen* tela_;
  QList<FontItem> itens_;
};

namespace {

// The custom colour dialog; its result is "#RRGGBB" or none when cancelled.
std::optional<QString> dialogoCorPadrao(QWidget* parent, const QString& hexAtual) {
  QDialog d(parent);
  d.setWindowTitle(QStringLiteral("Cor Personalizada"));
  d.setModal(true);
  d.setStyleSheet(QStringLiteral("QDialog{background:white;}"));
  auto* v = new QVBoxLayout(&d);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);
  v->addWidget(rotuloAparencia(QStringLiteral("Cor Personalizada"), 17, QFont::Bold, kTexto));
  v->addWidget(rotuloAparencia(QStringLiteral("Selecione uma tonalidade da paleta ou digite o código HEX:"), 12,
                               QFont::Normal, kTextoSec));
  auto* grade = new QGridLayout;
  grade->setSpacing(8);
  auto* amostra = new QFrame;
  amostra->setFixedSize(44, 44);
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("hexEdit"));
  edit->setMaxLength(6);
  edit->setInputMethodHints(Qt::ImhPreferUppercase);
  QString inicial = hexAtual;
  // The field holds the digits alone, as the "#" stands in a label before it and the maximum
  // length is 6.
  inicial.remove(QLatin1Char('#'));
  edit->setText(inicial);
  QColor corDialogo = ConfiguracaoProvider::parseHexColor(hexAtual);
  QList<QPushButton*> botoes;
  // Repaints the sample and marks the palette button whose code equals the typed text. It captures
  // local variables by reference, which holds because exec() keeps this function running while the
  // dialog is open.
  auto pintar = [&] {
    amostra->setStyleSheet(
        QStringLiteral("background:%1;border-radius:10px;border:1px solid #E2E8F0;").arg(corDialogo.name()));
    for (QPushButton* b : botoes) {
      // Compared without regard to case, so typing "2563eb" marks the button of "#2563EB"; mid(1)
      // drops its "#".
      const bool marcado = edit->text().compare(b->property("hex").toString().mid(1), Qt::CaseInsensitive) == 0;
      b->setText(marcado ? MaterialIcons::glyph(QStringLiteral("check")) : QString());
      b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:%2px solid %3;border-radius:8px;color:white;}")
                           .arg(b->property("hex").toString(), marcado ? QStringLiteral("3") : QStringLiteral("1"),
                                marcado ? kTexto.name() : kBorda.name()));
    }
  };
  const QStringList& paleta = AparenciaScreen::paletaPersonalizada();
  for (int i = 0; i < paleta.size(); ++i) {
    auto* b = new QPushButton;
    b->setFixedSize(34, 34);
    b->setFont(MaterialIcons::font(18));
    b->setProperty("hex", paleta[i]);
    b->setCursor(Qt::PointingHandCursor);
    // The code is captured by value because paleta[i] depends on the loop variable, which is gone
    // when the click comes.
    QObject::connect(b, &QPushButton::clicked, &d, [&, hex = paleta[i]] {
      edit->setText(hex.mid(1));
      corDialogo = ConfiguracaoProvider::parseHexColor(hex);
      // Called here as well because setText emits nothing when the field already held this code,
      // and because corDialogo was set after that signal.
      pintar();
    });
    botoes << b;
    // Eight buttons to a row: the 24 colours fill three rows, and index 10 lands in row 1, column
    // 2.
    grade->addWidget(b, i / 8, i % 8);
  }
  v->addLayout(grade);
  auto* linha = new QHBoxLayout;
  linha->addWidget(amostra);
  auto* campo = new QVBoxLayout;
  campo->addWidget(rotuloAparencia(QStringLiteral("Código HEX"), 12, QFont::DemiBold, kTextoSec));
  auto* comPrefixo = new QHBoxLayout;
  comPrefixo->addWidget(rotuloAparencia(QStringLiteral("# "), 14, QFont::Bold, kTextoSec));
  comPrefixo->addWidget(edit, 1);
  campo->addLayout(comPrefixo);
  linha->addLayout(campo, 1);
  v->addLayout(linha);
  QObject::connect(edit, &QLineEdit::textChanged, &d, [&](const QString& t) {
    // While fewer than six characters are typed the sample keeps the last full colour; the palette
    // marks are still refreshed at each keystroke.
    if (t.size() == 6) corDialogo = ConfiguracaoProvider::parseHexColor(QStringLiteral("#") + t);
    pintar();
  });
  auto* botoesRodape = new QHBoxLayout;
  botoesRodape->addStretch();
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [&d] { d.reject(); });
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar"), [&d] { d.accept(); });
  confirmar->setObjectName(QStringLiteral("confirmarCor"));
  botoesRodape->addWidget(cancelar);
  botoesRodape->addWidget(confirmar);
  v->addLayout(botoesRodape);
  pintar();
  // No value means cancelled, which the caller tells apart from a confirmed colour and answers by
  // changing nothing.
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  // The answer is taken from the text in the field, not from corDialogo.
  return AparenciaScreen::resultadoCorPersonalizada(edit->text());
}

}  // namespace

// The colour dialog is held in a replaceable function, with dialogoCorPadrao as the starting one,
// so the screen can be driven without opening a modal window.
AparenciaScreen::AparenciaScreen(ConfiguracaoProvider* configuracoes, std::function<void()> onVoltar, QWidget* parent)
    : QWidget(parent), abrirDialogoCor(dialogoCorPadrao), cfg_(configuracoes), onVoltar_(std::move(onVoltar)) {
  setObjectName(QStringLiteral("aparenciaScreen"));
  setFocusPolicy(Qt::StrongFocus);
  favoritas_ = FontCatalog::carregarFavoritas();
  // also with the focus on the side menu
  AppScreenShortcutActions teclas;
  teclas.onBack = AppAction([this] { cancelar(); });
  teclas.onSave = AppAction([this] { salvarAlteracoes(); });
  new AppScreenShortcuts(this, std::move(teclas));
  // With a provider in hand the screen is built at once. Without one, building waits for
  // showEvent, when the parents can be searched for it.
  if (cfg_) {
    carregar();
    construir();
  }
}

// Each entry is "#" and six digits; the dialog relies on that form when it drops the first
// character to fill its field.
const QStringList& AparenciaScreen::paletaPersonalizada() {
  static const QStringList p{
      QStringLiteral("#2563EB"), QStringLiteral("#1D4ED8"), QStringLiteral("#0EA5E9"), QStringLiteral("#0284C7"),
      QStringLiteral("#10B981"), QStringLiteral("#059669"), QStringLiteral("#14B8A6"), QStringLiteral("#0D9488"),
      QStringLiteral("#F97316"), QStringLiteral("#EA580C"), QStringLiteral("#F59E0B"), QStringLiteral("#D97706"),
      QStringLiteral("#8B5CF6"), QStringLiteral("#7C3AED"), QStringLiteral("#A855F7"), QStringLiteral("#9333EA"),
      QStringLiteral("#EF4444"), QStringLiteral("#DC2626"), QStringLiteral("#E11D48"), QStringLiteral("#BE123C"),
      QStringLiteral("#475569"), QStringLiteral("#334155"), QStringLiteral("#1E293B"), QStringLiteral("#0F172A")};
  return p;
}

// Brings a stored name to one the tiles know. "Personalizado" becomes "Personalizada", a longer
// name such as "Verde escuro" is cut to "Verde", and an empty or unknown one gives "Azul".
QString AparenciaScreen::corDoNomeSalvo(const QString& nome) {
  if (nomesCores().contains(nome) || nome == QLatin1String("Personalizada")) return nome;
  if (nome == QLatin1String("Personalizado")) return QStringLiteral("Personalizada");
  for (const QString& n : nomesCores())
    if (nome.startsWith(n)) return n;
  return QStringLiteral("Azul");
}

// Accepts a measure or a word and gives one of the three option texts: "0px" becomes "Reto", "4px"
// or "pequeno" becomes "Suave", and the rest, "8px" or an empty value among them, becomes "Médio".
QString AparenciaScreen::arredondamentoDoSalvo(const QString& valor) {
  if (valor.contains(QLatin1Char('0')) || valor.contains(QStringLiteral("reto"), Qt::CaseInsensitive))
    return QStringLiteral("Reto");
  if (valor.contains(QLatin1Char('4')) || valor.contains(QStringLiteral("suave"), Qt::CaseInsensitive) ||
      valor.contains(QStringLiteral("pequeno"), Qt::CaseInsensitive))
    return QStringLiteral("Suave");
  return QStringLiteral("Médio");
}

// Spaces around the text and any "#" are dropped before counting. "abc123" gives "#ABC123", while
// "12" or an empty text gives the default blue.
QString AparenciaScreen::resultadoCorPersonalizada(const QString& texto) {
  QString t = texto.trimmed();
  t.remove(QLatin1Char('#'));
  return t.size() == 6 ? QStringLiteral("#") + t.toUpper() : QStringLiteral("#2563EB");
}

// The colour the controls and the miniature are drawn with. It is always usable: an unknown name
// ends in the default blue, which is also handed to parseHexColor as its fallback.
QColor AparenciaScreen::corAtual() const {
  const QString& n = trabalho_.corTema;
  if (n == QLatin1String("Personalizada") || n == QLatin1String("Personalizado"))
    return ConfiguracaoProvider::parseHexColor(trabalho_.corPersonalizadaHex, kAzulPadrao);
  const QColor c = corNomeada(n);
  return c.isValid() ? c : kAzulPadrao;
}

// Radius in pixels for the miniature: 0, 4 or 8. A text that is neither "Reto" nor "Suave" counts
// as "Médio".
int AparenciaScreen::raioBordaAtual() const {
  if (trabalho_.cantosArredondados == QLatin1String("Reto")) return 0;
  if (trabalho_.cantosArredondados == QLatin1String("Suave")) return 4;
  return 8;
}

// Fills in what the constructor was not given by climbing the parents to the nearest MainLayout. A
// provider or return action already set is kept, and with no MainLayout above both stay as they
// were.
void AparenciaScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!cfg_ && layout && layout->registry())
    cfg_ = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
  if (!onVoltar_ && layout) {
    // Held weakly, because the stored action could otherwise reach a layout that has already been
    // destroyed.
    QPointer<MainLayout> l(layout);
    onVoltar_ = [l] {
      if (l) l->voltarNavegacao();
    };
  }
}

// The first showing completes a screen built without a provider; later ones only take the focus.
// The order matters: find the provider, read its values, then build the cards from them.
void AparenciaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!carregado_) {
    resolverDependencias();
    carregar();
    construir();
  }
  // Focus goes to the screen itself and not to a field, so that the arrows and Enter reach
  // keyPressEvent and walk the font list.
  setFocus(Qt::OtherFocusReason);
}

// Runs once. A second load would overwrite edits in progress with the provider's values.
void AparenciaScreen::carregar() {
  if (carregado_) return;
  carregado_ = true;
  if (cfg_) {
    // Older or freer texts are brought to the known options here, so the comparisons by name
    // elsewhere on the screen can be exact.
    salvo_.corTema = corDoNomeSalvo(cfg_->corTema());
    salvo_.corPersonalizadaHex = cfg_->corPersonalizadaHex();
    salvo_.fonteFamilia = cfg_->fonteFamilia().isEmpty() ? QStringLiteral("Inter") : cfg_->fonteFamilia();
    salvo_.tamanhoFontePx = cfg_->tamanhoFontePx();
    salvo_.cantosArredondados = arredondamentoDoSalvo(cfg_->cantosArredondados());
    salvo_.estiloCampos = cfg_->estiloCampos();
    salvo_.densidadeLayout = cfg_->densidadeLayout();
    salvo_.exibirIconesComTexto = cfg_->exibirIconesComTexto();
  } else {
    // Without a provider the defaults stand in for stored values. The notificar inside does
    // nothing visible at this point, since there is neither a provider to tell nor a tile built.
    restaurarPadrao();
    salvo_ = trabalho_;
  }
  trabalho_ = salvo_;
}

// The way out for a changed value: the interface takes it at once, before any saving. Changing
// trabalho_ without calling this leaves the program and the controls showing the old value.
void AparenciaScreen::notificar() {
  if (cfg_) cfg_->aplicarAparenciaCompleta(trabalho_);
  sincronizarControles();
}

// Called once, after carregar. The cards create the widgets that sincronizarControles uses without
// testing for null, so that call has to stay last.
void AparenciaScreen::construir() {
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Aparência");
  h.subtitle = QStringLiteral("Configurações > Aparência");
  h.onBack = [this] { cancelar(); };
  raiz->addWidget(new AppPageHeader(h, this));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("aparenciaCorpo"));
  corpo->setStyleSheet(QStringLiteral("#aparenciaCorpo{background:#F8FAFC;}"));
  auto* colunas = new QHBoxLayout(corpo);
  colunas->setContentsMargins(20, 18, 20, 18);
  colunas->setSpacing(18);
  auto* esquerda = new QVBoxLayout;
  esquerda->setSpacing(16);
  esquerda->addWidget(cartaoCor());
  esquerda->addWidget(cartaoFontes());
  esquerda->addStretch();
  auto* direita = new QVBoxLayout;
  direita->setSpacing(16);
  direita->addWidget(cartaoPreview());
  direita->addWidget(cartaoTamanho());
  direita->addWidget(cartaoOpcoes());
  direita->addStretch();
  colunas->addLayout(esquerda, 52);
  colunas->addLayout(direita, 48);
  scroll->setWidget(corpo);
  raiz->addWidget(scroll, 1);
  raiz->addWidget(rodape());
  // The size field is filled here because sincronizarControles leaves it alone; rewriting it there
  // would disturb someone typing in it.
  tamanhoEdit_->setText(QString::number(static_cast<int>(trabalho_.tamanhoFontePx)));
  sincronizarControles();
}

QWidget* AparenciaScreen::cartaoCor() {
  auto* linha = new QWidget;
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  for (const QString& n : nomesCores()) {
    auto* t = new CorTile(n, [this, n] { selecionarCor(n); });
    tiles_ << t;
    h->addWidget(t);
  }
  // Unlike the named tiles this one does not call selecionarCor directly, because a tap on it
  // while already chosen opens the colour dialog.
  auto* p = new CorTile(QStringLiteral("Personalizada"), [this] { tocarCorPersonalizada(); });
  tiles_ << p;
  h->addWidget(p);
  return cartaoAparencia(QStringLiteral("Cor do sistema"),
                         QStringLiteral("Escolha a cor principal que será aplicada em botões, seleções de destaque."),
                         linha);
}

QWidget* AparenciaScreen::cartaoFontes() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* busca = new QHBoxLayout;
  buscaEdit_ = new QLineEdit;
  buscaEdit_->setObjectName(QStringLiteral("buscaFonte"));
  buscaEdit_->setPlaceholderText(QStringLiteral("Buscar fonte pelo nome..."));
  buscaEdit_->setClearButtonEnabled(true);
  {
    // The line edit's action takes an icon, so the magnifier glyph is painted onto a transparent
    // pixmap first. The painter is ended before the pixmap is read.
    QPixmap lupa(18, 18);
    lupa.fill(Qt::transparent);
    QPainter p(&lupa);
    p.setFont(MaterialIcons::font(18));
    p.setPen(QColor(0x94, 0xA3, 0xB8));
    p.drawText(lupa.rect(), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("search")));
    p.end();
    buscaEdit_->addAction(QIcon(lupa), QLineEdit::LeadingPosition);
  }
  buscaEdit_->setMinimumHeight(36);
  buscaEdit_->setStyleSheet(
      QStringLiteral("QLineEdit{border:1px solid #E2E8F0;border-radius:8px;padding:0 10px;background:white;}"));
  connect(buscaEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { definirBuscaFontes(t); });
  busca->addWidget(buscaEdit_, 1);
  contagem_ = rotuloAparencia(QString(), 12, QFont::Medium, kTextoSec);
  contagem_->setObjectName(QStringLiteral("contagemFontes"));
  busca->addWidget(contagem_);
  v->addLayout(busca);

  auto* chipsLinha = new QWidget;
  auto* ch = new QHBoxLayout(chipsLinha);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(6);
  for (const QString& c : FontCatalog::categorias()) {
    auto* b = new QPushButton(c);
    b->setObjectName(QStringLiteral("chip_") + c);
    b->setCursor(Qt::PointingHandCursor);
    b->setCheckable(true);
    // A click toggles a checkable button by itself; sincronizarControles then sets the state from
    // chip_, so clicking the active chip leaves it checked.
    connect(b, &QPushButton::clicked, this, [this, c] { definirFiltroFontes(c); });
    chips_ << b;
    ch->addWidget(b);
  }
  ch->addStretch();
  auto* chipsScroll = new QScrollArea;
  chipsScroll->setWidget(chipsLinha);
  chipsScroll->setWidgetResizable(true);
  chipsScroll->setFrameShape(QFrame::NoFrame);
  chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // the row of chips and, under it, the bar that scrolls it when the card is narrow: the bar laid
  // over the chips would hide their lower edge and the focus drawn there
  chipsScroll->setFixedHeight(40 + chipsScroll->horizontalScrollBar()->sizeHint().height());
  v->addWidget(chipsScroll);

  auto* cab = new QHBoxLayout;
  cab->setContentsMargins(12, 0, 12, 0);
  auto cabecalho = [](const QString& t) { return rotuloAparencia(t, 11, QFont::Bold, kTextoSec); };
  auto* c1 = cabecalho(QStringLiteral("Fonte"));
  // The 130 repeats wNome in FonteLista's painting, and the 12 pixel margin its left offset. A
  // change to one needs the other, or the titles drift from their columns.
  c1->setFixedWidth(130);
  cab->addWidget(c1);
  cab->addWidget(cabecalho(QStringLiteral("Prévia")), 1);
  auto* c3 = cabecalho(QStringLiteral("Categoria"));
  // The category column plus the 72 pixels that FonteLista keeps for the star and the selection
  // mark.
  c3->setFixedWidth(110 + 72);
  cab->addWidget(c3);
  v->addLayout(cab);

  lista_ = new FonteLista(this);
  auto* listaScroll = new QScrollArea;
  listaScroll->setObjectName(QStringLiteral("listaFontesScroll"));
  listaScroll->setWidget(lista_);
  listaScroll->setWidgetResizable(true);
  // Matches the minimum height of FonteLista and the area of its empty message; the three values
  // of 380 go together.
  listaScroll->setFixedHeight(380);
  listaScroll->setStyleSheet(
      QStringLiteral("QScrollArea{border:1px solid #E2E8F0;border-radius:8px;background:white;}"));
  v->addWidget(listaScroll);

  auto* aa = new QLabel(QStringLiteral("Aa"));
  aa->setFixedSize(38, 38);
  aa->setAlignment(Qt::AlignCenter);
  aa->setStyleSheet(
      QStringLiteral("background:#EFF6FF;color:#2563EB;border-radius:8px;font-weight:700;font-size:15px;"));
  return cartaoAparencia(QStringLiteral("Família da fonte (Tipografia)"),
                         QStringLiteral("Escolha a fonte que será utilizada em todo o sistema."), w, aa);
}

QWidget* AparenciaScreen::cartaoTamanho() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  auto* linha = new QHBoxLayout;
  auto botaoPasso = [this](const QString& glifo, const char* nome, int passo) {
    auto* b = new QPushButton(MaterialIcons::glyph(glifo));
    b->setObjectName(QString::fromLatin1(nome));
    b->setFont(MaterialIcons::font(20));
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:white;border:1px solid #E2E8F0;border-radius:10px;"
                       "color:#334155;}QPushButton:hover{background:#F1F5F9;}"));
    connect(b, &QPushButton::clicked, this, [this, passo] {
      const double atual = trabalho_.tamanhoFontePx;
      // A step that starts at a limit is dropped, so it sends nothing to the provider. From 23.5 a
      // step up asks for 24.5 and is cut to 24.
      if (passo < 0 ? atual > 12 : atual < 24) atualizarTamanhoFonte(atual + passo);  // clamped there
    });
    return b;
  };
  auto* menos = botaoPasso(QStringLiteral("remove"), "fonteMenos", -1);
  auto* mais = botaoPasso(QStringLiteral("add"), "fonteMais", 1);
  tamanhoSlider_ = new QSlider(Qt::Horizontal);
  tamanhoSlider_->setObjectName(QStringLiteral("tamanhoSlider"));
  // Set before the signal is connected: moving the slider from 0 up to its new minimum would
  // otherwise report 12 and overwrite the loaded size while the screen is still being built.
  tamanhoSlider_->setRange(12, 24);
  tamanhoSlider_->setPageStep(1);
  connect(tamanhoSlider_, &QSlider::valueChanged, this, [this](int v) {
    // The slider has whole steps while the size may be fractional. A position less than half a
    // pixel from the working size is only its rounding and must not replace it.
    if (std::abs(v - trabalho_.tamanhoFontePx) >= 0.5) atualizarTamanhoFonte(v);
  });
  tamanhoEdit_ = new QLineEdit;
  tamanhoEdit_->setObjectName(QStringLiteral("tamanhoEdit"));
  tamanhoEdit_->setAlignment(Qt::AlignCenter);
  tamanhoEdit_->setFixedWidth(56);
  tamanhoEdit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  tamanhoEdit_->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #E2E8F0;border-radius:8px;padding:6px;}"));
  // textEdited answers to the user's typing and not to setText, so the texts written by
  // atualizarTamanhoFonte do not come back as new input.
  connect(tamanhoEdit_, &QLineEdit::textEdited, this, [this](const QString& t) { onFontSizeTextChanged(t); });
  linha->addWidget(menos);
  linha->addWidget(tamanhoSlider_, 1);
  linha->addWidget(mais);
  linha->addWidget(tamanhoEdit_);
  linha->addWidget(rotuloAparencia(QStringLiteral("px"), 13, QFont::Medium, kTextoSec));
  v->addLayout(linha);
  auto* marcas = new QHBoxLayout;
  // The margins keep the marks under the slider: the left one clears the minus button, the right
  // one the plus button, the field and the unit.
  marcas->setContentsMargins(40, 0, 120, 0);
  const std::pair<const char*, const char*> ms[] = {{"12", "Menor"}, {"14", ""}, {"16", "Padrão"}, {"18", ""},
                                                    {"20", ""},      {"22", ""}, {"24", "Maior"}};
  for (int i = 0; i < 7; ++i) {
    // A second line is added only where there is a word for it: "12" becomes "12" over "Menor",
    // while "14" stays a single line.
    const QString t = QString::fromUtf8(ms[i].first) +
                      (*ms[i].second ? QStringLiteral("\n") + QString::fromUtf8(ms[i].second) : QString());
    auto* l = rotuloAparencia(t, 10, QFont::Normal, kTextoSec);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    marcas->addWidget(l);
    if (i < 6) marcas->addStretch();
  }
  v->addLayout(marcas);
  return cartaoAparencia(QStringLiteral("Tamanho da fonte"),
                         QStringLiteral("Defina o tamanho da fonte que será utilizado em todo o sistema."), w);
}

QWidget* AparenciaScreen::cartaoOpcoes() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  // Builds one labelled row and ties its box to a field of Valores through a member pointer, so
  // the three options share the same code. The text shown is the value stored: renaming an option
  // also changes what is saved and what raioBordaAtual compares.
  auto combo = [this, v](const QString& icone, const QString& texto, const QStringList& opcoes, const char* nome,
                         QString Valores::*campo) {
    auto* linha = new QHBoxLayout;
    linha->addWidget(iconeLabel(icone, 18, kTextoSec));
    linha->addWidget(rotuloAparencia(texto, 13, QFont::Medium, kTexto), 1);
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(nome));
    c->setStyleSheet(QStringLiteral(
        "QComboBox{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;padding:2px 30px 2px 12px;"
        "color:#0F172A;min-height:34px;}QComboBox:hover{border-color:#CBD5E1;}"
        "QComboBox::drop-down{border:none;width:28px;}QComboBox::down-arrow{image:none;width:0px;height:0px;}"
        "QComboBox QAbstractItemView{background:#FFFFFF;border:1px solid #E2E8F0;outline:none;}"));
    addDropdownArrow(c, QStringLiteral("setaCombo"), 18);
    c->addItems(opcoes);
    c->setMinimumWidth(150);
    // activated comes from the user's choice and not from setCurrentIndex, so sincronizarControles
    // can move the box without starting another round of notificar.
    connect(c, &QComboBox::activated, this, [this, c, campo](int i) {
      trabalho_.*campo = c->itemText(i);
      notificar();
    });
    linha->addWidget(c);
    v->addLayout(linha);
    return c;
  };
  // In each of the three lists the first option is also the one restaurarPadrao sets, and the one
  // shown for an unknown value.
  arredondamento_ = combo(QStringLiteral("rounded_corner"), QStringLiteral("Arredondamento de botões"),
                          {QStringLiteral("Médio"), QStringLiteral("Suave"), QStringLiteral("Reto")}, "arredondamento",
                          &Valores::cantosArredondados);
  estilo_ = combo(QStringLiteral("view_agenda"), QStringLiteral("Estilo de campos e listas"),
                  {QStringLiteral("Padrão"), QStringLiteral("Compacto"), QStringLiteral("Confortável")}, "estiloCampos",
                  &Valores::estiloCampos);
  densidade_ = combo(QStringLiteral("density_medium"), QStringLiteral("Densidade do layout"),
                     {QStringLiteral("Normal"), QStringLiteral("Compacta"), QStringLiteral("Espaçosa")}, "densidade",
                     &Valores::densidadeLayout);
  icones_ = new QCheckBox(QStringLiteral("Exibir ícones com texto"));
  icones_->setObjectName(QStringLiteral("iconesComTexto"));
  // clicked is not emitted by setChecked, so the refresh inside notificar does not flip the value
  // a second time.
  connect(icones_, &QCheckBox::clicked, this, [this] {
    trabalho_.exibirIconesComTexto = !trabalho_.exibirIconesComTexto;
    notificar();
  });
  v->addWidget(icones_);
  return cartaoAparencia(QStringLiteral("Personalizar aparência (opcional)"),
                         QStringLiteral("Ajuste elementos visuais adicionais do sistema."), w);
}

QWidget* AparenciaScreen::cartaoPreview() {
  preview_ = new AparenciaPreview(this);
  return cartaoAparencia(QStringLiteral("Prévia em Tempo Real"),
                         QStringLiteral("Veja como o sistema ficará com as configurações escolhidas."), preview_);
}

QWidget* AparenciaScreen::rodape() {
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("aparenciaRodape"));
  barra->setStyleSheet(QStringLiteral("#aparenciaRodape{background:white;border-top:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(barra);
  h->setContentsMargins(20, 10, 20, 10);
  h->setSpacing(10);
  h->addWidget(iconeLabel(QStringLiteral("info_outline"), 18, kTextoSec));
  auto* info = rotuloAparencia(QStringLiteral("As alterações serão aplicadas em toda a interface do sistema."), 12,
                               QFont::Normal, kTextoSec);
  info->setWordWrap(true);
  h->addWidget(info, 1);
  auto* restaurar = AppButton::ghost(QStringLiteral("restart_alt"), QStringLiteral("Restaurar padrão"),
                                     [this] { restaurarPadrao(); });
  restaurar->setObjectName(QStringLiteral("restaurarPadrao"));
  h->addWidget(restaurar);
  h->addStretch();
  auto* cancelarBtn = AppButton::secondary(QStringLiteral("Cancelar"), [this] { cancelar(); });
  cancelarBtn->setObjectName(QStringLiteral("cancelar"));
  cancelarBtn->setShortcutLabel(QStringLiteral("ESC"));
  h->addWidget(cancelarBtn);
  // Kept in a field because it takes the chosen colour at each refresh and shows the loading state
  // during a save.
  salvar_ = AppButton::primary(QStringLiteral("Salvar alterações"), [this] { salvarAlteracoes(); });
  salvar_->setObjectName(QStringLiteral("salvar"));
  salvar_->setIconName(QStringLiteral("check"));
  salvar_->setShortcutLabel(QStringLiteral("Ctrl+S"));
  h->addWidget(salvar_);
  return barra;
}

// Redraws the controls from trabalho_, the filters and the favourites, in that one direction: it
// does not change any of them. It is called after each change, so it must not set off the handlers
// that lead back to it.
void AparenciaScreen::sincronizarControles() {
  // No tiles means the cards are not built yet, and the widgets below do not exist.
  if (tiles_.isEmpty()) return;
  const QColor cor = corAtual();
  for (CorTile* t : tiles_) {
    const bool sel = t->nome() == trabalho_.corTema;
    // The named tiles show their own colour whatever is chosen. The custom one gets the current
    // colour, which it paints only while it is selected.
    t->definir(sel, t->nome() == QLatin1String("Personalizada") ? cor : corNomeada(t->nome()));
  }
  {
    // Without the blocker a typed 14.5 would be lost: the slider rounds it to 15, the difference
    // of 0.5 passes the test in its handler, and the size and the field would be rewritten as 15.
    const QSignalBlocker b(tamanhoSlider_);
    tamanhoSlider_->setValue(static_cast<int>(std::lround(trabalho_.tamanhoFontePx)));
  }
  tamanhoSlider_->setStyleSheet(
      QStringLiteral("QSlider::groove:horizontal{height:6px;background:#E2E8F0;border-radius:3px;}"
                     "QSlider::sub-page:horizontal{background:%1;border-radius:3px;}"
                     "QSlider::handle:horizontal{background:%1;width:16px;margin:-6px 0;border-radius:8px;}")
          .arg(cor.name()));
  // Falling back to the first option changes what the box shows, not trabalho_, so an unknown
  // value is kept until the user picks another.
  auto escolher = [](QComboBox* c, const QString& valor) {
    const int i = c->findText(valor);
    c->setCurrentIndex(i >= 0 ? i : 0);  // a value outside the options shows the first
  };
  escolher(arredondamento_, trabalho_.cantosArredondados);
  escolher(estilo_, trabalho_.estiloCampos);
  escolher(densidade_, trabalho_.densidadeLayout);
  icones_->setChecked(trabalho_.exibirIconesComTexto);
  salvar_->setBackgroundColor(cor);
  const QList<FontItem> filtradas = fontesFiltradas();
  lista_->definir(filtradas);
  contagem_->setText(QString::number(filtradas.size()) + QStringLiteral(" fontes disponíveis"));
  const QColor claro = AppPalette::fromPrimary(cor).primaryLight;
  for (QWidget* w : chips_) {
    // The cast holds because cartaoFontes puts nothing but QPushButton in chips_. The button's
    // text is its category name, which is what chip_ holds.
    auto* b = static_cast<QPushButton*>(w);
    const bool sel = b->text() == chip_;
    b->setChecked(sel);
    b->setStyleSheet(sel ? QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %2;border-radius:14px;"
                                          "padding:5px 12px;font-weight:600;}")
                               .arg(claro.name(), cor.name())
                         : QStringLiteral("QPushButton{background:white;color:#475569;border:1px solid #E2E8F0;"
                                          "border-radius:14px;padding:5px 12px;}"));
  }
  preview_->update();
}

// Computed anew at each call from the chip, the search text and the favourites, so the list drawn
// and the list walked by the keyboard agree.
QList<FontItem> AparenciaScreen::fontesFiltradas() const { return FontCatalog::filtrar(chip_, busca_, favoritas_); }

void AparenciaScreen::selecionarCor(const QString& nome) {
  trabalho_.corTema = nome;
  notificar();
}

// The first tap selects the custom colour already stored; a tap while it is selected opens the
// dialog to change it.
void AparenciaScreen::tocarCorPersonalizada() {
  if (trabalho_.corTema != QLatin1String("Personalizada")) {
    selecionarCor(QStringLiteral("Personalizada"));
    return;
  }
  if (!abrirDialogoCor) return;
  // A cancelled dialog gives no value, and the working colour stays as it was.
  if (const auto r = abrirDialogoCor(this, trabalho_.corPersonalizadaHex)) aplicarCorPersonalizada(*r);
}

// Both fields are set before the single notificar, so the provider does not receive the new mode
// with the old colour.
void AparenciaScreen::aplicarCorPersonalizada(const QString& hex) {
  trabalho_.corTema = QStringLiteral("Personalizada");
  trabalho_.corPersonalizadaHex = hex;
  notificar();
}

// Used by the buttons and the slider. It limits the size to 12 to 24 and rewrites the field, which
// does not exist yet while the slider is being created.
void AparenciaScreen::atualizarTamanhoFonte(double px) {
  trabalho_.tamanhoFontePx = std::clamp(px, 12.0, 24.0);
  if (tamanhoEdit_) tamanhoEdit_->setText(QString::number(static_cast<int>(trabalho_.tamanhoFontePx)));
  notificar();
}

// Takes the size as it is typed and, unlike atualizarTamanhoFonte, leaves the text alone so the
// cursor is not disturbed.
void AparenciaScreen::onFontSizeTextChanged(const QString& texto) {
  bool ok = false;
  const double v = texto.trimmed().toDouble(&ok);
  // Half-typed numbers are ignored: on the way to "18" the "1" is out of range and changes
  // nothing, then 18 is applied. Written as a negated range, the test also turns away a NaN.
  if (!ok || !(v >= 12 && v <= 24)) return;
  trabalho_.tamanhoFontePx = v;
  notificar();
}

void AparenciaScreen::selecionarFonte(const QString& nome) {
  trabalho_.fonteFamilia = nome;
  notificar();
}

// Favourites are saved at once and are not part of trabalho_, so cancelling the screen does not
// undo them. The refresh redraws the star and refilters the list with the new favourites.
void AparenciaScreen::toggleFavorito(const QString& nome) {
  QStringList copia = favoritas_;
  if (copia.contains(nome))
    copia.removeAll(nome);
  else
    copia.append(nome);
  favoritas_ = copia;
  sincronizarControles();
  FontCatalog::salvarFavoritas(copia);
}

void AparenciaScreen::definirFiltroFontes(const QString& chip) {
  chip_ = chip;
  sincronizarControles();
}

void AparenciaScreen::definirBuscaFontes(const QString& texto) {
  busca_ = texto;
  // Keeps the field in step when the search is set from code. Its textChanged calls this method
  // again, but by then the texts are equal and it goes no deeper.
  if (buscaEdit_ && buscaEdit_->text() != texto) buscaEdit_->setText(texto);
  sincronizarControles();
}

// Moves within the filtered list and selects the font it lands on straight away.
void AparenciaScreen::moverNaListaDeFontes(int passo) {
  const QList<FontItem> lista = fontesFiltradas();
  // The empty list must be turned away before the clamp, whose upper limit would become -1, below
  // its lower one. While the size field has the focus the arrows change no font.
  if (lista.isEmpty() || (tamanhoEdit_ && tamanhoEdit_->hasFocus())) return;
  // The position may come from a longer list, before a filter was typed. With 3 fonts left and
  // position 12, a step up gives 11, which is cut to 2, the last one.
  posicaoTeclado_ = std::clamp(posicaoTeclado_ + passo, 0, static_cast<int>(lista.size()) - 1);
  selecionarFonte(lista[posicaoTeclado_].name);
}

// Selects again the font at the keyboard's position. The bounds are tested because the filter may
// have shortened the list since the last arrow.
void AparenciaScreen::escolherFonteDoTeclado() {
  const QList<FontItem> lista = fontesFiltradas();
  if (posicaoTeclado_ >= 0 && posicaoTeclado_ < lista.size()) selecionarFonte(lista[posicaoTeclado_].name);
}

void AparenciaScreen::keyPressEvent(QKeyEvent* event) {
  // Repeats of a held key are swallowed, so holding an arrow moves one font and does not send a
  // new font to the whole interface at each repeat. Accepting the event keeps it from the parent
  // widgets.
  if (event->isAutoRepeat()) {
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Down:
      moverNaListaDeFontes(1);
      return;
    case Qt::Key_Up:
      moverNaListaDeFontes(-1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      escolherFonteDoTeclado();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void AparenciaScreen::salvarAlteracoes() {
  // The button and the shortcut both lead here, so the flag turns away a second save while one is
  // running.
  if (salvando_ || !cfg_) return;
  salvando_ = true;
  if (salvar_) salvar_->setLoading(true);
  QPointer<AparenciaScreen> self(this);
  try {
    cfg_->salvarAparenciaCompleta(trabalho_);
    // Reached only when the save did not throw. After a failure salvo_ still holds the previous
    // values, and cancelling goes back to those.
    salvo_ = trabalho_;
    AppToast::success(this, QStringLiteral("Configurações de aparência salvas com sucesso!"));
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao salvar aparência: ") + QString::fromUtf8(e.what()));
  }
  // If the screen was destroyed during the save or the message, its fields are gone and must not
  // be touched.
  if (!self) return;
  salvando_ = false;
  if (salvar_) salvar_->setLoading(false);
}

// Changes the working values and leaves salvo_ alone, so the defaults show at once but can still
// be cancelled and are kept only by saving. carregar also uses it to supply values when there is
// no provider.
void AparenciaScreen::restaurarPadrao() {
  trabalho_.corTema = QStringLiteral("Azul");
  trabalho_.corPersonalizadaHex = QStringLiteral("#2563EB");
  trabalho_.fonteFamilia = QStringLiteral("Inter");
  trabalho_.tamanhoFontePx = 16;
  trabalho_.cantosArredondados = QStringLiteral("Médio");
  trabalho_.estiloCampos = QStringLiteral("Padrão");
  trabalho_.densidadeLayout = QStringLiteral("Normal");
  trabalho_.exibirIconesComTexto = true;
  // The field is absent when carregar calls this before the cards exist.
  if (tamanhoEdit_) tamanhoEdit_->setText(QStringLiteral("16"));
  if (carregado_) notificar();
}

// Undoes what notificar has already applied to the interface by sending the last saved values to
// the provider again.
void AparenciaScreen::cancelar() {
  if (cfg_) cfg_->aplicarAparenciaCompleta(salvo_);
  trabalho_ = salvo_;
  sincronizarControles();
  // Last on purpose: the return action may take this screen away, so the values and controls are
  // put back before it runs.
  if (onVoltar_) onVoltar_();
}
