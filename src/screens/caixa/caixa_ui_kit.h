/*
 * Builds ready-styled labels, frames and rows for cash dialogs, with the look written into each
 * widget's own style sheet. Every helper returns a new widget owned by the parent passed in; with
 * no parent, the caller owns it until a layout or another widget adopts it. The colour constants
 * serve as arguments and defaults, and the helpers keep no state between calls.
 */
#pragma once

// Small building blocks shared by the cash screen and the counter's cash dialogs.
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"

namespace CaixaUi {

// Being inline, these colours are one object each however many sources include the header. They
// are built at program start, so another file's static initialiser must not count on them being
// ready.
inline const QColor kCxVerde(0x16, 0xA3, 0x4A);
inline const QColor kCxVermelho(0xDC, 0x26, 0x26);
inline const QColor kCxLaranja(0xEA, 0x58, 0x0C);
inline const QColor kCxAmbar(0xD9, 0x77, 0x06);
inline const QColor kCxCinza(0x64, 0x74, 0x8B);
inline const QColor kCxTexto(0x0F, 0x17, 0x2A);
inline const QColor kCxBorda(0xE2, 0xE8, 0xF0);

inline QLabel* texto(const QString& t, int px = 13, bool negrito = false, const QColor& cor = kCxTexto,
                     QWidget* parent = nullptr) {
  auto* l = new QLabel(t, parent);
  // The third marker takes either the whole weight rule or an empty string, so normal text simply
  // has no font-weight entry.
  l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3background:transparent;")
                       .arg(cor.name())
                       .arg(px)
                       .arg(negrito ? QStringLiteral("font-weight:700;") : QString()));
  return l;
}

inline QLabel* icone(const QString& nome, int px, const QColor& cor, QWidget* parent = nullptr) {
  // The icon font is made ready before the glyph and font are asked for.
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

// A tinted square with an icon: the badge of dialog titles.
inline QLabel* selo(const QString& nome, const QColor& cor, int lado = 40, QWidget* parent = nullptr) {
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome), parent);
  // The glyph scales with the square: the default side of 40 gives 40 / 2 + 2 = 22.
  l->setFont(MaterialIcons::font(lado / 2 + 2));
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(lado, lado);
  QColor fundo = cor;
  // name() gives the colour without its alpha, so the tint is written out as rgba. Alpha 30 of 255
  // is about 12% opacity.
  fundo.setAlpha(30);
  l->setStyleSheet(QStringLiteral("color:%1;background:rgba(%2,%3,%4,%5);border-radius:10px;")
                       .arg(cor.name())
                       .arg(fundo.red())
                       .arg(fundo.green())
                       .arg(fundo.blue())
                       .arg(fundo.alpha()));
  return l;
}

inline QFrame* caixaBorda(const QString& fundo = QStringLiteral("#FFFFFF"),
                          const QString& borda = QStringLiteral("#E2E8F0"), QWidget* parent = nullptr) {
  auto* f = new QFrame(parent);
  // The style selects by this object name, so the border and background do not spread to labels
  // and frames placed inside. Changing the name here alone would drop the look.
  f->setObjectName(QStringLiteral("caixaBorda"));
  f->setStyleSheet(
      QStringLiteral("QFrame#caixaBorda{background:%1;border:1px solid %2;border-radius:10px;}").arg(fundo, borda));
  return f;
}

inline QFrame* divisor(QWidget* parent = nullptr) {
  auto* f = new QFrame(parent);
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("background:#E2E8F0;border:none;"));
  return f;
}

// label on the left, value on the right
inline QWidget* linhaValor(const QString& rotulo, const QString& valor, bool negrito = false,
                           const QColor& corValor = kCxTexto, QWidget* parent = nullptr) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 2, 0, 2);
  h->addWidget(texto(rotulo, negrito ? 14 : 13, negrito, negrito ? kCxTexto : kCxCinza));
  h->addStretch();
  // The value stays bold in both modes; negrito only enlarges it from 13 to 15 px and restyles the
  // label.
  auto* v = texto(valor, negrito ? 15 : 13, true, corValor);
  v->setObjectName(QStringLiteral("valor"));
  h->addWidget(v);
  return w;
}

// A chip: coloured text on a light tint.
inline QLabel* chip(const QString& t, const QColor& cor, QWidget* parent = nullptr) {
  auto* l = new QLabel(t, parent);
  QColor fundo = cor;
  fundo.setAlpha(28);
  l->setStyleSheet(QStringLiteral("color:%1;background:rgba(%2,%3,%4,%5);border-radius:9px;padding:2px 9px;"
                                  "font-size:11px;font-weight:700;")
                       .arg(cor.name())
                       .arg(fundo.red())
                       .arg(fundo.green())
                       .arg(fundo.blue())
                       .arg(fundo.alpha()));
  // The Maximum policy keeps a layout from stretching the chip beyond its text.
  l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return l;
}

}  // namespace CaixaUi
