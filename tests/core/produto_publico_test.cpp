/*
 * Drives the barcode lookup and the picture search against a local HTTP server that plays the
 * public services. The fixture writes the server's address into the settings, loads the addresses
 * from there and hands them to new service objects, so the whole path from setting to request is
 * exercised. A test scripts answers by method and path, calls a service, and then checks both the
 * result and the requests the server recorded. A source without a script yields nothing usable,
 * which lets a test isolate the sources it cares about.
 */
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "doubles/public_lookup_server.h"
#include "repositories/configuracao_repository.h"
#include "services/produto_publico/image_search_service.h"
#include "services/produto_publico/produto_lookup_service.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

using RespostaPublica = PublicLookupServer::Resposta;

// Builds one search result in the shape the parser reads: a title whose link passes the real
// address, percent-encoded, in the uddg parameter of a redirect, followed by a snippet.
QByteArray blocoDdg(const QString& titulo, const QString& destino, const QString& snippet) {
  // The three values go into a single arg call, which replaces the markers in one pass. Chained
  // calls would go wrong, because an encoded address contains sequences such as %3A and %2F that
  // look like markers.
  return QStringLiteral(
             "<div class=\"result results_links results_links_deep web-result \">\n"
             "  <div class=\"links_main links_deep result__body\">\n"
             "    <h2 class=\"result__title\">\n"
             "      <a rel=\"nofollow\" class=\"result__a\" href=\"//duckduckgo.com/l/?uddg=%1&amp;rut=abc\">%2</a>\n"
             "    </h2>\n"
             "    <a class=\"result__snippet\" href=\"#\">%3</a>\n"
             "  </div>\n"
             "</div>\n")
      .arg(QString::fromLatin1(QUrl::toPercentEncoding(destino)), titulo, snippet)
      .toUtf8();
}

// Wraps result blocks in a page; the blocks keep their order, which matters to the tests where one
// result must win over another.
QByteArray pagina(const QByteArray& blocos) {
  return "<html><body><div class=\"serp\">" + blocos + "</div></body></html>";
}

// Marks the body as JSON. The html helper below leaves the content type at the default of the
// response type.
RespostaPublica comoJson(const QByteArray& body) {
  RespostaPublica r;
  r.body = body;
  r.contentType = "application/json";
  return r;
}

RespostaPublica html(const QByteArray& body) {
  RespostaPublica r;
  r.body = body;
  return r;
}

// Every public service points at the stand-in through its setting, as a store would set it.
class ConsultaPublicaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must run before the settings are written, since they contain the server's base address.
    server_.start();
    // Puts a copy of the model database in place before the shared DatabaseHelper is asked for its
    // connection.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    auto db = DatabaseHelper::instance().database();
    ConfiguracaoRepository cfg(db);
    for (const QString& chave :
         {EnderecosConsultaPublica::kChaveDuckDuckGo, EnderecosConsultaPublica::kChaveDuckDuckGoFormulario,
          EnderecosConsultaPublica::kChaveYahoo, EnderecosConsultaPublica::kChaveOpenFoodFacts,
          EnderecosConsultaPublica::kChaveBing, EnderecosConsultaPublica::kChaveWikimedia}) {
      {
        const auto preparo = preparoDoTeste();
        // The trailing slash is deliberate: AddressesComeFromTheSettings expects the loaded
        // address without it, so loading has to strip it.
        cfg.set(chave, server_.baseUrl() + QLatin1Char('/'));
      }
    }
    // Read after the loop, so that the six settings are already in place. The services work from
    // this object, not from the database.
    enderecos_ = EnderecosConsultaPublica::carregar(db);
  }
  void TearDown() override {
    server_.stop();
    // The helper is a singleton, so its connection has to be closed here for the next test to
    // start on its own copy.
    DatabaseHelper::instance().close();
  }
  // Each call builds a new service from the loaded addresses, so no state carries over from one
  // lookup to the next in a test.
  ProdutoLookupService lookup() const { return ProdutoLookupService(enderecos_); }
  ImageSearchService imagens() const { return ImageSearchService(enderecos_); }
  QString img(const QString& nome) const { return server_.baseUrl() + QStringLiteral("/img/") + nome; }

  QTemporaryDir dir_;
  PublicLookupServer server_;
  EnderecosConsultaPublica enderecos_;
};

