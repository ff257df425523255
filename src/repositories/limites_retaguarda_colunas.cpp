/*
 * Answers two questions for the row checks from tables compiled into the program: what kind of
 * number a column holds, and what a refusal calls it. The kinds are written as text, parsed on the
 * first question into a table, column, kind map, and read from that map afterwards. The labels are
 * hashes built on first use: a small one for columns whose name means something else in one table,
 * asked first, and a general one by column name. Table and column names are lowered before the
 * lookup, so the entries have to be written in lower case. A name not found gives "none" rather
 * than an error, and the row checks then go by the column's name alone.
 */
#include <QHash>
#include <QStringList>

#include "repositories/limites_retaguarda.h"

namespace {

using Tipo = LimitesRetaguarda::TipoColuna;

// The kind of every numeric column of the tables the back-office writers write, one table a
// line, "column=kind" after it; a trailing "±" lets the value go below zero (a balance, a
// difference). Kinds: dinheiro (whole centavos up to R$ 9.999.999,99), quantidade (up to 99.999,
// 3 decimals), medida (kilometres, kilograms, factors: up to 99.999), percentual (0 to 100),
// contagem (days, minutes, attempts, positions: whole, up to 99.999), marca (0 or 1), numero
// (references, official codes and the program's own numbering: whole, up to 15 digits) and
// calculado (a figure the program derives, never typed: only finite).
// tests/database/escritores_limitados_engine_test.cpp walks the schema against it.
const char* const kTipos = R"(
ajuste_estoque_itens quantidade=quantidade previous_balance=calculado± new_balance=quantidade± unit_cost_centavos=dinheiro total_cost_centavos=dinheiro potential_sale_price_centavos=dinheiro
ajustes_estoque valor_total_custo_centavos=dinheiro
armazem_estoque_saldos quantidade=calculado±
armazens is_padrao=marca ativo=marca
caixas aberto=marca numero=numero saldo_inicial_centavos=dinheiro± saldo_fechamento_centavos=dinheiro± saldo_final_dinheiro_centavos=dinheiro± total_vendas_centavos=dinheiro total_entradas_centavos=dinheiro total_saidas_centavos=dinheiro valor_abertura_centavos=dinheiro total_dinheiro_centavos=dinheiro total_pix_centavos=dinheiro total_debito_centavos=dinheiro total_credito_centavos=dinheiro total_outros_centavos=dinheiro sangrias_centavos=dinheiro suprimentos_centavos=dinheiro devolucoes_centavos=dinheiro valor_esperado_centavos=dinheiro± valor_fechamento_informado_centavos=dinheiro diferenca_centavos=dinheiro± version=numero horario_estendido=marca extensao_autorizada=marca extensao_minutos=contagem
categorias ativo=marca version=numero
clientes is_padrao=marca cidade_id=numero limite_credito_centavos=dinheiro saldo_devedor_centavos=dinheiro± ativo=marca version=numero municipio_id=numero estado_id=numero
cobranca_integracoes ativo=marca provedor_padrao_boleto=marca provedor_padrao_pix=marca provedor_padrao_cartao=marca provedor_padrao_link=marca provedor_padrao_recorrencia=marca
compra_configuracoes cobertura_dias_padrao=contagem prazo_entrega_padrao_dias=contagem estoque_seguranca_dias_padrao=contagem frequencia_revisao_dias=contagem periodo_analise_vendas_dias=contagem peso_venda_7d=medida peso_venda_30d=medida peso_venda_90d=medida considerar_pedidos_abertos=marca considerar_devolucoes=marca considerar_perdas=marca bloquear_pedidos_excesso=marca comparar_pedido_compra=marca tolerancia_preco_divergencia_pct=percentual tolerancia_qtd_divergencia_pct=percentual permitir_entrada_sem_pedido=marca bipar_multiplicador_habilitado=marca
contas_pagar valor_centavos=dinheiro valor_pago_centavos=dinheiro desconto_centavos=dinheiro juros_multa_centavos=dinheiro version=numero conciliado=marca saldo_centavos=dinheiro± recorrente=marca
contas_receber valor_centavos=dinheiro valor_recebido_centavos=dinheiro desconto_centavos=dinheiro juros_multa_centavos=dinheiro version=numero conciliado=marca numero_parcela=contagem total_parcelas=contagem taxa_operadora_centavos=dinheiro valor_liquido_centavos=dinheiro
despesas_recorrentes valor_centavos=dinheiro dia_vencimento=contagem
empresa ativo=marca version=numero estado_id=numero municipio_id=numero regime_tributario_id=numero
empresa_certificado_digital ativo=marca
empresa_fiscal_config distribuicao_dfe_ativa=marca manifesto_habilitado=marca permite_ciencia=marca permite_confirmacao=marca permite_desconhecimento=marca permite_nao_realizada=marca emitir_nfe=marca emitir_nfce=marca emite_cte=marca emite_nfse=marca proximo_numero_dps=numero regime_especial_tributacao_nfse=numero incentivo_fiscal_nfse=marca enviar_automatico=marca imprimir_danfe=marca enviar_email_xml=marca timeout_conexao=contagem timeout_resposta=contagem tentativas_falha=contagem usar_contingencia_nfce=marca acionar_contingencia_sem_internet=marca acionar_contingencia_sefaz_indisponivel=marca enviar_pendencias_automaticamente=marca reenviar_ao_reconectar=marca intervalo_retentativa_segundos=contagem limite_tentativas=contagem imprimir_contingencia=marca
filiais is_matriz=marca ativo=marca
formas_pagamento permite_troco=marca exige_cliente=marca taxa_percentual=percentual usar_venda=marca usar_compra=marca ordem=contagem ativo=marca version=numero meio_pagamento_sefaz_id=numero acrescimo_ativo=marca acrescimo_valor=medida taxa_operadora_ativa=marca taxa_operadora_valor=medida dias_recebimento=contagem
fornecedores cidade_id=numero ativo=marca version=numero municipio_id=numero estado_id=numero
livro_caixa valor_centavos=dinheiro version=numero conciliado=marca
locais_conta saldo_inicial_centavos=dinheiro± saldo_atual_centavos=dinheiro± ativo=marca version=numero
motoristas ativo=marca version=numero
movimentacoes_caixa valor_centavos=dinheiro version=numero
movimentacoes_estoque quantidade=quantidade version=numero saldo_anterior=calculado± saldo_posterior=calculado± custo_unitario_centavos=dinheiro
ordem_servico_itens quantidade=quantidade valor_unitario_centavos=dinheiro valor_desconto_centavos=dinheiro valor_total_centavos=dinheiro
ordens_servico numero=numero valor_total_centavos=dinheiro valor_desconto_centavos=dinheiro valor_liquido_centavos=dinheiro version=numero
pedido_compra_itens quantidade=quantidade preco_custo_centavos=dinheiro total_centavos=dinheiro quantidade_pedida=quantidade quantidade_recebida=quantidade preco_custo_unitario_centavos=dinheiro total_item_centavos=dinheiro multiplo_embalagem=medida
pedido_compra_recebimento_itens quantidade_recebida=quantidade preco_custo_aplicado_centavos=dinheiro atualizar_custo_produto=marca
pedido_compra_recebimentos valor_total_nota_centavos=dinheiro
pedidos_compra version=numero valor_total_centavos=dinheiro total_itens_centavos=dinheiro frete_centavos=dinheiro desconto_centavos=dinheiro outras_despesas_centavos=dinheiro total_pedido_centavos=dinheiro
plano_contas ativo=marca version=numero nivel=contagem permite_lancamento=marca permite_subcontas=marca padrao_sistema=marca
produto_embalagens fator_conversao=medida preco_venda_centavos=dinheiro ativo=marca version=numero
produto_fornecedor preco_custo_centavos=dinheiro prazo_entrega_dias=contagem multiplo_embalagem=medida quantidade_minima_compra=quantidade preferencial=marca
produtos preco_custo_centavos=dinheiro preco_venda_centavos=dinheiro preco_atacado_centavos=dinheiro quantidade_atacado=quantidade quantidade_minima_atacado=quantidade preco_promocional_centavos=dinheiro estoque=quantidade estoque_minimo=quantidade tem_grade=marca ativo=marca version=numero tempo_preparo_minutos=contagem permite_complementos=marca disponivel_cardapio=marca aliquota_icms=percentual aliquota_pis=percentual aliquota_cofins=percentual aliquota_ipi=percentual fator_conversao_tributavel=medida ncm_id=numero cest_id=numero origem_mercadoria_id=numero cfop_id=numero tributacao_icms_id=numero cst_pis_id=numero cst_cofins_id=numero unidade_id=numero unidade_tributavel_id=numero usar_regra_especifica=marca codigo_interno_gerado=marca
promocao_itens preco_promocional_centavos=dinheiro percentual_desconto=percentual quantidade_minima=quantidade quantidade_maxima=quantidade version=numero
promocoes prioridade=contagem ativo=marca aplica_todas_filiais=marca version=numero
restaurante_comandas total_centavos=dinheiro
restaurante_delivery_detalhes taxa_entrega_centavos=dinheiro troco_para_centavos=dinheiro
restaurante_pedido_item_adicionais quantidade=quantidade preco_unitario_centavos=dinheiro total_centavos=dinheiro
restaurante_pedido_itens quantidade=quantidade preco_unitario_centavos=dinheiro desconto_centavos=dinheiro total_centavos=dinheiro
restaurante_pedidos mesa_numero=contagem numero_pedido=numero subtotal_centavos=dinheiro taxa_servico_centavos=dinheiro taxa_entrega_centavos=dinheiro desconto_centavos=dinheiro total_centavos=dinheiro
roles ativo=marca is_system=marca
rotas origem_municipio_id=numero destino_municipio_id=numero distancia_km=medida ativo=marca version=numero
seguradoras ativo=marca version=numero
servicos valor_padrao_centavos=dinheiro exigibilidade_iss=numero aliquota_iss=percentual iss_retido_padrao=marca ativo=marca version=numero
sugestao_compra_itens estoque_atual=calculado± estoque_minimo=calculado± estoque_transito=calculado± venda_media_diaria=calculado± previsao_dias_cobertura=calculado± dias_cobertura_alvo=contagem lead_time_dias=contagem estoque_seguranca=calculado± ponto_pedido=calculado± necessidade_bruta=calculado± quantidade_sugerida=calculado± quantidade_aprovada=quantidade custo_unitario_centavos=dinheiro custo_total_centavos=dinheiro aprovado_para_pedido=marca
titulo_baixas valor_pago_centavos=dinheiro desconto_centavos=dinheiro juros_multa_centavos=dinheiro
transportadoras municipio_id=numero uf_id=numero pais_id=numero ativo=marca version=numero
usuarios ativo=marca is_admin=marca version=numero tentativas_login_falhas=contagem somente_pdv=marca
viagens numero=numero municipio_carregamento_id=numero municipio_destino_id=numero peso_total_carga=medida valor_total_carga=dinheiro
viagens_numeracao ultimo_numero=numero
veiculos uf_licenciamento_id=numero tara=medida tara_kg=medida capacidade_kg=medida capacidade_m3=medida ativo=marca version=numero
)";

