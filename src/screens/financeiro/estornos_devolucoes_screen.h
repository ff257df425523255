#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/operacao_gerencial_model.h"
#include "services/printing/export_service.h"

class AppDataTable;
class AppOverlayDialog;
class CaixaProvider;
class OperacaoGerencialProvider;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class UsuarioProvider;

// What the refunds screen reads and calls; tests hand their own.
struct EstornosDevolucoesDeps {
  QPointer<OperacaoGerencialProvider> operacoes;  // none: the main layout's
  QPointer<UsuarioProvider> usuarios;             // none: the main layout's
  QPointer<CaixaProvider> caixa;                  // none: the main layout's
  // Pays a return's pending refund in cash; none: the reversal service. Throws with the
  // text to show.
  std::function<void(const QString& devolucaoId, const QString& caixaId, qint64 valorCentavos,
                     const std::optional<QString>& usuarioId, const QString& usuarioNome,
                     const std::optional<QString>& autorizadorNome)>
      reembolsar;
  // The listing export; none: the export service.
  std::function<void(QWidget* tela, const ExportService::Listagem&)> exportar;
};

// "Estornos, Devoluções e Cancelamentos": every cancellation and return as one management
// operation with its money, stock, fiscal state and timeline; pays a pending refund in
// cash out of the open cash session and exports the listing.
class EstornosDevolucoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EstornosDevolucoesScreen)

 public:
  explicit EstornosDevolucoesScreen(EstornosDevolucoesDeps deps = {}, QWidget* parent = nullptr);

  AppDataTable* tabela() const { return tabela_; }
  QWidget* painelDetalhes() const { return painel_; }
  // The export rows of every loaded operation (the header's "Imprimir" and "Exportar").
  ExportService::Listagem listagem() const;
  void exportar();
  // "EFETUAR REEMBOLSO EM DINHEIRO" for the selected operation.
  void abrirReembolso();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  QWidget* construirFiltros();
  void atualizarFiltros();
  void construirPainel();
  void escolherPeriodoPersonalizado();
  void confirmarReembolso(AppOverlayDialog* dialogo, const OperacaoGerencialModel& op, QPushButton* cancelar,
                          QPushButton* confirmar);

  EstornosDevolucoesDeps deps_;
  bool carregouUmaVez_ = false;
  QVBoxLayout* alertasBox_ = nullptr;
  QWidget* alertas_ = nullptr;
  QVBoxLayout* cartoesBox_ = nullptr;
  QWidget* cartoes_ = nullptr;
  QList<QPushButton*> periodos_;
  QPushButton* intervalo_ = nullptr;
  QLineEdit* busca_ = nullptr;
  QList<QToolButton*> combos_;
  QCheckBox* naoFinalizados_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QHBoxLayout* corpo_ = nullptr;
  QWidget* painel_ = nullptr;
};
