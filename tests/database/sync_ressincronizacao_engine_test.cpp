// The clean resynchronisation on every engine, on databases the program itself built (a copy of
// the local file; server databases made by the program's server migrations), against the central
// server's stand-in process: the business tables emptied and reloaded from the server without
// being queued again, refused while changes wait to be sent, and a table that cannot be emptied
// taking the whole clear back (on PostgreSQL a failed statement ends the transaction).
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/nova_empresa_limpeza.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/central_server_processo.h"
#include "repositories/configuracao_repository.h"
#include "scratch_databases.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/passe_dos_dados_de_teste.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

struct MotorResync {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorResync& m, std::ostream* os) { *os << m.nome; }

class SyncRessincronizacaoEngineTest : public ::testing::TestWithParam<MotorResync> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-ressincronizacao");
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set("saas_api_url", servidor_->baseUrl());
    }
    sync_ = std::make_unique<SyncService>(db_);
    sync_->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = tempos.saudeMs = tempos.bootstrapMs = 5000;
    sync_->definirTemposLimite(tempos);
    sync_->usarCircuitBreaker(&breaker_);
    sync_->definirContextoEmpresa("12.ABC.345/0001-01", DescarteNaoEnviados::permitir);
    ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa 1", "STORE-001", sync_->tenantId(), "Loja"))
        << sync_->logs().join('\n').toStdString();
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    if (db_ && !gatilhoRemover_.isEmpty()) {
      const auto estrutura = estruturaDoTeste();
      db_->execute(gatilhoRemover_);
    }
    sync_.reset();
    servidor_.reset();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  QString valor(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QStringLiteral("<nenhuma>") : r.first().first().toString();
  }
  QMap<QString, qint64> contagens() {
    QMap<QString, qint64> out;
    QStringList tabelas = SyncService::tabelasRessincronizacao();
    tabelas << "sync_outbox"
            << "sync_dead_letter";
    for (const QString& t : tabelas)
      if (db_->hasTable(t)) out.insert(t, contar("SELECT COUNT(*) FROM " + t));
    return out;
  }
  void empurrar() {
    for (int i = 0; i < 5 && contar("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(sync_->executarPush()) << sync_->logs().join('\n').toStdString();
    ASSERT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  }
  // Deleting any customer fails from now on, in the engine's own way.
  void recusarExclusaoDeClientes() {
    const auto estrutura = estruturaDoTeste();
    switch (GetParam().tipo) {
      case DatabaseType::postgresql:
        db_->execute(
            "CREATE OR REPLACE FUNCTION recusa_exclusao_teste() RETURNS trigger LANGUAGE plpgsql AS "
            "'BEGIN RAISE EXCEPTION ''exclusão recusada pelo teste''; END;'");
        db_->execute(
            "CREATE TRIGGER recusa_exclusao BEFORE DELETE ON clientes FOR EACH ROW EXECUTE FUNCTION "
            "recusa_exclusao_teste()");
        gatilhoRemover_ = "DROP TRIGGER recusa_exclusao ON clientes";
        break;
      case DatabaseType::mysql:
        db_->execute(
            "CREATE TRIGGER recusa_exclusao BEFORE DELETE ON clientes FOR EACH ROW SIGNAL SQLSTATE '45000' "
            "SET MESSAGE_TEXT = 'exclusão recusada pelo teste'");
        gatilhoRemover_ = "DROP TRIGGER recusa_exclusao";
        break;
      default:
        db_->execute(
            "CREATE TRIGGER recusa_exclusao BEFORE DELETE ON clientes BEGIN "
            "SELECT RAISE(ABORT, 'exclusão recusada pelo teste'); END");
        gatilhoRemover_ = "DROP TRIGGER recusa_exclusao";
    }
  }

  void enviarLinhasDaLoja();
  void conferirIgualACentral();

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  std::unique_ptr<SyncService> sync_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  QString gatilhoRemover_;
};

TEST_P(SyncRessincronizacaoEngineTest, ReloadsFromTheServerRefusesWithUnsentChangesAndRollsBackAFailedClear) {
  // what the central server holds of the company
  const QVariantList itens{QVariantMap{{"id", "it-1"},
                                       {"produto_id", "p-1"},
                                       {"codigo_produto", "CAF-1"},
                                       {"descricao_produto", "Café"},
                                       {"quantidade", 2},
                                       {"preco_unitario_centavos", 900},
                                       {"total_centavos", 1800}}};
  const QVariantList pagamentos{
      QVariantMap{{"id", "pg-1"}, {"forma_pagamento_nome", "Dinheiro"}, {"valor_centavos", 1800}}};
  const struct {
    const char* entidade;
    const char* id;
    QVariantMap payload;
  } doServidor[] = {
      {"categorias", "cat-1", {{"nome", "Bebidas"}}},
      {"produtos",
       "p-1",
       {{"codigo_interno", "CAF-1"},
        {"codigo_barras", "7891000"},
        {"descricao", "Café"},
        {"categoria_id", "cat-1"},
        {"preco_venda_centavos", 900},
        {"estoque", 40.0}}},
      {"clientes", "c-1", {{"nome", "Ana Souza"}, {"cpf_cnpj", "12.ABC.345/0001-01"}}},
      {"caixas", "cx-1", {{"numero_caixa", 1}, {"status", "FECHADO"}}},
      {"vendas",
       "v-1",
       {{"numero_venda", "V-9001"},
        {"caixa_id", "cx-1"},
        {"cliente_id", "c-1"},
        {"total_centavos", 1800},
        {"subtotal_centavos", 1800},
        {"itens", itens},
        {"pagamentos", pagamentos}}},
      {"payment_integrations", "pi-1", {{"provider", "MERCADO_PAGO"}, {"ativo", 1}, {"mp_access_token", "APP-claro"}}},
  };
  for (const auto& s : doServidor) {
    QVariantMap p = s.payload;
    p.insert("id", s.id);
    sync_->adicionarOutbox(*db_, s.entidade, s.id, "INSERT", p);
  }
  empurrar();
  const qint64 fimDoLog = servidor_->mudancas(sync_->tenantId()).last().toMap().value("seq").toLongLong();
  // a row of this terminal alone, never sent
  guarda_.semVigiar([&] {
    const auto preparo = preparoDoTeste();
    db_->insert("categorias", {{"id", "cat-so-aqui"},
                               {"nome", "Só aqui"},
                               {"criado_em", "2026-01-01T00:00:00Z"},
                               {"atualizado_em", "2026-01-01T00:00:00Z"}});
  });

  sync_->limparERessincronizarPorCnpj();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM categorias WHERE id = 'cat-so-aqui'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(valor("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"), QString::number(fimDoLog));
  EXPECT_EQ(valor("SELECT descricao FROM produtos WHERE id = 'p-1'"), "Café");
  EXPECT_EQ(valor("SELECT categoria_id FROM produtos WHERE id = 'p-1'"), "cat-1");
  EXPECT_EQ(contar("SELECT total_centavos FROM vendas WHERE id = 'v-1'"), 1800);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 'v-1'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = 'v-1'"), 1);
  EXPECT_EQ(valor("SELECT nome FROM clientes WHERE id = 'c-1'"), "Ana Souza");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1"), 1);
  const QString token = valor("SELECT mp_access_token FROM payment_integrations WHERE id = 'pi-1'");
  EXPECT_TRUE(ProtecaoSegredos::isEncrypted(token)) << token.toStdString();
  EXPECT_EQ(sync_->status(), SyncStatusState::upToDate);
  // nothing the server sent goes back as this terminal's change
  sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_);
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id IN ('cat-1', 'p-1', 'c-1', 'cx-1', 'v-1', 'pi-1')"), 0);
  db_->execute("DELETE FROM sync_outbox");  // this terminal's own rows the scan found

  // a change not yet sent refuses the clear and keeps every row
  sync_->adicionarOutbox(*db_, "clientes", "c-2", "INSERT", {{"id", "c-2"}, {"nome", "Bruno"}});
  const auto antes = contagens();
  try {
    sync_->limparERessincronizarPorCnpj();
    ADD_FAILURE() << "a ressincronização apagou uma alteração não enviada";
  } catch (const AppException& e) {
    EXPECT_TRUE(
        e.mensagem().startsWith("Ressincronização bloqueada: 1 alteração deste terminal ainda não foi "
                                "enviada"))
        << e.mensagem().toStdString();
  }
  EXPECT_EQ(contagens(), antes);

  // sent, the clear may run; a customer that cannot be deleted takes all of it back
  empurrar();
  const auto enviados = contagens();
  ASSERT_GT(enviados.value("vendas"), 0);
  ASSERT_GT(enviados.value("sync_outbox"), 0);
  recusarExclusaoDeClientes();
  try {
    sync_->limparERessincronizarPorCnpj();
    ADD_FAILURE() << "a limpeza terminou apesar da falha";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(),
              "Não foi possível limpar os dados locais para a ressincronização (tabela clientes). "
              "Nenhum dado foi apagado.");
  }
  EXPECT_EQ(contagens(), enviados);
  EXPECT_EQ(valor("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"), QString::number(fimDoLog));
  EXPECT_FALSE(sync_->sincronizando());
  // the connection is usable afterwards
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE id = 'v-1'"), 1);
}

