/*
 * Keeps the purchasing screens' state and passes their requests on to the order, receipt, settings
 * and supplier-link repositories. A write clears its old refusal text where it has one, asks
 * GuardaDeAcesso for the right, calls the repository, and on success reloads the list it touched
 * or updates the copy in memory. Listeners learn of new state through changed(), which the loads
 * emit. Order filters are stored fields, so any reload, including the one after a write, repeats
 * the last search.
 */
#include "providers/compra_provider.h"

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

// The bytes of what() are read as UTF-8, so accented letters in a message survive into the log and
// the screen.
QString falhaDeCompra(const std::exception& e) { return QString::fromUtf8(e.what()); }

void logCompra(const QString& linha) { Log::warn(QStringLiteral("[COMPRAS] ") + linha); }

}  // namespace

CompraProvider::CompraProvider(Dependencias dependencias, QObject* parent)
    : AppStateHolder(parent), deps_(std::move(dependencias)) {}

CompraProvider::~CompraProvider() = default;

// The comparison is exact, and the count covers only the loaded list. With a draft and two sent
// orders loaded, asking for kEnviado gives 2.
int CompraProvider::contar(const QString& status) const {
  int n = 0;
  for (const PedidoCompraModel& p : pedidos_) n += p.status == status ? 1 : 0;
  return n;
}

// Adds whole centavos in 64 bits, so no rounding builds up. Orders of 1500 and 2000 plus a
// cancelled one of 700 give 3500, which valorTotalPedidosReais() turns into 35.0.
qint64 CompraProvider::valorTotalPedidosCentavos() const {
  qint64 total = 0;
  for (const PedidoCompraModel& p : pedidos_)
    if (!p.isCancelado()) total += p.totalPedidoCentavos;
  return total;
}

// Signals twice: once so that the screen can show the loading state with the old error gone, and
// once with the result.
void CompraProvider::carregarPedidos() {
  isLoading_ = true;
  erro_.reset();
  emit changed();
  try {
    PedidoCompraRepository::Filtro f;
    f.fornecedorId = filtroFornecedorId_;
    f.status = filtroStatus_;
    f.dataInicio = dataInicio_;
    f.dataFim = dataFim_;
    f.query = busca_;
    // Assigned only when the query returns, so a failure leaves the previous list, and the
    // counters taken from it, in place beside erro_.
    pedidos_ = deps_.pedidos->getPedidos(f);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar pedidos de compra: ") + falhaDeCompra(e);
    logCompra(*erro_);
  }
  // Reached after success and after a caught failure alike, so the loading flag does not stay set
  // when the query throws a standard exception.
  isLoading_ = false;
  emit changed();
}

// Both ends are stored before the single load, so no query runs with one new bound and one old.
void CompraProvider::definirPeriodo(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim) {
  dataInicio_ = inicio;
  dataFim_ = fim;
  carregarPedidos();
}

void CompraProvider::definirFiltroFornecedor(const std::optional<QString>& fornecedorId) {
  filtroFornecedorId_ = fornecedorId;
  carregarPedidos();
}

void CompraProvider::definirFiltroStatus(const QString& status) {
  filtroStatus_ = status;
  carregarPedidos();
}

// Queries at once on each call, even when the text is unchanged; a caller that reacts to typing
// has to space out its calls itself.
void CompraProvider::definirBusca(const QString& texto) {
  busca_ = texto;
  carregarPedidos();
}

// Both rights are asked for before the write, so a refusal thrown by the guard leaves the order
// unsaved. The reason for a failure is left in recusaPedido_.
bool CompraProvider::salvarPedido(const PedidoCompraModel& pedido, const QList<PedidoCompraItemModel>& itens) {
  recusaPedido_.reset();
  try {
    const GuardaDeAcesso::Resultado criar = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PURCHASE_ORDER_CREATE"), .descricao = QStringLiteral("criar pedidos de compra")});
    // an order saved as sent is approved by the same act, as the list's "send" is
    std::optional<GuardaDeAcesso::Resultado> aprovar;
    // An order saved as sent needs two rights, creation and approval. The result is declared
    // outside the if so that it lives until the write below is done.
    if (pedido.status == StatusPedidoCompra::kEnviado)
      aprovar = GuardaDeAcesso::exigir({.codigo = QStringLiteral("PURCHASE_ORDER_APPROVE"),
                                        .descricao = QStringLiteral("aprovar pedidos de compra")});
    deps_.pedidos->salvarPedido(pedido, itens);
  } catch (const AppException& e) {
    recusaPedido_ = e.mensagem();
    logCompra(QStringLiteral("Erro ao salvar pedido de compra: ") + e.mensagem());
    return false;
  } catch (const std::exception& e) {
    // Other exceptions carry technical text, so the screen gets the fixed sentence and the detail
    // goes to the log.
    recusaPedido_ = QString::fromUtf8(kFalhaAoSalvarPedido);
    logCompra(QStringLiteral("Erro ao salvar pedido de compra: ") + falhaDeCompra(e));
    return false;
  }
  // Runs outside the try: the order is already stored, so a failed reload shows up in erro_ while
  // this method still answers true.
  carregarPedidos();
  return true;
}

