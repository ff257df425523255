#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/cliente_model.h"

class AppButton;
class AppTextArea;
class AppTextField;
class ClienteProvider;
class QLabel;
class QVBoxLayout;
class VendaEmEdicao;

struct SuspenderVendaContexto {
  VendaEmEdicao* venda = nullptr;
  std::optional<QString> caixaId;  // the open cash session; none: holding does nothing
  QString operadorNome;            // empty: "Operador"
  QString caixaNome;               // this till's name; empty: "Caixa 01"
  QColor corTotal = QColor(0x16, 0xA3, 0x4A);
  QPointer<ClienteProvider> clientes;                   // the customer picker's list
  std::function<void(const QString& evento)> tocarSom;  // none: the counter's sound service
};

// "Suspender Venda": parks the sale in progress with an identification, a customer and a
// note, through the cart holder.
class SuspenderVendaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SuspenderVendaDialog)

 public:
  static constexpr int kMaxObservacao = 120;
  SuspenderVendaDialog(QWidget* context, SuspenderVendaContexto ctx, std::function<void()> verVendasEmEspera);

  // "#SUSP-NOVA" until the draft is stored, then "#" + its sale number.
  static QString idVendaTexto(const std::optional<QString>& numeroVenda);
  // "Caixa 01  •  Ana": the till's name, never the session's id.
  static QString caixaOperadorTexto(const QString& caixaNome, const QString& operador);

  AppTextField* campoIdentificacao() const { return identificacao_; }
  AppTextArea* campoObservacao() const { return observacao_; }
  AppButton* botaoConfirmar() const { return confirmar_; }
  const std::optional<ClienteModel>& clienteEscolhido() const { return cliente_; }
  bool ocupado() const { return ocupado_; }
  void suspender();
  void escolherCliente(const std::optional<ClienteModel>& cliente);
  void limparCliente();

 private:
  bool tecla(class QKeyEvent* e);
  void montarCliente();
  void montarItens();
  void abrirSelecaoCliente();
  void som(const QString& evento) const;

  SuspenderVendaContexto ctx_;
  std::function<void()> verVendas_;
  std::optional<ClienteModel> cliente_;
  bool ocupado_ = false;
  AppTextField* identificacao_ = nullptr;
  AppTextArea* observacao_ = nullptr;
  QLabel* contador_ = nullptr;
  AppButton* confirmar_ = nullptr;
  AppButton* verVendasBotao_ = nullptr;
  QVBoxLayout* lugarCliente_ = nullptr;
  QWidget* blocoCliente_ = nullptr;
  QVBoxLayout* lugarItens_ = nullptr;
  QWidget* blocoItens_ = nullptr;
  QWidget* blocoResumo_ = nullptr;
  QVBoxLayout* lugarResumo_ = nullptr;
};
