/*
 * Turns an audit record into a column map and back, fills gaps in it, and renders it as text and
 * colour for display. The constructor puts the defaults in place; fromMap relies on this by
 * handing over missing columns as empty fields, and toMap relies on it when it dereferences the
 * sync status unchecked. Where a row lacks them, the module and the action are derived from
 * keywords in the event name. The summary and the icon colour are chosen by the same kind of
 * keyword search, in which the order of the tests decides.
 */
#include "core/audit/audit_log_model.h"

#include "core/audit/audit_json.h"
#include "core/audit/audit_sanitizer.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"

#include <QStringList>

namespace {

const QString kDataDesconhecida = QStringLiteral("Data desconhecida");

// Keeps a NULL or absent column (nullopt) apart from an empty string, which stays a present value.
std::optional<QString> optText(const QVariantMap& row, const char* key) {
  const QVariant v = row.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// Inverse of optText: an absent value becomes an invalid QVariant, which optText reads back as
// absent.
QVariant optVariant(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// The text form of a details value: nested objects and lists as compact JSON.
QString textOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  // QVariant::toString() gives empty text for a map or a QVariantList, so without this branch
  // nested values would vanish from the summary.
  if (v.metaType() == QMetaType::fromType<AuditDetails>() || v.typeId() == QMetaType::QVariantMap ||
      v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
    return AuditJson::dump(AuditJson::fromVariant(v));
  }
  return v.toString();
}

// The search is case-sensitive and the word lists are upper case, so the text must already have
// gone through toUpper().
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (text.contains(QString::fromUtf8(w))) return true;
  }
  return false;
}

// Absent, blank, unreadable and non-object text all end in nullopt, so a caller cannot tell a
// missing image from a damaged one.
std::optional<AuditDetails> decodeObject(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  std::optional<AuditJson::Json> decoded = AuditJson::parse(*text);
  if (!decoded) return std::nullopt;
  // Accepts an object that was encoded twice: the first parse then yields a string, and its
  // content, say {"a":1}, is parsed as the object. Only one extra layer is undone.
  if (decoded->is_string()) decoded = AuditJson::parse(QString::fromStdString(decoded->get<std::string>()));
  if (!decoded || !decoded->is_object()) return std::nullopt;
  return AuditDetails::fromVariant(AuditJson::toVariant(*decoded));
}

}  // namespace

// Empty text counts as missing here and gets a default. The moment is replaced by the current time
// only when it is absent; one that is set but invalid stays, which is how an unreadable stored
// date survives.
AuditLogModel::AuditLogModel(AuditLogFields fields) : f_(std::move(fields)) {
  if (f_.id.isEmpty()) f_.id = UuidUtil::v7();
  if (f_.acao.isEmpty()) f_.acao = QStringLiteral("UPDATE");
  if (f_.source.isEmpty()) f_.source = QStringLiteral("USER");
  // Needs the event and entity type as given, and runs only if no module was supplied, so a stored
  // module is not overruled.
  if (f_.modulo.isEmpty()) f_.modulo = inferModulo(f_.evento, f_.entidadeTipo);
  if (f_.origem.isEmpty()) f_.origem = QStringLiteral("Terminal local");
  if (!f_.criadoEm) f_.criadoEm = QDateTime::currentDateTime();
  // The raw text matters only while the moment is unreadable; clearing it keeps the two from
  // disagreeing.
  if (f_.criadoEm->isValid()) f_.criadoEmTexto.clear();
  if (!f_.syncStatus) f_.syncStatus = QStringLiteral("pending");
}

