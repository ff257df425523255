// The fiscal documents desk on a real local database: the three menu entries, the list with
// its totals, filters and selection, the row menu, the XML download, a sale's cancellation,
// and the number-range voiding against the SEFAZ stand-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/fiscal/emissao_cenario.h"
#include "core/operation/operation_progress_controller.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_documento_repository.h"
#include "screens/fiscal/documentos_fiscais_dialogos.h"
#include "screens/fiscal/documentos_fiscais_screen.h"
#include "screens/fiscal/inutilizacao_faixa_dialog.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "screenshot.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/qtry_gtest.h"
#include "support/seletor_arquivos_teste.h"
#include "support/xml_guardado_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

// A 44-digit key that also serves as the base for the keys documento() makes.
const QString kChave = QStringLiteral("35260311222333000181650010000001231000001237");

// Gives each test its own database and a desk already loaded. A test calls empresa() first, then
// documento() for its rows, then desk() to open the screen. Writes that merely set the scene go
// through guarda_.semVigiar(), outside the watch that verificar() settles in TearDown; what the
// test does as a user stays under it.
class DocumentosFiscaisScreenTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    // Dialogs left open by a test, even one that stopped at a failed ASSERT, are dismissed before
    // the server and the database they may still use go away.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QTest::qWait(5);
    if (servidor_) servidor_->stop();
    servidor_.reset();
    // The schema folders are static state and would otherwise carry over into the next test.
    XsdValidator::definirPastasSchemas({}, {});
    // Has to come before the database is closed.
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  void empresa(bool comSefaz) {
    if (comSefaz) {
      servidor_ = std::make_unique<SefazTestServer>();
      servidor_->start();
    }
    prepararEmpresa(db_, servidor_.get());
    empresaId_ = EmpresaRepository(db_).getEmpresaPrincipal()->id;
  }

  // Derives a whole document from its number, so tests can tell rows apart by number alone. Number
  // 4 is worth 4000 cents and belongs to CLIENTE 4, while odd numbers have no recipient. minutos
  // moves the emission time, which decides the place in the list.
  FiscalDocumentoModel documento(qint64 numero, StatusDocumentoFiscal status, const QString& modelo = "65",
                                 const QString& tipoEmissao = "1", int minutos = 0) {
    FiscalDocumentoModel d;
    d.empresaId = empresaId_;
    d.modelo = modelo;
    d.numero = numero;
    d.tipoEmissao = tipoEmissao;
    // The first 34 characters of kChave, the number padded to nine digits and a fixed 1 make 44
    // characters; number 7 ends in 0000000071. The last digit is not computed, and the model
    // inside the key stays that of kChave whatever the modelo argument says.
    d.chaveAcesso = kChave.left(34) + QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')).right(9) + "1";
    d.statusFiscal = status;
    d.dataEmissao = QDateTime(QDate(2026, 3, 9), QTime(10, 0)).addSecs(60 * minutos);
    d.valorTotalCentavos = 1000 * numero;
    d.destinatarioNome =
        numero % 2 ? std::optional<QString>() : std::optional<QString>("CLIENTE " + QString::number(numero));
    // This is what lets the masked, lower-case search 12.abc.345/01de-35 find documents 2, 4 and
    // 6.
    if (numero % 2 == 0) d.destinatarioCpfCnpj = QStringLiteral("12ABC34501DE35");  // canonical, letters kept
    if (status == StatusDocumentoFiscal::autorizado) d.protocoloAutorizacao = QStringLiteral("135260000000001");
    FiscalDocumentoItemModel it;
    it.numeroItem = 1;
    it.descricao = QStringLiteral("CAFE TORRADO 500G");
    it.codigoProduto = QStringLiteral("prod-cafe");
    it.ncm = QStringLiteral("09012100");
    it.cfop = QStringLiteral("5102");
    it.unidadeComercial = QStringLiteral("UN");
    it.quantidadeComercial = 2;
    // Two units at 500 cents times the number give the same total as the document, so item and
    // document agree.
    it.valorUnitarioComercialCentavos = 500 * numero;
    it.valorTotalBrutoCentavos = 1000 * numero;
    d.itens = {it};
    // the desk's documents as the emission left them
    guarda_.semVigiar([&] {
      FiscalDocumentoRepository(db_).salvarDocumento(d);
      if (status == StatusDocumentoFiscal::autorizado)  // the save refuses authorised rows: set afterwards
        db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET status_fiscal = 'AUTORIZADO' WHERE id = ? AND "
                                      "status_fiscal <> 'AUTORIZADO'"),
                       {d.id});
    });
    return d;
  }

  // Returns once the first load is over, so callers can read the list, the totals and the
  // selection straight away.
  std::unique_ptr<DocumentosFiscaisScreen> desk(DocumentosFiscaisScreen::Dependencias d = {}) {
    auto s = std::make_unique<DocumentosFiscaisScreen>(std::move(d));
    s->resize(1500, 900);
    s->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!s->carregando(), 15000);
    return s;
  }
  static void esperarCarga(DocumentosFiscaisScreen& s) {
    // The spy starts here, after the caller asked for the load, so the load has to finish through
    // the event loop. One that ended inside the caller's own call would not be seen.
    QSignalSpy spy(&s, &DocumentosFiscaisScreen::carregado);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() > 0, 15000);
  }
  static QStringList numeros(const DocumentosFiscaisScreen& s) {
    QStringList out;
    for (const auto& d : s.documentos()) out << QString::number(d.numero);
    return out;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  QString empresaId_;
};

}  // namespace

// The three menu entries open the desk, each with its model; no "not available" page.
TEST_F(DocumentosFiscaisScreenTest, MenuAbreAMesaComSeuModelo) {
  // The desk only has to open here, so no authority is needed.
  empresa(false);
  struct Caso {
    const char* id;
    std::optional<QString> modelo;
    const char* titulo;
  };
  const Caso casos[] = {{"fiscal_docs_geral", std::nullopt, "Documentos Fiscais"},
                        {"fiscal_nfe_55_gestao", QStringLiteral("55"), "Notas Fiscais (NF-e 55)"},
                        {"fiscal_nfce_65_gestao", QStringLiteral("65"), "Cupons Fiscais (NFC-e 65)"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.id);
    // Builds each screen through the registry, as the menu does, so an entry wired to the wrong
    // factory would show up.
    const auto fabrica = ModuleRegistry::factoryOf(QString::fromLatin1(c.id));
    ASSERT_TRUE(fabrica);
    QWidget host;
    QWidget* tela = fabrica(&host, {});
    ASSERT_NE(tela, nullptr);
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(tela), nullptr);
    auto* mesa = qobject_cast<DocumentosFiscaisScreen*>(tela);
    ASSERT_NE(mesa, nullptr);
    EXPECT_EQ(mesa->modeloFixo(), c.modelo);
    EXPECT_EQ(mesa->titulo().toStdString(), c.titulo);
    EXPECT_EQ(mesa->filtroModelo(), c.modelo.value_or("TODOS"));
  }
  // The other identifier documentos_fiscais has to lead to the same general entry.
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("documentos_fiscais")), "fiscal_docs_geral");
}

