// The company data save: records built from the form, one local transaction, and the
// server send whose failure leaves the local save standing; the protection passphrase change.
#include <gtest/gtest.h>
#include "support/banco_modelo.h"

#include <QSettings>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/protecao_segredos.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "services/empresa/empresa_dados_service.h"
#include "services/empresa/frase_protecao_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "support/preparo_do_teste.h"

namespace {

// The passphrase is process-wide state. Each test starts from this one, and `TearDown` sets it
// again because several tests change it.
const QString kFraseLocal = QStringLiteral("frase-de-teste-desta-instalacao");

// Gives each test its own database copy holding a punctuated CNPJ and an old legal name but no
// state. "Mercado Antigo" is the value the rollback tests expect to find again.
class EmpresaDados : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Where native settings are files, as on Linux, this keeps the tests out of the user's real
    // preferences. It comes first because Qt wants the path set before any `QSettings` object is
    // created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(kFraseLocal);
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    {
      // The object from `preparoDoTeste` lives only for this block, so the calls under test run
      // after it is gone. The other blocks of this shape in the tests follow the same rule.
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)"),
                      {QStringLiteral("cnpj_cpf"), QStringLiteral("11.222.333/0001-81")});
    }
    {
      const auto preparo = preparoDoTeste();
      db()->rawUpdate(QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)"),
                      {QStringLiteral("razao_social"), QStringLiteral("Mercado Antigo")});
    }
  }
  void TearDown() override {
    // The database closes here because `dir_`, which holds its file, is removed when the fixture
    // is destroyed, after `TearDown`.
    DatabaseHelper::instance().close();
    ProtecaoSegredos::setPassphrase(kFraseLocal);
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // Reads the column directly instead of through `ConfiguracaoRepository`, so a secret comes back
  // in its stored, encrypted form. A missing key and an empty value both give an empty string.
  QString config(const QString& chave) {
    const DbRows r = db()->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = ?"), {chave});
    return r.isEmpty() ? QString() : r.first().value(QStringLiteral("valor")).toString();
  }

  // The spaces around the legal name and the masks on the phones and postal code are deliberate,
  // since the tests check what is stripped. The municipality code stays unset, so the state code
  // has to come from "SP".
  EmpresaDadosFormulario formSaoPaulo() {
    EmpresaDadosFormulario f;
    f.razaoSocial = QStringLiteral("  Mercado Paulista Ltda  ");
    f.nomeFantasia = QStringLiteral("Mercado Paulista");
    f.uf = QStringLiteral("SP");
    f.cidade = QStringLiteral("São Paulo");
    f.telefone = QStringLiteral("(11) 3333-4444");
    f.whatsapp = QStringLiteral("(11) 98888-7777");
    f.cep = QStringLiteral("01.310-100");
    return f;
  }

  // Company and fiscal records are read at the moment of the call, so a request carries whatever
  // earlier saves left in the database. Seed first, then call this.
  EmpresaDadosPedido pedido(const EmpresaDadosFormulario& f) {
    const auto empresa = EmpresaRepository(db()).getEmpresaPrincipal();
    const auto fiscal = FiscalConfigRepository(db()).obterOuCriarPadrao(empresa->id);
    return EmpresaDadosService::montar(f, empresa, fiscal, {});
  }

  // Replaces the server send, so no network is used. A failure is an exception, not a result with
  // `enviado` false. `enviado` is captured by value because the lambda outlives this call.
  EmpresaDadosService servico(bool enviado) {
    EmpresaDadosService::Dependencias d;
    d.enviar = [enviado](const EmpresaModel&, const QString&) {
      if (!enviado) throw AppException(QStringLiteral("Servidor central indisponível"));
      return EnvioEmpresaResultado{true, {}};
    };
    return EmpresaDadosService(d);
  }

  QTemporaryDir dir_;
};

}  // namespace

