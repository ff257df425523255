/*
 * Converts between database rows and the restaurant's records, and between enums and their stored
 * names. The rm helpers at the top read one column each and supply its default; enum names go
 * through shared tables in which position equals the enum value; RestauranteTempo fixes the one
 * text form used for dates. Parents do not load their children: the caller builds the inner list
 * first and hands it to the parent's fromMap. Orders, their items and the items' extras also have
 * toMap, which uses the column names fromMap reads but leaves the child lists out, so those are
 * saved on their own.
 */
#include "models/restaurante/restaurante_models.h"

#include <QTimeZone>

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

using LeituraLinha::presente;

// A row with no id, or an empty one, gets a fresh identifier. Converting such a row twice
// therefore gives two records with different ids, so keep the first result if the id matters.
QString rmIdOuNovo(const QVariantMap& m) {
  const QVariant v = m.value(QStringLiteral("id"));
  const QString id = presente(v) ? v.toString() : QString();
  return id.isEmpty() ? UuidUtil::v7() : id;
}

std::optional<QString> rmTexto(const QVariantMap& m, const char* k) { return LeituraLinha::texto(m.value(QString::fromLatin1(k))); }
QString rmTextoOu(const QVariantMap& m, const char* k, const QString& padrao = {}) { return rmTexto(m, k).value_or(padrao); }

// The column name and the record name travel with the value to the shared reader, and the default
// applies only when that reader returns nothing. A stored 0 is a value and is kept.
qint64 rmInteiro(const QVariantMap& m, const char* k, qint64 padrao, const char* registro) {
  return LeituraLinha::inteiro(m.value(QString::fromLatin1(k)), k, registro).value_or(padrao);
}
double rmReal(const QVariantMap& m, const char* k, double padrao, const char* registro) {
  return LeituraLinha::real(m.value(QString::fromLatin1(k)), k, registro).value_or(padrao);
}
std::optional<QDateTime> rmQuando(const QVariantMap& m, const char* k) {
  return RestauranteTempo::ler(m.value(QString::fromLatin1(k)));
}
// Meant for dates a record must have. Where absence carries meaning, such as an order item not yet
// delivered, rmQuando is used so the field stays empty.
QDateTime rmQuandoOuAgora(const QVariantMap& m, const char* k) {
  return rmQuando(m, k).value_or(QDateTime::currentDateTime());
}

// An empty optional becomes a null QVariant, so the column is stored as null and not as empty
// text. Text that is present but empty stays text.
QVariant rmNulo(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant rmNulo(const std::optional<QDateTime>& v) {
  // A date that is set but invalid is also written as null, because formatting it would give an
  // empty string.
  return v && v->isValid() ? QVariant(RestauranteTempo::texto(*v)) : QVariant();
}

// Returns the position of the matching name cast to the enum, so the enumerators must count from 0
// in the table's order. Case and outer spaces are ignored: " pronto " becomes "PRONTO", found at
// position 2. Null or unknown text gives the caller's default without an error.
template <typename E, size_t N>
E rmPorNome(const std::optional<QString>& texto, const char* const (&nomes)[N], E padrao) {
  if (!texto) return padrao;
  const QString t = texto->trimmed().toUpper();
  for (size_t i = 0; i < N; ++i)
    if (t == QLatin1String(nomes[i])) return static_cast<E>(i);
  return padrao;
}

// Inserting, removing or reordering a name shifts the positions after it, so a table and its enum
// must change together. The names are also the stored text, so renaming one makes existing rows
// read as the default.
const char* const kRmStatusMesa[] = {"LIVRE", "OCUPADA", "RESERVADA", "AGUARDANDO_FECHAMENTO", "INDISPONIVEL"};
// Serves both StatusPedido and StatusProducaoItem, so those two enums must keep the same order.
const char* const kRmStatusPedido[] = {"RECEBIDO", "EM_PREPARO", "PRONTO", "ENTREGUE", "CANCELADO"};
const char* const kRmSetores[] = {"COZINHA", "BAR", "PIZZARIA", "CONFEITARIA", "CHURRASQUEIRA", "GERAL"};
const char* const kRmCanais[] = {"SALAO", "BALCAO", "DELIVERY", "RETIRADA"};

}  // namespace

