#include "screens/ajuda/ajuda_kit.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"

QLabel* ajTexto(const QString& t, const QString& estilo, QWidget* parent, bool quebra) {
  auto* l = new QLabel(t, parent);
  l->setStyleSheet(estilo);
  l->setWordWrap(quebra);
  return l;
}

QLabel* ajIcone(const QString& glyph, int px, const QColor& cor, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(glyph), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(cor.name()));
  return l;
}

QFrame* ajCartao(QWidget* parent, const QString& nome, const QString& fundo, const QString& borda) {
  auto* f = new QFrame(parent);
  f->setObjectName(nome);
  f->setStyleSheet(
      QStringLiteral("QFrame#%1 { background:%2; border:1px solid %3; border-radius:12px; }").arg(nome, fundo, borda));
  return f;
}

void ajLimpar(QVBoxLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* sub = item->layout()) delete sub;
    delete item;
  }
}

QWidget* ajCabecalho(QWidget* parent, const QString& dicaVoltar, const std::function<void()>& voltar,
                     const QString& glyph, const QString& migalha, const QString& titulo, const QString& subtitulo) {
  auto* barra = new QFrame(parent);
  barra->setObjectName(QStringLiteral("ajudaCabecalho"));
  barra->setStyleSheet(
      QStringLiteral("QFrame#ajudaCabecalho { background:#FFFFFF; border-bottom:1px solid #E2E8F0; }"));
  auto* h = new QHBoxLayout(barra);
  h->setContentsMargins(16, 10, 16, 10);
  auto* volta = new QToolButton(barra);
  volta->setObjectName(QStringLiteral("ajudaVoltar"));
  volta->setText(MaterialIcons::glyph(QStringLiteral("arrow_back")));
  volta->setFont(MaterialIcons::font(22));
  volta->setToolTip(dicaVoltar);
  volta->setCursor(Qt::PointingHandCursor);
  volta->setStyleSheet(QStringLiteral("QToolButton { border:none; color:#334155; }"));
  QObject::connect(volta, &QToolButton::clicked, barra, [voltar] {
    if (voltar) voltar();
  });
  h->addWidget(volta);
  if (!glyph.isEmpty()) {
    auto* tile = ajIcone(glyph, 22, kAjPrimaria, barra);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("color:%1; background:#DBEAFE; border-radius:10px;").arg(kAjPrimaria.name()));
    h->addWidget(tile);
  }
  auto* v = new QVBoxLayout;
  v->setSpacing(1);
  if (!migalha.isEmpty())
    v->addWidget(rico(ajTexto(QStringLiteral("Central de Ajuda  ›  <span style='color:%1'>%2</span>")
                                  .arg(kAjPrimaria.name(), migalha.toHtmlEscaped()),
                              QStringLiteral("font-size:11px; color:#64748B;"), barra)));
  auto* t = ajTexto(QString(), QStringLiteral("font-size:17px; font-weight:bold; color:#0F172A;"), barra);
  t->setObjectName(QStringLiteral("ajudaTitulo"));
  t->setText(t->fontMetrics().elidedText(titulo, Qt::ElideRight, 900));
  v->addWidget(t);
  if (!subtitulo.isEmpty()) v->addWidget(ajTexto(subtitulo, QStringLiteral("font-size:12px; color:#64748B;"), barra));
  h->addLayout(v, 1);
  return barra;
}

QScrollArea* ajRolagem(QWidget* parent, QWidget** corpo, QVBoxLayout** layout) {
  auto* r = new QScrollArea(parent);
  r->setWidgetResizable(true);
  r->setFrameShape(QFrame::NoFrame);
  *corpo = new QWidget(r);
  (*corpo)->setObjectName(QStringLiteral("ajudaCorpo"));
  (*corpo)->setStyleSheet(QStringLiteral("QWidget#ajudaCorpo { background:#F8FAFC; }"));
  *layout = new QVBoxLayout(*corpo);
  (*layout)->setContentsMargins(24, 18, 24, 18);
  (*layout)->setSpacing(14);
  r->setWidget(*corpo);
  return r;
}
