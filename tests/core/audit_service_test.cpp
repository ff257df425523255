/*
 * Runs the audit services against a database from the fixture and reads the stored rows back with
 * SQL or through the history readers. General events go through AuditService or AuditLogRepository
 * into audit_logs, fiscal ones through FiscalAuditService into auditoria_fiscal. The user and the
 * installation's company come from the static AuditContext, so a test must set them before
 * recording the event they should affect. Handing over a transaction ties the audit row to the
 * caller's commit or rollback, while the failure tests break a table and check that the caller
 * carries on.
 */
#include <gtest/gtest.h>

#include "audit_db_fixture.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"
#include "core/audit/audit_service.h"
#include "core/audit/fiscal_audit_service.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"

#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

// A brand-new local database file per test, opened through the helper as the app does.
class AuditDatabaseTest : public AuditDbFixture {
 protected:
  // The id breaks ties between equal timestamps, so the order is repeatable, but it is not
  // insertion order. Tests with several rows look them up by event instead of by position.
  DbRows auditRows() { return db()->rawQuery("SELECT * FROM audit_logs ORDER BY criado_em, id"); }

  // A table name cannot be a bound parameter, so it is pasted into the SQL: pass literals. A query
  // without a value gives -1, which cannot be mistaken for the 0 of an empty table.
  qint64 count(const QString& table) {
    return db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value_or(-1);
  }

  // Stands for the caller's own data: tests write here and to audit_logs in one transaction and
  // compare what survives. The scope object must live until the statement has run, hence the named
  // local.
  void createBusinessTable() {
    const auto estrutura = estruturaDoTeste();
    db()->execute("CREATE TABLE IF NOT EXISTS negocio (id TEXT PRIMARY KEY, nome TEXT)");
  }
};

}  // namespace

// Gives the event a value for its optional fields so that no stored column has a reason to be
// null.
TEST_F(AuditDatabaseTest, FirstRowOnNewDatabaseKeepsEveryColumn) {
  AuditContext::setUsuario(QString("emp-1"), QString("fil-1"), "u1", "Ana");
  AuditEventOptions o;
  o.entidadeId = "p1";
  o.before = QVariantMap{{"nome", "A"}};
  o.after = QVariantMap{{"nome", "B"}};
  o.detalhes = AuditDetails{{"k", "v"}};
  o.motivo = "ajuste";
  o.usuarioPerfil = "Gerente";
  o.autorizadorId = "s1";
  o.autorizadorNome = "Sup";
  o.autorizadorPerfil = "Supervisor";
  AuditService::instance().recordEvent(AuditAction::update, "produto", "ALTERACAO_PRECO", o);

  const DbRows rows = auditRows();
  // ASSERT rather than EXPECT: the test must stop here on an empty result, because first() needs
  // at least one row.
  ASSERT_EQ(rows.size(), 1);
  const DbRow& row = rows.first();
  // The loop follows the model's own column list, so a column added to the model is checked too
  // and fails here until the event above leads to a value for it.
  for (const QString& column : AuditLogModel::columnNames()) {
    EXPECT_TRUE(row.contains(column)) << column.toStdString();
    EXPECT_FALSE(row.value(column).isNull()) << column.toStdString();
  }
  EXPECT_EQ(row.value("usuario_nome").toString(), "Ana");
  // Compared with the context after the event was recorded, so the operation id has to stay the
  // same between the two reads.
  EXPECT_EQ(row.value("operation_id").toString(), AuditContext::current().operationId());
  // The description was not passed in: it is expected as the event name and the reason joined by a
  // colon, "ALTERACAO_PRECO" and "ajuste".
  EXPECT_EQ(row.value("descricao").toString(), "ALTERACAO_PRECO: ajuste");
  // The module was not passed either; it has to follow from the entity type "produto".
  EXPECT_EQ(row.value("modulo").toString(), "Produtos");
  EXPECT_EQ(row.value("situacao").toString(), "REGULAR");
  EXPECT_EQ(row.value("terminal_id").toString(), "Terminal local");
  EXPECT_EQ(row.value("ip_origem").toString(), "127.0.0.1");
  EXPECT_EQ(row.value("autorizador_nome").toString(), "Sup");
  const AuditLogModel read = AuditLogModel::fromMap(row);
  EXPECT_TRUE(read.criadoEmConhecido());
  // The absolute difference allows the clock read to fall on either side of the stored time, with
  // five seconds of room for a slow run.
  EXPECT_LE(qAbs(read.criadoEm().secsTo(QDateTime::currentDateTime())), 5);
}

