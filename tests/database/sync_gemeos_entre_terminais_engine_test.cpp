// One product or customer per natural key across the terminals of a company: a barcode, an
// internal code or a CPF/CNPJ registered on two (or three) terminals before they exchanged it
// ends as one entity on every terminal and on the central server's stand-in, the same one kept
// everywhere with the same values, the other's differing fields listed for a person, and the
// stock entries made on each twin adding up on the one kept. A description identifies nothing:
// a product that only shares it with another is a product of its own. The first terminal is on
// the engine under test; on a server run the second is on the other server, the rest local files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/database/sync_entity_registry.h"
#include "core/identidade/gtin.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/central_server_processo.h"
#include "doubles/outbox_teste.h"
#include "models/armazem_model.h"
#include "models/cliente_model.h"
#include "models/conta_receber_model.h"
#include "models/fornecedor_model.h"
#include "models/livro_caixa_model.h"
#include "models/local_conta_model.h"
#include "models/pedido_compra_model.h"
#include "models/produto_model.h"
#include "models/transferencia_armazem_model.h"
#include "repositories/armazem_repository.h"
#include "repositories/caixa_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "repositories/venda_repository.h"
#include "scratch_databases.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/produtos/importacao_produtos_service.h"
#include "services/produtos/produto_formulario.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_conflitos.h"
#include "support/grafias_de_chaves.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorGemeos {
  std::string nome;
  DatabaseType tipo;   // a's
  DatabaseType tipoB;  // b's: on the server runs the other server, so two tills meet on two engines
};
void PrintTo(const MotorGemeos& m, std::ostream* os) { *os << m.nome; }

// b's database on a server engine: one of its own per engine and run, apart from the one a takes
// there, so the two tills of a run on one server never share rows.
std::shared_ptr<Database> abrirBNoServidor(DatabaseType tipo, const QTemporaryDir& dir, const QString& urlCentral) {
  static std::mutex trava;
  static QHash<int, DatabaseConfiguration> feitos;
  DatabaseConfiguration c;
  {
    std::lock_guard g(trava);
    const int k = static_cast<int>(tipo);
    if (!feitos.contains(k)) feitos.insert(k, ScratchDatabases::migratedCopy(tipo, QStringLiteral("gemeos_b")));
    c = feitos.value(k);
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("prefs-b")));
  QSettings().remove(DispositivoLocal::kChavePreferencia);
  auto db = std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(c), c.describe());
  const auto preparo = preparoDoTeste();
  ConfiguracaoRepository(db).set(QStringLiteral("saas_api_url"), urlCentral);
  return db;
}

EscopoDeOperacao atoDosGemeos(const char* codigo) { return EscopoDeOperacao::concedido({QString::fromLatin1(codigo)}); }

// One way two terminals may register the same product.
struct CasoProduto {
  const char* nome;
  const char* barrasA;  // empty: none
  const char* barrasB;
  bool mesmoCodigo;  // the internal codes typed alike
  bool bMaisAntigo;  // b's record has the lower identity (it is the one kept)
  bool bPuxaAntes;   // b receives a's before its own first push (its twin still queued)
};

class SyncGemeosEntreTerminaisEngineTest : public ::testing::TestWithParam<MotorGemeos> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const DatabaseType tipo : {GetParam().tipo, GetParam().tipoB})
      if (tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-dos-gemeos");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = GetParam().tipoB == DatabaseType::sqlite
                ? abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl())
                : abrirBNoServidor(GetParam().tipoB, dir_, servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    pre_ = UuidUtil::v4().left(8);
    loja_ = pre_ + "-loja";
    armazem_ = pre_ + "-arm";
    for (TerminalNaCentral* t : {&a_, &b_})
      semearLojaArmazemProduto(*t->db, loja_, armazem_, pre_ + "-semente", "Loja " + pre_, "Semente " + pre_);
    guardaA_.armar(a_.db);
    guardaB_.armar(b_.db);
  }
  void TearDown() override {
    guardaA_.verificar();
    guardaB_.verificar();
    guardaC_.verificar();
    fecharTerminaisNaCentral({&a_, &b_, &c_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void juntarC() {
    c_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "c", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(c_, "c", breaker_));
    semearLojaArmazemProduto(*c_.db, loja_, armazem_, pre_ + "-semente", "Loja " + pre_, "Semente " + pre_);
  }
  QList<TerminalNaCentral*> terminais() {
    QList<TerminalNaCentral*> t{&a_, &b_};
    if (c_.db) t << &c_;
    return t;
  }
  static std::string nomeDe(TerminalNaCentral* t, TerminalNaCentral* a, TerminalNaCentral* b) {
    return t == a ? "a" : t == b ? "b" : "c";
  }

  void empurrar(TerminalNaCentral& t) {
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
    // an edit another terminal's change overtook goes again after the pull that brings it
    for (int vez = 0; vez < 2 && pendentes(t) > 0; ++vez) {
      ASSERT_NO_FATAL_FAILURE(puxar(t));
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(t, relogio_));
    }
  }
  static int pendentes(TerminalNaCentral& t) {
    return t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR', 'SENDING')")
        .value_or(-1);
  }
  void puxar(TerminalNaCentral& t) { ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(t, *servidor_, relogio_)); }
  void ciclos() {
    // a merge learnt in a pull sends its deletion in the next round
    for (int volta = 0; volta < 3; ++volta)
      for (TerminalNaCentral* t : terminais()) {
        ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        ASSERT_NO_FATAL_FAILURE(puxar(*t));
      }
    for (TerminalNaCentral* t : terminais()) {
      const DbRows resto = t->db->rawQuery(
          "SELECT entity, entity_id, operation, status, attempts, last_error FROM sync_outbox WHERE status IN "
          "('PENDING', 'ERROR', 'SENDING')");
      EXPECT_EQ(resto.size(), 0) << nomeDe(t, &a_, &b_) << " "
                                 << (resto.isEmpty() ? QString()
                                                     : resto.first().value("entity").toString() + " " +
                                                           resto.first().value("operation").toString() + " " +
                                                           resto.first().value("status").toString() + " " +
                                                           resto.first().value("last_error").toString())
                                        .toStdString();
      const DbRows conflitos =
          t->db->rawQuery("SELECT entity, entity_id, operation, last_error FROM sync_outbox WHERE status = 'CONFLICT'");
      EXPECT_EQ(conflitos.size(), 0) << nomeDe(t, &a_, &b_) << " "
                                     << (conflitos.isEmpty() ? std::string()
                                                             : (conflitos.first().value("entity").toString() + " " +
                                                                conflitos.first().value("operation").toString() + " " +
                                                                conflitos.first().value("last_error").toString())
                                                                   .toStdString());
    }
  }

  QString criarProduto(TerminalNaCentral& t, const QString& id, const QString& codigo, const QString& barras,
                       const QString& descricao, qint64 preco) {
    ProdutoModel p(codigo, descricao, preco / 2, preco, id, id);
    if (!barras.isEmpty()) p.codigoBarras = barras;
    p.unidade = QStringLiteral("UN");
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    return ProdutoRepository(t.db, *t.fila).insert(p, loja_);
  }
  void entrada(TerminalNaCentral& t, const QString& produto, double q) {
    const auto ato = atoDosGemeos("STOCK_MANUAL_ADJUST");
    ASSERT_TRUE(EstoqueRepository(t.db, *t.fila)
                    .registrarMovimentacaoManual(produto, TipoMovimentacaoEstoque::ENTRADA, q, "Compra", loja_));
  }
  // one unit sold at `t`'s counter, in a session of its own opened on first use; the sale's id
  QString vender(TerminalNaCentral& t, const QString& produto, qint64 preco) {
    QString& caixa = caixas_[&t];
    if (caixa.isEmpty()) {
      const auto ato = atoDosGemeos("CASH_OPEN");
      caixa = CaixaRepository(t.db, *t.fila)
                  .abrirCaixa(0, std::nullopt, loja_, std::nullopt, QStringLiteral("u-gemeos"), t.sync->deviceId())
                  .id;
    }
    VendaItemModel i;
    i.produtoId = produto;
    i.codigoProduto = produto.right(12);
    i.descricaoProduto = QStringLiteral("Produto");
    i.quantidade = 1;
    i.precoUnitarioCentavos = i.totalCentavos = preco;
    VendaModel v;
    v.itens = {i};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = preco;
    v.caixaId = caixa;
    v.filialId = loja_;
    v.armazemId = armazem_;
    VendaPagamentoModel din;
    din.formaPagamentoNome = QStringLiteral("Dinheiro");
    din.valorCentavos = din.valorRecebidoCentavos = preco;
    v.pagamentos = {din};
    const auto ato = atoDosGemeos("PDV_FINALIZE_SALE");
    VendaRepository::Dependencias dep;
    dep.database = t.db;
    dep.outbox = t.fila.get();
    return VendaRepository(dep).finalizarVenda(v, true).id;
  }
  // the products the lines of the sale name, on `t`
  static std::string produtosDaVenda(TerminalNaCentral& t, const QString& venda) {
    QStringList r;
    for (const DbRow& l : t.db->rawQuery("SELECT produto_id FROM venda_itens WHERE venda_id = ?", {venda}))
      r << l.value("produto_id").toString();
    return r.join(QLatin1Char(',')).toStdString();
  }
  void criarCliente(TerminalNaCentral& t, const QString& id, const QString& nome, const QString& documento,
                    const QString& telefone) {
    ClienteModel c;
    c.id = id;
    c.syncId = id;
    c.nome = nome;
    c.cpfCnpj = documento;
    c.telefone = telefone;
    const auto ato = atoDosGemeos("CUSTOMER_MANAGE");
    ClienteRepository(t.db, *t.fila).insert(c);
  }

  // the live rows of `tabela` whose `coluna` holds `valor`
  static DbRows vivas(TerminalNaCentral& t, const char* tabela, const char* coluna, const QString& valor) {
    return t.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND deletado_em IS NULL")
                              .arg(QLatin1String(tabela), QLatin1String(coluna)),
                          {valor});
  }
  QList<QVariantMap> vivasNoServidor(const char* entidade, const char* coluna, const QString& valor) {
    QList<QVariantMap> r;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), QString::fromLatin1(entidade))) {
      const QVariantMap m = v.toMap();
      if (m.value("__apagada").toBool() || !m.value("deletado_em").toString().isEmpty()) continue;
      if (m.value(QString::fromLatin1(coluna)).toString() == valor) r << m;
    }
    return r;
  }
  static double saldo(TerminalNaCentral& t, const QString& armazem, const QString& produto) {
    const DbRows r = t.db->rawQuery(
        "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?", {armazem, produto});
    return r.isEmpty() ? 0.0 : r.first().value("quantidade").toDouble();
  }
  static double livro(TerminalNaCentral& t, const QString& produto) {
    double soma = 0;
    for (const DbRow& m :
         t.db->rawQuery("SELECT tipo, quantidade FROM movimentacoes_estoque WHERE produto_id = ?", {produto}))
      soma += m.value("quantidade").toDouble();
    return soma;
  }
  static int camposListados(TerminalNaCentral& t, const char* tabela, const QString& registro, const char* campo) {
    return t.db
        ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = ? AND registro_id = ? AND campo = ?",
                        {QString::fromLatin1(tabela), registro, QString::fromLatin1(campo)})
        .value_or(-1);
  }

  // one live product holds the key on every terminal and on the server, the same one everywhere,
  // equal column by column, its stock the sum of every entry of either twin
  void confereProdutoUnico(const char* coluna, const QString& valor, const QString& esperado, double estoque) {
    SCOPED_TRACE(std::string(coluna) + "=" + valor.toStdString());
    QVariantMap referencia;
    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows r = vivas(*t, "produtos", coluna, valor);
      ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
      const QVariantMap& p = r.first();
      EXPECT_EQ(p.value("id").toString(), esperado);
      EXPECT_DOUBLE_EQ(p.value("estoque").toDouble(), estoque) << t->sync->logs().join('\n').toStdString();
      EXPECT_DOUBLE_EQ(saldo(*t, armazem_, esperado), estoque);
      EXPECT_DOUBLE_EQ(livro(*t, esperado), estoque);
      if (referencia.isEmpty()) {
        referencia = p;
        continue;
      }
      for (const char* c : {"codigo_interno", "codigo_barras", "descricao", "preco_custo_centavos",
                            "preco_venda_centavos", "unidade", "ativo", "sync_id"})
        EXPECT_EQ(p.value(c).toString(), referencia.value(c).toString()) << c;
    }
    const QList<QVariantMap> s = vivasNoServidor("produtos", coluna, valor);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s.first().value("id").toString(), esperado);
    double servidor = 0;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "movimentacoes_estoque")) {
      const QVariantMap m = v.toMap();
      const QString produto = m.value("produto_id").toString();
      // a movement pushed before the merge names the twin; the twin names the one kept
      if (produto == esperado || retiradosNoServidor("produtos", esperado).contains(produto))
        servidor += m.value("quantidade").toDouble();
    }
    EXPECT_DOUBLE_EQ(servidor, estoque);
  }
  // the rows merged into `sobrevivente`, directly or through another merged one
  QStringList retiradosNoServidor(const char* entidade, const QString& sobrevivente) {
    QStringList r{sobrevivente};
    const QVariantList linhas = servidor_->linhas(a_.sync->tenantId(), QString::fromLatin1(entidade));
    for (bool mais = true; mais;) {
      mais = false;
      for (const QVariant& v : linhas) {
        const QVariantMap m = v.toMap();
        if (r.contains(m.value("fundido_em_id").toString()) && !r.contains(m.value("id").toString())) {
          r << m.value("id").toString();
          mais = true;
        }
      }
    }
    r.removeAll(sobrevivente);
    return r;
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_, c_;
  GuardaDoTeste guardaA_, guardaB_, guardaC_;
  QString pre_, loja_, armazem_;
  QHash<TerminalNaCentral*, QString> caixas_;
};

