/*
 * Describes the stock ledger's kinds in one table and converts ledger rows to and from the model.
 * Names, labels, direction flags, the list of kinds and part of the exit set come from that table,
 * so a kind is described in one place. Reading keeps two views of the kind: the enum value nearest
 * to the text, and the text itself when the two differ. Writing and defineSaldo go by the text,
 * while the flags go by the enum value.
 */
#include "models/movimentacao_estoque_model.h"

#include <array>
#include <utility>

#include "core/utils/date_formatter.h"
#include "models/ajuste_estoque_model.h"
#include "models/leitura_linha.h"

namespace {

using TipoMov = TipoMovimentacaoEstoque;

// The flags are independent: AJUSTE_SAIDA is both an exit and an adjustment, while AJUSTE is an
// adjustment with no direction of its own.
struct MovInfoTipo {
  TipoMov tipo;
  const char* nome;
  const char* label;
  bool entrada;
  bool saida;
  bool ajuste;
};

// The row order matters twice: tipos() returns it as it stands, and movInfo falls back on the
// first row. A new enum value needs a row here and a larger array size. Labels hold accented
// letters and are decoded as UTF-8, names are plain ASCII.
const std::array<MovInfoTipo, 16>& movInfoTipos() {
  static const std::array<MovInfoTipo, 16> t{{
      {TipoMov::ENTRADA, "ENTRADA", "Entrada Manual", true, false, false},
      {TipoMov::SAIDA, "SAIDA", "Baixa Manual", false, true, false},
      {TipoMov::AJUSTE, "AJUSTE", "Ajuste de Saldo", false, false, true},
      {TipoMov::VENDA, "VENDA", "Venda no PDV", false, true, false},
      {TipoMov::CANCELAMENTO_VENDA, "CANCELAMENTO_VENDA", "Estorno de Venda", true, false, false},
      {TipoMov::RECEBIMENTO_COMPRA, "RECEBIMENTO_COMPRA", "Recebimento de Compra", true, false, false},
      {TipoMov::PERDA, "PERDA", "Perda de Estoque", false, true, false},
      {TipoMov::AVARIA, "AVARIA", "Avaria", false, true, false},
      {TipoMov::VENCIMENTO, "VENCIMENTO", "Vencimento", false, true, false},
      {TipoMov::QUEBRA, "QUEBRA", "Quebra", false, true, false},
      {TipoMov::FURTO, "FURTO", "Furto / Extravio", false, true, false},
      {TipoMov::CONSUMO_INTERNO, "CONSUMO_INTERNO", "Consumo Interno", false, true, false},
      {TipoMov::DIFERENCA_INVENTARIO, "DIFERENCA_INVENTARIO", "Diferença de Inventário", false, false, true},
      {TipoMov::CORRECAO_SALDO, "CORRECAO_SALDO", "Correção de Saldo", false, false, true},
      {TipoMov::AJUSTE_ENTRADA, "AJUSTE_ENTRADA", "Ajuste de Entrada", true, false, true},
      {TipoMov::AJUSTE_SAIDA, "AJUSTE_SAIDA", "Ajuste de Saída", false, true, true},
  }};
  return t;
}

// A value without a row gets the first one, ENTRADA, so callers always have a valid reference. It
// points into a static table and stays valid for the whole run.
const MovInfoTipo& movInfo(TipoMov tipo) {
  for (const MovInfoTipo& i : movInfoTipos())
    if (i.tipo == tipo) return i;
  return movInfoTipos().front();
}

// The optional last key is another name of the same column, such as "product_id" for "produto_id".
std::optional<QString> movTextoDe(const QVariantMap& m, const char* coluna, const char* servidor = nullptr) {
  return LeituraLinha::texto(LeituraLinha::valor(m, coluna, servidor));
}

}  // namespace

QString MovimentacaoEstoqueModel::nomeTipo(TipoMovimentacaoEstoque tipo) {
  return QString::fromLatin1(movInfo(tipo).nome);
}

