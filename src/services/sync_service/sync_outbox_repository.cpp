#include "services/sync_service/sync_outbox_repository.h"

#include "core/database/escopo_de_operacao.h"

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "services/sync_service/sync_circuit_breaker.h"

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void recusarCampo(const QString& campo) {
  throw AppException(QStringLiteral("Não foi possível registrar a alteração para sincronização: o campo \"") + campo +
                     QStringLiteral("\" tem um valor que não pode ser enviado ao servidor."));
}

// plain ASCII (nearly every key and value) is narrowed in place, without the byte array between
std::string utf8Std(const QString& s) {
  std::string out(static_cast<std::size_t>(s.size()), '\0');
  const QChar* u = s.constData();
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (u[i].unicode() >= 0x80) return s.toUtf8().toStdString();
    out[static_cast<std::size_t>(i)] = static_cast<char>(u[i].unicode());
  }
  return out;
}

// The name of the field being written, for the refusal only: spelt out when refused, never
// built for each value.
struct Campo {
  const Campo* pai = nullptr;
  const QString* chave = nullptr;
  QString texto() const {
    const QString proprio = chave ? *chave : QString();
    return pai ? pai->texto() + QLatin1Char('.') + proprio : proprio;
  }
};

[[noreturn]] void recusarCampo(const Campo& campo) { recusarCampo(campo.texto()); }

// An object of distinct keys (a map's), in the map's order: appended, never looked up.
void preencherObjeto(Json& out, const QVariantMap& m, const Campo* pai);

Json toJson(const QVariant& v, const Campo& campo) {
  if (!v.isValid()) return nullptr;
  switch (v.typeId()) {
    case QMetaType::Nullptr:
      return nullptr;
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
      return static_cast<std::int64_t>(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      return static_cast<std::uint64_t>(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) recusarCampo(campo);
      return d;
    }
    case QMetaType::QString:
      return utf8Std(v.toString());
    case QMetaType::QChar:
      return utf8Std(QString(v.toChar()));
    case QMetaType::QByteArray: {
      // text read from a blob column travels as text; other bytes have no JSON form
      const QByteArray bytes = v.toByteArray();
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = decoder(bytes);
      if (decoder.hasError()) recusarCampo(campo);
      return utf8Std(text);
    }
    case QMetaType::QDateTime:
      return utf8Std(DateFormatter::toIsoString(v.toDateTime()));
    case QMetaType::QDate:
      return utf8Std(v.toDate().toString(Qt::ISODate));
    case QMetaType::QUuid:
      return utf8Std(v.toUuid().toString(QUuid::WithoutBraces));
    case QMetaType::QStringList: {
      Json out = Json::array();
      for (const QString& s : v.toStringList()) out.push_back(utf8Std(s));
      return out;
    }
    case QMetaType::QVariantList: {
      Json out = Json::array();
      for (const QVariant& item : v.toList()) out.push_back(toJson(item, campo));
      return out;
    }
    case QMetaType::QVariantMap: {
      Json out = Json::object();
      preencherObjeto(out, v.toMap(), &campo);
      return out;
    }
    case QMetaType::QVariantHash: {
      const QVariantHash h = v.toHash();
      QVariantMap m;
      for (auto it = h.constBegin(); it != h.constEnd(); ++it) m.insert(it.key(), it.value());
      return toJson(m, campo);
    }
    default:
      recusarCampo(campo);
  }
}

void preencherObjeto(Json& out, const QVariantMap& m, const Campo* pai) {
  auto& itens = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
  itens.reserve(itens.size() + static_cast<std::size_t>(m.size()));
  for (auto it = m.constBegin(); it != m.constEnd(); ++it)
    itens.emplace_back(utf8Std(it.key()), toJson(it.value(), Campo{pai, &it.key()}));
}

// The compact text of the value toJson() makes, written straight out: the same text the JSON
// library's dump() gives for it (its escapes, its numbers), without building the document first.
void escreverCaractere(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += esc;
      } else {
        out += c;  // the bytes of a longer character are all above 0x7f: copied as they are
      }
  }
}

