/*
 * Converts cash-book entries between database rows and records, and turns the stored origin and
 * type codes into labels. The reads go through LeituraLinha, so a malformed number or date throws
 * with its column named, while an absent one takes a default or stays empty. toMap is not the
 * exact inverse of fromMap: it leaves out the version, the joined names and the running balance. A
 * map made by toMap and read back therefore has version 1 and no balance.
 */
#include "models/livro_caixa_model.h"

#include <QList>
#include <QPair>

#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
// Completes the text of a failed read, as in: Valor não numérico em "valor_centavos" do lançamento
// do livro caixa: "abc".
constexpr const char* lcxRegistro = "lançamento do livro caixa";

// Trims but does not turn blank text into null: three spaces would give an empty string. That is
// why toMap tests for blank text before calling it.
QVariant lcxAparado(const std::optional<QString>& v) { return v ? QVariant(v->trimmed()) : QVariant(); }
}  // namespace

LivroCaixaModel LivroCaixaModel::fromMap(const QVariantMap& row) {
  LivroCaixaModel l;
  l.id = texto(valor(row, "id"));
  // A row without a movement date leaves this invalid instead of taking the present moment, unlike
  // criadoEm below.
  l.dataMovimento = dataHora(valor(row, "data_movimento"), "data_movimento", lcxRegistro).value_or(QDateTime());
  l.tipo = texto(valor(row, "tipo")).value_or(QString());
  l.descricao = texto(valor(row, "descricao")).value_or(QString());
  l.documentoNumero = texto(valor(row, "documento_numero"));
  // Absent reads as 0 and a fraction is cut, not rounded: the text "12.9" gives 12 cents.
  l.valorCentavos = inteiro(valor(row, "valor_centavos"), "valor_centavos", lcxRegistro).value_or(0);
  l.version = static_cast<int>(inteiro(valor(row, "version"), "version", lcxRegistro).value_or(1));
  l.localContaId = texto(valor(row, "local_conta_id"));
  l.localContaDestinoId = texto(valor(row, "local_conta_destino_id"));
  l.planoContaId = texto(valor(row, "plano_conta_id"));
  // Null and empty text both count as a manual entry. The text is not trimmed, so an origin made
  // of blanks would be kept as it is.
  const auto origem = texto(valor(row, "origem"));
  l.origem = origem && !origem->isEmpty() ? *origem : QStringLiteral("MANUAL");
  l.origemId = texto(valor(row, "origem_id"));
  l.formaPagamentoNome = texto(valor(row, "forma_pagamento_nome"));
  l.observacao = texto(valor(row, "observacao"));
  l.usuarioNome = texto(valor(row, "usuario_nome"));
  // The fallback is the moment of reading, so two reads of the same row without this column give
  // different times.
  l.criadoEm = dataHora(valor(row, "criado_em"), "criado_em", lcxRegistro).value_or(QDateTime::currentDateTime());
  l.atualizadoEm = dataHora(valor(row, "atualizado_em"), "atualizado_em", lcxRegistro);
  l.deletadoEm = dataHora(valor(row, "deletado_em"), "deletado_em", lcxRegistro);
  l.deletadoPor = texto(valor(row, "deletado_por"));
  l.localContaNome = texto(valor(row, "local_conta_nome"));
  l.localContaCorHex = texto(valor(row, "local_conta_cor_hex"));
  l.localContaIcone = texto(valor(row, "local_conta_icone"));
  l.localContaDestinoNome = texto(valor(row, "local_conta_destino_nome"));
  l.planoContaNome = texto(valor(row, "plano_conta_nome"));
  l.planoContaCodigo = texto(valor(row, "plano_conta_codigo"));
  l.planoContaCorHex = texto(valor(row, "plano_conta_cor_hex"));
  l.planoContaIcone = texto(valor(row, "plano_conta_icone"));
  // Stays absent when the query did not compute it, which keeps "not loaded" apart from a balance
  // of 0.
  l.saldoAcumuladoCentavos = inteiro(valor(row, "saldo_acumulado_centavos"), "saldo_acumulado_centavos", lcxRegistro);
  return l;
}

