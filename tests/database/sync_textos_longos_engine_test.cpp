// A text a local file stored whole but longer than the servers declare for its column: the
// terminal's push cuts it to that length and says so in the sync log, and a terminal on a server
// database takes the change by pull. The terminal on the local file and the central server's
// stand-in are the same on every run; the other terminal's database is a PostgreSQL or MariaDB
// database the program's migrations built.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/sync_payload_codec.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/cliente_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "scratch_databases.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorTextos {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorTextos& m, std::ostream* os) { *os << m.nome; }

bool identificadora(const QString& coluna) {
  return coluna == QLatin1String("id") || coluna == QLatin1String("sync_id") || coluna.endsWith(QLatin1String("_id"));
}

// What the server database declares of its bounded text columns, by table and column.
QHash<QString, QHash<QString, int>> declaradas(Database& db, DatabaseType tipo) {
  const QString esquema =
      tipo == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  QHash<QString, QHash<QString, int>> out;
  for (const DbRow& r :
       db.rawQuery(QStringLiteral("SELECT table_name AS tabela, column_name AS coluna, character_maximum_length AS "
                                  "largura FROM information_schema.columns WHERE table_schema = %1 AND "
                                  "character_maximum_length IS NOT NULL")
                       .arg(esquema))) {
    const qint64 largura = r.value(QStringLiteral("largura")).toLongLong();
    const QString tabela = r.value(QStringLiteral("tabela")).toString().toLower();
    const QString coluna = r.value(QStringLiteral("coluna")).toString().toLower();
    // unbounded texts, the control tables of the migrations and identifiers are not cut
    if (largura <= 0 || largura >= 65535 || tabela.startsWith(QLatin1Char('_')) || identificadora(coluna)) continue;
    out[tabela].insert(coluna, static_cast<int>(largura));
  }
  return out;
}

using TerminalTextos = TerminalNaCentral;

class SyncTextosLongosEngineTest : public ::testing::TestWithParam<MotorTextos> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-textos");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void puxarAteOFim(TerminalTextos& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalTextos a_, b_;
};

// The lengths the push cuts to are never above what this server declares, and every bounded
// text column of the server is among them: a column whose declared length changes fails here
// with the line to write.
TEST_P(SyncTextosLongosEngineTest, KnownLengthsFitTheServersColumns) {
  const auto servidor = declaradas(*a_.db, GetParam().tipo);
  ASSERT_FALSE(servidor.isEmpty());
  for (auto t = servidor.cbegin(); t != servidor.cend(); ++t) {
    for (auto c = t->cbegin(); c != t->cend(); ++c) {
      const int conhecida = LargurasTextoServidor::largura(t.key(), c.key());
      EXPECT_TRUE(conhecida > 0 && conhecida <= c.value()) << t.key().toStdString() << " " << c.key().toStdString()
                                                           << "=" << c.value() << " (conhecida: " << conhecida << ")";
    }
  }
  // and none is shorter than both servers declare: on this one, every known length of a column
  // this server bounds is its own or the other server's shorter one (64 or 191 against 255)
  for (auto t = LargurasTextoServidor::todas().cbegin(); t != LargurasTextoServidor::todas().cend(); ++t)
    for (auto c = t->cbegin(); c != t->cend(); ++c)
      if (const int aqui = servidor.value(t.key()).value(c.key(), 0); aqui > 0 && c.value() < aqui)
        EXPECT_TRUE(c.value() == 64 || c.value() == 191) << t.key().toStdString() << " " << c.key().toStdString();
}

