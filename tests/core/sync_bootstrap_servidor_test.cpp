// The bootstrap against the central server's stand-in running as its own process: one
// terminal writes through the program's repositories and pushes, a fresh file downloads the
// batches and writes them through the row writer, and both files are compared table by table;
// the faults of the batch route; the repair of sales without lines inside a sale read.
#include "services/sync_service/sync_bootstrap_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <string>
#include <tuple>
#include <vector>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/categoria_model.h"
#include "models/cliente_model.h"
#include "models/produto_model.h"
#include "repositories/caixa_repository.h"
#include "repositories/categoria_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/venda_repository.h"
#include "services/auth/login_flow_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"
#include "services/vendas/vendas_repositorio.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

const char* const kFraseBoot = "frase-de-teste-do-bootstrap";
const QString kCnpjBoot = QStringLiteral("12.ABC.345/0001-01");

struct TerminalBoot {
  QString arquivo;
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> fila;
};

class SyncBootstrapServidorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase(kFraseBoot);
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    SyncBootstrapService::TemposLimite t;
    t.loteMs = 5000;
    t.resumoMs = 5000;
    t.reconciliacaoMs = 8000;
    SyncBootstrapService::instance().definirTemposLimite(t);
  }
  void TearDown() override {
    SyncBootstrapService::instance().definirTemposLimite({});
    terminais_.clear();
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  TerminalBoot& terminal(const QString& nome) {
    auto t = std::make_unique<TerminalBoot>();
    t->arquivo = dir_.filePath(nome + ".db");
    t->db = BancoModelo::abrirTerminal(t->arquivo, dir_.filePath("prefs-" + nome), servidor_->baseUrl());
    t->sync = std::make_unique<SyncService>(t->db);
    t->sync->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = 5000;
    t->sync->definirTemposLimite(tempos);
    t->sync->usarCircuitBreaker(&breaker_);
    t->fila = std::make_unique<SyncOutboxPort>(*t->sync);
    {
      const auto preparo = preparoDoTeste();
      t->sync->definirContextoEmpresa(kCnpjBoot, DescarteNaoEnviados::permitir);
    }
    EXPECT_TRUE(t->sync->registrarTerminal(t->sync->deviceId(), "Caixa " + nome, "STORE-001",
                                           SyncService::formatarTenantId(kCnpjBoot), "Loja"))
        << t->sync->logs().join('\n').toStdString();
    terminais_.push_back(std::move(t));
    return *terminais_.back();
  }

  static qint64 contar(TerminalBoot& t, const QString& sql, const QVariantList& args = {}) {
    return t.db->firstIntValue(sql, args).value_or(-1);
  }
  static QStringList linhas(TerminalBoot& t, const QString& sql) {
    QStringList out;
    for (const DbRow& r : t.db->rawQuery(sql)) {
      QStringList campos;
      for (auto it = r.cbegin(); it != r.cend(); ++it) campos << it.key() + "=" + it.value().toString();
      out << campos.join('|');
    }
    return out;
  }

  // The bootstrap as its driver runs it: the summary, then every entity page by page into the
  // file, foreign keys off for the run. Returns the summary.
  QVariantMap bootstrap(TerminalBoot& t) {
    auto& b = SyncBootstrapService::instance();
    const QVariantMap cfg = b._obterConfigs(t.db);
    const QString base = SyncBootstrapService::urlApi(cfg);
    const QString device = cfg.value("saas_device_id").toString();
    const QString store = cfg.value("saas_store_id").toString();
    const QString tenant = cfg.value("saas_tenant_id").toString();
    const QString token = cfg.value("saas_terminal_token").toString();
    const auto resumo = b._baixarResumo(base, device, store, tenant, token);
    EXPECT_TRUE(resumo.has_value());
    if (!resumo) return {};
    // the steps of the initial load, inside its operation as the program runs them
    const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
    t.db->execute("PRAGMA foreign_keys = OFF;");
    const QVariantMap counts = resumo->value("counts").toMap();
    for (const QString& entidade : SyncBootstrapService::entidades()) {
      // what the server does not count it does not know (its reference lists)
      if (!counts.contains(entidade) && entidade != "configuracoes" && entidade != "venda_itens" &&
          entidade != "venda_pagamentos")
        continue;
      for (int offset = 0;; offset += SyncBootstrapService::kLimiteLote) {
        const auto lote = b._baixarLote(base, device, entidade, offset, store, tenant, token);
        EXPECT_TRUE(lote.has_value()) << entidade.toStdString();
        if (!lote) break;
        const QVariantList itens = lote->value("items").toList();
        if (itens.isEmpty()) break;
        b._gravarItensLocais(t.db, entidade, itens, *resumo);
        if (itens.size() < SyncBootstrapService::kLimiteLote) break;
      }
    }
    {
      const auto preparo = preparoDoTeste();
      t.db->execute("PRAGMA foreign_keys = ON;");
    }
    return *resumo;
  }

  // A: a category, a product, a customer and a sale through the program's writers, every local
  // row of the synchronised tables queued (the seeded payment methods too), and all of it pushed.
  QString vendaEmpurrada(TerminalBoot& a, QString* produtoId = nullptr) {
    CategoriaModel categoria;
    categoria.nome = "Padaria do Teste";
    {
      const auto preparo = preparoDoTeste();
      CategoriaRepository(a.db, *a.fila).insert(categoria);
    }
    const QString categoriaId =
        a.db->rawQuery("SELECT id FROM categorias WHERE nome = 'Padaria do Teste'").value(0).value("id").toString();
    ProdutoModel produto("PAO-1", "Pão francês", 50, 90);
    produto.estoque = 100;
    produto.categoriaId = categoriaId;
    const QString pid = [&] {
      const auto preparo = preparoDoTeste();
      return ProdutoRepository(a.db, *a.fila).insert(produto, QStringLiteral("filial-matriz"));
    }();
    if (produtoId) *produtoId = pid;
    ClienteModel cliente;
    cliente.definirIdentidade(UuidUtil::v7(), {});
    cliente.nome = "Ana Souza";
    cliente.cpfCnpj = "12.ABC.345/0001-88";  // a valid CNPJ with letters: the register refuses others
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a.db, *a.fila).insert(cliente);
    }
    CaixaRepository caixas(a.db, *a.fila);
    const CaixaModel caixa = [&] {
      const auto preparo = preparoDoTeste();
      return caixas.abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
    }();
    VendaRepository::Dependencias dep;
    dep.database = a.db;
    dep.outbox = a.fila.get();
    VendaItemModel item;
    item.produtoId = pid;
    item.codigoProduto = "PAO-1";
    item.descricaoProduto = "Pão francês";
    item.quantidade = 3;
    item.precoUnitarioCentavos = 90;
    item.totalCentavos = 270;
    VendaModel venda;
    venda.itens = {item};
    venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 270;
    venda.caixaId = caixa.id;
    const VendaModel feita = [&] {
      const auto preparo = preparoDoTeste();
      return VendaRepository(dep).finalizarVenda(venda, false);
    }();
    a.sync->assegurarTodasTabelasLocaisEnfileiradas(*a.db);
    empurrarTudo(a);
    return feita.id;
  }
  void empurrarTudo(TerminalBoot& a) {
    for (int i = 0; i < 10 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
    ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  }

  // One row of `tabela` as little as its constraints allow, every required column filled, its id
  // `id` (a number where the key is one); the key it travels by. Foreign keys off: the rows stand
  // alone.
  static std::pair<QString, QString> linhaFabricada(TerminalBoot& t, const QString& tabela, const QString& id,
                                                    int numero) {
    QVariantMap v;
    QString chave;
    for (const DbRow& c : t.db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
      const QString nome = c.value("name").toString();
      const QString tipo = c.value("type").toString().toUpper();
      const bool numerico = tipo.contains("INT") || tipo.contains("REAL") || tipo.contains("NUM") ||
                            tipo.contains("DEC") || tipo.contains("BOOL");
      if (c.value("pk").toInt() == 1 && chave.isEmpty()) {
        chave = nome;
        v.insert(nome, tipo.contains("INT") ? QVariant(100000 + numero) : QVariant(id));
        continue;
      }
      if (nome == "sync_id") {
        v.insert(nome, id);
        continue;
      }
      if (c.value("notnull").toInt() != 1 || !c.value("dflt_value").isNull()) continue;
      if (numerico)
        v.insert(nome, 1);
      else if (nome.endsWith("_em") || nome.startsWith("data") || nome.endsWith("_at"))
        v.insert(nome, "2026-01-02T10:00:00Z");
      else
        v.insert(nome, QStringLiteral("%1-%2").arg(nome).arg(numero));
    }
    {
      const auto preparo = preparoDoTeste();
      t.db->execute("PRAGMA foreign_keys = OFF;");
    }
    {
      const auto preparo = preparoDoTeste();
      t.db->insert(tabela, v);
    }
    {
      const auto preparo = preparoDoTeste();
      t.db->execute("PRAGMA foreign_keys = ON;");
    }
    return {chave, v.value(chave).toString()};
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  std::vector<std::unique_ptr<TerminalBoot>> terminais_;
};

}  // namespace

