// A sale on a server database as a new shop's first start leaves it: the demonstration set up, the
// company saved, then the counter. The sale is one transaction of the engine, and a sale whose
// last write cannot be made (another till holding the drawer's row) keeps nothing of itself.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/proxy/server_database_proxy.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/venda_repository.h"
#include "scratch_databases.h"
#include "services/empresa/empresa_teste_service.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace {

constexpr const char* kDinheiro = "01a0e796-f71d-7051-a6a2-cfab197d8c54";

class VendaDepoisDaDemonstracaoTest : public ::testing::TestWithParam<DatabaseType> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam()));
    config_ = ScratchDatabases::migratedCopy(GetParam(), QStringLiteral("venda_demo"));
    db_ = abrir();
  }
  void TearDown() override {
    if (db_) db_->close();
    db_.reset();
  }

  std::shared_ptr<Database> abrir() const {
    return std::make_shared<ServerDatabaseProxy>(ScratchDatabases::connect(config_), config_.describe());
  }
  bool mariadb() const { return GetParam() == DatabaseType::mysql; }
  qint64 inteiro(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // COMMITs this session ran (MariaDB's own count)
  qint64 commitsDaSessao() {
    return db_->rawQuery(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_commit'")).value(0).value("Value").toLongLong();
  }

  VendaRepository vendas() {
    VendaRepository::Dependencias d;
    d.database = db_;
    d.outbox = &fila_;
    return VendaRepository(d);
  }
  VendaModel venda(const DbRow& produto, const QString& caixa, const QString& filial) const {
    VendaItemModel i;
    i.produtoId = produto.value("id").toString();
    i.codigoProduto = produto.value("codigo_interno").toString();
    i.descricaoProduto = produto.value("descricao").toString();
    i.quantidade = 1;
    i.precoUnitarioCentavos = i.totalCentavos = produto.value("preco_venda_centavos").toLongLong();
    VendaModel v;
    v.itens = {i};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = i.totalCentavos;
    v.caixaId = caixa;
    v.filialId = filial;
    VendaPagamentoModel p;
    p.formaPagamentoId = QString::fromLatin1(kDinheiro);
    p.formaPagamentoNome = QStringLiteral("Dinheiro");
    p.valorCentavos = p.valorRecebidoCentavos = i.totalCentavos;
    v.pagamentos = {p};
    v.formaPagamento = p.formaPagamentoNome;
    return v;
  }

  QTemporaryDir dir_;
  DatabaseConfiguration config_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
};

TEST_P(VendaDepoisDaDemonstracaoTest, AVendaEUmaTransacaoEAQueFalhaNoFimNaoDeixaNada) {
  // the first start: the demonstration, then the company form's save
  const EmpresaTesteService::Resultado demo = EmpresaTesteService::prepararAmbiente(db_);
  ASSERT_TRUE(EmpresaTesteService::isEmpresaDemonstracao(*db_));
  const std::optional<EmpresaModel> empresa = EmpresaRepository(db_).getEmpresaPrincipal();
  ASSERT_TRUE(empresa.has_value());
  {
    // the company screen's transaction (its right is not this test's)
    const auto preparo = preparoDoTeste();
    db_->transaction([&](DatabaseTransaction& tx) { EmpresaRepository::salvar(tx, *empresa); });
  }
  EXPECT_FALSE(db_->transacaoAberta());

  const DbRow produto = db_->rawQuery(QStringLiteral("SELECT id, codigo_interno, descricao, preco_venda_centavos, "
                                                     "estoque FROM produtos WHERE codigo_interno = '1007'"))
                            .value(0);
  ASSERT_FALSE(produto.isEmpty());
  const QString filial =
      db_->rawQuery(QStringLiteral("SELECT filial_id FROM movimentacoes_estoque WHERE produto_id = ? LIMIT 1"),
                    {produto.value("id")})
          .value(0)
          .value("filial_id")
          .toString();
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido(
      {QStringLiteral("CASH_OPEN"), QStringLiteral("PDV_FINALIZE_SALE")}, QStringLiteral("venda no caixa"));
  const QString caixa =
      CaixaRepository(db_, fila_).abrirCaixa(10000, std::nullopt, filial, std::nullopt, demo.adminId).id;
  const qint64 preco = produto.value("preco_venda_centavos").toLongLong();
  const double estoque = produto.value("estoque").toDouble();

  // (the warehouse the demonstration stocked is not this test's subject: the stock may go below zero)
  // a whole sale: on MariaDB one COMMIT of this session (a statement run on its own there commits
  // by itself); on both, a sale whose last write fails keeps nothing, below
  const qint64 commitsAntes = mariadb() ? commitsDaSessao() : 0;
  vendas().finalizarVenda(venda(produto, caixa, filial), true);
  if (mariadb()) EXPECT_EQ(commitsDaSessao() - commitsAntes, 1);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}), 10000 + preco);

  // another till holds the drawer's row: the sale's last write waits past its limit
  {
    const auto preparo = preparoDoTeste();
    db_->execute(mariadb() ? QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")
                           : QStringLiteral("SET lock_timeout = '1s'"));
  }
  const qint64 vendasAntes = inteiro(QStringLiteral("SELECT COUNT(*) FROM vendas"));
  const qint64 livroAntes = inteiro(QStringLiteral("SELECT COUNT(*) FROM livro_caixa"));
  const qint64 pagamentosAntes = inteiro(QStringLiteral("SELECT COUNT(*) FROM venda_pagamentos"));
  const qint64 movimentosAntes = inteiro(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque"));
  std::mutex m;
  std::condition_variable cv;
  bool preso = false;
  bool solta = false;
  std::thread outroCaixa([&] {
    const auto preparo = preparoDoTeste();
    const std::shared_ptr<Database> outro = abrir();
    try {
      outro->transaction([&](DatabaseTransaction& tx) {
        tx.rawUpdate(QStringLiteral("UPDATE caixas SET observacao = observacao WHERE id = ?"), {caixa});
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
  QString recusa;
  try {
    vendas().finalizarVenda(venda(produto, caixa, filial), true);
  } catch (const std::exception& e) {
    const auto* app = dynamic_cast<const AppException*>(&e);
    recusa = app ? app->mensagem() : QString::fromUtf8(e.what());
  }
  {
    std::lock_guard lk(m);
    solta = true;
  }
  cv.notify_all();
  outroCaixa.join();

  EXPECT_FALSE(recusa.isEmpty()) << "a venda passou com a gaveta presa";
  // what the screen is told is what happened: no sale was recorded
  EXPECT_FALSE(recusa.contains(QStringLiteral("já foi finalizada"))) << recusa.toStdString();
  EXPECT_EQ(inteiro(QStringLiteral("SELECT COUNT(*) FROM vendas")), vendasAntes);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT COUNT(*) FROM venda_pagamentos")), pagamentosAntes);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")), movimentosAntes);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT COUNT(*) FROM livro_caixa")), livroAntes);
  EXPECT_DOUBLE_EQ(db_->rawQuery(QStringLiteral("SELECT estoque FROM produtos WHERE id = ?"), {produto.value("id")})
                       .value(0)
                       .value("estoque")
                       .toDouble(),
                   estoque - 1);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}), 10000 + preco);

  // with the drawer free again the same sale goes through whole
  vendas().finalizarVenda(venda(produto, caixa, filial), true);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT COUNT(*) FROM vendas")), vendasAntes + 1);
  EXPECT_EQ(inteiro(QStringLiteral("SELECT valor_esperado_centavos FROM caixas WHERE id = ?"), {caixa}),
            10000 + 2 * preco);
  EXPECT_FALSE(db_->transacaoAberta());
}

INSTANTIATE_TEST_SUITE_P(Servidores, VendaDepoisDaDemonstracaoTest,
                         ::testing::Values(DatabaseType::postgresql, DatabaseType::mysql),
                         [](const auto& info) { return info.param == DatabaseType::mysql ? "mariadb" : "postgresql"; });

}  // namespace
