/*
 * Looks up, writes and removes the rows tying a product to a supplier's own code for it. The three
 * look-ups append their conditions to one joined SELECT and turn the rows into models. The writes
 * run inside a transaction: the validity checks come first, then the row change, then the outbox
 * entry, so an exception on the way leaves neither the row nor the entry behind. Removal only
 * stamps deletado_em, which is why the look-ups filter on it and why salvarOuAtualizarVinculo can
 * revive an old row instead of adding a second one.
 */
#include "repositories/produto_fornecedor_repository.h"

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/database/versao_lida.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "repositories/compras_outbox.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/registro_vivo.h"

namespace {

// Shared by validation, writes and outbox entries so that they name the same table; the SQL texts
// spell it out themselves.
const QString kTabelaVinculos = QStringLiteral("produto_fornecedor");

// Ends without a WHERE so that callers can append theirs, starting with a space. The inner joins
// drop a link whose product or supplier row is missing, but a soft-deleted product or supplier
// still shows. COALESCE falls back only on NULL: an empty barcode is returned as it is.
const QString kLeituraVinculo = QStringLiteral(
    "SELECT pf.*, p.descricao AS produto_descricao, COALESCE(p.codigo_barras, p.codigo_interno) AS produto_codigo, "
    "COALESCE(f.nome_fantasia, f.razao_social) AS fornecedor_nome FROM produto_fornecedor pf INNER JOIN produtos p "
    "ON p.id = pf.produto_id INNER JOIN fornecedores f ON f.id = pf.fornecedor_id");

QList<ProdutoFornecedorModel> vinculosDe(const DbRows& rows) {
  QList<ProdutoFornecedorModel> out;
  for (const DbRow& r : rows) out << ProdutoFornecedorModel::fromMap(r);
  return out;
}

}  // namespace

ProdutoFornecedorRepository::ProdutoFornecedorRepository(OutboxPort& outbox) : outbox_(outbox) {}
// The outbox is held by reference and must outlive the repository.
ProdutoFornecedorRepository::ProdutoFornecedorRepository(std::shared_ptr<Database> database, OutboxPort& outbox)
    : database_(std::move(database)), outbox_(outbox) {}

// Without an injected database the helper is asked on every call, so nothing is cached here.
std::shared_ptr<Database> ProdutoFornecedorRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

