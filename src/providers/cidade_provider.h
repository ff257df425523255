#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/localidade_models.h"
#include "providers/app_state_holder.h"

#include "repositories/cidade_repository.h"

// The app-wide entry of the municipality searches of the pickers; it keeps no results.
class CidadeProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CidadeProvider)

 public:
  explicit CidadeProvider(std::unique_ptr<CidadeRepository> repository = {}, QObject* parent = nullptr);
  ~CidadeProvider() override;

  QList<CidadeModel> buscarCidades(const QString& texto, const std::optional<QString>& uf = std::nullopt) const;
  CidadeRepository& repository() const { return *repository_; }

 private:
  std::unique_ptr<CidadeRepository> repository_;
};