// What this terminal itself sent of the shop: a supplier, a chart, an account location and a
// payable naming them, a category. The pull leaves a terminal's own changes out.
void SyncRessincronizacaoEngineTest::enviarLinhasDaLoja() {
  const struct {
    const char* entidade;
    const char* id;
    QVariantMap payload;
  } enviados[] = {
      {"fornecedores", "forn-1", {{"razao_social", "Distribuidora Real Ltda"}, {"nome_fantasia", "Dist Real"}}},
      {"plano_contas", "pc-1", {{"codigo", "3.1"}, {"nome", "Despesas operacionais"}, {"tipo", "DESPESA"}}},
      {"plano_contas", "pc-2", {{"codigo", "3.1.1"}, {"nome", "Aluguel"}, {"tipo", "DESPESA"}, {"pai_id", "pc-1"}}},
      {"locais_conta", "lc-1", {{"nome", "Banco do Bairro"}, {"tipo", "BANCO"}}},
      {"contas_pagar",
       "cp-1",
       {{"descricao", "Aluguel de janeiro"},
        {"valor_centavos", 15000},
        {"valor_original_centavos", 15000},
        {"data_vencimento", "2027-01-10"},
        {"status", "PENDENTE"},
        {"fornecedor_id", "forn-1"},
        {"plano_conta_id", "pc-2"},
        {"local_conta_id", "lc-1"}}},
      {"categorias", "cat-1", {{"nome", "Bebidas"}}},
  };
  for (const auto& e : enviados) {
    QVariantMap p = e.payload;
    p.insert("id", e.id);
    sync_->adicionarOutbox(*db_, e.entidade, e.id, "INSERT", p);
  }
  ASSERT_NO_FATAL_FAILURE(empurrar());
  for (const QVariant& m : servidor_->mudancas(sync_->tenantId()))
    ASSERT_EQ(m.toMap().value("origin_device_id").toString(), sync_->deviceId());
}

