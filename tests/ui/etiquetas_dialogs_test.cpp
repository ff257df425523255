// The two label dialogs on their own (the labels screen that hosts them comes later): the
// smart product selection over a stand-in search and over the real selection service, the
// promotion import on a real SQLite file, and the composed period and time pickers.
#include "screens/etiquetas/dialogs/modal_importar_promocao_dialog.h"
#include "screens/etiquetas/dialogs/modal_selecao_produtos_inteligente.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "screenshot.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_date_range_picker.h"
#include "widgets/date/app_time_field.h"
#include "widgets/date/custom_date_field.h"

namespace {

// A receipt line is set only when given. The dialog's key for an item is then product and line, as
// in "a_l1"; without a line it is the product id alone.
EtiquetaSelecaoProdutoItem itemSelecao(const QString& produto, int quantidade = 1, const QString& linha = {}) {
  EtiquetaSelecaoProdutoItem i;
  i.produtoId = produto;
  i.descricao = QStringLiteral("Produto ") + produto;
  i.codigoInterno = produto.toUpper();
  i.precoCentavos = 1250;
  i.quantidade = quantidade;
  if (!linha.isEmpty()) i.itemEntradaId = linha;
  return i;
}

class SelecaoEtiquetasTest : public ::testing::Test {
 protected:
  // The dialog may already be gone, hence the check. The wait lets the deferred deletion run while
  // the host window still exists, and the window goes last.
  void TearDown() override {
    if (dialogo_) dialogo_->deleteLater();
    QTest::qWait(5);
    janela_.reset();
  }

  ModalSelecaoProdutosInteligente* abrir(LabelProductSource origem = LabelProductSource::priceChange) {
    janela_ = std::make_unique<QWidget>();
    janela_->resize(1200, 820);
    janela_->show();
    SelecaoEtiquetasDependencias d;
    d.buscar = [this](const QVariantMap& filtros, LabelProductSource o) {
      // Recorded before the possible failure, so a search that throws is counted too.
      buscas_.append({filtros, o});
      if (falhar_) throw AppException(QStringLiteral("banco indisponível"));
      return respostas_;
    };
    d.carregarAuxiliares = [this] { return aux_; };
    dialogo_ = ModalSelecaoProdutosInteligente::show(
        janela_.get(), origem, [this](std::optional<QVariantMap> r) { resultados_.append(r); }, d);
    QTest::qWait(20);
    return dialogo_;
  }

