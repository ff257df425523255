/*
 * Declares a screen that holds a search text and the notes found with it, and redraws its whole
 * page from the two after every load.
 */
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "models/pre_entrada_model.h"
#include "screens/entrada/entrada_dependencias.h"

class AppOverlayDialog;
class QLineEdit;
class QVBoxLayout;

// The purchase notes already entered into stock, with totals, a search, each note's stored
// XML and the way into its (read-only) classification.
class HistoricoEntradasScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(HistoricoEntradasScreen)

 public:
  explicit HistoricoEntradasScreen(EntradaDependencias deps = {}, QWidget* parent = nullptr);
  ~HistoricoEntradasScreen() override;

  // Set by whoever opens the screen as a page of its own; tratarVoltar() prefers it to the
  // dependencies' onVoltar.
  void setFecharPagina(std::function<void()> fechar) { fecharPagina_ = std::move(fechar); }
  const QList<PreEntradaModel>& lista() const { return lista_; }

  void carregarDados();
  void setBusca(const QString& texto);
  void abrirDetalhes(const PreEntradaModel& pre);
  AppOverlayDialog* exibirXmlOriginal(const PreEntradaModel& pre);
  void tratarVoltar();

  static bool entrou(const PreEntradaModel& pre);

 private:
  void reconstruir();

  EntradaDependencias deps_;
  std::function<void()> fecharPagina_;
  QString busca_;
  QList<PreEntradaModel> lista_;
  QVBoxLayout* raiz_ = nullptr;
  // The page now on show, replaced whole by reconstruir() and null until the first one.
  QWidget* conteudo_ = nullptr;
};
