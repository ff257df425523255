// Bootstrap mappings of the chart of accounts, places of money, cash registers, payment
// settings and card machines, and of the sales with their lines and payments.
#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "models/pagamento_integracao_model.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_bootstrap_lote.h"
#include "services/sync_service/sync_bootstrap_mapeamento_util.h"

using namespace BootstrapMapa;

namespace {

// The static lives as long as the program, so the returned reference stays valid. It serves as the
// produto_id default in gravarItemVenda: a sale line without a product gets an empty text there,
// not an unset value.
const QString& textoVazioVendasBoot() {
  static const QString n;
  return n;
}

// 1 for true, the number 1 or the text "1"; 0 otherwise, also when absent.
int ativoEstrito(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  // The number must equal exactly 1: 1 and 1.0 give 1, while 2 or 0.5 give 0. The text test below
  // is just as strict, so "true" or " 1" leaves the row inactive.
  if (SyncCampos::ehNumero(v)) return v.toDouble() == 1.0 ? 1 : 0;
  if (v.typeId() == QMetaType::QString) return v.toString() == QLatin1String("1") ? 1 : 0;
  return 0;
}

// The company named by the item itself wins. Otherwise the "id" inside the summary's "empresa"
// object is used, and with neither the result is an unset value. A summary without "empresa" does
// no harm: it reads as an empty map and ends in the same unset value.
QVariant empresaDoItem(const QVariantMap& item, const QVariantMap& resumo) {
  const QVariant v = SyncCampos::primeiro(item, {"empresa_id", "tenant_id"});
  if (SyncCampos::temValor(v)) return v;
  return SyncCampos::ou(resumo.value(QStringLiteral("empresa")).toMap(), {"id"}, QVariant());
}

}  // namespace

// ---- accounts and cash registers -------------------------------------------------------------

void SyncBootstrapService::mapearPlanoContas(Lote& l) {
  // Each column is read under the server's English key and the local Portuguese one, in the order
  // written, so when an item carries both the English one is asked first. Columns the screens and
  // queries can do without get an unset default; name, type, colour and icon get a fixed one.
  for (const auto& [id, item] : itensComId(l.itens)) {
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("codigo"), SyncCampos::ou(item, {"code", "codigo"}, QVariant())},
        {QStringLiteral("nome"), SyncCampos::ou(item, {"name", "nome"}, QStringLiteral("Conta"))},
        {QStringLiteral("descricao"), SyncCampos::ou(item, {"description", "descricao"}, QVariant())},
        {QStringLiteral("tipo"), SyncCampos::ou(item, {"type", "tipo"}, QStringLiteral("DESPESA"))},
        {QStringLiteral("cor_hex"), SyncCampos::ou(item, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
        {QStringLiteral("icone"), SyncCampos::ou(item, {"icon", "icone"}, QStringLiteral("category"))},
    };
    // The sync columns are not in the literal above, unlike in mapearCaixas, which sets version,
    // sync_status and atualizado_em itself. The call has to stay ahead of the write, since the row
    // is handed over on the next line.
    padroes(row, item, l.agora, true);
    _safeInsertOrReplace(l.tx, QStringLiteral("plano_contas"), row, item);
  }
}

