/*
 * Turns the row of purchasing parameters into a CompraConfiguracaoModel and back into a column
 * map. fromMap reads each column on its own through LeituraLinha and puts a default where no value
 * comes back, so a partial row still gives a complete model. toMap writes the same column names,
 * so a column added on one side needs its counterpart on the other or its value is lost between a
 * read and a write.
 */
#include "models/compra_configuracao_model.h"

#include "models/leitura_linha.h"

namespace {

constexpr const char* kRegistroCompraConfig = "configurações de compra";

// `padrao` is used only when the reader returns no value; a stored 0 is a value and stays 0.
int inteiroConfig(const QVariantMap& row, const char* coluna, int padrao) {
  return static_cast<int>(LeituraLinha::inteiro(LeituraLinha::valor(row, coluna), coluna, kRegistroCompraConfig)
                              .value_or(padrao));
}
double realConfig(const QVariantMap& row, const char* coluna, double padrao) {
  return LeituraLinha::real(LeituraLinha::valor(row, coluna), coluna, kRegistroCompraConfig).value_or(padrao);
}
// No value counts as true, which matches the flags' initial values in the struct. With a value,
// only 0 is false: 1 and 2 both give true.
bool flagConfig(const QVariantMap& row, const char* coluna) {
  const auto v = LeituraLinha::real(LeituraLinha::valor(row, coluna), coluna, kRegistroCompraConfig);
  return !v || *v != 0;
}

}  // namespace

CompraConfiguracaoModel CompraConfiguracaoModel::fromMap(const QVariantMap& row) {
  using namespace LeituraLinha;
  // The fallbacks below repeat the initial values declared in the struct; change both together, or
  // a new model and one read from an empty row will differ.
  CompraConfiguracaoModel c;
  c.id = texto(valor(row, "id")).value_or(kIdPadrao);
  c.coberturaDiasPadrao = inteiroConfig(row, "cobertura_dias_padrao", 30);
  c.prazoEntregaPadraoDias = inteiroConfig(row, "prazo_entrega_padrao_dias", 3);
  c.estoqueSegurancaDiasPadrao = inteiroConfig(row, "estoque_seguranca_dias_padrao", 3);
  c.frequenciaRevisaoDias = inteiroConfig(row, "frequencia_revisao_dias", 7);
  c.periodoAnaliseVendasDias = inteiroConfig(row, "periodo_analise_vendas_dias", 90);
  // The default weights add up to 1.00 (0.50 + 0.35 + 0.15). Each falls back alone, so a partial
  // row mixes its own weights with these.
  c.pesoVenda7d = realConfig(row, "peso_venda_7d", 0.50);
  c.pesoVenda30d = realConfig(row, "peso_venda_30d", 0.35);
  c.pesoVenda90d = realConfig(row, "peso_venda_90d", 0.15);
  c.considerarPedidosAbertos = flagConfig(row, "considerar_pedidos_abertos");
  c.considerarDevolucoes = flagConfig(row, "considerar_devolucoes");
  c.considerarPerdas = flagConfig(row, "considerar_perdas");
  c.bloquearPedidosExcesso = flagConfig(row, "bloquear_pedidos_excesso");
  c.compararPedidoCompra = inteiroConfig(row, "comparar_pedido_compra", 1);
  c.modoConferenciaPadrao = texto(valor(row, "modo_conferencia_padrao")).value_or(QStringLiteral("ASSISTIDA"));
  c.toleranciaPrecoPct = realConfig(row, "tolerancia_preco_divergencia_pct", 0.0);
  c.toleranciaQtdPct = realConfig(row, "tolerancia_qtd_divergencia_pct", 0.0);
  c.permitirEntradaSemPedido = flagConfig(row, "permitir_entrada_sem_pedido");
  c.biparMultiplicadorHabilitado = flagConfig(row, "bipar_multiplicador_habilitado");
  // Without a stored time the model keeps the moment of its construction, set by the field's
  // initial value.
  if (auto a = dataHora(valor(row, "atualizado_em"), "atualizado_em", kRegistroCompraConfig)) c.atualizadoEm = *a;
  return c;
}

QVariantMap CompraConfiguracaoModel::toMap() const {
  // Flags are stored as 1 or 0, the form flagConfig reads back.
  auto flag = [](bool b) { return b ? 1 : 0; };
  return {
      {QStringLiteral("id"), id},
      {QStringLiteral("cobertura_dias_padrao"), coberturaDiasPadrao},
      {QStringLiteral("prazo_entrega_padrao_dias"), prazoEntregaPadraoDias},
      {QStringLiteral("estoque_seguranca_dias_padrao"), estoqueSegurancaDiasPadrao},
      {QStringLiteral("frequencia_revisao_dias"), frequenciaRevisaoDias},
      {QStringLiteral("periodo_analise_vendas_dias"), periodoAnaliseVendasDias},
      {QStringLiteral("peso_venda_7d"), pesoVenda7d},
      {QStringLiteral("peso_venda_30d"), pesoVenda30d},
      {QStringLiteral("peso_venda_90d"), pesoVenda90d},
      {QStringLiteral("considerar_pedidos_abertos"), flag(considerarPedidosAbertos)},
      {QStringLiteral("considerar_devolucoes"), flag(considerarDevolucoes)},
      {QStringLiteral("considerar_perdas"), flag(considerarPerdas)},
      {QStringLiteral("bloquear_pedidos_excesso"), flag(bloquearPedidosExcesso)},
      {QStringLiteral("comparar_pedido_compra"), compararPedidoCompra},
      {QStringLiteral("modo_conferencia_padrao"), modoConferenciaPadrao},
      {QStringLiteral("tolerancia_preco_divergencia_pct"), toleranciaPrecoPct},
      {QStringLiteral("tolerancia_qtd_divergencia_pct"), toleranciaQtdPct},
      {QStringLiteral("permitir_entrada_sem_pedido"), flag(permitirEntradaSemPedido)},
      {QStringLiteral("bipar_multiplicador_habilitado"), flag(biparMultiplicadorHabilitado)},
      {QStringLiteral("atualizado_em"), DateFormatter::toIsoString(atualizadoEm)},
  };
}
