/*
 * Turns screen input into figures and decisions for an order: line totals, service and delivery
 * fees, the split of a payment, and matches of dishes and payment methods by words. The functions
 * keep no state between calls and hold money as whole centavos, with doubles only for quantities,
 * percentages and typed text. A payment passes through dividir, which yields a Parcela; the caller
 * may attach a transaction to it, and pagamentosDaVenda then maps the list to sale payments. Text
 * matching is by substring, so callers bring both sides to one letter case first.
 */
#include "services/restaurante/restaurante_atendimento.h"

#include <cmath>
#include <cstdlib>

#include "core/utils/mask_utils.h"
#include "models/tipo_forma_pagamento.h"
#include "services/produtos/produto_busca_inteligente_service.h"

namespace RestauranteAtendimento {

namespace {

// The match is case-sensitive and anywhere in the text, so a stem such as "feij" covers "feijão".
// The keys go through fromUtf8 because several carry accents.
bool contemAlgum(const QString& texto, std::initializer_list<const char*> chaves) {
  for (const char* c : chaves)
    if (texto.contains(QString::fromUtf8(c))) return true;
  return false;
}

qint64 arredondar(double v) { return static_cast<qint64>(std::llround(v)); }

// Expects an upper-case key and a lower-case description; a key with no word list gives false and
// leaves the decision to the other tests of passaCategoria.
bool palavrasDaCategoria(const QString& chave, const QString& descricao) {
  if (chave == QLatin1String("ENTRADAS")) return contemAlgum(descricao, {"arroz", "feij", "salada", "frita", "porção"});
  if (chave == QLatin1String("CARNES"))
    return contemAlgum(descricao, {"picanha", "filé", "frango", "peixe", "parmegiana", "feijoada", "carne"});
  if (chave == QLatin1String("MASSAS"))
    return contemAlgum(descricao, {"espaguete", "massa", "macarrão", "lasanha", "pizza"});
  if (chave == QLatin1String("BEBIDAS"))
    return contemAlgum(descricao, {"coca", "suco", "cerveja", "refrigerante", "água"});
  if (chave == QLatin1String("SOBREMESAS")) return contemAlgum(descricao, {"pudim", "torta", "sorvete", "doce"});
  return false;
}

}  // namespace

QString subtitulo(const QString& descricao) {
  const QString d = descricao.toLower();
  // Tested before the portion words, so a description holding words of both groups is given the
  // can's size.
  if (contemAlgum(d, {"lata", "coca"})) return QStringLiteral("350 ml");
  if (contemAlgum(d, {"arroz", "feij", "frita", "salada"})) return QStringLiteral("Porção");
  return QStringLiteral("Individual");
}

qint64 totalLinha(double quantidade, qint64 precoUnitarioCentavos) {
  return arredondar(static_cast<double>(precoUnitarioCentavos) * quantidade);
}

// Works in integers after one rounding of the percentage. For 1005 centavos at 10 %, centesimos is
// 1000 and bruto 1005000; adding 5000 and dividing by 10000 gives 101, the rounding of 100.5. The
// sign is set aside first because integer division truncates toward zero, so -1005 gives -101. A
// percentage that is zero, negative or not finite charges nothing.
qint64 taxaServicoCentavos(qint64 subtotalCentavos, double percentual) {
  if (!std::isfinite(percentual) || percentual <= 0) return 0;
  const qint64 centesimos = std::llround(percentual * 100.0);
  const qint64 bruto = subtotalCentavos * centesimos;
  const qint64 absoluto = (std::llabs(bruto) + 5000) / 10000;
  return bruto < 0 ? -absoluto : absoluto;
}

qint64 taxaServico(bool chaveLigada, const RestauranteConfigModel& config, qint64 subtotalCentavos) {
  if (!chaveLigada || !config.taxaServicoAtiva) return 0;
  return taxaServicoCentavos(subtotalCentavos, config.taxaServicoPercentual);
}

qint64 taxaEntrega(const QString& texto) {
  bool ok = false;
  const double v = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0;
  return arredondar(v * 100.0);
}

QString tempoDecorrido(const std::optional<QDateTime>& abertaEm, const QDateTime& agora) {
  if (!abertaEm || !abertaEm->isValid()) return QStringLiteral("00:00");
  // An opening later than agora, as when clocks disagree, counts as zero instead of showing a
  // negative time. The width of 2 is only a minimum: 7503 seconds read "125:03".
  const qint64 s = std::max<qint64>(0, abertaEm->secsTo(agora));
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString percentual(double valor) { return MaskUtils::formatarQuantidade(valor, 6, true); }

bool passaCategoria(const QString& chave, const QVariantMap& produto) {
  if (chave == QLatin1String("TODOS")) return true;
  const QString categoria = produto.value(QStringLiteral("categoria_nome")).toString().toUpper();
  const QString descricao = produto.value(QStringLiteral("descricao")).toString().toLower();
  // One match of the three is enough, so a dish can appear under several keys: "Torta de Frango"
  // passes for both CARNES and SOBREMESAS. A dish with no category can still pass by its
  // description.
  return categoria.contains(chave) || descricao.contains(chave.toLower()) || palavrasDaCategoria(chave, descricao);
}

bool passaBusca(const QString& busca, const QVariantMap& produto) {
  // as the counter's search: "cafe" finds "Café"
  return ProdutoBuscaInteligenteService::encontraTodasAsPalavras(
      busca, {produto.value(QStringLiteral("descricao")).toString(),
              produto.value(QStringLiteral("codigo_interno")).toString()});
}

// Keeps received = applied + change. With 4110 remaining and 5000 received, a method that gives
// change applies 4110 and returns 890; one that does not records 4110 as both received and
// applied. Receiving 3000 applies all of it and leaves the rest to another line.
Parcela dividir(const FormaPagamentoModel& forma, qint64 recebido, qint64 restante) {
  Parcela p;
  p.forma = forma;
  p.valorRecebidoCentavos = recebido;
  p.valorCentavos = recebido;
  if (forma.permiteTroco && restante < recebido) {
    p.valorCentavos = restante;
    p.trocoCentavos = recebido - restante;
  } else if (restante < recebido && restante > 0) {
    // no change on this method: it takes what it pays, nothing above it
    p.valorCentavos = p.valorRecebidoCentavos = restante;
  }
  return p;
}

QList<VendaPagamentoModel> pagamentosDaVenda(const QList<Parcela>& parcelas) {
  QList<VendaPagamentoModel> out;
  for (const Parcela& p : parcelas) {
    VendaPagamentoModel v;
    v.formaPagamentoId = p.forma.id;
    v.formaPagamentoNome = p.forma.nome;
    v.valorCentavos = p.valorCentavos;
    v.valorRecebidoCentavos = p.valorRecebidoCentavos;
    v.trocoCentavos = p.trocoCentavos;
    // The references are copied only from an attached transaction, and tipoIntegracao follows the
    // same test: "1" with one, "2" without. estornoPendente is not consulted, so a line awaiting
    // its reversal is still written with its references.
    if (p.transacao) {
      const PagamentoTransacaoModel& t = *p.transacao;
      v.paymentTransactionId = t.id;
      v.provider = PaymentProviderTypeTexto::nome(t.provider);
      v.terminalId = t.terminalId;
      v.cardBrand = t.cardBrand;
      v.nsu = t.nsu;
      v.authorizationCode = t.authorizationCode;
      v.cnpjCredenciadora = t.cnpjCredenciadora;
      v.tipoIntegracao = QStringLiteral("1");
    } else {
      v.tipoIntegracao = QStringLiteral("2");
    }
    out << v;
  }
  return out;
}

// The flag, the type or the name alone is enough. Names are listed with and without accents
// because the substring search does not fold them.
bool formaExigeCliente(const FormaPagamentoModel& forma) {
  const QString nome = forma.nome.toUpper();
  return forma.exigeCliente || forma.tipo.toUpper() == QLatin1String("CREDITO_LOJA") ||
         TipoFormaPagamento::isCrediarioOuFiado(forma.tipo) ||
         contemAlgum(nome, {"FIADO", "CRÉDITO LOJA", "CREDITO LOJA", "CREDIÁRIO", "CREDIARIO"});
}

// Looks at type and name but not at exigeCliente: requiring a customer does not by itself keep a
// method off the card machine.
bool formaSemTransacao(const FormaPagamentoModel& forma) {
  const QString nome = forma.nome.toUpper();
  return TipoFormaPagamento::isCrediarioOuFiado(forma.tipo.toUpper()) ||
         contemAlgum(nome, {"FIADO", "CRÉDITO LOJA", "CREDITO LOJA"});
}

}  // namespace RestauranteAtendimento
