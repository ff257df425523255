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
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_pendencias.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/cliente_model.h"
#include "models/usuario_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorMescla {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorMescla& m, std::ostream* os) { *os << m.nome; }

struct TerminalMescla : TerminalNaCentral {
  std::unique_ptr<GuardaOutbox> guarda;
};

class SyncMesclaEngineTest : public ::testing::TestWithParam<MotorMescla> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-mescla");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    // every edit of the customers' writers, and of the merges, goes out with its row
    for (TerminalMescla* t : {&a_, &b_})
      if (auto s = std::dynamic_pointer_cast<SqliteDatabase>(t->db)) t->guarda = std::make_unique<GuardaOutbox>(s);
  }
  void TearDown() override {
    for (TerminalMescla* t : {&a_, &b_}) {
      if (t->guarda) EXPECT_EQ(t->guarda->semEntrada(), QStringList());
      t->guarda.reset();
    }
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void empurrar(TerminalMescla& t) { empurrarNaCentral(t, relogio_); }
  void puxarAteOFim(TerminalMescla& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }
  // the customer form's save, in the act it asks
  static EscopoDeOperacao cadastroDeClientes() {
    return EscopoDeOperacao::concedido({QStringLiteral("CUSTOMER_MANAGE")},
                                       QStringLiteral("cadastrar e alterar clientes"));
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
        ->firstIntValue(
            "SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND status IN ('PENDING', 'ERROR', "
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
    QString nomeEmA;                         // a's edit
    QString nomeEmB, telefoneEmB, emailEmB;  // b's, empty where b leaves the field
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
    {
      const auto ato = cadastroDeClientes();
      ClienteRepository(a_.db, *a_.fila).insert(novo);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(cliente(b_, id).value("nome").toString(), "Carla Dias");

    {
      const auto ato = cadastroDeClientes();
      ClienteModel emA = *ClienteRepository(a_.db, *a_.fila).getClienteById(id);
      emA.nome = c.nomeEmA;
      ClienteRepository(a_.db, *a_.fila).update(emA);
      ClienteModel emB = *ClienteRepository(b_.db, *b_.fila).getClienteById(id);
      if (!c.nomeEmB.isEmpty()) emB.nome = c.nomeEmB;
      if (!c.telefoneEmB.isEmpty()) emB.telefone = c.telefoneEmB;
      if (!c.emailEmB.isEmpty()) emB.email = c.emailEmB;
      ClienteRepository(b_.db, *b_.fila).update(emB);
    }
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

// An edit saved from a form opened before a pull: the form still holds the customer as it was
// before the other terminal's change, the pull brought that change in, and the save writes the
// old values of the fields the form left alone over it. Merged as it is queued against the row
// the form started from (the server would refuse it as made against an older version), the field
// changed here reaches everyone and the other terminal's change stays. A field the form changed that
// the other terminal changed too keeps the server's value and is listed on the terminal.
TEST_P(SyncMesclaEngineTest, AnEditFromAFormOpenedBeforeAPullIsMergedAndSentAgain) {
  struct Caso {
    const char* nome;
    QString nomeNoFormulario;  // a's form: the name as it was opened, or a's own new one
    QString nomeFica;
    bool nomePerdidoEmA;
  };
  const QList<Caso> casos = {
      {"campos-diferentes", "Carla Dias", "Carla Dias Ramos", false},
      {"mesmo-campo", "Carla (a)", "Carla Dias Ramos", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ClienteModel novo;
    const QString id = UuidUtil::v7();
    novo.definirIdentidade(id, {});
    novo.nome = "Carla Dias";
    novo.telefone = "1122220000";
    {
      const auto ato = cadastroDeClientes();
      ClienteRepository(a_.db, *a_.fila).insert(novo);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));

    // the form opens on a; b renames the customer; a pulls while the form stays open
    ClienteModel formulario = *ClienteRepository(a_.db, *a_.fila).getClienteById(id);
    ClienteModel emB = *ClienteRepository(b_.db, *b_.fila).getClienteById(id);
    emB.nome = "Carla Dias Ramos";
    {
      const auto ato = cadastroDeClientes();
      ClienteRepository(b_.db, *b_.fila).update(emB);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(cliente(a_, id).value("nome").toString(), "Carla Dias Ramos");

    formulario.nome = c.nomeNoFormulario;
    formulario.telefone = "11977776666";
    {
      const auto ato = cadastroDeClientes();
      ClienteRepository(a_.db, *a_.fila).update(formulario);
    }
    // merged as it is queued with the version a already received, and queued over it: the
    // server takes it at once
    EXPECT_EQ(cliente(a_, id).value("nome").toString(), c.nomeFica);
    EXPECT_EQ(cliente(a_, id).value("telefone").toString(), "11977776666");
    ASSERT_EQ(naFila(a_, id), 1);
    EXPECT_EQ(
        a_.db->firstIntValue("SELECT base_version FROM sync_outbox WHERE entity_id = ? AND status = 'PENDING'", {id})
            .value_or(-1),
        2);
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    EXPECT_EQ(naFila(a_, id), 0) << a_.sync->logs().join('\n').toStdString();
    EXPECT_FALSE(a_.sync->logs().join('\n').contains("Versão base"));

    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    for (TerminalMescla* t : {&a_, &b_}) {
      const DbRow r = cliente(*t, id);
      EXPECT_EQ(r.value("nome").toString(), c.nomeFica);
      EXPECT_EQ(r.value("telefone").toString(), "11977776666");
      EXPECT_EQ(naFila(*t, id), 0);
    }
    const DbRows lost = perdidos(a_, id);
    if (c.nomePerdidoEmA) {
      ASSERT_EQ(lost.size(), 1);
      EXPECT_EQ(lost.first().value("campo").toString(), "nome");
      EXPECT_EQ(lost.first().value("valor_local").toString(), c.nomeNoFormulario);
      EXPECT_EQ(lost.first().value("valor_servidor").toString(), c.nomeFica);
      // waiting for someone to look at it: counted, until put away
      a_.sync->atualizarContadorPendentes();
      EXPECT_GE(a_.sync->conflitosCampos(), 1);
      QString conflito;
      for (const QVariantMap& p : a_.sync->obterConflitosCampos())
        if (p.value("registro_id").toString() == id) conflito = p.value("id").toString();
      ASSERT_FALSE(conflito.isEmpty());
      const int antes = a_.sync->conflitosCampos();
      EXPECT_TRUE(a_.sync->dispensarConflitoCampo(conflito));
      EXPECT_EQ(a_.sync->conflitosCampos(), antes - 1);
      EXPECT_TRUE(perdidos(a_, id).isEmpty());
    } else {
      EXPECT_TRUE(lost.isEmpty());
    }
    EXPECT_TRUE(perdidos(b_, id).isEmpty());
  }
}

std::string nomeMotorMescla(const ::testing::TestParamInfo<MotorMescla>& info) { return info.param.nome; }

// The same cashier's password changed on both terminals before either pulls: the password that
// reached the server first stands, and the clash is listed as a differing password, never with
// either hash.
TEST_P(SyncMesclaEngineTest, APasswordChangedOnBothTerminalsIsListedWithoutItsHash) {
  const QString id = UuidUtil::v7();
  const QString login = QStringLiteral("caixa") + id.right(6);
  const auto editar = [](TerminalMescla& t) {
    return EscopoDeOperacao::concedido({QStringLiteral("USER_EDIT")}, QStringLiteral("alterar usuários"));
  };
  {
    UsuarioModel u(id, "Joana", login, {}, "Operador", false);
    u.passwordHash = QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$inicial");
    const auto ato = editar(a_);
    UsuarioRepository(a_.db, a_.fila.get()).insert(u);
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  const QString hashA = QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$senha-de-a");
  const QString hashB = QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$senha-de-b");
  for (auto [t, hash] : {std::pair{&a_, hashA}, std::pair{&b_, hashB}}) {
    const auto ato = editar(*t);
    UsuarioRepository repo(t->db, t->fila.get());
    UsuarioModel u = *repo.getById(id);
    u.passwordHash = hash;
    ASSERT_EQ(repo.update(u), 1);
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  EXPECT_EQ(a_.db->rawQuery("SELECT password_hash FROM usuarios WHERE id = ?", {id}).value(0).value("password_hash"),
            hashB);
  const DbRows listados = a_.db->rawQuery(
      "SELECT campo, valor_local, valor_servidor FROM sync_conflitos_campos WHERE tabela = 'usuarios' AND registro_id "
      "= ?",
      {id});
  bool senhaListada = false;
  for (const DbRow& r : listados) {
    const QString local = r.value("valor_local").toString();
    const QString servidor = r.value("valor_servidor").toString();
    EXPECT_FALSE(local.contains("argon2") || servidor.contains("argon2")) << r.value("campo").toString().toStdString();
    if (r.value("campo").toString() == "password_hash") {
      senhaListada = true;
      EXPECT_TRUE(servidor.contains("servidor, que vale")) << servidor.toStdString();
    }
  }
  EXPECT_TRUE(senhaListada);
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncMesclaEngineTest,
                         ::testing::Values(MotorMescla{"sqlite", DatabaseType::sqlite},
                                           MotorMescla{"postgresql", DatabaseType::postgresql},
                                           MotorMescla{"mariadb", DatabaseType::mysql}),
                         nomeMotorMescla);

}  // namespace
