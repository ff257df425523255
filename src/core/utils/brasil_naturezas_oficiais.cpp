/*
 * Keeps a constant table of natures of operation and converts it into a list of maps for callers.
 * The table is plain C data, filled by position; itens() turns each row into a QVariantMap on the
 * first call and returns the same list from then on. Adding a column takes three matching changes:
 * the struct field, a value in every row, and the key in itens(). Nothing is filtered on the way,
 * so rows marked inactive are delivered as well.
 */
#include "core/utils/brasil_naturezas_oficiais.h"

namespace {

// Rows are initialised by position, so the field order here is the column order of the table.
// Neighbouring fields mostly share a type: two swapped flags or two swapped CFOPs still compile
// and only show up as wrong data.
struct Natureza {
  // Unique in the table, like codigo. The two are independent: "nat-devolucao-venda-prod" has the
  // code "DEV-003".
  const char* id;
  // The prefix groups related rows, but the numbers do not follow the table order: "DEV-002"
  // stands after the "CMP" rows.
  const char* codigo;
  const char* descricao;
  // Either "SAIDA" or "ENTRADA". It has to agree with the CFOPs of the row, whose first digit is
  // 5, 6 or 7 for goods going out and 1, 2 or 3 for goods coming in.
  const char* tipoMovimento;
  // The three ordinary codes differ by destination, shown in the first digit: a sale is 5102
  // within the state, 6102 to another state and 7102 abroad. "OUT-004" is the exception, with 5927
  // in both the state and the interstate column.
  const char* cfopEstadual;
  const char* cfopInterestadual;
  const char* cfopExterior;
  // The codes under tax substitution (ST): the plain sale changes from 5102 to 5405 and from 6102
  // to 6403. Rows without a separate ST code repeat the ordinary one, as "REM-001" does with 5910,
  // so the column is never empty. There is no ST column for operations abroad.
  const char* cfopStEstadual;
  const char* cfopStInterestadual;
  // The purpose code of the NF-e, kept as text: "1" normal, "2" complementary, "3" adjustment, "4"
  // return. All "DEV" rows carry "4", while the "RET" rows, goods coming back from repair or
  // demonstration, carry "1".
  const char* finalidade;
  // The flags from here on are 0 or 1. Stock and finance are independent: "VND-003", billing for
  // later delivery, has finance 1 and stock 0, while the "REM" rows have the opposite.
  int movimentaEstoque;
  int movimentaFinanceiro;
  // 0 only in "AJU-004", the internal reversal, which also has permiteNfe at 0.
  int operacaoFiscal;
  int permiteNfe;
  // 1 only in four sales rows: "VND-001", "VND-002", "VND-004" and "VND-006".
  int permiteNfce;
  // Set in one row only, "VND-001". A second row with 1 would leave the default sale ambiguous.
  int padraoVenda;
  // Set in both "VND-001" and "VND-006", so a search by this flag alone finds two rows.
  int padraoNfce;
  const char* observacoes;
  // 0 in eight rows, among them all the "AJU" ones. They stay in the list, and a caller that wants
  // only active entries has to test this value.
  int ativo;
};

// clang-format off
const Natureza kNaturezas[] = {
    {"nat-venda-mercadoria", "VND-001", "Venda de Mercadoria", "SAIDA", "5102", "6102", "7102", "5405", "6403", "1", 1, 1, 1, 1, 1, 1, 1, "Utilizada para vendas de mercadorias no mercado interno ou interestadual.", 1},
    {"nat-venda-producao", "VND-002", "Venda de Produção Própria", "SAIDA", "5101", "6101", "7101", "5401", "6401", "1", 1, 1, 1, 1, 1, 0, 0, "Venda de produtos fabricados ou industrializados pelo próprio estabelecimento.", 1},
    {"nat-venda-entrega-futura", "VND-003", "Venda para Entrega Futura", "SAIDA", "5102", "6102", "7102", "5405", "6403", "1", 0, 1, 1, 1, 0, 0, 0, "Faturamento antecipado para entrega posterior de mercadorias.", 1},
    {"nat-venda-st", "VND-004", "Venda com ST", "SAIDA", "5405", "6404", "7102", "5405", "6404", "1", 1, 1, 1, 1, 1, 0, 0, "Venda de mercadoria sujeita ao regime de substituição tributária (ICMS retido anteriormente).", 1},
    {"nat-venda-ativo", "VND-005", "Venda de Bem do Ativo Imobilizado", "SAIDA", "5551", "6551", "7551", "5551", "6551", "1", 0, 1, 1, 1, 0, 0, 0, "Desmobilização e venda de ativo permanente da empresa.", 1},
    {"nat-venda-consumidor", "VND-006", "Venda a Consumidor Final (NFC-e)", "SAIDA", "5102", "6102", "7102", "5405", "6403", "1", 1, 1, 1, 1, 1, 0, 1, "Venda presencial no balcão destinada a consumidor final não contribuinte.", 1},
    {"nat-devolucao-venda", "DEV-001", "Devolução de Mercadoria", "SAIDA", "5202", "6202", "7202", "5411", "6411", "4", 1, 1, 1, 1, 0, 0, 0, "Devolução de mercadoria recebida de clientes ou fornecedores.", 1},
    {"nat-devolucao-venda-prod", "DEV-003", "Devolução de Venda de Produção", "ENTRADA", "1201", "2201", "3201", "1410", "2410", "4", 1, 1, 1, 1, 0, 0, 0, "Devolução de produtos industrializados pelo próprio estabelecimento.", 1},
    {"nat-devolucao-venda-st", "DEV-005", "Devolução de Venda com ST", "ENTRADA", "1411", "2411", "3202", "1411", "2411", "4", 1, 1, 1, 1, 0, 0, 0, "Devolução de mercadoria recebida com substituição tributária.", 1},
    {"nat-bonificacao-brinde", "REM-001", "Remessa em Bonificação, Doação ou Brinde", "SAIDA", "5910", "6910", "7949", "5910", "6910", "1", 1, 0, 1, 1, 0, 0, 0, "Remessa sem cobrança financeira a título de bonificação ou cortesia.", 1},
    {"nat-remessa-conserto", "REM-002", "Remessa para Conserto ou Reparo", "SAIDA", "5915", "6915", "7949", "5915", "6915", "1", 1, 0, 1, 1, 0, 0, 0, "Saída física temporária de bens para conserto ou manutenção técnica.", 1},
    {"nat-remessa-demonstracao", "REM-003", "Remessa em Demonstração", "SAIDA", "5912", "6912", "7949", "5912", "6912", "1", 1, 0, 1, 1, 0, 0, 0, "Remessa temporária para demonstração de produtos a clientes.", 1},
    {"nat-remessa-consignacao", "REM-004", "Remessa em Consignação Mercantil", "SAIDA", "5917", "6917", "7102", "5917", "6917", "1", 1, 0, 1, 1, 0, 0, 0, "Remessa de mercadorias em consignação mercantil com acerto posterior.", 1},
    {"nat-transferencia-saida", "TRF-001", "Transferência entre Estabelecimentos", "SAIDA", "5152", "6152", "7102", "5409", "6409", "1", 1, 0, 1, 1, 0, 0, 0, "Transferência de mercadorias entre matriz e filiais da mesma empresa.", 1},
    {"nat-transferencia-prod", "TRF-002", "Transferência de Produção Própria", "SAIDA", "5151", "6151", "7101", "5408", "6408", "1", 1, 0, 1, 1, 0, 0, 0, "Transferência de mercadorias produzidas para filial.", 0},
    {"nat-outras-saidas", "OUT-001", "Outras Saídas de Mercadorias ou Serviços", "SAIDA", "5949", "6949", "7949", "5949", "6949", "1", 1, 0, 1, 1, 0, 0, 0, "Outras saídas de mercadorias não especificadas nos demais códigos SINIEF.", 1},
    {"nat-remessa-deposito", "OUT-003", "Remessa para Armazém Geral ou Depósito", "SAIDA", "5905", "6905", "7949", "5905", "6905", "1", 1, 0, 1, 1, 0, 0, 0, "Remessa para guarda ou armazenagem em depósito fechado.", 0},
    {"nat-perda-estoque", "OUT-004", "Baixa por Perda, Deterioração ou Roubo", "SAIDA", "5927", "5927", "7949", "5927", "5927", "1", 1, 0, 1, 1, 0, 0, 0, "Lançamento fiscal para baixa de mercadorias deterioradas ou roubadas.", 0},
    {"nat-compra-comercializacao", "CMP-001", "Compra para Comercialização", "ENTRADA", "1102", "2102", "3102", "1403", "2403", "1", 1, 1, 1, 1, 0, 0, 0, "Entrada referente a compras de mercadorias para revenda.", 1},
    {"nat-compra-industrializacao", "CMP-002", "Compra para Industrialização", "ENTRADA", "1101", "2101", "3101", "1401", "2401", "1", 1, 1, 1, 1, 0, 0, 0, "Entrada de insumos e matérias-primas para fabricação.", 1},
    {"nat-compra-ativo", "CMP-003", "Compra de Bem para o Ativo Imobilizado", "ENTRADA", "1551", "2551", "3551", "1406", "2406", "1", 0, 1, 1, 1, 0, 0, 0, "Aquisição de bens duráveis para o patrimônio permanente da empresa.", 1},
    {"nat-devolucao-compra-comercializacao", "DEV-002", "Devoluções de Compra", "SAIDA", "5202", "6202", "7202", "5411", "6411", "4", 1, 1, 1, 1, 0, 0, 0, "Retorno de compras devolvidas pelo fornecedor.", 1},
    {"nat-devolucao-compra-ativo", "DEV-004", "Devolução de Compra de Ativo Imobilizado", "SAIDA", "5553", "6553", "7553", "5412", "6412", "4", 0, 1, 1, 1, 0, 0, 0, "Retorno de compra de bem do ativo permanente.", 0},
    {"nat-industrializacao-encomenda", "IND-001", "Entrada para Industrialização por Encomenda", "ENTRADA", "1901", "2901", "3949", "1901", "2901", "1", 1, 0, 1, 1, 0, 0, 0, "Entrada de mercadorias remetidas para industrialização de terceiros.", 1},
    {"nat-retorno-industrializacao", "IND-002", "Retorno de Industrialização", "ENTRADA", "1902", "2902", "3949", "1902", "2902", "1", 1, 0, 1, 1, 0, 0, 0, "Retorno de insumos remetidos para processamento em terceiros.", 1},
    {"nat-retorno-conserto", "RET-001", "Retorno de Mercadoria Remetida para Conserto", "ENTRADA", "1916", "2916", "3949", "1916", "2916", "1", 1, 0, 1, 1, 0, 0, 0, "Retorno ao estabelecimento após conclusão do reparo ou conserto.", 1},
    {"nat-retorno-demonstracao", "RET-002", "Retorno de Demonstração", "ENTRADA", "1913", "2913", "3949", "1913", "2913", "1", 1, 0, 1, 1, 0, 0, 0, "Retorno de mercadoria enviada temporariamente para demonstração.", 1},
    {"nat-outras-entradas", "OUT-002", "Outras Entradas de Mercadorias ou Serviços", "ENTRADA", "1949", "2949", "3949", "1949", "2949", "1", 1, 0, 1, 1, 0, 0, 0, "Outras entradas de mercadorias não especificadas nos demais códigos.", 1},
    {"nat-ajuste-inventario", "AJU-001", "Ajuste de Estoque ou Inventário", "SAIDA", "5949", "6949", "7949", "5949", "6949", "3", 1, 0, 1, 1, 0, 0, 0, "Ajuste contábil e fiscal de inventário físico anual.", 0},
    {"nat-comp-icms", "AJU-002", "Nota Fiscal Complementar de ICMS", "SAIDA", "5949", "6949", "7949", "5949", "6949", "2", 0, 0, 1, 1, 0, 0, 0, "Emissão complementar para regularização de destaque de imposto.", 0},
    {"nat-comp-preco", "AJU-003", "Nota Fiscal Complementar de Preço", "SAIDA", "5102", "6102", "7102", "5405", "6403", "2", 0, 1, 1, 1, 0, 0, 0, "Emissão complementar de valor ou reajuste de preço contratual.", 0},
    {"nat-ajuste-estorno", "AJU-004", "Lançamento de Estorno ou Ajuste Gerencial", "SAIDA", "5949", "6949", "7949", "5949", "6949", "3", 1, 0, 0, 0, 0, 0, 0, "Operação interna para estorno ou acerto contábil.", 0},
};
// clang-format on

}  // namespace

