// The labels screen over a copy of the model file, with the spooler stood in for: batch
// totals and jobs, failed dispatches, the large-volume question, reopening a batch whose
// price changed, the changed-prices dialog, the barcode assistant and its template builder.
#include "screens/etiquetas/etiquetas_screen.h"
#include "core/navigation/app_leave_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/etiquetas_banco_fixture.h"
#include "core/utils/currency_formatter.h"
#include "doubles/impressora_fake.h"
#include "platform/impressoras/impressora_backend.h"
#include "repositories/etiqueta_lote_repository.h"
#include "repositories/etiqueta_modelo_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "screens/etiquetas/dialogs/modal_impressao_codigo_barras.h"
#include "screens/etiquetas/dialogs/modal_novo_modelo_dialog.h"
#include "screens/etiquetas/dialogs/modal_precos_alterados_periodo_dialog.h"
#include "screenshot.h"
#include "services/labels/etiqueta_render_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"
#include "widgets/button/app_button.h"

namespace {

// Each thermal label becomes "[name]" so the spooler's bytes count the labels sent.
class RenderizadorContador : public EtiquetaRenderService {
 public:
  QByteArray gerarBytesEscPosRasterFiel(const EtiquetaModeloModel&, const QVariantMap& d) override {
    return "[" + d.value(QStringLiteral("product.name")).toString().toUtf8() + "]";
  }
  // One printed row goes out as "<...>", with "[name]" for a filled column and "-" for an empty
  // one. A two-column row with one product gives "<[Arroz Tipo 1]->", so counting "[" counts
  // labels, not rows or columns.
  QByteArray gerarBytesEscPosCarreiraMultiColunas(const EtiquetaModeloModel&,
                                                  const QList<std::optional<QVariantMap>>& linha) override {
    QByteArray b = "<";
    for (const auto& s : linha) b += s ? "[" + s->value(QStringLiteral("product.name")).toString().toUtf8() + "]" : "-";
    return b + ">";
  }
};

// Shared ground of the screen tests: three products in the base fixture's database, the counting
// renderer in place of the real one, and a guard over what the screen writes. Tests open a screen
// with abrir, drive it by its public methods and then read the label tables by SQL.
class EtiquetasScreenTest : public EtiquetasBancoFixture {
 protected:
  // The base comes first because produto and the guard work on its database. The renderer is in
  // place before a screen can exist, and the guard is armed last.
  void SetUp() override {
    EtiquetasBancoFixture::SetUp();
    render_ = std::make_shared<RenderizadorContador>();
    EtiquetaRenderService::definir(render_);
    produto("p1", "Arroz Tipo 1", 2490);
    produto("p2", "Feijão Carioca", 899);
    produto("p3", "Café Torrado", 1590);
    // the products are in: what the labels screen writes from here on reaches the other terminals
    guarda_.armar(db_);
  }
  // The guard is checked while the database is still there. The renderer was set through a static
  // call, so it would outlive this test if it were not withdrawn here.
  void TearDown() override {
    guarda_.verificar();
    EtiquetaRenderService::definir(nullptr);
    EtiquetasBancoFixture::TearDown();
  }
  // Watches the screen's writes between armar and verificar. A test that writes by SQL itself
  // wraps that write in semVigiar or in a preparoDoTeste scope, so it is kept apart from the
  // screen's own.
  GuardaDoTeste guarda_;

  // Gives the outbox as a plain pointer into port_, which has to outlive the screens. The
  // session's pair ends up as the batch's company_id and user_id, which the first printing test
  // reads back.
  EtiquetasDependencias deps() {
    EtiquetasDependencias d;
    d.database = db_;
    d.outbox = port_.get();
    d.empresa = [] { return std::pair<QString, QString>(QStringLiteral("Mercado Bom Preço"), QString()); };
    d.sessao = [] { return std::pair<QString, QString>(QStringLiteral("empresa-7"), QStringLiteral("usuario-3")); };
    return d;
  }

  // The id must exist in the database, since the result is dereferenced at once. It is a fresh
  // read, so a price or code updated just before is already in it.
  ProdutoModel produtoModel(const QString& id) { return *ProdutoRepository(db_, *port_).getById(id); }

  // Opens the screen and waits for its loads; the first thermal template is chosen.
  std::unique_ptr<EtiquetasScreen> abrir(QList<ProdutoModel> iniciais = {}, EtiquetasDependencias d = {}) {
    // A null database marks dependencies left at their default, and then deps() replaces the whole
    // struct. A test that wants its own callback starts from deps() and changes that field, or its
    // callback would be dropped here.
    if (!d.database) d = deps();
    auto s = std::make_unique<EtiquetasScreen>(0, std::move(iniciais), nullptr, std::function<void()>{}, std::move(d));
    s->resize(1400, 900);
    // The loads run through the event loop, so qWaitFor has to spin it. This is an EXPECT because
    // ASSERT macros cannot be used in a function that returns a value; after a timeout the caller
    // still gets its screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s->carregando(); }, 10000));
    return s;
  }

  // Takes the first template on roll or label-printer paper with at most one column, so a test
  // does not depend on which ids the model file holds. FAIL leaves only this helper: the calling
  // test goes on with whatever template was selected.
  void escolherModeloTermico(EtiquetasScreen& s) {
    for (const EtiquetaModeloModel& m : s.modelos())
      if (m.paperType == LabelPaperType::thermalRoll || m.paperType == LabelPaperType::labelPrinter) {
        if (m.columns <= 1) {
          s.selecionarModelo(m.id);
          return;
        }
      }
    FAIL() << "sem modelo de uma coluna para rolo";
  }

  void imprimirEEsperar(EtiquetasScreen& s) {
    s.executarImpressao();
    // Printing must be under way as soon as the call returns. Without this check a print that
    // never started would pass the wait below at once, since the flag would already be down.
    ASSERT_TRUE(s.imprimindo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.imprimindo(); }, 15000));
  }

  // Makes a product owe a price label: a price history row first, then a PENDING status row
  // pointing to it. The keys derive from the product id (p3 gives hp3, uhp3, sp3 and usp3), so a
  // second call for the same product in one test would repeat them.
  void pendenciaDePreco(const QString& produtoId) {
    {
      const auto preparo = preparoDoTeste();
      db_->rawInsert(QStringLiteral("INSERT INTO product_price_history (id, uuid, product_id, old_price_cents, "
                                    "new_price_cents, effective_at, changed_at, created_at) VALUES (?, ?, ?, 100, 200, "
                                    "'2026-01-01', '2026-01-01', '2026-01-01')"),
                     {"h" + produtoId, "uh" + produtoId, produtoId});
    }
    {
      const auto preparo = preparoDoTeste();
      db_->rawInsert(
          QStringLiteral("INSERT INTO price_change_label_status (id, uuid, price_history_id, product_id, status, "
                         "created_at, updated_at) VALUES (?, ?, ?, ?, 'PENDING', '2026-01-01', '2026-01-01')"),
          {"s" + produtoId, "us" + produtoId, "h" + produtoId, produtoId});
    }
  }

  // Meant for queries of one column: gives the first value of the first row as text. With no row
  // it gives a null string, so a missing record shows up as a failed comparison and not as a
  // crash.
  QString valor(const QString& sql) {
    const DbRows r = db_->rawQuery(sql);
    return r.isEmpty() ? QString() : r.first().first().toString();
  }

  std::shared_ptr<RenderizadorContador> render_;
};

