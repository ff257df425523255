// The bootstrap's need check, diagnostic, transport and the repair of sales without lines.
// The row writer and the mappings are in sync_bootstrap_escrita.cpp and
// sync_bootstrap_mapeamentos*.cpp.
#include "services/sync_service/sync_bootstrap_service.h"

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_json.h"

namespace {

using BootJson = nlohmann::ordered_json;

// A tenant equal to this text counts as no tenant at all: the need check answers no and
// marcarCargaDispensada writes nothing.
const QString kBootTenantPlaceholder = QStringLiteral("TENANT-DEFAULT-001");
// Half of the key under which sync_state is looked up. The need check, the diagnostic and
// marcarCargaDispensada must use the same default, or one would miss the row another wrote.
const QString kBootLojaPadrao = QStringLiteral("STORE-001");
// Used where the device is shown or stored. The repair's requests send an empty device instead
// when none is configured.
const QString kBootDevicePadrao = QStringLiteral("DEVICE-001");

// The key's value when present (a NULL value reads as the empty text and does not fall back).
QString cfgOu(const QVariantMap& cfg, const QString& chave, const QString& padrao) {
  return cfg.contains(chave) ? cfg.value(chave).toString() : padrao;
}

// Gives the document exactly as configured, punctuation included, because this is the value stored
// in sync_state.empresa_id and compared there. Requests use tenantDaRequisicao, which normalises
// it; swapping the two would make an existing row impossible to find.
QString tenantDe(const QVariantMap& cfg) {
  return cfgOu(cfg, QStringLiteral("saas_tenant_id"), cfgOu(cfg, QStringLiteral("cnpj_cpf"), QString()));
}

// The tenant sent to the server: its identifier, else the company's document in canonical form
// (letters kept).
QString tenantDaRequisicao(const QVariantMap& cfg) {
  // Presence decides, not content: a saas_tenant_id that is present but empty is returned empty,
  // and the document is not tried. The repair stops on such an empty result.
  if (cfg.contains(QStringLiteral("saas_tenant_id"))) return cfg.value(QStringLiteral("saas_tenant_id")).toString();
  return DocumentNormalizer::normalizeCpfCnpj(cfg.value(QStringLiteral("cnpj_cpf")).toString());
}

// A GET answered 200 with a JSON object whose "sucesso" is true: that object. Another status
// or "sucesso" not true: nothing, silently. A failed request or a body that is not JSON:
// thrown, for the caller's log line.
std::optional<QVariantMap> pedirObjeto(const QString& url, const QList<std::pair<QByteArray, QByteArray>>& headers,
                                       int timeoutMs) {
  const HttpFetch::Result r = SyncHttp::get(url, headers, timeoutMs);
  // Status 0 stands for a request that got no HTTP answer. It must be told apart before the next
  // test, which treats other statuses as a quiet refusal: a 401 or 500 returns nothing and leaves
  // no log line from here.
  if (r.status == 0) throw AppException(r.error.isEmpty() ? QStringLiteral("sem resposta do servidor") : r.error);
  if (r.status != 200) return std::nullopt;
  // The last argument switches parse exceptions off, so a malformed body comes back as a discarded
  // value and is reported with the message below instead of the library's own.
  const BootJson corpo = BootJson::parse(r.body.toStdString(), nullptr, false);
  if (corpo.is_discarded() || !corpo.is_object())
    throw AppException(QStringLiteral("A resposta do servidor não é um objeto JSON."));
  // The order of the three tests matters: indexing a const object by a missing key is undefined in
  // this library, and get<bool> throws on another type. A "sucesso" of 1 or "true" is therefore a
  // refusal, not an error.
  if (!(corpo.contains("sucesso") && corpo["sucesso"].is_boolean() && corpo["sucesso"].get<bool>()))
    return std::nullopt;
  return syncJsonParaVariant(corpo).toMap();
}

}  // namespace

// The single instance is built on first use, and the language makes that safe for threads arriving
// together. Its lifetime is what lets the background check below capture this.
SyncBootstrapService& SyncBootstrapService::instance() {
  static SyncBootstrapService service;
  return service;
}

// Entities with a mapping of their own come first, the remaining registry tables after them. The
// list is built once, so a registry that changed later would not show here.
const QStringList& SyncBootstrapService::entidades() {
  static const QStringList e = [] {
    QStringList l = entidadesComMapeamento();
    l += entidadesDoRegistro();
    return l;
  }();
  return e;
}

