/*
 * Converts fiscal documents, their items, payments and events between database rows and models,
 * and holds the texts and groupings of the document status. Every fromMap reads through the fd*
 * helpers, which keep one policy: text is taken as it comes, a damaged number fails with the
 * record's name in the message, and a date that does not parse counts as absent. The toMap methods
 * write the same columns back, so a column has to be added on both sides. A document row holds no
 * children: items, payments and events are converted separately and handed to the document's
 * fromMap.
 */
#include "models/fiscal_documento_model.h"

#include <QRegularExpression>

#include <cmath>

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

namespace {

// One status with each of its texts. The stored and alternative texts must be upper case, because
// fromString compares them with upper-cased input.
struct FdStatusTexto {
  StatusDocumentoFiscal valor;
  // The text toMap writes to the status_fiscal column; changing it makes rows already stored with
  // the old text read as rascunho, unless the old text is kept in tambem.
  const char* armazenado;
  // Shown text, held as UTF-8 because of its accents.
  const char* rotulo;
  // The enumerator's own spelling, used by nome and enumToString; fromString does not compare
  // against it.
  const char* nome;
  const char* tambem;  // the further text read as this value, or null
};
// In the order of StatusDocumentoFiscal.
const FdStatusTexto kFdStatusTextos[] = {
    {StatusDocumentoFiscal::rascunho, "RASCUNHO", "Rascunho", "rascunho", nullptr},
    {StatusDocumentoFiscal::emPreparacao, "EM_PREPARACAO", "Em Preparação", "emPreparacao", nullptr},
    {StatusDocumentoFiscal::validando, "VALIDANDO", "Validando", "validando", nullptr},
    {StatusDocumentoFiscal::aguardandoEnvio, "AGUARDANDO_ENVIO", "Aguardando Envio", "aguardandoEnvio", nullptr},
    {StatusDocumentoFiscal::gerado, "GERADO", "XML Gerado", "gerado", nullptr},
    {StatusDocumentoFiscal::assinado, "ASSINADO", "Assinado", "assinado", nullptr},
    {StatusDocumentoFiscal::transmitindo, "TRANSMITINDO", "Transmitindo", "transmitindo", nullptr},
    {StatusDocumentoFiscal::autorizado, "AUTORIZADO", "Autorizado", "autorizado", "AUTORIZADA"},
    {StatusDocumentoFiscal::rejeitado, "REJEITADO", "Rejeitado", "rejeitado", "REJEITADA"},
    {StatusDocumentoFiscal::contingencia, "CONTINGENCIA", "Contingência Offline", "contingencia",
     "CONTINGENCIA_OFFLINE"},
    {StatusDocumentoFiscal::pendenteTransmissao, "PENDENTE_TRANSMISSAO", "Pendente de Transmissão",
     "pendenteTransmissao", nullptr},
    {StatusDocumentoFiscal::pendenteConsulta, "PENDENTE_CONSULTA", "Pendente de Consulta", "pendenteConsulta", nullptr},
    {StatusDocumentoFiscal::cancelamentoPendente, "CANCELAMENTO_PENDENTE", "Cancelamento Pendente",
     "cancelamentoPendente", nullptr},
    {StatusDocumentoFiscal::cancelado, "CANCELADO", "Cancelado", "cancelado", "CANCELADA"},
    {StatusDocumentoFiscal::denegado, "DENEGADO", "Denegado", "denegado", "DENEGADA"},
    {StatusDocumentoFiscal::inutilizado, "INUTILIZADO", "Inutilizado", "inutilizado", "INUTILIZADA"},
    {StatusDocumentoFiscal::erroConfiguracao, "ERRO_CONFIGURACAO", "Erro de Configuração", "erroConfiguracao", nullptr},
    {StatusDocumentoFiscal::erroComunicacao, "ERRO_COMUNICACAO", "Erro de Comunicação", "erroComunicacao", nullptr},
    {StatusDocumentoFiscal::processamentoIndeterminado, "PROCESSAMENTO_INDETERMINADO", "Processamento Indeterminado",
     "processamentoIndeterminado", nullptr},
};

// Indexes the table by the enum's numeric value, without searching or checking. A status inserted
// into the enum needs its row at the same position here, otherwise the lookups after it return a
// neighbour's texts.
const FdStatusTexto& fdStatus(StatusDocumentoFiscal s) { return kFdStatusTextos[static_cast<int>(s)]; }

// Names the kind of record in the message of a failed number read, so that a damaged item row can
// be told from a damaged document row.
constexpr const char* kRegistroDocumento = "documento fiscal";
constexpr const char* kRegistroItemFiscal = "item do documento fiscal";
constexpr const char* kRegistroPagamentoFiscal = "pagamento do documento fiscal";
constexpr const char* kRegistroEvento = "evento do documento fiscal";

using LeituraLinha::presente;

// A column the row does not have comes back as an invalid QVariant, so asking for it neither fails
// nor adds it to the map.
QVariant fdValor(const QVariantMap& row, const char* coluna) { return row.value(LeituraLinha::chave(coluna)); }

// Text columns take any value in its text form.
std::optional<QString> fdTexto(const QVariantMap& row, const char* coluna) {
  return LeituraLinha::texto(fdValor(row, coluna));
}

// Judges the type the value is held in, not what it could convert to: the text "5" is no integer
// here. Booleans are left out too, and fdFlag handles them before it asks.
bool fdInteiroNativo(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

// Number columns take numbers only: a text there is a damaged row, not a number to guess.
std::optional<double> fdReal(const QVariantMap& row, const char* coluna, const char* registro) {
  // The order of tests matters: an absent value must leave as nullopt before the number check,
  // which would otherwise treat a null column as damaged.
  const QVariant v = fdValor(row, coluna);
  if (!presente(v)) return std::nullopt;
  if (!LeituraLinha::ehNumero(v) || !std::isfinite(v.toDouble())) LeituraLinha::falharNumero(coluna, v, registro);
  return v.toDouble();
}

// Takes integers directly and sends everything else through fdReal, so text and non-finite values
// are refused there, in one place. What remains is a finite real, which is range-checked and cut
// to whole.
std::optional<qint64> fdInteiro(const QVariantMap& row, const char* coluna, const char* registro) {
  const QVariant v = fdValor(row, coluna);
  if (!presente(v)) return std::nullopt;
  // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
  // would come back as 9007199254740992.
  if (fdInteiroNativo(v)) return v.toLongLong();
  // The fallback 0 is not reached in practice, because the value was already found present above.
  const double d = fdReal(row, coluna, registro).value_or(0);
  // Converting a double outside the qint64 range is undefined behaviour. The range ends near
  // 9.22e18, so the limit of 9.0e18 leaves a margin and must be tested before the cast.
  if (std::fabs(d) > 9.0e18) LeituraLinha::falharNumero(coluna, v, registro);
  // Drops the fraction toward zero and does not round: 1050.0 reads as 1050, 1050.9 also as 1050,
  // and -1050.9 as -1050.
  return static_cast<qint64>(std::trunc(d));
}

// 1/0 columns: true exactly for 1; a boolean as it is; anything else fails.
bool fdFlag(const QVariantMap& row, const char* coluna, bool padrao) {
  // The fallback applies only to an absent value; each caller passes its own, because some flags
  // default to true.
  const QVariant v = fdValor(row, coluna);
  if (!presente(v)) return padrao;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  // An integer other than 1 does not fail: 0 and 2 both read as false.
  if (fdInteiroNativo(v)) return v.toLongLong() == 1;
  // A column may hand its 1 over as a real, so 1.0 is accepted as true and any other real reads as
  // false.
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) return v.toDouble() == 1.0;
  // Reached by text and other types that are not numbers, so even "1" as text is refused. The
  // message names the document record directly, since flags are read only for documents.
  throw AppException(QStringLiteral("Valor inválido em \"%1\" do %2: \"%3\".")
                         .arg(QString::fromLatin1(coluna), QString::fromUtf8(kRegistroDocumento), v.toString()));
}

// ISO-8601 text: with a zone it is that instant in UTC, without one it is local time.
// Text that does not parse is no value.
std::optional<QDateTime> fdData(const QVariantMap& row, const char* coluna) {
  const QVariant v = fdValor(row, coluna);
  if (!presente(v)) return std::nullopt;
  // Trimming comes first because both later steps depend on exact positions: the zone pattern is
  // anchored at the end, and the length decides whether there is a time.
  const QString t = v.toString().trimmed();
  const QDateTime d = DateFormatter::parseIsoStringOrNull(t);
  if (!d.isValid()) return std::nullopt;
  // Matches Z, -03, -0300 and -03:00 at the end of the text. Being static, the pattern is compiled
  // once and not for each date read.
  static const QRegularExpression zona(QStringLiteral("(Z|[+-]\\d{2}(:?\\d{2})?)$"),
                                       QRegularExpression::CaseInsensitiveOption);
  // A plain date has 10 characters and ends in something that looks like an offset: the "-05" of
  // "2024-01-05" would match the pattern. Looking only past the tenth character avoids that.
  const bool temHora = t.size() > 10;
  // For example "2024-01-05T10:00:00-03:00" leaves "T10:00:00-03:00" to be searched, the offset
  // matches, and the result is 13:00 UTC on that day.
  if (temHora && zona.match(t.mid(10)).hasMatch()) return d.toUTC();
  return d;
}

// Qt writes a UTC value with a trailing Z and a local one without a suffix, which are the two
// forms fdData tells apart, so a date keeps its meaning through a write and a read. An invalid
// date is stored as null and not as empty text.
QVariant fdIso(const QDateTime& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODateWithMs)) : QVariant(); }
QVariant fdIso(const std::optional<QDateTime>& d) { return d ? fdIso(*d) : QVariant(); }

