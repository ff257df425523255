/*
 * Converts cargo manifests and their parts between C++ structs and table rows held as QVariantMap,
 * and answers small questions about a manifest. The helpers in the unnamed namespace set the
 * reading rules: an absent or null column becomes a default, an empty optional or the current
 * time, while a text in a numeric column throws. Keys, documents and names are cleaned in the
 * toMap() methods, not on reading, so a struct may hold raw text until it is written. Child rows
 * travel apart: documents are read before the town that takes them, and drivers, towns and events
 * before the manifest.
 */
#include "models/mdfe_model.h"

#include <QTimeZone>

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"

namespace {

// A missing, null or empty id gets a fresh UUID, so reading the same row without an id twice gives
// two different ids.
QString idOuNovo(const QVariant& v) {
  const QString t = v.isValid() && !v.isNull() ? v.toString() : QString();
  return t.isEmpty() ? UuidUtil::v7() : t;
}

// A column counts as present only when the key exists and holds a valid, non-null value. An empty
// text is present, so the defaults of the readers below do not replace it.
bool presente(const QVariantMap& r, const char* chave) {
  const auto it = r.constFind(QString::fromLatin1(chave));
  return it != r.constEnd() && it->isValid() && !it->isNull();
}

// The default covers an absent or null column only: with "1" as default, a null serie reads as "1"
// but an empty one stays empty.
QString textoOu(const QVariantMap& r, const char* chave, const QString& padrao) {
  return presente(r, chave) ? r.value(QString::fromLatin1(chave)).toString() : padrao;
}

// Keeps the difference between no value (nullopt) and an empty text, which opc() then writes back
// the same way.
std::optional<QString> textoOpc(const QVariantMap& r, const char* chave) {
  if (!presente(r, chave)) return std::nullopt;
  return r.value(QString::fromLatin1(chave)).toString();
}

// An empty optional becomes an invalid QVariant under its key. The key stays in the map, and
// presente() reads such a value as absent again.
QVariant opc(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// A text of blanks only becomes an empty text here, not an absent value.
QVariant opcAparado(const std::optional<QString>& v) { return v ? QVariant(v->trimmed()) : QVariant(); }

// The optional dates share the text form of the required ones, so MdfeDatas::ler() can read both.
QVariant dataOpc(const std::optional<QDateTime>& d) { return d ? QVariant(MdfeDatas::texto(*d)) : QVariant(); }

// Numbers stored by the program; a text there is a corrupted row, not a value to guess.
bool ehNumero(const QVariant& v) {
  // The test is on the stored type, not on whether the content could be converted: the text "12"
  // is refused, and so is a bool.
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
      return true;
    default:
      return false;
  }
}

// An absent or null column gives the default; a present value that is not a number throws instead
// of falling back, so a damaged row is not mistaken for a zero.
qint64 inteiro(const QVariantMap& r, const char* chave, qint64 padrao) {
  if (!presente(r, chave)) return padrao;
  const QVariant v = r.value(QString::fromLatin1(chave));
  if (!ehNumero(v))
    throw AppException(QStringLiteral("Valor não numérico na coluna %1 do MDF-e: %2")
                           .arg(QString::fromLatin1(chave), v.toString()));
  // Floating point columns are accepted and cut towards zero: 12.9 gives 12 and -12.9 gives -12.
  return static_cast<qint64>(std::trunc(v.toDouble()));
}

// Same rule as inteiro(), but the fraction is kept; used for the weights in kilograms.
double real(const QVariantMap& r, const char* chave, double padrao) {
  if (!presente(r, chave)) return padrao;
  const QVariant v = r.value(QString::fromLatin1(chave));
  if (!ehNumero(v))
    throw AppException(QStringLiteral("Valor não numérico na coluna %1 do MDF-e: %2")
                           .arg(QString::fromLatin1(chave), v.toString()));
  return v.toDouble();
}

// For dates the model must have. An unreadable text also ends up as the current time, because
// ler() reports it just like an absent one; where that would mislead, call ler() directly and keep
// the optional.
QDateTime dataOuAgora(const QVariantMap& r, const char* chave) {
  return MdfeDatas::ler(r.value(QString::fromLatin1(chave))).value_or(QDateTime::currentDateTime());
}

}  // namespace