TEST_F(SyncBootstrapServidorTest, AFreshFileBootstrappedFromTheServerHoldsThePushingTerminalsRows) {
  TerminalBoot& a = terminal("a");
  QString produtoId;
  const QString vendaId = vendaEmpurrada(a, &produtoId);
  // a user of the company as the central server keeps it, with a password in plain
  a.sync->adicionarOutbox(*a.db, "usuarios", "u-gerente", "INSERT",
                          {{"id", "u-gerente"},
                           {"login", "gerente"},
                           {"name", "Gerente da Loja"},
                           {"password", "Senha#Forte1"},
                           {"role", "Gerente"},
                           {"empresa_id", a.sync->tenantId()}});
  empurrarTudo(a);

  TerminalBoot& b = terminal("b");
  const QVariantMap resumo = bootstrap(b);
  const qint64 cursorInicial = resumo.value("initial_cursor").toLongLong();
  ASSERT_GT(cursorInicial, 0);

  // a change made after the summary is not in the batches; the pull from that cursor brings it once
  auto produto = ProdutoRepository(a.db, *a.fila).getById(produtoId);
  ASSERT_TRUE(produto.has_value());
  produto->precoVendaCentavos = 95;
  {
    const auto preparo = preparoDoTeste();
    ProdutoRepository(a.db, *a.fila).update(*produto);
  }
  empurrarTudo(a);

  const struct {
    const char* tabela;
    const char* colunas;
  } tabelas[] = {
      {"categorias", "id, nome, cor_hex"},
      {"produtos",
       "id, sync_id, codigo_interno, codigo_barras, descricao, preco_venda_centavos, categoria_id, estoque"},
      {"clientes", "id, nome, cpf_cnpj"},
      {"formas_pagamento", "id, nome, tipo, permite_troco"},
      {"vendas", "id, numero_venda, caixa_id, total_centavos, status"},
      {"venda_itens", "id, venda_id, produto_id, quantidade, preco_unitario_centavos, total_centavos"},
      {"venda_pagamentos", "id, venda_id, forma_pagamento_nome, valor_centavos"},
      {"caixas", "id, valor_abertura_centavos, status"},
  };
  for (const auto& t : tabelas) {
    SCOPED_TRACE(t.tabela);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE id IN (%3) ORDER BY id")
                            .arg(QString::fromLatin1(t.colunas), QString::fromLatin1(t.tabela),
                                 "'" +
                                     linhas(a, QStringLiteral("SELECT id FROM %1").arg(t.tabela))
                                         .replaceInStrings("id=", "")
                                         .join("','") +
                                     "'");
    const QStringList deA = linhas(a, sql);
    EXPECT_FALSE(deA.isEmpty());
    if (QLatin1String(t.tabela) == QLatin1String("produtos")) {
      // B has the price as it stood at the summary
      EXPECT_EQ(contar(b, "SELECT preco_venda_centavos FROM produtos WHERE id = ?", {produtoId}), 90);
      continue;
    }
    EXPECT_EQ(linhas(b, sql), deA);
  }
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {vendaId}), 1);

  // the pull from the summary's cursor applies the later change and nothing twice
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(b.db).set("last_server_cursor", QString::number(cursorInicial));
  }
  const qint64 vendasAntes = contar(b, "SELECT COUNT(*) FROM vendas");
  const qint64 itensAntes = contar(b, "SELECT COUNT(*) FROM venda_itens");
  relogio_.advanceSecs(600);
  ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(contar(b, "SELECT preco_venda_centavos FROM produtos WHERE id = ?", {produtoId}), 95);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM vendas"), vendasAntes);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens"), itensAntes);
  const QString produtosSql =
      "SELECT id, codigo_interno, descricao, preco_venda_centavos, categoria_id, estoque "
      "FROM produtos WHERE id = '" +
      produtoId + "'";
  EXPECT_EQ(linhas(b, produtosSql), linhas(a, produtosSql)) << linhas(b, produtosSql).join('\n').toStdString() << "\n"
                                                            << linhas(a, produtosSql).join('\n').toStdString();

  // the user mapped from the server logs in with its password; its hash is Argon2id
  const QString hash = b.db->rawQuery("SELECT password_hash FROM usuarios WHERE id = 'u-gerente'")
                           .value(0)
                           .value("password_hash")
                           .toString();
  EXPECT_TRUE(hash.startsWith(PasswordSecurityService::prefixo())) << hash.toStdString();
  DatabaseHelper::instance().close();
  BancoModelo::usarCopia(b.arquivo);
  LoginFlowService login;
  LoginFlowService::Contexto ctx;
  ctx.temEmpresa = true;
  ctx.tenantId = b.sync->tenantId();
  const auto r = login.executar("gerente", "Senha#Forte1", ctx);
  EXPECT_EQ(r.tipo, LoginFlowService::Tipo::sucesso) << r.mensagem.toStdString();
  EXPECT_EQ(login.executar("gerente", "senha-errada", ctx).tipo, LoginFlowService::Tipo::recusado);
}

