// Two terminals of one company on databases of their own synchronise through the central server's
// stand-in (a process of its own) and must end with the same figures: a transfer into a
// warehouse made in the same cycle lands in that warehouse everywhere, a number voiding reaches
// the other terminal, and one joining later, with its stored document, and no two fiscal documents take one model,
// series and number. The first terminal's database is on every engine, the second a local file.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/armazem_model.h"
#include "models/fiscal_inutilizacao_model.h"
#include "models/transferencia_armazem_model.h"
#include "repositories/armazem_repository.h"
#include "repositories/caixa_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fiscal_inutilizacao_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/plano_conta_repository.h"
#include "scratch_databases.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "support/guarda_outbox.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorConvergencia {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorConvergencia& m, std::ostream* os) { *os << m.nome; }

class SyncConvergenciaTerminaisEngineTest : public ::testing::TestWithParam<MotorConvergencia> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-da-convergencia");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    // the store, its main warehouse and the product are on both terminals under the same ids
    const QString pre = UuidUtil::v4().left(8);
    loja_ = pre + QStringLiteral("-loja");
    principal_ = pre + QStringLiteral("-arm");
    produto_ = pre + QStringLiteral("-prod");
    empresa_ = pre + QStringLiteral("-emp");
    for (TerminalNaCentral* t : {&a_, &b_})
      semearLojaArmazemProduto(*t->db, loja_, principal_, produto_, "Loja " + pre, "Produto " + produto_);
    guardaA_.armar(a_.db);
    guardaB_.armar(b_.db);
  }
  void TearDown() override {
    guardaA_.verificar();
    guardaB_.verificar();
    fecharTerminaisNaCentral({&a_, &b_, &c_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // the cycle's send step: the rows queued, and those its table scan queues
  void empurrar(TerminalNaCentral& t) {
    t.sync->assegurarTodasTabelasLocaisEnfileiradas(*t.db);
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
  }
  void puxarAteOFim(TerminalNaCentral& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }

  static double saldo(TerminalNaCentral& t, const QString& armazem, const QString& produto) {
    const DbRows r = t.db->rawQuery(
        "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?", {armazem, produto});
    return r.isEmpty() ? -1.0 : r.first().value("quantidade").toDouble();
  }

  double estoque(TerminalNaCentral& t) const {
    return t.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produto_}).value(0).value("estoque").toDouble();
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_, c_;  // c joins late, by a first load
  GuardaDoTeste guardaA_, guardaB_;
  QString loja_, principal_, produto_, empresa_;
};

TEST_P(SyncConvergenciaTerminaisEngineTest, TransferIntoAWarehouseOfTheSameCycleLandsThereOnEveryTerminal) {
  // each step inside the act its screen opens for it
  {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("STOCK_MANUAL_ADJUST")},
                                                 QStringLiteral("lançar entradas e saídas manuais de estoque"));
    ASSERT_TRUE(EstoqueRepository(a_.db, *a_.fila)
                    .registrarMovimentacaoManual(produto_, TipoMovimentacaoEstoque::ENTRADA, 10, "Compra", loja_));
  }
  ArmazemModel deposito;
  deposito.empresaId = "empresa-principal";
  deposito.filialId = loja_;
  deposito.codigo = "ARM002";
  deposito.nome = "Depósito";
  deposito.tipo = TipoArmazem::DEPOSITO;
  ArmazemRepository armazensA(a_.db, *a_.fila);
  {
    const auto ato =
        EscopoDeOperacao::concedido({QStringLiteral("WAREHOUSE_CREATE")}, QStringLiteral("cadastrar armazéns"));
    deposito = armazensA.criar(deposito);
  }
  TransferenciaArmazemItemModel item;
  item.produtoId = produto_;
  item.quantidade = 4;
  {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("STOCK_TRANSFER")},
                                                 QStringLiteral("transferir estoque entre armazéns"));
    armazensA.executarTransferencia(deposito.id, principal_, "empresa-principal", loja_, loja_, {item}, "Reposição");
  }

  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(t == &a_ ? "a" : "b");
    EXPECT_DOUBLE_EQ(saldo(*t, principal_, produto_), 6) << t->sync->logs().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(saldo(*t, deposito.id, produto_), 4);
    EXPECT_DOUBLE_EQ(estoque(*t), 10);
  }
  EXPECT_EQ(b_.db
                ->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE resolvido = 0 AND "
                                "tipo_inconsistencia IN ('AGUARDANDO_PAI', 'MISSING_WAREHOUSE')")
                .value_or(-1),
            0);
}