QVariantMap LivroCaixaModel::toMap() const {
  QVariantMap m;
  // An entry without an id leaves the key out altogether, where the other optional columns are
  // written as null.
  if (id) m.insert(QStringLiteral("id"), *id);
  m.insert(QStringLiteral("data_movimento"), DateFormatter::toIsoString(dataMovimento));
  m.insert(QStringLiteral("tipo"), tipo);
  m.insert(QStringLiteral("descricao"), descricao.trimmed());
  // Blank text is stored as null and the rest trimmed: " 123 " becomes "123".
  m.insert(QStringLiteral("documento_numero"),
           documentoNumero && !documentoNumero->trimmed().isEmpty() ? lcxAparado(documentoNumero) : QVariant());
  m.insert(QStringLiteral("valor_centavos"), valorCentavos);
  m.insert(QStringLiteral("local_conta_id"), ouNulo(localContaId));
  m.insert(QStringLiteral("local_conta_destino_id"), ouNulo(localContaDestinoId));
  m.insert(QStringLiteral("plano_conta_id"), ouNulo(planoContaId));
  m.insert(QStringLiteral("origem"), origem);
  m.insert(QStringLiteral("origem_id"), ouNulo(origemId));
  m.insert(QStringLiteral("forma_pagamento_nome"), ouNulo(formaPagamentoNome));
  m.insert(QStringLiteral("observacao"),
           observacao && !observacao->trimmed().isEmpty() ? lcxAparado(observacao) : QVariant());
  m.insert(QStringLiteral("usuario_nome"), ouNulo(usuarioNome));
  // An invalid creation time is replaced only in the map. The record keeps its invalid value, so a
  // later call writes a later time.
  m.insert(QStringLiteral("criado_em"),
           DateFormatter::toIsoString(criadoEm.isValid() ? criadoEm : QDateTime::currentDateTimeUtc()));
  // Null results both from an absent date and from one that is present but invalid.
  m.insert(QStringLiteral("atualizado_em"), ouNulo(atualizadoEm));
  m.insert(QStringLiteral("deletado_em"), ouNulo(deletadoEm));
  m.insert(QStringLiteral("deletado_por"), ouNulo(deletadoPor));
  return m;
}

QString LivroCaixaModel::origemFormatada() const {
  // Built on the first call and then shared. The codes are plain ASCII and compared exactly, case
  // included; the labels hold accents, so they are decoded as UTF-8.
  static const QList<QPair<const char*, const char*>> rotulos = {{"VENDA_PDV", "Venda PDV"},
                                                                 {"CONTA_PAGAR", "Conta a Pagar"},
                                                                 {"CONTA_RECEBER", "Conta a Receber"},
                                                                 {"SANGRIA_CAIXA", "Sangria de Caixa"},
                                                                 {"SUPRIMENTO_CAIXA", "Suprimento de Caixa"},
                                                                 {"TRANSFERENCIA", "Transferência entre Contas"},
                                                                 {"DEVOLUCAO_VENDA", "Devolução de Venda"}};
  for (const auto& [k, v] : rotulos)
    if (origem == QLatin1String(k)) return QString::fromUtf8(v);
  // Reached by "MANUAL" and equally by an origin the table does not list.
  return QStringLiteral("Lançamento Manual");
}

// An unknown type comes back as its raw code, so it still shows in the listing instead of passing
// for one of the four known types.
QString LivroCaixaModel::tipoFormatado() const {
  if (tipo == QLatin1String("TRANSFERENCIA_ENTRADA")) return QStringLiteral("Transf. (Entrada)");
  if (tipo == QLatin1String("TRANSFERENCIA_SAIDA")) return QStringLiteral("Transf. (Saída)");
  if (tipo == QLatin1String("ENTRADA")) return QStringLiteral("Entrada");
  if (tipo == QLatin1String("SAIDA")) return QStringLiteral("Saída");
  return tipo;
}
