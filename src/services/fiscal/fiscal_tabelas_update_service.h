#pragma once

// Periodic refresh of the fiscal tables. Least form: logs that it is not available; the
// tax-rules feature completes it.
class FiscalTabelasUpdateService {
 public:
  static FiscalTabelasUpdateService& instance();
  void inicializar();

 private:
  FiscalTabelasUpdateService() = default;
};
