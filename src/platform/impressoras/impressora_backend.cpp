/*
 * Prints raw bytes through the CUPS spooler and holds the backend the whole process shares. A
 * print resolves the destination, creates a job, sends its single document and then polls the
 * queue until the job ends or the wait runs out. The shared backend is built on first use and can
 * be replaced at run time, with both paths under one mutex.
 */
#include "platform/impressoras/impressora_backend.h"

#include <QThread>

#include <cups/cups.h>

#include <mutex>

namespace {

std::mutex& mutexBackendImpressora() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ImpressoraBackend>& backendImpressoraAtual() {
  static std::shared_ptr<ImpressoraBackend> b;
  return b;
}

QString textoUltimoErroCups() {
  const char* texto = cupsLastErrorString();
  return texto ? QString::fromUtf8(texto) : QStringLiteral("erro desconhecido");
}

// A job's state as the spooler reports it; IPP_JSTATE_PENDING when it is not listed yet.
ipp_jstate_t estadoDoJob(const QString& destino, int jobId) {
  cups_job_t* jobs = nullptr;
  const QByteArray nome = destino.toUtf8();
  // Finished jobs are requested too; otherwise a completed job would drop out of the list and look
  // pending until the deadline. A failed query returns -1, so the loop is skipped and the caller
  // just polls again.
  const int total = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nome.constData(), 0, CUPS_WHICHJOBS_ALL);
  ipp_jstate_t estado = IPP_JSTATE_PENDING;
  for (int i = 0; i < total; ++i) {
    if (jobs[i].id == jobId) estado = jobs[i].state;
  }
  cupsFreeJobs(total, jobs);
  return estado;
}

class ImpressoraBackendCups final : public ImpressoraBackend {
 public:
  QStringList listarImpressoras() override {
    cups_dest_t* dests = nullptr;
    const int total = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList nomes;
    for (int i = 0; i < total; ++i) {
      // An instance is a saved set of options for a queue that is listed anyway, so keeping it
      // would repeat the name.
      if (dests[i].instance) continue;
      nomes.append(QString::fromUtf8(dests[i].name));
    }
    cupsFreeDests(total, dests);
    nomes.sort(Qt::CaseInsensitive);
    return nomes;
  }

