// The promotions screen and its form on a real SQLite file, through the real repository
// and current-promotions service: defaults, refusals, the category import, conflicts,
// cancelling and archiving from the list, labels, and screenshots of list and form.
#include "screens/promocoes/promocoes_screen.h"
#include "support/banco_modelo.h"
#include "widgets/list/app_list_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "applied_theme.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_status_badge.h"
#include "screens/promocoes/promocao_form_page.h"
#include "screenshot.h"
#include "services/pricing/promocao_edicao.h"
#include "support/guarda_outbox.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_time_field.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

// The text of the toast card or alert now on screen (empty: none).
QString avisoPromocoes() {
  // QApplication::allWidgets() has no defined order, and the loop keeps the last visible match, so
  // with two notices on screen either text may come back.
  QString out;
  for (QWidget* w : QApplication::allWidgets()) {
    auto* l = qobject_cast<QLabel*>(w);
    if (l && (l->objectName() == QLatin1String("toastMessage") || l->objectName() == QLatin1String("alertMessage")) &&
        l->isVisible())
      out = l->text();
  }
  return out;
}

// Open dialogs are rejected, as if the user had cancelled them, while toast cards are only marked
// for deletion. The short wait runs the event loop so that the marked cards are really gone when
// the function returns.
void fecharAlertasPromocoes() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("appToastCard")) w->deleteLater();
  QTest::qWait(5);
}

template <typename T>
T* dialogoAberto(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(nome) && w->isVisible()) return qobject_cast<T*>(w);
  return nullptr;
}

// Matches the visible label exactly and returns null when no button under raiz carries it, so a
// renamed button shows up at the caller's dereference.
AppButton* botaoCom(QWidget* raiz, const QString& rotulo) {
  for (AppButton* b : raiz->findChildren<AppButton*>())
    if (b->label() == rotulo) return b;
  return nullptr;
}

// Each test gets its own database file and at most one live screen. Rows a test needs beforehand
// go in under guarda_.semVigiar, which keeps them apart from the writes of the screen that the
// guard checks in TearDown.
class PromocoesScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy has to be in place before the handle is fetched, because everything below, the
    // screen included, works on the database that DatabaseHelper hands out.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    ASSERT_TRUE(db_);
    // what the screen writes from here on reaches the other terminals
    guarda_.armar(db_);
  }
  void TearDown() override {
    // The order matters: dialogs close while their screen still exists, the screen goes before the
    // guard checks so that its last writes are counted, and the local handle is released before
    // the helper closes the file.
    fecharAlertasPromocoes();
    screen_.reset();
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Saving and changing status are left unset here, which leaves the screen on its real path; the
  // failure tests take this set and replace just one of those functions with one that throws. The
  // lambdas capture the fixture, so the screen must not outlive it.
  PromocoesDependencias deps() {
    PromocoesDependencias d;
    d.usuarioNome = [] { return QStringLiteral("Maria Gerente"); };
    // Reads lojas_ at the moment of the call, so a test that needs several stores fills the list
    // before it opens the screen.
    d.lojas = [this] { return lojas_; };
    // Stands in for the label printing and records the products it was given, so a test can tell
    // both that it was called and with what.
    d.abrirEtiquetas = [this](QWidget*, const QList<ProdutoModel>& produtos) { etiquetas_.append(produtos); };
    return d;
  }

  // The returned reference dies with the next screen_.reset(). A test that opens a second screen
  // resets first, because make_unique builds the new screen before the assignment destroys the old
  // one.
  PromocoesScreen& abrir(std::optional<QString> produtoId = std::nullopt, PromocoesDependencias d = {}) {
    // An empty usuarioNome is taken as "no dependencies given" and the whole argument is replaced.
    // A customised set must therefore start from deps(), or its other functions are lost.
    if (!d.usuarioNome) d = deps();
    screen_ = std::make_unique<PromocoesScreen>(produtoId, d);
    screen_->resize(1366, 820);
    screen_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    QTest::qWait(20);
    return *screen_;
  }

  // The price is in cents, so 999 means 9,99. An empty categoria leaves the product without a
  // category. The returned id is the one the model generated, read from the same map that was
  // inserted.
  QString produto(const QString& codigo, const QString& descricao, qint64 preco, const QString& categoria = {}) {
    ProdutoModel p(codigo, descricao, 100, preco);
    if (!categoria.isEmpty()) p.categoriaId = categoria;
    QVariantMap row = p.toMap();
    guarda_.semVigiar([&] { db_->insert(QStringLiteral("produtos"), row); });
    return row.value(QStringLiteral("id")).toString();
  }

  // A promotion stored as given, with one item per product id.
  PromocaoModel promocao(const QString& nome, StatusPromocao status, const QDateTime& inicio, const QDateTime& fim,
                         const QStringList& produtos = {}, int prioridade = 50) {
    // Rows go straight into the tables, past the checks of the form, so a test can store states
    // the form refuses, such as an active promotion without products. The model returned is not
    // given its items; whoever needs them has to read the database.
    PromocaoModel p;
    p.nome = nome;
    p.status = status;
    p.dataInicio = inicio;
    p.dataFim = fim;
    p.prioridade = prioridade;
    guarda_.semVigiar([&] {
      db_->insert(QStringLiteral("promocoes"), p.toMap());
      // Every item points at the id the model already has, so the promotion row and its items
      // agree without reading anything back.
      for (const QString& id : produtos) {
        PromocaoItemModel i;
        i.promocaoId = p.id;
        i.produtoId = id;
        i.precoPromocionalCentavos = 500;
        db_->insert(QStringLiteral("promocao_itens"), i.toMap());
      }
    });
    return p;
  }

  QVariantMap linhaPromocao(const QString& id) {
    // There is no filter on deletado_em, so an archived promotion is still found. A missing row
    // gives an empty map, whose values read as empty text or 0 rather than crashing the test.
    const auto rows = db_->rawQuery(QStringLiteral("SELECT * FROM promocoes WHERE id = ?"), {id});
    return rows.isEmpty() ? QVariantMap{} : rows.first();
  }

  AppliedTheme tema_;
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<PromocoesScreen> screen_;
  // Empty unless a test fills it, and with no stores to choose from the form keeps its store panel
  // hidden.
  QList<FilialModel> lojas_;
  QList<ProdutoModel> etiquetas_;
};

