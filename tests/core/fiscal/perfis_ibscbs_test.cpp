// IBS/CBS profiles and rules on a fresh local database, and the resolution of a product's
// profile through them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "models/produto_model.h"
#include "repositories/ibscbs_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "services/sync_service/sync_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Reference rates other than the transition defaults, open-ended so "today" always has them.
const char* const kReferencias = R"({"versao_base": "t", "data_base": "2026-01-01",
 "cclass_trib": [{"cclass_trib": "000001", "cst": "000"}], "regras_ncm": [], "excecoes_ncm": [],
 "aliquotas_referencia": [
  {"inicio": "2020-01-01", "fim": null, "tributo": "CBS", "aliquota": 0.8},
  {"inicio": "2020-01-01", "fim": null, "tributo": "IBSUF", "aliquota": 0.15},
  {"inicio": "2020-01-01", "fim": null, "tributo": "IBSMun", "aliquota": 0.05}]})";

// The code is the id in capitals, which is how a duplicate's code can be predicted. The creation
// time is a parameter because, with no profile marked as default, the oldest active one answers
// for a company.
PerfilFiscalIbsCbsModel perfil(const QString& id, const QString& nome,
                               const char* criado = "2026-01-01T10:00:00.000Z") {
  PerfilFiscalIbsCbsModel p = PerfilFiscalIbsCbsModel::novo(id.toUpper(), nome, QStringLiteral("Descrição ") + nome,
                                                            QStringLiteral("200"), QStringLiteral("200034"));
  // Replaces the id that novo gave with a fixed one, so rules, products and raw SQL can name the
  // profile by a literal.
  p.id = id;
  p.criadoEm = p.atualizadoEm = QDateTime::fromString(QString::fromLatin1(criado), Qt::ISODateWithMs);
  return p;
}

// gtest builds a new object for each test, so every test gets its own folder, database copy,
// repository and resolver. DatabaseHelper and RtcClassificacaoService are shared by the whole
// process, which is why TearDown has to put them back.
class PerfisIbsCbs : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // The copy must be in place before the helper is asked for its database, and the repository and
  // resolver need that connection. The rates are loaded last, over whatever the service held
  // before.
  void SetUp() override {
    // A fatal failure here skips the test body, but gtest still calls TearDown, where resetting
    // pointers that were never filled does nothing.
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
    repo = std::make_unique<IbsCbsRepository>(db);
    resolver = std::make_unique<FiscalIbsCbsResolverService>(db);
    RtcClassificacaoService::instance().carregarDeJson(QString::fromUtf8(kReferencias));
  }
  // Loads empty tables so the rates used here do not reach later tests in the same process. The
  // resolver and the repository go before the close because both were built on the connection it
  // ends.
  void TearDown() override {
    RtcClassificacaoService::instance().carregarDeJson(
        QStringLiteral(R"({"cclass_trib": [], "regras_ncm": [], "excecoes_ncm": []})"));
    resolver.reset();
    repo.reset();
    DatabaseHelper::instance().close();
  }

  // The NCM is kept exactly as given, dots and blanks included, because several tests depend on
  // how it is written. A test that wants the product to point to a profile of its own sets that
  // afterwards.
  ProdutoModel produto(const QString& id, const std::optional<QString>& ncm,
                       const std::optional<QString>& categoria = std::nullopt) const {
    ProdutoModel p(id, QStringLiteral("Produto ") + id, 500, 1000, id);
    p.ncm = ncm;
    p.categoriaId = categoria;
    return p;
  }
  // Counts rows with SQL of its own, so a duplicate that the repository's lookup would hide still
  // shows. If the query gives no value the result is -1, which no expected count can equal.
  int regrasAtivas(const char* tipo) const {
    return static_cast<int>(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM regras_fiscais_ibscbs WHERE "
                                                             "tipo_alvo = ? AND ativo = 1"),
                                              {QString::fromLatin1(tipo)})
                                .value_or(-1));
  }
  // Turns the walk into short texts that compare in one go: level, step, then "*" if that step
  // gave the profile or "-" if it was tried without success, as in "2 NCM -".
  static QStringList etapas(const ResultadoResolucaoIbsCbs& r) {
    QStringList out;
    for (const PassoHeranca& p : r.passos)
      out << QStringLiteral("%1 %2 %3")
                 .arg(p.nivel)
                 .arg(p.etapa, p.aplicado ? QStringLiteral("*") : QStringLiteral("-"));
    return out;
  }

  // Declared before db, repo and resolver, hence destroyed after them: the folder is removed only
  // once the objects that used the file in it are gone.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  std::unique_ptr<IbsCbsRepository> repo;
  std::unique_ptr<FiscalIbsCbsResolverService> resolver;
};

