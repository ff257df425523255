// The natures of operation screen on a real local database: the tree and its filters, the
// form, duplication, the status switch, and the deletion with its checks.
#include <gtest/gtest.h>
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "screenshot.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/widgets/app_overlay_dialog.h"
#include "repositories/natureza_operacao_repository.h"
#include "screens/fiscal/naturezas_operacao_screen.h"
#include "screens/fiscal/telas_fiscais.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/detail/app_state_panels.h"
#include "widgets/form/app_text_field.h"
#include "widgets/tree_workspace/app_tree_workspace.h"

namespace {

// Polls cond about every 10 ms, so the default limit of 15000 allows 1500 rounds. qWait keeps the
// event loop running, which lets queued signals and background results arrive. cond may run many
// times, so it has to bear being repeated.
template <typename F>
bool esperarNaturezas(F cond, int ms = 15000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  // Asked once more after the loop, so that a condition met during the last wait still counts.
  return cond();
}

// The open overlay dialog with that object name, if any.
QDialog* dialogoNaturezaAberto(const QString& nome) {
  // Hidden dialogs are passed over, so one that was closed but not yet destroyed is not taken for
  // the open one.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == nome) return d;
  return nullptr;
}

// Rejects the dialogs as a cancel would, then gives the event loop a moment to deliver what the
// closing set off.
void fecharDialogosNaturezas() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}

// Presses the first matching button under raiz. An AppButton matches when its text contains texto,
// a plain button when the text is equal, and either one through its "caption" property. The
// assertions here leave just this helper, so a test that calls it goes on after a failure.
void pressionar(QWidget* raiz, const QString& texto) {
  ASSERT_NE(raiz, nullptr);
  for (auto* b : raiz->findChildren<QPushButton*>()) {
    auto* ab = qobject_cast<AppButton*>(b);
    if ((ab && ab->text().contains(texto)) || b->text() == texto || b->property("caption").toString() == texto) {
      b->click();
      // Leaves at once, because the click runs its handlers before returning and may close the
      // dialog that owns the remaining buttons.
      return;
    }
  }
  FAIL() << "sem botão " << texto.toStdString();
}

// Gives each test its own temporary directory for preferences and database, so nothing a screen
// writes reaches the next test. Tests call abrir() themselves, after preparing the data the load
// should find.
class NaturezasTela : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before the screen exists, since the path applies to QSettings objects created
    // afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db = DatabaseHelper::instance().database();
  }
  // The order matters: dialogs close while the screen they report to still exists, the screen goes
  // before the database it uses, and the guard makes its check while the connection is still open.
  void TearDown() override {
    fecharDialogosNaturezas();
    tela.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }

  // Shows a new screen and returns once its load has ended, whether well or with an error. The
  // width picks the layout: the default 1400 is the wide one, and 640 gives the single pane.
  NaturezasOperacaoScreen* abrir(int largura = 1400) {
    tela = std::make_unique<NaturezasOperacaoScreen>();
    tela->resize(largura, 900);
    tela->show();
    EXPECT_TRUE(esperarNaturezas([this] { return !tela->carregando(); }));
    return tela.get();
  }

  // Runs an operation of the screen and waits until it reports its end.
  template <typename F>
  void executar(F operacao) {
    // The spy has to exist before the operation starts, since an operation that ends within the
    // call would otherwise emit its signal unheard.
    QSignalSpy fim(tela.get(), &NaturezasOperacaoScreen::operacaoConcluida);
    operacao();
    ASSERT_TRUE(esperarNaturezas([&] { return fim.count() > 0; }));
  }

  // Searches the list held by the screen, not the table, so it shows what the user would see. The
  // result is a copy: after an operation it keeps the old state and has to be fetched again.
  std::optional<NaturezaOperacaoModel> porCodigo(const QString& codigo) const {
    for (const auto& n : tela->naturezas())
      if (n.codigo.value_or(QString()) == codigo) return n;
    return std::nullopt;
  }

  // Gives -1 when the query yields no value, so an expected 0 cannot be met by a missing row.
  qint64 valor(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }
  QVariant coluna(const QString& sql) {
    const auto linhas = db->rawQuery(sql);
    // With no row the result is an empty QVariant, which is also null. The queries used with it
    // select one column, so the first value is the one asked for.
    return linhas.isEmpty() ? QVariant() : linhas.first().first();
  }

  // Replaces the whole content of a form field. With an empty texto the selected text is just
  // removed, which is how a test blanks a field.
  void digitar(const QString& nome, const QString& texto) {
    AppTextField* c = tela->campo(nome);
    ASSERT_NE(c, nullptr) << nome.toStdString();
    c->input()->selectAll();
    c->input()->insert(texto);  // as typed: the field hears an edit
  }

  // Members are destroyed in reverse order, so the screen goes first, then the database handle,
  // and the directory with the files after both.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  std::unique_ptr<NaturezasOperacaoScreen> tela;
};

}  // namespace

