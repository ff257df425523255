#pragma once

#include <functional>

#include <QPointer>
#include <QString>

class AppDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

// The notice that a downloaded and verified update installs itself: it counts down from 30
// and then answers true; "Atualizar agora" (Enter) answers true, "Adiar" (Esc) false.
class AvisoInstalacaoAutomatica {
 public:
  static constexpr int kSegundos = 30;

  // Opens over `contexto`; `resposta` runs once. `intervaloMs` is the tick (tests shorten it).
  static AppDialog* abrir(QWidget* contexto, const QString& versao, std::function<void(bool)> resposta,
                          int intervaloMs = 1000);
  static QString texto(const QString& versao, int segundos);
};
