// The help centre's official catalogue: ten categories and ten guided articles.
#include <QDateTime>

#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/utils/log.h"
#include "repositories/ajuda_repository.h"

namespace {

// The fields are filled by position from the table in semearCatalogoOficial. Four of them are
// const char*, so swapping two here still compiles and puts, say, the name in the description
// column. The literals become QString only when a row is inserted.
struct CategoriaSemente {
  // listarCategorias sorts by this number in ascending order and falls back on the name when two
  // are equal.
  int ordem;
  // Primary key of ajuda_categorias and the text that artigo() takes as its categoria. A changed
  // id has to change in those calls too, or listarArtigosPorCategoria finds nothing for it.
  const char* id;
  const char* nome;
  const char* descricao;
  // The icon's name as plain text. The column is NOT NULL, so each category needs one; two of them
  // share the same icon.
  const char* icone;
};

// The step number comes from the caller and is not counted here, so a step put in the middle means
// renumbering those after it. A step with a control but no tip has to pass nullptr for dica: left
// out, the control's name would land in the tip.
AjudaEtapaModel etapa(int n, const char* titulo, const char* texto, const char* dica = nullptr,
                      const char* controle = nullptr) {
  AjudaEtapaModel e;
  e.numero = n;
  e.titulo = QString::fromUtf8(titulo);
  e.texto = QString::fromUtf8(texto);
  // Only a given tip or control is assigned; otherwise the field stays as the model creates it.
  if (dica) e.dica = QString::fromUtf8(dica);
  if (controle) e.controle = QString::fromUtf8(controle);
  return e;
}

// The three texts are what the user sees, its cause and the remedy, and they fill the model by
// position. All are strings, so a changed order here or in the model would compile and show them
// under the wrong heading.
AjudaProblemaModel problema(const char* p, const char* c, const char* s) {
  return {QString::fromUtf8(p), QString::fromUtf8(c), QString::fromUtf8(s)};
}

// Keeps the order of the literals, which is the order of the tips and preparations. The conversion
// is fromUtf8 because the texts carry accents.
QStringList textos(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* t : l) out << QString::fromUtf8(t);
  return out;
}

// Sets only the identity, the place in the program and the starting counters; the caller fills in
// the texts, steps, problems, links and keywords. The two last arguments are both int, so
// exchanging them compiles: the views come first, then the positive votes, which are the smaller
// number throughout this catalogue.
AjudaArtigoModel artigo(const char* id, const char* categoria, const char* titulo, const char* modulo, const char* rota,
                        int visualizacoes, int positivos) {
  AjudaArtigoModel a;
  a.id = QString::fromUtf8(id);
  a.categoriaId = QString::fromUtf8(categoria);
  a.titulo = QString::fromUtf8(titulo);
  // The key of the module and the route below each have an index on ajuda_artigos. The key's
  // column is NOT NULL, so an article always needs a module.
  a.moduloKey = QString::fromUtf8(modulo);
  a.rotaRelacionada = QString::fromUtf8(rota);
  // The counters do not start at zero, so listarMaisAcessados has an order from the first day: 98,
  // 92, 84, 77 and so on. registrarVisualizacao adds one to the starting number at each reading.
  a.visualizacoes = visualizacoes;
  a.feedbackPositivo = positivos;
  return a;
}

