#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/dialects/database_dialect.h"
#include "core/database/migrations/database_migrations.h"
#include "core/security/password_security_service.h"
#include "core/security/protecao_segredos.h"
#include "core/storage/app_storage_service.h"
#include "doubles/central_server_login_routes.h"
#include "doubles/cnpj_public_services.h"
#include "repositories/configuracao_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/usuario_repository.h"
#include "repositories/venda_repository.h"
#include "services/auth/login_flow_service.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/company_registration_service.h"
#include "services/empresa/empresa_teste_service.h"
#include "services/empresa/receita_ws_service.h"
#include "services/produtos/produto_formulario.h"
#include "support/banco_modelo.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include "support/preparo_do_teste.h"

namespace {

using Servico = CnpjPublicServices::Servico;

// A real SQLite file with the full schema, the central server's stand-in and the two public
// CNPJ services on 127.0.0.1.
class OnboardingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    ProtecaoSegredos::setPassphrase("frase-de-teste-desta-instalacao");
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    DatabaseMigrations::ensureColumnsExist(*db_, true);
    servidor_.start();
    cnpj_.start();
    ReceitaWsService::instance().setOpcoes(
        {cnpj_.baseUrl(Servico::primario), cnpj_.baseUrl(Servico::fallback), {}, 2000, 2000});
    CompanyRegistrationService::instance().setOpcoes({servidor_.baseUrl(), {}, 3000});
  }
  void TearDown() override {
    ReceitaWsService::instance().setOpcoes({});
    CompanyRegistrationService::instance().setOpcoes({});
    cnpj_.stop();
    servidor_.stop();
    DatabaseHelper::instance().close();
  }

  // Every table's rows, hashed: equal before and after means nothing was written.
  QByteArray impressao() {
    // Table names, column names and values go into one running digest, so a row added, removed or
    // changed in a listed table gives another result. Rows are read in rowid order because SQL
    // promises no order without it, and two reads of the same data must hash alike.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // the program's own tables: a full-text index's internal tables have no rowid to order by
    for (const DbRow& t : db_->rawQuery(DatabaseDialect::forType(DatabaseType::sqlite).getListTablesQuery())) {
      const QString nome = t.value("name").toString();
      h.addData(nome.toUtf8());
      for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(nome))) {
        for (auto it = r.begin(); it != r.end(); ++it) h.addData((it.key() + "=" + it.value().toString()).toUtf8());
      }
    }
    return h.result();
  }
  // Reads through the repository, so a value kept protected comes back in clear. A test that wants
  // the stored form has to query the table itself.
  QString config(const QString& chave) { return ConfiguracaoRepository(db_).get(chave); }
  // Gives -1 when the query yields no value, so a missing row is not mistaken for a count of 0. It
  // also serves to read a single integer column, not just COUNT(*).
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  static CadastroEmpresa::Formulario formulario() {
    CadastroEmpresa::Formulario f;
    f.cnpj = "11.222.333/0001-81";
    f.razaoSocial = "Mercadinho Bom Preço Ltda";
    f.segmento = "Supermercado / Mercadinho";
    f.cnaeCodigo = "4712-1/00";
    f.adminNome = "Joana Souza";
    f.adminEmail = " Joana@Loja.COM ";
    f.login = "  Joana ";
    f.senha = "abc123x";
    f.confirmacao = "abc123x";
    // The exemption flag is set together with a registration number, so the tests can show which
    // one wins: the request and the settings must both say ISENTO, not 123.
    f.ieIsento = true;
    f.inscricaoEstadual = "123";
    f.telefone = "(91) 98888-1111";
    f.uf = "PA";
    return f;
  }

  // Declared first and therefore destroyed last: C++ destroys members in reverse order, so the
  // database handle is let go before the directory is deleted.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  CentralServerLoginRoutes servidor_;
  CnpjPublicServices cnpj_;
};

// What the sign-up needs of the synchronisation engine, recorded.
class SyncGravado : public SincronizacaoIndisponivel {
 public:
  // Builds the tenant from its argument, so a recorded terminal that carries TENANT-11222333000181
  // proves that the sign-up set the company context first, and with the bare digits.
  void definirContextoEmpresa(const QString& d) override { tenant = "TENANT-" + d; }
  QString deviceId() const override { return "dev-1"; }
  QString storeId() const override { return "loja-1"; }
  QString tenantId() const override { return tenant; }
  // Keeps the arguments in call order for the test to compare as one list. An empty list proves
  // that the sign-up did not reach this step.
  bool registrarTerminal(const QString& dev, const QString& nome, const QString& store, const QString& t,
                         const QString& fantasia) override {
    registros << QStringList{dev, nome, store, t, fantasia};
    return false;  // the engine's least form; ignored by the sign-up
  }
  QString tenant;
  QList<QStringList> registros;
};

// A primary record with awkward values: padding around the name, a blank trade name, a postal code
// with a stray dot, a street number sent as a JSON number and a state in lower case. Of the three
// secondary activities, one is a bare string and one has no text, so only Padaria can come out.
const QByteArray kPrimario = R"({"status":"OK","cnpj":"11.222.333/0001-81","nome":"  MERCADINHO BOM PRECO LTDA ",
  "fantasia":" ","email":"contato@bompreco.com","telefone":"(91) 3222-1111","cep":"66.010000",
  "logradouro":"Rua A","numero":12,"municipio":"Belém","uf":"pa ","situacao":"ATIVA","abertura":"01/02/2010",
  "natureza_juridica":"206-2 - Sociedade Empresária Limitada",
  "atividade_principal":[{"code":"47.12-1-00","text":"Comércio varejista - minimercados e mercearias"}],
  "atividades_secundarias":["solta",{"code":"1"},{"text":" Padaria "}]})";
