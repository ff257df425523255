#pragma once

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/devolucao_venda_model.h"
#include "services/printing/export_service.h"

class AppDataTable;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class VendaProvider;

// What the returns list reads and calls; tests hand their own.
struct DevolucoesScreenDeps {
  QPointer<VendaProvider> vendas;    // none: the main layout's
  std::function<QDateTime()> agora;  // none: the clock
  // The listing's export and print; none: the export service and the print and export dialog.
  std::function<void(QWidget* tela, const ExportService::Listagem&)> exportar;
  std::function<void(QWidget* tela, const ExportService::Listagem&)> imprimir;
};

// Totals over the visible returns.
struct TotaisDevolucoes {
  int quantidade = 0;
  qint64 totalCentavos = 0;
  qint64 dinheiroCentavos = 0;
  qint64 pixCentavos = 0;
  qint64 unidades = 0;
};

// "Devoluções & Estornos": the recorded returns with totals, filters by period, kind,
// refund mode and text, the printable listing, and the details of each return.
class DevolucoesScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DevolucoesScreen)

 public:
  explicit DevolucoesScreen(DevolucoesScreenDeps deps = {}, QWidget* parent = nullptr);

  // The period filter: strict bounds, local time.
  static bool filtrarPorData(const QString& periodo, const std::optional<QDate>& dia, const QDateTime& data,
                             const QDateTime& agora);
  static QString textoPeriodo(const QString& periodo, const std::optional<QDate>& dia);
  static QList<DevolucaoVendaModel> visiveis(const QList<DevolucaoVendaModel>& todas, const QString& periodo,
                                             const std::optional<QDate>& dia, const QString& tipo,
                                             const QString& reembolso, const QString& busca, const QDateTime& agora);
  static TotaisDevolucoes totais(const QList<DevolucaoVendaModel>& visiveis);
  // "usuario_nome", else "Usuário #" + the id, else "Não informado" (an empty name stays empty).
  static QString responsavelLista(const DevolucaoVendaModel& d);

  void escolherPeriodo(const QString& periodo, const std::optional<QDate>& dia = std::nullopt);
  void escolherTipo(const QString& tipo);
  void escolherReembolso(const QString& reembolso);
  void definirBusca(const QString& texto);
  void limpar();
  void aplicarFiltros();
  void abrirDetalhes(int indice);
  ExportService::Listagem listagem() const;

  const QList<DevolucaoVendaModel>& listadas() const { return listadas_; }
  const TotaisDevolucoes& totaisAtuais() const { return totais_; }
  AppDataTable* tabela() const { return tabela_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void redesenhar();
  QDateTime agora() const;

  DevolucoesScreenDeps deps_;
  bool carregouUmaVez_ = false;
  QString periodo_ = QStringLiteral("TODOS");
  std::optional<QDate> dia_;
  QString tipo_ = QStringLiteral("TODOS");
  QString reembolso_ = QStringLiteral("TODOS");
  QString busca_;
  QList<DevolucaoVendaModel> listadas_;
  TotaisDevolucoes totais_;
  QLineEdit* buscaEdit_ = nullptr;
  QToolButton* chipPeriodo_ = nullptr;
  QToolButton* chipTipo_ = nullptr;
  QToolButton* chipReembolso_ = nullptr;
  QVBoxLayout* resumoBox_ = nullptr;
  QWidget* resumo_ = nullptr;
  AppDataTable* tabela_ = nullptr;
};