using LeituraLinha::ouNulo;

}  // namespace

namespace StatusDocumentoFiscalTexto {
QString armazenado(StatusDocumentoFiscal s) { return QString::fromLatin1(fdStatus(s).armazenado); }
// Needs fromUtf8, unlike its neighbours: read as Latin-1, each accented letter of "Em Preparação"
// would turn into two characters.
QString rotulo(StatusDocumentoFiscal s) { return QString::fromUtf8(fdStatus(s).rotulo); }
QString nome(StatusDocumentoFiscal s) { return QString::fromLatin1(fdStatus(s).nome); }
// Gives the qualified form, for instance "StatusDocumentoFiscal.autorizado". fromString does not
// recognise this form and would read it as rascunho.
QString enumToString(StatusDocumentoFiscal s) { return QStringLiteral("StatusDocumentoFiscal.") + nome(s); }

// Reads stored text whatever its case and surrounding spaces, accepting both the main spelling and
// the alternative: " autorizada " becomes "AUTORIZADA", which matches the alternative of
// autorizado. The enumerator name works only where it equals the stored text once upper-cased:
// "emPreparacao" becomes "EMPREPARACAO", which lacks the underscore and does not match.
StatusDocumentoFiscal fromString(const std::optional<QString>& texto) {
  if (!texto) return StatusDocumentoFiscal::rascunho;
  const QString t = texto->trimmed().toUpper();
  for (const auto& e : kFdStatusTextos) {
    // tambem is null for many rows, and it has to be tested before QLatin1String is built from it
    // for the comparison.
    if (t == QLatin1String(e.armazenado) || (e.tambem && t == QLatin1String(e.tambem))) return e.valor;
  }
  // Unknown text reads the same as a missing status. Since rascunho is outside the send queue, a
  // status this code does not know is not picked up for sending.
  return StatusDocumentoFiscal::rascunho;
}

// The one definition of which statuses wait in the send queue; the list of stored texts and both
// wider groups below are built on it. Through the default branch a newly added status stays out of
// the queue until it is listed here.
bool naFilaDeEnvio(StatusDocumentoFiscal s) {
  switch (s) {
    // signed and every attempt (its SVC fallback too) failed on the network: the queue asks the
    // authority before sending, so one that did arrive is not sent twice
    case StatusDocumentoFiscal::assinado:
    case StatusDocumentoFiscal::contingencia:
    case StatusDocumentoFiscal::pendenteTransmissao:
    case StatusDocumentoFiscal::pendenteConsulta:
    case StatusDocumentoFiscal::aguardandoEnvio:
    case StatusDocumentoFiscal::erroComunicacao:
    case StatusDocumentoFiscal::processamentoIndeterminado:
      return true;
    default:
      return false;
  }
}

// Asks naFilaDeEnvio about each table row instead of keeping a second list, so the texts cannot
// drift from the predicate. The result follows table order, beginning with AGUARDANDO_ENVIO and
// ASSINADO, and holds only main spellings, not the alternatives from tambem.
QStringList armazenadosNaFilaDeEnvio() {
  QStringList out;
  for (const auto& e : kFdStatusTextos)
    if (naFilaDeEnvio(e.valor)) out << QString::fromLatin1(e.armazenado);
  return out;
}

// Widens the queue by transmitindo, a document whose sending is under way. It still awaits an
// answer but must not count as queued, or it could be picked up a second time.
bool aguardaSefaz(StatusDocumentoFiscal s) { return naFilaDeEnvio(s) || s == StatusDocumentoFiscal::transmitindo; }

// The widest of the three groups: the waiting statuses, where the authority may have received the
// document without the answer arriving, plus those that follow from an answer it gave. Statuses
// such as rascunho, gerado and rejeitado give false.
bool sefazPodeTerONumero(StatusDocumentoFiscal s) {
  return aguardaSefaz(s) || s == StatusDocumentoFiscal::autorizado || s == StatusDocumentoFiscal::denegado ||
         s == StatusDocumentoFiscal::cancelado || s == StatusDocumentoFiscal::cancelamentoPendente;
}

}  // namespace StatusDocumentoFiscalTexto