namespace MdfeDatas {

// A time in another zone is first converted to the machine's local time, since the text carries no
// offset: 12:00 at -05:00 is written as 14:00 on a machine at -03:00. Reading it back gives the
// same instant only under the same local zone.
QString texto(const QDateTime& dt) {
  // UTC can be expressed by the time spec or by a QTimeZone object, so both are tested. The "Z" is
  // added by hand because the format has no zone part; without it the text would be read back as
  // local time.
  if (dt.timeSpec() == Qt::UTC || dt.timeZone() == QTimeZone::utc())
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> ler(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  // A value that is already a QDateTime skips the text parsing and so keeps its own time zone.
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
  const QString t = v.toString().trimmed();
  // A blank text means no date, the same as a null column.
  if (t.isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
  // Parsing failure is reported as an empty optional, not an exception, which leaves the choice of
  // a fallback to the caller.
  if (!d.isValid()) return std::nullopt;
  return d;
}

}  // namespace MdfeDatas

QString mdfeCaracteres(const QString& texto) { return DocumentNormalizer::documentCharacters(texto); }

// --- driver

MdfeCondutorModel::MdfeCondutorModel() : id(UuidUtil::v7()) {}

MdfeCondutorModel::MdfeCondutorModel(QString nomeCondutor, QString cpfCondutor)
    : id(UuidUtil::v7()), nome(std::move(nomeCondutor)), cpf(std::move(cpfCondutor)) {}

// The CPF is reduced to its digits and the name is trimmed in the map alone; the struct keeps what
// was typed. The map has no manifest id, so the link has to come from whoever stores the row.
QVariantMap MdfeCondutorModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("motorista_id"), opc(motoristaId)},
          {QStringLiteral("nome"), nome.trimmed()},
          {QStringLiteral("cpf"), DocumentNormalizer::normalizeDigits(cpf)}};
}

// The constructor has already made an id, which idOuNovo() overwrites with the row's or with
// another new one. Name and CPF are taken as stored, with no clean-up.
MdfeCondutorModel MdfeCondutorModel::fromMap(const QVariantMap& r) {
  MdfeCondutorModel c;
  c.id = idOuNovo(r.value(QStringLiteral("id")));
  c.motoristaId = textoOpc(r, "motorista_id");
  c.nome = textoOu(r, "nome", {});
  c.cpf = textoOu(r, "cpf", {});
  return c;
}

// --- linked document

MdfeDocumentoVinculadoModel::MdfeDocumentoVinculadoModel() : id(UuidUtil::v7()) {}

// As with the driver, the key of the town this document belongs to is not in the map and must be
// supplied when storing it.
QVariantMap MdfeDocumentoVinculadoModel::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("tipo_documento"), tipoDocumento);
  m.insert(QStringLiteral("documento_fiscal_id"), opc(documentoFiscalId));
  // Letters must survive here, so the key goes through mdfeCaracteres() and not through the
  // digits-only cleaning used for a CPF.
  m.insert(QStringLiteral("chave_acesso"), mdfeCaracteres(chaveAcesso));
  m.insert(QStringLiteral("numero"), opc(numero));
  m.insert(QStringLiteral("serie"), opc(serie));
  m.insert(QStringLiteral("valor_centavos"), valorCentavos);
  m.insert(QStringLiteral("peso_kg"), pesoKg);
  m.insert(QStringLiteral("destinatario_nome"), opcAparado(destinatarioNome));
  return m;
}

// A row without a type reads as "NFE", which makes its key count in MdfeModel::todasChavesNfe(). A
// text in the value or weight column throws.
MdfeDocumentoVinculadoModel MdfeDocumentoVinculadoModel::fromMap(const QVariantMap& r) {
  MdfeDocumentoVinculadoModel d;
  d.id = idOuNovo(r.value(QStringLiteral("id")));
  d.tipoDocumento = textoOu(r, "tipo_documento", QStringLiteral("NFE"));
  d.documentoFiscalId = textoOpc(r, "documento_fiscal_id");
  d.chaveAcesso = textoOu(r, "chave_acesso", {});
  d.numero = textoOpc(r, "numero");
  d.serie = textoOpc(r, "serie");
  d.valorCentavos = inteiro(r, "valor_centavos", 0);
  d.pesoKg = real(r, "peso_kg", 0);
  d.destinatarioNome = textoOpc(r, "destinatario_nome");
  return d;
}

// --- unloading town

MdfeDescarregamentoModel::MdfeDescarregamentoModel() : id(UuidUtil::v7()) {}

