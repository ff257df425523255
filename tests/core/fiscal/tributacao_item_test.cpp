/*
 * Checks which ICMS, PIS, COFINS and CFOP values the tax engine gives one sale item, and the exact
 * message it raises when the registration does not allow an answer. Small builders give a company
 * in SP, a sale operation and a product that resolve without error, and a test changes just the
 * fields it is about. The engine is then reached in two ways: falhaDe turns a refusal into a value
 * to compare, while resolver lets it escape. The engine is a shared instance, and no test here
 * configures it.
 */
#include <gtest/gtest.h>

#include "models/empresa_model.h"
#include "models/natureza_operacao_model.h"
#include "models/produto_model.h"
#include "services/fiscal/fiscal_tax_engine.h"

namespace tributacao_teste {

// The CRT is kept as given, blanks included, so cleaning it is left to the engine. The state stays
// SP, which is what makes a destination of RJ interstate further down.
EmpresaModel empresa(const QString& crt = QStringLiteral("1")) {
  EmpresaModel e =
      EmpresaModel::criar(QStringLiteral("emp-1"), QStringLiteral("11222333000181"),
                          QStringLiteral("MERCADO BOA VISTA LTDA"), QStringLiteral("SP"), QStringLiteral("35"));
  e.crt = crt;
  return e;
}

// With no ST CFOPs set here, the 5405 given to a product whose default CFOP is "05", and the 6403
// given for RJ, have to come from the engine itself.
NaturezaOperacaoModel natureza() {
  NaturezaOperacaoModel n;
  n.id = QStringLiteral("nat-1");
  n.descricao = QStringLiteral("VENDA DE MERCADORIA");
  return n;  // 5102 / 6102, no ST CFOPs of its own
}

// Complete for a company with CRT 1 or 2; with CRT 3 the CSOSN 102 must first be replaced by a
// two-digit CST. The NCM is written with dots, so a successful resolution also goes through the
// clean-up to 22021000.
ProdutoModel produto() {
  ProdutoModel p;
  p.id = QStringLiteral("prod-1");
  p.codigoInterno = QStringLiteral("0001");
  p.descricao = QStringLiteral("REFRIGERANTE 2L");
  p.ncm = QStringLiteral("2202.10.00");
  p.origem = QStringLiteral("0");
  p.cfopPadrao = QStringLiteral("5102");
  p.csosnCst = QStringLiteral("102");
  p.cstPis = QStringLiteral("49");
  p.cstCofins = QStringLiteral("49");
  return p;
}

struct Falha {
  QString mensagem;
  // Empty when the failure concerns the company and not a product.
  std::optional<QString> produtoId;
};

// Returns nothing when the item resolves, so check has_value() before reading the result. Only
// FiscalTaxException becomes a Falha; another exception type leaves the function and GoogleTest
// reports it as a failed test.
std::optional<Falha> falhaDe(const EmpresaModel& e, bool nfce, const ProdutoModel& p,
                             const std::optional<QString>& uf = std::nullopt) {
  try {
    FiscalTaxEngine::instance().resolverTributacaoItem(e, nfce, natureza(), p, uf);
  } catch (const FiscalTaxException& ex) {
    return Falha{ex.mensagem(), ex.produtoId()};
  }
  return std::nullopt;
}

// For cases that must succeed: a FiscalTaxException is not caught here and fails the running test.
// Without uf the engine receives std::nullopt, which the cases below expect to count as an
// in-state sale.
FiscalTaxResolutionOutput resolver(const EmpresaModel& e, bool nfce, const ProdutoModel& p,
                                   const std::optional<QString>& uf = std::nullopt) {
  return FiscalTaxEngine::instance().resolverTributacaoItem(e, nfce, natureza(), p, uf);
}

TEST(TributacaoItem, CsosnPorModeloNoSimplesECstNoRegimeNormal) {
  struct Caso {
    const char* crt;
    const char* codigo;
    bool nfce;
    const char* esperado;
  };
  // On an NFC-e (true), 101 becomes 102, and 201, 202 and 203 become 500, while 102, 500 and 900
  // stay. On an NF-e, 101 and 201 are kept. The two-digit CSTs of CRT 3 come back unchanged. Input
  // is cleaned first: " 2 " is read as CRT 2 and " 1.0.2 " as 102.
  const Caso casos[] = {
      {"1", "101", true, "102"},     {"1", "101", false, "101"}, {"1", "201", true, "500"},
      {"1", "201", false, "201"},    {"2", "202", true, "500"},  {"1", "203", true, "500"},
      {"1", "102", true, "102"},     {"1", "900", true, "900"},  {"1", "500", true, "500"},
      {"3", "00", true, "00"},       {"3", "60", false, "60"},   {" 2 ", "101", false, "101"},
      {"1", " 1.0.2 ", true, "102"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.crt) + " " + c.codigo + (c.nfce ? " NFC-e" : " NF-e"));
    ProdutoModel p = produto();
    p.csosnCst = QString::fromLatin1(c.codigo);
    const auto r = resolver(empresa(QString::fromLatin1(c.crt)), c.nfce, p);
    EXPECT_EQ(r.csosnCst, QString::fromLatin1(c.esperado));
    // The trace must show the converted code, not the stored one: 201 on an NFC-e reads 500 in
    // both places.
    EXPECT_EQ(r.trace.icms, QString::fromLatin1(c.esperado));
  }
}