// Totals over all of the company's documents, the list newest first with the first row in
// full, the filters, the chips and the status selector, and the selection kept on reload.
TEST_F(DocumentosFiscaisScreenTest, ListaTotaisFiltrosESelecao) {
  empresa(false);
  // The last argument equals the number, so the emission times rise with it and newest first reads
  // 6 down to 1.
  documento(1, StatusDocumentoFiscal::autorizado, "65", "1", 1);
  documento(2, StatusDocumentoFiscal::rejeitado, "65", "1", 2);
  documento(3, StatusDocumentoFiscal::contingencia, "65", "9", 3);
  documento(4, StatusDocumentoFiscal::autorizado, "55", "1", 4);
  documento(5, StatusDocumentoFiscal::cancelado, "55", "1", 5);
  documento(6, StatusDocumentoFiscal::autorizado, "65", "9", 6);  // authorised in contingency

  auto s = desk();
  EXPECT_EQ(numeros(*s), QStringList({"6", "5", "4", "3", "2", "1"}));
  // Documents 1, 4 and 6. Number 6 was issued offline, but its status is authorised, so it is
  // missing from the contingency and waiting counts, which hold number 3 alone.
  EXPECT_EQ(s->totais().value("autorizadas"), 3);
  EXPECT_EQ(s->totais().value("rejeitadas"), 1);
  EXPECT_EQ(s->totais().value("canceladas"), 1);
  EXPECT_EQ(s->totais().value("contingencia"), 1);
  EXPECT_EQ(s->totais().value("pendentes"), 1);
  ASSERT_TRUE(s->documentoSelecionado());
  // The desk selects the first row by itself once the list is loaded.
  EXPECT_EQ(s->documentoSelecionado()->numero, 6);
  EXPECT_EQ(s->documentoSelecionado()->itens.size(), 1);  // read in full
  EXPECT_EQ(s->findChild<QLabel*>("rodapeDocumentosFiscais")->text().toStdString(), "Mostrando 6 de 6 documentos");
  saveScreenshot(s.get(), "documentos_fiscais_mesa");
  auto* abas = s->findChild<QTabWidget*>("abasDocumentoFiscal");
  ASSERT_NE(abas, nullptr);
  EXPECT_EQ(abas->currentIndex(), 1);  // opens on the items
  abas->setCurrentIndex(0);
  QTest::qWait(20);
  saveScreenshot(s->findChild<QWidget*>("painelDocumentoFiscal"), "documentos_fiscais_painel");

  // select the second row; a reload keeps it
  auto* tabela = s->findChild<QTableWidget*>("tabelaDocumentosFiscais");
  ASSERT_NE(tabela, nullptr);
  QSignalSpy detalhe(s.get(), &DocumentosFiscaisScreen::detalheCarregado);
  // visualRect() answers in the viewport's coordinates, so the click goes to the viewport and not
  // to the table. Row 1 is the second one, document 5.
  QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualRect(tabela->model()->index(1, 2)).center());
  QTRY_VERIFY(detalhe.count() > 0);
  EXPECT_EQ(s->documentoSelecionado()->numero, 5);
  EXPECT_EQ(s->documentoSelecionado()->itens.size(), 1);

  struct Filtro {
    const char* nome;
    std::function<void()> aplicar;
    QStringList esperados;
    const char* chip;
    // How many loads the case sets off. It is 2 where the case first clears the filters and waits,
    // because the spy is already counting by then.
    int cargas = 1;
    qint64 autorizadas = 3;  // the totals follow the model chosen, no other filter
  };
  // The cases run in order on one desk, and a filter stays until something replaces it. After the
  // AUTORIZADAS chip, choosing the CONTINGENCIA status lists document 3 while the chip stays
  // marked, so the status takes over the chip's filter without changing the chip.
  const Filtro filtros[] = {
      {"chip autorizadas", [&] { s->aplicarChip("AUTORIZADAS"); }, {"6", "4", "1"}, "AUTORIZADAS"},
      {"contingência mantém o chip", [&] { s->escolherStatus("CONTINGENCIA"); }, {"3"}, "AUTORIZADAS"},
      {"pendências", [&] { s->aplicarChip("PENDENTES"); }, {"3"}, "PENDENTES"},
      {"modelo 55",
       [&] {
         s->limparFiltros();
         // The clearing must finish loading before the next filter is set, so the two loads are
         // counted one by one.
         esperarCarga(*s);
         s->escolherModelo("55");
       },
       {"5", "4"},
       "TODAS",
       2,
       1},
      {"modelo 65", [&] { s->escolherModelo("65"); }, {"6", "3", "2", "1"}, "TODAS", 1, 2},
      {"busca por nome",
       [&] {
         s->limparFiltros();
         esperarCarga(*s);
         // The blanks around the text must not count, and the match is by name, so document 4
         // alone remains.
         s->buscar("  CLIENTE 4 ");
       },
       {"4"},
       "TODAS",
       2},
      {"busca por CNPJ com máscara", [&] { s->buscar("12.abc.345/01de-35"); }, {"6", "4", "2"}, "TODAS"},
      {"período",
       [&] {
         s->limparFiltros();
         esperarCarga(*s);
         // The same day at both ends still finds the documents issued from 10:01 to 10:06, so the
         // last day is included whole.
         s->definirPeriodo(QDate(2026, 3, 9), QDate(2026, 3, 9));
       },
       {"6", "5", "4", "3", "2", "1"},
       "TODAS",
       2},
      {"período sem documentos", [&] { s->definirPeriodo(QDate(2026, 3, 10), QDate(2026, 3, 8)); }, {}, "TODAS"},
  };
  for (const Filtro& f : filtros) {
    SCOPED_TRACE(f.nome);
    // Created before the filter is applied, so that a load cannot slip by uncounted.
    QSignalSpy spy(s.get(), &DocumentosFiscaisScreen::carregado);
    f.aplicar();
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= f.cargas, 15000);
    EXPECT_EQ(numeros(*s), f.esperados);
    EXPECT_EQ(s->chipAtivo().toStdString(), f.chip);
    // Under model 55 just document 4 is authorised and under 65 documents 1 and 6 are, hence 1 and
    // 2. The searches and periods leave the count at 3.
    EXPECT_EQ(s->totais().value("autorizadas"), f.autorizadas);
  }
  // The last case asked for a period from the 10th back to the 8th, which holds nothing. The
  // selection has to go with the list instead of keeping a document no longer shown.
  EXPECT_FALSE(s->documentoSelecionado());
  EXPECT_TRUE(s->findChild<QLabel*>("listaVaziaFiscal")->isVisible());
  EXPECT_EQ(s->findChild<QLabel*>("rodapeDocumentosFiscais")->text().toStdString(), "Mostrando 0 de 0 documentos");

  // the desk fixed to "55" keeps its model through "Limpar filtros"
  auto nfe = desk({QStringLiteral("55"), {}, {}});
  EXPECT_EQ(numeros(*nfe), QStringList({"5", "4"}));
  nfe->limparFiltros();
  // Clearing sets off a new load, and the list is worth reading only after it.
  esperarCarga(*nfe);
  EXPECT_EQ(nfe->filtroModelo(), "55");
  EXPECT_EQ(numeros(*nfe), QStringList({"5", "4"}));
  // its totals count its own model: one NF-e authorised, one cancelled
  EXPECT_EQ(nfe->totais().value("autorizadas"), 1);
  EXPECT_EQ(nfe->totais().value("canceladas"), 1);
  EXPECT_EQ(nfe->totais().value("pendentes"), 0);
  auto nfce = desk({QStringLiteral("65"), {}, {}});
  EXPECT_EQ(numeros(*nfce), QStringList({"6", "3", "2", "1"}));
  // Documents 1 and 6; the cancelled one, number 5, is an NF-e and stays out of this desk's
  // totals.
  EXPECT_EQ(nfce->totais().value("autorizadas"), 2);
  EXPECT_EQ(nfce->totais().value("canceladas"), 0);
  EXPECT_EQ(nfce->totais().value("contingencia"), 1);
}