TEST_F(EmpresaDados, StateCodeComesFromTheStateAbbreviation) {
  struct Caso {
    const char* uf;
    const char* municipio;
    const char* esperado;
  };
  // A known abbreviation wins over the municipality code, in lower case too: "sp" with 1501402
  // gives 35, not 15. An unknown one falls back to the first two digits of the municipality code,
  // so "XX" with 3550308 gives 35. With both empty the result is empty, not a default state.
  for (const Caso& c :
       {Caso{"SP", "", "35"}, Caso{"SP", "1", "35"}, Caso{"PA", "1501402", "15"}, Caso{"sp", "1501402", "35"},
        Caso{"RS", "", "43"}, Caso{"XX", "3550308", "35"}, Caso{"", "", ""}}) {
    EXPECT_EQ(EmpresaDadosService::codigoUfDoFormulario(QString::fromLatin1(c.uf), QString::fromLatin1(c.municipio)),
              QString::fromLatin1(c.esperado))
        << c.uf << " " << c.municipio;
  }
}

TEST_F(EmpresaDados, RecordsFollowTheFormAndKeepWhatOtherScreensSet) {
  auto empresa = EmpresaRepository(db()).getEmpresaPrincipal();
  auto fiscal = FiscalConfigRepository(db()).obterOuCriarPadrao(empresa->id);
  // The form carries neither the series nor the contingency flag. Values set here must come out
  // unchanged, or saving company data would undo the fiscal screen's choices.
  fiscal.serieNfce = QStringLiteral("7");
  fiscal.usarContingenciaNfce = false;
  EmpresaDadosFormulario f = formSaoPaulo();
  f.csc = QStringLiteral("  ");
  f.cte = true;
  const EmpresaDadosPedido p = EmpresaDadosService::montar(f, empresa, fiscal, {});
  EXPECT_EQ(p.empresa.razaoSocial, QStringLiteral("Mercado Paulista Ltda"));
  // The form sets no CNPJ, so this is the seeded "11.222.333/0001-81" reduced to its digits.
  EXPECT_EQ(p.empresa.cnpj, QStringLiteral("11222333000181"));
  EXPECT_EQ(p.empresa.telefone.value_or(QString()), QStringLiteral("(11) 3333-4444"));
  // WhatsApp and postal code are stored as digits, while the telephone above keeps its mask as
  // typed.
  EXPECT_EQ(p.empresa.whatsapp.value_or(QString()), QStringLiteral("11988887777"));
  EXPECT_EQ(p.empresa.cep.value_or(QString()), QStringLiteral("01310100"));
  EXPECT_EQ(p.empresa.codigoUfIbge, QStringLiteral("35"));
  // A CSC of nothing but spaces is stored as absent, not as an empty value.
  EXPECT_FALSE(p.fiscal.cscNfce.has_value());
  EXPECT_TRUE(p.fiscal.emiteCte);
  EXPECT_EQ(p.fiscal.serieNfce, QStringLiteral("7"));
  EXPECT_FALSE(p.fiscal.usarContingenciaNfce);
  // The state code goes into both the company and the fiscal record, and the two must agree.
  EXPECT_EQ(p.fiscal.codigoUfIbge, QStringLiteral("35"));
  EXPECT_EQ(p.configuracoes.value(QStringLiteral("whatsapp")).toString(), QStringLiteral("11988887777"));
  // Pins how many settings the save writes. A key added to or dropped from `montar` has to change
  // this number as well.
  EXPECT_EQ(p.configuracoes.size(), 20);

  f.razaoSocial = QStringLiteral("   ");
  try {
    EmpresaDadosService::montar(f, empresa, fiscal, {});
    // `FAIL()` records the failure and returns from the test. It throws nothing, so the catch
    // below cannot swallow it.
    FAIL() << "a blank legal name must be refused";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A Razão Social é obrigatória."));
  }
  // a company without a known state is asked for one, never given a default
  for (const QString& uf : {QString(), QStringLiteral("XX")}) {
    // The form is rebuilt because its legal name was blanked above, and that refusal could hide
    // the one about the state.
    f = formSaoPaulo();
    f.uf = uf;
    try {
      EmpresaDadosService::montar(f, empresa, fiscal, {});
      FAIL() << "a missing state must be refused: " << uf.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(),
                QStringLiteral("Escolha o estado (UF) da empresa: ele define a SEFAZ que autoriza as notas fiscais."));
    }
  }
}

