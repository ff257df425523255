// Pull of SyncService: the changes of the tenant's other terminals fetched page by page after
// the saved cursor; each page applied in one transaction together with its new cursor, each
// change in a savepoint of its own so that a failing one leaves nothing behind.
#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

#include "core/app_exception.h"

#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/utils/date_formatter.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_json.h"
#include "services/sync_service/sync_service.h"

namespace {

using PullJson = nlohmann::ordered_json;

// The most pages one executarPull asks for. What remains is fetched by a later pull, which starts
// again from the saved cursor.
constexpr int kPullPaginas = 20;

// The tables the branches write, read before each page's transaction.
const QStringList& tabelasDosRamos() {
  // aplicarPagina copies this list and adds the tables named by the page itself. A branch that
  // starts writing another table needs it listed here, or its columns may first be read inside the
  // page's transaction.
  static const QStringList t = {QStringLiteral("produtos"),
                                QStringLiteral("product_images"),
                                QStringLiteral("categorias"),
                                QStringLiteral("clientes"),
                                QStringLiteral("fornecedores"),
                                QStringLiteral("vendas"),
                                QStringLiteral("venda_itens"),
                                QStringLiteral("venda_pagamentos"),
                                QStringLiteral("movimentacoes_estoque"),
                                QStringLiteral("caixas"),
                                QStringLiteral("movimentacoes_caixa"),
                                QStringLiteral("armazens"),
                                QStringLiteral("armazem_estoque_saldos"),
                                QStringLiteral("formas_pagamento"),
                                QStringLiteral("contas_pagar"),
                                QStringLiteral("contas_receber"),
                                QStringLiteral("livro_caixa"),
                                QStringLiteral("produto_embalagens"),
                                QStringLiteral("promocoes"),
                                QStringLiteral("promocao_itens"),
                                QStringLiteral("promocao_filiais"),
                                QStringLiteral("fiscal_documento"),
                                QStringLiteral("fiscal_inutilizacao"),
                                QStringLiteral("fiscal_reserva_numero"),
                                QStringLiteral("fiscal_series_outros_terminais"),
                                QStringLiteral("payment_integrations"),
                                QStringLiteral("payment_terminals"),
                                QStringLiteral("servicos"),
                                QStringLiteral("ordens_servico"),
                                QStringLiteral("ordem_servico_itens"),
                                QStringLiteral("nfse_dps"),
                                QStringLiteral("nfse"),
                                QStringLiteral("nfse_eventos"),
                                QStringLiteral("sync_processed_events"),
                                QStringLiteral("sync_inconsistencias")};
  return t;
}

}  // namespace

