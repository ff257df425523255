// A card machine's charge whose answer never came, for every machine provider the program registers and on
// every engine: one the provider never received (the connection refused) is read by its key, left to a person
// once it can no longer be on its way, ended by "Cancelar cobrança" from two terminals at once with one write,
// and only then the sale is charged anew; one the provider made whose answer was lost is found by its key and
// never charged again.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "scratch_databases.h"
#include "services/payments/infinite_pay_payment_service.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminal_de_pagamento.h"

namespace {

using S = PaymentTransactionStatus;
using Pedido = ProvedorPagamentoStandIn::Pedido;
using Resposta = ProvedorPagamentoStandIn::Resposta;

// The integrations and machines SetUp saves and the charges the test makes all name this one
// company.
const QString kEmpresa = QStringLiteral("emp-maq");

// Builds a scripted answer. A demoraMs above the 1500 ms a Terminal waits turns an answer the
// provider did give into one the client has lost; 0 adds no delay.
Resposta comoJson(int status, const QByteArray& corpo, int demoraMs = 0) {
  return {status, corpo, "application/json; charset=utf-8", demoraMs};
}

// One machine provider's cloud as this test scripts it.
struct Nuvem {
  // Must be an id SetUp has saved, because maquina() dereferences the lookup without testing it.
  QString maquina;
  QString criacao;  // where a charge is posted
  QString urlChave;
  QString sufixo;  // after the host in the base URL setting
  // the provider holding nothing of `chave`; a new charge is taken and left on the machine
  std::function<void(ProvedorPagamentoStandIn&, const QString& chave)> semNada;
  // the provider that made the charge posted (its answer held past the client's limit) and was paid
  std::function<void(ProvedorPagamentoStandIn&)> pagaSemResposta;
};

// Gives the script for a provider, or nullopt when it has no machine cloud. A provider type added
// without a case here also ends at nullopt, and the test then fails by name, since it accepts
// nullopt from TEF and MANUAL alone.
std::optional<Nuvem> nuvemDe(PaymentProviderType p) {
  switch (p) {
    case PaymentProviderType::STONE:
    case PaymentProviderType::INFINITE_PAY: {
      // Both providers are read at the posting path plus the charge's key, so one script serves
      // them; machine, paths, URL setting and the word for a paid charge differ.
      const bool stone = p == PaymentProviderType::STONE;
      const QString base = stone ? QStringLiteral("/v1/pos/orders") : QStringLiteral("/cloud-pos/orders");
      return Nuvem{stone ? QStringLiteral("m-stone") : QStringLiteral("m-inf"),
                   base,
                   stone ? StonePaymentService::kChaveUrlProducao : InfinitePayPaymentService::kChaveUrlProducao,
                   stone ? QStringLiteral("/v1/") : QString(),
                   [base](ProvedorPagamentoStandIn& s, const QString& chave) {
                     // The test's key must be tried before the general GET below, whose prefix it
                     // also matches. With key k1, reading k1 gives 404 while reading k2 gives an
                     // approved charge. base and chave are captured by value because the answers
                     // are served after semNada has returned.
                     s.responderCom([base, chave](const Pedido& q) -> std::optional<Resposta> {
                       if (q.path.startsWith(base + QLatin1Char('/') + chave))
                         return comoJson(404, R"({"message":"order not found"})");
                       if (q.method == "POST" && q.path == base) return comoJson(201, R"({"status":"PROCESSING"})");
                       // Any other key reads as approved for the amount charged. The id is cut
                       // from the path: base /cloud-pos/orders has 17 characters, so mid(18) of
                       // /cloud-pos/orders/abc leaves abc.
                       if (q.method == "GET" && q.path.startsWith(base + QLatin1Char('/')))
                         return comoJson(
                             200, QStringLiteral(R"({"status":"APPROVED","id":"%1","order_id":"%1","amount":8000})")
                                      .arg(q.path.mid(base.size() + 1))
                                      .toUtf8());
                       return std::nullopt;
                     });
                   },
                   [base, stone](ProvedorPagamentoStandIn& s) {
                     // The POST writes the key and a later GET reads it. Shared ownership keeps
                     // the string alive after pagaSemResposta returns, and copies of the lambda
                     // still see the same key.
                     auto chave = std::make_shared<QString>();
                     s.responderCom([base, stone, chave](const Pedido& q) -> std::optional<Resposta> {
                       // The key is kept before the delayed answer goes out. At 4000 ms against
                       // the client's 1500 ms, the terminal gives up on a charge the provider
                       // already holds.
                       if (q.method == "POST" && q.path == base) {
                         *chave = QString::fromUtf8(q.header("x-idempotency-key"));
                         return comoJson(201, R"({"status":"PROCESSING"})", 4000);
                       }
                       // Without the isEmpty test, a GET on the bare path with its trailing slash
                       // would match an empty key and report a payment before any charge was
                       // posted. The comparison is exact, so another key finds nothing here.
                       if (q.method == "GET" && !chave->isEmpty() && q.path == base + QLatin1Char('/') + *chave)
                         return comoJson(200, stone ? R"({"status":"PAID","amount":8000,"nsu":"321"})"
                                                    : R"({"status":"APPROVED","amount":8000,"nsu":"654"})");
                       return std::nullopt;
                     });
                   }};
    }
    case PaymentProviderType::MERCADO_PAGO:
      // Here a charge is looked for in a list of orders and recognised by its external_reference,
      // not read at an address holding its key. That is why semNada can ignore the key it is
      // given.
      return Nuvem{
          QStringLiteral("m-mp"),
          QStringLiteral("/v1/orders"),
          MercadoPagoPaymentService::kChaveUrl,
          QString(),
          [](ProvedorPagamentoStandIn& s, const QString&) {
            // The foreign order is processed and has the same value as the test's charge, 80.00
            // for 8000 cents. Taking it by amount or status would wrongly settle the sale; the
            // reference is what tells them apart.
            s.responderCom([](const Pedido& q) -> std::optional<Resposta> {
              // the window lists another till's order only
              if (q.method == "GET" && q.path.startsWith(QStringLiteral("/v1/orders?")))
                return comoJson(200, R"({"data":[{"id":"ORD01ALHEIA","type":"point","external_reference":)"
                                     R"("VENDA_outra","status":"processed","transactions":{"payments":[{"id":)"
                                     R"("PAY01ALHEIA","amount":"80.00","status":"processed"}]}}]})");
              if (q.method == "POST" && q.path == QStringLiteral("/v1/orders"))
                return comoJson(201, R"({"id":"ORD03NOVA","status":"at_terminal","transactions":{)"
                                     R"("payments":[{"id":"PAY03NOVA","amount":"80.00","status":"created"}]}})");
              return std::nullopt;
            });
          },
          [](ProvedorPagamentoStandIn& s) {
            // Holds the reference read from the posted body, so that the list can later show the
            // order as this very sale's.
            auto referencia = std::make_shared<QString>();
            s.responderCom([referencia](const Pedido& q) -> std::optional<Resposta> {
              // As with the other providers, the reference is stored first and the answer then
              // held for 4000 ms, past the client's limit.
              if (q.method == "POST" && q.path == QStringLiteral("/v1/orders")) {
                *referencia =
                    QJsonDocument::fromJson(q.body).object().value(QStringLiteral("external_reference")).toString();
                return comoJson(201, R"({"id":"ORD01FEITA","status":"at_terminal"})", 4000);
              }
              // The order is dated by the real clock, so once the test has advanced relogio_ it
              // looks about five minutes old. Both values go into one arg call, which keeps a
              // percent sign inside the reference from being taken for a placeholder.
              if (q.method == "GET" && q.path.startsWith(QStringLiteral("/v1/orders?")))
                return comoJson(
                    200, QStringLiteral(R"({"data":[{"id":"ORD01FEITA","type":"point","external_reference":"%1",)"
                                        R"("status":"processed","created_date":"%2","transactions":{"payments":[)"
                                        R"({"id":"PAY01FEITA","amount":"80.00","status":"processed"}]}}]})")
                             .arg(*referencia, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                             .toUtf8());
              return std::nullopt;
            });
          }};
    case PaymentProviderType::TEF:
    case PaymentProviderType::MANUAL:
      break;
  }
  return std::nullopt;
}

// One terminal of this test: its machine charges answer within 1,5 s, its tracking left alone.
struct Terminal : TerminalDePagamento {
  // Both terminals of the test get the same name here; what sets them apart is the Database each
  // one receives.
  Terminal(const std::shared_ptr<Database>& db, Clock* relogio)
      : TerminalDePagamento(db, relogio, QStringLiteral("device-maq"), 1500, 60000) {}
};

// nome becomes part of the GoogleTest name, so it may hold only letters, digits and underscores
// and must differ between engines.
struct Motor {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument-dependent lookup and prints the engine's name in failures
// instead of the struct's bytes.
void PrintTo(const Motor& m, std::ostream* os) { *os << m.nome; }

class MaquinaSemCobrancaTest : public ::testing::TestWithParam<Motor> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Done before the steps below can open QSettings, since objects created earlier keep the path
    // they had.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    // The passphrase belongs to the whole process, so the one in force is kept for TearDown before
    // the test's own replaces it.
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-maquina"));
    // Just one of arquivo_ and servidor_ is filled, and that choice tells abrirBancoDoTerminal and
    // TearDown which kind of database is in use.
    if (GetParam().tipo == DatabaseType::sqlite) {
      arquivo_ = dir_.filePath(QStringLiteral("pdv.db"));
      BancoModelo::usarCopia(arquivo_);
      DatabaseHelper::instance().close();
    } else {
      servidor_ = dir_.filePath(QStringLiteral("servidor.ini"));
      // The path has to be switched before save, or the scratch database's configuration would be
      // written over the settings normally used.
      DatabaseConfigurationStore::setSettingsPathForTests(servidor_);
      DatabaseConfigurationStore::save(ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("maq_sem")));
    }
    // Opened twice on purpose: the terminals then meet in the stored data, as two tills do, and
    // not in a shared connection object.
    db_ = abrirBancoDoTerminal(arquivo_, servidor_);
    db2_ = abrirBancoDoTerminal(arquivo_, servidor_);
    ASSERT_TRUE(db_ && db2_);
    provedor_.start();
    PagamentoLoggerService::instance().configurar(db_, &relogio_, dir_.filePath("logs"));
    // Kept in a named variable so that it lasts until SetUp ends, across all the saves below.
    const auto preparo = preparoDoTeste();
    OutboxDeTeste fila;
    PagamentoIntegracaoModel stone(kEmpresa, PaymentProviderType::STONE);
    stone.ativo = true;
    stone.stoneApiKey = QStringLiteral("sk_teste");
    PagamentoIntegracaoModel inf(kEmpresa, PaymentProviderType::INFINITE_PAY);
    inf.ativo = true;
    inf.infinitePayApiKey = QStringLiteral("ip_teste");
    PagamentoIntegracaoModel mp(kEmpresa, PaymentProviderType::MERCADO_PAGO);
    mp.ativo = true;
    mp.mpPointAtivo = true;
    mp.mpAccessToken = QStringLiteral("APP_USR-teste");
    for (const auto& i : {stone, inf, mp}) PagamentoIntegracaoRepository(db_, &fila).save(i);
    // These ids are the ones nuvemDe puts in Nuvem::maquina; change them together.
    const struct {
      PaymentProviderType p;
      const char* id;
      const char* externo;
    } maquinas[] = {{PaymentProviderType::STONE, "m-stone", "S-1"},
                    {PaymentProviderType::INFINITE_PAY, "m-inf", "I-1"},
                    {PaymentProviderType::MERCADO_PAGO, "m-mp", "PAX_A910__SMARTPOS1"}};
    for (const auto& m : maquinas) {
      PagamentoTerminalModel t(kEmpresa, m.p, QString::fromLatin1(m.externo), QStringLiteral("Balcão"));
      t.id = QString::fromLatin1(m.id);
      t.statusConexao = QStringLiteral("ONLINE");
      PagamentoTerminalRepository(db_, &fila).save(t);
    }
  }
  void TearDown() override {
    // Waits first, because pool tasks may still be using the provider, the logger or the databases
    // released below.
    QThreadPool::globalInstance()->waitForDone();
    provedor_.stop();
    // The logger is a singleton holding db_ and the address of relogio_, so it must let go of both
    // before the fixture dies.
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    // Walks over pointers so that the members themselves are reset. Either may be null when SetUp
    // stopped early.
    for (auto* d : {&db_, &db2_}) {
      if (*d) (*d)->close();
      d->reset();
    }
    if (!servidor_.isEmpty()) DatabaseConfigurationStore::setSettingsPathForTests({});
    ProtecaoSegredos::setPassphrase(fraseAntes_);
  }
  // Writes the address into the shared database, so one call moves both terminals. For Stone the
  // base gets /v1/ appended; the others use it as it is.
  void apontar(const Nuvem& n, const QString& base) {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set(n.urlChave, base + n.sufixo);
  }
  PagamentoTerminalModel maquina(const Nuvem& n) {
    OutboxDeTeste fila;
    return *PagamentoTerminalRepository(db_, &fila).getById(n.maquina);
  }
  // Gives -1 when the query yields no value, so that a failed read cannot pass for a count of 0 or
  // 1.
  int eventos(const QString& id, const char* tipo) {
    return static_cast<int>(
        db_->firstIntValue(
               QStringLiteral("SELECT COUNT(*) FROM payment_events WHERE transaction_id = ? AND event_type = ?"),
               {id, QString::fromLatin1(tipo)})
            .value_or(-1));
  }

