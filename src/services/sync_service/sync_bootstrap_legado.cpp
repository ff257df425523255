// The legacy full load of SyncService: the company's whole data set in one answer of the
// central server, written list by list and row by row through the safe writes (never queued in
// the outbox), and the pull cursor the server names written last.
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QRegularExpression>
#include <QThreadPool>

#include <functional>

#include "core/app_exception.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/identidade/gtin.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/password_security_service.h"
#include "core/utils/date_formatter.h"
#include "repositories/pagamento_integracao_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_http.h"
#include "services/sync_service/sync_json.h"
#include "services/sync_service/sync_service.h"

namespace {

using LegadoJson = nlohmann::ordered_json;

// The list keys of the answer, in the order their sections run.
const char* const kListasLegado[] = {
    "categorias", "produtos", "clientes",       "formas_pagamento",     "usuarios",
    "caixas",     "vendas",   "product_images", "payment_integrations", "payment_terminals"};

// The start of the answer for the log, with the values of keys named "...key" masked: the
// credentials of payment integrations would otherwise pass the log's own masking.
QString inicioDaResposta(const QByteArray& corpo) {
  // Group 1 holds the quoted key and its colon, group 2 the value. A value is either a quoted
  // string, with escaped characters stepped over, or a bare run up to a comma, a brace or a blank.
  // The closing quote is optional because the cut at 200 bytes can fall inside a value:
  // `"stone_api_key": "abc` with nothing after it is still masked to `"stone_api_key": "***"`. The
  // static keeps the compiled pattern between calls.
  static const QRegularExpression chaves(QStringLiteral(R"re(("[\w-]*key"\s*:\s*)("(?:[^"\\]|\\.)*"?|[^,}\s]+))re"),
                                         QRegularExpression::CaseInsensitiveOption);
  // The cut counts bytes, not characters, so an accented letter split at the end decodes to a
  // replacement character. That is harmless here, as the text only goes to the log.
  QString t = QString::fromUtf8(corpo.left(200));
  t.replace(chaves, QStringLiteral("\\1\"***\""));
  return t;
}

// The value of the first key present and not null; else, when the matched local row holds one,
// its value of `coluna`; else `padrao`.
QVariant ouLocal(const QVariantMap& m, std::initializer_list<const char*> chaves, const QVariantMap* local,
                 const char* coluna, const QVariant& padrao) {
  // A field the answer leaves out must not wipe what this terminal already holds. With no sale
  // price in the answer and 1250 in the local row the result is 1250; with no local row (`local`
  // null) it is `padrao`. A received value wins even when it is zero, since the test is for
  // presence and not for truth.
  const QVariant v = SyncCampos::primeiro(m, chaves);
  if (SyncCampos::temValor(v)) return v;
  if (local) {
    const QVariant l = local->value(QString::fromLatin1(coluna));
    if (SyncCampos::temValor(l)) return l;
  }
  return padrao;
}

// A value given as text, or null when none has one.
QVariant textoLegadoOuNulo(const QVariant& v) {
  // Keeps a missing value as an invalid QVariant, so the column receives NULL instead of an empty
  // text.
  return SyncCampos::temValor(v) ? QVariant(SyncCampos::texto(v)) : QVariant();
}

QVariant flagDe(const QVariant& v) { return SyncCampos::verdadeiro(v) ? 1 : 0; }

// Payment integrations and card terminals also take the text "1" as true.
QVariant flagComTexto(const QVariant& v) {
  // Text is settled here and never reaches flagDe: "1" gives 1 and any other text, "true"
  // included, gives 0. Numbers, booleans and nulls go on to flagDe.
  if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("1") ? 1 : 0;
  return flagDe(v);
}

// The list must hold at least one key, since its first entry is read as the field name handed to
// the conversion. That name stays the first one even when the value came from a later alias: a bad
// `total_centavos` is reported under `total_cents`. A missing value gives `padrao` without any
// conversion.
qint64 inteiroLegadoOu(const QVariantMap& m, std::initializer_list<const char*> chaves, qint64 padrao) {
  const QVariant v = SyncCampos::primeiro(m, chaves);
  return SyncCampos::temValor(v) ? SyncCampos::inteiro(v, QString::fromLatin1(*chaves.begin())) : padrao;
}

// Same contract as inteiroLegadoOu, for columns that hold fractions such as quantities and
// percentages.
double realOu(const QVariantMap& m, std::initializer_list<const char*> chaves, double padrao) {
  const QVariant v = SyncCampos::primeiro(m, chaves);
  return SyncCampos::temValor(v) ? SyncCampos::real(v, QString::fromLatin1(*chaves.begin())) : padrao;
}

// Foreign keys off for the load, as for a pulled page: a sale may name an operational day, a user
// or a cash register this terminal never receives. Only SQLite knows the switch; the servers skip it.
class ChavesEstrangeirasDesligadas {
 public:
  explicit ChavesEstrangeirasDesligadas(Database& db) : db_(db) { ligar(false); }
  ~ChavesEstrangeirasDesligadas() { ligar(true); }
  // A copy would turn the keys back on at its own destruction, while the load still counts on them
  // being off.
  ChavesEstrangeirasDesligadas(const ChavesEstrangeirasDesligadas&) = delete;
  ChavesEstrangeirasDesligadas& operator=(const ChavesEstrangeirasDesligadas&) = delete;

 private:
  void ligar(bool ligadas) {
    try {
      const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("chaves estrangeiras da carga"));
      db_.execute(ligadas ? QStringLiteral("PRAGMA foreign_keys = ON;") : QStringLiteral("PRAGMA foreign_keys = OFF;"));
    } catch (const std::exception&) {
    }
  }
  // Held by reference: the database must outlive this object, because the destructor still runs a
  // statement on it.
  Database& db_;
};

QVariantMap linhaUnica(DatabaseExecutor& db, const QString& sql, const QVariantList& args, bool* achou) {
  // `achou` must point to a bool, as it is written without a check. It is what tells a missing row
  // from a found one; the map returned for a missing row is simply empty. Further rows of the
  // result are ignored, so the query itself has to order and limit what it finds.
  const DbRows r = db.rawQuery(sql, args);
  *achou = !r.isEmpty();
  return *achou ? r.first() : QVariantMap();
}

// What one run writes with: the service, the database, the load time and the counters.
struct CargaLegada {
  // The first three members are filled by position in executarBootstrap, so their order is part of
  // the contract. Both references belong to the caller and must stay valid for the whole run.
  SyncService& sync;
  Database& db;
  // Taken once per run, so rows stamped with it share one time however long the load lasts.
  QString agora;
  bool comMarcas = false;  // sync_processed_events exists here
  // These feed the closing log line. They count elements written, whether inserted or updated;
  // elements that were skipped or failed are left out.
  int categorias = 0, produtos = 0, clientes = 0, formas = 0, usuarios = 0, caixas = 0, vendas = 0;

  // The row protocol: objects only, the element's id, its section, the failure guard.
  // Each row written is recorded as received from the server (the table and its local id), as a
  // pulled row is: the scan of local tables never sends it back as this terminal's change.
  void marcar(DatabaseExecutor& ex, const QString& tabela, const QString& idLocal) {
    // An empty id is how a writer says there is nothing left to mark; venda uses it because it
    // marks the sale in its own transaction.
    if (!comMarcas || idLocal.isEmpty()) return;
    // The event id is built from the table and the local id alone, so a second load of the same
    // row arrives at the same event. Ignore then leaves the earlier mark in place instead of
    // failing the row.
    ex.insert(QStringLiteral("sync_processed_events"),
              {{QStringLiteral("event_id"), SyncCampos::eventoDaCarga(tabela, idLocal)},
               {QStringLiteral("entity"), tabela},
               {QStringLiteral("entity_id"), idLocal},
               {QStringLiteral("operation"), QStringLiteral("BOOTSTRAP")},
               {QStringLiteral("processed_at"), agora}},
              ConflictAlgorithm::Ignore);
  }

