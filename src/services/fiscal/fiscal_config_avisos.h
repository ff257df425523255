#pragma once

#include <QObject>

// Announces that the company's fiscal readiness may have changed (fiscal settings, CSC,
// certificate, company data or a terminal saved), so that what shows it (the counter's
// fiscal chip) reads it again. Announced after the write was committed, from any thread;
// receivers on the UI thread get it queued.
class FiscalConfigAvisos : public QObject {
  Q_OBJECT

 public:
  static FiscalConfigAvisos& instance();
  static void notificar();

 signals:
  void alterada();

 private:
  FiscalConfigAvisos() = default;
};
