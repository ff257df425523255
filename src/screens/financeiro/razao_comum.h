#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "providers/app_state_registry.h"
#include "screens/main_layout/main_layout.h"

// What the ledger screens share: the registry of the main layout they are shown in, the
// colours that carry a meaning, and the small labelled boxes they draw.
namespace RazaoUi {

inline const QColor kVerde{0x16, 0xA3, 0x4A};
inline const QColor kVermelho{0xDC, 0x26, 0x26};
inline const QColor kAzul{0x02, 0x84, 0xC7};
inline const QColor kAmbar{0xD9, 0x77, 0x06};
inline const QColor kPrimaria{0x25, 0x63, 0xEB};
inline const QColor kCinza{0x94, 0xA3, 0xB8};
inline const QColor kTexto{0x0F, 0x17, 0x2A};

inline AppStateRegistry* registro(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (auto* layout = qobject_cast<MainLayout*>(p)) return layout->registry();
  return nullptr;
}

inline QLabel* rotulo(const QString& texto, const QString& css = {}, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  if (!css.isEmpty()) l->setStyleSheet(css);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

inline QString cor(const QColor& c) { return c.name(QColor::HexRgb); }

// A white card with a light border; its layout is the returned frame's.
inline QFrame* caixa(const QString& nome, QVBoxLayout** layout) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(QStringLiteral("#%1{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}").arg(nome));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(6);
  if (layout) *layout = v;
  return f;
}

// A figure card: caption over the value in its colour.
inline QFrame* cartao(const QString& nome, const QString& titulo, const QString& valor, const QColor& corValor,
                      const QString& legenda = {}) {
  QVBoxLayout* v = nullptr;
  QFrame* f = caixa(nome, &v);
  v->addWidget(rotulo(titulo, QStringLiteral("color:#64748B;font-size:11px;font-weight:600;border:none;")));
  v->addWidget(rotulo(valor, QStringLiteral("color:%1;font-size:18px;font-weight:700;border:none;").arg(cor(corValor)),
                      nome + QStringLiteral("Valor")));
  if (!legenda.isEmpty())
    v->addWidget(rotulo(legenda, QStringLiteral("color:#94A3B8;font-size:11px;border:none;")));
  return f;
}

inline void limpar(QLayout* l) {
  if (!l) return;
  while (QLayoutItem* it = l->takeAt(0)) {
    if (QWidget* w = it->widget()) w->deleteLater();
    if (QLayout* sub = it->layout()) limpar(sub);
    delete it;
  }
}

}  // namespace RazaoUi