TEST_F(EmpresaDados, SaoPauloWithoutMunicipalityCodeIsStoredWithItsStateCodeAndServerCopyPending) {
  // The send throws, yet `salvar` returns normally: once the local save is done, a server failure
  // is reported in the result instead of undoing it.
  const EmpresaDadosResultado r = servico(false).salvar(pedido(formSaoPaulo()));
  const DbRow row = db()->rawQuery(QStringLiteral("SELECT * FROM empresa")).first();
  EXPECT_EQ(row.value(QStringLiteral("uf")).toString(), QStringLiteral("SP"));
  EXPECT_EQ(row.value(QStringLiteral("codigo_uf_ibge")).toString(), QStringLiteral("35"));
  EXPECT_EQ(row.value(QStringLiteral("razao_social")).toString(), QStringLiteral("Mercado Paulista Ltda"));
  const auto fiscal = FiscalConfigRepository(db()).getPorEmpresaId(row.value(QStringLiteral("id")).toString());
  ASSERT_TRUE(fiscal.has_value());
  EXPECT_EQ(fiscal->codigoUfIbge, QStringLiteral("35"));
  EXPECT_EQ(config(QStringLiteral("razao_social")), QStringLiteral("Mercado Paulista Ltda"));
  EXPECT_FALSE(r.envio.enviado);
  // The user must read that the server copy is pending, and must not read that the data was
  // synchronised.
  EXPECT_TRUE(r.mensagem().contains(QStringLiteral("pendente"))) << r.mensagem().toStdString();
  EXPECT_FALSE(r.mensagem().contains(QStringLiteral("sincronizadas")));

  // The same form saved again with a working send gives the full success message, so a pending
  // copy can be settled by repeating the save.
  EXPECT_EQ(servico(true).salvar(pedido(formSaoPaulo())).mensagem(),
            QStringLiteral("Alterações da empresa e filiais salvas e sincronizadas com sucesso!"));
}

// A company or store moved to another city keeps no earlier city's IBGE code: the code saved is
// the register's for the city and state saved (a name the register lacks keeps the one given).
TEST_F(EmpresaDados, TheMunicipalityCodeFollowsTheCityAndStateSaved) {
  struct Caso {
    const char* cidade;
    const char* codigoDado;
    const char* codigoGuardado;
  };
  const Caso casos[] = {
      {"São Paulo", "1501402", "3550308"},  // Belém's code left from before the move
      {"sao paulo", "", "3550308"},         // typed without accents, no code yet
      {"Vila Que Nao Existe", "3599999", "3599999"},
  };
  // The cases share one database, so each save starts from the company the previous one left. In
  // the first, São Paulo arrives with 1501402 and is stored as 3550308. In the last, the register
  // lacks the city and 3599999 stays as given.
  for (const Caso& c : casos) {
    EmpresaDadosFormulario f = formSaoPaulo();
    f.cidade = QString::fromUtf8(c.cidade);
    f.codigoMunicipioIbge = QString::fromUtf8(c.codigoDado);
    servico(true).salvar(pedido(f));
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT codigo_municipio_ibge FROM empresa")).first().first().toString(),
              QString::fromUtf8(c.codigoGuardado))
        << c.cidade;
    // The code is kept both in the company row and in the settings, and a reader of either must
    // see the same one.
    EXPECT_EQ(config(QStringLiteral("codigo_municipio_ibge")), QString::fromUtf8(c.codigoGuardado)) << c.cidade;
    EXPECT_EQ(EmpresaRepository(db()).getEmpresaPrincipal()->codigoMunicipioIbge.value_or(QString()),
              QString::fromUtf8(c.codigoGuardado))
        << c.cidade;
  }

  // the stores' writer, both ways in
  FilialRepository lojas(db());
  const std::optional<FilialModel> matriz = lojas.getMatriz();
  ASSERT_TRUE(matriz.has_value());
  // The head office moves to Campinas still carrying 1501402. The update must replace that with
  // 3509502, although the caller supplied a code.
  FilialModel loja = *matriz;
  loja.uf = QStringLiteral("SP");
  loja.cidade = QStringLiteral("Campinas");
  loja.codigoMunicipioIbge = QStringLiteral("1501402");
  {
    const auto preparo = preparoDoTeste();
    lojas.update(loja);
  }
  EXPECT_EQ(lojas.getById(loja.id)->codigoMunicipioIbge.value_or(QString()), QStringLiteral("3509502"));
  // The insert path uses a copy with its own id and store code, not marked as head office and
  // without a CNPJ, so it does not repeat the head office's identity. Santos must give 3548500.
  FilialModel nova = loja;
  nova.id = QStringLiteral("filial-campinas-2");
  nova.codigo = QStringLiteral("02");
  nova.isMatriz = false;
  nova.cnpj.reset();
  nova.cidade = QStringLiteral("Santos");
  {
    const auto preparo = preparoDoTeste();
    lojas.insert(nova);
  }
  EXPECT_EQ(lojas.getById(nova.id)->codigoMunicipioIbge.value_or(QString()), QStringLiteral("3548500"));
}

