/*
 * Keeps a paged list of stock movements for one branch, search text and kind filter, and runs the
 * operations that change stock. A change of filter or branch replaces the list from its first
 * page, while asking for more appends to it. The writes all pass through operar(), which turns an
 * exception into an error text and reloads the list after a success. The loading and end flags are
 * shared by these paths and decide whether another page may be fetched.
 */
#include "providers/estoque_provider.h"

#include <QMetaObject>

#include "core/utils/log.h"
#include "repositories/estoque_repository.h"
#include "services/auth/guarda_de_acesso.h"

EstoqueProvider::EstoqueProvider(std::shared_ptr<EstoqueRepository> repository, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repository)) {}

EstoqueProvider::~EstoqueProvider() = default;

// Replaces the list with the first page. A failure is only logged: the rows and total already held
// stay, and erro_ is not touched.
void EstoqueProvider::carregarMovimentacoes() {
  isLoading_ = true;
  chegouAoFim_ = false;
  emit changed();
  try {
    // Both queries finish before the total or the list is assigned, so a throw in either can't
    // leave a new total beside old rows.
    const int total = repo_->countHistoricoGeral(filialId_, searchQuery_, filtroTipo_);
    QList<MovimentacaoEstoqueModel> pagina = repo_->getHistoricoGeral(filialId_, 0, searchQuery_, filtroTipo_);
    totalMovimentacoes_ = total;
    // With pages of 50, a total of 120 leaves more to fetch and a total of 30 ends the list. A
    // short page also ends it, whatever the total says. This must run before the page is moved
    // away.
    chegouAoFim_ = pagina.size() >= totalMovimentacoes_ || pagina.size() < EstoqueRepository::kTamanhoPagina;
    movimentacoes_ = std::move(pagina);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao carregar movimentações: ") + QString::fromUtf8(e.what()));
  }
  isLoading_ = false;
  emit changed();
}

void EstoqueProvider::carregarMaisMovimentacoes() {
  // Refusing during a full load keeps a page from being added to a list about to be replaced. The
  // flag is set before changed(), so a listener that asks for more again returns here.
  if (isLoadingMore_ || chegouAoFim_ || isLoading_) return;
  isLoadingMore_ = true;
  emit changed();
  try {
    // The number of rows held is the starting point: after 50 rows the next request begins past
    // them.
    const QList<MovimentacaoEstoqueModel> pagina =
        repo_->getHistoricoGeral(filialId_, movimentacoes_.size(), searchQuery_, filtroTipo_);
    // Ends the paging even if the total promised more rows; otherwise each request would come back
    // empty again.
    if (pagina.isEmpty()) {
      chegouAoFim_ = true;
    } else {
      movimentacoes_ << pagina;
      chegouAoFim_ = movimentacoes_.size() >= totalMovimentacoes_ || pagina.size() < EstoqueRepository::kTamanhoPagina;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ESTOQUE] Erro ao carregar mais movimentações: ") + QString::fromUtf8(e.what()));
  }
  isLoadingMore_ = false;
  emit changed();
}

void EstoqueProvider::setFiltroTipo(const QString& tipo) {
  filtroTipo_ = tipo;
  carregarMovimentacoes();
}

void EstoqueProvider::setSearchQuery(const QString& busca) {
  searchQuery_ = busca;
  carregarMovimentacoes();
}

void EstoqueProvider::atualizarFilial(const std::optional<QString>& filialId) {
  if (filialId == filialId_) return;
  filialId_ = filialId;
  if (movimentacoes_.isEmpty() && totalMovimentacoes_ <= 0) return;
  // Queued, so the reload runs from the event loop after the caller has returned, and it is
  // dropped if this object is destroyed first. The branch is read when it runs, so two quick
  // changes both load the last one.
  QMetaObject::invokeMethod(
      this, [this] { carregarMovimentacoes(); }, Qt::QueuedConnection);
}

// Runs the operation at once, which is why callers may capture their arguments by reference. The
// result tells about the write alone: if the reload after it fails, the answer is still true.
template <typename F>
bool EstoqueProvider::operar(F&& operacao) {
  isLoading_ = true;
  erro_.reset();
  emit changed();
  bool ok = false;
  try {
    ok = operacao();
  } catch (const std::exception& e) {
    erro_ = QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[ESTOQUE] Operação de estoque recusada: ") + *erro_);
    ok = false;
  }
  if (ok) {
    carregarMovimentacoes();  // clears the flag and notifies
    return true;
  }
  isLoading_ = false;
  emit changed();
  return false;
}

namespace {

// An adjustment sets the balance to the figure given, whatever the moves before it: the right of
// a direct edit of the balance, not the manual move's.
GuardaDeAcesso::Resultado exigirEdicaoDeSaldo(const EstoqueRepository& repo) {
  return GuardaDeAcesso::exigir({.codigo = QStringLiteral("STOCK_BALANCE_EDIT"),
                                 .descricao = QStringLiteral("alterar diretamente o saldo de estoque")},
                                repo.db());
}

}  // namespace

// An adjustment asks for the balance-edit right, other kinds for the manual-move right. The check
// sits inside the operation so that an exception from it ends up in erro_ and the write is not
// reached.
bool EstoqueProvider::lancarMovimentacaoManual(const QString& motivo, const QString& produtoId,
                                               TipoMovimentacaoEstoque tipo, double quantidade) {
  return operar([&] {
    const auto direito =
        tipo == TipoMovimentacaoEstoque::AJUSTE
            ? exigirEdicaoDeSaldo(*repo_)
            : GuardaDeAcesso::exigir({.codigo = QStringLiteral("STOCK_MANUAL_ADJUST"),
                                      .descricao = QStringLiteral("lançar entradas e saídas manuais de estoque")},
                                     repo_->db());
    return repo_->registrarMovimentacaoManual(produtoId, tipo, quantidade, motivo, filialId_);
  });
}

bool EstoqueProvider::realizarAcertoInventario(const QString& motivo, const QString& produtoId,
                                               double quantidadeContada) {
  const QString texto = motivo.trimmed().isEmpty() ? EstoqueRepository::kMotivoInventario : motivo;
  // Cleared before operar() first notifies, so no listener sees the previous count while the new
  // one is being saved.
  ultimaContagem_.reset();
  return operar([&] {
    const auto direito = exigirEdicaoDeSaldo(*repo_);
    // Stored before operar() reloads, so the count is already there when changed() is emitted.
    ultimaContagem_ = repo_->registrarContagem(produtoId, quantidadeContada, texto, filialId_);
    return true;
  });
}

bool EstoqueProvider::estornarMovimentacao(const QString& movimentacaoId) {
  return operar([&] {
    const auto direito = GuardaDeAcesso::exigir({.codigo = QStringLiteral("STOCK_MANUAL_REVERSE"),
                                                 .descricao = QStringLiteral("estornar movimentos manuais de estoque")},
                                                repo_->db());
    return repo_->estornarMovimentacaoManual(movimentacaoId);
  });
}
