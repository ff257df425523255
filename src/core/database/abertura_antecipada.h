#pragma once

#include <exception>
#include <functional>
#include <future>

// The start-up's open of the local data file on a thread of its own, so that the UI thread builds
// meanwhile what needs no data (theme, fonts). Whoever reaches DatabaseHelper::database() before the
// open ends waits for it there (its single flight); `aguardar` is the start-up's join.
class AberturaAntecipada {
 public:
  // Starts `abrir` (by default DatabaseHelper::instance().database()) on a new thread.
  explicit AberturaAntecipada(std::function<void()> abrir = {});
  // Joins: the thread never outlives the start-up that started it.
  ~AberturaAntecipada();
  AberturaAntecipada(const AberturaAntecipada&) = delete;
  AberturaAntecipada& operator=(const AberturaAntecipada&) = delete;

  // Waits for the open and rethrows what it threw; every later call answers the same.
  void aguardar();

 private:
  std::future<void> fim_;
  std::exception_ptr erro_;
  bool aguardada_ = false;
};
