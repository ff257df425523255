#include "core/database/cliente_padrao_regra.h"

#include "core/database/database_seeder.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/uuid_util.h"

namespace ClientePadraoRegra {

namespace {

void aplicarEndereco(QVariantMap& row, const std::optional<Endereco>& e) {
  if (!e) return;
  row.insert(QStringLiteral("cidade_nome"), e->cidadeNome);
  row.insert(QStringLiteral("estado_sigla"), e->estadoSigla);
  row.insert(QStringLiteral("codigo_municipio_ibge"), e->codigoMunicipioIbge);
  row.insert(QStringLiteral("logradouro"), e->logradouro);
  row.insert(QStringLiteral("bairro"), e->bairro);
  row.insert(QStringLiteral("cep"), e->cep);
}

std::optional<QString> primeiroId(DatabaseExecutor& db, const QString& sql, const QVariantList& args = {}) {
  const DbRows rows = db.rawQuery(sql, args);
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().value(QStringLiteral("id")).toString();
}

// A deleted row still flagged as default holds the unique default slot.
void liberarMarcaDeExcluidos(DatabaseExecutor& db, const QString& excetoId = {}) {
  db.rawUpdate(QStringLiteral("UPDATE clientes SET is_padrao = 0 WHERE is_padrao = 1 AND deletado_em IS NOT NULL "
                              "AND id <> ?"),
               {excetoId});
}

// The flag with the repairs; a file of an older layout without some of those columns
// gets the flag alone.
void atualizar(DatabaseExecutor& db, const QString& id, const QVariantMap& row) {
  try {
    db.update(QStringLiteral("clientes"), row, QStringLiteral("id = ?"), {id});
  } catch (const DatabaseException&) {
    QVariantMap minimo;
    for (const char* c : {"is_padrao", "ativo", "atualizado_em", "deletado_em"})
      if (row.contains(QLatin1String(c))) minimo.insert(QLatin1String(c), row.value(QLatin1String(c)));
    db.update(QStringLiteral("clientes"), minimo, QStringLiteral("id = ?"), {id});
  }
}

}  // namespace

std::optional<QString> idAtual(DatabaseExecutor& db) {
  return primeiroId(db, QStringLiteral("SELECT id FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL LIMIT 1"));
}

QString garantir(DatabaseExecutor& db, const QString& agora, const QString& empresaId,
                 const std::optional<Endereco>& endereco) {
  if (const auto atual = idAtual(db)) return *atual;

  const QString fixo = QString::fromLatin1(DatabaseSeeder::kClientePadraoId);
  QString id;
  if (const auto legado = primeiroId(
          db,
          QStringLiteral("SELECT id FROM clientes WHERE nome LIKE ? AND deletado_em IS NULL AND (is_padrao IS "
                         "NULL OR is_padrao = 0) ORDER BY criado_em ASC LIMIT 1"),
          {QStringLiteral("%Consumidor Final%")})) {
    id = *legado;
    liberarMarcaDeExcluidos(db);
    QVariantMap row = {{QStringLiteral("is_padrao"), 1},
                       {QStringLiteral("ativo"), 1},
                       {QStringLiteral("cpf_cnpj"), QVariant()},
                       {QStringLiteral("indicador_ie"), QStringLiteral("9")},
                       {QStringLiteral("atualizado_em"), agora}};
    aplicarEndereco(row, endereco);
    atualizar(db, id, row);
  } else if (const auto excluido = primeiroId(
                 db, QStringLiteral("SELECT id FROM clientes WHERE id = ? AND deletado_em IS NOT NULL LIMIT 1"),
                 {fixo})) {
    // the deleted default row comes back rather than leaving no default
    id = *excluido;
    liberarMarcaDeExcluidos(db, id);
    QVariantMap row = {{QStringLiteral("deletado_em"), QVariant()},
                       {QStringLiteral("deletado_por"), QVariant()},
                       {QStringLiteral("is_padrao"), 1},
                       {QStringLiteral("ativo"), 1},
                       {QStringLiteral("atualizado_em"), agora}};
    aplicarEndereco(row, endereco);
    atualizar(db, id, row);
  } else {
    liberarMarcaDeExcluidos(db);
    const bool fixoLivre = !primeiroId(db, QStringLiteral("SELECT id FROM clientes WHERE id = ? LIMIT 1"), {fixo});
    id = fixoLivre ? fixo : UuidUtil::v7();
    QVariantMap row = {{QStringLiteral("id"), id},
                       {QStringLiteral("sync_id"), id},
                       {QStringLiteral("nome"), QStringLiteral("Consumidor Final")},
                       {QStringLiteral("is_padrao"), 1},
                       {QStringLiteral("tipo_pessoa"), QStringLiteral("PF")},
                       {QStringLiteral("indicador_ie"), QStringLiteral("9")},
                       {QStringLiteral("limite_credito_centavos"), 0},
                       {QStringLiteral("saldo_devedor_centavos"), 0},
                       {QStringLiteral("ativo"), 1},
                       {QStringLiteral("empresa_id"), empresaId.isEmpty() ? QVariant() : QVariant(empresaId)},
                       {QStringLiteral("version"), 1},
                       {QStringLiteral("criado_em"), agora},
                       {QStringLiteral("atualizado_em"), agora}};
    aplicarEndereco(row, endereco);
    try {
      db.insert(QStringLiteral("clientes"), row);
    } catch (const DatabaseException&) {
      // a file whose guards have not added these columns yet
      for (const char* c : {"sync_id", "indicador_ie", "empresa_id", "codigo_municipio_ibge", "cidade_nome",
                            "estado_sigla", "logradouro", "bairro", "cep"})
        row.remove(QLatin1String(c));
      db.insert(QStringLiteral("clientes"), row);
    }
  }
  const auto gravado = idAtual(db);
  if (!gravado || *gravado != id) throw AppException(QStringLiteral("Não foi possível gravar o Cliente Padrão."));
  return id;
}

}  // namespace ClientePadraoRegra
