// Payment methods: row reading, money rules, the repository's writes with their outbox
// entry in one transaction, and the app-wide list.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_database.h"
#include "models/forma_pagamento_model.h"
#include "providers/forma_pagamento_provider.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/outbox_port.h"
#include "services/checkout/checkout_estado.h"
#include "support/preparo_do_teste.h"

namespace {

// Records what is queued; fails on demand to show that the write rolls back with it.
class OutboxFormasPagamento : public OutboxPort {
 public:
  // Throws before recording anything, so a refused call leaves entradas and ultimaLinha as they
  // were. An accepted one becomes a single text of entity, id, operation and base version, which
  // the tests compare whole.
  void adicionarOutbox(DatabaseExecutor&, const QString& entity, const QString& id, const QString& op,
                       const QVariantMap& row, int baseVersion) override {
    if (falhar) throw AppException(QStringLiteral("fila indisponível"));
    entradas << QStringLiteral("%1 %2 %3 v%4").arg(entity, id, op).arg(baseVersion);
    ultimaLinha = row;
  }
  // Here the version comes before the entity, and the operation is not passed, so the text says
  // DELETE itself. ultimaLinha receives the extras, not a full row.
  void adicionarExclusaoOutbox(DatabaseExecutor&, int versao, const QString& entity, const QString& id,
                               const QVariantMap& extras) override {
    if (falhar) throw AppException(QStringLiteral("fila indisponível"));
    entradas << QStringLiteral("%1 %2 DELETE v%3").arg(entity, id).arg(versao);
    ultimaLinha = extras;
  }
  bool falhar = false;
  QStringList entradas;
  QVariantMap ultimaLinha;
};

class FormasPagamentoTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Both caches outlive a test while the database file does not, so they are cleared before the
  // new file is opened. The repository's lambda reads tenant_ at each call, which lets a test link
  // or unlink the company after construction.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    DatabaseMigrations::resetColumnsEnsuredCache();
    FormaPagamentoRepository::esquecerColunas();
    db_ = DatabaseHelper::openLocal(dir_.filePath("pdv.db"));
    repo_ = std::make_shared<FormaPagamentoRepository>(db_, outbox_, [this] { return tenant_; });
  }
  void TearDown() override {
    // Closed here because the temporary directory, with the file inside, is removed when the
    // members are destroyed.
    db_->close();
    DatabaseMigrations::resetColumnsEnsuredCache();
  }
  qint64 contar(const QString& sql) { return db_->firstIntValue(sql).value_or(-1); }

  // Declared first so that it is destroyed last, after the repository and the database that use
  // its file.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  OutboxFormasPagamento outbox_;
  bool tenant_ = true;
  std::shared_ptr<FormaPagamentoRepository> repo_;
};

}  // namespace

TEST(FormaPagamentoModelTest, ReadsServerKeysFlagsAndDefaults) {
  // The server's English keys are read like the local ones. Days and fiscal code are missing from
  // the map, so the credit card type supplies them: 30 and 03.
  const auto srv = FormaPagamentoModel::fromMap(
      {{"name", "Cartão"}, {"type", "CARTAO_CREDITO"}, {"allows_change", true}, {"use_sale", true}});
  EXPECT_EQ(srv.nome, "Cartão");
  EXPECT_FALSE(srv.permiteTroco);  // only the integer 1 gives change
  EXPECT_TRUE(srv.usarVenda);
  EXPECT_EQ(srv.diasRecebimento, 30);
  EXPECT_EQ(srv.codigoFiscalSefaz, "03");
  EXPECT_EQ(FormaPagamentoModel::fromMap({{"allows_change", 1}}).permiteTroco, true);

  struct Caso {
    const char* tipo;
    bool exigeCliente;
    int dias;
  };
  for (const Caso& c : {Caso{"FIADO", true, 1}, Caso{"CONVENIO", true, 1}, Caso{"PIX", false, 1}})
    EXPECT_EQ(FormaPagamentoModel::fromMap({{"tipo", c.tipo}}).exigeCliente, c.exigeCliente) << c.tipo;

  // A row with only the general rate columns still yields a surcharge: ACRESCIMO turns it on and
  // taxa_percentual gives its value.
  const auto taxa = FormaPagamentoModel::fromMap({{"tipo_taxa", "ACRESCIMO"}, {"taxa_percentual", 3}});
  EXPECT_TRUE(taxa.acrescimoAtivo);
  EXPECT_DOUBLE_EQ(taxa.acrescimoValor, 3);

  // An unreadable date or version is an error, not a reason to fall back to a default.
  EXPECT_THROW(FormaPagamentoModel::fromMap({{"criado_em", "ontem"}}), AppException);
  EXPECT_THROW(FormaPagamentoModel::fromMap({{"version", "dois"}}), AppException);

  const auto ida = FormaPagamentoModel::fromMap(taxa.toMap());
  EXPECT_EQ(ida.id, taxa.id);
  // Pins the number of keys written, so a field added to or dropped from toMap must change this
  // number too.
  EXPECT_EQ(taxa.toMap().size(), 31);
}

