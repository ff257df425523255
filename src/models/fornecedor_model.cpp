/*
 * Builds suppliers from local rows or server records and writes them back as rows. Reading goes
 * through the constructor, which settles the id, sync id and default times; fromMap then
 * overwrites what the row supplies. Each field lists its accepted keys in order of preference.
 * Documents, phones and postal codes are kept as read and normalised only by toMap, so a model in
 * memory may differ from the row it writes.
 */
#include "models/fornecedor_model.h"

#include <initializer_list>

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// The first of the keys with a value.
QVariant primeiraChaveFornecedor(const QVariantMap& row, std::initializer_list<const char*> chaves) {
  // The order of the keys is their priority. A key whose value is not present is passed over, so a
  // null Portuguese column still lets the English one answer.
  for (const char* c : chaves) {
    const QVariant v = row.value(QString::fromLatin1(c));
    if (LeituraLinha::presente(v)) return v;
  }
  return {};
}

// Blank text becomes an empty string, not nullopt; only an absent value stays absent.
std::optional<QString> aparadoFornecedor(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  return v->trimmed();
}

}  // namespace

// Members are initialised in their declared order, so criadoEm must be declared before
// atualizadoEm, which copies it. This gives a new supplier two equal times instead of two clock
// readings.
FornecedorModel::FornecedorModel(const QString& razaoSocial_, const QString& id_, const QString& syncId_)
    : id(id_.isEmpty() ? UuidUtil::v7() : id_),
      razaoSocial(razaoSocial_),
      criadoEm(QDateTime::currentDateTime()),
      atualizadoEm(criadoEm) {
  // An explicit sync id comes first, then the given id. With neither, the id and sync id are two
  // different UUIDs.
  if (!syncId_.trimmed().isEmpty())
    syncId = syncId_.trimmed();
  else if (!id_.trimmed().isEmpty())
    syncId = id_.trimmed();
  else
    syncId = UuidUtil::v7();  // its own, drawn apart from the id
}

// Falls back to the legal name when the trade name is absent or empty.
QString FornecedorModel::nomeExibicao() const {
  return nomeFantasia && !nomeFantasia->isEmpty() ? *nomeFantasia : razaoSocial;
}

FornecedorModel FornecedorModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  auto txt = [&](std::initializer_list<const char*> chaves) { return texto(primeiraChaveFornecedor(row, chaves)); };
  const QString idLido = txt({"id"}).value_or(QString());
  // Holds the record name used in read errors. reg points into this array, so it must stay alive
  // and unchanged until the last read below.
  const QByteArray registro = (QStringLiteral("fornecedor ") + idLido).toUtf8();
  const char* reg = registro.constData();
  // A record with only a trade name uses it as the legal name too. The sync id falls back to the
  // row's id, so a row without sync_id gets the same one at each read.
  FornecedorModel f(txt({"razao_social", "company_name", "trade_name"}).value_or(QString()), idLido,
                    txt({"sync_id", "id"}).value_or(QString()));
  f.codigo = txt({"codigo", "code"});
  f.nomeFantasia = txt({"nome_fantasia", "trade_name"});
  f.cnpjCpf = txt({"cnpj_cpf", "document"});
  f.ieRg = txt({"ie_rg", "rg_ie"});
  f.email = txt({"email"});
  f.telefone = txt({"telefone", "phone"});
  f.celular = txt({"celular", "mobile"});
  f.contatoNome = txt({"contato_nome", "contact_name"});
  f.cep = txt({"cep", "zip_code"});
  f.logradouro = txt({"logradouro", "address_street", "address"});
  f.numero = txt({"numero", "address_number"});
  f.complemento = txt({"complemento", "address_complement"});
  f.bairro = txt({"bairro", "neighborhood"});
  f.cidadeId = inteiro(primeiraChaveFornecedor(row, {"cidade_id"}), "cidade_id", reg);
  f.cidadeNome = txt({"cidade_nome", "city_name"});
  f.estadoSigla = txt({"estado_sigla", "state_uf"});
  // Rows that have only cidade_id use it for the municipality as well: cidade_id 10 alone sets
  // both to 10. toMap applies the same fallback when writing.
  f.municipioId = inteiro(primeiraChaveFornecedor(row, {"municipio_id", "cidade_id"}), "municipio_id", reg);
  f.estadoId = inteiro(primeiraChaveFornecedor(row, {"estado_id"}), "estado_id", reg);
  f.observacoes = txt({"observacoes", "notes"});
  // A supplier without this column counts as active.
  f.ativo = booleano(primeiraChaveFornecedor(row, {"ativo", "active"}), true);
  f.version = static_cast<int>(inteiro(primeiraChaveFornecedor(row, {"version"}), "version", reg).value_or(1));
  // If absent, the creation and update times set by the constructor remain, so both default to the
  // time of reading. The deletion time has no such default and stays unset.
  if (auto c = dataHora(primeiraChaveFornecedor(row, {"criado_em", "created_at"}), "criado_em", reg)) f.criadoEm = *c;
  if (auto a = dataHora(primeiraChaveFornecedor(row, {"atualizado_em", "updated_at"}), "atualizado_em", reg))
    f.atualizadoEm = *a;
  f.deletadoEm = dataHora(primeiraChaveFornecedor(row, {"deletado_em", "deleted_at"}), "deletado_em", reg);
  f.deletadoPor = txt({"deletado_por"});
  return f;
}

