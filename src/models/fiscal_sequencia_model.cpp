/*
 * Converts a numbering series between a database row and FiscalSequenciaModel, and holds the two
 * rules that bring series and environment texts to one form. fromMap fills a missing or NULL
 * column with a default, while toMap writes every column and uses a null for an optional that is
 * not set. Neither conversion applies the normalisers, so text such as "01" passes through
 * unchanged unless the caller normalises it first.
 */
#include "models/fiscal_sequencia_model.h"

#include "core/utils/uuid_util.h"

namespace {

// Only a missing or NULL column gives nullopt; an empty text is a value and does not trigger the
// defaults in fromMap.
std::optional<QString> textoSequencia(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

std::optional<QDateTime> dataSequencia(const QVariantMap& row, const char* coluna) {
  const QString t = textoSequencia(row, coluna).value_or(QString()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

QVariant nuloSequencia(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

QString FiscalSequenciaModel::normalizarSerie(const QString& serie) {
  const QString t = serie.trimmed();
  if (t.isEmpty()) return QStringLiteral("1");
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  // Whole numbers are rewritten without leading zeros, so "007" becomes "7". Text with a plus
  // sign, a negative such as "-5", or a number too large for 64 bits stays as trimmed.
  if (ok && n >= 0 && !t.startsWith(QLatin1Char('+'))) return QString::number(n);
  return t;
}

QString FiscalSequenciaModel::normalizarAmbiente(const QString& ambiente) { return ambiente.trimmed().toUpper(); }

FiscalSequenciaModel FiscalSequenciaModel::fromMap(const QVariantMap& row) {
  FiscalSequenciaModel m;
  m.id = textoSequencia(row, "id").value_or(QString());
  // A row without an id gets a fresh one at each read, so reading it twice gives two different
  // ids.
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = textoSequencia(row, "empresa_id").value_or(QString());
  m.ambiente = textoSequencia(row, "ambiente").value_or(QStringLiteral("HOMOLOGACAO"));
  m.modelo = textoSequencia(row, "modelo").value_or(QStringLiteral("65"));
  m.serie = textoSequencia(row, "serie").value_or(QStringLiteral("1"));
  const QVariant ultimo = row.value(QStringLiteral("ultimo_numero"));
  // The value passes through a double, which is exact for whole numbers up to 2^53.
  m.ultimoNumero = ultimo.isNull() ? 0 : static_cast<qint64>(ultimo.toDouble());
  m.bloqueado = row.value(QStringLiteral("bloqueado")).toLongLong() == 1;
  m.filialId = textoSequencia(row, "filial_id");
  m.terminalId = textoSequencia(row, "terminal_id");
  m.tipoAlocacao = textoSequencia(row, "tipo_alocacao").value_or(QStringLiteral("EXCLUSIVA_TERMINAL"));
  m.observacao = textoSequencia(row, "observacao");
  // A missing or unreadable date leaves the current time that the field was initialised with.
  if (auto d = dataSequencia(row, "criado_em")) m.criadoEm = *d;
  if (auto d = dataSequencia(row, "atualizado_em")) m.atualizadoEm = *d;
  return m;
}

QVariantMap FiscalSequenciaModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("modelo"), modelo},
          {QStringLiteral("serie"), serie},
          {QStringLiteral("ultimo_numero"), ultimoNumero},
          {QStringLiteral("bloqueado"), bloqueado ? 1 : 0},
          {QStringLiteral("atualizado_em"), atualizadoEm.toString(Qt::ISODateWithMs)},
          {QStringLiteral("criado_em"), criadoEm.toString(Qt::ISODateWithMs)},
          {QStringLiteral("filial_id"), nuloSequencia(filialId)},
          {QStringLiteral("terminal_id"), nuloSequencia(terminalId)},
          {QStringLiteral("tipo_alocacao"), tipoAlocacao},
          {QStringLiteral("observacao"), nuloSequencia(observacao)}};
}
