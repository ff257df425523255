/*
 * Builds a cash shift definition from a table row, filling gaps with defaults as it goes. fromMap
 * reads plain texts through a local lambda and hands the weekday and id lists, held as JSON text,
 * to helpers that fall back instead of failing. A non-numeric ativo is the exception: it throws
 * AppException and no model is returned.
 */
#include "models/turno_caixa_model.h"

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
bool turnoTemValor(const QVariant& v) { return v.isValid() && !v.isNull(); }

// All seven days stand in for a null value, for text that is not a JSON array and for an array
// holding one non-number: [1,"2"] gives 1 to 7. An empty array is kept as no day at all.
QList<int> turnoDias(const QVariant& v) {
  const QList<int> todos{1, 2, 3, 4, 5, 6, 7};
  if (!turnoTemValor(v)) return todos;
  const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
  if (!doc.isArray()) return todos;
  QList<int> dias;
  for (const auto& e : doc.array()) {
    if (!e.isDouble()) return todos;
    dias << static_cast<int>(e.toDouble());
  }
  return dias;
}

// Unreadable text and an empty array both end as an empty list, so a caller cannot tell them
// apart.
QStringList turnoIds(const QVariant& v) {
  if (!turnoTemValor(v)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
  if (!doc.isArray()) return {};
  QStringList ids;
  for (const auto& e : doc.array()) ids << e.toVariant().toString();
  return ids;
}
}  // namespace

RegraFechamentoTurno regraFechamentoTurnoFromString(const std::optional<QString>& texto) {
  return texto && texto->toUpper() == QStringLiteral("EXIGIR") ? RegraFechamentoTurno::exigir
                                                               : RegraFechamentoTurno::sugerir;
}

TurnoCaixaModel TurnoCaixaModel::fromMap(const QVariantMap& m) {
  TurnoCaixaModel t;
  const auto texto = [&](const char* k) -> std::optional<QString> {
    const QVariant v = m.value(QString::fromLatin1(k));
    return turnoTemValor(v) ? std::optional<QString>(v.toString()) : std::nullopt;
  };
  t.id = texto("id").value_or(QString());
  if (t.id.isEmpty()) t.id = UuidUtil::v7();
  t.empresaId = texto("empresa_id");
  t.nome = texto("nome").value_or(QString());
  t.horarioInicio = texto("horario_inicio").value_or(QStringLiteral("07:00"));
  t.horarioFim = texto("horario_fim").value_or(QStringLiteral("11:00"));
  t.diasSemana = turnoDias(m.value(QStringLiteral("dias_semana")));
  t.operadoresIds = turnoIds(m.value(QStringLiteral("operadores_ids")));
  t.terminaisIds = turnoIds(m.value(QStringLiteral("terminais_ids")));
  t.regraFechamento = regraFechamentoTurnoFromString(texto("regra_fechamento"));
  const QVariant ativo = m.value(QStringLiteral("ativo"));
  const int tipo = ativo.metaType().id();
  // Booleans and texts are refused too, even true or "1"; an absent column has no numeric type and
  // also throws.
  if (tipo != QMetaType::LongLong && tipo != QMetaType::Int && tipo != QMetaType::Double)
    throw AppException(QStringLiteral("Turno de caixa com situação inválida."));
  t.ativo = static_cast<int>(ativo.toDouble());
  t.criadoEm = DateFormatter::parseIsoStringOrNull(texto("criado_em").value_or(QString()));
  // criadoEm ends valid in every case, while the two stamps below may stay invalid.
  if (!t.criadoEm.isValid()) t.criadoEm = QDateTime::currentDateTime();
  t.atualizadoEm = DateFormatter::parseIsoStringOrNull(texto("atualizado_em").value_or(QString()));
  t.deletadoEm = DateFormatter::parseIsoStringOrNull(texto("deletado_em").value_or(QString()));
  return t;
}
