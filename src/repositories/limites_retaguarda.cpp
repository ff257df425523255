#include "repositories/limites_retaguarda.h"

#include <QHash>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "core/database/larguras_texto_servidor.h"
#include "core/database/proxy/server_database_proxy.h"
#include "core/security/protecao_segredos.h"

namespace {

// What a server declares of a table's bounded text columns: the catalogue is slow to ask and a
// column's type does not change while the program runs.
QHash<QString, int> lrLarguras(ServerDatabaseProxy& servidor, const QString& tabela) {
  static std::mutex mutex;
  static QHash<QString, QHash<QString, int>> vistas;
  const QString chave = servidor.path() + QLatin1Char('|') + tabela;
  {
    std::lock_guard lock(mutex);
    const auto it = vistas.constFind(chave);
    if (it != vistas.constEnd()) return *it;
  }
  DatabaseConnection& c = servidor.connection();
  const QString esquema =
      c.type() == DatabaseType::postgresql ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()");
  QHash<QString, int> larguras;
  for (const DbRow& r : c.rawQuery(QStringLiteral("SELECT column_name AS coluna, character_maximum_length AS largura "
                                                  "FROM information_schema.columns WHERE table_schema = %1 AND "
                                                  "table_name = ?")
                                       .arg(esquema),
                                   {tabela})) {
    const QVariant largura = r.value(QStringLiteral("largura"));
    // unbounded texts report none, or a length no field of a form reaches
    if (!largura.isNull() && largura.toLongLong() > 0 && largura.toLongLong() < 65536)
      larguras.insert(r.value(QStringLiteral("coluna")).toString().toLower(), static_cast<int>(largura.toLongLong()));
  }
  std::lock_guard lock(mutex);
  vistas.insert(chave, larguras);
  return larguras;
}

// How the back-office forms name the columns they write.
QString lrRotulo(const QString& coluna) {
  static const QHash<QString, QString> rotulos{
      {QStringLiteral("motivo"), QStringLiteral("O motivo")},
      {QStringLiteral("descricao"), QStringLiteral("A descrição")},
      {QStringLiteral("nome"), QStringLiteral("O nome")},
      {QStringLiteral("observacao"), QStringLiteral("A observação")},
      {QStringLiteral("observacoes"), QStringLiteral("A observação")},
      {QStringLiteral("notes"), QStringLiteral("A observação")},
      {QStringLiteral("razao_social"), QStringLiteral("A razão social")},
      {QStringLiteral("nome_fantasia"), QStringLiteral("O nome fantasia")},
      {QStringLiteral("fornecedor_nome"), QStringLiteral("O nome do fornecedor")},
      {QStringLiteral("cliente_nome"), QStringLiteral("O nome do cliente")},
      {QStringLiteral("documento_numero"), QStringLiteral("O número do documento")},
      {QStringLiteral("email"), QStringLiteral("O e-mail")},
      {QStringLiteral("contato_nome"), QStringLiteral("O nome do contato")},
      {QStringLiteral("valor_centavos"), QStringLiteral("O valor")},
      {QStringLiteral("limite_credito_centavos"), QStringLiteral("O limite de crédito")},
      {QStringLiteral("preco_venda_centavos"), QStringLiteral("O preço de venda")},
      {QStringLiteral("preco_custo_centavos"), QStringLiteral("O preço de custo")},
      {QStringLiteral("preco_promocional_centavos"), QStringLiteral("O preço promocional")},
      {QStringLiteral("preco_centavos"), QStringLiteral("O preço")},
      {QStringLiteral("saldo_inicial_centavos"), QStringLiteral("O saldo inicial")},
      {QStringLiteral("saldo_atual_centavos"), QStringLiteral("O saldo atual")},
      {QStringLiteral("valor_minimo_centavos"), QStringLiteral("O valor mínimo")},
      {QStringLiteral("taxa_percentual"), QStringLiteral("A taxa (%)")},
      {QStringLiteral("acrescimo_percentual"), QStringLiteral("O acréscimo (%)")},
      {QStringLiteral("desconto_percentual"), QStringLiteral("O desconto (%)")},
      {QStringLiteral("margem_lucro_percentual"), QStringLiteral("A margem de lucro (%)")},
      {QStringLiteral("comissao_percentual"), QStringLiteral("A comissão (%)")},
      {QStringLiteral("estoque"), QStringLiteral("O estoque")},
      {QStringLiteral("estoque_minimo"), QStringLiteral("O estoque mínimo")},
      {QStringLiteral("estoque_maximo"), QStringLiteral("O estoque máximo")},
      {QStringLiteral("distancia_km"), QStringLiteral("A distância (km)")},
      {QStringLiteral("peso_bruto"), QStringLiteral("O peso bruto")},
      {QStringLiteral("peso_liquido"), QStringLiteral("O peso líquido")},
      {QStringLiteral("tara_kg"), QStringLiteral("A tara (kg)")},
      {QStringLiteral("capacidade_kg"), QStringLiteral("A capacidade (kg)")},
      {QStringLiteral("capacidade_m3"), QStringLiteral("A capacidade (m³)")},
      {QStringLiteral("logradouro"), QStringLiteral("O logradouro")},
      {QStringLiteral("bairro"), QStringLiteral("O bairro")},
      {QStringLiteral("complemento"), QStringLiteral("O complemento")},
      {QStringLiteral("cidade"), QStringLiteral("A cidade")},
      {QStringLiteral("telefone"), QStringLiteral("O telefone")},
      {QStringLiteral("valor_pago_centavos"), QStringLiteral("O valor pago")},
      {QStringLiteral("juros_multa_centavos"), QStringLiteral("O valor de juros e multa")},
      {QStringLiteral("quantidade"), QStringLiteral("A quantidade")},
      {QStringLiteral("quantidade_pedida"), QStringLiteral("A quantidade pedida")},
      {QStringLiteral("quantidade_recebida"), QStringLiteral("A quantidade recebida")},
      {QStringLiteral("preco_custo_unitario_centavos"), QStringLiteral("O custo unitário")},
      {QStringLiteral("preco_custo_aplicado_centavos"), QStringLiteral("O custo aplicado")},
      {QStringLiteral("custo_unitario_centavos"), QStringLiteral("O custo unitário")},
      {QStringLiteral("total_item_centavos"), QStringLiteral("O total do item")},
      {QStringLiteral("total_itens_centavos"), QStringLiteral("O total dos itens")},
      {QStringLiteral("total_pedido_centavos"), QStringLiteral("O total do pedido")},
      {QStringLiteral("frete_centavos"), QStringLiteral("O frete")},
      {QStringLiteral("desconto_centavos"), QStringLiteral("O desconto")},
      {QStringLiteral("outras_despesas_centavos"), QStringLiteral("As outras despesas")},
      {QStringLiteral("valor_total_nota_centavos"), QStringLiteral("O valor total da nota")},
      {QStringLiteral("chave_acesso_nfe"), QStringLiteral("A chave de acesso da NF-e")},
      {QStringLiteral("chave_nfe"), QStringLiteral("A chave de acesso da NF-e")},
      {QStringLiteral("chave_acesso"), QStringLiteral("A chave de acesso")},
      {QStringLiteral("numero_nota_fiscal"), QStringLiteral("O número da nota fiscal")},
      {QStringLiteral("documento_numero"), QStringLiteral("O número do documento")},
      {QStringLiteral("forma_pagamento_nome"), QStringLiteral("A forma de pagamento")},
      {QStringLiteral("usuario_nome"), QStringLiteral("O nome do usuário")},
      {QStringLiteral("numero_pedido"), QStringLiteral("O número do pedido")},
      // a payment gateway's settings
      {QStringLiteral("provedor"), QStringLiteral("O provedor")},
      {QStringLiteral("ambiente"), QStringLiteral("O ambiente")},
      {QStringLiteral("api_key"), QStringLiteral("A chave de API")},
      {QStringLiteral("client_secret"), QStringLiteral("O segredo do cliente (client secret)")},
      {QStringLiteral("webhook_token"), QStringLiteral("O token do webhook")},
      {QStringLiteral("certificado_path"), QStringLiteral("O caminho do certificado")},
      // a company's digital certificate
      {QStringLiteral("nome_arquivo"), QStringLiteral("O nome do arquivo do certificado")},
      {QStringLiteral("tipo_certificado"), QStringLiteral("O tipo de certificado")},
      {QStringLiteral("certificado_hash"), QStringLiteral("A impressão digital do certificado")},
      {QStringLiteral("titular"), QStringLiteral("O titular do certificado")},
      {QStringLiteral("status"), QStringLiteral("A situação")},
      // the other fields of the back-office forms
      {QStringLiteral("fator_conversao_tributavel"), QStringLiteral("O fator de conversão tributável")},
      {QStringLiteral("fator_conversao"), QStringLiteral("O fator de conversão")},
      {QStringLiteral("multiplo_embalagem"), QStringLiteral("O múltiplo da embalagem")},
      {QStringLiteral("peso_venda_7d"), QStringLiteral("O peso das vendas de 7 dias")},
      {QStringLiteral("peso_venda_30d"), QStringLiteral("O peso das vendas de 30 dias")},
      {QStringLiteral("peso_venda_90d"), QStringLiteral("O peso das vendas de 90 dias")},
      {QStringLiteral("acrescimo_valor"), QStringLiteral("O valor do acréscimo")},
      {QStringLiteral("aliquota_cofins"), QStringLiteral("A alíquota de COFINS")},
      {QStringLiteral("aliquota_icms"), QStringLiteral("A alíquota de ICMS")},
      {QStringLiteral("aliquota_ipi"), QStringLiteral("A alíquota de IPI")},
      {QStringLiteral("aliquota_iss"), QStringLiteral("A alíquota de ISS")},
      {QStringLiteral("aliquota_pis"), QStringLiteral("A alíquota de PIS")},
      {QStringLiteral("cargo"), QStringLiteral("O cargo")},
      {QStringLiteral("cfop_padrao"), QStringLiteral("O CFOP padrão")},
      {QStringLiteral("classificacao"), QStringLiteral("A classificação")},
      {QStringLiteral("cnpj_cpf"), QStringLiteral("O CNPJ/CPF")},
      {QStringLiteral("codigo"), QStringLiteral("O código")},
      {QStringLiteral("codigo_barras"), QStringLiteral("O código de barras")},
      {QStringLiteral("codigo_interno"), QStringLiteral("O código interno")},
      {QStringLiteral("codigo_fiscal_sefaz"), QStringLiteral("O código fiscal (SEFAZ)")},
      {QStringLiteral("codigo_no_fornecedor"), QStringLiteral("O código no fornecedor")},
      {QStringLiteral("codigo_produto"), QStringLiteral("O código do produto")},
      {QStringLiteral("codigo_uf_ibge"), QStringLiteral("O código IBGE da UF")},
      {QStringLiteral("cor_hex"), QStringLiteral("A cor")},
      {QStringLiteral("csosn_cst"), QStringLiteral("O CSOSN/CST")},
      {QStringLiteral("cst_cofins"), QStringLiteral("O CST de COFINS")},
      {QStringLiteral("cst_pis"), QStringLiteral("O CST de PIS")},
      {QStringLiteral("custo_total_centavos"), QStringLiteral("O custo total")},
      {QStringLiteral("descricao_embalagem"), QStringLiteral("A descrição da embalagem")},
      {QStringLiteral("descricao_produto"), QStringLiteral("A descrição do produto")},
      {QStringLiteral("destino_municipio_nome"), QStringLiteral("O município de destino")},
      {QStringLiteral("finalidade_padrao_nfe"), QStringLiteral("A finalidade padrão da NF-e")},
      {QStringLiteral("icone"), QStringLiteral("O ícone")},
      {QStringLiteral("impressora_danfe_nfe"), QStringLiteral("A impressora do DANFE da NF-e")},
      {QStringLiteral("impressora_danfe_nfce"), QStringLiteral("A impressora do DANFE da NFC-e")},
      {QStringLiteral("indicador_ie"), QStringLiteral("O indicador de IE")},
      {QStringLiteral("indicador_presenca_padrao_nfe"), QStringLiteral("O indicador de presença padrão da NF-e")},
      {QStringLiteral("layout_danfe_nfce"), QStringLiteral("O layout do DANFE da NFC-e")},
      {QStringLiteral("login"), QStringLiteral("O login")},
      {QStringLiteral("modo_conferencia_padrao"), QStringLiteral("O modo de conferência padrão")},
      {QStringLiteral("natureza_operacao"), QStringLiteral("A natureza da operação")},
      {QStringLiteral("natureza_operacao_padrao_nfe"), QStringLiteral("A natureza da operação padrão da NF-e")},
      {QStringLiteral("nfse_provedor"), QStringLiteral("O provedor de NFS-e")},
      {QStringLiteral("origem"), QStringLiteral("A origem")},
      {QStringLiteral("origem_municipio_nome"), QStringLiteral("O município de origem")},
      {QStringLiteral("origem_tipo"), QStringLiteral("O tipo de origem")},
      {QStringLiteral("percentual_desconto"), QStringLiteral("O desconto (%)")},
      {QStringLiteral("preco_atacado_centavos"), QStringLiteral("O preço de atacado")},
      {QStringLiteral("preco_unitario_centavos"), QStringLiteral("O preço unitário")},
      {QStringLiteral("proprietario_tipo"), QStringLiteral("O tipo de proprietário")},
      {QStringLiteral("quantidade_aprovada"), QStringLiteral("A quantidade aprovada")},
      {QStringLiteral("quantidade_atacado"), QStringLiteral("A quantidade de atacado")},
      {QStringLiteral("quantidade_maxima"), QStringLiteral("A quantidade máxima")},
      {QStringLiteral("quantidade_minima"), QStringLiteral("A quantidade mínima")},
      {QStringLiteral("quantidade_minima_compra"), QStringLiteral("A quantidade mínima de compra")},
      {QStringLiteral("saldo_devedor_centavos"), QStringLiteral("O saldo devedor")},
      {QStringLiteral("senha"), QStringLiteral("A senha")},
      {QStringLiteral("serie_dps"), QStringLiteral("A série da DPS")},
      {QStringLiteral("serie_nfce"), QStringLiteral("A série da NFC-e")},
      {QStringLiteral("serie_nfe"), QStringLiteral("A série da NF-e")},
      {QStringLiteral("status_item"), QStringLiteral("A situação do item")},
      {QStringLiteral("taxa_operadora_centavos"), QStringLiteral("A taxa da operadora")},
      {QStringLiteral("taxa_operadora_valor"), QStringLiteral("A taxa da operadora")},
      {QStringLiteral("tipo"), QStringLiteral("O tipo")},
      {QStringLiteral("tipo_acrescimo"), QStringLiteral("O tipo de acréscimo")},
      {QStringLiteral("tipo_carroceria"), QStringLiteral("O tipo de carroceria")},
      {QStringLiteral("tipo_embalagem"), QStringLiteral("O tipo de embalagem")},
      {QStringLiteral("tipo_pesagem"), QStringLiteral("O tipo de pesagem")},
      {QStringLiteral("tipo_pessoa"), QStringLiteral("O tipo de pessoa")},
      {QStringLiteral("tipo_produto"), QStringLiteral("O tipo de produto")},
      {QStringLiteral("tipo_rodado"), QStringLiteral("O tipo de rodado")},
      {QStringLiteral("tipo_taxa"), QStringLiteral("O tipo de taxa")},
      {QStringLiteral("tipo_taxa_operadora"), QStringLiteral("O tipo de taxa da operadora")},
      {QStringLiteral("tolerancia_preco_divergencia_pct"), QStringLiteral("A tolerância de divergência de preço (%)")},
      {QStringLiteral("tolerancia_qtd_divergencia_pct"),
       QStringLiteral("A tolerância de divergência de quantidade (%)")},
      {QStringLiteral("total_centavos"), QStringLiteral("O total")},
      {QStringLiteral("uf_empresa"), QStringLiteral("A UF da empresa")},
      {QStringLiteral("unidade"), QStringLiteral("A unidade")},
      {QStringLiteral("unidade_tributavel"), QStringLiteral("A unidade tributável")},
      {QStringLiteral("uuid"), QStringLiteral("O identificador")},
      {QStringLiteral("valor_desconto_centavos"), QStringLiteral("O valor do desconto")},
      {QStringLiteral("valor_liquido_centavos"), QStringLiteral("O valor líquido")},
      {QStringLiteral("valor_padrao_centavos"), QStringLiteral("O valor padrão")},
      {QStringLiteral("valor_recebido_centavos"), QStringLiteral("O valor recebido")},
      {QStringLiteral("valor_total_centavos"), QStringLiteral("O valor total")},
      {QStringLiteral("valor_unitario_centavos"), QStringLiteral("O valor unitário")},
      {QStringLiteral("versao_qrcode_nfce"), QStringLiteral("A versão do QR Code da NFC-e")},
      {QStringLiteral("placa"), QStringLiteral("A placa")},
      {QStringLiteral("uf"), QStringLiteral("A UF")},
      {QStringLiteral("cep"), QStringLiteral("O CEP")},
      {QStringLiteral("numero"), QStringLiteral("O número")},
      {QStringLiteral("cidade_nome"), QStringLiteral("A cidade")},
      {QStringLiteral("estado_sigla"), QStringLiteral("A UF")},
      {QStringLiteral("celular"), QStringLiteral("O celular")},
      {QStringLiteral("inscricao_estadual"), QStringLiteral("A inscrição estadual")},
      {QStringLiteral("inscricao_municipal"), QStringLiteral("A inscrição municipal")},
      {QStringLiteral("cnpj"), QStringLiteral("O CNPJ")},
      {QStringLiteral("cpf_cnpj"), QStringLiteral("O CPF/CNPJ")},
      {QStringLiteral("endereco"), QStringLiteral("O endereço")},
      {QStringLiteral("whatsapp"), QStringLiteral("O WhatsApp")},
      {QStringLiteral("cnae"), QStringLiteral("O CNAE")},
      {QStringLiteral("crt"), QStringLiteral("O CRT")},
      {QStringLiteral("regime_tributario"), QStringLiteral("O regime tributário")},
      {QStringLiteral("ie_rg"), QStringLiteral("A IE/RG")},
      {QStringLiteral("ncm"), QStringLiteral("O NCM")},
      {QStringLiteral("cest"), QStringLiteral("O CEST")},
      {QStringLiteral("cfop"), QStringLiteral("O CFOP")},
      {QStringLiteral("renavam"), QStringLiteral("O RENAVAM")},
      {QStringLiteral("rntrc"), QStringLiteral("O RNTRC")},
      {QStringLiteral("cpf"), QStringLiteral("O CPF")},
      {QStringLiteral("cnh"), QStringLiteral("A CNH")},
  };
  return rotulos.value(coluna, QStringLiteral("O campo \"%1\"").arg(coluna));
}

// The width a text column declares where this executor writes (0: unbounded): on a server its
// catalogue's, elsewhere (the local file, a transaction) the one the program builds on both servers.
int lrLargura(DatabaseExecutor& db, const QString& tabela, const QString& coluna) {
  if (auto* servidor = dynamic_cast<ServerDatabaseProxy*>(&db))
    return lrLarguras(*servidor, tabela).value(coluna.toLower(), 0);
  return LargurasTextoServidor::largura(tabela, coluna.toLower());
}

using Tipo = LimitesRetaguarda::TipoColuna;

// Numeric columns whose name does not tell their kind, by table: the others go by their names.
const QHash<QString, QHash<QString, Tipo>>& lrTiposDeclarados() {
  static const QHash<QString, QHash<QString, Tipo>> tipos{
      {QStringLiteral("produtos"),
       {{QStringLiteral("estoque"), Tipo::quantidade},
        {QStringLiteral("estoque_minimo"), Tipo::quantidade},
        {QStringLiteral("estoque_maximo"), Tipo::quantidade},
        {QStringLiteral("fator_conversao_tributavel"), Tipo::medida},
        {QStringLiteral("peso_bruto"), Tipo::medida},
        {QStringLiteral("peso_liquido"), Tipo::medida}}},
      {QStringLiteral("rotas"), {{QStringLiteral("distancia_km"), Tipo::medida}}},
      {QStringLiteral("veiculos"),
       {{QStringLiteral("tara_kg"), Tipo::medida},
        {QStringLiteral("capacidade_kg"), Tipo::medida},
        {QStringLiteral("capacidade_m3"), Tipo::medida}}},
      {QStringLiteral("formas_pagamento"),
       {{QStringLiteral("acrescimo_valor"), Tipo::medida}, {QStringLiteral("taxa_operadora_valor"), Tipo::medida}}},
      {QStringLiteral("produto_fornecedor"), {{QStringLiteral("multiplo_embalagem"), Tipo::medida}}},
      {QStringLiteral("pedido_compra_itens"), {{QStringLiteral("multiplo_embalagem"), Tipo::medida}}},
      {QStringLiteral("produto_embalagens"), {{QStringLiteral("fator_conversao"), Tipo::medida}}},
      {QStringLiteral("compra_configuracoes"),
       {{QStringLiteral("peso_venda_7d"), Tipo::medida},
        {QStringLiteral("peso_venda_30d"), Tipo::medida},
        {QStringLiteral("peso_venda_90d"), Tipo::medida}}},
  };
  return tipos;
}

// The kind of value a column holds, by the names the tables use.
Tipo lrTipo(const QString& coluna) {
  if (coluna.endsWith(QLatin1String("_centavos"))) return Tipo::dinheiro;
  if (coluna == QLatin1String("quantidade") || coluna.startsWith(QLatin1String("quantidade_"))) return Tipo::quantidade;
  if (coluna.contains(QLatin1String("percentual")) || coluna.endsWith(QLatin1String("_pct")) ||
      coluna.startsWith(QLatin1String("aliquota")))
    return Tipo::percentual;
  if (coluna == QLatin1String("chave_nfe") || coluna.startsWith(QLatin1String("chave_acesso"))) return Tipo::chave;
  return Tipo::outro;
}

// A balance or a difference may be below zero; an amount or a quantity may not.
bool lrComSinal(const QString& coluna) {
  return coluna.startsWith(QLatin1String("saldo_")) || coluna.contains(QLatin1String("diferenca")) ||
         coluna.contains(QLatin1String("divergencia"));
}

void lrDinheiro(const QString& coluna, const QVariant& v) {
  const QString rotulo = lrRotulo(coluna);
  bool inteiro = false;
  qint64 centavos = 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
    const double d = v.toDouble();
    inteiro = std::isfinite(d) && d == std::round(d) && std::fabs(d) < 9.2e18;
    if (inteiro) centavos = static_cast<qint64>(d);
  } else {
    centavos = v.toLongLong(&inteiro);
  }
  if (!inteiro) throw AppException(QStringLiteral("%1 é inválido.").arg(rotulo));
  const qint64 limite = LimitesRetaguarda::kValorMaximoCentavos;
  if (centavos < 0 && !lrComSinal(coluna)) throw AppException(QStringLiteral("%1 não pode ser negativo.").arg(rotulo));
  if (centavos > limite || centavos < -limite)
    throw AppException(
        QStringLiteral("%1 passa do limite de %2.").arg(rotulo, CurrencyFormatter::formatCentavos(limite)));
}

