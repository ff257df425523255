/*
 * Turns purchase orders and their lines into database column maps and back. Reading starts from a
 * default-constructed object, whose constructor has already set an id and, for an order, its
 * timestamps, and then overlays what the row holds, so an absent column leaves or gets a usable
 * default. An order row never carries its lines: the caller reads them first and hands them to the
 * order's read. The order also keeps its status and last-change stamp as read, beside the editable
 * ones, so that a later save can be made over the state it started from.
 */
#include "models/pedido_compra_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// Shared by the order and line reads. A row without an id yields a different id on each read, so
// such an object can't be matched back to its row by id.
QString idDoPedidoCompra(const std::optional<QString>& id) { return id && !id->isEmpty() ? *id : UuidUtil::v7(); }

}  // namespace

// Gives a line built in code an id before anything is stored; fromMap replaces it with the row's.
PedidoCompraItemModel::PedidoCompraItemModel() : id(UuidUtil::v7()) {}

// Over-delivery counts as nothing pending: 10 ordered and 4 received leave 6, while 10 ordered and
// 12 received give 0 and not -2.
double PedidoCompraItemModel::quantidadePendente() const {
  const double p = quantidadePedida - quantidadeRecebida;
  return p > 0 ? p : 0;
}

PedidoCompraItemModel PedidoCompraItemModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  PedidoCompraItemModel i;
  i.id = idDoPedidoCompra(texto(valor(row, "id")));
  // Label naming this line in the numeric reads below, so it is built only once the id is settled.
  // The byte array must stay a named local: reg points into its buffer and would dangle if it were
  // a temporary.
  const QByteArray registro = (QStringLiteral("item de pedido de compra ") + i.id).toUtf8();
  const char* reg = registro.constData();
  i.pedidoId = texto(valor(row, "pedido_id")).value_or(QString());
  i.produtoId = texto(valor(row, "produto_id")).value_or(QString());
  i.codigoProduto = texto(valor(row, "codigo_produto")).value_or(QString());
  // Stays optional, unlike the texts around it, so a product with no supplier code remains
  // distinct from one whose code is empty.
  i.codigoNoFornecedor = texto(valor(row, "codigo_no_fornecedor"));
  i.descricaoProduto = texto(valor(row, "descricao_produto")).value_or(QString());
  i.unidade = texto(valor(row, "unidade")).value_or(QStringLiteral("UN"));
  i.quantidadePedida = real(valor(row, "quantidade_pedida"), "quantidade_pedida", reg).value_or(0);
  i.quantidadeRecebida = real(valor(row, "quantidade_recebida"), "quantidade_recebida", reg).value_or(0);
  i.precoCustoUnitarioCentavos =
      inteiro(valor(row, "preco_custo_unitario_centavos"), "preco_custo_unitario_centavos", reg).value_or(0);
  // Taken from its column and not recomputed from quantity and unit cost, so a total the caller
  // rounded or adjusted survives a read and a save.
  i.totalItemCentavos = inteiro(valor(row, "total_item_centavos"), "total_item_centavos", reg).value_or(0);
  // Falls back to 1, the same as the member's default, where the quantities fall back to 0: a pack
  // multiple of 1 leaves quantities as they are.
  i.multiploEmbalagem = real(valor(row, "multiplo_embalagem"), "multiplo_embalagem", reg).value_or(1);
  i.statusItem = texto(valor(row, "status_item")).value_or(StatusItemPedidoCompra::kPendente);
  return i;
}

QVariantMap PedidoCompraItemModel::toMap() const {
  using namespace LeituraLinha;
  // Keys must match the names fromMap reads. Typed texts are trimmed here, on the way out, so the
  // object in memory may still hold outer spaces after a save; ids and status go out untouched.
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("pedido_id"), pedidoId},
      {QStringLiteral("produto_id"), produtoId},
      {QStringLiteral("codigo_produto"), codigoProduto.trimmed()},
      {QStringLiteral("codigo_no_fornecedor"), aparado(codigoNoFornecedor)},
      {QStringLiteral("descricao_produto"), descricaoProduto.trimmed()},
      {QStringLiteral("unidade"), unidade.trimmed()},
      {QStringLiteral("quantidade_pedida"), quantidadePedida},
      {QStringLiteral("quantidade_recebida"), quantidadeRecebida},
      {QStringLiteral("preco_custo_unitario_centavos"), precoCustoUnitarioCentavos},
      {QStringLiteral("total_item_centavos"), totalItemCentavos},
      {QStringLiteral("multiplo_embalagem"), multiploEmbalagem},
      {QStringLiteral("status_item"), statusItem},
  };
}

// The clock is read once, so the three timestamps of a new order are identical. Members are
// initialized in declaration order: dataEmissao must stay declared before criadoEm and
// atualizadoEm, which copy it.
PedidoCompraModel::PedidoCompraModel()
    : id(UuidUtil::v7()), dataEmissao(QDateTime::currentDateTime()), criadoEm(dataEmissao), atualizadoEm(dataEmissao) {}

