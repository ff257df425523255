/*
 * Decides whether a store switch can be answered at once, with a success or a refusal text, or is
 * left for the caller to carry out.
 */
#include "providers/main_layout_holder_roles.h"

#include <algorithm>

std::optional<TrocaLojaResultado> regraTrocaLoja(const QList<LojaDoUsuario>& lojas,
                                                 const std::optional<LojaDoUsuario>& atual, const QString& lojaId,
                                                 bool caixaAberto, bool vendaEmAndamento) {
  // Tested before the list, so staying in the current store succeeds even with an open cash
  // session or a sale in progress.
  if (atual && atual->id == lojaId) return TrocaLojaResultado{true, {}};
  const bool conhecida =
      std::any_of(lojas.begin(), lojas.end(), [&](const LojaDoUsuario& l) { return l.id == lojaId; });
  if (!conhecida) return TrocaLojaResultado{false, QStringLiteral("Você não tem acesso a esta loja.")};
  if (vendaEmAndamento)
    return TrocaLojaResultado{false, QStringLiteral("Finalize ou cancele a venda atual antes de trocar de loja.")};
  if (caixaAberto)
    return TrocaLojaResultado{false,
                              QStringLiteral("Há um caixa aberto nesta loja. Feche o caixa antes de trocar de loja.")};
  return std::nullopt;
}
