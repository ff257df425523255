// The transport's fiscal acts as a logged-in user starts them: the manifest's import, own emission,
// removal, closing and cancellation through the service its screen calls, and a trip as its screen
// writes it. Each asks its own right of the user as stored now; without it the refusal names the
// right and nothing is written; with it the row is there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/fiscal/cte_apoio.h"
#include "core/security/protecao_segredos.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/test_certificates.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/viagem_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/cte_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/viagem_repository.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/cte_transmission_service.h"
#include "services/fiscal/mdfe_service.h"
#include "services/fiscal/sefaz_endpoint_resolver.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "test_paths.h"

namespace direitos_transporte_teste {

// Tables reported to the write guard's listener since the last clear. It sits at namespace level
// because the listener is a free function with no fixture to reach. A test that expects such a
// write checks the list and clears it, so that its closing check for an empty list covers the
// later steps alone.
QStringList foraDeAto;
void anotar(const QString& tabela, const QString&) { foraDeAto << tabela; }

std::string ts(const QString& s) { return s.toStdString(); }

// A file that can't be opened gives an empty string, the same as an empty file, so the caller has
// to check for emptiness before using the text.
QString lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

class DireitosTransporteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    db_ = DatabaseHelper::instance().database();
    XsdValidator::definirPastaSchemasMdfe(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/mdfe/3.00"));
    foraDeAto.clear();
    // Registering a listener hands back the one it replaces. It is kept so that TearDown can put
    // it back, since the registration is static and would outlast this test.
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotar);
  }
  void TearDown() override {
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    AutorizacaoService::instance().invalidateCache();
    XsdValidator::definirPastaSchemasMdfe({});
    // The fixture lets go of its own handle before the helper closes the database.
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // Logs in as a brand new user holding just these rights, so a second call replaces the first
  // user's rights and does not add to them. The context is cleared first, so the new user's row is
  // not written in the name of the one before. The counter gives the names t1, t2 and so on within
  // a test.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db_, usuarioComDireitos(db_, QStringLiteral("t%1").arg(++usuarios_), codigos));
  }
  // A query that yields no value counts as -1, which no real count can equal, so it can't pass for
  // an empty table where a test expects 0.
  qint64 contar(const QString& sql) const { return db_->firstIntValue(sql).value_or(-1); }
  // A new service for each call, all on the same database and outbox, so nothing a service object
  // might hold passes from a refused attempt to the allowed one.
  MdfeService servico() { return MdfeService({db_, &fila_, nullptr}); }
  // Values as a person might type them, with a punctuated CPF and CNPJ and the plate and state in
  // lower case.
  MdfeProprioDados dados() const {
    MdfeProprioDados d;
    d.chavesNfe = {QStringLiteral("35260333444555000190550010000010011000010010")};
    d.condutorCpf = QStringLiteral("123.456.789-09");
    d.condutorNome = QStringLiteral("ANA LIMA");
    d.emitenteCnpj = QStringLiteral("11.222.333/0001-81");
    d.emitenteNome = QStringLiteral("Mercado Central");
    d.municipioDescarregamentoNome = QStringLiteral("Campinas");
    d.placa = QStringLiteral("bra-2e19");
    d.ufCarregamento = QStringLiteral("sp");
    return d;
  }
  // A manifest recorded here as the program's own work.
  MdfeModel proprio() {
    // Clearing the context leaves nobody logged in, so a test that goes on to check a right must
    // call entrarCom after this, not before.
    AuditContext::clear();
    return servico().criarMdfeProprio(dados());
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
};

