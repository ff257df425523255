/*
 * Runs the two operations that use the scale: a diagnostic test in numbered steps, which blocks
 * its thread, and the counter's weighing, which goes through a replaceable reader and answers by
 * callback. Each refuses to start while the flag of either one, ocupado_ for the test and
 * leituraEmCurso_ for the weighing, is set. A cancelled test stops at its next check by an
 * exception, while a cancelled weighing is abandoned by moving the generation number on. Both
 * leave their reading in ultimaLeitura_, guarded by mutex_. The quick test wraps the diagnostic
 * one in a background task and reduces its outcome to a single reading.
 */
#include "services/hardware/balanca/balanca_service.h"

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "services/terminal/terminal_service.h"

#include <QCoreApplication>
#include "platform/serial/portas_seriais.h"
#include "services/hardware/balanca/balanca_protocolos.h"
#include "services/hardware/balanca/leitor_balanca_serial.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

namespace {

// Thrown by verificarCancelamento and caught in testarComunicacaoComEtapas. It does not derive
// from std::exception, so the handler for unexpected failures cannot take a cancel for an error.
struct CanceladoPeloOperador {};

QString hexBytes(const QByteArray& b) {
  QStringList partes;
  // The cast to uchar keeps bytes from 0x80 up from becoming negative numbers where char is
  // signed. The bytes 2, 48 and 3 come out as "02 30 03".
  for (const char c : b)
    partes.append(QStringLiteral("%1").arg(static_cast<uchar>(c), 2, 16, QLatin1Char('0')).toUpper());
  return partes.join(QLatin1Char(' '));
}

QSerialPort::Parity paridadeSerial(const QString& p) {
  const QString t = p.trimmed().toUpper();
  if (t == QLatin1String("EVEN")) return QSerialPort::EvenParity;
  if (t == QLatin1String("ODD")) return QSerialPort::OddParity;
  // Any other text, an empty one included, means no parity.
  return QSerialPort::NoParity;
}

// The running test's progress, reported after every change.
class ExecucaoTeste {
 public:
  ExecucaoTeste(const BalancaService::Progresso& cb, const std::atomic<bool>& cancelar)
      : cb_(cb), cancelar_(cancelar), p_(BalancaProgressoTeste::inicial()) {
    p_.emAndamento = true;
  }

  // Adds the entry without calling the callback, so it reaches the listener with the next step
  // change. That is why the test logs a failure before it calls falhar.
  void log(BalancaLogLevel nivel, const QString& texto, std::optional<QString> detalhe = std::nullopt) {
    BalancaLogEvento ev;
    ev.nivel = nivel;
    ev.texto = texto;
    ev.detalhe = std::move(detalhe);
    p_.logs.append(ev);
    const QString linha = QStringLiteral("[Balanca] ") + texto;
    if (nivel == BalancaLogLevel::erro) {
      Log::warn(linha);
    } else {
      Log::info(linha);
    }
  }
  void iniciar(BalancaEtapaId id, const QString& detalhe) {
    // Checked before the step is touched, so a cancelled test leaves this step still waiting.
    // Because it can throw, iniciar must be called inside the test's try block.
    verificarCancelamento();
    auto& e = etapa(id);
    e.status = BalancaEtapaStatus::emAndamento;
    e.detalhe = detalhe;
    e.inicioEm = QDateTime::currentDateTime();
    emitir();
  }
  void concluir(BalancaEtapaId id, const QString& detalhe) {
    auto& e = etapa(id);
    e.status = BalancaEtapaStatus::concluida;
    e.detalhe = detalhe;
    e.fimEm = QDateTime::currentDateTime();
    emitir();
  }
  // Ends the test at this step: the steps before it keep their status and those with a higher
  // number become not executed. If the port is not found, for example, the configuration step
  // stays concluded and the steps from the connection on are marked. A title or description that
  // is not given comes from the texts of the result type.
  BalancaProgressoTeste falhar(BalancaEtapaId id, const QString& detalhe, BalancaResultadoTipo tipo,
                               std::optional<QString> titulo = std::nullopt,
                               std::optional<QString> descricao = std::nullopt) {
    auto& e = etapa(id);
    e.status = BalancaEtapaStatus::falhou;
    e.detalhe = detalhe;
    e.fimEm = QDateTime::currentDateTime();
    for (auto& posterior : p_.etapas) {
      if (posterior.numero > e.numero) {
        posterior.status = BalancaEtapaStatus::naoExecutado;
        posterior.detalhe = QStringLiteral("Não executado");
      }
    }
    return terminar(tipo, titulo.value_or(balancaResultadoTitulo(tipo)),
                    descricao.value_or(balancaResultadoDescricao(tipo)));
  }
  // Closes the progress, reports it a last time and returns a copy. It leaves the step statuses
  // alone, which is why a cancel ends here and not in falhar.
  BalancaProgressoTeste terminar(BalancaResultadoTipo tipo, std::optional<QString> titulo = std::nullopt,
                                 std::optional<QString> descricao = std::nullopt) {
    p_.emAndamento = false;
    p_.tipoResultado = tipo;
    p_.cancelado = tipo == BalancaResultadoTipo::cancelado;
    p_.mensagemFalhaTitulo = std::move(titulo);
    p_.mensagemFalhaDescricao = std::move(descricao);
    emitir();
    return p_;
  }
  // The running step, for a failure that is not a step's own.
  BalancaEtapaId etapaAtual() const {
    for (const auto& e : p_.etapas) {
      if (e.status == BalancaEtapaStatus::emAndamento) return e.id;
    }
    // Between concluir and the next iniciar no step is running, so the first waiting one takes the
    // blame.
    for (const auto& e : p_.etapas) {
      if (e.status == BalancaEtapaStatus::aguardando) return e.id;
    }
    return BalancaEtapaId::concluindoTeste;
  }
  void verificarCancelamento() const {
    if (cancelar_.load()) throw CanceladoPeloOperador{};
  }
  BalancaProgressoTeste& progresso() { return p_; }