// The nominal rate is the profile's own, unless it is unset or equals the 2026 default, when the
// reference is taken. The effective rate is the nominal one less the reduction: 0.2 less 60% is
// 0.08 and 0.8 less 60% is 0.32, which the summary adds up to 0,40%.
TEST_F(PerfisIbsCbs, NominalAndEffectiveRatesAndTheSummary) {
  // Handed to the model as arguments, so this test checks the arithmetic without going through the
  // loaded table.
  const std::optional<double> ibsRef = 0.2, cbsRef = 0.8;
  // The percentage in the summary is the IBS reduction, even where the two differ: 100 and 0 read
  // "Redução 100%", 0 and 40 read "Redução 0%". The effective figure beside it is the sum of both
  // taxes, 0.2 + 0.48 = 0.68 in the second of these. Only a full reduction of both gives the
  // zero-rate text.
  const struct {
    std::optional<double> ibs, cbs;
    double redIbs, redCbs;
    double nominalIbs, nominalCbs, efetivaIbs, efetivaCbs;
    const char* resumo;
  } casos[] = {
      // own rates equal to the 2026 defaults follow the reference table
      {0.1, 0.9, 0, 0, 0.2, 0.8, 0.2, 0.8, "Integral (0,20% IBS + 0,80% CBS)"},
      {std::nullopt, 0.95, 0, 0, 0.2, 0.95, 0.2, 0.95, "Integral (0,20% IBS + 0,95% CBS)"},
      {0.1, 0.9, 100, 100, 0.2, 0.8, 0, 0, "Alíquota Zero / Isenção (0%)"},
      {0.1, 0.9, 100, 0, 0.2, 0.8, 0, 0.8, "Redução 100% (Efetivo: 0,80%)"},
      {0.1, 0.9, 0, 40, 0.2, 0.8, 0.2, 0.48, "Redução 0% (Efetivo: 0,68%)"},
      {0.1, 0.9, 60, 60, 0.2, 0.8, 0.08, 0.32, "Redução 60% (Efetivo: 0,40%)"},
  };
  for (const auto& c : casos) {
    PerfilFiscalIbsCbsModel p = perfil(QStringLiteral("p"), QStringLiteral("P"));
    p.aliquotaIbs = c.ibs;
    p.aliquotaCbs = c.cbs;
    p.percentualReducaoIbs = c.redIbs;
    p.percentualReducaoCbs = c.redCbs;
    EXPECT_DOUBLE_EQ(p.aliquotaNominalIbs(ibsRef), c.nominalIbs) << c.resumo;
    EXPECT_DOUBLE_EQ(p.aliquotaNominalCbs(cbsRef), c.nominalCbs) << c.resumo;
    // The effective rates come out of floating-point arithmetic, so they are compared with a
    // tolerance; the nominal ones are taken over unchanged.
    EXPECT_NEAR(p.aliquotaEfetivaIbs(ibsRef), c.efetivaIbs, 1e-12) << c.resumo;
    EXPECT_NEAR(p.aliquotaEfetivaCbs(cbsRef), c.efetivaCbs, 1e-12) << c.resumo;
    EXPECT_EQ(p.resumoAmigavel(ibsRef, cbsRef), QString::fromUtf8(c.resumo));
  }
  // without a reference row the defaults apply
  PerfilFiscalIbsCbsModel p = perfil(QStringLiteral("p"), QStringLiteral("P"));
  // Only the IBS rate is set. The 0,90% in the text is the CBS default, used because there is
  // neither an own rate nor a reference.
  p.aliquotaIbs = 0.1;
  EXPECT_EQ(p.resumoAmigavel(std::nullopt, std::nullopt), QStringLiteral("Integral (0,10% IBS + 0,90% CBS)"));
}