// Walks one form through its refusals in turn, blank name, no products, bad period, and then saves
// it. Each step corrects only what the previous refusal named, so each message can be tied to one
// rule.
TEST_F(PromocoesScreenTest, ANewFormStartsWithTheDefaultsAndRefusesAnActivePromotionWithoutProducts) {
  PromocoesScreen& s = abrir();
  EXPECT_TRUE(s.mostradas().isEmpty());
  EXPECT_TRUE(s.lista()->findChild<QWidget*>(QStringLiteral("promocoesVazio")));
  saveScreenshot(&s, QStringLiteral("promocoes_vazia"));

  s.abrirFormulario(std::nullopt);
  PromocaoFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  QTest::qWait(10);
  const QDate hoje = QDate::currentDate();
  EXPECT_EQ(f->titulo(), QStringLiteral("Nova Promoção / Campanha"));
  EXPECT_EQ(f->inicioCompleto(), QDateTime(hoje, QTime(8, 0, 0)));
  // The default period covers the whole last day: a form opened on the 1st runs from the 1st at
  // 08:00:00 to the 8th at 23:59:59.
  EXPECT_EQ(f->fimCompleto(), QDateTime(hoje.addDays(7), QTime(23, 59, 59)));
  EXPECT_EQ(f->prioridade(), 50);
  EXPECT_EQ(f->status(), StatusPromocao::active);
  EXPECT_TRUE(f->aplicaTodasFiliais());
  EXPECT_FALSE(f->configuracoesAvancadas()->isVisible());
  // one store: nothing to choose
  EXPECT_FALSE(f->painelLojas()->isVisible());

  // a blank name is the first refusal
  EXPECT_FALSE(f->salvar());
  EXPECT_TRUE(f->campoNome()->findChildren<QLabel*>().size() > 0);
  // The blanks around the name are deliberate; the stored row is compared with the trimmed text
  // further down.
  f->campoNome()->setText(QStringLiteral("  Semana do Consumidor "));
  EXPECT_FALSE(f->salvar());
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Adicione pelo menos um produto para ativar a promoção."));
  EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT id FROM promocoes")).isEmpty());

  // an end one minute before the start is refused with the period message
  f->setPeriodo(hoje, QTime(10, 0), hoje, QTime(9, 59));
  // A draft is exempt from the product rule, so the next refusal can only come from the period.
  f->setStatus(StatusPromocao::draft);
  EXPECT_FALSE(f->salvar());
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("A data e hora de fim deve ser posterior ao início da promoção."));
  // the same minute is accepted, and a draft needs no products
  f->setPeriodo(hoje, QTime(10, 0), hoje, QTime(10, 0));
  // The end minute counts up to its last second, so 10:00 to 10:00 is stored as 10:00:00 to
  // 10:00:59 and the end is still later than the start.
  ASSERT_TRUE(f->salvar());
  EXPECT_FALSE(s.mostrandoFormulario());
  const auto rows = db_->rawQuery(QStringLiteral("SELECT * FROM promocoes"));
  // Exactly one row also proves that none of the refused saves left anything behind.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("nome").toString(), QStringLiteral("Semana do Consumidor"));
  EXPECT_EQ(rows.first().value("status").toString(), QStringLiteral("DRAFT"));
  EXPECT_EQ(rows.first().value("descricao").toString(), QString());
  EXPECT_EQ(rows.first().value("criado_por").toString(), QStringLiteral("Maria Gerente"));
  // The list shows the new draft without being reopened, so a successful save also reloads it.
  ASSERT_EQ(s.mostradas().size(), 1);
}

