#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <QVariantMap>

#include <cmath>
#include <optional>

#include "core/app_exception.h"
#include "core/database/interfaces/result_row.h"
#include "core/utils/date_formatter.h"

// Typed reads of a row value for the catalogue records: a value that is not what its
// column holds fails the read with the column named, so nothing half-read is kept.
namespace LeituraLinha {

inline bool presente(const QVariant& v) { return v.isValid() && !v.isNull(); }

// The key as text, made once per literal: every scan at the counter reads ~60 columns.
inline const QString& chave(const char* literal) {
  thread_local QHash<const char*, QString> feitas;
  auto it = feitas.constFind(literal);
  if (it == feitas.constEnd()) it = feitas.insert(literal, QString::fromLatin1(literal));
  return *it;
}

// The column key, else the server key when the column is absent or null.
inline QVariant valor(const QVariantMap& row, const char* coluna, const char* chaveServidor = nullptr) {
  const QVariant v = row.value(chave(coluna));
  if (presente(v) || !chaveServidor) return v;
  return row.value(chave(chaveServidor));
}
inline QVariant valor(const ResultRow& row, const char* coluna, const char* chaveServidor = nullptr) {
  const QVariant v = row.value(coluna);
  if (presente(v) || !chaveServidor) return v;
  return row.value(chaveServidor);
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

// The stored form "yyyy-MM-ddTHH:mm:ss.zzzZ" read straight, kept in UTC (the same instant
// as the local time the general parser gives, without a time-zone look-up per column).
inline std::optional<QDateTime> dataHoraUtcArmazenada(const QString& t) {
  if (t.size() != 24 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':' || t[16] != u':' ||
      t[19] != u'.' || t[23] != u'Z')
    return std::nullopt;
  auto num = [&](int de, int n) {
    int v = 0;
    for (int i = de; i < de + n; ++i) {
      const char16_t c = t[i].unicode();
      if (c < u'0' || c > u'9') return -1;
      v = v * 10 + (c - u'0');
    }
    return v;
  };
  const QDate d(num(0, 4), num(5, 2), num(8, 2));
  const int h = num(11, 2), mi = num(14, 2), se = num(17, 2), ms = num(20, 3);
  if (!d.isValid() || h < 0 || mi < 0 || se < 0 || ms < 0 || !QTime::isValid(h, mi, se, ms)) return std::nullopt;
  return QDateTime(d, QTime(h, mi, se, ms), Qt::UTC);
}

inline std::optional<QDateTime> dataHora(const QVariant& v, const char* coluna, const char* registro) {
  if (!presente(v)) return std::nullopt;
  if (auto rapido = dataHoraUtcArmazenada(v.toString())) return rapido;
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
