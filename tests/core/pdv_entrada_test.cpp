/*
 * Checks product entry at the sales counter from two sides: the static rules of PdvEntrada, run on
 * products that exist only in memory, and the reading of codes by PdvLeituraCodigo, run against a
 * database. The database tests share a fixture whose repository writes the products that its
 * resolver then reads through the same db(). Each one inserts its products first, then asserts the
 * result's tipo before it opens produto, quantidade or embalagem. Writes happen inside a
 * preparation scope that has closed by the time a code is resolved. The last test also switches
 * the logged-in user, so it has to renew the permission cache and the audit context between its
 * two passes.
 */
#include "services/pdv/pdv_entrada.h"

#include <gtest/gtest.h>

#include <functional>

#include "audit_db_fixture.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "providers/produto_provider.h"
#include "repositories/produto_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/preparo_do_teste.h"

namespace {

// Cost 100 and price 500 are fillers; the rules tested with it look at the description, stock,
// unit, weighing type and active flag. The unit stays at the model's default, which the refusal
// texts below show as UN.
ProdutoModel produtoUnidade(const char* descricao, double estoque = 10) {
  ProdutoModel p("1", QString::fromUtf8(descricao), 100, 500);
  p.estoque = estoque;
  return p;
}

TEST(PdvEntradaRegrasTest, InclusionRulesFirstRefusalDecides) {
  ProdutoModel un = produtoUnidade("Sabonete", 2);
  ProdutoModel kg = produtoUnidade("Queijo", 0.3);
  kg.unidade = QStringLiteral("KG");
  ProdutoModel inativo = produtoUnidade("Velho");
  inativo.ativo = false;
  struct Caso {
    const ProdutoModel* produto;
    double quantidade;
    bool permitirNegativo;
    const char* titulo;  // "" = accepted
  };
  // Rows that are not about stock pass permitirNegativo as true, so the balance cannot be what
  // refuses them: 2.5 kg of cheese is accepted with only 0.3 in stock. 99999 is the last accepted
  // quantity and 100000 the first refused.
  const Caso casos[] = {
      {&un, 0, true, "Quantidade Inválida"},
      {&un, -1, true, "Quantidade Inválida"},
      {&un, 100000, true, "Quantidade Excessiva"},
      {&un, 99999, true, ""},
      {&inativo, 1, true, "Produto Inativo"},
      {&un, 2.5, true, "Quantidade fracionada não permitida"},
      {&kg, 2.5, true, ""},
      {&un, 3, false, "Estoque Insuficiente"},
      {&un, 2, false, ""},  // the stock alone decides, not what the cart holds
      {&kg, 0.5, false, "Estoque Insuficiente"},
  };
  for (const Caso& c : casos) {
    // Several rows share a title, so the quantity is added to tell them apart when one fails.
    SCOPED_TRACE(std::string(c.titulo) + " " + std::to_string(c.quantidade));
    const auto r = PdvEntrada::validarQuantidade(*c.produto, c.quantidade, c.permitirNegativo);
    // An accepted quantity comes back as an empty optional, which is mapped to an empty string to
    // match the table's "".
    EXPECT_EQ(r ? r->titulo : QString(), QString::fromUtf8(c.titulo));
  }
  const auto fracao = PdvEntrada::validarQuantidade(un, 2.5, true);
  EXPECT_EQ(fracao->som, "prod_codigo_invalido");
  EXPECT_EQ(fracao->texto,
            "O produto \"Sabonete\" tem unidade de medida \"UN\" e não aceita quantidade fracionada (2,5).\n\nPara "
            "vender por fração, o produto deve ser cadastrado com unidade fracionável (KG, L, M, etc.) ou "
            "configurado para pesagem.");
  // The typed quantity is printed without a thousands separator while the limit has one, so the
  // two numbers in this text are formatted differently.
  EXPECT_EQ(PdvEntrada::validarQuantidade(un, 100000, true)->texto,
            "A quantidade informada (100000) ultrapassa o limite operacional permitido por item (99.999).");
  EXPECT_EQ(PdvEntrada::validarQuantidade(un, 3, false)->texto,
            "O produto \"Sabonete\" possui saldo em estoque de apenas 2 UN.\n\nA política da empresa bloqueia venda "
            "com saldo negativo.");
  EXPECT_EQ(PdvEntrada::validarQuantidade(inativo, 1, true)->som, "prod_nao_encontrado");
  EXPECT_EQ(PdvEntrada::validarQuantidade(un, 3, false)->som, "prod_sem_estoque");
}

TEST(PdvEntradaRegrasTest, FormattingAndWeighing) {
  // Quantities are shown with a decimal comma and only the decimals they need: 3 has none, 0.125
  // keeps all three.
  EXPECT_EQ(PdvEntrada::formatarQuantidade(3), "3");
  EXPECT_EQ(PdvEntrada::formatarQuantidade(1.5), "1,5");
  EXPECT_EQ(PdvEntrada::formatarQuantidade(0.125), "0,125");

  // Upper-case descriptions become capitalised words, but sizes and units such as 500ML, 5KG, UN
  // and CX keep their capitals. A double space between words shrinks to one, while a text made
  // only of spaces comes back unchanged.
  const std::pair<const char*, const char*> descricoes[] = {
      {"Leite Integral", "Leite Integral"},     {"DETERGENTE 500ML UN", "Detergente 500ML UN"},
      {"ARROZ TIPO 1 5KG", "Arroz Tipo 1 5KG"}, {"LEITE INTEGRAL 1L CX", "Leite Integral 1L CX"},
      {"AÇÚCAR  CRISTAL", "Açúcar Cristal"},    {"  ", "  "},
  };
  for (const auto& [de, para] : descricoes) {
    EXPECT_EQ(PdvEntrada::formatarDescricaoProduto(QString::fromUtf8(de)), QString::fromUtf8(para)) << de;
  }

  // The weighing type is decided first: PESAR_NO_PDV makes even a product sold by UN weighable,
  // and ETIQUETA_BALANCA does not.
  ProdutoModel p = produtoUnidade("X");
  p.tipoPesagem = QStringLiteral("PESAR_NO_PDV");
  EXPECT_TRUE(PdvEntrada::isProdutoPesavel(p));
  p.tipoPesagem = QStringLiteral("ETIQUETA_BALANCA");
  EXPECT_FALSE(PdvEntrada::isProdutoPesavel(p));
  // With no weighing type the unit decides, compared without regard to case or surrounding spaces,
  // so " kg " counts as KG. GL does not qualify.
  p.tipoPesagem = QString();
  p.unidade = QStringLiteral(" kg ");
  EXPECT_TRUE(PdvEntrada::isProdutoPesavel(p));
  p.unidade = QStringLiteral("GL");
  EXPECT_FALSE(PdvEntrada::isProdutoPesavel(p));

  // Seven digits are the shortest text taken for a barcode; six are too few, and one letter rules
  // out a longer text.
  EXPECT_TRUE(PdvEntrada::pareceCodigoDeBarras("7891234"));
  EXPECT_FALSE(PdvEntrada::pareceCodigoDeBarras("789123"));
  EXPECT_FALSE(PdvEntrada::pareceCodigoDeBarras("78912345678901x"));
}

class PdvLeituraCodigoTest : public AuditDbFixture {
 protected:
  // The base class goes first because the repository is built on the db() it prepares.
  void SetUp() override {
    AuditDbFixture::SetUp();
    repo = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
  }
  // Prices are in cents, so 2500 is R$ 25,00. The optional arguments fill the barcode and scale
  // code columns, which the resolver searches beside the internal code.
  QString inserir(const char* interno, const char* descricao, qint64 preco, std::optional<QString> barras = {},
                  std::optional<QString> balanca = {}, const QString& unidade = QStringLiteral("UN")) {
    ProdutoModel p(QString::fromLatin1(interno), QString::fromUtf8(descricao), 100, preco);
    p.codigoBarras = barras;
    p.codigoBalanca = balanca;
    p.unidade = unidade;
    // Held in a named variable so that the scope lasts until the insert has returned.
    const auto preparo = preparoDoTeste();
    return repo->insert(p);
  }
  // Builds a new reader on every call, so nothing kept in one reader carries over to the next
  // code; only the database and etiquetas are shared.
  ResolucaoCodigoPdv resolver(const QString& termo, std::optional<QString> filial = std::nullopt) {
    return PdvLeituraCodigo(db(), SyncOutboxPort::padrao(), etiquetas).resolver(termo, std::nullopt, filial);
  }

