// The company and store repositories on every engine: their structure guards build the tables
// they need on a database that only holds the settings and the localities.
#include "engine_suite.h"

#include "models/filial_model.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_config_repository.h"

namespace {

// Every test has a database of its own on the server: nothing to drop afterwards.
void criarConfiguracoesELocalidades(Database& db) {
  for (const char* sql : {"CREATE TABLE configuracoes (chave VARCHAR(120) PRIMARY KEY, valor TEXT)",
                          "CREATE TABLE estados (id INTEGER PRIMARY KEY, sigla VARCHAR(2) NOT NULL, nome TEXT)",
                          "CREATE TABLE municipios (id INTEGER PRIMARY KEY, nome TEXT NOT NULL, estado_id INTEGER, "
                          "codigo_ibge VARCHAR(7))",
                          // the warehouse balances point at the products
                          "CREATE TABLE produtos (id VARCHAR(64) PRIMARY KEY, estoque REAL, deletado_em TEXT)"})
    db.execute(QString::fromLatin1(sql));
  db.execute(
      QStringLiteral("INSERT INTO estados (id, sigla, nome) VALUES (15, 'PA', 'Pará'), (35, 'SP', 'São Paulo')"));
  db.execute(
      QString::fromUtf8("INSERT INTO municipios (id, nome, estado_id, codigo_ibge) VALUES "
                        "(1, 'São Paulo', 35, '3550308'), (2, 'Santos', 35, '3548500')"));
}

void config(Database& db, const QString& chave, const QString& valor) {
  db.rawUpdate(QStringLiteral("DELETE FROM configuracoes WHERE chave = ?"), {chave});
  db.rawUpdate(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES (?, ?)"), {chave, valor});
}

FilialModel loja(const QString& id, const QString& empresa, const QString& criadoEm) {
  FilialModel f;
  f.id = id;
  f.empresaId = empresa;
  f.nome = QStringLiteral("Loja ") + id;
  f.criadoEm = QDateTime::fromString(criadoEm, Qt::ISODate);
  return f;
}

}  // namespace

TEST_P(EngineSuite, CompanyIsBuiltFromTheSettingsAndKeepsItsDocument) {
  // these check that the repositories build their own tables on a database without them
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas";
  criarConfiguracoesELocalidades(*db);
  EmpresaRepository repo(db);
  const auto padrao = repo.getEmpresaPrincipal();
  ASSERT_TRUE(padrao.has_value());
  EXPECT_EQ(padrao->id, QStringLiteral("empresa-principal"));
  EXPECT_EQ(padrao->razaoSocial, QStringLiteral("Minha Empresa"));
  // no state is guessed
  EXPECT_EQ(padrao->uf, QString());
  EXPECT_EQ(padrao->codigoUfIbge, QString());
  const auto fiscal = FiscalConfigRepository(db).getPorEmpresaId(padrao->id);
  ASSERT_TRUE(fiscal.has_value());
  EXPECT_EQ(fiscal->codigoUfIbge, QString());

  // a CPF company keeps its eleven digits and is found again without a rebuild
  config(*db, QStringLiteral("cnpj_cpf"), QStringLiteral("123.456.789-09"));
  config(*db, QStringLiteral("razao_social"), QStringLiteral("Ana Souza"));
  config(*db, QStringLiteral("uf"), QStringLiteral("SP"));
  config(*db, QStringLiteral("cidade"), QString::fromUtf8("SAO PAULO"));
  const auto cpf = repo.sincronizarDeConfiguracoes();
  EXPECT_EQ(cpf.cnpj, QStringLiteral("12345678909"));
  EXPECT_EQ(cpf.codigoMunicipioIbge.value_or(QString()), QStringLiteral("3550308"));
  db->rawUpdate(QStringLiteral("UPDATE empresa SET email = 'marca@loja.com'"));
  const auto lida = repo.getEmpresaPrincipal();
  ASSERT_TRUE(lida.has_value());
  EXPECT_EQ(lida->email.value_or(QString()), QStringLiteral("marca@loja.com"));

  // saving never changes the stored document
  auto alterada = *lida;
  alterada.cnpj = QStringLiteral("45.723.174/0001-10");
  alterada.telefone = QStringLiteral("11999990000");
  repo.salvar(alterada);
  const auto salva = repo.getPorId(alterada.id);
  ASSERT_TRUE(salva.has_value());
  EXPECT_EQ(salva->cnpj, QStringLiteral("12345678909"));
  EXPECT_EQ(salva->telefone.value_or(QString()), QStringLiteral("11999990000"));
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa")).value_or(0), 1);
}

TEST_P(EngineSuite, NewStoreGetsItsWarehouseAndFirstComputerAndNoOtherCompanysHeadOffice) {
  // these check that the repositories build their own tables on a database without them
  if (onMigratedDatabase()) GTEST_SKIP() << "a base migrada já tem as tabelas";
  criarConfiguracoesELocalidades(*db);
  FilialRepository repo(db);
  repo.insert(loja(QStringLiteral("b-antiga"), QStringLiteral("emp-b"), QStringLiteral("2024-01-01T10:00:00")));
  repo.insert(loja(QStringLiteral("b-nova"), QStringLiteral("emp-b"), QStringLiteral("2025-01-01T10:00:00")));
  EXPECT_EQ(repo.contarArmazens(QStringLiteral("b-nova")), 1);
  EXPECT_EQ(repo.contarComputadores(QStringLiteral("b-nova")), 1);
  const DbRows caixa = db->rawQuery(QStringLiteral("SELECT nome FROM loja_computadores WHERE filial_id = ?"),
                                    {QStringLiteral("b-nova")});
  ASSERT_EQ(caixa.size(), 1);
  EXPECT_EQ(caixa.first().value(QStringLiteral("nome")).toString(), QStringLiteral("Caixa 01"));

  // inserting it again keeps one warehouse and one computer
  repo.insert(loja(QStringLiteral("b-nova"), QStringLiteral("emp-b"), QStringLiteral("2025-01-01T10:00:00")));
  EXPECT_EQ(repo.contarArmazens(QStringLiteral("b-nova")), 1);
  EXPECT_EQ(repo.contarComputadores(QStringLiteral("b-nova")), 1);

  const auto matrizB = repo.getMatriz(QStringLiteral("emp-b"));
  ASSERT_TRUE(matrizB.has_value());
  EXPECT_EQ(matrizB->id, QStringLiteral("b-antiga"));
  EXPECT_FALSE(repo.getMatriz(QStringLiteral("emp-c")).has_value());
  EXPECT_EQ(repo.listarAtivas(QStringLiteral("emp-b")).size(), 2);
}
