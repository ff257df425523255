/*
 * Builds the list of management operations, one per sale, from three reads of the database:
 * returns, cancellation records and cancelled sales. The passes run in that order over one map
 * keyed by sale id, so a later pass sees what an earlier one stored and either amends it or leaves
 * it alone. Each row also yields a timeline of events, made from its stored times and fallback
 * texts. The result is sorted newest first and only then put through passaFiltro, so a filter
 * never changes which record stands for a sale. The helpers at the top turn loose column values
 * into optionals, and nothing here writes to the database.
 */
#include "repositories/operacao_gerencial_repository.h"

#include <QHash>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/registro_codigo_helper.h"
#include "core/utils/uuid_util.h"
#include "models/leitura_linha.h"

namespace {

// Handed to the numeric readers together with the column name, as the kind of record a bad value
// belongs to.
constexpr const char* kOgRegistro = "operação gerencial";

// The sale's columns, put in place of %1 in all three queries below. The `v_` prefix keeps them
// apart from columns of the same name in the joined table, such as `usuario_id` or `status`. Under
// a LEFT JOIN they are all null when the sale's row is gone, which is why their readers need
// fallbacks. A column added here reaches the three passes at once.
const QString kOgColunasVenda = QStringLiteral(
    "v.id AS v_id, v.numero_venda AS v_numero_venda, v.data_hora AS v_data_hora, v.total_centavos AS "
    "v_total_centavos, v.cliente_nome AS v_cliente_nome, v.cliente_id AS v_cliente_id, v.usuario_nome AS "
    "v_usuario_nome, v.usuario_id AS v_usuario_id, v.terminal_nome AS v_terminal_nome, v.terminal_id AS "
    "v_terminal_id, v.caixa_id AS v_caixa_id, v.forma_pagamento AS v_forma_pagamento, v.status AS v_status, "
    "v.status_fiscal AS v_status_fiscal, v.documento_fiscal_id AS v_documento_fiscal_id, v.chave_acesso_fiscal AS "
    "v_chave_acesso_fiscal, v.serie_fiscal AS v_serie_fiscal, v.numero_fiscal AS v_numero_fiscal, v.observacao AS "
    "v_observacao");

// Text of a column, none when null or empty.
std::optional<QString> ogTexto(const DbRow& r, const char* c) {
  const QVariant v = r.value(QLatin1String(c));
  if (!LeituraLinha::presente(v)) return std::nullopt;
  const QString t = v.toString();
  if (t.isEmpty()) return std::nullopt;
  return t;
}
// Since ogTexto treats empty text as absent, an empty column also gives the default, not just a
// null one.
QString ogTextoOu(const DbRow& r, const char* c, const QString& padrao) { return ogTexto(r, c).value_or(padrao); }
// Unlike the text readers, this one does not turn every odd value into none: a stored value that
// is not a number raises an error that ends the listing, so a corrupt amount is never shown as
// zero.
std::optional<qint64> ogInteiro(const DbRow& r, const char* c) {
  return LeituraLinha::inteiro(r.value(QLatin1String(c)), c, kOgRegistro);
}
std::optional<double> ogReal(const DbRow& r, const char* c) {
  return LeituraLinha::real(r.value(QLatin1String(c)), c, kOgRegistro);
}
// Text that does not parse as an ISO date counts as no date, so callers choose the fallback time
// themselves and a bad date does not stop the listing.
std::optional<QDateTime> ogData(const DbRow& r, const char* c) {
  const auto t = ogTexto(r, c);
  if (!t) return std::nullopt;
  const QDateTime d = DateFormatter::parseIsoStringOrNull(*t);
  if (!d.isValid()) return std::nullopt;
  return d;
}
// Takes a flag stored either as a boolean or as a number, since engines differ in what they
// return. Of the numbers only exactly 1 is true: 1 and 1.0 pass, 0 and 2 do not, and neither does
// null.
bool ogVerdadeiro(const QVariant& v) {
  if (!LeituraLinha::presente(v)) return false;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  return LeituraLinha::ehNumero(v) && v.toDouble() == 1.0;
}

// The customer, terminal, remarks, payment and fiscal fields of the sale columns.
void ogCamposDaVenda(OperacaoGerencialModel& op, const DbRow& r) {
  // Runs after the pass has filled its own fields. The remarks are set only when `op` has none
  // yet, so remarks chosen by the caller win over the sale's; the other fields here are
  // overwritten whatever they held.
  op.clienteNome = ogTextoOu(r, "v_cliente_nome", QStringLiteral("Consumidor Final"));
  op.clienteId = ogTexto(r, "v_cliente_id");
  op.terminalNome = ogTextoOu(r, "v_terminal_nome", QStringLiteral("Caixa 01"));
  op.terminalId = ogTexto(r, "v_terminal_id");
  op.formaPagamento = ogTextoOu(r, "v_forma_pagamento", QStringLiteral("Dinheiro"));
  // The document type is told by the link to a fiscal document alone; the fiscal status is not
  // consulted, so a sale with a status but no linked document still reads as non-fiscal.
  op.tipoDocumento = ogTexto(r, "v_documento_fiscal_id") ? QStringLiteral("NFC-e") : QStringLiteral("Cupom Não Fiscal");
  op.numeroFiscal = ogTexto(r, "v_numero_fiscal");
  op.serieFiscal = ogTexto(r, "v_serie_fiscal");
  op.chaveAcessoFiscal = ogTexto(r, "v_chave_acesso_fiscal");
  op.statusFiscal = ogTextoOu(r, "v_status_fiscal", QStringLiteral("NAO_FISCAL"));
  if (!op.observacao) op.observacao = ogTexto(r, "v_observacao");
}

// Gives none both for a record without a session and for a session id that is no longer in
// `caixas`, so the view can tell an unknown session from a named one.
std::optional<QString> ogNomeSessao(const QHash<QString, QString>& sessoes, const std::optional<QString>& id) {
  if (!id || !sessoes.contains(*id)) return std::nullopt;
  return sessoes.value(*id);
}

}  // namespace

