#pragma once

// A PIX charge created at the provider: its QR code and copy-and-paste code, followed until
// the provider reports it paid, expired or cancelled. Reopened for the same sale it shows
// the sale's pending charge again instead of creating another. Answers the approved
// transaction, or none. A charge left payable when it closes (cancellation refused or
// unanswered, or closed without cancelling) goes on under the tracking service, so a late
// payment is still seen.
#include <QString>

#include <functional>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_transacao_model.h"
#include "platform/impressoras/impressora_backend.h"

class AppButton;
class Clock;
class QTimer;
class QVBoxLayout;
class QLabel;

class ModalPixMercadoPagoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalPixMercadoPagoDialog)

 public:
  enum class Estado { criando, aguardando, processando, aprovado, expirado, cancelado, erro };

  struct Entrada {
    qint64 valorCentavos = 0;
    QString empresaId;
    std::optional<QString> vendaId;
    QString descricao;
  };

  // Empty members are the program's own (the hub, the tracking service, the printer). The
  // hub's calls and the print run on a worker.
  struct Portas {
    std::function<std::optional<PagamentoTransacaoModel>(const QString& venda)> recuperar;
    std::function<PagamentoTransacaoModel(qint64 valor, const QString& descricao, const QString& empresa,
                                          const QString& chave, const std::optional<QString>& venda)>
        criar;
    std::function<PagamentoTransacaoModel(const PagamentoTransacaoModel&)> consultar;
    std::function<bool(const PagamentoTransacaoModel&)> cancelar;
    std::function<ResultadoImpressaoRaw(const QString& codigo, const std::optional<QString>& venda, qint64 valor)>
        imprimir;
    // Hands a charge still payable to the tracking service.
    std::function<void(const PagamentoTransacaoModel&)> seguir;
    std::function<void(const QString&)> copiar;  // the clipboard
    const Clock* relogio = nullptr;              // the idempotency key's time
    int intervaloConsultaMs = 2500;
    int relogioMs = 1000;
    int fecharAposAprovacaoMs = 900;
    int copiadoMs = 3000;
  };

  ModalPixMercadoPagoDialog(QWidget* context, Entrada entrada,
                            std::function<void(std::optional<PagamentoTransacaoModel>)> concluido, Portas portas);
  ~ModalPixMercadoPagoDialog() override;

  Estado estado() const { return estado_; }
  std::optional<PagamentoTransacaoModel> transacao() const { return transacao_; }
  QString erro() const { return erro_; }
  bool cancelando() const { return cancelando_; }
  bool imprimindo() const { return imprimindo_; }
  bool copiado() const { return copiado_; }
  bool problemaConexao() const { return problemaConexao_; }
  int segundos() const { return segundos_; }
  bool consultando() const { return consultando_; }
  QString ultimaChave() const { return ultimaChave_; }

  void iniciarFluxoPix();
  void consultarStatus();
  void cancelar();
  void copiarCodigoPix();
  void imprimirQrCode();

  static QString formatarTempo(int segundos);
  // The QR code of the text, `lado` pixels, white background; a null image for an empty text.
  static QImage desenharQrCode(const QString& codigo, int lado);

 protected:
  void reject() override;

 private:
  void aguardar();
  void concluirComSucesso(const PagamentoTransacaoModel& t);
  void pararTimers();
  void fechar(std::optional<PagamentoTransacaoModel> r);
  void definirEstado(Estado e);
  void redesenhar();
  QWidget* conteudo();

  Entrada entrada_;
  Portas portas_;
  std::function<void(std::optional<PagamentoTransacaoModel>)> concluido_;
  Estado estado_ = Estado::criando;
  std::optional<PagamentoTransacaoModel> transacao_;
  QString erro_;
  QString ultimaChave_;
  bool cancelando_ = false;
  bool imprimindo_ = false;
  bool copiado_ = false;
  bool problemaConexao_ = false;
  bool consultando_ = false;
  bool fechado_ = false;
  int segundos_ = 0;
  quint64 geracaoFluxo_ = 0;
  quint64 geracaoCopia_ = 0;
  QTimer* consulta_ = nullptr;
  QTimer* relogio_ = nullptr;
  QVBoxLayout* corpo_ = nullptr;
  QWidget* pagina_ = nullptr;
  AppButton* cancelarBtn_ = nullptr;
  AppButton* fecharBtn_ = nullptr;
};
