// Terminal readiness, the sealed CSC, natures of operation and the company's diagnostic, on a
// local file as the program builds it.
#include "support/banco_modelo.h"

#include <QTemporaryDir>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "models/produto_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/empresa/frase_protecao_service.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/fiscal/fiscal_diagnostico_service.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// Checks readiness, the sealed CSC, natures of operation and the diagnostic against a database
// copy of its own for each test. Company rows go in by SQL, while certificates and CSC pass
// through FiscalConfigService, so the later reads meet data in the form the program stores.
// Database, passphrase and certificate folder are reached through process-wide singletons or
// statics, which is why SetUp sets them all again before each test. Writes made as preparation sit
// in small blocks holding a preparoDoTeste() scope, which ends before the code being judged is
// called.
class FiscalConfiguracaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a path in
    // a folder that was not created. TearDown still runs.
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db = DatabaseHelper::instance().database();
    // The passphrase outlives a test: the CSC test ends under a different one. Setting it here
    // keeps the tests independent of their order.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    CertificadoDigitalService::definirPastaRepositorioCertificados(dir_.filePath(QStringLiteral("loja-certs")));
  }
  void TearDown() override {
    // The folder is a static setting and dir_ is removed with the fixture, so a path left here
    // would point later tests at a deleted directory.
    CertificadoDigitalService::definirPastaRepositorioCertificados({});
    // Closed while dir_ still exists, since the temporary folder goes only when the fixture's
    // members are destroyed after TearDown.
    DatabaseHelper::instance().close();
  }

  // State PA, state code 15 and municipality 1505536 agree with each other, and CRT is 3. Later
  // tests break one of these at a time by UPDATE, so changing a value here shifts the diagnostic's
  // items and counts.
  void empresa(const QString& id, const QString& cnpj = QStringLiteral("12ABC34501DE35")) {
    {
      const auto preparo = preparoDoTeste();
      db->execute(
          "INSERT INTO empresa (id, cnpj, razao_social, inscricao_estadual, crt, logradouro, numero, bairro, "
          "cidade, codigo_municipio_ibge, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES (?, ?, "
          "'Mercado Teste', '274.918.663', '3', 'Rua A', '10', 'Centro', 'Parauapebas', '1505536', 'PA', '15', "
          "'2026-01-01T00:00:00', '2026-01-01T00:00:00')",
          {id, cnpj});
    }
  }
  // The extra hour keeps a whole-day count from dropping by one while the test runs: 31 gives 31
  // days and 1 hour, still 31 full days a moment later. A past date stays past: -2 gives an expiry
  // 47 hours ago.
  void certificadoDaEmpresa(const QString& id, int dias) {
    EmpresaCertificadoDigitalModel c;
    c.empresaId = id;
    c.nomeArquivo = QStringLiteral("empresa.pfx");
    c.titular = QStringLiteral("MERCADO TESTE");
    // The length is passed explicitly, so exactly two bytes are stored. That is enough for the
    // tests that expect a valid certificate; what they vary is the date.
    c.certificadoBlob = QByteArray("\x30\x01", 2);
    c.dataValidade = QDateTime::currentDateTime().addDays(dias).addSecs(3600);
    // Stays VALIDO even for a past date, so the expired case differs from the good one in its date
    // alone.
    c.status = QStringLiteral("VALIDO");
    {
      const auto preparo = preparoDoTeste();
      FiscalConfigService::instance().salvarCertificadoDigital(c);
    }
  }
  // Reads the configuration, changes the two CSC fields and saves the whole record, so the
  // environment and the other settings survive. A null valor removes the CSC but still writes the
  // default token.
  void csc(const QString& id, const QString& valor, const QString& token = QStringLiteral("000001")) {
    auto c = FiscalConfigService::instance().getConfiguracaoFiscal(id);
    c.cscNfce = valor;
    c.cscIdToken = token;
    {
      const auto preparo = preparoDoTeste();
      FiscalConfigService::instance().salvarConfiguracaoFiscal(c);
    }
  }
  // Reads the column directly, without the repository that would open the sealed value, so a test
  // can compare what is really on disk. With no row the result is an empty string.
  QString cscGuardado(const QString& id) {
    return db->rawQuery("SELECT csc_nfce FROM empresa_fiscal_config WHERE empresa_id = ?", {id})
        .value(0)
        .value("csc_nfce")
        .toString();
  }
  // Built in memory and never stored. Its ids tie it to the rest: "emp" is the company the tests
  // insert, and "pc-1" in "loja-1" is the terminal under which the numbers are reserved, which is
  // how they show up as its pending documents.
  static ComputadorModel terminal() {
    ComputadorModel t(QStringLiteral("emp"), QStringLiteral("loja-1"), QStringLiteral("Caixa 01"));
    t.id = QStringLiteral("pc-1");
    t.emitirNfce = true;
    t.emitirNfe = false;
    t.serieNfce = QStringLiteral("1");
    t.impressoraComprovante = QStringLiteral("EPSON TM-T20");
    return t;
  }

  QTemporaryDir dir_;
  // Declared after dir_, so it is destroyed first and this reference to the database is gone
  // before the folder is removed.
  std::shared_ptr<Database> db;
};

}  // namespace

