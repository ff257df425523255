/*
 * Tests how scale labels are read and how a store's reading settings are kept. The first group
 * passes codes and a configuration to the shared service and checks the parsed item, value and
 * messages. The second works on a database: it follows the settings from defaults through the
 * cache to a saved and audited row, then looks up a product by the item code of a label. In that
 * group order matters, because the first read fills the cache that the later steps depend on.
 */
#include "services/hardware/balanca/etiqueta_balanca_service.h"

#include <gtest/gtest.h>

#include "audit_db_fixture.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "repositories/produto_repository.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/preparo_do_teste.h"

namespace {

// Builds a fresh copy of the defaults on each call, so a test can change fields without affecting
// another.
EtiquetaBalancaConfigModel padraoLoja() {
  return EtiquetaBalancaConfigModel::padrao(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"));
}

TEST(EtiquetaBalancaLeituraTest, LabelsUnderTheStoreDefaults) {
  EtiquetaBalancaService& s = EtiquetaBalancaService::instance();
  const char* const dvInvalido =
      "Não conseguimos validar esta etiqueta. Confira se ela foi impressa corretamente (Dígito verificador inválido).";
  struct Caso {
    const char* codigo;
    bool valido;
    const char* codigoProduto;
    double valor;
    const char* mensagem;
  };
  // The first code splits into 2, 00045, 001990 and 2. Its check digit follows from the other
  // twelve: odd places add up to 16, even places to 14, and 16 + 3 × 14 = 58 needs 2 to reach 60.
  // With 12 digits the value has one digit less: 2, 00045, 00199 and 7 read as 1.99. A wrong check
  // digit still reports the item code but no value, and the 14-digit code passes the length test
  // and fails on the prefix.
  const Caso casos[] = {
      // prefix 2, item 00045, price 0019,90, EAN check digit 2
      {"2000450019902", true, "00045", 19.90, ""},
      {" 2000450019902\n", true, "00045", 19.90, ""},
      {"2000450019903", false, "00045", 0, dvInvalido},
      // 12 digits: the last one is the check digit, tested only as a digit
      {"200045001997", true, "00045", 1.99, ""},
      {"7891234567895", false, "", 0,
       "Código é um EAN-13 comercial padrão GS1 Brasil (789/790), não uma etiqueta de balança."},
      {"7901234567892", false, "", 0,
       "Código é um EAN-13 comercial padrão GS1 Brasil (789/790), não uma etiqueta de balança."},
      {"12345678", false, "", 0,
       "Código com tamanho incompatível com etiquetas de balança (8 dígitos). Etiquetas possuem normalmente 12 a 13 "
       "dígitos."},
      {"01234500123458", false, "", 0, "Código não inicia com o prefixo de balança configurado (2)."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    const auto r = s.interpretar(QString::fromUtf8(c.codigo), padraoLoja());
    EXPECT_EQ(r.valido, c.valido);
    EXPECT_EQ(r.codigoProduto, QString::fromUtf8(c.codigoProduto));
    EXPECT_DOUBLE_EQ(r.valor, c.valor);
    EXPECT_EQ(r.mensagem.value_or(QString()), QString::fromUtf8(c.mensagem));
    // A price label fills `preco` and leaves `peso` empty; the item code is also given without its
    // leading zeros.
    if (c.valido) {
      EXPECT_EQ(r.codigoProdutoSemZeros, "45");
      EXPECT_EQ(r.preco, c.valor);
      EXPECT_FALSE(r.peso.has_value());
      EXPECT_TRUE(r.digitoVerificadorValido);
      EXPECT_FALSE(r.isLegado);
    } else {
      EXPECT_FALSE(r.digitoVerificadorValido);
    }
  }
  // a rejection before the layout keeps the text as typed
  EXPECT_EQ(s.interpretar(" 7891234567895", padraoLoja()).codigoLido, " 7891234567895");
}

// The same digits mean different things under different settings. In 2001230012502 the value field
// is 001250, which is 1.250 as a weight with three decimals.
TEST(EtiquetaBalancaLeituraTest, WeightDecimalsAndLegacyLayouts) {
  EtiquetaBalancaService& s = EtiquetaBalancaService::instance();
  auto cfg = padraoLoja();
  // Given in lower case on purpose: the result reports the content type as "PESO".
  cfg.tipoConteudo = QStringLiteral("peso");
  cfg.casasDecimais = 3;
  auto r = s.interpretar(QStringLiteral("2001230012502"), cfg);
  ASSERT_TRUE(r.valido);
  EXPECT_EQ(r.peso, 1.25);
  EXPECT_FALSE(r.preco.has_value());
  EXPECT_EQ(r.tipoConteudo, "PESO");

  cfg.casasDecimais = 7;  // outside 0..4: cents
  EXPECT_DOUBLE_EQ(s.interpretar(QStringLiteral("2001230012502"), cfg).valor, 12.50);

  // a configured item code longer than the label: the legacy 5-digit layout reads it
  cfg = padraoLoja();
  // One prefix digit plus 12 for the item would use up all 13 digits and leave no room for a
  // value. The fallback to five digits applies only while `modoRetrocompativel` is on; with it off
  // the same label is refused.
  cfg.tamanhoCodigoProduto = 12;
  r = s.interpretar(QStringLiteral("2000450019902"), cfg);
  ASSERT_TRUE(r.valido);
  EXPECT_TRUE(r.isLegado);
  EXPECT_EQ(r.codigoProduto, "00045");
  EXPECT_EQ(r.tamanhoCodigo, 5);
  cfg.modoRetrocompativel = false;
  r = s.interpretar(QStringLiteral("2000450019902"), cfg);
  EXPECT_FALSE(r.valido);
  EXPECT_EQ(r.mensagem, "Tamanho do código do produto (12 dígitos) excede o comprimento da etiqueta.");

  // Odd places add up to 22 and even places to 17, so 22 + 3 × 17 = 73 and the check digit is 7.
  // The last call has only 12 digits and is refused for its length.
  EXPECT_TRUE(EtiquetaBalancaService::validarEan13CheckDigit(QStringLiteral("7891000315507")));
  EXPECT_FALSE(EtiquetaBalancaService::validarEan13CheckDigit(QStringLiteral("7891000315508")));
  EXPECT_FALSE(EtiquetaBalancaService::validarEan13CheckDigit(QStringLiteral("789100031550")));
}

// A NULL column does not read as the store default. `ativo` becomes false although a new store
// starts active, and the item code gets 6 digits where `padrao` uses 5. Decimals are cut and not
// rounded, 3.9 to 3, and the missing prefix becomes "2".
TEST(EtiquetaBalancaLeituraTest, RowReadingDefaults) {
  const auto m = EtiquetaBalancaConfigModel::fromMap({{"id", "x"},
                                                      {"ativo", QVariant()},
                                                      {"tamanho_codigo_produto", QVariant()},
                                                      {"casas_decimais", 3.9},
                                                      {"tem_digito_verificador", QVariant()},
                                                      {"modo_retrocompativel", 0}});
  EXPECT_FALSE(m.ativo);
  EXPECT_EQ(m.tamanhoCodigoProduto, 6);
  EXPECT_EQ(m.casasDecimais, 3);
  EXPECT_TRUE(m.temDigitoVerificador);
  EXPECT_FALSE(m.modoRetrocompativel);
  EXPECT_EQ(m.prefixo, "2");
  const auto p = padraoLoja();
  EXPECT_TRUE(p.ativo);
  EXPECT_EQ(p.tamanhoCodigoProduto, 5);
  EXPECT_FALSE(p.id.isEmpty());
}

class EtiquetaBalancaBancoTest : public AuditDbFixture {
 protected:
  // A service of its own for each test, separate from the shared instance used by the reading
  // tests.
  EtiquetaBalancaService service{DatabaseHelper::instance(), SyncOutboxPort::padrao()};
};

TEST_F(EtiquetaBalancaBancoTest, SettingsAreCachedUntilSavedThroughTheServiceAndEachSaveIsAudited) {
  const QString e = QStringLiteral("empresa-principal");
  const QString f = QStringLiteral("filial-matriz");
  // No row exists yet, so this returns the defaults, and it also fills the cache that the next
  // read answers from.
  auto cfg = service.obterConfiguracao(e, f);
  EXPECT_TRUE(cfg.ativo);
  EXPECT_EQ(cfg.tamanhoCodigoProduto, 5);

  // another path writes a row: the cache still answers the defaults
  {
    // The scope closes with this block, so the save further down runs under the act granted there
    // and not under the preparation.
    const auto preparo = preparoDoTeste();
    db()->execute(QStringLiteral("INSERT INTO filial_etiqueta_balanca_config (id, empresa_id, filial_id, ativo, "
                                 "criado_em, atualizado_em) VALUES ('outro', ?, ?, 0, 'x', 'x')"),
                  {e, f});
  }
  EXPECT_TRUE(service.obterConfiguracao(e, f).ativo);

  cfg.ativo = false;
  cfg.tamanhoCodigoProduto = 6;
  {
    // the company's save holds its manager's act around this one
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    // No user name is passed, which is why both the row and the audit entry show "Administrador"
    // next to the id `u1`.
    service.salvarConfiguracao(cfg, QStringLiteral("u1"), std::nullopt);
  }
  // the pair is unique: the other path's row was replaced
  const DbRows rows = db()->rawQuery(QStringLiteral("SELECT * FROM filial_etiqueta_balanca_config"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].value("id").toString(), cfg.id);
  EXPECT_EQ(rows[0].value("atualizado_por").toString(), "Administrador");
  EXPECT_EQ(rows[0].value("tamanho_codigo_produto").toInt(), 6);
  // Saving through the service also renews the cache; otherwise this would still answer true.
  EXPECT_FALSE(service.obterConfiguracao(e, f).ativo);

  const DbRows audit = db()->rawQuery(
      QStringLiteral("SELECT * FROM audit_logs WHERE evento = 'ALTERACAO_CONFIGURACAO_ETIQUETA_BALANCA'"));
  ASSERT_EQ(audit.size(), 1);
  EXPECT_EQ(audit[0].value("entidade_id").toString(), cfg.id);
  EXPECT_EQ(audit[0].value("usuario_id").toString(), "u1");
  EXPECT_EQ(audit[0].value("usuario_nome").toString(), "Administrador");
  EXPECT_EQ(audit[0].value("descricao").toString(),
            "Alteração dos parâmetros de leitura de etiquetas de balança na filial filial-matriz. Ativo: false");
  const QString detalhes = audit[0].value("detalhes_json").toString();
  EXPECT_TRUE(detalhes.contains("ativo_anterior") && detalhes.contains("tamanho_codigo_produto"))
      << detalhes.toStdString();
  // The earlier state in the audit is the row the other path wrote, not the defaults that the
  // cache was still giving, so it has to come from the table.
  EXPECT_TRUE(audit[0].value("before_json").toString().contains("\"id\":\"outro\""));
  EXPECT_TRUE(audit[0].value("after_json").toString().contains(cfg.id));
}

// The product is registered with the scale code "45" while the label carries "00045", so the
// search must succeed despite the zeros that pad the code.
TEST_F(EtiquetaBalancaBancoTest, ItemCodeWithLeadingZerosFindsTheProductAndTheLabelTestAttachesIt) {
  ProdutoRepository repo(db(), SyncOutboxPort::padrao());
  ProdutoModel p("900", "Queijo prato kg", 2000, 4990);
  p.codigoBalanca = QStringLiteral("45");
  p.unidade = QStringLiteral("KG");
  p.tipoPesagem = QStringLiteral("ETIQUETA_BALANCA");
  {
    const auto preparo = preparoDoTeste();
    repo.insert(p);
  }
  const auto achado = service.buscarProdutoPorCodigoBalanca(QStringLiteral("00045"));
  ASSERT_TRUE(achado.has_value());
  EXPECT_EQ(achado->descricao, "Queijo prato kg");
  // A blank code finds nothing, and 00046 must not settle for a near match.
  EXPECT_FALSE(service.buscarProdutoPorCodigoBalanca(QStringLiteral("  ")).has_value());
  EXPECT_FALSE(service.buscarProdutoPorCodigoBalanca(QStringLiteral("00046")).has_value());

  const auto r = service.testarEtiqueta(QStringLiteral("2000450019902"), padraoLoja());
  ASSERT_TRUE(r.produto.has_value());
  EXPECT_EQ(r.produto->descricao, "Queijo prato kg");
  // The item code of this label can still be read as 00045, but a label with a wrong check digit
  // gets no product attached.
  EXPECT_FALSE(service.testarEtiqueta(QStringLiteral("2000450019903"), padraoLoja()).produto.has_value());
}

}  // namespace