// The documents come from rows of their own, so the caller reads them first and passes just those
// of this town; nothing here checks that they match the row.
MdfeDescarregamentoModel MdfeDescarregamentoModel::fromMap(const QVariantMap& r,
                                                           const QList<MdfeDocumentoVinculadoModel>& docs) {
  MdfeDescarregamentoModel d;
  d.id = idOuNovo(r.value(QStringLiteral("id")));
  d.municipioIbge = textoOu(r, "municipio_ibge", {});
  d.municipioNome = textoOu(r, "municipio_nome", {});
  d.documentos = docs;
  return d;
}

// --- event

MdfeEventoModel::MdfeEventoModel() : id(UuidUtil::v7()) {}

// QVariantMap orders its entries by key, so consumers must bind these values by name and not by
// the order of the inserts.
QVariantMap MdfeEventoModel::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("mdfe_id"), mdfeId);
  m.insert(QStringLiteral("tipo_evento_codigo"), tipoEventoCodigo);
  m.insert(QStringLiteral("descricao_evento"), descricaoEvento);
  m.insert(QStringLiteral("sequencia"), sequencia);
  m.insert(QStringLiteral("data_evento"), MdfeDatas::texto(dataEvento));
  m.insert(QStringLiteral("protocolo"), opc(protocolo));
  m.insert(QStringLiteral("cstat"), opc(cstat));
  m.insert(QStringLiteral("xmotivo"), opc(xmotivo));
  m.insert(QStringLiteral("status"), status);
  m.insert(QStringLiteral("xml_envio"), opc(xmlEnvio));
  m.insert(QStringLiteral("xml_retorno"), opc(xmlRetorno));
  m.insert(QStringLiteral("xml_proc"), opc(xmlProc));
  m.insert(QStringLiteral("justificativa"), opc(justificativa));
  m.insert(QStringLiteral("municipio_encerramento_nome"), opc(municipioEncerramentoNome));
  m.insert(QStringLiteral("municipio_encerramento_ibge"), opc(municipioEncerramentoIbge));
  m.insert(QStringLiteral("municipio_encerramento_uf"), opc(municipioEncerramentoUf));
  m.insert(QStringLiteral("criado_em"), MdfeDatas::texto(criadoEm));
  return m;
}

// The fallbacks for code, description, status and sequence equal the member initialisers of the
// struct, so a sparse row reads like a newly built event. Change both together.
MdfeEventoModel MdfeEventoModel::fromMap(const QVariantMap& r) {
  MdfeEventoModel e;
  e.id = idOuNovo(r.value(QStringLiteral("id")));
  e.mdfeId = textoOu(r, "mdfe_id", {});
  e.tipoEventoCodigo = textoOu(r, "tipo_evento_codigo", QStringLiteral("110112"));
  e.descricaoEvento = textoOu(r, "descricao_evento", QStringLiteral("Encerramento"));
  e.sequencia = static_cast<int>(inteiro(r, "sequencia", 1));
  e.dataEvento = dataOuAgora(r, "data_evento");
  e.protocolo = textoOpc(r, "protocolo");
  e.cstat = textoOpc(r, "cstat");
  e.xmotivo = textoOpc(r, "xmotivo");
  e.status = textoOu(r, "status", QStringLiteral("REGISTRADO"));
  e.xmlEnvio = textoOpc(r, "xml_envio");
  e.xmlRetorno = textoOpc(r, "xml_retorno");
  e.xmlProc = textoOpc(r, "xml_proc");
  e.justificativa = textoOpc(r, "justificativa");
  e.municipioEncerramentoNome = textoOpc(r, "municipio_encerramento_nome");
  e.municipioEncerramentoIbge = textoOpc(r, "municipio_encerramento_ibge");
  e.municipioEncerramentoUf = textoOpc(r, "municipio_encerramento_uf");
  e.criadoEm = dataOuAgora(r, "criado_em");
  return e;
}

// --- manifest

MdfeModel::MdfeModel() : id(UuidUtil::v7()) {}

