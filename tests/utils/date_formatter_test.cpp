/*
 * Checks the conversions between QDateTime and text: stored UTC stamps, ISO input, and the
 * dd/MM/yyyy forms people read and type. The fixture fixes the process time zone before each test
 * and puts the old one back afterwards, because that setting is shared by the whole process.
 * Expected values are built with its local() and utc() helpers, and the later tests chain the
 * functions, from typed text to an instant, to the stored stamp and back to display.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/date_formatter.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

namespace {

// Runs each test on a machine clock at UTC-3 (no daylight saving since 2019).
class DateFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // qgetenv() gives an empty array both for an unset TZ and for an empty one, so whether it was
    // set is remembered separately.
    hadTz_ = qEnvironmentVariableIsSet("TZ");
    oldTz_ = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library keeps the zone it has already read; tzset() makes it read TZ again.
    tzset();
  }
  void TearDown() override {
    // An unset TZ means the machine's own zone, while an empty one means UTC to the C library, so
    // the variable is removed rather than set to empty.
    if (hadTz_) {
      qputenv("TZ", oldTz_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

  // Time parts left out are zero, so a bare date means local midnight.
  static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
  }
  static QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
  }

 private:
  bool hadTz_ = false;
  QByteArray oldTz_;
};

}  // namespace

// The expected values below count on this offset. If the zone name were unknown to the system,
// this test would point to the cause behind the other failures.
TEST_F(DateFormatterTest, LocalClockIsUtcMinusThree) { ASSERT_EQ(local(2024, 5, 1, 10).offsetFromUtc(), -3 * 3600); }

TEST_F(DateFormatterTest, ToIsoStringWritesUtcWithMilliseconds) {
  // 10:45 local is 13:45 in UTC, and 22:00 on 31 December already falls in the next year. The
  // milliseconds are written even when they are zero, which keeps the stamps at one length.
  EXPECT_EQ(DateFormatter::toIsoString(local(2024, 5, 1, 10, 45, 12, 345)), QStringLiteral("2024-05-01T13:45:12.345Z"));
  EXPECT_EQ(DateFormatter::toIsoString(utc(2024, 1, 2, 3, 4, 5)), QStringLiteral("2024-01-02T03:04:05.000Z"));
  EXPECT_EQ(DateFormatter::toIsoString(local(2024, 12, 31, 22, 0)), QStringLiteral("2025-01-01T01:00:00.000Z"));
  // The OrNull form answers an invalid date with a null string, not merely an empty one.
  EXPECT_TRUE(DateFormatter::toIsoStringOrNull(QDateTime()).isNull());
  EXPECT_EQ(DateFormatter::toIsoStringOrNull(utc(2024, 1, 2)), QStringLiteral("2024-01-02T00:00:00.000Z"));
}

// The stamp is written digit by digit: it must be Qt's own form of the same instant, for every
// kind of time the program holds, each field at its widest and narrowest.
TEST_F(DateFormatterTest, ToIsoStringIsQtsFormOfTheInstant) {
  // Years 1 and 9999 test the zero padding and the last four-digit year. The zone rows start away
  // from the machine's clock: 21:30 in Manaus, at UTC-4, is 01:30 UTC on the following day.
  const QList<QDateTime> casos = {
      local(2024, 5, 1, 10, 45, 12, 345),
      local(2024, 1, 1, 0, 0, 0, 1),
      utc(1999, 12, 31, 23, 59, 59, 999),
      utc(1, 1, 1, 0, 0, 0, 0),
      utc(9999, 12, 31, 23, 59, 59, 999),
      QDateTime(QDate(2026, 3, 9), QTime(7, 8, 9, 10), QTimeZone(5 * 3600 + 1800)),
      QDateTime(QDate(2026, 10, 20), QTime(21, 30), QTimeZone("America/Manaus")),
      QDateTime::currentDateTime(),
      QDateTime::currentDateTimeUtc(),
  };
  // The pattern prints no zone, so the expected text is converted to UTC first and the Z is added
  // by hand.
  for (const QDateTime& d : casos)
    EXPECT_EQ(DateFormatter::toIsoString(d),
              d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'))
        << d.toString(Qt::ISODateWithMs).toStdString();
  // past four digits of year the stamp is Qt's as it was
  EXPECT_EQ(DateFormatter::toIsoString(utc(12345, 6, 7, 8, 9, 10, 11)),
            utc(12345, 6, 7, 8, 9, 10, 11).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'));
}

TEST_F(DateFormatterTest, ParseIsoStringReadsEachFormAsTheRightInstant) {
  struct Case {
    const char* text;
    QDateTime expected;
  };
  // Text without a zone is local time, and text with Z or an offset is converted: 12:45:12+02:00
  // is 10:45:12 UTC, hence 07:45:12 here. A fraction of "5" means 500 ms, and digits past the
  // third are cut rather than rounded, so .345678 gives 345.
  const Case cases[] = {
      {"2024-05-01", local(2024, 5, 1)},
      {"2024-05-01T10:45", local(2024, 5, 1, 10, 45)},
      {"2024-05-01 10:45:12", local(2024, 5, 1, 10, 45, 12)},
      {"2024-05-01T10:45:12.5", local(2024, 5, 1, 10, 45, 12, 500)},
      {"2024-05-01T13:45:12.345Z", local(2024, 5, 1, 10, 45, 12, 345)},
      {"2024-05-01T13:45:12.345678Z", local(2024, 5, 1, 10, 45, 12, 345)},
      {"2024-05-01T12:45:12+02:00", local(2024, 5, 1, 7, 45, 12)},
      {"2024-05-01T10:45:12-03:00", local(2024, 5, 1, 10, 45, 12)},
      {"  2024-05-01T13:45:12Z  ", local(2024, 5, 1, 10, 45, 12)},
  };
  for (const Case& c : cases) {
    const QDateTime got = DateFormatter::parseIsoString(QString::fromLatin1(c.text));
    EXPECT_EQ(got.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << c.text;
    // QDateTime equality compares instants whatever their time spec, so the result being in local
    // time needs its own check.
    EXPECT_EQ(got.timeSpec(), Qt::LocalTime) << c.text;
    EXPECT_EQ(DateFormatter::parseIsoStringOrNull(QString::fromLatin1(c.text)), got) << c.text;
  }
}

TEST_F(DateFormatterTest, StoredFormRoundTrips) {
  // Instants are compared because the parser returns local time even where the original was in
  // UTC.
  for (const QDateTime& d :
       {local(2024, 5, 1, 10, 45, 12, 345), local(1999, 12, 31, 23, 59, 59, 999), utc(2030, 2, 28, 0, 0, 0, 1)}) {
    const QString iso = DateFormatter::toIsoString(d);
    EXPECT_EQ(DateFormatter::parseIsoString(iso).toMSecsSinceEpoch(), d.toMSecsSinceEpoch()) << iso.toStdString();
  }
}

TEST_F(DateFormatterTest, NonIsoTextIsAFormatError) {
  // Covers days, months, hours and minutes that don't exist, the Brazilian order, trailing
  // characters and unpadded numbers. The two parsers refuse the same texts and differ only in how
  // they report it.
  for (const char* text : {"", "abc", "2024-02-30", "2024-13-01", "2024-05-01T25:00", "2024-05-01T10:61", "01/05/2024",
                           "2024-05-01x", "2024-05-01T10:45Zx", "2024-5-1"}) {
    EXPECT_THROW(DateFormatter::parseIsoString(QString::fromLatin1(text)), DateFormatException) << text;
    EXPECT_FALSE(DateFormatter::parseIsoStringOrNull(QString::fromLatin1(text)).isValid()) << text;
  }
  // Caught through AppException, so a handler for the general type is enough to get a message that
  // quotes the refused text.
  try {
    DateFormatter::parseIsoString(QStringLiteral("abc"));
    FAIL() << "no exception";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("abc")));
  }
}

TEST_F(DateFormatterTest, ParseIsoStringOrNullGivesNullForBlankOrBadText) {
  EXPECT_FALSE(DateFormatter::parseIsoStringOrNull(QString()).isValid());
  EXPECT_FALSE(DateFormatter::parseIsoStringOrNull(QStringLiteral("   ")).isValid());
  EXPECT_FALSE(DateFormatter::parseIsoStringOrNull(QStringLiteral("2024-02-30x")).isValid());
}

TEST_F(DateFormatterTest, DisplayFormsUseTheLocalDay) {
  const QDateTime lateUtc = utc(2024, 5, 2, 1, 30, 7);  // 22:30:07 on 1 May locally
  EXPECT_EQ(DateFormatter::formatDate(lateUtc), QStringLiteral("01/05/2024"));
  EXPECT_EQ(DateFormatter::formatTime(lateUtc), QStringLiteral("22:30"));
  EXPECT_EQ(DateFormatter::formatTime(lateUtc, true), QStringLiteral("22:30:07"));
  EXPECT_EQ(DateFormatter::formatDateTime(lateUtc), QStringLiteral("01/05/2024 22:30"));
  EXPECT_EQ(DateFormatter::formatDateTime(lateUtc, true), QStringLiteral("01/05/2024 22:30:07"));
  // The ISO date is the local day too, so it can differ from the date at the start of
  // toIsoString() for the same instant, which here would be 2024-05-02.
  EXPECT_EQ(DateFormatter::formatarParaIsoData(lateUtc), QStringLiteral("2024-05-01"));
  EXPECT_EQ(DateFormatter::formatTime(local(2024, 1, 9, 7, 5, 3), true), QStringLiteral("07:05:03"));
  EXPECT_EQ(DateFormatter::formatDate(QDateTime()), QString());
}

TEST_F(DateFormatterTest, IsoDateToBrKeepsTheWrittenDate) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Unlike formatDate(), text with a zone gives its UTC date: 23:30-03:00 on 1 May is 02:30 UTC on
  // 2 May. Text that isn't a valid date comes back unchanged, so a caller can show whatever was
  // stored.
  const Case cases[] = {
      {"2024-05-02", "02/05/2024"},
      {"2024-05-02T01:30:00", "02/05/2024"},
      {"2024-05-02T01:30:00Z", "02/05/2024"},       // UTC date, not the local 1 May
      {"2024-05-01T23:30:00-03:00", "02/05/2024"},  // the instant's UTC date
      {"sem data", "sem data"},
      {"2024-02-30", "2024-02-30"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFormatter::formatarIsoDataParaBr(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

TEST_F(DateFormatterTest, ParseFormattedDateIsStrict) {
  EXPECT_EQ(DateFormatter::parseFormattedDate(QStringLiteral("01/05/2024")), local(2024, 5, 1));
  EXPECT_EQ(DateFormatter::parseFormattedDate(QStringLiteral(" 29/02/2024 ")), local(2024, 2, 29));
  // Day and month may lack their leading zero; the year still needs four digits, as "01/05/24"
  // below shows.
  EXPECT_EQ(DateFormatter::parseFormattedDate(QStringLiteral("1/5/2024")), local(2024, 5, 1));
  for (const char* text : {"", "   ", "31/02/2024", "29/02/2023", "10/13/2024", "00/05/2024", "01/05/2024x",
                           "01-05-2024", "2024-05-01", "01/05/24"}) {
    EXPECT_FALSE(DateFormatter::parseFormattedDate(QString::fromLatin1(text)).isValid()) << text;
  }
}

// On its former daylight-saving start days Brazil moved the clocks from 00:00 straight to
// 01:00, so those days have no local midnight. A date alone is the day's first instant.
TEST_F(DateFormatterTest, DaysWithoutLocalMidnightReadAsThemselves) {
  const QTimeZone zone(QByteArrayLiteral("America/Sao_Paulo"));
  ASSERT_TRUE(zone.isValid());
  struct Day {
    QDate date;
    qint64 firstInstantMs;
  };
  QList<Day> days;
  // The days come from the system's time-zone data instead of a fixed list, so the test covers
  // each such start between 1900 and 2040.
  for (const QTimeZone::OffsetData& t : zone.transitions(utc(1900, 1, 1), utc(2040, 1, 1))) {
    // The offset in force one second before the change; a start is a transition that raises it.
    const int before = zone.offsetFromUtc(t.atUtc.addSecs(-1));
    if (t.daylightTimeOffset <= 0 || t.offsetFromUtc <= before) continue;  // daylight-saving starts only
    // Adding the old offset makes the UTC fields show what the wall clock was about to read. The
    // 2009 start at 03:00 UTC, less three hours, gives 00:00 on 18 October.
    const QDateTime wallBeforeJump = t.atUtc.toUTC().addSecs(before);
    // Changes at another hour are left out, since their day still has a midnight.
    if (wallBeforeJump.time() == QTime(0, 0)) days.append({wallBeforeJump.date(), t.atUtc.toMSecsSinceEpoch()});
  }
  // With missing zone data the list would be empty and the loop below would pass without checking
  // anything.
  ASSERT_GE(days.size(), 40) << "the time-zone data lists Brazil's daylight-saving start days";

  for (const Day& d : days) {
    // Built from the QDate alone, so no time zone can shift the expected text.
    const QString typed = d.date.toString(QStringLiteral("dd/MM/yyyy"));
    const QString iso = d.date.toString(QStringLiteral("yyyy-MM-dd"));
    SCOPED_TRACE(iso.toStdString());

    const QDateTime fromTyped = DateFormatter::parseFormattedDate(typed);
    ASSERT_TRUE(fromTyped.isValid());
    // The first instant is 01:00 on the new clock. A result one hour earlier would display as the
    // day before.
    EXPECT_EQ(fromTyped.toMSecsSinceEpoch(), d.firstInstantMs);
    EXPECT_EQ(DateFormatter::formatDate(fromTyped), typed);
    EXPECT_EQ(DateFormatter::formatarParaIsoData(fromTyped), iso);

    // Declared outside because the macro runs its statement in a block of its own.
    QDateTime fromIso;
    ASSERT_NO_THROW(fromIso = DateFormatter::parseIsoString(iso));
    EXPECT_EQ(fromIso, fromTyped);
    EXPECT_EQ(DateFormatter::parseIsoStringOrNull(iso), fromTyped);

    // The first instant of 18 October 2009 is stored as 2009-10-18T03:00:00.000Z. Its UTC date is
    // still the typed day, so both ways of displaying the stamp agree.
    const QString stored = DateFormatter::toIsoString(fromTyped);
    EXPECT_EQ(DateFormatter::formatDate(DateFormatter::parseIsoString(stored)), typed);
    EXPECT_EQ(DateFormatter::formatarIsoDataParaBr(stored), typed);
  }

  // a time the clocks skipped is the same time on the clock before the jump
  const QDateTime skipped = DateFormatter::parseIsoString(QStringLiteral("2009-10-18T00:30"));
  ASSERT_TRUE(skipped.isValid());
  // 00:30 read with the old offset of -3 is 03:30 UTC, which the new offset of -2 shows as 01:30.
  EXPECT_EQ(DateFormatter::formatDateTime(skipped), QStringLiteral("18/10/2009 01:30"));
  // ordinary days keep their midnight
  EXPECT_EQ(DateFormatter::parseFormattedDate(QStringLiteral("17/10/2009")), local(2009, 10, 17));
  EXPECT_EQ(DateFormatter::parseIsoString(QStringLiteral("2009-10-19")), local(2009, 10, 19));
}
