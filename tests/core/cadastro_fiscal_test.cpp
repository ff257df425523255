// The company fiscal settings save, the series operations of the numbering screen and the
// natures' use checks and deletion, on a local file as the program builds it.
#include "support/banco_modelo.h"

#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/document_normalizer.h"
#include "doubles/test_pfx.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "services/fiscal/empresa_cadastro_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "support/direitos_do_teste.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Gives each test its own copy of the model database in a temporary folder, with one company,
// emp-1. The scope held in preparo_ is a member, so it opens before SetUp and closes after
// TearDown, and covers the whole test body.
class CadastroFiscalTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // The copy is put in place before the database is asked for, so the handle in db belongs to this
  // test's file. The passphrase is set before any test saves a certificate password.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    {
      const auto preparo = preparoDoTeste();
      // The CNPJ is empty so that a save can be seen to fill it. PA, 15 and CRT 1 differ from what
      // pedido() asks for, which lets a test tell a saved company from an untouched one.
      db->execute(
          "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
          "('emp-1', '', 'Mercado Teste', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
    }
  }
  // The audit user and the open database are shared by the whole process; left in place, they
  // would reach the next test. Closing here also comes before dir_ removes the folder.
  void TearDown() override {
    AuditContext::clear();
    DatabaseHelper::instance().close();
  }

  // Gives -1 when the query yields no value, so a missing row cannot pass for a count of 0.
  qint64 valor(const QString& sql, const QVariantList& args = {}) { return db->firstIntValue(sql, args).value_or(-1); }
  // Returns the first value of the first row, so the query should select a single column. No row
  // gives "<nenhuma>", which keeps it apart from an empty column.
  QString texto(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db->rawQuery(sql, args);
    return r.isEmpty() ? QStringLiteral("<nenhuma>") : r.first().values().value(0).toString();
  }
  // An empty result means that nothing was thrown. Exceptions of other types are not caught and
  // fail the test.
  QString mensagemDe(const std::function<void()>& f) {
    try {
      f();
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  }

  // What the screen holds after loading the company.
  CadastroFiscalPedido pedido() {
    CadastroFiscalPedido p;
    p.empresa = EmpresaRepository_principal();
    // Loading is not a pure read: it creates the settings row when the company has none, which
    // matters to tests that count rows.
    p.configuracao = FiscalConfigService::instance().getConfiguracaoFiscal(QStringLiteral("emp-1"));
    p.certificado = FiscalConfigService::instance().getCertificadoDigital(QStringLiteral("emp-1"));
    // A separate copy: tests edit valores while configuracao keeps what was loaded, as on a screen
    // with unsaved changes.
    p.valores = *p.configuracao;
    // State, IBGE code and regime are all changed from the stored PA, 15 and 1, so even an
    // otherwise untouched request has something to write.
    p.uf = QStringLiteral("SP");
    p.codigoUfIbge = QStringLiteral("35");
    p.crt = QStringLiteral("3");
    p.origemCertificado = QStringLiteral("ARQUIVO");
    return p;
  }
  // Relies on the row inserted by SetUp; first() has no answer for an empty result.
  std::optional<EmpresaModel> EmpresaRepository_principal() {
    const DbRows r = db->rawQuery("SELECT * FROM empresa WHERE id = 'emp-1'");
    return EmpresaModel::fromMap(r.first());
  }
  // Counts the rows of the whole table, not those of one company.
  int certificados() { return static_cast<int>(valor("SELECT COUNT(*) FROM empresa_certificado_digital")); }
  int auditoria(const QString& categoria) {
    return static_cast<int>(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = ?", {categoria}));
  }

  // Declared before db and so destroyed after it: the handle is released before the folder goes
  // away.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
};

}  // namespace

