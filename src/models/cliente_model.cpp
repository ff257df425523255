/*
 * Converts a customer between its in-memory form and the `clientes` row, accepting server payloads
 * on the way in. fromMap takes values through lerCampo, which picks the first usable key, and then
 * through small readers that decide what an absent value becomes: nullopt, a default or the
 * current time. toMap goes the other way and is where cleaning happens, trimming text and
 * normalising documents, phones and codes, so a model in memory may hold raw input until it is
 * written.
 */
#include "models/cliente_model.h"

#include <cmath>
#include <limits>

#include "core/utils/date_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"

namespace {

// The local column, else the server key, when present and not null.
QVariant lerCampo(const QVariantMap& m, const char* coluna, const char* chaveServidor = nullptr,
                  const char* chaveServidor2 = nullptr) {
  const QVariant v = m.value(QLatin1String(coluna));
  // A column that exists but is null does not end the search: a null "nome" beside a filled "name"
  // yields the latter.
  if (v.isValid() && !v.isNull()) return v;
  for (const char* k : {chaveServidor, chaveServidor2}) {
    if (!k) continue;
    const QVariant s = m.value(QLatin1String(k));
    if (s.isValid() && !s.isNull()) return s;
  }
  // An invalid QVariant means absent; callers test isValid() on it to choose their defaults.
  return {};
}

// Absent becomes nullopt, while an empty text stays a present empty value, so the two remain
// distinct in memory.
std::optional<QString> textoOpcionalDoCliente(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

std::optional<qint64> inteiroOpcional(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  // These two types skip the double below, which cannot hold every integer beyond 2^53 exactly.
  if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
  bool ok = false;
  const double d = v.toDouble(&ok);
  // Text that is no number, and NaN, count as absent, so inteiroOu answers with its default
  // instead of an error.
  if (!ok || std::isnan(d)) return std::nullopt;
  // a figure past what the type holds is kept at its end, for the writer's bounds to refuse
  if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
  // Casting a double outside the range of qint64 is undefined behaviour, so figures near or past
  // either limit must not reach the cast below. Infinities are caught by these two tests as well.
  if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
  // The cast drops the fraction: 12.9 gives 12 and -12.9 gives -12.
  return static_cast<qint64>(d);
}

qint64 inteiroOu(const QVariant& v, qint64 padrao) { return inteiroOpcional(v).value_or(padrao); }

// Only the integer 1 counts as true: a boolean or the text "1" does not.
bool eInteiroUm(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
      return v.toLongLong() == 1;
    default:
      return false;
  }
}

// Only an absent date takes the default. A present one goes to the parser, whose failure passes on
// to the caller of fromMap.
QDateTime dataOu(const QVariant& v, const QDateTime& padrao) {
  if (!v.isValid() || v.isNull()) return padrao;
  return DateFormatter::parseIsoString(v.toString());
}

QVariant aparadoDoCliente(const std::optional<QString>& t) { return t ? QVariant(t->trimmed()) : QVariant(); }

QVariant opcionalDoCliente(const std::optional<qint64>& n) { return n ? QVariant(*n) : QVariant(); }

}  // namespace

ClienteModel::ClienteModel() : ClienteModel(QString()) {}

// A new customer gets its identity, then one UTC instant for both timestamps. fromMap starts from
// such an object too and replaces these values.
ClienteModel::ClienteModel(const QString& nomeDado) : nome(nomeDado) {
  definirIdentidade({}, {});
  criadoEm = QDateTime::currentDateTimeUtc();
  atualizadoEm = criadoEm;
}

void ClienteModel::definirIdentidade(const QString& idDado, const QString& syncIdDado) {
  id = idDado.isEmpty() ? UuidUtil::v7() : idDado;
  if (!syncIdDado.trimmed().isEmpty())
    syncId = syncIdDado.trimmed();
  else if (!idDado.trimmed().isEmpty())
    syncId = idDado.trimmed();
  else
    syncId = UuidUtil::v7();
}