// These names match the keys of toMap one for one. A new column has to be added to both and read
// in fromMap, or its value is lost on a round trip. The order lives only here, since a QVariantMap
// sorts its keys.
QStringList AuditLogModel::columnNames() {
  return {QStringLiteral("id"),
          QStringLiteral("evento"),
          QStringLiteral("acao"),
          QStringLiteral("source"),
          QStringLiteral("operation_id"),
          QStringLiteral("usuario_id"),
          QStringLiteral("usuario_nome"),
          QStringLiteral("usuario_perfil"),
          QStringLiteral("autorizador_id"),
          QStringLiteral("autorizador_nome"),
          QStringLiteral("autorizador_perfil"),
          QStringLiteral("empresa_id"),
          QStringLiteral("filial_id"),
          QStringLiteral("terminal_id"),
          QStringLiteral("ip_origem"),
          QStringLiteral("modulo"),
          QStringLiteral("entidade_tipo"),
          QStringLiteral("entidade_id"),
          QStringLiteral("descricao"),
          QStringLiteral("detalhes_json"),
          QStringLiteral("before_json"),
          QStringLiteral("after_json"),
          QStringLiteral("motivo"),
          QStringLiteral("situacao"),
          QStringLiteral("origem"),
          QStringLiteral("versao"),
          QStringLiteral("sync_status"),
          QStringLiteral("criado_em")};
}

QVariantMap AuditLogModel::toMap() const {
  // Sanitizing applies to the row being written; f_.detalhes itself is left unchanged, so the
  // model in memory can still hold what the row does not.
  const QString detalhesJson =
      AuditJson::dump(AuditJson::fromVariant(QVariant::fromValue(AuditSanitizer::sanitize(f_.detalhes))));
  // An unreadable moment is written as the very text it was read from, so reading and writing a
  // row does not alter it.
  const QString criado = criadoEmConhecido() ? DateFormatter::toIsoString(*f_.criadoEm) : f_.criadoEmTexto;
  return {
      {QStringLiteral("id"), f_.id},
      {QStringLiteral("evento"), f_.evento},
      {QStringLiteral("acao"), f_.acao},
      {QStringLiteral("source"), f_.source},
      {QStringLiteral("operation_id"), optVariant(f_.operationId)},
      {QStringLiteral("usuario_id"), optVariant(f_.usuarioId)},
      {QStringLiteral("usuario_nome"), optVariant(f_.usuarioNome)},
      {QStringLiteral("usuario_perfil"), optVariant(f_.usuarioPerfil)},
      {QStringLiteral("autorizador_id"), optVariant(f_.autorizadorId)},
      {QStringLiteral("autorizador_nome"), optVariant(f_.autorizadorNome)},
      {QStringLiteral("autorizador_perfil"), optVariant(f_.autorizadorPerfil)},
      {QStringLiteral("empresa_id"), optVariant(f_.empresaId)},
      {QStringLiteral("filial_id"), optVariant(f_.filialId)},
      {QStringLiteral("terminal_id"), optVariant(f_.terminalId)},
      {QStringLiteral("ip_origem"), optVariant(f_.ipOrigem)},
      {QStringLiteral("modulo"), f_.modulo},
      {QStringLiteral("entidade_tipo"), optVariant(f_.entidadeTipo)},
      {QStringLiteral("entidade_id"), optVariant(f_.entidadeId)},
      {QStringLiteral("descricao"), optVariant(f_.descricao)},
      {QStringLiteral("detalhes_json"), detalhesJson},
      {QStringLiteral("before_json"), optVariant(f_.beforeJson)},
      {QStringLiteral("after_json"), optVariant(f_.afterJson)},
      {QStringLiteral("motivo"), optVariant(f_.motivo)},
      {QStringLiteral("situacao"), optVariant(f_.situacao)},
      {QStringLiteral("origem"), f_.origem},
      {QStringLiteral("versao"), f_.versao},
      {QStringLiteral("sync_status"), *f_.syncStatus},
      {QStringLiteral("criado_em"), criado},
  };
}