// Builds an item from one row without ever requiring a column: absent ones fall back to a default
// or stay empty. Only the number columns can make the read fail, and the message then speaks of an
// item, not of the document.
FiscalDocumentoItemModel FiscalDocumentoItemModel::fromMap(const QVariantMap& row) {
  const char* r = kRegistroItemFiscal;
  FiscalDocumentoItemModel m;
  // The member initialiser has already generated an id, which is kept when the column is absent or
  // empty. That id is new on every read, so it cannot be used to find the row again.
  if (auto t = fdTexto(row, "id"); t && !t->isEmpty()) m.id = *t;
  m.documentoFiscalId = fdTexto(row, "documento_fiscal_id").value_or(QString());
  // The assignment overwrites the header's initialiser, which is why the default is repeated in
  // value_or. The two have to be changed together, or a row without the column and a default-built
  // item would differ.
  m.numeroItem = fdInteiro(row, "numero_item", r).value_or(1);
  // Optional fields get no fallback, so absent stays distinct from empty and is written back as
  // null.
  m.produtoId = fdTexto(row, "produto_id");
  m.codigoProduto = fdTexto(row, "codigo_produto").value_or(QString());
  m.codigoBarrasGtin = fdTexto(row, "codigo_barras_gtin");
  m.descricao = fdTexto(row, "descricao").value_or(QString());
  m.ncm = fdTexto(row, "ncm").value_or(QString());
  m.cest = fdTexto(row, "cest");
  m.cfop = fdTexto(row, "cfop").value_or(QString());
  m.unidadeComercial = fdTexto(row, "unidade_comercial").value_or(QStringLiteral("UN"));
  // Quantities keep their fraction, for goods sold by weight for instance, and an absent one
  // counts as 1 and not as 0.
  m.quantidadeComercial = fdReal(row, "quantidade_comercial", r).value_or(1.0);
  // Amounts are whole centavos and pass through fdInteiro, so 1050 stands for R$ 10,50 and a
  // stored 1050.0 is accepted as the same amount.
  m.valorUnitarioComercialCentavos = fdInteiro(row, "valor_unitario_comercial_centavos", r).value_or(0);
  m.valorTotalBrutoCentavos = fdInteiro(row, "valor_total_bruto_centavos", r).value_or(0);
  m.valorDescontoCentavos = fdInteiro(row, "valor_desconto_centavos", r).value_or(0);
  m.valorAcrescimoCentavos = fdInteiro(row, "valor_acrescimo_centavos", r).value_or(0);
  m.unidadeTributavel = fdTexto(row, "unidade_tributavel").value_or(QStringLiteral("UN"));
  m.quantidadeTributavel = fdReal(row, "quantidade_tributavel", r).value_or(1.0);
  m.valorUnitarioTributavelCentavos = fdInteiro(row, "valor_unitario_tributavel_centavos", r).value_or(0);
  m.origem = fdTexto(row, "origem").value_or(QStringLiteral("0"));
  m.csosnCstIcms = fdTexto(row, "csosn_cst_icms").value_or(QString());
  m.modalidadeBcIcms = fdTexto(row, "modalidade_bc_icms");
  m.valorBcIcmsCentavos = fdInteiro(row, "valor_bc_icms_centavos", r).value_or(0);
  // Rates are percentages, not fractions: 18.0 means 18 %. They are read as reals and must not go
  // through fdInteiro, which would cut 1.65 to 1.
  m.aliquotaIcms = fdReal(row, "aliquota_icms", r).value_or(0.0);
  m.valorIcmsCentavos = fdInteiro(row, "valor_icms_centavos", r).value_or(0);
  m.cstPis = fdTexto(row, "cst_pis").value_or(QString());
  m.valorBcPisCentavos = fdInteiro(row, "valor_bc_pis_centavos", r).value_or(0);
  m.aliquotaPis = fdReal(row, "aliquota_pis", r).value_or(0.0);
  m.valorPisCentavos = fdInteiro(row, "valor_pis_centavos", r).value_or(0);
  m.cstCofins = fdTexto(row, "cst_cofins").value_or(QString());
  m.valorBcCofinsCentavos = fdInteiro(row, "valor_bc_cofins_centavos", r).value_or(0);
  m.aliquotaCofins = fdReal(row, "aliquota_cofins", r).value_or(0.0);
  m.valorCofinsCentavos = fdInteiro(row, "valor_cofins_centavos", r).value_or(0);
  m.cclassTrib = fdTexto(row, "cclass_trib");
  m.cstIbscbs = fdTexto(row, "cst_ibscbs");
  m.aliquotaIbs = fdReal(row, "aliquota_ibs", r).value_or(0.0);
  m.valorIbsCentavos = fdInteiro(row, "valor_ibs_centavos", r).value_or(0);
  m.aliquotaCbs = fdReal(row, "aliquota_cbs", r).value_or(0.0);
  m.valorCbsCentavos = fdInteiro(row, "valor_cbs_centavos", r).value_or(0);
  m.infAdProd = fdTexto(row, "inf_ad_prod");
  return m;
}

// Pairs names and values by index, so the two lists must have equal length and order. The map
// sorts its keys, which loses the table's column order; code that needs the order has to use the
// two lists directly.
QVariantMap FiscalDocumentoItemModel::toMap() const {
  const QStringList& nomes = colunas();
  const QVariantList v = valores();
  QVariantMap m;
  for (qsizetype i = 0; i < nomes.size(); ++i) m.insert(nomes.at(i), v.at(i));
  return m;
}

// Built on the first call and shared by all items afterwards, so the returned reference stays
// valid and a bulk write does not rebuild the names per row. The position of each name is a
// contract with valores.
const QStringList& FiscalDocumentoItemModel::colunas() {
  static const QStringList k{QStringLiteral("id"),
                             QStringLiteral("documento_fiscal_id"),
                             QStringLiteral("numero_item"),
                             QStringLiteral("produto_id"),
                             QStringLiteral("codigo_produto"),
                             QStringLiteral("codigo_barras_gtin"),
                             QStringLiteral("descricao"),
                             QStringLiteral("ncm"),
                             QStringLiteral("cest"),
                             QStringLiteral("cfop"),
                             QStringLiteral("unidade_comercial"),
                             QStringLiteral("quantidade_comercial"),
                             QStringLiteral("valor_unitario_comercial_centavos"),
                             QStringLiteral("valor_total_bruto_centavos"),
                             QStringLiteral("valor_desconto_centavos"),
                             QStringLiteral("valor_acrescimo_centavos"),
                             QStringLiteral("unidade_tributavel"),
                             QStringLiteral("quantidade_tributavel"),
                             QStringLiteral("valor_unitario_tributavel_centavos"),
                             QStringLiteral("origem"),
                             QStringLiteral("csosn_cst_icms"),
                             QStringLiteral("modalidade_bc_icms"),
                             QStringLiteral("valor_bc_icms_centavos"),
                             QStringLiteral("aliquota_icms"),
                             QStringLiteral("valor_icms_centavos"),
                             QStringLiteral("cst_pis"),
                             QStringLiteral("valor_bc_pis_centavos"),
                             QStringLiteral("aliquota_pis"),
                             QStringLiteral("valor_pis_centavos"),
                             QStringLiteral("cst_cofins"),
                             QStringLiteral("valor_bc_cofins_centavos"),
                             QStringLiteral("aliquota_cofins"),
                             QStringLiteral("valor_cofins_centavos"),
                             QStringLiteral("cclass_trib"),
                             QStringLiteral("cst_ibscbs"),
                             QStringLiteral("aliquota_ibs"),
                             QStringLiteral("valor_ibs_centavos"),
                             QStringLiteral("aliquota_cbs"),
                             QStringLiteral("valor_cbs_centavos"),
                             QStringLiteral("inf_ad_prod")};
  return k;
}

