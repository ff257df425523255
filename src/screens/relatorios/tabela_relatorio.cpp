/*
 * Paints the reports table by hand on one widget and wraps it in a card that owns the keyboard
 * focus. Rows arrive through setLinhas, which fixes the widget's height; column widths are worked
 * out afresh from the texts by faixas whenever painting or a tooltip needs them. Measuring and
 * painting share the same font helpers and paddings, so a change to one side has to be made on the
 * other. The table only reports a click and shows the selection it is given, while the card passes
 * keys to the aoTeclar callback, so the owner decides what a click or key does.
 */
#include "screens/relatorios/tabela_relatorio.h"

#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"

namespace {

struct CoresBadge {
  QColor texto, fundo, borda;
};

// A custom badge reuses its background as the border, so no separate outline shows. Neutral falls
// out of the switch to the grey set at the end.
CoresBadge coresBadge(const CelulaRelatorio& c) {
  switch (c.badge) {
    case BadgeRelatorio::personalizado:
      return {c.badgeTexto, c.badgeFundo, c.badgeFundo};
    case BadgeRelatorio::success:
      return {QColor(0x16, 0xA3, 0x4A), QColor(0xF0, 0xFD, 0xF4), QColor(0xBB, 0xF7, 0xD0)};
    case BadgeRelatorio::danger:
      return {QColor(0xDC, 0x26, 0x26), QColor(0xFE, 0xF2, 0xF2), QColor(0xFE, 0xCA, 0xCA)};
    case BadgeRelatorio::warning:
      return {QColor(0xD9, 0x77, 0x06), QColor(0xFF, 0xFB, 0xEB), QColor(0xFD, 0xE6, 0x8A)};
    case BadgeRelatorio::info:
      return {AppColors::primary(), AppColors::primaryLight(), AppColors::primaryBorder()};
    case BadgeRelatorio::neutral:
    case BadgeRelatorio::nenhum:
      break;
  }
  return {QColor(0x64, 0x74, 0x8B), QColor(0xF8, 0xFA, 0xFC), QColor(0xE2, 0xE8, 0xF0)};
}

// Serves the captions and the badges, in both the width calculation and the painting.
QFont fonteTitulo(QFont f) {
  f.setPixelSize(11);
  f.setBold(true);
  return f;
}

// The weight is passed in because bolder text is wider, so a cell has to be measured with the
// weight it is painted with.
QFont fonteCelula(QFont f, int peso) {
  f.setPixelSize(13);
  f.setWeight(static_cast<QFont::Weight>(peso));
  return f;
}

QFont fonteSubtexto(QFont f) {
  f.setPixelSize(11);
  return f;
}

}  // namespace

