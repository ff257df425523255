// Cargo manifests on a real local database: stored and read back, imported from a carrier's
// file, recorded here with a number of the model-58 series, and closed or cancelled at the tax
// authority's stand-in (event schema, signature, SOAP header, a store failure after acceptance).
#include "core/database/escopo_de_operacao.h"
#include "support/banco_modelo.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/security/protecao_segredos.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_certificates.h"
#include "models/empresa_certificado_digital_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/mdfe_repository.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/mdfe_service.h"
#include "services/fiscal/mdfe_transmission_service.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "support/preparo_do_teste.h"

namespace mdfe_teste {

using R = SefazTestServer::Resposta;
namespace SR = SefazRespostas;

// Lets failure messages and comparisons with plain literals use readable text.
std::string s(const QString& t) { return t.toStdString(); }

// A file that cannot be opened gives an empty string, not an error, so a caller that needs the
// content has to check for it.
QString lerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Built from the source folder at compile time, so the tests do not depend on the directory they
// run in.
const QString kFixture = QStringLiteral(BALCORA_SOURCE_DIR "/tests/fixtures/mdfe/mdfe_proc_autorizado.xml");

// State, month, model and series are fixed, so keys differ only by emitter and number. Tests that
// store several manifests must vary the number, since the store keeps one row for each key.
QString chaveMdfe(const QString& cnpj, qint64 numero = 731) {
  return FiscalChaveAcessoHelper::gerarChaveAcesso(cnpj, QStringLiteral("35"),
                                                   QDateTime(QDate(2026, 3, 9), QTime(8, 30)), QStringLiteral("58"),
                                                   numero, QStringLiteral("1"), QStringLiteral("1"));
}

// An authorised manifest of that emitter, as an import leaves it.
MdfeModel autorizado(const QString& cnpj = QStringLiteral("11222333000181"), qint64 numero = 731) {
  MdfeModel m;
  // The key is made from the same emitter and number as the fields below, so the two cannot
  // disagree.
  m.chaveAcesso = chaveMdfe(cnpj, numero);
  m.numero = numero;
  m.emitenteCnpj = cnpj;
  m.emitenteNome = QStringLiteral("RAPIDO SUL TRANSPORTES LTDA");
  m.ufCarregamento = QStringLiteral("SP");
  m.ufDescarregamento = QStringLiteral("RJ");
  m.municipioCarregamentoIbge = QStringLiteral("3509502");
  m.municipioCarregamentoNome = QStringLiteral("Campinas");
  // The plate and the driver's CPF are given with punctuation and in mixed case, so that reading
  // the manifest back shows whether the store normalises them.
  m.veiculoTracao.placa = QStringLiteral("rio-2a18");
  m.veiculoTracao.uf = QStringLiteral("SP");
  m.condutores << MdfeCondutorModel(QStringLiteral("JOSE CARLOS PEREIRA"), QStringLiteral("529.982.247-25"));
  MdfeDescarregamentoModel d;
  d.municipioIbge = QStringLiteral("3304557");
  d.municipioNome = QStringLiteral("Rio de Janeiro");
  MdfeDocumentoVinculadoModel doc;
  doc.chaveAcesso = QStringLiteral("35260333444555000190550010000010011000010010");
  d.documentos << doc;
  m.descarregamentos << d;
  m.quantidadeNfe = 1;
  // Cancellation needs both this status and the protocol; the table of refusals takes away one at
  // a time.
  m.status = QStringLiteral("AUTORIZADO");
  m.protocoloAutorizacao = QStringLiteral("958260000000099");
  return m;
}

class MdfeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before anything is encrypted, since iniciarServidor later encrypts the certificate's
    // password.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv-%1.db").arg(++arquivos_)));
    db_ = DatabaseHelper::instance().database();
    // The folder is static state of the validator, which is why TearDown sets it back to empty.
    XsdValidator::definirPastaSchemasMdfe(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/mdfe/3.00"));
  }
  // The fixture lets go of its own database handle before the shared helper closes the connection.
  void TearDown() override {
    XsdValidator::definirPastaSchemasMdfe({});
    servidor_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  void iniciarServidor() {
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    QVariantMap config{{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()}};
    // Every configurable host leads to the same local server; requests are then told apart by
    // path.
    for (const QString& chave : SefazHosts::chavesConfiguracao()) config.insert(chave, servidor_->host());
    {
      // The inner block limits the write permission to the settings. They must be stored before
      // the hosts are loaded below, because loading reads them from the database.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).setAll(config);
    }
    hosts_ = SefazHosts::carregar(db_);
    const auto& c = TestCertificates::instance();
    certificado_.empresaId = QStringLiteral("empresa-principal");
    certificado_.nomeArquivo = QStringLiteral("empresa.pfx");
    certificado_.certificadoBlob = c.clientPkcs12;
    // The model carries the password encrypted together with its nonce, and both must come from
    // the same call.
    std::tie(certificado_.senhaCriptografada, certificado_.senhaNonce) =
        CriptografiaFiscalService::instance().cifrarSenha(c.clientPkcs12Senha);
  }
  // A caller may pass its own outbox, for example one that fails. The cast is there because this
  // method is const while the repository takes a pointer it can write through.
  MdfeRepository repo(OutboxPort* fila = nullptr) const {
    return MdfeRepository({db_, fila ? fila : const_cast<OutboxDeTeste*>(&fila_)});
  }
  // Each call builds a new service over the same database and queue, so whatever one call leaves
  // for the next has to be in the database.
  MdfeService servico() { return MdfeService({db_, &fila_, nullptr}); }
  MdfeTransmissionService transmissao(OutboxPort* fila = nullptr) {
    MdfeTransmissionService::Dependencias d;
    d.database = db_;
    d.outbox = fila ? fila : &fila_;
    d.hosts = hosts_;
    // Short, so that a request left without an answer ends the test soon.
    d.timeoutSegundos = 5;
    return MdfeTransmissionService(d);
  }
  // The closing and the cancellation as the manifests' service calls them: inside the act it asks.
  MdfeResultadoTransmissao encerrar(const MdfeModel& m, const QString& municipio, const QString& uf,
                                    OutboxPort* fila = nullptr) {
    // The granted act must stay in a named local: it lasts until the transmission has returned its
    // result. Closing asks for the emission permission, while cancelling asks for a different one.
    const auto ato =
        EscopoDeOperacao::concedido({QStringLiteral("FISCAL_MDFE_EMIT")}, QStringLiteral("encerrar MDF-e"));
    return transmissao(fila).encerrarMdfe(certificado_, m, municipio, uf);
  }
  MdfeResultadoTransmissao cancelar(const MdfeModel& m) {
    const auto ato =
        EscopoDeOperacao::concedido({QStringLiteral("FISCAL_CANCEL")}, QStringLiteral("cancelar documentos fiscais"));
    return transmissao().cancelarMdfe(certificado_, m);
  }
  // Resolves the address with the loaded hosts and keeps only the path, which is what the server's
  // answers are registered under. Call it after iniciarServidor.
  QString caminhoEvento() const {
    return QUrl(SefazEndpointResolver::resolver(true, 58, ServicoSefaz::recepcaoEvento, QStringLiteral("SP"), hosts_)
                    .url())
        .path();
  }
  // The query has to name its column v. When no row matches, the result is an empty string, so a
  // wrong condition shows up as a failed comparison and not as a crash.
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    return db_->rawQuery(sql, a).value(0).value(QStringLiteral("v")).toString();
  }
  // Gives -1 when the query yields no number, which cannot be taken for a count of zero.
  qint64 contar(const QString& sql, const QVariantList& a = {}) const {
    return db_->firstIntValue(sql, a).value_or(-1);
  }

