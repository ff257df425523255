#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "models/motorista_model.h"
#include "models/rota_model.h"
#include "models/veiculo_model.h"
#include "models/viagem_model.h"
#include "screens/lista_documentos/lista_documentos.h"

class AppDataTable;
class AppDialog;
class AppFilterDropdown;
class AppTextField;
class Clock;
class Database;
class ListActionBar;
class PoliticaExclusaoTransporte;
class OutboxPort;
class QVBoxLayout;

struct ViagensScreenDependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  const Clock* relogio = nullptr;                  // none: the wall clock
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::optional<QString> empresaId;                // none: the main company's
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
};

// "Operações & Viagens": the trips with their figures, search and status filter; the new-trip
// dialog (traction vehicle, driver, route, CIOT), conclusion of a trip in transit and
// cancellation of one that has not started.
class ViagensScreen : public ListaDocumentosTela<ViagemModel, ViagemStatus> {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ViagensScreen)

 public:
  using Dependencias = ViagensScreenDependencias;
  explicit ViagensScreen(Dependencias deps = {}, QWidget* parent = nullptr);
  ~ViagensScreen() override;

  // The new-trip dialog, after its lists are read; a warning instead without vehicle or driver.
  void abrirNovaViagem();
  AppDialog* dialogoNovo() const;
  // The dialog's choices (index into the lists it offers; -1: none) and the typed texts.
  void escolher(int veiculo, int motorista, int rota);
  void setCiot(const QString& ciot);
  void setObservacao(const QString& obs);
  // "Iniciar Viagem": saves the trip with the chosen driver; the dialog closes on success.
  void iniciarViagem();

  void concluir(const ViagemModel& v);  // asks first
  void confirmarConclusao(const QString& id);
  void excluir(const ViagemModel& v);  // refuses a trip under way at once, else asks
  void confirmarExclusao(const QString& id);

 signals:
  void carregado();

 protected:
  QList<ViagemModel> ler(const std::optional<QString>& termo, const std::optional<ViagemStatus>& status) override;
  QVariantMap linha(const ViagemModel& v) const override;
  QList<SummaryCardItem> cartoes() const override;
  QString valorDoStatus(const ViagemStatus& s) const override;
  std::optional<ViagemStatus> statusDoValor(const QString& valor) const override;
  void aposCarga() override { emit carregado(); }

 private:
  void construir();
  std::shared_ptr<Database> db() const;
  QString empresa() const;

  Dependencias deps_;
  QPointer<AppDialog> dialogo_;
  QList<VeiculoModel> veiculos_;
  QList<MotoristaModel> motoristas_;
  QList<RotaModel> rotas_;
  int veiculo_ = -1, motorista_ = -1, rota_ = -1;
  QString ciot_, observacao_;
};