// Every row carries a company: the event's own, else the session's, else this computer's
// (kept after logout); through the service, its transaction path and the direct events.
TEST_F(AuditDatabaseTest, EveryRowCarriesItsCompany) {
  // A missing row yields the "<sem linha>" marker instead of a null value. Without it, the null
  // check on the first event would also pass if nothing had been written.
  auto empresaDe = [&](const QString& evento) {
    const DbRows r = db()->rawQuery("SELECT empresa_id FROM audit_logs WHERE evento = ?", {evento});
    return r.isEmpty() ? QVariant(QStringLiteral("<sem linha>")) : r.first().value("empresa_id");
  };
  // Has to come before the two context calls below: this is the one moment in the test when
  // neither the session nor the installation knows a company.
  AuditService::instance().recordEvent(AuditAction::update, "produto", "ANTES_DE_TUDO");
  EXPECT_TRUE(empresaDe("ANTES_DE_TUDO").isNull()) << "no company known yet";

  AuditContext::setUsuario(QString("emp-1"), std::nullopt, "u1", "Ana");
  AuditContext::setEmpresaDaInstalacao(QString("emp-1"));
  AuditService::instance().recordEvent(AuditAction::update, "produto", "DA_SESSAO");
  AuditEventOptions propria;
  // "emp-2" differs from the session's and the installation's company, so finding it in the row
  // proves that the event's own value wins.
  propria.empresaId = QString("emp-2");
  AuditService::instance().recordEvent(AuditAction::update, "produto", "DO_EVENTO", propria);
  AuditEventOptions emBranco;
  // Present but blank: two spaces must count as no company, so the row falls back to "emp-1"
  // instead of storing the blanks.
  emBranco.empresaId = QString("  ");
  AuditService::instance().recordEvent(AuditAction::update, "produto", "EM_BRANCO", emBranco);

  // From here on the session has no company, so an "emp-1" in the rows below can come from the
  // installation's value alone.
  AuditContext::clear();  // logout: the computer still works for emp-1
  AuditService::instance().logExportacaoAuditoria(std::nullopt, "CSV", 3, std::nullopt, std::nullopt);
  db()->transaction([&](DatabaseTransaction& tx) {
    // Passing the transaction takes the executor path. The event name is built from the entity
    // type, which is why the row is looked up as CADASTRO_NEGOCIO further down.
    AuditService::instance().logCreate({{"id", "n1"}}, "n1", "negocio", &tx);
  });
  AuditLogRepository repo;
  repo.logEvent("LOGIN_FALHOU", "Senha incorreta digitada");
  // Built by hand without a company and inserted straight through the repository, so the fallback
  // has to work there too and not just in the service.
  AuditLogFields semEmpresa;
  semEmpresa.id = "direto";
  semEmpresa.evento = "DIRETO";
  {
    const auto preparo = preparoDoTeste();
    repo.insert(AuditLogModel(std::move(semEmpresa)));
  }

  EXPECT_EQ(empresaDe("DA_SESSAO").toString(), "emp-1");
  EXPECT_EQ(empresaDe("DO_EVENTO").toString(), "emp-2");
  EXPECT_EQ(empresaDe("EM_BRANCO").toString(), "emp-1");
  EXPECT_EQ(empresaDe(QString::fromUtf8("Exportação de auditoria")).toString(), "emp-1");
  EXPECT_EQ(empresaDe("CADASTRO_NEGOCIO").toString(), "emp-1");
  EXPECT_EQ(empresaDe("LOGIN_FALHOU").toString(), "emp-1");
  EXPECT_EQ(empresaDe("DIRETO").toString(), "emp-1");
  EXPECT_EQ(AuditContext::current().source(), AuditSource::system);
  EXPECT_FALSE(AuditContext::current().empresaId().has_value()) << "the context itself stamps no business row";
}