TEST_P(SyncGemeosEntreTerminaisEngineTest, AProductRegisteredOnTwoTerminalsEndsAsOneWithAllItsStock) {
  const CasoProduto casos[] = {
      {"barras igual, código diferente", "7891000100899", "7891000100899", false, false, false},
      {"barras igual, b mais antigo", "7891000100905", "7891000100905", false, true, false},
      {"barras e código iguais, b recebe antes de enviar", "7891000100912", "7891000100912", true, false, true},
      {"barras e código iguais, b mais antigo recebe antes", "7891000100929", "7891000100929", true, true, true},
      {"só o código", "", "", true, false, false},
      {"só o código, b mais antigo", "", "", true, true, true},
  };
  int n = 0;
  for (const CasoProduto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ++n;
    QString idA = UuidUtil::v7();
    QString idB = UuidUtil::v7();
    if (caso.bMaisAntigo) std::swap(idA, idB);
    ASSERT_LT(caso.bMaisAntigo ? idB : idA, caso.bMaisAntigo ? idA : idB);
    const QString codigo = pre_ + QStringLiteral("-P%1").arg(n);
    criarProduto(a_, idA, codigo + (caso.mesmoCodigo ? "" : "a"), caso.barrasA, "Produto do a", 1000);
    criarProduto(b_, idB, codigo + (caso.mesmoCodigo ? "" : "b"), caso.barrasB, "Produto do b", 1200);
    ASSERT_NO_FATAL_FAILURE(entrada(a_, idA, 5));
    ASSERT_NO_FATAL_FAILURE(entrada(b_, idB, 7));
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    if (caso.bPuxaAntes) ASSERT_NO_FATAL_FAILURE(puxar(b_));
    ASSERT_NO_FATAL_FAILURE(ciclos());

    const QString mantido = caso.bMaisAntigo ? idB : idA;
    const char* chave = QString::fromLatin1(caso.barrasA).isEmpty() ? "codigo_interno" : "codigo_barras";
    const QString valor = QString::fromLatin1(caso.barrasA).isEmpty() ? codigo : QString::fromLatin1(caso.barrasA);
    ASSERT_NO_FATAL_FAILURE(confereProdutoUnico(chave, valor, mantido, 12));
    // the price of the one kept stands; the other's is listed to decide, on both terminals
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      EXPECT_EQ(vivas(*t, "produtos", "id", mantido).value(0).value("preco_venda_centavos").toLongLong(),
                caso.bMaisAntigo ? 1200 : 1000);
      EXPECT_EQ(camposListados(*t, "produtos", mantido, "preco_venda_centavos"), 1);
      EXPECT_EQ(camposListados(*t, "produtos", mantido, "codigo_interno"), caso.mesmoCodigo ? 0 : 1);
      // the merged twin's entries land on the one kept: the twin stays merged, nothing comes back
      EXPECT_EQ(camposListados(*t, "produtos", caso.bMaisAntigo ? idA : idB, "reativacao"), 0);
    }
    // later entries on either terminal add up on the one kept
    ASSERT_NO_FATAL_FAILURE(entrada(a_, mantido, 1));
    ASSERT_NO_FATAL_FAILURE(entrada(b_, mantido, 2));
    ASSERT_NO_FATAL_FAILURE(ciclos());
    ASSERT_NO_FATAL_FAILURE(confereProdutoUnico(chave, valor, mantido, 15));
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, ThreeTerminalsWithTheSameBarcodeKeepTheOldestEverywhere) {
  ASSERT_NO_FATAL_FAILURE(juntarC());
  const QString ids[] = {UuidUtil::v7(), UuidUtil::v7(), UuidUtil::v7()};
  const QString barras = QStringLiteral("7891000100936");
  // the newest on a, the oldest on c: every terminal ends with c's
  criarProduto(a_, ids[2], pre_ + "-T1", barras, "Sabão do a", 900);
  criarProduto(b_, ids[1], pre_ + "-T2", barras, "Sabão do b", 950);
  criarProduto(c_, ids[0], pre_ + "-T3", barras, "Sabão do c", 990);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, ids[2], 1));
  ASSERT_NO_FATAL_FAILURE(entrada(b_, ids[1], 2));
  ASSERT_NO_FATAL_FAILURE(entrada(c_, ids[0], 4));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("codigo_barras", barras, ids[0], 7));
  for (TerminalNaCentral* t : terminais())
    EXPECT_EQ(vivas(*t, "produtos", "id", ids[0]).value(0).value("preco_venda_centavos").toLongLong(), 990);
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, ADescriptionAloneIdentifiesNoProduct) {
  // a's soap sells by its barcode with its stock after b registers another with its description
  const QString idA = UuidUtil::v7();
  const QString idB = UuidUtil::v7();
  criarProduto(a_, idA, pre_ + "-S1", "7891000100028", "Sabonete 90g", 300);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, idA, 6));
  // two of a's own with that description too: none is matched either
  criarProduto(a_, UuidUtil::v7(), pre_ + "-S3", "7891000100042", " sabonete 90G ", 310);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  criarProduto(b_, idB, pre_ + "-S2", "7891000100035", "Sabonete 90g", 450);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(nomeDe(t, &a_, &b_));
    const DbRows primeiro = vivas(*t, "produtos", "codigo_barras", "7891000100028");
    ASSERT_EQ(primeiro.size(), 1) << t->sync->logs().join('\n').toStdString();
    EXPECT_EQ(primeiro.first().value("id").toString(), idA);
    EXPECT_EQ(primeiro.first().value("preco_venda_centavos").toLongLong(), 300);
    EXPECT_DOUBLE_EQ(primeiro.first().value("estoque").toDouble(), 6);
    const DbRows segundo = vivas(*t, "produtos", "codigo_barras", "7891000100035");
    ASSERT_EQ(segundo.size(), 1);
    EXPECT_EQ(segundo.first().value("id").toString(), idB);
    EXPECT_EQ(segundo.first().value("preco_venda_centavos").toLongLong(), 450);
    EXPECT_DOUBLE_EQ(segundo.first().value("estoque").toDouble(), 0);
    EXPECT_EQ(t->db
                  ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = 'produtos' AND "
                                  "registro_id IN (?, ?)",
                                  {idA, idB})
                  .value_or(-1),
              0);
  }
  EXPECT_EQ(vivasNoServidor("produtos", "descricao", "Sabonete 90g").size(), 2);
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, ACustomerRegisteredOnTwoTerminalsEndsAsOnePersonEverywhere) {
  struct Caso {
    const char* documentoA;
    const char* documentoB;  // the same person, typed with or without the mask
    bool bMaisAntigo;
    bool bPuxaAntes;
  };
  const Caso casos[] = {{"529.982.247-25", "529.982.247-25", false, false},
                        {"111.444.777-35", "11144477735", true, true},
                        {"11.222.333/0001-81", "11.222.333/0001-81", true, false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.documentoA);
    ASSERT_NO_FATAL_FAILURE(c_.db ? void() : juntarC());
    QString idA = UuidUtil::v7();
    QString idB = UuidUtil::v7();
    if (caso.bMaisAntigo) std::swap(idA, idB);
    criarCliente(a_, idA, "Ana do a", caso.documentoA, "(48) 3333-0001");
    criarCliente(b_, idB, "Ana do b", caso.documentoB, "(48) 3333-0002");
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    if (caso.bPuxaAntes) ASSERT_NO_FATAL_FAILURE(puxar(b_));
    ASSERT_NO_FATAL_FAILURE(ciclos());
    const QString mantido = caso.bMaisAntigo ? idB : idA;
    const QString nome = caso.bMaisAntigo ? "Ana do b" : "Ana do a";
    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows r = t->db->rawQuery("SELECT * FROM clientes WHERE deletado_em IS NULL AND id IN (?, ?)", {idA, idB});
      ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(r.first().value("id").toString(), mantido);
      EXPECT_EQ(r.first().value("nome").toString(), nome);
      // the default customer stays the terminal's one, never merged
      EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL")
                    .value_or(-1),
                1);
    }
    for (TerminalNaCentral* t : {&a_, &b_}) {
      EXPECT_EQ(camposListados(*t, "clientes", mantido, "nome"), 1);
      EXPECT_EQ(camposListados(*t, "clientes", mantido, "telefone"), 1);
    }
    int noServidor = 0;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "clientes")) {
      const QVariantMap m = v.toMap();
      if (!m.value("__apagada").toBool() && m.value("deletado_em").toString().isEmpty() &&
          (m.value("id").toString() == idA || m.value("id").toString() == idB))
        ++noServidor;
    }
    EXPECT_EQ(noServidor, 1);
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, ATerminalJoiningAfterTheMergeSeesOneEntityPerKey) {
  // twins merged on a and b, their stock entries pushed before the merge naming either twin; then
  // c joins by its first load and every terminal goes on adding entries to the one kept
  struct Produto {
    const char* nome;
    const char* barras;
    bool bMaisAntigo;
  };
  const Produto produtos[] = {{"barras, a mais antigo", "7891000100943", false},
                              {"barras, b mais antigo", "7891000100950", true},
                              {"só o código, b mais antigo", "", true}};
  struct Gemeos {
    QString idA, idB, codigo;
    const Produto* caso;
  };
  QList<Gemeos> feitos;
  for (const Produto& caso : produtos) {
    Gemeos g{UuidUtil::v7(), UuidUtil::v7(), pre_ + QStringLiteral("-L%1").arg(feitos.size()), &caso};
    if (caso.bMaisAntigo) std::swap(g.idA, g.idB);
    ASSERT_LT(caso.bMaisAntigo ? g.idB : g.idA, caso.bMaisAntigo ? g.idA : g.idB);
    criarProduto(a_, g.idA, g.codigo, QString::fromLatin1(caso.barras), "Produto do a", 1000);
    criarProduto(b_, g.idB, g.codigo, QString::fromLatin1(caso.barras), "Produto do b", 1200);
    ASSERT_NO_FATAL_FAILURE(entrada(a_, g.idA, 5));
    ASSERT_NO_FATAL_FAILURE(entrada(b_, g.idB, 7));
    feitos << g;
  }
  // a description alone: two products on every terminal, c's first load included
  const QString sabA = UuidUtil::v7();
  const QString sabB = UuidUtil::v7();
  criarProduto(a_, sabA, pre_ + "-LS1", "7891000100967", "Sabonete 90g", 300);
  criarProduto(b_, sabB, pre_ + "-LS2", "7891000100974", "Sabonete 90g", 450);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, sabA, 6));
  const QString cliA = UuidUtil::v7();
  const QString cliB = UuidUtil::v7();
  criarCliente(a_, cliA, "Ana do a", "390.533.447-05", "(48) 3333-0001");
  criarCliente(b_, cliB, "Ana do b", "39053344705", "(48) 3333-0002");
  const QString empA = UuidUtil::v7();
  const QString empB = UuidUtil::v7();
  criarCliente(b_, empA, "Mercado do b", "11.444.777/0001-61", "(48) 3333-0004");
  criarCliente(a_, empB, "Mercado do a", "11.444.777/0001-61", "(48) 3333-0003");
  ASSERT_NO_FATAL_FAILURE(ciclos());

  // the store and warehouse as every terminal has them, then the first load
  ASSERT_NO_FATAL_FAILURE(juntarC());
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, c_.db))
      << c_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  guardaC_.armar(c_.db);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (const Gemeos& g : feitos) {
    SCOPED_TRACE(g.caso->nome);
    const QString mantido = g.caso->bMaisAntigo ? g.idB : g.idA;
    const bool barras = *g.caso->barras != 0;
    ASSERT_NO_FATAL_FAILURE(confereProdutoUnico(barras ? "codigo_barras" : "codigo_interno",
                                                barras ? QString::fromLatin1(g.caso->barras) : g.codigo, mantido, 12));
    for (TerminalNaCentral* t : terminais())
      EXPECT_EQ(vivas(*t, "produtos", "id", mantido).value(0).value("preco_venda_centavos").toLongLong(),
                g.caso->bMaisAntigo ? 1200 : 1000)
          << nomeDe(t, &a_, &b_);
    ASSERT_NO_FATAL_FAILURE(entrada(a_, mantido, 1));
    ASSERT_NO_FATAL_FAILURE(entrada(b_, mantido, 2));
    ASSERT_NO_FATAL_FAILURE(entrada(c_, mantido, 4));
  }
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (const Gemeos& g : feitos) {
    SCOPED_TRACE(g.caso->nome);
    const bool barras = *g.caso->barras != 0;
    ASSERT_NO_FATAL_FAILURE(confereProdutoUnico(barras ? "codigo_barras" : "codigo_interno",
                                                barras ? QString::fromLatin1(g.caso->barras) : g.codigo,
                                                g.caso->bMaisAntigo ? g.idB : g.idA, 19));
  }
  ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("codigo_barras", "7891000100967", sabA, 6));
  ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("codigo_barras", "7891000100974", sabB, 0));

  // one person per CPF and CNPJ on c as on a and b, the same one, and c's own default customer
  struct Pessoa {
    QString idA, idB, nome;
  };
  const QString nomeCpf = cliA < cliB ? "Ana do a" : "Ana do b";
  for (const Pessoa& p :
       {Pessoa{cliA, cliB, nomeCpf}, Pessoa{empA, empB, empA < empB ? "Mercado do b" : "Mercado do a"}}) {
    SCOPED_TRACE(p.nome.toStdString());
    const QString mantido = std::min(p.idA, p.idB);
    QVariantMap referencia;
    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows r =
          t->db->rawQuery("SELECT * FROM clientes WHERE deletado_em IS NULL AND id IN (?, ?)", {p.idA, p.idB});
      ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(r.first().value("id").toString(), mantido);
      EXPECT_EQ(r.first().value("nome").toString(), p.nome);
      if (referencia.isEmpty()) referencia = r.first();
      for (const char* c : {"nome", "cpf_cnpj", "telefone", "email", "limite_credito_centavos", "sync_id", "ativo"})
        EXPECT_EQ(r.first().value(c).toString(), referencia.value(c).toString()) << c;
      EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL")
                    .value_or(-1),
                1);
    }
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, AProductMadeBeforeItsTerminalJoinedMergesWithTheShopsOne) {
  // a's product is the shop's; c sold on its own file before joining, the same barcode typed there
  const QString idA = UuidUtil::v7();
  const QString idC = UuidUtil::v7();
  const QString barras = QStringLiteral("7891000100981");
  criarProduto(a_, idA, pre_ + "-J1", barras, "Detergente do a", 250);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, idA, 5));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  c_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "c", servidor_->baseUrl());
  semearLojaArmazemProduto(*c_.db, loja_, armazem_, pre_ + "-semente", "Loja " + pre_, "Semente " + pre_);
  {
    ProdutoModel p(pre_ + "-J2", "Detergente do c", 140, 280, idC, idC);
    p.codigoBarras = barras;
    p.unidade = QStringLiteral("UN");
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    // no synchronisation yet on this file: the row waits for the scan of local tables
    OutboxDeTeste semSincronizacao;
    ASSERT_FALSE(ProdutoRepository(c_.db, semSincronizacao).insert(p, loja_).isEmpty());
  }
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(c_, "c", breaker_));
  {
    const auto preparo = preparoDoTeste();
    c_.sync->assegurarTodasTabelasLocaisEnfileiradas(*c_.db);
  }
  ASSERT_NO_FATAL_FAILURE(entrada(c_, idC, 7));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("codigo_barras", barras, idA, 12));
  for (TerminalNaCentral* t : terminais())
    EXPECT_EQ(vivas(*t, "produtos", "id", idA).value(0).value("preco_venda_centavos").toLongLong(), 250)
        << nomeDe(t, &a_, &b_);
  EXPECT_EQ(camposListados(c_, "produtos", idA, "preco_venda_centavos"), 1);
}