// Follows one full save from typed text to stored rows: certificate, company, settings, number
// sequences, global settings and audit. The second half saves again to see what clearing a field
// does.
TEST_F(CadastroFiscalTest, APfxWithItsPasswordIsStoredWithEverythingElseInOneSave) {
  TestPfx pfx;
  CadastroFiscalPedido p = pedido();
  p.arquivo = pfx.gerar();
  p.arquivoNome = QStringLiteral("loja.pfx");
  p.senha = QStringLiteral(" segredo123 ");
  p.serieNfce = QStringLiteral("01");
  p.serieNfe = QStringLiteral(" 7 ");
  // Neither a word nor an empty field is an error here: both this and the interval below are
  // stored as 30.
  p.timeoutConexao = QStringLiteral("abc");
  p.intervaloRetentativa = QString();
  p.cscNfce = QStringLiteral("CSC-SEGREDO");
  // The environment chosen here decides where the sequences are created and what the global
  // fiscal_ambiente holds, both checked below.
  p.valores.ambiente = AmbienteFiscal::producao;

  const CadastroFiscalResultado r = EmpresaCadastroFiscalService().salvar(p);
  ASSERT_TRUE(r.sucesso()) << r.mensagem.toStdString();
  EXPECT_TRUE(r.certificadoGravado);

  EXPECT_EQ(certificados(), 1);
  // The blob has the size of the file handed in, so the certificate is stored whole.
  EXPECT_EQ(valor("SELECT length(certificado_blob) FROM empresa_certificado_digital"), p.arquivo->size());
  EXPECT_EQ(texto("SELECT length(certificado_hash) FROM empresa_certificado_digital"), QStringLiteral("64"));
  // The password is kept as an encrypted value with its nonce; the test asks only that both are
  // there.
  EXPECT_GT(valor("SELECT length(senha_criptografada) FROM empresa_certificado_digital"), 0);
  EXPECT_GT(valor("SELECT length(senha_nonce) FROM empresa_certificado_digital"), 0);
  EXPECT_EQ(texto("SELECT nome_arquivo FROM empresa_certificado_digital"), QStringLiteral("loja.pfx"));
  // the company had no CNPJ: it takes the certificate's
  EXPECT_EQ(texto("SELECT cnpj FROM empresa WHERE id = 'emp-1'"), QStringLiteral("11222333000181"));
  // Joins three columns to compare them at once: SP, 35 and 3 read as SP353.
  EXPECT_EQ(texto("SELECT uf || codigo_uf_ibge || crt FROM empresa WHERE id = 'emp-1'"), QStringLiteral("SP353"));

  const auto c = FiscalConfigService::instance().getConfiguracaoFiscal(QStringLiteral("emp-1"));
  EXPECT_EQ(c.serieNfce, QStringLiteral("1"));  // typed "01", stored as its whole number
  EXPECT_EQ(c.serieNfe, QStringLiteral("7"));
  EXPECT_EQ(c.timeoutConexao, 30);
  EXPECT_EQ(c.intervaloRetentativaSegundos, 30);
  EXPECT_EQ(c.cscNfce.value_or(QString()), QStringLiteral("CSC-SEGREDO"));
  EXPECT_EQ(c.statusIntegracao, StatusIntegracaoFiscal::operacional);
  // The save also creates the sequences, under the cleaned series: model 65 (NFC-e) with "1" from
  // "01", and model 55 (NF-e) with "7" from " 7 ".
  EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'emp-1' AND ambiente = 'PRODUCAO' AND "
                  "((modelo = '65' AND serie = '1') OR (modelo = '55' AND serie = '7'))"),
            2);
  // Environment and state code are also written to the global settings table, in the same save.
  EXPECT_EQ(texto("SELECT valor FROM configuracoes WHERE chave = 'fiscal_ambiente'"), QStringLiteral("1"));
  EXPECT_EQ(texto("SELECT valor FROM configuracoes WHERE chave = 'codigo_uf_ibge'"), QStringLiteral("35"));
  EXPECT_EQ(auditoria(QStringLiteral("CERTIFICADO_DIGITAL")), 1);
  EXPECT_EQ(auditoria(QStringLiteral("CONFIGURACAO_FISCAL")), 1);
  EXPECT_GE(auditoria(QStringLiteral("CADASTRO_EMPRESA")), 1);

  // clearing the CSC and the complementary texts stores them empty
  CadastroFiscalPedido depois = pedido();
  depois.cscNfce.clear();
  depois.informacoesComplementares.clear();
  // This request carries neither file nor password, which the service takes as "keep the
  // certificate" and not as "remove it".
  ASSERT_TRUE(EmpresaCadastroFiscalService().salvar(depois).sucesso());
  const auto limpa = FiscalConfigService::instance().getConfiguracaoFiscal(QStringLiteral("emp-1"));
  // A cleared CSC reads back as absent, not as an empty text.
  EXPECT_FALSE(limpa.cscNfce.has_value());
  EXPECT_EQ(certificados(), 1);  // no file, no password: the certificate stays
}