TEST_F(EtiquetasScreenTest, PrintingStoresTheBatchTotalsAndOneJobPerRunAndServesThePricePendings) {
  auto fake = ImpressoraFake::instalar();
  // Inserted before the screen opens, so that p3 already owes a label when its batch is printed.
  pendenciaDePreco("p3");
  auto s = abrir();
  escolherModeloTermico(*s);
  s->setImpressora(QStringLiteral("Termica-80mm"));
  // Adding a product again raises the copies of its row, so these eight calls leave three rows
  // with 2, 1 and 5 copies, 8 labels in all.
  for (const auto& [id, copias] : {std::pair{"p1", 2}, std::pair{"p2", 1}, std::pair{"p3", 5}})
    for (int i = 0; i < copias; ++i) s->adicionarProdutoNaLista(produtoModel(id));
  // This multiplies the whole batch: 8 labels become the 16 on the button and in the totals, while
  // the rows keep their own quantities.
  s->setCopiasPorEtiqueta(2);
  EXPECT_EQ(s->textoBotaoImprimir(), QStringLiteral("Imprimir 16 Etiquetas"));
  // The summary lines are read by position, so adding or moving a line in the screen's summary
  // shifts the indexes used here.
  const auto resumo = s->resumoImpressao();
  EXPECT_EQ(resumo.at(2).second, QStringLiteral("16"));
  EXPECT_EQ(resumo.at(5).second, QStringLiteral("3"));

  imprimirEEsperar(*s);
  ASSERT_TRUE(s->loteAtualId());
  // The screen's messages go into the failure text, which tells why a batch was not stored.
  ASSERT_EQ(contar("SELECT COUNT(*) FROM label_print_batches"), 1) << s->mensagens().join('\n').toStdString();
  EXPECT_EQ(contar("SELECT total_products FROM label_print_batches"), 3);
  EXPECT_EQ(contar("SELECT total_labels FROM label_print_batches"), 16);
  EXPECT_EQ(valor("SELECT company_id FROM label_print_batches"), QStringLiteral("empresa-7"));
  EXPECT_EQ(valor("SELECT user_id FROM label_print_batches"), QStringLiteral("usuario-3"));
  QList<qint64> pedidas;
  // Items saved together can share a created_at, so rowid breaks the tie and keeps the order in
  // which they were inserted.
  for (const DbRow& r :
       db_->rawQuery("SELECT quantity_requested FROM label_print_batch_items ORDER BY created_at, rowid"))
    pedidas << r.value("quantity_requested").toLongLong();
  // The items hold the copies asked for per row, before the doubling: 2 + 1 + 5 is 8, against 16
  // in the batch total.
  EXPECT_EQ(pedidas, (QList<qint64>{2, 1, 5}));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs"), 1);
  EXPECT_EQ(contar("SELECT total_labels FROM label_print_jobs"), 16);
  ASSERT_EQ(fake->jobs().size(), 1);
  // The bytes that reached the printer are counted too, not just the stored totals. The count
  // holds because the product names contain no "[" of their own.
  EXPECT_EQ(fake->jobs().at(0).dados.count('['), 16);
  // Printing p3 in the batch settles the price label it owed.
  EXPECT_EQ(valor("SELECT status FROM price_change_label_status WHERE product_id = 'p3'"), QStringLiteral("SENT"));
  EXPECT_TRUE(
      s->mensagens().last().startsWith(QStringLiteral("sucesso: Lote de 16 etiquetas enviado para \"Termica-80mm\"")));

  // the same screen prints the same batch again: a second job, still one batch
  imprimirEEsperar(*s);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_batches"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs"), 2);
  // Still 3: appending the rows again on the second print would have made them 6.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_batch_items"), 3);

  // saving for later counts the labels without the copies
  s->salvarParaDepois();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->salvandoLote(); }, 10000));
  // The same batch record is overwritten: its total falls from 16 to 2 + 1 + 5 = 8 and its status
  // goes back to PENDING, although it was printed twice.
  EXPECT_EQ(contar("SELECT total_labels FROM label_print_batches"), 8);
  EXPECT_EQ(valor("SELECT status FROM label_print_batches"), QStringLiteral("PENDING"));
  saveScreenshot(s.get(), QStringLiteral("etiquetas_screen"));
}

// Before printing, the screen names the products whose label will not carry their own code
// in the template's EAN format (wrong check digit, another length) but the internal code.
TEST_F(EtiquetasScreenTest, TheProductsWhoseLabelsFallBackToTheInternalCodeAreListedBeforePrinting) {
  guarda_.semVigiar([&] {
    // p1 gets a valid EAN-13. The first twelve digits, weighted 1 and 3 in turn, give 7 + 24 + 9 +
    // 3 + 24 = 67, and 3 more reach 70, so the check digit is 3. p2 ends in 4 and fails that sum,
    // and p3 has six digits instead of thirteen.
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = '7891000000083' WHERE id = 'p1'"));
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = '7891000000084' WHERE id = 'p2'"));
    db_->rawUpdate(QStringLiteral("UPDATE produtos SET codigo_barras = '000123' WHERE id = 'p3'"));
  });
  auto s = abrir();
  std::optional<QString> comEan;
  // The substitution depends on the format of the template's barcode element, so the test looks
  // for a template with a live EAN-13 element and skips elements marked as deleted.
  for (const EtiquetaModeloModel& m : s->modelos())
    for (const EtiquetaElementoModel& e : m.elements)
      if (!comEan && !e.deletedAt && e.elementType == LabelElementType::barcode &&
          e.barcodeFormat == LabelBarcodeFormat::ean13)
        comEan = m.id;
  ASSERT_TRUE(comEan) << "nenhum modelo com código EAN-13";
  s->selecionarModelo(*comEan);
  // A child widget reports itself visible only once its window is shown. Without this the hidden
  // check below would pass for the wrong reason and the visible one could not pass.
  s->show();
  auto* aviso = s->findChild<QLabel*>(QStringLiteral("avisoCodigoSubstituto"));
  ASSERT_TRUE(aviso);
  s->adicionarProdutoNaLista(produtoModel(QStringLiteral("p1")));
  // A valid code alone raises no notice, which shows that the warning comes from the codes and not
  // from the template.
  EXPECT_TRUE(s->produtosComCodigoSubstituto().isEmpty());
  EXPECT_FALSE(aviso->isVisible());
  for (const char* id : {"p2", "p3"}) s->adicionarProdutoNaLista(produtoModel(QString::fromLatin1(id)));
  // The list follows the order of adding and shows the product's own code in parentheses, the one
  // the label will not carry.
  EXPECT_EQ(s->produtosComCodigoSubstituto(),
            (QStringList{QStringLiteral("Feijão Carioca (7891000000084)"), QStringLiteral("Café Torrado (000123)")}));
  EXPECT_TRUE(aviso->isVisible());
  EXPECT_TRUE(aviso->text().contains(QStringLiteral("• Feijão Carioca (7891000000084)")))
      << aviso->text().toStdString();
  EXPECT_FALSE(aviso->text().contains(QStringLiteral("Arroz")));
  saveScreenshot(s.get(), QStringLiteral("etiquetas_aviso_codigo_substituto"));
}