TEST_P(SyncGemeosEntreTerminaisEngineTest,
       ProductsSharingOnlyAProposedCodeOrDifferingBarcodesStayTwoAndTheClashIsListed) {
  // each terminal hands out its own next number: a code the program proposed names nothing
  // across terminals, and two barcodes that differ are two products whatever the code
  enum class Origem { formulario, importacao, digitado };
  struct Caso {
    const char* nome;
    const char* barrasA;
    const char* barrasB;
    Origem origem;
  };
  const Caso casos[] = {
      {"código do formulário, só a com barras", "7894900011517", "", Origem::formulario},
      {"código do formulário, barras diferentes", "7894900011524", "7891000100103", Origem::formulario},
      {"código da importação, sem barras", "", "", Origem::importacao},
      {"código digitado igual, barras diferentes", "7891000100110", "7891000100127", Origem::digitado},
  };
  QList<std::tuple<QString, QString, QString>> feitos;
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ++n;
    QString codigo = pre_ + QStringLiteral("-D%1").arg(n);
    if (caso.origem != Origem::digitado) {
      codigo = ProdutoRepository(a_.db, *a_.fila).obterProximoCodigoInterno();
      ASSERT_EQ(ProdutoRepository(b_.db, *b_.fila).obterProximoCodigoInterno(), codigo);
    }
    auto criar = [&](TerminalNaCentral& t, const QString& barras, const QString& descricao, double q) -> QString {
      if (caso.origem == Origem::importacao) {
        ProdutoImportadoItem item;
        item.linha = 2;
        item.descricao = descricao;
        if (!barras.isEmpty()) item.codigoBarras = barras;
        item.precoVendaCentavos = 900;
        item.estoque = q;
        const auto ato = atoDosGemeos("PRODUCT_MANAGE");
        const ResultadoImportacaoProdutos r =
            ImportacaoProdutosService(t.db, *t.fila).executarImportacao(false, {item}, {}, loja_);
        EXPECT_EQ(r.inseridos, 1) << r.mensagensErro.join('\n').toStdString();
        return vivas(t, "produtos", "descricao", descricao).value(0).value("id").toString();
      }
      ProdutoFormEstado e;
      e.codigoInterno = codigo;
      if (caso.origem == Origem::formulario) e.codigoProposto = codigo;
      e.codigoBarras = barras;
      e.descricao = descricao;
      e.precoCusto = QStringLiteral("4,00");
      e.precoVenda = QStringLiteral("9,00");
      const ProdutoModel p = ProdutoFormulario::montarProduto(e, std::nullopt, UuidUtil::v7());
      EXPECT_EQ(p.codigoInternoGerado, caso.origem == Origem::formulario);
      {
        const auto ato = atoDosGemeos("PRODUCT_MANAGE");
        ProdutoRepository(t.db, *t.fila).insert(p, loja_);
      }
      entrada(t, p.id, q);
      return p.id;
    };
    const QString idA =
        criar(a_, QString::fromLatin1(caso.barrasA), QStringLiteral("Refrigerante Cola 2L %1").arg(n), 6);
    const QString idB = criar(b_, QString::fromLatin1(caso.barrasB), QStringLiteral("Pao de queijo kg %1").arg(n), 4);
    ASSERT_FALSE(idA.isEmpty());
    ASSERT_FALSE(idB.isEmpty());
    ASSERT_NO_FATAL_FAILURE(ciclos());

    const QString listado = std::max(idA, idB);
    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows r = vivas(*t, "produtos", "codigo_interno", codigo);
      ASSERT_EQ(r.size(), 2) << t->sync->logs().join('\n').toStdString();
      for (const auto& [id, estoque] : {std::pair{idA, 6.0}, std::pair{idB, 4.0}}) {
        const DbRows p = vivas(*t, "produtos", "id", id);
        ASSERT_EQ(p.size(), 1);
        EXPECT_TRUE(p.first().value("fundido_em_id").toString().isEmpty());
        EXPECT_DOUBLE_EQ(p.first().value("estoque").toDouble(), estoque);
        EXPECT_DOUBLE_EQ(saldo(*t, armazem_, id), estoque);
        EXPECT_DOUBLE_EQ(livro(*t, id), estoque);
      }
      // the clash is put to a person once, on the newer of the two, alike on every terminal
      EXPECT_EQ(t->db
                    ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = 'produtos' AND "
                                    "registro_id IN (?, ?) AND campo = 'codigo_interno'",
                                    {idA, idB})
                    .value_or(-1),
                1);
      EXPECT_EQ(camposListados(*t, "produtos", listado, "codigo_interno"), 1);
    }
    EXPECT_EQ(vivasNoServidor("produtos", "codigo_interno", codigo).size(), 2);
    feitos << std::tuple{codigo, idA, idB};
  }
  // a terminal joining later by its first load holds both of each pair too
  ASSERT_NO_FATAL_FAILURE(juntarC());
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, c_.db))
      << c_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  guardaC_.armar(c_.db);
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (const auto& [codigo, idA, idB] : feitos) {
    SCOPED_TRACE(codigo.toStdString());
    EXPECT_EQ(vivas(c_, "produtos", "codigo_interno", codigo).size(), 2);
    for (const auto& [id, estoque] : {std::pair{idA, 6.0}, std::pair{idB, 4.0}}) {
      EXPECT_EQ(vivas(c_, "produtos", "id", id).size(), 1);
      EXPECT_DOUBLE_EQ(livro(c_, id), estoque);
    }
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, TwinsListEveryFieldInWhichTheyDiffer) {
  // not only the prices: the tax codes typed at one terminal are put to a person too
  const QString idA = UuidUtil::v7();
  const QString idB = UuidUtil::v7();
  const QString barras = QStringLiteral("7891000100400");
  for (auto [t, id, ncm, cest] : {std::tuple{&a_, idA, "22021000", "0300700"}, std::tuple{&b_, idB, "19059090", ""}}) {
    ProdutoModel p(pre_ + "-NCM-" + nomeDe(t, &a_, &b_).c_str(), "Produto NCM", 500, 1000, id, id);
    p.codigoBarras = barras;
    p.ncm = QString::fromLatin1(ncm);
    if (*cest) p.cest = QString::fromLatin1(cest);
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    ProdutoRepository(t->db, *t->fila).insert(p, loja_);
  }
  ASSERT_NO_FATAL_FAILURE(ciclos());
  ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("codigo_barras", barras, idA, 0));
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(nomeDe(t, &a_, &b_));
    EXPECT_EQ(vivas(*t, "produtos", "id", idA).value(0).value("ncm").toString(), "22021000");
    for (const char* campo : {"ncm", "cest", "codigo_interno"})
      EXPECT_EQ(camposListados(*t, "produtos", idA, campo), 1) << campo;
    // what the two have alike is not listed
    for (const char* campo : {"descricao", "preco_venda_centavos", "codigo_barras", "unidade"})
      EXPECT_EQ(camposListados(*t, "produtos", idA, campo), 0) << campo;
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, TwinsFoundByDifferentKeysEndAlikeOnEveryTerminalInAnyOrder) {
  // a barcode on one pair and a typed code on another (one side without a barcode): one class,
  // its lowest identity kept on every terminal whatever order the creations and cycles come in,
  // nothing left on a retired row
  ASSERT_NO_FATAL_FAILURE(juntarC());
  struct Criacao {
    TerminalNaCentral* t;
    const char* codigo;
    const char* barras;
    double entrada;
    int classe;                // the records of one class end as one product
    bool trocarAntes = false;  // the other terminals exchange everything before this one is made
    int posto = -1;            // its rank among the case's identities (else made in order)
  };
  struct Caso {
    const char* nome;
    QList<Criacao> criacoes;        // in this order, each terminal pushing after its own
    bool codigoEmConflito = false;  // a code two barcodes hold: no merge by it, the clash listed
  };
  const QList<Caso> casos = {
      {"DX: b repete o código de a e o barras de a noutro",
       {{&a_, "DX-1", "7891000100608", 5, 0},
        {&b_, "DX-1", "7891000100615", 7, 1},
        {&b_, "DX-2", "7891000100608", 3, 0}}},
      {"CH na ordem c, b, a",
       {{&c_, "CH-B1", "7899232000024", 3, 0},
        {&b_, "CH-B1", "7899232000017", 7, 1},
        {&a_, "CH-A1", "7899232000017", 5, 1}}},
      {"CH na ordem a, b, c",
       {{&a_, "CH-A2", "7899232000031", 5, 0},
        {&b_, "CH-B2", "7899232000031", 7, 0},
        {&c_, "CH-B2", "7891000100134", 3, 1}}},
      {"código digitado liga o sem barras, na ordem b, c, a",
       {{&b_, "EF-1", "", 7, 0}, {&c_, "EF-9", "7891000100141", 3, 0}, {&a_, "EF-1", "7891000100141", 5, 0}}},
      {"código digitado liga o sem barras, na ordem a, c, b",
       {{&a_, "EG-1", "7891000100158", 5, 0}, {&c_, "EG-1", "", 3, 0}, {&b_, "EG-2", "7891000100158", 7, 0}}},
      {"código digitado liga o sem barras, o do meio mais antigo, c recebe depois",
       {{&c_, "EH-1", "", 3, 0}, {&a_, "EH-1", "7891000100165", 5, 0}, {&b_, "EH-7", "7891000100165", 7, 0}}},
      // a code typed on a product without a barcode and on two of different barcodes: it names
      // none of them, whichever a terminal meets first, and each stays its own product
      {"KA: o sem barras mais antigo, feito em c antes de ver os dois",
       {{&a_, "KA", "7891000100172", 5, 1, false, 1},
        {&b_, "KA", "7891000100189", 7, 2, false, 2},
        {&c_, "KA", "", 3, 0, false, 0}},
       true},
      {"KB: o sem barras mais antigo unido ao primeiro em a e c, b faz o segundo sem os ter visto",
       {{&c_, "KB", "", 3, 0}, {&a_, "KB", "7891000100196", 5, 1}, {&b_, "KB", "7891000100226", 7, 2, true}},
       true},
      {"KC: o sem barras no meio, feito em c antes de ver os dois",
       {{&a_, "KC", "7891000100233", 5, 1, false, 0},
        {&b_, "KC", "7891000100240", 7, 2, false, 2},
        {&c_, "KC", "", 3, 0, false, 1}},
       true},
      {"KD: o sem barras mais novo, unido ao primeiro em a e c, b faz o do meio sem os ter visto",
       {{&a_, "KD", "7891000100257", 5, 1, false, 0},
        {&c_, "KD", "", 3, 0, false, 2},
        {&b_, "KD", "7891000100264", 7, 2, true, 1}},
       true},
      {"KE: o segundo com barras chega a c, que uniu o sem barras ao primeiro, antes de a",
       {{&c_, "KE", "", 3, 0, false, 0},
        {&a_, "KE", "7891000100271", 5, 1, false, 1},
        {&b_, "KE", "7891000100288", 7, 2, false, 2}},
       true},
  };
  QList<std::pair<QString, double>> separados;  // the products a clashing code left apart, and their stock
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    QMap<int, QStringList> idsPorClasse;
    QMap<int, double> estoquePorClasse;
    QStringList postos;
    for (qsizetype i = 0; i < caso.criacoes.size(); ++i) postos << UuidUtil::v7();
    for (qsizetype i = 0; i < caso.criacoes.size(); ++i) {
      const Criacao& c = caso.criacoes.at(i);
      if (c.trocarAntes)
        for (int volta = 0; volta < 2; ++volta)
          for (TerminalNaCentral* t : terminais()) {
            if (t == c.t) continue;
            ASSERT_NO_FATAL_FAILURE(empurrar(*t));
            ASSERT_NO_FATAL_FAILURE(puxar(*t));
          }
      const QString id = postos.at(c.posto < 0 ? i : c.posto);
      criarProduto(*c.t, id, pre_ + "-" + c.codigo, QString::fromLatin1(c.barras),
                   QStringLiteral("Produto %1").arg(c.codigo), 1000);
      ASSERT_NO_FATAL_FAILURE(entrada(*c.t, id, c.entrada));
      ASSERT_NO_FATAL_FAILURE(empurrar(*c.t));
      idsPorClasse[c.classe] << id;
      estoquePorClasse[c.classe] += c.entrada;
    }
    ASSERT_NO_FATAL_FAILURE(ciclos());
    for (auto it = idsPorClasse.cbegin(); it != idsPorClasse.cend(); ++it) {
      const QString mantido = *std::min_element(it.value().begin(), it.value().end());
      ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("id", mantido, mantido, estoquePorClasse.value(it.key())));
      for (TerminalNaCentral* t : terminais())
        for (const QString& id : it.value()) {
          if (id == mantido) continue;
          SCOPED_TRACE(nomeDe(t, &a_, &b_) + " " + id.toStdString());
          const DbRows r = t->db->rawQuery("SELECT * FROM produtos WHERE id = ?", {id});
          ASSERT_EQ(r.size(), 1);
          EXPECT_FALSE(r.first().value("deletado_em").toString().isEmpty());
          EXPECT_EQ(r.first().value("fundido_em_id").toString().toLower(), mantido.toLower());
          EXPECT_DOUBLE_EQ(r.first().value("estoque").toDouble(), 0);
          EXPECT_DOUBLE_EQ(saldo(*t, armazem_, id), 0);
          EXPECT_DOUBLE_EQ(livro(*t, id), 0);
        }
    }
    if (!caso.codigoEmConflito) continue;
    for (auto it = idsPorClasse.cbegin(); it != idsPorClasse.cend(); ++it)
      separados << std::pair{it.value().first(), estoquePorClasse.value(it.key())};
    // the clash is listed on each but the oldest, alike everywhere, and no listing of a merge
    // undone is left behind
    QStringList todos;
    for (const QStringList& ids : idsPorClasse) todos << ids;
    std::sort(todos.begin(), todos.end());
    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      for (const QString& id : todos)
        EXPECT_EQ(camposListados(*t, "produtos", id, "codigo_interno"), id == todos.first() ? 0 : 1)
            << id.toStdString();
      const DbRows outros = t->db->rawQuery(
          QStringLiteral("SELECT registro_id, campo FROM sync_conflitos_campos WHERE tabela = 'produtos' AND "
                         "registro_id IN (?, ?, ?) AND campo <> 'codigo_interno'"),
          {todos.value(0), todos.value(1), todos.value(2)});
      EXPECT_TRUE(outros.isEmpty()) << outros.value(0).value("campo").toString().toStdString();
    }
  }
  // a terminal joining after all of it holds them apart by its first load, each with its ledger
  TerminalNaCentral d;
  d.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "d", servidor_->baseUrl());
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(d, "d", breaker_));
  semearLojaArmazemProduto(*d.db, loja_, armazem_, pre_ + "-semente", "Loja " + pre_, "Semente " + pre_);
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, d.db));
  for (const auto& [id, estoque] : separados) {
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(vivas(d, "produtos", "id", id).size(), 1);
    EXPECT_DOUBLE_EQ(livro(d, id), estoque);
  }
  fecharTerminaisNaCentral({&d});
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, AProductPartedFromAMergeByACodeKeepsWhatChangedMeanwhileAndCountsOnItsOwn) {
  // c, its own product not sent yet, merges a's into it by the code before b's of another barcode
  // arrives; a, which never merges them, reprices its product in between: once parted again, c
  // holds the new price too, and later entries count on each product everywhere, on a terminal
  // joining after all of it as well
  ASSERT_NO_FATAL_FAILURE(juntarC());
  QStringList ids{UuidUtil::v7(), UuidUtil::v7(), UuidUtil::v7()};
  std::sort(ids.begin(), ids.end());
  const QString codigo = pre_ + "-KP";
  criarProduto(a_, ids[1], codigo, "7891000100295", "Produto do a", 1000);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, ids[1], 5));
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  criarProduto(c_, ids[0], codigo, {}, "Produto sem barras", 1000);
  ASSERT_NO_FATAL_FAILURE(entrada(c_, ids[0], 3));
  ASSERT_NO_FATAL_FAILURE(puxar(c_));
  ASSERT_EQ(c_.db->rawQuery("SELECT fundido_em_id FROM produtos WHERE id = ?", {ids[1]})
                .value(0)
                .value("fundido_em_id")
                .toString()
                .toLower(),
            ids[0].toLower());
  {
    ProdutoModel p = *ProdutoRepository(a_.db, *a_.fila).getById(ids[1]);
    p.precoVendaCentavos = 1500;
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    ASSERT_EQ(ProdutoRepository(a_.db, *a_.fila).update(p), 1);
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(c_));
  criarProduto(b_, ids[2], codigo, "7891000100301", "Produto do b", 1000);
  ASSERT_NO_FATAL_FAILURE(entrada(b_, ids[2], 7));
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxar(a_));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  const double estoques[] = {3, 5, 7};
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("id", ids[i], ids[i], estoques[i]));
  for (TerminalNaCentral* t : terminais())
    EXPECT_EQ(vivas(*t, "produtos", "id", ids[1]).value(0).value("preco_venda_centavos").toLongLong(), 1500)
        << nomeDe(t, &a_, &b_);

  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(entrada(c_, ids[i], 1));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("id", ids[i], ids[i], estoques[i] + 1));
  TerminalNaCentral d;
  d.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "d", servidor_->baseUrl());
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(d, "d", breaker_));
  semearLojaArmazemProduto(*d.db, loja_, armazem_, pre_ + "-semente", "Loja " + pre_, "Semente " + pre_);
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, d.db));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vivas(d, "produtos", "id", ids[i]).size(), 1);
    EXPECT_DOUBLE_EQ(livro(d, ids[i]), estoques[i] + 1);
  }
  fecharTerminaisNaCentral({&d});
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, ALoginMadeOnTwoTerminalsEndsAsOneUserWhoseDeactivationReachesBoth) {
  struct Caso {
    const char* nome;
    bool bMaisAntigo;
    bool bPuxaAntes;
    bool idsDaCentral = false;  // in capitals, as the central's records are named ("USR-1")
  };
  const Caso casos[] = {{"a mais antigo", false, false},
                        {"b mais antigo, b recebe antes de enviar", true, true},
                        {"ids em maiúsculas, como a central os dá", false, false, true}};
  int n = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ++n;
    const QString login = QStringLiteral("caixa9-%1-%2").arg(pre_).arg(n);
    QString idA = caso.idsDaCentral ? QStringLiteral("USR-%1-A-").arg(n) + pre_.toUpper() : UuidUtil::v7();
    QString idB = caso.idsDaCentral ? QStringLiteral("USR-%1-B-").arg(n) + pre_.toUpper() : UuidUtil::v7();
    if (caso.bMaisAntigo) std::swap(idA, idB);
    for (auto [t, id, nome] : {std::tuple{&a_, idA, "Caixa do a"}, std::tuple{&b_, idB, "Caixa do b"}}) {
      UsuarioModel u(id, QString::fromLatin1(nome), login, QString(), "Operador", false);
      u.empresaId = QStringLiteral("empresa-principal");
      // each person's own password
      u.passwordHash = QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$") + QString::fromLatin1(nome).right(1);
      const auto ato = atoDosGemeos("USER_CREATE");
      ASSERT_EQ(UsuarioRepository(t->db, t->fila.get()).insert(u), 1);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    if (caso.bPuxaAntes) ASSERT_NO_FATAL_FAILURE(puxar(b_));
    ASSERT_NO_FATAL_FAILURE(ciclos());

    const QString mantido = caso.bMaisAntigo ? idB : idA;
    const QString retirado = caso.bMaisAntigo ? idA : idB;
    auto confere = [&](int ativo) {
      for (TerminalNaCentral* t : {&a_, &b_}) {
        SCOPED_TRACE(nomeDe(t, &a_, &b_));
        const DbRows r = t->db->rawQuery("SELECT * FROM usuarios WHERE login = ? AND deletado_em IS NULL", {login});
        ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
        EXPECT_EQ(r.first().value("id").toString(), mantido);
        EXPECT_EQ(r.first().value("nome").toString(), caso.bMaisAntigo ? "Caixa do b" : "Caixa do a");
        EXPECT_EQ(r.first().value("ativo").toInt(), ativo);
        // the other is kept, deleted, and what differed is listed
        EXPECT_EQ(
            t->db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE id = ? AND deletado_em IS NOT NULL", {retirado})
                .value_or(-1),
            1);
        EXPECT_EQ(camposListados(*t, "usuarios", mantido, "nome"), 1);
        // the clash names both people and whose password stands, once, never with a hash
        const DbRows conta = t->db->rawQuery(
            "SELECT valor_local, valor_servidor FROM sync_conflitos_campos WHERE tabela = 'usuarios' AND "
            "registro_id = ? AND campo = 'login'",
            {mantido});
        ASSERT_EQ(conta.size(), 1);
        const QString quemFica = caso.bMaisAntigo ? "Caixa do b" : "Caixa do a";
        const QString quemSai = caso.bMaisAntigo ? "Caixa do a" : "Caixa do b";
        EXPECT_EQ(conta.first().value("valor_servidor").toString().toStdString(),
                  (login + " de " + quemFica + ": vale a senha desta conta").toStdString());
        EXPECT_TRUE(conta.first().value("valor_local").toString().contains(quemSai));
        EXPECT_EQ(t->db
                      ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE valor_local LIKE "
                                      "'%argon2%' OR valor_servidor LIKE '%argon2%'")
                      .value_or(-1),
                  0);
        EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias").value_or(-1), 0);
      }
      int noServidor = 0;
      for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "usuarios")) {
        const QVariantMap m = v.toMap();
        if (!m.value("__apagada").toBool() && m.value("deletado_em").toString().isEmpty() &&
            m.value("login").toString() == login)
          ++noServidor;
      }
      EXPECT_EQ(noServidor, 1);
    };
    ASSERT_NO_FATAL_FAILURE(confere(1));
    // the cashier whose account was retired, still logged in on his terminal, is told why
    {
      TerminalNaCentral& seu = caso.bMaisAntigo ? a_ : b_;
      AuditContext::setUsuario(std::nullopt, std::nullopt, retirado, "Caixa retirado");
      const std::optional<QString> recusa = GuardaDeAcesso::recusa({.codigo = "SALE_CREATE"}, seu.db);
      AuditContext::clear();
      ASSERT_TRUE(recusa.has_value());
      EXPECT_TRUE(recusa->contains("unificada com outra do mesmo login (" + login + ")")) << recusa->toStdString();
    }

    // the cashier's deactivation at b arrives at a
    {
      UsuarioModel u = *UsuarioRepository(b_.db, b_.fila.get()).getById(mantido);
      u.ativo = false;
      const auto ato = EscopoDeOperacao::concedido({QStringLiteral("USER_EDIT")}, QStringLiteral("alterar usuários"));
      ASSERT_EQ(UsuarioRepository(b_.db, b_.fila.get()).update(u), 1);
    }
    ASSERT_NO_FATAL_FAILURE(ciclos());
    ASSERT_NO_FATAL_FAILURE(confere(0));
  }
}