TEST_P(SyncConvergenciaTerminaisEngineTest, MovementWaitsForItsWarehouseAcrossPagesAndIsAppliedWhenItArrives) {
  // a page holding only the entry into a warehouse this terminal does not have yet
  const QString armazem = UuidUtil::v7();
  const QString mov = UuidUtil::v7();
  const QVariantMap entrada{{"entity", "movimentacoes_estoque"},
                            {"entity_id", mov},
                            {"operation", "INSERT"},
                            {"event_id", UuidUtil::v4()},
                            {"server_sequence", 1},
                            {"payload", QVariantMap{{"id", mov},
                                                    {"produto_id", produto_},
                                                    {"armazem_id", armazem},
                                                    {"filial_id", loja_},
                                                    {"tipo", "ENTRADA"},
                                                    {"quantidade", 3.0},
                                                    {"motivo", "Transferência"},
                                                    {"data_hora", "2026-12-02T08:00:00.000Z"},
                                                    {"version", 1}}}};
  a_.sync->aplicarPagina(*a_.db, {entrada}, 1);
  // nothing moved anywhere else, and the row is listed as waiting
  EXPECT_DOUBLE_EQ(saldo(a_, principal_, produto_), -1);
  EXPECT_DOUBLE_EQ(estoque(a_), 0);
  EXPECT_EQ(a_.db
                ->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE tipo_inconsistencia = "
                                "'AGUARDANDO_PAI' AND resolvido = 0 AND entity_sync_id = ?",
                                {mov})
                .value_or(-1),
            1);
  // the same page again keeps one listing
  a_.sync->aplicarPagina(*a_.db, {entrada}, 1);
  EXPECT_EQ(
      a_.db->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity_sync_id = ?", {mov}).value_or(-1),
      1);

  const QVariantMap chegada{{"entity", "armazens"},
                            {"entity_id", armazem},
                            {"operation", "INSERT"},
                            {"event_id", UuidUtil::v4()},
                            {"server_sequence", 2},
                            {"payload", QVariantMap{{"id", armazem},
                                                    {"empresa_id", "empresa-principal"},
                                                    {"filial_id", loja_},
                                                    {"codigo", "ARM009"},
                                                    {"nome", "Depósito"},
                                                    {"tipo", "DEPOSITO"},
                                                    {"is_padrao", 0},
                                                    {"ativo", 1},
                                                    {"criado_em", "2026-12-02T07:00:00.000Z"},
                                                    {"version", 1}}}};
  a_.sync->aplicarPagina(*a_.db, {chegada}, 2);
  EXPECT_DOUBLE_EQ(saldo(a_, armazem, produto_), 3) << a_.sync->logs().join('\n').toStdString();
  EXPECT_DOUBLE_EQ(saldo(a_, principal_, produto_), -1);
  EXPECT_DOUBLE_EQ(estoque(a_), 3);
  EXPECT_EQ(
      a_.db
          ->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias WHERE entity_sync_id = ? AND resolvido = 1", {mov})
          .value_or(-1),
      1);
}

