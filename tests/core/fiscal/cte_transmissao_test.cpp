// A freight bill sent to the tax authority's stand-in: authorised, rejected, cut short by the
// transport, cancelled; the pre-validation that sends nothing; and its DACTE.
#include "support/banco_modelo.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "core/database/database_helper.h"
#include "core/fiscal/cte_apoio.h"
#include "core/fiscal/fiscal_xml_apoio.h"
#include "core/security/protecao_segredos.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "doubles/test_certificates.h"
#include "models/empresa_certificado_digital_model.h"
#include "repositories/configuracao_repository.h"
#include "repositories/cte_repository.h"
#include "repositories/empresa_repository.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/cte_transmission_service.h"
#include "services/fiscal/cte_xml_builder.h"
#include "services/fiscal/dacte/cte_dacte_service.h"
#include "services/fiscal/sefaz_soap_service.h"
#include "services/fiscal/xsd_validator.h"
#include "support/preparo_do_teste.h"

namespace cte_transmissao_teste {

using namespace cte_teste;
using R = SefazTestServer::Resposta;
namespace SR = SefazRespostas;

std::string s(const QString& t) { return t.toStdString(); }

class CteTransmissaoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv-%1.db").arg(++arquivos_)));
    db_ = DatabaseHelper::instance().database();
    XsdValidator::definirPastaSchemasCte(QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/cte/4.00"));
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    QVariantMap config{{SefazSoapService::kChaveCaBundle, TestCertificates::caFile()}};
    for (const QString& chave : SefazHosts::chavesConfiguracao()) config.insert(chave, servidor_->host());
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).setAll(config);
    }
    hosts_ = SefazHosts::carregar(db_);
    const auto& c = TestCertificates::instance();
    certificado_.empresaId = QStringLiteral("empresa-principal");
    certificado_.nomeArquivo = QStringLiteral("empresa.pfx");
    certificado_.certificadoBlob = c.clientPkcs12;
    std::tie(certificado_.senhaCriptografada, certificado_.senhaNonce) =
        CriptografiaFiscalService::instance().cifrarSenha(c.clientPkcs12Senha);
  }
  void TearDown() override {
    XsdValidator::definirPastaSchemasCte({});
    servidor_.reset();
    db_.reset();
    DatabaseHelper::instance().close();
  }

  void empresa(const EmpresaModel& e) {
    empresa_ = e;
    {
      const auto preparo = preparoDoTeste();
      EmpresaRepository(db_).salvar(e);
    }
    // a company row the seed made keeps its document on a plain save
    {
      const auto preparo = preparoDoTeste();
      db_->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ?, uf = ?, codigo_uf_ibge = ? WHERE id = ?"),
                     {e.cnpj, e.uf, e.codigoUfIbge, e.id});
    }
  }
  CteTransmissionService servico() {
    CteTransmissionService::Dependencias d;
    d.database = db_;
    d.outbox = &fila_;
    d.hosts = hosts_;
    d.timeoutSegundos = 5;
    return CteTransmissionService(d);
  }
  // A draft stored and read back as the screen lists it (no emitter CNPJ nor name).
  CteModel guardado(const CteModel& c) {
    {
      const auto preparo = preparoDoTeste();
      CteRepository({db_, &fila_}).salvar(c);
    }
    return *CteRepository({db_, &fila_}).obterPorId(c.id);
  }
  QString caminho(ServicoSefaz servico, const QString& uf = QStringLiteral("SP")) const {
    return QUrl(SefazEndpointResolver::resolver(true, 57, servico, uf, hosts_).url()).path();
  }
  QString valor(const QString& sql, const QVariantList& a = {}) const {
    return db_->rawQuery(sql, a).value(0).value(QStringLiteral("v")).toString();
  }
  qint64 contar(const QString& sql, const QVariantList& a = {}) const {
    return db_->firstIntValue(sql, a).value_or(-1);
  }

  QTemporaryDir dir_;
  inline static int arquivos_ = 0;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  SefazHosts hosts_ = SefazHosts::padrao();
  EmpresaCertificadoDigitalModel certificado_;
  EmpresaModel empresa_;
  OutboxDeTeste fila_;
};

