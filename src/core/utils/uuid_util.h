#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// Row identifiers as 36-character lower-case UUID text.
//
// `v7` is time-ordered: 48 bits of Unix milliseconds, a 12-bit counter within the
// millisecond and 62 secure random bits. The generator state is process-wide and
// guarded by a mutex, so any thread may call it.
class UuidUtil {
 public:
  // Generator state: the last millisecond used in a time field (-1: none yet), the 12-bit
  // counter, and how far that millisecond runs ahead of the clock reading after counter wraps.
  struct V7State {
    qint64 lastMs = -1;
    int counter = 0;
    qint64 aheadMs = 0;
  };

  static QString v7();

  // One step of the generator for a given clock reading and state. `v7` is this with
  // the wall clock and the process-wide state; tests drive it directly.
  static QString v7At(qint64 nowMs, V7State& state);

  // A random (version 4) identifier.
  static QString v4();

  // Each byte as two lower-case hex digits, "-" after the 4th, 6th, 8th and 10th byte.
  static QString formatBytesAsUuid(const std::array<quint8, 16>& bytes);
};
