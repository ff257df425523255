#include "core/database/abertura_antecipada.h"

#include "core/database/database_helper.h"

#include <utility>

AberturaAntecipada::AberturaAntecipada(std::function<void()> abrir) {
  if (!abrir) abrir = [] { (void)DatabaseHelper::instance().database(); };
  // the connection made there is handed over by the future's join (SQLite's handle is opened
  // serialized, and nothing else reaches it before database() returns it)
  fim_ = std::async(std::launch::async, std::move(abrir));
}

AberturaAntecipada::~AberturaAntecipada() {
  if (fim_.valid()) fim_.wait();
}

void AberturaAntecipada::aguardar() {
  if (!aguardada_) {
    aguardada_ = true;
    try {
      fim_.get();
    } catch (...) {
      erro_ = std::current_exception();
    }
  }
  if (erro_) std::rethrow_exception(erro_);
}