TEST(FormaPagamentoModelTest, MoneyRulesRoundHalvesAwayFromZero) {
  FormaPagamentoModel f = FormaPagamentoModel::nova("Crédito", "CARTAO_CREDITO");
  f.acrescimoAtivo = true;
  f.acrescimoValor = 2.5;
  EXPECT_EQ(f.calcularAcrescimoCentavos(999), 25);  // 24.975
  // The inverse of the surcharge: 1025 paid at 2.5% covers 1000, since 1000 plus 25 makes 1025.
  EXPECT_EQ(f.calcularBaseCoberta(1025), 1000);
  EXPECT_EQ(f.calcularAcrescimoCentavos(0), 0);
  f.tipoAcrescimo = "VALOR_FIXO";
  f.acrescimoValor = 1.99;
  // The fixed value is in reais and becomes 199 cents, whether the base is 1 cent or 500000.
  EXPECT_EQ(f.calcularAcrescimoCentavos(1), 199);
  EXPECT_EQ(f.calcularAcrescimoCentavos(500000), 199);
  EXPECT_EQ(f.calcularBaseCoberta(150), 0);  // a fixed surcharge above the payment covers nothing

  f.taxaOperadoraAtiva = true;
  f.taxaOperadoraValor = 3.19;
  EXPECT_EQ(f.calcularTaxaOperadoraCentavos(5000), 160);  // 159.5
  // 5000 less the fee of 160. The surcharge is still switched on at this point and plays no part
  // in the net value.
  EXPECT_EQ(f.calcularValorLiquidoCentavos(5000), 4840);
  f.tipoTaxaOperadora = "VALOR_FIXO";
  f.taxaOperadoraValor = 0.5;
  // The fixed fee of 50 cents exceeds the 30 received, and the result stops at 0 instead of going
  // to -20.
  EXPECT_EQ(f.calcularValorLiquidoCentavos(30), 0);
}

TEST(FormaPagamentoModelTest, ColoursIconsAndTypePredicates) {
  // rgba() puts the opacity in the top byte. Six digits get a full FF there; eight digits are read
  // with the opacity first, so 80 stays 80. Wrong length, bad digits and empty text all give the
  // same green.
  EXPECT_EQ(FormaPagamentoModel::parseColor("#2563EB").rgba(), 0xFF2563EBu);
  EXPECT_EQ(FormaPagamentoModel::parseColor("2563EB").rgba(), 0xFF2563EBu);
  EXPECT_EQ(FormaPagamentoModel::parseColor("802563EB").rgba(), 0x802563EBu);
  for (const char* ruim : {"#FFF", "#GG63EB", ""})
    EXPECT_EQ(FormaPagamentoModel::parseColor(ruim).rgba(), 0xFF16A34Au) << ruim;

  FormaPagamentoModel f = FormaPagamentoModel::nova("Vale Refeição", "OUTRO");
  f.icone = "QRCODE";
  EXPECT_EQ(f.iconData(), "qr_code");
  f.icone = "nao_existe_xyz";
  EXPECT_EQ(f.iconData(), "card_giftcard");

  // The two predicates disagree on store credit: isCartao accepts it, the electronic one does not,
  // so they cannot be swapped for each other.
  EXPECT_TRUE(TipoFormaPagamento::isCartao("CREDITO_LOJA"));
  EXPECT_FALSE(TipoFormaPagamento::isEletronicoCartaoOuPix("CREDITO_LOJA"));
  EXPECT_TRUE(TipoFormaPagamento::isEletronicoCartaoOuPix(" pix "));
  EXPECT_FALSE(TipoFormaPagamento::isEletronicoCartaoOuPix("DINHEIRO"));
  EXPECT_TRUE(TipoFormaPagamento::isDinheiroFisico("cash"));
  EXPECT_TRUE(TipoFormaPagamento::isCrediarioOuFiado("Venda Fiado"));
}

TEST_F(FormasPagamentoTest, AFreshDatabaseHasTheSevenDefaultsWithTheirCheckoutKeys) {
  const auto formas = repo_->getAll(true);
  ASSERT_EQ(formas.size(), 7);
  const auto grid = CheckoutEstado::ordenarFormasParaGrid(formas);
  const auto atalhos = CheckoutShortcuts::mapearAtalhos(grid);
  QStringList teclas;
  // Keys are looked up by method id, and a method without one would show as a gap in the joined
  // text. The sequence is not a plain count: F7 comes before F6, because the key follows the kind
  // of method and not its place in the grid.
  for (const auto& f : grid) teclas << atalhos.value(f.id).rotulo;
  EXPECT_EQ(teclas.join(',').toStdString(), "F1,F2,F3,F4,F7,F6,F8");
  EXPECT_TRUE(grid[4].nome.startsWith(QStringLiteral("Fiado")));  // sorted with the credit card, keyed by "FIADO"
}

