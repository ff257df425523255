#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/dre_model.h"
#include "services/financeiro/diagnostico_financeiro_service.h"
#include "services/printing/export_service.h"

class AppDataTable;
class AppPageHeader;
class AppOverlayDialog;
class Database;
class QLabel;
class QVBoxLayout;

struct DreScreenDeps {
  std::shared_ptr<Database> database;  // none: the process-wide one
  std::function<void(QWidget*, const ExportService::Listagem&)> exportar;
};

// "DRE": the income statement of a period under the accrual or cash regime, with its
// headline figures, break-even, the statement table and the drill-down of each line, and
// the data diagnosis.
class DreScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DreScreen)

 public:
  explicit DreScreen(DreScreenDeps deps = {}, QWidget* parent = nullptr);

  struct Periodo {
    QDateTime inicio, fim;
  };
  // The bounds of a preset key in local time; none for "CUSTOM" (the dates stay).
  static std::optional<Periodo> periodoDe(const QString& chave, const QDateTime& agora = QDateTime::currentDateTime());
  // What a regime counts, as its choice and the exports name it, and at length for the header.
  // The cash regime moves only the expenses to the day they were paid: the revenue stays the
  // sales of the period by their date, received or not.
  static QString rotuloRegime(const QString& regime);
  static QString descricaoRegime(const QString& regime);

  void definirPeriodo(const QString& chave);
  void definirRegime(const QString& regime);
  void definirDatas(const QDateTime& inicio, const QDateTime& fim);
  void carregarDre();
  bool carregando() const { return carregando_; }
  const std::optional<DreDemonstrativoModel>& demonstrativo() const { return demonstrativo_; }
  const QDateTime& dataInicio() const { return inicio_; }
  const QDateTime& dataFim() const { return fim_; }
  const QString& regime() const { return regime_; }
  ExportService::Listagem listagem() const;
  void abrirDetalhamento(const QString& codigo, const QString& nome, qint64 valor);
  void alternarExpandido(const QString& codigo);

 private:
  void redesenhar();

  DreScreenDeps deps_;
  QString chave_ = QStringLiteral("ESTE_MES");
  QString regime_ = QStringLiteral("COMPETENCIA");
  QDateTime inicio_, fim_;
  bool carregando_ = true;
  std::optional<DreDemonstrativoModel> demonstrativo_;
  QSet<QString> expandidos_{QStringLiteral("1.0"), QStringLiteral("2.0"), QStringLiteral("4.0"), QStringLiteral("6.0"),
                            QStringLiteral("8.0")};
  QPointer<AppPageHeader> cabecalho_;
  QLabel* apurado_ = nullptr;
  QWidget* datas_ = nullptr;
  QVBoxLayout* corpo_ = nullptr;
  int geracao_ = 0;
};

// "Diagnóstico de Integridade e Prontidão Financeira".
class DiagnosticoFinanceiroModal : public QObject {
  Q_OBJECT
 public:
  static AppOverlayDialog* show(QWidget* context, std::shared_ptr<Database> database = {});
  // The four tiles' texts and states for a result, in order.
  struct Item {
    QString titulo, descricao;
    bool passou = false, atencao = false;
  };
  static QList<Item> itens(const DiagnosticoFinanceiroResultado& r);
  static QString veredito(const DiagnosticoFinanceiroResultado& r);
};