TEST_P(SyncConvergenciaTerminaisEngineTest, VoidingReachesTheOtherTerminalWithItsDocument) {
  FiscalInutilizacaoModel inut;
  inut.empresaId = "empresa-principal";
  inut.modelo = "65";
  inut.serie = "3";
  inut.numeroInicial = 7;
  inut.numeroFinal = 9;
  inut.justificativa = "Falha na impressora ao emitir os números";
  inut.protocolo = "135260000000001";
  inut.cstat = "102";
  inut.xmlProc = "<procInutNFe versao=\"4.00\"><inutNFe/><retInutNFe/></procInutNFe>";
  inut.filialId = loja_;
  {
    // the act of the voiding the fiscal screen sends
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("FISCAL_INUTILIZE")},
                                                 QStringLiteral("inutilizar faixa de numeração"));
    FiscalInutilizacaoRepository({a_.db, a_.fila.get(), nullptr}).registrar(inut);
  }

  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
  // and a terminal joining afterwards has it from its first load
  ASSERT_NO_FATAL_FAILURE(carregarTerminalTardio(c_, dir_, "c", servidor_->baseUrl(), breaker_));
  for (TerminalNaCentral* t : {&b_, &c_}) {
    SCOPED_TRACE(t == &b_ ? "b" : "c (carga inicial)");
    const DbRows r = t->db->rawQuery(
        "SELECT modelo, serie, numero_inicial, numero_final, protocolo, xml_proc FROM fiscal_inutilizacao WHERE id = ?",
        {inut.id});
    ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
    EXPECT_EQ(r.first().value("serie").toString(), "3");
    EXPECT_EQ(r.first().value("numero_inicial").toLongLong(), 7);
    EXPECT_EQ(r.first().value("numero_final").toLongLong(), 9);
    EXPECT_EQ(r.first().value("protocolo").toString(), "135260000000001");
    EXPECT_EQ(r.first().value("xml_proc").toString(), *inut.xmlProc);
  }
}

TEST_P(SyncConvergenciaTerminaisEngineTest, TwoTerminalsOnTheirOwnDatabasesNeverTakeOneModelSeriesAndNumber) {
  {
    const auto preparo = preparoDoTeste();
    for (TerminalNaCentral* t : {&a_, &b_})
      for (const char* c : {"a", "b"})
        t->db->insert("loja_computadores", {{"id", QStringLiteral("term-") + c},
                                            {"empresa_id", "empresa-principal"},
                                            {"filial_id", loja_},
                                            {"nome", QStringLiteral("Caixa ") + c},
                                            {"ativo", 1},
                                            {"criado_em", "2026-12-01T08:00:00.000Z"},
                                            {"atualizado_em", "2026-12-01T08:00:00.000Z"}});
  }
  FiscalSequenciaRepository seqA(a_.db), seqB(b_.db);
  // each number taken inside the act of the emission that takes it
  const auto reservar = [&](FiscalSequenciaRepository& seq, const char* modelo, const char* serie,
                            const char* terminal) {
    const auto ato =
        EscopoDeOperacao::concedido({QLatin1String(modelo) == QLatin1String("55") ? QStringLiteral("FISCAL_NFE_EMIT")
                                                                                  : QStringLiteral("FISCAL_NFCE_EMIT")},
                                    QStringLiteral("emitir documento fiscal"));
    return seq.reservarProximoNumero(empresa_, "HOMOLOGACAO", modelo, serie, loja_, QString(terminal));
  };
  // a emits NF-e series 1 and NFC-e series 1 first
  EXPECT_EQ(reservar(seqA, "55", "1", "term-a"), 1);
  EXPECT_EQ(reservar(seqA, "65", "1", "term-a"), 1);
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));

  // b is refused both before a number is taken, and told what to do
  for (const char* modelo : {"55", "65"}) {
    SCOPED_TRACE(modelo);
    try {
      reservar(seqB, modelo, "1", "term-b");
      ADD_FAILURE() << "série de outro terminal aceita\n" << b_.sync->logs().join('\n').toStdString();
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains("Caixa a")) << e.mensagem().toStdString();
      EXPECT_TRUE(e.mensagem().contains("sua própria série")) << e.mensagem().toStdString();
    }
    EXPECT_EQ(
        b_.db->firstIntValue("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE modelo = ?", {modelo}).value_or(-1), 0);
  }
  // with a series of its own b emits; a, having learnt it, stays off b's series
  EXPECT_EQ(reservar(seqB, "65", "2", "term-b"), 1);
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  EXPECT_THROW(reservar(seqA, "65", "2", "term-a"), AppException);
  EXPECT_EQ(reservar(seqA, "65", "1", "term-a"), 2);

  // every number handed out on either database is one (model, series, number)
  QSet<QString> numeros;
  int total = 0;
  for (TerminalNaCentral* t : {&a_, &b_})
    for (const DbRow& r :
         t->db->rawQuery("SELECT modelo, serie, numero FROM fiscal_reserva_numero WHERE empresa_id = ?", {empresa_})) {
      ++total;
      numeros.insert(r.value("modelo").toString() + "/" + r.value("serie").toString() + "/" +
                     r.value("numero").toString());
    }
  EXPECT_EQ(total, 4);
  EXPECT_EQ(numeros.size(), total);
}

