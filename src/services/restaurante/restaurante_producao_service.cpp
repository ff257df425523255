#include "services/restaurante/restaurante_producao_service.h"

#include "core/app_exception.h"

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

void RestauranteProducaoService::despacharPedidoParaProducao(const QList<RestaurantePedidoItemModel>& itens,
                                                             const RestaurantePedidoModel& pedido) const {
  repositorio_.lancarPedido(itens, pedido);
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
  if (!repositorio_.atualizarStatusItemProducao(itemId, *proximo, std::nullopt, atual)) recusarMudado(itemId);
}

void RestauranteProducaoService::cancelarItem(const QString& itemId, const std::optional<QString>& motivo,
                                              const std::optional<StatusProducaoItem>& atual) const {
  if (!repositorio_.atualizarStatusItemProducao(itemId, StatusProducaoItem::CANCELADO, motivo, atual))
    recusarMudado(itemId);
}
