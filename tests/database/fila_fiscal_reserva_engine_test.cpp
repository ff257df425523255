// Tills on one server each run the pending fiscal queue: a pending document is held in the
// database before it is sent, so two tills reaching it at once send it once; the hold ends with
// the sending, and one left by a till killed mid-send expires.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/migrations/guard_state.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/reserva_documento_fiscal.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorReserva {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorReserva& m, std::ostream* os) { *os << m.nome; }

const QDateTime kAgora = QDateTime(QDate(2026, 12, 20), QTime(10, 0), Qt::UTC);

class FilaFiscalReservaTest : public ::testing::TestWithParam<MotorReserva> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    empresa_ = UuidUtil::v4().left(8) + QStringLiteral("-emp");
  }
  void TearDown() override {
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  QString documento(qint64 numero, const QString& status = QStringLiteral("PENDENTE_TRANSMISSAO")) {
    const QString id = empresa_ + QStringLiteral("-doc-%1").arg(numero);
    db_->execute(QStringLiteral("INSERT INTO fiscal_documento (id, empresa_id, modelo, serie, numero, chave_acesso, "
                                "ambiente, data_emissao, status_fiscal, criado_em, atualizado_em) VALUES (?, ?, '65', "
                                "'1', ?, ?, 'HOMOLOGACAO', 'x', ?, 'x', 'x')"),
                 {id, empresa_, numero, id + QStringLiteral("-chave"), status});
    return id;
  }
  static QString caixa(int terminal) { return QStringLiteral("caixa-%1").arg(terminal + 1); }
  QVariant detentor(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT transmissao_reservada_por FROM fiscal_documento WHERE id = ?"), {id})
        .value(0)
        .value(QStringLiteral("transmissao_reservada_por"));
  }
  QVariant reserva(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT transmissao_reservada_ate FROM fiscal_documento WHERE id = ?"), {id})
        .value(0)
        .value(QStringLiteral("transmissao_reservada_ate"));
  }
  FiscalDocumentoRepository repo(const std::shared_ptr<Database>& db) {
    return FiscalDocumentoRepository({db, nullptr, nullptr});
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString empresa_;
};

TEST_P(FilaFiscalReservaTest, TwoTillsReachingOnePendingDocumentAtOnceOneSendsIt) {
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  // a few rounds, each a fresh document both tills reach at the same moment
  for (int rodada = 1; rodada <= 6; ++rodada) {
    const QString id = documento(rodada);
    std::atomic<int> vencedores{0};
    std::atomic<int> vencedor{-1};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      if (repo(db).reservarParaTransmissao(id, kAgora, kAgora.addSecs(600 + terminal))) {
        ++vencedores;
        vencedor = terminal;
      }
    });
    ASSERT_EQ(vencedores.load(), 1) << "rodada " << rodada;
    // the hold stored is the winner's: its end releases it
    repo(db_).liberarReservaDeTransmissao(id, kAgora.addSecs(600 + (1 - vencedor.load())));
    EXPECT_FALSE(reserva(id).isNull());
    repo(outro).liberarReservaDeTransmissao(id, kAgora.addSecs(600 + vencedor.load()));
    EXPECT_TRUE(reserva(id).isNull());
  }
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

