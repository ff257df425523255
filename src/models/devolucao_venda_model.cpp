/*
 * Turns database rows into sale returns and their lines, and a return back into a row. The numeric
 * reads go through the shared row helpers with the column and record name, and a column that
 * yields nothing falls back to a default chosen here. Some defaults come from values read just
 * before, so the order of the reads matters. The caller reads the lines first, through the item's
 * fromMap, and passes them to the return's fromMap. The way back covers the header alone: the
 * lines are not part of the map.
 */
#include "models/devolucao_venda_model.h"

#include <algorithm>

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

namespace {
// Record names handed to the numeric reads together with the column name.
constexpr const char* kRegistroDevolucao = "devolução de venda";
constexpr const char* kRegistroItemDevolucao = "item de devolução";

// Reads a flag column: nothing stored is false, a boolean stands as it is, and a number counts as
// true only when it is exactly 1, so 2 reads as false.
bool devFlag(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  return LeituraLinha::ehNumero(v) && v.toDouble() == 1.0;
}
}  // namespace

ItemDevolucaoModel ItemDevolucaoModel::fromMap(const QVariantMap& m) {
  using namespace LeituraLinha;
  ItemDevolucaoModel i;
  // A missing or empty id keeps the one generated at construction, so reading such a row twice
  // gives two different ids.
  if (auto v = texto(valor(m, "id")); v && !v->isEmpty()) i.id = *v;
  i.devolucaoId = texto(valor(m, "devolucao_id")).value_or(QString());
  i.vendaItemId = texto(valor(m, "venda_item_id"));
  i.produtoId = texto(valor(m, "produto_id")).value_or(QString());
  i.codigoProduto = texto(valor(m, "codigo_produto")).value_or(QString());
  i.descricaoProduto = texto(valor(m, "descricao_produto")).value_or(QString());
  // A row without quantities reads as one unit, although a freshly built item starts at 0.
  i.quantidadeVendida = real(valor(m, "quantidade_vendida"), "quantidade_vendida", kRegistroItemDevolucao).value_or(1);
  // Must be read before the received quantity, which takes this value when its own column is
  // empty: 3 to return with none recorded as received reads as 3 received.
  i.quantidadeDevolver =
      real(valor(m, "quantidade_devolver"), "quantidade_devolver", kRegistroItemDevolucao).value_or(1);
  // a line written before the received quantity was kept came back whole
  i.quantidadeRecebida = real(valor(m, "quantidade_recebida"), "quantidade_recebida", kRegistroItemDevolucao)
                             .value_or(i.quantidadeDevolver);
  i.precoUnitarioCentavos =
      inteiro(valor(m, "preco_unitario_centavos"), "preco_unitario_centavos", kRegistroItemDevolucao).value_or(0);
  i.descontoCentavos = inteiro(valor(m, "desconto_centavos"), "desconto_centavos", kRegistroItemDevolucao).value_or(0);
  i.totalCentavos = inteiro(valor(m, "total_centavos"), "total_centavos", kRegistroItemDevolucao).value_or(0);
  i.motivo = texto(valor(m, "motivo"));
  // Same default as a new item, so a line with no destination goes back to available stock.
  i.destinoEstoque = texto(valor(m, "destino_estoque")).value_or(QStringLiteral("RETORNO_DISPONIVEL"));
  i.fotoPath = texto(valor(m, "foto_path"));
  return i;
}

