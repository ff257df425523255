#pragma once

#include <QByteArray>
#include <QString>

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1
// and localhost, made fresh for each test run. PEM texts.
struct TestCertificates {
  QByteArray caPem;
  QByteArray serverCertPem;
  QByteArray serverKeyPem;

  static const TestCertificates& instance();
  // Writes the CA to a file (kept for the process) and returns its path.
  static QString caFile();
};