// The order of the result is the order of the table. The list is const and shared by all callers,
// so adding a value to a row means working on a copy.
const QList<QVariantMap>& BrasilNaturezasOficiais::itens() {
  // Built on the first call; C++ guarantees that a function-local static is initialised once, even
  // when threads arrive together.
  static const QList<QVariantMap> lista = [] {
    QList<QVariantMap> l;
    for (const Natureza& n : kNaturezas) {
      // The table holds UTF-8 bytes, so texts such as "Venda de Produção Própria" need decoding to
      // keep their accents.
      auto t = [](const char* s) { return QString::fromUtf8(s); };
      // The keys are the column names and do not always mirror the fields: cfopEstadual becomes
      // "cfop_padrao_estadual" and observacoes becomes "observacoes_fiscais". CFOPs stay text and
      // flags stay integers, not booleans. A QVariantMap sorts by key, so iterating over it does
      // not give the order written here.
      l.append({{QStringLiteral("id"), t(n.id)},
                {QStringLiteral("codigo"), t(n.codigo)},
                {QStringLiteral("descricao"), t(n.descricao)},
                {QStringLiteral("tipo_movimento"), t(n.tipoMovimento)},
                {QStringLiteral("cfop_padrao_estadual"), t(n.cfopEstadual)},
                {QStringLiteral("cfop_padrao_interestadual"), t(n.cfopInterestadual)},
                {QStringLiteral("cfop_padrao_exterior"), t(n.cfopExterior)},
                {QStringLiteral("cfop_st_estadual"), t(n.cfopStEstadual)},
                {QStringLiteral("cfop_st_interestadual"), t(n.cfopStInterestadual)},
                {QStringLiteral("finalidade"), t(n.finalidade)},
                {QStringLiteral("movimenta_estoque"), n.movimentaEstoque},
                {QStringLiteral("movimenta_financeiro"), n.movimentaFinanceiro},
                {QStringLiteral("operacao_fiscal"), n.operacaoFiscal},
                {QStringLiteral("permite_nfe"), n.permiteNfe},
                {QStringLiteral("permite_nfce"), n.permiteNfce},
                {QStringLiteral("padrao_venda"), n.padraoVenda},
                {QStringLiteral("padrao_nfce"), n.padraoNfce},
                {QStringLiteral("observacoes_fiscais"), t(n.observacoes)},
                {QStringLiteral("ativo"), n.ativo}});
    }
    return l;
  }();
  return lista;
}