  // Declared first and therefore destroyed last, after the members that work with files inside it.
  QTemporaryDir dir_;
  QString arquivo_, servidor_, fraseAntes_;
  std::shared_ptr<Database> db_, db2_;
  ManualClock relogio_{QDateTime::currentDateTimeUtc()};
  ProvedorPagamentoStandIn provedor_;
};

TEST_P(MaquinaSemCobrancaTest, ANeverReceivedChargeIsEndedOnceByItsDoorAndALostAnswerIsNeverChargedAgain) {
  QString fechado;
  {
    // Listening gets a free port from the system, and leaving the block closes it again. A
    // connection to that port is then refused at once, not left to time out.
    QTcpServer s;
    ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
    fechado = QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort());
  }
  // vendas runs on across providers, so sale ids do not repeat: the first provider uses
  // venda-recusada-1 and venda-perdida-2, the next starts at venda-recusada-3.
  int vendas = 0, provedores = 0;
  for (const PaymentProviderType p : PaymentProviderTypeTexto::todos()) {
    const auto nuvem = nuvemDe(p);
    if (!nuvem) {
      // TEF's file exchange is read by its request's id; a provider with no electronic road charges nothing
      EXPECT_TRUE(p == PaymentProviderType::TEF || p == PaymentProviderType::MANUAL)
          << PaymentProviderTypeTexto::nome(p).toStdString() << ": a machine provider with no case here";
      continue;
    }
    ++provedores;
    SCOPED_TRACE(PaymentProviderTypeTexto::nome(p).toStdString());
    const PagamentoTerminalModel m = maquina(*nuvem);
    // Both share relogio_, so one advance ages the charge for the two terminals alike.
    Terminal a(db_, &relogio_), b(db2_, &relogio_);
    const auto cobrar = [&](Terminal& t, const QString& venda) {
      return t.hub->iniciarCobranca(8000, {}, QStringLiteral("CREDITO"), venda, m, kEmpresa);
    };

    // refused at the connection: in doubt, read by its key once the provider answers again
    {
      SCOPED_TRACE("conexão recusada");
      const QString venda = QStringLiteral("venda-recusada-%1").arg(++vendas);
      // Back to real time, since the provider handled before this one left the clock five minutes
      // ahead.
      relogio_.set(QDateTime::currentDateTimeUtc());
      apontar(*nuvem, fechado);
      const auto t = cobrar(a, venda);
      EXPECT_EQ(t.status, S::UNKNOWN);
      apontar(*nuvem, provedor_.baseUrl());
      // Can be scripted only now, because the key exists once the charge has been attempted.
      nuvem->semNada(provedor_, t.idempotencyKey);
      // The provider already answers that it has nothing, yet with no time gone by that answer is
      // not enough to settle the charge.
      EXPECT_EQ(b.hub->atualizarStatusTransacao(t).status, S::UNKNOWN) << "it may still be on its way";
      EXPECT_THROW(cobrar(b, venda), AppException);
      // The provider's answer is the same as before; only the 300000 ms added to the clock change
      // the outcome to a person's decision.
      relogio_.advanceMs(5 * 60 * 1000);
      EXPECT_EQ(b.hub->atualizarStatusTransacao(t).status, S::RECONCILIATION_REQUIRED);
      // Waiting for a person still blocks the sale: a new charge is refused until the old one is
      // ended.
      EXPECT_THROW(cobrar(b, venda), AppException);
      // "Cancelar cobrança" on both terminals at once: one write ends it
      const PagamentoTransacaoModel lida = *a.hub->transacoes().getById(t.id);
      // Marks where the log of requests stands, so the check further down looks only at what the
      // two cancellations send.
      const int pedidosAntes = static_cast<int>(provedor_.pedidos().size());
      std::atomic<int> prontos{0};
      std::atomic<bool> va{false};
      int cancelados = 0;
      std::mutex trava;
      // Both threads cancel from lida, the same copy read beforehand, so neither starts out
      // knowing of the other's write. They spin on va to start as close together as possible.
      const auto porta = [&](Terminal& x) {
        ++prontos;
        while (!va) std::this_thread::yield();
        bool ok = false;
        // Losing the race may show up as a refusal. It is caught here because an exception leaving
        // a std::thread would terminate the program.
        try {
          ok = x.hub->cancelarTransacao(lida, OrigemReversao::vendaEmCurso);
        } catch (const AppException&) {
        }
        std::lock_guard g(trava);
        cancelados += ok ? 1 : 0;
      };
      std::thread ta([&] { porta(a); }), tb([&] { porta(b); });
      while (prontos < 2) std::this_thread::yield();
      va = true;
      ta.join();
      tb.join();
      // Two successes are allowed: the second terminal may find the charge already ended and
      // report it so. That it was written once is proved by the single event below.
      EXPECT_GE(cancelados, 1);
      EXPECT_EQ(a.hub->transacoes().getById(t.id)->status, S::CANCELED);
      EXPECT_EQ(eventos(t.id, "COBRANCA_CANCELADA"), 1);
      // Ending a charge the provider does not hold must not post a cancellation to it.
      for (const auto& q : provedor_.pedidos().mid(pedidosAntes))
        EXPECT_FALSE(q.method == "POST" && q.path.contains(QStringLiteral("cancel"))) << q.path.toStdString();
      // then the sale is charged anew, once
      const int antes = static_cast<int>(provedor_.pedidos("POST", nuvem->criacao).size());
      // The new charge has a key of its own, so the 404 scripted for the old key does not touch
      // it.
      EXPECT_NE(cobrar(b, venda).id, t.id);
      EXPECT_EQ(provedor_.pedidos("POST", nuvem->criacao).size(), antes + 1);
    }

    // made at the provider, its answer lost: found by its key, paid, never charged again
    {
      SCOPED_TRACE("resposta perdida");
      const QString venda = QStringLiteral("venda-perdida-%1").arg(++vendas);
      relogio_.set(QDateTime::currentDateTimeUtc());
      // Scripted before the charge, since this time the provider has to be there to receive the
      // POST. Its address still stands from the block above.
      nuvem->pagaSemResposta(provedor_);
      const int antes = static_cast<int>(provedor_.pedidos("POST", nuvem->criacao).size());
      const auto t = cobrar(a, venda);
      EXPECT_EQ(provedor_.pedidos("POST", nuvem->criacao).size(), antes + 1);
      // The client may have recorded the time-out already or still show the charge as being sent;
      // both leave it unresolved.
      EXPECT_TRUE(t.status == S::UNKNOWN || t.status == S::SENDING)
          << PaymentTransactionStatusTexto::nome(t.status).toStdString();
      EXPECT_THROW(cobrar(b, venda), AppException);
      relogio_.advanceMs(5 * 60 * 1000);
      EXPECT_EQ(b.hub->atualizarStatusTransacao(t).status, S::APPROVED);
      EXPECT_EQ(a.hub->transacoes().getById(t.id)->status, S::APPROVED);
      // A paid charge is not ended by this road: the call reports false, and the money remains to
      // be tied to the sale.
      EXPECT_FALSE(a.hub->cancelarTransacao(*a.hub->transacoes().getById(t.id), OrigemReversao::vendaEmCurso));
      // Terminal b, which did not make the charge, must be offered it for the same sale.
      const auto achadas = b.acomp->aprovadasSemPagamentoParaVenda(venda);
      ASSERT_EQ(achadas.size(), 1);
      EXPECT_EQ(achadas.first().id, t.id);
      // Still one POST after the refused second charge, the status read and the attempted
      // cancellation.
      EXPECT_EQ(provedor_.pedidos("POST", nuvem->criacao).size(), antes + 1);
    }
    // Drops this provider's script so that it cannot answer the next one's requests.
    provedor_.responderCom({});
  }
  // Keeps the test from passing on an empty list of providers.
  EXPECT_GT(provedores, 0);
}

INSTANTIATE_TEST_SUITE_P(Motores, MaquinaSemCobrancaTest,
                         ::testing::Values(Motor{"sqlite", DatabaseType::sqlite},
                                           Motor{"postgresql", DatabaseType::postgresql},
                                           Motor{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<Motor>& i) { return i.param.nome; });

}  // namespace
