#pragma once

#include <mutex>

// The program's locks come in one order: the database object's first, then ours. Ours are
// leaves: none is held across a database call (read into locals, release, then write). A
// service's lock that can meet a thread holding the database is a `Trava`; the database
// object takes its own through `TravaDoBanco`, which finds a thread that breaks the order at
// once, instead of the two threads freezing for good the day they meet. In a test run the
// break stops the program with the lock's name; in use it is logged once per lock.
class Trava {
 public:
  explicit Trava(const char* nome) : nome_(nome) {}
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;

  void lock();
  bool try_lock();
  void unlock();

 private:
  std::mutex m_;
  const char* nome_;
};

class TravaDoBanco {
 public:
  TravaDoBanco() = default;
  TravaDoBanco(const TravaDoBanco&) = delete;
  TravaDoBanco& operator=(const TravaDoBanco&) = delete;

  void lock();
  bool try_lock();
  void unlock();

 private:
  std::recursive_mutex m_;
};

namespace TravasNossas {
// How many of ours this thread holds now, and the name of the newest.
int seguradas();
const char* ultima();
}  // namespace TravasNossas
