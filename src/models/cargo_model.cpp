#include "models/cargo_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

namespace {

QVariant dataCargoOuNulo(const QDateTime& t) {
  return t.isValid() ? QVariant(DateFormatter::toIsoString(t)) : QVariant();
}

QDateTime lerDataCargo(const QVariant& v) { return DateFormatter::parseIsoStringOrNull(v.toString()); }

bool umOuAusente(const QVariantMap& row, const QString& key, bool absent) {
  if (!row.contains(key) || row.value(key).isNull()) return absent;
  return row.value(key).toString() == QLatin1String("1") || row.value(key).toString() == QLatin1String("true");
}

}  // namespace

QVariantMap CargoModel::parseObjetoJson(const QVariant& value) {
  if (value.typeId() == QMetaType::QVariantMap) return value.toMap();
  const QString text = value.toString();
  if (text.trimmed().isEmpty()) return {};
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return {};
  return doc.object().toVariantMap();
}

qint64 CargoModel::maxRefundCents() const {
  if (!parametros.contains(QStringLiteral("max_refund_cents"))) return 100000000;
  return static_cast<qint64>(parametros.value(QStringLiteral("max_refund_cents")).toDouble());
}

CargoModel CargoModel::fromMap(const QVariantMap& row, const QSet<QString>& codes, std::optional<int> userCount) {
  CargoModel c;
  c.id = row.value(QStringLiteral("id")).toString();
  if (c.id.isEmpty()) c.id = UuidUtil::v7();
  c.nome = row.value(QStringLiteral("nome")).toString();
  c.descricao = row.value(QStringLiteral("descricao")).toString();
  c.ativo = umOuAusente(row, QStringLiteral("ativo"), true);
  c.isSystem = umOuAusente(row, QStringLiteral("is_system"), false);
  c.parametros = parseObjetoJson(row.value(QStringLiteral("parametros_json")));
  c.permissionCodes = codes;
  c.usuariosCount = userCount.value_or(row.value(QStringLiteral("usuarios_count")).toInt());
  c.criadoEm = lerDataCargo(row.value(QStringLiteral("criado_em")));
  if (!c.criadoEm.isValid()) c.criadoEm = QDateTime::currentDateTime();
  c.atualizadoEm = lerDataCargo(row.value(QStringLiteral("atualizado_em")));
  c.deletadoEm = lerDataCargo(row.value(QStringLiteral("deletado_em")));
  return c;
}

QVariantMap CargoModel::toMap() const {
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("nome"), nome.trimmed()},
      {QStringLiteral("descricao"), descricao.trimmed()},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
      {QStringLiteral("is_system"), isSystem ? 1 : 0},
      {QStringLiteral("parametros_json"),
       QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(parametros)).toJson(QJsonDocument::Compact))},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), dataCargoOuNulo(atualizadoEm)},
      {QStringLiteral("deletado_em"), dataCargoOuNulo(deletadoEm)},
  };
}

CargoModel CargoModel::copyWith(std::optional<bool> novoAtivo, std::optional<QDateTime> novoAtualizadoEm) const {
  CargoModel c = *this;
  if (novoAtivo) c.ativo = *novoAtivo;
  if (novoAtualizadoEm) c.atualizadoEm = *novoAtualizadoEm;
  return c;
}
