// One sale end to end on the offscreen platform: a logged-in operator, an open cash
// session, three scanned items, F10, cash with change, F5; then the stored rows, the empty
// cart and the receipt request, with and without NFC-e emission on the terminal. With it,
// the NFC-e is authorised by the SEFAZ stand-in and its DANFE reaches the printer.
#include <gtest/gtest.h>

#include "core/database/escopo_de_operacao.h"
#include "support/banco_modelo.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <mutex>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/fiscal/emissao_cenario.h"
#include "doubles/impressora_fake.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/pdv_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/produto_repository.h"
#include "screens/pdv/checkout/checkout_pdv.h"
#include "screens/pdv/pdv_screen.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/printing/impressao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/guarda_outbox.h"
#include "support/qtry_gtest.h"
#include "widgets/form/app_text_field.h"

namespace {

class CheckoutVendaCompletaTest : public ::testing::TestWithParam<bool> {
 protected:
  // Armed as the last step of SetUp, so the rows written while preparing are outside its watch,
  // and verified in TearDown while the database is still open.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The audit context and the print service are shared by the whole process, so whatever an
    // earlier test left there is cleared first. The later check for exactly one print request
    // depends on it.
    AuditContext::clear();
    ImpressaoService::instance().limparPedidos();
    // Has to come before the first db() call, since the repositories and providers below are built
    // on the connection DatabaseHelper holds.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    if (GetParam()) {
      sefaz_.start();
      emissao_teste::prepararEmpresa(db(), &sefaz_);
      const QString autorizacao =
          QUrl(SefazEndpointResolver::resolver(true, 65, ServicoSefaz::autorizacao, "SP", SefazHosts::carregar(db()))
                   .url())
              .path();
      // The reply is built from the request received, so the protocol answers the document
      // actually sent rather than a fixed one.
      sefaz_.responder(autorizacao, [](const SefazTestServer::Pedido& p) {
        return SefazRespostas::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
      });
    }
    produtos_ = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    etiquetas_ = std::make_unique<EtiquetaBalancaService>(DatabaseHelper::instance(), SyncOutboxPort::padrao());
    config_ = std::make_unique<ConfiguracaoProvider>();
    config_->carregarConfiguracoes();
    usuarios_ = std::make_unique<UsuarioProvider>();
    usuarios_->carregarUsuarios();
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs with the
    // later members null. It also protects the first() call below from an empty list.
    ASSERT_FALSE(usuarios_->usuarios().isEmpty());
    usuarios_->selecionarUsuarioDireto(usuarios_->usuarios().first());
    caixa_ = std::make_unique<CaixaProvider>(db());
    // The session is opened in the name of the logged-in operator, so the selection above must
    // come first; usuarioLogado() is dereferenced without a check.
    ASSERT_TRUE(caixa_->abrirCaixa(10000, std::nullopt, usuarios_->usuarioLogado()->id));
    formas_ = std::make_unique<FormaPagamentoProvider>(
        std::make_shared<FormaPagamentoRepository>(db(), SyncOutboxPort::padrao()));
    clientes_ = std::make_unique<ClienteProvider>();

