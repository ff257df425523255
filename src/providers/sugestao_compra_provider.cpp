/*
 * Holds the current purchase suggestion and lets the screen generate, filter, approve and convert
 * it. Calls run synchronously on the caller's thread and announce their result through `changed`.
 * The edits change the lines of sugestaoAtual_ in place and then write each one through
 * gravarItem. Loading, generating and converting report failures in erro_, while a failed line
 * write is only logged.
 */
#include "providers/sugestao_compra_provider.h"

#include "services/auth/guarda_de_acesso.h"

#include "core/utils/log.h"
#include "repositories/sugestao_compra_repository.h"
#include "services/compras/sugestao_compra_service.h"

namespace {

void logSugestao(const QString& linha) { Log::warn(QStringLiteral("[COMPRAS] ") + linha); }

QString textoDaFalha(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

SugestaoCompraProvider::SugestaoCompraProvider(std::shared_ptr<SugestaoCompraService> servico,
                                               std::shared_ptr<SugestaoCompraRepository> repositorio, QObject* parent)
    : AppStateHolder(parent), servico_(std::move(servico)), repositorio_(std::move(repositorio)) {}

SugestaoCompraProvider::~SugestaoCompraProvider() = default;

// A failed load leaves the suggestion already held in place and only sets erro_.
void SugestaoCompraProvider::carregarUltimaSugestao() {
  isLoading_ = true;
  erro_.reset();
  emit changed();
  try {
    sugestaoAtual_ = repositorio_->getUltimaSugestao();
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao carregar última sugestão: ") + textoDaFalha(e);
    logSugestao(*erro_);
  }
  isLoading_ = false;
  emit changed();
}

bool SugestaoCompraProvider::gerarSugestao(const std::optional<QString>& usuarioId) {
  isLoading_ = true;
  erro_.reset();
  emit changed();
  try {
    // the suggestion is the first step of the purchase orders it becomes
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PURCHASE_ORDER_CREATE"), .descricao = QStringLiteral("gerar sugestões de compra")});
    SugestaoCompraModel nova = servico_->gerarSugestao(usuarioId);
    // Stored before it becomes the current one: if saving throws, the previous suggestion stays on
    // screen and no unsaved one replaces it.
    repositorio_->salvarSugestao(nova, nova.itens);
    sugestaoAtual_ = std::move(nova);
  } catch (const std::exception& e) {
    erro_ = QStringLiteral("Erro ao gerar sugestão analítica de compras: ") + textoDaFalha(e);
    logSugestao(*erro_);
    isLoading_ = false;
    emit changed();
    return false;
  }
  isLoading_ = false;
  emit changed();
  return true;
}

// A line must pass all three filters. kTodos, a missing or empty supplier and a blank search each
// let everything through. The search ignores case and outer spaces and matches any part of the
// description, code or supplier name, so " Caf " finds "CAFÉ".
bool SugestaoCompraProvider::passaFiltros(const SugestaoCompraItemModel& i) const {
  if (filtroCriticidade_ != CriticidadeSugestao::kTodos && i.criticidade != filtroCriticidade_) return false;
  if (filtroFornecedor_ && !filtroFornecedor_->isEmpty() && i.fornecedorId != *filtroFornecedor_) return false;
  const QString termo = busca_.trimmed().toLower();
  if (termo.isEmpty()) return true;
  return i.produtoDescricao.value_or(QString()).toLower().contains(termo) ||
         i.produtoCodigo.value_or(QString()).toLower().contains(termo) ||
         i.fornecedorNome.value_or(QString()).toLower().contains(termo);
}

QList<SugestaoCompraItemModel> SugestaoCompraProvider::itensFiltrados() const {
  QList<SugestaoCompraItemModel> out;
  if (!sugestaoAtual_) return out;
  for (const SugestaoCompraItemModel& i : sugestaoAtual_->itens)
    if (passaFiltros(i)) out << i;
  return out;
}

void SugestaoCompraProvider::definirFiltroCriticidade(const QString& valor) {
  filtroCriticidade_ = valor;
  emit changed();
}

void SugestaoCompraProvider::definirFiltroFornecedor(const std::optional<QString>& fornecedorId) {
  filtroFornecedor_ = fornecedorId;
  emit changed();
}

void SugestaoCompraProvider::definirBusca(const QString& texto) {
  busca_ = texto;
  emit changed();
}

// The pointer leads into the list of sugestaoAtual_, so changes made through it alter the held
// suggestion. It is valid only until that suggestion is replaced; null means no suggestion or no
// such id.
SugestaoCompraItemModel* SugestaoCompraProvider::item(const QString& id) {
  if (!sugestaoAtual_) return nullptr;
  for (SugestaoCompraItemModel& i : sugestaoAtual_->itens)
    if (i.id == id) return &i;
  return nullptr;
}

// Exceptions stop here and erro_ is not touched, so callers carry on and still emit `changed`.
void SugestaoCompraProvider::gravarItem(const SugestaoCompraItemModel& i) {
  try {
    const GuardaDeAcesso::Resultado ato =
        GuardaDeAcesso::exigir({.codigo = QStringLiteral("PURCHASE_ORDER_CREATE"),
                                .descricao = QStringLiteral("alterar sugestões de compra")});
    repositorio_->atualizarItem(i);
  } catch (const std::exception& e) {
    // the change stays in memory; the next change of the line writes it again
    logSugestao(QStringLiteral("Erro ao gravar item da sugestão ") + i.id + QStringLiteral(": ") + textoDaFalha(e));
  }
}

// Touches only the lines the current filters show; hidden ones keep their approval. Each line is
// written separately, so one failed write does not stop the rest, and `changed` is emitted once at
// the end.
void SugestaoCompraProvider::selecionarTodos(bool aprovado) {
  if (!sugestaoAtual_) return;
  for (SugestaoCompraItemModel& i : sugestaoAtual_->itens) {
    if (!passaFiltros(i)) continue;
    i.aprovadoParaPedido = aprovado;
    // An approved line needs a quantity to order. With nothing approved yet, a suggestion of 12
    // gives 12 and a suggestion of 0 gives 1; a quantity of 5 already set is kept. Withdrawing
    // approval leaves the quantity alone.
    if (aprovado && i.quantidadeAprovada <= 0)
      i.atualizarQuantidadeAprovada(i.quantidadeSugerida > 0 ? i.quantidadeSugerida : 1);
    gravarItem(i);
  }
  emit changed();
}

void SugestaoCompraProvider::toggleItemAprovado(const QString& itemId, bool aprovado) {
  SugestaoCompraItemModel* i = item(itemId);
  if (!i) return;
  i->aprovadoParaPedido = aprovado;
  if (aprovado && i->quantidadeAprovada <= 0)
    i->atualizarQuantidadeAprovada(i->quantidadeSugerida > 0 ? i->quantidadeSugerida : 1);
  gravarItem(*i);
  emit changed();
}

// The quantity drives the approval: 3 approves the line and 0 withdraws it.
void SugestaoCompraProvider::atualizarQuantidadeItem(const QString& itemId, double quantidade) {
  SugestaoCompraItemModel* i = item(itemId);
  if (!i) return;
  i->atualizarQuantidadeAprovada(quantidade);
  if (quantidade > 0)
    i->aprovadoParaPedido = true;
  else if (quantidade == 0)
    i->aprovadoParaPedido = false;
  gravarItem(*i);
  emit changed();
}

QList<PedidoCompraModel> SugestaoCompraProvider::converterEmPedidos(const std::optional<QString>& usuarioId,
                                                                    const std::optional<QString>& usuarioNome,
                                                                    bool confirmarNovaConversao) {
  if (!sugestaoAtual_) return {};
  emit changed();
  QList<PedidoCompraModel> pedidos;
  try {
    const GuardaDeAcesso::Resultado ato = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("PURCHASE_ORDER_CREATE"), .descricao = QStringLiteral("criar pedidos de compra")});
    pedidos = servico_->converterSugestaoEmPedidos(*sugestaoAtual_, usuarioId, usuarioNome, confirmarNovaConversao);
  } catch (const std::exception& e) {
    // The suggestion keeps its status on failure. The bare `throw` passes on the original
    // exception with its own type, so the caller can recognize the already-processed refusal and
    // ask for confirmation.
    erro_ = QStringLiteral("Erro ao converter sugestão em pedidos de compra: ") + textoDaFalha(e);
    logSugestao(*erro_);
    emit changed();
    throw;
  }
  erro_.reset();
  // Reached only after the service has returned, this brings the copy in memory in line with the
  // stored suggestion without reading it again.
  sugestaoAtual_ = sugestaoAtual_->comStatus(StatusSugestaoCompra::kProcessada);
  emit changed();
  return pedidos;
}
