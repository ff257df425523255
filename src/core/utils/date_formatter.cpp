#include "core/utils/date_formatter.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

DateFormatException::DateFormatException(const QString& texto)
    : AppException(QStringLiteral("Data inválida: \"%1\"").arg(texto), QStringLiteral("formato_data")) {}

DateFormatException::~DateFormatException() = default;

namespace {

struct IsoParts {
  QDate date;
  QTime time;
  bool hasTime = false;
  bool hasZone = false;
  int offsetSeconds = 0;  // east of UTC
};

std::optional<IsoParts> parseParts(const QString& raw) {
  static const QRegularExpression re(
      QStringLiteral("^([+-]?\\d{4,6})-(\\d{2})-(\\d{2})"
                     "(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
                     "(?:([Zz])|([+-])(\\d{2})(?::?(\\d{2}))?)?)?$"));
  const QString text = raw.trimmed();
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;

  IsoParts p;
  p.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!p.date.isValid()) return std::nullopt;

  int h = 0, mi = 0, s = 0, ms = 0;
  if (m.hasCaptured(4)) {
    p.hasTime = true;
    h = m.captured(4).toInt();
    mi = m.captured(5).toInt();
    if (m.hasCaptured(6)) s = m.captured(6).toInt();
    if (m.hasCaptured(7)) ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
  }
  p.time = QTime(h, mi, s, ms);
  if (!p.time.isValid()) return std::nullopt;

  if (m.hasCaptured(8)) {
    p.hasZone = true;
  } else if (m.hasCaptured(9)) {
    const int oh = m.captured(10).toInt();
    const int om = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
    if (oh > 23 || om > 59) return std::nullopt;
    p.hasZone = true;
    p.offsetSeconds = (oh * 3600 + om * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
  }
  return p;
}

// A local wall-clock time that the clocks skipped (Brazil moved them forward at local
// midnight on its former daylight-saving start days) is read as the same time on the
// clock of the day before, which lands just after the jump: 00:30 on such a day is 01:30.
QDateTime localTime(const QDate& date, const QTime& time) {
  const QDateTime local(date, time, Qt::LocalTime);
  if (local.isValid()) return local;
  const QDateTime asUtc(date, time, Qt::UTC);
  const int offsetBefore = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
  return asUtc.addSecs(-offsetBefore).toLocalTime();
}

// A date alone is its first instant: local midnight, or the first instant after the jump
// where midnight did not exist.
QDateTime startOfLocalDay(const QDate& date) { return date.startOfDay(Qt::LocalTime); }

QDateTime toLocal(const IsoParts& p) {
  if (!p.hasZone) return p.hasTime ? localTime(p.date, p.time) : startOfLocalDay(p.date);
  return QDateTime(p.date, p.time, Qt::UTC).addSecs(-p.offsetSeconds).toLocalTime();
}

QString formatLocal(const QDateTime& date, const QString& pattern) {
  if (!date.isValid()) return QString(QLatin1String(""));
  return date.toLocalTime().toString(pattern);
}

}  // namespace

QString DateFormatter::toIsoString(const QDateTime& date) {
  if (!date.isValid()) return QString(QLatin1String(""));
  // QDateTime keeps milliseconds only, so the microsecond digits never apply
  const QDateTime utc = date.toUTC();
  const QDate dia = utc.date();
  const QTime hora = utc.time();
  // written digit by digit: every stored row and queued change takes a stamp, and the
  // format-string path costs more than the rest of a small write; other years keep Qt's form
  if (dia.year() < 0 || dia.year() > 9999)
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  QString out(24, Qt::Uninitialized);
  QChar* p = out.data();
  const auto digitos = [&p](int v, int largura) {
    for (int i = largura - 1; i >= 0; --i, v /= 10) p[i] = QLatin1Char(static_cast<char>('0' + v % 10));
    p += largura;
  };
  const auto sinal = [&p](char c) { *p++ = QLatin1Char(c); };
  digitos(dia.year(), 4);
  sinal('-');
  digitos(dia.month(), 2);
  sinal('-');
  digitos(dia.day(), 2);
  sinal('T');
  digitos(hora.hour(), 2);
  sinal(':');
  digitos(hora.minute(), 2);
  sinal(':');
  digitos(hora.second(), 2);
  sinal('.');
  digitos(hora.msec(), 3);
  sinal('Z');
  return out;
}

QDateTime DateFormatter::fimExclusivo(const QDateTime& fim) {
  if (!fim.isValid()) return fim;
  const QDateTime local = fim.toLocalTime();
  const QTime t = local.time();
  if (t.hour() != 23 || t.minute() != 59 || t.second() != 59) return fim;
  // the next day's first instant in local time (after the jump where midnight did not exist)
  return local.date().addDays(1).startOfDay();
}

QString DateFormatter::toIsoStringOrNull(const QDateTime& date) {
  if (!date.isValid()) return QString();
  return toIsoString(date);
}

QDateTime DateFormatter::parseIsoString(const QString& text) {
  const auto parts = parseParts(text);
  if (!parts) throw DateFormatException(text);
  return toLocal(*parts);
}

QDateTime DateFormatter::parseIsoStringOrNull(const QString& text) {
  if (text.trimmed().isEmpty()) return QDateTime();
  const auto parts = parseParts(text);
  if (!parts) return QDateTime();
  return toLocal(*parts);
}

QString DateFormatter::formatDate(const QDateTime& date) { return formatLocal(date, QStringLiteral("dd/MM/yyyy")); }

QString DateFormatter::formatTime(const QDateTime& date, bool includeSeconds) {
  return formatLocal(date, includeSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString DateFormatter::formatDateTime(const QDateTime& date, bool includeSeconds) {
  return formatLocal(date, includeSeconds ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString DateFormatter::formatarParaIsoData(const QDateTime& date) {
  return formatLocal(date, QStringLiteral("yyyy-MM-dd"));
}

QString DateFormatter::formatarIsoDataParaBr(const QString& isoText) {
  const auto parts = parseParts(isoText);
  if (!parts) return isoText;
  QDate shown = parts->date;
  if (parts->hasZone) shown = QDateTime(parts->date, parts->time, Qt::UTC).addSecs(-parts->offsetSeconds).date();
  return shown.toString(QStringLiteral("dd/MM/yyyy"));
}

QDateTime DateFormatter::parseFormattedDate(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return QDateTime();
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return QDateTime();
  return startOfLocalDay(d);
}