// The fallback uses other field names and omits the CNPJ, so that must come from the number asked
// for. The activity code is a JSON number without a description, and the postal code is too short
// to format.
const QByteArray kFallback = R"({"razao_social":"FALLBACK LTDA","nome_fantasia":"","cep":"6601","uf":"sp",
  "cnae_fiscal":4712100,"ddd_telefone_1":"9132221111","descricao_situacao_cadastral":"ATIVA",
  "cnaes_secundarios":[{"descricao":"Outra"},{"codigo":2}]})";

}  // namespace

// Follows the lookup through its three outcomes: the primary answers, the primary fails and the
// fallback answers, and both fail. The replies are scripted again between phases, as each new
// script for the same number replaces the former one.
TEST_F(OnboardingTest, CnpjLookupUsesPrimaryThenFallbackAndFormats) {
  const QString d = "11222333000181";
  cnpj_.responder(Servico::primario, d, {200, kPrimario});
  auto r = ReceitaWsService::instance().consultarCnpj(" 11.222.333/0001-81 ");
  EXPECT_EQ(r.cnpj, "11.222.333/0001-81");
  EXPECT_EQ(r.razaoSocial, "MERCADINHO BOM PRECO LTDA");
  EXPECT_EQ(r.nomeFantasia, r.razaoSocial);  // blank trade name
  EXPECT_EQ(r.cep, "66010-000");
  EXPECT_EQ(r.numero, "12");
  EXPECT_EQ(r.uf, "PA");
  // Code and description are joined with a dash, and the code keeps the punctuation the service
  // sent. The fallback record further down has no description, and there the result is the code
  // alone.
  EXPECT_EQ(r.cnae, "47.12-1-00 - Comércio varejista - minimercados e mercearias");
  EXPECT_EQ(r.atividadesSecundarias, QStringList{"Padaria"});
  EXPECT_EQ(r.identificarSegmento(), "Mercado / Supermercado");  // mercearia before padaria
  EXPECT_TRUE(r.complemento.isNull());
  // One request in total: when the primary gives a usable record, the fallback is not asked.
  ASSERT_EQ(cnpj_.pedidos().size(), 1);
  EXPECT_EQ(cnpj_.pedidos().first().path, "/v1/cnpj/" + d);
  EXPECT_EQ(cnpj_.pedidos().first().userAgent, ("Balcora/" + AppVersion::version()).toUtf8());
  EXPECT_EQ(cnpj_.pedidos().first().accept, "application/json");

  // every kind of primary failure goes to the fallback, whose record is used
  cnpj_.responder(Servico::fallback, d, {200, kFallback});
  // The failures are of different kinds: two HTTP error statuses, a 200 whose body reports an
  // error, a 200 that is not JSON, and a 200 whose JSON is an array instead of an object. A status
  // check alone would let the last three through.
  const CnpjPublicServices::Resposta falhas[] = {{429, R"({"status":"ERROR"})"},
                                                 {500, "erro"},
                                                 {200, R"({"status":"ERROR","message":"limite"})"},
                                                 {200, "<html>nao json</html>", "text/html"},
                                                 {200, "[1,2]"}};
  for (const auto& f : falhas) {
    cnpj_.responder(Servico::primario, d, f);
    r = ReceitaWsService::instance().consultarCnpj(d);
    EXPECT_EQ(r.razaoSocial, "FALLBACK LTDA") << f.body.toStdString();
    // The fallback body has no CNPJ, so this value is the requested number, formatted.
    EXPECT_EQ(r.cnpj, "11.222.333/0001-81");
    EXPECT_EQ(r.cep, "6601");  // not 8 digits: unchanged
    EXPECT_EQ(r.cnaeCodigo, "4712100");
    EXPECT_EQ(r.cnae, "4712100");
    EXPECT_EQ(r.atividadesSecundarias, QStringList{"Outra"});
  }

  // both fail: the fallback's message
  cnpj_.responder(Servico::primario, d, {429, "{}"});
  // The two services fail with different statuses, so the message shows which one is reported: the
  // 404 of the fallback becomes "not found", and the 429 of the primary is dropped.
  cnpj_.responder(Servico::fallback, d, {404, "{}"});
  try {
    ReceitaWsService::instance().consultarCnpj(d);
    FAIL();
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), "CNPJ não localizado na base pública de dados.");
  }
}

// A CNPJ may contain letters, so cleaning the input must strip punctuation without dropping them.
// The lower-case input is raised to capitals, and 12.abc.345/01de-35 is requested as
// 12ABC34501DE35. A filter that kept digits only would leave 123450135, which is too short.
TEST_F(OnboardingTest, CnpjWithLettersIsLookedUpWithItsLetters) {
  cnpj_.responder(Servico::primario, "12ABC34501DE35", {500, "erro"});
  cnpj_.responder(Servico::fallback, "12ABC34501DE35", {200, kFallback});
  const auto r = ReceitaWsService::instance().consultarCnpj("12.abc.345/01de-35");
  EXPECT_EQ(r.razaoSocial, "FALLBACK LTDA");
  EXPECT_EQ(r.cnpj, "12.ABC.345/01DE-35");
  // Two requests, as the primary answers 500 and the fallback is then asked. The path checked next
  // is that of the first.
  ASSERT_EQ(cnpj_.pedidos().size(), 2);
  EXPECT_EQ(cnpj_.pedidos().first().path, "/v1/cnpj/12ABC34501DE35");
}

