#pragma once

#include <memory>
#include <optional>

#include "models/venda_model.h"
#include "services/auth/guarda_de_acesso.h"

class Database;

// What every sale asks of its seller as stored now, wherever it is closed (the counter, a table,
// a comanda): the right to finalise and, when part of it goes on the customer's account, the
// right to sell on account with a profile whose term covers the receivable's.
namespace DireitosDaVenda {

// Whether part of the sale goes on the customer's account: by the payment method's stored kind,
// as the sale's write reads it, else by its name.
bool vendeNoFiado(Database& db, const VendaModel& venda);

struct Concedidos {
  GuardaDeAcesso::Resultado venda;
  std::optional<GuardaDeAcesso::Resultado> fiado;
};

// Throws the guard's refusal; the acts stay open while the result lives.
Concedidos exigir(const std::shared_ptr<Database>& db, const VendaModel& venda);

}  // namespace DireitosDaVenda
