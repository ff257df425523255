// The pull against the central server's stand-in running as its own process: two terminals
// of one company (each with its own file and per-machine store), one writing through the
// program's repositories and pushing, the other pulling through redelivered, shuffled pages
// and smaller cursors; the tenants kept apart; the replies that fail a pull.
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/migrations/initial_password.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_pendencias.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/categoria_model.h"
#include "models/cliente_model.h"
#include "models/pagamento_terminal_model.h"
#include "models/produto_model.h"
#include "providers/caixa_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/categoria_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/venda_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_configuracao_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/processo_filho.h"

namespace {

const char* const kFrasePull = "frase-de-teste-do-pull";
const char* const kPullFilhoModo = "BALCORA_SYNC_PULL_FILHO";  // "empurrar" or "puxar"
const char* const kPullFilhoDb = "BALCORA_SYNC_PULL_FILHO_DB";
const char* const kPullFilhoPrefs = "BALCORA_SYNC_PULL_FILHO_PREFS";
const int kPullFilhoProdutos = 260;  // more than one page of changes
const int kPullFilhoVendas = 12;

// One terminal: its file, its per-machine store (so its own device id) and its service.
struct Terminal {
  QString arquivo;
  QString prefs;
  std::shared_ptr<Database> db;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> fila;
};

class SyncPullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase(kFrasePull);
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
  }
  void TearDown() override {
    terminais_.clear();
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // `instalacaoPropria`: the terminal's file is made by its own installation, not copied
  // from the one model every other terminal of the test starts from
  Terminal& terminal(const QString& nome, const QString& cnpj = QStringLiteral("12.345.678/0001-90"),
                     bool instalacaoPropria = false) {
    auto t = std::make_unique<Terminal>();
    t->arquivo = dir_.filePath(nome + ".db");
    t->prefs = dir_.filePath("prefs-" + nome);
    if (instalacaoPropria) {
      DatabaseHelper::instance().close();
      DatabaseHelper::instance().setDatabaseFilePathForTests(t->arquivo);
      DatabaseHelper::instance().database();
      DatabaseHelper::instance().close();
    }
    t->db = BancoModelo::abrirTerminal(t->arquivo, t->prefs, servidor_->baseUrl());
    t->sync = std::make_unique<SyncService>(t->db);
    t->sync->carregarContextoLocal();
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.registroMs = tempos.pullMs = 3000;
    t->sync->definirTemposLimite(tempos);
    t->sync->usarCircuitBreaker(&breaker_);
    t->fila = std::make_unique<SyncOutboxPort>(*t->sync);
    const QString tenant = SyncService::formatarTenantId(cnpj);
    t->sync->definirContextoEmpresa(cnpj, DescarteNaoEnviados::permitir);
    EXPECT_TRUE(t->sync->registrarTerminal(t->sync->deviceId(), "Caixa " + nome, "STORE-001", tenant, "Loja"))
        << t->sync->logs().join('\n').toStdString();
    terminais_.push_back(std::move(t));
    return *terminais_.back();
  }

  static qint64 contar(Terminal& t, const QString& sql, const QVariantList& args = {}) {
    return t.db->firstIntValue(sql, args).value_or(-1);
  }
  // The rows of a table as text lines, by id: what both terminals must hold alike.
  static QStringList linhas(Terminal& t, const QString& sql) {
    QStringList out;
    for (const DbRow& r : t.db->rawQuery(sql)) {
      QStringList campos;
      for (auto it = r.cbegin(); it != r.cend(); ++it) campos << it.key() + "=" + it.value().toString();
      out << campos.join('|');
    }
    return out;
  }
  bool puxarAteOFim(Terminal& t) {
    for (int i = 0; i < 20; ++i) {
      relogio_.advanceSecs(600);
      if (t.sync->executarPull() && t.sync->obterUltimoCursor() == fimDoLog(t)) return true;
    }
    return false;
  }
  qint64 fimDoLog(Terminal& t) {
    qint64 fim = 0;
    for (const QVariant& m : servidor_->mudancas(t.sync->tenantId()))
      fim = std::max(fim, m.toMap().value("seq").toLongLong());
    return fim;
  }

  // Pushes until nothing waits, the clock past each retry's back-off.
  void enviar(Terminal& t) {
    for (int i = 0; i < 5 && contar(t, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i) {
      relogio_.advanceSecs(600);
      t.sync->executarPush();
    }
    ASSERT_EQ(contar(t, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0)
        << t.sync->logs().join('\n').toStdString();
  }

  // A sale of the terminal's own product (its code travels to the other terminal with it).
  static VendaModel venderProprio(Terminal& t) {
    CaixaRepository caixas(t.db, *t.fila);
    auto caixa = caixas.getCaixaAberto(QStringLiteral("filial-matriz"));
    if (!caixa) {
      const auto preparo = preparoDoTeste();
      caixa = caixas.abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
    }
    const QString codigo = "NUM-" + QFileInfo(t.arquivo).baseName();
    QString produto =
        t.db->rawQuery("SELECT id FROM produtos WHERE codigo_interno = ?", {codigo}).value(0).value("id").toString();
    if (produto.isEmpty()) {
      ProdutoModel p(codigo, "Pão de queijo", 100, 250);
      p.estoque = 1000;
      {
        const auto preparo = preparoDoTeste();
        produto = ProdutoRepository(t.db, *t.fila).insert(p, QStringLiteral("filial-matriz"));
      }
    }
    VendaItemModel item;
    item.produtoId = produto;
    item.codigoProduto = "NUM";
    item.descricaoProduto = "Pão de queijo";
    item.quantidade = 1;
    item.precoUnitarioCentavos = item.totalCentavos = 250;
    VendaModel venda;
    venda.itens = {item};
    venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 250;
    venda.caixaId = caixa->id;
    VendaRepository::Dependencias dep;
    dep.database = t.db;
    dep.outbox = t.fila.get();
    const auto preparo = preparoDoTeste();
    return VendaRepository(dep).finalizarVenda(venda, false);
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  std::vector<std::unique_ptr<Terminal>> terminais_;
};

TEST_F(SyncPullTest, WhatOneTerminalWroteReachesTheOtherOnceThroughRedeliveredShuffledPages) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ASSERT_NE(a.sync->deviceId(), b.sync->deviceId());

  // terminal A works through the program's own writers
  CategoriaModel categoria;
  categoria.nome = "Bebidas Geladas do Teste";
  {
    const auto preparo = preparoDoTeste();
    CategoriaRepository(a.db, *a.fila).insert(categoria);
  }
  const QString categoriaId = a.db->rawQuery("SELECT id FROM categorias WHERE nome = 'Bebidas Geladas do Teste'")
                                  .value(0)
                                  .value("id")
                                  .toString();
  ProdutoModel produto("CAF-1", "Café torrado", 800, 1500);
  produto.estoque = 10;
  produto.categoriaId = categoriaId;
  const QString produtoId = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(a.db, *a.fila).insert(produto, QStringLiteral("filial-matriz"));
  }();
  ClienteModel cliente;
  cliente.definirIdentidade(UuidUtil::v7(), {});
  cliente.nome = "Ana Souza";
  cliente.cpfCnpj = "529.982.247-25";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).insert(cliente);
  }
  CaixaRepository caixas(a.db, *a.fila);
  const CaixaModel caixa = [&] {
    const auto preparo = preparoDoTeste();
    return caixas.abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
  }();
  MovimentacaoCaixaModel suprimento;
  suprimento.id = UuidUtil::v7();
  suprimento.caixaId = caixa.id;
  suprimento.tipo = TipoMovimentacaoCaixa::SUPRIMENTO;
  suprimento.valorCentavos = 5000;
  suprimento.descricao = "Troco";
  {
    const auto preparo = preparoDoTeste();
    caixas.addMovimentacao(suprimento);
  }
  VendaRepository::Dependencias dep;
  dep.database = a.db;
  dep.outbox = a.fila.get();
  VendaItemModel item;
  item.produtoId = produtoId;
  item.codigoProduto = "CAF-1";
  item.descricaoProduto = "Café torrado";
  item.quantidade = 2;
  item.precoUnitarioCentavos = 1500;
  item.totalCentavos = 3000;
  VendaModel venda;
  venda.itens = {item};
  venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 3000;
  venda.caixaId = caixa.id;
  const VendaModel feita = [&] {
    const auto preparo = preparoDoTeste();
    return VendaRepository(dep).finalizarVenda(venda, false);
  }();
  for (int i = 0; i < 5 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);

  // B pulls through pages delivered again, shuffled and answered with a smaller cursor
  servidor_->definirFalhasPull(2, 3, 2);
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(b));

  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_inconsistencias"), 0)
      << linhas(b, "SELECT detalhes FROM sync_inconsistencias").join('\n').toStdString();
  // the product once, its stock lowered by the sale's 2 exactly once, total and balance alike
  EXPECT_DOUBLE_EQ(
      b.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produtoId}).value(0).value("estoque").toDouble(),
      8.0);
  const QString saldoSql =
      "SELECT COALESCE(SUM(quantidade), 0) AS q FROM armazem_estoque_saldos WHERE produto_id = '" + produtoId + "'";
  EXPECT_DOUBLE_EQ(b.db->rawQuery(saldoSql).value(0).value("q").toDouble(),
                   a.db->rawQuery(saldoSql).value(0).value("q").toDouble());
  EXPECT_EQ(
      linhas(b, "SELECT id, categoria_id, preco_venda_centavos, estoque FROM produtos WHERE id = '" + produtoId + "'"),
      linhas(a, "SELECT id, categoria_id, preco_venda_centavos, estoque FROM produtos WHERE id = '" + produtoId + "'"));
  EXPECT_EQ(linhas(b, "SELECT id, nome, cpf_cnpj FROM clientes WHERE nome = 'Ana Souza'"),
            linhas(a, "SELECT id, nome, cpf_cnpj FROM clientes WHERE nome = 'Ana Souza'"));
  const QString vendaSql =
      "SELECT id, numero_venda, status, total_centavos, caixa_id FROM vendas WHERE id = '" + feita.id + "'";
  EXPECT_EQ(linhas(b, vendaSql), linhas(a, vendaSql));
  const QString itensSql = "SELECT id, produto_id, quantidade, total_centavos FROM venda_itens WHERE venda_id = '" +
                           feita.id + "' ORDER BY id";
  EXPECT_EQ(linhas(b, itensSql), linhas(a, itensSql));
  const QString pagSql = "SELECT id, forma_pagamento_nome, valor_centavos FROM venda_pagamentos WHERE venda_id = '" +
                         feita.id + "' ORDER BY id";
  EXPECT_EQ(linhas(b, pagSql), linhas(a, pagSql));
  EXPECT_FALSE(linhas(a, pagSql).isEmpty());
  const QString movSql = "SELECT id, produto_id, tipo, quantidade FROM movimentacoes_estoque WHERE produto_id = '" +
                         produtoId + "' ORDER BY id";
  EXPECT_EQ(linhas(b, movSql), linhas(a, movSql));
  const QString caixaSql = "SELECT id, valor_abertura_centavos, status FROM caixas WHERE id = '" + caixa.id + "'";
  EXPECT_EQ(linhas(b, caixaSql), linhas(a, caixaSql));
  const QString movCaixaSql =
      "SELECT id, tipo, valor_centavos FROM movimentacoes_caixa WHERE caixa_id = '" + caixa.id + "' ORDER BY id";
  EXPECT_EQ(linhas(b, movCaixaSql), linhas(a, movCaixaSql));
  // nothing B received is queued to go back, not even by the scan for rows without an entry
  b.sync->assegurarTodasTabelasLocaisEnfileiradas(*b.db);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_outbox WHERE entity_id IN (?, ?, ?, ?)",
                   {produtoId, feita.id, caixa.id, categoriaId}),
            0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_outbox o JOIN movimentacoes_estoque m ON m.id = o.entity_id"), 0);
  // A never applies its own changes again: the server leaves them out, and any that came would be skipped
  ASSERT_TRUE(puxarAteOFim(a));
  EXPECT_DOUBLE_EQ(
      a.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produtoId}).value(0).value("estoque").toDouble(),
      8.0);
}