StatusMesa StatusMesaExt::fromString(const std::optional<QString>& t) {
  // The short form "FECHAMENTO" is accepted on reading only; nome gives back the full
  // "AGUARDANDO_FECHAMENTO".
  if (t && t->trimmed().toUpper() == QLatin1String("FECHAMENTO")) return StatusMesa::AGUARDANDO_FECHAMENTO;
  return rmPorNome(t, kRmStatusMesa, StatusMesa::LIVRE);
}
// Uses the enum value directly as an index, so it must be one of the table's positions; the other
// nome functions rely on the same rule.
QString StatusMesaExt::nome(StatusMesa s) { return QString::fromLatin1(kRmStatusMesa[static_cast<int>(s)]); }
StatusPedido StatusPedidoExt::fromString(const std::optional<QString>& t) {
  return rmPorNome(t, kRmStatusPedido, StatusPedido::RECEBIDO);
}
QString StatusPedidoExt::nome(StatusPedido s) { return QString::fromLatin1(kRmStatusPedido[static_cast<int>(s)]); }
StatusProducaoItem StatusProducaoItemExt::fromString(const std::optional<QString>& t) {
  return rmPorNome(t, kRmStatusPedido, StatusProducaoItem::RECEBIDO);
}
QString StatusProducaoItemExt::nome(StatusProducaoItem s) {
  return QString::fromLatin1(kRmStatusPedido[static_cast<int>(s)]);
}
SetorProducao SetorProducaoExt::fromString(const std::optional<QString>& t) {
  // Unknown or missing sectors go to the kitchen, not to "GERAL", so an item with a mistyped
  // sector still has a production place.
  return rmPorNome(t, kRmSetores, SetorProducao::COZINHA);
}
QString SetorProducaoExt::nome(SetorProducao s) { return QString::fromLatin1(kRmSetores[static_cast<int>(s)]); }
CanalAtendimento CanalAtendimentoExt::fromString(const std::optional<QString>& t) {
  return rmPorNome(t, kRmCanais, CanalAtendimento::SALAO);
}
QString CanalAtendimentoExt::nome(CanalAtendimento c) { return QString::fromLatin1(kRmCanais[static_cast<int>(c)]); }