const QStringList& SyncBootstrapService::entidadesComMapeamento() {
  // The order is part of the contract: what is referred to stands before what refers to it, as
  // categorias before produtos, caixas before vendas, and vendas before venda_itens and
  // venda_pagamentos. Insert a new entity after the ones its rows name.
  static const QStringList e = {QStringLiteral("configuracoes"),
                                QStringLiteral("usuarios"),
                                QStringLiteral("formas_pagamento"),
                                QStringLiteral("categorias"),
                                QStringLiteral("fornecedores"),
                                QStringLiteral("clientes"),
                                QStringLiteral("produtos"),
                                QStringLiteral("embalagens"),
                                QStringLiteral("promocoes"),
                                QStringLiteral("promocao_itens"),
                                QStringLiteral("product_price_history"),
                                QStringLiteral("plano_contas"),
                                QStringLiteral("locais_conta"),
                                QStringLiteral("caixas"),
                                QStringLiteral("payment_integrations"),
                                QStringLiteral("payment_terminals"),
                                QStringLiteral("vendas"),
                                QStringLiteral("venda_itens"),
                                QStringLiteral("venda_pagamentos"),
                                QStringLiteral("movimentacoes_estoque"),
                                QStringLiteral("movimentacoes_caixa")};
  return e;
}

const QStringList& SyncBootstrapService::entidadesDoRegistro() {
  // every other table this terminal receives, by the name its rows travel under (the local
  // table, as the outbox queues them), in the registry's order: headers before their lines
  static const QStringList e = [] {
    QSet<QString> cobertas(entidadesComMapeamento().cbegin(), entidadesComMapeamento().cend());
    // The mapped list says embalagens, not this name. Without this line a registry table called
    // produto_embalagens would be added below as an entity of its own.
    cobertas.insert(QStringLiteral("produto_embalagens"));
    QStringList l;
    for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
      // A definition stays when it is bidirectional, receive-only or flagged as received by all;
      // the flag is enough even if the direction says otherwise.
      if (def.direction != SyncDirection::bidirecional && def.direction != SyncDirection::recebimento &&
          !def.todosRecebem)
        continue;
      const QString t = def.localTable.trimmed();
      // Blank names and tables that already have a mapping are left out. Two definitions that
      // share a local table give one entry, at the place of the first.
      if (t.isEmpty() || cobertas.contains(t) || l.contains(t)) continue;
      l << t;
    }
    return l;
  }();
  return e;
}

void SyncBootstrapService::definirTemposLimite(const TemposLimite& tempos) {
  // The limits may be changed while another thread downloads. Readers copy the value they need
  // under the same lock and release it before the request, so a slow server does not block this
  // call; a request already running keeps its old limit.
  std::lock_guard lock(mutex_);
  tempos_ = tempos;
}

// ---- settings, headers, requests ---------------------------------------------------------

QVariantMap SyncBootstrapService::_obterConfigs(const std::shared_ptr<Database>& db) {
  // Throws instead of returning an empty map, since an empty map would look like a terminal with
  // no settings. In the repair the exception ends in its log line.
  if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
  return ConfiguracaoRepository(db).getAll();
}

QList<std::pair<QByteArray, QByteArray>> SyncBootstrapService::_buildHeaders(const QString& tenant,
                                                                             const QString& store,
                                                                             const QString& device,
                                                                             const QString& token) {
  QList<std::pair<QByteArray, QByteArray>> h;
  using Par = std::pair<QByteArray, QByteArray>;
  h.append(Par("Content-Type", "application/json"));
  h.append(Par("X-Tenant-ID", tenant.toUtf8()));
  h.append(Par("X-Store-ID", store.toUtf8()));
  h.append(Par("X-Device-ID", device.toUtf8()));
  // Without a token the header is left out altogether, rather than sent as "Bearer " with nothing
  // behind it.
  if (!token.isEmpty()) h.append(Par("Authorization", "Bearer " + token.toUtf8()));
  return h;
}

// Spaces around the address and trailing slashes are dropped, then "/api" is added unless it is
// there: "central//" and "central/api/" both give "central/api". A blank setting, or one made only
// of slashes, gives an empty text, which the download methods turn into a logged failure.
QString SyncBootstrapService::urlApi(const QVariantMap& configs) {
  QString base = configs.value(QStringLiteral("saas_api_url")).toString().trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  if (base.isEmpty()) return {};
  if (!base.endsWith(QLatin1String("/api"))) base += QStringLiteral("/api");
  return base;
}

