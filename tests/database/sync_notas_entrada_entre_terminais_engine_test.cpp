// One supplier note per key in the shop: an NF-e imported on two terminals before they exchanged
// it ends as one note on each (the copy entered, else the older), its items once, and enters stock
// and payables once: the other terminal's entry of its own copy is refused, however the imports,
// the entry and the exchange were ordered. The first terminal is on the engine under test, the
// other a local file, both synchronising through the central server's stand-in.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/nfe_entrada_xml.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "repositories/pre_entrada_repository.h"
#include "scratch_databases.h"
#include "services/compras/pre_entrada_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"
#include "support/usuario_do_teste.h"
#include "terminais_na_central.h"

namespace {

struct MotorNotas {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorNotas& m, std::ostream* os) { *os << m.nome; }

class SyncNotasEntradaEntreTerminaisEngineTest : public ::testing::TestWithParam<MotorNotas> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-das-notas");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    pre_ = UuidUtil::v4().left(8);
    loja_ = pre_ + "-loja";
    armazem_ = pre_ + "-arm";
    produto_ = pre_ + "-prod";
    QString base;
    for (QChar c : pre_.toUpper())
      if (c.isDigit()) base += c;
    base = (base + QStringLiteral("000000000000")).left(12);
    cnpj_ = base + DocumentNormalizer::cnpjCheckDigits(base);
    AuditContext::setUsuario(std::nullopt, loja_, QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"));
    for (TerminalNaCentral* t : {&a_, &b_}) {
      semearLojaArmazemProduto(*t->db, loja_, armazem_, produto_, "Loja " + pre_, "Produto " + pre_);
      {
        // the notes are addressed to this store
        const auto preparo = preparoDoTeste();
        t->db->execute("UPDATE filiais SET cnpj = '98765432000198' WHERE id = ?", {loja_});
      }
      gravarUsuarioDoTeste(UsuarioModel(QStringLiteral("u-compras"), QStringLiteral("Comprador Caio"),
                                        pre_ + QStringLiteral("caio"), {}, QStringLiteral("Compras"), false),
                           {QStringLiteral("ENTRY_CONFIRM"), QStringLiteral("ENTRY_CREATE")}, t->db);
    }
    guardaA_.armar(a_.db);
    guardaB_.armar(b_.db);
  }
  void TearDown() override {
    guardaA_.verificar();
    guardaB_.verificar();
    AuditContext::clear();
    fecharTerminaisNaCentral({&a_, &b_, &c_, &d_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void ciclos() {
    for (int volta = 0; volta < 3; ++volta)
      for (TerminalNaCentral* t : {&a_, &b_}) {
        ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(*t, relogio_));
        ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(*t, *servidor_, relogio_));
      }
  }

  // note `numero` of the test's supplier, 2 x 5,00 of the product, imported and linked on `t`
  QString importar(TerminalNaCentral& t, int numero) {
    PreEntradaService servico(t.db, *t.fila);
    NfeEntradaXml::Nota n;
    n.cnpjEmitente = cnpj_;
    n.numero = QString::number(numero);
    n.total = QStringLiteral("10.00");
    NfeEntradaXml::Item i;
    i.codigo = pre_ + QStringLiteral("cod");
    i.quantidade = QStringLiteral("2");
    i.valorUnitario = QStringLiteral("5.00");
    i.valorTotal = QStringLiteral("10.00");
    n.itens = {i};
    const PreEntradaModel pre =
        servico.importarXmlManual(QStringLiteral("empresa-principal"), QStringLiteral("u-compras"),
                                  QStringLiteral("Comprador Caio"), NfeEntradaXml::xml(n));
    ProdutoModel p;
    p.id = produto_;
    p.codigoInterno = produto_.right(12);
    p.descricao = QStringLiteral("Produto ") + pre_;
    servico.vincularProdutoExistente(pre.itens.first(), pre, p, 1);
    return pre.id;
  }
  // the entry of the pre-entry `id` on `t`: empty when it entered, else the refusal
  QString entrar(TerminalNaCentral& t, const QString& id) {
    OpcoesEntradaDefinitiva o;
    o.armazemId = armazem_;
    o.confirmadaSemSefaz = true;  // an unsigned test note, entered as the user confirms it
    try {
      return PreEntradaService(t.db, *t.fila).finalizarEntradaDireta(id, o) ? QString() : QStringLiteral("falso");
    } catch (const AppException& e) {
      return e.mensagem();
    }
  }
  static qint64 contar(TerminalNaCentral& t, const QString& sql, const QVariantList& args = {}) {
    return t.db->firstIntValue(sql, args).value_or(-1);
  }
  static double real(TerminalNaCentral& t, const QString& sql, const QVariantList& args) {
    const DbRows r = t.db->rawQuery(sql, args);
    return r.isEmpty() ? 0.0 : r.first().first().toDouble();
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  TerminalNaCentral a_, b_, c_, d_;
  GuardaDoTeste guardaA_, guardaB_;
  QString pre_, loja_, armazem_, produto_, cnpj_;
};

// Note after note on the same product: each imported on a and b before they exchange it, in either
// order, and entered on a before or after the exchange; then b tries its own copy and the note it
// holds. Each enters once: 2 more units on both, one payable of 10,00, one note of one item.
TEST_P(SyncNotasEntradaEntreTerminaisEngineTest, ANoteImportedOnTwoTerminalsEntersTheShopOnce) {
  struct Caso {
    const char* nome;
    bool bImportaAntes;  // b's copy is the older one
    bool aEntraAntes;    // a enters its copy before the two exchange anything
    bool bRecebeAntes;   // b receives a's copy before a enters it, and a b's only after
  };
  const Caso casos[] = {{"a importa antes; trocam; a entra", false, false, false},
                        {"b importa antes; trocam; a entra", true, false, false},
                        {"a importa antes e entra antes de trocarem", false, true, false},
                        {"b importa antes; a entra antes de trocarem", true, true, false},
                        {"b importa antes; b recebe a de a; a entra; trocam", true, true, true}};
  int k = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const int numero = 7001 + k++;
    QString copiaA, copiaB;
    if (c.bImportaAntes) {
      copiaB = importar(b_, numero);
      copiaA = importar(a_, numero);
    } else {
      copiaA = importar(a_, numero);
      copiaB = importar(b_, numero);
    }
    const QString chave = PreEntradaRepository(a_.db, *a_.fila).obterPorIdComItens(copiaA)->chaveNfe;
    ASSERT_EQ(PreEntradaRepository(b_.db, *b_.fila).obterPorIdComItens(copiaB)->chaveNfe, chave);
    if (c.bRecebeAntes) {
      ASSERT_NO_FATAL_FAILURE(empurrarNaCentral(a_, relogio_));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(b_, *servidor_, relogio_));
    }
    if (c.aEntraAntes) ASSERT_EQ(entrar(a_, copiaA), QString());
    ASSERT_NO_FATAL_FAILURE(ciclos());
    const auto notaDe = [&](TerminalNaCentral& t) {
      return t.db->rawQuery("SELECT id FROM pre_entradas WHERE chave_nfe = ?", {chave}).value(0).value("id").toString();
    };
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(t == &a_ ? "a" : "b");
      // one note of the key, with its one item, and no item of either copy left without its note
      EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM pre_entradas WHERE numero_nfe = ? AND fornecedor_cnpj_cpf = ?",
                       {QString::number(numero), cnpj_}),
                1)
          << t->sync->logs().join('\n').toStdString();
      EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM pre_entrada_itens WHERE pre_entrada_id = ?", {notaDe(*t)}), 1);
      EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM pre_entrada_itens WHERE pre_entrada_id IN (?, ?)", {copiaA, copiaB}),
                1);
      EXPECT_EQ(contar(*t,
                       "SELECT COUNT(*) FROM pre_entrada_itens i WHERE NOT EXISTS (SELECT 1 FROM pre_entradas p "
                       "WHERE p.id = i.pre_entrada_id)"),
                0);
      // the copy not kept stands for the one kept: its later changes and a screen opened on it find it
      EXPECT_EQ(contar(*t,
                       "SELECT COUNT(*) FROM sync_fusoes WHERE tabela = 'pre_entradas' AND registro_id IN (?, ?) AND "
                       "fundido_em_id = ?",
                       {copiaA, copiaB, notaDe(*t)}),
                1);
      // nothing of either copy left behind unapplied
      EXPECT_EQ(contar(*t,
                       "SELECT COUNT(*) FROM sync_inconsistencias WHERE entity IN ('pre_entradas', "
                       "'pre_entrada_itens') AND entity_sync_id IN (?, ?)",
                       {copiaA, copiaB}),
                0);
    }
    // the same copy kept on both
    EXPECT_EQ(notaDe(a_), notaDe(b_));
    if (!c.aEntraAntes) {
      ASSERT_EQ(entrar(a_, notaDe(a_)), QString());
      ASSERT_NO_FATAL_FAILURE(ciclos());
    }
    // b's screen, opened on its own copy before the exchange, and the note it now lists
    const qint64 movimentosAntes = contar(b_, "SELECT COUNT(*) FROM movimentacoes_estoque");
    for (const QString& id : {copiaB, notaDe(b_)}) {
      const QString recusa = entrar(b_, id);
      EXPECT_TRUE(recusa.contains(QStringLiteral("já deu entrada")) ||
                  recusa.contains(QStringLiteral("já foi finalizada")))
          << id.toStdString() << ": " << recusa.toStdString();
    }
    EXPECT_EQ(contar(b_, "SELECT COUNT(*) FROM movimentacoes_estoque"), movimentosAntes);
    ASSERT_NO_FATAL_FAILURE(ciclos());
    const double estoque = 2.0 * k;
    const QString observacao = QStringLiteral("Gerado via Entrada de NF-e (") + chave + QLatin1Char(')');
    for (TerminalNaCentral* t : {&a_, &b_}) {
      SCOPED_TRACE(t == &a_ ? "a" : "b");
      EXPECT_DOUBLE_EQ(real(*t, "SELECT estoque FROM produtos WHERE id = ?", {produto_}), estoque);
      EXPECT_DOUBLE_EQ(real(*t, "SELECT quantidade FROM armazem_estoque_saldos WHERE armazem_id = ? AND produto_id = ?",
                            {armazem_, produto_}),
                       estoque);
      EXPECT_EQ(
          contar(*t, "SELECT COUNT(*) FROM contas_pagar WHERE observacao = ? AND deletado_em IS NULL", {observacao}),
          1);
      EXPECT_EQ(contar(*t, "SELECT SUM(valor_centavos) FROM contas_pagar WHERE observacao = ? AND deletado_em IS NULL",
                       {observacao}),
                1000);
      EXPECT_EQ(
          contar(*t, "SELECT COUNT(*) FROM pre_entradas WHERE chave_nfe = ? AND status = 'ENTRADA_CONCLUIDA'", {chave}),
          1);
    }
  }
  // a third terminal joining later meets every copy in the server's order: the same notes, once each
  c_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "c", servidor_->baseUrl());
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(c_, "c", breaker_));
  semearLojaArmazemProduto(*c_.db, loja_, armazem_, produto_, "Loja " + pre_, "Produto " + pre_);
  ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(c_, *servidor_, relogio_));
  EXPECT_EQ(contar(c_,
                   "SELECT COUNT(*) FROM pre_entradas WHERE fornecedor_cnpj_cpf = ? AND status = "
                   "'ENTRADA_CONCLUIDA'",
                   {cnpj_}),
            5)
      << c_.sync->logs().join('\n').toStdString();
  EXPECT_EQ(contar(c_, "SELECT COUNT(*) FROM pre_entradas WHERE fornecedor_cnpj_cpf = ?", {cnpj_}), 5);
  EXPECT_EQ(contar(c_,
                   "SELECT COUNT(*) FROM pre_entrada_itens i INNER JOIN pre_entradas p ON p.id = i.pre_entrada_id "
                   "WHERE p.fornecedor_cnpj_cpf = ?",
                   {cnpj_}),
            5);
  EXPECT_EQ(contar(c_,
                   "SELECT COUNT(*) FROM pre_entrada_itens i WHERE NOT EXISTS (SELECT 1 FROM pre_entradas p "
                   "WHERE p.id = i.pre_entrada_id)"),
            0);
  // the same copy kept as on the two that met first
  const auto notas = [&](TerminalNaCentral& t) {
    QStringList ids;
    for (const DbRow& r :
         t.db->rawQuery("SELECT id FROM pre_entradas WHERE fornecedor_cnpj_cpf = ? ORDER BY numero_nfe", {cnpj_}))
      ids << r.value("id").toString();
    return ids;
  };
  EXPECT_EQ(notas(c_), notas(a_));
  EXPECT_EQ(notas(c_), notas(b_));
  EXPECT_DOUBLE_EQ(real(c_, "SELECT estoque FROM produtos WHERE id = ?", {produto_}), 10.0);
  EXPECT_EQ(contar(c_, "SELECT COUNT(*) FROM contas_pagar WHERE observacao LIKE ? AND deletado_em IS NULL",
                   {QStringLiteral("Gerado via Entrada de NF-e (%") + cnpj_ + QLatin1Char('%')}),
            5);
  // and one filled by its first load, which writes each row as the pull does
  d_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "d", servidor_->baseUrl());
  ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(d_, "d", breaker_));
  semearLojaArmazemProduto(*d_.db, loja_, armazem_, produto_, "Loja " + pre_, "Produto " + pre_);
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, d_.db))
      << d_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  EXPECT_EQ(notas(d_), notas(a_));
  EXPECT_EQ(contar(d_,
                   "SELECT COUNT(*) FROM pre_entrada_itens i INNER JOIN pre_entradas p ON p.id = i.pre_entrada_id "
                   "WHERE p.fornecedor_cnpj_cpf = ?",
                   {cnpj_}),
            5);
  EXPECT_EQ(contar(d_,
                   "SELECT COUNT(*) FROM pre_entrada_itens i WHERE NOT EXISTS (SELECT 1 FROM pre_entradas p "
                   "WHERE p.id = i.pre_entrada_id)"),
            0);
}

