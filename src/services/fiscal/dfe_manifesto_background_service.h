#pragma once

// Background DF-e distribution check. Least form: logs that it is not available; the
// DF-e feature completes it.
class DfeManifestoBackgroundService {
 public:
  static DfeManifestoBackgroundService& instance();
  void inicializar();

 private:
  DfeManifestoBackgroundService() = default;
  bool started_ = false;
};