// The first load carries the movements too: a terminal that joins later holds every stock and
// cash movement, and its stock, already the server's, is not moved by them again.
TEST_F(SyncBootstrapServidorTest, TheFirstLoadCarriesStockAndCashMovementsWithoutMovingTheStockAgain) {
  TerminalBoot& a = terminal("a");
  QString produtoId;
  vendaEmpurrada(a, &produtoId);
  CaixaRepository caixas(a.db, *a.fila);
  MovimentacaoCaixaModel m;
  m.id = UuidUtil::v7();
  m.caixaId = caixas.getCaixaAberto()->id;
  m.tipo = TipoMovimentacaoCaixa::SUPRIMENTO;
  m.valorCentavos = 1500;
  m.descricao = "Troco extra";
  {
    const auto preparo = preparoDoTeste();
    caixas.addMovimentacao(m);
  }
  empurrarTudo(a);
  ASSERT_GT(contar(a, "SELECT COUNT(*) FROM movimentacoes_estoque"), 0);

  TerminalBoot& b = terminal("b");
  const QVariantMap resumo = bootstrap(b);
  ASSERT_GT(resumo.value("initial_cursor").toLongLong(), 0);
  for (const char* sql : {"SELECT id, produto_id, tipo, quantidade FROM movimentacoes_estoque ORDER BY id",
                          "SELECT id, caixa_id, tipo, valor_centavos FROM movimentacoes_caixa ORDER BY id"}) {
    SCOPED_TRACE(sql);
    EXPECT_FALSE(linhas(a, sql).isEmpty());
    EXPECT_EQ(linhas(b, sql), linhas(a, sql));
  }
  const QString estoqueSql = "SELECT estoque FROM produtos WHERE id = '" + produtoId + "'";
  EXPECT_EQ(linhas(b, estoqueSql), linhas(a, estoqueSql));
  // the pull from the summary's cursor finds nothing to move again
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(b.db).set("last_server_cursor", resumo.value("initial_cursor").toString());
  }
  relogio_.advanceSecs(600);
  ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(linhas(b, estoqueSql), linhas(a, estoqueSql));
  // and none of it goes back
  b.sync->assegurarTodasTabelasLocaisEnfileiradas(*b.db);
  EXPECT_EQ(contar(b,
                   "SELECT COUNT(*) FROM sync_outbox WHERE entity IN ('movimentacoes_estoque', "
                   "'movimentacoes_caixa')"),
            0);
}

