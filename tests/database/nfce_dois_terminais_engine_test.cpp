// Two tills on one database (a copy of the store's file, or a server database) emitting the NFC-e
// of one finished sale at the same moment, each a process of its own: one document with one number
// reaches the authority; the other till is told the sale's NFC-e is in another terminal's hands
// and sends nothing.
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
#include <QUrl>

#include <cstdio>
#include <mutex>

#include "core/database/proxy/server_database_proxy.h"
#include "core/database/services/database_configuration_store.h"
#include "core/database/services/database_manager.h"
#include "core/fiscal/emissao_cenario.h"
#include "dois_terminais.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "scratch_databases.h"
#include "services/cancelamento/cancelamento_fiscal_da_venda.h"
#include "services/cancelamento/cancelamento_portas.h"
#include "services/cancelamento/cancellation_orchestrator.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/test_env.h"

namespace {

namespace SR = SefazRespostas;

// the child's database: a SQLite file, or the ini file that names the server database
const char* const kArquivoEnv = "BALCORA_DOIS_CAIXAS_ARQUIVO";
// The parent fills either this or the file variable and leaves the other empty; the child picks
// its engine by which one has a value.
const char* const kServidorEnv = "BALCORA_DOIS_CAIXAS_SERVIDOR";
const char* const kVendaEnv = "BALCORA_DOIS_CAIXAS_VENDA";
const char* const kTerminalEnv = "BALCORA_DOIS_CAIXAS_TERMINAL";
// Path of a file whose mere existence releases the children; nothing is read from it.
const char* const kSinalEnv = "BALCORA_DOIS_CAIXAS_SINAL";
// One id for each child, so that the program sees two different terminals on the same database.
const QString kTerminais[2] = {QStringLiteral("0193f1c2-7a3b-7c4d-8e5f-00000000000a"),
                               QStringLiteral("0193f1c2-7a3b-7c4d-8e5f-00000000000b")};
const QString kFrase = QStringLiteral("frase-de-teste-desta-instalacao");

// The process-wide database of a till: the file, or the server its saved settings name.
void abrirBancoDoCaixa(const QString& arquivo, const QString& servidor) {
  // An empty servidor means the SQLite file. For a server, the settings path is set and the file
  // path cleared before reopening, so that the reopened database follows the saved settings.
  if (!servidor.isEmpty()) {
    DatabaseConfigurationStore::setSettingsPathForTests(servidor);
    DatabaseHelper::instance().setDatabaseFilePathForTests(QString());
    DatabaseHelper::instance().reopenAfterSwitch();
  } else {
    BancoModelo::usarCopia(arquivo);
  }
}

// Callers must have dropped their own database handle first. For a server, the settings path is
// given back last, because the reopening and closing before it still work under the test's
// settings.
void fecharBancoDoCaixa(const QString& servidor) {
  DatabaseHelper::instance().close();
  if (servidor.isEmpty()) return;
  DatabaseHelper::instance().reopenAfterSwitch();
  DatabaseManager::instance().close();
  DatabaseConfigurationStore::setSettingsPathForTests({});
}

// Run by the parent as a child process of this same program: one till's emission of the sale,
// started when the signal file appears.
TEST(NfceDoisCaixasFilho, EmiteAVendaDada) {
  // In an ordinary run of the suite neither variable is set, so this test skips itself; it does
  // its work only when the parent passes a database.
  const QString arquivo = qEnvironmentVariable(kArquivoEnv), servidor = qEnvironmentVariable(kServidorEnv);
  if (arquivo.isEmpty() && servidor.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de dois caixas";
  // A child process inherits none of the parent's in-memory state, so passphrase, terminal id,
  // schema folders and database are all set up again here.
  ProtecaoSegredos::setPassphrase(kFrase);
  QSettings().setValue(DispositivoLocal::kChavePreferencia, qEnvironmentVariable(kTerminalEnv));
  XsdValidator::definirPastasSchemas(emissao_teste::pastaSchemasPl010(), {});
  abrirBancoDoCaixa(arquivo, servidor);
  {
    // The inner block makes db go out of scope before fecharBancoDoCaixa runs.
    auto db = DatabaseHelper::instance().database();
    // The sale is loaded before PRONTO is printed, so that after the signal nothing but the
    // emission itself is left to run.
    const auto venda = novoVendaRepository(db).getById(qEnvironmentVariable(kVendaEnv));
    ASSERT_TRUE(venda.has_value());
    std::puts("PRONTO");
    // Output to a pipe is buffered; without the flush the parent would not see PRONTO and would
    // wait out its 120 seconds.
    std::fflush(stdout);
    const QString sinal = qEnvironmentVariable(kSinalEnv);
    while (!QFile::exists(sinal)) QThread::usleep(200);
    // This is the contested call. Its code is printed whatever it is, since either till may win,
    // and the parent judges the race by the database and the authority's count.
    const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(*venda);
    std::printf("RESULTADO %s\n", r.codigo.toUtf8().constData());
    std::fflush(stdout);
    // Lets background work finish while the database is still open.
    QThreadPool::globalInstance()->waitForDone();
  }
  fecharBancoDoCaixa(servidor);
}

struct MotorNfce {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorNfce& m, std::ostream* os) { *os << m.nome; }

// No shared set-up: each test opens its own scratch database and authority and closes them itself,
// because the order differs from step to step.
class NfceDoisCaixasTest : public ::testing::TestWithParam<MotorNfce> {};

// The parent plays the authority and owns the sale; the two children do the emitting. They are
// told only the database, the sale, their terminal id and the signal, so the authority's address
// reaches them through the database prepared here.
TEST_P(NfceDoisCaixasTest, TwoTillsEmittingOneSalesNfceAtOnceGetOneDocumentWithOneNumber) {
  if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Exactly one of arquivo and servidor is non-empty, and from here on that alone tells file from
  // server.
  const QString arquivo = GetParam().tipo == DatabaseType::sqlite ? dir.filePath(QStringLiteral("pdv.db")) : QString();
  const QString servidor =
      GetParam().tipo == DatabaseType::sqlite ? QString() : dir.filePath(QStringLiteral("servidor.ini"));
  if (!servidor.isEmpty()) {
    // Has to come before save, which would otherwise write the scratch configuration to the usual
    // settings.
    DatabaseConfigurationStore::setSettingsPathForTests(servidor);
    DatabaseConfigurationStore::save(ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("nfce_dois")));
  }
  SefazTestServer sefaz;
  sefaz.start();
  abrirBancoDoCaixa(arquivo, servidor);
  auto db = DatabaseHelper::instance().database();
  emissao_teste::prepararEmpresa(db, &sefaz);
  emissao_teste::inserirProdutos(db);
  const auto caminho = [&](ServicoSefaz s) {
    return QUrl(SefazEndpointResolver::resolver(true, 65, s, "SP", SefazHosts::carregar(db)).url()).path();
  };
  // the authority grants what it is sent, after a while, and remembers it
  std::mutex mutex;
  QHash<QString, QString> concedidas;  // key -> digest
  // Guarded by mutex together with concedidas, as the authority's answers change both while the
  // test reads the count.
  int envios = 0;
  sefaz.responder(caminho(ServicoSefaz::autorizacao), [&](const SefazTestServer::Pedido& p) {
    const auto nfe = SR::nfeDoPedido(p);
    {
      // The lock covers only the bookkeeping and is released before the answer is built.
      std::lock_guard lock(mutex);
      concedidas.insert(nfe.chave, nfe.digestValue);
      ++envios;
    }
    SefazTestServer::Resposta r = SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
    // Keeps the winning till in the middle of its emission for 100 ms, which gives the other one
    // time to run into it.
    r.delayMs = 100;
    return r;
  });
  // Agrees with what was granted: a recorded key comes back as 100 with the digest that was sent,
  // any other as 217. A till that asks instead of sending again therefore gets a true answer.
  sefaz.responder(caminho(ServicoSefaz::consultaProtocolo), [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    std::lock_guard lock(mutex);
    if (concedidas.contains(chave))
      return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave,
                               SR::protNFe(chave, concedidas.value(chave), "100", "Autorizado o uso da NF-e"));
    return SR::retConsSitNFe("217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ", chave);
  });
  // Gives -1 for a missing value, which none of the expected counts can equal.
  const auto numero = [&](const QString& sql, const QString& venda) {
    return db->firstIntValue(sql, {venda}).value_or(-1);
  };