  EtiquetaBalancaService etiquetas{DatabaseHelper::instance(), SyncOutboxPort::padrao()};
  std::unique_ptr<ProdutoRepository> repo;
};

TEST_F(PdvLeituraCodigoTest, APriceLabelForHalfThePricePerKiloGivesHalfAKilo) {
  // Scale code 45 has to match the label's zero-padded 00045. The weight is then derived from the
  // price: 1250 / 2500 = 0.5 kg.
  inserir("501", "QUEIJO PRATO", 2500, std::nullopt, QStringLiteral("45"), QStringLiteral("KG"));
  // prefix 2, item 00045, price 0012,50 with its check digit
  const auto r = resolver(QStringLiteral("2000450012507"));
  ASSERT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::etiqueta);
  EXPECT_EQ(r.produto->descricao, "QUEIJO PRATO");
  EXPECT_DOUBLE_EQ(*r.quantidade, 0.5);
  EXPECT_EQ(r.precoEtiqueta, 1250);

  // R$ 1,67 at R$ 10,03 a kilo: no gram costs it; 166,5 g do, and the line charges R$ 1,67
  inserir("502", "PRESUNTO", 1003, std::nullopt, QStringLiteral("46"), QStringLiteral("KG"));
  // 167 / 1003 is about 0.16650. Rounded to whole grams, 0.166 kg would charge 166 cents and 0.167
  // kg 168, so a fourth decimal is needed to land on 167.
  const auto presunto = resolver(QStringLiteral("2000460001676"));
  ASSERT_EQ(presunto.tipo, ResolucaoCodigoPdv::Tipo::etiqueta);
  EXPECT_DOUBLE_EQ(*presunto.quantidade, 0.1665);
  EXPECT_EQ(presunto.precoEtiqueta, 167);

