/*
 * Runs five checks in a row and gathers each as a step of one report: server health, terminal
 * identity, table coverage, outgoing queue and cursor. The settings are read once at the start and
 * feed the server address, the identity and the cursor; a failure to read them is held until the
 * server step is built and then rethrown, ending the run. The verdict weighs the server, the queue
 * and the coverage, while identity and cursor are shown for information. Helpers turn exceptions,
 * HTTP answers and loosely typed database values into text and numbers. Everything runs on the
 * calling thread, which waits for the request and the queries.
 */
#include "services/sync_service/sync_diagnostic_service.h"

#include <QElapsedTimer>

#include <exception>

#include "core/database/database_helper.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/log.h"
#include "core/utils/sanitizador_log.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_http.h"

namespace {

// An error page can be megabytes long; the tile shows its beginning.
constexpr int kMaxDetalheCorpoDiagnostico = 1000;

// An exception_ptr can be inspected only by throwing it again, hence the local try. The pointer
// must not be null, since rethrowing a null one is undefined; the caller tests it first.
QString erroDiagnostico(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
    return QStringLiteral("erro desconhecido");
  }
}

// Three cases share one Result: a settings error and a missing address only fill r.error and send
// nothing, relying on an untouched Result having no positive status to end in the offline branch.
// success starts false, so only the 200 branch has to set it.
DiagnosticStep checarServidorDiagnostico(const QString& baseUrl, const QString& erroConfig) {
  DiagnosticStep s;
  s.title = QStringLiteral("Conexão com Servidor");
  HttpFetch::Result r;
  QElapsedTimer cronometro;
  cronometro.start();
  // Tested before the address: with unreadable settings the address comes from an empty map, and
  // blaming a missing configuration would mislead.
  if (!erroConfig.isEmpty()) {
    r.error = erroConfig;
  } else if (baseUrl.isEmpty()) {
    r.error = QStringLiteral("endereço do servidor central não configurado");
  } else {
    r = SyncHttp::get(baseUrl + QStringLiteral("/health"), {}, SyncDiagnosticService::kTimeoutSaudeMs);
  }
  // Taken before any text is built, so the figure shown covers the request alone.
  const qint64 ms = cronometro.elapsed();
  // Only 200 passes. Any other positive status, 204 or 302 included, is reported as an error code.
  if (r.status == 200) {
    s.success = true;
    s.message = QStringLiteral("Servidor SaaS online e respondendo em %1ms.").arg(ms);
    s.details = QStringLiteral("Código: 200 OK");
  } else if (r.status > 0) {
    s.message = QStringLiteral("Servidor respondeu com código de erro %1.").arg(r.status);
    QString corpo = QString::fromUtf8(r.body);
    // The limit counts QString characters: a body of 5000 is shown as its first 1000 plus an
    // ellipsis, one of exactly 1000 is shown whole.
    if (corpo.size() > kMaxDetalheCorpoDiagnostico)
      corpo = corpo.left(kMaxDetalheCorpoDiagnostico) + QStringLiteral("…");
    s.details = SanitizadorLog::limpar(corpo);
  } else {
    s.message = QStringLiteral("Falha ao alcançar o servidor central. Operando em modo offline.");
    // An error text may be missing even though nothing was received, so the tile gets a fixed
    // phrase instead of a blank.
    s.details = SanitizadorLog::limpar(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
  }
  return s;
}

// Goes through text so that integer and text columns read alike: 12 and " 12 " both give 12. NULL,
// "", "abc" and "12.5" do not parse and count as 0.
qint64 inteiroDiagnostico(const QVariant& v) {
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

}  // namespace

// Built on the first call; the language guarantees that concurrent first calls still create one
// object.
SyncDiagnosticService& SyncDiagnosticService::instance() {
  static SyncDiagnosticService service;
  return service;
}

// The empty braces become a null pointer, which the overload below replaces with the active
// database.
SyncHealthReport SyncDiagnosticService::executarDiagnosticoCompleto() { return executarDiagnosticoCompleto({}); }

SyncHealthReport SyncDiagnosticService::executarDiagnosticoCompleto(const std::shared_ptr<Database>& dbDado) {
  // Holding a share of its own keeps the database object alive until the report is done, even if
  // the caller or the helper lets go of theirs meanwhile.
  const std::shared_ptr<Database> db = dbDado ? dbDado : DatabaseHelper::instance().database();
  SyncHealthReport report;
  // Stamped before the checks, so it tells when the run began and not when the request or queries
  // ended.
  report.timestamp = QDateTime::currentDateTime();
  Log::info(QStringLiteral("[DIAGNÓSTICO] Iniciando diagnóstico completo de integridade."));

  // The server's address is a setting: a failed read fails the server check here and
  // reaches the caller at the identity check.
  QVariantMap configs;
  // Kept as a pointer so the error can serve twice: as text in the server step and, unchanged in
  // type, for the rethrow.
  std::exception_ptr falhaConfig;
  try {
    configs = SyncBootstrapService::instance()._obterConfigs(db);
  } catch (...) {
    falhaConfig = std::current_exception();
  }
  const DiagnosticStep servidor = checarServidorDiagnostico(
      SyncBootstrapService::urlApi(configs),
      falhaConfig ? QStringLiteral("configurações ilegíveis: ") + erroDiagnostico(falhaConfig) : QString());
  report.steps.append(servidor);
  // The identity and cursor steps read configs. Going on with an empty map would present
  // unreadable settings as an unpaired terminal at cursor 0.
  if (falhaConfig) std::rethrow_exception(falhaConfig);

  const QString token = configs.value(QStringLiteral("saas_terminal_token")).toString();
  const QString tenant = configs.value(QStringLiteral("saas_tenant_id")).toString();
  DiagnosticStep identidade;
  identidade.title = QStringLiteral("Identidade do Terminal");
  // Either value is enough: a token without a tenant succeeds, with details reading "não
  // vinculada" and "pareado".
  identidade.success = !token.isEmpty() || !tenant.isEmpty();
  identidade.message = identidade.success ? QStringLiteral("Terminal devidamente identificado no contexto SaaS.")
                                          : QStringLiteral("Terminal sem token de vínculo ou tenant definido.");
  // Tells only whether each value is present; the token and the tenant id themselves stay out of
  // the report.
  identidade.details =
      QStringLiteral("Empresa: ") + (tenant.isEmpty() ? QStringLiteral("não vinculada") : QStringLiteral("vinculada")) +
      QStringLiteral(" | Terminal: ") + (token.isEmpty() ? QStringLiteral("não pareado") : QStringLiteral("pareado"));
  report.steps.append(identidade);

  // SQLite's own catalogue is the source, so a table newly created by a migration is checked
  // without being listed here. Views are left out by the type, and the ordering keeps the logged
  // list stable between runs.
  const DbRows tabelas = db->rawQuery(
      QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND name NOT "
                     "LIKE 'android_%' ORDER BY name"));
  SyncRegistry& registro = SyncRegistry::instance();
  // Refreshes the registry's counters as a side effect of the run; no step below reads them.
  registro.atualizarContagensLocais(*db);

  QStringList semMapeamento;
  for (const QVariantMap& linha : tabelas) {
    const QString nome = linha.value(QStringLiteral("name")).toString();
    // A table is reported only when it is neither set aside nor known to the registry. Adding a
    // table to the database therefore fails this step, and the verdict, until it appears in one of
    // the two.
    if (tabelasForaDaCobertura().contains(nome)) continue;
    if (!registro.obter(nome)) semMapeamento.append(nome);
  }
  DiagnosticStep cobertura;
  cobertura.title = QStringLiteral("Cobertura de Entidades");
  cobertura.success = semMapeamento.isEmpty();
  if (cobertura.success) {
    cobertura.message = QStringLiteral("100% das entidades operacionais estão mapeadas e cobertas pelo SyncRegistry.");
    cobertura.details = QStringLiteral("Nenhuma omissão detectada.");
  } else {
    // The step carries only the count; the names go to the log line below.
    cobertura.message =
        QStringLiteral("%1 tabela(s) sem mapeamento explícito no sincronizador.").arg(semMapeamento.size());
    cobertura.details = QStringLiteral("A lista de tabelas fica disponível para o suporte técnico.");
    Log::warn(QStringLiteral("[DIAGNÓSTICO] Tabelas sem mapeamento: ") + semMapeamento.join(QStringLiteral(", ")));
  }
  report.steps.append(cobertura);

  // Whatever is not yet SYNCED counts as waiting. A row whose status is NULL is not returned,
  // since in SQL a comparison with NULL is not true.
  const DbRows fila =
      db->rawQuery(QStringLiteral("SELECT status, attempts, last_error FROM sync_outbox WHERE status != 'SYNCED'"));
  const qint64 pendentes = fila.size();
  qint64 retidos = 0;
  for (const QVariantMap& linha : fila) {
    // Retained means ten attempts or more, or the ERROR status; a row meeting both counts once.
    // With another status, 9 attempts is still normal flow and 10 is retained, while ERROR counts
    // even at 0 attempts.
    if (inteiroDiagnostico(linha.value(QStringLiteral("attempts"))) >= 10 ||
        linha.value(QStringLiteral("status")).toString() == QLatin1String("ERROR"))
      ++retidos;
  }
  DiagnosticStep outbox;
  outbox.title = QStringLiteral("Fila de Saída (Outbox)");
  outbox.success = retidos == 0;
  // Retained rows take precedence in the message. With 3 waiting of which 1 is retained, the
  // message speaks of 1 and the details show a total of 3.
  if (retidos > 0)
    outbox.message =
        QStringLiteral("%1 registro(s) retidos por falhas repetidas (necessitam retentativa).").arg(retidos);
  else if (pendentes > 0)
    outbox.message = QStringLiteral("%1 alteração(ões) na fila de envio com fluxo normal.").arg(pendentes);
  else
    outbox.message = QStringLiteral("Fila limpa, zero pendências.");
  outbox.details = QStringLiteral("Total pendente: %1 | Retidos com erro: %2").arg(pendentes).arg(retidos);
  report.steps.append(outbox);

  // A terminal with no stored cursor, or an unreadable one, shows position 0.
  const qint64 cursor = inteiroDiagnostico(configs.value(QStringLiteral("last_server_cursor")));
  DiagnosticStep checkpoint;
  checkpoint.title = QStringLiteral("Checkpoint de Sincronismo");
  // Informative only: this step has no failing case.
  checkpoint.success = true;
  checkpoint.message = QStringLiteral("Cursor do terminal posicionado na sequência #%1.").arg(cursor);
  checkpoint.details = QStringLiteral("Servidor sequence: %1 (monotônico e seguro)").arg(cursor);
  report.steps.append(checkpoint);

  // Waiting rows alone do not spoil the verdict: 200 pending with none retained can still be
  // healthy.
  report.isHealthy = servidor.success && retidos == 0 && semMapeamento.isEmpty();
  Log::info(QStringLiteral("[DIAGNÓSTICO] Diagnóstico concluído: ") +
            (report.isHealthy ? QStringLiteral("sem problemas.") : QStringLiteral("atenção necessária.")));
  return report;
}