// A certificate signs for its own company: its CNPJ is read from the name or from the ICP-Brasil
// otherName, one of another base is refused before anything is written, another establishment
// of the same company is taken, and an expired one is kept with a warning, never a plain success.
TEST_F(CadastroFiscalTest, ACertificateOfAnotherCompanyIsRefusedAndAnExpiredOneWarns) {
  {
    const auto preparo = preparoDoTeste();
    // The company needs a CNPJ of its own here; with an empty one it would take the certificate's,
    // as in the test above, and there would be nothing to conflict with.
    db->execute("UPDATE empresa SET cnpj = '11222333000181' WHERE id = 'emp-1'");
  }
  // Shares the first eight digits, 11222333, with the company, followed by establishment 0002. The
  // check digits depend on those twelve digits, so they are computed.
  const QString filial = QStringLiteral("112223330002") + DocumentNormalizer::cnpjCheckDigits("112223330002");
  // One certificate and its expected fate. An empty titulo means the save must succeed, and only
  // then are cnpjGuardado and aviso looked at.
  struct Caso {
    const char* nome;
    QString commonName;
    QString otherName;
    int validadeDias;
    std::optional<QString> titulo;        // none: saved
    std::optional<QString> cnpjGuardado;  // when saved
    bool aviso;
  };
  // A certificate that names no CNPJ is refused just like one of another company. The last row is
  // valid for -3 days, that is, already expired.
  const Caso casos[] = {
      {"outro CNPJ no nome",
       QStringLiteral("OUTRA EMPRESA LTDA:99888777000100"),
       {},
       365,
       QStringLiteral("Certificado de Outra Empresa"),
       {},
       false},
      {"outro CNPJ no otherName",
       QStringLiteral("OUTRA EMPRESA LTDA"),
       QStringLiteral("99888777000100"),
       365,
       QStringLiteral("Certificado de Outra Empresa"),
       {},
       false},
      {"sem CNPJ algum",
       QStringLiteral("FULANO DE TAL"),
       {},
       365,
       QStringLiteral("Certificado de Outra Empresa"),
       {},
       false},
      {"CNPJ só no otherName",
       QStringLiteral("EMPRESA TESTE LTDA"),
       QStringLiteral("11222333000181"),
       365,
       {},
       QStringLiteral("11222333000181"),
       false},
      {"outro estabelecimento da empresa", QStringLiteral("EMPRESA TESTE LTDA:") + filial, {}, 365, {}, filial, false},
      {"vencido",
       QStringLiteral("EMPRESA TESTE LTDA:11222333000181"),
       {},
       -3,
       {},
       QStringLiteral("11222333000181"),
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      const auto preparo = preparoDoTeste();
      // Starts each case with no certificate, so a count of 0 proves the refusal wrote none, and
      // the query on a saved one reads this case's row.
      db->execute("DELETE FROM empresa_certificado_digital");
    }
    TestPfx pfx;
    pfx.commonName = c.commonName;
    pfx.cnpjOtherName = c.otherName;
    pfx.validadeDias = c.validadeDias;
    CadastroFiscalPedido p = pedido();
    p.arquivo = pfx.gerar();
    p.senha = pfx.senha;
    const CadastroFiscalResultado r = EmpresaCadastroFiscalService().salvar(p);
    // Refused cases end inside this block; what follows it is for saved certificates only.
    if (c.titulo) {
      EXPECT_FALSE(r.sucesso());
      EXPECT_EQ(r.titulo, *c.titulo);
      EXPECT_TRUE(r.mensagem.contains(QStringLiteral("certificado A1 (e-CNPJ)"))) << r.mensagem.toStdString();
      EXPECT_EQ(certificados(), 0);
      continue;
    }
    ASSERT_TRUE(r.sucesso()) << r.mensagem.toStdString();
    EXPECT_EQ(texto("SELECT cnpj_certificado FROM empresa_certificado_digital"), *c.cnpjGuardado);
    EXPECT_EQ(r.aviso.has_value(), c.aviso);
    // Compares two truth values: the plain success title must appear exactly when there is no
    // warning.
    EXPECT_EQ(r.titulo == QStringLiteral("Configurações Salvas com Sucesso!"), !c.aviso) << r.titulo.toStdString();
    if (c.aviso) {
      EXPECT_TRUE(r.aviso->contains(QStringLiteral("venceu em"))) << r.aviso->toStdString();
    }
  }
  // The branch's certificate was saved with its own CNPJ, yet the company keeps the one it had:
  // the certificate's number fills an empty field and does not replace a filled one.
  EXPECT_EQ(texto("SELECT cnpj FROM empresa WHERE id = 'emp-1'"), QStringLiteral("11222333000181"));
}

