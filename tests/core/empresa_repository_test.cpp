#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "models/filial_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

class EmpresaRepositoryTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
  }
  void TearDown() override { DatabaseHelper::instance().close(); }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  void config(const QString& chave, const QString& valor) {
    db()->rawUpdate(QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)"),
                    {chave, valor});
  }

  void criarRascunhos(const QStringList& prestadores) {
    // the drafts as an older layout kept them, with their deletion columns, in place of the guard's table
    db()->execute(QStringLiteral("DROP TABLE IF EXISTS nfse_dps"));
    db()->execute(QStringLiteral(
        "CREATE TABLE nfse_dps (id TEXT PRIMARY KEY, status TEXT, deletado_em TEXT, motivo_cancelamento TEXT, "
        "atualizado_em TEXT, prestador_cnpj_cpf TEXT)"));
    int n = 0;
    for (const QString& p : prestadores)
      db()->insert(QStringLiteral("nfse_dps"), {{QStringLiteral("id"), QStringLiteral("dps-%1").arg(++n)},
                                                {QStringLiteral("status"), QStringLiteral("RASCUNHO")},
                                                {QStringLiteral("prestador_cnpj_cpf"), p}});
  }

  QString statusRascunho(int n) {
    return db()
        ->rawQuery(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {QStringLiteral("dps-%1").arg(n)})
        .first()
        .value(QStringLiteral("status"))
        .toString();
  }

  QTemporaryDir dir_;
};

TEST_F(EmpresaRepositoryTest, EmptyDatabaseBuildsTheDefaultCompanyAndAReadCancelsNoDraft) {
  criarRascunhos({QStringLiteral("11222333000181")});
  const auto e = EmpresaRepository().getEmpresaPrincipal();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->id, QStringLiteral("empresa-principal"));
  EXPECT_EQ(e->razaoSocial, QStringLiteral("Minha Empresa"));
  // no state is guessed: the fiscal diagnosis asks for it
  EXPECT_EQ(e->uf, QString());
  EXPECT_EQ(e->codigoUfIbge, QString());
  EXPECT_EQ(e->crt, QStringLiteral("1"));
  EXPECT_TRUE(e->cnpj.isEmpty());
  EXPECT_FALSE(e->nomeFantasia.has_value());

  const auto fiscal = FiscalConfigRepository(db()).getPorEmpresaId(e->id);
  ASSERT_TRUE(fiscal.has_value());
  EXPECT_EQ(fiscal->ufEmpresa, QString());
  EXPECT_EQ(fiscal->codigoUfIbge, QString());
  EXPECT_EQ(statusRascunho(1), QStringLiteral("RASCUNHO"));

  // a file that has its state keeps it when the settings carry none
  db()->execute(QStringLiteral("UPDATE empresa SET uf = 'RJ', codigo_uf_ibge = '33'"));
  const auto mantida = EmpresaRepository().sincronizarDeConfiguracoes();
  EXPECT_EQ(mantida.uf + mantida.codigoUfIbge, QStringLiteral("RJ33"));

  const DbRows matriz = db()->rawQuery(QStringLiteral("SELECT nome FROM filiais WHERE is_matriz = 1"));
  ASSERT_EQ(matriz.size(), 1);
  EXPECT_EQ(matriz.first().value(QStringLiteral("nome")).toString(), QStringLiteral("Minha Empresa"));
}

TEST_F(EmpresaRepositoryTest, CpfCompanyKeepsItsElevenDigitsAndIsFoundWithoutARebuild) {
  config(QStringLiteral("cnpj_cpf"), QStringLiteral("123.456.789-09"));
  config(QStringLiteral("razao_social"), QStringLiteral("Ana Souza"));
  config(QStringLiteral("saas_tenant_id"), QStringLiteral("TENANT-123"));
  const auto primeira = EmpresaRepository().getEmpresaPrincipal();
  ASSERT_TRUE(primeira.has_value());
  EXPECT_EQ(primeira->cnpj, QStringLiteral("12345678909"));
  EXPECT_EQ(primeira->id, QStringLiteral("empresa-principal"));

  // a rebuild would overwrite this mark
  db()->rawUpdate(QStringLiteral("UPDATE empresa SET email = 'marca@loja.com'"));
  const auto segunda = EmpresaRepository().getEmpresaPrincipal();
  ASSERT_TRUE(segunda.has_value());
  EXPECT_EQ(segunda->email.value_or(QString()), QStringLiteral("marca@loja.com"));
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa")).value_or(0), 1);
}