OperacaoGerencialRepository::OperacaoGerencialRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// The database given to the constructor wins; without one, the application's shared database is
// asked for at each call and not kept, so a repository built early follows whatever the helper
// holds at the time of the call.
std::shared_ptr<Database> OperacaoGerencialRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<OperacaoGerencialModel> OperacaoGerencialRepository::listarOperacoes(
    const FiltroOperacoesGerenciais& filtro) const {
  auto d = db();
  // Read once, so every row without a usable date gets the same fallback time and such rows keep
  // their relative order in the sort at the end.
  const QDateTime agora = QDateTime::currentDateTime();
  // Newest return first. The pass over these rows relies on that order when it chooses which of
  // several returns stands for a sale.
  const DbRows devolucoes = d->rawQuery(
      QStringLiteral(
          "SELECT d.id AS devolucao_id, d.venda_id AS venda_id, d.numero_venda AS numero_venda, d.usuario_id "
          "AS usuario_id, d.usuario_nome AS usuario_nome, d.data_hora AS data_hora, d.motivo AS motivo, "
          "d.forma_reembolso AS forma_reembolso, d.valor_total_centavos AS valor_total_centavos, "
          "d.valor_reembolsado_centavos AS valor_reembolsado_centavos, d.valor_pendente_centavos AS "
          "valor_pendente_centavos, d.status_reembolso AS status_reembolso, d.devolver_ao_caixa AS "
          "devolver_ao_caixa, d.caixa_id AS caixa_reembolso_id, d.is_total AS is_total, %1 FROM "
          "devolucoes_venda d LEFT JOIN vendas v ON v.id = d.venda_id ORDER BY d.data_hora DESC")
          .arg(kOgColunasVenda));
  DbRows cancelamentos;
  try {
    // Only this query sits inside the try. The steps of each record are read later, outside it, so
    // a failure there ends the listing instead of being taken as an absence of records.
    cancelamentos = d->rawQuery(
        QStringLiteral(
            "SELECT sc.id AS cancellation_id, sc.sale_id AS sale_id, sc.status AS sc_status, sc.reason_code "
            "AS reason_code, sc.reason_description AS reason_description, sc.requested_by AS requested_by, "
            "sc.authorized_by AS authorized_by, sc.started_at AS started_at, sc.created_at AS created_at, %1 "
            "FROM sale_cancellations sc LEFT JOIN vendas v ON v.id = sc.sale_id ORDER BY sc.created_at DESC")
            .arg(kOgColunasVenda));
  } catch (const std::exception&) {
    // a file without the cancellation records yet lists returns and cancelled sales only
    cancelamentos.clear();
  }
  // Sales known to be cancelled, or on the way to it, by their own status. They are the last
  // source: a sale already described by a return or a cancellation record is skipped in that pass.
  const DbRows canceladas = d->rawQuery(
      QStringLiteral("SELECT %1, v.deletado_em AS v_deletado_em FROM vendas v WHERE v.status IN ('CANCELADA', "
                     "'CANCELAMENTO_PENDENTE', 'RECONCILIACAO_NECESSARIA') ORDER BY v.data_hora DESC")
          .arg(kOgColunasVenda));
  // Session names are loaded once into a map, so that naming the sale's and the refund's session
  // takes no query per row.
  QHash<QString, QString> sessoes;
  for (const DbRow& c : d->rawQuery(QStringLiteral("SELECT id, numero_sessao FROM caixas")))
    sessoes.insert(c.value(QStringLiteral("id")).toString(), ogTextoOu(c, "numero_sessao", QStringLiteral("Caixa")));

  QStringList ordem;
  QHash<QString, OperacaoGerencialModel> porVenda;
  // Stores or replaces the operation of a sale. The sale id joins `ordem` only the first time, so
  // a replacement keeps the place of the first entry and a sale never appears twice in the result.
  // Write to `porVenda` through this function only: an entry missing from `ordem` would never
  // reach the output.
  auto guardar = [&](const QString& vendaId, const OperacaoGerencialModel& op) {
    if (!porVenda.contains(vendaId)) ordem << vendaId;
    porVenda.insert(vendaId, op);
  };

  for (const DbRow& r : devolucoes) {
    const auto devolucaoId = ogTexto(r, "devolucao_id");
    const auto vendaId = ogTexto(r, "venda_id");
    // Without its own id a return has no lines to look up, and without a sale id it has no key in
    // the map, so such a row is left out.
    if (!devolucaoId || !vendaId) continue;
    const QDateTime quando = ogData(r, "data_hora").value_or(agora);
    const auto dataVenda = ogData(r, "v_data_hora");
    const bool total = ogVerdadeiro(r.value(QStringLiteral("is_total")));
    const qint64 totalVenda = ogInteiro(r, "v_total_centavos").value_or(0);
    // A return without a stored value counts as the whole sale, even when it is marked partial;
    // with no sale row either, it is worth 0.
    const qint64 valor = ogInteiro(r, "valor_total_centavos").value_or(totalVenda);
    // the refund as stored: what was paid out and what is still owed to the customer
    const qint64 pendente = std::max<qint64>(ogInteiro(r, "valor_pendente_centavos").value_or(0), 0);
    // When no paid amount is stored it is derived from the other two. With a return of 10000
    // centavos and 3000 pending, 7000 were refunded; with 5000 and 8000 pending, the difference of
    // -3000 is raised to 0. A stored amount is taken as it is, apart from the same floor.
    const qint64 reembolsado =
        std::max<qint64>(ogInteiro(r, "valor_reembolsado_centavos").value_or(valor - pendente), 0);
    const QString forma = ogTextoOu(r, "forma_reembolso", QStringLiteral("DINHEIRO")).toUpper();
    const QString pagamento = ogTextoOu(r, "v_forma_pagamento", QStringLiteral("Dinheiro"));
    const QString numero = ogTextoOu(r, "numero_venda", QString());
    const auto motivo = ogTexto(r, "motivo");
    const auto usuario = ogTexto(r, "usuario_nome");
    // The person who made the return comes first, then the seller of the sale, then a plain label.
    const QString operador = usuario.value_or(ogTextoOu(r, "v_usuario_nome", QStringLiteral("Operador")));

    OperacaoGerencialModel op;
    for (const DbRow& i : d->rawQuery(QStringLiteral("SELECT id, produto_id, codigo_produto, descricao_produto, "
                                                     "quantidade_vendida, quantidade_devolver, total_centavos, motivo "
                                                     "FROM devolucao_itens WHERE devolucao_id = ?"),
                                      {*devolucaoId})) {
      OperacaoGerencialItemModel it;
      // A line without an id gets a new one at each listing, so such an id must not be kept to
      // find the line again later.
      it.id = ogTextoOu(i, "id", UuidUtil::v7());
      it.produtoId = ogTextoOu(i, "produto_id", QString());
      it.codigoProduto = ogTextoOu(i, "codigo_produto", QString());
      it.descricaoProduto = ogTextoOu(i, "descricao_produto", QStringLiteral("Produto"));
      it.quantidadeVendida = ogReal(i, "quantidade_vendida").value_or(1);
      it.quantidadeSolicitada = ogReal(i, "quantidade_devolver").value_or(1);
      // Only one returned quantity is stored per line, so requested, returned and available all
      // carry it. A missing quantity reads as 1.
      it.quantidadeDevolvida = it.quantidadeSolicitada;
      it.quantidadeDisponivel = it.quantidadeSolicitada;
      it.totalCentavos = ogInteiro(i, "total_centavos").value_or(0);
      // A line without a reason of its own takes the reason of the whole return.
      it.motivo = ogTexto(i, "motivo") ? ogTexto(i, "motivo") : motivo;
      op.itens << it;
    }
    const auto caixaVenda = ogTexto(r, "v_caixa_id");
    // A return that names no refund session is shown against the session of the sale.
    const auto caixaReembolso = ogTexto(r, "caixa_reembolso_id") ? ogTexto(r, "caixa_reembolso_id") : caixaVenda;

    // The timeline opens with the sale only when its date is known; the fallback time is not used
    // here, as it would place the sale after its own return.
    if (dataVenda)
      op.eventos << OperacaoGerencialEventoModel(
          *dataVenda, QStringLiteral("Venda Concluída"),
          QStringLiteral("Venda #%1 realizada com sucesso. Pagamento via %2.").arg(numero, pagamento),
          ogTextoOu(r, "v_usuario_nome", QStringLiteral("Operador")));
    op.eventos << OperacaoGerencialEventoModel(
        quando,
        total ? QStringLiteral("Solicitação de Devolução Total") : QStringLiteral("Solicitação de Devolução Parcial"),
        QStringLiteral("Motivo: %1. Reembolso via %2.").arg(motivo.value_or(QStringLiteral("Não informado")), forma),
        operador);
    // Just the time of the return is stored, so the events after it are spaced one second apart to
    // keep them in sequence: for a return at 10:00:00, authorisation at :01, refund at :02 and
    // stock at :03.
    op.eventos << OperacaoGerencialEventoModel(quando.addSecs(1), QStringLiteral("Autorização Gerencial"),
                                               QStringLiteral("Operação autorizada para o terminal %1.")
                                                   .arg(ogTextoOu(r, "v_terminal_nome", QStringLiteral("Caixa 01"))),
                                               usuario.value_or(QStringLiteral("Supervisor")));
    // A return with nothing paid and nothing pending still gets a refund event, of zero. A partly
    // paid one, say 7000 paid and 3000 pending, gets both this event and the pending one below, at
    // the same second.
    if (reembolsado > 0 || pendente < 1)
      op.eventos << OperacaoGerencialEventoModel(
          quando.addSecs(2), QStringLiteral("Reembolso ao Cliente"),
          QStringLiteral("Valor de %1 reembolsado via %2.").arg(CurrencyFormatter::formatCentavos(reembolsado), forma),
          usuario.value_or(QStringLiteral("Operador")));
    if (pendente >= 1)
      op.eventos << OperacaoGerencialEventoModel(
          quando.addSecs(2), QStringLiteral("Reembolso Pendente"),
          QStringLiteral("Valor de %1 aguardando saída em caixa aberto (Contas a Pagar).")
              .arg(CurrencyFormatter::formatCentavos(pendente)),
          usuario.value_or(QStringLiteral("Operador")), QStringLiteral("PENDENTE"));
    if (!op.itens.isEmpty())
      op.eventos << OperacaoGerencialEventoModel(
          quando.addSecs(3), QStringLiteral("Retorno Físico ao Estoque"),
          QStringLiteral("%1 produto(s) conferidos e reincorporados ao estoque disponível.").arg(op.itens.size()),
          usuario.value_or(QStringLiteral("Estoquista")));

    op.id = *devolucaoId;
    op.devolucaoId = *devolucaoId;
    op.codigo = QStringLiteral("#") + RegistroCodigoHelper::formatarNumero(numero, *devolucaoId);
    op.vendaId = *vendaId;
    op.numeroVenda = RegistroCodigoHelper::formatarNumero(numero, *vendaId);
    op.tipo = total ? TipoOperacaoGerencial::DEVOLUCAO_TOTAL : TipoOperacaoGerencial::DEVOLUCAO_PARCIAL;
    op.status = pendente >= 1 ? StatusOperacaoGerencial::PENDENTE : StatusOperacaoGerencial::FINALIZADA;
    // With 7000 paid and 3000 pending the refund is partial; with 0 paid and 10000 pending it is
    // awaited; with 10000 paid and none pending it is complete. Nothing paid and nothing pending
    // means there was no refund at all.
    if (pendente >= 1)
      op.statusFinanceiro = reembolsado > 0 ? StatusFinanceiroOperacao::PARCIALMENTE_REEMBOLSADO
                                            : StatusFinanceiroOperacao::AGUARDANDO_REEMBOLSO;
    else
      op.statusFinanceiro =
          reembolsado > 0 ? StatusFinanceiroOperacao::TOTALMENTE_REEMBOLSADO : StatusFinanceiroOperacao::SEM_REEMBOLSO;
    op.statusEstoque = StatusEstoqueOperacao::RETORNADO_DISPONIVEL;
    op.valorOriginalCentavos = totalVenda;
    op.valorAfetadoCentavos = valor;
    op.valorTotalCentavos = valor;
    op.valorReembolsadoCentavos = reembolsado;
    op.valorPendenteCentavos = pendente;
    op.operadorNome = operador;
    op.operadorId = ogTexto(r, "usuario_id") ? ogTexto(r, "usuario_id") : ogTexto(r, "v_usuario_id");
    op.autorizadorNome = usuario.value_or(QStringLiteral("Gerente"));
    op.dataHora = quando;
    op.dataAutorizacao = quando;
    op.dataVenda = dataVenda;
    op.motivo = motivo.value_or(QStringLiteral("Devolução de mercadoria"));
    op.justificativa = motivo;
    op.formaReembolso = forma;
    op.caixaVendaId = caixaVenda;
    op.caixaVendaNome = ogNomeSessao(sessoes, caixaVenda);
    op.caixaReembolsoId = caixaReembolso;
    op.caixaReembolsoNome = ogNomeSessao(sessoes, caixaReembolso);
    ogCamposDaVenda(op, r);
    // the older return of a sale stands for it, unless only a newer one still owes a refund
    const auto atual = porVenda.constFind(*vendaId);
    // Rows come newest first, so a later iteration is an older return. Take a sale with returns at
    // 15:00 and 10:00: if 15:00 still owes 3000 and 10:00 owes nothing, 10:00 is skipped and the
    // debt stays visible. If both owe, or neither does, 10:00 replaces 15:00.
    if (atual != porVenda.constEnd() && atual->valorPendenteCentavos > 0 && op.valorPendenteCentavos < 1) continue;
    guardar(*vendaId, op);
  }

  for (const DbRow& r : cancelamentos) {
    const auto vendaId = ogTexto(r, "sale_id");
    if (!vendaId) continue;
    // A record without a status counts as completed. The comparison is case-sensitive, unlike that
    // of the steps further down, which are upper-cased first.
    const QString st = ogTextoOu(r, "sc_status", QStringLiteral("COMPLETED"));
    const bool concluido = st == QStringLiteral("COMPLETED");
    const bool falhou = st == QStringLiteral("FAILED");
    // The start of the cancellation is preferred, then the creation of its record, then the time
    // of this listing.
    const QDateTime quando = ogData(r, "started_at").value_or(ogData(r, "created_at").value_or(agora));
    const auto dataVenda = ogData(r, "v_data_hora");
    const qint64 valor = ogInteiro(r, "v_total_centavos").value_or(0);
    // The written description wins over the reason code, and a fixed text covers a record with
    // neither.
    const QString motivo = ogTexto(r, "reason_description")
                               .value_or(ogTexto(r, "reason_code").value_or(QStringLiteral("Cancelamento de venda")));
    const auto solicitante = ogTexto(r, "requested_by");
    const auto autorizador = ogTexto(r, "authorized_by");
    const QString numero = ogTextoOu(r, "v_numero_venda", QString());
    const QString id = ogTextoOu(r, "cancellation_id", QString());

    QList<OperacaoGerencialEventoModel> eventos;
    if (dataVenda)
      eventos << OperacaoGerencialEventoModel(*dataVenda, QStringLiteral("Venda Concluída"),
                                              QStringLiteral("Venda #%1 realizada.").arg(numero),
                                              ogTextoOu(r, "v_usuario_nome", QStringLiteral("Operador")));
    eventos << OperacaoGerencialEventoModel(quando, QStringLiteral("Solicitação de Cancelamento"),
                                            QStringLiteral("Motivo: ") + motivo,
                                            solicitante.value_or(QStringLiteral("Operador")));
    if (LeituraLinha::presente(r.value(QStringLiteral("authorized_by"))))
      eventos << OperacaoGerencialEventoModel(quando.addSecs(1), QStringLiteral("Autorização Gerencial"),
                                              QStringLiteral("Cancelamento autorizado pelo supervisor."),
                                              r.value(QStringLiteral("authorized_by")).toString());
    if (!id.isEmpty()) {
      for (const DbRow& s :
           d->rawQuery(QStringLiteral("SELECT status, started_at, description, error_message, provider "
                                      "FROM sale_cancellation_steps WHERE cancellation_id = ? ORDER BY "
                                      "step_order ASC"),
                       {id})) {
        // Step states are reduced to three: SUCCESS, which is also the default for a missing one,
        // FAILED, and anything else as pending. An error message, when there is one, takes the
        // place of the success text.
        const QString stEtapa = ogTextoOu(s, "status", QStringLiteral("SUCCESS")).toUpper();
        eventos << OperacaoGerencialEventoModel(ogData(s, "started_at").value_or(quando),
                                                ogTextoOu(s, "description", QStringLiteral("Etapa de Cancelamento")),
                                                ogTextoOu(s, "error_message", QStringLiteral("Concluído com sucesso.")),
                                                ogTextoOu(s, "provider", QStringLiteral("Sistema")),
                                                stEtapa == QStringLiteral("SUCCESS")  ? QStringLiteral("SUCESSO")
                                                : stEtapa == QStringLiteral("FAILED") ? QStringLiteral("FALHA")
                                                                                      : QStringLiteral("PENDENTE"));
      }
    }
    // Any status other than COMPLETED and FAILED counts as under way, so a state added to the
    // table later shows as in progress without a change here.
    const StatusOperacaoGerencial status = falhou      ? StatusOperacaoGerencial::FALHA
                                           : concluido ? StatusOperacaoGerencial::FINALIZADA
                                                       : StatusOperacaoGerencial::EM_ANDAMENTO;
    const auto existente = porVenda.constFind(*vendaId);
    if (existente != porVenda.constEnd()) {
      // A copy is changed and stored again, since the entry found is read-only. The type, amounts,
      // reason, dates and lines already held stay; the id, status, people and timeline come from
      // the cancellation record.
      OperacaoGerencialModel op = *existente;
      if (!id.isEmpty()) op.id = id;
      op.status = status;
      if (solicitante) op.operadorNome = *solicitante;
      if (autorizador) op.autorizadorNome = *autorizador;
      if (!eventos.isEmpty()) op.eventos = eventos;
      guardar(*vendaId, op);
      continue;
    }
    OperacaoGerencialModel op;
    op.id = id.isEmpty() ? UuidUtil::v7() : id;
    op.codigo = QStringLiteral("#CAN-") + numero;
    op.vendaId = *vendaId;
    op.numeroVenda = numero;
    op.tipo = TipoOperacaoGerencial::CANCELAMENTO;
    op.status = status;
    // Money and stock follow `concluido` alone. For a completed record of a 5000-centavo sale,
    // 5000 are refunded and 0 pending; in any other state 0 are refunded and 5000 pending.
    op.statusFinanceiro =
        concluido ? StatusFinanceiroOperacao::TOTALMENTE_REEMBOLSADO : StatusFinanceiroOperacao::AGUARDANDO_REEMBOLSO;
    op.statusEstoque =
        concluido ? StatusEstoqueOperacao::RETORNADO_DISPONIVEL : StatusEstoqueOperacao::AGUARDANDO_RETORNO;
    op.valorOriginalCentavos = valor;
    op.valorAfetadoCentavos = valor;
    op.valorTotalCentavos = valor;
    op.valorReembolsadoCentavos = concluido ? valor : 0;
    op.valorPendenteCentavos = concluido ? 0 : valor;
    op.operadorNome = solicitante.value_or(ogTextoOu(r, "v_usuario_nome", QStringLiteral("Operador")));
    op.operadorId = ogTexto(r, "v_usuario_id");
    op.autorizadorNome = autorizador.value_or(QStringLiteral("Supervisor"));
    op.motivo = motivo;
    op.justificativa = motivo;
    const auto caixa = ogTexto(r, "v_caixa_id");
    op.caixaVendaId = caixa;
    op.caixaReembolsoId = caixa;
    op.caixaVendaNome = ogNomeSessao(sessoes, caixa);
    op.caixaReembolsoNome = op.caixaVendaNome;
    op.dataHora = quando;
    op.dataAutorizacao = quando;
    op.dataVenda = dataVenda;
    op.eventos = eventos;
    ogCamposDaVenda(op, r);
    // Has to follow ogCamposDaVenda, which is what fills `formaPagamento`. No separate refund
    // method is read for a cancellation, so the sale's own is shown.
    op.formaReembolso = op.formaPagamento;
    guardar(*vendaId, op);
  }

  for (const DbRow& r : canceladas) {
    const auto vendaId = ogTexto(r, "v_id");
    // Here only sales with neither a usable return nor a cancellation record are left, and what
    // happened is pieced together from the sale's row.
    if (!vendaId || porVenda.contains(*vendaId)) continue;
    const QDateTime dataVenda = ogData(r, "v_data_hora").value_or(agora);
    // The deletion time stands for the moment of cancelling; without it the sale's own date is
    // used, and the two events then share one time.
    const QDateTime quando = ogData(r, "v_deletado_em").value_or(dataVenda);
    const qint64 valor = ogInteiro(r, "v_total_centavos").value_or(0);
    const QString obs = ogTextoOu(r, "v_observacao", QString());
    const qsizetype marca = obs.lastIndexOf(QStringLiteral("MOTIVO:"));
    // The reason is what follows the last "MOTIVO:" in the remarks; the 7 skips the marker's own
    // characters. "Entrega MOTIVO: cliente desistiu" gives "cliente desistiu". Without the marker
    // the whole remark is the reason, and empty remarks give a fixed text.
    const QString motivo = marca >= 0      ? obs.mid(marca + 7).trimmed()
                           : obs.isEmpty() ? QStringLiteral("Venda cancelada no sistema")
                                           : obs;
    const QString numero = ogTextoOu(r, "v_numero_venda", QString());
    OperacaoGerencialModel op;
    op.eventos << OperacaoGerencialEventoModel(dataVenda, QStringLiteral("Venda Realizada"),
                                               QStringLiteral("Venda #%1 concluída.").arg(numero),
                                               ogTextoOu(r, "v_usuario_nome", QStringLiteral("Operador")));
    op.eventos << OperacaoGerencialEventoModel(quando, QStringLiteral("Venda Cancelada"), motivo,
                                               ogTextoOu(r, "v_usuario_nome", QStringLiteral("Gerente")));
    // There is no cancellation record to take an id from, so one is built from the sale id. Unlike
    // a generated id, it is the same at every listing.
    op.id = QStringLiteral("CAN-") + *vendaId;
    op.codigo = QStringLiteral("#CAN-") + numero;
    op.vendaId = *vendaId;
    op.numeroVenda = numero;
    op.tipo = TipoOperacaoGerencial::CANCELAMENTO;
    op.status = StatusOperacaoGerencial::FINALIZADA;
    op.statusFinanceiro = StatusFinanceiroOperacao::TOTALMENTE_REEMBOLSADO;
    op.statusEstoque = StatusEstoqueOperacao::RETORNADO_DISPONIVEL;
    op.valorOriginalCentavos = valor;
    op.valorAfetadoCentavos = valor;
    op.valorTotalCentavos = valor;
    op.valorReembolsadoCentavos = valor;
    op.operadorNome = ogTextoOu(r, "v_usuario_nome", QStringLiteral("Operador"));
    op.operadorId = ogTexto(r, "v_usuario_id");
    op.autorizadorNome = QStringLiteral("Gerente");
    op.observacao = obs;
    op.motivo = motivo;
    op.justificativa = motivo;
    const auto caixa = ogTexto(r, "v_caixa_id");
    op.caixaVendaId = caixa;
    op.caixaReembolsoId = caixa;
    op.caixaVendaNome = ogNomeSessao(sessoes, caixa);
    op.caixaReembolsoNome = op.caixaVendaNome;
    op.dataHora = quando;
    op.dataAutorizacao = quando;
    op.dataVenda = dataVenda;
    ogCamposDaVenda(op, r);
    op.formaReembolso = op.formaPagamento;
    guardar(*vendaId, op);
  }

  QList<OperacaoGerencialModel> todas;
  todas.reserve(ordem.size());
  for (const QString& v : ordem) todas << porVenda.value(v);
  // Stable, so operations with equal times keep the order in which their sales were first met:
  // returns, then cancellation records, then plain cancelled sales.
  std::stable_sort(todas.begin(), todas.end(), [](const OperacaoGerencialModel& a, const OperacaoGerencialModel& b) {
    return a.dataHora > b.dataHora;
  });
  QList<OperacaoGerencialModel> out;
  for (const OperacaoGerencialModel& op : todas)
    if (passaFiltro(op, filtro)) out << op;
  return out;
}