TabelaRelatorio::TabelaRelatorio(QList<ColunaRelatorio> colunas, QWidget* parent)
    : QWidget(parent), colunas_(std::move(colunas)) {
  // Without tracking, move events come only while a button is held, and the row under the pointer
  // would not light up.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

// The hovered index belonged to the old rows, so it is dropped. The selected index is kept, and
// the owner has to set it again if the rows moved.
void TabelaRelatorio::setLinhas(QList<QList<CelulaRelatorio>> linhas) {
  linhas_ = std::move(linhas);
  sobre_ = -1;
  updateGeometry();
  setFixedHeight(sizeHint().height());
  update();
}

// The index is not checked against the rows: -1, or one past the end, simply highlights nothing.
void TabelaRelatorio::setSelecionada(int indice) {
  if (selecionada_ == indice) return;
  selecionada_ = indice;
  update();
}

// The column is checked against the row's own length, since a row may hold fewer cells than there
// are columns.
QString TabelaRelatorio::textoCelula(int linha, int coluna) const {
  if (linha < 0 || linha >= linhas_.size() || coluna < 0 || coluna >= linhas_[linha].size()) return {};
  return linhas_[linha][coluna].texto;
}

QStringList TabelaRelatorio::titulos() const {
  QStringList t;
  for (const auto& c : colunas_) t << c.titulo;
  return t;
}

QSize TabelaRelatorio::sizeHint() const {
  // The caption band and each row are followed by a 1 px separator, hence the two additions of
  // one. retanguloLinha and linhaEm rely on the same arithmetic.
  return {600, kAlturaCabecalho + 1 + static_cast<int>(linhas_.size()) * (kAlturaLinha + 1)};
}

// The minimum keeps the full height, so only the width can be squeezed and no row is cut off.
QSize TabelaRelatorio::minimumSizeHint() const { return {300, sizeHint().height()}; }

// What a column's texts ask for: its caption and each row's text, badge or second line, with the
// 4 px either side every text keeps.
int TabelaRelatorio::larguraPedida(int coluna) const {
  int quer = QFontMetrics(fonteTitulo(font())).horizontalAdvance(colunas_.at(coluna).titulo.toUpper());
  for (const auto& linha : linhas_) {
    if (coluna >= linha.size()) continue;
    const CelulaRelatorio& cel = linha.at(coluna);
    int w = 0;
    if (cel.badge != BadgeRelatorio::nenhum) {
      // A badge asks for its text plus 18 px of padding, the same figure the painting uses. A 40
      // px text gives a 58 px badge.
      w = QFontMetrics(fonteTitulo(font())).horizontalAdvance(cel.texto) + 18;
    } else {
      w = QFontMetrics(fonteCelula(font(), cel.peso)).horizontalAdvance(cel.texto);
      // An icon beside a text takes 26 px, the amount the painting shifts the text by. An icon
      // alone asks for nothing.
      if (!cel.icone.isEmpty() && !cel.texto.isEmpty()) w += 26;
      if (!cel.subtexto.isEmpty()) w = std::max(w, QFontMetrics(fonteSubtexto(font())).horizontalAdvance(cel.subtexto));
    }
    quer = std::max(quer, w);
  }
  return quer + 8;
}

// Each column as wide as its texts while the flex columns can spare it, a fixed one past its width
// too; when there is not room for all, the shortfall is shared.
QList<QRect> TabelaRelatorio::faixas(int largura) const {
  // Example: 632 px with one fixed column of 100 and flex weights 1 and 3 leaves 632 - 32 - 100 =
  // 500, shared as 125 and 375. If the texts ask for 165 and 295, and the fixed one fits, the
  // first lacks 40 and the second has 80 to spare, so they end at 165 and 335.
  const int margem = 16;
  int fixo = 0, pesos = 0;
  for (const auto& c : colunas_) {
    if (c.larguraFixa > 0)
      fixo += c.larguraFixa;
    else
      pesos += std::max(c.peso, 1);
  }
  // Clamped so that a widget narrower than its fixed columns gives flex columns zero width, not a
  // negative one.
  const int livre = std::max(0, largura - 2 * margem - fixo);
  QList<int> larguras;
  for (const auto& c : colunas_)
    larguras << (c.larguraFixa > 0 ? c.larguraFixa : (pesos > 0 ? livre * std::max(c.peso, 1) / pesos : 0));
  qint64 falta = 0, sobra = 0;
  QList<int> diferencas;
  for (int i = 0; i < colunas_.size(); ++i) {
    const int d = larguras.at(i) - larguraPedida(i);
    diferencas << d;
    if (d < 0) falta -= d;
    // Only flex columns lend space; a fixed column wider than its texts keeps its width.
    if (d > 0 && colunas_.at(i).larguraFixa <= 0) sobra += d;
  }
  if (falta > 0 && sobra > 0) {
    // No more is handed out than can be spared. With 200 px lacking and 80 spare, each short
    // column receives 80/200 of what it lacks and the lenders drop to exactly their texts.
    const qint64 dado = std::min(falta, sobra);
    for (int i = 0; i < colunas_.size(); ++i) {
      const int d = diferencas.at(i);
      if (d < 0) larguras[i] += static_cast<int>(-d * dado / falta);
      if (d > 0 && colunas_.at(i).larguraFixa <= 0) larguras[i] -= static_cast<int>(d * dado / sobra);
    }
  }
  QList<QRect> out;
  int x = margem;
  for (const int w : larguras) {
    out << QRect(x, 0, w, 0);
    x += w;
  }
  return out;
}

// Lists, column by column, the captions and cell texts that painting would elide. A cell whose
// second line alone is too wide is listed by its main text.
QStringList TabelaRelatorio::textosCortados() const {
  QStringList out;
  const QList<QRect> cols = faixas(width());
  for (int i = 0; i < colunas_.size(); ++i)
    if (larguraPedida(i) > cols.at(i).width()) {
      const QFontMetrics titulo(fonteTitulo(font()));
      if (titulo.horizontalAdvance(colunas_.at(i).titulo.toUpper()) > cols.at(i).width() - 8)
        out << colunas_.at(i).titulo;
      for (const auto& linha : linhas_)
        if (i < linha.size() && !linha.at(i).texto.isEmpty()) {
          const CelulaRelatorio& cel = linha.at(i);
          const bool badge = cel.badge != BadgeRelatorio::nenhum;
          const int w = badge ? titulo.horizontalAdvance(cel.texto) + 18
                              : QFontMetrics(fonteCelula(font(), cel.peso)).horizontalAdvance(cel.texto) +
                                    (!cel.icone.isEmpty() ? 26 : 0);
          const int sub =
              cel.subtexto.isEmpty() ? 0 : QFontMetrics(fonteSubtexto(font())).horizontalAdvance(cel.subtexto);
          // The 8 px are the 4 px kept free on either side, as in the painting.
          if (std::max(w, sub) > cols.at(i).width() - 8) out << cel.texto;
        }
    }
  return out;
}

QRect TabelaRelatorio::retanguloLinha(int linha) const {
  return {0, kAlturaCabecalho + 1 + linha * (kAlturaLinha + 1), width(), kAlturaLinha};
}

int TabelaRelatorio::linhaEm(const QPoint& p) const {
  const int y = p.y() - kAlturaCabecalho - 1;
  // Tested before dividing, because integer division rounds toward zero and a point just above the
  // first row would otherwise count as row 0.
  if (y < 0) return -1;
  // A point on a separator counts as the row above it.
  const int i = y / (kAlturaLinha + 1);
  return i < linhas_.size() ? i : -1;
}

void TabelaRelatorio::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QList<QRect> cols = faixas(width());
  // header band
  p.fillRect(QRect(0, 0, width(), kAlturaCabecalho), QColor(0xF8, 0xFA, 0xFC));
  p.setFont(fonteTitulo(font()));
  p.setPen(QColor(0x64, 0x74, 0x8B));
  for (int i = 0; i < colunas_.size(); ++i) {
    const QRect r(cols[i].x() + 4, 0, cols[i].width() - 8, kAlturaCabecalho);
    p.drawText(r, static_cast<int>(colunas_[i].alinhamento | Qt::AlignVCenter),
               p.fontMetrics().elidedText(colunas_[i].titulo.toUpper(), Qt::ElideRight, r.width()));
  }
  p.fillRect(QRect(0, kAlturaCabecalho, width(), 1), QColor(0xE2, 0xE8, 0xF0));

  const QColor azul(0x02, 0x84, 0xC7);
  for (int l = 0; l < linhas_.size(); ++l) {
    const QRect linha = retanguloLinha(l);
    if (!linha.intersects(rect())) continue;
    QColor fundo = Qt::white, barra = Qt::transparent;
    // The first cell carries the background of the whole row. Selection overrides it, and so does
    // hover, with selection winning over both.
    if (!linhas_[l].isEmpty() && linhas_[l][0].fundoLinha.isValid()) fundo = linhas_[l][0].fundoLinha;
    if (l == selecionada_) {
      fundo = AppColors::primaryLight();
      barra = azul;
    } else if (l == sobre_) {
      fundo = QColor(0xF8, 0xFA, 0xFC);
      barra = QColor(0x93, 0xC5, 0xFD);
    }
    p.fillRect(linha, fundo);
    if (barra.alpha() > 0) p.fillRect(QRect(linha.x(), linha.y(), 4, linha.height()), barra);
    const auto& celulas = linhas_[l];
    for (int c = 0; c < colunas_.size() && c < celulas.size(); ++c) {
      const CelulaRelatorio& cel = celulas[c];
      QRect r(cols[c].x() + 4, linha.y(), cols[c].width() - 8, linha.height());
      const QFont f = fonteCelula(font(), cel.peso);
      p.setFont(f);
      if (!cel.icone.isEmpty() && cel.badge == BadgeRelatorio::nenhum) {
        const QString g = MaterialIcons::glyph(cel.icone);
        if (!g.isEmpty()) {
          p.setFont(MaterialIcons::font(18));
          // With no text the icon is grey and centred over the cell; beside a text it is green and
          // held to 22 px on the left.
          p.setPen(cel.texto.isEmpty() ? QColor(0x64, 0x74, 0x8B) : QColor(0x16, 0xA3, 0x4A));
          QRect ri = cel.texto.isEmpty() ? r : QRect(r.x(), r.y(), 22, r.height());
          p.drawText(ri, static_cast<int>((cel.texto.isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter),
                     g);
          // The icon font must be replaced before the text is drawn, or the text would come out in
          // it.
          p.setFont(f);
          if (!cel.texto.isEmpty()) r.adjust(26, 0, 0, 0);
        }
      }
      if (cel.badge != BadgeRelatorio::nenhum) {
        p.setFont(fonteTitulo(font()));
        const int w = std::min(r.width(), p.fontMetrics().horizontalAdvance(cel.texto) + 18);
        const int h = 22;
        int x = r.x();
        if (colunas_[c].alinhamento & Qt::AlignHCenter) x = r.x() + (r.width() - w) / 2;
        if (colunas_[c].alinhamento & Qt::AlignRight) x = r.right() - w;
        const QRectF b(x, r.y() + (r.height() - h) / 2.0, w, h);
        const CoresBadge cb = coresBadge(cel);
        QPainterPath path;
        path.addRoundedRect(b, 6, 6);
        p.fillPath(path, cb.fundo);
        p.setPen(cb.borda);
        p.drawPath(path);
        p.setPen(cb.texto);
        // The limit is 8 px below the badge's width, still 10 above a text that fits: 40 px of
        // text, badge 58, limit 50. Only a badge narrowed by its column loses letters.
        p.drawText(b, Qt::AlignCenter, p.fontMetrics().elidedText(cel.texto, Qt::ElideRight, w - 8));
        continue;
      }
      p.setPen(cel.cor);
      // The cell splits in two halves when it has a second line or a bar. The second line wins if
      // both are set, and a negative bar means none, while 0 still draws the empty track.
      if (!cel.subtexto.isEmpty() || cel.barra >= 0) {
        const QRect alto(r.x(), r.y() + 4, r.width(), r.height() / 2 - 2);
        p.drawText(alto, static_cast<int>(colunas_[c].alinhamento | Qt::AlignBottom),
                   p.fontMetrics().elidedText(cel.texto, Qt::ElideRight, r.width()));
        const QRect baixo(r.x(), r.y() + r.height() / 2 + 3, r.width(), r.height() / 2 - 6);
        if (!cel.subtexto.isEmpty()) {
          p.setFont(fonteSubtexto(font()));
          p.setPen(QColor(0x64, 0x74, 0x8B));
          p.drawText(baixo, static_cast<int>(colunas_[c].alinhamento | Qt::AlignTop),
                     p.fontMetrics().elidedText(cel.subtexto, Qt::ElideRight, r.width()));
        } else {
          const QRectF fundoBarra(baixo.x(), baixo.y() + 2, baixo.width(), 4);
          p.fillRect(fundoBarra, QColor(0xE2, 0xE8, 0xF0));
          // The bar is a fraction: 0.25 on a 200 px track fills 50 px, and anything above 1 fills
          // it all.
          p.fillRect(QRectF(fundoBarra.x(), fundoBarra.y(), fundoBarra.width() * std::clamp(cel.barra, 0.0, 1.0), 4),
                     cel.cor);
        }
        continue;
      }
      p.drawText(r, static_cast<int>(colunas_[c].alinhamento | Qt::AlignVCenter),
                 p.fontMetrics().elidedText(cel.texto, Qt::ElideRight, r.width()));
    }
    // QRect's bottom is its last pixel inside, so one more lands on the separator pixel left
    // between rows.
    p.fillRect(QRect(0, linha.bottom() + 1, width(), 1), QColor(0xF1, 0xF5, 0xF9));
  }
}

void TabelaRelatorio::mouseMoveEvent(QMouseEvent* event) {
  const int l = linhaEm(event->position().toPoint());
  // Repaints only when the pointer changes row, not on every pixel moved.
  if (l != sobre_) {
    sobre_ = l;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void TabelaRelatorio::mousePressEvent(QMouseEvent* event) {
  const int l = linhaEm(event->position().toPoint());
  // Only a left click on a row is consumed; other presses go on to the base class. The selection
  // is not touched here, so it changes only if the receiver calls setSelecionada.
  if (event->button() == Qt::LeftButton && l >= 0) {
    emit linhaClicada(l);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TabelaRelatorio::leaveEvent(QEvent* event) {
  sobre_ = -1;
  update();
  QWidget::leaveEvent(event);
}

// Tooltips depend on the cell under the pointer, so they are answered here and the widget's own
// tooltip is not used.
bool TabelaRelatorio::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(event);
    const int l = linhaEm(he->pos());
    if (l >= 0) {
      const QList<QRect> cols = faixas(width());
      // Each column includes its left edge and excludes its right one, so a point between
      // neighbours matches just one.
      for (int c = 0; c < cols.size() && c < linhas_[l].size(); ++c)
        if (he->pos().x() >= cols[c].x() && he->pos().x() < cols[c].x() + cols[c].width()) {
          const CelulaRelatorio& cel = linhas_[l][c];
          // a text cut to its column reads whole under the pointer
          const QString dica = !cel.dica.isEmpty()                                            ? cel.dica
                               : textosCortados().contains(cel.texto) && !cel.texto.isEmpty() ? cel.texto
                                                                                              : QString();
          // Leaving the loop reaches the code that hides the tip, so one from a previous cell does
          // not linger.
          if (dica.isEmpty()) break;
          QToolTip::showText(he->globalPos(), dica, this);
          return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

CartaoTabelaRelatorio::CartaoTabelaRelatorio(QWidget* parent) : QFrame(parent) {
  // The style rules in marcar select by this name, which keeps the border off the child widgets.
  setObjectName(QStringLiteral("relatorioTabelaCard"));
  setFocusPolicy(Qt::StrongFocus);
  // its keys walk the rows the table paints: a list to the kit
  setProperty(AppKeyboardNavigation::kListaDoTecladoProperty, true);
  auto* v = new QVBoxLayout(this);
  // Leaves 1 px around the content so that it does not cover the card's border.
  v->setContentsMargins(1, 1, 1, 1);
  v->setSpacing(0);
  marcar(false);
}

// Deleting later lets the old content finish a signal that led to its own replacement. Do not pass
// the widget already held, as it would be scheduled for deletion; null just empties the card.
void CartaoTabelaRelatorio::setConteudo(QWidget* conteudo) {
  if (conteudo_) conteudo_->deleteLater();
  conteudo_ = conteudo;
  if (conteudo_) layout()->addWidget(conteudo_);
}

void CartaoTabelaRelatorio::marcar(bool foco) {
  setStyleSheet(foco ? QStringLiteral("#relatorioTabelaCard{background:#FFFFFF;border:1.5px solid #0284C7;"
                                      "border-radius:12px;}")
                     : QStringLiteral("#relatorioTabelaCard{background:#FFFFFF;border:1px solid #E2E8F0;"
                                      "border-radius:12px;}"));
  // A new shadow for each change does not pile up, because setGraphicsEffect deletes the effect it
  // replaces.
  auto* sombra = new QGraphicsDropShadowEffect(this);
  sombra->setBlurRadius(foco ? 8 : 6);
  sombra->setOffset(0, 2);
  sombra->setColor(foco ? QColor(0x02, 0x84, 0xC7, 20) : QColor(0, 0, 0, 5));
  setGraphicsEffect(sombra);
}

void CartaoTabelaRelatorio::keyPressEvent(QKeyEvent* event) {
  // Repeats from a held key skip the callback, so one press acts once. They go to the base class,
  // as does a key the callback turns down by returning false.
  if (!event->isAutoRepeat() && aoTeclar && aoTeclar(event)) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void CartaoTabelaRelatorio::focusInEvent(QFocusEvent* event) {
  marcar(true);
  QFrame::focusInEvent(event);
}

void CartaoTabelaRelatorio::focusOutEvent(QFocusEvent* event) {
  marcar(false);
  QFrame::focusOutEvent(event);
}
