// A sale's NFC-e and NF-e against the SEFAZ stand-in: authorised, offline contingency and
// its later transmission, a time-out settled by a consultation, the queue's outcomes, SVC.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/nfe_entrada_xml.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "services/cancelamento/cancellation_orchestrator.h"
#include "services/compras/pre_entrada_service.h"
#include "services/devolucoes/reversao_financeira_service.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "services/fiscal/fiscal_transmission_service.h"
#include "services/fiscal/reserva_documento_fiscal.h"
#include "services/fiscal/transmissao_fiscal_sefaz.h"
#include "services/terminal/terminal_service.h"
#include "support/banco_modelo.h"
#include "support/comandos_gravados.h"
#include "support/preparo_do_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

std::string emTexto(const QString& s) { return s.toStdString(); }

class EmissaoSefazBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
    inserirProdutos(db_);
    FiscalQueueService::instance().definirRelogio(&relogio_);
  }
  void TearDown() override {
    FiscalQueueService::instance().definirRelogio(nullptr);
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    db_.reset();
    DatabaseHelper::instance().close();
  }
  virtual QString cnpj() const { return QStringLiteral("11222333000181"); }

  QString caminho(ServicoSefaz servico, int modelo = 65) const {
    return QUrl(SefazEndpointResolver::resolver(true, modelo, servico, QStringLiteral("SP"), SefazHosts::carregar(db_))
                    .url())
        .path();
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? -1 : r.first().first().toLongLong();
  }
  QString texto(const QString& sql, const QVariantList& args = {}) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().first().toString();
  }
  int pedidosEm(const QString& path) {
    int n = 0;
    for (const auto& p : servidor_->pedidos()) n += p.path == path ? 1 : 0;
    return n;
  }
  // The authoriser grants every document it is sent, and remembers the keys it granted.
  void autorizarTudo() {
    servidor_->responder(caminho(ServicoSefaz::autorizacao), [this](const SefazTestServer::Pedido& p) {
      std::lock_guard lock(mutex_);
      autorizadas_ << SR::nfeDoPedido(p).chave;
      return SR::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
    });
  }
  FiscalDocumentoModel documentoDa(const VendaModel& v) {
    return *FiscalDocumentoRepository(db_).obterPorVendaId(v.id);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  ManualClock relogio_{QDateTime(QDate(2026, 3, 9), QTime(17, 0), Qt::UTC)};
  std::mutex mutex_;
  QStringList autorizadas_;
};

class EmissaoSefazTest : public EmissaoSefazBase, public ::testing::WithParamInterface<QString> {
 protected:
  QString cnpj() const override { return GetParam(); }
};

TEST_P(EmissaoSefazTest, VendaAutorizadaComProgressoReservaSaidaEAuditoria) {
  autorizarTudo();
  const VendaModel v = registrarVenda(db_);
  QList<int> passos;
  OpcoesEmissaoNfce o;
  o.onProgressoFiscal = [&](int passo, const QString&) { passos << passo; };
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v, o);
  ASSERT_EQ(r.codigo, "AUTORIZADA") << emTexto(r.mensagem);
  EXPECT_TRUE(r.sucesso && r.autorizado);
  EXPECT_EQ(passos, (QList<int>{1, 2, 3, 4, 5}));
  const FiscalDocumentoModel d = documentoDa(v);
  EXPECT_EQ(d.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(d.protocoloAutorizacao, r.protocolo);
  EXPECT_EQ(d.itens.size(), 2);
  EXPECT_EQ(d.pagamentos.size(), 1);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "AUTORIZADO");
  EXPECT_EQ(texto("SELECT chave_acesso_fiscal FROM vendas WHERE id = ?", {v.id}), d.chaveAcesso);
  EXPECT_EQ(texto("SELECT status FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), "UTILIZADO");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento' AND entity_id = ?", {d.id}), 1);
  EXPECT_GE(contar("SELECT COUNT(*) FROM auditoria_fiscal WHERE entidade_id = ?", {d.id}), 1);
  // the stored processed document is the authority's answer around our signature
  EXPECT_TRUE(XsdValidator::instance().validar(*d.xmlEnvio, TipoDocumentoFiscalXml::nfce65).valido);
  EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(*d.xmlAutorizado).valida);

  // once authorised, a new call answers from the record and sends nothing
  const int enviados = pedidosEm(caminho(ServicoSefaz::autorizacao));
  const auto de_novo = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  EXPECT_EQ(de_novo.codigo, "AUTORIZADA");
  EXPECT_EQ(de_novo.protocolo, r.protocolo);
  EXPECT_EQ(pedidosEm(caminho(ServicoSefaz::autorizacao)), enviados);
}

TEST_P(EmissaoSefazTest, SemConexaoContingenciaOfflineDepoisTransmitidaPelaFila) {
  const VendaModel v = registrarVenda(db_);
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  servidor_->stop();  // connection refused
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  ASSERT_EQ(r.codigo, "CONTINGENCIA") << emTexto(r.mensagem);
  EXPECT_TRUE(r.sucesso && r.emContingencia && !r.autorizado);
  const FiscalDocumentoModel d = documentoDa(v);
  EXPECT_EQ(d.tipoEmissao, "9");
  EXPECT_EQ(d.statusFiscal, StatusDocumentoFiscal::contingencia);
  // the consumer reads the reason on the DANFE: never the transport's exception
  EXPECT_EQ(d.motivoContingencia, "Sem comunicação com a SEFAZ autorizadora");
  EXPECT_EQ(d.chaveAcesso.mid(34, 1), "9");
  EXPECT_EQ(d.chaveAcesso.mid(6, 14), DocumentNormalizer::normalizeCnpj(cnpj()));  // letters kept
  EXPECT_TRUE(FiscalChaveAcessoHelper::validarChaveAcesso(d.chaveAcesso));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), 1);
  EXPECT_EQ(contar("SELECT numero FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), d.numero);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "CONTINGENCIA");
  // the signed document with its offline QR code passes the official schema
  const auto xsd = XsdValidator::instance().validar(*d.xmlEnvio, TipoDocumentoFiscalXml::nfce65);
  EXPECT_TRUE(xsd.valido) << emTexto(xsd.erros.join("; "));
  EXPECT_TRUE(d.xmlEnvio->contains("<qrCode>"));
  EXPECT_TRUE(d.qrcodeUrl.value_or("").contains(d.chaveAcesso));

  // back online: the queue consults first, then sends and records the authorisation
  servidor_->start();
  prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
  servidor_->responder(consulta, [](const SefazTestServer::Pedido& p) {
    return SR::retConsSitNFe(QStringLiteral("217"),
                             QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                             SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });
  autorizarTudo();
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 1);
  const FiscalDocumentoModel depois = documentoDa(v);
  EXPECT_EQ(depois.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(depois.chaveAcesso, d.chaveAcesso);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "AUTORIZADO");
  const auto pedidos = servidor_->pedidos();
  ASSERT_EQ(pedidos.size(), 2);
  EXPECT_EQ(pedidos[0].path, consulta);
  EXPECT_EQ(pedidos[1].path, autorizacao);
  EXPECT_EQ(FiscalQueueService::instance().totalPendentes(), 0);
}

// The emission's exchanges over a transmission service that gives up after 2 seconds.
class EmissaoSefazPrazoTest : public EmissaoSefazBase {
 protected:
  void SetUp() override {
    EmissaoSefazBase::SetUp();
    FiscalTransmissionService::Dependencias d;
    d.limiteSegundos = 2;
    d.esperar = [](qint64) {};
    servico_ = std::make_unique<FiscalTransmissionService>(d);
    adaptador_ = std::make_unique<TransmissaoFiscalSefaz>(*servico_);
    FiscalDocumentService::instance().definirTransmissao(adaptador_.get());
  }
  void TearDown() override {
    FiscalDocumentService::instance().definirTransmissao(nullptr);
    EmissaoSefazBase::TearDown();
  }
  std::unique_ptr<FiscalTransmissionService> servico_;
  std::unique_ptr<TransmissaoFiscalSefaz> adaptador_;
};

// A time-out leaves the outcome open; the queue consults, gets 100 and records it
// without sending the document again.
TEST_F(EmissaoSefazPrazoTest, TempoEsgotadoEConsultadoSemReenvio) {
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  SefazTestServer::Resposta lenta = SR::retEnviNFe("103", "Lote recebido com sucesso");
  lenta.delayMs = 4000;
  servidor_->script(autorizacao, lenta);
  const VendaModel v = registrarVenda(db_);
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  ASSERT_EQ(r.codigo, "PROCESSAMENTO_INDETERMINADO") << emTexto(r.mensagem);
  EXPECT_TRUE(r.sucesso);
  EXPECT_FALSE(r.emContingencia);
  const FiscalDocumentoModel d = documentoDa(v);
  EXPECT_EQ(d.statusFiscal, StatusDocumentoFiscal::processamentoIndeterminado);
  EXPECT_EQ(d.tipoEmissao, "1");

  const QString digest = FiscalSignerService::extrairDigestValue(*d.xmlEnvio);
  servidor_->responder(caminho(ServicoSefaz::consultaProtocolo), [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave,
                             SR::protNFe(chave, digest, "100", "Autorizado o uso da NF-e", "135260000000777"));
  });
  // another till on this server holds it: this queue leaves it, until that hold expires
  const auto reservar = [&](qint64 segundos) {
    {
      const auto preparo = preparoDoTeste();
      db_->execute(
          QStringLiteral("UPDATE fiscal_documento SET transmissao_reservada_ate = ? WHERE id = ?"),
          {relogio_.now().addSecs(segundos).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")), d.id});
    }
  };
  const int consultas = pedidosEm(caminho(ServicoSefaz::consultaProtocolo));
  reservar(60);
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 0);
  EXPECT_EQ(pedidosEm(caminho(ServicoSefaz::consultaProtocolo)), consultas);
  EXPECT_EQ(documentoDa(v).statusFiscal, StatusDocumentoFiscal::processamentoIndeterminado);
  reservar(-1);
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 1);
  EXPECT_EQ(pedidosEm(caminho(ServicoSefaz::consultaProtocolo)), consultas + 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = ? AND transmissao_reservada_ate IS NULL", {d.id}),
            1);
  const FiscalDocumentoModel depois = documentoDa(v);
  EXPECT_EQ(depois.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(depois.protocoloAutorizacao, "135260000000777");
  EXPECT_EQ(pedidosEm(autorizacao), 1);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "AUTORIZADO");
}

