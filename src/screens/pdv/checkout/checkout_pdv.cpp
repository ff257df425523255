/*
 * Lets the checkout dialog read, change and conclude the sale that the PDV provider holds. The
 * adapter passes the dialog's calls on to the provider, turning the checkout's payment lines and
 * request into the provider's arguments, and the finished sale back into the checkout's own
 * result. Both open functions put an adapter in the checkout context before the dialog is built,
 * since the dialog's constructor already reads the sale through it. The provider is held by a
 * guarded pointer, so once it is gone the getters answer empty values and the setters do nothing.
 */
#include "screens/pdv/checkout/checkout_pdv.h"

#include "models/venda_model.h"
#include "models/venda_pagamento_model.h"
#include "providers/app_state_registry.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/pdv_provider.h"
#include "providers/usuario_provider.h"

// The provider is not owned: QPointer turns null when it is destroyed, which is why the methods
// that use it test it first.
CheckoutPdvAdapter::CheckoutPdvAdapter(PDVProvider* pdv, QObject* parent) : QObject(parent), pdv_(pdv) {}

CheckoutValoresVenda CheckoutPdvAdapter::valoresVenda() const {
  if (!pdv_) return {};
  // The braces fill the struct by position: subtotal, sale discount, sale surcharge, all in
  // centavos. Reordering the fields of CheckoutValoresVenda would swap amounts here without a
  // compile error.
  return {pdv_->subtotalCentavos(), pdv_->descontoVendaCentavos(), pdv_->acrescimoVendaCentavos()};
}

// Counts the entries of the cart, not the sum of their quantities.
int CheckoutPdvAdapter::quantidadeItens() const { return pdv_ ? static_cast<int>(pdv_->cart().size()) : 0; }

std::optional<QString> CheckoutPdvAdapter::vendaAtualId() const {
  return pdv_ ? pdv_->vendaEmAbertoId() : std::nullopt;
}

std::optional<QString> CheckoutPdvAdapter::cpfAvulso() const { return pdv_ ? pdv_->cpfAvulso() : std::nullopt; }

void CheckoutPdvAdapter::definirCpfAvulso(const std::optional<QString>& cpf) {
  if (pdv_) pdv_->definirCpfAvulso(cpf);
}

void CheckoutPdvAdapter::definirCliente(const ClienteModel& cliente) {
  if (pdv_) pdv_->definirCliente(cliente);
}

// A missing provider and a missing message both come back as an empty string, so the caller cannot
// tell them apart.
QString CheckoutPdvAdapter::ultimoErro() const { return pdv_ ? pdv_->mensagemErro().value_or(QString()) : QString(); }

void CheckoutPdvAdapter::limparCarrinho(bool descartarRascunho) {
  if (pdv_) pdv_->limparCarrinho(descartarRascunho);
}

// Copies the line as it stands and recalculates nothing: surcharge, fee, net value and change must
// already be settled in the item. A new field of PagamentoItem reaches the stored sale only if it
// is also copied here.
VendaPagamentoModel CheckoutPdvAdapter::paraVendaPagamento(const PagamentoItem& i) {
  VendaPagamentoModel p;
  p.formaPagamentoId = i.formaPagamentoId;
  p.formaPagamentoNome = i.nome;
  p.valorCentavos = i.valorCentavos;
  p.valorRecebidoCentavos = i.valorRecebidoCentavos;
  p.trocoCentavos = i.trocoCentavos;
  p.acrescimoCentavos = i.acrescimoCentavos;
  p.taxaOperadoraCentavos = i.taxaOperadoraCentavos;
  p.valorLiquidoCentavos = i.valorLiquidoCentavos;
  p.operadoraNome = i.operadoraNome;
  // Written only when the line has a value, so an absent term leaves the model's own default in
  // place.
  if (i.diasRecebimento) p.diasRecebimento = *i.diasRecebimento;
  p.dataPrevistaRecebimento = i.dataPrevistaRecebimento;
  p.parcelas = i.parcelas;
  p.paymentTransactionId = i.paymentTransactionId;
  p.provider = i.provider;
  p.terminalId = i.terminalId;
  p.cardBrand = i.cardBrand;
  p.nsu = i.nsu;
  p.authorizationCode = i.authorizationCode;
  p.tipoIntegracao = i.tipoIntegracao;
  p.cnpjCredenciadora = i.cnpjCredenciadora;
  return p;
}