TEST_F(CteTransmissaoTest, AutorizadoGuardaProtocoloECteProcComOsDadosDaEmpresa) {
  qint64 numero = 41;
  for (const char* cnpj : {"11222333000181", "12ABC34501DE35"}) {
    SCOPED_TRACE(cnpj);
    empresa(transportadora(QString::fromLatin1(cnpj)));
    servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SR::Pedido& p) {
      return SR::autorizacaoCteDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"));
    });
    const qint64 antes = servidor_->pedidos().size();
    const CteModel lido = guardado(rascunho(empresa_, ++numero, chaveNfe(QStringLiteral("AB1CD2EF000114"))));
    ASSERT_TRUE(lido.emitenteCnpj.isEmpty());
    const CteResultadoTransmissao r = servico().transmitirCte(certificado_, lido);
    ASSERT_TRUE(r.sucesso) << s(r.mensagem.value_or(QString())) << s(r.xmotivo.value_or(QString()));
    EXPECT_EQ(r.protocolo.value_or(QString()), QStringLiteral("135260000000321"));
    EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM cte WHERE id = ?"), {lido.id}),
              QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(valor(QStringLiteral("SELECT protocolo AS v FROM cte WHERE id = ?"), {lido.id}),
              QStringLiteral("135260000000321"));
    EXPECT_FALSE(valor(QStringLiteral("SELECT data_autorizacao AS v FROM cte WHERE id = ?"), {lido.id}).isEmpty());
    const QString proc = valor(QStringLiteral("SELECT xml_proc AS v FROM cte WHERE id = ?"), {lido.id});
    const XsdValidationResult v = XsdValidator::instance().validar(proc, TipoDocumentoFiscalXml::cte57);
    EXPECT_TRUE(v.valido) << s(v.erros.join(QStringLiteral("\n")));

    const QList<SR::Pedido> pedidos = servidor_->pedidos();
    ASSERT_EQ(pedidos.size(), antes + 1);
    const SR::Pedido& p = pedidos.last();
    EXPECT_EQ(p.path, caminho(ServicoSefaz::autorizacao));
    EXPECT_TRUE(p.envelopeValido);
    EXPECT_EQ(p.elementoDados, QStringLiteral("cteDadosMsg"));
    EXPECT_EQ(p.namespaceDados, QStringLiteral("http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4"));
    EXPECT_TRUE(p.soapAction.endsWith(QStringLiteral("CTeRecepcaoSincV4/cteRecepcao"))) << s(p.soapAction);
    EXPECT_TRUE(p.cUF.isEmpty());  // the 4.00 service has no SOAP header
    const SR::CteEnviado enviado = SR::cteDoPedido(p);
    EXPECT_EQ(enviado.chave, lido.chaveAcesso);
    EXPECT_TRUE(
        enviado.xml.contains(QStringLiteral("<emit><CNPJ>") + QString::fromLatin1(cnpj) + QStringLiteral("</CNPJ>")))
        << s(enviado.xml);
    EXPECT_TRUE(enviado.xml.contains(QStringLiteral("<xNome>RAPIDO SUL TRANSPORTES LTDA</xNome>")));
  }
}

// The authoriser, cUF and event body follow the issuer's state, not the state where the
// service starts.
TEST_F(CteTransmissaoTest, PedidoVaiAoAutorizadorDoEstadoDoEmitente) {
  empresa(transportadora(QStringLiteral("11222333000181"), QStringLiteral("PR")));
  ASSERT_NE(caminho(ServicoSefaz::autorizacao, QStringLiteral("PR")), caminho(ServicoSefaz::autorizacao));
  servidor_->responder(caminho(ServicoSefaz::autorizacao, QStringLiteral("PR")), [](const SR::Pedido& p) {
    return SR::autorizacaoCteDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"));
  });
  CteModel c = rascunho(empresa_);
  ASSERT_EQ(c.ufInicio, QStringLiteral("SP"));
  const CteResultadoTransmissao r = servico().transmitirCte(certificado_, guardado(c));
  EXPECT_TRUE(r.sucesso) << s(r.mensagem.value_or(r.xmotivo.value_or(QString())));
  ASSERT_EQ(servidor_->pedidos().size(), 1);
  EXPECT_EQ(servidor_->pedidos().first().path, caminho(ServicoSefaz::autorizacao, QStringLiteral("PR")));
  EXPECT_TRUE(SR::cteDoPedido(servidor_->pedidos().first()).xml.contains(QStringLiteral("<ide><cUF>41</cUF>")));
}