// A sale's pending NFC-e sent again at the counter while another till on the same file runs its
// pending queue: the counter holds the document in the database through its exchanges, so the
// other till's queue cannot take it meanwhile; and a document that till holds is not sent here.
TEST_F(EmissaoSefazPrazoTest, OBalcaoEAFilaDeOutroTerminalNaoEnviamODocumentoAoMesmoTempo) {
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  const VendaModel v = registrarVenda(db_);
  servidor_->stop();
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(v).codigo, "CONTINGENCIA");
  const QString id = documentoDa(v).id;
  servidor_->start();
  prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
  const std::shared_ptr<Database> outro = SqliteDatabase::open(dir_.filePath("pdv.db"));
  const FiscalDocumentoRepository daOutra({outro, nullptr, nullptr});
  const QString outroCaixa = QStringLiteral("outro-caixa");

  // the other till's queue holds it: the counter sends nothing and says so
  {
    const EscopoDeOperacao filaDoOutro = EscopoDeOperacao::sistema(QStringLiteral("fila fiscal"));
    const ReservaDocumentoFiscal fila(daOutra, id, ReservaDocumentoFiscal::Acao::envioDaFila,
                                      QDateTime::currentDateTimeUtc(), outroCaixa);
    ASSERT_TRUE(fila.obtida());
    const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    EXPECT_EQ(r.codigo, "PROCESSAMENTO") << emTexto(r.mensagem);
    EXPECT_TRUE(r.mensagem.contains("outro terminal")) << emTexto(r.mensagem);
    EXPECT_TRUE(servidor_->pedidos().isEmpty());
    EXPECT_EQ(documentoDa(v).statusFiscal, StatusDocumentoFiscal::contingencia);
  }

  // the counter sends: in each of its exchanges the other till's queue finds the document held
  QList<bool> filaObteve;
  const auto filaTenta = [&] {
    const EscopoDeOperacao filaDoOutro = EscopoDeOperacao::sistema(QStringLiteral("fila fiscal"));
    const ReservaDocumentoFiscal fila(daOutra, id, ReservaDocumentoFiscal::Acao::envioDaFila,
                                      QDateTime::currentDateTimeUtc(), outroCaixa);
    std::lock_guard lock(mutex_);
    filaObteve << fila.obtida();
  };
  servidor_->responder(consulta, [&](const SefazTestServer::Pedido& p) {
    filaTenta();
    return SR::retConsSitNFe(QStringLiteral("217"),
                             QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                             SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });
  servidor_->responder(autorizacao, [&](const SefazTestServer::Pedido& p) {
    filaTenta();
    return SR::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
  });
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  ASSERT_EQ(r.codigo, "AUTORIZADA") << emTexto(r.mensagem);
  EXPECT_EQ(filaObteve, (QList<bool>{false, false}));
  EXPECT_EQ(pedidosEm(autorizacao), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE id = ? AND transmissao_reservada_ate IS NULL", {id}),
            1);
  outro->close();
}

// Both roads that consult before sending again (the pending queue and a new emission of the
// sale) follow one rule and store only what the authority sent: an authorisation without its
// protocol stays to be consulted, a namespace-prefixed protocol makes a schema-valid nfeProc,
// and a key the authority reports cancelled is never sent again.
TEST_F(EmissaoSefazPrazoTest, ConsultaAntesDeReenviarGuardaSoOQueASefazEnviou) {
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  SefazTestServer::Resposta lenta = SR::retEnviNFe("103", "Lote recebido com sucesso");
  lenta.delayMs = 4000;
  servidor_->script(autorizacao, lenta);
  servidor_->script(autorizacao, lenta);
  const VendaModel v = registrarVenda(db_);
  const VendaModel outra = registrarVenda(db_);
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(v).codigo, "PROCESSAMENTO_INDETERMINADO");
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(outra).codigo,
            "PROCESSAMENTO_INDETERMINADO");
  const FiscalDocumentoModel d = documentoDa(v);
  const QString chaveOutra = documentoDa(outra).chaveAcesso;
  const QString digest = FiscalSignerService::extrairDigestValue(*d.xmlEnvio);

  // "100" without the protocol element: nothing is made up, nothing sent
  enum class Modo { semProtocolo, prefixado } modo = Modo::semProtocolo;
  servidor_->responder(consulta, [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    if (chave == chaveOutra)
      return SR::retConsSitNFe("101", "Cancelamento de NF-e homologado", chave,
                               SR::protNFe(chave, {}, "101", "Cancelamento de NF-e homologado", "135260000000999"));
    if (modo == Modo::semProtocolo) return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave);
    QByteArray prot = SR::protNFe(chave, digest, "100", "Autorizado o uso da NF-e", "135260000000777");
    prot.replace("</", "</nfe:").replace("<", "<nfe:").replace("<nfe:/nfe:", "</nfe:");
    prot.replace("<nfe:protNFe ", "<nfe:protNFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" ");
    return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave, prot);
  });
  // the emission road: the cancelled key is consulted and never sent again
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(outra);
  EXPECT_NE(r.codigo, "AUTORIZADA");
  EXPECT_EQ(documentoDa(outra).statusFiscal, StatusDocumentoFiscal::cancelado);
  EXPECT_EQ(pedidosEm(autorizacao), 2);

  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 0);
  FiscalDocumentoModel depois = documentoDa(v);
  EXPECT_EQ(depois.statusFiscal, StatusDocumentoFiscal::pendenteConsulta);
  EXPECT_FALSE(depois.xmlAutorizado.has_value());
  EXPECT_NE(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "AUTORIZADO");
  EXPECT_EQ(pedidosEm(autorizacao), 2);

  // the protocol under a prefix: the processed document is ours with the authority's protNFe
  modo = Modo::prefixado;
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 1);
  depois = documentoDa(v);
  EXPECT_EQ(depois.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(depois.protocoloAutorizacao, "135260000000777");
  EXPECT_EQ(depois.cstat, "100");
  ASSERT_TRUE(depois.xmlAutorizado.has_value());
  EXPECT_TRUE(depois.xmlAutorizado->contains("<nfeProc"));
  const auto xsd = XsdValidator::instance().validar(*depois.xmlAutorizado, TipoDocumentoFiscalXml::nfce65);
  EXPECT_TRUE(xsd.valido) << emTexto(xsd.erros.join("; "));
  EXPECT_TRUE(FiscalSignerService::instance().verificarAssinatura(*depois.xmlAutorizado).valida);
  EXPECT_EQ(pedidosEm(autorizacao), 2);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "AUTORIZADO");
}

// A terminal with its own A1 signs and transmits with it: one certificate for both steps, the
// company having none stored.
TEST_F(EmissaoSefazPrazoTest, CertificadoProprioDoTerminalAssinaETransmite) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("terminal.pfx"));
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TestCertificates::instance().clientPkcs12);
  }
  const auto [cifrada, nonce] =
      CriptografiaFiscalService::instance().cifrarSenha(TestCertificates::instance().clientPkcs12Senha);
  ComputadorModel t(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa 7"));
  t.id = QStringLiteral("terminal-a1-proprio");
  t.origemCertificado = QStringLiteral("LOCAL");
  t.certificadoLocalTipo = QStringLiteral("A1_ARQUIVO");
  t.certificadoLocalCaminho = arquivo;
  t.certificadoLocalSenha = QString::fromLatin1(cifrada.toBase64());
  t.certificadoLocalNonce = QString::fromLatin1(nonce.toBase64());
  t.certificadoLocalCnpj = QStringLiteral("11222333000181");
  {
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(QStringLiteral("DELETE FROM empresa_certificado_digital"));
  }
  TerminalService::instance().setComputadorAtual(t);
  autorizarTudo();
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(registrarVenda(db_));
  TerminalService::instance().setComputadorAtual(std::nullopt);
  ASSERT_EQ(r.codigo, "AUTORIZADA") << emTexto(r.mensagem);
  EXPECT_EQ(pedidosEm(caminho(ServicoSefaz::autorizacao)), 1);
}

