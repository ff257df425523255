// Service invoices against the national API's stand-in: authorised, rejected, sent without an
// answer and resolved by the DPS look-up, a 2xx without the invoice, cancellation and query, and
// the checks that stop an emission before anything is sent.
#include "support/banco_modelo.h"
#include "test_paths.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/nfse_nacional_test_server.h"
#include "doubles/outbox_teste.h"
#include "doubles/test_certificates.h"
#include "doubles/test_pfx.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_fiscal_config_model.h"
#include "models/empresa_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/ordem_servico_repository.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "services/nfse/national_nfse_api_client.h"
#include "services/nfse/national_nfse_provider.h"
#include "services/nfse/nfse_ordem_servico_port.h"
#include "services/nfse/nfse_service.h"
#include "support/preparo_do_teste.h"

namespace nfse_emissao_teste {

using R = NfseNacionalTestServer::Resposta;
// gtest messages are streamed as std::string, so Qt text passes through here.
std::string s(const QString& t) { return t.toStdString(); }

const QString kCnpj = QStringLiteral("11222333000181");
const QString kCnpjLetras = QStringLiteral("12ABC34501DE35");

// The work orders as the repository would keep them, in memory.
class OrdensEmMemoria : public NfseOrdemServicoPort {
 public:
  // Writes the whole record without looking for an earlier one. An order that was never saved,
  // such as os-77, therefore exists from the moment its NFS-e is linked.
  void vincularNfse(const QString& id, const QString& nfseId) override {
    ordens[id] = {id, QStringLiteral("FATURADA"), nfseId};
  }
  std::optional<NfseOrdemServicoSituacao> obterPorId(const QString& id) override {
    // QMap::value() would return a default record for an unknown id. The service has to be able to
    // tell "no such order" from an order with empty fields.
    if (!ordens.contains(id)) return std::nullopt;
    return ordens.value(id);
  }
  void salvar(const NfseOrdemServicoSituacao& s) override { ordens[s.id] = s; }
  // Public, so that the tests can read the result and also change an order behind the service's
  // back.
  QMap<QString, NfseOrdemServicoSituacao> ordens;
};

// Runs the real service, provider and API client over a copy of the model database, with doubles
// around them: a local server as the authority, a manual clock, an outbox kept in memory and the
// work orders above. A test calls the service and then looks at three places: the database, the
// requests the server received and the doubles.
class NfseEmissaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before certificado() runs further down, which encrypts the certificate's password.
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    // The counter is shared by the tests of the process, so no two databases have the same file
    // name, even though the folders differ too.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv-%1.db").arg(++arquivos_)));
    db_ = DatabaseHelper::instance().database();
    XsdValidator::definirPastasSchemas({}, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/nfse/1.01"));
    // The clock offset is static in the provider and a rejection changes it. Without this reset a
    // test would depend on the one that ran before it.
    NationalNFSeProvider::zerarOffset();
    // Started before the settings are saved, since they store the address it is reachable at.
    servidor_.start();
    {
      // The object returned lives until the closing brace, so it covers just the test's own write
      // and is gone before the service runs. The same block surrounds the other direct writes in
      // this file.
      const auto preparo = preparoDoTeste();
      // These two settings lead the client to the local server: the test authority's certificates
      // and the address for homologation.
      ConfiguracaoRepository(db_).setAll({{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()},
                                          {NationalNFSeApiClient::kChaveUrlHomologacao, servidor_.baseUrl()}});
    }
    // The company comes first, because the fiscal configuration and the certificate below refer to
    // its id.
    empresa(kCnpj);
    EmpresaFiscalConfigModel config;
    config.empresaId = QStringLiteral("empresa-principal");
    config.emiteNfse = true;
    config.serieDps = QStringLiteral("1");
    {
      const auto preparo = preparoDoTeste();
      FiscalConfigRepository(db_).salvar(config);
    }
    certificado(365);
    // Built from the inside out: the provider receives a plain pointer to the client and the
    // service one to the provider. The fixture owns the three and must keep them alive together.
    api_ = std::make_unique<NationalNFSeApiClient>(NationalNFSeApiClient::Dependencias{db_, 1, 1});
    provedor_ =
        std::make_unique<NationalNFSeProvider>(NationalNFSeProvider::Dependencias{db_, &fila_, api_.get(), &relogio_});
    servico_ =
        std::make_unique<NFSeService>(NFSeService::Dependencias{db_, &fila_, provedor_.get(), &ordens_, &relogio_});
  }
  void TearDown() override {
    // The service goes before the server it talks to, and the fixture lets go of its database
    // handle before the helper closes the database. The two static settings are cleared between
    // these steps for the next test.
    servico_.reset();
    servidor_.stop();
    XsdValidator::definirPastasSchemas({}, {});
    NationalNFSeProvider::zerarOffset();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  // Saves the one company of the tests. It can be called again with another CNPJ: the id stays the
  // same, so the configuration and the certificate remain attached to it.
  void empresa(const QString& cnpj) {
    EmpresaModel e =
        EmpresaModel::criar(QStringLiteral("empresa-principal"), cnpj, QStringLiteral("OFICINA EXEMPLO LTDA"),
                            QStringLiteral("SP"), EmpresaModel::codigoUfIbgeDe(QStringLiteral("SP")));
    e.crt = QStringLiteral("3");
    e.regimeTributario = QStringLiteral("Lucro Presumido");
    e.codigoMunicipioIbge = QStringLiteral("3550308");
    e.inscricaoMunicipal = QStringLiteral("5678");
    {
      const auto preparo = preparoDoTeste();
      EmpresaRepository(db_).salvar(e);
    }
    {
      const auto preparo = preparoDoTeste();
      // Writes the CNPJ and the municipality straight into the row after the repository has saved
      // it. The row then holds the values asked for, also when the company existed before with
      // another CNPJ.
      db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ?, codigo_municipio_ibge = ? WHERE id = ?"),
                     {cnpj, QStringLiteral("3550308"), e.id});
    }
  }
  // Installs the company's A1 certificate, valid for the given number of days from today; a
  // negative number gives one that has already expired. It replaces the previous one, so a test
  // can expire the certificate and put a good one back.
  void certificado(int validadeDias) {
    const auto& ca = TestCertificates::instance();
    TestPfx pfx;
    pfx.acCertPem = ca.caPem;
    pfx.acChavePem = ca.caKeyPem;
    pfx.validadeDias = validadeDias;
    // one key pair per validity and process: RSA generation is the slow part
    static QMap<int, QByteArray> feitos;
    // The stored file is reused, while the password below comes from a new TestPfx. This works as
    // long as its default password is the same in each call.
    if (!feitos.contains(validadeDias)) feitos.insert(validadeDias, pfx.gerar());
    EmpresaCertificadoDigitalModel c;
    c.empresaId = QStringLiteral("empresa-principal");
    c.nomeArquivo = QStringLiteral("empresa.pfx");
    c.certificadoBlob = feitos.value(validadeDias);
    c.status = QStringLiteral("VALIDO");
    // Counted from the real clock, not from relogio_, with the same number of days as the file
    // itself, so that the column and the certificate agree.
    c.dataValidade = QDateTime::currentDateTime().addDays(validadeDias);
    // The password is stored encrypted, and the nonce of this very encryption has to be stored
    // beside it to read it back.
    std::tie(c.senhaCriptografada, c.senhaNonce) = CriptografiaFiscalService::instance().cifrarSenha(pfx.senha);
    {
      const auto preparo = preparoDoTeste();
      // Leaves a single certificate in the table, so there is no doubt about which one an emission
      // finds.
      db_->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital"), {});
    }
    {
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("empresa_certificado_digital"), c.toMap());
    }
  }

  // The DPS the emission page hands over: provider as the screen had it, values computed.
  NfseDpsModel dps(const QString& prestador = kCnpj, const std::optional<QString>& os = std::nullopt) const {
    // Neither number, Id nor issue date is set: they are up to the emission. Two calls give the
    // same service, which the retry tests use to have a pending DPS recognised, so a test that
    // wants an unrelated invoice has to change the value.
    NfseDpsModel d;
    d.empresaId = QStringLiteral("empresa-principal");
    d.filialId = QStringLiteral("filial-centro");
    d.ordemServicoId = os;
    d.competencia = QStringLiteral("2026-12-18");
    d.prestadorCnpjCpf = prestador;
    d.prestadorRazao = QStringLiteral("Oficina Exemplo Ltda");
    d.tomadorTipoPessoa = QStringLiteral("PJ");
    d.tomadorCnpjCpf = QStringLiteral("33.000.167/0001-01");
    d.tomadorRazao = QStringLiteral("Cliente Empresa S/A");
    d.municipioPrestacaoIbge = QStringLiteral("3550308");
    d.codigoTributacaoNacional = QStringLiteral("14.01.01");
    d.discriminacaoServico = QStringLiteral("Revisão do motor e troca de óleo");
    d.valorServicoCentavos = 150000;
    d.baseCalculoIssCentavos = 150000;
    d.aliquotaIss = 5.0;
    d.valorIssCentavos = 7500;
    // Withheld by the taker, so the net value is 150000 - 7500 = 142500 cents. This is the amount
    // expected later in the receivable.
    d.issRetido = true;
    d.valorIssRetidoCentavos = 7500;
    d.valorLiquidoCentavos = 142500;
    return d;
  }

  // Reads one value as text. firstKey() is the first column by name, not by position, so the
  // queries select a single expression and join several columns with '|'. No row and a NULL both
  // give an empty string, and one NULL column empties the whole joined text.
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    const DbRows r = db_->rawQuery(sql, a);
    return r.isEmpty() ? QString() : r.first().value(r.first().firstKey()).toString();
  }
  qint64 contar(const QString& sql, const QVariantList& a = {}) const {
    // A query that yields no number gives -1, which cannot be confused with a count of zero.
    return db_->firstIntValue(sql, a).value_or(-1);
  }
  // The number reservations for NFS-e, whatever their status. Comparing two calls shows whether an
  // emission took a number.
  qint64 reservas() const {
    return contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE modelo = 'NFSE'"));
  }
  // How many outbox entries there are for one entity since the list was last cleared.
  int filas(const QString& entidade) const {
    int n = 0;
    for (const auto& e : fila_.entradas)
      if (e.entity == entidade) ++n;
    return n;
  }

  // Members are destroyed from the last to the first. The folder is declared first so that it
  // outlives the database in it, and the service, provider and client come last because they point
  // to the members above them.
  QTemporaryDir dir_;
  inline static int arquivos_ = 0;
  std::shared_ptr<Database> db_;
  NfseNacionalTestServer servidor_;
  // 15:00 UTC is 12:00 at -03:00, so the date is 18 December in both and agrees with the
  // competence of the DPS. The clock moves only when a test moves it.
  ManualClock relogio_{QDateTime(QDate(2026, 12, 18), QTime(15, 0, 0), QTimeZone::utc())};
  OutboxDeTeste fila_;
  OrdensEmMemoria ordens_;
  std::unique_ptr<NationalNFSeApiClient> api_;
  std::unique_ptr<NationalNFSeProvider> provedor_;
  std::unique_ptr<NFSeService> servico_;
};

