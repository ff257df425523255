/*
 * Builds purchase suggestions and their lines from rows, writes them back, and computes counts and
 * totals over the lines in memory. Reading goes through LeituraLinha, which is given the column
 * and a record label for its errors. Lines are read separately and handed to the suggestion's
 * fromMap. Line costs are stored values, so the approved total is right only while each line's
 * quantity and cost are changed together.
 */
#include "models/sugestao_compra_model.h"

#include "core/utils/dinheiro_exato.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

QString idDaSugestao(const std::optional<QString>& id) { return id && !id->isEmpty() ? *id : UuidUtil::v7(); }

// A flag column: approved unless it holds 0.
bool flagDaSugestao(const QVariant& v, const char* coluna, const char* registro) {
  // Read as a number, so any non-zero value approves. Absence is tested before the optional is
  // dereferenced.
  const auto n = LeituraLinha::real(v, coluna, registro);
  return !n || *n != 0;
}

}  // namespace

// The comparison is exact and case-sensitive: "ruptura" ranks 5, as does the filter value kTodos.
int CriticidadeSugestao::prioridade(const QString& criticidade) {
  if (criticidade == kRuptura) return 1;
  if (criticidade == kAlerta) return 2;
  if (criticidade == kNormal) return 3;
  if (criticidade == kExcesso) return 4;
  return 5;
}

// Each new line gets its own id at once; copying a line copies the id as well.
SugestaoCompraItemModel::SugestaoCompraItemModel() : id(UuidUtil::v7()) {}

// Works in whole cents: 2.5 units at 333 cents make 832.5, stored as 833.
qint64 SugestaoCompraItemModel::custoDe(double quantidade, qint64 custoUnitarioCentavos) {
  return DinheiroExato::totalLinha(quantidade, custoUnitarioCentavos);
}

// Change the approved quantity through here: assigning the field alone leaves the old cost in
// totalAprovadoCentavos. With a unit cost of 250 cents, a quantity of 3 sets the cost to 750. The
// suggested quantity and the approval flag are untouched.
void SugestaoCompraItemModel::atualizarQuantidadeAprovada(double quantidade) {
  quantidadeAprovada = quantidade;
  custoTotalCentavos = custoDe(quantidade, custoUnitarioCentavos);
}

SugestaoCompraItemModel SugestaoCompraItemModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  SugestaoCompraItemModel i;
  // The id comes first because the error label below contains it. A row without an id gets a fresh
  // one, so reading it twice gives two different ids.
  i.id = idDaSugestao(texto(valor(row, "id")));
  const QByteArray registro = (QStringLiteral("item da sugestão de compra ") + i.id).toUtf8();
  // reg points into registro's buffer, so registro must stay alive and unmodified until the last
  // column is read.
  const char* reg = registro.constData();
  auto realDe = [&](const char* coluna) { return real(valor(row, coluna), coluna, reg).value_or(0); };
  i.sugestaoId = texto(valor(row, "sugestao_id")).value_or(QString());
  i.produtoId = texto(valor(row, "produto_id")).value_or(QString());
  i.fornecedorId = texto(valor(row, "fornecedor_id"));
  i.fornecedorNome = texto(valor(row, "fornecedor_nome"));
  i.estoqueAtual = realDe("estoque_atual");
  i.estoqueMinimo = realDe("estoque_minimo");
  i.estoqueTransito = realDe("estoque_transito");
  i.vendaMediaDiaria = realDe("venda_media_diaria");
  i.previsaoDiasCobertura = realDe("previsao_dias_cobertura");
  i.diasCoberturaAlvo =
      static_cast<int>(inteiro(valor(row, "dias_cobertura_alvo"), "dias_cobertura_alvo", reg).value_or(30));
  i.leadTimeDias = static_cast<int>(inteiro(valor(row, "lead_time_dias"), "lead_time_dias", reg).value_or(3));
  i.estoqueSeguranca = realDe("estoque_seguranca");
  i.pontoPedido = realDe("ponto_pedido");
  i.necessidadeBruta = realDe("necessidade_bruta");
  i.quantidadeSugerida = realDe("quantidade_sugerida");
  i.quantidadeAprovada = realDe("quantidade_aprovada");
  i.custoUnitarioCentavos =
      inteiro(valor(row, "custo_unitario_centavos"), "custo_unitario_centavos", reg).value_or(0);
  // The stored total is taken as it is, not recomputed from quantity and unit cost.
  i.custoTotalCentavos = inteiro(valor(row, "custo_total_centavos"), "custo_total_centavos", reg).value_or(0);
  i.criticidade = texto(valor(row, "criticidade")).value_or(CriticidadeSugestao::kNormal);
  i.motivoSugestao = texto(valor(row, "motivo_sugestao"));
  i.aprovadoParaPedido = flagDaSugestao(valor(row, "aprovado_para_pedido"), "aprovado_para_pedido", reg);
  i.produtoDescricao = texto(valor(row, "produto_descricao"));
  i.produtoCodigo = texto(valor(row, "produto_codigo"));
  i.produtoUnidade = texto(valor(row, "produto_unidade"));
  i.categoriaNome = texto(valor(row, "categoria_nome"));
  return i;
}