 private:
  // Relies on the step ids counting from 1 in the same order as the list in p_.etapas; a step
  // inserted in only one of them would shift the others.
  BalancaEtapaTeste& etapa(BalancaEtapaId id) { return p_.etapas[static_cast<int>(id) - 1]; }
  void emitir() {
    if (cb_) cb_(p_);
  }
  // Both are references: the callback and the cancel flag belong to the caller and must outlive
  // this object.
  const BalancaService::Progresso& cb_;
  const std::atomic<bool>& cancelar_;
  BalancaProgressoTeste p_;
};

}  // namespace

BalancaService::BalancaService() : leitor_(std::make_shared<LeitorBalancaSerial>()) {}

BalancaService& BalancaService::instance() {
  static BalancaService s;
  return s;
}

QList<PortaSerialInfo> BalancaService::listarPortasSeriaisDisponiveis() { return PortasSeriais::listarPortasDisponiveis(); }

std::optional<BalancaLeituraResultado> BalancaService::ultimaLeitura() const {
  // The test may store its reading from a background thread, so the copy is made under the lock.
  std::lock_guard lock(mutex_);
  return ultimaLeitura_;
}

// Cancels whichever operation is running. A weighing is released at once and its answer callback
// is never called; a test is only asked to stop, and the calling thread then waits for it.
void BalancaService::cancelarOperacao() {
  if (leituraEmCurso_) {
    leituraEmCurso_ = false;
    // Moved on before the reader is told, so whatever it still reports while cancelling already
    // counts as stale.
    ++geracao_;
    if (leitor_) leitor_->cancelar();
    return;
  }
  if (!ocupado_.load()) return;
  cancelar_ = true;
  std::unique_lock lock(mutex_);
  // Waits until the test has closed the port, so that the caller can use it next. After 3 seconds
  // it returns even if the test is still running.
  livre_.wait_for(lock, std::chrono::seconds(3), [this] { return !ocupado_.load(); });
}

