/*
 * Turns database rows into CT-e models and back, for the document itself and for its participants,
 * value components, cargo quantities, carried documents and events. Reading is lenient: a missing
 * or unreadable column takes a default, and a missing id gets a new one. Most cleaning of text
 * happens in `toMap`, so a model keeps what was read until it is written. The children of a CT-e
 * come in already loaded through `Filhos`, and its own `toMap` writes the main row only.
 */
#include "models/cte_model.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"

namespace {

// Keeps the id of the row. A missing, null or empty one gets a new UUID v7, so reading the same
// row without an id twice gives two different ids.
QString idDaLinhaCteOuNovo(const QVariant& v) {
  const QString t = v.isValid() && !v.isNull() ? v.toString() : QString();
  return t.isEmpty() ? UuidUtil::v7() : t;
}

// Only a missing or null column is absent. An empty text comes back as a present, empty value, and
// the defaults built on this function depend on that difference.
std::optional<QString> textoOpc(const QVariantMap& r, const char* c) {
  const QVariant v = r.value(QString::fromLatin1(c));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// The default replaces a missing or null column, not an empty one: an `uf` stored as empty text
// stays empty instead of becoming "SP".
QString cteTextoOu(const QVariantMap& r, const char* c, const QString& padrao) {
  return textoOpc(r, c).value_or(padrao);
}

// Goes through double so that a whole number stored as a real or as text like "1500.0" is still
// read. Decimals are cut, not rounded: 1234.9 gives 1234. Above 2^53 a double no longer holds
// every integer exactly. A text that is not a number gives the default instead of an error.
qint64 cteInteiroOu(const QVariantMap& r, const char* c, qint64 padrao) {
  const QVariant v = r.value(QString::fromLatin1(c));
  if (!v.isValid() || v.isNull()) return padrao;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? static_cast<qint64>(d) : padrao;
}

// Text is parsed with a decimal point whatever the system locale, so "12.5" is read while "12,5"
// gives the default.
double cteRealOu(const QVariantMap& r, const char* c, double padrao) {
  const QVariant v = r.value(QString::fromLatin1(c));
  if (!v.isValid() || v.isNull()) return padrao;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? d : padrao;
}

// True for 1 only. A missing column, 0, 2 or a text that is not a number reads as false.
bool umOuNao(const QVariantMap& r, const char* c) { return cteInteiroOu(r, c, 0) == 1; }

// Never leaves a date unset: a missing or unreadable one becomes the moment of reading, so it
// differs between two reads until the row is saved. Use `CteDatas::ler` directly where absence has
// a meaning.
QDateTime cteDataOuAgora(const QVariantMap& r, const char* c) {
  return CteDatas::ler(r.value(QString::fromLatin1(c))).value_or(QDateTime::currentDateTime());
}

// Absent becomes an invalid QVariant, which Qt SQL binds as NULL; a present empty text stays a
// text.
QVariant opc(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
// A text made of spaces only ends up empty, not null.
QVariant aparadoMaiusc(const std::optional<QString>& v) { return v ? QVariant(v->trimmed().toUpper()) : QVariant(); }

// Digits and the upper-case letters of an alphanumeric CNPJ; nothing else.
QString caracteresChave(const QString& t) {
  QString s;
  for (const QChar c : t) {
    // The test against 128 is needed because `isDigit` and `isLetter` also accept digits and
    // letters of other scripts. An accented letter is dropped, not replaced by its plain form.
    // "35.24-ab/1" gives "3524AB1".
    if (c.isDigit() && c.unicode() < 128) s += c;
    else if (c.unicode() < 128 && c.isLetter()) s += c.toUpper();
  }
  return s;
}

}  // namespace

// `outros` leaves the switch and shares the final return, which also answers for a value outside
// the enum. With no default label, the compiler can warn when a new enumerator is not handled.
QString nomeTomadorTipoCte(TomadorTipoCte t) {
  switch (t) {
    case TomadorTipoCte::remetente: return QStringLiteral("remetente");
    case TomadorTipoCte::expedidor: return QStringLiteral("expedidor");
    case TomadorTipoCte::recebedor: return QStringLiteral("recebedor");
    case TomadorTipoCte::destinatario: return QStringLiteral("destinatario");
    case TomadorTipoCte::outros: break;
  }
  return QStringLiteral("outros");
}

// These words are stored in `tipo_papel` and matched again by `tipoPapelCteDeNome`. Changing one
// makes the rows already saved with it read back as `remetente`.
QString nomeTipoPapelCte(TipoPapelCte t) {
  switch (t) {
    case TipoPapelCte::remetente: return QStringLiteral("remetente");
    case TipoPapelCte::destinatario: return QStringLiteral("destinatario");
    case TipoPapelCte::expedidor: return QStringLiteral("expedidor");
    case TipoPapelCte::recebedor: return QStringLiteral("recebedor");
    case TipoPapelCte::tomador: break;
  }
  return QStringLiteral("tomador");
}

// Gives lower-case names, whereas `CteModel::status` is free text that defaults to the upper-case
// "RASCUNHO". The two do not compare equal without a change of case.
QString nomeCteStatus(CteStatus s) {
  switch (s) {
    case CteStatus::rascunho: return QStringLiteral("rascunho");
    case CteStatus::autorizado: return QStringLiteral("autorizado");
    case CteStatus::rejeitado: return QStringLiteral("rejeitado");
    case CteStatus::cancelado: break;
  }
  return QStringLiteral("cancelado");
}

// `CteModel::toMap` stores the numeric value of the enum, so the values of the enumerators are
// part of the stored format and reordering them changes the meaning of saved rows. Null, text that
// is not a number and anything outside 0 to 4 give `remetente`.
TomadorTipoCte tomadorTipoCteDeIndice(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return TomadorTipoCte::remetente;
  bool ok = false;
  const int i = v.toInt(&ok);
  if (!ok || i < 0 || i > 4) return TomadorTipoCte::remetente;
  return static_cast<TomadorTipoCte>(i);
}

// Compares each role with the word that `nomeTipoPapelCte` writes, so the two cannot drift apart.
// The match is exact, including case: "Destinatario" is not recognised and falls back to
// `remetente`. A new role must be added to this list too.
TipoPapelCte tipoPapelCteDeNome(const QVariant& v) {
  const QString t = v.isValid() && !v.isNull() ? v.toString() : QString();
  for (TipoPapelCte p : {TipoPapelCte::remetente, TipoPapelCte::destinatario, TipoPapelCte::expedidor,
                         TipoPapelCte::recebedor, TipoPapelCte::tomador})
    if (t == nomeTipoPapelCte(p)) return p;
  return TipoPapelCte::remetente;
}

namespace CteDatas {

// Converts to local time before formatting because the text carries no zone. On a machine three
// hours behind UTC, 12:00 UTC is written as 09:00:00.000. `ler` takes a text without a zone as
// local time, which brings back the same moment on a machine with the same zone.
QString texto(const QDateTime& dt) {
  const QDateTime l = dt.toLocalTime();
  return l.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Returns nothing for null, blank or unreadable input and leaves the fallback to the caller. A
// value that is already a QDateTime is passed through without parsing.
std::optional<QDateTime> ler(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
  if (!d.isValid()) {
    // microseconds: keep the milliseconds
    const qsizetype ponto = t.indexOf(QLatin1Char('.'));
    // The dot and three digits are kept: with the dot at index 19, the first 23 characters remain
    // and "15.123456" becomes "15.123". A zone suffix after the decimals is cut as well, so such a
    // text is then taken as local time.
    if (ponto > 0) d = QDateTime::fromString(t.left(ponto + 4), Qt::ISODateWithMs);
  }
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace CteDatas

// --- participant

CteParticipanteModel::CteParticipanteModel() : id(UuidUtil::v7()) {}

// Computed at each call; `cnpjCpf` itself stays as it was read. `toMap` stores this normalised
// form.
QString CteParticipanteModel::documento() const { return DocumentNormalizer::normalizeCpfCnpj(cnpjCpf); }

// An absent postal code stays absent, so `toMap` writes null for it and not an empty text.
std::optional<QString> CteParticipanteModel::cepLimpo() const {
  if (!cep) return std::nullopt;
  return DocumentNormalizer::normalizeDigits(*cep);
}

// Takes the texts as stored, without trimming or changing case, since that is done in `toMap`.
// `cnpjCpf` and `razaoSocial` are plain texts, so a missing column leaves them empty and not
// absent.
CteParticipanteModel CteParticipanteModel::fromMap(const QVariantMap& r) {
  CteParticipanteModel p;
  p.id = idDaLinhaCteOuNovo(r.value(QStringLiteral("id")));
  p.cteId = textoOpc(r, "cte_id");
  p.tipoPapel = tipoPapelCteDeNome(r.value(QStringLiteral("tipo_papel")));
  p.pessoaId = textoOpc(r, "pessoa_id");
  p.cnpjCpf = cteTextoOu(r, "cnpj_cpf", {});
  p.inscricaoEstadual = textoOpc(r, "ie");
  p.razaoSocial = cteTextoOu(r, "razao_social", {});
  p.nomeFantasia = textoOpc(r, "nome_fantasia");
  p.telefone = textoOpc(r, "telefone");
  p.email = textoOpc(r, "email");
  p.logradouro = textoOpc(r, "logradouro");
  p.numero = textoOpc(r, "numero");
  p.complemento = textoOpc(r, "complemento");
  p.bairro = textoOpc(r, "bairro");
  // The three fallbacks of code, name and state belong together and should change together. Each
  // one is applied on its own column, only when that column is missing or null.
  p.municipioIbge = cteTextoOu(r, "municipio_ibge", QStringLiteral("3550308"));
  p.municipioNome = cteTextoOu(r, "municipio_nome", QStringLiteral("SÃO PAULO"));
  p.uf = cteTextoOu(r, "uf", QStringLiteral("SP"));
  p.cep = textoOpc(r, "cep");
  p.paisCodigo = static_cast<int>(cteInteiroOu(r, "pais_codigo", 1058));
  p.paisNome = cteTextoOu(r, "pais_nome", QStringLiteral("BRASIL"));
  return p;
}

// Normalises while writing and leaves the model untouched: names and address in upper case, e-mail
// in lower case, phone only trimmed, document and postal code reduced by their own methods. A
// participant read back after saving can therefore differ from the one in memory.
QVariantMap CteParticipanteModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("cte_id"), opc(cteId)},
          {QStringLiteral("tipo_papel"), nomeTipoPapelCte(tipoPapel)},
          {QStringLiteral("pessoa_id"), opc(pessoaId)},
          {QStringLiteral("cnpj_cpf"), documento()},
          {QStringLiteral("ie"), aparadoMaiusc(inscricaoEstadual)},
          {QStringLiteral("razao_social"), razaoSocial.trimmed().toUpper()},
          {QStringLiteral("nome_fantasia"), aparadoMaiusc(nomeFantasia)},
          {QStringLiteral("telefone"), telefone ? QVariant(telefone->trimmed()) : QVariant()},
          {QStringLiteral("email"), email ? QVariant(email->trimmed().toLower()) : QVariant()},
          {QStringLiteral("logradouro"), aparadoMaiusc(logradouro)},
          {QStringLiteral("numero"), aparadoMaiusc(numero)},
          {QStringLiteral("complemento"), aparadoMaiusc(complemento)},
          {QStringLiteral("bairro"), aparadoMaiusc(bairro)},
          {QStringLiteral("municipio_ibge"), municipioIbge.trimmed()},
          {QStringLiteral("municipio_nome"), municipioNome.trimmed().toUpper()},
          {QStringLiteral("uf"), uf.trimmed().toUpper()},
          {QStringLiteral("cep"), opc(cepLimpo())},
          {QStringLiteral("pais_codigo"), paisCodigo},
          {QStringLiteral("pais_nome"), paisNome}};
}

// --- value component, cargo quantity

CteComponenteValorModel::CteComponenteValorModel() : id(UuidUtil::v7()) {}

// The value is in whole cents. Rows without `ordem` all get 1, so they share one position.
CteComponenteValorModel CteComponenteValorModel::fromMap(const QVariantMap& r) {
  CteComponenteValorModel c;
  c.id = idDaLinhaCteOuNovo(r.value(QStringLiteral("id")));
  c.cteId = textoOpc(r, "cte_id");
  c.nome = cteTextoOu(r, "nome", {});
  c.valorCentavos = cteInteiroOu(r, "valor_centavos", 0);
  c.ordem = static_cast<int>(cteInteiroOu(r, "ordem", 1));
  return c;
}

CteQuantidadeCargaModel::CteQuantidadeCargaModel() : id(UuidUtil::v7()) {}

CteQuantidadeCargaModel CteQuantidadeCargaModel::fromMap(const QVariantMap& r) {
  CteQuantidadeCargaModel q;
  q.id = idDaLinhaCteOuNovo(r.value(QStringLiteral("id")));
  q.cteId = textoOpc(r, "cte_id");
  // Both fallbacks satisfy the test in `pesoBrutoKg`: a row that lacks either the unit code or the
  // measure name counts as gross weight there. Changing one of them changes which quantity that
  // method picks.
  q.codigoUnidade = cteTextoOu(r, "codigo_unidade", QStringLiteral("01"));
  q.tipoMedida = cteTextoOu(r, "tipo_medida", QStringLiteral("PESO BRUTO"));
  q.quantidade = cteRealOu(r, "quantidade", 0);
  return q;
}

// --- carried document

CteDocumentoOriginarioModel::CteDocumentoOriginarioModel() : id(UuidUtil::v7()) {}

// Strips separators and spaces at each call. `chaveNfe` keeps the text as read, so compare keys
// through this method.
QString CteDocumentoOriginarioModel::chaveLimpa() const { return caracteresChave(chaveNfe); }

CteDocumentoOriginarioModel CteDocumentoOriginarioModel::fromMap(const QVariantMap& r) {
  CteDocumentoOriginarioModel d;
  d.id = idDaLinhaCteOuNovo(r.value(QStringLiteral("id")));
  d.cteId = textoOpc(r, "cte_id");
  d.tipoDocumento = cteTextoOu(r, "tipo_documento", QStringLiteral("NFE"));
  d.documentoFiscalId = textoOpc(r, "documento_fiscal_id");
  d.chaveNfe = cteTextoOu(r, "chave_nfe", {});
  d.numero = textoOpc(r, "numero");
  d.serie = textoOpc(r, "serie");
  // Stays absent when the column is empty or unreadable, unlike the dates of an event, which fall
  // back to the current time.
  d.dataEmissao = CteDatas::ler(r.value(QStringLiteral("data_emissao")));
  d.valorProdutosCentavos = cteInteiroOu(r, "valor_produtos_centavos", 0);
  d.pesoKg = cteRealOu(r, "peso_kg", 0);
  d.destinatarioNome = textoOpc(r, "destinatario_nome");
  return d;
}

// The key is written in its cleaned form and the issue date as local text; number, series and type
// go out exactly as held.
QVariantMap CteDocumentoOriginarioModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("cte_id"), opc(cteId)},
          {QStringLiteral("tipo_documento"), tipoDocumento},
          {QStringLiteral("documento_fiscal_id"), opc(documentoFiscalId)},
          {QStringLiteral("chave_nfe"), chaveLimpa()},
          {QStringLiteral("numero"), opc(numero)},
          {QStringLiteral("serie"), opc(serie)},
          {QStringLiteral("data_emissao"), dataEmissao ? QVariant(CteDatas::texto(*dataEmissao)) : QVariant()},
          {QStringLiteral("valor_produtos_centavos"), valorProdutosCentavos},
          {QStringLiteral("peso_kg"), pesoKg},
          {QStringLiteral("destinatario_nome"),
           destinatarioNome ? QVariant(destinatarioNome->trimmed()) : QVariant()}};
}