QVariantMap FornecedorModel::toMap() const {
  using LeituraLinha::ouNulo;
  // Trims optional text while keeping absent values apart from empty ones, so that ouNulo still
  // sees which fields were never set. The codigo field does not go through it and is written as
  // held.
  auto t = [](const std::optional<QString>& v) { return ouNulo(aparadoFornecedor(v)); };
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("sync_id"), syncId},
      {QStringLiteral("codigo"), ouNulo(codigo)},
      {QStringLiteral("razao_social"), razaoSocial.trimmed()},
      {QStringLiteral("nome_fantasia"), t(nomeFantasia)},
      {QStringLiteral("cnpj_cpf"), DocumentNormalizer::normalizeCpfCnpj(cnpjCpf.value_or(QString()))},
      {QStringLiteral("ie_rg"), DocumentNormalizer::normalizeIe(ieRg.value_or(QString()))},
      {QStringLiteral("email"), t(email)},
      {QStringLiteral("telefone"), DocumentNormalizer::normalizePhone(telefone.value_or(QString()))},
      {QStringLiteral("celular"), DocumentNormalizer::normalizePhone(celular.value_or(QString()))},
      {QStringLiteral("contato_nome"), t(contatoNome)},
      {QStringLiteral("cep"), DocumentNormalizer::normalizeCep(cep.value_or(QString()))},
      {QStringLiteral("logradouro"), t(logradouro)},
      {QStringLiteral("numero"), t(numero)},
      {QStringLiteral("complemento"), t(complemento)},
      {QStringLiteral("bairro"), t(bairro)},
      {QStringLiteral("cidade_id"), ouNulo(cidadeId)},
      {QStringLiteral("cidade_nome"), t(cidadeNome)},
      {QStringLiteral("estado_sigla"), t(estadoSigla)},
      {QStringLiteral("municipio_id"), ouNulo(municipioId ? municipioId : cidadeId)},
      {QStringLiteral("estado_id"), ouNulo(estadoId)},
      {QStringLiteral("observacoes"), t(observacoes)},
      {QStringLiteral("ativo"), ativo ? 1 : 0},
      {QStringLiteral("version"), version},
      {QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm)},
      {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)},
      {QStringLiteral("deletado_em"), ouNulo(deletadoEm)},
      {QStringLiteral("deletado_por"), ouNulo(deletadoPor)},
  };
}
