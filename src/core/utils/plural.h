#pragma once

#include <QString>

// Counted words agree with their number: one helper, so that no screen writes "1 vendas"
// or "registro(s)". Zero and more than one take the plural, as Portuguese does.
namespace Plural {

// The singular for exactly one (or minus one), the plural otherwise.
inline const QString& palavra(qint64 n, const QString& singular, const QString& plural) {
  return n == 1 || n == -1 ? singular : plural;
}

// A measured quantity's word: the singular only for exactly one ("1 unidade", "1,5 unidades").
inline const QString& daQuantidade(double q, const QString& singular, const QString& plural) {
  return q == 1.0 || q == -1.0 ? singular : plural;
}

// "1 venda", "2 vendas", "1.234 vendas" (Brazilian thousands grouping).
QString contagem(qint64 n, const QString& singular, const QString& plural);

}  // namespace Plural