ClienteModel ClienteModel::fromMap(const QVariantMap& m) {
  ClienteModel c;
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  // Replaces the UUIDs made by the default constructor. A payload with id "42" and no sync id gets
  // "42" for both.
  c.definirIdentidade(lerCampo(m, "id").toString(), lerCampo(m, "sync_id", "id").toString());
  c.codigo = textoOpcionalDoCliente(lerCampo(m, "codigo", "code"));
  c.nome = lerCampo(m, "nome", "name").toString();
  c.isPadrao = eInteiroUm(lerCampo(m, "is_padrao", "is_default"));
  c.cpfCnpj = textoOpcionalDoCliente(lerCampo(m, "cpf_cnpj", "document"));
  const QVariant tipo = lerCampo(m, "tipo_pessoa", "person_type");
  c.tipoPessoa = tipo.isValid() ? tipo.toString() : QStringLiteral("PF");
  c.rgIe = textoOpcionalDoCliente(lerCampo(m, "rg_ie"));
  c.email = textoOpcionalDoCliente(lerCampo(m, "email"));
  c.telefone = textoOpcionalDoCliente(lerCampo(m, "telefone", "phone"));
  c.celular = textoOpcionalDoCliente(lerCampo(m, "celular", "mobile"));
  c.cep = textoOpcionalDoCliente(lerCampo(m, "cep", "zip_code"));
  c.logradouro = textoOpcionalDoCliente(lerCampo(m, "logradouro", "address_street", "address"));
  c.numero = textoOpcionalDoCliente(lerCampo(m, "numero", "address_number"));
  c.complemento = textoOpcionalDoCliente(lerCampo(m, "complemento", "address_complement"));
  c.bairro = textoOpcionalDoCliente(lerCampo(m, "bairro", "neighborhood"));
  c.cidadeId = inteiroOpcional(lerCampo(m, "cidade_id"));
  c.cidadeNome = textoOpcionalDoCliente(lerCampo(m, "cidade_nome", "city_name"));
  c.estadoSigla = textoOpcionalDoCliente(lerCampo(m, "estado_sigla", "state_uf"));
  c.codigoMunicipioIbge = textoOpcionalDoCliente(lerCampo(m, "codigo_municipio_ibge"));
  // cidade_id stands in for a missing municipio_id, the same substitution toMap makes when
  // writing.
  c.municipioId = inteiroOpcional(lerCampo(m, "municipio_id", "cidade_id"));
  c.estadoId = inteiroOpcional(lerCampo(m, "estado_id"));
  const QVariant ind = lerCampo(m, "indicador_ie");
  c.indicadorIe = ind.isValid() ? ind.toString() : QStringLiteral("9");
  c.inscricaoMunicipal = textoOpcionalDoCliente(lerCampo(m, "inscricao_municipal"));
  c.limiteCreditoCentavos = inteiroOu(lerCampo(m, "limite_credito_centavos", "credit_limit_cents"), 0);
  c.saldoDevedorCentavos = inteiroOu(lerCampo(m, "saldo_devedor_centavos", "current_balance_cents"), 0);
  c.observacoes = textoOpcionalDoCliente(lerCampo(m, "observacoes", "notes"));
  const QVariant ativo = lerCampo(m, "ativo", "active");
  // Absent means active; a present value must be the integer 1, so 0 makes the customer inactive.
  c.ativo = !ativo.isValid() || eInteiroUm(ativo);
  c.version = static_cast<int>(inteiroOu(lerCampo(m, "version"), 1));
  c.criadoEm = dataOu(lerCampo(m, "criado_em", "created_at"), agora);
  c.atualizadoEm = dataOu(lerCampo(m, "atualizado_em", "updated_at"), agora);
  const QVariant del = lerCampo(m, "deletado_em", "deleted_at");
  // An absent deletion date leaves nullopt, which toMap writes as null; a present but unreadable
  // one fails the whole read.
  if (del.isValid()) c.deletadoEm = DateFormatter::parseIsoString(del.toString());
  c.deletadoPor = textoOpcionalDoCliente(lerCampo(m, "deletado_por"));
  return c;
}