// Each value must stand at the position of its name in colunas: the twelfth name is
// quantidade_comercial and the twelfth value quantidadeComercial. Nothing checks this. Two swapped
// amounts would still compile and would be stored in each other's column, so a new column goes
// into both lists at the same place.
QVariantList FiscalDocumentoItemModel::valores() const {
  return {id,
          documentoFiscalId,
          numeroItem,
          ouNulo(produtoId),
          codigoProduto,
          ouNulo(codigoBarrasGtin),
          descricao,
          ncm,
          ouNulo(cest),
          cfop,
          unidadeComercial,
          quantidadeComercial,
          valorUnitarioComercialCentavos,
          valorTotalBrutoCentavos,
          valorDescontoCentavos,
          valorAcrescimoCentavos,
          unidadeTributavel,
          quantidadeTributavel,
          valorUnitarioTributavelCentavos,
          origem,
          csosnCstIcms,
          ouNulo(modalidadeBcIcms),
          valorBcIcmsCentavos,
          aliquotaIcms,
          valorIcmsCentavos,
          cstPis,
          valorBcPisCentavos,
          aliquotaPis,
          valorPisCentavos,
          cstCofins,
          valorBcCofinsCentavos,
          aliquotaCofins,
          valorCofinsCentavos,
          ouNulo(cclassTrib),
          ouNulo(cstIbscbs),
          aliquotaIbs,
          valorIbsCentavos,
          aliquotaCbs,
          valorCbsCentavos,
          ouNulo(infAdProd)};
}

// Reads one payment. Its only number column is the amount, so that is the one that can fail as
// damaged; the rest is text.
FiscalDocumentoPagamentoModel FiscalDocumentoPagamentoModel::fromMap(const QVariantMap& row) {
  FiscalDocumentoPagamentoModel m;
  if (auto t = fdTexto(row, "id"); t && !t->isEmpty()) m.id = *t;
  m.documentoFiscalId = fdTexto(row, "documento_fiscal_id").value_or(QString());
  m.formaPagamentoId = fdTexto(row, "forma_pagamento_id");
  // The code and the description fall back independently, but their defaults belong together: a
  // row with neither reads as "99" and "OUTROS".
  m.tPagSefaz = fdTexto(row, "t_pag_sefaz").value_or(QStringLiteral("99"));
  m.descricaoForma = fdTexto(row, "descricao_forma").value_or(QStringLiteral("OUTROS"));
  m.valorCentavos = fdInteiro(row, "valor_centavos", kRegistroPagamentoFiscal).value_or(0);
  m.tipoIntegracao = fdTexto(row, "tipo_integracao").value_or(QStringLiteral("2"));
  m.cnpjCredenciadora = fdTexto(row, "cnpj_credenciadora");
  m.bandeiraOperadora = fdTexto(row, "bandeira_operadora");
  m.numeroAutorizacao = fdTexto(row, "numero_autorizacao");
  return m;
}

// The optional card and operator details are written as null when absent, so that fromMap reads
// them back as absent and not as empty text.
QVariantMap FiscalDocumentoPagamentoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("documento_fiscal_id"), documentoFiscalId},
          {QStringLiteral("forma_pagamento_id"), ouNulo(formaPagamentoId)},
          {QStringLiteral("t_pag_sefaz"), tPagSefaz},
          {QStringLiteral("descricao_forma"), descricaoForma},
          {QStringLiteral("valor_centavos"), valorCentavos},
          {QStringLiteral("tipo_integracao"), tipoIntegracao},
          {QStringLiteral("cnpj_credenciadora"), ouNulo(cnpjCredenciadora)},
          {QStringLiteral("bandeira_operadora"), ouNulo(bandeiraOperadora)},
          {QStringLiteral("numero_autorizacao"), ouNulo(numeroAutorizacao)}};
}

// Reads one event. A damaged sequence number fails the read, whereas a damaged date does not: it
// leaves the default in place.
FiscalDocumentoEventoModel FiscalDocumentoEventoModel::fromMap(const QVariantMap& row) {
  FiscalDocumentoEventoModel m;
  if (auto t = fdTexto(row, "id"); t && !t->isEmpty()) m.id = *t;
  m.documentoFiscalId = fdTexto(row, "documento_fiscal_id").value_or(QString());
  m.chaveAcesso = fdTexto(row, "chave_acesso").value_or(QString());
  m.tipoEvento = fdTexto(row, "tipo_evento").value_or(QString());
  m.sequenciaEvento = fdInteiro(row, "sequencia_evento", kRegistroEvento).value_or(1);
  m.descricaoEvento = fdTexto(row, "descricao_evento").value_or(QString());
  // The initialiser holds the moment the object was built. A row whose date is absent or does not
  // parse therefore shows the time of reading, which changes from one read to the next.
  if (auto d = fdData(row, "data_evento")) m.dataEvento = *d;
  m.justificativa = fdTexto(row, "justificativa");
  m.protocolo = fdTexto(row, "protocolo");
  m.cstat = fdTexto(row, "cstat");
  m.xmotivo = fdTexto(row, "xmotivo");
  m.xmlEnvio = fdTexto(row, "xml_envio");
  m.xmlRetorno = fdTexto(row, "xml_retorno");
  m.xmlProc = fdTexto(row, "xml_proc");
  if (auto d = fdData(row, "criado_em")) m.criadoEm = *d;
  return m;
}

// Fills a new event from the authority's answer. The signature carries neither the document's id
// nor its access key, so documentoFiscalId and chaveAcesso come back empty and have to be set
// before the event can be tied to its document.
FiscalDocumentoEventoModel FiscalDocumentoEventoModel::cancelamento(
    const QString& justificativa, const std::optional<QString>& protocolo, const QString& cstat, const QString& xmotivo,
    const std::optional<QDateTime>& dataRegistro, const std::optional<QString>& xmlEnvio,
    const std::optional<QString>& xmlRetorno, const std::optional<QString>& xmlProc) {
  FiscalDocumentoEventoModel e;
  e.tipoEvento = QStringLiteral("110111");
  e.sequenciaEvento = 1;
  e.descricaoEvento = QStringLiteral("Cancelamento");
  // Both tests are needed, since the option can be filled with an invalid date. Without a usable
  // registration time the event keeps its creation time; an invalid one would be written as null
  // by fdIso.
  if (dataRegistro && dataRegistro->isValid()) e.dataEvento = *dataRegistro;
  e.justificativa = justificativa;
  e.protocolo = protocolo;
  e.cstat = cstat;
  e.xmotivo = xmotivo;
  e.xmlEnvio = xmlEnvio;
  e.xmlRetorno = xmlRetorno;
  e.xmlProc = xmlProc;
  return e;
}