// Writes local time with milliseconds and no offset. Qt reads text without an offset as local
// time, so ler gives back the same moment as long as the machine's time zone has not changed.
QString RestauranteTempo::texto(const QDateTime& t) {
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
QString RestauranteTempo::agora() { return texto(QDateTime::currentDateTime()); }
std::optional<QDateTime> RestauranteTempo::ler(const QVariant& v) {
  if (!presente(v)) return std::nullopt;
  QString t = v.toString().trimmed();
  // Databases often separate date and time with a space, and position 10 is where it falls in
  // "2024-03-15 08:30:00". The size test comes first so that a bare date of ten characters is not
  // indexed past its end.
  if (t.size() > 10 && t.at(10) == QLatin1Char(' ')) t[10] = QLatin1Char('T');
  QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
  // Unreadable text counts as no date, so callers fall back to empty or to now instead of failing.
  if (!d.isValid()) return std::nullopt;
  return d;
}

RestauranteAmbienteModel RestauranteAmbienteModel::fromMap(const QVariantMap& m) {
  constexpr const char* r = "ambiente do restaurante";
  RestauranteAmbienteModel a;
  a.id = rmIdOuNovo(m);
  a.empresaId = rmTexto(m, "empresa_id");
  a.filialId = rmTexto(m, "filial_id");
  a.nome = rmTexto(m, "nome");
  a.descricao = rmTexto(m, "descricao");
  a.ordem = static_cast<int>(rmInteiro(m, "ordem", 0, r));
  // A row that gives no value counts as active; only a stored value can switch it off. The other
  // records with this column follow the same default.
  a.ativo = static_cast<int>(rmInteiro(m, "ativo", 1, r));
  a.criadoEm = rmQuandoOuAgora(m, "criado_em");
  return a;
}

RestauranteMesaModel RestauranteMesaModel::fromMap(const QVariantMap& m) {
  constexpr const char* r = "registro da mesa";
  RestauranteMesaModel x;
  x.id = rmIdOuNovo(m);
  x.empresaId = rmTexto(m, "empresa_id");
  x.filialId = rmTexto(m, "filial_id");
  x.ambienteId = rmTexto(m, "ambiente_id");
  // The reader returns 64 bits and the field is an int, so stored table numbers and capacities
  // must fit in 32 bits.
  x.numero = static_cast<int>(rmInteiro(m, "numero", 1, r));
  x.capacidade = static_cast<int>(rmInteiro(m, "capacidade", 4, r));
  x.status = StatusMesaExt::fromString(rmTexto(m, "status"));
  x.posX = rmReal(m, "pos_x", 0, r);
  x.posY = rmReal(m, "pos_y", 0, r);
  x.ativo = static_cast<int>(rmInteiro(m, "ativo", 1, r));
  x.criadoEm = rmQuandoOuAgora(m, "criado_em");
  x.ambienteNome = rmTexto(m, "ambiente_nome");
  x.garcomAtual = rmTexto(m, "garcom_atual");
  // Left empty when there is no opening time; using now would make a free table look as if it had
  // just been opened.
  x.abertaEm = rmQuando(m, "aberta_em");
  // Money keeps the full 64 bits, unlike the counts around it, which are narrowed to int.
  x.totalConsumoCentavos = rmInteiro(m, "total_consumo_centavos", 0, r);
  x.totalItensPendentes = static_cast<int>(rmInteiro(m, "total_itens_pendentes", 0, r));
  return x;
}

RestauranteComandaModel::RestauranteComandaModel(const QString& i, QString n, std::optional<QString> c, QDateTime a)
    : id(i.isEmpty() ? UuidUtil::v7() : i), numero(std::move(n)), clienteNome(std::move(c)), abertoEm(std::move(a)) {}

RestaurantePedidoItemAdicionalModel RestaurantePedidoItemAdicionalModel::fromMap(const QVariantMap& m) {
  constexpr const char* r = "adicional do item";
  RestaurantePedidoItemAdicionalModel a;
  a.id = rmIdOuNovo(m);
  a.pedidoItemId = rmTextoOu(m, "pedido_item_id");
  a.grupoId = rmTexto(m, "grupo_id");
  a.nomeGrupo = rmTextoOu(m, "nome_grupo");
  a.complementoId = rmTexto(m, "complemento_id");
  a.nomeComplemento = rmTextoOu(m, "nome_complemento");
  // A missing quantity means one unit, not none.
  a.quantidade = rmReal(m, "quantidade", 1.0, r);
  a.precoUnitarioCentavos = rmInteiro(m, "preco_unitario_centavos", 0, r);
  // The total is read, not computed from quantity and unit price, so whoever changes either of
  // those must update it as well.
  a.totalCentavos = rmInteiro(m, "total_centavos", 0, r);
  return a;
}

// Group and complement ids are written as null when absent. The other texts are plain strings and
// are written even when empty.
QVariantMap RestaurantePedidoItemAdicionalModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("pedido_item_id"), pedidoItemId},
          {QStringLiteral("grupo_id"), rmNulo(grupoId)},
          {QStringLiteral("nome_grupo"), nomeGrupo},
          {QStringLiteral("complemento_id"), rmNulo(complementoId)},
          {QStringLiteral("nome_complemento"), nomeComplemento},
          {QStringLiteral("quantidade"), quantidade},
          {QStringLiteral("preco_unitario_centavos"), precoUnitarioCentavos},
          {QStringLiteral("total_centavos"), totalCentavos}};
}

