// A supplier, a carrier and a money account edited on two terminals before either pulls, each
// terminal's edit pushed in turn, against the central server's stand-in process: fields changed
// on one terminal only are kept everywhere; a field both changed keeps the value that reached the
// server first, and the other terminal's value waits in its pending tab.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/fornecedor_model.h"
#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "models/transportadora_model.h"
#include "models/veiculo_model.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/plano_conta_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/veiculo_repository.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "terminais_na_central.h"

namespace {

// What a form saves: one column changed over the row it loaded.
using Salvar = std::function<void(const QString& coluna, const QString& valor)>;

// One register kept through its own repository: `criar` makes it on a terminal, `abrir` loads it
// there as its form does and gives the form's save of one changed column.
struct Cadastro {
  const char* tabela;
  std::function<void(TerminalNaCentral&, const QString& id)> criar;
  std::function<Salvar(TerminalNaCentral&, const QString& id)> abrir;
  const char* campoA;  // a's column
  const char* campoB;  // b's, in the case of different fields
};

QVariantMap linha(TerminalNaCentral& t, const char* tabela, const QString& id) {
  const DbRows r = t.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {id});
  return r.isEmpty() ? QVariantMap() : r.first();
}

void definir(std::optional<QString>& campo, const QString& coluna, const QString& nome, const QString& valor) {
  if (coluna == nome) campo = valor;
}

const QList<Cadastro>& cadastros() {
  static const QList<Cadastro> c = {
      {"fornecedores",
       [](TerminalNaCentral& t, const QString& id) {
         FornecedorModel f("Atacado Bom Preço Ltda", id, id);
         FornecedorRepository(t.db, *t.fila).insert(f);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         FornecedorModel f = *FornecedorRepository(t.db, *t.fila).getFornecedorById(id);
         return [&t, f](const QString& coluna, const QString& valor) mutable {
           definir(f.nomeFantasia, coluna, "nome_fantasia", valor);
           definir(f.telefone, coluna, "telefone", valor);
           FornecedorRepository(t.db, *t.fila).update(f);
         };
       },
       "nome_fantasia", "telefone"},
      {"transportadoras",
       [](TerminalNaCentral& t, const QString& id) {
         TransportadoraModel m;
         m.id = id;
         m.razaoSocial = "Transportes Rápidos Ltda";
         m.cnpjCpf = "11222333000181";
         m.logradouro = "Rua das Flores";
         TransportadoraRepository({t.db, t.fila.get(), nullptr}).salvar(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         TransportadoraModel m = TransportadoraModel::fromMap(linha(t, "transportadoras", id));
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           definir(m.logradouro, coluna, "logradouro", valor);
           definir(m.telefone, coluna, "telefone", valor);
           TransportadoraRepository({t.db, t.fila.get(), nullptr}).salvar(m);
         };
       },
       "logradouro", "telefone"},
      {"locais_conta",
       [](TerminalNaCentral& t, const QString& id) {
         LocalContaModel m;
         m.id = id;
         m.nome = "Banco da loja";
         m.tipo = "CONTA_CORRENTE";
         LocalContaRepository(t.db, *t.fila).insert(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         LocalContaModel m = LocalContaModel::fromMap(linha(t, "locais_conta", id));
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           definir(m.descricao, coluna, "descricao", valor);
           definir(m.agencia, coluna, "agencia", valor);
           LocalContaRepository(t.db, *t.fila).update(m);
         };
       },
       "descricao", "agencia"},
      // two-way tables outside the first registers: the server holds them to their versions as
      // the registry says, not by a list of its own
      {"veiculos",
       [](TerminalNaCentral& t, const QString& id) {
         VeiculoModel m;
         m.id = id;
         m.placa = "ABC1D23";
         VeiculoRepository({t.db, t.fila.get(), nullptr}).salvar(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         VeiculoModel m = VeiculoModel::fromMap(linha(t, "veiculos", id));
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           definir(m.observacao, coluna, "observacao", valor);
           definir(m.proprietarioNome, coluna, "proprietario_nome", valor);
           VeiculoRepository({t.db, t.fila.get(), nullptr}).salvar(m);
         };
       },
       "observacao", "proprietario_nome"},
      {"plano_contas",
       [](TerminalNaCentral& t, const QString& id) {
         PlanoContaModel m;
         m.id = id;
         m.nome = "Despesas com frete";
         m.tipo = "DESPESA";
         PlanoContaRepository(t.db, *t.fila).insert(m);
       },
       [](TerminalNaCentral& t, const QString& id) -> Salvar {
         PlanoContaModel m = *PlanoContaRepository(t.db, *t.fila).getById(id);
         return [&t, m](const QString& coluna, const QString& valor) mutable {
           if (coluna == "nome") m.nome = valor;
           definir(m.descricao, coluna, "descricao", valor);
           PlanoContaRepository(t.db, *t.fila).update(m);
         };
       },
       "descricao", "nome"},
  };
  return c;
}

class SyncMesclaCadastrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-cadastros");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }
  void empurrar(TerminalNaCentral& t) { empurrarNaCentral(t, relogio_); }
  void puxarAteOFim(TerminalNaCentral& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }
  static DbRows conflitos(TerminalNaCentral& t, const char* tabela, const QString& id) {
    return t.db->rawQuery(
        "SELECT campo, valor_local, valor_servidor FROM sync_conflitos_campos WHERE tabela = ? AND "
        "registro_id = ?",
        {QString::fromLatin1(tabela), id});
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_;
};