  // A race may go well by luck, so it is run ten times, each with a new sale and a new signal
  // file. Reusing the file would release the next children before both were ready.
  for (int rodada = 0; rodada < 10; ++rodada) {
    SCOPED_TRACE(rodada);
    const VendaModel venda = emissao_teste::registrarVenda(db);
    const QString sinal = dir.filePath(QStringLiteral("sinal-%1").arg(rodada));
    // The counter runs on over the rounds, so each round is judged by the difference from this
    // reading.
    const int enviosAntes = [&] {
      std::lock_guard lock(mutex);
      return envios;
    }();
    QProcess filhos[2];
    QByteArray saidas[2];
    for (int i = 0; i < 2; ++i) {
      // Starts from the system's environment, so the child also keeps what the server engines
      // need, and adds the five variables it reads.
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QString::fromLatin1(kArquivoEnv), arquivo);
      env.insert(QString::fromLatin1(kServidorEnv), servidor);
      env.insert(QString::fromLatin1(kVendaEnv), venda.id);
      env.insert(QString::fromLatin1(kTerminalEnv), kTerminais[i]);
      env.insert(QString::fromLatin1(kSinalEnv), sinal);
      filhos[i].setProcessEnvironment(env);
      // Runs this same program again, filtered to the child's test so that it does not start the
      // parent's test in turn.
      filhos[i].start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=NfceDoisCaixasFilho.*")});
      ASSERT_TRUE(filhos[i].waitForStarted(10000));
    }
    // both ready, then released together
    QElapsedTimer espera;
    espera.start();
    // Output is gathered piece by piece, so PRONTO is found even if it arrives split. Each child
    // is polled for up to 50 ms in turn, and the loop gives up after 120 seconds.
    while (!(saidas[0].contains("PRONTO") && saidas[1].contains("PRONTO")) && espera.elapsed() < 120000)
      for (int i = 0; i < 2; ++i) {
        filhos[i].waitForReadyRead(50);
        saidas[i] += filhos[i].readAllStandardOutput();
      }
    // The signal is not given unless both are waiting; otherwise the tills would run one after the
    // other and prove nothing.
    ASSERT_TRUE(saidas[0].contains("PRONTO") && saidas[1].contains("PRONTO"));
    // Creating the empty file is the signal.
    QFile f(sinal);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(filhos[i].waitForFinished(120000));
      // Adds what was printed after PRONTO. A child that failed before the end shows no RESULTADO,
      // and its whole output is then printed.
      saidas[i] += filhos[i].readAllStandardOutput();
      EXPECT_TRUE(saidas[i].contains("RESULTADO")) << saidas[i].toStdString();
    }

    // One document alone would not be enough: a second reserved number would leave a gap in the
    // numbering, so the reservations are counted too.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ?"), venda.id), 1);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?"), venda.id), 1);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ? AND status_fiscal = "
                                    "'AUTORIZADO'"),
                     venda.id),
              1);
    // MIN merely turns the document's number into a single value, as the count above expects one
    // row. The number written on the sale must be that document's.
    EXPECT_EQ(numero(QStringLiteral("SELECT numero_fiscal FROM vendas WHERE id = ?"), venda.id),
              numero(QStringLiteral("SELECT MIN(numero) FROM fiscal_documento WHERE venda_id = ?"), venda.id));
    std::lock_guard lock(mutex);
    // Counted at the authority, so it also catches a second request that left no trace in the
    // database.
    EXPECT_EQ(envios - enviosAntes, 1);
  }
  QThreadPool::globalInstance()->waitForDone();
  // The handle is dropped after the pool is idle and before the process-wide database is closed.
  db.reset();
  fecharBancoDoCaixa(servidor);
  sefaz.stop();
}