// Lets cancelamento fill everything the two kinds of event share and then replaces what tells them
// apart. A shared field added to cancelamento thus reaches correction letters too, while one
// specific to cancellations has to be overwritten here.
FiscalDocumentoEventoModel FiscalDocumentoEventoModel::cartaCorrecao(
    int sequencia, const QString& correcao, const std::optional<QString>& protocolo, const QString& cstat,
    const QString& xmotivo, const std::optional<QDateTime>& dataRegistro, const std::optional<QString>& xmlEnvio,
    const std::optional<QString>& xmlRetorno, const std::optional<QString>& xmlProc) {
  FiscalDocumentoEventoModel e =
      cancelamento(correcao, protocolo, cstat, xmotivo, dataRegistro, xmlEnvio, xmlRetorno, xmlProc);
  // The replacements must follow the call, which has set the cancellation's own type, sequence and
  // description. With sequencia 2 the event ends as type 110110, sequence 2, "Carta de Correção nº
  // 2".
  e.tipoEvento = QStringLiteral("110110");
  e.sequenciaEvento = sequencia;
  e.descricaoEvento = QStringLiteral("Carta de Correção nº ") + QString::number(sequencia);
  return e;
}

// Both dates go through fdIso, so a UTC registration time keeps its Z and a local creation time
// stays without one.
QVariantMap FiscalDocumentoEventoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("documento_fiscal_id"), documentoFiscalId},
          {QStringLiteral("chave_acesso"), chaveAcesso},
          {QStringLiteral("tipo_evento"), tipoEvento},
          {QStringLiteral("sequencia_evento"), sequenciaEvento},
          {QStringLiteral("descricao_evento"), descricaoEvento},
          {QStringLiteral("data_evento"), fdIso(dataEvento)},
          {QStringLiteral("justificativa"), ouNulo(justificativa)},
          {QStringLiteral("protocolo"), ouNulo(protocolo)},
          {QStringLiteral("cstat"), ouNulo(cstat)},
          {QStringLiteral("xmotivo"), ouNulo(xmotivo)},
          {QStringLiteral("xml_envio"), ouNulo(xmlEnvio)},
          {QStringLiteral("xml_retorno"), ouNulo(xmlRetorno)},
          {QStringLiteral("xml_proc"), ouNulo(xmlProc)},
          {QStringLiteral("criado_em"), fdIso(criadoEm)}};
}