QVariantMap ClienteModel::toMap() const {
  // Insertion order of a QVariantMap is alphabetical; the writers do not depend on it.
  QVariantMap m;
  m.insert(QStringLiteral("id"), id);
  m.insert(QStringLiteral("sync_id"), syncId);
  m.insert(QStringLiteral("codigo"), codigo ? QVariant(*codigo) : QVariant());
  m.insert(QStringLiteral("nome"), nome.trimmed());
  m.insert(QStringLiteral("is_padrao"), isPadrao ? 1 : 0);
  // A missing document is written as an empty QString, whereas a missing email becomes an invalid
  // QVariant.
  m.insert(QStringLiteral("cpf_cnpj"), cpfCnpj ? DocumentNormalizer::normalizeCpfCnpj(*cpfCnpj) : QString());
  m.insert(QStringLiteral("tipo_pessoa"), tipoPessoa);
  m.insert(QStringLiteral("rg_ie"), DocumentNormalizer::normalizeIe(rgIe.value_or(QString())));
  m.insert(QStringLiteral("email"), aparadoDoCliente(email));
  m.insert(QStringLiteral("telefone"), DocumentNormalizer::normalizePhone(telefone.value_or(QString())));
  m.insert(QStringLiteral("celular"), DocumentNormalizer::normalizePhone(celular.value_or(QString())));
  m.insert(QStringLiteral("cep"), DocumentNormalizer::normalizeCep(cep.value_or(QString())));
  m.insert(QStringLiteral("logradouro"), aparadoDoCliente(logradouro));
  m.insert(QStringLiteral("numero"), aparadoDoCliente(numero));
  m.insert(QStringLiteral("complemento"), aparadoDoCliente(complemento));
  m.insert(QStringLiteral("bairro"), aparadoDoCliente(bairro));
  m.insert(QStringLiteral("cidade_id"), opcionalDoCliente(cidadeId));
  m.insert(QStringLiteral("cidade_nome"), aparadoDoCliente(cidadeNome));
  m.insert(QStringLiteral("estado_sigla"), aparadoDoCliente(estadoSigla));
  m.insert(QStringLiteral("codigo_municipio_ibge"),
           DocumentNormalizer::normalizeIbge(codigoMunicipioIbge.value_or(QString())));
  m.insert(QStringLiteral("municipio_id"), opcionalDoCliente(municipioId ? municipioId : cidadeId));
  m.insert(QStringLiteral("estado_id"), opcionalDoCliente(estadoId));
  m.insert(QStringLiteral("indicador_ie"), indicadorIe);
  m.insert(QStringLiteral("inscricao_municipal"), aparadoDoCliente(inscricaoMunicipal));
  m.insert(QStringLiteral("limite_credito_centavos"), limiteCreditoCentavos);
  m.insert(QStringLiteral("saldo_devedor_centavos"), saldoDevedorCentavos);
  m.insert(QStringLiteral("observacoes"), aparadoDoCliente(observacoes));
  m.insert(QStringLiteral("ativo"), ativo ? 1 : 0);
  m.insert(QStringLiteral("version"), version);
  m.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm));
  m.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm));
  m.insert(QStringLiteral("deletado_em"), deletadoEm ? QVariant(DateFormatter::toIsoString(*deletadoEm)) : QVariant());
  m.insert(QStringLiteral("deletado_por"), deletadoPor ? QVariant(*deletadoPor) : QVariant());
  return m;
}

// Copies everything, id, version and atualizadoEm included, and changes only the active flag; the
// object it is called on stays as it was.
ClienteModel ClienteModel::copyWith(bool novoAtivo) const {
  ClienteModel c = *this;
  c.ativo = novoAtivo;
  return c;
}

QString ClienteModel::contato() const {
  // A present but empty mobile must not hide the phone, so both tests are needed, and the first
  // guards the dereference.
  if (celular && !celular->isEmpty()) return *celular;
  return telefone.value_or(QString());
}