// Turns the kind word of one entry into its enum value. The match is exact and case-sensitive, and
// the word must arrive without its "±", which lrcLerTipos cuts off first: "dinheiro" gives
// Tipo::dinheiro, while "Dinheiro" or "dinheiro±" would give Tipo::outro. That result matters,
// because a column declared as outro still counts as declared: validarLinha then checks its number
// for being finite and nothing more, and the guess by name, which would take a "_centavos" column
// for money, is not tried.
Tipo lrcTipo(const QString& nome) {
  // Built once, on the first call, since the parser comes here for each column of each table. Two
  // values of TipoColuna have no word here: outro, which is what an unlisted word gives, and
  // chave, which the row checks recognise by the column's name (chave_nfe, chave_acesso and the
  // like). A new kind needs three changes together: the enum value, its word in this hash, and a
  // case in the switch of validarLinha, which has no default branch to catch it.
  static const QHash<QString, Tipo> nomes{
      {QStringLiteral("dinheiro"), Tipo::dinheiro}, {QStringLiteral("quantidade"), Tipo::quantidade},
      {QStringLiteral("medida"), Tipo::medida},     {QStringLiteral("percentual"), Tipo::percentual},
      {QStringLiteral("contagem"), Tipo::contagem}, {QStringLiteral("marca"), Tipo::marca},
      {QStringLiteral("numero"), Tipo::numero},     {QStringLiteral("calculado"), Tipo::calculado},
  };
  // an unknown kind in the table is a mistake of the table: it fails the schema walk
  return nomes.value(nome, Tipo::outro);
}

// Parses kTipos into table, then column, then kind and sign. It runs through lrcTipos, which keeps
// the result, so the cost of splitting the whole text is paid once. Nothing is reported for an
// entry that cannot be read: it ends up as Tipo::outro. For example, the line "viagens_numeracao
// ultimo_numero=numero" gives the table viagens_numeracao one column, ultimo_numero, with the kind
// numero and no sign.
QHash<QString, QHash<QString, LimitesRetaguarda::TipoDeclarado>> lrcLerTipos() {
  // Keyed by table before column because one column name may have different kinds: estoque_minimo
  // is a quantity in produtos, refused below zero, but a signed derived figure in
  // sugestao_compra_itens, where a finite value of either sign passes. A single map by column name
  // could hold just one of the two.
  QHash<QString, QHash<QString, LimitesRetaguarda::TipoDeclarado>> out;
  // Decoded with the same call as the table text, so that the two compare equal as UTF-16. The
  // sign takes two bytes in UTF-8 but a single QChar once decoded, so its size() here is 1, and
  // that is the length cut from the kind below. Measuring the byte literal instead would give 2
  // and also take the last letter of the kind: "dinheiro±" would become "dinheir".
  const QString sinal = QString::fromUtf8("±");
  // One table per line. The raw string opens and closes with a line break, which would give an
  // empty first and last piece; SkipEmptyParts drops them, and it also lets blank lines group the
  // tables. There is no comment syntax inside the text: a line of prose would be read as a table
  // named by its first word, with the other words as columns. The loop runs over a list that owns
  // its strings, so the decoded text may go away once it is split.
  for (const QString& linha : QString::fromUtf8(kTipos).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Words are separated by plain spaces, and runs of them count as one, so entries may be
    // aligned. A tab is no separator and would stay glued to the name or the kind. No space may
    // stand around the "=": "ativo = marca" would split into three words, giving a column ativo of
    // kind outro, one with an empty name, and one called marca.
    const QStringList partes = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The first word is the table's name. operator[] creates the table's map when it is new and
    // returns the existing one otherwise, so a table written on two lines has its columns merged,
    // and a table with no columns is still listed. The name is stored as written, without
    // lowering. The reference is good for this pass of the loop: nothing else is added to the
    // outer hash until the next line, when an insertion could move the maps and leave an old
    // reference dangling.
    auto& colunas = out[partes.value(0)];
    // Starts at 1 because word 0 is the table's name. For a line with that name alone, size() is 1
    // and the loop does not run.
    for (qsizetype i = 1; i < partes.size(); ++i) {
      // Takes all that follows the first "=", so "saldo_centavos=dinheiro±" leaves "dinheiro±". A
      // word with no "=" has no such part and leaves an empty text, which lrcTipo answers with
      // Tipo::outro. The string is not const because the sign is cut from it in place.
      QString tipo = partes.at(i).section(QLatin1Char('='), 1);
      // Read before the cut, since afterwards nothing in the text tells a signed kind from an
      // unsigned one. The sign must be the last character: "±dinheiro" would not count as signed
      // and would not match any kind word. It makes a difference for the kinds whose check looks
      // at it, such as money, where -500 passes in caixas.diferenca_centavos and is refused in
      // caixas.sangrias_centavos. Percentages and options have their own fixed ranges, and derived
      // figures are only checked for being finite, so there the flag is just what colunaComSinal
      // reports.
      const bool comSinal = tipo.endsWith(sinal);
      // Without the cut, "dinheiro±" would match no kind word and the column would fall to
      // Tipo::outro: a signed balance would then lose its limit of 999999999 centavos and its
      // check for whole centavos along with it.
      if (comSinal) tipo.chop(sinal.size());
      // The column is the part before the first "="; the range 0 to 0 keeps that part alone.
      // insert replaces an earlier value, so when a column appears twice for one table the later
      // entry wins. For "diferenca_centavos=dinheiro±" in caixas this stores {dinheiro, true}; for
      // "aberto=marca", {marca, false}.
      colunas.insert(partes.at(i).section(QLatin1Char('='), 0, 0), {lrcTipo(tipo), comSinal});
    }
  }
  return out;
}

// The one way to the parsed kinds: tipoDeclarado, tabelasComTipos and colunasComTipos all read
// through it, so the row checks and the lists of declared tables and columns cannot disagree. The
// map is handed out as const and stays as parsed until the program ends; a change of kind is made
// in the text of kTipos, not at run time.
const QHash<QString, QHash<QString, LimitesRetaguarda::TipoDeclarado>>& lrcTipos() {
  // Parsed on the first call, whichever thread makes it: the language holds other threads back
  // until a local static is ready, and from then on there are only reads, so no lock is needed
  // here. Being local rather than global, it is also ready for code that asks during the start of
  // the program, in whatever order the global objects are built. For the same reason lrcLerTipos
  // must not ask for a declared kind itself: entering this line again while it is still running is
  // undefined behaviour.
  static const auto tipos = lrcLerTipos();
  // Handed out by reference so that looking up one column does not copy the map. Callers ask for
  // the find and for the end in two separate calls, and both speak of this same object.
  return tipos;
}