// Builds a document from its header row and from children the caller has already converted. The
// children are taken as given: nothing here checks that their documentoFiscalId matches this
// document's id.
FiscalDocumentoModel FiscalDocumentoModel::fromMap(const QVariantMap& row, const QList<FiscalDocumentoItemModel>& itens,
                                                   const QList<FiscalDocumentoPagamentoModel>& pagamentos,
                                                   const QList<FiscalDocumentoEventoModel>& eventos) {
  const char* r = kRegistroDocumento;
  // Reads one amount in centavos: absent counts as 0, but text in the column fails the whole
  // document instead of passing as zero.
  auto dinheiro = [&](const char* coluna) { return fdInteiro(row, coluna, r).value_or(0); };
  // The central server's older rows carry English keys for who emitted.
  auto comAlternativa = [&](const char* coluna, const char* alternativa) {
    // The current column wins whenever it yields a value; the older key is consulted only after
    // that.
    if (auto t = fdTexto(row, coluna)) return t;
    return fdTexto(row, alternativa);
  };
  FiscalDocumentoModel m;
  if (auto t = fdTexto(row, "id"); t && !t->isEmpty()) m.id = *t;
  m.empresaId = fdTexto(row, "empresa_id").value_or(QString());
  m.vendaId = fdTexto(row, "venda_id");
  // From here on, defaults fill in the identification of a row that lacks it, so a model built
  // from an incomplete row looks complete. Callers cannot tell a defaulted series "1" from a
  // stored one.
  m.modelo = fdTexto(row, "modelo").value_or(QStringLiteral("65"));
  m.serie = fdTexto(row, "serie").value_or(QStringLiteral("1"));
  m.numero = fdInteiro(row, "numero", r).value_or(0);
  m.tipoEmissao = fdTexto(row, "tipo_emissao").value_or(QStringLiteral("1"));
  m.chaveAcesso = fdTexto(row, "chave_acesso").value_or(QString());
  // Homologação is the tax authority's test environment, so a row that does not say where it
  // belongs is not taken for a production document.
  m.ambiente = fdTexto(row, "ambiente").value_or(QStringLiteral("HOMOLOGACAO"));
  // A mandatory date keeps the member's own default when the column gives none, while the optional
  // one after it becomes nullopt. The same split applies to the other dates below.
  if (auto d = fdData(row, "data_emissao")) m.dataEmissao = *d;
  m.dataSaidaContingencia = fdData(row, "data_saida_contingencia");
  // A missing, null or unrecognised status ends as rascunho, so a later toMap writes "RASCUNHO"
  // for it.
  m.statusFiscal = StatusDocumentoFiscalTexto::fromString(fdTexto(row, "status_fiscal"));
  m.naturezaOperacaoId = fdTexto(row, "natureza_operacao_id");
  m.naturezaOperacao = fdTexto(row, "natureza_operacao").value_or(QStringLiteral("VENDA DE MERCADORIA"));
  m.cfopPredominante = fdTexto(row, "cfop_predominante").value_or(QStringLiteral("5102"));
  m.clienteId = fdTexto(row, "cliente_id");
  m.destinatarioCpfCnpj = fdTexto(row, "destinatario_cpf_cnpj");
  m.destinatarioNome = fdTexto(row, "destinatario_nome");
  m.destinatarioUf = fdTexto(row, "destinatario_uf");
  m.destinatarioIndicadorIe = fdTexto(row, "destinatario_indicador_ie");
  m.destinatarioLogradouro = fdTexto(row, "destinatario_logradouro");
  m.destinatarioNumero = fdTexto(row, "destinatario_numero");
  m.destinatarioComplemento = fdTexto(row, "destinatario_complemento");
  m.destinatarioBairro = fdTexto(row, "destinatario_bairro");
  m.destinatarioCodigoMunicipio = fdTexto(row, "destinatario_codigo_municipio");
  m.destinatarioMunicipio = fdTexto(row, "destinatario_municipio");
  m.destinatarioCep = fdTexto(row, "destinatario_cep");
  m.destinatarioTelefone = fdTexto(row, "destinatario_telefone");
  m.destinatarioEmail = fdTexto(row, "destinatario_email");
  m.destinatarioIe = fdTexto(row, "destinatario_ie");
  m.valorProdutosCentavos = dinheiro("valor_produtos_centavos");
  m.valorFreteCentavos = dinheiro("valor_frete_centavos");
  m.valorSeguroCentavos = dinheiro("valor_seguro_centavos");
  m.valorDescontoCentavos = dinheiro("valor_desconto_centavos");
  m.valorOutrosCentavos = dinheiro("valor_outros_centavos");
  m.valorTotalCentavos = dinheiro("valor_total_centavos");
  m.valorIcmsCentavos = dinheiro("valor_icms_centavos");
  m.valorPisCentavos = dinheiro("valor_pis_centavos");
  m.valorCofinsCentavos = dinheiro("valor_cofins_centavos");
  m.valorIbsCentavos = dinheiro("valor_ibs_centavos");
  m.valorCbsCentavos = dinheiro("valor_cbs_centavos");
  m.valorTrocoCentavos = dinheiro("valor_troco_centavos");
  m.informacoesComplementares = fdTexto(row, "informacoes_complementares");
  m.informacoesFisco = fdTexto(row, "informacoes_fisco");
  m.informacoesContribuinte = fdTexto(row, "informacoes_contribuinte");
  m.indicadorPresenca = fdTexto(row, "indicador_presenca");
  m.consumidorFinal = fdTexto(row, "consumidor_final");
  m.indicadorIntermediador = fdTexto(row, "indicador_intermediador");
  m.cstat = fdTexto(row, "cstat");
  m.xmotivo = fdTexto(row, "xmotivo");
  m.protocoloAutorizacao = fdTexto(row, "protocolo_autorizacao");
  m.dataAutorizacao = fdData(row, "data_autorizacao");
  m.digestValue = fdTexto(row, "digest_value");
  m.xmlEnvio = fdTexto(row, "xml_envio");
  m.xmlAutorizado = fdTexto(row, "xml_autorizado");
  m.xmlCancelamento = fdTexto(row, "xml_cancelamento");
  m.qrcodeUrl = fdTexto(row, "qrcode_url");
  m.urlConsultaChave = fdTexto(row, "url_consulta_chave");
  m.tentativasEnvio = fdInteiro(row, "tentativas_envio", r).value_or(0);
  m.erroTecnico = fdTexto(row, "erro_tecnico");
  m.motivoContingencia = fdTexto(row, "motivo_contingencia");
  m.dataEntradaContingencia = fdData(row, "data_entrada_contingencia");
  m.proximaTentativa = fdData(row, "proxima_tentativa");
  m.cstatRejeicao = fdTexto(row, "cstat_rejeicao");
  m.mensagemRejeicao = fdTexto(row, "mensagem_rejeicao");
  m.autorizador = fdTexto(row, "autorizador");
  m.endpointUsado = fdTexto(row, "endpoint_usado");
  // A row without these two columns counts as not yet printed and not yet synchronised.
  m.statusImpressao = fdTexto(row, "status_impressao").value_or(QStringLiteral("NAO_IMPRESSO"));
  m.statusSincronizacao = fdTexto(row, "status_sincronizacao").value_or(QStringLiteral("PENDENTE"));
  m.terminalId = fdTexto(row, "terminal_id");
  m.terminalNome = comAlternativa("terminal_nome", "terminal_name");
  m.usuarioId = comAlternativa("usuario_id", "user_id");
  m.usuarioNome = comAlternativa("usuario_nome", "user_name");
  if (auto d = fdData(row, "criado_em")) m.criadoEm = *d;
  if (auto d = fdData(row, "atualizado_em")) m.atualizadoEm = *d;
  m.modFrete = fdTexto(row, "mod_frete").value_or(QStringLiteral("9"));
  m.transpTransportadoraId = fdTexto(row, "transp_transportadora_id");
  m.transpCnpjCpf = fdTexto(row, "transp_cnpj_cpf");
  m.transpRazaoSocial = fdTexto(row, "transp_razao_social");
  m.transpIe = fdTexto(row, "transp_ie");
  m.transpEndereco = fdTexto(row, "transp_endereco");
  m.transpMunicipio = fdTexto(row, "transp_municipio");
  m.transpUf = fdTexto(row, "transp_uf");
  m.transpPlaca = fdTexto(row, "transp_placa");
  m.transpUfVeiculo = fdTexto(row, "transp_uf_veiculo");
  m.transpRntrc = fdTexto(row, "transp_rntrc");
  // Has no value_or, unlike the amounts: "not stated" must stay distinct from zero volumes, and
  // the same holds for the two weights below.
  m.transpQtdVolumes = fdInteiro(row, "transp_qtd_volumes", r);
  m.transpEspecie = fdTexto(row, "transp_especie");
  m.transpMarca = fdTexto(row, "transp_marca");
  m.transpNumeracao = fdTexto(row, "transp_numeracao");
  m.transpPesoLiquido = fdReal(row, "transp_peso_liquido", r);
  m.transpPesoBruto = fdReal(row, "transp_peso_bruto", r);
  // The lists come from the arguments only; a key of that name in the row would be ignored.
  m.itens = itens;
  m.pagamentos = pagamentos;
  m.eventos = eventos;
  // The defaults describe an ordinary document: not derived from another, and affecting stock,
  // finances and fiscal totals. A row that lacks these columns must not drop out of those sums, so
  // three of the four fall back to true.
  m.isDerivado = fdFlag(row, "is_derivado", false);
  m.documentoOrigemId = fdTexto(row, "documento_origem_id");
  m.tipoOrigem = fdTexto(row, "tipo_origem");
  m.afetaEstoque = fdFlag(row, "afeta_estoque", true);
  m.afetaFinanceiro = fdFlag(row, "afeta_financeiro", true);
  m.afetaTotaisFiscais = fdFlag(row, "afeta_totais_fiscais", true);
  m.chaveReferenciada = fdTexto(row, "chave_referenciada");
  m.idempotencyKey = fdTexto(row, "idempotency_key");
  return m;
}