// The hold's life on one document: taken, refused while held, released, expired, not pending.
TEST_P(FilaFiscalReservaTest, HoldIsTakenOnlyWhenPendingAndFreeOrExpired) {
  const auto r = repo(db_);
  const QString id = documento(1);
  const QDateTime fim = kAgora.addSecs(600);
  ASSERT_TRUE(r.reservarParaTransmissao(id, kAgora, fim));
  EXPECT_FALSE(r.reservarParaTransmissao(id, kAgora.addSecs(599), kAgora.addSecs(1199))) << "held by another";
  r.liberarReservaDeTransmissao(id, fim);
  EXPECT_TRUE(reserva(id).isNull());
  ASSERT_TRUE(r.reservarParaTransmissao(id, kAgora.addSecs(1), fim.addSecs(1))) << "released, taken again";

  // a till killed mid-send: its hold expires and another till takes it; the late release of the
  // dead hold does not clear the new one
  const QDateTime depois = fim.addSecs(2);
  ASSERT_TRUE(r.reservarParaTransmissao(id, depois, depois.addSecs(600))) << "expired hold";
  r.liberarReservaDeTransmissao(id, fim.addSecs(1));
  EXPECT_FALSE(reserva(id).isNull());
  r.liberarReservaDeTransmissao(id, depois.addSecs(600));
  EXPECT_TRUE(reserva(id).isNull());

  qint64 numero = 100;
  for (const char* status : {"AUTORIZADO", "CANCELADO", "REJEITADO", "TRANSMITINDO"}) {
    EXPECT_FALSE(r.reservarParaTransmissao(documento(++numero, QString::fromLatin1(status)), kAgora, fim)) << status;
  }
}

// The fiscal desk of two tills sending one document at the same moment (a rejected one resent, a
// pending one also reached by the queue): the server decides one; the desk's hold and the queue's
// exclude each other; a final document is not taken.
TEST_P(FilaFiscalReservaTest, TwoDesksOrADeskAndTheQueueReachingOneDocumentAtOnceOneSendsIt) {
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (int rodada = 1; rodada <= 6; ++rodada) {
    const bool comFila = rodada % 2 == 0;
    const QString id =
        documento(200 + rodada, comFila ? QStringLiteral("PENDENTE_TRANSMISSAO") : QStringLiteral("REJEITADO"));
    std::atomic<int> vencedores{0};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      const QDateTime ate = kAgora.addSecs(600 + terminal);
      const bool obtida = comFila && terminal == 1 ? repo(db).reservarParaTransmissao(id, kAgora, ate)
                                                   : repo(db).reservarParaEnvioDaMesa(id, kAgora, ate);
      if (obtida) ++vencedores;
    });
    EXPECT_EQ(vencedores.load(), 1) << "rodada " << rodada;
  }
  const auto r = repo(db_);
  qint64 numero = 300;
  for (const char* status : {"AUTORIZADO", "CANCELADO", "DENEGADO", "INUTILIZADO"})
    EXPECT_FALSE(
        r.reservarParaEnvioDaMesa(documento(++numero, QString::fromLatin1(status)), kAgora, kAgora.addSecs(600)))
        << status;
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

// The counter sending a sale's pending document again while the pending queue of another till
// reaches it, both released together, each through the hold its send takes: one sends, and the
// other finds it held for as long as that send lasts; the queue does not take a fresh document.
TEST_P(FilaFiscalReservaTest, TheCounterAndAnotherTillsQueueReachingOnePendingDocumentAtOnceOneSendsIt) {
  using A = ReservaDocumentoFiscal::Acao;
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const char* pendentes[] = {"CONTINGENCIA", "ERRO_COMUNICACAO", "PENDENTE_TRANSMISSAO", "PROCESSAMENTO_INDETERMINADO",
                             "CONTINGENCIA", "AGUARDANDO_ENVIO"};
  int rodada = 0;
  for (const char* status : pendentes) {
    ++rodada;
    const QString id = documento(600 + rodada, QString::fromLatin1(status));
    std::atomic<int> envios{0};
    std::atomic<int> tentaram{0};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      // the counter on one till, the queue on the other, alternating
      const A acao = (terminal + rodada) % 2 == 0 ? A::emissao : A::envioDaFila;
      const ReservaDocumentoFiscal reserva(repo(db), id, acao, QDateTime::currentDateTimeUtc(), caixa(terminal));
      ++tentaram;
      if (!reserva.obtida()) return;
      ++envios;
      // the send lasts until the other till has tried
      while (tentaram.load() < 2) std::this_thread::yield();
    });
    EXPECT_EQ(envios.load(), 1) << "rodada " << rodada << " " << status;
    EXPECT_TRUE(reserva(id).isNull()) << "released at the send's end";
  }
  const QString rascunho = documento(700, QStringLiteral("RASCUNHO"));
  EXPECT_FALSE(ReservaDocumentoFiscal(repo(db_), rascunho, A::envioDaFila).obtida());
  EXPECT_TRUE(ReservaDocumentoFiscal(repo(db_), rascunho, A::emissao).obtida());
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