// First a transaction that commits, leaving one row in each table, then one that throws, after
// which both counts must still be one.
TEST_F(AuditDatabaseTest, AuditRowCommitsAndRollsBackWithTheCallersTransaction) {
  createBusinessTable();
  db()->transaction([&](DatabaseTransaction& tx) {
    {
      // The preparation scope closes before the event is recorded, so it covers the business row
      // and not the audit write under test.
      const auto preparo = preparoDoTeste();
      tx.insert("negocio", {{"id", "n1"}, {"nome", "primeiro"}});
    }
    AuditEventOptions o;
    // The options hold a plain pointer to the transaction, so they must not be used after this
    // lambda returns.
    o.executor = &tx;
    o.entidadeId = "n1";
    AuditService::instance().recordEvent(AuditAction::create, "negocio", "CADASTRO_NEGOCIO", o);
  });
  EXPECT_EQ(count("negocio"), 1);
  ASSERT_EQ(count("audit_logs"), 1);

  EXPECT_THROW(db()->transaction([&](DatabaseTransaction& tx) {
    {
      const auto preparo = preparoDoTeste();
      tx.insert("negocio", {{"id", "n2"}, {"nome", "segundo"}});
    }
    AuditService::instance().logCreate({{"id", "n2"}}, "n2", "negocio", &tx);
    // Both writes have already succeeded when this is thrown, so their absence afterwards is due
    // to the rollback. The exception must also leave transaction() with its type intact.
    throw AppException("falha do chamador");
  }),
               AppException);
  EXPECT_EQ(count("negocio"), 1);
  EXPECT_EQ(count("audit_logs"), 1);
}

TEST_F(AuditDatabaseTest, FailingAuditNeverFailsTheCaller) {
  createBusinessTable();
  {
    const auto preparo = preparoDoTeste();
    // With the table renamed, an insert into audit_logs fails inside SQLite, which gives a real
    // database error without any stub.
    db()->execute("ALTER TABLE audit_logs RENAME TO audit_logs_fora");
  }

  // Capture has to start before the first failing write and be closed by GetCapturedStderr, since
  // googletest allows one stderr capture at a time.
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(db()->transaction([&](DatabaseTransaction& tx) {
    {
      const auto preparo = preparoDoTeste();
      tx.insert("negocio", {{"id", "n1"}, {"nome", "primeiro"}});
    }
    AuditService::instance().recordEvent(AuditAction::create, "negocio", "CADASTRO_NEGOCIO",
                                         AuditEventOptions{.executor = &tx});
    {
      const auto preparo = preparoDoTeste();
      // Written after the failed audit insert, in the same transaction: it shows that the failure
      // left the transaction usable instead of merely being swallowed.
      tx.insert("negocio", {{"id", "n2"}, {"nome", "depois da auditoria"}});
    }
  }));
  // The same failure without a transaction, then once more through the repository directly. An
  // exception from either call would end the test as failed.
  AuditService::instance().recordEvent(AuditAction::update, "negocio", "SEM_TRANSACAO");
  AuditLogRepository().logEvent("LOGIN", "entrada");
  const std::string err = testing::internal::GetCapturedStderr();

  // Two rows, "n1" from before the failed audit and "n2" from after it: the transaction committed
  // as a whole.
  EXPECT_EQ(count("negocio"), 2);
  EXPECT_NE(err.find("[AuditService] Erro ao gravar auditoria (não-bloqueante): "), std::string::npos) << err;
  EXPECT_NE(err.find("audit_logs"), std::string::npos) << err;
}

TEST_F(AuditDatabaseTest, DetailsStoredMaskedInOriginalOrder) {
  AuditEventOptions o;
  // Masking goes by key and has to cope with a capital letter and a hyphen. "campanha" is expected
  // masked as well, so a change to the key matching that spares it will show up here.
  o.detalhes = AuditDetails{{"Senha", "segredo"}, {"api-key", "k"}, {"campanha", "natal"}, {"valor", "R$ 10,00"}};
  o.after = QVariantMap{{"password_hash", "h"}, {"nome", "x"}};
  AuditService::instance().recordEvent(AuditAction::update, "config", "ALTERACAO_CONFIG", o);
  const DbRows rows = auditRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("detalhes_json").toString(),
            R"({"Senha":"[PROTEGIDO]","api-key":"[PROTEGIDO]","campanha":"[PROTEGIDO]","valor":"R$ 10,00"})");
  // The details above keep the order they were given in, but QVariantMap sorts by key, so "nome"
  // comes before "password_hash" although it was added second.
  EXPECT_EQ(rows.first().value("after_json").toString(), R"({"nome":"x","password_hash":"[PROTEGIDO]"})");
  // No user is set in this test, so the row is attributed to the system in both source and name.
  EXPECT_EQ(rows.first().value("source").toString(), "SYSTEM");
  EXPECT_EQ(rows.first().value("usuario_nome").toString(), "Sistema");
}