// Tolerates incomplete rows: a column that is missing or unreadable costs its own field, not the
// record.
AuditLogModel AuditLogModel::fromMap(const QVariantMap& row) {
  AuditLogFields f;
  // Details are decoded only from a non-empty text column holding a JSON object; any other content
  // leaves the field at its default.
  if (const auto json = optText(row, "detalhes_json");
      json && !json->isEmpty() && row.value(QStringLiteral("detalhes_json")).typeId() == QMetaType::QString) {
    if (const auto decoded = AuditJson::parse(*json); decoded && decoded->is_object()) {
      f.detalhes = AuditDetails::fromVariant(AuditJson::toVariant(*decoded));
    }
  }
  // Read ahead of the other columns because the module and action inference below depend on it.
  f.evento = optText(row, "evento").value_or(QStringLiteral("DESCONHECIDO"));
  f.entidadeTipo = optText(row, "entidade_tipo");
  if (const auto modulo = optText(row, "modulo")) {
    f.modulo = *modulo;
  } else {
    f.modulo = inferModulo(f.evento, f.entidadeTipo);
  }
  f.id = optText(row, "id").value_or(QString());
  f.acao = optText(row, "acao").value_or(QString());
  // Must happen before the constructor runs, which would turn an empty action into UPDATE. With
  // this step a row with event PRODUTO_EXCLUIR and no action becomes SOFT_DELETE.
  if (f.acao.isEmpty()) f.acao = inferAcaoFromEvento(f.evento);
  f.source = optText(row, "source").value_or(QString());
  f.operationId = optText(row, "operation_id");
  f.usuarioId = optText(row, "usuario_id");
  f.usuarioNome = optText(row, "usuario_nome");
  f.usuarioPerfil = optText(row, "usuario_perfil");
  f.autorizadorId = optText(row, "autorizador_id");
  f.autorizadorNome = optText(row, "autorizador_nome");
  f.autorizadorPerfil = optText(row, "autorizador_perfil");
  f.empresaId = optText(row, "empresa_id");
  f.filialId = optText(row, "filial_id");
  f.terminalId = optText(row, "terminal_id");
  f.ipOrigem = optText(row, "ip_origem");
  f.entidadeId = optText(row, "entidade_id");
  f.descricao = optText(row, "descricao");
  f.beforeJson = optText(row, "before_json");
  f.afterJson = optText(row, "after_json");
  f.motivo = optText(row, "motivo");
  f.situacao = optText(row, "situacao");
  f.origem = optText(row, "origem").value_or(QString());
  if (const auto versao = optText(row, "versao")) {
    bool ok = false;
    const int v = versao->toInt(&ok);
    // Text that is not an integer counts as version 1, while a NULL column keeps the field's own
    // default.
    f.versao = ok ? v : 1;
  }
  f.syncStatus = optText(row, "sync_status");
  if (const auto criado = optText(row, "criado_em")) {
    // One unreadable moment must not fail the whole page: the row stays, its date unknown.
    f.criadoEm = DateFormatter::parseIsoStringOrNull(*criado);
    // An invalid moment is still a set one, so the constructor does not put the current time in
    // its place; the raw text travels along for toMap.
    if (!f.criadoEm->isValid()) f.criadoEmTexto = *criado;
  }
  return AuditLogModel(std::move(f));
}

// The first match wins. The event is searched for a word anywhere in it, while the entity type
// must equal the word, except for FISCAL. So ESTOQUE_AJUSTE alone gives Estoque, but with entity
// type PRODUTO it gives Produtos, because that test comes earlier. Moving a line can reclassify
// events.
QString AuditLogModel::inferModulo(const QString& evento, const std::optional<QString>& entidadeTipo) {
  const QString e = evento.toUpper();
  const QString t = entidadeTipo.value_or(QString()).toUpper();
  auto ev = [&](const char* w) { return e.contains(QString::fromUtf8(w)); };
  auto is = [&](const char* w) { return t == QString::fromUtf8(w); };
  if (ev("VENDA") || ev("PDV") || is("VENDA")) return QStringLiteral("PDV");
  if (ev("CAIXA") || is("CAIXA")) return QStringLiteral("Caixa");
  if (ev("PRECO") || ev("PRODUTO") || is("PRODUTO")) return QStringLiteral("Produtos");
  if (ev("ESTOQUE") || is("ESTOQUE")) return QStringLiteral("Estoque");
  if (ev("CONTA") || ev("FINANCEIRO") || is("FINANCEIRO")) return QStringLiteral("Financeiro");
  if (ev("FISCAL") || ev("NFC") || ev("NFE") || t.contains(QStringLiteral("FISCAL"))) return QStringLiteral("Fiscal");
  if (ev("CLIENTE") || is("CLIENTE")) return QStringLiteral("Clientes");
  if (ev("USUARIO") || ev("PERFIL") || ev("PERMISSAO") || is("USUARIO")) return QStringLiteral("Usuários");
  if (ev("BALANCA") || ev("IMPRESSORA") || ev("TEF") || ev("EQUIPAMENTO")) return QStringLiteral("Equipamentos");
  if (ev("SINCRONIZACAO") || ev("SYNC")) return QStringLiteral("Sincronização");
  return QStringLiteral("Sistema");
}

