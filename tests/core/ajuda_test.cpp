// The help centre's store on a file as the program builds it: tables and catalogue on first
// use, listings, the scored search with synonyms, the list encodings, feedback and the holder.
#include "support/banco_modelo.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "models/ajuda_models.h"
#include "providers/ajuda_provider.h"
#include "repositories/ajuda_repository.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Keeps the order of the list, so a comparison against expected ids checks the ranking as well as
// the contents.
QStringList ids(const QList<AjudaArtigoModel>& l) {
  QStringList out;
  for (const auto& a : l) out << a.id;
  return out;
}

// Gives each test its own copy of the model database, reached through the shared DatabaseHelper.
// The repository member is built with the fixture, before SetUp chooses the file, so it must not
// be used until SetUp has run.
class AjudaTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
  }
  // Work still running on the global pool may be using the connection, so the pool is drained
  // before the helper closes it.
  void TearDown() override {
    QThreadPool::globalInstance()->waitForDone();
    DatabaseHelper::instance().close();
  }
  // A query without a value gives -1, which cannot pass for a real count of zero.
  qint64 contar(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  AjudaRepository repo;
};

TEST_F(AjudaTest, AFreshFileGetsTheCatalogueOnceInItsOrder) {
  // This first read is what fills the tables, so the later listings in the test depend on it
  // having run.
  const auto categorias = repo.listarCategorias();
  ASSERT_EQ(categorias.size(), 10);
  EXPECT_EQ(categorias.first().id, QStringLiteral("primeiros-passos"));
  EXPECT_EQ(categorias.last().id, QStringLiteral("configuracoes"));
  EXPECT_EQ(ids(repo.listarMaisAcessados(6)),
            (QStringList{"como-fazer-venda-pdv", "como-configurar-balanca-terminal", "como-vender-produto-pesado",
                         "como-abrir-fechar-caixa", "como-emitir-nfce-contingencia", "como-importar-xml-compras"}));
  QStringList titulos;
  for (const auto& a : repo.listarArtigosPorCategoria(QStringLiteral("produtos"))) titulos << a.titulo;
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Como cadastrar um produto"),
                                  QStringLiteral("Como configurar produto com etiqueta de balança"),
                                  QStringLiteral("Como configurar produto para pesagem no PDV")}));
  // the counts the catalogue promises
  int pre = 0, passos = 0, dicas = 0, problemas = 0;
  // The totals are summed over what the search for "como" returns. A change to the search's
  // matches or its limit can therefore alter these four numbers even when the catalogue stays the
  // same.
  for (const auto& a : repo.pesquisar(QStringLiteral("como"))) {
    pre += a.antesDeComecar.size();
    passos += a.passoAPasso.size();
    dicas += a.dicas.size();
    problemas += a.problemasComuns.size();
  }
  EXPECT_EQ(std::make_tuple(pre, passos, dicas, problemas), std::make_tuple(18, 44, 12, 11));

  // hidden categories are not an empty table; an emptied one is seeded again, the editor's article stays
  db->execute(QStringLiteral("UPDATE ajuda_categorias SET ativo = 0"));
  // All rows still exist here and are merely inactive. The empty list shows that seeding looks at
  // whether the table has rows, not at whether a category is visible.
  EXPECT_TRUE(repo.listarCategorias().isEmpty());
  AjudaArtigoModel proprio;
  proprio.id = QStringLiteral("meu-artigo");
  proprio.categoriaId = QStringLiteral("produtos");
  proprio.titulo = QStringLiteral("Meu artigo");
  repo.salvarArtigo(proprio);
  // The view count is zeroed first so that reading 98 after the reseed proves the catalogue's own
  // article was written again, while the article added by hand survives beside it.
  db->execute(QStringLiteral("UPDATE ajuda_artigos SET visualizacoes = 0 WHERE id = 'como-fazer-venda-pdv'"));
  db->execute(QStringLiteral("DELETE FROM ajuda_categorias"));
  EXPECT_EQ(repo.listarCategorias().size(), 10);
  EXPECT_EQ(repo.obterArtigoPorId(QStringLiteral("como-fazer-venda-pdv"))->visualizacoes, 98);
  EXPECT_TRUE(repo.obterArtigoPorId(QStringLiteral("meu-artigo")).has_value());
}