// Works in three steps per account: build the row, store it with a provisional balance, then have
// the cash book repository recompute that balance from what this database holds.
void SyncBootstrapService::mapearLocaisConta(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // Only the opening balance is read from the item. A current balance sent by the server is not
    // looked at, so a difference between the two sides is settled by the entries and not by this
    // row.
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("codigo"), SyncCampos::ou(item, {"code", "codigo"}, QVariant())},
        {QStringLiteral("nome"), SyncCampos::ou(item, {"name", "nome"}, QStringLiteral("Caixa Físico"))},
        {QStringLiteral("descricao"), SyncCampos::ou(item, {"description", "descricao"}, QVariant())},
        {QStringLiteral("tipo"), SyncCampos::ou(item, {"type", "tipo"}, QStringLiteral("CAIXA_FISICO"))},
        {QStringLiteral("banco_nome"), SyncCampos::ou(item, {"bank_name", "banco_nome"}, QVariant())},
        {QStringLiteral("agencia"), SyncCampos::ou(item, {"branch", "agencia"}, QVariant())},
        {QStringLiteral("conta"), SyncCampos::ou(item, {"account", "conta"}, QVariant())},
        {QStringLiteral("saldo_inicial_centavos"),
         inteiroDe(item, {"initial_balance_cents", "saldo_inicial_centavos"}, 0)},
        {QStringLiteral("cor_hex"), SyncCampos::ou(item, {"color_hex", "cor_hex"}, QStringLiteral("#16A34A"))},
        {QStringLiteral("icone"), SyncCampos::ou(item, {"icon", "icone"}, QStringLiteral("account_balance"))},
    };
    // the balance is never the server's finished figure: it is the opening one plus the entries
    // held here, and each entry loaded after the account moves it as it arrives
    row.insert(QStringLiteral("saldo_atual_centavos"), row.value(QStringLiteral("saldo_inicial_centavos")));
    padroes(row, item, l.agora, true);
    _safeInsertOrReplace(l.tx, QStringLiteral("locais_conta"), row, item);
    // This must follow the write, because the row has just set the current balance to the opening
    // figure. Entries that were already stored are added here: with an opening 10000 and entries
    // of +2500 and -500 held locally, the account ends at 12000 cents. Run before the write, the
    // result would be overwritten with 10000 again.
    LivroCaixaRepository::recalcularSaldoDaConta(l.tx, id, l.agora);
  }
}

// Several values are stored twice, since the table has two sets of column names: data_abertura and
// aberto_em, valor_abertura_centavos and saldo_inicial_centavos, and the same for the closing.
// Each is read once into a local so that both columns agree; a new alias belongs in the local, not
// in one of the columns.
void SyncBootstrapService::mapearCaixas(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // A register without an opening time gets the time of the batch, whereas a missing closing
    // time stays unset on the next line, which keeps a register that was not closed from looking
    // closed.
    const QVariant abertura = SyncCampos::ou(item, {"data_abertura", "opened_at", "aberto_em"}, l.agora);
    const QVariant fechamento = SyncCampos::ou(item, {"data_fechamento", "closed_at", "fechado_em"}, QVariant());
    // A missing opening amount becomes 0, because a drawer can be opened with nothing in it.
    const QVariant valorAbertura = inteiroDe(
        item, {"valor_abertura_centavos", "opening_balance_cents", "initial_balance_cents", "saldo_inicial_centavos"},
        0);
    // A missing closing amount stays unset instead of 0, so "nobody informed a count" remains
    // distinct from "counted and found zero". The difference column, diferenca_centavos, follows
    // the same rule.
    const QVariant valorFechamento = inteiroDe(item,
                                               {"valor_fechamento_informado_centavos", "closing_informed_cents",
                                                "final_balance_cents", "saldo_final_centavos"},
                                               QVariant());
    // The session number is kept as text and borrows the register's number when the item has no
    // session of its own. An item with only cash_register_number 3 gets session "3" and register
    // 3; one with only session_number 12 gets session "12" and register 1, the default further
    // down.
    const QVariant numero =
        textoDe(item, {"numero_sessao", "session_number", "cash_register_number", "numero_caixa"}, QStringLiteral("1"));
    // The totals per payment kind, withdrawals and supplies are taken as sent and not summed from
    // sales or movements. atualizado_em is the time of this load, not the time of the change on
    // the server.
    const QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("numero_sessao"), numero},
        {QStringLiteral("data_abertura"), abertura},
        {QStringLiteral("data_fechamento"), fechamento},
        {QStringLiteral("valor_abertura_centavos"), valorAbertura},
        {QStringLiteral("valor_fechamento_informado_centavos"), valorFechamento},
        {QStringLiteral("usuario_id"), SyncCampos::ou(item, {"usuario_id", "user_id"}, QVariant())},
        {QStringLiteral("filial_id"), SyncCampos::ou(item, {"filial_id", "store_id"}, QVariant())},
        {QStringLiteral("dia_operacional_id"),
         SyncCampos::ou(item, {"dia_operacional_id", "operational_day_id"}, QVariant())},
        {QStringLiteral("status"), SyncCampos::ou(item, {"status"}, QStringLiteral("ABERTO"))},
        {QStringLiteral("total_dinheiro_centavos"),
         inteiroDe(item, {"total_dinheiro_centavos", "total_cash_cents"}, 0)},
        {QStringLiteral("total_pix_centavos"), inteiroDe(item, {"total_pix_centavos", "total_pix_cents"}, 0)},
        {QStringLiteral("total_debito_centavos"), inteiroDe(item, {"total_debito_centavos", "total_debit_cents"}, 0)},
        {QStringLiteral("total_credito_centavos"),
         inteiroDe(item, {"total_credito_centavos", "total_credit_cents"}, 0)},
        {QStringLiteral("total_outros_centavos"), inteiroDe(item, {"total_outros_centavos", "total_other_cents"}, 0)},
        {QStringLiteral("sangrias_centavos"), inteiroDe(item, {"sangrias_centavos", "withdrawals_cents"}, 0)},
        {QStringLiteral("suprimentos_centavos"), inteiroDe(item, {"suprimentos_centavos", "supplies_cents"}, 0)},
        {QStringLiteral("diferenca_centavos"), inteiroDe(item, {"diferenca_centavos", "difference_cents"}, QVariant())},
        {QStringLiteral("observacao"), SyncCampos::ou(item, {"observacao", "notes"}, QVariant())},
        {QStringLiteral("version"), SyncCampos::ou(item, {"version"}, 1)},
        {QStringLiteral("numero_caixa"), SyncCampos::ou(item, {"cash_register_number", "numero_caixa"}, 1)},
        {QStringLiteral("aberto_em"), abertura},
        {QStringLiteral("fechado_em"), fechamento},
        {QStringLiteral("saldo_inicial_centavos"), valorAbertura},
        {QStringLiteral("saldo_final_centavos"), valorFechamento},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
        {QStringLiteral("atualizado_em"), l.agora},
    };
    // The register and its mark in sync_processed_events go through the same l.tx, so one is not
    // committed without the other. The event id is built from the table name and the register id,
    // hence a second load produces the same id, and the Ignore rule keeps the first mark where a
    // plain insert would collide.
    _safeInsertOrReplace(l.tx, QStringLiteral("caixas"), row, item);
    // received, as a pulled one is: one that names no terminal is never this terminal's drawer
    if (l.tx.hasTable(QStringLiteral("sync_processed_events")))
      l.tx.insert(QStringLiteral("sync_processed_events"),
                  {{QStringLiteral("event_id"), SyncCampos::eventoDaCarga(QStringLiteral("caixas"), id)},
                   {QStringLiteral("entity"), QStringLiteral("caixas")},
                   {QStringLiteral("entity_id"), id},
                   {QStringLiteral("operation"), QStringLiteral("INSERT")},
                   {QStringLiteral("processed_at"), l.agora}},
                  ConflictAlgorithm::Ignore);
  }
}

