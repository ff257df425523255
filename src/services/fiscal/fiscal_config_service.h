#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "models/computador_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"

class DatabaseExecutor;
class QObject;

enum class StatusProntidaoFiscal {
  prontoParaEmitir,
  configuracaoIncompleta,
  certificadoIndisponivel,
  pendenciasFiscais,
  operacaoNaoFiscal,
  naoVerificado,  // the evaluation did not run (nothing checked, nothing may be shown as met)
};

// Whether a terminal can issue fiscal documents, item by item. `verificado` false means no
// item was checked: screens show "não verificado", never a met requirement.
struct TerminalProntidaoFiscal {
  bool verificado = false;
  bool empresaFilialVinculadas = false;
  bool serieNfcePresente = false;
  std::optional<QString> serieNfceAvaliada;
  bool certificadoDisponivel = false;
  QString origemCertificado = QStringLiteral("EMPRESA");  // "LOCAL" or "EMPRESA"
  bool assinaturaValidada = false;
  bool cscConfigurado = false;
  bool impressoraConfigurada = false;
  std::optional<QString> impressoraNome;
  // True only after a connection to the tax authority was actually tried and answered.
  bool comunicacaoSefazTestada = false;
  bool comunicacaoSefaz = false;
  int pendencias = 0;
  QStringList ajustes;
  bool modoNaoFiscal = false;

  StatusProntidaoFiscal status() const;
  QString statusDescricao() const;
  // Pending reservations, no certificate or an incomplete configuration: what the counter's
  // fiscal chip shows as pending. A missing printer alone is listed, never pending.
  bool impedeEmissao() const;
};

// The fiscal configuration as the terminal form and the company screens read it. A plain
// class: company-level operations are added beside the terminal ones.
class FiscalConfigService {
 public:
  static FiscalConfigService& instance();
  virtual ~FiscalConfigService();

  // Whether the terminal can issue: company and store, NFC-e series, certificate (its own
  // or the company's), CSC, receipt printer and its reservations still pending, with the
  // reasons in that order. The company's settings row is created or repaired on the way.
  // Advisory: nothing is refused on it. The tax authority's service is not tested here.
  virtual TerminalProntidaoFiscal avaliarProntidaoFiscalTerminal(const ComputadorModel& terminal);
  // The same on a worker thread; `onDone` runs on the thread of `context`.
  void avaliarProntidaoFiscalTerminalAsync(QObject* context, const ComputadorModel& terminal,
                                           std::function<void(TerminalProntidaoFiscal)> onDone);

  // --- company level (fiscal_config_service_empresa.cpp); blocking, for a worker. Without
  // an executor each runs in a transaction of its own on the process-wide database.

  // The company's stored configuration; a NF-e or NFC-e series that is not a whole number
  // from 1 to 889 is stored back as "1"; without a row, the defaults for the company's
  // state ("SP" when the company is unknown) are stored and answered.
  EmpresaFiscalConfigModel getConfiguracaoFiscal(const QString& empresaId, DatabaseExecutor* executor = nullptr);
  // Update by company, else insert, with its fiscal audit entry; a failed write is thrown.
  void salvarConfiguracaoFiscal(const EmpresaFiscalConfigModel& config, DatabaseExecutor* executor = nullptr);
  // The company's certificate not deleted, or none.
  std::optional<EmpresaCertificadoDigitalModel> getCertificadoDigital(const QString& empresaId,
                                                                      DatabaseExecutor* executor = nullptr);
  // Replaces the company's certificate (update by company, else insert), with its fiscal
  // audit entry; a failed write is thrown.
  void salvarCertificadoDigital(const EmpresaCertificadoDigitalModel& certificado,
                                DatabaseExecutor* executor = nullptr);

  // Stores the company row with its fiscal audit entry; a failed write is thrown.
  void salvarEmpresa(const EmpresaModel& empresa, DatabaseExecutor* executor = nullptr);

  // The audit texts of the two saves.
  static QString textoAuditoriaConfiguracao(const EmpresaFiscalConfigModel& config);
  static QString textoAuditoriaCertificado(const EmpresaCertificadoDigitalModel& certificado);

 protected:
  FiscalConfigService() = default;
};
