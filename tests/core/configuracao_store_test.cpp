// Settings store on a real SQLite file: save and reload, typed defaults, the CNPJ rule and
// the secrets kept encrypted at rest.
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "providers/configuracao_provider.h"
#include "repositories/configuracao_repository.h"
#include "services/dfe/dfe_manifesto_restart.h"
#include "support/preparo_do_teste.h"

namespace {

// Each test gets its own directory, database file and repository. Tests write either through a
// provider, where the saving rules apply, or straight through repo_, which lets them plant a state
// those rules would refuse.
class ConfigStore : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Where native settings are files, they go under the test's directory from here on. QSettings
    // objects that already exist keep their old path, so this comes before the rest of the setup.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    // Set again before each test, so a test that changes the passphrase does not affect the next
    // one, and values encrypted before a reopen can still be read after it.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    db_ = open();
    repo_ = std::make_shared<ConfiguracaoRepository>(db_);
  }

  // Also used to reopen the same file in mid-test: IF NOT EXISTS keeps the rows already saved. The
  // primary key on chave is what lets INSERT OR REPLACE overwrite a setting further down.
  std::shared_ptr<SqliteDatabase> open() {
    auto db = SqliteDatabase::open(dir_.filePath(QStringLiteral("pdv.db")));
    db->execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS configuracoes (chave TEXT PRIMARY KEY, valor TEXT NOT NULL)"));
    return db;
  }

  // A new provider has no memory of earlier saves, so what its getters return was read from the
  // table or is a default. This is how the tests imitate a restart.
  std::unique_ptr<ConfiguracaoProvider> loaded() {
    auto p = std::make_unique<ConfiguracaoProvider>(repo_);
    p->carregarConfiguracoes();
    return p;
  }

  // Declared before db_ and repo_, so it is destroyed after them: the fixture gives up its
  // database handles before the directory is removed.
  QTemporaryDir dir_;
  std::shared_ptr<SqliteDatabase> db_;
  std::shared_ptr<ConfiguracaoRepository> repo_;
};

}  // namespace

TEST_F(ConfigStore, SavesReloadsAndNotifies) {
  auto p = loaded();
  // Attached after the load, so signals from loading are not counted.
  QSignalSpy spy(p.get(), &AppStateHolder::changed);
  p->salvarConfiguracao(QStringLiteral("telefone"), QStringLiteral("8433221100"));
  p->salvarTodas({{QStringLiteral("cidade"), QStringLiteral("Natal")}, {QStringLiteral("uf"), QStringLiteral("RN")}});
  // Two saves must give at least two signals; how many salvarTodas emits for its two keys is left
  // open.
  EXPECT_GE(spy.count(), 2);

  // The old repository was built on the closed handle, so both the database and the repository are
  // replaced before loading again.
  db_->close();
  db_ = open();
  repo_ = std::make_shared<ConfiguracaoRepository>(db_);
  auto again = loaded();
  EXPECT_EQ(again->telefone(), QStringLiteral("8433221100"));
  EXPECT_EQ(again->cidade(), QStringLiteral("Natal"));
  EXPECT_EQ(again->obter(QStringLiteral("ausente"), QStringLiteral("x")), QStringLiteral("x"));
  EXPECT_EQ(repo_->get(QStringLiteral("ausente"), QStringLiteral("padrao")), QStringLiteral("padrao"));
}

// "Salvas" is said on return of salvarTodas: a value the table did not keep (here a
// trigger drops the write without an error) undoes the whole save, in the table and in memory.
TEST_F(ConfigStore, ASaveTheTableDidNotKeepIsRefused) {
  auto p = loaded();
  // Saved before the triggers exist: this is the state the refused save must return to.
  p->salvarTodas({{QStringLiteral("cidade"), QStringLiteral("Natal")}});
  const auto estrutura = estruturaDoTeste();
  // Both events are covered, so the write is dropped whether the repository inserts or updates the
  // row. RAISE(IGNORE) skips the row without an error, and arg fills both %1 markers at once. Only
  // uf is affected; a write to cidade still goes through.
  for (const char* quando : {"INSERT", "UPDATE"})
    db_->execute(QStringLiteral("CREATE TRIGGER ignora_uf_%1 BEFORE %1 ON configuracoes WHEN NEW.chave = 'uf' "
                                "BEGIN SELECT RAISE(IGNORE); END")
                     .arg(QLatin1String(quando)));
  try {
    p->salvarTodas({{QStringLiteral("cidade"), QStringLiteral("Belém")}, {QStringLiteral("uf"), QStringLiteral("PA")}});
    // Reached only if salvarTodas returns normally; ADD_FAILURE records it and lets the checks
    // below run too.
    ADD_FAILURE() << "salvas sem estar na tabela";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A configuração \"uf\" não foi gravada."));
  }
  // The provider's memory is checked first and the table next. Had cidade been kept on its own,
  // either would now say Belém.
  EXPECT_EQ(p->cidade(), QStringLiteral("Natal"));
  EXPECT_EQ(repo_->get(QStringLiteral("cidade")), QStringLiteral("Natal"));
  EXPECT_TRUE(p->obter(QStringLiteral("uf")).isEmpty());
}

