#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/analise_vendas_horarios_model.h"

class AppButton;
class QLabel;
class QSlider;
class QVBoxLayout;

// The period of the sales-by-hour analysis in one place: shortcuts by days and months,
// the years with sales, the whole history and a free range. Nothing reaches the screen
// until "Aplicar Período".
class SeletorPeriodoAnaliseDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SeletorPeriodoAnaliseDialog)

 public:
  struct Escolha {
    QDateTime inicio;
    QDateTime fim;
    PeriodoAnalise periodo = PeriodoAnalise::dias30;
    std::optional<int> ano;
  };
  // `agora` gives the current moment each time the content is rebuilt.
  SeletorPeriodoAnaliseDialog(QWidget* context, Escolha atual, QList<int> anos, std::function<QDateTime()> agora);

  const Escolha& escolha() const { return escolha_; }
  void aplicarAtalho(PeriodoAnalise periodo, std::optional<int> ano = std::nullopt);
  void definirInicio(const QDate& dia);
  void definirFim(const QDate& dia);
  void aplicar();
  QString resumo() const;
  // "Data Inicial" / "Data Final": open the shared date picker within their limits.
  void abrirDataInicial();
  void abrirDataFinal();

 signals:
  void aplicado(const SeletorPeriodoAnaliseDialog::Escolha& escolha);

 private:
  void redesenhar();

  Escolha escolha_;
  QList<int> anos_;
  std::function<QDateTime()> agora_;
  QWidget* conteudo_ = nullptr;
};

// The two parameters of the staffing estimate: minutes per sale and target occupancy.
class ConfiguracaoEscalaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfiguracaoEscalaDialog)

 public:
  ConfiguracaoEscalaDialog(QWidget* context, double minutos, double ocupacao);

  double minutos() const;
  double ocupacao() const;
  QSlider* sliderMinutos() const { return minutos_; }
  QSlider* sliderOcupacao() const { return ocupacao_; }
  QString textoMinutos() const;
  QString textoOcupacao() const;
  void aplicar();

 signals:
  void aplicado(double minutos, double ocupacao);

 private:
  QSlider* minutos_ = nullptr;
  QSlider* ocupacao_ = nullptr;
  QLabel* minutosValor_ = nullptr;
  QLabel* ocupacaoValor_ = nullptr;
};

// Every peak entry of the loaded analysis.
class TodosPicosDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TodosPicosDialog)

 public:
  TodosPicosDialog(QWidget* context, const QList<PicoMovimentoItem>& picos);
  int linhas() const { return linhas_; }

 private:
  int linhas_ = 0;
};

// The figures of one heat-map cell.
class DetalheCelulaCalorDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DetalheCelulaCalorDialog)

 public:
  DetalheCelulaCalorDialog(QWidget* context, const QString& diaNome, int hora, const MapaCalorCelulaItem& celula);
  QString titulo() const { return titulo_; }
  QString comparacao() const { return comparacao_; }

 private:
  QString titulo_;
  QString comparacao_;
};