// Spoils one request at a time and checks that the title names the right problem and that
// certificate, sequences, settings, company and audit stay as they were.
TEST_F(CadastroFiscalTest, RefusalsWriteNothing) {
  TestPfx pfx;
  // A real certificate, made once and shared by the cases, so that in "senha errada" the password
  // is the only thing wrong.
  const QByteArray arquivo = pfx.gerar();
  struct Caso {
    // preparar receives a request that is otherwise ready to save and damages it; titulo is the
    // refusal expected.
    const char* nome;
    std::function<void(CadastroFiscalPedido&)> preparar;
    QString titulo;
  };
  // The series must be a whole number within limits: 0, 890, -1 and "abc" are all refused. In the
  // last row both series are bad, and the NFC-e title shows which one is checked first.
  const QList<Caso> casos = {
      {"senha errada", [&](CadastroFiscalPedido& p) { p.arquivo = arquivo, p.senha = QStringLiteral("errada"); },
       QStringLiteral("Falha na Validação do Certificado")},
      {"arquivo sem senha", [&](CadastroFiscalPedido& p) { p.arquivo = arquivo; },
       QStringLiteral("Senha do Certificado Obrigatória")},
      {"senha sem arquivo", [&](CadastroFiscalPedido& p) { p.senha = QStringLiteral("segredo123"); },
       QStringLiteral("Arquivo do Certificado Necessário")},
      {"NFC-e série 0", [&](CadastroFiscalPedido& p) { p.serieNfce = QStringLiteral("0"); },
       QStringLiteral("Série da NFC-e Inválida")},
      {"NFC-e série 890", [&](CadastroFiscalPedido& p) { p.serieNfce = QStringLiteral("890"); },
       QStringLiteral("Série da NFC-e Inválida")},
      {"NF-e série abc", [&](CadastroFiscalPedido& p) { p.serieNfe = QStringLiteral("abc"); },
       QStringLiteral("Série da NF-e Inválida")},
      {"NF-e série negativa", [&](CadastroFiscalPedido& p) { p.serieNfe = QStringLiteral("-1"); },
       QStringLiteral("Série da NF-e Inválida")},
      // a company without a state is asked for one, never given a default
      {"sem UF", [&](CadastroFiscalPedido& p) { p.uf.clear(), p.codigoUfIbge.clear(); },
       QStringLiteral("Estado (UF) Obrigatório")},
      {"UF inexistente", [&](CadastroFiscalPedido& p) { p.uf = QStringLiteral("XX"); },
       QStringLiteral("Estado (UF) Obrigatório")},
      {"ambas inválidas: a NFC-e primeiro",
       [&](CadastroFiscalPedido& p) { p.serieNfe = QString(), p.serieNfce = QStringLiteral("999"); },
       QStringLiteral("Série da NFC-e Inválida")},
  };
  pedido();  // loading creates the settings row
  // Both counts are taken after that first load. Taken before it, the settings count would be one
  // short and the first case would fail with nothing wrong in the save.
  const qint64 series = valor("SELECT COUNT(*) FROM fiscal_sequencia");
  const qint64 configs = valor("SELECT COUNT(*) FROM empresa_fiscal_config");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    CadastroFiscalPedido p = pedido();
    // Production has its own sequences, so a save that went too far would add rows and show in the
    // count below.
    p.valores.ambiente = AmbienteFiscal::producao;
    c.preparar(p);
    const CadastroFiscalResultado r = EmpresaCadastroFiscalService().salvar(p);
    EXPECT_FALSE(r.sucesso());
    EXPECT_EQ(r.titulo, c.titulo);
    EXPECT_EQ(certificados(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM fiscal_sequencia"), series);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM empresa_fiscal_config"), configs);
    // No request asks for PA, so finding it still there means the company row was not updated.
    EXPECT_EQ(texto("SELECT uf FROM empresa WHERE id = 'emp-1'"), QStringLiteral("PA"));
    EXPECT_EQ(auditoria(QStringLiteral("CONFIGURACAO_FISCAL")), 0);
  }
  // a series not issued is not checked
  CadastroFiscalPedido p = pedido();
  // The same "abc" is refused in the table above while NF-e is being issued; with it switched off,
  // the field is ignored and the save goes through.
  p.valores.emitirNfe = false;
  p.serieNfe = QStringLiteral("abc");
  EXPECT_TRUE(EmpresaCadastroFiscalService().salvar(p).sucesso());
}