// The first group that matches wins: VENDA_CANCELADA_ESTORNO gives CANCEL because that group is
// tested before REVERSE. An event with none of the words counts as UPDATE.
QString AuditLogModel::inferAcaoFromEvento(const QString& evento) {
  const QString e = evento.toUpper();
  if (containsAny(e, {"CREATE", "CRIAR", "CADASTRO", "INSERIR"})) return QStringLiteral("CREATE");
  if (containsAny(e, {"DELETE", "EXCLUIR", "INATIVAR", "REMOVER"})) return QStringLiteral("SOFT_DELETE");
  if (containsAny(e, {"CANCEL", "CANCELAR"})) return QStringLiteral("CANCEL");
  if (containsAny(e, {"RESTORE", "RESTAURAR", "REATIVAR"})) return QStringLiteral("RESTORE");
  if (e.contains(QStringLiteral("LOGIN"))) return QStringLiteral("LOGIN");
  if (e.contains(QStringLiteral("LOGOUT"))) return QStringLiteral("LOGOUT");
  if (containsAny(e, {"APPROVE", "APROVAR"})) return QStringLiteral("APPROVE");
  if (containsAny(e, {"REVERSE", "ESTORNO"})) return QStringLiteral("REVERSE");
  return QStringLiteral("UPDATE");
}

