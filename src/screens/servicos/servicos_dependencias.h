#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "models/empresa_model.h"
#include "models/nfse_dps_model.h"
#include "models/nfse_model.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "services/nfse/nfse_service.h"
#include "widgets/cidade_estado_picker.h"

class ClienteProvider;
class Database;
class OutboxPort;
class QWidget;

// Which NFS-e of a work order to show and on which tab (0 summary, 1 history, 2 XML).
struct DetalhesNfsePedido {
  EmpresaModel empresa;
  std::optional<NfseModel> nfse;
  std::optional<NfseDpsModel> dps;
  std::optional<QString> ordemServicoId;
  int aba = 0;
};

// What the work-order and service screens use; absent entries are the process-wide ones.
struct ServicosDependencias {
  std::shared_ptr<Database> database;  // none: the process-wide one
  OutboxPort* outbox = nullptr;        // none: the synchronisation's
  QPointer<ClienteProvider> clientes;  // none: the main layout's, else one of the screen's own
  // Blocking; run on a worker. None: the national NFS-e service.
  std::function<NFSeEmissaoResultadoGeral(const NfseDpsModel&)> emitirNfse;
  // None: a notice that the NFS-e details are not available here.
  std::function<void(QWidget* context, const DetalhesNfsePedido&)> abrirDetalhesNfse;
  // Hands a written file to the system's viewer. None: the desktop's default application.
  std::function<bool(const QString& caminho)> abrirArquivo;
  BuscaCidades buscaCidades;  // none: the built-in register
  CadastroRapidoDependencias cadastroCliente;

  void completar();
  std::shared_ptr<Database> banco() const;
  OutboxPort& fila() const;
};
