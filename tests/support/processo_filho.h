#pragma once

#include <QProcess>

// A killed child may take many seconds to go away on a loaded machine (an ASan process unmapping its
// memory, a write under way): until then it still holds its file's locks, so wait for it, long.
inline bool matarEEsperar(QProcess& p, int limiteMs = 120000) {
  if (p.state() == QProcess::NotRunning) return true;
  p.kill();
  return p.waitForFinished(limiteMs);
}

