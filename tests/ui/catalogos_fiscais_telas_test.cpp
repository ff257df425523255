// The fiscal catalogue screens on a real local database: the catalogue data screen with its
// health panel, the NCM table, and the fiscal settings screen's synchronisation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "doubles/public_lookup_server.h"
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/fiscal/fiscal_dados_catalogos_screen.h"
#include "screens/fiscal/fiscal_ncm_screen.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screenshot.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "test_paths.h"

namespace {

// Runs the catalogue data screen, the NCM table and the fiscal settings screen against a local
// database and compares what they show with the rows underneath. The screens load and synchronise
// in the background, so each step starts something and then polls this helper, which keeps the
// event loop turning until the screen's flags or counts say it is done. The fixture points
// database, preferences and NCM file into a temporary directory; the file path is process-wide
// state and is reset on teardown. Rows that a test changes behind a screen's back show only after
// that screen loads again.
template <typename F>
bool esperarCatalogo(F cond, int ms = 15000) {
  // The limit is counted in rounds of about 10 ms, so 15000 allows 1500 of them. A condition that
  // already holds costs no wait, and it is tested once more after the last round.
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

// A dialog left open by a test would stay in the list of top-level windows for the next one; the
// short wait lets the closing take effect.
void fecharDialogosCatalogo() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  QTest::qWait(5);
}

// isVisibleTo(raiz) asks whether a label would show if `raiz` did, so the texts can be read even
// when the window itself is not on screen.
QStringList textosNomeados(QWidget* raiz, const QString& nome = {}) {
  QStringList out;
  for (QLabel* l : raiz->findChildren<QLabel*>(nome))
    if (l->isVisibleTo(raiz)) out << l->text();
  return out;
}

class CatalogosFiscaisTelas : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Where native settings are plain files, this keeps the user's own preferences from being read
    // or changed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    db = DatabaseHelper::instance().database();
    // Nothing creates this file, so the NCM counts below start from the 52 essential codes and not
    // from a larger list.
    CatalogoImportadorService::definirArquivoNcm(dir_.filePath(QStringLiteral("sem_asset.json")));
  }
  void TearDown() override {
    fecharDialogosCatalogo();
    CatalogoImportadorService::definirArquivoNcm({});
    // The guard checks before close(), while the database can still be read.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
};

// Goes through the registry as the menu does: first no id may lead to ModuloIndisponivelPage, then
// the casts pin the class behind each id.
TEST_F(CatalogosFiscaisTelas, TheMenuOpensTheCatalogueScreens) {
  for (const char* id : {"fiscal_dados_catalogos", "fiscal_ncm_tabela"}) {
    std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QLatin1String(id))(nullptr, {}));
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(w.get()), nullptr) << id;
  }
  std::unique_ptr<QWidget> a(ModuleRegistry::factoryOf(QStringLiteral("fiscal_dados_catalogos"))(nullptr, {}));
  EXPECT_NE(qobject_cast<FiscalDadosCatalogosScreen*>(a.get()), nullptr);
  std::unique_ptr<QWidget> b(ModuleRegistry::factoryOf(QStringLiteral("fiscal_ncm_tabela"))(nullptr, {}));
  EXPECT_NE(qobject_cast<FiscalNcmScreen*>(b.get()), nullptr);
  // let their loads end before the database goes
  QTest::qWait(300);
}

