/*
 * Declares the dialog that edits one CobrancaProvedor's settings for a company, opened through
 * show with an Opcoes bundle. The form's state sits in plain members such as ativo_, sandbox_ and
 * testando_, next to raw pointers to the widgets. montar is const: it builds a
 * CobrancaIntegracaoModel from that state without changing the dialog. The public accessors let a
 * caller read the fields and the message from outside.
 */
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/cobranca_online_models.h"

class AppButton;
class AppSwitch;
class AppTextField;
class CobrancaProvedorInterface;
class Database;
class QCheckBox;
class QLabel;
class QRadioButton;

// One billing gateway's settings for the company: switch, environment, credentials, the
// account's PIX key and the modalities it is the default of. The test runs on a worker
// and stores nothing; the save writes this gateway's row only (credentials sealed).
class ModalConfigurarCobrancaOnlineDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfigurarCobrancaOnlineDialog)

 public:
  // The caller's settings, passed by value. An atual without a value means that no existing record
  // was handed over; the shared pointers keep a supplied database or adapter alive for as long as
  // the dialog holds them.
  struct Opcoes {
    CobrancaProvedor provedor = CobrancaProvedor::ASAAS;
    QString empresaId;
    std::optional<CobrancaIntegracaoModel> atual;
    std::function<void(const CobrancaIntegracaoModel&)> aoSalvar;
    std::shared_ptr<Database> database;                    // empty: the process-wide one
    std::shared_ptr<CobrancaProvedorInterface> adaptador;  // empty: the gateway's own
  };
  static ModalConfigurarCobrancaOnlineDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalConfigurarCobrancaOnlineDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalConfigurarCobrancaOnlineDialog() override;

  static QString nomeExibicao(CobrancaProvedor p);

  void testarConexao();
  void salvar();
  void alternarSegredos();
  void escolherAmbiente(bool sandboxTocado);
  void abrirAjuda();

  AppTextField* campoApiKey() const { return apiKey_; }
  AppTextField* campoClientId() const { return clientId_; }
  AppTextField* campoClientSecret() const { return clientSecret_; }
  AppTextField* campoChavePix() const { return chavePix_; }
  // These four accessors fix the meaning of the indexes in padrao_: 0 boleto, 1 PIX, 2 link, 3
  // card. Code that fills or reads the array by index has to keep this order.
  QCheckBox* padraoBoleto() const { return padrao_[0]; }
  QCheckBox* padraoPix() const { return padrao_[1]; }
  QCheckBox* padraoLink() const { return padrao_[2]; }
  QCheckBox* padraoCartao() const { return padrao_[3]; }
  void setAtivo(bool v);
  bool ativo() const { return ativo_; }
  bool sandbox() const { return sandbox_; }
  bool testando() const { return testando_; }
  // Returns a reference to the member, so it follows later changes and must not be kept past the
  // dialog's life. Having no value is a different state from holding an empty text.
  const std::optional<QString>& mensagem() const { return mensagem_; }
  bool mensagemDeSucesso() const { return sucesso_; }
  std::optional<QString> enderecoAjuda() const;

 private:
  CobrancaIntegracaoModel montar(bool paraSalvar) const;
  void mostrar(const QString& texto, bool sucesso);
  void atualizar();

  Opcoes op_;
  std::shared_ptr<CobrancaProvedorInterface> adaptador_;
  bool ativo_ = true;
  bool sandbox_ = false;
  bool mostrarSegredos_ = false;
  bool testando_ = false;
  bool salvando_ = false;
  std::optional<QString> mensagem_;
  bool sucesso_ = false;
  AppSwitch* interruptor_ = nullptr;
  QRadioButton* producao_ = nullptr;
  QRadioButton* sandboxBotao_ = nullptr;
  AppTextField* apiKey_ = nullptr;
  AppTextField* clientId_ = nullptr;
  AppTextField* clientSecret_ = nullptr;
  AppTextField* chavePix_ = nullptr;
  QCheckBox* padrao_[4] = {};
  QLabel* resultado_ = nullptr;
  AppButton* testar_ = nullptr;
  AppButton* cancelar_ = nullptr;
  AppButton* salvar_ = nullptr;
};