TEST_F(ConfigStore, TypedGettersAndDefaults) {
  const QVariantMap rows = {
      {QStringLiteral("pdv_sugerir_atacado"), QStringLiteral("TRUE")},
      {QStringLiteral("permitir_estoque_negativo"), QStringLiteral("1")},
      {QStringLiteral("dfe_manifesto_sync_intervalo"), QStringLiteral("15")},
      {QStringLiteral("cobranca_dias_vencimento_padrao"), QStringLiteral("abc")},
      {QStringLiteral("email_smtp_porta"), QStringLiteral("x")},
      {QStringLiteral("nome_estabelecimento"), QStringLiteral("TENANT_8F2A")},
      {QStringLiteral("razao_social"), QStringLiteral("Padaria Central")},
      {QStringLiteral("logradouro"), QStringLiteral("Rua A")},
      {QStringLiteral("numero"), QStringLiteral("10")},
      {QStringLiteral("bairro"), QString()},
      {QStringLiteral("cidade"), QStringLiteral("Natal")},
      {QStringLiteral("uf"), QStringLiteral("RN")},
      {QStringLiteral("impressora_nome"), QStringLiteral("EPSON TM-T20")},
  };
  // Written through the repository, so the odd values reach the table without passing the
  // provider's saving rules.
  for (auto it = rows.begin(); it != rows.end(); ++it) repo_->set(it.key(), it.value().toString());
  auto p = loaded();
  EXPECT_FALSE(p->pdvSugerirAtacado()) << "strict flags take only \"true\"";
  EXPECT_TRUE(p->permitirEstoqueNegativo()) << "lenient flags take \"1\"";
  // A stored 15 is not used and the getter gives 60, while the 90 saved in
  // DfeKeysRestartTheBackgroundService comes back as it is.
  EXPECT_EQ(p->dfeManifestoSyncIntervalo(), 60);
  // Text that is not a number ("abc" here, "x" for the port) gives the default instead of 0 or an
  // error.
  EXPECT_EQ(p->cobrancaDiasVencimentoPadrao(), 30);
  EXPECT_EQ(p->emailSmtpPorta(), 587);
  // The stored name looks like a tenant id, so razao_social is shown in its place.
  EXPECT_EQ(p->nomeEstabelecimento(), QStringLiteral("Padaria Central"));
  // The empty bairro is left out together with its separator, so no double comma appears between
  // 10 and Natal.
  EXPECT_EQ(p->endereco(), QStringLiteral("Rua A, 10, Natal, RN"));
  EXPECT_EQ(p->impressoraNome(), QStringLiteral("EPSON TM-T20")) << "no terminal identified: the key";
  // From here on no row was stored for the keys, so these are the defaults of a new installation.
  EXPECT_TRUE(p->isRestauranteModo());
  EXPECT_TRUE(p->pdvPermitirAlterarQuantidade());
  EXPECT_EQ(p->tamanhoPapel(), QStringLiteral("80mm (Bobina Padrão)"));
  EXPECT_EQ(p->viasImpressao(), 1);
  EXPECT_EQ(p->regimeTributario(), QStringLiteral("Simples Nacional"));
}

TEST_F(ConfigStore, PlaceholderNamesAreRepairedOnLoad) {
  repo_->set(QStringLiteral("razao_social"), QStringLiteral("tenant-42"));
  repo_->set(QStringLiteral("nome_fantasia"), QString());
  repo_->set(QStringLiteral("nome_estabelecimento"), QStringLiteral("Revorur Eru Zozer"));
  auto p = loaded();
  // Read from the repository, not the provider: loading itself writes the repair to the table. The
  // tenant-like razao_social and the empty nome_fantasia both take the one usable name.
  EXPECT_EQ(repo_->get(QStringLiteral("razao_social")), QStringLiteral("Revorur Eru Zozer"));
  EXPECT_EQ(repo_->get(QStringLiteral("nome_fantasia")), QStringLiteral("Revorur Eru Zozer"));
}

