/*
 * Checks CPFs and converts drivers between struct and table row, using the shared
 * TransporteLeitura helpers for optional and date columns. Neither conversion calls validarCpf(),
 * so a caller that needs a valid CPF must check it first.
 */
#include "models/motorista_model.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"


// Needs eleven digits after cleaning and both check digits right. For 123.456.789-09 the first sum
// is 210 and 2100 % 11 is 10, which counts as 0; the second is 255 and 2550 % 11 is 9.
bool MotoristaModel::validarCpf(const QString& texto) {
  const QString d = DocumentNormalizer::normalizeDigits(texto);
  if (d.size() != 11) return false;
  // Repeated digits satisfy the arithmetic (eleven ones give 1 and 1), so they are refused here.
  // The size test must come first, as at(0) needs a character.
  if (d.count(d.at(0)) == 11) return false;
  // Weights run from n + 1 down to 2 over the first n digits; the second check includes the first
  // check digit.
  auto digito = [&](int n) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += d.at(i).digitValue() * (n + 1 - i);
    const int r = (soma * 10) % 11;
    return r == 10 ? 0 : r;
  };
  return digito(9) == d.at(9).digitValue() && digito(10) == d.at(10).digitValue();
}

MotoristaModel MotoristaModel::fromMap(const QVariantMap& r) {
  MotoristaModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  m.empresaId = TransporteLeitura::texto(r, "empresa_id");
  m.transportadorId = TransporteLeitura::texto(r, "transportador_id");
  m.nome = TransporteLeitura::textoOuVazio(r, "nome");
  m.cpf = TransporteLeitura::textoOuVazio(r, "cpf");
  m.rg = TransporteLeitura::texto(r, "rg");
  m.cnh = TransporteLeitura::texto(r, "cnh");
  m.categoriaCnh = TransporteLeitura::texto(r, "categoria_cnh");
  m.validadeCnh = TransporteLeitura::dataOuNada(r, "validade_cnh");
  m.telefone = TransporteLeitura::texto(r, "telefone");
  m.celular = TransporteLeitura::texto(r, "celular");
  m.email = TransporteLeitura::texto(r, "email");
  m.ativo = TransporteLeitura::ativo(r);
  m.observacao = TransporteLeitura::texto(r, "observacao");
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  // Falls back to criadoEm, which must therefore be read first.
  m.atualizadoEm = TransporteLeitura::dataOuNada(r, "atualizado_em").value_or(m.criadoEm);
  m.version = static_cast<int>(TransporteLeitura::inteiro(r, "version", "motorista").value_or(0));
  return m;
}

// An empty id gets a new UUID in the row only; the model stays without one, so take the id from
// the returned map.
QVariantMap MotoristaModel::toMap() const {
  QVariantMap row{{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
                  {QStringLiteral("empresa_id"), TransporteLeitura::ouNulo(empresaId)},
                  {QStringLiteral("transportador_id"), TransporteLeitura::ouNulo(transportadorId)},
                  {QStringLiteral("nome"), nome.trimmed()},
                  {QStringLiteral("cpf"), DocumentNormalizer::normalizeDigits(cpf)},
                  {QStringLiteral("rg"), TransporteLeitura::aparado(rg)},
                  {QStringLiteral("cnh"), TransporteLeitura::aparado(cnh)},
                  {QStringLiteral("categoria_cnh"), TransporteLeitura::maiusculo(categoriaCnh)},
                  {QStringLiteral("validade_cnh"), TransporteLeitura::dataOuNulo(validadeCnh)},
                  {QStringLiteral("telefone"), TransporteLeitura::aparado(telefone)},
                  {QStringLiteral("celular"), TransporteLeitura::aparado(celular)},
                  {QStringLiteral("email"), TransporteLeitura::minusculo(email)},
                  {QStringLiteral("ativo"), ativo ? 1 : 0},
                  {QStringLiteral("observacao"), TransporteLeitura::aparado(observacao)},
                  {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)},
                  {QStringLiteral("atualizado_em"), TransporteLeitura::isoLocal(atualizadoEm)}};
  TransporteLeitura::comVersaoLida(row, version);
  return row;
}

// Anything without exactly eleven digits is returned as typed.
QString MotoristaModel::cpfFormatado() const {
  const QString d = DocumentNormalizer::normalizeDigits(cpf);
  if (d.size() != 11) return cpf;
  return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9);
}