// Drives the import dialog as a user would and then checks three results together: the rounded
// prices, the conflict count, and what a repeated import does.
TEST_F(PromocoesScreenTest, CategoryImportRoundsThePriceAndConflictsCountPromotionProductPairs) {
  const QString t = QStringLiteral("2026-01-01T00:00:00Z");
  guarda_.semVigiar([&] {
    db_->insert(QStringLiteral("categorias"),
                {{"id", "cat-beb"}, {"nome", "Sucos e Águas"}, {"ativo", 1}, {"criado_em", t}, {"atualizado_em", t}});
  });
  const QString suco = produto(QStringLiteral("101"), QStringLiteral("Suco de Uva 1L"), 999, QStringLiteral("cat-beb"));
  const QString agua =
      produto(QStringLiteral("102"), QStringLiteral("Água Mineral 500ml"), 250, QStringLiteral("cat-beb"));
  // This product has no category, so it must stay out of the import; if the filter failed, the
  // form would hold three items instead of two.
  produto(QStringLiteral("103"), QStringLiteral("Sabão em Pó"), 1590);
  const QDateTime agora = QDateTime::currentDateTime();
  // the juice is in two other live promotions: two pairs
  promocao(QStringLiteral("Outra A"), StatusPromocao::active, agora.addDays(-1), agora.addDays(30), {suco});
  promocao(QStringLiteral("Outra B"), StatusPromocao::draft, agora.addDays(-1), agora.addDays(30), {suco});
  // A cancelled promotion is no conflict. The water appears in this one alone, so it adds nothing
  // to the count.
  promocao(QStringLiteral("Cancelada"), StatusPromocao::canceled, agora.addDays(-1), agora.addDays(30), {agua});

  PromocoesScreen& s = abrir();
  s.abrirFormulario(std::nullopt);
  PromocaoFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  AppDialog* d = f->adicionarLotePorCategoria();
  ASSERT_TRUE(d);
  QTest::qWait(10);
  auto* importar = d->findChild<AppButton*>(QStringLiteral("importarLote"));
  ASSERT_TRUE(importar);
  // no category chosen: the press does nothing
  QTest::mouseClick(importar, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  auto* categoria = d->findChild<AppDropdown*>(QStringLiteral("categoriaLote"));
  categoria->combo()->setCurrentIndex(categoria->combo()->findText(QStringLiteral("Sucos e Águas")));
  // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user, so
  // the signal is sent by hand for the dialog to notice the category.
  Q_EMIT categoria->combo()->activated(categoria->combo()->currentIndex());
  auto* desconto = d->findChild<AppTextField*>(QStringLiteral("descontoLote"));
  // Selecting the text first makes the typed 25 replace the offered discount instead of being
  // added to its digits.
  desconto->input()->selectAll();
  QTest::keyClicks(desconto->input(), QStringLiteral("25"));
  // The button was already pressed once without a category, and AppButton ignores presses that
  // follow too closely, so the guard time has to run out before the real one.
  QTest::qWait(AppButton::kGuardMs + 20);
  QTest::mouseClick(importar, Qt::LeftButton);
  QTest::qWait(20);
  ASSERT_EQ(f->itens().size(), 2);
  for (const PromocaoItemModel& i : f->itens()) {
    // With 25 percent off, 999 gives 749.25, which rounds down to 749, and 250 gives 187.5, which
    // rounds up to 188.
    const qint64 esperado = i.produtoId == suco ? 749 : 188;  // 187.5 up
    EXPECT_EQ(i.precoPromocionalCentavos, esperado);
    EXPECT_EQ(i.percentualDesconto, 25.0);
  }
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("2 produtos adicionados à promoção!"));
  // The juice counts once for "Outra A" and once for "Outra B", so one product yields two
  // conflicts, and the warning text carries the same number.
  EXPECT_EQ(f->conflitos().size(), 2);
  EXPECT_TRUE(f->avisoConflitos().startsWith(QStringLiteral("Atenção: 2 produto(s) já possuem outras promoções")));

  // a second import of the same category adds nothing and says 0
  d = f->adicionarLotePorCategoria();
  categoria = d->findChild<AppDropdown*>(QStringLiteral("categoriaLote"));
  categoria->combo()->setCurrentIndex(categoria->combo()->findText(QStringLiteral("Sucos e Águas")));
  Q_EMIT categoria->combo()->activated(categoria->combo()->currentIndex());
  QTest::mouseClick(d->findChild<AppButton*>(QStringLiteral("importarLote")), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(f->itens().size(), 2);
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("0 produtos adicionados à promoção!"));
  f->campoNome()->setText(QStringLiteral("Festival de Bebidas"));
  saveScreenshot(f, QStringLiteral("promocao_formulario"));

  // removing the juice clears the warning; removing the last item clears it too
  for (int i = f->itens().size() - 1; i >= 0; --i)
    if (f->itens().at(i).produtoId == suco) f->removerItem(i);
  // The water is still in the form here, which shows again that its cancelled promotion is not a
  // conflict.
  EXPECT_TRUE(f->conflitos().isEmpty());
  f->removerItem(0);
  EXPECT_TRUE(f->avisoConflitos().isEmpty());
}