// What the authority says of a pending document is recorded through the documents'
// writers: a denial is final, a cancellation reaches the sale and the outbox.
TEST_F(EmissaoSefazPrazoTest, FilaRegistraDenegacaoECancelamentoInformados) {
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  servidor_->stop();
  const VendaModel denegada = registrarVenda(db_);
  const VendaModel cancelada = registrarVenda(db_);
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(denegada).codigo, "CONTINGENCIA");
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(cancelada).codigo, "CONTINGENCIA");
  const QString chaveDenegada = documentoDa(denegada).chaveAcesso;
  servidor_->start();
  prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
  servidor_->responder(consulta, [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    if (chave == chaveDenegada)
      return SR::retConsSitNFe("110", "Uso Denegado", chave,
                               SR::protNFe(chave, {}, "110", "Uso Denegado", "135260000000888"));
    return SR::retConsSitNFe("101", "Cancelamento de NF-e homologado", chave,
                             SR::protNFe(chave, {}, "101", "Cancelamento de NF-e homologado", "135260000000999"));
  });
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 0);
  EXPECT_EQ(pedidosEm(autorizacao), 0);

  EXPECT_EQ(documentoDa(denegada).statusFiscal, StatusDocumentoFiscal::denegado);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {denegada.id}), "DENEGADO");
  const FiscalDocumentoModel c = documentoDa(cancelada);
  EXPECT_EQ(c.statusFiscal, StatusDocumentoFiscal::cancelado);
  EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {cancelada.id}), "CANCELADO");
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento' AND entity_id = ? AND "
                   "operation = 'UPDATE'",
                   {c.id}),
            1);
  EXPECT_EQ(FiscalQueueService::instance().totalPendentes(), 0);

  // a denied number is spent: emitting again answers from the record and signs nothing
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(denegada);
  EXPECT_EQ(r.codigo, "DENEGADA");
  EXPECT_EQ(pedidosEm(autorizacao), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ?", {denegada.id}), 1);
}

// NF-e in SVC contingency: re-keyed with the state's SVC emission type, sent to the SVC
// authoriser, a 105 there is processing; the recipient's own address is kept.
TEST_F(EmissaoSefazPrazoTest, NfeEmContingenciaSvc) {
  EmpresaFiscalConfigModel config = FiscalConfigRepository(db_).obterOuCriarPadrao("empresa-principal");
  config.modoOperacaoNfe = QStringLiteral("CONTINGENCIA");
  {
    const auto preparo = preparoDoTeste();
    FiscalConfigRepository(db_).salvar(config);
  }
  const QString svc =
      QUrl(SefazEndpointResolver::resolverSvc(true, ServicoSefaz::autorizacao, "SP", SefazHosts::carregar(db_)).url())
          .path();
  std::atomic<int> chamada{0};
  servidor_->responder(svc, [&](const SefazTestServer::Pedido& p) {
    if (chamada++ == 0) return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
    return SR::retEnviNFe("105", "Lote em processamento");
  });
  OpcoesEmissaoNfe o;
  o.destinatarioCpfCnpj = QStringLiteral("529.982.247-25");
  o.destinatarioNome = QStringLiteral("JOSE DA SILVA");
  o.destinatarioUf = QStringLiteral("SP");
  o.destinatarioIndicadorIe = QStringLiteral("9");
  o.destinatarioLogradouro = QStringLiteral("Rua das Flores");
  o.destinatarioNumero = QStringLiteral("120");
  o.destinatarioBairro = QStringLiteral("Moema");
  o.destinatarioMunicipio = QStringLiteral("São Paulo");
  o.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  o.destinatarioCep = QStringLiteral("04077000");

  const VendaModel v = registrarVenda(db_);
  const auto r = FiscalDocumentService::instance().processarEmissaoNfe55Completa(v, o);
  ASSERT_EQ(r.codigo, "AUTORIZADA") << emTexto(r.mensagem);
  EXPECT_TRUE(r.emContingencia);
  EXPECT_EQ(r.autorizador, "SVC-AN");
  EXPECT_TRUE(r.mensagem.startsWith("NF-e autorizada com sucesso via contingência SVC-AN!"));
  const auto d = *FiscalDocumentoRepository(db_).obterNfeDerivadaPorVendaId(v.id);
  EXPECT_EQ(d.tipoEmissao, "6");
  EXPECT_EQ(d.chaveAcesso.mid(34, 1), "6");
  EXPECT_EQ(d.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(d.destinatarioBairro, "Moema");
  EXPECT_EQ(d.destinatarioNumero, "120");
  EXPECT_FALSE(d.transpUf.has_value());
  EXPECT_EQ(pedidosEm(svc), 1);
  EXPECT_EQ(pedidosEm(caminho(ServicoSefaz::autorizacao, 55)), 0);

  // the SVC took the batch and has not answered: processing, not a rejection
  const VendaModel outra = registrarVenda(db_);
  const auto p = FiscalDocumentService::instance().processarEmissaoNfe55Completa(outra, o);
  EXPECT_EQ(p.codigo, "PROCESSAMENTO_INDETERMINADO") << emTexto(p.mensagem);
  EXPECT_TRUE(p.sucesso);
  EXPECT_TRUE(p.emContingencia);

  // without a valid recipient document nothing is read or written
  OpcoesEmissaoNfe sem = o;
  sem.destinatarioCpfCnpj = QStringLiteral("123456789");
  EXPECT_EQ(FiscalDocumentService::instance().processarEmissaoNfe55Completa(registrarVenda(db_), sem).codigo,
            "ERRO_VALIDACAO");
}

// A sale whose cancellation has begun and not been abandoned gets no NFC-e or NF-e, whatever the
// caller's copy of it says: the stored status decides, nothing reaches the authority and no
// number is taken. A finished sale, the same way, is authorised.
TEST_F(EmissaoSefazPrazoTest, VendaComCancelamentoIniciadoNaoRecebeDocumento) {
  autorizarTudo();
  servidor_->responder(caminho(ServicoSefaz::autorizacao, 55), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
  });
  OpcoesEmissaoNfe nfe;
  nfe.destinatarioCpfCnpj = QStringLiteral("529.982.247-25");
  nfe.destinatarioNome = QStringLiteral("JOSE DA SILVA");
  nfe.destinatarioUf = QStringLiteral("SP");
  nfe.destinatarioIndicadorIe = QStringLiteral("9");
  nfe.destinatarioLogradouro = QStringLiteral("Rua das Flores");
  nfe.destinatarioNumero = QStringLiteral("120");
  nfe.destinatarioBairro = QStringLiteral("Moema");
  nfe.destinatarioMunicipio = QStringLiteral("São Paulo");
  nfe.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  nfe.destinatarioCep = QStringLiteral("04077000");
  const QString pendente = QStringLiteral(
      "Não é possível emitir %1 para esta venda: o cancelamento dela foi iniciado e está pendente de conclusão.");
  const struct {
    const char* status;
    const char* recusa;  // none: authorised
  } casos[] = {
      {"CANCELAMENTO_PENDENTE", "pendente"},
      {"RECONCILIACAO_NECESSARIA", "pendente"},
      {"CANCELADA", "Não é possível emitir %1 para uma venda cancelada."},
      {"FINALIZADA", nullptr},
  };
  for (const auto& c : casos) {
    // the NF-e tied to the sale's NFC-e goes through the same emission
    for (const QString via : {QStringLiteral("NFC-e"), QStringLiteral("NF-e"), QStringLiteral("NF-e vinculada")}) {
      if (!c.recusa && via == QLatin1String("NF-e vinculada")) continue;  // it needs the NFC-e first
      SCOPED_TRACE(std::string(c.status) + " " + via.toStdString());
      const VendaModel v = registrarVenda(db_);  // the copy says FINALIZADA
      {
        const auto preparo = preparoDoTeste();
        db_->rawUpdate(QStringLiteral("UPDATE vendas SET status = ? WHERE id = ? AND status <> ?"),
                       {QString::fromLatin1(c.status), v.id, QString::fromLatin1(c.status)});
      }
      const qsizetype enviados = servidor_->pedidos().size();
      auto& servico = FiscalDocumentService::instance();
      const auto r = via == QLatin1String("NFC-e")  ? servico.processarEmissaoNfceCompleta(v)
                     : via == QLatin1String("NF-e") ? servico.processarEmissaoNfe55Completa(v, nfe)
                                                    : servico.emitirNfeDerivadaDeVenda(v, nfe);
      if (!c.recusa) {
        EXPECT_EQ(r.codigo, "AUTORIZADA") << emTexto(r.mensagem);
        continue;
      }
      EXPECT_EQ(r.codigo, "VENDA_CANCELADA");
      const QString esperada = qstrcmp(c.recusa, "pendente") == 0 ? pendente : QString::fromUtf8(c.recusa);
      EXPECT_EQ(r.mensagem, esperada.arg(via.section(QLatin1Char(' '), 0, 0)));
      EXPECT_EQ(servidor_->pedidos().size(), enviados);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ?", {v.id}), 0);
      EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), 0);
      EXPECT_EQ(texto("SELECT status FROM vendas WHERE id = ?", {v.id}), QString::fromLatin1(c.status));
    }
  }
}