TEST_F(OnboardingTest, CnpjOfWrongLengthFailsBeforeAnyRequest) {
  // The inputs have 13 digits, 15 digits, nothing, and 13 digits with punctuation. The last has
  // the full 14 characters but ends in 36 where the valid number ends in 35, so the check digits
  // are verified as well as the length. The message is the same for each.
  for (const char* t : {"1122233300018", "112223330001811", "", "11.222.333/0001-8", "12.ABC.345/01DE-36"}) {
    try {
      ReceitaWsService::instance().consultarCnpj(t);
      FAIL() << t;
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), "CNPJ inválido. Informe os 14 dígitos numéricos.");
    }
  }
  // The refusal is made locally: neither public service is contacted for a number that cannot
  // exist.
  EXPECT_TRUE(cnpj_.pedidos().isEmpty());
}

TEST_F(OnboardingTest, CnpjFormattingAndSegments) {
  EXPECT_EQ(ReceitaWsService::formatarCep("66010000"), "66010-000");
  EXPECT_EQ(ReceitaWsService::formatarCep("6601"), "6601");
  // A null input stays null instead of becoming an empty string, so an absent postal code can
  // still be told from a blank one.
  EXPECT_TRUE(ReceitaWsService::formatarCep(QString()).isNull());
  EXPECT_EQ(ReceitaWsService::formatarCnpj("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(ReceitaWsService::formatarCnpj("123"), "123");
  struct Caso {
    const char* descricao;
    const char* segmento;
  } casos[] = {{"Barbearia", "Restaurante / Alimentação"},
               {"Comércio de FARMÁCIA", "Farmácia / Drogaria"},
               {"Padaria e confeitaria", "Padaria / Confeitaria"},
               {"", "Comércio Geral"}};
  // The descriptions mix capitals, accents and small letters, so the match must ignore case even
  // for Á. An empty description falls to the general trade segment.
  for (const Caso& c : casos) {
    ReceitaWsEmpresa e;
    e.cnaeDescricao = QString::fromUtf8(c.descricao);
    EXPECT_EQ(e.identificarSegmento(), QString::fromUtf8(c.segmento)) << c.descricao;
  }
}

TEST_F(OnboardingTest, RegistrationOutcomes) {
  CompanyRegistrationService::Pedido p;
  p.razaoSocial = " Loja X ";
  p.documento = "11.222.333/0001-81";
  p.login = " Ana ";
  // The leading space is deliberate: the login is trimmed and lower-cased before it is sent, but
  // the password must go out exactly as typed. Trimming it would register a different password
  // from the one the user knows.
  p.senha = " s3nha1";
  auto r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(p);
  EXPECT_TRUE(r.sucesso);
  EXPECT_EQ(r.mensagem, "Empresa cadastrada com sucesso!");
  ASSERT_TRUE(r.empresa);
  EXPECT_EQ(r.empresa->value("codigo").toString(), "COD-11222333000181");
  const QByteArray corpo = servidor_.pedidos("/api/company/register").last().body;
  // Compares raw bytes, which pins the order of the fields too. The responsible person's name and
  // the e-mail were not set and are sent as empty strings, not left out or sent as null.
  EXPECT_TRUE(corpo.startsWith(R"({"nome_responsavel":"","email":"","login":"ana","senha":" s3nha1",)"));
  EXPECT_TRUE(corpo.contains(R"("nome_fantasia":"Loja X")"));  // empty trade name: the legal one

  struct Caso {
    const char* nome;
    CentralServerLoginRoutes::Resposta resposta;
    bool sucesso;
    const char* mensagem;
  } casos[] = {{"201 vazio", {201, "{}"}, true, "Empresa cadastrada com sucesso!"},
               {"409", {409, R"({"message":"CNPJ já cadastrado"})"}, false, "CNPJ já cadastrado"},
               {"400 sem mensagem", {400, R"({"message":null})"}, false, "Falha ao cadastrar empresa no servidor."},
               {"mensagem numero", {422, R"({"message":42})"}, false, "42"},
               {"500 html",
                {500, "<html>erro</html>", "text/html"},
                false,
                "Não foi possível conectar ao servidor de cadastro. Verifique sua conexão: "},
               {"empresa texto",
                {200, R"({"empresa":"x"})"},
                false,
                "Não foi possível conectar ao servidor de cadastro. Verifique sua conexão: "},
               {"lento",
                {201, "{}", "application/json", 4000},
                false,
                "Não foi possível conectar ao servidor de cadastro. Verifique sua conexão: "}};
  // Each script replaces the reply for the same route while the request stays the same, so the
  // outcome depends on the reply alone. A missing or null message gives the default text, and the
  // number 42 is turned into the text 42.
  for (const Caso& c : casos) {
    servidor_.script("/api/company/register", c.resposta);
    r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(p);
    EXPECT_EQ(r.sucesso, c.sucesso) << c.nome;
    // Only the start is compared, because the connection message ends in a colon followed by the
    // detail of the error. The slow reply takes 4000 ms against the 3000 ms given in SetUp, so it
    // ends as a connection failure even though its status is 201.
    EXPECT_TRUE(r.mensagem.startsWith(QString::fromUtf8(c.mensagem))) << c.nome << ": " << r.mensagem.toStdString();
    // A failed result must carry no company, so a caller cannot go on to apply one that was
    // refused.
    if (!r.sucesso) {
      EXPECT_FALSE(r.empresa) << c.nome;
    }
  }
}

// Each case alters a valid form in one respect, so the title that comes back belongs to that rule
// alone. Password cases set the confirmation too, or the mismatch rule could answer in their
// place. The password " ab12 " has six characters but four once trimmed, so spaces do not count
// towards the minimum.
TEST_F(OnboardingTest, SignUpValidationRulesInOrder) {
  struct Caso {
    const char* nome;
    std::function<void(CadastroEmpresa::Formulario&)> mudar;
    const char* titulo;  // null: valid
  } casos[] = {{"valido", [](auto&) {}, nullptr},
               {"cpf", [](auto& f) { f.cnpj = "123.456.789-09"; }, nullptr},
               {"sem cnpj", [](auto& f) { f.cnpj = " "; }, "CNPJ Obrigatório"},
               {"cnpj 13", [](auto& f) { f.cnpj = "1122233300018"; }, "CNPJ Inválido"},
               {"cnpj 15", [](auto& f) { f.cnpj = "112223330001811"; }, "CNPJ Inválido"},
               {"cnpj digito errado", [](auto& f) { f.cnpj = "11.222.333/0001-82"; }, "CNPJ Inválido"},
               {"cnpj com letras", [](auto& f) { f.cnpj = "12.abc.345/01de-35"; }, nullptr},
               {"cnpj com letras errado", [](auto& f) { f.cnpj = "12.ABC.345/01DE-36"; }, "CNPJ Inválido"},
               {"razao", [](auto& f) { f.razaoSocial = "  "; }, "Razão Social Obrigatória"},
               {"responsavel", [](auto& f) { f.adminNome = ""; }, "Nome do Responsável"},
               {"email", [](auto& f) { f.adminEmail = "joana@loja"; }, "E-mail Obrigatório"},
               {"login curto", [](auto& f) { f.login = " ab "; }, "Nome de Login Inválido"},
               {"login espaco", [](auto& f) { f.login = "jo ana"; }, "Nome de Login Inválido"},
               {"so letras", [](auto& f) { f.senha = f.confirmacao = "abcdef"; }, "Requisitos da Senha"},
               {"so digitos", [](auto& f) { f.senha = f.confirmacao = "123456"; }, "Requisitos da Senha"},
               {"curta com espacos", [](auto& f) { f.senha = f.confirmacao = " ab12 "; }, "Requisitos da Senha"},
               {"confirmacao", [](auto& f) { f.confirmacao = "abc123y"; }, "Senhas Diferentes"},
               {"sem UF", [](auto& f) { f.uf = " "; }, "Estado (UF) Obrigatório"},
               {"UF inexistente", [](auto& f) { f.uf = "XX"; }, "Estado (UF) Obrigatório"},
               {"UF minúscula", [](auto& f) { f.uf = "sp"; }, nullptr}};
  for (const Caso& c : casos) {
    auto f = formulario();
    c.mudar(f);
    const auto falha = CadastroEmpresa::validar(f);
    // A null title marks a form that must pass, among them a CPF instead of a CNPJ, a CNPJ with
    // letters and a state in lower case.
    if (!c.titulo) {
      EXPECT_FALSE(falha) << c.nome;
      continue;
    }
    // Stops the test here if there is no failure, because the next line dereferences the optional.
    ASSERT_TRUE(falha) << c.nome;
    EXPECT_EQ(falha->titulo, QString::fromUtf8(c.titulo)) << c.nome;
  }
  auto f = formulario();
  f.senha = f.confirmacao = "abcdef";
  EXPECT_EQ(CadastroEmpresa::validar(f)->texto, "A senha deve conter no mínimo 6 caracteres, com letras e números.");
  // long enough, with letters and digits, as the form's checklist shows it: refused for its own reason
  f.senha = f.confirmacao = "Senha123";
  ASSERT_TRUE(CadastroEmpresa::validar(f));
  EXPECT_EQ(CadastroEmpresa::validar(f)->texto, "Esta senha é comum demais. Escolha outra senha.");
}

// The company is already known to the server, which therefore refuses it. The hash is taken before
// the request, so it also shows that asking the server writes nothing locally.
TEST_F(OnboardingTest, RefusedRegistrationLeavesTheDatabaseUnchanged) {
  servidor_.addEmpresa({"11222333000181", "emp-1", "Já Existe", "", "ATIVA", "tok"});
  const QByteArray antes = impressao();
  const auto f = formulario();
  const auto r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(CadastroEmpresa::pedido(f));
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.mensagem, "Já existe uma empresa cadastrada com este documento.");
  EXPECT_EQ(impressao(), antes);
}

// Walks the whole successful path: the server registers the company, the reply is applied locally,
// and the new administrator logs in with the password typed in the form. The last step would fail
// if the server and the local record disagreed on login, password or tenant.
TEST_F(OnboardingTest, AcceptedSignUpPreparesTheInstallationAndTheAdministratorLogsIn) {
  const auto f = formulario();
  const auto r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(CadastroEmpresa::pedido(f));
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  EXPECT_TRUE(servidor_.pedidos("/api/company/register").last().body.contains(R"("inscricao_estadual":"ISENTO")"));
  SyncGravado sync;
  // The false says that no consent to discard unsent changes was given. None is needed here, as
  // the new database holds no real company's changes.
  const auto res = CadastroEmpresa::aplicarCadastroLocal(f, r, false, sync);

  EXPECT_EQ(config("razao_social"), "Mercadinho Bom Preço Ltda");
  EXPECT_EQ(config("nome_fantasia"), "Mercadinho Bom Preço Ltda");
  EXPECT_EQ(config("inscricao_estadual"), "ISENTO");
  EXPECT_EQ(config("email"), "joana@loja.com");
  // The tenant setting is the code the server issued, while the terminal further down is
  // registered under the tenant reported by the synchronisation object. The two differ on purpose
  // here, so that one cannot pass for the other.
  EXPECT_EQ(config("saas_tenant_id"), "COD-11222333000181");
  // the token is stored protected, read back in clear
  EXPECT_EQ(config("saas_api_token"), "tok-11222333000181-1");
  // Reads the column directly, past the repository that would decode it. If the token were written
  // unprotected, both reads would be equal.
  const QString bruto =
      db_->rawQuery("SELECT valor FROM configuracoes WHERE chave = 'saas_api_token'").first().value("valor").toString();
  EXPECT_NE(bruto, "tok-11222333000181-1");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM empresa WHERE cnpj = '11222333000181'"), 1);

  // the server's user id, an Argon2id hash and the administrator role
  EXPECT_EQ(res.usuarioId, "USR-1");
  const DbRow u = db_->rawQuery("SELECT * FROM usuarios WHERE id = 'USR-1'").first();
  EXPECT_EQ(u.value("login").toString(), "joana");
  EXPECT_EQ(u.value("is_admin").toInt(), 1);
  EXPECT_EQ(u.value("empresa_id").toString(), "COD-11222333000181");
  EXPECT_TRUE(u.value("password_hash").toString().startsWith(PasswordSecurityService::prefixo()));
  // Compares in lower case, so a second account that differs only in capitals would be counted as
  // well.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM usuarios WHERE LOWER(login) = 'joana'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM user_roles WHERE user_id = 'USR-1' AND role_id = 'role-admin'"), 1);

  // One terminal is registered, after the context was set. The recorder returned false for it, and
  // the sign-up still completed.
  ASSERT_EQ(sync.registros.size(), 1);
  EXPECT_EQ(sync.registros.first(), (QStringList{"dev-1", "Terminal Principal", "loja-1", "TENANT-11222333000181",
                                                 "Mercadinho Bom Preço Ltda"}));

  LoginFlowService login;
  login.setTimeoutMs(1500);
  LoginFlowService::Contexto ctx;
  ctx.temEmpresa = true;
  ctx.cnpjDigitos = "11222333000181";
  ctx.tenantId = config("saas_tenant_id");
  ctx.baseUrl = servidor_.baseUrl();
  // The login is typed with spaces and a capital, as a user might, and must still find the account
  // stored as joana.
  const auto l = login.executar(" Joana ", "abc123x", ctx);
  EXPECT_EQ(l.tipo, LoginFlowService::Tipo::sucesso) << l.mensagem.toStdString();
}

// The registry's street address reaches the company as street, number and district: a fiscal
// document takes them apart, and the one-line address (68 characters here) is no street.
TEST_F(OnboardingTest, TheLookedUpAddressIsStoredFieldByField) {
  auto f = formulario();
  f.endereco = "Avenida Paulista, nº 1000, Bela Vista, São Paulo - SP, CEP 01310-100";
  f.logradouro = "Avenida Paulista";
  f.numero = "1000";
  f.bairro = " Bela Vista ";
  f.cep = "01310-100";
  f.cidade = "São Paulo";
  f.uf = "SP";
  const auto r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(CadastroEmpresa::pedido(f));
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  SyncGravado sync;
  CadastroEmpresa::aplicarCadastroLocal(f, r, false, sync);
  const DbRow e = db_->rawQuery("SELECT * FROM empresa WHERE cnpj = '11222333000181'").value(0);
  EXPECT_EQ(e.value("logradouro").toString(), "Avenida Paulista");
  EXPECT_EQ(e.value("numero").toString(), "1000");
  EXPECT_EQ(e.value("bairro").toString(), "Bela Vista");
  // A complement that was not given is stored as NULL, not as empty text.
  EXPECT_TRUE(e.value("complemento").isNull());
  EXPECT_EQ(e.value("uf").toString(), "SP");
  // The one-line address is still kept in the settings as it was written. The split fields go to
  // the company row.
  EXPECT_EQ(config("endereco"), f.endereco);
}

// The local steps must work as one unit. The server has already accepted the company, so a
// half-applied sign-up would leave an installation that is neither the old one nor the new one.
TEST_F(OnboardingTest, FailureInTheLocalStepsLeavesTheInstallationAsItWas) {
  const auto f = formulario();
  const auto r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(CadastroEmpresa::pedido(f));
  ASSERT_TRUE(r.sucesso);
  // the administrator's write fails after the wipe, the settings and the company row
  {
    const auto preparo = preparoDoTeste();
    // The trigger aborts just the insert of the new administrator, so the earlier writes go
    // through first and there is something to roll back. It matches the normalised login joana,
    // not the untidy text of the form.
    db_->execute(
        "CREATE TRIGGER falha_admin BEFORE INSERT ON usuarios WHEN NEW.login = 'joana' "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  }
  const QByteArray antes = impressao();
  SyncGravado sync;
  EXPECT_THROW(CadastroEmpresa::aplicarCadastroLocal(f, r, false, sync), std::exception);
  EXPECT_EQ(impressao(), antes);
  // No terminal is registered for a sign-up that was rolled back. A rollback of the database could
  // not take back a call to the synchronisation engine.
  EXPECT_TRUE(sync.registros.isEmpty());
}

// Covers three situations in turn on one database: a real company without consent is refused, the
// same company with consent and its administrator's credentials is replaced, and a demonstration
// company needs neither. The same server reply is applied in each.
TEST_F(OnboardingTest, UnsentChangesOfARealCompanyNeedConsent) {
  {
    const auto preparo = preparoDoTeste();
    db_->insert("configuracoes", {{"chave", "cnpj_cpf"}, {"valor", "99.888.777/0001-66"}}, ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("configuracoes", {{"chave", "saas_tenant_id"}, {"valor", "TENANT-99888777000166"}},
                ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->rawInsert(
        "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) "
        "VALUES ('o1', 'produtos', 'p1', 'UPSERT', '{}', 'PENDING', '2026-01-01')");
  }
  // One pending row counts because both the document and the tenant in the settings belong to a
  // real company.
  EXPECT_EQ(CadastroEmpresa::alteracoesNaoEnviadasDeEmpresaReal(), 1);
  const auto f = formulario();
  const auto r = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(CadastroEmpresa::pedido(f));
  SyncGravado sync;
  const QByteArray antes = impressao();
  // Refused with the application's own exception, and the hash shows that the refusal comes
  // without any lasting write.
  EXPECT_THROW(CadastroEmpresa::aplicarCadastroLocal(f, r, false, sync), AppException);
  EXPECT_EQ(impressao(), antes);
  // a registered company: its administrator releases the wipe, and the unsent changes with it
  {
    UsuarioModel dono({}, "Dono", "dono", "", "Administrador", true);
    // The password is stored as a hash, and the clear text is given again in the credentials
    // below, where it has to match.
    dono.passwordHash = PasswordSecurityService::instance().hashPassword("dono-senha1");
    const auto preparo = preparoDoTeste();
    UsuarioRepository(db_).insert(dono);
  }
  CadastroEmpresa::aplicarCadastroLocal(f, r, true, sync, LiberacaoDoAdministrador::Credenciais{"dono", "dono-senha1"});
  // The table is empty, so the wipe took the old company's change and the sign-up queued none of
  // its own.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), 0);

  // the demonstration company's changes are nobody's
  {
    const auto preparo = preparoDoTeste();
    db_->insert("configuracoes", {{"chave", "cnpj_cpf"}, {"valor", "00.000.000/0000-00"}}, ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("configuracoes", {{"chave", "saas_tenant_id"}, {"valor", "empresa-principal"}},
                ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->rawInsert(
        "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) "
        "VALUES ('o2', 'produtos', 'p1', 'UPSERT', '{}', 'PENDING', '2026-01-01')");
  }
  // The pending row is still there, but the zeroed document and the tenant empresa-principal mark
  // the company as the demonstration one, so the count is 0.
  EXPECT_EQ(CadastroEmpresa::alteracoesNaoEnviadasDeEmpresaReal(), 0);
  // so the sign-up over it asks nothing and is not refused by them
  const auto res = CadastroEmpresa::aplicarCadastroLocal(f, r, false, sync);
  EXPECT_FALSE(res.usuarioId.isEmpty());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE id = 'o2'"), 0);
}

// Prepares a database with two users whose login is admin once trimmed and lower-cased, one other
// user, and no categories or products. The set-up must sort out the accounts, and the counts that
// follow can only come from its own catalogue.
TEST_F(OnboardingTest, DemonstrationCompanyOnAnEmptyDatabase) {
  {
    const auto preparo = preparoDoTeste();
    db_->execute("PRAGMA foreign_keys = OFF");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM user_roles");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM usuarios");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("PRAGMA foreign_keys = ON");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("usuarios",
                {{"id", "a1"},
                 {"nome", "X"},
                 {"login", " Admin"},
                 {"senha", ""},
                 {"cargo", "C"},
                 {"permissoes_json", "{}"},
                 {"criado_em", "2026-01-02"}},
                ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    // The later of the two admin accounts. Its id has eleven characters so that the cut to eight
    // shows in the new login, admin_legado_01234567.
    db_->insert("usuarios",
                {{"id", "01234567890"},
                 {"nome", "Y"},
                 {"login", "ADMIN "},
                 {"senha", ""},
                 {"cargo", "C"},
                 {"permissoes_json", "{}"},
                 {"criado_em", "2026-01-03"}},
                ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->insert("usuarios",
                {{"id", "caixa1"},
                 {"nome", "Z"},
                 {"login", "caixa"},
                 {"senha", ""},
                 {"cargo", "C"},
                 {"permissoes_json", "{}"},
                 {"criado_em", "2026-01-04"}},
                ConflictAlgorithm::Replace);
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM categorias");
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute("DELETE FROM produtos");
  }
  const auto r = EmpresaTesteService::prepararAmbiente(db_);

  EXPECT_EQ(config("cnpj_cpf"), "00.000.000/0000-00");
  EXPECT_EQ(config("razao_social"), "Empresa Demonstração");
  // The company row keeps the document as 14 bare digits, whereas the settings keep it with
  // punctuation. The id returned to the caller must be that of this row.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM empresa WHERE cnpj = '00000000000000' AND id = ?", {r.empresaId}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM categorias WHERE deletado_em IS NULL"), 4);
  // Each product needs a category, and a sync_id equal to its own id.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos WHERE categoria_id IS NOT NULL AND sync_id = id"), 7);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos p JOIN categorias c ON c.id = p.categoria_id "
                   "WHERE c.nome = 'Bebidas'"),
            2);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM formas_pagamento WHERE deletado_em IS NULL"), 7);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1"), 1);
  // every barcode of the catalogue is a valid EAN-13: its labels print it as one
  const DbRows eans = db_->rawQuery("SELECT codigo_interno, codigo_barras FROM produtos");
  ASSERT_EQ(eans.size(), 7);
  for (const DbRow& p : eans) {
    const QString ean = p.value("codigo_barras").toString();
    EXPECT_EQ(ean.size(), 13) << p.value("codigo_interno").toString().toStdString();
    // Both calls are needed: the code must be accepted, and there must be no warning about its
    // check digit.
    EXPECT_TRUE(ProdutoFormulario::validarGtin(ean) && ProdutoFormulario::avisoDigitoGtin(ean).isEmpty())
        << ean.toStdString() << ": " << ProdutoFormulario::avisoDigitoGtin(ean).toStdString();
  }

  // the first "admin" stays the administrator; the other is renamed and retired; the rest inactive
  EXPECT_EQ(r.adminId, "a1");
  const DbRow a = db_->rawQuery("SELECT * FROM usuarios WHERE id = 'a1'").first();
  EXPECT_EQ(a.value("login").toString(), "admin");
  EXPECT_EQ(a.value("ativo").toInt(), 1);
  EXPECT_TRUE(PasswordSecurityService::instance().verifyPassword("618", a.value("password_hash").toString()));
  EXPECT_TRUE(a.value("password_hash").toString().startsWith(PasswordSecurityService::prefixo()));
  const DbRow legado = db_->rawQuery("SELECT * FROM usuarios WHERE id = '01234567890'").first();
  EXPECT_EQ(legado.value("login").toString(), "admin_legado_01234567");
  EXPECT_EQ(legado.value("ativo").toInt(), 0);
  // The retired account stays as a row with a deletion time and a new login. Renaming it leaves
  // the name admin to one account.
  EXPECT_FALSE(legado.value("deletado_em").isNull());
  EXPECT_EQ(contar("SELECT ativo FROM usuarios WHERE id = 'caixa1'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM user_roles WHERE user_id = 'a1' AND role_id = 'role-admin'"), 1);

  QFile log(EmpresaTesteService::caminhoLog());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray texto = log.readAll();
  EXPECT_TRUE(texto.contains("[EmpresaTesteService] [5/9]"));
  // the password must not be logged; timestamps ("...:26.618") and identifiers ("01a2...618f-...") are not it
  QByteArray mensagens;
  // Cuts the timestamp off each line by keeping what starts at the second bracket: "[time]
  // [Service] text" becomes " [Service] text". A line without "] [" gives index -1, so the cut
  // starts at 0 and the whole line is kept and searched.
  for (const QByteArray& linha : texto.split('\n')) mensagens += linha.mid(linha.indexOf("] [") + 1) + '\n';
  // Matches the password only where it stands alone. A letter, digit, dot or hyphen before it, or
  // a letter, digit or hyphen after it, rules the match out. A dot after it does not, so a
  // password that ends a sentence in the log is still found.
  static const QRegularExpression senhaSolta(QStringLiteral("(?<![0-9A-Za-z.-])618(?![0-9A-Za-z-])"));
  EXPECT_FALSE(senhaSolta.match(QString::fromUtf8(mensagens)).hasMatch()) << mensagens.toStdString();

  // a second run keeps the company and adds no second catalogue
  EmpresaTesteService::prepararAmbiente(db_);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos"), 7);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM empresa"), 1);
}

// The demonstration password is read the way the settings keep it: in the clear, or protected
// when it was saved through the settings.
TEST_F(OnboardingTest, TheDemonstrationPasswordIsReadAsTheSettingsKeepIt) {
  const QString chave = EmpresaTesteService::kChaveSenha;
  // The second value comes from toStored(), which gives the form the settings would write for this
  // key. Both are inserted by plain SQL, so no other conversion takes place on the way in.
  for (const QString& guardado : {QStringLiteral("4321"), ConfiguracaoRepository::toStored(chave, "4321")}) {
    SCOPED_TRACE(guardado.toStdString());
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("DELETE FROM configuracoes WHERE chave = ?"), {chave});
    }
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("INSERT INTO configuracoes (chave, valor) VALUES (?, ?)"), {chave, guardado});
    }
    EXPECT_EQ(EmpresaTesteService::senhaDemonstracao(*db_), QStringLiteral("4321"));
  }
  {
    const auto preparo = preparoDoTeste();
    db_->execute(QStringLiteral("DELETE FROM configuracoes WHERE chave = ?"), {chave});
  }
  // With no row for the key, the built-in default password applies.
  EXPECT_EQ(EmpresaTesteService::senhaDemonstracao(*db_), EmpresaTesteService::kSenhaPadrao);
}