// Edits a single item through a run of good and bad values. A refused value must leave the last
// good one in place, and a change to one field must not reset the others.
TEST_F(PromocoesScreenTest, RowEditsIgnoreBadInputAndKeepEachOther) {
  const QString id = produto(QStringLiteral("201"), QStringLiteral("Café 500g"), 1000);
  PromocoesScreen& s = abrir();
  s.abrirFormulario(std::nullopt);
  PromocaoFormPage* f = s.formulario();
  ProdutoModel cafe(QStringLiteral("201"), QStringLiteral("Café 500g"), 100, 1000);
  // The model built here has an id of its own; it takes the stored one so that the form works with
  // the product that is in the database.
  cafe.id = id;
  f->adicionarItem(cafe);
  ASSERT_EQ(f->itens().size(), 1);
  // A newly added item starts at 10 percent off: 1000 becomes 900.
  EXPECT_EQ(f->itens().first().calcularPrecoFinal(1000), 900);
  // the same product again within the double-input window is dropped silently; later it is refused
  f->adicionarItem(cafe);
  EXPECT_TRUE(avisoPromocoes().isEmpty());
  // Waits past the double-input window, so that the next call counts as a deliberate second
  // attempt and gets an answer.
  QTest::qWait(260);
  f->adicionarItem(cafe);
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Este produto já foi adicionado à promoção."));
  EXPECT_EQ(f->itens().size(), 1);

  // The decimal comma is accepted, giving 2.5. Zero and a word are not quantities, so the two
  // calls after this one leave 2.5 standing.
  f->setQuantidadeMinimaItem(0, QStringLiteral("2,5"));
  f->setQuantidadeMinimaItem(0, QStringLiteral("0"));
  f->setQuantidadeMinimaItem(0, QStringLiteral("dois"));
  // Money typed with a comma is stored in cents: "7,49" becomes 749.
  f->setValorItem(0, QStringLiteral("7,49"));
  EXPECT_EQ(f->itens().first().quantidadeMinima, 2.5);
  EXPECT_EQ(f->itens().first().precoPromocionalCentavos, 749);

  f->setTipoItem(0, TipoPromocaoItem::percentualDesconto);
  // no stored percentage yet: the field offers 10.0 while the price stays the base
  EXPECT_EQ(f->campoValor(0)->text(), QStringLiteral("10.0"));
  EXPECT_EQ(f->itens().first().calcularPrecoFinal(1000), 1000);
  f->setValorItem(0, QStringLiteral("20"));
  // 150 percent is out of range and is dropped, so the 20 set just before remains.
  f->setValorItem(0, QStringLiteral("150"));
  EXPECT_EQ(f->itens().first().percentualDesconto, 20.0);
  EXPECT_EQ(f->itens().first().precoPromocionalCentavos, 749);  // both stored values stay
  // At 20 percent off, 1000 becomes 800, a saving of 200, and with one item the average is that
  // same 200.
  EXPECT_EQ(f->calcularEconomiaMedia(), 200);
  EXPECT_EQ(f->itens().first().quantidadeMinima, 2.5);
}