// The cashier of a sale in hand at a, whose account the pull retires at that moment because b
// made the same login first: the sale and the pull released together on two connections of a's
// database, the sale completes under his name, the clash is listed once, and his next act is
// refused with why he must enter again.
TEST_P(SyncGemeosEntreTerminaisEngineTest, ASaleInHandCompletesWhileThePullRetiresItsCashiersAccount) {
  const QString login = "caixa9-venda-" + pre_;
  // b's account is the older: a's is the one retired
  const QString idB = UuidUtil::v7();
  const QString idA = UuidUtil::v7();
  for (auto [t, id, nome] : {std::tuple{&b_, idB, "Joana"}, std::tuple{&a_, idA, "Pedro"}}) {
    UsuarioModel u(id, QString::fromLatin1(nome), login, QString(), "Operador", false);
    u.empresaId = SyncCampos::empresaDoArquivo(*t->db);
    u.passwordHash = QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$") + QString::fromLatin1(nome);
    const auto ato = atoDosGemeos("USER_CREATE");
    ASSERT_EQ(UsuarioRepository(t->db, t->fila.get()).insert(u), 1);
    // the cashier's profile, as the users' screen gives it
    const auto preparo = preparoDoTeste();
    t->db->execute("INSERT INTO user_roles (user_id, role_id) VALUES (?, 'role-operador-caixa')", {id});
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  QString caixa;
  {
    const auto ato = atoDosGemeos("CASH_OPEN");
    caixa = CaixaRepository(a_.db, *a_.fila).abrirCaixa(0, std::nullopt, loja_, std::nullopt, idA).id;
  }
  // Pedro at a's counter: judged when the sale was begun, his account live then
  AuditContext::setUsuario(std::nullopt, std::nullopt, idA, "Pedro");
  {
    const std::optional<QString> antes = GuardaDeAcesso::recusa({.codigo = "PDV_FINALIZE_SALE"}, a_.db);
    ASSERT_FALSE(antes.has_value()) << antes->toStdString();
  }
  VendaItemModel i;
  i.produtoId = pre_ + "-semente";
  i.codigoProduto = i.produtoId.right(12);
  i.descricaoProduto = QStringLiteral("Semente");
  i.quantidade = 1;
  i.precoUnitarioCentavos = i.totalCentavos = 1000;
  VendaModel v;
  v.itens = {i};
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 1000;
  v.caixaId = caixa;
  v.filialId = loja_;
  v.armazemId = armazem_;
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = din.valorRecebidoCentavos = 1000;
  v.pagamentos = {din};

  std::optional<VendaModel> feita;
  QString erroVenda;
  bool puxou = false;
  {
    const AtoDosTerminais atos({QStringLiteral("PDV_FINALIZE_SALE")});
    const std::shared_ptr<Database> outra = outroTerminal(GetParam().tipo, dir_.filePath("a.db"));
    relogio_.advanceSecs(600);
    emDoisTerminais(outra, a_.db, [&](const std::shared_ptr<Database>& d, int terminal) {
      if (terminal == 1) {
        puxou = a_.sync->executarPull();
        return;
      }
      try {
        VendaRepository::Dependencias dep;
        dep.database = d;
        dep.outbox = a_.fila.get();
        feita = VendaRepository(dep).finalizarVenda(v, true);
      } catch (const std::exception& e) {
        erroVenda = QString::fromUtf8(e.what());
      }
    });
    if (GetParam().tipo != DatabaseType::sqlite) outra->close();
  }
  EXPECT_TRUE(puxou) << a_.sync->logs().join('\n').toStdString();
  ASSERT_TRUE(feita.has_value()) << erroVenda.toStdString();
  ASSERT_NO_FATAL_FAILURE(puxar(a_));
  const DbRows venda =
      a_.db->rawQuery("SELECT status, usuario_id, total_centavos FROM vendas WHERE id = ?", {feita->id});
  ASSERT_EQ(venda.size(), 1);
  EXPECT_EQ(venda.first().value("usuario_id").toString(), idA);
  EXPECT_EQ(venda.first().value("total_centavos").toLongLong(), 1000);
  // Pedro's account is retired for Joana's, and the clash is listed once
  EXPECT_EQ(a_.db->firstIntValue("SELECT COUNT(*) FROM usuarios WHERE id = ? AND deletado_em IS NOT NULL", {idA})
                .value_or(-1),
            1);
  EXPECT_EQ(a_.db
                ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = 'usuarios' AND registro_id "
                                "= ? AND campo = 'login'",
                                {idB})
                .value_or(-1),
            1);
  // his next act tells him why he must enter again
  const std::optional<QString> recusa = GuardaDeAcesso::recusa({.codigo = "PDV_FINALIZE_SALE"}, a_.db);
  AuditContext::clear();
  ASSERT_TRUE(recusa.has_value());
  EXPECT_TRUE(recusa->contains("unificada com outra do mesmo login (" + login + ")")) << recusa->toStdString();
  // and the sale reaches the server
  ASSERT_NO_FATAL_FAILURE(ciclos());
  bool noServidor = false;
  for (const QVariant& r : servidor_->linhas(a_.sync->tenantId(), "vendas"))
    noServidor = noServidor || r.toMap().value("id").toString() == feita->id;
  EXPECT_TRUE(noServidor);
}

