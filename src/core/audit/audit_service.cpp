/*
 * Turns an event into one audit_logs row and writes it, either through the audit repository or
 * through the caller's executor. The log methods for single business events only fill an
 * AuditEventOptions and hand it to recordEvent, the one place that writes. There the gaps are
 * filled from the current AuditContext, and details and before/after images pass through
 * AuditSanitizer before the record is built. Exceptions raised inside recordEvent end as a warning
 * in the log, so a lost row shows up there and not at the caller.
 */
#include "core/audit/audit_service.h"

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_log_model.h"
#include "core/audit/audit_log_repository.h"
#include "core/audit/audit_sanitizer.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/utils/log.h"

#include <QDateTime>
#include <QStringList>

#include <cstdlib>

namespace {

void warnAuditLost(const QString& error) {
  Log::warn(QStringLiteral("[AuditService] Erro ao gravar auditoria (não-bloqueante): ") + error);
}

// Builds the event suffix: entity type "produto" gives "CADASTRO_PRODUTO" in logCreate.
QString upper(const QString& s) { return s.toUpper(); }

}  // namespace

// The service is built on the first call and shared from then on; C++ makes that first
// construction happen once even when threads race for it.
AuditService& AuditService::instance() {
  static AuditService service;
  return service;
}

AuditService::AuditService() : repository_(std::make_unique<AuditLogRepository>()) {}

// Defined here, where AuditLogRepository is a complete type; the header only forward-declares it,
// and unique_ptr could not delete it there.
AuditService::~AuditService() = default;

// Reading the context, sanitising and building the record all sit inside the try, so a failure in
// any of these steps is handled like a failed insert.
void AuditService::recordEvent(AuditAction action, const QString& entidadeTipo, const QString& evento,
                               const AuditEventOptions& o) {
  try {
    // Read once, so that source, operation id, user and branch fall back to values of the same
    // context.
    const AuditContext ctx = AuditContext::current();
    AuditLogFields f;
    f.source = auditSourceText(o.origem.value_or(ctx.source()));
    f.detalhes = o.detalhes ? AuditSanitizer::sanitize(*o.detalhes) : AuditDetails();
    // sanitizeToJsonString masks once more, which changes nothing because masking is idempotent.
    // An absent image leaves the field at its default, so a creation has no "before" and a soft
    // delete no "after".
    if (o.before) f.beforeJson = AuditSanitizer::sanitizeToJsonString(AuditSanitizer::sanitize(*o.before));
    if (o.after) f.afterJson = AuditSanitizer::sanitizeToJsonString(AuditSanitizer::sanitize(*o.after));
    f.acao = auditActionText(action);
    f.operationId = ctx.operationId();
    // Presence decides, not content: an option holding an empty text still wins over the context's
    // value.
    f.usuarioId = o.usuarioId ? o.usuarioId : ctx.usuarioId();
    f.usuarioNome = o.usuarioNome ? *o.usuarioNome : ctx.usuarioNome();
    // every row carries a company: the event's, the session's or this computer's
    f.empresaId = AuditContext::empresaDoRegistro(o.empresaId);
    f.filialId = o.filialId ? o.filialId : ctx.filialId();
    f.terminalId = o.terminalId.value_or(QStringLiteral("Terminal local"));
    // An explicit description is used as it is and the reason is not appended. Otherwise event
    // "INATIVACAO_PRODUTO" with reason "Duplicado" gives "INATIVACAO_PRODUTO: Duplicado", and
    // without a reason just the event.
    if (o.descricao) {
      f.descricao = o.descricao;
    } else {
      f.descricao = o.motivo ? evento + QStringLiteral(": ") + *o.motivo : evento;
    }
    f.evento = evento;
    f.entidadeTipo = entidadeTipo;
    f.entidadeId = o.entidadeId;
    f.ipOrigem = QStringLiteral("127.0.0.1");
    f.origem = QStringLiteral("Terminal local");
    f.situacao = o.situacao.value_or(QStringLiteral("REGULAR"));
    f.versao = o.versao.value_or(1);
    f.criadoEm = QDateTime::currentDateTime();
    // No module is inferred here; an absent one reaches the model as empty text.
    f.modulo = o.modulo.value_or(QString());
    f.motivo = o.motivo;
    f.usuarioPerfil = o.usuarioPerfil;
    f.autorizadorId = o.autorizadorId;
    f.autorizadorNome = o.autorizadorNome;
    f.autorizadorPerfil = o.autorizadorPerfil;
    // The fields are moved into the record, so f must not be read after this line.
    const AuditLogModel record(std::move(f));

    // Without an executor the row does not belong to any transaction of the caller and stays even
    // if the caller's work is later rolled back.
    if (!o.executor) {
      repository_->insert(record);
      return;
    }
    const QVariantMap row = record.toMap();
    // The cast gives null for an executor that is not a transaction. Such an executor takes the
    // plain insert below, since only a transaction offers nested().
    if (auto* tx = dynamic_cast<DatabaseTransaction*>(o.executor); tx && !isSqliteExecutor(*tx)) {
      // A savepoint: on engines where a failed statement spoils the whole transaction,
      // a failing audit row must not take the caller's rows with it. SQLite undoes a failed
      // statement alone and keeps the transaction: the row goes straight in.
      tx->nested([&](DatabaseTransaction& inner) { inner.insert(QStringLiteral("audit_logs"), row); });
    } else {
      o.executor->insert(QStringLiteral("audit_logs"), row);
    }
  } catch (const std::exception& e) {
    // Nothing is rethrown: a caller that passed its transaction can go on and commit its own rows.
    warnAuditLost(AppException::mensagemDe(e));
  } catch (...) {
    // Catches what does not derive from std::exception, which would otherwise escape to the
    // caller.
    warnAuditLost(QStringLiteral("erro desconhecido"));
  }
}

