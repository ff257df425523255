// A refund whose process is killed (-9) while its request is at Stone, on every engine: the
// approval stays taken by that process (REFUNDING, named and timed) and the money is in doubt.
// The terminal's next start and another terminal after the claim's time, in either order, ask
// Stone first and finish it: refunded once, or left uncertain and listed, never told refunded
// while Stone is silent. Two processes coming together on the lapsed refund send one request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <memory>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "doubles/provedor_pagamento_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pagamento_transacao_repository.h"
#include "scratch_databases.h"
#include "services/payments/pagamento_acompanhamento_service.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/stone_payment_service.h"
#include "support/preparo_do_teste.h"
#include "support/processo_filho.h"
#include "support/qtry_gtest.h"
#include "support/test_env.h"
#include "terminal_de_pagamento.h"

namespace {

using S = PaymentTransactionStatus;

// the child's database: a SQLite file, or the ini file naming the server database
const char* const kArquivoEnv = "BALCORA_ESTORNO_QUEDA_ARQUIVO";
const char* const kServidorEnv = "BALCORA_ESTORNO_QUEDA_SERVIDOR";
const char* const kTransacaoEnv = "BALCORA_ESTORNO_QUEDA_TRANSACAO";
const char* const kTerminalEnv = "BALCORA_ESTORNO_QUEDA_TERMINAL";
const char* const kSinalEnv = "BALCORA_ESTORNO_QUEDA_SINAL";
const char* const kAdianteEnv = "BALCORA_ESTORNO_QUEDA_ADIANTE";  // seconds the child's clock is ahead
const char* const kMesaEnv = "BALCORA_ESTORNO_QUEDA_MESA";        // the closing of a table refunds its kept approval
const QString kFrase = QStringLiteral("frase-de-teste-estorno-queda");

// One terminal of this test: its requests wait as long as a shop's would.
struct Terminal : TerminalDePagamento {
  Terminal(const std::shared_ptr<Database>& db, Clock* relogio, const QString& dispositivo)
      : TerminalDePagamento(db, relogio, dispositivo, 30000) {}
};

// Run by the parent as a child process of this same program: one terminal refunding an entry of
// the payments to refund ("Estornar"), when the signal file appears if one is named.
TEST(EstornoQuedaFilho, EstornaOPagamentoDaLista) {
  const QString arquivo = qEnvironmentVariable(kArquivoEnv), servidor = qEnvironmentVariable(kServidorEnv);
  if (arquivo.isEmpty() && servidor.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda";
  ProtecaoSegredos::setPassphrase(kFrase);
  const std::shared_ptr<Database> db = abrirBancoDoTerminal(arquivo, servidor);
  ASSERT_TRUE(db);
  ManualClock relogio(QDateTime::currentDateTimeUtc().addSecs(qEnvironmentVariableIntValue(kAdianteEnv)));
  PagamentoLoggerService::instance().configurar(db, &relogio, {});
  {
    Terminal t(db, &relogio, qEnvironmentVariable(kTerminalEnv));
    std::puts("PRONTO");
    std::fflush(stdout);
    const QString sinal = qEnvironmentVariable(kSinalEnv);
    while (!sinal.isEmpty() && !QFile::exists(sinal)) QThread::usleep(200);
    try {
      const QString id = qEnvironmentVariable(kTransacaoEnv);
      // "Estornar e liberar a mesa" refunds the closing's kept approval as the sale being made
      const PagamentoTransacaoModel r =
          qEnvironmentVariableIsEmpty(kMesaEnv)
              ? t.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda"))
              : t.hub->estornarTransacao(*t.hub->transacoes().getById(id), OrigemReversao::vendaEmCurso);
      std::printf("RESULTADO %s\n", PaymentTransactionStatusTexto::nome(r.status).toUtf8().constData());
    } catch (const AppException& e) {
      std::printf("RECUSA %s\n", e.mensagem().toUtf8().constData());
    }
    std::fflush(stdout);
  }
  PagamentoLoggerService::instance().configurar({}, nullptr, {});
  db->close();
}

struct MotorQueda {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorQueda& m, std::ostream* os) { *os << m.nome; }

class EstornoQuedaTest : public ::testing::TestWithParam<MotorQueda> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    fraseAntes_ = ProtecaoSegredos::passphrase();
    ProtecaoSegredos::setPassphrase(kFrase);
    if (GetParam().tipo == DatabaseType::sqlite) {
      arquivo_ = dir_.filePath(QStringLiteral("pdv.db"));
      BancoModelo::usarCopia(arquivo_);
      DatabaseHelper::instance().close();
    } else {
      servidor_ = dir_.filePath(QStringLiteral("servidor.ini"));
      DatabaseConfigurationStore::setSettingsPathForTests(servidor_);
      DatabaseConfigurationStore::save(
          ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("estorno_queda")));
    }
    db_ = abrirBancoDoTerminal(arquivo_, servidor_);
    ASSERT_TRUE(db_);
    provedor_.start();
    PagamentoLoggerService::instance().configurar(db_, &relogio_, dir_.filePath("logs"));
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(db_).set(StonePaymentService::kChaveUrlProducao, provedor_.baseUrl() + "/v1/");
    OutboxDeTeste fila;
    PagamentoIntegracaoModel i(kEmpresa, PaymentProviderType::STONE);
    i.ativo = true;
    i.stoneApiKey = QStringLiteral("sk_teste");
    PagamentoIntegracaoRepository(db_, &fila).save(i);
    PagamentoTerminalModel maquina(kEmpresa, PaymentProviderType::STONE, QStringLiteral("EXT-1"),
                                   QStringLiteral("Balcão 1"));
    maquina.id = QStringLiteral("m-stone");
    maquina.statusConexao = QStringLiteral("ONLINE");
    PagamentoTerminalRepository(db_, &fila).save(maquina);
  }
  void TearDown() override {
    QThreadPool::globalInstance()->waitForDone();
    provedor_.stop();
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    if (db_) db_->close();
    db_.reset();
    if (!servidor_.isEmpty()) DatabaseConfigurationStore::setSettingsPathForTests({});
    ProtecaoSegredos::setPassphrase(fraseAntes_);
  }

  // An approved Stone payment of R$ 30,00 no sale took: on the payments to refund.
  QString aprovada(const QString& nome, const std::optional<ContaDaCobranca>& conta = std::nullopt) {
    const auto preparo = preparoDoTeste();
    OutboxDeTeste fila;
    const QString id = nome + QLatin1Char('-') + UuidUtil::v4().left(6);
    PagamentoTransacaoModel t = PagamentoTransacaoModel::fromMap({{"id", id},
                                                                  {"idempotency_key", "k-" + id},
                                                                  {"empresa_id", kEmpresa},
                                                                  {"provider", "STONE"},
                                                                  {"terminal_id", "m-stone"},
                                                                  {"provider_order_id", "ord-" + id},
                                                                  {"provider_transaction_id", "stx-" + id},
                                                                  {"amount_cents", 3000},
                                                                  {"payment_method_tipo", "DEBITO"},
                                                                  {"status", "APPROVED"},
                                                                  {"criado_em", "2026-03-09T16:00:00.000Z"}});
    t.conta = conta;
    PagamentoTransacaoRepository(db_, &fila).save(t);
    return id;
  }
  static QString caminhoEstorno(const QString& id) { return "/v1/pos/transactions/stx-" + id + "/refund"; }
  static QString caminhoOrdem(const QString& id) { return "/v1/pos/orders/ord-" + id; }
  static ProvedorPagamentoStandIn::Resposta estornado(const QString& id, int demoraMs = 0) {
    return {200, QStringLiteral(R"({"status":"REFUNDED","transaction_id":"stx-%1","amount":3000})").arg(id).toUtf8(),
            "application/json; charset=utf-8", demoraMs};
  }

  QProcess* filho(const QString& id, const QString& terminal, const QString& sinal = {}, int adianteSegundos = 0,
                  bool mesa = false) {
    auto* p = new QProcess();
    filhos_.emplace_back(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kArquivoEnv), arquivo_);
    env.insert(QString::fromLatin1(kServidorEnv), servidor_);
    env.insert(QString::fromLatin1(kTransacaoEnv), id);
    env.insert(QString::fromLatin1(kTerminalEnv), terminal);
    env.insert(QString::fromLatin1(kSinalEnv), sinal);
    env.insert(QString::fromLatin1(kAdianteEnv), QString::number(adianteSegundos));
    env.insert(QString::fromLatin1(kMesaEnv), mesa ? QStringLiteral("1") : QString());
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EstornoQuedaFilho.*")});
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }

  // Terminal A refunds `id` from the list and is killed once its request reached Stone, which
  // would have answered only later.
  void mortoDuranteOEstorno(const QString& id, bool mesa = false) {
    provedor_.enfileirar("POST", caminhoEstorno(id), estornado(id, 8000));
    QProcess* a = filho(id, kA, {}, 0, mesa);
    QElapsedTimer espera;
    espera.start();
    while (provedor_.pedidos("POST", caminhoEstorno(id)).isEmpty() && espera.elapsed() < 120000 &&
           a->state() != QProcess::NotRunning)
      QThread::msleep(20);
    ASSERT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 1)
        << a->readAllStandardOutput().toStdString() << a->readAllStandardError().toStdString();
    ASSERT_TRUE(matarEEsperar(*a));
    const PagamentoTransacaoModel deixada = lida(id);
    ASSERT_EQ(deixada.status, S::REFUNDING);
    ASSERT_TRUE(deixada.estornoTomadoPor.value_or("").startsWith(kA + QLatin1Char('/')))
        << deixada.estornoTomadoPor.value_or("").toStdString();
  }

  PagamentoTransacaoModel lida(const QString& id) {
    OutboxDeTeste fila;
    return *PagamentoTransacaoRepository(db_, &fila).getById(id);
  }
  int eventos(const QString& id, const char* tipo) {
    return static_cast<int>(
        db_->firstIntValue(
               QStringLiteral("SELECT COUNT(*) FROM payment_events WHERE transaction_id = ? AND event_type = ?"),
               {id, QString::fromLatin1(tipo)})
            .value_or(-1));
  }
  static bool listada(Terminal& t, const QString& id) {
    for (const auto& p : t.hub->listarPagamentosAEstornar())
      if (p.id == id) return true;
    return false;
  }

  const QString kEmpresa = QStringLiteral("emp-queda");
  const QString kA = QStringLiteral("terminal-a"), kB = QStringLiteral("terminal-b");
  QTemporaryDir dir_;
  QString arquivo_, servidor_, fraseAntes_;
  std::shared_ptr<Database> db_;
  ManualClock relogio_{QDateTime::currentDateTimeUtc()};
  ProvedorPagamentoStandIn provedor_;
  std::vector<std::unique_ptr<QProcess>> filhos_;
};

