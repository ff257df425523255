#pragma once

#include <QPointer>
#include <QString>

#include <functional>

#include "core/widgets/app_overlay_dialog.h"
#include "screens/financeiro/baixa_titulo_dialog.h"

class AppButton;
class AppTextField;
class FinanceiroProvider;
class QLabel;
class QVBoxLayout;

struct HistoricoBaixasDeps {
  QPointer<FinanceiroProvider> financeiro;  // none: the main layout's
  std::function<void()> aoEstornar;         // after a reversal went through (the list rebuilds)
};

// Every settlement of one title, latest first, each in force with its reversal button; a
// reversal asks for its reason and goes through the finance holder.
class HistoricoBaixasDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(HistoricoBaixasDialog)

 public:
  static HistoricoBaixasDialog* abrir(QWidget* contexto, const TituloEmBaixa& titulo, HistoricoBaixasDeps deps = {});
  HistoricoBaixasDialog(QWidget* contexto, const TituloEmBaixa& titulo, HistoricoBaixasDeps deps);

  // Reads the settlements again and redraws the rows.
  void recarregar();
  // The reversal button of the row of this settlement (none when it has no button).
  AppButton* botaoEstorno(const QString& baixaId) const;
  // Asks for the reason of one settlement's reversal; the question dialog it opened.
  AppOverlayDialog* perguntarEstorno(const QString& baixaId, qint64 valorCentavos);
  bool estornar(const QString& baixaId, const QString& motivo);
  // The original value and the open balance shown in the heading.
  QString textoSaldo() const;

 private:
  // The title as the holder read it after a write: a reversal reopens its balance.
  void releTitulo();
  QString textoCabecalho() const;

  TituloEmBaixa titulo_;
  QLabel* saldo_ = nullptr;
  HistoricoBaixasDeps deps_;
  QVBoxLayout* lista_ = nullptr;
  QWidget* conteudo_ = nullptr;
};