// ---- payment settings and card machines ------------------------------------------------------

void SyncBootstrapService::mapearIntegracoesPagamento(Lote& l) {
  // Settings columns go in first and credentials are added to the row afterwards, column by
  // column, which is why the row is not const here. The cipher is a shared instance, fetched once
  // for the whole batch.
  const auto& cifra = CredentialEncryptionService::instance();
  for (const auto& [id, item] : itensComId(l.itens)) {
    // ativo goes through ativoEstrito, so an integration whose item omits the flag, or sends it as
    // "true" in text, arrives switched off. sync_id is always the row's id here; a sync_id sent in
    // the item is not read, unlike in mapearVendas.
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("empresa_id"), empresaDoItem(item, l.resumo)},
        {QStringLiteral("provider"), SyncCampos::ou(item, {"provider"}, QStringLiteral("MERCADO_PAGO"))},
        {QStringLiteral("ativo"), ativoEstrito(item.value(QStringLiteral("ativo")))},
        {QStringLiteral("ambiente"), SyncCampos::ou(item, {"ambiente"}, QStringLiteral("PRODUCAO"))},
        {QStringLiteral("merchant_code"), SyncCampos::ou(item, {"merchant_code"}, QVariant())},
        {QStringLiteral("service_referer_name"),
         SyncCampos::ou(item, {"service_referer_name"}, QStringLiteral("BALCORA"))},
        {QStringLiteral("stone_account_id"), SyncCampos::ou(item, {"stone_account_id"}, QVariant())},
        {QStringLiteral("mp_tipo_integracao"), SyncCampos::ou(item, {"mp_tipo_integracao"}, QStringLiteral("OAUTH"))},
        {QStringLiteral("mp_store_id"), SyncCampos::ou(item, {"mp_store_id"}, QVariant())},
        {QStringLiteral("mp_conta_nome"), SyncCampos::ou(item, {"mp_conta_nome"}, QVariant())},
        {QStringLiteral("formas_habilitadas_json"), SyncCampos::ou(item, {"formas_habilitadas_json"}, QVariant())},
        {QStringLiteral("tef_solucao"), SyncCampos::ou(item, {"tef_solucao"}, QStringLiteral("SITEF"))},
        {QStringLiteral("tef_ip_servidor"), SyncCampos::ou(item, {"tef_ip_servidor"}, QStringLiteral("127.0.0.1"))},
        {QStringLiteral("tef_codigo_empresa"),
         SyncCampos::ou(item, {"tef_codigo_empresa"}, QStringLiteral("00000000"))},
        {QStringLiteral("tef_numero_terminal"),
         SyncCampos::ou(item, {"tef_numero_terminal"}, QStringLiteral("SE000001"))},
        {QStringLiteral("tef_cnpj_estabelecimento"), SyncCampos::ou(item, {"tef_cnpj_estabelecimento"}, QVariant())},
        {QStringLiteral("tef_caminho_requisicao"),
         SyncCampos::ou(item, {"tef_caminho_requisicao"}, QStringLiteral("C:\\PAYGO\\REQ"))},
        {QStringLiteral("tef_caminho_resposta"),
         SyncCampos::ou(item, {"tef_caminho_resposta"}, QStringLiteral("C:\\PAYGO\\RESP"))},
        {QStringLiteral("tef_tipo_comunicacao"),
         SyncCampos::ou(item, {"tef_tipo_comunicacao"}, QStringLiteral("ARQUIVO"))},
        {QStringLiteral("tef_parametros_adicionais"), SyncCampos::ou(item, {"tef_parametros_adicionais"}, QVariant())},
        {QStringLiteral("infinite_pay_wallet_id"), SyncCampos::ou(item, {"infinite_pay_wallet_id"}, QVariant())},
        {QStringLiteral("infinite_pay_handle"), SyncCampos::ou(item, {"infinite_pay_handle"}, QVariant())},
        {QStringLiteral("criado_em"), SyncCampos::ou(item, {"criado_em"}, l.agora)},
        {QStringLiteral("atualizado_em"), SyncCampos::ou(item, {"atualizado_em"}, l.agora)},
        {QStringLiteral("sync_id"), id},
    };
    // credentials are kept enciphered here as everywhere: an enciphered one as it came, a
    // plain one enciphered on the way in
    for (const QString& coluna : PagamentoIntegracaoModel::colunasCredenciais()) {
      // The list of credential columns comes from the model, so a credential added there is
      // handled here without a change. One that is missing from that list would never be
      // enciphered by this loop, nor put in the row by it.
      const QVariant v = item.value(coluna);
      // The column is still named in the row when the item has no credential, with an unset value,
      // so every row carries the full set of credential columns.
      if (!SyncCampos::temValor(v)) {
        row.insert(coluna, QVariant());
        continue;
      }
      const QString texto = SyncCampos::texto(v);
      // Enciphering a value twice would leave a reader that deciphers once with ciphertext, so one
      // that already has the enciphered form is copied unchanged. An empty text is also copied as
      // it is, since there is nothing to protect. For the rest, the context depends on the column
      // and the row id and comes from the repository's own function, so this load and the
      // repository share one definition; do not build it by hand here.
      if (texto.isEmpty() || ProtecaoSegredos::isEncrypted(texto))
        row.insert(coluna, texto);
      else
        row.insert(coluna, cifra.encrypt(texto, PagamentoIntegracaoRepository::contexto(coluna, id)));
    }
    _safeInsertOrReplace(l.tx, QStringLiteral("payment_integrations"), row, item);
  }
}

