// Apply branches of the master data: products, product images, categories, customers and
// suppliers, written as already synchronised rows.
#include <functional>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/storage/produto_midia_downloader.h"
#include "repositories/produto_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

namespace {

const QString kCatProdutos = QStringLiteral("produtos");

// The local row's value of a column, else `padrao`.
QVariant linhaLocalSync(const std::optional<QVariantMap>& local, const char* coluna, const QVariant& padrao) {
  // A column that exists but fails temValor counts as missing too, so callers get `padrao` both
  // for an absent row and for an unfilled column, never an invalid QVariant they did not ask for.
  if (!local) return padrao;
  const QVariant v = local->value(QString::fromLatin1(coluna));
  return SyncCampos::temValor(v) ? v : padrao;
}

// Payload keys first, then (when `comLocal`) the local row's column, then `padrao`.
QVariant campoCatalogoSync(const QVariantMap& p, std::initializer_list<const char*> chaves,
                           const std::optional<QVariantMap>& local, bool comLocal, const char* coluna,
                           const QVariant& padrao) {
  // The order of `chaves` is the precedence: the first key with a value wins. With a local
  // codigo_barras of "789" and a payload without barcode, the result is "789" when `comLocal` is
  // true and `padrao` when it is false, even though `local` is set. Callers use `comLocal` to
  // decide per column whether silence in the payload means "keep" or "reset".
  const QVariant v = SyncCampos::primeiro(p, chaves);
  if (SyncCampos::temValor(v)) return v;
  return comLocal ? linhaLocalSync(local, coluna, padrao) : padrao;
}

// Gives a quantity column a number in every case: a present value goes through SyncCampos::real,
// with `campo` naming the field it came from, and a missing one becomes `padrao` instead of null.
QVariant realOuPadrao(const QVariant& v, const QString& campo, double padrao) {
  return SyncCampos::temValor(v) ? QVariant(SyncCampos::real(v, campo)) : QVariant(padrao);
}

// sync_id of an UPDATE or re-insert: the change's, else the local row's, else the local id.
QString syncIdParaLocal(const AlteracaoServidor& a, const std::optional<QVariantMap>& local) {
  // Blankness is tested on the trimmed text, but the value is returned as received.
  if (!a.syncId.trimmed().isEmpty()) return a.syncId;
  const QString s = linhaLocalSync(local, "sync_id", QVariant()).toString();
  // `local` is dereferenced here without a test, so it must hold a row whenever the change has no
  // sync_id. The callers keep to this by calling only from branches where the local row was found.
  return s.isEmpty() ? local->value(QStringLiteral("id")).toString() : s;
}

// A deletion is an update that leaves the row in place: it gets a deletion time, the payload's if
// sent and otherwise a.agora, and is made inactive. Since the result is a plain map, callers
// insert it over other values and the marks win on equal keys.
QVariantMap exclusaoBranda(const AlteracaoServidor& a) {
  return {{QStringLiteral("deletado_em"), SyncCampos::ou(a.payload, {"deleted_at", "deletado_em"}, a.agora)},
          {QStringLiteral("ativo"), 0},
          {QStringLiteral("atualizado_em"), a.agora}};
}

// A deletion's columns of `cols` besides the marks: the row's last values, written with the mark
// so that an edit saved just before the deletion is not lost. The identity, the company, the
// references (resolved by their own step) and figures other rows make stay out.
QVariantMap valoresDaExclusao(const AlteracaoServidor& a, const QSet<QString>& cols) {
  // "id" and "sync_id" are named here, and the suffix test in the loop drops the other references,
  // such as categoria_id, fornecedor_id and the merge pointer fundido_em_id. A column added later
  // under a name ending in _id is therefore left out of deletions without touching this list.
  static const QSet<QString> kFora = {QStringLiteral("id"),         QStringLiteral("sync_id"),
                                      QStringLiteral("empresa_id"), QStringLiteral("is_padrao"),
                                      QStringLiteral("estoque"),    QStringLiteral("sync_status"),
                                      QStringLiteral("version"),    QStringLiteral("criado_em")};
  QVariantMap v;
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it) {
    const QString& c = it.key();
    // Keys must match a column name literally. A payload with descricao and categoria_id yields
    // only descricao, and a field sent under an alias that is not a column is not translated here.
    if (!cols.contains(c) || kFora.contains(c) || c.endsWith(QLatin1String("_id"))) continue;
    v.insert(c, SyncService::sanitizarValor(it.value()));
  }
  return v;
}

// Whether a deletion carries the row (an insert and its deletion merged), not the marks alone.
bool exclusaoComLinha(const QVariantMap& valores) {
  // Values are tested, not just keys: {ativo: 0, deletado_em: ...} gives false, and so does the
  // same map with an empty descricao, while a filled descricao gives true. The callers use the
  // answer only when no local row exists, to choose between marking by identity and inserting a
  // row.
  static const QSet<QString> kMarcas = {QStringLiteral("deletado_em"),    QStringLiteral("ativo"),
                                        QStringLiteral("atualizado_em"),  QStringLiteral("deletado_por"),
                                        QStringLiteral("atualizado_por"), QStringLiteral("motivo_exclusao"),
                                        QStringLiteral("motivo_delecao")};
  for (auto it = valores.cbegin(); it != valores.cend(); ++it)
    if (!kMarcas.contains(it.key()) && SyncCampos::temValor(it.value())) return true;
  return false;
}

// Writes `v` through `gravar` in a savepoint; where this file keeps a column NOT NULL that the
// other engine left empty, the row is written again without the empty values, the rest arriving.
void gravarSemVazios(DatabaseTransaction& tx, const QVariantMap& v,
                     const std::function<void(DatabaseTransaction&, const QVariantMap&)>& gravar) {
  try {
    // The first try runs in a nested transaction so that its failure is undone alone and `tx`
    // stays usable for the second write. Without it, a refused row could spoil the changes already
    // applied in the same transaction.
    tx.nested([&](DatabaseTransaction& n) { gravar(n, v); });
    return;
  } catch (const std::exception&) {
  }
  // The retry follows any std::exception, not only a NOT NULL refusal. It drops null values alone,
  // so zeros are still written, and the omitted columns keep what the row already holds.
  QVariantMap semVazios;
  for (auto it = v.cbegin(); it != v.cend(); ++it)
    if (!it.value().isNull()) semVazios.insert(it.key(), it.value());
  // This write has no handler around it: if it fails as well, the exception reaches the caller.
  gravar(tx, semVazios);
}