  // a label whose item code names nothing is reported with that item code
  const auto nada = resolver(QStringLiteral("2000470012501"));
  EXPECT_EQ(nada.tipo, ResolucaoCodigoPdv::Tipo::etiquetaNaoEncontrada);
  EXPECT_EQ(nada.codigoExibido, "00047");
}

TEST_F(PdvLeituraCodigoTest, WithoutAKnownStoreTheLabelSettingsAreTheHeadOffices) {
  inserir("501", "QUEIJO PRATO", 2500, std::nullopt, QStringLiteral("45"), QStringLiteral("KG"));
  // Only the head office's settings are saved as inactive. filial-2 gets none of its own and still
  // reads the label below, so the switch must not spread to other stores.
  auto cfg = EtiquetaBalancaConfigModel::padrao(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"));
  cfg.ativo = false;
  {
    const auto preparo = preparoDoTeste();
    etiquetas.salvarConfiguracao(cfg, std::nullopt, std::nullopt);
  }
  // the head office reads no labels: the code is not taken for one
  EXPECT_EQ(resolver(QStringLiteral("2000450012507")).tipo, ResolucaoCodigoPdv::Tipo::naoEncontrado);
  EXPECT_EQ(resolver(QStringLiteral("2000450012507"), QStringLiteral("filial-2")).tipo,
            ResolucaoCodigoPdv::Tipo::etiqueta);
}

TEST_F(PdvLeituraCodigoTest, CodesPackagingsDuplicatesAndTheSmartSearch) {
  ProdutoModel cerveja("77", "Cerveja lata", 100, 400);
  cerveja.codigoBarras = QStringLiteral("7890000000077");
  cerveja.temGrade = true;
  cerveja.embalagens = {ProdutoEmbalagemModel("17890000000077", "Caixa c/ 12", cerveja.id, "CX", 12)};
  {
    const auto preparo = preparoDoTeste();
    repo->insert(cerveja);
  }
  inserir("900", "Sabão em pó azul", 900, QStringLiteral("5555555"));
  inserir("5555555", "Sabão em pó verde", 950);  // its internal code is the other's barcode

  auto r = resolver(QStringLiteral("7890000000077"));
  ASSERT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::produto);
  EXPECT_FALSE(r.embalagem.has_value());
  // The spaces around the code are ignored. A packaging's barcode yields the product together with
  // that packaging, whose factor of 12 tells how many units it stands for; the product's own
  // barcode above leaves embalagem empty.
  r = resolver(QStringLiteral(" 17890000000077 "));
  ASSERT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::produto);
  ASSERT_TRUE(r.embalagem.has_value());
  EXPECT_DOUBLE_EQ(r.embalagem->fatorConversao, 12);

  // Two active products answer to this code, one by barcode and one by internal code, so both are
  // offered and neither is picked.
  r = resolver(QStringLiteral("5555555"));
  EXPECT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::sugestoes);
  EXPECT_EQ(r.hits.size(), 2);

  r = resolver(QStringLiteral("cerveja"));
  ASSERT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::buscaUnica);
  EXPECT_EQ(r.produto->descricao, "Cerveja lata");
  // Typed without its accent, the word still finds both "Sabão" products. Two hits give
  // suggestions, where the single hit for "cerveja" was resolved directly.
  EXPECT_EQ(resolver(QStringLiteral("sabao")).tipo, ResolucaoCodigoPdv::Tipo::sugestoes);

  r = resolver(QStringLiteral("7899999999999"));
  EXPECT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::naoEncontrado);
  EXPECT_EQ(r.codigoExibido, "7899999999999");
}

