/*
 * Keeps the state of DF-e synchronisation per company and environment, and the record of each run,
 * in the form their rows use. The state is created by criar or read by fromMap, and goes back
 * through toMap; the run record is only written here. Both share the same text helpers, which give
 * every NSU at least 15 digits and every time one UTC form. The state also carries a lock with an
 * owner and an expiry, which lockAtivo judges against a time given by the caller.
 */
#include "models/dfe_sincronizacao_model.h"

#include "core/utils/uuid_util.h"

namespace {
// Unset optionals become an invalid QVariant, which is stored as null.
QVariant texto(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant data(const std::optional<QDateTime>& v) { return v ? QVariant(DfeSyncTextos::isoUtc(*v)) : QVariant(); }
// Null becomes nullopt, but an empty text stays a value; lockAtivo therefore checks the owner for
// emptiness as well.
std::optional<QString> textoOpcional(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}
}  // namespace

namespace DfeSyncTextos {

// statusDe compares with these names, so a changed text no longer matches rows already stored
// under the old one.
QString status(StatusDfeSync s) {
  switch (s) {
    case StatusDfeSync::idle:
      return QStringLiteral("IDLE");
    case StatusDfeSync::sincronizando:
      return QStringLiteral("SINCRONIZANDO");
    case StatusDfeSync::aguardandoIntervalo:
      return QStringLiteral("AGUARDANDO_INTERVALO");
    case StatusDfeSync::erroComunicacao:
      return QStringLiteral("ERRO_COMUNICACAO");
    case StatusDfeSync::erroProcessamento:
      return QStringLiteral("ERRO_PROCESSAMENTO");
    case StatusDfeSync::consumoIndevido:
      return QStringLiteral("CONSUMO_INDEVIDO");
  }
  return QStringLiteral("IDLE");
}

// idle is not in the list because it is the fallback: its own name, empty text and unknown text
// all end there. A new status has to be listed here to be read back.
StatusDfeSync statusDe(const QString& texto) {
  const QString t = texto.trimmed().toUpper();
  for (StatusDfeSync s :
       {StatusDfeSync::sincronizando, StatusDfeSync::aguardandoIntervalo, StatusDfeSync::erroComunicacao,
        StatusDfeSync::erroProcessamento, StatusDfeSync::consumoIndevido})
    if (t == status(s)) return s;
  return StatusDfeSync::idle;
}

// Keeps the ASCII digits and pads with zeros on the left: "42" becomes "000000000000042", and an
// empty text becomes fifteen zeros. At equal length, text order is the same as numeric order. A
// value longer than 15 digits is not cut.
QString nsu15(const QString& nsu) {
  QString d;
  // isDigit alone also accepts digits of other scripts, hence the limit to ASCII.
  for (QChar c : nsu)
    if (c.isDigit() && c.unicode() < 128) d += c;
  return d.rightJustified(15, u'0');
}

// one fixed UTC form, so that the lock's expiry compares as text in SQL
QString isoUtc(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")); }

// Null, blank and unreadable values all give nullopt. Milliseconds are tried first, then the plain
// ISO form. A text ending in Z is read as UTC, one with no zone as local time.
std::optional<QDateTime> lerData(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  const QString s = v.toString().trimmed();
  if (s.isEmpty()) return std::nullopt;
  QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
  if (!t.isValid()) return std::nullopt;
  return t;
}

}  // namespace DfeSyncTextos

using namespace DfeSyncTextos;

// Both stamps take the caller's time, so a new state shows equal creation and update times. The
// members not set here keep their declared defaults.
DfeSincronizacaoEstadoModel DfeSincronizacaoEstadoModel::criar(const QString& empresaId, const QString& ambiente,
                                                               const QDateTime& agora) {
  DfeSincronizacaoEstadoModel e;
  e.id = UuidUtil::v7();
  e.empresaId = empresaId;
  e.ambiente = ambiente;
  e.criadoEm = agora;
  e.atualizadoEm = agora;
  return e;
}

// A lock counts only with a non-empty owner and an expiry still ahead. The comparison is strict:
// one expiring at 10:00:00.000 is already free at that instant. QDateTime compares moments, so
// agora may be in local time or UTC.
bool DfeSincronizacaoEstadoModel::lockAtivo(const QDateTime& agora) const {
  return lockOwner && !lockOwner->isEmpty() && lockExpiraEm && agora < *lockExpiraEm;
}

DfeSincronizacaoEstadoModel DfeSincronizacaoEstadoModel::fromMap(const QVariantMap& r) {
  DfeSincronizacaoEstadoModel e;
  e.id = r.value(QStringLiteral("id")).toString();
  // A row without an id gets a new one on each read.
  if (e.id.isEmpty()) e.id = UuidUtil::v7();
  e.empresaId = r.value(QStringLiteral("empresa_id")).toString();
  e.ambiente = r.value(QStringLiteral("ambiente"), QStringLiteral("HOMOLOGACAO")).toString();
  // A missing or null NSU leaves the member's default untouched; a present one is normalised to
  // the padded form.
  if (r.contains(QStringLiteral("ultimo_nsu")) && !r.value(QStringLiteral("ultimo_nsu")).isNull())
    e.ultimoNsu = nsu15(r.value(QStringLiteral("ultimo_nsu")).toString());
  if (r.contains(QStringLiteral("maior_nsu")) && !r.value(QStringLiteral("maior_nsu")).isNull())
    e.maiorNsu = nsu15(r.value(QStringLiteral("maior_nsu")).toString());
  e.ultimaConsultaEm = lerData(r.value(QStringLiteral("ultima_consulta_em")));
  e.ultimaConsultaSucessoEm = lerData(r.value(QStringLiteral("ultima_consulta_sucesso_em")));
  e.ultimoCstat = textoOpcional(r.value(QStringLiteral("ultimo_cstat")));
  e.ultimoXmotivo = textoOpcional(r.value(QStringLiteral("ultimo_xmotivo")));
  e.status = statusDe(r.value(QStringLiteral("status")).toString());
  const QVariant versao = r.value(QStringLiteral("versao"));
  // Without a stored version counting starts at 1. Going through double accepts a number kept as a
  // real, and any fraction is dropped: 3.0 gives 3.
  e.versao = versao.isNull() || !versao.isValid() ? 1 : static_cast<int>(versao.toDouble());
  e.lockOwner = textoOpcional(r.value(QStringLiteral("lock_owner")));
  e.lockAdquiridoEm = lerData(r.value(QStringLiteral("lock_adquirido_em")));
  e.lockExpiraEm = lerData(r.value(QStringLiteral("lock_expira_em")));
  // The clock is read once, so a row lacking both stamps gets the same time in each.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  e.criadoEm = lerData(r.value(QStringLiteral("criado_em"))).value_or(agora);
  e.atualizadoEm = lerData(r.value(QStringLiteral("atualizado_em"))).value_or(agora);
  return e;
}

// Normalises the NSUs again, since the members may have been assigned directly. The status
// function is qualified because the member of the same name hides it inside the class. Stamps and
// version go out as held: advancing them is up to the caller.
QVariantMap DfeSincronizacaoEstadoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("ultimo_nsu"), nsu15(ultimoNsu)},
          {QStringLiteral("maior_nsu"), nsu15(maiorNsu)},
          {QStringLiteral("ultima_consulta_em"), data(ultimaConsultaEm)},
          {QStringLiteral("ultima_consulta_sucesso_em"), data(ultimaConsultaSucessoEm)},
          {QStringLiteral("ultimo_cstat"), texto(ultimoCstat)},
          {QStringLiteral("ultimo_xmotivo"), texto(ultimoXmotivo)},
          {QStringLiteral("status"), DfeSyncTextos::status(this->status)},
          {QStringLiteral("versao"), versao},
          {QStringLiteral("lock_owner"), texto(lockOwner)},
          {QStringLiteral("lock_adquirido_em"), data(lockAdquiridoEm)},
          {QStringLiteral("lock_expira_em"), data(lockExpiraEm)},
          {QStringLiteral("criado_em"), isoUtc(criadoEm)},
          {QStringLiteral("atualizado_em"), isoUtc(atualizadoEm)}};
}

