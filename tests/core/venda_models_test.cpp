// The sale records read from local rows and from the central server's payloads, their
// writers and the payment-method predicates.
#include <QDateTime>

#include "core/app_exception.h"
#include "models/tipo_forma_pagamento.h"
#include "models/venda_model.h"

#include <gtest/gtest.h>

namespace {

// One reader serves two key sets: Portuguese local columns and English server keys. The rows pin
// which one wins and what fills a gap.
TEST(VendaModelTest, ReadsLocalColumnsFirstAndServerKeysAsFallback) {
  struct Caso {
    const char* nome;
    QVariantMap row;
    QString numero;
    qint64 total;
    StatusVenda status;
    QString forma;
  };
  // With both keys present the local 900 beats the server's 1500, but a local column that is null
  // counts as absent, so 77 is taken from the server key. Status text is trimmed and read without
  // regard to case. An unknown or missing status becomes FINALIZADA, and a missing payment method
  // becomes DINHEIRO.
  const QList<Caso> casos = {
      {"payload do servidor",
       {{"sale_number", "000010"}, {"total_cents", 1500}},
       "000010",
       1500,
       StatusVenda::FINALIZADA,
       "DINHEIRO"},
      {"as duas chaves",
       {{"total_centavos", 900}, {"total_cents", 1500}, {"numero_venda", "000011"}},
       "000011",
       900,
       StatusVenda::FINALIZADA,
       "DINHEIRO"},
      {"status minúsculo com brancos",
       {{"status", "  suspensa "}, {"forma_pagamento", "PIX"}},
       "",
       0,
       StatusVenda::SUSPENSA,
       "PIX"},
      {"status desconhecido",
       {{"status", "PAGA"}, {"payment_method", "Cartão"}},
       "",
       0,
       StatusVenda::FINALIZADA,
       "Cartão"},
      {"coluna nula cai na chave do servidor",
       {{"total_centavos", QVariant()}, {"total_cents", 77}},
       "",
       77,
       StatusVenda::FINALIZADA,
       "DINHEIRO"},
  };
  for (const Caso& c : casos) {
    const VendaModel v = VendaModel::fromMap(c.row);
    EXPECT_EQ(v.numeroVenda, c.numero) << c.nome;
    EXPECT_EQ(v.totalCentavos, c.total) << c.nome;
    EXPECT_EQ(v.status, c.status) << c.nome;
    EXPECT_EQ(v.formaPagamento, c.forma) << c.nome;
    // No case supplies an id, so the reader has to create one.
    EXPECT_FALSE(v.id.isEmpty()) << c.nome;
  }
  // Text where an amount belongs must stop the read; taking it as zero would hide a damaged row.
  EXPECT_THROW(VendaModel::fromMap({{"total_centavos", "dez reais"}}), AppException);
}

TEST(VendaModelTest, WritersRoundTripAndCopiesNeverClear) {
  VendaModel v;
  v.numeroVenda = QStringLiteral("000123");
  v.clienteCpfCnpj = QStringLiteral("12345678909");
  v.numeroFiscal = 55;
  v.status = StatusVenda::EM_ABERTO;
  v.dataHora = QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::UTC);
  const QVariantMap m = v.toMap();
  // Pins the number of written columns, so a field added to or dropped from the writer has to be
  // matched here.
  EXPECT_EQ(m.size(), 32);
  EXPECT_EQ(m.value("status").toString(), QStringLiteral("EM_ABERTO"));
  EXPECT_EQ(m.value("data_hora").toString(), QStringLiteral("2026-03-01T12:30:00.000Z"));
  const VendaModel lido = VendaModel::fromMap(m);
  EXPECT_EQ(lido.id, v.id);
  EXPECT_EQ(lido.clienteCpfCnpj, v.clienteCpfCnpj);
  EXPECT_EQ(lido.dataHora, v.dataHora);

  // An unset field in the changes means keep the present value, so an empty set of changes gives
  // an equal copy.
  VendaModel::Alteracoes nada;
  const VendaModel copia = v.copyWith(nada);
  EXPECT_EQ(copia.status, StatusVenda::EM_ABERTO);
  EXPECT_EQ(copia.numeroFiscal, 55);
  VendaModel::Alteracoes a;
  a.status = StatusVenda::FINALIZADA;
  EXPECT_EQ(v.copyWith(a).status, StatusVenda::FINALIZADA);