// The machine's external identifier falls back to the row id, so the column is filled even when
// the origin sent none.
void SyncBootstrapService::mapearTerminaisPagamento(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // operating_mode has three outcomes: an item without the key gets "PDV", an item with the key
    // and a value keeps the value, and an item with the key but nothing in it stays unset. ou
    // alone would not separate the first case from the last, hence the contains test. ativo is
    // strict as in the integrations: absent means 0.
    const QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("empresa_id"), empresaDoItem(item, l.resumo)},
        {QStringLiteral("integration_id"), SyncCampos::ou(item, {"integration_id"}, QVariant())},
        {QStringLiteral("provider"), SyncCampos::ou(item, {"provider"}, QStringLiteral("MERCADO_PAGO"))},
        {QStringLiteral("apelido"), SyncCampos::ou(item, {"apelido", "name"}, QStringLiteral("Maquininha"))},
        {QStringLiteral("terminal_id_externo"), SyncCampos::ou(item, {"terminal_id_externo", "identifier"}, id)},
        {QStringLiteral("serial_number"), SyncCampos::ou(item, {"serial_number"}, QVariant())},
        {QStringLiteral("modelo"), SyncCampos::ou(item, {"modelo", "model"}, QVariant())},
        {QStringLiteral("status_conexao"), SyncCampos::ou(item, {"status_conexao", "status"}, QStringLiteral("ATIVO"))},
        {QStringLiteral("caixa_padrao_id"), SyncCampos::ou(item, {"caixa_padrao_id", "computador_id"}, QVariant())},
        {QStringLiteral("ativo"), ativoEstrito(item.value(QStringLiteral("ativo")))},
        {QStringLiteral("capacidades_json"),
         SyncCampos::ou(item, {"capacidades_json"}, QStringLiteral("DEBITO,CREDITO,PIX,VOUCHER"))},
        // a mode the origin never set stays unset, as a pulled copy keeps it
        {QStringLiteral("operating_mode"), item.contains(QStringLiteral("operating_mode"))
                                               ? SyncCampos::ou(item, {"operating_mode"}, QVariant())
                                               : QVariant(QStringLiteral("PDV"))},
        {QStringLiteral("store_id"), SyncCampos::ou(item, {"store_id"}, QVariant())},
        {QStringLiteral("pos_id"), SyncCampos::ou(item, {"pos_id"}, QVariant())},
        {QStringLiteral("modo_ultima_consulta"), SyncCampos::ou(item, {"modo_ultima_consulta"}, QVariant())},
        {QStringLiteral("ultima_verificacao"), SyncCampos::ou(item, {"ultima_verificacao"}, l.agora)},
        {QStringLiteral("criado_em"), SyncCampos::ou(item, {"criado_em"}, l.agora)},
        {QStringLiteral("atualizado_em"), SyncCampos::ou(item, {"atualizado_em"}, l.agora)},
        {QStringLiteral("sync_id"), id},
    };
    _safeInsertOrReplace(l.tx, QStringLiteral("payment_terminals"), row, item);
  }
}

