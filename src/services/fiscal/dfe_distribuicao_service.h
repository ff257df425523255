#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/dfe_documento_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"

class Database;

// The outcome of one distribution query.
struct DfeDistribuicaoRetorno {
  bool sucesso = false;  // the service answered 137 or 138
  QString cStat;         // "999" for every local failure
  QString xMotivo;
  QString ultNSU;
  QString maxNSU;
  QList<DfeDocumentoModel> documentos;
  std::optional<QString> tipoErro;
  std::optional<QString> erroTecnico;
};

// The national DF-e distribution (nfeDistDFeInteresse, by NSU) of the company's documents.
// Blocking, for a worker thread; never throws.
class DfeDistribuicaoService {
 public:
  static DfeDistribuicaoService& instance();

  // Settings of the national environment's hosts ("host", "host:port" or an https address).
  static inline const QString kHostProducao = QStringLiteral("sefaz_host_an_distribuicao_producao");
  static inline const QString kHostHomologacao = QStringLiteral("sefaz_host_an_distribuicao_homologacao");
  static QString endpoint(bool producao, const std::shared_ptr<Database>& database);

  // The most a distributed document may inflate to.
  static constexpr qsizetype kTamanhoMaximoDocumento = 4 * 1024 * 1024;

  DfeDistribuicaoRetorno consultarLoteDistribuicao(const EmpresaCertificadoDigitalModel& certificado,
                                                   const EmpresaFiscalConfigModel& fiscal, const EmpresaModel& empresa,
                                                   const QString& senha, const QString& ultNsu,
                                                   const std::shared_ptr<Database>& database = nullptr) const;

  // One document again, by its NSU (consNSU): how a document that could not be read is asked
  // for once more.
  DfeDistribuicaoRetorno consultarNsu(const EmpresaCertificadoDigitalModel& certificado,
                                      const EmpresaFiscalConfigModel& fiscal, const EmpresaModel& empresa,
                                      const QString& senha, const QString& nsu,
                                      const std::shared_ptr<Database>& database = nullptr) const;

  DfeDistribuicaoRetorno processarRespostaDistDFe(const QString& ambiente, const QString& empresaId,
                                                  const QString& nsuConsultado, const QString& xml) const;

  // Base64 (white space ignored) of gzip bytes; throws AppException when it is neither.
  static QByteArray descompactarDocZip(const QString& conteudo);

  // Nothing when the XML cannot be read.
  std::optional<DfeDocumentoModel> _interpretarXmlDocumento(const QString& ambiente, const QString& empresaId,
                                                            const QString& nsu, const QString& schema,
                                                            const QByteArray& bytes, const QString& hash) const;

  // "12,34" or "12.345" to centavos, halves away from zero; unreadable gives 0.
  static qint64 centavosDe(const QString& valor);

 private:
  DfeDistribuicaoService() = default;
  DfeDistribuicaoRetorno consultar(const EmpresaCertificadoDigitalModel& certificado,
                                   const EmpresaFiscalConfigModel& fiscal, const EmpresaModel& empresa,
                                   const QString& senha, const QString& nsu, const std::shared_ptr<Database>& database,
                                   bool nsuUnico) const;
};