// A sale with goods returned gets no fiscal document afterwards: the note would declare sold what
// came back and was refunded. The refusal names the return; nothing is numbered or sent.
TEST_F(EmissaoSefazPrazoTest, VendaComDevolucaoNaoRecebeDocumentoDepois) {
  autorizarTudo();
  OpcoesEmissaoNfe nfe;
  nfe.destinatarioCpfCnpj = QStringLiteral("529.982.247-25");
  nfe.destinatarioNome = QStringLiteral("JOSE DA SILVA");
  nfe.destinatarioUf = QStringLiteral("SP");
  nfe.destinatarioIndicadorIe = QStringLiteral("9");
  nfe.destinatarioLogradouro = QStringLiteral("Rua das Flores");
  nfe.destinatarioNumero = QStringLiteral("120");
  nfe.destinatarioBairro = QStringLiteral("Moema");
  nfe.destinatarioMunicipio = QStringLiteral("São Paulo");
  nfe.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  nfe.destinatarioCep = QStringLiteral("04077000");
  for (const QString via : {QStringLiteral("NFC-e"), QStringLiteral("NF-e"), QStringLiteral("NF-e vinculada")}) {
    SCOPED_TRACE(via.toStdString());
    const VendaModel v = registrarVenda(db_);
    {
      const auto preparo = preparoDoTeste();
      db_->rawUpdate(
          QStringLiteral("INSERT INTO devolucoes_venda (id, venda_id, numero_venda, data_hora, motivo, "
                         "forma_reembolso, valor_total_centavos, valor_reembolsado_centavos) VALUES (?, ?, ?, "
                         "'2026-03-09T16:30:00.000Z', 'Arrependimento', 'DINHEIRO', 2990, 2990)"),
          {QStringLiteral("dev-") + v.id, v.id, v.numeroVenda});
    }
    const qsizetype enviados = servidor_->pedidos().size();
    auto& servico = FiscalDocumentService::instance();
    const auto r = via == QLatin1String("NFC-e")  ? servico.processarEmissaoNfceCompleta(v)
                   : via == QLatin1String("NF-e") ? servico.processarEmissaoNfe55Completa(v, nfe)
                                                  : servico.emitirNfeDerivadaDeVenda(v, nfe);
    EXPECT_EQ(r.codigo, "VENDA_COM_DEVOLUCAO") << emTexto(r.mensagem);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.startsWith(QStringLiteral("Não é possível emitir %1 para a venda nº %2: ela tem devolução "
                                                     "registrada (R$ 29,90 em ")
                                          .arg(via.section(QLatin1Char(' '), 0, 0), v.numeroVenda)))
        << emTexto(r.mensagem);
    EXPECT_EQ(servidor_->pedidos().size(), enviados);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ?", {v.id}), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), 0);
  }
  // a sale without a return is issued as before
  const VendaModel limpa = registrarVenda(db_);
  EXPECT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(limpa).codigo, "AUTORIZADA");
  const auto devolver = [&](const VendaModel& v) {
    {
      const auto preparo = preparoDoTeste();
      db_->rawUpdate(QStringLiteral("INSERT INTO devolucoes_venda (id, venda_id, numero_venda, data_hora, motivo, "
                                    "forma_reembolso, valor_total_centavos) VALUES (?, ?, ?, "
                                    "'2026-03-09T16:30:00.000Z', 'Arrependimento', 'DINHEIRO', 2790)"),
                     {QStringLiteral("dev-") + v.id, v.id, v.numeroVenda});
    }
  };
  // its note, issued before a return, stays what it is: asked again, the authorised one answers
  devolver(limpa);
  const qsizetype antes = servidor_->pedidos().size();
  const auto deNovo = FiscalDocumentService::instance().processarEmissaoNfceCompleta(limpa);
  EXPECT_EQ(deNovo.codigo, "AUTORIZADA") << emTexto(deNovo.mensagem);
  EXPECT_EQ(servidor_->pedidos().size(), antes);
  // the authority refused the note, then goods came back: mending it would make it again from
  // the sale as sold, so it is refused and the refused note keeps its number, unsent
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, QStringLiteral("225"), QStringLiteral("Rejeição: Falha no Schema XML"));
  });
  const VendaModel recusada = registrarVenda(db_);
  EXPECT_NE(FiscalDocumentService::instance().processarEmissaoNfceCompleta(recusada).codigo, "AUTORIZADA");
  ASSERT_EQ(texto("SELECT status_fiscal FROM fiscal_documento WHERE venda_id = ?", {recusada.id}), "REJEITADO");
  devolver(recusada);
  autorizarTudo();
  const qsizetype enviados = servidor_->pedidos().size();
  const auto corrigida = FiscalDocumentService::instance().processarEmissaoNfceCompleta(recusada);
  EXPECT_EQ(corrigida.codigo, "VENDA_COM_DEVOLUCAO") << emTexto(corrigida.mensagem);
  EXPECT_EQ(servidor_->pedidos().size(), enviados);
  EXPECT_EQ(texto("SELECT status_fiscal FROM fiscal_documento WHERE venda_id = ?", {recusada.id}), "REJEITADO");
}

// A contributor recipient without its registration's digits is named in Portuguese before a
// number is taken.
TEST_F(EmissaoSefazPrazoTest, ContribuinteSemInscricaoRecusadoAntesDoNumero) {
  autorizarTudo();
  OpcoesEmissaoNfe nfe;
  nfe.destinatarioCpfCnpj = QStringLiteral("11.444.777/0001-61");
  nfe.destinatarioNome = QStringLiteral("MERCADINHO ISENTO LTDA");
  nfe.destinatarioUf = QStringLiteral("SP");
  nfe.destinatarioIndicadorIe = QStringLiteral("1");
  nfe.destinatarioLogradouro = QStringLiteral("Rua das Flores");
  nfe.destinatarioNumero = QStringLiteral("120");
  nfe.destinatarioBairro = QStringLiteral("Moema");
  nfe.destinatarioMunicipio = QStringLiteral("São Paulo");
  nfe.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  nfe.destinatarioCep = QStringLiteral("04077000");
  for (const std::optional<QString>& ie :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral("ISENTO"))}) {
    SCOPED_TRACE(ie.value_or(QStringLiteral("(nenhuma)")).toStdString());
    nfe.destinatarioIe = ie;
    const VendaModel v = registrarVenda(db_);
    const qsizetype enviados = servidor_->pedidos().size();
    QString mensagem;
    try {
      mensagem = FiscalDocumentService::instance().processarEmissaoNfe55Completa(v, nfe).mensagem;
    } catch (const AppException& e) {
      mensagem = e.mensagem();
    }
    EXPECT_TRUE(mensagem.contains(QStringLiteral("\"1 — Contribuinte ICMS\", mas sem Inscrição Estadual em números")))
        << emTexto(mensagem);
    EXPECT_FALSE(mensagem.contains(QStringLiteral("Element"))) << emTexto(mensagem);
    EXPECT_EQ(servidor_->pedidos().size(), enviados);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE venda_id = ?", {v.id}), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ? AND numero > 0", {v.id}), 0);
  }
}

