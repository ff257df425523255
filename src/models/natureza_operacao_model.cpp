/*
 * Reads and writes natures of operation, sorts them into groups for display and picks the CFOP of
 * an item. Reading applies defaults for absent columns and is strict about flags, which must be
 * numeric; writing trims and upper-cases the main texts. The grouping methods build on each other:
 * subcategoria starts from categoria, which relies on isEntrada and isSaida. determinarCfop
 * prefers the codes stored in the nature and has built-in ones for the optional codes left blank.
 */
#include "models/natureza_operacao_model.h"

#include "core/app_exception.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

std::optional<QString> textoNatureza(const QVariantMap& row, const char* coluna) {
  return LeituraLinha::texto(row.value(LeituraLinha::chave(coluna)));
}

// Only 1 counts as true, after cutting the fraction: 0 and 2 are false. Missing and null both give
// seAusente, so the caller decides what absence means for each column.
bool flagNatureza(const QVariantMap& row, const char* coluna, bool seAusente) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return seAusente;
  if (LeituraLinha::ehNumero(v)) return static_cast<qint64>(v.toDouble()) == 1;
  // some server drivers hand numbers over as their text
  bool ok = false;
  // The text " 1 " is trimmed and read as 1. Text such as "true" or an empty string leaves ok
  // false and throws, as does a value that is neither number nor text.
  const double n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : 0;
  if (!ok) {
    throw AppException(
        QStringLiteral("Valor inválido na coluna %1 da natureza de operação.").arg(QLatin1String(coluna)));
  }
  return static_cast<qint64>(n) == 1;
}

// An absent value stays null in the row, while a blank one becomes an empty text.
QVariant aparadoNatureza(const std::optional<QString>& v) { return v ? QVariant(v->trimmed()) : QVariant(); }

// Blank counts as absent, so a column holding only spaces does not stop determinarCfop from using
// its built-in code.
bool vazioNatureza(const std::optional<QString>& v) { return !v || v->trimmed().isEmpty(); }

}  // namespace

