#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/empresa_da_loja.h"
#include "models/notificacao_model.h"
#include "models/usuario_model.h"
#include "providers/app_state_holder.h"
#include "providers/main_layout_holder_roles.h"
#include "repositories/notificacao_repository.h"

class Clock;

// The notifications of the logged-in user: at most 100, newest first, with the counters
// the header badge and the notifications page show. Nothing happens until the main layout
// hands over the company and the user; then every 45 s a scan pass runs and the list is
// reloaded only when the unread count moved. Database work runs on workers; results and
// `changed()` arrive on this object's thread.
class NotificacaoProvider : public AppStateHolder, public ContadorDeNotificacoes {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NotificacaoProvider)

 public:
  // A scan pass for the company, store and terminal (blocking; runs on a worker).
  using Varredura = std::function<void(const QString&, const std::optional<QString>&, const std::optional<QString>&)>;
  // The user of an id as the users holder has it.
  using ResolverUsuario = std::function<std::optional<UsuarioModel>(const QString& usuarioId)>;
  using Feito = std::function<void()>;

  explicit NotificacaoProvider(std::shared_ptr<NotificacaoRepository> repository = {}, Varredura varredura = {},
                               ResolverUsuario resolver = {}, Clock* clock = nullptr, QObject* parent = nullptr);
  ~NotificacaoProvider() override;

  static constexpr int kLimite = 100;
  static constexpr int kIntervaloMs = 45000;

  const QList<NotificacaoModel>& notificacoes() const { return notificacoes_; }
  const QMap<QString, int>& contadores() const { return contadores_; }
  bool carregando() const { return carregando_; }
  bool contextoCompleto() const { return !empresaId_.isEmpty() && usuario_.has_value(); }
  const std::optional<UsuarioModel>& usuario() const { return usuario_; }

  // (Re)starts the refresh timer; a tick without context does nothing.
  void inicializar(int intervaloMs = kIntervaloMs);
  void dispose();

  // ContadorDeNotificacoes
  int naoLidas() const override { return naoLidas_; }
  void sincronizarContexto(const QString& empresaId, const std::optional<QString>& filialId,
                           const std::optional<QString>& terminalId, const QString& usuarioId) override;

  void sincronizarContexto(const QString& empresaId, const std::optional<QString>& filialId,
                           const std::optional<QString>& terminalId, const UsuarioModel& usuario, Feito feito = {});
  void carregarNotificacoes(bool apenasNaoLidas = false, const FiltroNotificacoes& filtro = {}, Feito feito = {});
  void atualizarSilencioso(Feito feito = {});
  void marcarComoLida(const QString& id, Feito feito = {});
  void marcarTodasComoLidas(Feito feito = {});
  // Opens the notification's route when `podeAcessar` allows it (after the read mark);
  // otherwise calls `avisar` with the refusal's title and text and leaves it unread.
  using Aviso = std::function<void(const QString& titulo, const QString& mensagem)>;
  void executarAcaoContextual(const Aviso& avisar, const std::function<bool(const QString& rota)>& podeAcessar,
                              const std::function<void(const QString& rota)>& navegar,
                              const NotificacaoModel& notificacao);
  // The refusal's text for a user name (blank: "Atual").
  static QString mensagemAcessoRestrito(const QString& nomeUsuario);

 signals:
  // A read mark that could not be stored: the list and the counters stay as they were.
  void falhaAoMarcar(const QString& mensagem);

 private:
  struct Contexto {
    QString empresaId;
    std::optional<QString> filialId;
    std::optional<QString> terminalId;
    UsuarioModel usuario;
  };
  std::optional<Contexto> contexto() const;
  QDateTime agora() const;

  std::shared_ptr<NotificacaoRepository> repository_;
  quint64 ultimaCarga_ = 0;
  Varredura varredura_;
  ResolverUsuario resolver_;
  Clock* clock_;
  QTimer* timer_ = nullptr;

  QList<NotificacaoModel> notificacoes_;
  int naoLidas_ = 0;
  QMap<QString, int> contadores_;
  bool carregando_ = false;
  QString empresaId_;
  // a road that renames the shop's company under this session: the context follows
  EmpresaDaLoja::Seguidor seguidor_{this, [this](const QString& antigo, const QString& novo) {
                                      if (empresaId_ == antigo) empresaId_ = novo;
                                    }};
  std::optional<QString> filialId_;
  std::optional<QString> terminalId_;
  std::optional<UsuarioModel> usuario_;
};