// A record a deletes while b, before they exchange, gives it a dependent (goods into the
// warehouse, an entry of the product, an order of the supplier, a receivable of the customer, a
// cash-book entry in the account): b's row is applied at a, the record comes back live on a, b
// and the server, the dependent is everywhere, and a (which saw the dependent arrive) lists it
// once for a person.
TEST_P(SyncGemeosEntreTerminaisEngineTest, ARecordDeletedWhileAnotherTerminalGaveItADependentComesBackLiveEverywhere) {
  const QString semente = pre_ + "-semente";
  // a third terminal only follows: it may meet the dependent between the deletion and the revival
  ASSERT_NO_FATAL_FAILURE(juntarC());
  ASSERT_NO_FATAL_FAILURE(entrada(a_, semente, 10));
  struct Caso {
    const char* nome;
    const char* tabela;                                 // the record's
    const char* dependentes;                            // the dependent's table
    const char* coluna;                                 // its reference to the record
    bool aPuxaAntesDeEnviar;                            // a receives b's row with its deletion still queued
    int dependentesNoFim;                               // rows of the dependent's table naming it, on each terminal
    std::function<void(const QString& id)> criar;       // on a
    std::function<void(const QString& id)> excluir;     // on a
    std::function<void(const QString& id)> dependente;  // on b
  };
  auto ato = [](const char* codigo) { return atoDosGemeos(codigo); };
  const auto armazem = [&](const QString& id) {
    ArmazemModel w;
    w.id = id;
    w.empresaId = "empresa-principal";
    w.filialId = loja_;
    w.codigo = "ARM" + id.right(4);
    w.nome = "Deposito Fundos " + id.right(4);
    w.tipo = TipoArmazem::DEPOSITO;
    const auto a = ato("WAREHOUSE_CREATE");
    ArmazemRepository(a_.db, *a_.fila).criar(w);
  };
  const auto inativarArmazem = [&](const QString& id) {
    const auto a = ato("WAREHOUSE_DISABLE");
    ArmazemRepository(a_.db, *a_.fila).inativar(id);
  };
  // two transfers: two rows into the warehouse, one revival
  const auto transferirPara = [&](const QString& id) {
    for (const double q : {1.0, 2.0}) {
      TransferenciaArmazemItemModel item;
      item.produtoId = semente;
      item.quantidade = q;
      const auto a = ato("STOCK_TRANSFER");
      ArmazemRepository(b_.db, *b_.fila)
          .executarTransferencia(id, armazem_, "empresa-principal", loja_, loja_, {item}, "Reposição");
    }
  };
  const Caso casos[] = {
      {"armazém", "armazens", "movimentacoes_estoque", "armazem_id", false, 2, armazem, inativarArmazem,
       transferirPara},
      {"armazém, a recebe antes de enviar a exclusão", "armazens", "movimentacoes_estoque", "armazem_id", true, 2,
       armazem, inativarArmazem, transferirPara},
      {"produto", "produtos", "movimentacoes_estoque", "produto_id", false, 2,
       [&](const QString& id) {
         criarProduto(a_, id, pre_ + "-R" + id.right(4), "", "Produto Revivido", 1000);
         entrada(a_, id, 10);
       },
       [&](const QString& id) {
         const auto a = ato("PRODUCT_MANAGE");
         ProdutoRepository(a_.db, *a_.fila).softDelete(id, "Ana");
       },
       [&](const QString& id) { entrada(b_, id, 2); }},
      {"fornecedor", "fornecedores", "pedidos_compra", "fornecedor_id", false, 1,
       [&](const QString& id) {
         const auto a = ato("SUPPLIER_MANAGE");
         FornecedorRepository(a_.db, *a_.fila).insert(FornecedorModel("Atacado Revivido " + id.right(4), id, id));
       },
       [&](const QString& id) {
         const auto a = ato("SUPPLIER_MANAGE");
         FornecedorRepository(a_.db, *a_.fila).deleteSoft(id);
       },
       [&](const QString& id) {
         PedidoCompraModel p;
         p.fornecedorId = id;
         p.fornecedorNome = "Atacado Revivido";
         p.status = StatusPedidoCompra::kEnviado;
         PedidoCompraItemModel i;
         i.produtoId = semente;
         i.codigoProduto = semente.right(12);
         i.descricaoProduto = "Semente";
         i.quantidadePedida = 4;
         i.precoCustoUnitarioCentavos = 100;
         i.totalItemCentavos = 400;
         const auto a = ato("PURCHASE_ORDER_CREATE");
         PedidoCompraRepository(b_.db, *b_.fila).salvarPedido(p, {i});
       }},
      {"cliente", "clientes", "contas_receber", "cliente_id", false, 1,
       [&](const QString& id) { criarCliente(a_, id, "Cliente Revivido " + id.right(4), "", "(48) 3333-0009"); },
       [&](const QString& id) {
         const auto a = ato("CUSTOMER_MANAGE");
         ClienteRepository(a_.db, *a_.fila).deleteSoft(id);
       },
       [&](const QString& id) {
         ContaReceberModel t;
         t.id = UuidUtil::v7();
         t.descricao = "Fiado";
         t.clienteId = id;
         t.clienteNome = "Cliente Revivido";
         t.valorCentavos = 2500;
         t.dataEmissao = QDateTime::currentDateTimeUtc();
         t.dataVencimento = QDateTime::currentDateTimeUtc().addDays(10);
         const auto a = ato("FINANCIAL_CREATE");
         ContaReceberRepository(b_.db, *b_.fila).insert(t);
       }},
      {"conta", "locais_conta", "livro_caixa", "local_conta_id", false, 1,
       [&](const QString& id) {
         LocalContaModel c;
         c.id = id;
         c.nome = "Banco Revivido " + id.right(4);
         c.tipo = "CONTA_CORRENTE";
         c.criadoEm = QDateTime::currentDateTimeUtc();
         const auto a = ato("FINANCIAL_CREATE");
         LocalContaRepository(a_.db, *a_.fila).insert(c);
       },
       [&](const QString& id) {
         const auto a = ato("FINANCIAL_CREATE");
         LocalContaRepository(a_.db, *a_.fila).remove(id);
       },
       [&](const QString& id) {
         LivroCaixaModel l;
         l.dataMovimento = QDateTime::currentDateTime();
         l.tipo = "ENTRADA";
         l.descricao = "Aporte";
         l.valorCentavos = 7000;
         l.localContaId = id;
         const auto a = ato("FINANCIAL_CREATE");
         LivroCaixaRepository(b_.db, *b_.fila).insert(l);
       }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString id = UuidUtil::v7();
    ASSERT_NO_THROW(caso.criar(id));
    ASSERT_NO_FATAL_FAILURE(ciclos());
    ASSERT_EQ(vivas(b_, caso.tabela, "id", id).size(), 1);
    ASSERT_NO_THROW(caso.excluir(id));
    ASSERT_EQ(vivas(a_, caso.tabela, "id", id).size(), 0);
    ASSERT_NO_THROW(caso.dependente(id));
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    if (caso.aPuxaAntesDeEnviar) ASSERT_NO_FATAL_FAILURE(puxar(a_));
    ASSERT_NO_FATAL_FAILURE(ciclos());

    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows r = vivas(*t, caso.tabela, "id", id);
      ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(r.first().value("ativo").toInt(), 1);
      EXPECT_EQ(t->db
                    ->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                        .arg(QLatin1String(caso.dependentes), QLatin1String(caso.coluna)),
                                    {id})
                    .value_or(-1),
                caso.dependentesNoFim)
          << caso.dependentes;
      if (t == &c_) continue;
      // listed once, where the dependent arrived
      EXPECT_EQ(camposListados(*t, caso.tabela, id, "reativacao"), t == &a_ ? 1 : 0);
      // and no field of it taken for one both terminals changed
      EXPECT_EQ(t->db
                    ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = ? AND registro_id = ?",
                                    {QString::fromLatin1(caso.tabela), id})
                    .value_or(-1),
                t == &a_ ? 1 : 0);
    }
    EXPECT_EQ(vivasNoServidor(caso.tabela, "id", id).size(), 1);
    if (QString::fromLatin1(caso.tabela) == "armazens")
      for (TerminalNaCentral* t : terminais()) {
        SCOPED_TRACE(nomeDe(t, &a_, &b_));
        EXPECT_DOUBLE_EQ(saldo(*t, id, semente), 3);
        double noLivro = 0;
        for (const DbRow& m : t->db->rawQuery(
                 "SELECT quantidade FROM movimentacoes_estoque WHERE armazem_id = ? AND produto_id = ?", {id, semente}))
          noLivro += m.value("quantidade").toDouble();
        EXPECT_DOUBLE_EQ(noLivro, 3);
      }
    if (QString::fromLatin1(caso.tabela) == "locais_conta")
      for (TerminalNaCentral* t : terminais()) {
        SCOPED_TRACE(nomeDe(t, &a_, &b_));
        EXPECT_EQ(vivas(*t, "locais_conta", "id", id).value(0).value("saldo_atual_centavos").toLongLong(), 7000);
      }
    if (QString::fromLatin1(caso.tabela) == "produtos")
      for (TerminalNaCentral* t : terminais()) {
        SCOPED_TRACE(nomeDe(t, &a_, &b_));
        EXPECT_DOUBLE_EQ(vivas(*t, "produtos", "id", id).value(0).value("estoque").toDouble(), 12);
        EXPECT_DOUBLE_EQ(saldo(*t, armazem_, id), 12);
        EXPECT_DOUBLE_EQ(livro(*t, id), 12);
      }
  }
}