// The row holds only the item's own columns, so the extras come from the caller, already
// converted, and are copied in as given. Their parent ids are not checked against this item.
RestaurantePedidoItemModel RestaurantePedidoItemModel::fromMap(
    const QVariantMap& m, const QList<RestaurantePedidoItemAdicionalModel>& adicionais) {
  constexpr const char* r = "item do pedido";
  RestaurantePedidoItemModel i;
  i.id = rmIdOuNovo(m);
  i.pedidoId = rmTextoOu(m, "pedido_id");
  i.produtoId = rmTextoOu(m, "produto_id");
  i.codigoProduto = rmTextoOu(m, "codigo_produto");
  i.descricaoProduto = rmTextoOu(m, "descricao_produto");
  i.quantidade = rmReal(m, "quantidade", 1.0, r);
  i.precoUnitarioCentavos = rmInteiro(m, "preco_unitario_centavos", 0, r);
  i.descontoCentavos = rmInteiro(m, "desconto_centavos", 0, r);
  i.totalCentavos = rmInteiro(m, "total_centavos", 0, r);
  i.setorProducao = SetorProducaoExt::fromString(rmTexto(m, "setor_producao"));
  i.statusProducao = StatusProducaoItemExt::fromString(rmTexto(m, "status_producao"));
  i.observacoes = rmTexto(m, "observacoes");
  // Only creation falls back to now. The four stage dates stay empty until recorded, and a made-up
  // time there would show a step that never took place.
  i.criadoEm = rmQuandoOuAgora(m, "criado_em");
  i.iniciadoEm = rmQuando(m, "iniciado_em");
  i.prontoEm = rmQuando(m, "pronto_em");
  i.entregueEm = rmQuando(m, "entregue_em");
  i.canceladoEm = rmQuando(m, "cancelado_em");
  i.motivoCancelamento = rmTexto(m, "motivo_cancelamento");
  i.adicionais = adicionais;
  return i;
}

// The extras are not part of this map and must be written separately, each with its pedido_item_id
// set to this id.
QVariantMap RestaurantePedidoItemModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("pedido_id"), pedidoId},
          {QStringLiteral("produto_id"), produtoId},
          {QStringLiteral("codigo_produto"), codigoProduto},
          {QStringLiteral("descricao_produto"), descricaoProduto},
          {QStringLiteral("quantidade"), quantidade},
          {QStringLiteral("preco_unitario_centavos"), precoUnitarioCentavos},
          {QStringLiteral("desconto_centavos"), descontoCentavos},
          {QStringLiteral("total_centavos"), totalCentavos},
          {QStringLiteral("setor_producao"), SetorProducaoExt::nome(setorProducao)},
          {QStringLiteral("status_producao"), StatusProducaoItemExt::nome(statusProducao)},
          {QStringLiteral("observacoes"), rmNulo(observacoes)},
          {QStringLiteral("criado_em"), RestauranteTempo::texto(criadoEm)},
          {QStringLiteral("iniciado_em"), rmNulo(iniciadoEm)},
          {QStringLiteral("pronto_em"), rmNulo(prontoEm)},
          {QStringLiteral("entregue_em"), rmNulo(entregueEm)},
          {QStringLiteral("cancelado_em"), rmNulo(canceladoEm)},
          {QStringLiteral("motivo_cancelamento"), rmNulo(motivoCancelamento)}};
}

RestaurantePedidoModel RestaurantePedidoModel::fromMap(const QVariantMap& m,
                                                       const QList<RestaurantePedidoItemModel>& itens) {
  constexpr const char* r = "pedido do restaurante";
  RestaurantePedidoModel p;
  p.id = rmIdOuNovo(m);
  // The order's company id is plain text, not optional, so a row without one takes this fixed id
  // and toMap writes it back as if it had been stored.
  p.empresaId = rmTextoOu(m, "empresa_id", QStringLiteral("empresa_padrao"));
  p.filialId = rmTexto(m, "filial_id");
  p.comandaId = rmTexto(m, "comanda_id");
  p.mesaId = rmTexto(m, "mesa_id");
  // Read without a default so the number stays empty when the order has no table; a default of 0
  // or 1 would point at a table.
  if (const auto n = LeituraLinha::inteiro(m.value(QStringLiteral("mesa_numero")), "mesa_numero", r))
    p.mesaNumero = static_cast<int>(*n);
  p.canal = CanalAtendimentoExt::fromString(rmTexto(m, "canal"));
  p.numeroPedido = static_cast<int>(rmInteiro(m, "numero_pedido", 1, r));
  p.garcomId = rmTexto(m, "garcom_id");
  p.garcomNome = rmTexto(m, "garcom_nome");
  p.clienteNome = rmTexto(m, "cliente_nome");
  p.clienteTelefone = rmTexto(m, "cliente_telefone");
  p.status = StatusPedidoExt::fromString(rmTexto(m, "status"));
  // Subtotal, fees, discount and total are independent stored values. Nothing here checks that
  // they add up, nor compares them with the items.
  p.subtotalCentavos = rmInteiro(m, "subtotal_centavos", 0, r);
  p.taxaServicoCentavos = rmInteiro(m, "taxa_servico_centavos", 0, r);
  p.taxaEntregaCentavos = rmInteiro(m, "taxa_entrega_centavos", 0, r);
  p.descontoCentavos = rmInteiro(m, "desconto_centavos", 0, r);
  p.totalCentavos = rmInteiro(m, "total_centavos", 0, r);
  p.observacao = rmTexto(m, "observacao");
  p.vendaId = rmTexto(m, "venda_id");
  p.criadoEm = rmQuandoOuAgora(m, "criado_em");
  // When both dates are missing, each takes its own reading of the clock, so the two can differ by
  // a moment.
  p.atualizadoEm = rmQuandoOuAgora(m, "atualizado_em");
  p.itens = itens;
  return p;
}

