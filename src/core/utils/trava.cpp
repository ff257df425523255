/*
 * Keeps a per-thread list of the Trava locks held, which TravaDoBanco consults before taking its
 * own mutex. Trava adds its name once locked and removes an entry before unlocking. A broken order
 * goes to ordemQuebrada, which aborts in a test run and otherwise logs and lets the locking go on.
 */
#include "core/utils/trava.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#include "core/utils/log.h"

namespace {

constexpr int kMaximo = 8;

struct Seguradas {
  int n = 0;
  const char* nomes[kMaximo] = {};
};

thread_local Seguradas t_seguradas;

void empilhar(const char* nome) {
  // Beyond kMaximo only the count grows, so it still balances with the unlocks; ultima then
  // answers with the eighth name.
  if (t_seguradas.n < kMaximo) t_seguradas.nomes[t_seguradas.n] = nome;
  ++t_seguradas.n;
}

void desempilhar() {
  // Removes the newest entry whichever lock is released, so the names stay exact only when locks
  // are released in reverse order.
  if (t_seguradas.n > 0) --t_seguradas.n;
}

bool emTeste() {
  static const bool sim = !qEnvironmentVariableIsEmpty("BALCORA_TEST_RUN");
  return sim;
}

void ordemQuebrada() {
  const char* nome = TravasNossas::ultima();
  if (emTeste()) {
    std::fprintf(stderr,
                 "[TRAVA] o banco foi pedido com a trava \"%s\" segura: nenhuma trava nossa atravessa uma "
                 "chamada ao banco\n",
                 nome);
    std::fflush(stderr);
    std::abort();
  }
  static std::mutex m;
  static QSet<QByteArray> avisadas;
  {
    std::lock_guard lock(m);
    if (avisadas.contains(QByteArray(nome))) return;
    avisadas.insert(QByteArray(nome));
  }
  Log::error(QStringLiteral("[TRAVA] Banco pedido com a trava \"%1\" segura").arg(QString::fromLatin1(nome)));
}

}  // namespace

void Trava::lock() {
  m_.lock();
  empilhar(nome_);
}

bool Trava::try_lock() {
  if (!m_.try_lock()) return false;
  empilhar(nome_);
  return true;
}

void Trava::unlock() {
  desempilhar();
  m_.unlock();
}

void TravaDoBanco::lock() {
  // Checked before waiting, because a thread already frozen on the mutex could not report
  // anything.
  if (t_seguradas.n > 0) ordemQuebrada();
  m_.lock();
}

bool TravaDoBanco::try_lock() {
  if (t_seguradas.n > 0) ordemQuebrada();
  return m_.try_lock();
}

void TravaDoBanco::unlock() { m_.unlock(); }

namespace TravasNossas {

int seguradas() { return t_seguradas.n; }

const char* ultima() {
  const int n = t_seguradas.n;
  if (n <= 0) return "";
  return n <= kMaximo ? t_seguradas.nomes[n - 1] : t_seguradas.nomes[kMaximo - 1];
}

}  // namespace TravasNossas