// Stock is held in two places, the product row and the warehouse balances. The test checks that
// the set-up fills both alike and that a sale lowers both by the same amount.
TEST_F(OnboardingTest, DemonstrationStockIsTheWarehouseBalanceAndASaleLowersBoth) {
  {
    const auto preparo = preparoDoTeste();
    // Removes any products of the copied database, so the seven counted below are the
    // demonstration ones.
    db_->execute("DELETE FROM produtos");
  }
  EmpresaTesteService::prepararAmbiente(db_);
  ASSERT_EQ(contar("SELECT COUNT(*) FROM produtos"), 7);
  // every product's stock is its balance in the head office's default warehouse, with its ledger row
  EXPECT_EQ(contar("SELECT COUNT(*) FROM produtos p JOIN armazem_estoque_saldos s ON s.produto_id = p.id "
                   "JOIN armazens a ON a.id = s.armazem_id AND a.is_padrao = 1 AND a.filial_id = 'filial-matriz' "
                   "WHERE s.quantidade = p.estoque AND p.estoque > 0"),
            7);
  // The opening stock is also recorded as an incoming movement, one for each product, so the
  // balance can be explained from the ledger.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE tipo = 'ENTRADA' AND quantidade > 0"), 7);

  const DbRow refri = db_->rawQuery("SELECT id, estoque FROM produtos WHERE codigo_interno = '1001'").value(0);
  ASSERT_DOUBLE_EQ(refri.value("estoque").toDouble(), 50);
  OutboxNulo outbox;
  VendaRepository::Dependencias dep;
  dep.database = db_;
  // The repository receives only a pointer, so the outbox has to outlive the sale below.
  dep.outbox = &outbox;
  VendaItemModel item;
  item.produtoId = refri.value("id").toString();
  item.descricaoProduto = QStringLiteral("Refrigerante Cola 2L");
  item.quantidade = 3;
  item.precoUnitarioCentavos = 950;
  // Three units at 950 cents make 2850. The subtotal, the total and the amount received are set to
  // the same figure, so there is no discount and no change.
  item.totalCentavos = 2850;
  VendaModel venda;
  venda.itens = {item};
  venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 2850;
  venda.formaPagamento = QStringLiteral("Dinheiro");
  // with negative stock refused, the sale is checked against the warehouse balance
  {
    const auto preparo = preparoDoTeste();
    VendaRepository(dep).finalizarVenda(venda, false);
  }
  EXPECT_EQ(
      contar("SELECT COUNT(*) FROM armazem_estoque_saldos WHERE produto_id = ? AND quantidade = 47", {item.produtoId}),
      1);
  // 50 less 3 is 47. The query above finds one balance row with that quantity, and this sum over
  // the warehouses shows that no other one holds a remainder of the product.
  EXPECT_EQ(contar("SELECT SUM(quantidade) FROM armazem_estoque_saldos WHERE produto_id = ?", {item.produtoId}), 47);
  EXPECT_EQ(contar("SELECT estoque FROM produtos WHERE id = ?", {item.produtoId}), 47);
}