TEST_F(AuditDatabaseTest, TypedHelpers) {
  createBusinessTable();
  AuditService& audit = AuditService::instance();
  // The new state comes first and the old one second; swapping them would turn "de" and "para"
  // around. The trailing 2 ends up in the versao column.
  audit.logUpdate({{"nome", "B"}, {"version", 2}, {"senha", "nova"}},
                  {{"nome", "A"}, {"version", 1}, {"senha", "velha"}}, "c1", "cliente", nullptr, 2);
  audit.logSoftDelete({{"nome", "B"}}, "c1", "cliente", nullptr, QString("duplicado"));
  DivergenciaCaixaEvento div;
  div.caixaId = "cx1";
  // The amounts are whole cents: 48500 counted minus 50000 expected gives -1500, shown as "-R$
  // 15,00" with the sign before the currency.
  div.diferencaCentavos = -1500;
  div.caixaLabel = "01";
  div.operador = "Ana";
  div.usuarioNome = "Ana";
  div.valorEsperadoCentavos = 50000;
  div.valorContadoCentavos = 48500;
  audit.logDivergenciaCaixa(div);

  const DbRows rows = auditRows();
  ASSERT_EQ(rows.size(), 3);
  // Keyed by event because rows written this close together may share a timestamp. This works as
  // long as the three events have different names, since insert replaces an existing key.
  QMap<QString, DbRow> byEvent;
  for (const DbRow& r : rows) byEvent.insert(r.value("evento").toString(), r);

  const DbRow update = byEvent.value("ALTERACAO_CLIENTE");
  EXPECT_EQ(update.value("acao").toString(), "UPDATE");
  EXPECT_EQ(update.value("versao").toInt(), 2);
  // "nome" shows both values, "senha" is reported as changed without revealing either, and
  // "version" is left out of the differences although it went from 1 to 2. The before snapshot
  // still carries the version.
  EXPECT_EQ(update.value("detalhes_json").toString(),
            R"({"campos_alterados":{"nome":{"de":"A","para":"B"},"senha":"[PROTEGIDO]"}})");
  EXPECT_EQ(update.value("before_json").toString(), R"({"nome":"A","senha":"[PROTEGIDO]","version":1})");

  const DbRow del = byEvent.value("INATIVACAO_CLIENTE");
  EXPECT_EQ(del.value("acao").toString(), "SOFT_DELETE");
  EXPECT_EQ(del.value("motivo").toString(), "duplicado");

  const DbRow caixa = byEvent.value("Divergência de caixa");
  EXPECT_EQ(caixa.value("descricao").toString(), "Diferença de -R$ 15,00 no fechamento do Caixa 01.");
  EXPECT_EQ(
      caixa.value("detalhes_json").toString(),
      R"({"caixa":"01","valor_esperado":"R$ 500,00","valor_contado":"R$ 485,00","diferenca":"-R$ 15,00","operador":"Ana"})");
  // The event gives a user name but no user id, and the column is filled with "SISTEMA" instead of
  // staying null.
  EXPECT_EQ(caixa.value("usuario_id").toString(), "SISTEMA");
  EXPECT_EQ(caixa.value("modulo").toString(), "Caixa");
}

