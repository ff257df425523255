#include "core/utils/uuid_util.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#if defined(Q_OS_LINUX)
#include <sys/random.h>
#endif

namespace {

std::mutex& stateMutex() {
  static std::mutex m;
  return m;
}

UuidUtil::V7State& processState() {
  static UuidUtil::V7State state;
  return state;
}

constexpr int kReserva = 512;

// The operating system's secure source, in one call for the whole buffer. Qt's system generator
// prefers the processor's instruction, about half a microsecond per 32-bit word on the machines
// measured; a note of a thousand lines makes two thousand ids.
void encherDoSistema(quint8* destino, int tamanho) {
#if defined(Q_OS_LINUX)
  int lidos = 0;
  while (lidos < tamanho) {
    const ssize_t n = getrandom(destino + lidos, static_cast<size_t>(tamanho - lidos), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    lidos += static_cast<int>(n);
  }
  if (lidos == tamanho) return;
#endif
  std::array<quint32, kReserva / 4> palavras{};
  QRandomGenerator::system()->fillRange(palavras.data(), static_cast<qsizetype>((tamanho + 3) / 4));
  std::memcpy(destino, palavras.data(), static_cast<size_t>(tamanho));
}

// Each byte is handed out once, from a reserve of this thread's own.
void fillRandom(quint8* out, int count) {
  thread_local std::array<quint8, kReserva> reserva{};
  thread_local int usados = kReserva;
  if (usados + count > kReserva) {
    encherDoSistema(reserva.data(), kReserva);
    usados = 0;
  }
  std::memcpy(out, reserva.data() + usados, static_cast<size_t>(count));
  usados += count;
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
    std::array<quint8, 2> sorteio{};
    fillRandom(sorteio.data(), 2);
    state.counter = ((sorteio[0] << 8) | sorteio[1]) & 0x0FFF;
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
  QString out(36, Qt::Uninitialized);
  QChar* c = out.data();
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *c++ = QLatin1Char('-');
    *c++ = QLatin1Char(kHex[bytes[i] >> 4]);
    *c++ = QLatin1Char(kHex[bytes[i] & 0x0F]);
  }
  return out;
}