  // Declared first, so it is created before the widgets below and destroyed after them.
  AppliedTheme tema_;
  std::unique_ptr<QWidget> janela_;
  // Becomes null by itself when the dialog is deleted, which is what lets TearDown test it.
  QPointer<ModalSelecaoProdutosInteligente> dialogo_;
  QList<QPair<QVariantMap, LabelProductSource>> buscas_;
  QList<EtiquetaSelecaoProdutoItem> respostas_;
  // An empty list means the callback has not run; an entry without a value means the dialog was
  // closed without a choice.
  QList<std::optional<QVariantMap>> resultados_;
  AuxiliaresSelecaoEtiquetas aux_;
  bool falhar_ = false;
};

TEST_F(SelecaoEtiquetasTest, EverySearchSelectsAllResultsWithTheirOwnCopies) {
  // one product on two receipt lines, and an item that asks for 0 copies
  respostas_ = {itemSelecao(QStringLiteral("a"), 3, QStringLiteral("l1")),
                itemSelecao(QStringLiteral("a"), 2, QStringLiteral("l2")), itemSelecao(QStringLiteral("b"), 0)};
  // The second promotion has no name and a status other than active, to bring out both fallback
  // texts in the filter list.
  aux_.promocoes = {{{"id", "p1"}, {"nome", "Natal"}, {"status", "ACTIVE"}}, {{"id", "p2"}, {"status", "DRAFT"}}};
  auto* d = abrir(LabelProductSource::purchaseEntry);
  ASSERT_EQ(buscas_.size(), 1);
  EXPECT_EQ(buscas_.first().first.size(), 15);  // every key, set or not
  // The same product on two receipt lines counts as two selections, since the key includes the
  // line.
  EXPECT_EQ(d->selecao().size(), 3);
  EXPECT_EQ(d->copias(QStringLiteral("a_l1")), 3);
  EXPECT_EQ(d->copias(QStringLiteral("a_l2")), 2);
  EXPECT_TRUE(d->checkTodos()->isChecked());
  EXPECT_EQ(d->textoContagem(), QStringLiteral("3 de 3 produtos selecionados"));
  EXPECT_EQ(d->botaoConfirmar()->label(), QStringLiteral("Adicionar 3 à Impressão"));
  saveScreenshot(d->card(), QStringLiteral("etiquetas_selecao"));

  d->alterarCopias(QStringLiteral("a_l1"), 1);
  d->alterarCopias(QStringLiteral("b"), -1);  // cannot go below 1
  EXPECT_EQ(d->copias(QStringLiteral("a_l1")), 4);
  // Deselecting one item is enough to clear the header checkbox. Selecting it again must not reset
  // the copies edited on the others.
  d->alternarSelecao(QStringLiteral("a_l2"));
  EXPECT_FALSE(d->checkTodos()->isChecked());
  d->alternarSelecao(QStringLiteral("a_l2"));
  EXPECT_EQ(d->copias(QStringLiteral("a_l1")), 4);  // kept across deselecting

  // choosing the current source does not search; another source does, and resets copies
  d->setOrigem(LabelProductSource::purchaseEntry);
  EXPECT_EQ(buscas_.size(), 1);
  d->setOrigem(LabelProductSource::promotion);
  ASSERT_EQ(buscas_.size(), 2);
  EXPECT_EQ(buscas_.last().second, LabelProductSource::promotion);
  // The edit to 4 is lost because the new search brings the items in afresh, each with its own
  // quantity.
  EXPECT_EQ(d->copias(QStringLiteral("a_l1")), 3);
  // Position 0 is taken by another entry, so the promotions start at 1.
  EXPECT_EQ(d->barraFiltros()->findChild<QComboBox*>(QStringLiteral("filtro_promocaoId"))->itemText(1),
            QStringLiteral("Natal (Ativa)"));
  EXPECT_EQ(d->barraFiltros()->findChild<QComboBox*>(QStringLiteral("filtro_promocaoId"))->itemText(2),
            QStringLiteral("Promoção (Outra)"));

  d->confirmarEFechar();
  ASSERT_EQ(resultados_.size(), 1);
  ASSERT_TRUE(resultados_.first().has_value());
  const QVariantMap r = *resultados_.first();
  EXPECT_EQ(r.value("source").value<LabelProductSource>(), LabelProductSource::promotion);
  const QVariantList itens = r.value("items").toList();
  ASSERT_EQ(itens.size(), 3);
  EXPECT_EQ(itens.at(0).value<EtiquetaSelecaoProdutoItem>().quantidade, 3);
  EXPECT_EQ(itens.at(2).value<EtiquetaSelecaoProdutoItem>().quantidade, 1);  // raised from 0
  EXPECT_EQ(itens.at(2).value<EtiquetaSelecaoProdutoItem>().source, LabelProductSource::promotion);
  // The result carries fewer filters than a search does: 8 keys here against the 15 sent. The set
  // depends on the source, and the promotion type belongs to this one.
  EXPECT_EQ(r.value("filters").toMap().keys().size(), 8);
  EXPECT_TRUE(r.value("filters").toMap().contains(QStringLiteral("tipoPromocao")));
}

TEST_F(SelecaoEtiquetasTest, EachCriterionSendsItsOwnKeys) {
  auto* d = abrir(LabelProductSource::lotExpiry);
  d->setFiltro(QStringLiteral("filtroValidade"), QStringLiteral("VENCIDOS"));
  d->setFiltro(QStringLiteral("periodoNovos"), QStringLiteral("30_DIAS"));
  // Must neither search nor wipe the earlier choice, so the last search still carries VENCIDOS.
  d->setFiltro(QStringLiteral("filtroValidade"), QString());  // an empty choice is ignored
  const QVariantMap m = buscas_.last().first;
  EXPECT_EQ(m.value("filtroValidade").toString(), QStringLiteral("VENCIDOS"));
  EXPECT_EQ(m.value("periodoNovos").toString(), QStringLiteral("30_DIAS"));
  // Never set in this test: filters of other criteria travel with their defaults.
  EXPECT_EQ(m.value("tipoPromocao").toString(), QStringLiteral("ATIVAS"));
  // no key that another criterion reads under another meaning
  EXPECT_FALSE(m.contains(QStringLiteral("tipo")));
  EXPECT_FALSE(m.contains(QStringLiteral("dias")));
  // One search on opening and one for each of the two real choices; the empty one adds none.
  EXPECT_EQ(buscas_.size(), 3);
  // Unlike the search, the result leaves out even the expiry filter set above.
  const QVariantMap filtros = d->filtrosDoResultado();
  for (const char* k :
       {"dataInicio", "dataFim", "promocaoId", "incluirSubcategorias", "filtroValidade", "periodoNovos"})
    EXPECT_FALSE(filtros.contains(QString::fromLatin1(k))) << k;
}

TEST_F(SelecaoEtiquetasTest, ACustomPeriodSearchesOnlyOnceARangeIsPicked) {
  auto* d = abrir(LabelProductSource::priceChange);
  const int antes = buscas_.size();
  // Choosing a custom period only brings up the date button. Searching now would run without
  // dates.
  d->setFiltro(QStringLiteral("periodo"), QStringLiteral("CUSTOM"));
  EXPECT_EQ(buscas_.size(), antes);
  EXPECT_EQ(d->textoBotaoPeriodo(), QStringLiteral("Selecionar Datas"));
  ASSERT_TRUE(d->barraFiltros()->findChild<AppButton*>(QStringLiteral("botaoPeriodo")));
  d->setPeriodoPersonalizado(QDate(2026, 3, 1), QDate(2026, 3, 5));
  ASSERT_EQ(buscas_.size(), antes + 1);
  const QVariantMap m = buscas_.last().first;
  EXPECT_EQ(m.value("dataInicio").toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
  // The end date is stretched to the last second of its day, so changes made during 5 March are
  // still inside the period.
  EXPECT_EQ(m.value("dataFim").toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59)));
  EXPECT_EQ(d->textoBotaoPeriodo(), QStringLiteral("01/03/2026 até 05/03/2026"));
}