TEST_F(AuditDatabaseTest, UnreadableDateDoesNotSpoilOtherRows) {
  AuditService::instance().recordEvent(AuditAction::update, "x", "EVENTO_BOM");
  {
    const auto preparo = preparoDoTeste();
    // Inserted directly because the service sets its own timestamp. 31 February does not exist, so
    // no reading of this text gives a valid date.
    db()->insert("audit_logs", {{"id", "ruim"}, {"evento", "EVENTO_RUIM"}, {"criado_em", "31/02/2026"}});
  }
  QList<AuditLogModel> models;
  // An exception from fromMap on the bad row would also lose the good one; the conversion has to
  // mark the date as unknown and carry on.
  for (const DbRow& r : auditRows()) models.append(AuditLogModel::fromMap(r));
  ASSERT_EQ(models.size(), 2);
  int unknown = 0;
  for (const AuditLogModel& m : models) {
    if (!m.criadoEmConhecido()) {
      ++unknown;
      EXPECT_EQ(m.id(), "ruim");
      EXPECT_EQ(m.dataHoraFormatada(), "Data desconhecida");
    }
  }
  // Exactly one: the row written by the service must still have a readable date.
  EXPECT_EQ(unknown, 1);
}

// Adds the company "emp-f", which the fiscal rows of these tests are recorded under.
class FiscalAuditTest : public AuditDatabaseTest {
 protected:
  void SetUp() override {
    // The base SetUp has to run first, as the insert below needs the database to be there.
    AuditDatabaseTest::SetUp();
    {
      const auto preparo = preparoDoTeste();
      db()->insert("empresa",
                   {{"id", "emp-f"},
                    {"cnpj", "11222333000181"},
                    {"razao_social", "Empresa Fiscal"},
                    {"criado_em", "2026-01-01T00:00:00"},
                    {"atualizado_em", "2026-01-01T00:00:00"}},
                   ConflictAlgorithm::Ignore);
    }
  }
  FiscalAuditService& fiscal() { return FiscalAuditService::instance(); }
};

// Four cases of one precedence: a name given with the event wins, then the logged-in user, then
// "Sistema". "d1" and "d2" are recorded before the login, "d3" and "d4" after it.
TEST_F(FiscalAuditTest, UserNameFollowsTheLoggedInUser) {
  fiscal().registrar("SEFAZ_AUTORIZACAO", "sem login", "emp-f", "AUTORIZAR", "SUCESSO",
                     FiscalAuditOptions{.entidadeId = QString("d1")});
  fiscal().registrar("SEFAZ_AUTORIZACAO", "admin", "emp-f", "AUTORIZAR", "SUCESSO",
                     FiscalAuditOptions{.entidadeId = QString("d2"), .usuarioNome = "Administrador"});
  AuditContext::setUsuario(QString("emp-f"), std::nullopt, "u9", "Carla");
  fiscal().registrar("SEFAZ_REJEICAO", "com login", "emp-f", "AUTORIZAR", "REJEITADO",
                     FiscalAuditOptions{.entidadeId = QString("d3")});
  fiscal().registrar("SEFAZ_REJEICAO", "admin logado", "emp-f", "AUTORIZAR", "REJEITADO",
                     FiscalAuditOptions{.entidadeId = QString("d4"), .usuarioNome = "Administrador"});

  const auto one = [&](const char* id) {
    const auto list = fiscal().listarHistoricoDoDocumento(id, "emp-f");
    EXPECT_EQ(list.size(), 1) << id;
    // value(0) returns a default entry for an empty list, so a missing row shows up as a failed
    // expectation instead of an invalid access.
    return list.value(0);
  };
  EXPECT_EQ(one("d1").usuarioNome, "Sistema");
  EXPECT_FALSE(one("d1").usuarioId.has_value());
  EXPECT_EQ(one("d2").usuarioNome, "Administrador");
  EXPECT_EQ(one("d3").usuarioNome, "Carla");
  EXPECT_EQ(one("d3").usuarioId.value_or(""), "u9");
  EXPECT_EQ(one("d4").usuarioNome, "Administrador");
  EXPECT_EQ(one("d3").detalhes.value_or(""), "com login");
}

