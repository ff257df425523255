#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "models/ajuda_models.h"
#include "providers/app_state_holder.h"

class AjudaRepository;

// The help centre's state: active categories, the six most viewed, the chosen category's
// articles, the last search and the open article. The store works on workers; results
// and `changed()` arrive on this object's thread. Failures are logged and leave the lists
// as they were.
class AjudaProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AjudaProvider)

 public:
  using Feito = std::function<void()>;

  explicit AjudaProvider(AjudaRepository* repository = nullptr, QObject* parent = nullptr);

  const QList<AjudaCategoriaModel>& categorias() const { return categorias_; }
  const QList<AjudaArtigoModel>& maisAcessados() const { return maisAcessados_; }
  // every active article, for the editor; read by carregarTodos() and again after each save
  const QList<AjudaArtigoModel>& todosArtigos() const { return todos_; }
  const QList<AjudaArtigoModel>& artigosCategoria() const { return artigosCategoria_; }
  const QList<AjudaArtigoModel>& resultadosBusca() const { return resultadosBusca_; }
  const std::optional<AjudaCategoriaModel>& categoriaSelecionada() const { return categoriaSelecionada_; }
  const std::optional<AjudaArtigoModel>& artigoAtual() const { return artigoAtual_; }
  bool carregando() const { return carregando_; }
  const QString& termoBusca() const { return termoBusca_; }
  bool emBusca() const { return !termoBusca_.trimmed().isEmpty(); }

  void inicializar(Feito feito = {});
  void carregarTodos(Feito feito = {});
  void selecionarCategoria(const AjudaCategoriaModel& categoria, Feito feito = {});
  // `feito` gets the article found (none when absent or on error).
  void abrirArtigo(const QString& id, std::function<void(std::optional<AjudaArtigoModel>)> feito = {});
  void pesquisar(const QString& consulta, Feito feito = {});
  void limparBusca();
  void enviarFeedback(const QString& artigoId, bool ajudou, const std::optional<QString>& observacao = {},
                      Feito feito = {});
  // On a worker: writes the article, reads it back, then reloads the lists. `feito` gets
  // none once the row reads back, or the error's text. An article already stored keeps
  // its counters as they are in the file and its version goes up by one: the form does
  // not show them, and views counted while it was open are not lost.
  void salvarArtigo(const AjudaArtigoModel& artigo, std::function<void(std::optional<QString> erro)> feito = {});

 private:
  AjudaRepository& repo() const;

  AjudaRepository* repository_;
  QList<AjudaCategoriaModel> categorias_;
  QList<AjudaArtigoModel> maisAcessados_;
  QList<AjudaArtigoModel> todos_;
  QList<AjudaArtigoModel> artigosCategoria_;
  QList<AjudaArtigoModel> resultadosBusca_;
  std::optional<AjudaCategoriaModel> categoriaSelecionada_;
  std::optional<AjudaArtigoModel> artigoAtual_;
  bool carregando_ = false;
  QString termoBusca_;
  quint64 geracaoBusca_ = 0;
  bool buscando_ = false;
};
