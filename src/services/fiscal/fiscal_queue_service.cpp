/*
 * Keeps the list of fiscal documents still to be sent and transmits them in passes, started by a
 * timer or by a user. Both routes meet in processarPendencias, where an atomic flag lets one pass
 * run at a time. A pass reloads the list from the database, asks the authority about each document
 * before sending it, and records what came back. The work runs in the background, so the cached
 * list and the replaceable clock and transmission port are guarded by a mutex, and listeners are
 * told through the changed signal on the object's own thread.
 */
#include "services/fiscal/fiscal_queue_service.h"

#include "services/fiscal/fiscal_consulta_previa.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "models/empresa_certificado_digital_model.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cancelamento/cancelamento_fiscal_da_venda.h"
#include "services/cancelamento/cancelamento_portas.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_documento_em_curso.h"
#include "services/fiscal/reserva_documento_fiscal.h"
#include "services/fiscal/transmissao_fiscal_port.h"
#include "services/sync_service/sync_outbox_port.h"

namespace {

FiscalDocumentoRepository fqDocumentos() {
  return FiscalDocumentoRepository({DatabaseHelper::instance().database(), &SyncOutboxPort::padrao(), nullptr});
}

// Clears the in-progress flag and tells the listeners however the pass ends.
struct FimDaPassagem {
  // Called from a destructor, so it must not throw: an exception leaving it would end the program.
  std::function<void()> fim;
  ~FimDaPassagem() { fim(); }
};

}  // namespace

FiscalQueueService& FiscalQueueService::instance() {
  // Created once, on first use, and never deleted, so no destructor runs during program exit.
  static FiscalQueueService* fila = [] {
    auto* f = new FiscalQueueService();
    // its timer lives on the application's thread whoever asks first
    if (auto* app = QCoreApplication::instance(); app && f->thread() != app->thread()) f->moveToThread(app->thread());
    return f;
  }();
  return *fila;
}

FiscalQueueService::FiscalQueueService() : QObject(nullptr) {}
FiscalQueueService::~FiscalQueueService() = default;

// Stores the pointer without taking ownership: the clock must outlive the passes that use it. Null
// goes back to the system clock.
void FiscalQueueService::definirRelogio(const Clock* relogio) {
  std::lock_guard lock(mutex_);
  relogio_ = relogio;
}

void FiscalQueueService::definirTransmissao(TransmissaoFiscalPort* transmissao) {
  std::lock_guard lock(mutex_);
  transmissao_ = transmissao;
}

// Read when iniciarFila starts the timer, so a new value does not change a timer already running.
void FiscalQueueService::definirIntervaloTimerMs(int ms) { intervaloMs_ = ms; }

TransmissaoFiscalPort& FiscalQueueService::transmissao() const {
  std::lock_guard lock(mutex_);
  // Without a port set by definirTransmissao, the document service's own is used. The lock covers
  // the choice, not the later use of the reference.
  return transmissao_ ? *transmissao_ : FiscalDocumentService::instance().transmissao();
}

QList<FiscalDocumentoModel> FiscalQueueService::pendencias() const {
  // Returns a copy, so the caller can go through it while another thread replaces the list.
  std::lock_guard lock(mutex_);
  return pendencias_;
}

int FiscalQueueService::totalPendentes() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(pendencias_.size());
}

void FiscalQueueService::notificar() {
  // From another thread the signal is queued to this object's thread, so listeners may be told
  // slightly later than the change.
  if (QThread::currentThread() == thread())
    emit changed();
  else
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
}

void FiscalQueueService::iniciarFila() {
  Log::info(QStringLiteral("[FILA FISCAL] Inicializando serviço de fila fiscal e pendências offline..."));
  runInBackground<bool>(
      this,
      [this] {
        recarregarPendencias();
        return true;
      },
      [this](bool, std::exception_ptr) {
        // Starting again replaces the previous timer, so two never tick side by side. The timer is
        // started even when the first load failed, as the callback ignores both of its arguments.
        if (_timer) {
          _timer->stop();
          _timer->deleteLater();
        }
        _timer = new QTimer(this);
        connect(_timer, &QTimer::timeout, this, &FiscalQueueService::tick);
        _timer->start(intervaloMs_);
      });
}

void FiscalQueueService::pararFila() {
  if (!_timer) return;
  _timer->stop();
  // deleteLater leaves the deletion to the event loop, so the timer is not destroyed while its own
  // signal may still be in delivery.
  _timer->deleteLater();
  _timer = nullptr;
}