DevolucaoVendaModel DevolucaoVendaModel::fromMap(const QVariantMap& m, const QList<ItemDevolucaoModel>& itens) {
  using namespace LeituraLinha;
  DevolucaoVendaModel d;
  if (auto v = texto(valor(m, "id")); v && !v->isEmpty()) d.id = *v;
  d.vendaId = texto(valor(m, "venda_id")).value_or(QString());
  d.numeroVenda = texto(valor(m, "numero_venda")).value_or(QString());
  d.usuarioId = texto(valor(m, "usuario_id"));
  d.usuarioNome = texto(valor(m, "usuario_nome"));
  d.autorizadorId = texto(valor(m, "autorizador_id"));
  d.autorizadorNome = texto(valor(m, "autorizador_nome"));
  // A date that is absent or cannot be parsed leaves the moment of construction in place, so
  // dataHora is valid either way.
  if (auto t = texto(valor(m, "data_hora"))) {
    const QDateTime dh = DateFormatter::parseIsoStringOrNull(*t);
    if (dh.isValid()) d.dataHora = dh;
  }
  d.motivo = texto(valor(m, "motivo")).value_or(QString());
  d.formaReembolso = texto(valor(m, "forma_reembolso")).value_or(QStringLiteral("DINHEIRO"));
  // Read first among the amounts: the refunded and the pending values below are derived from it
  // when their columns are empty.
  d.valorTotalCentavos =
      inteiro(valor(m, "valor_total_centavos"), "valor_total_centavos", kRegistroDevolucao).value_or(0);
  // With no refunded amount stored, the whole total counts as refunded, which also makes the
  // derived pending amount 0.
  d.valorReembolsadoCentavos =
      inteiro(valor(m, "valor_reembolsado_centavos"), "valor_reembolsado_centavos", kRegistroDevolucao)
          .value_or(d.valorTotalCentavos);
  // A stored pending amount is taken as it is. Otherwise it is total minus refunded, held between
  // 0 and the total: 10000 with 4000 refunded leaves 6000, and 12000 refunded gives 0 instead of
  // -2000. The inner max keeps the upper bound from falling below 0 on a negative total, since
  // std::clamp is undefined when its bounds are reversed.
  const auto pendente = inteiro(valor(m, "valor_pendente_centavos"), "valor_pendente_centavos", kRegistroDevolucao);
  d.valorPendenteCentavos = pendente ? *pendente
                                     : std::clamp<qint64>(d.valorTotalCentavos - d.valorReembolsadoCentavos, 0,
                                                          std::max<qint64>(d.valorTotalCentavos, 0));
  // Without a stored status the pending amount decides: 0 gives CONCLUIDO, 6000 gives PENDENTE. It
  // therefore has to come after the pending amount is settled.
  d.statusReembolso =
      texto(valor(m, "status_reembolso"))
          .value_or(d.valorPendenteCentavos < 1 ? QStringLiteral("CONCLUIDO") : QStringLiteral("PENDENTE"));
  // An empty column reads as false here, whereas a newly built return starts with true.
  d.devolverAoCaixa = devFlag(valor(m, "devolver_ao_caixa"));
  d.caixaOrigemId = texto(valor(m, "caixa_origem_id"));
  d.caixaId = texto(valor(m, "caixa_id"));
  d.contaPagarId = texto(valor(m, "conta_pagar_id"));
  d.livroCaixaId = texto(valor(m, "livro_caixa_id"));
  // Unlike dataHora, an unreadable refund date stays unset.
  if (auto t = texto(valor(m, "data_reembolso"))) {
    const QDateTime dr = DateFormatter::parseIsoStringOrNull(*t);
    if (dr.isValid()) d.dataReembolso = dr;
  }
  d.isTotal = devFlag(valor(m, "is_total"));
  d.itens = itens;
  return d;
}

// Flags are written as 1 or 0, the form devFlag reads back, and unset optionals as null. The lines
// and saidaDoCaixaCentavos are left out, so whoever saves a return must store its lines
// separately.
QVariantMap DevolucaoVendaModel::toMap() const {
  using LeituraLinha::ouNulo;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("venda_id"), vendaId},
          {QStringLiteral("numero_venda"), numeroVenda},
          {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
          {QStringLiteral("usuario_nome"), ouNulo(usuarioNome)},
          {QStringLiteral("autorizador_id"), ouNulo(autorizadorId)},
          {QStringLiteral("autorizador_nome"), ouNulo(autorizadorNome)},
          {QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora)},
          {QStringLiteral("motivo"), motivo},
          {QStringLiteral("forma_reembolso"), formaReembolso},
          {QStringLiteral("valor_total_centavos"), valorTotalCentavos},
          {QStringLiteral("valor_reembolsado_centavos"), valorReembolsadoCentavos},
          {QStringLiteral("valor_pendente_centavos"), valorPendenteCentavos},
          {QStringLiteral("status_reembolso"), statusReembolso},
          {QStringLiteral("devolver_ao_caixa"), devolverAoCaixa ? 1 : 0},
          {QStringLiteral("caixa_origem_id"), ouNulo(caixaOrigemId)},
          {QStringLiteral("caixa_id"), ouNulo(caixaId)},
          {QStringLiteral("conta_pagar_id"), ouNulo(contaPagarId)},
          {QStringLiteral("livro_caixa_id"), ouNulo(livroCaixaId)},
          {QStringLiteral("data_reembolso"),
           dataReembolso ? QVariant(DateFormatter::toIsoString(*dataReembolso)) : QVariant()},
          {QStringLiteral("is_total"), isTotal ? 1 : 0}};
}