// A refused job and a computer without any printer: the batch and the job are stored as
// failed with the printer's text, and the screen says so with what to do and offers the
// labels' PDF, opened through the desktop's opener (recorded here) or saved.
TEST_F(EtiquetasScreenTest, AFailedDispatchStoresBatchAndJobAsFailedAndOffersThePdf) {
  struct Caso {
    const char* nome;
    bool semImpressora;
    const char* motivo;
  };
  // Done once, outside the loop, because the fixed keys would collide on a second insert. Both
  // cases can use the same row because a failed print leaves it PENDING.
  pendenciaDePreco("p1");
  // The database is kept between the two cases, so the number of stored jobs must equal the number
  // of cases run so far.
  int n = 0;
  for (const Caso& c :
       {Caso{"recusada", false, "Sem papel"}, Caso{"sem impressora", true, "Nenhuma impressora padrão"}}) {
    SCOPED_TRACE(c.nome);
    ++n;
    auto fake = ImpressoraFake::instalar();
    // Set for both cases. In the second one the stored reason must still be the missing default
    // printer, not this "Sem papel".
    fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
    fake->proximaMensagem = QStringLiteral("Sem papel");
    // No printers and no default: the screen is then given the system default's name, which has
    // nothing to resolve to.
    if (c.semImpressora) {
      fake->impressoras.clear();
      fake->padrao.reset();
    }
    // Must exist before the PDF button is pressed, since it records the paths that would otherwise
    // go to the desktop's opener.
    SeletorArquivosTeste seletor;
    auto s = abrir({produtoModel("p1")});
    escolherModeloTermico(*s);
    s->setImpressora(c.semImpressora ? ImpressoraBackend::nomePadraoSistema() : QStringLiteral("Termica-80mm"));
    imprimirEEsperar(*s);
    ASSERT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs"), n);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs WHERE status <> 'ERROR'"), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_batches WHERE status <> 'ERROR'"), 0);
    // Jobs pile up over the cases, so the highest rowid is the one just stored.
    const QString erro = valor("SELECT error_message FROM label_print_jobs ORDER BY rowid DESC LIMIT 1");
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString();
    ASSERT_FALSE(s->mensagens().isEmpty());
    EXPECT_TRUE(s->mensagens().last().startsWith(QStringLiteral("erro: A etiqueta não foi impressa")))
        << s->mensagens().last().toStdString();
    // nothing was printed, so the price label is still owed
    EXPECT_EQ(valor("SELECT status FROM price_change_label_status WHERE product_id = 'p1'"), QStringLiteral("PENDING"));

    // The notice may delete itself when it closes. QPointer turns null then, which lets the last
    // wait of this case ask about it without touching freed memory.
    QPointer<QDialog> aviso;
    // The notice is looked for by object name and comes through the event loop, so it may not be
    // there yet when printing ends. The lambda also keeps the pointer it finds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (aviso = s->window()->findChild<QDialog*>(QStringLiteral("avisoFalhaImpressao"))) != nullptr; },
        3000));
    QStringList textos;
    for (const QLabel* l : aviso->findChildren<QLabel*>()) textos << l->text();
    const QString tela = textos.join('\n');
    // The reason stored with the job is among the texts looked for, so the operator must see the
    // same cause that was recorded.
    for (const QString& parte :
         {QStringLiteral("não foi impressa"), erro, QStringLiteral("Terminais e Equipamentos"), QStringLiteral("PDF")})
      EXPECT_TRUE(tela.contains(parte)) << parte.toStdString() << "\n" << tela.toStdString();
#ifndef Q_OS_WIN
    // Off Windows the advice must not send the operator to Windows settings.
    EXPECT_FALSE(tela.contains(QStringLiteral("Windows"))) << tela.toStdString();
#endif
    auto* abrirPdf = aviso->findChild<QPushButton*>(QStringLiteral("abrirPdfImpressao"));
    ASSERT_NE(abrirPdf, nullptr);
    abrirPdf->click();
    ASSERT_EQ(seletor.abertos().size(), 1);
    // The recorded path is opened as a real file, which proves that the PDF was written before it
    // was handed to the opener.
    QFile pdf(seletor.abertos().first());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-")) << pdf.fileName().toStdString();
    // Opening the PDF closes the notice. Deleted and merely hidden both count as closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !aviso || !aviso->isVisible(); }, 2000));
  }
}

TEST_F(EtiquetasScreenTest, AboveThreeHundredLabelsItAsksAndANoStoresNothing) {
  auto fake = ImpressoraFake::instalar();
  int perguntas = 0;
  bool resposta = false;
  auto d = deps();
  // Answers at once, inside the call, so the effect of the "no" can be checked right after
  // executarImpressao. The total is compared here too, so a question asked for 300 labels would
  // fail in this callback as well.
  d.confirmarGrandeVolume = [&](int total, std::function<void(bool)> r) {
    ++perguntas;
    EXPECT_EQ(total, 301);
    r(resposta);
  };
  auto s = abrir({produtoModel("p1")}, d);
  escolherModeloTermico(*s);
  s->setImpressora(QStringLiteral("Termica-80mm"));
  // Exactly at the limit: 300 copies of one product print without a question, and the next step
  // asks for 301.
  s->definirQuantidade(0, QStringLiteral("300"));
  s->executarImpressao();
  EXPECT_EQ(perguntas, 0) << "300 labels print without asking";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->imprimindo(); }, 15000));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs"), 1);

  s->definirQuantidade(0, QStringLiteral("301"));
  s->executarImpressao();
  EXPECT_EQ(perguntas, 1);
  // The "no" was given during the call, so printing must not even have begun.
  EXPECT_FALSE(s->imprimindo());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs"), 1);
  // The total on record is still that of the first print, so the question comes before the batch
  // is saved with its new quantity of 301.
  EXPECT_EQ(contar("SELECT total_labels FROM label_print_batches"), 300) << "the stored batch is untouched";
}

