// Push and the local table scan of SyncService: the outbox sent to the central server in
// batches, and the rows that never reached the outbox queued before it.
#include "services/sync_service/sync_service.h"

#include "core/database/escopo_de_operacao.h"

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <mutex>
#include <tuple>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/larguras_texto_servidor.h"
#include "core/database/migrations/database_migrations.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/sync_payload_codec.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/utils/date_formatter.h"
#include "core/utils/trava.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_outbox_repository.h"

namespace {

using PushJson = nlohmann::ordered_json;

QVariant jsonParaVariant(const PushJson& j) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_unsigned()) return static_cast<qulonglong>(j.get<std::uint64_t>());
  if (j.is_number_integer()) return static_cast<qlonglong>(j.get<std::int64_t>());
  if (j.is_number_float()) return j.get<double>();
  if (j.is_string()) return QString::fromStdString(j.get<std::string>());
  if (j.is_array()) {
    QVariantList out;
    for (const PushJson& e : j) out.append(jsonParaVariant(e));
    return out;
  }
  QVariantMap out;
  for (const auto& [k, v] : j.items()) out.insert(QString::fromStdString(k), jsonParaVariant(v));
  return out;
}

// A value of the reply as text: a string as it is, null as empty, anything else as its JSON.
QString textoDoPush(const PushJson& obj, const char* chave) {
  if (!obj.is_object() || !obj.contains(chave)) return {};
  const PushJson& v = obj[chave];
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// A list of the reply: missing or null is empty; anything but a list is an error.
PushJson listaJson(const PushJson& obj, const char* chave) {
  if (!obj.contains(chave) || obj[chave].is_null()) return PushJson::array();
  if (!obj[chave].is_array())
    throw AppException(
        QStringLiteral("Resposta do servidor inválida: \"%1\" não é uma lista.").arg(QString::fromLatin1(chave)));
  return obj[chave];
}

bool identificadorSql(const QString& nome) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(nome).hasMatch();
}

QString aspasSync(const QString& nome) { return QLatin1Char('"') + nome + QLatin1Char('"'); }

int versaoBase(const QVariant& v) {
  bool ok = false;
  const qlonglong n = v.toString().trimmed().toLongLong(&ok);
  return ok && n >= 0 && n <= std::numeric_limits<int>::max() ? static_cast<int>(n) : 1;
}

QString identidadeDaLinha(const DbRow& row, const QString& chave) {
  for (const QString& c : {QStringLiteral("id"), QStringLiteral("sync_id"), chave}) {
    const QVariant v = row.value(c);
    if (v.isValid() && !v.isNull() && !v.toString().trimmed().isEmpty()) return v.toString();
  }
  return {};
}

// A letter goes back to the queue in the queue's stored form; bytes that cannot be read go back
// as they are and fail again on their own.
QVariant payloadReaberto(DatabaseExecutor& ex, const QVariant& carta) {
  try {
    return SyncPayloadCodec::paraGravar(ex, SyncPayloadCodec::texto(carta));
  } catch (const AppException&) {
    return carta;
  }
}

// A reference cut short would point at another row: identifiers travel as they are.
bool colunaIdentificadora(const QString& coluna) {
  return coluna == QLatin1String("id") || coluna == QLatin1String("sync_id") || coluna.endsWith(QLatin1String("_id"));
}

// A text a local file stored longer than the servers' column for it is cut to that length, so
// that the change is taken and applied on the other terminals instead of failing there for ever;
// the same text under the server's name of that column is cut with it, and only there: another
// column holding the same words has no such bound and travels whole. One note per text cut, for the log.
QStringList cortarTextosLongos(const QString& tabela, const QString& registro, QVariantMap& linha) {
  QStringList notas;
  QList<std::tuple<QString, QString, QString>> cortados;  // column, whole text, cut text
  for (auto it = linha.begin(); it != linha.end(); ++it) {
    if (it.value().typeId() != QMetaType::QString || colunaIdentificadora(it.key())) continue;
    const int largura = LargurasTextoServidor::largura(tabela, it.key());
    if (largura <= 0) continue;
    const QString texto = it.value().toString();
    const qsizetype tem = LargurasTextoServidor::caracteres(texto);
    if (tem <= largura) continue;
    const QString curto = LargurasTextoServidor::cortar(texto, largura);
    cortados.append({it.key(), texto, curto});
    it.value() = curto;
    notas << QStringLiteral(
                 "[PUSH][AVISO] Texto cortado para caber no servidor: tabela \"%1\", coluna \"%2\", registro \"%3\": "
                 "%4 caracteres, enviados os primeiros %5.")
                 .arg(tabela, it.key(), registro)
                 .arg(tem)
                 .arg(largura);
  }
  for (const auto& [coluna, inteiro, curto] : cortados) {
    for (const QString& nome : SyncService::nomesNoServidor(coluna)) {
      auto it = linha.find(nome);
      if (it != linha.end() && it.value().typeId() == QMetaType::QString && it.value().toString() == inteiro)
        it.value() = curto;
    }
  }
  return notas;
}