TEST_F(NfseEmissaoTest, AutorizadaGuardaDpsNfseTituloAuditoriaEReserva) {
  struct Caso {
    QString cnpj;
    std::optional<QString> os;
  };
  // The second CNPJ has letters, and that case runs without a work order. Both share the database
  // and the server, so the checks look for the ids of the current emission or compare with counts
  // taken before it.
  for (const Caso& c : {Caso{kCnpj, QStringLiteral("os-77")}, Caso{kCnpjLetras, std::nullopt}}) {
    SCOPED_TRACE(s(c.cnpj));
    empresa(c.cnpj);
    // The outbox counts at the end of the loop are meant for one emission, so the entries of the
    // previous case are dropped.
    fila_.entradas.clear();
    const int pedidosAntes = servidor_.pedidos().size();
    // the screen's provider document with punctuation is the same provider
    const QString naTela = c.cnpj == kCnpj ? QStringLiteral("11.222.333/0001-81") : c.cnpj;
    const NFSeEmissaoResultadoGeral r = servico_->emitirNfse(dps(naTela, c.os));
    // The assertions on r and its optional parts are fatal because the lines that follow read
    // them.
    ASSERT_TRUE(r.sucesso) << s(r.mensagem) << s(r.erros.join(QLatin1Char('\n')));
    ASSERT_TRUE(r.nfse && r.dps);
    EXPECT_EQ(r.mensagem, QStringLiteral("NFS-e nº %1 autorizada com sucesso!").arg(r.nfse->numeroNfse));

    const QList<NfseNacionalTestServer::Pedido> pedidos = servidor_.pedidos();
    // Exactly one request: with nothing pending, an emission sends the DPS without any look-up
    // before it.
    ASSERT_EQ(pedidos.size(), pedidosAntes + 1);
    const auto& p = pedidos.last();
    EXPECT_EQ(p.path, QStringLiteral("/SefinNacional/nfse"));
    EXPECT_EQ(p.chaveJson, QStringLiteral("dpsXmlGZipB64"));
    EXPECT_TRUE(p.contentType.startsWith("application/json"));
    EXPECT_TRUE(p.xml.contains(QStringLiteral("<prest><CNPJ>") + c.cnpj + QStringLiteral("</CNPJ>"))) << s(p.xml);
    EXPECT_TRUE(p.xml.contains(QStringLiteral("<Signature"))) << s(p.xml);
    // The name comes from the certificate presented on the connection, so the company's
    // certificate serves for the TLS session as well as for the signature in the XML.
    EXPECT_TRUE(p.certificadoCliente.contains(QStringLiteral("EMPRESA TESTE LTDA"))) << s(p.certificadoCliente);

    // The server's own record of the key for this DPS Id, against which the stored rows are
    // compared.
    const QString chave = servidor_.chaveDaDps(r.dps->dpsIdTag);
    ASSERT_FALSE(chave.isEmpty());
    EXPECT_TRUE(chave.contains(c.cnpj));  // letters of the CNPJ kept in the key
    EXPECT_EQ(r.nfse->chaveAcesso, chave);
    // The row holds the provider's document without punctuation, though the screen handed it over
    // as 11.222.333/0001-81.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT status || '|' || prestador_cnpj_cpf FROM nfse_dps WHERE id = ?"), {r.dps->id}),
        QStringLiteral("AUTORIZADA|") + c.cnpj);
    // What is kept is the signed DPS, not the XML from before the signature.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM nfse_dps WHERE id = ? AND xml_dps_assinado LIKE '%<Signature%'"),
               {r.dps->id}),
        1);
    EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || chave_acesso || '|' || numero_nfse FROM nfse WHERE id = ?"),
                    {r.nfse->id}),
              QStringLiteral("AUTORIZADA|%1|%2").arg(chave).arg(r.nfse->numeroNfse));
    EXPECT_TRUE(valor(QStringLiteral("SELECT xml_nfse FROM nfse WHERE id = ?"), {r.nfse->id})
                    .contains(QStringLiteral("<NFSe")));
    // the DANFSe kept with it, the public consultation link and a code to check it by (the
    // stand-in's answer carries none: the key's last 8 characters stand in)
    const DbRows guardada = db_->rawQuery(
        QStringLiteral("SELECT danfse_pdf, link_danfse, link_qrcode, codigo_verificacao FROM nfse WHERE id = ?"),
        {r.nfse->id});
    ASSERT_EQ(guardada.size(), 1);
    EXPECT_TRUE(guardada.first().value("danfse_pdf").toByteArray().startsWith("%PDF"));
    const QString link = QStringLiteral("https://www.nfse.gov.br/ConsultaPublica/?tpc=1&chave=") + chave;
    EXPECT_EQ(guardada.first().value("link_qrcode").toString(), link);
    EXPECT_EQ(guardada.first().value("link_danfse").toString(), link);
    EXPECT_EQ(guardada.first().value("codigo_verificacao").toString(), QStringLiteral("NFS-") + chave.right(8));

    // one receivable of the net value, found by its origin, with the DPS's company and store
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) || '|' || MAX(valor_centavos) || '|' || MAX(status) || '|' || "
                             "MAX(empresa_id) || '|' || MAX(filial_id) || '|' || COALESCE(MAX(venda_id), '-') FROM "
                             "contas_receber WHERE origem_tipo = 'NFSE' AND origem_id = ?"),
              {r.nfse->id}),
        QStringLiteral("1|142500|PENDENTE|empresa-principal|filial-centro|-"));
    // The link goes both ways: the NFS-e names the receivable that names it as its origin.
    EXPECT_EQ(valor(QStringLiteral("SELECT conta_receber_id FROM nfse WHERE id = ?"), {r.nfse->id}),
              valor(QStringLiteral("SELECT id FROM contas_receber WHERE origem_id = ?"), {r.nfse->id}));
    // The reserved number is closed as used and carries the key it was authorised under.
    EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || chave_acesso FROM fiscal_reserva_numero WHERE modelo = "
                                   "'NFSE' AND numero = ?"),
                    {r.dps->numero}),
              QStringLiteral("UTILIZADO|") + chave);
    // One entry refers to the DPS and the other to the NFS-e, which is why both ids are accepted.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE categoria = 'NFSE' AND operacao IN "
                                    "('GERAÇÃO DPS', 'AUTORIZAÇÃO NFS-E') AND empresa_id = 'empresa-principal' AND "
                                    "(entidade_id = ? OR entidade_id = ?)"),
                     {r.dps->id, r.nfse->id}),
              2);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'AUTORIZAÇÃO NFS-E (OS)'")),
              1);  // only the first case has a work order
    // The DPS is written more than once on its way to being authorised and each change may be
    // queued, so only a minimum is fixed. The NFS-e and the receivable are queued once.
    EXPECT_GE(filas(QStringLiteral("nfse_dps")), 2);
    EXPECT_EQ(filas(QStringLiteral("nfse")), 1);
    EXPECT_EQ(filas(QStringLiteral("contas_receber")), 1);
    if (c.os) {
      ASSERT_TRUE(ordens_.ordens.contains(*c.os));
      EXPECT_EQ(ordens_.ordens.value(*c.os).status, QStringLiteral("FATURADA"));
      EXPECT_EQ(ordens_.ordens.value(*c.os).nfseId.value_or(QString()), r.nfse->id);
    }
  }
}

