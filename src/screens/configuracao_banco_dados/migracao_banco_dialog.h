#pragma once

#include "services/auth/liberacao_do_administrador.h"

#include <QDialog>

#include <atomic>
#include <memory>

#include "core/database/models/database_configuration.h"
#include "core/database/transfer/database_migration_service.h"

class AppButton;
class QLabel;
class QProgressBar;

// Copies the active database into the chosen one, with progress, the log's place and, once
// finished, the switch to the copy. Closing it cancels a copy that is running.
class MigracaoBancoDialog : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MigracaoBancoDialog)

 public:
  MigracaoBancoDialog(const DatabaseConfiguration& origem, const DatabaseConfiguration& destino,
                      QWidget* parent = nullptr);
  ~MigracaoBancoDialog() override;

  // Each asks an administrator's release first, then runs (iniciarCom, ativarCom).
  void iniciar();
  void iniciarCom(const LiberacaoDoAdministrador::Credenciais& admin);
  bool executando() const { return executando_; }
  bool concluida() const { return concluida_; }
  const MigrationProgress& ultimoEvento() const { return ultimo_; }
  const DatabaseConfiguration& destinoResolvido() const { return destino_; }

 public slots:
  void reject() override;

 signals:
  void terminou(bool sucesso);
  void ativada();

 private:
  void mostrar(const MigrationProgress& p);
  void ativar();
  void ativarCom(const LiberacaoDoAdministrador::Credenciais& admin);

  DatabaseConfiguration origem_;
  DatabaseConfiguration destino_;
  QProgressBar* barra_ = nullptr;
  QLabel* mensagem_ = nullptr;
  QLabel* logInfo_ = nullptr;
  AppButton* iniciar_ = nullptr;
  AppButton* verErro_ = nullptr;
  AppButton* ativar_ = nullptr;
  MigrationProgress ultimo_;
  bool executando_ = false;
  bool concluida_ = false;
  std::shared_ptr<std::atomic_bool> cancelada_ = std::make_shared<std::atomic_bool>(false);
};
