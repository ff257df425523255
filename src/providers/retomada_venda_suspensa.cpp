/*
 * Puts a held sale into the counter's cart once the user has decided what happens to the current
 * one. Cancelling changes nothing, replacing goes straight to the recovery, and suspending first
 * stores a non-empty cart.
 */
#include "providers/retomada_venda_suspensa.h"

#include "providers/pdv_provider.h"

bool retomarVendaSuspensa(PDVProvider& pdv, const VendaModel& venda, const ProdutoRepository& produtos,
                          const std::optional<QString>& caixaId, EscolhaCarrinhoAtual escolha, QString* erro) {
  if (escolha == EscolhaCarrinhoAtual::cancelar) return false;
  // An empty cart has nothing to store, so this choice then needs no open cash register here.
  if (escolha == EscolhaCarrinhoAtual::suspenderETrocar && !pdv.cart().isEmpty()) {
    // the cart in progress must be stored before anything replaces it
    if (!caixaId) {
      if (erro) *erro = QStringLiteral("Abra o caixa para colocar a venda atual em espera.");
      return false;
    }
    if (!pdv.suspenderVendaAtual(*caixaId, std::nullopt, std::nullopt, std::nullopt)) {
      if (erro)
        *erro = pdv.mensagemErro().value_or(QStringLiteral("Não foi possível colocar a venda atual em espera."));
      return false;
    }
  }
  const bool ok = pdv.recuperarVendaSuspensa(venda, produtos, caixaId);
  if (!ok && erro) *erro = pdv.mensagemErro().value_or(QString());
  return ok;
}
