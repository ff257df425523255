/*
 * Checks the ids made by UuidUtil by cutting their text into time, counter and random parts. Tests
 * that need a fixed clock call v7At with a chosen millisecond and a V7State, which carries the
 * last millisecond and counter from one call to the next. The others call v7 and v4 directly and
 * test shape, clock range and uniqueness, also across threads. The central rule is that v7 ids
 * sort in the order they were made, even when the counter wraps.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/uuid_util.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <mutex>
#include <thread>
#include <vector>

namespace {

const QRegularExpression kV7Shape(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Joins the 8 and 4 hex digits around the first dash into the 48-bit millisecond value:
// 0190f3a2-7c1e gives 0x0190f3a27c1e.
qint64 timeField(const QString& id) { return (id.left(8) + id.mid(9, 4)).toLongLong(nullptr, 16); }
// Index 14 holds the version digit, so the counter is the three hex digits after it, 0 to 4095.
int counterField(const QString& id) { return id.mid(15, 3).toInt(nullptr, 16); }

// Checks the id with Qt's own parser: it must read back to the same text, with the
// RFC variant and version 7.
void expectParsesAsV7(const QString& id) {
  const QUuid parsed(id);
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_FALSE(parsed.isNull()) << id.toStdString();
  EXPECT_EQ(parsed.toString(QUuid::WithoutBraces), id);
  EXPECT_EQ(parsed.variant(), QUuid::DCE) << id.toStdString();
  EXPECT_EQ(parsed.data3 >> 12, 7) << id.toStdString();
}

}  // namespace

TEST(UuidUtilTest, V7HasTheVersionVariantAndTextShape) {
  for (int i = 0; i < 500; ++i) {
    const QString id = UuidUtil::v7();
    ASSERT_EQ(id.size(), 36);
    ASSERT_TRUE(kV7Shape.match(id).hasMatch()) << id.toStdString();
    expectParsesAsV7(id);
  }
}

TEST(UuidUtilTest, V7CarriesTheCurrentMillisecond) {
  // Reading the clock on both sides brackets the id's time; this relies on the system clock not
  // being set back in between.
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  const QString id = UuidUtil::v7();
  const qint64 after = QDateTime::currentMSecsSinceEpoch();
  // +1: a counter wrap may push one id into the next millisecond
  EXPECT_GE(timeField(id), before);
  EXPECT_LE(timeField(id), after + 1);
}

TEST(UuidUtilTest, TimeFieldIsBigEndianMilliseconds) {
  UuidUtil::V7State state;
  const QString id = UuidUtil::v7At(0x0190F3A27C1ELL, state);
  EXPECT_TRUE(id.startsWith(QStringLiteral("0190f3a2-7c1e-7"))) << id.toStdString();
  EXPECT_EQ(state.lastMs, 0x0190F3A27C1ELL);
  EXPECT_EQ(counterField(id), state.counter);
  expectParsesAsV7(id);
}

TEST(UuidUtilTest, SameMillisecondIncrementsTheCounterAndSortsInOrder) {
  UuidUtil::V7State state{1'700'000'000'000LL, 100};
  QStringList ids;
  for (int i = 0; i < 50; ++i) ids << UuidUtil::v7At(1'700'000'000'000LL, state);
  for (int i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i].left(13), ids[0].left(13));
    // The counter is raised before use, so a state holding 100 yields 101 first and 150 last.
    EXPECT_EQ(counterField(ids[i]), 101 + i);
    if (i > 0) {
      // Fixed-width lowercase hex makes text order match numeric order; the next check asks the
      // same of QUuid's own comparison.
      EXPECT_LT(ids[i - 1], ids[i]);
      EXPECT_LT(QUuid(ids[i - 1]), QUuid(ids[i]));
    }
  }
}

TEST(UuidUtilTest, LaterMillisecondSortsAfterAndRedrawsTheCounter) {
  UuidUtil::V7State state{5000, 4000};
  const QString a = UuidUtil::v7At(5000, state);
  const QString b = UuidUtil::v7At(5001, state);
  EXPECT_EQ(timeField(a), 5000);
  EXPECT_EQ(timeField(b), 5001);
  EXPECT_LT(a, b);
  EXPECT_EQ(state.lastMs, 5001);
  // The new counter is not predictable, so only its 12-bit range is checked; the later time field
  // alone puts b after a.
  EXPECT_GE(state.counter, 0);
  EXPECT_LT(state.counter, 4096);
}

TEST(UuidUtilTest, CounterWrapMovesToTheNextMillisecondAndKeepsTheOrder) {
  // Trace: 4094 becomes 4095 at 9000, then the wrap gives 0 at 9001 while the clock still says
  // 9000. The third call, also at 9000, must stay in 9001 with counter 1, and the clock reaching
  // 9001 continues with 2. Only 9002 opens a new millisecond.
  UuidUtil::V7State state{9000, 4094};
  const QString last = UuidUtil::v7At(9000, state);
  const QString wrapped = UuidUtil::v7At(9000, state);
  const QString after = UuidUtil::v7At(9000, state);
  // the clock reaching the borrowed millisecond goes on counting in it
  const QString clockCaughtUp = UuidUtil::v7At(9001, state);
  const QString nextMs = UuidUtil::v7At(9002, state);

  EXPECT_EQ(counterField(last), 4095);
  EXPECT_EQ(timeField(last), 9000);
  EXPECT_EQ(counterField(wrapped), 0);
  EXPECT_EQ(timeField(wrapped), 9001);
  EXPECT_EQ(counterField(after), 1);
  EXPECT_EQ(timeField(after), 9001);
  EXPECT_EQ(counterField(clockCaughtUp), 2);
  EXPECT_EQ(timeField(clockCaughtUp), 9001);
  EXPECT_EQ(timeField(nextMs), 9002);
  const QStringList made{last, wrapped, after, clockCaughtUp, nextMs};
  for (int i = 1; i < made.size(); ++i) EXPECT_LT(made[i - 1], made[i]) << i;
  for (const QString& id : made) expectParsesAsV7(id);
}

TEST(UuidUtilTest, ManyIdsInOneMillisecondSortInTheOrderMade) {
  // more than the counter holds, from any starting counter: the wraps must not break the order
  for (const int inicio : {0, 2048, 4095}) {
    UuidUtil::V7State state{1'700'000'000'000LL, inicio};
    QStringList ids;
    // Starting at 4095, the first id already wraps, and 10,000 ids end three milliseconds ahead of
    // the clock. That lead must not be taken for a clock set back, or later ids would sort before
    // earlier ones.
    for (int i = 0; i < 10'000; ++i) ids << UuidUtil::v7At(1'700'000'000'000LL, state);
    QStringList ordenados = ids;
    ordenados.sort();
    EXPECT_EQ(ordenados, ids) << "counter started at " << inicio;
  }
}

TEST(UuidUtilTest, ClockGoingBackStartsANewMillisecond) {
  UuidUtil::V7State state{9000, 7};
  // A full second back is followed, unlike the few milliseconds of lead left by counter wraps, so
  // this id sorts before those made at 9000.
  const QString id = UuidUtil::v7At(8000, state);
  EXPECT_EQ(timeField(id), 8000);
  EXPECT_EQ(state.lastMs, 8000);
  EXPECT_EQ(counterField(id), state.counter);
}

// Random bytes come from a reserve per thread: a byte handed out twice, or a reserve shared
// between threads, shows as a repeated v4 or a repeated random part of a v7.
TEST(UuidUtilTest, EightThreadsAtOnceRepeatNoIdNorRandomPart) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  std::vector<QStringList> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      // Each worker appends only to its own list in a vector sized beforehand, so no lock is
      // needed. Every pass adds a v7 and then a v4, which puts v7 ids at even indexes and v4 ids
      // at odd ones.
      for (int i = 0; i < kPerThread; ++i) made[t] << UuidUtil::v7() << UuidUtil::v4();
    });
  }
  for (auto& th : threads) th.join();

  QSet<QString> v7, tails, v4;
  int zeroTails = 0;
  for (const auto& list : made) {
    for (int i = 0; i < list.size(); i += 2) {
      ASSERT_TRUE(kV7Shape.match(list[i]).hasMatch()) << list[i].toStdString();
      v7.insert(list[i]);
      // the 62 random bits after the variant
      const QString tail = list[i].mid(20);
      // Compared apart from the whole id, because differing times or counters would hide repeated
      // random bytes. The text from index 20 leaves out the digit that holds the variant.
      tails.insert(tail);
      if (tail.mid(5) == QStringLiteral("000000000000")) ++zeroTails;
      v4.insert(list[i + 1]);
    }
  }
  EXPECT_EQ(v7.size(), kThreads * kPerThread);
  EXPECT_EQ(tails.size(), kThreads * kPerThread);
  EXPECT_EQ(zeroTails, 0);
  EXPECT_EQ(v4.size(), kThreads * kPerThread);
}

TEST(UuidUtilTest, V4IsRandomVersionFour) {
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString id = UuidUtil::v4();
    const QUuid parsed(id);
    EXPECT_EQ(parsed.toString(QUuid::WithoutBraces), id);
    EXPECT_EQ(parsed.version(), QUuid::Random);
    EXPECT_EQ(parsed.variant(), QUuid::DCE);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200);
}

TEST(UuidUtilTest, FormatBytesAsUuid) {
  std::array<quint8, 16> bytes{};
  // Multiples of 17 give 0x00, 0x11 up to 0xff, so each byte shows its position in the text. Byte
  // 6 stays 66, which shows that the formatter sets no version bits.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<quint8>(i * 17);
  EXPECT_EQ(UuidUtil::formatBytesAsUuid(bytes), QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));
}