// The match is exact, and a status outside the five known ones is shown as its raw stored text
// instead of being hidden.
QString PedidoCompraModel::statusFormatado() const {
  if (status == StatusPedidoCompra::kRascunho) return QStringLiteral("Rascunho");
  if (status == StatusPedidoCompra::kEnviado) return QStringLiteral("Enviado");
  if (status == StatusPedidoCompra::kParcialmenteRecebido) return QStringLiteral("Parcialmente Recebido");
  if (status == StatusPedidoCompra::kRecebido) return QStringLiteral("Recebido");
  if (status == StatusPedidoCompra::kCancelado) return QStringLiteral("Cancelado");
  return status;
}

PedidoCompraModel PedidoCompraModel::fromMap(const QVariantMap& row, const QList<PedidoCompraItemModel>& itens_) {
  using namespace LeituraLinha;
  PedidoCompraModel p;
  p.id = idDoPedidoCompra(texto(valor(row, "id")));
  const QByteArray registro = (QStringLiteral("pedido de compra ") + p.id).toUtf8();
  const char* reg = registro.constData();
  p.numeroPedido = texto(valor(row, "numero_pedido")).value_or(QString());
  p.fornecedorId = texto(valor(row, "fornecedor_id")).value_or(QString());
  p.fornecedorNome = texto(valor(row, "fornecedor_nome")).value_or(QString());
  p.status = texto(valor(row, "status")).value_or(StatusPedidoCompra::kRascunho);
  // Copied after the default is applied, so a row with no status gives RASCUNHO in both. From here
  // status may change while statusLido keeps the starting point.
  p.statusLido = p.status;
  // With no issue date in the row, the constructor's current time stays. Optional dates, such as
  // the delivery forecast, are left empty instead.
  if (auto d = dataHora(valor(row, "data_emissao"), "data_emissao", reg)) p.dataEmissao = *d;
  p.previsaoEntrega = dataHora(valor(row, "previsao_entrega"), "previsao_entrega", reg);
  p.totalItensCentavos = inteiro(valor(row, "total_itens_centavos"), "total_itens_centavos", reg).value_or(0);
  p.freteCentavos = inteiro(valor(row, "frete_centavos"), "frete_centavos", reg).value_or(0);
  p.descontoCentavos = inteiro(valor(row, "desconto_centavos"), "desconto_centavos", reg).value_or(0);
  p.outrasDespesasCentavos =
      inteiro(valor(row, "outras_despesas_centavos"), "outras_despesas_centavos", reg).value_or(0);
  p.totalPedidoCentavos = inteiro(valor(row, "total_pedido_centavos"), "total_pedido_centavos", reg).value_or(0);
  p.formaPagamento = texto(valor(row, "forma_pagamento"));
  p.condicaoPagamento = texto(valor(row, "condicao_pagamento"));
  p.observacoes = texto(valor(row, "observacoes"));
  p.sugestaoOrigemId = texto(valor(row, "sugestao_origem_id"));
  p.usuarioId = texto(valor(row, "usuario_id"));
  p.usuarioNome = texto(valor(row, "usuario_nome"));
  if (auto c = dataHora(valor(row, "criado_em"), "criado_em", reg)) p.criadoEm = *c;
  if (auto a = dataHora(valor(row, "atualizado_em"), "atualizado_em", reg)) p.atualizadoEm = *a;
  // Kept as the column's own text and not reformatted from the parsed date, because formatting
  // could yield a different string from the stored one. It is empty when the column is null, even
  // though atualizadoEm then holds the current time.
  p.atualizadoEmLido = row.value(QStringLiteral("atualizado_em")).toString();
  p.canceladoEm = dataHora(valor(row, "cancelado_em"), "cancelado_em", reg);
  p.motivoCancelamento = texto(valor(row, "motivo_cancelamento"));
  // quantidadeLinhas stays unset here, so numeroLinhas() counts these lines.
  p.itens = itens_;
  return p;
}

QVariantMap PedidoCompraModel::toMap() const {
  using namespace LeituraLinha;
  // The stamps go out as the object holds them: atualizado_em isn't renewed here, so the caller
  // has to set it before saving a change. statusLido, atualizadoEmLido and quantidadeLinhas have
  // no column and are left out.
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("numero_pedido"), numeroPedido.trimmed()},
      {QStringLiteral("fornecedor_id"), fornecedorId},
      {QStringLiteral("fornecedor_nome"), fornecedorNome.trimmed()},
      {QStringLiteral("status"), status},
      {QStringLiteral("data_emissao"), DateFormatter::toIsoString(dataEmissao)},
      {QStringLiteral("previsao_entrega"), ouNulo(previsaoEntrega)},
      {QStringLiteral("total_itens_centavos"), totalItensCentavos},
      {QStringLiteral("frete_centavos"), freteCentavos},
      {QStringLiteral("desconto_centavos"), descontoCentavos},
      {QStringLiteral("outras_despesas_centavos"), outrasDespesasCentavos},
      {QStringLiteral("total_pedido_centavos"), totalPedidoCentavos},
      {QStringLiteral("forma_pagamento"), aparado(formaPagamento)},
      {QStringLiteral("condicao_pagamento"), aparado(condicaoPagamento)},
      {QStringLiteral("observacoes"), aparado(observacoes)},
      {QStringLiteral("sugestao_origem_id"), ouNulo(sugestaoOrigemId)},
      {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
      {QStringLiteral("usuario_nome"), aparado(usuarioNome)},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)},
      {QStringLiteral("cancelado_em"), ouNulo(canceladoEm)},
      {QStringLiteral("motivo_cancelamento"), aparado(motivoCancelamento)},
  };
}
