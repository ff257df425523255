// A supervisor's release of a sale on account above the customer's limit, on the program's own
// database on each engine: judged before the sale, spent only by the sale's own transaction, so a
// sale that fails leaves it unspent and writes nothing, and of two sales holding one release at
// the same moment one is recorded.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "core/security/password_security_service.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "repositories/usuario_repository.h"
#include "repositories/venda_repository.h"
#include "scratch_databases.h"
#include "services/auth/autorizacao_service.h"
#include "services/checkout/liberacao_fiado.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"
#include "support/test_env.h"

namespace {

struct MotorFiado {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorFiado& m, std::ostream* os) { *os << m.nome; }

constexpr qint64 kPreco = 100;  // R$ 1,00 a unit; the customer's limit is R$ 1,00

class LiberacaoFiadoEngineTest : public ::testing::TestWithParam<MotorFiado> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (servidor()) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    AutorizacaoService::instance().invalidateCache();
    const auto preparo = preparoDoTeste();
    // ids of this test alone: a server database is shared by the tests of a run
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    filial_ = pre_ + QStringLiteral("filial");
    const QString armazem = pre_ + QStringLiteral("armazem");
    const QString agora = QStringLiteral("2026-12-01T08:00:00.000Z");
    db_->insert("filiais", {{"id", filial_},
                            {"empresa_id", "empresa-principal"},
                            {"nome", "Loja " + pre_},
                            {"codigo", pre_.left(6)},
                            {"is_matriz", 0},
                            {"ativo", 1},
                            {"criado_em", agora},
                            {"atualizado_em", agora}});
    db_->insert("armazens", {{"id", armazem},
                             {"empresa_id", "empresa-principal"},
                             {"filial_id", filial_},
                             {"codigo", "01"},
                             {"tipo", "PRINCIPAL"},
                             {"nome", "Depósito"},
                             {"is_padrao", 1},
                             {"ativo", 1},
                             {"criado_em", agora},
                             {"atualizado_em", agora}});
    db_->insert("formas_pagamento", {{"id", pre_ + "fiado"},
                                     {"nome", "Fiado"},
                                     {"tipo", "FIADO"},
                                     {"icone", "payments"},
                                     {"cor_hex", "#16A34A"},
                                     {"tipo_taxa", "NENHUMA"},
                                     {"codigo_fiscal_sefaz", "05"},
                                     {"tipo_acrescimo", "PERCENTUAL"},
                                     {"tipo_taxa_operadora", "PERCENTUAL"},
                                     {"criado_em", agora}});
    db_->insert("clientes", {{"id", pre_ + "cliente"},
                             {"nome", "Ana"},
                             {"limite_credito_centavos", kPreco},
                             {"tipo_pessoa", "PF"},
                             {"indicador_ie", "9"},
                             {"criado_em", agora}});
    produto_ = pre_ + QStringLiteral("produto");
    QVariantMap p{{"id", produto_},
                  {"codigo_interno", produto_.right(12)},
                  {"descricao", "Produto " + produto_},
                  {"preco_venda_centavos", kPreco},
                  {"estoque", 100},
                  {"criado_em", agora},
                  {"atualizado_em", agora}};
    textosObrigatoriosDoProduto(p);
    db_->insert("produtos", p);
    db_->insert("armazem_estoque_saldos", {{"id", produto_ + "-saldo"},
                                           {"empresa_id", "empresa-principal"},
                                           {"filial_id", filial_},
                                           {"armazem_id", armazem},
                                           {"produto_id", produto_},
                                           {"quantidade", 100},
                                           {"atualizado_em", agora}});
    // a cashier who may not release the excess, and the manager who may
    caixaId_ = usuario(QStringLiteral("caixa"), QStringLiteral("Caixa"));
    chefeId_ = usuario(QStringLiteral("chefe"), QStringLiteral("Gerente"));
    {
      const EscopoDeOperacao abertura = EscopoDeOperacao::concedido({QStringLiteral("CASH_OPEN")});
      caixa_ = CaixaRepository(db_, fila_).abrirCaixa(10000, std::nullopt, filial_, std::nullopt, caixaId_).id;
    }
    // the cashier at the counter: the trail names the acts of a user logged in
    const auto u = UsuarioRepository(db_).getById(caixaId_);
    ASSERT_TRUE(u);
    AuditContext::setUsuario(u->empresaId, std::nullopt, u->id, u->nome);
  }
  void TearDown() override {
    AuditContext::clear();
    AutorizacaoService::instance().invalidateCache();
    if (db_ && servidor()) db_->close();
    db_.reset();
    if (!servidor()) DatabaseHelper::instance().close();
  }

  bool servidor() const { return GetParam().tipo != DatabaseType::sqlite; }
  QString usuario(const QString& papel, const QString& cargo) {
    UsuarioModel u({}, papel + QLatin1Char(' ') + pre_, pre_ + papel, "", cargo, false);
    u.empresaId = QStringLiteral("emp-1");
    u.passwordHash = PasswordSecurityService::instance().hashPassword(papel + QStringLiteral("-senha1"));
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(u);
    return u.id;
  }
  // The manager's release to the cashier, as the checkout's dialog stores it.
  QString liberar(std::optional<double> valor,
                  const QString& codigo = QString::fromLatin1(LiberacaoFiado::kPermissao)) {
    const QString id = UuidUtil::v7();
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("supervisor_authorizations"),
                {{"id", id},
                 {"solicitante_id", caixaId_},
                 {"solicitante_nome", "Caixa"},
                 {"autorizador_id", chefeId_},
                 {"autorizador_nome", "Chefe"},
                 {"permissao_codigo", codigo},
                 {"operacao", "Fiado acima do limite"},
                 {"motivo", "Teste"},
                 {"consumida", 0},
                 {"valor_autorizado", valor ? QVariant(*valor) : QVariant()},
                 {"criado_em", agora.toString(Qt::ISODateWithMs)},
                 {"expira_em", agora.addSecs(300).toString(Qt::ISODateWithMs)}});
    return id;
  }
  DbRow liberacao(const QString& id) {
    return db_->rawQuery(QStringLiteral("SELECT * FROM supervisor_authorizations WHERE id = ?"), {id}).value(0);
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  qint64 vendas() { return contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE caixa_id = ?"), {caixa_}); }
  // the trail's rows: a sale refused leaves none
  qint64 trilha() { return contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs")); }

  // A sale of `unidades` wholly on account, judged as the counter judges it on `liberacaoId`, its
  // release handed to the sale's writes, by the cashier.
  struct Julgada {
    VendaModel venda;
    LiberacaoFiado::LiberadoNaEscrita liberado;
  };
  Julgada julgar(const std::shared_ptr<Database>& db, double unidades, const QString& liberacaoId) {
    VendaItemModel i;
    i.produtoId = produto_;
    i.codigoProduto = produto_.right(12);
    i.descricaoProduto = QStringLiteral("Produto");
    i.quantidade = unidades;
    i.precoUnitarioCentavos = kPreco;
    i.totalCentavos = static_cast<qint64>(unidades * kPreco);
    Julgada j;
    VendaModel& v = j.venda;
    v.id = UuidUtil::v7();
    v.itens = {i};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = i.totalCentavos;
    v.caixaId = caixa_;
    v.filialId = filial_;
    v.clienteId = pre_ + "cliente";
    v.clienteNome = QStringLiteral("Ana");
    VendaPagamentoModel p;
    p.formaPagamentoId = pre_ + "fiado";
    p.formaPagamentoNome = QStringLiteral("Fiado");
    p.valorCentavos = p.valorRecebidoCentavos = i.totalCentavos;
    v.pagamentos = {p};
    v.formaPagamento = p.formaPagamentoNome;
    // judged in the act the counter holds for the sale, as its screen does
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
    j.liberado =
        LiberacaoFiado::liberadoNaEscrita(v.totalCentavos, liberacaoId, UsuarioRepository(db).getById(caixaId_), db);
    v.fiadoLiberadoCentavos = j.liberado.centavos;
    return j;
  }
  // The sale's writes in the act the counter opens for them; the refusal's words, or none.
  // `abaixoDoCusto`: the release of its lines below cost, handed to the same writes as the counter does.
  std::optional<QString> gravar(const std::shared_ptr<Database>& db, const Julgada& j, bool estoqueNegativo = true,
                                const QString& abaixoDoCusto = {}) {
    const EscopoDeOperacao ato =
        EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("finalizar vendas"));
    if (!abaixoDoCusto.isEmpty())
      LiberacaoPendente::agendar(
          EscopoDeOperacao::concessaoDe(QStringLiteral("PDV_FINALIZE_SALE")).ato,
          {abaixoDoCusto, j.venda.id, QStringLiteral("PDV_SELL_BELOW_COST"), QStringLiteral("vender abaixo do custo")});
    LiberacaoFiado::gastarComAVenda(j.liberado, QStringLiteral("PDV_FINALIZE_SALE"), j.venda.id);
    VendaRepository::Dependencias d;
    d.database = db;
    d.outbox = &fila_;
    d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t-1"), QStringLiteral("Caixa 1")}; };
    try {
      VendaRepository(d).finalizarVenda(j.venda, estoqueNegativo);
      return std::nullopt;
    } catch (const AppException& e) {
      return e.mensagem();
    }
  }
  std::optional<QString> vender(double unidades, const QString& liberacaoId) {
    return gravar(db_, julgar(db_, unidades, liberacaoId));
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString pre_, filial_, produto_, caixa_, caixaId_, chefeId_;
};

// A sale over the limit whose writes fail (the stock short; on a server the drawer's row held by
// another till) leaves its release unspent and nothing of itself; a release for R$ 6,00 refuses
// R$ 7,00; the same release then carries R$ 6,00 once, spent on that sale.
TEST_P(LiberacaoFiadoEngineTest, ASaleThatFailsLeavesTheReleaseUnspentAndTheReleaseCarriesOneSaleUpToItsAmount) {
  const QString id = liberar(6.0);
  const qint64 trilhaAntes = trilha();
  const auto intocada = [&](const char* caso) {
    SCOPED_TRACE(caso);
    EXPECT_EQ(liberacao(id).value(QStringLiteral("consumida")).toInt(), 0);
    EXPECT_TRUE(liberacao(id).value(QStringLiteral("documento_id")).isNull());
    EXPECT_EQ(vendas(), 0);
    EXPECT_EQ(trilha(), trilhaAntes);
  };

  // 6 units, 2 in stock, below zero not allowed
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = 2 WHERE produto_id = ?"), {produto_});
  }
  const Julgada curta = julgar(db_, 6, id);
  EXPECT_EQ(curta.liberado.centavos, 600);
  const std::optional<QString> semEstoque = gravar(db_, curta, false);
  ASSERT_TRUE(semEstoque.has_value());
  EXPECT_TRUE(semEstoque->contains(QStringLiteral("Estoque insuficiente"))) << semEstoque->toStdString();
  intocada("sem estoque");

  if (servidor()) {
    // another till holds the drawer's row: the sale's last write waits past its limit
    {
      const auto preparo = preparoDoTeste();
      db_->execute(GetParam().tipo == DatabaseType::mysql ? QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")
                                                          : QStringLiteral("SET lock_timeout = '1s'"));
    }
    std::mutex m;
    std::condition_variable cv;
    bool preso = false, solta = false;
    std::thread outroCaixa([&] {
      const auto preparo = preparoDoTeste();
      const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, {});
      try {
        outro->transaction([&](DatabaseTransaction& tx) {
          tx.rawUpdate(QStringLiteral("UPDATE caixas SET observacao = observacao WHERE id = ?"), {caixa_});
          std::unique_lock lk(m);
          preso = true;
          cv.notify_all();
          cv.wait(lk, [&] { return solta; });
          throw AppException(QStringLiteral("o outro caixa desiste"));
        });
      } catch (const AppException&) {
      }
      outro->close();
    });
    {
      std::unique_lock lk(m);
      cv.wait(lk, [&] { return preso; });
    }
    const std::optional<QString> presa = vender(6, id);
    {
      std::lock_guard lk(m);
      solta = true;
    }
    cv.notify_all();
    outroCaixa.join();
    EXPECT_TRUE(presa.has_value()) << "a venda passou com a gaveta presa";
    intocada("gaveta presa");
  }

  // more than the release's amount: refused, the release kept
  EXPECT_EQ(julgar(db_, 7, id).liberado.centavos, 600);
  const std::optional<QString> acima = vender(7, id);
  ASSERT_TRUE(acima.has_value());
  EXPECT_TRUE(acima->contains(QStringLiteral("acima do limite"))) << acima->toStdString();
  intocada("acima do valor liberado");

  // within it: one sale, the release spent on it with its writes, and beside it the other release
  // the same sale holds (its lines below cost)
  const QString abaixo = liberar(std::nullopt, QStringLiteral("PDV_SELL_BELOW_COST"));
  const Julgada certa = julgar(db_, 6, id);
  ASSERT_EQ(gravar(db_, certa, true, abaixo), std::nullopt);
  EXPECT_EQ(vendas(), 1);
  for (const QString& gasta : {id, abaixo}) {
    EXPECT_EQ(liberacao(gasta).value(QStringLiteral("consumida")).toInt(), 1);
    EXPECT_EQ(liberacao(gasta).value(QStringLiteral("documento_id")).toString(), certa.venda.id);
  }
  // spent: another sale finds nothing released
  EXPECT_EQ(julgar(db_, 6, id).liberado.centavos, 0);
  EXPECT_TRUE(vender(6, id).has_value());
  EXPECT_EQ(vendas(), 1);
}