TEST_F(SelecaoEtiquetasTest, AFailedSearchShowsTheEmptyStateAndClosingReturnsNothing) {
  respostas_ = {itemSelecao(QStringLiteral("a"))};
  falhar_ = true;
  auto* d = abrir();
  // The exception does not escape the dialog: it ends with no results and the loading state
  // switched off.
  EXPECT_TRUE(d->resultados().isEmpty());
  EXPECT_FALSE(d->carregando());
  EXPECT_FALSE(d->checkTodos()->isChecked());
  // With nothing listed, the toggle must not select anything or enable the confirm button.
  d->alternarTodos();
  EXPECT_TRUE(d->selecao().isEmpty());
  EXPECT_FALSE(d->botaoConfirmar()->isActive());
  falhar_ = false;
  d->executarBusca();
  EXPECT_EQ(d->selecao().size(), 1);
  // Closing reports back once and without a value, even though an item is selected at that point.
  d->fechar();
  QTest::qWait(10);
  ASSERT_EQ(resultados_.size(), 1);
  EXPECT_FALSE(resultados_.first().has_value());
}

// The dialog's own wiring: the process-wide selection service and look-up lists.
TEST(SelecaoEtiquetasReal, TheDefaultServiceListsPositiveStockPreselected) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The database copy is put in place before the first access to the helper, which then opens it.
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  std::shared_ptr<Database> db = DatabaseHelper::instance().database();
  // The second product has no stock, so a search by stock must list two of the three.
  for (const auto& [codigo, estoque] : {std::pair{"1", 5.0}, std::pair{"2", 0.0}, std::pair{"3", 2.0}}) {
    ProdutoModel p(QString::fromLatin1(codigo), QStringLiteral("Nestlé ") + QString::fromLatin1(codigo), 100, 900);
    p.estoque = estoque;
    {
      // The inner block ends this object's life right after the insert, well before the dialog
      // opens.
      const auto preparo = preparoDoTeste();
      db->insert(QStringLiteral("produtos"), p.toMap());
    }
  }
  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  std::optional<QVariantMap> resultado;
  // No dependencies are passed, so the dialog falls back on its own service and look-up lists.
  QPointer<ModalSelecaoProdutosInteligente> d = ModalSelecaoProdutosInteligente::show(
      &janela, LabelProductSource::stock, [&](std::optional<QVariantMap> r) { resultado = r; });
  QTest::qWait(50);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->resultados().size(), 2);
  EXPECT_EQ(d->selecao().size(), 2);
  // The three product names share their first word, and the brand list must hold it once.
  EXPECT_EQ(d->auxiliares().marcas, QStringList{QStringLiteral("Nestlé")});
  d->confirmarEFechar();
  ASSERT_TRUE(resultado);
  EXPECT_EQ(resultado->value("items").toList().size(), 2);
  QTest::qWait(5);
  // The test's own handle is released before the helper closes the connection. The temporary
  // folder, declared first, is removed last.
  db.reset();
  DatabaseHelper::instance().close();
}

