#pragma once

#include "core/app_exception.h"

#include <QDateTime>
#include <QString>

// Thrown by DateFormatter::parseIsoString for text that is not an ISO-8601 date/time.
class DateFormatException : public AppException {
 public:
  explicit DateFormatException(const QString& texto);
  ~DateFormatException() override;
};

// Stored timestamps are ISO-8601 UTC text ("yyyy-MM-ddTHH:mm:ss.fffZ"); dates shown to
// the user are Brazilian day-month-year in local time. A null date is an invalid
// QDateTime; a null text is a null QString.
class DateFormatter {
 public:
  // UTC, "yyyy-MM-ddTHH:mm:ss.fffZ". An invalid date gives an empty text.
  static QString toIsoString(const QDateTime& date);
  // A null QString for an invalid date, else as toIsoString.
  static QString toIsoStringOrNull(const QDateTime& date);

  // Accepts "yyyy-MM-dd", optionally followed by "T" or a blank and "HH:mm", "HH:mm:ss"
  // or "HH:mm:ss.fff..." and then optionally "Z" or "+hh:mm"/"-hh:mm". Text with a zone
  // is that instant; text without one is read as local time (a date alone as the day's
  // first instant, which is not midnight where the clocks jumped forward at midnight; a
  // time the clocks skipped as the same time before the jump). The result is local time.
  // Impossible dates (2024-02-30) are rejected, not rolled over.
  // Throws DateFormatException (an AppException) for anything else.
  static QDateTime parseIsoString(const QString& text);
  // An invalid QDateTime for null, blank or unreadable text; never throws.
  static QDateTime parseIsoStringOrNull(const QString& text);

  // All in local time; an invalid date gives an empty text.
  static QString formatDate(const QDateTime& date);
  static QString formatTime(const QDateTime& date, bool includeSeconds = false);
  static QString formatDateTime(const QDateTime& date, bool includeSeconds = false);
  // "yyyy-MM-dd" of the local day: the key of an operational day.
  static QString formatarParaIsoData(const QDateTime& date);

  // ISO-8601 text -> "dd/MM/yyyy" of the date as written (a "Z" or offset text shows its
  // UTC date); the text unchanged when it does not parse.
  static QString formatarIsoDataParaBr(const QString& isoText);

  // "dd/MM/yyyy" -> the first instant of that local day (midnight, or just after the
  // jump where midnight did not exist); invalid QDateTime for blank text, text
  // off the pattern, trailing characters, or a day the month does not have.
  static QDateTime parseFormattedDate(const QString& text);

  // The end of a period as the instant the next one starts, for a half-open [start, end)
  // comparison: a day's last second (23:59:59 local, any milliseconds), the way screens
  // close their periods, becomes the next day's first instant, so no instant of that last
  // second falls between two periods; any other instant is kept. Invalid stays invalid.
  static QDateTime fimExclusivo(const QDateTime& fim);
};
