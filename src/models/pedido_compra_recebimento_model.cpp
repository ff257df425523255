/*
 * Maps a delivery against a purchase order, and each of its lines, to and from their database
 * rows. Both types read alike: a default-constructed object gets the row's values over its
 * defaults, and numbers and dates are read with a label that names the record. The two reads are
 * independent, and a line is tied to its delivery, order line and product only by the ids it
 * holds.
 */
#include "models/pedido_compra_recebimento_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// Used for deliveries and their lines alike, so neither read returns an object with an empty id.
QString idDoRecebimento(const std::optional<QString>& id) { return id && !id->isEmpty() ? *id : UuidUtil::v7(); }

}  // namespace

// One clock reading serves both timestamps. dataRecebimento must stay declared before criadoEm,
// since members are initialized in declaration order and the second copies the first.
PedidoCompraRecebimentoModel::PedidoCompraRecebimentoModel()
    : id(UuidUtil::v7()), dataRecebimento(QDateTime::currentDateTime()), criadoEm(dataRecebimento) {}

PedidoCompraRecebimentoModel PedidoCompraRecebimentoModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  PedidoCompraRecebimentoModel r;
  r.id = idDoRecebimento(texto(valor(row, "id")));
  // Must outlive every use of reg, which points into its buffer; hence a named local and not a
  // temporary.
  const QByteArray registro = (QStringLiteral("recebimento ") + r.id).toUtf8();
  const char* reg = registro.constData();
  r.pedidoId = texto(valor(row, "pedido_id")).value_or(QString());
  r.numeroNotaFiscal = texto(valor(row, "numero_nota_fiscal"));
  r.chaveAcessoNfe = texto(valor(row, "chave_acesso_nfe"));
  // A row without the date keeps the constructor's current time, so the result then depends on
  // when the row is read.
  if (auto d = dataHora(valor(row, "data_recebimento"), "data_recebimento", reg)) r.dataRecebimento = *d;
  // A missing invoice total reads as 0 and can't be told from a stored 0 afterwards.
  r.valorTotalNotaCentavos =
      inteiro(valor(row, "valor_total_nota_centavos"), "valor_total_nota_centavos", reg).value_or(0);
  r.usuarioId = texto(valor(row, "usuario_id"));
  r.usuarioNome = texto(valor(row, "usuario_nome"));
  r.observacoes = texto(valor(row, "observacoes"));
  if (auto c = dataHora(valor(row, "criado_em"), "criado_em", reg)) r.criadoEm = *c;
  return r;
}

QVariantMap PedidoCompraRecebimentoModel::toMap() const {
  using namespace LeituraLinha;
  // Optional texts that were typed go through aparado, while the user id goes through ouNulo,
  // which keeps it out of the text clean-up.
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("pedido_id"), pedidoId},
      {QStringLiteral("numero_nota_fiscal"), aparado(numeroNotaFiscal)},
      {QStringLiteral("chave_acesso_nfe"), aparado(chaveAcessoNfe)},
      {QStringLiteral("data_recebimento"), DateFormatter::toIsoString(dataRecebimento)},
      {QStringLiteral("valor_total_nota_centavos"), valorTotalNotaCentavos},
      {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
      {QStringLiteral("usuario_nome"), aparado(usuarioNome)},
      {QStringLiteral("observacoes"), aparado(observacoes)},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
  };
}

PedidoCompraRecebimentoItemModel::PedidoCompraRecebimentoItemModel() : id(UuidUtil::v7()) {}

PedidoCompraRecebimentoItemModel PedidoCompraRecebimentoItemModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  PedidoCompraRecebimentoItemModel i;
  i.id = idDoRecebimento(texto(valor(row, "id")));
  // Same lifetime rule as in the delivery's read: the label's bytes must live until the last
  // numeric or date read below.
  const QByteArray registro = (QStringLiteral("item recebido ") + i.id).toUtf8();
  const char* reg = registro.constData();
  i.recebimentoId = texto(valor(row, "recebimento_id")).value_or(QString());
  i.pedidoItemId = texto(valor(row, "pedido_item_id")).value_or(QString());
  i.produtoId = texto(valor(row, "produto_id")).value_or(QString());
  i.quantidadeRecebida = real(valor(row, "quantidade_recebida"), "quantidade_recebida", reg).value_or(0);
  i.precoCustoAplicadoCentavos =
      inteiro(valor(row, "preco_custo_aplicado_centavos"), "preco_custo_aplicado_centavos", reg).value_or(0);
  // true unless the column holds 0
  const auto atualizar = real(valor(row, "atualizar_custo_produto"), "atualizar_custo_produto", reg);
  // The null test comes first, so an absent value is never dereferenced. Null gives true, 0 gives
  // false, and 1 or another non-zero number gives true.
  i.atualizarCustoProduto = !atualizar || *atualizar != 0;
  i.lote = texto(valor(row, "lote"));
  // Stays empty when the column has no expiry date; there is no fallback to the current time,
  // which would make the batch look expired.
  i.dataValidade = dataHora(valor(row, "data_validade"), "data_validade", reg);
  return i;
}

QVariantMap PedidoCompraRecebimentoItemModel::toMap() const {
  using namespace LeituraLinha;
  // The flag is written as 1 or 0, so a stored false comes back as false; leaving the column null
  // would turn it into true on the next read.
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("recebimento_id"), recebimentoId},
      {QStringLiteral("pedido_item_id"), pedidoItemId},
      {QStringLiteral("produto_id"), produtoId},
      {QStringLiteral("quantidade_recebida"), quantidadeRecebida},
      {QStringLiteral("preco_custo_aplicado_centavos"), precoCustoAplicadoCentavos},
      {QStringLiteral("atualizar_custo_produto"), atualizarCustoProduto ? 1 : 0},
      {QStringLiteral("lote"), aparado(lote)},
      {QStringLiteral("data_validade"), ouNulo(dataValidade)},
  };
}