// Makes one of the writes fail inside the database and checks that the rest of the save is undone
// with it.
TEST_F(CadastroFiscalTest, AFailedGlobalSettingsWriteUndoesTheSaveAndIsReported) {
  {
    const auto preparo = preparoDoTeste();
    // The trigger stops only the insert of the fiscal_ambiente key, so the other writes of the
    // save are free to succeed. Its text must reach the user in the message.
    db->execute(
        "CREATE TRIGGER recusa_config BEFORE INSERT ON configuracoes WHEN NEW.chave = 'fiscal_ambiente' "
        "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  }
  CadastroFiscalPedido p = pedido();
  p.cscNfce = QStringLiteral("NOVO");
  const CadastroFiscalResultado r = EmpresaCadastroFiscalService().salvar(p);
  EXPECT_FALSE(r.sucesso());
  EXPECT_EQ(r.titulo, QStringLiteral("Erro ao Salvar Configurações"));
  EXPECT_TRUE(r.mensagem.contains(QStringLiteral("disco cheio"))) << r.mensagem.toStdString();
  // Settings and company sit in different tables from the one that failed; both being unchanged
  // shows that the save is a single transaction.
  EXPECT_FALSE(FiscalConfigService::instance().getConfiguracaoFiscal(QStringLiteral("emp-1")).cscNfce.has_value());
  EXPECT_EQ(texto("SELECT uf FROM empresa WHERE id = 'emp-1'"), QStringLiteral("PA"));
}

// Takes one series through its life: lock and unlock, number adjustment and transfer between two
// computers. The steps build on each other, as all of them work on the sequence created at the
// start.
TEST_F(CadastroFiscalTest, SeriesOperationsAuditTheUserAndCompany) {
  // Audit rows take company and user from this context; the counts below search for this name.
  AuditContext::setUsuario(QStringLiteral("emp-1"), std::nullopt, QStringLiteral("u-9"), QStringLiteral("Marta Caixa"));
  // the numbering screen's act, granted as the access guard grants it
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
  FiscalSequenciaRepository repo;
  // Creates series 3 of model 65 as belonging to term-a, the origin in the transfers further down.
  const auto s = repo.obterOuCriarSequencia("HOMOLOGACAO", "emp-1", "65", "3", {}, "term-a", {}, {}).sequencia;

  repo.alternarBloqueioSerie(true, s.id);
  EXPECT_EQ(valor("SELECT bloqueado FROM fiscal_sequencia WHERE id = ?", {s.id}), 1);
  repo.alternarBloqueioSerie(false, s.id);
  EXPECT_EQ(valor("SELECT bloqueado FROM fiscal_sequencia WHERE id = ?", {s.id}), 0);
  // One row for the lock and one for the unlock.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao IN ('BLOQUEIO_SERIE', 'DESBLOQUEIO_SERIE') "
                  "AND empresa_id = 'emp-1' AND usuario_nome = 'Marta Caixa'"),
            2);

  // going back needs 15 characters of justification; 14 are refused
  repo.ajustarNumeroInicial("HOMOLOGACAO", "emp-1", std::nullopt, "65", 10, "3");
  // Moving up to 10 needed no justification. This text has 17 characters with its four spaces and
  // 13 without them, so the refusal shows that padding does not count towards the 15.
  EXPECT_EQ(mensagemDe([&] {
              repo.ajustarNumeroInicial("HOMOLOGACAO", "emp-1", QStringLiteral("  14 caracteres  "), "65", 9, "3");
            }),
            QStringLiteral("Não é permitido retroceder a numeração fiscal de 10 para 9 sem uma justificativa técnica "
                           "formal detalhada (mínimo 15 caracteres)."));
  // Exactly 15 characters, the shortest justification accepted, and the number goes back from 10
  // to 9.
  repo.ajustarNumeroInicial("HOMOLOGACAO", "emp-1", QStringLiteral("15 caracteres!!"), "65", 9, "3");
  EXPECT_EQ(valor("SELECT ultimo_numero FROM fiscal_sequencia WHERE id = ?", {s.id}), 9);
  // The justification is long enough here, so the refusal is about the number itself: no reason
  // makes a negative one acceptable.
  EXPECT_EQ(mensagemDe([&] {
              repo.ajustarNumeroInicial("HOMOLOGACAO", "emp-1", QStringLiteral("justificativa longa"), "65", -1, "3");
            }),
            QStringLiteral("O número fiscal não pode ser negativo."));

  // a transfer waits for the origin's reserved numbers of this company
  {
    const auto preparo = preparoDoTeste();
    // The computers inserted next point to a branch 'f' that this test does not create, which
    // enforced foreign keys would reject.
    db->execute("PRAGMA foreign_keys = OFF");
  }
  {
    const auto preparo = preparoDoTeste();
    // Only term-a starts with series 3; term-b has none, so a transfer can be seen on both rows.
    db->execute(
        "INSERT INTO loja_computadores (id, empresa_id, filial_id, nome, serie_nfce, criado_em, atualizado_em) "
        "VALUES ('term-a', 'emp-1', 'f', 'Caixa A', '3', '2026-01-01', '2026-01-01'), ('term-b', 'emp-1', 'f', "
        "'Caixa B', NULL, '2026-01-01', '2026-01-01')");
  }
  // a computer that is not there takes no series
  EXPECT_EQ(
      mensagemDe([&] { repo.transferirSerie("HOMOLOGACAO", "emp-1", "Troca do computador", "65", "term-x", "3"); }),
      QStringLiteral("O terminal de destino não foi encontrado."));
  // A refused transfer leaves the series with its origin.
  EXPECT_EQ(texto("SELECT terminal_id FROM fiscal_sequencia WHERE id = ?", {s.id}), QStringLiteral("term-a"));
  // Leaves one number reserved and unused at term-a, the "1 documento(s)" of the message below.
  repo.reservarProximoNumero("emp-1", "HOMOLOGACAO", "65", "3", std::nullopt, QStringLiteral("term-a"));
  EXPECT_TRUE(mensagemDe([&] {
                repo.transferirSerie("HOMOLOGACAO", "emp-1", "Troca do computador", "65", "term-b", "3");
              }).startsWith(QStringLiteral("O terminal de origem possui 1 documento(s)")));
  EXPECT_EQ(texto("SELECT terminal_id FROM fiscal_sequencia WHERE id = ?", {s.id}), QStringLiteral("term-a"));
  {
    const auto preparo = preparoDoTeste();
    // The reservation still exists but now belongs to another company, so it no longer holds back
    // this one's transfer.
    db->execute("UPDATE fiscal_reserva_numero SET empresa_id = 'outra'");
  }
  // The series is given as "03" and still finds sequence "3"; the computer's row also receives the
  // cleaned form.
  repo.transferirSerie("HOMOLOGACAO", "emp-1", "Troca do computador", "65", "term-b", "03");
  EXPECT_EQ(texto("SELECT terminal_id FROM fiscal_sequencia WHERE id = ?", {s.id}), QStringLiteral("term-b"));
  EXPECT_EQ(texto("SELECT serie_nfce FROM loja_computadores WHERE id = 'term-b'"), QStringLiteral("3"));
  // The origin must lose the series, or two computers would number under it. Read straight from
  // the row, because texto() turns a NULL into an empty text.
  EXPECT_TRUE(db->rawQuery("SELECT serie_nfce FROM loja_computadores WHERE id = 'term-a'")
                  .first()
                  .value(QStringLiteral("serie_nfce"))
                  .isNull());
  // Of the three transfers tried only the last went through, and only that one is audited.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'TRANSFERENCIA_SERIE' AND empresa_id = "
                  "'emp-1' AND usuario_nome = 'Marta Caixa'"),
            1);
}

