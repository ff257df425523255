#pragma once

#include <QByteArray>
#include <QString>

#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"

// The settings the DANFSe uses, taken from the settings store by the caller.
struct ConfiguracaoDanfse {
  // Scheme and host of the national portal's public consultation page (setting
  // "nfse_consulta_publica_url"); empty: the national portal.
  QString urlConsultaPublica;
};

// The DANFSe of an authorised (or cancelled) NFS-e: receipt text in the printer markup (44
// columns on wide paper, 30 on narrow) and a one-page A4 PDF, and the public consultation link.
// It only composes: nothing is stored, printed or sent here.
class NFSeDanfseService {
 public:
  static NFSeDanfseService& instance();

  // The name of a DPS's special tax regime (regEspTrib), as the layout lists them.
  static QString regimeEspecial(int regEspTrib);

  static inline const QString kSettingUrlConsulta = QStringLiteral("nfse_consulta_publica_url");
  static inline const QString kUrlConsultaPadrao = QStringLiteral("https://www.nfse.gov.br");
  // The mark of a DANFSe whose DPS was issued in homologation (`ambiente` "2").
  static inline const QString kMarcaHomologacao =
      QStringLiteral("DOCUMENTO EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL");
  // Whether a DANFSe (A4, receipt, print dialog) carries that mark: an authorised NFS-e of such a
  // DPS; a cancelled or unauthorised one carries its own.
  static bool comMarcaHomologacao(const NfseDpsModel& dps, const NfseModel& nfse);

  QString formatarDanfseTermico(const NfseDpsModel& dps, const EmpresaModel& empresa, bool papelLargo,
                                const NfseModel& nfse, const ConfiguracaoDanfse& config = {}) const;

  // One A4 page; a logo that cannot be read is left out. Throws AppException when the PDF
  // cannot be produced. Reads the logo file and the application's images.
  QByteArray gerarDanfsePdf(const NfseDpsModel& dps, const EmpresaModel& empresa, const NfseModel& nfse,
                            const ConfiguracaoDanfse& config = {}) const;

  // base + "/ConsultaPublica/?tpc=1&chave=" + the key's letters and digits (separators dropped;
  // the letters of an alphanumeric CNPJ kept, upper case).
  static QString obterUrlQrCodeNacional(const QString& chaveAcesso, const QString& base = {});
  // The stored link when it carries "chave=", else the national address of the key.
  static QString conteudoQr(const NfseModel& nfse, const ConfiguracaoDanfse& config = {});

  // A 50-character key as 12 groups of 4 and one of 2; any other key unchanged.
  static QString _formatarChaveNacional(const QString& chave);
  // A CPF or CNPJ with its mask, a CNPJ's letters kept; any other text unchanged.
  static QString _formatarCpfCnpj(const QString& documento);
  // "a-b-c" as "c/b/a"; any other text unchanged.
  static QString _formatarData(const QString& data);
  // Centavos as "987.60" (no thousands separator).
  static QString _valor(qint64 centavos);
  static inline const QString _dtFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

 private:
  NFSeDanfseService() = default;
};
