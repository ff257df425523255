/*
 * Asks Qt for the computer's identity on each call, keeping nothing but an optional test host
 * name, which a mutex guards so that threads may read it while it is changed.
 */
#include "platform/computador_local.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

#include <mutex>

namespace ComputadorLocal {

namespace {
std::mutex g_nomeMutex;
std::optional<QString> g_nomeTeste;
}  // namespace

QString nomeHost() {
  {
    std::lock_guard lock(g_nomeMutex);
    if (g_nomeTeste) return *g_nomeTeste;
  }
  return QHostInfo::localHostName();
}

void definirNomeHostParaTestes(std::optional<QString> nome) {
  std::lock_guard lock(g_nomeMutex);
  g_nomeTeste = std::move(nome);
}

QString sistemaOperacional() {
  const QString tipo = QSysInfo::productType().toLower();
  const QString versao = QSysInfo::productVersion();
  // Without a usable version the kind stands alone, with no trailing blank.
  if (versao.isEmpty() || versao == QLatin1String("unknown")) return tipo;
  return tipo + QLatin1Char(' ') + versao;
}

QString enderecoIpLocal() {
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry& e : iface.addressEntries()) {
      const QHostAddress a = e.ip();
      // Either address family passes, so the result may be an IPv6 text.
      if (a.isNull() || a.isLoopback() || a.isLinkLocal()) continue;
      return a.toString();
    }
  }
  return QStringLiteral("127.0.0.1");
}

}  // namespace ComputadorLocal