class ImportarPromocaoTest : public ::testing::Test {
 protected:
  // The order matters: the folder must exist before the copy goes into it, and the copy before the
  // database is opened.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // each case's products and promotions are in once its window shows
    guarda_.armarAoAbrirJanela(db_);
  }
  // The dialog and window go first so that the guard checks a finished run. It does so before this
  // fixture lets go of the database and the helper closes it.
  void TearDown() override {
    if (dialogo_) dialogo_->deleteLater();
    QTest::qWait(5);
    janela_.reset();
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Inserts a product and returns its id. A deleted product keeps its row and only gains a
  // deletion time, so promotion items can still point to it.
  QString produto(const QString& codigo, qint64 preco, bool deletado = false) {
    ProdutoModel p(codigo, QStringLiteral("Item ") + codigo, 100, preco);
    QVariantMap row = p.toMap();
    if (deletado) row.insert(QStringLiteral("deletado_em"), QStringLiteral("2026-01-01T00:00:00Z"));
    {
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("produtos"), row);
    }
    return row.value(QStringLiteral("id")).toString();
  }

  // Inserts a promotion with its items. The dates run from yesterday to five days ahead, so it is
  // in force whenever the test runs.
  QString promocao(const QString& nome, const QList<PromocaoItemModel>& itens, int prioridade = 50) {
    const auto preparo = preparoDoTeste();
    PromocaoModel p;
    p.nome = nome;
    p.status = StatusPromocao::active;
    p.dataInicio = QDateTime::currentDateTime().addDays(-1);
    p.dataFim = QDateTime::currentDateTime().addDays(5);
    p.prioridade = prioridade;
    db_->insert(QStringLiteral("promocoes"), p.toMap());
    // Each item is copied because the promotion id has to be filled in, and the list is constant.
    for (PromocaoItemModel i : itens) {
      i.promocaoId = p.id;
      db_->insert(QStringLiteral("promocao_itens"), i.toMap());
    }
    return p.id;
  }

  // Either price form may be missing, and so may both: an item can belong to a promotion without
  // setting a price.
  static PromocaoItemModel item(const QString& produto, std::optional<qint64> fixo, std::optional<double> pct) {
    PromocaoItemModel i;
    i.produtoId = produto;
    i.precoPromocionalCentavos = fixo;
    i.percentualDesconto = pct;
    return i;
  }

  // Showing the window is what arms the guard, so products and promotions have to be inserted
  // before this is called.
  ModalImportarPromocaoDialog* abrir() {
    janela_ = std::make_unique<QWidget>();
    janela_->resize(1200, 800);
    janela_->show();
    dialogo_ = ModalImportarPromocaoDialog::show(
        janela_.get(), [this](std::optional<PromocaoItensSelecaoResultado> r) { resultados_.append(r); });
    QTest::qWait(30);
    return dialogo_;
  }

  AppliedTheme tema_;
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  GuardaDoTeste guarda_;
  std::unique_ptr<QWidget> janela_;
  QPointer<ModalImportarPromocaoDialog> dialogo_;
  QList<std::optional<PromocaoItensSelecaoResultado>> resultados_;
};

TEST_F(ImportarPromocaoTest, WithoutPromotionsNothingCanBeConfirmed) {
  auto* d = abrir();
  EXPECT_EQ(d->textoPainelPromocoes(), QStringLiteral("Nenhuma promoção encontrada"));
  EXPECT_EQ(d->textoPainelItens(), QStringLiteral("Selecione uma promoção à esquerda"));
  EXPECT_FALSE(d->botaoConfirmar()->isActive());
  // Confirming with nothing chosen must not call back at all; a cancel would have added an empty
  // result.
  d->confirmarEImportar();
  EXPECT_TRUE(resultados_.isEmpty());
}