void FiscalQueueService::recarregarPendencias() {
  try {
    const auto empresa = EmpresaRepository(DatabaseHelper::instance().database()).getEmpresaPrincipal();
    QList<FiscalDocumentoModel> lista;
    // Without a main company the list stays empty, and that empty list replaces the cached one.
    if (empresa) lista = fqDocumentos().buscarPendentesDeTransmissao(empresa->id);
    {
      // The query runs before the lock is taken, and the lock ends before notificar, because a
      // listener called directly may ask for pendencias(), which takes the same mutex. If the
      // query throws, the previous list is kept.
      std::lock_guard lock(mutex_);
      pendencias_ = lista;
    }
    notificar();
  } catch (const std::exception&) {
    Log::warn(QStringLiteral("[FILA FISCAL] Erro ao recarregar pendências do banco: ") +
              describeException(std::current_exception()));
  }
}

void FiscalQueueService::tick() {
  // Just an early way out. The flag may change before the background work begins, so it is read
  // again below, and processarPendencias makes the binding check.
  if (processando_.load()) return;
  runInBackground<int>(
      this,
      [this]() -> int {
        auto db = DatabaseHelper::instance().database();
        const auto empresa = EmpresaRepository(db).getEmpresaPrincipal();
        if (!empresa) return 0;
        // the database decides, not the list as last loaded: a cancellation owed to the
        // authority, a refusal at the act or another terminal's note leave their work there
        if (totalPendentes() == 0) {
          // Counting first avoids loading full documents on the ticks that have nothing to do.
          if (fqDocumentos().contarPendentesDeTransmissao(empresa->id) == 0) return 0;
          recarregarPendencias();
        }
        const auto config = FiscalConfigRepository(db).obterOuCriarPadrao(empresa->id);
        if (!config.enviarPendenciasAutomaticamente || totalPendentes() == 0 || processando_.load()) return 0;
        Log::info(QStringLiteral("[FILA FISCAL] ⏱Timer acionado: %1 documentos pendentes encontrados. Processando...")
                      .arg(totalPendentes()));
        return processarPendencias();
      },
      [](int, std::exception_ptr erro) {
        if (erro) Log::warn(QStringLiteral("[FILA FISCAL] Erro na rodada automática: ") + describeException(erro));
      });
}

// One of the two permissions is enough: the exception is thrown only when both are refused, and
// carries the first refusal. It reaches the caller directly, before background work starts, and
// done is not called.
void FiscalQueueService::enviarPendenciasAgora(std::function<void(int)> done) {
  // asked by a user: whoever may issue the notes in the queue hurries its pass, which stays the
  // queue's own
  if (const auto nfce = GuardaDeAcesso::recusa(
          {.codigo = QStringLiteral("FISCAL_NFCE_EMIT"), .descricao = QStringLiteral("transmitir a fila fiscal")}))
    if (GuardaDeAcesso::recusa(
            {.codigo = QStringLiteral("FISCAL_NFE_EMIT"), .descricao = QStringLiteral("transmitir a fila fiscal")}))
      throw AppException(*nfce, GuardaDeAcesso::kCodigoRecusa);
  runInBackground<int>(
      this, [this] { return processarPendencias(); },
      [done](int n, std::exception_ptr erro) {
        if (erro) Log::warn(QStringLiteral("[FILA FISCAL] Erro na rodada de pendências: ") + describeException(erro));
        // done receives 0 after an error, and also when nothing was authorised or another pass was
        // already running.
        if (done) done(erro ? 0 : n);
      });
}

int FiscalQueueService::processarPendencias() {
  bool livre = false;
  // Tests and sets the flag in one step, so of two threads arriving together one gets the pass.
  // The other returns 0 at once, without waiting.
  if (!processando_.compare_exchange_strong(livre, true)) {
    Log::info(QStringLiteral("[FILA FISCAL] Processamento de pendências já em andamento. Aguardando término..."));
    return 0;
  }
  notificar();
  // Created after the flag was won, so a caller turned away above cannot clear another pass's
  // flag. The list is reloaded before the flag drops, so listeners told last find the new list and
  // an idle queue.
  FimDaPassagem fim{[this] {
    recarregarPendencias();
    processando_.store(false);
    notificar();
  }};
  return executarPassagem();
}