    PDVProvider::Dependencias d;
    d.database = db();
    // With no promotions in force, the cart total is the plain sum of the inserted prices.
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    const bool emite = GetParam();
    d.terminalAtual = [emite] {
      ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("matriz"), QStringLiteral("Caixa 01"));
      c.emitirNfce = emite;
      return std::optional<ComputadorModel>(c);
    };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    // the counter's own emission, with the steps it reports seen on the way
    d.emitirNfce = [this](const VendaModel& v, const DestinatarioNfcePdv& dest, const ProgressoEmissaoFiscal& p) {
      OpcoesEmissaoNfce o;
      o.destinatarioCpfCnpj = dest.cpfCnpj;
      o.destinatarioNome = dest.nome;
      o.destinatarioUf = dest.uf;
      o.destinatarioIndicadorIe = dest.indicadorIe;
      // The callback takes its own copy of p, because the enclosing parameter is only a reference
      // that may be gone when a step is reported.
      o.onProgressoFiscal = [this, p](int passo, const QString& texto) {
        {
          // The inner block releases the mutex before the step is passed on, so the receiver never
          // runs while the lock is held.
          std::lock_guard lock(mutexPassos_);
          passos_ << passo;
        }
        if (p) p(passo, texto);
      };
      return FiscalDocumentService::instance().processarEmissaoNfceCompleta(v, o);
    };
    pdv_ = std::make_unique<PDVProvider>(d);
    pdv_->definirCaixaId(caixa_->caixaAtual()->id);
    host_.resize(1366, 800);
    host_.show();
    // what the test does from here on reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    screen_.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->deleteLater();
    QCoreApplication::processEvents();
    // pdv_ is null when SetUp stopped at an earlier assertion.
    if (pdv_) pdv_->aguardarGravacoes();
    pdv_.reset();
    ImpressaoService::instance().aguardarImpressoes();
    sefaz_.stop();
    // The schema folders are a static setting that would otherwise carry over into the next test.
    XsdValidator::definirPastasSchemas({}, {});
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }

  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // A query that yields no value gives -1, which cannot be mistaken for a genuine count of zero or
  // satisfy any expectation here.
  qint64 contar(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }

  // Prices are in centavos, and the halved amount uses integer division, so 899 gives 449. The
  // description is read as UTF-8 because it carries accents; the codes are plain ASCII.
  void inserir(const char* interno, const char* descricao, qint64 preco, const char* barras) {
    ProdutoModel p(QString::fromLatin1(interno), QString::fromUtf8(descricao), preco / 2, preco);
    p.codigoBarras = QString::fromLatin1(barras);
    p.estoque = 50;
    p.ncm = QStringLiteral("10063021");
    p.csosnCst = QStringLiteral("102");
    p.cstPis = QStringLiteral("49");
    p.cstCofins = QStringLiteral("49");
    prepararProduto(p);
  }

  // The screen borrows the providers, which the fixture keeps owning. It is a child of host_ but
  // also held by screen_; deleting it through screen_ first detaches it from the parent, so it is
  // not deleted twice.
  void abrirBalcao() {
    PDVScreen::Dependencias d;
    d.pdv = pdv_.get();
    d.configuracao = config_.get();
    d.caixa = caixa_.get();
    d.usuarios = usuarios_.get();
    // The reader is built anew for each code, while etiquetas_ is passed by reference and must
    // outlive the screen.
    d.resolverCodigo = [this](const QString& termo) {
      return PdvLeituraCodigo(db(), SyncOutboxPort::padrao(), *etiquetas_).resolver(termo, std::nullopt, std::nullopt);
    };
    d.tocarEvento = [](const QString&) {};
    d.tocarErroLeitura = [](const QString&) {};
    d.iniciarAoExibir = false;
    screen_ = std::make_unique<PDVScreen>([] {}, d, &host_);
    PDVScreen::Acoes a;
    // the counter's F10 opener
    a.finalizarVenda = [this] {
      CheckoutContexto c;
      c.formas = formas_.get();
      c.clientes = clientes_.get();
      c.usuarios = usuarios_.get();
      c.caixa = caixa_.get();
      c.configuracoes = config_.get();
      c.tocarSom = [this](const QString& som) { sons_ << som; };
      // The opener's return value is kept so the test can drive the dialog; the outcome arrives
      // separately through the last callback, which appends to resultados_.
      checkout_ =
          abrirCheckoutDoPdv(screen_.get(), pdv_.get(), c, screen_->campoCliente()->text().trimmed(),
                             screen_->clienteSelecionado(), [this](const ResultadoCheckout& r) { resultados_ << r; });
    };
    screen_->setAcoes(a);
    screen_->resize(host_.size());
    screen_->show();
    QCoreApplication::processEvents();
    screen_->campoCodigo()->setFocus();
  }

  // Acts as a barcode scanner does: the digits, then Return. Events are processed afterwards so
  // that queued work from one reading runs before the next.
  void ler(const QString& codigo) {
    QTest::keyClicks(screen_->campoCodigo(), codigo);
    QTest::keyClick(screen_->campoCodigo(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir_;
  AppliedTheme theme_;
  QWidget host_;
  // the test's own products, whoever it logged in before
  QString prepararProduto(const ProdutoModel& p) {
    // Must be a named local: it stays in force until the insert has returned, whereas a temporary
    // would end before the insert began.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    return produtos_->insert(p);
  }
  // Members are destroyed in reverse order, so the screen and pdv_, declared further down, go
  // before the providers they point to even without the resets in TearDown.
  std::unique_ptr<ProdutoRepository> produtos_;
  std::unique_ptr<EtiquetaBalancaService> etiquetas_;
  std::unique_ptr<ConfiguracaoProvider> config_;
  std::unique_ptr<UsuarioProvider> usuarios_;
  std::unique_ptr<CaixaProvider> caixa_;
  std::unique_ptr<FormaPagamentoProvider> formas_;
  std::unique_ptr<ClienteProvider> clientes_;
  std::unique_ptr<PDVProvider> pdv_;
  std::unique_ptr<PDVScreen> screen_;
  // Does not own the dialog and turns null when the dialog is destroyed, which is how the test
  // sees that the checkout has closed.
  QPointer<FinalizarVendaDialog> checkout_;
  QList<ResultadoCheckout> resultados_;
  SefazTestServer sefaz_;
  // Guards passos_, which is appended from the emission's progress callback and read by the test
  // body.
  std::mutex mutexPassos_;
  QList<int> passos_;
  QStringList sons_;
  ImpressoraFake::Instalacao impressora_ = ImpressoraFake::instalar();
};

}  // namespace

TEST_P(CheckoutVendaCompletaTest, ScanThreeItemsPayCashWithChangeAndConclude) {
  const bool emiteNfce = GetParam();
  inserir("10", "Arroz 5kg", 2590, "7891000100103");
  inserir("11", "Feijão carioca", 899, "7891000100110");
  inserir("12", "Café 500g", 1511, "7891000100127");
  abrirBalcao();
  ler(QStringLiteral("7891000100103"));
  ler(QStringLiteral("7891000100110"));
  ler(QStringLiteral("7891000100127"));
  ASSERT_EQ(pdv_->cart().size(), 3);
  // 2590 + 899 + 1511 = 5000 centavos; the payment, change and stored totals below all build on
  // this sum.
  ASSERT_EQ(pdv_->totalCentavos(), 5000);

  QTest::keyClick(screen_->campoCodigo(), Qt::Key_F10);
  QCoreApplication::processEvents();
  // The dialog is open and control is already back here, so the following keystrokes can be sent
  // from the test itself.
  ASSERT_TRUE(checkout_);
  QLineEdit* valor = checkout_->campoValor()->input();
  ASSERT_EQ(checkout_->estado().formaSelecionada->nome, "Dinheiro");
  // Selects whatever the field already holds, so the typed amount replaces it instead of being
  // added to it.
  QTest::keyClick(valor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(valor, QStringLiteral("10000"));
  QTest::keyClick(valor, Qt::Key_Return);
  ASSERT_EQ(checkout_->estado().pagamentos.size(), 1);
  // 10000 tendered against 5000 due leaves 5000 in change.
  EXPECT_EQ(checkout_->estado().trocoTotalCentavos(), 5000);
  // Focus may have moved after the payment was added, so the key goes to the widget that has it,
  // or to the dialog if none does.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : checkout_.data(), Qt::Key_F5);
  // The result may arrive only after further events. Waiting for it, then for the writes, then for
  // the dialog to vanish keeps the row checks from running too early.
  QTRY_VERIFY(!resultados_.isEmpty());
  pdv_->aguardarGravacoes();
  QTRY_VERIFY(!checkout_);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

  ASSERT_TRUE(resultados_.first().venda.has_value());
  const QString id = resultados_.first().venda->vendaId;
  EXPECT_EQ(contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA' AND id = '" + id + "'"), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = '" + id + "'"), 3);
  // The sale's payment row keeps the amount net of change: 10000 tendered less 5000 returned.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = '" + id +
                   "' AND valor_centavos = 5000 AND troco_centavos = 5000"),
            1);
  EXPECT_EQ(contar("SELECT total_centavos FROM vendas WHERE id = '" + id + "'"), 5000);
  EXPECT_TRUE(pdv_->cart().isEmpty());

  const auto pedidos = ImpressaoService::instance().pedidosVendaRegistrados();
  if (!emiteNfce) {
    EXPECT_EQ(resultados_.first().tipo, ResultadoCheckout::Tipo::nenhum);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().tipo, PedidoImpressaoVenda::Tipo::cupomNaoFiscal);
    EXPECT_EQ(pedidos.first().vendaId, id);
  } else {
    // authorised by the stand-in: the document, its reservation, the sale's key and status
    EXPECT_EQ(resultados_.first().tipo, ResultadoCheckout::Tipo::nenhum);
    ASSERT_TRUE(resultados_.first().venda->fiscal.has_value());
    EXPECT_TRUE(resultados_.first().venda->fiscal->autorizado);
    // The result's code ends in A, while the status columns read below hold AUTORIZADO; the two
    // spellings are not interchangeable.
    EXPECT_EQ(resultados_.first().venda->fiscal->codigoStatus, "AUTORIZADA");
    const DbRow venda = db()->rawQuery(
                                "SELECT status_fiscal, chave_acesso_fiscal, documento_fiscal_id FROM vendas "
                                "WHERE id = ?",
                                {id})
                            .first();
    EXPECT_EQ(venda.value("status_fiscal").toString(), "AUTORIZADO");
    const QString docId = venda.value("documento_fiscal_id").toString();
    const DbRows doc =
        db()->rawQuery("SELECT status_fiscal, chave_acesso, numero FROM fiscal_documento WHERE id = ?", {docId});
    ASSERT_EQ(doc.size(), 1);
    EXPECT_EQ(doc.first().value("status_fiscal").toString(), "AUTORIZADO");
    EXPECT_EQ(doc.first().value("chave_acesso").toString(), venda.value("chave_acesso_fiscal").toString());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento_item WHERE documento_fiscal_id = '" + docId + "'"), 3);
    // Unlike the sale's own payment row, the fiscal document records the full 10000 tendered,
    // before change.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM fiscal_documento_pagamento WHERE documento_fiscal_id = '" + docId +
                     "' AND valor_centavos = 10000"),
              1);
    EXPECT_EQ(
        contar("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'UTILIZADO' AND venda_id = '" + id + "'"), 1);
    EXPECT_EQ(
        contar("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'fiscal_documento' AND entity_id = '" + docId + "'"),
        1);
    EXPECT_GE(contar("SELECT COUNT(*) FROM auditoria_fiscal WHERE entidade_id = '" + docId + "'"), 1);
    {
      std::lock_guard lock(mutexPassos_);
      // Comparing the whole list also fails on a step that is skipped, repeated or out of order.
      EXPECT_EQ(passos_, (QList<int>{1, 2, 3, 4, 5}));
    }
    EXPECT_TRUE(sons_.contains("fiscal_nfce_autorizada"));
    // the DANFE NFC-e, not the coupon, reached the printer
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().tipo, PedidoImpressaoVenda::Tipo::danfeNfce);
    // A registered request does not mean the job has been printed, so the print queue is drained
    // before the fake printer's jobs are read.
    ImpressaoService::instance().aguardarImpressoes();
    const auto jobs = impressora_->jobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs.first().dados.contains("DANFE NFC-e")) << jobs.first().dados.left(400).toStdString();
    // Looks only for the first four characters of the key, so the match does not depend on how the
    // rest is spaced on paper.
    EXPECT_TRUE(jobs.first().dados.contains(doc.first().value("chave_acesso").toString().left(4).toLatin1()));
  }
}

INSTANTIATE_TEST_SUITE_P(ComESemNfce, CheckoutVendaCompletaTest, ::testing::Values(false, true));
