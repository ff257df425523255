#include "providers/produto_provider.h"

#include <QTimer>

#include <cmath>

#include "core/audit/audit_context.h"
#include "core/utils/log.h"
#include "services/auth/guarda_de_acesso.h"

namespace {

QString erroDoProvider(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

ProdutoProvider::ProdutoProvider(std::shared_ptr<ProdutoRepository> repo, std::function<void()> sincronizar,
                                 QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repo)), sincronizar_(std::move(sincronizar)) {}

ProdutoListagem ProdutoProvider::pagina(int offset) const {
  ProdutoListagem l;
  l.query = query_;
  l.categoriaId = categoriaId_;
  l.filialId = filialId_;
  l.limit = kPagina;
  l.offset = offset;
  return l;
}

bool ProdutoProvider::mostraCusto() const {
  const QString quem = AuditContext::current().usuarioId().value_or(QString());
  if (!visaoDe_ || *visaoDe_ != quem) {
    try {
      visao_ = GuardaDeAcesso::visao();
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[ProdutoProvider] Falha ao ler o perfil do usuário: ") + erroDoProvider(e));
      return false;  // asked again next time
    }
    visaoDe_ = quem;
  }
  return visao_.custoDoEstoque;
}

void ProdutoProvider::carregarProdutos(const std::optional<QString>& query, const std::optional<QString>& categoriaId) {
  visaoDe_.reset();
  isLoading_ = true;
  errorMessage_.reset();
  query_ = query;
  categoriaId_ = categoriaId;
  hasReachedEnd_ = false;
  emit changed();
  Log::info(QStringLiteral("[ProdutoProvider.carregarProdutos] Carregando produtos... (query=\"%1\", "
                           "categoriaId=\"%2\", reset=true)")
                .arg(query_.value_or(QString()), categoriaId_.value_or(QString())));
  try {
    totalProdutos_ = repo_->countTotal(categoriaId_, query_);
    QList<ProdutoModel> lidos = repo_->getAll(pagina(0));
    hasReachedEnd_ = lidos.size() >= totalProdutos_ || lidos.size() < kPagina;
    produtos_ = std::move(lidos);
    Log::info(QStringLiteral("[ProdutoProvider.carregarProdutos] Sucesso! %1 produtos carregados (total no banco: "
                             "%2).")
                  .arg(produtos_.size())
                  .arg(totalProdutos_));
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ProdutoProvider.carregarProdutos] ERRO ao carregar produtos: ") + erroDoProvider(e));
    errorMessage_ = QStringLiteral("Erro ao carregar produtos: ") + erroDoProvider(e);
  }
  isLoading_ = false;
  emit changed();
}

void ProdutoProvider::carregarMaisProdutos() {
  if (isLoadingMore_ || hasReachedEnd_ || isLoading_) return;
  isLoadingMore_ = true;
  emit changed();
  Log::info(QStringLiteral("[ProdutoProvider.carregarMaisProdutos] Carregando mais produtos a partir de offset %1...")
                .arg(produtos_.size()));
  try {
    const QList<ProdutoModel> lidos = repo_->getAll(pagina(static_cast<int>(produtos_.size())));
    if (lidos.isEmpty()) {
      hasReachedEnd_ = true;
    } else {
      produtos_.append(lidos);
      hasReachedEnd_ = produtos_.size() >= totalProdutos_ || lidos.size() < kPagina;
    }
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ProdutoProvider.carregarMaisProdutos] ERRO ao carregar mais produtos: ") +
               erroDoProvider(e));
  }
  isLoadingMore_ = false;
  emit changed();
}

namespace {

GuardaDeAcesso::Pedido pedidoDaPesquisaDoPdv() {
  return {.codigo = QStringLiteral("PDV_SEARCH_PRODUCT"), .descricao = QStringLiteral("pesquisar produtos no PDV")};
}

}  // namespace

