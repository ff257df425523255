// A record deleted here that another terminal gave a dependent before it learnt of the deletion
// (goods moved into a warehouse, a sale of a product, a title of a customer...). Refusing the
// other terminal's row would leave the terminals and the server with different ledgers for
// good, so the row is applied and the record comes back live, on every terminal: the one that
// sees the dependent arrive revives it, lists it for a person and sends the revival as a change
// of the record; the others follow that change.
#include <QRegularExpression>

#include "core/database/interfaces/database_executor.h"
#include "core/database/sync_entity_registry.h"
#include "core/utils/uuid_util.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_conflitos.h"
#include "services/sync_service/sync_service.h"

namespace {

const QString kPonteiroDaFusao = QStringLiteral("fundido_em_id");
// the listing's field: no column of any table, so never taken for a field merge's own
const QString kCampoReativacao = QStringLiteral("reativacao");

// A kind whose deleted records take no new dependents here (RegistroVivo), and the names a
// reference to it goes by where the layout declares no foreign key (columns added later).
struct Referido {
  const char* tabela;
  const char* nome;
  QStringList colunas;
};

const QList<Referido>& referidos() {
  static const QList<Referido> k = {
      {"locais_conta", "nome", {QStringLiteral("local_conta_id"), QStringLiteral("local_conta_destino_id")}},
      {"clientes", "nome", {QStringLiteral("cliente_id"), QStringLiteral("customer_id")}},
      {"produtos", "descricao", {QStringLiteral("produto_id"), QStringLiteral("product_id")}},
      {"armazens",
       "nome",
       {QStringLiteral("armazem_id"), QStringLiteral("armazem_origem_id"), QStringLiteral("armazem_destino_id"),
        QStringLiteral("warehouse_id")}},
      {"fornecedores", "razao_social", {QStringLiteral("fornecedor_id"), QStringLiteral("supplier_id")}},
  };
  return k;
}

const Referido* referidoDaTabela(const QString& tabela) {
  for (const Referido& r : referidos())
    if (tabela == QLatin1String(r.tabela)) return &r;
  return nullptr;
}

// The reference columns of `tabela` naming one of those kinds: its foreign keys, then the names.
QHash<QString, const Referido*> colunasReferidas(SyncService& sync, DatabaseExecutor& ex, const QString& tabela) {
  QHash<QString, const Referido*> out;
  const QSet<QString> cols = sync.obterColunasTabela(ex, tabela);
  if (cols.isEmpty()) return out;
  const QHash<QString, QString> declaradas = SyncCampos::referenciasDeclaradas(ex, tabela);
  for (const QString& c : cols) {
    // the merge pointer of twins names the survivor, which is live by its own rule
    if (c == kPonteiroDaFusao || c == QLatin1String("id")) continue;
    if (const Referido* r = referidoDaTabela(declaradas.value(c))) {
      out.insert(c, r);
      continue;
    }
    for (const Referido& r : referidos())
      if (r.colunas.contains(c)) out.insert(c, &r);
  }
  return out;
}

bool marcado(const QVariant& v) { return !SyncCampos::texto(v).trimmed().isEmpty(); }

}  // namespace

SyncService::ReferidosAntes SyncService::lerReferidosAntes(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  ReferidosAntes antes;
  if (a.exclusao) return antes;  // a deletion gives nothing a dependent
  const QString tabela = tabelaLocalDaAlteracao(a.entidade);
  static const QRegularExpression kIdentificador(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  if (tabela.isEmpty() || !kIdentificador.match(tabela).hasMatch()) return antes;
  const QHash<QString, const Referido*> colunas = colunasReferidas(*this, tx, tabela);
  if (colunas.isEmpty()) return antes;
  antes.tabela = tabela;
  if (const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId))
    for (auto it = colunas.cbegin(); it != colunas.cend(); ++it)
      antes.porColuna.insert(it.key(), SyncCampos::id(local->value(it.key())));
  return antes;
}