  QTemporaryDir dir_;
  // Shared by all tests in the process, so no two of them open a database with the same file name.
  inline static int arquivos_ = 0;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  SefazHosts hosts_ = SefazHosts::padrao();
  EmpresaCertificadoDigitalModel certificado_;
  OutboxDeTeste fila_;
};

// --- records and store

TEST_F(MdfeTest, SalvarSubstituiFilhosEExcluirMarcaCanceladoComAuditoria) {
  MdfeModel m = autorizado();
  // The leading space in the second state comes back unchanged, while the spaces around the town's
  // name further down are trimmed on saving.
  m.ufsPercurso = {QStringLiteral("MG"), QStringLiteral(" PR")};
  MdfeDescarregamentoModel segundo;
  segundo.municipioIbge = QStringLiteral("3303302");
  segundo.municipioNome = QStringLiteral(" Niterói ");
  for (const char* chave :
       {"35260333444555000190550010000010021000010025", "35260333444555000190550010000010031000010030"}) {
    MdfeDocumentoVinculadoModel d;
    d.chaveAcesso = QString::fromLatin1(chave);
    segundo.documentos << d;
  }
  m.descarregamentos << segundo;
  {
    const auto preparo = preparoDoTeste();
    repo().salvar(m);
  }
  auto lido = repo().obterPorChave(m.chaveAcesso);
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(lido->veiculoTracao.placa, QStringLiteral("RIO2A18"));
  EXPECT_EQ(lido->condutor().cpf, QStringLiteral("52998224725"));
  EXPECT_EQ(lido->ufsPercurso, (QStringList{QStringLiteral("MG"), QStringLiteral(" PR")}));
  ASSERT_EQ(lido->descarregamentos.size(), 2);
  // One document from the first town and two from the second.
  EXPECT_EQ(lido->todasChavesNfe().size(), 3);
  // each document under its own town
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_documentos d JOIN mdfe_descarregamentos t ON "
                                  "t.id = d.mdfe_descarregamento_id WHERE t.municipio_nome = 'Niterói'")),
            2);
  // Kept so that the second save can be shown to move the update time.
  const QString antes = valor(QStringLiteral("SELECT atualizado_em AS v FROM mdfe WHERE id = ?"), {m.id});

  // the second save: a document gone from the list leaves the table
  MdfeModel menos = *lido;
  // Leaves two of the three documents. Saving must replace the children as a set: only adding or
  // updating would leave the third in the table.
  menos.descarregamentos[1].documentos.removeLast();
  {
    const auto preparo = preparoDoTeste();
    repo().salvar(menos);
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe WHERE chave_acesso = ?"), {m.chaveAcesso}), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_documentos WHERE mdfe_id = ?"), {m.id}), 2);
  EXPECT_NE(valor(QStringLiteral("SELECT atualizado_em AS v FROM mdfe WHERE id = ?"), {m.id}), antes);
  // A deleted child row must also be queued as a DELETE, otherwise whoever reads the outbox would
  // keep the document.
  bool deletou = false;
  for (const auto& e : fila_.entradas)
    deletou |= e.entity == QLatin1String("mdfe_documentos") && e.operation == "DELETE";
  EXPECT_TRUE(deletou);

  // events by sequence, then oldest first
  for (int seq : {2, 1}) {
    MdfeEventoModel e;
    e.mdfeId = m.id;
    e.sequencia = seq;
    e.dataEvento = QDateTime(QDate(2026, 3, 9), QTime(10, seq));
    {
      const auto preparo = preparoDoTeste();
      repo().registrarEvento(e);
    }
  }
  const QList<MdfeEventoModel> eventos = repo().listarEventos(m.id);
  ASSERT_EQ(eventos.size(), 2);
  EXPECT_EQ(eventos.first().sequencia, 1);

  // a manifest the authority holds ends only by its event: its removal is refused, nothing changes
  // the removal as the manifests' service makes it, inside the act it asks
  const auto remocao =
      EscopoDeOperacao::concedido({QStringLiteral("FISCAL_MDFE_EMIT")}, QStringLiteral("excluir MDF-e"));
  EXPECT_THROW(repo().excluir(m.chaveAcesso), AppException);
  EXPECT_EQ(repo().listar().first().status, QStringLiteral("AUTORIZADO"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = 'mdfe.cancelado'")), 0);
  // one never sent is removed by key: still listed, now cancelled, with its audit row
  {
    // a draft the authority never had, forced by the test
    const EscopoDeOperacao doTeste = EscopoDeOperacao::sistema(QStringLiteral("escrita do teste"));
    db_->rawUpdate(QStringLiteral("UPDATE mdfe SET status = 'RASCUNHO' WHERE id = ? AND status <> 'RASCUNHO'"), {m.id});
  }
  repo().excluir(m.chaveAcesso);
  const QList<MdfeModel> lista = repo().listar();
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista.first().status, QStringLiteral("CANCELADO"));
  // The removal only marks the row: it keeps its data and gains a deletion time and a reason,
  // which is why the list still shows it.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe WHERE id = ? AND deletado_em IS NOT NULL AND "
                                  "motivo_cancelamento = 'Cancelamento de MDF-e'"),
                   {m.id}),
            1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE evento = 'mdfe.cancelado'")), 1);
}