TEST_P(SyncTextosLongosEngineTest, LongTextOfALocalFileIsCutAtPushAndReachesTheServerTerminal) {
  const int largura = LargurasTextoServidor::largura(QStringLiteral("clientes"), QStringLiteral("nome"));
  ASSERT_GT(largura, 0);
  // the cut falls inside a pair of surrogates: it keeps the whole character or none of it
  const QString nome = QString(largura - 1, QLatin1Char('n')) + QString::fromUtf8("\xF0\x9F\x98\x80") +
                       QString(10000 - largura, QLatin1Char('x'));
  ClienteModel novo;
  const QString id = UuidUtil::v7();
  novo.definirIdentidade(id, {});
  novo.nome = nome;
  novo.telefone = "1122220000";
  // the writer refuses the text where it is typed, in the act the customer form asks; a row an
  // older version stored whole still reaches the push, which cuts it
  {
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")},
                                                             QStringLiteral("cadastrar e alterar clientes"));
    EXPECT_THROW(ClienteRepository(b_.db, *b_.fila).insert(novo), AppException);
    EXPECT_EQ(b_.db->firstIntValue("SELECT COUNT(*) FROM clientes WHERE id = ?", {id}).value_or(-1), 0);
  }
  {
    const auto preparo = preparoDoTeste();
    // a second column, with no bound, holds the same words: only the bounded one is cut
    novo.nome = QStringLiteral("NOME-GRAVADO-ANTES");
    novo.observacoes = QStringLiteral("NOME-GRAVADO-ANTES");
    ClienteRepository(b_.db, *b_.fila).insert(novo);
    b_.db->rawUpdate("UPDATE clientes SET nome = ?, observacoes = ? WHERE id = ?", {nome, nome, id});
    const DbRows fila = b_.db->rawQuery("SELECT id, payload FROM sync_outbox WHERE entity_id = ?", {id});
    ASSERT_EQ(fila.size(), 1);
    const QString payload =
        SyncPayloadCodec::texto(fila.first().value("payload")).replace(QStringLiteral("NOME-GRAVADO-ANTES"), nome);
    b_.db->rawUpdate("UPDATE sync_outbox SET payload = ? WHERE id = ?",
                     {SyncPayloadCodec::paraGravar(*b_.db, payload), fila.first().value("id")});
  }
  auto emB = [&](const char* coluna) {
    const DbRows r = b_.db->rawQuery(QStringLiteral("SELECT %1 AS v FROM clientes WHERE id = ?").arg(coluna), {id});
    return r.isEmpty() ? QString() : r.first().value("v").toString();
  };
  auto nomeEmB = [&] { return emB("nome"); };
  ASSERT_EQ(nomeEmB(), nome);

  relogio_.advanceSecs(600);
  ASSERT_TRUE(b_.sync->executarPush()) << b_.sync->logs().join('\n').toStdString();
  EXPECT_EQ(b_.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND status != 'SYNCED'", {id})
                .value_or(-1),
            0)
      << b_.sync->logs().join('\n').toStdString();
  const QString logs = b_.sync->logs().join('\n');
  EXPECT_TRUE(logs.contains(QStringLiteral("tabela \"clientes\", coluna \"nome\", registro \"%1\": 10000 caracteres, "
                                           "enviados os primeiros %2.")
                                .arg(id)
                                .arg(largura)))
      << logs.toStdString();
  // the local file holds what the server took, as every other terminal does
  EXPECT_EQ(nomeEmB(), nome.left(largura + 1));
  EXPECT_EQ(emB("observacoes"), nome) << "a coluna sem limite foi cortada no terminal que a digitou";

  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  const DbRows noServidor = a_.db->rawQuery("SELECT nome, observacoes, telefone FROM clientes WHERE id = ?", {id});
  ASSERT_EQ(noServidor.size(), 1) << a_.sync->logs().join('\n').toStdString();
  EXPECT_EQ(noServidor.first().value("nome").toString(), nome.left(largura + 1));
  EXPECT_EQ(noServidor.first().value("observacoes").toString(), nome) << "a coluna sem limite chegou cortada";
  EXPECT_EQ(noServidor.first().value("telefone").toString(), "1122220000");
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncTextosLongosEngineTest,
                         ::testing::Values(MotorTextos{"postgresql", DatabaseType::postgresql},
                                           MotorTextos{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
