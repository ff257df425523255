#include "core/database/guarda_de_escrita.h"

#include <QHash>

#include <atomic>
#include <vector>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/liberacao_pendente.h"
#include "core/database/migrations/security_catalog.h"
#include "core/database/movimentos_status.h"

namespace GuardaDeEscrita {
namespace {

QStringList lista(const std::vector<const char*>& nomes) {
  QStringList l;
  for (const char* n : nomes) l << QString::fromLatin1(n);
  return l;
}

Regra direito(const std::vector<const char*>& tabelas, const std::vector<const char*>& direitos) {
  return Regra{lista(tabelas), Tipo::Direito, lista(direitos), {}};
}

Regra livre(const std::vector<const char*>& tabelas, const char* motivo) {
  return Regra{lista(tabelas), Tipo::Livre, {}, QString::fromUtf8(motivo)};
}

std::atomic<Ouvinte> g_ouvinte{nullptr};
std::atomic<bool> g_semUsuarioPassa{false};

// one entry per table an act wrote (repeats of the last one skipped), or an audit row of the
// transaction's own (ato 0)
struct Nota {
  std::uint64_t ato;
  QString codigo;
  QString descricao;
  QString tabela;
  bool liberacao = false;  // written while act `ato`, holding a release to spend, was open
};
thread_local std::vector<Nota> t_notas;

void anotar(Nota nota) {
  if (!t_notas.empty()) {
    const Nota& ultima = t_notas.back();
    if (ultima.ato == nota.ato && ultima.tabela == nota.tabela) return;
  }
  t_notas.push_back(std::move(nota));
}

const QHash<QString, const Regra*>& porTabela() {
  static const QHash<QString, const Regra*> h = [] {
    QHash<QString, const Regra*> m;
    for (const Regra& r : mapa())
      for (const QString& t : r.tabelas) m.insert(t, &r);
    return m;
  }();
  return h;
}

QString nomeDoDireito(const QString& codigo) {
  const QString nome = SecurityCatalog::nomeDe(codigo);
  return nome.isEmpty() ? codigo : nome;
}

}  // namespace

const QList<Regra>& mapa() {
  // every act that moves goods, one list for the ledger, the products and the warehouse balances
  static const QStringList atosQueMovemEstoque =
      lista({"PRODUCT_MANAGE", "PDV_FINALIZE_SALE", "SALE_CANCEL", "PDV_CANCEL_COMPLETED_SALE", "SALE_RETURN",
             "ENTRY_CONFIRM", "PURCHASE_RECEIVE", "STOCK_MANUAL_ADJUST", "STOCK_BALANCE_EDIT", "STOCK_MANUAL_REVERSE",
             "STOCK_TRANSFER", "WAREHOUSE_TRANSFER", "STOCK_ADJUSTMENT_CONFIRM", "STOCK_LOSS_APPROVE"});
  static const QList<Regra> m = {
      // the shop's registers and its people: written only by the act that holds the right
      direito({"clientes"}, {"CUSTOMER_MANAGE"}),
      // an NF-e entry registers the supplier it names
      direito({"fornecedores"}, {"SUPPLIER_MANAGE", "ENTRY_CREATE"}),
      direito({"formas_pagamento"}, {"COMPANY_MANAGE"}),
      direito({"promocoes", "promocao_itens", "promocao_filiais"}, {"PRODUCT_MANAGE"}),
      // categories belong to the product register (the category screen, the product import)
      direito({"categorias"}, {"PRODUCT_MANAGE"}),
      direito({"servicos"}, {"PRODUCT_MANAGE"}),
      // the company's fiscal set-up
      direito({"naturezas_operacao", "regras_fiscais_ibscbs"}, {"COMPANY_MANAGE"}),
      // a product's form makes the profile of the classification picked for it
      direito({"perfis_fiscais_ibscbs"}, {"COMPANY_MANAGE", "PRODUCT_MANAGE"}),

      // the company's purchase settings, its scales and label set-up, update settings and billing gateways:
      // whoever manages the company
      direito({"compra_configuracoes", "sistema_atualizacao_config", "terminal_balanca_configuracao",
               "balanca_perfis_comunicacao", "filial_etiqueta_balanca_config", "motivos_ajuste_estoque"},
              {"COMPANY_MANAGE"}),
      // a recurring expense makes payables: the payables' rights
      direito({"despesas_recorrentes", "despesas_recorrentes_competencias"},
              {"FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_MANUAL_CANCEL"}),
      // the transport registers: the company's fleet; carriers and insurers are suppliers of it
      direito({"veiculos", "motoristas", "rotas", "rota_percurso"}, {"COMPANY_MANAGE"}),
      direito({"transportadoras", "seguradoras", "seguradora_apolices"}, {"COMPANY_MANAGE", "SUPPLIER_MANAGE"}),

      Regra{lista({"_estrutura_revisao", "_schema_migrations", "sqlite_sequence", "sqlite_stat1", "sqlite_stat4"}),
            Tipo::Sistema,
            {},
            QStringLiteral("estrutura do arquivo e catálogo de direitos: só a passagem de colunas os escreve")},

      livre({"audit_logs", "auditoria_fiscal", "session_activity", "session_audit", "integration_logs",
             "payment_terminal_mode_logs", "payment_events"},
            "trilha e registros técnicos: escritos pelo ato que registram ou pela sessão que acompanham"),
      // the sessions: the login, the heartbeat and the logout keep the terminal's own as the program's work;
      // a user's act ends another user's session
      direito({"auth_sessions"}, {"USER_DISABLE"}),
      // the users' monitor: a message to another terminal's session, a request to log out or a forced
      // logout, and the blocks of new logins; the terminal that runs a command marks it done as the
      // program's own work
      direito({"session_commands"}, {"USER_DISABLE", "USER_MANAGE"}),
      direito({"access_blocks"}, {"USER_DISABLE"}),
      // the queue's entries and the fields a late edit lost are written with every act's rows
      livre({"sync_outbox", "sync_state", "sync_processed_events", "sync_versoes_base", "sync_conflitos_campos",
             "sync_inconsistencias", "sync_fusoes", "sync_fusoes_referencias"},
            "fila e estado da sincronização: escritos na transação da gravação que acompanham"),
      // the changes the server never took and the sync's log: kept by the program's own sync; from
      // the sync screen, the failures sent again and the log cleared by whoever manages the company
      direito({"sync_dead_letter", "sync_audit_log"}, {"COMPANY_MANAGE"}),
      livre({"produtos_busca", "produtos_busca_config", "produtos_busca_content", "produtos_busca_data",
             "produtos_busca_docsize", "produtos_busca_idx"},
            "índice de busca, refeito a partir dos produtos"),
      // a supervisor's release: stored by the check of the supervisor's password (the program's own
      // operation, as the login), spent by the act it releases, inside that act
      direito({"supervisor_authorizations"},
              {"CASH_SANGRIA", "CASH_SUPRIMENTO", "SALE_RETURN", "SALE_CANCEL", "PDV_SELL_BELOW_COST",
               "PDV_DELETE_SUSPENDED_SALE", "PAYMENT_RECONCILE", "PDV_FINALIZE_SALE"}),
      livre({"cest", "cfop", "ncm", "nbs", "lista_servicos_lc116", "municipios", "estados", "cidades",
             "origens_mercadoria", "regimes_tributarios", "meios_pagamento_sefaz", "catalogos_metadados",
             "unidades_medida", "tributacao_icms", "tributacao_pis_cofins", "balanca_fabricantes", "balanca_modelos",
             "permissions"},
            "tabelas oficiais e catálogos que o programa carrega do que instala"),
      // the help centre: its articles and categories are written by whoever manages the company (the
      // official catalogue is loaded by the program); a reader's opinion and the view count are the
      // program's own notes of what the centre, open to every user, was asked
      direito({"ajuda_artigos", "ajuda_categorias"}, {"COMPANY_MANAGE"}),
      Regra{lista({"ajuda_feedbacks"}),
            Tipo::Sistema,
            {},
            QStringLiteral("opiniões dos leitores sobre os artigos de ajuda: registradas pelo próprio sistema")},
      // the company's fiscal set-up and its certificate
      direito({"empresa_fiscal_config", "empresa_certificado_digital"}, {"COMPANY_MANAGE"}),
      // labels belong to the product register: templates, batches and the print jobs sent
      direito({"label_templates", "label_template_elements", "label_print_batches", "label_print_batch_items",
               "label_print_jobs", "label_print_job_items"},
              {"PRODUCT_MANAGE"}),
      // the warehouses of a branch, moves between them and the adjustments of their stock
      direito({"armazens"},
              {"BRANCH_MANAGE", "WAREHOUSE_CREATE", "WAREHOUSE_EDIT", "WAREHOUSE_DISABLE", "WAREHOUSE_SET_DEFAULT"}),
      direito({"transferencias_armazem", "transferencia_armazem_itens"}, {"WAREHOUSE_TRANSFER", "STOCK_TRANSFER"}),
      direito({"ajustes_estoque", "ajuste_estoque_itens"},
              {"STOCK_ADJUSTMENT_CREATE", "STOCK_LOSS_CREATE", "STOCK_ADJUSTMENT_CONFIRM", "STOCK_LOSS_APPROVE",
               "STOCK_ADJUSTMENT_CANCEL", "STOCK_ADJUSTMENT_REVERSE", "STOCK_ADJUSTMENT_FISCAL_PROCESS"}),
      // a sale's return: made by the return, undone with the sale's cancellation, its refund settled at the
      // drawer or through its payable
      direito({"devolucoes_venda", "devolucao_itens"}, {"SALE_RETURN", "SALE_CANCEL", "PDV_CANCEL_COMPLETED_SALE",
                                                        "FINANCIAL_SETTLEMENT", "FINANCIAL_SETTLEMENT_REVERSE"}),
      // the billing gateways' settings
      direito({"cobranca_integracoes"}, {"COMPANY_MANAGE"}),
      // the drawer's sessions, their numbering, the operating days and the drawer's movements: opened,
      // supplied, withdrawn and closed by the cash rights; the sale, its cancellation and return, a
      // settlement at the drawer and a refund move its money
      direito(
          {"caixas", "caixas_numeracao", "dias_operacionais", "movimentacoes_caixa"},
          {"CASH_OPEN", "CASH_CLOSE", "CASH_SANGRIA", "CASH_SUPRIMENTO", "CASH_MOVEMENT_REVERSE", "CASH_TURNO_MANAGE",
           "CASH_TURNO_EXTEND", "PDV_FINALIZE_SALE", "PDV_CANCEL_COMPLETED_SALE", "SALE_CANCEL", "SALE_RETURN",
           "FINANCIAL_SETTLEMENT", "FINANCIAL_SETTLEMENT_REVERSE", "PAYMENT_REFUND", "PAYMENT_PARTIAL_REFUND"}),
      // the money accounts and the cash book: written by the cash book's own entries and transfers and by
      // every act that moves money (the drawer, the sale, its cancellation and return, a settlement, a
      // refund, a goods entry paid)
      direito({"livro_caixa", "locais_conta"},
              {"CASH_OPEN", "CASH_CLOSE", "CASH_SANGRIA", "CASH_SUPRIMENTO", "CASH_MOVEMENT_REVERSE",
               "FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_SETTLEMENT",
               "FINANCIAL_SETTLEMENT_REVERSE", "PDV_FINALIZE_SALE", "PDV_CANCEL_COMPLETED_SALE", "SALE_CANCEL",
               "SALE_RETURN", "PAYMENT_REFUND", "PAYMENT_PARTIAL_REFUND", "ENTRY_CONFIRM"}),
      direito({"plano_contas"}, {"FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_MANUAL_CANCEL"}),
      // a title's settlements: settled and reversed by their rights, undone with the sale or the return
      direito({"titulo_baixas"}, {"FINANCIAL_SETTLEMENT", "FINANCIAL_SETTLEMENT_REVERSE", "SALE_CANCEL",
                                  "PDV_CANCEL_COMPLETED_SALE", "SALE_RETURN", "ENTRY_CONFIRM"}),
      // the payables: the register's rights, the recurring expenses, the goods entry and its return, a
      // sale's cancellation or return that owes the customer
      direito({"contas_pagar"},
              {"FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_SETTLEMENT",
               "FINANCIAL_SETTLEMENT_REVERSE", "ENTRY_CONFIRM", "ENTRY_CANCEL", "ENTRY_RETURN", "PURCHASE_RECEIVE",
               "SALE_CANCEL", "SALE_RETURN", "PDV_CANCEL_COMPLETED_SALE"}),
      // the back office's documents whose every writer holds its act: each table lists every act that writes it
      direito({"caixa_turnos"}, {"CASH_TURNO_MANAGE"}),
      direito({"caixa_autorizacoes_extensao"}, {"CASH_TURNO_EXTEND", "CASH_TURNO_MANAGE"}),
      // the fiscal documents of the sales (NF-e, NFC-e) with their items, payments and events: issued (the
      // counter's sale holds the NFC-e's right), sent again, consulted, corrected and put in contingency by
      // the emission's rights; cancelled at the fiscal desk or with the sale. The queue recording the
      // authority's answers is the program's own operation.
      // A voided range takes the notes in it the authority never held (rejected, refused before sending).
      direito({"fiscal_documento"}, {"FISCAL_NFCE_EMIT", "FISCAL_NFE_EMIT", "FISCAL_CANCEL", "SALE_CANCEL",
                                     "PDV_CANCEL_COMPLETED_SALE", "FISCAL_INUTILIZE"}),
      direito({"fiscal_documento_item", "fiscal_documento_pagamento", "fiscal_documento_evento"},
              {"FISCAL_NFCE_EMIT", "FISCAL_NFE_EMIT", "FISCAL_CANCEL", "SALE_CANCEL", "PDV_CANCEL_COMPLETED_SALE"}),
      // the series and the numbers taken from them: spent by every emission, voided with a range, marked
      // spent by a cancellation (at the fiscal desk or with the sale), set up (start, lock, transfer,
      // orphan reservations) by whoever manages the company
      direito({"fiscal_sequencia", "fiscal_reserva_numero"},
              {"FISCAL_NFCE_EMIT", "FISCAL_NFE_EMIT", "FISCAL_NFSE_EMIT", "FISCAL_CTE_EMIT", "FISCAL_MDFE_EMIT",
               "FISCAL_INUTILIZE", "FISCAL_CANCEL", "COMPANY_MANAGE", "SALE_CANCEL", "PDV_CANCEL_COMPLETED_SALE"}),
      direito({"fiscal_inutilizacao"}, {"FISCAL_INUTILIZE"}),
      Regra{lista({"fiscal_series_outros_terminais"}),
            Tipo::Sistema,
            {},
            QStringLiteral("séries que os outros terminais usam: só a sincronização as escreve")},
      // the service invoices: issued and consulted by the NFS-e's right, cancelled by the cancellation's
      direito({"nfse", "nfse_dps", "nfse_eventos"}, {"FISCAL_NFSE_EMIT", "FISCAL_CANCEL"}),
      // freight bills and manifests: drafted, sent, imported and closed by their emission's right, cancelled
      // by the cancellation's
      direito({"cte", "cte_carga_quantidades", "cte_componentes_valor", "cte_documentos", "cte_eventos",
               "cte_participantes"},
              {"FISCAL_CTE_EMIT", "FISCAL_CANCEL"}),
      direito({"mdfe", "mdfe_condutores", "mdfe_descarregamentos", "mdfe_documentos", "mdfe_eventos"},
              {"FISCAL_MDFE_EMIT", "FISCAL_CANCEL"}),
      // a trip is the transport operation a manifest covers: its vehicle, drivers, documents and CIOT
      direito({"viagens", "viagens_numeracao", "viagem_documentos", "viagem_motoristas", "ciot_operacoes"},
              {"FISCAL_MDFE_EMIT"}),
      // the sale: the counter's open draft and its held sales, its closing at the counter or at a table,
      // its NFC-e or NF-e and their cancellation, and what undoes it later (its cancellation, its returns)
      direito({"vendas", "venda_itens", "venda_pagamentos", "vendas_numeracao", "vendas_numeracao_faixas"},
              {"PDV_FINALIZE_SALE", "PDV_ADD_PRODUCT", "PDV_SALE_SUSPEND", "PDV_SALE_RESUME",
               "PDV_DELETE_SUSPENDED_SALE", "SALE_CANCEL", "PDV_CANCEL_COMPLETED_SALE", "SALE_RETURN",
               "FISCAL_NFCE_EMIT", "FISCAL_NFE_EMIT", "FISCAL_CANCEL"}),
      // a completed sale's cancellation and its steps
      direito({"sale_cancellations", "sale_cancellation_steps"}, {"SALE_CANCEL", "PDV_CANCEL_COMPLETED_SALE"}),
      // which payment terminal a drawer prefers: the company's set-up of its counters
      direito({"cashier_payment_preferences"}, {"COMPANY_MANAGE"}),
      // the restaurant's orders: sent to the kitchen (the counter's right to add a line, which also moves a
      // dish through the kitchen's steps), dishes taken out (the right to remove one), the account received
      // and closed as a sale; a card charge on a table or comanda holds its row while it is counted
      direito({"restaurante_pedidos", "restaurante_pedido_itens", "restaurante_pedido_item_adicionais",
               "restaurante_delivery_detalhes"},
              {"PDV_ADD_PRODUCT", "PDV_REMOVE_ITEM", "PDV_FINALIZE_SALE"}),
      // tables and comandas: the room's register is the company's; the service occupies, frees and closes them
      // and a card charge holds them
      direito({"restaurante_mesas", "restaurante_comandas"},
              {"COMPANY_MANAGE", "PDV_ADD_PRODUCT", "PDV_REMOVE_ITEM", "PDV_FINALIZE_SALE", "PAYMENT_STONE_USE",
               "PAYMENT_MERCADO_PAGO_USE"}),
      // the restaurant's registers: its rooms, delivery areas and couriers are the company's
      direito({"restaurante_ambientes", "restaurante_areas_entrega", "restaurante_entregadores"}, {"COMPANY_MANAGE"}),
      // the menu's combos, complements and recipes belong to the product register
      direito({"restaurante_combos", "restaurante_combo_itens", "restaurante_grupos_complementos",
               "restaurante_complemento_itens", "restaurante_produto_complementos", "restaurante_fichas_tecnicas",
               "restaurante_ficha_tecnica_itens"},
              {"PRODUCT_MANAGE"}),
      // the waiting list and the reservations seat guests: the service's right to open an account
      direito({"restaurante_fila_espera", "restaurante_reservas"}, {"PDV_SALE_OPEN"}),
      // food thrown away is a loss of stock
      direito({"restaurante_desperdicios"}, {"STOCK_LOSS_CREATE"}),
      // work orders: registered as sales made outside the counter; invoiced by the NFS-e's emission and
      // back to concluded when it is cancelled
      direito({"ordens_servico", "ordem_servico_itens"}, {"SALE_CREATE", "FISCAL_NFSE_EMIT", "FISCAL_CANCEL"}),
      // purchase orders: made and changed by the create right (a suggestion becomes orders by it), sent by
      // the approval, cancelled or their rest closed by the cancel; received against by the receipt and by
      // the goods entry that names them
      direito({"pedidos_compra", "pedido_compra_itens"},
              {"PURCHASE_ORDER_CREATE", "PURCHASE_ORDER_APPROVE", "PURCHASE_ORDER_CANCEL", "PURCHASE_RECEIVE",
               "ENTRY_CONFIRM"}),
      // what came in against an order: the receipt, and the goods entry under the note's number
      direito({"pedido_compra_recebimentos", "pedido_compra_recebimento_itens"}, {"PURCHASE_RECEIVE", "ENTRY_CONFIRM"}),
      // the NF-e entry: imported, classified, counted and discarded by the entry's right (its products by
      // the product register's as well); its divergences approved and the note entered by the confirmation
      direito({"pre_entradas", "pre_entrada_itens", "entrada_processo_divergencias"},
              {"ENTRY_CREATE", "ENTRY_CONFIRM"}),
      // a supplier's note enters stock once: its key is taken by whichever enters it first, the receipt
      // against the order or the note's entry
      direito({"notas_entrada_estoque"}, {"PURCHASE_RECEIVE", "ENTRY_CONFIRM"}),
      // the purchase suggestion is the first step of the orders it becomes
      direito({"sugestao_compra", "sugestao_compra_itens"}, {"PURCHASE_ORDER_CREATE"}),
      // the notes issued against the company, downloaded from the authority and answered by the recipient:
      // a user's query or manifestation is the entry's act; the background download is the program's own
      direito({"dfe_documento", "dfe_sincronizacao", "dfe_sincronizacao_estado", "manifestacao_destinatario_evento"},
              {"ENTRY_CREATE"}),
      // the running numbers of the documents that take them: product codes (the register, its import, a
      // product registered from a note), purchase orders, the restaurant's orders (sent, or received with
      // no table) and work orders
      direito({"numeracao_documentos"},
              {"PRODUCT_MANAGE", "PURCHASE_ORDER_CREATE", "PDV_ADD_PRODUCT", "PDV_FINALIZE_SALE", "SALE_CREATE"}),
      // goods in and out: the ledger and the product's total move with every act that moves goods (the
      // opening stock of the register and its import, the sale and the restaurant's closing, their
      // cancellation and return, the goods entry, the purchase receipt, the manual moves and their reversal,
      // the transfers, the adjustments made effective); the product register also writes its own row
      Regra{lista({"movimentacoes_estoque", "produtos"}), Tipo::Direito, atosQueMovemEstoque, {}},
      // the warehouse balances: the same acts, and an adjustment or loss recorded for approval, which holds
      // the balances it reads
      Regra{lista({"armazem_estoque_saldos"}),
            Tipo::Direito,
            atosQueMovemEstoque + lista({"STOCK_ADJUSTMENT_CREATE", "STOCK_LOSS_CREATE"}),
            {}},
      // a sale price's history and the labels it leaves to print: the register's reprice and its import, the
      // labels printed, and the goods entry that reprices what it brings in
      direito({"product_price_history", "price_change_label_status"}, {"PRODUCT_MANAGE", "ENTRY_CONFIRM"}),
      // a product's photos and packages belong to its register
      direito({"product_images", "produto_embalagens"}, {"PRODUCT_MANAGE"}),
      // what a supplier calls a product: the register's links, and the NF-e entry that learns them
      direito({"produto_fornecedor"}, {"PRODUCT_MANAGE", "ENTRY_CREATE", "ENTRY_CONFIRM"}),
      // the people and their profiles: the users' register writes a user with its scopes, profiles and
      // exceptions (asking ROLE_ASSIGN / PERMISSION_OVERRIDE when those change); the profiles' register
      // writes a profile with its codes. The login, the supervisor's password check and one's own picture
      // are the program's operations.
      direito({"usuarios"}, {"USER_CREATE", "USER_EDIT", "USER_DISABLE"}),
      direito({"user_scopes"}, {"USER_CREATE", "USER_EDIT"}),
      direito({"user_roles"}, {"ROLE_ASSIGN", "USER_CREATE", "USER_EDIT"}),
      direito({"user_permission_overrides"}, {"PERMISSION_OVERRIDE", "USER_CREATE", "USER_EDIT"}),
      direito({"roles", "role_permissions"}, {"ROLE_CREATE", "ROLE_EDIT", "ROLE_DISABLE"}),
      // the company, its stores and their computers; a store's default warehouse is set with its warehouses
      direito({"empresa"}, {"COMPANY_MANAGE"}),
      direito({"filiais"}, {"BRANCH_MANAGE", "COMPANY_MANAGE", "WAREHOUSE_CREATE", "WAREHOUSE_EDIT",
                            "WAREHOUSE_DISABLE", "WAREHOUSE_SET_DEFAULT"}),
      direito({"loja_computadores"}, {"BRANCH_MANAGE", "COMPANY_MANAGE"}),
      // the settings and the screensaver's campaigns: whoever manages the company
      direito({"configuracoes", "campanhas_propaganda"}, {"COMPANY_MANAGE"}),
      Regra{lista({"login_tentativas", "notificacoes", "notificacao_destinatarios", "sistema_versoes_historico",
                   "usuarios_multiempresa_temp"}),
            Tipo::Sistema,
            {},
            QStringLiteral("contagem de senhas erradas, avisos do próprio sistema (e a marca de lido de quem os vê), "
                           "histórico de versões do atualizador e a cópia da passagem de colunas")},

      // the receivables: the register's rights, a settlement and its reversal, a charge emitted on the title, the
      // sale on account, its cancellation and return, the NFS-e that bills a service and its cancellation
      direito({"contas_receber"},
              {"FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_SETTLEMENT",
               "FINANCIAL_SETTLEMENT_REVERSE", "PDV_FINALIZE_SALE", "PDV_USE_CREDIT", "SALE_CANCEL",
               "PDV_CANCEL_COMPLETED_SALE", "SALE_RETURN", "FISCAL_NFSE_EMIT", "FISCAL_CANCEL"}),
      // a title's online charges: emitted and cancelled by whoever settles titles; the gateway's later answers are
      // recorded as the program's own. The customer's id at the gateway is kept by a charge's emission or a
      // recurring contract's creation; the contracts are created and cancelled by the titles' own rights
      direito({"cobranca_transacoes"}, {"FINANCIAL_SETTLEMENT"}),
      direito({"cliente_gateway_vinculos"}, {"FINANCIAL_SETTLEMENT", "FINANCIAL_CREATE"}),
      direito({"cobranca_contratos_recorrentes"}, {"FINANCIAL_CREATE", "FINANCIAL_MANUAL_CANCEL"}),
      // the card machines' charges: sent by the machine's right (the sale's for a machine with none), taken by the
      // sale that receives them, cancelled, refunded or reconciled by their rights, refunded by a sale's
      // cancellation; the providers' answers are recorded as the program's own
      direito({"payment_transactions"},
              {"PDV_FINALIZE_SALE", "PAYMENT_STONE_USE", "PAYMENT_MERCADO_PAGO_USE", "PAYMENT_CANCEL_PENDING",
               "PAYMENT_REFUND", "PAYMENT_RECONCILE", "SALE_CANCEL"}),
      // the payment providers' settings and their machines: whoever manages the company
      direito({"payment_integrations", "payment_terminals"}, {"COMPANY_MANAGE"}),
  };
  return m;
}

const Regra* regraDe(const QString& tabela) { return porTabela().value(tabela.toLower(), nullptr); }

namespace {
[[noreturn]] void recusar(const QString& tabela, const QString& mensagem, const QString& codigo, QStringView sql,
                          bool avisar) {
  // the statement is named to the tests' listener only
  if (avisar)
    if (const Ouvinte o = g_ouvinte.load()) o(tabela, mensagem + QStringLiteral(" [") + sql.toString() + u']');
  throw AppException(mensagem, codigo);
}

// Held to every writer, a user logged in or a worker of the program's own: a status column of the
// moves table is written only by a statement that reads it (or the row's version), so the move is
// made over the state read; the engine's triggers check the move itself against the stored row.
void conferirSituacoes(const Juizo& juizo, QStringView sql) {
  for (const Juizo::Escrita& e : juizo.escritas) {
    if (e.deGatilho || !MovimentosStatus::temColunas(e.tabela)) continue;
    if (e.operacao == Juizo::Operacao::Insercao && juizo.substitui)
      recusar(e.tabela,
              QStringLiteral("Gravação recusada: %1 tem situação e não é gravada substituindo a linha guardada.")
                  .arg(e.tabela),
              QStringLiteral("SITUACAO_SEM_CONDICAO"), sql, true);
    if (e.operacao != Juizo::Operacao::Alteracao) continue;
    // an upsert's update writes the row it would have inserted, in place: the engine's triggers
    // check that move against the stored row
    bool insere = false;
    for (const Juizo::Escrita& x : juizo.escritas)
      insere = insere || (!x.deGatilho && x.tabela == e.tabela && x.operacao == Juizo::Operacao::Insercao);
    if (insere) continue;
    const QStringList lidas = juizo.lidas.value(e.tabela);
    // the version read stands for every column read with it
    const bool leuVersao = !juizo.devolveLinhas && lidas.contains(QStringLiteral("version"));
    for (const QString& coluna : e.colunas) {
      if (!MovimentosStatus::coluna(e.tabela, coluna)) continue;
      // a state worked out from the row's own columns is that row's
      if (leuVersao || e.calculadas.contains(coluna) || (!juizo.devolveLinhas && lidas.contains(coluna))) continue;
      recusar(e.tabela,
              QStringLiteral("Gravação recusada: a situação (%1) de %2 muda apenas sobre a situação que foi lida.")
                  .arg(coluna, e.tabela),
              QStringLiteral("SITUACAO_SEM_CONDICAO"), sql, true);
    }
  }
}

void conferirDireito(const QString& tabela, bool deGatilho, QStringView sql) {
  const Regra* regra = porTabela().value(tabela, nullptr);
  if (regra && regra->tipo == Tipo::Livre) return;
  // what the schema's own triggers keep (the search index, the outbox) is the program's work
  if (regra && regra->tipo == Tipo::Sistema && deGatilho) return;
  if (regra && regra->tipo == Tipo::Direito)
    for (const QString& d : regra->direitos)
      if (const EscopoDeOperacao::Concessao c = EscopoDeOperacao::concessaoDe(d); c.ato != 0) {
        if (!c.rascunho) anotar(Nota{c.ato, d, c.descricao, tabela});
        return;
      }

  QString mensagem;
  if (!regra) {
    mensagem = QStringLiteral("Gravação recusada: a tabela %1 não tem direito definido.").arg(tabela);
  } else if (regra->tipo == Tipo::Sistema) {
    mensagem = QStringLiteral("Gravação recusada: %1 é escrita apenas pelo próprio sistema.").arg(tabela);
  } else {
    QStringList nomes;
    // two codes may share one name: each name once
    for (const QString& d : regra->direitos)
      if (const QString nome = QStringLiteral("\"%1\"").arg(nomeDoDireito(d)); !nomes.contains(nome)) nomes << nome;
    mensagem = QStringLiteral("Você não tem permissão para esta operação: ela exige o direito %1.")
                   .arg(nomes.join(QStringLiteral(" ou ")));
  }
  if (!EscopoDeOperacao::algumAberto())
    if (const Ouvinte o = g_ouvinte.load()) o(tabela, mensagem + QStringLiteral(" [") + sql.toString() + u']');
  throw AppException(mensagem, QStringLiteral("ACESSO_NEGADO"));
}

// A write let through while an act holding a release is open: that release is spent with it.
void notarLiberacao(const Juizo& juizo) {
  if (!juizo.escreve()) return;
  if (const std::uint64_t ato = LiberacaoPendente::abertoComGasto(); ato != 0) anotar(Nota{ato, {}, {}, {}, true});
}
}  // namespace

void recusarNaoJulgavel(const QString& motivo, QStringView sql) {
  recusar(QString(), QStringLiteral("Gravação recusada: %1").arg(motivo), QStringLiteral("ESCRITA_NAO_JULGAVEL"), sql,
          !EscopoDeOperacao::algumAberto());
}

void recusarEstrutura(const QString& estrutura, QStringView sql) {
  recusar(QString(),
          QStringLiteral("Gravação recusada: a estrutura do banco (%1) é mudada apenas pelo próprio sistema.")
              .arg(estrutura),
          QStringLiteral("ESTRUTURA_RECUSADA"), sql, !EscopoDeOperacao::algumAberto());
}

void recusarComando(const QString& comando, QStringView sql) {
  recusar(QString(), QStringLiteral("Comando recusado (%1): apenas o próprio sistema o executa.").arg(comando),
          QStringLiteral("COMANDO_RECUSADO"), sql, !EscopoDeOperacao::algumAberto());
}

void conferir(const Juizo& juizo, QStringView sql) {
  if (juizo.naoJulgavel.isEmpty() && juizo.estrutura.isEmpty() && juizo.comando.isEmpty() && !juizo.escreve()) return;
  if (EscopoDeOperacao::sistemaAberto()) {
    notarLiberacao(juizo);
    return;
  }
  if (!juizo.naoJulgavel.isEmpty()) recusarNaoJulgavel(juizo.naoJulgavel, sql);
  // a setting, an attached or copied file, a transaction's control: the connection and the file as
  // the program's operations leave them, whatever act is open
  if (!juizo.comando.isEmpty()) recusarComando(juizo.comando, sql);
  // a change of structure runs only inside the program's structure operations: one that takes away
  // takes a register's rows with it (a column or a table dropped or renamed) or the engine's own
  // checks (a trigger), and one that adds is still a change no act's right covers
  if (!juizo.estrutura.isEmpty() && !EscopoDeOperacao::estruturaAberta()) recusarEstrutura(juizo.estrutura, sql);
  // the trail is only added to: what an act did stays as it was recorded
  for (const Juizo::Escrita& e : juizo.escritas)
    if (e.tabela == QLatin1String("audit_logs") && e.operacao != Juizo::Operacao::Insercao)
      recusar(e.tabela, QStringLiteral("Gravação recusada: a trilha de auditoria não é alterada nem apagada."),
              QStringLiteral("TRILHA_PROTEGIDA"), sql, !EscopoDeOperacao::algumAberto());
  conferirSituacoes(juizo, sql);
  if (g_semUsuarioPassa.load(std::memory_order_relaxed) && !AuditContext::haUsuarioLogado()) {
    notarLiberacao(juizo);
    return;
  }
  for (qsizetype i = 0; i < juizo.escritas.size(); ++i) {
    const Juizo::Escrita& e = juizo.escritas.at(i);
    bool visto = false;
    for (qsizetype j = 0; j < i && !visto; ++j)
      visto = juizo.escritas.at(j).tabela == e.tabela && juizo.escritas.at(j).deGatilho <= e.deGatilho;
    if (!visto) conferirDireito(e.tabela, e.deGatilho, sql);
    if (!e.deGatilho && e.tabela == QLatin1String("audit_logs")) anotar(Nota{0, {}, {}, e.tabela});
  }
  notarLiberacao(juizo);
}

namespace Trilha {
std::size_t marca() { return t_notas.size(); }

void voltar(std::size_t marca) {
  if (marca < t_notas.size()) t_notas.resize(marca);
}

bool atoEscreveuDesde(std::size_t marca) {
  for (std::size_t i = marca; i < t_notas.size(); ++i)
    if (t_notas[i].ato != 0) return true;
  return false;
}

Pendente tomar() {
  Pendente p;
  for (Nota& n : t_notas) {
    if (n.liberacao) {
      if (!p.liberados.contains(n.ato)) p.liberados << n.ato;
      continue;
    }
    if (n.ato == 0) {
      p.propria = true;
      continue;
    }
    Ato* ato = nullptr;
    for (Ato& a : p.atos)
      if (a.id == n.ato) ato = &a;
    if (!ato) {
      const QString nome = nomeDoDireito(n.codigo);
      p.atos.append(Ato{n.ato, std::move(n.codigo), nome, std::move(n.descricao), {}});
      ato = &p.atos.last();
    }
    if (!ato->tabelas.contains(n.tabela)) ato->tabelas << std::move(n.tabela);
  }
  t_notas.clear();
  return p;
}
}  // namespace Trilha

Ouvinte aoEscreverForaDeAto(Ouvinte ouvinte) { return g_ouvinte.exchange(ouvinte); }

bool deixarPassarSemUsuario(bool passa) { return g_semUsuarioPassa.exchange(passa, std::memory_order_relaxed); }

}  // namespace GuardaDeEscrita
