// Edits of one customer on two terminals between synchronisations, the first terminal's database
// on every engine (a local file, or a server database the program's migrations built) and the
// second a local file, against the central server's stand-in process: the second terminal's edit
// reaches the server first, the first's is still queued when it arrives, and the two are merged
// field by field against the row both last agreed with the server.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/database/database_helper.h"
#include "core/database/sync_pendencias.h"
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
#include "support/test_env.h"

namespace {

struct MotorMescla {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorMescla& m, std::ostream* os) { *os << m.nome; }

struct TerminalMescla {
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> fila;
};

class SyncMesclaEngineTest : public ::testing::TestWithParam<MotorMescla> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite)
      BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-mescla");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    if (GetParam().tipo == DatabaseType::sqlite) {
      a_.db = BancoModelo::abrirTerminal(dir_.filePath("a.db"), dir_.filePath("prefs-a"), servidor_->baseUrl());
    } else {
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs-a"));
      QSettings().remove(DispositivoLocal::kChavePreferencia);
      a_.db = bancoDoPrograma(GetParam().tipo, {});
      ConfiguracaoRepository(a_.db).set("saas_api_url", servidor_->baseUrl());
    }
    ASSERT_NO_FATAL_FAILURE(iniciar(a_, "a"));
    b_.db = BancoModelo::abrirTerminal(dir_.filePath("b.db"), dir_.filePath("prefs-b"), servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciar(b_, "b"));
  }
  void TearDown() override {
    for (TerminalMescla* t : {&a_, &b_}) {
      t->fila.reset();
      t->sync.reset();
      if (t->db) t->db->close();
      t->db.reset();
    }
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void iniciar(TerminalMescla& t, const QString& nome) {
    t.sync = std::make_unique<SyncService>(t.db);
    t.sync->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = 5000;
    t.sync->definirTemposLimite(tempos);
    t.sync->usarCircuitBreaker(&breaker_);
    t.fila = std::make_unique<SyncOutboxPort>(*t.sync);
    t.sync->definirContextoEmpresa("12.345.678/0001-90", DescarteNaoEnviados::permitir);
    ASSERT_TRUE(t.sync->registrarTerminal(t.sync->deviceId(), "Caixa " + nome, "STORE-001", t.sync->tenantId(), "Loja"))
        << t.sync->logs().join('\n').toStdString();
    // a server database of the run may hold a cursor of another test's stand-in
    ConfiguracaoRepository(t.db).set("last_server_cursor", "0");
  }
  void empurrar(TerminalMescla& t) {
    relogio_.advanceSecs(600);
    t.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
    ASSERT_TRUE(t.sync->executarPush()) << t.sync->logs().join('\n').toStdString();
  }
  void puxarAteOFim(TerminalMescla& t) {
    qint64 fim = 0;
    for (const QVariant& m : servidor_->mudancas(t.sync->tenantId()))
      fim = std::max(fim, m.toMap().value("seq").toLongLong());
    for (int i = 0; i < 20; ++i) {
      relogio_.advanceSecs(600);
      if (t.sync->executarPull() && t.sync->obterUltimoCursor() == fim) return;
    }
    FAIL() << "o terminal não chegou ao fim do registro do servidor\n" << t.sync->logs().join('\n').toStdString();
  }
  static DbRow cliente(TerminalMescla& t, const QString& id) {
    const DbRows r = t.db->rawQuery("SELECT nome, telefone, email FROM clientes WHERE id = ?", {id});
    return r.isEmpty() ? DbRow() : r.first();
  }
  static DbRows perdidos(TerminalMescla& t, const QString& id) {
    return t.db->rawQuery(
        "SELECT campo, valor_local, valor_servidor FROM sync_conflitos_campos WHERE tabela = 'clientes' AND "
        "registro_id = ?",
        {id});
  }
  static qint64 naFila(TerminalMescla& t, const QString& id) {
    return t.db
        ->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND status IN ('PENDING', 'ERROR', "
                        "'SENDING', 'CONFLICT')",
                        {id})
        .value_or(-1);
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalMescla a_, b_;
};

TEST_P(SyncMesclaEngineTest, TwoTerminalsEditsOfOneCustomerMergeFieldByField) {
  struct Caso {
    const char* nome;
    QString nomeEmA;                          // a's edit
    QString nomeEmB, telefoneEmB, emailEmB;   // b's, empty where b leaves the field
    QString nomeFica, telefoneFica;
    bool nomePerdidoEmA;
  };
  const QList<Caso> casos = {
      // a changes the name, b the telephone: both survive on both
      {"campos-diferentes", "Carla Dias Ramos", "", "1133330000", "", "Carla Dias Ramos", "1133330000", false},
      // both change the name, b its e-mail too: b's name reached the server first and stays; a's
      // is kept to be shown on a; b's e-mail reaches a
      {"mesmo-campo", "Carla (a)", "Carla (b)", "", "carla@exemplo.com.br", "Carla (b)", "1122220000", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ClienteModel novo;
    const QString id = UuidUtil::v7();
    novo.definirIdentidade(id, {});
    novo.nome = "Carla Dias";
    novo.telefone = "1122220000";
    ClienteRepository(a_.db, *a_.fila).insert(novo);
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(cliente(b_, id).value("nome").toString(), "Carla Dias");

    ClienteModel emA = *ClienteRepository(a_.db, *a_.fila).getClienteById(id);
    emA.nome = c.nomeEmA;
    ClienteRepository(a_.db, *a_.fila).update(emA);
    ClienteModel emB = *ClienteRepository(b_.db, *b_.fila).getClienteById(id);
    if (!c.nomeEmB.isEmpty()) emB.nome = c.nomeEmB;
    if (!c.telefoneEmB.isEmpty()) emB.telefone = c.telefoneEmB;
    if (!c.emailEmB.isEmpty()) emB.email = c.emailEmB;
    ClienteRepository(b_.db, *b_.fila).update(emB);
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));

    // a's edit still waits when b's arrives
    ASSERT_EQ(naFila(a_, id), 1);
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    EXPECT_EQ(cliente(a_, id).value("nome").toString(), c.nomeFica);
    EXPECT_EQ(cliente(a_, id).value("telefone").toString(), c.telefoneFica);
    EXPECT_EQ(cliente(a_, id).value("email").toString(), c.emailEmB);
    const DbRows lost = perdidos(a_, id);
    if (c.nomePerdidoEmA) {
      ASSERT_EQ(lost.size(), 1);
      EXPECT_EQ(lost.first().value("campo").toString(), "nome");
      EXPECT_EQ(lost.first().value("valor_local").toString(), c.nomeEmA);
      EXPECT_EQ(lost.first().value("valor_servidor").toString(), c.nomeEmB);
      // nothing of a's edit is left to send
      EXPECT_EQ(naFila(a_, id), 0);
    } else {
      EXPECT_TRUE(lost.isEmpty());
      ASSERT_EQ(naFila(a_, id), 1);  // the merged row
      ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    }
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    for (TerminalMescla* t : {&a_, &b_}) {
      const DbRow r = cliente(*t, id);
      EXPECT_EQ(r.value("nome").toString(), c.nomeFica);
      EXPECT_EQ(r.value("telefone").toString(), c.telefoneFica);
      EXPECT_EQ(r.value("email").toString(), c.emailEmB);
      EXPECT_EQ(naFila(*t, id), 0);
    }
    EXPECT_TRUE(perdidos(b_, id).isEmpty());
  }
  EXPECT_EQ(SyncPendencias::contarNaoEnviadas(*b_.db), 0);
}

std::string nomeMotorMescla(const ::testing::TestParamInfo<MotorMescla>& info) { return info.param.nome; }

INSTANTIATE_TEST_SUITE_P(Motores, SyncMesclaEngineTest,
                         ::testing::Values(MotorMescla{"sqlite", DatabaseType::sqlite},
                                           MotorMescla{"postgresql", DatabaseType::postgresql},
                                           MotorMescla{"mariadb", DatabaseType::mysql}),
                         nomeMotorMescla);

}  // namespace
