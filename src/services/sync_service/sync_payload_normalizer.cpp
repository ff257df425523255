// Payload normalisation of SyncService: the local row turned into the keys the central
// server reads. Keys are only added or replaced, never removed.
#include "services/sync_service/sync_service.h"

#include <QDateTime>

#include "core/app_exception.h"
#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

namespace {

// A working copy of the row, read and changed by key. The steps below depend on telling three
// states apart: a key that is absent, a key that is present with a null, and a key that is set.
// The caller's map is untouched, since edits go to this copy until take() hands it over.
class Row {
 public:
  explicit Row(QVariantMap m) : m_(std::move(m)) {}

  bool present(const char* k) const { return m_.contains(key(k)); }
  // present with a non-null value
  bool set(const char* k) const {
    // An invalid QVariant and one holding nullptr both count as null. Empty text and zero count as
    // set, so firstSet stops at a stored 0 or "" and does not go on to the next key or the
    // fallback.
    const auto it = m_.constFind(key(k));
    return it != m_.constEnd() && it->isValid() && it->typeId() != QMetaType::Nullptr;
  }
  QVariant get(const char* k) const { return m_.value(key(k)); }
  QString text(const char* k) const { return get(k).toString(); }
  bool blank(const char* k) const { return text(k).trimmed().isEmpty(); }
  void put(const char* k, const QVariant& v) { m_.insert(key(k), v); }
  // The first key of `keys` that is set, else `fallback`.
  QVariant firstSet(std::initializer_list<const char*> keys, const QVariant& fallback = {}) const {
    for (const char* k : keys)
      if (set(k)) return get(k);
    return fallback;
  }
  // Leaves m_ moved from, so it has to be the last call made on the row.
  QVariantMap take() { return std::move(m_); }

 private:
  // the keys are literals: each made into text once, not on every look-up
  static const QString& key(const char* k) { return LeituraLinha::chave(k); }
  QVariantMap m_;
};

// A stock balance for the difference: numbers and numeric text; anything else fails the queuing.
double saldo(const QVariant& v, const char* campo) {
  bool ok = false;
  double d = 0;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return v.toDouble();
    case QMetaType::QString:
      // The text is parsed in the C locale: " 12.5 " gives 12.5, while "12,5", empty text and
      // "abc" leave ok false and reach the throw. Nulls and booleans get there through the default
      // branch.
      d = v.toString().trimmed().toDouble(&ok);
      if (ok) return d;
      break;
    default:
      break;
  }
  throw AppException(QStringLiteral("Não foi possível registrar o ajuste de estoque para sincronização: o campo \"") +
                     QString::fromLatin1(campo) + QStringLiteral("\" não é um número."));
}

// Takes name, or nome when name is null or absent; if that text is blank, name becomes code, then
// codigo, then padrao. nome is filled from the finished name, so the order of the last two
// statements matters. A row with only code "1.01" ends with "1.01" under both keys.
void nomeDeConta(Row& r, const char* padrao) {
  const QVariant nome = r.set("name") ? r.get("name") : r.get("nome");
  const bool vazio = !nome.isValid() || nome.typeId() == QMetaType::Nullptr || nome.toString().trimmed().isEmpty();
  if (vazio) r.put("name", r.firstSet({"code", "codigo"}, QString::fromLatin1(padrao)));
  if (!r.set("nome")) r.put("nome", r.get("name"));
}

// The exact text "null" counts as no value, so a null that was turned into text on its way here
// does not become a time stamp.
bool textoUtil(const QVariant& v) {
  if (!v.isValid() || v.typeId() == QMetaType::Nullptr) return false;
  const QString t = v.toString();
  return !t.trimmed().isEmpty() && t != QLatin1String("null");
}

// The server's names of the common columns: the push sends each value under both.
constexpr std::pair<const char*, const char*> kAliasesDoServidor[] = {
    {"nome", "name"},
    {"codigo", "code"},
    {"descricao", "description"},
    {"tipo", "type"},
    {"cor_hex", "color_hex"},
    {"icone", "icon"},
    {"ativo", "active"},
    {"banco_nome", "bank_name"},
    {"agencia", "agency"},
    {"conta", "account_number"},
    {"saldo_inicial_centavos", "initial_balance_cents"},
    {"saldo_atual_centavos", "current_balance_cents"}};

}  // namespace

