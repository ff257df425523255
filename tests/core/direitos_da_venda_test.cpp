// The sale through the writers the counter calls: its open draft, held sales, the closing and its
// NFC-e. A user without the act's right is refused with the right's name and nothing is written;
// with it the row is there; nothing is written outside an act.
#include "venda_fixture.h"

#include <QCoreApplication>

#include <functional>

#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "providers/pdv_provider.h"
#include "repositories/produto_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/direitos_do_teste.h"
#include "support/qtry_gtest.h"

namespace {

QStringList foraDeAtoDaVenda;
void anotarDaVenda(const QString& tabela, const QString&) { foraDeAtoDaVenda << tabela; }

class DireitosDaVendaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    foraDeAtoDaVenda.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarDaVenda);
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
      produto(QStringLiteral("p1"), 50);
    }
    produtos_ = std::make_unique<ProdutoRepository>(db(), SyncOutboxPort::padrao());
    caixa_ = abrirCaixa();
    // who prepares each case: the counter's whole set of rights
    preparador_ = usuarioComDireitos(db(), QStringLiteral("preparador"),
                                     {QStringLiteral("PDV_ADD_PRODUCT"), QStringLiteral("PDV_FINALIZE_SALE"),
                                      QStringLiteral("PDV_SALE_SUSPEND"), QStringLiteral("PDV_SALE_RESUME"),
                                      QStringLiteral("PDV_DELETE_SUSPENDED_SALE"), QStringLiteral("FISCAL_NFCE_EMIT")});
  }
  void TearDown() override {
    pdv_.reset();
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }

  PDVProvider& pdv() {
    if (pdv_) return *pdv_;
    PDVProvider::Dependencias d;
    d.database = db();
    d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>{}; };
    d.clientePadrao = [this] { return ClientePadraoService(db()).ensureClientePadrao(); };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.emitirNfce = [this](const VendaModel&, const DestinatarioNfcePdv&, const ProgressoEmissaoFiscal&) {
      ResultadoEmissaoDocumentoFiscal r;
      r.codigo = codigoEmissao_;
      r.mensagem = QStringLiteral("SEFAZ fora do ar");
      return r;
    };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    pdv_ = std::make_unique<PDVProvider>(d);
    pdv_->definirCaixaId(caixa_);
    return *pdv_;
  }
  void entrarCom(const QStringList& codigos) {
    entrarComo(db(), usuarioComDireitos(db(), QStringLiteral("v%1").arg(++usuarios_), codigos));
  }
  void prepararComo() { entrarComo(db(), preparador_); }

  // the cart with one line, its draft stored
  void umaLinha() {
    ASSERT_TRUE(pdv().adicionarProduto(*produtos_->getById(QStringLiteral("p1")), std::nullopt, 1))
        << pdv().mensagemErro().value_or(QString()).toStdString();
    pdv().aguardarGravacoes();
  }
  void emEspera() {
    umaLinha();
    ASSERT_TRUE(pdv().suspenderVendaAtual(caixa_, std::nullopt, QStringLiteral("Mesa 3"), std::nullopt))
        << pdv().mensagemErro().value_or(QString()).toStdString();
  }
  // the sale closed through the counter; false with the refusal in the provider's message
  bool vender() {
    FinalizacaoVendaPdv args;
    args.caixaId = caixa_;
    args.formaPagamento = QStringLiteral("DINHEIRO");
    args.pagamentos = {pagamento(QStringLiteral("Dinheiro"), pdv().totalCentavos())};
    args.valorRecebidoCentavos = pdv().totalCentavos();
    std::optional<std::optional<VendaModel>> feita;
    pdv().finalizarVenda(args, [&](std::optional<VendaModel> v) { feita = v; });
    QTRY_VERIFY(feita.has_value());
    if (feita && *feita) vendida_ = **feita;
    return feita && feita->has_value();
  }
  qint64 vendas(const char* status) {
    return contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE status = ?"), {QString::fromLatin1(status)});
  }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  std::unique_ptr<ProdutoRepository> produtos_;
  std::unique_ptr<PDVProvider> pdv_;
  QString caixa_;
  QString preparador_;
  QString codigoEmissao_ = QStringLiteral("INDISPONIVEL");
  std::optional<VendaModel> vendida_;
  int usuarios_ = 0;
};

