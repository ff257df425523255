#pragma once

#include <QByteArray>
#include <QString>

// A throw-away certificate authority and a server certificate it signed for 127.0.0.1
// and localhost, made fresh for each test run. PEM texts. Also an A1-like client
// certificate the CA issued (RSA, a company CNPJ in its name) with its PKCS#12, and a
// second CA with its own server certificate, which clients trusting the first refuse.
struct TestCertificates {
  QByteArray caPem;
  QByteArray caKeyPem;
  QByteArray serverCertPem;
  QByteArray serverKeyPem;

  QByteArray clientCertPem;
  QByteArray clientKeyPem;
  QByteArray clientPkcs12;  // DER, opened by clientPkcs12Senha
  QString clientPkcs12Senha = QStringLiteral("cliente-teste-123");
  QString clientSerialHex;  // upper-case hexadecimal
  QString clientCommonName = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");

  QByteArray otherCaPem;
  QByteArray otherServerCertPem;
  QByteArray otherServerKeyPem;

  static const TestCertificates& instance();
  // An A1-like client certificate of the same CA for another name ("EMPRESA:<CNPJ>"), as
  // PKCS#12 opened by clientPkcs12Senha; made once per name and process.
  static QByteArray clientPkcs12Para(const QString& commonName);
  // Writes the CA to a file (kept for the process) and returns its path.
  static QString caFile();
};