TEST_F(EtiquetasScreenTest, ReopeningABatchWhosePriceChangedAsksAndLoadsTheChosenData) {
  struct Caso {
    bool atualizar;
    const char* precoEsperado;
  };
  for (const Caso& c : {Caso{false, "R$ 24,90"}, Caso{true, "R$ 27,50"}}) {
    SCOPED_TRACE(c.atualizar ? "atualizar" : "usar salvos");
    // The first case leaves a batch and a price of 2750 behind. Clearing both lets the second case
    // save at 2490 again and find exactly one batch in the list.
    guarda_.semVigiar([&] {
      db_->execute("DELETE FROM label_print_batch_items");
      db_->execute("DELETE FROM label_print_batches");
      db_->execute("UPDATE produtos SET preco_venda_centavos = 2490 WHERE id = 'p1'");
    });
    QList<EtiquetaLoteDiff> vistas;
    auto d = deps();
    // Keeps the differences shown and answers by the case: false loads the saved data, true loads
    // today's.
    d.perguntarDiferencas = [&](const QList<EtiquetaLoteDiff>& difs, std::function<void(bool)> r) {
      vistas = difs;
      r(c.atualizar);
    };
    auto s = abrir({produtoModel("p1"), produtoModel("p2")}, d);
    s->setNomeLote(QStringLiteral("Gôndola 3"));
    s->salvarParaDepois();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->salvandoLote(); }, 10000));
    ASSERT_TRUE(s->loteAtualId());
    // the price changed elsewhere meanwhile
    guarda_.semVigiar([&] { db_->execute("UPDATE produtos SET preco_venda_centavos = 2750 WHERE id = 'p1'"); });

    // A second screen on the same database plays the later reopening. It gets the same callbacks,
    // so its question lands in vistas.
    auto outra = abrir({}, d);
    ASSERT_EQ(outra->lotes().size(), 1);
    // Moves away from the first tab, so that ending on tab 0 shows that opening the batch brought
    // the screen back there.
    outra->selecionarAba(2);
    outra->abrirLoteParaEdicao(outra->lotes().first());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outra->abrindoLote(); }, 10000));
    // Two products were saved, but only the price of p1 changed, so there is one difference to ask
    // about.
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_EQ(vistas.first().valorSalvo, QStringLiteral("R$ 24,90"));
    EXPECT_EQ(vistas.first().valorAtual, QStringLiteral("R$ 27,50"));
    EXPECT_EQ(outra->abaAtual(), 0);
    // Reopening continues the stored batch under its id instead of starting a new one.
    EXPECT_EQ(outra->loteAtualId(), s->loteAtualId());
    EXPECT_EQ(outra->campoNomeLote()->text(), QStringLiteral("Gôndola 3"));
    ASSERT_EQ(outra->itensImpressao().size(), 2);
    EXPECT_EQ(outra->itensImpressao().first().productData.value("product.sale_price").toString(),
              QString::fromUtf8(c.precoEsperado));
  }
}

TEST_F(EtiquetasScreenTest, ChangedPricesDialogMergesFirstOldAndLastNewPriceAndReturnsTheCopies) {
  // The dialog is used with the period it opens with, so the changes are dated today to fall
  // within it.
  const QString hoje = QDate::currentDate().toString(Qt::ISODate);
  int n = 0;
  // Two changes in a row for p2: 10,00 to 11,00 at eight, then 11,00 to 12,50 at ten. Merged they
  // read 10,00 to 12,50, a rise of 2,50, which is the difference checked at the end.
  for (const auto& [antigo, novo, hora] : {std::tuple{1000, 1100, "08:00:00"}, std::tuple{1100, 1250, "10:00:00"}}) {
    const QString id = QStringLiteral("hx%1").arg(++n);
    {
      const auto preparo = preparoDoTeste();
      db_->rawInsert(
          QStringLiteral("INSERT INTO product_price_history (id, uuid, product_id, old_price_cents, "
                         "new_price_cents, effective_at, changed_at, created_at) VALUES (?, ?, 'p2', ?, ?, ?, ?, ?)"),
          {id, "u" + id, antigo, novo, hoje + "T" + hora, hoje + "T" + hora, hoje + "T" + hora});
    }
  }
  // The optional tells a callback that never ran from one that returned an empty list.
  std::optional<QList<EtiquetaSelecaoProdutoItem>> resultado;
  auto* d = new ModalPrecosAlteradosPeriodoDialog(nullptr, [&](auto r) { resultado = r; });
  // The dialog has no parent and may release itself on closing, so this pointer decides whether
  // the test still has to delete it.
  QPointer<ModalPrecosAlteradosPeriodoDialog> vivo(d);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->carregando(); }, 10000));
  ASSERT_EQ(d->produtos().size(), 1);
  EXPECT_EQ(d->produtos().first().precoAnteriorCentavos, 1000);
  EXPECT_EQ(d->produtos().first().precoCentavos, 1250);
  EXPECT_EQ(d->textoContador(), QStringLiteral("1 de 1 produtos selecionados"));
  // the old price struck through by its font, its text plain: no markup shows as typed
  auto* anterior = d->findChild<QLabel*>(QStringLiteral("precoAnteriorRiscado"));
  ASSERT_NE(anterior, nullptr);
  EXPECT_EQ(anterior->text(), CurrencyFormatter::formatCentavos(1000));
  EXPECT_TRUE(anterior->font().strikeOut());
  for (QLabel* l : d->findChildren<QLabel*>())
    EXPECT_FALSE(l->text().contains(QStringLiteral("<s>"))) << l->text().toStdString();
  // Zero, a negative number and plain text all leave the copies at 1.
  for (const char* t : {"0", "-2", "abc"}) d->setTextoCopias(QString::fromLatin1(t));
  EXPECT_EQ(d->copias(), 1);
  d->setTextoCopias(QStringLiteral("3"));
  d->confirmarEImportar();
  // Checked straight after the call, with no wait: the callback has to run while confirming.
  ASSERT_TRUE(resultado);
  ASSERT_EQ(resultado->size(), 1);
  EXPECT_EQ(resultado->first().quantidade, 3);
  if (vivo) delete d;

  // merged into the batch as a price-change source, with the difference kept
  auto s = abrir();
  s->adicionarProdutosSelecionadosDoModal(*resultado, LabelProductSource::priceChange);
  ASSERT_EQ(s->itensImpressao().size(), 1);
  EXPECT_EQ(s->itensImpressao().first().quantity, 3);
  EXPECT_EQ(s->origemTipo(), QStringLiteral("PRICE_CHANGE"));
  const QVariantMap dados = s->itensImpressao().first().productData;
  EXPECT_EQ(dados.value("PRECO_ANTERIOR").toString(), CurrencyFormatter::formatCentavos(1000));
  // The variation carries an explicit plus sign for a rise: 1250 - 1000 = 250 centavos.
  EXPECT_EQ(dados.value("VARIACAO_PRECO").toString(), QStringLiteral("+") + CurrencyFormatter::formatCentavos(250));
}