// Whether none of eight bytes needs an escape (a control character, a quote or a backslash);
// bytes above 0x7f never do.
bool semEscape(std::uint64_t v) {
  constexpr std::uint64_t kUns = 0x0101010101010101ULL;
  constexpr std::uint64_t kAltos = 0x8080808080808080ULL;
  const auto temZero = [](std::uint64_t x) { return (x - kUns) & ~x & kAltos; };
  const std::uint64_t controle = (v - kUns * 0x20) & ~v & kAltos;
  return (controle | temZero(v ^ (kUns * '"')) | temZero(v ^ (kUns * '\\'))) == 0;
}

// UTF-8 bytes escaped, the spans between escapes copied whole and scanned eight bytes at a
// time: a signed fiscal document's XML is a megabyte or two, and a byte at a time cost
// milliseconds.
void escreverBytes(std::string& out, std::string_view s) {
  const char* inicio = s.data();
  const char* const fim = s.data() + s.size();
  const char* p = inicio;
  while (p != fim) {
    if (fim - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, sizeof v);
      if (semEscape(v)) {
        p += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    out.append(inicio, static_cast<std::size_t>(p - inicio));
    escreverCaractere(out, *p);
    inicio = ++p;
  }
  out.append(inicio, static_cast<std::size_t>(fim - inicio));
}

void escreverTexto(std::string& out, const QString& s) {
  out += '"';
  constexpr qsizetype kCurto = 64;
  if (s.size() > kCurto) {
    const QByteArray utf8 = s.toUtf8();
    escreverBytes(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  } else {
    // the ASCII head narrowed on the stack (no copy of a literal's text, as utf16() makes),
    // then from the first character beyond ASCII on, as UTF-8 bytes
    const QChar* u = s.constData();
    char ascii[kCurto];
    qsizetype n = 0;
    while (n < s.size() && u[n].unicode() < 0x80) {
      ascii[n] = static_cast<char>(u[n].unicode());
      ++n;
    }
    escreverBytes(out, std::string_view(ascii, static_cast<std::size_t>(n)));
    if (n < s.size()) {
      const QByteArray resto = QStringView(s).mid(n).toUtf8();
      escreverBytes(out, std::string_view(resto.constData(), static_cast<std::size_t>(resto.size())));
    }
  }
  out += '"';
}

template <typename N>
void escreverInteiro(std::string& out, N n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

void escreverObjeto(std::string& out, const QVariantMap& m, const Campo* pai);

void escreverJson(std::string& out, const QVariant& v, const Campo& campo) {
  if (!v.isValid()) {
    out += "null";
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Nullptr:
      out += "null";
      return;
    case QMetaType::Bool:
      out += v.toBool() ? "true" : "false";
      return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
      escreverInteiro(out, static_cast<std::int64_t>(v.toLongLong()));
      return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
      escreverInteiro(out, static_cast<std::uint64_t>(v.toULongLong()));
      return;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) recusarCampo(campo);
      out += Json(d).dump();  // the library's shortest form, "1.0" and "1e+20" alike
      return;
    }
    case QMetaType::QString:
      escreverTexto(out, v.toString());
      return;
    case QMetaType::QVariantMap:
      escreverObjeto(out, v.toMap(), &campo);
      return;
    case QMetaType::QVariantList: {
      out += '[';
      bool primeiro = true;
      for (const QVariant& item : v.toList()) {
        if (!primeiro) out += ',';
        primeiro = false;
        escreverJson(out, item, campo);
      }
      out += ']';
      return;
    }
    case QMetaType::QStringList: {
      out += '[';
      bool primeiro = true;
      for (const QString& item : v.toStringList()) {
        if (!primeiro) out += ',';
        primeiro = false;
        escreverTexto(out, item);
      }
      out += ']';
      return;
    }
    default:
      // the rarer types as toJson() reads them (a string, or a refusal)
      out += toJson(v, campo).dump();
  }
}

void escreverObjeto(std::string& out, const QVariantMap& m, const Campo* pai) {
  out += '{';
  bool primeiro = true;
  for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
    if (!primeiro) out += ',';
    primeiro = false;
    escreverTexto(out, it.key());
    out += ':';
    escreverJson(out, it.value(), Campo{pai, &it.key()});
  }
  out += '}';
}

