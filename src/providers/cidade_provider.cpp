#include "providers/cidade_provider.h"

#include "repositories/cidade_repository.h"

CidadeProvider::CidadeProvider(std::unique_ptr<CidadeRepository> repository, QObject* parent)
    : AppStateHolder(parent), repository_(repository ? std::move(repository) : std::make_unique<CidadeRepository>()) {}

CidadeProvider::~CidadeProvider() = default;

QList<CidadeModel> CidadeProvider::buscarCidades(const QString& texto, const std::optional<QString>& uf) const {
  return repository_->buscarCidades(texto, uf);
}
