// HttpFetch::sendApart(): the request handed to the balcora-http program (src/platform/processo_http/).
#include "platform/http_fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <atomic>

#include "core/utils/log.h"
#include "platform/http_fetch_canal.h"
#include "platform/pasta_do_modulo.h"

namespace HttpFetch {
namespace {

// the program's own start and its libraries, over the request's time limit
constexpr int kFolgaPrazoMs = 2000;
constexpr int kPrazoInicioMs = 5000;

QMutex programaMutex;
QString programaDeTestes;

QString programa() {
  {
    QMutexLocker lock(&programaMutex);
    if (!programaDeTestes.isEmpty()) return programaDeTestes;
  }
#ifdef Q_OS_WIN
  return QDir(pastaDoModulo()).filePath(QStringLiteral("balcora-http.exe"));
#else
  return QDir(pastaDoModulo()).filePath(QStringLiteral("balcora-http"));
#endif
}

// nullopt (with the reason) when the program gave no usable result
std::optional<Result> peloPrograma(const QString& caminho, const Request& request, QString* motivo) {
  if (!QFileInfo(caminho).isExecutable()) {
    *motivo = QStringLiteral("%1 não encontrado").arg(caminho);
    return std::nullopt;
  }
  QProcess p;
  p.setProgram(caminho);
  p.setArguments({});
  // what the program says on standard error (a crash report) stays visible in the log
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QIODevice::ReadWrite);
  if (!p.waitForStarted(kPrazoInicioMs)) {
    *motivo = p.errorString();
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  // the request only through standard input: it may carry the terminal's id or tokens
  p.write(Canal::gravarPedido(request));
  p.closeWriteChannel();
  const int prazo = request.timeoutMs > 0 ? request.timeoutMs + kFolgaPrazoMs : -1;
  if (!p.waitForFinished(prazo)) {
    *motivo = p.state() == QProcess::NotRunning ? p.errorString() : QStringLiteral("sem resposta no prazo");
    p.kill();
    p.waitForFinished(1000);
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *motivo = p.exitStatus() == QProcess::NormalExit ? QStringLiteral("saiu com o código %1").arg(p.exitCode())
                                                     : QStringLiteral("terminou de forma anormal");
    return std::nullopt;
  }
  std::optional<Result> r = Canal::lerResultado(p.readAllStandardOutput());
  if (!r) *motivo = QStringLiteral("resposta ilegível");
  return r;
}

std::atomic<bool> avisado{false};

}  // namespace

Result sendApart(const Request& request) {
  QString motivo;
  if (std::optional<Result> r = peloPrograma(programa(), request, &motivo)) return std::move(*r);
  // the store must not lose its check because of the program: this process does it then
  if (!avisado.exchange(true))
    Log::warn(QStringLiteral("[HTTP] Programa auxiliar de HTTP indisponível (%1): as consultas seguem no próprio "
                             "processo.")
                  .arg(motivo));
  return send(request);
}

void definirProgramaAParteParaTestes(const QString& caminho) {
  QMutexLocker lock(&programaMutex);
  programaDeTestes = caminho;
}

}  // namespace HttpFetch