// --- event

CteEventoModel::CteEventoModel() : id(UuidUtil::v7()) {}

// An event keeps its CT-e id as a plain text: a missing column gives an empty one, where the other
// child models hold an absent value.
CteEventoModel CteEventoModel::fromMap(const QVariantMap& r) {
  CteEventoModel e;
  e.id = idDaLinhaCteOuNovo(r.value(QStringLiteral("id")));
  e.cteId = cteTextoOu(r, "cte_id", {});
  e.tipoEvento = cteTextoOu(r, "tipo_evento", {});
  e.descricaoEvento = cteTextoOu(r, "descricao_evento", {});
  e.sequenciaEvento = static_cast<int>(cteInteiroOu(r, "sequencia_evento", 1));
  // An event with no readable date is dated at the moment of reading, and `toMap` then writes that
  // time as if it had been stored.
  e.dataEvento = cteDataOuAgora(r, "data_evento");
  e.justificativa = textoOpc(r, "justificativa");
  e.correcaoTexto = textoOpc(r, "correcao_texto");
  e.protocolo = textoOpc(r, "protocolo");
  e.cstat = textoOpc(r, "cstat");
  e.xmotivo = textoOpc(r, "xmotivo");
  e.xmlEnvio = textoOpc(r, "xml_envio");
  e.xmlRetorno = textoOpc(r, "xml_retorno");
  e.xmlProc = textoOpc(r, "xml_proc");
  e.criadoEm = cteDataOuAgora(r, "criado_em");
  return e;
}