// The tax regime, the series and the certificate are the company's: a user without the right to manage
// it is told so and nothing changes; with it the save goes through.
TEST_F(CadastroFiscalTest, TheFiscalSetUpIsSavedOnlyByWhoeverManagesTheCompany) {
  // Two users who differ in a single right: one may view the finances, the other may manage the
  // company.
  const QString vista = usuarioComDireitos(db, QStringLiteral("gerencia"), {QStringLiteral("FINANCIAL_VIEW")});
  const QString gestor = usuarioComDireitos(db, QStringLiteral("gestor"), {QStringLiteral("COMPANY_MANAGE")});
  entrarComo(db, vista);
  // Loading works without the right to manage. The same request is then saved by both users, so
  // the user is the only thing that changes between refusal and success.
  const CadastroFiscalPedido p = pedido();  // CRT 1 -> 3
  const CadastroFiscalResultado recusa = EmpresaCadastroFiscalService().salvar(p);
  EXPECT_FALSE(recusa.sucesso());
  // The message gives the right by its readable name, not by its code COMPANY_MANAGE.
  EXPECT_TRUE(recusa.mensagem.contains(QStringLiteral("Gerenciar Empresa"))) << recusa.mensagem.toStdString();
  EXPECT_EQ(texto("SELECT crt FROM empresa WHERE id = 'emp-1'"), QStringLiteral("1"));
  EXPECT_EQ(auditoria(QStringLiteral("CONFIGURACAO_FISCAL")), 0);

  entrarComo(db, gestor);
  ASSERT_TRUE(EmpresaCadastroFiscalService().salvar(p).sucesso());
  EXPECT_EQ(texto("SELECT crt FROM empresa WHERE id = 'emp-1'"), QStringLiteral("3"));
  EXPECT_EQ(auditoria(QStringLiteral("CONFIGURACAO_FISCAL")), 1);

  // deactivated since the login: refused at the next save
  {
    // The change is made as another terminal would make it, without touching the current login.
    // The refusal below therefore shows that the user is checked again at each save and not just
    // on entering.
    const EscopoDeOperacao outro = EscopoDeOperacao::sistema(QStringLiteral("outro terminal"));
    db->rawUpdate(QStringLiteral("UPDATE usuarios SET ativo = 0 WHERE id = ?"), {gestor});
  }
  CadastroFiscalPedido depois = pedido();
  // Asks for a regime other than the stored 3, so a save that slipped through would show in the
  // last check.
  depois.crt = QStringLiteral("1");
  const CadastroFiscalResultado inativo = EmpresaCadastroFiscalService().salvar(depois);
  EXPECT_FALSE(inativo.sucesso());
  EXPECT_TRUE(inativo.mensagem.contains(QStringLiteral("desativada"))) << inativo.mensagem.toStdString();
  EXPECT_EQ(texto("SELECT crt FROM empresa WHERE id = 'emp-1'"), QStringLiteral("3"));
}