TEST_F(DireitosTransporteTest, EachManifestActAsksItsOwnRight) {
  const QString mdfe = QStringLiteral("Emitir MDF-e");
  // One act per row. The loop runs preparar once and age twice, first for a user without the right
  // and then for one with it, and compares efeito around both runs.
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    std::function<void()> preparar;
    std::function<void()> age;
    QString efeito;  // a count of what the act writes
  } casos[] = {
      {"importar o XML de um manifesto", QStringLiteral("FISCAL_MDFE_EMIT"), mdfe, [] {},
       [this] {
         const QString xml =
             lerArquivo(QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/mdfe/mdfe_proc_autorizado.xml"));
         // Inside a lambda this assertion leaves the lambda alone, not the test. In the first run
         // an unreadable fixture then shows up as a missing refusal too, because importarXml is
         // not reached.
         ASSERT_FALSE(xml.isEmpty());
         servico().importarXml(xml);
       },
       QStringLiteral("SELECT COUNT(*) FROM mdfe WHERE numero = 731")},
      {"registrar um manifesto próprio", QStringLiteral("FISCAL_MDFE_EMIT"), mdfe, [] {},
       [this] { servico().criarMdfeProprio(dados()); },
       QStringLiteral("SELECT COUNT(*) FROM mdfe WHERE numero <> 731")},
      {"excluir um manifesto em digitação", QStringLiteral("FISCAL_MDFE_EMIT"), mdfe, [this] { proprio(); },
       [this] {
         // Picks the highest-numbered draft still present. The status filter passes over rows that
         // are not drafts, and the draft made by preparar guarantees a match. With no match the id
         // would be an empty string.
         const QString id = db_->rawQuery(QStringLiteral("SELECT id FROM mdfe WHERE deletado_em IS NULL AND status = "
                                                         "'EM_DIGITACAO' ORDER BY numero DESC LIMIT 1"))
                                .value(0)
                                .value(QStringLiteral("id"))
                                .toString();
         servico().remover(id);
       },
       QStringLiteral("SELECT COUNT(*) FROM mdfe WHERE deletado_em IS NULL")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Preparation comes before the login because proprio() clears the user, and before the first
    // count so that the row it adds is not taken for an effect of the act.
    c.preparar();
    // Rights to see fiscal reports and XML, which must not be enough to import, record or remove a
    // manifest.
    entrarCom({QStringLiteral("REPORT_FISCAL"), QStringLiteral("FISCAL_XML_VIEW")});
    const qint64 antes = contar(c.efeito);
    const std::optional<QString> recusa = recusaDoGuarda(c.age);
    ASSERT_TRUE(recusa);
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << ts(*recusa);
    EXPECT_EQ(contar(c.efeito), antes);

    entrarCom({c.codigo});
    // Run outside recusaDoGuarda, so a refusal here would escape as an exception and fail the
    // test.
    c.age();
    // Inequality serves both directions: import and creation raise their count, while a removal
    // lowers the count of rows whose deletado_em is null.
    EXPECT_NE(contar(c.efeito), antes);
  }

  // closing and cancelling are refused before anything reaches the authority or the record
  const MdfeModel m = proprio();
  const QString chave = m.chaveAcesso;
  // The two rights are crossed on purpose. Whoever may emit is refused the cancellation, and
  // below, whoever may cancel is refused the closing, which goes by the emission's right. Either
  // right standing in for the other would leave one refusal missing.
  entrarCom({QStringLiteral("FISCAL_MDFE_EMIT")});
  const std::optional<QString> cancelar = recusaDoGuarda([&] { servico().cancelarMdfe(chave); });
  ASSERT_TRUE(cancelar);
  EXPECT_TRUE(cancelar->contains(QStringLiteral("Cancelar Documento Fiscal"))) << ts(*cancelar);
  entrarCom({QStringLiteral("FISCAL_CANCEL")});
  const std::optional<QString> encerrar =
      recusaDoGuarda([&] { servico().encerrarMdfe(chave, QStringLiteral("Campinas"), QStringLiteral("SP")); });
  ASSERT_TRUE(encerrar);
  EXPECT_TRUE(encerrar->contains(mdfe)) << ts(*encerrar);
  // Neither refused act left an event behind.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_eventos")), 0);
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

// A trip is written in the manifest's act, which its screen opens; a user in no act (a direct call)
// or in another act is refused by the write itself.
TEST_F(DireitosTransporteTest, ATripIsWrittenOnlyInTheManifestsAct) {
  ViagemModel v;
  v.empresaId = QStringLiteral("empresa-principal");
  v.status = ViagemStatus::emTransito;
  v.municipioCarregamentoNome = QStringLiteral("Campinas");
  v.municipioCarregamentoUf = QStringLiteral("SP");
  v.municipioDestinoPrincipalNome = QStringLiteral("Santos");
  v.municipioDestinoPrincipalUf = QStringLiteral("SP");
  v.criadoEm = v.atualizadoEm = v.dataSaidaPrevista = QDateTime::currentDateTime();
  const ViagemRepository viagens({db_, &fila_});
  const QString viagensGravadas = QStringLiteral("SELECT COUNT(*) FROM viagens");

  entrarCom({QStringLiteral("COMPANY_MANAGE")});
  const std::optional<QString> foraDoAto = recusaDoGuarda([&] { viagens.salvar(v); });
  ASSERT_TRUE(foraDoAto);
  EXPECT_TRUE(foraDoAto->contains(QStringLiteral("Emitir MDF-e"))) << ts(*foraDoAto);
  // The save touches the numbering table first and is stopped there, so that is the one table
  // noted and viagens is not reached. A change in the order of the writes inside salvar would show
  // here.
  EXPECT_EQ(foraDeAto, QStringList{QStringLiteral("viagens_numeracao")});
  foraDeAto.clear();
  const std::optional<QString> outroAto = recusaDoGuarda([&] {
    // The act lasts as long as this object, so it has to be a named variable that outlives the
    // save. The user does hold the company right, so opening this act passes and the refusal that
    // names the manifest comes from the write.
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("gravar"), db_);
    viagens.salvar(v);
  });
  ASSERT_TRUE(outroAto);
  EXPECT_TRUE(outroAto->contains(QStringLiteral("Emitir MDF-e"))) << ts(*outroAto);
  EXPECT_EQ(contar(viagensGravadas), 0);

  entrarCom({QStringLiteral("FISCAL_MDFE_EMIT")});
  {
    // The same trip that was refused twice is now saved. The braces end the act before the rows
    // are counted.
    const auto ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("FISCAL_MDFE_EMIT"), .descricao = QStringLiteral("iniciar viagens")}, db_);
    viagens.salvar(v);
  }
  EXPECT_EQ(contar(viagensGravadas), 1);
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