TEST_F(SyncBootstrapServidorTest, ABatchThatDoesNotComeBackIsNothingAndWritesNothing) {
  TerminalBoot& a = terminal("a");
  auto& b = SyncBootstrapService::instance();
  const QVariantMap cfg = b._obterConfigs(a.db);
  const QString base = SyncBootstrapService::urlApi(cfg);
  auto pedir = [&](int timeoutMs = 0) {
    return b._baixarLote(base, cfg.value("saas_device_id").toString(), "categorias", 0,
                         cfg.value("saas_store_id").toString(), cfg.value("saas_tenant_id").toString(),
                         cfg.value("saas_terminal_token").toString(), timeoutMs);
  };
  ASSERT_TRUE(pedir().has_value());
  const struct {
    const char* nome;
    CentralServerProcesso::Falha falha;
    int timeoutMs;
  } casos[] = {
      {"lote com falha", {500, "{\"sucesso\":false}", "application/json"}, 0},
      {"resposta que não é JSON", {200, "<html>manutenção</html>", "text/html"}, 0},
      {"sucesso falso", {200, "{\"sucesso\":false,\"items\":[{\"id\":\"x\"}]}", "application/json"}, 0},
      {"tempo esgotado", {0, {}, {}, 3000}, 500},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    CentralServerProcesso::Falha f = c.falha;
    f.vezes = 1;
    servidor_->definirFalha("/api/sync/bootstrap/batch", f);
    EXPECT_FALSE(pedir(c.timeoutMs).has_value());
  }
  // a token is sent only when there is one
  const auto semToken = SyncBootstrapService::_buildHeaders("t", "s", "d", "");
  for (const auto& [k, v] : semToken) EXPECT_NE(k, "Authorization");
  EXPECT_EQ(SyncBootstrapService::_buildHeaders("t", "s", "d", "tk").last(),
            (std::pair<QByteArray, QByteArray>("Authorization", "Bearer tk")));
}