TEST_F(AjudaTest, TheSearchScoresTitlesKeywordsDescriptionsAndPlacesWithSynonyms) {
  const auto fiado = repo.pesquisar(QStringLiteral("  FIADO "));
  ASSERT_FALSE(fiado.isEmpty());
  EXPECT_EQ(fiado.first().id, QStringLiteral("como-vender-fiado-clientes"));
  EXPECT_EQ(AjudaRepository::pontuar(fiado.first(), AjudaRepository::termosDaBusca(QStringLiteral("fiado"))),
            70 + 10 + 3);  // description: "cliente" and "receber"; where to find: "Clientes"
  EXPECT_TRUE(repo.pesquisar(QStringLiteral("xyzzy")).isEmpty());
  // For the repository a blank query still lists ten articles. The provider treats the same input
  // differently and clears its results.
  EXPECT_EQ(repo.pesquisar(QStringLiteral("   ")).size(), 10);

  // One query with the terms its expansion must contain and those it must not contain.
  struct Caso {
    const char* consulta;
    QStringList devemEstar;
    QStringList naoDevemEstar;
  };
  const Caso casos[] = {
      {"maquininha", {"tef", "cartao"}, {}},
      {"imposto", {"tef", "nfce"}, {}},        // "imposto" holds "pos"
      {"balança", {}, {"pesagem", "toledo"}},  // the cedilla is not the trigger
      {"balanca", {"pesagem", "toledo"}, {}},
      {"xml", {"de-para", "entrada"}, {"nfce"}},  // "xml" is a fiscal term, not its trigger
  };
  for (const Caso& c : casos) {
    const QStringList termos = AjudaRepository::termosDaBusca(QString::fromUtf8(c.consulta));
    // The typed query stays the first term and synonyms follow it. The next check demands that
    // "cartao" appears at most once, even when more than one trigger could add it.
    EXPECT_EQ(termos.first(), QString::fromUtf8(c.consulta));
    EXPECT_EQ(termos.count(QStringLiteral("cartao")), termos.contains(QStringLiteral("cartao")) ? 1 : 0);
    for (const QString& t : c.devemEstar) EXPECT_TRUE(termos.contains(t)) << c.consulta << " " << t.toStdString();
    for (const QString& t : c.naoDevemEstar) EXPECT_FALSE(termos.contains(t)) << c.consulta << " " << t.toStdString();
  }
  // the cedilla still meets titles written with it
  EXPECT_FALSE(repo.pesquisar(QStringLiteral("balança")).isEmpty());

  AjudaArtigoModel a;
  a.titulo = QStringLiteral("Troca");
  a.palavrasChave = {QStringLiteral("troca de mercadoria")};
  // The lower-case term matches the capitalised title, and the keyword matches although it only
  // contains the term. Together they give 25.
  EXPECT_EQ(AjudaRepository::pontuar(a, {QStringLiteral("troca")}), 25);
  a.descricao = QStringLiteral("Sobre a troca");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Troca");
  a.palavrasChave = {QStringLiteral("troca")};
  // The description adds 5 and the place adds 3, so 25 + 5 + 3 = 33. The keyword is now an exact
  // match and yet brings no more than the partial one did.
  EXPECT_EQ(AjudaRepository::pontuar(a, {QStringLiteral("troca")}), 33);
}

TEST_F(AjudaTest, StoredListsReadAsTheirEncodingSays) {
  // Three bars separate steps and three hashes separate fields: number, title, text, tip and a
  // fifth optional field. Of the four pieces here, "Só###dois" has only two fields and is dropped,
  // which leaves three steps.
  const auto etapas = AjudaArtigoModel::separarEtapas(
      QStringLiteral("1###Abrir###Clique###Dica###F2|||x###Sem número###Texto|||Só###dois|||7###Último###Fim###"));
  ASSERT_EQ(etapas.size(), 3);
  EXPECT_EQ(etapas.at(0), (AjudaEtapaModel{1, "Abrir", "Clique", QStringLiteral("Dica"), QStringLiteral("F2")}));
  EXPECT_EQ(etapas.at(1).numero, 2);  // not a number: the steps read so far plus one
  EXPECT_FALSE(etapas.at(1).dica.has_value());
  // A readable number is kept as stored, even though this is the third step. The empty field after
  // the last separator reads as no tip, not as an empty one.
  EXPECT_EQ(etapas.at(2).numero, 7);
  EXPECT_FALSE(etapas.at(2).dica.has_value());
  // The three list encodings treat blanks differently. Keywords are trimmed, lower-cased and lose
  // empty entries; texts keep an empty entry between separators; ids lose empty entries but keep
  // their spaces, as " b" shows.
  EXPECT_EQ(AjudaArtigoModel::separarPalavras(QStringLiteral(" PDV ,,Caixa,")), (QStringList{"pdv", "caixa"}));
  EXPECT_EQ(AjudaArtigoModel::separarTextos(QStringLiteral("a||||||b")), (QStringList{"a", "", "b"}));
  EXPECT_TRUE(AjudaArtigoModel::separarTextos(QString()).isEmpty());
  EXPECT_EQ(AjudaArtigoModel::separarIds(QStringLiteral("a,, b")), (QStringList{"a", " b"}));
  EXPECT_EQ(AjudaCategoriaModel::iconData(QStringLiteral("balanca")), QStringLiteral("scale"));
  // The icon lookup is case-sensitive, and an unknown name falls back to the help icon instead of
  // failing.
  EXPECT_EQ(AjudaCategoriaModel::iconData(QStringLiteral("Balanca")), QStringLiteral("help_outline"));
  // a value of the wrong type is refused, not guessed
  EXPECT_THROW(AjudaCategoriaModel::fromMap({{"id", "x"}, {"nome", "X"}, {"ordem", "1"}}), AppException);
  EXPECT_THROW(AjudaArtigoModel::fromMap({{"id", "x"}, {"titulo", "X"}}), AppException);

  // an article round-trips through its row
  auto artigo = *repo.obterArtigoPorId(QStringLiteral("como-cadastrar-produto"));
  artigo.ativo = false;
  repo.salvarArtigo(artigo);
  const auto lido = *repo.obterArtigoPorId(artigo.id);  // inactive articles are still found by id
  EXPECT_EQ(lido.passoAPasso, artigo.passoAPasso);
  EXPECT_EQ(lido.problemasComuns, artigo.problemasComuns);
  EXPECT_FALSE(lido.ativo);
  EXPECT_FALSE(ids(repo.listarArtigosPorCategoria(QStringLiteral("produtos"))).contains(artigo.id));
  EXPECT_FALSE(ids(repo.pesquisar(QStringLiteral("cadastrar produto"))).contains(artigo.id));
}

