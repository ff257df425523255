#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cmath>
#include <optional>

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"

// Typed reads of a row value for the catalogue records: a value that is not what its
// column holds fails the read with the column named, so nothing half-read is kept.
namespace LeituraLinha {

inline bool presente(const QVariant& v) { return v.isValid() && !v.isNull(); }

// The column key, else the server key when the column is absent or null.
inline QVariant valor(const QVariantMap& row, const char* coluna, const char* chaveServidor = nullptr) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (presente(v) || !chaveServidor) return v;
  return row.value(QString::fromLatin1(chaveServidor));
}

inline std::optional<QString> texto(const QVariant& v) {
  if (!presente(v)) return std::nullopt;
  return v.toString();
}

inline bool ehNumero(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

[[noreturn]] inline void falharNumero(const char* coluna, const QVariant& v, const char* registro) {
  throw AppException(QStringLiteral("Valor não numérico em \"%1\" do %2: \"%3\".")
                         .arg(QString::fromLatin1(coluna), QString::fromUtf8(registro), v.toString()));
}

// A number (numeric text included); absent stays absent.
inline std::optional<double> real(const QVariant& v, const char* coluna, const char* registro) {
  if (!presente(v)) return std::nullopt;
  if (ehNumero(v)) {
    const double d = v.toDouble();
    if (!std::isfinite(d)) falharNumero(coluna, v, registro);
    return d;
  }
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) falharNumero(coluna, v, registro);
  return d;
}

// A whole number; a fraction is dropped.
inline std::optional<qint64> inteiro(const QVariant& v, const char* coluna, const char* registro) {
  if (!presente(v)) return std::nullopt;
  if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int) return v.toLongLong();
  const auto d = real(v, coluna, registro);
  if (std::fabs(*d) > 9.0e18) falharNumero(coluna, v, registro);
  return static_cast<qint64>(std::trunc(*d));
}

// 1/0 columns: true exactly for the number 1.
inline bool booleano(const QVariant& v, bool padrao) {
  if (!presente(v)) return padrao;
  return ehNumero(v) && v.toDouble() == 1.0;
}

inline std::optional<QDateTime> dataHora(const QVariant& v, const char* coluna, const char* registro) {
  if (!presente(v)) return std::nullopt;
  try {
    return DateFormatter::parseIsoString(v.toString());
  } catch (const std::exception&) {
    throw AppException(QStringLiteral("Data inválida em \"%1\" do %2: \"%3\".")
                           .arg(QString::fromLatin1(coluna), QString::fromUtf8(registro), v.toString()));
  }
}

inline QVariant ouNulo(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant ouNulo(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant ouNulo(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant ouNulo(const std::optional<QDateTime>& v) {
  return v && v->isValid() ? QVariant(DateFormatter::toIsoString(*v)) : QVariant();
}
inline QVariant aparado(const std::optional<QString>& v) { return v ? QVariant(v->trimmed()) : QVariant(); }

}  // namespace LeituraLinha