TEST_F(SyncBootstrapServidorTest, ASaleReadOnAFileWithoutLinesBringsThemOnceAndSurvivesTheServerGone) {
  TerminalBoot& a = terminal("a");
  const QString vendaId = vendaEmpurrada(a);
  TerminalBoot& b = terminal("b");
  bootstrap(b);
  const QString itensSql = "SELECT id, produto_id, quantidade, total_centavos FROM venda_itens ORDER BY id";
  ASSERT_EQ(linhas(b, itensSql), linhas(a, itensSql));
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("DELETE FROM venda_itens");
  }
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("DELETE FROM venda_pagamentos");
  }

  // a broken answer of the server leaves the tables as they were
  servidor_->definirFalha("/api/sync/bootstrap/batch", {200, "isto não é json", "text/plain"});
  auto venda = novoVendaRepository(b.db).getById(vendaId);
  ASSERT_TRUE(venda.has_value());
  EXPECT_TRUE(venda->itens.isEmpty());
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens"), 0);
  servidor_->limparFalhas();

  venda = novoVendaRepository(b.db).getById(vendaId);
  ASSERT_TRUE(venda.has_value());
  EXPECT_EQ(venda->itens.size(), 1);
  EXPECT_EQ(linhas(b, itensSql), linhas(a, itensSql));
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {vendaId}), 1);
  // read again: nothing brought twice
  EXPECT_EQ(novoVendaRepository(b.db).getById(vendaId)->itens.size(), 1);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM venda_itens"), 1);

  // a server that answers slowly does not hold the read longer than the repair's limit
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("DELETE FROM venda_itens");
  }
  SyncBootstrapService::TemposLimite curto;
  curto.reconciliacaoMs = 1000;
  SyncBootstrapService::instance().definirTemposLimite(curto);
  servidor_->definirFalha("/api/sync/bootstrap/batch", {0, {}, {}, 6000});
  QElapsedTimer relogio;
  relogio.start();
  venda = novoVendaRepository(b.db).getById(vendaId);
  EXPECT_LT(relogio.elapsed(), 4000);
  ASSERT_TRUE(venda.has_value());
  EXPECT_TRUE(venda->itens.isEmpty());

  // with the server gone the sale still comes, without lines
  servidor_->matar();
  venda = novoVendaRepository(b.db).getById(vendaId);
  ASSERT_TRUE(venda.has_value());
  EXPECT_EQ(venda->id, vendaId);
  EXPECT_TRUE(venda->itens.isEmpty());
}