// A sale carries its items and payments inside it.
QStringList cortarTextosDaAlteracao(const QString& tabela, const QString& registro, QVariantMap& payload) {
  QStringList notas = cortarTextosLongos(tabela, registro, payload);
  if (tabela != QLatin1String("vendas")) return notas;
  for (const auto& [chave, filha] : {std::pair{QStringLiteral("itens"), QStringLiteral("venda_itens")},
                                     std::pair{QStringLiteral("pagamentos"), QStringLiteral("venda_pagamentos")}}) {
    if (payload.value(chave).typeId() != QMetaType::QVariantList) continue;
    QVariantList linhas = payload.value(chave).toList();
    for (QVariant& l : linhas) {
      if (l.typeId() != QMetaType::QVariantMap) continue;
      QVariantMap m = l.toMap();
      const QString id = m.value(QStringLiteral("id")).toString();
      const QStringList daLinha = cortarTextosLongos(filha, id.isEmpty() ? registro : id, m);
      if (daLinha.isEmpty()) continue;
      notas << daLinha;
      l = m;
    }
    payload.insert(chave, linhas);
  }
  return notas;
}

// A text of the local row the push cut to fit the server: once the server took it, the local row
// holds the cut text too, or the terminal that typed it would keep a value no other one has and
// every later save of the row would be refused by the bounds step.
struct TextoCortado {
  QString tabela;
  QString id;  // the row's id in the payload (a child's own; the entry's for the row itself)
  QString coluna;
  QString inteiro;
  QString curto;
};

void diferencasCortadas(const QString& tabela, const QString& id, const QVariantMap& antes, const QVariantMap& depois,
                        QList<TextoCortado>& out) {
  for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
    if (it.value().typeId() != QMetaType::QString) continue;
    const QVariant a = antes.value(it.key());
    if (a.typeId() != QMetaType::QString || a.toString() == it.value().toString()) continue;
    out.append({tabela, id, it.key(), a.toString(), it.value().toString()});
  }
}

QList<TextoCortado> textosCortados(const QString& tabela, const QString& registro, const QVariantMap& antes,
                                   const QVariantMap& depois) {
  QList<TextoCortado> out;
  diferencasCortadas(tabela, registro, antes, depois, out);
  if (tabela != QLatin1String("vendas")) return out;
  for (const auto& [chave, filha] : {std::pair{QStringLiteral("itens"), QStringLiteral("venda_itens")},
                                     std::pair{QStringLiteral("pagamentos"), QStringLiteral("venda_pagamentos")}}) {
    const QVariantList a = antes.value(chave).toList(), d = depois.value(chave).toList();
    for (qsizetype i = 0; i < std::min(a.size(), d.size()); ++i) {
      const QVariantMap ma = a.at(i).toMap(), md = d.at(i).toMap();
      const QString id = md.value(QStringLiteral("id")).toString();
      if (!id.isEmpty()) diferencasCortadas(filha, id, ma, md, out);
    }
  }
  return out;
}

// What the scan needs of a table's definition: its columns (lower case), those of text
// affinity, and whether it names a collation anywhere.
struct DefinicaoTabela {
  QSet<QString> colunas;
  QSet<QString> texto;
  bool colacao = false;
};

// The definitions of the scanned tables that exist. On SQLite one query reads them all: a
// query per table, each of its columns a row of six values, cost more than the whole scan.
QHash<QString, DefinicaoTabela> definicoesDasTabelas(Database& db, const QStringList& tabelas) {
  QHash<QString, DefinicaoTabela> out;
  if (!isSqliteExecutor(db)) {
    for (const QString& t : tabelas) {
      try {
        if (db.hasTable(t)) out.insert(t, {DatabaseMigrations::_getTableColumns(db, t), {}, false});
      } catch (const std::exception&) {
      }
    }
    return out;
  }
  // The definitions follow from the tables' own text: while it is the same, so are they, and
  // comparing it costs far less than reading every table's columns each cycle.
  static Trava mutex{"sync_push:mutex"};
  static QList<std::pair<QString, QString>> textoGuardado;
  static QHash<QString, DefinicaoTabela> guardadas;
  const auto lerTexto = [&db] {
    QList<std::pair<QString, QString>> t;
    for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'")))
      t.append({r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("sql")).toString()});
    return t;
  };
  const QList<std::pair<QString, QString>> texto = lerTexto();
  const QSet<QString> procuradas(tabelas.cbegin(), tabelas.cend());
  const auto escolhidas = [&procuradas](const QHash<QString, DefinicaoTabela>& todas) {
    QHash<QString, DefinicaoTabela> out;
    for (auto it = todas.cbegin(); it != todas.cend(); ++it)
      if (procuradas.contains(it.key())) out.insert(it.key(), it.value());
    return out;
  };
  {
    std::lock_guard lock(mutex);
    if (texto == textoGuardado) return escolhidas(guardadas);
  }
  // declared types as SQLite reads them: INT first, then CHAR, CLOB or TEXT for text
  const DbRows linhas = db.rawQuery(QStringLiteral(
      "SELECT m.name AS tabela, group_concat(p.name, char(31)) AS colunas, group_concat(CASE WHEN upper(p.type) NOT "
      "LIKE '%INT%' AND (upper(p.type) LIKE '%CHAR%' OR upper(p.type) LIKE '%CLOB%' OR upper(p.type) LIKE '%TEXT%') "
      "THEN p.name END, char(31)) AS texto, max(instr(upper(m.sql), 'COLLATE')) > 0 AS colacao FROM sqlite_master m "
      "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' GROUP BY m.name"));
  const auto nomes = [](const QVariant& v) {
    QSet<QString> s;
    for (const QString& n : v.toString().split(QChar(31), Qt::SkipEmptyParts)) s.insert(n.toLower());
    return s;
  };
  QHash<QString, DefinicaoTabela> todas;
  for (const DbRow& r : linhas)
    todas.insert(r.value(QStringLiteral("tabela")).toString(),
                 {nomes(r.value(QStringLiteral("colunas"))), nomes(r.value(QStringLiteral("texto"))),
                  r.value(QStringLiteral("colacao")).toInt() != 0});
  // kept only when nothing changed the tables while they were read
  if (lerTexto() == texto) {
    std::lock_guard lock(mutex);
    textoGuardado = texto;
    guardadas = todas;
  }
  return escolhidas(todas);
}