// Deleting a nature only marks its row, since documents may still refer to it. The test counts its
// uses, deletes it and then looks at what is left in the row and in the audit.
TEST_F(CadastroFiscalTest, NaturesInUseAreCountedAndADeletionKeepsTheRow) {
  NaturezaOperacaoRepository repo;
  repo.sincronizarNaturezasOficiais();
  NaturezaOperacaoModel n;
  n.id = QStringLiteral("nat-teste");
  n.codigo = QStringLiteral("tst-1");
  n.descricao = QStringLiteral("Remessa de teste");
  n.ativo = true;
  {
    const auto preparo = preparoDoTeste();
    // Saved before the audit user is set, so the name found in the row later can only come from
    // the deletion.
    repo.salvar(n);
  }
  EXPECT_EQ(repo.verificarUsoTotal(n.id), 0);
  {
    const auto preparo = preparoDoTeste();
    // The document has no nature id, only the description in capitals, while the nature was saved
    // as "Remessa de teste". It must be found by text, whatever the case.
    db->execute(
        "INSERT INTO fiscal_documento (id, empresa_id, chave_acesso, data_emissao, criado_em, atualizado_em, "
        "natureza_operacao_id, natureza_operacao) VALUES ('d1', 'emp', 'k1', 'x', 'x', 'x', NULL, 'REMESSA DE TESTE')");
  }
  EXPECT_EQ(repo.verificarUsoEmDocumentos(n.id), 1);  // by its description
  EXPECT_EQ(repo.verificarUsoTotal(n.id), 1);

  AuditContext::setUsuario(QStringLiteral("emp-1"), std::nullopt, QStringLiteral("u-9"), QStringLiteral("Marta Caixa"));
  {
    // the screen's act: the right of the company's fiscal set-up
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")});
    // The nature has one use at this point and the deletion is still accepted.
    repo.excluir(n.id);
  }
  AuditContext::clear();
  // a nature that is not there: refused, no audit row for a deletion that did not happen
  const qint64 auditados = valor("SELECT COUNT(*) FROM audit_logs");
  // The count just before this call is the baseline: the exception must leave no audit row behind.
  EXPECT_THROW(repo.excluir(QStringLiteral("nat-inexistente")), AppException);
  EXPECT_EQ(valor("SELECT COUNT(*) FROM audit_logs"), auditados);
  const auto depois = repo.obterPorId(n.id);
  // The row is still found by its id after the deletion, now inactive.
  ASSERT_TRUE(depois.has_value());
  EXPECT_FALSE(depois->ativo);
  EXPECT_EQ(texto("SELECT motivo_exclusao FROM naturezas_operacao WHERE id = 'nat-teste'"),
            QStringLiteral("Inativação/exclusão lógica de natureza de operação"));
  // The assertion above guarantees the row, so a text that is not empty here is a real date and
  // not the marker for a missing row.
  EXPECT_FALSE(texto("SELECT deletado_em FROM naturezas_operacao WHERE id = 'nat-teste'").isEmpty());
  EXPECT_FALSE(texto("SELECT atualizado_em FROM naturezas_operacao WHERE id = 'nat-teste'").isEmpty());
  // A column name cannot be a bound parameter, so it is put into the SQL text; the names come from
  // this fixed list.
  for (const char* c : {"deletado_por", "atualizado_por"})
    EXPECT_EQ(texto(QStringLiteral("SELECT %1 FROM naturezas_operacao WHERE id = 'nat-teste'").arg(QLatin1String(c))),
              QStringLiteral("Marta Caixa"))
        << c;
  // One deletion gives one audit row; the earlier save of the same nature left none under this id.
  EXPECT_EQ(valor("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = 'nat-teste'"), 1);
}