// A lower rank is applied earlier, so that a parent is in before the rows that name it. " Vendas "
// is trimmed and lower-cased to "vendas" and gets 5, ahead of "venda_itens" with 6. An entity
// found neither here nor in the registry gets 99.
int SyncService::rankDependencia(const QString& entity) {
  static const QHash<QString, int> kRank = [] {
    QHash<QString, int> m;
    const std::pair<int, QStringList> grupos[] = {
        {1,
         {"category", "categorias", "supplier", "fornecedores", "customer", "clientes", "payment_method",
          "formas_pagamento", "promotion", "promocoes"}},
        {2, {"payment_integrations", "payment_integration", "product", "produtos"}},
        {3,
         {"payment_terminals", "payment_terminal", "product_package", "produto_embalagens", "promotion_item",
          "promocao_itens"}},
        {4, {"cash_register", "caixas"}},
        {5,
         {"sale", "sales", "vendas", "devolucoes_venda", "devolucao_venda", "servicos", "services", "ordens_servico",
          "service_orders"}},
        {6, {"sale_item",        "sale_items",          "venda_itens",         "devolucao_itens",
             "devolucao_item",   "sale_payment",        "sale_payments",       "venda_pagamentos",
             "cash_movement",    "movimentacoes_caixa", "stock_movement",      "movimentacoes_estoque",
             "account_payable",  "contas_pagar",        "account_receivable",  "contas_receber",
             "financial_ledger", "livro_caixa",         "ordem_servico_itens", "service_order_items",
             "promotion_branch", "promocao_filiais"}},
        {7, {"fiscal_document", "fiscal_documento", "fiscal_documentos", "nfse_dps", "dps"}},
        {8, {"nfse", "nota_fiscal_servico"}},
        {9,
         {"nfse_eventos", "nfse_evento", "nfse_events", "sale_cancellation", "sale_cancellations",
          "sale_cancellation_steps", "cancelamento_venda", "cancelamentos_venda"}},
    };
    for (const auto& [rank, chaves] : grupos)
      for (const QString& c : chaves) m.insert(c, rank);
    return m;
  }();
  const QString chave = entity.trimmed().toLower();
  if (auto it = kRank.constFind(chave); it != kRank.constEnd()) return *it;
  // every other entity the registry knows by its relational level there, on the same scale: a
  // warehouse, an account or the plan of accounts (2) ahead of the movements and entries (6)
  // that name them
  if (const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(chave)) {
    // The registry's other names for the entity are tried against the table first, so that an
    // alias missing from it still shares its table's rank. Only when none of the three is listed
    // does the registry's own priority decide.
    for (const QString& nome : {def->key, def->localTable, def->serverEntity})
      if (auto it = kRank.constFind(nome.toLower()); it != kRank.constEnd()) return *it;
    return def->priority;
  }
  return 99;
}