// On a 1366x768 screen the desk stands beside the 240 px menu and under the 52 px bar of the
// main window: the items tab shows the note's lines in its grid (rows held and in view, the
// product's column wide enough to read), and no caption lies over another or over the grid.
// By keys alone: the arrows move to another note of the list and Enter opens its detail.
TEST_F(DocumentosFiscaisScreenTest, UmaNotaDaListaAbrePeloEnter) {
  empresa(false);
  documento(1, StatusDocumentoFiscal::autorizado, "65", "1", 1);
  documento(2, StatusDocumentoFiscal::cancelado, "65", "1", 2);
  documento(3, StatusDocumentoFiscal::autorizado, "65", "9", 3);
  auto s = desk();
  ASSERT_TRUE(s->documentoSelecionado());
  EXPECT_EQ(s->documentoSelecionado()->numero, 3);
  auto* tabela = s->findChild<QTableWidget*>("tabelaDocumentosFiscais");
  ASSERT_NE(tabela, nullptr);
  tabela->setFocus(Qt::TabFocusReason);
  // The list reads 3, 2, 1, so two steps down from row 0 reach row 2, which is document 1.
  tabela->setCurrentCell(0, 1);
  QSignalSpy detalhe(s.get(), &DocumentosFiscaisScreen::detalheCarregado);
  QTest::keyClick(tabela, Qt::Key_Down);
  QTest::keyClick(tabela, Qt::Key_Down);
  ASSERT_EQ(tabela->currentRow(), 2);
  // Moving the current row is not enough: the detail of document 1 has to be loaded, and Enter is
  // what asks for it.
  QTest::keyClick(tabela, Qt::Key_Return);
  QTRY_VERIFY(detalhe.count() > 0);
  EXPECT_EQ(s->documentoSelecionado()->numero, 1);
}

TEST_F(DocumentosFiscaisScreenTest, AbaDeItensMostraOsItensDaNotaEm1366x768) {
  empresa(false);
  const FiscalDocumentoModel nota = documento(1, StatusDocumentoFiscal::autorizado, "65", "1", 1);
  QWidget janela;
  // Plain widgets take the places of the menu and the bar. What remains for the desk is 1366 - 240
  // = 1126 px in width and at most 768 - 52 = 716 px in height.
  janela.resize(1366, 768);
  auto* linha = new QHBoxLayout(&janela);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(0);
  auto* menu = new QWidget;
  menu->setFixedWidth(240);
  linha->addWidget(menu);
  auto* coluna = new QVBoxLayout;
  auto* barra = new QWidget;
  barra->setFixedHeight(52);
  coluna->addWidget(barra);
  auto* s = new DocumentosFiscaisScreen({QStringLiteral("65"), {}, {}});
  // The stretch gives the desk all the height the bar leaves. Adding it to the layout also makes
  // the window its owner.
  coluna->addWidget(s, 1);
  linha->addLayout(coluna, 1);
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  QTRY_VERIFY_WITH_TIMEOUT(!s->carregando(), 15000);
  // Leaves time for the layout to settle after the load, since the checks below measure positions
  // and sizes.
  QTest::qWait(50);
  saveScreenshot(&janela, "documentos_fiscais_itens_1366x768");

  auto* abas = s->findChild<QTabWidget*>("abasDocumentoFiscal");
  ASSERT_NE(abas, nullptr);
  EXPECT_EQ(abas->tabText(abas->currentIndex()), QStringLiteral("Itens (1)"));
  QWidget* pagina = abas->currentWidget();
  auto* itens = pagina->findChild<QTableWidget*>("tabelaItensFiscais");
  ASSERT_NE(itens, nullptr);
  ASSERT_EQ(itens->rowCount(), nota.itens.size());
  ASSERT_NE(itens->item(0, 1), nullptr);
  // Only the start is compared, as the cell may carry more than the description.
  EXPECT_TRUE(itens->item(0, 1)->text().startsWith(QStringLiteral("CAFE TORRADO 500G")));
  // Two units at 500 cents make 1000 cents for document 1.
  EXPECT_EQ(itens->item(0, 6)->text(), QStringLiteral("R$ 10,00"));

  // the row is where the eye is: inside the grid's viewport and inside the part of the tab
  // that is on the screen, with the product's text whole in its column
  const QRect celula = itens->visualRect(itens->model()->index(0, 1));
  EXPECT_TRUE(itens->viewport()->rect().contains(celula))
      << celula.height() << " em " << itens->viewport()->height() << "; largura " << celula.width();
  const QRect naPagina(itens->viewport()->mapTo(abas, celula.topLeft()), celula.size());
  EXPECT_TRUE(pagina->geometry().contains(naPagina))
      << naPagina.y() << " + " << naPagina.height() << " fora de " << pagina->geometry().height();
  // A column narrower than the text would cut the product's name short even with the cell fully in
  // view.
  EXPECT_GE(celula.width(), itens->fontMetrics().horizontalAdvance(QStringLiteral("CAFE TORRADO 500G")));
  for (int c = 0; c < itens->columnCount(); ++c)
    EXPECT_GT(itens->visualRect(itens->model()->index(0, c)).width(), 0) << "coluna " << c;

  // every caption whole and apart: none squeezed under its own height, none over another or
  // over the grid
  const auto emPagina = [&](const QWidget* w) { return QRect(w->mapTo(pagina, QPoint(0, 0)), w->size()); };
  // Labels that are hidden or have no text are left out, since nothing in them could be covered or
  // cut.
  QList<QLabel*> rotulos;
  for (QLabel* l : pagina->findChildren<QLabel*>())
    if (l->isVisibleTo(pagina) && !l->text().isEmpty()) rotulos << l;
  ASSERT_FALSE(rotulos.isEmpty());
  for (int i = 0; i < rotulos.size(); ++i) {
    const QLabel* a = rotulos.at(i);
    // A label that wraps needs a height that depends on its width. For the others heightForWidth()
    // is not positive, and the height they ask for is in sizeHint().
    EXPECT_GE(a->height(), a->heightForWidth(a->width()) > 0 ? a->heightForWidth(a->width()) : a->sizeHint().height())
        << a->text().toStdString();
    EXPECT_FALSE(emPagina(a).intersects(emPagina(itens))) << a->text().toStdString();
    // Starting after i compares each pair once and no label with itself.
    for (int j = i + 1; j < rotulos.size(); ++j)
      EXPECT_FALSE(emPagina(a).intersects(emPagina(rotulos.at(j))))
          << a->text().toStdString() << " / " << rotulos.at(j)->text().toStdString();
  }
}

