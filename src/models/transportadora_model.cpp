#include "models/transportadora_model.h"

#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"


namespace {
constexpr const char* kRegistroTransp = "transportadora";
}

TransportadoraModel TransportadoraModel::fromMap(const QVariantMap& r) {
  TransportadoraModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  if (m.id.isEmpty()) m.id = UuidUtil::v7();
  m.empresaId = TransporteLeitura::texto(r, "empresa_id");
  m.tipoPessoa = TransporteLeitura::texto(r, "tipo_pessoa").value_or(QStringLiteral("PJ"));
  m.razaoSocial = TransporteLeitura::textoOuVazio(r, "razao_social");
  m.nomeFantasia = TransporteLeitura::texto(r, "nome_fantasia");
  m.cnpjCpf = TransporteLeitura::textoOuVazio(r, "cnpj_cpf");
  m.inscricaoEstadual = TransporteLeitura::texto(r, "inscricao_estadual");
  m.rntrc = TransporteLeitura::texto(r, "rntrc");
  m.categoriaRntrc = TransporteLeitura::texto(r, "categoria_rntrc");
  m.situacaoRntrc = TransporteLeitura::texto(r, "situacao_rntrc");
  m.validadeRntrc = TransporteLeitura::texto(r, "validade_rntrc");
  m.telefone = TransporteLeitura::texto(r, "telefone");
  m.celular = TransporteLeitura::texto(r, "celular");
  m.email = TransporteLeitura::texto(r, "email");
  m.cep = TransporteLeitura::texto(r, "cep");
  m.logradouro = TransporteLeitura::texto(r, "logradouro");
  m.numero = TransporteLeitura::texto(r, "numero");
  m.complemento = TransporteLeitura::texto(r, "complemento");
  m.bairro = TransporteLeitura::texto(r, "bairro");
  m.municipioId = TransporteLeitura::inteiro(r, "municipio_id", kRegistroTransp);
  m.codigoIbge = TransporteLeitura::texto(r, "codigo_ibge");
  m.municipioNome = TransporteLeitura::texto(r, "municipio_nome");
  m.ufId = TransporteLeitura::inteiro(r, "uf_id", kRegistroTransp);
  m.uf = TransporteLeitura::texto(r, "uf");
  m.paisId = TransporteLeitura::inteiro(r, "pais_id", kRegistroTransp).value_or(1058);
  m.placaVeiculo = TransporteLeitura::texto(r, "placa_veiculo");
  m.ufVeiculo = TransporteLeitura::texto(r, "uf_veiculo");
  m.ativo = TransporteLeitura::inteiro(r, "ativo", kRegistroTransp).value_or(0) == 1;
  m.observacao = TransporteLeitura::texto(r, "observacao");
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  m.atualizadoEm = TransporteLeitura::dataOuNada(r, "atualizado_em").value_or(m.criadoEm);
  m.version = static_cast<int>(TransporteLeitura::inteiro(r, "version", kRegistroTransp).value_or(0));
  return m;
}

QString TransportadoraModel::idOuNovo() const { return id.isEmpty() ? UuidUtil::v7() : id; }

QVariantMap TransportadoraModel::toMap() const {
  QVariant placa;
  if (placaVeiculo) placa = placaVeiculo->trimmed().toUpper().remove(QLatin1Char('-'));
  QVariantMap row{{QStringLiteral("id"), idOuNovo()},
                  {QStringLiteral("empresa_id"), TransporteLeitura::ouNulo(empresaId)},
                  {QStringLiteral("tipo_pessoa"), tipoPessoa},
                  {QStringLiteral("razao_social"), razaoSocial.trimmed().toUpper()},
                  {QStringLiteral("nome_fantasia"), TransporteLeitura::maiusculo(nomeFantasia)},
                  {QStringLiteral("cnpj_cpf"), documentoLimpo()},
                  {QStringLiteral("inscricao_estadual"), TransporteLeitura::maiusculo(inscricaoEstadual)},
                  {QStringLiteral("rntrc"), TransporteLeitura::maiusculo(rntrc)},
                  {QStringLiteral("categoria_rntrc"), TransporteLeitura::ouNulo(categoriaRntrc)},
                  {QStringLiteral("situacao_rntrc"), TransporteLeitura::ouNulo(situacaoRntrc)},
                  {QStringLiteral("validade_rntrc"), TransporteLeitura::ouNulo(validadeRntrc)},
                  {QStringLiteral("telefone"), TransporteLeitura::aparado(telefone)},
                  {QStringLiteral("email"), TransporteLeitura::minusculo(email)},
                  {QStringLiteral("cep"), cep ? QVariant(DocumentNormalizer::normalizeDigits(*cep)) : QVariant()},
                  {QStringLiteral("logradouro"), TransporteLeitura::maiusculo(logradouro)},
                  {QStringLiteral("numero"), TransporteLeitura::maiusculo(numero)},
                  {QStringLiteral("complemento"), TransporteLeitura::maiusculo(complemento)},
                  {QStringLiteral("bairro"), TransporteLeitura::maiusculo(bairro)},
                  {QStringLiteral("municipio_id"), TransporteLeitura::ouNulo(municipioId)},
                  {QStringLiteral("codigo_ibge"), TransporteLeitura::ouNulo(codigoIbge)},
                  {QStringLiteral("municipio_nome"), TransporteLeitura::maiusculo(municipioNome)},
                  {QStringLiteral("uf_id"), TransporteLeitura::ouNulo(ufId)},
                  {QStringLiteral("uf"), TransporteLeitura::maiusculo(uf)},
                  {QStringLiteral("pais_id"), paisId},
                  {QStringLiteral("placa_veiculo"), placa},
                  {QStringLiteral("uf_veiculo"), TransporteLeitura::maiusculo(ufVeiculo)},
                  {QStringLiteral("ativo"), ativo ? 1 : 0},
                  {QStringLiteral("observacao"), TransporteLeitura::ouNulo(observacao)},
                  {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)},
                  {QStringLiteral("atualizado_em"), TransporteLeitura::isoLocal(atualizadoEm)}};
  TransporteLeitura::comVersaoLida(row, version);
  return row;
}

QString TransportadoraModel::documentoLimpo() const { return DocumentNormalizer::normalizeCpfCnpj(cnpjCpf); }

QString TransportadoraModel::documentoFormatado() const {
  const QString d = documentoLimpo();
  if (d.size() != 11 && d.size() != 14) return cnpjCpf;
  return DocumentFormatter::formatCpfCnpj(d);
}

QString TransportadoraModel::nomeExibicao() const {
  if (nomeFantasia && !nomeFantasia->trimmed().isEmpty()) return nomeFantasia->trimmed();
  return razaoSocial.trimmed();
}

QString TransportadoraModel::placaFormatada() const {
  if (!placaVeiculo || placaVeiculo->trimmed().isEmpty()) return {};
  return placaVeiculo->trimmed().toUpper();
}