// A cancellation kept on one terminal reaches the other through the central server as it was
// written: the event row with its signed event, the authority's answer and the procEventoNFe the
// taxpayer keeps and hands to the recipient, character for character.
TEST_F(SyncPullTest, ACancellationsEventReachesTheOtherTerminalWithItsProcXmlIntact) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  const VendaModel venda = venderProprio(a);
  FiscalDocumentoRepository::Dependencias dep;
  dep.database = a.db;
  dep.outbox = a.fila.get();
  const FiscalDocumentoRepository documentos(dep);
  FiscalDocumentoModel d;
  d.empresaId = QStringLiteral("empresa-principal");
  d.vendaId = venda.id;
  d.modelo = QStringLiteral("65");
  d.serie = QStringLiteral("1");
  d.numero = 77;
  d.chaveAcesso = QStringLiteral("15260312345678000190650010000000771000000770");
  d.dataEmissao = QDateTime::currentDateTime();
  // the note as the counter authorised and then cancelled it: the test's own rows
  {
    const auto preparo = preparoDoTeste();
    d = documentos.salvarDocumento(d);
    documentos.marcarComoAutorizado(QDateTime::currentDateTime(), d.id, QStringLiteral("115260000000001"),
                                    QStringLiteral("<nfeProc versao=\"4.00\"/>"));
  }
  // what the authority's tags and a justification typed at the counter may carry: accents, quotes,
  // escaped markup, line breaks and a long signature
  const QString envio = QStringLiteral(
      "<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote><evento "
      "versao=\"1.00\"><infEvento Id=\"ID1101111526031234567800019065001000000077100000077001\">"
      "<xJust>Cliente desistiu — \"troca\" &amp; devolução</xJust></infEvento></evento></envEvento>");
  const QString retorno = QStringLiteral(
      "<retEnvEvento versao=\"1.00\"><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat>"
      "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><nProt>115260000000002</nProt></infEvento>"
      "</retEvento></retEnvEvento>");
  const QString proc =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<procEventoNFe versao=\"1.00\" "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
      envio.mid(envio.indexOf("<evento"), envio.indexOf("</envEvento>") - envio.indexOf("<evento")) +
      QStringLiteral("<Signature><SignatureValue>") + QString(3000, QLatin1Char('A')) +
      QStringLiteral("</SignatureValue></Signature>\r\n") +
      retorno.mid(retorno.indexOf("<retEvento"), retorno.indexOf("</retEnvEvento>") - retorno.indexOf("<retEvento")) +
      QStringLiteral("</procEventoNFe>");
  const FiscalDocumentoEventoModel evento = FiscalDocumentoEventoModel::cancelamento(
      QStringLiteral("Cliente desistiu — \"troca\" & devolução"), QStringLiteral("115260000000002"),
      QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a NF-e"), QDateTime::currentDateTime(),
      envio, retorno, proc);
  {
    const auto preparo = preparoDoTeste();
    documentos.marcarComoCancelado(d.id, QStringLiteral("Cliente desistiu"), QStringLiteral("115260000000002"), retorno,
                                   QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado a NF-e"),
                                   evento);
  }
  enviar(a);
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();

  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_inconsistencias"), 0)
      << linhas(b, "SELECT detalhes FROM sync_inconsistencias").join('\n').toStdString();
  const QString eventoSql =
      "SELECT id, documento_fiscal_id, chave_acesso, tipo_evento, sequencia_evento, justificativa, protocolo, cstat, "
      "xmotivo, xml_envio, xml_retorno, xml_proc FROM fiscal_documento_evento WHERE documento_fiscal_id = '" +
      d.id + "'";
  ASSERT_EQ(linhas(a, eventoSql).size(), 1);
  EXPECT_EQ(linhas(b, eventoSql), linhas(a, eventoSql));
  EXPECT_EQ(b.db->rawQuery("SELECT xml_proc FROM fiscal_documento_evento WHERE id = ?", {evento.id})
                .value(0)
                .value("xml_proc")
                .toString(),
            proc);
  const QString documentoSql =
      "SELECT id, status_fiscal, xml_cancelamento FROM fiscal_documento WHERE id = '" + d.id + "'";
  EXPECT_EQ(linhas(b, documentoSql), linhas(a, documentoSql));
  // the repository reads it back with the document, as the detail screen offers it
  const auto lido = FiscalDocumentoRepository(b.db).obterPorId(d.id);
  ASSERT_TRUE(lido.has_value());
  ASSERT_EQ(lido->eventos.size(), 1);
  EXPECT_EQ(lido->eventos.first().xmlProc.value_or(QString()), proc);
}

// A page whose cursor stops short of its last changes: what lies past the cursor comes again, and
// an edit made in between is judged against what the terminal really holds. Applied at once, the
// row would hold the other terminal's latest change while the push reported an older cursor: the
// server refused the edit for a change the terminal had, and the two kept different rows.
TEST_F(SyncPullTest, AnEditAfterAPageWithAShortCursorEndsWithTheSameRowOnBoth) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ClienteModel cliente;
  cliente.definirIdentidade(UuidUtil::v7(), {});
  cliente.nome = "Bruno Lima";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).insert(cliente);
  }
  for (int i = 0; i < 8; ++i) {
    CategoriaModel c;
    c.nome = QStringLiteral("Seção %1 do cursor").arg(i);
    {
      const auto preparo = preparoDoTeste();
      CategoriaRepository(a.db, *a.fila).insert(c);
    }
  }
  ClienteModel lido = *ClienteRepository(a.db, *a.fila).getClienteById(cliente.id);
  lido.nome = "Bruno Lima (A)";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).update(lido);
  }
  for (int i = 0; i < 5 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);

  servidor_->definirFalhasPull(0, 0, 1);
  ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(b, "SELECT COUNT(*) FROM clientes WHERE id = ?", {cliente.id}), 1);
  ClienteModel deB = *ClienteRepository(b.db, *b.fila).getClienteById(cliente.id);
  deB.nome = "Bruno Lima (B)";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(b.db, *b.fila).update(deB);
  }
  ASSERT_TRUE(b.sync->executarPush()) << b.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(b));
  ASSERT_TRUE(puxarAteOFim(a));
  const QString sql = "SELECT id, nome FROM clientes WHERE id = '" + cliente.id + "'";
  EXPECT_EQ(linhas(b, sql).join('\n').toStdString(), linhas(a, sql).join('\n').toStdString());
  // whichever won, the loser's edit is kept with its reason, not lost unseen
  for (const DbRow& r : b.db->rawQuery("SELECT status, last_error FROM sync_outbox WHERE entity_id = ? AND status = "
                                       "'CONFLICT'",
                                       {cliente.id}))
    EXPECT_FALSE(r.value("last_error").toString().isEmpty());
  if (!linhas(b, sql).join('\n').contains("Bruno Lima (B)")) {
    QStringList perdidos;
    for (const QVariantMap& p : b.sync->obterConflitosCampos()) perdidos << p.value("valor_local").toString();
    EXPECT_TRUE(perdidos.contains("Bruno Lima (B)")) << perdidos.join(',').toStdString();
  }
}

TEST_F(SyncPullTest, APullNeverBringsAnotherTenantsChangesEvenWhenTheCnpjsDifferOnlyInLetters) {
  Terminal& a = terminal("a", "12.ABC.345/0001-01");
  Terminal& b = terminal("b", "12.ABD.345/0001-01");
  ASSERT_NE(a.sync->tenantId(), b.sync->tenantId());
  a.sync->adicionarOutbox(*a.db, "categorias", "cat-a", "INSERT", {{"id", "cat-a"}, {"nome", "Só da A"}});
  ASSERT_TRUE(a.sync->executarPush());
  ASSERT_TRUE(b.sync->executarPull()) << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM categorias WHERE id = 'cat-a'"), 0);
  EXPECT_EQ(b.sync->totalRecebidos(), 0);
  // a third terminal of the first company gets it
  Terminal& c = terminal("c", "12.ABC.345/0001-01");
  ASSERT_TRUE(c.sync->executarPull());
  EXPECT_EQ(contar(c, "SELECT COUNT(*) FROM categorias WHERE id = 'cat-a'"), 1);
}

