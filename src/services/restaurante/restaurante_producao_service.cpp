#include "services/restaurante/restaurante_producao_service.h"

#include "core/app_exception.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

QString rpRotulo(StatusProducaoItem s) {
  switch (s) {
    case StatusProducaoItem::RECEBIDO:
      return QStringLiteral("Recebido");
    case StatusProducaoItem::EM_PREPARO:
      return QStringLiteral("Em preparo");
    case StatusProducaoItem::PRONTO:
      return QStringLiteral("Pronto");
    case StatusProducaoItem::ENTREGUE:
      return QStringLiteral("Entregue");
    case StatusProducaoItem::CANCELADO:
      return QStringLiteral("Cancelado");
  }
  return QString();
}

}  // namespace

RestauranteProducaoService::RestauranteProducaoService(RestauranteRepository repositorio)
    : repositorio_(std::move(repositorio)) {}

void RestauranteProducaoService::despacharPedidoParaProducao(
    const QList<RestaurantePedidoItemModel>& itens, const RestaurantePedidoModel& pedido,
    const std::optional<RestauranteRepository::ContaDoEnvio>& conta) const {
  // an order is a sale's lines: the user as stored now is asked what the counter asks to add one
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_ADD_PRODUCT"), .descricao = QStringLiteral("lançar pedidos")},
      repositorio_.database());
  repositorio_.lancarPedido(itens, pedido, conta);
}

namespace {

// a dish already sent is a line of the sale: taken out as the counter takes one out
GuardaDeAcesso::Resultado exigirRetiradaDoItem(const std::shared_ptr<Database>& d) {
  return GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_REMOVE_ITEM"), .descricao = QStringLiteral("cancelar itens já enviados")}, d);
}

}  // namespace

bool RestauranteProducaoService::cancelarQuantidade(const QString& itemId, double quantidade, const QString& motivo,
                                                    double quantidadeMostrada) const {
  const GuardaDeAcesso::Resultado direito = exigirRetiradaDoItem(repositorio_.database());
  return repositorio_.cancelarQuantidadeItem(itemId, quantidade, motivo, quantidadeMostrada);
}

bool RestauranteProducaoService::liberarMesaSemCobranca(const QString& mesaId, const QString& motivo) const {
  // the last step of taking the lines out: asked of the user as stored now, and left in the trail
  const GuardaDeAcesso::Resultado quem = exigirRetiradaDoItem(repositorio_.database());
  return repositorio_.encerrarMesaSemItens(mesaId, motivo);
}

bool RestauranteProducaoService::liberarComandaSemCobranca(const QString& comandaId, const QString& motivo) const {
  const GuardaDeAcesso::Resultado quem = exigirRetiradaDoItem(repositorio_.database());
  return repositorio_.encerrarComandaSemItens(comandaId, motivo);
}

RestauranteComandaModel RestauranteProducaoService::abrirComandaParaReceber(
    const RestauranteRepository::ComandaAvulsa& dados) const {
  // the first step of receiving the account: asked as the closing that follows asks it
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_FINALIZE_SALE"), .descricao = QStringLiteral("receber contas")},
      repositorio_.database());
  return repositorio_.abrirComandaAvulsa(dados);
}

void RestauranteProducaoService::recusarMudado(const QString& itemId) const {
  const auto atual = repositorio_.statusItemProducao(itemId);
  if (!atual) throw AppException(QStringLiteral("Este item não existe mais. O painel foi atualizado."));
  throw AppException(QStringLiteral("Este item já está \"%1\" em outra tela; nada foi alterado. O painel foi "
                                    "atualizado.")
                         .arg(rpRotulo(*atual)));
}

void RestauranteProducaoService::avancarStatusItem(const QString& itemId, StatusProducaoItem atual) const {
  std::optional<StatusProducaoItem> proximo;
  switch (atual) {
    case StatusProducaoItem::RECEBIDO:
      proximo = StatusProducaoItem::EM_PREPARO;
      break;
    case StatusProducaoItem::EM_PREPARO:
      proximo = StatusProducaoItem::PRONTO;
      break;
    case StatusProducaoItem::PRONTO:
      proximo = StatusProducaoItem::ENTREGUE;
      break;
    case StatusProducaoItem::ENTREGUE:
    case StatusProducaoItem::CANCELADO:
      return;
  }
  // a kitchen step moves on the dish the order sent: the right that sends it
  const GuardaDeAcesso::Resultado direito = GuardaDeAcesso::exigir(
      {.codigo = QStringLiteral("PDV_ADD_PRODUCT"), .descricao = QStringLiteral("avançar os pedidos na cozinha")},
      repositorio_.database());
  if (!repositorio_.atualizarStatusItemProducao(itemId, *proximo, std::nullopt, atual)) recusarMudado(itemId);
}

void RestauranteProducaoService::cancelarItem(const QString& itemId, const std::optional<QString>& motivo,
                                              const std::optional<StatusProducaoItem>& atual) const {
  const GuardaDeAcesso::Resultado direito = exigirRetiradaDoItem(repositorio_.database());
  if (!repositorio_.atualizarStatusItemProducao(itemId, StatusProducaoItem::CANCELADO, motivo, atual))
    recusarMudado(itemId);
}
