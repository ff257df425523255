/*
 * Converts manifestation events of fiscal documents between rows and records, and keeps the tables
 * that tie event types and statuses to their stored codes and texts. fromMap and toMap both pass
 * through completar, which fills in a missing id, missing XML hashes and missing dates. toMap does
 * so on a copy, leaving the record untouched. Reads are lenient: an unreadable date counts as
 * absent and an unknown status as pending.
 */
#include "models/manifestacao_evento_model.h"

#include <QCryptographicHash>

#include "core/utils/uuid_util.h"

namespace {
// Absent values become a null QVariant, so toMap always writes the same set of keys.
QVariant t(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant b(const std::optional<QByteArray>& v) { return v ? QVariant(*v) : QVariant(); }
// Only a missing or null value counts as absent. Empty text is present, so the value_or defaults
// in fromMap do not replace it.
std::optional<QString> op(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}
// The XML may come as a byte array, as text or as a list of byte values: the list 60, 63 becomes
// the two bytes "<?".
std::optional<QByteArray> bytes(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (v.typeId() == QMetaType::QVariantList) {
    QByteArray out;
    for (const QVariant& x : v.toList()) out.append(static_cast<char>(x.toInt()));
    return out;
  }
  return v.toByteArray();
}
// Text without an offset is taken as local time. Unreadable text gives nothing, and the caller
// chooses the fallback.
std::optional<QDateTime> data(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  QDateTime d = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
  if (!d.isValid()) return std::nullopt;
  return d;
}
// The Z in the format is a literal character, so the conversion to UTC must come first: 10:00 at
// -03:00 is written as 13:00:00.000Z.
QString iso(const QDateTime& d) { return d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")); }
// Gives the SHA-256 digest as 64 lower-case hexadecimal digits.
QString hash(const QByteArray& x) {
  return QString::fromLatin1(QCryptographicHash::hash(x, QCryptographicHash::Sha256).toHex());
}
// Absent counts as 1, the first sequence or attempt. Going through double lets the text "2.0" read
// as 2, which a direct integer conversion would reject; a fraction is dropped.
int inteiro(const QVariant& v) { return v.isValid() && !v.isNull() ? static_cast<int>(v.toDouble()) : 1; }
}  // namespace

namespace ManifestacaoTextos {
QString codigo(TipoEventoManifestacao t) {
  switch (t) {
    case TipoEventoManifestacao::confirmacao:
      return QStringLiteral("210200");
    case TipoEventoManifestacao::ciencia:
      return QStringLiteral("210210");
    case TipoEventoManifestacao::desconhecimento:
      return QStringLiteral("210220");
    case TipoEventoManifestacao::naoRealizada:
      return QStringLiteral("210240");
  }
  // Reached only by a value outside the cases above; it gets the same code fromMap uses as its
  // default. Without a default label, the compiler can warn when a new enumerator has no case.
  return QStringLiteral("210210");
}
QString descricao(TipoEventoManifestacao t) {
  switch (t) {
    case TipoEventoManifestacao::confirmacao:
      return QStringLiteral("Confirmação da Operação");
    case TipoEventoManifestacao::ciencia:
      return QStringLiteral("Ciência da Emissão");
    case TipoEventoManifestacao::desconhecimento:
      return QStringLiteral("Desconhecimento da Operação");
    case TipoEventoManifestacao::naoRealizada:
      return QStringLiteral("Operação Não Realizada");
  }
  return {};
}
// Inverts codigo by trying each type in kTiposManifestacao, so a new type must be in that list to
// be found. The match is exact: "210210" gives ciencia, the same code with a space in front gives
// nothing.
std::optional<TipoEventoManifestacao> tipoDoCodigo(const QString& c) {
  for (TipoEventoManifestacao t : kTiposManifestacao)
    if (codigo(t) == c) return t;
  return std::nullopt;
}
// An authorised or unidentified document takes every event type. A cancelled or denied one takes
// only naoRealizada.
bool aceitaNaSituacao(TipoEventoManifestacao t, SituacaoFiscalNfe situacao) {
  switch (situacao) {
    case SituacaoFiscalNfe::autorizada:
    case SituacaoFiscalNfe::naoIdentificada:
      return true;
    case SituacaoFiscalNfe::cancelada:
    case SituacaoFiscalNfe::denegada:
      switch (t) {
        case TipoEventoManifestacao::ciencia:
        case TipoEventoManifestacao::confirmacao:
        case TipoEventoManifestacao::desconhecimento:
          return false;
        case TipoEventoManifestacao::naoRealizada:
          return true;
      }
  }
  // Values outside the listed situations or types are refused.
  return false;
}
// These texts are what the status column holds, and statusDe compares against them. Changing one
// makes rows already stored under the old text read as pending.
QString status(StatusEventoManifestacao s) {
  switch (s) {
    case StatusEventoManifestacao::pendente:
      return QStringLiteral("PENDENTE");
    case StatusEventoManifestacao::preparando:
      return QStringLiteral("PREPARANDO");
    case StatusEventoManifestacao::enviando:
      return QStringLiteral("ENVIANDO");
    case StatusEventoManifestacao::registrado:
      return QStringLiteral("REGISTRADO");
    case StatusEventoManifestacao::rejeitado:
      return QStringLiteral("REJEITADO");
    case StatusEventoManifestacao::erroComunicacao:
      return QStringLiteral("ERRO_COMUNICACAO");
    case StatusEventoManifestacao::erroProcessamento:
      return QStringLiteral("ERRO_PROCESSAMENTO");
  }
  return QStringLiteral("PENDENTE");
}
// Ignores case and outer spaces: " registrado " gives registrado. A status missing from the list
// below reads as pending, so a new one must be added both here and in status.
StatusEventoManifestacao statusDe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return StatusEventoManifestacao::pendente;
  const QString x = v.toString().trimmed().toUpper();
  for (auto s : {StatusEventoManifestacao::registrado, StatusEventoManifestacao::rejeitado,
                 StatusEventoManifestacao::enviando, StatusEventoManifestacao::preparando,
                 StatusEventoManifestacao::erroComunicacao, StatusEventoManifestacao::erroProcessamento})
    if (status(s) == x) return s;
  // Covers "PENDENTE" itself, which is why the list leaves it out, along with unknown text.
  return StatusEventoManifestacao::pendente;
}
}  // namespace ManifestacaoTextos

// Fills only what is missing, so calling it again changes nothing.
void ManifestacaoDestinatarioEventoModel::completar() {
  if (id.isEmpty()) id = UuidUtil::v7();
  // A hash already present is kept without being compared with the XML. Code that replaces the XML
  // must also clear or renew its hash, or the old one is stored beside the new content.
  if (xmlEnvio && !xmlEnvioHash) xmlEnvioHash = hash(*xmlEnvio);
  if (xmlRetorno && !xmlRetornoHash) xmlRetornoHash = hash(*xmlRetorno);
  // The clock is read once, so the dates filled in by one call are identical.
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  if (!dataEvento.isValid()) dataEvento = agora;
  if (!criadoEm.isValid()) criadoEm = agora;
  if (!atualizadoEm.isValid()) atualizadoEm = agora;
}

ManifestacaoDestinatarioEventoModel ManifestacaoDestinatarioEventoModel::fromMap(const QVariantMap& r) {
  ManifestacaoDestinatarioEventoModel m;
  m.id = r.value(QStringLiteral("id")).toString();
  m.empresaId = r.value(QStringLiteral("empresa_id")).toString();
  m.ambiente = op(r.value(QStringLiteral("ambiente"))).value_or(QStringLiteral("HOMOLOGACAO"));
  m.chaveAcesso = r.value(QStringLiteral("chave_acesso")).toString();
  // This default and the next belong together: they are the code and the description of ciencia.
  m.codigoEvento = op(r.value(QStringLiteral("codigo_evento"))).value_or(QStringLiteral("210210"));
  m.tipoEvento = op(r.value(QStringLiteral("tipo_evento"))).value_or(QStringLiteral("Ciência da Emissão"));
  m.sequencia = inteiro(r.value(QStringLiteral("sequencia")));
  m.tentativa = inteiro(r.value(QStringLiteral("tentativa")));
  // The fallback is applied here, so completar finds this date already valid.
  m.dataEvento = data(r.value(QStringLiteral("data_evento"))).value_or(QDateTime::currentDateTimeUtc());
  m.justificativa = op(r.value(QStringLiteral("justificativa")));
  m.statusEvento = ManifestacaoTextos::statusDe(r.value(QStringLiteral("status_evento")));
  m.protocolo = op(r.value(QStringLiteral("protocolo")));
  m.cstat = op(r.value(QStringLiteral("cstat")));
  m.xmotivo = op(r.value(QStringLiteral("xmotivo")));
  m.xmlEnvio = bytes(r.value(QStringLiteral("xml_envio")));
  m.xmlEnvioHash = op(r.value(QStringLiteral("xml_envio_hash")));
  m.xmlRetorno = bytes(r.value(QStringLiteral("xml_retorno")));
  m.xmlRetornoHash = op(r.value(QStringLiteral("xml_retorno_hash")));
  m.xmlProc = op(r.value(QStringLiteral("xml_proc")));
  m.usuarioId = op(r.value(QStringLiteral("usuario_id")));
  m.usuarioNome = op(r.value(QStringLiteral("usuario_nome")));
  m.tipoErro = op(r.value(QStringLiteral("tipo_erro")));
  m.erroTecnico = op(r.value(QStringLiteral("erro_tecnico")));
  // An absent or unreadable time leaves the field invalid for completar to fill.
  if (auto d = data(r.value(QStringLiteral("criado_em")))) m.criadoEm = *d;
  if (auto d = data(r.value(QStringLiteral("atualizado_em")))) m.atualizadoEm = *d;
  // Must follow the reads above: run earlier, it would see no XML to hash and would give fresh
  // values to fields the row has yet to supply.
  m.completar();
  return m;
}

QVariantMap ManifestacaoDestinatarioEventoModel::toMap() const {
  // The generated id, hashes and times reach only the map. With an empty id each call makes a
  // different one, so call completar on the record first when it must keep the stored values.
  ManifestacaoDestinatarioEventoModel c = *this;
  c.completar();
  return {{QStringLiteral("id"), c.id},
          {QStringLiteral("empresa_id"), c.empresaId},
          {QStringLiteral("ambiente"), c.ambiente},
          {QStringLiteral("chave_acesso"), c.chaveAcesso},
          {QStringLiteral("codigo_evento"), c.codigoEvento},
          {QStringLiteral("tipo_evento"), c.tipoEvento},
          {QStringLiteral("sequencia"), c.sequencia},
          {QStringLiteral("tentativa"), c.tentativa},
          {QStringLiteral("data_evento"), iso(c.dataEvento)},
          {QStringLiteral("justificativa"), t(c.justificativa)},
          {QStringLiteral("status_evento"), ManifestacaoTextos::status(c.statusEvento)},
          {QStringLiteral("protocolo"), t(c.protocolo)},
          {QStringLiteral("cstat"), t(c.cstat)},
          {QStringLiteral("xmotivo"), t(c.xmotivo)},
          {QStringLiteral("xml_envio"), b(c.xmlEnvio)},
          {QStringLiteral("xml_envio_hash"), t(c.xmlEnvioHash)},
          {QStringLiteral("xml_retorno"), b(c.xmlRetorno)},
          {QStringLiteral("xml_retorno_hash"), t(c.xmlRetornoHash)},
          {QStringLiteral("xml_proc"), t(c.xmlProc)},
          {QStringLiteral("usuario_id"), t(c.usuarioId)},
          {QStringLiteral("usuario_nome"), t(c.usuarioNome)},
          {QStringLiteral("tipo_erro"), t(c.tipoErro)},
          {QStringLiteral("erro_tecnico"), t(c.erroTecnico)},
          {QStringLiteral("criado_em"), iso(c.criadoEm)},
          {QStringLiteral("atualizado_em"), iso(c.atualizadoEm)}};
}