// With before {nome: A, preco: 5} and after {nome: B, cor: azul} the result has nome (A to B) and
// cor (nothing to azul). The column preco is left out because the write did not mention it.
AuditDetails AuditService::computeDiff(const QVariantMap& before, const QVariantMap& after) {
  // a column the write left out kept its value: only a removal (nothing after) empties them all
  QStringList names;
  for (const QString& key : before.keys())
    if (after.isEmpty() || after.contains(key)) names.append(key);
  // Only keys missing from before are added, so no name is listed twice.
  for (const QString& key : after.keys()) {
    if (!before.contains(key)) names.append(key);
  }
  AuditDetails diff;
  for (const QString& name : names) {
    // These columns change through the write itself and would make an update without real changes
    // look like a change.
    if (name == QLatin1String("atualizado_em") || name == QLatin1String("version") ||
        name == QLatin1String("criado_em")) {
      continue;
    }
    // value() gives an invalid QVariant for a missing key, so an added field has an empty "de" and
    // a removed one an empty "para".
    const QVariant de = before.value(name);
    const QVariant para = after.value(name);
    if (de == para) continue;
    diff.insert(name, QVariant::fromValue(AuditDetails{{QStringLiteral("de"), de}, {QStringLiteral("para"), para}}));
  }
  return diff;
}

// Only the after image is set; the version is left to recordEvent's default of 1.
void AuditService::logCreate(const QVariantMap& novo, const QString& entidadeId, const QString& entidadeTipo,
                             DatabaseExecutor* executor) {
  AuditEventOptions o;
  o.entidadeId = entidadeId;
  o.after = novo;
  o.executor = executor;
  recordEvent(AuditAction::create, entidadeTipo, QStringLiteral("CADASTRO_") + upper(entidadeTipo), o);
}

// Stores both full images and also the computed difference, so a reader need not compare them. The
// row is written even when the difference is empty.
void AuditService::logUpdate(const QVariantMap& novo, const QVariantMap& anterior, const QString& entidadeId,
                             const QString& entidadeTipo, DatabaseExecutor* executor, std::optional<int> novaVersao) {
  AuditEventOptions o;
  o.entidadeId = entidadeId;
  o.before = anterior;
  o.after = novo;
  o.detalhes = AuditDetails{{QStringLiteral("campos_alterados"), QVariant::fromValue(computeDiff(anterior, novo))}};
  // When the caller gives no new version, recordEvent writes 1, whatever version the row really
  // has.
  o.versao = novaVersao;
  o.executor = executor;
  recordEvent(AuditAction::update, entidadeTipo, QStringLiteral("ALTERACAO_") + upper(entidadeTipo), o);
}