TEST_F(EmpresaRepositoryTest, CompanyCnpjWithLettersIsStoredCanonicalAndFoundAgain) {
  config(QStringLiteral("cnpj_cpf"), QStringLiteral("12.abc.345/01de-35"));
  config(QStringLiteral("razao_social"), QStringLiteral("Loja Nova"));
  const auto e = EmpresaRepository().getEmpresaPrincipal();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->cnpj, QStringLiteral("12ABC34501DE35"));
  db()->rawUpdate(QStringLiteral("UPDATE empresa SET email = 'marca@loja.com'"));
  EXPECT_EQ(EmpresaRepository().getEmpresaPrincipal()->email.value_or(QString()), QStringLiteral("marca@loja.com"));
}

TEST_F(EmpresaRepositoryTest, MunicipalityIsMatchedByItsWholeNameIgnoringCaseAndAccents) {
  struct Caso {
    const char* cidade;
    const char* codigoAnterior;
    const char* esperado;
  } casos[] = {
      {"SAO PAULO", "", "3550308"},
      {"  são   paulo ", "", "3550308"},
      {"Paulo", "1234567", "1234567"},  // only contained in other names: the code stays
      {"Santos", "", "3548500"},
  };
  for (const Caso& c : casos) {
    QVariantMap configs{{QStringLiteral("uf"), QStringLiteral("sp")},
                        {QStringLiteral("cidade"), QString::fromUtf8(c.cidade)},
                        {QStringLiteral("razao_social"), QStringLiteral("Loja")}};
    db()->rawUpdate(QStringLiteral("UPDATE empresa SET codigo_municipio_ibge = ?"),
                    {QString::fromLatin1(c.codigoAnterior)});
    const auto e = EmpresaRepository().sincronizarDeConfiguracoes(configs);
    EXPECT_EQ(e.uf, QStringLiteral("SP"));
    EXPECT_EQ(e.codigoUfIbge, QStringLiteral("35"));
    EXPECT_EQ(e.codigoMunicipioIbge.value_or(QString()), QString::fromLatin1(c.esperado)) << c.cidade;
  }
}

TEST_F(EmpresaRepositoryTest, OnlyAConfirmedChangeOfCompanyCancelsDraftsOfAnotherProvider) {
  config(QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));
  config(QStringLiteral("razao_social"), QStringLiteral("Empresa A"));
  ASSERT_TRUE(EmpresaRepository().getEmpresaPrincipal().has_value());
  criarRascunhos(
      {QStringLiteral("11.222.333/0001-81"), QStringLiteral("45.723.174/0001-10"), QStringLiteral("45723174000110")});

  // the same company, written with its mask: nothing is cancelled
  EmpresaRepository().sincronizarDeConfiguracoes(
      QVariantMap{{QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181")},
                  {QStringLiteral("razao_social"), QStringLiteral("Empresa A Ltda")}});
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(statusRascunho(i), QStringLiteral("RASCUNHO")) << i;

  // another company: the old provider's drafts go, the new one's stay whatever their mask
  EmpresaRepository().sincronizarDeConfiguracoes(
      QVariantMap{{QStringLiteral("cnpj_cpf"), QStringLiteral("45723174000110")},
                  {QStringLiteral("razao_social"), QStringLiteral("Empresa B")}});
  EXPECT_EQ(statusRascunho(1), QStringLiteral("CANCELADO"));
  EXPECT_EQ(statusRascunho(2), QStringLiteral("RASCUNHO"));
  EXPECT_EQ(statusRascunho(3), QStringLiteral("RASCUNHO"));
}

