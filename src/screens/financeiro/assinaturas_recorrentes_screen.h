#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "models/cliente_model.h"
#include "models/cobranca_online_models.h"
#include "screens/financeiro/titulos_tela_comum.h"

class AppDataTable;
class AppFilterDropdown;
class AppOverlayDialog;
class AppTextField;
class AppCurrencyField;
class ListActionBar;

// The store's recurring billing contracts with its customers: listed with filters, created
// at a billing gateway and cancelled there.
class AssinaturasRecorrentesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AssinaturasRecorrentesScreen)

 public:
  // The customers offered in the new-contract modal; absent: the customers repository.
  using CarregarClientes = std::function<QList<ClienteModel>()>;

  // `empresaId` empty: the shop's own company, the one its gateways are stored under.
  explicit AssinaturasRecorrentesScreen(const QString& empresaId = {}, TitulosTelaDeps deps = {},
                                        CarregarClientes clientes = {}, QWidget* parent = nullptr);

  void recarregar();
  void setBusca(const QString& texto);
  void setStatus(const QString& status);
  bool filtrosAtivos() const;
  const QList<CobrancaContratoRecorrenteModel>& contratos() const { return contratos_; }
  AppDataTable* tabela() const { return tabela_; }

  // The new-contract modal; `criar` answers the warning shown ("" when it went on).
  class NovaAssinaturaModal* abrirNovaAssinatura();
  void pedirCancelamento(const CobrancaContratoRecorrenteModel& c);
  void resolverEmDuvida(const CobrancaContratoRecorrenteModel& c, bool conferidaNoPainel);
  void criar(const CobrancaContratoRecorrenteModel& contrato, CobrancaProvedor gateway);

 private:
  void redesenhar();
  // One gateway call at a time, beside the screen's thread; the result comes back on it.
  template <typename R>
  void noGateway(std::function<R(CobrancaOnline&)> chamada, std::function<void(const R&)> concluir,
                 std::function<void(const std::exception&)> falhar);

  QString empresaId_;
  TitulosTelaDeps deps_;
  CarregarClientes carregarClientes_;
  QString busca_;
  QString status_ = QStringLiteral("TODOS");
  bool carregando_ = false;
  bool noGateway_ = false;
  QList<CobrancaContratoRecorrenteModel> contratos_;
  ListActionBar* barra_ = nullptr;
  AppFilterDropdown* filtro_ = nullptr;
  AppDataTable* tabela_ = nullptr;
};

// "Nova Assinatura / Cobrança Recorrente": customer, title, value, due day, periodicity,
// gateway and billing method.
class NovaAssinaturaModal : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(NovaAssinaturaModal)

 public:
  NovaAssinaturaModal(QWidget* contexto, QList<ClienteModel> clientes,
                      std::function<void(const CobrancaContratoRecorrenteModel&, CobrancaProvedor)> aoCriar);
  ~NovaAssinaturaModal() override;

  AppOverlayDialog* dialogo() const;
  AppTextField* campoTitulo() const { return titulo_; }
  AppCurrencyField* campoValor() const { return valor_; }
  AppTextField* campoDia() const { return dia_; }
  void escolherCliente(int indice);
  // The checks, then the contract handed over and the modal closed; the warning otherwise.
  QString confirmar();

 private:
  QPointer<AppOverlayDialog> dialogo_;
  QList<ClienteModel> clientes_;
  std::function<void(const CobrancaContratoRecorrenteModel&, CobrancaProvedor)> aoCriar_;
  int cliente_ = -1;
  RecorrenciaPeriodicidade periodicidade_ = RecorrenciaPeriodicidade::MENSAL;
  CobrancaProvedor gateway_ = CobrancaProvedor::ASAAS;
  QString metodo_ = QStringLiteral("BOLETO");
  AppTextField* titulo_ = nullptr;
  AppCurrencyField* valor_ = nullptr;  // money as the kit reads it: digits are centavos
  AppTextField* dia_ = nullptr;
};
