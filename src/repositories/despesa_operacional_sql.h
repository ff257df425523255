#pragma once

#include <QString>

// Which payables are the period's operating expenses, as the income statement and the net
// margin read them. Goods bought for resale are not: their cost reaches the result as the
// cost of the goods sold, when sold. Nor is the money a return gives back: the revenue
// already deducts the return. So a payable made by a supplier note's entry or a purchase
// order's receipt, one whose chart entry is the stock or the suppliers of goods, and a
// customer's refund stay out.
namespace DespesaOperacional {

// A condition on the payable `cp` joined (LEFT) with its chart entry `pc`: true for an
// operating expense. No bound values.
QString condicao();

// The same for the payable `cp` alone (its chart entry read by a sub-query).
QString condicaoSemJuncao();

}  // namespace DespesaOperacional