void SyncService::reviverReferidosExcluidos(DatabaseTransaction& tx, const AlteracaoServidor& a,
                                            const ReferidosAntes& antes) {
  if (a.exclusao || antes.tabela.isEmpty()) return;
  const std::optional<QVariantMap> linha = localizarEntidadeLocal(tx, antes.tabela, a.entityId, a.syncId);
  // a row that ended deleted here (a twin's copy, a row made and deleted elsewhere) is nobody's dependent
  if (!linha || marcado(linha->value(QStringLiteral("deletado_em")))) return;
  const QHash<QString, const Referido*> colunas = colunasReferidas(*this, tx, antes.tabela);
  QSet<QString> vistos;
  for (auto it = colunas.cbegin(); it != colunas.cend(); ++it) {
    const QString id = SyncCampos::id(linha->value(it.key()));
    // only a reference the row did not hold before: an edit of an old dependent revives nothing
    if (id.isEmpty() || antes.porColuna.value(it.key()) == id) continue;
    const QString tabela = QString::fromLatin1(it.value()->tabela);
    if (vistos.contains(tabela + QLatin1Char(':') + id)) continue;
    vistos.insert(tabela + QLatin1Char(':') + id);
    const QSet<QString> cols = obterColunasTabela(tx, tabela);
    if (!cols.contains(QStringLiteral("deletado_em"))) continue;
    const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
    if (r.isEmpty()) continue;
    const QVariantMap& pai = r.first();
    if (!marcado(pai.value(QStringLiteral("deletado_em")))) continue;
    // merged into a twin: what names it is the survivor's by the merge's own step
    if (marcado(pai.value(kPonteiroDaFusao))) continue;

    const qint64 versao = std::max<qint64>(1, pai.value(QStringLiteral("version")).toLongLong());
    QVariantMap vivo;
    for (const QString& c : SyncCampos::marcasDeExclusao())
      if (cols.contains(c)) vivo.insert(c, QVariant());
    if (cols.contains(QStringLiteral("ativo"))) vivo.insert(QStringLiteral("ativo"), 1);
    if (cols.contains(QStringLiteral("atualizado_em"))) vivo.insert(QStringLiteral("atualizado_em"), a.agora);
    if (cols.contains(QStringLiteral("version"))) vivo.insert(QStringLiteral("version"), versao + 1);
    tx.update(tabela, vivo, QStringLiteral("id = ?"), {id});

    // for a person on the synchronisation screen: the deletion not kept, and the record's name
    const QString nome = SyncCampos::texto(pai.value(QLatin1String(it.value()->nome))).trimmed();
    SyncConflitos::registrar(tx, {TipoConflito::reativacao, tabela, id, kCampoReativacao,
                                  SyncCampos::texto(pai.value(QStringLiteral("deletado_em"))), nome, a.agora});

    // the others (and the server) may hold it deleted: the revival goes to them as its change
    QVariantMap payload = ultimosValoresDaLinha(tx, tabela, id);
    for (auto v = vivo.cbegin(); v != vivo.cend(); ++v) payload.insert(v.key(), v.value());
    payload.insert(QStringLiteral("id"), id);
    const QString sync = SyncCampos::texto(pai.value(QStringLiteral("sync_id"))).trimmed();
    const QString identidade = sync.isEmpty() ? id : sync;
    if (cols.contains(QStringLiteral("sync_id"))) payload.insert(QStringLiteral("sync_id"), identidade);
    adicionarOutbox(tx, tabela, identidade, QStringLiteral("UPDATE"), payload, static_cast<int>(versao));
    log(QStringLiteral("[PULL][REATIVADO] %1 %2 (\"%3\"), excluído aqui, recebeu %4 %5 de outro terminal: "
                       "voltou a ficar ativo.")
            .arg(tabela, id, nome, antes.tabela, a.entityId));
  }
}

void SyncService::seguirReativacao(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  if (a.exclusao) return;
  const QString tabela = tabelaLocalDaAlteracao(a.entidade);
  if (!referidoDaTabela(tabela)) return;
  // only a row that says it is not deleted: an older peer's partial payload names no mark
  bool semMarca = false;
  for (const char* c : {"deletado_em", "deleted_at"}) {
    const auto v = a.payload.constFind(QString::fromLatin1(c));
    if (v == a.payload.constEnd()) continue;
    if (marcado(*v)) return;
    semMarca = true;
  }
  if (!semMarca) return;
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  if (!local || !marcado(local->value(QStringLiteral("deletado_em"))) || marcado(local->value(kPonteiroDaFusao)))
    return;
  const QSet<QString> cols = obterColunasTabela(tx, tabela);
  QVariantMap vivo{{QStringLiteral("deletado_em"), QVariant()}};
  for (const QString& c : SyncCampos::marcasDeExclusao())
    if (c != QLatin1String("deletado_em") && cols.contains(c)) vivo.insert(c, a.payload.value(c));
  if (cols.contains(QStringLiteral("ativo"))) {
    const QVariant ativo = SyncCampos::primeiro(a.payload, {"ativo", "active"});
    vivo.insert(QStringLiteral("ativo"),
                SyncCampos::temValor(ativo) ? QVariant(SyncCampos::verdadeiro(ativo) ? 1 : 0) : QVariant(1));
  }
  tx.update(tabela, vivo, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
  log(QStringLiteral("[PULL][REATIVADO] %1 %2 ativo de novo, como no servidor.")
          .arg(tabela, local->value(QStringLiteral("id")).toString()));
}