std::optional<QVariantMap> SyncBootstrapService::_baixarLote(const QString& baseUrl, const QString& device,
                                                             const QString& entidade, int offset, const QString& store,
                                                             const QString& tenant, const QString& token,
                                                             int timeoutMs) {
  // Zero or less asks for the configured limit. The repair passes a positive one of its own, cut
  // to the time it has left. The braces keep the lock to the copy, so it is not held during the
  // request.
  if (timeoutMs <= 0) {
    std::lock_guard lock(mutex_);
    timeoutMs = tempos_.loteMs;
  }
  try {
    // Thrown inside the try on purpose: a missing address, a network failure and a bad body all
    // take the same way out, one warning and no result.
    if (baseUrl.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    // limit is always kLimiteLote, and callers compare the size of what they get with that same
    // constant to recognise the last page. The two have to change together.
    const QString url = baseUrl + QStringLiteral("/sync/bootstrap/batch?entity=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(entidade)) +
                        QStringLiteral("&offset=%1&limit=%2").arg(offset).arg(kLimiteLote);
    return pedirObjeto(url, _buildHeaders(tenant, store, device, token), timeoutMs);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao baixar lote %1 offset %2: %3")
                  .arg(entidade)
                  .arg(offset)
                  .arg(AppException::mensagemDe(e)));
    // No result means the page is unknown, not that the entity has no more rows. A caller that
    // treated it as an empty page would take an interrupted load for a finished one.
    return std::nullopt;
  }
}

std::optional<QHash<QString, double>> SyncBootstrapService::_movimentosEstoqueEntre(
    const QString& baseUrl, const QString& device, const QString& store, const QString& tenant, const QString& token,
    qint64 desde, qint64 ate, QSet<QString>* ids) {
  // Adds up, per product, the net stock change of the server's movements with a sequence above
  // desde and up to ate, leaving the request to exclude this device's own. A failed page gives no
  // result instead of a partial sum, but ids may already hold entries by then, so they are to be
  // used only when a result came back.
  int timeoutMs = 0;
  {
    std::lock_guard lock(mutex_);
    timeoutMs = tempos_.loteMs;
  }
  // These types take stock out. A type that is not listed puts stock in, so a new outgoing type
  // has to be added here or it will count with the wrong sign.
  static const QStringList kSaidas = {QStringLiteral("SAIDA"),
                                      QStringLiteral("VENDA"),
                                      QStringLiteral("AJUSTE_SAIDA"),
                                      QStringLiteral("PERDA"),
                                      QStringLiteral("TRANSFERENCIA_SAIDA"),
                                      QStringLiteral("DEVOLUCAO_FORNECEDOR")};
  QHash<QString, double> porProduto;
  QSet<QString> vistos;  // a page sent again, or one that overlaps the last, counts each movement once
  try {
    if (baseUrl.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    // cursor is where the next page is asked from, alcancado is how far the reading got; they
    // differ when the server's cursor and the sequences in the page disagree.
    qint64 cursor = desde;
    qint64 alcancado = desde;  // the highest sequence read so far
    // With desde equal to or above ate no request is made and the result is an empty map. The page
    // count bounds the loop against a server that keeps announcing more pages without moving
    // forward.
    for (int pagina = 0; alcancado < ate && pagina < 1000; ++pagina) {
      const auto corpo = pedirObjeto(
          baseUrl + QStringLiteral("/sync/pull?cursor=%1&limit=%2&exclude_device_id=").arg(cursor).arg(kLimiteLote) +
              QString::fromLatin1(QUrl::toPercentEncoding(device)),
          _buildHeaders(tenant, store, device, token), timeoutMs);
      // A refusal in the middle discards the sums so far, since a balance corrected by half of the
      // movements would be wrong without any sign of it.
      if (!corpo) return std::nullopt;
      const QVariantList changes = corpo->value(QStringLiteral("changes")).toList();
      for (const QVariant& c : changes) {
        const QVariantMap m = c.toMap();
        const qint64 seq = m.value(QStringLiteral("server_sequence")).toLongLong();
        // Advanced before the filters, so changes of other entities and those beyond ate also
        // count as progress. With desde 100 and ate 200, sequences 101 to 200 are considered; 100
        // and 201 are not, but reading 201 ends the loop after this page.
        alcancado = std::max(alcancado, seq);
        if (seq <= desde || seq > ate) continue;
        const QString entidade = m.value(QStringLiteral("entity")).toString();
        if (entidade != QLatin1String("movimentacoes_estoque") && entidade != QLatin1String("stock_movement")) continue;
        // A deletion is passed over, not subtracted.
        if (m.value(QStringLiteral("operation")).toString().toUpper() == QLatin1String("DELETE")) continue;
        // Identity of the movement, from the most to the least specific: the event id, the
        // operation's id, then the sequence. It must be the same each time the server sends the
        // change, because vistos relies on it.
        QString evento = m.value(QStringLiteral("event_id")).toString();
        if (evento.isEmpty()) evento = m.value(QStringLiteral("operation_uuid")).toString();
        if (evento.isEmpty()) evento = QString::number(seq);
        if (vistos.contains(evento)) continue;
        vistos.insert(evento);
        // Recorded before the quantity is examined, so the set also includes movements that the
        // steps below leave out of the sums.
        if (ids) ids->insert(m.value(QStringLiteral("entity_id")).toString());
        const QVariantMap p = m.value(QStringLiteral("payload")).toMap();
        // The key's presence decides: a quantity that is present but null is not replaced by
        // quantidade, fails the conversion below and drops the movement from the sums.
        const QVariant q = p.contains(QStringLiteral("quantity")) ? p.value(QStringLiteral("quantity"))
                                                                  : p.value(QStringLiteral("quantidade"));
        bool ok = false;
        // The sent sign is discarded, since writers may send an outgoing quantity as 3 or as -3;
        // the type alone gives the direction. Going through text accepts numbers sent as strings,
        // but only with a decimal point: "2,5" does not convert.
        const double quantidade = std::fabs(q.toString().toDouble(&ok));
        if (!ok) continue;
        const QString tipo = p.value(p.contains(QStringLiteral("movement_type")) ? QStringLiteral("movement_type")
                                                                                 : QStringLiteral("tipo"))
                                 .toString()
                                 .trimmed()
                                 .toUpper();
        // A quantity of 3 gives -3 for VENDA and +3 for a type outside the list. A movement with
        // no type is counted as outgoing.
        double delta = (tipo.isEmpty() || kSaidas.contains(tipo)) ? -quantidade : quantidade;
        // a count moves the stock by the difference from the balance it found
        const QVariant anterior = p.value(QStringLiteral("saldo_anterior"));
        // Here the quantity is the balance that was counted, not an amount moved: 7 counted over a
        // saldo_anterior of 10 gives -3. An AJUSTE without saldo_anterior keeps the value from
        // above and adds its 7.
        if (tipo == QLatin1String("AJUSTE") && !anterior.isNull() && anterior.isValid()) {
          bool okAnterior = false;
          const double saldoAnterior = anterior.toString().toDouble(&okAnterior);
          // A previous balance that cannot be read leaves the movement out; treating it as 0 would
          // add the whole counted balance to the stock.
          if (!okAnterior) continue;
          delta = q.toString().toDouble() - saldoAnterior;
        }
        // The first key with a value takes the whole change, and the break keeps it from being
        // added again under another. The result can thus be keyed by a product's id or by its sync
        // id, and the caller has to look up both. A new key starts at 0.0.
        for (const char* chave : {"product_id", "produto_id", "produto_sync_id", "product_sync_id"}) {
          const QString id = p.value(QString::fromLatin1(chave)).toString().trimmed();
          if (!id.isEmpty()) {
            porProduto[id] += delta;
            break;
          }
        }
      }
      // A missing cursor reads as 0, which the max below keeps from sending the reading back to
      // the start. If 100 was asked and the answer says 90, page 100 is asked again, and vistos
      // keeps its movements from counting twice.
      const qint64 proximo = corpo->value(QStringLiteral("cursor")).toLongLong();
      // An empty page ends the reading even when has_more is true. That end is a normal one: the
      // sums are returned although ate was not reached, since the server has nothing further to
      // give.
      const bool mais = corpo->value(QStringLiteral("has_more")).toBool() && !changes.isEmpty();
      if (!mais) break;
      // a page from before the cursor, or a cursor behind the page, is asked again from where
      // this read stands: stopping there would leave the movements after it uncounted
      cursor = std::max(cursor, proximo);
    }
    return porProduto;
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao ler as movimentações de estoque do servidor: ") +
              AppException::mensagemDe(e));
    return std::nullopt;
  }
}

std::optional<QVariantMap> SyncBootstrapService::_baixarResumo(const QString& baseUrl, const QString& device,
                                                               const QString& store, const QString& tenant,
                                                               const QString& token) {
  // The summary has a time limit of its own, resumoMs, apart from the one for batches. Failures
  // follow the same rule as in _baixarLote: a warning and no result.
  int timeoutMs = 0;
  {
    std::lock_guard lock(mutex_);
    timeoutMs = tempos_.resumoMs;
  }
  try {
    if (baseUrl.isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    return pedirObjeto(baseUrl + QStringLiteral("/sync/bootstrap/summary"), _buildHeaders(tenant, store, device, token),
                       timeoutMs);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP] Erro ao consultar resumo: ") + AppException::mensagemDe(e));
    return std::nullopt;
  }
}

// ---- need check ------------------------------------------------------------------------

bool SyncBootstrapService::verificarNecessidadeBootstrap(const std::shared_ptr<Database>& db) {
  // The tests run from cheap refusals to the sync_state row, and the answer leans towards loading:
  // an error of any kind is logged and answered with true.
  try {
    if (!db) throw std::runtime_error("banco de dados indisponível");
    QHash<QString, QString> cfg;
    for (const auto& row : db->rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes")))
      cfg.insert(row.value(QStringLiteral("chave")).toString(), row.value(QStringLiteral("valor")).toString());

    // a key present with a NULL value reads as empty and does not fall back
    QString tenant;
    if (cfg.contains(QStringLiteral("saas_tenant_id")))
      tenant = cfg.value(QStringLiteral("saas_tenant_id"));
    else
      tenant = cfg.value(QStringLiteral("cnpj_cpf"));
    QString store = cfg.value(QStringLiteral("saas_store_id"));

    // The flag in the settings is enough by itself; sync_state is not consulted once it is "1".
    // marcarCargaDispensada writes both.
    if (cfg.value(QStringLiteral("initial_sync_completed")) == QLatin1String("1")) return false;

    const QString digits = DocumentNormalizer::normalizeCpfCnpj(cfg.value(QStringLiteral("cnpj_cpf")));
    // A document made only of zeros means there is no company to load. The emptiness test is
    // needed because an empty text has 0 zeros in 0 characters and would pass the comparison,
    // ending the check for a terminal that has a tenant id but no document.
    if (!digits.isEmpty() && digits.count(QLatin1Char('0')) == digits.size()) return false;

    if (tenant.trimmed().isEmpty() || tenant == kBootTenantPlaceholder) return false;
    if (store.isEmpty()) store = kBootLojaPadrao;

    const auto rows = db->rawQuery(
        QStringLiteral("SELECT initial_sync_completed FROM sync_state WHERE empresa_id = ? AND filial_id = ? LIMIT 1"),
        {tenant, store});
    // No row means that this company and store never began a load here. A row with NULL, or
    // anything other than 1, is a load that did not finish.
    if (rows.isEmpty()) return true;
    const QVariant done = rows.first().value(QStringLiteral("initial_sync_completed"));
    return done.isNull() || done.toLongLong() != 1;
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[BOOTSTRAP-CHECK] Erro ao verificar necessidade: ") + AppException::mensagemDe(e));
    return true;
  }
}

void SyncBootstrapService::verificarNecessidadeBootstrap(QObject* context, std::function<void(bool)> done) {
  // Runs the check above off the calling thread and hands the answer to done, which may be empty.
  runInBackground<bool>(
      context,
      [this] {
        std::shared_ptr<Database> db;
        // Opening the database can itself throw, before the other overload and its own catch are
        // reached, so it is caught here with the same answer: true.
        try {
          db = DatabaseHelper::instance().database();
        } catch (const std::exception& e) {
          Log::error(QStringLiteral("[BOOTSTRAP-CHECK] Erro ao verificar necessidade: ") + AppException::mensagemDe(e));
          return true;
        }
        return verificarNecessidadeBootstrap(db);
      },
      [done = std::move(done)](bool needed, std::exception_ptr error) {
        // An exception that escaped the task also counts as "needed", so all three ways of failing
        // give the caller the same answer.
        if (done) done(error ? true : needed);
      });
}

// ---- diagnostic ------------------------------------------------------------------------

BootstrapDiagnosticInfo SyncBootstrapService::obterDiagnosticoBootstrap(const std::shared_ptr<Database>& dbDado) {
  BootstrapDiagnosticInfo d;
  try {
    // A database passed in is used as it is; otherwise the application's own is opened. Failure to
    // open it falls into the catch below and becomes a diagnostic, not an exception for the
    // caller.
    const std::shared_ptr<Database> db = dbDado ? dbDado : DatabaseHelper::instance().database();
    if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
    QVariantMap cfg;
    for (const auto& row : db->rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes")))
      cfg.insert(row.value(QStringLiteral("chave")).toString(), row.value(QStringLiteral("valor")).toString());
    const QString tenant = tenantDe(cfg);
    const QString store = cfgOu(cfg, QStringLiteral("saas_store_id"), kBootLojaPadrao);
    const QString terminal = cfgOu(cfg, QStringLiteral("saas_device_id"), kBootDevicePadrao);
    const DbRows rows = db->rawQuery(
        QStringLiteral("SELECT initial_sync_completed, initial_sync_started_at, initial_sync_completed_at, "
                       "last_server_cursor, last_error FROM sync_state WHERE empresa_id = ? AND filial_id = ? LIMIT 1"),
        {tenant, store});
    d.filial = store;
    d.terminal = terminal;
    // Filled in before the early return, so that store, terminal and the number of entities are
    // shown also for a terminal that has no sync_state row yet.
    d.totalEntidades = totalEntidades();
    if (rows.isEmpty()) {
      d.estadoInstalacao = QStringLiteral("Nova");
      d.estadoBootstrap = QStringLiteral("Pendente");
      d.empresa = tenant.isEmpty() ? QStringLiteral("Não definida") : tenant;
      return d;
    }
    const DbRow& r = rows.first();
    // Separates NULL from text: an empty last_error still counts as an error and would show
    // "Falhou". Whoever clears the error has to write NULL, as marcarCargaDispensada does.
    auto opcional = [&r](const char* coluna) -> std::optional<QString> {
      const QVariant v = r.value(QString::fromLatin1(coluna));
      if (!v.isValid() || v.isNull()) return std::nullopt;
      return v.toString();
    };
    const QVariant feito = r.value(QStringLiteral("initial_sync_completed"));
    const bool concluido = feito.isValid() && !feito.isNull() && feito.toLongLong() == 1;
    const qint64 cursor = r.value(QStringLiteral("last_server_cursor")).toLongLong();
    d.ultimoErro = opcional("last_error");
    d.estadoInstalacao = concluido ? QStringLiteral("Inicializada") : QStringLiteral("Nova / Em Carga");
    // Completion is tested first, so an error text left on a finished load does not turn it into
    // "Falhou", though it is still shown and counted in erros.
    d.estadoBootstrap = concluido      ? QStringLiteral("Concluído")
                        : d.ultimoErro ? QStringLiteral("Falhou")
                                       : QStringLiteral("Pendente");
    d.iniciadoEm = opcional("initial_sync_started_at");
    d.concluidoEm = opcional("initial_sync_completed_at");
    d.empresa = tenant;
    d.cursorInicial = cursor;
    d.cursorAtual = cursor;
    // All or nothing: sync_state is not read for partial progress, so a load that stopped midway
    // shows 0 entities. Likewise both cursor fields take the one stored cursor.
    d.entidadesConcluidas = concluido ? totalEntidades() : 0;
    d.erros = d.ultimoErro ? 1 : 0;
    return d;
  } catch (const std::exception& e) {
    // A fresh object is returned, so fields filled before the failure are not mixed with the error
    // state.
    BootstrapDiagnosticInfo f;
    f.estadoInstalacao = QStringLiteral("Desconhecida");
    f.estadoBootstrap = QStringLiteral("Erro ao consultar");
    f.totalEntidades = totalEntidades();
    f.erros = 1;
    f.ultimoErro = AppException::mensagemDe(e);
    return f;
  }
}

void SyncBootstrapService::marcarCargaDispensada(Database& db) {
  // The object is named so that it lasts until the method returns and covers the read as well as
  // the transaction; an unnamed one would end on this line.
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("carga inicial dispensada"));
  QVariantMap cfg;
  for (const auto& row : db.rawQuery(QStringLiteral("SELECT chave, valor FROM configuracoes")))
    cfg.insert(row.value(QStringLiteral("chave")).toString(), row.value(QStringLiteral("valor")).toString());
  const QString tenant = tenantDe(cfg);
  const QString store = cfgOu(cfg, QStringLiteral("saas_store_id"), kBootLojaPadrao);
  // With no real tenant there is no key for the sync_state row, so nothing is marked and a later
  // call can still do it.
  if (tenant.trimmed().isEmpty() || tenant == kBootTenantPlaceholder) return;
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  // The state row and the settings flag are written together. Were only one kept, the diagnostic
  // and the need check could disagree about the same terminal.
  db.transaction([&](DatabaseTransaction& tx) {
    const QVariantMap feito{{QStringLiteral("initial_sync_completed"), 1},
                            {QStringLiteral("initial_sync_completed_at"), agora},
                            {QStringLiteral("current_step"), QStringLiteral("CONCLUIDO")},
                            {QStringLiteral("last_error"), QVariant()}};
    // Updating first preserves what an existing row already holds, such as its cursor and start
    // time; only when no row matched is one created from the same values plus the key and the
    // starting figures.
    if (tx.update(QStringLiteral("sync_state"), feito, QStringLiteral("empresa_id = ? AND filial_id = ?"),
                  {tenant, store}) == 0) {
      QVariantMap linha = feito;
      linha.insert(QStringLiteral("empresa_id"), tenant);
      linha.insert(QStringLiteral("filial_id"), store);
      linha.insert(QStringLiteral("installation_id"), cfgOu(cfg, QStringLiteral("saas_device_id"), kBootDevicePadrao));
      linha.insert(QStringLiteral("terminal_id"), cfgOu(cfg, QStringLiteral("saas_device_id"), kBootDevicePadrao));
      linha.insert(QStringLiteral("initial_sync_started_at"), agora);
      // Only a new row starts at cursor 0. Putting this in the values shared with the update would
      // throw away the position an existing row had reached.
      linha.insert(QStringLiteral("last_server_cursor"), 0);
      linha.insert(QStringLiteral("schema_version"), 1);
      linha.insert(QStringLiteral("current_offset"), 0);
      linha.insert(QStringLiteral("total_items_downloaded"), 0);
      tx.insert(QStringLiteral("sync_state"), linha);
    }
    // This is the flag the need check reads first. Replace covers the setting that already exists
    // with another value.
    tx.insert(QStringLiteral("configuracoes"),
              {{QStringLiteral("chave"), QStringLiteral("initial_sync_completed")},
               {QStringLiteral("valor"), QStringLiteral("1")}},
              ConflictAlgorithm::Replace);
  });
}

// ---- repair of sales without lines -------------------------------------------------------

int SyncBootstrapService::reconciliarEntidade(const std::shared_ptr<Database>& db, const QString& entidade,
                                              const QVariantMap& cfg, qint64 prazoMs) {
  // Downloads one entity page by page and stores each page before asking for the next. A stop
  // halfway keeps the pages already stored, and the return value counts rows received up to then,
  // not rows known to have been written.
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("conferência com o servidor"));
  QElapsedTimer relogio;
  relogio.start();
  int loteMs = 0;
  {
    std::lock_guard lock(mutex_);
    loteMs = tempos_.loteMs;
  }
  const QString base = urlApi(cfg);
  int offset = 0;
  int recebidos = 0;
  while (true) {
    // Measured again before every page. A caller may pass a time already used up: zero or less
    // gives a warning, no request and a result of 0.
    const qint64 resta = prazoMs - relogio.elapsed();
    if (resta <= 0) {
      Log::warn(QStringLiteral("[BOOTSTRAP-RECONCILE] Tempo esgotado ao baixar ") + entidade + QStringLiteral("."));
      break;
    }
    // The request gets the smaller of the batch limit and the time left: with a batch limit of
    // 30000 ms and 8000 ms left, it may take 8000. Without that, one slow page could overrun the
    // whole limit.
    const auto lote = _baixarLote(base, cfgOu(cfg, QStringLiteral("saas_device_id"), QString()), entidade, offset,
                                  cfgOu(cfg, QStringLiteral("saas_store_id"), kBootLojaPadrao), tenantDaRequisicao(cfg),
                                  cfgOu(cfg, QStringLiteral("saas_terminal_token"), QString()),
                                  static_cast<int>(std::min<qint64>(loteMs, resta)));
    if (!lote) break;
    const QVariant v = lote->value(QStringLiteral("items"));
    // An answer without an "items" list ends the loop in the same way as a failed page.
    if (v.typeId() != QMetaType::QVariantList) break;
    const QVariantList itens = v.toList();
    if (itens.isEmpty()) break;
    _gravarItensLocais(db, entidade, itens, {});
    // Moves on by what was actually received, so the next offset matches the server's rows even if
    // a page came shorter than asked.
    offset += static_cast<int>(itens.size());
    recebidos += static_cast<int>(itens.size());
    // A short page is the last one, which saves a request. When the total is an exact multiple of
    // the limit, the empty page that follows ends the loop instead.
    if (itens.size() < kLimiteLote) break;
  }
  return recebidos;
}

// Works only as a repair of one state: sales exist and not a single line does. It is called on the
// way to reading sales, so no failure may reach the caller; both catches at the end log and
// return.
void SyncBootstrapService::reconciliarVendasEItensSeNecessario(const std::shared_ptr<Database>& dbExecutor) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("conferência com o servidor"));
  try {
    const std::shared_ptr<Database> db = dbExecutor ? dbExecutor : DatabaseHelper::instance().database();
    if (!db) throw AppException(QStringLiteral("Banco de dados indisponível."));
    const qint64 vendas = db->firstIntValue(QStringLiteral("SELECT COUNT(*) as c FROM vendas")).value_or(0);
    if (vendas == 0) return;
    // One stored line is enough to skip the repair, so a successful run is not repeated. If
    // nothing could be fetched, the next call tries again.
    if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) as c FROM venda_itens")).value_or(0) != 0) return;
    Log::info(QStringLiteral("[BOOTSTRAP-RECONCILE] Detectada anomalia: %1 vendas mas 0 itens locais. Iniciando "
                             "reconciliação...")
                  .arg(vendas));
    const QVariantMap cfg = _obterConfigs(db);
    // Without a tenant the server could not tell whose sales are asked for, so the foreign keys
    // are not touched and no request is made.
    if (tenantDaRequisicao(cfg).isEmpty()) return;

    // it runs inside a sale read: the whole repair shares one time limit
    qint64 prazo = 0;
    {
      std::lock_guard lock(mutex_);
      prazo = tempos_.reconciliacaoMs;
    }
    QElapsedTimer relogio;
    relogio.start();
    // as the bootstrap and the pull write: the rows refer to ones this file may not hold (an
    // operational day, a user); only SQLite knows the switch, and only outside a transaction
    auto chavesEstrangeiras = [&db](bool ligadas) {
      // Swallowed deliberately: an engine that does not know the switch refuses it, and the repair
      // goes on without it. It also keeps the destructor below from throwing.
      try {
        const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("chaves estrangeiras do reparo"));
        db->execute(ligadas ? QStringLiteral("PRAGMA foreign_keys = ON;")
                            : QStringLiteral("PRAGMA foreign_keys = OFF;"));
      } catch (const std::exception&) {
      }
    };
    chavesEstrangeiras(false);
    // The destructor switches the keys back on at every way out, exceptions included. It is
    // declared right after they are switched off and after the lambda it calls, so it runs while
    // the lambda and db still exist.
    struct Religar {
      std::function<void()> f;
      ~Religar() { f(); }
    } religar{[&] { chavesEstrangeiras(true); }};
    const int itens = reconciliarEntidade(db, QStringLiteral("venda_itens"), cfg, prazo);
    // Payments are fetched only when none are stored, and with what the lines left of the shared
    // time. That may be negative, which reconciliarEntidade answers with 0 and no request.
    if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) as c FROM venda_pagamentos")).value_or(0) == 0)
      reconciliarEntidade(db, QStringLiteral("venda_pagamentos"), cfg, prazo - relogio.elapsed());
    // The sales themselves come last and only with time to spare. Just the first page is asked, at
    // offset 0, so this refreshes up to kLimiteLote headers and is not a full reload.
    const qint64 resta = prazo - relogio.elapsed();
    if (resta > 0) {
      int loteMs = 0;
      {
        std::lock_guard lock(mutex_);
        loteMs = tempos_.loteMs;
      }
      const auto lote =
          _baixarLote(urlApi(cfg), cfgOu(cfg, QStringLiteral("saas_device_id"), QString()), QStringLiteral("vendas"), 0,
                      cfgOu(cfg, QStringLiteral("saas_store_id"), kBootLojaPadrao), tenantDaRequisicao(cfg),
                      cfgOu(cfg, QStringLiteral("saas_terminal_token"), QString()),
                      static_cast<int>(std::min<qint64>(loteMs, resta)));
      // A failed download or an answer without a list leaves the stored sales as they are.
      if (lote && lote->value(QStringLiteral("items")).typeId() == QMetaType::QVariantList)
        _gravarItensLocais(db, QStringLiteral("vendas"), lote->value(QStringLiteral("items")).toList(), {});
    }
    Log::info(
        QStringLiteral("[BOOTSTRAP-RECONCILE] Concluído com sucesso! %1 itens de vendas recuperados.").arg(itens));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BOOTSTRAP-RECONCILE][ERRO] ") + AppException::mensagemDe(e));
  } catch (...) {
    // Catches what does not derive from std::exception, so that the sale read that triggered the
    // repair still goes on.
    Log::warn(QStringLiteral("[BOOTSTRAP-RECONCILE][ERRO] erro desconhecido"));
  }
}