// Consultations and cancellations of one document from two tills at once, against each other, the
// desk's sending and the queue: the server decides one exchange with the authority; a cancellation
// takes only an authorised document, a consultation any.
TEST_P(FilaFiscalReservaTest, AConsultationOrCancellationMeetingAnotherExchangeOnOneDocumentOneTalks) {
  enum Acao { consulta, cancelamento, envioDaMesa, fila };
  struct Rodada {
    Acao a;
    Acao b;
    const char* status;
  };
  const Rodada rodadas[] = {{consulta, consulta, "AUTORIZADO"},       {cancelamento, cancelamento, "AUTORIZADO"},
                            {consulta, cancelamento, "AUTORIZADO"},   {consulta, envioDaMesa, "REJEITADO"},
                            {consulta, fila, "PENDENTE_TRANSMISSAO"}, {cancelamento, consulta, "AUTORIZADA"}};
  const auto reservar = [this](const std::shared_ptr<Database>& db, Acao acao, const QString& id,
                               const QDateTime& ate) {
    const auto r = repo(db);
    switch (acao) {
      case consulta:
        return r.reservarParaConsulta(id, kAgora, ate);
      case cancelamento:
        return r.reservarParaCancelamento(id, kAgora, ate);
      case envioDaMesa:
        return r.reservarParaEnvioDaMesa(id, kAgora, ate);
      case fila:
        break;
    }
    return r.reservarParaTransmissao(id, kAgora, ate);
  };
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int rodada = 0;
  for (const Rodada& c : rodadas) {
    ++rodada;
    const QString id = documento(400 + rodada, QString::fromLatin1(c.status));
    std::atomic<int> vencedores{0};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      if (reservar(db, terminal == 0 ? c.a : c.b, id, kAgora.addSecs(600 + terminal))) ++vencedores;
    });
    EXPECT_EQ(vencedores.load(), 1) << "rodada " << rodada;
  }
  const auto r = repo(db_);
  const QDateTime fim = kAgora.addSecs(600);
  qint64 numero = 500;
  for (const char* status : {"CANCELADO", "REJEITADO", "PENDENTE_TRANSMISSAO", "DENEGADO"})
    EXPECT_FALSE(r.reservarParaCancelamento(documento(++numero, QString::fromLatin1(status)), kAgora, fim)) << status;
  for (const char* status : {"CANCELADO", "AUTORIZADO", "REJEITADO"})
    EXPECT_TRUE(r.reservarParaConsulta(documento(++numero, QString::fromLatin1(status)), kAgora, fim)) << status;
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