// Keeps the last state of the row as the before image. The reason goes to its own field and, as no
// description is set, also to the end of the description.
void AuditService::logSoftDelete(const QVariantMap& anterior, const QString& entidadeId, const QString& entidadeTipo,
                                 DatabaseExecutor* executor, const std::optional<QString>& motivo) {
  AuditEventOptions o;
  o.entidadeId = entidadeId;
  o.before = anterior;
  o.motivo = motivo;
  o.executor = executor;
  recordEvent(AuditAction::softDelete, entidadeTipo, QStringLiteral("INATIVACAO_") + upper(entidadeTipo), o);
}

QString AuditService::formatarDinheiro(qint64 centavos) {
  // The sign is taken off first because integer division would lose it: -5 / 100 is 0. This way -5
  // becomes "R$ -0,05".
  const QString sinal = centavos < 0 ? QStringLiteral("-") : QString();
  const qint64 abs = centavos < 0 ? -centavos : centavos;
  // The cents are padded to two digits with zeros: 123405 gives 1234 and 5, written as "R$
  // 1234,05".
  return QStringLiteral("R$ %1%2,%3").arg(sinal).arg(abs / 100).arg(abs % 100, 2, 10, QLatin1Char('0'));
}

void AuditService::logDivergenciaCaixa(const DivergenciaCaixaEvento& ev) {
  const AuditContext ctx = AuditContext::current();
  // A difference of zero also gets the plus sign.
  const QString sinal = ev.diferencaCentavos < 0 ? QStringLiteral("-") : QStringLiteral("+");
  // The absolute value keeps formatarDinheiro from adding a second minus. The sign therefore
  // stands before the currency: -1250 gives "-R$ 12,50", while a negative amount formatted
  // directly reads "R$ -12,50".
  const QString diferenca = sinal + formatarDinheiro(std::llabs(ev.diferencaCentavos));
  AuditEventOptions o;
  o.modulo = QStringLiteral("Caixa");
  o.entidadeId = ev.caixaId;
  o.empresaId = ctx.empresaId();
  o.filialId = ctx.filialId();
  // The label goes into the terminal field, while the id of the till identifies the entity.
  o.terminalId = ev.caixaLabel;
  // A fixed id keeps recordEvent from filling in the session user's id; the name still comes from
  // the event, even when it is empty.
  o.usuarioId = QStringLiteral("SISTEMA");
  o.usuarioNome = ev.usuarioNome;
  o.usuarioPerfil = QStringLiteral("Operador de Caixa");
  o.motivo = ev.motivo;
  o.situacao = QStringLiteral("Divergência de caixa");
  o.descricao = QStringLiteral("Diferença de ") + diferenca + QStringLiteral(" no fechamento do Caixa ") +
                ev.caixaLabel + QStringLiteral(".");
  o.detalhes = AuditDetails{
      {QStringLiteral("caixa"), ev.caixaLabel},
      {QStringLiteral("valor_esperado"), formatarDinheiro(ev.valorEsperadoCentavos)},
      {QStringLiteral("valor_contado"), formatarDinheiro(ev.valorContadoCentavos)},
      {QStringLiteral("diferenca"), diferenca},
      {QStringLiteral("operador"), ev.operador},
  };
  o.executor = ev.executor;
  recordEvent(AuditAction::update, QStringLiteral("caixa"), QStringLiteral("Divergência de caixa"), o);
}