TEST_F(EmpresaDados, FailedFiscalWriteLeavesCompanyAndSettingsUnchanged) {
  // Called for its effect, as the result is dropped: any row this first read creates has to exist
  // before the snapshot below, or the comparison would fail for the wrong reason.
  EmpresaRepository(db()).getEmpresaPrincipal();
  const DbRows antes = db()->rawQuery(QStringLiteral("SELECT * FROM empresa"));
  EmpresaDadosService::Dependencias d;
  bool enviou = false;
  d.enviar = [&enviou](const EmpresaModel&, const QString&) {
    enviou = true;
    return EnvioEmpresaResultado{true, {}};
  };
  // The replacement really writes the fiscal row in the caller's transaction and only then throws.
  // The failure thus comes after work has been done, and the rollback has something to undo.
  d.gravarFiscal = [](DatabaseTransaction& tx, const EmpresaFiscalConfigModel& c) {
    {
      const auto preparo = preparoDoTeste();
      FiscalConfigRepository(tx).salvar(c);
    }
    throw AppException(QStringLiteral("disco cheio"));
  };
  EmpresaDadosService s(d);
  EXPECT_THROW(s.salvar(pedido(formSaoPaulo())), AppException);
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT * FROM empresa")), antes);
  EXPECT_EQ(config(QStringLiteral("razao_social")), QStringLiteral("Mercado Antigo"));
  // No `uf` was seeded, so a value here could only come from the save that failed.
  EXPECT_TRUE(config(QStringLiteral("uf")).isEmpty());
  // The send must wait for the local transaction to succeed. Otherwise the server would hold data
  // this installation does not.
  EXPECT_FALSE(enviou);
}

TEST_F(EmpresaDados, ExtraRowsOfTheSaveRollBackWithIt) {
  EmpresaDadosPedido p = pedido(formSaoPaulo());
  // `gravarExtra` lets a caller add rows to the same transaction. It writes one and throws, so
  // both that row and the company's new name must vanish.
  p.gravarExtra = [](DatabaseTransaction& tx) {
    ConfiguracaoRepository::set(tx, QStringLiteral("marcador"), QStringLiteral("x"));
    throw AppException(QStringLiteral("falha na etiqueta"));
  };
  EXPECT_THROW(servico(true).salvar(p), AppException);
  EXPECT_TRUE(config(QStringLiteral("marcador")).isEmpty());
  EXPECT_EQ(config(QStringLiteral("razao_social")), QStringLiteral("Mercado Antigo"));
}

// --- the protection passphrase

TEST_F(EmpresaDados, PassphraseChangeRefusedWhileASecretWouldBecomeUnreadable) {
  {
    const auto preparo = preparoDoTeste();
    // This key is stored encrypted under the current passphrase, which makes it a secret for the
    // analysis below.
    ConfiguracaoRepository(db()).set(QStringLiteral("email_smtp_senha"), QStringLiteral("senha-smtp"));
  }
  const QString guardado = config(QStringLiteral("email_smtp_senha"));
  FraseProtecaoService s(db());
  // `analisar` only counts. The stored password opens with the current passphrase but not with the
  // proposed one, so the single secret is also the single loss.
  const FraseProtecaoAnalise a = s.analisar(QStringLiteral("outra-frase-da-empresa"));
  EXPECT_EQ(a.segredos, 1);
  EXPECT_EQ(a.perdidos, 1);
  // `false` means the caller has not agreed to re-encryption. The change must throw and leave both
  // the passphrase and the stored text as they were.
  EXPECT_THROW(s.aplicar(QStringLiteral("outra-frase-da-empresa"), false), AppException);
  EXPECT_EQ(ProtecaoSegredos::passphrase(), kFraseLocal);
  EXPECT_EQ(config(QStringLiteral("email_smtp_senha")), guardado);
  // A phrase that is too short is refused even with re-encryption allowed.
  EXPECT_THROW(s.aplicar(QStringLiteral("curta"), true), AppException);
  EXPECT_EQ(ProtecaoSegredos::passphrase(), kFraseLocal);
}

