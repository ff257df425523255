#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_integracao_model.h"

class AppButton;
class AppDropdown;
class AppTextField;
class Database;
class OutboxPort;
class QLabel;
namespace ProvedorDialogKit {
class CampoSegredo;
}

// The company's Mercado Pago integration: token, store, account name, channels and the
// methods it takes. The test runs on a worker and stores nothing but its log row; the save
// writes the record (token sealed by the repository).
class ModalConfigurarMercadoPagoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfigurarMercadoPagoDialog)

 public:
  struct Opcoes {
    std::optional<PagamentoIntegracaoModel> atual;
    std::function<void(const PagamentoIntegracaoModel&)> aoSalvar;
    std::shared_ptr<Database> database;  // empty: the process-wide one
    OutboxPort* outbox = nullptr;        // empty: the synchronisation's
  };
  static ModalConfigurarMercadoPagoDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalConfigurarMercadoPagoDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalConfigurarMercadoPagoDialog() override;

  void testarConexao();
  void salvar();

  ProvedorDialogKit::CampoSegredo* campoToken() const { return token_; }
  AppTextField* campoStore() const { return store_; }
  AppTextField* campoConta() const { return conta_; }
  const std::optional<QString>& mensagem() const { return mensagem_; }
  bool sucesso() const { return sucesso_; }
  bool testando() const { return testando_; }
  // What the methods switches make of `formasHabilitadas`.
  QStringList formas() const;

 private:
  QString empresaId() const;
  void atualizar();

  Opcoes op_;
  bool ativo_ = true;
  QString ambiente_ = QStringLiteral("PRODUCAO");
  bool point_ = true, pix_ = true;
  bool debito_ = true, creditoVista_ = true, creditoParcelado_ = true, pixForma_ = true, aproximacao_ = true;
  bool testando_ = false, salvando_ = false;
  std::optional<QString> mensagem_;
  bool sucesso_ = false;
  ProvedorDialogKit::CampoSegredo* token_ = nullptr;
  AppTextField* store_ = nullptr;
  AppTextField* conta_ = nullptr;
  QLabel* resultado_ = nullptr;
  AppButton* testar_ = nullptr;
  AppButton* salvar_ = nullptr;
  AppButton* comoObter_ = nullptr;  // after a failed test: the guide at the credentials step
};
