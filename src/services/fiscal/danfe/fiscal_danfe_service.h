#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "models/fiscal_documento_model.h"
#include "services/fiscal/danfe/configuracao_danfe.h"

// The DANFE outputs: the NFC-e and a simplified NF-e as receipt texts in the printer markup
// (44 columns on 80 mm paper, 30 on 58 mm), and the NF-e on A4 as a PDF. It only composes:
// nothing is written, printed or transmitted here.
class FiscalDanfeService {
 public:
  static FiscalDanfeService& instance();

  // The DANFE NFC-e. `wide`: 44 columns, else 30.
  QString formatarDanfeNfceTermico(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                                   const std::optional<EmpresaFiscalConfigModel>& fiscalConfig, bool wide,
                                   const ConfiguracaoDanfe* configProvider = nullptr,
                                   const std::optional<QString>& operadorNome = std::nullopt,
                                   const std::optional<QString>& terminalNome = std::nullopt) const;

  // The DANFE NFC-e as a PDF (save, e-mail, A4 printer): the 44-column content of the thermal
  // one, QR code included, on A4 pages. Throws AppException when the PDF cannot be produced.
  QByteArray gerarDanfeNfcePdf(const FiscalDocumentoModel& documento, const EmpresaModel& empresa,
                               const std::optional<EmpresaFiscalConfigModel>& fiscalConfig,
                               const ConfiguracaoDanfe* configProvider = nullptr,
                               const std::optional<QString>& operadorNome = std::nullopt,
                               const std::optional<QString>& terminalNome = std::nullopt) const;

  // Any receipt of the printer markup (44 columns) as a PDF on A4 pages, as the DANFE NFC-e's:
  // what a receipt printer that failed would have printed. Throws AppException when the PDF
  // cannot be produced. Safe on a worker thread.
  static QByteArray cupomMarcadoEmPdf(const QString& texto, const QString& titulo);

  // The simplified DANFE of an NF-e for the receipt printer.
  QString formatarDanfeNfeTermico(const ConfiguracaoDanfe& configProvider, const FiscalDocumentoModel& documento,
                                  const EmpresaModel& empresa, bool wide, const QString& operador,
                                  const QString& terminal) const;

  // The DANFE NF-e on A4: the bytes of a PDF file. Blocking (reads the logo files); throws
  // AppException when the PDF cannot be produced.
  QByteArray gerarDanfeNfeA4Pdf(const ConfiguracaoDanfe& configProvider, const FiscalDocumentoModel& documento,
                                const EmpresaModel& empresa,
                                const std::optional<EmpresaFiscalConfigModel>& fiscalConfig, const QString& operador,
                                const QString& terminal) const;

  // The terminal a DANFE names: the one told by the caller, else the document's terminal by its
  // name, else by its id, else "Terminal 01".
  static QString terminalDoDocumento(const FiscalDocumentoModel& documento, const QString& informado = {});

  // The 53 accented letters folded to plain ones, one for one.
  static QString _removerAcentos(const QString& texto);
  // A key of 44 characters (letters of an alphanumeric CNPJ kept, separators ignored) as 11
  // groups of 4; any other key as given.
  static QString _formatarChaveEspacada(const QString& chave);
  // The key's 44 characters without separators, or empty when it is not such a key.
  static QString caracteresChave(const QString& chave);

  // The "layout_danfe_nfce" of 58 mm paper prints 30 columns (not wide); every other layout 44.
  static bool isLayoutLargo(const QString& layoutDanfeNfce);

 private:
  FiscalDanfeService() = default;
};
