/*
 * Turns fleet rows into vehicles and back, and holds the plate rules and the descriptions of the
 * body and wheel codes. Reading keeps most absent columns as empty optionals, while writing fills
 * several of them with defaults, so a vehicle that is written and read again can hold values it
 * lacked before. Plate handling rests on one normaliser, which the writer, the display form and
 * the validation share, so a change there reaches all three.
 */
#include "models/veiculo_model.h"

#include <QRegularExpression>

#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/transporte_leitura.h"


namespace {
// Handed to the integer reads together with the column key, to say which kind of record was being
// read.
constexpr const char* kRegistroVeic = "veículo";

// Compares with the stored names exactly, case included: "reboque" gives reboque, while "Reboque"
// or a missing name falls through to tracao. A new enum value must be added to this list as well
// as to nomeClassificacao, or its rows would read back as traction.
TipoVeiculoClassificacao classificacaoDe(const std::optional<QString>& nome) {
  for (auto t : {TipoVeiculoClassificacao::reboque, TipoVeiculoClassificacao::semirreboque,
                 TipoVeiculoClassificacao::dolly, TipoVeiculoClassificacao::outro})
    if (nome && *nome == nomeClassificacao(t)) return t;
  return TipoVeiculoClassificacao::tracao;
}
}  // namespace

// These names are what toMap stores and what classificacaoDe searches for, so renaming one makes
// rows already stored under the old name read as tracao.
QString nomeClassificacao(TipoVeiculoClassificacao t) {
  switch (t) {
    case TipoVeiculoClassificacao::tracao:
      return QStringLiteral("tracao");
    case TipoVeiculoClassificacao::reboque:
      return QStringLiteral("reboque");
    case TipoVeiculoClassificacao::semirreboque:
      return QStringLiteral("semirreboque");
    case TipoVeiculoClassificacao::dolly:
      return QStringLiteral("dolly");
    case TipoVeiculoClassificacao::outro:
      return QStringLiteral("outro");
  }
  // Reached only by a value outside the enumerators, since each of them returns inside the switch.
  return QStringLiteral("tracao");
}

VeiculoModel VeiculoModel::fromMap(const QVariantMap& r) {
  VeiculoModel m;
  m.id = TransporteLeitura::textoOuVazio(r, "id");
  m.empresaId = TransporteLeitura::texto(r, "empresa_id");
  m.transportadorId = TransporteLeitura::texto(r, "transportador_id");
  m.placa = TransporteLeitura::textoOuVazio(r, "placa");
  m.renavam = TransporteLeitura::texto(r, "renavam");
  // Trimmed and upper-cased on reading, so " sp " is held as "SP"; toMap does the same again
  // because the field is public and may have been changed in between.
  m.ufLicenciamento = TransporteLeitura::texto(r, "uf_licenciamento").value_or(QStringLiteral("SP")).trimmed().toUpper();
  m.tipoClassificacao = classificacaoDe(TransporteLeitura::texto(r, "tipo_classificacao"));
  m.tipoRodado = TransporteLeitura::texto(r, "tipo_rodado");
  m.tipoCarroceria = TransporteLeitura::texto(r, "tipo_carroceria");
  // The weight is read from tara_kg only, although toMap writes the same number to tara as well.
  m.tara = TransporteLeitura::inteiro(r, "tara_kg", kRegistroVeic);
  m.capacidadeKg = TransporteLeitura::inteiro(r, "capacidade_kg", kRegistroVeic);
  m.capacidadeM3 = TransporteLeitura::inteiro(r, "capacidade_m3", kRegistroVeic);
  m.rntrc = TransporteLeitura::texto(r, "rntrc");
  m.proprietarioTipo = TransporteLeitura::texto(r, "proprietario_tipo");
  m.proprietarioCpfCnpj = TransporteLeitura::texto(r, "proprietario_cpf_cnpj");
  m.proprietarioNome = TransporteLeitura::texto(r, "proprietario_nome");
  m.proprietarioIe = TransporteLeitura::texto(r, "proprietario_ie");
  m.proprietarioUf = TransporteLeitura::texto(r, "proprietario_uf");
  m.proprietarioRntrc = TransporteLeitura::texto(r, "proprietario_rntrc");
  m.ativo = TransporteLeitura::ativo(r);
  m.observacao = TransporteLeitura::texto(r, "observacao");
  m.criadoEm = TransporteLeitura::dataOuAgora(r, "criado_em");
  // Needs criadoEm to be filled already: a row without an update time takes its creation time, so
  // this line must stay below the previous one.
  m.atualizadoEm = TransporteLeitura::dataOuNada(r, "atualizado_em").value_or(m.criadoEm);
  // A row without a version gives 0, the same value a vehicle built in memory carries.
  m.version = static_cast<int>(TransporteLeitura::inteiro(r, "version", kRegistroVeic).value_or(0));
  return m;
}