// One variable serves all the articles. Each assignment from artigo() replaces the whole object,
// so no tip or step is carried over from the article before, and out << a keeps a copy that later
// changes do not touch. An article not appended before the next assignment is lost. The order here
// is not the order on screen, since the listing queries sort for themselves.
QList<AjudaArtigoModel> artigosOficiais() {
  QList<AjudaArtigoModel> out;

  auto a =
      artigo("como-cadastrar-produto", "produtos", "Como cadastrar um produto", "produtos", "cad_produtos", 45, 38);
  a.descricao =
      QStringLiteral("Aprenda a cadastrar uma mercadoria com preço, custo e código de barras para vendê-la no PDV.");
  // The menu path is searched as well: a term found in it is worth 3 points in pontuar, the lowest
  // of the four weights.
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Produtos → Produtos");
  a.antesDeComecar = textos({"Tenha em mãos o código de barras (EAN) da embalagem, se houver.",
                             "Saiba o preço de custo e o preço de venda desejado.",
                             "Crie antes a categoria do produto, se ela ainda não existir."});
  // F2 depends on the screen: here it opens a new product, while in como-fazer-venda-pdv it
  // searches by name. A change of shortcut in one screen therefore touches only that article's
  // text.
  a.passoAPasso = {
      etapa(1, "Abra o cadastro", "No menu lateral, abra Produtos e clique em \"Novo Produto\" (ou tecle F2).",
            "A tecla F2 abre um novo cadastro em qualquer lista de produtos.", "Novo Produto (F2)"),
      etapa(2, "Informe a descrição e o código",
            "Digite a descrição como ela deve sair no cupom e leia o código de barras no campo \"Código de barras\".",
            nullptr, "Código de barras"),
      etapa(3, "Defina custo e preço", "Preencha o preço de custo e o preço de venda; a margem é calculada sozinha.",
            "Se preferir, digite a margem desejada e o preço de venda é sugerido."),
      etapa(4, "Escolha a categoria e a unidade",
            "Selecione a categoria e a unidade de venda (UN, KG, CX...) do produto."),
      etapa(5, "Salve",
            "Clique em \"Cadastrar Produto\" (Ctrl+S). A mensagem de sucesso confirma que o produto foi gravado.",
            nullptr, "Cadastrar Produto (Ctrl+S)")};
  a.resultadoEsperado =
      QStringLiteral("O produto aparece na lista e já pode ser vendido no PDV pelo código de barras ou pela busca.");
  a.dicas = textos({"Use descrições curtas e padronizadas: facilitam a busca no caixa.",
                    "Revise os dados fiscais (NCM e CFOP) antes de emitir notas com o produto."});
  // The escaped quotes are part of the stored text and mark a message shown to the user; a problem
  // without them is a situation described in plain words.
  a.problemasComuns = {
      problema("\"Já existe um produto com este código de barras\"", "O EAN informado pertence a outro cadastro.",
               "Pesquise o código na lista de produtos e edite o cadastro existente."),
      problema("O produto não aparece no PDV", "O cadastro está inativo ou não foi salvo.",
               "Abra o produto, marque-o como ativo e salve novamente.")};
  a.artigosRelacionadosIds =
      textos({"como-configurar-pesagem-pdv", "como-configurar-etiqueta-balanca", "como-fazer-venda-pdv"});
  // Keywords are written in lower case and without accents, and they catch what the texts miss. A
  // search for preco finds nothing in this title, description or menu path, where the word is
  // written preço, and gets its 10 points from the keyword alone.
  a.palavrasChave =
      textos({"cadastrar produto", "novo produto", "preco", "custo", "codigo de barras", "ean", "mercadoria"});
  out << a;

  a = artigo("como-configurar-pesagem-pdv", "produtos", "Como configurar produto para pesagem no PDV", "produtos",
             "cad_produtos", 52, 49);
  a.descricao = QStringLiteral("Configure um produto vendido por quilo para que o PDV leia o peso da balança.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Produtos → Produtos → Editar produto");
  a.antesDeComecar = textos({"O produto já deve estar cadastrado.", "A balança do terminal deve estar configurada."});
  // Steps 2 and 3 are two separate settings, the KG unit and the weighable option. The problem
  // listed below deals only with the unit.
  a.passoAPasso = {
      etapa(1, "Abra o produto",
            "Na lista de produtos, localize o item vendido a quilo e clique na sua linha para abrir o cadastro."),
      etapa(2, "Mude a unidade para KG", "No campo \"Unidade\", escolha KG.", nullptr, "Unidade: KG"),
      etapa(3, "Marque a pesagem", "Ative a opção de produto pesável para que o PDV peça o peso ao vender."),
      etapa(4, "Salve e teste", "Salve o cadastro e faça uma venda de teste no PDV com a mercadoria na balança.")};
  a.resultadoEsperado = QStringLiteral("Ao lançar o produto no PDV, o peso da balança entra como quantidade.");
  a.dicas = textos({"Confira o preço por quilo: é ele que multiplica o peso lido."});
  a.problemasComuns = {problema("O PDV pede a quantidade em vez do peso", "A unidade do produto não é KG.",
                                "Edite o produto, escolha a unidade KG e salve.")};
  // The links hold article ids, not titles, so a title can be reworded freely while a renamed id
  // has to be followed up in each list that names it.
  a.artigosRelacionadosIds = textos({"como-vender-produto-pesado", "como-configurar-balanca-terminal"});
  a.palavrasChave = textos({"pesagem", "pesar no pdv", "balanca", "quilo", "kg", "hortifruti", "acougue"});
  out << a;

  a = artigo("como-configurar-etiqueta-balanca", "produtos", "Como configurar produto com etiqueta de balança",
             "produtos", "cad_produtos", 33, 29);
  a.descricao = QStringLiteral(
      "Ligue o código da balança etiquetadora ao produto para ler as etiquetas de peso ou preço no caixa.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Produtos → Produtos → Editar produto");
  a.antesDeComecar = textos({"Saiba o código do produto programado na balança etiquetadora.",
                             "Confirme com o fornecedor da balança se a etiqueta traz peso ou preço."});
  // The label carries the code programmed in the scale and not the product's ordinary EAN, which
  // is why step 2 fills a field of its own. A difference between the two codes is the cause given
  // in the problem below.
  a.passoAPasso = {
      etapa(1, "Abra o produto",
            "Na lista de produtos, localize a mercadoria e clique na sua linha para abrir o cadastro."),
      etapa(2, "Informe o código de balança",
            "Preencha o campo \"Código do Produto na Balança\" com o código programado na etiquetadora.", nullptr,
            "Código do Produto na Balança"),
      etapa(3, "Confira a unidade", "Mantenha a unidade KG para etiquetas de peso.", nullptr, "Unidade: KG"),
      etapa(4, "Salve e leia uma etiqueta", "Salve e leia uma etiqueta no PDV para conferir produto, peso e valor.")};
  a.resultadoEsperado = QStringLiteral("A etiqueta lida no PDV lança o produto com o peso ou o valor impresso nela.");
  // EAN prefixes 20 to 29 are set aside for codes used inside a shop, so a first digit of 2 tells
  // a scale label from a manufacturer's code.
  a.dicas = textos({"Etiquetas de balança começam com o dígito 2: o EAN comum não é confundido com elas."});
  a.problemasComuns = {problema("\"Produto não encontrado\" ao ler a etiqueta",
                                "O código de balança do cadastro difere do programado na etiquetadora.",
                                "Confira o código na balança e corrija o cadastro do produto.")};
  a.artigosRelacionadosIds = textos({"como-ler-etiquetas-balanca-pdv", "como-configurar-empresa-filiais"});
  // A search for kg also looks for the terms that termosDaBusca adds. Here etiqueta earns 15 in
  // the title, 10 in the keywords and 5 in the description, and another added term earns 10 in the
  // keywords: 40 points, against 35 for como-configurar-pesagem-pdv, which does hold the keyword
  // kg.
  a.palavrasChave = textos({"etiqueta", "codigo de balanca", "acougue", "padaria", "prix", "filizola", "ean 2"});
  out << a;

  // 98 is the highest starting count, so a blank search opens with this article until another one
  // overtakes it.
  a = artigo("como-fazer-venda-pdv", "vendas-pdv", "Como fazer uma venda rápida no PDV", "pdv", "vendas_pdv", 98, 91);
  a.descricao =
      QStringLiteral("Passe os produtos, receba o pagamento e finalize uma venda no balcão em poucos segundos.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Vendas → PDV");
  a.antesDeComecar = textos({"O caixa do turno deve estar aberto.", "Os produtos devem estar cadastrados."});
  // The sample code in step 2 is a well-formed EAN-13. With weights 1 and 3 its first twelve
  // digits give 36 + 99 = 135, and 5 more reach 140, so the check digit is 5. Keep it valid if the
  // example changes.
  a.passoAPasso = {
      etapa(1, "Leia os produtos", "Leia o código de barras de cada item ou digite o código e tecle Enter.", nullptr,
            "Campo de código"),
      etapa(2, "Ajuste quantidades", "Para vários itens iguais, digite a quantidade seguida de * antes do código.",
            "Exemplo: 3*7891234567895 lança três unidades."),
      etapa(3, "Procure pelo nome", "Sem código à mão, tecle F2 e procure o produto pelo nome."),
      etapa(4, "Finalize", "Tecle F10 para ir ao pagamento.", nullptr, "F10"),
      etapa(5, "Receba",
            "Escolha a forma de pagamento, informe o valor recebido e confirme; o troco aparece na tela.")};
  a.resultadoEsperado =
      QStringLiteral("A venda é gravada, o cupom é emitido e o PDV fica pronto para o próximo cliente.");
  a.dicas = textos({"F7 guarda a venda em espera para atender outro cliente.",
                    "Um item lançado errado sai da lista com a tecla Delete."});
  // This is the first preparation above seen from the other side: the message appears when the
  // shift was not opened.
  a.problemasComuns = {problema("\"Abra o caixa antes de vender\"", "O turno do caixa não foi aberto.",
                                "Abra o caixa informando o fundo de troco e repita a leitura.")};
  a.artigosRelacionadosIds =
      textos({"como-vender-produto-pesado", "como-receber-pagamentos-pdv", "como-cancelar-venda-pdv"});
  // pontuar does not read the steps, tips or problems. F10 is named in step 4, yet a search for
  // f10 finds this article only through the keyword, so a word that appears only in the steps
  // needs a place in this list.
  a.palavrasChave = textos({"venda", "pdv", "caixa", "atendimento", "passar compra", "finalizar", "f10"});
  out << a;

  a = artigo("como-vender-produto-pesado", "vendas-pdv", "Como vender produto por peso na balança", "pdv", "vendas_pdv",
             84, 79);
  a.descricao = QStringLiteral("Venda frutas, carnes e outros itens a quilo com o peso lido direto da balança.");
  // The only path of the catalogue that starts at the checkout and not in the side menu. A search
  // for frente de caixa gets 3 points from it, and 3 more for the added term pdv.
  a.ondeEncontrar = QStringLiteral("Frente de Caixa (PDV) → Selecionar mercadoria a quilo");
  a.antesDeComecar = textos({"A balança deve estar configurada no terminal.", "O produto deve ter a unidade KG."});
  // The order matters at the counter: the weight has to settle before the product is entered,
  // because an unstable or zero reading is refused, as the tip in step 3 says.
  a.passoAPasso = {etapa(1, "Coloque a mercadoria na balança", "Aguarde o peso estabilizar no visor."),
                   etapa(2, "Lance o produto", "Leia ou digite o código do produto vendido a quilo."),
                   etapa(3, "Confira o peso", "O PDV mostra o peso lido e o valor calculado.",
                         "Peso instável ou zero não é aceito: reposicione a mercadoria."),
                   etapa(4, "Confirme", "Tecle Enter para lançar o item com o peso.", nullptr, "Enter")};
  a.resultadoEsperado = QStringLiteral("O item entra na venda com o peso exato e o valor por quilo.");
  a.dicas = textos({"Tire a tara da embalagem na balança antes de pesar."});
  a.problemasComuns = {problema("\"Balança não respondeu\"", "Cabo solto ou porta serial errada na configuração.",
                                "Confira o cabo e a porta em Configurações do terminal e teste a comunicação.")};
  a.artigosRelacionadosIds = textos({"como-fazer-venda-pdv", "como-configurar-balanca-terminal"});
  a.palavrasChave = textos({"pesar", "balanca pdv", "hortifruti", "captura de peso", "toledo", "filizola"});
  out << a;

  a = artigo("como-abrir-fechar-caixa", "caixa", "Como abrir e fechar o caixa (Turnos)", "caixa", "fin_caixa", 77, 73);
  a.descricao = QStringLiteral("Abra o turno com o fundo de troco e feche-o conferindo o dinheiro da gaveta.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Financeiro → Caixa");
  a.antesDeComecar = textos({"Separe e conte o fundo de troco antes de abrir o turno."});
  // The shift is opened in the PDV, although the menu path and the route of this article lead to
  // the cash screen under Financeiro.
  a.passoAPasso = {etapa(1, "Abra o caixa", "No PDV, informe o valor do fundo de troco e confirme a abertura.", nullptr,
                         "Abrir Caixa"),
                   etapa(2, "Registre suprimentos e sangrias",
                         "Durante o turno, lance cada entrada ou retirada de dinheiro com o motivo."),
                   etapa(3, "Conte a gaveta",
                         "No fechamento, conte as notas e moedas e informe os valores de cada forma de pagamento."),
                   etapa(4, "Feche o turno", "Confira a diferença, explique-a se houver e confirme o fechamento.")};
  a.resultadoEsperado = QStringLiteral("O turno fica fechado com o relatório de conferência e a diferença registrada.");
  a.dicas = textos({"Faça sangrias ao longo do dia para manter pouco dinheiro na gaveta."});
  a.problemasComuns = {problema("Diferença no fechamento", "Troco errado, venda sem registro ou sangria não lançada.",
                                "Revise as movimentações do turno e registre a justificativa no fechamento.")};
  // Links go one way. como-fazer-venda-pdv does not list this article, and nothing here adds the
  // way back.
  a.artigosRelacionadosIds = textos({"como-fazer-venda-pdv"});
  // A search for caixa gives this article 48 points: 15 for the title, 10 for the keywords and 3
  // for the path, plus 10 each for the added terms sangria and suprimento found among the
  // keywords. como-fazer-venda-pdv follows with 38.
  a.palavrasChave = textos(
      {"abrir caixa", "fechar caixa", "fundo de troco", "conferencia", "quebra de caixa", "suprimento", "sangria"});
  out << a;

  // Category, module and route are independent values: the article is shown under equipamentos,
  // belongs to the module configuracoes and points to the route of the terminals screen.
  a = artigo("como-configurar-balanca-terminal", "equipamentos", "Como configurar a balança serial no terminal",
             "configuracoes", "conf_terminais_equipamentos", 92, 88);
  a.descricao = QStringLiteral("Ligue a balança serial ao computador do caixa e teste a leitura do peso.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Configurações → Terminais e Equipamentos");
  a.antesDeComecar = textos({"A balança deve estar ligada ao computador pelo cabo serial ou USB-serial.",
                             "Saiba a marca e o modelo da balança."});
  // The test comes before saving so that a wrong port or model shows up while the settings are
  // still open.
  a.passoAPasso = {
      etapa(1, "Abra os equipamentos do terminal",
            "Em Configurações, abra Terminais e Equipamentos e escolha este terminal."),
      etapa(2, "Escolha o modelo", "Selecione a marca e o modelo da balança na lista.", nullptr, "Modelo da balança"),
      etapa(3, "Informe a porta", "Escolha a porta serial em que o cabo está ligado."),
      etapa(4, "Teste a comunicação", "Coloque um peso na balança e clique em \"Testar Pesagem\".", nullptr,
            "Testar Pesagem"),
      etapa(5, "Salve", "Com o peso lido corretamente, salve a configuração do terminal.")};
  a.resultadoEsperado = QStringLiteral("O teste mostra o peso da balança e o PDV passa a lê-lo nas vendas a quilo.");
  // A serial line gives no usable data unless both ends agree on speed and parity, which is also
  // the cause named in the problem below.
  a.dicas = textos({"Velocidade e paridade devem ser as mesmas programadas na balança."});
  a.problemasComuns = {problema("O teste não lê peso", "Porta ou velocidade (baud rate) diferentes das da balança.",
                                "Confira a porta e os parâmetros no manual da balança e teste de novo.")};
  a.artigosRelacionadosIds = textos({"como-vender-produto-pesado", "como-configurar-pesagem-pdv"});
  a.palavrasChave =
      textos({"configurar balanca", "porta com", "toledo prix", "filizola platina", "baud rate", "serial", "win32"});
  out << a;

  a = artigo("como-emitir-nfce-contingencia", "fiscal", "Como emitir NFC-e e tratar contingência offline", "fiscal",
             "fiscal_docs_geral", 71, 67);
  a.descricao = QStringLiteral("Entenda a emissão da NFC-e no PDV e o envio das notas emitidas sem internet.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Fiscal → Documentos Fiscais");
  a.antesDeComecar = textos({"O certificado digital A1 e o CSC devem estar configurados.",
                             "A NFC-e deve estar ativada nas configurações fiscais."});
  // Steps 2 and 3 belong together: a note issued offline lets the sale go on but still has to be
  // transmitted later, and step 4 checks that it was authorised.
  a.passoAPasso = {
      etapa(1, "Venda normalmente", "Ao finalizar a venda, o PDV emite a NFC-e e imprime o DANFE."),
      etapa(2, "Sem internet, siga vendendo",
            "Se a SEFAZ não responder, a nota sai em contingência offline e a venda continua."),
      etapa(3, "Transmita as pendentes",
            "Em Documentos Fiscais, clique em \"Enviar Pendências Agora\" quando a internet voltar.", nullptr,
            "Enviar Pendências Agora"),
      etapa(4, "Confira o retorno", "Verifique se todas as notas ficaram autorizadas e trate as rejeitadas.")};
  a.resultadoEsperado =
      QStringLiteral("Todas as NFC-e ficam autorizadas pela SEFAZ, inclusive as emitidas em contingência.");
  // The 24 hours are text for the reader; no code here counts them, so a change in the rule has to
  // be made by hand.
  a.dicas = textos({"Notas em contingência devem ser transmitidas em até 24 horas."});
  a.problemasComuns = {problema("Nota rejeitada", "Dados fiscais do produto ou do cliente incorretos.",
                                "Leia o motivo da rejeição, corrija o cadastro e transmita de novo.")};
  a.artigosRelacionadosIds = textos({"como-fazer-venda-pdv"});
  // The hyphen counts in the search. The title and description write NFC-e, so a search for nfce
  // is answered by the keyword without the hyphen, for 10 points.
  a.palavrasChave = textos({"nfce", "cupom fiscal", "contingencia", "sefaz", "sem internet", "qr code", "tpemis 9"});
  out << a;

  a = artigo("como-importar-xml-compras", "estoque-compras", "Como dar entrada em mercadorias por XML (5 etapas)",
             "estoque", "entrada_importar", 63, 58);
  a.descricao = QStringLiteral("Importe o XML da NF-e do fornecedor e dê entrada no estoque em cinco etapas.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Estoque → Entrada de Mercadorias");
  a.antesDeComecar = textos({"Tenha o arquivo XML da NF-e de compra enviado pelo fornecedor."});
  // The title says 5 etapas and the description cinco etapas, so adding or removing a step means
  // changing both.
  a.passoAPasso = {
      etapa(1, "Escolha o XML", "Clique em importar e selecione o arquivo XML da nota."),
      etapa(2, "Confira o fornecedor", "Confirme os dados do fornecedor; um fornecedor novo é cadastrado na hora."),
      etapa(3, "Relacione os produtos", "Ligue cada item da nota a um produto seu (de-para) ou cadastre-o.", nullptr,
            "De-para"),
      etapa(4, "Revise custos e quantidades", "Confira as quantidades e os custos que entrarão no estoque."),
      etapa(5, "Conclua a entrada", "Confirme para lançar o estoque e as contas a pagar da nota.")};
  a.resultadoEsperado = QStringLiteral("O estoque e os custos são atualizados e a nota fica registrada nas entradas.");
  a.dicas = textos({"O de-para fica guardado: na próxima nota do mesmo fornecedor os itens já vêm ligados."});
  a.problemasComuns = {problema("\"Nota destinada a outro CNPJ\"", "O XML não foi emitido para a sua empresa.",
                                "Confira o destinatário da nota com o fornecedor.")};
  a.artigosRelacionadosIds = textos({"como-cadastrar-produto"});
  // A search for nota finds this article without the word being in any field searched: the added
  // term xml earns 15 in the title, 10 in the keywords and 5 in the description, and nfe earns 10
  // in the keywords, 40 in all.
  a.palavrasChave = textos({"entrada xml", "importar nfe", "fornecedor", "estoque", "de-para", "compras"});
  out << a;

  a = artigo("como-vender-fiado-clientes", "clientes", "Como cadastrar clientes e vender a prazo (Fiado)", "clientes",
             "cad_clientes", 59, 55);
  a.descricao =
      QStringLiteral("Cadastre o cliente com limite de crédito e venda a prazo, recebendo depois no contas a receber.");
  a.ondeEncontrar = QStringLiteral("Menu Lateral → Cadastros → Clientes");
  a.antesDeComecar = textos({"Combine com o cliente o limite de crédito e o prazo de pagamento."});
  // The steps cross three screens: the customer is registered in Clientes, the sale is made in the
  // PDV and the payment is settled in Contas a Receber. The route of the article covers only the
  // first.
  a.passoAPasso = {
      etapa(1, "Cadastre o cliente", "Em Clientes, clique em \"Novo Cliente\" e preencha nome, CPF e telefone."),
      etapa(2, "Defina o limite", "Informe o limite de crédito do cliente e salve."),
      etapa(3, "Venda a prazo", "No PDV, identifique o cliente e escolha a forma de pagamento a prazo."),
      etapa(4, "Receba depois", "Quando o cliente pagar, baixe a conta em Financeiro → Contas a Receber.")};
  a.resultadoEsperado = QStringLiteral("A venda fica em aberto no nome do cliente até o recebimento.");
  a.dicas = textos({"Acompanhe os vencidos no contas a receber antes de liberar nova compra a prazo."});
  // The limit in this message is the one set in step 2; what counts is the part still available
  // after the customer's open purchases.
  a.problemasComuns = {problema("\"Limite de crédito excedido\"", "A compra passa do limite disponível do cliente.",
                                "Receba parte do saldo em aberto ou ajuste o limite no cadastro.")};
  a.artigosRelacionadosIds = textos({"como-fazer-venda-pdv"});
  // A search for caderneta earns 10 points for the word itself and 58 for the added terms: cliente
  // 23, receber 15, crediario 10 and limite de credito 10.
  a.palavrasChave = textos({"fiado", "a prazo", "caderneta", "limite de credito", "contas a receber", "crediario"});
  out << a;

  return out;
}

}  // namespace