// What gives a deleted record no new dependent revives nothing: a deletion naming it, a change of
// a row that named it before the deletion.
TEST_P(SyncGemeosEntreTerminaisEngineTest, ADeletionOrAnOldDependentArrivingRevivesNothing) {
  const QString produto = UuidUtil::v7();
  criarProduto(a_, produto, pre_ + "-N1", "", "Produto Excluído", 1000);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, produto, 4));
  const QString antigo = a_.db->rawQuery("SELECT id FROM movimentacoes_estoque WHERE produto_id = ?", {produto})
                             .value(0)
                             .value("id")
                             .toString();
  ASSERT_FALSE(antigo.isEmpty());
  {
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    ProdutoRepository(a_.db, *a_.fila).softDelete(produto, "Ana");
  }
  const auto mudanca = [&](const QString& id, const char* operacao, const QVariantMap& extra) {
    QVariantMap p{{"id", id},
                  {"produto_id", produto},
                  {"armazem_id", armazem_},
                  {"filial_id", loja_},
                  {"tipo", "ENTRADA"},
                  {"quantidade", 2.0},
                  {"motivo", "Compra"},
                  {"data_hora", "2026-12-02T08:00:00.000Z"},
                  {"version", 1}};
    p.insert(extra);
    return QVariantMap{{"entity", "movimentacoes_estoque"},
                       {"entity_id", id},
                       {"operation", QString::fromLatin1(operacao)},
                       {"event_id", UuidUtil::v4()},
                       {"payload", p}};
  };
  a_.sync->aplicarPagina(*a_.db,
                         {mudanca(UuidUtil::v7(), "DELETE", {{"deletado_em", "2026-12-02T09:00:00.000Z"}}),
                          mudanca(antigo, "UPDATE", {{"motivo", "Compra corrigida"}})},
                         1);
  EXPECT_EQ(vivas(a_, "produtos", "id", produto).size(), 0) << a_.sync->logs().join('\n').toStdString();
  EXPECT_EQ(camposListados(a_, "produtos", produto, "reativacao"), 0);
  EXPECT_EQ(a_.db
                ->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'produtos' AND entity_id = ? AND "
                                "operation = 'UPDATE' AND status = 'PENDING'",
                                {produto})
                .value_or(-1),
            0);
  // a new one does
  a_.sync->aplicarPagina(*a_.db, {mudanca(UuidUtil::v7(), "INSERT", {})}, 2);
  EXPECT_EQ(vivas(a_, "produtos", "id", produto).size(), 1) << a_.sync->logs().join('\n').toStdString();
  EXPECT_EQ(camposListados(a_, "produtos", produto, "reativacao"), 1);
}

// An edit of the record itself made at b before it learnt of a's deletion gives it no dependent:
// every terminal and the server end alike, whatever the order the two meet in.
TEST_P(SyncGemeosEntreTerminaisEngineTest, AnEditOfADeletedRecordMadeElsewhereEndsAlikeEverywhere) {
  for (const bool aPuxaAntes : {false, true}) {
    SCOPED_TRACE(aPuxaAntes ? "a recebe a edição antes de enviar a exclusão" : "a envia a exclusão antes");
    const QString id = UuidUtil::v7();
    criarCliente(a_, id, "Cliente Editado " + id.right(4), "", "(48) 3333-0010");
    ASSERT_NO_FATAL_FAILURE(ciclos());
    {
      const auto ato = atoDosGemeos("CUSTOMER_MANAGE");
      ClienteRepository(a_.db, *a_.fila).deleteSoft(id);
    }
    {
      ClienteRepository repo(b_.db, *b_.fila);
      std::optional<ClienteModel> c = repo.getClienteById(id);
      ASSERT_TRUE(c.has_value());
      c->telefone = "(48) 3333-0099";
      const auto ato = atoDosGemeos("CUSTOMER_MANAGE");
      ASSERT_EQ(repo.update(*c), 1);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    if (aPuxaAntes) ASSERT_NO_FATAL_FAILURE(puxar(a_));
    ASSERT_NO_FATAL_FAILURE(ciclos());
    const qsizetype noServidor = vivasNoServidor("clientes", "id", id).size();
    EXPECT_EQ(noServidor, 0) << "the deletion stands: an edit is no dependent";
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      EXPECT_EQ(vivas(*t, "clientes", "id", id).size(), noServidor) << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(camposListados(*t, "clientes", id, "reativacao"), 0);
    }
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, EveryEngineKeepsOneLiveUserPerLoginAndCompany) {
  // the key itself, below every writer: a second live user of one login in one company is
  // refused; one deleted, or in another company, is not
  auto usuario = [&](const QString& id, const char* empresa, const QVariant& deletadoEm) {
    guardaA_.semVigiar([&] {
      a_.db->insert("usuarios", {{"id", id},
                                 {"nome", "Caixa"},
                                 {"login", "caixa9-chave-" + pre_},
                                 {"senha", ""},
                                 {"cargo", "Operador"},
                                 {"permissoes_json", "[]"},
                                 {"empresa_id", QString::fromLatin1(empresa)},
                                 {"criado_em", "2027-01-02T10:00:00.000Z"},
                                 {"deletado_em", deletadoEm}});
    });
  };
  ASSERT_NO_THROW(usuario(UuidUtil::v7(), "empresa-principal", QVariant()));
  ASSERT_NO_THROW(usuario(UuidUtil::v7(), "empresa-principal", QStringLiteral("2027-01-02T11:00:00.000Z")));
  ASSERT_NO_THROW(usuario(UuidUtil::v7(), "outra-empresa", QVariant()));
  EXPECT_ANY_THROW(usuario(UuidUtil::v7(), "empresa-principal", QVariant()));
}

// Two records keyed alike by the world's grammar or not: they end as one exactly when both keys
// are valid and equal in normal form.
struct ParDeChaves {
  std::string nome;
  QString x, y;  // the key as each terminal types it
  bool um;
};

TEST_P(SyncGemeosEntreTerminaisEngineTest, ABarcodeJoinsTwinsByItsGrammarMadeOrTypedLaterWithATerminalOffline) {
  namespace G = GrafiasDeChaves;
  ASSERT_NO_FATAL_FAILURE(juntarC());
  std::mt19937 rng(232);
  auto um = [&](const QStringList& l) { return l.at(static_cast<qsizetype>(rng() % l.size())); };
  // each kind twice, keyed at creation and by a later edit, each time a key of its own
  QList<ParDeChaves> pares;
  for (int vez = 0; vez < 2; ++vez) {
    for (const int n : Gtin::comprimentos()) {
      const QString g = G::gtin(rng, n);
      const QStringList grafias = G::grafiasDeGtin(g);
      // two different spellings of it, one at each till
      const qsizetype k = static_cast<qsizetype>(rng() % grafias.size());
      const qsizetype outra = (k + 1 + static_cast<qsizetype>(rng() % (grafias.size() - 1))) % grafias.size();
      pares << ParDeChaves{"GTIN-" + std::to_string(n), grafias.at(k), grafias.at(outra), true};
    }
    const QStringList semGtin = G::semGtin();
    pares << ParDeChaves{"SEM GTIN", um(semGtin.mid(0, 6)), um(semGtin.mid(0, 6)), false};
    pares << ParDeChaves{"zeros", um(semGtin.mid(8)), um(semGtin.mid(8)), false};
    pares << ParDeChaves{"em branco", um(semGtin.mid(6, 2)), um(semGtin.mid(6, 2)), false};
    const QString trocado = um(G::digitoTrocado(G::gtin(rng, 13)));
    pares << ParDeChaves{"dígito verificador trocado", trocado, trocado, false};
    pares << ParDeChaves{"código da loja no campo", pre_ + QStringLiteral("-LOJA%1").arg(vez),
                         pre_ + QStringLiteral("-LOJA%1").arg(vez), false};
  }

  const QList<TerminalNaCentral*> todos = terminais();
  for (qsizetype i = 0; i < pares.size(); ++i) {
    const ParDeChaves& par = pares.at(i);
    const bool depois = i >= pares.size() / 2;  // x's record made without it and keyed by an edit
    TerminalNaCentral* x = todos.at(i % 3);
    TerminalNaCentral* y = todos.at((i + 1) % 3);
    TerminalNaCentral* fora = todos.at((i + (i / 2) % 2 + 1) % 3);
    SCOPED_TRACE(par.nome + (depois ? " digitado depois" : " na criação") + " x=" + nomeDe(x, &a_, &b_) +
                 " y=" + nomeDe(y, &a_, &b_) + " fora=" + nomeDe(fora, &a_, &b_) + " [" + par.x.toStdString() + "] [" +
                 par.y.toStdString() + "]");
    QString idX = UuidUtil::v7();
    QString idY = UuidUtil::v7();
    if ((i / 4) % 2 == 1) std::swap(idX, idY);
    const QString codigo = pre_ + QStringLiteral("-G%1").arg(i);
    criarProduto(*x, idX, codigo + "x", depois ? QString() : par.x, "Produto do x", 1000);
    ASSERT_NO_FATAL_FAILURE(entrada(*x, idX, 5));
    if (depois) {
      ASSERT_NO_FATAL_FAILURE(ciclos());
      ProdutoModel p = *ProdutoRepository(x->db, *x->fila).getById(idX);
      p.codigoBarras = par.x;
      const auto ato = atoDosGemeos("PRODUCT_MANAGE");
      ASSERT_EQ(ProdutoRepository(x->db, *x->fila).update(p), 1);
    }
    criarProduto(*y, idY, codigo + "y", par.y, "Produto do y", 1200);
    ASSERT_NO_FATAL_FAILURE(entrada(*y, idY, 7));
    // keyed at creation, each sells one before they exchange
    const QString vendaX = depois ? QString() : vender(*x, idX, 1000);
    const QString vendaY = depois ? QString() : vender(*y, idY, 1200);
    const double vendido = depois ? 0 : 1;
    for (int volta = 0; volta < 2; ++volta)
      for (TerminalNaCentral* t : todos) {
        if (t == fora) continue;
        ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        ASSERT_NO_FATAL_FAILURE(puxar(*t));
      }
    ASSERT_NO_FATAL_FAILURE(ciclos());

    int vivosNoServidor = 0;
    for (const QString& id : {idX, idY}) vivosNoServidor += vivasNoServidor("produtos", "id", id).size();
    EXPECT_EQ(vivosNoServidor, par.um ? 1 : 2);
    if (!par.um) {
      for (TerminalNaCentral* t : todos) {
        SCOPED_TRACE(nomeDe(t, &a_, &b_));
        for (const auto& [id, estoque, venda] :
             {std::tuple{idX, 5.0 - vendido, vendaX}, std::tuple{idY, 7.0 - vendido, vendaY}}) {
          const DbRows r = vivas(*t, "produtos", "id", id);
          ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
          EXPECT_TRUE(r.first().value("fundido_em_id").toString().isEmpty());
          EXPECT_DOUBLE_EQ(r.first().value("estoque").toDouble(), estoque);
          EXPECT_DOUBLE_EQ(livro(*t, id), estoque);
          // its sale line stays its own
          if (!depois) EXPECT_EQ(produtosDaVenda(*t, venda), id.toStdString());
        }
      }
      // no barcode is no key at the duplicate check either
      if (Gtin::semCodigo(par.x)) EXPECT_NO_THROW(criarProduto(*x, UuidUtil::v7(), codigo + "z", par.x, "Outro", 500));
      continue;
    }
    const QString mantido = std::min(idX, idY);
    ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("id", mantido, mantido, 12 - 2 * vendido));
    const QString normal = Gtin::ler(par.x)->normal();
    for (TerminalNaCentral* t : todos) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      EXPECT_EQ(vivas(*t, "produtos", "id", std::max(idX, idY)).size(), 0);
      // both sales' lines name the one kept
      if (!depois)
        for (const QString& venda : {vendaX, vendaY}) EXPECT_EQ(produtosDaVenda(*t, venda), mantido.toStdString());
      ProdutoRepository repo(t->db, *t->fila);
      // sold by every spelling of its GTIN
      for (const QString& grafia : QStringList{par.x, par.y} + Gtin::ler(par.x)->grafias()) {
        SCOPED_TRACE(grafia.toStdString());
        const auto achado = repo.buscarPorCodigoComEmbalagem(grafia);
        ASSERT_TRUE(achado);
        EXPECT_EQ(achado->produto.id, mantido);
        EXPECT_EQ(repo.buscarNasColunasDeCodigo(grafia).ids, QStringList{mantido});
      }
      // spelt alike by meaning: the barcode and the empty quantities are no difference
      EXPECT_EQ(t->db
                    ->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE tabela = 'produtos' AND "
                                    "registro_id = ? AND (campo = 'codigo_barras' OR campo LIKE 'quantidade%')",
                                    {mantido})
                    .value_or(-1),
                0);
      EXPECT_EQ(camposListados(*t, "produtos", mantido, "preco_venda_centavos"), 1);
      // the duplicate check knows it by the same key
      const auto ato = atoDosGemeos("PRODUCT_MANAGE");
      ProdutoModel outro(codigo + "z", "Outro", 100, 200, UuidUtil::v7(), QString());
      outro.codigoBarras = normal;
      EXPECT_THROW(repo.insert(outro, loja_), AppException);
    }
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, AMergeByTheCodeKeepsTheBarcodeOnlyTheRetiredTwinHad) {
  ASSERT_NO_FATAL_FAILURE(juntarC());
  const QString zero = UuidUtil::v7();
  const QString um = UuidUtil::v7();
  const QString barras = QStringLiteral("7890000000901");
  criarProduto(a_, zero, pre_ + "-K7", "", "Parte zero", 1000);
  criarProduto(b_, um, pre_ + "-K7", barras, "Parte um", 1000);
  ASSERT_NO_FATAL_FAILURE(entrada(a_, zero, 5));
  ASSERT_NO_FATAL_FAILURE(entrada(b_, um, 7));
  ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(a_, relogio_));
  ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(b_, relogio_));
  {
    // an edit a made before it knew of the merge names no barcode: it takes none from the one kept
    ProdutoModel p = *ProdutoRepository(a_.db, *a_.fila).getById(zero);
    p.precoVendaCentavos = 1100;
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    ASSERT_EQ(ProdutoRepository(a_.db, *a_.fila).update(p), 1);
  }
  ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(a_, relogio_));
  ASSERT_NO_FATAL_FAILURE(ciclos());
  ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("id", zero, zero, 12));
  for (TerminalNaCentral* t : terminais()) {
    SCOPED_TRACE(nomeDe(t, &a_, &b_));
    EXPECT_EQ(vivas(*t, "produtos", "id", zero).value(0).value("codigo_barras").toString(), barras)
        << t->sync->logs().join('\n').toStdString();
    for (const QString& grafia : {barras, QStringLiteral("0") + barras}) {
      const auto achado = ProdutoRepository(t->db, *t->fila).buscarPorCodigoComEmbalagem(grafia);
      ASSERT_TRUE(achado) << grafia.toStdString();
      EXPECT_EQ(achado->produto.id, zero);
    }
    // the one kept holds it now: nothing to list
    EXPECT_EQ(camposListados(*t, "produtos", zero, "codigo_barras"), 0);
  }
}