void AuditService::logCancelamentoVenda(const CancelamentoVendaEvento& ev) {
  // Rounds instead of cutting off: 19.99 * 100 is slightly below 1999 as a double, and truncation
  // would lose a cent.
  const QString valor = formatarDinheiro(qRound64(ev.valorTotal * 100.0));
  QStringList formas;
  // One name per payment in the order given, repeated names included; two payments end up as
  // "Dinheiro, PIX".
  for (const QVariantMap& p : ev.pagamentos) formas.append(p.value(QStringLiteral("nome")).toString());
  AuditDetails detalhes{
      {QStringLiteral("numero_venda"), ev.numeroVenda},
      {QStringLiteral("valor_venda"), valor},
      {QStringLiteral("valor"), valor},
      {QStringLiteral("motivo"), ev.motivo},
      {QStringLiteral("situacao_anterior"), QStringLiteral("FINALIZADA")},
      {QStringLiteral("situacao_posterior"), QStringLiteral("CANCELADA")},
      {QStringLiteral("situacao_fiscal"), ev.situacaoFiscal},
      {QStringLiteral("itens_venda"), QStringLiteral("%1 itens").arg(ev.itens.size())},
      {QStringLiteral("formas_pagamento"), formas.join(QStringLiteral(", "))},
  };
  // Optional facts get a key only when they are present, so a reader must expect these keys to be
  // missing.
  if (ev.transacaoPagamentoId) detalhes.insert(QStringLiteral("transacao_pagamento_id"), *ev.transacaoPagamentoId);
  if (ev.devolucaoCartaoPix) detalhes.insert(QStringLiteral("devolucao_cartao_pix"), *ev.devolucaoCartaoPix);
  if (ev.autorizadorNome) {
    // Both texts are filled in by one arg call, so a "%2" inside the name is not taken for a
    // placeholder. The result looks like "Nome (Gerente)".
    detalhes.insert(QStringLiteral("autorizado_por"),
                    QStringLiteral("%1 (%2)").arg(*ev.autorizadorNome, ev.autorizadorPerfil.value_or(QString())));
  }
  AuditEventOptions o;
  o.modulo = QStringLiteral("PDV");
  o.entidadeId = ev.vendaId;
  // Company, branch, terminal and user are passed on as optionals: an absent one gets
  // recordEvent's fallback. The profile has no fallback and stays absent.
  o.empresaId = ev.empresaId;
  o.filialId = ev.filialId;
  o.terminalId = ev.terminalId;
  o.usuarioId = ev.usuarioId;
  o.usuarioNome = ev.usuarioNome;
  o.usuarioPerfil = ev.usuarioPerfil;
  o.autorizadorId = ev.autorizadorId;
  o.autorizadorNome = ev.autorizadorNome;
  o.autorizadorPerfil = ev.autorizadorPerfil;
  o.descricao = QStringLiteral("Venda nº %1 cancelada.").arg(ev.numeroVenda);
  o.motivo = ev.motivo;
  o.situacao = QStringLiteral("Registro de cancelamento");
  o.detalhes = detalhes;
  o.executor = ev.executor;
  recordEvent(AuditAction::cancel, QStringLiteral("venda"), QStringLiteral("Cancelamento de venda"), o);
}

// No executor is set, so the row is written on its own through the repository. It also has no
// entity id, since an export concerns a set of records and not one row.
void AuditService::logExportacaoAuditoria(const std::optional<QString>& empresaId, const QString& formato,
                                          int totalRegistros, const std::optional<QString>& usuarioId,
                                          const std::optional<QString>& usuarioNome) {
  AuditEventOptions o;
  o.modulo = QStringLiteral("Auditoria");
  o.empresaId = empresaId;
  o.usuarioId = usuarioId;
  o.usuarioNome = usuarioNome;
  o.terminalId = QStringLiteral("Terminal local");
  // The format is filled in last, so nothing inside it is taken for a placeholder.
  o.descricao = QStringLiteral("Exportação de %1 registros para %2.").arg(totalRegistros).arg(formato);
  o.situacao = QStringLiteral("Exportação concluída");
  // The count stays a number in the details, and the time is taken separately from the row's
  // criadoEm, so the two can differ slightly.
  o.detalhes = AuditDetails{
      {QStringLiteral("formato"), formato},
      {QStringLiteral("total_registros"), totalRegistros},
      {QStringLiteral("data_exportacao"),
       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
  };
  recordEvent(AuditAction::exportData, QStringLiteral("relatorio"), QStringLiteral("Exportação de auditoria"), o);
}