TEST_F(PerfisIbsCbs, ProfilesRoundTripDuplicateAndDefault) {
  // With no profile stored the lookup gives nothing, and a caller has to test the result before
  // reading it.
  EXPECT_FALSE(repo->obterPerfilPadrao(QStringLiteral("emp-a")));
  PerfilFiscalIbsCbsModel antigo = perfil(QStringLiteral("antigo"), QStringLiteral("Zeta"), "2026-01-01T08:00:00.000Z");
  antigo.aliquotaCbs = 0.95;
  antigo.percentualReducaoIbs = 60;
  antigo.vigenciaInicio = QDate(2026, 1, 1);
  repo->salvarPerfil(antigo);
  repo->salvarPerfil(perfil(QStringLiteral("novo"), QStringLiteral("Alfa"), "2026-02-01T08:00:00.000Z"));
  // no default marked: the oldest active one
  EXPECT_EQ(repo->obterPerfilPadrao(QStringLiteral("emp-a"))->id, QStringLiteral("antigo"));

  // Marked as default, but for emp-b alone. The next checks show that emp-a is not given it and
  // keeps the oldest active profile.
  PerfilFiscalIbsCbsModel outraEmpresa = perfil(QStringLiteral("padrao-b"), QStringLiteral("Padrão B"));
  outraEmpresa.empresaId = QStringLiteral("emp-b");
  outraEmpresa.padrao = true;
  repo->salvarPerfil(outraEmpresa);
  EXPECT_EQ(repo->obterPerfilPadrao(QStringLiteral("emp-a"))->id, QStringLiteral("antigo"));
  EXPECT_EQ(repo->obterPerfilPadrao(QStringLiteral("emp-b"))->id, QStringLiteral("padrao-b"));

  const auto lido = repo->obterPerfilPorId(QStringLiteral("antigo"));
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->aliquotaCbs, std::optional<double>(0.95));
  // An unset rate must come back unset and not as 0: unset means "follow the reference", while 0
  // would be a rate of its own.
  EXPECT_FALSE(lido->aliquotaIbs);
  EXPECT_DOUBLE_EQ(lido->percentualReducaoIbs, 60);
  EXPECT_EQ(lido->vigenciaInicio, std::optional<QDate>(QDate(2026, 1, 1)));
  EXPECT_EQ(lido->cclassTrib, QStringLiteral("200034"));

  // The code of the copy is that of the source plus "_COPIA". Reading it back by id below proves
  // it was stored and not only returned.
  const PerfilFiscalIbsCbsModel copia = repo->duplicarPerfil(QStringLiteral("padrao-b"), QStringLiteral("Cópia"));
  const auto copiaLida = repo->obterPerfilPorId(copia.id);
  ASSERT_TRUE(copiaLida);
  EXPECT_NE(copia.id, QStringLiteral("padrao-b"));
  EXPECT_EQ(copiaLida->codigo, QStringLiteral("PADRAO-B_COPIA"));
  EXPECT_EQ(copiaLida->nome, QStringLiteral("Cópia"));
  // The default mark is not copied along with the company; otherwise emp-b would end up with two
  // defaults.
  EXPECT_FALSE(copiaLida->padrao);
  EXPECT_EQ(copiaLida->empresaId, std::optional<QString>(QStringLiteral("emp-b")));
  // Written as try and catch because the message is checked too; ADD_FAILURE covers the case in
  // which nothing is thrown.
  try {
    repo->duplicarPerfil(QStringLiteral("nenhum"), QStringLiteral("X"));
    ADD_FAILURE() << "duplicou um perfil que não existe";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Perfil fiscal de origem não encontrado."));
  }

  QStringList nomes;
  for (const auto& p : repo->listarPerfis(true)) nomes << p.nome;
  EXPECT_EQ(nomes, (QStringList{"Padrão B", "Alfa", "Cópia", "Zeta"}));  // defaults first, then by name
  // Deleting only switches the profile off. It leaves the active list, three of four, but is still
  // listed in full and found by its id, so rules and products that name it keep a row to point to.
  repo->excluirPerfil(QStringLiteral("novo"));
  EXPECT_EQ(repo->listarPerfis(true).size(), 3);
  EXPECT_EQ(repo->listarPerfis(false).size(), 4);
  EXPECT_FALSE(repo->obterPerfilPorId(QStringLiteral("novo"))->ativo);

  // nothing active: no default at all
  for (const auto& p : repo->listarPerfis(true)) repo->excluirPerfil(p.id);
  // The four rows are still in the table, all inactive, so the empty result shows that an inactive
  // profile is not used even as a last resort.
  EXPECT_FALSE(repo->obterPerfilPadrao(QStringLiteral("emp-a")));
}