BalancaProgressoTeste BalancaService::testarComunicacaoComEtapas(const std::optional<ComputadorModel>& terminal,
                                                                 const Progresso& onProgresso) {
  bool esperado = false;
  // The exchange lets just one of two simultaneous tests take ocupado_. The weighing is checked
  // first, so a refusal on its account leaves the flag untouched and there is nothing to release.
  if (leituraEmCurso_.load() || !ocupado_.compare_exchange_strong(esperado, true)) {
    BalancaProgressoTeste p = BalancaProgressoTeste::inicial();
    Log::warn(QStringLiteral("[Balanca] Operação cancelada: porta já ocupada por outra rotina"));
    p.tipoResultado = BalancaResultadoTipo::portaOcupada;
    p.mensagemFalhaTitulo = QStringLiteral("Não foi possível acessar a porta");
    p.mensagemFalhaDescricao = QStringLiteral("Uma operação de leitura ou teste da balança já está em processamento.");
    if (onProgresso) onProgresso(p);
    return p;
  }
  // Clears a cancel left from an earlier test, which would otherwise stop this one at its first
  // step.
  cancelar_ = false;
  ExecucaoTeste t(onProgresso, cancelar_);
  QSerialPort serial;
  // Must run on every way out once ocupado_ is taken, or later tests and weighings would be
  // refused. The port is closed before the flag falls, so the next user does not find it still
  // open here.
  const auto liberar = [&] {
    if (serial.isOpen()) serial.close();
    {
      // The flag changes under the mutex so that cancelarOperacao cannot test it, miss the
      // notification and then sleep through its whole wait.
      std::lock_guard lock(mutex_);
      ocupado_ = false;
    }
    livre_.notify_all();
  };

  BalancaProgressoTeste fim;
  try {
    t.log(BalancaLogLevel::info, QStringLiteral("Iniciando teste de comunicação diagnóstica"));
    t.iniciar(BalancaEtapaId::verificandoConfiguracoes, QStringLiteral("Validando parâmetros..."));
    if (!terminal) {
      fim = t.falhar(BalancaEtapaId::verificandoConfiguracoes, QStringLiteral("Terminal não identificado."),
                     BalancaResultadoTipo::erroGenerico, QStringLiteral("Configuração inválida"),
                     QStringLiteral("Terminal não identificado para teste da balança."));
      liberar();
      return fim;
    }
    // Device paths keep their case; only the Windows-style names are compared in capitals.
    QString porta = terminal->balancaPorta.value_or(QString()).trimmed();
    // So "com3" becomes "COM3", while "/dev/ttyUSB0" stays as it is.
    if (!porta.startsWith(QLatin1Char('/'))) porta = porta.toUpper();
    // A timeout of zero or less falls back to 2000 ms; the value serves both the write and the
    // wait for the answer.
    const int timeout = terminal->balancaTimeoutMs < 1 ? 2000 : terminal->balancaTimeoutMs;
    // An unknown code does not fail the test: it runs with the registry's fallback, and the log
    // line below shows the code really used.
    const BalancaProtocolo& protocolo = BalancaProtocolRegistry::porCodigo(terminal->balancaProtocolo);
    t.log(BalancaLogLevel::info,
          QStringLiteral("Parâmetros: %1, %2 bps, %3 data bits, %4, %5 stop bits, timeout: %6ms, protocolo: %7")
              .arg(porta)
              .arg(terminal->balancaBaudRate)
              .arg(terminal->balancaDataBits)
              .arg(terminal->balancaParidade)
              .arg(terminal->balancaStopBits)
              .arg(timeout)
              .arg(protocolo.codigo));
    if (porta.isEmpty()) {
      t.log(BalancaLogLevel::erro, QStringLiteral("Porta COM em branco"));
      fim = t.falhar(BalancaEtapaId::verificandoConfiguracoes, QStringLiteral("Porta serial não informada."),
                     BalancaResultadoTipo::portaNaoEncontrada, QStringLiteral("Porta não selecionada"),
                     QStringLiteral("Nenhuma porta serial foi definida na configuração da balança."));
      liberar();
      return fim;
    }
    t.concluir(BalancaEtapaId::verificandoConfiguracoes, QStringLiteral("Parâmetros validados"));

    const QString verificando = QStringLiteral("Verificando porta %1...").arg(porta);
    t.iniciar(BalancaEtapaId::localizandoPorta, verificando);
    // The simulated port follows the same steps but skips the port list and all serial calls, and
    // later gets a fixed answer.
    const bool simulador = porta == QLatin1String(PortasSeriais::kSimulador);
    if (!simulador && !PortasSeriais::portaExiste(porta)) {
      t.log(BalancaLogLevel::erro,
            QStringLiteral("Porta %1 não listada nas portas seriais ativas do sistema").arg(porta));
      fim = t.falhar(BalancaEtapaId::localizandoPorta,
                     QStringLiteral("A porta %1 não está disponível no sistema.").arg(porta),
                     BalancaResultadoTipo::portaNaoEncontrada);
      liberar();
      return fim;
    }
    t.log(BalancaLogLevel::sucesso, QStringLiteral("Porta %1 encontrada no hardware").arg(porta));
    t.concluir(BalancaEtapaId::localizandoPorta, verificando + QStringLiteral(" ✓"));

    t.iniciar(BalancaEtapaId::conectandoBalanca, QStringLiteral("Abrindo porta serial..."));
    if (!simulador) {
      serial.setPortName(porta);
      serial.setBaudRate(terminal->balancaBaudRate);
      // Only 7 selects seven data bits and, below, only 2 selects two stop bits; other values mean
      // 8 and 1.
      serial.setDataBits(terminal->balancaDataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
      serial.setParity(paridadeSerial(terminal->balancaParidade));
      serial.setStopBits(terminal->balancaStopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
      serial.setFlowControl(QSerialPort::NoFlowControl);
      if (!serial.open(QIODevice::ReadWrite)) {
        QString msg;
        BalancaResultadoTipo tipo = BalancaResultadoTipo::portaNaoEncontrada;
        // A refused permission counts as a busy port, so the operator is pointed to another
        // program and not to a missing device.
        if (serial.error() == QSerialPort::PermissionError) {
          msg = QStringLiteral("Acesso negado à porta %1: em uso por outro programa ou sem permissão.").arg(porta);
          tipo = BalancaResultadoTipo::portaOcupada;
        } else {
          msg = serial.errorString().isEmpty() ? QStringLiteral("Não foi possível abrir a porta %1.").arg(porta)
                                               : serial.errorString();
          // Other errors are told apart by the system's message, so a busy port is recognised here
          // only when that text is in Portuguese.
          const QString baixo = msg.toLower();
          if (baixo.contains(QLatin1String("em uso")) || baixo.contains(QLatin1String("acesso negado"))) {
            tipo = BalancaResultadoTipo::portaOcupada;
          }
        }
        t.log(BalancaLogLevel::erro, QStringLiteral("Falha ao abrir porta %1: %2").arg(porta, msg));
        fim = t.falhar(BalancaEtapaId::conectandoBalanca, msg, tipo);
        liberar();
        return fim;
      }
    }
    t.log(BalancaLogLevel::sucesso, QStringLiteral("Porta %1 conectada").arg(porta));
    t.concluir(BalancaEtapaId::conectandoBalanca, QStringLiteral("Porta serial aberta com sucesso."));

    t.iniciar(BalancaEtapaId::iniciandoComunicacao, QStringLiteral("Limpando buffers e inicializando..."));
    // Drops bytes that were already waiting, so an old frame is not taken for the answer. It has
    // to come after the port is open and before the request is written.
    if (!simulador) serial.clear();
    t.log(BalancaLogLevel::info, QStringLiteral("Protocolo ativo: %1 (%2)").arg(protocolo.nome, protocolo.codigo));
    t.concluir(BalancaEtapaId::iniciandoComunicacao, QStringLiteral("Buffers limpos e prontos para transmissão."));

    t.iniciar(BalancaEtapaId::solicitandoLeitura, QStringLiteral("Transmitindo comando de requisição..."));
    // The empty command, not the continuo flag, decides that nothing is sent.
    if (protocolo.comandoRequisicao.isEmpty()) {
      t.log(BalancaLogLevel::info,
            QStringLiteral("Protocolo opera em fluxo contínuo (sem comando de requisição prévia)"));
      t.concluir(BalancaEtapaId::solicitandoLeitura, QStringLiteral("Fluxo contínuo iniciado."));
    } else {
      t.log(BalancaLogLevel::comando,
            QStringLiteral("Enviando comando para balança: [%1]").arg(hexBytes(protocolo.comandoRequisicao)));
      // write only queues the bytes; waitForBytesWritten pushes them out, which is needed because
      // no event loop runs between these steps. A short write or a timeout ends the test as
      // disconnected.
      if (!simulador && (serial.write(protocolo.comandoRequisicao) != protocolo.comandoRequisicao.size() ||
                         !serial.waitForBytesWritten(timeout))) {
        t.log(BalancaLogLevel::erro, QStringLiteral("Erro de escrita na porta %1").arg(porta));
        fim = t.falhar(BalancaEtapaId::solicitandoLeitura,
                       QStringLiteral("Falha ao transmitir bytes para a porta %1.").arg(porta),
                       BalancaResultadoTipo::desconectada);
        liberar();
        return fim;
      }
      t.concluir(BalancaEtapaId::solicitandoLeitura, QStringLiteral("Comando enviado com sucesso."));
    }

    t.iniciar(BalancaEtapaId::aguardandoResposta, QStringLiteral("Aguardando pacote de dados..."));
    QElapsedTimer relogio;
    relogio.start();
    QByteArray recebidos;
    if (simulador) {
      QThread::msleep(35);
      // The literal is split because a hexadecimal escape would swallow the digits after it. The
      // frame reads as 1264 g, so 1.264 kg and stable, under all protocols, since those that
      // accept text also try the frame first.
      recebidos = QByteArray(
          "\x02"
          "01264"
          "\x03");
    } else {
      // Short slices, so that a cancel is seen while waiting.
      while (relogio.elapsed() < timeout) {
        t.verificarCancelamento();
        // The timeout limits the wait for the first bytes. Once some arrive, reading goes on until
        // the line has been quiet for 60 ms, and that pause is part of the response time reported.
        if (serial.waitForReadyRead(50)) {
          recebidos += serial.readAll();
          // the rest of the frame follows closely
          while (serial.waitForReadyRead(60)) recebidos += serial.readAll();
          break;
        }
        // The device is gone, so waiting out the timeout is pointless; with nothing received, the
        // test ends as unanswered.
        if (serial.error() == QSerialPort::ResourceError) break;
      }
    }
    const int decorrido = static_cast<int>(relogio.elapsed());
    if (recebidos.isEmpty()) {
      t.log(BalancaLogLevel::erro,
            QStringLiteral("Timeout (%1ms) sem bytes recebidos da porta %2").arg(timeout).arg(porta));
      fim = t.falhar(BalancaEtapaId::aguardandoResposta,
                     QStringLiteral("A balança não respondeu dentro de %1ms.").arg(timeout),
                     BalancaResultadoTipo::semResposta);
      liberar();
      return fim;
    }
    // Set before concluir, whose report then already carries the response time; resultadoLeitura
    // below follows the same rule.
    t.progresso().tempoRespostaMs = decorrido;
    t.log(BalancaLogLevel::resposta,
          QStringLiteral("Pacote recebido em %1ms (%2 bytes)").arg(decorrido).arg(recebidos.size()),
          hexBytes(recebidos));
    t.concluir(BalancaEtapaId::aguardandoResposta,
               QStringLiteral("%1 bytes recebidos em %2ms.").arg(recebidos.size()).arg(decorrido));

    t.iniciar(BalancaEtapaId::validandoPeso, QStringLiteral("Interpretando protocolo..."));
    const auto leitura = protocolo.interpretar(recebidos);
    if (!leitura) {
      t.log(
          BalancaLogLevel::erro,
          QStringLiteral("Incompatibilidade de protocolo: os dados não formam um quadro de %1").arg(protocolo.codigo));
      fim = t.falhar(BalancaEtapaId::validandoPeso, QStringLiteral("Dados recebidos não coincidem com o protocolo."),
                     BalancaResultadoTipo::protocoloIncompativel);
      liberar();
      return fim;
    }
    t.log(BalancaLogLevel::info, QStringLiteral("Resultado interpretação: status=%1, peso=%2")
                                     .arg(balancaStatusIdentificador(leitura->status), leitura->pesoFormatado()));
    // Only an unstable weight fails the test. Zero, negative and overload readings go on to
    // success, since the scale did answer in its protocol.
    if (leitura->status == BalancaStatus::instavel) {
      t.log(BalancaLogLevel::erro, QStringLiteral("A balança respondeu mas o peso oscilou"));
      fim = t.falhar(BalancaEtapaId::validandoPeso, QStringLiteral("Peso instável no equipamento."),
                     BalancaResultadoTipo::pesoInstavel);
      liberar();
      return fim;
    }
    t.progresso().resultadoLeitura = leitura;
    t.concluir(BalancaEtapaId::validandoPeso, QStringLiteral("Peso validado: ") + leitura->pesoFormatado());

    t.iniciar(BalancaEtapaId::concluindoTeste, QStringLiteral("Finalizando comunicação e liberando recursos..."));
    {
      std::lock_guard lock(mutex_);
      // Stored only at this point, so a test that fails or is cancelled earlier leaves the
      // previous reading in place.
      ultimaLeitura_ = leitura;
    }
    t.log(BalancaLogLevel::sucesso, QStringLiteral("Comunicação validada com sucesso"));
    t.concluir(BalancaEtapaId::concluindoTeste, QStringLiteral("Teste concluído com sucesso."));
    // Released before the final report, so a listener that reacts to the result can start the next
    // operation at once.
    liberar();
    fim = t.terminar(BalancaResultadoTipo::sucesso);
  } catch (const CanceladoPeloOperador&) {
    t.log(BalancaLogLevel::info, QStringLiteral("Operação cancelada pelo operador"));
    // Releasing first also wakes cancelarOperacao, which may be waiting for this test.
    liberar();
    fim =
        t.terminar(BalancaResultadoTipo::cancelado, QStringLiteral("Teste cancelado pelo operador"),
                   QStringLiteral("A operação de teste foi interrompida pelo operador e a porta serial foi liberada."));
  } catch (const std::exception& e) {
    const QString erro = QString::fromUtf8(e.what());
    t.log(BalancaLogLevel::erro, QStringLiteral("Exceção não tratada no teste: ") + erro);
    liberar();
    fim = t.falhar(t.etapaAtual(), erro, BalancaResultadoTipo::erroGenerico, QStringLiteral("Falha inesperada"),
                   QStringLiteral("Erro durante o ciclo de comunicação com a balança: ") + erro);
  }
  return fim;
}

// ---- the counter's weighing --------------------------------------------------------------

namespace {
// Builds an answer that carries a status and a message but sets no weight.
BalancaLeituraResultado leituraPdv(BalancaStatus status, const QString& mensagem) {
  BalancaLeituraResultado r;
  r.status = status;
  r.mensagem = mensagem;
  return r;
}
}  // namespace

void BalancaService::definirLeitor(std::shared_ptr<LeitorBalanca> leitor) {
  // Has to be read before the move below empties the pointer. testarComunicacao uses it to choose
  // between the stepped test and the given reader; passing null restores the serial one.
  leitorPadrao_ = !leitor;
  leitor_ = leitor ? std::move(leitor) : std::make_shared<LeitorBalancaSerial>();
}

void BalancaService::reiniciarParaTestes() {
  std::lock_guard lock(mutex_);
  ultimaLeitura_.reset();
  leituraEmCurso_ = false;
  // Makes a reading still under way stale, so its answer cannot fill ultimaLeitura_ again after
  // the reset.
  ++geracao_;
}

// Refusals call done before this method returns; otherwise the reader's callback delivers the
// answer. A caller must therefore be ready for done to run inside the call.
void BalancaService::capturarPesoComEtapas(const ComputadorModel& terminal, ProgressoPdv progresso, Resposta done) {
  // Captures progresso by reference because it is used only during this call; repassar below
  // outlives the call and keeps its own copy.
  auto avisar = [&progresso](BalancaPdvEtapa etapa, const QString& texto, bool andamento, const QString& detalhe) {
    if (progresso) progresso({etapa, texto, andamento, detalhe});
  };
  if (!terminal.balancaHabilitada) {
    const QString msg = QStringLiteral("Balança não habilitada neste terminal.");
    avisar(BalancaPdvEtapa::falha, msg, false, QStringLiteral("Balança desativada."));
    done(leituraPdv(BalancaStatus::desconectada, msg));
    return;
  }
  if (terminal.balancaPorta.value_or(QString()).trimmed().isEmpty()) {
    const QString msg = QStringLiteral("Porta COM não configurada.");
    avisar(BalancaPdvEtapa::falha, msg, false, QStringLiteral("Porta não selecionada."));
    done(leituraPdv(BalancaStatus::portaNaoEncontrada, msg));
    return;
  }
  avisar(BalancaPdvEtapa::comunicando, QStringLiteral("Comunicando com a balança..."), true, {});
  if (leituraEmCurso_.load() || ocupado_.load()) {
    done(
        leituraPdv(BalancaStatus::erroComunicacao, QStringLiteral("Uma leitura de balança já está em processamento.")));
    return;
  }
  leituraEmCurso_ = true;
  // If this reading is number 5, a cancel makes geracao_ 6 and the next reading takes 7, so
  // anything that arrives for 5 no longer matches.
  const quint64 minha = ++geracao_;
  // The local copy keeps the reader alive through the call to ler, even if a callback replaces
  // leitor_ meanwhile.
  auto leitor = leitor_;
  // a cancelled reading's late steps and answer are dropped
  auto repassar = [this, minha, progresso](const BalancaPdvCapturaProgresso& p) {
    if (minha == geracao_ && progresso) progresso(p);
  };
  leitor->ler(terminal, repassar, [this, minha, done = std::move(done)](const BalancaLeituraResultado& r) {
    // Leaves before touching leituraEmCurso_, which may by now belong to a newer reading.
    if (minha != geracao_) return;
    // Cleared before done runs, so the callback may start another weighing.
    leituraEmCurso_ = false;
    {
      std::lock_guard lock(mutex_);
      // Stores failed readings too, unlike the stepped test. The lock ends before done, so the
      // callback may call ultimaLeitura().
      ultimaLeitura_ = r;
    }
    done(r);
  });
}

void BalancaService::testarComunicacao(Resposta done) {
  const auto terminal = TerminalService::instance().computadorAtual();
  // Turns a busy scale away without starting a background task; the test still makes its own check
  // when it begins.
  if (leituraEmCurso_ || ocupado_.load()) {
    done(leituraPdv(BalancaStatus::portaEmUso,
                    QStringLiteral("Uma operação de leitura ou teste da balança já está em processamento.")));
    return;
  }
  if (!leitorPadrao_ && terminal) {
    // a reader handed in by a test answers the quick test too
    capturarPesoComEtapas(*terminal, {}, [done](const BalancaLeituraResultado& r) {
      // A reading that is neither stable nor explained gets a general message, so the caller has
      // something to show.
      if (r.status == BalancaStatus::estavel || !r.mensagem.isEmpty()) return done(r);
      auto copia = r;
      copia.mensagem = QStringLiteral("Falha no teste da balança.");
      done(copia);
    });
    return;
  }
  // The stepped test blocks while it waits for the port, so it runs in the background with its own
  // copy of the terminal. An absent terminal is passed on too, and the test reports it as a
  // configuration failure.
  runInBackground<BalancaProgressoTeste>(
      QCoreApplication::instance(), [this, terminal] { return testarComunicacaoComEtapas(terminal); },
      [done](BalancaProgressoTeste p, std::exception_ptr erro) {
        // An exception is ruled out first, because the progress then holds no outcome to rely on.
        if (!erro && p.tipoResultado == BalancaResultadoTipo::sucesso && p.resultadoLeitura)
          return done(*p.resultadoLeitura);
        BalancaStatus s = BalancaStatus::erroComunicacao;
        if (!erro && p.tipoResultado) {
          // Only two failures keep a status of their own; the rest, such as a port not found or an
          // unstable weight, become a communication error and differ by their message.
          switch (*p.tipoResultado) {
            case BalancaResultadoTipo::semResposta:
              s = BalancaStatus::semResposta;
              break;
            case BalancaResultadoTipo::portaOcupada:
              s = BalancaStatus::portaEmUso;
              break;
            default:
              break;
          }
        }
        const QString msg = p.mensagemFalhaDescricao.value_or(QString());
        done(leituraPdv(s, msg.isEmpty() ? QStringLiteral("Falha no teste da balança.") : msg));
      });
}