TEST_F(FiscalAuditTest, HistoryListsNewestFirstWithinLimits) {
  // The counter goes into the details, so the text of a returned row tells its place. Rows may
  // share a timestamp, and the newest-first order has to hold even then.
  for (int i = 0; i < 120; ++i) {
    fiscal().registrar("NFSE", QString::number(i), "emp-f", "EMITIR", "SUCESSO",
                       FiscalAuditOptions{.entidadeTipo = QString("nfse"), .entidadeId = QString("nf-1")});
  }
  fiscal().registrar("NFSE", "outra", "emp-f", "EMITIR", "SUCESSO", FiscalAuditOptions{.entidadeId = QString("nf-2")});

  // Blank ids in the list are ignored. Of "0" to "119" the newest hundred remain, so the last one
  // is 119 - 99 = 20.
  const auto hundred = fiscal().listarHistoricoDeEntidades("emp-f", {"", "  ", "nf-1"});
  ASSERT_EQ(hundred.size(), 100);
  EXPECT_EQ(hundred.first().detalhes.value_or(""), "119");
  EXPECT_EQ(hundred.last().detalhes.value_or(""), "20");
  const auto fifty = fiscal().listarHistoricoDoDocumento("nf-1", "emp-f");
  // The single-document reader stops at fifty, so its last row is 119 - 49 = 70.
  ASSERT_EQ(fifty.size(), 50);
  EXPECT_EQ(fifty.last().detalhes.value_or(""), "70");
  // The limit applies to the whole answer and not to each entity: 121 rows match and 100 come
  // back.
  EXPECT_EQ(fiscal().listarHistoricoDeEntidades("emp-f", {"nf-1", "nf-2"}).size(), 100);
  // A list with nothing but blanks must give an empty history, not an unfiltered one.
  EXPECT_TRUE(fiscal().listarHistoricoDeEntidades("emp-f", {"", " "}).isEmpty());
  // "nf-2" has a row, but under "emp-f": the company filter holds even when the id matches.
  EXPECT_TRUE(fiscal().listarHistoricoDeEntidades("outra-empresa", {"nf-2"}).isEmpty());
}

