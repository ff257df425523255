/*
 * Pages through the suppliers and writes them under one access right. carregarFornecedores
 * restarts the list at the first page, carregarMaisFornecedores appends to it, and a successful
 * write goes back through the former. carregando_, carregandoMais_ and fim_ together decide
 * whether another page may be asked for.
 */
#include "providers/fornecedor_provider.h"

#include "services/auth/guarda_de_acesso.h"

#include "core/utils/log.h"

FornecedorProvider::FornecedorProvider(std::shared_ptr<FornecedorRepository> repository, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repository)) {}

FornecedorProvider::~FornecedorProvider() = default;

void FornecedorProvider::carregarFornecedores() {
  carregando_ = true;
  fim_ = false;
  emit changed();
  try {
    total_ = repo_->countFornecedores();
    fornecedores_ = repo_->getFornecedores(true, kTamanhoPagina, 0);
    // The list is complete when it reaches the count or when the page came back short; a total of
    // 0 ends it at once.
    fim_ = fornecedores_.size() >= total_ || fornecedores_.size() < kTamanhoPagina;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[COMPRAS] Erro ao carregar fornecedores: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  emit changed();
}

void FornecedorProvider::carregarMaisFornecedores() {
  // The flags are checked before the signal below, so a listener that asks again during the load
  // is turned away.
  if (carregando_ || carregandoMais_ || fim_) return;
  carregandoMais_ = true;
  emit changed();
  try {
    const QList<FornecedorModel> pagina =
        repo_->getFornecedores(true, kTamanhoPagina, static_cast<int>(fornecedores_.size()));
    if (pagina.isEmpty()) {
      fim_ = true;
    } else {
      fornecedores_ << pagina;
      fim_ = fornecedores_.size() >= total_ || pagina.size() < kTamanhoPagina;
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[COMPRAS] Erro ao carregar mais fornecedores: ") + QString::fromUtf8(e.what()));
  }
  carregandoMais_ = false;
  emit changed();
}

bool FornecedorProvider::salvarFornecedor(const FornecedorModel& fornecedor) {
  carregando_ = true;
  erro_.reset();
  emit changed();
  try {
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("SUPPLIER_MANAGE"), .descricao = QStringLiteral("cadastrar e alterar fornecedores")});
    if (repo_->exists(fornecedor.id))
      repo_->update(fornecedor);
    else
      repo_->insert(fornecedor);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[COMPRAS] Erro ao salvar fornecedor: ") + QString::fromUtf8(e.what()));
    erro_ = QString::fromUtf8(e.what());
    // Lowered by hand only on failure: on success carregarFornecedores lowers it after reading.
    // Left up, it would block further pages.
    carregando_ = false;
    emit changed();
    return false;
  }
  carregarFornecedores();
  return true;
}

bool FornecedorProvider::excluirFornecedor(const QString& id) {
  carregando_ = true;
  erro_.reset();
  emit changed();
  try {
    const auto direito = GuardaDeAcesso::exigir(
        {.codigo = QStringLiteral("SUPPLIER_MANAGE"), .descricao = QStringLiteral("excluir fornecedores")});
    repo_->deleteSoft(id);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[COMPRAS] Erro ao excluir fornecedor: ") + QString::fromUtf8(e.what()));
    erro_ = QString::fromUtf8(e.what());
    carregando_ = false;
    emit changed();
    return false;
  }
  // The reload returns the list to its first page, even if more had been loaded; its own failure
  // is only logged and the answer stays true.
  carregarFornecedores();
  return true;
}
