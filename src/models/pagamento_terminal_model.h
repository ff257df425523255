#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "models/pagamento_transacao_model.h"

// How a card machine takes charges: sent by the program (PDV) or on its own.
enum class ModoOperacaoTerminal { PDV, STANDALONE, UNDEFINED };

namespace ModoOperacaoTerminalTexto {
QString nome(ModoOperacaoTerminal m);
// "ModoOperacaoTerminal.PDV"
QString textoCompleto(ModoOperacaoTerminal m);
// Trimmed and upper-cased; any word but the three names is UNDEFINED.
ModoOperacaoTerminal deTexto(const QString& texto);
}  // namespace ModoOperacaoTerminalTexto

// One card machine or TEF point of a provider (`payment_terminals`).
struct PagamentoTerminalModel {
  QString id;
  QString empresaId;
  std::optional<QString> integrationId;
  PaymentProviderType provider = PaymentProviderType::MANUAL;
  QString apelido = QStringLiteral("Terminal");
  QString terminalIdExterno;
  std::optional<QString> serialNumber;
  std::optional<QString> modelo;
  QString statusConexao = QStringLiteral("ONLINE");
  std::optional<QString> caixaPadraoId;
  bool ativo = true;
  QStringList capacidades = capacidadesPadrao();
  std::optional<QString> operatingMode;
  std::optional<QString> storeId;
  std::optional<QString> posId;
  std::optional<QDateTime> modoUltimaConsulta;
  std::optional<QDateTime> ultimaVerificacao;
  QDateTime criadoEm = QDateTime::currentDateTime();
  std::optional<QDateTime> atualizadoEm;

  PagamentoTerminalModel(QString empresaId, PaymentProviderType provider, QString terminalIdExterno,
                         QString apelido = QStringLiteral("Terminal"));

  static QStringList capacidadesPadrao();
  static PagamentoTerminalModel fromMap(const QVariantMap& map);
  // The nineteen register columns (no soft-delete or sync identity column).
  QVariantMap toMap() const;

  struct Alteracoes {
    std::optional<QString> id;
    std::optional<QString> caixaPadraoId;
    std::optional<bool> ativo;
    std::optional<QString> operatingMode;
    std::optional<QString> storeId;
    std::optional<QString> posId;
    std::optional<QDateTime> modoUltimaConsulta;
    std::optional<QDateTime> ultimaVerificacao;
    std::optional<QDateTime> atualizadoEm;  // absent: now
  };
  // An absent field keeps its value (a point of sale is unbound by setCaixaPadrao only).
  PagamentoTerminalModel copyWith(const Alteracoes& a) const;

  // Whether the machine takes the payment-method type; store credit, cash, cheque and bank
  // slips never.
  bool suporta(const QString& tipo) const;
  bool isOnline() const;
  bool isStandaloneMode() const;
  bool isUndefinedMode() const;
};
