#include "core/utils/uuid_util.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

std::mutex& stateMutex() {
  static std::mutex m;
  return m;
}

UuidUtil::V7State& processState() {
  static UuidUtil::V7State state;
  return state;
}

// The system generator reads the operating system's secure source: once per id, not once
// per byte (a cart of thousands of lines makes ids at every scan).
void fillRandom(quint8* out, int count) {
  std::array<quint32, 4> palavras{};
  const int n = std::min<int>((count + 3) / 4, static_cast<int>(palavras.size()));
  QRandomGenerator::system()->fillRange(palavras.data(), n);
  std::memcpy(out, palavras.data(), static_cast<size_t>(std::min(count, n * 4)));
}

qint64 nowMillis() {
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // floor division, so instants before the epoch still land in the right millisecond
  qint64 ms = us / 1000;
  if (us % 1000 < 0) --ms;
  return ms;
}

}  // namespace

QString UuidUtil::v7() {
  const qint64 now = nowMillis();
  std::lock_guard<std::mutex> lock(stateMutex());
  return v7At(now, processState());
}

QString UuidUtil::v7At(qint64 nowMs, V7State& state) {
  // After a wrap the time field runs ahead of the clock; readings up to it still count as the
  // same millisecond, so the ids keep sorting in the order they were made.
  const qint64 ultimaLeitura = state.lastMs - state.aheadMs;
  if (nowMs >= ultimaLeitura && nowMs <= state.lastMs) {
    state.counter = (state.counter + 1) % 4096;
    if (state.counter == 0) ++state.lastMs;
  } else {
    state.lastMs = nowMs;
    state.counter = static_cast<int>(QRandomGenerator::system()->bounded(4096u));
  }
  state.aheadMs = state.lastMs - nowMs;
  const qint64 timeMs = state.lastMs;

  std::array<quint8, 16> b{};
  const quint64 t = static_cast<quint64>(timeMs);
  for (int i = 0; i < 6; ++i) b[i] = static_cast<quint8>(t >> (8 * (5 - i)));
  b[6] = static_cast<quint8>(0x70 | ((state.counter >> 8) & 0x0F));
  b[7] = static_cast<quint8>(state.counter & 0xFF);
  fillRandom(&b[8], 8);
  b[8] = static_cast<quint8>(0x80 | (b[8] & 0x3F));
  return formatBytesAsUuid(b);
}

QString UuidUtil::v4() {
  std::array<quint8, 16> b{};
  fillRandom(b.data(), 16);
  b[6] = static_cast<quint8>(0x40 | (b[6] & 0x0F));
  b[8] = static_cast<quint8>(0x80 | (b[8] & 0x3F));
  return formatBytesAsUuid(b);
}

QString UuidUtil::formatBytesAsUuid(const std::array<quint8, 16>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  QString out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
    out += QLatin1Char(kHex[bytes[i] >> 4]);
    out += QLatin1Char(kHex[bytes[i] & 0x0F]);
  }
  return out;
}