// Names have to match the database's spelling exactly, as the lookup is case-sensitive. In this
// diagnostic an entry only silences the coverage check; it does not make a table synchronise or
// stop it.
const QSet<QString>& SyncDiagnosticService::tabelasForaDaCobertura() {
  static const QSet<QString> tabelas = {
      QStringLiteral("sync_outbox"),
      QStringLiteral("sync_audit_log"),
      QStringLiteral("sistema_atualizacao_config"),
      QStringLiteral("sistema_versoes_historico"),
      QStringLiteral("integration_logs"),
      QStringLiteral("audit_logs"),
      QStringLiteral("auditoria_fiscal"),
      QStringLiteral("terminal_balanca_configuracao"),
      QStringLiteral("balanca_fabricantes"),
      QStringLiteral("balanca_modelos"),
      QStringLiteral("balanca_perfis_comunicacao"),
      QStringLiteral("catalogos_metadados"),
      QStringLiteral("cashier_payment_preferences"),
      QStringLiteral("payment_terminals"),
      QStringLiteral("payment_integrations"),
      QStringLiteral("payment_events"),
      QStringLiteral("payment_transactions"),
      QStringLiteral("label_templates"),
      QStringLiteral("label_template_elements"),
      QStringLiteral("label_print_batches"),
      QStringLiteral("label_print_batch_items"),
      QStringLiteral("label_print_jobs"),
      QStringLiteral("label_print_job_items"),
      QStringLiteral("notificacoes"),
      QStringLiteral("notificacao_destinatarios"),
      QStringLiteral("ajuda_categorias"),
      QStringLiteral("ajuda_artigos"),
      QStringLiteral("ajuda_feedbacks"),
      QStringLiteral("dfe_documento"),
      QStringLiteral("dfe_sincronizacao"),
      QStringLiteral("dfe_sincronizacao_estado"),
      QStringLiteral("manifestacao_destinatario_evento"),
      QStringLiteral("cidades"),
      QStringLiteral("estados"),
      QStringLiteral("municipios"),
      QStringLiteral("ncm"),
      QStringLiteral("cest"),
      QStringLiteral("cfop"),
      QStringLiteral("nbs"),
      QStringLiteral("lista_servicos_lc116"),
      QStringLiteral("meios_pagamento_sefaz"),
      QStringLiteral("naturezas_operacao"),
      QStringLiteral("origens_mercadoria"),
      QStringLiteral("perfis_fiscais_ibscbs"),
      QStringLiteral("regimes_tributarios"),
      QStringLiteral("tributacao_icms"),
      QStringLiteral("tributacao_pis_cofins"),
      QStringLiteral("unidades_medida"),
      QStringLiteral("roles"),
      QStringLiteral("permissions"),
      QStringLiteral("role_permissions"),
      QStringLiteral("user_roles"),
      QStringLiteral("user_scopes"),
      QStringLiteral("empresa_certificado_digital"),
      QStringLiteral("empresa_fiscal_config"),
      QStringLiteral("fiscal_sequencia"),
      QStringLiteral("fiscal_reserva_numero"),
      QStringLiteral("fiscal_documento_item"),
      QStringLiteral("fiscal_documento_pagamento"),
      QStringLiteral("dias_operacionais"),
      QStringLiteral("loja_computadores"),
      QStringLiteral("product_images"),
      QStringLiteral("motivos_ajuste_estoque"),
      QStringLiteral("ajuste_estoque_itens"),
      QStringLiteral("ajustes_estoque"),
      QStringLiteral("armazem_estoque_saldos"),
      QStringLiteral("compra_configuracoes"),
      QStringLiteral("pre_entradas"),
      QStringLiteral("pre_entrada_itens"),
      QStringLiteral("pedidos_compra"),
      QStringLiteral("pedido_compra_itens"),
      QStringLiteral("sale_cancellation_steps"),
      QStringLiteral("nfse"),
      QStringLiteral("nfse_dps"),
      QStringLiteral("nfse_eventos"),
      // this program's own bookkeeping: the synchronisation's tables, the structure and
      // migration records and the product search index with its shadow tables
      QStringLiteral("sync_dead_letter"),
      QStringLiteral("sync_fusoes"),
      QStringLiteral("sync_inconsistencias"),
      QStringLiteral("sync_processed_events"),
      QStringLiteral("sync_state"),
      QStringLiteral("_estrutura_revisao"),
      QStringLiteral("_schema_migrations"),
      QStringLiteral("_schema_paridade"),
      QStringLiteral("produtos_busca"),
      QStringLiteral("produtos_busca_config"),
      QStringLiteral("produtos_busca_content"),
      QStringLiteral("produtos_busca_data"),
      QStringLiteral("produtos_busca_docsize"),
      QStringLiteral("produtos_busca_idx"),
  };
  return tabelas;
}