// The pill and the row menu follow the document; keys are grouped only when they are keys.
TEST_F(DocumentosFiscaisScreenTest, PillMenuDaLinhaEChaveEmBlocos) {
  using S = StatusDocumentoFiscal;
  struct Caso {
    S status;
    const char* tipoEmissao;
    const char* pill;
    QStringList menu;
  };
  // The actions shared by all the cases below. CANCELAR is added for an authorised note, and
  // TRANSMITIR for one whose sending is still open: contingency, communication error or
  // undetermined processing.
  const QStringList base{"DANFE", "XML", "DIAGNOSTICAR", "CONSULTAR"};
  const Caso casos[] = {
      {S::autorizado, "1", "Autorizada", base + QStringList{"CANCELAR"}},
      {S::contingencia, "9", "Contingência Off", {"DANFE", "XML", "TRANSMITIR", "DIAGNOSTICAR", "CONSULTAR"}},
      // issued offline and authorised since: an authorised note, never sent again
      {S::autorizado, "9", "Autorizada", base + QStringList{"CANCELAR"}},
      {S::rejeitado, "1", "Rejeitada", base},
      {S::erroComunicacao, "1", "Erro de Comunicação", {"DANFE", "XML", "TRANSMITIR", "DIAGNOSTICAR", "CONSULTAR"}},
      {S::processamentoIndeterminado, "1", "Pendente", {"DANFE", "XML", "TRANSMITIR", "DIAGNOSTICAR", "CONSULTAR"}},
      {S::cancelado, "1", "Cancelada", base},
  };
  for (const Caso& c : casos) {
    FiscalDocumentoModel d;
    d.statusFiscal = c.status;
    d.tipoEmissao = QString::fromLatin1(c.tipoEmissao);
    SCOPED_TRACE(c.pill);
    // Status and contingency go in separately, because a note issued offline keeps its emission
    // type after it is authorised and must still read as authorised.
    EXPECT_EQ(DocumentosFiscaisScreen::pill(d.statusFiscal, d.isContingencia()).first.toStdString(), c.pill);
    QStringList menu;
    for (const auto& e : DocumentosFiscaisScreen::acoesDoMenu(d)) menu << e.first;
    EXPECT_EQ(menu, c.menu);
  }
  EXPECT_EQ(DocumentosFiscaisScreen::pill(S::cancelado, false).second, "ardosia");
  EXPECT_EQ(DocumentosFiscaisScreen::pill(S::denegado, false).second, "cinza");

  const QString digitos = kChave;
  struct Chave {
    QString entrada;
    QString saida;
  };
  // Exactly 44 characters are split into eleven blocks of four, letters included, as the last case
  // shows with 6 + 14 + 24 characters. The 43 and 45 character texts come back untouched.
  const Chave chaves[] = {
      {digitos, "3526 0311 2223 3300 0181 6500 1000 0001 2310 0000 1237"},
      {"3526.0311 2223", "3526.0311 2223"},  // not 44 digits: as stored
      {digitos.left(43), digitos.left(43)},
      {digitos + "1", digitos + "1"},
      {"352603"
       "12ABC34501DE35"
       "650010000001231000001237",
       "3526 0312 ABC3 4501 DE35 6500 1000 0001 2310 0000 1237"},
  };
  for (const Chave& k : chaves) EXPECT_EQ(DocumentosFiscaisScreen::formatarChaveBlocos(k.entrada), k.saida);
}

// "Download XML" saves the document's XML byte for byte; without an XML nothing is asked.
TEST_F(DocumentosFiscaisScreenTest, DownloadDoXmlByteAByte) {
  empresa(false);
  FiscalDocumentoModel d = documento(7, StatusDocumentoFiscal::rejeitado);
  // Accents, a dash, an escaped ampersand and both kinds of line ending: decoding and rebuilding
  // the XML, or writing it in text mode, could change at least one of them.
  const QString xml = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe><xProd>AÇÚCAR CRISTAL — 1kg "
      "&amp; café</xProd>\r\n</NFe>");
  // documento() stores no XML, so it is put in the row directly.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET xml_envio = ? WHERE id = ?"), {xml, d.id});
  });
  FiscalDocumentoModel semXml = documento(8, StatusDocumentoFiscal::rejeitado);
  auto s = desk();
  // Answers the request for a file with resposta and records what was asked, so no real file
  // dialog opens.
  SeletorArquivosTeste seletor;
  seletor.resposta = dir_.filePath("saida.xml");
  FiscalDocumentoModel linha;
  // The action gets the row as the desk loaded it, not the model built above, which knows nothing
  // of the XML.
  for (const auto& x : s->documentos())
    if (x.numero == 7) linha = x;
  s->executarAcaoContextual(linha, "XML");
  QFile f(seletor.resposta);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), xml.toUtf8());
  ASSERT_EQ(seletor.pedidos().size(), 1);
  // The suggested name is built from the access key and ends in -nfe.xml even though this document
  // is model 65.
  EXPECT_TRUE(seletor.pedidos().first().value("directory").toString().endsWith(linha.chaveAcesso + "-nfe.xml"));

  for (const auto& x : s->documentos())
    if (x.numero == 8) s->executarAcaoContextual(x, "XML");
  EXPECT_EQ(seletor.pedidos().size(), 1);  // no dialog for a document without XML
}