// Sorts a page by rank, then deletions that may go ahead, then sequence. An entity or operation
// that holds something other than text throws; aplicarPagina calls this before opening its
// transaction, so nothing of the page is written and the cursor stays.
QList<QVariantMap> SyncService::ordenarChangesPorDependencia(const QVariantList& changes) {
  struct Item {
    QVariantMap change;
    int rank;
    bool exclusao;
    qint64 sequencia;  // the server's order; the page's own when the change carries none
    QString linha;     // entity and id: changes of one row keep the server's order
  };
  QList<Item> itens;
  qint64 posicao = 0;
  for (const QVariant& v : changes) {
    // An element that is not a map is dropped, and does not count in posicao.
    if (v.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap c = v.toMap();
    auto textoOuErro = [&c](const char* chave) {
      const QVariant x = c.value(QString::fromLatin1(chave));
      if (!SyncCampos::temValor(x)) return QString();
      if (x.typeId() != QMetaType::QString)
        throw AppException(
            QStringLiteral("O campo \"%1\" de uma alteração não é um texto.").arg(QString::fromLatin1(chave)));
      return x.toString();
    };
    const QString entity = textoOuErro("entity");
    QVariant s = c.value(QStringLiteral("server_sequence"));
    // server_sequence is preferred, then sequence, and posicao stands in when neither is a number.
    if (!SyncCampos::ehNumero(s)) s = c.value(QStringLiteral("sequence"));
    ++posicao;
    itens.append(
        {c, rankDependencia(entity), textoOuErro("operation").trimmed().toUpper() == QLatin1String("DELETE"),
         SyncCampos::ehNumero(s) ? s.toLongLong() : posicao,
         entity.trimmed().toLower() + QLatin1Char('|') + SyncCampos::texto(c.value(QStringLiteral("entity_id")))});
  }
  // a deletion goes ahead of its rank only when it is its row's first change in the page: one that
  // follows the row's creation must not be applied before it (a shuffled page is put back in order)
  QHash<QString, qint64> primeira;
  // Keeps the lowest sequence of each row, which the sort compares with a deletion's own sequence
  // to see whether it is the row's first change.
  for (const Item& i : itens) {
    auto it = primeira.find(i.linha);
    if (it == primeira.end() || i.sequencia < *it) primeira.insert(i.linha, i.sequencia);
  }
  // Take one rank with the creation of A at 5, the deletion of A at 8 and the deletion of B at 9.
  // B's deletion is its row's first change and goes ahead; A's is not, so the order is 9, 5, 8.
  // The sort is stable, so full ties keep the page's order.
  std::stable_sort(itens.begin(), itens.end(), [&primeira](const Item& a, const Item& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    const bool aFrente = a.exclusao && primeira.value(a.linha) == a.sequencia;
    const bool bFrente = b.exclusao && primeira.value(b.linha) == b.sequencia;
    if (aFrente != bFrente) return aFrente;
    return a.sequencia < b.sequencia;
  });
  QList<QVariantMap> out;
  for (const Item& i : itens) out.append(i.change);
  return out;
}

// Runs inside the page's transaction in two passes: first the changes held by earlier pages, then
// those of this page. A held change that gets in during the first pass can be the parent one of
// the second is waiting for. Whatever is marked or held here commits or rolls back together with
// the page's rows and cursor.
void SyncService::aplicarAguardandoPai(DatabaseTransaction& tx, const QList<QVariantMap>& daPagina) {
  const QString tipo = QStringLiteral("AGUARDANDO_PAI");
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // Answers false only for a parent that is still missing. Any other exception goes on to the
  // caller, which has to tell a row that must keep waiting from one that fails for good.
  auto tentar = [&](const QVariantMap& c) {
    try {
      tx.nested([&](DatabaseTransaction& n) { aplicarAlteracaoServidor(n, c); });
      return true;
    } catch (const PaiAusente&) {
      return false;
    }
  };
  // the rows held by earlier pages or cycles whose parent may be here now
  DbRows guardadas;
  try {
    SyncCampos::isolado(tx, [&](DatabaseTransaction& n) {
      guardadas =
          n.rawQuery(QStringLiteral("SELECT id, alteracao FROM sync_inconsistencias WHERE tipo_inconsistencia = ? AND "
                                    "resolvido = 0 AND alteracao IS NOT NULL ORDER BY criado_em, id"),
                     {tipo});
    });
  } catch (const std::exception& e) {
    // guardadas stays empty in this case, so the first pass does nothing and the held rows wait
    // for a later page. The page itself goes on.
    log(QStringLiteral("[PULL][AGUARDANDO] Linhas guardadas não lidas: ") + AppException::mensagemDe(e));
  }
  for (const DbRow& g : guardadas) {
    const QJsonDocument d = QJsonDocument::fromJson(g.value(QStringLiteral("alteracao")).toString().toUtf8());
    // alteracao holds the compact JSON written by the insert at the end of this method. Text that
    // does not parse to an object is passed over, and its row stays unresolved.
    if (!d.isObject()) continue;
    try {
      // The row is resolved only after the change went in. While the parent is still missing the
      // row is left as it is and is tried again with the next page.
      if (tentar(d.object().toVariantMap()))
        tx.rawUpdate(QStringLiteral("UPDATE sync_inconsistencias SET resolvido = 1, resolvido_em = ? WHERE id = ?"),
                     {agora, g.value(QStringLiteral("id"))});
    } catch (const std::exception& e) {
      // its parent is here but the row fails for another reason: listed as such, not held again
      tx.rawUpdate(QStringLiteral("UPDATE sync_inconsistencias SET tipo_inconsistencia = 'ROW_APPLY_FAILED', "
                                  "detalhes = ? WHERE id = ?"),
                   {AppException::mensagemDe(e), g.value(QStringLiteral("id"))});
    }
  }
  for (const QVariantMap& c : daPagina) {
    // tried again once the rest of the page is in: the parent may have come later in it
    const QString entidade = SyncCampos::texto(c.value(QStringLiteral("entity")));
    const QString entityId = SyncCampos::texto(c.value(QStringLiteral("entity_id")));
    const QString eventId = SyncCampos::texto(c.value(QStringLiteral("event_id")));
    const QString operacao = SyncCampos::temValor(c.value(QStringLiteral("operation")))
                                 ? SyncCampos::texto(c.value(QStringLiteral("operation")))
                                 : QStringLiteral("UPDATE");
    QString detalhes;
    try {
      tx.nested([&](DatabaseTransaction& n) { aplicarAlteracaoServidor(n, c); });
      continue;
    } catch (const PaiAusente& e) {
      // The only path that reaches the holding code below; success and every other recorded error
      // continue with the next change.
      detalhes = e.mensagem();
    } catch (const std::exception& e) {
      registrarInconsistencia(tx, AppException::mensagemDe(e), entidade, entityId, eventId, agora, operacao,
                              QStringLiteral("ROW_APPLY_FAILED"));
      continue;
    }
    // one row per held change, however often its page comes again
    const bool jaGuardada =
        !tx.rawQuery(QStringLiteral("SELECT id FROM sync_inconsistencias WHERE tipo_inconsistencia = ? AND resolvido = "
                                    "0 AND entity = ? AND entity_sync_id = ? AND COALESCE(event_id, '') = ? LIMIT 1"),
                     {tipo, entidade, entityId, eventId})
             .isEmpty();
    // The query reads a null event_id as empty text, so a change without an event id is also
    // recognised when it comes again.
    if (jaGuardada) continue;
    // The whole change is stored, not just its ids, because the page's cursor moves past it:
    // executarPull ignores changes at or below the cursor, so this copy is what the later attempts
    // are made from.
    tx.insert(QStringLiteral("sync_inconsistencias"),
              {{QStringLiteral("id"), gerarUuidV4()},
               {QStringLiteral("entity"), entidade},
               {QStringLiteral("entity_sync_id"), entityId},
               {QStringLiteral("event_id"), eventId},
               {QStringLiteral("operation"), operacao},
               {QStringLiteral("tipo_inconsistencia"), tipo},
               {QStringLiteral("detalhes"), detalhes},
               {QStringLiteral("alteracao"),
                QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(c)).toJson(QJsonDocument::Compact))},
               {QStringLiteral("resolvido"), 0},
               {QStringLiteral("criado_em"), agora}});
  }
}

