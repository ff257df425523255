/*
 * Offers the launcher's file dialogs and the desktop's open operation as static methods. The
 * pickers send a request over the host's file-selector channel and turn a failed call or a blank
 * answer into nullopt. The open methods prefer an installed callback and otherwise turn to the
 * desktop. The host pointer is atomic, while the two callbacks share one mutex.
 */
#include "platform/seletor_arquivos.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <mutex>

#include "core/utils/log.h"
#include "platform/host_bridge.h"

namespace {

// Not owned. The atomic covers the pointer and not the object, so the host must outlive any call
// that has loaded it.
std::atomic<HostBridge*> g_host{nullptr};

std::mutex& mutexAbridor() {
  static std::mutex m;
  return m;
}
std::function<void(const QString&)>& abridor() {
  static std::function<void(const QString&)> a;
  return a;
}
std::function<bool(const QString&)>& abridorEndereco() {
  static std::function<bool(const QString&)> a;
  return a;
}

}  // namespace

void SeletorArquivos::definirHost(HostBridge* host) { g_host.store(host); }

std::optional<QString> SeletorArquivos::salvarArquivo(const QString& titulo, const QString& nomeSugerido,
                                                      const QString& filtro, const QString& extensao) {
  // Read once, so that the test and the call below use the same host even if definirHost() changes
  // it in between.
  HostBridge* host = g_host.load();
  if (!host) {
    Log::warn(QStringLiteral("[Arquivos] Sem seletor de arquivos do programa: nada foi salvo."));
    return std::nullopt;
  }
  QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (pasta.isEmpty()) pasta = QDir::homePath();
  bool ok = false;
  const QVariant r = host->invoke(QString::fromLatin1(HostChannels::kFileSelector), QStringLiteral("saveFile"),
                                  {{QStringLiteral("title"), titulo},
                                   {QStringLiteral("directory"), QDir(pasta).filePath(nomeSugerido)},
                                   {QStringLiteral("filter"), filtro}},
                                  &ok);
  // ok starts false, so a call that never sets it counts as no answer, and a blank path counts as
  // a cancel.
  QString caminho = ok ? r.toString().trimmed() : QString();
  if (caminho.isEmpty()) return std::nullopt;
  // suffix() is what follows the last dot, compared without case. With extensao "pdf", given
  // without its dot, "nota.PDF" stays as it is and "nota.v2" becomes "nota.v2.pdf".
  if (!extensao.isEmpty() && QFileInfo(caminho).suffix().compare(extensao, Qt::CaseInsensitive) != 0)
    caminho += QLatin1Char('.') + extensao;
  return caminho;
}

std::optional<QString> SeletorArquivos::escolherArquivo(const QString& titulo, const QString& filtro) {
  HostBridge* host = g_host.load();
  if (!host) {
    Log::warn(QStringLiteral("[Arquivos] Sem seletor de arquivos do programa: nenhum arquivo escolhido."));
    return std::nullopt;
  }
  QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (pasta.isEmpty()) pasta = QDir::homePath();
  bool ok = false;
  const QVariant r = host->invoke(
      QString::fromLatin1(HostChannels::kFileSelector), QStringLiteral("openFile"),
      {{QStringLiteral("title"), titulo}, {QStringLiteral("directory"), pasta}, {QStringLiteral("filter"), filtro}},
      &ok);
  const QString caminho = ok ? r.toString().trimmed() : QString();
  if (caminho.isEmpty()) return std::nullopt;
  return caminho;
}

std::optional<QString> SeletorArquivos::escolherPasta(const QString& titulo, const QString& inicial) {
  HostBridge* host = g_host.load();
  if (!host) {
    Log::warn(QStringLiteral("[Arquivos] Sem seletor de arquivos do programa: nenhuma pasta escolhida."));
    return std::nullopt;
  }
  // The start folder falls back in steps: inicial, then the documents folder, then the home
  // folder.
  QString pasta = inicial.trimmed();
  if (pasta.isEmpty()) pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (pasta.isEmpty()) pasta = QDir::homePath();
  bool ok = false;
  const QVariant r = host->invoke(QString::fromLatin1(HostChannels::kFileSelector), QStringLiteral("directory"),
                                  {{QStringLiteral("title"), titulo}, {QStringLiteral("directory"), pasta}}, &ok);
  const QString caminho = ok ? r.toString().trimmed() : QString();
  if (caminho.isEmpty()) return std::nullopt;
  return caminho;
}

bool SeletorArquivos::temHost() { return g_host.load() != nullptr; }

bool SeletorArquivos::abrirArquivo(const QString& caminho) {
  // the shell's open runs on the UI thread; a worker hands it over
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
    // The path is captured by copy because the lambda runs after this call has returned. On the UI
    // thread the test above fails, so the second call goes on to open the file; its result is
    // dropped, which is why true here only means handed over.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [caminho] { abrirArquivo(caminho); }, Qt::QueuedConnection);
    return true;
  }
  std::function<void(const QString&)> a;
  {
    std::lock_guard lock(mutexAbridor());
    // Copied under the lock and called after its release, so that a callback may itself call
    // definirAbridor() without a deadlock and a slow one does not hold up other threads.
    a = abridor();
  }
  try {
    // The callback comes first, then the record file, then the desktop. It returns nothing, so any
    // call that does not throw counts as opened.
    if (a) {
      a(caminho);
      return true;
    }
    if (const QString registro = qEnvironmentVariable("BALCORA_ABRIDOR_REGISTRO"); !registro.isEmpty()) {
      QFile f(registro);
      if (!f.open(QIODevice::Append | QIODevice::Text)) return false;
      f.write(caminho.toUtf8() + '\n');
      return true;
    }
    // fromLocalFile() keeps special characters as part of the path; parsed as an address, "nota
    // #2.pdf" would lose everything from the # on to a fragment.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(caminho))) return true;
    Log::warn(QStringLiteral("Erro ao abrir arquivo: o sistema não abriu ") + caminho);
  } catch (const std::exception& e) {
    // A call queued by a worker runs straight from Qt's event loop, which exceptions must not pass
    // through.
    Log::warn(QStringLiteral("Erro ao abrir arquivo: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

void SeletorArquivos::definirAbridor(std::function<void(const QString&)> a) {
  std::lock_guard lock(mutexAbridor());
  abridor() = std::move(a);
}

bool SeletorArquivos::abrirEndereco(const QString& endereco) {
  // Strict mode rejects a malformed address instead of repairing it. QUrl lowercases the scheme,
  // so "HTTPS" passes the test below, while "file" or a missing scheme does not.
  const QUrl url(endereco.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) return false;
  std::function<bool(const QString&)> a;
  {
    std::lock_guard lock(mutexAbridor());
    a = abridorEndereco();
  }
  try {
    // The callback gets plain ASCII, with "ã" as "%C3%A3", and its own answer is passed on.
    if (a) return a(url.toString(QUrl::FullyEncoded));
    return QDesktopServices::openUrl(url);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("Erro ao abrir endereço: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

// A call that has already copied the previous callback still finishes with it.
void SeletorArquivos::definirAbridorEndereco(std::function<bool(const QString&)> a) {
  std::lock_guard lock(mutexAbridor());
  abridorEndereco() = std::move(a);
}