// A cash session that names no terminal is an older release's: the counter still takes this file's
// own one as its drawer, never one received from another terminal, pulled or by a first load,
// though it is the newest open session of the store.
TEST_P(SyncConvergenciaTerminaisEngineTest, ASessionReceivedWithoutItsTerminalIsNeverThisTerminalsDrawer) {
  // each drawer opened inside the act the cash screen opens
  const auto abrir = [](TerminalNaCentral& t, const QString& loja, const char* usuario) {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("CASH_OPEN")}, QStringLiteral("abrir o caixa"));
    return CaixaRepository(t.db, *t.fila)
        .abrirCaixa(0, std::nullopt, loja, std::nullopt, QString::fromLatin1(usuario), t.sync->deviceId())
        .id;
  };
  const QString propria = abrir(a_, loja_, "u-a");
  guardaA_.semVigiar([&] {
    a_.db->rawUpdate("UPDATE caixas SET terminal_id = NULL, data_abertura = '2026-12-01T08:00:00.000Z' WHERE id = ?",
                     {propria});
  });
  // another terminal's, sent by a release that named neither the terminal nor the sender
  const QString alheia = UuidUtil::v7();
  const QVariantMap sessao{{"id", alheia},
                           {"numero_sessao", "SESSAO-0042"},
                           {"data_abertura", "2099-01-01T08:00:00.000Z"},
                           {"valor_abertura_centavos", 5000},
                           {"status", "ABERTO"},
                           {"filial_id", loja_},
                           {"usuario_id", "u-outro"}};
  a_.sync->aplicarPagina(*a_.db,
                         {QVariantMap{{"entity", "caixas"},
                                      {"entity_id", alheia},
                                      {"operation", "INSERT"},
                                      {"event_id", UuidUtil::v4()},
                                      {"server_sequence", 1},
                                      {"payload", sessao}}},
                         1);
  ASSERT_EQ(
      a_.db->firstIntValue("SELECT COUNT(*) FROM caixas WHERE id = ? AND terminal_id IS NULL", {alheia}).value_or(-1),
      1);
  auto aberta = [&](TerminalNaCentral& t) {
    const auto c = CaixaRepository(t.db, *t.fila).getCaixaAberto(loja_, t.sync->deviceId());
    return c ? c->id : QStringLiteral("nenhuma");
  };
  EXPECT_EQ(aberta(a_).toStdString(), propria.toStdString());

  // the same session on the server: a terminal joining now loads it and has no drawer open
  a_.db->transaction(
      [&](DatabaseTransaction& tx) { a_.fila->adicionarOutbox(tx, "caixas", alheia, "INSERT", sessao, 1); });
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(carregarTerminalTardio(c_, dir_, "c", servidor_->baseUrl(), breaker_));
  ASSERT_EQ(c_.db
                ->firstIntValue("SELECT COUNT(*) FROM caixas WHERE id = ? AND (terminal_id IS NULL OR terminal_id = "
                                "'')",
                                {alheia})
                .value_or(-1),
            1);
  EXPECT_EQ(aberta(c_).toStdString(), "nenhuma");
  const QString deC = abrir(c_, loja_, "u-c");
  EXPECT_EQ(aberta(c_).toStdString(), deC.toStdString());
}