// The guard counts products, not rows: one product whose code sits in two of its columns is
// that product, and an inactive one never makes a code ambiguous.
TEST_F(PdvLeituraCodigoTest, ACodeNamingOneActiveProductInSeveralColumnsIsThatProduct) {
  // The same 123 is stored as internal code, barcode and scale code, so a count of matches by
  // column would see three.
  inserir("123", "Arroz 5kg", 2500, QStringLiteral("123"), QStringLiteral("123"));
  ProdutoModel antigo("456", "Feijão antigo", 100, 800);
  antigo.ativo = false;
  {
    const auto preparo = preparoDoTeste();
    repo->insert(antigo);
  }
  // Its barcode equals the inactive product's internal code, so 456 must lead here without a list
  // of suggestions.
  inserir("900", "Feijão novo", 900, QStringLiteral("456"));
  ProdutoModel cerveja("77", "Cerveja lata", 100, 400);
  cerveja.codigoBarras = QStringLiteral("7890000000077");
  cerveja.temGrade = true;
  cerveja.embalagens = {ProdutoEmbalagemModel("17890000000077", "Caixa c/ 12", cerveja.id, "CX", 12)};
  {
    const auto preparo = preparoDoTeste();
    repo->insert(cerveja);
  }

  struct Caso {
    const char* codigo;
    const char* descricao;
    int embalagens;
  };
  for (const Caso& c : {Caso{"123", "Arroz 5kg", 0}, Caso{"456", "Feijão novo", 0}, Caso{"900", "Feijão novo", 0},
                        Caso{"7890000000077", "Cerveja lata", 1}, Caso{"77", "Cerveja lata", 1}}) {
    SCOPED_TRACE(c.codigo);
    const auto r = resolver(QString::fromLatin1(c.codigo));
    ASSERT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::produto);
    EXPECT_EQ(r.produto->descricao, QString::fromUtf8(c.descricao));
    // embalagem is the packaging whose own barcode was read, and none was in these cases. The
    // product's embalagens list must still arrive loaded, whichever column matched.
    EXPECT_FALSE(r.embalagem.has_value());
    EXPECT_EQ(r.produto->embalagens.size(), c.embalagens);
    EXPECT_EQ(r.produto->temGrade, c.embalagens > 0);
  }
}

