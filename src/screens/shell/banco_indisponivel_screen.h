#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/database/local_database_check.h"

class AppButton;
class QLabel;
class QTimer;

// Shown instead of the login when the local database cannot be used: names the file and
// the cause, what to do, the backups folder, "Tentar novamente" and "Sair". It writes
// nothing and offers no company set-up (the data may be right there, only unreachable).
// A file in use by another program is also tried again by itself for a short while.
class BancoIndisponivelScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BancoIndisponivelScreen)

 public:
  struct Options {
    // Opens again: the new refusal, or none when the database opened.
    std::function<std::optional<LocalDatabaseUnavailable>()> tentarNovamente;
    // The database opened: the caller moves on to the login.
    std::function<void()> aoAbrir;
    std::function<void()> sair;
    int intervaloAutomaticoMs = 2000;
    int tentativasAutomaticas = 15;
  };

  BancoIndisponivelScreen(const LocalDatabaseUnavailable& falha, Options options, QWidget* parent = nullptr);

  const LocalDatabaseUnavailable& falha() const { return falha_; }
  bool tentandoSozinho() const;
  QString pastaBackups() const { return pastaBackups_; }

  AppButton* botaoTentarNovamente() const { return tentar_; }
  AppButton* botaoSair() const { return sair_; }
  AppButton* botaoAbrirBackups() const { return abrirBackups_; }

  static QString tituloPara(LocalDatabaseProblem problema);
  static QString orientacaoPara(LocalDatabaseProblem problema);

 private:
  void mostrar();
  void tentar(bool automatica);

  LocalDatabaseUnavailable falha_;
  Options options_;
  QString pastaBackups_;
  int tentativasFeitas_ = 0;

  QLabel* titulo_ = nullptr;
  QLabel* arquivo_ = nullptr;
  QLabel* motivo_ = nullptr;
  QLabel* orientacao_ = nullptr;
  QLabel* situacao_ = nullptr;
  QLabel* backups_ = nullptr;
  AppButton* tentar_ = nullptr;
  AppButton* sair_ = nullptr;
  AppButton* abrirBackups_ = nullptr;
  QTimer* automatico_ = nullptr;
};