TEST_F(ConfigStore, StoredRealCnpjCannotBeReplaced) {
  repo_->set(QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81"));
  auto p = loaded();
  // The refusal is silent: the call returns without an exception and the stored value stays.
  p->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("45.997.418/0001-53"));
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("11.222.333/0001-81"));
  p->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("11222333000181"));
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("11222333000181")) << "same digits, new mask";

  // A refused CNPJ does not undo the rest of the batch: telefone is still saved. This differs from
  // a value the table fails to keep, which undoes the whole save.
  p->salvarTodas({{QStringLiteral("cnpj_cpf"), QStringLiteral("45997418000153")},
                  {QStringLiteral("telefone"), QStringLiteral("84999990000")}});
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("11222333000181"));
  EXPECT_EQ(repo_->get(QStringLiteral("telefone")), QStringLiteral("84999990000"));

  p->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QString());
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QString()) << "clearing is allowed";

  // Planted through the repository, so the provider has to load again before it sees the row.
  repo_->set(QStringLiteral("cnpj_cpf"), QStringLiteral("00000000000000"));
  p->carregarConfiguracoes();
  EXPECT_TRUE(p->isEmpresaTeste());
  // A CNPJ of zeros marks a test company, not a real one, so another may replace it.
  p->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("45997418000153"));
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("45997418000153"));
}

// A terminal paired by code to a company the server keeps without a CNPJ holds that company
// after a restart; without the pairing, a company without a document is none.
TEST_F(ConfigStore, APairedCompanyWithoutADocumentIsTheConfiguredCompany) {
  repo_->set(QStringLiteral("cnpj_cpf"), QString());
  repo_->set(QStringLiteral("razao_social"), QStringLiteral("Mercado Sem Documento"));
  auto p = loaded();
  // There is a name, but neither a document nor a pairing.
  EXPECT_FALSE(p->temEmpresaConfigurada());
  EXPECT_FALSE(p->terminalPareado());
  repo_->set(QStringLiteral("saas_tenant_id"), QStringLiteral("TENANT-EMP-PAR"));
  repo_->set(QStringLiteral("saas_terminal_token"), QStringLiteral("token-do-terminal-pareado"));
  // A fresh provider takes the place of the old one, as after a restart.
  p = loaded();
  EXPECT_TRUE(p->terminalPareado());
  EXPECT_TRUE(p->temEmpresaConfigurada());
  // a provisional tenant is not a pairing, and a name is still required
  repo_->set(QStringLiteral("saas_tenant_id"), QStringLiteral("empresa-principal"));
  // The token is still stored, so the tenant id alone makes the difference here.
  EXPECT_FALSE(loaded()->temEmpresaConfigurada());
  repo_->set(QStringLiteral("saas_tenant_id"), QStringLiteral("TENANT-EMP-PAR"));
  // The pairing is complete again, which leaves the missing name as the only reason for the
  // refusal.
  repo_->set(QStringLiteral("razao_social"), QString());
  EXPECT_FALSE(loaded()->temEmpresaConfigurada());
}

// A CNPJ with letters is compared with its letters: another company that shares its
// digits does not replace it, the same CNPJ typed in lower case does.
TEST_F(ConfigStore, StoredCnpjWithLettersIsComparedWithItsLetters) {
  repo_->set(QStringLiteral("cnpj_cpf"), QStringLiteral("12.ABC.345/01DE-35"));
  repo_->set(QStringLiteral("razao_social"), QStringLiteral("Letras Ltda"));
  auto p = loaded();
  EXPECT_TRUE(p->temEmpresaConfigurada());
  EXPECT_FALSE(p->isEmpresaTeste());

  // ABN and ABC differ in one letter, yet both values have the digits 123450135. A comparison of
  // digits alone would take them for the same company and overwrite the stored one.
  p->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("12.ABN.345/01DE-35"));
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("12.ABC.345/01DE-35"));
  p->salvarTodas({{QStringLiteral("cnpj_cpf"), QStringLiteral("12ABN34501DE35")}});
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("12.ABC.345/01DE-35"));

  // The value is stored as typed, in lower case; case is ignored only in the comparison.
  p->salvarConfiguracao(QStringLiteral("cnpj_cpf"), QStringLiteral("12abc34501de35"));
  EXPECT_EQ(repo_->get(QStringLiteral("cnpj_cpf")), QStringLiteral("12abc34501de35")) << "same company";
  // digitos keeps the letters and turns them to upper case, dropping just the mask.
  EXPECT_EQ(ConfiguracaoProvider::digitos(p->cnpjCpf()), QStringLiteral("12ABC34501DE35"));
}