// The steps run in a fixed order because later ones read keys put by earlier ones. agora is taken
// once, so the defaults filled in for one row carry the same time.
QVariantMap SyncService::normalizarPayloadParaEnvio(const QString& table, const QVariantMap& original) {
  Row r(original);
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());

  // 1. server names of the common columns
  for (const auto& [local, server] : kAliasesDoServidor) {
    // Presence decides here, not the value: a null is copied as a null, and a server key already
    // in the row is kept whatever it holds.
    if (r.present(local) && !r.present(server)) r.put(server, r.get(local));
  }

  // 2. access key
  if (r.present("chave_nfe") && (!r.set("chave_acesso") || r.text("chave_acesso").isEmpty()))
    r.put("chave_acesso", r.get("chave_nfe"));

  // 3. pre-entries always carry a key
  if (table == QLatin1String("pre_entradas") || table == QLatin1String("pre_entrada")) {
    // A null or blank key is replaced as well. The row's own id is tried before the constant,
    // which is used only when all three keys are null or absent.
    if (!(r.set("chave_acesso") && !r.blank("chave_acesso")))
      r.put("chave_acesso", r.firstSet({"chave_nfe", "chave", "id"}, QStringLiteral("CHAVE-PENDENTE")));
  }

  // 4. time stamps
  {
    const QVariant criacao = r.set("created_at") ? r.get("created_at") : r.get("criado_em");
    r.put("created_at", textoUtil(criacao) ? criacao.toString() : agora);
    const QVariant alteracao = r.set("updated_at") ? r.get("updated_at") : r.get("atualizado_em");
    // Falls back on the created_at put just above, so a row without any stamp gets the same time
    // in both fields.
    r.put("updated_at", textoUtil(alteracao) ? alteracao.toString() : r.get("created_at"));
  }

  // 5. deletion marks
  if (r.present("deletado_em") && !r.present("deleted_at")) r.put("deleted_at", r.get("deletado_em"));
  if (r.present("deleted_at") && !r.present("deletado_em")) r.put("deletado_em", r.get("deleted_at"));
  // A deletion key that holds null leaves the row active. Any non-null mark forces both flags to
  // 0, over whatever step 1 copied between ativo and active.
  if (r.set("deletado_em") || r.set("deleted_at")) {
    r.put("ativo", 0);
    r.put("active", 0);
  }

  // 6. print jobs
  if (r.present("print_job_id") && !r.present("job_id")) r.put("job_id", r.get("print_job_id"));

  // 7, 8. account categories and locations always have a name
  if (table == QLatin1String("plano_contas") || table == QLatin1String("account_categories"))
    nomeDeConta(r, "Categoria");
  if (table == QLatin1String("locais_conta") || table == QLatin1String("account_locations"))
    nomeDeConta(r, "Local de Conta");

  // 9. cancellation steps
  if (table == QLatin1String("sale_cancellation_steps")) {
    // firstSet may stop at a step_name that is set but blank; the check on the next line then puts
    // the constant in its place.
    const QString passo = r.firstSet({"step_name", "type", "description"}).toString();
    r.put("step_name", passo.trimmed().isEmpty() ? QStringLiteral("PASSO_CANCELAMENTO") : passo);
    if (!r.set("cancellation_id"))
      r.put("cancellation_id", r.firstSet({"sale_cancellation_id", "venda_cancelamento_id", "id"}));
    if (!r.set("details")) r.put("details", r.firstSet({"payload_json", "error_message"}));
    if (!r.set("executed_at")) r.put("executed_at", r.firstSet({"finished_at", "started_at"}, agora));
  }

  // 10. stock adjustment items, in this order (later keys see the earlier results)
  if (table == QLatin1String("ajuste_estoque_itens")) {
    // Each pair is filled from whichever side is set. With only adjustment_id "A1", this line puts
    // ajuste_id "A1" and the next keeps adjustment_id. With neither set, both keys are put holding
    // a null.
    r.put("ajuste_id", r.firstSet({"ajuste_id", "adjustment_id"}));
    r.put("adjustment_id", r.firstSet({"adjustment_id", "ajuste_id"}));
    r.put("produto_id", r.firstSet({"produto_id", "product_id"}));
    r.put("product_id", r.firstSet({"product_id", "produto_id"}));
    r.put("estoque_anterior", r.firstSet({"estoque_anterior", "previous_balance"}, 0.0));
    r.put("estoque_apurado", r.firstSet({"estoque_apurado", "new_balance"}, 0.0));
    if (r.set("diferenca")) {
      r.put("diferenca", r.get("diferenca"));
    } else if (r.set("quantidade")) {
      r.put("diferenca", r.get("quantidade"));
    } else {
      // Both balances were given a value just above, 0.0 when the row had none, so an absent
      // balance does not make saldo throw, but text that is not a number does. With 10 before and
      // 7.5 counted, the difference is -2.5.
      r.put("diferenca",
            saldo(r.get("estoque_apurado"), "estoque_apurado") - saldo(r.get("estoque_anterior"), "estoque_anterior"));
    }
    r.put("custo_unitario_centavos", r.firstSet({"custo_unitario_centavos", "unit_cost_centavos"}, 0));
    r.put("total_divergencia_centavos", r.firstSet({"total_divergencia_centavos", "total_cost_centavos"}, 0));
  }

  // 11. returned items
  if (table == QLatin1String("devolucao_itens"))
    r.put("quantidade", r.firstSet({"quantidade", "quantidade_devolver"}, 1.0));

  // 12. goods-receipt items
  if (table == QLatin1String("pre_entrada_itens")) {
    if (!r.set("descricao_produto_fornecedor"))
      r.put("descricao_produto_fornecedor",
            r.firstSet({"descricao_xml", "produto_descricao"}, QStringLiteral("Produto NF-e")));
    if (!r.set("valor_unitario_cents")) r.put("valor_unitario_cents", r.firstSet({"valor_unitario_xml_centavos"}, 0));
    if (!r.set("valor_total_cents")) r.put("valor_total_cents", r.firstSet({"valor_total_xml_centavos"}, 0));
    // There is no fallback here: without produto_id the key is still put, holding a null.
    if (!r.set("produto_local_id")) r.put("produto_local_id", r.firstSet({"produto_id"}));
    if (!r.set("quantidade_estoque_convertida"))
      r.put("quantidade_estoque_convertida", r.firstSet({"quantidade_estoque"}, 1.0));
  }

  // 13. payment preferences of a cashier
  if (table == QLatin1String("cashier_payment_preferences")) {
    r.put("cashier_id", r.firstSet({"cashier_id", "caixa_id"}, QStringLiteral("CAIXA_PADRAO")));
    r.put("preferred_payment_method",
          r.firstSet({"preferred_payment_method", "tipo_forma"}, QStringLiteral("DINHEIRO")));
  }

  return r.take();
}

// The comparison is exact, case included. "nome" gives a list with "name"; a column without an
// alias gives an empty list.
QStringList SyncService::nomesNoServidor(const QString& coluna) {
  QStringList nomes;
  for (const auto& [local, server] : kAliasesDoServidor)
    if (coluna == QLatin1String(local)) nomes << QString::fromLatin1(server);
  return nomes;
}