TEST_F(SyncPullTest, AFailedReplyLeavesTheCursorAndTheNextPullAppliesThePage) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  a.sync->adicionarOutbox(*a.db, "categorias", "cat-1", "INSERT",
                          {{"id", "cat-1"}, {"nome", "Frios do teste de recepção"}});
  ASSERT_TRUE(a.sync->executarPush());
  const struct {
    const char* nome;
    CentralServerProcesso::Falha falha;
    const char* linhaLog;
  } casos[] = {
      {"500", {500, "{\"sucesso\":false}", "application/json"}, "[PULL][RES] Status inesperado: 500"},
      {"sem sucesso", {200, "{\"sucesso\":false}", "application/json"}, "[PULL][ERRO] Servidor retornou sucesso=false"},
      {"changes não é lista", {200, "{\"sucesso\":true,\"changes\":{}}", "application/json"}, "[PULL][EXCEÇÃO]"},
      {"cursor texto",
       {200, "{\"sucesso\":true,\"changes\":[],\"cursor\":\"9\"}", "application/json"},
       "[PULL][EXCEÇÃO]"},
      {"conexão fechada após a página", {0, {}, {}, 0, true}, "[PULL][EXCEÇÃO]"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    CentralServerProcesso::Falha f = c.falha;
    f.vezes = 1;
    servidor_->definirFalha("/api/sync/pull", f);
    relogio_.advanceSecs(600);
    EXPECT_FALSE(b.sync->executarPull());
    EXPECT_EQ(b.sync->obterUltimoCursor(), 0);
    EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM categorias WHERE id = 'cat-1'"), 0);
    EXPECT_TRUE(b.sync->logs().join('\n').contains(c.linhaLog)) << b.sync->logs().join('\n').toStdString();
  }
  relogio_.advanceSecs(600);
  ASSERT_TRUE(b.sync->executarPull());
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM categorias WHERE id = 'cat-1'"), 1);
  EXPECT_GT(b.sync->obterUltimoCursor(), 0);
  EXPECT_EQ(b.sync->ultimoCursor(), b.sync->obterUltimoCursor());
  // an open breaker asks nothing
  for (int i = 0; i < 10; ++i) breaker_.recordFailure();
  EXPECT_FALSE(b.sync->executarPull());
  EXPECT_TRUE(b.sync->logs().last().contains("Circuit Breaker ABERTO"));
}

// Two windows of one company paired by code from their login screens, before the service
// loaded its context: each must register its own device, so that the second pairing does not
// take the first one's registration. A refusal of the terminal's credentials is then shown
// and kept in the audit log, and cleared once the server accepts it again.
TEST_F(SyncPullTest, WindowsPairedByCodeKeepTheirOwnDevicesAndARefusalIsShownAndLogged) {
  servidor_->cadastrarEmpresa({{"id", "TENANT-EMP-PAR"},
                               {"nome", "Mercado Par"},
                               {"empresa_token", "c0d1g0-da-empresa-par"},
                               {"dados", QVariantMap{{"razao_social", "Mercado Par Ltda"}}},
                               {"filiais", QVariantList{QVariantMap{{"id", "LOJA-1"},
                                                                    {"nome", "Loja 1"},
                                                                    {"filial_token", "c0d1g0-da-filial-par"},
                                                                    {"dados", QVariantMap{}}}}}});
  auto janela = [&](const QString& nome) {
    auto t = std::make_unique<Terminal>();
    t->arquivo = dir_.filePath(nome + ".db");
    t->prefs = dir_.filePath("prefs-" + nome);
    t->db = BancoModelo::abrirTerminal(t->arquivo, t->prefs, servidor_->baseUrl());
    t->sync = std::make_unique<SyncService>(t->db);
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.pullMs = tempos.pareamentoMs = tempos.saudeMs = 3000;
    t->sync->definirTemposLimite(tempos);
    t->sync->usarCircuitBreaker(&breaker_);
    EXPECT_TRUE(t->sync->vincularTerminal("c0d1g0-da-empresa-par", "")) << t->sync->logs().join('\n').toStdString();
    terminais_.push_back(std::move(t));
    return terminais_.back().get();
  };
  Terminal* a = janela("a");
  Terminal* b = janela("b");
  QStringList devices;
  for (const QVariant& t : servidor_->terminais("TENANT-EMP-PAR")) devices << t.toMap().value("device_id").toString();
  ASSERT_EQ(devices.size(), 2) << devices.join(',').toStdString();
  for (const QString& d : devices) EXPECT_TRUE(DispositivoLocal::ehUuid(d)) << d.toStdString();
  EXPECT_TRUE(devices.contains(a->sync->deviceId()));
  EXPECT_TRUE(devices.contains(b->sync->deviceId()));
  // both keep pulling
  relogio_.advanceSecs(600);
  EXPECT_TRUE(a->sync->executarPull()) << a->sync->logs().join('\n').toStdString();
  EXPECT_TRUE(b->sync->executarPull()) << b->sync->logs().join('\n').toStdString();
  EXPECT_FALSE(a->sync->recusaAutorizacao());

  auto errosNoLog = [](Terminal& t) {
    return t.db
        ->firstIntValue(
            "SELECT COUNT(*) FROM sync_audit_log WHERE tipo = 'ERRO' AND descricao = "
            "'Terminal não autorizado'")
        .value_or(-1);
  };
  const struct {
    const char* rota;
    int status;
    const char* trecho;
  } casos[] = {{"/api/sync/pull", 401, "HTTP 401"}, {"/api/sync/push", 403, "HTTP 403"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.rota);
    servidor_->limparFalhas();
    servidor_->definirFalha(
        c.rota, {c.status, "{\"sucesso\":false,\"message\":\"Token do terminal inválido.\"}", "application/json"});
    // something to send, so that the push asks too
    a->sync->adicionarOutbox(*a->db, "categorias", UuidUtil::v7(), "INSERT", {{"nome", "Categoria recusada"}});
    const qint64 antes = errosNoLog(*a);
    relogio_.advanceSecs(600);
    {
      const auto preparo = preparoDoTeste();
      a->db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
    }
    a->sync->executarCiclo();
    ASSERT_TRUE(a->sync->recusaAutorizacao());
    EXPECT_TRUE(a->sync->recusaAutorizacao()->contains(c.trecho)) << a->sync->recusaAutorizacao()->toStdString();
    EXPECT_EQ(a->sync->status(), SyncStatusState::error);
    EXPECT_EQ(errosNoLog(*a), antes + 1);
  }
  servidor_->limparFalhas();
  relogio_.advanceSecs(600);
  {
    const auto preparo = preparoDoTeste();
    a->db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
  }
  a->sync->executarCiclo();
  EXPECT_FALSE(a->sync->recusaAutorizacao());
  EXPECT_EQ(a->sync->status(), SyncStatusState::upToDate) << a->sync->logs().join('\n').toStdString();
}

// Two windows paired by code each start on NFC-e series 1 of a file of their own: the second is
// refused its first NFC-e number, with the other terminal named, until its own series is set in
// its terminal form; the first (alone in the company when paired) emits at once.
TEST_F(SyncPullTest, TheSecondWindowPairedByCodeSetsItsOwnNfceSeriesBeforeItsFirstEmission) {
  servidor_->cadastrarEmpresa({{"id", "TENANT-EMP-SERIE"},
                               {"nome", "Mercado Serie"},
                               {"empresa_token", "c0d1g0-da-empresa-serie"},
                               {"dados", QVariantMap{}},
                               {"filiais", QVariantList{QVariantMap{{"id", "LOJA-1"},
                                                                    {"nome", "Loja 1"},
                                                                    {"filial_token", "c0d1g0-da-filial-serie"},
                                                                    {"dados", QVariantMap{}}}}}});
  auto janela = [&](const QString& nome) -> Terminal& {
    auto t = std::make_unique<Terminal>();
    t->arquivo = dir_.filePath(nome + ".db");
    t->prefs = dir_.filePath("prefs-" + nome);
    t->db = BancoModelo::abrirTerminal(t->arquivo, t->prefs, servidor_->baseUrl());
    t->sync = std::make_unique<SyncService>(t->db);
    SyncService::TemposLimite tempos;
    tempos.pushMs = tempos.pullMs = tempos.pareamentoMs = tempos.saudeMs = tempos.terminaisMs = 3000;
    t->sync->definirTemposLimite(tempos);
    t->sync->usarCircuitBreaker(&breaker_);
    EXPECT_TRUE(t->sync->vincularTerminal("c0d1g0-da-empresa-serie", "")) << t->sync->logs().join('\n').toStdString();
    terminais_.push_back(std::move(t));
    return *terminais_.back();
  };
  auto reservar = [](Terminal& t, const QString& serie) {
    const auto preparo = preparoDoTeste();
    return FiscalSequenciaRepository(t.db).reservarProximoNumero("empresa-principal", "HOMOLOGACAO", "65", serie,
                                                                 std::nullopt, t.sync->deviceId());
  };
  Terminal& a = janela("a");
  Terminal& b = janela("b");
  EXPECT_EQ(reservar(a, "1"), 1);
  try {
    reservar(b, "1");
    ADD_FAILURE() << "o segundo terminal tomou um número da série 1 sem definir a sua";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), "SERIE_NFCE_A_DEFINIR");
    EXPECT_TRUE(e.mensagem().contains("Terminal PDV") && e.mensagem().contains("cadastro deste terminal"))
        << e.mensagem().toStdString();
  }
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM fiscal_reserva_numero"), 0);
  // a form saved without touching the series leaves the notice; choosing one answers it
  const QList<ComputadorModel> computadores = FilialRepository(b.db).listarTodosComputadores();
  ASSERT_FALSE(computadores.isEmpty());
  ComputadorModel c = computadores.first();
  const std::optional<QString> anterior = c.serieNfce;
  TerminalConfiguracaoService(b.db).salvar({c, std::nullopt, anterior});
  EXPECT_THROW(reservar(b, "1"), AppException);
  c.serieNfce = QStringLiteral("2");
  TerminalConfiguracaoService(b.db).salvar({c, std::nullopt, anterior});
  EXPECT_EQ(reservar(b, "2"), 1);
  // so does a series the numbering screen moves to this terminal, and only to this one
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository(b.db).set(QString::fromLatin1(kChaveSerieNfceADefinir), QStringLiteral("Terminal PDV"));
  }
  {
    const auto preparo = preparoDoTeste();
    FiscalSequenciaRepository(b.db).transferirSerie("HOMOLOGACAO", "empresa-principal", "Troca de computador da loja",
                                                    "65", c.id, "3");
  }
  auto reservarNoComputador = [&] {
    const auto preparo = preparoDoTeste();
    return FiscalSequenciaRepository(b.db).reservarProximoNumero("empresa-principal", "HOMOLOGACAO", "65", "3",
                                                                 std::nullopt, c.id);
  };
  try {
    reservarNoComputador();
    ADD_FAILURE() << "uma série passada a outro terminal respondeu ao aviso deste";
  } catch (const AppException& e) {
    EXPECT_EQ(e.codigo(), "SERIE_NFCE_A_DEFINIR") << e.mensagem().toStdString();
  }
  {
    const auto preparo = preparoDoTeste();
    FiscalSequenciaRepository(b.db).transferirSerie("HOMOLOGACAO", "empresa-principal", "Troca de computador da loja",
                                                    "65", c.id, "3", true);
  }
  EXPECT_EQ(reservarNoComputador(), 1);
}