// Audits the same page twice, first with one minor finding and then with blocking ones, and
// follows title, totals and list through the change.
TEST_F(CatalogosFiscaisTelas, TheHealthPanelFollowsTheAudit) {
  // the seeded natures name CFOPs beyond the built-in table; this test looks at one product only
  {
    // Lives until the end of the block, so it covers both statements and is gone before the screen
    // is built.
    const auto preparo = preparoDoTeste();
    db->execute(QStringLiteral("DELETE FROM naturezas_operacao"));
    db->execute(QStringLiteral(
        "INSERT INTO produtos (id, descricao, codigo_interno, ncm, origem, cfop_padrao, csosn_cst, ativo, criado_em, "
        "atualizado_em) VALUES ('p1', 'Refrigerante Lata', 'R1', '22021000', '0', '5405', '500', 1, '2026-01-01', "
        "'2026-01-01')"));
  }
  auto tela = std::make_unique<FiscalDadosCatalogosScreen>();
  tela->resize(1280, 2000);
  tela->show();
  // The report exists only after the first load, so the wait and the check below come before it is
  // dereferenced.
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando(); }));
  ASSERT_TRUE(tela->relatorio());
  // One entry per catalogue, the same ten that the settings screen names in its message in the
  // last test.
  EXPECT_EQ(tela->metadados().size(), 10);
  // a product under tax substitution without CEST is high, not critical: the panel stays green
  EXPECT_FALSE(tela->relatorio()->possuiBloqueiosEmissao());
  EXPECT_TRUE(textosNomeados(tela.get(), QStringLiteral("tituloSaude"))
                  .contains(QStringLiteral("Ambiente fiscal pronto para emissão")));
  // One product in all and one pending: the same product that makes the "1 Altos" in the totals.
  EXPECT_TRUE(textosNomeados(tela.get(), QStringLiteral("valorIndicador")).contains(QStringLiteral("1 (1 pendentes)")));
  EXPECT_TRUE(textosNomeados(tela.get(), QStringLiteral("totaisOcorrencias"))
                  .contains(QStringLiteral("0 Críticos  •  1 Altos  •  0 Médios")));
  saveScreenshot(tela.get(), QStringLiteral("catalogos_fiscais_pronto"));

  // a state missing turns it red; ten findings show eight and the line of the rest
  db->execute(
      QStringLiteral("DELETE FROM municipios WHERE estado_id IN (SELECT id FROM estados WHERE sigla IN ('AC', 'AL'))"));
  // The states go after their municipalities, which refer to them through estado_id.
  db->execute(QStringLiteral("DELETE FROM estados WHERE sigla IN ('AC', 'AL')"));
  // Adds seven codes, 990 to 996. Real CEST codes have seven digits, so each is a finding, and
  // together they push the report past the eight the panel lists.
  for (int i = 0; i < 7; ++i)
    db->execute(QStringLiteral("INSERT INTO cest (codigo, descricao) VALUES (?, 'x')"),
                {QStringLiteral("99%1").arg(i)});
  // The rows were changed directly in the database, so the page has to be told to load again.
  tela->carregarDados();
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando(); }));
  EXPECT_TRUE(tela->relatorio()->possuiBloqueiosEmissao());
  EXPECT_EQ(tela->relatorio()->ocorrencias.size(), 10);
  EXPECT_TRUE(textosNomeados(tela.get(), QStringLiteral("tituloSaude"))
                  .contains(QStringLiteral("Atenção: Existem pendências que impedem a emissão fiscal")));
  // The report holds all ten findings while the panel builds eight rows; the two left over become
  // the single summary line checked next.
  EXPECT_EQ(tela->findChildren<QWidget*>(QStringLiteral("ocorrencia")).size(), 8);
  EXPECT_EQ(textosNomeados(tela.get(), QStringLiteral("outrosApontamentos")),
            QStringList{QStringLiteral("+ 2 outros apontamentos")});
  saveScreenshot(tela.get(), QStringLiteral("catalogos_fiscais_bloqueado"));
}

