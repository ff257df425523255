#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// Code 128 through zint, code sets chosen by zint (set C takes digit pairs, set B the
// letters of an alphanumeric CNPJ). The bars come back in module units, without text, so
// that any painter can draw them at its own scale.
struct CodigoBarras128 {
  int modulos = 0;       // the symbol's width in modules, quiet zones excluded
  QList<QRectF> barras;  // x and width in modules; y 0, height 1

  bool valido() const { return modulos > 0 && !barras.isEmpty(); }

  // An invalid result (and a warning in the log) when zint refuses the data.
  static CodigoBarras128 gerar(const QString& dados);
};