void lrQuantidade(const QString& coluna, const QVariant& v) {
  bool ok = false;
  const double q = v.toDouble(&ok);
  if (!ok || !std::isfinite(q))
    throw AppException(
        QStringLiteral("%1 é inválida: %2.").arg(lrRotulo(coluna), LimitesRetaguarda::quantidadeTexto(q)));
  if (q < 0 && !lrComSinal(coluna))
    throw AppException(QStringLiteral("%1 não pode ser negativa.").arg(lrRotulo(coluna)));
  const QString rotulo = lrRotulo(coluna);
  if (std::fabs(q) > LimitesRetaguarda::kQuantidadeMaxima)
    throw AppException(QStringLiteral("%1 passa do limite de 99.999 por operação: %2.")
                           .arg(rotulo, LimitesRetaguarda::quantidadeTexto(q)));
  const double milesimos = q * 1000.0;
  if (std::fabs(milesimos - std::round(milesimos)) > 1e-6)
    throw AppException(
        QStringLiteral("%1 aceita no máximo 3 casas decimais: %2.").arg(rotulo, LimitesRetaguarda::quantidadeTexto(q)));
}

void lrPercentual(const QString& coluna, const QVariant& v) {
  bool ok = false;
  const double p = v.toDouble(&ok);
  if (!ok || !std::isfinite(p) || p < 0 || p > 100)
    throw AppException(QStringLiteral("%1 deve estar entre 0 e 100%.").arg(lrRotulo(coluna)));
}