TEST_F(SyncMesclaCadastrosTest, EditsOfOneRowOnTwoTerminalsConvergeFieldByField) {
  for (const Cadastro& c : cadastros()) {
    for (const bool mesmoCampo : {false, true}) {
      SCOPED_TRACE(std::string(c.tabela) + (mesmoCampo ? " mesmo-campo" : " campos-diferentes"));
      const QString id = UuidUtil::v7();
      c.criar(a_, id);
      ASSERT_NO_FATAL_FAILURE(empurrar(a_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
      ASSERT_FALSE(linha(b_, c.tabela, id).isEmpty());

      const QString campoB = QString::fromLatin1(mesmoCampo ? c.campoA : c.campoB);
      c.abrir(a_, id)(c.campoA, "1133330001");
      c.abrir(b_, id)(campoB, "1133330002");
      ASSERT_NO_FATAL_FAILURE(empurrar(a_));
      ASSERT_NO_FATAL_FAILURE(empurrar(b_));
      for (int volta = 0; volta < 2; ++volta) {
        for (TerminalNaCentral* t : {&a_, &b_}) {
          ASSERT_NO_FATAL_FAILURE(puxarAteOFim(*t));
          ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        }
      }
      for (TerminalNaCentral* t : {&a_, &b_}) {
        const QVariantMap r = linha(*t, c.tabela, id);
        // a's edit reached the server first
        EXPECT_EQ(r.value(c.campoA).toString(), "1133330001");
        if (!mesmoCampo) EXPECT_EQ(r.value(c.campoB).toString(), "1133330002");
      }
      const DbRows emB = conflitos(b_, c.tabela, id);
      EXPECT_TRUE(conflitos(a_, c.tabela, id).isEmpty());
      if (mesmoCampo) {
        ASSERT_EQ(emB.size(), 1);
        EXPECT_EQ(emB.first().value("campo").toString(), c.campoA);
        EXPECT_EQ(emB.first().value("valor_local").toString(), "1133330002");
        EXPECT_EQ(emB.first().value("valor_servidor").toString(), "1133330001");
      } else {
        EXPECT_TRUE(emB.isEmpty()) << emB.value(0).value("campo").toString().toStdString();
      }
    }
  }
}

// A form open on a while b's edit of another field arrives: its save sends what its user changed,
// never the rest of the row it loaded, and b's field stays on both terminals and the server.
TEST_F(SyncMesclaCadastrosTest, AFormOpenWhileAnotherTerminalsEditArrivesKeepsThatEdit) {
  for (const Cadastro& c : cadastros()) {
    SCOPED_TRACE(c.tabela);
    const QString id = UuidUtil::v7();
    c.criar(a_, id);
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    Salvar formA = c.abrir(a_, id);
    c.abrir(b_, id)(c.campoB, "1133330002");
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(linha(a_, c.tabela, id).value(c.campoB).toString(), "1133330002");
    formA(c.campoA, "1133330001");
    EXPECT_EQ(linha(a_, c.tabela, id).value(c.campoB).toString(), "1133330002");
    for (int volta = 0; volta < 2; ++volta) {
      for (TerminalNaCentral* t : {&a_, &b_}) {
        ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        ASSERT_NO_FATAL_FAILURE(puxarAteOFim(*t));
      }
    }
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(t == &a_ ? "a" : "b");
      const QVariantMap r = linha(*t, c.tabela, id);
      EXPECT_EQ(r.value(c.campoA).toString(), "1133330001");
      EXPECT_EQ(r.value(c.campoB).toString(), "1133330002");
      EXPECT_TRUE(conflitos(*t, c.tabela, id).isEmpty())
          << conflitos(*t, c.tabela, id).value(0).value("campo").toString().toStdString();
    }
    QVariantMap noServidor;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), c.tabela))
      if (v.toMap().value("id").toString() == id) noServidor = v.toMap();
    EXPECT_EQ(noServidor.value(c.campoA).toString(), "1133330001");
    EXPECT_EQ(noServidor.value(c.campoB).toString(), "1133330002");
  }
}

// Every two-way table of the registry is held to its versions by the server, but the ones
// whose rows are never merged field by field.
TEST(SyncContratoTest, EveryTwoWayEntityOfTheRegistryIsHeldToItsVersions) {
  int versionadas = 0;
  for (const SyncEntityDefinition& d : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (d.direction != SyncDirection::bidirecional) {
      EXPECT_FALSE(SyncRegistry::instance().mantemVersoes(d.key)) << d.key.toStdString();
      continue;
    }
    const bool fora = SyncRegistry::foraDaMescla(d.localTable);
    EXPECT_EQ(SyncRegistry::instance().mantemVersoes(d.key), !fora) << d.key.toStdString();
    EXPECT_EQ(SyncRegistry::instance().mantemVersoes(d.localTable), !fora) << d.localTable.toStdString();
    if (!fora) ++versionadas;
  }
  for (const char* t : {"veiculos", "plano_contas", "motoristas", "rotas", "seguradoras", "servicos", "ordens_servico",
                        "pedidos_compra", "armazens", "clientes", "produtos"})
    EXPECT_TRUE(SyncRegistry::instance().mantemVersoes(QString::fromLatin1(t))) << t;
  EXPECT_GT(versionadas, 12);
}

}  // namespace
