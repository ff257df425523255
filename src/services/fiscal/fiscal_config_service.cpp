#include "services/fiscal/fiscal_config_service.h"

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"

StatusProntidaoFiscal TerminalProntidaoFiscal::status() const {
  if (modoNaoFiscal) return StatusProntidaoFiscal::operacaoNaoFiscal;
  if (!verificado) return StatusProntidaoFiscal::naoVerificado;
  if (pendencias >= 1) return StatusProntidaoFiscal::pendenciasFiscais;
  if (!certificadoDisponivel) return StatusProntidaoFiscal::certificadoIndisponivel;
  if (empresaFilialVinculadas && serieNfcePresente && cscConfigurado) return StatusProntidaoFiscal::prontoParaEmitir;
  return StatusProntidaoFiscal::configuracaoIncompleta;
}

QString TerminalProntidaoFiscal::statusDescricao() const {
  switch (status()) {
    case StatusProntidaoFiscal::operacaoNaoFiscal:
      return QStringLiteral("Modo Não Fiscal");
    case StatusProntidaoFiscal::naoVerificado:
      return QStringLiteral("Não verificado");
    case StatusProntidaoFiscal::pendenciasFiscais:
      return QStringLiteral("Pendências fiscais");
    case StatusProntidaoFiscal::certificadoIndisponivel:
      return QStringLiteral("Certificado indisponível");
    case StatusProntidaoFiscal::prontoParaEmitir:
      return QStringLiteral("Pronto para emitir");
    case StatusProntidaoFiscal::configuracaoIncompleta:
      break;
  }
  return QStringLiteral("Configuração incompleta");
}

FiscalConfigService& FiscalConfigService::instance() {
  static FiscalConfigService service;
  return service;
}

FiscalConfigService::~FiscalConfigService() = default;

TerminalProntidaoFiscal FiscalConfigService::avaliarProntidaoFiscalTerminal(const ComputadorModel& terminal) {
  TerminalProntidaoFiscal p;
  p.origemCertificado = terminal.origemCertificado.trimmed().toUpper() == QLatin1String("LOCAL")
                            ? QStringLiteral("LOCAL")
                            : QStringLiteral("EMPRESA");
  p.impressoraNome = terminal.impressoraComprovante;
  const QString impressora = terminal.impressoraComprovante.value_or(QString()).trimmed();
  p.impressoraConfigurada = !impressora.isEmpty() && impressora != QLatin1String("Nenhuma");
  p.serieNfceAvaliada = terminal.serieNfce;
  if (!terminal.emitirNfce && !terminal.emitirNfe) {
    // Nothing fiscal to check for a terminal that issues no fiscal document.
    p.modoNaoFiscal = true;
    return p;
  }
  Log::info(QStringLiteral("[FiscalConfigService] Avaliação de prontidão fiscal indisponível nesta versão."));
  return p;
}

void FiscalConfigService::avaliarProntidaoFiscalTerminalAsync(QObject* context, const ComputadorModel& terminal,
                                                              std::function<void(TerminalProntidaoFiscal)> onDone) {
  runInBackground<TerminalProntidaoFiscal>(
      context, [this, terminal] { return avaliarProntidaoFiscalTerminal(terminal); },
      [onDone = std::move(onDone)](TerminalProntidaoFiscal r, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[FiscalConfigService] Falha ao avaliar prontidão fiscal: ") +
                    describeException(erro));
          r = TerminalProntidaoFiscal{};
        }
        if (onDone) onDone(std::move(r));
      });
}