// The keys of a table that neither the outbox nor the received events hold, read by merging
// the three in key order, each from its own index (on SQLite a compound EXCEPT ordered by the
// key is a merge: no look-up per row). Every row the scan's look-ups select has its key here, so
// an empty list means nothing to select and a short one narrows the look-ups to those keys.
// None: the full look-ups (another engine, a key the merge might compare otherwise than the
// look-ups do, a key NULL, or more keys than a narrowed query should bind).
std::optional<QVariantList> chavesSemEntrada(Database& db, const QString& tabela, const DefinicaoTabela& def,
                                             const QString& chave, const QStringList& eventos) {
  constexpr int kMaximo = 500;
  // a text key compares as binary text on both sides; a numeric key is compared by number
  // against the outbox's text, a collation by its own rule
  if (!isSqliteExecutor(db) || def.colacao || !def.texto.contains(chave)) return std::nullopt;
  // the received events first: on a terminal loaded from the server they take out nearly every
  // key, and the outer merge then walks almost nothing (the result is the same in either order)
  QString sql = QStringLiteral("SELECT %1 AS chave FROM %2").arg(aspasSync(chave), aspasSync(tabela));
  QVariantList args;
  if (!eventos.isEmpty()) {
    QStringList marcas;
    for (const QString& e : eventos) {
      marcas << QStringLiteral("?");
      args << e;
    }
    sql += QStringLiteral(
               " EXCEPT SELECT entity_id FROM sync_processed_events WHERE entity IN (%1) AND entity_id IS NOT NULL")
               .arg(marcas.join(QLatin1Char(',')));
  }
  sql += QStringLiteral(" EXCEPT SELECT entity_id FROM sync_outbox WHERE entity = ? AND entity_id IS NOT NULL");
  args << tabela;
  sql += QStringLiteral(" ORDER BY 1 LIMIT %1").arg(kMaximo + 1);
  QVariantList chaves;
  for (const DbRow& r : db.rawQuery(sql, args)) {
    const QVariant v = r.value(QStringLiteral("chave"));
    if (!v.isValid() || v.isNull()) return std::nullopt;
    chaves << v;
  }
  if (chaves.size() > kMaximo) return std::nullopt;
  return chaves;
}

}  // namespace

bool SyncService::entidadeSomenteLocal(const QString& entity) {
  static const QSet<QString> kLocais = {QStringLiteral("cashier_payment_preferences"),
                                        QStringLiteral("audit_logs"),
                                        QStringLiteral("integration_logs"),
                                        QStringLiteral("price_change_label_status"),
                                        QStringLiteral("role_permissions"),
                                        QStringLiteral("user_roles"),
                                        QStringLiteral("user_scopes"),
                                        QStringLiteral("user_permission_overrides"),
                                        QStringLiteral("permissions"),
                                        QStringLiteral("notificacoes"),
                                        QStringLiteral("notificacao_destinatarios"),
                                        QStringLiteral("dfe_sincronizacao_estado")};
  const QString e = entity.trimmed().toLower();
  return kLocais.contains(e) || e.startsWith(QLatin1String("label_"));
}

bool SyncService::linhaDoPrimeiroInicio(const QString& entity, const QString& entityId) {
  if (!UsuariosDoPrimeiroInicio::eh(entityId)) return false;
  const QString e = entity.trimmed().toLower();
  if (e == QLatin1String("usuarios")) return true;
  const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(e);
  return def && def->localTable.trimmed().toLower() == QLatin1String("usuarios");
}

void SyncService::definirTemposLimite(const TemposLimite& tempos) {
  std::lock_guard lock(mutex_);
  tempos_ = tempos;
}

void SyncService::usarCircuitBreaker(SyncCircuitBreaker* breaker) {
  std::lock_guard lock(mutex_);
  breaker_ = breaker;
}

SyncCircuitBreaker& SyncService::circuitBreaker() const {
  std::lock_guard lock(mutex_);
  return breaker_ ? *breaker_ : SyncCircuitBreaker::instance();
}