// Each catalogue row tells its count and version; a table with no rows is not loaded, whatever its
// metadata row says.
TEST_F(CatalogosFiscaisTelas, EachCatalogueRowTellsItsCountAndAnEmptyOneIsNotLoaded) {
  // the IBS/CBS row counts the company's profiles and shows the shipped official base beside them
  const QString base = QStringLiteral(BALCORA_SOURCE_DIR "/assets/fiscal/rtc_tabelas_oficiais.json");
  QFile arquivo(base);
  ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
  // A set, because a code that occurs in several entries of the file is to be counted once.
  QSet<QString> codigos;
  for (const QJsonValue& c :
       QJsonDocument::fromJson(arquivo.readAll()).object().value(QStringLiteral("cclass_trib")).toArray())
    codigos.insert(c.toObject().value(QStringLiteral("cclass_trib")).toString());
  // Guards the test itself: if the key were missing from the file, the set would be empty and the
  // comparison below would prove little.
  ASSERT_GT(codigos.size(), 100);
  // The service is shared by the whole process and may have loaded already, so the new path takes
  // effect through recarregar(), before the page asks for it.
  RtcClassificacaoService::definirArquivoBaseEmbutida(base);
  RtcClassificacaoService::instance().recarregar();
  auto tela = std::make_unique<FiscalDadosCatalogosScreen>();
  tela->show();
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando(); }));
  QHash<QString, QStringList> linhas;
  // Gathers the rows into a map from the catalogue's name, the first label of the row, to its
  // state and total, so the checks do not depend on row order.
  for (QWidget* l : tela->findChildren<QWidget*>(QStringLiteral("linhaCatalogo"))) {
    const QList<QLabel*> rotulos = l->findChildren<QLabel*>();
    ASSERT_FALSE(rotulos.isEmpty());
    auto* estado = l->findChild<QLabel*>(QStringLiteral("estadoCatalogo"));
    auto* total = l->findChild<QLabel*>(QStringLiteral("totalCatalogo"));
    ASSERT_TRUE(estado && total);
    linhas.insert(rotulos.first()->text(), {estado->text(), total->text()});
  }
  // The page has loaded by now; resetting the static path keeps it from reaching other tests.
  RtcClassificacaoService::definirArquivoBaseEmbutida({});
  // The official base and the company's own profiles are counted apart, so the row can report a
  // full base beside zero profiles.
  EXPECT_EQ(linhas.value(QStringLiteral("IBS/CBS")),
            (QStringList{QStringLiteral("Base oficial: %1 classificações").arg(codigos.size()),
                         QStringLiteral("0 perfis cadastrados")}));
  EXPECT_EQ(linhas.value(QStringLiteral("CFOP")), (QStringList{"Atualizado", "53 registros"}));
  EXPECT_EQ(linhas.value(QStringLiteral("Origem da Mercadoria")), (QStringList{"Atualizado", "9 registros"}));
}

// One synchronisation that works and one that fails, on the same page, so the second also shows
// that the failure leaves the page usable.
TEST_F(CatalogosFiscaisTelas, SynchronisingReloadsTheCataloguesAndThePage) {
  // With the table emptied, the 53 rows found afterwards can only have come from the
  // synchronisation.
  db->execute(QStringLiteral("DELETE FROM cfop"));
  auto tela = std::make_unique<FiscalDadosCatalogosScreen>();
  tela->show();
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando(); }));
  // Attached before the start, so the closing signal cannot be missed.
  QSignalSpy fim(tela.get(), &FiscalDadosCatalogosScreen::sincronizacaoTerminada);
  tela->executarSincronizacao(false);
  // The flag is already up when the call returns, with the work itself still running.
  EXPECT_TRUE(tela->sincronizando());
  ASSERT_TRUE(esperarCatalogo([&] { return fim.count() > 0; }));
  EXPECT_TRUE(fim.first().first().toBool());
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cfop")), 53);
  EXPECT_EQ(tela->mensagemProgresso(), QStringLiteral("Sincronização concluída com sucesso!"));
  // The signal can come before the page has finished loading again, so both flags must drop before
  // the next run starts.
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando() && !tela->sincronizando(); }));

  // the NCM download from a service that is not there fails and leaves the page as it was
  {
    const auto preparo = preparoDoTeste();
    // Redirects the download to a loopback port where no service is expected, so the failure needs
    // no outside network.
    db->execute(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES (?, 'http://127.0.0.1:9')"),
                {QString::fromLatin1(CatalogoImportadorService::kChaveUrlSiscomex)});
  }
  // Without this, first() below would still return the successful run.
  fim.clear();
  tela->executarSincronizacao(true);
  // Twice the usual limit, since a failing connection may take its time to give up.
  ASSERT_TRUE(esperarCatalogo([&] { return fim.count() > 0; }, 30000));
  EXPECT_FALSE(fim.first().first().toBool());
  EXPECT_FALSE(tela->sincronizando());
  EXPECT_EQ(tela->metadados().size(), 10);
}