TEST_F(NaturezasTela, TheFirstLoadListsTheOfficialNaturesAndSelectsTheSaleNature) {
  {
    // The block limits the preparation to this one statement: it ends before the screen opens, so
    // what the screen writes later is not taken for the test's own set-up.
    const auto preparo = preparoDoTeste();
    db->execute("DELETE FROM produtos");
  }
  abrir();
  EXPECT_EQ(tela->naturezas().size(), 32);
  ASSERT_TRUE(tela->selecionada().has_value());
  EXPECT_EQ(tela->selecionada()->codigo.value_or(QString()), QStringLiteral("VND-001"));
  // The tree node of a nature is identified by its code when it has one; a nature without a code
  // uses its id.
  EXPECT_EQ(tela->noSelecionadoId(), QStringLiteral("VND-001"));
  EXPECT_EQ(tela->totalProdutos(), 0);

  const auto arvore = tela->construirArvore();
  ASSERT_EQ(arvore.size(), 1);
  EXPECT_EQ(arvore.first()->label, QStringLiteral("Todas as naturezas"));
  QStringList filhos;
  for (const auto& f : arvore.first()->children) filhos << f->id;
  // The order is part of the check, because this and later tests reach the groups by position: 0
  // for incoming, 1 for outgoing, 2 for the others.
  EXPECT_EQ(filhos, (QStringList{QStringLiteral("Entradas"), QStringLiteral("Saidas"), QStringLiteral("Outros")}));
  // every nature sits once under its direction; the "Outros" ones are listed again in their own
  // group, yet the tree's total is the screen's total
  const auto entradas = arvore.first()->children.at(0);
  const auto saidas = arvore.first()->children.at(1);
  const auto outros = arvore.first()->children.at(2);
  // Incoming and outgoing together already make 32. Adding the third group would count its natures
  // twice, so the root cannot simply sum its children.
  EXPECT_EQ(*entradas->count + *saidas->count, 32);
  EXPECT_GT(*outros->count, 0);
  EXPECT_EQ(*arvore.first()->count, 32);
  // a status change that reaches no row is refused, so the screen cannot report it as done
  {
    const auto preparo = preparoDoTeste();
    // The id matches no row, so the update changes nothing and the repository has to throw instead
    // of returning quietly.
    EXPECT_THROW(NaturezaOperacaoRepository(db).ativar(QStringLiteral("nao-existe")), AppException);
  }
  {
    const auto preparo = preparoDoTeste();
    EXPECT_THROW(NaturezaOperacaoRepository(db).inativar(QStringLiteral("nao-existe")), AppException);
  }
  EXPECT_EQ(saidas->children.first()->id, QStringLiteral("Saidas_Vendas"));

  // the nature panel and the footer of the viewing mode
  auto* rodape = tela->rodape();
  ASSERT_NE(rodape, nullptr);
  // The buttons are found by object name, so a change of their captions does not affect these
  // checks.
  EXPECT_NE(rodape->findChild<QWidget*>(QStringLiteral("rodapeDuplicar")), nullptr);
  EXPECT_NE(rodape->findChild<QWidget*>(QStringLiteral("rodapeEditar")), nullptr);
  // the default sale nature is a system default: no delete button
  EXPECT_EQ(rodape->findChild<QWidget*>(QStringLiteral("rodapeExcluir")), nullptr);
  saveScreenshot(tela.get(), QStringLiteral("naturezas-geral"));
  // The loop ends on tab 5, which is the value expected below once a group has been selected.
  for (int aba : {1, 2, 5}) {
    tela->selecionarAba(aba);
    saveScreenshot(tela.get(), QStringLiteral("naturezas-aba-%1").arg(aba));
  }
  tela->selecionarNo(saidas);
  EXPECT_EQ(tela->abaDetalhe(), 5);  // the tab stays for the next nature
  saveScreenshot(tela.get(), QStringLiteral("naturezas-grupo"));
  tela->iniciarCriacao();
  saveScreenshot(tela.get(), QStringLiteral("naturezas-form"));
}

// At 640 pixels the workspace shows either the tree or the detail, so each visibility check has
// its opposite beside it.
TEST_F(NaturezasTela, TheNarrowLayoutShowsOnePaneAndItsBackLinkLeavesTheForm) {
  abrir(640);
  auto* workspace = tela->findChild<AppTreeWorkspace*>();
  ASSERT_NE(workspace, nullptr);
  EXPECT_FALSE(workspace->isWide());
  // the sale nature is selected by the load: its panel shows, headed by the way back
  EXPECT_TRUE(tela->painelDetalhe()->isVisible());
  EXPECT_FALSE(tela->painelArvore()->isVisible());
  // The form is opened and left untouched, so the back link can leave it without asking about
  // unsaved changes.
  tela->iniciarEdicao(*tela->selecionada());
  saveScreenshot(tela.get(), QStringLiteral("naturezas-estreita-form"));
  static_cast<QPushButton*>(workspace->backButton())->click();
  EXPECT_FALSE(tela->editando());
  // Going back clears the selection as well; that is what brings the tree into view in place of
  // the detail.
  EXPECT_FALSE(tela->selecionada().has_value());
  EXPECT_TRUE(tela->painelArvore()->isVisible());
  saveScreenshot(tela.get(), QStringLiteral("naturezas-estreita-arvore"));
}