// The detail's Eventos tab offers a cancellation's procEventoNFe as stored: shown in full and
// saved byte for byte under the key, the event and its sequence.
TEST_F(DocumentosFiscaisScreenTest, OEventoDoCancelamentoEVistoESalvoComoFoiGuardado) {
  empresa(false);
  const FiscalDocumentoModel d = documento(9, StatusDocumentoFiscal::cancelado);
  const QString proc = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<procEventoNFe versao=\"1.00\"><evento><infEvento>"
      "<xJust>Cliente desistiu — \"troca\" &amp; devolução</xJust></infEvento></evento>\r\n<retEvento>"
      "<infEvento><cStat>135</cStat></infEvento></retEvento></procEventoNFe>");
  // The stored text proc is passed last, apart from the request and the reply, so the test can
  // tell which of the three the desk shows.
  FiscalDocumentoEventoModel e = FiscalDocumentoEventoModel::cancelamento(
      QStringLiteral("Cliente desistiu"), QStringLiteral("135260000000002"), QStringLiteral("135"),
      QStringLiteral("Evento registrado e vinculado a NF-e"), QDateTime::currentDateTime(),
      QStringLiteral("<envEvento/>"), QStringLiteral("<retEnvEvento/>"), proc);
  e.documentoFiscalId = d.id;
  e.chaveAcesso = d.chaveAcesso;
  // Inserted straight into the table, as if an earlier cancellation had recorded it.
  guarda_.semVigiar([&] { db_->insert(QStringLiteral("fiscal_documento_evento"), e.toMap()); });
  auto s = desk();
  // Set before the selection, because the event's buttons belong to a detail that is read
  // afterwards.
  QSignalSpy detalhe(s.get(), &DocumentosFiscaisScreen::detalheCarregado);
  for (const auto& x : s->documentos())
    if (x.numero == 9) s->selecionarDocumento(x);
  QTRY_VERIFY(detalhe.count() > 0);
  auto* ver = s->findChild<AppButton*>(QStringLiteral("verXmlEvento"));
  auto* salvar = s->findChild<AppButton*>(QStringLiteral("salvarXmlEvento"));
  ASSERT_NE(ver, nullptr);
  ASSERT_NE(salvar, nullptr);

  // The buttons came with the detail just loaded; the click waits out their guard interval.
  QTest::qWait(AppButton::kGuardMs + 30);
  ver->click();
  QPlainTextEdit* texto = nullptr;
  // The assignment inside the condition is repeated until the viewer exists, and leaves its
  // pointer in texto.
  QTRY_VERIFY((texto = s->findChild<QPlainTextEdit*>(QStringLiteral("xmlGuardadoTexto"))) != nullptr);
  // QPlainTextEdit turns line endings into a single newline, so the screen is compared without the
  // carriage return. The saved file below must still have it.
  EXPECT_EQ(texto->toPlainText(), QString(proc).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

  SeletorArquivosTeste seletor;
  seletor.resposta = dir_.filePath("evento.xml");
  QTest::qWait(AppButton::kGuardMs + 30);
  salvar->click();
  QFile f(seletor.resposta);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), proc.toUtf8());
  ASSERT_EQ(seletor.pedidos().size(), 1);
  EXPECT_TRUE(
      seletor.pedidos().first().value("directory").toString().endsWith(d.chaveAcesso + "-110111-01-procEventoNFe.xml"))
      << seletor.pedidos().first().value("directory").toString().toStdString();
}

// A sale's document is cancelled through the sale's cancellation; without a certificate
// the voiding does not open.
TEST_F(DocumentosFiscaisScreenTest, CancelamentoDeVendaEInutilizacaoSemCertificado) {
  empresa(false);
  // A sale can be registered only with products and an open cash register, so both come first.
  inserirProdutos(db_);
  guarda_.semVigiar([&] { abrirCaixaDaEmissao(db_); });
  const VendaModel v = registrarVenda(db_);
  FiscalDocumentoModel d = documento(9, StatusDocumentoFiscal::rejeitado);
  guarda_.semVigiar([&] {
    // Links the document to the sale and authorises it in one update. The condition on REJEITADO
    // ties the change to the state documento() has just saved.
    db_->rawUpdate(
        QStringLiteral("UPDATE fiscal_documento SET venda_id = ?, status_fiscal = 'AUTORIZADO', "
                       "protocolo_autorizacao = '135260000000009' WHERE id = ? AND status_fiscal = 'REJEITADO'"),
        {v.id, d.id});
  });
  QString vendaAberta;
  DocumentosFiscaisScreen::Dependencias dep;
  // Stands in for the cancellation dialog and keeps the sale it was given, which shows that the
  // desk found the sale behind the document.
  dep.cancelarVenda = [&](QWidget*, const VendaModel& venda, std::function<void()>) { vendaAberta = venda.id; };
  auto s = desk(dep);
  ASSERT_EQ(s->documentos().size(), 1);
  s->executarAcaoContextual(s->documentos().first(), "CANCELAR");
  EXPECT_EQ(vendaAberta, v.id);

  // the program's own: the sale cancellation dialog
  auto padrao = desk();
  // Without the replacement the same action has to open the real dialog.
  padrao->executarAcaoContextual(padrao->documentos().first(), "CANCELAR");
  bool aberto = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    aberto = aberto || (qobject_cast<ModalCancelamentoVendaDialog*>(w) && w->isVisible());
  EXPECT_TRUE(aberto);
  // Closed here, so that it is not still open while the voiding is tried.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<ModalCancelamentoVendaDialog*>(w)) m->fechar();
  QTest::qWait(5);

  // The desk read its context with the certificate present. The reload that follows is needed for
  // it to notice the certificate is gone.
  guarda_.semVigiar([&] { db_->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital")); });
  padrao->carregarDados();
  QTRY_VERIFY_WITH_TIMEOUT(!padrao->contexto().certificado, 15000);
  padrao->abrirInutilizacaoFaixa();
  // The request must end without a voiding dialog on screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<InutilizacaoFaixaDialog*>(w) && w->isVisible());
}

// An authorised note whose sale's cancellation waits for the authority: counted as waiting, and
// its detail says so; once the queue's event was refused, the detail tells the code and reason.
TEST_F(DocumentosFiscaisScreenTest, CancelamentoDevidoDaVendaContadoEDitoNoDetalhe) {
  empresa(false);
  inserirProdutos(db_);
  guarda_.semVigiar([&] { abrirCaixaDaEmissao(db_); });
  const VendaModel v = registrarVenda(db_);
  FiscalDocumentoModel d = documento(9, StatusDocumentoFiscal::autorizado);
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE fiscal_documento SET venda_id = ? WHERE id = ?"), {v.id, d.id});
    // The sale waits while its document stays authorised, which is exactly the mix the desk has to
    // recognise.
    db_->rawUpdate(QStringLiteral("UPDATE vendas SET status = 'CANCELAMENTO_PENDENTE' WHERE id = ?"), {v.id});
  });
  auto s = desk();
  // The single document counts twice, as authorised and as waiting, so these totals do not add up
  // to the number of documents.
  EXPECT_EQ(s->totais().value("autorizadas"), 1);
  EXPECT_EQ(s->totais().value("pendentes"), 1);
  auto* texto = s->findChild<QLabel*>("cancelamentoDevidoDaVenda");
  ASSERT_NE(texto, nullptr);
  EXPECT_TRUE(texto->text().contains(QStringLiteral("aguardando a SEFAZ"))) << texto->text().toStdString();

  // Records the refusal directly in the repository, so no server is needed. The desk learns of it
  // at the reload.
  guarda_.semVigiar([&] {
    FiscalDocumentoRepository({db_, &SyncOutboxPort::padrao(), nullptr})
        .registrarCancelamentoRecusado(d.id, QStringLiteral("[cStat 501] Rejeicao: Prazo de cancelamento superior"));
  });
  s->carregarDados();
  // Searches by name again on each try, because the reload may rebuild the detail and the label
  // found earlier may no longer be the one shown.
  const auto ditaARecusa = [&] {
    for (const QLabel* l : s->findChildren<QLabel*>("cancelamentoDevidoDaVenda"))
      if (l->text().contains(QStringLiteral("[cStat 501] Rejeicao: Prazo de cancelamento superior"))) return true;
    return false;
  };
  QTRY_VERIFY(ditaARecusa());
  // A refused cancellation no longer waits for the authority, so the note leaves the waiting
  // count.
  EXPECT_EQ(s->totais().value("pendentes"), 0);
}