int SyncService::reabrirDeadLetters() {
  auto db = database();
  int reabertas = 0;
  QString tenant, store;
  const QString device = deviceId();
  {
    std::lock_guard lock(mutex_);
    tenant = tenantId_;
    store = storeId_;
  }
  db->transaction([&](DatabaseTransaction& tx) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    for (const DbRow& d : tx.rawQuery(QStringLiteral("SELECT * FROM sync_dead_letter"))) {
      const QVariant id = d.value(QStringLiteral("id"));
      if (!entidadeSomenteLocal(d.value(QStringLiteral("entity")).toString())) {
        const QVariant falhou = d.value(QStringLiteral("failed_at"));
        tx.insert(QStringLiteral("sync_outbox"),
                  {{QStringLiteral("id"), id},
                   {QStringLiteral("tenant_id"), tenant},
                   {QStringLiteral("store_id"), store},
                   {QStringLiteral("device_id"), device},
                   {QStringLiteral("entity"), d.value(QStringLiteral("entity"))},
                   {QStringLiteral("entity_id"), d.value(QStringLiteral("entity_id"))},
                   {QStringLiteral("operation"), d.value(QStringLiteral("operation"))},
                   {QStringLiteral("payload"), payloadReaberto(tx, d.value(QStringLiteral("payload")))},
                   {QStringLiteral("base_version"), 1},
                   {QStringLiteral("status"), QStringLiteral("PENDING")},
                   {QStringLiteral("attempts"), 0},
                   {QStringLiteral("created_at"), falhou.isNull() ? QVariant(agora) : falhou},
                   {QStringLiteral("updated_at"), agora},
                   {QStringLiteral("next_attempt_at"), QVariant()}},
                  ConflictAlgorithm::Replace);
        ++reabertas;
      }
      tx.remove(QStringLiteral("sync_dead_letter"), QStringLiteral("id = ?"), {id});
    }
  });
  log(QStringLiteral("[OUTBOX] %1 alteração(ões) da fila de falhas devolvida(s) para reenvio.").arg(reabertas));
  atualizarContadorPendentes();
  return reabertas;
}

bool SyncService::mesclarConflitoEnviado(Database& db, const QList<QVariantMap>& enviados, const QString& id) {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("mescla da sincronização"));
  const DbRow* entrada = nullptr;
  for (const DbRow& r : enviados)
    if (r.value(QStringLiteral("id")).toString() == id) entrada = &r;
  if (!entrada) return false;
  const QString t = tabelaMesclavel(entrada->value(QStringLiteral("entity")).toString());
  if (t.isEmpty()) return false;
  try {
    prepararColunas(db, {QStringLiteral("sync_versoes_base"), QStringLiteral("sync_conflitos_campos"), t});
    bool mesclado = false;
    db.transaction([&](DatabaseTransaction& tx) { mesclado = mesclarConflitoDoEnvio(tx, *entrada); });
    return mesclado;
  } catch (const std::exception& e) {
    log(QStringLiteral("[PUSH][MESCLA] Aviso: conflito de ") + entrada->value(QStringLiteral("entity")).toString() +
        QStringLiteral(" não mesclado: ") + AppException::mensagemDe(e));
    return false;
  }
}