// Entered on both terminals before they exchanged it: the stock and payables of both entries stand
// (each happened), every terminal keeps one note of the key and lists the double entry for a person.
TEST_P(SyncNotasEntradaEntreTerminaisEngineTest, ANoteEnteredOnTwoTerminalsBeforeTheyExchangeIsListedForAPerson) {
  const QString copiaA = importar(a_, 7101);
  const QString copiaB = importar(b_, 7101);
  ASSERT_EQ(entrar(a_, copiaA), QString());
  ASSERT_EQ(entrar(b_, copiaB), QString());
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(t == &a_ ? "a" : "b");
    EXPECT_EQ(
        contar(*t, "SELECT COUNT(*) FROM pre_entradas WHERE numero_nfe = '7101' AND fornecedor_cnpj_cpf = ?", {cnpj_}),
        1);
    EXPECT_EQ(contar(*t, "SELECT COUNT(*) FROM pre_entrada_itens WHERE pre_entrada_id IN (?, ?)", {copiaA, copiaB}), 1);
    EXPECT_EQ(contar(*t,
                     "SELECT COUNT(*) FROM sync_inconsistencias WHERE tipo_inconsistencia = 'NOTA_ENTRADA_DUPLA' AND "
                     "detalhes LIKE '%7101%'"),
              1);
    EXPECT_DOUBLE_EQ(real(*t, "SELECT estoque FROM produtos WHERE id = ?", {produto_}), 4.0);
  }
}