TEST_F(ConsultaPublicaTest, AddressesComeFromTheSettings) {
  EXPECT_EQ(enderecos_.openFoodFacts, server_.baseUrl());
  // With no settings the public address applies.
  EXPECT_EQ(EnderecosConsultaPublica::daConfiguracao({}).openFoodFacts,
            QStringLiteral("https://world.openfoodfacts.org"));
}

TEST_F(ConsultaPublicaTest, CodesOfTheWrongLengthSendNoRequest) {
  // Six and fifteen digits fall just outside the accepted range, and "abc" has no digits at all.
  // The empty request log below shows that the length is checked before anything is sent.
  for (const char* codigo : {"123456", "123456789012345", "", "abc"}) {
    EXPECT_FALSE(lookup().consultarCodigoBarras(QString::fromLatin1(codigo))) << codigo;
  }
  EXPECT_TRUE(server_.pedidos().isEmpty());

  // Separators are removed before the length check: the text has 16 characters but 13 digits, and
  // the digits alone are sent. The lookup still finds nothing because no answer is scripted; the
  // request is what matters.
  EXPECT_FALSE(lookup().consultarCodigoBarras(QStringLiteral("789-1000-10010-3")));
  ASSERT_FALSE(server_.pedidos(QStringLiteral("/html/")).isEmpty());
  EXPECT_EQ(server_.pedidos(QStringLiteral("/html/")).first().params.value(QStringLiteral("q")),
            QStringLiteral("7891000100103"));
  // Seven and fourteen are the two ends of the accepted range. The log is cleared for each code so
  // that the first request belongs to it.
  for (const char* codigo : {"1234567", "12345678901234"}) {
    server_.limparPedidos();
    lookup().consultarCodigoBarras(QString::fromLatin1(codigo));
    // value(0) gives an empty request when none was recorded, so a missing request shows up as a
    // mismatch instead of reading out of bounds.
    EXPECT_EQ(server_.pedidos(QStringLiteral("/search")).value(0).params.value(QStringLiteral("p")),
              QString::fromLatin1(codigo));
  }
}

