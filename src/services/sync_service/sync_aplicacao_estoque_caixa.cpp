// Apply branches of stock movements, cash registers and cash movements. A movement from
// another terminal goes through the one stock writer, so the product's total and its
// warehouse balance move together, once.
#include <QDateTime>

#include <cmath>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "models/movimentacao_estoque_model.h"
#include "repositories/caixa_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/outbox_port.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_service.h"

namespace {

std::optional<QString> textoOpcionalEstoque(const QVariant& v) {
  const QString t = SyncCampos::texto(v).trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

bool SyncService::aplicarMovimentoEstoque(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("movimentacoes_estoque");
  const QVariantMap& p = a.payload;
  const std::optional<QString> produto =
      sanitizarProdutoId(tx, SyncCampos::primeiro(p, {"product_id", "produto_id"}),
                         SyncCampos::primeiro(p, {"produto_sync_id", "product_sync_id"}));
  const std::optional<QString> venda = sanitizarVendaId(tx, SyncCampos::primeiro(p, {"sale_id", "venda_id"}),
                                                        SyncCampos::primeiro(p, {"venda_sync_id", "sale_sync_id"}));
  const QVariant bruta = SyncCampos::primeiro(p, {"quantity", "quantidade"});
  const double assinada = SyncCampos::temValor(bruta) ? SyncCampos::real(bruta, QStringLiteral("quantity")) : 0.0;
  const double quantidade = std::fabs(assinada);
  const QVariant tipoBruto = SyncCampos::primeiro(p, {"movement_type", "tipo"});
  const QString tipo =
      SyncCampos::temValor(tipoBruto) ? SyncCampos::texto(tipoBruto).trimmed().toUpper() : QStringLiteral("SAIDA");
  // a count carries the balance that was set, which may be zero or negative, and the balance it
  // found, whose difference is what it moves here; any other row is an exit when its kind is one
  // or when its stored quantity is negative, as this ledger stores them
  const bool contagem = tipo == QLatin1String("AJUSTE");
  const QVariant anteriorBruto = SyncCampos::primeiro(p, {"saldo_anterior", "previous_balance"});
  const std::optional<double> saldoAnterior =
      contagem && SyncCampos::temValor(anteriorBruto)
          ? std::optional<double>(SyncCampos::real(anteriorBruto, QStringLiteral("saldo_anterior")))
          : std::nullopt;
  const bool saida = assinada < 0 || MovimentacaoEstoqueModel::tiposDeSaida().contains(tipo);
  const double delta = contagem ? assinada : (saida ? -quantidade : quantidade);

  // stock moves only the first time a movement arrives
  if (localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId)) return true;
  if (a.exclusao) {
    // a deletion of a movement this terminal never had creates nothing and moves no stock
    log(QStringLiteral("[PULL][ESTOQUE] Exclusão da movimentação ") + a.entityId +
        QStringLiteral(" desconhecida neste terminal: nada a desfazer."));
    return true;
  }
  const QString motivo =
      SyncCampos::texto(SyncCampos::ou(p, {"reason", "motivo"}, QStringLiteral("Movimentação Remota")));
  const QVariant quando = SyncCampos::ou(p, {"movement_time", "data_hora"}, a.agora);

  if (!produto) {
    // a product named but not here yet holds the movement until it arrives: a page may bring the
    // movement before the product's creation, whose stock starts at 0 and comes only from here
    const QString nomeado = SyncCampos::id(SyncCampos::primeiro(p, {"product_id", "produto_id"}));
    const QString nomeadoSync = SyncCampos::texto(SyncCampos::primeiro(p, {"produto_sync_id", "product_sync_id"}));
    if (!nomeado.isEmpty() || !nomeadoSync.trimmed().isEmpty())
      throw PaiAusente(QStringLiteral("produtos"), nomeado.isEmpty() ? nomeadoSync.trimmed() : nomeado,
                       QStringLiteral("Movimentação de estoque %1 aguarda o produto %2, que ainda não chegou a este "
                                      "terminal.")
                           .arg(a.entityId, nomeado.isEmpty() ? nomeadoSync.trimmed() : nomeado));
    // a movement of no product is kept in the ledger; no stock of this terminal is touched
    safeInsert(
        tx, tabela,
        {{QStringLiteral("id"), a.entityId},
         {QStringLiteral("sync_id"), a.entityId},
         {QStringLiteral("produto_id"), SyncCampos::primeiro(p, {"product_id", "produto_id"})},
         {QStringLiteral("venda_id"), venda ? QVariant(*venda) : SyncCampos::primeiro(p, {"sale_id", "venda_id"})},
         {QStringLiteral("tipo"), tipo},
         {QStringLiteral("quantidade"), delta},
         {QStringLiteral("saldo_anterior"), saldoAnterior ? QVariant(*saldoAnterior) : QVariant()},
         {QStringLiteral("motivo"), motivo},
         {QStringLiteral("usuario_id"), SyncCampos::primeiro(p, {"usuario_id", "user_id"})},
         {QStringLiteral("data_hora"), quando},
         {QStringLiteral("version"), a.versao},
         {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}},
        ConflictAlgorithm::Ignore);
    return true;
  }

  MovimentacaoEstoqueModel mov;
  mov.id = a.entityId;
  mov.produtoId = *produto;
  mov.tipoRecebido = tipo;
  mov.quantidade = delta;  // signed, as this terminal's own ledger rows
  mov.saldoAnterior = saldoAnterior;
  mov.motivo = motivo;
  mov.vendaId = venda ? venda : textoOpcionalEstoque(SyncCampos::primeiro(p, {"sale_id", "venda_id"}));
  mov.filialId = textoOpcionalEstoque(SyncCampos::primeiro(p, {"filial_id", "branch_id", "store_id"}));
  mov.origemTipo = textoOpcionalEstoque(SyncCampos::primeiro(p, {"origem_tipo"}));
  mov.origemId = textoOpcionalEstoque(SyncCampos::primeiro(p, {"origem_id"}));
  // the user of the terminal that made it; a peer of an older release sends none
  mov.usuarioId = textoOpcionalEstoque(SyncCampos::primeiro(p, {"usuario_id", "user_id"}));
  const QDateTime dataHora = DateFormatter::parseIsoStringOrNull(SyncCampos::texto(quando));
  mov.dataHora = dataHora.isValid() ? dataHora : QDateTime::currentDateTimeUtc();
  // the warehouse the movement names, and only that one: one not here yet holds the movement
  // until it arrives (another warehouse would keep the stock where it is not). A movement of a
  // peer that names none goes to the store's default warehouse.
  if (!obterColunasTabela(tx, QStringLiteral("armazens")).isEmpty() &&
      !obterColunasTabela(tx, QStringLiteral("armazem_estoque_saldos")).isEmpty()) {
    const std::optional<QString> armazem =
        textoOpcionalEstoque(SyncCampos::primeiro(p, {"armazem_id", "warehouse_id"}));
    DbRows r;
    if (armazem) {
      r = tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE id = ? LIMIT 1"), {*armazem});
      if (r.isEmpty())
        throw PaiAusente(QStringLiteral("armazens"), *armazem,
                         QStringLiteral("Movimentação de estoque %1 aguarda o armazém %2, que ainda não chegou a "
                                        "este terminal.")
                             .arg(a.entityId, *armazem));
    }
    if (r.isEmpty() && mov.filialId)
      r = tx.rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = ? AND is_padrao = 1 AND ativo = 1 AND "
                                     "deletado_em IS NULL LIMIT 1"),
                      {*mov.filialId});
    if (r.isEmpty())
      r = tx.rawQuery(
          QStringLiteral("SELECT id FROM armazens WHERE is_padrao = 1 AND ativo = 1 AND deletado_em IS NULL "
                         "ORDER BY id LIMIT 1"));
    if (!r.isEmpty()) mov.armazemId = r.first().value(QStringLiteral("id")).toString();
  }
  if (!mov.armazemId)
    registrarInconsistencia(tx,
                            QStringLiteral("Movimentação de estoque recebida sem armazém conhecido neste terminal: "
                                           "somente o estoque total do produto foi alterado."),
                            tabela, a.entityId, a.eventId, a.agora, a.operacao, QStringLiteral("MISSING_WAREHOUSE"));
  OutboxNulo semEnvio;  // a row from the server is never sent back
  MovimentacaoEstoqueRepository::registrar(tx, semEnvio, mov, a.agora,
                                           MovimentacaoEstoqueRepository::TotalDoProduto::mesmaVariacao,
                                           MovimentacaoEstoqueRepository::Autor::doMovimento);
  safeUpdate(tx, tabela,
             {{QStringLiteral("sync_id"), a.entityId},
              {QStringLiteral("version"), a.versao},
              {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}},
             QStringLiteral("id = ?"), {a.entityId});
  const double efeito = saldoAnterior ? delta - *saldoAnterior : delta;
  if (efeito != 0.0)
    log(QStringLiteral("[PULL][ESTOQUE][DELTA] produto=") + *produto + QStringLiteral(" tipo=") + tipo +
        QStringLiteral(" delta=") + QString::number(efeito, 'f', 1));
  return true;
}