TEST_F(FiscalConfiguracaoTest, TerminalReadinessListsItsReasonsInOrder) {
  auto& servico = FiscalConfigService::instance();
  ComputadorModel t = terminal();
  // With neither document enabled the evaluation ends as non-fiscal. No company, certificate or
  // CSC exists at this point, yet none is listed as a reason.
  t.emitirNfce = t.emitirNfe = false;
  auto p = servico.avaliarProntidaoFiscalTerminal(t);
  EXPECT_EQ(p.statusDescricao(), "Modo Não Fiscal");
  EXPECT_TRUE(p.ajustes.isEmpty());
  EXPECT_FALSE(p.impedeEmissao());

  // nothing in place: five reasons, the certificate decides the status
  t = terminal();
  t.filialId.clear();
  // A series of spaces and a printer called "Nenhuma" both hold a value, so a test for null alone
  // would let them through. Each must count as not configured.
  t.serieNfce = QStringLiteral("  ");
  t.impressoraComprovante = QStringLiteral("Nenhuma");
  p = servico.avaliarProntidaoFiscalTerminal(t);
  // The list is compared whole, so wording and order are both fixed. The certificate and CSC
  // reasons appear because no row for "emp" has been written yet.
  EXPECT_EQ(p.ajustes, QStringList({"Empresa ou filial não vinculadas", "Nenhuma série NFC-e atribuída ao terminal",
                                    "Certificado digital não localizado ou vencido",
                                    "CSC / ID Token da NFC-e não configurados na empresa",
                                    "Nenhuma impressora de comprovante selecionada"}));
  EXPECT_EQ(p.statusDescricao(), "Certificado indisponível");
  EXPECT_TRUE(p.impedeEmissao());

  // everything in place, two numbers still reserved
  empresa("emp");
  certificadoDaEmpresa("emp", 200);
  csc("emp", QStringLiteral("CSC-SECRETO-1234567890"));
  FiscalSequenciaRepository series;
  // Calling the lambda at once lets the scope end with it while the reserved number stays in a
  // const. The number is needed later to mark this reservation as used.
  const qint64 a = [&] {
    const auto preparo = preparoDoTeste();
    return series.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "1", "loja-1", "pc-1");
  }();
  {
    const auto preparo = preparoDoTeste();
    series.reservarProximoNumero("emp", "HOMOLOGACAO", "65", "1", "loja-1", "pc-1");
  }
  p = servico.avaliarProntidaoFiscalTerminal(terminal());
  // Both reservations belong to "pc-1" and neither has an outcome, hence the 2 in the text. This
  // one reason is enough to change the status and prevent issuing.
  EXPECT_EQ(p.ajustes, QStringList({"2 documento(s) com transmissão pendente"}));
  EXPECT_EQ(p.statusDescricao(), "Pendências fiscais");
  EXPECT_TRUE(p.impedeEmissao());
  // their documents reached their outcome: ready
  {
    const auto preparo = preparoDoTeste();
    series.marcarReservaUtilizada({"emp", "HOMOLOGACAO", "65", "1", a}, {});
    // The second reservation followed directly on the same counter, so its number is a + 1.
    // Leaving either one unmarked would keep a pending document in the list.
    series.marcarReservaUtilizada({"emp", "HOMOLOGACAO", "65", "1", a + 1}, {});
  }
  p = servico.avaliarProntidaoFiscalTerminal(terminal());
  EXPECT_TRUE(p.ajustes.isEmpty());
  EXPECT_EQ(p.statusDescricao(), "Pronto para emitir");
  EXPECT_FALSE(p.comunicacaoSefazTestada);  // never claimed without a real test
  // paired into a company that has other terminals: its NFC-e series is to be set first
  {
    const auto preparo = preparoDoTeste();
    // The value stored under this key is repeated in the reason between parentheses, so it has to
    // be text the operator can recognise.
    ConfiguracaoRepository(db).set(QString::fromLatin1(kChaveSerieNfceADefinir), "Caixa da frente");
  }
  p = servico.avaliarProntidaoFiscalTerminal(terminal());
  EXPECT_EQ(p.ajustes,
            QStringList({"Defina a série NFC-e deste terminal: a empresa tem outros terminais (Caixa da frente)"}));
  EXPECT_TRUE(p.impedeEmissao());
  {
    const auto preparo = preparoDoTeste();
    // After this call the same terminal is ready again with nothing else changed, so this is the
    // step that lifts the requirement.
    FiscalSequenciaRepository::serieNfceDefinida(*db);
  }
  EXPECT_EQ(servico.avaliarProntidaoFiscalTerminal(terminal()).statusDescricao(), "Pronto para emitir");

  // NF-e only: no series or CSC needed; a missing printer is listed and changes nothing
  csc("emp", QString());
  t = terminal();
  t.emitirNfce = false;
  t.emitirNfe = true;
  t.serieNfce.reset();
  t.impressoraComprovante.reset();
  p = servico.avaliarProntidaoFiscalTerminal(t);
  EXPECT_EQ(p.statusDescricao(), "Pronto para emitir");
  // A non-empty list does not by itself prevent issuing: the printer is reported while the status
  // stays ready. Callers must ask impedeEmissao() and not test whether ajustes is empty.
  EXPECT_EQ(p.ajustes, QStringList({"Nenhuma impressora de comprovante selecionada"}));
  EXPECT_FALSE(p.impedeEmissao());

  // an expired company certificate
  certificadoDaEmpresa("emp", -2);
  EXPECT_EQ(servico.avaliarProntidaoFiscalTerminal(t).statusDescricao(), "Certificado indisponível");
}