// After its creation a product's stock travels only in its ledger rows: an edit merged into the
// still pending insert keeps the insert's stock, or a terminal that pulls both counts the ledger twice.
QString comEstoqueDaCriacao(const QString& entity, const QString& pendente, const QString& novo) {
  if (entity != QLatin1String("produtos")) return novo;
  try {
    const Json antes = Json::parse(pendente.toStdString());
    Json depois = Json::parse(novo.toStdString());
    if (!antes.is_object() || !depois.is_object() || !antes.contains("estoque")) return novo;
    depois["estoque"] = antes["estoque"];
    return QString::fromStdString(depois.dump());
  } catch (const Json::exception&) {
    return novo;
  }
}

// The waiting event's payload with the deletion's keys over it.
QString comValoresDaEspera(const QString& pendente, const QVariantMap& exclusao) {
  const std::string marcas = SyncOutboxRepository::encodePayloadUtf8(exclusao);
  try {
    Json antes = Json::parse(pendente.toStdString());
    const Json depois = Json::parse(marcas);
    if (!antes.is_object() || !depois.is_object()) return QString::fromStdString(marcas);
    for (auto it = depois.begin(); it != depois.end(); ++it) antes[it.key()] = it.value();
    return QString::fromStdString(antes.dump());
  } catch (const Json::exception&) {
    return QString::fromStdString(marcas);
  }
}

}  // namespace

SyncOutboxRepository& SyncOutboxRepository::instance() {
  static SyncOutboxRepository repo(Clock::system());
  return repo;
}

SyncOutboxRepository::SyncOutboxRepository(const Clock& clock) : SyncOutboxRepository(clock, Tabelas{}) {}

SyncOutboxRepository::SyncOutboxRepository(const Clock& clock, Tabelas tabelas)
    : clock_(clock), t_(std::move(tabelas)) {}

QString SyncOutboxRepository::agora() const { return DateFormatter::toIsoString(clock_.now()); }

bool SyncOutboxRepository::isAppendOnly(const QString& entity) {
  static const QSet<QString> kAppendOnly = {QStringLiteral("movimentacoes_estoque"),
                                            QStringLiteral("stock_movement"),
                                            QStringLiteral("vendas"),
                                            QStringLiteral("sale"),
                                            QStringLiteral("venda_itens"),
                                            QStringLiteral("sale_item"),
                                            QStringLiteral("venda_pagamentos"),
                                            QStringLiteral("sale_payment"),
                                            QStringLiteral("movimentacoes_caixa"),
                                            QStringLiteral("cash_movement"),
                                            QStringLiteral("fiscal_documento"),
                                            QStringLiteral("fiscal_document"),
                                            QStringLiteral("cancelamento_venda"),
                                            QStringLiteral("sale_cancellation")};
  return kAppendOnly.contains(entity.trimmed().toLower());
}

Json SyncOutboxRepository::payloadJson(const QVariantMap& payload) {
  Json root = Json::object();
  preencherObjeto(root, payload, nullptr);
  return root;
}

QString SyncOutboxRepository::encodePayload(const QVariantMap& payload) {
  return QString::fromStdString(encodePayloadUtf8(payload));
}

std::string SyncOutboxRepository::encodePayloadUtf8(const QVariantMap& payload) {
  std::string out;
  // room for the texts at once: a row with a megabyte of XML grew its buffer a dozen times
  std::size_t estimativa = 1024;
  for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
    estimativa += static_cast<std::size_t>(it.key().size()) + 4;
    if (it.value().typeId() == QMetaType::QString)
      estimativa += static_cast<std::size_t>(static_cast<const QString*>(it.value().constData())->size());
  }
  out.reserve(estimativa);
  try {
    escreverObjeto(out, payload, nullptr);
  } catch (const Json::exception&) {
    throw AppException(
        QStringLiteral("Não foi possível registrar a alteração para sincronização: os dados têm texto inválido."));
  }
  return out;
}

