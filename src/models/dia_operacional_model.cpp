/*
 * Maps a business-day row to the model and back. The small readers treat an absent column and a
 * null alike; fromMap then supplies an id, status, opening time and creation time where they are
 * missing and leaves the optional values empty, which toMap turns back into nulls.
 */
#include "models/dia_operacional_model.h"

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {
bool diaTemValor(const QVariant& v) { return v.isValid() && !v.isNull(); }
std::optional<QString> diaTexto(const QVariantMap& m, const char* k) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return diaTemValor(v) ? std::optional<QString>(v.toString()) : std::nullopt;
}
// An absent date comes back as an invalid QDateTime, which fromMap tests with isValid; text that
// is present, even if empty, goes to the parser.
QDateTime diaData(const QVariantMap& m, const char* k) {
  const QVariant v = m.value(QString::fromLatin1(k));
  return diaTemValor(v) ? DateFormatter::parseIsoString(v.toString()) : QDateTime();
}
QVariant diaOpt(const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); }
QVariant diaDataOuNulo(const QDateTime& d) {
  return d.isValid() ? QVariant(DateFormatter::toIsoString(d)) : QVariant();
}
}  // namespace

DiaOperacionalModel DiaOperacionalModel::fromMap(const QVariantMap& m) {
  DiaOperacionalModel d;
  d.id = diaTexto(m, "id").value_or(QString());
  // An id stored as empty text is replaced just like a missing one.
  if (d.id.isEmpty()) d.id = UuidUtil::v7();
  d.dataOperacional = diaTexto(m, "data_operacional").value_or(QString());
  d.status = diaTexto(m, "status").value_or(QStringLiteral("ABERTO"));
  d.abertoEm = diaData(m, "aberto_em");
  // A row with no opening time takes the moment of reading, while encerradoEm below stays invalid
  // so that toMap can write it as null.
  if (!d.abertoEm.isValid()) d.abertoEm = QDateTime::currentDateTime();
  d.criadoEm = diaData(m, "criado_em");
  if (!d.criadoEm.isValid()) d.criadoEm = QDateTime::currentDateTime();
  d.abertoPor = diaTexto(m, "aberto_por");
  d.encerradoPor = diaTexto(m, "encerrado_por");
  d.observacao = diaTexto(m, "observacao");
  d.encerradoEm = diaData(m, "encerrado_em");
  d.atualizadoEm = diaData(m, "atualizado_em");
  const QVariant versao = m.value(QStringLiteral("version"));
  if (diaTemValor(versao)) {
    bool ok = false;
    const double v = versao.toDouble(&ok);
    // QVariant converts the text "3" to 3.0 and sets ok, so the type check is what rejects a
    // number held as a string. An absent or null version skips this block and keeps 1.
    if (!ok || versao.metaType().id() == QMetaType::QString)
      throw AppException(QStringLiteral("Versão inválida do Dia Operacional."));
    // A fraction is dropped: 2.9 becomes 2.
    d.version = static_cast<int>(v);
  }
  return d;
}

QVariantMap DiaOperacionalModel::toMap() const {
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("data_operacional"), dataOperacional},
      {QStringLiteral("status"), status},
      {QStringLiteral("aberto_em"), DateFormatter::toIsoString(abertoEm)},
      {QStringLiteral("aberto_por"), diaOpt(abertoPor)},
      {QStringLiteral("encerrado_em"), diaDataOuNulo(encerradoEm)},
      {QStringLiteral("encerrado_por"), diaOpt(encerradoPor)},
      {QStringLiteral("observacao"), diaOpt(observacao)},
      {QStringLiteral("version"), version},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), diaDataOuNulo(atualizadoEm)},
  };
}
