#pragma once

#include <QString>

#include <optional>

#include "models/venda_model.h"

class PDVProvider;
class ProdutoRepository;

// What to do with a non-empty cart before a held sale replaces it.
enum class EscolhaCarrinhoAtual { cancelar, substituir, suspenderETrocar };

// Brings a held sale into the counter's cart after the answer about the cart in progress.
// "suspenderETrocar" never goes on unless the current cart was stored first. False with the
// reason in `erro` (empty when the cart state keeps it, or nothing happened).
bool retomarVendaSuspensa(PDVProvider& pdv, const VendaModel& venda, const ProdutoRepository& produtos,
                          const std::optional<QString>& caixaId, EscolhaCarrinhoAtual escolha, QString* erro = nullptr);