TEST_F(NfseEmissaoTest, RejeicaoGuardaCodigoEAjustaRelogio) {
  // The authority's clock runs 30 seconds ahead: 15:00:30 UTC, sent as 12:00:30 with the offset
  // -03:00. The provider has to take the offset into account to learn the right difference.
  const QString processamento = relogio_.now().addSecs(30).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
  // The names in the error are capitalised here, "Codigo" and "Descricao", whereas the refused
  // cancellation further down uses lower case. Both spellings have to be read.
  servidor_.script(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"),
                   R{400,
                     QStringLiteral("{\"dataHoraProcessamento\":\"%1\",\"erros\":[{\"Codigo\":\"E0008\",\"Descricao\":"
                                    "\"Data de emissão posterior ao processamento\",\"parametros\":[]}]}")
                         .arg(processamento)
                         .toUtf8(),
                     "application/json", 0});
  const NFSeEmissaoResultadoGeral r = servico_->emitirNfse(dps());
  ASSERT_FALSE(r.sucesso);
  ASSERT_TRUE(r.dps);
  // The code goes in brackets before the description, and the code alone is stored in erro_codigo.
  EXPECT_EQ(r.erros, QStringList{QStringLiteral("[E0008] Data de emissão posterior ao processamento")});
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || erro_codigo FROM nfse_dps WHERE id = ?"), {r.dps->id}),
            QStringLiteral("REJEITADA|E0008"));
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'REJEIÇÃO SEFIN' AND "
                            "resultado = 'FALHA' AND entidade_id = ? AND detalhes LIKE '%CÓDIGO RETORNO: E0008%'"),
             {r.dps->id}),
      1);
  // A refusal books nothing, neither an NFS-e nor a receivable.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse")), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE origem_tipo = 'NFSE'")), 0);
  // The refused number counts as used, not as free, so it will not be given to another DPS.
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM fiscal_reserva_numero WHERE modelo = 'NFSE'")),
            QStringLiteral("UTILIZADO"));
  // 30 s ahead: the declared time is 90 s behind the local clock
  EXPECT_EQ(NationalNFSeProvider::obterDataHoraSincronizada(relogio_), relogio_.now().addSecs(-90).toLocalTime());
}

