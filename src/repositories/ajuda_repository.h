#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/ajuda_models.h"

class Database;
class DatabaseExecutor;

// The help centre's articles, categories and feedback. The tables are made on first use
// (not by the schema) and, while there is no category at all, filled with the official
// catalogue. Nothing here is synchronised or audited. Blocking; errors reach the caller. The
// views and the readers' opinions are the program's own notes; who may write an article is asked
// by the caller, on the thread that writes.
class AjudaRepository {
 public:
  explicit AjudaRepository(std::shared_ptr<Database> database = {});
  static AjudaRepository& instance();

  void inicializarTabelas() const;
  QList<AjudaCategoriaModel> listarCategorias() const;
  QList<AjudaArtigoModel> listarArtigosPorCategoria(const QString& categoriaId) const;
  QList<AjudaArtigoModel> listarMaisAcessados(int limite) const;
  // Every active article, most viewed first: the editor's list.
  QList<AjudaArtigoModel> listarAtivos() const;
  // Inactive articles too.
  std::optional<AjudaArtigoModel> obterArtigoPorId(const QString& id) const;
  void registrarVisualizacao(const QString& id) const;
  void registrarFeedback(const QString& artigoId, bool ajudou, const std::optional<QString>& observacao) const;
  // The whole row is replaced.
  void salvarArtigo(const AjudaArtigoModel& artigo) const;
  // The database written, for the checks of the act that writes it.
  std::shared_ptr<Database> database() const;
  // Scored search with synonyms, best first; a blank query: the ten most viewed.
  QList<AjudaArtigoModel> pesquisar(const QString& consulta) const;

  // The ten categories and ten articles, in one batch.
  static void semearCatalogoOficial(DatabaseExecutor& db);
  // The terms a normalised query expands to (the query first).
  static QStringList termosDaBusca(const QString& consultaNormalizada);
  static int pontuar(const AjudaArtigoModel& artigo, const QStringList& termos);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