  std::optional<QString> impressoraPadrao() override {
    cups_dest_t* dests = nullptr;
    const int total = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::optional<QString> padrao;
    // With a null name CUPS picks the default entry inside dests, so the name has to be copied
    // before the list is freed.
    if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, total, dests)) padrao = QString::fromUtf8(d->name);
    cupsFreeDests(total, dests);
    return padrao;
  }

  ResultadoImpressaoRaw imprimirRaw(const QString& impressora, const QByteArray& dados, const QString& titulo,
                                    std::chrono::milliseconds espera) override {
    ResultadoImpressaoRaw r;
    QString destino = impressora.trimmed();
    // CUPS needs a real queue name, so the default is looked up at print time. Without one the
    // result keeps its initial falhou and jobId 0.
    if (isNomePadraoSistema(destino)) {
      const auto padrao = impressoraPadrao();
      if (!padrao) {
        r.mensagem = QStringLiteral("Nenhuma impressora padrão está configurada no sistema.");
        return r;
      }
      destino = *padrao;
    }
    r.impressora = destino;
    const QByteArray nome = destino.toUtf8();
    const QByteArray tituloUtf8 = (titulo.isEmpty() ? QStringLiteral("Balcora") : titulo).toUtf8();

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, nome.constData(), tituloUtf8.constData(), 0, nullptr);
    if (job == 0) {
      r.mensagem = QStringLiteral("A impressora %1 recusou o trabalho: %2").arg(destino, textoUltimoErroCups());
      return r;
    }
    // Set before any data is sent, so that a later failure still tells which job it was.
    r.jobId = job;
    // The raw format keeps CUPS filters from converting the bytes, and the final 1 marks this as
    // the job's last document. HTTP_STATUS_CONTINUE means that the server is ready for data.
    bool enviado = cupsStartDocument(CUPS_HTTP_DEFAULT, nome.constData(), job, tituloUtf8.constData(), CUPS_FORMAT_RAW,
                                     1) == HTTP_STATUS_CONTINUE;
    if (enviado) {
      enviado = cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), static_cast<size_t>(dados.size())) ==
                HTTP_STATUS_CONTINUE;
    }
    const ipp_status_t fim = cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData());
    // Successful IPP statuses run up to OK_CONFLICTING. The job already exists by now, so it is
    // cancelled rather than left in the queue without its data.
    if (!enviado || fim > IPP_STATUS_OK_CONFLICTING) {
      cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), job, 0);
      r.mensagem =
          QStringLiteral("Falha ao enviar os dados para a impressora %1: %2").arg(destino, textoUltimoErroCups());
      return r;
    }

    // The wait starts after the upload. Since the state is read before the deadline is tested, an
    // espera of zero still gets one look; the default 15 s with 200 ms pauses gives about 75 at
    // most.
    const auto limite = std::chrono::steady_clock::now() + espera;
    for (;;) {
      const ipp_jstate_t estado = estadoDoJob(destino, job);
      if (estado == IPP_JSTATE_COMPLETED) {
        r.situacao = ResultadoImpressaoRaw::Situacao::concluido;
        r.mensagem = QStringLiteral("Impressão concluída em %1.").arg(destino);
        return r;
      }
      if (estado == IPP_JSTATE_ABORTED || estado == IPP_JSTATE_CANCELED || estado == IPP_JSTATE_STOPPED) {
        r.mensagem = estado == IPP_JSTATE_CANCELED
                         ? QStringLiteral("O trabalho de impressão foi cancelado em %1.").arg(destino)
                         : QStringLiteral("A impressora %1 não concluiu o trabalho (parada ou com erro).").arg(destino);
        return r;
      }
      if (std::chrono::steady_clock::now() >= limite) break;
      QThread::msleep(200);
    }
    // The job stays in the queue and may still print, so aceito() is true while sucesso() is
    // false. Sending the same data again could print it twice.
    r.situacao = ResultadoImpressaoRaw::Situacao::naFila;
    r.mensagem = QStringLiteral("Trabalho enviado para %1, ainda aguardando na fila de impressão.").arg(destino);
    return r;
  }
};

}  // namespace

ImpressoraBackend::~ImpressoraBackend() = default;

QString ImpressoraBackend::nomePadraoSistema() {
#ifdef Q_OS_WIN
  return QStringLiteral("Padrão do Windows");
#else
  return QStringLiteral("Impressora padrão do sistema");
#endif
}

// Compares whole names after trimming, case included: " Padrão " means the default, but "padrão"
// is taken as a printer's own name.
bool ImpressoraBackend::isNomePadraoSistema(const QString& nome) {
  // names stored on other systems or by earlier versions still mean the default
  const QString n = nome.trimmed();
  // every system's name on every system: a terminal row is read by the other terminals too
  return n.isEmpty() || n == nomePadraoSistema() || n == QStringLiteral("Impressora padrão do sistema") ||
         n == QStringLiteral("Padrão do Windows") || n == QStringLiteral("Padrão do Sistema") ||
         n == QStringLiteral("Padrão");
}

std::shared_ptr<ImpressoraBackend> criarImpressoraBackendCups() { return std::make_shared<ImpressoraBackendCups>(); }

// The caller shares ownership, so a backend replaced during a print lives until that caller lets
// go of it.
std::shared_ptr<ImpressoraBackend> ImpressoraBackend::atual() {
  std::lock_guard lock(mutexBackendImpressora());
  auto& b = backendImpressoraAtual();
  if (!b) b = criarImpressoraBackendCups();
  return b;
}

// The previous backend may be destroyed here with the mutex held, so its destructor must not call
// atual() or definir().
void ImpressoraBackend::definir(std::shared_ptr<ImpressoraBackend> backend) {
  std::lock_guard lock(mutexBackendImpressora());
  backendImpressoraAtual() = std::move(backend);
}