TEST_F(FiscalConfiguracaoTest, TheCscIsSealedAtRestAndSurvivesAPassphraseChange) {
  empresa("emp");
  const QString segredo = QStringLiteral("A1B2C3D4E5F6G7H8I9J0K1L2M3N4O5P6Q7R8");
  csc("emp", segredo);
  // The prefix marks a sealed value. It is what tells it apart from one kept in clear, as the
  // CSC-LEGADO step further down shows.
  EXPECT_TRUE(cscGuardado("emp").startsWith("enc:v1:"));
  EXPECT_FALSE(cscGuardado("emp").contains(segredo));
  FiscalConfigRepository repo;
  EXPECT_EQ(repo.getPorEmpresaId("emp")->cscNfce.value_or(""), segredo);
  EXPECT_EQ(FiscalConfigService::instance().getConfiguracaoFiscal("emp").cscNfce.value_or(""), segredo);

  // re-encrypted with the other secrets when the passphrase changes
  FraseProtecaoService(db).aplicar(QStringLiteral("uma-nova-frase-longa-o-bastante"), true);
  // No passphrase is set by hand after aplicar, so the value has to be readable under whichever
  // one the service left active.
  EXPECT_EQ(repo.getPorEmpresaId("emp")->cscNfce.value_or(""), segredo);

  // under a passphrase that cannot open it: not configured, and a save does not erase it
  const QString guardado = cscGuardado("emp");
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-outra-instalacao-qualquer"));
  auto lido = repo.getPorEmpresaId("emp");
  // A value that cannot be opened comes back as absent, neither as an exception nor as the sealed
  // text. Handing back the sealed text would let it be used as a CSC, or be sealed a second time
  // on save.
  EXPECT_FALSE(lido->cscNfce.has_value());
  {
    const auto preparo = preparoDoTeste();
    // The record carries no CSC here, just as if the user had none. Writing that absence to the
    // column would destroy a secret that the right passphrase can still open.
    repo.salvar(*lido);
  }
  EXPECT_EQ(cscGuardado("emp"), guardado);
  ProtecaoSegredos::setPassphrase(QStringLiteral("uma-nova-frase-longa-o-bastante"));
  // Restoring the passphrase recovers the CSC, which shows that the kept text was still whole and
  // had been sealed under the new phrase.
  EXPECT_EQ(repo.getPorEmpresaId("emp")->cscNfce.value_or(""), segredo);

  // a value kept in clear (older file, or received from the central server) reads as it is and is sealed at the next
  // save
  {
    const auto preparo = preparoDoTeste();
    // Plain SQL avoids the sealing that a save through the repository performs, which is the only
    // way here to get a clear value into the column.
    db->rawUpdate("UPDATE empresa_fiscal_config SET csc_nfce = 'CSC-LEGADO' WHERE empresa_id = 'emp'");
  }
  lido = repo.getPorEmpresaId("emp");
  EXPECT_EQ(lido->cscNfce.value_or(""), "CSC-LEGADO");
  {
    const auto preparo = preparoDoTeste();
    repo.salvar(*lido);
  }
  // Reading alone does not convert the value; the save does. The same text must then come back
  // through the repository, now opened from its sealed form.
  EXPECT_TRUE(cscGuardado("emp").startsWith("enc:v1:"));
  EXPECT_EQ(repo.getPorEmpresaId("emp")->cscNfce.value_or(""), "CSC-LEGADO");
}