TEST_F(EmpresaDados, PassphraseChangeReencryptsEverySecretInTheSameStep) {
  {
    const auto preparo = preparoDoTeste();
    // Two secrets and one plain setting: the secrets must be rewritten and the telephone left
    // alone.
    ConfiguracaoRepository(db()).setAll({{QStringLiteral("email_smtp_senha"), QStringLiteral("senha-smtp")},
                                         {QStringLiteral("saas_api_token"), QStringLiteral("token-123")},
                                         {QStringLiteral("telefone"), QStringLiteral("1133334444")}});
  }
  const QString nova = QStringLiteral("nova-frase-da-empresa-toda");
  FraseProtecaoService(db()).aplicar(nova, true);
  EXPECT_EQ(ProtecaoSegredos::passphrase(), nova);
  const ConfiguracaoRepository repo(db());
  // The repository now decrypts with the new passphrase, so reading the original text shows that
  // the rows were re-encrypted along with the change.
  EXPECT_EQ(repo.get(QStringLiteral("email_smtp_senha")), QStringLiteral("senha-smtp"));
  EXPECT_EQ(repo.get(QStringLiteral("saas_api_token")), QStringLiteral("token-123"));
  EXPECT_EQ(config(QStringLiteral("telefone")), QStringLiteral("1133334444"));
  // The old passphrase no longer opens the stored row. Without this check, a change that left the
  // old encryption in the table could go unnoticed.
  EXPECT_FALSE(ConfiguracaoRepository::fromStoredWith(kFraseLocal, QStringLiteral("email_smtp_senha"),
                                                      config(QStringLiteral("email_smtp_senha")))
                   .has_value());
}

TEST_F(EmpresaDados, PassphraseOfAnotherTerminalIsTakenWhenItReadsTheStoredSecrets) {
  // rows written by a terminal of the company that holds another passphrase
  const QString daEmpresa = QStringLiteral("frase-do-primeiro-terminal");
  {
    const auto preparo = preparoDoTeste();
    // Written by SQL with `toStoredWith`, because the repository's own `set` would encrypt with
    // this installation's passphrase instead.
    db()->rawUpdate(QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES (?, ?)"),
                    {QStringLiteral("email_smtp_senha"),
                     ConfiguracaoRepository::toStoredWith(daEmpresa, QStringLiteral("email_smtp_senha"),
                                                          QStringLiteral("senha-smtp"))});
  }
  // A secret the current passphrase cannot open reads as empty. It does not throw, and the
  // encrypted text is not handed out.
  EXPECT_TRUE(ConfiguracaoRepository(db()).get(QStringLiteral("email_smtp_senha")).isEmpty());
  // `false` is enough here: no secret is readable now and the one stored opens with the new
  // phrase, so nothing is lost and nothing needs re-encrypting.
  const FraseProtecaoAnalise a = FraseProtecaoService(db()).aplicar(daEmpresa, false);
  EXPECT_EQ(a.legiveisAtual, 0);
  EXPECT_EQ(a.legiveisNova, 1);
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("email_smtp_senha")), QStringLiteral("senha-smtp"));
}