TEST_F(NfseEmissaoTest, SemRespostaFicaTransmitindoEAConsultaPorIdResolveSemNovoNumero) {
  // the authority records the DPS but its answer comes after the client's time limit
  servidor_.responder(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"),
                      [this](const NfseNacionalTestServer::Pedido& p) {
                        R r = servidor_.autorizar(p);
                        r.delayMs = 2500;
                        return r;
                      });
  const NFSeEmissaoResultadoGeral primeira = servico_->emitirNfse(dps());
  ASSERT_FALSE(primeira.sucesso);
  ASSERT_TRUE(primeira.dps);
  const QString dpsId = primeira.dps->id;
  // No answer is neither a refusal nor an authorisation. The DPS stays in transmission and its
  // number stays reserved, so that a later call can settle the same document.
  EXPECT_EQ(primeira.dps->status, QStringLiteral("TRANSMITINDO"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM fiscal_reserva_numero WHERE modelo = 'NFSE'")),
            QStringLiteral("RESERVADO"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse")), 0);
  // From here on a POST would be answered normally. A second sending would thus succeed and show
  // up in the request counts below.
  servidor_.clearScript(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"));

  // while the look-up cannot answer, a retry neither sends nor numbers again
  const QString caminhoDps = QStringLiteral("/SefinNacional/dps/") + primeira.dps->dpsIdTag;
  servidor_.script(QStringLiteral("GET"), caminhoDps, R{503, "{\"mensagem\":\"indisponível\"}", "application/json", 0});
  // The same content as before, so the service finds the pending DPS and asks about it by its Id
  // instead of sending. A 503 leaves the question open, and the call must fail without changing
  // anything.
  const NFSeEmissaoResultadoGeral retentativa = servico_->emitirNfse(dps());
  EXPECT_FALSE(retentativa.sucesso);
  EXPECT_TRUE(retentativa.mensagem.contains(QStringLiteral("Nenhum novo número foi reservado")))
      << s(retentativa.mensagem);
  // Still one reservation and one POST, both from the first attempt.
  EXPECT_EQ(reservas(), 1);
  EXPECT_EQ(servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size(), 1);

  // the look-up finds the NFS-e: booked once, on the first number
  servidor_.clearScript(QStringLiteral("GET"), caminhoDps);
  // The third call succeeds through the GET alone: it returns the first DPS with the key the
  // server gave it then.
  const NFSeEmissaoResultadoGeral resolvida = servico_->emitirNfse(dps());
  ASSERT_TRUE(resolvida.sucesso) << s(resolvida.mensagem);
  EXPECT_EQ(resolvida.dps->id, dpsId);
  EXPECT_EQ(resolvida.nfse->chaveAcesso, servidor_.chaveDaDps(primeira.dps->dpsIdTag));
  EXPECT_EQ(reservas(), 1);
  EXPECT_EQ(servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse")).size(), 1);
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {dpsId}), QStringLiteral("AUTORIZADA"));
  // The receivable is booked at this point and once, although the emission was asked for three
  // times.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE origem_tipo = 'NFSE'")), 1);
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM fiscal_reserva_numero WHERE modelo = 'NFSE'")),
            QStringLiteral("UTILIZADO"));
}

// A DPS the authority never received is given up once the look-up says so; the next emission
// takes a new number.
TEST_F(NfseEmissaoTest, DpsNaoRecebidaEDescartadaPelaConsulta) {
  // A scripted answer replaces autorizar(), so the server keeps no record of this DPS, and the
  // delay keeps the client from reading the answer. For the client this looks the same as the case
  // before; only the look-up can tell them apart.
  servidor_.script(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"),
                   R{201, "{}", "application/json", 2500});
  const NFSeEmissaoResultadoGeral primeira = servico_->emitirNfse(dps());
  ASSERT_TRUE(primeira.dps);
  ASSERT_EQ(primeira.dps->status, QStringLiteral("TRANSMITINDO"));
  servidor_.clearScript(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"));
  // One call does both steps: the look-up reports the old DPS as unknown and it is closed, then
  // the service is issued as a new one.
  const NFSeEmissaoResultadoGeral r = servico_->emitirNfse(dps());
  ASSERT_TRUE(r.sucesso) << s(r.mensagem);
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || erro_codigo FROM nfse_dps WHERE id = ?"), {primeira.dps->id}),
            QStringLiteral("REJEITADA|DPS_NAO_RECEBIDA"));
  // The number of the abandoned DPS is not given out again: the new one follows it, and both
  // reservations end as used.
  EXPECT_EQ(r.dps->numero, primeira.dps->numero + 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'UTILIZADO'")), 2);
}

TEST_F(NfseEmissaoTest, SucessoHttpSemChaveOuXmlNaoEAutorizacao) {
  struct Caso {
    const char* nome;
    R resposta;
  };
  // An NFS-e with a number but no key, which may not count as authorised either.
  const QString xmlSemChave = QStringLiteral("<NFSe><infNFSe><nNFSe>9</nNFSe></infNFSe></NFSe>");
  const std::vector<Caso> casos = {
      {"corpo vazio", R{200, "", "application/json", 0}},
      {"JSON sem chave nem XML", R{201, "{\"idDps\":\"x\"}", "application/json", 0}},
      {"chave sem o XML da NFS-e",
       R{201, "{\"chaveAcesso\":\"35503082112223330001810000000000012612000000001\"}", "application/json", 0}},
      {"XML sem chave", R{201, "{\"nfseXmlGZipB64\":\"" + NfseNacionalTestServer::compactar(xmlSemChave) + "\"}",
                          "application/json", 0}},
  };
  qint64 n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    servidor_.script(QStringLiteral("POST"), QStringLiteral("/SefinNacional/nfse"), c.resposta);
    NfseDpsModel d = dps();
    // The value becomes 150001, 150002 and so on. With equal values the DPS left pending by the
    // previous case would be taken up again in place of a new emission.
    d.valorServicoCentavos += ++n;  // another service each time: no pending DPS in the way
    const NFSeEmissaoResultadoGeral r = servico_->emitirNfse(d);
    EXPECT_FALSE(r.sucesso);
    ASSERT_TRUE(r.dps);
    // A 2xx may mean that the authority has the invoice, so the DPS is not rejected. It waits for
    // a look-up, as when no answer came.
    EXPECT_EQ(valor(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {r.dps->id}),
              QStringLiteral("TRANSMITINDO"));
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse")), 0);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE origem_tipo = 'NFSE'")), 0);
  // One open reservation per case, since none of them was settled.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'RESERVADO'")),
            static_cast<qint64>(casos.size()));
}