TipoMovimentacaoEstoque MovimentacaoEstoqueModel::tipoDoTexto(const QString& texto) {
  for (const MovInfoTipo& i : movInfoTipos())
    if (texto == QLatin1String(i.nome)) return i.tipo;
  // The order of these case-sensitive tests decides texts that match more than one: "AJUSTE_BAIXA"
  // becomes SAIDA, because BAIXA is tried before AJUSTE. "TRANSFERENCIA_SAIDA" becomes SAIDA as
  // well.
  if (texto.contains(QLatin1String("ENTRADA"))) return TipoMov::ENTRADA;
  if (texto.contains(QLatin1String("SAIDA")) || texto.contains(QLatin1String("BAIXA"))) return TipoMov::SAIDA;
  if (texto.contains(QLatin1String("AJUSTE"))) return TipoMov::AJUSTE;
  if (texto.contains(QLatin1String("CANCEL"))) return TipoMov::CANCELAMENTO_VENDA;
  return TipoMov::ENTRADA;
}

QString MovimentacaoEstoqueModel::label(TipoMovimentacaoEstoque tipo) { return QString::fromUtf8(movInfo(tipo).label); }
bool MovimentacaoEstoqueModel::isEntrada(TipoMovimentacaoEstoque tipo) { return movInfo(tipo).entrada; }
bool MovimentacaoEstoqueModel::isSaida(TipoMovimentacaoEstoque tipo) { return movInfo(tipo).saida; }
bool MovimentacaoEstoqueModel::isAjuste(TipoMovimentacaoEstoque tipo) { return movInfo(tipo).ajuste; }

QString MovimentacaoEstoqueModel::rotulo() const {
  // A received kind is shown as it came, ahead of the transfer wording and the table's label.
  if (tipoRecebido) return *tipoRecebido;
  // Either an exit kind or a negative quantity marks the outgoing side, so an AJUSTE row of -3
  // from a transfer reads "Transferência (Saída)".
  if (origemTipo == OrigemMovimentacao::kTransferencia)
    return isSaida(tipo) || quantidade < 0 ? QStringLiteral("Transferência (Saída)")
                                           : QStringLiteral("Transferência (Entrada)");
  return label(tipo);
}

QList<TipoMovimentacaoEstoque> MovimentacaoEstoqueModel::tipos() {
  QList<TipoMovimentacaoEstoque> out;
  for (const MovInfoTipo& i : movInfoTipos()) out << i.tipo;
  return out;
}

// Built on the first call and then shared; the returned reference stays valid. The set takes
// duplicates from its three sources without harm.
const QSet<QString>& MovimentacaoEstoqueModel::tiposDeSaida() {
  static const QSet<QString> kSaidas = [] {
    // TRANSFERENCIA_SAIDA and DEVOLUCAO_FORNECEDOR have no enum value, so the table loop below
    // could not supply them.
    QSet<QString> s{QStringLiteral("SAIDA"),
                    QStringLiteral("VENDA"),
                    QStringLiteral("AJUSTE_SAIDA"),
                    QStringLiteral("PERDA"),
                    QStringLiteral("TRANSFERENCIA_SAIDA"),
                    QStringLiteral("DEVOLUCAO_FORNECEDOR")};
    for (const MovInfoTipo& i : movInfoTipos())
      if (i.saida) s << QString::fromLatin1(i.nome);
    // an adjustment's kind and the ledger kind it writes, for every kind that lowers stock
    for (const TipoAjusteEstoque a : AjusteEnums::tipos()) {
      // Kinds that do not lower stock are skipped, otherwise readers would count their rows as
      // exits.
      if (!AjusteEstoqueModel::baixaEstoque(a)) continue;
      s << AjusteEnums::nome(a) << nomeTipo(AjusteEstoqueModel::tipoMovimentacao(a));
    }
    return s;
  }();
  return kSaidas;
}

QString MovimentacaoEstoqueModel::tipoTexto() const { return tipoRecebido ? *tipoRecebido : nomeTipo(tipo); }

// Compares the text, not the enum value: a received "AJUSTE_LOTE" has tipo AJUSTE and still does
// not set the balance. It is also narrower than isAjuste, which holds for CORRECAO_SALDO too.
bool MovimentacaoEstoqueModel::defineSaldo() const { return tipoTexto() == QLatin1String("AJUSTE"); }