QString AuditLogModel::dataHoraFormatada() const {
  if (!criadoEmConhecido()) return kDataDesconhecida;
  // Converted to local time first, so a moment stored in another zone can show a different day
  // than its stored text.
  return f_.criadoEm->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString AuditLogModel::dataFormatada() const {
  if (!criadoEmConhecido()) return kDataDesconhecida;
  return f_.criadoEm->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

QString AuditLogModel::horaFormatada() const {
  if (!criadoEmConhecido()) return QStringLiteral("--:--:--");
  return f_.criadoEm->toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

// The stored text is parsed anew on each call, so a caller that needs the result repeatedly should
// keep it.
std::optional<AuditDetails> AuditLogModel::beforeMap() const { return decodeObject(f_.beforeJson); }

std::optional<AuditDetails> AuditLogModel::afterMap() const { return decodeObject(f_.afterJson); }

// Works on a copy, so this record keeps its images. On the result beforeMap and afterMap return
// nothing, and toMap writes both columns as absent.
AuditLogModel AuditLogModel::semImagens() const {
  AuditLogModel r(*this);
  r.f_.beforeJson.reset();
  r.f_.afterJson.reset();
  return r;
}

// The first match wins here too: PRECO_DIVERGENCIA gets the colour of the DIVERGENCIA group, not
// that of the PRECO group.
quint32 AuditLogModel::corIcone() const {
  const QString e = f_.evento.toUpper();
  if (containsAny(e, {"CANCEL", "EXCLUSAO", "DELETE", "FALHA"})) return 0xFFEF4444u;
  if (containsAny(e, {"DIVERGENCIA", "DESCONECT", "AVISO"})) return 0xFFF59E0Bu;
  if (containsAny(e, {"NOVO", "CRIADO", "PRECO"})) return 0xFF18B150u;
  return 0xFF2563EBu;
}

QString AuditLogModel::capitalizeFirst(const QString& text) {
  if (text.isEmpty()) return text;
  // The rest of the text keeps its case, unlike with a full title-case conversion.
  return text.left(1).toUpper() + text.mid(1);
}

// Builds the short text in stages: a ready-made summary in the details, then a layout for the kind
// of event, then the first details, then reason or description. Except for cancellations, a layout
// is used only if both of its values are found; otherwise control falls through to the later
// stages.
QString AuditLogModel::detalhesResumo() const {
  const AuditDetails& d = f_.detalhes;
  auto has = [&](const char* key) { return d.contains(QString::fromLatin1(key)); };
  auto get = [&](const char* key) { return textOf(d.value(QString::fromLatin1(key))); };
  // first of the keys present, or nothing
  auto pick = [&](const char* key, const char* fallback, bool fallbackAsMoney) -> std::optional<QString> {
    if (has(key)) return get(key);
    // Only the fallback key gets the currency prefix: valor_total 12.5 gives "R$ 12.5", while
    // valor is shown as stored. A key that is present with a null value still counts as found and
    // gives empty text.
    if (has(fallback)) return fallbackAsMoney ? QStringLiteral("R$ ") + get(fallback) : get(fallback);
    return std::nullopt;
  };

  if (has("resumo_formatado")) return get("resumo_formatado");

  const QString e = f_.evento.toUpper();
  // Tested before the other kinds and returns in either case, so CAIXA_CANCELADO is summarised as
  // a cancellation and not as a cash count.
  if (e.contains(QStringLiteral("CANCEL"))) {
    const std::optional<QString> valor = pick("valor", "valor_total", true);
    QString motivo;
    // The record's own reason has priority over the one in the details; an empty one is passed
    // over.
    if (f_.motivo && !f_.motivo->isEmpty()) {
      motivo = *f_.motivo;
    } else if (has("motivo")) {
      motivo = get("motivo");
    } else {
      motivo = QStringLiteral("Solicitado pelo cliente");
    }
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls a %2 inside the first value would be replaced as well.
    if (valor) return QStringLiteral("Valor: %1\nMotivo: %2").arg(*valor, motivo);
    return QStringLiteral("Motivo: ") + motivo;
  }
  if (containsAny(e, {"DIVERGENCIA", "CAIXA"})) {
    const auto esperado = pick("valor_esperado", "esperado", true);
    const auto contado = pick("valor_contado", "contado", true);
    // CAIXA matches many events that carry no count, and those continue to the generic stage
    // below.
    if (esperado && contado) return QStringLiteral("Valor esperado: %1\nValor contado: %2").arg(*esperado, *contado);
  }
  if (e.contains(QStringLiteral("PRECO"))) {
    const auto anterior = pick("preco_anterior", "de", false);
    const auto atual = pick("preco_atual", "para", false);
    if (anterior && atual) return QStringLiteral("Preço anterior: %1\nPreço atual: %2").arg(*anterior, *atual);
  }
  if (containsAny(e, {"ESTOQUE", "AJUSTE"})) {
    const auto produto = pick("produto", "descricao", false);
    const auto quantidade = pick("quantidade", "ajuste", false);
    if (produto && quantidade) return QStringLiteral("Produto: %1\nQuantidade: %2").arg(*produto, *quantidade);
  }
  if (containsAny(e, {"EXCLUSAO", "DELETE", "INATIVACAO"})) {
    std::optional<QString> codigo = pick("codigo", "codigo_barras", false);
    // The record's own entity id and type stand in for a code and description missing from the
    // details, so this layout also works with empty details.
    if (!codigo) codigo = f_.entidadeId;
    std::optional<QString> descricao = has("descricao") ? std::optional<QString>(get("descricao")) : f_.entidadeTipo;
    if (codigo && descricao) return QStringLiteral("Código: %1\nDescrição: %2").arg(*codigo, *descricao);
  }
  if (!d.isEmpty()) {
    QStringList lines;
    for (const auto& [key, value] : d.entries()) {
      // Keys with a leading underscore are kept out of the text and do not use up one of the two
      // lines.
      if (key.startsWith(QLatin1Char('_'))) continue;
      QString label = key;
      // Key valor_total with value 10 ends up as "Valor total: 10".
      label.replace(QLatin1Char('_'), QLatin1Char(' '));
      lines.append(capitalizeFirst(label) + QStringLiteral(": ") + textOf(value));
      if (lines.size() == 2) break;
    }
    // The list is empty if the details hold nothing but underscore keys; the record's reason or
    // description is then used.
    if (!lines.isEmpty()) return lines.join(QLatin1Char('\n'));
  }
  if (f_.motivo) return *f_.motivo;
  if (f_.descricao) return *f_.descricao;
  return QStringLiteral("Operação registrada com sucesso");
}