TEST_F(ConsultaPublicaTest, WebTitleGivesTheProductAndTheImageSearchItsPhoto) {
  // The first title is nothing but the code and must be passed over. The second gives the
  // description, without the shop name after the dash and with 500ml written as 500ML.
  server_.script(
      QStringLiteral("GET"), QStringLiteral("/html/"),
      html(pagina(blocoDdg(QStringLiteral("7891000100103"), QStringLiteral("https://loja.example/x"), {}) +
                  blocoDdg(QStringLiteral("Detergente Líquido Ypê Neutro 500ml - Covabra"),
                           QStringLiteral("https://www.covabra.example/detergente"), QStringLiteral("Compre já")))));
  // Each picture sits in an attribute holding JSON whose quotes are HTML entities, so the
  // attribute has to be decoded before it can be parsed. The title inside is percent-encoded as
  // well.
  const QByteArray bing = "<div><a class=\"iusc\" style=\"\" m=\"{&quot;murl&quot;:&quot;" + img("det.jpg").toUtf8() +
                          "&quot;,&quot;turl&quot;:&quot;" + img("det-t.jpg").toUtf8() +
                          "&quot;,&quot;t1&quot;:&quot;Detergente%20Yp%C3%AA&quot;}\" href=\"#\">x</a></div>";
  server_.script(QStringLiteral("GET"), QStringLiteral("/images/search"), html(bing));

  const auto r = lookup().consultarCodigoBarras(QStringLiteral("7891000100103"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->descricao, QStringLiteral("Detergente Líquido Ypê Neutro 500ML"));
  EXPECT_EQ(r->marca, QStringLiteral("Ypê"));
  EXPECT_EQ(r->categoria, QStringLiteral("Limpeza"));
  EXPECT_EQ(r->unidade, QStringLiteral("UN - Unidade"));
  EXPECT_EQ(r->fonte, QStringLiteral("Catálogo Web EAN"));
  // No text in the results mentions an NCM, so the field stays empty instead of getting a guess.
  EXPECT_FALSE(r->ncm);
  // No other source offered a photo, so the image search supplies it. The full picture is taken,
  // not the thumbnail det-t.jpg.
  EXPECT_EQ(r->foto, img("det.jpg"));
  const auto busca = server_.pedidos(QStringLiteral("/images/search"));
  ASSERT_EQ(busca.size(), 1);
  // The picture query joins the cleaned description and the barcode, not the raw page title.
  EXPECT_EQ(busca.first().params.value(QStringLiteral("q")),
            QStringLiteral("Detergente Líquido Ypê Neutro 500ML 7891000100103"));
  // browser-like headers, as the public pages expect
  EXPECT_TRUE(server_.pedidos(QStringLiteral("/html/")).first().acceptLanguage.startsWith("pt-BR"));
}

TEST_F(ConsultaPublicaTest, CatalogueLinkWinsAndOpenFoodFactsLendsItsPhoto) {
  // The shop result comes first, but the catalogue link wins. The description is read from the
  // link: "leite-condensado-integral-395g" becomes "Leite Condensado Integral 395G", which says
  // more than the title "Leite Condensado".
  server_.script(
      QStringLiteral("GET"), QStringLiteral("/html/"),
      html(pagina(blocoDdg(QStringLiteral("Leite Moça - Amazon"), QStringLiteral("https://amazon.example/leite"), {}) +
                  blocoDdg(QStringLiteral("Leite Condensado"),
                           QStringLiteral("https://cosmos.bluesoft.com.br/produtos/"
                                          "7891000100103-leite-condensado-integral-395g"),
                           QStringLiteral("Leite condensado integral. NCM: 0402.99.00")))));
  // This source also has a name, but only its picture is used, because the catalogue has already
  // described the product.
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"),
                 comoJson("{\"status\":1,\"product\":{\"product_name\":\"Leite Moça\",\"image_front_url\":\"" +
                          img("moca.jpg").toUtf8() + "\"}}"));
  const auto r = lookup().consultarCodigoBarras(QStringLiteral("7891000100103"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->descricao, QStringLiteral("Leite Condensado Integral 395G"));
  EXPECT_EQ(r->categoria, QStringLiteral("Frios"));
  EXPECT_EQ(r->unidade, QStringLiteral("PCT - Pacote"));
  EXPECT_EQ(r->fonte, QStringLiteral("Bluesoft Cosmos"));
  // Taken from the snippet with its dots kept.
  EXPECT_EQ(r->ncm, QStringLiteral("0402.99.00"));
  EXPECT_EQ(r->foto, img("moca.jpg"));
  // With a photo already in hand the image search is not asked, which saves a request.
  EXPECT_TRUE(server_.pedidos(QStringLiteral("/images/search")).isEmpty());
}

TEST_F(ConsultaPublicaTest, EmptyPageBringsTheFormPostAndOtherSourcesFollow) {
  // An empty body from the GET makes the lookup repeat the query as a form POST to the same path.
  server_.script(QStringLiteral("GET"), QStringLiteral("/html/"), html({}));
  // This title has the code inside a shop phrase and gives no usable name, so the lookup has to go
  // on to the next source.
  server_.script(
      QStringLiteral("POST"), QStringLiteral("/html/"),
      html(pagina(blocoDdg(QStringLiteral("Buy 7891000100103 on Mercado"), QStringLiteral("https://a.b/c"), {}))));
  // The link has no product name after the code, so the description comes from the paragraph, cut
  // before "GTIN/EAN". The NCM is read from the same paragraph.
  const QByteArray yahoo =
      "<ol><li><div class=\"dd algo algo-sr Sr\"><div class=\"compTitle\"><h3 class=\"title\"><a "
      "href=\"https://cosmos.bluesoft.com.br/produtos/7891000100103\">Sabonete</a></h3></div>"
      "<div class=\"compText aAbs\"><p>Sabonete Dove Original 90g GTIN/EAN: 7891000100103 NCM: 3401.11.90</p></div>"
      "</div></li></ol>";
  server_.script(QStringLiteral("GET"), QStringLiteral("/search"), html(yahoo));
  // Status 0 is this service's answer for an unknown product and gives neither text nor photo.
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"),
                 comoJson("{\"status\":0}"));
  server_.script(QStringLiteral("GET"), QStringLiteral("/images/search"), html("<html>nada</html>"));

  const auto r = lookup().consultarCodigoBarras(QStringLiteral("7891000100103"));
  ASSERT_TRUE(r);
  const auto post = server_.pedidos(QStringLiteral("/html/"));
  // Exactly two requests, in order: the GET that came back empty and then the POST with the same
  // code.
  ASSERT_EQ(post.size(), 2);
  EXPECT_EQ(post[1].method, QStringLiteral("POST"));
  EXPECT_EQ(post[1].params.value(QStringLiteral("q")), QStringLiteral("7891000100103"));
  EXPECT_EQ(r->descricao, QStringLiteral("Sabonete Dove Original 90G"));
  EXPECT_EQ(r->marca, QStringLiteral("Dove"));
  EXPECT_EQ(r->categoria, QStringLiteral("Higiene"));
  EXPECT_EQ(r->ncm, QStringLiteral("3401.11.90"));
  EXPECT_EQ(r->fonte, QStringLiteral("Bluesoft Cosmos"));
  EXPECT_FALSE(r->foto);  // nothing found anywhere
}