TEST_F(ImportarPromocaoTest, TheFirstPromotionIsChosenWithEveryItemMarkedAndItsLabelPrices) {
  const QString cafe = produto(QStringLiteral("10"), 1005);
  const QString leite = produto(QStringLiteral("11"), 500);
  const QString sumido = produto(QStringLiteral("12"), 800, true);
  const QString arroz = produto(QStringLiteral("13"), 2000);
  // Five items over four products: one percentage, one fixed price above the normal 500, one
  // deleted product, and one product listed twice, first without a price and then at 1500.
  promocao(QStringLiteral("Semana do Café"),
           {item(cafe, std::nullopt, 10.0), item(leite, 600, std::nullopt), item(sumido, 700, std::nullopt),
            item(arroz, std::nullopt, std::nullopt), item(arroz, 1500, std::nullopt)},
           90);
  promocao(QStringLiteral("Outra"), {}, 10);
  auto* d = abrir();
  ASSERT_EQ(d->promocoes().size(), 2);
  ASSERT_TRUE(d->escolhida());
  EXPECT_EQ(d->escolhida()->nome, QStringLiteral("Semana do Café"));
  ASSERT_EQ(d->itens().size(), 5);
  EXPECT_EQ(d->marcados().size(), 4);  // two items of one product share a mark
  // Four marks against five items leave the header unchecked. In the test with two separate
  // products, two against two check it.
  EXPECT_FALSE(d->checkTodos()->isChecked());
  // Counts marks, the deleted product included. The four products returned below are a different
  // four: the five items less the deleted one.
  EXPECT_EQ(d->textoConfirmar(), QStringLiteral("Adicionar 4 Produtos à Impressão"));
  saveScreenshot(d->card(), QStringLiteral("etiquetas_importar_promocao"));

  // Text that is not a whole number above zero is ignored and the last good value stays: first the
  // initial 1, then the 3.
  for (const QString& t : {QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral("abc"), QString()})
    d->setTextoCopias(t);
  EXPECT_EQ(d->copias(), 1);
  d->setTextoCopias(QStringLiteral("3"));
  d->setTextoCopias(QStringLiteral("0"));
  EXPECT_EQ(d->copias(), 3);

  d->confirmarEImportar();
  ASSERT_EQ(resultados_.size(), 1);
  ASSERT_TRUE(resultados_.first());
  const PromocaoItensSelecaoResultado& r = *resultados_.first();
  // the soft-deleted product is left out; the product of two items comes twice
  ASSERT_EQ(r.produtosSelecionados.size(), 4);
  // Prices are in cents: 1005 less 10% is 904.5.
  EXPECT_EQ(r.precoPromocionalPorProduto.value(cafe), 905);    // 904.5 rounds up
  EXPECT_EQ(r.precoPromocionalPorProduto.value(leite), 600);   // kept even above the normal price
  EXPECT_EQ(r.precoPromocionalPorProduto.value(arroz), 1500);  // the later item's price
  EXPECT_FALSE(r.precoPromocionalPorProduto.contains(sumido));
  EXPECT_EQ(r.copiasPorProduto.value(cafe), 3);
}

TEST_F(ImportarPromocaoTest, MarksFollowTheHeaderCheckboxAndCancellingReturnsNothing) {
  const QString a = produto(QStringLiteral("20"), 300);
  const QString b = produto(QStringLiteral("21"), 400);
  const QString id = promocao(QStringLiteral("Dupla"), {item(a, 250, std::nullopt), item(b, 350, std::nullopt)});
  auto* d = abrir();
  EXPECT_TRUE(d->checkTodos()->isChecked());
  // With everything marked, the toggle clears all marks, and the confirm button goes inactive with
  // them.
  d->alternarTodos();
  EXPECT_TRUE(d->marcados().isEmpty());
  EXPECT_FALSE(d->botaoConfirmar()->isActive());
  d->alternarMarca(a);
  EXPECT_EQ(d->textoMarcados(), QStringLiteral("1 de 2 produtos marcados"));
  // a later load keeps the chosen promotion and its marks
  d->setSituacao(QStringLiteral("SCHEDULED"));
  // The only promotion is active, so filtering by scheduled empties the list. The choice and its
  // mark must hold even though the promotion is no longer listed.
  EXPECT_TRUE(d->promocoes().isEmpty());
  EXPECT_EQ(d->escolhida()->id, id);
  EXPECT_EQ(d->marcados().size(), 1);
  d->fechar();
  QTest::qWait(10);
  ASSERT_EQ(resultados_.size(), 1);
  EXPECT_FALSE(resultados_.first().has_value());
}

