#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"

class AppButton;
class AppCurrencyField;
class CaixaProvider;
class FinanceiroProvider;
class QLabel;
class QVBoxLayout;
struct ContaPagarModel;
struct ContaReceberModel;

// What both settlement dialogs show of a title and hand over.
struct TituloEmBaixa {
  bool pagar = true;
  QString id;
  QString descricao;
  QString parte;  // supplier or customer, already worded
  QString documento;
  qint64 valorCentavos = 0;
  qint64 liquidadoCentavos = 0;
  qint64 saldoCentavos = 0;
  qint64 pagoAMaiorCentavos = 0;  // settlements in force beyond the amount due
  QDateTime vencimento;
  bool vencido = false;
  std::optional<QString> localContaId;

  static TituloEmBaixa de(const ContaPagarModel& c);
  static TituloEmBaixa de(const ContaReceberModel& c);
};

struct BaixaTituloDeps {
  QPointer<FinanceiroProvider> financeiro;  // none: the main layout's
  QPointer<CaixaProvider> caixa;            // none: the main layout's; read for a cash settlement only
  // After a settlement went through (true when it settled the whole balance).
  std::function<void(bool total)> aoConcluir;
};

// Records one settlement, total or partial, of one payable or receivable: amount, discount,
// interest, date, method, money account and note, with the balance that will remain. The
// finance holder writes it in one transaction and reloads the titles and accounts.
class BaixaTituloDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BaixaTituloDialog)

 public:
  // (key stored, label shown) of the payment methods, in the order offered.
  static const QList<QPair<QString, QString>>& formasPagamento();

  static BaixaTituloDialog* abrir(QWidget* contexto, const TituloEmBaixa& titulo, BaixaTituloDeps deps = {});
  BaixaTituloDialog(QWidget* contexto, const TituloEmBaixa& titulo, BaixaTituloDeps deps);

  // What the preview shows now.
  qint64 restanteCentavos() const;
  bool quitacaoTotal() const { return restanteCentavos() == 0 && valorCentavos() > 0; }
  AppCurrencyField* campoValor() const { return valor_; }
  AppCurrencyField* campoDesconto() const { return desconto_; }
  AppCurrencyField* campoJuros() const { return juros_; }
  AppButton* botaoConfirmar() const { return confirmar_; }
  void escolherForma(const QString& chave) { forma_ = chave; }
  void escolherConta(const std::optional<QString>& id) { localContaId_ = id; }
  void confirmar();

 private:
  qint64 valorCentavos() const;
  void atualizarResumo();
  void definirOcupado(bool ocupado);

  TituloEmBaixa titulo_;
  BaixaTituloDeps deps_;
  QDateTime data_ = QDateTime::currentDateTime();
  QString forma_ = QStringLiteral("PIX");
  std::optional<QString> localContaId_;
  bool ocupado_ = false;
  AppCurrencyField* valor_ = nullptr;
  AppCurrencyField* desconto_ = nullptr;
  AppCurrencyField* juros_ = nullptr;
  class AppTextField* observacao_ = nullptr;
  QLabel* restante_ = nullptr;
  QWidget* caixaRestante_ = nullptr;
  AppButton* confirmar_ = nullptr;
  AppButton* cancelar_ = nullptr;
  QWidget* fechar_ = nullptr;
};