std::optional<QString> ProdutoProvider::recusaDaPesquisaDoPdv() {
  return GuardaDeAcesso::recusa(pedidoDaPesquisaDoPdv());
}

QList<ProdutoModel> ProdutoProvider::pesquisarFast() const {
  GuardaDeAcesso::exigir(pedidoDaPesquisaDoPdv());
  ProdutoListagem l;
  l.onlyActive = true;
  return repo_->getAll(l);
}

GuardaDeAcesso::Resultado ProdutoProvider::exigirGestaoDeProdutos() {
  return GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("alterar produtos e preços"));
}

bool ProdutoProvider::salvarProduto(const ProdutoModel& produto, bool editando) {
  isLoading_ = true;
  errorMessage_.reset();
  emit changed();
  Log::info(QStringLiteral("[ProdutoProvider.salvarProduto] Iniciando salvarProduto... id=%1, codigo=%2, "
                           "isEditing=%3")
                .arg(produto.id, produto.codigoInterno, editando ? QStringLiteral("true") : QStringLiteral("false")));
  try {
    // products and their prices are changed by whoever holds the right now
    const auto ato = exigirGestaoDeProdutos();
    // the repository queues the one outbox row of this save, keyed by sync id, in its transaction
    if (editando)
      repo_->update(produto);
    else
      repo_->insert(produto, filialId_);
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ProdutoProvider.salvarProduto] ERRO ao salvar produto: ") + erroDoProvider(e));
    errorMessage_ = erroDoProvider(e).remove(QStringLiteral("Exception: "));
    isLoading_ = false;
    emit changed();
    return false;
  }
  if (sincronizar_) QTimer::singleShot(0, this, [f = sincronizar_] { f(); });
  carregarProdutos();
  isLoading_ = false;
  emit changed();
  return true;
}

bool ProdutoProvider::excluirProduto(const QString& id, const QString& usuario) {
  isLoading_ = true;
  errorMessage_.reset();
  emit changed();
  try {
    const auto ato = exigirGestaoDeProdutos();
    repo_->softDelete(id, usuario);
  } catch (const std::exception& e) {
    errorMessage_ = QStringLiteral("Erro ao excluir produto: ") + erroDoProvider(e);
    isLoading_ = false;
    emit changed();
    return false;
  }
  carregarProdutos();
  return true;
}

bool ProdutoProvider::toggleAtivo(const QString& id) {
  try {
    const auto ato = exigirGestaoDeProdutos();
    repo_->toggleAtivo(id);
  } catch (const std::exception& e) {
    errorMessage_ = QStringLiteral("Erro ao alterar status: ") + erroDoProvider(e);
    emit changed();
    return false;
  }
  carregarProdutos();
  return true;
}

void ProdutoProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  if ((produtos_.isEmpty() && !query_ && !categoriaId_) || recargaAgendada_) return;
  recargaAgendada_ = true;
  QTimer::singleShot(0, this, [this] {
    recargaAgendada_ = false;
    carregarProdutos(query_, categoriaId_);
  });
}

std::optional<ProdutoBuscaResultado> ProdutoProvider::buscarPorCodigoComEmbalagem(const QString& codigo) const {
  return repo_->buscarPorCodigoComEmbalagem(codigo);
}

QString ProdutoProvider::gerarProximoCodigoInterno() const { return repo_->obterProximoCodigoInterno(); }

QList<ProdutoModel> ProdutoProvider::produtosAtivos() const {
  QList<ProdutoModel> out;
  for (const ProdutoModel& p : produtos_)
    if (p.ativo && !p.deletadoEm) out.append(p);
  return out;
}

QList<ProdutoModel> ProdutoProvider::produtosEstoqueBaixo() const {
  QList<ProdutoModel> out;
  for (const ProdutoModel& p : produtos_)
    if (p.ativo && !p.deletadoEm && !std::isnan(p.estoque) && !std::isnan(p.estoqueMinimo) &&
        p.estoque <= p.estoqueMinimo)
      out.append(p);
  return out;
}