TEST_F(ConsultaPublicaTest, OpenFoodFactsAloneGivesDescriptionCategoryAndUnit) {
  // The description joins name, first brand and quantity: "Biscoito Recheado", "Bauducco" and "140
  // g" give "Biscoito Recheado Bauducco 140 G". The second brand in the list is dropped.
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"),
                 comoJson("{\"status\":1,\"product\":{\"product_name_pt\":\"Biscoito Recheado\",\"brands\":"
                          "\"Bauducco, Outra\",\"quantity\":\"140 g\",\"image_url\":\"" +
                          img("b.jpg").toUtf8() + "\"}}"));
  const auto r = lookup().consultarCodigoBarras(QStringLiteral("7891000100103"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->descricao, QStringLiteral("Biscoito Recheado Bauducco 140 G"));
  EXPECT_EQ(r->marca, QStringLiteral("Bauducco"));
  EXPECT_EQ(r->categoria, QStringLiteral("Alimentos"));
  EXPECT_EQ(r->unidade, QStringLiteral("PCT - Pacote"));
  EXPECT_EQ(r->fonte, QStringLiteral("Open Food Facts"));
  EXPECT_EQ(r->foto, img("b.jpg"));
  EXPECT_FALSE(r->ncm);

  // a field of another type spoils that source only
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"),
                 comoJson("{\"status\":1,\"product\":{\"product_name\":42}}"));
  // The name is a number here, not text. The source is discarded without an exception reaching the
  // caller, and since no other source has an answer the whole lookup is empty.
  EXPECT_FALSE(lookup().consultarCodigoBarras(QStringLiteral("7891000100103")));
}

TEST_F(ConsultaPublicaTest, SlowOrOversizedAnswersAreGivenUp) {
  RespostaPublica lenta = comoJson("{\"status\":1,\"product\":{\"product_name\":\"Arroz\"}}");
  lenta.delayMs = 5500;  // past the 4 s limit of this source
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"), lenta);
  QElapsedTimer t;
  t.start();
  // Asks this source directly, so the time measured does not include the others.
  EXPECT_FALSE(lookup().consultarOpenFoodFacts(QStringLiteral("7891000100103")));
  // The lower bound leaves 100 ms of slack under the 4 s limit. The upper bound stays below the
  // 5.5 s delay, which proves that the call gave up instead of waiting for the answer.
  EXPECT_GE(t.elapsed(), 3900);
  EXPECT_LT(t.elapsed(), 5200);

  QByteArray enorme = "{\"status\":1,\"product\":{\"product_name\":\"";
  // The text alone is 1024 bytes over the page limit. The JSON is complete and well formed, so its
  // size is the one reason to refuse it.
  enorme.append(QByteArray(ImageSearchService::kLimitePagina + 1024, 'a')).append("\"}}");
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"), comoJson(enorme));
  EXPECT_FALSE(lookup().consultarOpenFoodFacts(QStringLiteral("7891000100103")));
}

