/*
 * Decides whether one record may be deleted, cancelled, reversed or inactivated, and builds the
 * texts that explain the answer. The shorter evaluate opens the database and hands over to the
 * longer one, which picks a rule by entity type; the rules that need data read it through the same
 * executor, so a caller can have its own transaction consulted. Nothing is written here. Rules
 * return at the first branch that settles the case, so the order of their checks decides which
 * reason the user sees. A read that fails with a policy violation becomes a refusal, not a
 * permission.
 */
#include "services/policy/operation_policy_service.h"

#include "core/audit/operation_policy_violation.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "models/movimentacao_estoque_model.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "services/policy/operation_dependency_service.h"
#include "services/policy/policy_reads.h"

#include <exception>

using PolicyReads::integer;
using PolicyReads::text;

namespace {

using Decision = OperationPolicyDecision;
using Act = EntityOperationAction;

// The action flags of a new decision start out false, so what this returns is a refusal until a
// branch sets canDelete, canCancel, canReverse or canInactivate. A branch that forgets to set one
// therefore denies the operation.
Decision polBase(EntityType type, const QString& id) {
  Decision d;
  d.entityType = type;
  d.entityId = id;
  return d;
}

// The order of the list matters, because its first element also becomes the recommendation:
// {CANCEL, DELETE} recommends CANCEL. An empty list leaves recommendedAction unset.
void polActions(Decision& d, QList<Act> actions) {
  d.allowedActions = std::move(actions);
  if (!d.allowedActions.isEmpty()) d.recommendedAction = d.allowedActions.first();
}

// Sets type, id and label together, for branches that know the exact record to send the user to.
// Branches that can only name the origin assign originLabel alone.
void polOrigin(Decision& d, EntityType type, const QString& id, const QString& label) {
  d.originEntityType = type;
  d.originEntityId = id;
  d.originLabel = label;
}

// One matching code is enough, and an administrator passes without the codes being looked at. With
// an empty list only an administrator would pass.
bool polHolds(const UsuarioModel& user, std::initializer_list<const char*> codes) {
  if (user.isAdmin) return true;
  for (const char* c : codes)
    if (user.temPermissaoAcao(QString::fromLatin1(c))) return true;
  return false;
}

// The rules accept several codes for the same right, but the decision names just one in
// requiredPermission, so that code should be among those passed to polHolds. No action is offered,
// since the allowed list stays empty.
Decision polPermission(EntityType type, const QString& id, const char* permission, const QString& message) {
  Decision d = polBase(type, id);
  d.reason = QStringLiteral("Permissão insuficiente");
  d.requiredPermission = QString::fromLatin1(permission);
  d.message = message;
  return d;
}

QString polSaleLabel(const QString& saleId) { return QStringLiteral("Venda #") + saleId; }

// Runs the rules of one evaluation. It keeps references to the executor and the user, so both must
// outlive it; evaluate declares the user before this object for that reason. The rules let
// exceptions from their reads pass through, and evaluate turns a policy violation into a refusal.
class PolicyRules {
 public:
  PolicyRules(DatabaseExecutor& db, const UsuarioModel& user) : db_(db), user_(user) {}

  bool exists(const QString& table, const QString& console, const QString& what) {
    return PolicyReads::tableExists(db_, table, console, what);
  }
  DbRows rows(const QString& sql, const QString& id, const QString& console, const QString& what) {
    return PolicyReads::rows(db_, sql, {id}, console, what);
  }
  // COUNT of a table that may not exist yet (then nothing in it can depend on the record).
  qint64 count(const char* table, const char* where, const QString& id, const QString& console, const QString& what) {
    // Table and condition are formatted into the SQL text, so callers must pass literals, as
    // purchaseOrder and history do. The id goes separately, for the ? placeholder in the
    // condition.
    const QString t = QString::fromLatin1(table);
    if (!exists(t, console, what)) return 0;
    const DbRows r =
        rows(QStringLiteral("SELECT COUNT(*) AS count FROM %1 WHERE %2").arg(t, QString::fromLatin1(where)), id,
             console, what);
    return r.isEmpty() ? 0 : integer(r.first(), "count");
  }

  Decision sale(const QString& id, OriginContext ctx);
  Decision receivable(const QString& id, OriginContext ctx);
  Decision payable(const QString& id, OriginContext ctx);
  Decision stockMovement(const QString& id);
  Decision cashMovement(const QString& id);
  Decision purchaseEntry(const QString& id, OriginContext ctx);
  Decision purchaseOrder(const QString& id);
  Decision trip(const QString& id);
  Decision history(EntityType type, const QString& id);