// Separates the stored status from the state shown. The row says CANCELED, yet badge and totals go
// by the inactive flag and the dates, while the filter goes by the stored status.
TEST_F(PromocoesScreenTest, CancellingFromTheListStoresCanceledAndTheBadgeReadsInactive) {
  const QString id = produto(QStringLiteral("301"), QStringLiteral("Biscoito"), 500);
  const QDateTime agora = QDateTime::currentDateTime();
  const PromocaoModel viva =
      promocao(QStringLiteral("Biscoito em dobro"), StatusPromocao::active, agora.addDays(-1), agora.addDays(5), {id});
  // Stored as active but ended two days ago, so its badge must read "FINALIZADA" from the date
  // alone.
  promocao(QStringLiteral("Verão passado"), StatusPromocao::active, agora.addDays(-30), agora.addDays(-2), {}, 100);
  PromocoesScreen& s = abrir();
  ASSERT_EQ(s.mostradas().size(), 2);
  EXPECT_EQ(PromocoesScreen::acoesDoMenu(StatusPromocao::finished),
            (QStringList{QStringLiteral("etiquetas"), QStringLiteral("editar"), QStringLiteral("excluir")}));
  EXPECT_TRUE(PromocoesScreen::acoesDoMenu(StatusPromocao::scheduled).contains(QStringLiteral("cancelar")));
  saveScreenshot(&s, QStringLiteral("promocoes_lista"));

  AppOverlayDialog* d = s.cancelarPromocao(viva);
  ASSERT_TRUE(d);
  QTest::qWait(10);
  // Leaving by "Voltar" must write nothing, which the status read straight from the table
  // confirms.
  botaoCom(d, QStringLiteral("Voltar"))->click();
  QTest::qWait(10);
  EXPECT_EQ(linhaPromocao(viva.id).value("status").toString(), QStringLiteral("ACTIVE"));

  d = s.cancelarPromocao(viva);
  QTest::qWait(10);
  d->findChild<AppButton*>(QStringLiteral("confirmarCancelamento"))->click();
  QTest::qWait(20);
  const QVariantMap row = linhaPromocao(viva.id);
  EXPECT_EQ(row.value("status").toString(), QStringLiteral("CANCELED"));
  // Cancelling also clears ativo, and this is what makes the badge read "INATIVA" further down.
  EXPECT_EQ(row.value("ativo").toInt(), 0);
  EXPECT_EQ(row.value("atualizado_por").toString(), QStringLiteral("Maria Gerente"));
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Promoção cancelada com sucesso!"));
  QStringList badges;
  for (AppStatusBadge* b : s.lista()->findChildren<AppStatusBadge*>(QStringLiteral("badgeSituacao")))
    if (b->isVisible()) badges << b->label();
  // Sorted so that the comparison does not depend on the order in which the badges are found.
  badges.sort();
  EXPECT_EQ(badges, (QStringList{QStringLiteral("FINALIZADA"), QStringLiteral("INATIVA")}));
  const PromocaoEdicao::Totais t = PromocaoEdicao::totais(s.todas(), QDateTime::currentDateTime());
  // Neither promotion counts as active: one has ended and the other is switched off. The cancelled
  // one is missing from canceladas as well, because the totals follow the state shown.
  EXPECT_EQ(t.ativas, 0);
  EXPECT_EQ(t.canceladas, 0);
  // the stored status keeps it under "Canceladas"
  s.setFiltroSituacao(QStringLiteral("CANCELED"));
  ASSERT_EQ(s.mostradas().size(), 1);
  EXPECT_EQ(s.mostradas().first().id, viva.id);
}

