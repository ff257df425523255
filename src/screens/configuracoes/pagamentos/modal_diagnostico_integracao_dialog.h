#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_integracao_log_model.h"
#include "models/pagamento_integracao_model.h"

class QVBoxLayout;

// One provider request of `integration_logs` examined: timing, endpoint, status, what was sent
// and received, a plain-language diagnosis and the provider's recent requests. Writes nothing
// but the clipboard.
class ModalDiagnosticoIntegracaoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModalDiagnosticoIntegracaoDialog)

 public:
  struct Diagnostico {
    QString titulo;
    QString linha;
    QString conselho;  // empty on success
  };
  struct TrechoJson {
    QString texto;
    QString cor;
    bool negrito = false;
  };

  static ModalDiagnosticoIntegracaoDialog* show(QWidget* contexto, const PagamentoIntegracaoLogModel& log,
                                                const std::optional<PagamentoIntegracaoModel>& integracao);
  ModalDiagnosticoIntegracaoDialog(QWidget* contexto, const PagamentoIntegracaoLogModel& log,
                                   const std::optional<PagamentoIntegracaoModel>& integracao);
  ~ModalDiagnosticoIntegracaoDialog() override;

  const PagamentoIntegracaoLogModel& logAtual() const { return log_; }
  const QList<PagamentoIntegracaoLogModel>& historico() const { return historico_; }
  bool carregandoHistorico() const { return carregando_; }
  int abaAtual() const { return aba_; }
  void escolherAba(int aba);
  // Another history row on view; the tab and the history stay.
  void mostrarLog(const PagamentoIntegracaoLogModel& log);
  void abrirCentralAjuda();
  void copiarTexto(const QString& texto, const QString& rotulo);
  void copiarLogCompleto();

  static QString nomeProvedor(const QString& provider);
  static QString operacaoAmigavel(const QString& operacao);
  static QString formatarData(const QDateTime& d);
  // The response pretty-printed in its own member order; a stand-in body when none was stored.
  static QString formatarJson(const PagamentoIntegracaoLogModel& log);
  static QList<TrechoJson> colorirLinhaJson(const QString& linha);
  static Diagnostico diagnosticar(const PagamentoIntegracaoLogModel& log);
  static QString logCompleto(const PagamentoIntegracaoLogModel& log, const std::optional<PagamentoIntegracaoModel>& integracao);
  // The endpoint, or the Mercado Pago API base when none was stored.
  static QString endpointExibido(const PagamentoIntegracaoLogModel& log);

 private:
  void carregarHistorico();
  void redesenhar();
  QWidget* cabecalho();
  QWidget* resumo();
  QWidget* banner();
  QWidget* abaDetalhes();
  QWidget* abaHistorico();
  QWidget* abaRequisicao();
  QWidget* rodape();
  QWidget* visaoJson(const QString& texto);

  PagamentoIntegracaoLogModel log_;
  QString providerAbertura_;
  std::optional<PagamentoIntegracaoModel> integracao_;
  QList<PagamentoIntegracaoLogModel> historico_;
  bool carregando_ = true;
  int aba_ = 0;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
};