bool OperacaoGerencialRepository::passaFiltro(const OperacaoGerencialModel& op, const FiltroOperacoesGerenciais& f) {
  if (f.dataInicio.isValid()) {
    // The bound is widened to its whole local day. With 10 March 14:30 given as both start and
    // end, the period runs from 00:00:00 to 23:59:59 of 10 March. An invalid date leaves that side
    // open.
    const QDateTime inicio(f.dataInicio.toLocalTime().date(), QTime(0, 0, 0));
    if (op.dataHora < inicio) return false;
  }
  if (f.dataFim.isValid()) {
    const QDateTime fim(f.dataFim.toLocalTime().date(), QTime(23, 59, 59));
    if (op.dataHora > fim) return false;
  }
  if (f.tipo && op.tipo != *f.tipo) return false;
  if (f.status && op.status != *f.status) return false;
  auto qualquer = [](const QString& t, const char* todos) { return t.isEmpty() || t == QLatin1String(todos); };
  if (!qualquer(f.operador, "Todos") && !op.operadorNome.contains(f.operador, Qt::CaseInsensitive)) return false;
  if (!qualquer(f.terminal, "Todos") && !op.terminalNome.contains(f.terminal, Qt::CaseInsensitive)) return false;
  // The payment filter accepts a match on either the sale's payment or the refund method, so a
  // card sale refunded in cash is found under both.
  if (!qualquer(f.formaPagamento, "Todas") && !op.formaPagamento.contains(f.formaPagamento, Qt::CaseInsensitive) &&
      !op.formaReembolso.contains(f.formaPagamento, Qt::CaseInsensitive))
    return false;
  if (f.somenteNaoFinalizados && op.status == StatusOperacaoGerencial::FINALIZADA) return false;
  const QString busca = f.busca.trimmed().toLower();
  if (busca.isEmpty()) return true;
  // The search is tried last, on operations that passed all the other filters, and one matching
  // field is enough. The access key and fiscal number are optional and are skipped when absent.
  for (const QString& campo : {op.numeroVenda, op.codigo, op.clienteNome, op.operadorNome})
    if (campo.toLower().contains(busca)) return true;
  for (const auto& campo : {op.chaveAcessoFiscal, op.numeroFiscal})
    if (campo && campo->toLower().contains(busca)) return true;
  return false;
}