QVariantMap MovimentacaoEstoqueModel::toMap() const {
  using LeituraLinha::ouNulo;
  QVariantMap m{{QStringLiteral("id"), id},
                {QStringLiteral("produto_id"), produtoId},
                {QStringLiteral("tipo"), tipoTexto()},
                {QStringLiteral("quantidade"), quantidade},
                {QStringLiteral("motivo"), motivo.trimmed()},
                {QStringLiteral("venda_id"), ouNulo(vendaId)},
                {QStringLiteral("filial_id"), ouNulo(filialId)},
                {QStringLiteral("armazem_id"), ouNulo(armazemId)},
                {QStringLiteral("origem_tipo"), ouNulo(origemTipo)},
                {QStringLiteral("origem_id"), ouNulo(origemId)},
                {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
                {QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora)}};
  // The key is left out when the earlier balance is unknown, unlike the other optional columns,
  // which are always in the map.
  if (saldoAnterior) m.insert(QStringLiteral("saldo_anterior"), *saldoAnterior);
  return m;
}

MovimentacaoEstoqueModel MovimentacaoEstoqueModel::fromMap(const QVariantMap& m) {
  MovimentacaoEstoqueModel r;
  const QString tipo = movTextoDe(m, "tipo").value_or(QString());
  // For "TRANSFERENCIA_SAIDA" tipo becomes SAIDA, whose name differs, so the original text goes to
  // tipoRecebido. For "VENDA" the names agree and tipoRecebido stays empty.
  r.tipo = tipoDoTexto(tipo);
  // a kind this program does not name is kept as it came, so a rewrite never changes it
  if (!tipo.isEmpty() && tipo != nomeTipo(r.tipo)) r.tipoRecebido = tipo;
  // Without an id in the row, the new one made by the field's initializer stays.
  if (const auto id = movTextoDe(m, "id"); id && !id->isEmpty()) r.id = *id;
  r.produtoId = movTextoDe(m, "produto_id", "product_id").value_or(QString());
  r.quantidade =
      LeituraLinha::real(LeituraLinha::valor(m, "quantidade", "quantity"), "quantidade", "movimento de estoque")
          .value_or(0.0);
  // No default here, unlike the quantity: an absent earlier balance must stay distinct from a
  // balance of 0.
  r.saldoAnterior = LeituraLinha::real(LeituraLinha::valor(m, "saldo_anterior", "previous_balance"), "saldo_anterior",
                                       "movimento de estoque");
  r.motivo = movTextoDe(m, "motivo", "reason").value_or(QString());
  r.vendaId = movTextoDe(m, "venda_id", "sale_id");
  r.filialId = movTextoDe(m, "filial_id");
  r.armazemId = movTextoDe(m, "armazem_id", "warehouse_id");
  r.origemTipo = movTextoDe(m, "origem_tipo");
  r.origemId = movTextoDe(m, "origem_id");
  r.usuarioId = movTextoDe(m, "usuario_id", "user_id");
  const std::optional<QString> quando = movTextoDe(m, "criado_em", "data_hora");
  if (quando) {
    // A time that cannot be parsed is ignored and the row keeps the moment the model was made.
    const QDateTime d = DateFormatter::parseIsoStringOrNull(*quando);
    if (d.isValid()) r.dataHora = d;
  }
  r.produtoDescricao = movTextoDe(m, "produto_descricao", "descricao");
  r.produtoCodigoInterno = movTextoDe(m, "produto_codigo_interno", "codigo_interno");
  r.produtoUnidade = movTextoDe(m, "produto_unidade", "unidade");
  r.vendaNumero = movTextoDe(m, "venda_numero");
  r.usuarioNome = movTextoDe(m, "usuario_nome");
  // A blank user name counts as missing, so the name of the sale's user takes its place.
  if (!r.usuarioNome || r.usuarioNome->trimmed().isEmpty()) r.usuarioNome = movTextoDe(m, "venda_usuario_nome");
  return r;
}