// A rule is identified by target kind, the digits of its target and its company. Saving over the
// same three updates the row; a different company, or none, makes another row. A company's own
// rule comes before the one without company.
TEST_F(PerfisIbsCbs, RulesMatchNcmByDigitsAndNeverOverwriteAnotherCompanysRule) {
  repo->salvarPerfil(perfil(QStringLiteral("p1"), QStringLiteral("Um")));
  repo->salvarPerfil(perfil(QStringLiteral("p2"), QStringLiteral("Dois")));
  repo->salvarPerfil(perfil(QStringLiteral("p3"), QStringLiteral("Três")));

  // Saved with dots and looked up without them further down, while emp-b's rule goes the other way
  // round: the punctuation has to disappear both on writing and on reading.
  RegraFiscalIbsCbsModel daA =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("p1"));
  daA.empresaId = QStringLiteral("emp-a");
  repo->salvarRegra(daA);
  RegraFiscalIbsCbsModel daB =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("p2"));
  daB.empresaId = QStringLiteral("emp-b");
  repo->salvarRegra(daB);
  EXPECT_EQ(regrasAtivas("NCM"), 2);  // B's save added its own rule
  EXPECT_EQ(
      repo->obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-a"))->perfilId,
      QStringLiteral("p1"));
  EXPECT_EQ(repo->obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("emp-b"))
                ->perfilId,
            QStringLiteral("p2"));
  // a rule without company: matched by companies without their own rule
  EXPECT_EQ(repo->aplicarRegraEmLote(QStringLiteral("2202.10.00"), QStringLiteral("p3")), 0);
  EXPECT_EQ(regrasAtivas("NCM"), 3);
  // The returned number counts products that carry the NCM, not rules written. There are none
  // here, so it is 0 although the rule is saved; the coverage test below gets 2.
  EXPECT_EQ(repo->aplicarRegraEmLote(QStringLiteral("22021000"), QStringLiteral("p1")), 0);
  EXPECT_EQ(regrasAtivas("NCM"), 3);  // the same target without company: updated in place
  const auto geral =
      repo->obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202.10.00"), QStringLiteral("emp-c"));
  // emp-c has no rule of its own, so this lookup reaches the one without company. It shows what
  // the bulk call stored: the profile of the second call, priority 80 and the target reduced to
  // its digits.
  ASSERT_TRUE(geral);
  EXPECT_EQ(geral->perfilId, QStringLiteral("p1"));
  EXPECT_EQ(geral->prioridade, 80);
  EXPECT_EQ(geral->alvoId, QStringLiteral("22021000"));
  // The lookup also brings the profile the rule points to, so a caller can read its name and class
  // without a second query.
  ASSERT_TRUE(geral->perfil);
  EXPECT_EQ(geral->perfil->nome, QStringLiteral("Um"));
  EXPECT_EQ(geral->perfil->cclassTrib, QStringLiteral("200034"));

  // the same target and company: updated, not duplicated
  RegraFiscalIbsCbsModel outraDeA =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("2202 10 00"), QStringLiteral("p3"), 90);
  // Blanks between the digits count no more than dots, so with this company the rule lands on the
  // row saved first for emp-a.
  outraDeA.empresaId = QStringLiteral("emp-a");
  repo->salvarRegra(outraDeA);
  EXPECT_EQ(regrasAtivas("NCM"), 3);
  const auto deA =
      repo->obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-a"));
  EXPECT_EQ(deA->perfilId, QStringLiteral("p3"));
  EXPECT_EQ(deA->prioridade, 90);
  // The new object had an id of its own, but the stored row keeps its first one; only profile and
  // priority changed.
  EXPECT_EQ(deA->id, daA.id);
  EXPECT_EQ(
      repo->obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-b"))->perfilId,
      QStringLiteral("p2"));

  // a deactivated profile's rules no longer answer; an unknown target kind reads as the company default
  repo->excluirPerfil(QStringLiteral("p2"));
  // The rule of emp-b is still there, but its profile is switched off. The lookup passes over it
  // and falls back to the rule without company, p1.
  EXPECT_EQ(
      repo->obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("emp-b"))->perfilId,
      QStringLiteral("p1"));
  // The enum cannot express an unknown kind, so the text is written by raw SQL. The row is then
  // read raw as well and given straight to fromMap, whose handling of such a text is what is
  // tested.
  db->rawUpdate(QStringLiteral("UPDATE regras_fiscais_ibscbs SET tipo_alvo = 'QUALQUER' WHERE id = ?"), {daB.id});
  const DbRows linha = db->rawQuery(QStringLiteral("SELECT * FROM regras_fiscais_ibscbs WHERE id = ?"), {daB.id});
  EXPECT_EQ(RegraFiscalIbsCbsModel::fromMap(linha.first()).tipoAlvo, TipoAlvoRegraIbsCbs::padraoEmpresa);
}

