#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// The company's A1 certificate as stored (`empresa_certificado_digital`, one row per
// company): the file bytes and the password only in its encrypted form with its nonce.
struct EmpresaCertificadoDigitalModel {
  QString id;  // a new UUID v7 when not given
  QString empresaId;
  QString nomeArquivo;
  QString tipoCertificado = QStringLiteral("A1");
  QByteArray certificadoBlob;
  QString certificadoHash;
  QByteArray senhaCriptografada;
  QByteArray senhaNonce;
  std::optional<QString> numeroSerie;
  std::optional<QString> titular;
  std::optional<QString> cnpjCertificado;  // canonical CNPJ (12 of 0-9A-Z, 2 digits)
  std::optional<QString> autoridadeCertificadora;
  std::optional<QDateTime> dataEmissao;
  std::optional<QDateTime> dataValidade;
  QString status = QStringLiteral("INVALIDO");  // VALIDO, PROXIMO_VENCIMENTO, EXPIRADO or INVALIDO
  QDateTime criadoEm = QDateTime::currentDateTime();
  QDateTime atualizadoEm = QDateTime::currentDateTime();

  static EmpresaCertificadoDigitalModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  // No end of validity, or an end in the past.
  bool isExpirado() const;
  // "dd/MM/yyyy", or "Data não disponível".
  QString validadeFormatada() const;
  // A certificate of the user's store (found by its serial number), not a stored PFX: the
  // type says so, or a serial is kept with no bytes or with the store's file name.
  bool isCertificadoInstalado() const;
};
