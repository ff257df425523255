#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

// The total of one payment method within a cash session.
struct TotalFormaPagamentoModel {
  QString nome;
  QString tipo;
  QString icone;
  QString corHex;
  qint64 totalCentavos = 0;
  int quantidadeVendas = 0;

  static TotalFormaPagamentoModel fromMap(const QVariantMap& map);
  bool isDinheiroFisico() const { return tipo.toUpper() == QStringLiteral("DINHEIRO"); }
  QString totalFormatado() const;
  // The icon glyph name; a generic one for a name the icon font does not know.
  QString iconName() const;
  QColor color() const;
};
