#pragma once

// Reading and writing the columns of the service-invoice records (DPS, NFS-e, events, LC 116).

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "core/app_exception.h"

namespace nfsecolunas {

inline bool ausente(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline std::optional<QString> texto(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (ausente(v)) return std::nullopt;
  return v.toString();
}

inline QString textoOu(const QVariantMap& row, const char* coluna, const QString& padrao) {
  return texto(row, coluna).value_or(padrao);
}

// A number column must hold a number (a real is truncated); anything else is a malformed row.
inline std::optional<qint64> inteiro(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (ausente(v)) return std::nullopt;
  const int tipo = v.typeId();
  if (tipo == QMetaType::Double || tipo == QMetaType::Float) return static_cast<qint64>(v.toDouble());
  if (tipo == QMetaType::LongLong || tipo == QMetaType::Int || tipo == QMetaType::UInt ||
      tipo == QMetaType::ULongLong || tipo == QMetaType::Bool)
    return v.toLongLong();
  // server engines may hand numeric columns back as text
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  if (ok) return n;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (ok) return static_cast<qint64>(d);
  throw AppException(QStringLiteral("Valor não numérico na coluna %1.").arg(QLatin1String(coluna)));
}

inline std::optional<double> real(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (ausente(v)) return std::nullopt;
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
    return v.toDouble();
  if (ok) return d;
  throw AppException(QStringLiteral("Valor não numérico na coluna %1.").arg(QLatin1String(coluna)));
}

// Local date-times as ISO text without a zone; an unreadable text counts as absent.
inline std::optional<QDateTime> data(const QVariantMap& row, const char* coluna) {
  const auto t = texto(row, coluna);
  if (!t || t->trimmed().isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(t->trimmed(), Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t->trimmed(), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d.toLocalTime();
}

inline QString iso(const QDateTime& d) {
  const QDateTime local = d.toLocalTime();
  // microseconds are not kept by QDateTime: milliseconds are the finest part
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

inline QVariant opcional(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace nfsecolunas
