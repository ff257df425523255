/*
 * Loads and writes the scale label settings of a store, and builds default settings for a store
 * that has none. Reading goes through small helpers that turn null or unreadable columns into a
 * fallback, while toMap fills in a missing id or timestamp on the way out. fromMap, toMap and
 * colunas share the same column names, so a new column has to be added to all three.
 */
#include "models/etiqueta_balanca_config_model.h"

#include <QDateTime>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

bool colunaNulaEtiqueta(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  return !v.isValid() || v.isNull();
}

// Reads through double, so 6, 6.0 and the text "6" all give 6, and a fraction is cut: 5.9 gives 5.
// Null or non-numeric values give padrao.
int inteiroDaEtiqueta(const QVariantMap& row, const char* coluna, int padrao) {
  if (colunaNulaEtiqueta(row, coluna)) return padrao;
  bool ok = false;
  const double d = row.value(QString::fromLatin1(coluna)).toDouble(&ok);
  return ok ? static_cast<int>(d) : padrao;
}

// ativo counts only a stored 1; the two switches read a null as on
bool ehUm(const QVariantMap& row, const char* coluna) {
  bool ok = false;
  const double d = row.value(QString::fromLatin1(coluna)).toDouble(&ok);
  return ok && d == 1;
}

// Missing or unparsable times become the current UTC time, so a loaded model has valid timestamps.
QDateTime horaDaEtiqueta(const QVariantMap& row, const char* coluna) {
  if (colunaNulaEtiqueta(row, coluna)) return QDateTime::currentDateTimeUtc();
  const QDateTime t = DateFormatter::parseIsoStringOrNull(row.value(QString::fromLatin1(coluna)).toString());
  return t.isValid() ? t : QDateTime::currentDateTimeUtc();
}

}  // namespace

EtiquetaBalancaConfigModel EtiquetaBalancaConfigModel::fromMap(const QVariantMap& row) {
  EtiquetaBalancaConfigModel m;
  m.id = colunaNulaEtiqueta(row, "id") ? QString() : row.value(QStringLiteral("id")).toString();
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  // A null column is skipped so that the member initialiser stays in force; assigning it would
  // replace the default with an empty string.
  if (!colunaNulaEtiqueta(row, "empresa_id")) m.empresaId = row.value(QStringLiteral("empresa_id")).toString();
  if (!colunaNulaEtiqueta(row, "filial_id")) m.filialId = row.value(QStringLiteral("filial_id")).toString();
  m.ativo = ehUm(row, "ativo");
  m.tamanhoCodigoProduto = inteiroDaEtiqueta(row, "tamanho_codigo_produto", 6);
  m.casasDecimais = inteiroDaEtiqueta(row, "casas_decimais", 2);
  if (!colunaNulaEtiqueta(row, "tipo_conteudo")) m.tipoConteudo = row.value(QStringLiteral("tipo_conteudo")).toString();
  // The null test must come first in meaning: ehUm alone gives false for a null, which would turn
  // off a switch that defaults to on. A stored 0 still turns it off.
  m.temDigitoVerificador = colunaNulaEtiqueta(row, "tem_digito_verificador") || ehUm(row, "tem_digito_verificador");
  m.modoRetrocompativel = colunaNulaEtiqueta(row, "modo_retrocompativel") || ehUm(row, "modo_retrocompativel");
  if (!colunaNulaEtiqueta(row, "prefixo")) m.prefixo = row.value(QStringLiteral("prefixo")).toString();
  m.criadoEm = horaDaEtiqueta(row, "criado_em");
  m.atualizadoEm = horaDaEtiqueta(row, "atualizado_em");
  if (!colunaNulaEtiqueta(row, "atualizado_por")) m.atualizadoPor = row.value(QStringLiteral("atualizado_por")).toString();
  return m;
}

EtiquetaBalancaConfigModel EtiquetaBalancaConfigModel::padrao(const QString& empresaId, const QString& filialId) {
  EtiquetaBalancaConfigModel m;
  m.id = UuidUtil::v7();
  m.empresaId = empresaId;
  m.filialId = filialId;
  m.ativo = true;
  // Differs from the 6 that fromMap uses for a null column, so a store without a row and a row
  // without this value read labels with different code lengths.
  m.tamanhoCodigoProduto = 5;
  // One reading of the clock serves both fields, so a new configuration starts with equal creation
  // and update times.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  m.criadoEm = agora;
  m.atualizadoEm = agora;
  return m;
}

// This list carries the column order; a QVariantMap is sorted by key and cannot give it.
QStringList EtiquetaBalancaConfigModel::colunas() {
  return {QStringLiteral("id"),
          QStringLiteral("empresa_id"),
          QStringLiteral("filial_id"),
          QStringLiteral("ativo"),
          QStringLiteral("tamanho_codigo_produto"),
          QStringLiteral("casas_decimais"),
          QStringLiteral("tipo_conteudo"),
          QStringLiteral("tem_digito_verificador"),
          QStringLiteral("modo_retrocompativel"),
          QStringLiteral("prefixo"),
          QStringLiteral("criado_em"),
          QStringLiteral("atualizado_em"),
          QStringLiteral("atualizado_por")};
}

// The method is const, so a generated id exists only in the returned map and the model's own id
// stays empty. The content type is upper-cased only here: fromMap keeps "peso" as read, and it is
// written as "PESO".
QVariantMap EtiquetaBalancaConfigModel::toMap() const {
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  return {{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), filialId},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("tamanho_codigo_produto"), tamanhoCodigoProduto},
          {QStringLiteral("casas_decimais"), casasDecimais},
          {QStringLiteral("tipo_conteudo"), tipoConteudo.toUpper()},
          {QStringLiteral("tem_digito_verificador"), temDigitoVerificador ? 1 : 0},
          {QStringLiteral("modo_retrocompativel"), modoRetrocompativel ? 1 : 0},
          {QStringLiteral("prefixo"), prefixo},
          {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm.isValid() ? criadoEm : agora)},
          {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm.isValid() ? atualizadoEm : agora)},
          {QStringLiteral("atualizado_por"), atualizadoPor ? QVariant(*atualizadoPor) : QVariant()}};
}

// Both arguments replace the old values unconditionally, so passing nullopt clears atualizadoPor
// and does not keep the previous one.
EtiquetaBalancaConfigModel EtiquetaBalancaConfigModel::copyWith(const QDateTime& novoAtualizadoEm,
                                                                const std::optional<QString>& novoAtualizadoPor) const {
  EtiquetaBalancaConfigModel m = *this;
  m.atualizadoEm = novoAtualizadoEm;
  m.atualizadoPor = novoAtualizadoPor;
  return m;
}

// Only the returned value is adjusted; the field, and so what toMap writes, keeps its blanks.
QString EtiquetaBalancaConfigModel::prefixoEfetivo() const {
  const QString p = prefixo.trimmed();
  return p.isEmpty() ? QStringLiteral("2") : p;
}
