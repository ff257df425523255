#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "models/cobranca_online_models.h"
#include "models/pagamento_integracao_model.h"
#include "models/pagamento_terminal_model.h"

class Database;
class OutboxPort;
class QScrollArea;
class QVBoxLayout;

// What the payment settings screen holds while it is open. Only "Salvar alterações",
// "Limpar configurações" and the gateway cards (switch, dialog) write anything.
struct ConfiguracoesPagamentosEstado {
  std::optional<QString> empresaId;
  QString nomeLoja;
  std::optional<PagamentoIntegracaoModel> stone;
  std::optional<PagamentoIntegracaoModel> mercadoPago;
  std::optional<PagamentoIntegracaoModel> tef;
  QMap<CobrancaProvedor, CobrancaIntegracaoModel> cobrancas;
  QList<PagamentoTerminalModel> terminais;
  bool carregando = true;
  bool salvando = false;
  bool tefAtivo = true;
  bool stoneAtivo = true;
  bool mercadoPagoAtivo = true;
  bool pointAtivo = true;
  bool mpPixAtivo = true;
  QString padraoDebito = QStringLiteral("NENHUM");
  QString padraoCredito = QStringLiteral("NENHUM");
  QString padraoPix = QStringLiteral("NENHUM");
  QString cobrancaBoleto = QStringLiteral("ASAAS");
  QString cobrancaPix = QStringLiteral("ASAAS");
  QString cobrancaLink = QStringLiteral("ASAAS");
  bool autoGerar = false;
  QString modalidadePadrao = QStringLiteral("BOLETO");
  int diasVencimento = 30;
  bool pagamentoManual = true;
  std::optional<QString> erroCarga;

  // the company key of the billing rows
  QString empresaCobranca() const;
};

// Payment integrations of the main company: which providers are on, the default provider per
// modality, the online-billing defaults and the billing gateway cards.
class ConfiguracoesPagamentosScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ConfiguracoesPagamentosScreen)

 public:
  struct Pergunta {
    QString titulo;
    QString texto;
    QString confirmar;
  };
  struct Dependencias {
    std::shared_ptr<Database> database;  // empty: the process-wide one
    std::function<void()> onVoltar;      // empty: no previous page
    OutboxPort* outbox = nullptr;         // the card machines' deletions; default: the sync service's
    // default: a confirmation dialog over the screen
    std::function<void(const Pergunta&, std::function<void(bool)>)> perguntar;
  };
  explicit ConfiguracoesPagamentosScreen(Dependencias deps, QWidget* parent = nullptr);
  ~ConfiguracoesPagamentosScreen() override;

  const ConfiguracoesPagamentosEstado& estado() const { return e_; }
  ConfiguracoesPagamentosEstado& estadoEditavel() { return e_; }

  void carregarDados();
  void salvarAlteracoes();
  void limparConfiguracoes();
  void abrirModalCobrancaOnline(CobrancaProvedor p);
  void alternarCobranca(CobrancaProvedor p, bool ativo);
  void testarCobrancaOnline(CobrancaProvedor p);
  void redesenhar();

  static QString mascararChave(const std::optional<CobrancaIntegracaoModel>& r);
  static QString modalidadesPadrao(const std::optional<CobrancaIntegracaoModel>& r);
  QString linhaResumo() const;

 private:
  std::shared_ptr<Database> db() const;
  void executarCarregamento();
  void executarLimpeza();
  QWidget* secaoGeral();
  QWidget* secaoGateways();
  QWidget* cardCobranca(CobrancaProvedor p);
  QWidget* miniCard(const QString& titulo, const QString& subtitulo, bool valor, std::function<void(bool)> aoMudar);
  QWidget* rodape();

  Dependencias deps_;
  ConfiguracoesPagamentosEstado e_;
  QMap<CobrancaProvedor, bool> testando_;
  QScrollArea* rolagem_ = nullptr;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* corpo_ = nullptr;
};