// Product description, code, unit and category are left out, so a line read back from this map
// alone has them empty. The approval flag is written as 1 or 0, matching what flagDaSugestao
// reads.
QVariantMap SugestaoCompraItemModel::toMap() const {
  using namespace LeituraLinha;
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("sugestao_id"), sugestaoId},
      {QStringLiteral("produto_id"), produtoId},
      {QStringLiteral("fornecedor_id"), ouNulo(fornecedorId)},
      {QStringLiteral("fornecedor_nome"), aparado(fornecedorNome)},
      {QStringLiteral("estoque_atual"), estoqueAtual},
      {QStringLiteral("estoque_minimo"), estoqueMinimo},
      {QStringLiteral("estoque_transito"), estoqueTransito},
      {QStringLiteral("venda_media_diaria"), vendaMediaDiaria},
      {QStringLiteral("previsao_dias_cobertura"), previsaoDiasCobertura},
      {QStringLiteral("dias_cobertura_alvo"), diasCoberturaAlvo},
      {QStringLiteral("lead_time_dias"), leadTimeDias},
      {QStringLiteral("estoque_seguranca"), estoqueSeguranca},
      {QStringLiteral("ponto_pedido"), pontoPedido},
      {QStringLiteral("necessidade_bruta"), necessidadeBruta},
      {QStringLiteral("quantidade_sugerida"), quantidadeSugerida},
      {QStringLiteral("quantidade_aprovada"), quantidadeAprovada},
      {QStringLiteral("custo_unitario_centavos"), custoUnitarioCentavos},
      {QStringLiteral("custo_total_centavos"), custoTotalCentavos},
      {QStringLiteral("criticidade"), criticidade},
      {QStringLiteral("motivo_sugestao"), aparado(motivoSugestao)},
      {QStringLiteral("aprovado_para_pedido"), aprovadoParaPedido ? 1 : 0},
  };
}

// criadoEm copies dataGeracao, so both start at the same UTC instant. This relies on dataGeracao
// being declared before criadoEm in the struct, since members are initialised in declaration
// order.
SugestaoCompraModel::SugestaoCompraModel()
    : id(UuidUtil::v7()), dataGeracao(QDateTime::currentDateTimeUtc()), criadoEm(dataGeracao) {}

// The three class counts include unapproved lines and follow the stored criticidade, with no
// recalculation from stock.
int SugestaoCompraModel::totalRuptura() const {
  int n = 0;
  for (const auto& i : itens) n += i.isRuptura() ? 1 : 0;
  return n;
}

int SugestaoCompraModel::totalAlerta() const {
  int n = 0;
  for (const auto& i : itens) n += i.isAlerta() ? 1 : 0;
  return n;
}

int SugestaoCompraModel::totalExcesso() const {
  int n = 0;
  for (const auto& i : itens) n += i.isExcesso() ? 1 : 0;
  return n;
}

int SugestaoCompraModel::totalAprovados() const {
  int n = 0;
  // Approved lines with quantities 5 and 0 plus an unapproved line of 4 count as 1.
  for (const auto& i : itens) n += i.aprovadoParaPedido && i.quantidadeAprovada > 0 ? 1 : 0;
  return n;
}

// Sums each line's stored cost rather than multiplying again. An approved line with quantity 0
// still adds whatever cost it holds.
qint64 SugestaoCompraModel::totalAprovadoCentavos() const {
  qint64 t = 0;
  for (const auto& i : itens)
    if (i.aprovadoParaPedido) t += i.custoTotalCentavos;
  return t;
}

// Returns a full copy, with the same id and lines; the receiver keeps its status. The new text is
// not checked against the known statuses.
SugestaoCompraModel SugestaoCompraModel::comStatus(const QString& novoStatus) const {
  SugestaoCompraModel s = *this;
  s.status = novoStatus;
  return s;
}

SugestaoCompraModel SugestaoCompraModel::fromMap(const QVariantMap& row, const QList<SugestaoCompraItemModel>& itens) {
  using namespace LeituraLinha;
  SugestaoCompraModel s;
  s.id = idDaSugestao(texto(valor(row, "id")));
  const QByteArray registro = (QStringLiteral("sugestão de compra ") + s.id).toUtf8();
  const char* reg = registro.constData();
  // Without a stored date the constructor's current time remains. The two dates fall back
  // separately, so they can differ after a partial row.
  if (auto d = dataHora(valor(row, "data_geracao"), "data_geracao", reg)) s.dataGeracao = *d;
  s.parametrosJson = texto(valor(row, "parametros_json")).value_or(QStringLiteral("{}"));
  s.totalSugeridoCentavos =
      inteiro(valor(row, "total_sugerido_centavos"), "total_sugerido_centavos", reg).value_or(0);
  s.totalItensSugeridos =
      static_cast<int>(inteiro(valor(row, "total_itens_sugeridos"), "total_itens_sugeridos", reg).value_or(0));
  s.status = texto(valor(row, "status")).value_or(StatusSugestaoCompra::kGerada);
  s.usuarioId = texto(valor(row, "usuario_id"));
  if (auto c = dataHora(valor(row, "criado_em"), "criado_em", reg)) s.criadoEm = *c;
  // The stored totals above are not reconciled with these lines; with the default empty list a
  // suggestion can report items yet hold none.
  s.itens = itens;
  return s;
}

QVariantMap SugestaoCompraModel::toMap() const {
  using namespace LeituraLinha;
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("data_geracao"), DateFormatter::toIsoString(dataGeracao)},
      {QStringLiteral("parametros_json"), parametrosJson},
      {QStringLiteral("total_sugerido_centavos"), totalSugeridoCentavos},
      {QStringLiteral("total_itens_sugeridos"), totalItensSugeridos},
      {QStringLiteral("status"), status},
      {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
  };
}
