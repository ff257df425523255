/*
 * Holds the access-control vocabulary of the system as constant data: the main permission
 * catalogue, the default roles with their limits, and the smaller seed lists for single features.
 * Codes are the key that ties these together: roles name permissions by code, and nomeDe turns a
 * code into its display name by merging the seed lists with the catalogue. Each table is built
 * once, on first use, and handed out by constant reference. The seed lists carry their own order
 * numbers, while ordemOf works one out from a module and a position.
 */
#include "core/database/migrations/security_catalog.h"

#include <QHash>

#include <cstring>

namespace SecurityCatalog {

// Returns the main catalogue, the same vector on every call, so callers may keep the reference
// while the program runs. A code is an identity, not a label: default roles and nomeDe match on
// its exact text. Renaming one here leaves the role lists naming the old code, so change both
// together. The display name and description can be reworded freely as far as this lookup goes,
// but seedPermissions ignores rows that already exist, so rewording an entry does not by itself
// change a stored row.
const std::vector<Permission>& permissions() {
  // Each entry gives code, module, display name and description, then 0 or 1, with 1 on the
  // weightier operations: CASH_SANGRIA has 1 and CASH_SUPRIMENTO has 0. The optional final true
  // marks a right that has no matching operation to guard, for the reason given in the comment
  // above it or above its group. None of the default roles names a code marked this way. When such
  // an operation is built, drop the mark along with adding the check, and decide then which roles
  // should receive the right. Entries of one module need not stand together: the last ones return
  // to CAIXA, ESTOQUE and FISCAL.
  static const std::vector<Permission> list = {
      {"PDV_VIEW", "PDV", "Acessar Frente de Caixa", "Entrar na tela de vendas do frente de caixa", 0},
      {"PDV_SALE_OPEN", "PDV", "Abrir Nova Venda", "Iniciar uma nova venda no PDV", 0},
      {"PDV_FINALIZE_SALE", "PDV", "Finalizar Venda", "Concluir a venda após receber o pagamento", 0},
      {"PDV_DISCOUNT_APPLY", "PDV", "Aplicar Desconto no PDV", "Conceder desconto dentro do limite do perfil", 0},
      // the counter gives no line a discount of its own (the sale's discount counts the lines'
      // it restores): nothing would check this right
      {"PDV_ITEM_DISCOUNT", "PDV", "Desconto no Item", "Aplicar desconto em um item do carrinho", 0, true},
      {"PDV_SALE_DISCOUNT", "PDV", "Desconto na Venda", "Aplicar desconto sobre o total da venda", 0},
      // the counter changes no line's price: nothing would check this right
      {"PDV_PRICE_OVERRIDE", "PDV", "Alterar Preço no PDV", "Vender item com preço diferente do cadastrado", 1, true},
      {"PDV_CUSTOMER_CHANGE", "PDV", "Trocar Cliente na Venda", "Identificar ou trocar o cliente da venda em curso", 0},
      {"PDV_REMOVE_CUSTOMER", "PDV", "Remover Cliente da Venda", "Retornar venda para o cliente padrão consumidor", 0},
      {"PDV_SEARCH_PRODUCT", "PDV", "Pesquisar Produtos", "Consultar produtos por código ou descrição no PDV", 0},
      {"PDV_ADD_PRODUCT", "PDV", "Adicionar Produto ao Carrinho", "Incluir itens no carrinho da venda", 0},
      {"PDV_REMOVE_ITEM", "PDV", "Remover Item do Carrinho", "Retirar item já lançado no carrinho", 0},
      {"PDV_CHANGE_QUANTITY", "PDV", "Alterar Quantidade de Item", "Modificar multiplicador de itens no PDV", 0},
      {"PDV_SALE_CANCEL_CURRENT", "PDV", "Cancelar Venda Atual", "Descartar a venda em andamento antes de concluí-la",
       0},
      // the counter cancels no finished sale: that starts from the sale's details (SALE_CANCEL)
      {"PDV_CANCEL_COMPLETED_SALE", "PDV", "Cancelar Venda Concluída",
       "Iniciar cancelamento de venda finalizada no balcão", 1, true},
      {"PDV_SALE_SUSPEND", "PDV", "Suspender Venda", "Pausar a venda atual para retomá-la depois", 0},
      {"PDV_SALE_RESUME", "PDV", "Recuperar Venda Suspensa", "Retomar uma venda pausada no PDV", 0},
      {"PDV_VIEW_SUSPENDED_SALES", "PDV", "Ver Vendas Suspensas", "Listar as vendas pausadas do terminal", 0},
      {"PDV_DELETE_SUSPENDED_SALE", "PDV", "Excluir Venda Suspensa", "Descartar rascunho de venda pausada", 1},
      {"PDV_DRAWER_OPEN", "PDV", "Abrir Gaveta de Dinheiro", "Acionar abertura da gaveta do PDV (F12)", 0},
      // the operator adds no surcharge: a payment method's comes from its register
      {"PDV_APPLY_SURCHARGE", "PDV", "Aplicar Acréscimo / Taxa", "Acrescentar taxa ou acréscimo ao total da venda", 0,
       true},
      {"PDV_SELL_BELOW_COST", "PDV", "Vender Abaixo do Custo", "Autorizar item vendido com margem negativa", 1},
      {"PDV_REPRINT_RECEIPT", "PDV", "Reimprimir Comprovante PDV", "Reimprimir cupom não-fiscal ou extrato de venda",
       0},
      {"PDV_VIEW_SALE_DETAILS", "PDV", "Ver Detalhes da Venda", "Consultar itens e pagamentos de uma venda concluída",
       0},
      // a finished sale is never reopened: it is returned or cancelled
      {"PDV_REOPEN_SALE", "PDV", "Reabrir Venda Concluída", "Reabrir venda para retificação fiscal ou devolução", 1,
       true},
      {"PDV_USE_CREDIT", "PDV", "Vender a Prazo / Fiado", "Receber a venda como crediário do cliente", 0},
      {"PDV_OVERRIDE_CREDIT_LIMIT", "PDV", "Liberar Fiado Acima do Limite",
       "Superar limite de crédito cadastrado do cliente", 1},
      // the counter's on-account term is fixed, bounded by the profile's "max_credit_days"
      {"PDV_CHANGE_DUE_DATE", "PDV", "Alterar Vencimento do Fiado", "Definir outra data de vencimento para o fiado", 0,
       true},
      // the counter has no stock query; its search shows this store's stock to whoever may search
      {"PDV_STOCK_VIEW", "PDV", "Consultar Estoque no PDV", "Ver saldo de estoque em balcão e outras filiais", 0, true},
      {"SALE_VIEW", "VENDAS", "Visualizar Vendas", "Consultar o histórico de vendas", 0},
      {"SALE_CREATE", "VENDAS", "Criar Venda / Orçamento", "Registrar vendas e orçamentos fora do PDV", 0},
      // a sale not yet finished is changed only as the counter's own cart (its rights), held or resumed
      {"SALE_EDIT_DRAFT", "VENDAS", "Editar Rascunho de Venda", "Alterar vendas e orçamentos ainda não concluídos", 0,
       true},
      {"SALE_CANCEL", "VENDAS", "Cancelar Venda Concluída", "Cancelar venda efetivada na origem (SALE_DETAILS)", 1},
      {"SALE_RETURN", "VENDAS", "Devolução de Venda", "Registrar devolução de itens vendidos", 1},
      {"SALE_REPRINT", "VENDAS", "Reimprimir Comprovante", "Emitir novamente o comprovante de uma venda", 0},
      {"SALE_PROFIT_VIEW", "VENDAS", "Visualizar Lucro da Venda", "Ver a margem e o lucro obtidos na venda", 1},
      {"SALE_COST_VIEW", "VENDAS", "Visualizar Custo na Venda", "Ver o custo dos itens vendidos", 1},
      {"PURCHASE_VIEW", "COMPRAS", "Visualizar Pedidos de Compra", "Consultar pedidos de compra e seus itens", 0},
      {"PURCHASE_ORDER_CREATE", "COMPRAS", "Criar Pedido de Compra", "Registrar novo pedido de compra ao fornecedor",
       0},
      {"PURCHASE_ORDER_APPROVE", "COMPRAS", "Aprovar Pedido de Compra",
       "Liberar pedido de compra para envio ao fornecedor", 1},
      {"PURCHASE_ORDER_CANCEL", "COMPRAS", "Cancelar Pedido de Compra", "Cancelar pedido de compra ainda não recebido",
       1},
      {"PURCHASE_RECEIVE", "COMPRAS", "Receber Mercadorias", "Registrar o recebimento físico das mercadorias", 0},
      {"ENTRY_VIEW", "ENTRADAS", "Visualizar Entradas", "Consultar notas de entrada e pré-entradas", 0},
      {"ENTRY_CREATE", "ENTRADAS", "Criar Entrada / Importar XML", "Lançar entrada manual ou importar XML de NF-e", 0},
      {"ENTRY_CONFIRM", "ENTRADAS", "Confirmar Entrada", "Efetivar a entrada no estoque e no financeiro", 1},
      {"ENTRY_CANCEL", "ENTRADAS", "Cancelar Entrada de Mercadoria", "Desfazer entrada de mercadoria já lançada", 1},
      // no return to the supplier is made from an entry
      {"ENTRY_RETURN", "ENTRADAS", "Devolução ao Fornecedor", "Emitir NF-e ou registro de devolução de compra", 1,
       true},
      {"STOCK_VIEW", "ESTOQUE", "Visualizar Estoque", "Consultar saldos e movimentações de estoque", 0},
      {"STOCK_MANUAL_ADJUST", "ESTOQUE", "Ajuste Manual de Estoque", "Lançar entrada ou saída manual de estoque", 1},
      {"STOCK_TRANSFER", "ESTOQUE", "Transferência de Estoque", "Movimentar mercadorias entre locais de estoque", 0},
      {"STOCK_MANUAL_REVERSE", "ESTOQUE", "Reverter Movimento Manual",
       "Estornar ajuste manual com contrapartida de auditoria", 1},
      {"STOCK_COST_VIEW", "ESTOQUE", "Visualizar Custos de Estoque", "Ver custo médio e valor do estoque", 1},
      {"STOCK_BALANCE_EDIT", "ESTOQUE", "Alteração Direta de Saldo", "Editar quantidade física em inventário", 1},
      {"FINANCIAL_VIEW", "FINANCEIRO", "Visualizar Financeiro", "Consultar contas a pagar, a receber e livro caixa", 0},
      {"FINANCIAL_CREATE", "FINANCEIRO", "Criar Título Manual", "Lançar conta a pagar ou a receber manualmente", 0},
      {"FINANCIAL_EDIT_MANUAL", "FINANCEIRO", "Editar Título Manual", "Alterar título lançado manualmente", 0},
      {"FINANCIAL_SETTLEMENT", "FINANCEIRO", "Baixar Título (Receber/Pagar)",
       "Registrar pagamento ou recebimento de título", 0},
      {"FINANCIAL_SETTLEMENT_REVERSE", "FINANCEIRO", "Reverter Baixa Financeira",
       "Estornar a baixa de um título já quitado", 1},
      // nothing undoes a bank reconciliation here
      {"FINANCIAL_UNRECONCILE", "FINANCEIRO", "Desconciliar Bancariamente",
       "Desfazer conciliação bancária de título ou extrato", 1, true},
      {"FINANCIAL_MANUAL_CANCEL", "FINANCEIRO", "Cancelar Título Manual",
       "Cancelar lançamento financeiro não originado por venda/entrada", 1},
      {"FINANCIAL_BALANCE_VIEW", "FINANCEIRO", "Visualizar Saldo Bancário",
       "Consultar saldos de bancos e locais de conta", 1},
      {"FINANCIAL_CASHFLOW_VIEW", "FINANCEIRO", "Visualizar Fluxo de Caixa",
       "Acessar projeção financeira e DRE operacional", 1},
      {"CASH_OPEN", "CAIXA", "Abrir Sessão de Caixa", "Abrir o caixa com o valor de troco inicial", 0},
      {"CASH_CLOSE", "CAIXA", "Fechar Sessão de Caixa", "Encerrar o caixa com a conferência de valores", 0},
      {"CASH_SANGRIA", "CAIXA", "Realizar Sangria", "Retirar dinheiro da gaveta durante o expediente", 1},
      {"CASH_SUPRIMENTO", "CAIXA", "Realizar Suprimento", "Reforçar o troco da gaveta com dinheiro", 0},
      {"CASH_MOVEMENT_REVERSE", "CAIXA", "Reverter Movimento Manual de Caixa", "Estornar sangria ou suprimento lançado",
       1},
      {"CASH_HISTORY_VIEW", "CAIXA", "Ver Fechamentos Anteriores", "Consultar caixas encerrados e suas conferências",
       1},
      {"PAYMENT_STONE_USE", "PAGAMENTOS", "Operar TEF / Maquininha Stone",
       "Processar cartões via integração Stone POS/Smart", 0},
      {"PAYMENT_MERCADO_PAGO_USE", "PAGAMENTOS", "Operar Mercado Pago Point",
       "Processar cartões via integração Mercado Pago", 0},
      {"PAYMENT_TERMINAL_CHANGE", "PAGAMENTOS", "Alterar Terminal de Pagamento",
       "Selecionar outra maquininha para a cobrança", 0},
      {"PAYMENT_CANCEL_PENDING", "PAGAMENTOS", "Cancelar Cobrança Pendente",
       "Cancelar cobrança enviada e ainda não aprovada", 0},
      {"PAYMENT_REFUND", "PAGAMENTOS", "Estornar Pagamento Aprovado", "Estornar integralmente um pagamento aprovado",
       1},
      // no payment is ever refunded in part: every refund gives the whole amount back
      {"PAYMENT_PARTIAL_REFUND", "PAGAMENTOS", "Estorno Parcial de Cartão", "Estornar parte de um pagamento com cartão",
       1, true},
      {"PAYMENT_RECONCILE", "PAGAMENTOS", "Reconciliar Transações", "Conferir transações do provedor com as vendas", 1},
      {"PAYMENT_TECH_LOG_VIEW", "PAGAMENTOS", "Ver Logs Técnicos de Pagamento",
       "Acessar payloads brutos e status detalhados de APIs", 1},
      {"FISCAL_NFCE_EMIT", "FISCAL", "Emitir NFC-e", "Emitir nota fiscal de consumidor eletrônica", 0},
      {"FISCAL_NFE_EMIT", "FISCAL", "Emitir NF-e (Modelo 55)", "Emitir nota fiscal eletrônica modelo 55", 0},
      {"FISCAL_NFSE_EMIT", "FISCAL", "Emitir NFS-e", "Emitir nota fiscal de serviços eletrônica", 0},
      {"FISCAL_CTE_EMIT", "FISCAL", "Emitir CT-e", "Emitir conhecimento de transporte eletrônico", 0},
      {"FISCAL_MDFE_EMIT", "FISCAL", "Emitir MDF-e", "Emitir manifesto eletrônico de documentos fiscais", 0},
      {"FISCAL_CANCEL", "FISCAL", "Cancelar Documento Fiscal", "Transmitir evento oficial 110111 de cancelamento SEFAZ",
       1},
      {"FISCAL_INUTILIZE", "FISCAL", "Inutilizar Faixa de Numeração",
       "Inutilizar números fiscais não utilizados na SEFAZ", 1},
      {"FISCAL_XML_VIEW", "FISCAL", "Visualizar XML Fiscal", "Abrir o XML autorizado de documentos fiscais", 0},
      {"FISCAL_XML_DOWNLOAD", "FISCAL", "Baixar XML / Enviar Contador", "Exportar lotes de XML e pacotes de notas", 0},
      {"FISCAL_DANFE_REPRINT", "FISCAL", "Reimprimir DANFE / DANFCE", "Imprimir novamente o DANFE ou DANFCE", 0},
      {"FISCAL_LOG_VIEW", "FISCAL", "Ver Logs de Comunicação SEFAZ", "Consultar mensagens trocadas com a SEFAZ", 1},
      {"CUSTOMER_MANAGE", "CADASTROS", "Gerenciar Clientes", "Cadastrar e alterar clientes", 0},
      {"SUPPLIER_MANAGE", "CADASTROS", "Gerenciar Fornecedores", "Cadastrar e alterar fornecedores", 0},
      {"PRODUCT_MANAGE", "CADASTROS", "Gerenciar Produtos", "Cadastrar e alterar produtos e preços", 0},
      {"COMPANY_MANAGE", "CADASTROS", "Gerenciar Empresa", "Alterar dados cadastrais e fiscais da empresa", 1},
      {"BRANCH_MANAGE", "CADASTROS", "Gerenciar Filiais", "Cadastrar e configurar lojas e filiais", 1},
      {"USER_MANAGE", "CADASTROS", "Gerenciar Usuários", "Cadastrar e manter usuários do sistema", 1},
      {"ROLE_MANAGE", "CADASTROS", "Gerenciar Perfis de Acesso", "Criar, editar e definir permissões em perfis (RBAC)",
       1},
      {"REPORT_SALES", "RELATORIOS", "Relatório de Vendas", "Gerar relatórios de vendas por período", 0},
      {"REPORT_PROFIT", "RELATORIOS", "Relatório de Lucro & Margem", "Gerar relatórios de lucro e margem", 1},
      {"REPORT_STOCK", "RELATORIOS", "Relatório de Estoque", "Gerar relatórios de posição de estoque", 0},
      {"REPORT_FINANCIAL", "RELATORIOS", "Relatório Financeiro", "Gerar relatórios de contas e fluxo financeiro", 0},
      {"REPORT_FISCAL", "RELATORIOS", "Relatório Fiscal", "Gerar relatórios de documentos fiscais", 0},
      {"REPORT_AUDIT", "RELATORIOS", "Relatório de Auditoria", "Gerar relatórios da trilha de auditoria", 1},
      {"REPORT_EXPORT", "RELATORIOS", "Exportar Relatórios (PDF/Excel)", "Exportar relatórios para PDF ou planilha", 0},
      {"USER_VIEW", "SEGURANCA", "Visualizar Usuários", "Consultar usuários cadastrados", 0},
      {"USER_CREATE", "SEGURANCA", "Criar Usuários", "Cadastrar novos usuários", 1},
      {"USER_EDIT", "SEGURANCA", "Editar Usuários", "Alterar dados e senha de usuários", 1},
      {"USER_DISABLE", "SEGURANCA", "Inativar Usuários", "Bloquear o acesso de usuários", 1},
      {"ROLE_VIEW", "SEGURANCA", "Visualizar Perfis", "Consultar perfis de acesso e suas permissões", 0},
      {"ROLE_CREATE", "SEGURANCA", "Criar Perfis", "Cadastrar novos perfis de acesso", 1},
      {"ROLE_EDIT", "SEGURANCA", "Editar Perfis", "Alterar permissões e limites de perfis", 1},
      {"ROLE_DISABLE", "SEGURANCA", "Inativar Perfis", "Desativar perfis de acesso", 1},
      {"ROLE_ASSIGN", "SEGURANCA", "Atribuir Perfis a Usuários", "Vincular ou desvincular perfis de usuários", 1},
      {"PERMISSION_OVERRIDE", "SEGURANCA", "Conceder/Negar Exceções Diretas",
       "Aplicar regras pontuais de GRANT ou DENY por usuário", 1},
      {"AUDIT_VIEW", "SEGURANCA", "Visualizar Trilha de Auditoria",
       "Consultar logs de segurança, acessos e autorizações", 1},
      // shifts are only read here: nothing creates, changes or extends one
      {"CASH_TURNO_MANAGE", "ADMINISTRACAO", "Gerenciar Turnos de Caixa",
       "Criar, editar e configurar turnos de trabalho e escalas", 0, true},
      {"CASH_TURNO_EXTEND", "CAIXA", "Autorizar Extensão de Turno",
       "Liberar continuação de vendas após horário limite do turno", 1, true},
      // an adjustment is never cancelled, reversed or treated fiscally once it is recorded
      {"STOCK_ADJUSTMENT_CANCEL", "ESTOQUE", "Cancelar Rascunho de Ajuste", "Cancelar ajuste ainda não confirmado", 0,
       true},
      {"STOCK_ADJUSTMENT_REVERSE", "ESTOQUE", "Reverter Ajuste Confirmado",
       "Efetuar estorno seguro de ajuste confirmado", 1, true},
      {"STOCK_ADJUSTMENT_FISCAL_VIEW", "FISCAL", "Ver Ajustes Fiscais Pendentes",
       "Consultar perdas que exigem ação fiscal", 0, true},
      {"STOCK_ADJUSTMENT_FISCAL_PROCESS", "FISCAL", "Processar Ajuste Fiscal",
       "Processar ou dar baixa em tratamentos fiscais", 1, true},
  };
  return list;
}

// Turns a module and a position inside it into a display order by adding the position to the
// module's base. PDV at position 3 gives 10 + 3 = 13, and VENDAS at position 0 gives 20. The bases
// are close together, so numbers of different modules can be equal: PDV at position 10 also gives
// 20. The result therefore orders entries within one module and is no unique key over the whole
// catalogue. The position is used as given, without a range check.
int ordemOf(const char* modulo, int positionInModule) {
  // The spelling must equal the module text in the catalogue. A new module needs a row here to
  // receive a block of its own; the gap between FISCAL at 90 and CADASTROS at 110 gives the fiscal
  // codes more room than the others.
  static const struct {
    const char* modulo;
    int base;
  } bases[] = {{"PDV", 10},     {"VENDAS", 20},     {"COMPRAS", 30},     {"ENTRADAS", 40},
               {"ESTOQUE", 50}, {"FINANCEIRO", 60}, {"CAIXA", 70},       {"PAGAMENTOS", 80},
               {"FISCAL", 90},  {"CADASTROS", 110}, {"RELATORIOS", 120}, {"SEGURANCA", 130}};
  for (const auto& b : bases) {
    // Compares the characters, not the pointers, since equal module names may come from different
    // literals. The comparison is exact in case, and modulo must not be null because strcmp reads
    // it at once.
    if (std::strcmp(b.modulo, modulo) == 0) return b.base + positionInModule;
  }
  // A module without a base, such as ADMINISTRACAO or NOTIFICACOES, keeps its bare position:
  // position 2 gives 2, which sorts before PDV's first number, 10. An unknown name is thus no
  // error, so a misspelt module shows only as an unexpected order.
  return positionInModule;
}

// Returns the roles the system starts with, each with a fixed id, name, description, limits as
// JSON text, a flag and the codes it grants. The ids are fixed texts rather than generated ones
// because other code refers to them: seedPermissions writes its grants to "role-admin" by that
// very text, so changing the id here alone would send those grants to a role that is not in this
// list. The codes are plain strings and the compiler does not compare them with the catalogue, so
// check the spelling by hand when editing.
const std::vector<DefaultRole>& defaultRoles() {
  // Only role-admin has the flag set, and its code list is empty although its description promises
  // unrestricted access, so do not read an empty list as a role without rights. The limits
  // separate roles that share a code: supervisor and cashier both hold CASH_SANGRIA, with
  // withdrawal limits of 5000.0 and 500.0. The refund ceiling can appear twice in different units,
  // as in the supervisor's 100000 cents and 1000.0, so change both values together. Limits split
  // over several raw strings join into one JSON text, which is why the comma closing a piece
  // stands inside it.
  static const std::vector<DefaultRole> roles = {
      {"role-admin",
       "Administrador",
       "Acesso irrestrito a todos os módulos, configurações e governança do sistema.",
       R"({"max_discount_percent":100.0,"max_refund_cents":10000000})",
       true,
       {}},
      {"role-supervisor",
       "Supervisor",
       "Supervisão de frente de caixa, autorização de cancelamentos, estornos com teto e sangrias.",
       R"({"max_discount_percent":15.0,"max_item_discount_percent":15.0,"max_sale_discount_percent":15.0,)"
       R"("max_withdrawal_amount":5000.0,"max_supply_amount":5000.0,)"
       R"("max_refund_cents":100000,"max_refund_amount":1000.0,"max_credit_days":60})",
       false,
       {"PDV_VIEW",
        "PDV_SALE_OPEN",
        "PDV_FINALIZE_SALE",
        "PDV_DISCOUNT_APPLY",
        "PDV_SALE_DISCOUNT",
        "PDV_CUSTOMER_CHANGE",
        "PDV_REMOVE_CUSTOMER",
        "PDV_SEARCH_PRODUCT",
        "PDV_ADD_PRODUCT",
        "PDV_REMOVE_ITEM",
        "PDV_CHANGE_QUANTITY",
        "PDV_DRAWER_OPEN",
        "PDV_SALE_SUSPEND",
        "PDV_SALE_RESUME",
        "PDV_VIEW_SUSPENDED_SALES",
        "PDV_DELETE_SUSPENDED_SALE",
        "PDV_REPRINT_RECEIPT",
        "PDV_VIEW_SALE_DETAILS",
        "PDV_SALE_CANCEL_CURRENT",
        "PDV_USE_CREDIT",
        "PDV_OVERRIDE_CREDIT_LIMIT",
        "SALE_VIEW",
        "SALE_CREATE",
        "SALE_CANCEL",
        "SALE_RETURN",
        "SALE_REPRINT",
        "PURCHASE_VIEW",
        "PURCHASE_ORDER_CREATE",
        "PURCHASE_ORDER_APPROVE",
        "PURCHASE_ORDER_CANCEL",
        "PURCHASE_RECEIVE",
        "ENTRY_VIEW",
        "ENTRY_CREATE",
        "ENTRY_CONFIRM",
        "ENTRY_CANCEL",
        "STOCK_VIEW",
        "STOCK_MANUAL_ADJUST",
        "STOCK_TRANSFER",
        "STOCK_MANUAL_REVERSE",
        "FINANCIAL_VIEW",
        "FINANCIAL_CREATE",
        "FINANCIAL_EDIT_MANUAL",
        "FINANCIAL_SETTLEMENT",
        "FINANCIAL_MANUAL_CANCEL",
        "CASH_OPEN",
        "CASH_CLOSE",
        "CASH_SANGRIA",
        "CASH_SUPRIMENTO",
        "CASH_MOVEMENT_REVERSE",
        "CASH_HISTORY_VIEW",
        "CASH_BALANCE_VIEW",
        "PAYMENT_STONE_USE",
        "PAYMENT_MERCADO_PAGO_USE",
        "PAYMENT_TERMINAL_CHANGE",
        "PAYMENT_CANCEL_PENDING",
        "PAYMENT_REFUND",
        "PAYMENT_RECONCILE",
        "FISCAL_NFCE_EMIT",
        "FISCAL_NFE_EMIT",
        "FISCAL_XML_VIEW",
        "FISCAL_XML_DOWNLOAD",
        "FISCAL_DANFE_REPRINT",
        "CUSTOMER_MANAGE",
        "SUPPLIER_MANAGE",
        "PRODUCT_MANAGE",
        "REPORT_SALES",
        "REPORT_STOCK",
        "REPORT_FINANCIAL",
        "REPORT_EXPORT"}},
      {"role-operador-caixa",
       "Operador de Caixa",
       "Operação diária de vendas no PDV, abertura/fechamento e recebimento de pagamentos.",
       R"({"max_discount_percent":5.0,"max_item_discount_percent":5.0,"max_sale_discount_percent":5.0,)"
       R"("max_withdrawal_amount":500.0,"max_supply_amount":1000.0,)"
       R"("max_refund_cents":0,"max_refund_amount":0.0,"max_credit_days":30})",
       false,
       {"PDV_VIEW",
        "PDV_SALE_OPEN",
        "PDV_FINALIZE_SALE",
        "PDV_DISCOUNT_APPLY",
        "PDV_SALE_DISCOUNT",
        "PDV_CUSTOMER_CHANGE",
        "PDV_REMOVE_CUSTOMER",
        "PDV_SEARCH_PRODUCT",
        "PDV_ADD_PRODUCT",
        "PDV_REMOVE_ITEM",
        "PDV_CHANGE_QUANTITY",
        "PDV_DRAWER_OPEN",
        "PDV_SALE_CANCEL_CURRENT",
        "PDV_SALE_SUSPEND",
        "PDV_SALE_RESUME",
        "PDV_VIEW_SUSPENDED_SALES",
        "PDV_REPRINT_RECEIPT",
        "PDV_VIEW_SALE_DETAILS",
        "PDV_USE_CREDIT",
        "SALE_VIEW",
        "SALE_CREATE",
        "SALE_REPRINT",
        "CASH_OPEN",
        "CASH_CLOSE",
        "CASH_SANGRIA",
        "CASH_SUPRIMENTO",
        "PAYMENT_STONE_USE",
        "PAYMENT_MERCADO_PAGO_USE",
        "FISCAL_NFCE_EMIT",
        "FISCAL_DANFE_REPRINT",
        "CUSTOMER_MANAGE"}},
      {"role-financeiro",
       "Financeiro",
       "Gestão de contas a pagar, receber, livro caixa, conciliação bancária e fluxo de caixa.",
       "{}",
       false,
       {"FINANCIAL_VIEW", "FINANCIAL_CREATE", "FINANCIAL_EDIT_MANUAL", "FINANCIAL_SETTLEMENT",
        "FINANCIAL_SETTLEMENT_REVERSE", "FINANCIAL_MANUAL_CANCEL", "FINANCIAL_BALANCE_VIEW", "FINANCIAL_CASHFLOW_VIEW",
        "CUSTOMER_MANAGE", "SUPPLIER_MANAGE", "REPORT_FINANCIAL", "REPORT_EXPORT"}},
      {"role-fiscal",
       "Fiscal",
       "Emissão e gestão de documentos fiscais (NFC-e, NF-e, NFS-e, MDF-e), DANFEs e XMLs.",
       "{}",
       false,
       {"FISCAL_NFCE_EMIT", "FISCAL_NFE_EMIT", "FISCAL_NFSE_EMIT", "FISCAL_CTE_EMIT", "FISCAL_MDFE_EMIT",
        "FISCAL_CANCEL", "FISCAL_INUTILIZE", "FISCAL_XML_VIEW", "FISCAL_XML_DOWNLOAD", "FISCAL_DANFE_REPRINT",
        "FISCAL_LOG_VIEW", "REPORT_FISCAL", "REPORT_EXPORT"}},
      {"role-compras",
       "Compras",
       "Cotações, pedidos de compra, cadastro de fornecedores e recebimento de notas.",
       "{}",
       false,
       {"PURCHASE_VIEW", "PURCHASE_ORDER_CREATE", "PURCHASE_ORDER_APPROVE", "PURCHASE_ORDER_CANCEL", "PURCHASE_RECEIVE",
        "ENTRY_VIEW", "ENTRY_CREATE", "ENTRY_CONFIRM", "SUPPLIER_MANAGE", "PRODUCT_MANAGE", "REPORT_STOCK",
        "REPORT_EXPORT"}},
      {"role-estoque",
       "Estoque",
       "Controle físico de mercadorias, inventário, ajustes e transferências.",
       "{}",
       false,
       {"STOCK_VIEW", "STOCK_MANUAL_ADJUST", "STOCK_TRANSFER", "STOCK_MANUAL_REVERSE", "PRODUCT_MANAGE", "REPORT_STOCK",
        "REPORT_EXPORT"}},
      {"role-gerencia",
       "Gerência",
       "Acesso estratégico a vendas, lucratividade, custos de mercadorias e relatórios executivos.",
       R"({"max_discount_percent":30.0,"max_refund_cents":200000})",
       false,
       {"PDV_VIEW", "SALE_VIEW", "SALE_PROFIT_VIEW", "SALE_COST_VIEW", "PURCHASE_VIEW", "ENTRY_VIEW", "STOCK_VIEW",
        "STOCK_COST_VIEW", "FINANCIAL_VIEW", "FINANCIAL_BALANCE_VIEW", "FINANCIAL_CASHFLOW_VIEW", "REPORT_SALES",
        "REPORT_PROFIT", "REPORT_STOCK", "REPORT_FINANCIAL", "REPORT_FISCAL", "REPORT_AUDIT", "REPORT_EXPORT"}},
      {"role-consulta",
       "Consulta",
       "Acesso somente leitura para consulta rápida de preços, estoque e clientes.",
       "{}",
       false,
       {"SALE_VIEW", "STOCK_VIEW", "CUSTOMER_MANAGE"}},
  };
  return roles;
}

// Permissions for keeping warehouses and for moving or viewing stock by warehouse. They are apart
// from the catalogue and have the PermissionSeed form, so seedPermissions can take the list as it
// is; it then grants each code to role-admin. No default role names any of these codes, so other
// profiles do not get them from the role lists. WAREHOUSE_TRANSFER is a different right from the
// catalogue's STOCK_TRANSFER, and holding one does not imply the other by its code.
const std::vector<PermissionSeed>& warehouseSeeds() {
  // The last number is the order, written out instead of computed by ordemOf. With positions
  // counted from zero, the first six ESTOQUE codes of the catalogue take 50 to 55, and this list
  // goes on from 56 to 63. Keep new numbers clear of the stock adjustment list, which starts at 70
  // in the same module.
  static const std::vector<PermissionSeed> list = {
      {"WAREHOUSE_VIEW", "ESTOQUE", "Visualizar Armazéns", "Consultar armazéns e depósitos da loja", 0, 56},
      {"WAREHOUSE_CREATE", "ESTOQUE", "Cadastrar Armazém", "Criar novo armazém ou depósito", 0, 57},
      {"WAREHOUSE_EDIT", "ESTOQUE", "Editar Armazém", "Alterar dados cadastrais de armazéns", 0, 58},
      {"WAREHOUSE_DISABLE", "ESTOQUE", "Inativar Armazém", "Desativar armazém sem saldo ativo", 1, 59},
      {"WAREHOUSE_SET_DEFAULT", "ESTOQUE", "Definir Armazém Padrão", "Alterar o armazém padrão da filial", 1, 60},
      {"WAREHOUSE_TRANSFER", "ESTOQUE", "Transferir entre Armazéns", "Efetuar transferência física de produtos", 0, 61},
      {"WAREHOUSE_STOCK_VIEW", "ESTOQUE", "Ver Estoque por Armazém", "Consultar divisão de saldo entre depósitos", 0,
       62},
      {"STOCK_WAREHOUSE_CHANGE", "ESTOQUE", "Alterar Armazém na Operação",
       "Mudar armazém de destino em entradas/vendas", 1, 63},
  };
  return list;
}

// Permissions for stock adjustments and losses, with recording kept apart from taking effect:
// creating an adjustment or a loss is marked 0, while confirming and approving are marked 1. This
// lets a profile prepare a document that someone else must release. The catalogue holds further
// STOCK_ADJUSTMENT codes for cancelling, reversing and fiscal treatment, all carrying its final
// true mark, so look in both places before adding a code with this prefix.
const std::vector<PermissionSeed>& stockAdjustmentSeeds() {
  // Orders 70 to 74 follow the warehouse list inside ESTOQUE. They also fall on the base of CAIXA,
  // which does no harm as long as entries are grouped by module before they are sorted.
  static const std::vector<PermissionSeed> list = {
      {"STOCK_ADJUSTMENT_VIEW", "ESTOQUE", "Visualizar Ajustes e Perdas", "Consultar histórico de perdas e ajustes", 0,
       70},
      {"STOCK_ADJUSTMENT_CREATE", "ESTOQUE", "Criar Ajuste de Estoque", "Registrar novo documento de ajuste", 0, 71},
      {"STOCK_ADJUSTMENT_CONFIRM", "ESTOQUE", "Confirmar Ajuste de Estoque", "Efetivar ajuste no estoque físico", 1,
       72},
      {"STOCK_LOSS_CREATE", "ESTOQUE", "Registrar Perda de Estoque", "Registrar saída por perda/avaria/vencimento", 0,
       73},
      {"STOCK_LOSS_APPROVE", "ESTOQUE", "Aprovar Perda ou Ajuste", "Autorizar ajustes pendentes de aprovação", 1, 74},
  };
  return list;
}

// Permissions for reading, inspecting and exporting the audit trail. AUDIT_VIEW is the one code
// that both a seed list and the catalogue define, and the two differ: here it belongs to
// ADMINISTRACAO and is marked 0, there it belongs to SEGURANCA and is marked 1. Since
// seedPermissions ignores a code already stored, the module and mark in the database are those of
// whichever definition was written first. For the display name, nomeDe settles the matter in the
// catalogue's favour.
const std::vector<PermissionSeed>& auditSeeds() {
  // Only the technical view is marked 1, as it opens complete payloads and differences.
  // ADMINISTRACAO has no base in ordemOf, so the numbers 90 to 92 are set by hand.
  static const std::vector<PermissionSeed> list = {
      {"AUDIT_VIEW", "ADMINISTRACAO", "Visualizar Registros de Auditoria",
       "Consultar logs de operações, alterações e eventos do sistema", 0, 90},
      {"AUDIT_TECHNICAL_VIEW", "ADMINISTRACAO", "Visualizar Detalhes Técnicos de Auditoria",
       "Ver payloads completos, diffs JSON e rastros de sistema", 1, 91},
      {"AUDIT_EXPORT", "ADMINISTRACAO", "Exportar Relatórios de Auditoria",
       "Exportar trilha de auditoria em formatos externos", 0, 92},
  };
  return list;
}

// The single permission for looking at cash shifts. It stands alone because shifts are only read:
// the catalogue's codes for managing and extending them carry the final true mark. Order 95 puts
// it after the other CAIXA codes, which start from base 70 and number seven. It remains a list so
// that seedPermissions and nomeDe can treat it like the other seeds.
const std::vector<PermissionSeed>& cashShiftSeeds() {
  static const std::vector<PermissionSeed> list = {
      {"CASH_TURNO_VIEW", "CAIXA", "Visualizar Turnos e Escalas", "Visualizar escalas e status de turnos operacionais",
       0, 95},
  };
  return list;
}

// One permission per kind of notice, so that a profile can receive fiscal, financial or stock
// warnings independently. None is marked 1, since each only lets its holder receive a notice. The
// orders 1 to 3 are small because NOTIFICACOES has no base of its own; ordemOf would return the
// same numbers for positions 1 to 3. A new kind of notice needs its own code here, and role-admin
// obtains it when the list goes through seedPermissions.
const std::vector<PermissionSeed>& notificationSeeds() {
  static const std::vector<PermissionSeed> list = {
      {"NOTIF_VIEW_FISCAL", "NOTIFICACOES", "Ver Notificações Fiscais",
       "Receber avisos de documentos fiscais pendentes de transmissão", 0, 1},
      {"NOTIF_VIEW_FINANCEIRO", "NOTIFICACOES", "Ver Notificações Financeiras",
       "Receber avisos de contas a pagar vencidas", 0, 2},
      {"NOTIF_VIEW_ESTOQUE", "NOTIFICACOES", "Ver Notificações de Estoque",
       "Receber avisos de produtos com estoque abaixo do mínimo", 0, 3},
  };
  return list;
}

// Finds the display name of a permission code among the catalogue and the seed lists. The match is
// exact, including case: "AUDIT_EXPORT" gives "Exportar Relatórios de Auditoria", while
// "audit_export" gives an empty string. The names come from the program's own tables and not from
// the database, so a name edited in a stored row does not show here.
QString nomeDe(const QString& code) {
  // Filled once by the lambda on the first call and only read afterwards. C++ guarantees that
  // simultaneous first calls wait for one initialisation, so no lock is needed here.
  static const QHash<QString, QString> nomes = [] {
    QHash<QString, QString> m;
    // The order of the two loops decides duplicates, because QHash::insert replaces the value of a
    // key it already holds. AUDIT_VIEW first receives "Visualizar Registros de Auditoria" from its
    // seed, then "Visualizar Trilha de Auditoria" from the catalogue. A new seed list must be
    // added to this row of addresses, or its codes will have no name. Names are decoded as UTF-8
    // for their accents; codes are plain ASCII, for which Latin-1 is enough.
    for (const auto* seeds :
         {&warehouseSeeds(), &stockAdjustmentSeeds(), &auditSeeds(), &cashShiftSeeds(), &notificationSeeds()})
      for (const PermissionSeed& s : *seeds) m.insert(QString::fromLatin1(s.code), QString::fromUtf8(s.nome));
    // the catalogue's own name wins where a pass seeds a code it also holds
    for (const Permission& p : permissions()) m.insert(QString::fromLatin1(p.code), QString::fromUtf8(p.nome));
    return m;
  }();
  // An unknown code yields an empty QString, not an error, so a caller that must show something
  // has to test for it and fall back, for example to the code itself.
  return nomes.value(code);
}

}  // namespace SecurityCatalog