qint64 SyncService::obterUltimoCursor() { return lerUltimoCursor(); }

// Everything that can be prepared (order, columns, device id, the foreign key switch) is done
// before the transaction opens. Inside it the changes are applied, the waiting ones retried and
// the cursor written last. A failing change is recorded and passed over; an exception that escapes
// the transaction undoes the page and is thrown on to executarPull.
void SyncService::aplicarPagina(Database& db, const QVariantList& changes, qint64 novoCursor) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("recebimento da sincronização"));
  {
    std::lock_guard lock(mutex_);
    // Counts what arrived, not what was applied: changes skipped as this terminal's own are
    // included, and a page that fails and is fetched again is counted again.
    totalRecebidos_ += static_cast<int>(changes.size());
  }
  const QList<QVariantMap> ordenadas = ordenarChangesPorDependencia(changes);
  // columns are read now: a failed catalogue read inside the page would spoil a server transaction.
  // Kept for the service's life (the program changes its structure only at start).
  QStringList tabelas = tabelasDosRamos();
  tabelas << QStringLiteral("sync_outbox") << QStringLiteral("sync_versoes_base")
          << QStringLiteral("sync_conflitos_campos");
  for (const QVariantMap& c : ordenadas) {
    if (auto def = SyncRegistry::instance().obter(c.value(QStringLiteral("entity")).toString()))
      tabelas << def->localTable;
  }
  // A failure of this query is swallowed: the page goes on with the tables gathered so far.
  try {
    // the tables of rows held for a parent, tried again at the page's end
    for (const DbRow& r :
         db.rawQuery(QStringLiteral("SELECT DISTINCT entity FROM sync_inconsistencias WHERE tipo_inconsistencia = "
                                    "'AGUARDANDO_PAI' AND resolvido = 0")))
      if (auto def = SyncRegistry::instance().obter(r.value(QStringLiteral("entity")).toString()))
        tabelas << def->localTable;
  } catch (const std::exception&) {
  }
  prepararColunas(db, tabelas);
  const QString device = deviceId();

  // only SQLite knows this switch, and only outside a transaction; the servers ignore it
  auto chaveEstrangeira = [&db](bool ligada) {
    try {
      const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("chaves estrangeiras do recebimento"));
      db.execute(ligada ? QStringLiteral("PRAGMA foreign_keys = ON;") : QStringLiteral("PRAGMA foreign_keys = OFF;"));
    } catch (const std::exception&) {
    }
  };
  // Has to come before the transaction, where SQLite would ignore it. The switch is turned on
  // again on both ways out, after the commit and in the catch before the rethrow.
  chaveEstrangeira(false);
  try {
    db.transaction([&](DatabaseTransaction& tx) {
      QList<QVariantMap> aguardando;  // rows whose parent had not arrived when their turn came
      // Cleared before the first change, so that titles left from another page are not taken for
      // this one's when reenviarTitulosDaPagina runs.
      titulosDaPagina_.clear();
      aplicandoPagina_ = true;
      for (const QVariantMap& c : ordenadas) {
        const QString origem = SyncCampos::texto(c.value(QStringLiteral("origin_device_id"))).trimmed();
        // A change made on this terminal is already in its tables, so its echo is skipped while
        // the cursor still moves past it. A change that names no origin is applied.
        if (!origem.isEmpty() && origem == device) continue;
        try {
          // a savepoint per change: one that fails leaves none of its statements behind
          tx.nested([&](DatabaseTransaction& n) { aplicarAlteracaoServidor(n, c); });
        } catch (const PaiAusente& e) {
          log(QStringLiteral("[PULL][AGUARDANDO] ") + e.mensagem());
          // Not yet a failure, since the parent may stand later in this page. The change waits for
          // aplicarAguardandoPai, after the loop.
          aguardando.append(c);
        } catch (const std::exception& e) {
          const QString erro = AppException::mensagemDe(e);
          const QString entidade = SyncCampos::texto(c.value(QStringLiteral("entity")));
          const QString entityId = SyncCampos::texto(c.value(QStringLiteral("entity_id")));
          const QVariant op = c.value(QStringLiteral("operation"));
          log(QStringLiteral("[PULL][ITEM][AVISO] Falha ao aplicar item individual (entidade: ") + entidade +
              QStringLiteral(", id: ") + entityId + QStringLiteral("): ") + erro +
              QStringLiteral(". Registrando inconsistência e prosseguindo."));
          // Written on tx and not on the savepoint, which has already been rolled back, so the
          // record survives the change it describes. The cursor will move past this change, and
          // this record is what remains of the failure.
          registrarInconsistencia(tx, erro, entidade, entityId, SyncCampos::texto(c.value(QStringLiteral("event_id"))),
                                  DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()),
                                  SyncCampos::temValor(op) ? SyncCampos::texto(op) : QStringLiteral("UPDATE"),
                                  QStringLiteral("ROW_APPLY_FAILED"));
        }
      }
      aplicarAguardandoPai(tx, aguardando);
      // Lowered only after the waiting changes were retried, since those also count as applying
      // the page, and before reenviarTitulosDaPagina, which runs with the flag off.
      aplicandoPagina_ = false;
      reenviarTitulosDaPagina(tx);
      // In the same transaction as the rows: saved earlier, a crash could skip changes that were
      // never applied; saved later, the page would be applied twice. Replace overwrites the row
      // already stored under this key.
      tx.insert(QStringLiteral("configuracoes"),
                {{QStringLiteral("chave"), QStringLiteral("last_server_cursor")},
                 {QStringLiteral("valor"), QString::number(novoCursor)}},
                ConflictAlgorithm::Replace);
    });
  } catch (const std::exception&) {
    // The exception may have left the transaction's body with the flag still raised and titles
    // collected for rows that were rolled back, so both are reset before anything else uses them.
    aplicandoPagina_ = false;
    titulosDaPagina_.clear();
    chaveEstrangeira(true);
    throw;
  }
  chaveEstrangeira(true);
}

