#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

#include "services/nfse/nfse_provider.h"

class Clock;
class Database;
class NationalNFSeApiClient;
class OutboxPort;

// The national NFS-e system (ADN, answering as "SEFIN Nacional"): builds, validates and signs
// the DPS and event documents, sends them through NationalNFSeApiClient and reads the answers.
// Keeps the offset between the local clock and the national server's, process-wide.
class NationalNFSeProvider : public NFSeProvider {
 public:
  struct Dependencias {
    std::shared_ptr<Database> database;        // none: the process-wide one
    OutboxPort* outbox = nullptr;              // for storing the signed DPS
    const NationalNFSeApiClient* api = nullptr;  // none: NationalNFSeApiClient::instance
    const Clock* clock = nullptr;              // none: the system clock
  };
  explicit NationalNFSeProvider(Dependencias dependencias);

  NFSeEmissaoResultado emitirDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                 const NfseDpsModel& dps) override;
  NFSeEventoResultado registrarEvento(bool producao, const QString& cnpjCpfAutor,
                                      const EmpresaCertificadoDigitalModel& certificado, const QString& chaveAcesso,
                                      const NfseEventoModel& evento) override;
  NFSeConsultaResultado consultarNfse(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                      const QString& chaveAcesso) override;
  NFSeConsultaDpsResultado consultarDps(bool producao, const EmpresaCertificadoDigitalModel& certificado,
                                        const QString& idDps) override;

  // Local time on the national server's clock minus 120 s, so that a declared time never
  // passes the server's processing time (rejection E0008).
  static QDateTime obterDataHoraSincronizada(const Clock& clock);
  QDateTime obterDataHoraSincronizada() const;
  // An ISO 8601 processing time of an answer sets the offset; text that does not parse does nothing.
  static void registrarDataHoraProcessamentoSefin(const QString& texto, const Clock& clock);
  static qint64 offsetSegundos();
  static void zerarOffset();  // tests

  // The authorisation read from a 2xx answer; `resultadoDesconhecido` when it lacks the key,
  // the number or the NFS-e XML (nothing is made up).
  NFSeEmissaoResultado lerAutorizacao(const QString& corpo, const QString& xmlAssinado) const;

 private:
  NFSeEmissaoResultado lerRejeicao(int status, const QString& corpo, const std::optional<QString>& erro,
                                   const QString& xmlAssinado) const;
  const NationalNFSeApiClient& api() const;
  const Clock& clock() const;
  std::shared_ptr<Database> database() const;
  Dependencias deps_;
};