// A terminal that joins a company by its first load takes the company's seeded rows: the steps
// a window runs after it (the login's one-time re-send of the payment methods, the chart of
// accounts screen's official chart, the cycle's table scan) send none of its own, and no entry
// of the chart is there twice under two codes, on either terminal or the server.
TEST_P(SyncConvergenciaTerminaisEngineTest, ATerminalJoiningByItsFirstLoadTakesTheCompanysSeededRows) {
  // the company as its first terminal made it: its seeded rows on the server. A server database
  // serves every test of the run and sent its seeds to an earlier test's stand-in; to this one it
  // is a first terminal that sent none yet
  const QStringList tabelasSemente{"formas_pagamento", "plano_contas", "categorias", "locais_conta"};
  if (GetParam().tipo != DatabaseType::sqlite)
    for (const QString& t : tabelasSemente)
      for (const char* registro : {"sync_outbox", "sync_processed_events"})
        a_.db->execute(QStringLiteral("DELETE FROM %1 WHERE entity_id IN (SELECT id FROM %2)").arg(registro, t));
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  for (const QString& t : tabelasSemente)
    EXPECT_FALSE(servidor_->linhas(a_.sync->tenantId(), t).isEmpty()) << t.toStdString();
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, b_.db))
      << b_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  const QString sementes = "'formas_pagamento', 'plano_contas', 'categorias', 'locais_conta', 'clientes'";
  b_.db->execute("DELETE FROM sync_outbox WHERE status = 'SYNCED'");
  EXPECT_EQ(FormaPagamentoRepository(b_.db, *b_.fila, [] { return true; }).reenviarTodasUmaVez(), 0);
  EXPECT_EQ(PlanoContaRepository(b_.db, *b_.fila).sincronizarPlanoContasOficial(), 0);
  b_.sync->assegurarTodasTabelasLocaisEnfileiradas(*b_.db);
  QStringList naFila;
  for (const DbRow& r :
       b_.db->rawQuery("SELECT entity, entity_id, operation FROM sync_outbox WHERE entity IN (" + sementes + ")"))
    naFila << r.value("entity").toString() + " " + r.value("entity_id").toString() + " " +
                  r.value("operation").toString();
  EXPECT_EQ(naFila.join('\n').toStdString(), "");
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  for (const QVariant& m : servidor_->mudancas(a_.sync->tenantId()))
    if (m.toMap().value("origin_device_id").toString() == b_.sync->deviceId())
      EXPECT_FALSE(tabelasSemente.contains(m.toMap().value("entity").toString()))
          << m.toMap().value("entity").toString().toStdString() << " "
          << m.toMap().value("entity_id").toString().toStdString();
  const QString nome = QStringLiteral("Fornecedores de Mercadorias");
  // (the company's chart may hold it or not: a server database of the run holds other tests' rows)
  for (TerminalNaCentral* t : {&a_, &b_})
    EXPECT_LE(t->db->firstIntValue("SELECT COUNT(*) FROM plano_contas WHERE nome = ? AND deletado_em IS NULL", {nome})
                  .value_or(-1),
              1);
  int noServidor = 0;
  for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "plano_contas"))
    if (v.toMap().value("nome").toString() == nome && !v.toMap().value("__apagada").toBool()) ++noServidor;
  EXPECT_LE(noServidor, 1);
}

