#pragma once

// Two terminals at once on the program's own database (banco_do_programa.h): the same operation
// on two threads, each with a database object of its own on the same database, released at the
// same moment.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sqlite/sqlite_database.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"

// Another database object on the database bancoDoPrograma opened (the same file, or the same
// server database of this process).
inline std::shared_ptr<Database> outroTerminal(DatabaseType tipo, const QString& arquivoSqlite) {
  if (tipo == DatabaseType::sqlite) return SqliteDatabase::open(arquivoSqlite);
  const DatabaseConfiguration c = ScratchDatabases::migrated(tipo);
  return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
}

// The rights a fixture's user holds at every terminal: each terminal's thread opens them as the act its
// screen would, since an act belongs to the thread that opened it. Empty: no act is opened.
inline QStringList& atosDosTerminais() {
  static QStringList atos;
  return atos;
}

// A fixture's act for its own thread and for the terminals it releases, closed with the fixture.
class AtoDosTerminais {
 public:
  explicit AtoDosTerminais(const QStringList& codigos) : ato_(EscopoDeOperacao::concedido(codigos)) {
    atosDosTerminais() = codigos;
  }
  ~AtoDosTerminais() { atosDosTerminais().clear(); }
  AtoDosTerminais(const AtoDosTerminais&) = delete;
  AtoDosTerminais& operator=(const AtoDosTerminais&) = delete;

 private:
  EscopoDeOperacao ato_;
};

// Runs trabalho(database, terminal 0 or 1) on both at once and returns when both are done.
// `trabalho` catches what it expects; anything else ends the test program.
inline void emDoisTerminais(const std::shared_ptr<Database>& a, const std::shared_ptr<Database>& b,
                            const std::function<void(const std::shared_ptr<Database>&, int)>& trabalho) {
  std::atomic<int> prontos{0};
  const QStringList atos = atosDosTerminais();
  // a test that holds its own operation (its SQL is the subject) holds it at every terminal
  const bool doTeste = EscopoDeOperacao::sistemaAberto();
  auto corpo = [&](const std::shared_ptr<Database>& db, int terminal) {
    std::optional<EscopoDeOperacao> ato;
    if (!atos.isEmpty()) ato.emplace(EscopoDeOperacao::concedido(atos));
    std::optional<EscopoDeOperacao> preparo;
    if (doTeste) preparo.emplace(preparoDoTeste());
    ++prontos;
    while (prontos.load() < 2) std::this_thread::yield();
    trabalho(db, terminal);
  };
  std::thread t1(corpo, a, 0);
  std::thread t2(corpo, b, 1);
  t1.join();
  t2.join();
}

// The same with as many terminals as databases given, all released at the same moment.
inline void emVariosTerminais(const std::vector<std::shared_ptr<Database>>& bancos,
                              const std::function<void(const std::shared_ptr<Database>&, int)>& trabalho) {
  std::atomic<int> prontos{0};
  const int total = static_cast<int>(bancos.size());
  std::vector<std::thread> threads;
  const QStringList atos = atosDosTerminais();
  const bool doTeste = EscopoDeOperacao::sistemaAberto();
  for (int i = 0; i < total; ++i)
    threads.emplace_back([&, i] {
      std::optional<EscopoDeOperacao> ato;
      if (!atos.isEmpty()) ato.emplace(EscopoDeOperacao::concedido(atos));
      std::optional<EscopoDeOperacao> preparo;
      if (doTeste) preparo.emplace(preparoDoTeste());
      ++prontos;
      while (prontos.load() < total) std::this_thread::yield();
      trabalho(bancos[static_cast<size_t>(i)], i);
    });
  for (std::thread& t : threads) t.join();
}