// The last values, then the marks over them, then the change's version.
QVariantMap fimDaLinha(const AlteracaoServidor& a, const QVariantMap& valores) {
  // The order matters because inserting a map replaces equal keys. If the last values still say
  // ativo = 1, the marks turn it into 0. The version is absent from those values, as
  // valoresDaExclusao leaves it out, so it comes from the change.
  QVariantMap v = valores;
  v.insert(exclusaoBranda(a));
  v.insert(QStringLiteral("version"), a.versao);
  return v;
}

// The live row a deletion's twin names as the one it was merged into.
std::optional<QVariantMap> fundidoEm(SyncService& sync, DatabaseTransaction& tx, const QString& tabela,
                                     const AlteracaoServidor& a) {
  const QString destino = SyncCampos::texto(a.payload.value(QStringLiteral("fundido_em_id"))).trimmed();
  if (destino.isEmpty()) return std::nullopt;
  // The pointer is passed as both entity id and sync_id, so the target may be known here under
  // either.
  std::optional<QVariantMap> mantido = sync.localizarEntidadeLocal(tx, tabela, destino, destino);
  // A target that is itself merged elsewhere is refused, not followed: if A points to B and B
  // already points to C, the answer for A is nullopt. Callers then skip the joining and go on with
  // their own write.
  if (!mantido || !SyncCampos::texto(mantido->value(QStringLiteral("fundido_em_id"))).trimmed().isEmpty())
    return std::nullopt;
  return mantido;
}

// The change a terminal sends when its twin was merged into another's (the pointer set).
bool fusaoDeGemeo(const AlteracaoServidor& a) {
  // Looks only at the payload. Whether the target exists on this terminal is for fundidoEm to find
  // out, so this can be true while fundidoEm gives nullopt.
  return !SyncCampos::texto(a.payload.value(QStringLiteral("fundido_em_id"))).trimmed().isEmpty();
}

}  // namespace

// Joins the local row to the survivor named by a deletion, and does nothing when any piece is
// missing. The deletion branches of products and customers call it before writing the marks, and
// they write those marks whether or not a merge took place.
void SyncService::fundirAoChegar(DatabaseTransaction& tx, const QString& tabela, const AlteracaoServidor& a,
                                 const std::optional<QVariantMap>& local) {
  // The linhaFundida test makes a repeated delivery harmless: a row already merged is not joined a
  // second time.
  if (!local || !fusaoDeGemeo(a) || linhaFundida(local)) return;
  const std::optional<QVariantMap> mantido = fundidoEm(*this, tx, tabela, a);
  if (!mantido) return;
  const QString mantidoId = mantido->value(QStringLiteral("id")).toString();
  const QString localId = local->value(QStringLiteral("id")).toString();
  // A pointer that resolves to the row itself would make it both the source and the target of the
  // merge.
  if (mantidoId == localId) return;
  // The references are joined first, then the twin's fields are recorded against the survivor.
  // `mantido` and `local` are the copies read before the join, so the recording compares the
  // values as they stood before it.
  juntarAoSobrevivente(tx, tabela, localId, mantidoId, a.agora);
  registrarCamposDoGemeo(tx, tabela, mantidoId, *mantido, comOPayload(tx, tabela, *local, a.payload), a.agora);
}

void SyncService::baixarImagem(const QString& caminho) {
  if (caminho.trimmed().isEmpty()) return;
  // started and left to run: its outcome never touches the change
  ProdutoMidiaDownloader::instance().downloadImageFile(caminho, false, [](bool) {});
}

