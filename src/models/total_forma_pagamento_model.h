#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

// The seven groups a cash session's sales are shown and stored in, in their order.
enum class GrupoFormaCaixa { pix, credito, dinheiro, debito, vale, fiado, outras };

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
  // By type first, then by name: "Pix", credit card, cash, debit card, meal voucher, on
  // account, or any other.
  GrupoFormaCaixa grupo() const;
};

// The session's totals of one group.
qint64 totalDoGrupo(const QList<TotalFormaPagamentoModel>& totais, GrupoFormaCaixa grupo);