TEST_F(ConsultaPublicaTest, TextRules) {
  using L = ProdutoLookupService;
  // The order of the rules matters: "Água Sanitária" is cleaning although it starts with a word
  // that makes "fd Água 6x1,5" a drink. Text that matches no rule gives "Outros", and without a
  // packaging word the unit is "UN - Unidade", so 1L does not count as one.
  const struct {
    const char* texto;
    const char* categoria;
    const char* unidade;
  } casos[] = {
      {"Água Sanitária 1L", "Limpeza", "UN - Unidade"}, {"Suco de Uva 1L", "Bebidas", "UN - Unidade"},
      {"Sabonete Dove", "Higiene", "UN - Unidade"},     {"Pão de forma pacote", "Padaria", "PCT - Pacote"},
      {"Queijo Prato kg", "Frios", "KG - Quilograma"},  {"Fio eletrico metro", "Outros", "M - Metro"},
      {"Cerveja cx 12", "Bebidas", "CX - Caixa"},       {"fd Água 6x1,5", "Bebidas", "FD - Fardo"},
  };
  for (const auto& c : casos) {
    const QString t = QString::fromUtf8(c.texto);
    EXPECT_EQ(L::deduzirCategoria(t, {}), QString::fromUtf8(c.categoria)) << c.texto;
    EXPECT_EQ(L::deduzirUnidade(t), QString::fromUtf8(c.unidade)) << c.texto;
  }
  EXPECT_EQ(L::deduzirMarca(QStringLiteral("Sabonete Dove")), QStringLiteral("Dove"));
  // The brand comes back in its catalogue spelling, not as typed: "coca cola" gives "Coca-Cola".
  EXPECT_EQ(L::deduzirMarca(QStringLiteral("coca cola lata 350ml")), QStringLiteral("Coca-Cola"));
  EXPECT_FALSE(L::deduzirMarca(QStringLiteral("Sem marca conhecida")));
  // Words are capitalised except connectives such as "com" and "da". Sizes and company suffixes go
  // to upper case, as in 5KG and LTDA, and a leading label such as "Informações do produto: -" is
  // cut off.
  EXPECT_EQ(L::formatarTextoDescricao(QStringLiteral("CAFE COM LEITE")), QStringLiteral("Cafe com Leite"));
  EXPECT_EQ(L::formatarTextoDescricao(QStringLiteral("arroz da terra 5kg")), QStringLiteral("Arroz da Terra 5KG"));
  EXPECT_EQ(L::formatarTextoDescricao(QStringLiteral("Informações do produto: - oleo soja ltda")),
            QStringLiteral("Oleo Soja LTDA"));
  // Entities are decoded once. A second pass would turn the result into a bare quote and change
  // text that was meant literally.
  EXPECT_EQ(L::decodeHtmlEntities(QStringLiteral("&amp;quot;")), QStringLiteral("&quot;"));
  EXPECT_EQ(L::decodeHtmlEntities(QStringLiteral("P&atilde;o &amp; Caf&eacute;&nbsp;&#x27;x&#x27;")),
            QStringLiteral("Pão & Café 'x'"));
}

// --- pictures ---