// Every table the central's log holds, row by row: its live ids here, the payable with its
// figures and references, and nothing loaded goes back out as this terminal's new rows.
void SyncRessincronizacaoEngineTest::conferirIgualACentral() {
  const QString tenant = sync_->tenantId();
  QSet<QString> entidades;
  for (const QVariant& m : servidor_->mudancas(tenant)) entidades.insert(m.toMap().value("entity").toString());
  for (const char* enviada : {"fornecedores", "plano_contas", "locais_conta", "contas_pagar", "categorias"})
    ASSERT_TRUE(entidades.contains(QString::fromLatin1(enviada))) << enviada;
  for (const QString& entidade : entidades) {
    const auto def = SyncRegistry::instance().obter(entidade);
    ASSERT_TRUE(def.has_value()) << entidade.toStdString();
    QStringList naCentral;
    for (const QVariant& l : servidor_->linhas(tenant, entidade))
      if (!l.toMap().value("__apagada").toBool()) naCentral << l.toMap().value("__entity_id").toString();
    QStringList aqui;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT id FROM %1").arg(def->localTable)))
      if (naCentral.contains(r.value("id").toString())) aqui << r.value("id").toString();
    naCentral.sort();
    aqui.sort();
    EXPECT_EQ(aqui.join(", ").toStdString(), naCentral.join(", ").toStdString())
        << entidade.toStdString() << "\n"
        << sync_->logs().join('\n').toStdString();
  }
  EXPECT_EQ(contar("SELECT valor_centavos FROM contas_pagar WHERE id = 'cp-1'"), 15000);
  EXPECT_EQ(valor("SELECT fornecedor_id FROM contas_pagar WHERE id = 'cp-1'"), "forn-1");
  EXPECT_EQ(valor("SELECT nome FROM plano_contas WHERE id = 'pc-2'"), "Aluguel");
  sync_->assegurarTodasTabelasLocaisEnfileiradas(*db_);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED' AND entity_id IN ('forn-1', 'pc-1', "
                   "'pc-2', 'lc-1', 'cp-1', "
                   "'cat-1')"),
            0);
}