// Flattens the manifest into one row, the vehicle included. Drivers, unloading towns and events
// are not in it and need their own rows. The method is const: trimming and upper-casing affect the
// row, not the model.
QVariantMap MdfeModel::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("empresa_id"), opc(empresaId));
  m.insert(QStringLiteral("filial_id"), opc(filialId));
  m.insert(QStringLiteral("viagem_id"), opc(viagemId));
  m.insert(QStringLiteral("chave_acesso"), mdfeCaracteres(chaveAcesso));
  m.insert(QStringLiteral("codigo_numerico"), opc(codigoNumerico));
  m.insert(QStringLiteral("digito_verificador"), opc(digitoVerificador));
  m.insert(QStringLiteral("numero"), numero);
  m.insert(QStringLiteral("serie"), serie);
  m.insert(QStringLiteral("modelo"), modelo);
  m.insert(QStringLiteral("ambiente"), ambiente);
  m.insert(QStringLiteral("tipo_emitente"), tipoEmitente);
  m.insert(QStringLiteral("tipo_emissao"), tipoEmissao);
  m.insert(QStringLiteral("modal"), modal);
  m.insert(QStringLiteral("data_emissao"), MdfeDatas::texto(dataEmissao));
  m.insert(QStringLiteral("data_inicio_viagem"), dataOpc(dataInicioViagem));
  // The CNPJ may contain letters, so only its separators are dropped.
  m.insert(QStringLiteral("emitente_cnpj"), mdfeCaracteres(emitenteCnpj));
  m.insert(QStringLiteral("emitente_nome"), emitenteNome.trimmed());
  m.insert(QStringLiteral("emitente_ie"), opcAparado(emitenteIe));
  m.insert(QStringLiteral("uf_carregamento"), ufCarregamento.trimmed().toUpper());
  m.insert(QStringLiteral("uf_descarregamento"), ufDescarregamento.trimmed().toUpper());
  m.insert(QStringLiteral("municipio_carregamento_ibge"), municipioCarregamentoIbge.trimmed());
  m.insert(QStringLiteral("municipio_carregamento_nome"), municipioCarregamentoNome.trimmed());
  // The value is a list joined by semicolons: MG and RJ become "MG;RJ". fromMap() splits on the
  // same character, so the two must change together.
  m.insert(QStringLiteral("ufs_percurso_json"), ufsPercurso.join(QLatin1Char(';')));
  m.insert(QStringLiteral("veiculo_tracao_id"), opc(veiculoTracao.veiculoId));
  // The plate is stored in normalised form, so "abc-1234" and "ABC1234" give the same column
  // value.
  m.insert(QStringLiteral("veiculo_tracao_placa"), veiculoTracao.placaNormalizada());
  m.insert(QStringLiteral("veiculo_tracao_uf"), veiculoTracao.uf);
  m.insert(QStringLiteral("veiculo_tracao_rntrc"), opc(veiculoTracao.rntrc));
  m.insert(QStringLiteral("veiculo_tracao_renavam"), opc(veiculoTracao.renavam));
  m.insert(QStringLiteral("ciot"), opcAparado(ciot));
  m.insert(QStringLiteral("peso_bruto_kg"), pesoBrutoKg);
  m.insert(QStringLiteral("valor_total_carga_centavos"), valorTotalCargaCentavos);
  m.insert(QStringLiteral("quantidade_nfe"), quantidadeNfe);
  m.insert(QStringLiteral("quantidade_cte"), quantidadeCte);
  m.insert(QStringLiteral("status"), status);
  m.insert(QStringLiteral("recibo_lote"), opc(reciboLote));
  m.insert(QStringLiteral("protocolo_autorizacao"), opc(protocoloAutorizacao));
  m.insert(QStringLiteral("data_autorizacao"), dataOpc(dataAutorizacao));
  m.insert(QStringLiteral("cstat"), opc(cstat));
  m.insert(QStringLiteral("xmotivo"), opc(xmotivo));
  m.insert(QStringLiteral("digest_value"), opc(digestValue));
  m.insert(QStringLiteral("xml_envio"), opc(xmlEnvio));
  m.insert(QStringLiteral("xml_assinado"), opc(xmlAssinado));
  m.insert(QStringLiteral("xml_autorizado"), opc(xmlAutorizado));
  m.insert(QStringLiteral("xml_proc"), opc(xmlProc));
  m.insert(QStringLiteral("xml_encerramento"), opc(xmlEncerramento));
  m.insert(QStringLiteral("xml_cancelamento"), opc(xmlCancelamento));
  m.insert(QStringLiteral("data_encerramento"), dataOpc(dataEncerramento));
  m.insert(QStringLiteral("protocolo_encerramento"), opc(protocoloEncerramento));
  m.insert(QStringLiteral("municipio_encerramento_nome"), opc(municipioEncerramentoNome));
  m.insert(QStringLiteral("municipio_encerramento_ibge"), opc(municipioEncerramentoIbge));
  m.insert(QStringLiteral("municipio_encerramento_uf"), opc(municipioEncerramentoUf));
  m.insert(QStringLiteral("informacoes_adicionais"), opcAparado(informacoesAdicionais));
  m.insert(QStringLiteral("criado_em"), MdfeDatas::texto(criadoEm));
  m.insert(QStringLiteral("atualizado_em"), MdfeDatas::texto(atualizadoEm));
  return m;
}