 private:
  DatabaseExecutor& db_;
  const UsuarioModel& user_;
};

// Checks run from cheapest to dearest: screen, permission, current status, then the dependency
// graph. The first two need no read, so a request from the wrong screen is answered the same way
// even if the tables cannot be read.
Decision PolicyRules::sale(const QString& id, OriginContext ctx) {
  const QString label = polSaleLabel(id);
  if (ctx != OriginContext::SALE_DETAILS) {
    Decision d = polBase(EntityType::SALE, id);
    d.reason = QStringLiteral("Ação permitida apenas nos detalhes da venda");
    polOrigin(d, EntityType::SALE, id, label);
    polActions(d, {Act::VIEW_ORIGIN});
    d.message =
        QStringLiteral("O cancelamento de venda só pode ser iniciado a partir da visualização de Detalhes da Venda.");
    return d;
  }
  if (!polHolds(user_, {"cancelar_venda", "SALE_CANCEL"})) {
    Decision d = polPermission(EntityType::SALE, id, "SALE_CANCEL",
                               QStringLiteral("Você não possui a permissão necessária para cancelar vendas."));
    polOrigin(d, EntityType::SALE, id, label);
    return d;
  }
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao carregar venda: ");
  const QString what = QStringLiteral("a situação da venda");
  // When the table or the row is absent the status is null, matches neither value below, and the
  // decision is left to the dependency graph.
  if (exists(QStringLiteral("vendas"), console, what)) {
    const DbRows r = rows(QStringLiteral("SELECT status FROM vendas WHERE id = ?"), id, console, what);
    const QString status = r.isEmpty() ? QString() : text(r.first(), "status");
    // A pending cancellation counts as cancelled, so a second one cannot be started while the
    // first is unfinished. This branch gives only a label and no allowed action, as there is
    // nothing left to do.
    if (status == QLatin1String("CANCELADA") || status == QLatin1String("CANCELAMENTO_PENDENTE")) {
      Decision d = polBase(EntityType::SALE, id);
      d.reason = QStringLiteral("Venda já cancelada");
      d.originLabel = label;
      d.message = QStringLiteral("Esta venda está cancelada.");
      return d;
    }
  }
  const OperationDependencyGraph graph =
      OperationDependencyService::instance().analyzeDependencies(db_, id, EntityType::SALE);
  Decision d = polBase(EntityType::SALE, id);
  polOrigin(d, EntityType::SALE, id, label);
  // The reason joins the blocking reasons with "; ", while dependencies gets one "title:
  // description" line per graph node. The recommendation comes from the graph, so it is assigned
  // directly; polActions would overwrite it with VIEW_ORIGIN.
  if (graph.hasBlocking()) {
    d.reason = graph.blockingReasons().join(QStringLiteral("; "));
    for (const auto& n : graph.nodes()) d.dependencies << n.title() + QStringLiteral(": ") + n.description();
    d.allowedActions = {Act::VIEW_ORIGIN};
    d.recommendedAction = graph.recommendedAction();
    d.message = graph.summaryMessage();
    return d;
  }
  d.canCancel = true;
  polActions(d, {Act::CANCEL});
  d.message = QStringLiteral("Venda elegível para o fluxo seguro do orquestrador de cancelamento.");
  return d;
}

// A title tied to a sale follows the sale and is judged by the screen that asks; a title without
// one is manual and is judged by permission and status. The origin is settled first, so a user
// without financial permission still learns which sale to open.
Decision PolicyRules::receivable(const QString& id, OriginContext ctx) {
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao carregar conta_receber: ");
  const QString what = QStringLiteral("a conta a receber");
  QString saleId;
  QString status = QStringLiteral("PENDENTE");
  if (exists(QStringLiteral("contas_receber"), console, what)) {
    const DbRows r =
        rows(QStringLiteral("SELECT venda_id, status FROM contas_receber WHERE id = ?"), id, console, what);
    if (!r.isEmpty()) {
      saleId = text(r.first(), "venda_id");
      // Only a non-null status replaces the default, so a title with no status is treated as
      // PENDENTE, which means open.
      if (!text(r.first(), "status").isNull()) status = text(r.first(), "status");
    }
  }
  Decision d = polBase(EntityType::RECEIVABLE, id);
  if (!saleId.isEmpty()) {
    const QString label = polSaleLabel(saleId);
    polOrigin(d, EntityType::SALE, saleId, label);
    // From the sale's own screen the title may be cancelled or reversed whatever its status,
    // because there it is handled as part of the sale. From another screen the same title offers
    // only VIEW_ORIGIN.
    if (ctx == OriginContext::SALE_DETAILS) {
      d.canCancel = d.canReverse = true;
      polActions(d, {Act::CANCEL, Act::REVERSE});
      d.message = QStringLiteral("Cancelamento autorizado pelo orquestrador da venda.");
      return d;
    }
    d.reason = QStringLiteral("Documento originado pela ") + label;
    d.dependencies = {label};
    polActions(d, {Act::VIEW_ORIGIN});
    d.message = QStringLiteral(
                    "Este título foi gerado pela %1 e não pode ser cancelado ou excluído diretamente no "
                    "Financeiro. Acesse os detalhes da venda para realizar o cancelamento completo.")
                    .arg(label);
    return d;
  }
  if (!polHolds(user_, {"cancelar_financeiro", "excluir_financeiro", "FINANCIAL_MANUAL_CANCEL"})) {
    Decision p = polPermission(EntityType::RECEIVABLE, id, "FINANCIAL_MANUAL_CANCEL",
                               QStringLiteral("Você não possui permissão para cancelar títulos no financeiro."));
    p.originLabel = QStringLiteral("Lançamento Manual");
    return p;
  }
  d.originLabel = QStringLiteral("Lançamento Manual");
  // A received title must be reversed before anything else, so neither delete nor cancel is
  // granted. Other statuses fall through to the open-title branch, where CANCEL is recommended
  // ahead of DELETE.
  if (status == QLatin1String("RECEBIDO")) {
    d.canReverse = true;
    d.reason = QStringLiteral("Título já liquidado");
    d.dependencies = {QStringLiteral("Recebimento efetuado no caixa/banco")};
    polActions(d, {Act::REVERSE});
    d.message = QStringLiteral("Este título já foi recebido. Para desfazer, utilize a opção \"Estornar Recebimento\".");
    return d;
  }
  d.canDelete = d.canCancel = true;
  polActions(d, {Act::CANCEL, Act::DELETE});
  d.message = QStringLiteral("Título manual em aberto elegível para cancelamento.");
  return d;
}

// Works like receivable, except that the query returns no link to the goods entry, so the origin
// is inferred from the note and the document number. A status that is null leaves PENDENTE in
// place.
Decision PolicyRules::payable(const QString& id, OriginContext ctx) {
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao carregar conta_pagar: ");
  const QString what = QStringLiteral("a conta a pagar");
  QString number, note;
  QString status = QStringLiteral("PENDENTE");
  if (exists(QStringLiteral("contas_pagar"), console, what)) {
    const DbRows r = rows(QStringLiteral("SELECT documento_numero, observacao, status FROM contas_pagar WHERE id = ?"),
                          id, console, what);
    if (!r.isEmpty()) {
      number = text(r.first(), "documento_numero");
      note = text(r.first(), "observacao");
      if (!text(r.first(), "status").isNull()) status = text(r.first(), "status");
    }
  }
  // One sign is enough, and the text match is case-sensitive. A number such as "123/1" marks the
  // payable as coming from an entry even with an empty note, while "123" with the note "entrada"
  // does not. The accented word uses QStringLiteral because QLatin1String would read its UTF-8
  // bytes as separate characters and never match.
  const bool fromEntry = note.contains(QLatin1String("Entrada")) || note.contains(QLatin1String("XML NF-e")) ||
                         note.contains(QStringLiteral("importação")) || number.contains(QLatin1Char('/'));
  // From the entry's own screen this refusal is skipped, and the payable goes through the same
  // permission and status checks as a manual one. The origin carries a type and a label but no id,
  // since the inference finds no particular entry.
  if (fromEntry && ctx != OriginContext::PURCHASE_ENTRY_DETAILS) {
    Decision d = polBase(EntityType::PAYABLE, QString());
    d.reason = QStringLiteral("Documento originado por Entrada de Mercadorias");
    d.originEntityType = EntityType::PURCHASE_ENTRY;
    d.originLabel = QStringLiteral("Entrada de Mercadoria / Compra");
    d.dependencies = {QStringLiteral("Entrada de Estoque / Documento Fiscal")};
    polActions(d, {Act::VIEW_ORIGIN});
    d.message = QStringLiteral(
        "Esta conta a pagar foi gerada por uma Entrada de Mercadoria / Compra e não pode ser "
        "cancelada diretamente no Financeiro. Acesse os detalhes da entrada para efetuar o "
        "cancelamento seguro.");
    return d;
  }
  if (!polHolds(user_, {"cancelar_financeiro", "FINANCIAL_MANUAL_CANCEL"}))
    return polPermission(EntityType::PAYABLE, id, "FINANCIAL_MANUAL_CANCEL",
                         QStringLiteral("Você não possui permissão para cancelar contas a pagar."));
  Decision d = polBase(EntityType::PAYABLE, id);
  // A paid title can only be reversed; cancel becomes available once its status is no longer PAGO.
  if (status == QLatin1String("PAGO")) {
    d.canReverse = true;
    d.reason = QStringLiteral("Título já quitado");
    d.dependencies = {QStringLiteral("Pagamento liquidado")};
    polActions(d, {Act::REVERSE});
    d.message = QStringLiteral(
        "Esta conta a pagar já foi quitada. Utilize a opção \"Estornar Pagamento\" antes de "
        "cancelar.");
    return d;
  }
  d.canDelete = d.canCancel = true;
  polActions(d, {Act::CANCEL, Act::DELETE});
  d.message = QStringLiteral("Título manual a pagar elegível para cancelamento.");
  return d;
}

// Uses three outcomes in order: a movement tied to a sale points to that sale, a missing
// permission refuses, and what remains is put to the repository's reversal rule. The whole row is
// selected because that rule takes the complete model, not single columns.
Decision PolicyRules::stockMovement(const QString& id) {
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao carregar movimentacao: ");
  const QString what = QStringLiteral("a movimentação de estoque");
  std::optional<MovimentacaoEstoqueModel> mov;
  if (exists(QStringLiteral("movimentacoes_estoque"), console, what)) {
    const DbRows r = rows(QStringLiteral("SELECT * FROM movimentacoes_estoque WHERE id = ?"), id, console, what);
    if (!r.isEmpty()) mov = MovimentacaoEstoqueModel::fromMap(r.first());
  }
  Decision d = polBase(EntityType::STOCK_MOVEMENT, id);
  // An empty sale id counts as no sale, the same as an absent one. This check precedes the
  // permission check, so the user is told about the sale whatever rights they hold.
  if (mov && mov->vendaId && !mov->vendaId->isEmpty()) {
    const QString label = polSaleLabel(*mov->vendaId);
    d.reason = QStringLiteral("Movimentação originada pela ") + label;
    polOrigin(d, EntityType::SALE, *mov->vendaId, label);
    polActions(d, {Act::VIEW_ORIGIN});
    d.message = MovimentacaoEstoqueRepository::recusaEstorno(db_, *mov)->mensagem;
    return d;
  }
  if (!polHolds(user_, {"ajuste_estoque", "STOCK_MANUAL_REVERSE"}))
    return polPermission(EntityType::STOCK_MOVEMENT, id, "STOCK_MANUAL_REVERSE",
                         QStringLiteral("Você não possui permissão para reverter lançamentos de estoque."));
  // mov is still empty when the table or the row is absent. The return has to come before the call
  // below, which dereferences it.
  if (!mov) {
    d.reason = QStringLiteral("Movimentação não encontrada");
    d.message = QStringLiteral("Movimentação não encontrada.");
    return d;
  }
  // the same rule as the writer of reversals, so the screen shows the lock the write keeps
  const std::optional<MovimentacaoEstoqueRepository::RecusaEstorno> recusa =
      MovimentacaoEstoqueRepository::recusaEstorno(db_, *mov);
  // An empty result means the repository has no objection, and only then is REVERSE offered.
  // Otherwise its message is shown unchanged, and the code "AUTOMATICA" selects the reason for
  // system-generated movements; other codes share the general one.
  if (!recusa) {
    d.canReverse = true;
    d.originLabel = QStringLiteral("Movimento Manual");
    polActions(d, {Act::REVERSE});
    d.message = QStringLiteral("Lançamento manual elegível para reversão com contra-partida de auditoria.");
    return d;
  }
  d.reason = recusa->codigo == QLatin1String("AUTOMATICA") ? QStringLiteral("Movimento automático gerado pelo sistema")
                                                            : QStringLiteral("Movimentação não estornável");
  polActions(d, {Act::VIEW_ORIGIN});
  d.message = recusa->mensagem;
  return d;
}

// A movement that refers to a sale is sent back to that sale before permission is looked at. The
// reference type is compared in upper case, so "venda" and "VENDA" are treated alike, and the
// reference id is then taken as the sale id.
Decision PolicyRules::cashMovement(const QString& id) {
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao checar movimentacao caixa: ");
  const QString what = QStringLiteral("a movimentação de caixa");
  QString type, saleId;
  if (exists(QStringLiteral("movimentacoes_caixa"), console, what)) {
    const DbRows r =
        rows(QStringLiteral("SELECT tipo, referencia_tipo, referencia_id FROM movimentacoes_caixa WHERE id = ?"), id,
             console, what);
    if (!r.isEmpty()) {
      type = text(r.first(), "tipo");
      // A movement records its origin by reference; one that a sale generated names the sale.
      if (text(r.first(), "referencia_tipo").toUpper() == QLatin1String("VENDA"))
        saleId = text(r.first(), "referencia_id");
    }
  }
  Decision d = polBase(EntityType::CASH_MOVEMENT, id);
  if (!saleId.isEmpty()) {
    const QString label = polSaleLabel(saleId);
    d.reason = QStringLiteral("Recebimento originado pela ") + label;
    polOrigin(d, EntityType::SALE, saleId, label);
    polActions(d, {Act::VIEW_ORIGIN});
    d.message = QStringLiteral(
                    "Este recebimento foi gerado pela %1 e só pode ser estornado pelo cancelamento da própria venda.")
                    .arg(label);
    return d;
  }
  if (!polHolds(user_, {"reverter_caixa", "CASH_MOVEMENT_REVERSE"}))
    return polPermission(EntityType::CASH_MOVEMENT, id, "CASH_MOVEMENT_REVERSE",
                         QStringLiteral("Você não possui permissão para reverter lançamentos do caixa."));
  d.canReverse = true;
  // The movement's type is put into both the label and the message, so a type of SANGRIA gives
  // "Caixa (SANGRIA)".
  d.originLabel = QStringLiteral("Caixa (%1)").arg(type);
  polActions(d, {Act::REVERSE});
  d.message = QStringLiteral("Lançamento de %1 elegível para estorno contábil no caixa.").arg(type);
  return d;
}

// Screen and permission are settled before the dependency graph is built, so a request refused by
// either costs no read.
Decision PolicyRules::purchaseEntry(const QString& id, OriginContext ctx) {
  Decision d = polBase(EntityType::PURCHASE_ENTRY, id);
  if (ctx != OriginContext::PURCHASE_ENTRY_DETAILS) {
    d.reason = QStringLiteral("Ação permitida apenas nos detalhes da entrada");
    polActions(d, {Act::VIEW_ORIGIN});
    d.message = QStringLiteral(
        "O cancelamento de entrada de mercadoria deve partir da tela de detalhes da própria "
        "entrada.");
    return d;
  }
  if (!polHolds(user_, {"cancelar_entrada", "ENTRY_CANCEL"}))
    return polPermission(EntityType::PURCHASE_ENTRY, id, "ENTRY_CANCEL",
                         QStringLiteral("Você não possui permissão para cancelar entradas de mercadorias."));
  const OperationDependencyGraph graph =
      OperationDependencyService::instance().analyzeDependencies(db_, id, EntityType::PURCHASE_ENTRY);
  if (graph.hasBlocking()) {
    d.reason = graph.blockingReasons().join(QStringLiteral("; "));
    for (const auto& n : graph.nodes()) d.dependencies << n.title() + QStringLiteral(": ") + n.description();
    // RETURN is listed only when the graph recommends it; giving the goods back is then the way
    // out of an entry that can no longer be cancelled. For other recommendations the user can just
    // view the origin.
    d.allowedActions = graph.recommendedAction() == Act::RETURN ? QList<Act>{Act::RETURN, Act::VIEW_ORIGIN}
                                                                : QList<Act>{Act::VIEW_ORIGIN};
    d.recommendedAction = graph.recommendedAction();
    d.message = graph.summaryMessage();
    return d;
  }
  d.canCancel = true;
  polActions(d, {Act::CANCEL});
  d.message = QStringLiteral("Entrada elegível para reversão de estoque e financeiro com auditoria.");
  return d;
}

// Two separate signs show that goods have arrived: rows in the receipts table and the order's own
// status. Either one blocks. An order still marked PENDENTE with one receipt is refused with "1
// recebimento(s) de mercadorias", and so is one marked RECEBIDO_PARCIAL with no receipt rows.
Decision PolicyRules::purchaseOrder(const QString& id) {
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao checar pedido compra: ");
  const QString what = QStringLiteral("o pedido de compra e seus recebimentos");
  QString status = QStringLiteral("PENDENTE");
  if (exists(QStringLiteral("pedidos_compra"), console, what)) {
    const DbRows r = rows(QStringLiteral("SELECT status FROM pedidos_compra WHERE id = ?"), id, console, what);
    if (!r.isEmpty() && !text(r.first(), "status").isNull()) status = text(r.first(), "status");
  }
  const qint64 receipts = count("pedido_compra_recebimentos", "pedido_id = ?", id, console, what);
  Decision d = polBase(EntityType::PURCHASE_ORDER, id);
  if (receipts == 0 && status != QLatin1String("RECEBIDO") && status != QLatin1String("RECEBIDO_PARCIAL")) {
    // Permission is asked only for an order that could be cancelled. One with goods received gets
    // the same explanation for every user, as no permission would change the answer.
    if (!polHolds(user_, {"cancelar_compra", "PURCHASE_CANCEL"}))
      return polPermission(EntityType::PURCHASE_ORDER, id, "PURCHASE_CANCEL",
                           QStringLiteral("Você não possui permissão para cancelar pedidos de compra."));
    d.canDelete = d.canCancel = true;
    polActions(d, {Act::CANCEL, Act::DELETE});
    d.message = QStringLiteral("Pedido de compra em aberto elegível para cancelamento.");
    return d;
  }
  d.reason = QStringLiteral("Pedido já possui mercadorias recebidas");
  d.dependencies = {QStringLiteral("%1 recebimento(s) de mercadorias").arg(receipts)};
  polActions(d, {Act::VIEW_ORIGIN});
  d.message = QStringLiteral(
      "Este pedido de compra já possui mercadorias recebidas no estoque. Para cancelar, estorne "
      "os recebimentos de mercadoria associados primeiro.");
  return d;
}

// A trip under way, closed or with its manifest authorised stays: it is closed, or its manifest
// cancelled, instead.
Decision PolicyRules::trip(const QString& id) {
  const QString console = QStringLiteral("[OperationPolicyService] Erro ao checar viagem: ");
  const QString what = QStringLiteral("a situação da viagem");
  Decision d = polBase(EntityType::TRIP, id);
  if (exists(QStringLiteral("viagens"), console, what)) {
    const DbRows r = rows(QStringLiteral("SELECT status, numero FROM viagens WHERE id = ?"), id, console, what);
    const QString status = r.isEmpty() ? QString() : text(r.first(), "status");
    // The comparison is exact, including the camel case of the stored values. A null status, from
    // an absent row or table, matches none of the three and falls through to the eligible branch.
    if (status == QLatin1String("mdfeAutorizado") || status == QLatin1String("emTransito") ||
        status == QLatin1String("encerrada")) {
      d.reason = QStringLiteral("Viagem autorizada, em trânsito ou encerrada");
      polActions(d, {Act::VIEW_ORIGIN});
      // Taking the first row needs no check here: status is non-empty only if the query returned a
      // row.
      d.message = QStringLiteral("A viagem nº %1 está no status %2 e não pode ser excluída fisicamente.")
                      .arg(r.first().value(QStringLiteral("numero")).toString(), status);
      return d;
    }
  }
  d.canCancel = d.canDelete = true;
  polActions(d, {Act::CANCEL});
  d.message = QStringLiteral("Viagem elegível para cancelamento.");
  return d;
}

// Customer, supplier, product and payment terminal: deletable only when nothing refers to them.
Decision PolicyRules::history(EntityType type, const QString& id) {
  // One entry per entity type, so the four share the counting and the building of the decision.
  // Entries are filled by position, and since the fields all have the same type the compiler will
  // not notice two swapped strings. The refusal ends just before the option, which is quoted and
  // appended at the end.
  struct Rule {
    const char* firstTable;
    const char* firstWhere;
    const char* secondTable;
    const char* secondWhere;
    const char* console;
    const char* what;
    const char* reason;
    const char* freeMessage;
    const char* refusal;
    const char* option;
  };
  // Sales count whatever their state, but financial titles only while deletado_em is null, so a
  // customer whose only title was soft-deleted can still be deleted. The supplier entry filters
  // its payables the same way.
  static const Rule customer{"vendas",
                             "cliente_id = ?",
                             "contas_receber",
                             "cliente_id = ? AND deletado_em IS NULL",
                             "[OperationPolicyService] Erro ao checar cliente: ",
                             "o histórico do cliente",
                             "Cliente possui movimentações históricas",
                             "Cliente sem histórico elegível para exclusão.",
                             "Este cliente possui histórico de compras ou financeiro ativo e não pode ser excluído "
                             "permanentemente. Utilize a opção ",
                             "Inativar"};
  static const Rule supplier{
      "contas_pagar",
      "fornecedor_id = ? AND deletado_em IS NULL",
      "pedidos_compra",
      "fornecedor_id = ?",
      "[OperationPolicyService] Erro ao checar fornecedor: ",
      "o histórico do fornecedor",
      "Fornecedor possui movimentações de compras",
      "Fornecedor sem histórico elegível para exclusão.",
      "Este fornecedor possui registros de compras e não pode ser excluído fisicamente. Utilize a "
      "opção ",
      "Inativar"};
  static const Rule product{"movimentacoes_estoque",
                            "produto_id = ?",
                            "venda_itens",
                            "produto_id = ?",
                            "[OperationPolicyService] Erro ao checar produto: ",
                            "o histórico do produto",
                            "Produto possui movimentações registradas",
                            "Produto sem histórico elegível para exclusão.",
                            "Este produto possui movimentações de estoque ou vendas no histórico e não pode ser "
                            "excluído fisicamente. Utilize a opção ",
                            "Inativar"};
  static const Rule terminal{
      "payment_transactions",
      "terminal_id = ?",
      "venda_pagamentos",
      "terminal_id = ?",
      "[OperationPolicyService] Erro ao checar terminal: ",
      "o histórico do terminal",
      "Terminal possui transações registradas",
      "Terminal sem histórico elegível para exclusão.",
      "Este terminal possui histórico de transações e não pode ser excluído fisicamente. Utilize "
      "a opção ",
      "Inativar/Desvincular"};
  // Types other than the first three fall to the terminal entry. evaluate sends only
  // PAYMENT_TERMINAL here besides them; a new type routed to this method needs its own entry, or
  // it would be checked against terminal tables.
  const Rule& r = type == EntityType::CUSTOMER   ? customer
                  : type == EntityType::SUPPLIER ? supplier
                  : type == EntityType::PRODUCT  ? product
                                                 : terminal;
  const QString console = QString::fromUtf8(r.console);
  const QString what = QString::fromUtf8(r.what);
  // Both counts are taken even when the first already blocks, because the user is shown each kind
  // of history. A failed count throws and so never passes for zero.
  const qint64 first = count(r.firstTable, r.firstWhere, id, console, what);
  const qint64 second = count(r.secondTable, r.secondWhere, id, console, what);

  QStringList lines;
  // Zero counts add no line, so an empty list is what marks the record as free of history. A
  // customer with 3 sales and no titles gets just "3 venda(s) registrada(s)". Suppliers and
  // products show the second count first, so the texts must stay paired with the right table.
  switch (type) {
    case EntityType::CUSTOMER:
      if (first > 0) lines << QStringLiteral("%1 venda(s) registrada(s)").arg(first);
      if (second > 0) lines << QStringLiteral("%1 título(s) financeiro(s)").arg(second);
      break;
    case EntityType::SUPPLIER:
      if (second > 0) lines << QStringLiteral("%1 pedido(s) de compra").arg(second);
      if (first > 0) lines << QStringLiteral("%1 título(s) a pagar").arg(first);
      break;
    case EntityType::PRODUCT:
      if (second > 0) lines << QStringLiteral("%1 item(ns) vendido(s)").arg(second);
      if (first > 0) lines << QStringLiteral("%1 movimentação(ões) de estoque").arg(first);
      break;
    default:
      // Both tables hold transactions of the terminal, so they are reported as one sum: 2 and 1
      // give "3 transação(ões) vinculada(s)".
      if (first + second > 0) lines << QStringLiteral("%1 transação(ões) vinculada(s)").arg(first + second);
      break;
  }
  Decision d = polBase(type, id);
  // Inactivating is allowed with or without history; the counts only decide whether deletion is
  // offered as well, in which case it becomes the recommendation.
  d.canInactivate = true;
  if (lines.isEmpty()) {
    d.canDelete = true;
    polActions(d, {Act::DELETE, Act::INACTIVATE});
    d.message = QString::fromUtf8(r.freeMessage);
    return d;
  }
  d.reason = QString::fromUtf8(r.reason);
  d.dependencies = lines;
  polActions(d, {Act::INACTIVATE});
  d.message = QString::fromUtf8(r.refusal) + QLatin1Char('"') + QString::fromUtf8(r.option) + QStringLiteral("\".");
  return d;
}

// Stands in when evaluate receives no user, so the rules can ask for permissions without first
// testing whether someone is there.
UsuarioModel polPlaceholderUser() {
  UsuarioModel u(QStringLiteral("user-default"), QStringLiteral("Operador"), QStringLiteral("operador"), QString(),
                 QStringLiteral("Operador"), false);
  u.ativo = true;
  return u;
}

// The shared answer when dependencies could not be verified. No flag is set and no action is
// offered, so an unreadable database blocks the operation instead of looking like a record without
// dependencies.
Decision polReadFailure(EntityType type, const QString& id, const QString& message) {
  Decision d = polBase(type, id);
  d.reason = QStringLiteral("Não foi possível verificar os registros dependentes");
  d.message = message;
  return d;
}

}  // namespace

