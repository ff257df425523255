/*
 * Connects the counter screen to the dialogs and services behind its buttons, keys and status
 * chips. An adapter presents the cart holder through the interface the actions expect, and
 * doRegistro collects the other holders from the registry. instalarAcoesDoBalcao then builds the
 * ports through which PdvAcoes reaches back into the screen, creates the actions, and last gives
 * the screen its own table of callbacks. Control thus runs from the screen to a callback, on to
 * PdvAcoes or a dialog, and back through the ports. The fiscal report, its chip state and a run
 * counter live in shared pointers, so that the chip, the modal and the background runs all work on
 * the same data.
 */
#include "screens/pdv/pdv_balcao_acoes.h"
#include "screens/configuracoes/balancas/configurar_balanca_screen.h"
#include "screens/configuracoes/empresa_filiais_screen.h"
#include "screens/vendas/vendas_suspensas_screen.h"

#include <QLineEdit>

#include <QPointer>
#include <QTimer>
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"

#include <memory>

#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/categoria_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/pdv_provider.h"
#include "providers/produto_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "screens/fiscal/telas_fiscais.h"
#include "screens/pdv/checkout/checkout_dialogos.h"
#include "screens/pdv/checkout/checkout_pdv.h"
#include "screens/pdv/checkout/finalizar_venda_dialog.h"
#include "screens/pdv/dialogs/balanca_peso_dialog.h"
#include "screens/pdv/dialogs/diagnostico_fiscal_modal.h"
#include "screens/pdv/dialogs/pesquisa_produto_dialog.h"
#include "screens/pdv/pdv_acoes.h"
#include "screens/pdv/pdv_acoes_fiscais.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/pdv/pdv_status_badges.h"
#include "services/fiscal/fiscal_config_avisos.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/fiscal/fiscal_diagnostico_service.h"
#include "services/hardware/balanca/balanca_service.h"
#include "services/terminal/terminal_service.h"
#include "widgets/blurred_popup.h"

namespace {

// The cart holder as the counter's actions and dialogs see it.
class CarrinhoDoPdvProvider : public QObject, public CarrinhoDoBalcao {
 public:
  CarrinhoDoPdvProvider(PDVProvider* pdv, QObject* parent) : QObject(parent), pdv_(pdv) {}

