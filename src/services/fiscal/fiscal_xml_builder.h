#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "models/empresa_fiscal_config_model.h"

struct EmpresaModel;
struct FiscalDocumentoModel;

// The unsigned XML of the NF-e (model 55) and NFC-e (model 65) of layout 4.00 with the IBS/CBS
// groups, of the cancellation event and of the number voiding, written compact without an XML
// declaration. Every failure raises AppException with the Portuguese text for the user; nothing
// is returned half-built. The environment written is always the document's own.
class FiscalXmlBuilder {
 public:
  static FiscalXmlBuilder& instance();

  QString construirXml(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                       const EmpresaFiscalConfigModel& config) const;
  // The same text as UTF-8, for the signing that follows (a large note is not converted twice).
  QByteArray construirXmlUtf8(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                              const EmpresaFiscalConfigModel& config) const;
  QString construirXmlNfe55(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                            const EmpresaFiscalConfigModel& config) const;
  QString construirXmlNfce65(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                             const EmpresaFiscalConfigModel& config) const;

  // Cancellation event 110111 of an authorised document, in the document's environment.
  QString construirXmlCancelamento(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                   const QString& justificativa, const QString& protocolo) const;
  // Correction letter (event 110110, "Carta de Correção") of an authorised NF-e: the text as
  // given (the caller checked it) with the authority's fixed conditions of use; `sequencia` is the
  // letter's number for that note, 1 to 20.
  QString construirXmlCartaCorrecao(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                    const QString& correcao, int sequencia) const;
  // The fixed conditions of use the authority's schema admits in a correction letter.
  static QString condicoesUsoCartaCorrecao();
  // Voiding of the numbers from `numeroInicial` to `numeroFinal` of a series, in the
  // environment of that series.
  QString construirXmlInutilizacao(const EmpresaModel& empresa, AmbienteFiscal ambiente, const QString& justificativa,
                                   const QString& modelo, qint64 numeroInicial, qint64 numeroFinal, int serie) const;

  // "yyyy-MM-ddTHH:mm:ss" of the value's own fields, then its UTC offset ("-03:00").
  static QString formatarDataHoraUtc(const QDateTime& dataHora);
  // The contingency justification: cleaned, or the fallback when it would say nothing useful.
  static QString sanitizarJustificativa(const std::optional<QString>& texto, const QString& fallback);
  // A CNPJ, numeric or alphanumeric, with matching check digits.
  static bool validarCnpj(const QString& texto);

 private:
  FiscalXmlBuilder() = default;
  QByteArray construirCorpoXml(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                               const EmpresaFiscalConfigModel& config, bool nfce) const;
};