QString SyncOutboxRepository::enqueueInTransaction(DatabaseExecutor& tx, const SyncOutboxEvento& e) {
  if (e.entity.trimmed().isEmpty() || e.entityId.trimmed().isEmpty()) {
    throw AppException(QStringLiteral(
        "Não foi possível registrar a alteração para sincronização: a tabela e o identificador do registro são "
        "obrigatórios."));
  }
  if (e.operation.trimmed().isEmpty()) {
    throw AppException(
        QStringLiteral("Não foi possível registrar a alteração para sincronização: a operação é obrigatória."));
  }
  std::string json = encodePayloadUtf8(e.payload);
  const QString now = agora();
  if (!isAppendOnly(e.entity)) {
    // compared again here: a case-insensitive collation (MariaDB) would match other spellings
    const DbRows candidates = tx.rawQuery(
        QStringLiteral("SELECT * FROM %1 WHERE entity = ? AND entity_id = ? AND status = 'PENDING'").arg(t_.outbox),
        {e.entity, e.entityId});
    QVariant waitingId;
    QString operation = e.operation;
    bool comHash = false;
    for (const DbRow& c : candidates) {
      comHash = c.contains(QStringLiteral("payload_hash"));
      // an event that went out once may already be held by the server under its id: a later
      // change merged into it would be answered as a duplicate and lost
      const QVariant sent = c.value(QStringLiteral("payload_hash"));
      if (sent.isValid() && !sent.isNull()) continue;
      if (c.value(QStringLiteral("entity")).toString() == e.entity &&
          c.value(QStringLiteral("entity_id")).toString() == e.entityId) {
        waitingId = c.value(QStringLiteral("id"));
        // a row the server has never seen must arrive as an insert, with the newest values
        if (c.value(QStringLiteral("operation")).toString() == QLatin1String("INSERT") &&
            e.operation == QLatin1String("UPDATE")) {
          operation = QStringLiteral("INSERT");
          json = comEstoqueDaCriacao(e.entity, SyncPayloadCodec::textoOuVazio(c.value(QStringLiteral("payload"))),
                                     QString::fromStdString(json))
                     .toStdString();
        } else if (e.operation == QLatin1String("DELETE")) {
          // the deletion ends the row with the values it had: what the waiting event carried (an
          // edit not pushed yet) stays under the marks instead of being dropped with it
          json = comValoresDaEspera(SyncPayloadCodec::textoOuVazio(c.value(QStringLiteral("payload"))), e.payload)
                     .toStdString();
        }
        break;
      }
    }
    if (waitingId.isValid()) {
      // only while the event is still unsent: a cycle may have marked it since it was read, and a
      // change written into a sent event would be acknowledged with it and never leave
      const QString aindaNaoEnviado = comHash ? QStringLiteral(" AND status = 'PENDING' AND payload_hash IS NULL")
                                              : QStringLiteral(" AND status = 'PENDING'");
      if (tx.rawUpdate(QStringLiteral("UPDATE %1 SET operation = ?, base_version = ?, payload = ?, created_at = ?, "
                                      "updated_at = ?, next_attempt_at = NULL WHERE id = ?%2")
                           .arg(t_.outbox, aindaNaoEnviado),
                       {operation, e.baseVersion, SyncPayloadCodec::paraGravarUtf8(tx, json), now, now, waitingId}) > 0)
        return {};
      // no row changed: MariaDB counts a row rewritten with the same values as unchanged
      if (!tx.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ?%2").arg(t_.outbox, aindaNaoEnviado), {waitingId})
               .isEmpty())
        return {};
      // marked meanwhile: the change is an event of its own, as it was before the merge
      json = encodePayloadUtf8(e.payload);
    }
  }
  const QString id = UuidUtil::v4();
  tx.insert(t_.outbox,
            {{QStringLiteral("id"), id},
             {QStringLiteral("tenant_id"), e.tenantId},
             {QStringLiteral("store_id"), e.storeId},
             {QStringLiteral("device_id"), e.deviceId},
             {QStringLiteral("entity"), e.entity},
             {QStringLiteral("entity_id"), e.entityId},
             {QStringLiteral("operation"), e.operation},
             {QStringLiteral("base_version"), e.baseVersion},
             {QStringLiteral("payload"), SyncPayloadCodec::paraGravarUtf8(tx, json)},
             {QStringLiteral("status"), QStringLiteral("PENDING")},
             {QStringLiteral("attempts"), 0},
             {QStringLiteral("created_at"), now},
             {QStringLiteral("updated_at"), now},
             {QStringLiteral("next_attempt_at"), QVariant()}},
            ConflictAlgorithm::Replace);
  return id;
}