bool SyncService::executarPush() {
  const EscopoDeOperacao sistema = EscopoDeOperacao::sistema(QStringLiteral("envio da sincronização"));
  {
    std::lock_guard lock(mutex_);
    loteCheio_ = false;
  }
  SyncCircuitBreaker& breaker = circuitBreaker();
  if (!breaker.canAttempt()) {
    log(QStringLiteral("[PUSH] Circuit Breaker ABERTO (cooldown ativo). Pulando push para poupar rede."));
    return false;
  }
  std::shared_ptr<Database> db;
  try {
    db = database();
    fundirGemeosDasEscritasLocais(*db);
    SyncOutboxRepository& fila = SyncOutboxRepository::instance();
    // dead letters stay where they are: putting them back here would retry a poison entry for ever
    int limite = 0;
    {
      std::lock_guard lock(mutex_);
      limite = tamanhoLote_;
    }
    const DbRows lote = fila.fetchPendingBatch(*db, limite);
    {
      std::lock_guard lock(mutex_);
      loteCheio_ = lote.size() >= limite;
    }
    if (lote.isEmpty()) {
      log(QStringLiteral("[PUSH] Nenhuma alteração pendente na outbox."));
      return true;
    }
    DbRows enviar;
    for (const DbRow& r : lote) {
      if (entidadeSomenteLocal(r.value(QStringLiteral("entity")).toString()) ||
          linhaDoPrimeiroInicio(r.value(QStringLiteral("entity")).toString(),
                                r.value(QStringLiteral("entity_id")).toString())) {
        db->remove(QStringLiteral("sync_outbox"), QStringLiteral("id = ?"), {r.value(QStringLiteral("id"))});
      } else {
        enviar.append(r);
      }
    }
    if (enviar.isEmpty()) {
      log(
          QStringLiteral("[PUSH] Registros locais filtrados com sucesso. Nenhuma alteração pendente para envio "
                         "remoto."));
      return true;
    }
    // what goes out is what was marked: a row saved again since the read waits for the next cycle
    {
      const QStringList marcados = fila.markSending(*db, enviar);
      const QSet<QString> vao(marcados.cbegin(), marcados.cend());
      DbRows comoLidas;
      for (const DbRow& r : enviar)
        if (vao.contains(r.value(QStringLiteral("id")).toString())) comoLidas.append(r);
      enviar = comoLidas;
    }
    notificar();
    if (enviar.isEmpty()) {
      log(QStringLiteral("[PUSH] As alterações lidas mudaram antes do envio; seguem no próximo ciclo."));
      std::lock_guard lock(mutex_);
      loteCheio_ = true;
      return true;
    }
    log(QStringLiteral("[PUSH] Enviando %1 alterações para o servidor...").arg(enviar.size()));

    PushJson changes = PushJson::array();
    QStringList enviados;
    QHash<QString, QString> payloadsCortados;
    QHash<QString, QList<TextoCortado>> textosCortadosPorEntrada;
    // only where the row still holds the whole text: a later edit stands as it is
    auto regravarTextosCortados = [this](DatabaseExecutor& tx, const QList<TextoCortado>& textos) {
      for (const TextoCortado& t : textos) {
        if (!identificadorSql(t.tabela) || !identificadorSql(t.coluna)) continue;
        const QSet<QString> cols = obterColunasTabela(tx, t.tabela);
        if (!cols.contains(t.coluna) || !cols.contains(QStringLiteral("id"))) continue;
        const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, t.tabela, t.id, t.id);
        if (!local) continue;
        tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ? AND %2 = ?").arg(t.tabela, t.coluna),
                     {t.curto, local->value(QStringLiteral("id")), t.inteiro});
      }
    };
    for (const DbRow& r : enviar) {
      const QString id = r.value(QStringLiteral("id")).toString();
      const QString entity = r.value(QStringLiteral("entity")).toString();
      PushJson c = PushJson::object();
      try {
        const PushJson payload =
            PushJson::parse(SyncPayloadCodec::texto(r.value(QStringLiteral("payload"))).toStdString(), nullptr, false);
        if (payload.is_discarded() || !payload.is_object())
          throw AppException(QStringLiteral("os dados da alteração não são um objeto JSON"));
        QVariantMap normalizado = normalizarPayloadParaEnvio(entity, jsonParaVariant(payload).toMap());
        QString tabela = entity.trimmed().toLower();
        if (const auto def = SyncRegistry::instance().obter(tabela); def && !def->localTable.trimmed().isEmpty())
          tabela = def->localTable.trimmed().toLower();
        const QVariantMap inteiro = normalizado;
        const QStringList cortes =
            cortarTextosDaAlteracao(tabela, r.value(QStringLiteral("entity_id")).toString(), normalizado);
        c["operation_uuid"] = id.toStdString();
        c["event_id"] = id.toStdString();
        c["change_id"] = id.toStdString();
        c["entity"] = entity.toStdString();
        c["entity_id"] = r.value(QStringLiteral("entity_id")).toString().toStdString();
        c["operation"] = r.value(QStringLiteral("operation")).toString().toStdString();
        c["base_version"] = r.value(QStringLiteral("base_version")).toLongLong();
        c["attempts"] = r.value(QStringLiteral("attempts")).toLongLong();  // NULL reads as 0
        c["payload"] = SyncOutboxRepository::payloadJson(normalizado);
        for (const QString& nota : cortes) log(nota);
        // the server holds the cut text: the row as agreed is that one
        if (!cortes.isEmpty()) {
          payloadsCortados.insert(id, SyncOutboxRepository::encodePayload(normalizado));
          textosCortadosPorEntrada.insert(
              id, textosCortados(tabela, r.value(QStringLiteral("entity_id")).toString(), inteiro, normalizado));
        }
      } catch (const std::exception& e) {
        // one unreadable entry must not hold back the whole queue: it fails alone, with back-off,
        // and reaches the dead letters like any entry the server keeps refusing
        fila.markFailure(*db, id, QStringLiteral("Alteração inválida: ") + AppException::mensagemDe(e));
        continue;
      }
      changes.push_back(std::move(c));
      enviados << id;
    }
    if (enviados.isEmpty()) {
      log(QStringLiteral("[PUSH] Nenhuma alteração válida para envio neste lote."));
      return true;
    }

    const QString url = urlServidor() + QStringLiteral("/sync/push");
    if (urlServidor().isEmpty()) throw AppException(QStringLiteral("Endereço do servidor central não configurado."));
    log(QStringLiteral("[PUSH][REQ] POST ") + url + QStringLiteral(" (%1 itens)").arg(changes.size()));
    // the cursor tells the server which of the other terminals' changes this one has applied:
    // an edit made before a newer one of theirs arrived is answered CONFLICT, not taken
    const QByteArray corpo =
        QByteArray::fromStdString(PushJson{{"changes", changes}, {"cursor", obterUltimoCursor()}}.dump());
    int timeoutMs = 0;
    {
      std::lock_guard lock(mutex_);
      bytesEnviados_ += corpo.size();
      timeoutMs = tempos_.pushMs;
    }
    QElapsedTimer cronometro;
    cronometro.start();
    const HttpFetch::Result resp = SyncHttp::postJson(url, corpo, cabecalhosHttp(true), timeoutMs);
    if (resp.status == 0) throw AppException(resp.error.isEmpty() ? QStringLiteral("sem resposta") : resp.error);
    {
      std::lock_guard lock(mutex_);
      latenciaMs_ = static_cast<int>(cronometro.elapsed());
    }
    const QString textoResp = QString::fromUtf8(resp.body);
    const QString mostrado = textoResp.trimmed().startsWith(QLatin1Char('<'))
                                 ? QStringLiteral("(Resposta HTML/Erro de Gateway)")
                                 : textoResp;
    log(QStringLiteral("[PUSH][RES] Status %1: ").arg(resp.status) + mostrado.left(250));

    PushJson corpoResp;
    if (resp.status == 200) {
      corpoResp = PushJson::parse(resp.body.toStdString(), nullptr, false);
      if (corpoResp.is_discarded()) throw AppException(QStringLiteral("A resposta do servidor não é um JSON válido."));
    }
    const bool aceito = resp.status == 200 && corpoResp.is_object() && corpoResp.contains("sucesso") &&
                        corpoResp["sucesso"].is_boolean() && corpoResp["sucesso"].get<bool>();
    if (!aceito) {
      breaker.recordFailure();
      {
        std::lock_guard lock(mutex_);
        ++falhasConsecutivas_;
        tamanhoLote_ = std::max(kLoteMinimo, tamanhoLote_ / 2);
      }
      for (const QString& id : enviados) fila.markFailure(*db, id, QStringLiteral("HTTP %1").arg(resp.status));
      if (resp.status == 401 || resp.status == 403)
        registrarRecusaAutorizacao(resp.status, QStringLiteral("envio"), resp.body);
      notificar();
      return false;
    }

    breaker.recordSuccess();
    const PushJson results = listaJson(corpoResp, "results");
    QSet<QString> processados;
    for (const PushJson& e : listaJson(corpoResp, "processed_events"))
      processados.insert(e.is_string() ? QString::fromStdString(e.get<std::string>())
                                       : QString::fromStdString(e.dump()));
    int confirmados = 0;
    int mesclados = 0;
    // the acknowledgements of a batch are written in one transaction: one file sync, not one
    // per row
    QStringList confirmadosIds;
    auto gravarConfirmados = [&] {
      if (confirmadosIds.isEmpty()) return;
      // what the server took is the row as agreed: a later conflict is merged against it
      QHash<QString, const DbRow*> porId;
      QStringList tabelasBase{QStringLiteral("sync_versoes_base"), QStringLiteral("sync_conflitos_campos")};
      for (const DbRow& r : enviar) {
        porId.insert(r.value(QStringLiteral("id")).toString(), &r);
        const QString t = tabelaMesclavel(r.value(QStringLiteral("entity")).toString());
        if (!t.isEmpty() && !tabelasBase.contains(t)) tabelasBase << t;
        QString local = r.value(QStringLiteral("entity")).toString().trimmed().toLower();
        if (const auto def = SyncRegistry::instance().obter(local)) local = def->localTable.trimmed().toLower();
        if (!local.isEmpty() && !tabelasBase.contains(local)) tabelasBase << local;
      }
      prepararColunas(*db, tabelasBase);
      db->transaction([&](DatabaseTransaction& tx) {
        for (const QString& id : confirmadosIds) {
          fila.markAcknowledged(tx, id);
          if (const DbRow* r = porId.value(id)) {
            const std::optional<QVariantMap> payload = SyncCampos::payloadDaEntrada(*r);
            SyncCampos::marcarIdentidadeConfirmada(*this, tx, *r, payload);
            const auto cortado = payloadsCortados.constFind(id);
            if (cortado == payloadsCortados.constEnd()) {
              gravarVersaoBaseConfirmada(tx, *r, payload);
            } else {
              DbRow comoEnviado = *r;
              comoEnviado.insert(QStringLiteral("payload"), *cortado);
              gravarVersaoBaseConfirmada(tx, comoEnviado, SyncCampos::payloadDaEntrada(comoEnviado));
              regravarTextosCortados(tx, textosCortadosPorEntrada.value(id));
            }
          }
        }
      });
      confirmados += static_cast<int>(confirmadosIds.size());
    };
    if (!results.empty()) {
      for (const PushJson& res : results) {
        if (!res.is_object()) continue;
        QString id = textoDoPush(res, "operation_uuid");
        if (!res.contains("operation_uuid") || res["operation_uuid"].is_null()) id = textoDoPush(res, "event_id");
        const QString status = textoDoPush(res, "status").toUpper();
        const QString erro = textoDoPush(res, "error");
        if (status == QLatin1String("ACKNOWLEDGED") || status == QLatin1String("DUPLICATE")) {
          confirmadosIds << id;
        } else if (status == QLatin1String("CONFLICT")) {
          if (mesclarConflitoEnviado(*db, enviar, id)) {
            ++mesclados;
            continue;
          }
          {
            std::lock_guard lock(mutex_);
            ++conflitos_;
          }
          db->rawUpdate(QStringLiteral("UPDATE sync_outbox SET status = 'CONFLICT', last_error = ? WHERE id = ?"),
                        {erro.isEmpty() ? QStringLiteral("Conflito de versão no servidor") : erro, id});
        } else {
          {
            std::lock_guard lock(mutex_);
            ++falhas_;
          }
          fila.markFailure(*db, id, erro.isEmpty() ? QStringLiteral("Erro desconhecido no servidor") : erro);
        }
      }
    } else {
      for (const QString& id : enviados) {
        if (processados.contains(id)) {
          confirmadosIds << id;
        } else {
          fila.markFailure(*db, id, QStringLiteral("Não confirmado no lote"));
        }
      }
    }
    gravarConfirmados();
    {
      std::lock_guard lock(mutex_);
      totalEnviados_ += confirmados;
      falhasConsecutivas_ = 0;
      // a quick answer to a whole batch: the next may be larger; a slow one, smaller
      if (latenciaMs_ < kLoteRapidoMs) {
        if (loteCheio_) tamanhoLote_ = std::min(kLoteMaximo, tamanhoLote_ * 2);
      } else {
        tamanhoLote_ = std::max(kLoteMinimo, tamanhoLote_ / 2);
      }
      // a merged edit is queued again: the cycle sends it now rather than in the next one
      if (mesclados > 0) loteCheio_ = true;
    }
    log(QStringLiteral("[PUSH][SUCESSO] Lote processado (%1 confirmados).").arg(confirmados));
    return true;
  } catch (const std::exception& e) {
    breaker.recordFailure();
    {
      std::lock_guard lock(mutex_);
      ++falhasConsecutivas_;
      // no answer (a timeout among them): a smaller batch next time
      tamanhoLote_ = std::max(kLoteMinimo, tamanhoLote_ / 2);
    }
    log(QStringLiteral("[PUSH][EXCEÇÃO] Erro no envio: ") + AppException::mensagemDe(e));
    // without an answer the batch may or may not have arrived: it is sent again under the same
    // ids (the server answers DUPLICATE), and the outbox never merges a later edit into them
    try {
      if (db) db->rawUpdate(QStringLiteral("UPDATE sync_outbox SET status = 'PENDING' WHERE status = 'SENDING'"));
    } catch (const std::exception&) {
    }
    notificar();
    return false;
  }
}