// Two terminals of one store open their drawers; once each holds the other's session, each
// still finds its own, through the repository and through the cash holder. A session that
// arrives without naming its terminal is its sender's.
TEST_F(SyncPullTest, EachTerminalKeepsItsOwnCashSessionOnceTheOtherOnesArrives) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  CaixaRepository caixasA(a.db, *a.fila);
  CaixaRepository caixasB(b.db, *b.fila);
  const QString loja = QStringLiteral("filial-matriz");
  const CaixaModel sessaoA = [&] {
    const auto preparo = preparoDoTeste();
    return caixasA.abrirCaixa(10000, std::nullopt, loja, std::nullopt, std::nullopt, a.sync->deviceId());
  }();
  QThread::msleep(20);  // b's is the newer one
  const CaixaModel sessaoB = [&] {
    const auto preparo = preparoDoTeste();
    return caixasB.abrirCaixa(20000, std::nullopt, loja, std::nullopt, std::nullopt, b.sync->deviceId());
  }();
  // an older sender's session names no terminal
  QVariantMap antiga = sessaoB.toMap();
  antiga.remove("terminal_id");
  antiga["id"] = UuidUtil::v7();
  antiga["status"] = "FECHADO";
  b.sync->adicionarOutbox(*b.db, "caixas", antiga["id"].toString(), "INSERT", antiga);
  for (Terminal* t : {&a, &b}) {
    relogio_.advanceSecs(600);
    ASSERT_TRUE(t->sync->executarPush()) << t->sync->logs().join('\n').toStdString();
  }
  for (Terminal* t : {&a, &b}) ASSERT_TRUE(puxarAteOFim(*t)) << t->sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'"), 2);
  EXPECT_EQ(
      contar(a, "SELECT COUNT(*) FROM caixas WHERE id = ? AND terminal_id = ?", {antiga["id"], b.sync->deviceId()}), 1);

  EXPECT_EQ(caixasA.getCaixaAberto(loja, a.sync->deviceId())->id, sessaoA.id);
  EXPECT_EQ(caixasB.getCaixaAberto(loja, b.sync->deviceId())->id, sessaoB.id);
  // a second drawer of its own is still refused
  {
    const auto preparo = preparoDoTeste();
    EXPECT_THROW(caixasA.abrirCaixa(500, std::nullopt, loja, std::nullopt, std::nullopt, a.sync->deviceId()),
                 AppException);
  }
  // the holder looks up this installation's, whichever store filter it has
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, a.prefs);
  CaixaProvider holder(a.db, a.fila.get());
  holder.carregarCaixaAberto();
  ASSERT_TRUE(holder.caixaAtual());
  EXPECT_EQ(holder.caixaAtual()->id, sessaoA.id);
  EXPECT_EQ(holder.dinheiroEsperadoCentavos(), 10000);
}

// Two terminals edit one customer's name between synchronisations. a's change reaches the
// server first; b's push fails and its pull brings a's change: b's unsent change has lost (sent
// now, with a cursor past a's, it would win on the server and on a while b keeps a's name), so
// both terminals keep a's name and b's value is kept for its screen, not left in the queue.
TEST_F(SyncPullTest, AnUnsentLocalEditLosesToTheOtherTerminalsChangePulledFirst) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ClienteModel c;
  const QString id = UuidUtil::v7();
  c.definirIdentidade(id, {});
  c.nome = "Cliente disputado";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).insert(c);
  }
  ASSERT_TRUE(a.sync->executarPush());
  ASSERT_TRUE(puxarAteOFim(b));
  ASSERT_EQ(contar(b, "SELECT COUNT(*) FROM clientes WHERE id = ?", {id}), 1);

  ClienteModel emA = *ClienteRepository(a.db, *a.fila).getClienteById(id);
  emA.nome = "Nome dado em a";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).update(emA);
  }
  ASSERT_TRUE(a.sync->executarPush());
  // a change without a version (as the scan of local tables queues one): the server's version
  // check cannot refuse it, so only the terminal can keep the two apart
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("UPDATE clientes SET nome = 'Nome dado em b' WHERE id = ?", {id});
  }
  b.sync->adicionarOutbox(*b.db, "clientes", id, "UPDATE", {{"id", id}, {"nome", "Nome dado em b"}});
  const QString pendente =
      "SELECT COUNT(*) FROM sync_outbox WHERE entity = 'clientes' AND entity_id = ? AND status = ?";
  ASSERT_EQ(contar(b, pendente, {id, "PENDING"}), 1);

  servidor_->definirFalha("/api/sync/push", {500, "{\"sucesso\":false}", "application/json", 0, false, 1});
  relogio_.advanceSecs(600);
  EXPECT_FALSE(b.sync->executarPush());
  ASSERT_TRUE(puxarAteOFim(b));
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR', 'SENDING', 'CONFLICT')"),
            0);
  const QList<QVariantMap> perdidos = b.sync->obterConflitosCampos();
  ASSERT_EQ(perdidos.size(), 1);
  EXPECT_EQ(perdidos.first().value("campo").toString(), "nome");
  EXPECT_EQ(perdidos.first().value("valor_local").toString(), "Nome dado em b");
  EXPECT_EQ(perdidos.first().value("valor_servidor").toString(), "Nome dado em a");

  {
    const auto preparo = preparoDoTeste();
    b.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
  }
  relogio_.advanceSecs(600);
  b.sync->executarPush();
  ASSERT_TRUE(puxarAteOFim(a));
  const QString nome = "SELECT nome FROM clientes WHERE id = '" + id + "'";
  EXPECT_EQ(linhas(a, nome).join('\n').toStdString(), "nome=Nome dado em a");
  EXPECT_EQ(linhas(b, nome).join('\n').toStdString(), "nome=Nome dado em a");
}

// Edits of one customer on two terminals between synchronisations are merged field by field
// against the row both last agreed with the server: a's name and b's telephone both survive on
// both, whether b's edit was refused by the server (pushed after a's) or still waiting when a's
// arrived. Nothing is left in b's queue and nothing is recorded as lost.
TEST_F(SyncPullTest, EditsOfDifferentFieldsOnTwoTerminalsAreBothKeptOnBoth) {
  for (const bool bEnviaAntes : {true, false}) {
    SCOPED_TRACE(bEnviaAntes ? "b envia antes de receber" : "b recebe antes de enviar");
    terminais_.clear();
    Terminal& a = terminal(bEnviaAntes ? "a1" : "a2");
    Terminal& b = terminal(bEnviaAntes ? "b1" : "b2");
    ClienteModel c;
    const QString id = UuidUtil::v7();
    c.definirIdentidade(id, {});
    c.nome = "Carla Dias";
    c.telefone = "(11) 3333-0000";
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a.db, *a.fila).insert(c);
    }
    ASSERT_TRUE(a.sync->executarPush());
    ASSERT_TRUE(puxarAteOFim(b));
    ASSERT_TRUE(puxarAteOFim(a));

    ClienteModel emA = *ClienteRepository(a.db, *a.fila).getClienteById(id);
    emA.nome = "Carla Dias Ramos";
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a.db, *a.fila).update(emA);
    }
    ClienteModel emB = *ClienteRepository(b.db, *b.fila).getClienteById(id);
    emB.telefone = "(11) 98888-7777";
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(b.db, *b.fila).update(emB);
    }
    ASSERT_TRUE(a.sync->executarPush());
    if (bEnviaAntes) {
      relogio_.advanceSecs(600);
      ASSERT_TRUE(b.sync->executarPush());
      ASSERT_EQ(contar(b, "SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND status = 'CONFLICT'", {id}), 1);
    }
    ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
    const QString linha = "SELECT nome, telefone FROM clientes WHERE id = '" + id + "'";
    EXPECT_EQ(linhas(b, linha).join('\n').toStdString(), "nome=Carla Dias Ramos|telefone=11988887777");
    {
      const auto preparo = preparoDoTeste();
      b.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
    }
    relogio_.advanceSecs(600);
    ASSERT_TRUE(b.sync->executarPush()) << b.sync->logs().join('\n').toStdString();
    ASSERT_TRUE(puxarAteOFim(a));
    ASSERT_TRUE(puxarAteOFim(b));
    EXPECT_EQ(linhas(a, linha).join('\n').toStdString(), "nome=Carla Dias Ramos|telefone=11988887777");
    EXPECT_EQ(linhas(b, linha).join('\n').toStdString(), linhas(a, linha).join('\n').toStdString());
    for (Terminal* t : {&a, &b}) {
      EXPECT_EQ(SyncPendencias::contarNaoEnviadas(*t->db), 0) << t->arquivo.toStdString();
      EXPECT_TRUE(t->sync->obterConflitosCampos().isEmpty());
    }
  }
}

