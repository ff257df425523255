#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

#include "models/notificacao_model.h"

class Clock;
class NotificacaoProvider;
class QVBoxLayout;

// The panel under the header's bell: the seven newest notifications, "Marcar todas como
// lidas" and the way to the notifications page. It holds nothing of its own and repaints
// whenever the holder changes; a click outside closes it.
class NotificacoesPopover : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NotificacoesPopover)

 public:
  static constexpr int kMaximo = 7;

  NotificacoesPopover(NotificacaoProvider* provider, std::function<void()> onVerTodas,
                      std::function<void(const NotificacaoModel&)> onAbrirNotificacao, Clock* clock = nullptr,
                      QWidget* parent = nullptr);

  // Shows the panel under `sino`, its right edge on the bell's.
  void abrirSob(QWidget* sino);

 private:
  void montar();
  void fecharE(const std::function<void()>& depois);

  QPointer<NotificacaoProvider> provider_;
  std::function<void()> onVerTodas_;
  std::function<void(const NotificacaoModel&)> onAbrirNotificacao_;
  Clock* clock_;
  QWidget* corpo_ = nullptr;
};