// The voiding dialog: its prefills, the field rules shown under each field, and a range the
// authority accepts shown with its protocol; closing the result reloads the desk once.
TEST_F(DocumentosFiscaisScreenTest, InutilizacaoDaFaixaPelaMesa) {
  empresa(true);
  // A series other than the usual one shows that the prefilled value comes from the settings.
  guarda_.semVigiar([&] { db_->rawUpdate(QStringLiteral("UPDATE empresa_fiscal_config SET serie_nfe = '7'")); });
  auto s = desk({QStringLiteral("65"), {}, {}});
  // Without a certificate the dialog would not open, and the search below would fail for a less
  // obvious reason.
  ASSERT_TRUE(s->contexto().certificado);
  s->abrirInutilizacaoFaixa();
  InutilizacaoFaixaDialog* dlg = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<InutilizacaoFaixaDialog*>(w); d && d->isVisible()) dlg = d;
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->modelo(), "65");
  auto* serie = dlg->findChild<AppTextField*>("serieInutilizacao");
  auto* inicial = dlg->findChild<AppTextField*>("inicialInutilizacao");
  auto* final = dlg->findChild<AppTextField*>("finalInutilizacao");
  auto* just = dlg->findChild<QPlainTextEdit*>("justificativaInutilizacao");
  auto* contador = dlg->findChild<QLabel*>("contadorInutilizacao");
  ASSERT_TRUE(serie && inicial && final && just && contador);
  EXPECT_EQ(serie->text(), "7");  // the NF-e series, also on the NFC-e desk
  EXPECT_EQ(contador->text(), "0/500");
  saveScreenshot(dlg, "documentos_fiscais_inutilizacao");

  // the range warning speaks only while the range is backwards
  auto* aviso = dlg->findChild<QLabel*>("avisoFaixaInutilizacao");
  ASSERT_NE(aviso, nullptr);
  EXPECT_FALSE(aviso->isVisible());
  inicial->setText("10");
  final->setText("5");
  EXPECT_TRUE(aviso->isVisible());
  // Typed key by key so the counter follows. It counts the blanks, 2 + 12 + 2 = 16, while the
  // minimum of 15 is judged on the 12 characters left after trimming, so the text is still
  // refused.
  QTest::keyClicks(just, "  curta demais  ");
  EXPECT_EQ(contador->text(), "16/500");
  // A null controller means the fields were refused and nothing was started. The dialog stays open
  // and, as checked below, no request reaches the server.
  EXPECT_EQ(dlg->submeter(), nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->findChild<QLabel*>("erroJustificativaInutilizacao")->text().toStdString(),
            "A justificativa deve ter no mínimo 15 caracteres.");
  EXPECT_TRUE(servidor_->pedidos().isEmpty());

  final->setText("12");
  EXPECT_FALSE(aviso->isVisible());
  just->setPlainText("Numeração pulada por falha do sistema");
  // The path comes from the resolver with the hosts stored in the database, so the answer is
  // placed where the voiding request will arrive.
  const QString caminho =
      QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::inutilizacao, "SP", SefazHosts::carregar(db_)).url())
          .path();
  // The answer has to be in place before submeter(), which starts the request.
  servidor_->script(caminho, SR::retInutNFe("102", "Inutilizacao de numero homologado"));
  OperationProgressController* ctrl = dlg->submeter();
  ASSERT_NE(ctrl, nullptr);
  // The controller may be destroyed along with its progress window, so it is watched through a
  // QPointer and tested for null while waiting.
  QPointer<OperationProgressController> guarda(ctrl);
  QTRY_VERIFY_WITH_TIMEOUT(guarda && guarda->finished(), 20000);
  ASSERT_TRUE(guarda->success()) << (guarda->errorMessage() ? guarda->errorMessage()->explanation.toStdString() : "");
  EXPECT_EQ(guarda->protocol(), "135260000000789");
  EXPECT_EQ(guarda->resultTitle(), "Faixa inutilizada com sucesso");
  EXPECT_TRUE(guarda->resultMessage().contains("10 a 12"));
  // The stored row must carry the range 10 to 12 and the series 7 taken from the prefilled field,
  // not just exist.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM fiscal_inutilizacao WHERE numero_inicial = 10 AND "
                               "numero_final = 12 AND modelo = '65' AND serie = '7'")
                .value_or(-1),
            1);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("OperationProgressDialog")) saveScreenshot(w, "documentos_fiscais_inutilizada");

  // Starts after the operation finished, so that the single reload counted is the one closing sets
  // off.
  QSignalSpy recargas(s.get(), &DocumentosFiscaisScreen::carregado);
  ASSERT_EQ(guarda->actions().size(), 1);
  guarda->actions().first().callback();  // "Fechar"
  QTRY_COMPARE(recargas.count(), 1);

  // the voiding kept as the authority registered it is listed on the desk and saved byte for byte
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  // Read from the table itself, to compare the saved file with what is stored and not with what
  // the screen shows.
  const QString guardado = db_->rawQuery("SELECT xml_proc FROM fiscal_inutilizacao WHERE numero_inicial = 10")
                               .value(0)
                               .value("xml_proc")
                               .toString();
  ASSERT_TRUE(guardado.contains("<ProcInutNFe")) << guardado.toStdString();
  QPointer<QWidget> lista = s->abrirInutilizacoesRegistradas();
  ASSERT_TRUE(lista);
  SeletorArquivosTeste seletor;
  // The comparison is in bytes, so a change of encoding or line endings on the way to the file
  // would fail.
  EXPECT_EQ(salvarXmlGuardado(lista, seletor, dir_.filePath("inutilizacao.xml")), guardado.toUtf8());
  ASSERT_EQ(seletor.pedidos().size(), 1);
  EXPECT_TRUE(seletor.pedidos().first().value("directory").toString().endsWith("-procInutNFe.xml"));
}