void lrMedida(const QString& coluna, const QVariant& v) {
  bool ok = false;
  const double m = v.toDouble(&ok);
  const QString rotulo = lrRotulo(coluna);
  if (!ok || !std::isfinite(m)) throw AppException(QStringLiteral("%1 não é um número válido.").arg(rotulo));
  if (m < 0) throw AppException(QStringLiteral("%1 não pode ser negativo.").arg(rotulo));
  if (m > LimitesRetaguarda::kQuantidadeMaxima)
    throw AppException(
        QStringLiteral("%1 passa do limite de 99.999: %2.").arg(rotulo, LimitesRetaguarda::quantidadeTexto(m)));
}

// A number that is none (NaN) or infinite is refused in every column: the engines store it as 0,
// refuse it with their own text, or keep it, each its own way.
void lrNumeroFinito(const QString& coluna, const QVariant& v) {
  if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) return;
  if (!std::isfinite(v.toDouble()))
    throw AppException(QStringLiteral("%1 não é um número válido.").arg(lrRotulo(coluna)));
}

// A NUL character inside a text: one engine keeps the text cut there, the others whole.
void lrSemNulo(const QString& rotulo, const QString& texto) {
  if (texto.contains(QChar(u'\0')))
    throw AppException(QStringLiteral("%1 contém um caractere nulo (invisível), que não pode ser gravado. Apague-o e "
                                      "digite o texto de novo.")
                           .arg(rotulo));
}