// The shop brought back by its own company after the wipe: what this terminal itself sent before
// comes back with the rest, table by table as the central holds it, with no user nobody made and
// no first-start passwords file.
TEST_P(SyncRessincronizacaoEngineTest, AfterTheWipeTheReloadBringsBackEverythingThisTerminalSent) {
  ASSERT_NO_FATAL_FAILURE(enviarLinhasDaLoja());

  // the same company's wipe, as its road runs it: emptied, then pointed at it and registered again
  guarda_.semVigiar([&] {
    NovaEmpresaLimpeza::limpar(
        PasseDosDadosDeTeste::sobreEmpresaRegistrada(), *db_,
        {{"razao_social", "Loja Real Ltda"}, {"nome_fantasia", "Loja Real"}, {"cnpj_cpf", "12.ABC.345/0001-01"}},
        QString(), true);
    // the switch seeds the emptied base's default rows again; the load decides which stay
    sync_->definirContextoEmpresa("12.ABC.345/0001-01", DescarteNaoEnviados::permitir);
  });
  ASSERT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);
  ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa 1", "STORE-001", sync_->tenantId(), "Loja"))
      << sync_->logs().join('\n').toStdString();

  const QStringList naoTrazidas = sync_->limparERessincronizarPorCnpj(DescarteNaoEnviados::recusar);

  ASSERT_NO_FATAL_FAILURE(conferirIgualACentral());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE login = 'admin'"), 0);
  if (GetParam().tipo == DatabaseType::sqlite) EXPECT_FALSE(QFile::exists(InitialPassword::arquivoPara(db_->path())));
  // what the central could not bring is named: this one does not know every table of this terminal
  EXPECT_FALSE(naoTrazidas.isEmpty());
  EXPECT_EQ(sync_->status(), SyncStatusState::upToDate);
  db_->execute("DELETE FROM sync_outbox");
}

// "Baixar todos os dados" over the shop's own data, some of what this terminal sent lost here
// since: every row the central holds is back, this terminal's own included. A change the central
// has not taken refuses it first, with nothing changed here.
TEST_P(SyncRessincronizacaoEngineTest, TheFullDownloadBringsBackEverythingThisTerminalSent) {
  // a server's database is the run's: the rows another test of this suite loaded under these ids go
  guarda_.semVigiar([&] {
    const auto preparo = preparoDoTeste();
    for (const char* t : {"contas_pagar", "fornecedores", "plano_contas", "locais_conta", "categorias"})
      db_->execute(QStringLiteral("DELETE FROM %1 WHERE id IN ('forn-1', 'pc-1', 'pc-2', 'lc-1', 'cp-1', 'cat-1')")
                       .arg(QLatin1String(t)));
    for (const char* t : {"sync_processed_events", "sync_versoes_base"})
      if (db_->hasTable(QLatin1String(t))) db_->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
  });
  ASSERT_NO_FATAL_FAILURE(enviarLinhasDaLoja());
  guarda_.semVigiar([&] {
    const auto preparo = preparoDoTeste();
    for (const char* t : {"contas_pagar", "fornecedores"}) db_->execute(QStringLiteral("DELETE FROM %1").arg(t));
  });
  ASSERT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);

  // a customer the central refuses stays unsent: the download would write over it
  servidor_->definirResultado("c-recusado", "ERROR", "recusado pelo teste");
  sync_->adicionarOutbox(*db_, "clientes", "c-recusado", "INSERT", {{"id", "c-recusado"}, {"nome", "Bruno"}});
  const QString cursorAntes = valor("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'");
  const auto antes = contagens();
  try {
    sync_->sincronizacaoCompletaDesdeZero(std::nullopt);
    ADD_FAILURE() << "baixou por cima de uma alteração não enviada";
  } catch (const AppException& e) {
    EXPECT_TRUE(
        e.mensagem().startsWith("Não foi possível baixar todos os dados: 1 alteração deste terminal ainda "
                                "não foi enviada"))
        << e.mensagem().toStdString();
  }
  sync_->aguardarCiclo();
  EXPECT_EQ(contagens(), antes);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM contas_pagar"), 0);
  EXPECT_EQ(valor("SELECT valor FROM configuracoes WHERE chave = 'last_server_cursor'"), cursorAntes);
  EXPECT_FALSE(sync_->sincronizando());

  db_->execute("DELETE FROM sync_outbox WHERE entity_id = 'c-recusado'");
  sync_->sincronizacaoCompletaDesdeZero(std::nullopt);
  sync_->aguardarCiclo();
  ASSERT_NO_FATAL_FAILURE(conferirIgualACentral());
  db_->execute("DELETE FROM sync_outbox");
}

std::string nomeMotorResync(const ::testing::TestParamInfo<MotorResync>& info) { return info.param.nome; }

INSTANTIATE_TEST_SUITE_P(Motores, SyncRessincronizacaoEngineTest,
                         ::testing::Values(MotorResync{"sqlite", DatabaseType::sqlite},
                                           MotorResync{"postgresql", DatabaseType::postgresql},
                                           MotorResync{"mariadb", DatabaseType::mysql}),
                         nomeMotorResync);

}  // namespace