// Covers the text shown for dates and shares, including input that is not a date.
TEST(CatalogosFiscaisFormatos, DatesAndPercentages) {
  EXPECT_EQ(FiscalDadosCatalogosScreen::dataDoCatalogo(QStringLiteral("2026-01-01T10:20:00")),
            QStringLiteral("01/01/2026 10:20"));
  // The trailing Z marks UTC, yet the hour stays 10:20: the time is shown as stored, not moved to
  // the local zone.
  EXPECT_EQ(FiscalDadosCatalogosScreen::dataDoCatalogo(QStringLiteral("2026-01-01T10:20:00Z")),
            QStringLiteral("01/01/2026 10:20"));
  EXPECT_EQ(FiscalDadosCatalogosScreen::dataDoCatalogo(QString()), QStringLiteral("Recente"));
  // Text that cannot be read as a date comes back unchanged, while an empty one gives "Recente".
  EXPECT_EQ(FiscalDadosCatalogosScreen::dataDoCatalogo(QStringLiteral("ontem")), QStringLiteral("ontem"));
  // Cut, not rounded: 98.7 shows as 98%, so a nearly full catalogue does not pass for a complete
  // one.
  EXPECT_EQ(FiscalDadosCatalogosScreen::percentual(0.987), QStringLiteral("98%"));
  EXPECT_EQ(FiscalDadosCatalogosScreen::percentual(0.4), QStringLiteral("40%"));
  EXPECT_EQ(FiscalDadosCatalogosScreen::percentual(1.0), QStringLiteral("100%"));
}

TEST_F(CatalogosFiscaisTelas, TheNcmTablePagesSearchesFiltersAndCopies) {
  // 120 codes of chapter 01 besides the 52 essential ones
  auto lote = db->batch();
  // The number is padded to four digits, so i = 7 gives "01010007", an eight-digit code like the
  // real ones. With the 52 already there the table holds 172.
  for (int i = 0; i < 120; ++i)
    lote->rawInsert(QStringLiteral("INSERT INTO ncm (codigo, descricao, ativo) VALUES (?, ?, 1)"),
                    {QStringLiteral("0101%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Cavalo %1").arg(i)});
  lote->commit(true);

  auto tela = std::make_unique<FiscalNcmScreen>();
  tela->resize(1280, 800);
  tela->show();
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando(); }));
  EXPECT_EQ(tela->totalRegistros(), 172);
  // The total counts all matches, but only the first page of 50 is loaded.
  EXPECT_EQ(tela->ncms().size(), 50);
  EXPECT_EQ(tela->estatisticas().value(QStringLiteral("ativos")).toLongLong(), 172);
  saveScreenshot(tela.get(), QStringLiteral("tabela_ncm"));

  tela->carregarMais();
  ASSERT_TRUE(esperarCatalogo([&] { return tela->ncms().size() == 100 && !tela->carregandoMais(); }));
  // the list's own scrolling asks for the rest
  auto* tabela = tela->findChild<QTableWidget*>(QStringLiteral("tabelaNcm"));
  ASSERT_NE(tabela, nullptr);
  // From 100 rows two more pages are needed, to 150 and then 172; the third round is a reserve in
  // case one scroll asks for nothing.
  for (int i = 0; i < 3 && tela->ncms().size() < 172; ++i) {
    // The maximum is read again in each round because it grows with the rows added.
    tabela->verticalScrollBar()->setValue(tabela->verticalScrollBar()->maximum());
    esperarCatalogo([&] { return !tela->carregandoMais(); });
    // Gives the table a moment to lay out the new rows, so that the next maximum differs from the
    // current position.
    QTest::qWait(20);
  }
  EXPECT_EQ(tela->ncms().size(), 172);
  EXPECT_TRUE(
      textosNomeados(tela.get(), QStringLiteral("exibindoNcm")).contains(QStringLiteral("Exibindo 172 de 172 NCMs")));

  auto* busca = tela->findChild<QLineEdit*>(QStringLiteral("buscaNcm"));
  // The dot is ignored in the search: "02.01" finds the code stored as 02013000.
  busca->setText(QStringLiteral("02.01"));
  // Waits for the count as well as the flag, since the flag can still be down when the typed text
  // has not started its search yet.
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando() && tela->totalRegistros() == 1; }));
  ASSERT_EQ(tela->ncms().size(), 1);
  tela->copiarCodigoNcm(tela->ncms().first());
  // The copy is the bare code, digits only, whatever was typed to find it.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("02013000"));

  busca->clear();
  // Exactly one code is made inactive, so the filter must return this row and nothing else.
  db->execute(QStringLiteral("UPDATE ncm SET ativo = 0 WHERE codigo = '22030000'"));
  tela->definirFiltroStatus(QStringLiteral("INATIVO"));
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando() && tela->totalRegistros() == 1; }));
  EXPECT_EQ(tela->ncms().first().codigo, QStringLiteral("22030000"));
  // Back to every status before the chapter is chosen, otherwise the two filters would add up and
  // leave the single inactive code.
  tela->definirFiltroStatus(QStringLiteral("TODOS"));
  tela->definirFiltroCapitulo(QStringLiteral("22"));
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando() && tela->totalRegistros() == 6; }));

  busca->setText(QStringLiteral("nada disso existe"));
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando() && tela->totalRegistros() == 0; }));
  EXPECT_TRUE(textosNomeados(tela.get(), QStringLiteral("vazioNcm"))
                  .contains(QStringLiteral("Nenhum NCM encontrado com os filtros aplicados.")));
}

