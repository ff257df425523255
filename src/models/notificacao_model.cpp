/*
 * Converts notifications between rows and records, and their enums between values and lowercase
 * names. Reading is lenient: unknown names, broken dates and broken JSON fall back to a default or
 * to absent instead of failing. The read and archived marks are taken from the row but not written
 * back by the map built here, so they have to be stored by other means.
 */
#include "models/notificacao_model.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Turns a name into an enum value through its position in the list, ignoring case and surrounding
// blanks: " ALTA " matches index 2 of the priorities. An absent or unknown name gives the default.
// The list's length is deduced from the array, so adding a name needs no change here.
template <typename E, size_t N>
E nmPorNome(const std::optional<QString>& texto, const char* const (&nomes)[N], E padrao) {
  if (!texto) return padrao;
  const QString t = texto->trimmed();
  for (size_t i = 0; i < N; ++i) {
    if (t.compare(QLatin1String(nomes[i]), Qt::CaseInsensitive) == 0) return static_cast<E>(i);
  }
  return padrao;
}

// Position is the link to the enum in both directions, so each list has to follow the order of its
// enum, counted from zero. Inserting a name in the middle without the same change in the enum
// would shift the meaning of the ones after it.
const char* const kNmCategorias[] = {"fiscal", "financeiro", "estoque", "equipamentos", "vendas", "sistema"};
const char* const kNmPrioridades[] = {"baixa", "media", "alta", "critica"};
const char* const kNmStatus[] = {"pendente", "resolvida", "arquivada"};

// A missing column and a null one both give no value; an empty text is still a value, so the
// defaults applied by callers do not replace it.
std::optional<QString> nmTexto(const QVariantMap& r, const char* col) {
  const QVariant v = r.value(QLatin1String(col));
  if (v.isNull() || !v.isValid()) return std::nullopt;
  return v.toString();
}

// Local time without zone; older rows may carry one.
std::optional<QDateTime> nmData(const QVariantMap& r, const char* col) {
  const auto t = nmTexto(r, col);
  if (!t || t->isEmpty()) return std::nullopt;
  // A text with a zone is converted by the final step: one ending in "Z" is read as UTC and
  // shifted to local time. One without a zone is already taken as local and stays the same.
  QDateTime d = QDateTime::fromString(*t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(*t, Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d.toLocalTime();
}

// Only a JSON object counts; an array or broken text reads as absent.
std::optional<QVariantMap> nmObjeto(const QVariantMap& r, const char* col) {
  const auto t = nmTexto(r, col);
  if (!t || t->isEmpty()) return std::nullopt;
  QJsonParseError erro{};
  const QJsonDocument doc = QJsonDocument::fromJson(t->toUtf8(), &erro);
  // "{}" passes and gives an empty map, while "[1]" and cut-off text give no value.
  if (erro.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object().toVariantMap();
}

// Keeps the same distinction as the reader: no map becomes null, an empty map becomes "{}".
QVariant nmJson(const std::optional<QVariantMap>& m) {
  if (!m) return QVariant();
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*m)).toJson(QJsonDocument::Compact));
}

