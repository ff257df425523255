#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_terminal_model.h"

class AppButton;
class Clock;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Lets the operator choose the card machine of an integrated card or PIX charge: the
// machines compatible with the payment type, searchable and filtered by provider, with each
// one's connection state and a test of its provider account. Stores nothing.
class ModalSelecionarMaquininhaDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalSelecionarMaquininhaDialog)

 public:
  // Empty members are the program's own; both run on a worker.
  struct Portas {
    std::function<QList<PagamentoTerminalModel>(const QString& tipo)> listar;  // default: the hub's list
    QString empresaId;  // the sale's company, for the default list
    // success and message; default: the provider's account test
    std::function<std::pair<bool, QString>(const PagamentoTerminalModel&)> testar;
    const Clock* relogio = nullptr;  // default: the wall clock
  };

  ModalSelecionarMaquininhaDialog(QWidget* context, std::optional<PagamentoTerminalModel> terminalAtual,
                                  qint64 valorCentavos, QString tipoPagamento,
                                  std::function<void(std::optional<PagamentoTerminalModel>)> concluido, Portas portas);

  // "Conectada agora", "Conectada há 5 min", "Última comunicação: ..." and the like.
  static QString formatarTempoConexao(const PagamentoTerminalModel& t, const QDateTime& agora);
  // Whether a machine passes the provider filter ("TODOS", "STONE", "MERCADO_PAGO") and the search.
  static bool passaFiltro(const PagamentoTerminalModel& t, const QString& provedor, const QString& busca);

  std::optional<PagamentoTerminalModel> selecionado() const { return selecionado_; }
  bool carregando() const { return carregando_; }

 protected:
  void reject() override { responder(std::nullopt); }

 private:
  void carregarTerminais(std::function<void()> depois = {});
  void testarConexaoSelecionada();
  void redesenhar();
  QWidget* linha(const PagamentoTerminalModel& t);
  void responder(std::optional<PagamentoTerminalModel> r);

  QString tipo_;
  Portas portas_;
  std::function<void(std::optional<PagamentoTerminalModel>)> concluido_;
  QList<PagamentoTerminalModel> terminais_;
  std::optional<PagamentoTerminalModel> selecionado_;
  bool carregando_ = true;
  bool testando_ = false;
  bool feito_ = false;
  QLineEdit* busca_ = nullptr;
  QComboBox* filtro_ = nullptr;
  QWidget* lista_ = nullptr;
  QVBoxLayout* listaLayout_ = nullptr;
  AppButton* testar_ = nullptr;
  AppButton* confirmar_ = nullptr;
};
