#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/localidade_models.h"

class Database;

// States and municipalities from `estados` and `municipios`; whenever the tables have no
// matching active row or cannot be read, the built-in list answers. Never throws.
class CidadeRepository {
 public:
  CidadeRepository();  // the process-wide database
  explicit CidadeRepository(std::shared_ptr<Database> database);

  // The active municipality of exactly that name in that state: letter case and accents
  // are folded on both sides here, never a name that merely contains the one sought.
  std::optional<CidadeModel> encontrarPorNomeEUf(const QString& nome, const QString& uf) const;
  // Name (letter case ignored, accents kept) or IBGE code containing the text; at most 50
  // rows from the tables, the whole built-in answer otherwise.
  QList<CidadeModel> buscarCidades(const QString& texto, const std::optional<QString>& estadoSigla = {}) const;
  QList<CidadeModel> getCidadesPorEstado(const QString& uf) const;
  // The IBGE code of the municipality named in that state, else `atual`: a stored code follows
  // the city and state it sits beside, never an earlier choice's.
  std::optional<QString> codigoIbgeDaCidade(const std::optional<QString>& cidade, const QString& uf,
                                            const std::optional<QString>& atual) const;
  QList<EstadoModel> getEstados() const;

  // Lower case without accents, for comparing names.
  static QString dobrarNome(const QString& nome);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
