// The finance records' derived words and the cash-book holder's periods: title status
// getters, the titles' columns and keys, chart entries derived from their code, server keys of
// money accounts.
#include <gtest/gtest.h>

#include <QDate>

#include "models/conta_pagar_model.h"
#include "models/conta_receber_model.h"
#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "providers/livro_caixa_provider.h"
#include "repositories/outbox_port.h"

namespace {

// Noon keeps the moment well away from midnight, so the calendar day is the one asked for; the
// getters are expected to count days, not hours.
QDateTime emDias(int dias) { return QDateTime(QDate::currentDate().addDays(dias), QTime(12, 0)); }

// Each case fills a payable and a receivable with the same amounts, so both kinds are held to one
// set of rules and differ only in their words for a settled title.
TEST(FinanceiroRegistros, TitleStatusGettersFollowTheRules) {
  struct Caso {
    const char* nome;
    QString status;
    qint64 valor, pago, juros, desconto;
    int dias;  // due date from today
    // Expected balance: amount less paid, plus interest, less discount, never below zero. With
    // 10000, 4000, 500 and 1500 it is 5000. A cancelled title has balance 0 whatever its amounts.
    qint64 saldo;
    // Settled follows from either the stored word or the amounts, and partial and late are never
    // true together with it in these cases. A partly paid title can be late as well.
    bool quitado, parcial, vencido;
    const char* exibicaoPagar;
    const char* exibicaoReceber;
  };
  // Cancelled comes before everything: 4000 paid and three days late still raises no flag. A
  // stored "PAGO" settles a title with nothing paid, though its balance stays 10000. A discount of
  // 12000 on 10000 leaves nothing to collect, so the title is neither settled nor late. The "A
  // vencer" window runs from today to 5 days ahead; on day 6 the title reads "Em aberto".
  const Caso casos[] = {
      {"cancelado", "CANCELADO", 10000, 4000, 0, 0, -3, 0, false, false, false, "Cancelado", "Cancelado"},
      {"quitado pelos valores", "PENDENTE", 10000, 10000, 0, 0, -3, 0, true, false, false, "Pago", "Recebido"},
      {"palavra guardada vale", "PAGO", 10000, 0, 0, 0, -3, 10000, true, false, false, "Pago", "Recebido"},
      {"parcial vencido", "PENDENTE", 10000, 4000, 0, 0, -1, 6000, false, true, true, "Parcial - Vencido",
       "Parcial - Vencido"},
      {"parcial a vencer", "PENDENTE", 10000, 4000, 0, 0, 10, 6000, false, true, false, "Parcial", "Parcial"},
      {"em atraso", "PENDENTE", 10000, 0, 0, 0, -1, 10000, false, false, true, "Em atraso", "Em atraso"},
      {"vence hoje", "PENDENTE", 10000, 0, 0, 0, 0, 10000, false, false, false, "A vencer", "A vencer"},
      {"vence em 5 dias", "PENDENTE", 10000, 0, 0, 0, 5, 10000, false, false, false, "A vencer", "A vencer"},
      {"vence em 6 dias", "PENDENTE", 10000, 0, 0, 0, 6, 10000, false, false, false, "Em aberto", "Em aberto"},
      {"juros e desconto no saldo", "PENDENTE", 10000, 4000, 500, 1500, 10, 5000, false, true, false, "Parcial",
       "Parcial"},
      {"desconto maior que o saldo", "PENDENTE", 10000, 0, 0, 12000, -1, 0, false, false, false, "Em aberto",
       "Em aberto"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ContaPagarModel p;
    // The fields are set directly, not through fromMap, so the getters must work out their answers
    // from the current values at each call.
    p.status = c.status;
    p.valorCentavos = c.valor;
    p.valorPagoCentavos = c.pago;
    p.jurosMultaCentavos = c.juros;
    p.descontoCentavos = c.desconto;
    p.dataVencimento = emDias(c.dias);
    EXPECT_EQ(p.saldoCentavos(), c.saldo);
    EXPECT_EQ(p.isPago(), c.quitado);
    EXPECT_EQ(p.isParcial(), c.parcial);
    EXPECT_EQ(p.isVencido(), c.vencido);
    // Negative once the date has passed: a title due yesterday gives -1.
    EXPECT_EQ(p.diasAteVencimento(), c.dias);
    EXPECT_EQ(p.statusDisplay(), QString::fromUtf8(c.exibicaoPagar));
    ContaReceberModel r;
    // The two kinds store different words for a settled title, so the payable's word is
    // translated; other words are shared.
    r.status = c.status == QLatin1String("PAGO") ? QStringLiteral("RECEBIDO") : c.status;
    r.valorCentavos = c.valor;
    r.valorRecebidoCentavos = c.pago;
    r.jurosMultaCentavos = c.juros;
    r.descontoCentavos = c.desconto;
    r.dataVencimento = emDias(c.dias);
    EXPECT_EQ(r.saldoCentavos(), c.saldo);
    EXPECT_EQ(r.isRecebido(), c.quitado);
    EXPECT_EQ(r.isParcial(), c.parcial);
    EXPECT_EQ(r.isVencido(), c.vencido);
    EXPECT_EQ(r.statusDisplay(), QString::fromUtf8(c.exibicaoReceber));
  }
}

// The columns each title writes and the keys it reads: a payable and a receivable share
// their core columns, the receivable alone reads the server's English names for them.
TEST(FinanceiroRegistros, TitlesWriteTheirOwnColumnsAndReadTheirOwnKeys) {
  // Columns both kinds must write. The two lists below add what belongs to one kind alone.
  const QStringList comuns{"id",
                           "empresa_id",
                           "filial_id",
                           "usuario_id",
                           "usuario_nome",
                           "origem_tipo",
                           "origem_id",
                           "descricao",
                           "documento_numero",
                           "plano_conta_id",
                           "local_conta_id",
                           "valor_centavos",
                           "data_emissao",
                           "data_competencia",
                           "data_vencimento",
                           "desconto_centavos",
                           "juros_multa_centavos",
                           "saldo_centavos",
                           "status",
                           "forma_pagamento_nome",
                           "observacao",
                           "motivo_cancelamento",
                           "version",
                           "criado_em",
                           "atualizado_em",
                           "deletado_em",
                           "deletado_por"};
  QStringList pagar = comuns + QStringList{"fornecedor_id", "fornecedor_nome", "data_pagamento", "valor_pago_centavos"};
  QStringList receber = comuns + QStringList{"cliente_id",
                                             "cliente_nome",
                                             "venda_id",
                                             "data_recebimento",
                                             "valor_recebido_centavos",
                                             "taxa_operadora_centavos",
                                             "valor_liquido_centavos",
                                             "operadora_nome",
                                             "cobranca_id_gateway",
                                             "provedor_cobranca",
                                             "boleto_url",
                                             "boleto_linha_digitavel",
                                             "pix_qrcode",
                                             "link_pagamento",
                                             "cobranca_status"};
  // QVariantMap returns its keys in ascending order, so the expected lists are sorted to match.
  // Comparing whole lists catches an extra column as well as a missing one.
  pagar.sort();
  receber.sort();

  // the same row in the server's names: only the receivable reads the shared ones
  const QVariantMap servidor{{"id", "t1"},
                             {"descricao", "Mensalidade"},
                             {"amount_cents", 10000},
                             {"issue_date", "2026-03-01T12:00:00"},
                             {"due_date", "2026-03-31T12:00:00"},
                             {"discount_cents", 500},
                             {"document_number", "NF 7"},
                             {"account_plan_id", "plano"},
                             {"account_location_id", "banco"},
                             {"payment_method", "PIX"},
                             {"notes", " obs "},
                             {"created_at", "2026-03-01T12:00:00"},
                             {"paid_amount_cents", 9500},
                             {"received_amount_cents", 2500},
                             {"customer_name", "Ana"},
                             {"sale_id", "venda-1"}};
  const ContaPagarModel p = ContaPagarModel::fromMap(servidor);
  const ContaReceberModel r = ContaReceberModel::fromMap(servidor);
  // Amount, discount and due date are the exception among the server's names: both kinds read
  // these three, so they are checked through the base type.
  for (const TituloFinanceiroModel* t :
       {static_cast<const TituloFinanceiroModel*>(&p), static_cast<const TituloFinanceiroModel*>(&r)}) {
    EXPECT_EQ(t->valorCentavos, 10000);
    EXPECT_EQ(t->descontoCentavos, 500);
    EXPECT_EQ(t->dataVencimento.date(), QDate(2026, 3, 31));
  }
  EXPECT_EQ(p.valorPagoCentavos, 9500);
  // The row carries no status. 9500 paid plus the 500 discount covers the 10000, so the amounts
  // alone settle it.
  EXPECT_TRUE(p.isPago());
  // One filled optional would make the whole expression true, so this shows that the payable
  // ignored all five of these server keys.
  EXPECT_FALSE(p.documentoNumero || p.planoContaId || p.localContaId || p.formaPagamentoNome || p.observacao);
  // The row holds both a paid and a received amount; each kind must take its own, 9500 for the
  // payable and 2500 here.
  EXPECT_EQ(r.valorRecebidoCentavos, 2500);
  EXPECT_EQ(r.documentoNumero, QStringLiteral("NF 7"));
  EXPECT_EQ(r.planoContaId, QStringLiteral("plano"));
  EXPECT_EQ(r.localContaId, QStringLiteral("banco"));
  EXPECT_EQ(r.formaPagamentoNome, QStringLiteral("PIX"));
  EXPECT_EQ(r.criadoEm.date(), QDate(2026, 3, 1));
  EXPECT_EQ(r.clienteNome, QStringLiteral("Ana"));
  EXPECT_EQ(r.vendaId, QStringLiteral("venda-1"));

  const QVariantMap mp = p.toMap();
  const QVariantMap mr = r.toMap();
  EXPECT_EQ(mp.keys(), pagar);
  EXPECT_EQ(mr.keys(), receber);
  // The status written is worked out from the amounts, as neither row had one: nothing is left on
  // the payable, while the receivable is partly received.
  EXPECT_EQ(mp.value("status"), QStringLiteral("PAGO"));
  EXPECT_EQ(mp.value("saldo_centavos").toLongLong(), 0);
  EXPECT_EQ(mr.value("status"), QStringLiteral("PARCIALMENTE_RECEBIDO"));
  // 10000 less the 500 discount less the 2500 received. The text below shows that surrounding
  // blanks are cut on the way.
  EXPECT_EQ(mr.value("saldo_centavos").toLongLong(), 7000);
  EXPECT_EQ(mr.value("observacao"), QStringLiteral("obs"));
  // a sale's title without an origin names its sale; the net amount defaults to the gross less the fee
  EXPECT_EQ(mr.value("origem_id"), QStringLiteral("venda-1"));
  // No fee in the row, so net equals gross; the 500 discount is not taken off here.
  EXPECT_EQ(mr.value("valor_liquido_centavos").toLongLong(), 10000);
  // The payable has no sale column, so the row's sale_id does not become its origin.
  EXPECT_TRUE(mp.value("origem_id").isNull());
}

// The level is the number of parts in the code, and an entry counts as analytic from level 4
// unless the row says otherwise. The nature follows the code first and the type after it.
TEST(FinanceiroRegistros, ChartEntriesDeriveLevelKindAndNatureFromTheirCode) {
  struct Caso {
    QVariantMap row;
    const char* classificacao;
    int nivel;
    const char* tipoConta;
    const char* natureza;
  };
  // "5.1" stays DEVEDOR even with type RECEITA, because its leading digit decides; "7" is not
  // decided by its digit, so RECEITA makes it CREDOR. A missing code becomes "1", but an empty one
  // stays empty and leaves the nature to the type. An explicit "analitica" beats the depth and is
  // stored in capitals.
  const Caso casos[] = {
      {{{"codigo", "1.1.1"}, {"nome", "x"}}, "1.1.1", 3, "SINTETICA", "DEVEDOR"},
      {{{"codigo", "1.1.1.1"}, {"nome", "x"}}, "1.1.1.1", 4, "ANALITICA", "DEVEDOR"},
      {{{"codigo", "7"}, {"nome", "x"}, {"tipo", "RECEITA"}}, "7", 1, "SINTETICA", "CREDOR"},
      {{{"nome", "sem código"}, {"tipo", "RECEITA"}}, "1", 1, "SINTETICA", "DEVEDOR"},
      {{{"codigo", ""}, {"nome", "x"}, {"tipo", "RECEITA"}}, "", 1, "SINTETICA", "CREDOR"},
      {{{"codigo", "2.9"}, {"nome", "x"}, {"tipo", "RECEITA"}}, "2.9", 2, "SINTETICA", "CREDOR"},
      {{{"codigo", "4.9"}, {"nome", "x"}, {"tipo", "DESPESA"}}, "4.9", 2, "SINTETICA", "DEVEDOR"},
      {{{"codigo", "5.1"}, {"nome", "x"}, {"tipo", "RECEITA"}}, "5.1", 2, "SINTETICA", "DEVEDOR"},
      {{{"codigo", "4.1"}, {"nome", "x"}, {"tipo_conta", "analitica"}}, "4.1", 2, "ANALITICA", "DEVEDOR"},
      {{{"code", "3.1"}, {"name", "Capital"}, {"type", "RECEITA"}}, "3.1", 2, "SINTETICA", "CREDOR"},
  };
  for (const Caso& c : casos) {
    // The last row uses the server's "code" key, so the trace falls back to it.
    SCOPED_TRACE(c.row.value("codigo", c.row.value("code")).toString().toStdString());
    const PlanoContaModel p = PlanoContaModel::fromMap(c.row);
    EXPECT_EQ(p.classificacao, QString::fromLatin1(c.classificacao));
    EXPECT_EQ(p.nivel, c.nivel);
    EXPECT_EQ(p.tipoConta, QString::fromLatin1(c.tipoConta));
    EXPECT_EQ(p.naturezaSaldo, QString::fromLatin1(c.natureza));
  }
  // the row written carries what was derived; an entry without an id gets one
  const QVariantMap m = PlanoContaModel::fromMap({{"codigo", "1.1.1.1"}, {"nome", " Caixa "}}).toMap();
  EXPECT_EQ(m.value("nome"), QStringLiteral("Caixa"));
  EXPECT_EQ(m.value("tipo_conta"), QStringLiteral("ANALITICA"));
  EXPECT_EQ(m.value("nivel"), 4);
  EXPECT_FALSE(m.value("id").toString().isEmpty());
}

TEST(FinanceiroRegistros, MoneyAccountsReadServerKeysAndDefaults) {
  // Only server names are given; the kind and the active flag are missing and must come from the
  // defaults.
  const LocalContaModel s = LocalContaModel::fromMap({{"id", "a"}, {"name", "Banco"}, {"current_balance_cents", 1050}});
  EXPECT_EQ(s.saldoAtualCentavos, 1050);
  EXPECT_EQ(s.tipo, QStringLiteral("CAIXA_FISICO"));
  EXPECT_TRUE(s.ativo);
  // SQLite has no boolean type, so the flag is stored as a number: 0 reads as inactive, and an
  // active account is written as 1.
  EXPECT_FALSE(LocalContaModel::fromMap({{"id", "b"}, {"nome", "Cofre"}, {"ativo", 0}}).ativo);
  // A text of blanks only is written as null, not as an empty string.
  const QVariantMap m = LocalContaModel::fromMap({{"id", "c"}, {"nome", "C"}, {"agencia", "  "}}).toMap();
  EXPECT_TRUE(m.value("agencia").isNull());
  EXPECT_EQ(m.value("ativo"), 1);
}

TEST(FinanceiroRegistros, CashBookPeriodPresets) {
  // Declared before the provider, so it is destroyed after it.
  OutboxNulo outbox;
  LivroCaixaProvider p({}, outbox);
  // The case supplies "today", so the expected dates do not depend on the day the test runs.
  struct Caso {
    const char* periodo;
    QDate hoje, inicio, fim;
  };
  // The week starts on Monday and stops at today, while month and year run to their last day: 10
  // February 2024 gives 1 to 29 February. Last month seen from January falls in the previous year.
  const Caso casos[] = {
      {"HOJE", {2025, 3, 12}, {2025, 3, 12}, {2025, 3, 12}},
      {"ESTA_SEMANA", {2025, 3, 12}, {2025, 3, 10}, {2025, 3, 12}},  // a Wednesday
      {"ESTA_SEMANA", {2025, 3, 10}, {2025, 3, 10}, {2025, 3, 10}},  // a Monday
      {"ESTE_MES", {2024, 2, 10}, {2024, 2, 1}, {2024, 2, 29}},
      {"MES_PASSADO", {2025, 1, 15}, {2024, 12, 1}, {2024, 12, 31}},
      {"ESTE_ANO", {2025, 6, 1}, {2025, 1, 1}, {2025, 12, 31}},
  };
  // One provider serves every case, so each preset must replace both dates left by the one before.
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.periodo) + " " + c.hoje.toString(Qt::ISODate).toStdString());
    p.aplicarDatasPredefinidas(QString::fromLatin1(c.periodo), c.hoje);
    EXPECT_EQ(p.periodo(), QString::fromLatin1(c.periodo));
    EXPECT_EQ(p.dataInicio(), c.inicio);
    EXPECT_EQ(p.dataFim(), c.fim);
  }
  p.aplicarDatasPredefinidas(QStringLiteral("TUDO"));
  // An unset date means no limit on that side; this preset must clear the limits the last case
  // left.
  EXPECT_FALSE(p.dataInicio());
  EXPECT_FALSE(p.dataFim());
  // a custom period keeps the dates it had
  p.aplicarDatasPredefinidas(QStringLiteral("HOJE"), QDate(2025, 3, 12));
  // The July date passed in must not leak into the period: the start stays at 12 March, set by the
  // call above.
  p.aplicarDatasPredefinidas(QStringLiteral("PERSONALIZADO"), QDate(2025, 7, 1));
  EXPECT_EQ(p.dataInicio(), QDate(2025, 3, 12));
}

}  // namespace
