/*
 * Turns database rows into stock adjustment reasons, lines and headers, and turns a header back
 * into a row. Each fromMap goes through the small readers below, which answer a missing, null or
 * unreadable value with zero, false, an empty text, nullopt or a default instead of failing. Enums
 * travel as text: AjusteEnums uses the same name tables for writing and reading. Some fields are
 * looked up under two column names, and the header's toMap writes the one tried first. A header is
 * read without its lines, so itens stays empty after fromMap.
 */
#include "models/ajuste_estoque_model.h"

#include <cmath>
#include <iterator>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

// Each table is indexed by the integer value of its enum, so order and length must follow the
// declaration in the header. VENCIMENTO is 4 there and kTiposAjuste[4] here; a name inserted in
// one place only would shift the kinds after it to wrong stored texts.
const char* const kTiposAjuste[] = {"ENTRADA_MANUAL",       "SAIDA_MANUAL",   "PERDA",     "AVARIA",
                                    "VENCIMENTO",           "QUEBRA",         "FURTO",     "CONSUMO_INTERNO",
                                    "DIFERENCA_INVENTARIO", "CORRECAO_SALDO", "DEVOLUCAO", "TRANSFERENCIA"};
const char* const kStatusAjuste[] = {"DRAFT", "PENDING_APPROVAL", "CONFIRMED", "CANCELED", "REVERSED"};
// NONE must stay at index 0 here and in kFiscalAction, because both lookups pass a literal 0 as
// their default.
const char* const kStatusFiscal[] = {"NONE", "REVIEW_REQUIRED", "PENDING_DOCUMENT", "COMPLETED"};
const char* const kFiscalAction[] = {"NONE", "REVIEW_REQUIRED", "GENERATE_FISCAL_DOCUMENT", "ACCOUNTING_ONLY"};

// A key missing from the map gives an invalid QVariant and an SQL NULL a null one; the readers
// treat both as absent.
bool ajPresente(const QVariant& v) { return v.isValid() && !v.isNull(); }

// The table length N is deduced from the array, so the loop follows the table when it grows. A
// null value becomes an empty text, which equals no name and ends in padrao like an unknown one:
// "perda" gives 2 in kTiposAjuste, "OUTRO" gives padrao.
template <std::size_t N>
int ajIndiceDe(const char* const (&nomes)[N], const QVariant& v, int padrao) {
  const QString t = ajPresente(v) ? v.toString().toUpper() : QString();
  for (std::size_t i = 0; i < N; ++i)
    if (t == QLatin1String(nomes[i])) return static_cast<int>(i);
  return padrao;
}

// The first key present and not null.
QVariant ajValor(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  // The order of the keys is their priority. An empty text counts as present, so an empty "lot_id"
  // wins over a filled "lote".
  for (const char* c : chaves) {
    const QVariant v = m.value(QString::fromLatin1(c));
    if (ajPresente(v)) return v;
  }
  return {};
}

// Keeps absent apart from empty: a stored empty text comes back as an empty string, not as
// nullopt.
std::optional<QString> ajTexto(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  const QVariant v = ajValor(m, chaves);
  if (!ajPresente(v)) return std::nullopt;
  return v.toString();
}

QString ajTextoOuVazio(const QVariantMap& m, std::initializer_list<const char*> chaves) {
  return ajTexto(m, chaves).value_or(QString());
}

// Goes through double so that a value with decimals still reads, cut toward zero: "1250.9" gives
// 1250 and -3.7 gives -3. NaN and infinity are stopped before the cast, which is undefined for
// them.
qint64 ajInteiro(const QVariant& v) {
  if (!ajPresente(v)) return 0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && std::isfinite(d) ? static_cast<qint64>(std::trunc(d)) : 0;
}

double ajReal(const QVariant& v) {
  if (!ajPresente(v)) return 0.0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0.0;
}