TEST(TributacaoItem, CadastroIncompletoDaAMensagemExataComOProduto) {
  const QString d = QStringLiteral("Produto \"REFRIGERANTE 2L\"");
  struct Caso {
    const char* nome;
    std::function<void(ProdutoModel&, EmpresaModel&)> ajuste;
    QString mensagem;
  };
  // Messages are compared whole, so one changed word or quotation mark in the engine fails a row.
  // Values are quoted after cleaning: an origin of two blanks appears as "". A field left without
  // digits counts as missing, not malformed, which is why " .. " gives the missing NCM text and
  // the word CSOSN the missing ICMS code text. PIS 070 is refused, not shortened to two digits.
  const std::vector<Caso> casos = {
      {"NCM de seis dígitos", [](ProdutoModel& p, EmpresaModel&) { p.ncm = QStringLiteral("220210"); },
       d + QStringLiteral(" possui NCM inválido (220210). O NCM deve ter exatamente 8 dígitos numéricos.")},
      {"sem NCM", [](ProdutoModel& p, EmpresaModel&) { p.ncm.reset(); },
       d + QStringLiteral(" não possui NCM cadastrado. É obrigatório configurar o NCM antes de emitir.")},
      {"NCM só de pontos", [](ProdutoModel& p, EmpresaModel&) { p.ncm = QStringLiteral(" .. "); },
       d + QStringLiteral(" não possui NCM cadastrado. É obrigatório configurar o NCM antes de emitir.")},
      {"origem 9", [](ProdutoModel& p, EmpresaModel&) { p.origem = QStringLiteral("9"); },
       d + QStringLiteral(" possui Origem da Mercadoria inválida (\"9\"). Selecione a origem fiscal de 0 a 8 no "
                          "cadastro do produto.")},
      {"origem vazia", [](ProdutoModel& p, EmpresaModel&) { p.origem = QStringLiteral("  "); },
       d + QStringLiteral(" possui Origem da Mercadoria inválida (\"\"). Selecione a origem fiscal de 0 a 8 no "
                          "cadastro do produto.")},
      {"CST no Simples", [](ProdutoModel& p, EmpresaModel&) { p.csosnCst = QStringLiteral("00"); },
       QStringLiteral("Empresa no Simples Nacional (CRT 1) exige CSOSN válido de 3 dígitos para o produto "
                      "\"REFRIGERANTE 2L\". Cadastrado atualmente: \"00\" (válidos: 101, 102, 103, 201, 202, 203, "
                      "300, 400, 500, 900).")},
      {"CSOSN no regime normal", [](ProdutoModel&, EmpresaModel& e) { e.crt = QStringLiteral("3"); },
       QStringLiteral("Empresa no Regime Normal (CRT 3) exige CST válido de 2 dígitos para o produto "
                      "\"REFRIGERANTE 2L\". Cadastrado atualmente: \"102\" (válidos: 00, 10, 20, 30, 40, 41, 50, 51, "
                      "60, 70, 90).")},
      {"sem código ICMS", [](ProdutoModel& p, EmpresaModel&) { p.csosnCst = QStringLiteral("CSOSN"); },
       d + QStringLiteral(" não possui código de tributação ICMS (CSOSN/CST) configurado.")},
      {"PIS 7", [](ProdutoModel& p, EmpresaModel&) { p.cstPis = QStringLiteral("7"); },
       d + QStringLiteral(" não possui CST de PIS válido configurado (cadastrado: \"7\"). Selecione o CST de PIS com "
                          "2 dígitos.")},
      {"PIS 070", [](ProdutoModel& p, EmpresaModel&) { p.cstPis = QStringLiteral("070"); },
       d + QStringLiteral(" não possui CST de PIS válido configurado (cadastrado: \"070\"). Selecione o CST de PIS "
                          "com 2 dígitos.")},
      {"COFINS vazio", [](ProdutoModel& p, EmpresaModel&) { p.cstCofins = QString(); },
       d + QStringLiteral(" não possui CST de COFINS válido configurado (cadastrado: \"\"). Selecione o CST de COFINS "
                          "com 2 dígitos.")},
      {"ST com CEST de seis dígitos",
       [](ProdutoModel& p, EmpresaModel&) {
         // CFOP 5405 is what puts the item under ST, as CSOSN 102 does not. Under ST the CEST
         // length matters: 28.038.0 leaves six digits where seven are needed.
         p.cfopPadrao = QStringLiteral("5405");
         p.cest = QStringLiteral("28.038.0");
       },
       d + QStringLiteral(" está configurado com Substituição Tributária (CFOP 5405) e possui CEST incompleto "
                          "(\"280380\"). O CEST deve conter 7 dígitos.")},
      {"sem descrição nem código",
       [](ProdutoModel& p, EmpresaModel&) {
         // With neither description nor internal code left to name the product, the message falls
         // back to "Sem Descrição".
         p.descricao.clear();
         p.codigoInterno.clear();
         p.ncm.reset();
       },
       QStringLiteral("Produto \"Sem Descrição\" não possui NCM cadastrado. É obrigatório configurar o NCM antes de "
                      "emitir.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Fresh copies for each row: ajuste changes them in place, and a leftover defect could make
    // the next row fail on the wrong rule.
    ProdutoModel p = produto();
    EmpresaModel e = empresa();
    c.ajuste(p, e);
    const auto f = falhaDe(e, true, p);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->mensagem, c.mensagem);
    EXPECT_EQ(f->produtoId, std::optional<QString>(QStringLiteral("prod-1")));
  }
}

TEST(TributacaoItem, CrtInvalidoEDaEmpresaSemProduto) {
  // An empty, an unknown and a blank CRT. The message quotes the trimmed value, so "" and " " give
  // the same text. The product is valid, and produtoId must stay empty because the company is what
  // has to be corrected.
  for (const char* crt : {"", "4", " "}) {
    SCOPED_TRACE(crt);
    const auto f = falhaDe(empresa(QString::fromLatin1(crt)), false, produto());
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->mensagem, QStringLiteral("A empresa emitente \"MERCADO BOA VISTA LTDA\" possui CRT inválido (\"") +
                               QString::fromLatin1(crt).trimmed() +
                               QStringLiteral("\"). Configure o Regime Tributário (1 - Simples Nacional, 2 - Simples "
                                              "sublimite, 3 - Regime Normal) nas configurações fiscais da empresa."));
    EXPECT_FALSE(f->produtoId.has_value());
  }
}