QString CompraProvider::gerarProximoNumero() { return deps_.pedidos->gerarProximoNumeroPedido(); }

// Goes through atualizarStatus so that a cancellation meets the same right, policy check and
// reload wherever it starts.
bool CompraProvider::cancelarPedido(const QString& id, const QString& statusLido,
                                    const std::optional<QString>& motivo) {
  return atualizarStatus(id, statusLido, StatusPedidoCompra::kCancelado, motivo);
}

// The target status picks the right: approval for sent, cancellation for cancelled, creation for
// anything else. statusLido is handed to the repository with the new status, so callers must pass
// the status they read and not the one they want.
bool CompraProvider::atualizarStatus(const QString& id, const QString& statusLido, const QString& status,
                                     const std::optional<QString>& motivoCancelamento) {
  const QString prefixo = QStringLiteral("Erro ao atualizar status do pedido ") + id + QStringLiteral(": ");
  recusaStatus_.reset();
  try {
    // sending the order to the supplier is its approval; the act is held over the write
    const GuardaDeAcesso::Resultado ato =
        status == StatusPedidoCompra::kEnviado
            ? GuardaDeAcesso::exigir({.codigo = QStringLiteral("PURCHASE_ORDER_APPROVE"),
                                      .descricao = QStringLiteral("aprovar pedidos de compra")})
        : status == StatusPedidoCompra::kCancelado
            ? GuardaDeAcesso::exigir({.codigo = QStringLiteral("PURCHASE_ORDER_CANCEL"),
                                      .descricao = QStringLiteral("cancelar pedidos de compra")})
            : GuardaDeAcesso::exigir({.codigo = QStringLiteral("PURCHASE_ORDER_CREATE"),
                                      .descricao = QStringLiteral("alterar pedidos de compra")});
    // The policy callback is optional, and calling an empty std::function throws, so it is tested
    // first. It is asked only after the right was granted and only for cancellations.
    if (status == StatusPedidoCompra::kCancelado && deps_.recusaCancelamento) {
      // A value here means refusal and holds its reason; none lets the cancellation go on to the
      // repository.
      if (const auto recusa = deps_.recusaCancelamento(id)) {
        logCompra(prefixo + *recusa);
        return false;
      }
    }
    if (!deps_.pedidos->atualizarStatus(id, statusLido, status, motivoCancelamento)) return false;
  } catch (const AppException& e) {
    recusaStatus_ = e.mensagem();
    logCompra(prefixo + e.mensagem());
    return false;
  } catch (const std::exception& e) {
    logCompra(prefixo + falhaDeCompra(e));
    return false;
  }
  carregarPedidos();
  return true;
}

// Shares recusaStatus_ with atualizarStatus, so the screen reads one field for both acts, and each
// call wipes the reason left by the other.
bool CompraProvider::encerrarSaldo(const QString& id, const QString& statusLido, const QString& motivo) {
  const QString prefixo = QStringLiteral("Erro ao encerrar o saldo do pedido ") + id + QStringLiteral(": ");
  recusaStatus_.reset();
  try {
    // what the order still awaits is given up as a cancellation is
    const GuardaDeAcesso::Resultado ato =
        GuardaDeAcesso::exigir({.codigo = QStringLiteral("PURCHASE_ORDER_CANCEL"),
                                .descricao = QStringLiteral("encerrar o saldo pendente de pedidos de compra")});
    if (!deps_.pedidos->encerrarSaldo(id, statusLido, motivo)) return false;
  } catch (const AppException& e) {
    recusaStatus_ = e.mensagem();
    logCompra(prefixo + e.mensagem());
    return false;
  } catch (const std::exception& e) {
    recusaStatus_ = QStringLiteral("Não foi possível encerrar o saldo pendente do pedido. Tente novamente.");
    logCompra(prefixo + falhaDeCompra(e));
    return false;
  }
  carregarPedidos();
  return true;
}

// A failed read gives none and a log line; erro_ is left alone because it belongs to the list
// load.
std::optional<PedidoCompraModel> CompraProvider::getPedidoDetalhe(const QString& id) {
  try {
    return deps_.pedidos->getPedidoPorId(id);
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao obter detalhes do pedido ") + id + QStringLiteral(": ") + falhaDeCompra(e));
    return std::nullopt;
  }
}

// An empty list can mean no receipts or a failed read; only the log tells them apart.
QList<PedidoCompraRecebimentoModel> CompraProvider::getRecebimentos(const QString& pedidoId) {
  try {
    return deps_.recebimentos->getRecebimentosPorPedido(pedidoId);
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao carregar recebimentos do pedido ") + pedidoId + QStringLiteral(": ") +
              falhaDeCompra(e));
    return {};
  }
}