// A step of the set-up that fails fails the set-up: nothing of it is kept, and what the caller is
// told names the step; no success line is logged.
TEST_F(OnboardingTest, AFailedStepOfTheDemonstrationFailsItAndKeepsNothing) {
  struct Caso {
    const char* tabela;
    const char* passo;
  } casos[] = {{"sync_state", "4.2/9"}, {"user_roles", "5/9"}, {"produtos", "7/9"}};
  // A trigger makes the first insert into one table fail, which stops the set-up at an early, a
  // middle or a late step. The later the step, the more writes there are to undo.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QString gatilho = QStringLiteral("recusa_%1").arg(QString::fromLatin1(c.tabela));
    {
      const auto preparo = preparoDoTeste();
      db_->execute(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                       .arg(gatilho, QString::fromLatin1(c.tabela)));
    }
    const QByteArray antes = impressao();
    try {
      EmpresaTesteService::prepararAmbiente(db_);
      // Records the failure without leaving the function, unlike FAIL(), so the trigger is still
      // dropped and the remaining cases run.
      ADD_FAILURE() << "a preparação terminou";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("passo %1").arg(QString::fromLatin1(c.passo))))
          << e.mensagem().toStdString();
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Nada foi gravado"))) << e.mensagem().toStdString();
    }
    EXPECT_EQ(impressao(), antes);
    // The database must not count as a demonstration company after a failed attempt, or a later
    // start could take the half-done set-up for a finished one.
    EXPECT_FALSE(EmpresaTesteService::isEmpresaDemonstracao(*db_));
    const auto preparo = preparoDoTeste();
    // The trigger must go before the next case. If the one on sync_state stayed, the following
    // cases would stop at step 4.2 instead of their own.
    db_->execute(QStringLiteral("DROP TRIGGER ") + gatilho);
  }
  // with every step whole, the set-up is done
  const auto r = EmpresaTesteService::prepararAmbiente(db_);
  EXPECT_TRUE(EmpresaTesteService::isEmpresaDemonstracao(*db_));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM user_roles WHERE user_id = ? AND role_id = 'role-admin'", {r.adminId}), 1);
}