// Writes the header row only: itens, pagamentos and eventos are left out and have to be stored
// through their own models. The keys must mirror fromMap, or a value is lost between a write and
// the next read. The older English keys are read but not written, so a row converted back carries
// the current names.
QVariantMap FiscalDocumentoModel::toMap() const {
  // Produces an integer 1 or 0, which fdFlag takes through its integer branch when the row is read
  // again.
  auto flag = [](bool b) { return QVariant(qint64(b ? 1 : 0)); };
  // The status is written in its main spelling, so a row read as "AUTORIZADA" is written back as
  // "AUTORIZADO".
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("venda_id"), ouNulo(vendaId)},
          {QStringLiteral("modelo"), modelo},
          {QStringLiteral("serie"), serie},
          {QStringLiteral("numero"), numero},
          {QStringLiteral("tipo_emissao"), tipoEmissao},
          {QStringLiteral("chave_acesso"), chaveAcesso},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("data_emissao"), fdIso(dataEmissao)},
          {QStringLiteral("data_saida_contingencia"), fdIso(dataSaidaContingencia)},
          {QStringLiteral("status_fiscal"), StatusDocumentoFiscalTexto::armazenado(statusFiscal)},
          {QStringLiteral("natureza_operacao_id"), ouNulo(naturezaOperacaoId)},
          {QStringLiteral("natureza_operacao"), naturezaOperacao},
          {QStringLiteral("cfop_predominante"), cfopPredominante},
          {QStringLiteral("cliente_id"), ouNulo(clienteId)},
          {QStringLiteral("destinatario_cpf_cnpj"), ouNulo(destinatarioCpfCnpj)},
          {QStringLiteral("destinatario_nome"), ouNulo(destinatarioNome)},
          {QStringLiteral("destinatario_uf"), ouNulo(destinatarioUf)},
          {QStringLiteral("destinatario_indicador_ie"), ouNulo(destinatarioIndicadorIe)},
          {QStringLiteral("destinatario_logradouro"), ouNulo(destinatarioLogradouro)},
          {QStringLiteral("destinatario_numero"), ouNulo(destinatarioNumero)},
          {QStringLiteral("destinatario_complemento"), ouNulo(destinatarioComplemento)},
          {QStringLiteral("destinatario_bairro"), ouNulo(destinatarioBairro)},
          {QStringLiteral("destinatario_codigo_municipio"), ouNulo(destinatarioCodigoMunicipio)},
          {QStringLiteral("destinatario_municipio"), ouNulo(destinatarioMunicipio)},
          {QStringLiteral("destinatario_cep"), ouNulo(destinatarioCep)},
          {QStringLiteral("destinatario_telefone"), ouNulo(destinatarioTelefone)},
          {QStringLiteral("destinatario_email"), ouNulo(destinatarioEmail)},
          {QStringLiteral("destinatario_ie"), ouNulo(destinatarioIe)},
          {QStringLiteral("valor_produtos_centavos"), valorProdutosCentavos},
          {QStringLiteral("valor_frete_centavos"), valorFreteCentavos},
          {QStringLiteral("valor_seguro_centavos"), valorSeguroCentavos},
          {QStringLiteral("valor_desconto_centavos"), valorDescontoCentavos},
          {QStringLiteral("valor_outros_centavos"), valorOutrosCentavos},
          {QStringLiteral("valor_total_centavos"), valorTotalCentavos},
          {QStringLiteral("valor_icms_centavos"), valorIcmsCentavos},
          {QStringLiteral("valor_pis_centavos"), valorPisCentavos},
          {QStringLiteral("valor_cofins_centavos"), valorCofinsCentavos},
          {QStringLiteral("valor_ibs_centavos"), valorIbsCentavos},
          {QStringLiteral("valor_cbs_centavos"), valorCbsCentavos},
          {QStringLiteral("valor_troco_centavos"), valorTrocoCentavos},
          {QStringLiteral("informacoes_complementares"), ouNulo(informacoesComplementares)},
          {QStringLiteral("informacoes_fisco"), ouNulo(informacoesFisco)},
          {QStringLiteral("informacoes_contribuinte"), ouNulo(informacoesContribuinte)},
          {QStringLiteral("indicador_presenca"), ouNulo(indicadorPresenca)},
          {QStringLiteral("consumidor_final"), ouNulo(consumidorFinal)},
          {QStringLiteral("indicador_intermediador"), ouNulo(indicadorIntermediador)},
          {QStringLiteral("cstat"), ouNulo(cstat)},
          {QStringLiteral("xmotivo"), ouNulo(xmotivo)},
          {QStringLiteral("protocolo_autorizacao"), ouNulo(protocoloAutorizacao)},
          {QStringLiteral("data_autorizacao"), fdIso(dataAutorizacao)},
          {QStringLiteral("digest_value"), ouNulo(digestValue)},
          {QStringLiteral("xml_envio"), ouNulo(xmlEnvio)},
          {QStringLiteral("xml_autorizado"), ouNulo(xmlAutorizado)},
          {QStringLiteral("xml_cancelamento"), ouNulo(xmlCancelamento)},
          {QStringLiteral("qrcode_url"), ouNulo(qrcodeUrl)},
          {QStringLiteral("url_consulta_chave"), ouNulo(urlConsultaChave)},
          {QStringLiteral("tentativas_envio"), tentativasEnvio},
          {QStringLiteral("erro_tecnico"), ouNulo(erroTecnico)},
          {QStringLiteral("motivo_contingencia"), ouNulo(motivoContingencia)},
          {QStringLiteral("data_entrada_contingencia"), fdIso(dataEntradaContingencia)},
          {QStringLiteral("proxima_tentativa"), fdIso(proximaTentativa)},
          {QStringLiteral("cstat_rejeicao"), ouNulo(cstatRejeicao)},
          {QStringLiteral("mensagem_rejeicao"), ouNulo(mensagemRejeicao)},
          {QStringLiteral("autorizador"), ouNulo(autorizador)},
          {QStringLiteral("endpoint_usado"), ouNulo(endpointUsado)},
          {QStringLiteral("status_impressao"), statusImpressao},
          {QStringLiteral("status_sincronizacao"), statusSincronizacao},
          {QStringLiteral("terminal_id"), ouNulo(terminalId)},
          {QStringLiteral("terminal_nome"), ouNulo(terminalNome)},
          {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
          {QStringLiteral("usuario_nome"), ouNulo(usuarioNome)},
          {QStringLiteral("mod_frete"), modFrete},
          {QStringLiteral("transp_transportadora_id"), ouNulo(transpTransportadoraId)},
          {QStringLiteral("transp_cnpj_cpf"), ouNulo(transpCnpjCpf)},
          {QStringLiteral("transp_razao_social"), ouNulo(transpRazaoSocial)},
          {QStringLiteral("transp_ie"), ouNulo(transpIe)},
          {QStringLiteral("transp_endereco"), ouNulo(transpEndereco)},
          {QStringLiteral("transp_municipio"), ouNulo(transpMunicipio)},
          {QStringLiteral("transp_uf"), ouNulo(transpUf)},
          {QStringLiteral("transp_placa"), ouNulo(transpPlaca)},
          {QStringLiteral("transp_uf_veiculo"), ouNulo(transpUfVeiculo)},
          {QStringLiteral("transp_rntrc"), ouNulo(transpRntrc)},
          {QStringLiteral("transp_qtd_volumes"), ouNulo(transpQtdVolumes)},
          {QStringLiteral("transp_especie"), ouNulo(transpEspecie)},
          {QStringLiteral("transp_marca"), ouNulo(transpMarca)},
          {QStringLiteral("transp_numeracao"), ouNulo(transpNumeracao)},
          {QStringLiteral("transp_peso_liquido"), ouNulo(transpPesoLiquido)},
          {QStringLiteral("transp_peso_bruto"), ouNulo(transpPesoBruto)},
          {QStringLiteral("is_derivado"), flag(isDerivado)},
          {QStringLiteral("documento_origem_id"), ouNulo(documentoOrigemId)},
          {QStringLiteral("tipo_origem"), ouNulo(tipoOrigem)},
          {QStringLiteral("afeta_estoque"), flag(afetaEstoque)},
          {QStringLiteral("afeta_financeiro"), flag(afetaFinanceiro)},
          {QStringLiteral("afeta_totais_fiscais"), flag(afetaTotaisFiscais)},
          {QStringLiteral("chave_referenciada"), ouNulo(chaveReferenciada)},
          {QStringLiteral("idempotency_key"), ouNulo(idempotencyKey)},
          {QStringLiteral("criado_em"), fdIso(criadoEm)},
          {QStringLiteral("atualizado_em"), fdIso(atualizadoEm)}};
}

