/*
 * Supplies the fiscal code tables compiled into the program, so they can be read with no file,
 * network or database. Each accessor builds its list the first time it is called, keeps it for the
 * rest of the run and returns the same read-only list afterwards. Tables of code, description and
 * optional third column are typed as plain rows and converted by one shared helper; units and CEST
 * have other columns and build their own lists. Nothing here sorts, checks for duplicates or
 * depends on call order, so the order and uniqueness of the rows are exactly what is typed below.
 */
#include "core/database/catalogos/catalogos_fiscais_embutidos.h"

namespace CatalogosFiscaisEmbutidos {

namespace {

// One row of a built-in table: code, description and, for some tables, a third column.
struct Linha {
  // Text rather than a number because leading zeros belong to the code: ICMS "00", PIS/COFINS "01"
  // and NCM "02013000" would all lose digits as integers. It points at a string literal, so there
  // is nothing to free.
  const char* codigo;
  // The literal's bytes must be UTF-8, because lista() decodes them as such; building this source
  // with another execution character set would garble accented words such as "Suspensão".
  const char* descricao;
  // Null means the table has no third column, which is different from an empty string. The default
  // lets two-value rows such as those of origens() leave it out, while icms() puts the tax regime
  // here and pisCofins() the direction of the operation.
  const char* extra = nullptr;
};

// Turns literal rows into the Qt strings the accessors hand out, in the order typed. A code
// entered twice comes out twice, so uniqueness has to be kept by hand in the tables. Passing the
// initializer_list by value copies only a small handle, not the rows, and the temporary rows may
// vanish after the call because every string has been converted by then.
QList<Codigo> lista(std::initializer_list<Linha> linhas) {
  QList<Codigo> out;
  // The row count is known, so one allocation is enough. The cast is there because
  // initializer_list counts in unsigned size_t and QList in signed qsizetype.
  out.reserve(static_cast<qsizetype>(linhas.size()));
  for (const Linha& l : linhas) {
    // Declared inside the loop so that each row starts from a fresh value; one object reused
    // across rows could carry the extra of an earlier row into a later row that has none.
    Codigo c;
    c.codigo = QString::fromUtf8(l.codigo);
    c.descricao = QString::fromUtf8(l.descricao);
    // A two-column row never touches c.extra and keeps the default Codigo gives it. Origin "0"
    // skips this assignment, while ICMS "00" stores "NORMAL".
    if (l.extra) c.extra = QString::fromUtf8(l.extra);
    out.append(c);
  }
  return out;
}

}  // namespace

// Origin of the goods, codes 0 to 8. Codes 3, 5 and 8 split national goods by import content, and
// the limits belong to the lower band: exactly 40% is code 5, exactly 70% is code 3, and anything
// above 70% is code 8. Codes 1 and 2 separate direct import from purchase on the domestic market,
// and 6 and 7 repeat that pair for goods without a national equivalent.
const QList<Codigo>& origens() {
  // A function-local static is initialised on the first call, and C++ makes other threads calling
  // at that moment wait until it is complete. Later calls only return it. The other accessors rely
  // on the same guarantee, so none of them needs a lock or a setup step.
  static const QList<Codigo> l = lista({
      {"0", "Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8"},
      {"1", "Estrangeira — Importação direta, exceto a indicada no código 6"},
      {"2", "Estrangeira — Adquirida no mercado interno, exceto a indicada no código 7"},
      {"3", "Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%"},
      {"4", "Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos (PPB)"},
      {"5", "Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%"},
      {"6", "Estrangeira — Importação direta, sem similar nacional, constante em lista da CAMEX e gás natural"},
      {"7", "Estrangeira — Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX e gás "
            "natural"},
      {"8", "Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%"},
  });
  // The reference stays valid until static objects are destroyed at program exit. A caller that
  // wants to change rows must copy the list; QList shares its data until the copy is written to,
  // and then detaches, so the table here is unaffected.
  return l;
}

// Units of measure with a numeric third column: 1 on units of mass, length, area or volume (KG,
// MT, M2, ML), 0 on pieces and packages (UN, CX, DZ). Watch the near-identical abbreviations: "L"
// is the litre and carries 1, while "LT" is a can (Lata) and carries 0.
const QList<Unidade>& unidades() {
  // Built directly instead of through lista(), whose rows hold only strings and could not carry
  // the number. QStringLiteral lays the text out at compile time, so these strings need no
  // decoding on first use.
  static const QList<Unidade> l = {
      {QStringLiteral("UN"), QStringLiteral("Unidade"), 0},       {QStringLiteral("KG"), QStringLiteral("Quilograma"), 1},
      {QStringLiteral("L"), QStringLiteral("Litro"), 1},          {QStringLiteral("LT"), QStringLiteral("Lata"), 0},
      {QStringLiteral("CX"), QStringLiteral("Caixa"), 0},         {QStringLiteral("PC"), QStringLiteral("Peça"), 0},
      {QStringLiteral("MT"), QStringLiteral("Metro"), 1},         {QStringLiteral("M2"), QStringLiteral("Metro Quadrado"), 1},
      {QStringLiteral("M3"), QStringLiteral("Metro Cúbico"), 1},  {QStringLiteral("FD"), QStringLiteral("Fardo"), 0},
      {QStringLiteral("PCT"), QStringLiteral("Pacote"), 0},       {QStringLiteral("DZ"), QStringLiteral("Dúzia"), 0},
      {QStringLiteral("PAR"), QStringLiteral("Par"), 0},          {QStringLiteral("G"), QStringLiteral("Grama"), 1},
      {QStringLiteral("ML"), QStringLiteral("Mililitro"), 1},     {QStringLiteral("TON"), QStringLiteral("Tonelada"), 1},
      {QStringLiteral("SC"), QStringLiteral("Saca"), 0},          {QStringLiteral("GL"), QStringLiteral("Galão"), 1},
      {QStringLiteral("BD"), QStringLiteral("Balde"), 0},         {QStringLiteral("RL"), QStringLiteral("Rolo"), 0},
  };
  return l;
}

// A selection of CFOP operation codes. The first digit gives the direction and reach: 5, 6 and 7
// are outgoing within the state, to another state and abroad; 1 and 2 are incoming from the same
// state and from another one. The remaining digits name the operation, so 5102 and 6102 are the
// same resale, in-state and interstate.
const QList<Codigo>& cfops() {
  // Do not derive the interstate code by swapping the first digit: 5405, a sale whose ST tax was
  // already withheld, corresponds to 6404 here, and there is no 6405 row. Some codes also stand
  // alone, such as 6108, which has no 5108 beside it. The rows run 5, 6, 7, 1, 2 by first digit,
  // so a binary search by code would fail.
  static const QList<Codigo> l = lista({
      {"5101", "Venda de produção do estabelecimento"},
      {"5102", "Venda de mercadoria adquirida ou recebida de terceiros"},
      {"5103", "Venda de produção do estabelecimento efetuada fora do estabelecimento"},
      {"5104", "Venda de mercadoria adquirida ou recebida de terceiros efetuada fora do estabelecimento"},
      {"5109", "Venda de produção do estabelecimento destinada à Zona Franca de Manaus ou Áreas de Livre Comércio"},
      {"5110", "Venda de mercadoria de terceiros destinada à Zona Franca de Manaus ou Áreas de Livre Comércio"},
      {"5201", "Devolução de compra para industrialização ou produção rural"},
      {"5202", "Devolução de compra para comercialização"},
      {"5401", "Venda de produção do estabelecimento sujeita a ST como contribuinte substituto"},
      {"5403", "Venda de mercadoria de terceiros sujeita a ST como contribuinte substituto"},
      {"5405", "Venda de mercadoria adquirida ou recebida de terceiros sujeita a ST (substituído)"},
      {"5411", "Devolução de compra para comercialização em operação com mercadoria sujeita a ST"},
      {"5551", "Venda de bem do ativo imobilizado"},
      {"5556", "Devolução de compra de material de uso ou consumo"},
      {"5910", "Remessa em bonificação, doação ou brinde"},
      {"5911", "Remessa de amostra grátis"},
      {"5915", "Remessa de mercadoria ou bem para conserto ou reparo"},
      {"5927", "Lançamento efetuado a título de baixa de estoque decorrente de perda, roubo ou deterioração"},
      {"5929", "Lançamento efetuado em decorrência de emissão de documento fiscal relativo a Cupom Fiscal / NFC-e"},
      {"5949", "Outra saída de mercadoria ou prestação de serviço não especificado"},
      {"6101", "Venda de produção do estabelecimento (Interestadual)"},
      {"6102", "Venda de mercadoria adquirida ou recebida de terceiros (Interestadual)"},
      {"6108", "Venda de mercadoria adquirida ou recebida de terceiros a consumidor final não contribuinte"},
      {"6201", "Devolução de compra para industrialização ou produção rural (Interestadual)"},
      {"6202", "Devolução de compra para comercialização (Interestadual)"},
      {"6401", "Venda de produção do estabelecimento sujeita a ST como contribuinte substituto (Interestadual)"},
      {"6403", "Venda de mercadoria de terceiros sujeita a ST como substituto tributário (Interestadual)"},
      {"6404", "Venda de mercadoria sujeita a ST cujo imposto já tenha sido retido anteriormente (Interestadual)"},
      {"6411", "Devolução de compra para comercialização em operação com mercadoria sujeita a ST (Interestadual)"},
      {"6551", "Venda de bem do ativo imobilizado (Interestadual)"},
      {"6910", "Remessa em bonificação, doação ou brinde (Interestadual)"},
      {"6929", "Lançamento decorrente de emissão de documento fiscal relativo a NFC-e (Interestadual)"},
      {"6949", "Outra saída de mercadoria ou prestação de serviço não especificado (Interestadual)"},
      {"7101", "Venda de produção do estabelecimento (Exterior)"},
      {"7102", "Venda de mercadoria adquirida ou recebida de terceiros (Exterior)"},
      {"1101", "Compra para industrialização ou produção rural"},
      {"1102", "Compra para comercialização"},
      {"1201", "Devolução de venda de produção do estabelecimento"},
      {"1202", "Devolução de venda de mercadoria adquirida ou recebida de terceiros"},
      {"1401", "Compra para industrialização ou produção rural em operação com mercadoria sujeita a ST"},
      {"1403", "Compra para comercialização em operação com mercadoria sujeita a ST"},
      {"1411", "Devolução de venda de mercadoria de terceiros em operação com mercadoria sujeita a ST"},
      {"1551", "Compra de bem para o ativo imobilizado"},
      {"1556", "Compra de material para uso ou consumo"},
      {"1910", "Entrada de bonificação, doação ou brinde"},
      {"1949", "Outra entrada de mercadoria ou prestação de serviço não especificada"},
      {"2101", "Compra para industrialização ou produção rural (Interestadual)"},
      {"2102", "Compra para comercialização (Interestadual)"},
      {"2201", "Devolução de venda de produção do estabelecimento (Interestadual)"},
      {"2202", "Devolução de venda de mercadoria adquirida ou recebida de terceiros (Interestadual)"},
      {"2403", "Compra para comercialização em operação com mercadoria sujeita a ST (Interestadual)"},
      {"2556", "Compra de material para uso ou consumo (Interestadual)"},
      {"2949", "Outra entrada de mercadoria não especificada (Interestadual)"},
  });
  return l;
}

// Two code sets in one table, told apart by the third column: three-digit codes are "SIMPLES", for
// companies under Simples Nacional, and two-digit codes are "NORMAL". The same situation can exist
// in both, for example ICMS already collected by substitution is 500 in one and 60 in the other.
const QList<Codigo>& icms() {
  // The differing lengths keep the sets from colliding, since "90" and "900" are distinct as text.
  // Comparing by prefix, or padding codes to one width, would blur that: "10" is a prefix of
  // "101", "102" and "103".
  static const QList<Codigo> l = lista({
      {"101", "Tributada pelo Simples Nacional com permissão de crédito", "SIMPLES"},
      {"102", "Tributada pelo Simples Nacional sem permissão de crédito", "SIMPLES"},
      {"103", "Isenção do ICMS no Simples Nacional para faixa de receita bruta", "SIMPLES"},
      {"201", "Tributada pelo Simples com permissão de crédito e cobrança do ICMS por ST", "SIMPLES"},
      {"202", "Tributada pelo Simples sem permissão de crédito e cobrança do ICMS por ST", "SIMPLES"},
      {"203", "Isenção do ICMS no Simples Nacional e com cobrança do ICMS por ST", "SIMPLES"},
      {"300", "Imune", "SIMPLES"},
      {"400", "Não tributada pelo Simples Nacional", "SIMPLES"},
      {"500", "ICMS cobrado anteriormente por substituição tributária (substituído) ou antecipação", "SIMPLES"},
      {"900", "Outros (operações não enquadradas nos códigos anteriores)", "SIMPLES"},
      {"00", "Tributada integralmente", "NORMAL"},
      {"10", "Tributada e com cobrança do ICMS por substituição tributária", "NORMAL"},
      {"20", "Com redução de base de cálculo", "NORMAL"},
      {"30", "Isenta ou não tributada e com cobrança do ICMS por substituição tributária", "NORMAL"},
      {"40", "Isenta", "NORMAL"},
      {"41", "Não tributada", "NORMAL"},
      {"50", "Suspensão", "NORMAL"},
      {"51", "Diferimento", "NORMAL"},
      {"60", "ICMS cobrado anteriormente por substituição tributária", "NORMAL"},
      {"70", "Com redução de base de cálculo e cobrança do ICMS por substituição tributária", "NORMAL"},
      {"90", "Outras", "NORMAL"},
  });
  return l;
}

// PIS and COFINS share this one list, with the third column giving the direction. Codes are unique
// only within their own table: "50" here is an entry with a right to credit, while "50" in icms()
// is a suspension, so a code has to be kept together with the catalogue it came from.
const QList<Codigo>& pisCofins() {
  // Read the direction from the column, not from the number. Codes 01 to 49 are "SAIDA" and 50 to
  // 98 are "ENTRADA", but 99 is "SAIDA" again, so a test such as code >= 50 would put 99 on the
  // wrong side.
  static const QList<Codigo> l = lista({
      {"01", "Operação Tributável com Alíquota Básica", "SAIDA"},
      {"02", "Operação Tributável com Alíquota Diferenciada", "SAIDA"},
      {"03", "Operação Tributável com Alíquota por Unidade de Medida de Produto", "SAIDA"},
      {"04", "Operação Tributável Monofásica — Revenda a Alíquota Zero", "SAIDA"},
      {"05", "Operação Tributável por Substituição Tributária", "SAIDA"},
      {"06", "Operação Tributável a Alíquota Zero", "SAIDA"},
      {"07", "Operação Isenta da Contribuição", "SAIDA"},
      {"08", "Operação sem Incidência da Contribuição", "SAIDA"},
      {"09", "Operação com Suspensão da Contribuição", "SAIDA"},
      {"49", "Outras Operações de Saída", "SAIDA"},
      {"50", "Operação com Direito a Crédito — Vinculada Exclusivamente a Receita Tributada no Mercado Interno",
       "ENTRADA"},
      {"51", "Operação com Direito a Crédito — Vinculada Exclusivamente a Receita Não-Tributada no Mercado Interno",
       "ENTRADA"},
      {"52", "Operação com Direito a Crédito — Vinculada Exclusivamente a Receita de Exportação", "ENTRADA"},
      {"60", "Crédito Presumido — Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado "
             "Interno",
       "ENTRADA"},
      {"70", "Operação de Aquisição sem Direito a Crédito", "ENTRADA"},
      {"71", "Operação de Aquisição com Isenção", "ENTRADA"},
      {"72", "Operação de Aquisição com Suspensão", "ENTRADA"},
      {"73", "Operação de Aquisição a Alíquota Zero", "ENTRADA"},
      {"74", "Operação de Aquisição sem Incidência da Contribuição", "ENTRADA"},
      {"75", "Operação de Aquisição por Substituição Tributária", "ENTRADA"},
      {"98", "Outras Operações de Entrada", "ENTRADA"},
      {"99", "Outras Operações", "SAIDA"},
  });
  return l;
}

// CEST codes with the NCM they apply to, their segment and a description. The relation is not one
// to one: NCM 22011000 appears under 0300100, 0300200 and 0300300, which differ by packaging, so
// an NCM alone can leave several candidates to choose from. The CEST code itself occurs once per
// row.
const QList<Cest>& cests() {
  // Filling the list takes several statements, but a const static needs a single initialiser, so a
  // lambda does the work and is called on the spot by the trailing parentheses. It therefore runs
  // once, under the same first-call guarantee as the other tables.
  static const QList<Cest> l = [] {
    // Local row type because CEST has four columns, one more than Linha offers.
    struct L {
      // Seven digits with the leading zero kept; "0300100" read as a number would shrink to the
      // six digits of 300100.
      const char* codigo;
      // Digits without dots, in one of three lengths: a four-digit heading, a six-digit subheading
      // or a full eight-digit code. The shorter ones stand for everything beneath them: "330720"
      // covers both 33072010 and 33072090 of ncmsEssenciais(), and comparing for equality with a
      // full code would miss them.
      const char* ncm;
      // Written out on each row because the first two digits of the CEST do not settle it: codes
      // starting with 21 are spread over "Eletrodomésticos", "Eletroeletrônicos" and "Informática
      // e telefonia".
      const char* segmento;
      const char* descricao;
    };
    // Long descriptions are split into adjacent literals that the compiler joins with nothing in
    // between, so the space before the closing quote of a piece is needed: without it "igual ou "
    // and "superior" would run together.
    static const L linhas[] = {
        {"0100100", "8407", "Autopeças", "Motores de pistão para veículos automotores"},
        {"0100200", "8408", "Autopeças", "Motores de pistão de ignição por compressão (diesel)"},
        {"0101900", "841330", "Autopeças", "Bombas de combustível, lubrificante ou líquido de arrefecimento"},
        {"0104800", "8511", "Autopeças", "Aparelhos e dispositivos elétricos de ignição ou de arranque"},
        {"0106200", "8708", "Autopeças", "Partes e acessórios dos veículos automóveis"},
        {"0200100", "2204", "Bebidas alcoólicas", "Vinhos de uvas frescas"},
        {"0200800", "2205", "Bebidas alcoólicas", "Vermutes e outros vinhos de uvas frescas aromatizados"},
        {"0200900", "220600", "Bebidas alcoólicas", "Outras bebidas fermentadas (sidra, perada, hidromel)"},
        {"0201000", "22084000", "Bebidas alcoólicas", "Cachaça e caninha (rum e outras aguardentes de cana)"},
        {"0201800", "220830", "Bebidas alcoólicas", "Uísques"},
        {"0202000", "22082000", "Bebidas alcoólicas", "Aguardentes de vinho ou de bagaço de uvas (conhaque, brandy)"},
        {"0202200", "22086000", "Bebidas alcoólicas", "Vodca"},
        {"0300100", "22011000", "Cervejas, Refrigerantes e Águas",
         "Água mineral, gasosa ou não, ou potável, naturais, em garrafa de vidro, retornável ou não"},
        {"0300200", "22011000", "Cervejas, Refrigerantes e Águas",
         "Água mineral, gasosa ou não, ou potável, naturais, em embalagem com capacidade igual ou superior a 5 litros"},
        {"0300300", "22011000", "Cervejas, Refrigerantes e Águas",
         "Água mineral, gasosa ou não, ou potável, naturais, em embalagem de vidro descartável"},
        {"0300700", "22021000", "Cervejas, Refrigerantes e Águas",
         "Refrigerantes em garrafa com capacidade igual ou "
         "superior a 600 ml"},
        {"0300800", "22021000", "Cervejas, Refrigerantes e Águas", "Refrigerantes em lata de até 360 ml"},
        {"0301000", "22030000", "Cervejas, Refrigerantes e Águas",
         "Cerveja de malte, inclusive chope, em garrafa de "
         "vidro retornável"},
        {"0301100", "22030000", "Cervejas, Refrigerantes e Águas", "Cerveja de malte, inclusive chope, em lata"},
        {"0301200", "22029900", "Cervejas, Refrigerantes e Águas",
         "Bebidas energéticas em embalagem com capacidade "
         "inferior a 600 ml"},
        {"0301300", "22029900", "Cervejas, Refrigerantes e Águas",
         "Bebidas hidroeletrolíticas (isotônicas) e "
         "energéticas"},
        {"0400100", "24022000", "Cigarros e tabaco", "Cigarros que contenham tabaco"},
        {"0600100", "27101259", "Combustíveis e lubrificantes", "Gasolina automotiva"},
        {"0600200", "27101921", "Combustíveis e lubrificantes", "Querosene de aviação"},
        {"0600600", "27111910", "Combustíveis e lubrificantes",
         "Gás Liquefeito de Petróleo (GLP) envasado em botijão de 13 kg"},
        {"0600700", "22071090", "Combustíveis e lubrificantes", "Álcool etílico não desnaturado para fins carburantes"},
        {"1000100", "25232910", "Materiais de construção", "Cimento Portland"},
        {"1000900", "6907", "Materiais de construção",
         "Ladrilhos e placas de cerâmica para pavimentação ou "
         "revestimento"},
        {"1001400", "3208", "Materiais de construção", "Tintas e vernizes à base de polímeros em meio não aquoso"},
        {"1001500", "3209", "Materiais de construção", "Tintas e vernizes à base de polímeros em meio aquoso"},
        {"1100100", "34011900", "Materiais de limpeza", "Sabões de toucador e para lavar roupa em barras"},
        {"1100200", "34025000", "Materiais de limpeza", "Detergentes e preparações para lavagem"},
        {"1100300", "34025000", "Materiais de limpeza", "Sabão em pó e líquido para lavar roupas"},
        {"1100500", "38089419", "Materiais de limpeza", "Desinfetantes e água sanitária"},
        {"1100700", "38099190", "Materiais de limpeza", "Amaciantes e alvejantes de roupas"},
        {"1300100", "3003", "Medicamentos",
         "Medicamentos de referência, misturas não acondicionadas para venda a "
         "retalho"},
        {"1300200", "3004", "Medicamentos", "Medicamentos em doses ou acondicionados para venda a retalho"},
        {"1700100", "04012010", "Produtos alimentícios", "Leite UHT (longa vida) em recipiente de até 2 litros"},
        {"1700400", "0402", "Produtos alimentícios", "Leite em pó, em blocos ou grânulos"},
        {"1700500", "04029900", "Produtos alimentícios", "Leite condensado"},
        {"1700600", "04031000", "Produtos alimentícios", "Iogurte e leite fermentado"},
        {"1701600", "0406", "Produtos alimentícios",
         "Queijos de qualquer tipo (mussarela, prato, minas, parmesão, "
         "etc.)"},
        {"1702500", "15079011", "Produtos alimentícios", "Óleo de soja refinado em recipiente de até 5 litros"},
        {"1703000", "16010000", "Produtos alimentícios", "Enchidos (embutidos) e produtos semelhantes, de carne"},
        {"1704600", "19021900", "Produtos alimentícios", "Massas alimentícias não cozidas nem recheadas"},
        {"1704700", "19023000", "Produtos alimentícios", "Massas alimentícias instantâneas (macarrão instantâneo)"},
        {"1705300", "19053100", "Produtos alimentícios", "Bolachas e biscoitos adicionados de edulcorante"},
        {"1706000", "20052000", "Produtos alimentícios", "Batata frita, inclusive em flocos"},
        {"1706900", "21032010", "Produtos alimentícios", "Catchup (ketchup)"},
        {"1707000", "21039021", "Produtos alimentícios", "Maionese"},
        {"1708800", "18063210", "Produtos alimentícios", "Chocolate em barras, tabletes ou blocos, não recheados"},
        {"2000100", "330300", "Perfumaria e higiene", "Perfumes (extratos) e águas-de-colônia"},
        {"2000600", "33049990", "Perfumaria e higiene", "Cremes de beleza, cremes nutritivos e loções tônicas"},
        {"2001400", "33051000", "Perfumaria e higiene", "Xampus para o cabelo"},
        {"2001600", "33059000", "Perfumaria e higiene", "Condicionadores e outras preparações capilares"},
        {"2002000", "33061000", "Perfumaria e higiene", "Dentifrícios (cremes dentais)"},
        {"2002200", "330720", "Perfumaria e higiene", "Desodorantes corporais e antiperspirantes"},
        {"2002700", "34011190", "Perfumaria e higiene", "Sabonetes de toucador em barras, pedaços ou figuras"},
        {"2002800", "34012010", "Perfumaria e higiene", "Sabonetes de toucador sob outras formas"},
        {"2004800", "96032100", "Perfumaria e higiene", "Escovas de dentes"},
        {"2100100", "84181000", "Eletrodomésticos", "Combinações de refrigeradores e congeladores (freezers)"},
        {"2101300", "84501100", "Eletrodomésticos", "Máquinas de lavar roupa, inteiramente automáticas"},
        {"2102800", "85165000", "Eletrodomésticos", "Fornos de micro-ondas"},
        {"2105300", "85287200", "Eletroeletrônicos", "Televisores em cores"},
        {"2106300", "85171300", "Informática e telefonia", "Telefones inteligentes (smartphones) e celulares"},
        {"2106400", "84713012", "Informática e telefonia", "Computadores portáteis (notebooks, tablets)"},
        {"2106800", "84719012", "Informática e telefonia",
         "Terminais e periféricos para processamento de dados e pontos de venda (PDV)"},
    };
    QList<Cest> out;
    for (const L& x : linhas) {
      // The values are matched by position and all four are strings, so swapping two of them would
      // still compile and quietly put, say, the segment where the NCM belongs. Keep this order in
      // step with the columns of L.
      out.append({QString::fromUtf8(x.codigo), QString::fromUtf8(x.ncm), QString::fromUtf8(x.segmento),
                  QString::fromUtf8(x.descricao)});
    }
    return out;
  }();
  return l;
}

// Everyday retail products under full eight-digit NCM codes, the small stock that
// restaurarNcmsEssenciais falls back on. The leading zero matters for the chapter, which is the
// first two digits: "02013000" belongs to chapter 02, but without its zero it would seem to start
// with 20.
const QList<Codigo>& ncmsEssenciais() {
  // These 52 rows are far below the 1,000 codes in force that atualizarTabelasOficiais names as
  // its limit, so a database holding only them still counts as due for the complete table; growing
  // this list past that number would defeat the test. The order is only roughly ascending
  // (21039021 precedes 21032010, and chapter 30 follows 48), so sort before relying on it.
  static const QList<Codigo> l = lista({
      {"02013000", "Carnes de animais da espécie bovina, desossadas, frescas ou refrigeradas"},
      {"02071419", "Pedaços não desossados de galos e galinhas, congelados"},
      {"03028990", "Outros peixes frescos ou refrigerados"},
      {"04012010", "Leite UHT (Ultra High Temperature)"},
      {"04029900", "Leite e creme de leite concentrados, adicionados de açúcar (leite condensado)"},
      {"04061010", "Queijo mozarela"},
      {"04072100", "Ovos frescos de aves da espécie Gallus domesticus"},
      {"07020000", "Tomates, frescos ou refrigerados"},
      {"07031019", "Cebolas, frescas ou refrigeradas"},
      {"07133399", "Feijão comum (Phaseolus vulgaris), seco, em grão"},
      {"08039000", "Bananas frescas ou secas"},
      {"08051000", "Laranjas frescas ou secas"},
      {"09012100", "Café torrado, não descafeinado"},
      {"10063021", "Arroz semibranqueado ou branqueado, parboilizado, polido ou brunido"},
      {"11010010", "Farinha de trigo"},
      {"15079011", "Óleo de soja refinado, em recipientes com capacidade inferior ou igual a 5 l"},
      {"17019900", "Outros açúcares de cana ou de beterraba, no estado sólido"},
      {"18063110", "Chocolate e preparações com cacau, recheados, em tabletes ou barras"},
      {"19021900", "Massas alimentícias não cozidas, nem recheadas, nem preparadas de outro modo"},
      {"19053100", "Bolachas e biscoitos, adicionados de edulcorante"},
      {"19059090", "Outros produtos de padaria, pastelaria ou da indústria de bolachas e biscoitos"},
      {"20097900", "Suco (sumo) de maçã, não fermentado"},
      {"21039021", "Maionese"},
      {"21032010", "Ketchup"},
      {"21041011", "Preparações para caldos e sopas, em tabletes ou cubos"},
      {"22011000", "Águas minerais e águas gaseificadas"},
      {"22021000", "Águas, incluindo minerais, adicionadas de açúcar, aromatizadas ou refrigerantes"},
      {"22029900", "Outras bebidas não alcoólicas"},
      {"22030000", "Cervejas de malte"},
      {"22042100", "Vinhos em recipientes de capacidade não superior a 2 l"},
      {"22084000", "Rum e outras aguardentes provenientes da cana-de-açúcar (cachaça)"},
      {"33051000", "Xampus"},
      {"33059000", "Outras preparações capilares"},
      {"33061000", "Dentifrícios"},
      {"33072010", "Desodorantes corporais e antiperspirantes, líquidos"},
      {"33072090", "Outros desodorantes corporais e antiperspirantes"},
      {"34011190", "Sabões e produtos tensoativos de toucador, em barras"},
      {"34012010", "Sabões sob outras formas, de toucador"},
      {"34025000", "Preparações tensoativas, para lavagem e de limpeza, acondicionadas para venda a retalho"},
      {"38089419", "Outros desinfetantes"},
      {"48181000", "Papel higiênico"},
      {"48182000", "Lenços, incluindo os de desmaquiagem, e toalhas de mão, de papel"},
      {"30049099", "Outros medicamentos em doses ou acondicionados para venda a retalho"},
      {"30059090", "Outros algodões, gazes, ataduras e artigos análogos"},
      {"84713012", "Máquinas automáticas para processamento de dados, portáteis, de peso não superior a 3,5 kg"},
      {"84719012", "Terminais e periféricos para processamento de dados e pontos de venda (PDV)"},
      {"85044010", "Carregadores de acumuladores"},
      {"85171300", "Telefones inteligentes (smartphones)"},
      {"85287200", "Outros aparelhos receptores de televisão, a cores"},
      {"85444200", "Outros condutores elétricos, munidos de peças de conexão, para tensão não superior a 1.000 V"},
      {"96032100", "Escovas de dentes, incluindo as escovas para dentaduras"},
      {"96081000", "Canetas esferográficas"},
  });
  return l;
}

}  // namespace CatalogosFiscaisEmbutidos