TEST_F(CteTransmissaoTest, RejeicaoEFalhaDeTransporte) {
  empresa(transportadora());
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SR::Pedido& p) {
    return SR::autorizacaoCteDoPedido(p, QStringLiteral("204"), QStringLiteral("Rejeição: Duplicidade de CT-e"));
  });
  const CteModel a = guardado(rascunho(empresa_, 50));
  const CteResultadoTransmissao r = servico().transmitirCte(certificado_, a);
  EXPECT_FALSE(r.sucesso);
  EXPECT_EQ(r.cstat.value_or(QString()), QStringLiteral("204"));
  EXPECT_FALSE(r.mensagem.has_value());
  EXPECT_EQ(valor(QStringLiteral("SELECT status || '|' || cstat || '|' || xmotivo AS v FROM cte WHERE id = ?"), {a.id}),
            QStringLiteral("REJEITADO|204|Rejeição: Duplicidade de CT-e"));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte WHERE id = ? AND xml_proc IS NULL AND protocolo IS NULL"),
                   {a.id}),
            1);

  servidor_->script(caminho(ServicoSefaz::autorizacao), R{503, QByteArrayLiteral("indisponível"), "text/plain", 0});
  const CteModel b = guardado(rascunho(empresa_, 51));
  const CteResultadoTransmissao f = servico().transmitirCte(certificado_, b);
  EXPECT_FALSE(f.sucesso);
  EXPECT_TRUE(f.mensagem.value_or(QString()).startsWith(
      QStringLiteral("Falha durante o processo de envio do CT-e: FiscalException [HTTP_503]")))
      << s(f.mensagem.value_or(QString()));
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte WHERE id = ? AND status = 'TRANSMITINDO' AND xml_original "
                                  "IS NOT NULL AND xml_assinado LIKE '%<Signature%'"),
                   {b.id}),
            1);
}

TEST_F(CteTransmissaoTest, CancelamentoAceitoComUmEventoERecusadoSemNada) {
  empresa(transportadora());
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SR::Pedido& p) {
    return SR::autorizacaoCteDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso do CT-e"));
  });
  struct Caso {
    const char* cStat;
    bool aceito;
  };
  qint64 numero = 60;
  for (const Caso& caso : {Caso{"135", true}, Caso{"136", true}, Caso{"573", false}}) {
    SCOPED_TRACE(caso.cStat);
    const CteResultadoTransmissao aut = servico().transmitirCte(certificado_, guardado(rascunho(empresa_, ++numero)));
    ASSERT_TRUE(aut.sucesso);
    const CteModel autorizado = *aut.cte;
    QString eventoRecebido;
    servidor_->responder(caminho(ServicoSefaz::recepcaoEvento), [&](const SR::Pedido& p) {
      eventoRecebido = QString::fromUtf8(p.body);
      return SR::retEventoCTe(QString::fromLatin1(caso.cStat), QStringLiteral("Evento registrado e vinculado a CT-e"),
                              autorizado.chaveAcesso);
    });
    const CteResultadoTransmissao r =
        servico().cancelarCte(certificado_, autorizado, QStringLiteral("Erro na identificação do tomador"));
    EXPECT_EQ(r.sucesso, caso.aceito) << s(r.mensagem.value_or(QString()));
    EXPECT_TRUE(eventoRecebido.contains(QStringLiteral("<eventoCTe"))) << s(eventoRecebido);
    EXPECT_TRUE(eventoRecebido.contains(QStringLiteral("<CNPJ>11222333000181</CNPJ>")));
    const QString status = valor(QStringLiteral("SELECT status AS v FROM cte WHERE id = ?"), {autorizado.id});
    const qint64 eventos = contar(QStringLiteral("SELECT COUNT(*) FROM cte_eventos WHERE cte_id = ? AND tipo_evento = "
                                                 "'110111' AND protocolo = '135260000000654'"),
                                  {autorizado.id});
    if (caso.aceito) {
      EXPECT_EQ(status, QStringLiteral("CANCELADO"));
      EXPECT_EQ(eventos, 1);
      // the signed event with the authority's answer, as the taxpayer keeps it
      const QString proc =
          valor(QStringLiteral("SELECT xml_proc AS v FROM cte_eventos WHERE cte_id = ?"), {autorizado.id});
      EXPECT_TRUE(proc.contains(QStringLiteral("<procEventoCTe"))) << s(proc.left(120));
      EXPECT_EQ(s(fiscal_teste::falhasDoProtocolado(
                    proc, QStringLiteral(BALCORA_SOURCE_DIR "/assets/schemas/cte/4.00/procEventoCTe_v4.00.xsd"),
                    QStringLiteral("http://www.portalfiscal.inf.br/cte:infEvento"))),
                "");
    } else {
      EXPECT_EQ(status, QStringLiteral("AUTORIZADO"));
      EXPECT_EQ(eventos, 0);
      EXPECT_EQ(r.mensagem.value_or(QString()),
                QStringLiteral("SEFAZ rejeitou o cancelamento (573): Evento registrado e vinculado a CT-e"));
    }
  }
  // refused before anything is sent
  const qint64 pedidos = servidor_->pedidos().size();
  CteModel autorizado = rascunho(empresa_, 99);
  autorizado.status = QStringLiteral("AUTORIZADO");
  autorizado.protocolo = QStringLiteral("1");
  EXPECT_EQ(
      servico().cancelarCte(certificado_, autorizado, QStringLiteral(" 14 caracteres ")).mensagem.value_or(QString()),
      QStringLiteral("A justificativa de cancelamento deve possuir no mínimo 15 caracteres."));
  autorizado.status = QStringLiteral("REJEITADO");
  EXPECT_EQ(servico()
                .cancelarCte(certificado_, autorizado, QStringLiteral("Justificativa longa o bastante"))
                .mensagem.value_or(QString()),
            QStringLiteral("Apenas CT-e no status AUTORIZADO pode ser cancelado."));
  EXPECT_EQ(servidor_->pedidos().size(), pedidos);
}