// Two terminals write a row of every table this terminal receives and send them; a third joins
// afterwards and holds every one, written where the pull would write it: the records only their
// writer changes but every terminal keeps (the cash book, settlements) too. The tables the server
// does not know (its reference lists) are named in the log, the load going on without them.
TEST_F(SyncBootstrapServidorTest, ATerminalJoiningLaterHoldsEveryRowOfEveryTableItReceives) {
  TerminalBoot& a = terminal("a");
  TerminalBoot& b = terminal("b");
  struct Fabricada {
    QString tabela;
    QString chave;
    QString id;
    QString syncId;
  };
  QList<Fabricada> fabricadas;
  QStringList recusadas;
  int numero = 0;
  QStringList tabelas;
  for (const QString& t : SyncBootstrapService::entidadesDoRegistro()) {
    const auto def = SyncRegistry::instance().obter(t);
    if (def && (def->direction == SyncDirection::bidirecional || def->todosRecebem) && a.db->hasTable(t)) tabelas << t;
  }
  for (const QString& t : {"livro_caixa", "titulo_baixas"}) EXPECT_TRUE(tabelas.contains(t)) << t.toStdString();
  for (const QString& t : tabelas) {
    for (TerminalBoot* dono : {&a, &b}) {
      ++numero;
      const QString id = QStringLiteral("fab-%1-%2").arg(t).arg(numero);
      try {
        const auto [chave, valor] = linhaFabricada(*dono, t, id, numero);
        fabricadas << Fabricada{t, chave, valor, id};
      } catch (const std::exception& e) {
        recusadas << t + ": " + QString::fromUtf8(e.what());
      }
    }
  }
  EXPECT_TRUE(recusadas.isEmpty()) << recusadas.join('\n').toStdString();
  for (TerminalBoot* t : {&a, &b}) {
    t->sync->assegurarTodasTabelasLocaisEnfileiradas(*t->db);
    for (int i = 0; i < 10 && contar(*t, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(t->sync->executarPush()) << t->sync->logs().join('\n').toStdString();
    // (the seeded rows both files were made with meet on the server; only the written ones count here)
    EXPECT_EQ(linhas(*t,
                     "SELECT entity, entity_id, status, last_error FROM sync_outbox WHERE status <> 'SYNCED' "
                     "AND (entity_id LIKE 'fab-%' OR entity_id GLOB '1[0-9][0-9][0-9][0-9][0-9]')")
                  .join('\n')
                  .toStdString(),
              "");
  }

  TerminalBoot& c = terminal("c");
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, c.db))
      << c.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();

  QStringList faltando;
  QSet<QString> comparadas;
  for (const Fabricada& f : fabricadas) {
    // a table the terminals never send (access grants, notices) has nothing on the server to load
    const bool enviada = contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE entity = ?", {f.tabela}) +
                             contar(b, "SELECT COUNT(*) FROM sync_outbox WHERE entity = ?", {f.tabela}) >
                         0;
    if (!enviada) continue;
    // by the key it was written with, or by the sync id it travels by
    bool comSyncId = false;
    for (const DbRow& col : c.db->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(f.tabela)))
      comSyncId = comSyncId || col.value("name").toString() == "sync_id";
    const QString onde = comSyncId ? QStringLiteral("%1 = ? OR sync_id = ?").arg(f.chave)
                                   : QStringLiteral("%1 = ? OR %1 = ?").arg(f.chave);
    const qint64 n =
        c.db->hasTable(f.tabela)
            ? contar(c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(f.tabela, onde), {f.id, f.syncId})
            : -1;
    comparadas.insert(f.tabela);
    if (n != 1) faltando << f.tabela + " " + f.id;
  }
  EXPECT_TRUE(faltando.isEmpty()) << faltando.size() << " linhas faltando no terminal novo:\n"
                                  << faltando.join('\n').toStdString();
  EXPECT_GT(comparadas.size(), 50);
  // the stand-in keeps no fiscal tables: the load names them and ends well
  const QString log = linhas(c, "SELECT detalhes FROM sync_audit_log").join('\n');
  EXPECT_TRUE(log.contains("ncm") && log.contains("cfop")) << log.toStdString();
  EXPECT_FALSE(log.contains("contas_pagar")) << log.toStdString();
  EXPECT_EQ(contar(c, "SELECT COUNT(*) FROM sync_state WHERE initial_sync_completed = 1"), 1);
}