TEST_F(ConsultaPublicaTest, ImageSearchPageOneAsksEverySourceInOrderWithoutRepeats) {
  // A query of blanks returns at once, and the empty log below shows that no source was asked.
  EXPECT_TRUE(imagens().buscarImagens(QStringLiteral("   ")).isEmpty());
  EXPECT_TRUE(server_.pedidos().isEmpty());

  // The lookup by code gives the first picture, with the front image as the address and the small
  // one as its preview.
  server_.script(QStringLiteral("GET"), QStringLiteral("/api/v2/product/7891000100103.json"),
                 comoJson("{\"product\":{\"product_name\":\"Arroz\",\"image_front_url\":\"" + img("a.jpg").toUtf8() +
                          "\",\"image_small_url\":\"" + img("a-s.jpg").toUtf8() + "\"}}"));
  // The first entry repeats a.jpg and is dropped as a duplicate. The second has just a small
  // image, which then serves as the main address. The third has no picture and is skipped.
  server_.script(QStringLiteral("GET"), QStringLiteral("/cgi/search.pl"),
                 comoJson("{\"products\":[{\"image_url\":\"" + img("a.jpg").toUtf8() +
                          "\"},{\"product_name_pt\":\"Arroz B\",\"image_small_url\":\"" + img("b.jpg").toUtf8() +
                          "\"},{\"product_name\":\"sem foto\"}]}"));
  // The first anchor has no picture address and is skipped. The second carries an escaped
  // ampersand that must come back as a plain one.
  const QByteArray bing =
      "<a class=\"iusc\" m=\"{&quot;t1&quot;:&quot;sem endereço&quot;}\" x=\"\">"
      "<a class=\"iusc\" m=\"{&quot;murl&quot;:&quot;" +
      img("c.jpg?w=1&amp;h=2").toUtf8() + "&quot;,&quot;t1&quot;:&quot;100%ZZ&quot;}\" x=\"\">";
  server_.script(QStringLiteral("GET"), QStringLiteral("/images/search"), html(bing));
  // The pages are keyed -2, -1, -3 on purpose, so a parser that sorts its keys would return them
  // in another order. The SVG is left out, while the upper-case JPG extension is accepted.
  server_.script(
      QStringLiteral("GET"), QStringLiteral("/w/api.php"),
      comoJson("{\"query\":{\"pages\":{\"-2\":{\"title\":\"File:Arroz branco.jpg\",\"imageinfo\":[{\"url\":\"" +
               img("d.jpg").toUtf8() + "\"}]},\"-1\":{\"title\":\"File:Logo.svg\",\"imageinfo\":[{\"url\":\"" +
               img("e.svg").toUtf8() + "\"}]},\"-3\":{\"title\":\"File:Grande.JPG\",\"imageinfo\":[{\"url\":\"" +
               img("f.JPG").toUtf8() + "\"}]}}}}"));

  const auto r = imagens().buscarImagens(QStringLiteral("7891000100103"));
  // One picture from the code lookup, one from the text search, one from the image search and two
  // from Wikimedia, in that order.
  ASSERT_EQ(r.size(), 5);
  EXPECT_EQ(r[0].url, img("a.jpg"));
  EXPECT_EQ(r[0].previewUrl(), img("a-s.jpg"));
  EXPECT_EQ(r[1].url, img("b.jpg"));
  EXPECT_EQ(r[1].title, QStringLiteral("Arroz B"));
  EXPECT_EQ(r[2].url, img("c.jpg?w=1&h=2"));
  EXPECT_EQ(r[2].title, QStringLiteral("100%ZZ"));  // not valid percent-encoding: kept as it came
  // With no thumbnail given, the preview falls back to the full picture.
  EXPECT_EQ(r[2].previewUrl(), r[2].url);
  EXPECT_EQ(r[3].title, QStringLiteral("Arroz branco.jpg"));  // page order of the answer, not key order
  EXPECT_EQ(r[3].thumbnailUrl, r[3].url);
  EXPECT_EQ(r[4].url, img("f.JPG"));
  const auto offSearch = server_.pedidos(QStringLiteral("/cgi/search.pl"));
  ASSERT_EQ(offSearch.size(), 1);
  // Compares the raw query string, so the order and spelling of the parameters are fixed too, not
  // just their values.
  EXPECT_TRUE(offSearch.first().target.endsWith(
      QStringLiteral("search_terms=7891000100103&search_simple=1&action=process&json=1&page=1&page_size=20")));

  server_.limparPedidos();
  imagens().buscarImagens(QStringLiteral("arroz tipo 1"));
  // A query that is not a barcode skips the lookup by code, so the text search is the first
  // request. The blanks go out as %20.
  EXPECT_EQ(server_.pedidos().first().path, QStringLiteral("/cgi/search.pl"));
  EXPECT_TRUE(
      server_.pedidos(QStringLiteral("/images/search")).first().target.contains(QStringLiteral("q=arroz%20tipo%201")));
}

TEST_F(ConsultaPublicaTest, LaterPagesAskOnlyTheImageSearchFurtherOn) {
  // The offset is one-based with 30 results to a page: page 2 starts at 31 and page 3 at 61. The
  // other sources are left out after page one, hence the single request.
  for (const auto& [pagina, first] : {std::pair{2, "31"}, std::pair{3, "61"}}) {
    server_.limparPedidos();
    imagens().buscarImagensPaginada(QStringLiteral("arroz"), pagina);
    ASSERT_EQ(server_.pedidos().size(), 1);
    EXPECT_EQ(server_.pedidos().first().path, QStringLiteral("/images/search"));
    EXPECT_EQ(server_.pedidos().first().params.value(QStringLiteral("first")), QString::fromLatin1(first));
  }
}

TEST_F(ConsultaPublicaTest, DownloadFallsBackOnlyToAnotherAddress) {
  RespostaPublica foto;
  // The body need not be a complete picture; the test compares the returned bytes with these.
  foto.body = "\xff\xd8\xff bytes";
  foto.contentType = "image/jpeg";
  server_.script(QStringLiteral("GET"), QStringLiteral("/img/ok.jpg"), foto);
  // The first address has no script and fails, so the second one is tried.
  EXPECT_EQ(imagens().baixarBytesImagem(img("sumiu.jpg"), img("ok.jpg")), foto.body);
  server_.limparPedidos();
  EXPECT_FALSE(imagens().baixarBytesImagem(img("sumiu.jpg"), img("sumiu.jpg")));
  // When both addresses are the same, a second attempt would fail in the same way, so a single
  // request is sent.
  EXPECT_EQ(server_.pedidos().size(), 1);
  // Text that is not an address gives an empty result, not an exception.
  EXPECT_FALSE(imagens().baixarBytesImagem(QStringLiteral("não é endereço")));
}

}  // namespace