// May take two calls. The first goes with alemDoPendenteAceito false; if it is refused for excess
// goods, recebimentoAlemDoPendente() turns true, the screen asks the user, and the same receipt is
// sent again with the flag true.
bool CompraProvider::registrarRecebimento(const QList<PedidoCompraRecebimentoItemModel>& itens,
                                          const PedidoCompraModel& pedido,
                                          const PedidoCompraRecebimentoModel& recebimento, bool alemDoPendenteAceito) {
  recusaRecebimento_.reset();
  // Cleared with the reason, so that a later failure of another kind does not raise the excess
  // question again.
  alemDoPendente_ = false;
  try {
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PURCHASE_RECEIVE"), .descricao = QStringLiteral("receber mercadorias")});
    // Without a callback the store is none, the same as when the callback itself knows no store.
    const std::optional<QString> filial = deps_.filialAtual ? deps_.filialAtual() : std::nullopt;
    if (!deps_.recebimentos->registrarRecebimento(itens, pedido, recebimento, filial, alemDoPendenteAceito))
      return false;
  } catch (const AppException& e) {
    recusaRecebimento_ = e.mensagem();
    // The exception's code, not its text, marks an excess, so the message can be reworded freely.
    alemDoPendente_ = e.codigo() == PedidoCompraRecebimentoRepository::kCodigoAlemDoPendente;
    logCompra(QStringLiteral("Erro ao registrar recebimento do pedido ") + pedido.id + QStringLiteral(": ") +
              e.mensagem());
    return false;
  } catch (const std::exception& e) {
    recusaRecebimento_ = falhaDeCompra(e);
    logCompra(QStringLiteral("Erro ao registrar recebimento do pedido ") + pedido.id + QStringLiteral(": ") +
              falhaDeCompra(e));
    return false;
  }
  // The order list is read again because a receipt can change an order's status, and with it the
  // counters.
  carregarPedidos();
  return true;
}

// A failure keeps the settings already in memory and sends no signal, since nothing changed.
void CompraProvider::carregarConfiguracao() {
  try {
    configuracao_ = deps_.configuracao->getConfiguracao();
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao carregar configurações de compra: ") + falhaDeCompra(e));
    return;
  }
  emit changed();
}

// Has three outcomes: true when saved, false when the write failed, and an exception when the
// guard refuses the right, which the caller must catch.
bool CompraProvider::salvarConfiguracao(const CompraConfiguracaoModel& configuracao) {
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de compras"));
    if (!deps_.configuracao->salvarConfiguracao(configuracao)) return false;
  } catch (const AppException& e) {
    // a refusal is the user's to read on the screen
    if (e.codigo() == GuardaDeAcesso::kCodigoRecusa) throw;
    logCompra(QStringLiteral("Erro ao salvar configurações de compras: ") + e.mensagem());
    return false;
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao salvar configurações de compra: ") + falhaDeCompra(e));
    return false;
  }
  // Memory takes the new settings only after the repository accepted them, and without reading
  // them back.
  configuracao_ = configuracao;
  emit changed();
  return true;
}

// Uses its own loading flag, so the link list and the order list can show progress separately. A
// failure keeps the links loaded before.
void CompraProvider::carregarVinculos(const std::optional<QString>& query) {
  isLoadingVinculos_ = true;
  emit changed();
  try {
    vinculos_ = deps_.vinculos->getTodos(query);
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao carregar vínculos produto-fornecedor: ") + falhaDeCompra(e));
  }
  isLoadingVinculos_ = false;
  emit changed();
}

// A refusal text is kept for the screen only from an AppException; after other failures
// erroVinculo_ stays empty and the caller has just the false.
bool CompraProvider::salvarVinculo(const ProdutoFornecedorModel& vinculo) {
  erroVinculo_.reset();
  try {
    // what a supplier calls a product is part of the product register
    const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("vincular produtos a fornecedores"));
    if (!deps_.vinculos->salvar(vinculo)) return false;
  } catch (const AppException& e) {
    // the program's own words reach the screen; an engine's stay in the log
    erroVinculo_ = e.mensagem();
    logCompra(QStringLiteral("Erro ao salvar vínculo produto-fornecedor: ") + e.mensagem());
    return false;
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao salvar vínculo produto-fornecedor: ") + falhaDeCompra(e));
    return false;
  }
  // Reloads with no query, so a search the list was showing gives way to the full list.
  carregarVinculos();
  return true;
}

// Asks for the same right as saving a link and also reloads the unfiltered list afterwards.
bool CompraProvider::removerVinculo(const QString& id) {
  erroVinculo_.reset();
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("vincular produtos a fornecedores"));
    if (!deps_.vinculos->remover(id)) return false;
  } catch (const AppException& e) {
    // the program's own words reach the screen; an engine's stay in the log
    erroVinculo_ = e.mensagem();
    logCompra(QStringLiteral("Erro ao remover vínculo produto-fornecedor: ") + e.mensagem());
    return false;
  } catch (const std::exception& e) {
    logCompra(QStringLiteral("Erro ao remover vínculo produto-fornecedor: ") + falhaDeCompra(e));
    return false;
  }
  carregarVinculos();
  return true;
}
