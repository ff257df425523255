#pragma once

#include <QList>
#include <QVariantMap>

// The natures of operation every database starts with: the common retail operations with
// their official CFOPs. Each entry is a row of `naturezas_operacao` without `criado_em`.
struct BrasilNaturezasOficiais {
  static const QList<QVariantMap>& itens();
};