void lrChave(const QString& coluna, const QVariant& v) {
  const QString chave = v.toString().trimmed();
  if (chave.isEmpty()) return;
  bool digitos = chave.size() == 44;
  for (qsizetype i = 0; digitos && i < chave.size(); ++i)
    digitos = chave.at(i) >= QLatin1Char('0') && chave.at(i) <= QLatin1Char('9');
  if (!digitos) throw AppException(QStringLiteral("%1 deve ter 44 dígitos.").arg(lrRotulo(coluna)));
}

}  // namespace

namespace LimitesRetaguarda {

void validarLinha(DatabaseExecutor& db, const QString& tabela, const QVariantMap& linha) {
  QList<CampoTexto> campos;
  for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
    const QVariant& v = it.value();
    if (!v.isValid() || v.isNull()) continue;
    const QString coluna = it.key().toLower();
    switch (LimitesRetaguarda::tipoDaColuna(tabela, coluna)) {
      case Tipo::dinheiro:
        lrDinheiro(coluna, v);
        break;
      case Tipo::quantidade:
        lrQuantidade(coluna, v);
        break;
      case Tipo::percentual:
        lrPercentual(coluna, v);
        break;
      case Tipo::chave:
        lrChave(coluna, v);
        break;
      case Tipo::medida:
        lrMedida(coluna, v);
        break;
      case Tipo::outro:
        lrNumeroFinito(coluna, v);
        break;
    }
    if (v.typeId() == QMetaType::QString) campos.append({it.key(), v.toString(), lrRotulo(coluna)});
  }
  validarTextos(db, tabela, campos);
}