// The two products with the same NCM written differently count together for a rule's impact, but
// stay separate groups in the listing. The third has no NCM and stands for those a rule by NCM
// cannot reach.
TEST_F(PerfisIbsCbs, ImpactGroupsAndCoverageCountNcmsByTheirDigits) {
  repo->salvarPerfil(perfil(QStringLiteral("p1"), QStringLiteral("Bebidas")));
  ProdutoModel a = produto(QStringLiteral("a"), QStringLiteral("2202.10.00"));
  ProdutoModel b = produto(QStringLiteral("b"), QStringLiteral("22021000"));
  ProdutoModel c = produto(QStringLiteral("c"), std::nullopt);
  OutboxNulo semFila;
  const ProdutoRepository produtos(db, semFila);
  for (const ProdutoModel& p : {a, b, c}) produtos.insert(p);
  // Gives product c its own profile directly in the table, which makes it the one exception the
  // statistics must count.
  db->rawUpdate(
      QStringLiteral("UPDATE produtos SET usar_regra_especifica = 1, perfil_ibscbs_id = 'p1' WHERE id = 'c'"));
  // Products a and b match by digits, so the call reports 2; c has no NCM and is left out.
  EXPECT_EQ(repo->aplicarRegraEmLote(QStringLiteral("2202.10.00"), QStringLiteral("p1")), 2);
  EXPECT_EQ(repo->contarImpactoLote(QStringLiteral("22021000")), 2);

  // Without this count the checks inside the loop would pass on an empty listing, as none of them
  // would run.
  int comRegra = 0;
  for (const QVariantMap& g : repo->listarAgrupadoPorNcm()) {
    if (g.value(QStringLiteral("ncm_codigo")).toString().startsWith(QStringLiteral("2202"))) {
      EXPECT_EQ(g.value(QStringLiteral("perfil_nome")).toString(), QStringLiteral("Bebidas"));
      ++comRegra;
    }
    // Products without an NCM come under this fixed key. No rule by NCM can bind to it, so its
    // rule must be null.
    if (g.value(QStringLiteral("ncm_codigo")) == QStringLiteral("SEM_NCM")) {
      EXPECT_TRUE(g.value(QStringLiteral("regra_id")).isNull());
    }
  }
  EXPECT_EQ(comRegra, 2);  // one group per NCM as written, both bound to the rule

  const QVariantMap e = repo->obterEstatisticasCobertura();
  const qint64 total = e.value(QStringLiteral("totalProdutos")).toLongLong();
  // The database is a copy of a model that may hold products already, so totals are compared with
  // "at least". The exception and the rule were made by this test and are compared exactly.
  EXPECT_GE(total, 3);
  EXPECT_GE(e.value(QStringLiteral("produtosSemNcm")).toLongLong(), 1);
  EXPECT_EQ(e.value(QStringLiteral("produtosComExcecao")).toLongLong(), 1);
  EXPECT_EQ(e.value(QStringLiteral("totalRegrasNcm")).toLongLong(), 1);
  // The expected value comes from the other two figures and not from a literal, so it holds
  // however many products the copy began with. With these three alone it is 3 - 1 = 2.
  EXPECT_EQ(e.value(QStringLiteral("produtosCobertos")).toLongLong(),
            total - e.value(QStringLiteral("produtosSemNcm")).toLongLong());
}

