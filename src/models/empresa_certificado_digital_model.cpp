/*
 * Maps a stored company certificate to the model and back, and answers questions about its
 * validity and origin. Reading is lenient: absent or unreadable values become empty optionals or
 * defaults instead of errors, and the queries then work on those results, so a missing end of
 * validity counts as expired and missing file bytes can mark a certificate as an installed one.
 */
#include "models/empresa_certificado_digital_model.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"

namespace {

// Keeps null apart from empty text: a null column gives nullopt, an empty one gives an empty
// string.
std::optional<QString> textoCertificadoEmpresa(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// Blank or unreadable text gives nullopt, not an exception, so the caller can't tell a bad date
// from a missing one.
std::optional<QDateTime> dataCertificadoEmpresa(const QVariantMap& row, const char* coluna) {
  const auto t = textoCertificadoEmpresa(row, coluna);
  if (!t || t->trimmed().isEmpty()) return std::nullopt;
  QDateTime d = QDateTime::fromString(t->trimmed(), Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(t->trimmed(), Qt::ISODate);
  if (!d.isValid()) return std::nullopt;
  return d;
}

QVariant textoOuNuloCertificado(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

QVariant dataOuNuloCertificado(const std::optional<QDateTime>& d) {
  return d ? QVariant(d->toString(Qt::ISODate)) : QVariant();
}

}  // namespace

EmpresaCertificadoDigitalModel EmpresaCertificadoDigitalModel::fromMap(const QVariantMap& row) {
  EmpresaCertificadoDigitalModel m;
  m.id = textoCertificadoEmpresa(row, "id").value_or(QString());
  // Both a null and an empty id lead here, since the line above folds them into an empty string.
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = textoCertificadoEmpresa(row, "empresa_id").value_or(QString());
  m.nomeArquivo = textoCertificadoEmpresa(row, "nome_arquivo").value_or(QString());
  m.tipoCertificado = textoCertificadoEmpresa(row, "tipo_certificado").value_or(QStringLiteral("A1"));
  // A null column becomes an empty array, which isCertificadoInstalado reads as no stored file.
  m.certificadoBlob = row.value(QStringLiteral("certificado_blob")).toByteArray();
  m.certificadoHash = textoCertificadoEmpresa(row, "certificado_hash").value_or(QString());
  m.senhaCriptografada = row.value(QStringLiteral("senha_criptografada")).toByteArray();
  m.senhaNonce = row.value(QStringLiteral("senha_nonce")).toByteArray();
  m.numeroSerie = textoCertificadoEmpresa(row, "numero_serie");
  m.titular = textoCertificadoEmpresa(row, "titular");
  // Taken as stored; the CNPJ is normalized only when toMap writes it.
  m.cnpjCertificado = textoCertificadoEmpresa(row, "cnpj_certificado");
  m.autoridadeCertificadora = textoCertificadoEmpresa(row, "autoridade_certificadora");
  m.dataEmissao = dataCertificadoEmpresa(row, "data_emissao");
  m.dataValidade = dataCertificadoEmpresa(row, "data_validade");
  m.status = textoCertificadoEmpresa(row, "status").value_or(QStringLiteral("INVALIDO"));
  // When the column can't be read, the field keeps the current time it was given at construction.
  if (auto d = dataCertificadoEmpresa(row, "criado_em")) m.criadoEm = *d;
  if (auto d = dataCertificadoEmpresa(row, "atualizado_em")) m.atualizadoEm = *d;
  return m;
}

QVariantMap EmpresaCertificadoDigitalModel::toMap() const {
  // Dates are written in whole seconds, so milliseconds that were read do not survive a save.
  // Empty optionals go out as nulls.
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("nome_arquivo"), nomeArquivo},
          {QStringLiteral("tipo_certificado"), tipoCertificado},
          {QStringLiteral("certificado_blob"), certificadoBlob},
          {QStringLiteral("certificado_hash"), certificadoHash},
          {QStringLiteral("senha_criptografada"), senhaCriptografada},
          {QStringLiteral("senha_nonce"), senhaNonce},
          {QStringLiteral("numero_serie"), textoOuNuloCertificado(numeroSerie)},
          {QStringLiteral("titular"), textoOuNuloCertificado(titular)},
          // canonical CNPJ: letters kept, marks dropped
          {QStringLiteral("cnpj_certificado"),
           cnpjCertificado ? QVariant(DocumentNormalizer::normalizeCnpj(*cnpjCertificado)) : QVariant()},
          {QStringLiteral("autoridade_certificadora"), textoOuNuloCertificado(autoridadeCertificadora)},
          {QStringLiteral("data_emissao"), dataOuNuloCertificado(dataEmissao)},
          {QStringLiteral("data_validade"), dataOuNuloCertificado(dataValidade)},
          {QStringLiteral("status"), status},
          {QStringLiteral("criado_em"), criadoEm.toString(Qt::ISODate)},
          {QStringLiteral("atualizado_em"), atualizadoEm.toString(Qt::ISODate)}};
}

bool EmpresaCertificadoDigitalModel::isExpirado() const {
  // The comparison is strict and made on instants, so dates held in different time zones still
  // compare correctly.
  return !dataValidade || *dataValidade < QDateTime::currentDateTime();
}

QString EmpresaCertificadoDigitalModel::validadeFormatada() const {
  if (!dataValidade) return QStringLiteral("Data não disponível");
  // Converted to local time first, so the day can shift: an end at 2030-01-01T01:00Z shows as
  // 31/12/2029 where the clock is three hours behind UTC.
  return dataValidade->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

bool EmpresaCertificadoDigitalModel::isCertificadoInstalado() const {
  // The explicit type decides alone, even when there is no serial number.
  if (tipoCertificado == QLatin1String("INSTALADO")) return true;
  // Without a serial there is nothing to find in the store, so empty bytes alone do not make a
  // certificate an installed one.
  if (!numeroSerie || numeroSerie->isEmpty()) return false;
  // The name match is case-sensitive. With a serial, a row with bytes and the name "loja.pfx"
  // gives false, while the same row without bytes gives true.
  return nomeArquivo.contains(QLatin1String("Instalado")) || certificadoBlob.isEmpty();
}