// A sale cancelled with the authority down owes it the NFC-e's cancellation event. Back, two
// tills' queues reach it at once, or one till's queue beside another's "Reconciliar / Retentar":
// one event reaches the authority, the sale ends cancelled once, nothing given back again.
TEST_P(NfceDoisCaixasTest, TwoTillsOnOneOwedCancellationSendOneEventAndEndTheSaleOnce) {
  if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const bool sqlite = GetParam().tipo == DatabaseType::sqlite;
  const QString arquivo = sqlite ? dir.filePath(QStringLiteral("pdv.db")) : QString();
  const QString servidor = sqlite ? QString() : dir.filePath(QStringLiteral("servidor.ini"));
  // Kept beyond the saving, because outroCaixa connects with the same configuration.
  std::optional<DatabaseConfiguration> config;
  if (!sqlite) {
    DatabaseConfigurationStore::setSettingsPathForTests(servidor);
    config = ScratchDatabases::migratedCopy(GetParam().tipo, QStringLiteral("cancelamento_devido"));
    DatabaseConfigurationStore::save(*config);
  }
  SefazTestServer sefaz;
  sefaz.start();
  abrirBancoDoCaixa(arquivo, servidor);
  auto db = DatabaseHelper::instance().database();
  // The second till here is another connection inside this process, not a child process. It is
  // opened directly, past DatabaseHelper, so that it does not share the first till's connection.
  const auto outroCaixa = [&]() -> std::shared_ptr<Database> {
    if (sqlite) return SqliteDatabase::open(arquivo);
    return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(*config), config->describe());
  };
  const auto caminho = [&](ServicoSefaz s) {
    return QUrl(SefazEndpointResolver::resolver(true, 65, s, "SP", SefazHosts::carregar(db)).url()).path();
  };
  std::mutex mutex;
  int eventos = 0;
  // Gathered in one lambda because it runs again after each restart of the authority, giving the
  // company's set-up and both answers to the restarted server.
  const auto responder = [&] {
    emissao_teste::prepararEmpresa(db, &sefaz);
    sefaz.responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
      return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
    });
    sefaz.responder(caminho(ServicoSefaz::recepcaoEvento), [&](const SefazTestServer::Pedido& p) {
      {
        std::lock_guard lock(mutex);
        ++eventos;
      }
      SefazTestServer::Resposta r = SR::retEnvEventoDoPedido(p);
      // Holds the first event open for 100 ms, so the other till meets the cancellation while it
      // is still under way.
      r.delayMs = 100;
      return r;
    });
  };
  responder();
  emissao_teste::inserirProdutos(db);
  // the clerk's rights at each till; the queue works as the queue does, in its own operation
  const AtoDosTerminais atos(
      {QStringLiteral("SALE_CANCEL"), QStringLiteral("FISCAL_CANCEL"), QStringLiteral("FISCAL_NFCE_EMIT")});
  UsuarioModel operador;
  operador.id = QStringLiteral("u-op");
  operador.nome = QStringLiteral("Olga Operadora");
  // Serves both for the first cancellation and for the later retry. The plan is built anew from
  // the given database on each call, so a retry works from the sale's state at that moment.
  const auto cancelar = [&](const std::shared_ptr<Database>& banco, const VendaModel& v) {
    CancellationOrchestrator::Dependencias d;
    d.database = banco;
    CancellationOrchestrator o(d);
    const auto plano = o.montarPlanoCancelamento(v.id);
    return o
        .executarCancelamento(QStringLiteral("caixa-emissao"), plano, QStringLiteral("Cliente desistiu da compra"),
                              QStringLiteral("Cliente desistiu da compra"), operador, std::nullopt, {})
        .status;
  };
  // Binds the sale's id twice, so a query passed here needs exactly two placeholders. That is why
  // several of them repeat the same condition on both sides of OR.
  const auto contar = [&](const QString& sql, const QString& venda) {
    return db->firstIntValue(sql, {venda, venda}).value_or(-1);
  };
  // Counts the sale's rows in cash movements, stock movements and the cash book, the last reached
  // directly or through a cash movement. Comparing the three as one list shows any refund or
  // return of stock booked twice.
  const auto entradas = [&](const QString& venda) {
    return QList<qint64>{
        contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_caixa WHERE referencia_id = ? OR referencia_id = ?"),
               venda),
        contar(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ? OR venda_id = ?"), venda),
        contar(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ? OR origem_id IN (SELECT id FROM "
                              "movimentacoes_caixa WHERE referencia_id = ?)"),
               venda)};
  };

  // Two pairings of three rounds each, so six sales; each one is emitted, cancelled and settled on
  // its own.
  for (const bool comReconciliacao : {false, true}) {
    for (int rodada = 0; rodada < 3; ++rodada) {
      SCOPED_TRACE((comReconciliacao ? "fila e reconciliação, rodada " : "duas filas, rodada ") +
                   std::to_string(rodada));
      const VendaModel venda = emissao_teste::registrarVenda(db);
      ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(venda).codigo, "AUTORIZADA");
      // Stopped after the NFC-e is authorised and before the cancellation, which therefore cannot
      // be delivered and stays owed as REQUIRES_FISCAL_ACTION.
      sefaz.stop();
      ASSERT_EQ(cancelar(db, venda), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
      sefaz.start();
      responder();
      // Taken after the first cancellation and not before it: what that one gave back is already
      // counted, so any later growth is a second giving back.
      const QList<qint64> antes = entradas(venda.id);
      const int eventosAntes = [&] {
        std::lock_guard lock(mutex);
        return eventos;
      }();
      auto outro = outroCaixa();
      emDoisTerminais(db, outro, [&](const std::shared_ptr<Database>& banco, int terminal) {
        try {
          // Terminal 1 plays the person retrying in the second pairing, while terminal 0 works the
          // queue. In the first pairing both work the queue.
          if (comReconciliacao && terminal == 1) {
            cancelar(banco, venda);
          } else {
            // Must stay in scope for the whole call below, which runs as the system and not as the
            // clerk.
            const EscopoDeOperacao fila = EscopoDeOperacao::sistema(QStringLiteral("fila fiscal"));
            // Shared by both tills and all the rounds; C++ guarantees it is built once even if two
            // threads arrive here together.
            static CancelamentoFiscalSefaz porta;
            CancelamentoFiscalDaVenda::cancelarNotasDeVendasDesfeitas(banco, SyncOutboxPort::padrao(), porta);
          }
        } catch (const AppException&) {
          // the reconciliation refused: the sale is no longer there to cancel
        }
      });
      if (!sqlite) outro->close();
      {
        std::lock_guard lock(mutex);
        // Both tills together, whichever of them sent it.
        EXPECT_EQ(eventos - eventosAntes, 1);
      }
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE (id = ? OR id = ?) AND status = 'CANCELADA'"),
                       venda.id),
                1);
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE (venda_id = ? OR venda_id = ?) AND "
                                      "status_fiscal = 'CANCELADO'"),
                       venda.id),
                1);
      // Neither till may leave the cancellation marked as still owed.
      EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sale_cancellations WHERE (sale_id = ? OR sale_id = ?) AND "
                                      "status = 'REQUIRES_FISCAL_ACTION'"),
                       venda.id),
                0);
      // The lists must be equal: settling the debt with the authority adds no cash, stock or cash
      // book rows.
      EXPECT_EQ(entradas(venda.id), antes);
    }
  }
  // The pool is drained first, as its tasks may still use the database or the authority that are
  // closed next.
  QThreadPool::globalInstance()->waitForDone();
  db.reset();
  fecharBancoDoCaixa(servidor);
  sefaz.stop();
}

// The names become part of the test names, so one engine can be run alone through a filter.
INSTANTIATE_TEST_SUITE_P(Motores, NfceDoisCaixasTest,
                         ::testing::Values(MotorNfce{"sqlite", DatabaseType::sqlite},
                                           MotorNfce{"postgresql", DatabaseType::postgresql},
                                           MotorNfce{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
