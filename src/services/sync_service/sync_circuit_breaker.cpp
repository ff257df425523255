/*
 * Holds requests back while the server keeps failing. A caller asks canAttempt first and reports
 * the outcome with recordSuccess or recordFailure; five failures without a success between them
 * open the circuit, and the first canAttempt after the wait turns it half-open. State, failure
 * count and open-until time change under one mutex, which openFor expects its caller to hold. The
 * back-off arithmetic is static and touches none of them.
 */
#include "services/sync_service/sync_circuit_breaker.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

#include "core/utils/clock.h"
#include "core/utils/log.h"

namespace {
QString nomeEstado(SyncCircuitState s) {
  switch (s) {
    case SyncCircuitState::closed:
      return QStringLiteral("CLOSED");
    case SyncCircuitState::open:
      return QStringLiteral("OPEN");
    case SyncCircuitState::halfOpen:
      return QStringLiteral("HALFOPEN");
  }
  return {};
}
}  // namespace

SyncCircuitBreaker& SyncCircuitBreaker::instance() {
  static SyncCircuitBreaker breaker(Clock::system());
  return breaker;
}

SyncCircuitBreaker::SyncCircuitBreaker(const Clock& clock) : clock_(clock) {}

bool SyncCircuitBreaker::canAttempt() {
  std::lock_guard lock(mutex_);
  if (state_ != SyncCircuitState::open) return true;
  if (!openUntil_) return false;
  // exactly at the open-until time the breaker still waits
  if (clock_.now() > *openUntil_) {
    state_ = SyncCircuitState::halfOpen;
    Log::info(QStringLiteral("[CIRCUIT_BREAKER] Transição: OPEN -> HALF-OPEN (Testando sonda)"));
    return true;
  }
  return false;
}

void SyncCircuitBreaker::recordSuccess() {
  std::lock_guard lock(mutex_);
  failures_ = 0;
  openUntil_.reset();
  if (state_ != SyncCircuitState::closed) {
    Log::info(QStringLiteral("[CIRCUIT_BREAKER] Transição: ") + nomeEstado(state_) +
              QStringLiteral(" -> CLOSED (Recuperado)"));
    state_ = SyncCircuitState::closed;
  }
}

void SyncCircuitBreaker::recordFailure() {
  std::lock_guard lock(mutex_);
  ++failures_;
  // A failure reported while the circuit is already open raises the count but does not lengthen
  // the wait.
  if (failures_ >= kFailureThreshold && state_ == SyncCircuitState::closed) {
    openFor(kOpenSecs);
    Log::warn(QStringLiteral("[CIRCUIT_BREAKER] Transição: CLOSED -> OPEN (5 falhas consecutivas)"));
  } else if (state_ == SyncCircuitState::halfOpen) {
    // One failed probe is enough, whatever the count, and it waits 60 s instead of 30.
    openFor(kProbeFailedOpenSecs);
    Log::warn(QStringLiteral("[CIRCUIT_BREAKER] Sonda falhou. Transição: HALF-OPEN -> OPEN"));
  }
}

void SyncCircuitBreaker::openFor(int secs) {
  state_ = SyncCircuitState::open;
  openUntil_ = clock_.now().addSecs(secs);
}

SyncCircuitState SyncCircuitBreaker::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

int SyncCircuitBreaker::consecutiveFailures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

std::optional<QDateTime> SyncCircuitBreaker::openUntil() const {
  std::lock_guard lock(mutex_);
  return openUntil_;
}

int SyncCircuitBreaker::computeBackoffWithJitter(int attempts) {
  return backoffSeconds(attempts, QRandomGenerator::global()->generateDouble());
}

int SyncCircuitBreaker::backoffSeconds(int attempts, double r) {
  // Attempt 3 with r = 0.5 gives 5 * 4 = 20 and a factor of 1.0, so 20 s. Attempt 1 with r = 0
  // gives 4, raised to 5.
  const int n = std::clamp(attempts, 1, 6);
  const double base = std::clamp(5.0 * std::pow(2.0, n - 1), 5.0, 120.0);
  const double factor = 0.8 + 0.4 * std::clamp(r, 0.0, 1.0);
  const long secs = std::lround(base * factor);  // halves away from zero
  return static_cast<int>(std::clamp<long>(secs, 5, 180));
}