// A note an older release holds without its access key (the key field holds its own id) is known by
// its issuer, model, series and number, however typed: the two terminals' rows of it are one note,
// and another series of the number is another note.
TEST_P(SyncNotasEntradaEntreTerminaisEngineTest, ANoteKnownWithoutItsKeyIsKnownByItsIssuerSeriesAndNumber) {
  const auto nota = [&](TerminalNaCentral& t, const QString& id, const QString& numero, const QString& serie) {
    const QVariantMap linha{{"id", id},
                            {"sync_id", id},
                            {"empresa_id", "empresa-principal"},
                            {"fornecedor_cnpj_cpf", cnpj_},
                            {"chave_nfe", id},
                            {"numero_nfe", numero},
                            {"serie", serie},
                            {"data_emissao", "2026-12-01T08:00:00.000Z"},
                            {"valor_total_centavos", 1000},
                            {"status", "AGUARDANDO_CLASSIFICACAO"},
                            {"criado_em", "2026-12-01T08:00:00.000Z"},
                            {"atualizado_em", "2026-12-01T08:00:00.000Z"}};
    // as the older release left it, queued with its row
    const auto preparo = preparoDoTeste();
    t.db->transaction([&](DatabaseTransaction& tx) {
      tx.insert("pre_entradas", linha);
      t.fila->adicionarOutbox(tx, "pre_entradas", id, "INSERT", linha, 1);
    });
  };
  nota(a_, pre_ + "-nota-a", "7201", "1");
  nota(b_, pre_ + "-nota-b", "NF 000.007.201", "001");
  nota(b_, pre_ + "-nota-c", "7201", "2");
  ASSERT_NO_FATAL_FAILURE(ciclos());
  for (TerminalNaCentral* t : {&a_, &b_}) {
    SCOPED_TRACE(t == &a_ ? "a" : "b");
    QStringList ids;
    for (const DbRow& r :
         t->db->rawQuery("SELECT id FROM pre_entradas WHERE fornecedor_cnpj_cpf = ? ORDER BY id", {cnpj_}))
      ids << r.value("id").toString();
    EXPECT_EQ(ids, (QStringList{pre_ + "-nota-a", pre_ + "-nota-c"})) << t->sync->logs().join('\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncNotasEntradaEntreTerminaisEngineTest,
                         ::testing::Values(MotorNotas{"sqlite", DatabaseType::sqlite},
                                           MotorNotas{"postgresql", DatabaseType::postgresql},
                                           MotorNotas{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