TEST_F(EtiquetasScreenTest, OpenedFromAPromotionItListsItsProductsAtThePromotionPrice) {
  PromocaoRepository promocoes(db_, *port_);
  PromocaoModel p;
  p.nome = QStringLiteral("Semana do café");
  p.prioridade = 50;
  p.status = StatusPromocao::active;
  // The promotion runs from yesterday to five days ahead, so the present moment lies inside it at
  // whatever hour the test runs.
  p.dataInicio = QDateTime::currentDateTime().addDays(-1);
  p.dataFim = QDateTime::currentDateTime().addDays(5);
  p.aplicaTodasFiliais = true;
  PromocaoItemModel item;
  item.produtoId = QStringLiteral("p3");
  item.tipoPromocao = TipoPromocaoItem::precoFixo;
  item.precoPromocionalCentavos = 1290;
  // With a minimum of one unit, a single label already qualifies for the promotional price.
  item.quantidadeMinima = 1;
  {
    const auto preparo = preparoDoTeste();
    promocoes.salvar(p, {}, {item}, QStringLiteral("x"));
  }

  // p3 costs 15,90 and must show the fixed 12,90. p1 is outside the promotion and serves as the
  // control, keeping its 24,90.
  auto s = abrir({produtoModel("p3"), produtoModel("p1")});
  ASSERT_EQ(s->itensImpressao().size(), 2);
  EXPECT_EQ(s->itensImpressao().at(0).productData.value("product.sale_price").toString(), QStringLiteral("R$ 12,90"));
  EXPECT_EQ(s->itensImpressao().at(1).productData.value("product.sale_price").toString(), QStringLiteral("R$ 24,90"));
}

TEST_F(EtiquetasScreenTest, ProductEntryWarnsForAnUnknownCodeAndCopiesFieldsReadBadTextAsOne) {
  auto s = abrir({produtoModel("p1"), produtoModel("p1")});
  ASSERT_EQ(s->itensImpressao().size(), 1);
  EXPECT_EQ(s->itensImpressao().first().quantity, 2) << "the same product twice is one row with two copies";

  s->campoBusca()->setText(QStringLiteral("  xyz-999  "));
  // Lets a search started by the new text finish, so that it does not overlap the submission.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->buscandoProduto(); }, 5000));
  s->submeterOuAdicionarProduto();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->submetendoProduto(); }, 5000));
  ASSERT_FALSE(s->mensagens().isEmpty());
  // The message quotes the code without the surrounding spaces, while the field keeps what was
  // typed so it can be corrected.
  EXPECT_EQ(s->mensagens().last(), QStringLiteral("aviso: Produto não encontrado para o código \"xyz-999\"."));
  EXPECT_EQ(s->campoBusca()->text(), QStringLiteral("  xyz-999  ")) << "the text stays in the field";

  // A code given as an argument is used instead of the field, which still holds the unknown one.
  // Its spaces are trimmed as well.
  s->submeterOuAdicionarProduto(QStringLiteral(" 789p2 "));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s->submetendoProduto(); }, 5000));
  ASSERT_EQ(s->itensImpressao().size(), 2);
  EXPECT_EQ(s->itensImpressao().last().productId, QStringLiteral("p2"));

  s->aplicarQuantidadeParaTodos(QStringLiteral("4"));
  // Zero and unreadable text are treated differently here. Zero is ignored, so two rows of 4 stay
  // at 8 labels, while "abc" counts as one copy per row and gives 2.
  s->aplicarQuantidadeParaTodos(QStringLiteral("0"));
  EXPECT_EQ(s->totalEtiquetas(), 8);
  s->aplicarQuantidadeParaTodos(QStringLiteral("abc"));
  EXPECT_EQ(s->totalEtiquetas(), 2);
  s->definirQuantidade(0, QStringLiteral("abc"));
  EXPECT_EQ(s->itensImpressao().first().quantity, 1);
}

TEST_F(EtiquetasScreenTest, ColumnChipsChangeOnlyTheScreensCopyOfTheTemplate) {
  auto s = abrir();
  escolherModeloTermico(*s);
  // Copied by value before the chips are touched, so it keeps the stored column count and gap for
  // the comparisons below.
  const EtiquetaModeloModel original = *s->modeloSelecionado();
  ASSERT_EQ(original.columns, 1);
  s->definirColunas(2);
  EXPECT_EQ(s->modeloSelecionado()->columns, 2);
  // A template with no gap between columns gets 2 mm once it has more than one. A template with
  // its own gap is left out of this check.
  if (original.horizontalGapMm == 0) {
    EXPECT_DOUBLE_EQ(s->modeloSelecionado()->horizontalGapMm, 2.0);
  }
  EXPECT_TRUE(s->resumoImpressao().at(4).second.startsWith(QStringLiteral("2 Colunas (Gap ")));
  s->selecionarModelo(original.id);
  EXPECT_EQ(s->modeloSelecionado()->columns, 1) << "choosing it again brings back the stored count";

  s->setModoCorte(LabelCutMode::perLabel);
  // The chosen cut mode shows in the template prepared for dispatch, and the feed mode there must
  // stay that of the stored template.
  EXPECT_EQ(s->modeloParaDespacho().cutMode, LabelCutMode::perLabel);
  EXPECT_EQ(s->modeloParaDespacho().feedMode, original.feedMode);
}

// ---------------------------------------------------------------- barcode assistant

TEST(EtiquetasAssistente, StockModeCountsAsTheStockTextSays) {
  // A positive amount loses its decimals: "2,5" gives 2, and "0,4" gives 0 labels. Zero, a
  // negative amount, unreadable text and a missing stock give 1 instead, so "0" yields more than
  // "0,4".
  const struct {
    QVariant estoque;
    int etiquetas;
  } casos[] = {{QStringLiteral("15"), 15},   {QStringLiteral("2,5"), 2}, {QStringLiteral("0"), 1},
               {QStringLiteral("-3"), 1},    {QStringLiteral("0,4"), 0}, {QVariant(), 1},
               {QStringLiteral("muitos"), 1}};
  for (const auto& c : casos) {
    QVariantMap d;
    // The invalid variant stands for a product without the stock key, so the key is left out of
    // the map altogether.
    if (c.estoque.isValid()) d.insert(QStringLiteral("product.stock"), c.estoque);
    EXPECT_EQ(ModalImpressaoCodigoBarrasDialog::quantidadePorEstoque(d), c.etiquetas)
        << c.estoque.toString().toStdString();
  }
  for (const auto& [texto, n] : {std::pair{"3", 3}, std::pair{" 3 ", 3}, std::pair{"0", 1}, std::pair{"abc", 1}})
    EXPECT_EQ(ModalImpressaoCodigoBarrasDialog::quantidadeFixa(QString::fromLatin1(texto)), n) << texto;
}