// The steps are tried from the most specific to the most general, and the first that yields an
// active profile ends the walk. Each resolution here passes true as its last argument, which
// forces a new walk past the cache, since the same product is asked for again and again.
TEST_F(PerfisIbsCbs, ResolutionWalksProductNcmCategoryNatureCompanyAndSystem) {
  // an empty database: the system's profile after the product and NCM steps
  const ResultadoResolucaoIbsCbs vazio = resolver->resolverParaProduto(produto(QStringLiteral("x"), std::nullopt),
                                                                       std::nullopt, std::nullopt, 10000, true);
  // Steps with nothing to consult leave no entry: this product has no category, and no nature or
  // company is given, so the list goes from 2 straight to 6.
  EXPECT_EQ(etapas(vazio), (QStringList{"1 PRODUTO -", "2 NCM -", "6 SISTEMA *"}));
  EXPECT_EQ(vazio.passos[1].descricao, QStringLiteral("Produto sem NCM preenchido"));
  EXPECT_EQ(vazio.descricaoOrigem, QStringLiteral("Padrão oficial do sistema"));
  EXPECT_EQ(vazio.perfil.cclassTrib, QStringLiteral("000001"));
  // the system profile follows the day's reference rates: 0.15 + 0.05 and 0.8 on 100.00
  EXPECT_NEAR(vazio.aliquotaEfetivaIbs, 0.2, 1e-12);
  EXPECT_NEAR(vazio.aliquotaEfetivaCbs, 0.8, 1e-12);
  // 0.2% of 10000 cents is 20 and 0.8% is 80. valorTotalCentavos is the sum of the two taxes, not
  // the value of the item.
  EXPECT_EQ(vazio.valorIbsCentavos, 20);
  EXPECT_EQ(vazio.valorCbsCentavos, 80);
  EXPECT_EQ(vazio.valorTotalCentavos, 100);
  // Called with an amount and no profile, the resolver has nothing to walk: it takes the system's
  // profile at once and lists no steps.
  const auto semPerfil = resolver->resolverPorParametrosFiscais(10000);
  EXPECT_TRUE(semPerfil.passos.isEmpty());
  EXPECT_EQ(semPerfil.origem, OrigemRegraIbsCbs::sistemaPadrao);

  PerfilFiscalIbsCbsModel manual =
      perfil(QStringLiteral("manual"), QStringLiteral("Manual"), "2026-01-01T08:00:00.000Z");
  // Both rates differ from the 2026 defaults, so they count as the profile's own and are not
  // replaced by the reference.
  manual.aliquotaIbs = 0.5;
  manual.aliquotaCbs = 1.5;
  repo->salvarPerfil(manual);
  PerfilFiscalIbsCbsModel doNcm = perfil(QStringLiteral("ncm"), QStringLiteral("Do NCM"));
  doNcm.percentualReducaoIbs = 60;
  doNcm.percentualReducaoCbs = 60;
  repo->salvarPerfil(doNcm);
  repo->salvarPerfil(perfil(QStringLiteral("cat"), QStringLiteral("Da categoria")));
  repo->salvarPerfil(perfil(QStringLiteral("nat"), QStringLiteral("Da natureza")));
  // It has no rule and is not marked as default. It answers at the company step because by then it
  // is the only active profile left.
  repo->salvarPerfil(perfil(QStringLiteral("empresa"), QStringLiteral("Da empresa")));
  // None of these rules names a company, so a resolution for emp-a reaches them as general rules.
  repo->salvarRegra(
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("ncm")));
  repo->salvarRegra(
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::categoria, QStringLiteral("bebidas"), QStringLiteral("cat")));
  repo->salvarRegra(
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::natureza, QStringLiteral("nat-venda"), QStringLiteral("nat")));

  // The outer blanks and dots do not prevent the match with 22021000. The origin text shows the
  // NCM trimmed, but with its dots.
  ProdutoModel p = produto(QStringLiteral("p"), QStringLiteral(" 2202.10.00 "), QStringLiteral("bebidas"));
  p.categoriaNome = QStringLiteral("Bebidas");
  // Both fields are needed for the product step to answer: the flag turns the choice on and the id
  // says which profile.
  p.usarRegraEspecifica = true;
  p.perfilIbscbsId = QStringLiteral("manual");
  // The rows build on each other: every one switches off one more profile, so they cannot be
  // reordered or run alone. In the last row NATUREZA is missing although a nature is given, since
  // that step is listed only when it answers, while PRODUTO, NCM and CATEGORIA are listed as
  // failed too.
  const struct {
    const char* desligar;  // what is taken away before this resolution
    const char* etapas;
    const char* origem;
  } casos[] = {
      {"", "1 PRODUTO *", "Regra específica do produto: Produto p"},
      {"manual", "1 PRODUTO -|2 NCM *", "Herdado da regra do NCM 2202.10.00"},
      {"ncm", "1 PRODUTO -|2 NCM -|3 CATEGORIA *", "Herdado da Categoria: Bebidas"},
      {"cat", "1 PRODUTO -|2 NCM -|3 CATEGORIA -|4 NATUREZA *", "Herdado da Natureza da Operação"},
      {"nat", "1 PRODUTO -|2 NCM -|3 CATEGORIA -|5 EMPRESA *", "Padrão da Empresa (Mercadorias)"},
  };
  for (const auto& c : casos) {
    // An empty text switches nothing off. In the later rows the product or rule still names the
    // switched-off profile, so the walk must notice that it is inactive and go on.
    if (*c.desligar) repo->excluirPerfil(QString::fromLatin1(c.desligar));
    const auto r = resolver->resolverParaProduto(p, QStringLiteral("nat-venda"), QStringLiteral("emp-a"), 10000, true);
    EXPECT_EQ(etapas(r).join(QLatin1Char('|')), QString::fromLatin1(c.etapas)) << c.desligar;
    EXPECT_EQ(r.descricaoOrigem, QString::fromUtf8(c.origem)) << c.desligar;
  }
  // the amounts of the manual profile and the NCM profile's reductions
  repo->salvarPerfil(manual);
  // The object in memory was still active, so saving it again brought the profile back and the
  // product step answers once more.
  const auto rManual = resolver->resolverParaProduto(p, std::nullopt, std::nullopt, 1500, true);
  // The two amounts fall exactly on a half, and each goes to the even neighbour. Rounding halves
  // up would also give 8 here, but 23 in the next line.
  EXPECT_EQ(rManual.valorIbsCentavos, 8);   // 7.5 -> 8
  EXPECT_EQ(rManual.valorCbsCentavos, 22);  // 22.5 -> 22
  // The walk stopped at the product, so the steps it did not need are absent.
  EXPECT_EQ(rManual.passos.size(), 1);
  EXPECT_EQ(rManual.passos[0].perfilNome, std::optional<QString>(QStringLiteral("Manual")));
  EXPECT_EQ(resolver->resolverParaProduto(p, std::nullopt, std::nullopt, 0, true).valorTotalCentavos, 0);
}