// The item list is left out, so saving an order takes this map plus one map per item. The update
// time is written as the field holds it: code that changes an order must set atualizadoEm first.
QVariantMap RestaurantePedidoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), rmNulo(filialId)},
          {QStringLiteral("comanda_id"), rmNulo(comandaId)},
          {QStringLiteral("mesa_id"), rmNulo(mesaId)},
          {QStringLiteral("mesa_numero"), mesaNumero ? QVariant(*mesaNumero) : QVariant()},
          {QStringLiteral("canal"), CanalAtendimentoExt::nome(canal)},
          {QStringLiteral("numero_pedido"), numeroPedido},
          {QStringLiteral("garcom_id"), rmNulo(garcomId)},
          {QStringLiteral("garcom_nome"), rmNulo(garcomNome)},
          {QStringLiteral("cliente_nome"), rmNulo(clienteNome)},
          {QStringLiteral("cliente_telefone"), rmNulo(clienteTelefone)},
          {QStringLiteral("status"), StatusPedidoExt::nome(status)},
          {QStringLiteral("subtotal_centavos"), subtotalCentavos},
          {QStringLiteral("taxa_servico_centavos"), taxaServicoCentavos},
          {QStringLiteral("taxa_entrega_centavos"), taxaEntregaCentavos},
          {QStringLiteral("desconto_centavos"), descontoCentavos},
          {QStringLiteral("total_centavos"), totalCentavos},
          {QStringLiteral("observacao"), rmNulo(observacao)},
          {QStringLiteral("venda_id"), rmNulo(vendaId)},
          {QStringLiteral("criado_em"), RestauranteTempo::texto(criadoEm)},
          {QStringLiteral("atualizado_em"), RestauranteTempo::texto(atualizadoEm)}};
}

RestauranteComboItemModel RestauranteComboItemModel::fromMap(const QVariantMap& m) {
  constexpr const char* r = "item do combo";
  RestauranteComboItemModel i;
  i.id = rmIdOuNovo(m);
  i.comboId = rmTexto(m, "combo_id");
  i.produtoId = rmTextoOu(m, "produto_id");
  i.descricaoProduto = rmTexto(m, "descricao_produto");
  i.quantidade = rmReal(m, "quantidade", 1.0, r);
  i.precoOriginalCentavos = rmInteiro(m, "preco_original_centavos", 0, r);
  // Substitution is off unless the row says otherwise, the opposite of the default for ativo.
  i.permiteSubstituicao = static_cast<int>(rmInteiro(m, "permite_substituicao", 0, r));
  return i;
}

RestauranteComboModel RestauranteComboModel::fromMap(const QVariantMap& m,
                                                     const QList<RestauranteComboItemModel>& itens) {
  constexpr const char* r = "combo";
  RestauranteComboModel c;
  c.id = rmIdOuNovo(m);
  c.produtoId = rmTextoOu(m, "produto_id");
  c.nome = rmTextoOu(m, "nome");
  c.descricao = rmTexto(m, "descricao");
  // The combo has a price of its own. It is not the sum of the items' original prices, which are
  // kept beside it in each item.
  c.precoComboCentavos = rmInteiro(m, "preco_combo_centavos", 0, r);
  c.ativo = static_cast<int>(rmInteiro(m, "ativo", 1, r));
  c.itens = itens;
  return c;
}