void validarTextos(DatabaseExecutor& db, const QString& tabela, const QList<CampoTexto>& campos) {
  if (campos.isEmpty()) return;
  for (const CampoTexto& c : campos) {
    const QString coluna = c.coluna.toLower();
    // a reference cut short would point at another row: identifiers are not texts typed here
    if (coluna == QLatin1String("id") || coluna == QLatin1String("sync_id") || coluna.endsWith(QLatin1String("_id")))
      continue;
    lrSemNulo(c.rotulo, c.texto);
    const int largura = lrLargura(db, tabela, coluna);
    if (largura <= 0) continue;
    const qsizetype tem = LargurasTextoServidor::caracteres(c.texto);
    if (tem > largura)
      throw AppException(QStringLiteral("%1 tem %2 caracteres; o máximo aceito pelo banco de dados é %3.")
                             .arg(c.rotulo)
                             .arg(tem)
                             .arg(largura));
  }
}

void validarSegredo(DatabaseExecutor& db, const QString& tabela, const QString& coluna, const QString& claro,
                    const QString& guardado) {
  lrSemNulo(lrRotulo(coluna.toLower()), claro);
  const int largura = lrLargura(db, tabela, coluna);
  if (largura <= 0 || guardado.size() <= largura) return;
  // the longest secret whose sealed form fits, in single-byte characters
  qsizetype cabe = largura;
  while (cabe > 0 && ProtecaoSegredos::tamanhoGuardado(cabe) > largura) --cabe;
  throw AppException(QStringLiteral("%1 tem %2 caracteres e é longo demais para ser guardado protegido: o banco de "
                                    "dados aceita até %3 (menos com acentos ou símbolos).")
                         .arg(lrRotulo(coluna.toLower()))
                         .arg(LargurasTextoServidor::caracteres(claro))
                         .arg(cabe));
}

