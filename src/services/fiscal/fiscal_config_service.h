#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "models/computador_model.h"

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
};

// The fiscal configuration as the terminal form and the company screens read it. A plain
// class: company-level operations are added beside the terminal ones.
class FiscalConfigService {
 public:
  static FiscalConfigService& instance();
  virtual ~FiscalConfigService();

  // Least form until the fiscal configuration lands: logs "indisponível" and answers an
  // evaluation that checked nothing.
  virtual TerminalProntidaoFiscal avaliarProntidaoFiscalTerminal(const ComputadorModel& terminal);
  // The same on a worker thread; `onDone` runs on the thread of `context`.
  void avaliarProntidaoFiscalTerminalAsync(QObject* context, const ComputadorModel& terminal,
                                           std::function<void(TerminalProntidaoFiscal)> onDone);

 protected:
  FiscalConfigService() = default;
};