// How the back-office forms name the columns they write, with the article a message starts
// with ("O limite de crédito não pode ser negativo."). A column of one name means one field in
// every table, but for the ones below.
const QHash<QString, QString>& lrcRotulos() {
  // Keys are column names in lower case, since rotuloDeclarado lowers the name it looks for. A
  // label opens the sentence of a refusal, so it starts with a capital. Some of those messages are
  // filled by successive arg() calls, label first, so a label must not contain a "%" followed by a
  // digit, which the next call would take for a place to fill; "A taxa (%)" is fine because a
  // parenthesis follows. Labels are not unique: ncm and ncm_id both read "O NCM", so a label
  // cannot be traced back to a column. A key written twice keeps its last label.
  static const QHash<QString, QString> rotulos{
      // texts people type
      {QStringLiteral("motivo"), QStringLiteral("O motivo")},
      {QStringLiteral("descricao"), QStringLiteral("A descrição")},
      {QStringLiteral("descricao_completa"), QStringLiteral("A descrição completa")},
      {QStringLiteral("nome"), QStringLiteral("O nome")},
      {QStringLiteral("observacao"), QStringLiteral("A observação")},
      {QStringLiteral("observacoes"), QStringLiteral("A observação")},
      {QStringLiteral("notes"), QStringLiteral("A observação")},
      {QStringLiteral("informacoes_complementares"), QStringLiteral("As informações complementares")},
      {QStringLiteral("mensagem_promocional"), QStringLiteral("A mensagem promocional")},
      {QStringLiteral("razao_social"), QStringLiteral("A razão social")},
      {QStringLiteral("nome_fantasia"), QStringLiteral("O nome fantasia")},
      {QStringLiteral("fornecedor_nome"), QStringLiteral("O nome do fornecedor")},
      {QStringLiteral("cliente_nome"), QStringLiteral("O nome do cliente")},
      {QStringLiteral("cliente_documento"), QStringLiteral("O CPF/CNPJ do cliente")},
      {QStringLiteral("cliente_telefone"), QStringLiteral("O telefone do cliente")},
      {QStringLiteral("contato_nome"), QStringLiteral("O nome do contato")},
      {QStringLiteral("usuario_nome"), QStringLiteral("O nome do usuário")},
      {QStringLiteral("garcom_nome"), QStringLiteral("O nome do garçom")},
      {QStringLiteral("entregador_nome"), QStringLiteral("O nome do entregador")},
      {QStringLiteral("operadora_nome"), QStringLiteral("A operadora")},
      {QStringLiteral("banco_nome"), QStringLiteral("O banco")},
      {QStringLiteral("agencia"), QStringLiteral("A agência")},
      {QStringLiteral("conta"), QStringLiteral("A conta")},
      {QStringLiteral("terminal_nome"), QStringLiteral("O terminal")},
      {QStringLiteral("turno_nome"), QStringLiteral("O turno")},
      {QStringLiteral("nome_grupo"), QStringLiteral("O grupo do adicional")},
      {QStringLiteral("nome_complemento"), QStringLiteral("O adicional")},
      {QStringLiteral("documento_numero"), QStringLiteral("O número do documento")},
      {QStringLiteral("numero_documento"), QStringLiteral("O número do documento")},
      {QStringLiteral("numero_nota_fiscal"), QStringLiteral("O número da nota fiscal")},
      {QStringLiteral("numero_pedido"), QStringLiteral("O número do pedido")},
      {QStringLiteral("numero_sessao"), QStringLiteral("O número da sessão")},
      {QStringLiteral("numero_serie"), QStringLiteral("O número de série do certificado")},
      {QStringLiteral("numero_parcela"), QStringLiteral("O número da parcela")},
      {QStringLiteral("total_parcelas"), QStringLiteral("O total de parcelas")},
      {QStringLiteral("email"), QStringLiteral("O e-mail")},
      {QStringLiteral("telefone"), QStringLiteral("O telefone")},
      {QStringLiteral("celular"), QStringLiteral("O celular")},
      {QStringLiteral("whatsapp"), QStringLiteral("O WhatsApp")},
      {QStringLiteral("login"), QStringLiteral("O login")},
      {QStringLiteral("senha"), QStringLiteral("A senha")},
      {QStringLiteral("password_hash"), QStringLiteral("A senha")},
      {QStringLiteral("cargo"), QStringLiteral("O cargo")},
      {QStringLiteral("foto_path"), QStringLiteral("O caminho da foto")},
      {QStringLiteral("logo_path"), QStringLiteral("O caminho do logotipo")},
      {QStringLiteral("categoria"), QStringLiteral("A categoria")},
      {QStringLiteral("classificacao"), QStringLiteral("A classificação")},
      {QStringLiteral("condicao_pagamento"), QStringLiteral("A condição de pagamento")},
      {QStringLiteral("forma_pagamento"), QStringLiteral("A forma de pagamento")},
      {QStringLiteral("forma_pagamento_nome"), QStringLiteral("A forma de pagamento")},
      {QStringLiteral("forma_pagamento_prevista"), QStringLiteral("A forma de pagamento prevista")},
      {QStringLiteral("forma_recebimento"), QStringLiteral("A forma de recebimento")},
      {QStringLiteral("atalho_teclado"), QStringLiteral("O atalho de teclado")},
      {QStringLiteral("cor_hex"), QStringLiteral("A cor")},
      {QStringLiteral("icone"), QStringLiteral("O ícone")},
      {QStringLiteral("lote"), QStringLiteral("O lote")},
      {QStringLiteral("setor_producao"), QStringLiteral("O setor de produção")},
      {QStringLiteral("canal"), QStringLiteral("O canal")},
      {QStringLiteral("ponto_referencia"), QStringLiteral("O ponto de referência")},
      {QStringLiteral("link_pagamento"), QStringLiteral("O link de pagamento")},
      {QStringLiteral("boleto_url"), QStringLiteral("O endereço do boleto")},
      {QStringLiteral("boleto_linha_digitavel"), QStringLiteral("A linha digitável do boleto")},
      {QStringLiteral("pix_qrcode"), QStringLiteral("O QR Code do Pix")},
      {QStringLiteral("motivo_cancelamento"), QStringLiteral("O motivo do cancelamento")},
      {QStringLiteral("motivo_delecao"), QStringLiteral("O motivo da exclusão")},
      {QStringLiteral("motivo_exclusao"), QStringLiteral("O motivo da exclusão")},
      {QStringLiteral("motivo_estorno"), QStringLiteral("O motivo do estorno")},
      {QStringLiteral("motivo_inativacao"), QStringLiteral("O motivo da inativação")},
      {QStringLiteral("motivo_sugestao"), QStringLiteral("O motivo da sugestão")},
      {QStringLiteral("extensao_motivo"), QStringLiteral("O motivo da extensão do horário")},
      {QStringLiteral("extensao_autorizador_nome"), QStringLiteral("O nome de quem autorizou a extensão")},
      {QStringLiteral("criticidade"), QStringLiteral("A criticidade")},
      {QStringLiteral("regra_fechamento"), QStringLiteral("A regra de fechamento")},
      {QStringLiteral("tipo_periodo"), QStringLiteral("O tipo de período")},
      {QStringLiteral("referencia_tipo"), QStringLiteral("O tipo de referência")},
      {QStringLiteral("natureza_saldo"), QStringLiteral("A natureza do saldo")},
      {QStringLiteral("tipo_conta"), QStringLiteral("O tipo de conta")},
      {QStringLiteral("modalidade_taxa"), QStringLiteral("A modalidade da taxa")},
      {QStringLiteral("taxas_parcelamento_json"), QStringLiteral("As taxas de parcelamento")},
      {QStringLiteral("configuracoes_json"), QStringLiteral("As configurações")},
      {QStringLiteral("configuracoes_extras_json"), QStringLiteral("As configurações adicionais")},
      {QStringLiteral("parametros_json"), QStringLiteral("Os parâmetros")},
      {QStringLiteral("permissoes_json"), QStringLiteral("As permissões")},
      // addresses and documents
      {QStringLiteral("logradouro"), QStringLiteral("O logradouro")},
      {QStringLiteral("endereco"), QStringLiteral("O endereço")},
      {QStringLiteral("numero"), QStringLiteral("O número")},
      {QStringLiteral("bairro"), QStringLiteral("O bairro")},
      {QStringLiteral("complemento"), QStringLiteral("O complemento")},
      {QStringLiteral("cidade"), QStringLiteral("A cidade")},
      {QStringLiteral("cidade_nome"), QStringLiteral("A cidade")},
      {QStringLiteral("municipio_nome"), QStringLiteral("O município")},
      {QStringLiteral("municipio_incidencia_nome"), QStringLiteral("O município de incidência")},
      {QStringLiteral("municipio_incidencia_ibge"), QStringLiteral("O código IBGE do município de incidência")},
      {QStringLiteral("codigo_municipio_ibge"), QStringLiteral("O código IBGE do município")},
      {QStringLiteral("codigo_ibge"), QStringLiteral("O código IBGE do município")},
      {QStringLiteral("codigo_uf_ibge"), QStringLiteral("O código IBGE da UF")},
      {QStringLiteral("uf"), QStringLiteral("A UF")},
      {QStringLiteral("estado_sigla"), QStringLiteral("A UF")},
      {QStringLiteral("uf_empresa"), QStringLiteral("A UF da empresa")},
      {QStringLiteral("origem_uf"), QStringLiteral("A UF de origem")},
      {QStringLiteral("destino_uf"), QStringLiteral("A UF de destino")},
      {QStringLiteral("origem_municipio_nome"), QStringLiteral("O município de origem")},
      {QStringLiteral("destino_municipio_nome"), QStringLiteral("O município de destino")},
      {QStringLiteral("cep"), QStringLiteral("O CEP")},
      {QStringLiteral("cnpj"), QStringLiteral("O CNPJ")},
      {QStringLiteral("cpf"), QStringLiteral("O CPF")},
      {QStringLiteral("cpf_cnpj"), QStringLiteral("O CPF/CNPJ")},
      {QStringLiteral("cnpj_cpf"), QStringLiteral("O CNPJ/CPF")},
      {QStringLiteral("rg"), QStringLiteral("O RG")},
      {QStringLiteral("rg_ie"), QStringLiteral("O RG/IE")},
      {QStringLiteral("ie_rg"), QStringLiteral("A IE/RG")},
      {QStringLiteral("ie"), QStringLiteral("A inscrição estadual")},
      {QStringLiteral("inscricao_estadual"), QStringLiteral("A inscrição estadual")},
      {QStringLiteral("inscricao_municipal"), QStringLiteral("A inscrição municipal")},
      {QStringLiteral("indicador_ie"), QStringLiteral("O indicador de IE")},
      {QStringLiteral("tipo_pessoa"), QStringLiteral("O tipo de pessoa")},
      {QStringLiteral("cnae"), QStringLiteral("O CNAE")},
      {QStringLiteral("crt"), QStringLiteral("O CRT")},
      {QStringLiteral("regime_tributario"), QStringLiteral("O regime tributário")},
      // transport
      {QStringLiteral("placa"), QStringLiteral("A placa")},
      {QStringLiteral("placa_veiculo"), QStringLiteral("A placa do veículo")},
      {QStringLiteral("uf_veiculo"), QStringLiteral("A UF do veículo")},
      {QStringLiteral("renavam"), QStringLiteral("O RENAVAM")},
      {QStringLiteral("rntrc"), QStringLiteral("O RNTRC")},
      {QStringLiteral("categoria_rntrc"), QStringLiteral("A categoria do RNTRC")},
      {QStringLiteral("situacao_rntrc"), QStringLiteral("A situação do RNTRC")},
      {QStringLiteral("validade_rntrc"), QStringLiteral("A validade do RNTRC")},
      {QStringLiteral("cnh"), QStringLiteral("A CNH")},
      {QStringLiteral("categoria_cnh"), QStringLiteral("A categoria da CNH")},
      {QStringLiteral("validade_cnh"), QStringLiteral("A validade da CNH")},
      {QStringLiteral("tipo_veiculo"), QStringLiteral("O tipo de veículo")},
      {QStringLiteral("tipo_classificacao"), QStringLiteral("A classificação do veículo")},
      {QStringLiteral("tipo_carroceria"), QStringLiteral("O tipo de carroceria")},
      {QStringLiteral("tipo_rodado"), QStringLiteral("O tipo de rodado")},
      {QStringLiteral("uf_licenciamento"), QStringLiteral("A UF de licenciamento")},
      {QStringLiteral("uf_licenciamento_sigla"), QStringLiteral("A UF de licenciamento")},
      {QStringLiteral("proprietario_tipo"), QStringLiteral("O tipo de proprietário")},
      {QStringLiteral("proprietario_nome"), QStringLiteral("O nome do proprietário")},
      {QStringLiteral("proprietario_cpf_cnpj"), QStringLiteral("O CPF/CNPJ do proprietário")},
      {QStringLiteral("proprietario_ie"), QStringLiteral("A inscrição estadual do proprietário")},
      {QStringLiteral("proprietario_rntrc"), QStringLiteral("O RNTRC do proprietário")},
      {QStringLiteral("proprietario_uf"), QStringLiteral("A UF do proprietário")},
      {QStringLiteral("distancia_km"), QStringLiteral("A distância estimada (km)")},
      {QStringLiteral("tara"), QStringLiteral("A tara (kg)")},
      {QStringLiteral("tara_kg"), QStringLiteral("A tara (kg)")},
      {QStringLiteral("capacidade_kg"), QStringLiteral("A capacidade (kg)")},
      {QStringLiteral("capacidade_m3"), QStringLiteral("A capacidade (m³)")},
      {QStringLiteral("tipo_emitente"), QStringLiteral("O tipo de emitente")},
      {QStringLiteral("tipo_transporte"), QStringLiteral("O tipo de transporte")},
      {QStringLiteral("municipio_carregamento_nome"), QStringLiteral("O município de carregamento")},
      {QStringLiteral("municipio_carregamento_ibge"), QStringLiteral("O código IBGE do município de carregamento")},
      {QStringLiteral("uf_carregamento"), QStringLiteral("A UF de carregamento")},
      {QStringLiteral("municipio_destino_nome"), QStringLiteral("O município de destino")},
      {QStringLiteral("municipio_destino_ibge"), QStringLiteral("O código IBGE do município de destino")},
      {QStringLiteral("uf_destino"), QStringLiteral("A UF de destino")},
      {QStringLiteral("data_saida_prevista"), QStringLiteral("A saída prevista")},
      {QStringLiteral("data_saida_real"), QStringLiteral("A saída")},
      {QStringLiteral("data_chegada_prevista"), QStringLiteral("A chegada prevista")},
      {QStringLiteral("data_chegada_real"), QStringLiteral("A chegada")},
      {QStringLiteral("peso_total_carga"), QStringLiteral("O peso total da carga (kg)")},
      {QStringLiteral("valor_total_carga"), QStringLiteral("O valor total da carga")},
      // products, their codes and taxes
      {QStringLiteral("codigo"), QStringLiteral("O código")},
      {QStringLiteral("codigo_barras"), QStringLiteral("O código de barras")},
      {QStringLiteral("codigo_interno"), QStringLiteral("O código interno")},
      {QStringLiteral("codigo_interno_gerado"), QStringLiteral("A opção de código interno gerado")},
      {QStringLiteral("codigo_balanca"), QStringLiteral("O código da balança")},
      {QStringLiteral("codigo_produto"), QStringLiteral("O código do produto")},
      {QStringLiteral("codigo_no_fornecedor"), QStringLiteral("O código no fornecedor")},
      {QStringLiteral("codigo_fiscal_sefaz"), QStringLiteral("O código fiscal (SEFAZ)")},
      {QStringLiteral("gtin_tributavel"), QStringLiteral("O GTIN tributável")},
      {QStringLiteral("descricao_produto"), QStringLiteral("A descrição do produto")},
      {QStringLiteral("descricao_embalagem"), QStringLiteral("A descrição da embalagem")},
      {QStringLiteral("tipo_embalagem"), QStringLiteral("O tipo de embalagem")},
      {QStringLiteral("tipo_produto"), QStringLiteral("O tipo de produto")},
      {QStringLiteral("tipo_pesagem"), QStringLiteral("O tipo de pesagem")},
      {QStringLiteral("unidade"), QStringLiteral("A unidade")},
      {QStringLiteral("unidade_tributavel"), QStringLiteral("A unidade tributável")},
      {QStringLiteral("ncm"), QStringLiteral("O NCM")},
      {QStringLiteral("cest"), QStringLiteral("O CEST")},
      {QStringLiteral("cfop"), QStringLiteral("O CFOP")},
      {QStringLiteral("cfop_padrao"), QStringLiteral("O CFOP padrão")},
      {QStringLiteral("origem"), QStringLiteral("A origem")},
      {QStringLiteral("csosn_cst"), QStringLiteral("O CSOSN/CST")},
      {QStringLiteral("cst_pis"), QStringLiteral("O CST de PIS")},
      {QStringLiteral("cst_cofins"), QStringLiteral("O CST de COFINS")},
      {QStringLiteral("cst_ipi"), QStringLiteral("O CST de IPI")},
      {QStringLiteral("cclass_trib"), QStringLiteral("A classificação tributária (cClassTrib)")},
      {QStringLiteral("indicador_operacao_ibscbs"), QStringLiteral("O indicador da operação do IBS/CBS")},
      {QStringLiteral("aliquota_icms"), QStringLiteral("A alíquota de ICMS")},
      {QStringLiteral("aliquota_pis"), QStringLiteral("A alíquota de PIS")},
      {QStringLiteral("aliquota_cofins"), QStringLiteral("A alíquota de COFINS")},
      {QStringLiteral("aliquota_ipi"), QStringLiteral("A alíquota de IPI")},
      {QStringLiteral("aliquota_iss"), QStringLiteral("A alíquota de ISS")},
      {QStringLiteral("fator_conversao_tributavel"), QStringLiteral("O fator de conversão tributável")},
      {QStringLiteral("fator_conversao"), QStringLiteral("O fator de conversão")},
      {QStringLiteral("multiplo_embalagem"), QStringLiteral("O múltiplo da embalagem")},
      {QStringLiteral("peso_bruto"), QStringLiteral("O peso bruto")},
      {QStringLiteral("peso_liquido"), QStringLiteral("O peso líquido")},
      {QStringLiteral("estoque"), QStringLiteral("O estoque")},
      {QStringLiteral("estoque_minimo"), QStringLiteral("O estoque mínimo")},
      {QStringLiteral("estoque_maximo"), QStringLiteral("O estoque máximo")},
      {QStringLiteral("tempo_preparo_minutos"), QStringLiteral("O tempo de preparo (minutos)")},
      {QStringLiteral("tem_grade"), QStringLiteral("A opção de grade")},
      {QStringLiteral("permite_complementos"), QStringLiteral("A opção de permitir complementos")},
      {QStringLiteral("disponivel_cardapio"), QStringLiteral("A opção de disponível no cardápio")},
      {QStringLiteral("usar_regra_especifica"), QStringLiteral("A opção de usar regra fiscal específica")},
      {QStringLiteral("ncm_id"), QStringLiteral("O NCM")},
      {QStringLiteral("cest_id"), QStringLiteral("O CEST")},
      {QStringLiteral("cfop_id"), QStringLiteral("O CFOP")},
      {QStringLiteral("origem_mercadoria_id"), QStringLiteral("A origem da mercadoria")},
      {QStringLiteral("tributacao_icms_id"), QStringLiteral("A tributação de ICMS")},
      {QStringLiteral("cst_pis_id"), QStringLiteral("O CST de PIS")},
      {QStringLiteral("cst_cofins_id"), QStringLiteral("O CST de COFINS")},
      {QStringLiteral("unidade_id"), QStringLiteral("A unidade")},
      {QStringLiteral("unidade_tributavel_id"), QStringLiteral("A unidade tributável")},
      {QStringLiteral("promocao_inicio"), QStringLiteral("O início da promoção")},
      {QStringLiteral("promocao_fim"), QStringLiteral("O fim da promoção")},
      // services
      {QStringLiteral("codigo_lista_servico"), QStringLiteral("O item da lista de serviços")},
      {QStringLiteral("codigo_tributacao_municipal"), QStringLiteral("O código de tributação municipal")},
      {QStringLiteral("codigo_tributacao_nacional"), QStringLiteral("O código de tributação nacional")},
      {QStringLiteral("nbs_codigo"), QStringLiteral("O código NBS")},
      {QStringLiteral("exigibilidade_iss"), QStringLiteral("A exigibilidade do ISS")},
      {QStringLiteral("iss_retido_padrao"), QStringLiteral("A opção de ISS retido")},
      // money
      {QStringLiteral("valor_centavos"), QStringLiteral("O valor")},
      {QStringLiteral("valor_pago_centavos"), QStringLiteral("O valor pago")},
      {QStringLiteral("valor_recebido_centavos"), QStringLiteral("O valor recebido")},
      {QStringLiteral("valor_liquido_centavos"), QStringLiteral("O valor líquido")},
      {QStringLiteral("valor_total_centavos"), QStringLiteral("O valor total")},
      {QStringLiteral("valor_unitario_centavos"), QStringLiteral("O valor unitário")},
      {QStringLiteral("valor_desconto_centavos"), QStringLiteral("O valor do desconto")},
      {QStringLiteral("valor_padrao_centavos"), QStringLiteral("O valor padrão")},
      {QStringLiteral("valor_minimo_centavos"), QStringLiteral("O valor mínimo")},
      {QStringLiteral("valor_total_nota_centavos"), QStringLiteral("O valor total da nota")},
      {QStringLiteral("valor_total_custo_centavos"), QStringLiteral("O custo total")},
      {QStringLiteral("valor_abertura_centavos"), QStringLiteral("O valor de abertura")},
      {QStringLiteral("valor_esperado_centavos"), QStringLiteral("O valor esperado")},
      {QStringLiteral("valor_fechamento_informado_centavos"), QStringLiteral("O valor contado")},
      {QStringLiteral("diferenca_centavos"), QStringLiteral("A diferença")},
      {QStringLiteral("total_dinheiro_centavos"), QStringLiteral("O total em dinheiro")},
      {QStringLiteral("total_pix_centavos"), QStringLiteral("O total em Pix")},
      {QStringLiteral("total_debito_centavos"), QStringLiteral("O total em débito")},
      {QStringLiteral("total_credito_centavos"), QStringLiteral("O total em crédito")},
      {QStringLiteral("total_outros_centavos"), QStringLiteral("O total em outras formas")},
      {QStringLiteral("sangrias_centavos"), QStringLiteral("O total de sangrias")},
      {QStringLiteral("suprimentos_centavos"), QStringLiteral("O total de suprimentos")},
      {QStringLiteral("devolucoes_centavos"), QStringLiteral("O total de devoluções")},
      {QStringLiteral("limite_credito_centavos"), QStringLiteral("O limite de crédito")},
      {QStringLiteral("saldo_devedor_centavos"), QStringLiteral("O saldo devedor")},
      {QStringLiteral("saldo_inicial_centavos"), QStringLiteral("O saldo inicial")},
      {QStringLiteral("saldo_atual_centavos"), QStringLiteral("O saldo atual")},
      {QStringLiteral("saldo_centavos"), QStringLiteral("O saldo em aberto")},
      {QStringLiteral("preco_centavos"), QStringLiteral("O preço")},
      {QStringLiteral("preco_venda_centavos"), QStringLiteral("O preço de venda")},
      {QStringLiteral("preco_custo_centavos"), QStringLiteral("O preço de custo")},
      {QStringLiteral("preco_atacado_centavos"), QStringLiteral("O preço de atacado")},
      {QStringLiteral("preco_promocional_centavos"), QStringLiteral("O preço promocional")},
      {QStringLiteral("preco_unitario_centavos"), QStringLiteral("O preço unitário")},
      {QStringLiteral("preco_custo_unitario_centavos"), QStringLiteral("O custo unitário")},
      {QStringLiteral("preco_custo_aplicado_centavos"), QStringLiteral("O custo aplicado")},
      {QStringLiteral("custo_unitario_centavos"), QStringLiteral("O custo unitário")},
      {QStringLiteral("custo_total_centavos"), QStringLiteral("O custo total")},
      {QStringLiteral("unit_cost_centavos"), QStringLiteral("O custo unitário")},
      {QStringLiteral("total_cost_centavos"), QStringLiteral("O custo total")},
      {QStringLiteral("potential_sale_price_centavos"), QStringLiteral("O preço de venda")},
      {QStringLiteral("juros_multa_centavos"), QStringLiteral("O valor de juros e multa")},
      {QStringLiteral("desconto_centavos"), QStringLiteral("O desconto")},
      {QStringLiteral("frete_centavos"), QStringLiteral("O frete")},
      {QStringLiteral("outras_despesas_centavos"), QStringLiteral("As outras despesas")},
      {QStringLiteral("total_centavos"), QStringLiteral("O total")},
      {QStringLiteral("subtotal_centavos"), QStringLiteral("O subtotal")},
      {QStringLiteral("total_item_centavos"), QStringLiteral("O total do item")},
      {QStringLiteral("total_itens_centavos"), QStringLiteral("O total dos itens")},
      {QStringLiteral("total_pedido_centavos"), QStringLiteral("O total do pedido")},
      {QStringLiteral("taxa_servico_centavos"), QStringLiteral("A taxa de serviço")},
      {QStringLiteral("taxa_entrega_centavos"), QStringLiteral("A taxa de entrega")},
      {QStringLiteral("troco_para_centavos"), QStringLiteral("O troco para")},
      {QStringLiteral("taxa_operadora_centavos"), QStringLiteral("A taxa da operadora")},
      // quantities, measures and percentages
      {QStringLiteral("quantidade"), QStringLiteral("A quantidade")},
      {QStringLiteral("quantidade_pedida"), QStringLiteral("A quantidade pedida")},
      {QStringLiteral("quantidade_recebida"), QStringLiteral("A quantidade recebida")},
      {QStringLiteral("quantidade_aprovada"), QStringLiteral("A quantidade aprovada")},
      {QStringLiteral("quantidade_sugerida"), QStringLiteral("A quantidade sugerida")},
      {QStringLiteral("quantidade_atacado"), QStringLiteral("A quantidade de atacado")},
      {QStringLiteral("quantidade_minima"), QStringLiteral("A quantidade mínima")},
      {QStringLiteral("quantidade_maxima"), QStringLiteral("A quantidade máxima")},
      {QStringLiteral("quantidade_minima_compra"), QStringLiteral("A quantidade mínima de compra")},
      {QStringLiteral("previous_balance"), QStringLiteral("O saldo anterior")},
      {QStringLiteral("saldo_anterior"), QStringLiteral("O saldo anterior")},
      {QStringLiteral("new_balance"), QStringLiteral("O novo saldo")},
      {QStringLiteral("estoque_atual"), QStringLiteral("O estoque atual")},
      {QStringLiteral("estoque_transito"), QStringLiteral("O estoque em trânsito")},
      {QStringLiteral("estoque_seguranca"), QStringLiteral("O estoque de segurança")},
      {QStringLiteral("venda_media_diaria"), QStringLiteral("A venda média diária")},
      {QStringLiteral("previsao_dias_cobertura"), QStringLiteral("A previsão de dias de cobertura")},
      {QStringLiteral("ponto_pedido"), QStringLiteral("O ponto de pedido")},
      {QStringLiteral("necessidade_bruta"), QStringLiteral("A necessidade bruta")},
      {QStringLiteral("taxa_percentual"), QStringLiteral("A taxa (%)")},
      {QStringLiteral("acrescimo_percentual"), QStringLiteral("O acréscimo (%)")},
      {QStringLiteral("desconto_percentual"), QStringLiteral("O desconto (%)")},
      {QStringLiteral("percentual_desconto"), QStringLiteral("O desconto (%)")},
      {QStringLiteral("margem_lucro_percentual"), QStringLiteral("A margem de lucro (%)")},
      {QStringLiteral("comissao_percentual"), QStringLiteral("A comissão (%)")},
      {QStringLiteral("acrescimo_valor"), QStringLiteral("O valor do acréscimo")},
      {QStringLiteral("taxa_operadora_valor"), QStringLiteral("A taxa da operadora")},
      {QStringLiteral("tipo_acrescimo"), QStringLiteral("O tipo de acréscimo")},
      {QStringLiteral("tipo_taxa"), QStringLiteral("O tipo de taxa")},
      {QStringLiteral("tipo_taxa_operadora"), QStringLiteral("O tipo de taxa da operadora")},
      {QStringLiteral("tipo_promocao"), QStringLiteral("O tipo de promoção")},
      {QStringLiteral("peso_venda_7d"), QStringLiteral("O peso das vendas de 7 dias")},
      {QStringLiteral("peso_venda_30d"), QStringLiteral("O peso das vendas de 30 dias")},
      {QStringLiteral("peso_venda_90d"), QStringLiteral("O peso das vendas de 90 dias")},
      {QStringLiteral("tolerancia_preco_divergencia_pct"), QStringLiteral("A tolerância de divergência de preço (%)")},
      {QStringLiteral("tolerancia_qtd_divergencia_pct"),
       QStringLiteral("A tolerância de divergência de quantidade (%)")},
      // counts
      {QStringLiteral("dia_vencimento"), QStringLiteral("O dia de vencimento")},
      {QStringLiteral("prazo_entrega_dias"), QStringLiteral("O prazo de entrega (dias)")},
      {QStringLiteral("prazo_entrega_padrao_dias"), QStringLiteral("O prazo de entrega padrão (dias)")},
      {QStringLiteral("cobertura_dias_padrao"), QStringLiteral("A cobertura padrão (dias)")},
      {QStringLiteral("estoque_seguranca_dias_padrao"), QStringLiteral("O estoque de segurança padrão (dias)")},
      {QStringLiteral("frequencia_revisao_dias"), QStringLiteral("A frequência de revisão (dias)")},
      {QStringLiteral("periodo_analise_vendas_dias"), QStringLiteral("O período de análise das vendas (dias)")},
      {QStringLiteral("dias_cobertura_alvo"), QStringLiteral("A cobertura desejada (dias)")},
      {QStringLiteral("lead_time_dias"), QStringLiteral("O prazo de reposição (dias)")},
      {QStringLiteral("dias_recebimento"), QStringLiteral("O prazo de recebimento (dias)")},
      {QStringLiteral("extensao_minutos"), QStringLiteral("A extensão do horário (minutos)")},
      {QStringLiteral("mesa_numero"), QStringLiteral("O número da mesa")},
      {QStringLiteral("ordem"), QStringLiteral("A ordem de exibição")},
      {QStringLiteral("prioridade"), QStringLiteral("A prioridade")},
      {QStringLiteral("nivel"), QStringLiteral("O nível")},
      {QStringLiteral("tentativas_login_falhas"), QStringLiteral("As tentativas de login com falha")},
      {QStringLiteral("timeout_conexao"), QStringLiteral("O tempo limite de conexão (segundos)")},
      {QStringLiteral("timeout_resposta"), QStringLiteral("O tempo limite de resposta (segundos)")},
      {QStringLiteral("tentativas_falha"), QStringLiteral("As tentativas em caso de falha")},
      {QStringLiteral("intervalo_retentativa_segundos"), QStringLiteral("O intervalo entre tentativas (segundos)")},
      {QStringLiteral("limite_tentativas"), QStringLiteral("O limite de tentativas")},
      {QStringLiteral("proximo_numero_dps"), QStringLiteral("O próximo número da DPS")},
      {QStringLiteral("regime_especial_tributacao_nfse"), QStringLiteral("O regime especial de tributação da NFS-e")},
      // options (yes or no)
      {QStringLiteral("ativo"), QStringLiteral("A opção ativo")},
      {QStringLiteral("is_padrao"), QStringLiteral("A opção padrão")},
      {QStringLiteral("is_matriz"), QStringLiteral("A opção matriz")},
      {QStringLiteral("is_admin"), QStringLiteral("A opção administrador")},
      {QStringLiteral("is_system"), QStringLiteral("A opção cargo do sistema")},
      {QStringLiteral("somente_pdv"), QStringLiteral("A opção somente PDV")},
      {QStringLiteral("conciliado"), QStringLiteral("A conciliação")},
      {QStringLiteral("recorrente"), QStringLiteral("A opção recorrente")},
      {QStringLiteral("preferencial"), QStringLiteral("A opção fornecedor preferencial")},
      {QStringLiteral("aplica_todas_filiais"), QStringLiteral("A opção aplicar em todas as filiais")},
      {QStringLiteral("aprovado_para_pedido"), QStringLiteral("A aprovação para o pedido")},
      {QStringLiteral("atualizar_custo_produto"), QStringLiteral("A opção atualizar o custo do produto")},
      {QStringLiteral("horario_estendido"), QStringLiteral("O horário estendido")},
      {QStringLiteral("extensao_autorizada"), QStringLiteral("A extensão autorizada")},
      {QStringLiteral("permite_troco"), QStringLiteral("A opção permite troco")},
      {QStringLiteral("exige_cliente"), QStringLiteral("A opção exige cliente")},
      {QStringLiteral("usar_venda"), QStringLiteral("A opção usar na venda")},
      {QStringLiteral("usar_compra"), QStringLiteral("A opção usar na compra")},
      {QStringLiteral("acrescimo_ativo"), QStringLiteral("A opção de acréscimo")},
      {QStringLiteral("taxa_operadora_ativa"), QStringLiteral("A opção de taxa da operadora")},
      {QStringLiteral("permite_lancamento"), QStringLiteral("A opção permite lançamentos")},
      {QStringLiteral("permite_subcontas"), QStringLiteral("A opção permite subcontas")},
      {QStringLiteral("padrao_sistema"), QStringLiteral("A opção padrão do sistema")},
      {QStringLiteral("considerar_pedidos_abertos"), QStringLiteral("A opção considerar pedidos em aberto")},
      {QStringLiteral("considerar_devolucoes"), QStringLiteral("A opção considerar devoluções")},
      {QStringLiteral("considerar_perdas"), QStringLiteral("A opção considerar perdas")},
      {QStringLiteral("bloquear_pedidos_excesso"), QStringLiteral("A opção bloquear pedidos em excesso")},
      {QStringLiteral("comparar_pedido_compra"), QStringLiteral("A opção comparar com o pedido de compra")},
      {QStringLiteral("permitir_entrada_sem_pedido"), QStringLiteral("A opção permitir entrada sem pedido")},
      {QStringLiteral("bipar_multiplicador_habilitado"), QStringLiteral("A opção multiplicador na bipagem")},
      {QStringLiteral("provedor_padrao_boleto"), QStringLiteral("A opção provedor padrão de boleto")},
      {QStringLiteral("provedor_padrao_pix"), QStringLiteral("A opção provedor padrão de Pix")},
      {QStringLiteral("provedor_padrao_cartao"), QStringLiteral("A opção provedor padrão de cartão")},
      {QStringLiteral("provedor_padrao_link"), QStringLiteral("A opção provedor padrão de link de pagamento")},
      {QStringLiteral("provedor_padrao_recorrencia"), QStringLiteral("A opção provedor padrão de recorrência")},
      {QStringLiteral("distribuicao_dfe_ativa"), QStringLiteral("A opção distribuição de DF-e")},
      {QStringLiteral("manifesto_habilitado"), QStringLiteral("A opção manifestação do destinatário")},
      {QStringLiteral("permite_ciencia"), QStringLiteral("A opção ciência da operação")},
      {QStringLiteral("permite_confirmacao"), QStringLiteral("A opção confirmação da operação")},
      {QStringLiteral("permite_desconhecimento"), QStringLiteral("A opção desconhecimento da operação")},
      {QStringLiteral("permite_nao_realizada"), QStringLiteral("A opção operação não realizada")},
      {QStringLiteral("emitir_nfe"), QStringLiteral("A opção emitir NF-e")},
      {QStringLiteral("emitir_nfce"), QStringLiteral("A opção emitir NFC-e")},
      {QStringLiteral("emite_cte"), QStringLiteral("A opção emitir CT-e")},
      {QStringLiteral("emite_nfse"), QStringLiteral("A opção emitir NFS-e")},
      {QStringLiteral("incentivo_fiscal_nfse"), QStringLiteral("A opção incentivo fiscal da NFS-e")},
      {QStringLiteral("enviar_automatico"), QStringLiteral("A opção enviar automaticamente")},
      {QStringLiteral("imprimir_danfe"), QStringLiteral("A opção imprimir o DANFE")},
      {QStringLiteral("enviar_email_xml"), QStringLiteral("A opção enviar o XML por e-mail")},
      {QStringLiteral("usar_contingencia_nfce"), QStringLiteral("A opção contingência da NFC-e")},
      {QStringLiteral("acionar_contingencia_sem_internet"), QStringLiteral("A opção contingência sem internet")},
      {QStringLiteral("acionar_contingencia_sefaz_indisponivel"),
       QStringLiteral("A opção contingência com a SEFAZ indisponível")},
      {QStringLiteral("enviar_pendencias_automaticamente"),
       QStringLiteral("A opção enviar pendências automaticamente")},
      {QStringLiteral("reenviar_ao_reconectar"), QStringLiteral("A opção reenviar ao reconectar")},
      {QStringLiteral("imprimir_contingencia"), QStringLiteral("A opção imprimir em contingência")},
      // references the program resolves from a chosen item
      {QStringLiteral("cidade_id"), QStringLiteral("A cidade")},
      {QStringLiteral("municipio_id"), QStringLiteral("O município")},
      {QStringLiteral("estado_id"), QStringLiteral("A UF")},
      {QStringLiteral("uf_id"), QStringLiteral("A UF")},
      {QStringLiteral("pais_id"), QStringLiteral("O país")},
      {QStringLiteral("uf_licenciamento_id"), QStringLiteral("A UF de licenciamento")},
      {QStringLiteral("origem_municipio_id"), QStringLiteral("O município de origem")},
      {QStringLiteral("destino_municipio_id"), QStringLiteral("O município de destino")},
      {QStringLiteral("municipio_carregamento_id"), QStringLiteral("O município de carregamento")},
      {QStringLiteral("municipio_destino_id"), QStringLiteral("O município de destino")},
      {QStringLiteral("regime_tributario_id"), QStringLiteral("O regime tributário")},
      {QStringLiteral("meio_pagamento_sefaz_id"), QStringLiteral("O meio de pagamento (SEFAZ)")},
      // the record's own: its version, its state, who and when
      {QStringLiteral("version"), QStringLiteral("A versão do registro")},
      {QStringLiteral("uuid"), QStringLiteral("O identificador")},
      {QStringLiteral("status"), QStringLiteral("A situação")},
      {QStringLiteral("status_item"), QStringLiteral("A situação do item")},
      {QStringLiteral("status_producao"), QStringLiteral("A situação na produção")},
      {QStringLiteral("status_integracao"), QStringLiteral("A situação da integração")},
      {QStringLiteral("fiscal_status"), QStringLiteral("A situação fiscal")},
      {QStringLiteral("cobranca_status"), QStringLiteral("A situação da cobrança")},
      {QStringLiteral("cobranca_id_gateway"), QStringLiteral("O código da cobrança no provedor")},
      {QStringLiteral("provedor_cobranca"), QStringLiteral("O provedor da cobrança")},
      {QStringLiteral("cobranca_referencia"), QStringLiteral("A referência da cobrança em emissão")},
      {QStringLiteral("cobranca_referencia_provedor"), QStringLiteral("O provedor da cobrança em emissão")},
      {QStringLiteral("cobranca_referencia_metodo"), QStringLiteral("A forma da cobrança em emissão")},
      {QStringLiteral("tipo"), QStringLiteral("O tipo")},
      {QStringLiteral("origem_tipo"), QStringLiteral("O tipo de origem")},
      {QStringLiteral("criado_em"), QStringLiteral("A data de criação")},
      {QStringLiteral("criado_por"), QStringLiteral("Quem criou o registro")},
      {QStringLiteral("atualizado_em"), QStringLiteral("A data de alteração")},
      {QStringLiteral("atualizado_por"), QStringLiteral("Quem alterou o registro")},
      {QStringLiteral("deletado_em"), QStringLiteral("A data de exclusão")},
      {QStringLiteral("deletado_por"), QStringLiteral("Quem excluiu o registro")},
      {QStringLiteral("cancelado_em"), QStringLiteral("A data de cancelamento")},
      {QStringLiteral("estornado_em"), QStringLiteral("A data do estorno")},
      {QStringLiteral("estornado_por"), QStringLiteral("Quem estornou")},
      {QStringLiteral("ultimo_acesso"), QStringLiteral("O último acesso")},
      {QStringLiteral("perfil"), QStringLiteral("O perfil")},
      {QStringLiteral("senha_hash"), QStringLiteral("A senha")},
      {QStringLiteral("aberto"), QStringLiteral("A situação de aberto")},
      {QStringLiteral("data_hora_abertura"), QStringLiteral("A data e hora de abertura")},
      {QStringLiteral("data_hora_fechamento"), QStringLiteral("A data e hora de fechamento")},
      {QStringLiteral("saldo_fechamento_centavos"), QStringLiteral("O saldo de fechamento")},
      {QStringLiteral("saldo_final_dinheiro_centavos"), QStringLiteral("O saldo final em dinheiro")},
      {QStringLiteral("total_entradas_centavos"), QStringLiteral("O total de entradas")},
      {QStringLiteral("total_saidas_centavos"), QStringLiteral("O total de saídas")},
      {QStringLiteral("total_vendas_centavos"), QStringLiteral("O total de vendas")},
      {QStringLiteral("saldo_posterior"), QStringLiteral("O saldo posterior")},
      {QStringLiteral("data_previsao_entrega"), QStringLiteral("A previsão de entrega")},
      {QStringLiteral("inicio_promocao"), QStringLiteral("O início da promoção")},
      {QStringLiteral("fim_promocao"), QStringLiteral("O fim da promoção")},
      {QStringLiteral("quantidade_minima_atacado"), QStringLiteral("A quantidade mínima de atacado")},
      {QStringLiteral("created_at"), QStringLiteral("A data de criação")},
      {QStringLiteral("updated_at"), QStringLiteral("A data de alteração")},
      {QStringLiteral("requested_by"), QStringLiteral("Quem solicitou")},
      {QStringLiteral("approved_by"), QStringLiteral("Quem aprovou")},
      {QStringLiteral("confirmed_by"), QStringLiteral("Quem confirmou")},
      {QStringLiteral("confirmed_at"), QStringLiteral("A data da confirmação")},
      {QStringLiteral("reversed_by"), QStringLiteral("Quem estornou")},
      {QStringLiteral("reversed_at"), QStringLiteral("A data do estorno")},
      {QStringLiteral("concluido_em"), QStringLiteral("A data de conclusão")},
      {QStringLiteral("anexo_path"), QStringLiteral("O caminho do anexo")},
      {QStringLiteral("centro_custo"), QStringLiteral("O centro de custo")},
      {QStringLiteral("periodicidade"), QStringLiteral("A periodicidade")},
      {QStringLiteral("ultima_competencia_gerada"), QStringLiteral("A última competência gerada")},
      {QStringLiteral("bloqueado_ate"), QStringLiteral("O bloqueio até")},
      // dates
      {QStringLiteral("data_emissao"), QStringLiteral("A data de emissão")},
      {QStringLiteral("data_vencimento"), QStringLiteral("A data de vencimento")},
      {QStringLiteral("data_pagamento"), QStringLiteral("A data de pagamento")},
      {QStringLiteral("data_recebimento"), QStringLiteral("A data de recebimento")},
      {QStringLiteral("data_competencia"), QStringLiteral("A competência")},
      {QStringLiteral("data_conciliacao"), QStringLiteral("A data da conciliação")},
      {QStringLiteral("data_baixa"), QStringLiteral("A data da baixa")},
      {QStringLiteral("data_movimento"), QStringLiteral("A data do lançamento")},
      {QStringLiteral("data_hora"), QStringLiteral("A data e hora")},
      {QStringLiteral("data_inicio"), QStringLiteral("A data de início")},
      {QStringLiteral("data_fim"), QStringLiteral("A data de fim")},
      {QStringLiteral("data_abertura"), QStringLiteral("A data de abertura")},
      {QStringLiteral("data_fechamento"), QStringLiteral("A data de fechamento")},
      {QStringLiteral("data_previsao"), QStringLiteral("A data prevista")},
      {QStringLiteral("data_conclusao"), QStringLiteral("A data de conclusão")},
      {QStringLiteral("data_validade"), QStringLiteral("A data de validade")},
      {QStringLiteral("previsao_entrega"), QStringLiteral("A previsão de entrega")},
      {QStringLiteral("inicio_previsto"), QStringLiteral("O início previsto")},
      {QStringLiteral("fim_previsto"), QStringLiteral("O fim previsto")},
      {QStringLiteral("novo_fim_previsto"), QStringLiteral("O novo fim previsto")},
      {QStringLiteral("aberto_em"), QStringLiteral("A hora de abertura")},
      {QStringLiteral("fechado_em"), QStringLiteral("A hora de fechamento")},
      {QStringLiteral("iniciado_em"), QStringLiteral("A hora de início do preparo")},
      {QStringLiteral("pronto_em"), QStringLiteral("A hora em que ficou pronto")},
      {QStringLiteral("entregue_em"), QStringLiteral("A hora da entrega")},
      {QStringLiteral("saiu_entrega_em"), QStringLiteral("A hora da saída para entrega")},
      // fiscal settings, certificates and gateways
      {QStringLiteral("chave_acesso_nfe"), QStringLiteral("A chave de acesso da NF-e")},
      {QStringLiteral("chave_nfe"), QStringLiteral("A chave de acesso da NF-e")},
      {QStringLiteral("chave_acesso"), QStringLiteral("A chave de acesso")},
      {QStringLiteral("natureza_operacao"), QStringLiteral("A natureza da operação")},
      {QStringLiteral("natureza_operacao_padrao_nfe"), QStringLiteral("A natureza da operação padrão da NF-e")},
      {QStringLiteral("finalidade_padrao_nfe"), QStringLiteral("A finalidade padrão da NF-e")},
      {QStringLiteral("indicador_presenca_padrao_nfe"), QStringLiteral("O indicador de presença padrão da NF-e")},
      {QStringLiteral("impressora_danfe_nfe"), QStringLiteral("A impressora do DANFE da NF-e")},
      {QStringLiteral("impressora_danfe_nfce"), QStringLiteral("A impressora do DANFE da NFC-e")},
      {QStringLiteral("layout_danfe_nfce"), QStringLiteral("O layout do DANFE da NFC-e")},
      {QStringLiteral("versao_qrcode_nfce"), QStringLiteral("A versão do QR Code da NFC-e")},
      {QStringLiteral("modo_operacao_nfe"), QStringLiteral("O modo de operação da NF-e")},
      {QStringLiteral("modo_operacao_nfce"), QStringLiteral("O modo de operação da NFC-e")},
      {QStringLiteral("csc_id_token"), QStringLiteral("O identificador do CSC")},
      {QStringLiteral("csc_nfce"), QStringLiteral("O CSC da NFC-e")},
      {QStringLiteral("serie_nfe"), QStringLiteral("A série da NF-e")},
      {QStringLiteral("serie_nfce"), QStringLiteral("A série da NFC-e")},
      {QStringLiteral("serie_dps"), QStringLiteral("A série da DPS")},
      {QStringLiteral("nfse_provedor"), QStringLiteral("O provedor de NFS-e")},
      {QStringLiteral("modo_conferencia_padrao"), QStringLiteral("O modo de conferência padrão")},
      {QStringLiteral("provedor"), QStringLiteral("O provedor")},
      {QStringLiteral("ambiente"), QStringLiteral("O ambiente")},
      {QStringLiteral("api_key"), QStringLiteral("A chave de API")},
      {QStringLiteral("client_secret"), QStringLiteral("O segredo do cliente (client secret)")},
      {QStringLiteral("webhook_token"), QStringLiteral("O token do webhook")},
      {QStringLiteral("certificado_path"), QStringLiteral("O caminho do certificado")},
      {QStringLiteral("nome_arquivo"), QStringLiteral("O nome do arquivo do certificado")},
      {QStringLiteral("tipo_certificado"), QStringLiteral("O tipo de certificado")},
      {QStringLiteral("certificado_hash"), QStringLiteral("A impressão digital do certificado")},
      {QStringLiteral("titular"), QStringLiteral("O titular do certificado")},
      {QStringLiteral("autoridade_certificadora"), QStringLiteral("A autoridade certificadora")},
      {QStringLiteral("cnpj_certificado"), QStringLiteral("O CNPJ do certificado")},
      {QStringLiteral("senha_criptografada"), QStringLiteral("A senha do certificado")},
      {QStringLiteral("senha_nonce"), QStringLiteral("A senha do certificado")},
  };
  // The hash is filled on the first call and read from then on. The reference stays good until the
  // program ends, so the iterators taken from it in rotuloDeclarado do not depend on a temporary.
  return rotulos;
}

