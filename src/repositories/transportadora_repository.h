#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/transportadora_model.h"
#include "repositories/transporte_cadastro.h"

// The carriers (`transportadoras`). Blocking; database errors reach the caller. The search
// text is only ever a bound argument.
class TransportadoraRepository {
 public:
  struct Estatisticas {
    int ativas = 0;
    int inativas = 0;
    int total = 0;
  };

  explicit TransportadoraRepository(TransporteDependencias deps = {}) : deps_(std::move(deps)) {}

  // Not deleted; active first, then by legal name. A search with a digit or letter-CNPJ also
  // matches the canonical document.
  QList<TransportadoraModel> listar(std::optional<bool> ativo = std::nullopt,
                                    const std::optional<QString>& busca = std::nullopt) const;
  Estatisticas obterEstatisticas() const;
  // Returns the record as stored (a new one gets its id).
  TransportadoraModel salvar(const TransportadoraModel& t) const;
  void excluir(const QString& id) const;
  void alternarStatus(const QString& id, bool ativo) const;

 private:
  TransporteDependencias deps_;
};