TEST(TributacaoItem, NormalizaCodigosDecideOperacaoESubstituicao) {
  ProdutoModel p = produto();
  p.origem = QStringLiteral(" 3 ");
  p.cstPis = QStringLiteral(" 49 ");
  p.aliquotaIcms = 18;
  p.aliquotaPis = 0;
  p.aliquotaCofins = 7.6;
  // A blank destination is taken as the company's own state, hence INTERNA SP->SP and a CFOP
  // starting with 5.
  const auto interna = resolver(empresa(), true, p, QStringLiteral("  "));
  EXPECT_EQ(interna.trace.ncm, QStringLiteral("22021000"));
  EXPECT_EQ(interna.origem, QStringLiteral("3"));
  EXPECT_EQ(interna.cstPis, QStringLiteral("49"));
  EXPECT_EQ(interna.cfop, QStringLiteral("5102"));
  EXPECT_EQ(interna.aliquotaIcms, 18);
  // A rate of zero has to come back as zero, not be treated as a rate that was never filled in.
  EXPECT_EQ(interna.aliquotaPis, 0);
  EXPECT_EQ(interna.aliquotaCofins, 7.6);
  EXPECT_EQ(
      interna.trace.toString(),
      QStringLiteral("Trace [0001 - REFRIGERANTE 2L]: CFOP 5102 | ICMS 102 | PIS 49 | COFINS 49 (INTERNA SP->SP)"));

  // " rj" is trimmed and put in upper case; RJ differs from SP, so 5102 gives way to 6102.
  const auto outra = resolver(empresa(), false, p, QStringLiteral(" rj"));
  EXPECT_EQ(outra.trace.tipoOperacao, QStringLiteral("INTERESTADUAL"));
  EXPECT_EQ(outra.trace.ufDestino, QStringLiteral("RJ"));
  EXPECT_EQ(outra.cfop, QStringLiteral("6102"));

  // default CFOP ending in 405 puts the item under ST even with CSOSN 102
  p.cfopPadrao = QStringLiteral("5405");
  // Under ST a complete CEST (28.038.00 has seven digits) and no CEST both resolve; the incomplete
  // one in the table above is refused. The interstate counterpart of 5405 is 6403, not 6405.
  for (const std::optional<QString>& cest :
       {std::optional<QString>(QStringLiteral("28.038.00")), std::optional<QString>()}) {
    p.cest = cest;
    EXPECT_EQ(resolver(empresa(), true, p).cfop, QStringLiteral("5405"));
    EXPECT_EQ(resolver(empresa(), true, p, QStringLiteral("RJ")).cfop, QStringLiteral("6403"));
  }
  // CSOSN 500 as stored is ST; a CFOP too short to end in 405 is not
  ProdutoModel q = produto();
  q.cfopPadrao = QStringLiteral("05");
  q.csosnCst = QStringLiteral("500");
  // No CEST and no usable default CFOP here, so 5405 follows from CSOSN 500 alone.
  EXPECT_EQ(resolver(empresa(), false, q).cfop, QStringLiteral("5405"));
  q.csosnCst = QStringLiteral("102");
  q.cest = QStringLiteral("123");  // not checked outside ST
  EXPECT_EQ(resolver(empresa(), false, q).cfop, QStringLiteral("5102"));
  // barcode present (even empty) names the product in the trace
  q.codigoBarras = QString();
  // The optional holds an empty string, which is not the same as holding nothing: with no barcode
  // set, the trace above names the item by its internal code, 0001.
  EXPECT_EQ(resolver(empresa(), false, q).trace.codigoProduto, std::optional<QString>(QString()));
}

}  // namespace tributacao_teste
