#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "models/empresa_fiscal_config_model.h"

// The NFC-e QR code (layout version 2) and the consultation address of each state's tax
// authority. A pure function of its arguments.
class NfceQrCodeService {
 public:
  static NfceQrCodeService& instance();

  // The QR-code and consultation address of a state (trimmed, any case) in an environment;
  // a state outside the table gets the national portal's address.
  QString obterUrlConsultaChave(AmbienteFiscal ambiente, const QString& uf) const;
  // The state's page where a consumer types the access key (the XML's `urlChave`, the DANFE's
  // "Consulte pela Chave de Acesso em:"): another address than the QR code's.
  QString obterUrlConsultaPorChave(AmbienteFiscal ambiente, const QString& uf) const;

  // The full QR-code text, online or offline (contingency). Without CSC or its identifier,
  // the short consultation form by key. `digestValue` is the signature's base64 digest.
  QString gerarQrCode(AmbienteFiscal ambiente, const QString& chaveAcesso, const QString& csc,
                      const QString& cscIdToken, const QDateTime& dataEmissao, qint64 totalCentavos, const QString& uf,
                      bool contingencia, const std::optional<QString>& digestValue = std::nullopt) const;

 private:
  NfceQrCodeService() = default;
};
