#pragma once

#include "core/audit/audit_action.h"
#include "core/audit/audit_details.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class AuditLogRepository;
class DatabaseExecutor;

// Optional values of an audit event; absent ones come from the current AuditContext
// or the record's defaults.
struct AuditEventOptions {
  std::optional<QString> entidadeId;
  std::optional<QVariantMap> before;
  std::optional<QVariantMap> after;
  std::optional<AuditDetails> detalhes;
  std::optional<QString> motivo;
  std::optional<QString> descricao;  // absent: the event, or "event: reason"
  std::optional<QString> modulo;     // absent: inferred
  std::optional<QString> situacao;   // absent: "REGULAR"
  std::optional<int> versao;         // absent: 1
  std::optional<AuditSource> origem;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> usuarioPerfil;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  std::optional<QString> terminalId;  // absent: "Terminal local"
  std::optional<QString> autorizadorId;
  std::optional<QString> autorizadorNome;
  std::optional<QString> autorizadorPerfil;
  // The caller's transaction (or database object): the row commits or rolls back with
  // the caller's rows. Null: written on its own through the audit repository.
  DatabaseExecutor* executor = nullptr;
};

struct DivergenciaCaixaEvento {
  QString caixaId;
  qint64 diferencaCentavos = 0;
  DatabaseExecutor* executor = nullptr;
  std::optional<QString> motivo;
  QString operador;
  QString caixaLabel;
  QString usuarioNome;
  qint64 valorContadoCentavos = 0;
  qint64 valorEsperadoCentavos = 0;
};

struct CancelamentoVendaEvento {
  std::optional<QString> autorizadorId;
  std::optional<QString> autorizadorNome;
  std::optional<QString> autorizadorPerfil;
  std::optional<QString> empresaId;
  std::optional<QString> filialId;
  double valorTotal = 0;  // reais
  QString motivo;
  QString numeroVenda;
  QList<QVariantMap> pagamentos;  // each with "nome"
  QList<QVariantMap> itens;
  QString situacaoFiscal;
  std::optional<QString> terminalId;
  std::optional<QString> transacaoPagamentoId;
  // How a card or PIX paid without integration went back, as the operator chose.
  std::optional<QString> devolucaoCartaoPix;
  std::optional<QString> usuarioId;
  std::optional<QString> usuarioNome;
  std::optional<QString> usuarioPerfil;
  QString vendaId;
  // The transaction that marks the sale cancelled; the row commits or rolls back with it.
  DatabaseExecutor* executor = nullptr;
};

// The process-wide writer of audit rows. No call ever throws: a failing audit is
// logged and the caller's own work goes on.
class AuditService {
 public:
  static AuditService& instance();
  ~AuditService();

  void recordEvent(AuditAction action, const QString& entidadeTipo, const QString& evento,
                   const AuditEventOptions& options = {});

  // Field -> {"de", "para"} for every field whose value changed (version and
  // timestamps skipped), before's keys first, then after's new ones.
  static AuditDetails computeDiff(const QVariantMap& before, const QVariantMap& after);

  void logCreate(const QVariantMap& novo, const QString& entidadeId, const QString& entidadeTipo,
                 DatabaseExecutor* executor = nullptr);
  void logUpdate(const QVariantMap& novo, const QVariantMap& anterior, const QString& entidadeId,
                 const QString& entidadeTipo, DatabaseExecutor* executor = nullptr,
                 std::optional<int> novaVersao = std::nullopt);
  void logSoftDelete(const QVariantMap& anterior, const QString& entidadeId, const QString& entidadeTipo,
                     DatabaseExecutor* executor = nullptr, const std::optional<QString>& motivo = std::nullopt);
  void logDivergenciaCaixa(const DivergenciaCaixaEvento& evento);
  void logCancelamentoVenda(const CancelamentoVendaEvento& evento);
  void logExportacaoAuditoria(const std::optional<QString>& empresaId, const QString& formato, int totalRegistros,
                              const std::optional<QString>& usuarioId, const std::optional<QString>& usuarioNome);

  // "R$ 1234,50": reais with two decimals and a decimal comma, no thousands separator.
  static QString formatarDinheiro(qint64 centavos);

 private:
  AuditService();
  std::unique_ptr<AuditLogRepository> repository_;
};
