#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "models/computador_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "services/fiscal/fiscal_exception.h"

class DatabaseExecutor;

// A certificate ready for the TLS client and the signer: its PKCS#12 bytes and the clear
// password that opens them. Kept in memory only.
struct CertificadoCarregado {
  QByteArray pkcs12;
  QString senha;
  // "Arquivo PFX (N bytes)" or "Repositório (serial)", for the logs
  QString origem;
};

// No certificate to use: none stored, a store certificate not found or without its key,
// a terminal's file that cannot be read.
class CertificadoIndisponivelException : public FiscalException {
 public:
  explicit CertificadoIndisponivelException(const QString& mensagem)
      : FiscalException(mensagem, QStringLiteral("CERTIFICADO_INDISPONIVEL")) {}
};

// A password is stored but cannot be opened (altered, another installation's passphrase,
// malformed): not the same as a wrong password, and never taken as the empty one.
class SenhaCertificadoIndecifravelException : public FiscalException {
 public:
  explicit SenhaCertificadoIndecifravelException(const QString& detalhe = {});
};

// Where the certificate of a signature or of a call to the tax authority comes from: the
// company's stored PFX, a terminal's own file, or the user's certificate store folder.
namespace CertificadoCarregamento {

// The stored password in clear: the empty text when none is stored (both parts empty);
// throws SenhaCertificadoIndecifravelException when one is stored and cannot be opened.
QString senhaArmazenada(const QByteArray& blob, const QByteArray& nonce);

// From a certificate record: a store certificate (`isCertificadoInstalado`) by its serial,
// otherwise the stored PFX bytes with their stored password.
CertificadoCarregado doRegistro(const EmpresaCertificadoDigitalModel& registro);
// The company's stored certificate.
CertificadoCarregado daEmpresa(const QString& empresaId, DatabaseExecutor* executor = nullptr);
// The certificate this terminal signs with: its own when it is set to one, else the company's.
CertificadoCarregado doTerminal(const std::optional<ComputadorModel>& terminal, const QString& empresaId);
// A certificate of the store folder by serial number (any letter case, blanks around,
// leading zeros) or SHA-1 thumbprint, re-packed in memory under a one-time password.
CertificadoCarregado doRepositorio(const QString& numeroSerieOuThumbprint);

}  // namespace CertificadoCarregamento
