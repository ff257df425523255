// After a branch wrote a pulled row through its field map, the row takes every other column the
// payload carries under the local column's own name, so that it equals the server's row. Left
// to the branches: references (resolved to local rows), deletion marks, this terminal's own
// synchronisation state, and the figures a branch derives here (stock, a session's totals).
#include <QRegularExpression>

#include <mutex>

#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/base_schema_ddl.h"
#include "core/database/sqlite/sqlite_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/trava.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

namespace {

QString chaveComplemento(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("\x01");
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("v1") : QStringLiteral("v0");
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d)))
      return QStringLiteral("v") + QString::number(static_cast<qint64>(d));
  }
  return QStringLiteral("v") + v.toString();
}

// The table a branch writes for its entity key; empty where the branch keeps its own rules for
// every column (the company's settings, users, payment integrations with their secrets sealed
// here, pictures).
QString tabelaDoRamo(const QString& entidade) {
  static const QHash<QString, QString> k = {
      {QStringLiteral("product"), QStringLiteral("produtos")},
      {QStringLiteral("produtos"), QStringLiteral("produtos")},
      {QStringLiteral("category"), QStringLiteral("categorias")},
      {QStringLiteral("categorias"), QStringLiteral("categorias")},
      {QStringLiteral("customer"), QStringLiteral("clientes")},
      {QStringLiteral("clientes"), QStringLiteral("clientes")},
      {QStringLiteral("supplier"), QStringLiteral("fornecedores")},
      {QStringLiteral("fornecedores"), QStringLiteral("fornecedores")},
      {QStringLiteral("cash_register"), QStringLiteral("caixas")},
      {QStringLiteral("caixas"), QStringLiteral("caixas")},
      {QStringLiteral("account_payable"), QStringLiteral("contas_pagar")},
      {QStringLiteral("contas_pagar"), QStringLiteral("contas_pagar")},
      {QStringLiteral("account_receivable"), QStringLiteral("contas_receber")},
      {QStringLiteral("contas_receber"), QStringLiteral("contas_receber")},
      {QStringLiteral("payment_method"), QStringLiteral("formas_pagamento")},
      {QStringLiteral("formas_pagamento"), QStringLiteral("formas_pagamento")},
      {QStringLiteral("promotion"), QStringLiteral("promocoes")},
      {QStringLiteral("promocoes"), QStringLiteral("promocoes")},
      {QStringLiteral("fiscal_document"), QStringLiteral("fiscal_documento")},
      {QStringLiteral("fiscal_documento"), QStringLiteral("fiscal_documento")},
      {QStringLiteral("fiscal_documentos"), QStringLiteral("fiscal_documento")},
      {QStringLiteral("servicos"), QStringLiteral("servicos")},
      {QStringLiteral("servico"), QStringLiteral("servicos")},
      {QStringLiteral("services"), QStringLiteral("servicos")},
      {QStringLiteral("ordens_servico"), QStringLiteral("ordens_servico")},
      {QStringLiteral("ordem_servico"), QStringLiteral("ordens_servico")},
      {QStringLiteral("service_orders"), QStringLiteral("ordens_servico")},
      {QStringLiteral("financial_ledger"), QStringLiteral("livro_caixa")},
      {QStringLiteral("livro_caixa"), QStringLiteral("livro_caixa")},
      {QStringLiteral("product_package"), QStringLiteral("produto_embalagens")},
      {QStringLiteral("produto_embalagens"), QStringLiteral("produto_embalagens")},
      {QStringLiteral("promotion_item"), QStringLiteral("promocao_itens")},
      {QStringLiteral("promocao_itens"), QStringLiteral("promocao_itens")},
      {QStringLiteral("promotion_branch"), QStringLiteral("promocao_filiais")},
      {QStringLiteral("promocao_filiais"), QStringLiteral("promocao_filiais")},
      {QStringLiteral("stock_movement"), QStringLiteral("movimentacoes_estoque")},
      {QStringLiteral("movimentacoes_estoque"), QStringLiteral("movimentacoes_estoque")},
      {QStringLiteral("cash_movement"), QStringLiteral("movimentacoes_caixa")},
      {QStringLiteral("movimentacoes_caixa"), QStringLiteral("movimentacoes_caixa")}};
  return k.value(entidade.trimmed().toLower());
}