// Fetches and applies pages until the server has no more, a page fails or kPullPaginas is reached.
// Answers false for an open breaker, an unexpected status, a refused answer, a page that could not
// be applied or an exception. Pages committed before a failure stay, and the next pull goes on
// after them. Reaching the page limit still answers true.
bool SyncService::executarPull() {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("recebimento da sincronização"));
  SyncCircuitBreaker& breaker = circuitBreaker();
  if (!breaker.canAttempt()) {
    log(QStringLiteral("[PULL] Circuit Breaker ABERTO (cooldown ativo). Pulando pull para poupar rede."));
    return false;
  }
  try {
    std::shared_ptr<Database> db = database();
    const QString base = urlServidor();
    // Thrown to the catch at the end, so a missing address also counts as a failure for the
    // breaker and halves the page size.
    if (base.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    bool falhou = false;
    bool continuar = true;
    int pagina = 0;
    // a page answered and applied quickly lets the next one be larger; a slow or failed one
    // makes it smaller
    auto ajustarPagina = [this](bool cheia, bool rapida) {
      std::lock_guard lock(mutex_);
      // Slowness is looked at first, so a full but slow page still shrinks. From 100, a slow page
      // leads to 50 and a fast full one to 200, within kLoteMinimo and kLoteMaximo; a fast page
      // that was not full changes nothing.
      if (!rapida)
        tamanhoPaginaPull_ = std::max(kLoteMinimo, tamanhoPaginaPull_ / 2);
      else if (cheia)
        tamanhoPaginaPull_ = std::min(kLoteMaximo, tamanhoPaginaPull_ * 2);
    };
    while (continuar && pagina < kPullPaginas) {
      // Read from storage on each turn, so the request starts from what the previous page really
      // committed.
      const qint64 cursor = obterUltimoCursor();
      ++pagina;
      int limite = 0;
      {
        // The mutex is held only to copy the value. The request and the database work run without
        // it, and ajustarPagina takes it itself.
        std::lock_guard lock(mutex_);
        limite = tamanhoPaginaPull_;
      }
      // The two numbers are filled in before the device id is appended, so a percent sign from its
      // encoding cannot be mistaken for a placeholder.
      const QString url = base +
                          QStringLiteral("/sync/pull?cursor=%1&limit=%2&exclude_device_id=").arg(cursor).arg(limite) +
                          QString::fromLatin1(QUrl::toPercentEncoding(deviceId()));
      log(QStringLiteral("[PULL][REQ] GET ") + url + QStringLiteral(" (Página %1)").arg(pagina));
      int timeoutMs = 0;
      {
        std::lock_guard lock(mutex_);
        timeoutMs = tempos_.pullMs;
      }
      QElapsedTimer cronometro;
      // Read twice: right after the answer for the latency, and after aplicarPagina, where it
      // covers request and application together and decides whether the page was fast.
      cronometro.start();
      const HttpFetch::Result resp = SyncHttp::get(url, cabecalhosHttp(true), timeoutMs);
      // Status 0 means no HTTP answer came at all, as opposed to an answer with an unexpected
      // status, which is handled below without an exception.
      if (resp.status == 0) throw AppException(resp.error.isEmpty() ? QStringLiteral("sem resposta") : resp.error);
      {
        std::lock_guard lock(mutex_);
        latenciaMs_ = static_cast<int>(cronometro.elapsed());
        bytesRecebidos_ += resp.body.size();
      }
      if (resp.status != 200) {
        breaker.recordFailure();
        ajustarPagina(false, false);
        log(QStringLiteral("[PULL][RES] Status inesperado: %1").arg(resp.status));
        if (resp.status == 401 || resp.status == 403)
          registrarRecusaAutorizacao(resp.status, QStringLiteral("recebimento"), resp.body);
        return false;
      }
      // Parsing runs with exceptions off, so malformed text gives a discarded value that the next
      // line turns into a readable error.
      const PullJson corpo = PullJson::parse(resp.body.toStdString(), nullptr, false);
      if (corpo.is_discarded() || !corpo.is_object())
        throw AppException(QStringLiteral("A resposta do servidor não é um objeto JSON."));
      // A missing or non-boolean "sucesso" counts as a refusal too. contains has to come before
      // each corpo[...] in this method, because operator[] on a const JSON object requires the key
      // to exist.
      if (!(corpo.contains("sucesso") && corpo["sucesso"].is_boolean() && corpo["sucesso"].get<bool>())) {
        breaker.recordFailure();
        log(QStringLiteral("[PULL][ERRO] Servidor retornou sucesso=false"));
        return false;
      }
      // Recorded as soon as the server accepts the request. A wrongly shaped field found below
      // still throws, and the final catch then records a failure.
      breaker.recordSuccess();
      QVariantList changes;
      if (corpo.contains("changes") && !corpo["changes"].is_null()) {
        if (!corpo["changes"].is_array())
          throw AppException(QStringLiteral("Resposta do servidor inválida: \"changes\" não é uma lista."));
        changes = syncJsonParaVariant(corpo["changes"]).toList();
      }
      // An answer without a cursor keeps the one asked for, so the position does not move.
      qint64 novoCursor = cursor;
      if (corpo.contains("cursor") && !corpo["cursor"].is_null()) {
        if (!corpo["cursor"].is_number_integer())
          throw AppException(QStringLiteral("Resposta do servidor inválida: \"cursor\" não é um inteiro."));
        novoCursor = corpo["cursor"].get<std::int64_t>();
      }
      if (corpo.contains("server_time") && !corpo["server_time"].is_null() && !corpo["server_time"].is_string())
        throw AppException(QStringLiteral("Resposta do servidor inválida: \"server_time\" não é um texto."));
      // A cursor behind some of the page's changes means the server will send those again (a gap
      // in its log not yet settled). They wait for that page: applied now, the cursor the push
      // reports would understate what this terminal holds, and an edit of such a row would be
      // refused as based on a state it never received.
      // A change at or below the asked cursor was already here: applied past, or (on a terminal
      // that joined late) inside its first load, which records no event of its own. A page sent
      // again from before the cursor would otherwise put an older state over a newer row.
      bool repetidas = false;
      {
        QVariantList novas;
        novas.reserve(changes.size());
        for (const QVariant& v : changes) {
          const QVariant s = v.toMap().value(QStringLiteral("server_sequence"));
          // With cursor 50 and changes 49, 50 and 51, only 51 is kept. A change without a numeric
          // server_sequence cannot be compared and is kept.
          if (SyncCampos::ehNumero(s) && s.toLongLong() <= cursor) continue;
          novas.append(v);
        }
        if (novas.size() != changes.size()) {
          log(QStringLiteral("[PULL] %1 alteração(ões) até o cursor %2 já recebidas: ignoradas.")
                  .arg(changes.size() - novas.size())
                  .arg(cursor));
          changes = std::move(novas);
          repetidas = true;
        }
      }
      bool retidas = false;
      {
        QVariantList ate;
        ate.reserve(changes.size());
        for (const QVariant& v : changes) {
          const QVariant s = v.toMap().value(QStringLiteral("server_sequence"));
          // With a new cursor of 60, change 61 is left for the next request, which asks from 60.
          if (SyncCampos::ehNumero(s) && s.toLongLong() > novoCursor) continue;
          ate.append(v);
        }
        if (ate.size() != changes.size()) {
          log(QStringLiteral("[PULL] %1 alteração(ões) além do cursor %2 ficam para a próxima página.")
                  .arg(changes.size() - ate.size())
                  .arg(novoCursor));
          changes = std::move(ate);
          retidas = true;
        }
      }
      // Goes on when the server has more and this page left something to apply, or held only
      // repeats but moved the cursor. Changes held back also call for another page, even without
      // has_more, but only if the cursor moved: from 50 to 60 the next request differs, while at
      // 50 again it would bring the same page.
      continuar = (corpo.contains("has_more") && corpo["has_more"].is_boolean() && corpo["has_more"].get<bool>() &&
                   (!changes.isEmpty() || (repetidas && novoCursor > cursor))) ||
                  (retidas && novoCursor > cursor);
      log(QStringLiteral("[PULL] Recebidas %1 alterações. Cursor anterior: %2 ➔ Novo: %3 (has_more: %4)")
              .arg(changes.size())
              .arg(cursor)
              .arg(novoCursor)
              .arg(continuar ? QStringLiteral("true") : QStringLiteral("false")));
      if (!changes.isEmpty()) {
        try {
          aplicarPagina(*db, changes, novoCursor);
        } catch (const std::exception& e) {
          log(QStringLiteral("[PULL][ERRO] Falha ao aplicar lote de pull na transação: ") +
              AppException::mensagemDe(e) + QStringLiteral(". Cursor não avançado."));
          // The transaction was undone and the cursor is where it was, so the next pull asks for
          // the same changes in a smaller page. Leaving by break, not return, lets the steps after
          // the loop run for the pages already committed.
          ajustarPagina(false, false);
          falhou = true;
          break;
        }
        // The size is taken after the filters: with a limit of 100 and 3 changes dropped, 97 does
        // not count as full and the page size does not grow.
        ajustarPagina(changes.size() >= limite, cronometro.elapsed() < kLoteRapidoMs);
      } else if (novoCursor > cursor) {
        // With no rows to apply, the cursor is saved alone, outside aplicarPagina, and only when
        // it moved forward. Otherwise the next request would ask for the same empty stretch.
        db->insert(QStringLiteral("configuracoes"),
                   {{QStringLiteral("chave"), QStringLiteral("last_server_cursor")},
                    {QStringLiteral("valor"), QString::number(novoCursor)}},
                   ConflictAlgorithm::Replace);
      }
    }
    {
      // Read before the lock is taken, so the database is not queried under the mutex. It is the
      // committed cursor, also after a page that failed.
      const qint64 c = obterUltimoCursor();
      std::lock_guard lock(mutex_);
      ultimoCursor_ = c;
    }
    // an administrator of the shop pulled here retires the first start's users
    try {
      // Has its own try, so a failure here neither turns the pull into a failed one nor reaches
      // the breaker.
      UsuariosDoPrimeiroInicio::aposentarSeALojaTemAdministrador(*db);
    } catch (const std::exception& e) {
      log(QStringLiteral("[PULL][AVISO] Usuários do primeiro início não retirados: ") + AppException::mensagemDe(e));
    }
    notificar();
    return !falhou;
  } catch (const std::exception& e) {
    // Gathers what was thrown above: no answer, a malformed body, a missing address or a database
    // error outside aplicarPagina.
    breaker.recordFailure();
    {
      std::lock_guard lock(mutex_);
      // The same halving as a slow page, written out because ajustarPagina exists only inside the
      // try block.
      tamanhoPaginaPull_ = std::max(kLoteMinimo, tamanhoPaginaPull_ / 2);
    }
    log(QStringLiteral("[PULL][EXCEÇÃO] Erro na recepção: ") + AppException::mensagemDe(e));
    return false;
  }
}