TEST_F(CteTransmissaoTest, PreValidacaoParaNaPrimeiraFalhaENadaEnvia) {
  empresa(transportadora());
  struct Caso {
    const char* nome;
    std::function<void(CteModel&)> mudar;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"chave de 43", [](CteModel& c) { c.chaveAcesso.chop(1); },
       "Chave de acesso inválida (deve possuir 44 dígitos)."},
      {"CFOP 53.53", [](CteModel& c) { c.cfopCodigo = QStringLiteral("53.53"); },
       "CFOP de prestação de transporte inválido (ex: 5353, 6353)."},
      {"sem remetente", [](CteModel& c) { c.remetente.cnpjCpf.clear(); }, "Remetente não informado ou sem CPF/CNPJ."},
      {"sem documentos e sem peso",
       [](CteModel& c) {
         c.documentos.clear();
         c.quantidades.clear();
       },
       "O CT-e deve conter ao menos 1 documento originário vinculado (NF-e)."},
      {"sem peso", [](CteModel& c) { c.quantidades.clear(); }, "O peso da carga deve ser superior a zero."},
      {"frete zero", [](CteModel& c) { c.valorTotalPrestacaoCentavos = 0; },
       "O valor total da prestação deve ser superior a zero."},
      {"sem IBGE", [](CteModel& c) { c.municipioFimIbge.clear(); },
       "Informe o código IBGE (7 dígitos) dos municípios de início e de término da prestação."},
  };
  for (const Caso& caso : casos) {
    CteModel c = rascunho(empresa_);
    caso.mudar(c);
    const CteResultadoTransmissao r = servico().transmitirCte(certificado_, c);
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(s(r.mensagem.value_or(QString())), caso.mensagem) << caso.nome;
  }
  // a CFOP with a blank after it passes (4 characters once trimmed)
  CteModel c = rascunho(empresa_);
  c.cfopCodigo = QStringLiteral("5353 ");
  EXPECT_FALSE(CteTransmissionService::preValidar(c).has_value());
  EXPECT_TRUE(servidor_->pedidos().isEmpty());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM cte")), 0);
}

// --- DACTE