// Columns a branch decides itself, by table.
bool colunaDoRamo(const QString& tabela, const QString& coluna) {
  static const QSet<QString> kTodas = {
      QStringLiteral("id"),          QStringLiteral("sync_id"),      QStringLiteral("uuid"),
      QStringLiteral("sync_status"), QStringLiteral("version"),      QStringLiteral("atualizado_em"),
      QStringLiteral("deletado_em"), QStringLiteral("deletado_por"), QStringLiteral("motivo_exclusao"),
      QStringLiteral("ativo"),       QStringLiteral("synced_at"),    QStringLiteral("last_synced_at")};
  if (kTodas.contains(coluna)) return true;
  // a reference names a row of the sending terminal; the branch finds this terminal's own
  if (coluna.endsWith(QLatin1String("_id")) && coluna != QLatin1String("empresa_id")) return true;
  static const QHash<QString, QSet<QString>> kPorTabela = {
      // stock comes from the movements applied here
      {QStringLiteral("produtos"), {QStringLiteral("estoque")}},
      // a movement's signed change and its kind are the branch's reading of the payload: the
      // ledger must explain the stock it moved, whatever sign or case the server sent
      {QStringLiteral("movimentacoes_estoque"), {QStringLiteral("quantidade"), QStringLiteral("tipo")}},
      // the default customer is this file's own; its balance comes from its receivables here
      {QStringLiteral("clientes"), {QStringLiteral("is_padrao"), QStringLiteral("saldo_devedor_centavos")}},
      // a session's figures come from its movements here
      {QStringLiteral("caixas"),
       {QStringLiteral("total_dinheiro_centavos"), QStringLiteral("total_pix_centavos"),
        QStringLiteral("total_debito_centavos"), QStringLiteral("total_credito_centavos"),
        QStringLiteral("total_outros_centavos"), QStringLiteral("sangrias_centavos"),
        QStringLiteral("suprimentos_centavos"), QStringLiteral("devolucoes_centavos"),
        QStringLiteral("valor_esperado_centavos")}}};
  return kPorTabela.value(tabela).contains(coluna);
}

// The table each reference column of `tabela` points at, as the schema declares it: the file's own
// foreign keys on SQLite, the program's table statement elsewhere. Read once per table.
QHash<QString, QString> referenciasDaTabela(DatabaseExecutor& ex, const QString& tabela) {
  static Trava mutex{"sync_complemento:mutex"};
  static QHash<QString, QHash<QString, QString>> cache;
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.constFind(tabela); it != cache.constEnd()) return *it;
  }
  QHash<QString, QString> refs;
  if (isSqliteExecutor(ex)) {
    try {
      QString nome = tabela;
      nome.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      for (const DbRow& r : ex.rawQuery(QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(nome)))
        refs.insert(r.value(QStringLiteral("from")).toString().toLower(),
                    r.value(QStringLiteral("table")).toString().toLower());
    } catch (const std::exception&) {
      return {};  // not cached: asked again next time
    }
  } else if (const BaseSchemaDdl::Table* t = BaseSchemaDdl::find(tabela)) {
    static const QRegularExpression ref(QStringLiteral(R"((?:^|[(,])\s*(\w+)\s+[^,]*?\bREFERENCES\s+(\w+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = ref.globalMatch(BaseSchemaDdl::currentCreate(*t)); it.hasNext();) {
      const auto m = it.next();
      refs.insert(m.captured(1).toLower(), m.captured(2).toLower());
    }
  }
  std::lock_guard lock(mutex);
  cache.insert(tabela, refs);
  return refs;
}

// A reference the branch left as it was: the payload names a row of the referred table that this
// file holds (by its id or its sync id) and the local row points elsewhere or nowhere. Gives the
// local id to write; none where the branch's value stands (same row, or nothing to point at).
std::optional<QString> referenciaDoPayload(SyncService& sync, DatabaseTransaction& tx, const QString& referida,
                                           const QVariant& doPayload, const QVariant& local) {
  const QString id = SyncCampos::id(doPayload);
  if (id.isEmpty()) return std::nullopt;  // a branch may put a default where the sender had none
  const std::optional<QVariantMap> linha = sync.localizarEntidadeLocal(tx, referida, id, id);
  if (!linha) return std::nullopt;
  const QString localId = sync.seguirFusao(tx, referida, linha->value(QStringLiteral("id")).toString());
  if (localId.isEmpty() || localId == SyncCampos::id(local)) return std::nullopt;
  // the branch may have resolved it to this same row under another of its names
  const QString atual = SyncCampos::id(local);
  if (!atual.isEmpty()) {
    const std::optional<QVariantMap> atualLinha = sync.localizarEntidadeLocal(tx, referida, atual, atual);
    if (atualLinha && atualLinha->value(QStringLiteral("id")).toString() == localId) return std::nullopt;
  }
  return localId;
}

}  // namespace