// Resolves the same product repeatedly and uses the profile's name or id to tell a remembered
// answer from a fresh one. Calls without the last argument may use the cache; those with true
// always walk.
TEST_F(PerfisIbsCbs, TheCacheAnswersUntilItIsEmptied) {
  repo->salvarPerfil(perfil(QStringLiteral("p1"), QStringLiteral("Primeiro")));
  const ProdutoModel p = produto(QStringLiteral("p"), QStringLiteral("22021000"));
  // Fills the cache. No rule matches the NCM, so p1 answers as the only active profile.
  const auto a = resolver->resolverParaProduto(p, std::nullopt, QStringLiteral("emp-a"), 1000);
  EXPECT_EQ(a.perfil.id, QStringLiteral("p1"));
  // a row changed behind the repositories' back: the cached answer stands, the company is not
  // part of the key; a forced walk reads the row
  db->rawUpdate(QStringLiteral("UPDATE perfis_fiscais_ibscbs SET nome = 'Renomeado' WHERE id = 'p1'"), {});
  EXPECT_EQ(resolver->resolverParaProduto(p, std::nullopt, QStringLiteral("emp-b"), 1000).perfil.nome,
            QStringLiteral("Primeiro"));
  EXPECT_EQ(resolver->resolverParaProduto(p, std::nullopt, QStringLiteral("emp-b"), 1000, true).perfil.nome,
            QStringLiteral("Renomeado"));
  // Uses a third name on purpose: "De novo" can only come from a read made after this update,
  // whereas the two earlier names might still be remembered.
  db->rawUpdate(QStringLiteral("UPDATE perfis_fiscais_ibscbs SET nome = 'De novo' WHERE id = 'p1'"), {});
  resolver->invalidarCache();
  EXPECT_EQ(resolver->resolverParaProduto(p, std::nullopt, QStringLiteral("emp-b"), 1000).perfil.nome,
            QStringLiteral("De novo"));
  // every profile or rule written through the repository reaches the next resolution
  repo->salvarPerfil(perfil(QStringLiteral("p2"), QStringLiteral("Do NCM")));
  repo->salvarRegra(
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("p2")));
  // Neither a forced walk nor invalidarCache is used here, so saving through the repository must
  // itself have emptied the cache, although the resolver is a separate object.
  EXPECT_EQ(resolver->resolverParaProduto(p, std::nullopt, QStringLiteral("emp-b"), 1000).perfil.id,
            QStringLiteral("p2"));
  // The rule for the NCM stays, but with its profile switched off the walk goes on to the company
  // step, where p1 is again the only active one.
  repo->excluirPerfil(QStringLiteral("p2"));
  EXPECT_EQ(resolver->resolverParaProduto(p, std::nullopt, QStringLiteral("emp-b"), 1000).perfil.id,
            QStringLiteral("p1"));
}