std::optional<ProdutoFornecedorModel> ProdutoFornecedorRepository::obterPorFornecedorECodigo(
    const QString& fornecedorId, const QString& codigo) const {
  // The code is trimmed because salvarOuAtualizarEm stores it trimmed. Should two live links share
  // a code, ordering by id makes the same one win every time.
  const DbRows r = db()->rawQuery(kLeituraVinculo + QStringLiteral(" WHERE pf.fornecedor_id = ? AND "
                                                                   "pf.codigo_no_fornecedor = ? AND pf.deletado_em IS "
                                                                   "NULL ORDER BY pf.id LIMIT 1"),
                                  {fornecedorId, codigo.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return ProdutoFornecedorModel::fromMap(r.first());
}

QList<ProdutoFornecedorModel> ProdutoFornecedorRepository::getPorFornecedor(const QString& fornecedorId) const {
  return vinculosDe(db()->rawQuery(
      kLeituraVinculo +
          QStringLiteral(" WHERE pf.fornecedor_id = ? AND pf.deletado_em IS NULL ORDER BY p.descricao ASC, pf.id ASC"),
      {fornecedorId}));
}

QList<ProdutoFornecedorModel> ProdutoFornecedorRepository::getTodos(const std::optional<QString>& busca) const {
  QString sql = kLeituraVinculo + QStringLiteral(" WHERE pf.deletado_em IS NULL");
  QVariantList args;
  // Blank text counts as no search and lists the live links unfiltered.
  if (busca && !busca->trimmed().isEmpty()) {
    const QString padrao = QLatin1Char('%') + busca->trimmed() + QLatin1Char('%');
    // Names are compared in the folded form built by TextoDobradoSql, codes with a plain LIKE
    // pattern: " 789 " becomes "%789%".
    const QString dobrado = TextoDobradoSql::contendo(*busca);
    const auto d = db();
    sql += QStringLiteral(
               " AND (%1 OR p.codigo_barras LIKE ? OR p.codigo_interno LIKE ? OR %2 OR %3 OR "
               "pf.codigo_no_fornecedor LIKE ?)")
               .arg(TextoDobradoSql::contem(*d, QStringLiteral("p.descricao")),
                    TextoDobradoSql::contem(*d, QStringLiteral("f.razao_social")),
                    TextoDobradoSql::contem(*d, QStringLiteral("f.nome_fantasia")));
    // The values follow the placeholders from left to right: description, barcode, internal code,
    // the two supplier names, supplier code. A column added to the condition needs its value at
    // the same position here.
    args << dobrado << padrao << padrao << dobrado << dobrado << padrao;
  }
  // The id comes last so that links equal in description and preference keep a stable order.
  sql += QStringLiteral(" ORDER BY p.descricao ASC, pf.preferencial DESC, pf.id ASC");
  return vinculosDe(db()->rawQuery(sql, args));
}

bool ProdutoFornecedorRepository::salvar(const ProdutoFornecedorModel& vinculo) const {
  LimitesRetaguarda::validarLinha(*db(), kTabelaVinculos, vinculo.toMap());
  db()->transaction([&](DatabaseTransaction& tx) {
    // Both checks run inside the transaction, ahead of the first write. Their results are not
    // used, so a refusal can only arrive as an exception, which also abandons the save.
    RegistroVivo::exigir(tx, RegistroVivo::Tipo::produto, vinculo.produtoId);
    RegistroVivo::exigir(tx, RegistroVivo::Tipo::fornecedor, vinculo.fornecedorId);
    // Removed rows count as existing too, since there is no filter on deletado_em. The answer
    // picks both the way of writing and the operation queued at the end.
    const bool existia =
        !tx.rawQuery(QStringLiteral("SELECT id FROM produto_fornecedor WHERE id = ? LIMIT 1"), {vinculo.id}).isEmpty();
    QVariantMap row = vinculo.toMap();
    // The row gets a fresh stamp, while the one the form read travels separately in
    // atualizadoEmLido for the comparison below.
    row.insert(QStringLiteral("atualizado_em"), DateFormatter::toIsoString(QDateTime::currentDateTimeUtc()));
    // over the stamp the form read: another terminal's cost or removal since is named, never
    // written over, and a removed link stays removed
    if (existia)
      VersaoLida::gravarSobreCarimbo(tx, kTabelaVinculos, vinculo.id, row, QStringLiteral("atualizado_em"),
                                     DateFormatter::parseIsoStringOrNull(vinculo.atualizadoEmLido));
    else
      tx.insert(kTabelaVinculos, row);
    // Example: A is preferred and B is saved as preferred. A drops to 0 and is queued as an
    // UPDATE, then B is queued. Rows already at 0 are left out, so they cause no needless entries.
    if (vinculo.preferencial) {
      const DbRows outros = tx.rawQuery(QStringLiteral("SELECT id FROM produto_fornecedor WHERE produto_id = ? AND id "
                                                       "<> ? AND preferencial <> 0"),
                                        {vinculo.produtoId, vinculo.id});
      for (const DbRow& o : outros) {
        const QString id = o.value(QStringLiteral("id")).toString();
        tx.rawUpdate(QStringLiteral("UPDATE produto_fornecedor SET preferencial = 0 WHERE id = ?"), {id});
        ComprasOutbox::enfileirar(tx, outbox_, kTabelaVinculos, id, QStringLiteral("UPDATE"));
      }
    }
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaVinculos, vinculo.id,
                              existia ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"));
  });
  // Failures leave as exceptions; false is never returned.
  return true;
}

void ProdutoFornecedorRepository::salvarOuAtualizarVinculo(const QString& codigo, const QString& fornecedorId,
                                                           qint64 custoCentavos, const QString& produtoId,
                                                           double multiploEmbalagem, DatabaseExecutor* txn) const {
  // On the caller's executor nothing is committed here: the link stands or falls with the caller's
  // own work.
  if (txn) {
    salvarOuAtualizarEm(*txn, codigo, fornecedorId, custoCentavos, produtoId, multiploEmbalagem);
    return;
  }
  db()->transaction([&](DatabaseTransaction& tx) {
    salvarOuAtualizarEm(tx, codigo, fornecedorId, custoCentavos, produtoId, multiploEmbalagem);
  });
}

void ProdutoFornecedorRepository::salvarOuAtualizarEm(DatabaseExecutor& tx, const QString& codigo,
                                                      const QString& fornecedorId, qint64 custoCentavos,
                                                      const QString& produtoId, double multiploEmbalagem) const {
  // Only the values supplied by the caller are checked, before any row is read or changed.
  LimitesRetaguarda::validarLinha(tx, kTabelaVinculos,
                                  {{QStringLiteral("codigo_no_fornecedor"), codigo.trimmed()},
                                   {QStringLiteral("preco_custo_centavos"), custoCentavos},
                                   {QStringLiteral("multiplo_embalagem"), multiploEmbalagem}});
  RegistroVivo::exigir(tx, RegistroVivo::Tipo::produto, produtoId);
  RegistroVivo::exigir(tx, RegistroVivo::Tipo::fornecedor, fornecedorId);
  const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
  const QString cod = codigo.trimmed();
  // a live link before a removed one, the code's own before the product's
  const DbRows r = tx.rawQuery(
      QStringLiteral("SELECT id FROM produto_fornecedor WHERE fornecedor_id = ? AND (codigo_no_fornecedor = ? OR "
                     "produto_id = ?) ORDER BY CASE WHEN deletado_em IS NULL THEN 0 ELSE 1 END, CASE WHEN "
                     "codigo_no_fornecedor = ? THEN 0 ELSE 1 END, id LIMIT 1"),
      {fornecedorId, cod, produtoId, cod});
  // Example: a removed link holds code X and a live one ties the same supplier to this product
  // under code Y. The live one is picked and its code becomes X; the removed row stays as it was.
  if (!r.isEmpty()) {
    const QString id = r.first().value(QStringLiteral("id")).toString();
    // The null deletado_em brings a removed link back. The preferred flag and the creation stamp
    // are not in the map, so they keep their stored values.
    QVariantMap valores{{QStringLiteral("produto_id"), produtoId},
                        {QStringLiteral("codigo_no_fornecedor"), cod},
                        {QStringLiteral("multiplo_embalagem"), multiploEmbalagem},
                        {QStringLiteral("atualizado_em"), agora},
                        {QStringLiteral("deletado_em"), QVariant()}};
    // A cost of zero or less is left out of the update, so the last known cost survives.
    if (custoCentavos > 0) valores.insert(QStringLiteral("preco_custo_centavos"), custoCentavos);
    tx.update(kTabelaVinculos, valores, QStringLiteral("id = ?"), {id});
    ComprasOutbox::enfileirar(tx, outbox_, kTabelaVinculos, id, QStringLiteral("UPDATE"));
    return;
  }
  // Reached only when the supplier has no link, live or removed, with this code or product. Here
  // the cost is stored even when it is 0, as there is no earlier one to keep.
  ProdutoFornecedorModel novo;
  novo.id = UuidUtil::v7();
  novo.codigoNoFornecedor = cod;
  novo.fornecedorId = fornecedorId;
  novo.produtoId = produtoId;
  novo.precoCustoCentavos = custoCentavos;
  novo.multiploEmbalagem = multiploEmbalagem;
  novo.preferencial = true;
  novo.criadoEm = novo.atualizadoEm = QDateTime::currentDateTimeUtc();
  tx.insert(kTabelaVinculos, novo.toMap(), ConflictAlgorithm::Upsert);
  ComprasOutbox::enfileirar(tx, outbox_, kTabelaVinculos, novo.id, QStringLiteral("INSERT"));
}

// Returns whether a row had the id. An unknown id changes nothing and queues nothing.
bool ProdutoFornecedorRepository::remover(const QString& id) const {
  return db()->transaction([&](DatabaseTransaction& tx) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    const int n =
        tx.rawUpdate(QStringLiteral("UPDATE produto_fornecedor SET deletado_em = ? WHERE id = ?"), {agora, id});
    if (n > 0) {
      // Read back after the update, so the removal is queued from the full row, with the same
      // stamp as the one stored.
      const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM produto_fornecedor WHERE id = ? LIMIT 1"), {id});
      if (!r.isEmpty())
        ComprasOutbox::enfileirarExclusao(tx, outbox_, kTabelaVinculos, r.first(),
                                          {{QStringLiteral("deletado_em"), agora}});
    }
    return n > 0;
  });
}