TEST_F(EmpresaDados, PassphraseChangeReencryptsTheCertificatePasswordsToo) {
  FiscalConfigService& fiscal = FiscalConfigService::instance();
  EmpresaCertificadoDigitalModel c;
  c.id = QStringLiteral("cert-1");
  c.empresaId = QStringLiteral("empresa-principal");
  c.nomeArquivo = QStringLiteral("empresa.pfx");
  // The password is encrypted under the starting passphrase. Cipher text and nonce belong
  // together, and decryption needs both.
  std::tie(c.senhaCriptografada, c.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(QStringLiteral("s3nh@"));
  EmpresaRepository(db()).getEmpresaPrincipal();
  {
    const auto preparo = preparoDoTeste();
    fiscal.salvarCertificadoDigital(c);
  }
  const QString nova = QStringLiteral("nova-frase-da-empresa-toda");
  // Certificate passwords count as secrets as well, although they are not kept in the settings
  // table. Without leave to re-encrypt, this one alone blocks the change.
  EXPECT_THROW(FraseProtecaoService(db()).aplicar(nova, false), AppException);
  FraseProtecaoService(db()).aplicar(nova, true);
  const auto lido = fiscal.getCertificadoDigital(QStringLiteral("empresa-principal"));
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(CriptografiaFiscalService::instance().descriptografarSenha(lido->senhaCriptografada, lido->senhaNonce),
            std::optional<QString>(QStringLiteral("s3nh@")));
  // Re-encryption must draw a new nonce and store it with the new cipher text, not reuse the old
  // one.
  EXPECT_NE(lido->senhaNonce, c.senhaNonce);
}

TEST_F(EmpresaDados, CompanyFiscalOperationsFixSeriesAuditAndKeepOneCertificate) {
  {
    const auto preparo = preparoDoTeste();
    // The state has to be in the settings before the company is first read below, since the audit
    // text checked at the end names PA.
    db()->rawUpdate(QStringLiteral("INSERT OR REPLACE INTO configuracoes (chave, valor) VALUES ('uf', 'PA')"));
  }
  EmpresaRepository(db()).getEmpresaPrincipal();
  FiscalConfigService& fiscal = FiscalConfigService::instance();
  auto c = fiscal.getConfiguracaoFiscal(QStringLiteral("empresa-principal"));
  // Neither "890" nor "abc" is kept as a series: both are saved as "1", and the save does not
  // throw.
  c.serieNfe = QStringLiteral("890");
  c.serieNfce = QStringLiteral("abc");
  c.ambiente = AmbienteFiscal::producao;
  {
    const auto preparo = preparoDoTeste();
    fiscal.salvarConfiguracaoFiscal(c);
  }
  const auto lida = fiscal.getConfiguracaoFiscal(QStringLiteral("empresa-principal"));
  EXPECT_EQ(lida.serieNfe, QStringLiteral("1"));
  EXPECT_EQ(lida.serieNfce, QStringLiteral("1"));
  // Read past the service, this shows that the correction is in the stored row and not made only
  // on reading.
  EXPECT_EQ(FiscalConfigRepository(db()).getPorEmpresaId(QStringLiteral("empresa-principal"))->serieNfe,
            QStringLiteral("1"));

  EmpresaCertificadoDigitalModel cert;
  cert.empresaId = QStringLiteral("empresa-principal");
  cert.nomeArquivo = QStringLiteral("a.pfx");
  cert.titular = QStringLiteral("PRIMEIRO");
  {
    const auto preparo = preparoDoTeste();
    fiscal.salvarCertificadoDigital(cert);
  }
  // A different id for the same company must replace the stored certificate, not add a second one.
  // The count of 1 and the holder "SEGUNDO" show it.
  cert.id = QStringLiteral("outro-id");
  cert.titular = QStringLiteral("SEGUNDO");
  {
    const auto preparo = preparoDoTeste();
    fiscal.salvarCertificadoDigital(cert);
  }
  EXPECT_EQ(db()->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa_certificado_digital")), 1);
  EXPECT_EQ(fiscal.getCertificadoDigital(QStringLiteral("empresa-principal"))->titular.value_or(QString()),
            QStringLiteral("SEGUNDO"));

  // `rowid` order is the order of writing here: the parameter save first, then the two certificate
  // saves.
  const DbRows audit = db()->rawQuery(
      QStringLiteral("SELECT categoria, operacao, entidade_tipo, detalhes FROM auditoria_fiscal ORDER BY rowid"));
  // An `ASSERT`, because the indexes 0 and 2 used below would be out of range in a shorter list.
  ASSERT_EQ(audit.size(), 3);
  EXPECT_EQ(audit[0].value(QStringLiteral("operacao")).toString(), QStringLiteral("ATUALIZACAO_PARAMETROS_SEFAZ"));
  EXPECT_EQ(audit[0].value(QStringLiteral("detalhes")).toString(),
            QStringLiteral("Parâmetros fiscais alterados: Ambiente: Produção, UF: PA, Status: Não configurada."));
  // Index 2 is the second certificate save. No expiry date was set on it, so the text says "N/D".
  EXPECT_EQ(audit[2].value(QStringLiteral("categoria")).toString(), QStringLiteral("CERTIFICADO_DIGITAL"));
  EXPECT_EQ(audit[2].value(QStringLiteral("detalhes")).toString(),
            QStringLiteral("Certificado A1 armazenado no cofre SQLite. Titular: SEGUNDO, Vencimento: N/D."));
}
