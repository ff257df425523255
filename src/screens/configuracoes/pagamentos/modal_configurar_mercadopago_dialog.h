#pragma once

#include <QString>

#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"

class AppTextField;

// The company's Mercado Pago integration: token, store, account name, channels and the
// methods it takes. The test runs on a worker and stores nothing but its log row; the save
// writes the record (token sealed by the repository).
class ModalConfigurarMercadoPagoDialog : public ProvedorPagamentoDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfigurarMercadoPagoDialog)

 public:
  static ModalConfigurarMercadoPagoDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalConfigurarMercadoPagoDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalConfigurarMercadoPagoDialog() override;

  ProvedorDialogKit::CampoSegredo* campoToken() const { return token_; }
  AppTextField* campoStore() const { return store_; }
  AppTextField* campoConta() const { return conta_; }
  QStringList formas() const override;

 protected:
  PagamentoIntegracaoModel montar(const QString& empresa) const override;
  void completar(PagamentoIntegracaoModel& m) const override;
  QString chave() const override;
  // A test that passes also names the account.
  void testar(const PagamentoProvedorContexto& ctx, const PagamentoIntegracaoModel& m) override;

 private:
  bool point_ = true, pix_ = true;
  bool debito_ = true, creditoVista_ = true, creditoParcelado_ = true, pixForma_ = true, aproximacao_ = true;
  ProvedorDialogKit::CampoSegredo* token_ = nullptr;
  AppTextField* store_ = nullptr;
  AppTextField* conta_ = nullptr;
};