TEST_F(FiscalAuditTest, FailuresNeverReachTheCaller) {
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(fiscal().registrar("NFSE", "empresa inexistente", "emp-nao-existe", "EMITIR", "FALHA",
                                     FiscalAuditOptions{.entidadeId = QString("x1")}));
  {
    const auto preparo = preparoDoTeste();
    db()->execute("DROP TABLE auditoria_fiscal");
  }
  // With the table gone the insert cannot succeed, yet the overload without a transaction must
  // return normally and leave its message on stderr.
  EXPECT_NO_THROW(fiscal().registrar("NFSE", "sem tabela", "emp-f", "EMITIR", "FALHA"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[FiscalAuditService]"), std::string::npos) << err;
  // Reading is different from recording: the history reader lets the database error out, so a
  // caller can tell a failure from an empty history.
  EXPECT_THROW(fiscal().listarHistoricoDoDocumento("x1", "emp-f"), DatabaseException);
}

TEST_F(AuditDatabaseTest, SaleCancellationAndExportEvents) {
  CancelamentoVendaEvento ev;
  ev.autorizadorId = "g1";
  ev.autorizadorNome = "Gerson";
  ev.autorizadorPerfil = "Gerente";
  // This total is a decimal amount in reais, 89.5 for "R$ 89,50", unlike the cash difference
  // event, which takes cents.
  ev.valorTotal = 89.5;
  ev.motivo = "Cliente desistiu.";
  ev.numeroVenda = "12547";
  // The payment names are joined with a comma in the stored details, while for the items below
  // just their number is kept, "3 itens".
  ev.pagamentos = {{{"nome", "Cartão"}}, {{"nome", "PIX"}}};
  ev.itens = {{{"id", 1}}, {{"id", 2}}, {{"id", 3}}};
  ev.situacaoFiscal = "AUTORIZADA";
  ev.vendaId = "v1";
  AuditService::instance().logCancelamentoVenda(ev);
  AuditService::instance().logExportacaoAuditoria(QString("emp-1"), "PDF", 13, QString("u1"), QString("Ana"));

  QMap<QString, DbRow> byEvent;
  for (const DbRow& r : auditRows()) byEvent.insert(r.value("evento").toString(), r);
  const DbRow cancel = byEvent.value("Cancelamento de venda");
  EXPECT_EQ(cancel.value("acao").toString(), "CANCEL");
  EXPECT_EQ(cancel.value("descricao").toString(), "Venda nº 12547 cancelada.");
  // The last piece uses the delimiter j because its text contains a parenthesis followed by a
  // quote, after "Gerente", which would end a plain raw string early.
  EXPECT_EQ(cancel.value("detalhes_json").toString(),
            R"({"numero_venda":"12547","valor_venda":"R$ 89,50","valor":"R$ 89,50","motivo":"Cliente desistiu.",)"
            R"("situacao_anterior":"FINALIZADA","situacao_posterior":"CANCELADA","situacao_fiscal":"AUTORIZADA",)"
            R"j("itens_venda":"3 itens","formas_pagamento":"Cartão, PIX","autorizado_por":"Gerson (Gerente)"})j");
  EXPECT_EQ(AuditLogModel::fromMap(cancel).detalhesResumo(), "Valor: R$ 89,50\nMotivo: Cliente desistiu.");

  const DbRow exp = byEvent.value("Exportação de auditoria");
  EXPECT_EQ(exp.value("acao").toString(), "EXPORT");
  EXPECT_EQ(exp.value("descricao").toString(), "Exportação de 13 registros para PDF.");
  EXPECT_EQ(exp.value("modulo").toString(), "Auditoria");
  // Just the keys and their order are compared, because the export date differs on each run.
  EXPECT_EQ(AuditLogModel::fromMap(exp).detalhes().keys(),
            (QStringList{"formato", "total_registros", "data_exportacao"}));
}

// The cancellation's row belongs to the transaction that marks the sale cancelled.
TEST_F(AuditDatabaseTest, SaleCancellationInsideATransactionRollsBackWithIt) {
  // Counting from a baseline keeps the test valid even if the table already holds rows.
  const auto antes = auditRows().size();
  auto evento = [](DatabaseExecutor& tx, const QString& venda) {
    CancelamentoVendaEvento ev;
    ev.numeroVenda = venda;
    ev.vendaId = venda;
    ev.motivo = "Duplicidade";
    ev.executor = &tx;
    AuditService::instance().logCancelamentoVenda(ev);
  };
  EXPECT_THROW(db()->transaction([&](DatabaseTransaction& tx) {
    evento(tx, "desfeita");
    throw AppException("falhou depois");
  }),
               AppException);
  EXPECT_EQ(auditRows().size(), antes);
  // The same event without the exception must add a row. This shows that the earlier absence came
  // from the rollback and not from a write that failed quietly.
  db()->transaction([&](DatabaseTransaction& tx) { evento(tx, "gravada"); });
  ASSERT_EQ(auditRows().size(), antes + 1);
}

TEST_F(FiscalAuditTest, InsideATransactionItCommitsOrRollsBackWithTheCaller) {
  EXPECT_THROW(db()->transaction([&](DatabaseTransaction& tx) {
    // This overload reports success as a bool, so the true here proves the row was written before
    // the exception undid it.
    EXPECT_TRUE(fiscal().registrar(tx, "NUMERACAO_FISCAL", "desfeito", "emp-f", "SERIE", "SUCESSO",
                                   FiscalAuditOptions{.entidadeId = QString("t1")}));
    throw AppException("falha depois da auditoria");
  }),
               AppException);
  EXPECT_TRUE(fiscal().listarHistoricoDoDocumento("t1", "emp-f").isEmpty());

  // a failing audit row is undone alone: the caller's own rows still commit
  {
    const auto preparo = preparoDoTeste();
    db()->execute("CREATE TABLE marcador_teste (id TEXT)");
  }
  testing::internal::CaptureStderr();
  db()->transaction([&](DatabaseTransaction& tx) {
    {
      const auto preparo = preparoDoTeste();
      tx.insert("marcador_teste", {{"id", "a"}});
    }
    {
      const auto preparo = preparoDoTeste();
      // Renaming inside the open transaction makes the next fiscal insert fail while the marker
      // row "a" is still uncommitted.
      tx.execute("ALTER TABLE auditoria_fiscal RENAME TO auditoria_fiscal_fora");
    }
    EXPECT_FALSE(fiscal().registrar(tx, "NUMERACAO_FISCAL", "perdido", "emp-f", "SERIE", "SUCESSO"));
    {
      const auto preparo = preparoDoTeste();
      // "b" is written after the failed audit; together with "a" it gives the two rows expected at
      // the end.
      tx.insert("marcador_teste", {{"id", "b"}});
    }
  });
  // The text is dropped on purpose, but the call is still needed to end the capture.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(db()->rawQuery("SELECT id FROM marcador_teste").size(), 2);
}