// Both terminals edit the same name, b its e-mail too: the name that reached the server first
// (a's) stays on both, b's e-mail reaches a, and b's lost name is kept for its screen. The
// merged conflict no longer counts as an unsent change (which refused clear-and-resync).
TEST_F(SyncPullTest, BothEditingOneFieldKeepsTheFirstToReachTheServerAndShowsTheOther) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ClienteModel c;
  const QString id = UuidUtil::v7();
  c.definirIdentidade(id, {});
  c.nome = "Davi Moura";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).insert(c);
  }
  ASSERT_TRUE(a.sync->executarPush());
  ASSERT_TRUE(puxarAteOFim(b));

  ClienteModel emA = *ClienteRepository(a.db, *a.fila).getClienteById(id);
  emA.nome = "Davi Moura (a)";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).update(emA);
  }
  ClienteModel emB = *ClienteRepository(b.db, *b.fila).getClienteById(id);
  emB.nome = "Davi Moura (b)";
  emB.email = "davi@exemplo.com.br";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(b.db, *b.fila).update(emB);
  }
  ASSERT_TRUE(a.sync->executarPush());
  relogio_.advanceSecs(600);
  ASSERT_TRUE(b.sync->executarPush());
  ASSERT_EQ(SyncPendencias::contarNaoEnviadas(*b.db), 1);  // the refused edit
  ASSERT_TRUE(puxarAteOFim(b));
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
  }
  relogio_.advanceSecs(600);
  ASSERT_TRUE(b.sync->executarPush());
  ASSERT_TRUE(puxarAteOFim(a));
  ASSERT_TRUE(puxarAteOFim(b));

  const QString linha = "SELECT nome, email FROM clientes WHERE id = '" + id + "'";
  EXPECT_EQ(linhas(a, linha).join('\n').toStdString(), "email=davi@exemplo.com.br|nome=Davi Moura (a)");
  EXPECT_EQ(linhas(b, linha).join('\n').toStdString(), linhas(a, linha).join('\n').toStdString());
  EXPECT_EQ(SyncPendencias::contarNaoEnviadas(*b.db), 0);
  const QList<QVariantMap> perdidos = b.sync->obterConflitosCampos();
  ASSERT_EQ(perdidos.size(), 1);
  EXPECT_EQ(perdidos.first().value("tabela").toString(), "clientes");
  EXPECT_EQ(perdidos.first().value("registro_id").toString(), id);
  EXPECT_EQ(perdidos.first().value("campo").toString(), "nome");
  EXPECT_EQ(perdidos.first().value("valor_local").toString(), "Davi Moura (b)");
  EXPECT_EQ(perdidos.first().value("valor_servidor").toString(), "Davi Moura (a)");
  EXPECT_TRUE(a.sync->obterConflitosCampos().isEmpty());
}

// Every table both sent and received: a row written on a with every column filled arrives on b
// equal column for column, except what is this terminal's own (when and how it was synchronised,
// its version counter, when it was last written here). References are left empty: resolving
// them is each branch's own business, tested with it.
TEST_F(SyncPullTest, ARowOfEverySynchronisedTableArrivesWithEveryColumn) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  static const QSet<QString> kLocais = {"sync_status",    "version",        "atualizado_em", "synced_at",
                                        "last_synced_at", "payload_hash",   "deletado_em",   "deletado_por",
                                        "motivo_delecao", "motivo_exclusao"};
  // what each terminal derives or keeps for itself: the default customer and its balance, a
  // session's figures (from its movements here), a user's own account state on this computer
  static const QHash<QString, QSet<QString>> kDerivadas = {
      {"clientes", {"is_padrao", "saldo_devedor_centavos"}},
      {"caixas",
       {"total_dinheiro_centavos", "total_pix_centavos", "total_debito_centavos", "total_credito_centavos",
        "total_outros_centavos", "sangrias_centavos", "suprimentos_centavos", "devolucoes_centavos",
        "valor_esperado_centavos"}},
      {"usuarios",
       {"senha", "bloqueado_ate", "tentativas_login_falhas", "ultimo_acesso", "foto_path", "criado_por",
        "atualizado_por"}}};
  // their branches keep their own rules for every column: secrets sealed on each computer,
  // pictures fetched as files
  static const QSet<QString> kRamosProprios = {"payment_integrations", "payment_terminals", "product_images"};
  QStringList tabelas;
  QHash<QString, QVariantMap> enviadas;
  QHash<QString, QStringList> tiposDe;
  for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (def.direction != SyncDirection::bidirecional) continue;
    const QString t = def.localTable.trimmed().toLower();
    if (t.isEmpty() || tabelas.contains(t) || !a.db->hasTable(t) || SyncService::entidadeSomenteLocal(t) ||
        kRamosProprios.contains(t))
      continue;
    const DbRows colunas = a.db->rawQuery("PRAGMA table_info(" + t + ")");
    bool temId = false;
    for (const DbRow& c : colunas) temId = temId || c.value("name").toString() == "id";
    if (!temId) continue;
    const QString id = UuidUtil::v7();
    QVariantMap linha;
    for (const DbRow& c : colunas) {
      const QString nome = c.value("name").toString();
      const QString tipo = c.value("type").toString().toUpper();
      if (nome == "id" || nome == "sync_id" || nome == "uuid") {
        linha.insert(nome, id);
      } else if (nome == "tenant_id" || nome == "empresa_id") {
        linha.insert(nome, a.sync->tenantId());
      } else if (kLocais.contains(nome) || kDerivadas.value(t).contains(nome)) {
        continue;
      } else if (nome.endsWith("_id")) {
        // a reference: present only where the table demands one
        linha.insert(nome, c.value("notnull").toInt() ? QVariant("ref-" + nome) : QVariant());
      } else if (nome == "criado_em") {
        linha.insert(nome, "2026-03-04T05:06:07.000Z");
      } else if (nome == "ativo") {
        linha.insert(nome, 1);
      } else if (tipo.contains("INT")) {
        linha.insert(nome, 7);
      } else if (tipo.contains("REAL") || tipo.contains("NUM") || tipo.contains("DEC")) {
        linha.insert(nome, 2.5);
      } else if (tipo.contains("BLOB")) {
        if (c.value("notnull").toInt()) linha.insert(nome, "V-" + nome.toUpper());
      } else {
        // within what the servers declare for the column: a longer text is cut at push
        const int largura = LargurasTextoServidor::largura(t, nome);
        const QString valor = "V-" + nome.toUpper();
        linha.insert(nome, largura > 0 ? valor.left(largura) : valor);
      }
    }
    tabelas << t;
    enviadas.insert(t, linha);
    a.sync->adicionarOutbox(*a.db, t, id, "INSERT", linha);
  }
  ASSERT_GT(tabelas.size(), 20);
  // the product and the sale the lines and movements name are on b already: a row naming one not
  // received waits for it
  {
    const auto preparo = preparoDoTeste();
    b.db->insert("produtos", {{"id", "ref-produto_id"},
                              {"codigo_interno", "REF-PRODUTO"},
                              {"descricao", "Produto referido"},
                              {"criado_em", "2026-03-04T05:06:07.000Z"},
                              {"atualizado_em", "2026-03-04T05:06:07.000Z"}});
    b.db->insert("vendas", {{"id", "ref-venda_id"},
                            {"numero_venda", "REF-VENDA"},
                            {"data_hora", "2026-03-04T05:06:07.000Z"},
                            {"subtotal_centavos", 0},
                            {"total_centavos", 0},
                            {"forma_pagamento", "Dinheiro"},
                            {"status", "FINALIZADA"}});
  }
  for (int i = 0; i < 20 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i) {
    relogio_.advanceSecs(600);
    {
      const auto preparo = preparoDoTeste();
      a.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
    }
    a.sync->executarPush();
  }
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  QStringList faltas;
  for (const QString& t : tabelas) {
    const QVariantMap& enviada = enviadas[t];
    const DbRows r = b.db->rawQuery("SELECT * FROM " + t + " WHERE id = ? OR sync_id = ?",
                                    {enviada.value("id"), enviada.value("id")});
    if (r.isEmpty()) {
      faltas << t + ": linha não chegou";
      continue;
    }
    QStringList campos;
    for (auto it = enviada.cbegin(); it != enviada.cend(); ++it) {
      if (it.key().endsWith("_id") && it.key() != "empresa_id" && it.key() != "tenant_id") continue;
      // a user is the shop's under the shop's id on each till, whichever id of it the sender gave
      if (t == "usuarios" && it.key() == "empresa_id") continue;
      const QVariant recebido = r.first().value(it.key());
      const bool igual =
          it.value().isNull() ? recebido.isNull() : !recebido.isNull() && recebido.toString() == it.value().toString();
      if (!igual) campos << it.key() + "=" + (recebido.isNull() ? QStringLiteral("NULL") : recebido.toString());
    }
    if (!campos.isEmpty()) faltas << t + ": " + campos.join(", ");
  }
  EXPECT_TRUE(faltas.isEmpty()) << faltas.join('\n').toStdString();
}

// Two installations of one company, each made on its own computer: the seeded categories are the
// same rows on both, so the server holds one set of them and the pull leaves each terminal one set.
// The first start's users share their ids too, and so name no one where tills meet: neither sends
// them, and each keeps its own, with its own passwords file.
TEST_F(SyncPullTest, SeededRowsOfTwoInstallationsOfOneCompanyAreOneSet) {
  // a's file is a copy of the one this build's tests made once (an installation of its own
  // already); b's is made here
  Terminal& a = terminal("a", QStringLiteral("12.345.678/0001-90"));
  Terminal& b = terminal("b", QStringLiteral("12.345.678/0001-90"), true);
  const QString tenant = a.sync->tenantId();
  ASSERT_EQ(b.sync->tenantId(), tenant);
  const qint64 categorias = contar(a, "SELECT COUNT(*) FROM categorias");
  ASSERT_GT(categorias, 0);
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM usuarios"), 2);
  for (Terminal* t : {&a, &b}) {
    t->sync->assegurarTodasTabelasLocaisEnfileiradas(*t->db);
    ASSERT_GT(contar(*t, "SELECT COUNT(*) FROM sync_outbox WHERE entity = 'categorias'"), 0);
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM sync_outbox WHERE entity = 'usuarios'"), 0);
    for (int i = 0; i < 10 && contar(*t, "SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR')") > 0;
         ++i) {
      relogio_.advanceSecs(600);
      t->sync->executarPush();
    }
    ASSERT_EQ(contar(*t, "SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR', 'SENDING')"), 0)
        << t->sync->logs().join('\n').toStdString();
  }
  QHash<QString, QSet<QString>> noServidor;
  for (const QVariant& m : servidor_->mudancas(tenant)) {
    const QVariantMap mudanca = m.toMap();
    noServidor[mudanca.value("entity").toString()].insert(mudanca.value("entity_id").toString());
  }
  EXPECT_EQ(noServidor.value("categorias").size() + noServidor.value("category").size(), categorias);
  EXPECT_EQ(noServidor.value("usuarios").size() + noServidor.value("user").size(), 0);

  const QString hashes = "SELECT id, login, password_hash, ativo FROM usuarios ORDER BY login";
  const QStringList hashesDeA = linhas(a, hashes), hashesDeB = linhas(b, hashes);
  ASSERT_TRUE(QFile::exists(InitialPassword::arquivoPara(b.arquivo)));
  ASSERT_TRUE(puxarAteOFim(a)) << a.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(linhas(a, hashes), hashesDeA);
  EXPECT_EQ(linhas(b, hashes), hashesDeB);
  EXPECT_TRUE(QFile::exists(InitialPassword::arquivoPara(b.arquivo)));
  for (Terminal* t : {&a, &b}) {
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM categorias"), categorias);
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM usuarios"), 2);
    EXPECT_EQ(linhas(*t, "SELECT id, nome FROM categorias ORDER BY id"),
              linhas(a, "SELECT id, nome FROM categorias ORDER BY id"));
  }
}