TEST_F(NfseEmissaoTest, CancelamentoAceitoDesfazEmissaoERecusadoGuardaSoOEvento) {
  // Two invoices: the first, with a work order, will be cancelled, and the second has its
  // cancellation refused. Handling the refused one first shows that it leaves nothing behind that
  // hinders the other.
  const NFSeEmissaoResultadoGeral a = servico_->emitirNfse(dps(kCnpj, QStringLiteral("os-9")));
  ASSERT_TRUE(a.sucesso) << s(a.mensagem);
  NfseDpsModel outra = dps();
  outra.valorServicoCentavos = 99000;
  const NFSeEmissaoResultadoGeral b = servico_->emitirNfse(outra);
  ASSERT_TRUE(b.sucesso) << s(b.mensagem);

  const QString caminhoB = QStringLiteral("/SefinNacional/nfse/") + b.nfse->chaveAcesso + QStringLiteral("/eventos");
  // Scripted for the event address of the second key alone, so the first cancellation gets the
  // server's normal answer.
  servidor_.script(QStringLiteral("POST"), caminhoB,
                   R{400, "{\"erros\":[{\"codigo\":\"E1830\",\"descricao\":\"Prazo de cancelamento esgotado\"}]}",
                     "application/json", 0});
  const NFSeEventoResultadoGeral recusado =
      servico_->cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado com valor errado"), b.nfse->id);
  EXPECT_FALSE(recusado.sucesso);
  EXPECT_TRUE(recusado.mensagem.contains(QStringLiteral("E1830"))) << s(recusado.mensagem);
  // The refused event is kept with its code, while the invoice stays authorised and its receivable
  // pending.
  EXPECT_EQ(valor(QStringLiteral("SELECT status_evento || '|' || codigo_retorno FROM nfse_eventos WHERE nfse_id = ?"),
                  {b.nfse->id}),
            QStringLiteral("REJEITADO|E1830"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM nfse WHERE id = ?"), {b.nfse->id}), QStringLiteral("AUTORIZADA"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM contas_receber WHERE origem_id = ?"), {b.nfse->id}),
            QStringLiteral("PENDENTE"));

  const NFSeEventoResultadoGeral ok =
      servico_->cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado em duplicidade"), a.nfse->id);
  ASSERT_TRUE(ok.sucesso) << s(ok.mensagem);
  // Filtered by the key, so the refused request for the other invoice is not counted.
  const auto eventos = servidor_.pedidos(QStringLiteral("POST"), QStringLiteral("/nfse/") + a.nfse->chaveAcesso);
  ASSERT_EQ(eventos.size(), 1);
  EXPECT_EQ(eventos.first().chaveJson, QStringLiteral("pedidoRegistroEventoXmlGZipB64"));
  EXPECT_TRUE(
      eventos.first().xml.contains(QStringLiteral("Id=\"PRE") + a.nfse->chaveAcesso + QStringLiteral("101101\"")));
  EXPECT_TRUE(eventos.first().xml.contains(QStringLiteral("<Signature")));
  // The protocol is the one in the server's answer, stored with the accepted event.
  EXPECT_EQ(valor(QStringLiteral("SELECT status_evento || '|' || protocolo FROM nfse_eventos WHERE nfse_id = ?"),
                  {a.nfse->id}),
            QStringLiteral("CONCLUIDO|135260000000777"));
  // The acceptance goes through the whole emission: the invoice, its DPS, the receivable and the
  // work order are each checked.
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM nfse WHERE id = ?"), {a.nfse->id}), QStringLiteral("CANCELADA"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {a.dps->id}),
            QStringLiteral("CANCELADA"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM contas_receber WHERE origem_id = ?"), {a.nfse->id}),
            QStringLiteral("CANCELADO"));
  // The receivable of the other invoice stays as it was, so the cancellation is limited to its own
  // origin.
  EXPECT_EQ(valor(QStringLiteral("SELECT status FROM contas_receber WHERE origem_id = ?"), {b.nfse->id}),
            QStringLiteral("PENDENTE"));
  // the order is free to be invoiced again
  EXPECT_EQ(ordens_.ordens.value(QStringLiteral("os-9")).status, QStringLiteral("CONCLUIDA"));
  EXPECT_FALSE(ordens_.ordens.value(QStringLiteral("os-9")).nfseId.has_value());
  // The refused and the accepted request are both audited. The count is taken before the repeated
  // call below, which ends with a message of its own.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'CANCELAMENTO'")), 2);
  EXPECT_EQ(servico_->cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado em duplicidade"), a.nfse->id)
                .mensagem,
            QStringLiteral("Esta NFS-e já foi cancelada anteriormente."));
}