TEST_F(MdfeTest, LinhaSemValoresTomaOsPadroesETextoEmCampoNumericoFalha) {
  // Only the id is given, so each value checked below is a default supplied by the model.
  const MdfeModel vazio = MdfeModel::fromMap({{QStringLiteral("id"), QStringLiteral("x")}}, {}, {}, {});
  EXPECT_EQ(vazio.numero, 1);
  EXPECT_EQ(vazio.serie, QStringLiteral("1"));
  EXPECT_EQ(vazio.status, QStringLiteral("RASCUNHO"));
  EXPECT_TRUE(vazio.ufsPercurso.isEmpty());
  // The single-driver accessor hands out a placeholder when the list is empty, and the list itself
  // stays empty.
  EXPECT_EQ(vazio.condutor().nome, QStringLiteral("Motorista"));
  EXPECT_TRUE(vazio.condutores.isEmpty());
  // Text in a numeric column must raise an error; reading it as 0 or as the default 1 would hide a
  // damaged row.
  EXPECT_ANY_THROW(MdfeModel::fromMap({{QStringLiteral("numero"), QStringLiteral("sete")}}, {}, {}, {}));
  // Fixes the number of columns written, so a field added to or dropped from either map has to be
  // changed here as well.
  EXPECT_EQ(MdfeModel().toMap().size(), 55);
  EXPECT_EQ(MdfeEventoModel().toMap().size(), 18);
}