// Where one column name means another field in a table of its own.
const QHash<QString, QHash<QString, QString>>& lrcRotulosDaTabela() {
  // Outer key the table, inner key the column, both in lower case. A table needs just the columns
  // that differ here; its others are found in the general labels. A further column of a table
  // already listed goes inside that table's inner braces: a second outer entry with the same table
  // name would replace the first, so adding caixas again for another column would lose its label
  // for numero. The entry ultimo_numero has no general label to fall back on; without it a refusal
  // would say "O campo ultimo numero".
  static const QHash<QString, QHash<QString, QString>> rotulos{
      {QStringLiteral("armazem_estoque_saldos"),
       {{QStringLiteral("quantidade"), QStringLiteral("O saldo em estoque")}}},
      {QStringLiteral("ordens_servico"), {{QStringLiteral("numero"), QStringLiteral("O número da ordem de serviço")}}},
      {QStringLiteral("caixas"), {{QStringLiteral("numero"), QStringLiteral("O número da sessão")}}},
      {QStringLiteral("viagens"), {{QStringLiteral("numero"), QStringLiteral("O número da viagem")}}},
      {QStringLiteral("viagens_numeracao"),
       {{QStringLiteral("ultimo_numero"), QStringLiteral("O último número de viagem")}}},
  };
  // With this hash, a balance of armazem_estoque_saldos that is not a number is refused as "O
  // saldo em estoque não é um número válido.", where the general label for quantidade would have
  // called it "A quantidade".
  return rotulos;
}

}  // namespace

