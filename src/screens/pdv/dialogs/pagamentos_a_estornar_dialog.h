#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_transacao_model.h"

class AppButton;
class AppTextField;
class QLabel;
class QTableWidget;

// The approvals at the machines that no sale records (their sale finished without them or was
// given up, their table's or comanda's account ended, or they belong to nothing): the money to
// give back. From the list, a user with the refund right asks the provider's refund or records
// one made elsewhere; either takes the payment off the list and off the counter's alert.
class PagamentosAEstornarDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PagamentosAEstornarDialog)

 public:
  // Blocking, run on a worker; every empty member is the payment hub's.
  struct Portas {
    std::function<QList<PagamentoTransacaoModel>()> listar;
    std::function<PagamentoTransacaoModel(const QString& id, const QString& motivo)> estornar;
    std::function<PagamentoTransacaoModel(const QString& id, const QString& observacao)> registrarFora;
  };

  PagamentosAEstornarDialog(QWidget* context, Portas portas = {});

  // What the list's first column says of where the payment came from.
  static QString origem(const PagamentoTransacaoModel& t);

  const QList<PagamentoTransacaoModel>& pagamentos() const { return pagamentos_; }
  QTableWidget* tabela() const { return tabela_; }
  AppTextField* campoObservacao() const { return observacao_; }
  QString mensagem() const { return mensagem_; }
  bool erro() const { return erro_; }
  bool ocupado() const { return ocupado_; }

  void recarregar();
  // On the selected line.
  void estornarSelecionado();
  void registrarForaSelecionado();

 signals:
  void carregado();
  void acaoConcluida();

 private:
  void aplicar(std::function<PagamentoTransacaoModel()> acao, bool pedeConfirmacaoDoProvedor);
  void definirMensagem(const QString& texto, bool erro);
  void atualizarBotoes();
  std::optional<PagamentoTransacaoModel> selecionado() const;

  Portas portas_;
  QList<PagamentoTransacaoModel> pagamentos_;
  QTableWidget* tabela_ = nullptr;
  AppTextField* observacao_ = nullptr;
  AppButton* estornar_ = nullptr;
  AppButton* registrar_ = nullptr;
  QLabel* mensagemLabel_ = nullptr;
  QLabel* vazio_ = nullptr;
  QString mensagem_;
  bool erro_ = false;
  bool ocupado_ = false;
};