// A terminal on a server database joining a shop whose first terminal already sent the seeded
// rows (the same fixed ids on every database): its own copies of them are the same rows, not
// edits of both sides, so neither terminal records a field conflict or sets a change aside.
TEST_P(SyncConvergenciaTerminaisEngineTest, AServerDatabaseJoiningAShopTakesTheSeededRowsWithoutConflicts) {
  if (GetParam().tipo == DatabaseType::sqlite) GTEST_SKIP() << "a local file joining is the test above";
  const QStringList tabelasSemente{"formas_pagamento", "plano_contas", "categorias",
                                   "locais_conta",     "clientes",     "motivos_ajuste_estoque"};
  // a server database serves every test of the run: to this shop it is a terminal that sent nothing
  for (const QString& t : tabelasSemente)
    for (const char* registro : {"sync_outbox", "sync_processed_events"})
      a_.db->execute(QStringLiteral("DELETE FROM %1 WHERE entity_id IN (SELECT id FROM %2)").arg(registro, t));
  // by row id: what an earlier test of the run left on the server database is not this one's
  auto conflitos = [](TerminalNaCentral& t) {
    QHash<QString, QString> r;
    if (t.db->hasTable("sync_conflitos_campos"))
      for (const DbRow& c : t.db->rawQuery(
               "SELECT id, tabela, registro_id, campo, valor_local, valor_servidor FROM sync_conflitos_campos"))
        r.insert(c.value("id").toString(), c.value("tabela").toString() + "." + c.value("registro_id").toString() +
                                               "." + c.value("campo").toString() + ": " +
                                               c.value("valor_local").toString() + " / " +
                                               c.value("valor_servidor").toString());
    for (const DbRow& c : t.db->rawQuery("SELECT id, entity, entity_id FROM sync_outbox WHERE status = 'CONFLICT'"))
      r.insert(c.value("id").toString(),
               "fila " + c.value("entity").toString() + "." + c.value("entity_id").toString());
    return r;
  };
  const QHash<QString, QString> antesA = conflitos(a_);

  // b, a local file, is the shop's first terminal; a joins by its first load, then its cycles
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, a_.db))
      << a_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  for (int vez = 0; vez < 2; ++vez) {
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
  }
  QStringList novosA;
  const QHash<QString, QString> depoisA = conflitos(a_);
  for (auto it = depoisA.cbegin(); it != depoisA.cend(); ++it)
    if (!antesA.contains(it.key())) novosA << *it;
  novosA.sort();
  EXPECT_EQ(novosA.join('\n').toStdString(), "");
  QStringList emB = conflitos(b_).values();
  emB.sort();
  EXPECT_EQ(emB.join('\n').toStdString(), "");
}

// A new company's first terminal, loaded from a server that holds nothing of it yet, keeps its own
// seeded rows (the counter sells with its payment methods) and they reach the server.
TEST_P(SyncConvergenciaTerminaisEngineTest, ANewCompanysFirstTerminalKeepsItsSeededRowsAndSendsThem) {
  if (GetParam().tipo != DatabaseType::sqlite) GTEST_SKIP() << "a local file's first load; one engine is enough";
  ASSERT_NO_FATAL_FAILURE(carregarTerminalTardio(c_, dir_, "c", servidor_->baseUrl(), breaker_));
  const int formas = static_cast<int>(
      c_.db->firstIntValue("SELECT COUNT(*) FROM formas_pagamento WHERE deletado_em IS NULL").value_or(0));
  EXPECT_GT(formas, 0);
  ASSERT_NO_FATAL_FAILURE(empurrar(c_));
  EXPECT_EQ(servidor_->linhas(c_.sync->tenantId(), "formas_pagamento").size(), formas);
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncConvergenciaTerminaisEngineTest,
                         ::testing::Values(MotorConvergencia{"sqlite", DatabaseType::sqlite},
                                           MotorConvergencia{"postgresql", DatabaseType::postgresql},
                                           MotorConvergencia{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