// Without an injected port the service works on this file's work orders: the authorised NFS-e
// invoices the order, its cancellation frees it again.
TEST_F(NfseEmissaoTest, AOrdemDeServicoDoArquivoEFaturadaELiberadaPeloCancelamento) {
  // A repository of the test's own on the same database, used to save the order and to read back
  // what the service did to it.
  OrdemServicoRepository ordens({db_, &fila_});
  OrdemServicoModel os;
  os.empresaId = QStringLiteral("empresa-principal");
  os.clienteNome = QStringLiteral("Cliente Empresa S/A");
  os.status = OrdemServicoModel::kConcluida;
  os.valorTotalCentavos = os.valorLiquidoCentavos = 150000;
  {
    const auto preparo = preparoDoTeste();
    ordens.salvar(os);
  }
  // The null pointer in the place of the port is the point of this test. The other parts are
  // shared with the fixture, so the same server answers.
  NFSeService servico(NFSeService::Dependencias{db_, &fila_, provedor_.get(), nullptr, &relogio_});

  const NFSeEmissaoResultadoGeral r = servico.emitirNfse(dps(kCnpj, os.id));
  ASSERT_TRUE(r.sucesso) << s(r.mensagem);
  auto lida = ordens.obterPorId(os.id);
  ASSERT_TRUE(lida);
  // The emission moves the order from concluded to invoiced and stores the id of the NFS-e in it.
  EXPECT_EQ(lida->status, OrdemServicoModel::kFaturada);
  EXPECT_EQ(lida->nfseId.value_or(QString()), r.nfse->id);

  const NFSeEventoResultadoGeral c =
      servico.cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado em duplicidade"), r.nfse->id);
  ASSERT_TRUE(c.sucesso) << s(c.mensagem);
  // Read again, as the object from before is a snapshot and would still show the order as
  // invoiced.
  lida = ordens.obterPorId(os.id);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->status, OrdemServicoModel::kConcluida);
  EXPECT_FALSE(lida->nfseId.has_value());
  // The order forgets the NFS-e, but the DPS still names the order it was issued for.
  EXPECT_EQ(valor(QStringLiteral("SELECT ordem_servico_id FROM nfse_dps WHERE id = ?"), {r.dps->id}), os.id);
}