RestauranteComplementoItemModel RestauranteComplementoItemModel::fromMap(const QVariantMap& m) {
  constexpr const char* r = "complemento";
  RestauranteComplementoItemModel c;
  c.id = rmIdOuNovo(m);
  c.grupoId = rmTexto(m, "grupo_id");
  c.produtoIdInsumo = rmTexto(m, "produto_id_insumo");
  c.nome = rmTextoOu(m, "nome");
  // A missing price reads as 0, so the complement adds nothing to the bill.
  c.precoAdicionalCentavos = rmInteiro(m, "preco_adicional_centavos", 0, r);
  c.ordem = static_cast<int>(rmInteiro(m, "ordem", 0, r));
  c.ativo = static_cast<int>(rmInteiro(m, "ativo", 1, r));
  return c;
}

RestauranteGrupoComplementoModel RestauranteGrupoComplementoModel::fromMap(
    const QVariantMap& m, const QList<RestauranteComplementoItemModel>& itens) {
  constexpr const char* r = "grupo de complementos";
  RestauranteGrupoComplementoModel g;
  g.id = rmIdOuNovo(m);
  g.empresaId = rmTexto(m, "empresa_id");
  g.nome = rmTextoOu(m, "nome");
  // Read as a real because the flag may come back as 1 or 1.0 depending on the column type. Only
  // exactly 1 makes the group mandatory; 0, 2 or no value leaves it optional.
  g.obrigatorio = LeituraLinha::real(m.value(QStringLiteral("obrigatorio")), "obrigatorio", r).value_or(0) == 1.0;
  // With neither limit stored, the group allows from none to one choice. The two are not compared,
  // so a minimum above the maximum is kept as it is.
  g.minQtd = static_cast<int>(rmInteiro(m, "min_qtd", 0, r));
  g.maxQtd = static_cast<int>(rmInteiro(m, "max_qtd", 1, r));
  g.ordem = static_cast<int>(rmInteiro(m, "ordem", 0, r));
  g.ativo = static_cast<int>(rmInteiro(m, "ativo", 1, r));
  g.itens = itens;
  return g;
}

RestauranteFichaTecnicaItemModel RestauranteFichaTecnicaItemModel::fromMap(const QVariantMap& m) {
  constexpr const char* r = "ingrediente da ficha técnica";
  RestauranteFichaTecnicaItemModel i;
  i.id = rmIdOuNovo(m);
  i.fichaTecnicaId = rmTexto(m, "ficha_tecnica_id");
  i.ingredienteProdutoId = rmTextoOu(m, "ingrediente_produto_id");
  i.descricaoIngrediente = rmTexto(m, "descricao_ingrediente");
  i.quantidade = rmReal(m, "quantidade", 1.0, r);
  i.unidadeMedida = rmTexto(m, "unidade_medida");
  // No recorded loss means 0. The factor is only carried: the costs below come from the row and
  // are not adjusted by it or by the quantity.
  i.fatorPerda = rmReal(m, "fator_perda", 0.0, r);
  i.custoUnitarioCentavos = rmInteiro(m, "custo_unitario_centavos", 0, r);
  i.custoTotalCentavos = rmInteiro(m, "custo_total_centavos", 0, r);
  return i;
}

RestauranteFichaTecnicaModel RestauranteFichaTecnicaModel::fromMap(
    const QVariantMap& m, const QList<RestauranteFichaTecnicaItemModel>& itens) {
  constexpr const char* r = "ficha técnica";
  RestauranteFichaTecnicaModel f;
  f.id = rmIdOuNovo(m);
  f.produtoId = rmTextoOu(m, "produto_id");
  f.descricaoProduto = rmTexto(m, "descricao_produto");
  // A missing yield reads as 1, so a cost divided by it stays whole instead of meeting a zero.
  f.rendimento = rmReal(m, "rendimento", 1.0, r);
  // The sheet's total cost is the stored figure, not a sum over the ingredients passed in, so a
  // change to an ingredient does not reach it by itself.
  f.custoTotalCentavos = rmInteiro(m, "custo_total_centavos", 0, r);
  f.instrucoesPreparo = rmTexto(m, "instrucoes_preparo");
  f.ativo = static_cast<int>(rmInteiro(m, "ativo", 1, r));
  f.criadoEm = rmQuandoOuAgora(m, "criado_em");
  f.itens = itens;
  return f;
}