// ---- sales ------------------------------------------------------------------------------------

void SyncBootstrapService::gravarItemVenda(Lote& l, const QVariantMap& item, const QString& id,
                                           const QVariant& vendaId) {
  // Shared by the lines embedded in a sale and the ones that arrive as an entity of their own. The
  // caller settles both the line id and the sale id; a sale id inside the item is ignored here.
  // The unit price is read ahead because it doubles as the default base price: unit_price_cents
  // 1500 without preco_base_centavos stores 1500 in both.
  const QVariant unitario = inteiroDe(item, {"unit_price_cents", "preco_unitario_centavos"}, 0);
  // The line total is copied, never worked out from quantity and price, so an item without a total
  // is stored with 0. A missing quantity counts as 1.0. version is fixed at 1, whatever the item
  // says.
  const QVariantMap row = {
      {QStringLiteral("id"), id},
      {QStringLiteral("venda_id"), vendaId},
      {QStringLiteral("produto_id"), textoDe(item, {"product_id", "produto_id"}, textoVazioVendasBoot())},
      {QStringLiteral("codigo_produto"), textoDe(item, {"sku", "codigo_produto"}, QStringLiteral("PRD"))},
      {QStringLiteral("descricao_produto"),
       textoDe(item, {"description", "descricao_produto"}, QStringLiteral("Item"))},
      {QStringLiteral("quantidade"), realDe(item, {"quantity", "quantidade"}, 1.0)},
      {QStringLiteral("preco_unitario_centavos"), unitario},
      {QStringLiteral("desconto_centavos"), inteiroDe(item, {"discount_cents", "desconto_centavos"}, 0)},
      {QStringLiteral("total_centavos"), inteiroDe(item, {"total_cents", "total_centavos"}, 0)},
      {QStringLiteral("preco_base_centavos"), inteiroDe(item, {"preco_base_centavos"}, unitario)},
      {QStringLiteral("version"), 1},
      {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
  };
  // Rows are keyed by the id given by the caller, so a line that comes both inside its sale and in
  // the batch of lines, under the same id, ends as one row.
  _safeInsertOrReplace(l.tx, QStringLiteral("venda_itens"), row, item);
}

void SyncBootstrapService::gravarPagamentoVenda(Lote& l, const QVariantMap& item, const QString& id,
                                                const QVariant& vendaId) {
  // The amount is also the default for the amount received, as in a payment made with the exact
  // sum: amount_cents 5000 alone gives 5000 received and 0 change. Change is not derived either:
  // 6000 received for 5000 still needs change_cents to be stored as 1000.
  const QVariant valor = inteiroDe(item, {"amount_cents", "valor_centavos"}, 0);
  // The two keys are asked one at a time, with a test for a value between them, so a
  // payment_method_id that yields nothing lets forma_pagamento_id answer. With neither, the method
  // id stays unset and only the name column describes the payment.
  QVariant forma = textoDe(item, {"payment_method_id"}, QVariant());
  if (!SyncCampos::temValor(forma)) forma = textoDe(item, {"forma_pagamento_id"}, QVariant());
  // Same two-step reading for the time, except that the last resort is the time of the batch, so
  // the column is filled.
  QVariant hora = textoDe(item, {"payment_time"}, QVariant());
  if (!SyncCampos::temValor(hora)) hora = textoDe(item, {"data_hora"}, l.agora);
  const QVariantMap row = {
      {QStringLiteral("id"), id},
      {QStringLiteral("venda_id"), vendaId},
      {QStringLiteral("forma_pagamento_id"), forma},
      {QStringLiteral("forma_pagamento_nome"),
       textoDe(item, {"payment_method_name", "forma_pagamento_nome", "payment_method"}, QStringLiteral("Dinheiro"))},
      {QStringLiteral("valor_centavos"), valor},
      {QStringLiteral("valor_recebido_centavos"),
       inteiroDe(item, {"received_cents", "valor_recebido_centavos"}, valor)},
      {QStringLiteral("troco_centavos"), inteiroDe(item, {"change_cents", "troco_centavos"}, 0)},
      {QStringLiteral("data_hora"), hora},
      {QStringLiteral("version"), 1},
      {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
  };
  _safeInsertOrReplace(l.tx, QStringLiteral("venda_pagamentos"), row, item);
}

// Each sale is handled completely before the next one: customer name, row, free number, write,
// then the embedded lines and payments. A sale without embedded lists is stored as a header alone,
// and its lines can come through mapearItensVenda and mapearPagamentosVenda.
void SyncBootstrapService::mapearVendas(Lote& l) {
  for (const auto& par : itensComId(l.itens)) {
    // named, not bound: lambdas below refer to them
    const auto& id = par.first;
    const auto& item = par.second;
    // The note is read early since it is both the observacao column and a possible source of the
    // customer's name.
    const QVariant notas = SyncCampos::primeiro(item, {"notes", "observacao"});
    QVariant cliente = SyncCampos::primeiro(item, {"cliente_nome", "customer_name"});
    // A name made only of spaces counts as missing. The note is then searched for the prefix
    // "Cliente: ", which is 9 characters long, hence mid(9): "Cliente: Balcão " gives "Balcão".
    // The prefix must open the note with this exact case. The note itself is stored whole, prefix
    // included.
    if (SyncCampos::texto(cliente).trimmed().isEmpty() && SyncCampos::temValor(notas)) {
      const QString n = SyncCampos::texto(notas);
      if (n.startsWith(QLatin1String("Cliente: "))) cliente = n.mid(9).trimmed();
    }
    // The number set here is provisional. Sales that carry none all start from "V-001", and the
    // step after this literal replaces it with a free one before anything is written.
    QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), SyncCampos::ou(item, {"sync_id"}, id)},
        {QStringLiteral("caixa_id"), SyncCampos::ou(item, {"cash_register_id", "caixa_id"}, QVariant())},
        {QStringLiteral("numero_venda"),
         SyncCampos::ou(item, {"sale_number", "numero_venda"}, QStringLiteral("V-001"))},
        {QStringLiteral("data_hora"), SyncCampos::ou(item, {"sale_time", "date_time", "data_hora"}, l.agora)},
        {QStringLiteral("cliente_id"), SyncCampos::ou(item, {"customer_id", "cliente_id"}, QVariant())},
        {QStringLiteral("cliente_nome"), cliente},
        {QStringLiteral("usuario_id"), SyncCampos::ou(item, {"user_id", "usuario_id"}, QVariant())},
        {QStringLiteral("usuario_nome"),
         SyncCampos::ou(item, {"usuario_nome", "user_name"}, QStringLiteral("Operador"))},
        {QStringLiteral("terminal_id"), SyncCampos::ou(item, {"terminal_id", "device_id"}, QVariant())},
        {QStringLiteral("terminal_nome"),
         SyncCampos::ou(item, {"terminal_name", "terminal_nome"}, QStringLiteral("Terminal Local"))},
        {QStringLiteral("dia_operacional_id"),
         SyncCampos::ou(item, {"dia_operacional_id", "operational_day_id"}, QVariant())},
        {QStringLiteral("forma_pagamento_id"),
         SyncCampos::ou(item, {"payment_method_id", "forma_pagamento_id"}, QVariant())},
        {QStringLiteral("subtotal_centavos"), inteiroDe(item, {"subtotal_cents", "subtotal_centavos"}, 0)},
        {QStringLiteral("desconto_centavos"), inteiroDe(item, {"discount_cents", "desconto_centavos"}, 0)},
        {QStringLiteral("acrescimo_centavos"), inteiroDe(item, {"surcharge_cents", "acrescimo_centavos"}, 0)},
        {QStringLiteral("total_centavos"), inteiroDe(item, {"total_cents", "total_centavos"}, 0)},
        {QStringLiteral("valor_recebido_centavos"), inteiroDe(item, {"received_cents", "valor_recebido_centavos"}, 0)},
        {QStringLiteral("troco_centavos"), inteiroDe(item, {"change_cents", "troco_centavos"}, 0)},
        {QStringLiteral("forma_pagamento"),
         SyncCampos::ou(item, {"payment_method_summary", "payment_method", "forma_pagamento"},
                        QStringLiteral("Dinheiro"))},
        {QStringLiteral("status"), SyncCampos::ou(item, {"status"}, QStringLiteral("FINALIZADA"))},
        {QStringLiteral("observacao"), notas},
        {QStringLiteral("version"), SyncCampos::ou(item, {"version"}, 1)},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
        {QStringLiteral("atualizado_em"), l.agora},
    };
    // two terminals' sales numbered before they had blocks of numbers share a number: the unique
    // number would fail the whole batch, so the later one takes its suffix, as in the pull
    row.insert(
        QStringLiteral("numero_venda"),
        SyncCampos::numeroVendaLivre(l.tx, SyncCampos::texto(row.value(QStringLiteral("numero_venda"))), id, id));
    // The number had to be settled first, and against l.tx, so that sales written earlier in this
    // same batch count as taken. The header is stored ahead of its lines and payments, which refer
    // to it through venda_id.
    _safeInsertOrReplace(l.tx, QStringLiteral("vendas"), row, item);

    // lines and payments embedded in the sale, numbered in order when they carry no id
    auto embutidos = [&](std::initializer_list<const char*> chaves, const char* sufixo, bool itens) {
      // Only one list is taken per call, so a sale that carries the same lines under "itens" and
      // "items" does not load them twice. A missing key, a null or anything that is not a list
      // ends the call quietly.
      const QVariant lista = SyncCampos::primeiro(item, chaves);
      if (lista.typeId() != QMetaType::QVariantList) return;
      int n = 0;
      for (const QVariant& e : lista.toList()) {
        if (e.typeId() != QMetaType::QVariantMap) continue;
        // Every object advances the counter, also one that has its own id; entries that are not
        // objects do not. For sale "S1" and the list {id "A"}, {}, 5, {}, the ids are "A",
        // "S1_it_2" and "S1_it_3".
        ++n;
        const QVariantMap m = e.toMap();
        QString eid = SyncCampos::texto(m.value(QStringLiteral("id")));
        // The id depends only on the sale, the kind and the position, so loading the same sale
        // again rewrites the same rows. Changing the suffix or the counting would add second
        // copies beside the rows stored earlier.
        if (eid.isEmpty()) eid = id + QString::fromLatin1(sufixo) + QString::number(n);
        // Both writers get the id of the enclosing sale, so an embedded entry belongs to that sale
        // whatever sale id it may carry itself.
        if (itens)
          gravarItemVenda(l, m, eid, id);
        else
          gravarPagamentoVenda(l, m, eid, id);
      }
    };
    embutidos({"itens", "items", "sale_items"}, "_it_", true);
    embutidos({"pagamentos", "payments", "sale_payments"}, "_pg_", false);
  }
}

