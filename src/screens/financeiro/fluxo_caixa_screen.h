#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/fluxo_caixa_model.h"
#include "models/local_conta_model.h"
#include "services/printing/export_service.h"

class AppDataTable;
class Database;
class QHBoxLayout;
class QLabel;

struct FluxoCaixaScreenDeps {
  std::shared_ptr<Database> database;  // none: the process-wide one
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;
};

// "Fluxo de Caixa": day by day what the cash book realised and what the open titles
// forecast, with the running balance from the period's opening balance, for all money
// accounts or one.
class FluxoCaixaScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FluxoCaixaScreen)

 public:
  explicit FluxoCaixaScreen(FluxoCaixaScreenDeps deps = {}, QWidget* parent = nullptr);

  struct Periodo {
    QDate inicio, fim;
  };
  // ESTE_MES, PROXIMOS_30_DIAS, MES_SEGUINTE; none for CUSTOM.
  static std::optional<Periodo> periodoDe(const QString& chave, const QDate& hoje = QDate::currentDate());

  void definirPeriodo(const QString& chave);
  void definirDatas(const QDate& inicio, const QDate& fim);
  void definirConta(const std::optional<QString>& contaId);
  void carregarDados();
  void carregarLocais();
  bool carregando() const { return carregando_; }
  const std::optional<FluxoCaixaPeriodoModel>& resultado() const { return resultado_; }
  const QList<LocalContaModel>& locais() const { return locais_; }
  ExportService::Listagem listagem() const;
  AppDataTable* tabela() const { return tabela_; }

 private:
  void redesenhar();
  void redesenharContas();

  FluxoCaixaScreenDeps deps_;
  QString chave_ = QStringLiteral("ESTE_MES");
  QDate inicio_, fim_;
  std::optional<QString> conta_;
  QList<LocalContaModel> locais_;
  bool carregando_ = true;
  std::optional<FluxoCaixaPeriodoModel> resultado_;
  int geracao_ = 0;
  QHBoxLayout* cartoes_ = nullptr;
  QHBoxLayout* contaHost_ = nullptr;
  QLabel* apurado_ = nullptr;
  QWidget* datas_ = nullptr;
  AppDataTable* tabela_ = nullptr;
};