// Works through the cases in order: row already merged, deletion, UPDATE without a base row, and
// then the writing of an insert, an update or a repeated creation. All writes go through `tx`, so
// they stand or fall with the caller's transaction. False is returned only for an UPDATE whose
// product does not exist here; an ignored change still returns true.
bool SyncService::aplicarProduto(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QVariantMap& p = a.payload;
  std::optional<QVariantMap> local = localizarEntidadeLocal(tx, kCatProdutos, a.entityId, a.syncId);
  // a twin merged into another terminal's product takes no later change but its deletion
  if (linhaFundida(local) && !a.exclusao) {
    log(QStringLiteral("[PULL][GEMEO] Produto ") + a.entityId +
        QStringLiteral(" unificado com outro de mesmo código: alteração ignorada."));
    return true;
  }
  // a creation whose barcode (else internal code) a product of another identity here holds is
  // the same product: the lower identity stays on every terminal, the other is merged into it
  const QList<QVariantMap> classe = local ? QList<QVariantMap>() : gemeosPorChave(tx, kCatProdutos, a);
  // The first element stands for the whole class in the comparison of identities. The remaining
  // ones are handled later, once it is known which side is kept.
  const std::optional<QVariantMap> gemeo = classe.isEmpty() ? std::nullopt : std::optional(classe.first());
  // True means the local twin is kept and the arriving row is stored as merged into it. False with
  // a non-empty class means the arriving row is kept and each local twin is retired after the
  // insert.
  const bool gemeoFica = gemeo && sobreviveALocal(*gemeo, a);
  // a description identifies nothing: two products may share one, and a creation that only
  // shares it with a local product is a product of its own
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  // Unlike most fields, the description falls back to the local one whatever the operation,
  // because it is also used in the log lines of deletions, which may carry no name.
  const QString descricao = SyncCampos::texto(
      SyncCampos::ou(p, {"description", "descricao"}, linhaLocalSync(local, "descricao", QStringLiteral("Produto"))));

  // The columns are read from the database at hand, so payload keys this terminal's table lacks
  // are dropped before they reach the SQL.
  const QVariantMap ultimos = a.exclusao ? valoresDaExclusao(a, obterColunasTabela(tx, kCatProdutos)) : QVariantMap();
  if (a.exclusao) {
    if (local) {
      fundirAoChegar(tx, kCatProdutos, a, local);
      // The row is addressed by localId and not by a.entityId, since the lookup may have matched a
      // row whose local id differs from the identity in the change.
      gravarSemVazios(tx, fimDaLinha(a, ultimos), [&](DatabaseTransaction& x, const QVariantMap& v) {
        safeUpdate(x, kCatProdutos, v, QStringLiteral("id = ?"), {localId});
      });
      log(QStringLiteral("[PULL][PRODUTO][DELETE] sync_id=") + a.entityId + QStringLiteral(" local_id=") + localId +
          QStringLiteral(" nome=\"") + descricao + QLatin1Char('"'));
      return true;
    }
    // With marks alone there is nothing worth inserting. The update addresses either identity, and
    // if no row matches it changes nothing; the deletion still counts as applied.
    if (!exclusaoComLinha(ultimos)) {
      safeUpdate(tx, kCatProdutos, fimDaLinha(a, {}), QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.syncId});
      return true;
    }
    // made and deleted before it reached here: kept as it ended, like on its own terminal
  }
  // a twin's merge reaching a terminal that never had the twin is kept as it ended, like a deletion
  const bool update = a.operacao == QLatin1String("UPDATE") && !(a.exclusao && !local && fusaoDeGemeo(a));
  // Creating the product from an UPDATE could make a duplicate under a second identity, so the
  // change is logged, recorded as MISSING_BASE_ENTITY and refused. A deletion sent with the
  // operation UPDATE ends here too when it carries a row, has no local match and names no merge
  // target.
  if (update && !local) {
    log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Produto sync_id=") + a.entityId +
        QStringLiteral(" não encontrado para UPDATE. Criação rejeitada para evitar duplicidade."));
    registrarInconsistencia(tx,
                            QStringLiteral("UPDATE recebido para produto inexistente no terminal local. Inserção "
                                           "bloqueada."),
                            kCatProdutos, a.entityId, a.eventId, a.agora, a.operacao,
                            QStringLiteral("MISSING_BASE_ENTITY"));
    return false;
  }

  // references: an UPDATE falls back to the local row's, the others take the payload's alone
  const bool comLocal = update && local;
  // The category is resolved from its id, its name and its sync id together, as an id from another
  // terminal may mean nothing here. A repeated creation does not offer the local category as a
  // fallback, because comLocal is false for it.
  const QVariant categoria =
      sanitizarCategoriaId(
          tx,
          comLocal ? SyncCampos::ou(p, {"category_id", "categoria_id"}, linhaLocalSync(local, "categoria_id", {}))
                   : SyncCampos::primeiro(p, {"category_id", "categoria_id"}),
          SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"category_name", "categoria_nome"}),
                                   QStringLiteral("category_name")),
          SyncCampos::primeiro(p, {"categoria_sync_id", "category_sync_id"}))
          .value_or(QString());
  // Follows the same pattern as the category, but the extra clue is the supplier's document
  // instead of a name.
  const QVariant fornecedor =
      sanitizarFornecedorId(
          tx,
          comLocal ? SyncCampos::ou(p, {"supplier_id", "fornecedor_id"}, linhaLocalSync(local, "fornecedor_id", {}))
                   : SyncCampos::primeiro(p, {"supplier_id", "fornecedor_id"}),
          SyncCampos::primeiro(p, {"fornecedor_sync_id", "supplier_sync_id"}),
          SyncCampos::textoEstrito(SyncCampos::primeiro(p, {"supplier_document", "fornecedor_documento"}),
                                   QStringLiteral("supplier_document")))
          .value_or(QString());
  // An unresolved reference arrives as an empty string and is stored as NULL, so the column never
  // holds an empty text that looks like an id.
  auto ref = [](const QVariant& v) { return v.toString().isEmpty() ? QVariant() : v; };

  // Filled only for an insert or an UPDATE. The repeated creation builds its own smaller map and
  // returns before the code at the end that reads foto_path from this one.
  QVariantMap m;
  // Writes one column by the rule payload, then local row for an UPDATE, then default. The column
  // name also selects the local fallback, so it must be the real column and not a payload alias.
  auto campo = [&](const char* coluna, std::initializer_list<const char*> chaves, const QVariant& padrao) {
    m.insert(QString::fromLatin1(coluna), campoCatalogoSync(p, chaves, local, comLocal, coluna, padrao));
  };
  if (!local || update) {
    campo("codigo_interno", {"internal_code", "codigo_interno"}, QStringLiteral("COD-001"));
    campo("codigo_barras", {"barcode", "codigo_barras"}, QString());
    m.insert(QStringLiteral("descricao"), descricao);
    m.insert(QStringLiteral("categoria_id"), ref(categoria));
    m.insert(QStringLiteral("fornecedor_id"), ref(fornecedor));
    campo("preco_custo_centavos", {"cost_price_cents", "preco_custo_centavos"}, 0);
    campo("preco_venda_centavos", {"sale_price_cents", "preco_venda_centavos"}, 0);
    // The default is null and not 0, which keeps "no wholesale price" apart from a price of zero.
    // The promotional price below does the same.
    campo("preco_atacado_centavos", {"wholesale_price_cents", "preco_atacado_centavos"}, QVariant());
    // Both columns take the same payload value but fall back separately. A min_wholesale_quantity
    // of 12 writes 12.0 to both; an UPDATE without any of the three keys keeps each column's own
    // local number; a creation without them writes 0.0.
    for (const char* c : {"quantidade_atacado", "quantidade_minima_atacado"}) {
      const QVariant v =
          SyncCampos::primeiro(p, {"min_wholesale_quantity", "quantidade_atacado", "quantidade_minima_atacado"});
      m.insert(QString::fromLatin1(c),
               SyncCampos::temValor(v)
                   ? realOuPadrao(v, QStringLiteral("min_wholesale_quantity"), 0.0)
                   : realOuPadrao(comLocal ? linhaLocalSync(local, c, {}) : QVariant(), QString::fromLatin1(c), 0.0));
    }
    campo("preco_promocional_centavos", {"promo_price_cents", "preco_promocional_centavos"}, QVariant());
    // The start and end of the promotion are each held in two columns. Both read the same keys in
    // the same order, so a sent date reaches the two of them equal; a new date key has to be added
    // to both calls.
    campo("promocao_inicio", {"promo_start", "promocao_inicio", "inicio_promocao"}, QVariant());
    campo("inicio_promocao", {"promo_start", "promocao_inicio", "inicio_promocao"}, QVariant());
    campo("promocao_fim", {"promo_end", "promocao_fim", "fim_promocao"}, QVariant());
    campo("fim_promocao", {"promo_end", "promocao_fim", "fim_promocao"}, QVariant());
    campo("estoque_minimo", {"min_stock", "estoque_minimo"}, 0.0);
    campo("unidade", {"unit", "unidade"}, QStringLiteral("UN"));
    campo("tipo_produto", {"product_type", "tipo_produto"}, QStringLiteral("MERCADORIA"));
    campo("foto_path", {"photo_path", "foto_path"}, QVariant());
    campo("ativo", {"active", "ativo"}, 1);
    m.insert(QStringLiteral("version"), a.versao);
    m.insert(QStringLiteral("atualizado_em"), a.agora);
  }

  if (!local) {
    m.insert(QStringLiteral("id"), SyncCampos::idNovaLinha(tx, kCatProdutos, a));
    m.insert(QStringLiteral("sync_id"), a.entityId);
    // This is the one place where the payload's stock is read. It goes into the map only on
    // insert, which keeps the UPDATE branch from overwriting a balance built by local movements.
    m.insert(QStringLiteral("estoque"),
             realOuPadrao(SyncCampos::primeiro(p, {"stock", "estoque"}), QStringLiteral("stock"), 0.0));
    m.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
    m.insert(QStringLiteral("criado_em"), a.agora);
    // Has to come after the fields, since `ativo` was already set from the payload or to 1 and the
    // marks must replace it.
    if (a.exclusao) m.insert(exclusaoBranda(a));
    if (gemeoFica) {
      // kept as merged into the local twin: what names it lands there, its stock included
      m.insert(exclusaoBranda(a));
      // The pointer holds the survivor's identity and not its local id, which is why
      // identidadeDoGemeo is used here while the statements below use `manter`.
      m.insert(QStringLiteral("fundido_em_id"), identidadeDoGemeo(*gemeo));
      // The stock is taken out before the insert and the merged row gets 0, so the quantity is not
      // counted twice. If the creation brings 5 and the twin has 20, the twin ends with 25 and the
      // merged row with 0.
      const double estoque = m.value(QStringLiteral("estoque")).toDouble();
      m.insert(QStringLiteral("estoque"), 0.0);
      safeInsert(tx, kCatProdutos, m, ConflictAlgorithm::Ignore);
      const QString manter = gemeo->value(QStringLiteral("id")).toString();
      if (estoque != 0.0) {
        // an older peer's opening stock in the creation: the twin's, in its default warehouse
        tx.rawUpdate(QStringLiteral("UPDATE produtos SET estoque = estoque + ? WHERE id = ?"), {estoque, manter});
        // An empty column list means the table does not exist in this database, and then only the
        // total in produtos is adjusted.
        if (!obterColunasTabela(tx, QStringLiteral("armazem_estoque_saldos")).isEmpty()) {
          const DbRows w =
              tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND "
                                         "deletado_em IS NULL ORDER BY id LIMIT 1"));
          if (!w.isEmpty())
            tx.rawUpdate(QStringLiteral("UPDATE armazem_estoque_saldos SET quantidade = quantidade + ? WHERE "
                                        "armazem_id = ? AND produto_id = ?"),
                         {estoque, w.first().value(QStringLiteral("id")), manter});
        }
      }
      // `gemeo` is the copy read before the stock was added above, so the fields are recorded
      // against the twin as it was found.
      registrarCamposDoGemeo(tx, kCatProdutos, manter, *gemeo, comOPayload(tx, kCatProdutos, m, p), a.agora);
      // the others of the class here, held apart until this one linked them, join the one kept too
      for (qsizetype i = 1; i < classe.size(); ++i)
        retirarGemeoLocal(tx, kCatProdutos, classe.at(i), manter, identidadeDoGemeo(*gemeo), *gemeo, a.agora);
      // Runs after the rest of the class was retired, so the check for repeated codes sees the
      // rows in their final state.
      registrarCodigoRepetido(tx, manter, a.agora);
      // Leaves before the photo step: a row stored as merged starts no download.
      return true;
    }
    // With Ignore, a row that collides with a unique key is skipped without an error, so the
    // insert itself does not abort the transaction.
    safeInsert(tx, kCatProdutos, m, ConflictAlgorithm::Ignore);
    // its stock is also the default warehouse's balance here, as a product made at this counter
    if (!obterColunasTabela(tx, QStringLiteral("armazens")).isEmpty()) {
      // ORDER BY id makes the choice repeatable if more than one active warehouse is marked as
      // default. With no default warehouse, the stock stays in the product row alone.
      const DbRows w =
          tx.rawQuery(QStringLiteral("SELECT filial_id FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND "
                                     "deletado_em IS NULL ORDER BY id LIMIT 1"));
      if (!w.isEmpty())
        ProdutoRepository::inicializarSaldoArmazem(tx, w.first().value(QStringLiteral("filial_id")).toString(),
                                                   m.value(QStringLiteral("id")).toString(),
                                                   m.value(QStringLiteral("estoque")).toDouble());
    }
    // a twin merged on its own terminal before this one saw it: its fields are listed here too
    if (const auto mantido = a.exclusao ? fundidoEm(*this, tx, kCatProdutos, a) : std::nullopt)
      registrarCamposDoGemeo(tx, kCatProdutos, mantido->value(QStringLiteral("id")).toString(), *mantido,
                             comOPayload(tx, kCatProdutos, m, p), a.agora);
    log(QStringLiteral("[PULL][PRODUTO][INSERT] Novo produto inserido com sync_id: ") + a.entityId +
        QStringLiteral(" (\"") + descricao + QStringLiteral("\")"));
    // the local twin gives way: its movements, sales and stock follow this one
    for (const QVariantMap& g : classe)
      retirarGemeoLocal(tx, kCatProdutos, g, m.value(QStringLiteral("id")).toString(), a);
    // Comes after the local twins were retired, so that they are not taken for other products with
    // the same code.
    registrarCodigoRepetido(tx, m.value(QStringLiteral("id")).toString(), a.agora);
    // Passes both the local id of the new row and the identity other terminals know it by. A row
    // that arrives already deleted is left out, as it is not one for others to be merged into.
    if (!a.exclusao) acolherFundidos(tx, kCatProdutos, m.value(QStringLiteral("id")).toString(), a.entityId, a.agora);
  } else if (update) {
    // the stock moves only through stock movements: an UPDATE never carries it
    m.insert(QStringLiteral("sync_id"), syncIdParaLocal(a, local));
    // `m` has no `estoque` key at this point, so the statement leaves the stock column alone.
    safeUpdate(tx, kCatProdutos, m, QStringLiteral("id = ?"), {localId});
    registrarCodigoRepetido(tx, localId, a.agora);
    // The edit may have changed the codes just written, so twins are looked for again after the
    // update and not only when a product is created.
    fundirGemeosDaEdicao(tx, kCatProdutos, localId, a.agora);
    log(QStringLiteral("[PULL][PRODUTO][UPDATE] sync_id=") + a.entityId + QStringLiteral(" local_id=") + localId +
        QStringLiteral(" nome=\"") + descricao + QLatin1Char('"'));
  } else {
    // a creation of a product this terminal has: its prices fall back to the local ones
    QVariantMap r{
        {QStringLiteral("sync_id"), syncIdParaLocal(a, local)},
        {QStringLiteral("codigo_interno"), campoCatalogoSync(p, {"internal_code", "codigo_interno"}, local, true,
                                                             "codigo_interno", QStringLiteral("COD-001"))},
        {QStringLiteral("codigo_barras"),
         campoCatalogoSync(p, {"barcode", "codigo_barras"}, local, true, "codigo_barras", QString())},
        {QStringLiteral("descricao"), descricao},
        {QStringLiteral("categoria_id"), ref(categoria)},
        {QStringLiteral("fornecedor_id"), ref(fornecedor)},
        {QStringLiteral("preco_custo_centavos"),
         campoCatalogoSync(p, {"cost_price_cents", "preco_custo_centavos"}, local, true, "preco_custo_centavos", 0)},
        {QStringLiteral("preco_venda_centavos"),
         campoCatalogoSync(p, {"sale_price_cents", "preco_venda_centavos"}, local, true, "preco_venda_centavos", 0)},
        {QStringLiteral("version"), a.versao},
        {QStringLiteral("atualizado_em"), a.agora}};
    // The map is deliberately smaller than `m`: stock, wholesale and promotional prices, unit,
    // photo and `ativo` are not in it, so receiving the same creation twice leaves them as they
    // are here. Category and supplier are in it and come from the payload alone.
    safeUpdate(tx, kCatProdutos, r, QStringLiteral("id = ?"), {localId});
    log(QStringLiteral("[PULL][PRODUTO][IDEMPOTENTE] CREATE para sync_id=") + a.entityId +
        QStringLiteral(" já existente (ID local: ") + localId + QStringLiteral("). Atualizado."));
    return true;
  }
  // Reached after an insert or an UPDATE. The type test excludes the null used when no photo is
  // known, and an UPDATE without a photo key asks again for the path the local row already has.
  const QVariant foto = m.value(QStringLiteral("foto_path"));
  if (foto.typeId() == QMetaType::QString && !foto.toString().isEmpty()) baixarImagem(foto.toString());
  return true;
}