  // The row protocol: objects only, the element's id, its section, the failure guard. `gravar`
  // answers the local id of the row it wrote in `tabela` (empty when it recorded it itself). The
  // row and its received mark commit together: a row left without its mark (the load stopped
  // between the two) would go back to the server as this terminal's own.
  void secao(const QVariantList& lista, const char* rotulo, bool exigeId, int* contador, const QString& tabela,
             const std::function<QString(const QVariantMap&, const QString&)>& gravar) {
    for (const QVariant& elemento : lista) {
      // An element that is not an object is passed over without a log line and without counting.
      if (elemento.typeId() != QMetaType::QVariantMap) continue;
      const QVariantMap m = elemento.toMap();
      const QVariant idBruto = m.value(QStringLiteral("id"));
      // A missing or null id becomes an empty text, which is the single form of "no id" that the
      // test below and marcar have to know.
      const QString id = SyncCampos::temValor(idBruto) ? SyncCampos::texto(idBruto) : QString();
      // Categories and products are called with `exigeId` false. A product without an id can still
      // be matched to a local row by its barcode, and the writer then answers that row's id. In
      // the other sections such an element is dropped silently.
      if (exigeId && id.isEmpty()) continue;
      try {
        // `gravar` is an argument of marcar, so it runs first and its result names the row to
        // mark. An exception from either one leaves the lambda and reaches the catch below, so the
        // element counts as failed as a whole.
        db.transaction([&](DatabaseTransaction& tx) { marcar(tx, tabela, gravar(m, id)); });
      } catch (const std::exception& e) {
        // A null label makes the section silent: its failures are skipped without a trace in the
        // log. The pictures use this.
        if (rotulo) {
          sync.log(QStringLiteral("[BOOTSTRAP][AVISO] ") + QString::fromLatin1(rotulo) + QLatin1Char(' ') +
                   SyncCampos::texto(idBruto) + QStringLiteral(": ") + AppException::mensagemDe(e));
        }
        // One bad element costs only itself. The loop goes on with the next one, and the counter
        // below is not reached.
        continue;
      }
      if (contador) ++*contador;
    }
  }

