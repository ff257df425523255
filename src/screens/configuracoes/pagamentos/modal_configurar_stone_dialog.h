#pragma once

#include <QString>

#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"

class AppTextField;

// The company's Stone integration: account, secret key, Stonecode and the methods it takes.
// The test runs on a worker; the save writes the record (key sealed by the repository).
class ModalConfigurarStoneDialog : public ProvedorPagamentoDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfigurarStoneDialog)

 public:
  static ModalConfigurarStoneDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalConfigurarStoneDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalConfigurarStoneDialog() override;

  AppTextField* campoAccount() const { return account_; }
  ProvedorDialogKit::CampoSegredo* campoChave() const { return chave_; }
  AppTextField* campoStonecode() const { return stonecode_; }
  QStringList formas() const override;

 protected:
  PagamentoIntegracaoModel montar(const QString& empresa) const override;
  QString chave() const override;
  void testar(const PagamentoProvedorContexto& ctx, const PagamentoIntegracaoModel& m) override;

 private:
  QString referer_ = QStringLiteral("BALCORA");
  bool debito_ = true, creditoVista_ = true, creditoParcelado_ = true, pix_ = false, voucher_ = false;
  AppTextField* account_ = nullptr;
  ProvedorDialogKit::CampoSegredo* chave_ = nullptr;
  AppTextField* stonecode_ = nullptr;
};