NaturezaOperacaoModel NaturezaOperacaoModel::fromMap(const QVariantMap& row) {
  NaturezaOperacaoModel m;
  m.id = textoNatureza(row, "id").value_or(QString());
  // Assigned only after reading, so a stored id is kept and a row without one can be saved under a
  // new id.
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.codigo = textoNatureza(row, "codigo");
  m.descricao = textoNatureza(row, "descricao").value_or(QString());
  m.tipoMovimento = textoNatureza(row, "tipo_movimento").value_or(QStringLiteral("SAIDA")).toUpper();
  m.cfopPadraoEstadual = textoNatureza(row, "cfop_padrao_estadual").value_or(QStringLiteral("5102"));
  m.cfopPadraoInterestadual = textoNatureza(row, "cfop_padrao_interestadual").value_or(QStringLiteral("6102"));
  m.cfopPadraoExterior = textoNatureza(row, "cfop_padrao_exterior");
  m.cfopStEstadual = textoNatureza(row, "cfop_st_estadual");
  m.cfopStInterestadual = textoNatureza(row, "cfop_st_interestadual");
  m.finalidade = textoNatureza(row, "finalidade").value_or(QStringLiteral("1"));
  m.movimentaEstoque = flagNatureza(row, "movimenta_estoque", false);
  m.movimentaFinanceiro = flagNatureza(row, "movimenta_financeiro", false);
  // These three default to true, so a row lacking the columns still counts as fiscal and is
  // allowed on both document types.
  m.operacaoFiscal = flagNatureza(row, "operacao_fiscal", true);
  m.permiteNfe = flagNatureza(row, "permite_nfe", true);
  m.permiteNfce = flagNatureza(row, "permite_nfce", true);
  m.padraoVenda = flagNatureza(row, "padrao_venda", false);
  m.padraoNfce = flagNatureza(row, "padrao_nfce", false);
  m.observacoesFiscais = textoNatureza(row, "observacoes_fiscais");
  const QVariant cfopId = row.value(QStringLiteral("cfop_id"));
  // An id of another type is dropped and cfopId stays empty; unlike the flags, it does not fail
  // the reading.
  if (cfopId.isValid() && !cfopId.isNull() && LeituraLinha::ehNumero(cfopId))
    m.cfopId = static_cast<qint64>(cfopId.toDouble());
  m.ativo = flagNatureza(row, "ativo", false);
  const QString criado = textoNatureza(row, "criado_em").value_or(QString()).trimmed();
  // Tried with milliseconds first, the form toMap writes, then as plain ISO. If both fail,
  // criadoEm keeps the time the model was made.
  QDateTime d = QDateTime::fromString(criado, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(criado, Qt::ISODate);
  if (d.isValid()) m.criadoEm = d;
  return m;
}

// Flags go out as 1 or 0, the form flagNatureza reads back. Absent optionals are written as nulls,
// so the map has every column each time.
QVariantMap NaturezaOperacaoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("codigo"), codigo ? QVariant(codigo->trimmed().toUpper()) : QVariant()},
          {QStringLiteral("descricao"), descricao.trimmed().toUpper()},
          {QStringLiteral("tipo_movimento"), tipoMovimento.trimmed().toUpper()},
          {QStringLiteral("cfop_padrao_estadual"), cfopPadraoEstadual.trimmed()},
          {QStringLiteral("cfop_padrao_interestadual"), cfopPadraoInterestadual.trimmed()},
          {QStringLiteral("cfop_padrao_exterior"), aparadoNatureza(cfopPadraoExterior)},
          {QStringLiteral("cfop_st_estadual"), aparadoNatureza(cfopStEstadual)},
          {QStringLiteral("cfop_st_interestadual"), aparadoNatureza(cfopStInterestadual)},
          {QStringLiteral("finalidade"), finalidade},
          {QStringLiteral("movimenta_estoque"), movimentaEstoque ? 1 : 0},
          {QStringLiteral("movimenta_financeiro"), movimentaFinanceiro ? 1 : 0},
          {QStringLiteral("operacao_fiscal"), operacaoFiscal ? 1 : 0},
          {QStringLiteral("permite_nfe"), permiteNfe ? 1 : 0},
          {QStringLiteral("permite_nfce"), permiteNfce ? 1 : 0},
          {QStringLiteral("padrao_venda"), padraoVenda ? 1 : 0},
          {QStringLiteral("padrao_nfce"), padraoNfce ? 1 : 0},
          {QStringLiteral("observacoes_fiscais"), aparadoNatureza(observacoesFiscais)},
          {QStringLiteral("cfop_id"), cfopId ? QVariant(*cfopId) : QVariant()},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("criado_em"), criadoEm.toString(Qt::ISODateWithMs)}};
}

// Trims and upper-cases on each call, so a tipoMovimento set directly on the model, such as "
// saida ", is recognised before it has been through toMap.
bool NaturezaOperacaoModel::isSaida() const { return tipoMovimento.trimmed().toUpper() == QLatin1String("SAIDA"); }

bool NaturezaOperacaoModel::isEntrada() const { return tipoMovimento.trimmed().toUpper() == QLatin1String("ENTRADA"); }

QString NaturezaOperacaoModel::categoria() const {
  // Tested before the direction: an exit with finalidade "3" belongs to "Outros", not to "Saídas".
  // The same holds for codes starting with "AJU".
  if (finalidade == QLatin1String("2") || finalidade == QLatin1String("3")) return QStringLiteral("Outros");
  if (codigo && codigo->startsWith(QLatin1String("AJU"))) return QStringLiteral("Outros");
  if (isEntrada()) return QStringLiteral("Entradas");
  if (isSaida()) return QStringLiteral("Saídas");
  return QStringLiteral("Outros");
}

