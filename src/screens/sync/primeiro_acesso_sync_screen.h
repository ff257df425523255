#pragma once

#include <QWidget>

// The first-access synchronisation in its least form: it tells the operator that this
// terminal still needs its first load from the central server, which the sync feature
// (that replaces this screen) performs.
class PrimeiroAcessoSyncScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PrimeiroAcessoSyncScreen)

 public:
  explicit PrimeiroAcessoSyncScreen(QWidget* parent = nullptr);
};
