#pragma once

#include <QString>

#include <memory>
#include <optional>

class Clock;
class Database;

// Turns the state of a company's data into notifications: fiscal documents waiting for
// transmission, goods at or below their minimum stock, overdue pending payables. While a
// condition holds its one pending notification is refreshed; when it ends, resolved.
// A pass is blocking (run it on a worker) and never fails: errors are logged.
class NotificacaoService {
 public:
  explicit NotificacaoService(std::shared_ptr<Database> database = {}, Clock* clock = nullptr);
  static NotificacaoService& instance();

  void escanearEGerarNotificacoesReais(const QString& empresaId, const std::optional<QString>& filialId,
                                       const std::optional<QString>& terminalId) const;

  // Fingerprints of the scanned events.
  static QString fingerprintFiscal(const QString& empresaId) { return QStringLiteral("fiscal_nfce_pendentes_") + empresaId; }
  static QString fingerprintEstoque(const QString& empresaId) { return QStringLiteral("estoque_baixo_") + empresaId; }
  static QString fingerprintFinanceiro(const QString& empresaId) {
    return QStringLiteral("financeiro_vencidos_") + empresaId;
  }
  // Centavos as "150,50": two decimals, comma, no thousands separator.
  static QString valor(qint64 centavos);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  Clock* clock_;
};