// --- import

TEST_F(MdfeTest, ImportacaoLeArquivoAutorizadoComProtocoloEAmbienteEUmaLinhaPorChave) {
  const QString xml = lerArquivo(kFixture);
  // Stops here if the fixture could not be read; otherwise the import would fail for a misleading
  // reason.
  ASSERT_FALSE(xml.isEmpty());
  const MdfeModel m = servico().importarXml(xml);
  EXPECT_EQ(m.chaveAcesso, QStringLiteral("35260311222333000181580010000007311000007318"));
  EXPECT_EQ(m.numero, 731);
  EXPECT_EQ(m.status, QStringLiteral("AUTORIZADO"));
  EXPECT_EQ(m.ambiente, QStringLiteral("1"));
  EXPECT_EQ(m.protocoloAutorizacao.value_or(QString()), QStringLiteral("958260000000099"));
  EXPECT_EQ(m.condutor().nome, QStringLiteral("JOSE CARLOS PEREIRA"));
  EXPECT_EQ(m.veiculoTracao.rntrc.value_or(QString()), QStringLiteral("44556677"));
  // In cents: 98765 is R$ 987,65.
  EXPECT_EQ(m.valorTotalCargaCentavos, 98765);
  EXPECT_DOUBLE_EQ(m.pesoBrutoKg, 1250.5);
  EXPECT_EQ(m.ufsPercurso, QStringList{QStringLiteral("MG")});
  ASSERT_EQ(m.descarregamentos.size(), 2);
  ASSERT_EQ(m.descarregamentos.first().documentos.size(), 3);
  // A linked transport document keeps its own type instead of being stored as an invoice.
  EXPECT_EQ(m.descarregamentos.first().documentos.last().tipoDocumento, QStringLiteral("CTE"));
  EXPECT_EQ(m.todasChavesNfe().size(), 3);
  ASSERT_TRUE(m.seguro.has_value());
  EXPECT_EQ(m.seguro->seguradoraNome, QStringLiteral("PORTO SEGURO CIA"));
  // the emission time keeps its instant
  EXPECT_EQ(m.dataEmissao.toUTC(), QDateTime(QDate(2026, 3, 9), QTime(11, 30), QTimeZone::utc()));

  MdfeService s2 = servico();
  // With the import above, the same file is read three times. The key decides the row, so the
  // count stays at one.
  s2.importarXml(xml);
  s2.importarXml(xml);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe WHERE chave_acesso = ?"), {m.chaveAcesso}), 1);
  EXPECT_EQ(s2.manifestos().size(), 1);
  EXPECT_EQ(valor(QStringLiteral("SELECT protocolo_autorizacao || '|' || ambiente AS v FROM mdfe")),
            QStringLiteral("958260000000099|1"));

  // a closed manifest is not brought back by its older file
  {
    const auto preparo = preparoDoTeste();
    // Puts the row in the closed state directly, without an event, since only the reaction of the
    // next import matters here.
    db_->rawUpdate(QStringLiteral("UPDATE mdfe SET status = 'ENCERRADO' WHERE status <> 'ENCERRADO'"));
  }
  // Both the returned model and the stored row must stay closed, although the file itself still
  // says authorised.
  EXPECT_EQ(s2.importarXml(xml).status, QStringLiteral("ENCERRADO"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM mdfe")), QStringLiteral("ENCERRADO"));
}

TEST_F(MdfeTest, ImportacaoComCnpjAlfanumericoGuardaAsLetras) {
  QString xml = lerArquivo(kFixture);
  // The replacement also reaches the access keys, because they contain the CNPJ. Both forms have
  // fourteen characters, so the keys keep their length, and their last digit stays as in the
  // fixture: the import has to store them as written.
  xml.replace(QStringLiteral("11222333000181"), QStringLiteral("12ABC34501DE35"));
  xml.replace(QStringLiteral("33444555000190"), QStringLiteral("AB1CD2EF000114"));
  const MdfeModel m = servico().importarXml(xml);
  EXPECT_EQ(m.emitenteCnpj, QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(m.chaveAcesso, QStringLiteral("35260312ABC34501DE35580010000007311000007318"));
  EXPECT_EQ(m.todasChavesNfe().first(), QStringLiteral("352603AB1CD2EF000114550010000010011000010010"));
  EXPECT_EQ(valor(QStringLiteral("SELECT emitente_cnpj || '|' || chave_acesso AS v FROM mdfe")),
            QStringLiteral("12ABC34501DE35|35260312ABC34501DE35580010000007311000007318"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_documentos WHERE chave_acesso LIKE '%AB1CD2EF%'")), 3);
}

TEST_F(MdfeTest, ArquivoSemInfMdfeOuVazioNaoInventaValores) {
  try {
    servico().importarXml(QStringLiteral("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"/>"));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Tag <infMDFe> não encontrada no arquivo XML."));
  }
  // Unclosed tags raise an error too, instead of yielding a half-read manifest.
  EXPECT_ANY_THROW(MdfeService::parseXml(QStringLiteral("<MDFe><infMDFe>")));
  // Neither failure may leave a row behind.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe")), 0);

  // Here the required tag is present but empty: parsing succeeds, and the missing data stays empty
  // instead of being filled with placeholders.
  const MdfeModel m = MdfeService::parseXml(QStringLiteral("<MDFe><infMDFe/></MDFe>"));
  EXPECT_TRUE(m.veiculoTracao.placa.isEmpty());
  EXPECT_TRUE(m.emitenteNome.isEmpty());
  EXPECT_TRUE(m.municipioCarregamentoNome.isEmpty());
  EXPECT_TRUE(m.condutores.isEmpty());
  // without the authority's protocol a file is not an authorised manifest
  EXPECT_EQ(m.status, QStringLiteral("RASCUNHO"));
  EXPECT_FALSE(m.protocoloAutorizacao.has_value());
}

// --- recorded here

TEST_F(MdfeTest, ManifestoLocalTomaNumeroDaSerieEChaveValida) {
  // Entered as a user would type it: punctuated CPF and CNPJ, a hyphen in the plate, a lower-case
  // state. The unloading town has only a name, so the service must find its code.
  MdfeProprioDados d;
  d.chavesNfe = {QStringLiteral("35260333444555000190550010000010011000010010")};
  d.condutorCpf = QStringLiteral("123.456.789-09");
  d.condutorNome = QStringLiteral("ANA LIMA");
  d.emitenteCnpj = QStringLiteral("11.222.333/0001-81");
  d.emitenteNome = QStringLiteral("Mercado Central");
  d.municipioDescarregamentoNome = QStringLiteral("Campinas");
  d.placa = QStringLiteral("bra-2e19");
  d.ufCarregamento = QStringLiteral("sp");
  MdfeService sv = servico();
  const MdfeModel a = sv.criarMdfeProprio(d);
  const MdfeModel b = sv.criarMdfeProprio(d);
  // Each manifest takes the next number of the series, even when the data is identical.
  EXPECT_EQ(b.numero, a.numero + 1);
  EXPECT_EQ(a.status, QStringLiteral("EM_DIGITACAO"));
  EXPECT_TRUE(FiscalChaveAcessoHelper::validarChaveAcesso(a.chaveAcesso)) << s(a.chaveAcesso);
  EXPECT_TRUE(a.chaveAcesso.startsWith(QStringLiteral("35") + QDate::currentDate().toString(QStringLiteral("yyMM"))));
  // The key starts with 2 digits of state, 4 of year and month and 14 of CNPJ, so the model sits
  // at position 20. Three characters of series follow it, which puts the nine digits of the number
  // at 25.
  EXPECT_EQ(a.chaveAcesso.mid(20, 2), QStringLiteral("58"));
  EXPECT_EQ(a.chaveAcesso.mid(25, 9).toLongLong(), a.numero);
  EXPECT_EQ(a.descarregamentos.first().municipioIbge, QStringLiteral("3509502"));  // Campinas, not São Paulo
  EXPECT_EQ(a.veiculoTracao.placa, QStringLiteral("BRA2E19"));
  // a removal does not give its number back
  ASSERT_TRUE(sv.remover(b.id));
  const MdfeModel c = sv.criarMdfeProprio(d);
  EXPECT_EQ(c.numero, b.numero + 1);
  // The removed manifest still has its row, so three distinct numbers remain. Were the number
  // reused, only two would be counted.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(DISTINCT numero) FROM mdfe")), 3);
  // a state outside the list still makes a key, with "35"
  d.ufCarregamento = QStringLiteral("XX");
  EXPECT_TRUE(sv.criarMdfeProprio(d).chaveAcesso.startsWith(QStringLiteral("35")));
}

// --- closing and cancellation

bool xmlsecConfere(const QString& xml, QString* saida) {
  // The folder outlives the call and the file is overwritten each time, so calls must not run in
  // parallel.
  static QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("evento.xml"));
  QFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(xml.toUtf8());
  // Closed before the program starts, so that all the content is on disk when it reads the file.
  f.close();
  QProcess p;
  // No schema is loaded here, so the program has to be told which attribute of infEvento is the
  // identifier; without that it could not find the element the signature refers to.
  p.start(QStringLiteral("xmlsec1"),
          {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), TestCertificates::caFile(),
           QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe:infEvento"), arquivo});
  p.waitForFinished(30000);
  *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  // An exit code means something only after a normal exit, so a crash must count as a failed
  // check.
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_F(MdfeTest, EncerramentoAceitoGuardaEventoValidoAssinadoComCabecalhoDoMdfe) {
  // The external signature check runs only where the program is installed; the schema check runs
  // everywhere.
  const bool comXmlsec = !QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty();
  iniciarServidor();
  qint64 numero = 800;
  // One numeric and one alphanumeric CNPJ go through the same path; the counter gives them the
  // numbers 801 and 802.
  for (const char* cnpj : {"11222333000181", "12ABC34501DE35"}) {
    SCOPED_TRACE(cnpj);
    // The answer is built from the request, since it must carry the key of the manifest that was
    // actually sent.
    servidor_->responder(caminhoEvento(), [](const SR::Pedido& p) {
      return SR::retEventoMDFe(QStringLiteral("135"), QStringLiteral("Evento registrado e vinculado ao MDF-e"),
                               QStringLiteral("110112"), SR::campoDoPedido(p, QStringLiteral("chMDFe")));
    });
    // The lambda confines the write permission to the save, so that the closing runs only under
    // the act its helper grants.
    const MdfeModel m = [&] {
      const auto preparo = preparoDoTeste();
      return repo().salvar(autorizado(QString::fromLatin1(cnpj), ++numero));
    }();
    // Given in lower case: the town must still be found, and the state is stored as RJ.
    const MdfeResultadoTransmissao r = encerrar(m, QStringLiteral("rio de janeiro"), QStringLiteral("rj"));
    ASSERT_TRUE(r.sucesso) << s(r.mensagem.value_or(QString()));
    ASSERT_TRUE(r.mdfe.has_value());
    EXPECT_EQ(r.mdfe->status, QStringLiteral("ENCERRADO"));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT status || '|' || protocolo_encerramento || '|' || municipio_encerramento_ibge "
                             "|| '|' || municipio_encerramento_uf AS v FROM mdfe WHERE id = ?"),
              {m.id}),
        QStringLiteral("ENCERRADO|958260000000111|3304557|RJ"));
    // Takes the XML from the stored event, so the checks below cover what was recorded as sent.
    const QString enviado =
        valor(QStringLiteral("SELECT xml_envio AS v FROM mdfe_eventos WHERE mdfe_id = ? AND tipo_evento_codigo = "
                             "'110112' AND cstat = '135'"),
              {m.id});
    ASSERT_FALSE(enviado.isEmpty());
    const XsdValidationResult v = XsdValidator::instance().validar(enviado, TipoDocumentoFiscalXml::mdfeEvento);
    EXPECT_TRUE(v.valido) << s(v.erros.join(QStringLiteral("\n")));
    if (comXmlsec) {
      QString saida;
      EXPECT_TRUE(xmlsecConfere(enviado, &saida)) << s(saida);
    }
    EXPECT_TRUE(enviado.contains(QStringLiteral("<CNPJ>") + QString::fromLatin1(cnpj) + QStringLiteral("</CNPJ>")));
    // Two states appear in one event: 35 is São Paulo, where the cargo was loaded, and 33 is Rio
    // de Janeiro, where the manifest is closed.
    EXPECT_TRUE(enviado.contains(QStringLiteral("<cOrgao>35</cOrgao>")));
    EXPECT_TRUE(enviado.contains(QStringLiteral("<cUF>33</cUF><cMun>3304557</cMun>")));
    // the machine's true offset, not a fixed one
    const QRegularExpression dh(QStringLiteral("<dhEvento>([^<]+)</dhEvento>"));
    const QString dhEvento = dh.match(enviado).captured(1);
    // The last six characters are the offset, such as -03:00.
    EXPECT_EQ(dhEvento.right(6), CteXmlBuilder::dataHora(QDateTime::currentDateTime()).right(6)) << s(dhEvento);

    const SR::Pedido p = servidor_->pedidos().last();
    EXPECT_TRUE(p.envelopeValido);
    EXPECT_EQ(p.elementoDados, QStringLiteral("mdfeDadosMsg"));
    EXPECT_EQ(p.namespaceDados, QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento"));
    EXPECT_EQ(p.elementoCabecalho, QStringLiteral("mdfeCabecMsg"));
    // The header has to share the namespace of the data element, which names the event service and
    // not the manifest in general.
    EXPECT_EQ(p.namespaceCabecalho, p.namespaceDados);
    EXPECT_EQ(p.cUF, QStringLiteral("35"));
    EXPECT_TRUE(p.soapAction.endsWith(QStringLiteral("MDFeRecepcaoEvento/mdfeRecepcaoEvento"))) << s(p.soapAction);
    EXPECT_TRUE(QString::fromUtf8(p.body).contains(QStringLiteral("<versaoDados>3.00</versaoDados>")));
  }
}

TEST_F(MdfeTest, FalhaAoGravarDepoisDoAceiteGuardaARespostaEARepeticaoConcilia) {
  iniciarServidor();
  // This answer stays in place for later requests, so a second sending would also succeed. Only
  // the number of requests can show that none took place.
  servidor_->responder(caminhoEvento(), [](const SR::Pedido& p) {
    return SR::retEventoMDFe(QStringLiteral("135"), QStringLiteral("Evento registrado"), QStringLiteral("110112"),
                             SR::campoDoPedido(p, QStringLiteral("chMDFe")));
  });
  const MdfeModel m = [&] {
    const auto preparo = preparoDoTeste();
    return repo().salvar(autorizado());
  }();
  // Fails only when the manifest's own update is queued. The event row passes, which places the
  // failure after the acceptance was recorded.
  OutboxDeTeste quebrada([](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    if (e.entity == QLatin1String("mdfe") && e.operation == QLatin1String("UPDATE"))
      throw std::runtime_error("disco cheio");
  });
  const MdfeResultadoTransmissao falha = encerrar(m, QStringLiteral("Rio de Janeiro"), QStringLiteral("RJ"), &quebrada);
  EXPECT_FALSE(falha.sucesso);
  EXPECT_TRUE(falha.mensagem.value_or(QString()).startsWith(QStringLiteral("Falha ao encerrar MDF-e: ")));
  // The failed update is undone and the manifest stays authorised, but the accepted event and its
  // protocol remain. The retry depends on that row.
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM mdfe WHERE id = ?"), {m.id}), QStringLiteral("AUTORIZADO"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_eventos WHERE mdfe_id = ? AND cstat = '135' AND "
                                  "protocolo = '958260000000111'"),
                   {m.id}),
            1);
  ASSERT_EQ(servidor_->pedidos().size(), 1);

  // Retries with a working outbox and the manifest read anew. The stored acceptance is enough to
  // close it, so the count of requests and of events stays at one.
  const MdfeResultadoTransmissao r =
      encerrar(*repo().obterPorId(m.id), QStringLiteral("Rio de Janeiro"), QStringLiteral("RJ"));
  EXPECT_TRUE(r.sucesso) << s(r.mensagem.value_or(QString()));
  EXPECT_EQ(servidor_->pedidos().size(), 1);  // nothing sent again
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || protocolo_encerramento AS v FROM mdfe WHERE id = ?"), {m.id}),
            QStringLiteral("ENCERRADO|958260000000111"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_eventos WHERE mdfe_id = ?"), {m.id}), 1);
}

TEST_F(MdfeTest, CancelamentoRecusasERejeicoes) {
  iniciarServidor();
  // Each case alters an authorised manifest before it is stored, and may script one answer. The
  // two refusals without an answer must be decided locally.
  struct Caso {
    const char* nome;
    std::function<void(MdfeModel&)> ajuste;
    std::optional<R> resposta;  // none: nothing may be sent
    bool aceito;
    const char* mensagem;  // start of the message
  };
  // Code 136 counts as acceptance, as 135 does for the closing. The answer without infEvento has
  // its reason only in the outer part, and that reason must still reach the message.
  const Caso casos[] = {
      {"em digitação", [](MdfeModel& m) { m.status = QStringLiteral("EM_DIGITACAO"); }, std::nullopt, false,
       "Apenas MDF-e AUTORIZADO pode ser cancelado."},
      {"sem protocolo", [](MdfeModel& m) { m.protocoloAutorizacao.reset(); }, std::nullopt, false,
       "Protocolo de autorização do MDF-e não encontrado."},
      {"136", [](MdfeModel&) {},
       SR::retEventoMDFe(QStringLiteral("136"), QStringLiteral("Evento registrado"), "110111"), true, ""},
      {"rejeitado", [](MdfeModel&) {},
       SR::retEventoMDFe(QStringLiteral("218"), QStringLiteral("Rejeição: MDF-e já cancelado"), "110111"), false,
       "SEFAZ rejeitou o cancelamento (218): Rejeição: MDF-e já cancelado"},
      {"sem infEvento", [](MdfeModel&) {},
       SR::retEventoMDFe(QStringLiteral("215"), QStringLiteral("Falha no schema XML"), "110111", {}, {}, false), false,
       "SEFAZ rejeitou o cancelamento (215): Falha no schema XML"},
      {"fault", [](MdfeModel&) {}, R::soapFault(QStringLiteral("Servidor em manutenção")), false,
       "Falha ao cancelar MDF-e: FiscalException [SOAP_FAULT]"},
  };
  qint64 numero = 900;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    MdfeModel m = autorizado(QStringLiteral("11222333000181"), ++numero);
    c.ajuste(m);
    {
      const auto preparo = preparoDoTeste();
      repo().salvar(m);
    }
    // Requests add up over the cases, so each one is measured against the count just before it.
    const qint64 antes = servidor_->pedidos().size();
    if (c.resposta) servidor_->script(caminhoEvento(), *c.resposta);
    const MdfeResultadoTransmissao r = cancelar(m);
    EXPECT_EQ(r.sucesso, c.aceito) << s(r.mensagem.value_or(QString()));
    if (c.aceito)
      EXPECT_FALSE(r.mensagem.has_value());
    else
      EXPECT_TRUE(r.mensagem.value_or(QString()).startsWith(QString::fromUtf8(c.mensagem)))
          << s(r.mensagem.value_or(QString()));
    EXPECT_EQ(servidor_->pedidos().size(), antes + (c.resposta ? 1 : 0));
    // After a refusal or a rejection the status must be what the case stored, which for the first
    // one is not AUTORIZADO.
    EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM mdfe WHERE id = ?"), {m.id}),
              c.aceito ? QStringLiteral("CANCELADO") : m.status);
    // Only an accepted cancellation leaves an event row; a rejected one is reported in the message
    // alone.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM mdfe_eventos WHERE mdfe_id = ?"), {m.id}), c.aceito ? 1 : 0);
    if (c.aceito) {
      const QString enviado =
          valor(QStringLiteral("SELECT xml_envio AS v FROM mdfe_eventos WHERE mdfe_id = ?"), {m.id});
      // The caller gives no reason, so the event must carry the default text.
      EXPECT_TRUE(enviado.contains(QStringLiteral("<xJust>Cancelamento operacional</xJust>")));
      EXPECT_TRUE(XsdValidator::instance().validar(enviado, TipoDocumentoFiscalXml::mdfeEvento).valido);
      const QString proc = valor(QStringLiteral("SELECT xml_proc AS v FROM mdfe_eventos WHERE mdfe_id = ?"), {m.id});
      EXPECT_TRUE(proc.contains(QStringLiteral("<procEventoMDFe"))) << s(proc.left(120));
      // The helper returns its findings as text; comparing with an empty string makes a failure
      // print them.
      EXPECT_EQ(s(fiscal_teste::falhasDoProtocolado(
                    proc, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/mdfe/3.00/procEventoMDFe_v3.00.xsd"),
                    QStringLiteral("http://www.portalfiscal.inf.br/mdfe:infEvento"))),
                "");
    }
  }
  // a town that is not of that state sends nothing
  const MdfeModel m = [&] {
    const auto preparo = preparoDoTeste();
    return repo().salvar(autorizado(QStringLiteral("11222333000181"), 999));
  }();
  const qint64 antes = servidor_->pedidos().size();
  const MdfeResultadoTransmissao r = encerrar(m, QStringLiteral("Cidade Inexistente"), QStringLiteral("RJ"));
  EXPECT_FALSE(r.sucesso);
  EXPECT_TRUE(r.mensagem.value_or(QString()).startsWith(QStringLiteral("Município de encerramento não encontrado")));
  EXPECT_EQ(servidor_->pedidos().size(), antes);
}

TEST_F(MdfeTest, ServicoSemCertificadoRecusaComMensagem) {
  MdfeService sv = servico();
  const MdfeModel m = [&] {
    const auto preparo = preparoDoTeste();
    return repo().salvar(autorizado());
  }();
  // An unknown key is answered with an unsuccessful result, not with an exception.
  EXPECT_FALSE(sv.encerrarMdfe(QStringLiteral("00000000000000000000000000000000000000000000"), QStringLiteral("x"),
                               QStringLiteral("SP"))
                   .sucesso);
  try {
    // This manifest exists, so the call gets as far as the certificate, and its absence is raised
    // as an exception. No server is started in this test.
    sv.encerrarMdfe(m.chaveAcesso, QStringLiteral("Rio de Janeiro"), QStringLiteral("RJ"));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Certificado digital não configurado."));
  }
}

}  // namespace mdfe_teste