TEST_F(NaturezasTela, FiltersNarrowTheTreeButNotTheSummary) {
  NaturezaOperacaoRepository repo;
  NaturezaOperacaoModel n;
  // One record built to meet several cases below at once: its code places it among the returns, it
  // is incoming, inactive and carries the interstate CFOP 2916. It does not allow NFC-e, so that
  // filter has something to leave out.
  n.id = QStringLiteral("nat-filtro");
  n.codigo = QStringLiteral("DEV-900");
  n.descricao = QStringLiteral("Retorno de conserto");
  n.tipoMovimento = QStringLiteral("ENTRADA");
  n.cfopPadraoInterestadual = QStringLiteral("2916");
  n.permiteNfce = false;
  n.ativo = false;
  {
    const auto preparo = preparoDoTeste();
    // Saved before the screen opens, because the filters work on the list already loaded.
    repo.salvar(n);
  }
  abrir();
  const auto contar = [this] { return tela->naturezasFiltradas().size(); };
  const auto total = contar();
  EXPECT_EQ(total, tela->naturezas().size());

  // Pairs a filter setting with a separate test of the model. The expected number is counted from
  // the loaded list, so the cases do not depend on how many official natures there are.
  struct Caso {
    const char* nome;
    std::function<void(NaturezasOperacaoScreen::Filtros&)> ajustar;
    std::function<bool(const NaturezaOperacaoModel&)> esperado;
  };
  // The search text has a space on each side and still has to find its nature, so the filter must
  // trim it.
  const QList<Caso> casos = {
      {"busca pelo CFOP interestadual", [](auto& f) { f.busca = QStringLiteral(" 2916 "); },
       [](const NaturezaOperacaoModel& x) { return x.cfopPadraoInterestadual.contains(QStringLiteral("2916")); }},
      {"devoluções de venda e de compra", [](auto& f) { f.tipo = QStringLiteral("Devolucao"); },
       [](const NaturezaOperacaoModel& x) { return x.subcategoria().startsWith(QStringLiteral("Devoluções")); }},
      {"entradas", [](auto& f) { f.movimento = QStringLiteral("ENTRADA"); },
       [](const NaturezaOperacaoModel& x) { return x.tipoMovimento == QLatin1String("ENTRADA"); }},
      {"inativas", [](auto& f) { f.status = QStringLiteral("INATIVAS"); },
       [](const NaturezaOperacaoModel& x) { return !x.ativo; }},
      {"apenas NFC-e", [](auto& f) { f.apenasNfce = true; },
       [](const NaturezaOperacaoModel& x) { return x.permiteNfce; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Starts each case from empty filters; otherwise the cases would pile up and later ones would
    // be narrowed by earlier ones.
    tela->filtros() = {};
    c.ajustar(tela->filtros());
    const auto filtradas = tela->naturezasFiltradas();
    int esperadas = 0;
    for (const auto& x : tela->naturezas()) esperadas += c.esperado(x) ? 1 : 0;
    EXPECT_EQ(filtradas.size(), esperadas);
    // Keeps a case from passing emptily: with no expected nature, an empty result would satisfy
    // both the size check and the loop below.
    EXPECT_GT(esperadas, 0);
    for (const auto& x : filtradas) EXPECT_TRUE(c.esperado(x)) << x.descricao.toStdString();
  }
  // the new return sits under "Operações de Entrada" in the group "Devoluções de Venda"
  tela->filtros() = {};
  tela->filtros().tipo = QStringLiteral("Devolucao");
  bool achou = false;
  const auto arvore = tela->construirArvore();
  // Goes down from the incoming direction to its returns group and looks for the code of the saved
  // nature, which serves as its node id.
  for (const auto& g : arvore.first()->children.at(0)->children)
    if (g->id == QLatin1String("Entradas_Devolucoes"))
      for (const auto& i : g->children) achou = achou || i->id == QLatin1String("DEV-900");
  EXPECT_TRUE(achou);

  // the advanced filters: applied from the dialog's own copy, cleared by "Limpar"
  tela->filtros() = {};
  tela->abrirModalMaisFiltros();
  QDialog* d = dialogoNaturezaAberto(QStringLiteral("filtrosAvancados"));
  ASSERT_NE(d, nullptr);
  d->findChild<QCheckBox*>(QStringLiteral("apenasNfce"))->setChecked(true);
  // Ticking the box changes just the dialog's copy; the screen's filters move when the apply
  // button is pressed.
  EXPECT_FALSE(tela->filtros().apenasNfce);
  pressionar(d, QStringLiteral("Aplicar Filtros"));
  EXPECT_TRUE(tela->filtros().apenasNfce);
  // At least the nature saved above drops out, since it does not allow NFC-e.
  EXPECT_LT(contar(), total);
  QTest::qWait(20);
  tela->abrirModalMaisFiltros();
  d = dialogoNaturezaAberto(QStringLiteral("filtrosAvancados"));
  ASSERT_NE(d, nullptr);
  // A reopened dialog starts from the filters in force, not from blank ones.
  EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("apenasNfce"))->isChecked());
  // Clearing takes effect at once, with no need to press the apply button afterwards.
  pressionar(d, QStringLiteral("Limpar"));
  EXPECT_FALSE(tela->filtros().apenasNfce);
  EXPECT_EQ(contar(), total);
}