// Sale numbers leased by the server: two terminals that sell between two synchronisations
// keep each sale's number on both files, those sold paired before their first block too (each
// in its terminal's own series). The blocks survive the server's restart, are asked for again
// below 100 numbers left and after pairing, and a terminal whose block ran out while the
// server fails still numbers its sales.
TEST_F(SyncPullTest, LeasedSaleNumbersKeepEverySaleItsNumberOnBothTerminals) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  auto vender = [](Terminal& t) { return venderProprio(t); };
  const QString faixasSql = "SELECT inicio, fim FROM vendas_numeracao_faixas ORDER BY inicio";

  // both sold paired, before their first block: never the greatest number stored plus one,
  // which the other's block may hold, but each its own series
  const QRegularExpression primeiraDaSerie("^[A-HJ-NP-Z2-9]{6}-000001$");
  const VendaModel antigaA = vender(a);
  const VendaModel antigaB = vender(b);
  ASSERT_TRUE(primeiraDaSerie.match(antigaA.numeroVenda).hasMatch()) << antigaA.numeroVenda.toStdString();
  ASSERT_TRUE(primeiraDaSerie.match(antigaB.numeroVenda).hasMatch()) << antigaB.numeroVenda.toStdString();
  EXPECT_NE(antigaA.numeroVenda, antigaB.numeroVenda);
  enviar(a);
  ASSERT_TRUE(a.sync->garantirNumeracaoVendas()) << a.sync->logs().join('\n').toStdString();
  EXPECT_EQ(linhas(a, faixasSql), QStringList{"fim=500|inicio=1"});
  enviar(b);
  ASSERT_TRUE(b.sync->garantirNumeracaoVendas());
  EXPECT_EQ(linhas(b, faixasSql), QStringList{"fim=1000|inicio=501"});
  // enough numbers left: nothing asked
  ASSERT_TRUE(a.sync->garantirNumeracaoVendas());
  EXPECT_EQ(linhas(a, faixasSql), QStringList{"fim=500|inicio=1"});

  // between two synchronisations both sell
  QList<VendaModel> vendas = {antigaA, antigaB};
  for (int i = 0; i < 3; ++i) {
    vendas << vender(a) << vender(b);
  }
  EXPECT_EQ(vendas[2].numeroVenda, QStringLiteral("000001"));
  EXPECT_EQ(vendas[3].numeroVenda, QStringLiteral("000501"));
  enviar(a);
  enviar(b);
  ASSERT_TRUE(puxarAteOFim(a)) << a.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  for (const VendaModel& v : vendas) {
    const QString sql = "SELECT numero_venda FROM vendas WHERE id = ?";
    for (Terminal* t : {&a, &b})
      EXPECT_EQ(t->db->rawQuery(sql, {v.id}).value(0).value("numero_venda").toString(), v.numeroVenda)
          << QFileInfo(t->arquivo).baseName().toStdString() << " " << v.id.toStdString();
  }

  // the server's blocks outlive its restart; below 100 numbers left a new one is asked for
  servidor_->reiniciar();
  {
    const auto preparo = preparoDoTeste();
    a.db->rawUpdate("UPDATE vendas_numeracao_faixas SET proximo = fim - 49");
  }
  ASSERT_TRUE(a.sync->garantirNumeracaoVendas());
  EXPECT_EQ(linhas(a, faixasSql), (QStringList{"fim=500|inicio=1", "fim=1500|inicio=1001"}));
  EXPECT_EQ(vender(a).numeroVenda, QStringLiteral("000451"));

  // out of numbers while the server fails: the sales go on in the terminal's own series,
  // which no block the server leases can hold
  {
    const auto preparo = preparoDoTeste();
    a.db->rawUpdate("UPDATE vendas_numeracao_faixas SET proximo = fim + 1");
  }
  CentralServerProcesso::Falha falha{500, "{\"sucesso\":false}", "application/json"};
  servidor_->definirFalha("/api/sync/numeracao-vendas", falha);
  EXPECT_FALSE(a.sync->garantirNumeracaoVendas());
  EXPECT_TRUE(a.sync->logs().last().contains("[NUMERACAO]")) << a.sync->logs().last().toStdString();
  const QList<VendaModel> semFaixa = {vender(a), vender(a)};
  // (the series a's first sale opened)
  EXPECT_EQ(semFaixa[0].numeroVenda, antigaA.numeroVenda.left(7) + "000002");
  EXPECT_EQ(semFaixa[1].numeroVenda, antigaA.numeroVenda.left(7) + "000003");
  servidor_->limparFalhas();
  enviar(a);

  // a terminal paired with the company gets its block with the pairing
  Terminal& c = terminal("c");
  const VendaModel antigaC = vender(c);
  ASSERT_TRUE(primeiraDaSerie.match(antigaC.numeroVenda).hasMatch()) << antigaC.numeroVenda.toStdString();
  EXPECT_EQ(contar(c, "SELECT COUNT(*) FROM vendas_numeracao_faixas"), 0);
  ASSERT_TRUE(c.sync->vincularTerminal(a.sync->empresaToken(), a.sync->filialToken()))
      << c.sync->logs().join('\n').toStdString();
  EXPECT_EQ(linhas(c, faixasSql), QStringList{"fim=2000|inicio=1501"});
  const VendaModel daFaixaC = vender(c);
  EXPECT_EQ(daFaixaC.numeroVenda, QStringLiteral("001501"));
  enviar(c);
  ASSERT_TRUE(puxarAteOFim(a)) << a.sync->logs().join('\n').toStdString();
  EXPECT_EQ(contar(a, "SELECT COUNT(*) FROM sync_inconsistencias"), 0)
      << linhas(a, "SELECT detalhes FROM sync_inconsistencias").join('\n').toStdString();
  // the sales made before the blocks, those numbered past a's block and the first of c's next
  // block keep their numbers on the three terminals
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(c)) << c.sync->logs().join('\n').toStdString();
  for (const VendaModel& v : semFaixa + QList<VendaModel>{antigaA, antigaB, antigaC, daFaixaC}) {
    for (Terminal* t : {&a, &b, &c})
      EXPECT_EQ(t->db->rawQuery("SELECT numero_venda FROM vendas WHERE id = ?", {v.id})
                    .value(0)
                    .value("numero_venda")
                    .toString(),
                v.numeroVenda)
          << QFileInfo(t->arquivo).baseName().toStdString() << " " << v.id.toStdString();
  }
  // another company: the blocks go with the old one
  c.sync->definirContextoEmpresa("98.765.432/0001-98", DescarteNaoEnviados::permitir);
  EXPECT_EQ(contar(c, "SELECT COUNT(*) FROM vendas_numeracao_faixas"), 0);
}

// A paired terminal that sells before its first block, its file holding another terminal's
// sales: the greatest number stored plus one is a number of that terminal's block, which
// refuses the sale as one of its own receipts' numbers and so never holds it.
TEST_F(SyncPullTest, ATerminalSellingBeforeItsFirstBlockTakesNoNumberOfAnothersBlock) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ASSERT_TRUE(b.sync->garantirNumeracaoVendas()) << b.sync->logs().join('\n').toStdString();
  const VendaModel deB = venderProprio(b);
  ASSERT_EQ(deB.numeroVenda, QStringLiteral("000001"));
  enviar(b);
  ASSERT_TRUE(puxarAteOFim(a)) << a.sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM vendas WHERE id = ?", {deB.id}), 1);
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM vendas_numeracao_faixas"), 0);

  const VendaModel deA = venderProprio(a);
  EXPECT_TRUE(QRegularExpression("^[A-HJ-NP-Z2-9]{6}-000001$").match(deA.numeroVenda).hasMatch())
      << deA.numeroVenda.toStdString();
  const VendaModel seguinteDeB = venderProprio(b);
  EXPECT_EQ(seguinteDeB.numeroVenda, QStringLiteral("000002"));
  enviar(a);
  enviar(b);
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(a)) << a.sync->logs().join('\n').toStdString();
  for (Terminal* t : {&a, &b}) {
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM sync_inconsistencias"), 0)
        << linhas(*t, "SELECT detalhes FROM sync_inconsistencias").join('\n').toStdString();
    for (const VendaModel& v : {deB, deA, seguinteDeB})
      EXPECT_EQ(linhas(*t, "SELECT numero_venda FROM vendas WHERE id = '" + v.id + "'").join(' ').toStdString(),
                "numero_venda=" + v.numeroVenda.toStdString())
          << QFileInfo(t->arquivo).baseName().toStdString();
  }
}

// ---- two terminal processes, the pulling one killed while it applies pages ---------------