TEST_F(EmpresaRepositoryTest, SaveNeverChangesTheStoredCnpj) {
  config(QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181"));
  config(QStringLiteral("razao_social"), QStringLiteral("Empresa A"));
  auto e = *EmpresaRepository().getEmpresaPrincipal();
  e.cnpj = QStringLiteral("45.723.174/0001-10");
  e.telefone = QStringLiteral("11999990000");
  EmpresaRepository().salvar(e);
  const auto lida = EmpresaRepository().getPorId(e.id);
  ASSERT_TRUE(lida.has_value());
  EXPECT_EQ(lida->cnpj, QStringLiteral("11222333000181"));
  EXPECT_EQ(lida->telefone.value_or(QString()), QStringLiteral("11999990000"));
  EXPECT_FALSE(EmpresaRepository().getPorId(QStringLiteral("outra")).has_value());
  EXPECT_EQ(EmpresaRepository().obterPorId(QStringLiteral("outra"))->id, e.id);
}

TEST_F(EmpresaRepositoryTest, FiscalDefaultsTakeTheStateCodeOfTheirState) {
  struct Caso {
    const char* uf;
    const char* codigo;
  } casos[] = {{"SP", "35"}, {"PA", "15"}, {"RJ", "33"}, {"rs", "43"}, {"XX", ""}};
  for (const Caso& c : casos)
    EXPECT_EQ(EmpresaFiscalConfigModel::padrao(QStringLiteral("e"), QString::fromLatin1(c.uf)).codigoUfIbge,
              QString::fromLatin1(c.codigo))
        << c.uf;

  db()->insert(QStringLiteral("empresa"),
               EmpresaModel::criar(QStringLiteral("emp-rj"), QStringLiteral("45723174000110"),
                                   QStringLiteral("Loja RJ"), QStringLiteral("RJ"), QStringLiteral("33"))
                   .toMap());
  const auto criada = FiscalConfigRepository(db()).obterOuCriarPadrao(QStringLiteral("emp-rj"));
  EXPECT_EQ(criada.ufEmpresa, QStringLiteral("RJ"));
  EXPECT_EQ(criada.codigoUfIbge, QStringLiteral("33"));
  EXPECT_EQ(FiscalConfigRepository(db()).obterOuCriarPadrao(QStringLiteral("emp-rj")).id, criada.id);
}

TEST_F(EmpresaRepositoryTest, ModulesAreReadFromTheCurrentCompanysRow) {
  // another company's row comes first and has both modules on
  auto outra = EmpresaFiscalConfigModel::padrao(QStringLiteral("aaa-outra"), QStringLiteral("SP"));
  outra.emiteNfse = true;
  outra.emiteCte = true;
  FiscalConfigRepository(db()).salvar(outra);
  FiscalConfigRepository repo(db());
  EXPECT_EQ(repo.emiteNfse(), std::optional<bool>(false));
  EXPECT_EQ(repo.emiteCte(), std::optional<bool>(false));

  auto atual = repo.obterOuCriarPadrao(QStringLiteral("empresa-principal"));
  atual.emiteNfse = true;
  repo.salvar(atual);
  EXPECT_EQ(repo.emiteNfse(), std::optional<bool>(true));
  EXPECT_EQ(repo.emiteCte(), std::optional<bool>(false));
}

TEST(EmpresaFiscalConfigModelTest, RowRoundTripAndTypeErrors) {
  auto m = EmpresaFiscalConfigModel::padrao(QStringLiteral("e1"), QStringLiteral("MG"));
  m.ambiente = AmbienteFiscal::producao;
  m.statusIntegracao = StatusIntegracaoFiscal::operacional;
  m.cscNfce = QStringLiteral("CSC");
  m.modoOperacaoNfce = QStringLiteral("CONTINGENCIA");
  const QVariantMap row = m.toMap();
  EXPECT_EQ(row.size(), 57);
  const auto lido = EmpresaFiscalConfigModel::fromMap(row);
  EXPECT_EQ(lido.ambiente, AmbienteFiscal::producao);
  EXPECT_EQ(lido.statusIntegracao, StatusIntegracaoFiscal::operacional);
  EXPECT_EQ(lido.codigoUfIbge, QStringLiteral("31"));
  EXPECT_EQ(lido.cscNfce.value_or(QString()), QStringLiteral("CSC"));
  EXPECT_TRUE(lido.isContingenciaNfce());
  EXPECT_FALSE(lido.cscIdToken.has_value());

  const auto vazio = EmpresaFiscalConfigModel::fromMap({});
  EXPECT_EQ(vazio.ufEmpresa, QStringLiteral("SP"));
  EXPECT_EQ(vazio.codigoUfIbge, QStringLiteral("35"));
  EXPECT_FALSE(vazio.distribuicaoDfeAtiva);  // true only on 1
  EXPECT_TRUE(vazio.emitirNfe);              // false only on 0
  EXPECT_EQ(vazio.limiteTentativas, 5);

  EXPECT_ANY_THROW(EmpresaFiscalConfigModel::fromMap({{QStringLiteral("emite_nfse"), QStringLiteral("1")}}));
}

TEST(EmpresaModelTest, DerivationsAndMask) {
  struct Caso {
    const char* regime;
    const char* crt;
  } regimes[] = {{"Regime Normal", "3"},
                 {"Simples Nacional - Excesso de Sublimite", "2"},
                 {"Simples Nacional", "1"},
                 {"Lucro Presumido", "1"}};
  for (const Caso& c : regimes)
    EXPECT_EQ(EmpresaModel::crtDoRegime(QString::fromLatin1(c.regime)), QString::fromLatin1(c.crt)) << c.regime;

  auto e = EmpresaModel::fromMap({});
  EXPECT_EQ(e.uf, QStringLiteral("SP"));
  EXPECT_EQ(e.codigoUfIbge, QStringLiteral("35"));
  EXPECT_FALSE(e.ativo);
  e.cnpj = QStringLiteral("11222333000181");
  EXPECT_EQ(e.cnpjFormatado(), QStringLiteral("11.222.333/0001-81"));
  e.cnpj = QStringLiteral("123.456.789-09");
  EXPECT_EQ(e.cnpjFormatado(), QStringLiteral("123.456.789-09"));
  e.nomeFantasia = QStringLiteral("   ");
  e.razaoSocial = QStringLiteral("Razão");
  EXPECT_EQ(e.nomeExibicao(), QStringLiteral("Razão"));
  e.cnpj = QStringLiteral("11.222.333/0001-81");
  EXPECT_EQ(e.toMap().value(QStringLiteral("cnpj")).toString(), QStringLiteral("11222333000181"));
  e.crt = QStringLiteral("3");
  e.regimeTributario = QStringLiteral("Simples Nacional");
  EXPECT_TRUE(e.isSimplesNacional());
}

TEST(EmpresaModelTest, StoreAsIssuerDecidesEachFieldByItself) {
  auto e = EmpresaModel::criar(QStringLiteral("e1"), QStringLiteral("11222333000181"), QStringLiteral("Matriz Ltda"),
                               QStringLiteral("PA"), QStringLiteral("15"));
  e.logradouro = QStringLiteral("Rua da Matriz");
  e.numero = QStringLiteral("1");
  e.inscricaoEstadual = QStringLiteral("IE-MATRIZ");
  FilialModel f;
  f.nome = QStringLiteral("Loja Centro");
  f.uf = QStringLiteral("  sp ");
  f.cnpj = QString();
  f.logradouro = QStringLiteral("   ");
  f.numero = QStringLiteral("99");
  f.inscricaoEstadual = QStringLiteral(" 123 ");
  const auto a = e.adaptarParaFilial(f);
  EXPECT_EQ(a.uf, QStringLiteral("SP"));
  EXPECT_EQ(a.codigoUfIbge, QStringLiteral("35"));
  EXPECT_EQ(a.cnpj, QStringLiteral("11222333000181"));
  EXPECT_EQ(a.logradouro.value_or(QString()), QStringLiteral("Rua da Matriz"));
  EXPECT_EQ(a.numero.value_or(QString()), QStringLiteral("99"));
  EXPECT_EQ(a.inscricaoEstadual.value_or(QString()), QStringLiteral("123"));
  EXPECT_EQ(a.nomeFantasia.value_or(QString()), QStringLiteral("Loja Centro"));
  EXPECT_EQ(a.razaoSocial, QStringLiteral("Matriz Ltda"));
  f.cnpj = QStringLiteral("45.723.174/0001-10");
  EXPECT_EQ(e.adaptarParaFilial(f).cnpj, QStringLiteral("45723174000110"));
  EXPECT_EQ(e.uf, QStringLiteral("PA"));  // the company itself is unchanged
}

}  // namespace