  QString categoria(const QVariantMap& m, const QString& id) {
    bool achou = false;
    // Only the existence of the row matters here, so the returned map is dropped.
    linhaUnica(db, QStringLiteral("SELECT id FROM categorias WHERE id = ? LIMIT 1"), {id}, &achou);
    // The English key is read before the local one, and the default comes last. Unlike in produto,
    // the local row is not consulted: a known category that arrives without an icon is set to
    // "category", whatever icon it had here.
    QVariantMap v{{QStringLiteral("nome"), SyncCampos::ou(m, {"name", "nome"}, QStringLiteral("Categoria"))},
                  {QStringLiteral("icone"), SyncCampos::ou(m, {"icon", "icone"}, QStringLiteral("category"))},
                  {QStringLiteral("cor_hex"), SyncCampos::ou(m, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
                  {QStringLiteral("ativo"), SyncCampos::ou(m, {"active", "ativo"}, 1)},
                  {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                  // the local table requires both times
                  {QStringLiteral("atualizado_em"), agora}};
    // The map has no id, uuid or creation time yet, so an update leaves those three columns of the
    // local row as they are.
    if (achou) {
      sync.safeUpdate(db, QStringLiteral("categorias"), v, QStringLiteral("id = ?"), {id});
      return id;
    }
    // Only a new row needs these. The answer's id serves as the uuid too, so both columns name the
    // category in the same way.
    v.insert(QStringLiteral("id"), id);
    v.insert(QStringLiteral("uuid"), id);
    v.insert(QStringLiteral("criado_em"), SyncCampos::ou(m, {"created_at", "criado_em"}, agora));
    sync.safeInsert(db, QStringLiteral("categorias"), v, ConflictAlgorithm::Ignore);
    return id;
  }

  QString produto(const QVariantMap& recebido, const QString& id) {
    // text an older till left for no barcode is no value: neither a key nor a wipe of the GTIN here
    const QVariantMap m = SyncCampos::semBarrasSemValor(recebido);
    const QString nomeCategoria = SyncCampos::textoEstrito(SyncCampos::primeiro(m, {"category_name", "categoria_nome"}),
                                                           QStringLiteral("category_name"));
    // The category can be given by id, by name or by both, and the resolver turns them into a
    // local id or into nothing, which is stored as NULL. This is why the category section has to
    // run before the products: the categories of this same answer are then already in the table.
    const std::optional<QString> categoriaId =
        sync.sanitizarCategoriaId(db, SyncCampos::primeiro(m, {"category_id", "categoria_id"}), nomeCategoria);
    bool achou = false;
    // The id is tried first and the barcode second, so a product registered here under another id
    // is updated instead of being inserted twice. The whole row is read because its columns serve
    // as fallbacks below.
    QVariantMap local = linhaUnica(db, QStringLiteral("SELECT * FROM produtos WHERE id = ? LIMIT 1"), {id}, &achou);
    if (!achou) {
      // a GTIN by any spelling of it; another code as typed
      const Gtin::ListaDaBusca grafias =
          Gtin::listaDaBusca(SyncCampos::texto(SyncCampos::primeiro(m, {"barcode", "codigo_barras"})));
      // Without a barcode there is nothing to search for, and an empty IN list would not be a
      // valid query on every database. Deleted products are left out of this second search, and
      // ordering by id makes the choice repeatable when several rows share the code.
      if (!grafias.vazia())
        local = linhaUnica(db,
                           QStringLiteral("SELECT * FROM produtos WHERE codigo_barras IN (%1) AND deletado_em IS NULL "
                                          "ORDER BY id LIMIT 1")
                               .arg(grafias.marcas),
                           grafias.valores, &achou);
    }
    // Null stands for "no local row" and sends the fallbacks straight to their defaults. It points
    // into `local`, so that map must not be reassigned while `l` is in use.
    const QVariantMap* l = achou ? &local : nullptr;
    // The table holds the wholesale quantity and both promotion dates under two column names each.
    // One received value fills both columns of a pair, so that readers of either name see the same
    // thing.
    const QVariant qtdAtacado =
        SyncCampos::primeiro(m, {"min_wholesale_quantity", "quantidade_atacado", "quantidade_minima_atacado"});
    const QVariant inicio = SyncCampos::primeiro(m, {"promo_start", "promocao_inicio", "inicio_promocao"});
    const QVariant fim = SyncCampos::primeiro(m, {"promo_end", "promocao_fim", "fim_promocao"});
    // Does what ouLocal does, but for a value that has already been read. Each column of a pair
    // falls back to its own local value: with no start date in the answer, `promocao_inicio` and
    // `inicio_promocao` each keep what they had.
    auto comLocal = [&](const QVariant& v, const char* coluna, const QVariant& padrao) -> QVariant {
      if (SyncCampos::temValor(v)) return v;
      if (l && SyncCampos::temValor(l->value(QString::fromLatin1(coluna))))
        return l->value(QString::fromLatin1(coluna));
      return padrao;
    };
    // Because of the fallbacks, a null in the answer does not clear these columns on a known
    // product: a local promotional price of 899 stays when the answer sends null. `categoria_id`
    // is the exception, as it takes the resolver's result even when that is empty.
    QVariantMap v{
        {QStringLiteral("codigo_interno"),
         ouLocal(m, {"internal_code", "codigo_interno"}, l, "codigo_interno", QStringLiteral("COD-001"))},
        {QStringLiteral("codigo_barras"),
         ouLocal(m, {"barcode", "codigo_barras"}, l, "codigo_barras", QStringLiteral(""))},
        {QStringLiteral("descricao"),
         ouLocal(m, {"description", "descricao"}, l, "descricao", QStringLiteral("Produto"))},
        {QStringLiteral("categoria_id"), categoriaId ? QVariant(*categoriaId) : QVariant()},
        {QStringLiteral("preco_custo_centavos"),
         ouLocal(m, {"cost_price_cents", "preco_custo_centavos"}, l, "preco_custo_centavos", 0)},
        {QStringLiteral("preco_venda_centavos"),
         ouLocal(m, {"sale_price_cents", "preco_venda_centavos"}, l, "preco_venda_centavos", 0)},
        {QStringLiteral("preco_atacado_centavos"),
         ouLocal(m, {"wholesale_price_cents", "preco_atacado_centavos"}, l, "preco_atacado_centavos", {})},
        {QStringLiteral("quantidade_atacado"), comLocal(qtdAtacado, "quantidade_atacado", 0.0)},
        {QStringLiteral("quantidade_minima_atacado"), comLocal(qtdAtacado, "quantidade_minima_atacado", 0.0)},
        {QStringLiteral("preco_promocional_centavos"),
         ouLocal(m, {"promo_price_cents", "preco_promocional_centavos"}, l, "preco_promocional_centavos", {})},
        {QStringLiteral("promocao_inicio"), comLocal(inicio, "promocao_inicio", {})},
        {QStringLiteral("inicio_promocao"), comLocal(inicio, "inicio_promocao", {})},
        {QStringLiteral("promocao_fim"), comLocal(fim, "promocao_fim", {})},
        {QStringLiteral("fim_promocao"), comLocal(fim, "fim_promocao", {})},
        {QStringLiteral("estoque_minimo"), ouLocal(m, {"min_stock", "estoque_minimo"}, l, "estoque_minimo", 0.0)},
        {QStringLiteral("unidade"), ouLocal(m, {"unit", "unidade"}, l, "unidade", QStringLiteral("UN"))},
        {QStringLiteral("tipo_produto"),
         ouLocal(m, {"product_type", "tipo_produto"}, l, "tipo_produto", QStringLiteral("MERCADORIA"))},
        {QStringLiteral("foto_path"), ouLocal(m, {"photo_path", "foto_path"}, l, "foto_path", {})},
        {QStringLiteral("ativo"), ouLocal(m, {"active", "ativo"}, l, "ativo", 1)},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
    // This is the one branch where the stock comes from the answer: the terminal has no count of
    // its own yet for a product it has never seen. The row keeps the server's id and, where given,
    // its times.
    if (!achou) {
      v.insert(QStringLiteral("id"), id);
      v.insert(QStringLiteral("estoque"), SyncCampos::ou(m, {"stock", "estoque"}, 0.0));
      v.insert(QStringLiteral("criado_em"), SyncCampos::ou(m, {"created_at"}, agora));
      v.insert(QStringLiteral("atualizado_em"), SyncCampos::ou(m, {"updated_at"}, agora));
      sync.safeInsert(db, QStringLiteral("produtos"), v, ConflictAlgorithm::Ignore);
      return id;
    }
    // the stock of a product this terminal holds is never taken from the answer
    const QVariant estoque = local.value(QStringLiteral("estoque"));
    // The value just read is written back, so the update does not change a stock that is there; a
    // null one becomes 0.0.
    v.insert(QStringLiteral("estoque"), SyncCampos::temValor(estoque) ? estoque : QVariant(0.0));
    v.insert(QStringLiteral("atualizado_em"), agora);
    // The row may have been found by barcode, so its own id is used and not the answer's. If the
    // answer's product "p9" matched the local "p2", the update goes to "p2" and so does the
    // received mark, since secao marks the id returned here.
    const QString idLocal = SyncCampos::texto(local.value(QStringLiteral("id")));
    sync.safeUpdate(db, QStringLiteral("produtos"), v, QStringLiteral("id = ?"), {idLocal});
    return idLocal;
  }

  QString cliente(const QVariantMap& m, const QString& id) {
    bool achou = false;
    const QVariantMap local =
        linhaUnica(db, QStringLiteral("SELECT * FROM clientes WHERE id = ? LIMIT 1"), {id}, &achou);
    // The local flag has the first word: a customer that is already the default one here stays so,
    // whatever the answer says. The answer is asked only when the local row is missing or does not
    // carry the flag.
    bool padrao = false;
    if (achou) {
      const QVariant p = local.value(QStringLiteral("is_padrao"));
      // A flag of an unexpected type fails this customer alone: the exception reaches secao, which
      // logs it and moves on.
      if (SyncCampos::temValor(p) && !SyncCampos::ehNumero(p) && p.typeId() != QMetaType::Bool)
        throw AppException(QStringLiteral("O campo \"is_padrao\" do cliente local não é um número."));
      padrao = SyncCampos::temValor(p) && p.toLongLong() == 1;
    }
    if (!padrao) {
      const QVariant p = SyncCampos::primeiro(m, {"is_padrao", "is_default"});
      padrao = SyncCampos::ehNumero(p) && p.toDouble() == 1.0;
    }
    // The default customer is forced active, even when the answer marks it inactive. The other
    // fields take the received value or the default given here, not the value of the local row.
    QVariantMap v{{QStringLiteral("nome"), SyncCampos::ou(m, {"name", "nome"}, QStringLiteral("Cliente"))},
                  {QStringLiteral("is_padrao"), padrao ? 1 : 0},
                  {QStringLiteral("cpf_cnpj"), SyncCampos::ou(m, {"document", "cpf_cnpj"}, QStringLiteral(""))},
                  {QStringLiteral("telefone"), SyncCampos::ou(m, {"phone", "telefone"}, QStringLiteral(""))},
                  {QStringLiteral("email"), SyncCampos::ou(m, {"email"}, QStringLiteral(""))},
                  {QStringLiteral("limite_credito_centavos"),
                   SyncCampos::ou(m, {"credit_limit_cents", "limite_credito_centavos"}, 0)},
                  {QStringLiteral("ativo"), padrao ? QVariant(1) : SyncCampos::ou(m, {"active", "ativo"}, 1)},
                  {QStringLiteral("version"), SyncCampos::ou(m, {"version"}, 1)},
                  // a row the server sent is never queued back by the scan of local tables
                  {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                  {QStringLiteral("atualizado_em"), agora}};
    // An update does not touch the id or the creation time; those two are added below for a new
    // row only.
    if (achou) {
      sync.safeUpdate(db, QStringLiteral("clientes"), v, QStringLiteral("id = ?"), {id});
      return id;
    }
    v.insert(QStringLiteral("id"), id);
    v.insert(QStringLiteral("criado_em"), SyncCampos::ou(m, {"created_at"}, agora));
    sync.safeInsert(db, QStringLiteral("clientes"), v, ConflictAlgorithm::Ignore);
    return id;
  }

  QString formaPagamento(const QVariantMap& m, const QString& id) {
    // Type and name are normalised before the search, because the same texts are used both to find
    // the local row and to store it: " pix " is looked up and saved as "PIX".
    const QString tipo =
        SyncCampos::texto(SyncCampos::ou(m, {"type", "tipo"}, QStringLiteral("DINHEIRO"))).toUpper().trimmed();
    const QString nome = SyncCampos::texto(SyncCampos::ou(m, {"name", "nome"}, QStringLiteral("Pagamento"))).trimmed();
    // The search gets the raw id together with the name and the type, so the row it finds may
    // carry another id than the answer's.
    const auto local = sync.localizarFormaPagamento(db, m.value(QStringLiteral("id")), nome, tipo);
    QVariantMap v{
        {QStringLiteral("nome"), nome},
        {QStringLiteral("tipo"), tipo},
        {QStringLiteral("icone"), SyncCampos::ou(m, {"icon", "icone"}, QStringLiteral("payments"))},
        {QStringLiteral("cor_hex"), SyncCampos::ou(m, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
        {QStringLiteral("permite_troco"), SyncCampos::ou(m, {"allows_change", "permite_troco"}, 0)},
        {QStringLiteral("taxa_percentual"), realOu(m, {"fee_percent", "taxa_percentual"}, 0.0)},
        {QStringLiteral("tipo_taxa"), SyncCampos::ou(m, {"fee_type", "tipo_taxa"}, QStringLiteral("NENHUMA"))},
        {QStringLiteral("ordem"), SyncCampos::ou(m, {"sort_order", "ordem"}, 0)},
        {QStringLiteral("ativo"), SyncCampos::ou(m, {"active", "ativo"}, 1)},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
        {QStringLiteral("atualizado_em"), agora}};
    // The update and the mark both use the id of the row that was found, which leaves the local id
    // as it is for the sales that already refer to it.
    if (local) {
      const QString idLocal = SyncCampos::texto(local->value(QStringLiteral("id")));
      sync.safeUpdate(db, QStringLiteral("formas_pagamento"), v, QStringLiteral("id = ?"), {idLocal});
      return idLocal;
    }
    v.insert(QStringLiteral("id"), id);
    v.insert(QStringLiteral("criado_em"), SyncCampos::ou(m, {"created_at"}, agora));
    sync.safeInsert(db, QStringLiteral("formas_pagamento"), v, ConflictAlgorithm::Ignore);
    return id;
  }

  QString usuario(const QVariantMap& m, const QString& id) {
    // The login is the key of the match below, so it is stored in the same trimmed, lower-case
    // form that the query compares with: " Maria " becomes "maria".
    const QString login =
        SyncCampos::texto(SyncCampos::ou(m, {"login"}, QStringLiteral("operador"))).trimmed().toLower();
    QString candidato;
    bool emClaro = false;
    // The order matters: the hash keys come before the plain ones, and the first key that holds a
    // value ends the search. With both `password_hash` and `password` present, the plain one is
    // never read. `emClaro` records which kind was found, since only a plain one has to be hashed.
    for (const char* chave : {"password_hash", "senha_hash", "password", "senha"}) {
      const QVariant v = m.value(QString::fromLatin1(chave));
      if (!SyncCampos::temValor(v)) continue;
      candidato = SyncCampos::texto(v).trimmed();
      emClaro = qstrcmp(chave, "password") == 0 || qstrcmp(chave, "senha") == 0;
      break;
    }
    const QVariant isAdmin = m.value(QStringLiteral("is_admin"));
    const QString cargoTexto = SyncCampos::texto(SyncCampos::ou(m, {"role", "cargo"}, QString())).toUpper();
    // One of four signs is enough: the boolean true, the number 1, a role that contains ADMIN or
    // the login "admin". The role is upper-cased first, so "Administrador" counts. The result also
    // decides the default role and forces the user active in the map below.
    const bool admin = (isAdmin.typeId() == QMetaType::Bool && isAdmin.toBool()) ||
                       (SyncCampos::ehNumero(isAdmin) && isAdmin.toDouble() == 1.0) ||
                       cargoTexto.contains(QLatin1String("ADMIN")) || login == QLatin1String("admin");
    bool achou = false;
    // The user is matched by login and not by id, so an account created here under another id is
    // updated and not duplicated.
    const QVariantMap local =
        linhaUnica(db, QStringLiteral("SELECT id, password_hash FROM usuarios WHERE LOWER(TRIM(login)) = ? LIMIT 1"),
                   {login}, &achou);
    // Stays invalid when neither the answer nor the local row has a usable credential. The literal
    // text "hash" counts as no credential and leads to the local value.
    QVariant hash;
    if (!candidato.isEmpty() && candidato != QLatin1String("hash")) {
      // a password the server sent in plain is kept only as its hash
      hash = emClaro ? PasswordSecurityService::instance().hashPassword(candidato) : candidato;
    } else if (achou && !SyncCampos::texto(local.value(QStringLiteral("password_hash"))).isEmpty()) {
      hash = local.value(QStringLiteral("password_hash"));
    }
    const QVariant permissoes = SyncCampos::primeiro(m, {"permissions_json", "permissoes_json"});
    // The plain password column is always written empty. Permissions are stored as text in every
    // case: "{}" when missing, text as it came, and another type, such as an object, after
    // conversion to text.
    QVariantMap v{{QStringLiteral("empresa_id"),
                   SyncCampos::empresaDoUsuario(db, SyncCampos::primeiro(m, {"empresa_id", "tenant_id"}))},
                  {QStringLiteral("nome"), SyncCampos::ou(m, {"name", "nome"}, QStringLiteral("Operador"))},
                  {QStringLiteral("login"), login},
                  {QStringLiteral("senha"), QStringLiteral("")},
                  {QStringLiteral("email"), textoLegadoOuNulo(SyncCampos::primeiro(m, {"email"}))},
                  {QStringLiteral("telefone"), textoLegadoOuNulo(SyncCampos::primeiro(m, {"phone", "telefone"}))},
                  {QStringLiteral("cargo"),
                   SyncCampos::ou(m, {"role", "cargo"},
                                  admin ? QStringLiteral("Administrador") : QStringLiteral("Operador de Caixa"))},
                  {QStringLiteral("ativo"), admin ? QVariant(1) : SyncCampos::ou(m, {"active", "ativo"}, 1)},
                  {QStringLiteral("is_admin"), admin ? 1 : 0},
                  {QStringLiteral("permissoes_json"), !SyncCampos::temValor(permissoes) ? QVariant(QStringLiteral("{}"))
                                                      : permissoes.typeId() == QMetaType::QString
                                                          ? permissoes
                                                          : QVariant(SyncCampos::texto(permissoes))},
                  {QStringLiteral("version"), SyncCampos::ou(m, {"version"}, 1)},
                  {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                  {QStringLiteral("atualizado_em"), SyncCampos::ou(m, {"updated_at"}, agora)}};
    // Without a credential the column is left out of the map altogether, so an update does not
    // overwrite the stored one with an empty value.
    if (hash.isValid()) v.insert(QStringLiteral("password_hash"), SyncCampos::texto(hash));
    // the rest of what a user carries comes as the pull writes it (a restriction to the counter
    // left behind would widen access on this till alone)
    for (const QString& c : SyncCampos::colunasDoUsuarioRecebidas())
      if (!v.contains(c) && c != QLatin1String("password_hash") && SyncCampos::temValor(m.value(c)))
        v.insert(c, m.value(c));
    // The local id is kept, and the map carries none, so the update cannot change it.
    if (achou) {
      const QString idLocal = SyncCampos::texto(local.value(QStringLiteral("id")));
      sync.safeUpdate(db, QStringLiteral("usuarios"), v, QStringLiteral("id = ?"), {idLocal});
      return idLocal;
    }
    v.insert(QStringLiteral("id"), id);
    v.insert(QStringLiteral("criado_em"), SyncCampos::ou(m, {"created_at"}, agora));
    // The search went by login, so a user renamed on the server arrives here as not found although
    // the id exists. Replace lets the new row take the place of the old one, where Ignore would
    // keep the old login.
    sync.safeInsert(db, QStringLiteral("usuarios"), v, ConflictAlgorithm::Replace);
    return id;
  }

  // The local cash sessions keep their opening, closing and amounts under their own names: the
  // answer's keys are read first, then those names.
  QString caixa(const QVariantMap& m, const QString& id) {
    // The map holds the id already, so the same one serves the update and the insert. The closing
    // time and the closing amount have no default: a session that is still open keeps NULL in
    // both, while the opening time falls back to the load time.
    const QVariantMap v{
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), id},
        {QStringLiteral("numero_sessao"),
         SyncCampos::ou(m, {"cash_register_number", "numero_caixa", "session_number", "numero_sessao"}, 1)},
        {QStringLiteral("data_abertura"), SyncCampos::ou(m, {"opened_at", "aberto_em", "data_abertura"}, agora)},
        {QStringLiteral("data_fechamento"), SyncCampos::primeiro(m, {"closed_at", "fechado_em", "data_fechamento"})},
        {QStringLiteral("valor_abertura_centavos"),
         SyncCampos::ou(m, {"initial_balance_cents", "saldo_inicial_centavos", "valor_abertura_centavos"}, 0)},
        {QStringLiteral("valor_fechamento_informado_centavos"),
         SyncCampos::primeiro(m,
                              {"final_balance_cents", "saldo_final_centavos", "valor_fechamento_informado_centavos"})},
        {QStringLiteral("status"), SyncCampos::ou(m, {"status"}, QStringLiteral("ABERTO"))},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
        {QStringLiteral("atualizado_em"), agora}};
    bool achou = false;
    // Only tells an update from an insert; the content of the row is not needed.
    linhaUnica(db, QStringLiteral("SELECT id FROM caixas WHERE id = ? LIMIT 1"), {id}, &achou);
    if (achou)
      sync.safeUpdate(db, QStringLiteral("caixas"), v, QStringLiteral("id = ?"), {id});
    else
      sync.safeInsert(db, QStringLiteral("caixas"), v, ConflictAlgorithm::Ignore);
    // received: this answer names no terminal, and the session is never this terminal's drawer
    if (db.hasTable(QStringLiteral("sync_processed_events")))
      db.insert(QStringLiteral("sync_processed_events"),
                {{QStringLiteral("event_id"), SyncCampos::eventoDaCarga(QStringLiteral("caixas"), id)},
                 {QStringLiteral("entity"), QStringLiteral("caixas")},
                 {QStringLiteral("entity_id"), id},
                 {QStringLiteral("operation"), QStringLiteral("INSERT")},
                 {QStringLiteral("processed_at"), agora}},
                ConflictAlgorithm::Ignore);
    // With this id secao calls marcar for the same table and row, which arrives at the same event
    // id. Ignore keeps the mark written just above, so its operation stays INSERT and not
    // BOOTSTRAP.
    return id;
  }

  // The sale, its items and its payments in one transaction: a sale whose line fails keeps none
  // of what this element wrote (a finished sale without some of its lines would be wrong).
  QString venda(const QVariantMap& m, const QString& id) {
    const QVariant observacao = SyncCampos::primeiro(m, {"notes", "observacao"});
    QVariant nomeCliente = SyncCampos::primeiro(m, {"cliente_nome", "customer_name"});
    const QString nome = SyncCampos::textoEstrito(nomeCliente, QStringLiteral("cliente_nome"));
    // A sale without a customer name may carry it in its notes, behind the nine characters
    // "Cliente: ". The notes "Cliente: Ana " give the name "Ana"; the notes themselves are stored
    // unchanged. A name that is present is never replaced.
    if (nome.trimmed().isEmpty() && SyncCampos::temValor(observacao)) {
      const QString obs = SyncCampos::texto(observacao);
      if (obs.startsWith(QLatin1String("Cliente: "))) nomeCliente = obs.mid(9).trimmed();
    }
    // References to the customer, the user, the cash register and the operational day are taken as
    // sent and may name rows that do not exist here, which is why the foreign keys are off during
    // the load. The sale number in this map is provisional and is settled inside the transaction.
    QVariantMap v{
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), SyncCampos::ou(m, {"sync_id"}, id)},
        {QStringLiteral("caixa_id"), SyncCampos::primeiro(m, {"cash_register_id", "caixa_id"})},
        {QStringLiteral("numero_venda"), SyncCampos::ou(m, {"sale_number", "numero_venda"}, QStringLiteral("V-001"))},
        {QStringLiteral("data_hora"), SyncCampos::ou(m, {"sale_time", "date_time", "data_hora"}, agora)},
        {QStringLiteral("cliente_id"), SyncCampos::primeiro(m, {"customer_id", "cliente_id"})},
        {QStringLiteral("cliente_nome"), nomeCliente},
        {QStringLiteral("usuario_id"), SyncCampos::primeiro(m, {"user_id", "usuario_id"})},
        {QStringLiteral("usuario_nome"), SyncCampos::ou(m, {"usuario_nome", "user_name"}, QStringLiteral("Operador"))},
        {QStringLiteral("terminal_id"), SyncCampos::primeiro(m, {"terminal_id", "device_id"})},
        {QStringLiteral("terminal_nome"),
         SyncCampos::ou(m, {"terminal_name", "terminal_nome"}, QStringLiteral("Terminal Local"))},
        {QStringLiteral("dia_operacional_id"), SyncCampos::primeiro(m, {"dia_operacional_id", "operational_day_id"})},
        {QStringLiteral("forma_pagamento_id"), SyncCampos::primeiro(m, {"payment_method_id", "forma_pagamento_id"})},
        {QStringLiteral("subtotal_centavos"), inteiroLegadoOu(m, {"subtotal_cents", "subtotal_centavos"}, 0)},
        {QStringLiteral("desconto_centavos"), inteiroLegadoOu(m, {"discount_cents", "desconto_centavos"}, 0)},
        {QStringLiteral("acrescimo_centavos"), inteiroLegadoOu(m, {"surcharge_cents", "acrescimo_centavos"}, 0)},
        {QStringLiteral("total_centavos"), inteiroLegadoOu(m, {"total_cents", "total_centavos"}, 0)},
        {QStringLiteral("valor_recebido_centavos"),
         inteiroLegadoOu(m, {"received_cents", "valor_recebido_centavos"}, 0)},
        {QStringLiteral("troco_centavos"), inteiroLegadoOu(m, {"change_cents", "troco_centavos"}, 0)},
        {QStringLiteral("forma_pagamento"),
         SyncCampos::ou(m, {"payment_method_summary", "payment_method", "forma_pagamento"},
                        QStringLiteral("Dinheiro"))},
        {QStringLiteral("status"), SyncCampos::ou(m, {"status"}, QStringLiteral("FINALIZADA"))},
        {QStringLiteral("observacao"), observacao},
        {QStringLiteral("version"), SyncCampos::ou(m, {"version"}, 1)},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
        {QStringLiteral("atualizado_em"), agora}};
    // The lines and payments are converted before the first write of the sale, so a value that
    // cannot be read fails the element while nothing of it is in the database.
    QVariantList itens, pagamentos;
    const QVariant listaItens = SyncCampos::primeiro(m, {"itens", "items"});
    // Counts only the elements that are objects. The number goes into the id of a line that came
    // without one: in sale "s1" the first becomes "s1_it_1". As long as the list keeps its order,
    // a repeated load builds the same ids and overwrites the lines instead of adding them again.
    int n = 0;
    if (listaItens.typeId() == QMetaType::QVariantList) {
      for (const QVariant& e : listaItens.toList()) {
        if (e.typeId() != QMetaType::QVariantMap) continue;
        itens << item(e.toMap(), id, ++n);
      }
    }
    const QVariant listaPagamentos = SyncCampos::primeiro(m, {"pagamentos", "payments"});
    // Payments are numbered from 1 on their own, and the different infix keeps their ids apart
    // from those of the items: "s1_pg_1" beside "s1_it_1".
    n = 0;
    if (listaPagamentos.typeId() == QMetaType::QVariantList) {
      for (const QVariant& e : listaPagamentos.toList()) {
        if (e.typeId() != QMetaType::QVariantMap) continue;
        pagamentos << pagamento(e.toMap(), id, ++n);
      }
    }
    db.transaction([&](DatabaseTransaction& tx) {
      // a number another terminal's sale already holds here gets this sale's suffix, as in the
      // pull: the unique number would otherwise drop the sale without a word
      v.insert(QStringLiteral("numero_venda"),
               SyncCampos::numeroVendaLivre(tx, SyncCampos::texto(v.value(QStringLiteral("numero_venda"))), id, id));
      // The lookup goes through the transaction, like the writes that follow, so that they see the
      // same state. The creation time is added only for a new sale; a known one keeps its own.
      if (!tx.rawQuery(QStringLiteral("SELECT id FROM vendas WHERE id = ? LIMIT 1"), {id}).isEmpty()) {
        sync.safeUpdate(tx, QStringLiteral("vendas"), v, QStringLiteral("id = ?"), {id});
      } else {
        v.insert(QStringLiteral("criado_em"), SyncCampos::ou(m, {"created_at"}, agora));
        sync.safeInsert(tx, QStringLiteral("vendas"), v, ConflictAlgorithm::Ignore);
      }
      // The sale is written before its lines. Replace lets a line that is already here, under a
      // received or a numbered id, take the new content.
      for (const QVariant& i : itens)
        sync.safeInsert(tx, QStringLiteral("venda_itens"), i.toMap(), ConflictAlgorithm::Replace);
      for (const QVariant& p : pagamentos)
        sync.safeInsert(tx, QStringLiteral("venda_pagamentos"), p.toMap(), ConflictAlgorithm::Replace);
      // Marked through the same transaction, so the sale, its lines and its mark stand or fall
      // together.
      marcar(tx, QStringLiteral("vendas"), id);
    });
    // The empty id tells secao that the mark has already been made.
    return {};
  }

  // Amounts are taken as sent; nothing is calculated from quantity and price. The base price falls
  // back to the unit price: a line with `unit_price_cents` 990 and no `preco_base_centavos` gets
  // 990 in both columns. A missing quantity counts as 1. The method is const and writes nothing,
  // so venda can call it before its transaction.
  QVariantMap item(const QVariantMap& i, const QString& vendaId, int numero) const {
    return {{QStringLiteral("id"),
             SyncCampos::texto(SyncCampos::ou(i, {"id"}, vendaId + QStringLiteral("_it_") + QString::number(numero)))},
            {QStringLiteral("venda_id"), vendaId},
            {QStringLiteral("produto_id"),
             SyncCampos::texto(SyncCampos::ou(i, {"product_id", "produto_id"}, QStringLiteral("")))},
            {QStringLiteral("codigo_produto"),
             SyncCampos::texto(SyncCampos::ou(i, {"sku", "codigo_produto"}, QStringLiteral("PRD")))},
            {QStringLiteral("descricao_produto"),
             SyncCampos::texto(SyncCampos::ou(i, {"description", "descricao_produto"}, QStringLiteral("Item")))},
            {QStringLiteral("quantidade"), realOu(i, {"quantity", "quantidade"}, 1.0)},
            {QStringLiteral("preco_unitario_centavos"),
             inteiroLegadoOu(i, {"unit_price_cents", "preco_unitario_centavos"}, 0)},
            {QStringLiteral("desconto_centavos"), inteiroLegadoOu(i, {"discount_cents", "desconto_centavos"}, 0)},
            {QStringLiteral("total_centavos"), inteiroLegadoOu(i, {"total_cents", "total_centavos"}, 0)},
            {QStringLiteral("preco_base_centavos"),
             inteiroLegadoOu(i, {"preco_base_centavos", "unit_price_cents", "preco_unitario_centavos"}, 0)},
            {QStringLiteral("promocao_id"), textoLegadoOuNulo(SyncCampos::primeiro(i, {"promocao_id"}))},
            {QStringLiteral("promocao_item_id"), textoLegadoOuNulo(SyncCampos::primeiro(i, {"promocao_item_id"}))},
            {QStringLiteral("tipo_promocao"), textoLegadoOuNulo(SyncCampos::primeiro(i, {"tipo_promocao"}))},
            {QStringLiteral("desconto_promocao_centavos"), inteiroLegadoOu(i, {"desconto_promocao_centavos"}, 0)},
            {QStringLiteral("percentual_desconto_promocao"), realOu(i, {"percentual_desconto_promocao"}, 0.0)},
            {QStringLiteral("is_promocao"), flagDe(SyncCampos::primeiro(i, {"is_promocao"}))},
            {QStringLiteral("promocao_nome"), textoLegadoOuNulo(SyncCampos::primeiro(i, {"promocao_nome"}))},
            {QStringLiteral("version"), 1},
            {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
  }

  // The amount received falls back to the amount of the payment itself: with `amount_cents` 5000
  // and nothing else, 5000 is stored as received and 0 as change, which is the case of an exact
  // payment. The method only builds the row; venda writes it.
  QVariantMap pagamento(const QVariantMap& p, const QString& vendaId, int numero) const {
    return {{QStringLiteral("id"),
             SyncCampos::texto(SyncCampos::ou(p, {"id"}, vendaId + QStringLiteral("_pg_") + QString::number(numero)))},
            {QStringLiteral("venda_id"), vendaId},
            {QStringLiteral("forma_pagamento_id"),
             textoLegadoOuNulo(SyncCampos::primeiro(p, {"forma_pagamento_id", "payment_method_id"}))},
            {QStringLiteral("forma_pagamento_nome"),
             SyncCampos::texto(SyncCampos::ou(p, {"forma_pagamento_nome", "payment_method_name", "payment_method"},
                                              QStringLiteral("Dinheiro")))},
            {QStringLiteral("valor_centavos"), inteiroLegadoOu(p, {"valor_centavos", "amount_cents"}, 0)},
            {QStringLiteral("valor_recebido_centavos"),
             inteiroLegadoOu(p, {"valor_recebido_centavos", "received_cents", "valor_centavos", "amount_cents"}, 0)},
            {QStringLiteral("troco_centavos"), inteiroLegadoOu(p, {"troco_centavos", "change_cents"}, 0)},
            {QStringLiteral("data_hora"), SyncCampos::texto(SyncCampos::ou(p, {"data_hora", "payment_time"}, agora))},
            {QStringLiteral("version"), 1},
            {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
  }

  // No lookup is made: Replace puts the received row in the place of a local one with the same id,
  // so columns not listed here do not keep their local values. A picture without a file name gets
  // one from its id, "img7" giving "img7.jpg".
  QString imagem(const QVariantMap& m, const QString& id) {
    sync.safeInsert(db, QStringLiteral("product_images"),
                    {{QStringLiteral("id"), id},
                     {QStringLiteral("uuid"), SyncCampos::ou(m, {"uuid"}, id)},
                     {QStringLiteral("product_id"), SyncCampos::ou(m, {"product_id"}, QStringLiteral(""))},
                     {QStringLiteral("file_name"), SyncCampos::ou(m, {"file_name"}, id + QStringLiteral(".jpg"))},
                     {QStringLiteral("relative_path"), SyncCampos::ou(m, {"relative_path"}, QStringLiteral(""))},
                     {QStringLiteral("thumb_relative_path"), SyncCampos::primeiro(m, {"thumb_relative_path"})},
                     {QStringLiteral("remote_key"), SyncCampos::primeiro(m, {"remote_key"})},
                     {QStringLiteral("mime_type"), SyncCampos::ou(m, {"mime_type"}, QStringLiteral("image/jpeg"))},
                     {QStringLiteral("file_size"), SyncCampos::ou(m, {"file_size"}, 0)},
                     {QStringLiteral("width"), SyncCampos::primeiro(m, {"width"})},
                     {QStringLiteral("height"), SyncCampos::primeiro(m, {"height"})},
                     {QStringLiteral("hash_sha256"), SyncCampos::ou(m, {"hash_sha256"}, QStringLiteral(""))},
                     {QStringLiteral("is_primary"), flagDe(SyncCampos::primeiro(m, {"is_primary"}))},
                     {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                     {QStringLiteral("last_synced_at"), agora},
                     {QStringLiteral("criado_em"), SyncCampos::ou(m, {"criado_em"}, agora)},
                     {QStringLiteral("atualizado_em"), agora}},
                    ConflictAlgorithm::Replace);
    return id;
  }

  // The row is replaced as a whole, without reading the local one, so a setting missing from the
  // answer goes to its default or to NULL. An integration that names no company is given this
  // terminal's tenant.
  QString integracao(const QVariantMap& m, const QString& id) {
    QVariantMap v{
        {QStringLiteral("id"), id},
        {QStringLiteral("empresa_id"), SyncCampos::ou(m, {"empresa_id", "tenant_id"}, sync.tenantId())},
        {QStringLiteral("provider"), SyncCampos::ou(m, {"provider"}, QStringLiteral("MERCADO_PAGO"))},
        {QStringLiteral("ativo"), flagComTexto(SyncCampos::primeiro(m, {"ativo"}))},
        {QStringLiteral("ambiente"), SyncCampos::ou(m, {"ambiente"}, QStringLiteral("PRODUCAO"))},
        {QStringLiteral("merchant_code"), SyncCampos::primeiro(m, {"merchant_code"})},
        {QStringLiteral("service_referer_name"),
         SyncCampos::ou(m, {"service_referer_name"}, QStringLiteral("BALCORA"))},
        {QStringLiteral("stone_account_id"), SyncCampos::primeiro(m, {"stone_account_id"})},
        {QStringLiteral("mp_tipo_integracao"), SyncCampos::ou(m, {"mp_tipo_integracao"}, QStringLiteral("OAUTH"))},
        {QStringLiteral("mp_store_id"), SyncCampos::primeiro(m, {"mp_store_id"})},
        {QStringLiteral("mp_conta_nome"), SyncCampos::primeiro(m, {"mp_conta_nome"})},
        {QStringLiteral("formas_habilitadas_json"), SyncCampos::primeiro(m, {"formas_habilitadas_json"})},
        {QStringLiteral("tef_solucao"), SyncCampos::ou(m, {"tef_solucao"}, QStringLiteral("SITEF"))},
        {QStringLiteral("tef_ip_servidor"), SyncCampos::ou(m, {"tef_ip_servidor"}, QStringLiteral("127.0.0.1"))},
        {QStringLiteral("tef_codigo_empresa"), SyncCampos::ou(m, {"tef_codigo_empresa"}, QStringLiteral("00000000"))},
        {QStringLiteral("tef_numero_terminal"), SyncCampos::ou(m, {"tef_numero_terminal"}, QStringLiteral("SE000001"))},
        {QStringLiteral("tef_cnpj_estabelecimento"), SyncCampos::primeiro(m, {"tef_cnpj_estabelecimento"})},
        {QStringLiteral("tef_caminho_requisicao"),
         SyncCampos::ou(m, {"tef_caminho_requisicao"}, QStringLiteral("C:\\PAYGO\\REQ"))},
        {QStringLiteral("tef_caminho_resposta"),
         SyncCampos::ou(m, {"tef_caminho_resposta"}, QStringLiteral("C:\\PAYGO\\RESP"))},
        {QStringLiteral("tef_tipo_comunicacao"),
         SyncCampos::ou(m, {"tef_tipo_comunicacao"}, QStringLiteral("ARQUIVO"))},
        {QStringLiteral("tef_parametros_adicionais"), SyncCampos::primeiro(m, {"tef_parametros_adicionais"})},
        {QStringLiteral("infinite_pay_wallet_id"), SyncCampos::primeiro(m, {"infinite_pay_wallet_id"})},
        {QStringLiteral("infinite_pay_handle"), SyncCampos::primeiro(m, {"infinite_pay_handle"})},
        {QStringLiteral("criado_em"), SyncCampos::ou(m, {"criado_em"}, agora)},
        {QStringLiteral("atualizado_em"), SyncCampos::ou(m, {"atualizado_em"}, agora)},
        {QStringLiteral("sync_id"), id},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
    // credentials are stored enciphered as the repository binds them; one in the current form
    // that reads here is kept, one that cannot be read fails the element
    const CredentialEncryptionService& cifra = CredentialEncryptionService::instance();
    for (const char* c : {"stone_api_key", "mp_access_token", "mp_public_key", "infinite_pay_api_key"}) {
      const QString coluna = QString::fromLatin1(c);
      const QVariant valor = m.value(coluna);
      // Without a value the column is set to NULL explicitly, and the encryption is not called.
      if (!SyncCampos::temValor(valor)) {
        v.insert(coluna, QVariant());
        continue;
      }
      // An empty text is stored as it is: there is nothing to encipher, and it stays distinct from
      // the NULL of a missing credential. The encryption context is built from the column and the
      // row id, so whoever reads the value needs that same pair.
      const QString claro = SyncCampos::texto(valor);
      v.insert(coluna, claro.isEmpty()
                           ? QVariant(claro)
                           : QVariant(cifra.encrypt(claro, PagamentoIntegracaoRepository::contexto(coluna, id))));
    }
    sync.safeInsert(db, QStringLiteral("payment_integrations"), v, ConflictAlgorithm::Replace);
    return id;
  }

  // Replaced as a whole, like an integration. The external identifier falls back to the row's own
  // id, so the column is filled even when the answer names none. The integration it refers to is
  // not checked here.
  QString terminal(const QVariantMap& m, const QString& id) {
    sync.safeInsert(
        db, QStringLiteral("payment_terminals"),
        {{QStringLiteral("id"), id},
         {QStringLiteral("empresa_id"), SyncCampos::ou(m, {"empresa_id", "tenant_id"}, sync.tenantId())},
         {QStringLiteral("integration_id"), SyncCampos::primeiro(m, {"integration_id"})},
         {QStringLiteral("provider"), SyncCampos::ou(m, {"provider"}, QStringLiteral("MERCADO_PAGO"))},
         {QStringLiteral("apelido"), SyncCampos::ou(m, {"apelido", "name"}, QStringLiteral("Maquininha"))},
         {QStringLiteral("terminal_id_externo"), SyncCampos::ou(m, {"terminal_id_externo", "identifier"}, id)},
         {QStringLiteral("serial_number"), SyncCampos::primeiro(m, {"serial_number"})},
         {QStringLiteral("modelo"), SyncCampos::primeiro(m, {"modelo", "model"})},
         {QStringLiteral("status_conexao"), SyncCampos::ou(m, {"status_conexao", "status"}, QStringLiteral("ATIVO"))},
         {QStringLiteral("caixa_padrao_id"), SyncCampos::primeiro(m, {"caixa_padrao_id", "computador_id"})},
         {QStringLiteral("ativo"), flagComTexto(SyncCampos::primeiro(m, {"ativo"}))},
         {QStringLiteral("capacidades_json"),
          SyncCampos::ou(m, {"capacidades_json"}, QStringLiteral("DEBITO,CREDITO,PIX,VOUCHER"))},
         {QStringLiteral("operating_mode"), SyncCampos::ou(m, {"operating_mode"}, QStringLiteral("PDV"))},
         {QStringLiteral("store_id"), SyncCampos::primeiro(m, {"store_id"})},
         {QStringLiteral("pos_id"), SyncCampos::primeiro(m, {"pos_id"})},
         {QStringLiteral("modo_ultima_consulta"), SyncCampos::primeiro(m, {"modo_ultima_consulta"})},
         {QStringLiteral("ultima_verificacao"), SyncCampos::ou(m, {"ultima_verificacao"}, agora)},
         {QStringLiteral("criado_em"), SyncCampos::ou(m, {"criado_em"}, agora)},
         {QStringLiteral("atualizado_em"), SyncCampos::ou(m, {"atualizado_em"}, agora)},
         {QStringLiteral("sync_id"), id},
         {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}},
        ConflictAlgorithm::Replace);
    return id;
  }
};

}  // namespace

// Runs the load from request to cursor on the calling thread, and returns true only once the
// cursor has been stored. A standard exception on the way is caught at the end and turned into
// false. Each element commits on its own, so a load that stops halfway keeps the rows written so
// far, and a later run goes over them again.
bool SyncService::executarBootstrap() {
  const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("carga inicial"));
  log(QStringLiteral("[BOOTSTRAP] Iniciando carga completa do servidor para ") + tenantId() + QStringLiteral("..."));
  setStatus(SyncStatusState::syncing);
  try {
    const QString base = urlServidor();
    // Thrown to the catch of this same method, so a missing address is logged and shown as an
    // error like a failed request.
    if (base.isEmpty()) throw AppException(QStringLiteral("endereço do servidor central não configurado"));
    int timeoutMs = 0;
    {
      // The lock covers only the copy of the setting. Holding it during the request would block
      // the other users of the mutex for as long as the server takes to answer.
      std::lock_guard lock(mutex_);
      timeoutMs = tempos_.bootstrapMs;
    }
    const HttpFetch::Result r =
        SyncHttp::get(base + QStringLiteral("?action=sync_bootstrap"), cabecalhosHttp(true), timeoutMs);
    // Status 0 means that no HTTP answer came at all, as opposed to an answer with an error
    // status, which is handled below.
    if (r.status == 0) throw AppException(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
    {
      // Counted before the status is looked at, so the bytes of an error answer are included in
      // the total.
      std::lock_guard lock(mutex_);
      bytesRecebidos_ += r.body.size();
    }
    log(QStringLiteral("[BOOTSTRAP] Status %1: ").arg(r.status) + inicioDaResposta(r.body) + QStringLiteral("..."));
    if (r.status != 200) {
      log(QStringLiteral("[BOOTSTRAP][ERRO] Status inesperado: %1").arg(r.status));
      return false;
    }
    // The third argument turns off parse exceptions: malformed text gives a discarded value, which
    // the next test catches together with valid JSON that is not an object, such as a bare list.
    const LegadoJson corpo = LegadoJson::parse(r.body.toStdString(), nullptr, false);
    if (corpo.is_discarded() || !corpo.is_object())
      throw AppException(QStringLiteral("A resposta do servidor não é um objeto JSON."));
    // Only the JSON boolean true passes; the text "true" or the number 1 is taken as a refusal.
    // `contains` has to come first, because reading a missing key of a const object through
    // operator[] is undefined in this library.
    if (!(corpo.contains("sucesso") && corpo["sucesso"].is_boolean() && corpo["sucesso"].get<bool>())) {
      const QString mensagem = corpo.contains("mensagem") && !corpo["mensagem"].is_null()
                                   ? SyncCampos::texto(syncJsonParaVariant(corpo["mensagem"]))
                                   : QString();
      log(QStringLiteral("[BOOTSTRAP][ERRO] Servidor retornou sucesso=false: ") + mensagem);
      return false;
    }
    // every list is checked before the first row is written: a malformed answer writes nothing
    QHash<QString, QVariantList> listas;
    for (const char* chave : kListasLegado) {
      // A missing or null list is not an error. It gets no entry, and its section later runs over
      // an empty list.
      if (!corpo.contains(chave) || corpo[chave].is_null()) continue;
      if (!corpo[chave].is_array())
        throw AppException(
            QStringLiteral("Resposta do servidor inválida: \"%1\" não é uma lista.").arg(QString::fromLatin1(chave)));
      listas.insert(QString::fromLatin1(chave), syncJsonParaVariant(corpo[chave]).toList());
    }
    auto db = database();
    // Filled by position: the service, the database and the load time in UTC. The flag and the
    // counters keep the initial values of the struct.
    CargaLegada c{*this, *db, DateFormatter::toIsoString(QDateTime::currentDateTimeUtc())};
    // Looked up once per run; marcar reads the flag for each row instead of asking the database
    // again.
    c.comMarcas = db->hasTable(QStringLiteral("sync_processed_events"));
    // the columns are read now, outside any write: a failed catalogue read spoils a server transaction
    prepararColunas(*db, {QStringLiteral("categorias"), QStringLiteral("produtos"), QStringLiteral("clientes"),
                          QStringLiteral("formas_pagamento"), QStringLiteral("usuarios"), QStringLiteral("caixas"),
                          QStringLiteral("vendas"), QStringLiteral("venda_itens"), QStringLiteral("venda_pagamentos"),
                          QStringLiteral("product_images"), QStringLiteral("payment_integrations"),
                          QStringLiteral("payment_terminals")});
    const ChavesEstrangeirasDesligadas semChaves(*db);
    // A key without an entry gives an empty list, so the calls below need no test of their own.
    auto lista = [&listas](const char* chave) { return listas.value(QString::fromLatin1(chave)); };
    // The categories run first because produto looks for its category among the rows written here.
    c.secao(lista("categorias"), "Categoria", false, &c.categorias, QStringLiteral("categorias"),
            [&c](const QVariantMap& m, const QString& id) { return c.categoria(m, id); });
    c.secao(lista("produtos"), "Produto", false, &c.produtos, QStringLiteral("produtos"),
            [&c](const QVariantMap& m, const QString& id) { return c.produto(m, id); });
    c.secao(lista("clientes"), "Cliente", true, &c.clientes, QStringLiteral("clientes"),
            [&c](const QVariantMap& m, const QString& id) { return c.cliente(m, id); });
    c.secao(lista("formas_pagamento"), "Forma Pagamento", true, &c.formas, QStringLiteral("formas_pagamento"),
            [&c](const QVariantMap& m, const QString& id) { return c.formaPagamento(m, id); });
    c.secao(lista("usuarios"), "Usuario", true, &c.usuarios, QStringLiteral("usuarios"),
            [&c](const QVariantMap& m, const QString& id) { return c.usuario(m, id); });
    c.secao(lista("caixas"), "Caixa", true, &c.caixas, QStringLiteral("caixas"),
            [&c](const QVariantMap& m, const QString& id) { return c.caixa(m, id); });
    c.secao(lista("vendas"), "Venda", true, &c.vendas, QStringLiteral("vendas"),
            [&c](const QVariantMap& m, const QString& id) { return c.venda(m, id); });
    c.secao(lista("product_images"), nullptr, true, nullptr, QStringLiteral("product_images"),
            [&c](const QVariantMap& m, const QString& id) { return c.imagem(m, id); });
    // the missing picture files come on the service's worker; the load does not wait for them
    EtapasExternas etapas;
    {
      // The callbacks are copied under the lock and used after it is released, so a slow or
      // reentrant one cannot hold the mutex.
      std::lock_guard lock(mutex_);
      etapas = etapas_;
    }
    // The step is optional and is skipped when no callback was set. It starts after the picture
    // rows are written, so the download can find them.
    if (etapas.baixarImagens) {
      try {
        // The callback is captured by copy, because the task may run after this method has
        // returned and `etapas` is gone. The inner catch keeps an exception from leaving the
        // pool's thread, which would end the process; the outer one keeps a failed start from
        // failing the load.
        trabalhador_->start([f = etapas.baixarImagens] {
          try {
            f();
          } catch (...) {
          }
        });
      } catch (...) {
      }
    }
    // The integrations and terminals have a label but no counter: their failures are logged, but
    // they do not appear in the closing totals.
    c.secao(lista("payment_integrations"), "PaymentIntegration", true, nullptr, QStringLiteral("payment_integrations"),
            [&c](const QVariantMap& m, const QString& id) { return c.integracao(m, id); });
    c.secao(lista("payment_terminals"), "PaymentTerminal", true, nullptr, QStringLiteral("payment_terminals"),
            [&c](const QVariantMap& m, const QString& id) { return c.terminal(m, id); });

    // An answer without a cursor stores 0. A cursor of another type, 12.0 included, throws: the
    // rows above are already committed, but the stored cursor keeps its former value.
    qint64 cursor = 0;
    if (corpo.contains("initial_cursor") && !corpo["initial_cursor"].is_null()) {
      if (!corpo["initial_cursor"].is_number_integer())
        throw AppException(QStringLiteral("Resposta do servidor inválida: \"initial_cursor\" não é um inteiro."));
      cursor = corpo["initial_cursor"].get<std::int64_t>();
    }
    // Written last, so a load that was interrupted earlier does not move the cursor past data it
    // never stored. Elements that failed one by one inside a section do not hold it back. Replace
    // covers both the first load and a repeated one.
    db->insert(QStringLiteral("configuracoes"),
               {{QStringLiteral("chave"), QStringLiteral("last_server_cursor")},
                {QStringLiteral("valor"), QString::number(cursor)}},
               ConflictAlgorithm::Replace);
    // Each `arg` fills the lowest marker still left, so the calls must stay in the order of the
    // text.
    log(QStringLiteral(
            "[BOOTSTRAP][OK] %1 categorias, %2 produtos, %3 clientes, %4 formas pag, %5 usuarios, %6 caixas, "
            "%7 vendas. Cursor: %8")
            .arg(c.categorias)
            .arg(c.produtos)
            .arg(c.clientes)
            .arg(c.formas)
            .arg(c.usuarios)
            .arg(c.caixas)
            .arg(c.vendas)
            .arg(cursor));
    // Set only after the cursor is stored, so that whoever is notified finds the load complete.
    setStatus(SyncStatusState::upToDate);
    notificar();
    return true;
  } catch (const std::exception& e) {
    // The exception goes no further than the log and the status; the caller learns of the failure
    // only through the returned false.
    log(QStringLiteral("[BOOTSTRAP][EXCEÇÃO] ") + AppException::mensagemDe(e));
    setStatus(SyncStatusState::error);
    return false;
  }
}