// The texts of the event and its three XML fields are written without trimming or change of case,
// unlike those of a participant.
QVariantMap CteEventoModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("cte_id"), cteId},
          {QStringLiteral("tipo_evento"), tipoEvento},
          {QStringLiteral("descricao_evento"), descricaoEvento},
          {QStringLiteral("sequencia_evento"), sequenciaEvento},
          {QStringLiteral("data_evento"), CteDatas::texto(dataEvento)},
          {QStringLiteral("justificativa"), opc(justificativa)},
          {QStringLiteral("correcao_texto"), opc(correcaoTexto)},
          {QStringLiteral("protocolo"), opc(protocolo)},
          {QStringLiteral("cstat"), opc(cstat)},
          {QStringLiteral("xmotivo"), opc(xmotivo)},
          {QStringLiteral("xml_envio"), opc(xmlEnvio)},
          {QStringLiteral("xml_retorno"), opc(xmlRetorno)},
          {QStringLiteral("xml_proc"), opc(xmlProc)},
          {QStringLiteral("criado_em"), CteDatas::texto(criadoEm)}};
}

// --- the CT-e

CteModel::CteModel() : id(UuidUtil::v7()) {
  // A new participant starts with one fixed role, so the recipient needs its own set here.
  // `fromMap` later replaces the whole object, and the role then comes from the participant passed
  // in.
  destinatario.tipoPapel = TipoPapelCte::destinatario;
}

