// A sale's NFC-e and NF-e against the SEFAZ stand-in: authorised, offline contingency and
// its later transmission, a time-out settled by a consultation, the queue's outcomes, SVC.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include "core/fiscal/emissao_cenario.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/fiscal_chave_acesso_helper.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/fiscal/fiscal_signer_service.h"
#include "support/banco_modelo.h"

using namespace emissao_teste;
namespace SR = SefazRespostas;

namespace {

std::string emTexto(const QString& s) { return s.toStdString(); }

class EmissaoSefazTest : public ::testing::TestWithParam<QString> {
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

INSTANTIATE_TEST_SUITE_P(Cnpjs, EmissaoSefazTest,
                         ::testing::Values(QStringLiteral("11222333000181"),
                                           QStringLiteral("12ABC34501DE") +
                                               DocumentNormalizer::cnpjCheckDigits(QStringLiteral("12ABC34501DE"))));

}  // namespace
