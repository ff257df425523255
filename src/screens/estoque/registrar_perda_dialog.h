/*
 * Holds the state and widgets of one stock adjustment. Product, warehouse and reason are
 * optionals, so "nothing chosen" is a state of its own, and the balance is cached beside them. The
 * public setters take the same inputs as the form, which lets other code fill it without touching
 * the widgets. Asking for confirmation and carrying out the adjustment are separate calls.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/ajuste_estoque_model.h"
#include "models/armazem_model.h"
#include "models/produto_model.h"
#include "screens/estoque/estoque_dependencias.h"

// Only pointers to these types appear below, so forward declarations are enough here; code that
// calls their methods must include their headers.
class AppButton;
class AppDialog;
class AppProductSearchAutocomplete;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

// The loss (or adjustment) of one product in one warehouse of the current store: the
// form with its checks, a confirmation, the registration and its receipt.
class RegistrarPerdaDialog : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RegistrarPerdaDialog)

 public:
  // Checks the right first; none when refused (the refusal popup is shown).
  static AppDialog* abrir(QWidget* context, bool modoPerda, EstoqueDependencias deps);

  RegistrarPerdaDialog(bool modoPerda, EstoqueDependencias deps, QWidget* parent = nullptr);
  ~RegistrarPerdaDialog() override;

  void inicializar();
  void selecionarProduto(const ProdutoModel& produto);
  void selecionarArmazem(const QString& armazemId);
  void selecionarMotivo(const QString& motivoId);
  void setQuantidade(const QString& texto);
  void setObservacao(const QString& texto);
  void setLote(const QString& texto);
  // The confirm button: the checks, then the confirmation dialog (returned when it opens).
  AppDialog* solicitarConfirmacao();
  void executarAjuste();
  void registrarOutra();

  double quantidadeDigitada() const;
  // Costs travel as whole cents in 64 bits, so 1234 means 12.34 and sums pick up no floating-point
  // error.
  qint64 custoUnitarioCentavos() const;
  qint64 custoTotalCentavos() const;
  QString custoExibido(qint64 centavos) const;  // a dash when the profile hides the stock cost
  double novoSaldoCalculado() const;
  bool temErroSaldo() const;
  // An empty optional means there is nothing to warn about, so callers test it before reading the
  // text.
  std::optional<QString> alertaPerdaGrande() const;
  // Returns the cached balance and does no lookup; it is 0 until a balance has been stored.
  double saldoDisponivel() const { return saldo_; }
  TipoAjusteEstoque tipoAtual() const { return tipo_; }
  // These accessors return references to the members, so a held reference follows later changes
  // and must not outlive the dialog.
  const std::optional<MotivoAjusteEstoqueModel>& motivo() const { return motivo_; }
  const std::optional<ArmazemModel>& armazem() const { return armazem_; }
  const std::optional<AjusteEstoqueModel>& registrado() const { return registrado_; }
  bool seletorDeArmazemVisivel() const;
  bool campoLoteVisivel() const;
  AppButton* botaoConfirmar() const { return confirmar_; }

 signals:
  // Carries no data and closes nothing by itself: whoever hosts the widget connects it and decides
  // what closing means.
  void fechar();

 private:
  void atualizarSaldo();
  void redesenhar();
  void mostrarSucesso();
  void imprimir();
  QString unidade() const;

  bool modoPerda_;
  EstoqueDependencias deps_;
  std::optional<ProdutoModel> produto_;
  std::optional<ArmazemModel> armazem_;
  std::optional<MotivoAjusteEstoqueModel> motivo_;
  // Unlike the fields around it, this has no initialiser here, so the constructor has to give it a
  // value.
  TipoAjusteEstoque tipo_;
  double saldo_ = 0;
  bool carregandoSaldo_ = false;
  std::optional<AjusteEstoqueModel> registrado_;
  QList<ArmazemModel> armazensAtivos_;

  // The raw widget pointers start null, so anything that reads them must run after the form is
  // built.
  QStackedWidget* pilha_ = nullptr;
  QComboBox* armazemCombo_ = nullptr;
  QWidget* armazemBloco_ = nullptr;
  AppProductSearchAutocomplete* produtoPicker_ = nullptr;
  QLabel* produtoEscolhido_ = nullptr;
  QLabel* saldoLabel_ = nullptr;
  QLineEdit* quantidade_ = nullptr;
  QLabel* erroSaldo_ = nullptr;
  QComboBox* motivoCombo_ = nullptr;
  QWidget* loteBloco_ = nullptr;
  QLineEdit* lote_ = nullptr;
  QLabel* notaRotulo_ = nullptr;
  QPlainTextEdit* nota_ = nullptr;
  QLabel* resumoNovoSaldo_ = nullptr;
  QLabel* resumoCustoUnitario_ = nullptr;
  QLabel* resumoCustoTotal_ = nullptr;
  QLabel* alerta_ = nullptr;
  AppButton* confirmar_ = nullptr;
  // A QPointer turns null by itself when the button is destroyed, so test it before each use.
  QPointer<AppButton> concluir_;
  QWidget* sucesso_ = nullptr;
  QLabel* sucessoTitulo_ = nullptr;
  QLabel* sucessoDocumento_ = nullptr;
  QLabel* sucessoFiscal_ = nullptr;
  QLabel* comprovante_ = nullptr;
  bool sincronizando_ = false;
};
