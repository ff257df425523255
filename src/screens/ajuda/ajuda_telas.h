#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/ajuda_models.h"

class AjudaProvider;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;

// The help pages: the centre (search, most viewed, one card per module), a module's
// articles with a local filter, and one article as a guided tutorial with its feedback.
// Everything comes from the help holder; the pages open one another over the window.
struct AjudaDependencias {
  QPointer<AjudaProvider> provider;
  // Opens a screen of the main layout; none: articles offer no "Ir para esta tela".
  std::function<void(const QString& rota)> onNavegar;
  // Whether the logged-in user is an administrator (none: not); they get "Gerenciar Ajuda".
  std::function<bool()> ehAdministrador;
};

class CentralAjudaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CentralAjudaScreen)

 public:
  CentralAjudaScreen(AjudaDependencias deps, std::function<void()> onVoltar, QWidget* parent = nullptr);
  QLineEdit* busca() const { return busca_; }
  bool podeGerenciar() const { return deps_.ehAdministrador && deps_.ehAdministrador(); }
  // The article editor over this page; refused to a user who is not an administrator.
  Q_INVOKABLE void abrirGerenciamento();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  void abrirArtigo(const QString& id);
  void abrirCategoria(const AjudaCategoriaModel& c);

  AjudaDependencias deps_;
  std::function<void()> onVoltar_;
  QLineEdit* busca_ = nullptr;
  QWidget* gerenciar_ = nullptr;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* corpoLayout_ = nullptr;
};

class AjudaCategoriaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AjudaCategoriaScreen)

 public:
  AjudaCategoriaScreen(AjudaDependencias deps, AjudaCategoriaModel categoria, std::function<void()> fechar,
                       QWidget* parent = nullptr);
  QLineEdit* filtro() const { return filtro_; }
  // Trimmed and lower-cased: what the list is narrowed by.
  const QString& filtroAtual() const { return filtroAtual_; }
  static bool passaNoFiltro(const AjudaArtigoModel& a, const QString& filtro);

 private:
  void redesenhar();

  AjudaDependencias deps_;
  AjudaCategoriaModel categoria_;
  std::function<void()> fechar_;
  QLineEdit* filtro_ = nullptr;
  QString filtroAtual_;
  QWidget* lista_ = nullptr;
  QVBoxLayout* listaLayout_ = nullptr;
};

class AjudaArtigoScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AjudaArtigoScreen)

 public:
  AjudaArtigoScreen(AjudaDependencias deps, QString artigoId, std::function<void()> fechar, QWidget* parent = nullptr);
  bool feedbackEnviado() const { return feedbackEnviado_; }
  const std::optional<AjudaArtigoModel>& artigo() const { return artigo_; }
  static QString tituloRelacionado(const QString& id);

 private:
  void montar();
  void responder(bool ajudou, const std::optional<QString>& observacao);
  void perguntarMelhoria();

  AjudaDependencias deps_;
  QString artigoId_;
  std::function<void()> fechar_;
  // the page's own article: a related page opened in front does not replace it
  std::optional<AjudaArtigoModel> artigo_;
  bool naoEncontrado_ = false;
  bool feedbackEnviado_ = false;
  bool ajudou_ = false;
  QWidget* conteudo_ = nullptr;
};

// Opens one article over the window of `contexto`, read through the main layout's help
// holder; false when there is none to read it from.
bool abrirArtigoDeAjuda(QWidget* contexto, const QString& artigoId);

// The module's entry: the centre over the main layout's page.
QWidget* criarCentralAjuda(QWidget* contexto);

// The module an article belongs to, as its tag and breadcrumb show it ("configuracoes" is
// "CONFIGURAÇÕES"); the stored key stays as it is.
QString rotuloModuloAjuda(const QString& moduloKey);