// Returns the first quantity that matches by name or by code, not a sum. With a first row "CUBADO"
// / "02" / 800 and a second "PESO BRUTO" / "01" / 500, the result is 500. The name test is
// case-sensitive, so "Peso Bruto" matches through its code only. Without a match the weight is 0.
double CteModel::pesoBrutoKg() const {
  for (const CteQuantidadeCargaModel& q : quantidades)
    if (q.tipoMedida.contains(QLatin1String("BRUTO")) || q.codigoUnidade == QLatin1String("01")) return q.quantidade;
  return 0;
}

// Resolves who pays from `tomadorTipo`. An optional party that is not there is replaced: shipper
// by sender, receiver by recipient, other by sender, so there is always a participant to return.
// The reference points into this model, so it must not outlive it or be kept across a change of
// that participant.
const CteParticipanteModel& CteModel::tomador() const {
  switch (tomadorTipo) {
    case TomadorTipoCte::remetente: return remetente;
    case TomadorTipoCte::expedidor: return expedidor ? *expedidor : remetente;
    case TomadorTipoCte::recebedor: return recebedor ? *recebedor : destinatario;
    case TomadorTipoCte::destinatario: return destinatario;
    case TomadorTipoCte::outros: break;
  }
  return tomadorOutros ? *tomadorOutros : remetente;
}

