/*
 * Runs one weighing over a serial port as a blocking loop of request, read and interpretation,
 * repeated while the weight moves. The asynchronous entry puts that loop on a worker, sharing a
 * cancellation flag with it and counting running captures under the mutex. Progress steps are
 * queued to the application object's thread. Cancelling raises the flag and waits, up to two
 * seconds, for the count to reach zero; the destructor does the same.
 */
#include "services/hardware/balanca/leitor_balanca_serial.h"

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "services/hardware/balanca/balanca_protocolos.h"
#include "services/hardware/balanca/porta_serial_balanca.h"

#include <QCoreApplication>
#include <QThread>

namespace {

BalancaLeituraResultado resultado(BalancaStatus status, const QString& mensagem) {
  BalancaLeituraResultado r;
  r.status = status;
  r.mensagem = mensagem;
  return r;
}

// The protocol's own texts for the states its frames carry.
QString mensagemDaLeitura(const BalancaLeituraResultado& r) {
  // States not listed keep whatever message the protocol's interpreter put in the result.
  switch (r.status) {
    case BalancaStatus::estavel:
      return QStringLiteral("Peso estável capturado com sucesso.");
    case BalancaStatus::zero:
      return QStringLiteral("Balança zerada (0,000 kg). Coloque o produto sobre o prato.");
    case BalancaStatus::instavel:
      return QStringLiteral("Leitura instável. Aguarde a acomodação do produto no prato da balança.");
    case BalancaStatus::sobrecarga:
      return QStringLiteral("Sobrecarga na balança. O peso excedeu a capacidade suportada.");
    case BalancaStatus::negativo:
      return QStringLiteral("Peso negativo detectado. Verifique a tara ou zeramento da balança.");
    default:
      return r.mensagem;
  }
}

}  // namespace

LeitorBalancaSerial::LeitorBalancaSerial(Pausa pausar) : pausar_(std::move(pausar)) {
  // Calling an empty std::function would throw at the first unstable reading. The default sleeps
  // on the thread that runs the capture.
  if (!pausar_) pausar_ = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

LeitorBalancaSerial::~LeitorBalancaSerial() { cancelar(); }

BalancaLeituraResultado LeitorBalancaSerial::capturar(const ComputadorModel& terminal, const ProgressoPdv& progresso,
                                                      const std::atomic<bool>& cancelado) {
  auto avisar = [&progresso](BalancaPdvEtapa etapa, const QString& texto, bool andamento, const QString& detalhe) {
    if (progresso) progresso({etapa, texto, andamento, detalhe});
  };
  const QString porta = PortaSerialBalanca::normalizarNome(terminal.balancaPorta.value_or(QString()));
  PortaSerialBalanca serial;
  // The port keeps a pointer to the flag, not a copy, so a store from another thread reaches a
  // read that is already waiting.
  serial.definirCancelamento(&cancelado);
  BalancaLeituraResultado r;
  try {
    // Zero or less becomes 2000 ms. The opening clamps its own stored value, but the reads below
    // get this one unclamped: 100 stays 100.
    const int timeout = terminal.balancaTimeoutMs <= 0 ? 2000 : terminal.balancaTimeoutMs;
    const BalancaProtocolo& protocolo = BalancaProtocolRegistry::porCodigo(terminal.balancaProtocolo);
    const auto aberta = serial.abrir(porta, terminal.balancaBaudRate, terminal.balancaDataBits,
                                     terminal.balancaParidade, terminal.balancaStopBits, timeout);
    if (!aberta.sucesso) {
      const QString msg = aberta.erro.value_or(QStringLiteral("Falha ao acessar porta %1.").arg(porta));
      Log::warn(QStringLiteral("[Balanca] ") + msg);
      avisar(BalancaPdvEtapa::falha, msg, false, msg);
      r = resultado(BalancaStatus::portaNaoEncontrada, msg);
      serial.fechar();
      return r;
    }
    avisar(BalancaPdvEtapa::aguardandoPeso, QStringLiteral("Coloque o produto na balança."), true, {});
    for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
      // An empty request means that nothing is sent or purged and the port is just read. Otherwise
      // the purge comes before the write, so that leftover bytes of an earlier reply are not taken
      // for this one.
      if (!protocolo.comandoRequisicao.isEmpty()) {
        serial.limparBuffers();
        if (!serial.escrever(protocolo.comandoRequisicao)) {
          r = resultado(BalancaStatus::erroComunicacao,
                        QStringLiteral("Falha ao transmitir comando na porta %1.").arg(porta));
          break;
        }
      }
      const QByteArray dados = serial.ler(timeout);
      // A cancelled read and a device error also come back empty, so they end with the same status
      // as a timeout.
      if (dados.isEmpty()) {
        r = resultado(BalancaStatus::semResposta, QStringLiteral("Tempo limite esgotado sem resposta da balança."));
        break;
      }
      const auto lida = protocolo.interpretar(dados);
      if (!lida) {
        r = resultado(BalancaStatus::dadosInvalidos,
                      QStringLiteral("Dados recebidos em formato incompatível com o protocolo %1.").arg(protocolo.nome));
        break;
      }
      r = *lida;
      r.mensagem = mensagemDaLeitura(r);
      // Movement alone leads to another try; zero, overload and negative weight end the loop at
      // once.
      if (r.status != BalancaStatus::instavel) {
        if (r.status == BalancaStatus::estavel || r.status == BalancaStatus::zero)
          avisar(BalancaPdvEtapa::pesoCapturado, QStringLiteral("Leitura estável."), false, {});
        break;
      }
      r.pesoKg.reset();  // a moving weight is no weight
      avisar(BalancaPdvEtapa::verificandoEstabilidade, QStringLiteral("Aguarde o peso ficar estável..."), true, {});
      // No pause follows the last try: four unstable readings cost three pauses, 600 ms, and the
      // result stays unstable without a weight.
      if (tentativa < kTentativas) {
        if (cancelado.load()) break;
        pausar_(kPausaInstavelMs);
      }
    }
    // Zero counts as an answer. Overload, negative weight, timeout and a weight still moving after
    // the last try send a failure step, while the result itself is returned as it is.
    const bool aceita = (r.status == BalancaStatus::estavel && r.pesoKg && *r.pesoKg > 0) ||
                        r.status == BalancaStatus::zero;
    if (!aceita) avisar(BalancaPdvEtapa::falha, r.mensagem, false, r.mensagem);
  } catch (const std::exception& e) {
    const QString erro = QString::fromUtf8(e.what());
    r = resultado(BalancaStatus::erroComunicacao, QStringLiteral("Erro inesperado na leitura da balança: ") + erro);
    avisar(BalancaPdvEtapa::falha, QStringLiteral("Erro na balança: ") + erro, false, erro);
  }
  // The port is closed before returning, and the caller lowers the running count after that, so a
  // count of zero means that the port was released.
  serial.fechar();
  return r;
}

