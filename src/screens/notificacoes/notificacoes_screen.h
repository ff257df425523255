#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/notificacao_model.h"

class AppButton;
class AppSearchField;
class Clock;
class NotificacaoProvider;
class NotificacaoRepository;
class QComboBox;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// The notifications page: the listing with its read-state chips, category and search, and
// the detail view of one notification with its items, action and resolution. The list and
// counters are the notifications holder's; the page keeps only its filters.
class NotificacoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NotificacoesScreen)

 public:
  struct Dependencies {
    QPointer<NotificacaoProvider> provider;
    std::function<void()> onVoltar;
    std::function<void(const QString& rota)> onNavegar;
    // Whether the current user may open a route.
    std::function<bool(const QString& rota)> podeAcessar;
    // For "Marcar como Resolvida"; none: one on the active database.
    std::shared_ptr<NotificacaoRepository> repositorio;
    Clock* clock = nullptr;
  };

  NotificacoesScreen(Dependencies deps, std::optional<NotificacaoModel> notificacaoInicial, QWidget* parent = nullptr);
  ~NotificacoesScreen() override;

  // What tests read.
  int filtroLeitura() const { return filtroLeitura_; }
  const std::optional<NotificacaoModel>& selecionada() const { return selecionada_; }
  bool emDetalhe() const { return selecionada_.has_value(); }

 private:
  void montarListagem();
  void aplicarFiltros();
  void atualizarListagem();
  void abrirDetalhe(const NotificacaoModel& n);
  void montarDetalhe();
  void voltarParaListagem();
  void marcarComoResolvida();
  QDateTime agora() const;
  QWidget* linha(const NotificacaoModel& n, QWidget* parent);

  Dependencies deps_;
  std::optional<NotificacaoModel> selecionada_;
  int filtroLeitura_ = 0;  // 0 all, 1 unread, 2 read
  std::optional<NotificacaoCategoria> categoria_;
  QString textoBusca_;

  QStackedLayout* pilha_ = nullptr;
  QWidget* listagem_ = nullptr;
  QWidget* detalhe_ = nullptr;
  AppButton* marcarTodas_ = nullptr;
  QList<QPushButton*> chips_;
  QComboBox* categorias_ = nullptr;
  AppSearchField* busca_ = nullptr;
  QWidget* tabela_ = nullptr;
  QVBoxLayout* tabelaLayout_ = nullptr;
};
