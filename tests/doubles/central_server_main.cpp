// The central server's stand-in as a program of its own: the login, session and
// synchronisation routes on 127.0.0.1, with the synchronisation's state in the SQLite file
// named on the command line. Prints "PORTA <n>" once it listens.
//   central_server_local --db <file> [--porta <n>]
#include <httplib.h>

#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

#include "doubles/central_server_fiscal_tabelas.h"
#include "doubles/central_server_login_routes.h"
#include "doubles/central_server_sessions.h"
#include "doubles/central_server_sync.h"

int main(int argc, char** argv) {
  QString arquivo;
  int porta = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--db") == 0) arquivo = QString::fromLocal8Bit(argv[i + 1]);
    if (std::strcmp(argv[i], "--porta") == 0) porta = std::atoi(argv[i + 1]);
  }
  if (arquivo.isEmpty()) {
    std::fprintf(stderr, "uso: central_server_local --db <arquivo> [--porta <n>]\n");
    return 2;
  }
  try {
    httplib::Server server;
    CentralServerLoginRoutes login;
    login.mount(server);
    CentralServerSessions sessoes;
    sessoes.mount(server);
    CentralServerSync sync(arquivo);
    sync.mount(server);
    CentralServerFiscalTabelas tabelasFiscais;
    tabelasFiscais.mount(server);
    if (porta > 0) {
      if (!server.bind_to_port("127.0.0.1", porta)) porta = -1;
    } else {
      porta = server.bind_to_any_port("127.0.0.1");
    }
    if (porta <= 0) {
      std::fprintf(stderr, "não foi possível escutar em 127.0.0.1\n");
      return 1;
    }
    std::printf("PORTA %d\n", porta);
    std::fflush(stdout);
    server.listen_after_bind();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
