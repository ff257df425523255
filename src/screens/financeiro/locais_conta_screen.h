#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/local_conta_model.h"
#include "services/printing/export_service.h"

class AppDataTable;
class FinanceiroProvider;
class QHBoxLayout;
class QLineEdit;
class QStackedWidget;

struct LocaisContaScreenDeps {
  QPointer<FinanceiroProvider> financeiro;  // none: the main layout's
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;
};

// "Locais de Contas & Bancos": the money accounts with their balances, filters and export,
// and the account form. An account's balance moves only by postings: the form shows it,
// and a deletion is refused while the account holds money or is named by a posting.
class LocaisContaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LocaisContaScreen)

 public:
  explicit LocaisContaScreen(LocaisContaScreenDeps deps = {}, QWidget* parent = nullptr);

  static QString tipoFormatado(const QString& tipo);
  // The group of a kind as the counters and the filter take it: "CAIXA" (drawers, cash and
  // safes), "BANCO" (bank accounts and card receipts), "CARTEIRA" (digital wallets, Pix) or
  // "OUTROS"; the kinds older files stored are read too.
  static QString grupoTipo(const QString& tipo);
  // The code a new account starts with.
  static QString sugerirCodigo(const QString& tipo, int carregadas);

  void abrirFormulario(const std::optional<LocalContaModel>& conta = std::nullopt);
  void fecharFormulario();
  bool formularioAberto() const;
  ExportService::Listagem listagem() const;
  AppDataTable* tabela() const { return tabela_; }
  QList<LocalContaModel> filtradas() const;
  void definirFiltros(const QString& tipo, const QString& status);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  // The stored code, else one by the account's group and its place among the group's accounts.
  QString codigoExibido(const LocalContaModel& conta) const;
  QWidget* construirFormulario(const std::optional<LocalContaModel>& conta);
  void excluir(const LocalContaModel& conta);

  LocaisContaScreenDeps deps_;
  bool carregouUmaVez_ = false;
  QString tipo_ = QStringLiteral("TODOS");
  QString status_ = QStringLiteral("ATIVAS");
  QStackedWidget* paginas_ = nullptr;
  QHBoxLayout* cartoes_ = nullptr;
  QLineEdit* busca_ = nullptr;
  AppDataTable* tabela_ = nullptr;
  QWidget* formulario_ = nullptr;
};
