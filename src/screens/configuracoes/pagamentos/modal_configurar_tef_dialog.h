#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/computador_model.h"
#include "models/pagamento_integracao_model.h"
#include "services/payments/tef/tef_adapter_interface.h"

class AppButton;
class AppTextField;
class Database;
class OutboxPort;
class QVBoxLayout;

// The company's TEF integration: the TEF client solution, its parameters, the computer its
// terminal serves and the methods it takes. The save writes the integration and upserts
// its terminal row by company, provider and terminal number, bound to the chosen computer.
class ModalConfigurarTefDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalConfigurarTefDialog)

 public:
  struct Opcoes {
    std::optional<PagamentoIntegracaoModel> atual;
    std::function<void(const PagamentoIntegracaoModel&)> aoSalvar;
    std::shared_ptr<Database> database;  // empty: the process-wide one
    OutboxPort* outbox = nullptr;        // empty: the synchronisation's
  };
  static ModalConfigurarTefDialog* show(QWidget* contexto, Opcoes opcoes);
  ModalConfigurarTefDialog(QWidget* contexto, Opcoes opcoes);
  ~ModalConfigurarTefDialog() override;

  void escolherSolucao(const QString& solucao);
  void escolherComputador(const std::optional<QString>& id);
  void setHabilitado(bool v);
  void testarConexao();
  void salvar();
  PagamentoIntegracaoModel construirModelo(const QString& empresaId) const;

  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  const QString& solucao() const { return solucao_; }
  const std::optional<QString>& computador() const { return computador_; }
  const QList<ComputadorModel>& computadores() const { return computadores_; }
  std::optional<TefIntegrationStatus> status() const { return status_; }
  const std::optional<TefDiagnosticResult>& ultimoTeste() const { return ultimoTeste_; }
  bool testando() const { return testando_; }

 private:
  std::shared_ptr<Database> db() const;
  QString empresaId() const;
  void carregarDados();
  void redesenhar();
  QString texto(const QString& nome) const;

  Opcoes op_;
  QString solucao_ = QStringLiteral("SITEF");
  bool habilitado_ = true;
  QString ambiente_ = QStringLiteral("PRODUCAO");
  QString tipoComunicacao_ = QStringLiteral("ARQUIVO");
  bool debito_ = true, creditoVista_ = true, creditoParcelado_ = true, pix_ = true, voucher_ = false;
  QMap<QString, QString> valores_;  // the text fields by name
  QList<ComputadorModel> computadores_;
  std::optional<QString> computador_;
  std::optional<TefIntegrationStatus> status_;
  std::optional<TefDiagnosticResult> ultimoTeste_;
  bool testando_ = false, salvando_ = false;
  QMap<QString, AppTextField*> campos_;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
};