// Unlike an embedded line, a line from its own batch has to name its sale. When it names none,
// venda_id is passed on unset and the row is still handed to the writer.
void SyncBootstrapService::mapearItensVenda(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens))
    gravarItemVenda(l, item, id, SyncCampos::ou(item, {"sale_id", "venda_id"}, QVariant()));
}

// Counterpart of mapearItensVenda for payments, with the same rule for the sale id. The different
// suffixes, "_it_" and "_pg_", concern only embedded entries; here the id is the item's own.
void SyncBootstrapService::mapearPagamentosVenda(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens))
    gravarPagamentoVenda(l, item, id, SyncCampos::ou(item, {"sale_id", "venda_id"}, QVariant()));
}

// ---- movements -------------------------------------------------------------------------------

void SyncBootstrapService::mapearMovimentosEstoque(Lote& l) {
  // Records the movement and nothing else: this method does not add the quantity to the product's
  // balance. Code that needs the effect of movements on stock has to apply it separately.
  for (const auto& [id, item] : itensComId(l.itens)) {
    // The local key is asked before the English one here, the reverse of the sale mappings, which
    // matters for an item that carries both. A missing quantity is 0.0, a movement without effect,
    // whereas a sale line without one counts as 1.0.
    const QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), SyncCampos::ou(item, {"sync_id"}, id)},
        {QStringLiteral("produto_id"), SyncCampos::primeiro(item, {"produto_id", "product_id"})},
        {QStringLiteral("tipo"), SyncCampos::ou(item, {"tipo", "movement_type"}, QStringLiteral("AJUSTE"))},
        {QStringLiteral("quantidade"), realDe(item, {"quantidade", "quantity"}, 0.0)},
        // the reason a pulled movement gets when its writer named none (the column is required)
        {QStringLiteral("motivo"), SyncCampos::ou(item, {"motivo", "reason"}, QStringLiteral("Movimentação Remota"))},
        {QStringLiteral("data_hora"), SyncCampos::ou(item, {"data_hora", "movement_time"}, l.agora)},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
    };
    _safeInsertOrReplace(l.tx, QStringLiteral("movimentacoes_estoque"), row, item);
  }
}