// Covers two actions with a precondition: labels are refused for a promotion without products, and
// archiving is refused until a real reason is typed. Archiving keeps the row and marks it instead
// of deleting it.
TEST_F(PromocoesScreenTest, ArchivingNeedsAReasonAndLabelsNeedProducts) {
  const QString id = produto(QStringLiteral("401"), QStringLiteral("Chocolate"), 800);
  const QDateTime agora = QDateTime::currentDateTime();
  const PromocaoModel comItens =
      promocao(QStringLiteral("Páscoa"), StatusPromocao::active, agora.addDays(-1), agora.addDays(5), {id});
  const PromocaoModel vazia =
      promocao(QStringLiteral("Rascunho vazio"), StatusPromocao::draft, agora.addDays(-1), agora.addDays(5));
  PromocoesScreen& s = abrir();

  s.imprimirEtiquetasDaPromocao(vazia);
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Esta promoção não possui produtos vinculados."));
  EXPECT_TRUE(etiquetas_.isEmpty());
  // Clears the first notice, so that its text cannot be mistaken for a later one.
  fecharAlertasPromocoes();
  // The model passed in carries no items, so the product recorded below must have been looked up
  // by the screen.
  s.imprimirEtiquetasDaPromocao(comItens);
  ASSERT_EQ(etiquetas_.size(), 1);
  EXPECT_EQ(etiquetas_.first().id, id);

  AppOverlayDialog* d = s.excluirPromocao(comItens);
  QTest::qWait(10);
  auto* motivo = d->findChild<AppTextField*>(QStringLiteral("motivoExclusao"));
  // Blanks alone count as no reason: the dialog stays open and the row is not marked as deleted.
  motivo->setText(QStringLiteral("   "));
  d->findChild<AppButton*>(QStringLiteral("confirmarExclusao"))->click();
  QTest::qWait(10);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(linhaPromocao(comItens.id).value("deletado_em").isValid() &&
               !linhaPromocao(comItens.id).value("deletado_em").isNull());
  motivo->setText(QStringLiteral(" Fim de estoque "));
  // The confirm button was pressed a moment ago with the blank reason, so its guard time must pass
  // before it accepts another press.
  QTest::qWait(AppButton::kGuardMs + 20);
  d->findChild<AppButton*>(QStringLiteral("confirmarExclusao"))->click();
  QTest::qWait(20);
  const QVariantMap row = linhaPromocao(comItens.id);
  // The row can still be read after archiving, with the reason trimmed and the status changed to
  // INACTIVE.
  EXPECT_EQ(row.value("motivo_delecao").toString(), QStringLiteral("Fim de estoque"));
  EXPECT_EQ(row.value("status").toString(), QStringLiteral("INACTIVE"));
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Promoção arquivada com sucesso!"));
  ASSERT_EQ(s.todas().size(), 1);
  EXPECT_EQ(s.todas().first().id, vazia.id);
}

// Saves an edited promotion on the real path and then repeats the edit with a save that throws.
// The first half guards the fields the form does not show, the second the state of the form after
// a failure.
TEST_F(PromocoesScreenTest, EditingKeepsTheStoredIdentityAndAFailedSaveKeepsTheFormOpen) {
  const QString id = produto(QStringLiteral("501"), QStringLiteral("Queijo"), 3000);
  const QDateTime agora = QDateTime::currentDateTime();
  PromocaoModel p =
      promocao(QStringLiteral("Queijos"), StatusPromocao::scheduled, agora.addDays(2), agora.addDays(9), {id}, 77);
  // Sets a version and an author that the model p does not know, so the form must be opened from
  // the list, which has read the row again.
  guarda_.semVigiar([&] {
    db_->rawQuery(QStringLiteral("UPDATE promocoes SET version = 4, criado_por = 'Ana' WHERE id = ?"), {p.id});
  });
  // Two stores are needed for the store panel to have a choice to offer, unlike in the test of the
  // defaults.
  lojas_ = {FilialModel(), FilialModel()};
  lojas_[0].id = QStringLiteral("f1");
  lojas_[0].nome = QStringLiteral("Centro");
  lojas_[1].id = QStringLiteral("f2");
  lojas_[1].nome = QStringLiteral("Bairro");
  lojas_[1].codigo = QStringLiteral("02");

  PromocoesScreen& s = abrir();
  s.abrirFormulario(s.mostradas().first());
  PromocaoFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->titulo(), QStringLiteral("Editar Promoção"));
  ASSERT_EQ(f->itens().size(), 1);  // read again with its items
  // a priority and a status the drop-downs do not offer are kept
  EXPECT_EQ(f->prioridade(), 77);
  EXPECT_EQ(f->status(), StatusPromocao::scheduled);
  f->setAplicaTodasFiliais(false);
  QTest::qWait(10);
  EXPECT_FALSE(f->painelLojas()->isHidden());
  // No store was ticked, and the save is still accepted: the flag is stored as 0 and
  // promocao_filiais stays empty.
  ASSERT_TRUE(f->salvar());
  const QVariantMap row = linhaPromocao(p.id);
  EXPECT_EQ(row.value("uuid").toString(), p.uuid);
  EXPECT_EQ(row.value("version").toInt(), 5);  // carried over, then raised once by the save
  EXPECT_EQ(row.value("criado_por").toString(), QStringLiteral("Ana"));
  EXPECT_EQ(row.value("prioridade").toInt(), 77);
  EXPECT_EQ(row.value("status").toString(), QStringLiteral("SCHEDULED"));
  EXPECT_EQ(row.value("aplica_todas_filiais").toInt(), 0);
  EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT * FROM promocao_filiais WHERE promocao_id = ?"), {p.id}).isEmpty());

  PromocoesDependencias falha = deps();
  // Takes the place of the real save and fails before anything is written. The text of the
  // exception must reach the user, after the fixed prefix.
  falha.salvarPromocao = [](const PromocaoModel&, const QStringList&, const QList<PromocaoItemModel>&,
                            const QString&) -> PromocaoModel { throw AppException(QStringLiteral("disco cheio")); };
  screen_.reset();
  PromocoesScreen& s2 = abrir(std::nullopt, falha);
  s2.abrirFormulario(s2.mostradas().first());
  EXPECT_FALSE(s2.formulario()->salvar());
  EXPECT_TRUE(s2.mostrandoFormulario());
  // The saving flag must be lowered on failure too, or the open form would go on looking busy.
  EXPECT_FALSE(s2.formulario()->salvando());
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Falha ao salvar promoção: disco cheio"));
}

