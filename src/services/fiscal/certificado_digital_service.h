#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "models/computador_model.h"
#include "models/empresa_certificado_digital_model.h"

// OpenSSL's own name, declared as its headers do, so that this header stays light.
typedef struct x509_st X509;

class CertificadoDigitalRepository;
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
  std::optional<QString> cnpj;  // canonical (letters kept), from the name or the ICP-Brasil otherName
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

  // The user's personal certificate store: a per-user, owner-only folder of certificates
  // with their keys (PEM, or PKCS#12 with an empty password, as the store holds keys
  // unlocked), read with OpenSSL. Files that hold no certificate are left out; keys are
  // only checked in memory. Those with a key first, then those not expired. Never fails:
  // an empty or missing folder lists nothing.
  QList<CertificadoInstaladoWindows> listarCertificadosInstaladosWindows() const;
  static QString pastaRepositorioCertificados();
  static void definirPastaRepositorioCertificados(const QString& pasta);  // empty: the default

  // The certificate the terminal signs with: its own (store reference or PKCS#12 file)
  // when it is set to use one and it is there, otherwise the company's stored one. A
  // validity the terminal does not store is read from the certificate; when it cannot be
  // read it stays unknown, and the certificate counts as expired.
  std::optional<EmpresaCertificadoDigitalModel> obterCertificadoAtivoParaTerminal(
      const std::optional<ComputadorModel>& terminal, const QString& empresaId,
      const CertificadoDigitalRepository& repositorio) const;

  // (CNPJ or nothing, holder) from a subject such as "CN=EMPRESA LTDA:12345678000195, OU=..., C=BR".
  // The CNPJ in its canonical form (letters kept, check digits verified).
  static std::pair<std::optional<QString>, QString> extrairCnpjETitular(const QString& subject);
  // The CNPJ a certificate carries: in its name, else in the ICP-Brasil otherName 2.16.76.1.3.3.
  static std::optional<QString> cnpjDoCertificado(const X509* certificado);
  // Why a certificate may not sign for the company: its CNPJ is unknown, or its base (the
  // first eight characters, letters kept) is not the company's; nothing when it may.
  static std::optional<QString> recusaPorCnpj(const std::optional<QString>& cnpjCertificado,
                                              const QString& cnpjEmpresa);
  // Expired when past the end; valid with more than 30 whole days left; near expiry otherwise.
  static StatusCertificado statusPorValidade(const QDateTime& fim, const QDateTime& agora);

 private:
  CertificadoDigitalService() = default;
};