// A work order's title is its customer's, whatever document the note names; a customer deleted
// after the order was saved (on another terminal) takes no NFS-e: nothing sent, no number taken.
TEST_F(NfseEmissaoTest, OTituloEDoClienteDaOrdemEUmClienteExcluidoNaoEFaturado) {
  OrdemServicoRepository ordens({db_, &fila_});
  // Creates a customer and a concluded order of that customer. The customer row is written first,
  // since the order refers to it, and it has no document, so nothing in the DPS can lead to it.
  const auto ordemDe = [&](const QString& cliente, const QString& nome) {
    {
      const auto preparo = preparoDoTeste();
      db_->insert(QStringLiteral("clientes"), {{"id", cliente},
                                               {"nome", nome},
                                               {"criado_em", QStringLiteral("2026-01-01T10:00:00")},
                                               {"atualizado_em", QStringLiteral("2026-01-01T10:00:00")}});
    }
    OrdemServicoModel os;
    os.empresaId = QStringLiteral("empresa-principal");
    os.clienteId = cliente;
    os.clienteNome = nome;
    os.status = OrdemServicoModel::kConcluida;
    os.valorTotalCentavos = os.valorLiquidoCentavos = 150000;
    const auto preparo = preparoDoTeste();
    ordens.salvar(os);
    return os;
  };
  NFSeService servico(NFSeService::Dependencias{db_, &fila_, provedor_.get(), nullptr, &relogio_});
  {
    SCOPED_TRACE("o cliente da ordem, sem documento que a nota cite");
    // The DPS names the taker 33.000.167/0001-01, which belongs to no customer here. The
    // receivable can therefore get cli-oficina only from the order.
    const OrdemServicoModel os = ordemDe(QStringLiteral("cli-oficina"), QStringLiteral("Transportes Gama"));
    const NFSeEmissaoResultadoGeral r = servico.emitirNfse(dps(kCnpj, os.id));
    ASSERT_TRUE(r.sucesso) << s(r.mensagem);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT cliente_id FROM contas_receber WHERE origem_tipo = 'NFSE' AND origem_id = ?"),
              {r.nfse->id}),
        QStringLiteral("cli-oficina"));
  }
  {
    SCOPED_TRACE("o cliente excluído depois de salva a ordem");
    // The order is saved while the customer still exists, and the deletion mark is set afterwards.
    // The row itself remains, which is how the message can still give the name.
    const OrdemServicoModel os = ordemDe(QStringLiteral("cli-excluido"), QStringLiteral("Padaria Delta"));
    {
      const auto preparo = preparoDoTeste();
      db_->rawUpdate(QStringLiteral("UPDATE clientes SET deletado_em = ? WHERE id = ?"),
                     {QStringLiteral("2026-12-18T14:00:00"), QStringLiteral("cli-excluido")});
    }
    // Taken after the first block has sent and numbered its own invoice. Equal values after the
    // call mean that the refusal came before both steps.
    const int pedidos = servidor_.pedidos().size();
    const qint64 numeros = reservas();
    const NFSeEmissaoResultadoGeral r = servico.emitirNfse(dps(kCnpj, os.id));
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.erros.contains(QStringLiteral("REGISTRO_EXCLUIDO"))) << s(r.mensagem);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("Padaria Delta"))) << s(r.mensagem);
    EXPECT_EQ(servidor_.pedidos().size(), pedidos);
    EXPECT_EQ(reservas(), numeros);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE cliente_id = 'cli-excluido'")), 0);
  }
}

TEST_F(NfseEmissaoTest, ConsultaSincronizaSubstituidaECanceladaFora) {
  struct Caso {
    const char* nome;
    QString marca;
    QString status;
    QString titulo;
  };
  // The mark is the event text that the query finds in the answer, and it decides the status. A
  // substituted invoice keeps its receivable pending, a cancelled one has it cancelled, and
  // without a mark nothing changes.
  const std::vector<Caso> casos = {
      {"substituída", QStringLiteral("<e105102><xDesc>Cancelamento de NFS-e por Substituição</xDesc></e105102>"),
       QStringLiteral("SUBSTITUIDA"), QStringLiteral("PENDENTE")},
      {"cancelada em outro sistema", QStringLiteral("<e101101><xDesc>Cancelamento de NFS-e</xDesc></e101101>"),
       QStringLiteral("CANCELADA"), QStringLiteral("CANCELADO")},
      {"ainda autorizada", QString(), QStringLiteral("AUTORIZADA"), QStringLiteral("PENDENTE")},
  };
  qint64 n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NfseDpsModel d = dps();
    // A different value for each invoice, so that it is an emission of its own.
    d.valorServicoCentavos += ++n;
    const NFSeEmissaoResultadoGeral e = servico_->emitirNfse(d);
    ASSERT_TRUE(e.sucesso) << s(e.mensagem);
    // The NFS-e as the server would return it, with the same key and number, and the event text
    // simply appended.
    const QString xml =
        NfseNacionalTestServer::xmlNfse(QStringLiteral("<DPS/>"), e.nfse->chaveAcesso, e.nfse->numeroNfse,
                                        QStringLiteral("2026-12-18T12:00:00-03:00")) +
        c.marca;
    // Tied to the key of this invoice, so each case reads the answer prepared for it.
    servidor_.script(
        QStringLiteral("GET"), QStringLiteral("/SefinNacional/nfse/") + e.nfse->chaveAcesso,
        R{200, "{\"nfseXmlGZipB64\":\"" + NfseNacionalTestServer::compactar(xml) + "\"}", "application/json", 0});
    // The query also writes: the status it finds goes to the invoice row and to the receivable,
    // not just to the result.
    const NFSeConsultaResultado r = servico_->consultarNfse(e.nfse->id);
    ASSERT_TRUE(r.sucesso) << s(r.mensagem);
    EXPECT_EQ(r.status.value_or(QString()), c.status);
    EXPECT_EQ(valor(QStringLiteral("SELECT status FROM nfse WHERE id = ?"), {e.nfse->id}), c.status);
    EXPECT_EQ(valor(QStringLiteral("SELECT status FROM contas_receber WHERE origem_id = ?"), {e.nfse->id}), c.titulo);
  }
}