  // The two answers have different sources: the note's text alone marks the sale as having a
  // return, while the refunded total comes from return records, and there are none here.
  VendaModel semDevolucao;
  semDevolucao.observacao = QStringLiteral("DEVOLUÇÃO parcial registrada");
  EXPECT_TRUE(semDevolucao.hasDevolucao());
  EXPECT_EQ(semDevolucao.totalEstornadoCentavos(), 0);
}

TEST(VendaModelTest, LineAndPaymentReadersApplyTheirOwnDefaults) {
  // A promotion id that is not empty makes the line promotional even when its flag is 0; an empty
  // id does not.
  EXPECT_FALSE(VendaItemModel::fromMap({{"is_promocao", 0}, {"promocao_id", ""}}).isPromocao);
  EXPECT_TRUE(VendaItemModel::fromMap({{"is_promocao", 0}, {"promocao_id", "promo-1"}}).isPromocao);
  EXPECT_DOUBLE_EQ(VendaItemModel::fromMap({{"quantity", 2.5}}).quantidade, 2.5);
  VendaItemModel i;
  i.precoUnitarioCentavos = 990;
  const QVariantMap im = i.toMap();
  // A line whose base price was not set writes its unit price as the base, here 990.
  EXPECT_EQ(im.value("preco_base_centavos").toLongLong(), 990);
  // The writer leaves out the parent sale, so this map alone does not link the line to one.
  EXPECT_FALSE(im.contains("venda_id"));

  const VendaPagamentoModel p = VendaPagamentoModel::fromMap(
      {{"valor_centavos", 10000}, {"taxa_operadora_centavos", 250}, {"data_prevista_recebimento", "sem data"}});
  // The net value is the amount less the operator's fee: 10000 - 250 = 9750. An unreadable
  // expected date becomes empty instead of failing the read.
  EXPECT_EQ(p.valorLiquido(), 9750);
  EXPECT_EQ(p.formaPagamentoNome, QStringLiteral("Dinheiro"));
  EXPECT_FALSE(p.dataPrevistaRecebimento.has_value());
  EXPECT_EQ(p.tipoIntegracao, QStringLiteral("2"));
  EXPECT_FALSE(p.toMap().contains("venda_id"));
}

TEST(TipoFormaPagamentoTest, ClassifiesTypesAndNames) {
  struct Caso {
    const char* texto;
    bool cartao;
    bool crediario;
  };
  // The two predicates are independent: "Fiado / Crédito Loja" satisfies both, PIX and cash
  // neither. Code that branches on them has to choose which to ask first.
  const QList<Caso> casos = {
      {"CARTAO_CREDITO", true, false}, {"Cartão de Débito", true, false},    {"voucher", true, false},
      {"PIX", false, false},           {"Fiado / Crédito Loja", true, true}, {"CREDIARIO", false, true},
      {"convenio", false, true},       {"Dinheiro", false, false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(TipoFormaPagamento::isCartao(QString::fromUtf8(c.texto)), c.cartao) << c.texto;
    EXPECT_EQ(TipoFormaPagamento::isCrediarioOuFiado(QString::fromUtf8(c.texto)), c.crediario) << c.texto;
  }
  // A type that already names a card decides by itself, so a debit type stays debit even when the
  // name says credit. The name is consulted for a type such as OUTRO.
  EXPECT_TRUE(TipoFormaPagamento::isCartaoCredito(QStringLiteral("CARTAO_CREDITO"), QStringLiteral("Visa")));
  EXPECT_TRUE(TipoFormaPagamento::isCartaoCredito(QStringLiteral("OUTRO"), QStringLiteral("Cartão de Crédito")));
  EXPECT_FALSE(TipoFormaPagamento::isCartaoCredito(QStringLiteral("CARTAO_DEBITO"), QStringLiteral("Crédito?")));
  EXPECT_FALSE(TipoFormaPagamento::isCartaoCredito(QStringLiteral("OUTRO"), QStringLiteral("Débito")));
}

}  // namespace