void CheckoutPdvAdapter::finalizarVenda(const PedidoFinalizacaoVenda& pedido,
                                        std::function<void(int, const QString&)> progresso,
                                        std::function<void(std::optional<VendaConcluida>)> pronto) {
  // Here `pronto` runs before this method returns, so callers must be ready for the answer inside
  // the call itself.
  if (!pdv_) {
    pronto(std::nullopt);
    return;
  }
  FinalizacaoVendaPdv args;
  args.acrescimoCentavos = pedido.acrescimoCentavos;
  args.descontoCentavos = pedido.descontoCentavos;
  // The request's register wins, then the provider's current one, then an empty string when
  // neither is set.
  args.caixaId = pedido.caixaId.value_or(pdv_->caixaId().value_or(QString()));
  args.diaOperacionalId = pedido.diaOperacionalId;
  args.clienteId = pedido.clienteId;
  args.clienteNome = pedido.clienteNome;
  args.cpfCnpj = pedido.cpfCnpjNota;
  args.formaPagamento = pedido.descricaoPagamento;
  args.formaPagamentoId = pedido.formaPagamentoPrincipalId;
  args.observacao = pedido.observacao;
  args.onProgressoFiscal = progresso;
  // The payments keep the order of the checkout's lines.
  for (const PagamentoItem& i : pedido.pagamentos) args.pagamentos.append(paraVendaPagamento(i));
  args.permitirEstoqueNegativo = pedido.permitirEstoqueNegativo;
  args.fiadoLiberadoCentavos = pedido.fiadoLiberadoCentavos;
  args.fiadoLiberacaoId = pedido.fiadoLiberacaoId;
  args.valorRecebidoCentavos = pedido.valorRecebidoCentavos;
  // The callback may run after this adapter is gone, so it captures a guarded copy of the provider
  // and `pronto` by value, never `this`.
  QPointer<PDVProvider> pdv = pdv_;
  pdv_->finalizarVenda(args, [pdv, pronto](std::optional<VendaModel> venda) {
    if (!venda) {
      pronto(std::nullopt);
      return;
    }
    VendaConcluida c;
    c.vendaId = venda->id;
    c.numeroVenda = venda->numeroVenda;
    c.modeloFiscal = venda->modeloFiscal;
    c.clienteCpfCnpj = venda->clienteCpfCnpj;
    c.clienteNome = venda->clienteNome;
    // The fiscal result is a separate matter from the sale: without a provider or a result,
    // `fiscal` stays unset and the concluded sale is still delivered. The last flag only tells
    // whether a document came with the result.
    if (pdv && pdv->ultimoResultadoFiscal()) {
      const auto& r = *pdv->ultimoResultadoFiscal();
      c.fiscal = ResultadoFiscalResumo{r.autorizado, r.emContingencia, r.codigo, r.mensagem, r.documento.has_value()};
    }
    pronto(c);
  });
}

FinalizarVendaDialog* abrirCheckoutDoPdv(QWidget* contexto, PDVProvider* pdv, CheckoutContexto base,
                                         const QString& clienteTexto, const std::optional<ClienteModel>& cliente,
                                         std::function<void(const ResultadoCheckout&)> aoFechar) {
  auto* adapter = new CheckoutPdvAdapter(pdv);
  // Replaces any sale already set in `base`, and has to happen before the context is moved into
  // the dialog.
  base.venda = adapter;
  auto* d = FinalizarVendaDialog::abrir(contexto, std::move(base), clienteTexto, cliente, std::move(aoFechar));
  adapter->setParent(d);  // lives as long as the checkout
  return d;
}

FinalizarVendaDialog* abrirCheckoutDoPdv(QWidget* contexto, PDVProvider* pdv, AppStateRegistry* registry,
                                         const QString& clienteTexto, const std::optional<ClienteModel>& cliente,
                                         std::function<void(const ResultadoCheckout&)> aoFechar) {
  CheckoutContexto ctx;
  // Without a registry the holders stay unset. The dialog accepts that, and opens with an empty
  // list of payment methods.
  if (registry) {
    ctx.formas = registry->as<FormaPagamentoProvider>(HolderId::formaPagamento);
    ctx.clientes = registry->as<ClienteProvider>(HolderId::cliente);
    ctx.usuarios = registry->as<UsuarioProvider>(HolderId::usuario);
    ctx.caixa = registry->as<CaixaProvider>(HolderId::caixa);
    ctx.configuracoes = registry->as<ConfiguracaoProvider>(HolderId::configuracao);
  }
  return abrirCheckoutDoPdv(contexto, pdv, std::move(ctx), clienteTexto, cliente, std::move(aoFechar));
}
