/*
 * Declares a widget that keeps two promotion lists, the search text, the situation filter and the
 * selected row as its state, with getters that read that state without changing it. Requests come
 * in through the public methods or the row menu, whose chosen value goes with its promotion to
 * executarAcao. Whether the form is showing is derived from the form pointer and not stored
 * separately.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/promocao_model.h"
#include "screens/promocoes/promocoes_dependencias.h"

class AppOverlayDialog;
class AppFilterDropdown;
class AppListKeyboardNavigator;
class AppStatusBadge;
class ListActionBar;
class PromocaoFormPage;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The promotions ("campanhas") of the company: figures over all of them, the list by
// situation and search, and per promotion edit, cancel, archive and shelf labels. The
// promotion form takes the list's place while it is open.
class PromocoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PromocoesScreen)

 public:
  // The constructor can be called with no arguments, and explicit keeps a bare product id from
  // turning into a screen silently.
  explicit PromocoesScreen(std::optional<QString> produtoIdInicial = std::nullopt, PromocoesDependencias deps = {},
                           QWidget* parent = nullptr);
  ~PromocoesScreen() override;

  void carregarPromocoes();
  void abrirFormulario(const std::optional<PromocaoModel>& promocao);
  void abrirFormularioComProduto(const QString& produtoId);
  void fecharFormulario(bool recarregar = false);
  AppOverlayDialog* cancelarPromocao(const PromocaoModel& promocao);
  AppOverlayDialog* excluirPromocao(const PromocaoModel& promocao);
  void imprimirEtiquetasDaPromocao(const PromocaoModel& promocao);
  void setBusca(const QString& texto);
  void setFiltroSituacao(const QString& codigo);
  void selecionar(int indice);

  // The badge of a situation: text upper-cased, colours by situation.
  static AppStatusBadge* buildStatusBadge(StatusPromocao situacao, QWidget* parent = nullptr);
  // The row menu's values ("etiquetas", "editar", "cancelar", "excluir") for a situation.
  static QStringList acoesDoMenu(StatusPromocao situacao);

  const QList<PromocaoModel>& mostradas() const { return mostradas_; }
  const QList<PromocaoModel>& todas() const { return todas_; }
  QString filtroSituacao() const { return filtro_; }
  int linhaSelecionada() const { return selecionada_; }
  bool carregando() const { return carregando_; }
  // The QPointer clears itself when the form is destroyed, so this needs no flag. A form waiting
  // on deleteLater() still counts as showing unless form_ is cleared first.
  bool mostrandoFormulario() const { return !form_.isNull(); }
  PromocaoFormPage* formulario() const;
  ListActionBar* barra() const { return barra_; }
  QWidget* lista() const { return lista_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resolver();
  void construirLista();
  void redesenhar();
  void abrirMenu(int indice, QWidget* ancora);
  void executarAcao(const QString& acao, const PromocaoModel& promocao);
  void aoEsc();
  QList<ProdutoModel> produtosDaPromocao(const PromocaoModel& promocao) const;
  QWidget* linha(int indice, const PromocaoModel& p, const QDateTime& agora);

  PromocoesDependencias deps_;
  std::optional<QString> produtoIdInicial_;
  bool resolvido_ = false;
  // Starts true, so carregando() already reports loading before a first load has run.
  bool carregando_ = true;
  QString busca_;
  QString filtro_ = QStringLiteral("TODAS");
  // An index starting at 0, which is also its value while the list is empty; check it against the
  // list size before using it.
  int selecionada_ = 0;
  QList<PromocaoModel> mostradas_;
  QList<PromocaoModel> todas_;
  QStackedWidget* pilha_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* resumo_ = nullptr;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* situacao_ = nullptr;
  QWidget* limpar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* linhas_ = nullptr;
  AppListKeyboardNavigator* navegador_ = nullptr;
  QPointer<PromocaoFormPage> form_;
};
