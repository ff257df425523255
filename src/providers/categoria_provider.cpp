#include "providers/categoria_provider.h"

#include "services/auth/guarda_de_acesso.h"

CategoriaProvider::CategoriaProvider(std::shared_ptr<CategoriaRepository> repo, QObject* parent)
    : AppStateHolder(parent), repo_(std::move(repo)) {}

void CategoriaProvider::carregarCategorias() {
  isLoading_ = true;
  errorMessage_.reset();
  emit changed();
  try {
    categorias_ = repo_->getAll();
  } catch (const std::exception& e) {
    errorMessage_ = QStringLiteral("Erro ao carregar categorias: ") + QString::fromUtf8(e.what());
  }
  isLoading_ = false;
  emit changed();
}

bool CategoriaProvider::salvarCategoria(const CategoriaModel& categoria, bool editando) {
  isLoading_ = true;
  errorMessage_.reset();
  emit changed();
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(editando ? QStringLiteral("alterar categorias")
                                                                     : QStringLiteral("cadastrar categorias"));
    if (editando)
      repo_->update(categoria);
    else
      repo_->insert(categoria);
  } catch (const std::exception& e) {
    errorMessage_ = QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: "));
    isLoading_ = false;
    emit changed();
    return false;
  }
  carregarCategorias();
  return true;
}

bool CategoriaProvider::excluirCategoria(const QString& id) {
  isLoading_ = true;
  errorMessage_.reset();
  emit changed();
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("excluir categorias"));
    repo_->softDelete(id);
  } catch (const std::exception& e) {
    errorMessage_ = QStringLiteral("Erro ao excluir categoria: ") + QString::fromUtf8(e.what());
    isLoading_ = false;
    emit changed();
    return false;
  }
  carregarCategorias();
  return true;
}

QList<CategoriaModel> CategoriaProvider::categoriasAtivas() const {
  QList<CategoriaModel> out;
  for (const CategoriaModel& c : categorias_)
    if (c.ativo && !c.deletadoEm) out.append(c);
  return out;
}