// The cancellation dialog of a document without a sale checks the justification's length.
TEST_F(DocumentosFiscaisScreenTest, JustificativaDoCancelamento) {
  FiscalDocumentoModel d;
  d.modelo = QStringLiteral("65");
  d.numero = 12;
  d.chaveAcesso = kChave;
  QString confirmada;
  QWidget host;
  host.resize(800, 600);
  host.show();
  // The dialog needs just the document and a callback, so this test prepares no company and stores
  // no row.
  auto* dlg = CancelamentoDocumentoFiscalDialog::abrir(&host, d, [&](const QString& j) { confirmada = j; });
  struct Caso {
    QString texto;
    const char* erro;
  };
  // One character short and one too many. The first has 18 characters with its blanks but 14
  // without them, so padding does not help it reach 15.
  const Caso casos[] = {{"  " + QString(14, 'a') + "  ", "A justificativa deve ter no mínimo 15 caracteres."},
                        {QString(256, 'b'), "A justificativa deve ter no máximo 255 caracteres."}};
  for (const Caso& c : casos) {
    dlg->campo()->setPlainText(c.texto);
    EXPECT_FALSE(dlg->confirmar());
    EXPECT_EQ(dlg->erro().toStdString(), c.erro);
  }
  // A refused text must never reach the callback, whatever message was shown.
  EXPECT_TRUE(confirmada.isEmpty());
  // Exactly 15 characters is the shortest text accepted, and it is handed on without the blanks
  // around it.
  dlg->campo()->setPlainText("  " + QString(15, 'c') + " ");
  EXPECT_TRUE(dlg->confirmar());
  EXPECT_EQ(confirmada, QString(15, 'c'));
}

// The correction letter's dialog: its title, note and four-line field; a text under 15 characters
// (blanks aside) or over 1,000 stays in the dialog with its message, and a valid one is handed on
// as it goes to the authority.
TEST_F(DocumentosFiscaisScreenTest, DialogoDaCartaDeCorrecao) {
  FiscalDocumentoModel d;
  d.modelo = QStringLiteral("55");
  d.numero = 12;
  QString confirmada;
  QWidget host;
  host.resize(800, 600);
  host.show();
  auto* dlg = CartaCorrecaoDialog::abrir(&host, d, [&](const QString& t) { confirmada = t; });
  ASSERT_NE(dlg->findChild<QLabel*>("tituloCartaCorrecao"), nullptr);
  EXPECT_EQ(dlg->findChild<QLabel*>("tituloCartaCorrecao")->text(), "Carta de Correção Eletrônica (CC-e)");
  QStringList textos;
  // Gathers the texts of all the labels, so the note and the caption are checked wherever they
  // stand in the dialog.
  for (const QLabel* l : dlg->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(
      textos.contains("Atenção: A CC-e não permite alterações em valores, alíquotas, cadastros de produtos ou "
                      "dados cadastrais essenciais que mudem o remetente/destinatário."));
  EXPECT_TRUE(textos.contains("Texto da Correção *"));
  EXPECT_EQ(dlg->campo()->placeholderText(), "Mínimo de 15 caracteres...");
  EXPECT_GE(dlg->campo()->height(), dlg->campo()->fontMetrics().lineSpacing() * 4);
  saveScreenshot(dlg, "documentos_fiscais_carta_correcao");
  struct Caso {
    QString texto;
    const char* erro;
  };
  // The first has 14 letters among blanks and a line break, the second is empty, and the third
  // passes the limit by one and is told its own length.
  const Caso casos[] = {{"  " + QString(14, 'a') + " \n ", "A correção deve ter no mínimo 15 caracteres."},
                        {{}, "A correção deve ter no mínimo 15 caracteres."},
                        {QString(1001, 'b'), "A correção deve ter no máximo 1.000 caracteres (tem 1001)."}};
  // Uses the real button instead of confirmar(), so its connection is tested too. Each round waits
  // out the guard interval left by the previous click.
  for (const Caso& c : casos) {
    dlg->campo()->setPlainText(c.texto);
    auto* transmitir = dlg->findChild<AppButton*>("transmitirCartaCorrecao");
    ASSERT_NE(transmitir, nullptr);
    QTest::qWait(AppButton::kGuardMs + 30);
    transmitir->click();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->erro().toStdString(), c.erro);
  }
  EXPECT_TRUE(confirmada.isEmpty());
  dlg->campo()->clear();
  QTest::keyClicks(dlg->campo(), "Peso bruto: 12 kg");
  // Return starts a new line in the field. The text handed on has one space in its place, so "12
  // kg" and "Volumes: 3" end up on a single line.
  QTest::keyClick(dlg->campo(), Qt::Key_Return);
  QTest::keyClicks(dlg->campo(), "Volumes: 3");
  EXPECT_TRUE(dlg->confirmar());
  EXPECT_EQ(confirmada, "Peso bruto: 12 kg Volumes: 3");
}

