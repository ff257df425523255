#pragma once

#include "services/auth/liberacao_do_administrador.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include "core/database/models/database_configuration.h"

class AppButton;
class AppDropdown;
class AppPasswordField;
class AppTextField;
class QLabel;
class QListWidget;

// Where the store's data live: the local file or a server. Tests a connection, saves and
// activates it, copies the data over with the migration wizard, and makes local backups.
class ConfiguracaoBancoDadosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfiguracaoBancoDadosScreen)

 public:
  explicit ConfiguracaoBancoDadosScreen(std::function<void()> onVoltar = {}, QWidget* parent = nullptr);

  // The configuration the form describes (the local file for SQLite).
  DatabaseConfiguration configuracaoDoFormulario() const;
  void preencher(const DatabaseConfiguration& c);

  void testarConexao();
  // Asks an administrator's release first, then activates (ativarCom).
  void salvarEAtivar();
  void ativarCom(const LiberacaoDoAdministrador::Credenciais& admin);
  void abrirMigracao();
  void fazerBackup();
  // The backup under the administrator's release (TrocaDeBanco::fazerBackup).
  void fazerBackupCom(const LiberacaoDoAdministrador::Credenciais& admin);

  QString ultimaMensagem() const { return ultimaMensagem_; }

  // What asks for the restart once another database is active (the screen and the migration
  // wizard); default: AppRestartService::showRestartDialog. Tests record instead.
  using PedidoDeReinicio = std::function<void(QWidget* contexto, const QString& mensagem, const QString& titulo)>;
  static void definirPedidoDeReinicio(PedidoDeReinicio pedido);
  static void pedirReinicio(QWidget* contexto, const QString& mensagem, const QString& titulo);
  bool ocupado() const { return ocupado_; }

 signals:
  void operacaoConcluida();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void atualizarCampos();
  void atualizarAtivo();
  void atualizarBackups();
  void mostrarResultado(const QString& texto, bool erro);
  void setOcupado(bool ocupado);

  std::function<void()> onVoltar_;
  DatabaseType tipo_ = DatabaseType::sqlite;
  AppDropdown* motor_ = nullptr;
  AppTextField* host_ = nullptr;
  AppTextField* porta_ = nullptr;
  AppTextField* banco_ = nullptr;
  AppTextField* usuario_ = nullptr;
  AppPasswordField* senha_ = nullptr;
  QLabel* ativo_ = nullptr;
  QLabel* resultado_ = nullptr;
  QListWidget* backups_ = nullptr;
  QList<AppButton*> botoes_;
  QString ultimaMensagem_;
  bool ocupado_ = false;
  bool focoInicial_ = false;
};
