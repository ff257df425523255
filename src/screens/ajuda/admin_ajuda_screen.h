#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/widgets/app_dialog.h"
#include "models/ajuda_models.h"
#include "screens/ajuda/ajuda_telas.h"

class QLineEdit;
class QVBoxLayout;

// The texts of the article form, as typed.
struct AjudaArtigoFormCampos {
  QString titulo;
  QString descricao;
  QString ondeEncontrar;
  QString rota;
  QString resultadoEsperado;
  QString palavrasChave;
};

// The article the form saves: the existing one with the typed texts, or a new one in the
// products category with the starter steps. None when the title is blank.
std::optional<AjudaArtigoModel> montarArtigoDoFormulario(const AjudaArtigoFormCampos& campos,
                                                         const std::optional<AjudaArtigoModel>& existente,
                                                         const QDateTime& agora, const QString& novoId);

// Administrators' page of the help centre: the most viewed articles with their counters,
// a filter by title or module, and the form that creates or edits an article.
class AdminAjudaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AdminAjudaScreen)

 public:
  AdminAjudaScreen(AjudaDependencias deps, std::function<void()> onVoltar, QWidget* parent = nullptr);

  QLineEdit* filtro() const { return filtro_; }
  const QString& filtroAtual() const { return filtroAtual_; }
  static bool passaNoFiltro(const AjudaArtigoModel& a, const QString& filtro);
  // The form for `artigo`, or for a new article when none.
  void abrirFormArtigo(const std::optional<AjudaArtigoModel>& artigo = std::nullopt);
  AppDialog* formulario() const { return form_.data(); }

 private:
  void redesenhar();

  AjudaDependencias deps_;
  std::function<void()> onVoltar_;
  QLineEdit* filtro_ = nullptr;
  QString filtroAtual_;
  QWidget* lista_ = nullptr;
  QVBoxLayout* listaLayout_ = nullptr;
  QPointer<AppDialog> form_;
};
