#pragma once

// The counter's cash dialogs: supply and withdrawal, the full closing with the note and
// coin count, and the session summary. The POS screen opens them; each records through
// the cash holder and reports with the counter's sounds and the shared popup.
#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/caixa_model.h"
#include "models/movimentacao_caixa_model.h"

class AppButton;
class AppCurrencyField;
class AppTextField;
class CaixaProvider;
class ConfiguracaoProvider;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

struct PdvCaixaContexto {
  QPointer<CaixaProvider> caixa;
  QPointer<ConfiguracaoProvider> configuracoes;  // none: the defaults of each setting
  std::optional<QString> usuarioId;              // the logged-in user
  std::optional<QString> usuarioNome;
  std::function<void(const QString& evento)> tocarSom;  // none: the counter's sound service
  void som(const QString& evento) const;
  // The drawer's cash, the one figure every cash dialog shows: the holder's expected cash
  // when it holds this session, else what the session itself carries.
  qint64 saldoGaveta(const CaixaModel& sessao) const;
};

// "Suprimento de Caixa (F9)" and "Realizar Sangria (F8)".
class PdvMovimentoCaixaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvMovimentoCaixaDialog)

 public:
  enum class Tipo { suprimento, sangria };
  PdvMovimentoCaixaDialog(QWidget* context, CaixaModel caixa, Tipo tipo, PdvCaixaContexto ctx);

  static QStringList motivosSugeridos(Tipo tipo);
  AppCurrencyField* campoValor() const { return valor_; }
  AppTextField* campoMotivo() const { return motivo_; }
  AppButton* botaoConfirmar() const { return confirmar_; }
  void somarRapido(qint64 centavos);
  void limparValor();
  void escolherMotivo(const QString& motivo);
  void confirmar();
  bool salvando() const { return salvando_; }
  QString saldoTexto() const;

 private:
  void atualizarSaldo();
  CaixaModel caixa_;
  Tipo tipo_;
  PdvCaixaContexto ctx_;
  QPointer<QWidget> contexto_;
  AppCurrencyField* valor_ = nullptr;
  AppTextField* motivo_ = nullptr;
  AppButton* confirmar_ = nullptr;
  QLabel* saldo_ = nullptr;
  bool salvando_ = false;
  std::optional<QString> autorizadorId_;  // the supervisor who released the next movement
};

// "Fechamento de Caixa & Conferência (F10)".
class PdvFechamentoCaixaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvFechamentoCaixaDialog)

 public:
  static constexpr std::array<qint64, 12> kDenominacoes{20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 25, 10, 5};
  static constexpr int kNotas = 7;

  PdvFechamentoCaixaDialog(QWidget* context, CaixaModel caixa, PdvCaixaContexto ctx);

  int contagem(int i) const { return contagens_[static_cast<std::size_t>(i)]; }
  void aumentar(int i);
  void diminuir(int i);
  void preencherComValorEsperado();
  void zerarContagem();
  qint64 contadoCentavos() const;
  qint64 esperadoCentavos() const { return esperadoAbertura_; }
  qint64 diferencaCentavos() const { return contadoCentavos() - esperadoCentavos(); }
  bool conferenciaCega() const;
  bool processando() const { return processando_; }
  // Starts the closing; the result arrives after the current event.
  void confirmar();
  QString textoEsperado() const;
  QString tituloDiferenca() const;
  QString valorDiferenca() const;
  QPushButton* botaoPreencher() const { return preencher_; }
  AppTextField* campoMotivo() const { return motivo_; }
  QPushButton* botaoDiminuir(int i) const { return menos_[static_cast<std::size_t>(i)]; }
  // The count of a denomination, typed or set by its buttons.
  QLineEdit* campoQuantidade(int i) const { return quantidades_[static_cast<std::size_t>(i)]; }

  // Label of a denomination: "R$ 200" for a note, "R$ 0,50" for a coin.
  static QString rotuloDenominacao(int i);

  // Esc: ignored while the closing runs, so the count stays.
  void reject() override;

 private:
  void redesenhar();
  void concluir(bool ok, QPointer<PdvFechamentoCaixaDialog> self, std::optional<CaixaModel> lido,
                QList<MovimentacaoCaixaModel> movs, qint64 contado);
  QWidget* construirContagem();
  QWidget* construirResumo();

  CaixaModel caixa_;
  PdvCaixaContexto ctx_;
  qint64 esperadoAbertura_ = 0;  // the drawer as the dialog opened
  QPointer<QWidget> contexto_;
  std::array<int, 12> contagens_{};
  bool processando_ = false;
  std::array<QLineEdit*, 12> quantidades_{};
  std::array<QLabel*, 12> subtotais_{};
  std::array<QPushButton*, 12> menos_{};
  QPushButton* preencher_ = nullptr;
  QLabel* esperado_ = nullptr;
  QLabel* conferido_ = nullptr;
  QLabel* difTitulo_ = nullptr;
  QLabel* difValor_ = nullptr;
  QWidget* difCaixa_ = nullptr;
  AppButton* confirmar_ = nullptr;
  AppTextField* motivo_ = nullptr;
  QTabWidget* abas_ = nullptr;
};

// One payment-method group of the summary.
struct ResumoFormaItem {
  QString rotulo;
  QString icone;
  QString cor;
  QString fundo;
  int quantidade = 0;
  qint64 total = 0;
};
// One movement row of the summary.
struct MovItemResumo {
  QDateTime dataHora;
  QString descricao;
  bool saida = false;
  qint64 valor = 0;
  QString operador;
};

// "Resumo do Caixa": figures, payment groups and movements of the open session.
class PdvResumoCaixaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PdvResumoCaixaDialog)

 public:
  struct Acoes {
    std::function<void()> onSangria;
    std::function<void()> onSuprimento;
    std::function<void()> onFecharCaixa;
  };
  PdvResumoCaixaDialog(QWidget* context, PdvCaixaContexto ctx, Acoes acoes);

  // The seven fixed groups, in order, folding the session's per-method totals.
  static QList<ResumoFormaItem> agruparFormas(const QList<TotalFormaPagamentoModel>& totais);
  // The movements with the opening float added, newest first.
  static QList<MovItemResumo> linhasMovimento(const CaixaModel& caixa, const QList<MovimentacaoCaixaModel>& movs,
                                              const QString& operador);
  QString operador() const;
  void imprimirResumo();
  QString textoCartao(int i) const;  // the four cards' amounts

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // F10: the closing

 private:
  void redesenhar();
  PdvCaixaContexto ctx_;
  Acoes acoes_;
  QVBoxLayout* corpo_ = nullptr;
  QWidget* conteudo_ = nullptr;
  std::array<QString, 4> cartoes_{};
};