TEST(NaturezaOperacaoModelTest, CfopByDestinationAndTaxSubstitution) {
  NaturezaOperacaoModel saida;
  saida.cfopPadraoEstadual = QStringLiteral("5102");
  saida.cfopPadraoInterestadual = QStringLiteral("6102");
  NaturezaOperacaoModel entrada = saida;
  entrada.tipoMovimento = QStringLiteral("ENTRADA");
  entrada.cfopPadraoEstadual = QStringLiteral("1102");
  entrada.cfopPadraoInterestadual = QStringLiteral("2102");
  NaturezaOperacaoModel completa = saida;
  completa.cfopPadraoExterior = QStringLiteral("7949");
  completa.cfopStEstadual = QStringLiteral("5405");
  completa.cfopStInterestadual = QStringLiteral("6404");
  // Has no in-state CFOP and an exterior one made of spaces, to tell apart the cases that have a
  // fallback from the one that returns nothing.
  NaturezaOperacaoModel vazia = saida;
  vazia.cfopPadraoEstadual.clear();
  vazia.cfopPadraoExterior = QStringLiteral("  ");
  struct Caso {
    const NaturezaOperacaoModel* n;
    bool exterior;
    bool st;
    const char* destino;
    const char* emitente;
    const char* cfop;
  };
  // The rows fix the order of the decision: abroad first, then tax substitution, then same or
  // other state. In a CFOP the first digit gives direction and reach: 5, 6 and 7 for outgoing, 1,
  // 2 and 3 for incoming. Take entrada with ST from SP to MG: not abroad, ST asked for, states
  // differ, no ST code stored, incoming, so 2403. The first row has exterior false, yet " ex "
  // still gives 7102 and not the interstate 6102.
  const Caso casos[] = {
      {&saida, false, false, " ex ", "SP", "7102"},  // "EX" in any case is abroad
      {&entrada, true, false, "SP", "SP", "3102"},   // abroad, no exterior CFOP, incoming
      {&completa, true, true, "SP", "SP", "7949"},   // the exterior CFOP wins over ST
      {&vazia, true, false, "SP", "SP", "7102"},     // a blank exterior CFOP falls back
      {&saida, false, false, "sp ", "SP", "5102"},   // same state in another case
      {&saida, false, false, "RJ", "SP", "6102"},    // another state
      {&vazia, false, false, "SP", "SP", ""},        // no fallback without ST
      {&saida, false, true, "SP", "SP", "5405"},     // ST internal, none stored
      {&saida, false, true, "RJ", "SP", "6403"},     // ST interstate, none stored
      {&entrada, false, true, "SP", "SP", "1403"},   // incoming ST internal
      {&entrada, false, true, "MG", "SP", "2403"},   // incoming ST interstate
      {&completa, false, true, "SP", "SP", "5405"},  // ST internal stored
      {&completa, false, true, "RJ", "SP", "6404"},  // ST interstate stored
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.n->determinarCfop(c.exterior, c.st, QString::fromLatin1(c.destino), QString::fromLatin1(c.emitente)),
              QString::fromLatin1(c.cfop))
        << c.destino << " " << c.exterior << " " << c.st;
  }

  // absent flags: fiscal, NF-e and NFC-e true, everything else false; a flag that is no number fails
  const auto lida = NaturezaOperacaoModel::fromMap({{"id", "n"}, {"descricao", "x"}});
  EXPECT_TRUE(lida.operacaoFiscal && lida.permiteNfe && lida.permiteNfce);
  EXPECT_FALSE(lida.ativo || lida.movimentaEstoque || lida.padraoVenda);
  EXPECT_EQ(lida.tipoMovimento, "SAIDA");
  // Text in a flag is refused instead of being read as false, which would silently switch the
  // nature off.
  EXPECT_THROW(NaturezaOperacaoModel::fromMap({{"ativo", QVariant(QStringLiteral("sim"))}}), AppException);
  NaturezaOperacaoModel escrita = saida;
  escrita.descricao = QStringLiteral("  venda de balcão ");
  escrita.codigo = QStringLiteral("vnd-9");
  const QVariantMap m = escrita.toMap();
  // Trimming and upper case are applied on the way out, in toMap, and the accented letter is
  // converted too.
  EXPECT_EQ(m.value("descricao").toString(), "VENDA DE BALCÃO");
  EXPECT_EQ(m.value("codigo").toString(), "VND-9");
  // Fixes the number of keys written, so a field added to or dropped from the map fails here until
  // the count is updated on purpose.
  EXPECT_EQ(m.size(), 21);
}

