// The fiscal acts as a logged-in user would start them, through the services the screens call: each
// asks its own right of the user as stored now, and without it is refused with the right's name,
// nothing sent to the authority and nothing written; with it the act goes through. The fiscal queue
// records the authority's answers as its own work, whoever is logged in.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include "core/database/guarda_de_escrita.h"
#include "core/fiscal/emissao_cenario.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/certificado_digital_repository.h"
#include "repositories/fiscal_documento_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "services/fiscal/documento_fiscal_acoes.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace direitos_fiscais_teste {

QStringList foraDeAto;
void anotar(const QString& tabela, const QString&) { foraDeAto << tabela; }

std::string ts(const QString& s) { return s.toStdString(); }

class DireitosFiscaisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_ = std::make_unique<SefazTestServer>();
    servidor_->start();
    prepararEmpresa(db_, servidor_.get());
    inserirProdutos(db_);
    contexto_.empresa = EmpresaRepository(db_).getEmpresaPrincipal();
    ASSERT_TRUE(contexto_.empresa);
    contexto_.config = FiscalConfigRepository(db_).obterOuCriarPadrao(contexto_.empresa->id);
    contexto_.certificado = CertificadoDigitalRepository(db_).getPorEmpresaId(contexto_.empresa->id);
    ASSERT_TRUE(contexto_.certificado);
    foraDeAto.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotar);
  }
  void TearDown() override {
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    AutorizacaoService::instance().invalidateCache();
    servidor_->stop();
    servidor_.reset();
    XsdValidator::definirPastasSchemas({}, {});
    db_.reset();
    DatabaseHelper::instance().close();
  }

  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db_, usuarioComDireitos(db_, QStringLiteral("f%1").arg(++usuarios_), codigos));
  }
  QString caminho(ServicoSefaz servico) const {
    return QUrl(SefazEndpointResolver::resolver(true, 65, servico, QStringLiteral("SP"), SefazHosts::carregar(db_))
                    .url())
        .path();
  }
  qint64 contar(const QString& sql, const QVariantList& args = {}) const {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  QString texto(const QString& sql, const QVariantList& args = {}) const {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().first().toString();
  }
  // A sale's NFC-e that the authority answered with `cStat`, issued as the program's own work.
  FiscalDocumentoModel emitida(const QString& cStat, const QString& xMotivo) {
    AuditContext::clear();
    servidor_->responder(caminho(ServicoSefaz::autorizacao), [cStat, xMotivo](const SefazTestServer::Pedido& p) {
      return SR::protocoloDoPedido(p, cStat, xMotivo);
    });
    const VendaModel v = registrarVenda(db_);
    FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    servidor_->clearScript(caminho(ServicoSefaz::autorizacao));
    return *FiscalDocumentoRepository(db_).obterPorVendaId(v.id);
  }
  QString situacao(const FiscalDocumentoModel& d) const {
    return texto(QStringLiteral("SELECT status_fiscal FROM fiscal_documento WHERE id = ?"), {d.id});
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<SefazTestServer> servidor_;
  ContextoAcaoFiscal contexto_;
  DocumentoFiscalAcoes acoes_;
  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
};

// The desk's send, consultation, cancellation and number voiding, each by its own right: a user who
// sees the documents (XML, DANFE, reports) but lacks it reaches no authority and writes nothing.
TEST_F(DireitosFiscaisTest, EachActOfTheFiscalDeskAsksItsOwnRight) {
  const QString justificativa = QStringLiteral("Cliente desistiu da compra");
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    ServicoSefaz servico;
    // the document the act works on, made as the program's own work; the authority's answer set
    std::function<FiscalDocumentoModel()> preparar;
    std::function<ResultadoAcaoFiscal(const FiscalDocumentoModel&)> age;
    std::function<QString(const FiscalDocumentoModel&)> efeito;
  } casos[] = {
      {"transmitir de novo uma NFC-e rejeitada", QStringLiteral("FISCAL_NFCE_EMIT"), QStringLiteral("Emitir NFC-e"),
       ServicoSefaz::autorizacao,
       [this] {
         const FiscalDocumentoModel d = emitida("778", "Rejeicao: Informado NCM inexistente");
         servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
           return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
         });
         return d;
       },
       [this](const FiscalDocumentoModel& d) { return acoes_.transmitir(contexto_, d); },
       [this](const FiscalDocumentoModel& d) { return situacao(d); }},
      {"consultar uma NFC-e na SEFAZ", QStringLiteral("FISCAL_NFCE_EMIT"), QStringLiteral("Emitir NFC-e"),
       ServicoSefaz::consultaProtocolo,
       [this] {
         const FiscalDocumentoModel d = emitida("778", "Rejeicao: Informado NCM inexistente");
         const QString digest = FiscalSignerService::extrairDigestValue(*d.xmlEnvio);
         servidor_->responder(caminho(ServicoSefaz::consultaProtocolo), [digest](const SefazTestServer::Pedido& p) {
           const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
           return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave,
                                    SR::protNFe(chave, digest, "100", "Autorizado o uso da NF-e", "135260000000777"));
         });
         return d;
       },
       [this](const FiscalDocumentoModel& d) { return acoes_.consultar(contexto_, d); },
       [this](const FiscalDocumentoModel& d) { return situacao(d); }},
      {"cancelar uma NFC-e autorizada", QStringLiteral("FISCAL_CANCEL"), QStringLiteral("Cancelar Documento Fiscal"),
       ServicoSefaz::recepcaoEvento,
       [this] {
         const FiscalDocumentoModel d = emitida("100", "Autorizado o uso da NF-e");
         servidor_->responder(caminho(ServicoSefaz::recepcaoEvento), [](const SefazTestServer::Pedido& p) {
           return SR::retEnvEvento("128", "Lote de Evento Processado", "135",
                                   QStringLiteral("Evento registrado e vinculado a NF-e"),
                                   SR::campoDoPedido(p, QStringLiteral("chNFe")));
         });
         return d;
       },
       [this, justificativa](const FiscalDocumentoModel& d) { return acoes_.cancelar(contexto_, d, justificativa); },
       [this](const FiscalDocumentoModel& d) { return situacao(d); }},
      {"inutilizar uma faixa", QStringLiteral("FISCAL_INUTILIZE"), QStringLiteral("Inutilizar Faixa de Numeração"),
       ServicoSefaz::inutilizacao,
       [this] {
         servidor_->script(caminho(ServicoSefaz::inutilizacao),
                           SR::retInutNFe("102", "Inutilizacao de numero homologado"));
         return FiscalDocumentoModel{};
       },
       [this](const FiscalDocumentoModel&) {
         return acoes_.inutilizar(contexto_, {"65", "1", "500", "502", QStringLiteral("Numeração pulada por falha")});
       },
       [this](const FiscalDocumentoModel&) {
         return QString::number(contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_inutilizacao")));
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const FiscalDocumentoModel d = c.preparar();
    const QString caminhoDoAto = caminho(c.servico);
    const auto pedidos = [&] {
      int n = 0;
      for (const auto& p : servidor_->pedidos()) n += p.path == caminhoDoAto ? 1 : 0;
      return n;
    };
    // the figures, the XML and the DANFE, but not the act
    entrarCom(
        {QStringLiteral("FISCAL_XML_VIEW"), QStringLiteral("FISCAL_DANFE_REPRINT"), QStringLiteral("REPORT_FISCAL")});
    const QString antes = c.efeito(d);
    const int enviadosAntes = pedidos();
    const ResultadoAcaoFiscal sem = c.age(d);
    EXPECT_FALSE(sem.sucesso);
    EXPECT_FALSE(sem.enviado);
    EXPECT_TRUE(sem.recusa.value_or(QString()).contains(c.nomeDoDireito)) << ts(sem.recusa.value_or("nenhuma"));
    EXPECT_EQ(pedidos(), enviadosAntes);
    EXPECT_EQ(ts(c.efeito(d)), ts(antes));

    entrarCom({c.codigo});
    const ResultadoAcaoFiscal com = c.age(d);
    EXPECT_TRUE(com.sucesso) << ts(com.recusa.value_or(com.xMotivo));
    EXPECT_EQ(pedidos(), enviadosAntes + 1);
    EXPECT_NE(ts(c.efeito(d)), ts(antes));
  }
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

// A sale's NFC-e issued from the back office (the history's "emitir") is the emission's own act: a
// user without it spends no number and sends nothing; the counter's sale holds it in its own act.
TEST_F(DireitosFiscaisTest, ANfceIsIssuedOnlyByItsRight) {
  const VendaModel v = registrarVenda(db_);
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
  });
  const auto documentos = [&] {
    return contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_documento WHERE venda_id = ?"), {v.id});
  };
  const auto reservas = [&] { return contar(QStringLiteral("SELECT COUNT(*) FROM fiscal_reserva_numero")); };
  const qint64 reservasAntes = reservas();

  entrarCom({QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("FISCAL_NFE_EMIT")});
  const std::optional<QString> recusa =
      recusaDoGuarda([&] { FiscalDocumentService::instance().processarEmissaoNfceCompleta(v); });
  ASSERT_TRUE(recusa);
  EXPECT_TRUE(recusa->contains(QStringLiteral("Emitir NFC-e"))) << ts(*recusa);
  EXPECT_EQ(documentos(), 0);
  EXPECT_EQ(reservas(), reservasAntes);
  EXPECT_TRUE(servidor_->pedidos().isEmpty());

  entrarCom({QStringLiteral("FISCAL_NFCE_EMIT")});
  const ResultadoEmissaoDocumentoFiscal r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
  EXPECT_TRUE(r.autorizado) << ts(r.mensagem);
  EXPECT_EQ(documentos(), 1);
  EXPECT_EQ(texto(QStringLiteral("SELECT status_fiscal FROM fiscal_documento WHERE venda_id = ?"), {v.id}),
            QStringLiteral("AUTORIZADO"));
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

// A note issued offline is sent by the queue when the authority is back: the queue's pass and the
// answer it records are the program's own, whoever is logged in on the terminal; a user asks for a
// pass now only with a right to issue notes.
TEST_F(DireitosFiscaisTest, TheQueueRecordsTheAuthoritysAnswerWhoeverIsLoggedIn) {
  servidor_->stop();  // connection refused: issued in contingency
  const VendaModel v = registrarVenda(db_);
  ASSERT_EQ(FiscalDocumentService::instance().processarEmissaoNfceCompleta(v).codigo, "CONTINGENCIA");
  servidor_->start();
  prepararEmpresa(db_, servidor_.get());
  servidor_->responder(caminho(ServicoSefaz::consultaProtocolo), [](const SefazTestServer::Pedido& p) {
    return SR::retConsSitNFe("217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ",
                             SR::campoDoPedido(p, QStringLiteral("chNFe")));
  });
  servidor_->responder(caminho(ServicoSefaz::autorizacao), [](const SefazTestServer::Pedido& p) {
    return SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
  });

  entrarCom({QStringLiteral("PDV_VIEW"), QStringLiteral("REPORT_FISCAL")});
  const std::optional<QString> recusa = recusaDoGuarda([] { FiscalQueueService::instance().enviarPendenciasAgora(); });
  ASSERT_TRUE(recusa);
  EXPECT_TRUE(recusa->contains(QStringLiteral("Emitir NFC-e"))) << ts(*recusa);

  EXPECT_EQ(FiscalQueueService::instance().processarPendencias(), 1);
  EXPECT_EQ(texto(QStringLiteral("SELECT status_fiscal FROM fiscal_documento WHERE venda_id = ?"), {v.id}),
            QStringLiteral("AUTORIZADO"));
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

// The NF-e numbering set to 500 by a user who only reads the reports: refused whether the repository
// is called bare or in another act than the company's management, the number as it was; the
// numbering screen's act (whoever manages the company) sets it.
TEST_F(DireitosFiscaisTest, TheNumberingIsSetOnlyByWhoeverManagesTheCompany) {
  FiscalSequenciaRepository series(db_);
  const auto ultimo = [&] {
    return contar(
        QStringLiteral("SELECT COALESCE(MAX(ultimo_numero), 0) FROM fiscal_sequencia WHERE modelo = '55' "
                       "AND serie = '1' AND ambiente = 'HOMOLOGACAO'"));
  };
  const auto ajustar = [&] { series.ajustarNumeroInicial("HOMOLOGACAO", contexto_.empresa->id, {}, "55", 500, "1"); };
  const qint64 antes = ultimo();
  ASSERT_LT(antes, 500);

  entrarCom({QStringLiteral("REPORT_FISCAL"), QStringLiteral("REPORT_SALES")});
  const std::optional<QString> direta = recusaDoGuarda(ajustar);
  ASSERT_TRUE(direta);
  EXPECT_TRUE(direta->contains(QStringLiteral("Gerenciar Empresa"))) << ts(*direta);
  EXPECT_FALSE(foraDeAto.isEmpty());
  foraDeAto.clear();
  const std::optional<QString> pelaTela = recusaDoGuarda([&] {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"), db_);
    ajustar();
  });
  ASSERT_TRUE(pelaTela);
  EXPECT_TRUE(pelaTela->contains(QStringLiteral("Gerenciar Empresa"))) << ts(*pelaTela);
  const std::optional<QString> outroAto = recusaDoGuarda([&] {
    const auto ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("REPORT_FISCAL"), .descricao = QStringLiteral("ver relatórios fiscais")}, db_);
    ajustar();
  });
  ASSERT_TRUE(outroAto);
  EXPECT_EQ(ultimo(), antes);

  entrarCom({QStringLiteral("COMPANY_MANAGE")});
  {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"), db_);
    ajustar();
  }
  EXPECT_EQ(ultimo(), 500);
  EXPECT_TRUE(foraDeAto.isEmpty()) << ts(foraDeAto.join(','));
}

}  // namespace direitos_fiscais_teste