// A number is true only when it reads as 1, so 0 and 2 are false. The text "true" is false as
// well, since toLongLong cannot parse it.
bool ajFlag(const QVariant& v) {
  if (!ajPresente(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  return ok && n == 1;
}

std::optional<QDateTime> ajData(const QVariant& v) {
  if (!ajPresente(v)) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(v.toString());
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Absent and invalid times both become a null QVariant, so no empty date text gets into the row.
QVariant ajHora(const std::optional<QDateTime>& d) {
  if (!d || !d->isValid()) return QVariant();
  // as held: a local time stays local text without an offset
  return d->toString(Qt::ISODateWithMs);
}

QVariant ajOuNulo(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

}  // namespace

namespace AjusteEnums {
// There is no bounds check in the nome overloads: v must be a declared enumerator. tipoDe and its
// siblings keep to this by returning a table index or a valid default.
QString nome(TipoAjusteEstoque v) { return QString::fromLatin1(kTiposAjuste[static_cast<int>(v)]); }
QString nome(StatusAjusteEstoque v) { return QString::fromLatin1(kStatusAjuste[static_cast<int>(v)]); }
QString nome(StatusFiscalAjuste v) { return QString::fromLatin1(kStatusFiscal[static_cast<int>(v)]); }
QString nome(FiscalActionAjuste v) { return QString::fromLatin1(kFiscalAction[static_cast<int>(v)]); }
TipoAjusteEstoque tipoDe(const QVariant& v) {
  return static_cast<TipoAjusteEstoque>(ajIndiceDe(kTiposAjuste, v, static_cast<int>(TipoAjusteEstoque::PERDA)));
}
StatusAjusteEstoque statusDe(const QVariant& v) {
  return static_cast<StatusAjusteEstoque>(
      ajIndiceDe(kStatusAjuste, v, static_cast<int>(StatusAjusteEstoque::CONFIRMED)));
}
StatusFiscalAjuste statusFiscalDe(const QVariant& v) {
  return static_cast<StatusFiscalAjuste>(ajIndiceDe(kStatusFiscal, v, 0));
}
FiscalActionAjuste fiscalActionDe(const QVariant& v) {
  return static_cast<FiscalActionAjuste>(ajIndiceDe(kFiscalAction, v, 0));
}
QList<TipoAjusteEstoque> tipos() {
  QList<TipoAjusteEstoque> out;
  // Relies on the enumerators running from 0 without gaps, as the cast from the index does in
  // tipoDe.
  for (std::size_t i = 0; i < std::size(kTiposAjuste); ++i) out << static_cast<TipoAjusteEstoque>(i);
  return out;
}
}  // namespace AjusteEnums

MotivoAjusteEstoqueModel::MotivoAjusteEstoqueModel() : id(UuidUtil::v7()) {}

MotivoAjusteEstoqueModel MotivoAjusteEstoqueModel::fromMap(const QVariantMap& m) {
  MotivoAjusteEstoqueModel r;
  const QString id = ajTextoOuVazio(m, {"id"});
  // The constructor has already set a new UUID, which is kept when the row has no id.
  if (!id.isEmpty()) r.id = id;
  r.codigo = ajTextoOuVazio(m, {"codigo"});
  r.descricao = ajTextoOuVazio(m, {"descricao"});
  r.tipo = AjusteEnums::tipoDe(m.value(QStringLiteral("tipo")));
  r.fiscalAction = AjusteEnums::fiscalActionDe(m.value(QStringLiteral("fiscal_action")));
  // A row without this column gives an inactive reason, although the member starts as true,
  // because ajFlag reads absent as false.
  r.ativo = ajFlag(m.value(QStringLiteral("ativo")));
  r.exigeObservacao = ajFlag(m.value(QStringLiteral("exige_observacao")));
  r.exigeAprovacao = ajFlag(m.value(QStringLiteral("exige_aprovacao")));
  r.exigeLote = ajFlag(m.value(QStringLiteral("exige_lote")));
  r.categoriaGerencial = ajTexto(m, {"categoria_gerencial"}).value_or(QStringLiteral("Perdas Operacionais"));
  return r;
}

AjusteEstoqueItemModel::AjusteEstoqueItemModel(double q) : id(UuidUtil::v7()), quantidade(q) {}

AjusteEstoqueItemModel AjusteEstoqueItemModel::fromMap(const QVariantMap& m) {
  AjusteEstoqueItemModel i(ajReal(m.value(QStringLiteral("quantidade"))));
  const QString id = ajTextoOuVazio(m, {"id"});
  if (!id.isEmpty()) i.id = id;
  i.fiscalStatus = AjusteEnums::statusFiscalDe(m.value(QStringLiteral("fiscal_status")));
  i.ajusteId = ajTextoOuVazio(m, {"adjustment_id", "ajuste_id"});
  i.produtoId = ajTextoOuVazio(m, {"product_id", "produto_id"});
  i.produtoDescricao = ajTexto(m, {"produto_descricao", "descricao"});
  i.produtoCodigoInterno = ajTexto(m, {"produto_codigo_interno", "codigo_interno"});
  i.produtoUnidade = ajTexto(m, {"produto_unidade", "unidade"});
  i.lote = ajTexto(m, {"lot_id", "lote"});
  // Only the calendar date is kept; an unreadable text leaves dataValidade empty.
  if (const auto d = ajData(m.value(QStringLiteral("data_validade")))) i.dataValidade = d->date();
  i.saldoAnterior = ajReal(ajValor(m, {"previous_balance", "saldo_anterior"}));
  i.novoSaldo = ajReal(ajValor(m, {"new_balance", "novo_saldo"}));
  i.precoCustoUnitarioCentavos = ajInteiro(ajValor(m, {"unit_cost_centavos", "preco_custo_unitario_centavos"}));
  i.custoTotalCentavos = ajInteiro(ajValor(m, {"total_cost_centavos", "custo_total_centavos"}));
  // Tested before ajInteiro, which would turn a null into 0: no price stays nullopt, while a
  // stored 0 is a price of 0.
  const QVariant potencial = m.value(QStringLiteral("potential_sale_price_centavos"));
  if (ajPresente(potencial)) i.potentialSalePriceCentavos = ajInteiro(potencial);
  return i;
}

AjusteEstoqueModel::AjusteEstoqueModel() : id(UuidUtil::v7()) {}

TipoMovimentacaoEstoque AjusteEstoqueModel::tipoMovimentacao(TipoAjusteEstoque tipo) {
  using A = TipoAjusteEstoque;
  using M = TipoMovimentacaoEstoque;
  // Without a default label, a compiler that warns about unhandled enumerators can point at a kind
  // added without a mapping. The return after the switch catches values not listed.
  switch (tipo) {
    case A::ENTRADA_MANUAL:
      return M::AJUSTE_ENTRADA;
    case A::PERDA:
      return M::PERDA;
    case A::AVARIA:
      return M::AVARIA;
    case A::VENCIMENTO:
      return M::VENCIMENTO;
    case A::QUEBRA:
      return M::QUEBRA;
    case A::FURTO:
      return M::FURTO;
    case A::CONSUMO_INTERNO:
      return M::CONSUMO_INTERNO;
    case A::DIFERENCA_INVENTARIO:
      return M::DIFERENCA_INVENTARIO;
    case A::CORRECAO_SALDO:
      return M::CORRECAO_SALDO;
    case A::SAIDA_MANUAL:
    case A::DEVOLUCAO:
    case A::TRANSFERENCIA:
      return M::AJUSTE_SAIDA;
  }
  return M::AJUSTE_SAIDA;
}

// Narrower than baixaEstoque: DIFERENCA_INVENTARIO, CORRECAO_SALDO, DEVOLUCAO and TRANSFERENCIA
// give false here but true there, so the two must not be swapped.
bool AjusteEstoqueModel::isSaida(TipoAjusteEstoque tipo) {
  using T = TipoAjusteEstoque;
  switch (tipo) {
    case T::PERDA:
    case T::AVARIA:
    case T::VENCIMENTO:
    case T::QUEBRA:
    case T::FURTO:
    case T::CONSUMO_INTERNO:
    case T::SAIDA_MANUAL:
      return true;
    default:
      return false;
  }
}

AjusteEstoqueModel AjusteEstoqueModel::fromMap(const QVariantMap& m) {
  AjusteEstoqueModel a;
  a.tipo = AjusteEnums::tipoDe(m.value(QStringLiteral("tipo")));
  a.status = AjusteEnums::statusDe(m.value(QStringLiteral("status")));
  a.fiscalStatus = AjusteEnums::statusFiscalDe(m.value(QStringLiteral("fiscal_status")));
  // Unlike the reason and the line, the header takes the id as read: a row without one replaces
  // the constructor's UUID with an empty text.
  a.id = ajTextoOuVazio(m, {"id"});
  a.empresaId = ajTextoOuVazio(m, {"empresa_id"});
  a.filialId = ajTextoOuVazio(m, {"filial_id"});
  a.armazemId = ajTextoOuVazio(m, {"armazem_id"});
  a.motivoId = ajTextoOuVazio(m, {"motivo_id"});
  a.motivoDescricao = ajTextoOuVazio(m, {"motivo_descricao"});
  // Falls back to the first 8 characters of the id, so the id must be read before this:
  // "0190ab12-7c3d" shows as "0190ab12". A stored empty number counts as present and stays empty.
  if (const auto n = ajTexto(m, {"numero_documento"}))
    a.numeroDocumento = *n;
  else if (!a.id.isEmpty())
    a.numeroDocumento = a.id.left(8);
  a.custoTotalCentavos = ajInteiro(ajValor(m, {"valor_total_custo_centavos", "custo_total_centavos"}));
  a.observacao = ajTexto(m, {"notes", "observacao"});
  a.criadoPor = ajTexto(m, {"requested_by", "criado_por"});
  a.aprovadoPor = ajTexto(m, {"approved_by", "aprovado_por"});
  a.confirmadoPor = ajTexto(m, {"confirmed_by"});
  a.revertidoPor = ajTexto(m, {"reversed_by"});
  a.reversalAdjustmentId = ajTexto(m, {"reversal_adjustment_id"});
  a.entradaOrigemId = ajTexto(m, {"entrada_origem_id"});
  a.anexoPath = ajTexto(m, {"anexo_path"});
  a.armazemNome = ajTexto(m, {"armazem_nome"});
  a.filialNome = ajTexto(m, {"filial_nome"});
  a.confirmadoEm = ajData(ajValor(m, {"confirmed_at", "confirmado_em"}));
  a.revertidoEm = ajData(ajValor(m, {"reversed_at"}));
  // A missing or unreadable creation time becomes the moment of reading, so two reads of such a
  // row can differ.
  a.criadoEm = ajData(ajValor(m, {"created_at", "criado_em"})).value_or(QDateTime::currentDateTime());
  return a;
}

QVariantMap AjusteEstoqueModel::toMap() const {
  // Trims a copy, leaving observacao as it is. A note of blanks is written as an empty text, no
  // note at all as null.
  std::optional<QString> nota;
  if (observacao) nota = observacao->trimmed();
  // The document number, the reason's text, the warehouse and branch names and the lines are left
  // out. An absent criadoPor is written as "sistema" and reads back as that text; an empty one is
  // written unchanged.
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), filialId},
          {QStringLiteral("armazem_id"), armazemId},
          {QStringLiteral("tipo"), AjusteEnums::nome(tipo)},
          {QStringLiteral("motivo_id"), motivoId},
          {QStringLiteral("status"), AjusteEnums::nome(status)},
          {QStringLiteral("fiscal_status"), AjusteEnums::nome(fiscalStatus)},
          {QStringLiteral("requested_by"), criadoPor.value_or(QStringLiteral("sistema"))},
          {QStringLiteral("approved_by"), ajOuNulo(aprovadoPor)},
          {QStringLiteral("confirmed_by"), ajOuNulo(confirmadoPor)},
          {QStringLiteral("reversed_by"), ajOuNulo(revertidoPor)},
          {QStringLiteral("reversal_adjustment_id"), ajOuNulo(reversalAdjustmentId)},
          {QStringLiteral("entrada_origem_id"), ajOuNulo(entradaOrigemId)},
          {QStringLiteral("notes"), ajOuNulo(nota)},
          {QStringLiteral("anexo_path"), ajOuNulo(anexoPath)},
          {QStringLiteral("valor_total_custo_centavos"), custoTotalCentavos},
          {QStringLiteral("created_at"), ajHora(criadoEm)},
          {QStringLiteral("confirmed_at"), ajHora(confirmadoEm)},
          {QStringLiteral("reversed_at"), ajHora(revertidoEm)}};
}