// A till killed mid-exchange restarts: it takes back at once the hold it left on the document,
// whatever the exchange, while another till reaching it at the same moment still finds it held;
// two exchanges of one till exclude each other in its process.
TEST_P(FilaFiscalReservaTest, ARestartedTillTakesBackItsOwnLeftoverHoldWhileAnotherTillWaits) {
  using A = ReservaDocumentoFiscal::Acao;
  struct Rodada {
    A acao;
    const char* status;
    bool mesmoCaixa;  // both threads are the restarted till
  };
  const Rodada rodadas[] = {{A::envioDaFila, "PENDENTE_TRANSMISSAO", false},
                            {A::emissao, "CONTINGENCIA", false},
                            {A::envioDaMesa, "REJEITADO", false},
                            {A::consulta, "AUTORIZADO", false},
                            {A::cancelamento, "AUTORIZADO", false},
                            {A::envioDaFila, "ERRO_COMUNICACAO", true}};
  // the exchanges below hold by the server's clock there: the leftover hold is a live one now
  const QDateTime morte = QDateTime::currentDateTimeUtc();
  const QDateTime reinicio = morte.addSecs(30);
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  int rodada = 0;
  for (const Rodada& c : rodadas) {
    ++rodada;
    const QString id = documento(800 + rodada, QString::fromLatin1(c.status));
    // the hold caixa-1 left when it was killed
    ASSERT_TRUE(repo(db_).reservarParaConsulta(id, morte, morte.addSecs(600), caixa(0)));
    std::atomic<int> tentaram{0};
    std::atomic<int> obtidas[2] = {0, 0};
    QString recusas[2];
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      const ReservaDocumentoFiscal r(repo(db), id, c.acao, reinicio, caixa(c.mesmoCaixa ? 0 : terminal));
      ++tentaram;
      if (r.obtida()) {
        ++obtidas[terminal];
        while (tentaram.load() < 2) std::this_thread::yield();
      } else {
        recusas[terminal] = r.mensagemRecusa();
      }
    });
    const std::string caso = "rodada " + std::to_string(rodada) + " " + c.status;
    if (c.mesmoCaixa) {
      ASSERT_EQ(obtidas[0] + obtidas[1], 1) << caso;
      EXPECT_TRUE(recusas[obtidas[0] ? 1 : 0].contains(QStringLiteral("neste terminal"))) << caso;
    } else {
      EXPECT_EQ(obtidas[0].load(), 1) << caso;
      EXPECT_EQ(obtidas[1].load(), 0) << caso;
      EXPECT_TRUE(recusas[1].contains(QStringLiteral("por outro terminal"))) << caso << " " << recusas[1].toStdString();
    }
    EXPECT_TRUE(reserva(id).isNull()) << caso << ": released at the exchange's end";
    EXPECT_TRUE(detentor(id).isNull()) << caso;
  }

  // once lapsed another till takes it, and the restarted one then waits for that till; a hold
  // that names no terminal (an older program's) is taken back by none before it lapses
  const auto r = repo(db_);
  const QString lapsa = documento(900);
  ASSERT_TRUE(r.reservarParaTransmissao(lapsa, kAgora, kAgora.addSecs(600), caixa(0)));
  const QDateTime depois = kAgora.addSecs(601);
  ASSERT_TRUE(r.reservarParaTransmissao(lapsa, depois, depois.addSecs(600), caixa(1)));
  EXPECT_EQ(detentor(lapsa).toString(), caixa(1));
  EXPECT_FALSE(r.reservarParaTransmissao(lapsa, depois.addSecs(1), depois.addSecs(601), caixa(0)));
  r.liberarReservaDeTransmissao(lapsa, depois.addSecs(600), caixa(0));
  EXPECT_FALSE(reserva(lapsa).isNull()) << "only its holder releases it";
  const QString semNome = documento(901);
  ASSERT_TRUE(r.reservarParaTransmissao(semNome, kAgora, kAgora.addSecs(600)));
  EXPECT_TRUE(detentor(semNome).isNull());
  for (int t = 0; t < 2; ++t)
    EXPECT_FALSE(r.reservarParaTransmissao(semNome, kAgora.addSecs(30), kAgora.addSecs(630), caixa(t))) << t;
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