// A row an older release saved with "SEM GTIN" (or blanks) as its barcode holds no key: a merge
// gives it the retired twin's GTIN there as where it was saved empty.
TEST_P(SyncGemeosEntreTerminaisEngineTest, AMergeGivesTheTwinsBarcodeToOneStoredWithTextForNone) {
  namespace G = GrafiasDeChaves;
  ASSERT_NO_FATAL_FAILURE(juntarC());
  std::mt19937 rng(2327);
  const QStringList semGtin = G::semGtin();
  // every third spelling: a placeholder, one spaced out, none at all, zeros
  for (qsizetype i = 0; i < semGtin.size(); i += 3) {
    const QString& antigo = semGtin.at(i);
    SCOPED_TRACE("[" + antigo.toStdString() + "]");
    const QString zero = UuidUtil::v7();
    const QString um = UuidUtil::v7();
    const QString barras = G::gtin(rng, 13);
    const QString codigo = pre_ + QStringLiteral("-KS%1").arg(i);
    criarProduto(a_, zero, codigo, "", "Parte zero", 1000);
    if (!antigo.isNull())
      guardaA_.semVigiar([&] {
        const auto preparo = preparoDoTeste();
        a_.db->execute("UPDATE produtos SET codigo_barras = ? WHERE id = ?", {antigo, zero});
      });
    criarProduto(b_, um, codigo, barras, "Parte um", 1000);
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(a_, relogio_));
    ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(b_, relogio_));
    ASSERT_NO_FATAL_FAILURE(ciclos());
    for (TerminalNaCentral* t : terminais()) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      EXPECT_EQ(vivas(*t, "produtos", "id", um).size(), 0);
      EXPECT_EQ(vivas(*t, "produtos", "id", zero).value(0).value("codigo_barras").toString(), barras)
          << t->sync->logs().join('\n').toStdString();
      const auto achado = ProdutoRepository(t->db, *t->fila).buscarPorCodigoComEmbalagem(barras);
      ASSERT_TRUE(achado);
      EXPECT_EQ(achado->produto.id, zero);
    }
  }
}

TEST_P(SyncGemeosEntreTerminaisEngineTest, ADocumentJoinsCustomersByItsGrammarMadeOrCorrectedLater) {
  namespace G = GrafiasDeChaves;
  ASSERT_NO_FATAL_FAILURE(juntarC());
  std::mt19937 rng(2320);
  auto outra = [&](const QString& d) {
    const QStringList l = G::grafiasDeDocumento(d);
    return l.at(1 + static_cast<qsizetype>(rng() % (l.size() - 1)));
  };
  // each kind twice, keyed at creation and by a later correction, each time a key of its own
  QList<ParDeChaves> pares;
  for (int vez = 0; vez < 2; ++vez) {
    const QString cpf = G::cpf(rng);
    pares << ParDeChaves{"CPF", G::mascaraCpf(cpf), outra(cpf), true};
    const QString cnpj = G::cnpj(rng, false);
    pares << ParDeChaves{"CNPJ", cnpj, outra(cnpj), true};
    const QString alfa = G::cnpj(rng, true);
    pares << ParDeChaves{"CNPJ alfanumérico", G::mascaraCnpj(alfa).toLower(), outra(alfa), true};
    QString soletrado;
    const QString empresa = G::cnpjQueSoletraCpf(rng, &soletrado);
    pares << ParDeChaves{"CNPJ cujos dígitos são um CPF", G::mascaraCpf(soletrado), G::mascaraCnpj(empresa), false};
  }
  pares.insert(4, ParDeChaves{"CPF e CNPJ do caso", "242.731.672-55", "AB.C24.273/1672-55", false});

  const QList<TerminalNaCentral*> todos = terminais();
  for (qsizetype i = 0; i < pares.size(); ++i) {
    const ParDeChaves& par = pares.at(i);
    const bool depois = i > 4;  // x's record registered with another CPF, corrected later
    TerminalNaCentral* x = todos.at(i % 3);
    TerminalNaCentral* y = todos.at((i + 1) % 3);
    TerminalNaCentral* fora = todos.at((i + (i / 2) % 2 + 1) % 3);
    SCOPED_TRACE(par.nome + (depois ? " corrigido depois" : " na criação") + " x=" + nomeDe(x, &a_, &b_) +
                 " y=" + nomeDe(y, &a_, &b_) + " fora=" + nomeDe(fora, &a_, &b_));
    QString idX = UuidUtil::v7();
    QString idY = UuidUtil::v7();
    // either one the older, in turn
    if (i % 2 == 1) std::swap(idX, idY);
    criarCliente(*x, idX, "Cliente do x", depois ? G::mascaraCpf(G::cpf(rng)) : par.x, "(48) 3333-0001");
    if (depois) {
      ASSERT_NO_FATAL_FAILURE(ciclos());
      ClienteRepository repo(x->db, *x->fila);
      std::optional<ClienteModel> c = repo.getClienteById(idX);
      ASSERT_TRUE(c);
      c->cpfCnpj = par.x;
      const auto ato = atoDosGemeos("CUSTOMER_MANAGE");
      ASSERT_EQ(repo.update(*c), 1);
    }
    criarCliente(*y, idY, "Cliente do y", par.y, "(48) 3333-0002");
    QStringList titulos;
    for (const auto& [t, cliente, valor] : {std::tuple{x, idX, 8000}, std::tuple{y, idY, 5000}}) {
      ContaReceberModel conta;
      conta.id = UuidUtil::v7();
      conta.descricao = "Fiado";
      conta.clienteId = cliente;
      conta.clienteNome = "Cliente";
      conta.valorCentavos = valor;
      conta.dataEmissao = QDateTime::currentDateTimeUtc();
      conta.dataVencimento = QDateTime::currentDateTimeUtc().addDays(10);
      const auto ato = atoDosGemeos("FINANCIAL_CREATE");
      ContaReceberRepository(t->db, *t->fila).insert(conta);
      titulos << conta.id;
    }
    for (int volta = 0; volta < 2; ++volta)
      for (TerminalNaCentral* t : todos) {
        if (t == fora) continue;
        ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        ASSERT_NO_FATAL_FAILURE(puxar(*t));
      }
    ASSERT_NO_FATAL_FAILURE(ciclos());
    const QString mantido = std::min(idX, idY);
    for (TerminalNaCentral* t : todos) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows vivos =
          t->db->rawQuery("SELECT id FROM clientes WHERE deletado_em IS NULL AND id IN (?, ?)", {idX, idY});
      ASSERT_EQ(vivos.size(), par.um ? 1 : 2) << t->sync->logs().join('\n').toStdString();
      // each title on the one it is owed by, or on the one kept
      for (qsizetype k = 0; k < titulos.size(); ++k) {
        const DbRows r = t->db->rawQuery("SELECT cliente_id FROM contas_receber WHERE id = ?", {titulos.at(k)});
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().value("cliente_id").toString(), par.um ? mantido : (k == 0 ? idX : idY));
      }
      // the document spelt two ways is one value; the telephones differ and are listed
      if (par.um) {
        EXPECT_EQ(camposListados(*t, "clientes", mantido, "cpf_cnpj"), 0);
        EXPECT_EQ(camposListados(*t, "clientes", mantido, "telefone"), 1);
      }
    }
    int noServidor = 0;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), "clientes")) {
      const QVariantMap m = v.toMap();
      if (!m.value("__apagada").toBool() && m.value("deletado_em").toString().isEmpty() &&
          (m.value("id").toString() == idX || m.value("id").toString() == idY))
        ++noServidor;
    }
    EXPECT_EQ(noServidor, par.um ? 1 : 2);
  }
}

// A key corrected or typed in later meets the other terminal's record made with it meanwhile,
// whichever reaches the other first: the edit, the creation, or both in one round. Where a
// terminal already holds the key on a product, the duplicate check refuses the second one there.
TEST_P(SyncGemeosEntreTerminaisEngineTest, AKeyGivenLaterMeetsItsTwinInEveryOrderOfWritesAndCycles) {
  namespace G = GrafiasDeChaves;
  ASSERT_NO_FATAL_FAILURE(juntarC());
  enum class Ordem { juntas, criacaoChegaAntes, edicaoChegaAntes };
  struct Caso {
    bool cliente;
    Ordem ordem;
    bool criacaoMaisAntiga;  // y's record has the lower identity
  };
  QList<Caso> casos;
  for (const bool cliente : {true, false})
    for (const Ordem o : {Ordem::juntas, Ordem::criacaoChegaAntes, Ordem::edicaoChegaAntes})
      for (const bool antiga : {false, true}) casos << Caso{cliente, o, antiga};
  std::mt19937 rng(2324);
  const QList<TerminalNaCentral*> todos = terminais();
  for (qsizetype i = 0; i < casos.size(); ++i) {
    const Caso& caso = casos.at(i);
    TerminalNaCentral* x = todos.at(i % 3);
    TerminalNaCentral* y = todos.at((i + 1) % 3);
    TerminalNaCentral* fora = todos.at((i + 2) % 3);
    const char* ordens[] = {"juntas", "criação chega antes", "edição chega antes"};
    SCOPED_TRACE(std::string(caso.cliente ? "cliente " : "produto ") + ordens[static_cast<int>(caso.ordem)] +
                 (caso.criacaoMaisAntiga ? " criação mais antiga" : "") + " x=" + nomeDe(x, &a_, &b_) +
                 " y=" + nomeDe(y, &a_, &b_) + " fora=" + nomeDe(fora, &a_, &b_));
    QString idX = UuidUtil::v7();
    QString idY = UuidUtil::v7();
    if (caso.criacaoMaisAntiga) std::swap(idX, idY);
    const QString chave = caso.cliente ? G::mascaraCpf(G::cpf(rng)) : G::gtin(rng, 13);
    const QString codigo = pre_ + QStringLiteral("-T%1").arg(i);
    if (caso.cliente)
      criarCliente(*x, idX, "Carlos", G::mascaraCpf(G::cpf(rng)), "(48) 3333-0001");
    else {
      criarProduto(*x, idX, codigo + "x", "", "Cafe 500g", 1000);
      ASSERT_NO_FATAL_FAILURE(entrada(*x, idX, 6));
    }
    ASSERT_NO_FATAL_FAILURE(ciclos());
    QString titulo;
    // x gives its record the key; false when the duplicate check refused it
    auto editar = [&]() {
      if (caso.cliente) {
        ClienteRepository repo(x->db, *x->fila);
        std::optional<ClienteModel> c = repo.getClienteById(idX);
        c->cpfCnpj = chave;
        const auto ato = atoDosGemeos("CUSTOMER_MANAGE");
        return repo.update(*c) == 1;
      }
      ProdutoModel p = *ProdutoRepository(x->db, *x->fila).getById(idX);
      p.codigoBarras = chave;
      const auto ato = atoDosGemeos("PRODUCT_MANAGE");
      try {
        return ProdutoRepository(x->db, *x->fila).update(p) == 1;
      } catch (const AppException&) {
        return false;
      }
    };
    // y registers its own with the key: a customer owing R$ 30,00, a product with 4 in stock
    auto criar = [&]() {
      if (caso.cliente) {
        criarCliente(*y, idY, "Carlos", chave, "(48) 3333-0002");
        ContaReceberModel conta;
        conta.id = UuidUtil::v7();
        conta.descricao = "Fiado";
        conta.clienteId = idY;
        conta.clienteNome = "Carlos";
        conta.valorCentavos = 3000;
        conta.dataEmissao = QDateTime::currentDateTimeUtc();
        conta.dataVencimento = QDateTime::currentDateTimeUtc().addDays(10);
        const auto ato = atoDosGemeos("FINANCIAL_CREATE");
        ContaReceberRepository(y->db, *y->fila).insert(conta);
        titulo = conta.id;
        return true;
      }
      try {
        criarProduto(*y, idY, codigo + "y", chave, "Cafe 500g", 1200);
      } catch (const AppException&) {
        return false;
      }
      entrada(*y, idY, 4);
      return true;
    };
    bool editado = true;
    bool criado = true;
    switch (caso.ordem) {
      case Ordem::juntas:
        editado = editar();
        criado = criar();
        break;
      case Ordem::criacaoChegaAntes:
        criado = criar();
        ASSERT_NO_FATAL_FAILURE(empurrar(*y));
        ASSERT_NO_FATAL_FAILURE(puxar(*x));
        editado = editar();
        break;
      case Ordem::edicaoChegaAntes:
        editado = editar();
        ASSERT_NO_FATAL_FAILURE(empurrar(*x));
        ASSERT_NO_FATAL_FAILURE(puxar(*y));
        criado = criar();
        break;
    }
    // a customer's document is no unique key at one terminal; a product's barcode is
    const bool recusado = !caso.cliente && caso.ordem != Ordem::juntas;
    EXPECT_EQ(editado && criado, !recusado);
    for (int volta = 0; volta < 2; ++volta)
      for (TerminalNaCentral* t : todos) {
        if (t == fora) continue;
        ASSERT_NO_FATAL_FAILURE(empurrar(*t));
        ASSERT_NO_FATAL_FAILURE(puxar(*t));
      }
    ASSERT_NO_FATAL_FAILURE(ciclos());

    const QString mantido = std::min(idX, idY);
    if (caso.cliente) {
      for (TerminalNaCentral* t : todos) {
        SCOPED_TRACE(nomeDe(t, &a_, &b_));
        const DbRows vivos =
            t->db->rawQuery("SELECT id FROM clientes WHERE deletado_em IS NULL AND id IN (?, ?)", {idX, idY});
        ASSERT_EQ(vivos.size(), 1) << t->sync->logs().join('\n').toStdString();
        EXPECT_EQ(vivos.first().value("id").toString(), mantido);
        const DbRows r = t->db->rawQuery("SELECT cliente_id FROM contas_receber WHERE id = ?", {titulo});
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().value("cliente_id").toString(), mantido);
      }
      int noServidor = 0;
      for (const QString& id : {idX, idY}) noServidor += vivasNoServidor("clientes", "id", id).size();
      EXPECT_EQ(noServidor, 1);
      continue;
    }
    if (!recusado) {
      ASSERT_NO_FATAL_FAILURE(confereProdutoUnico("id", mantido, mantido, 10));
      continue;
    }
    // refused where it met the key: each record stands with its own stock, one key each
    for (TerminalNaCentral* t : todos) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      EXPECT_EQ(vivas(*t, "produtos", "codigo_barras", chave).size(), 1);
      for (const auto& [id, estoque] : {std::pair{idX, 6.0}, std::pair{idY, 4.0}}) {
        if (id == idY && !criado) continue;
        const DbRows r = vivas(*t, "produtos", "id", id);
        ASSERT_EQ(r.size(), 1) << t->sync->logs().join('\n').toStdString();
        EXPECT_DOUBLE_EQ(r.first().value("estoque").toDouble(), estoque);
        EXPECT_DOUBLE_EQ(livro(*t, id), estoque);
      }
    }
  }
}