// The provider answers false and keeps its refusal as text: the screen shows it.
std::optional<QString> recusaDoBalcao(bool ok, const std::optional<QString>& erro) {
  if (ok) return std::nullopt;
  return erro.value_or(QStringLiteral("(sem mensagem)"));
}

TEST_F(DireitosDaVendaTest, EachWriterOfTheSaleAsksItsRightAndWritesOnlyInItsAct) {
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    std::function<void()> prepara;  // as the counter's full user
    std::function<std::optional<QString>()> age;
    std::function<qint64()> efeito;
  } casos[] = {
      {"venda em aberto guardada a cada item", QStringLiteral("PDV_ADD_PRODUCT"),
       QStringLiteral("Adicionar Produto ao Carrinho"), [] {},
       [this] {
         const bool ok = pdv().adicionarProduto(*produtos_->getById(QStringLiteral("p1")), std::nullopt, 1);
         pdv().aguardarGravacoes();
         return recusaDoBalcao(ok, pdv().mensagemErro());
       },
       [this] { return vendas("EM_ABERTO"); }},
      {"venda colocada em espera", QStringLiteral("PDV_SALE_SUSPEND"), QStringLiteral("Suspender Venda"),
       [this] { umaLinha(); },
       [this] {
         return recusaDoBalcao(pdv().suspenderVendaAtual(caixa_, std::nullopt, QStringLiteral("Mesa 3"), std::nullopt),
                               pdv().mensagemErro());
       },
       [this] { return vendas("SUSPENSA"); }},
      {"venda em espera retomada", QStringLiteral("PDV_SALE_RESUME"), QStringLiteral("Recuperar Venda Suspensa"),
       [this] { emEspera(); },
       [this] {
         return recusaDoBalcao(pdv().recuperarVendaSuspensa(pdv().vendasSuspensas().value(0), *produtos_, caixa_),
                               pdv().mensagemErro());
       },
       [this] { return vendas("EM_ABERTO"); }},
      {"venda em espera excluída", QStringLiteral("PDV_DELETE_SUSPENDED_SALE"),
       QStringLiteral("Excluir Venda Suspensa"), [this] { emEspera(); },
       [this] {
         return recusaDoBalcao(pdv().descartarVendaSuspensa(pdv().vendasSuspensas().value(0).id, caixa_, QString()),
                               pdv().mensagemErro());
       },
       [this] { return vendas("CANCELADA"); }},
      {"venda finalizada no balcão", QStringLiteral("PDV_FINALIZE_SALE"), QStringLiteral("Finalizar Venda"),
       [this] { umaLinha(); }, [this] { return recusaDoBalcao(vender(), pdv().mensagemErro()); },
       [this] { return vendas("FINALIZADA"); }},
      {"NFC-e de uma venda emitida depois", QStringLiteral("FISCAL_NFCE_EMIT"), QStringLiteral("Emitir NFC-e"),
       [this] {
         umaLinha();
         ASSERT_TRUE(vender()) << pdv().mensagemErro().value_or(QString()).toStdString();
         codigoEmissao_ = QStringLiteral("ERRO_COMUNICACAO");
       },
       [this]() -> std::optional<QString> {
         std::optional<ResultadoEmissaoDocumentoFiscal> r;
         pdv().reenviarNfceVenda(*vendida_, [&](ResultadoEmissaoDocumentoFiscal x) { r = x; });
         if (!QTest::qWaitFor([&] { return r.has_value(); }, BALCORA_QTRY_ESPERA))
           return QStringLiteral("sem resposta");
         if (r->codigo == QLatin1String("ERRO_VALIDACAO")) return r->mensagem;
         return std::nullopt;
       },
       [this] {
         return contar(QStringLiteral("SELECT COUNT(*) FROM vendas WHERE status_fiscal = 'ERRO_COMUNICACAO'"));
       }},
  };
  for (const Caso& c : casos) {
    for (const bool comDireito : {false, true}) {
      SCOPED_TRACE(std::string(c.nome) + (comDireito ? " (com o direito)" : " (sem o direito)"));
      pdv_.reset();
      codigoEmissao_ = QStringLiteral("INDISPONIVEL");
      prepararComo();
      c.prepara();
      pdv().aguardarGravacoes();
      const qint64 antes = c.efeito();
      // the same counter, now in the hands of a user holding the act's right or not
      entrarCom(comDireito ? QStringList{c.codigo} : QStringList{QStringLiteral("PDV_VIEW")});
      foraDeAtoDaVenda.clear();
      const std::optional<QString> recusa = c.age();
      pdv().aguardarGravacoes();
      EXPECT_TRUE(foraDeAtoDaVenda.isEmpty()) << foraDeAtoDaVenda.join(u',').toStdString();
      if (comDireito) {
        EXPECT_FALSE(recusa) << recusa.value_or(QString()).toStdString();
        EXPECT_EQ(c.efeito(), antes + 1);
      } else {
        ASSERT_TRUE(recusa);
        EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << recusa->toStdString();
        EXPECT_EQ(c.efeito(), antes);
      }
    }
  }
}

