#pragma once

#include <QWidget>

#include <functional>

// The page of a module whose screen is not part of this version yet. It names the module
// and says so; it shows no data. Pushed as a page of its own, it offers a way back (also Esc).
class ModuloIndisponivelPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModuloIndisponivelPage)

 public:
  explicit ModuloIndisponivelPage(const QString& titulo, QWidget* parent = nullptr, std::function<void()> onBack = {});

  const QString& titulo() const { return titulo_; }

 private:
  QString titulo_;
};