// Builds the manifest from its row plus the already read lists, which are taken as they are.
// inteiro() and real() throw on a text in a numeric column, in which case no partly filled
// manifest is returned.
MdfeModel MdfeModel::fromMap(const QVariantMap& r, const QList<MdfeCondutorModel>& condutoresLidos,
                             const QList<MdfeDescarregamentoModel>& descarregamentosLidos,
                             const QList<MdfeEventoModel>& eventosLidos) {
  MdfeModel m;
  m.id = idOuNovo(r.value(QStringLiteral("id")));
  m.empresaId = textoOpc(r, "empresa_id");
  m.filialId = textoOpc(r, "filial_id");
  m.viagemId = textoOpc(r, "viagem_id");
  m.chaveAcesso = textoOu(r, "chave_acesso", {});
  m.codigoNumerico = textoOpc(r, "codigo_numerico");
  m.digitoVerificador = textoOpc(r, "digito_verificador");
  m.numero = inteiro(r, "numero", 1);
  m.serie = textoOu(r, "serie", QStringLiteral("1"));
  m.modelo = textoOu(r, "modelo", QStringLiteral("58"));
  m.ambiente = textoOu(r, "ambiente", QStringLiteral("2"));
  m.tipoEmitente = textoOu(r, "tipo_emitente", QStringLiteral("2"));
  m.tipoEmissao = textoOu(r, "tipo_emissao", QStringLiteral("1"));
  m.modal = textoOu(r, "modal", QStringLiteral("1"));
  m.dataEmissao = dataOuAgora(r, "data_emissao");
  // Departure, authorisation and closing dates stay empty when absent, unlike the issue date
  // above: the current time would claim an event that has not happened.
  m.dataInicioViagem = MdfeDatas::ler(r.value(QStringLiteral("data_inicio_viagem")));
  m.emitenteCnpj = textoOu(r, "emitente_cnpj", {});
  m.emitenteNome = textoOu(r, "emitente_nome", {});
  m.emitenteIe = textoOpc(r, "emitente_ie");
  m.ufCarregamento = textoOu(r, "uf_carregamento", QStringLiteral("SP"));
  m.ufDescarregamento = textoOu(r, "uf_descarregamento", QStringLiteral("SP"));
  // This town and its name are fallbacks for reading only; a manifest built by the constructor has
  // both fields empty.
  m.municipioCarregamentoIbge = textoOu(r, "municipio_carregamento_ibge", QStringLiteral("3550308"));
  m.municipioCarregamentoNome = textoOu(r, "municipio_carregamento_nome", QStringLiteral("São Paulo"));
  // Splitting an empty text yields one empty piece, so the blank check is what turns an empty
  // column into an empty list. "MG;;RJ" gives MG and RJ.
  for (const QString& uf : textoOu(r, "ufs_percurso_json", {}).split(QLatin1Char(';')))
    if (!uf.trimmed().isEmpty()) m.ufsPercurso << uf;
  // An absent plate becomes this fixed text, so a filled plate does not prove that the row had
  // one; an empty text in the row stays empty.
  m.veiculoTracao.placa = textoOu(r, "veiculo_tracao_placa", QStringLiteral("ABC1234"));
  m.veiculoTracao.uf = textoOu(r, "veiculo_tracao_uf", QStringLiteral("SP"));
  m.veiculoTracao.rntrc = textoOpc(r, "veiculo_tracao_rntrc");
  m.veiculoTracao.renavam = textoOpc(r, "veiculo_tracao_renavam");
  m.veiculoTracao.veiculoId = textoOpc(r, "veiculo_tracao_id");
  m.condutores = condutoresLidos;
  m.descarregamentos = descarregamentosLidos;
  m.ciot = textoOpc(r, "ciot");
  m.pesoBrutoKg = real(r, "peso_bruto_kg", 0);
  m.valorTotalCargaCentavos = inteiro(r, "valor_total_carga_centavos", 0);
  m.quantidadeNfe = inteiro(r, "quantidade_nfe", 0);
  m.quantidadeCte = inteiro(r, "quantidade_cte", 0);
  m.status = textoOu(r, "status", QStringLiteral("RASCUNHO"));
  m.reciboLote = textoOpc(r, "recibo_lote");
  m.protocoloAutorizacao = textoOpc(r, "protocolo_autorizacao");
  m.dataAutorizacao = MdfeDatas::ler(r.value(QStringLiteral("data_autorizacao")));
  m.cstat = textoOpc(r, "cstat");
  m.xmotivo = textoOpc(r, "xmotivo");
  m.digestValue = textoOpc(r, "digest_value");
  m.xmlEnvio = textoOpc(r, "xml_envio");
  m.xmlAssinado = textoOpc(r, "xml_assinado");
  m.xmlAutorizado = textoOpc(r, "xml_autorizado");
  m.xmlProc = textoOpc(r, "xml_proc");
  m.xmlEncerramento = textoOpc(r, "xml_encerramento");
  m.xmlCancelamento = textoOpc(r, "xml_cancelamento");
  m.eventos = eventosLidos;
  m.dataEncerramento = MdfeDatas::ler(r.value(QStringLiteral("data_encerramento")));
  m.protocoloEncerramento = textoOpc(r, "protocolo_encerramento");
  m.municipioEncerramentoNome = textoOpc(r, "municipio_encerramento_nome");
  m.municipioEncerramentoIbge = textoOpc(r, "municipio_encerramento_ibge");
  m.municipioEncerramentoUf = textoOpc(r, "municipio_encerramento_uf");
  m.informacoesAdicionais = textoOpc(r, "informacoes_adicionais");
  m.criadoEm = dataOuAgora(r, "criado_em");
  m.atualizadoEm = dataOuAgora(r, "atualizado_em");
  return m;
}

