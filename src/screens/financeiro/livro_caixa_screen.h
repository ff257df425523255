#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/livro_caixa_model.h"
#include "services/printing/export_service.h"

class AppDataTable;
class FinanceiroProvider;
class LivroCaixaProvider;
class QHBoxLayout;
class QPushButton;
class UsuarioProvider;

// What the cash-book screen reads and calls; tests hand their own.
struct LivroCaixaScreenDeps {
  QPointer<LivroCaixaProvider> livro;          // none: the main layout's
  QPointer<FinanceiroProvider> financeiro;     // none: the main layout's
  QPointer<UsuarioProvider> usuarios;          // none: the main layout's
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;  // none: the export service
  std::function<void(QWidget*, const LivroCaixaModel&)> imprimir;          // none: the print dialog
};

// "Livro Caixa": the entries of the period with their running balance, the period, account,
// type and search filters, manual inflows and outflows (edited and deleted while manual),
// transfers between money accounts, an entry's details with its receipt, and the export.
class LivroCaixaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LivroCaixaScreen)

 public:
  explicit LivroCaixaScreen(LivroCaixaScreenDeps deps = {}, QWidget* parent = nullptr);

  AppDataTable* tabela() const { return tabela_; }
  ExportService::Listagem listagem() const;
  void exportar();
  // The entry dialog: a new inflow or outflow, or the edit of a manual entry.
  void abrirModalLancamento(bool entrada, const std::optional<LivroCaixaModel>& item = std::nullopt);
  void abrirModalTransferencia();
  void abrirModalDetalhes(const LivroCaixaModel& item);
  // Asks, checks the right, deletes and reloads the money accounts.
  void excluirLancamento(const LivroCaixaModel& item);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  QWidget* construirFiltros();
  void avisar(const QString& titulo, const QString& mensagem);
  bool permitido(const QString& acao, const QString& descricao);
  QString usuarioNome() const;

  LivroCaixaScreenDeps deps_;
  bool carregouUmaVez_ = false;
  QHBoxLayout* cartoes_ = nullptr;
  QList<QPushButton*> periodos_;
  QPushButton* personalizado_ = nullptr;
  QWidget* contaFiltro_ = nullptr;
  QHBoxLayout* contaHost_ = nullptr;
  AppDataTable* tabela_ = nullptr;
};
