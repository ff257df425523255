// The upload of the company record and its logo to the central server's stand-in (its own
// process on 127.0.0.1), directly and through the company screen's save.
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/empresa_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "services/empresa/empresa_dados_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

using UploadJson = nlohmann::ordered_json;

const char* const kFraseUpload = "frase-de-teste-do-envio-da-empresa";

// Random content makes an accidental match between two logos unlikely. The list holds n / 4 + 1
// words, so it has at least n bytes even when n is no multiple of four: 3000 needs 751 words,
// which is 3004 bytes, and the last 4 are dropped. The QByteArray copies the data, so it outlives
// palavras. With n = 0 the result is empty.
QByteArray bytesAleatorios(int n) {
  QList<quint32> palavras(n / 4 + 1);
  QRandomGenerator::global()->fillRange(palavras.data(), palavras.size());
  return QByteArray(reinterpret_cast<const char*>(palavras.constData()), n);
}

// Gives each test its own copy of the program's database, its own server process and a fresh
// SyncService. The terminal starts unpaired: a test calls registrar() before an upload can
// succeed. What the server received is read back with envios() and what the service did with
// linhasLog().
class SyncEmpresaUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    // Removed here and again in TearDown, so no test starts with the preference that another one
    // left behind.
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    ProtecaoSegredos::setPassphrase(kFraseUpload);
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    cfg_ = std::make_unique<ConfiguracaoRepository>(db_);
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    // The process must be running before its base URL is stored and before the service makes its
    // first request.
    servidor_->iniciar();
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("saas_api_url", servidor_->baseUrl());
    }
    sync_ = novoServico();
    // The images folder comes from AppStorageService, not from dir_, so the temporary folder does
    // not clean it up. This is why gravarLogo notes its files in criados_ and TearDown deletes
    // them.
    imagens_ = AppStorageService::instance().getBaseDirPath() + QStringLiteral("/images");
  }
  void TearDown() override {
    for (const QString& f : criados_) QFile::remove(f);
    // The service goes before the server it talks to, and this fixture's hold on the database is
    // dropped before DatabaseHelper closes it.
    sync_.reset();
    servidor_.reset();
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Builds a service as the terminal would have it after start: local context loaded, short time
  // limits and the fixture's circuit breaker. The breaker is passed as a pointer, so breaker_ must
  // outlive the service.
  std::unique_ptr<SyncService> novoServico() {
    auto s = std::make_unique<SyncService>(db_);
    s->carregarContextoLocal();
    SyncService::TemposLimite t;
    // Five seconds for registration and upload keep a hanging server from stalling the suite. The
    // remaining limits keep their defaults.
    t.registroMs = t.empresaMs = 5000;
    s->definirTemposLimite(t);
    s->usarCircuitBreaker(&breaker_);
    return s;
  }
  // Pairs the terminal, which gives it the token and tenant that the upload needs. A failed ASSERT
  // returns only from this helper and not from the calling test, so the service's log is printed
  // to explain the failures that follow.
  void registrar() {
    const QString tenant = SyncService::formatarTenantId(QStringLiteral("11.222.333/0001-81"));
    ASSERT_TRUE(sync_->registrarTerminal(sync_->deviceId(), "Caixa 1", "STORE-001", tenant, "Loja Teste"))
        << sync_->logs().join('\n').toStdString();
  }

  // A file under the data folder's images (`relativo` as the screens store it), or anywhere.
  QString gravarLogo(const QString& relativo, const QByteArray& bytes) {
    // An absolute path is used as it is, anything else is placed under imagens_. The return value
    // is the full path. Tests that store a relative logo path keep their own string for the
    // record.
    const QString caminho = QDir::isAbsolutePath(relativo) ? relativo : imagens_ + QLatin1Char('/') + relativo;
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the buffer, so the upload that follows reads the complete file.
    f.close();
    criados_ << caminho;
    return caminho;
  }

  // A company with most fields filled. inscricaoMunicipal, complemento and logoPath are not set
  // here, so a test can see how missing values travel or add its own logo.
  EmpresaModel empresa() {
    EmpresaModel e =
        EmpresaModel::criar(QStringLiteral("emp-1"), QStringLiteral("11222333000181"),
                            QStringLiteral("Mercado Boa Vista Ltda"), QStringLiteral("PA"), QStringLiteral("15"));
    e.nomeFantasia = QStringLiteral("Boa Vista");
    e.inscricaoEstadual = QStringLiteral("151234567");
    e.cep = QStringLiteral("66010000");
    e.logradouro = QStringLiteral("Av. Presidente Vargas");
    e.numero = QStringLiteral("100");
    e.bairro = QStringLiteral("Campina");
    e.cidade = QStringLiteral("Belém");
    e.codigoMunicipioIbge = QStringLiteral("1501402");
    e.telefone = QStringLiteral("9132224444");
    e.email = QStringLiteral("contato@boavista.test");
    return e;
  }

  // The bodies the stand-in received, oldest first (every tenant's when none is named).
  std::vector<UploadJson> envios(const QString& tenant = {}) {
    httplib::Client c("127.0.0.1", servidor_->porta());
    // The wait is generous because the answer repeats the stored bodies, and one of them may carry
    // a logo of several megabytes.
    c.set_read_timeout(20, 0);
    // The tenant is percent-encoded because it becomes part of the query. Without a tenant the
    // parameter is sent empty.
    const auto r = c.Get(("/__controle/empresa_recebida?tenant_id=" + QUrl::toPercentEncoding(tenant)).toStdString());
    // Throwing makes the test fail. An empty list would look like "nothing was sent", which is
    // exactly what some tests expect.
    if (!r || r->status != 200) throw std::runtime_error("rota de controle falhou");
    std::vector<UploadJson> out;
    const UploadJson resposta = UploadJson::parse(r->body);
    for (const UploadJson& e : resposta["envios"]) out.push_back(e["corpo"]);
    return out;
  }
  // Asks the server anew at each call, so it works only while the process runs. The result is a
  // copy and stays valid after later uploads.
  std::optional<UploadJson> ultimoEnvio() {
    const auto todos = envios();
    return todos.empty() ? std::nullopt : std::optional(todos.back());
  }
  QString linhasLog() const { return sync_->logs().join('\n'); }
  QString config(const QString& chave) { return cfg_->get(chave); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<ConfiguracaoRepository> cfg_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  // Declared before breaker_, whose initialiser refers to it. Members are built in this order and
  // destroyed in reverse, so the clock also outlives the breaker, and the breaker outlives sync_.
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  std::unique_ptr<SyncService> sync_;
  QString imagens_;
  QStringList criados_;
};

TEST_F(SyncEmpresaUploadTest, TheRecordAndItsLogoReachTheServerInTheWireFormat) {
  registrar();
  // The images folder may be shared with other tests, so the name carries a fresh identifier and
  // no other logo is overwritten.
  const QString logo = QStringLiteral("company/%1.png").arg(UuidUtil::v7());
  const QByteArray bytes = bytesAleatorios(3000);
  gravarLogo(logo, bytes);
  EmpresaModel e = empresa();
  e.nomeFantasia.reset();  // the legal name stands in
  e.cidade.reset();        // sent as stored: null
  e.logoPath = logo;

  // The second argument is empty, so the logo has to come from the record's own logoPath.
  const EnvioEmpresaResultado r = sync_->sincronizarEmpresaComServidor(e, {});
  ASSERT_TRUE(r.enviado) << r.mensagem.toStdString() << "\n" << linhasLog().toStdString();

  const auto recebidos = envios(sync_->tenantId());
  ASSERT_EQ(recebidos.size(), 1u);
  const UploadJson& c = recebidos.front();
  // UploadJson is the ordered variant of the library's type and keeps the keys as they arrived.
  // The comparison therefore fails on a missing key, an extra one or one that has moved.
  std::vector<std::string> chaves;
  for (const auto& [k, v] : c.items()) chaves.push_back(k);
  const std::vector<std::string> esperadas = {"razao_social",
                                              "nome_fantasia",
                                              "cnpj",
                                              "inscricao_estadual",
                                              "inscricao_municipal",
                                              "cnae",
                                              "regime_tributario",
                                              "crt",
                                              "cep",
                                              "logradouro",
                                              "numero",
                                              "complemento",
                                              "bairro",
                                              "cidade",
                                              "uf",
                                              "codigo_municipio_ibge",
                                              "codigo_uf_ibge",
                                              "telefone",
                                              "whatsapp",
                                              "email",
                                              "logo_path",
                                              "logo_base64"};
  EXPECT_EQ(chaves, esperadas);
  EXPECT_EQ(c["razao_social"], "Mercado Boa Vista Ltda");
  EXPECT_EQ(c["nome_fantasia"], "Mercado Boa Vista Ltda");
  EXPECT_EQ(c["cnpj"], "11222333000181");
  EXPECT_EQ(c["inscricao_municipal"], "");  // null goes as the empty text
  EXPECT_EQ(c["complemento"], "");
  EXPECT_TRUE(c["cidade"].is_null());
  EXPECT_EQ(c["crt"], "1");
  EXPECT_EQ(c["codigo_uf_ibge"], "15");
  EXPECT_EQ(c["codigo_municipio_ibge"], "1501402");
  EXPECT_EQ(c["logo_path"], logo.toStdString());
  EXPECT_EQ(c["logo_base64"], ("data:image/png;base64," + bytes.toBase64()).toStdString());

  // the stand-in kept the logo where it answered, which is where the terminal already has it
  const QVariantList midias = servidor_->midias().value("midias").toList();
  ASSERT_EQ(midias.size(), 1);
  EXPECT_EQ(midias.first().toMap().value("caminho").toString(), logo);
  // The size is that of the decoded image: 3000 bytes. The text in the body is longer, 4000 base64
  // characters plus the prefix, so this also shows that the server decoded it.
  EXPECT_EQ(midias.first().toMap().value("tamanho").toInt(), bytes.size());

  EXPECT_TRUE(linhasLog().contains("[SYNC_EMPRESA] Dados cadastrais e logotipo sincronizados com sucesso"));
  EXPECT_TRUE(linhasLog().contains("[SYNC_EMPRESA] Enviando dados cadastrais e logotipo da empresa para servidor"));
  // The log may tell what was sent, but neither the server's address nor the terminal's token.
  EXPECT_FALSE(linhasLog().contains(servidor_->baseUrl()));
  EXPECT_FALSE(linhasLog().contains(sync_->terminalToken()));
}

// The argument wins over the record, and only a blank argument falls back to it. A named file that
// does not exist is not replaced by the record's logo: the "nenhum" case sends none although
// "b.jpg" is there. Spaces around the path are trimmed, and ".JPEG" is recognised in capitals. The
// ".webp" file travels as image/png. Web addresses and data URIs are not local files, so no logo
// goes with them.
TEST_F(SyncEmpresaUploadTest, TheLogoGoesOnlyWhenALocalFileWithBytesIsFound) {
  registrar();
  const QString id = UuidUtil::v7();
  const QByteArray bytes = bytesAleatorios(64);
  // These files share the same bytes, so the expected URIs differ only in their media type. The
  // empty file further down covers a logo that exists but has nothing to send.
  gravarLogo(QStringLiteral("company/%1-a.JPEG").arg(id), bytes);
  gravarLogo(QStringLiteral("company/%1-b.jpg").arg(id), bytes);
  gravarLogo(QStringLiteral("company/%1-c.webp").arg(id), bytes);
  gravarLogo(QStringLiteral("company/%1-vazio.png").arg(id), {});
  const QString absoluto = gravarLogo(dir_.filePath("fora/logo.png"), bytes);
  struct Caso {
    QString argumento;                  // the logo path handed in
    std::optional<QString> doRegistro;  // the record's own
    const char* tipo;                   // media type of the data URI; null: no logo sent
  } casos[] = {
      {QStringLiteral("company/%1-a.JPEG").arg(id), std::nullopt, "image/jpeg"},
      {QStringLiteral("  company/%1-b.jpg ").arg(id), std::nullopt, "image/jpeg"},
      {QStringLiteral("company/%1-c.webp").arg(id), std::nullopt, "image/png"},
      {absoluto, std::nullopt, "image/png"},
      {QStringLiteral("   "), QStringLiteral("company/%1-b.jpg").arg(id), "image/jpeg"},  // blank: the record's
      {QStringLiteral("company/%1-nenhum.png").arg(id), QStringLiteral("company/%1-b.jpg").arg(id), nullptr},
      {QStringLiteral("company/%1-vazio.png").arg(id), std::nullopt, nullptr},
      {QStringLiteral("https://cdn.exemplo.test/logo.png"), std::nullopt, nullptr},
      {QStringLiteral("data:image/png;base64,iVBORw0KGgo="), std::nullopt, nullptr},
      {QString(), std::nullopt, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.argumento.toStdString());
    EmpresaModel e = empresa();
    e.logoPath = c.doRegistro;
    // Remembers the length of the log, so the check at the end of the loop looks only at the lines
    // of this upload.
    const int antes = sync_->logs().size();
    ASSERT_TRUE(sync_->sincronizarEmpresaComServidor(e, c.argumento).enviado) << linhasLog().toStdString();
    const auto ultimo = ultimoEnvio();
    ASSERT_TRUE(ultimo);
    if (c.tipo) {
      ASSERT_TRUE(ultimo->contains("logo_base64"));
      EXPECT_EQ((*ultimo)["logo_base64"],
                (QStringLiteral("data:") + c.tipo + ";base64," + bytes.toBase64()).toStdString());
    } else {
      EXPECT_FALSE(ultimo->contains("logo_base64"));
    }
    // logo_path comes from the record even when the image came from the argument. The first case
    // sends the bytes of "a.JPEG" together with an empty logo_path.
    EXPECT_EQ((*ultimo)["logo_path"], c.doRegistro.value_or(QString()).toStdString());
    // A logo that is missing or empty is an ordinary case and must not be logged as a read error.
    for (const QString& l : sync_->logs().mid(antes))
      EXPECT_FALSE(l.contains("logotipo para envio")) << l.toStdString();
  }
}

TEST_F(SyncEmpresaUploadTest, AnUnreadableLogoIsLoggedAndTheDataGoWithoutIt) {
  registrar();
  const QString logo = gravarLogo(dir_.filePath("trancado.png"), bytesAleatorios(100));
  // Takes away all permissions, so the file exists but cannot be opened.
  QFile::setPermissions(logo, QFileDevice::Permissions());
  // Tries the file first, because an account that ignores permissions would read it, and the error
  // this test is about would never occur.
  QFile teste(logo);
  if (teste.open(QIODevice::ReadOnly)) GTEST_SKIP() << "the account reads files without permission (root)";

  // The logo is optional: failing to read it must not hold back the company's data.
  ASSERT_TRUE(sync_->sincronizarEmpresaComServidor(empresa(), logo).enviado) << linhasLog().toStdString();
  EXPECT_TRUE(linhasLog().contains("[SYNC_EMPRESA] Erro ao ler bytes do logotipo para envio: "));
  const auto ultimo = ultimoEnvio();
  ASSERT_TRUE(ultimo);
  EXPECT_FALSE(ultimo->contains("logo_base64"));
  EXPECT_EQ((*ultimo)["razao_social"], "Mercado Boa Vista Ltda");
}

TEST_F(SyncEmpresaUploadTest, ALargeLogoArrivesWhole) {
  registrar();
  const QString logo = QStringLiteral("company/%1.png").arg(UuidUtil::v7());
  // 4 MiB, or 4194304 bytes, become 5592408 base64 characters, so the request body exceeds five
  // megabytes.
  const QByteArray bytes = bytesAleatorios(4 * 1024 * 1024);
  gravarLogo(logo, bytes);
  EmpresaModel e = empresa();
  e.logoPath = logo;
  // several megabytes through a sanitised stand-in on a loaded machine: the program's own limit
  SyncService::TemposLimite t;
  // A new TemposLimite replaces the whole set, so leaving empresaMs alone brings back its default
  // in place of the fixture's 5000.
  t.registroMs = 5000;
  sync_->definirTemposLimite(t);
  ASSERT_TRUE(sync_->sincronizarEmpresaComServidor(e, logo).enviado) << linhasLog().toStdString();
  const auto ultimo = ultimoEnvio();
  ASSERT_TRUE(ultimo);
  const std::string uri = (*ultimo)["logo_base64"].get<std::string>();
  const std::string prefixo = "data:image/png;base64,";
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  ASSERT_EQ(uri.rfind(prefixo, 0), 0u);
  EXPECT_EQ(uri.find('\n'), std::string::npos);  // one line, no breaks
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
  EXPECT_TRUE(QByteArray::fromBase64(QByteArray::fromStdString(uri.substr(prefixo.size()))) == bytes);
  // value(0) on an empty list gives an invalid variant, which ends as size 0. A logo that was not
  // stored fails the comparison and does not crash the test.
  EXPECT_EQ(servidor_->midias().value("midias").toList().value(0).toMap().value("tamanho").toInt(), bytes.size());
}

TEST_F(SyncEmpresaUploadTest, TheCnpjTravelsInItsCanonicalFormWithItsLetters) {
  registrar();
  const QString base = QStringLiteral("12ABC34501DE");
  // The base has 12 characters, and the two check digits bring it to the 14 of a CNPJ. They are
  // calculated, so the number is valid with its letters.
  const QString alfanumerico = base + DocumentNormalizer::cnpjCheckDigits(base);
  // Cuts the 14 characters into 2, 3, 3, 4 and 2, which gives 12.ABC.345/01DE- followed by the
  // check digits. The upload must undo this mask and turn the lower-case form back into capitals.
  const QString mascarado = alfanumerico.left(2) + '.' + alfanumerico.mid(2, 3) + '.' + alfanumerico.mid(5, 3) + '/' +
                            alfanumerico.mid(8, 4) + '-' + alfanumerico.right(2);
  struct Caso {
    QString guardado;
    // A JSON value and not a string, so that the last case can expect null: a missing CNPJ is sent
    // as null and not as empty text.
    UploadJson enviado;
  } casos[] = {
      {alfanumerico, alfanumerico.toStdString()},
      {mascarado, alfanumerico.toStdString()},
      {mascarado.toLower(), alfanumerico.toStdString()},
      {QStringLiteral("11.222.333/0001-81"), "11222333000181"},
      {QString(), nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.guardado.toStdString());
    EmpresaModel e = empresa();
    e.cnpj = c.guardado;
    ASSERT_TRUE(sync_->sincronizarEmpresaComServidor(e, {}).enviado) << linhasLog().toStdString();
    EXPECT_EQ((*ultimoEnvio())["cnpj"], c.enviado);
  }
}

// Success needs a boolean true under "sucesso" or "success". One true flag is enough even when the
// other is false, while the text "true" does not count. A body that is not JSON, or an "empresa"
// that is no object, raises an error inside the upload, which comes back as a failed result with a
// log line and does not reach the caller.
TEST_F(SyncEmpresaUploadTest, OnlyA200WithATrueFlagIsASuccess) {
  registrar();
  // Read after pairing, because the last case puts it into the server's answer to see it masked as
  // ***.
  const QString token = sync_->terminalToken();
  ASSERT_FALSE(token.isEmpty());
  struct Caso {
    const char* nome;
    CentralServerProcesso::Falha falha;
    bool enviado;
    QString linha;  // a line the upload must have logged
  } casos[] = {
      {"500", {500, "falha interna"}, false, "[SYNC_EMPRESA] Resposta inesperada do servidor: 500 - falha interna"},
      {"chave em inglês", {200, R"({"success": true})", "application/json"}, true, "sincronizados com sucesso"},
      {"sucesso falso", {200, R"({"sucesso": false, "success": true})", "application/json"}, true, "com sucesso"},
      {"ambos falsos",
       {200, R"({"sucesso": false})", "application/json"},
       false,
       R"([SYNC_EMPRESA] Resposta inesperada do servidor: 200 - {"sucesso": false})"},
      {"sucesso como texto", {200, R"({"sucesso": "true"})", "application/json"}, false, "Resposta inesperada"},
      {"não JSON", {200, "tudo certo", "text/plain"}, false, "[SYNC_EMPRESA] Exceção ao sincronizar empresa: "},
      {"empresa não objeto",
       {200, R"({"sucesso": true, "empresa": "x"})", "application/json"},
       false,
       "[SYNC_EMPRESA] Exceção ao sincronizar empresa: "},
      // a body quoting the request back never puts the token in the log
      {"corpo com o token",
       {403, ("Terminal " + token + " sem permissão").toUtf8()},
       false,
       "Resposta inesperada do servidor: 403 - Terminal *** sem permissão"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    CentralServerProcesso::Falha f = c.falha;
    // The scripted answer serves one request, so it cannot leak into the next case.
    f.vezes = 1;
    servidor_->definirFalha("/api/sync/empresa", f);
    const int antes = sync_->logs().size();
    const EnvioEmpresaResultado r = sync_->sincronizarEmpresaComServidor(empresa(), {});
    EXPECT_EQ(r.enviado, c.enviado) << r.mensagem.toStdString();
    // Looks only at the lines this upload added. Several cases log similar texts, and an earlier
    // line could otherwise satisfy the check.
    const QString novas = sync_->logs().mid(antes).join('\n');
    EXPECT_TRUE(novas.contains(c.linha)) << novas.toStdString();
    if (!c.enviado) {
      EXPECT_FALSE(r.mensagem.isEmpty());
    }
  }
  // Covers the entire log, including the lines written while pairing.
  EXPECT_FALSE(linhasLog().contains(token));
}

TEST_F(SyncEmpresaUploadTest, TheServersLogoPathReplacesTheLocalOneOnlyWhenItDiffers) {
  registrar();
  EmpresaRepository(db_).sincronizarDeConfiguracoes();
  EmpresaModel e = empresa();
  e.logoPath = QStringLiteral("company/local.png");
  {
    const auto preparo = preparoDoTeste();
    // The marker differs from both paths used below, so even writing the same local path again
    // would show as a change.
    cfg_->set("logo_path", "marcador");
  }

  servidor_->definirFalha(
      "/api/sync/empresa",
      {200, R"({"sucesso": true, "empresa": {"logo_path": "company/local.png"}})", "application/json", 0, false, 1});
  ASSERT_TRUE(sync_->sincronizarEmpresaComServidor(e, {}).enviado);
  EXPECT_EQ(config("logo_path"), "marcador");  // the same path: nothing written

  servidor_->definirFalha("/api/sync/empresa",
                          {200, R"({"sucesso": true, "empresa": {"logo_path": "company/do-servidor.png"}})",
                           "application/json", 0, false, 1});
  ASSERT_TRUE(sync_->sincronizarEmpresaComServidor(e, {}).enviado) << linhasLog().toStdString();
  // A different path from the server is stored twice, in the settings and in the company's row,
  // and the two must agree.
  EXPECT_EQ(config("logo_path"), "company/do-servidor.png");
  const auto principal = EmpresaRepository(db_).getEmpresaPrincipal();
  ASSERT_TRUE(principal);
  EXPECT_EQ(principal->logoPath.value_or(QString()), "company/do-servidor.png");
}

TEST_F(SyncEmpresaUploadTest, ASlowServerRunsIntoTheTimeLimitAndAnAbsentOneFailsQuietly) {
  registrar();
  SyncService::TemposLimite t;
  t.empresaMs = 800;
  sync_->definirTemposLimite(t);
  // The answer is held back for 3000 ms against a limit of 800 ms.
  servidor_->definirFalha("/api/sync/empresa", {0, {}, {}, 3000, false, 1});
  QElapsedTimer relogio;
  relogio.start();
  EnvioEmpresaResultado r = sync_->sincronizarEmpresaComServidor(empresa(), {});
  EXPECT_FALSE(r.enviado);
  // 2500 lies between the two: it leaves slack for a slow machine but is still below the 3000 ms
  // delay, so it passes only if the terminal gave up before the answer came.
  EXPECT_LT(relogio.elapsed(), 2500);
  EXPECT_TRUE(linhasLog().contains("[SYNC_EMPRESA] Exceção ao sincronizar empresa: tempo limite"))
      << linhasLog().toStdString();

  // With the process gone the connection itself fails, which is a different path from the time
  // limit. The message for the user keeps its Portuguese beginning and hides the address. envios()
  // can no longer be called from here on.
  servidor_->matar();
  r = sync_->sincronizarEmpresaComServidor(empresa(), {});
  EXPECT_FALSE(r.enviado);
  EXPECT_TRUE(r.mensagem.startsWith("Falha ao enviar os dados da empresa ao servidor central: "))
      << r.mensagem.toStdString();
  EXPECT_FALSE(r.mensagem.contains("127.0.0.1")) << r.mensagem.toStdString();
}

TEST_F(SyncEmpresaUploadTest, AnUnpairedTerminalOrOneWithoutServerSendsNothing) {
  // no token: nothing leaves the terminal
  EnvioEmpresaResultado r = sync_->sincronizarEmpresaComServidor(empresa(), {});
  EXPECT_FALSE(r.enviado);
  EXPECT_EQ(r.mensagem, "Este terminal ainda não está vinculado a uma empresa no servidor central.");
  // Asked without a tenant, so a body sent under any other identity would show up too.
  EXPECT_TRUE(envios().empty());

  registrar();
  {
    const auto preparo = preparoDoTeste();
    // The token is now present but the address is blank. This has its own message, so the user can
    // tell a missing address from a missing pairing.
    cfg_->set("saas_api_url", "");
  }
  r = sync_->sincronizarEmpresaComServidor(empresa(), {});
  EXPECT_FALSE(r.enviado);
  EXPECT_EQ(r.mensagem, "Endereço do servidor central não configurado.");
  EXPECT_TRUE(envios().empty());

  // the same terminal with its server back sends
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("saas_api_url", servidor_->baseUrl());
  }
  EXPECT_TRUE(sync_->sincronizarEmpresaComServidor(empresa(), {}).enviado);
  // Exactly one body: neither refused attempt was kept and sent later. It also shows that the
  // empty lists above were not due to a server that records nothing.
  EXPECT_EQ(envios().size(), 1u);
}

// ---- through the company screen's save ---------------------------------------------------------

TEST_F(SyncEmpresaUploadTest, TheCompanySaveReachesTheServerAndStaysPendingWhenItIsDown) {
  registrar();
  const QString logo = QStringLiteral("company/%1.png").arg(UuidUtil::v7());
  const QByteArray bytes = bytesAleatorios(500);
  gravarLogo(logo, bytes);
  // The save service gets its upload as a function, so it can run here with the real sync_ and
  // without the screen. Writing the fiscal settings is replaced by a function that does nothing,
  // which leaves that part out of this test.
  EmpresaDadosService::Dependencias d;
  d.database = db_;
  d.enviar = [this](const EmpresaModel& e, const QString& l) { return sync_->sincronizarEmpresaComServidor(e, l); };
  d.gravarFiscal = [](DatabaseTransaction&, const EmpresaFiscalConfigModel&) {};
  EmpresaDadosService servico(d);

  EmpresaDadosFormulario f;
  f.razaoSocial = QStringLiteral("Mercado Boa Vista Ltda");
  f.nomeFantasia = QStringLiteral("Boa Vista");
  f.cnpj = QStringLiteral("11.222.333/0001-81");
  f.uf = QStringLiteral("PA");
  f.cidade = QStringLiteral("Belém");
  f.logoPath = logo;
  // Without an existing company the form becomes a new record. The CNPJ is typed with its mask and
  // must arrive at the server as 11222333000181.
  const EmpresaDadosPedido pedido = EmpresaDadosService::montar(f, std::nullopt, std::nullopt, {});

  EmpresaDadosResultado r = servico.salvar(pedido);
  EXPECT_TRUE(r.envio.enviado) << r.envio.mensagem.toStdString() << "\n" << linhasLog().toStdString();
  // The word "pendente" in the message is what tells the user that the server does not have the
  // data yet, so it must be absent after a successful upload.
  EXPECT_FALSE(r.mensagem().contains("pendente")) << r.mensagem().toStdString();
  auto ultimo = ultimoEnvio();
  ASSERT_TRUE(ultimo);
  EXPECT_EQ((*ultimo)["razao_social"], "Mercado Boa Vista Ltda");
  EXPECT_EQ((*ultimo)["cnpj"], "11222333000181");
  EXPECT_EQ((*ultimo)["logo_base64"], ("data:image/png;base64," + bytes.toBase64()).toStdString());

  servidor_->matar();
  f.nomeFantasia = QStringLiteral("Boa Vista Centro");
  // The company saved above is passed in this time, so the form is applied to it and the change of
  // name is an edit.
  r = servico.salvar(EmpresaDadosService::montar(f, EmpresaRepository(db_).getEmpresaPrincipal(), std::nullopt, {}));
  EXPECT_FALSE(r.envio.enviado);
  EXPECT_TRUE(r.mensagem().contains("pendente")) << r.mensagem().toStdString();
  // the local save stands
  EXPECT_EQ(config("nome_fantasia"), "Boa Vista Centro");
  // The failed upload does not undo the save: the new name is in the settings and in the company's
  // row as well.
  EXPECT_EQ(EmpresaRepository(db_).getEmpresaPrincipal()->nomeFantasia.value_or(QString()), "Boa Vista Centro");
}

}  // namespace
