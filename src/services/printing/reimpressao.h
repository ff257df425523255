#pragma once

#include <QString>

#include <memory>

#include "services/auth/guarda_de_acesso.h"

class Database;

// Where a document is printed again from, which decides the right it asks: the counter's held
// sales (the sale's statement), the sales history (a sale's receipt and its on-account copy),
// the fiscal documents (the DANFE or DANFCE). The print that ends a sale or an emission
// belongs to that action and asks nothing here.
enum class Reimpressao { balcao, venda, danfe };

namespace Reimpressoes {

GuardaDeAcesso::Pedido pedido(Reimpressao de);
// Throws the guard's refusal (AppException "ACESSO_NEGADO", naming the code). Reads the
// database: call it off the UI thread.
void exigir(Reimpressao de, std::shared_ptr<Database> database = {});

}  // namespace Reimpressoes