// An empty id is replaced in the map only, not in the object, so two calls would describe two
// different runs; set the id beforehand if it is needed later. The creation time falls back to now
// in the same way. documentos_duplicados is always written as 0, and the start and end times are
// converted without a validity check.
QVariantMap DfeSincronizacaoModel::toMap() const {
  return {{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("ambiente"), ambiente},
          {QStringLiteral("iniciada_em"), isoUtc(iniciadaEm)},
          {QStringLiteral("finalizada_em"), isoUtc(finalizadaEm)},
          {QStringLiteral("nsu_inicial"), nsu15(nsuInicial)},
          {QStringLiteral("nsu_final"), nsu15(nsuFinal)},
          {QStringLiteral("max_nsu"), nsu15(maxNsu)},
          {QStringLiteral("documentos_recebidos"), documentosRecebidos},
          {QStringLiteral("documentos_novos"), documentosNovos},
          {QStringLiteral("documentos_duplicados"), 0},
          {QStringLiteral("documentos_com_erro"), documentosComErro},
          {QStringLiteral("cstat"), cstat},
          {QStringLiteral("xmotivo"), xmotivo},
          {QStringLiteral("resultado"), resultado},
          {QStringLiteral("tipo_erro"), texto(tipoErro)},
          {QStringLiteral("erro_tecnico"), texto(erroTecnico)},
          {QStringLiteral("criado_em"), isoUtc(criadoEm.isValid() ? criadoEm : QDateTime::currentDateTimeUtc())}};
}