// The freight bill's sending and cancellation ask their rights before anything is signed or stored:
// refused with the right's name, the draft as it was; with the emission's right the draft goes on to
// be sent (here to an authority that does not answer).
TEST_F(DireitosTransporteTest, AFreightBillIsSentAndCancelledOnlyByItsRights) {
  XsdValidator::definirPastaSchemasCte(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/cte/4.00"));
  const EmpresaModel empresa = cte_teste::transportadora();
  {
    // Preparation runs as the system inside its own operation, which keeps these writes out of
    // foraDeAto. The scope closes before any user logs in, so it can't lend its standing to the
    // calls under test.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    EmpresaRepository(db_).salvar(empresa);
    db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ?, uf = ?, codigo_uf_ibge = ? WHERE id = ?"),
                   {empresa.cnpj, empresa.uf, empresa.codigoUfIbge, empresa.id});
    CteRepository({db_, &fila_}).salvar(cte_teste::rascunho(empresa));
  }
  // Read back from the table so that the test works on the stored draft. An empty list gives a
  // default model, which the check of the id below catches.
  const CteModel rascunho = CteRepository({db_, &fila_}).listar(std::nullopt, std::nullopt).value(0);
  ASSERT_FALSE(rascunho.id.isEmpty());
  EmpresaCertificadoDigitalModel certificado;
  certificado.empresaId = empresa.id;
  certificado.nomeArquivo = QStringLiteral("empresa.pfx");
  certificado.certificadoBlob = TestCertificates::instance().clientPkcs12;
  std::tie(certificado.senhaCriptografada, certificado.senhaNonce) =
      CriptografiaFiscalService::instance().cifrarSenha(TestCertificates::instance().clientPkcs12Senha);
  // the authority is a stand-in here that knows no freight bill
  SefazTestServer sefaz;
  sefaz.start();
  QVariantMap config{{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()}};
  // Every configured host points at the local server, so no request goes to a real authority. The
  // server must already be started for host() to be of use, and the settings must be stored before
  // SefazHosts::carregar reads them further down.
  for (const QString& chave : SefazHosts::chavesConfiguracao()) config.insert(chave, sefaz.host());
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    ConfiguracaoRepository(db_).setAll(config);
  }
  CteTransmissionService::Dependencias d;
  d.database = db_;
  d.outbox = &fila_;
  d.hosts = SefazHosts::carregar(db_);
  // A short limit, so that the unanswered sending does not hold the test up.
  d.timeoutSegundos = 2;
  const CteTransmissionService servico(d);
  // Reads the status from the table at each call. The rascunho object stays as it was loaded and
  // would not show a change.
  const auto situacao = [&] {
    return db_->rawQuery(QStringLiteral("SELECT status FROM cte WHERE id = ?"), {rascunho.id})
        .value(0)
        .value(QStringLiteral("status"))
        .toString();
  };
  const QString antes = situacao();

  // Emitting manifests and cancelling documents together still do not allow a freight bill to be
  // sent.
  entrarCom({QStringLiteral("FISCAL_MDFE_EMIT"), QStringLiteral("FISCAL_CANCEL")});
  // This service reports a refusal in the result's message, unlike the manifest calls above, whose
  // refusals are caught by recusaDoGuarda.
  const CteResultadoTransmissao sem = servico.transmitirCte(certificado, rascunho);
  EXPECT_FALSE(sem.sucesso);
  EXPECT_TRUE(sem.mensagem.value_or(QString()).contains(QStringLiteral("Emitir CT-e")))
      << ts(sem.mensagem.value_or(""));
  EXPECT_EQ(ts(situacao()), ts(antes));
  entrarCom({QStringLiteral("FISCAL_CTE_EMIT")});
  // Authorised in memory alone, while the stored row stays a draft. The call thus gets a document
  // with a protocol, and what stops it is the missing right named in the message.
  CteModel autorizado = rascunho;
  autorizado.status = QStringLiteral("AUTORIZADO");
  autorizado.protocolo = QStringLiteral("135260000000123");
  const CteResultadoTransmissao cancelamento =
      servico.cancelarCte(certificado, autorizado, QStringLiteral("Erro na identificação do tomador"));
  EXPECT_TRUE(cancelamento.mensagem.value_or(QString()).contains(QStringLiteral("Cancelar Documento Fiscal")))
      << ts(cancelamento.mensagem.value_or(""));
  EXPECT_EQ(ts(situacao()), ts(antes));

  // No success is expected, as the authority gives no usable answer. What counts is that the
  // message no longer names the right and that the stored status has moved on.
  const CteResultadoTransmissao com = servico.transmitirCte(certificado, rascunho);
  EXPECT_FALSE(com.mensagem.value_or(QString()).contains(QStringLiteral("Emitir CT-e")))
      << ts(com.mensagem.value_or(""));
  EXPECT_NE(ts(situacao()), ts(antes));
  // One request over all three calls: the refused sending and the refused cancellation did not
  // reach the server.
  EXPECT_EQ(sefaz.pedidos().size(), 1);
  sefaz.stop();
  // These schemas were set by this test and not by SetUp, so they are put back here.
  XsdValidator::definirPastaSchemasCte({});
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

}  // namespace direitos_transporte_teste