TipoColuna tipoDaColuna(const QString& coluna) { return lrTipo(coluna.toLower()); }
TipoColuna tipoDaColuna(const QString& tabela, const QString& coluna) {
  const auto t = lrTiposDeclarados().constFind(tabela.toLower());
  if (t != lrTiposDeclarados().constEnd()) {
    const auto c = t->constFind(coluna.toLower());
    if (c != t->constEnd()) return *c;
  }
  return lrTipo(coluna.toLower());
}
bool colunaComSinal(const QString& coluna) { return lrComSinal(coluna.toLower()); }
QString rotuloDaColuna(const QString& coluna) { return lrRotulo(coluna.toLower()); }

void moverSaldoDaConta(DatabaseExecutor& tx, const QString& contaId, qint64 efeito, const QString& agoraIso) {
  if (contaId.trimmed().isEmpty() || efeito == 0) return;
  if (std::llabs(efeito) > kValorMaximoCentavos)
    throw AppException(
        QStringLiteral("O valor passa do limite de %1.").arg(CurrencyFormatter::formatCentavos(kValorMaximoCentavos)));
  // moved first, so the row is held to the commit and the figure read next is the one stored
  // (two entries at once on a server never both pass on one old balance)
  if (tx.rawUpdate(QStringLiteral("UPDATE locais_conta SET saldo_atual_centavos = saldo_atual_centavos + ?, "
                                  "atualizado_em = ? WHERE id = ?"),
                   {efeito, agoraIso, contaId}) == 0)
    return;
  const QVariant v =
      tx.rawQuery(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {contaId})
          .value(0)
          .value(QStringLiteral("saldo_atual_centavos"));
  const double depois = v.isNull() ? 0.0 : v.toDouble();
  if (!std::isfinite(depois) || std::fabs(depois) > static_cast<double>(kValorMaximoCentavos))
    throw AppException(QStringLiteral("O saldo da conta passaria do limite de %1 com este lançamento (hoje %2); "
                                      "nada foi gravado.")
                           .arg(CurrencyFormatter::formatCentavos(kValorMaximoCentavos),
                                CurrencyFormatter::formatCentavos(static_cast<qint64>(std::llround(depois)) - efeito)));
}

}  // namespace LimitesRetaguarda