TEST_P(EstornoQuedaTest, ARefundKilledAtStoneIsFinishedByTheNextStartOrAnotherTerminalInEitherOrder) {
  const struct {
    const char* nome;
    const char* stone;  // the order at Stone as read afterwards; none: Stone does not answer
    bool inicioPrimeiro;
  } casos[] = {{"Stone estornou, reinício primeiro", "REFUNDED", true},
               {"Stone estornou, outro terminal primeiro", "REFUNDED", false},
               {"Stone não estornou, reinício primeiro", "PAID", true},
               {"Stone não estornou, outro terminal primeiro", "PAID", false},
               {"Stone calada, reinício primeiro", nullptr, true},
               {"Stone calada, outro terminal primeiro", nullptr, false}};
  int n = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = aprovada(QStringLiteral("queda-%1").arg(++n));
    mortoDuranteOEstorno(id);
    if (HasFatalFailure()) return;
    if (caso.stone)
      provedor_.fixar(
          "GET", caminhoOrdem(id),
          {200, QStringLiteral(R"({"order_id":"ord-%1","status":"%2","amount":3000})").arg(id, caso.stone).toUtf8()});
    provedor_.fixar("POST", caminhoEstorno(id), estornado(id));

    // within the claim's time another terminal leaves it to its taker: Stone is not asked
    {
      Terminal b(db_, &relogio_, kB);
      EXPECT_EQ(b.hub->atualizarStatusTransacao(lida(id)).status, S::REFUNDING);
      EXPECT_FALSE(listada(b, id));
      EXPECT_TRUE(provedor_.pedidos("GET", caminhoOrdem(id)).isEmpty());
    }

    // A's next start (its killed process is not this one) and B ten minutes on, each reading
    // the payment as the start and "Verificar" do, then refunding it from the list if it is there
    ManualClock depois(relogio_.now().addSecs(600));
    const auto passar = [&](bool reinicio) {
      SCOPED_TRACE(reinicio ? "reinício de A" : "terminal B");
      Terminal t(db_, reinicio ? &relogio_ : &depois, reinicio ? kA : kB);
      try {
        t.hub->atualizarStatusTransacao(lida(id));
      } catch (const AppException& e) {
        ADD_FAILURE() << "the read of the payment failed: " << e.mensagem().toStdString();
      }
      if (!listada(t, id)) return;
      try {
        const PagamentoTransacaoModel r = t.hub->estornarPagamentoSemVenda(id, QStringLiteral("Pagamento sem venda"));
        EXPECT_EQ(r.status, S::REFUNDED);
      } catch (const AppException& e) {
        // only a refund still in doubt is refused, and it says so
        EXPECT_EQ(caso.stone, nullptr) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("continua incerta"))) << e.mensagem().toStdString();
      }
    };
    passar(caso.inicioPrimeiro);
    // what Stone says once the refund asked again was made
    if (caso.stone && QByteArray(caso.stone) == "PAID" && lida(id).status == S::REFUNDED)
      provedor_.fixar(
          "GET", caminhoOrdem(id),
          {200, QStringLiteral(R"({"order_id":"ord-%1","status":"REFUNDED","amount":3000})").arg(id).toUtf8()});
    passar(!caso.inicioPrimeiro);

    const QByteArray stone = caso.stone ? QByteArray(caso.stone) : QByteArray();
    EXPECT_EQ(eventos(id, "ESTORNO_INTERROMPIDO"), 1);
    EXPECT_GE(provedor_.pedidos("GET", caminhoOrdem(id)).size(), 1);
    // the killed request, and one more only where Stone said it was not made
    EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), stone == "PAID" ? 2 : 1);
    if (stone.isEmpty()) {
      EXPECT_EQ(lida(id).status, S::RECONCILIATION_REQUIRED);
      Terminal c(db_, &depois, QStringLiteral("terminal-c"));
      EXPECT_TRUE(listada(c, id));
    } else {
      EXPECT_EQ(lida(id).status, S::REFUNDED);
      EXPECT_EQ(eventos(id, "ESTORNO_CONFIRMADO") + eventos(id, "ESTORNO_EXTERNO_REGISTRADO"), stone == "PAID" ? 1 : 0);
    }
  }
}