// Given a product id, the screen goes directly to a form already filled with that product; an id
// that matches no product leaves the list showing.
TEST_F(PromocoesScreenTest, OpeningForAProductPrefillsAWeekLongPromotion) {
  const QString id = produto(QStringLiteral("601"), QStringLiteral("Azeite 500ml"), 2990);
  PromocoesScreen& s = abrir(id);
  // The form opens from the event loop after the screen is shown, so the test gives it time before
  // looking.
  QTest::qWait(20);
  ASSERT_TRUE(s.mostrandoFormulario());
  PromocaoFormPage* f = s.formulario();
  EXPECT_EQ(f->titulo(), QStringLiteral("Editar Promoção"));
  ASSERT_EQ(f->itens().size(), 1);
  // The prefilled price is 10 percent off: 2990 becomes 2691.
  EXPECT_EQ(f->itens().first().precoPromocionalCentavos, 2691);
  EXPECT_EQ(f->fimCompleto().time().second(), 59);
  // Start and end share the same clock minute seven days apart, and the end runs to second 59,
  // hence 7 times 86400 plus 59, or 604859 seconds.
  EXPECT_EQ(f->inicioCompleto().secsTo(f->fimCompleto()), 7 * 86400 + 59);
  // onCancel() returns the stored callback and the second pair of parentheses runs it, as pressing
  // the button would.
  f->rodape()->onCancel()();
  EXPECT_FALSE(s.mostrandoFormulario());

  screen_.reset();
  PromocoesScreen& s2 = abrir(QStringLiteral("nao-existe"));
  QTest::qWait(20);
  EXPECT_FALSE(s2.mostrandoFormulario());
}

// Checks the keyboard path from the search box: F2 opens a new form, Escape closes it, and F3
// opens the selected row.
TEST_F(PromocoesScreenTest, KeysOpenNewAndSelectedPromotionsAndEscapeClosesTheForm) {
  const QDateTime agora = QDateTime::currentDateTime();
  // The higher priority is listed first, so "Alta" is row 0 and "Baixa" row 1.
  promocao(QStringLiteral("Alta"), StatusPromocao::draft, agora.addDays(-1), agora.addDays(5), {}, 100);
  const PromocaoModel segunda =
      promocao(QStringLiteral("Baixa"), StatusPromocao::draft, agora.addDays(-1), agora.addDays(5), {}, 10);
  PromocoesScreen& s = abrir();
  ASSERT_EQ(s.mostradas().size(), 2);
  QWidget* busca = s.barra()->findChild<QLineEdit*>();
  busca->setFocus();
  QTest::keyClick(busca, Qt::Key_F2);
  QTRY_VERIFY(s.mostrandoFormulario());
  EXPECT_EQ(s.formulario()->titulo(), QStringLiteral("Nova Promoção / Campanha"));
  QTest::qWait(300);  // the kit's key debouncer
  // focusWidget() is null when no window is active, as can happen on a desktop without a window
  // manager, so the key then goes to the form itself.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : s.formulario(), Qt::Key_Escape);
  QTRY_VERIFY(!s.mostrandoFormulario());
  QTest::qWait(300);

  busca->setFocus();
  QTest::keyClick(busca, Qt::Key_Down);
  // The first Down moves from the search box into the list at row 0, so the second must go to
  // whichever widget has the focus now, and it lands on row 1.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(s.linhaSelecionada(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
  QTRY_VERIFY(s.mostrandoFormulario());
  EXPECT_EQ(s.formulario()->campoNome()->text(), segunda.nome);
}