QString SyncCampos::tabelaDoRamoDe(const QString& entidade) { return tabelaDoRamo(entidade); }

const QStringList& SyncCampos::marcasDeExclusao() {
  static const QStringList k = {QStringLiteral("deletado_em"), QStringLiteral("deletado_por"),
                                QStringLiteral("motivo_exclusao"), QStringLiteral("motivo_delecao")};
  return k;
}

QHash<QString, QString> SyncCampos::referenciasDeclaradas(DatabaseExecutor& ex, const QString& tabela) {
  return referenciasDaTabela(ex, tabela);
}

void SyncCampos::completarComPayload(SyncService& sync, DatabaseTransaction& tx, const AlteracaoServidor& a) {
  // a deletion arrives with its own marks (when, by whom, why), not the apply time's
  static const QSet<QString> kMarcasExclusao(marcasDeExclusao().cbegin(), marcasDeExclusao().cend());
  const QString tabela = tabelaDoRamo(a.entidade);
  if (tabela.isEmpty()) return;
  const QSet<QString> cols = sync.obterColunasTabela(tx, tabela);
  if (cols.isEmpty()) return;
  const auto local = sync.localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  if (!local) return;
  // a reference the branch does not resolve itself is found here through the schema's foreign
  // keys, so that no branch's map can drop one; the company and the row's own identity stay
  // with the branch
  static const QSet<QString> kNuncaDoPayload = {QStringLiteral("id"), QStringLiteral("sync_id"),
                                                QStringLiteral("empresa_id")};
  const QHash<QString, QString> referencias = referenciasDaTabela(tx, tabela);
  QVariantMap valores;
  for (auto it = a.payload.cbegin(); it != a.payload.cend(); ++it) {
    const QString& c = it.key();
    if (!cols.contains(c)) continue;
    if (!kMarcasExclusao.contains(c) && colunaDoRamo(tabela, c) && c.endsWith(QLatin1String("_id")) &&
        !kNuncaDoPayload.contains(c)) {
      if (referencias.contains(c)) {
        if (const auto id = referenciaDoPayload(sync, tx, referencias.value(c), it.value(), local->value(c)))
          valores.insert(c, *id);
      } else if (SyncCampos::id(local->value(c)).isEmpty() && !SyncCampos::id(it.value()).isEmpty()) {
        // a code that names no row of this file (a catalogue entry, a terminal, an origin):
        // kept as sent where the branch put nothing
        valores.insert(c, SyncService::sanitizarValor(it.value()));
      }
      continue;
    }
    if (kMarcasExclusao.contains(c) ? !a.exclusao : colunaDoRamo(tabela, c)) continue;
    const QVariant v = SyncService::sanitizarValor(it.value());
    // a company a branch decided (the tenant's, over what the payload says) stays
    if (c == QLatin1String("empresa_id") && !SyncCampos::texto(local->value(c)).trimmed().isEmpty()) continue;
    // a deletion's payload may carry no time of its own: the branch's mark stays
    if (a.exclusao && kMarcasExclusao.contains(c) && v.isNull()) continue;
    if (chaveComplemento(v) == chaveComplemento(local->value(c))) continue;
    // the barcode a merge gave the product kept from its twin stays against a payload without one
    if (tabela == QLatin1String("produtos") && c == QLatin1String("codigo_barras") &&
        SyncCampos::texto(v).trimmed().isEmpty() &&
        !tx.rawQuery(QStringLiteral("SELECT registro_id FROM sync_fusoes_referencias WHERE tabela = ? AND "
                                    "registro_id = ? AND coluna = ? LIMIT 1"),
                     {tabela, local->value(QStringLiteral("id")), c})
             .isEmpty())
      continue;
    valores.insert(c, v);
  }
  if (valores.isEmpty()) return;
  auto gravar = [&](const QVariantMap& v) {
    SyncCampos::isolado(tx, [&](DatabaseTransaction& n) {
      n.update(tabela, v, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
    });
  };
  try {
    gravar(valores);
  } catch (const std::exception&) {
    // a column this file keeps NOT NULL, sent empty: the others still arrive
    QVariantMap semNulos;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
      if (!it.value().isNull()) semNulos.insert(it.key(), it.value());
    try {
      if (!semNulos.isEmpty() && semNulos.size() < valores.size()) gravar(semNulos);
    } catch (const std::exception& e) {
      // the branch's own write stands; only the columns beyond its map are missing
      sync.log(QStringLiteral("[PULL][COMPLEMENTO] %1 %2: colunas além do mapa do ramo não gravadas: %3")
                   .arg(tabela, a.entityId, QString::fromUtf8(e.what())));
    }
  }
}