void LeitorBalancaSerial::ler(const ComputadorModel& terminal, ProgressoPdv progresso,
                              std::function<void(BalancaLeituraResultado)> done) {
  // A fresh flag for each reading: a reused one could still be raised from an earlier cancelar.
  // Shared ownership keeps it alive for the worker when a later reading replaces the member.
  auto cancelado = std::make_shared<std::atomic<bool>>(false);
  {
    // Counted before the worker starts, so that a cancelar called right after this method already
    // waits for it.
    std::lock_guard lock(mutex_);
    cancelado_ = cancelado;
    ++emCurso_;
  }
  QObject* contexto = QCoreApplication::instance();
  // the steps are posted to the caller's thread in the order they happen, before the answer
  auto repassar = [contexto, progresso](const BalancaPdvCapturaProgresso& p) {
    if (!progresso) return;
    QMetaObject::invokeMethod(contexto, [progresso, p] { progresso(p); }, Qt::QueuedConnection);
  };
  runInBackground<BalancaLeituraResultado>(
      contexto,
      [this, terminal, repassar, cancelado] {
        auto r = capturar(terminal, repassar, *cancelado);
        {
          // The count changes under the mutex that the waiting side checks it with; otherwise the
          // wake-up could be missed.
          std::lock_guard lock(mutex_);
          --emCurso_;
        }
        livre_.notify_all();
        return r;
      },
      [done = std::move(done)](BalancaLeituraResultado r, std::exception_ptr erro) {
        if (erro)
          r = resultado(BalancaStatus::erroComunicacao,
                        QStringLiteral("Erro inesperado na leitura da balança: ") + describeException(erro));
        done(r);
      });
}

void LeitorBalancaSerial::cancelar() {
  std::unique_lock lock(mutex_);
  // The flag is null until the first reading. The wait releases the mutex, which lets the worker
  // lower the count, and returns at once when nothing runs.
  if (cancelado_) cancelado_->store(true);
  livre_.wait_for(lock, std::chrono::seconds(2), [this] { return emCurso_ == 0; });
}