// The method is const, so an id generated here goes into the map only: with an empty id, two calls
// give two different ids. A caller that needs the id afterwards must take it from the returned
// row.
QVariantMap VeiculoModel::toMap() const {
  const QString uf = ufLicenciamento.trimmed().toUpper();
  // An absent document stays null instead of passing through the normaliser as empty text.
  const QVariant doc = proprietarioCpfCnpj ? QVariant(DocumentNormalizer::normalizeCpfCnpj(*proprietarioCpfCnpj))
                                           : QVariant();
  // Several absent values are written as defaults: an unset capacidadeKg goes out as 0 and is read
  // back as 0, no longer as unset. The column tipo_veiculo knows only two values, so dolly and
  // outro are stored there as REBOQUE too; the exact class survives in tipo_classificacao, the one
  // fromMap reads.
  QVariantMap row{{QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id},
                  {QStringLiteral("empresa_id"), TransporteLeitura::ouNulo(empresaId)},
                  {QStringLiteral("transportador_id"), TransporteLeitura::ouNulo(transportadorId)},
                  {QStringLiteral("placa"), placaNormalizada()},
                  {QStringLiteral("renavam"), TransporteLeitura::aparado(renavam)},
                  {QStringLiteral("uf_licenciamento"), uf},
                  {QStringLiteral("uf_licenciamento_sigla"), uf},
                  {QStringLiteral("tipo_veiculo"), isTracao() ? QStringLiteral("TRAÇÃO") : QStringLiteral("REBOQUE")},
                  {QStringLiteral("tipo_classificacao"), nomeClassificacao(tipoClassificacao)},
                  {QStringLiteral("tipo_rodado"), tipoRodado.value_or(QStringLiteral("01"))},
                  {QStringLiteral("tipo_carroceria"), tipoCarroceria.value_or(QStringLiteral("00"))},
                  {QStringLiteral("tara"), tara.value_or(0)},
                  {QStringLiteral("tara_kg"), tara.value_or(0)},
                  {QStringLiteral("capacidade_kg"), capacidadeKg.value_or(0)},
                  {QStringLiteral("capacidade_m3"), capacidadeM3.value_or(0)},
                  {QStringLiteral("rntrc"), TransporteLeitura::aparado(rntrc)},
                  {QStringLiteral("proprietario_tipo"), proprietarioTipo.value_or(QStringLiteral("PROPRIO"))},
                  {QStringLiteral("proprietario_cpf_cnpj"), doc},
                  {QStringLiteral("proprietario_nome"), TransporteLeitura::aparado(proprietarioNome)},
                  {QStringLiteral("proprietario_ie"), TransporteLeitura::aparado(proprietarioIe)},
                  {QStringLiteral("proprietario_uf"), TransporteLeitura::maiusculo(proprietarioUf)},
                  {QStringLiteral("proprietario_rntrc"), TransporteLeitura::aparado(proprietarioRntrc)},
                  {QStringLiteral("ativo"), ativo ? 1 : 0},
                  {QStringLiteral("observacao"), TransporteLeitura::aparado(observacao)},
                  {QStringLiteral("criado_em"), TransporteLeitura::isoLocal(criadoEm)},
                  {QStringLiteral("atualizado_em"), TransporteLeitura::isoLocal(atualizadoEm)}};
  // The version is left out of the list above because this helper handles it, working on the
  // finished row and the version that was read.
  TransporteLeitura::comVersaoLida(row, version);
  return row;
}

// Keeps only ASCII letters and digits and upper-cases them, so "abc-1d23" becomes "ABC1D23". An
// accented letter is dropped, not converted, and text with no usable character gives an empty
// string.
QString VeiculoModel::formatarPlaca(const QString& texto) {
  QString s;
  for (const QChar c : texto)
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) s += c.toUpper();
  return s;
}

QString VeiculoModel::placaNormalizada() const { return formatarPlaca(placa); }

QString VeiculoModel::placaExibicao() const {
  const QString n = placaNormalizada();
  // Only the length is checked, not the pattern: "abc1d23" shows as "ABC-1D23". With another
  // length the typed text is shown upper-cased with its separators, so "ab-12" shows as "AB-12".
  if (n.size() == 7) return n.left(3) + QLatin1Char('-') + n.mid(3);
  return placa.toUpper();
}

// Normalises first, so callers may pass the text as typed: "abc-1d23" becomes "ABC1D23" and fits
// the second pattern, while "ABC12345" has eight characters and is refused before either pattern
// runs. The expressions are static, so they are built on the first call and reused.
bool VeiculoModel::validarPlaca(const QString& texto) {
  static const QRegularExpression antiga(QStringLiteral("^[A-Z]{3}[0-9]{4}$"));
  static const QRegularExpression mercosul(QStringLiteral("^[A-Z]{3}[0-9][A-Z][0-9]{2}$"));
  const QString n = formatarPlaca(texto);
  return n.size() == 7 && (antiga.match(n).hasMatch() || mercosul.match(n).hasMatch());
}

// Compares the code as text, so the leading zero counts: "01" is Truck, but "1", an unknown code
// or an unset one gives "Outros".
QString VeiculoModel::tipoRodadoDescricao() const {
  const QString c = tipoRodado.value_or(QString());
  if (c == QLatin1String("01")) return QStringLiteral("Truck");
  if (c == QLatin1String("02")) return QStringLiteral("Toco");
  if (c == QLatin1String("03")) return QStringLiteral("Cavalo Mecânico");
  if (c == QLatin1String("04")) return QStringLiteral("VAN");
  if (c == QLatin1String("05")) return QStringLiteral("Utilitário");
  return QStringLiteral("Outros");
}

// An unset code gives "Outros", not the text for "00", because the default "00" is applied only in
// toMap.
QString VeiculoModel::tipoCarroceriaDescricao() const {
  const QString c = tipoCarroceria.value_or(QString());
  if (c == QLatin1String("00")) return QStringLiteral("Não Aplicável");
  if (c == QLatin1String("01")) return QStringLiteral("Aberta");
  if (c == QLatin1String("02")) return QStringLiteral("Fechada/Baú");
  if (c == QLatin1String("03")) return QStringLiteral("Graneleira");
  if (c == QLatin1String("04")) return QStringLiteral("Porta Contêiner");
  if (c == QLatin1String("05")) return QStringLiteral("Sider");
  return QStringLiteral("Outros");
}