TEST_P(EstornoQuedaTest, TwoProcessesOnALapsedRefundSendOneRequest) {
  for (int rodada = 0; rodada < 3; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString id = aprovada(QStringLiteral("juntos-%1").arg(rodada));
    mortoDuranteOEstorno(id);
    if (HasFatalFailure()) return;
    provedor_.fixar("GET", caminhoOrdem(id),
                    {200, QStringLiteral(R"({"order_id":"ord-%1","status":"PAID","amount":3000})").arg(id).toUtf8()});
    provedor_.fixar("POST", caminhoEstorno(id), estornado(id, 300));
    // two other terminals ten minutes on, released together
    const QString sinal = dir_.filePath(QStringLiteral("sinal-%1").arg(rodada));
    QProcess* p[2] = {filho(id, kB, sinal, 600), filho(id, QStringLiteral("terminal-c"), sinal, 600)};
    QByteArray saidas[2];
    QElapsedTimer espera;
    espera.start();
    while (!(saidas[0].contains("PRONTO") && saidas[1].contains("PRONTO")) && espera.elapsed() < 120000)
      for (int i = 0; i < 2; ++i) {
        p[i]->waitForReadyRead(50);
        saidas[i] += p[i]->readAllStandardOutput();
      }
    ASSERT_TRUE(saidas[0].contains("PRONTO") && saidas[1].contains("PRONTO"));
    QFile f(sinal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    int estornaram = 0;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(p[i]->waitForFinished(120000));
      saidas[i] += p[i]->readAllStandardOutput();
      EXPECT_TRUE(saidas[i].contains("RESULTADO") || saidas[i].contains("RECUSA")) << saidas[i].toStdString();
      if (saidas[i].contains("RESULTADO REFUNDED")) ++estornaram;
    }
    EXPECT_GE(estornaram, 1) << saidas[0].toStdString() << saidas[1].toStdString();
    // the killed request and one more
    EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 2);
    EXPECT_EQ(lida(id).status, S::REFUNDED);
    EXPECT_EQ(eventos(id, "ESTORNO_INTERROMPIDO"), 1);
    EXPECT_EQ(eventos(id, "SOLICITACAO_ESTORNO"), 2);
  }
}