// A user whose one profile holds `codigos`, logged in on this terminal.
void entrarCom(Database& db, const QString& login, const QStringList& codigos) {
  // Derived from the login, so each user created in a test gets a separate role.
  const QString roleId = QStringLiteral("r-") + login;
  // the test's own preparation, whoever it logged in before
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
  db.insert("roles",
            {{"id", roleId}, {"nome", roleId}, {"ativo", 1}, {"parametros_json", "{}"}, {"criado_em", "2024-01-01"}});
  for (const QString& c : codigos) {
    const auto preparo = preparoDoTeste();
    db.insert("role_permissions", {{"role_id", roleId}, {"permission_code", c}, {"allowed", 1}});
  }
  UsuarioModel u({}, login, login, {}, QStringLiteral("Operador"), false);
  u.roles = {CargoModel::fromMap({{"id", roleId}})};
  {
    const auto preparo = preparoDoTeste();
    UsuarioRepository(DatabaseHelper::instance().database()).insert(u);
  }
  // The permissions have just been written, so answers cached for an earlier user must be dropped
  // before the new one is checked.
  AutorizacaoService::instance().invalidateCache();
  AuditContext::setUsuario(std::nullopt, std::nullopt, u.id, u.nome);
}

// Searching by name is a right of its own on each road the counter has (the suggestions as
// one types, the code field's search when no code matches, the search dialog's list); a code
// read or typed is no search and goes on.
TEST_F(PdvLeituraCodigoTest, EveryRoadOfTheCountersSearchAsksItsRightButACodeDoesNot) {
  inserir("1001", "Arroz Tipo 1", 2500, QStringLiteral("7891000100103"));
  ProdutoProvider catalogo(std::make_shared<ProdutoRepository>(db(), SyncOutboxPort::padrao()));
  // Built once, before either login, as is catalogo. Both serve the two users in turn, so the
  // right has to be asked at each search and not when the object is created.
  const PdvLeituraCodigo leitura(db(), SyncOutboxPort::padrao(), etiquetas);
  struct Via {
    const char* nome;
    std::function<std::optional<QString>()> recusa;  // none: it searched
  };
  // Turns a refusal thrown as AppException into its text, so that roads that throw and roads that
  // return a refusal can be compared alike. Other exceptions pass through and fail the test.
  const auto lancou = [](const std::function<void()>& f) -> std::optional<QString> {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return std::nullopt;
  };
  const Via vias[] = {
      {"sugestões", [&] { return lancou([&] { EXPECT_EQ(leitura.pesquisar("arroz", 25).size(), 1); }); }},
      {"campo do código",
       [&] {
         // This road does not throw: the refusal comes inside the resolution, as its own tipo with
         // the text in recusa.
         const ResolucaoCodigoPdv r = resolver(QStringLiteral("arroz"));
         if (r.tipo == ResolucaoCodigoPdv::Tipo::pesquisaRecusada) return std::optional<QString>(r.recusa);
         EXPECT_EQ(r.tipo, ResolucaoCodigoPdv::Tipo::buscaUnica);
         return std::optional<QString>();
       }},
      {"pesquisa (F2)", [&] { return lancou([&] { EXPECT_EQ(catalogo.pesquisarFast().size(), 1); }); }},
  };
  // This user may add products, so the search right is the only one of the two missing. Each
  // refusal must name that permission code.
  entrarCom(*db(), QStringLiteral("sem"), {"PDV_ADD_PRODUCT"});
  for (const Via& v : vias) {
    SCOPED_TRACE(v.nome);
    const std::optional<QString> r = v.recusa();
    EXPECT_TRUE(r && r->contains("PDV_SEARCH_PRODUCT")) << r.value_or("pesquisou").toStdString();
  }
  EXPECT_TRUE(ProdutoProvider::recusaDaPesquisaDoPdv());
  // Still logged in without the search right: both the barcode and the internal code must resolve.
  EXPECT_EQ(resolver(QStringLiteral("7891000100103")).tipo, ResolucaoCodigoPdv::Tipo::produto);
  EXPECT_EQ(resolver(QStringLiteral("1001")).tipo, ResolucaoCodigoPdv::Tipo::produto);

  entrarCom(*db(), QStringLiteral("com"), {"PDV_ADD_PRODUCT", "PDV_SEARCH_PRODUCT"});
  for (const Via& v : vias) {
    SCOPED_TRACE(v.nome);
    EXPECT_FALSE(v.recusa());
  }
  EXPECT_FALSE(ProdutoProvider::recusaDaPesquisaDoPdv());
  // The audit context is reached through static calls and outlives this test's objects, so the
  // user is removed at the end.
  AuditContext::clear();
}

}  // namespace