// ---- local table scan ------------------------------------------------------------------

int SyncService::assegurarTodasTabelasLocaisEnfileiradas(Database& db) {
  log(QStringLiteral("[SYNC_SCAN] Iniciando varredura profunda de todas as tabelas locais sincronizáveis..."));
  // items and payments travel inside their sale; access tables and notices are never sent
  static const QSet<QString> kNunca = {
      QStringLiteral("venda_itens"), QStringLiteral("venda_pagamentos"), QStringLiteral("role_permissions"),
      QStringLiteral("user_roles"),  QStringLiteral("user_scopes"),      QStringLiteral("user_permission_overrides"),
      QStringLiteral("permissions"), QStringLiteral("notificacoes"),     QStringLiteral("notificacao_destinatarios")};
  QStringList tabelas;
  for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
    if (def.direction != SyncDirection::bidirecional && def.direction != SyncDirection::envio) continue;
    const QString t = def.localTable.trimmed();
    if (t.isEmpty() || kNunca.contains(t) || tabelas.contains(t) || !identificadorSql(t)) continue;
    tabelas.append(t);
  }

  // The entity names the received events hold, by the local table they stand for. A name the
  // registry does not know stands for every table, so no row is selected that a match on the id
  // alone would have left out; the names let the look-ups use the (entity, entity_id) index.
  bool comEventos = false;
  QHash<QString, QStringList> eventosPorTabela;
  QStringList eventosSemTabela;
  try {
    comEventos = db.hasTable(QStringLiteral("sync_processed_events"));
    if (comEventos) {
      for (const DbRow& r : db.rawQuery(QStringLiteral("SELECT DISTINCT entity FROM sync_processed_events"))) {
        const QVariant v = r.value(QStringLiteral("entity"));
        if (v.isNull()) continue;
        const QString nome = v.toString();
        const std::optional<SyncEntityDefinition> def = SyncRegistry::instance().obter(nome);
        if (def && !def->localTable.trimmed().isEmpty())
          eventosPorTabela[def->localTable.trimmed()] << nome;
        else
          eventosSemTabela << nome;
      }
    }
  } catch (const std::exception&) {
    comEventos = false;
  }
  QHash<QString, DefinicaoTabela> definicoes;
  try {
    definicoes = definicoesDasTabelas(db, tabelas);
  } catch (const std::exception& e) {
    log(QStringLiteral("[SYNC_SCAN] Aviso ao ler a estrutura das tabelas: ") + AppException::mensagemDe(e));
  }
  int total = 0;
  for (const QString& t : tabelas) {
    int daTabela = 0;
    try {
      const auto def = definicoes.constFind(t);
      if (def == definicoes.cend()) continue;
      const QSet<QString>& colunas = def->colunas;
      QString chave = QStringLiteral("id");
      for (const char* c : {"id", "sync_id", "codigo", "numero_venda", "chave_acesso"}) {
        if (colunas.contains(QString::fromLatin1(c))) {
          chave = QString::fromLatin1(c);
          break;
        }
      }
      const QString exclusao = colunas.contains(QStringLiteral("deletado_em"))  ? QStringLiteral("deletado_em")
                               : colunas.contains(QStringLiteral("deleted_at")) ? QStringLiteral("deleted_at")
                                                                                : QString();
      const bool temStatus = colunas.contains(QStringLiteral("sync_status"));
      // writers key some tables by their sync id: an entry under either id counts as the row's;
      // each id is its own indexed look-up (an OR of the two would read the whole index)
      QStringList ids{QStringLiteral("%1.%2").arg(aspasSync(t), aspasSync(chave))};
      if (chave != QLatin1String("sync_id") && colunas.contains(QStringLiteral("sync_id")))
        ids << QStringLiteral("%1.%2").arg(aspasSync(t), aspasSync(QStringLiteral("sync_id")));
      QStringList condicoes;
      QVariantList argumentos;
      // the cheap column tests first: a row they leave out costs no look-up
      if (temStatus)
        condicoes << QStringLiteral("(%1.sync_status IS NULL OR %1.sync_status != 'SYNCED')").arg(aspasSync(t));
      // a draft or a held sale is the cart being typed: only a finished sale is this terminal's change
      if (t == QLatin1String("vendas") && colunas.contains(QStringLiteral("status")))
        condicoes
            << QStringLiteral("(%1.status IS NULL OR %1.status NOT IN ('EM_ABERTO', 'SUSPENSA'))").arg(aspasSync(t));
      // the second id is looked up only where it differs from the first (mostly the same, or
      // none): the rows selected are the same, with one look-up less per row
      auto soSeDiferente = [&](int i, const QString& busca) {
        if (i == 0) return busca;
        return QStringLiteral("(%1 IS NULL OR %1 = %2 OR %3)").arg(ids.at(i), ids.at(0), busca);
      };
      for (int i = 0; i < ids.size(); ++i) {
        condicoes << soSeDiferente(
            i, QStringLiteral("NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE o.entity = ? AND o.entity_id = %1)")
                   .arg(ids.at(i)));
        argumentos << t;
      }
      // a row the pull wrote came from the server: it never goes back as this terminal's change
      const QStringList eventos = eventosPorTabela.value(t) + eventosSemTabela;
      if (comEventos && !eventos.isEmpty()) {
        QStringList marcas;
        for (int i = 0; i < eventos.size(); ++i) marcas << QStringLiteral("?");
        for (int i = 0; i < ids.size(); ++i) {
          condicoes << soSeDiferente(i, QStringLiteral("NOT EXISTS (SELECT 1 FROM sync_processed_events pe WHERE "
                                                       "pe.entity IN (%1) AND pe.entity_id = %2)")
                                            .arg(marcas.join(QLatin1Char(',')), ids.at(i)));
          for (const QString& e : eventos) argumentos << e;
        }
      }
      // the keys left by a merge with the outbox and the received events: none, nothing to look up
      const std::optional<QVariantList> candidatas =
          chavesSemEntrada(db, t, *def, chave, comEventos ? eventos : QStringList{});
      if (candidatas && candidatas->isEmpty()) continue;
      if (candidatas) {
        QStringList marcas;
        for (const QVariant& c : *candidatas) {
          marcas << QStringLiteral("?");
          argumentos << c;
        }
        condicoes << QStringLiteral("%1 IN (%2)").arg(ids.at(0), marcas.join(QLatin1Char(',')));
      }
      const QString semEntrada = condicoes.join(QStringLiteral(" AND "));

      auto enfileirar = [&](const DbRows& linhas, const QString& operacao) {
        QString falha;
        int feitos = 0;
        db.transaction([&](DatabaseTransaction& tx) {
          for (const DbRow& linha : linhas) {
            const QString identidade = identidadeDaLinha(linha, chave);
            if (identidade.isEmpty() || linhaDoPrimeiroInicio(t, identidade)) continue;
            QVariantMap payload = normalizarPayloadParaEnvio(t, linha);
            if (operacao == QLatin1String("INSERT") && t == QLatin1String("vendas")) {
              const QVariant vid = linha.value(QStringLiteral("id"));
              const QVariant venda = vid.isNull() || !vid.isValid() ? QVariant(identidade) : vid;
              QVariantList itens, pagamentos;
              for (const DbRow& i :
                   tx.rawQuery(QStringLiteral("SELECT * FROM venda_itens WHERE venda_id = ?"), {venda}))
                itens.append(i);
              for (const DbRow& p :
                   tx.rawQuery(QStringLiteral("SELECT * FROM venda_pagamentos WHERE venda_id = ?"), {venda}))
                pagamentos.append(p);
              payload.insert(QStringLiteral("itens"), itens);
              payload.insert(QStringLiteral("pagamentos"), pagamentos);
            }
            if (operacao == QLatin1String("DELETE")) {
              const QVariant quando = linha.value(exclusao);
              payload.insert(QStringLiteral("deleted_at"), quando);
              payload.insert(QStringLiteral("deletado_em"), quando);
              payload.insert(QStringLiteral("ativo"), 0);
              payload.insert(QStringLiteral("active"), 0);
            }
            // a row that cannot be queued stops its table; the rows before it stay queued
            try {
              tx.nested([&](DatabaseTransaction& n) {
                adicionarOutbox(n, t, identidade, operacao, payload,
                                versaoBase(linha.value(QStringLiteral("version"))));
              });
            } catch (const std::exception& e) {
              falha = AppException::mensagemDe(e);
              break;
            }
            ++feitos;
          }
        });
        daTabela += feitos;
        if (!falha.isEmpty()) throw AppException(falha);
      };

      QString vivos = QStringLiteral("SELECT * FROM %1 WHERE ").arg(aspasSync(t));
      if (!exclusao.isEmpty()) vivos += QStringLiteral("%1 IS NULL AND ").arg(aspasSync(exclusao));
      vivos += semEntrada;
      const DbRows novos = db.rawQuery(vivos, argumentos);
      if (!novos.isEmpty()) {
        log(QStringLiteral("[SYNC_SCAN] Tabela \"%1\": %2 registro(s) locais identificados para sincronização.")
                .arg(t)
                .arg(novos.size()));
        enfileirar(novos, QStringLiteral("INSERT"));
      }
      if (!exclusao.isEmpty()) {
        const DbRows excluidos = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 IS NOT NULL AND %3")
                                                 .arg(aspasSync(t), aspasSync(exclusao), semEntrada),
                                             argumentos);
        if (!excluidos.isEmpty()) {
          log(QStringLiteral("[SYNC_SCAN] Tabela \"%1\": %2 exclusão(ões) local(is) identificada(s) para "
                             "sincronização.")
                  .arg(t)
                  .arg(excluidos.size()));
          enfileirar(excluidos, QStringLiteral("DELETE"));
        }
      }
    } catch (const std::exception& e) {
      log(QStringLiteral("[SYNC_SCAN] Aviso ao escanear tabela \"%1\": ").arg(t) + AppException::mensagemDe(e));
    }
    total += daTabela;
  }
  log(QStringLiteral("[SYNC_SCAN] Varredura concluída. Total de novos registros enfileirados: %1").arg(total));
  return total;
}
