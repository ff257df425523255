/*
 * Finds the help text for a field label by comparing it with a table of lower-case keys.
 * getHintFor() first normalises the label, then looks for an exact key, and only then for a key
 * contained in the label. The table is constant and nothing is cached, so calls do not affect each
 * other.
 */
#include "core/utils/app_field_glossary.h"

#include <iterator>
#include <utility>

namespace AppFieldGlossary {
namespace {

// Order matters: the loose pass takes the first key that fits, so longer keys come first.
const std::pair<const char*, const char*> kEntries[] = {
    {"cfop", "Código que identifica a natureza fiscal da operação."},
    {"ncm", "Classificação fiscal utilizada para identificar a mercadoria."},
    {"cest", "Código Especificador da Substituição Tributária."},
    {"origem", "Indica a procedência da mercadoria (nacional ou estrangeira)."},
    {"limite de crédito", "Valor máximo que o cliente pode manter em aberto no fiado."},
    {"saldo devedor", "Valor que o cliente ainda precisa pagar."},
    {"crédito disponível", "Valor que o cliente ainda pode utilizar no fiado."},
    {"estoque mínimo", "Quantidade que indica quando o produto precisa ser reposto."},
    {"estoque", "Quantidade física do produto atualmente disponível em estoque."},
    {"uf do percurso", "Estado pelo qual o veículo passará durante o transporte."},
    {"código ibge", "Código oficial que identifica o município."},
    {"ibge", "Código oficial que identifica o município."},
    {"série da nf-e", "Identificação da sequência de numeração das notas fiscais."},
    {"série", "Identificação da sequência de numeração das notas fiscais."},
    {"natureza da operação", "Descrição da operação comercial para fins fiscais (ex: Venda de mercadoria)."},
    {"markup", "Índice percentual aplicado sobre o custo para formação do preço de venda."},
    {"margem de lucro", "Percentual de lucro obtido sobre o preço de venda após deduzir os custos."},
    {"csosn", "Código de Situação da Operação no Simples Nacional."},
    {"cst", "Código de Situação Tributária (ICMS, PIS ou COFINS)."},
    {"cst pis", "Código de Situação Tributária do PIS."},
    {"cst cofins", "Código de Situação Tributária da COFINS."},
    {"cst ipi", "Código de Situação Tributária do IPI."},
    {"alíquota icms", "Percentual de ICMS aplicado na operação."},
    {"alíquota pis", "Percentual de PIS aplicado na operação."},
    {"alíquota cofins", "Percentual de COFINS aplicado na operação."},
    {"alíquota ipi", "Percentual de IPI aplicado na operação."},
    {"gtin tributável", "Código de barras oficial tributável do item."},
    {"gtin", "Código de barras comercial padrão do produto."},
    {"rntrc", "Registro Nacional de Transportadores Rodoviários de Cargas."},
    {"ciot", "Código Identificador da Operação de Transporte exigido pela ANTT."},
    {"chave de acesso", "Chave de 44 dígitos que identifica univocamente a nota fiscal no ambiente SEFAZ."},
    {"placa", "Placa oficial do veículo no padrão Mercosul ou nacional."},
    {"tara", "Peso do veículo vazio em quilogramas (kg)."},
    {"capacidade", "Capacidade de carga do veículo em quilogramas (kg) ou m³."},
    {"tipo de rodado", "Configuração mecânica dos eixos e rodados do veículo (ex: Truck, Toco, Cavalo)."},
    {"tipo de carroceria", "Tipo de compartimento de carga do veículo (ex: Aberta, Baú, Graneleiro)."},
    {"seguradora", "Empresa responsável pela apólice de seguro de carga obrigatória (RCTR-C)."},
    {"número da apólice", "Número de registro do contrato de seguro na SUSEP."},
};

}  // namespace

QString getHintFor(const QString& label) {
  // Only the label is lowered, so a key containing a capital letter would never match.
  QString norm = label.trimmed().toLower();
  if (norm.isEmpty()) return {};
  norm.remove(QLatin1Char('*')).remove(QLatin1Char(':'));
  // Removing the marks can expose a blank: "Estoque Mínimo *:" leaves "estoque mínimo " and needs
  // this second trim to equal its key.
  norm = norm.trimmed();
  if (norm.isEmpty()) return {};
  // The exact pass runs over the whole table before any loose match. "CST PIS" thus reaches its
  // own text, although "cst" stands earlier and would win the loose pass.
  for (const auto& [key, text] : kEntries) {
    if (norm == QString::fromUtf8(key)) return QString::fromUtf8(text);
  }
  // Up to 15 characters, a key may match inside a word: "Estoques" finds "estoque". In "Controle
  // de estoques", with 20 characters, the key must stand as a whole word, so there is no hint.
  const bool shortLabel = norm.size() <= 15;
  for (const auto& [keyRaw, text] : kEntries) {
    const QString key = QString::fromUtf8(keyRaw);
    // Only blanks count as word borders here, besides the start and end of the label. In a long
    // label such as "Código (NCM) do produto" the parentheses keep "ncm" from matching.
    const QString spaced = QLatin1Char(' ') + key + QLatin1Char(' ');
    if (norm == key || norm.startsWith(key + QLatin1Char(' ')) || norm.endsWith(QLatin1Char(' ') + key) ||
        norm.contains(spaced) || (shortLabel && norm.contains(key))) {
      return QString::fromUtf8(text);
    }
  }
  return {};
}

}  // namespace AppFieldGlossary