// Same shape as the stock movements, with an amount in cents. The register's own totals are not
// touched: mapearCaixas stored withdrawals and supplies as the server sent them, and adding these
// rows on top would count them twice.
void SyncBootstrapService::mapearMovimentosCaixa(Lote& l) {
  for (const auto& [id, item] : itensComId(l.itens)) {
    // A movement without a type is taken as a supply, "SUPRIMENTO", and one without an amount as
    // 0. caixa_id has no default, so a movement that names no register is passed on without one.
    const QVariantMap row = {
        {QStringLiteral("id"), id},
        {QStringLiteral("sync_id"), SyncCampos::ou(item, {"sync_id"}, id)},
        {QStringLiteral("caixa_id"), SyncCampos::primeiro(item, {"caixa_id", "cash_register_id"})},
        {QStringLiteral("tipo"), SyncCampos::ou(item, {"tipo", "movement_type"}, QStringLiteral("SUPRIMENTO"))},
        {QStringLiteral("valor_centavos"), inteiroDe(item, {"valor_centavos", "amount_cents"}, 0)},
        {QStringLiteral("descricao"),
         SyncCampos::ou(item, {"descricao", "description"}, QStringLiteral("Movimentação"))},
        {QStringLiteral("data_hora"), SyncCampos::ou(item, {"data_hora", "movement_time"}, l.agora)},
        {QStringLiteral("sync_status"), QStringLiteral("SYNCED")},
    };
    _safeInsertOrReplace(l.tx, QStringLiteral("movimentacoes_caixa"), row, item);
  }
}