bool SyncService::aplicarCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("caixas");
  const QVariantMap& p = a.payload;
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  QString sync = a.syncId;
  if (sync.trimmed().isEmpty() && local) sync = local->value(QStringLiteral("sync_id")).toString();
  if (sync.trimmed().isEmpty()) sync = a.entityId;
  QVariantMap m{
      {QStringLiteral("sync_id"), sync},
      {QStringLiteral("numero_sessao"), SyncCampos::primeiro(p, {"session_number", "numero_sessao"})},
      {QStringLiteral("data_abertura"), SyncCampos::ou(p, {"opened_at", "data_abertura"}, a.agora)},
      {QStringLiteral("data_fechamento"), SyncCampos::primeiro(p, {"closed_at", "data_fechamento"})},
      {QStringLiteral("valor_abertura_centavos"),
       SyncCampos::ou(p, {"opening_balance_cents", "valor_abertura_centavos"}, 0)},
      {QStringLiteral("total_dinheiro_centavos"),
       SyncCampos::ou(p, {"total_cash_cents", "total_dinheiro_centavos"}, 0)},
      {QStringLiteral("total_pix_centavos"), SyncCampos::ou(p, {"total_pix_cents", "total_pix_centavos"}, 0)},
      {QStringLiteral("total_debito_centavos"), SyncCampos::ou(p, {"total_debit_cents", "total_debito_centavos"}, 0)},
      {QStringLiteral("total_credito_centavos"),
       SyncCampos::ou(p, {"total_credit_cents", "total_credito_centavos"}, 0)},
      {QStringLiteral("total_outros_centavos"), SyncCampos::ou(p, {"total_other_cents", "total_outros_centavos"}, 0)},
      {QStringLiteral("sangrias_centavos"), SyncCampos::ou(p, {"withdrawals_cents", "sangrias_centavos"}, 0)},
      {QStringLiteral("suprimentos_centavos"), SyncCampos::ou(p, {"supplies_cents", "suprimentos_centavos"}, 0)},
      {QStringLiteral("valor_fechamento_informado_centavos"),
       SyncCampos::primeiro(p, {"closing_informed_cents", "valor_fechamento_informado_centavos"})},
      {QStringLiteral("diferenca_centavos"), SyncCampos::primeiro(p, {"difference_cents", "diferenca_centavos"})},
      {QStringLiteral("status"), SyncCampos::ou(p, {"status"}, QStringLiteral("ABERTO"))},
      {QStringLiteral("version"), a.versao},
      {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
  // the register's own columns the local row needs (its store, its day, who opened it)
  for (const char* c : {"filial_id", "dia_operacional_id", "turno_id", "usuario_id", "usuario_nome", "terminal_id",
                        "terminal_nome", "valor_esperado_centavos", "devolucoes_centavos"}) {
    const QVariant v = p.value(QString::fromLatin1(c));
    if (SyncCampos::temValor(v)) m.insert(QString::fromLatin1(c), v);
  }
  // a session from a terminal that did not name itself is still that terminal's, never this one's
  if (m.value(QStringLiteral("terminal_id")).toString().trimmed().isEmpty() && !a.origem.isEmpty())
    m.insert(QStringLiteral("terminal_id"), a.origem);
  if (local) {
    safeUpdate(tx, tabela, m, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
  } else {
    m.insert(QStringLiteral("id"), a.entityId);
    safeInsert(tx, tabela, m, ConflictAlgorithm::Ignore);
  }
  return true;
}

bool SyncService::aplicarMovimentoCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const QString tabela = QStringLiteral("movimentacoes_caixa");
  const QVariantMap& p = a.payload;
  const QVariant caixaPayload = SyncCampos::primeiro(p, {"cash_register_id", "caixa_id"});
  const std::optional<QString> caixa =
      sanitizarCaixaId(tx, caixaPayload, SyncCampos::primeiro(p, {"caixa_sync_id", "cash_register_sync_id"}));
  QVariantMap m{
      {QStringLiteral("sync_id"), a.syncId.isEmpty() ? a.entityId : a.syncId},
      {QStringLiteral("caixa_id"), caixa ? QVariant(*caixa) : caixaPayload},
      {QStringLiteral("tipo"), SyncCampos::ou(p, {"movement_type", "tipo"}, QStringLiteral("SANGRIA"))},
      {QStringLiteral("valor_centavos"), SyncCampos::ou(p, {"amount_cents", "valor_centavos"}, 0)},
      {QStringLiteral("descricao"), SyncCampos::ou(p, {"description", "descricao"}, QStringLiteral("Movimentação"))},
      {QStringLiteral("data_hora"), SyncCampos::ou(p, {"movement_time", "data_hora"}, a.agora)},
      {QStringLiteral("status"), QStringLiteral("ATIVA")},
      {QStringLiteral("version"), a.versao},
      {QStringLiteral("sync_status"), QStringLiteral("SYNCED")}};
  // the day is named as on the sale and the session the movement belongs to; the reference
  // (a settlement, a sale) stays the id it names, though the row it names may never come here
  for (const char* c : {"usuario_id", "usuario_nome", "motivo", "forma_pagamento", "venda_id", "dia_operacional_id",
                        "referencia_id", "referencia_tipo"}) {
    const QVariant v = p.value(QString::fromLatin1(c));
    if (SyncCampos::temValor(v)) m.insert(QString::fromLatin1(c), v);
  }
  const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
  if (local) {
    safeUpdate(tx, tabela, m, QStringLiteral("id = ?"), {local->value(QStringLiteral("id"))});
  } else {
    m.insert(QStringLiteral("id"), a.entityId);
    safeInsert(tx, tabela, m, ConflictAlgorithm::Ignore);
  }
  return true;
}

void SyncService::derivarTotaisDoCaixa(DatabaseTransaction& tx, const AlteracaoServidor& a) {
  const auto campo = [&](const QString& tabela, const char* coluna) -> QString {
    const std::optional<QVariantMap> local = localizarEntidadeLocal(tx, tabela, a.entityId, a.syncId);
    return local ? local->value(QString::fromLatin1(coluna)).toString() : QString();
  };
  QString caixa;
  if (a.entidade == QLatin1String("cash_register") || a.entidade == QLatin1String("caixas")) {
    caixa = campo(QStringLiteral("caixas"), "id");
  } else if (a.entidade == QLatin1String("cash_movement") || a.entidade == QLatin1String("movimentacoes_caixa")) {
    caixa = campo(QStringLiteral("movimentacoes_caixa"), "caixa_id");
  } else if (a.entidade == QLatin1String("sale") || a.entidade == QLatin1String("sales") ||
             a.entidade == QLatin1String("vendas")) {
    caixa = campo(QStringLiteral("vendas"), "caixa_id");
  } else if (a.entidade == QLatin1String("sale_payment") || a.entidade == QLatin1String("sale_payments") ||
             a.entidade == QLatin1String("venda_pagamentos")) {
    const QString venda = campo(QStringLiteral("venda_pagamentos"), "venda_id");
    if (!venda.isEmpty())
      caixa = tx.rawQuery(QStringLiteral("SELECT caixa_id FROM vendas WHERE id = ?"), {venda})
                  .value(0)
                  .value(QStringLiteral("caixa_id"))
                  .toString();
  } else {
    return;
  }
  if (caixa.trimmed().isEmpty()) return;
  try {
    tx.nested([&](DatabaseTransaction& n) { SyncCaixa::derivarFiguras(n, caixa); });
  } catch (const std::exception& e) {
    // the figures are derived again when the file is next opened
    log(QStringLiteral("[PULL][CAIXA] Totais do caixa ") + caixa + QStringLiteral(" não recalculados: ") +
        QString::fromUtf8(e.what()));
  }
}

namespace SyncCaixa {

void derivarFiguras(DatabaseExecutor& ex, const QString& caixaId) {
  OutboxNulo semEnvio;  // derived here on every terminal: nothing to send
  CaixaRepository(nullptr, semEnvio).recalcularTotaisCaixa(caixaId, &ex);
  ex.rawUpdate(QStringLiteral("UPDATE caixas SET sangrias_centavos = (SELECT COALESCE(SUM(valor_centavos), 0) FROM "
                              "movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' AND tipo = 'SANGRIA'), "
                              "suprimentos_centavos = (SELECT COALESCE(SUM(valor_centavos), 0) FROM "
                              "movimentacoes_caixa WHERE caixa_id = ? AND status = 'ATIVA' AND tipo = 'SUPRIMENTO') "
                              "WHERE id = ?"),
               {caixaId, caixaId, caixaId});
}

}  // namespace SyncCaixa
