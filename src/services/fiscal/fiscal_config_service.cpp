/*
 * Judges whether a terminal can issue fiscal documents and turns the findings into one status with
 * a list of reasons. The evaluation fills a TerminalProntidaoFiscal from the terminal, its
 * company, the fiscal settings, the certificate and the pending reservations; status() then
 * derives the verdict from those fields on each call, and statusDescricao() and impedeEmissao()
 * build on it. The asynchronous form runs the same evaluation in the background and answers a
 * failure with an unverified result.
 */
#include "services/fiscal/fiscal_config_service.h"

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/fiscal/certificado_digital_service.h"

// The first match wins, so the order is the priority. A terminal with 2 pending documents and an
// expired certificate answers pendenciasFiscais, though `ajustes` lists both. The printer takes no
// part in the verdict.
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
  // Reached from configuracaoIncompleta, whose case breaks out of the switch; the other cases
  // return inside it.
  return QStringLiteral("Configuração incompleta");
}

FiscalConfigService& FiscalConfigService::instance() {
  static FiscalConfigService service;
  return service;
}

FiscalConfigService::~FiscalConfigService() = default;

// Failures reading the company, the settings or the certificate leave this method as exceptions;
// the series notice and the pending count are caught and logged instead.
TerminalProntidaoFiscal FiscalConfigService::avaliarProntidaoFiscalTerminal(const ComputadorModel& terminal) {
  TerminalProntidaoFiscal p;
  p.origemCertificado = terminal.isCertificadoLocal() ? QStringLiteral("LOCAL") : QStringLiteral("EMPRESA");
  p.impressoraNome = terminal.impressoraComprovante;
  const QString impressora = terminal.impressoraComprovante.value_or(QString());
  // "Nenhuma" is a stored choice meaning no printer, so it counts the same as an empty name.
  p.impressoraConfigurada = !impressora.isEmpty() && impressora != QLatin1String("Nenhuma");
  p.serieNfceAvaliada = terminal.serieNfce;

  const auto empresa = EmpresaRepository().getPorId(terminal.empresaId);
  // Read before the non-fiscal exit below, so the settings row is created or repaired for a
  // terminal that issues nothing too.
  const EmpresaFiscalConfigModel config = getConfiguracaoFiscal(terminal.empresaId);
  p.empresaFilialVinculadas = empresa.has_value() && !terminal.filialId.isEmpty();
  if (!terminal.emitirNfce && !terminal.emitirNfe) {
    // Nothing fiscal to check for a terminal that issues no fiscal document.
    p.modoNaoFiscal = true;
    p.verificado = true;
    p.serieNfceAvaliada.reset();
    p.serieNfcePresente = p.certificadoDisponivel = p.assinaturaValidada = p.cscConfigurado = true;
    return p;
  }
  p.verificado = true;
  // Without NFC-e the series requirement counts as met; with it, a blank series counts as absent.
  p.serieNfcePresente = !terminal.emitirNfce || !terminal.serieNfce.value_or(QString()).trimmed().isEmpty();
  // paired into a company with other terminals: its series is the user's to set before the first NFC-e
  QString outrosNaSerie;
  // A failed read is logged and leaves the text empty, so the terminal's own series stands as it
  // was judged above.
  if (terminal.emitirNfce) {
    try {
      if (const auto banco = DatabaseHelper::instance().database())
        outrosNaSerie = FiscalSequenciaRepository::serieNfceADefinir(*banco);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[FiscalConfigService] Aviso de série não lido: ") + QString::fromUtf8(e.what()));
    }
  }
  const auto certificado = CertificadoDigitalService::instance().obterCertificadoAtivoParaTerminal(
      terminal, terminal.empresaId, CertificadoDigitalRepository());
  // An expired certificate counts as none, which is why the reason given below names both cases.
  p.certificadoDisponivel = certificado.has_value() && !certificado->isExpirado();
  // No signature is tried here: the flag follows the certificate's availability.
  p.assinaturaValidada = p.certificadoDisponivel;
  // Both the CSC and its ID are required, and only when the terminal issues NFC-e.
  p.cscConfigurado = !terminal.emitirNfce || (!config.cscNfce.value_or(QString()).trimmed().isEmpty() &&
                                              !config.cscIdToken.value_or(QString()).trimmed().isEmpty());
  try {
    p.pendencias = FiscalSequenciaRepository().obterPendenciasPorTerminal(terminal.id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FiscalConfigService] Reservas pendentes não contadas: ") + QString::fromUtf8(e.what()));
    // A count that could not be read is taken as zero, so it does not put the terminal in the
    // pending status.
    p.pendencias = 0;
  }
  if (!p.empresaFilialVinculadas) p.ajustes << QStringLiteral("Empresa ou filial não vinculadas");
  if (!p.serieNfcePresente) p.ajustes << QStringLiteral("Nenhuma série NFC-e atribuída ao terminal");
  // Comes after the missing-series test so that a terminal gets one series reason, never both.
  // Clearing the flag also makes status() stop short of prontoParaEmitir.
  if (p.serieNfcePresente && !outrosNaSerie.isEmpty()) {
    p.serieNfcePresente = false;
    p.ajustes << QStringLiteral("Defina a série NFC-e deste terminal: a empresa tem outros terminais (%1)")
                     .arg(outrosNaSerie);
  }
  if (!p.certificadoDisponivel) p.ajustes << QStringLiteral("Certificado digital não localizado ou vencido");
  if (!p.cscConfigurado) p.ajustes << QStringLiteral("CSC / ID Token da NFC-e não configurados na empresa");
  // Listed for the user, but no flag that status() reads changes with it.
  if (!p.impressoraConfigurada) p.ajustes << QStringLiteral("Nenhuma impressora de comprovante selecionada");
  if (p.pendencias > 0)
    p.ajustes << QString::number(p.pendencias) + QStringLiteral(" documento(s) com transmissão pendente");
  return p;
}

// A terminal not verified answers false, like a ready or a non-fiscal one: a check that did not
// run is not shown as pending.
bool TerminalProntidaoFiscal::impedeEmissao() const {
  switch (status()) {
    case StatusProntidaoFiscal::pendenciasFiscais:
    case StatusProntidaoFiscal::certificadoIndisponivel:
    case StatusProntidaoFiscal::configuracaoIncompleta:
      return true;
    default:
      return false;
  }
}

// The terminal is captured by copy, because the evaluation may run after the caller's object is
// gone.
void FiscalConfigService::avaliarProntidaoFiscalTerminalAsync(QObject* context, const ComputadorModel& terminal,
                                                              std::function<void(TerminalProntidaoFiscal)> onDone) {
  runInBackground<TerminalProntidaoFiscal>(
      context, [this, terminal] { return avaliarProntidaoFiscalTerminal(terminal); },
      [onDone = std::move(onDone)](TerminalProntidaoFiscal r, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[FiscalConfigService] Falha ao avaliar prontidão fiscal: ") +
                    describeException(erro));
          // A fresh result has `verificado` false, so the screen gets naoVerificado rather than
          // half-filled requirements.
          r = TerminalProntidaoFiscal{};
        }
        if (onDone) onDone(std::move(r));
      });
}
