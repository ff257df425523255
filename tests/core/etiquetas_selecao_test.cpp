/*
 * Drives label selection and price-change tracking against a test database and a hand-set clock
 * that starts at kHoje. A test seeds products, price changes, promotions, suppliers or receipts,
 * calls buscar with a criterion and a filter map, and checks the ids, their order, prices and
 * notes. Raw inserts and updates run inside a short preparoDoTeste scope that ends before the
 * queries under test. EtiquetasPromocaoTest adds two stores and a promotion repository over the
 * same database and clock, so what salvar stores is what buscar then reads.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "models/etiqueta_selecao_produto_item.h"
#include "precos_fixture.h"
#include "repositories/historico_preco_repository.h"
#include "repositories/promocao_repository.h"
#include "services/labels/etiqueta_selecao_produto_service.h"
#include "services/pricing/price_service.h"
#include "support/preparo_do_teste.h"

namespace {

// Noon leaves room on both sides: an offset of two hours back gives 10:00, still on 15 June, so
// tests can place changes "today" by subtracting seconds.
const QDateTime kHoje = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::LocalTime);

// Gives local wall-clock text with milliseconds and no zone mark, the form price history uses:
// kHoje less 60 seconds becomes 2026-06-15T11:59:00.000. The width is fixed, so comparing such
// texts also compares the times.
QString local(const QDateTime& t) { return t.toString("yyyy-MM-ddTHH:mm:ss.zzz"); }

// Keeps order and repeats, so one comparison against a list checks which products were found, how
// they are sorted and that none comes twice.
QStringList idsDe(const QList<EtiquetaSelecaoProdutoItem>& itens) {
  QStringList out;
  for (const auto& i : itens) out << i.produtoId;
  return out;
}

class EtiquetasTest : public PrecosFixture {
 protected:
  void SetUp() override {
    PrecosFixture::SetUp();
    // The clock must exist before the two services, because both take its raw pointer. Moving it
    // later in a test therefore changes what "today" means for both at once.
    clock_ = std::make_unique<ManualClock>(kHoje.toUTC());
    service_ = std::make_unique<EtiquetaSelecaoProdutoService>(db_, clock_.get());
    precos_ = std::make_unique<PriceService>(db_, clock_.get());
  }

  // A price change at a local moment, with its pendency unless `semPendencia`.
  QString mudanca(const QString& produtoId, qint64 de, qint64 para, const QDateTime& quando,
                  const QString& status = "PENDING", bool semPendencia = false) {
    // Ids come from a counter that starts over with each test's fixture: the first change is
    // prch-1 and its pendency pcls-prch-1. The returned id lets a test tell which of several
    // changes a result points to.
    const QString id = "prch-" + QString::number(++seq_);
    {
      const auto preparo = preparoDoTeste();
      // The amount and percent columns are not filled in by this insert, so tests built on these
      // rows rest on the old and new prices.
      db_->insert("product_price_history", {{"id", id},
                                            {"uuid", id + "u"},
                                            {"product_id", produtoId},
                                            {"old_price_cents", de},
                                            {"new_price_cents", para},
                                            {"effective_at", local(quando)},
                                            {"changed_at", local(quando)},
                                            {"created_at", local(quando)}});
    }
    // Without this row the history entry stands alone, which lets a test check how a change with
    // no label status is read.
    if (!semPendencia) {
      const auto preparo = preparoDoTeste();
      db_->insert("price_change_label_status", {{"id", "pcls-" + id},
                                                {"uuid", "pcls-u" + id},
                                                {"price_history_id", id},
                                                {"product_id", produtoId},
                                                {"status", status},
                                                {"created_at", local(quando)},
                                                {"updated_at", local(quando)}});
    }
    return id;
  }

  // Puts the criterion first so that the filters can be left out; an empty map shows the defaults
  // the service applies to that criterion.
  QList<EtiquetaSelecaoProdutoItem> buscar(LabelProductSource c, const QVariantMap& f = {}) {
    return service_->buscarProdutos(f, c);
  }

  int seq_ = 0;
  // Declared before the services that hold its raw pointer: members are destroyed in reverse
  // order, so the clock outlives both.
  std::unique_ptr<ManualClock> clock_;
  std::unique_ptr<EtiquetaSelecaoProdutoService> service_;
  std::unique_ptr<PriceService> precos_;
};

// Follows changes from PriceService into history and label status. A recorded change adds one
// history row and one PENDING row; marking by product then turns the PENDING rows to SENT, keeping
// a batch id that was already there when no new one is given.
TEST_F(EtiquetasTest, PriceChangeWritesHistoryAndPrintingMarksItSent) {
  produto("a", "Arroz", 1000);
  produto("b", "Feijão", 0);
  produto("x", "Inativo", 500, {{"ativo", 0}});
  {
    const auto preparo = preparoDoTeste();
    // Equal prices, 1000 and 1000, are no change, so neither this call nor the next may leave a
    // history row.
    precos_->registrarSePrecoMudou({{"preco_venda_centavos", 1000}}, {{"preco_venda_centavos", 1000}}, "a", *db_);
  }
  {
    const auto preparo = preparoDoTeste();
    precos_->registrarSePrecoMudou({}, {{"preco_venda_centavos", 1000}}, "a", *db_);  // no new price: unchanged
  }
  EXPECT_EQ(contar("SELECT COUNT(*) FROM product_price_history"), 0);

  {
    const auto preparo = preparoDoTeste();
    // New values come first and old ones second: 1250 - 1000 gives 250 cents, and 250 / 1000 gives
    // 25 percent. Swapping the maps would turn the sign around.
    precos_->registrarSePrecoMudou({{"preco_venda_centavos", 1250}}, {{"preco_venda_centavos", 1000}}, "a", *db_);
  }
  // The query has no ORDER BY, so these checks must run while this is the one row in the table.
  // first() also needs at least one row.
  const DbRow h = db_->rawQuery("SELECT * FROM product_price_history").first();
  EXPECT_EQ(h.value("change_amount_cents").toLongLong(), 250);
  EXPECT_DOUBLE_EQ(h.value("change_percent").toDouble(), 25.0);
  EXPECT_TRUE(h.value("id").toString().startsWith("prch-"));
  EXPECT_FALSE(h.value("changed_at").toString().endsWith("Z"));  // local wall-clock text
  {
    const auto preparo = preparoDoTeste();
    precos_->registrarSePrecoMudou({{"preco_venda_centavos", 300}}, {}, "b", *db_);
  }
  EXPECT_DOUBLE_EQ(db_->rawQuery("SELECT change_percent FROM product_price_history WHERE product_id = 'b'")
                       .first()
                       .value("change_percent")
                       .toDouble(),
                   0.0);
  {
    const auto preparo = preparoDoTeste();
    precos_->registrarSePrecoMudou({{"preco_venda_centavos", 1300}}, {{"preco_venda_centavos", 1250}}, "a", *db_);
  }
  {
    const auto preparo = preparoDoTeste();
    precos_->registrarSePrecoMudou({{"preco_venda_centavos", 600}}, {{"preco_venda_centavos", 500}}, "x", *db_);
  }

  // The four rows are 1250 and 1300 for a, 300 for b and 600 for x. Rows are counted here, active
  // products by contarPendentes.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM price_change_label_status WHERE status = 'PENDING'"), 4);
  EXPECT_EQ(precos_->contarPendentes(), 2);  // a twice, b; the inactive product is not counted

  {
    const auto preparo = preparoDoTeste();
    // Gives b a batch beforehand, so that marking it later without a batch shows whether the
    // stored id survives.
    db_->execute("UPDATE price_change_label_status SET batch_id = 'lote-antigo' WHERE product_id = 'b'");
  }
  {
    // the print dispatch marks them inside its act of managing products
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
    // An empty list must mark nothing rather than everything. The return value counts rows and not
    // products, which is why the single product a gives 2.
    EXPECT_EQ(precos_->atenderPendenciasPorProdutos({}), 0);
    EXPECT_EQ(precos_->atenderPendenciasPorProdutos({"a"}, QString("lote-1"), QString("job-1")), 2);
    EXPECT_EQ(precos_->atenderPendenciasPorProdutos({"b"}), 1);
    EXPECT_EQ(precos_->atenderPendenciasPorProdutos({"a", "b"}), 0);  // nothing pending any more
  }
  const DbRows a = db_->rawQuery("SELECT * FROM price_change_label_status WHERE product_id = 'a'");
  for (const DbRow& r : a) {
    EXPECT_EQ(r.value("status"), "SENT");
    EXPECT_EQ(r.value("batch_id"), "lote-1");
    EXPECT_EQ(r.value("job_id"), "job-1");
    EXPECT_FALSE(r.value("printed_at").isNull());
  }
  EXPECT_EQ(
      db_->rawQuery("SELECT batch_id FROM price_change_label_status WHERE product_id = 'b'").first().value("batch_id"),
      "lote-antigo");
  // x still has its PENDING row, as it was not passed to the marking call, yet the count is 0
  // because the product is inactive.
  EXPECT_EQ(precos_->contarPendentes(), 0);
}

// Several changes of one product within the period must give one label, running from the first old
// price to the last new one. Two changes for a, two for b, a SENT one for c and one from yesterday
// for d separate the filters from each other.
TEST_F(EtiquetasTest, PriceChangeSelectionCollapsesAProductsChanges) {
  produto("a", "Arroz", 1200);
  produto("b", "Feijão", 900);
  produto("c", "Café", 1500);
  produto("d", "Doce", 700);
  mudanca("a", 1000, 1100, kHoje.addSecs(-3600));
  const QString ultimaA = mudanca("a", 1100, 1200, kHoje.addSecs(-60));
  mudanca("b", 900, 950, kHoje.addSecs(-7200));
  mudanca("b", 950, 900, kHoje.addSecs(-100));
  mudanca("c", 1400, 1500, kHoje.addSecs(-50), "SENT");
  mudanca("d", 800, 700, kHoje.addDays(-1), "PENDING", true);  // yesterday, no pendency row

  // Without filters, today's pending changes are wanted, so c (SENT) and d (yesterday) drop out. b
  // comes first because its earliest change is at 10:00, an hour before a's, although b's latest
  // change is not the newest.
  auto hoje = buscar(LabelProductSource::priceChange);
  ASSERT_EQ(idsDe(hoje), (QStringList{"b", "a"}));  // first met first
  // The old price comes from the earliest change, 1000 and not the 1100 of the second one, while
  // the history id is that of the latest.
  EXPECT_EQ(hoje[1].precoAnteriorCentavos, 1000);
  EXPECT_EQ(hoje[1].precoCentavos, 1200);
  EXPECT_EQ(hoje[1].historyId, ultimaA);
  EXPECT_EQ(hoje[1].formattedChange().left(1), "+");
  EXPECT_EQ(hoje[0].precoAnteriorCentavos, hoje[0].precoCentavos);  // up and back down
  // A net change of zero gives an empty text, not a signed zero, unlike the "+" that a gets.
  EXPECT_TRUE(hoje[0].formattedChange().isEmpty());
  EXPECT_EQ(hoje[1].extraData.value("old_price_cents").toLongLong(), 1000);

  EXPECT_EQ(idsDe(buscar(LabelProductSource::priceChange, {{"somentePendentes", false}})),
            (QStringList{"b", "a", "c"}));
  // b passes although its net change is zero, so the filter looks at single changes, here 950 to
  // 900, and not at the collapsed result.
  EXPECT_EQ(idsDe(buscar(LabelProductSource::priceChange, {{"tipoVariacao", "REDUCOES"}})), QStringList{"b"});
  // The term is trimmed and matched without regard to case. b also has an increase, 900 to 950, so
  // it is the term that leaves a alone.
  EXPECT_EQ(idsDe(buscar(LabelProductSource::priceChange, {{"tipoVariacao", "AUMENTOS"}, {"termoBusca", " ARR "}})),
            QStringList{"a"});

  // somentePendentes is not given, so its default still applies, and d passes it with no status
  // row: a missing row counts as pending.
  const auto ontem = buscar(LabelProductSource::priceChange, {{"periodo", "ONTEM"}});
  ASSERT_EQ(idsDe(ontem), QStringList{"d"});
  EXPECT_EQ(ontem[0].labelStatus, PriceLabelStatus::pending);
  // CUSTOM without dates gives the same result as today's search instead of failing or opening the
  // period to everything.
  EXPECT_EQ(idsDe(buscar(LabelProductSource::priceChange, {{"periodo", "CUSTOM"}})), (QStringList{"b", "a"}));
  // The three are a, b and d; c falls in the period but is already SENT.
  EXPECT_EQ(buscar(LabelProductSource::priceChange, {{"periodo", "7_DIAS"}}).size(), 3);

  // a change in the last second of the day still belongs to it
  produto("e", "Erva", 100);
  // A day that ended at 23:59:59.000 would lose this change by half a second. It also lies after
  // the clock's noon, so the period has to run to the end of the day and not just to now.
  mudanca("e", 90, 100, QDateTime(kHoje.date(), QTime(23, 59, 59, 500), Qt::LocalTime));
  EXPECT_TRUE(idsDe(buscar(LabelProductSource::priceChange)).contains("e"));
}

class EtiquetasPromocaoTest : public EtiquetasTest {
 protected:
  // The base SetUp runs first because it creates the clock handed to the repository. Stores A and
  // B let a test limit a promotion to one of them.
  void SetUp() override {
    EtiquetasTest::SetUp();
    repo_ = std::make_unique<PromocaoRepository>(db_, *port_, clock_.get());
    filial("A");
    filial("B");
  }

  // Stores the promotion as active whatever its dates, so the period alone tells running, coming
  // and finished ones apart. An empty store list means it applies to all stores. Tests need the
  // returned model for its id.
  PromocaoModel salvar(const QString& nome, const QList<PromocaoItemModel>& itens, int prioridade = 50,
                       QDateTime inicio = kHoje.addDays(-1), QDateTime fim = kHoje.addDays(5),
                       const QStringList& lojas = {}) {
    PromocaoModel p;
    p.nome = nome;
    p.prioridade = prioridade;
    p.status = StatusPromocao::active;
    p.dataInicio = inicio;
    p.dataFim = fim;
    p.aplicaTodasFiliais = lojas.isEmpty();
    const auto preparo = preparoDoTeste();
    return repo_->salvar(p, lojas, itens, "x");
  }

  // An empty optional leaves the price or percentage unset, which is not the same as passing 0;
  // the "tipo" item below relies on a price that is present but zero.
  static PromocaoItemModel item(const QString& produtoId, TipoPromocaoItem tipo, std::optional<qint64> preco,
                                std::optional<double> pct, double qmin = 1.0) {
    PromocaoItemModel i;
    i.produtoId = produtoId;
    i.tipoPromocao = tipo;
    i.precoPromocionalCentavos = preco;
    i.percentualDesconto = pct;
    i.quantidadeMinima = qmin;
    return i;
  }

  // Matches on product and promotion together, because one product can be listed under several
  // promotions, as "prio" is. A missing pair gives -1, which no expected price equals, so an
  // absent label fails the check.
  qint64 precoDe(const QList<EtiquetaSelecaoProdutoItem>& itens, const QString& produtoId, const QString& promocaoId) {
    for (const auto& i : itens)
      if (i.produtoId == produtoId && i.promocaoId == promocaoId) return i.precoCentavos;
    return -1;
  }

  // Destroyed before the base fixture's members, so the clock it was given is still alive at that
  // point.
  std::unique_ptr<PromocaoRepository> repo_;
};

// Six products each isolate one pricing rule: half-cent rounding, a fixed price of zero, a minimum
// quantity, a store limit, competing priorities and a plain percentage. Searching as store A and
// then as store B shows that the price depends on where the label is used.
TEST_F(EtiquetasPromocaoTest, LabelsShowThePriceTheCounterCharges) {
  produto("meio", "Meio centavo", 101);
  produto("tipo", "Preço fixo sem preço", 1000);
  produto("qtd", "Leve três", 1000);
  produto("loja", "Só na loja B", 1000);
  produto("prio", "Duas promoções", 1000);
  produto("pct", "Dez por cento", 1999);
  const auto p = salvar("Campanha", {item("meio", TipoPromocaoItem::percentualDesconto, {}, 50.0),
                                     // a fixed-price item without its price charges the plain price
                                     item("tipo", TipoPromocaoItem::precoFixo, 0, 10.0),
                                     item("qtd", TipoPromocaoItem::precoFixo, 700, {}, 3),
                                     item("prio", TipoPromocaoItem::precoFixo, 900, {}),
                                     item("pct", TipoPromocaoItem::percentualDesconto, {}, 10.0)});
  const auto soB = salvar("Só B", {item("loja", TipoPromocaoItem::precoFixo, 800, {})}, 50, kHoje.addDays(-1),
                          kHoje.addDays(5), {"B"});
  salvar("Prioritária", {item("prio", TipoPromocaoItem::precoFixo, 950, {})}, 90);

  const auto itens = buscar(LabelProductSource::promotion, {{"filialId", "A"}});
  // Half of 101 is 50.5; the discount rounds to 51 and leaves 50. Rounding the price itself would
  // give 51.
  EXPECT_EQ(precoDe(itens, "meio", p.id), 50);  // the discount is rounded, not the price
  // The item also carries 10 percent, but its type is fixed price, so the percentage is ignored:
  // the result is 1000 and not 900.
  EXPECT_EQ(precoDe(itens, "tipo", p.id), 1000);
  EXPECT_EQ(precoDe(itens, "qtd", p.id), 700);  // at the item's minimum quantity
  // The promotion is limited to store B, yet its item is still listed for store A, at the plain
  // price.
  EXPECT_EQ(precoDe(itens, "loja", soB.id), 1000);
  // Looked up under Campanha, whose own price is 900, the label shows 950 because Prioritária has
  // priority 90 against 50. The lower price does not win.
  EXPECT_EQ(precoDe(itens, "prio", p.id), 950);  // the counter applies the higher priority
  // Ten percent of 1999 is 199.9, rounded to 200, so 1799 remains.
  EXPECT_EQ(precoDe(itens, "pct", p.id), 1799);
  // The previous price is the product's sale price, also where the promotion changes nothing. An
  // id missing from this table reads as 0 and would fail against a nonzero sale price.
  const QHash<QString, qint64> venda{{"meio", 101},  {"tipo", 1000}, {"qtd", 1000},
                                     {"loja", 1000}, {"prio", 1000}, {"pct", 1999}};
  for (const auto& i : itens) EXPECT_EQ(i.precoAnteriorCentavos, venda.value(i.produtoId)) << i.produtoId.toStdString();
  const auto emB = buscar(LabelProductSource::promotion, {{"filialId", "B"}, {"promocaoId", soB.id}});
  ASSERT_EQ(emB.size(), 1);
  EXPECT_EQ(emB[0].precoCentavos, 800);
  EXPECT_EQ(emB[0].notes, "Campanha: Só B");
  EXPECT_EQ(emB[0].extraData.value("is_encerrada"), false);
}

// Sets stored status against period: one active but not begun, one active but over, one running
// but stored as scheduled. The tipo filter must pick the right one, and a finished promotion swaps
// the roles of the two prices.
TEST_F(EtiquetasPromocaoTest, PromotionKindsOfSelection) {
  produto("a", "Arroz", 1000);
  produto("b", "Feijão", 800);
  // Starts on 16 June at 08:00, the local day after the clock's 15 June.
  const auto amanha = salvar("Amanhã", {item("a", TipoPromocaoItem::precoFixo, 850, {})}, 50,
                             QDateTime(kHoje.date().addDays(1), QTime(8, 0), Qt::LocalTime), kHoje.addDays(3));
  const auto acabou = salvar("Acabou", {item("b", TipoPromocaoItem::percentualDesconto, {}, 25.0)}, 50,
                             kHoje.addDays(-5), kHoje.addDays(-2));
  PromocaoModel agendada;  // stored as scheduled although its period has begun
  agendada.nome = "Agendada";
  agendada.status = StatusPromocao::scheduled;
  agendada.dataInicio = kHoje.addDays(-1);
  agendada.dataFim = kHoje.addDays(1);
  {
    const auto preparo = preparoDoTeste();
    // Goes to the repository directly, because the salvar helper would store the promotion as
    // active.
    repo_->salvar(agendada, {}, {item("a", TipoPromocaoItem::precoFixo, 900, {})}, "x");
  }

  EXPECT_TRUE(buscar(LabelProductSource::promotion).isEmpty());  // ATIVAS wants the stored status
  const auto comeca = buscar(LabelProductSource::promotion, {{"tipo", "COMECA_AMANHA"}});
  // Agendada also holds product a, but it began yesterday, so one result shows that the start day
  // is checked and not just the product.
  ASSERT_EQ(comeca.size(), 1);
  EXPECT_EQ(comeca[0].promocaoId, amanha.id);
  EXPECT_EQ(comeca[0].precoCentavos, 850);  // priced as from its start

  const auto fim = buscar(LabelProductSource::promotion, {{"tipo", "ENCERRADAS"}});
  ASSERT_EQ(fim.size(), 1);
  EXPECT_EQ(fim[0].promocaoId, acabou.id);
  // After the end the label goes back to 800, and the previous price is the promotional one: 800
  // less 25 percent is 600.
  EXPECT_EQ(fim[0].precoCentavos, 800);
  EXPECT_EQ(fim[0].precoAnteriorCentavos, 600);
  EXPECT_TRUE(fim[0].notes->startsWith("Promoção encerrada em "));
  EXPECT_EQ(fim[0].extraData.value("is_encerrada"), true);
}

// Promotions keep UTC text; a local day must be compared in that form, or a promotion that
// starts late in the evening lands on the wrong day.
TEST_F(EtiquetasPromocaoTest, DayBoundsOfPromotionsFollowLocalTime) {
  // A null array means the variable was not set, which differs from set but empty; the restore
  // further down needs that difference.
  const QByteArray tzAntes = qgetenv("TZ");
  // POSIX zone strings count hours west of Greenwich as positive, so this means UTC-3 with -03 as
  // the zone's name. tzset makes the C library read the new value.
  qputenv("TZ", "<-03>3");
  tzset();
  produto("a", "Arroz", 1000);
  // Noon is built again after the zone change, since kHoje was made under the earlier zone. In UTC
  // it is 15:00.
  const QDateTime meioDia(QDate(2026, 6, 15), QTime(12, 0), Qt::LocalTime);
  clock_->set(meioDia.toUTC());
  // 22:30 on 16 June in UTC-3 is 01:30 on 17 June in UTC. Taking the day from the UTC text would
  // put the start two days ahead and COMECA_AMANHA would miss it.
  const auto noite = salvar("Noite", {item("a", TipoPromocaoItem::precoFixo, 850, {})}, 50,
                            QDateTime(QDate(2026, 6, 16), QTime(22, 30), Qt::LocalTime), meioDia.addDays(5));
  const auto comeca = buscar(LabelProductSource::promotion, {{"tipo", "COMECA_AMANHA"}});
  const auto hoje = buscar(LabelProductSource::promotion, {{"tipo", "COMECA_HOJE"}});
  // The zone is put back before the first ASSERT, because a failing ASSERT leaves the test at once
  // and later tests would then run in UTC-3.
  if (tzAntes.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", tzAntes);
  tzset();
  ASSERT_EQ(comeca.size(), 1);
  EXPECT_EQ(comeca[0].promocaoId, noite.id);
  EXPECT_TRUE(hoje.isEmpty());
}

// Runs the criteria that read the product table. Stocks of 5, 1, 0 and 3 and expiry dates one day
// past and ten days ahead are chosen so that each filter gives a different set or order.
TEST_F(EtiquetasTest, ProductTableCriteria) {
  produto("a", "Arroz Tio", 1000, {{"estoque", 5.0}, {"codigo_interno", "ARZ-1"}});
  produto("b", "Feijão 100%", 800, {{"estoque", 1.0}, {"estoque_minimo", 2.0}});
  produto("c", "Café", 1500, {{"estoque", 0.0}, {"data_validade", DateFormatter::toIsoString(kHoje.addDays(-1))}});
  produto("d", "Doce", 700,
          {{"estoque", 3.0}, {"lote", "L1"}, {"data_validade", DateFormatter::toIsoString(kHoje.addDays(10))}});
  // Inactive, so it is absent from the lists expected below, even though its name would match a
  // search for Arroz.
  produto("x", "Arroz inativo", 10, {{"ativo", 0}});

  // A blank term finds nothing, rather than matching the whole table.
  EXPECT_TRUE(buscar(LabelProductSource::manual, {{"termoBusca", "   "}}).isEmpty());
  EXPECT_EQ(idsDe(buscar(LabelProductSource::manual, {{"termoBusca", "ARZ"}})), QStringList{"a"});
  EXPECT_EQ(idsDe(buscar(LabelProductSource::manual, {{"termoBusca", "789A"}})), QStringList{"a"});
  // The percent sign has to be matched as typed. As a LIKE wildcard it would let this term match
  // text that merely holds a 0.
  EXPECT_EQ(idsDe(buscar(LabelProductSource::manual, {{"termoBusca", "0%"}})), QStringList{"b"});

  struct Caso {
    const char* nome;
    LabelProductSource::Valor criterio;
    QVariantMap filtros;
    QStringList esperado;
  };
  const Caso casos[] = {
      {"stock default", LabelProductSource::stock, {}, {"a", "d", "b"}},
      {"stock with another criterion's tipo", LabelProductSource::stock, {{"tipo", "ATIVAS"}}, {"a", "d", "b", "c"}},
      {"low stock", LabelProductSource::stock, {{"tipo", "ESTOQUE_BAIXO"}}, {"b"}},
      {"no stock", LabelProductSource::stock, {{"tipo", "SEM_ESTOQUE"}}, {"c"}},
      {"expiring in 30 days", LabelProductSource::lotExpiry, {}, {"d"}},
      {"expiring in 5 days", LabelProductSource::lotExpiry, {{"dias", 5}}, {}},
      {"expired", LabelProductSource::lotExpiry, {{"tipo", "VENCIDOS"}}, {"c"}},
      {"lot or expiry", LabelProductSource::lotExpiry, {{"tipo", "TODOS"}}, {"c", "d"}},
      {"brand in the description", LabelProductSource::brand, {{"marca", "TIO"}}, {"a"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(idsDe(buscar(c.criterio, c.filtros)), c.esperado);
  }
  const auto lotes = buscar(LabelProductSource::lotExpiry, {{"tipo", "TODOS"}});
  EXPECT_TRUE(lotes[0].notes->startsWith("Vencido em "));
  EXPECT_TRUE(lotes[1].notes->startsWith("Vence em "));

  // a batch line without a product does not hide every product
  {
    const auto preparo = preparoDoTeste();
    db_->execute(
        "INSERT INTO label_print_batches (id, uuid, template_id, name, created_at, updated_at) VALUES ('lb', 'lbu', "
        "'sys_tpl_40x30_simples', 'Lote', 'x', 'x')");
  }
  {
    const auto preparo = preparoDoTeste();
    // In SQL, NOT IN against a set that holds a NULL is never true, which is how the row without a
    // product could empty the result. The other row takes a out of it.
    db_->execute(
        "INSERT INTO label_print_batch_items (id, uuid, batch_id, product_id, snapshot_json, created_at, updated_at) "
        "VALUES ('i1', 'u1', 'lb', 'a', '{}', 'x', 'x'), ('i2', 'u2', 'lb', NULL, '{}', 'x', 'x')");
  }
  const auto semEtiqueta = buscar(LabelProductSource::withoutLabel);
  EXPECT_EQ(idsDe(semEtiqueta), (QStringList{"c", "d", "b"}));
  EXPECT_EQ(semEtiqueta[0].notes, "Sem etiqueta impressa no Balcora");
}

// Covers products linked to a supplier and lines of a goods receipt. The supplier search gives a
// product once however many links it has, whereas receipt lines stay separate even for the same
// product.
TEST_F(EtiquetasTest, SupplierAndGoodsReceipt) {
  produto("a", "Arroz", 1000);
  produto("b", "Feijão", 800);
  {
    const auto preparo = preparoDoTeste();
    db_->execute(
        "INSERT INTO fornecedores (id, razao_social, criado_em, atualizado_em) VALUES ('f1', 'Atacadão', 'x', "
        "'x')");
  }
  // Two links between the same product and supplier, so a plain join would list b twice.
  for (const char* id : {"l1", "l2"}) {
    const auto preparo = preparoDoTeste();
    db_->execute(
        "INSERT INTO produto_fornecedor (id, produto_id, fornecedor_id, criado_em, atualizado_em) VALUES (?, "
        "'b', 'f1', 'x', 'x')",
        {id});
  }
  const auto porFornecedor = buscar(LabelProductSource::supplier, {{"fornecedorId", "f1"}});
  ASSERT_EQ(idsDe(porFornecedor), QStringList{"b"});
  EXPECT_EQ(porFornecedor[0].supplierId, "f1");

  {
    const auto preparo = preparoDoTeste();
    db_->execute(
        "INSERT INTO pre_entradas (id, empresa_id, fornecedor_id, fornecedor_nome_fantasia, chave_nfe, numero_nfe, "
        "data_emissao, criado_em, atualizado_em) VALUES ('pe1', 'empresa-principal', 'f1', 'Atacadão', 'chave', '123', "
        "?, 'x', 'x')",
        {local(kHoje.addDays(-3))});
  }
  auto linha = [&](const QString& id, const QString& produtoId, double qtd) {
    {
      const auto preparo = preparoDoTeste();
      // The stock quantity is stored with its fraction; turning it into a whole number of labels
      // is left to the search.
      db_->execute(
          "INSERT INTO pre_entrada_itens (id, pre_entrada_id, numero_item, codigo_produto_fornecedor, "
          "descricao_xml, produto_id, quantidade_estoque, atualizado_em) VALUES (?, 'pe1', 1, 'X', 'X', ?, ?, "
          "'x')",
          {id, produtoId, qtd});
    }
  };
  linha("r1", "a", 2.5);
  linha("r2", "a", 0.4);
  const auto recebidos = buscar(LabelProductSource::purchaseEntry);
  ASSERT_EQ(recebidos.size(), 2);
  // 2.5 units give 3 labels and 0.4 gives 1, where rounding to the nearest whole number would
  // leave none for the second line.
  EXPECT_EQ(recebidos[0].quantidade, 3);
  EXPECT_EQ(recebidos[1].quantidade, 1);
  // Both lines carry product a from the same receipt, so a key made of product and receipt alone
  // would make them collide.
  EXPECT_NE(recebidos[0].uniqueKey(), recebidos[1].uniqueKey());
  EXPECT_EQ(recebidos[0].notes, "Entrada NF 123 • Atacadão");
  EXPECT_EQ(buscar(LabelProductSource::purchaseEntry, {{"preEntradaId", "outra"}}).size(), 0);
  // The receipt was issued three days before kHoje, so twenty more days make it 23 days old.
  clock_->advanceSecs(20 * 86400);
  EXPECT_TRUE(buscar(LabelProductSource::purchaseEntry).isEmpty());  // older than 15 days

  // The copy takes a new quantity and keeps the notes and source. It is made from the list read
  // before the clock moved.
  const auto copia = recebidos[0].copyWith(5);
  EXPECT_EQ(copia.quantidade, 5);
  EXPECT_EQ(copia.notes, recebidos[0].notes);
  EXPECT_EQ(copia.source, LabelProductSource::purchaseEntry);
}

}  // namespace

namespace {

// The map the selection dialog sends: every criterion's value at once, as it opens.
QVariantMap mapaDoDialogo(const QVariantMap& mudancas = {}) {
  // Unset choices are present as null values, so a search has to treat a null like a missing key.
  // The shared keys tipo and dias are left out: promotions, expiry and new products have
  // tipoPromocao, filtroValidade and periodoNovos.
  QVariantMap m{{"termoBusca", ""},           {"periodo", "HOJE"},
                {"dataInicio", QVariant()},   {"dataFim", QVariant()},
                {"somentePendentes", true},   {"tipoVariacao", "TODOS"},
                {"tipoPromocao", "ATIVAS"},   {"promocaoId", QVariant()},
                {"categoriaId", QVariant()},  {"incluirSubcategorias", true},
                {"marca", QVariant()},        {"fornecedorId", QVariant()},
                {"preEntradaId", QVariant()}, {"filtroValidade", "TODOS"},
                {"periodoNovos", "HOJE"}};
  // insert replaces the value under an existing key, so a test names just the choices that differ
  // from the dialog's opening state.
  for (auto it = mudancas.constBegin(); it != mudancas.constEnd(); ++it) m.insert(it.key(), it.value());
  return m;
}

// With the full map present, a criterion must not pick up a value meant for another. Registration
// ages of one hour, 3, 20 and 60 days and expiry at -1, 12 and 40 days put a product on each side
// of the limits.
TEST_F(EtiquetasTest, EachCriterionReadsItsOwnKeyFromTheDialogsMap) {
  const auto criado = [](const QDateTime& t) { return QVariantMap{{"criado_em", DateFormatter::toIsoString(t)}}; };
  produto("a", "Arroz", 1000, {{"estoque", 5.0}, {"criado_em", DateFormatter::toIsoString(kHoje.addSecs(-3600))}});
  produto("c", "Café", 1500,
          {{"estoque", 0.0},
           {"data_validade", DateFormatter::toIsoString(kHoje.addDays(-1))},
           {"criado_em", DateFormatter::toIsoString(kHoje.addDays(-3))}});
  produto("d", "Doce", 700,
          {{"estoque", 3.0},
           {"lote", "L1"},
           {"data_validade", DateFormatter::toIsoString(kHoje.addDays(40))},
           {"criado_em", DateFormatter::toIsoString(kHoje.addDays(-20))}});
  // No stock is given here, and the case for products out of stock expects e beside c.
  produto("e", "Ervilha", 400, criado(kHoje.addDays(-60)));
  {
    const auto preparo = preparoDoTeste();
    db_->execute("UPDATE produtos SET lote = 'L9', data_validade = ? WHERE id = 'e'",
                 {DateFormatter::toIsoString(kHoje.addDays(12))});
  }

  struct Caso {
    const char* nome;
    LabelProductSource::Valor criterio;
    QVariantMap filtros;
    QStringList esperado;
  };
  const Caso casos[] = {
      // the promotion situation no longer reaches the stock: positive stock only
      {"stock", LabelProductSource::stock, mapaDoDialogo(), {"a", "d"}},
      {"every lot", LabelProductSource::lotExpiry, mapaDoDialogo(), {"c", "e", "d"}},
      {"expiring within 30 days",
       LabelProductSource::lotExpiry,
       mapaDoDialogo({{"filtroValidade", "VENCEM_30_DIAS"}}),
       {"e"}},
      {"expired", LabelProductSource::lotExpiry, mapaDoDialogo({{"filtroValidade", "VENCIDOS"}}), {"c"}},
      {"registered today", LabelProductSource::newProducts, mapaDoDialogo(), {"a"}},
      {"last 7 days", LabelProductSource::newProducts, mapaDoDialogo({{"periodoNovos", "7_DIAS"}}), {"a", "c"}},
      {"last 30 days", LabelProductSource::newProducts, mapaDoDialogo({{"periodoNovos", "30_DIAS"}}), {"a", "c", "d"}},
      // callers that send the shared keys keep their meaning
      {"shared tipo for stock", LabelProductSource::stock, {{"tipo", "SEM_ESTOQUE"}}, {"c", "e"}},
      {"shared dias for new products", LabelProductSource::newProducts, {{"dias", 30}}, {"a", "c", "d"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(idsDe(buscar(c.criterio, c.filtros)), c.esperado);
  }
}

// The dialog's default ATIVAS hides a promotion that starts tomorrow, and changing tipoPromocao
// alone brings it up. If that key were not read, both searches would give the same result.
TEST_F(EtiquetasPromocaoTest, ThePromotionSituationComesUnderItsOwnKey) {
  produto("a", "Arroz", 1000);
  const auto amanha = salvar("Amanhã", {item("a", TipoPromocaoItem::precoFixo, 850, {})}, 50,
                             QDateTime(kHoje.date().addDays(1), QTime(8, 0), Qt::LocalTime), kHoje.addDays(3));
  EXPECT_TRUE(buscar(LabelProductSource::promotion, mapaDoDialogo()).isEmpty());
  const auto comeca = buscar(LabelProductSource::promotion, mapaDoDialogo({{"tipoPromocao", "COMECA_AMANHA"}}));
  ASSERT_EQ(comeca.size(), 1);
  EXPECT_EQ(comeca[0].promocaoId, amanha.id);
}

}  // namespace