TEST_F(PromocoesScreenTest, AFailedCancelSaysSoAndChangesNothing) {
  const QDateTime agora = QDateTime::currentDateTime();
  const PromocaoModel p = promocao(QStringLiteral("Fim de semana"), StatusPromocao::active, agora.addDays(-1),
                                   agora.addDays(2), {produto(QStringLiteral("701"), QStringLiteral("Pão"), 90)});
  PromocoesDependencias d = deps();
  // Throws in place of the status change. Unlike a failed save, the notice is a general sentence
  // without the text of the exception.
  d.alterarStatus = [](const QString&, const QString&) -> bool {
    throw AppException(QStringLiteral("banco bloqueado"));
  };
  PromocoesScreen& s = abrir(std::nullopt, d);
  AppOverlayDialog* dlg = s.cancelarPromocao(p);
  QTest::qWait(10);
  dlg->findChild<AppButton*>(QStringLiteral("confirmarCancelamento"))->click();
  QTest::qWait(20);
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("Não foi possível cancelar a promoção."));
  EXPECT_EQ(linhaPromocao(p.id).value("status").toString(), QStringLiteral("ACTIVE"));
}

// Uses the real status change with a promotion that was never stored, as if another terminal had
// removed it. Finding no row must be told apart from success, and must not create one.
TEST_F(PromocoesScreenTest, CancellingAPromotionThatNoLongerExistsIsNotReportedAsDone) {
  const QDateTime agora = QDateTime::currentDateTime();
  PromocaoModel fantasma;
  fantasma.nome = QStringLiteral("Apagada em outro caixa");
  fantasma.dataInicio = agora.addDays(-1);
  fantasma.dataFim = agora.addDays(1);
  PromocoesScreen& s = abrir();
  AppOverlayDialog* dlg = s.cancelarPromocao(fantasma);
  QTest::qWait(10);
  dlg->findChild<AppButton*>(QStringLiteral("confirmarCancelamento"))->click();
  QTest::qWait(20);
  EXPECT_EQ(avisoPromocoes(), QStringLiteral("A promoção não foi encontrada. A lista foi atualizada."));
  EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT id FROM promocoes")).isEmpty());
}

// The start time chosen by keys: Enter on "Horário" goes on to "Data de Término" with the time
// kept; F4 opens the time picker, Enter through it confirms, and the keys go on to "Data de
// Término" and its time, never opening the first picker again.
TEST_F(PromocoesScreenTest, TheTimeChosenByKeysGoesOnToTheEndDate) {
  PromocoesScreen& s = abrir();
  // Keyboard focus is only given inside an active window; without this the focus checks below
  // would have nothing to compare.
  s.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
  s.abrirFormulario(std::nullopt);
  PromocaoFormPage* f = s.formulario();
  ASSERT_TRUE(f);
  auto* hora = f->findChild<AppTimeField*>(QStringLiteral("horaInicio"));
  auto* fim = f->findChild<CustomDateField*>(QStringLiteral("dataFim"));
  ASSERT_TRUE(hora && fim);
  // the form's opening turns, which put the focus on its name, are over
  auto* nome = f->findChild<QWidget*>(QStringLiteral("nomePromocao"));
  ASSERT_TRUE(nome);
  QTRY_VERIFY(nome->isAncestorOf(QApplication::focusWidget()));
  QTest::qWait(300);
  hora->setFocus(Qt::TabFocusReason);
  const QString horaAntes = hora->text();
  QTest::keyClick(hora, Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), fim->input());
  EXPECT_EQ(hora->text(), horaAntes);
  hora->setFocus(Qt::TabFocusReason);
  QTest::keyClick(hora, Qt::Key_F4);
  QWidget* picker = nullptr;
  QTRY_VERIFY((picker = QApplication::activeModalWidget()) && picker->objectName() == QLatin1String("appTimePicker"));
  // The picker may be destroyed when it closes. QPointer turns null in that case, so the loop and
  // the wait after it can test it without touching freed memory.
  QPointer<QWidget> aberto(picker);
  QTRY_VERIFY(QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
  auto* hh = picker->findChild<QSpinBox*>(QStringLiteral("timeHour"));
  ASSERT_TRUE(hh);
  hh->setValue(14);
  // Enter moves through the picker before it confirms, so up to three presses are sent, and the
  // loop stops as soon as the picker is gone so that no extra Enter reaches the form.
  for (int i = 0; i < 3 && aberto && aberto->isVisible(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(20);
  }
  QTRY_VERIFY(!aberto || !aberto->isVisible());
  // Only the hour was changed, so the default 08:00 becomes 14:00 with its minutes kept.
  EXPECT_EQ(hora->text(), QStringLiteral("14:00"));
  QTRY_VERIFY(QApplication::focusWidget() == fim->input());
  QTest::keyClick(fim->input(), Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), f->findChild<AppTimeField*>(QStringLiteral("horaFim")));
}

}  // namespace
