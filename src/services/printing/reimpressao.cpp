/*
 * Maps the place a reprint starts from to the access request it needs and passes that request to
 * GuardaDeAcesso, whose refusal reaches the caller as an exception.
 */
#include "services/printing/reimpressao.h"

GuardaDeAcesso::Pedido Reimpressoes::pedido(Reimpressao de) {
  switch (de) {
    case Reimpressao::balcao:
      return {.codigo = QStringLiteral("PDV_REPRINT_RECEIPT"), .descricao = QStringLiteral("reimprimir no PDV")};
    case Reimpressao::danfe:
      return {.codigo = QStringLiteral("FISCAL_DANFE_REPRINT"),
              .descricao = QStringLiteral("reimprimir o DANFE / DANFCE")};
    // Breaking out leaves a return on every path, even for a value outside the enumerators.
    case Reimpressao::venda:
      break;
  }
  return {.codigo = QStringLiteral("SALE_REPRINT"), .descricao = QStringLiteral("reimprimir o comprovante da venda")};
}

void Reimpressoes::exigir(Reimpressao de, std::shared_ptr<Database> database) {
  GuardaDeAcesso::exigir(pedido(de), std::move(database));
}
