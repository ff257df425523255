#include "services/restaurante/restaurante_fechamento_service.h"

#include "services/vendas/direitos_da_venda.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/restaurante/restaurante_cardapio_repository.h"
#include "services/restaurante/restaurante_atendimento.h"

namespace {

constexpr qint64 kRfTotalMaximo = 999999999;

qint64 rfLimitar(qint64 v) { return std::clamp<qint64>(v, 0, kRfTotalMaximo); }

QString rfTipoConta(const std::optional<QString>& mesaId) {
  return mesaId && !mesaId->isEmpty() ? QStringLiteral("Mesa") : QStringLiteral("Comanda");
}

const QString kRfContaFechada =
    QStringLiteral("Esta conta já foi fechada em outro atendimento. Nenhuma venda foi gravada.");
const QString kRfContaMudou = QStringLiteral(
    "A conta mudou desde o resumo (pedidos lançados, cancelados ou fechados). Confira o resumo e receba novamente.");

}  // namespace

RestauranteFechamentoService::RestauranteFechamentoService(Dependencias d)
    : deps_(std::move(d)), restaurante_(deps_.database, *deps_.outbox, deps_.empresaId) {
  if (!deps_.vendas) throw AppException(QStringLiteral("[RestauranteFechamentoService] Vendas não informadas."));
}

std::shared_ptr<Database> RestauranteFechamentoService::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

FechamentoContaResumo RestauranteFechamentoService::calcularResumo(bool cobrar,
                                                                   const QList<RestaurantePedidoModel>& pedidos) const {
  FechamentoContaResumo r;
  for (const RestaurantePedidoModel& p : pedidos) {
    for (const RestaurantePedidoItemModel& i : p.itens) {
      if (i.statusProducao == StatusProducaoItem::CANCELADO) continue;
      r.itens << i;
      r.subtotalCentavos += i.totalCentavos;
    }
    r.taxaEntregaCentavos += p.taxaEntregaCentavos;
  }
  r.taxaServicoCentavos =
      cobrar ? RestauranteAtendimento::taxaServicoCentavos(r.subtotalCentavos, deps_.percentualTaxaServico) : 0;
  r.totalCentavos = rfLimitar(r.subtotalCentavos + r.taxaServicoCentavos + r.taxaEntregaCentavos);
  r.pedidos = pedidos;
  return r;
}

FechamentoContaResumo RestauranteFechamentoService::calcularResumoMesa(bool cobrar, const QString& mesaId) const {
  return calcularResumo(cobrar, restaurante_.listarPedidosAtivosPorMesa(mesaId));
}

FechamentoContaResumo RestauranteFechamentoService::calcularResumoComanda(bool cobrar, const QString& comandaId) const {
  return calcularResumo(cobrar, restaurante_.listarPedidosAtivosPorComanda(comandaId));
}

