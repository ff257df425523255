/*
 * Builds the settings record from stored text pairs, one small reader per kind of value: switch,
 * count and printer name. No reader reports an error, so a partly filled or empty map still gives
 * a complete record.
 */
#include "models/restaurante/restaurante_config_model.h"

#include <cmath>

namespace {

// The comparison is exact and untrimmed, so "true" or " 1" reads as off, not as the default.
bool rcChave(const QMap<QString, QString>& m, const char* k, bool padrao) {
  const auto it = m.constFind(QString::fromLatin1(k));
  return it == m.constEnd() ? padrao : *it == QLatin1String("1");
}

int rcContagem(const QMap<QString, QString>& m, const char* k, int padrao) {
  const auto it = m.constFind(QString::fromLatin1(k));
  if (it == m.constEnd()) return padrao;
  bool ok = false;
  // Spaces around the number are accepted, but "4.0" is not an integer and gives the default. No
  // range is applied, so 0 or a negative count passes through.
  const int v = it->trimmed().toInt(&ok);
  return ok ? v : padrao;
}

std::optional<QString> rcImpressora(const QMap<QString, QString>& m, const char* k) {
  const auto it = m.constFind(QString::fromLatin1(k));
  // An empty stored name means no printer, the same as a missing key.
  if (it == m.constEnd() || it->isEmpty()) return std::nullopt;
  return *it;
}

}  // namespace

RestauranteConfigModel RestauranteConfigModel::fromConfigMap(const QMap<QString, QString>& m) {
  RestauranteConfigModel c;
  // The defaults given here repeat the initial values in the struct, so a change to one must be
  // made in both.
  c.utilizarMesas = rcChave(m, "rest_utilizar_mesas", true);
  c.utilizarComandas = rcChave(m, "rest_utilizar_comandas", true);
  c.utilizarGarcons = rcChave(m, "rest_utilizar_garcons", false);
  c.utilizarBalcao = rcChave(m, "rest_utilizar_balcao", true);
  c.utilizarEntrega = rcChave(m, "rest_utilizar_entrega", true);
  c.utilizarRetirada = rcChave(m, "rest_utilizar_retirada", true);
  c.quantidadeMesas = rcContagem(m, "rest_quantidade_mesas", 20);
  c.capacidadePadraoMesa = rcContagem(m, "rest_capacidade_padrao_mesa", 4);
  c.utilizarCozinha = rcChave(m, "rest_utilizar_cozinha", true);
  c.utilizarImpressaoPedidos = rcChave(m, "rest_utilizar_impressao_pedidos", true);
  c.separarCozinhaBar = rcChave(m, "rest_separar_cozinha_bar", false);
  c.impressoraCozinha = rcImpressora(m, "rest_impressora_cozinha");
  c.impressoraBar = rcImpressora(m, "rest_impressora_bar");
  c.impressoraCaixa = rcImpressora(m, "rest_impressora_caixa");
  c.taxaServicoAtiva = rcChave(m, "rest_taxa_servico_ativa", true);
  if (const auto it = m.constFind(QStringLiteral("rest_taxa_servico_percentual")); it != m.constEnd()) {
    bool ok = false;
    // the C locale: a decimal comma does not parse
    const double v = it->trimmed().toDouble(&ok);
    // Qt also parses "inf" and "nan", hence the finite test. On failure the field keeps its
    // initial 10.0.
    if (ok && std::isfinite(v)) c.taxaServicoPercentual = v;
  }
  c.exibirImagensProdutos = rcChave(m, "rest_exibir_imagens_produtos", true);
  c.permitirComplementos = rcChave(m, "rest_permitir_complementos", true);
  if (const auto it = m.constFind(QStringLiteral("rest_cardapio_digital_url")); it != m.constEnd())
    c.cardapioDigitalUrl = *it;
  return c;
}