// The status is always replaced, the other fields only when given. Nothing can be cleared this
// way: a `cstat` and `xmotivo` from an earlier answer stay unless new ones come with the change.
// Id and children are copied unchanged.
CteModel CteModel::copyWith(const QString& novoStatus, const Alteracao& a) const {
  CteModel c = *this;
  c.status = novoStatus;
  if (a.cstat) c.cstat = a.cstat;
  if (a.dataAutorizacao) c.dataAutorizacao = a.dataAutorizacao;
  if (a.protocolo) c.protocolo = a.protocolo;
  if (a.xmlAssinado) c.xmlAssinado = a.xmlAssinado;
  if (a.xmlOriginal) c.xmlOriginal = a.xmlOriginal;
  if (a.xmlProc) c.xmlProc = a.xmlProc;
  if (a.xmotivo) c.xmotivo = a.xmotivo;
  // Stamped on every copy, even when only the status was passed; `toMap` does not renew this time
  // by itself.
  c.atualizadoEm = QDateTime::currentDateTime();
  return c;
}

// Combines the main row with children loaded beforehand. The children are taken as given, with no
// check that their `cteId` matches this id. Columns that cannot be read take their defaults, so a
// damaged number does not stop the CT-e from loading.
CteModel CteModel::fromMap(const QVariantMap& r, const Filhos& f) {
  CteModel c;
  c.id = idDaLinhaCteOuNovo(r.value(QStringLiteral("id")));
  c.empresaId = textoOpc(r, "empresa_id");
  c.filialId = textoOpc(r, "filial_id");
  c.viagemId = textoOpc(r, "viagem_id");
  c.numero = cteInteiroOu(r, "numero", 1);
  c.serie = cteTextoOu(r, "serie", QStringLiteral("1"));
  c.modelo = cteTextoOu(r, "modelo", QStringLiteral("57"));
  c.versao = cteTextoOu(r, "versao", QStringLiteral("4.00"));
  c.ambiente = cteTextoOu(r, "ambiente", QStringLiteral("2"));
  c.tipoCte = static_cast<int>(cteInteiroOu(r, "tipo_cte", 0));
  c.tipoServico = static_cast<int>(cteInteiroOu(r, "tipo_servico", 0));
  c.modal = cteTextoOu(r, "modal", QStringLiteral("01"));
  c.formaEmissao = cteTextoOu(r, "forma_emissao", QStringLiteral("1"));
  c.dataEmissao = cteDataOuAgora(r, "data_emissao");
  c.cfopId = textoOpc(r, "cfop_id");
  c.cfopCodigo = cteTextoOu(r, "cfop_codigo", QStringLiteral("5353"));
  c.naturezaOperacao = cteTextoOu(r, "natureza_operacao", QStringLiteral("TRANSPORTE"));
  c.municipioInicioIbge = cteTextoOu(r, "municipio_inicio_ibge", QStringLiteral("3550308"));
  c.municipioInicioNome = cteTextoOu(r, "municipio_inicio_nome", QStringLiteral("SÃO PAULO"));
  c.ufInicio = cteTextoOu(r, "uf_inicio", QStringLiteral("SP"));
  c.municipioFimIbge = cteTextoOu(r, "municipio_fim_ibge", QStringLiteral("3550308"));
  c.municipioFimNome = cteTextoOu(r, "municipio_fim_nome", QStringLiteral("SÃO PAULO"));
  c.ufFim = cteTextoOu(r, "uf_fim", QStringLiteral("SP"));
  c.retira = umOuNao(r, "retira");
  // Selects which of the participants below `tomador()` returns; `tomador_id` plays no part in
  // that choice.
  c.tomadorTipo = tomadorTipoCteDeIndice(r.value(QStringLiteral("tomador_tipo")));
  c.tomadorId = textoOpc(r, "tomador_id");
  // Replaces the participants set up by the constructor, including the role it gave the recipient.
  c.remetente = f.remetente;
  c.destinatario = f.destinatario;
  c.expedidor = f.expedidor;
  c.recebedor = f.recebedor;
  c.tomadorOutros = f.tomadorOutros;
  c.documentos = f.documentos;
  c.valorTotalCargaCentavos = cteInteiroOu(r, "valor_total_carga_centavos", 0);
  c.produtoPredominante = cteTextoOu(r, "produto_predominante", QStringLiteral("CARGA DIVERSA"));
  c.outrasCaracteristicas = textoOpc(r, "outras_caracteristicas");
  c.quantidades = f.quantidades;
  // Totals are read as stored and not recomputed: neither the amount receivable nor the total is
  // checked against `componentes`.
  c.valorTotalPrestacaoCentavos = cteInteiroOu(r, "valor_total_prestacao_centavos", 0);
  c.valorAReceberCentavos = cteInteiroOu(r, "valor_a_receber_centavos", 0);
  c.componentes = f.componentes;
  c.cstIcms = cteTextoOu(r, "cst_icms", QStringLiteral("00"));
  // The 12 applies when the column is missing, null or not a number. A stored 0 stays 0.
  c.aliquotaIcms = cteRealOu(r, "aliquota_icms", 12.0);
  c.baseCalculoIcmsCentavos = cteInteiroOu(r, "base_calculo_icms_centavos", 0);
  c.valorIcmsCentavos = cteInteiroOu(r, "valor_icms_centavos", 0);
  c.reducaoBaseIcms = cteRealOu(r, "reducao_base_icms", 0);
  c.cstIbsCbs = textoOpc(r, "cst_ibs_cbs");
  c.aliquotaIbs = cteRealOu(r, "aliquota_ibs", 0);
  c.aliquotaCbs = cteRealOu(r, "aliquota_cbs", 0);
  c.valorIbsCentavos = cteInteiroOu(r, "valor_ibs_centavos", 0);
  c.valorCbsCentavos = cteInteiroOu(r, "valor_cbs_centavos", 0);
  c.rntrc = cteTextoOu(r, "rntrc", {});
  c.ciot = textoOpc(r, "ciot");
  c.veiculoTracaoPlaca = textoOpc(r, "veiculo_tracao_placa");
  c.veiculoTracaoRenavam = textoOpc(r, "veiculo_tracao_renavam");
  c.veiculoTracaoUf = textoOpc(r, "veiculo_tracao_uf");
  c.seguroResponsavel = cteTextoOu(r, "seguro_responsavel", QStringLiteral("1"));
  c.seguradoraNome = textoOpc(r, "seguradora_nome");
  c.seguradoraCnpj = textoOpc(r, "seguradora_cnpj");
  c.seguroNumeroApolice = textoOpc(r, "seguro_numero_apolice");
  c.seguroNumeroAverbacao = textoOpc(r, "seguro_numero_averbacao");
  c.status = cteTextoOu(r, "status", QStringLiteral("RASCUNHO"));
  // Kept as stored here and reduced to digits and letters only in `toMap`, so the key in memory
  // may still hold separators.
  c.chaveAcesso = cteTextoOu(r, "chave_acesso", {});
  c.codigoNumerico = textoOpc(r, "codigo_numerico");
  c.digitoVerificador = textoOpc(r, "digito_verificador");
  c.protocolo = textoOpc(r, "protocolo");
  c.cstat = textoOpc(r, "cstat");
  c.xmotivo = textoOpc(r, "xmotivo");
  // Must be able to stay absent: with the fallback to the current time used for the other dates, a
  // draft would appear to have an authorisation date.
  c.dataAutorizacao = CteDatas::ler(r.value(QStringLiteral("data_autorizacao")));
  c.xmlOriginal = textoOpc(r, "xml_original");
  c.xmlAssinado = textoOpc(r, "xml_assinado");
  c.xmlProc = textoOpc(r, "xml_proc");
  c.dactePdf = textoOpc(r, "dacte_pdf");
  c.contaReceberId = textoOpc(r, "conta_receber_id");
  c.eventos = f.eventos;
  c.informacoesAdicionais = textoOpc(r, "informacoes_adicionais");
  c.criadoEm = cteDataOuAgora(r, "criado_em");
  c.atualizadoEm = cteDataOuAgora(r, "atualizado_em");
  return c;
}

