#pragma once

#include <QString>

#include <memory>
#include <optional>

class Database;

// The fiscal data a product made from a supplier's item starts with, the same on every road that
// makes one (the "register all" of the classification and the wizard's product form).
struct FiscalProdutoDaNota {
  std::optional<QString> ncm;   // the item's, when the official table holds it
  std::optional<QString> cest;  // the same
  QString icms;                 // the shop's code: a CSOSN in the Simples, a CST in the normal regime
  QString cfop;
  bool substituicao = false;  // the item came under tax substitution
};

namespace PreEntradaProdutoFiscal {

// The supplier sold it under tax substitution: ICMS CST 10, 30, 60 or 70, CSOSN 201, 202, 203 or
// 500, a CFOP ending in 401, 403 or 405, or a CEST.
bool veioComSubstituicao(const QString& icmsFornecedor, const QString& cfopFornecedor, const QString& cest);

// The product's codes for the shop of regime `crt`: under substitution the resale of goods whose
// tax was withheld (CSOSN 500 in the Simples, CST 60 in the normal regime, CFOP 5405); otherwise the
// product form's defaults for a new product (CSOSN 102 or CST 00, CFOP 5102). NCM and CEST are kept
// only when the official tables hold them. Database errors propagate.
FiscalProdutoDaNota paraProduto(const std::shared_ptr<Database>& database, const QString& crt,
                                const std::optional<QString>& ncm, const std::optional<QString>& cest,
                                const QString& icmsFornecedor, const QString& cfopFornecedor);

}  // namespace PreEntradaProdutoFiscal