// No answer within the limit is said as such (nothing known yet, the note is consulted); the
// authority's own "received, processing" keeps its words.
TEST_F(EmissaoSefazPrazoTest, SemRespostaNoPrazoDitoComoTalE103ComoRecebido) {
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const struct {
    const char* caso;
    int atrasoMs;
    bool semResposta;
    const char* inicio;
  } casos[] = {
      {"resposta tardia", 4000, true, "A SEFAZ ainda não respondeu sobre a NFC-e dentro do tempo limite"},
      {"lote recebido", 0, false, "Lote recebido pela SEFAZ e em processamento."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    SefazTestServer::Resposta resposta =
        SR::retEnviNFe("103", "Lote recebido com sucesso", QStringLiteral("351000012345678"));
    resposta.delayMs = c.atrasoMs;
    servidor_->script(autorizacao, resposta);
    servidor_->script(caminho(ServicoSefaz::retAutorizacao),
                      SR::retConsReciNFe(QStringLiteral("105"), QStringLiteral("Lote em processamento"),
                                         QStringLiteral("351000012345678")));
    const VendaModel v = registrarVenda(db_);
    const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    ASSERT_EQ(r.codigo, "PROCESSAMENTO_INDETERMINADO") << emTexto(r.mensagem);
    EXPECT_EQ(r.semResposta, c.semResposta);
    EXPECT_TRUE(r.mensagem.startsWith(QString::fromUtf8(c.inicio))) << emTexto(r.mensagem);
    EXPECT_EQ(documentoDa(v).statusFiscal, StatusDocumentoFiscal::processamentoIndeterminado);
  }
}

// A refusal found on this computer (a product gone from the register) sends nothing and leaves
// its audit row, whichever the model: both go through the one emission.
TEST_F(EmissaoSefazPrazoTest, UmaRecusaLocalDeixaSuaAuditoriaNosDoisModelos) {
  OpcoesEmissaoNfe nfe;
  nfe.destinatarioCpfCnpj = QStringLiteral("529.982.247-25");
  nfe.destinatarioNome = QStringLiteral("JOSE DA SILVA");
  nfe.destinatarioUf = QStringLiteral("SP");
  nfe.destinatarioIndicadorIe = QStringLiteral("9");
  struct Caso {
    const char* modelo;
    std::function<ResultadoEmissaoDocumentoFiscal(const VendaModel&)> emitir;
  };
  const Caso casos[] = {
      {"NFC-e", [](const VendaModel& v) { return FiscalDocumentService::instance().processarEmissaoNfceCompleta(v); }},
      {"NF-e",
       [&nfe](const VendaModel& v) { return FiscalDocumentService::instance().processarEmissaoNfe55Completa(v, nfe); }},
  };
  const int enviados = static_cast<int>(servidor_->pedidos().size());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.modelo);
    VendaModel v = registrarVenda(db_);
    v.itens[1].produtoId = QStringLiteral("prod-sumido");
    v.itens[1].descricaoProduto = QStringLiteral("SUMIDO");
    const auto r = c.emitir(v);
    EXPECT_EQ(r.codigo, "ERRO_VALIDACAO") << emTexto(r.mensagem);
    EXPECT_TRUE(r.mensagem.contains(QStringLiteral("Produto \"SUMIDO\" (ID: prod-sumido) não encontrado")))
        << emTexto(r.mensagem);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE operacao = 'VALIDACAO_PRE_SEFAZ' AND "
                                    "entidade_id = ? AND detalhes LIKE ?"),
                     {v.id, QString::fromLatin1(c.modelo) + QStringLiteral(" da venda nº %")}),
              1);
  }
  EXPECT_EQ(servidor_->pedidos().size(), enviados);
}

// The emission reads the sale's products together and the company's settings and certificate
// once for its preparation, signature and send; each item still carries its own product's data.
TEST_F(EmissaoSefazPrazoTest, UmaEmissaoLeProdutosEConfiguracoesUmaVez) {
  autorizarTudo();
  ProdutoRepository produtos(db_, SyncOutboxPort::padrao());
  VendaModel v;
  for (int n = 1; n <= 6; ++n) {
    ProdutoModel p = produtoFiscal(QStringLiteral("prod-lote-%1").arg(n), QStringLiteral("ITEM %1").arg(n), 100 * n,
                                   QStringLiteral("789100000%1").arg(1000 + n));
    if (n % 2 == 0) p.ncm = QStringLiteral("22021000");  // two NCMs: their rules read once each
    p.unidade = n % 3 == 0 ? QStringLiteral("KG") : QStringLiteral("UN");
    {
      const auto preparo = preparoDoTeste();
      produtos.insert(p);
    }
    VendaItemModel i;
    i.produtoId = p.id;
    i.codigoProduto = p.id;
    i.descricaoProduto = p.descricao;
    i.quantidade = 1;
    i.precoUnitarioCentavos = i.totalCentavos = 100 * n;
    v.itens << i;
  }
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 2100;
  v.caixaId = QStringLiteral("caixa-emissao");
  v.formaPagamento = QStringLiteral("Dinheiro");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = din.valorRecebidoCentavos = 2100;
  v.pagamentos = {din};
  abrirCaixaDaEmissao(db_);
  {
    const auto preparo = preparoDoTeste();
    v = novoVendaRepository(db_).finalizarVenda(v, true);
  }

  ComandosGravados comandos(std::dynamic_pointer_cast<SqliteDatabase>(db_)->handle());
  const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  comandos.parar();
  ASSERT_EQ(r.codigo, "AUTORIZADA") << emTexto(r.mensagem);
  const auto vezes = [&](const char* trecho) { return comandos.vezes(trecho); };
  EXPECT_EQ(vezes(" FROM produtos p "), 1);
  EXPECT_EQ(vezes("FROM produto_embalagens"), 1);
  EXPECT_EQ(vezes("FROM empresa_fiscal_config"), 1);
  EXPECT_EQ(vezes("FROM empresa_certificado_digital"), 1);
  EXPECT_EQ(vezes("FROM empresa ORDER BY"), 1);
  // the rules of the two NCMs and of the nature, the company's default profile: once each
  EXPECT_LE(vezes("AS p_nome"), 3);
  EXPECT_LE(vezes("FROM perfis_fiscais_ibscbs"), 2);
  // the items written in one statement and never read back; the signed row read whole once, the
  // authorisation as written, in the write's transaction; before the send only its stored rejection
  EXPECT_EQ(vezes("INSERT INTO fiscal_documento_item"), 1);
  EXPECT_EQ(vezes("SELECT * FROM fiscal_documento_item"), 0);
  EXPECT_EQ(vezes("SELECT * FROM fiscal_documento WHERE"), 1);
  EXPECT_EQ(vezes("SELECT cstat_rejeicao FROM fiscal_documento WHERE"), 1);

  const FiscalDocumentoModel d = documentoDa(v);
  ASSERT_EQ(d.itens.size(), 6);
  for (const FiscalDocumentoItemModel& i : d.itens) {
    const int n = i.produtoId.value_or(QString()).mid(QStringLiteral("prod-lote-").size()).toInt();
    EXPECT_EQ(i.codigoBarrasGtin.value_or(QString()), QStringLiteral("789100000%1").arg(1000 + n)) << n;
    EXPECT_EQ(i.ncm, n % 2 == 0 ? "22021000" : "09012100") << n;
    EXPECT_EQ(i.unidadeComercial, n % 3 == 0 ? "KG" : "UN") << n;
  }
  // what the emission answers is the document as stored, the authorisation's row read back
  ASSERT_TRUE(r.documento);
  EXPECT_EQ(r.documento->toMap(), d.toMap());
  EXPECT_EQ(r.documento->statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(r.documento->xmlAutorizado, d.xmlAutorizado);
  ASSERT_EQ(r.documento->itens.size(), d.itens.size());
  for (qsizetype k = 0; k < d.itens.size(); ++k) EXPECT_EQ(r.documento->itens.at(k).toMap(), d.itens.at(k).toMap());
  ASSERT_EQ(r.documento->pagamentos.size(), d.pagamentos.size());
}

// Products registered from a supplier's note sell as made, in either regime: one bought under tax
// substitution (CEST, CST 10, CFOP 6403) and one not; the shop's NFC-e and NF-e of them carry the
// note's NCM and CEST with the regime's codes and are authorised by the stand-in.
TEST_F(EmissaoSefazPrazoTest, ProdutosCadastradosDeUmaNotaDeFornecedorSaoEmitidos) {
  autorizarTudo();
  servidor_->responder(caminho(ServicoSefaz::autorizacao, 55), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, QStringLiteral("100"), QStringLiteral("Autorizado o uso da NF-e"));
  });
  OpcoesEmissaoNfe nfe;
  nfe.destinatarioCpfCnpj = QStringLiteral("529.982.247-25");
  nfe.destinatarioNome = QStringLiteral("JOSE DA SILVA");
  nfe.destinatarioUf = QStringLiteral("SP");
  nfe.destinatarioIndicadorIe = QStringLiteral("9");
  nfe.destinatarioLogradouro = QStringLiteral("Rua das Flores");
  nfe.destinatarioNumero = QStringLiteral("120");
  nfe.destinatarioBairro = QStringLiteral("Moema");
  nfe.destinatarioMunicipio = QStringLiteral("São Paulo");
  nfe.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  nfe.destinatarioCep = QStringLiteral("04077000");
  struct Regime {
    const char* crt;
    const char* icmsSt;  // the group and code the substituted item is issued with
    const char* icmsComum;
  };
  const Regime regimes[] = {{"1", "<CSOSN>500</CSOSN>", "<CSOSN>102</CSOSN>"}, {"3", "<CST>60</CST>", "<CST>00</CST>"}};
  int numero = 8800;
  for (const Regime& g : regimes) {
    SCOPED_TRACE(g.crt);
    {
      const auto preparo = preparoDoTeste();
      db_->rawUpdate(QStringLiteral("UPDATE empresa SET crt = ?"), {QString::fromLatin1(g.crt)});
    }
    NfeEntradaXml::Nota nota;
    nota.numero = QString::number(++numero);
    NfeEntradaXml::Item refrigerante;
    refrigerante.codigo = QStringLiteral("REFRI-") + nota.numero;
    refrigerante.descricao = QStringLiteral("Refrigerante Cola 2L");
    refrigerante.ncm = QStringLiteral("22021000");
    refrigerante.cest = QStringLiteral("0300700");
    refrigerante.cfop = QStringLiteral("6403");
    refrigerante.icms = QStringLiteral("<ICMS10><orig>0</orig><CST>10</CST></ICMS10>");
    NfeEntradaXml::Item arroz;
    arroz.codigo = QStringLiteral("ARROZ-") + nota.numero;
    nota.itens = {refrigerante, arroz};
    nota.total = QStringLiteral("500.00");
    const QString xml =
        NfeEntradaXml::xml(nota).replace(QStringLiteral("98765432000198"), QStringLiteral("11222333000181"));
    const PreEntradaService entradas(db_, SyncOutboxPort::padrao());
    const PreEntradaModel pre =
        entradas.importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt, std::nullopt, xml);
    ASSERT_EQ(entradas.cadastrarTodosProdutosNaoVinculados(pre.id), 2);
    const auto lida = PreEntradaRepository(db_, SyncOutboxPort::padrao()).obterPorIdComItens(pre.id);
    ASSERT_TRUE(lida);
    VendaModel v;
    for (const PreEntradaItemModel& item : lida->itens) {
      ASSERT_TRUE(item.produtoId);
      VendaItemModel i;
      i.produtoId = *item.produtoId;
      i.codigoProduto = *item.produtoId;
      i.descricaoProduto = item.descricaoXml;
      i.quantidade = 1;
      i.precoUnitarioCentavos = i.totalCentavos = 1000;
      v.itens << i;
    }
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 2000;
    v.caixaId = QStringLiteral("caixa-emissao");
    v.formaPagamento = QStringLiteral("Dinheiro");
    VendaPagamentoModel din;
    din.formaPagamentoNome = QStringLiteral("Dinheiro");
    din.valorCentavos = din.valorRecebidoCentavos = 2000;
    v.pagamentos = {din};
    abrirCaixaDaEmissao(db_);
    const VendaModel paraNfce = [&] {
      const auto preparo = preparoDoTeste();
      return novoVendaRepository(db_).finalizarVenda(v, true);
    }();
    v.id = UuidUtil::v7();
    const VendaModel paraNfe = [&] {
      const auto preparo = preparoDoTeste();
      return novoVendaRepository(db_).finalizarVenda(v, true);
    }();

    const auto nfce = FiscalDocumentService::instance().processarEmissaoNfceCompleta(paraNfce);
    ASSERT_EQ(nfce.codigo, "AUTORIZADA") << emTexto(nfce.mensagem);
    const auto n55 = FiscalDocumentService::instance().processarEmissaoNfe55Completa(paraNfe, nfe);
    ASSERT_EQ(n55.codigo, "AUTORIZADA") << emTexto(n55.mensagem);
    const FiscalDocumentoModel d65 = documentoDa(paraNfce);
    const FiscalDocumentoModel d55 = *FiscalDocumentoRepository(db_).obterNfeDerivadaPorVendaId(paraNfe.id);
    for (const FiscalDocumentoModel* d : {&d65, &d55}) {
      SCOPED_TRACE(emTexto(d->modelo));
      EXPECT_EQ(d->statusFiscal, StatusDocumentoFiscal::autorizado);
      const QString enviado = d->xmlEnvio.value_or(QString());
      // the substituted item: NCM and CEST of the note, resold under substitution
      const QString refri =
          enviado.section(QStringLiteral("<det nItem=\"1\">"), 1).section(QStringLiteral("</det>"), 0, 0);
      EXPECT_TRUE(refri.contains(QStringLiteral("<NCM>22021000</NCM>"))) << emTexto(refri);
      EXPECT_TRUE(refri.contains(QStringLiteral("<CEST>0300700</CEST>"))) << emTexto(refri);
      EXPECT_TRUE(refri.contains(QStringLiteral("<CFOP>5405</CFOP>"))) << emTexto(refri);
      EXPECT_TRUE(refri.contains(QString::fromLatin1(g.icmsSt))) << emTexto(refri);
      const QString comum =
          enviado.section(QStringLiteral("<det nItem=\"2\">"), 1).section(QStringLiteral("</det>"), 0, 0);
      EXPECT_TRUE(comum.contains(QStringLiteral("<NCM>10063021</NCM>"))) << emTexto(comum);
      EXPECT_TRUE(comum.contains(QStringLiteral("<CFOP>5102</CFOP>"))) << emTexto(comum);
      EXPECT_TRUE(comum.contains(QString::fromLatin1(g.icmsComum))) << emTexto(comum);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cnpjs, EmissaoSefazTest,
                         ::testing::Values(QStringLiteral("11222333000181"),
                                           QStringLiteral("12ABC34501DE") +
                                               DocumentNormalizer::cnpjCheckDigits(QStringLiteral("12ABC34501DE"))));

}  // namespace