// Run in a child process of this same program, on its own file and per-machine store. The
// terminal "empurrar" writes products, sales and cash through the program's writers and pushes
// everything; the terminal "puxar" pulls until it is killed.
TEST(SyncPullFilho, TerminalDeOutroProcesso) {
  const QString modo = qEnvironmentVariable(kPullFilhoModo);
  if (modo.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de convergência";
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable(kPullFilhoPrefs));
  ProtecaoSegredos::setPassphrase(kFrasePull);
  auto db = DatabaseHelper::openLocal(qEnvironmentVariable(kPullFilhoDb));
  SyncService sync(db);
  sync.carregarContextoLocal();
  SyncService::TemposLimite tempos;
  tempos.pushMs = tempos.pullMs = 5000;
  sync.definirTemposLimite(tempos);
  ManualClock relogio;
  SyncCircuitBreaker breaker(relogio);
  sync.usarCircuitBreaker(&breaker);
  if (modo == QLatin1String("empurrar")) {
    SyncOutboxPort fila(sync);
    ProdutoRepository produtos(db, fila);
    QStringList ids;
    const CaixaModel caixa = [&] {
      // the products and the open drawer the sales need: the terminal's own seeding
      const auto preparo = preparoDoTeste();
      for (int i = 0; i < kPullFilhoProdutos; ++i) {
        ProdutoModel p(QStringLiteral("P%1").arg(i), QStringLiteral("Produto de carga %1").arg(i), 100, 250);
        p.estoque = 50;
        ids << produtos.insert(p, QStringLiteral("filial-matriz"));
      }
      return CaixaRepository(db, fila).abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt,
                                                  std::nullopt);
    }();
    VendaRepository::Dependencias dep;
    dep.database = db;
    dep.outbox = &fila;
    for (int v = 0; v < kPullFilhoVendas; ++v) {
      VendaModel venda;
      for (int k = 0; k < 3; ++k) {
        VendaItemModel item;
        item.produtoId = ids.at((v * 7 + k) % 20);
        item.codigoProduto = item.produtoId;
        item.descricaoProduto = QStringLiteral("Item");
        item.quantidade = 2;
        item.precoUnitarioCentavos = 250;
        item.totalCentavos = 500;
        venda.itens << item;
      }
      venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 1500;
      venda.caixaId = caixa.id;
      {
        // the counter's sale, in the act it asks
        const EscopoDeOperacao ato =
            EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
        VendaRepository(dep).finalizarVenda(venda, true);
      }
    }
    for (int i = 0; i < 50; ++i) {
      if (db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'").value_or(1) == 0) break;
      {
        const auto preparo = preparoDoTeste();
        db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
      }
      relogio.advanceSecs(600);
      sync.executarPush();
    }
    ASSERT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'").value_or(1), 0);
    std::puts("FEITO");
    std::fflush(stdout);
    return;
  }
  for (;;) {
    relogio.advanceSecs(600);
    sync.executarPull();
    std::puts("PUXOU");
    std::fflush(stdout);
  }
}

class SyncPullProcessosTest : public SyncPullTest {
 protected:
  // A terminal process with its own home: its file, its per-machine store, its device id.
  std::unique_ptr<QProcess> processo(Terminal& t, const char* modo) {
    auto filho = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = t.prefs + "-home";
    QDir().mkpath(home);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert(QString::fromLatin1(kPullFilhoModo), QString::fromLatin1(modo));
    env.insert(QString::fromLatin1(kPullFilhoDb), t.arquivo);
    env.insert(QString::fromLatin1(kPullFilhoPrefs), t.prefs);
    filho->setProcessEnvironment(env);
    filho->setProcessChannelMode(QProcess::MergedChannels);
    filho->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SyncPullFilho.*")});
    EXPECT_TRUE(filho->waitForStarted(10000));
    return filho;
  }
};

// A bare reader: the file is in WAL, so it reads past a pulling process's open page
// instead of waiting for the write lock the full open takes to check the file.
qint64 cursorDe(const QString& arquivo) {
  auto olhar = SqliteDatabase::open(arquivo);
  olhar->setBusyTimeout(5000);
  const qint64 c =
      olhar->firstIntValue("SELECT CAST(valor AS INTEGER) FROM configuracoes WHERE chave = 'last_server_cursor'")
          .value_or(0);
  olhar->close();
  return c;
}

TEST_F(SyncPullProcessosTest, APullingTerminalKilledWhileApplyingPagesEndsLikeTheOneThatWrote) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  const QString tenant = a.sync->tenantId();
  // the terminals' files are the processes' from here on
  for (Terminal* t : {&a, &b}) {
    t->sync.reset();
    t->db->close();
    t->db.reset();
  }
  {
    auto escritor = processo(a, "empurrar");
    ASSERT_TRUE(escritor->waitForFinished(240000));
    const QByteArray saida = escritor->readAll();
    ASSERT_TRUE(saida.contains("FEITO")) << saida.toStdString();
  }
  const qint64 fim = [&] {
    qint64 f = 0;
    for (const QVariant& m : servidor_->mudancas(tenant)) f = std::max(f, m.toMap().value("seq").toLongLong());
    return f;
  }();
  ASSERT_GT(fim, 200);

  // pages come again, shuffled, behind their cursor, and slower: wider windows to die in
  servidor_->definirFalhasPull(3, 4, 3);
  // slow enough that a page is under way at the kill on an idle machine too: once, every process
  // had pulled to the end before it was killed
  CentralServerProcesso::Falha lento;
  lento.atrasoMs = 250;
  servidor_->definirFalha("/api/sync/pull", lento);
  QList<qint64> cursores;  // where each killed process had got to
  for (int rodada = 0; rodada < 6; ++rodada) {
    auto leitor = processo(b, "puxar");
    QThread::msleep(400 + QRandomGenerator::global()->bounded(2500));
    // SIGKILL: whatever page is under way is cut off
    ASSERT_TRUE(matarEEsperar(*leitor));
    cursores << cursorDe(b.arquivo);
    if (rodada == 3) servidor_->reiniciar();
  }
  servidor_->limparFalhas();
  // some process died before the end of the log, so a later one went on from its cursor
  EXPECT_LT(*std::min_element(cursores.begin(), cursores.end()), fim) << QStringList([&] {
                                                                           QStringList l;
                                                                           for (qint64 c : cursores)
                                                                             l << QString::number(c);
                                                                           return l;
                                                                         }())
                                                                             .join(' ')
                                                                             .toStdString();
  std::printf("cursores ao morrer: ");
  for (qint64 c : cursores) std::printf("%lld ", static_cast<long long>(c));
  std::printf("(fim %lld)\n", static_cast<long long>(fim));
  {
    auto leitor = processo(b, "puxar");
    bool noFim = false;
    for (int i = 0; i < 600 && !noFim; ++i) {
      leitor->waitForReadyRead(200);
      leitor->readAll();
      noFim = cursorDe(b.arquivo) == fim;
    }
    ASSERT_TRUE(matarEEsperar(*leitor));
    ASSERT_TRUE(noFim) << "o terminal não chegou ao fim do log";
  }

  auto da = DatabaseHelper::openLocal(a.arquivo);
  auto db = DatabaseHelper::openLocal(b.arquivo);
  EXPECT_EQ(db->rawQuery("PRAGMA integrity_check").value(0).first().toString(), QStringLiteral("ok"));
  auto texto = [](Database& d, const QString& sql) {
    QStringList out;
    for (const DbRow& r : d.rawQuery(sql)) {
      QStringList campos;
      for (auto it = r.cbegin(); it != r.cend(); ++it) campos << it.key() + "=" + it.value().toString();
      out << campos.join('|');
    }
    return out;
  };
  const QString carga = "(SELECT id FROM produtos WHERE descricao LIKE 'Produto de carga %')";
  for (const QString& sql :
       {"SELECT id, estoque, preco_venda_centavos FROM produtos WHERE id IN " + carga + " ORDER BY id",
        "SELECT produto_id, SUM(quantidade) AS q FROM armazem_estoque_saldos WHERE produto_id IN " + carga +
            " GROUP BY produto_id ORDER BY produto_id",
        "SELECT id, produto_id, tipo, quantidade FROM movimentacoes_estoque WHERE produto_id IN " + carga +
            " ORDER BY id",
        QStringLiteral("SELECT v.id, v.numero_venda, v.total_centavos, v.status FROM vendas v WHERE v.caixa_id IN "
                       "(SELECT id FROM caixas) AND v.status = 'FINALIZADA' ORDER BY v.id"),
        QStringLiteral("SELECT i.id, i.venda_id, i.produto_id, i.quantidade FROM venda_itens i JOIN vendas v ON v.id = "
                       "i.venda_id WHERE v.status = 'FINALIZADA' ORDER BY i.id"),
        QStringLiteral("SELECT p.id, p.venda_id, p.valor_centavos FROM venda_pagamentos p JOIN vendas v ON v.id = "
                       "p.venda_id WHERE v.status = 'FINALIZADA' ORDER BY p.id"),
        QStringLiteral("SELECT id, valor_abertura_centavos, status FROM caixas ORDER BY id")}) {
    SCOPED_TRACE(sql.toStdString());
    const QStringList esperado = texto(*da, sql);
    EXPECT_FALSE(esperado.isEmpty());
    EXPECT_EQ(texto(*db, sql), esperado);
  }
  // every change once: as many processed events as changes in the log, no inconsistency
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sync_processed_events").value_or(-1),
            static_cast<qint64>(servidor_->mudancas(tenant).size()));
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias").value_or(-1), 0);
  da->close();
  db->close();
}

}  // namespace