// The stand-in's first-load pages, as any terminal reads them: pages of any length hold every
// live row once, in the order the rows first appeared, each as its last change left it, a
// product's stock moved by its movements; and they keep the summary's state while changes go
// on arriving.
TEST(SyncBootstrapServidorPaginas, PagesOfAnyLengthHoldEveryLiveRowOnceAtTheSummarysState) {
  QTemporaryDir dir;
  CentralServerProcesso servidor(dir.filePath("central.db"));
  servidor.iniciar();
  httplib::Client c("127.0.0.1", servidor.porta());
  const auto json = [](const httplib::Result& r) {
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : std::string("sem resposta"));
    return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
  };
  const nlohmann::json registro =
      json(c.Post("/api?action=sync_register_device", R"({"tenant_id": "t1", "store_id": "s1", "device_id": "d1"})",
                  "application/json"));
  const httplib::Headers auth{{"Authorization", "Bearer " + registro.value("terminal_token", std::string())}};
  int seq = 0;
  const auto enviar = [&](const std::vector<std::tuple<const char*, const char*, const char*, nlohmann::json>>& m) {
    nlohmann::json changes = nlohmann::json::array();
    for (const auto& [entity, id, op, payload] : m)
      changes.push_back({{"operation_uuid", "op-" + std::to_string(++seq)},
                         {"entity", entity},
                         {"entity_id", id},
                         {"operation", op},
                         {"payload", payload}});
    json(c.Post("/api/sync/push", auth, nlohmann::json{{"changes", changes}}.dump(), "application/json"));
  };
  enviar({{"clientes", "c1", "INSERT", {{"id", "c1"}, {"nome", "Ana"}}},
          {"clientes", "c2", "INSERT", {{"id", "c2"}, {"nome", "Bia"}}},
          {"clientes", "c3", "INSERT", {{"id", "c3"}, {"nome", "Caio"}}},
          {"clientes", "c4", "INSERT", {{"id", "c4"}, {"nome", "Davi"}}},
          {"produtos", "p1", "INSERT", {{"id", "p1"}, {"estoque", 5.0}}},
          {"produtos", "p2", "INSERT", {{"id", "p2"}, {"estoque", 0.0}}},
          {"clientes", "c2", "UPDATE", {{"nome", "Bia Souza"}, {"telefone", "119"}}},
          {"clientes", "c5", "INSERT", {{"id", "c5"}, {"nome", "Eva"}}},
          {"clientes", "c4", "DELETE", {{"id", "c4"}}},
          {"movimentacoes_estoque", "m1", "INSERT", {{"id", "m1"}, {"produto_id", "p1"}, {"quantidade", -2.0}}},
          {"movimentacoes_estoque", "m2", "INSERT", {{"id", "m2"}, {"produto_id", "p2"}, {"quantidade", 4.0}}},
          {"produtos", "p1", "UPDATE", {{"descricao", "Arroz"}, {"estoque", 99.0}}}});
  const nlohmann::json resumo = json(c.Get("/api/sync/bootstrap/summary", auth));
  EXPECT_EQ(resumo["counts"].value("clientes", -1), 4);
  // after the summary: a new row and an edit belong to the pull, not to these pages
  enviar({{"clientes", "c6", "INSERT", {{"id", "c6"}, {"nome", "Fabi"}}},
          {"clientes", "c1", "UPDATE", {{"nome", "Ana Depois"}}}});

  const auto paginas = [&](const std::string& entidade, int limite) {
    std::vector<nlohmann::json> linhas;
    for (int offset = 0; offset < 100; offset += limite) {
      const nlohmann::json p = json(c.Get("/api/sync/bootstrap/batch?entity=" + entidade +
                                              "&offset=" + std::to_string(offset) + "&limit=" + std::to_string(limite),
                                          auth));
      EXPECT_EQ(p.value("total", -1), entidade == "clientes" ? 4 : 2);
      if (!p.contains("items") || p["items"].empty()) break;
      for (const auto& i : p["items"]) linhas.push_back(i);
    }
    return linhas;
  };
  for (const int limite : {1, 3, 4, 500}) {
    SCOPED_TRACE(limite);
    const std::vector<nlohmann::json> clientes = paginas("clientes", limite);
    std::vector<std::string> ids, nomes;
    for (const auto& l : clientes) {
      ids.push_back(l.value("id", std::string()));
      nomes.push_back(l.value("nome", std::string()));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"c1", "c2", "c3", "c5"}));
    EXPECT_EQ(nomes, (std::vector<std::string>{"Ana", "Bia Souza", "Caio", "Eva"}));
    ASSERT_EQ(clientes.size(), 4u);
    EXPECT_EQ(clientes[1].value("telefone", std::string()), "119");
    const std::vector<nlohmann::json> produtos = paginas("produtos", limite);
    ASSERT_EQ(produtos.size(), 2u);
    // stock set at creation and moved only by movements; an edit's stock is not the server's
    EXPECT_DOUBLE_EQ(produtos[0].value("estoque", -1.0), 3.0);
    EXPECT_EQ(produtos[0].value("descricao", std::string()), "Arroz");
    EXPECT_DOUBLE_EQ(produtos[1].value("estoque", -1.0), 4.0);
  }
}
