#pragma once

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "models/session/auth_session_model.h"

class ConfiguracaoProvider;
class MonitorUsuariosProvider;
class UsuarioProvider;
class QCheckBox;
class QDialog;
class QLineEdit;
class QVBoxLayout;

// The manager's view of the company's login sessions: counters, search and filters, the
// sessions table with selection and per-row actions, the latest activities, the session
// detail dialog and the action dialogs. Everything it shows comes from the monitor state.
class MonitorUsuariosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MonitorUsuariosScreen)

 public:
  struct Dependencias {
    // Absent holders are looked up in the main layout the screen is shown in.
    QPointer<MonitorUsuariosProvider> monitor;
    QPointer<UsuarioProvider> usuarios;
    QPointer<ConfiguracaoProvider> configuracoes;
  };
  explicit MonitorUsuariosScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~MonitorUsuariosScreen() override;

  const QSet<QString>& selecionados() const { return selecionados_; }
  void alternarSessao(const QString& id);
  void alternarTodos();
  void limparSelecao();
  void onBuscaAlterada(const QString& texto);

  QDialog* mostrarDetalhes(const AuthSessionModel& s);
  QDialog* mostrarForcarLogout(const AuthSessionModel& s);
  QDialog* mostrarSolicitarLogout(const AuthSessionModel& s);
  QDialog* mostrarForcarLogoutEmMassa(const QList<AuthSessionModel>& sessoes);
  QDialog* mostrarSolicitarLogoutEmMassa(const QList<AuthSessionModel>& sessoes);
  QDialog* mostrarEnviarMensagem(const std::optional<AuthSessionModel>& sessao,
                                 const QList<AuthSessionModel>& preSelecionadas = {});
  QDialog* mostrarBloquear(const QString& targetUsuarioId = {});
  QDialog* confirmarLiberacao();

  // "Sessão: " and the id, cut to 20 characters and "..." when longer.
  static QString textoSessaoId(const QString& id);
  // The company name of the detail dialog.
  QString nomeEmpresa() const;
  MonitorUsuariosProvider* monitor() const;

 private:
  void resolverDependencias();
  void reconstruir();
  QWidget* cabecalho();
  QWidget* kpis();
  QWidget* barraBusca();
  QWidget* tabelaSessoes();
  QWidget* atividadesRecentes();
  QList<AuthSessionModel> sessoesSelecionadasVisiveis() const;
  QString remetente() const;

  Dependencias deps_;
  QSet<QString> selecionados_;
  QTimer buscaDebounce_;
  QLineEdit* busca_ = nullptr;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* corpoLayout_ = nullptr;
  int abaDetalhe_ = 0;
};