TEST_F(FiscalConfiguracaoTest, OfficialNaturesAreSeededAndSavingKeepsWhatTheRecordDoesNotCarry) {
  NaturezaOperacaoRepository repo(db);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM naturezas_operacao WHERE id LIKE 'nat-%'"), 32);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM naturezas_operacao WHERE ativo = 1"), 24);
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM naturezas_operacao WHERE padrao_nfce = 1"), 2);
  EXPECT_EQ(repo.obterPadraoVenda()->id, "nat-venda-mercadoria");
  // The ST argument is false and the result is still 6404, so this nature carries an ST code as
  // its ordinary interstate CFOP.
  EXPECT_EQ(repo.obterPorId("nat-venda-st")->determinarCfop(false, false, "RJ", "SP"), "6404");

  // an edit changes its own columns only: the IBS/CBS profile and a logical delete stay
  {
    const auto preparo = preparoDoTeste();
    // These columns are written by SQL because the record read next does not carry them. A save
    // that rewrote the whole row would blank them.
    db->rawUpdate(
        "UPDATE naturezas_operacao SET perfil_ibscbs_id = 'perfil-7', motivo_exclusao = 'duplicada', "
        "deletado_em = '2026-02-01T00:00:00' WHERE id = 'nat-venda-st'");
  }
  // The row now has a deletion date and obterPorId must still return it, as the result is
  // dereferenced without a check.
  auto st = *repo.obterPorId("nat-venda-st");
  st.cfopPadraoEstadual = QStringLiteral("5403");
  st.padraoVenda = true;
  {
    const auto preparo = preparoDoTeste();
    repo.salvar(st);
  }
  const DbRow r = db->rawQuery("SELECT * FROM naturezas_operacao WHERE id = 'nat-venda-st'").first();
  EXPECT_EQ(r.value("cfop_padrao_estadual").toString(), "5403");
  EXPECT_EQ(r.value("perfil_ibscbs_id").toString(), "perfil-7");
  EXPECT_EQ(r.value("motivo_exclusao").toString(), "duplicada");
  EXPECT_FALSE(r.value("deletado_em").isNull());
  // Marking this nature as the sale default has to clear the mark from nat-venda-mercadoria,
  // otherwise two rows would claim to be the default.
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM naturezas_operacao WHERE padrao_venda = 1"), 1);
  // the official copy never undoes an edit or a moved mark
  repo.sincronizarNaturezasOficiais();
  EXPECT_EQ(repo.obterPorId("nat-venda-st")->cfopPadraoEstadual, "5403");
  EXPECT_EQ(db->firstIntValue("SELECT padrao_venda FROM naturezas_operacao WHERE id = 'nat-venda-mercadoria'"), 0);

  // a failed save leaves the marks where they were
  NaturezaOperacaoModel invalida = st;
  // A new id turns the save into an insert, which the trigger refuses for this id alone. With
  // padraoNfce set, a save that cleared the other marks first and then failed would leave the
  // count below at 0.
  invalida.id = QStringLiteral("nova");
  invalida.padraoNfce = true;
  {
    const auto preparo = preparoDoTeste();
    db->execute(
        "CREATE TRIGGER recusa BEFORE INSERT ON naturezas_operacao WHEN NEW.id = 'nova' BEGIN "
        "SELECT RAISE(ABORT, 'recusada'); END");
  }
  {
    const auto preparo = preparoDoTeste();
    EXPECT_ANY_THROW(repo.salvar(invalida));
  }
  // The same two marks as after seeding: clearing them and writing the row succeed or fail
  // together.
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM naturezas_operacao WHERE padrao_nfce = 1"), 2);

  {
    const auto preparo = preparoDoTeste();
    repo.inativar("nat-venda-st");
  }
  // The inactivated nature held the only sale mark, so the default falls back to the first active
  // outgoing one. The type is given in lower case and still matches.
  EXPECT_EQ(repo.obterPadraoVenda()->id, repo.listarAtivas(QStringLiteral("saida")).first().id);
  EXPECT_EQ(repo.buscar("venda", QStringLiteral("TODOS")).size(), repo.buscar("venda", std::nullopt).size());
  EXPECT_TRUE(repo.buscar("venda", QStringLiteral("todos")).isEmpty());
  EXPECT_TRUE(repo.buscar("%", std::nullopt).isEmpty());  // typed text is literal
}