// Two tills judged one release unspent and write their sales at the same moment, five rounds:
// one sale recorded each round, the other refused whole.
TEST_P(LiberacaoFiadoEngineTest, TwoSalesHoldingOneReleaseAtOnceRecordOne) {
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  for (int rodada = 0; rodada < 5; ++rodada) {
    SCOPED_TRACE(rodada);
    const QString id = liberar(std::nullopt);
    const Julgada a = julgar(db_, 3, id);
    const Julgada b = julgar(outro, 3, id);
    ASSERT_EQ(a.liberado.centavos, 300);
    ASSERT_EQ(b.liberado.centavos, 300);
    std::atomic<int> feitas{0};
    QString recusa;
    emDoisTerminais(db_, outro, [&](const std::shared_ptr<Database>& d, int terminal) {
      const std::optional<QString> r = gravar(d, terminal == 0 ? a : b);
      if (!r)
        ++feitas;
      else
        recusa = *r;
    });
    EXPECT_EQ(feitas.load(), 1);
    EXPECT_TRUE(recusa.contains(QStringLiteral("já foi usada"))) << recusa.toStdString();
    EXPECT_EQ(liberacao(id).value(QStringLiteral("consumida")).toInt(), 1);
    const QString doc = liberacao(id).value(QStringLiteral("documento_id")).toString();
    EXPECT_TRUE(doc == a.venda.id || doc == b.venda.id);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE id = ?"), {doc}), 1);
    EXPECT_EQ(vendas(), rodada + 1);
  }
  outro->close();
}

INSTANTIATE_TEST_SUITE_P(Motores, LiberacaoFiadoEngineTest,
                         ::testing::Values(MotorFiado{"sqlite", DatabaseType::sqlite},
                                           MotorFiado{"postgresql", DatabaseType::postgresql},
                                           MotorFiado{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