TEST(EtiquetasAssistente, BuilderLaysOutTheSheetAndTheRollAsTheRulesSay) {
  EscolhasCodigoBarras e;  // first preset, every field but the company
  const EtiquetaModeloModel m = ModalImpressaoCodigoBarrasDialog::gerarModelo(e);
  EXPECT_EQ(m.id, QStringLiteral("sys_tpl_rolo_2cols_33x22"));
  EXPECT_EQ(m.rows, 1);
  QStringList campos;
  for (const auto& el : m.elements) campos << el.fieldKey.value_or(QString());
  // The order matters beyond this check, because the elements are then read by index: name,
  // barcode, stock, price.
  EXPECT_EQ(campos, (QStringList{"product.name", "product.barcode", "product.stock_with_unit", "product.sale_price"}))
      << "no internal code on a label narrower than 45 mm";
  const auto& desc = m.elements.at(0);
  EXPECT_DOUBLE_EQ(desc.yMm, 1.2);
  // For the 33 by 22 mm in the template's id, 6.16 is 28 percent of the height and the barcode's
  // 9.68 is 44 percent. Such products are not exact in binary, hence the small tolerance.
  EXPECT_NEAR(desc.heightMm, 6.16, 1e-9);
  EXPECT_DOUBLE_EQ(desc.fontSize, 6.8);
  const auto& barras = m.elements.at(1);
  EXPECT_NEAR(barras.yMm, 6.92, 1e-9);
  EXPECT_NEAR(barras.heightMm, 9.68, 1e-9);
  EXPECT_DOUBLE_EQ(barras.widthMm, 30);
  EXPECT_NEAR(m.elements.at(2).yMm, 16.2, 1e-9);
  EXPECT_NEAR(m.elements.at(2).widthMm, 14.85, 1e-9);
  const auto& preco = m.elements.at(3);
  EXPECT_NEAR(preco.xMm, 13.86, 1e-9);
  EXPECT_NEAR(preco.yMm, 15.7, 1e-9);
  // The price starts at 13.86 and is 18.48 wide, so it ends at 32.34, still within the 33 mm
  // label.
  EXPECT_NEAR(preco.widthMm, 18.48, 1e-9);
  EXPECT_DOUBLE_EQ(preco.fontSize, 9.5);
  EXPECT_EQ(preco.color, QStringLiteral("#16A34A"));

  // the five-column sheet: its own rows from the label height, not the sheet's 13
  const auto& d = ModalImpressaoCodigoBarrasDialog::dados(FormatoCodigoBarrasPreset::a45ColsPimaco);
  EscolhasCodigoBarras f;
  f.formato = FormatoCodigoBarrasPreset::a45ColsPimaco;
  f.colunas = d.colunas;
  f.larguraMm = d.larguraMm;
  f.alturaMm = d.alturaMm;
  f.gapColunasMm = d.gapHorizontalMm;
  f.gapVerticalMm = d.gapVerticalMm;
  f.tipoPapel = d.tipoPapel;
  const EtiquetaModeloModel folha = ModalImpressaoCodigoBarrasDialog::gerarModelo(f);
  // The name shows whole millimetres: the preset's width is 38.2.
  EXPECT_EQ(folha.name, QStringLiteral("38x21 mm (5 colunas)"));
  // An A4 page is 297 mm high, and labels of about 21 mm fit 14 times in it.
  EXPECT_EQ(folha.rows, 14);
  EXPECT_EQ(folha.paperType, LabelPaperType::a4);

  // a wide label gets the internal code; with every option off there is nothing
  f.larguraMm = 50;
  // At 50 mm the label is past the 45 mm below which the internal code is left out.
  bool temRef = false;
  for (const auto& el : ModalImpressaoCodigoBarrasDialog::gerarModelo(f).elements)
    temRef = temRef || (el.fieldKey == QStringLiteral("product.internal_code") && el.prefix == QStringLiteral("REF: "));
  EXPECT_TRUE(temRef);
  EscolhasCodigoBarras nada;
  nada.mostrarDescricao = nada.mostrarCodigoBarras = nada.mostrarUnidade = nada.mostrarQuantidade = nada.mostrarPreco =
      nada.mostrarCodigoInterno = false;
  EXPECT_TRUE(ModalImpressaoCodigoBarrasDialog::gerarModelo(nada).elements.isEmpty());
  // two builds: same id, fresh uuids
  EXPECT_NE(ModalImpressaoCodigoBarrasDialog::gerarModelo(e).uuid, m.uuid);
}

TEST(EtiquetasAssistente, MeasurementsOutsideTheirRangeAreIgnored) {
  ModalImpressaoCodigoBarrasDialog dlg(nullptr, {}, std::nullopt, {QStringLiteral("Padrão do Windows")},
                                       QStringLiteral("Padrão do Windows"), {});
  // campo picks the measurement: 0 width, 1 height, 2 gap between columns, 3 vertical gap. The
  // cases share one dialog and their order counts, since a refused text leaves the value before
  // it: "297,5" keeps the 297 just set, and "10" keeps the initial 33.
  const struct {
    int campo;
    const char* texto;
    double esperado;
  } casos[] = {{0, "10", 33},   {0, "210", 210}, {1, "297", 297}, {1, "297,5", 297}, {2, "20", 20},
               {2, "20,1", 20}, {3, "abc", 3},   {3, "-1", 3},    {0, "45,5", 45.5}};
  for (const auto& c : casos) {
    dlg.setMedida(c.campo, QString::fromLatin1(c.texto));
    // Read again after each entry and listed in the order of the campo indexes.
    const double v[] = {dlg.escolhas().larguraMm, dlg.escolhas().alturaMm, dlg.escolhas().gapColunasMm,
                        dlg.escolhas().gapVerticalMm};
    EXPECT_DOUBLE_EQ(v[c.campo], c.esperado) << c.texto;
  }
  // The preset overwrites the measurements typed above. The width is shown with a point, although
  // typing accepts a comma.
  dlg.aplicarPreset(FormatoCodigoBarrasPreset::a45ColsPimaco);
  EXPECT_EQ(dlg.textoMedida(0), QStringLiteral("38.2"));
  EXPECT_EQ(dlg.textoMedida(3), QStringLiteral("0"));
  EXPECT_EQ(dlg.escolhas().colunas, 5);
  // Both 9 and 0 columns are refused, so the preset's 5 remain.
  for (int n : {9, 0}) dlg.alterarColunas(n);
  EXPECT_EQ(dlg.escolhas().colunas, 5);
}