// Checks values the model works out from its own fields, with no database: the group and subgroup
// shown on screen, the summary badge and whether the nature is a system default.
TEST(NaturezaOperacaoModelTest, GroupsAndSystemDefaults) {
  struct Caso {
    const char* codigo;
    const char* descricao;
    const char* movimento;
    const char* finalidade;
    QString categoria;
    QString subcategoria;
  };
  // The code can outweigh the description: DEV-001 is a purchase return though described as
  // "Retorno". With the neutral code X the description decides, with or without accents. Purpose
  // 2, an AJU code and an unknown movement all end in "Outros", even where the movement is a plain
  // SAIDA or ENTRADA.
  const QList<Caso> casos = {
      {"VND-001", "Venda", "SAIDA", "1", QStringLiteral("Saídas"), QStringLiteral("Vendas")},
      {"DEV-001", "Retorno", "ENTRADA", "1", QStringLiteral("Entradas"), QStringLiteral("Devoluções de Compra")},
      {"X", "DEVOLUCAO DE COMPRA", "ENTRADA", "4", QStringLiteral("Entradas"), QStringLiteral("Compras")},
      {"X", "Bonificação", "SAIDA", "1", QStringLiteral("Saídas"), QStringLiteral("Remessas")},
      {"X", "Qualquer", "SAIDA", "2", QStringLiteral("Outros"), QStringLiteral("Outros")},
      {"AJU-1", "Qualquer", "ENTRADA", "1", QStringLiteral("Outros"), QStringLiteral("Outros")},
      {"X", "Qualquer", "TRANSITO", "1", QStringLiteral("Outros"), QStringLiteral("Outros")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    NaturezaOperacaoModel n;
    n.codigo = QString::fromUtf8(c.codigo);
    n.descricao = QString::fromUtf8(c.descricao);
    n.tipoMovimento = QString::fromUtf8(c.movimento);
    n.finalidade = QString::fromUtf8(c.finalidade);
    EXPECT_EQ(n.categoria(), c.categoria);
    EXPECT_EQ(n.subcategoria(), c.subcategoria);
  }
  // The movement is left at its default here, and the badge shows that default to be an exit.
  // Purpose 3 reads as "Ajuste".
  NaturezaOperacaoModel n;
  n.id = QStringLiteral("outra");
  n.finalidade = QStringLiteral("3");
  n.operacaoFiscal = false;
  EXPECT_FALSE(n.padraoSistema());
  EXPECT_EQ(n.badgeResumo(), QStringLiteral("Saída · Ajuste · Não-Fiscal"));
  // Only the id changes between the two padraoSistema() checks, so it is the id that marks a
  // nature as a system default.
  n.id = QStringLiteral("nat-devolucao-x");
  EXPECT_TRUE(n.padraoSistema());
}
