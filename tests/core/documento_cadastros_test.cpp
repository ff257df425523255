// The one CPF/CNPJ rule under every place a document is typed outside the customer register
// (which has its own test): the company sign-up and its account request, the first-access
// look-up, the public CNPJ look-up and the stores' repository. Each refuses before any request
// or write, naming the field.
#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "models/filial_model.h"
#include "repositories/filial_repository.h"
#include "services/auth/primeiro_acesso_service.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/company_registration_service.h"
#include "services/empresa/receita_ws_service.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Nothing listens here: a check that lets the text through ends in a connection failure.
const QString kSemServidor = QStringLiteral("http://127.0.0.1:9");

struct Ruim {
  const char* texto;
  const char* porque;
};
const Ruim kRuins[] = {
    {"11.222.333/0001-82", "dígitos verificadores"},  // wrong CNPJ check digits
    {"529.982.247-26", "dígitos verificadores"},      // wrong CPF check digits
    {"529.982.247-2A", "inválido"},                   // a letter in a CPF
    {"1122233300018", "incompleto"},                  // a CNPJ of 13 characters
    {"112223330001811", "incompleto"},                // 15: the stored form would cut the last one
};

class DocumentoCadastrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
  }
  void TearDown() override { DatabaseHelper::instance().close(); }
  QTemporaryDir dir_;
};

TEST_F(DocumentoCadastrosTest, CompanyAndStoreDocumentsAreRefusedByTheServicesAndTheRepository) {
  CompanyRegistrationService::instance().setOpcoes({kSemServidor, {}, 2000});
  PrimeiroAcessoService primeiroAcesso(kSemServidor);
  primeiroAcesso.setTimeoutsMs(2000, 2000);
  FilialRepository lojas;
  const FilialModel matriz = lojas.listarTodas().first();

  for (const Ruim& r : kRuins) {
    const QString doc = QString::fromUtf8(r.texto);
    const QString porque = QString::fromUtf8(r.porque);
    SCOPED_TRACE(r.texto);

    CadastroEmpresa::Formulario f;
    f.cnpj = doc;
    f.razaoSocial = QStringLiteral("Loja");
    const auto falha = CadastroEmpresa::validar(f);
    ASSERT_TRUE(falha);
    EXPECT_EQ(falha->titulo, QStringLiteral("CNPJ Inválido"));
    EXPECT_TRUE(falha->texto.startsWith(QStringLiteral("CNPJ/CPF da empresa"))) << falha->texto.toStdString();
    EXPECT_TRUE(falha->texto.contains(porque)) << falha->texto.toStdString();

    CompanyRegistrationService::Pedido p;
    p.documento = doc;
    p.razaoSocial = QStringLiteral("Loja");
    const auto registro = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(p);
    EXPECT_FALSE(registro.sucesso);
    EXPECT_TRUE(registro.mensagem.startsWith(QStringLiteral("CNPJ/CPF da empresa"))) << registro.mensagem.toStdString();

    const auto consulta = primeiroAcesso.consultarEmpresa(doc);
    EXPECT_FALSE(consulta.encontrada);
    EXPECT_TRUE(consulta.erro.startsWith(QStringLiteral("CNPJ/CPF da empresa"))) << consulta.erro.toStdString();

    EXPECT_FALSE(ReceitaWsService::erroCnpjConsulta(doc).isEmpty());

    FilialModel nova = FilialModel::fromMap({});
    nova.empresaId = matriz.empresaId;
    nova.nome = QStringLiteral("Filial Documento Ruim");
    nova.cnpj = doc;
    FilialModel editada = matriz;
    editada.cnpj = doc;
    for (const auto& escrever :
         {std::function<void()>([&] { lojas.insert(nova); }), std::function<void()>([&] { lojas.update(editada); })}) {
      try {
        escrever();
        ADD_FAILURE() << "aceito";
      } catch (const AppException& e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("CNPJ da unidade"))) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(porque)) << e.mensagem().toStdString();
      }
    }
  }
  EXPECT_EQ(lojas.listarTodas().size(), 1);
  EXPECT_EQ(lojas.getById(matriz.id)->cnpj, matriz.cnpj);

  // valid documents pass every check; a store keeps the letters of its CNPJ
  for (const char* bom : {"529.982.247-25", "11.222.333/0001-81", "12.abc.345/01de-35"}) {
    CadastroEmpresa::Formulario f;
    f.cnpj = QString::fromUtf8(bom);
    const auto falha = CadastroEmpresa::validar(f);
    EXPECT_TRUE(!falha || falha->titulo != QStringLiteral("CNPJ Inválido")) << bom;
    EXPECT_TRUE(PrimeiroAcessoService::erroDocumento(QString::fromUtf8(bom)).isEmpty()) << bom;
  }
  FilialModel letras = FilialModel::fromMap({});
  letras.empresaId = matriz.empresaId;
  letras.nome = QStringLiteral("Filial Letras");
  letras.cnpj = QStringLiteral("12ABC34501DE35");
  {
    const auto preparo = preparoDoTeste();
    EXPECT_NO_THROW(lojas.insert(letras));
  }
  EXPECT_EQ(lojas.getById(letras.id)->cnpj.value_or(QString()), QStringLiteral("12ABC34501DE35"));
  EXPECT_TRUE(ReceitaWsService::erroCnpjConsulta(QStringLiteral("11.222.333/0001-81")).isEmpty());
  EXPECT_FALSE(ReceitaWsService::erroCnpjConsulta(QStringLiteral("529.982.247-25")).isEmpty());  // a CPF
}

}  // namespace