TEST_F(NaturezasTela, ANewNatureIsValidatedThenSavedWithBlanksAsNothing) {
  abrir();
  tela->iniciarCriacao();
  ASSERT_TRUE(tela->criando());
  // A new nature starts as outgoing unless a group says otherwise.
  EXPECT_EQ(tela->formulario().tipoMovimento, QStringLiteral("SAIDA"));

  struct Caso {
    const char* descricao;
    const char* cfop;
    bool aceito;
  };
  // the CFOP rule counts characters only; a blank description is refused
  const QList<Caso> recusados = {{"   ", "5102", false}, {"Venda X", "510", false}, {"Venda X", "51020", false}};
  // Each round breaks one rule: a blank description, then a CFOP of three characters, then one of
  // five. A refused save also reports its end, so executar() can wait for it, and the form stays
  // open for correction.
  for (const Caso& c : recusados) {
    SCOPED_TRACE(c.cfop);
    digitar(QStringLiteral("descricao"), QString::fromUtf8(c.descricao));
    digitar(QStringLiteral("cfopEstadual"), QString::fromUtf8(c.cfop));
    executar([this] { tela->salvarFormulario(); });
    EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Por favor, preencha os campos obrigatórios corretamente."));
    EXPECT_TRUE(tela->criando());
  }
  const auto antes = valor("SELECT COUNT(*) FROM naturezas_operacao");
  // These values show how text is stored: a code or CFOP made of blanks becomes NULL, the
  // description is trimmed and put in capitals, and "ABCD" passes because it has four characters.
  digitar(QStringLiteral("codigo"), QStringLiteral("   "));
  digitar(QStringLiteral("descricao"), QStringLiteral("  brinde de loja "));
  digitar(QStringLiteral("cfopEstadual"), QStringLiteral("ABCD"));
  digitar(QStringLiteral("cfopStEstadual"), QString());
  digitar(QStringLiteral("cfopExterior"), QStringLiteral("  "));
  // Set on the form's data directly, to check that saving takes the mark away from the nature that
  // held it.
  tela->formulario().padraoVenda = true;
  executar([this] { tela->salvarFormulario(); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza cadastrada com sucesso!"));
  EXPECT_FALSE(tela->criando());
  EXPECT_EQ(valor("SELECT COUNT(*) FROM naturezas_operacao"), antes + 1);
  const auto linha =
      db->rawQuery(QStringLiteral("SELECT * FROM naturezas_operacao WHERE descricao = 'BRINDE DE LOJA'"));
  // The query looks for the trimmed, upper-case description, so finding one row already proves
  // that the text was normalised.
  ASSERT_EQ(linha.size(), 1);
  EXPECT_TRUE(linha.first().value(QStringLiteral("codigo")).isNull());
  EXPECT_EQ(linha.first().value(QStringLiteral("cfop_padrao_estadual")).toString(), QStringLiteral("ABCD"));
  EXPECT_TRUE(linha.first().value(QStringLiteral("cfop_st_estadual")).isNull());
  EXPECT_TRUE(linha.first().value(QStringLiteral("cfop_padrao_exterior")).isNull());
  // the default sale mark moved to the new nature alone
  EXPECT_EQ(valor("SELECT COUNT(*) FROM naturezas_operacao WHERE padrao_venda = 1"), 1);
  ASSERT_TRUE(tela->selecionada().has_value());
  EXPECT_EQ(tela->selecionada()->descricao, QStringLiteral("BRINDE DE LOJA"));
  EXPECT_EQ(tela->noSelecionadoId(), tela->selecionada()->id);  // no code: the node is its id
}

TEST_F(NaturezasTela, UnsavedChangesAreGuardedAndAnEditIsSaved) {
  abrir();
  // This is a copy, so its id can still be used in the query after the save has changed the listed
  // nature.
  const auto remessa = porCodigo(QStringLiteral("REM-001"));
  ASSERT_TRUE(remessa.has_value());
  tela->iniciarEdicao(*remessa);
  ASSERT_TRUE(tela->editando());
  EXPECT_FALSE(tela->temAlteracoesNaoSalvas());
  // retyping the stored code in lower case is a change
  digitar(QStringLiteral("codigo"), QStringLiteral("rem-001"));
  EXPECT_TRUE(tela->temAlteracoesNaoSalvas());

  // This node is kept for the whole test: it is the target of both selection attempts, and at the
  // end the selected group has to be equal to it.
  const auto outro = tela->construirArvore().first()->children.at(1);  // "Operações de Saída"
  tela->selecionarNo(outro);
  // With unsaved changes the selection is held back and the question appears first; the form and
  // the tree stay as they were until it is answered.
  QDialog* d = dialogoNaturezaAberto(QStringLiteral("descartarAlteracoes"));
  ASSERT_NE(d, nullptr);
  pressionar(d, QStringLiteral("Continuar Editando"));
  QTest::qWait(10);
  EXPECT_TRUE(tela->editando());
  EXPECT_FALSE(tela->grupoSelecionado());

  // Puts the stored code back, so that the description is the one field that differs when the edit
  // is saved.
  digitar(QStringLiteral("codigo"), QStringLiteral("REM-001"));
  digitar(QStringLiteral("descricao"), QStringLiteral("Remessa em bonificação especial"));
  executar([this] { tela->salvarFormulario(); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Alterações salvas com sucesso!"));
  EXPECT_FALSE(tela->editando());
  // Reads the table and not the screen, and expects accented letters in capitals too.
  EXPECT_EQ(coluna(QStringLiteral("SELECT descricao FROM naturezas_operacao WHERE id = '") + remessa->id +
                   QStringLiteral("'"))
                .toString(),
            QStringLiteral("REMESSA EM BONIFICAÇÃO ESPECIAL"));

  // creating with typed text, then choosing a group: asked, and "Descartar" goes on
  tela->iniciarCriacao(QStringLiteral("Compras para Comercialização/Uso"));
  // Creation started from a purchases group takes the incoming direction from it, in place of the
  // default SAIDA.
  EXPECT_EQ(tela->formulario().tipoMovimento, QStringLiteral("ENTRADA"));
  digitar(QStringLiteral("descricao"), QStringLiteral("rascunho"));
  tela->selecionarNo(outro);
  d = dialogoNaturezaAberto(QStringLiteral("descartarAlteracoes"));
  ASSERT_NE(d, nullptr);
  // Discarding does two things: it drops the draft and then completes the selection that was
  // waiting, so the group ends up selected and no nature is.
  pressionar(d, QStringLiteral("Descartar"));
  QTest::qWait(10);
  EXPECT_FALSE(tela->criando());
  EXPECT_EQ(tela->grupoSelecionado(), outro);
  EXPECT_FALSE(tela->selecionada().has_value());
}

TEST_F(NaturezasTela, DuplicatingGivesACopyMarkedCopiaWithoutDefaultMarks) {
  abrir();
  const auto venda = porCodigo(QStringLiteral("VND-001"));
  ASSERT_TRUE(venda.has_value());
  // The source has to be a system default, or the checks that the copy carries no default marks
  // would prove nothing.
  ASSERT_TRUE(venda->padraoSistema());
  executar([&] { tela->duplicarNatureza(*venda); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza duplicada com sucesso!"));
  // The new code is the source's code with "-COPIA" added, so VND-001 gives VND-001-COPIA.
  const auto linhas = db->rawQuery(QStringLiteral("SELECT * FROM naturezas_operacao WHERE codigo = 'VND-001-COPIA'"));
  ASSERT_EQ(linhas.size(), 1);
  const auto copia = NaturezaOperacaoModel::fromMap(linhas.first());
  EXPECT_NE(copia.id, venda->id);
  // The suffix is added before the text goes to capitals, so it is stored as "(CÓPIA)".
  EXPECT_EQ(copia.descricao, (venda->descricao + QStringLiteral(" (Cópia)")).toUpper());
  EXPECT_FALSE(copia.padraoVenda);
  EXPECT_FALSE(copia.padraoNfce);
  EXPECT_TRUE(copia.ativo);
  EXPECT_EQ(copia.cfopPadraoEstadual, venda->cfopPadraoEstadual);
  EXPECT_FALSE(copia.padraoSistema());
  // the copy is selected, shown as built until the next load
  ASSERT_TRUE(tela->selecionada().has_value());
  EXPECT_EQ(tela->selecionada()->id, copia.id);
  EXPECT_EQ(tela->noSelecionadoId(), QStringLiteral("VND-001-COPIA"));
  // The copy is not a system default, so the footer offers the delete button that is absent for
  // VND-001.
  EXPECT_NE(tela->rodape()->findChild<QWidget*>(QStringLiteral("rodapeExcluir")), nullptr);

  // a nature without a code is copied as "NAT-COPIA"
  NaturezaOperacaoModel semCodigo = *venda;
  semCodigo.id = QStringLiteral("nat-sem-codigo");
  semCodigo.codigo.reset();
  executar([&] { tela->duplicarNatureza(semCodigo); });
  EXPECT_EQ(valor("SELECT COUNT(*) FROM naturezas_operacao WHERE codigo = 'NAT-COPIA'"), 1);
}

TEST_F(NaturezasTela, DeletingIsRefusedForDefaultsAndBlockedForNaturesInUse) {
  abrir();
  const auto venda = porCodigo(QStringLiteral("VND-001"));
  ASSERT_TRUE(venda.has_value());
  // A system default is turned down with a notice alone, so the operation ends without a dialog to
  // answer.
  executar([&] { tela->excluirNatureza(*venda); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Naturezas padrão do sistema não podem ser excluídas."));
  EXPECT_EQ(valor("SELECT ativo FROM naturezas_operacao WHERE codigo = 'VND-001'"), 1);

  const auto remessa = porCodigo(QStringLiteral("REM-001"));
  ASSERT_TRUE(remessa.has_value());
  // REM-001 must not be a default and must start active; otherwise the test would take the earlier
  // refusal or find nothing to deactivate.
  ASSERT_FALSE(remessa->padraoSistema());
  ASSERT_TRUE(remessa->ativo);
  // used by a fiscal document only through its description
  {
    const auto preparo = preparoDoTeste();
    // The link by id is NULL and just the description is filled in, so the document is found only
    // if the check also compares the text.
    db->rawInsert(QStringLiteral("INSERT INTO fiscal_documento (id, empresa_id, modelo, serie, numero, chave_acesso, "
                                 "ambiente, data_emissao, criado_em, atualizado_em, natureza_operacao_id, "
                                 "natureza_operacao) VALUES ('doc-1', 'emp', '55', '1', 1, 'chave-1', 'HOMOLOGACAO', "
                                 "'2026-01-01T00:00:00', '2026-01-01T00:00:00', '2026-01-01T00:00:00', NULL, ?)"),
                  {remessa->descricao});
  }
  // Called outside executar() because the operation now waits on a dialog. It reports its end once
  // the button is pressed, and that press is what executar() wraps further down.
  tela->excluirNatureza(*remessa);
  ASSERT_TRUE(esperarNaturezas([] { return dialogoNaturezaAberto(QStringLiteral("exclusaoBloqueada")) != nullptr; }));
  QDialog* d = dialogoNaturezaAberto(QStringLiteral("exclusaoBloqueada"));
  const auto textos = d->findChildren<QLabel*>();
  bool mensagem = false;
  for (QLabel* l : textos)
    mensagem = mensagem || l->text().startsWith(QStringLiteral("Esta Natureza da Operação possui 1 documento(s)"));
  EXPECT_TRUE(mensagem);
  executar([&] { pressionar(d, QStringLiteral("Inativar Natureza")); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza inativada com sucesso!"));
  // The %1 stands for the column, so the same query serves for both the status and the deletion
  // date.
  const QString sqlRemessa =
      QStringLiteral("SELECT %1 FROM naturezas_operacao WHERE id = '") + remessa->id + QStringLiteral("'");
  EXPECT_EQ(valor(sqlRemessa.arg(QStringLiteral("ativo"))), 0);
  EXPECT_TRUE(coluna(sqlRemessa.arg(QStringLiteral("deletado_em"))).isNull());  // nothing deleted
  ASSERT_TRUE(tela->selecionada().has_value());
  EXPECT_FALSE(tela->selecionada()->ativo);

  // a nature in no document: asked, then logically deleted and still listed
  NaturezaOperacaoRepository repo;
  // Saved straight through the repository while the screen is already open, so the screen does not
  // know it until the reload below.
  NaturezaOperacaoModel livre;
  livre.id = QStringLiteral("nat-livre");
  livre.codigo = QStringLiteral("LIV-1");
  livre.descricao = QStringLiteral("Natureza livre");
  livre.ativo = true;
  {
    const auto preparo = preparoDoTeste();
    repo.salvar(livre);
  }
  // The callback emits the signal itself, which gives executar() an end to wait for after a plain
  // reload.
  executar([this] { tela->carregarDados([this](bool) { emit tela->operacaoConcluida(); }); });
  const auto livreTela = porCodigo(QStringLiteral("LIV-1"));
  ASSERT_TRUE(livreTela.has_value());
  // Opens the form first, so the check after the deletion can show that deleting also ends the
  // edit.
  tela->iniciarEdicao(*livreTela);
  tela->excluirNatureza(*livreTela);
  ASSERT_TRUE(esperarNaturezas([] { return dialogoNaturezaAberto(QStringLiteral("confirmarExclusao")) != nullptr; }));
  executar([] { pressionar(dialogoNaturezaAberto(QStringLiteral("confirmarExclusao")), QStringLiteral("Excluir")); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza excluída com sucesso!"));
  EXPECT_FALSE(tela->editando());
  EXPECT_FALSE(coluna(QStringLiteral("SELECT deletado_em FROM naturezas_operacao WHERE id = 'nat-livre'")).isNull());
  EXPECT_EQ(valor("SELECT ativo FROM naturezas_operacao WHERE id = 'nat-livre'"), 0);
  // The deletion keeps the row: it sets deletado_em and turns ativo off, and the nature stays in
  // the list and selected.
  ASSERT_TRUE(porCodigo(QStringLiteral("LIV-1")).has_value());
  EXPECT_EQ(tela->selecionada()->id, QStringLiteral("nat-livre"));
}

TEST_F(NaturezasTela, DeactivatingTheDefaultSaleNatureWithdrawsItsMarksForGood) {
  abrir();
  auto venda = porCodigo(QStringLiteral("VND-001"));
  ASSERT_TRUE(venda.has_value());
  // One of the two marks is enough as a starting point; without either, their withdrawal could not
  // be seen.
  ASSERT_TRUE(venda->padraoVenda || venda->padraoNfce);
  executar([&] { tela->alternarStatus(*venda); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza inativada com sucesso!"));
  // Fetched again because the earlier copy still shows the nature as active and marked.
  venda = porCodigo(QStringLiteral("VND-001"));
  EXPECT_FALSE(venda->ativo);
  EXPECT_FALSE(venda->padraoVenda);
  EXPECT_FALSE(venda->padraoNfce);
  EXPECT_EQ(tela->selecionada()->id, venda->id);
  // The refreshed copy matters here: it says the nature is inactive, and this second switch is
  // meant to activate it.
  executar([&] { tela->alternarStatus(*venda); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza ativada com sucesso!"));
  venda = porCodigo(QStringLiteral("VND-001"));
  EXPECT_TRUE(venda->ativo);
  // Activating again does not bring the default mark back, so another nature has to be marked, or
  // this one by hand.
  EXPECT_FALSE(venda->padraoVenda);
}

TEST_F(NaturezasTela, TheCfopPickerReplacesOnlyTheFieldItWasOpenedFor) {
  // Leaves two known rows, one incoming and one outgoing, so it can be seen which of them the
  // picker offers for an outgoing nature.
  db->execute("DELETE FROM cfop");
  db->execute(
      "INSERT INTO cfop (id, codigo, descricao, tipo_operacao, territorialidade, ativo) VALUES "
      "(1, '1102', 'Compra para comercialização', 'ENTRADA', 'ESTADUAL', 1), "
      "(2, '5910', 'Remessa em bonificação', 'SAIDA', 'ESTADUAL', 1)");
  abrir();
  tela->iniciarCriacao();
  tela->selecionarCfop(QStringLiteral("cfopStEstadual"));
  QDialog* d = nullptr;
  // Waits for a row and not just for the dialog, since the list may be filled after the dialog
  // shows. The condition also sets d for the lines below.
  ASSERT_TRUE(esperarNaturezas([&] {
    d = dialogoNaturezaAberto(QStringLiteral("BuscaCfopModal"));
    return d && d->findChild<QFrame*>(QStringLiteral("linhaLookup"));
  }));
  auto* linha = d->findChild<QFrame*>(QStringLiteral("linhaLookup"));
  EXPECT_EQ(linha->accessibleName(), QStringLiteral("5910"));  // only the outgoing CFOPs
  QTest::mouseClick(linha, Qt::LeftButton);
  QTest::qWait(10);
  // The choice has to reach both the form's data and the visible field, while the other CFOP keeps
  // the 5102 it started with.
  EXPECT_EQ(tela->formulario().cfopStEstadual, QStringLiteral("5910"));
  EXPECT_EQ(tela->campo(QStringLiteral("cfopStEstadual"))->text(), QStringLiteral("5910"));
  EXPECT_EQ(tela->formulario().cfopEstadual, QStringLiteral("5102"));

  tela->selecionarCfop(QStringLiteral("cfopEstadual"));
  ASSERT_TRUE(esperarNaturezas([&] { return dialogoNaturezaAberto(QStringLiteral("BuscaCfopModal")) != nullptr; }));
  // Closing the picker without choosing must leave the field as it was.
  fecharDialogosNaturezas();
  EXPECT_EQ(tela->formulario().cfopEstadual, QStringLiteral("5102"));
}

TEST_F(NaturezasTela, AFailedLoadShowsTheErrorPageWithARetry) {
  {
    const auto preparo = preparoDoTeste();
    db->execute("DROP TABLE naturezas_operacao");
    // The table still exists but has just its id, so reading the other columns of a nature fails.
    // This has to be in place before the screen starts its load.
    db->execute("CREATE TABLE naturezas_operacao (id TEXT PRIMARY KEY)");
  }
  abrir();
  ASSERT_TRUE(tela->erroCarga().has_value());
  auto* erro = tela->findChild<AppErrorState*>();
  ASSERT_NE(erro, nullptr);
  EXPECT_TRUE(erro->isVisible());
  EXPECT_NE(erro->retryButton(), nullptr);
  // The footer may be absent or merely hidden; both are accepted.
  EXPECT_FALSE(tela->rodape() && tela->rodape()->isVisible());
}

TEST_F(NaturezasTela, TheFiscalSettingsOpenTheScreenAsAPageAndHearWhenItCloses) {
  // The page lives inside this window, not in the fixture's tela, which stays empty here. The
  // helpers that go through tela, such as digitar() and executar(), cannot be used in this test.
  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  bool fechou = false;
  abrirNaturezasOperacao(&janela, [&fechou] { fechou = true; });
  auto* pagina = janela.findChild<NaturezasOperacaoScreen*>();
  ASSERT_NE(pagina, nullptr);
  ASSERT_TRUE(esperarNaturezas([pagina] { return !pagina->carregando(); }));
  EXPECT_EQ(pagina->naturezas().size(), 32);
  // leaving with a typed draft asks first; "Descartar e Sair" closes the page
  pagina->iniciarCriacao();
  // Writes the draft into the form's data, which is enough for the screen to see unsaved changes.
  pagina->formulario().descricao = QStringLiteral("rascunho");
  pagina->tentarVoltar();
  QDialog* d = dialogoNaturezaAberto(QStringLiteral("descartarAlteracoes"));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(fechou);
  pressionar(d, QStringLiteral("Descartar e Sair"));
  // Waits for the callback, because the page may close some turns of the event loop after the
  // button is pressed.
  EXPECT_TRUE(esperarNaturezas([&fechou] { return fechou; }));
}

// The natures are the company's fiscal set-up: a user without the right to change it opens the
// screen (the official list is still there) but saves, switches and duplicates nothing; with the
// right the same save goes through.
TEST_F(NaturezasTela, OnlyWhoManagesTheCompanyChangesTheNatures) {
  // both users stored before the screen shows: the test's preparation is no write of the screen's
  const QString leitor = usuarioComDireitos(db, QStringLiteral("fiscal-leitor"), {QStringLiteral("REPORT_FISCAL")});
  const QString gestor = usuarioComDireitos(db, QStringLiteral("fiscal-gestor"), {QStringLiteral("COMPANY_MANAGE")});
  const SaidaDoUsuario sair;
  // The user without the right is in place before the screen opens, so the load itself runs under
  // that user too.
  entrarComo(db, leitor);
  abrir();
  const auto remessa = porCodigo(QStringLiteral("REM-001"));
  ASSERT_TRUE(remessa.has_value()) << "the official natures are seeded for whoever opens the screen";
  const qint64 antes = valor("SELECT COUNT(*) FROM naturezas_operacao");
  // Three ways to change the natures, each of which has to be refused on its own: saving a new one
  // from the form, switching the status and duplicating.
  const struct {
    const char* nome;
    std::function<void()> age;
  } casos[] = {
      {"nova",
       [this] {
         tela->iniciarCriacao();
         digitar(QStringLiteral("descricao"), QStringLiteral("Brinde recusado"));
         digitar(QStringLiteral("cfopEstadual"), QStringLiteral("5910"));
         tela->salvarFormulario();
       }},
      {"inativar", [&] { tela->alternarStatus(*remessa); }},
      {"duplicar", [&] { tela->duplicarNatureza(*remessa); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    executar(c.age);
    // The notice names the missing right as the user knows it; the stored code for it is
    // COMPANY_MANAGE.
    EXPECT_TRUE(tela->ultimoAviso().contains(QStringLiteral("Gerenciar Empresa"))) << tela->ultimoAviso().toStdString();
    // The row count reveals a nature that was created or duplicated despite the refusal, and the
    // status query below reveals a switch that went through.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM naturezas_operacao"), antes);
    EXPECT_EQ(valor("SELECT ativo FROM naturezas_operacao WHERE codigo = 'REM-001'"), 1);
    // The refused save leaves its form open, so the edit is cancelled to let the next case start
    // from the viewing mode.
    tela->cancelarEdicao();
    fecharDialogosNaturezas();
  }
  AuditContext::clear();
  // The same screen stays open while the user changes, so the save passes only if the right is
  // checked at the time of the operation and not remembered from the opening.
  entrarComo(db, gestor);
  tela->iniciarCriacao();
  digitar(QStringLiteral("descricao"), QStringLiteral("Brinde aceito"));
  digitar(QStringLiteral("cfopEstadual"), QStringLiteral("5910"));
  executar([this] { tela->salvarFormulario(); });
  EXPECT_EQ(tela->ultimoAviso(), QStringLiteral("Natureza cadastrada com sucesso!"));
  EXPECT_EQ(valor("SELECT COUNT(*) FROM naturezas_operacao WHERE descricao = 'BRINDE ACEITO'"), 1);
}
