#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "models/cliente_model.h"
#include "providers/app_state_holder.h"
#include "repositories/cliente_repository.h"

class ClientePadraoService;

// The app-wide customer list: active customers page by page (default first), their count
// and the credit summaries of every customer. Never throws to screens: failures are
// printed and answered as false or as a list left as it was.
class ClienteProvider : public AppStateHolder {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ClienteProvider)

 public:
  static constexpr int kPagina = 50;

  // Absent: the repository wired to the outbox and the process-wide default-customer service.
  explicit ClienteProvider(std::unique_ptr<ClienteRepository> repository = {}, ClientePadraoService* padrao = nullptr,
                           QObject* parent = nullptr);
  ~ClienteProvider() override;

  const QList<ClienteModel>& clientesCarregados() const { return clientes_; }
  const QList<ClienteCreditoResumo>& resumosCredito() const { return resumos_; }
  bool isLoading() const { return loading_; }
  bool isLoadingMore() const { return loadingMore_; }
  bool carregouTudo() const { return carregouTudo_; }
  int totalClientes() const { return total_; }
  bool isLoadingCredito() const { return loadingCredito_; }
  // The last failure printed (empty after a success), for the screens' logs and tests.
  const QString& ultimoErro() const { return ultimoErro_; }

  void carregarClientes();
  void carregarMaisClientes();
  void carregarResumosCredito();
  // Passes the repository's errors on.
  ClienteCreditoResumo obterResumoCreditoCliente(const QString& id) const;
  bool salvarCliente(const ClienteModel& cliente);
  bool excluirCliente(const QString& id);

  ClienteRepository& repository() const { return *repository_; }

 private:
  void recarregarTudo();
  void falha(const QString& texto);
  std::unique_ptr<ClienteRepository> repository_;
  ClientePadraoService* padrao_;
  QList<ClienteModel> clientes_;
  QList<ClienteCreditoResumo> resumos_;
  bool loading_ = false;
  bool loadingMore_ = false;
  bool carregouTudo_ = false;
  int total_ = 0;
  bool loadingCredito_ = false;
  QString ultimoErro_;
};