// Within a category the tests run from top to bottom and the first match wins, so their order is
// part of the result. Either the code's prefix or a word in the description is enough: an exit
// with code "REM01" and description "AMOSTRA" gives "Remessas".
QString NaturezaOperacaoModel::subcategoria() const {
  const QString c = codigo.value_or(QString()).trimmed().toUpper();
  // Upper-cased because the searches below are case-sensitive. They look for stems such as
  // "DEVOLU", which match the word with or without its accents.
  const QString d = descricao.trimmed().toUpper();
  const QString cat = categoria();
  if (cat == QStringLiteral("Entradas")) {
    if (c.startsWith(QLatin1String("CMP")) || d.contains(QLatin1String("COMPRA"))) return QStringLiteral("Compras");
    if (c.startsWith(QLatin1String("DEV")) || isDevolucao() || d.contains(QLatin1String("DEVOLU")))
      return QStringLiteral("Devoluções de Compra");
    if (c.startsWith(QLatin1String("IND")) || d.contains(QLatin1String("INDUSTRIALIZ")))
      return QStringLiteral("Industrialização");
    return QStringLiteral("Outras Entradas");
  }
  if (cat == QStringLiteral("Saídas")) {
    if (c.startsWith(QLatin1String("VND")) || d.contains(QLatin1String("VENDA"))) return QStringLiteral("Vendas");
    if (c.startsWith(QLatin1String("DEV")) || isDevolucao() || d.contains(QLatin1String("DEVOLU")))
      return QStringLiteral("Devoluções de Venda");
    if (c.startsWith(QLatin1String("REM")) || d.contains(QLatin1String("REMESSA")) ||
        d.contains(QLatin1String("BONIFICA")))
      return QStringLiteral("Remessas");
    return QStringLiteral("Outras Saídas");
  }
  return QStringLiteral("Outros");
}

// Either default flag is enough; otherwise the id's prefix decides, so an id such as "nat-venda-1"
// counts even with both flags off. Ids given to new records must not start with these prefixes.
bool NaturezaOperacaoModel::padraoSistema() const {
  return padraoVenda || padraoNfce || id.startsWith(QLatin1String("nat-venda")) ||
         id.startsWith(QLatin1String("nat-compra")) || id.startsWith(QLatin1String("nat-devolucao"));
}

// The fallbacks are broad: a finalidade other than 1, 2 or 4 reads "Ajuste", and a movement other
// than an exit reads "Entrada".
QString NaturezaOperacaoModel::badgeResumo() const {
  QString finalidadeTexto;
  if (finalidade == QLatin1String("4"))
    finalidadeTexto = QStringLiteral("Devolução");
  else if (finalidade == QLatin1String("1"))
    finalidadeTexto = QStringLiteral("Venda/Normal");
  else if (finalidade == QLatin1String("2"))
    finalidadeTexto = QStringLiteral("Complementar");
  else
    finalidadeTexto = QStringLiteral("Ajuste");
  return (isSaida() ? QStringLiteral("Saída") : QStringLiteral("Entrada")) + QStringLiteral(" · ") + finalidadeTexto +
         QStringLiteral(" · ") + (operacaoFiscal ? QStringLiteral("Fiscal") : QStringLiteral("Não-Fiscal"));
}

// With ufEmitente "SP", destination " sp " is internal and gives cfopPadraoEstadual, 5102 by
// default. Destination "MG" under tax substitution gives cfopStInterestadual, or 6403 for an exit
// when that is blank.
QString NaturezaOperacaoModel::determinarCfop(bool exterior, bool comSubstituicaoTributaria, const QString& ufDestino,
                                              const QString& ufEmitente) const {
  const QString destino = ufDestino.trimmed().toUpper();
  // Decided before the states are compared, so tax substitution plays no part in an operation
  // abroad.
  if (exterior || destino == QLatin1String("EX")) {
    if (!vazioNatureza(cfopPadraoExterior)) return *cfopPadraoExterior;
    return isSaida() ? QStringLiteral("7102") : QStringLiteral("3102");
  }
  // Both sides are trimmed and upper-cased, otherwise "sp" and "SP" would count as different
  // states and select an interstate code.
  const bool interna = ufEmitente.trimmed().toUpper() == destino;
  if (!comSubstituicaoTributaria) return interna ? cfopPadraoEstadual : cfopPadraoInterestadual;
  if (interna) {
    if (!vazioNatureza(cfopStEstadual)) return *cfopStEstadual;
    return isSaida() ? QStringLiteral("5405") : QStringLiteral("1403");
  }
  if (!vazioNatureza(cfopStInterestadual)) return *cfopStInterestadual;
  return isSaida() ? QStringLiteral("6403") : QStringLiteral("2403");
}