TEST_F(EtiquetasScreenTest, TheAssistantPrintsAtOnceAndHandsItsLayoutBack) {
  auto fake = ImpressoraFake::instalar();
  auto s = abrir({produtoModel("p1"), produtoModel("p2")});
  std::optional<ModalImpressaoCodigoBarrasDialog::Resultado> fim;
  auto* dlg = new ModalImpressaoCodigoBarrasDialog(s.get(), s->itensImpressao(), s->modeloSelecionado(),
                                                   {QStringLiteral("Termica-80mm")}, QStringLiteral("Termica-80mm"),
                                                   [&](auto r) { fim = r; });
  QPointer<ModalImpressaoCodigoBarrasDialog> vivo(dlg);
  dlg->resize(1200, 760);
  // A fixed quantity replaces the quantities of the list: two products at 3 labels each give the 6
  // expected.
  dlg->setModoQuantidade(ModoQuantidadeEtiquetas::quantidadeFixa);
  dlg->setTextoQuantidadeFixa(QStringLiteral("3"));
  EXPECT_EQ(dlg->totalEtiquetasGeradas(), 6);
  saveScreenshot(dlg->card(), QStringLiteral("etiquetas_assistente"));
  dlg->executarImpressaoDireta();
  ASSERT_TRUE(dlg->imprimindo());
  // Waits for the result callback instead of the printing flag, because on success the assistant
  // reports back through it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fim.has_value(); }, 15000)) << dlg->ultimaMensagem().toStdString();
  EXPECT_EQ(fim->acao, QStringLiteral("impresso"));
  // The assistant prints without saving a batch, so its job has no batch_id.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_print_jobs WHERE batch_id IS NULL"), 1);
  EXPECT_EQ(contar("SELECT total_labels FROM label_print_jobs"), 6);
  ASSERT_EQ(fake->jobs().size(), 1);
  if (vivo) delete dlg;  // closing may already have released it

  s->aplicarResultadoAssistente(QVariantMap{{QStringLiteral("acao"), fim->acao}});
  EXPECT_EQ(s->mensagens().last(), QStringLiteral("sucesso: Impressão de etiquetas enviada com sucesso!"));

  // the printer refuses: the assistant stays, and the notice offers the labels' PDF
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
  fake->proximaMensagem = QStringLiteral("Sem papel");
  // Emptied so that the check after the refused print speaks of the second dialog and not of the
  // first one's result.
  fim.reset();
  dlg = new ModalImpressaoCodigoBarrasDialog(s.get(), s->itensImpressao(), s->modeloSelecionado(),
                                             {QStringLiteral("Termica-80mm")}, QStringLiteral("Termica-80mm"),
                                             [&](auto r) { fim = r; });
  vivo = dlg;
  dlg->executarImpressaoDireta();
  // A refused print does not call the result callback, so this time the printing flag is what ends
  // the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->imprimindo(); }, 15000));
  EXPECT_TRUE(dlg->ultimaMensagem().contains(QStringLiteral("não foram impressas")))
      << dlg->ultimaMensagem().toStdString();
  EXPECT_TRUE(dlg->ultimaMensagem().contains(QStringLiteral("Sem papel"))) << dlg->ultimaMensagem().toStdString();
  QDialog* aviso = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (aviso = s->window()->findChild<QDialog*>(QStringLiteral("avisoFalhaImpressao"))) != nullptr; },
      3000));
  EXPECT_NE(aviso->findChild<QPushButton*>(QStringLiteral("abrirPdfImpressao")), nullptr);
  // No result was handed back, so the assistant does not count a refused print as done.
  EXPECT_FALSE(fim.has_value());
  aviso->reject();
  if (vivo) delete dlg;
}

TEST_F(EtiquetasScreenTest, TheEditorAsksBeforeLeavingWithUnsavedChanges) {
  auto s = abrir();
  escolherModeloTermico(*s);
  s->abrirEditor(*s->modeloSelecionado());
  EtiquetaEditorScreen* ed = s->editorAberto();
  ASSERT_NE(ed, nullptr);
  // The lambda is called on the spot: it copies the template, widens it by 5 mm and hands the
  // result over, which leaves the editor with unsaved changes.
  ed->estado().atualizarTemplate([&] {
    EtiquetaModeloModel m = ed->estado().modelo();
    m.widthMm += 5;
    return m;
  }());
  QStringList perguntas;
  QString resposta = QStringLiteral("CONTINUAR");
  // The callback reads resposta by reference, so assigning it later changes the next answer. The
  // list grows by one for each question asked.
  ed->definirPerguntaSaida([&](std::function<void(std::optional<QString>)> r) {
    perguntas << resposta;
    r(resposta);
  });
  ed->pedirFechar();
  EXPECT_EQ(perguntas.size(), 1);
  EXPECT_EQ(s->editorAberto(), ed) << "Continuar Editando keeps the page";
  // leaving by the menu or the quick search asks the same question (the layout's guard)
  EXPECT_TRUE(AppLeaveGuard::anyLosesWork(s.get()));
  bool saiu = false, ficou = false;
  // Runs one callback or the other. The answer is still "CONTINUAR", so the guard must report
  // staying, and the question count rises to 2.
  AppLeaveGuard::confirmAll(
      s.get(), [&] { saiu = true; }, [&] { ficou = true; });
  EXPECT_EQ(perguntas.size(), 2);
  EXPECT_TRUE(ficou);
  EXPECT_FALSE(saiu);
  // Takes the guard's question out of the count, leaving 1. The save attempt and the final exit
  // then bring it to the 3 checked below.
  perguntas.removeLast();
  // a save the print-area check sends back keeps the page and its changes
  resposta = QStringLiteral("SALVAR");
  // Plays the operator going back from the print-area warnings, which must stop the save and with
  // it the closing.
  ed->definirPerguntaAvisos([](const QStringList&) { return QStringLiteral("voltar"); });
  EtiquetaElementoModel fora;
  fora.elementType = LabelElementType::text;
  fora.staticText = QStringLiteral("fora");
  // 200 mm to the right and down puts the text outside the label, which is what raises the
  // warning.
  fora.xMm = 200;
  fora.yMm = 200;
  ed->estado().adicionarElemento(fora);
  ed->pedirFechar();
  EXPECT_EQ(s->editorAberto(), ed);
  resposta = QStringLiteral("SAIR");
  ed->pedirFechar();
  EXPECT_EQ(perguntas.size(), 3);
  EXPECT_EQ(s->editorAberto(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !s->carregando(); }, 5000)) << "closing reloads the templates";
}

// Ctrl+S saves wherever the focus is in the editor: a drop-down that keeps letters for its own
// search does not keep the save.
TEST_F(EtiquetasScreenTest, CtrlSSavesTheTemplateWhereverTheFocusIsInTheEditor) {
  auto s = abrir();
  escolherModeloTermico(*s);
  s->show();
  s->activateWindow();
  // Keyboard focus and shortcuts need an active window, so the test waits for the activation
  // before it opens the editor.
  ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
  s->abrirEditor(*s->modeloSelecionado());
  EtiquetaEditorScreen* ed = s->editorAberto();
  ASSERT_NE(ed, nullptr);
  const double largura = ed->estado().modelo().widthMm + 5;
  ed->estado().atualizarTemplate([&] {
    EtiquetaModeloModel m = ed->estado().modelo();
    m.widthMm = largura;
    return m;
  }());
  ASSERT_TRUE(ed->estado().temAlteracoes());
  // Takes the first drop-down a user could reach now, because a hidden or disabled one could not
  // hold the focus.
  QComboBox* lista = nullptr;
  for (QComboBox* c : ed->findChildren<QComboBox*>())
    if (c->isVisible() && c->isEnabled()) {
      lista = c;
      break;
    }
  ASSERT_NE(lista, nullptr);
  lista->setFocus(Qt::TabFocusReason);
  // Focus may arrive a little later, so this polls. The cast gives both sides the same type, as
  // the macro needs.
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lista));
  QTest::keyClick(lista, Qt::Key_S, Qt::ControlModifier);
  // The changes count as saved only when the state says so. The query below then confirms that the
  // new width really reached the table.
  QTRY_VERIFY_WITH_TIMEOUT(!ed->estado().temAlteracoes(), 5000);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM label_templates WHERE id = '%1' AND width_mm = %2")
                       .arg(ed->estado().modelo().id)
                       .arg(largura)),
            1);
}

