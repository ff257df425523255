/*
 * Converts a company between a row of named columns and a value whose optional fields stand for
 * null columns, and derives display and fiscal values from it. fromMap fills gaps with defaults
 * and toMap writes absent optionals back as nulls, so a missing optional stays missing through a
 * round trip. The CRT comes from the regime name through crtDoRegime, both for new records and for
 * rows without one. adaptarParaFilial overlays one store's data on a copy, so the company itself
 * is not changed.
 */
#include "models/empresa_model.h"

#include "core/data/localidades_embutidas.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "models/filial_model.h"

namespace {

// Keeps null apart from empty: a null or missing column gives nullopt, while a stored "" comes
// back as a present empty string. The value_or defaults in fromMap therefore do not replace an
// empty text.
std::optional<QString> textoOpcionalEmpresa(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// Text that is not a number, such as "abc", is treated like a null column, so callers see one kind
// of absence and not a misleading 0.
std::optional<qint64> inteiroOpcionalEmpresa(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// Accepts a real QDateTime or ISO text. A null, empty or unreadable value becomes the current
// time, so the result is valid in every case, but two reads of such a row can give different
// times.
QDateTime dataHoraEmpresa(const QVariantMap& row, const char* coluna) {
  const QVariant v = row.value(QString::fromLatin1(coluna));
  QDateTime dt =
      v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
  return dt.isValid() ? dt : QDateTime::currentDateTime();
}

// An invalid QVariant stands for null; an empty string in its place would be read back by
// textoOpcionalEmpresa as a present value.
QVariant ouNuloEmpresa(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant ouNuloEmpresa(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

// The document is kept as given and normalised only when toMap writes it. The state code is also
// taken as passed, not looked up from uf. Both timestamps come from the member initialisers.
EmpresaModel EmpresaModel::criar(const QString& id, const QString& cnpj, const QString& razaoSocial, const QString& uf,
                                 const QString& codigoUfIbge, const QString& regimeTributario) {
  EmpresaModel e;
  e.id = id.isEmpty() ? UuidUtil::v7() : id;
  e.cnpj = cnpj;
  e.razaoSocial = razaoSocial;
  e.uf = uf;
  e.codigoUfIbge = codigoUfIbge;
  e.regimeTributario = regimeTributario;
  e.crt = crtDoRegime(regimeTributario);
  return e;
}

// "normal" is tested before "excesso", so a name holding both gives "3". "Simples Nacional" holds
// neither and gives "1", as does an empty name.
QString EmpresaModel::crtDoRegime(const QString& regime) {
  const QString r = regime.toLower();
  if (r.contains(QStringLiteral("normal"))) return QStringLiteral("3");
  if (r.contains(QStringLiteral("excesso"))) return QStringLiteral("2");
  return QStringLiteral("1");
}

QString EmpresaModel::codigoUfIbgeDe(const QString& uf) {
  const QString sigla = uf.trimmed().toUpper();
  for (const auto& e : LocalidadesEmbutidas::estados())
    if (e.sigla == sigla) return QString::number(e.codigoIbge);
  // adaptarParaFilial relies on this empty result to keep the code it already has.
  return {};
}

// Qt reads ISO text without an offset as local time, so dataHoraEmpresa recovers the same instant
// while the machine's zone is unchanged. At UTC-3, 12:00 UTC is written as 09:00.
QString EmpresaModel::textoDataHora(const QDateTime& dt) {
  return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

EmpresaModel EmpresaModel::fromMap(const QVariantMap& row) {
  EmpresaModel e;
  e.id = row.value(QStringLiteral("id")).toString();
  if (e.id.isEmpty()) e.id = UuidUtil::v7();
  e.cnpj = row.value(QStringLiteral("cnpj")).toString();
  e.razaoSocial = row.value(QStringLiteral("razao_social")).toString();
  e.nomeFantasia = textoOpcionalEmpresa(row, "nome_fantasia");
  e.inscricaoEstadual = textoOpcionalEmpresa(row, "inscricao_estadual");
  e.inscricaoMunicipal = textoOpcionalEmpresa(row, "inscricao_municipal");
  e.cnae = textoOpcionalEmpresa(row, "cnae");
  e.regimeTributario = textoOpcionalEmpresa(row, "regime_tributario").value_or(QStringLiteral("Simples Nacional"));
  // regimeTributario must be set before this line, because a null crt is derived from it: "Regime
  // Normal" gives "3".
  e.crt = textoOpcionalEmpresa(row, "crt").value_or(crtDoRegime(e.regimeTributario));
  e.cep = textoOpcionalEmpresa(row, "cep");
  e.logradouro = textoOpcionalEmpresa(row, "logradouro");
  e.numero = textoOpcionalEmpresa(row, "numero");
  e.complemento = textoOpcionalEmpresa(row, "complemento");
  e.bairro = textoOpcionalEmpresa(row, "bairro");
  e.cidade = textoOpcionalEmpresa(row, "cidade");
  e.codigoMunicipioIbge = textoOpcionalEmpresa(row, "codigo_municipio_ibge");
  e.municipioId = inteiroOpcionalEmpresa(row, "municipio_id");
  e.uf = textoOpcionalEmpresa(row, "uf").value_or(QStringLiteral("SP"));
  e.codigoUfIbge = textoOpcionalEmpresa(row, "codigo_uf_ibge").value_or(QStringLiteral("35"));
  e.estadoId = inteiroOpcionalEmpresa(row, "estado_id");
  e.regimeTributarioId = inteiroOpcionalEmpresa(row, "regime_tributario_id");
  e.telefone = textoOpcionalEmpresa(row, "telefone");
  e.whatsapp = textoOpcionalEmpresa(row, "whatsapp");
  e.email = textoOpcionalEmpresa(row, "email");
  e.logoPath = textoOpcionalEmpresa(row, "logo_path");
  // Only a stored 1 means active; null, 0 and 2 all read as false, although the member initialiser
  // is true.
  e.ativo = inteiroOpcionalEmpresa(row, "ativo").value_or(0) == 1;
  e.criadoEm = dataHoraEmpresa(row, "criado_em");
  e.atualizadoEm = dataHoraEmpresa(row, "atualizado_em");
  return e;
}

// The keys are the column names that fromMap reads, so a new field has to be added to both
// methods.
QVariantMap EmpresaModel::toMap() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("cnpj"), DocumentNormalizer::normalizeCpfCnpj(cnpj)},
          {QStringLiteral("razao_social"), razaoSocial},
          {QStringLiteral("nome_fantasia"), ouNuloEmpresa(nomeFantasia)},
          {QStringLiteral("inscricao_estadual"), ouNuloEmpresa(inscricaoEstadual)},
          {QStringLiteral("inscricao_municipal"), ouNuloEmpresa(inscricaoMunicipal)},
          {QStringLiteral("cnae"), ouNuloEmpresa(cnae)},
          {QStringLiteral("regime_tributario"), regimeTributario},
          {QStringLiteral("crt"), crt},
          {QStringLiteral("cep"), ouNuloEmpresa(cep)},
          {QStringLiteral("logradouro"), ouNuloEmpresa(logradouro)},
          {QStringLiteral("numero"), ouNuloEmpresa(numero)},
          {QStringLiteral("complemento"), ouNuloEmpresa(complemento)},
          {QStringLiteral("bairro"), ouNuloEmpresa(bairro)},
          {QStringLiteral("cidade"), ouNuloEmpresa(cidade)},
          {QStringLiteral("codigo_municipio_ibge"), ouNuloEmpresa(codigoMunicipioIbge)},
          {QStringLiteral("municipio_id"), ouNuloEmpresa(municipioId)},
          {QStringLiteral("uf"), uf},
          {QStringLiteral("codigo_uf_ibge"), codigoUfIbge},
          {QStringLiteral("estado_id"), ouNuloEmpresa(estadoId)},
          {QStringLiteral("regime_tributario_id"), ouNuloEmpresa(regimeTributarioId)},
          {QStringLiteral("telefone"), ouNuloEmpresa(telefone)},
          {QStringLiteral("whatsapp"), ouNuloEmpresa(whatsapp)},
          {QStringLiteral("email"), ouNuloEmpresa(email)},
          {QStringLiteral("logo_path"), ouNuloEmpresa(logoPath)},
          {QStringLiteral("ativo"), ativo ? 1 : 0},
          {QStringLiteral("criado_em"), textoDataHora(criadoEm)},
          {QStringLiteral("atualizado_em"), textoDataHora(atualizadoEm)}};
}

QString EmpresaModel::cnpjFormatado() const {
  const QString d = DocumentNormalizer::documentCharacters(cnpj);
  // Only a 14-character document gets the mask: "11222333000181" becomes "11.222.333/0001-81". An
  // 11-digit CPF or an incomplete number is returned as stored.
  if (d.size() != 14) return cnpj;
  return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QString EmpresaModel::nomeExibicao() const {
  // A trade name of blanks counts as missing; one with text is returned untrimmed.
  if (nomeFantasia && !nomeFantasia->trimmed().isEmpty()) return *nomeFantasia;
  return razaoSocial;
}

bool EmpresaModel::isSimplesNacional() const {
  // The CRT decides first; the regime name is consulted only when the code is neither "1" nor "2",
  // for example when it is empty.
  if (crt == QStringLiteral("1") || crt == QStringLiteral("2")) return true;
  return regimeTributario.toLower().contains(QStringLiteral("simples"));
}

EmpresaModel EmpresaModel::adaptarParaFilial(const FilialModel& f) const {
  EmpresaModel e = *this;
  auto preenchido = [](const std::optional<QString>& v) { return v && !v->trimmed().isEmpty(); };
  const QString ufLoja = f.uf.value_or(QString()).trimmed().toUpper();
  if (!ufLoja.isEmpty()) e.uf = ufLoja;
  // Looked up after the store's state is applied, so " rj " first becomes "RJ" and then selects
  // the code. An abbreviation not in the table leaves the company's code in place.
  if (const QString codigo = codigoUfIbgeDe(e.uf); !codigo.isEmpty()) e.codigoUfIbge = codigo;
  const QString docLoja = DocumentNormalizer::normalizeCpfCnpj(f.cnpj.value_or(QString()));
  // A store document in which normalizeDigits finds nothing counts as blank, so the issuer keeps
  // the company's own.
  if (!DocumentNormalizer::normalizeDigits(docLoja).isEmpty()) e.cnpj = docLoja;
  if (preenchido(f.inscricaoEstadual)) e.inscricaoEstadual = f.inscricaoEstadual->trimmed();
  if (preenchido(f.cidade)) e.cidade = f.cidade->trimmed();
  if (preenchido(f.codigoMunicipioIbge)) e.codigoMunicipioIbge = f.codigoMunicipioIbge->trimmed();
  if (!f.nome.trimmed().isEmpty()) e.nomeFantasia = f.nome;
  // The pairs hold pointers into the copy e and the store, so each assignment changes only the
  // result. These values are tested for blanks but copied untrimmed, and a blank one leaves the
  // company's value.
  for (auto [destino, origem] : {std::pair{&e.inscricaoMunicipal, &f.inscricaoMunicipal}, std::pair{&e.cep, &f.cep},
                                 std::pair{&e.logradouro, &f.logradouro}, std::pair{&e.numero, &f.numero},
                                 std::pair{&e.complemento, &f.complemento}, std::pair{&e.bairro, &f.bairro},
                                 std::pair{&e.telefone, &f.telefone}, std::pair{&e.email, &f.email}})
    if (preenchido(*origem)) *destino = *origem;
  return e;
}