// Returns a changed copy and leaves this manifest alone. An empty optional in e means "keep the
// current value", so this method can set or replace closing data but cannot clear it. The id, the
// events and atualizadoEm carry over unchanged.
MdfeModel MdfeModel::copyWith(const QString& novoStatus, const Encerramento& e) const {
  MdfeModel c = *this;
  c.status = novoStatus;
  if (e.dataEncerramento) c.dataEncerramento = e.dataEncerramento;
  if (e.protocoloEncerramento) c.protocoloEncerramento = e.protocoloEncerramento;
  if (e.municipioEncerramentoNome) c.municipioEncerramentoNome = e.municipioEncerramentoNome;
  if (e.municipioEncerramentoIbge) c.municipioEncerramentoIbge = e.municipioEncerramentoIbge;
  if (e.municipioEncerramentoUf) c.municipioEncerramentoUf = e.municipioEncerramentoUf;
  if (e.xmlEncerramento) c.xmlEncerramento = e.xmlEncerramento;
  if (e.xmlCancelamento) c.xmlCancelamento = e.xmlCancelamento;
  return c;
}

// Returns a copy of the first driver, so changes to it do not reach the list. With no driver it
// returns a placeholder with a new id on each call; its CPF of eleven zeros is one that
// MotoristaModel::validarCpf() rejects.
MdfeCondutorModel MdfeModel::condutor() const {
  if (!condutores.isEmpty()) return condutores.first();
  return MdfeCondutorModel(QStringLiteral("Motorista"), QStringLiteral("00000000000"));
}

// The name alone decides whether there is a result: "Campinas" with "SP" gives "Campinas - SP",
// and a UF without a name gives nothing.
std::optional<QString> MdfeModel::municipioEncerramento() const {
  if (!municipioEncerramentoNome) return std::nullopt;
  return *municipioEncerramentoNome + QStringLiteral(" - ") + municipioEncerramentoUf.value_or(QString());
}

// With several unloading towns only the first in the list is shown; with none the text is empty.
QString MdfeModel::municipioDescarregamento() const {
  return descarregamentos.isEmpty() ? QString() : descarregamentos.first().municipioNome;
}

// Goes through every town in list order. The type is compared exactly, in capitals, and the keys
// come out as held in the struct: not normalised, and with repeats kept.
QStringList MdfeModel::todasChavesNfe() const {
  QStringList chaves;
  for (const MdfeDescarregamentoModel& d : descarregamentos)
    for (const MdfeDocumentoVinculadoModel& doc : d.documentos)
      if (doc.tipoDocumento == QLatin1String("NFE")) chaves << doc.chaveAcesso;
  return chaves;
}