// Each of three signs is enough by itself to refuse the set-up: a real document in the settings, a
// company row, or a finished sale with no company recorded. They are planted one at a time, so a
// check that looked at only one of them would fail.
TEST_F(OnboardingTest, DemonstrationRefusesADatabaseWithARealCompany) {
  struct Caso {
    const char* nome;
    const char* sql;
  } casos[] = {
      {"configuracao", "INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('cnpj_cpf', '123.456.789-09')"},
      {"empresa",
       "INSERT OR REPLACE INTO empresa (id, cnpj, razao_social, criado_em, atualizado_em) "
       "VALUES ('e1', '11222333000181', 'Real', 'x', 'x')"},
      {"venda",
       "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status) "
       "VALUES ('v1', '1', '2026-01-01', 100, 100, 'FINALIZADA')"},
  };
  for (const Caso& c : casos) {
    {
      const auto preparo = preparoDoTeste();
      db_->execute(c.sql);
    }
    const QByteArray antes = impressao();
    try {
      EmpresaTesteService::prepararAmbiente(db_);
      FAIL() << c.nome;
    } catch (const AppException& e) {
      // The refusal has to say that a real company was found, so another error during the set-up
      // cannot pass for it.
      EXPECT_TRUE(e.mensagem().contains("empresa real")) << e.mensagem().toStdString();
    }
    EXPECT_EQ(impressao(), antes) << c.nome;
    {
      const auto preparo = preparoDoTeste();
      // The three deletions run after each case, whichever sign it planted. Otherwise the sign of
      // one case would cause the refusal expected of the next.
      db_->execute("DELETE FROM configuracoes WHERE chave = 'cnpj_cpf'");
    }
    {
      const auto preparo = preparoDoTeste();
      db_->execute("DELETE FROM empresa");
    }
    {
      const auto preparo = preparoDoTeste();
      db_->execute("DELETE FROM vendas");
    }
  }
}