// Polls up to 500 times with 10 ms waits, about five seconds. qWait keeps the event loop turning,
// so callbacks delivered through it can arrive; a plain sleep would block them. The condition is
// read once more at the end to give the result.
bool esperar(const std::function<bool()>& cond) {
  for (int i = 0; i < 500 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

TEST_F(AjudaTest, TheHolderCountsViewsAndFeedbackAndSearchesOnlyRealQueries) {
  // The provider holds a plain pointer to the fixture's repository, so it has to be destroyed
  // first. As a local of the test body it is.
  AjudaProvider p(&repo);
  bool feito = false;
  p.inicializar([&] { feito = true; });
  ASSERT_TRUE(esperar([&] { return feito; }));
  EXPECT_EQ(p.categorias().size(), 10);
  EXPECT_EQ(p.maisAcessados().size(), 6);

  std::optional<AjudaArtigoModel> aberto;
  feito = false;
  p.abrirArtigo(QStringLiteral("como-fazer-venda-pdv"), [&](auto a) {
    aberto = a;
    feito = true;
  });
  ASSERT_TRUE(esperar([&] { return feito; }));
  ASSERT_TRUE(aberto.has_value());
  EXPECT_EQ(aberto->visualizacoes, 98);  // the count it was opened with
  EXPECT_EQ(repo.obterArtigoPorId(aberto->id)->visualizacoes, 99);
  // The provider's own most-viewed list shows the new count too, while the copy handed to the
  // callback keeps the old one.
  EXPECT_EQ(p.maisAcessados().first().visualizacoes, 99);

  feito = false;
  p.enviarFeedback(aberto->id, false, QStringLiteral("faltou a troca"), [&] { feito = true; });
  ASSERT_TRUE(esperar([&] { return feito; }));
  EXPECT_EQ(p.artigoAtual()->feedbackNegativo, 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_feedbacks WHERE ajudou = 0 AND observacao = 'faltou a "
                                  "troca'")),
            1);
  // Feedback for an unknown article is still stored, completes normally and notifies listeners
  // exactly once. The counter is connected only now so that earlier notifications are not
  // included.
  int avisos = 0;
  QObject::connect(&p, &AjudaProvider::changed, [&] { ++avisos; });
  feito = false;
  p.enviarFeedback(QStringLiteral("nao-existe"), true, std::nullopt, [&] { feito = true; });
  ASSERT_TRUE(esperar([&] { return feito; }));
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ajuda_feedbacks WHERE artigo_id = 'nao-existe'")), 1);

  feito = false;
  p.pesquisar(QStringLiteral("fiado"), [&] { feito = true; });
  ASSERT_TRUE(esperar([&] { return feito; }));
  EXPECT_TRUE(p.emBusca());
  ASSERT_FALSE(p.resultadosBusca().isEmpty());
  // keys typed one after another: only the last query's answer stays, whatever ends first
  int terminadas = 0;
  // Each of the five calls must run its callback, including those overtaken by a later query.
  // Waiting for all five ensures that no late answer can still replace the results checked below.
  for (const char* q : {"f", "fi", "fia", "fiad", "fiado"}) p.pesquisar(QString::fromLatin1(q), [&] { ++terminadas; });
  ASSERT_TRUE(esperar([&] { return terminadas == 5; }));
  ASSERT_FALSE(p.resultadosBusca().isEmpty());
  EXPECT_EQ(p.resultadosBusca().first().id, QStringLiteral("como-vender-fiado-clientes"));
  EXPECT_FALSE(p.carregando());
  // A blank query clears the state before the call returns, so nothing is waited for here.
  p.pesquisar(QStringLiteral("   "));
  EXPECT_TRUE(p.resultadosBusca().isEmpty());
  EXPECT_FALSE(p.emBusca());
  EXPECT_FALSE(p.carregando());
}

}  // namespace