// From the Eventos tab of an authorised NF-e: the letter is sent to the stand-in, kept, and listed
// after the reload with its XML to read; an NFC-e's tab offers no letter.
TEST_F(DocumentosFiscaisScreenTest, CartaDeCorrecaoPelaAbaEventos) {
  empresa(true);
  const QString caminho =
      QUrl(SefazEndpointResolver::resolver(true, 55, ServicoSefaz::recepcaoEvento, "SP", SefazHosts::carregar(db_))
               .url())
          .path();
  // The answer is built from each request received, so it can refer to the event actually sent.
  servidor_->responder(caminho, [](const SefazTestServer::Pedido& p) { return SR::retEnvEventoDoPedido(p); });
  FiscalDocumentoModel nfe = documento(40, StatusDocumentoFiscal::autorizado, "55");
  // documento() gives a key that names model 65 and has a fixed last digit. The letter is for an
  // NF-e, so a key is generated for model 55 and number 40 and written over it.
  const QString chave = FiscalChaveAcessoHelper::gerarChaveAcesso(QStringLiteral("11222333000181"), "35",
                                                                  nfe.dataEmissao, "55", 40, "1", "1");
  guarda_.semVigiar([&] {
    db_->rawUpdate(
        QStringLiteral("UPDATE fiscal_documento SET chave_acesso = ?, ambiente = 'HOMOLOGACAO' WHERE id = ?"),
        {chave, nfe.id});
  });
  documento(41, StatusDocumentoFiscal::autorizado, "65");
  auto s = desk();
  // Selects a document by number and returns after its detail has loaded. The spy is new on each
  // call, so an earlier detail cannot satisfy the wait.
  const auto selecionar = [&](qint64 numero) {
    QSignalSpy detalhe(s.get(), &DocumentosFiscaisScreen::detalheCarregado);
    for (const auto& x : s->documentos())
      if (x.numero == numero) s->selecionarDocumento(x);
    QTRY_VERIFY(detalhe.count() > 0);
  };
  // The NFC-e goes first: the button must be absent before any NF-e detail has been opened.
  selecionar(41);
  EXPECT_EQ(s->findChild<AppButton*>("emitirCartaCorrecao"), nullptr);
  selecionar(40);
  auto* botao = s->findChild<AppButton*>("emitirCartaCorrecao");
  ASSERT_NE(botao, nullptr);
  QTest::qWait(AppButton::kGuardMs + 30);
  botao->click();
  CartaCorrecaoDialog* dlg = nullptr;
  // The dialog may be a window of its own or a child of the desk, so both places are searched.
  const auto aberto = [&]() -> CartaCorrecaoDialog* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CartaCorrecaoDialog*>(w); d && d->isVisible()) return d;
    return s->findChild<CartaCorrecaoDialog*>();
  };
  QTRY_VERIFY((dlg = aberto()) != nullptr);
  QTest::keyClicks(dlg->campo(), "Transportadora: Rapido Sul Ltda, placa ABC1D23.");
  // Connected before the sending, because the signal may come as soon as the operation ends.
  QSignalSpy concluida(s.get(), &DocumentosFiscaisScreen::acaoConcluida);
  QTest::qWait(AppButton::kGuardMs + 30);
  dlg->findChild<AppButton*>("transmitirCartaCorrecao")->click();
  QPointer<OperationProgressController> guarda;
  // The desk creates the controller, so the test has to find it by name among the desk's children.
  QTRY_VERIFY((guarda = s->findChild<OperationProgressController*>("progressoCartaCorrecao")) != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(guarda && guarda->finished(), 20000);
  ASSERT_TRUE(guarda->success()) << (guarda->errorMessage() ? guarda->errorMessage()->explanation.toStdString() : "");
  EXPECT_EQ(guarda->protocol(), "135260000000888");
  EXPECT_EQ(guarda->resultMessage(), "Carta de Correção nº 1 registrada pela SEFAZ e vinculada à NF-e.");
  EXPECT_EQ(concluida.count(), 1);
  // The first letter of a note takes sequence 1, the same number the success message shows.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM fiscal_documento_evento WHERE documento_fiscal_id = ? AND "
                               "tipo_evento = '110110' AND sequencia_evento = 1",
                               {nfe.id})
                .value_or(-1),
            1);

  QSignalSpy recargas(s.get(), &DocumentosFiscaisScreen::carregado);
  // Closing the result is what asks the desk to reload; the new event cannot be listed before
  // that.
  guarda->actions().first().callback();  // "Fechar"
  QTRY_COMPARE(recargas.count(), 1);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  // Selected again so that the detail is read from the database after the reload.
  selecionar(40);
  QStringList textos;
  for (const QLabel* l : s->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.join('\n').contains("Carta de Correção nº 1")) << textos.join('\n').toStdString();
  auto* ver = s->findChild<AppButton*>("verXmlEvento");
  ASSERT_NE(ver, nullptr);
  QTest::qWait(AppButton::kGuardMs + 30);
  ver->click();
  QPlainTextEdit* texto = nullptr;
  QTRY_VERIFY((texto = s->findChild<QPlainTextEdit*>(QStringLiteral("xmlGuardadoTexto"))) != nullptr);
  // The typed text must stand whole inside the XML that was kept, together with the envelope
  // checked next.
  EXPECT_TRUE(texto->toPlainText().contains("<xCorrecao>Transportadora: Rapido Sul Ltda, placa ABC1D23.</xCorrecao>"));
  EXPECT_TRUE(texto->toPlainText().contains("<procEventoNFe"));

  // a second letter the authority refuses: the popup names the letter and the authority's
  // reason, never an authorisation of the note, and nothing is recorded
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  const QString motivo = QStringLiteral("Rejeicao: Campo xCorrecao com conteudo nao permitido");
  // From here on the same path answers with a refusal, code 239 and the given reason.
  servidor_->responder(
      caminho, [motivo](const SefazTestServer::Pedido& p) { return SR::retEnvEventoDoPedido(p, "239", motivo); });
  selecionar(40);
  botao = s->findChild<AppButton*>("emitirCartaCorrecao");
  ASSERT_NE(botao, nullptr);
  QTest::qWait(AppButton::kGuardMs + 30);
  botao->click();
  QTRY_VERIFY((dlg = aberto()) != nullptr);
  QTest::keyClicks(dlg->campo(), "Peso bruto correto: 12,500 kg em dois volumes.");
  QTest::qWait(AppButton::kGuardMs + 30);
  // The first controller may still live under the desk with the same name, so it is remembered for
  // segunda() to skip. If it is already gone the pointer is null and whichever one is found is the
  // new one.
  const QPointer<OperationProgressController> primeira = guarda;
  dlg->findChild<AppButton*>("transmitirCartaCorrecao")->click();
  const auto segunda = [&]() -> OperationProgressController* {
    for (auto* c : s->findChildren<OperationProgressController*>("progressoCartaCorrecao"))
      if (c != primeira.data()) return c;
    return nullptr;
  };
  QTRY_VERIFY((guarda = segunda()) != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(guarda && guarda->finished(), 20000);
  ASSERT_FALSE(guarda->success());
  ASSERT_TRUE(guarda->errorMessage().has_value());
  // Copied out, so the checks below do not depend on the controller staying alive.
  const FiscalResolvedMessage recusa = *guarda->errorMessage();
  EXPECT_EQ(recusa.title, QStringLiteral("Carta de Correção recusada pela SEFAZ"));
  EXPECT_TRUE(recusa.explanation.contains(motivo)) << recusa.explanation.toStdString();
  EXPECT_FALSE(recusa.title.contains(QStringLiteral("autorizar"))) << recusa.title.toStdString();
  // Counts letters of any sequence for this note. The 1 is the accepted letter, so the refused one
  // left no row, not even under sequence 2.
  EXPECT_EQ(db_->firstIntValue("SELECT COUNT(*) FROM fiscal_documento_evento WHERE documento_fiscal_id = ? AND "
                               "tipo_evento = '110110'",
                               {nfe.id})
                .value_or(-1),
            1);
}