// Writes one picture row and, for a primary picture, also the product's foto_path. Every path
// through it returns true, and a failure in the database surfaces as an exception.
bool SyncService::aplicarImagemProduto(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("product_images");
  const QVariantMap& p = a.payload;
  const QString caminho = SyncCampos::texto(SyncCampos::primeiro(p, {"relative_path", "caminho_relativo"}));
  if (a.exclusao) {
    // Marks the row under either of its two keys. Neither the image file nor the product's
    // foto_path is touched by a deletion.
    safeUpdate(tx, tabela,
               {{QStringLiteral("deletado_em"), SyncCampos::ou(p, {"deleted_at", "deletado_em"}, a.agora)},
                {QStringLiteral("atualizado_em"), a.agora}},
               QStringLiteral("id = ? OR uuid = ?"), {a.entityId, a.entityId});
    return true;
  }
  // Kept as raw variants so that absence can still be told apart below: a missing width or height
  // is stored as null, while a missing file_size becomes 0.
  const QVariant largura = SyncCampos::primeiro(p, {"width"});
  const QVariant altura = SyncCampos::primeiro(p, {"height"});
  const QVariant tamanho = SyncCampos::primeiro(p, {"file_size"});
  QVariantMap m{
      {QStringLiteral("uuid"), SyncCampos::ou(p, {"uuid"}, a.entityId)},
      {QStringLiteral("product_id"), SyncCampos::ou(p, {"product_id", "produto_id"}, QString())},
      {QStringLiteral("file_name"),
       SyncCampos::ou(p, {"file_name", "nome_arquivo"}, a.entityId + QStringLiteral(".jpg"))},
      {QStringLiteral("relative_path"), caminho},
      {QStringLiteral("thumb_relative_path"), SyncCampos::primeiro(p, {"thumb_relative_path", "caminho_thumb"})},
      {QStringLiteral("remote_key"), SyncCampos::primeiro(p, {"remote_key"})},
      {QStringLiteral("mime_type"), SyncCampos::ou(p, {"mime_type"}, QStringLiteral("image/jpeg"))},
      {QStringLiteral("file_size"),
       SyncCampos::temValor(tamanho) ? SyncCampos::inteiro(tamanho, QStringLiteral("file_size")) : 0},
      {QStringLiteral("width"),
       SyncCampos::temValor(largura) ? QVariant(SyncCampos::inteiro(largura, QStringLiteral("width"))) : QVariant()},
      {QStringLiteral("height"),
       SyncCampos::temValor(altura) ? QVariant(SyncCampos::inteiro(altura, QStringLiteral("height"))) : QVariant()},
      {QStringLiteral("hash_sha256"), SyncCampos::ou(p, {"hash_sha256"}, QString())},
      {QStringLiteral("version"), a.versao},
      {QStringLiteral("is_primary"), SyncCampos::verdadeiro(p.value(QStringLiteral("is_primary"))) ? 1 : 0},
      {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
      {QStringLiteral("last_synced_at"), a.agora},
      {QStringLiteral("criado_em"), SyncCampos::ou(p, {"criado_em"}, a.agora)},
      {QStringLiteral("atualizado_em"), a.agora}};
  // the picture's other columns as sent (its authors, the reason it was removed, its sync id)
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  // Values already worked out in `m` win over the raw payload. `id` is left for the insert branch,
  // and `deletado_em` is skipped so that a change that is not a deletion cannot mark the picture
  // as removed.
  for (auto it = p.cbegin(); it != p.cend(); ++it)
    if (cols.contains(it.key()) && !m.contains(it.key()) && it.key() != QLatin1String("id") &&
        it.key() != QLatin1String("deletado_em"))
      m.insert(it.key(), sanitizarValor(it.value()));
  // Decides by `id` alone, unlike the deletion above, which also accepts the uuid.
  const bool existe =
      !tx.rawQuery(QStringLiteral("SELECT id FROM product_images WHERE id = ? LIMIT 1"), {a.entityId}).isEmpty();
  if (existe) {
    safeUpdate(tx, tabela, m, QStringLiteral("id = ?"), {a.entityId});
  } else {
    m.insert(QStringLiteral("id"), a.entityId);
    // Replace lets the arriving picture take the place of a row that collides with it on a unique
    // key, where the other tables in this code use Ignore and keep the row they have.
    safeInsert(tx, tabela, m, ConflictAlgorithm::Replace);
  }
  const QVariant produto = m.value(QStringLiteral("product_id"));
  // Only a primary picture with a path may change the product's photo; any other picture just gets
  // its own row. The condition in the UPDATE leaves atualizado_em alone when the path is already
  // the same, and it needs the IS NULL test because in SQL a comparison of NULL with != is not
  // true.
  if (m.value(QStringLiteral("is_primary")).toInt() == 1 && !caminho.isEmpty()) {
    const QString produtoId = SyncCampos::textoEstrito(produto, QStringLiteral("product_id"));
    if (!produtoId.isEmpty())
      tx.rawUpdate(QStringLiteral("UPDATE produtos SET foto_path = ?, atualizado_em = ? WHERE id = ? AND (foto_path IS "
                                  "NULL OR foto_path != ?)"),
                   {caminho, a.agora, produtoId, caminho});
  }
  // Asked for after the rows are written and for every picture, primary or not; a blank path is
  // filtered inside baixarImagem.
  baixarImagem(caminho);
  return true;
}

// Categories are matched by identity and then by name, and there is no merging of twins: a match
// by name simply makes the local row the target of the change.
bool SyncService::aplicarCategoria(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("categorias");
  const QVariantMap& p = a.payload;
  std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  const QString nome = SyncCampos::texto(SyncCampos::primeiro(p, {"name", "nome"})).trimmed();
  // An arriving " Bebidas " finds a local "bebidas", since both sides are trimmed and lowered, and
  // the code below then updates that row instead of inserting a second one. Rows already marked as
  // deleted do not count as a match.
  if (!local && !nome.isEmpty()) {
    const DbRows r = tx.rawQuery(
        QStringLiteral("SELECT * FROM categorias WHERE LOWER(TRIM(nome)) = ? AND deletado_em IS NULL LIMIT 1"),
        {nome.toLower()});
    if (!r.isEmpty()) local = r.first();
  }
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  // Tested before the operation, so a deletion is applied as one whatever `operacao` says. Without
  // a local row only the marks are written, by identity, and no row is created for a category that
  // was made and deleted elsewhere.
  if (a.exclusao) {
    if (local)
      gravarSemVazios(tx, fimDaLinha(a, valoresDaExclusao(a, obterColunasTabela(tx, tabela))),
                      [&](DatabaseTransaction& x, const QVariantMap& v) {
                        safeUpdate(x, tabela, v, QStringLiteral("id = ?"), {localId});
                      });
    else
      safeUpdate(tx, tabela, fimDaLinha(a, {}), QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.syncId});
    return true;
  }
  const bool update = a.operacao == QLatin1String("UPDATE");
  if (update && !local) {
    // A name is the least that makes a category usable. Without one the UPDATE is recorded as an
    // inconsistency; with one the row is created from the payload, with defaults for icon and
    // colour. The result is false in both cases.
    if (nome.isEmpty()) {
      log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Categoria sync_id=") + a.entityId +
          QStringLiteral(" não encontrada para UPDATE e sem dados suficientes."));
      registrarInconsistencia(tx, QStringLiteral("UPDATE recebido para categoria inexistente localmente."), tabela,
                              a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("MISSING_BASE_ENTITY"));
    } else {
      log(QStringLiteral("[PULL][CATEGORIA][UPSERT] Categoria ") + a.entityId +
          QStringLiteral(" não existia no UPDATE. Criando com dados completos recebidos."));
      safeInsert(tx, tabela,
                 {{QStringLiteral("id"), SyncCampos::idNovaLinha(tx, tabela, a)},
                  {QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId},
                  {QStringLiteral("nome"), nome},
                  {QStringLiteral("icone"), SyncCampos::ou(p, {"icon", "icone"}, QStringLiteral("category"))},
                  {QStringLiteral("cor_hex"), SyncCampos::ou(p, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
                  {QStringLiteral("ativo"), SyncCampos::ou(p, {"active", "ativo"}, 1)},
                  {QStringLiteral("version"), a.versao},
                  {QStringLiteral("criado_em"), a.agora},
                  {QStringLiteral("atualizado_em"), a.agora}},
                 ConflictAlgorithm::Ignore);
    }
    return false;
  }
  if (!local) {
    safeInsert(tx, tabela,
               {{QStringLiteral("id"), SyncCampos::idNovaLinha(tx, tabela, a)},
                {QStringLiteral("sync_id"), a.entityId},
                {QStringLiteral("nome"), SyncCampos::ou(p, {"name", "nome"}, QStringLiteral("Categoria"))},
                {QStringLiteral("icone"), SyncCampos::ou(p, {"icon", "icone"}, QStringLiteral("category"))},
                {QStringLiteral("cor_hex"), SyncCampos::ou(p, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
                {QStringLiteral("ativo"), SyncCampos::ou(p, {"active", "ativo"}, 1)},
                {QStringLiteral("version"), a.versao},
                {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                {QStringLiteral("criado_em"), a.agora},
                {QStringLiteral("atualizado_em"), a.agora}},
               ConflictAlgorithm::Ignore);
    return true;
  }
  // Serves both an UPDATE and a creation that found a local row. Name, icon and colour fall back
  // to the local values for both, but `ativo` does so only for an UPDATE: a creation that does not
  // mention it sets 1, whatever the local row holds.
  safeUpdate(tx, tabela,
             {{QStringLiteral("sync_id"), syncIdParaLocal(a, local)},
              {QStringLiteral("nome"),
               campoCatalogoSync(p, {"name", "nome"}, local, true, "nome", QStringLiteral("Categoria"))},
              {QStringLiteral("icone"),
               campoCatalogoSync(p, {"icon", "icone"}, local, true, "icone", QStringLiteral("category"))},
              {QStringLiteral("cor_hex"),
               campoCatalogoSync(p, {"color_hex", "cor_hex"}, local, true, "cor_hex", QStringLiteral("#16A34A"))},
              {QStringLiteral("ativo"), campoCatalogoSync(p, {"active", "ativo"}, local, update, "ativo", 1)},
              {QStringLiteral("version"), a.versao},
              {QStringLiteral("atualizado_em"), a.agora}},
             QStringLiteral("id = ?"), {localId});
  return true;
}

// Follows the product's sequence, with CPF/CNPJ as the key for twins, and adds the default
// customer, which is matched by its role, kept active and never deleted by a synchronised change.
bool SyncService::aplicarCliente(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("clientes");
  const QVariantMap& p = a.payload;
  const QString documento = SyncCampos::texto(SyncCampos::primeiro(p, {"document", "cpf_cnpj"})).trimmed();
  const QString nome = SyncCampos::texto(SyncCampos::primeiro(p, {"name", "nome"})).trimmed();
  // is_padrao is read first and is_default only when it has no value, so an explicit 0 in the
  // former is meant to be decisive. The flag counts only as a number equal to 1.
  QVariant padraoPayload = p.value(QStringLiteral("is_padrao"));
  if (!SyncCampos::temValor(padraoPayload)) padraoPayload = p.value(QStringLiteral("is_default"));
  const bool marcaPadrao = SyncCampos::ehNumero(padraoPayload) && padraoPayload.toLongLong() == 1;
  // Recognising the customer by name only serves to find the local row and to keep it out of twin
  // matching. It does not set the flag: `padrao` further down depends on marcaPadrao or on the
  // local row.
  const bool pareceConsumidor = marcaPadrao || (nome.toLower() == QLatin1String("consumidor final") &&
                                                (documento.isEmpty() || documento == QLatin1String("000.000.000-00")));
  std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  // The default customer can have another identity on each terminal. Linking the arriving one to
  // the row already here avoids a second "consumidor final".
  if (!local && pareceConsumidor) {
    const DbRows r =
        tx.rawQuery(QStringLiteral("SELECT * FROM clientes WHERE (is_padrao = 1 OR LOWER(TRIM(nome)) = "
                                   "'consumidor final') AND deletado_em IS NULL LIMIT 1"));
    if (!r.isEmpty()) local = r.first();
  }
  // a twin merged into another terminal's customer takes no later change but its deletion
  if (linhaFundida(local) && !a.exclusao) {
    log(QStringLiteral("[PULL][GEMEO] Cliente ") + a.entityId +
        QStringLiteral(" unificado com outro de mesmo CPF/CNPJ: alteração ignorada."));
    return true;
  }
  // a creation whose CPF/CNPJ a customer of another identity here holds is the same person: the
  // lower identity stays on every terminal, the other is merged into it
  const QList<QVariantMap> classe = local || pareceConsumidor ? QList<QVariantMap>() : gemeosPorChave(tx, tabela, a);
  // As for products, the first of the class is compared with the change; the class is empty when a
  // local row was found or when this looks like the default customer.
  const std::optional<QVariantMap> gemeo = classe.isEmpty() ? std::nullopt : std::optional(classe.first());
  const bool gemeoFica = gemeo && sobreviveALocal(*gemeo, a);
  const bool localPadrao = local && local->value(QStringLiteral("is_padrao")).toLongLong() == 1;
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  if (a.exclusao) {
    // The protection looks at the local row's flag and not at the payload, and it stands before
    // any write or merge, so a refused deletion leaves nothing half done. It returns false.
    if (localPadrao) {
      log(QStringLiteral("[PULL][PROTEÇÃO] Ignorado: tentativa de excluir Cliente Padrão via sync (id=") + a.entityId +
          QLatin1Char(')'));
      return false;
    }
    const QVariantMap ultimos = valoresDaExclusao(a, obterColunasTabela(tx, tabela));
    if (local) {
      // Called before the deletion is written; what named this customer passes to the survivor,
      // and the row itself then gets its marks.
      fundirAoChegar(tx, tabela, a, local);
      gravarSemVazios(tx, fimDaLinha(a, ultimos), [&](DatabaseTransaction& x, const QVariantMap& v) {
        safeUpdate(x, tabela, v, QStringLiteral("id = ?"), {localId});
      });
      return true;
    }
    if (!exclusaoComLinha(ultimos)) {
      safeUpdate(tx, tabela, fimDaLinha(a, {}), QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.syncId});
      return true;
    }
    // made and deleted before it reached here: kept as it ended, like on its own terminal
  }
  // a twin's merge reaching a terminal that never had the twin is kept as it ended, like a deletion
  const bool update = a.operacao == QLatin1String("UPDATE") && !(a.exclusao && !local && fusaoDeGemeo(a));
  // Unlike a category, a customer is not created from an UPDATE, even if the payload has a name.
  if (update && !local) {
    log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Cliente sync_id=") + a.entityId +
        QStringLiteral(" não encontrado para UPDATE."));
    registrarInconsistencia(tx, QStringLiteral("UPDATE recebido para cliente inexistente localmente."), tabela,
                            a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("MISSING_BASE_ENTITY"));
    return false;
  }
  // The flag only ever turns on here: with a local is_padrao of 1 and a payload of 0, the result
  // is still true. The writes below then keep is_padrao and `ativo` at 1.
  const bool padrao = marcaPadrao || localPadrao;
  if (!local) {
    QVariantMap novo{{QStringLiteral("id"), SyncCampos::idNovaLinha(tx, tabela, a)},
                     {QStringLiteral("sync_id"), a.entityId},
                     {QStringLiteral("nome"), SyncCampos::ou(p, {"name", "nome"}, QStringLiteral("Cliente"))},
                     {QStringLiteral("is_padrao"), padrao ? 1 : 0},
                     {QStringLiteral("cpf_cnpj"), SyncCampos::ou(p, {"document", "cpf_cnpj"}, QString())},
                     {QStringLiteral("telefone"), SyncCampos::ou(p, {"phone", "telefone"}, QString())},
                     {QStringLiteral("email"), SyncCampos::ou(p, {"email"}, QString())},
                     {QStringLiteral("limite_credito_centavos"),
                      SyncCampos::ou(p, {"credit_limit_cents", "limite_credito_centavos"}, 0)},
                     {QStringLiteral("ativo"), padrao ? QVariant(1) : SyncCampos::ou(p, {"active", "ativo"}, 1)},
                     {QStringLiteral("version"), a.versao},
                     {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
                     {QStringLiteral("criado_em"), a.agora},
                     {QStringLiteral("atualizado_em"), a.agora}};
    // Placed after the map is built so that the marks replace the `ativo` chosen there, including
    // the 1 forced for a default customer.
    if (a.exclusao) novo.insert(exclusaoBranda(a));
    if (gemeoFica) {
      // kept as merged into the local twin: its sales and titles land there
      novo.insert(exclusaoBranda(a));
      // Differs from the product's merge in having no balance to move: the row is stored with its
      // pointer, its fields are recorded against the twin, and the rest of the class is retired
      // into that same twin.
      novo.insert(QStringLiteral("fundido_em_id"), identidadeDoGemeo(*gemeo));
      safeInsert(tx, tabela, novo, ConflictAlgorithm::Ignore);
      registrarCamposDoGemeo(tx, tabela, gemeo->value(QStringLiteral("id")).toString(), *gemeo,
                             comOPayload(tx, tabela, novo, p), a.agora);
      for (qsizetype i = 1; i < classe.size(); ++i)
        retirarGemeoLocal(tx, tabela, classe.at(i), gemeo->value(QStringLiteral("id")).toString(),
                          identidadeDoGemeo(*gemeo), *gemeo, a.agora);
      return true;
    }
    safeInsert(tx, tabela, novo, ConflictAlgorithm::Ignore);
    if (const auto mantido = a.exclusao ? fundidoEm(*this, tx, tabela, a) : std::nullopt)
      registrarCamposDoGemeo(tx, tabela, mantido->value(QStringLiteral("id")).toString(), *mantido,
                             comOPayload(tx, tabela, novo, p), a.agora);
    // the local twin gives way: its sales and titles follow this one
    for (const QVariantMap& g : classe)
      retirarGemeoLocal(tx, tabela, g, novo.value(QStringLiteral("id")).toString(), a);
    // Only a live customer is offered as the target for rows that were merged into its identity.
    if (!a.exclusao) acolherFundidos(tx, tabela, novo.value(QStringLiteral("id")).toString(), a.entityId, a.agora);
    return true;
  }
  // Contact data falls back to the local row for any operation, so a creation with gaps does not
  // erase it. The credit limit and `ativo` do so only for an UPDATE: a creation without a limit
  // writes 0.
  safeUpdate(
      tx, tabela,
      {{QStringLiteral("sync_id"), syncIdParaLocal(a, local)},
       {QStringLiteral("nome"), campoCatalogoSync(p, {"name", "nome"}, local, true, "nome", QStringLiteral("Cliente"))},
       {QStringLiteral("cpf_cnpj"), campoCatalogoSync(p, {"document", "cpf_cnpj"}, local, true, "cpf_cnpj", QString())},
       {QStringLiteral("telefone"), campoCatalogoSync(p, {"phone", "telefone"}, local, true, "telefone", QString())},
       {QStringLiteral("email"), campoCatalogoSync(p, {"email"}, local, true, "email", QString())},
       {QStringLiteral("limite_credito_centavos"),
        campoCatalogoSync(p, {"credit_limit_cents", "limite_credito_centavos"}, local, update,
                          "limite_credito_centavos", 0)},
       {QStringLiteral("is_padrao"), padrao ? 1 : 0},
       {QStringLiteral("ativo"),
        padrao ? QVariant(1) : campoCatalogoSync(p, {"active", "ativo"}, local, update, "ativo", 1)},
       {QStringLiteral("version"), a.versao},
       {QStringLiteral("atualizado_em"), a.agora}},
      QStringLiteral("id = ?"), {localId});
  // The new document may now equal another customer's, so twins are sought after the write. The
  // default customer is left out, just as it is when a creation is matched.
  if (!padrao) fundirGemeosDaEdicao(tx, tabela, localId, a.agora);
  return true;
}

// The supplier is found through its identity alone: this method does no search by document or name
// and merges no twins.
bool SyncService::aplicarFornecedor(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("fornecedores");
  const QVariantMap& p = a.payload;
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  const QString localId = local ? local->value(QStringLiteral("id")).toString() : QString();
  // With a local row, the last values and the marks are written together; without one, only the
  // marks go to whatever row has either identity.
  if (a.exclusao) {
    if (local)
      gravarSemVazios(tx, fimDaLinha(a, valoresDaExclusao(a, obterColunasTabela(tx, tabela))),
                      [&](DatabaseTransaction& x, const QVariantMap& v) {
                        safeUpdate(x, tabela, v, QStringLiteral("id = ?"), {localId});
                      });
    else
      safeUpdate(tx, tabela, fimDaLinha(a, {}), QStringLiteral("id = ? OR sync_id = ?"), {a.entityId, a.syncId});
    return true;
  }
  const bool update = a.operacao == QLatin1String("UPDATE");
  // Refused for the same reason as a product: without the base row, the UPDATE may carry only part
  // of the supplier.
  if (update && !local) {
    log(QStringLiteral("[PULL][INCONSISTENCIA][MISSING_BASE_ENTITY] Fornecedor sync_id=") + a.entityId +
        QStringLiteral(" não encontrado para UPDATE."));
    registrarInconsistencia(tx, QStringLiteral("UPDATE recebido para fornecedor inexistente localmente."), tabela,
                            a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("MISSING_BASE_ENTITY"));
    return false;
  }
  // True for a repeated creation as well as for an UPDATE, so gaps in either keep the local data.
  // `ativo` is the exception and adds `update` to the condition, so a creation that omits it makes
  // the supplier active again.
  const bool comLocal = local.has_value();
  QVariantMap m{
      {QStringLiteral("nome_fantasia"), campoCatalogoSync(p, {"trade_name", "nome_fantasia"}, local, comLocal,
                                                          "nome_fantasia", QStringLiteral("Fornecedor"))},
      {QStringLiteral("razao_social"),
       campoCatalogoSync(p, {"company_name", "razao_social"}, local, comLocal, "razao_social", QString())},
      {QStringLiteral("cnpj_cpf"),
       campoCatalogoSync(p, {"document", "cnpj_cpf"}, local, comLocal, "cnpj_cpf", QString())},
      {QStringLiteral("telefone"), campoCatalogoSync(p, {"phone", "telefone"}, local, comLocal, "telefone", QString())},
      {QStringLiteral("email"), campoCatalogoSync(p, {"email"}, local, comLocal, "email", QString())},
      {QStringLiteral("ativo"), campoCatalogoSync(p, {"active", "ativo"}, local, comLocal && update, "ativo", 1)},
      {QStringLiteral("version"), a.versao},
      {QStringLiteral("atualizado_em"), a.agora}};
  // The identity is left out of the shared map because the two branches differ: a new row takes
  // a.entityId, while an existing one keeps its own sync_id when the change brings none. criado_em
  // is also set only here, so an update does not move the creation date.
  if (!local) {
    m.insert(QStringLiteral("sync_status"), QStringLiteral("SYNCED"));
    m.insert(QStringLiteral("id"), SyncCampos::idNovaLinha(tx, tabela, a));
    m.insert(QStringLiteral("sync_id"), a.entityId);
    m.insert(QStringLiteral("criado_em"), a.agora);
    safeInsert(tx, tabela, m, ConflictAlgorithm::Ignore);
    return true;
  }
  m.insert(QStringLiteral("sync_id"), syncIdParaLocal(a, local));
  safeUpdate(tx, tabela, m, QStringLiteral("id = ?"), {localId});
  return true;
}
