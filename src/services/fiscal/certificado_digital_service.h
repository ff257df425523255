#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QObject;

enum class StatusCertificado { valido, proximoVencimento, expirado, invalido };

// "VALIDO", "PROXIMO_VENCIMENTO", "EXPIRADO", "INVALIDO"
QString statusCertificadoTexto(StatusCertificado status);
StatusCertificado statusCertificadoFromString(const std::optional<QString>& texto);

// What a PKCS#12 file showed when opened with its password. Failures carry the message
// shown to the user, an empty holder and the status `invalido`.
struct CertificadoParseResult {
  bool sucesso = false;
  std::optional<QString> mensagemErro;
  QString titular;
  std::optional<QString> cnpj;  // 14 digits
  std::optional<QString> autoridadeCertificadora;
  std::optional<QString> numeroSerie;
  std::optional<QDateTime> dataEmissao;
  std::optional<QDateTime> dataValidade;
  StatusCertificado status = StatusCertificado::invalido;
  QString hashSha256;  // of the file bytes, also on failure

  static CertificadoParseResult falha(const QString& mensagem, const QString& hash);
};

// A certificate of the user's personal store, as listed.
struct CertificadoInstaladoWindows {
  QString titular;
  std::optional<QString> cnpj;
  QString numeroSerie;
  std::optional<QDateTime> validoAte;
  std::optional<QDateTime> validoDesde;
  QString emissor = QStringLiteral("Autoridade Certificadora");
  bool possuiChavePrivada = false;
  QString thumbprint;

  bool isExpirado() const;
  int diasRestantes() const;
};

// Digital certificates of the fiscal documents. The key material read from a file never
// leaves this service: it is released as soon as the file has been checked.
class CertificadoDigitalService {
 public:
  static CertificadoDigitalService& instance();

  // Opens the A1 file (PKCS#12) with its password; never throws. Older files whose bags
  // use RC2 or 3DES are read through OpenSSL's legacy provider.
  CertificadoParseResult validarEParsearCertificadoPfx(const QByteArray& bytes, const QString& senha) const;
  // The same on a worker thread; `onDone` runs on the thread of `context`.
  void validarEParsearCertificadoPfxAsync(QObject* context, const QByteArray& bytes, const QString& senha,
                                          std::function<void(CertificadoParseResult)> onDone) const;

  // The user's personal store exists only on Windows; elsewhere it is empty. Never fails.
  QList<CertificadoInstaladoWindows> listarCertificadosInstaladosWindows() const;

  // (CNPJ or nothing, holder) from a subject such as "CN=EMPRESA LTDA:12345678000195, OU=..., C=BR".
  static std::pair<std::optional<QString>, QString> extrairCnpjETitular(const QString& subject);
  // Expired when past the end; valid with more than 30 whole days left; near expiry otherwise.
  static StatusCertificado statusPorValidade(const QDateTime& fim, const QDateTime& agora);

 private:
  CertificadoDigitalService() = default;
};