TEST(PeriodoEHorario, TheRangeMustHoldBothDatesInOrderAndWithinBounds) {
  const QDate ini(2020, 1, 1);
  const QDate fim(2026, 6, 30);
  // A single day is a valid range, since both ends count. The cases after it fail in turn for
  // reversed dates, a missing start, a start one day before the lower bound and an end one day
  // after the upper one.
  EXPECT_TRUE(AppDateRangeDialog::validar(QDate(2026, 1, 1), QDate(2026, 1, 1), ini, fim).isEmpty());
  EXPECT_FALSE(AppDateRangeDialog::validar(QDate(2026, 1, 2), QDate(2026, 1, 1), ini, fim).isEmpty());
  EXPECT_FALSE(AppDateRangeDialog::validar(std::nullopt, QDate(2026, 1, 1), ini, fim).isEmpty());
  EXPECT_FALSE(AppDateRangeDialog::validar(QDate(2019, 12, 31), QDate(2026, 1, 1), ini, fim).isEmpty());
  EXPECT_FALSE(AppDateRangeDialog::validar(QDate(2026, 1, 1), QDate(2026, 7, 1), ini, fim).isEmpty());

  QWidget janela;
  janela.resize(800, 600);
  janela.show();
  std::optional<AppDateRangeDialog::Range> escolhido;
  int respostas = 0;
  // Opened with its dates reversed, so that the first confirmation is refused without any input.
  auto* d = showAppDateRangePicker(&janela, ini, fim, {QDate(2026, 3, 1), QDate(2026, 2, 1)},
                                   [&](std::optional<AppDateRangeDialog::Range> r) {
                                     escolhido = r;
                                     ++respostas;
                                   });
  EXPECT_FALSE(d->confirmar());  // out of order: stays open with its message
  EXPECT_FALSE(d->erro().isEmpty());
  d->setPeriodo(QDate(2026, 2, 1), QDate(2026, 3, 1));
  EXPECT_TRUE(d->confirmar());
  QTest::qWait(10);
  // Two confirmations but one answer: the refused one must not reach the callback.
  EXPECT_EQ(respostas, 1);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(escolhido->second, QDate(2026, 3, 1));
}

TEST(PeriodoEHorario, TheTimeFieldShowsHoursAndMinutesAndTakesAPickedTime) {
  QWidget janela;
  janela.resize(600, 400);
  janela.show();
  QList<QTime> vistos;
  // The initial time carries 30 seconds, which the text leaves out, and both parts are padded to
  // two digits. The window owns the field.
  auto* campo = new AppTimeField(
      QTime(8, 5, 30), [&](const QTime& t) { vistos.append(t); }, {}, &janela);
  EXPECT_EQ(campo->text(), QStringLiteral("08:05"));
  AppDialog* d = campo->abrirPicker();
  ASSERT_TRUE(d);
  // The spin boxes are found by object name and set to the highest hour and minute of a day.
  d->findChild<QSpinBox*>(QStringLiteral("timeHour"))->setValue(23);
  d->findChild<QSpinBox*>(QStringLiteral("timeMinute"))->setValue(59);
  // The confirm button is looked up by its label, so changing that text would leave the picker
  // open and the list of seen times empty.
  for (AppButton* b : d->findChildren<AppButton*>())
    if (b->label() == QLatin1String("Confirmar")) b->click();
  QTest::qWait(10);
  ASSERT_EQ(vistos.size(), 1);
  EXPECT_EQ(campo->text(), QStringLiteral("23:59"));
  // dismissing changes nothing
  d = campo->abrirPicker();
  // A dismissed picker must not call back, so the count stays at the one time picked before.
  d->reject();
  QTest::qWait(10);
  EXPECT_EQ(vistos.size(), 1);
}

}  // namespace