// The local static is created on the first call and shared afterwards; C++ guarantees that
// concurrent first calls construct it once.
OperationPolicyService& OperationPolicyService::instance() {
  static OperationPolicyService service;
  return service;
}

OperationPolicyDecision OperationPolicyService::evaluate(const QString& entityId, EntityType type,
                                                         OriginContext context,
                                                         const std::optional<UsuarioModel>& currentUser) {
  std::shared_ptr<Database> db;
  // The try covers only opening the database. Failures while the rules run are handled by the
  // other evaluate, which keeps the two messages apart. The shared pointer is declared outside so
  // that it holds the database until the evaluation has returned.
  try {
    db = DatabaseHelper::instance().database();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[OperationPolicyService] Erro ao abrir o banco de dados: ") +
              QString::fromUtf8(e.what()));
    return polReadFailure(
        type, entityId,
        QStringLiteral("Não foi possível acessar o banco de dados para verificar os registros "
                       "dependentes. A operação foi recusada; tente novamente ou contate o suporte."));
  }
  return evaluate(*db, entityId, type, context, currentUser);
}

OperationPolicyDecision OperationPolicyService::evaluate(DatabaseExecutor& db, const QString& entityId, EntityType type,
                                                         OriginContext context,
                                                         const std::optional<UsuarioModel>& currentUser) {
  // The user is copied into a local that lives to the end of this call, because PolicyRules stores
  // a reference to it.
  const UsuarioModel user = currentUser ? *currentUser : polPlaceholderUser();
  PolicyRules rules(db, user);
  // Only policy violations are caught, and they become a refusal that carries their own message.
  // Other exceptions pass on to the caller.
  try {
    switch (type) {
      case EntityType::SALE:
        return rules.sale(entityId, context);
      // A suspended sale is only a draft, so the answer is fixed and needs no read.
      case EntityType::SUSPENDED_SALE: {
        Decision d = polBase(type, entityId);
        d.canDelete = true;
        polActions(d, {Act::DELETE});
        d.message = QStringLiteral("Venda suspensa em rascunho elegível para exclusão.");
        return d;
      }
      case EntityType::RECEIVABLE:
        return rules.receivable(entityId, context);
      case EntityType::PAYABLE:
        return rules.payable(entityId, context);
      case EntityType::STOCK_MOVEMENT:
        return rules.stockMovement(entityId);
      case EntityType::CASH_MOVEMENT:
        return rules.cashMovement(entityId);
      case EntityType::PURCHASE_ENTRY:
        return rules.purchaseEntry(entityId, context);
      case EntityType::PURCHASE_ORDER:
        return rules.purchaseOrder(entityId);
      case EntityType::CUSTOMER:
      case EntityType::SUPPLIER:
      case EntityType::PRODUCT:
      case EntityType::PAYMENT_TERMINAL:
        return rules.history(type, entityId);
      case EntityType::TRIP:
        return rules.trip(entityId);
      // the transport register's rows are soft-deleted; trips and documents keep their links
      case EntityType::CARRIER:
      case EntityType::DRIVER:
      case EntityType::VEHICLE:
      case EntityType::ROUTE:
      case EntityType::INSURER: {
        Decision d = polBase(type, entityId);
        d.canDelete = d.canInactivate = true;
        polActions(d, {Act::DELETE, Act::INACTIVATE});
        d.message = QStringLiteral("Cadastro de transporte elegível para exclusão.");
        return d;
      }
      // An entity type without a rule is refused, so a value added to the enum stays locked until
      // it gets a case here.
      default: {
        Decision d = polBase(type, entityId);
        d.reason = QStringLiteral("Operação protegida pela governança central");
        d.message = QStringLiteral("Esta operação está protegida e não pode ser cancelada diretamente neste contexto.");
        return d;
      }
    }
  } catch (const OperationPolicyViolationException& e) {
    // The read that failed already wrote its console line; what could not be checked refuses.
    return polReadFailure(type, entityId, e.mensagem());
  }
}