QVariant nmOpc(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

QString nmIso(const QDateTime& d) { return d.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QVariant nmIsoOpc(const std::optional<QDateTime>& d) { return d ? QVariant(nmIso(*d)) : QVariant(); }

// Any nonzero number counts as true. Null, a missing column and text that is not an integer count
// as false.
bool nmVerdade(const QVariant& v) { return v.isValid() && !v.isNull() && v.toInt() != 0; }

}  // namespace

namespace NotificacaoEnums {
// The enum value is used directly as the index, so a value added to the enum needs its name at the
// same position in the list.
QString nome(NotificacaoCategoria c) { return QLatin1String(kNmCategorias[static_cast<int>(c)]); }
QString nome(NotificacaoPrioridade p) { return QLatin1String(kNmPrioridades[static_cast<int>(p)]); }
QString nome(NotificacaoStatusResolucao s) { return QLatin1String(kNmStatus[static_cast<int>(s)]); }
// Each of the three parsers has its own fallback: here an absent or unknown category becomes the
// system one.
NotificacaoCategoria categoriaFromString(const std::optional<QString>& t) {
  return nmPorNome(t, kNmCategorias, NotificacaoCategoria::sistema);
}
NotificacaoPrioridade prioridadeFromString(const std::optional<QString>& t) {
  return nmPorNome(t, kNmPrioridades, NotificacaoPrioridade::media);
}
NotificacaoStatusResolucao statusFromString(const std::optional<QString>& t) {
  return nmPorNome(t, kNmStatus, NotificacaoStatusResolucao::pendente);
}
// Puts the type name in front, as in "NotificacaoCategoria.fiscal". The parser above does not
// accept this form; it knows only the bare name.
QString textoDe(NotificacaoCategoria c) { return QStringLiteral("NotificacaoCategoria.") + nome(c); }
}  // namespace NotificacaoEnums

// No ids are generated: a row without an id gives a record with an empty one. Absent creation and
// update dates become the moment of reading.
NotificacaoModel NotificacaoModel::fromMap(const QVariantMap& r) {
  NotificacaoModel n;
  n.id = r.value(QStringLiteral("id")).toString();
  n.empresaId = r.value(QStringLiteral("empresa_id")).toString();
  n.filialId = nmTexto(r, "filial_id");
  n.terminalId = nmTexto(r, "terminal_id");
  n.categoria = NotificacaoEnums::categoriaFromString(nmTexto(r, "categoria"));
  n.tipo = nmTexto(r, "tipo").value_or(QStringLiteral("info"));
  n.titulo = r.value(QStringLiteral("titulo")).toString();
  n.mensagem = r.value(QStringLiteral("mensagem")).toString();
  n.prioridade = NotificacaoEnums::prioridadeFromString(nmTexto(r, "prioridade"));
  n.origem = nmTexto(r, "origem").value_or(QStringLiteral("Sistema"));
  n.registroReferenciaId = nmTexto(r, "registro_referencia_id");
  n.registroReferenciaTipo = nmTexto(r, "registro_referencia_tipo");
  n.acaoRota = nmTexto(r, "acao_rota");
  n.acaoParametros = nmObjeto(r, "acao_parametros_json");
  n.acaoLabel = nmTexto(r, "acao_label");
  n.contexto = nmObjeto(r, "contexto_json");
  n.eventFingerprint = nmTexto(r, "event_fingerprint");
  n.statusResolucao = NotificacaoEnums::statusFromString(nmTexto(r, "status_resolucao"));
  n.resolvidoEm = nmData(r, "resolvido_em");
  n.resolvidoPor = nmTexto(r, "resolvido_por");
  n.expiraEm = nmData(r, "expira_em");
  n.criadoEm = nmData(r, "criado_em").value_or(QDateTime::currentDateTime());
  n.atualizadoEm = nmData(r, "atualizado_em").value_or(QDateTime::currentDateTime());
  // The "dest_" column wins whenever the row has it, even when it is null, which then reads as
  // unread. The plain column is used only if the row has no such key.
  n.lida = nmVerdade(r.value(r.contains(QStringLiteral("dest_lida")) ? QStringLiteral("dest_lida") : QStringLiteral("lida")));
  // Has no plain fallback, so a row without this column can be marked as read and still have no
  // reading time.
  n.lidaEm = nmData(r, "dest_lida_em");
  n.arquivada = nmVerdade(r.value(r.contains(QStringLiteral("dest_arquivada")) ? QStringLiteral("dest_arquivada")
                                                                            : QStringLiteral("arquivada")));
  return n;
}

// Leaves out the read mark, its time and the archived mark; a record rebuilt from this map comes
// back unread and not archived.
QVariantMap NotificacaoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("filial_id"), nmOpc(filialId)},
          {QStringLiteral("terminal_id"), nmOpc(terminalId)},
          {QStringLiteral("categoria"), NotificacaoEnums::nome(categoria)},
          {QStringLiteral("tipo"), tipo},
          {QStringLiteral("titulo"), titulo},
          {QStringLiteral("mensagem"), mensagem},
          {QStringLiteral("prioridade"), NotificacaoEnums::nome(prioridade)},
          {QStringLiteral("origem"), origem},
          {QStringLiteral("registro_referencia_id"), nmOpc(registroReferenciaId)},
          {QStringLiteral("registro_referencia_tipo"), nmOpc(registroReferenciaTipo)},
          {QStringLiteral("acao_rota"), nmOpc(acaoRota)},
          {QStringLiteral("acao_parametros_json"), nmJson(acaoParametros)},
          {QStringLiteral("acao_label"), nmOpc(acaoLabel)},
          {QStringLiteral("contexto_json"), nmJson(contexto)},
          {QStringLiteral("event_fingerprint"), nmOpc(eventFingerprint)},
          {QStringLiteral("status_resolucao"), NotificacaoEnums::nome(statusResolucao)},
          {QStringLiteral("resolvido_em"), nmIsoOpc(resolvidoEm)},
          {QStringLiteral("resolvido_por"), nmOpc(resolvidoPor)},
          {QStringLiteral("expira_em"), nmIsoOpc(expiraEm)},
          {QStringLiteral("criado_em"), nmIso(criadoEm)},
          {QStringLiteral("atualizado_em"), nmIso(atualizadoEm)}};
}

// Only the fields set in the argument replace those of the copy. A field left unset means "keep",
// so this cannot clear a date that is already there. Status and resolution time are independent,
// so resolving a notification means passing both, and the update time stays as it was.
NotificacaoModel NotificacaoModel::copyWith(const Alteracoes& a) const {
  NotificacaoModel c = *this;
  if (a.id) c.id = *a.id;
  if (a.lida) c.lida = *a.lida;
  if (a.lidaEm) c.lidaEm = a.lidaEm;
  if (a.resolvidoEm) c.resolvidoEm = a.resolvidoEm;
  if (a.statusResolucao) c.statusResolucao = *a.statusResolucao;
  return c;
}