// Returns a changed copy and leaves this object untouched. An empty option in the argument means
// "keep", so it cannot be used to clear a field; xmlEnvio is the exception and has a flag for
// that. Fields not handled below, such as the id and the amounts, are carried over as they are,
// and totals are not recomputed when the items change.
FiscalDocumentoModel FiscalDocumentoModel::copyWith(const Alteracoes& a) const {
  FiscalDocumentoModel n = *this;
  // For fields that always hold a value: unwraps the option and assigns its content only when
  // there is one. The auto parameters let it serve text, status, lists and flags alike.
  auto trocar = [](auto& campo, const auto& novo) {
    if (novo) campo = *novo;
  };
  trocar(n.tipoEmissao, a.tipoEmissao);
  trocar(n.chaveAcesso, a.chaveAcesso);
  trocar(n.statusFiscal, a.statusFiscal);
  // Here the target is optional itself, so the filled option is assigned whole. The test prevents
  // an empty one from wiping a recipient already on the document.
  if (a.destinatarioCpfCnpj) n.destinatarioCpfCnpj = a.destinatarioCpfCnpj;
  if (a.destinatarioNome) n.destinatarioNome = a.destinatarioNome;
  if (a.destinatarioUf) n.destinatarioUf = a.destinatarioUf;
  if (a.destinatarioIndicadorIe) n.destinatarioIndicadorIe = a.destinatarioIndicadorIe;
  if (a.cstat) n.cstat = a.cstat;
  if (a.xmotivo) n.xmotivo = a.xmotivo;
  if (a.protocoloAutorizacao) n.protocoloAutorizacao = a.protocoloAutorizacao;
  if (a.dataAutorizacao) n.dataAutorizacao = a.dataAutorizacao;
  if (a.xmlEnvio) n.xmlEnvio = a.xmlEnvio;
  // Has to follow the assignment above: when both a new XML and the flag are given, clearing wins.
  if (a.limparXmlEnvio) n.xmlEnvio.reset();
  if (a.xmlAutorizado) n.xmlAutorizado = a.xmlAutorizado;
  if (a.qrcodeUrl) n.qrcodeUrl = a.qrcodeUrl;
  if (a.urlConsultaChave) n.urlConsultaChave = a.urlConsultaChave;
  if (a.motivoContingencia) n.motivoContingencia = a.motivoContingencia;
  if (a.dataEntradaContingencia) n.dataEntradaContingencia = a.dataEntradaContingencia;
  // Replaces the whole list and does not merge it; passing an empty list removes the items. The
  // events have no counterpart here and are always kept.
  trocar(n.itens, a.itens);
  trocar(n.pagamentos, a.pagamentos);
  trocar(n.isDerivado, a.isDerivado);
  if (a.documentoOrigemId) n.documentoOrigemId = a.documentoOrigemId;
  if (a.tipoOrigem) n.tipoOrigem = a.tipoOrigem;
  trocar(n.afetaEstoque, a.afetaEstoque);
  trocar(n.afetaFinanceiro, a.afetaFinanceiro);
  trocar(n.afetaTotaisFiscais, a.afetaTotaisFiscais);
  if (a.chaveReferenciada) n.chaveReferenciada = a.chaveReferenciada;
  // Stamped on every copy, even if nothing else was changed, so a copy can differ from its source
  // in this field alone.
  n.atualizadoEm = QDateTime::currentDateTime();
  return n;
}

// Chooses the label and the code to print separately, because they do not always follow
// tipoEmissao directly. With the code, " 6 " gives "Contingência SVC-AN (tpEmis 6)"; without it,
// just "Contingência SVC-AN".
QString FiscalDocumentoModel::rotuloTipoEmissao(bool comCodigo) const {
  const QString tp = tipoEmissao.trimmed();
  QString rotulo;
  // An empty type is shown as code 1, matching the branch below that labels it as normal emission.
  QString codigo = tp.isEmpty() ? QStringLiteral("1") : tp;
  // The two SVC types are tested before emitidaOffline, so they keep their own label whatever that
  // method answers.
  if (tp == QLatin1String("6")) {
    rotulo = QStringLiteral("Contingência SVC-AN");
  } else if (tp == QLatin1String("7")) {
    rotulo = QStringLiteral("Contingência SVC-RS");
  } else if (emitidaOffline()) {
    rotulo = QStringLiteral("Contingência Offline");
    // emitidaOffline decides this branch, not the text of tipoEmissao, so the printed code is set
    // to 9 to agree with the label even if the field holds something else.
    codigo = QStringLiteral("9");
  } else if (tp.isEmpty() || tp == QLatin1String("1")) {
    rotulo = QStringLiteral("Normal Online");
  } else {
    // Any remaining type gets the general label but keeps its own code, so that the printed text
    // still tells which one it was.
    rotulo = QStringLiteral("Contingência");
  }
  return comCodigo ? rotulo + QStringLiteral(" (tpEmis ") + codigo + QLatin1Char(')') : rotulo;
}

// Gives the short freight text for the printed document. The comparison is exact, without
// trimming, so "1" gives "1-DESTINATÁRIO" but " 1" does not match.
QString FiscalDocumentoModel::modFreteDanfeRotulo() const {
  if (modFrete == QLatin1String("0")) return QStringLiteral("0-REMETENTE");
  if (modFrete == QLatin1String("1")) return QStringLiteral("1-DESTINATÁRIO");
  if (modFrete == QLatin1String("2")) return QStringLiteral("2-TERCEIROS");
  if (modFrete == QLatin1String("3")) return QStringLiteral("3-PRÓPRIO REM.");
  if (modFrete == QLatin1String("4")) return QStringLiteral("4-PRÓPRIO DEST.");
  // Catches "9" along with empty and unknown codes, in line with fromMap, which reads a missing
  // mod_frete as "9". A newly introduced code would print as no freight until it gets its own line
  // above.
  return QStringLiteral("9-SEM FRETE");
}