  // Builds a fresh snapshot on each call, in cart order, so a position in this list is also the
  // index that removerItem passes on to the holder. Later cart changes do not reach a list already
  // returned.
  QList<LinhaVendaEmEdicao> linhas() const override {
    QList<LinhaVendaEmEdicao> r;
    for (const PDVItemCart& i : pdv_->cart()) {
      LinhaVendaEmEdicao l;
      l.descricao = i.produto.descricao;
      // The packaging's barcode comes first, then the product's, then the internal code. A
      // packaging with an empty barcode on a product with barcode 123 therefore shows 123, and a
      // product with neither shows its internal code.
      l.codigo = i.embalagem && !i.embalagem->codigoBarras.isEmpty()     ? i.embalagem->codigoBarras
                 : !i.produto.codigoBarras.value_or(QString()).isEmpty() ? *i.produto.codigoBarras
                                                                         : i.produto.codigoInterno;
      l.fotoPath = i.produto.fotoPath.value_or(QString());
      l.quantidade = i.quantidade;
      l.precoUnitarioCentavos = i.precoUnitarioCentavos;
      l.totalCentavos = i.totalCentavos();
      l.descontoCentavos = i.descontoCentavos;
      r << l;
    }
    return r;
  }
  qint64 subtotalCentavos() const override { return pdv_->subtotalCentavos(); }
  qint64 descontoVendaCentavos() const override { return pdv_->descontoVendaCentavos(); }
  qint64 acrescimoCentavos() const override { return pdv_->acrescimoVendaCentavos(); }
  qint64 totalCentavos() const override { return pdv_->totalCentavos(); }
  std::optional<ClienteModel> cliente() const override { return pdv_->cliente(); }
  std::optional<QString> identificador() const override { return pdv_->identificador(); }
  std::optional<QString> vendaEmAbertoId() const override { return pdv_->vendaEmAbertoId(); }
  std::optional<QString> numeroVendaEmAberto() const override { return pdv_->numeroVendaEmAberto(); }
  int quantidadeVendasSuspensas() const override { return pdv_->totalVendasSuspensas(); }
  void aplicarDescontoVendaCentavos(qint64 c) override { pdv_->aplicarDescontoVendaCentavos(c); }
  void aplicarDescontoVendaPorcentagem(double p) override { pdv_->aplicarDescontoVendaPorcentagem(p); }
  void liberarDescontoVenda(const QString& id, const QString& nome, double p) override {
    pdv_->liberarDescontoVenda(id, nome, p);
  }
  // The holder answers at once, so done runs before this method returns and has to be a callable
  // function. Note the order of arguments: the holder takes the client second, before the
  // identifier and the note.
  void suspenderVendaAtual(const QString& caixaId, const std::optional<QString>& identificador,
                           const std::optional<QString>& observacao, const std::optional<ClienteModel>& cliente,
                           std::function<void(bool)> done) override {
    done(pdv_->suspenderVendaAtual(caixaId, cliente, identificador, observacao));
  }
  // The context object is the receiver of the connection, so Qt drops it when that object is
  // destroyed and onChange is not called for a dialog that no longer exists.
  void observar(QObject* context, std::function<void()> onChange) override {
    QObject::connect(pdv_, &AppStateHolder::changed, context, [onChange] { onChange(); });
  }
  std::optional<QString> cpfAvulso() const override { return pdv_->cpfAvulso(); }
  std::optional<QString> recusaAbaixoDoCusto() const override { return pdv_->recusaAbaixoDoCusto(); }
  void liberarAbaixoDoCusto(const QString& id, const QString& nome) override { pdv_->liberarAbaixoDoCusto(id, nome); }
  void removerItem(int indice) override { pdv_->removerItem(indice); }
  // The result is the refusal, not the success: nullopt means the client was set. The fallback
  // text keeps a refusal for which the holder has no message from looking like a success.
  std::optional<QString> definirCliente(const std::optional<ClienteModel>& c) override {
    if (pdv_->definirCliente(c)) return std::nullopt;
    return pdv_->mensagemErro().value_or(QStringLiteral("O cliente não foi alterado."));
  }
  void definirIdentificador(const std::optional<QString>& i) override { pdv_->definirIdentificador(i); }
  void definirCpfAvulso(const std::optional<QString>& d) override { pdv_->definirCpfAvulso(d); }
  void limparCarrinho() override { pdv_->limparCarrinho(); }
  void autoSalvarVendaEmAberto(const QString& caixaId) override { pdv_->autoSalvarVendaEmAberto(caixaId); }
  void carregarVendasSuspensas(const QString& caixaId) override { pdv_->carregarVendasSuspensas(caixaId); }

 private:
  QPointer<PDVProvider> pdv_;
};

}  // namespace

// Without a registry the result has only null holders, which lets the caller build the struct
// unconditionally. The registry itself is kept too, because the actions and the held-sales screen
// receive it.
PdvBalcaoHolders PdvBalcaoHolders::doRegistro(AppStateRegistry* registro) {
  PdvBalcaoHolders h;
  h.registro = registro;
  if (!registro) return h;
  h.caixa = registro->as<CaixaProvider>(HolderId::caixa);
  h.usuarios = registro->as<UsuarioProvider>(HolderId::usuario);
  h.configuracao = registro->as<ConfiguracaoProvider>(HolderId::configuracao);
  h.clientes = registro->as<ClienteProvider>(HolderId::cliente);
  h.produtos = registro->as<ProdutoProvider>(HolderId::produto);
  h.categorias = registro->as<CategoriaProvider>(HolderId::categoria);
  h.formas = registro->as<FormaPagamentoProvider>(HolderId::formaPagamento);
  return h;
}