// The registration item names what is stored: "ISENTO" is reported as such, never as an
// absent registration beside the company's "IE: ISENTO".
TEST_F(FiscalConfiguracaoTest, DiagnosticNamesTheStoredStateRegistration) {
  empresa("emp");
  struct Caso {
    QVariant ie;
    const char* titulo;
  } casos[] = {{QStringLiteral("274.918.663"), "Inscrição Estadual"},
               {QStringLiteral("ISENTO"), "Inscrição Estadual: ISENTO"},
               {QStringLiteral(" isento "), "Inscrição Estadual: ISENTO"},
               {QStringLiteral(""), "Inscrição Estadual Ausente"},
               {QVariant(), "Inscrição Estadual Ausente"}};
  for (const Caso& c : casos) {
    {
      const auto preparo = preparoDoTeste();
      // An empty string and a null are bound as different values, and both must be reported as an
      // absent registration.
      db->rawUpdate("UPDATE empresa SET inscricao_estadual = ? WHERE id = 'emp'", {c.ie});
    }
    const auto r = FiscalDiagnosticoService::instance().executarDiagnostico(QStringLiteral("emp"));
    QStringList ie;
    // Gathers each title with this beginning instead of stopping at the first, so two
    // contradictory items for one company would fail the comparison.
    for (const auto& i : r.itens)
      if (i.titulo.startsWith(QStringLiteral("Inscrição Estadual"))) ie << i.titulo;
    EXPECT_EQ(ie, QStringList{QString::fromUtf8(c.titulo)}) << c.ie.toString().toStdString();
  }
}

// A company without a known state is told to choose one: the state decides the authority.
TEST_F(FiscalConfiguracaoTest, DiagnosticAsksForAMissingState) {
  empresa("emp");
  const struct {
    const char* uf;
    bool pede;
  } casos[] = {{"", true}, {"XX", true}, {"PA", false}};
  // "XX" is filled in but names no state, so a check for an empty field would not be enough.
  for (const auto& c : casos) {
    {
      const auto preparo = preparoDoTeste();
      db->rawUpdate("UPDATE empresa SET uf = ? WHERE id = 'emp'", {QString::fromLatin1(c.uf)});
    }
    const auto r = FiscalDiagnosticoService::instance().executarDiagnostico(QStringLiteral("emp"));
    const auto item = std::find_if(r.itens.begin(), r.itens.end(), [](const ItemDiagnostico& i) {
      return i.titulo == QStringLiteral("Estado (UF) da Empresa Não Informado");
    });
    EXPECT_EQ(item != r.itens.end(), c.pede) << c.uf;
    if (item != r.itens.end()) EXPECT_EQ(item->severidade, SeveridadeDiagnostico::bloqueante);
  }
}