// A table's closing refunding its kept approval ("Estornar e liberar a mesa") killed while Stone
// holds the answer: the approval no longer holds the table for good. Another terminal's closing
// ten minutes on asks Stone first and refunds it once when it was not made; the account then owes
// nothing of it and nothing is charged twice.
TEST_P(EstornoQuedaTest, ATablesKeptApprovalKilledDuringItsRefundDoesNotHoldTheTableForGood) {
  const QString mesa = QStringLiteral("mesa-") + UuidUtil::v4().left(6);
  const ContaDaCobranca conta{ContaDaCobranca::kMesa, mesa, {mesa + QStringLiteral("-ped")}};
  const QString id = aprovada(QStringLiteral("mesa"), conta);
  mortoDuranteOEstorno(id, true);
  if (HasFatalFailure()) return;
  provedor_.fixar("GET", caminhoOrdem(id),
                  {200, QStringLiteral(R"({"order_id":"ord-%1","status":"PAID","amount":3000})").arg(id).toUtf8()});
  provedor_.fixar("POST", caminhoEstorno(id), estornado(id));
  ManualClock depois(relogio_.now().addSecs(600));
  Terminal b(db_, &depois, kB);
  // the closing's line, as it reads it again
  const PagamentoTransacaoModel r = b.hub->estornarTransacao(lida(id), OrigemReversao::vendaEmCurso);
  EXPECT_EQ(r.status, S::REFUNDED);
  EXPECT_EQ(lida(id).status, S::REFUNDED);
  EXPECT_EQ(provedor_.pedidos("POST", caminhoEstorno(id)).size(), 2);
  EXPECT_EQ(eventos(id, "ESTORNO_INTERROMPIDO"), 1);
  EXPECT_EQ(b.hub->transacoes().valorNaConta(ContaDaCobranca::kMesa, mesa), 0);
}

INSTANTIATE_TEST_SUITE_P(Motores, EstornoQuedaTest,
                         ::testing::Values(MotorQueda{"sqlite", DatabaseType::sqlite},
                                           MotorQueda{"postgresql", DatabaseType::postgresql},
                                           MotorQueda{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorQueda>& i) { return i.param.nome; });

}  // namespace
