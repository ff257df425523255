/*
 * Builds the small styled widgets of the synchronisation screen and the helpers that redraw them
 * cheaply. The factory functions return widgets without a parent, so the caller has to place them
 * in a layout or delete them. For a redraw the helpers fit together in this order:
 * trocouChaveSinc() tells whether the content changed, esvaziarSinc() empties the layout, new
 * widgets go in, and mostrarSinc() shows them. The last three setters compare before they write,
 * which spares a needless layout or style pass.
 */
#include "screens/configuracoes/sincronizacao/sincronizacao_pecas.h"

#include <QHash>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icon_pixmap.h"
#include "core/icons/material_icons.h"

namespace SincronizacaoPecas {

using SincronizacaoModelo::Tom;

QColor corSinc(Tom tom) {
  switch (tom) {
    case Tom::verde:
      return QColor(0x16, 0xA3, 0x4A);
    case Tom::amarelo:
      return QColor(0xCA, 0x8A, 0x04);
    case Tom::laranja:
      return QColor(0xEA, 0x58, 0x0C);
    case Tom::vermelho:
      return QColor(0xDC, 0x26, 0x26);
    case Tom::neutro:
      return QColor(0x64, 0x74, 0x8B);
    case Tom::primaria:
      return AppColors::primary();
    case Tom::ambar:
      return QColor(0xD9, 0x77, 0x06);
    case Tom::azul:
      return QColor(0x25, 0x63, 0xEB);
    case Tom::celeste:
      return QColor(0x0E, 0xA5, 0xE9);
    case Tom::cinza:
      return QColor(0x94, 0xA3, 0xB8);
  }
  // Reached only by a value outside the enum; it gets the same grey as neutro.
  return QColor(0x64, 0x74, 0x8B);
}

// The alpha runs from 0 to 255: (0x16, 0xA3, 0x4A) with alpha 30 gives "rgba(22,163,74,30)", about
// 12% opaque.
QString rgbaSinc(const QColor& c, int alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* rotuloSinc(const QString& texto, const QString& estilo, const QString& nome) {
  auto* l = new QLabel(texto);
  // Plain text keeps a "<" in the data from being read as markup.
  l->setTextFormat(Qt::PlainText);
  // labels sit on white cards inside a tinted page: no inherited fill
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

RotuloCortado::RotuloCortado(const QString& texto, QWidget* parent) : QLabel(texto, parent) {
  setTextFormat(Qt::PlainText);
  // Ignored lets the layout make the label narrower than its text; with the zero minimum width
  // below, a long text cannot widen the card.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize RotuloCortado::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void RotuloCortado::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = contentsRect();
  p.setPen(palette().color(foregroundRole()));
  // Only the painting is cut: text() still returns the whole string, and a resize elides it
  // afresh.
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

QLabel* iconeSinc(const QString& nome, const QColor& c, int tamanho) {
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(c.name()));
  // The label's text is just a glyph, so the icon's name is kept as a property by which it can be
  // recognised.
  l->setProperty("icone", nome);
  return l;
}

QIcon iconeImagemSinc(const QString& nome, const QColor& c, int tamanho) {
  // the same few icons are asked for at every redraw: each painted once
  // (kept for the process: no pixmap outlives the application at exit)
  static auto* feitos = new QHash<QString, QIcon>;
  // The key holds all that changes the picture, alpha included: "sync", opaque #16a34a and size 18
  // give "sync|#ff16a34a|18".
  const QString chave = QStringLiteral("%1|%2|%3").arg(nome, c.name(QColor::HexArgb)).arg(tamanho);
  if (auto it = feitos->constFind(chave); it != feitos->constEnd()) return *it;
  return *feitos->insert(chave, MaterialIcons::glyphIcon(nome, c, tamanho, tamanho, 2));
}

QFrame* cartaoSinc(const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  // The rule is bound to the object name because QLabel is a QFrame too: a plain QFrame rule would
  // draw the border around the labels inside. `nome` must therefore not be empty.
  f->setStyleSheet(
      QStringLiteral("QFrame#%1{background:white;border:1px solid #E2E8F0;border-radius:12px;}").arg(nome));
  return f;
}

QString estiloEtiquetaSinc(const QColor& c) {
  return QStringLiteral(
             "background:transparent;color:%1;background:%2;border-radius:9px;padding:2px 8px;"
             "font-size:11px;font-weight:600;")
      .arg(c.name(), rgbaSinc(c, 30));
}

QLabel* etiquetaSinc(const QString& texto, const QColor& c, const QString& nome) {
  auto* l = rotuloSinc(texto, {}, nome);
  // Replaces the style set by rotuloSinc(); in the tag's own style the second background wins over
  // the transparent one.
  l->setStyleSheet(estiloEtiquetaSinc(c));
  return l;
}

QFrame* separadorSinc() {
  auto* s = new QFrame;
  s->setFixedHeight(1);
  s->setStyleSheet(QStringLiteral("background:#F1F5F9;border:none;"));
  return s;
}

QWidget* blocoCentralSinc(const QString& nomeIcone, const QColor& corIcone, const QString& titulo,
                          const QColor& corTitulo, const QString& texto, const QString& nome) {
  auto* w = new QWidget;
  w->setObjectName(nome);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(16, 32, 16, 32);
  l->setSpacing(8);
  l->addWidget(iconeSinc(nomeIcone, corIcone, 48), 0, Qt::AlignHCenter);
  auto* t = rotuloSinc(titulo, QStringLiteral("font-weight:700;font-size:15px;color:%1;").arg(corTitulo.name()),
                       QStringLiteral("blocoTitulo"));
  t->setAlignment(Qt::AlignCenter);
  t->setWordWrap(true);
  l->addWidget(t);
  if (!texto.isEmpty()) {
    auto* x = rotuloSinc(texto, QStringLiteral("color:#64748B;font-size:12px;"), QStringLiteral("blocoTexto"));
    x->setAlignment(Qt::AlignCenter);
    x->setWordWrap(true);
    l->addWidget(x);
  }
  return w;
}

void mostrarSinc(QWidget* w) {
  QLayout* lay = w ? w->layout() : nullptr;
  if (!lay) return;
  // A child that was already shown or hidden explicitly is skipped, so one hidden on purpose stays
  // hidden.
  for (int i = 0; i < lay->count(); ++i)
    if (QWidget* filho = lay->itemAt(i)->widget(); filho && !filho->testAttribute(Qt::WA_WState_ExplicitShowHide))
      filho->setVisible(true);
}

void esvaziarSinc(QWidget* w) {
  QLayout* lay = w ? w->layout() : nullptr;
  if (!lay) return;
  while (QLayoutItem* item = lay->takeAt(0)) {
    if (QWidget* filho = item->widget()) {
      // Hidden at once so it does not linger over the new content; deleted later because the
      // redraw may come from a signal of this very widget.
      filho->hide();
      filho->deleteLater();
    } else if (QLayout* sub = item->layout()) {
      // a nested layout's widgets are children of `w`: they go with the next clear of theirs
      while (QLayoutItem* s = sub->takeAt(0)) {
        if (QWidget* f = s->widget()) {
          f->hide();
          f->deleteLater();
        }
        delete s;
      }
    }
    // takeAt() hands the item over to the caller, and deleting it does not delete its widget.
    delete item;
  }
}

bool trocouChaveSinc(QString& guardada, const QStringList& partes) {
  // The separator keeps the parts apart: {"a","bc"} and {"ab","c"} give different keys.
  QString chave = partes.join(QChar(0x1F));
  // A null `guardada` means never drawn. Qt compares null and empty strings as equal, hence the
  // extra test: an empty list returns true the first time and false the second.
  if (chave == guardada && !guardada.isNull()) return false;
  guardada = std::move(chave);
  if (guardada.isNull()) guardada = QStringLiteral("");  // drawn once, even with nothing to show
  return true;
}

void mostrarSeSinc(QWidget* w, bool visivel) {
  if (!w) return;
  // isHidden() is the widget's own state; isVisible() would also be false whenever a parent is
  // hidden.
  if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden() != visivel) return;
  w->setVisible(visivel);
}

void textoSinc(QLabel* l, const QString& texto) {
  if (l && l->text() != texto) l->setText(texto);
}

void estiloSinc(QWidget* w, const QString& estilo) {
  if (w && w->styleSheet() != estilo) w->setStyleSheet(estilo);
}

}  // namespace SincronizacaoPecas
