#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// Throw-away A1 certificates (PKCS#12 with an RSA key and a self-signed certificate),
// made with OpenSSL for each test.
struct TestPfx {
  QString commonName = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
  QString senha = QStringLiteral("segredo123");
  int validadeDias = 365;  // negative: expired that many days ago
  bool legado = false;     // RC2/3DES bags and a SHA-1 MAC, as older issuers wrote them
  bool semChave = false;   // the certificate alone
  // When set, the CNPJ also goes in the ICP-Brasil otherName 2.16.76.1.3.3 of the alternative name.
  QString cnpjOtherName;
  // When both are set (PEM, e.g. from `gerarAc`), that authority issues the certificate;
  // otherwise the certificate is signed with its own key.
  QByteArray acCertPem;
  QByteArray acChavePem;

  QByteArray gerar() const;
  // The same certificate as PEM, followed by its private key unencrypted unless `semChave`.
  QByteArray gerarPem() const;

  // A throw-away certificate authority: (certificate PEM, private key PEM).
  static std::pair<QByteArray, QByteArray> gerarAc(const QString& nome = QStringLiteral("AC TESTE RFB v5"));
};
