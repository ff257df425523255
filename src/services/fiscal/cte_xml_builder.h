#pragma once

#include <QDateTime>
#include <QString>

#include "models/cte_model.h"

struct EmpresaModel;

// The three XML texts of the CT-e flow (layout 4.00, normal CT-e, road modal), written as text
// without whitespace between elements and returned unsigned: the CT-e, its cancellation event
// (110111) and the processed CT-e (cteProc). The issuer is the company: its state gives cUF and
// the event's cOrgao, and its CNPJ and name stand in where the record carries none (a record
// read back from the tables has neither).
class CteXmlBuilder {
 public:
  static CteXmlBuilder& instance();

  QString construirXml(const CteModel& cte, const EmpresaModel& empresa) const;
  QString construirXmlCancelamento(const CteModel& cte, const EmpresaModel& empresa, const QString& justificativa,
                                   const QString& protocolo, const QDateTime& quando = QDateTime::currentDateTime()) const;
  QString construirCteProc(const QString& cteAssinado, const QString& protCte) const;

  // The QR code's address of a CT-e: the consultation portal (setting "cte_qrcode_url") with
  // "/cte/qrCode?chCTe=" + key + "&tpAmb=" + environment.
  static QString urlQrCode(const QString& chave, const QString& ambiente, const QString& base = {});
  static QString urlQrCodePadrao();

  // The two-digit IBGE code of a state abbreviation; "35" for any other text.
  static QString codigoUf(const QString& uf);
  // "yyyy-MM-ddTHH:mm:ss" and the true offset of that local time ("-03:00", "-04:00"...).
  static QString dataHora(const QDateTime& dt);
  static QString escapar(const QString& t);
  // The emitter's CNPJ and name: the record's, else the company's.
  static QString cnpjEmitente(const CteModel& cte, const EmpresaModel& empresa);
  static QString nomeEmitente(const CteModel& cte, const EmpresaModel& empresa);

 private:
  CteXmlBuilder() = default;
};