TEST_F(ConfigStore, DfeKeysRestartTheBackgroundService) {
  int restarts = 0;
  // The handler is shared by the whole process and captures a local by reference, so it has to be
  // removed before this test returns.
  DfeManifestoRestart::setHandler([&] { ++restarts; });
  auto p = loaded();
  p->salvarConfiguracao(QStringLiteral("dfe_manifesto_sync_intervalo"), QStringLiteral("90"));
  p->salvarConfiguracao(QStringLiteral("telefone"), QStringLiteral("1"));
  // Two saves but one restart: telefone is not a key of the background service.
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(p->dfeManifestoSyncIntervalo(), 90);
  DfeManifestoRestart::setHandler({});
}

TEST_F(ConfigStore, SecretsAreEncryptedAtRestAndReadBackInClear) {
  auto p = loaded();
  p->salvarTodas({{QStringLiteral("email_smtp_senha"), QStringLiteral("s3nh@-smtp")},
                  {QStringLiteral("saas_api_token"), QStringLiteral("tok-123456")}});
  for (const char* key : {"email_smtp_senha", "saas_api_token"}) {
    // Reads the column directly, because the repository's get would return the decrypted value.
    const DbRows rows =
        db_->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {QString::fromLatin1(key)});
    ASSERT_EQ(rows.size(), 1);
    const QString stored = rows.first().value(QStringLiteral("valor")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("enc:v1:"))) << key;
    EXPECT_FALSE(stored.contains(QStringLiteral("s3nh@")) || stored.contains(QStringLiteral("tok-")));
  }
  auto again = loaded();
  EXPECT_EQ(again->emailSmtpSenha(), QStringLiteral("s3nh@-smtp"));
  // The same stored text is copied to another key below, so the key is all that differs between
  // this successful read and the empty one.
  EXPECT_EQ(repo_->get(QStringLiteral("saas_api_token")), QStringLiteral("tok-123456"));

  // a value moved to another key does not decrypt there
  const QString stored = db_->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'saas_api_token'"))
                             .first()
                             .value(QStringLiteral("valor"))
                             .toString();
  db_->execute(QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('outro_token', ?)"),
               {stored});
  EXPECT_EQ(repo_->get(QStringLiteral("outro_token")), QString());

  // another machine's passphrase: not configured, never the cipher text
  ProtecaoSegredos::setPassphrase(QStringLiteral("outra-frase"));
  EXPECT_EQ(repo_->get(QStringLiteral("email_smtp_senha")), QString());
  // Put back before the next save, which encrypts with the current passphrase.
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));

  // clear legacy values are read and encrypted on the next save
  db_->execute(
      QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('email_smtp_senha', 'legado')"));
  EXPECT_EQ(repo_->get(QStringLiteral("email_smtp_senha")), QStringLiteral("legado"));
  // Writing back the value just read is enough to encrypt it; no separate migration step is
  // needed.
  repo_->set(QStringLiteral("email_smtp_senha"), repo_->get(QStringLiteral("email_smtp_senha")));
  EXPECT_TRUE(db_->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'email_smtp_senha'"))
                  .first()
                  .value(QStringLiteral("valor"))
                  .toString()
                  .startsWith(QStringLiteral("enc:v1:")));
}

TEST_F(ConfigStore, PassphraseIsGeneratedOnceAndKeptPerMachine) {
  QSettings().remove(QStringLiteral("seguranca/frase_protecao"));
  ProtecaoSegredos::setPassphrase(QString());
  // Removed again after the call, so nothing stored before it or by it can satisfy the checks
  // below.
  QSettings().remove(QStringLiteral("seguranca/frase_protecao"));
  const QString first = ProtecaoSegredos::passphrase();
  EXPECT_GE(first.size(), 40);
  EXPECT_EQ(ProtecaoSegredos::passphrase(), first);
  // The generated passphrase must also be in the settings, since a value held only in memory would
  // be lost on restart and leave the stored secrets unreadable.
  EXPECT_EQ(QSettings().value(QStringLiteral("seguranca/frase_protecao")).toString(), first);
}

TEST_F(ConfigStore, UnfinishedNeighboursReportRatherThanPretend) {
  auto p = loaded();
  try {
    p->consultarReceitaWS(QStringLiteral("123"));
    // FAIL returns from the test rather than throwing, so the catch below cannot swallow it.
    FAIL();
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("CNPJ inválido. Informe os 14 dígitos numéricos."));
  }
  EXPECT_THROW(p->limparERedefinirParaNovaEmpresa({}), AppException);
}
