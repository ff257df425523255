#pragma once

#include <QString>

#include <functional>

// Sounds of the point of sale. Least form: no sound catalogue yet, so nothing plays; the
// sounds feature completes it.
class PdvSoundService {
 public:
  static PdvSoundService& instance();
  // onError receives the failure text when the start fails.
  void inicializar(std::function<void(const QString&)> onError = {});
  void tocarEvento(const QString& evento);

 private:
  PdvSoundService() = default;
};
