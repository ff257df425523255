#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/app_exception.h"

struct EmpresaModel;
struct NaturezaOperacaoModel;
struct ProdutoModel;

// How one item's classification was reached; its text goes to the console.
struct FiscalTaxTrace {
  std::optional<QString> codigoProduto;
  QString descricaoProduto;
  QString ncm;  // 8 digits
  QString ufEmitente;
  QString ufDestino;
  QString tipoOperacao;  // "INTERNA" or "INTERESTADUAL"
  QString cfop;
  QString icms;
  QString pis;
  QString cofins;

  QString toString() const;
};

// The fiscal classification of one item. Rates in percent, as registered on the product.
struct FiscalTaxResolutionOutput {
  QString cfop;
  QString origem;
  QString csosnCst;
  double aliquotaIcms = 0;
  QString cstPis;
  double aliquotaPis = 0;
  QString cstCofins;
  double aliquotaCofins = 0;
  FiscalTaxTrace trace;
};

// An item (or the company) whose registration does not allow the document. The message is the
// operator's text; `produtoId` is absent when the fault is the company's.
class FiscalTaxException : public AppException {
 public:
  FiscalTaxException(const QString& mensagem, std::optional<QString> produtoId)
      : AppException(mensagem, QStringLiteral("TRIBUTACAO")), produtoId_(std::move(produtoId)) {}
  const std::optional<QString>& produtoId() const { return produtoId_; }
  QString toString() const { return mensagem(); }

 private:
  std::optional<QString> produtoId_;
};

// Classifies a sale item from the product's fiscal registration, the company's tax regime
// (CRT) and state, the nature of operation and the recipient's state. Stateless; no money.
class FiscalTaxEngine {
 public:
  static FiscalTaxEngine& instance();

  // Throws FiscalTaxException at the first check that fails.
  FiscalTaxResolutionOutput resolverTributacaoItem(const EmpresaModel& empresa, bool isNfce,
                                                   const NaturezaOperacaoModel& natureza, const ProdutoModel& produto,
                                                   const std::optional<QString>& ufDestino) const;

  // The codes accepted per regime, in the order the messages list them.
  static const QStringList& csosnValidos();  // CRT 1 and 2
  static const QStringList& cstValidos();    // CRT 3
  // A product's ICMS code the shop of regime `crt` can issue with: a CSOSN in the Simples
  // Nacional (CRT 1, 2 and 4), a CST in the normal regime (3); either for an unknown regime.
  static bool icmsValidoNoRegime(const QString& crt, const QString& codigo);
  // A default output CFOP of the shop's own sales: an operation inside its state (5xxx). A
  // supplier's interstate 6xxx is the supplier's sale, not one the shop makes.
  static bool cfopDeVendaDaLoja(const QString& cfop);

 private:
  FiscalTaxEngine() = default;
};