// The same synchronisation started from the settings screen, which reports it as one sentence with
// a count for each catalogue.
TEST_F(CatalogosFiscaisTelas, TheSettingsScreenSynchronisesAndReportsTheCounts) {
  {
    const auto preparo = preparoDoTeste();
    db->execute(
        "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
        "('emp-1', '', 'Mercado Fiscal', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
    // Emptied so that the 67 checked at the end proves the table was filled again.
    db->execute(QStringLiteral("DELETE FROM cest"));
  }
  EmpresaCadastroFiscalDependencias d;
  // Replaces the listing of installed certificates with an empty one, so the result does not
  // depend on the machine running the test.
  d.listarInstalados = [] { return QList<CertificadoInstaladoWindows>{}; };
  auto tela = std::make_unique<EmpresaCadastroFiscalScreen>(d);
  tela->resize(1400, 900);
  tela->show();
  ASSERT_TRUE(esperarCatalogo([&] { return !tela->carregando(); }));
  QSignalSpy fim(tela.get(), &EmpresaCadastroFiscalScreen::catalogosSincronizados);
  tela->sincronizarCatalogos(false);
  ASSERT_TRUE(esperarCatalogo([&] { return fim.count() > 0; }));
  EXPECT_TRUE(fim.first().first().toBool());
  // The counts of municipalities and IBS/CBS profiles are read from the database, the others are
  // fixed. A query without a value would put -1 in the expected text and fail the comparison.
  EXPECT_EQ(
      tela->ultimoAviso(),
      QStringLiteral("Catálogos Atualizados: Catálogos fiscais sincronizados com sucesso: ORIGEM: 9, UNIDADES_MEDIDA: "
                     "20, CFOP: 53, TRIBUTACAO_ICMS: 21, TRIBUTACAO_PIS_COFINS: 22, CEST: 67, NCM: 52, ESTADOS: 27, "
                     "MUNICIPIOS: %1, IBS_CBS: %2.")
          .arg(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM municipios")).value_or(-1))
          .arg(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM perfis_fiscais_ibscbs")).value_or(-1)));
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM cest")), 67);
  QTest::qWait(200);  // the silent audit it starts
}

}  // namespace