namespace {

// Balances are derived from the ledger on each terminal: a new product's opening stock
// travels as its entry, a pulled balance row is never applied, and a pulled movement
// without a store lands in the default warehouse with that warehouse's store.
TEST_F(SyncPullTest, StockReachesTheOtherTerminalThroughTheLedgerOnly) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ProdutoModel produto("ARR-5", "Arroz 5 kg", 1800, 2600);
  produto.estoque = 7;
  const QString produtoId = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(a.db, *a.fila).insert(produto, QStringLiteral("filial-matriz"));
  }();
  // edited before its first push: the edit joins the pending insert, which keeps its stock of 0
  ProdutoModel lido = *ProdutoRepository(a.db, *a.fila).getById(produtoId);
  lido.precoVendaCentavos = 2700;
  {
    const auto preparo = preparoDoTeste();
    ProdutoRepository(a.db, *a.fila).update(lido);
  }
  CaixaRepository caixas(a.db, *a.fila);
  const CaixaModel caixa = [&] {
    const auto preparo = preparoDoTeste();
    return caixas.abrirCaixa(0, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt);
  }();
  VendaRepository::Dependencias dep;
  dep.database = a.db;
  dep.outbox = a.fila.get();
  VendaItemModel item;
  item.produtoId = produtoId;
  item.codigoProduto = "ARR-5";
  item.descricaoProduto = "Arroz 5 kg";
  item.quantidade = 2;
  item.precoUnitarioCentavos = 2600;
  item.totalCentavos = 5200;
  VendaModel venda;
  venda.itens = {item};
  venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 5200;
  venda.caixaId = caixa.id;
  {
    const auto preparo = preparoDoTeste();
    VendaRepository(dep).finalizarVenda(venda, false);
  }
  const QString armazemA =
      a.db->rawQuery("SELECT armazem_id FROM movimentacoes_estoque WHERE produto_id = ? AND tipo = 'ENTRADA'",
                     {produtoId})
          .value(0)
          .value("armazem_id")
          .toString();
  ASSERT_FALSE(armazemA.isEmpty());
  // what a terminal of an older release could still send
  a.db->transaction([&](DatabaseTransaction& tx) {
    a.fila->adicionarOutbox(tx, "armazem_estoque_saldos", "saldo-de-fora", "INSERT",
                            {{"id", "saldo-de-fora"},
                             {"empresa_id", "empresa-principal"},
                             {"filial_id", "filial-matriz"},
                             {"armazem_id", armazemA},
                             {"produto_id", produtoId},
                             {"quantidade", 999.0},
                             {"atualizado_em", "2026-01-01T00:00:00.000Z"}},
                            1);
  });
  for (int i = 0; i < 5 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
    ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  for (const QVariant& m : servidor_->mudancas(a.sync->tenantId())) {
    const QVariantMap mudanca = m.toMap();
    if (mudanca.value("entity").toString() != QLatin1String("produtos")) continue;
    const QVariantMap payload = mudanca.value("payload").toMap();
    ASSERT_TRUE(payload.contains("estoque"));
    EXPECT_DOUBLE_EQ(payload.value("estoque").toDouble(), 0.0);
  }

  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  const QString armazemB = b.db->rawQuery("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1")
                               .value(0)
                               .value("id")
                               .toString();
  auto totalB = [&] {
    return b.db->rawQuery("SELECT estoque FROM produtos WHERE id = ?", {produtoId})
        .value(0)
        .value("estoque")
        .toDouble();
  };
  auto saldoB = [&] {
    return b.db
        ->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                   {armazemB, produtoId})
        .value(0)
        .value("quantidade")
        .toDouble();
  };
  EXPECT_DOUBLE_EQ(totalB(), 5.0);
  EXPECT_DOUBLE_EQ(saldoB(), 5.0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM armazem_estoque_saldos WHERE id = 'saldo-de-fora'"), 0);
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM armazem_estoque_saldos WHERE produto_id = ?", {produtoId}), 1);

  // a movement without store nor warehouse, on a terminal that holds no balance row for it
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("DELETE FROM armazem_estoque_saldos WHERE produto_id = ?", {produtoId});
  }
  {
    const auto preparo = preparoDoTeste();
    b.db->execute("UPDATE produtos SET estoque = 0 WHERE id = ?", {produtoId});
  }
  a.db->transaction([&](DatabaseTransaction& tx) {
    a.fila->adicionarOutbox(tx, "movimentacoes_estoque", "mov-sem-loja", "INSERT",
                            {{"id", "mov-sem-loja"},
                             {"produto_id", produtoId},
                             {"tipo", "ENTRADA"},
                             {"quantidade", 4.0},
                             {"motivo", "Entrada de outro sistema"},
                             {"data_hora", "2026-01-03T00:00:00.000Z"}},
                            1);
  });
  ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  EXPECT_EQ(b.db->rawQuery("SELECT armazem_id FROM movimentacoes_estoque WHERE id = 'mov-sem-loja'")
                .value(0)
                .value("armazem_id")
                .toString(),
            armazemB);
  EXPECT_DOUBLE_EQ(saldoB(), 4.0);
  EXPECT_DOUBLE_EQ(totalB(), 4.0);
  EXPECT_EQ(b.db->rawQuery("SELECT filial_id FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                           {armazemB, produtoId})
                .value(0)
                .value("filial_id")
                .toString(),
            QStringLiteral("filial-matriz"));
  EXPECT_EQ(contar(b, "SELECT COUNT(*) FROM sync_inconsistencias"), 0)
      << linhas(b, "SELECT detalhes FROM sync_inconsistencias").join('\n').toStdString();
}

}  // namespace

namespace {

// A terminal that joined late holds the rows its first load brought and records no event of
// them; a page sent again from before its cursor must not put those rows back in an older state.
TEST_F(SyncPullTest, APageSentAgainFromBeforeTheCursorLeavesALoadedRowAtItsNewestState) {
  Terminal& a = terminal("a");
  Terminal& c = terminal("c");
  ClienteModel cliente;
  cliente.definirIdentidade(UuidUtil::v7(), {});
  cliente.nome = "Carla Souza";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(a.db, *a.fila).insert(cliente);
  }
  auto renomear = [&](const QString& nome) {
    ClienteModel lido = *ClienteRepository(a.db, *a.fila).getClienteById(cliente.id);
    lido.nome = nome;
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a.db, *a.fila).update(lido);
    }
    for (int i = 0; i < 5 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i)
      ASSERT_TRUE(a.sync->executarPush()) << a.sync->logs().join('\n').toStdString();
  };
  renomear("Carla Souza (2)");
  ASSERT_TRUE(puxarAteOFim(c));
  // as a first load leaves it: the rows and the cursor, no event of its own
  c.db->execute("DELETE FROM sync_processed_events");
  renomear("Carla Souza (3)");
  ASSERT_TRUE(puxarAteOFim(c));
  const QString sql = "SELECT nome FROM clientes WHERE id = ?";
  ASSERT_EQ(c.db->rawQuery(sql, {cliente.id}).value(0).value("nome").toString().toStdString(), "Carla Souza (3)");

  servidor_->definirFalhasPull(1, 0, 0);
  ASSERT_TRUE(c.sync->executarPull()) << c.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(puxarAteOFim(c));
  EXPECT_EQ(c.db->rawQuery(sql, {cliente.id}).value(0).value("nome").toString().toStdString(), "Carla Souza (3)");
  EXPECT_EQ(c.sync->obterUltimoCursor(), fimDoLog(c));
}

}  // namespace

// An edit through the product's writer sends the whole row as stored, the restaurant fields it
// does not hold among them, and the other terminal's pulled product keeps them.
TEST_F(SyncPullTest, AProductEditCarriesTheColumnsItsRecordDoesNotHold) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  ProdutoModel produto("PIZ-1", "Pizza média", 1500, 3900);
  const QString id = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(a.db, *a.fila).insert(produto, QStringLiteral("filial-matriz"));
  }();
  {
    const auto preparo = preparoDoTeste();
    a.db->execute(
        "UPDATE produtos SET setor_producao = 'BAR', tempo_preparo_minutos = 25, permite_complementos = 1, "
        "disponivel_cardapio = 0 WHERE id = '" +
        id + "'");
  }
  ProdutoModel lido = *ProdutoRepository(a.db, *a.fila).getById(id);
  lido.precoVendaCentavos = 4100;
  {
    const auto preparo = preparoDoTeste();
    ProdutoRepository(a.db, *a.fila).update(lido);
  }
  for (int i = 0; i < 10 && contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'") > 0; ++i) {
    relogio_.advanceSecs(600);
    a.sync->executarPush();
  }
  ASSERT_EQ(contar(a, "SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'"), 0);
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  const QString sql =
      "SELECT preco_venda_centavos, setor_producao, tempo_preparo_minutos, permite_complementos, disponivel_cardapio "
      "FROM produtos WHERE codigo_interno = 'PIZ-1'";
  EXPECT_EQ(linhas(b, sql).join('\n').toStdString(), linhas(a, sql).join('\n').toStdString());
  EXPECT_EQ(linhas(a, sql).join('\n').toStdString(),
            "disponivel_cardapio=0|permite_complementos=1|preco_venda_centavos=4100|setor_producao=BAR|"
            "tempo_preparo_minutos=25");
}

// A card machine's pulled copy is its origin's row: a mode the origin never set stays unset
// there (no till mode taken for granted) and the machine keeps the sync id it was saved with.
TEST_F(SyncPullTest, APulledCardMachineHoldsItsOriginsColumnsNullsAndSyncIdIncluded) {
  Terminal& a = terminal("a");
  Terminal& b = terminal("b");
  PagamentoTerminalRepository maquinas(a.db, a.fila.get());
  PagamentoTerminalModel semModo(a.sync->tenantId(), PaymentProviderType::MERCADO_PAGO, "PAX_A910__1234", "Balcão");
  semModo.id = "maq-sem-modo";
  PagamentoTerminalModel comModo = semModo;
  comModo.id = "maq-com-modo";
  comModo.apelido = "Caixa 2";
  comModo.terminalIdExterno = "PAX_A910__5678";
  comModo.operatingMode = "STANDALONE";
  comModo.serialNumber = "SN-5678";
  {
    const auto preparo = preparoDoTeste();
    maquinas.save(semModo);
  }
  {
    const auto preparo = preparoDoTeste();
    maquinas.save(comModo);
  }
  enviar(a);
  ASSERT_TRUE(puxarAteOFim(b)) << b.sync->logs().join('\n').toStdString();
  const QString sql =
      "SELECT id, sync_id, operating_mode, provider, apelido, terminal_id_externo, serial_number, modelo, "
      "status_conexao, caixa_padrao_id, capacidades_json, store_id, pos_id, integration_id, ativo, criado_em "
      "FROM payment_terminals WHERE id LIKE 'maq-%' ORDER BY id";
  ASSERT_EQ(contar(b, "SELECT COUNT(*) FROM payment_terminals WHERE id LIKE 'maq-%'"), 2);
  EXPECT_EQ(linhas(b, sql).join('\n').toStdString(), linhas(a, sql).join('\n').toStdString());
  // (the lines above read a null as empty text: the null itself, and the id, checked here)
  for (Terminal* t : {&a, &b}) {
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM payment_terminals WHERE id = 'maq-sem-modo' AND operating_mode IS NULL"),
              1);
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM payment_terminals WHERE id LIKE 'maq-%' AND sync_id = id"), 2);
  }
}
