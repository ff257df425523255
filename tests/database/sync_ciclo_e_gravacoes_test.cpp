// The adaptive cycle on its worker thread while the window thread saves a customer, a supplier
// and a money account every 20 ms, for a minute, against the central server's stand-in: a save
// holds the database and then asks the sync registry (the version step), the cycle's counting
// asks both the other way round, so a lock of ours held across a query froze the two for good.
// No save may wait more than a few seconds, and the cycles must have run meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/cliente_model.h"
#include "models/fornecedor_model.h"
#include "models/local_conta_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/local_conta_repository.h"
#include "terminais_na_central.h"

namespace {

// Ends the program if a save does not return in time: a frozen thread never would, and the
// test would otherwise wait for ever instead of failing.
class Vigia {
 public:
  explicit Vigia(std::chrono::seconds limite) : limite_(limite), fio_([this] { vigiar(); }) {}
  ~Vigia() {
    {
      std::lock_guard lock(m_);
      fim_ = true;
    }
    cv_.notify_all();
    fio_.join();
  }
  void comecou() {
    std::lock_guard lock(m_);
    desde_ = std::chrono::steady_clock::now();
    ativo_ = true;
  }
  void terminou() {
    std::lock_guard lock(m_);
    ativo_ = false;
  }

 private:
  void vigiar() {
    std::unique_lock lock(m_);
    while (!fim_) {
      cv_.wait_for(lock, std::chrono::milliseconds(200));
      if (ativo_ && std::chrono::steady_clock::now() - desde_ > limite_) {
        std::fprintf(stderr, "uma gravação esperou mais de %lld s: a janela travou\n",
                     static_cast<long long>(limite_.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }
  std::chrono::seconds limite_;
  std::mutex m_;
  std::condition_variable cv_;
  bool fim_ = false;
  bool ativo_ = false;
  std::chrono::steady_clock::time_point desde_;
  std::thread fio_;
};

TEST(SyncCicloEGravacoesTest, SavesOnTheWindowThreadNeverWaitForTheCycle) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
  ProtecaoSegredos::setPassphrase("frase-de-teste-do-ciclo");
  CentralServerProcesso servidor(dir.filePath("central.db"));
  servidor.iniciar();
  SyncCircuitBreaker breaker{Clock::system()};
  TerminalNaCentral a;
  a.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir, "a", servidor.baseUrl());
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a, "a", breaker));

  const QString clienteId = UuidUtil::v7();
  const QString fornecedorId = UuidUtil::v7();
  const QString contaId = UuidUtil::v7();
  {
    const auto preparo = preparoDoTeste();
    ClienteModel c;
    c.definirIdentidade(clienteId, {});
    c.nome = QStringLiteral("Maria das Dores");
    c.telefone = QStringLiteral("1133334444");
    ClienteRepository(a.db, *a.fila).insert(c);
    FornecedorRepository(a.db, *a.fila).insert(FornecedorModel("Atacado Bom Preço Ltda", fornecedorId, fornecedorId));
    LocalContaModel m;
    m.id = contaId;
    m.nome = QStringLiteral("Banco da loja");
    m.tipo = QStringLiteral("CONTA_CORRENTE");
    LocalContaRepository(a.db, *a.fila).insert(m);
  }

  // the program's start of the sync: its context, then the adaptive timer chaining each cycle
  a.sync->inicializar();
  qint64 maiorEsperaMs = 0;
  int gravacoes = 0;
  {
    Vigia vigia(std::chrono::seconds(20));
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 60000) {
      const QString sufixo = QString::number(gravacoes);
      QElapsedTimer uma;
      vigia.comecou();
      uma.start();
      // each save inside the act its register's screen opens
      switch (gravacoes % 3) {
        case 0: {
          const auto ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")},
                                                       QStringLiteral("cadastrar e alterar clientes"));
          ClienteModel c = *ClienteRepository(a.db, *a.fila).getClienteById(clienteId);
          c.telefone = QStringLiteral("11%1").arg(33330000 + gravacoes);
          ASSERT_EQ(ClienteRepository(a.db, *a.fila).update(c), 1);
          break;
        }
        case 1: {
          const auto ato = EscopoDeOperacao::concedido({QStringLiteral("SUPPLIER_MANAGE")},
                                                       QStringLiteral("cadastrar e alterar fornecedores"));
          FornecedorModel f = *FornecedorRepository(a.db, *a.fila).getFornecedorById(fornecedorId);
          f.nomeFantasia = QStringLiteral("Bom Preço ") + sufixo;
          ASSERT_EQ(FornecedorRepository(a.db, *a.fila).update(f), 1);
          break;
        }
        default: {
          const auto ato = EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_EDIT_MANUAL")},
                                                       QStringLiteral("alterar contas e bancos"));
          const DbRows r = a.db->rawQuery("SELECT * FROM locais_conta WHERE id = ?", {contaId});
          ASSERT_EQ(r.size(), 1);
          LocalContaModel m = LocalContaModel::fromMap(r.first());
          m.descricao = QStringLiteral("Conta ") + sufixo;
          ASSERT_EQ(LocalContaRepository(a.db, *a.fila).update(m), 1);
        }
      }
      maiorEsperaMs = std::max(maiorEsperaMs, uma.elapsed());
      vigia.terminou();
      ++gravacoes;
      // the window's event loop: the adaptive timer starts each cycle on the worker from here
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  a.sync->cancelarTimers();
  a.sync->aguardarCiclo();

  EXPECT_LT(maiorEsperaMs, 5000) << "uma gravação esperou " << maiorEsperaMs << " ms";
  // the cycles ran meanwhile, or nothing was tested: each one sent the saves made before it
  const qint64 enviadas = a.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status = 'SYNCED'").value_or(0);
  EXPECT_GE(a.sync->logs().filter(QStringLiteral("Sistema sincronizado com o servidor central")).size(), 3)
      << a.sync->logs().join('\n').toStdString();
  EXPECT_GT(enviadas, 0);
  EXPECT_GT(gravacoes, 100);  // saves kept coming while the cycles ran, on a slow machine too
  fecharTerminaisNaCentral({&a});
  DatabaseHelper::instance().close();
}

}  // namespace
