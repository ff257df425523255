#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

// Row reads and writes shared by the transport records: texts that stay absent when null,
// numbers that must be numbers, and the local ISO-8601 stamps these tables hold.
namespace TransporteLeitura {

// Local time without a zone designator, with milliseconds.
inline QString isoLocal(const QDateTime& t) {
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}
inline QString agoraIso() { return isoLocal(QDateTime::currentDateTime()); }

inline std::optional<QString> texto(const QVariantMap& r, const char* coluna) {
  return LeituraLinha::texto(r.value(QString::fromLatin1(coluna)));
}
inline QString textoOuVazio(const QVariantMap& r, const char* coluna) {
  return texto(r, coluna).value_or(QString());
}
inline std::optional<qint64> inteiro(const QVariantMap& r, const char* coluna, const char* registro) {
  return LeituraLinha::inteiro(r.value(QString::fromLatin1(coluna)), coluna, registro);
}
inline std::optional<double> real(const QVariantMap& r, const char* coluna, const char* registro) {
  return LeituraLinha::real(r.value(QString::fromLatin1(coluna)), coluna, registro);
}
// 1 (or the boolean true) is active; anything else, absent included, is not.
inline bool ativo(const QVariantMap& r, const char* coluna = "ativo") {
  const QVariant v = r.value(QString::fromLatin1(coluna));
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  return LeituraLinha::booleano(v, false);
}
// Lenient: an absent or unreadable stamp is none.
inline std::optional<QDateTime> dataOuNada(const QVariantMap& r, const char* coluna) {
  const QDateTime d = DateFormatter::parseIsoStringOrNull(r.value(QString::fromLatin1(coluna)).toString());
  if (!d.isValid()) return std::nullopt;
  return d;
}
inline QDateTime dataOuAgora(const QVariantMap& r, const char* coluna) {
  return dataOuNada(r, coluna).value_or(QDateTime::currentDateTime());
}

inline QVariant ouNulo(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant ouNulo(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant ouNulo(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant dataOuNulo(const std::optional<QDateTime>& v) {
  return v && v->isValid() ? QVariant(isoLocal(*v)) : QVariant();
}
inline QVariant aparado(const std::optional<QString>& v) { return v ? QVariant(v->trimmed()) : QVariant(); }
inline QVariant maiusculo(const std::optional<QString>& v) {
  return v ? QVariant(v->trimmed().toUpper()) : QVariant();
}
inline QVariant minusculo(const std::optional<QString>& v) {
  return v ? QVariant(v->trimmed().toLower()) : QVariant();
}
// Blank typed text is none.
inline std::optional<QString> ouNada(const QString& t) {
  const QString a = t.trimmed();
  if (a.isEmpty()) return std::nullopt;
  return a;
}

// The version the form loaded goes with the saved row: the base of this edit, against which the
// synchronisation merges what another terminal changed meanwhile. A new record carries none.
inline void comVersaoLida(QVariantMap& linha, int versao) {
  if (versao > 0) linha.insert(QStringLiteral("version"), versao);
}

}  // namespace TransporteLeitura
