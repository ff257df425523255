#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/autorizacao_supervisor_model.h"
#include "models/devolucao_venda_model.h"
#include "models/venda_model.h"
#include "services/devolucoes/devolucao_selecao.h"

class AppButton;
class AppDropdown;
class CaixaProvider;
class ProdutoProvider;
class FinanceiroProvider;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class VendaProvider;

// Who records the return: the logged-in user or the supervisor who authorised it.
struct UsuarioDevolucao {
  QString id;
  QString nome;
  QString papel;
  // the supervisor who released it, when the user may not alone
  QString autorizadorId;
  QString autorizadorNome;
};

// What the return dialog reads and calls besides the sale; tests hand their own.
struct ModalDevolucaoVendaDeps {
  QPointer<VendaProvider> vendas;      // none: the main layout's
  QPointer<CaixaProvider> caixa;       // none: the main layout's
  QPointer<ProdutoProvider> produtos;  // none: the main layout's (reloaded after a return)
  // none: the main layout's when it exists (its receivables and payables reload after a return)
  QPointer<FinanceiroProvider> financeiro;
  // Prints the return receipt; none: the print and export dialog.
  std::function<void(QWidget* contexto, const DevolucaoVendaModel&, const QString& cliente, const QString& usuario)>
      imprimirComprovante;
  // Asks a supervisor for this return, naming its sale and amount; `done` gets the approver's id and
  // name, or none. None: the supervisor dialog of the main layout.
  std::function<void(QWidget* contexto, const QString& mensagem, const AlvoDaLiberacao& alvo,
                     std::function<void(std::optional<std::pair<QString, QString>>)> done)>
      pedirSupervisor;
};

// Returns a finished sale in total or in part: lines and quantities, reason, refund mode
// and cash-out; the record goes to the sales holder, which records it in one transaction.
// Ends with a success screen from which the receipt is printed.
class ModalDevolucaoVenda : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalDevolucaoVenda)

 public:
  static const QStringList& motivos();
  // (label, stored value) of the five refund modes, in the order offered.
  static const QList<QPair<QString, QString>>& formasReembolso();

  // Opens the dialog and returns at once; `done` gets true after "Concluir & Fechar",
  // false after "Cancelar", the close button or a click outside.
  static ModalDevolucaoVenda* abrir(QWidget* contexto, const std::optional<UsuarioDevolucao>& usuario,
                                    const VendaModel& venda, std::function<void(bool)> done = {},
                                    ModalDevolucaoVendaDeps deps = {});

  ModalDevolucaoVenda(QWidget* contexto, const std::optional<UsuarioDevolucao>& usuario, const VendaModel& venda,
                      std::function<void(bool)> done, ModalDevolucaoVendaDeps deps);
  ~ModalDevolucaoVenda() override;

  // Public for the screen's tests, as a user would drive them.
  const DevolucaoSelecao& selecao() const { return selecao_; }
  bool carregando() const { return carregando_; }
  bool sucesso() const { return sucesso_; }
  const QString& erro() const { return erro_; }
  const std::optional<DevolucaoVendaModel>& registrada() const { return registrada_; }
  void escolherMotivo(const QString& motivo);
  void definirObservacao(const QString& texto);
  void escolherForma(const QString& forma);
  void confirmar();

 protected:
  void done(int r) override;

 private:
  void carregar();
  void construirPrincipal();
  void construirSucesso();
  void trocarConteudo(QWidget* novo);
  QWidget* tabelaItens();
  QWidget* secaoReembolso();
  void atualizar();
  void fechar(bool resultado);
  QString motivoTexto() const;

  std::optional<UsuarioDevolucao> usuario_;
  VendaModel venda_;
  std::function<void(bool)> done_;
  ModalDevolucaoVendaDeps deps_;
  DevolucaoSelecao selecao_;
  QString motivo_;
  QString observacao_;
  bool carregando_ = true;
  bool processando_ = false;
  qint64 liberadoCentavos_ = -1;  // the amount a supervisor released this return for; none yet: -1
  bool sucesso_ = false;
  bool respondido_ = false;
  QString erro_;
  std::optional<DevolucaoVendaModel> registrada_;

  QVBoxLayout* raiz_ = nullptr;
  QWidget* conteudo_ = nullptr;
  QVBoxLayout* corpoItens_ = nullptr;
  QLabel* erroLabel_ = nullptr;
  QWidget* avisoTodos_ = nullptr;
  QCheckBox* marcarTodos_ = nullptr;
  QList<QPushButton*> cartoesModo_;
  QList<QPushButton*> chipsMotivo_;
  QLineEdit* observacaoEdit_ = nullptr;
  AppDropdown* forma_ = nullptr;
  QCheckBox* caixaCheck_ = nullptr;
  QLabel* contagem_ = nullptr;
  QLabel* totalLabel_ = nullptr;
  QLabel* avisoCancelamento_ = nullptr;  // the whole return cancels the sale: said before it is confirmed
  AppButton* confirmar_ = nullptr;
  struct LinhaUi {
    QCheckBox* check = nullptr;
    QLabel* badge = nullptr;
    QLineEdit* quantidade = nullptr;
    QLabel* valor = nullptr;
    QWidget* linha = nullptr;
  };
  QList<LinhaUi> linhasUi_;
};
