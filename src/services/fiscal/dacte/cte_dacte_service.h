#pragma once

#include <QByteArray>
#include <QString>

#include "models/cte_model.h"

struct EmpresaModel;

// The DACTE, the printed companion of a CT-e: one A4 page as PDF bytes, with the key's Code 128,
// the QR code of the consultation portal and, for a document without authorisation or issued
// in contingency, a banner. Nothing is stored. Failures of the layout throw AppException.
class CteDacteService {
 public:
  static CteDacteService& instance();

  // `urlPortal` and `urlQrCode`: the addresses of the national CT-e portal and of the QR
  // consultation (settings "cte_portal_url" and "cte_qrcode_url"; empty: the defaults).
  QByteArray gerarDactePdf(const CteModel& cte, const EmpresaModel& empresa, const QString& urlPortal = {},
                           const QString& urlQrCode = {}) const;

  static QString formatarChaveAcesso(const QString& chave);
  static QString formatarCpfCnpj(const QString& documento);
  static QString formatarChaveCurta(const QString& chave);
  static QString urlPortalPadrao();

 private:
  CteDacteService() = default;
};