DbRows SyncOutboxRepository::fetchPendingBatch(DatabaseExecutor& db, int limite) {
  if (limite <= 0) limite = kBatchSize;
  // One ordered read per status, merged: each walks the (status, created_at) index and stops
  // at the batch size, where a single IN over the three statuses sorted every pending row.
  auto lote = [&](bool comProximaTentativa) {
    QStringList partes;
    QVariantList args;
    for (const char* status : {"PENDING", "ERROR", "SENDING"}) {
      partes << QStringLiteral(
                    "SELECT * FROM (SELECT * FROM %1 WHERE status = ?%2 ORDER BY created_at ASC LIMIT %3) "
                    "AS %4")
                    .arg(t_.outbox,
                         comProximaTentativa ? QStringLiteral(" AND (next_attempt_at IS NULL OR next_attempt_at <= ?)")
                                             : QString(),
                         QString::number(limite), QStringLiteral("lote_") + QString::fromLatin1(status).toLower());
      args << QString::fromLatin1(status);
      if (comProximaTentativa) args << agora();
    }
    return db.rawQuery(QStringLiteral("SELECT * FROM (%1) AS pendentes ORDER BY created_at ASC LIMIT %2")
                           .arg(partes.join(QStringLiteral(" UNION ALL ")))
                           .arg(limite),
                       args);
  };
  // A change of a row never overtakes an earlier one of the same row still waiting for its retry:
  // an edit reaching the server before the row's creation would be taken as the newer version,
  // and the creation then refused, so the other terminals would never get the row.
  auto emOrdem = [&](DbRows lote) {
    QStringList marcas;
    QVariantList ids;
    QStringList entidades;
    QSet<QString> noLote;
    for (const DbRow& r : lote) {
      const QString entidade = r.value(QStringLiteral("entity")).toString();
      noLote.insert(r.value(QStringLiteral("id")).toString());
      if (isAppendOnly(entidade)) continue;
      marcas << QStringLiteral("?");
      ids << r.value(QStringLiteral("entity_id"));
      if (!entidades.contains(entidade)) entidades << entidade;
    }
    if (ids.isEmpty()) return lote;
    // the entities named too, so that the (entity, entity_id) index is taken with or without the
    // planner's statistics: a fresh file has none, and the status index would walk every pending
    // row once per batch
    QVariantList args;
    QStringList marcasEntidades;
    for (const QString& e : entidades) {
      args << e;
      marcasEntidades << QStringLiteral("?");
    }
    args << ids;
    QHash<QString, QString> esperaDesde;  // entity|entity_id -> created_at of its oldest entry left out
    for (const DbRow& r :
         db.rawQuery(QStringLiteral("SELECT id, entity, entity_id, created_at FROM %1 WHERE entity IN (%2) AND "
                                    "entity_id IN (%3) AND status IN ('PENDING', 'ERROR', 'SENDING')")
                         .arg(t_.outbox, marcasEntidades.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
                     args)) {
      if (noLote.contains(r.value(QStringLiteral("id")).toString())) continue;
      const QString chave = r.value(QStringLiteral("entity")).toString() + QLatin1Char('|') +
                            r.value(QStringLiteral("entity_id")).toString();
      const QString quando = r.value(QStringLiteral("created_at")).toString();
      if (!esperaDesde.contains(chave) || quando < esperaDesde.value(chave)) esperaDesde.insert(chave, quando);
    }
    if (esperaDesde.isEmpty()) return lote;
    DbRows out;
    for (const DbRow& r : lote) {
      const QString chave = r.value(QStringLiteral("entity")).toString() + QLatin1Char('|') +
                            r.value(QStringLiteral("entity_id")).toString();
      const auto it = esperaDesde.constFind(chave);
      if (it != esperaDesde.constEnd() && *it <= r.value(QStringLiteral("created_at")).toString()) continue;
      out.append(r);
    }
    return out;
  };
  try {
    return emOrdem(lote(true));
  } catch (const AppException& e) {
    if (!e.mensagem().toLower().contains(QStringLiteral("next_attempt_at"))) throw;
  }
  // a file from before the retry time: its column added as the program's own structure work
  try {
    const EscopoDeOperacao estrutura = EscopoDeOperacao::estrutura(QStringLiteral("coluna da nova tentativa da fila"));
    try {
      db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN next_attempt_at TEXT").arg(t_.outbox));
    } catch (const std::exception&) {
      db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS next_attempt_at VARCHAR(64)").arg(t_.outbox));
    }
  } catch (const std::exception&) {
  }
  return emOrdem(lote(false));
}

QStringList SyncOutboxRepository::markSending(DatabaseExecutor& db, const DbRows& lidas) {
  if (lidas.isEmpty()) return {};
  auto marcas = [](qsizetype n) {
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
  };
  auto hashDe = [](const QVariant& armazenado) {
    return QString::fromLatin1(
        QCryptographicHash::hash(SyncPayloadCodec::textoOuVazio(armazenado).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
  };
  // each row is marked only while it still holds the payload read for the request: a save
  // merged into it since then keeps it pending for the next cycle, with the newer payload.
  // Whether the table has the hash column is read from the rows as read (SELECT *), never
  // guessed from an error's text
  const bool comHash = lidas.first().contains(QStringLiteral("payload_hash"));
  struct Marca {
    QString id;
    QVariant payload;
    QString hash;
  };
  QList<Marca> porMarcar;
  QVariantList ids;
  QHash<QString, QString> hashLido;
  QSet<QString> semHashAntes;
  for (const DbRow& r : lidas) {
    const QString id = r.value(QStringLiteral("id")).toString();
    if (id.isEmpty() || hashLido.contains(id)) continue;
    const QVariant payload = r.value(QStringLiteral("payload"));
    const QString hash = hashDe(payload);
    hashLido.insert(id, hash);
    const QVariant antes = r.value(QStringLiteral("payload_hash"));
    if (!antes.isValid() || antes.isNull()) semHashAntes.insert(id);
    porMarcar.append({id, payload, hash});
    ids << id;
  }
  if (ids.isEmpty()) return {};
  // a statement per slice of the batch: one OR per row nests as deep as the list is long, and
  // SQLite refuses an expression deeper than 1000 (the variables are bounded too)
  constexpr qsizetype kLinhasPorComando = 200;
  auto marcarTudo = [&](DatabaseExecutor& x) {
    for (qsizetype inicio = 0; inicio < porMarcar.size(); inicio += kLinhasPorComando) {
      QStringList casos, condicoes;
      QVariantList valores, condicaoArgs;
      for (qsizetype i = inicio; i < std::min(porMarcar.size(), inicio + kLinhasPorComando); ++i) {
        const Marca& m = porMarcar.at(i);
        casos << QStringLiteral("WHEN ? THEN ?");
        valores << m.id << m.hash;
        if (m.payload.isNull()) {
          condicoes << QStringLiteral("(id = ? AND payload IS NULL)");
          condicaoArgs << m.id;
        } else {
          condicoes << QStringLiteral("(id = ? AND payload = ?)");
          condicaoArgs << m.id << m.payload;
        }
      }
      const QString onde = condicoes.join(QStringLiteral(" OR "));
      if (comHash)
        x.rawUpdate(QStringLiteral("UPDATE %1 SET status = 'SENDING', payload_hash = CASE id %2 END WHERE %3")
                        .arg(t_.outbox, casos.join(QLatin1Char(' ')), onde),
                    valores + condicaoArgs);
      else  // a table from before the hash column: the status alone
        x.rawUpdate(QStringLiteral("UPDATE %1 SET status = 'SENDING' WHERE %2").arg(t_.outbox, onde), condicaoArgs);
    }
  };
  // the whole batch is marked as one step: a failure half-way leaves none of it SENDING
  if (auto* database = dynamic_cast<Database*>(&db)) {
    database->transaction([&](DatabaseTransaction& tx) { marcarTudo(tx); });
  } else {
    marcarTudo(db);
  }
  // read back what was marked; a marked row takes no more merges, so this read is what goes out.
  // The text is compared too: MariaDB's collation takes two spellings of one text as equal
  QSet<QString> marcados;
  const QString colunas = comHash ? QStringLiteral("id, status, payload, payload_hash") : QStringLiteral("id, status");
  DbRows lidasDeVolta;
  for (qsizetype inicio = 0; inicio < ids.size(); inicio += kLinhasPorComando) {
    const QVariantList fatia = ids.mid(inicio, kLinhasPorComando);
    lidasDeVolta += db.rawQuery(
        QStringLiteral("SELECT %1 FROM %2 WHERE id IN (%3)").arg(colunas, t_.outbox, marcas(fatia.size())), fatia);
  }
  for (const DbRow& r : lidasDeVolta) {
    const QString id = r.value(QStringLiteral("id")).toString();
    const auto lido = hashLido.constFind(id);
    if (lido == hashLido.constEnd() || r.value(QStringLiteral("status")).toString() != QLatin1String("SENDING"))
      continue;
    if (!comHash) {
      marcados << id;
      continue;
    }
    if (r.value(QStringLiteral("payload_hash")).toString() != *lido) continue;
    if (hashDe(r.value(QStringLiteral("payload"))) == *lido) {
      marcados << id;
    } else if (semHashAntes.contains(id)) {
      // matched by the collation only: back to pending, to go out next time as it now is
      db.rawUpdate(QStringLiteral("UPDATE %1 SET status = 'PENDING', payload_hash = NULL WHERE id = ? AND "
                                  "payload_hash = ?")
                       .arg(t_.outbox),
                   {id, *lido});
    }
  }
  // in the order read
  QStringList emOrdem;
  for (const QVariant& id : ids)
    if (marcados.contains(id.toString())) emOrdem << id.toString();
  return emOrdem;
}

void SyncOutboxRepository::markAcknowledged(DatabaseExecutor& db, const QString& id) {
  db.rawUpdate(
      QStringLiteral("UPDATE %1 SET status = 'SYNCED', synced_at = ?, last_error = NULL WHERE id = ?").arg(t_.outbox),
      {agora(), id});
}

void SyncOutboxRepository::markFailure(DatabaseExecutor& db, const QString& id, const QString& error) {
  const DbRows rows = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(t_.outbox), {id});
  if (rows.isEmpty()) return;
  const DbRow& row = rows.first();
  const int attempts = row.value(QStringLiteral("attempts")).toInt() + 1;  // NULL reads as 0
  const QDateTime now = clock_.now();
  if (attempts < kMaxAttempts) {
    const int delay = SyncCircuitBreaker::computeBackoffWithJitter(attempts);
    db.rawUpdate(QStringLiteral("UPDATE %1 SET status = 'ERROR', attempts = ?, last_error = ?, next_attempt_at = ? "
                                "WHERE id = ?")
                     .arg(t_.outbox),
                 {attempts, error, DateFormatter::toIsoString(now.addSecs(delay)), id});
    return;
  }
  Log::warn(QStringLiteral("[DEAD_LETTER] Evento ") + id + QStringLiteral(" excedeu ") + QString::number(attempts) +
            QStringLiteral(" tentativas. Isolando na Dead Letter Queue."));
  // the letter keeps the text, readable on its own; bytes that cannot be read go as they are
  QVariant cartaPayload = row.value(QStringLiteral("payload"));
  try {
    cartaPayload = SyncPayloadCodec::texto(cartaPayload);
  } catch (const AppException&) {
  }
  auto mover = [&](DatabaseExecutor& x) {
    x.insert(t_.deadLetter, {{QStringLiteral("id"), id},
                             {QStringLiteral("event_id"), id},
                             {QStringLiteral("entity"), row.value(QStringLiteral("entity"))},
                             {QStringLiteral("entity_id"), row.value(QStringLiteral("entity_id"))},
                             {QStringLiteral("operation"), row.value(QStringLiteral("operation"))},
                             {QStringLiteral("payload"), cartaPayload},
                             {QStringLiteral("attempts"), attempts},
                             {QStringLiteral("failed_at"), DateFormatter::toIsoString(now)},
                             {QStringLiteral("error_reason"), error}});
    x.remove(t_.outbox, QStringLiteral("id = ?"), {id});
  };
  // the letter and the removal commit together, so an event is never in both places or neither
  if (auto* database = dynamic_cast<Database*>(&db)) {
    database->transaction([&](DatabaseTransaction& tx) { mover(tx); });
  } else {
    mover(db);
  }
}