TEST_F(FormasPagamentoTest, EachWriteQueuesOneEntryInTheSameTransaction) {
  auto f = FormaPagamentoModel::nova("Boleto", "BOLETO");
  repo_->insert(f);
  f.nome = "Boleto Bancário";
  repo_->update(f);
  EXPECT_EQ(outbox_.entradas,
            QStringList({"formas_pagamento " + f.id + " INSERT v1", "formas_pagamento " + f.id + " UPDATE v1"}));
  EXPECT_EQ(repo_->getById(f.id)->nome, "Boleto Bancário");

  // The outbox throws inside each write's transaction, so reading back must show the earlier
  // state: the old name, the row not removed, the new id absent.
  outbox_.falhar = true;
  f.nome = "Não deve ficar";
  EXPECT_THROW(repo_->update(f), std::exception);
  EXPECT_EQ(repo_->getById(f.id)->nome, "Boleto Bancário");
  EXPECT_THROW(repo_->softDelete(f.id), std::exception);
  EXPECT_TRUE(repo_->getById(f.id).has_value());
  const auto outra = FormaPagamentoModel::nova("Cheque", "CHEQUE");
  EXPECT_THROW(repo_->insert(outra), std::exception);
  EXPECT_FALSE(repo_->exists(outra.id));

  outbox_.falhar = false;
  EXPECT_EQ(repo_->softDelete(f.id), 1);
  // A removed method disappears from getById but its id still exists, because the row is only
  // marked.
  EXPECT_FALSE(repo_->getById(f.id).has_value());
  EXPECT_TRUE(repo_->exists(f.id));
  // who removed it: nobody is logged in here
  EXPECT_EQ(outbox_.ultimaLinha.value("deletado_por"), "Sistema");
  EXPECT_EQ(outbox_.ultimaLinha.value("sync_id"), f.id);
}

TEST_F(FormasPagamentoTest, ProviderReportsAFailedSaveAndKeepsItsList) {
  FormaPagamentoProvider provider(repo_);
  provider.garantirCarregadas();
  ASSERT_EQ(provider.formasVenda().size(), 7);
  outbox_.falhar = true;
  // The provider turns the repository's exception into false. The list must stay at seven and the
  // loading flag must be down again, even on this path.
  EXPECT_FALSE(provider.salvarForma(FormaPagamentoModel::nova("Cheque", "CHEQUE")));
  EXPECT_FALSE(provider.excluirForma(provider.formas().first().id));
  EXPECT_EQ(provider.formasVenda().size(), 7);
  EXPECT_FALSE(provider.carregando());
  outbox_.falhar = false;
  auto compraSo = FormaPagamentoModel::nova("Duplicata", "BOLETO");
  compraSo.usarVenda = false;
  EXPECT_TRUE(provider.salvarForma(compraSo));
  EXPECT_EQ(provider.formas().size(), 8);
  EXPECT_EQ(provider.formasVenda().size(), 7);
  // The purchase-only method makes eight, so the seven defaults serve purchases as well.
  EXPECT_EQ(repo_->getParaCompras().size(), 8);
}

TEST_F(FormasPagamentoTest, WithoutSaleMethodsTheDefaultsAreReseeded) {
  // A real delete, not a marking, leaves the table empty; loading through the provider then has to
  // bring the seven back.
  db_->execute("DELETE FROM formas_pagamento");
  FormaPagamentoProvider provider(repo_);
  provider.garantirCarregadas();
  EXPECT_EQ(provider.formasVenda().size(), 7);
}

TEST_F(FormasPagamentoTest, TheOneTimeResendWaitsForTheLinkedCompanyThenRunsOnce) {
  tenant_ = false;
  // The attempt without a company must leave no mark. If it did, the seven methods would never be
  // sent once the company is linked. The mark checked at the end is what makes the third call
  // return 0.
  EXPECT_EQ(repo_->reenviarTodasUmaVez(), 0);
  EXPECT_TRUE(outbox_.entradas.isEmpty());
  tenant_ = true;
  EXPECT_EQ(repo_->reenviarTodasUmaVez(), 7);
  EXPECT_EQ(outbox_.entradas.size(), 7);
  EXPECT_EQ(repo_->reenviarTodasUmaVez(), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM configuracoes WHERE chave = 'formas_pagamento_reenviadas_v1' AND valor = '1'"),
            1);
}
