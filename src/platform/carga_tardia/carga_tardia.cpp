/*
 * Opens a shared library at its first use and fills a table with the addresses of its functions.
 * resolver and dado both pass through the same once-flag, so whichever comes first does the
 * opening and concurrent callers wait for it. Failures are kept by library name for falha and
 * comFalha to report.
 */
#include "platform/carga_tardia/carga_tardia.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/utils/log.h"
#include "platform/carga_tardia/carga_tardia_interna.h"

#if defined(__linux__) && defined(__x86_64__)
#include <dlfcn.h>
#endif

namespace CargaTardia {
namespace {

std::mutex& mutexFalhas() {
  static std::mutex m;
  return m;
}

// Shared by all libraries; hold mutexFalhas() while using the reference.
QHash<QString, QString>& falhas() {
  static QHash<QString, QString> f;
  return f;
}

#if defined(__linux__) && defined(__x86_64__)

void abrir(Biblioteca& b) {
  const QString soname = QString::fromUtf8(b.soname);
  void* handle = dlopen(b.soname, RTLD_NOW | RTLD_LOCAL);
  b.handle = handle;
  QString motivo;
  if (!handle) {
    const char* e = dlerror();
    motivo =
        QStringLiteral("a biblioteca %1 (%2) não pôde ser carregada: %3")
            .arg(soname, QString::fromUtf8(b.uso), e ? QString::fromLocal8Bit(e) : QStringLiteral("dlopen falhou"));
  }
  QStringList ausentes;
  for (unsigned long i = 0; i < b.quantidade; ++i) {
    void* alvo = handle ? dlsym(handle, b.simbolos[i]) : nullptr;
    if (!alvo) {
      if (handle) ausentes << QString::fromLatin1(b.simbolos[i]);
      // A missing function gets its stub from b.falhas, so the other functions of the same library
      // remain usable.
      alvo = b.falhas[i];
    }
    // Pairs with the acquire load in resolver.
    __atomic_store_n(&b.tabela[i], alvo, __ATOMIC_RELEASE);
  }
  if (handle && !ausentes.isEmpty())
    motivo = QStringLiteral("a biblioteca %1 (%2) não tem as funções %3")
                 .arg(soname, QString::fromUtf8(b.uso), ausentes.join(QStringLiteral(", ")));
  if (motivo.isEmpty()) return;
  // the error texts the stubs hand back point here: written before any slot leads to them
  const QByteArray utf8 = motivo.toUtf8();
  // Cut to the buffer, keeping one byte for the terminator; the log and falha() get the full text.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(utf8.size()), kTamanhoMensagem - 1);
  std::memcpy(b.mensagem, utf8.constData(), n);
  b.mensagem[n] = '\0';
  {
    std::lock_guard lock(mutexFalhas());
    falhas().insert(QString::fromUtf8(b.nome), motivo);
  }
  Log::error(QStringLiteral("[CargaTardia] Falha ao abrir no primeiro uso: ") + motivo +
             QStringLiteral(". O que depende dela fica indisponível."));
}

#else

void abrir(Biblioteca&) {}

#endif

}  // namespace

void* resolver(Biblioteca& b, unsigned long indice) {
  // indice must be below b.quantidade, as it is not checked.
  std::call_once(b.aberta, [&b] { abrir(b); });
  return __atomic_load_n(&b.tabela[indice], __ATOMIC_ACQUIRE);
}

void* dado(Biblioteca& b, const char* simbolo) {
  std::call_once(b.aberta, [&b] { abrir(b); });
#if defined(__linux__) && defined(__x86_64__)
  return b.handle ? dlsym(b.handle, simbolo) : nullptr;
#else
  (void)simbolo;
  return nullptr;
#endif
}

QString falha(const char* nome) {
  std::lock_guard lock(mutexFalhas());
  // Empty when nothing failed, but also when the library has not been used yet.
  return falhas().value(QString::fromUtf8(nome));
}

QString comFalha(const char* nome, const QString& texto) {
  const QString motivo = falha(nome);
  return motivo.isEmpty() ? texto : texto + QStringLiteral(" (") + motivo + QLatin1Char(')');
}

}  // namespace CargaTardia
