#include "models/movimentacao_estoque_model.h"

#include <array>
#include <utility>

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

namespace {

using T = TipoMovimentacaoEstoque;

struct InfoTipo {
  T tipo;
  const char* nome;
  const char* label;
  bool entrada;
  bool saida;
  bool ajuste;
};

const std::array<InfoTipo, 16>& infoTipos() {
  static const std::array<InfoTipo, 16> t{{
      {T::ENTRADA, "ENTRADA", "Entrada Manual", true, false, false},
      {T::SAIDA, "SAIDA", "Baixa Manual", false, true, false},
      {T::AJUSTE, "AJUSTE", "Ajuste de Saldo", false, false, true},
      {T::VENDA, "VENDA", "Venda no PDV", false, true, false},
      {T::CANCELAMENTO_VENDA, "CANCELAMENTO_VENDA", "Estorno de Venda", true, false, false},
      {T::RECEBIMENTO_COMPRA, "RECEBIMENTO_COMPRA", "Recebimento de Compra", true, false, false},
      {T::PERDA, "PERDA", "Perda de Estoque", false, true, false},
      {T::AVARIA, "AVARIA", "Avaria", false, true, false},
      {T::VENCIMENTO, "VENCIMENTO", "Vencimento", false, true, false},
      {T::QUEBRA, "QUEBRA", "Quebra", false, true, false},
      {T::FURTO, "FURTO", "Furto / Extravio", false, true, false},
      {T::CONSUMO_INTERNO, "CONSUMO_INTERNO", "Consumo Interno", false, true, false},
      {T::DIFERENCA_INVENTARIO, "DIFERENCA_INVENTARIO", "Diferença de Inventário", false, false, true},
      {T::CORRECAO_SALDO, "CORRECAO_SALDO", "Correção de Saldo", false, false, true},
      {T::AJUSTE_ENTRADA, "AJUSTE_ENTRADA", "Ajuste de Entrada", true, false, true},
      {T::AJUSTE_SAIDA, "AJUSTE_SAIDA", "Ajuste de Saída", false, true, true},
  }};
  return t;
}

const InfoTipo& info(T tipo) {
  for (const InfoTipo& i : infoTipos())
    if (i.tipo == tipo) return i;
  return infoTipos().front();
}

std::optional<QString> textoDe(const QVariantMap& m, const char* coluna, const char* servidor = nullptr) {
  return LeituraLinha::texto(LeituraLinha::valor(m, coluna, servidor));
}

}  // namespace

QString MovimentacaoEstoqueModel::nomeTipo(TipoMovimentacaoEstoque tipo) {
  return QString::fromLatin1(info(tipo).nome);
}

TipoMovimentacaoEstoque MovimentacaoEstoqueModel::tipoDoTexto(const QString& texto) {
  for (const InfoTipo& i : infoTipos())
    if (texto == QLatin1String(i.nome)) return i.tipo;
  if (texto.contains(QLatin1String("ENTRADA"))) return T::ENTRADA;
  if (texto.contains(QLatin1String("SAIDA")) || texto.contains(QLatin1String("BAIXA"))) return T::SAIDA;
  if (texto.contains(QLatin1String("AJUSTE"))) return T::AJUSTE;
  if (texto.contains(QLatin1String("CANCEL"))) return T::CANCELAMENTO_VENDA;
  return T::ENTRADA;
}

QString MovimentacaoEstoqueModel::label(TipoMovimentacaoEstoque tipo) { return QString::fromUtf8(info(tipo).label); }
bool MovimentacaoEstoqueModel::isEntrada(TipoMovimentacaoEstoque tipo) { return info(tipo).entrada; }
bool MovimentacaoEstoqueModel::isSaida(TipoMovimentacaoEstoque tipo) { return info(tipo).saida; }
bool MovimentacaoEstoqueModel::isAjuste(TipoMovimentacaoEstoque tipo) { return info(tipo).ajuste; }

QString MovimentacaoEstoqueModel::tipoTexto() const { return tipoRecebido ? *tipoRecebido : nomeTipo(tipo); }

bool MovimentacaoEstoqueModel::defineSaldo() const { return tipoTexto() == QLatin1String("AJUSTE"); }

QVariantMap MovimentacaoEstoqueModel::toMap() const {
  using LeituraLinha::ouNulo;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("produto_id"), produtoId},
          {QStringLiteral("tipo"), tipoTexto()},
          {QStringLiteral("quantidade"), quantidade},
          {QStringLiteral("motivo"), motivo.trimmed()},
          {QStringLiteral("venda_id"), ouNulo(vendaId)},
          {QStringLiteral("filial_id"), ouNulo(filialId)},
          {QStringLiteral("armazem_id"), ouNulo(armazemId)},
          {QStringLiteral("origem_tipo"), ouNulo(origemTipo)},
          {QStringLiteral("origem_id"), ouNulo(origemId)},
          {QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora)}};
}

MovimentacaoEstoqueModel MovimentacaoEstoqueModel::fromMap(const QVariantMap& m) {
  MovimentacaoEstoqueModel r;
  const QString tipo = textoDe(m, "tipo").value_or(QString());
  r.tipo = tipoDoTexto(tipo);
  // a kind this program does not name is kept as it came, so a rewrite never changes it
  if (!tipo.isEmpty() && tipo != nomeTipo(r.tipo)) r.tipoRecebido = tipo;
  if (const auto id = textoDe(m, "id"); id && !id->isEmpty()) r.id = *id;
  r.produtoId = textoDe(m, "produto_id", "product_id").value_or(QString());
  r.quantidade = LeituraLinha::real(LeituraLinha::valor(m, "quantidade", "quantity"), "quantidade",
                                    "movimento de estoque")
                     .value_or(0.0);
  r.motivo = textoDe(m, "motivo", "reason").value_or(QString());
  r.vendaId = textoDe(m, "venda_id", "sale_id");
  r.filialId = textoDe(m, "filial_id");
  r.armazemId = textoDe(m, "armazem_id", "warehouse_id");
  r.origemTipo = textoDe(m, "origem_tipo");
  r.origemId = textoDe(m, "origem_id");
  const std::optional<QString> quando = textoDe(m, "criado_em", "data_hora");
  if (quando) {
    const QDateTime d = DateFormatter::parseIsoStringOrNull(*quando);
    if (d.isValid()) r.dataHora = d;
  }
  r.produtoDescricao = textoDe(m, "produto_descricao", "descricao");
  r.produtoCodigoInterno = textoDe(m, "produto_codigo_interno", "codigo_interno");
  r.produtoUnidade = textoDe(m, "produto_unidade", "unidade");
  return r;
}
