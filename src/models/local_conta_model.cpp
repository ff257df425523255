/*
 * Reads a money account from a local row or from a payload with English keys, and writes it back
 * under the local column names. For most columns fromMap tries the local key first and turns to
 * the English one when the first is absent or null. Malformed numbers and dates throw; absent
 * values take defaults. Unlike the cash-book entry, an account writes its version and gets a new
 * id in toMap when it has none.
 */
#include "models/local_conta_model.h"

#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

using namespace LeituraLinha;

namespace {
constexpr const char* lcmRegistro = "local de conta";

// Keeps blank form fields out of the table: " 0012 " is stored as "0012", and text made only of
// spaces as null.
QVariant lcmAparadoOuNulo(const std::optional<QString>& v) {
  return v && !v->trimmed().isEmpty() ? QVariant(v->trimmed()) : QVariant();
}
}  // namespace

LocalContaModel LocalContaModel::fromMap(const QVariantMap& row) {
  LocalContaModel l;
  // A missing id stays empty here; toMap is where one is generated.
  l.id = texto(row.value(QStringLiteral("id"))).value_or(QString());
  l.codigo = texto(valor(row, "codigo", "code"));
  l.nome = texto(valor(row, "nome", "name")).value_or(QString());
  l.descricao = texto(valor(row, "descricao", "description"));
  // The default replaces only an absent or null type; empty text is kept.
  l.tipo = texto(valor(row, "tipo", "type")).value_or(QStringLiteral("CAIXA_FISICO"));
  l.bancoNome = texto(valor(row, "banco_nome", "bank_name"));
  l.agencia = texto(valor(row, "agencia", "agency"));
  l.conta = texto(valor(row, "conta", "account_number"));
  // A failed read names the local column even when the value came under the English key.
  l.saldoInicialCentavos = inteiro(valor(row, "saldo_inicial_centavos", "initial_balance_cents"),
                                   "saldo_inicial_centavos", lcmRegistro)
                               .value_or(0);
  l.saldoAtualCentavos = inteiro(valor(row, "saldo_atual_centavos", "current_balance_cents"), "saldo_atual_centavos",
                                 lcmRegistro)
                             .value_or(0);
  l.corHex = texto(valor(row, "cor_hex", "color_hex")).value_or(QStringLiteral("#16A34A"));
  l.icone = texto(valor(row, "icone", "icon")).value_or(QStringLiteral("account_balance"));
  // An account whose row lacks this column counts as active.
  l.ativo = booleano(valor(row, "ativo", "active"), true);
  // Has no separate server key; without a value the account starts at version 1.
  l.version = static_cast<int>(inteiro(valor(row, "version"), "version", lcmRegistro).value_or(1));
  l.criadoEm = dataHora(valor(row, "criado_em", "created_at"), "criado_em", lcmRegistro)
                   .value_or(QDateTime::currentDateTime());
  l.atualizadoEm = dataHora(valor(row, "atualizado_em", "updated_at"), "atualizado_em", lcmRegistro);
  l.deletadoEm = dataHora(valor(row, "deletado_em", "deleted_at"), "deletado_em", lcmRegistro);
  l.deletadoPor = texto(valor(row, "deletado_por"));
  return l;
}

QVariantMap LocalContaModel::toMap() const {
  QVariantMap m;
  // The new id goes only into the map, since this method cannot change the record. Two calls on an
  // account without an id give two different ids, so a caller must take the id from the map it
  // stores.
  m.insert(QStringLiteral("id"), id.isEmpty() ? UuidUtil::v7() : id);
  m.insert(QStringLiteral("codigo"), ouNulo(codigo));
  m.insert(QStringLiteral("nome"), nome.trimmed());
  // Written exactly as held, while the bank fields below are trimmed and nulled when blank.
  m.insert(QStringLiteral("descricao"), ouNulo(descricao));
  m.insert(QStringLiteral("banco_nome"), lcmAparadoOuNulo(bancoNome));
  m.insert(QStringLiteral("agencia"), lcmAparadoOuNulo(agencia));
  m.insert(QStringLiteral("conta"), lcmAparadoOuNulo(conta));
  m.insert(QStringLiteral("tipo"), tipo);
  m.insert(QStringLiteral("saldo_inicial_centavos"), saldoInicialCentavos);
  m.insert(QStringLiteral("saldo_atual_centavos"), saldoAtualCentavos);
  m.insert(QStringLiteral("cor_hex"), corHex);
  m.insert(QStringLiteral("icone"), icone);
  // Stored as a number because booleano accepts only a numeric 1 as true when the row is read
  // again.
  m.insert(QStringLiteral("ativo"), ativo ? 1 : 0);
  m.insert(QStringLiteral("version"), version);
  m.insert(QStringLiteral("criado_em"), DateFormatter::toIsoString(criadoEm.isValid() ? criadoEm
                                                                                       : QDateTime::currentDateTimeUtc()));
  m.insert(QStringLiteral("atualizado_em"), ouNulo(atualizadoEm));
  m.insert(QStringLiteral("deletado_em"), ouNulo(deletadoEm));
  m.insert(QStringLiteral("deletado_por"), ouNulo(deletadoPor));
  return m;
}