// Two tills whose clocks disagree by eleven minutes reach one document at once through the
// exchange's hold: on a server one talks to the authority, whichever clock runs ahead, and a hold
// set by a till whose clock runs behind still lasts its ten minutes for the others.
TEST_P(FilaFiscalReservaTest, TillsWhoseClocksDisagreeStillSendADocumentOnce) {
  if (GetParam().tipo == DatabaseType::sqlite)
    GTEST_SKIP() << "every till on a local file is this machine and reads its one clock";
  using A = ReservaDocumentoFiscal::Acao;
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const auto relogio = [](int terminal) {
    return QDateTime::currentDateTimeUtc().addSecs(terminal == 1 ? 11 * 60 : 0);
  };
  for (int rodada = 1; rodada <= 6; ++rodada) {
    const QString id = documento(960 + rodada);
    std::atomic<int> envios{0};
    std::atomic<int> tentaram{0};
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      const ReservaDocumentoFiscal reserva(repo(db), id, A::envioDaFila, relogio(terminal), caixa(terminal));
      ++tentaram;
      if (!reserva.obtida()) return;
      ++envios;
      while (tentaram.load() < 2) std::this_thread::yield();
    });
    EXPECT_EQ(envios.load(), 1) << "rodada " << rodada;
  }
  // in turn: the till ahead meets the other's live hold; the other meets the hold a till eleven
  // minutes behind set
  for (const int adiantado : {11 * 60, -11 * 60}) {
    SCOPED_TRACE(adiantado);
    const QString id = documento(adiantado > 0 ? 980 : 981);
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const ReservaDocumentoFiscal primeira(repo(db_), id, A::envioDaFila,
                                          adiantado > 0 ? agora : agora.addSecs(adiantado), caixa(0));
    ASSERT_TRUE(primeira.obtida());
    const ReservaDocumentoFiscal segunda(repo(outro), id, A::envioDaFila,
                                         adiantado > 0 ? agora.addSecs(adiantado) : agora, caixa(1));
    EXPECT_FALSE(segunda.obtida());
  }
  outro->close();
}

// A database from before the holder's column (a server's as well as a file's): the fiscal guard adds
// it, the hold stored keeps naming no terminal, and the next hold names its own.
TEST_P(FilaFiscalReservaTest, AnOlderDatabaseGetsTheHoldersColumn) {
  const QString id = documento(950);
  ASSERT_TRUE(repo(db_).reservarParaTransmissao(id, kAgora, kAgora.addSecs(600)));
  db_->execute(QStringLiteral("ALTER TABLE fiscal_documento DROP COLUMN transmissao_reservada_por"));
  DatabaseMigrations::GuardState::resetFiscalMemo();
  DatabaseMigrations::garantirEstruturaFiscal(*db_);
  EXPECT_FALSE(reserva(id).isNull());
  EXPECT_TRUE(detentor(id).isNull());
  ASSERT_TRUE(repo(db_).reservarParaTransmissao(id, kAgora.addSecs(601), kAgora.addSecs(1200), caixa(0)));
  EXPECT_EQ(detentor(id).toString(), caixa(0));
}

// A final answer (authorised, denied, cancelled) written under this till's own hold ends the hold
// in that one write, the signed row rewritten once; a hold another till took after this one's
// lapsed stays, and so does this till's own under an answer that is not final.
TEST_P(FilaFiscalReservaTest, AFinalAnswerWrittenUnderThisTillsHoldEndsItInTheSameWrite) {
  using A = ReservaDocumentoFiscal::Acao;
  OutboxDeTeste fila;
  const auto comFila = [&fila](const std::shared_ptr<Database>& db) {
    return FiscalDocumentoRepository({db, &fila, nullptr});
  };
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const auto autorizar = [&](const QString& id) {
    return comFila(db_).marcarComoAutorizado(kAgora, id, QStringLiteral("135260000000001"),
                                             QStringLiteral("<nfeProc/>"));
  };
  struct Caso {
    const char* nome;
    std::function<std::optional<QVariantMap>(const QString&)> escrever;
    bool final;
  };
  const Caso casos[] = {
      {"autorizada", autorizar, true},
      {"denegada",
       [&](const QString& id) { return comFila(db_).marcarComoDenegado(QStringLiteral("302"), id, "Denegado"); }, true},
      {"rejeitada",
       [&](const QString& id) {
         return comFila(db_).marcarComoRejeitado(QStringLiteral("225"), id, std::nullopt, "Falha no schema");
       },
       false},
  };
  qint64 numero = 800;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString id = documento(++numero);
    const ReservaDocumentoFiscal envio(comFila(db_), id, A::emissao, QDateTime::currentDateTimeUtc(), caixa(0));
    ASSERT_TRUE(envio.obtida());
    const auto escrita = c.escrever(id);
    ASSERT_TRUE(escrita);
    // the row the writer read back (the outbox's) is the row as stored; the holder goes with the hold
    EXPECT_EQ(escrita->value(QStringLiteral("transmissao_reservada_ate")).isNull(), c.final);
    EXPECT_EQ(reserva(id).isNull(), c.final);
    EXPECT_EQ(detentor(id).isNull(), c.final);
  }
  // this till's hold lapsed and another till's consultation took the document: it keeps its hold
  const QString id = documento(++numero);
  ASSERT_TRUE(comFila(db_).reservarParaTransmissao(id, kAgora, kAgora.addSecs(600)));
  ASSERT_TRUE(comFila(outro).reservarParaConsulta(id, kAgora.addSecs(700), kAgora.addSecs(1300)));
  ASSERT_TRUE(autorizar(id));
  EXPECT_FALSE(reserva(id).isNull());
  EXPECT_FALSE(comFila(db_).reservarParaConsulta(id, kAgora.addSecs(800), kAgora.addSecs(1400)));
  comFila(db_).liberarReservaDeTransmissao(id, kAgora.addSecs(600));
  EXPECT_FALSE(reserva(id).isNull());
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