QString rodar(const QString& programa, const QStringList& args) {
  QProcess p;
  p.start(programa, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Dacte, UmaPaginaComCodigoDeBarrasDaChaveEQrDoPortal) {
  for (const char* p : {"pdftoppm", "zbarimg", "pdftotext", "pdfinfo"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) GTEST_SKIP() << p << " ausente";
  QTemporaryDir dir;
  const EmpresaModel e = transportadora(QStringLiteral("12ABC34501DE35"));
  struct Caso {
    const char* status;
    const char* forma;
    const char* ambiente;
    const char* faixa;  // nullptr: none
  };
  // a homologation print always says it has no fiscal value, authorised or not
  for (const Caso& caso :
       {Caso{"AUTORIZADO", "1", "1", nullptr},
        Caso{"AUTORIZADO", "1", "2", "DACTE EMITIDO EM AMBIENTE DE HOMOLOGAÇÃO — SEM VALOR FISCAL"},
        Caso{"CANCELADO", "1", "1", "SEM VALOR FISCAL"}, Caso{"AUTORIZADO", "5", "1", "EMITIDO EM CONTINGÊNCIA"}}) {
    SCOPED_TRACE(std::string(caso.status) + "/" + caso.ambiente);
    CteModel c = rascunho(e);
    c.status = QString::fromLatin1(caso.status);
    c.formaEmissao = QString::fromLatin1(caso.forma);
    c.ambiente = QString::fromLatin1(caso.ambiente);
    c.protocolo = QStringLiteral("135260000000321");
    const QByteArray pdf = CteDacteService::instance().gerarDactePdf(c, e);
    const QString arquivo = dir.filePath(QStringLiteral("dacte.pdf"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(pdf);
    f.close();
    if (const QString copia = qEnvironmentVariable("BALCORA_DANFE_PASTA"); !copia.isEmpty())
      QFile::copy(arquivo, QStringLiteral("%1/dacte_%2_%3_%4.pdf").arg(copia, c.status, c.formaEmissao, c.ambiente));
    const QString info = rodar(QStringLiteral("pdfinfo"), {arquivo});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << s(info);
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << s(info);
    const QString base = dir.filePath(QStringLiteral("dacte"));
    rodar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                       QStringLiteral("-singlefile"), arquivo, base});
    const QString lido = rodar(QStringLiteral("zbarimg"),
                               {QStringLiteral("-q"), QStringLiteral("--nodbus"), base + QStringLiteral(".png")});
    EXPECT_TRUE(lido.contains(QStringLiteral("CODE-128:") + c.chaveAcesso)) << s(lido);
    EXPECT_TRUE(lido.contains(QStringLiteral("QR-Code:https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=") +
                              c.chaveAcesso + QStringLiteral("&tpAmb=") + c.ambiente))
        << s(lido);
    const QString texto = rodar(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("12.ABC.345/01DE-35"))) << s(texto);
    const bool semValor = texto.contains(QStringLiteral("SEM VALOR FISCAL"));
    const bool contingencia = texto.contains(QStringLiteral("EMITIDO EM CONTINGÊNCIA"));
    EXPECT_EQ(semValor || contingencia, caso.faixa != nullptr);
    if (caso.faixa) {
      EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.faixa))) << s(texto);
    }
  }
  EXPECT_EQ(s(CteDacteService::formatarChaveCurta(chaveNfe())), "...000001234 (Série 001)");
  EXPECT_EQ(s(CteDacteService::formatarCpfCnpj(QStringLiteral("12.345.678-90"))), "12.345.678-90");
}

// Each party prints its own IE and address; "ISENTO" only for a party that is exempt, nothing
// for one that is no contributor.
TEST(Dacte, ParticipantesComIeEEndereco) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext ausente";
  QTemporaryDir dir;
  const EmpresaModel e = transportadora();
  const auto ler = [&dir, &e](const CteModel& c) {
    const QString arquivo = dir.filePath(QStringLiteral("dacte.pdf"));
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(CteDacteService::instance().gerarDactePdf(c, e));
    f.close();
    return rodar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
  };
  CteModel c = rascunho(e);
  c.status = QStringLiteral("AUTORIZADO");
  c.remetente.inscricaoEstadual = QStringLiteral("110.042.490.114");
  c.remetente.logradouro = QStringLiteral("RUA DAS FLORES");
  c.remetente.numero = QStringLiteral("120");
  c.remetente.complemento = QStringLiteral("GALPAO 3");
  c.remetente.bairro = QStringLiteral("DISTRITO INDUSTRIAL");
  c.remetente.cep = QStringLiteral("01310100");
  c.destinatario.inscricaoEstadual.reset();
  c.destinatario.logradouro = QStringLiteral("AV RIO BRANCO");
  c.destinatario.bairro = QStringLiteral("CENTRO");
  const QString texto = ler(c);
  for (const char* t : {"IE REMETENTE", "110.042.490.114", "RUA DAS FLORES, 120 - GALPAO 3 - DISTRITO INDUSTRIAL",
                        "01310-100", "AV RIO BRANCO, S/N - CENTRO", "20040-002"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << s(texto);
  // the sender takes the service: its address is printed again as the taker's
  EXPECT_EQ(texto.count(QStringLiteral("RUA DAS FLORES, 120")), 2) << s(texto);
  EXPECT_FALSE(texto.contains(QStringLiteral("ISENTO"))) << s(texto);

  c.destinatario.inscricaoEstadual = QStringLiteral("ISENTO");
  EXPECT_EQ(ler(c).count(QStringLiteral("ISENTO")), 1);
}

}  // namespace cte_transmissao_teste