// The emission resolves each item through the shared cache: a product switched by hand to a
// profile and saved, and a rule pulled from the server, reach the next document at once.
TEST_F(PerfisIbsCbs, AProductSaveAndAPulledRuleReachTheCachedAnswer) {
  // Created a day before p3 and not marked as default, p1 is what the company step yields; p3 can
  // be reached only through the product's own choice.
  repo->salvarPerfil(perfil(QStringLiteral("p1"), QStringLiteral("Primeiro")));
  repo->salvarPerfil(perfil(QStringLiteral("p3"), QStringLiteral("Escolhido à mão"), "2026-01-02T10:00:00.000Z"));
  OutboxNulo fila;
  ProdutoRepository produtos(db, fila);
  ProdutoModel p = produto(QStringLiteral("pm"), QStringLiteral("22021000"));
  produtos.insert(p);
  // Uses the shared instance and not the fixture's resolver, because its cache is the one that a
  // product save and a pulled rule have to reach.
  FiscalIbsCbsResolverService& emissao = FiscalIbsCbsResolverService::instance();
  // Leaves an answer with p1 in the cache. Without it the later checks would prove nothing, as a
  // first resolution walks in any case.
  EXPECT_EQ(emissao.resolverParaProduto(*produtos.getById(p.id), std::nullopt, QStringLiteral("emp-a"), 1000).perfil.id,
            QStringLiteral("p1"));
  // Reads the stored product again before changing it, so the update starts from the row as it
  // stands and not from the object built above.
  p = *produtos.getById(p.id);
  p.usarRegraEspecifica = true;
  p.perfilIbscbsId = QStringLiteral("p3");
  produtos.update(p);
  EXPECT_EQ(emissao.resolverParaProduto(*produtos.getById(p.id), std::nullopt, QStringLiteral("emp-a"), 1000).perfil.id,
            QStringLiteral("p3"));
  p = *produtos.getById(p.id);
  // Only the flag goes back; the id of p3 stays on the product. The answer returns to p1, so an id
  // without the flag is ignored.
  p.usarRegraEspecifica = false;
  produtos.update(p);
  EXPECT_EQ(emissao.resolverParaProduto(*produtos.getById(p.id), std::nullopt, QStringLiteral("emp-a"), 1000).perfil.id,
            QStringLiteral("p1"));

  // the profile came with an earlier page, written as the pull writes: no repository saw it
  db->insert(QStringLiteral("perfis_fiscais_ibscbs"),
             perfil(QStringLiteral("p2"), QStringLiteral("Do NCM"), "2026-01-03T10:00:00.000Z").toMap());
  // p2 is the newest profile and no rule names it yet, so p1 is right whether it comes from the
  // cache or a new walk. The call also makes sure an answer with p1 is remembered when the rule
  // arrives.
  EXPECT_EQ(emissao.resolverParaProduto(*produtos.getById(p.id), std::nullopt, QStringLiteral("emp-a"), 1000).perfil.id,
            QStringLiteral("p1"));
  const RegraFiscalIbsCbsModel regra =
      RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, QStringLiteral("22021000"), QStringLiteral("p2"));
  SyncService sync(db);
  // The change is applied on the transaction handed in, and the resolution below runs only after
  // that transaction has ended, so it can find the committed rule.
  db->transaction([&](DatabaseTransaction& tx) {
    sync.aplicarAlteracaoServidor(tx, {{QStringLiteral("entity"), QStringLiteral("regras_fiscais_ibscbs")},
                                       {QStringLiteral("entity_id"), regra.id},
                                       {QStringLiteral("operation"), QStringLiteral("INSERT")},
                                       {QStringLiteral("payload"), regra.toMap()}});
  });
  // Makes sure the rule was really written. After this, a wrong profile in the last check points
  // to the cache and not to the pull.
  ASSERT_EQ(regrasAtivas("NCM"), 1);
  // Nothing here empties the cache by hand: applying the pulled rule has to do it, or the
  // remembered p1 would come back.
  EXPECT_EQ(emissao.resolverParaProduto(*produtos.getById(p.id), std::nullopt, QStringLiteral("emp-a"), 1000).perfil.id,
            QStringLiteral("p2"));
}

}  // namespace
