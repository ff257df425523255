/*
 * Turns a store row into a FilialModel and back, and builds the store's one-line address. Reading
 * goes through small helpers that reduce a missing or null column to nullopt, and fromMap then
 * decides field by field whether nullopt takes a default or stays absent. toMap writes under the
 * same column names and gives absent options back as null.
 */
#include "models/filial_model.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/utils/uuid_util.h"

namespace {

// An empty string counts as present, so the value_or defaults in fromMap do not replace it: a null
// nome becomes "Loja Principal", an empty one stays empty.
std::optional<QString> textoFilial(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// A missing or null column turns into an empty string here, which does not parse, so it ends as
// nullopt just like malformed text.
std::optional<QDateTime> dataHoraFilial(const QVariantMap& row, const char* coluna) {
  const QDateTime dt = QDateTime::fromString(row.value(QString::fromLatin1(coluna)).toString(), Qt::ISODateWithMs);
  return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
}

// The text carries no offset, so it means the right instant only when read back in the same time
// zone: 12:00 UTC on a machine at UTC-3 is written as 09:00:00.000.
QString textoDataHoraFilial(const QDateTime& dt) {
  return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QVariant ouNuloFilial(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

FilialModel FilialModel::fromMap(const QVariantMap& row) {
  FilialModel f;
  f.id = textoFilial(row, "id").value_or(QString());
  // textoFilial lets an empty string through, hence the second test. The generated id is new on
  // each call, so reading one row without an id twice gives two models that compare unequal.
  if (f.id.isEmpty()) f.id = UuidUtil::v7();
  f.empresaId = textoFilial(row, "empresa_id").value_or(QStringLiteral("empresa-principal"));
  f.nome = textoFilial(row, "nome").value_or(QStringLiteral("Loja Principal"));
  f.codigo = textoFilial(row, "codigo").value_or(QStringLiteral("01"));
  // Only 1 counts as head office; 0, 2 and a missing column read as false.
  f.isMatriz = row.value(QStringLiteral("is_matriz"), 0).toLongLong() == 1;
  f.cnpj = textoFilial(row, "cnpj");
  f.inscricaoEstadual = textoFilial(row, "inscricao_estadual");
  f.inscricaoMunicipal = textoFilial(row, "inscricao_municipal");
  f.cep = textoFilial(row, "cep");
  f.logradouro = textoFilial(row, "logradouro");
  f.numero = textoFilial(row, "numero");
  f.complemento = textoFilial(row, "complemento");
  f.bairro = textoFilial(row, "bairro");
  f.cidade = textoFilial(row, "cidade");
  f.uf = textoFilial(row, "uf");
  f.codigoMunicipioIbge = textoFilial(row, "codigo_municipio_ibge");
  f.telefone = textoFilial(row, "telefone");
  f.email = textoFilial(row, "email");
  const QVariant ativo = row.value(QStringLiteral("ativo"));
  // The default is the opposite of is_matriz: a missing or null column reads as active, while a
  // stored value other than 1 reads as inactive.
  f.ativo = !ativo.isValid() || ativo.isNull() || ativo.toLongLong() == 1;
  const QString json = row.value(QStringLiteral("configuracoes_json")).toString();
  if (!json.isEmpty()) {
    // Malformed JSON yields a null document and an array is not an object, so both leave
    // configuracoes empty instead of failing the read.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (doc.isObject()) f.configuracoes = doc.object().toVariantMap();
  }
  f.criadoEm = dataHoraFilial(row, "criado_em").value_or(QDateTime::currentDateTime());
  f.atualizadoEm = dataHoraFilial(row, "atualizado_em");
  f.deletadoEm = dataHoraFilial(row, "deletado_em");
  return f;
}

QVariantMap FilialModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("empresa_id"), empresaId},
          {QStringLiteral("nome"), nome},
          {QStringLiteral("codigo"), codigo},
          {QStringLiteral("is_matriz"), isMatriz ? 1 : 0},
          {QStringLiteral("cnpj"), ouNuloFilial(cnpj)},
          {QStringLiteral("inscricao_estadual"), ouNuloFilial(inscricaoEstadual)},
          {QStringLiteral("inscricao_municipal"), ouNuloFilial(inscricaoMunicipal)},
          {QStringLiteral("cep"), ouNuloFilial(cep)},
          {QStringLiteral("logradouro"), ouNuloFilial(logradouro)},
          {QStringLiteral("numero"), ouNuloFilial(numero)},
          {QStringLiteral("complemento"), ouNuloFilial(complemento)},
          {QStringLiteral("bairro"), ouNuloFilial(bairro)},
          {QStringLiteral("cidade"), ouNuloFilial(cidade)},
          {QStringLiteral("uf"), ouNuloFilial(uf)},
          {QStringLiteral("codigo_municipio_ibge"), ouNuloFilial(codigoMunicipioIbge)},
          {QStringLiteral("telefone"), ouNuloFilial(telefone)},
          {QStringLiteral("email"), ouNuloFilial(email)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("configuracoes_json"),
           QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(configuracoes)).toJson(QJsonDocument::Compact))},
          {QStringLiteral("criado_em"), textoDataHoraFilial(criadoEm)},
          {QStringLiteral("atualizado_em"), atualizadoEm ? QVariant(textoDataHoraFilial(*atualizadoEm)) : QVariant()},
          {QStringLiteral("deletado_em"), deletadoEm ? QVariant(textoDataHoraFilial(*deletadoEm)) : QVariant()}};
}

// The number appears only behind a street and the state only behind a city, so neither stands
// alone. Street "Rua A", number "10", district "Centro", city "Recife" and state "PE" give "Rua A,
// 10, Centro, Recife - PE".
QString FilialModel::enderecoFormatado() const {
  QStringList partes;
  if (logradouro && !logradouro->isEmpty())
    partes << (numero && !numero->isEmpty() ? *logradouro + QStringLiteral(", ") + *numero : *logradouro);
  if (bairro && !bairro->isEmpty()) partes << *bairro;
  if (cidade && !cidade->isEmpty()) partes << (uf && !uf->isEmpty() ? *cidade + QStringLiteral(" - ") + *uf : *cidade);
  return partes.isEmpty() ? QStringLiteral("Endereço não informado") : partes.join(QStringLiteral(", "));
}
