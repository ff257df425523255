#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_integracao_model.h"

class AppButton;
class AppTextField;
class Database;
class OutboxPort;
class QLabel;
namespace ProvedorDialogKit {
class CampoSegredo;
}

// The company's Stone integration: account, secret key, Stonecode and the methods it takes.
// The test runs on a worker; the save writes the record (key sealed by the repository).
class ModalConfigurarStoneDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfigurarStoneDialog)

 public:
  struct Opcoes {
    std::optional<PagamentoIntegracaoModel> atual;
    std::function<void(const PagamentoIntegracaoModel&)> aoSalvar;
    std::shared_ptr<Database> database;  // empty: the process-wide one
    OutboxPort* outbox = nullptr;        // empty: the synchronisation's
  };
  static ModalConfigurarStoneDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalConfigurarStoneDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalConfigurarStoneDialog() override;

  void testarConexao();
  void salvar();

  AppTextField* campoAccount() const { return account_; }
  ProvedorDialogKit::CampoSegredo* campoChave() const { return chave_; }
  AppTextField* campoStonecode() const { return stonecode_; }
  const std::optional<QString>& mensagem() const { return mensagem_; }
  bool sucesso() const { return sucesso_; }
  bool testando() const { return testando_; }
  QStringList formas() const;

 private:
  QString empresaId() const;
  PagamentoIntegracaoModel montar(const QString& empresa) const;
  void atualizar();

  Opcoes op_;
  bool ativo_ = true;
  QString ambiente_ = QStringLiteral("PRODUCAO");
  QString referer_ = QStringLiteral("BALCORA");
  bool debito_ = true, creditoVista_ = true, creditoParcelado_ = true, pix_ = false, voucher_ = false;
  bool testando_ = false, salvando_ = false;
  std::optional<QString> mensagem_;
  bool sucesso_ = false;
  AppTextField* account_ = nullptr;
  ProvedorDialogKit::CampoSegredo* chave_ = nullptr;
  AppTextField* stonecode_ = nullptr;
  QLabel* resultado_ = nullptr;
  AppButton* testar_ = nullptr;
  AppButton* salvar_ = nullptr;
  AppButton* comoObter_ = nullptr;  // after a failed test: the guide at the credentials step
};