// Every road that undoes a sale in full, with its NFC-e authorised or waiting offline, against
// the stand-in: the total return is refused by name with nothing changed; the cancellation sends
// the 110111 event, or waits for the authority (down at the act, or the note not received yet)
// and the queue's pass, once the authority answers, sends what was owed and cancels the note.
// No cancelled sale keeps an authorised NFC-e with nothing pending.
TEST_F(EmissaoSefazPrazoTest, VendaDesfeitaPorInteiroNaoDeixaNfceValida) {
  const QString evento = caminho(ServicoSefaz::recepcaoEvento);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  const auto responderTudo = [&] {
    autorizarTudo();
    servidor_->responder(evento, [](const SefazTestServer::Pedido& p) { return SR::retEnvEventoDoPedido(p); });
    servidor_->responder(consulta, [](const SefazTestServer::Pedido& p) {
      return SR::retConsSitNFe(QStringLiteral("217"),
                               QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                               SR::campoDoPedido(p, QStringLiteral("chNFe")));
    });
  };
  const auto religar = [&] {
    servidor_->start();
    prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
    responderTudo();
  };
  responderTudo();
  UsuarioModel operador;
  operador.id = QStringLiteral("u-op");
  operador.nome = QStringLiteral("Olga Operadora");
  // `entre` runs between the plan the operator confirms and its run
  const auto cancelar = [&](const VendaModel& v, const std::function<void()>& entre = {}) {
    CancellationOrchestrator o;
    const auto plano = o.montarPlanoCancelamento(v.id);
    if (entre) entre();
    return o.executarCancelamento(QStringLiteral("caixa-emissao"), plano, QStringLiteral("Cliente desistiu da compra"),
                                  QStringLiteral("Cliente desistiu da compra"), operador, std::nullopt, {});
  };
  const auto devolverTudo = [&](const VendaModel& v) {
    const auto ato = EscopoDeOperacao::concedido({QStringLiteral("SALE_RETURN")}, QStringLiteral("efetuar devoluções"));
    DevolucaoVendaModel d;
    d.vendaId = v.id;
    d.numeroVenda = v.numeroVenda;
    d.isTotal = true;
    d.motivo = QStringLiteral("Produto com defeito");
    ReversaoFinanceiraService(db_).processarDevolucao(std::nullopt, QStringLiteral("caixa-emissao"), d, true);
  };
  const auto vendaComNota = [&](bool offline) {
    const VendaModel v = registrarVenda(db_);
    if (offline) servidor_->stop();
    const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    EXPECT_EQ(r.codigo, offline ? "CONTINGENCIA" : "AUTORIZADA") << emTexto(r.mensagem);
    if (offline) religar();
    return v;
  };
  const auto statusVenda = [&](const VendaModel& v) { return texto("SELECT status FROM vendas WHERE id = ?", {v.id}); };
  const auto statusNota = [&](const VendaModel& v) { return documentoDa(v).statusFiscal; };
  const auto eventos = [&] { return pedidosEm(evento); };

  // the total return: refused by name, nothing of it written, the note as it was; with the note
  // authorised, waiting offline, sent by the queue since (authorised in contingency), and with
  // the authority down at the act
  enum class Nota { autorizada, offline, enviadaPelaFila, sefazForaDoAr };
  for (const Nota caso : {Nota::autorizada, Nota::offline, Nota::enviadaPelaFila, Nota::sefazForaDoAr}) {
    SCOPED_TRACE(caso == Nota::autorizada        ? "devolução total, NFC-e autorizada"
                 : caso == Nota::offline         ? "devolução total, NFC-e em contingência"
                 : caso == Nota::enviadaPelaFila ? "devolução total, NFC-e enviada pela fila"
                                                 : "devolução total, SEFAZ fora do ar");
    const VendaModel v = vendaComNota(caso == Nota::offline || caso == Nota::enviadaPelaFila);
    if (caso == Nota::enviadaPelaFila) {
      FiscalQueueService::instance().processarPendencias();
      ASSERT_EQ(statusNota(v), StatusDocumentoFiscal::autorizado);
      ASSERT_EQ(documentoDa(v).tipoEmissao, "9");
    }
    if (caso == Nota::sefazForaDoAr) servidor_->stop();
    const StatusDocumentoFiscal antes = statusNota(v);
    const int enviados = eventos();
    try {
      devolverTudo(v);
      ADD_FAILURE() << "a devolução total foi aceita";
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("Use \"Cancelar Venda\""))) << emTexto(e.mensagem());
      EXPECT_TRUE(e.mensagem().contains(QStringLiteral("NFC-e nº %1").arg(documentoDa(v).numero)))
          << emTexto(e.mensagem());
    }
    EXPECT_EQ(statusVenda(v), "FINALIZADA");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = ?", {v.id}), 0);
    EXPECT_EQ(statusNota(v), antes);
    if (caso == Nota::sefazForaDoAr) religar();
    EXPECT_EQ(eventos(), enviados);
  }

  // the cancellation confirmed while the note waited offline, the queue sending it before the
  // run: the run reads the note as stored now and cancels it at the authority
  {
    SCOPED_TRACE("cancelamento, NFC-e enviada pela fila depois do plano");
    const VendaModel v = vendaComNota(true);
    const int enviados = eventos();
    EXPECT_EQ(cancelar(v,
                       [&] {
                         FiscalQueueService::instance().processarPendencias();
                         ASSERT_EQ(statusNota(v), StatusDocumentoFiscal::autorizado);
                       })
                  .status,
              StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(eventos(), enviados + 1);
    EXPECT_EQ(statusNota(v), StatusDocumentoFiscal::cancelado);
    EXPECT_EQ(statusVenda(v), "CANCELADA");
  }

  // the cancellation online: the event, the note cancelled, the sale cancelled
  {
    SCOPED_TRACE("cancelamento, NFC-e autorizada");
    const VendaModel v = vendaComNota(false);
    const int enviados = eventos();
    EXPECT_EQ(cancelar(v).status, StatusCancelamentoVenda::COMPLETED);
    EXPECT_EQ(eventos(), enviados + 1);
    EXPECT_EQ(statusNota(v), StatusDocumentoFiscal::cancelado);
    EXPECT_EQ(statusVenda(v), "CANCELADA");
  }

  // the cancellation while the note waits offline, and with the authority down at the act: the
  // sale waits for the authority; back online, the queue's pass sends the note and cancels it,
  // and cancels the authorised one whose event could not go
  const VendaModel offline = vendaComNota(true);
  ASSERT_EQ(statusNota(offline), StatusDocumentoFiscal::contingencia);
  const VendaModel offlineSemSefaz = vendaComNota(true);
  const VendaModel autorizada = vendaComNota(false);
  const int antes = eventos();
  EXPECT_EQ(cancelar(offline).status, StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  servidor_->stop();
  EXPECT_EQ(cancelar(offlineSemSefaz).status, StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  EXPECT_EQ(cancelar(autorizada).status, StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  for (const VendaModel& v : {offline, offlineSemSefaz, autorizada}) {
    EXPECT_EQ(statusVenda(v), "CANCELAMENTO_PENDENTE");
    EXPECT_NE(statusNota(v), StatusDocumentoFiscal::cancelado);
  }
  EXPECT_EQ(eventos(), antes);
  religar();
  const int base = eventos();
  // the drawer's, the stock's and the cash book's entries of a sale
  const auto movimentos = [&](const VendaModel& v) {
    return QList<qint64>{contar("SELECT COUNT(*) FROM movimentacoes_caixa WHERE referencia_id = ?", {v.id}),
                         contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ?", {v.id}),
                         contar("SELECT COUNT(*) FROM livro_caixa WHERE origem_id = ? OR origem_id IN (SELECT id FROM "
                                "movimentacoes_caixa WHERE referencia_id = ?)",
                                {v.id, v.id})};
  };
  QList<qint64> antesDaFila;
  for (const VendaModel& v : {offline, offlineSemSefaz, autorizada}) antesDaFila << movimentos(v);
  FiscalQueueService::instance().processarPendencias();
  // the authority's homologation of the owed event ends each sale's cancellation with its note,
  // with nothing given back again
  QList<qint64> depoisDaFila;
  for (const VendaModel& v : {offline, offlineSemSefaz, autorizada}) {
    EXPECT_EQ(statusNota(v), StatusDocumentoFiscal::cancelado);
    EXPECT_EQ(texto("SELECT status_fiscal FROM vendas WHERE id = ?", {v.id}), "CANCELADO");
    EXPECT_EQ(statusVenda(v), "CANCELADA");
    EXPECT_FALSE(texto("SELECT observacao FROM vendas WHERE id = ?", {v.id}).contains(QStringLiteral("ATENÇÃO")));
    EXPECT_FALSE(texto("SELECT deletado_em FROM vendas WHERE id = ?", {v.id}).isEmpty());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status <> 'COMPLETED'", {v.id}), 0);
    depoisDaFila << movimentos(v);
  }
  EXPECT_EQ(depoisDaFila, antesDaFila);
  EXPECT_EQ(eventos(), base + 3);
  EXPECT_EQ(FiscalQueueService::instance().totalPendentes(), 0);
  // nothing is left to cancel: "Cancelar Venda" says so and sends nothing
  for (const VendaModel& v : {offline, offlineSemSefaz, autorizada}) EXPECT_THROW(cancelar(v), AppException);
  EXPECT_EQ(eventos(), base + 3);
  // no cancelled sale keeps an authorised note
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas v JOIN fiscal_documento d ON d.venda_id = v.id WHERE v.status = "
                   "'CANCELADA' AND d.status_fiscal IN ('AUTORIZADO', 'CONTINGENCIA')"),
            0);
}

// A sale cancellation that owes the authority its event, against the stand-in: down, back,
// refusing. The program's own transmission limits: a loaded machine answers late, not wrong.
class CancelamentoDevidoTest : public EmissaoSefazBase {
 protected:
  void TearDown() override {
    FiscalQueueService::instance().pararFila();
    FiscalQueueService::instance().definirIntervaloTimerMs(30000);
    EmissaoSefazBase::TearDown();
  }
  // the authority answers every note and event; an event with `cStatEvento`
  void responderTudo(const QString& cStatEvento = QStringLiteral("135"),
                     const QString& motivoEvento = QStringLiteral("Evento registrado e vinculado a NF-e")) {
    autorizarTudo();
    servidor_->responder(caminho(ServicoSefaz::recepcaoEvento), [=](const SefazTestServer::Pedido& p) {
      return SR::retEnvEventoDoPedido(p, cStatEvento, motivoEvento);
    });
    servidor_->responder(caminho(ServicoSefaz::consultaProtocolo), [](const SefazTestServer::Pedido& p) {
      return SR::retConsSitNFe(QStringLiteral("217"),
                               QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                               SR::campoDoPedido(p, QStringLiteral("chNFe")));
    });
  }
  void religar(const QString& cStatEvento = QStringLiteral("135"),
               const QString& motivoEvento = QStringLiteral("Evento registrado e vinculado a NF-e")) {
    servidor_->start();
    prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
    responderTudo(cStatEvento, motivoEvento);
  }
  VendaModel vendaComNota(bool offline) {
    const VendaModel v = registrarVenda(db_);
    if (offline) servidor_->stop();
    const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    EXPECT_EQ(r.codigo, offline ? "CONTINGENCIA" : "AUTORIZADA") << emTexto(r.mensagem);
    if (offline) religar();
    return v;
  }
  // "Cancelar Venda" on this till, or on another till of the same file (its own connection)
  StatusCancelamentoVenda cancelar(const VendaModel& v, bool outroCaixa = false) {
    UsuarioModel operador;
    operador.id = QStringLiteral("u-op");
    operador.nome = QStringLiteral("Olga Operadora");
    CancellationOrchestrator::Dependencias d;
    if (outroCaixa) d.database = SqliteDatabase::open(dir_.filePath("pdv.db"));
    CancellationOrchestrator o(d);
    const auto plano = o.montarPlanoCancelamento(v.id);
    return o
        .executarCancelamento(QStringLiteral("caixa-emissao"), plano, QStringLiteral("Cliente desistiu da compra"),
                              QStringLiteral("Cliente desistiu da compra"), operador, std::nullopt, {})
        .status;
  }
  QString statusVenda(const VendaModel& v) { return texto("SELECT status FROM vendas WHERE id = ?", {v.id}); }
  QString observacao(const VendaModel& v) { return texto("SELECT observacao FROM vendas WHERE id = ?", {v.id}); }
  StatusDocumentoFiscal statusNota(const VendaModel& v) { return documentoDa(v).statusFiscal; }
  // the sale's cancellation ended with its note: cancelled, every run completed, no attention note
  bool cancelamentoEncerrado(const VendaModel& v) {
    return statusNota(v) == StatusDocumentoFiscal::cancelado && statusVenda(v) == QLatin1String("CANCELADA") &&
           !observacao(v).contains(QStringLiteral("ATENÇÃO")) &&
           contar("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status <> 'COMPLETED'", {v.id}) == 0;
  }
  int eventos() { return pedidosEm(caminho(ServicoSefaz::recepcaoEvento)); }
};

// The queue started as at start-up, with nothing to send: each road that leaves it work is
// taken on the first passes after the authority answers, without a restart or a press. Work
// another till left in the database is found by the timer itself.
TEST_F(CancelamentoDevidoTest, AFilaIniciadaSemNadaLevaOQueCadaCaminhoLheDeixa) {
  responderTudo();
  FiscalQueueService& fila = FiscalQueueService::instance();
  fila.definirIntervaloTimerMs(200);
  fila.iniciarFila();
  QTest::qWait(300);
  ASSERT_EQ(fila.totalPendentes(), 0);

  // another till cancels with the authority down: nothing of it reaches this till's list
  {
    const VendaModel v = vendaComNota(false);
    servidor_->stop();
    EXPECT_EQ(cancelar(v, true), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
    EXPECT_EQ(statusVenda(v), "CANCELAMENTO_PENDENTE");
    QTest::qWait(500);
    const int antes = eventos();
    religar();
    QTRY_VERIFY(cancelamentoEncerrado(v));
    QTest::qWait(500);
    EXPECT_EQ(eventos(), antes + 1);
  }

  // this till's roads, the authority down (or refusing the event at the act)
  const VendaModel autorizada = vendaComNota(false);
  const VendaModel offline = vendaComNota(true);
  const VendaModel recusadaNoAto = vendaComNota(false);
  servidor_->stop();
  EXPECT_EQ(cancelar(autorizada), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  EXPECT_EQ(cancelar(offline), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  const VendaModel emitidaOffline = registrarVenda(db_);
  EXPECT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(emitidaOffline).codigo, "CONTINGENCIA");
  religar(QStringLiteral("501"), QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao"));
  EXPECT_EQ(cancelar(recusadaNoAto), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
  servidor_->stop();
  QTest::qWait(500);
  for (const VendaModel& v : {autorizada, offline, recusadaNoAto}) {
    EXPECT_EQ(statusVenda(v), "CANCELAMENTO_PENDENTE");
    EXPECT_NE(statusNota(v), StatusDocumentoFiscal::cancelado);
  }
  EXPECT_EQ(statusNota(emitidaOffline), StatusDocumentoFiscal::contingencia);
  const int antes = eventos();
  religar();
  QTRY_VERIFY(cancelamentoEncerrado(autorizada) && cancelamentoEncerrado(offline) &&
              cancelamentoEncerrado(recusadaNoAto) && statusNota(emitidaOffline) == StatusDocumentoFiscal::autorizado);
  QTest::qWait(500);
  EXPECT_EQ(eventos(), antes + 3);
  EXPECT_EQ(fila.totalPendentes(), 0);
}

// The event the queue sends refused (501) or taken late (155): the note's detail on the desk and
// the sale tell the code and reason; before it, the desk counts the owed cancellation as waiting.
TEST_F(CancelamentoDevidoTest, ARecusaDaFilaDitaNaMesaENaVenda) {
  struct Caso {
    const char* nome;
    const char* cStat;
    const char* motivo;
  };
  const Caso casos[] = {
      {"recusado", "501", "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao"},
      {"fora do prazo", "155", "Cancelamento homologado fora de prazo"},
  };
  const FiscalDocumentoRepository documentos(db_);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    responderTudo();
    const VendaModel v = vendaComNota(false);
    const QString nota = documentoDa(v).id;
    const qint64 pendentesAntes = documentos.obterTotaisPorStatus("empresa-principal", {}).value("pendentes");
    servidor_->stop();
    EXPECT_EQ(cancelar(v), StatusCancelamentoVenda::REQUIRES_FISCAL_ACTION);
    EXPECT_EQ(documentos.obterTotaisPorStatus("empresa-principal", {}).value("pendentes"), pendentesAntes + 1);
    EXPECT_TRUE(documentos.situacoesDosCancelamentosDevidos("empresa-principal")
                    .value(nota)
                    .contains(QStringLiteral("aguardando a SEFAZ")));
    FiltroDocumentosFiscais f;
    f.empresaId = QStringLiteral("empresa-principal");
    f.somentePendentes = true;
    QStringList listados;
    for (const auto& d : documentos.listarDocumentos(f)) listados << d.id;
    EXPECT_TRUE(listados.contains(nota));

    religar(QString::fromLatin1(c.cStat), QString::fromLatin1(c.motivo));
    const int antes = eventos();
    FiscalQueueService::instance().processarPendencias();
    EXPECT_EQ(eventos(), antes + 1);
    const QString dito = QStringLiteral("[cStat %1] %2").arg(QLatin1String(c.cStat), QLatin1String(c.motivo));
    EXPECT_TRUE(observacao(v).contains(dito)) << emTexto(observacao(v));
    EXPECT_EQ(statusVenda(v), "CANCELAMENTO_PENDENTE");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = ? AND status = "
                     "'REQUIRES_FISCAL_ACTION'",
                     {v.id}),
              1);
    if (QLatin1String(c.cStat) == QLatin1String("501")) {
      EXPECT_EQ(statusNota(v), StatusDocumentoFiscal::autorizado);
      EXPECT_TRUE(documentos.situacoesDosCancelamentosDevidos("empresa-principal").value(nota).contains(dito));
    } else {
      EXPECT_EQ(statusNota(v), StatusDocumentoFiscal::cancelado);
      EXPECT_EQ(documentoDa(v).cstat, QStringLiteral("155"));
      EXPECT_EQ(documentoDa(v).xmotivo, QString::fromLatin1(c.motivo));
    }
    // out of the queue: counted no more, never sent again on its own
    EXPECT_EQ(documentos.obterTotaisPorStatus("empresa-principal", {}).value("pendentes"), pendentesAntes);
    FiscalQueueService::instance().processarPendencias();
    EXPECT_EQ(eventos(), antes + 1);
  }
}

// Every authority out of reach at an NF-e's emission, its SVC fallback too: the signed note is
// pending (the queue's set, the desk's totalisers, labelled SVC), the clerk is told so, and the
// queue's pass sends it once the network is back, to the SVC its tpEmis names, authorised once.
TEST_F(EmissaoSefazPrazoTest, NfeSemRedeNaSvcFicaPendenteEAFilaEnvia) {
  OpcoesEmissaoNfe o;
  o.destinatarioCpfCnpj = QStringLiteral("529.982.247-25");
  o.destinatarioNome = QStringLiteral("JOSE DA SILVA");
  o.destinatarioUf = QStringLiteral("SP");
  o.destinatarioIndicadorIe = QStringLiteral("9");
  o.destinatarioLogradouro = QStringLiteral("Rua das Flores");
  o.destinatarioNumero = QStringLiteral("120");
  o.destinatarioBairro = QStringLiteral("Moema");
  o.destinatarioMunicipio = QStringLiteral("São Paulo");
  o.destinatarioCodigoMunicipio = QStringLiteral("3550308");
  o.destinatarioCep = QStringLiteral("04077000");
  const VendaModel v = registrarVenda(db_);
  servidor_->stop();
  const auto r = FiscalDocumentService::instance().processarEmissaoNfe55Completa(v, o);
  EXPECT_EQ(r.codigo, "PENDENTE_TRANSMISSAO") << emTexto(r.mensagem);
  EXPECT_TRUE(r.mensagem.contains(QStringLiteral("pendente de transmissão"))) << emTexto(r.mensagem);
  const FiscalDocumentoModel d = *FiscalDocumentoRepository(db_).obterNfeDerivadaPorVendaId(v.id);
  EXPECT_EQ(d.tipoEmissao, "6");
  EXPECT_EQ(d.statusFiscal, StatusDocumentoFiscal::assinado);
  EXPECT_EQ(d.rotuloTipoEmissao(true), QStringLiteral("Contingência SVC-AN (tpEmis 6)"));
  QStringList pendentes;
  for (const auto& p : FiscalDocumentoRepository(db_).buscarPendentesDeTransmissao("empresa-principal"))
    pendentes << p.id;
  EXPECT_EQ(pendentes, QStringList{d.id});
  const auto totais = FiscalDocumentoRepository(db_).obterTotaisPorStatus("empresa-principal", QStringLiteral("55"));
  EXPECT_EQ(totais.value("pendentes"), 1);
  EXPECT_EQ(totais.value("contingencia"), 1);
  EXPECT_EQ(
      FiscalDocumentoRepository(db_).obterTotaisPorStatus("empresa-principal", QStringLiteral("65")).value("pendentes"),
      0);

  servidor_->start();
  prepararEmpresa(db_, servidor_.get(), empresaDoCenario(cnpj()));
  const QString svc =
      QUrl(SefazEndpointResolver::resolverSvc(true, ServicoSefaz::autorizacao, "SP", SefazHosts::carregar(db_)).url())
          .path();
  servidor_->responder(svc, [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
  });
  servidor_->responderDemais([](const SefazTestServer::Pedido& p) {
    return SR::retConsSitNFe(QStringLiteral("217"),
                             QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                             SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 1);
  const FiscalDocumentoModel depois = *FiscalDocumentoRepository(db_).obterPorId(d.id);
  EXPECT_EQ(depois.statusFiscal, StatusDocumentoFiscal::autorizado);
  EXPECT_EQ(depois.chaveAcesso, d.chaveAcesso);
  EXPECT_EQ(pedidosEm(svc), 1);
  EXPECT_EQ(pedidosEm(caminho(ServicoSefaz::autorizacao, 55)), 0);
  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 0);
  EXPECT_EQ(pedidosEm(svc), 1);
  EXPECT_EQ(FiscalQueueService::instance().totalPendentes(), 0);
}
