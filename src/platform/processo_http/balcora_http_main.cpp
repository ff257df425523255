// balcora-http: performs one HttpFetch request read from standard input and writes its result to
// standard output (platform/http_fetch_canal.h), so that libcurl and the TLS libraries it brings
// live only in this short-lived process (HttpFetch::sendApart).
#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

#include "platform/http_fetch.h"
#include "platform/http_fetch_canal.h"

int main() {
#ifdef Q_OS_WIN
  // the bytes as they are: no line ends translated
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  QFile entrada;
  if (!entrada.open(stdin, QIODevice::ReadOnly)) return 2;
  const std::optional<HttpFetch::Request> pedido = HttpFetch::Canal::lerPedido(entrada.readAll());
  if (!pedido) {
    std::fputs("balcora-http: pedido ilegível\n", stderr);
    return 2;
  }
  const QByteArray resultado = HttpFetch::Canal::gravarResultado(HttpFetch::send(*pedido));
  QFile saida;
  if (!saida.open(stdout, QIODevice::WriteOnly) || saida.write(resultado) != resultado.size() || !saida.flush())
    return 3;
  return 0;
}