TEST_F(FiscalConfiguracaoTest, DiagnosticGivesItsItemsAndSeverities) {
  auto& diag = FiscalDiagnosticoService::instance();
  auto r = diag.executarDiagnostico(QStringLiteral("sem-empresa"));
  ASSERT_EQ(r.itens.size(), 1);
  EXPECT_EQ(r.itens[0].titulo, "Nenhuma Empresa Ativa Encontrada");
  EXPECT_EQ(r.statusGeral(), SeveridadeDiagnostico::bloqueante);
  EXPECT_FALSE(r.configuracao.has_value());

  empresa("emp");
  r = diag.executarDiagnostico(QStringLiteral("emp"));
  QStringList titulos;
  for (const auto& i : r.itens) titulos << i.titulo;
  // The checks below address items by position, so this order is part of what is tested. An item
  // added in the middle moves the ones after it.
  EXPECT_EQ(titulos,
            QStringList({"CNPJ do Emitente", "Inscrição Estadual", "Regime Tributário (CRT)", "Município e Código IBGE",
                         "Endereço do Estabelecimento", "Ambiente de Emissão", "Certificado Digital Não Configurado",
                         "CSC ou ID Token da NFC-e Ausentes", "NF-e Modelo 55 Habilitada",
                         "Catálogo de Produtos em Conformidade Fiscal", "Formas de Pagamento Mapeadas"}));
  // The alphanumeric CNPJ takes the usual mask: 12ABC34501DE35 becomes 12.ABC.345/01DE-35.
  EXPECT_EQ(r.itens[0].detalhe, "CNPJ regular cadastrado: 12.ABC.345/01DE-35.");
  EXPECT_EQ(r.itens[5].severidade, SeveridadeDiagnostico::aviso);
  EXPECT_EQ(r.totalBloqueantes(), 2);

  // the rest in place: certificate of 31 days, CSC, production, NF-e off; a product with a CSOSN under CRT 3
  certificadoDaEmpresa("emp", 31);
  csc("emp", QStringLiteral("CSC-1"), QStringLiteral("000002"));
  // Read again after csc() has saved, so that saving this copy keeps the new CSC and token.
  auto c = FiscalConfigService::instance().getConfiguracaoFiscal("emp");
  c.ambiente = AmbienteFiscal::producao;
  c.emitirNfe = false;
  {
    const auto preparo = preparoDoTeste();
    FiscalConfigService::instance().salvarConfiguracaoFiscal(c);
  }
  OutboxNulo semFila;
  ProdutoModel p("1", "Arroz 5kg", 2000, 2500);
  p.ncm = QStringLiteral("1006.30.21");
  // A CSOSN belongs to the Simples Nacional regime, while the company has CRT 3, so the product
  // counts as incomplete although both of its fiscal fields are filled.
  p.csosnCst = QStringLiteral("102");
  {
    const auto preparo = preparoDoTeste();
    ProdutoRepository(db, semFila).insert(p);
  }
  {
    const auto preparo = preparoDoTeste();
    // State code 35 no longer fits the state PA, which is still stored beside it.
    db->rawUpdate("UPDATE empresa SET codigo_uf_ibge = '35' WHERE id = 'emp'");
  }
  r = diag.executarDiagnostico(QStringLiteral("emp"));
  // One item fewer than before, because NF-e is off and its entry disappears. The product item
  // therefore moves from position 9 to 8.
  ASSERT_EQ(r.itens.size(), 10);
  EXPECT_EQ(r.itens[3].titulo, "Código IBGE Diverge da UF");
  EXPECT_EQ(r.itens[5].severidade, SeveridadeDiagnostico::pronto);
  EXPECT_EQ(r.itens[6].titulo, "Certificado Digital A1 Válido");
  EXPECT_EQ(r.itens[7].titulo, "Parâmetros NFC-e e QR Code");
  EXPECT_EQ(r.itens[7].detalhe, "Série 1 (Último doc: #0), CSC cadastrado (Token: 000002).");
  EXPECT_EQ(r.itens[8].titulo, "1 Produtos com Dados Fiscais Incompletos");
  // The total equals the earlier one but the causes differ: certificate and CSC are now in order,
  // while the state code and the product are not.
  EXPECT_EQ(r.totalBloqueantes(), 2);
  // the series it read was created, with no number taken
  EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM fiscal_sequencia WHERE empresa_id = 'emp' AND modelo = '65' AND "
                              "ambiente = 'PRODUCAO'"),
            1);
}