// Expects a valid screen and uses its cart holder throughout. The holders are copied out of h into
// local pointers because the lambdas below run long after the call, when the struct behind the
// reference may be gone. The screen is its parent for the adapters, and the returned actions are
// the same object the screen's callbacks call.
PdvAcoes* instalarAcoesDoBalcao(PDVScreen* tela, const PdvBalcaoHolders& h) {
  PDVProvider* pdv = tela->pdv();
  auto* carrinho = new CarrinhoDoPdvProvider(pdv, tela);
  auto* caixa = h.caixa;
  auto* usuarios = h.usuarios;
  auto* conf = h.configuracao;
  auto* clientes = h.clientes;
  auto* produtos = h.produtos;
  auto* categorias = h.categorias;
  auto* registro = h.registro;

  // The callbacks keep this guarded pointer rather than the raw one: dialogs and background work
  // can answer after the screen was destroyed, and the pointer then reads as null.
  QPointer<PDVScreen> t(tela);
  PdvAcoesPortas p;
  auto* checkout = new CheckoutPdvAdapter(pdv, tela);
  // A slot to be filled later: the checkout port is written before the fiscal actions exist, so it
  // captures the shared slot and looks inside only when a sale has failed to emit. Capturing the
  // pointer itself here would freeze it at null.
  auto fiscais = std::make_shared<QPointer<PdvAcoesFiscais>>();
  QPointer<FormaPagamentoProvider> formas(h.formas);
  // Opens the checkout with a context built anew for each sale. The closing callback reports to
  // the caller first, then deals with a failed emission, then with the change that is owed.
  p.abrirCheckout = [t, checkout, caixa, usuarios, conf, clientes, pdv, fiscais, formas](
                        const QString& clienteTexto, const std::optional<ClienteModel>& cliente,
                        std::function<void(bool)> fechou) {
    if (!t) return;
    CheckoutContexto ctx;
    ctx.venda = checkout;
    ctx.formas = formas;
    ctx.clientes = clientes;
    ctx.usuarios = usuarios;
    ctx.caixa = caixa;
    ctx.configuracoes = conf;
    QPointer<PDVProvider> holder(pdv);
    FinalizarVendaDialog::abrir(t, ctx, clienteTexto, cliente,
                                [t, fechou, holder, fiscais](const ResultadoCheckout& r) {
                                  // The caller hears the outcome before the visibility test, so a
                                  // screen that was hidden or destroyed meanwhile does not keep
                                  // the result from it. Only the dialogs that follow need a
                                  // visible screen.
                                  if (fechou) fechou(r.vendaConcluida);
                                  if (!t || !t->isVisible()) return;
                                  // The failure dialog needs three things at once: the recorded
                                  // sale, the holder's last fiscal result and the fiscal actions
                                  // in the slot. If one is absent, the block is passed over.
                                  if (r.tipo == ResultadoCheckout::Tipo::falhaFiscal && r.venda && holder &&
                                      holder->ultimoResultadoFiscal() && *fiscais) {
                                    // the recorded sale and the emission that failed
                                    VendaModel v;
                                    // Just the id and the number are filled in; the remaining
                                    // fields of the model keep their defaults.
                                    v.id = r.venda->vendaId;
                                    v.numeroVenda = r.venda->numeroVenda;
                                    (*fiscais)->exibirFalhaFiscalPdv(v, *holder->ultimoResultadoFiscal());
                                  }
                                  // Tested apart from the fiscal failure, so a result that meets
                                  // both conditions opens both dialogs, the change last. Change of
                                  // 350 centavos opens the dialog, while 0 skips it.
                                  if (r.vendaConcluida && r.trocoCentavos > 0) {
                                    // on top of everything: the change stays in front of the cashier until handed over
                                    QPointer<PDVScreen> tela(t);
                                    auto* troco = new TrocoDevidoDialog(t, r.trocoCentavos, [tela] {
                                      if (tela) tela->requestBarcodeFocus();
                                    });
                                    troco->openOver();
                                  }
                                });
  };
  // The ports that touch the screen each test t first. Once it is gone, the commands do nothing
  // and the queries answer with empty text or nullopt, the same as an empty field or no selection.
  p.requestBarcodeFocus = [t] {
    if (t) t->requestBarcodeFocus();
  };
  p.focarQuantidade = [t] {
    if (t) t->focarQuantidade();
  };
  p.abrirModalQuantidade = [t] {
    if (t) t->abrirModalQuantidade();
  };
  p.abrirModalPesquisa = [t](const QString& q) {
    if (t) t->abrirModalPesquisa(q);
  };
  p.resetQuantidade = [t] {
    if (t) t->resetQuantidade();
  };
  p.textoCodigo = [t] { return t ? t->campoCodigo()->text() : QString(); };
  p.limparCodigo = [t] {
    if (t) t->campoCodigo()->clear();
  };
  p.textoCliente = [t] { return t ? t->campoCliente()->text() : QString(); };
  p.clienteSelecionado = [t] { return t ? t->clienteSelecionado() : std::nullopt; };
  p.mostrarCliente = [t](const std::optional<ClienteModel>& c, const QString& texto) {
    if (t) t->mostrarCliente(c, texto);
  };
  p.obterSelecao = [t] { return t ? t->linhaSelecionada() : std::nullopt; };
  // Asks the terminal service on every call instead of keeping the name, so a change of terminal
  // data shows up without reinstalling the actions. With no current terminal the name is empty.
  p.nomeTerminal = [] {
    const auto terminal = TerminalService::instance().computadorAtual();
    return terminal ? terminal->nome : QString();
  };
  p.definirSelecao = [t](std::optional<int> l) {
    if (t) t->setLinhaSelecionada(l);
  };
  // The ports have to be filled in by now, since this is where they are handed over.
  auto* acoes = new PdvAcoes(tela, carrinho, caixa, usuarios, conf, clientes, registro, p);
  // F7 on an empty cart: the held-sales screen inside the counter; resuming or leaving it
  // closes the overlay and brings the cart back
  // the overlay has no main layout above it: it gets the catalogue, the session and the
  // operator from the counter's own holders
  QPointer<ProdutoProvider> catalogo(produtos);
  // The factory below runs whenever the overlay is opened, so it holds guarded pointers to these
  // holders and not the raw ones.
  QPointer<CaixaProvider> caixaP(caixa);
  QPointer<UsuarioProvider> usuariosP(usuarios);
  QPointer<AppStateRegistry> registroP(registro);
  acoes->setFabricaVendasEmEspera(
      [pdv, catalogo, caixaP, usuariosP, registroP](std::function<void()> fechar) -> QWidget* {
        VendasSuspensasScreen::Deps d;
        d.pdv = pdv;
        d.registro = registroP;
        // The repository is looked up through the holder each time it is needed, and a destroyed
        // holder gives a null pointer instead of a stale address.
        d.produtos = [catalogo]() -> const ProdutoRepository* { return catalogo ? &catalogo->repository() : nullptr; };
        // A session id is given only when the till is open and the holder has the session loaded;
        // in other cases the screen sees no open session.
        d.caixaAberto = [caixaP]() -> std::optional<QString> {
          if (caixaP && caixaP->isCaixaAberto() && caixaP->caixaAtual()) return caixaP->caixaAtual()->id;
          return std::nullopt;
        };
        d.operador = [usuariosP] {
          return usuariosP && usuariosP->usuarioLogado() ? usuariosP->usuarioLogado()->nome : QString();
        };
        d.onVoltarPdv = fechar;
        d.onNovaVenda = fechar;
        // No parent is passed here, so the widget belongs to whoever called the factory.
        return new VendasSuspensasScreen(d);
      });
  // Sends an NFC-e again through the cart holder. As soon as the object exists it goes into the
  // shared slot, which is what turns on the failure branch of the checkout port.
  auto* fiscaisAcoes =
      new PdvAcoesFiscais(tela, {[pdv = QPointer<PDVProvider>(pdv)](
                                     const VendaModel& v, std::function<void(ResultadoEmissaoDocumentoFiscal)> done) {
                                   if (pdv) pdv->reenviarNfceVenda(v, std::move(done));
                                 },
                                 {}});
  *fiscais = fiscaisAcoes;

  PDVScreen::Acoes a;
  QPointer<PdvAcoes> ac(acoes);
  // Turns a parameterless method of PdvAcoes into a callback for the screen. The inner lambda
  // copies the guarded pointer and the method pointer, so it stays usable after chamar is gone and
  // does nothing once the actions are destroyed.
  auto chamar = [ac](void (PdvAcoes::*f)()) {
    return [ac, f] {
      if (ac) (ac->*f)();
    };
  };
  a.buscarCliente = chamar(&PdvAcoes::abrirBuscaClientePDV);
  a.removerItemSelecionado = chamar(&PdvAcoes::removerItemSelecionado);
  a.abrirDesconto = chamar(&PdvAcoes::abrirModalDesconto);
  a.vendasEmEsperaOuSuspender = chamar(&PdvAcoes::abrirModalVendasEmEsperaOuSuspender);
  a.sangria = chamar(&PdvAcoes::abrirModalSangria);
  a.suprimento = chamar(&PdvAcoes::abrirModalSuprimento);
  a.finalizarVenda = chamar(&PdvAcoes::abrirModalFinalizarVenda);
  a.resumoCaixa = chamar(&PdvAcoes::abrirModalResumoCaixa);
  // Written out because it carries an argument that chamar cannot pass. When the actions are gone,
  // fechou still runs, so a caller waiting for the dialog to close is not left waiting.
  a.abrirCaixa = [ac](std::function<void()> fechou) {
    if (ac)
      ac->abrirModalAbrirCaixa(std::move(fechou));
    else if (fechou)
      fechou();
  };
  a.abrirGaveta = chamar(&PdvAcoes::acionarAberturaGaveta);
  a.confirmarLimparCarrinho = chamar(&PdvAcoes::confirmarLimparCarrinho);
  a.identificacaoNfce = chamar(&PdvAcoes::abrirIdentificacaoNfce);
  // Answers through escolhido: the chosen product with its optional packaging, or nullopt when the
  // search is refused or closed without a choice.
  a.pesquisarProduto = [t, produtos, categorias](const QString& consulta,
                                                 std::function<void(std::optional<ProdutoBuscaItem>)> escolhido) {
    if (!t) return;
    // the list it reads refuses too; asked first so the dialog never opens empty
    if (const auto recusa = ProdutoProvider::recusaDaPesquisaDoPdv()) {
      showBlurredPopup(t, *recusa, QStringLiteral("Pesquisa Não Permitida"), PopupType::error);
      return escolhido(std::nullopt);
    }
    PesquisaProdutoDialog::Fontes f;
    QPointer<ProdutoProvider> prod(produtos);
    // The products are read when the dialog asks for them, while the categories are a copy taken
    // at opening. Without a category holder that list simply stays empty.
    f.carregarProdutos = [prod] { return prod ? prod->pesquisarFast() : QList<ProdutoModel>(); };
    if (categorias) f.categorias = categorias->categoriasAtivas();
    PesquisaProdutoDialog::abrir(t, consulta, f, [escolhido](std::optional<EscolhaProdutoPdv> e) {
      if (!e) return escolhido(std::nullopt);
      ProdutoBuscaItem hit;
      hit.produto = e->produto;
      hit.embalagem = e->embalagem;
      escolhido(hit);
    });
  };
  // The dialog supplies the weight and adicionar decides whether the item enters the cart. Its
  // answer goes back through concluir, so the dialog learns whether the weight was accepted.
  a.pesarProduto = [t, usuarios](const ProdutoModel& produto, std::function<bool(double)> adicionar,
                                 std::function<void()> fechou) {
    if (!t) return;
    BalancaPesoOpcoes o;
    o.usuarios = usuarios;
    // the scale set-up of this terminal; the dialog weighs again once it closes
    o.abrirConfiguracoes = [](QWidget* context, std::function<void()> fechou) {
      ConfigurarBalancaScreen::abrir(context, TerminalService::instance().computadorAtual(), {}, std::move(fechou));
    };
    BalancaPesoDialog::capturar(
        t,
        [adicionar](double kg, BalancaPesoDialog::Concluir concluir) {
          // An exception thrown while adding becomes a refusal carrying its text. Left alone it
          // would travel up through Qt's event handling, which does not support exceptions passing
          // through it.
          try {
            concluir(adicionar(kg), {});
          } catch (const std::exception& e) {
            concluir(false, QString::fromUtf8(e.what()));
          }
        },
        produto,
        [fechou](std::optional<double>) {
          // The weight is ignored here because adicionar has already received it; this callback
          // only says that the dialog has closed.
          if (fechou) fechou();
        },
        o);
  };
  // the fiscal chip and its modal read one report, the company's fiscal diagnosis: at start, on
  // "Revalidar Agora" and whenever the fiscal settings change, so the chip never disagrees with it
  auto fiscal = std::make_shared<PdvEntradaBadgeFiscal>();
  fiscal->carregando = true;
  auto relatorio = std::make_shared<std::optional<RelatorioDiagnosticoFiscal>>();
  auto geracao = std::make_shared<int>(0);
  QPointer<ConfiguracaoProvider> confFiscal(conf);
  // Starts one diagnosis: the state known at once is set here, the report itself is made in the
  // background, and the completion updates the shared state and the chip. pronto may be empty.
  auto carregarFiscal = [t, fiscal, relatorio, geracao, confFiscal](std::function<void()> pronto) {
    if (!t) return;
    fiscal->carregando = true;
    // Set before the background work starts, because the demonstration notice further down reads
    // it right after the first call.
    fiscal->demonstracao = confFiscal && confFiscal->isEmpresaTeste();
    fiscal->terminal = TerminalService::instance().computadorAtual();
    // Gives this run its number. If run 1 is still working when a settings change starts run 2,
    // the counter is 2; run 1 then ends with 1, does not match, and its report is dropped.
    const int esta = ++*geracao;
    runInBackground<RelatorioDiagnosticoFiscal>(
        t, [] { return FiscalDiagnosticoService::instance().executarDiagnostico(); },
        [t, fiscal, relatorio, geracao, esta, pronto](RelatorioDiagnosticoFiscal r, std::exception_ptr erro) {
          // an older run ending late never replaces a newer report
          if (esta == *geracao) {
            fiscal->carregando = false;
            if (erro)  // a failed run keeps the previous report
              Log::warn(QStringLiteral("[PDV FISCAL] Erro ao carregar diagnóstico fiscal: ") + describeException(erro));
            else
              *relatorio = std::move(r);
            // After a failed run this may still be the earlier report, so the chip goes on showing
            // it. With no report yet, the configuration is empty, nothing counts as blocking and
            // the total is 0.
            const std::optional<RelatorioDiagnosticoFiscal>& atual = *relatorio;
            fiscal->temRelatorio = atual.has_value();
            fiscal->config = atual ? atual->configuracao : std::nullopt;
            fiscal->bloqueante = atual && atual->statusGeral() == SeveridadeDiagnostico::bloqueante;
            fiscal->totalBloqueantes = atual ? atual->totalBloqueantes() : 0;
            if (t) t->redesenharChips();
          }
          // Runs for an outdated or failed run too, so whoever asked for the revalidation is told
          // that it ended.
          if (pronto) pronto();
        });
  };
  // With the screen as receiver, the connection to this long-lived object ends when the screen
  // does.
  QObject::connect(&FiscalConfigAvisos::instance(), &FiscalConfigAvisos::alterada, t.data(),
                   [carregarFiscal] { carregarFiscal({}); });
  carregarFiscal({});
  if (fiscal->demonstracao) {
    // said once, when the counter opens: not an error of each sale
    QTimer::singleShot(0, t, [t] {
      if (t) AppToast::info(t, pdvAvisoDemonstracaoNaoFiscal(), 9000, QStringLiteral("Empresa de demonstração"));
    });
  }
  // Creates new chip widgets on every call, without a parent, so the caller has to take them over.
  // The scale chip appears only when there is a badge for it; the fiscal chip is added regardless.
  a.chipsDeStatus = [t, fiscal, relatorio, carregarFiscal]() {
    QList<QWidget*> chips;
    if (!t) return chips;
    const auto balanca =
        pdvBadgeBalanca(TerminalService::instance().computadorAtual(), BalancaService::instance().ultimaLeitura());
    if (balanca) {
      chips << new PdvStatusChip(*balanca, false, [t] {
        // The answer may arrive after the operator has left the counter, hence the test for a
        // visible screen before a toast is shown. The chips are redrawn after a bad reading as
        // well as a good one.
        BalancaService::instance().testarComunicacao([t](const BalancaLeituraResultado& r) {
          if (!t || !t->isVisible()) return;
          if (r.pesoValido()) {
            AppToast::info(t, QStringLiteral("Balança operacional: ") + r.pesoFormatado());
          } else {
            AppToast::show(t, r.mensagem, true);
          }
          t->redesenharChips();
        });
      });
    }
    chips << new PdvStatusChip(pdvBadgeFiscal(*fiscal), true, [t, relatorio, carregarFiscal] {
      if (!t) return;
      DiagnosticoFiscalModal::Fontes f;
      // Passed as a function and not as a value, so that after a revalidation the modal can read
      // the new report, the same one the chip was derived from.
      f.relatorio = [relatorio] { return *relatorio; };
      f.revalidar = [carregarFiscal](std::function<void()> pronto) { carregarFiscal(std::move(pronto)); };
      f.abrirConfiguracoes = [t](std::function<void()> aoFechar) {
        if (t) abrirConfiguracaoFiscal(t, std::move(aoFechar));
      };
      f.corrigir = [t](const QString& destino, std::function<void()> aoFechar) {
        // The company address is the one destination handled here; for another one nothing is
        // opened.
        if (t && destino == QLatin1String(kDestinoEnderecoEmpresa))
          EmpresaFiliaisScreen::abrirNoEndereco(t, std::move(aoFechar));
      };
      DiagnosticoFiscalModal::exibir(t, f);
    });
    return chips;
  };
  // Done last, when the table of callbacks is complete.
  tela->setAcoes(a);
  return acoes;
}