void FiscalQueueService::cancelarNotasDeVendasDesfeitas(const std::shared_ptr<Database>& db) {
  try {
    // Static, so one port serves every call. Errors are logged and not passed on, because
    // executarPassagem runs this from a destructor.
    static CancelamentoFiscalSefaz porta;
    CancelamentoFiscalDaVenda::cancelarNotasDeVendasDesfeitas(db, SyncOutboxPort::padrao(), porta);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[FILA FISCAL] Notas de vendas desfeitas não canceladas nesta rodada: ") +
              QString::fromUtf8(e.what()));
  }
}

int FiscalQueueService::executarPassagem() {
  // sending what was issued and recording the authority's answers: the queue's own work, whoever is
  // logged in
  const EscopoDeOperacao fila = EscopoDeOperacao::sistema(QStringLiteral("fila fiscal"));
  // Being declared first, fila is destroyed last, so the cancellations run at the end of the pass
  // still fall under the system scope.
  int autorizados = 0;
  auto db = DatabaseHelper::instance().database();
  const auto empresa = EmpresaRepository(db).getEmpresaPrincipal();
  if (!empresa) return 0;
  const EmpresaFiscalConfigModel config = FiscalConfigRepository(db).obterOuCriarPadrao(empresa->id);
  // Asked for without a terminal: this is the certificate used when a document's own terminal
  // yields none. Without it the pass does not start.
  const auto certificado = FiscalDocumentService::certificadoDaEmissao(empresa->id, std::nullopt);
  if (!certificado) {
    Log::warn(QStringLiteral("[FILA FISCAL] Certificado não configurado. Não é possível transmitir pendências agora."));
    return 0;
  }
  recarregarPendencias();
  // The loop works on its own copy, since a reload elsewhere may replace the cached list during
  // the pass.
  const QList<FiscalDocumentoModel> copia = pendencias();
  if (copia.isEmpty()) {
    Log::info(QStringLiteral("[FILA FISCAL] Nenhuma pendência fiscal na fila local."));
    return 0;
  }
  // what this pass authorised of a sale already undone is cancelled at its end, as is an event
  // the authority could not take when the sale was undone
  FimDaPassagem cancelamentos{[db] { cancelarNotasDeVendasDesfeitas(db); }};
  Log::info(QStringLiteral("[FILA FISCAL] Processando %1 documento(s) pendente(s)...").arg(copia.size()));
  const FiscalDocumentoRepository documentos = fqDocumentos();
  TransmissaoFiscalPort& sefaz = transmissao();
  const Clock* relogio = nullptr;
  {
    // The pointer is read once, so the whole pass keeps the same clock even if definirRelogio is
    // called meanwhile.
    std::lock_guard lock(mutex_);
    relogio = relogio_;
  }
  const Clock& agora = relogio ? *relogio : Clock::system();

  for (const FiscalDocumentoModel& cabecalho : copia) {
    // the desk may be sending this very document: it is left for the next pass
    const FiscalDocumentoEmCurso emCurso(cabecalho.id);
    if (!emCurso.obtido()) {
      Log::info(QStringLiteral("[FILA FISCAL] Documento nº %1 já em comunicação com a SEFAZ. Ignorando nesta rodada.")
                    .arg(cabecalho.numero));
      continue;
    }
    try {
      // another terminal on this server may be sending it: the server decides who does
      const ReservaDocumentoFiscal reserva(documentos, cabecalho.id, ReservaDocumentoFiscal::Acao::envioDaFila,
                                           agora.now());
      if (!reserva.obtida()) {
        Log::info(QStringLiteral("[FILA FISCAL] Documento nº %1 em envio por outro terminal. Ignorando nesta rodada.")
                      .arg(cabecalho.numero));
        continue;
      }
      // Read again after the reservation, because the copy may be old: another terminal may have
      // had the document authorised since the list was loaded.
      const auto carregado = documentos.obterPorId(cabecalho.id);
      if (!carregado || carregado->statusFiscal == StatusDocumentoFiscal::autorizado ||
          carregado->statusFiscal == StatusDocumentoFiscal::cancelado)
        continue;
      const FiscalDocumentoModel& doc = *carregado;
      // transmitted with the certificate it was signed with (its terminal's own, when it has one)
      const EmpresaCertificadoDigitalModel assinante =
          FiscalDocumentService::certificadoDaEmissao(empresa->id, doc.terminalId).value_or(*certificado);
      Log::info(
          QStringLiteral("[FILA FISCAL] Verificando situação prévia na SEFAZ para chave: %1...").arg(doc.chaveAcesso));
      // Asked before sending because an earlier attempt may have been authorised while its answer
      // was lost; sending blindly would submit the same document twice.
      const RetornoConsultaFiscal c =
          sefaz.consultarSituacaoNfe(assinante, doc.chaveAcesso, *empresa, config, doc.modelo);
      // A technical error means no usable answer, so the round stops here instead of repeating the
      // failure for the rest. No attempt is counted, as nothing was sent.
      if (!c.sucesso && c.erroTecnico && !c.erroTecnico->isEmpty()) {
        Log::warn(QStringLiteral("[FILA FISCAL] SEFAZ indisponível na consulta prévia: %1. Pausando rodada.")
                      .arg(*c.erroTecnico));
        break;
      }
      // the same rule as the emission's consult-before-resend
      const DesfechoConsultaPrevia desfecho = registrarConsultaPrevia(documentos, doc, c);
      if (desfecho == DesfechoConsultaPrevia::autorizado) {
        Log::info(QStringLiteral("[FILA FISCAL] Documento já estava autorizado na SEFAZ! Protocolo: %1")
                      .arg(c.protocolo.value_or(QString())));
        ++autorizados;
        continue;
      }
      // Only nenhum leads on to sending. With another outcome the consultation has already settled
      // what happens to the document in this pass.
      if (desfecho != DesfechoConsultaPrevia::nenhum) continue;
      if (!doc.xmlEnvio || doc.xmlEnvio->isEmpty()) {
        Log::warn(QStringLiteral("[FILA FISCAL] Documento %1 sem XML gerado. Ignorando...").arg(doc.numero));
        continue;
      }
      Log::info(QStringLiteral("[FILA FISCAL] Transmitindo documento nº %1 (%2)...")
                    .arg(doc.numero)
                    .arg(doc.modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e")));
      const RetornoTransmissaoFiscal t =
          sefaz.autorizarDocumentoFiscal(assinante, doc, *empresa, config, *doc.xmlEnvio);
      if (t.sucesso) {
        Log::info(
            QStringLiteral("[FILA FISCAL] Documento nº %1 transmitido e AUTORIZADO com sucesso!").arg(doc.numero));
        ++autorizados;
        continue;
      }
      // A communication failure, unlike a rejection, says nothing about the document itself, so it
      // is scheduled for another try and the round ends.
      if (t.cStat == QLatin1String("999") || t.status == StatusDocumentoFiscal::erroComunicacao) {
        // With a limit of 5, a document with 3 earlier attempts goes to 4 and no status is passed;
        // with 4 it reaches 5 and is marked ERRO_COMUNICACAO.
        const qint64 tentativas = doc.tentativasEnvio + 1;
        // Counted from the end of the failed call: with an interval of 60, a failure at 10:00:00
        // gives 10:01:00 local time.
        const QDateTime proxima = agora.now().toLocalTime().addSecs(config.intervaloRetentativaSegundos);
        Log::warn(QStringLiteral("[FILA FISCAL] Falha na transmissão. Tentativa %1 de %2")
                      .arg(tentativas)
                      .arg(config.limiteTentativas));
        documentos.atualizarTentativa(doc.id, t.erroTecnico, proxima,
                                      tentativas >= config.limiteTentativas
                                          ? std::optional<QString>(QStringLiteral("ERRO_COMUNICACAO"))
                                          : std::nullopt,
                                      tentativas);
        break;
      }
      if (t.status == StatusDocumentoFiscal::processamentoIndeterminado || t.status == StatusDocumentoFiscal::denegado)
        continue;  // recorded by the transmission: consulted again, or final
      Log::warn(QStringLiteral("[FILA FISCAL] Documento nº %1 REJEITADO pela SEFAZ: [%2] %3")
                    .arg(doc.numero)
                    .arg(t.cStat, t.xMotivo));
      // the transmission records its rejection; written here only when it did not
      if (t.status != StatusDocumentoFiscal::rejeitado)
        documentos.marcarComoRejeitado(t.cStat, doc.id, t.xmlAutorizado, t.xMotivo);
    } catch (const std::exception&) {
      // An exception costs only this document: it is logged and the loop goes on, whereas the
      // communication failures above end the round. The copy's id is used because doc no longer
      // exists here.
      Log::warn(QStringLiteral("[FILA FISCAL] Erro ao processar pendência %1: %2")
                    .arg(cabecalho.id, describeException(std::current_exception())));
    }
  }
  // Counts documents authorised now and those the consultation found already authorised.
  return autorizados;
}