VendaModel RestauranteFechamentoService::finalizarContaRestaurante(
    const QString& caixaId, const QString& clienteNome, const std::optional<QString>& comandaId,
    const std::optional<QString>& mesaId, const QList<VendaPagamentoModel>& pagamentos,
    const FechamentoContaResumo& resumo, const std::optional<QString>& clienteDocumento) const {
  const bool comMesa = mesaId && !mesaId->isEmpty();
  const bool comComanda = comandaId && !comandaId->isEmpty();
  if (!comMesa && !comComanda) throw AppException(QStringLiteral("Informe a mesa ou a comanda a fechar."));
  if (resumo.itens.isEmpty()) throw AppException(QStringLiteral("A conta não tem itens a receber."));
  auto d = db();

  // each line keeps what its product costs now, as the counter's lines do: the margins read it
  QHash<QString, qint64> custos;
  {
    QStringList marcas;
    QVariantList ids;
    for (const RestaurantePedidoItemModel& i : resumo.itens)
      if (!i.produtoId.isEmpty() && !ids.contains(i.produtoId)) {
        ids << i.produtoId;
        marcas << QStringLiteral("?");
      }
    if (!ids.isEmpty())
      for (const DbRow& p : d->rawQuery(QStringLiteral("SELECT id, preco_custo_centavos FROM produtos WHERE id IN (%1)")
                                            .arg(marcas.join(QLatin1Char(','))),
                                        ids))
        custos.insert(p.value(QStringLiteral("id")).toString(),
                      static_cast<qint64>(p.value(QStringLiteral("preco_custo_centavos")).toDouble()));
  }
  VendaModel venda;
  for (const RestaurantePedidoItemModel& i : resumo.itens) {
    VendaItemModel v;
    v.precoCustoCentavos = custos.value(i.produtoId);
    v.produtoId = i.produtoId;
    v.codigoProduto = i.codigoProduto;
    v.descricaoProduto = i.descricaoProduto;
    v.quantidade = i.quantidade;
    v.precoUnitarioCentavos = i.precoUnitarioCentavos;
    v.descontoCentavos = i.descontoCentavos;
    v.totalCentavos = i.totalCentavos;
    venda.itens << v;
  }

  // each payment under a registered method: its id, else the method of its type or name,
  // else the first active one
  const DbRows formas = d->rawQuery(QStringLiteral("SELECT id, tipo, nome, ativo, ordem FROM formas_pagamento"));
  const auto primeiraAtiva = [&]() -> std::optional<QString> {
    std::optional<QString> melhor;
    qint64 ordem = 0;
    for (const DbRow& f : formas) {
      if (f.value(QStringLiteral("ativo")).toInt() != 1) continue;
      const qint64 o = f.value(QStringLiteral("ordem")).toLongLong();
      if (!melhor || o < ordem) {
        melhor = f.value(QStringLiteral("id")).toString();
        ordem = o;
      }
    }
    return melhor;
  };
  qint64 recebido = 0;
  qint64 trocoDasLinhas = 0;
  for (const VendaPagamentoModel& p : pagamentos) trocoDasLinhas += std::max<qint64>(0, p.trocoCentavos);
  for (const VendaPagamentoModel& p : pagamentos) {
    QString m = p.formaPagamentoId.value_or(QString());
    bool achou = false;
    for (const DbRow& f : formas) achou = achou || f.value(QStringLiteral("id")).toString() == m;
    if (!achou) {
      for (const DbRow& f : formas) {
        if (f.value(QStringLiteral("tipo")).toString() == m ||
            f.value(QStringLiteral("nome")).toString() == p.formaPagamentoNome) {
          m = f.value(QStringLiteral("id")).toString();
          achou = true;
          break;
        }
      }
    }
    if (!achou) {
      if (const auto a = primeiraAtiva()) m = *a;
    }
    VendaPagamentoModel copia = p;
    copia.formaPagamentoId = m;
    venda.pagamentos << copia;
    recebido += p.valorRecebidoCentavos;
  }
  venda.clienteNome = clienteNome;
  if (clienteDocumento && !clienteDocumento->trimmed().isEmpty()) {
    const QString doc = DocumentNormalizer::normalizeCpfCnpj(*clienteDocumento);
    if (!doc.isEmpty()) venda.clienteCpfCnpj = doc;
  }
  venda.subtotalCentavos = resumo.subtotalCentavos;
  venda.descontoCentavos = 0;
  venda.acrescimoCentavos = resumo.taxaServicoCentavos + resumo.taxaEntregaCentavos;
  venda.totalCentavos = resumo.totalCentavos;
  venda.valorRecebidoCentavos = recebido;
  venda.trocoCentavos = rfLimitar(recebido - resumo.totalCentavos);
  // what was received above the bill is change in cash, handed back by its line; a card or PIX
  // takes only what it pays
  if (venda.trocoCentavos > trocoDasLinhas)
    throw AppException(QStringLiteral("Recebido %1 acima do total de %2 sem troco em dinheiro que o entregue. Remova o "
                                      "pagamento excedente e receba de novo.")
                           .arg(CurrencyFormatter::formatCentavos(venda.trocoCentavos),
                                CurrencyFormatter::formatCentavos(resumo.totalCentavos)));
  venda.formaPagamento = pagamentos.isEmpty() ? QStringLiteral("Diversos") : pagamentos.first().formaPagamentoNome;
  venda.status = StatusVenda::FINALIZADA;
  venda.caixaId = caixaId;
  venda.observacao = QStringLiteral("Restaurante Balcora - Fechamento ") + rfTipoConta(mesaId);
  venda.dataHora = QDateTime::currentDateTime();

  // a table's closing is a sale: the seller as stored now is asked what the counter asks, and the
  // sale is theirs
  const DireitosDaVenda::Concedidos direitos = DireitosDaVenda::exigir(d, venda);
  if (direitos.venda.usuario) {
    venda.usuarioId = direitos.venda.usuario->id;
    venda.usuarioNome = direitos.venda.usuario->nome;
  }

  // the sheets are read before the transaction: a failed look-up counts as no sheet and
  // must not spoil a server transaction
  QHash<QString, std::optional<RestauranteFichaTecnicaModel>> fichas;
  for (const RestaurantePedidoItemModel& i : resumo.itens) {
    if (fichas.contains(i.produtoId)) continue;
    try {
      fichas.insert(i.produtoId, RestauranteCardapioRepository::fichaTecnica(*d, i.produtoId));
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[RestauranteFechamentoService] Ficha técnica de %1 ilegível: %2")
                    .arg(i.descricaoProduto, QString::fromUtf8(e.what())));
      fichas.insert(i.produtoId, std::nullopt);
    }
  }

  const QString coluna = comMesa ? QStringLiteral("mesa_id") : QStringLiteral("comanda_id");
  const QString contaId = comMesa ? *mesaId : *comandaId;
  const QString entregue = StatusPedidoExt::nome(StatusPedido::ENTREGUE);

  return d->transaction([&](DatabaseTransaction& tx) {
    const QString agora = RestauranteTempo::agora();
    // the account as it stands now must be the one summed: nothing closed, launched or
    // cancelled since, else a second sale or a table freed with orders still open
    QSet<QString> doResumo;
    for (const RestaurantePedidoModel& p : resumo.pedidos) doResumo.insert(p.id);
    // the account's row held before its orders are read: an order another terminal sends to it
    // meanwhile waits and then finds it closed (a table occupied again by it), or committed first
    // and is in what is read here
    RestauranteRepository::segurarConta(tx, coluna, contaId);
    const QList<RestaurantePedidoModel> atuais = RestauranteRepository::pedidosAtivos(tx, coluna, contaId);
    QSet<QString> abertos;
    QHash<QString, QString> statusLido;  // each order's state as read under the account held
    for (const RestaurantePedidoModel& p : atuais) {
      abertos.insert(p.id);
      statusLido.insert(p.id, StatusPedidoExt::nome(p.status));
    }
    if (abertos.isEmpty() && !doResumo.isEmpty()) throw AppException(kRfContaFechada);
    const FechamentoContaResumo conferido = calcularResumo(resumo.taxaServicoCentavos > 0, atuais);
    if (abertos != doResumo || conferido.subtotalCentavos != resumo.subtotalCentavos ||
        conferido.totalCentavos != resumo.totalCentavos)
      throw AppException(kRfContaMudou);

    // each order taken only while still open: a closing that met this one on a server
    // waits here and then finds it delivered
    for (const RestaurantePedidoModel& p : resumo.pedidos)
      MovimentosStatus::mover(
          tx, QStringLiteral("restaurante_pedidos"), QStringLiteral("status"), p.id, statusLido.value(p.id), entregue,
          {{QStringLiteral("venda_id"), venda.id}, {QStringLiteral("atualizado_em"), agora}}, kRfContaFechada);

    const VendaModel salva = deps_.vendas->finalizarNaTransacao(tx, venda, true);

    for (const RestaurantePedidoModel& p : resumo.pedidos)
      restaurante_.enfileirar(tx, QStringLiteral("restaurante_pedidos"), p.id, QStringLiteral("UPDATE"));
    // a paid order has nothing left to cook: its open items leave the kitchen displays here and
    // on every other terminal
    const QString itemEntregue = StatusProducaoItemExt::nome(StatusProducaoItem::ENTREGUE);
    const QString itemCancelado = StatusProducaoItemExt::nome(StatusProducaoItem::CANCELADO);
    for (const RestaurantePedidoModel& p : resumo.pedidos) {
      const DbRows abertos =
          tx.rawQuery(QStringLiteral("SELECT id, status_producao FROM restaurante_pedido_itens WHERE pedido_id = ? "
                                     "AND status_producao NOT IN (?, ?)"),
                      {p.id, itemEntregue, itemCancelado});
      for (const DbRow& item : abertos) {
        const QString itemId = item.value(QStringLiteral("id")).toString();
        // handed over from the step it is in: a kitchen step taken meanwhile is read again and
        // moved from; a dish cancelled meanwhile changed the account
        QString lido = item.value(QStringLiteral("status_producao")).toString();
        for (int tentativa = 0; lido != itemEntregue; ++tentativa) {
          if (tentativa == 3 || MovimentosStatus::recusa(QStringLiteral("restaurante_pedido_itens"),
                                                         QStringLiteral("status_producao"), lido, itemEntregue))
            throw AppException(kRfContaMudou);
          if (tx.rawUpdate(QStringLiteral("UPDATE restaurante_pedido_itens SET status_producao = ?, entregue_em = "
                                          "COALESCE(entregue_em, ?) WHERE id = ? AND status_producao = ?"),
                           {itemEntregue, agora, itemId, lido}) == 1) {
            restaurante_.enfileirar(tx, QStringLiteral("restaurante_pedido_itens"), itemId, QStringLiteral("UPDATE"));
            break;
          }
          lido =
              tx.rawQuery(QStringLiteral("SELECT status_producao FROM restaurante_pedido_itens WHERE id = ?"), {itemId})
                  .value(0)
                  .value(QStringLiteral("status_producao"))
                  .toString();
        }
      }
    }
    if (comMesa) restaurante_.acertarMesa(tx, *mesaId);
    if (comComanda) {
      const DbRows c =
          tx.rawQuery(QStringLiteral("SELECT status FROM restaurante_comandas WHERE id = ?"), {*comandaId});
      MovimentosStatus::mover(tx, QStringLiteral("restaurante_comandas"), QStringLiteral("status"), *comandaId,
                              c.isEmpty() ? QString() : c.first().value(QStringLiteral("status")).toString(),
                              QStringLiteral("FECHADA"), {{QStringLiteral("fechado_em"), agora}}, kRfContaFechada);
      restaurante_.enfileirar(tx, QStringLiteral("restaurante_comandas"), *comandaId, QStringLiteral("UPDATE"));
    }

    // the ingredients through the stock writer, each dish in a savepoint: a dish whose
    // consumption fails is logged and leaves nothing half-written, the sale goes on
    const QString agoraUtc = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const RestaurantePedidoItemModel& item : resumo.itens) {
      const auto ficha = fichas.value(item.produtoId);
      if (!ficha || ficha->itens.isEmpty()) continue;
      try {
        tx.nested([&](DatabaseTransaction& sp) {
          for (const RestauranteFichaTecnicaItemModel& ing : ficha->itens) {
            const double q = ing.quantidade * item.quantidade * (1.0 + ing.fatorPerda);
            MovimentacaoEstoqueModel mov;
            mov.produtoId = ing.ingredienteProdutoId;
            mov.tipo = TipoMovimentacaoEstoque::SAIDA;
            mov.quantidade = -q;
            mov.motivo = QStringLiteral("Consumo Ficha Técnica - ") + item.descricaoProduto;
            mov.vendaId = salva.id;
            mov.filialId = salva.filialId;
            mov.armazemId = salva.armazemId;
            mov.origemTipo = QStringLiteral("VENDA");
            mov.origemId = salva.id;
            MovimentacaoEstoqueRepository::registrar(sp, *deps_.outbox, mov, agoraUtc);
          }
        });
      } catch (const std::exception& e) {
        Log::warn(QStringLiteral("[RestauranteFechamentoService] Aviso baixa ficha técnica item %1: %2")
                      .arg(item.descricaoProduto, QString::fromUtf8(e.what())));
      }
    }
    return salva;
  });
}