// The server has no request at all and the DPS table no row after each case, so these refusals
// come before anything is sent or left behind. The cases share one database, which is why the
// certificate is renewed at the end of the loop.
TEST_F(NfseEmissaoTest, EntradaInvalidaNaoEnviaNada) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    QString prestador;
    QString inicioMensagem;
    qint64 reservasEsperadas;
  };
  const std::vector<Caso> casos = {
      {"certificado expirado", [this] { certificado(-2); }, kCnpj,
       QStringLiteral("Certificado digital A1 não configurado ou expirado."), 0},
      {"prestador de outra empresa", [] {}, QStringLiteral("33.444.555/0001-90"),
       QStringLiteral("Não foi possível emitir a NFS-e porque os dados do prestador (33444555000190"), 0},
      {"série bloqueada",
       [this] {
         // The lock needs the id of an existing sequence, so the sequence is created first, with
         // the series "1" that the configuration uses. This case comes last because nothing
         // unlocks the series again.
         FiscalSequenciaRepository seq(db_);
         const auto obtida = [&] {
           const auto preparo = preparoDoTeste();
           return seq.obterOuCriarSequencia(QStringLiteral("HOMOLOGACAO"), QStringLiteral("empresa-principal"),
                                            QStringLiteral("NFSE"), QStringLiteral("1"), QString(), QString(),
                                            QStringLiteral("COMPARTILHADA"), QString());
         }();
         {
           const auto preparo = preparoDoTeste();
           seq.alternarBloqueioSerie(true, obtida.sequencia.id);
         }
       },
       kCnpj, QStringLiteral("Ocorreu uma falha inesperada: A série 1 (Modelo NFSE) está BLOQUEADA"), 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    const NFSeEmissaoResultadoGeral r = servico_->emitirNfse(dps(c.prestador));
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.startsWith(c.inicioMensagem)) << s(r.mensagem);
    EXPECT_TRUE(servidor_.pedidos().isEmpty());
    EXPECT_EQ(reservas(), c.reservasEsperadas);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse_dps")), 0);
    // Puts a valid certificate back, or the cases after the expired one would stop at the
    // certificate and never reach their own check.
    certificado(365);
  }
}

}  // namespace nfse_emissao_teste

namespace nfse_emissao_teste {

// A work order takes one NFS-e: a second issue of it (a second form, a second terminal) is refused
// before any number is taken or anything is sent; the cancellation of an NFS-e releases the order
// only from that NFS-e, and then the order can be invoiced again.
TEST_F(NfseEmissaoTest, UmaOrdemDeServicoUmaNfse) {
  // The order is not in the in-memory map beforehand; the first emission puts it there as
  // invoiced.
  const QString os = QStringLiteral("os-unica");
  const NFSeEmissaoResultadoGeral primeira = servico_->emitirNfse(dps(kCnpj, os));
  ASSERT_TRUE(primeira.sucesso) << s(primeira.mensagem);
  ASSERT_TRUE(primeira.nfse);
  // Taken after the first emission, so the second one has to leave both figures as they are.
  const int pedidos = servidor_.pedidos().size();
  const qint64 numeros = reservas();

  const NFSeEmissaoResultadoGeral segunda = servico_->emitirNfse(dps(kCnpj, os));
  EXPECT_FALSE(segunda.sucesso);
  EXPECT_TRUE(segunda.erros.contains(QStringLiteral("OS_JA_FATURADA"))) << s(segunda.mensagem);
  EXPECT_EQ(servidor_.pedidos().size(), pedidos);  // nothing sent
  EXPECT_EQ(reservas(), numeros);                  // no number taken
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM nfse WHERE status = 'AUTORIZADA'")), 1);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE origem_tipo = 'NFSE'")), 1);

  // an order invoiced by another NFS-e keeps its link when this one is cancelled
  ordens_.ordens[os].nfseId = QStringLiteral("outra-nfse");
  ASSERT_TRUE(
      servico_->cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado em duplicidade"), primeira.nfse->id)
          .sucesso);
  EXPECT_EQ(ordens_.ordens[os].status, QStringLiteral("FATURADA"));
  EXPECT_EQ(ordens_.ordens[os].nfseId.value_or(QString()), QStringLiteral("outra-nfse"));
  // with its NFS-e cancelled, the order can be invoiced again
  const NFSeEmissaoResultadoGeral depois = servico_->emitirNfse(dps(kCnpj, os));
  EXPECT_TRUE(depois.sucesso) << s(depois.mensagem);
}

}  // namespace nfse_emissao_teste