// The draft follows the operator as stored now: one who may add lines has the cart stored and,
// when the sale is dropped, discarded; once the right is gone nothing of the draft is written
// outside an act, and the stored draft stays for the session.
TEST_F(DireitosDaVendaTest, TheOpenDraftIsStoredAndDiscardedInTheActThatAddsLines) {
  entrarCom({QStringLiteral("PDV_ADD_PRODUCT")});
  umaLinha();
  EXPECT_EQ(vendas("EM_ABERTO"), 1);
  pdv().limparCarrinho(true);
  pdv().aguardarGravacoes();
  EXPECT_EQ(vendas("EM_ABERTO"), 0);
  EXPECT_EQ(vendas("CANCELADA"), 1);

  umaLinha();
  ASSERT_EQ(vendas("EM_ABERTO"), 1);
  // another operator takes the counter without the right to add lines
  entrarCom({QStringLiteral("PDV_VIEW")});
  foraDeAtoDaVenda.clear();
  pdv().removerItem(0);
  pdv().aguardarGravacoes();
  EXPECT_TRUE(foraDeAtoDaVenda.isEmpty()) << foraDeAtoDaVenda.join(u',').toStdString();
  EXPECT_EQ(vendas("EM_ABERTO"), 1);
  EXPECT_EQ(vendas("CANCELADA"), 1);
}

}  // namespace

// No table of the sale is free: a logged-in user's write in no act is refused and named to the
// suite, whatever rights the user holds; in an act of the sale's own it goes.
TEST_F(DireitosDaVendaTest, NoTableOfTheSaleIsWrittenOutsideAnAct) {
  entrarComo(db(), preparador_);
  const struct {
    const char* tabela;
    const char* ato;
  } casos[] = {
      {"vendas", "PDV_FINALIZE_SALE"},
      {"venda_itens", "PDV_ADD_PRODUCT"},
      {"venda_pagamentos", "PDV_FINALIZE_SALE"},
      {"vendas_numeracao", "PDV_SALE_SUSPEND"},
      {"vendas_numeracao_faixas", "PDV_FINALIZE_SALE"},
      {"sale_cancellations", "SALE_CANCEL"},
      {"sale_cancellation_steps", "SALE_CANCEL"},
      {"cashier_payment_preferences", "COMPANY_MANAGE"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QString sql = QStringLiteral("UPDATE %1 SET id = id WHERE 0").arg(QString::fromLatin1(c.tabela));
    foraDeAtoDaVenda.clear();
    EXPECT_TRUE(recusaDoGuarda([&] { db()->rawUpdate(sql); }));
    EXPECT_EQ(foraDeAtoDaVenda, QStringList{QString::fromLatin1(c.tabela)});
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QString::fromLatin1(c.ato)});
    EXPECT_FALSE(recusaDoGuarda([&] { db()->rawUpdate(sql); }));
  }
}