namespace LimitesRetaguarda {

// Looks up the table, then the column within it, and gives none when either is missing. None and
// Tipo::outro are different answers: none sends the row checks to the guess by the column's name,
// while a declared kind, whatever it is, settles the matter. The declaration is what gives
// viagens.valor_total_carga the money limits, as its name does not end in "_centavos" and would
// pass for outro. It also turns produtos.estoque into a quantity, so 1.2345 is refused there:
// times 1000 it is 1234.5, not a whole number of thousandths.
std::optional<TipoDeclarado> tipoDeclarado(const QString& tabela, const QString& coluna) {
  // The name is lowered because callers may pass it as they write it in their statements, while
  // the entries are in lower case: "Caixas" finds caixas. Spaces are not trimmed, and a name
  // qualified by its schema finds nothing. The iterator points into the shared map, so the table's
  // columns are reached without copying them.
  const auto t = lrcTipos().constFind(tabela.toLower());
  // A table that is not listed is no error: its columns are judged by their names. An empty table
  // name ends here too, as when a caller knows only the column. The test must come before the next
  // line, because an end iterator cannot be followed.
  if (t == lrcTipos().constEnd()) return std::nullopt;
  // Lowered here as well, although lrColuna receives names already in lower case: this function is
  // declared in the header and can be called directly with a name in any case.
  const auto c = t->constFind(coluna.toLower());
  // The table is listed but the column is not, as with clientes.nome, a text. The caller then
  // finds outro by the name and leaves the length of the text to validarTextos. A numeric column
  // added to a listed table without an entry in kTipos also comes out here, and is held only to
  // what its name suggests: one ending in "_centavos" becomes money, while one called "peso" would
  // be checked just for being finite.
  if (c == t->constEnd()) return std::nullopt;
  // Copies the kind and its sign into the optional, so the caller holds a value of its own and no
  // link to the map.
  return *c;
}

// The order of a QHash's keys is not defined and may change from one run to the next, so a caller
// that prints or compares the list must sort it first. Each table comes once, even if its columns
// are spread over several lines of the text, and its name is given as written there.
QStringList tabelasComTipos() { return lrcTipos().keys(); }
// An unknown table gives an empty list: value() answers with an empty map and, unlike operator[],
// adds nothing to the stored one. An empty answer therefore does not tell a table that is missing
// from one listed without columns; tabelasComTipos does. For livro_caixa the list holds
// valor_centavos, version and conciliado, in no particular order.
QStringList colunasComTipos(const QString& tabela) { return lrcTipos().value(tabela.toLower()).keys(); }

// Tries the table's own label first and the general one next, the narrower meaning winning. So
// ("viagens", "numero") gives "O número da viagem" and ("clientes", "numero") gives "O número".
// Unlike the kinds, which are declared table by table, a label found by column name alone serves a
// table that is not mentioned anywhere here, and an empty table name goes straight to the general
// labels. That is how rotuloDaColuna works when it is given just a column.
std::optional<QString> rotuloDeclarado(const QString& tabela, const QString& coluna) {
  // Lowered once and used in both searches below, so they look for exactly the same name.
  const QString c = coluna.toLower();
  // Finding the table is not enough to answer: when it has no label for this column, the search
  // goes on to the general labels instead of ending with none. For ("caixas", "version") the table
  // is found, the column is not, and the answer is the general "A versão do registro". If the
  // general labels were asked first, numero would be found there and the special labels for
  // orders, sessions and trips would not be reached.
  if (const auto t = lrcRotulosDaTabela().constFind(tabela.toLower()); t != lrcRotulosDaTabela().constEnd())
    if (const auto r = t->constFind(c); r != t->constEnd()) return *r;
  // One label by column name for every table without a special one. A column added here is thus
  // named the same way in all of them; when it means something else in one table, that table needs
  // its entry in lrcRotulosDaTabela as well.
  if (const auto r = lrcRotulos().constFind(c); r != lrcRotulos().constEnd()) return *r;
  // None is left to the caller instead of a made-up label, so that it can tell a column with a
  // label from one without. lrRotulo fills the gap with the column's name in words: a column
  // "peso_extra" would be called "O campo peso extra" in the message.
  return std::nullopt;
}

}  // namespace LimitesRetaguarda