TEST_F(EtiquetasScreenTest, ANewTemplateFromTheWizardOpensInTheEditorUnsaved) {
  auto s = abrir();
  const qint64 antes = contar("SELECT COUNT(*) FROM label_templates");
  s->abrirNovoModelo();
  auto* wizard = s->findChild<ModalNovoModeloDialog*>();
  ASSERT_NE(wizard, nullptr);
  // The first step forward leads to the wizard's second step. The next one accepts its defaults
  // and opens the editor.
  wizard->avancar();
  wizard->avancar();
  ASSERT_NE(s->editorAberto(), nullptr);
  EXPECT_EQ(s->editorAberto()->estado().modelo().name, QStringLiteral("Etiqueta Produto 40"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM label_templates"), antes) << "nothing is stored before the editor saves";
  // so leaving it, by "Voltar" or any other way, asks before the new template is lost
  EXPECT_TRUE(AppLeaveGuard::anyLosesWork(s.get()));
  int perguntas = 0;
  s->editorAberto()->definirPerguntaSaida([&](std::function<void(std::optional<QString>)> r) {
    ++perguntas;
    r(QStringLiteral("CONTINUAR"));
  });
  s->editorAberto()->pedirFechar();
  EXPECT_EQ(perguntas, 1);
  EXPECT_NE(s->editorAberto(), nullptr);
}

// The name typed on the wizard's second step is the template's, whatever size is chosen after it.
TEST_F(EtiquetasScreenTest, TheNameTypedInTheWizardIsKeptWhenASizeIsChosen) {
  auto s = abrir();
  s->abrirNovoModelo();
  auto* wizard = s->findChild<ModalNovoModeloDialog*>();
  ASSERT_NE(wizard, nullptr);
  wizard->avancar();
  // Selects the suggested name so that the typing replaces it instead of adding to it.
  wizard->campoNome()->selectAll();
  // Real key presses, because QLineEdit emits textEdited for typing but not for setText.
  QTest::keyClicks(wizard->campoNome(), QStringLiteral("Gondola Frios"));
  wizard->escolherTamanho(1);
  wizard->avancar();
  ASSERT_NE(s->editorAberto(), nullptr);
  EXPECT_EQ(s->editorAberto()->estado().modelo().name, QStringLiteral("Gondola Frios"));
}

TEST_F(EtiquetasScreenTest, CalibrationReadsADecimalCommaAndReportsAStoreThatDidNotKeepIt) {
  EtiquetaModeloModel m;
  m.name = QStringLiteral("Gôndola");
  // The editor is built alone, without the labels screen, since calibration needs just the editor
  // and a place to store the offsets.
  EtiquetaEditorScreen ed(m, *port_, db_);
  QList<std::pair<double, double>> gravados;
  bool aceita = true;
  // Records the offsets and answers for the store. Returning false plays a computer that could not
  // keep them.
  ed.definirGravarCalibracao([&](double x, double y) {
    gravados << std::pair{x, y};
    return aceita;
  });
  // aceita is what the store answers, and ok is what salvarCalibracao must return. A comma, a
  // point and a leading plus sign are all read as numbers.
  const struct {
    const char* x;
    const char* y;
    bool aceita;
    bool ok;
    const char* mensagem;
  } casos[] = {{"0,5", "-1,25", true, true, "Calibração salva com sucesso para este dispositivo!"},
               {"+1.0", "0", true, true, "Calibração salva com sucesso para este dispositivo!"},
               {"abc", "0", true, false, "Informe os deslocamentos em milímetros, por exemplo 0,5 ou -1,0."},
               {"0,5", "0,5", false, false, "Não foi possível salvar a calibração neste computador."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.x);
    aceita = c.aceita;
    EXPECT_EQ(ed.salvarCalibracao(QString::fromUtf8(c.x), QString::fromUtf8(c.y)), c.ok);
    EXPECT_EQ(ed.ultimaMensagem(), QString::fromUtf8(c.mensagem));
  }
  // Four cases but three calls: "abc" stops before the store, while the refused "0,5" did reach it
  // and is counted.
  ASSERT_EQ(gravados.size(), 3) << "unreadable text stores nothing";
  EXPECT_DOUBLE_EQ(gravados.at(0).first, 0.5);
  EXPECT_DOUBLE_EQ(gravados.at(0).second, -1.25);
  EXPECT_DOUBLE_EQ(gravados.at(1).first, 1.0);
}

}  // namespace

// A code typed at scanner speed and Enter at once adds that code's product, even while the
// suggestions on screen are still those of an earlier keystroke; a row the arrows chose is taken.
TEST_F(EtiquetasScreenTest, EnterAddsTheProductOfTheCodeInTheFieldNotAnOlderSuggestion) {
  guarda_.semVigiar([&] {
    for (const auto& [id, descricao] : {std::pair{"q4", "Feijão Preto 1kg"}, std::pair{"q5", "Arroz Branco 5kg"},
                                        std::pair{"q7", "Açúcar Cristal 1kg"}}) {
      produto(QString::fromLatin1(id), QString::fromUtf8(descricao), 1000);
      // The internal code is "100" plus the digit of the id, so q4 gets 1004. The three codes
      // share their first three digits, and one search for "100" finds them all.
      db_->execute(QStringLiteral("UPDATE produtos SET codigo_interno = ? WHERE id = ?"),
                   {QStringLiteral("100") + QLatin1Char(id[1]), QString::fromLatin1(id)});
    }
  });
  auto s = abrir();
  s->show();
  QLineEdit* campo = s->campoBusca();
  campo->setFocus();
  // 1004 and 1007 are the telling cases: Arroz, code 1005, heads the suggestions for "100", so
  // taking the first suggestion would add the wrong product.
  for (const char* codigo : {"1004", "1007", "1005"}) {
    SCOPED_TRACE(codigo);
    const QString c = QString::fromLatin1(codigo);
    // the suggestions of "100" are up (all three products, Arroz first) ...
    QTest::keyClicks(campo, c.left(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->resultadosBusca().size() == 3; }, 5000));
    // ... when the last digit and Enter come, before the search of the whole code answers
    QTest::keyClick(campo, c.at(3).toLatin1());
    QTest::keyClick(campo, Qt::Key_Return);
    // The field empties once the product is added, so both conditions together mark the end of the
    // submission.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->submetendoProduto() && campo->text().isEmpty(); }, 5000));
    ASSERT_FALSE(s->itensImpressao().isEmpty());
    EXPECT_EQ(s->itensImpressao().last().productId, QStringLiteral("q") + c.at(3));
  }
  // the arrows choose a suggestion of the text shown, and Enter takes it
  QTest::keyClicks(campo, QStringLiteral("kg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return s->resultadosBusca().size() == 3; }, 5000));
  // "kg" occurs in all three descriptions. One press of Down must land on the second suggestion,
  // so its id is noted before the list changes.
  const QString segundo = s->resultadosBusca().at(1).id;
  QTest::keyClick(campo, Qt::Key_Down);
  QTest::keyClick(campo, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return campo->text().isEmpty(); }, 5000));
  int copias = 0;
  // The loop above already listed the three products with one copy each, so the chosen one must
  // now have 2. A product missing from the list would leave 0.
  for (const auto& item : s->itensImpressao())
    if (item.productId == segundo) copias = item.quantity;
  EXPECT_EQ(copias, 2) << "the chosen product, already listed, takes a second copy";
}