// What the authority settled stays: a copy read before another till wrote the authorisation, or an
// answer arriving after a cancellation, is refused in Portuguese and writes nothing; released
// together, the settling answer wins whichever lands first.
TEST_P(FilaFiscalReservaTest, ALateAnswerOrAStaleCopyNeverUndoesWhatTheAuthoritySettled) {
  OutboxDeTeste fila;
  const auto comFila = [&fila](const std::shared_ptr<Database>& db) {
    return FiscalDocumentoRepository({db, &fila, nullptr});
  };
  auto outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const auto linha = [&](const QString& id) {
    return db_
        ->rawQuery(QStringLiteral("SELECT status_fiscal, cstat, protocolo_autorizacao, xml_autorizado, "
                                  "tentativas_envio FROM fiscal_documento WHERE id = ?"),
                   {id})
        .value(0);
  };
  const auto autorizar = [&](const FiscalDocumentoRepository& r, const QString& id, const QString& protocolo) {
    r.marcarComoAutorizado(kAgora, id, protocolo,
                           QStringLiteral("<nfeProc>") + protocolo + QStringLiteral("</nfeProc>"));
  };
  const auto cancelar = [&](const FiscalDocumentoRepository& r, const QString& id) {
    r.marcarComoCancelado(id, QStringLiteral("Desistência"), QStringLiteral("135260000000099"),
                          QStringLiteral("<procEventoNFe/>"));
  };
  struct Tardio {
    const char* nome;
    std::function<void(const FiscalDocumentoModel& copia)> escrever;
  };
  const Tardio tardios[] = {
      {"rejeição",
       [&](const FiscalDocumentoModel& c) {
         comFila(db_).marcarComoRejeitado(QStringLiteral("225"), c.id, std::nullopt, "Falha no schema");
       }},
      {"número já usado",
       [&](const FiscalDocumentoModel& c) {
         comFila(db_).marcarNumeroJaUtilizado(QStringLiteral("539"), c.id, "Duplicidade", std::nullopt);
       }},
      {"falha de comunicação",
       [&](const FiscalDocumentoModel& c) {
         comFila(db_).atualizarStatus(c.id, StatusDocumentoFiscal::erroComunicacao, QStringLiteral("999"), "Sem rede");
       }},
      {"nova tentativa da fila",
       [&](const FiscalDocumentoModel& c) {
         comFila(db_).atualizarTentativa(c.id, QStringLiteral("Sem rede"), kAgora.addSecs(60),
                                         QStringLiteral("PENDENTE_TRANSMISSAO"), 3);
       }},
      {"contingência",
       [&](const FiscalDocumentoModel& c) {
         comFila(db_).marcarComoContingencia(kAgora, c.id, QStringLiteral("Sem rede"), QStringLiteral("<NFe/>"));
       }},
      {"cópia da tela gravada",
       [&](const FiscalDocumentoModel& c) {
         FiscalDocumentoModel::Alteracoes a;
         a.statusFiscal = StatusDocumentoFiscal::assinado;
         comFila(db_).salvarDocumento(c.copyWith(a));
       }},
  };
  qint64 numero = 900;
  for (const bool cancelada : {false, true}) {
    for (const Tardio& t : tardios) {
      SCOPED_TRACE(std::string(t.nome) + (cancelada ? " depois do cancelamento" : " depois da autorização"));
      const QString id = documento(++numero);
      const std::optional<FiscalDocumentoModel> copia = comFila(db_).obterPorId(id);
      ASSERT_TRUE(copia);
      autorizar(comFila(outro), id, QStringLiteral("135260000000001"));
      if (cancelada) cancelar(comFila(outro), id);
      const DbRow antes = linha(id);
      try {
        t.escrever(*copia);
        ADD_FAILURE() << "a resposta tardia foi gravada";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("não pode passar a")) ||
                    e.mensagem().contains(QStringLiteral("já AUTORIZADO")))
            << e.mensagem().toStdString();
      }
      EXPECT_EQ(linha(id), antes);
      EXPECT_EQ(antes.value(QStringLiteral("status_fiscal")).toString(),
                cancelada ? QStringLiteral("CANCELADO") : QStringLiteral("AUTORIZADO"));
    }
    // a late authorisation does not bring a cancelled document back
    if (cancelada) {
      const QString id = documento(++numero);
      autorizar(comFila(outro), id, QStringLiteral("135260000000001"));
      cancelar(comFila(outro), id);
      EXPECT_THROW(autorizar(comFila(db_), id, QStringLiteral("135260000000002")), AppException);
      EXPECT_EQ(linha(id).value(QStringLiteral("status_fiscal")).toString(), QStringLiteral("CANCELADO"));
      EXPECT_EQ(linha(id).value(QStringLiteral("protocolo_autorizacao")).toString(), QStringLiteral("135260000000001"));
    }
  }

  // released together: the authorisation and a late rejection, the cancellation and a late
  // authorisation; whichever lands first, the settling one stands
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE(rodada);
    const QString pendente = documento(++numero);
    const QString autorizado = documento(++numero);
    autorizar(comFila(db_), autorizado, QStringLiteral("135260000000001"));
    OutboxDeTeste filas[2];  // one per till: the double is not shared between threads
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& db, int terminal) {
      const FiscalDocumentoRepository r({db, &filas[terminal], nullptr});
      const auto tentar = [](const std::function<void()>& f) {
        try {
          f();
        } catch (const AppException&) {
        }
      };
      if (terminal == rodada % 2) {
        tentar([&] { autorizar(r, pendente, QStringLiteral("135260000000003")); });
        tentar([&] { autorizar(r, autorizado, QStringLiteral("135260000000001")); });
      } else {
        tentar([&] { r.marcarComoRejeitado(QStringLiteral("225"), pendente, std::nullopt, "Falha no schema"); });
        tentar([&] { cancelar(r, autorizado); });
      }
    });
    EXPECT_EQ(linha(pendente).value(QStringLiteral("status_fiscal")).toString(), QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(linha(pendente).value(QStringLiteral("protocolo_autorizacao")).toString(),
              QStringLiteral("135260000000003"));
    EXPECT_EQ(linha(autorizado).value(QStringLiteral("status_fiscal")).toString(), QStringLiteral("CANCELADO"));
  }
  if (GetParam().tipo != DatabaseType::sqlite) outro->close();
}

INSTANTIATE_TEST_SUITE_P(Motores, FilaFiscalReservaTest,
                         ::testing::Values(MotorReserva{"sqlite", DatabaseType::sqlite},
                                           MotorReserva{"postgresql", DatabaseType::postgresql},
                                           MotorReserva{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