// Holds the columns of the CT-e row alone. Participants, documents, quantities, components and
// events are left out, so saving this map does not save a change made to them.
QVariantMap CteModel::toMap() const {
  QVariantMap m;
  const auto p = [&m](const char* k, const QVariant& v) { m.insert(QString::fromLatin1(k), v); };
  p("id", id);
  p("empresa_id", opc(empresaId));
  p("filial_id", opc(filialId));
  p("viagem_id", opc(viagemId));
  p("numero", numero);
  p("serie", serie);
  p("modelo", modelo);
  p("versao", versao);
  p("ambiente", ambiente);
  p("tipo_cte", tipoCte);
  p("tipo_servico", tipoServico);
  p("modal", modal);
  p("forma_emissao", formaEmissao);
  p("data_emissao", CteDatas::texto(dataEmissao));
  p("cfop_id", opc(cfopId));
  p("cfop_codigo", cfopCodigo);
  p("natureza_operacao", naturezaOperacao);
  p("municipio_inicio_ibge", municipioInicioIbge);
  p("municipio_inicio_nome", municipioInicioNome);
  p("uf_inicio", ufInicio);
  p("municipio_fim_ibge", municipioFimIbge);
  p("municipio_fim_nome", municipioFimNome);
  p("uf_fim", ufFim);
  // Written as 1 or 0, the form `umOuNao` reads back.
  p("retira", retira ? 1 : 0);
  // Stored as a number and read through `tomadorTipoCteDeIndice`, whereas a participant's role is
  // stored as a word.
  p("tomador_tipo", static_cast<int>(tomadorTipo));
  p("tomador_id", opc(tomadorId));
  p("valor_total_carga_centavos", valorTotalCargaCentavos);
  p("produto_predominante", produtoPredominante);
  p("outras_caracteristicas", opc(outrasCaracteristicas));
  p("valor_total_prestacao_centavos", valorTotalPrestacaoCentavos);
  p("valor_a_receber_centavos", valorAReceberCentavos);
  p("cst_icms", cstIcms);
  p("aliquota_icms", aliquotaIcms);
  p("base_calculo_icms_centavos", baseCalculoIcmsCentavos);
  p("valor_icms_centavos", valorIcmsCentavos);
  p("reducao_base_icms", reducaoBaseIcms);
  p("cst_ibs_cbs", opc(cstIbsCbs));
  p("aliquota_ibs", aliquotaIbs);
  p("aliquota_cbs", aliquotaCbs);
  p("valor_ibs_centavos", valorIbsCentavos);
  p("valor_cbs_centavos", valorCbsCentavos);
  p("rntrc", rntrc);
  p("ciot", opc(ciot));
  p("veiculo_tracao_placa", opc(veiculoTracaoPlaca));
  p("veiculo_tracao_renavam", opc(veiculoTracaoRenavam));
  p("veiculo_tracao_uf", opc(veiculoTracaoUf));
  p("seguro_responsavel", seguroResponsavel);
  p("seguradora_nome", opc(seguradoraNome));
  p("seguradora_cnpj", opc(seguradoraCnpj));
  p("seguro_numero_apolice", opc(seguroNumeroApolice));
  p("seguro_numero_averbacao", opc(seguroNumeroAverbacao));
  p("status", status);
  // Only the access key is cleaned; the numeric code and the check digit are written as held and
  // are not compared with it.
  p("chave_acesso", caracteresChave(chaveAcesso));
  p("codigo_numerico", opc(codigoNumerico));
  p("digito_verificador", opc(digitoVerificador));
  p("protocolo", opc(protocolo));
  p("cstat", opc(cstat));
  p("xmotivo", opc(xmotivo));
  p("data_autorizacao", dataAutorizacao ? QVariant(CteDatas::texto(*dataAutorizacao)) : QVariant());
  p("xml_original", opc(xmlOriginal));
  // Has to go out character for character, since trimming or changing case in a signed XML would
  // break its signature.
  p("xml_assinado", opc(xmlAssinado));
  p("xml_proc", opc(xmlProc));
  p("dacte_pdf", opc(dactePdf));
  p("conta_receber_id", opc(contaReceberId));
  p("informacoes_adicionais", opc(informacoesAdicionais));
  // A creation time that `fromMap` filled in for a missing column becomes permanent once this map
  // is saved.
  p("criado_em", CteDatas::texto(criadoEm));
  p("atualizado_em", CteDatas::texto(atualizadoEm));
  return m;
}