// Called by inicializarTabelas when there is no category, with the tables already made. It writes
// through the executor it receives and not through db(), so the rows go to the database that was
// just checked.
void AjudaRepository::semearCatalogoOficial(DatabaseExecutor& db) {
  // The order shown comes from the stored number and not from the position in this array. Three
  // categories, primeiros-passos, financeiro and configuracoes, start without an article.
  static const CategoriaSemente categorias[] = {
      {1, "primeiros-passos", "Primeiros Passos", "Aprenda a começar a utilizar o sistema Balcora com facilidade",
       "rocket"},
      {2, "produtos", "Produtos e Catálogo", "Cadastro, preços, margens, pesagem e códigos de barras", "inventory"},
      {3, "vendas-pdv", "Vendas e PDV", "Operação de checkout, meios de pagamento e finalização de vendas",
       "point_of_sale"},
      {4, "caixa", "Turnos e Caixa", "Abertura de turno, suprimento, sangria e fechamento cego", "point_of_sale"},
      {5, "clientes", "Clientes e Fiado", "Cadastro de clientes, controle de crédito e liquidação de contas", "people"},
      {6, "estoque-compras", "Estoque e Compras", "Entrada de mercadorias por XML de NF-e e controle de perdas",
       "warehouse"},
      {7, "financeiro", "Financeiro", "Contas a pagar, contas a receber e livro caixa diário", "account_balance"},
      {8, "fiscal", "Fiscal e SEFAZ", "Emissão de NFC-e, NF-e, contingência offline e cancelamento", "receipt_long"},
      {9, "equipamentos", "Balanças e Equipamentos",
       "Configuração de balanças seriais, impressoras térmicas e leitores", "scale"},
      {10, "configuracoes", "Configurações e Empresa", "Dados da empresa, filiais, certificado digital A1 e permissões",
       "settings"},
  };
  // the catalogue the program installs, whoever is logged in when the tables are first made
  const EscopoDeOperacao carga = EscopoDeOperacao::sistema(QStringLiteral("catálogo oficial da ajuda"));
  // Categories and articles share one batch, handed over by the single commit at the end.
  auto lote = db.batch();
  for (const auto& c : categorias)
    lote->insert(QStringLiteral("ajuda_categorias"),
                 {{QStringLiteral("id"), QString::fromUtf8(c.id)},
                  {QStringLiteral("nome"), QString::fromUtf8(c.nome)},
                  {QStringLiteral("descricao"), QString::fromUtf8(c.descricao)},
                  {QStringLiteral("icone"), QString::fromUtf8(c.icone)},
                  {QStringLiteral("ordem"), c.ordem},
                  {QStringLiteral("ativo"), 1}},
                 ConflictAlgorithm::Replace);
  // The clock is read once, so all the articles carry the same time of update; the column is NOT
  // NULL.
  const QDateTime agora = QDateTime::currentDateTime();
  // The loop takes each article by value because the time is written into it before it becomes a
  // row.
  for (AjudaArtigoModel a : artigosOficiais()) {
    a.atualizadoEm = agora;
    // Replace works on the primary key: an article already stored under the same id gives way to
    // the catalogue's, with the starting counters in place of those gathered since.
    lote->insert(QStringLiteral("ajuda_artigos"), a.toMap(), ConflictAlgorithm::Replace);
  }
  lote->commit(true);
  // Reached only when the commit did not throw. The number of articles is fixed text, so it
  // changes by hand with the catalogue.
  Log::info(QStringLiteral("[AjudaRepository] Catálogo oficial da Central de Ajuda semeado com sucesso (10 artigos)."));
}