// Text standing for no barcode, saved by a terminal or arriving from it, is no value: it never
// wipes the GTIN another terminal typed meanwhile, and the product still sells by it everywhere.
TEST_P(SyncGemeosEntreTerminaisEngineTest, TextForNoBarcodeNeverWipesTheGtinTypedElsewhere) {
  namespace G = GrafiasDeChaves;
  ASSERT_NO_FATAL_FAILURE(juntarC());
  std::mt19937 rng(2325);
  QList<std::optional<QString>> vazios{std::nullopt};
  for (const QString& v : G::semGtin()) vazios << v;
  const QList<TerminalNaCentral*> todos = terminais();
  for (qsizetype i = 0; i < vazios.size(); ++i) {
    const std::optional<QString>& vazio = vazios.at(i);
    TerminalNaCentral* x = todos.at(i % 3);
    TerminalNaCentral* y = todos.at((i + 1) % 3);
    const bool xEnviaAntes = i % 2 == 0;
    SCOPED_TRACE("[" + (vazio ? vazio->toStdString() : std::string("nulo")) + "] x=" + nomeDe(x, &a_, &b_) +
                 " y=" + nomeDe(y, &a_, &b_) + (xEnviaAntes ? " x envia antes" : " y envia antes"));
    const QString id = UuidUtil::v7();
    const QString gtin = G::gtin(rng, 13);
    criarProduto(*x, id, pre_ + QStringLiteral("-V%1").arg(i), "", "Cafe 500g", 1000);
    ASSERT_NO_FATAL_FAILURE(ciclos());
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    {
      ProdutoModel p = *ProdutoRepository(y->db, *y->fila).getById(id);
      p.codigoBarras = gtin;
      ASSERT_EQ(ProdutoRepository(y->db, *y->fila).update(p), 1);
    }
    {
      // x, before it hears of it, saves its price with the empty text in the barcode
      ProdutoModel p = *ProdutoRepository(x->db, *x->fila).getById(id);
      p.codigoBarras = vazio;
      p.precoCustoCentavos = 640;
      ASSERT_EQ(ProdutoRepository(x->db, *x->fila).update(p), 1);
      EXPECT_TRUE(x->db->rawQuery("SELECT codigo_barras FROM produtos WHERE id = ?", {id})
                      .value(0)
                      .value("codigo_barras")
                      .isNull());
    }
    for (TerminalNaCentral* t : xEnviaAntes ? QList<TerminalNaCentral*>{x, y} : QList<TerminalNaCentral*>{y, x})
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(*t, relogio_));
    ASSERT_NO_FATAL_FAILURE(ciclos());
    for (TerminalNaCentral* t : todos) {
      SCOPED_TRACE(nomeDe(t, &a_, &b_));
      const DbRows r = vivas(*t, "produtos", "id", id);
      ASSERT_EQ(r.size(), 1);
      EXPECT_EQ(r.first().value("codigo_barras").toString(), gtin) << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(r.first().value("preco_custo_centavos").toLongLong(), 640);
      const auto achado = ProdutoRepository(t->db, *t->fila).buscarPorCodigoComEmbalagem(gtin);
      ASSERT_TRUE(achado);
      EXPECT_EQ(achado->produto.id, id);
    }
    const QList<QVariantMap> s = vivasNoServidor("produtos", "id", id);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s.first().value("codigo_barras").toString(), gtin);
  }
}

// Every kind of clash the synchronisation lists, made on two tills: a field both changed, a
// product made twice, a login made twice, a code two products share, a deleted product another
// till gave stock. On each till every listed row names its kind, what it says stands is what the
// till holds, and a value it calls this terminal's was typed at this till.
TEST_P(SyncGemeosEntreTerminaisEngineTest, EveryClashKindReadsTrueOnBothTills) {
  // a server run's database keeps the clashes earlier tests listed: this one reads its own
  for (TerminalNaCentral* t : {&a_, &b_}) {
    const auto preparo = preparoDoTeste();
    t->db->execute("DELETE FROM sync_conflitos_campos");
  }
  QHash<QString, TerminalNaCentral*> digitadoEm;  // a value typed and the till that typed it
  // barcodes of this run alone: a server run's database holds the earlier tests' products
  const auto barras = [this](int n) {
    const QString doze =
        QStringLiteral("789%1%2").arg(qHash(pre_) % 100000, 5, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0'));
    return doze + QString::number(Gtin::digitoVerificador(doze));
  };
  // a field both change
  const QString cliente = UuidUtil::v7();
  criarCliente(a_, cliente, "Carla Dias", "", "1122220000");
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (auto [t, nome] : {std::pair{&a_, "Carla (a)"}, std::pair{&b_, "Carla (b)"}}) {
    const auto ato = atoDosGemeos("CUSTOMER_MANAGE");
    ClienteModel c = *ClienteRepository(t->db, *t->fila).getClienteById(cliente);
    c.nome = QString::fromLatin1(nome);
    ClienteRepository(t->db, *t->fila).update(c);
    digitadoEm.insert(c.nome, t);
  }
  // a product made twice, by its barcode
  criarProduto(a_, UuidUtil::v7(), pre_ + "-G1", barras(1), "Arroz do a", 1000);
  criarProduto(b_, UuidUtil::v7(), pre_ + "-G2", barras(1), "Arroz do b", 1200);
  digitadoEm.insert("Arroz do a", &a_);
  digitadoEm.insert("Arroz do b", &b_);
  // one code, two barcodes
  criarProduto(a_, UuidUtil::v7(), pre_ + "-C1", barras(2), "Cola do a", 800);
  criarProduto(b_, UuidUtil::v7(), pre_ + "-C1", barras(3), "Cola do b", 900);
  // a login made twice
  const QString login = "caixa9-" + pre_;
  for (auto [t, nome] : {std::pair{&a_, "Joana"}, std::pair{&b_, "Pedro"}}) {
    UsuarioModel u(UuidUtil::v7(), QString::fromLatin1(nome), login, QString(), "Operador", false);
    u.empresaId = SyncCampos::empresaDoArquivo(*t->db);
    u.passwordHash = QStringLiteral("$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$") + QString::fromLatin1(nome);
    const auto ato = atoDosGemeos("USER_CREATE");
    ASSERT_EQ(UsuarioRepository(t->db, t->fila.get()).insert(u), 1);
  }
  // a product a deletes while b, not knowing, enters stock of it
  const QString revivido = UuidUtil::v7();
  criarProduto(a_, revivido, pre_ + "-R1", "", "Produto Revivido", 1000);
  ASSERT_NO_FATAL_FAILURE(empurrar(a_));
  ASSERT_NO_FATAL_FAILURE(puxar(b_));
  {
    const auto ato = atoDosGemeos("PRODUCT_MANAGE");
    ProdutoRepository(a_.db, *a_.fila).softDelete(revivido, "Ana");
  }
  ASSERT_NO_FATAL_FAILURE(entrada(b_, revivido, 2));
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(ciclos());

  std::set<TipoConflito> vistos;
  for (TerminalNaCentral* t : terminais()) {
    SCOPED_TRACE(nomeDe(t, &a_, &b_));
    QList<QVariantMap> linhas;
    for (const DbRow& l : t->db->rawQuery("SELECT * FROM sync_conflitos_campos")) linhas << l;
    ASSERT_FALSE(linhas.isEmpty());
    SyncConflitos::nomearRegistros(*t->db, linhas);
    for (const QVariantMap& l : linhas) {
      const QString texto = SyncConflitos::valores(l);
      SCOPED_TRACE(texto.toStdString());
      ASSERT_FALSE(l.value("tipo").toString().isEmpty());
      const TipoConflito tipo = SyncConflitos::tipoDe(l);
      vistos.insert(tipo);
      const QString tabela = l.value("tabela").toString();
      const QString campo = l.value("campo").toString();
      const DbRows registro =
          t->db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tabela), {l.value("registro_id")});
      ASSERT_EQ(registro.size(), 1);
      // headed by the record as people know it, its table as a word, never by the id
      const QString nome = tabela == QLatin1String("produtos") ? registro.first().value("descricao").toString()
                                                               : registro.first().value("nome").toString();
      const QString titulo = SyncConflitos::titulo(l);
      EXPECT_TRUE(titulo.contains("\"" + nome)) << titulo.toStdString();
      EXPECT_FALSE(titulo.contains(QLatin1String("ID:"))) << titulo.toStdString();
      EXPECT_FALSE(titulo.startsWith(tabela)) << titulo.toStdString();
      if (tabela == QLatin1String("usuarios")) EXPECT_TRUE(titulo.contains("(" + login + ")")) << titulo.toStdString();
      if (tipo == TipoConflito::campo || tipo == TipoConflito::gemeo) {
        // what it says stands is what the till holds
        EXPECT_TRUE(texto.startsWith("Mantido: \"" + registro.first().value(campo).toString() + "\""));
      }
      const QString outro = l.value("valor_local").toString();
      if (texto.contains(QLatin1String("deste terminal")) || texto.contains(QLatin1String("neste terminal"))) {
        // a value called this till's was typed here; a deletion called this till's was made here
        if (tipo == TipoConflito::reativacao)
          EXPECT_EQ(t, &a_);
        else
          EXPECT_EQ(digitadoEm.value(outro), t) << outro.toStdString();
      }
      if (tipo == TipoConflito::conta) {
        EXPECT_TRUE(texto.contains(login + " de ")) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QLatin1String("argon2")));
      }
    }
  }
  for (const TipoConflito tipo : SyncConflitos::tipos())
    EXPECT_TRUE(vistos.count(tipo)) << SyncConflitos::nome(tipo).toStdString();
}

// Every synchronised table heads a clash by the word its entity is known by, never by the table's
// name, and a record it does not hold (or cannot name) by its id.
TEST_P(SyncGemeosEntreTerminaisEngineTest, EverySynchronisedTableHeadsItsClashByItsWord) {
  int vistas = 0;
  for (const SyncEntityDefinition& e : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (e.localTable.isEmpty() || !a_.db->hasTable(e.localTable)) continue;
    SCOPED_TRACE(e.localTable.toStdString());
    QList<QVariantMap> linhas{{{"tabela", e.localTable}, {"registro_id", "sem-registro"}, {"campo", "x"}}};
    SyncConflitos::nomearRegistros(*a_.db, linhas);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_FALSE(e.label.trimmed().isEmpty());
    EXPECT_EQ(SyncConflitos::titulo(linhas.first()).toStdString(),
              (e.label + " • (ID: sem-registro) • campo x").toStdString());
    ++vistas;
  }
  EXPECT_GT(vistas, 20);
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncGemeosEntreTerminaisEngineTest,
                         ::testing::Values(MotorGemeos{"sqlite", DatabaseType::sqlite, DatabaseType::sqlite},
                                           MotorGemeos{"postgresql", DatabaseType::postgresql, DatabaseType::mysql},
                                           MotorGemeos{"mariadb", DatabaseType::mysql, DatabaseType::postgresql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
