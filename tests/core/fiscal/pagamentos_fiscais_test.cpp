/*
 * Checks how a sale's payments become the payment rows of a fiscal document, and how such rows are
 * judged against the document's total. The resolver tests build payments, payment methods and
 * transaction attempts in memory, resolve one payment at a time and read the code, integration
 * kind, brand, acquirer and authorisation of the row that comes out. The validator is fed mostly
 * hand-built rows, plus one the resolver produced, which ties the two services together. The
 * helpers return fresh values, so what the tests have in common is the two service singletons.
 */
#include <gtest/gtest.h>

#include "models/forma_pagamento_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/tipo_pagamento_fiscal.h"
#include "models/venda_pagamento_model.h"
#include "services/fiscal/fiscal_payment_resolver.h"
#include "services/fiscal/fiscal_payment_validator.h"

namespace pagamentos_fiscais_teste {

using TipoPagamentoFiscalTexto::codigo;
using TipoPagamentoFiscalTexto::fromTipoInterno;

// The amount is in cents, so 2500 means R$ 25.00. Without formaId only the name can tell which
// means of payment this is. Card and integration fields are not touched here; a test sets just
// those it is about.
VendaPagamentoModel pagamento(const QString& nome, qint64 valor, const std::optional<QString>& formaId = {}) {
  VendaPagamentoModel p;
  p.formaPagamentoId = formaId;
  p.formaPagamentoNome = nome;
  p.valorCentavos = valor;
  return p;
}

// Approved by default because only an approved attempt makes its payment integrated. A test that
// wants an attempt to be passed over gives another status.
PagamentoTransacaoModel transacao(const QString& id, PaymentProviderType provider,
                                  PaymentTransactionStatus status = PaymentTransactionStatus::APPROVED) {
  PagamentoTransacaoModel t;
  t.id = id;
  t.provider = provider;
  t.status = status;
  return t;
}

// Takes the payments first and the lookups as optional extras, since many cases need neither. Both
// hashes are keyed by id, as formasPorId and transacoesPorId build them.
FiscalDocumentoPagamentoModel unico(const QList<VendaPagamentoModel>& pagamentos,
                                    const QHash<QString, FormaPagamentoModel>& formas = {},
                                    const QHash<QString, PagamentoTransacaoModel>& transacoes = {}) {
  const auto r = FiscalPaymentResolver::instance().resolverPagamentos(formas, pagamentos, transacoes);
  // A failed EXPECT_EQ does not leave the helper, so the next line reads with value(0) instead of
  // an index: an empty list gives a default row, and the caller's own checks fail instead of the
  // process stopping.
  EXPECT_EQ(r.size(), 1);
  return r.value(0);
}

TEST(PagamentosFiscais, TipoInternoPorTextoExatoDepoisPorPalavra) {
  // Order matters for texts that hold more than one clue. CREDITO_LOJA is known as a whole and
  // gives 21, while "Crédito Loja" is not, so its word for credit decides and gives 03. In the
  // same way "Vale Refeição" is 11 although plain VALE is 10. Case and outer blanks do not count,
  // and a text without a known word, or an empty one, ends at 99.
  const std::pair<const char*, const char*> casos[] = {
      {"Dinheiro", "01"},
      {" cheque ", "02"},
      {"CREDITO", "03"},
      {"debito", "04"},
      {"FIADO", "21"},
      {"crediario", "21"},
      {"Crédito Loja", "03"},
      {"CREDITO_LOJA", "21"},
      {"VALE", "10"},
      {"Vale Refeição", "11"},
      {"vale alimentação", "10"},
      {"Boleto", "15"},
      {"Pix Itaú", "20"},
      {"Cartão de Débito", "04"},
      {"Cartão de Crédito", "03"},
      {"voucher", "10"},
      {"Transferência", "99"},
      {"", "99"},
      {"débito automático", "04"},
  };
  // The texts hold accents and need fromUtf8; the expected codes are plain digits. The streamed
  // text names the row that failed.
  for (const auto& [texto, esperado] : casos)
    EXPECT_EQ(codigo(fromTipoInterno(QString::fromUtf8(texto))), QString::fromLatin1(esperado)) << texto;
  EXPECT_EQ(TipoPagamentoFiscalTexto::textoCompleto(TipoPagamentoFiscal::PIX),
            QStringLiteral("TipoPagamentoFiscal.PIX"));
  EXPECT_EQ(TipoPagamentoFiscalTexto::descricao(TipoPagamentoFiscal::STORE_CREDIT), QStringLiteral("Crédito em Loja"));
}

TEST(PagamentosFiscais, BandeiraPorTrechoNaOrdem) {
  // The search is by fragment, so the longer name has to be tried before the shorter one inside
  // it: "alelo" contains "elo", and the other order would turn 10 into 06. Blank, empty and absent
  // brands share 99 with a name nobody knows.
  const std::pair<std::optional<QString>, const char*> casos[] = {
      {QStringLiteral("alelo refeição"), "10"},
      {QStringLiteral("Elo Débito"), "06"},
      {QStringLiteral("Mastercard"), "02"},
      {QStringLiteral("VISA ELECTRON"), "01"},
      {QStringLiteral("American Express"), "03"},
      {QStringLiteral("Pluxee"), "11"},
      {QStringLiteral("Hipercard"), "07"},
      {QStringLiteral("VR Benefícios"), "12"},
      {QStringLiteral("   "), "99"},
      {QStringLiteral(""), "99"},
      {std::nullopt, "99"},
      {QStringLiteral("Desconhecida"), "99"},
  };
  // value_or serves the failure message only; the resolver receives the optional itself, absent
  // value included.
  for (const auto& [texto, esperado] : casos)
    EXPECT_EQ(FiscalPaymentResolver::resolverCodigoBandeiraSefaz(texto), QString::fromLatin1(esperado))
        << texto.value_or(QStringLiteral("(nenhum)")).toStdString();
}

TEST(PagamentosFiscais, CodigoDaFormaOuDoNomeEIntegracao) {
  // cash by name, no method
  const auto dinheiro = unico({pagamento(QStringLiteral("Dinheiro"), 1000)});
  EXPECT_EQ(dinheiro.tPagSefaz, QStringLiteral("01"));
  EXPECT_EQ(dinheiro.tipoIntegracao, QStringLiteral("2"));
  // Each optional turns into a bool that says whether it holds a value, so one expression demands
  // that all three are unset.
  EXPECT_FALSE(dinheiro.bandeiraOperadora || dinheiro.cnpjCredenciadora || dinheiro.numeroAutorizacao);
  // The row has an id of its own but belongs to no document yet. QString treats null and empty as
  // equal, so either passes.
  EXPECT_EQ(dinheiro.documentoFiscalId, QString());
  EXPECT_FALSE(dinheiro.id.isEmpty());

  // the method's code wins over its name; an empty code falls back to its type
  FormaPagamentoModel debito = FormaPagamentoModel::nova(QStringLiteral("Dinheiro"), QStringLiteral("CARTAO_DEBITO"));
  // With the stored code gone, the type CARTAO_DEBITO must supply 04. The payment and the method
  // are both called "Dinheiro", so a 01 would reveal that a name had decided.
  debito.codigoFiscalSefaz.clear();
  FormaPagamentoModel pix = FormaPagamentoModel::nova(QStringLiteral("Qualquer"), QStringLiteral("OUTRO"));
  // Neither the name "Qualquer" nor the type OUTRO points to a PIX, so the stored 17 is the only
  // thing that marks this method as one.
  pix.codigoFiscalSefaz = QStringLiteral("17");
  const auto formas = FiscalPaymentResolver::formasPorId({debito, pix});
  EXPECT_EQ(unico({pagamento(QStringLiteral("Dinheiro"), 1, debito.id)}, formas).tPagSefaz, QStringLiteral("04"));
  // a PIX confirmed by hand is the static one, whatever code the method stored
  EXPECT_EQ(unico({pagamento(QStringLiteral("Dinheiro"), 1, pix.id)}, formas).tPagSefaz, QStringLiteral("20"));
  // a method id that names no method: the payment's name decides
  EXPECT_EQ(unico({pagamento(QStringLiteral("PIX"), 1, QStringLiteral("sumiu"))}, formas).tPagSefaz,
            QStringLiteral("20"));

  // a card not integrated: its own brand, no acquirer, no authorisation
  VendaPagamentoModel cartao = pagamento(QStringLiteral("Cartão de Crédito"), 500);
  cartao.cardBrand = QStringLiteral("Visa");
  cartao.cnpjCredenciadora = QStringLiteral("16501555000157");
  cartao.authorizationCode = QStringLiteral("A1");
  // The attempt exists in the lookup under this id, but it was declined. Finding it is therefore
  // not enough: its status has to be approved before the payment counts as integrated.
  cartao.paymentTransactionId = QStringLiteral("tx-recusada");
  const auto recusada = FiscalPaymentResolver::transacoesPorId(
      {transacao(QStringLiteral("tx-recusada"), PaymentProviderType::STONE, PaymentTransactionStatus::DECLINED)});
  const auto naoIntegrado = unico({cartao}, {}, recusada);
  EXPECT_EQ(naoIntegrado.tPagSefaz, QStringLiteral("03"));
  EXPECT_EQ(naoIntegrado.tipoIntegracao, QStringLiteral("2"));
  EXPECT_EQ(naoIntegrado.bandeiraOperadora, std::optional<QString>(QStringLiteral("01")));
  // The sale does carry both values, set above. They are dropped because the row is not
  // integrated, while the brand is kept.
  EXPECT_FALSE(naoIntegrado.cnpjCredenciadora || naoIntegrado.numeroAutorizacao);
  // A card row needs some brand, so a missing one becomes 99 instead of staying unset.
  cartao.cardBrand.reset();
  EXPECT_EQ(unico({cartao}).bandeiraOperadora, std::optional<QString>(QStringLiteral("99")));
}

TEST(PagamentosFiscais, CartaoIntegradoTomaDadosDaTransacaoAprovada) {
  // The sale gets a brand and an NSU that differ from the attempt's, so each result shows its
  // source: 02 can only come from the attempt's Mastercard, 01 only from the sale's Visa.
  VendaPagamentoModel p = pagamento(QStringLiteral("Cartão de Débito"), 2500);
  p.paymentTransactionId = QStringLiteral("tx-1");
  p.cardBrand = QStringLiteral("Visa");
  p.nsu = QStringLiteral("NSU-VENDA");

  // a 14-digit CNPJ is kept as stored, punctuation included
  PagamentoTransacaoModel t = transacao(QStringLiteral("tx-1"), PaymentProviderType::TEF);
  t.cnpjCredenciadora = QStringLiteral("01.027.058/0001-91");
  t.cardBrand = QStringLiteral("Mastercard");
  t.authorizationCode = QStringLiteral("AUT123");
  auto r = unico({p}, {}, FiscalPaymentResolver::transacoesPorId({t}));
  // The payment's own flag was not set here, so the "1" comes from the approved attempt.
  EXPECT_EQ(r.tipoIntegracao, QStringLiteral("1"));
  EXPECT_EQ(r.cnpjCredenciadora, std::optional<QString>(QStringLiteral("01.027.058/0001-91")));
  EXPECT_EQ(r.bandeiraOperadora, std::optional<QString>(QStringLiteral("02")));
  EXPECT_EQ(r.numeroAutorizacao, std::optional<QString>(QStringLiteral("AUT123")));

  // a short CNPJ: the provider's name finds the acquirer; no authorisation code: the NSU
  t.cnpjCredenciadora = QStringLiteral("123");
  t.authorizationCode.reset();
  t.nsu = QStringLiteral("NSU-TX");
  t.provider = PaymentProviderType::STONE;
  // The list holds a copy of the attempt, so the edits above only count once a new lookup is built
  // from it.
  r = unico({p}, {}, FiscalPaymentResolver::transacoesPorId({t}));
  EXPECT_EQ(r.cnpjCredenciadora, std::optional<QString>(QStringLiteral("16501555000157")));
  EXPECT_EQ(r.numeroAutorizacao, std::optional<QString>(QStringLiteral("NSU-TX")));

  // nothing matches: the short CNPJ stays; the sale's NSU when the attempt has none
  t.provider = PaymentProviderType::MANUAL;
  t.cardBrand.reset();
  t.nsu.reset();
  r = unico({p}, {}, FiscalPaymentResolver::transacoesPorId({t}));
  EXPECT_EQ(r.cnpjCredenciadora, std::optional<QString>(QStringLiteral("123")));
  EXPECT_EQ(r.bandeiraOperadora, std::optional<QString>(QStringLiteral("01")));
  // Third and last source of the authorisation. The steps of this test walk the order: the
  // attempt's code AUT123, then its NSU-TX, then the sale's NSU-VENDA.
  EXPECT_EQ(r.numeroAutorizacao, std::optional<QString>(QStringLiteral("NSU-VENDA")));
  // A row filled by the fallbacks alone still meets the validator: acquirer and authorisation hold
  // text, and 2500 paid less 0 change equals the total.
  EXPECT_TRUE(FiscalPaymentValidator::instance().validar({r}, 2500, 0).valido);

  // integrated by the payment's own flag, without an attempt; the sale's provider names the acquirer
  VendaPagamentoModel semTx = pagamento(QStringLiteral("PIX"), 100);
  semTx.tipoIntegracao = QStringLiteral("1");
  semTx.provider = QStringLiteral("MERCADO_PAGO");
  r = unico({semTx});
  EXPECT_EQ(r.tipoIntegracao, QStringLiteral("1"));
  EXPECT_EQ(r.cnpjCredenciadora, std::optional<QString>(QStringLiteral("10573521000191")));
  // With no attempt and no NSU in the sale, the authorisation stays unset instead of becoming an
  // empty text.
  EXPECT_FALSE(r.numeroAutorizacao.has_value());

  // cash integrated keeps its kind "1" and no card data
  VendaPagamentoModel dinheiro = pagamento(QStringLiteral("Dinheiro"), 100);
  dinheiro.tipoIntegracao = QStringLiteral("1");
  dinheiro.cardBrand = QStringLiteral("Visa");
  r = unico({dinheiro});
  EXPECT_EQ(r.tipoIntegracao, QStringLiteral("1"));
  EXPECT_FALSE(r.bandeiraOperadora.has_value());
}

// The codes in force since the payment means table changed: the store's own credit is 21 (05 is now the
// store's card), a PIX is 17 only when a provider's dynamic QR settled it, and only card codes carry the
// card group.
TEST(PagamentosFiscais, CodigosEmVigorPorFormaEIntegracao) {
  // The type can overrule the stored code: 05 under CREDITO_LOJA or FIADO becomes 21, but under
  // OUTRO nothing contradicts it and it stays 05, a card code. For a PIX the stored code does not
  // matter, only the integration: both 17 and 20 become 17 when integrated and 20 when not.
  const struct {
    const char* tipo;
    const char* armazenado;
    bool integrado;
    const char* esperado;
    bool grupoCartao;
  } casos[] = {
      {"PIX", "17", false, "20", false},
      {"PIX", "17", true, "17", true},
      {"PIX", "20", true, "17", true},
      {"PIX", "20", false, "20", false},
      {"CREDITO_LOJA", "05", false, "21", false},
      {"FIADO", "05", false, "21", false},
      {"CREDITO_LOJA", "21", false, "21", false},
      {"OUTRO", "05", false, "05", true},
      {"CARTAO_CREDITO", "03", false, "03", true},
      {"DINHEIRO", "01", true, "01", false},
  };
  for (const auto& c : casos) {
    // Method and payment share the neutral name "Forma", so the name cannot decide and the result
    // rests on type, stored code and integration.
    FormaPagamentoModel f = FormaPagamentoModel::nova(QStringLiteral("Forma"), QString::fromLatin1(c.tipo));
    f.codigoFiscalSefaz = QString::fromLatin1(c.armazenado);
    VendaPagamentoModel p = pagamento(QStringLiteral("Forma"), 1000, f.id);
    if (c.integrado) p.tipoIntegracao = QStringLiteral("1");
    const auto r = unico({p}, FiscalPaymentResolver::formasPorId({f}));
    EXPECT_EQ(r.tPagSefaz, QString::fromLatin1(c.esperado)) << c.tipo << " " << c.armazenado;
    // No payment here sets a brand, so a value means the resolver wrote its fallback because the
    // final code takes the card group.
    EXPECT_EQ(r.bandeiraOperadora.has_value(), c.grupoCartao) << c.tipo << " " << c.armazenado;
  }
  // Agrees with the table above: 17 is on the card side and 20 is not, so the integration of a PIX
  // also decides whether it takes card data.
  for (const char* t : {"03", "04", "05", "10", "11", "17"})
    EXPECT_TRUE(TipoPagamentoFiscalTexto::isCodigoCartao(QString::fromLatin1(t))) << t;
  for (const char* t : {"01", "15", "20", "21", "91", "99"})
    EXPECT_FALSE(TipoPagamentoFiscalTexto::isCodigoCartao(QString::fromLatin1(t))) << t;
  EXPECT_EQ(TipoPagamentoFiscalTexto::descricaoDoCodigo(QStringLiteral("05")),
            QStringLiteral("Cartão da Loja (Private Label)"));
  EXPECT_EQ(FormaPagamentoModel::determinarCodigoFiscalSefaz(QStringLiteral("FIADO")), QStringLiteral("21"));
  EXPECT_EQ(FormaPagamentoModel::determinarCodigoFiscalSefaz(QStringLiteral("PIX")), QStringLiteral("20"));
}

// Builds the row without the resolver, so that the validator can meet states the resolver might
// not produce. The description ends in the code because the messages quote it, as in "Forma 04".
FiscalDocumentoPagamentoModel doc(const QString& tPag, qint64 valor, const QString& integracao = QStringLiteral("2")) {
  FiscalDocumentoPagamentoModel p;
  p.tPagSefaz = tPag;
  p.descricaoForma = QStringLiteral("Forma ") + tPag;
  p.valorCentavos = valor;
  p.tipoIntegracao = integracao;
  return p;
}

TEST(PagamentosFiscais, ValidadorToleranciaDeDoisCentavosEMensagens) {
  const auto& v = FiscalPaymentValidator::instance();
  const auto vazio = v.validar({}, 1000, 0);
  // An empty list ends the check: the exact comparison below leaves no room for a second message
  // about 0 paid against 1000.
  EXPECT_FALSE(vazio.valido);
  EXPECT_EQ(vazio.mensagemConsolidada(),
            QStringLiteral("O documento fiscal não possui nenhum detalhamento de pagamento (detPag)."));

  struct Caso {
    qint64 pago, total, troco;
    bool valido;
  };
  // Paid less change may differ from the total by up to two cents either way. 5000 - 500 = 4500
  // matches exactly; 5000 - 497 = 4503 is three cents over and is refused.
  const Caso casos[] = {{1002, 1000, 0, true}, {998, 1000, 0, true},    {1003, 1000, 0, false},
                        {997, 1000, 0, false}, {5000, 4500, 500, true}, {5000, 4500, 497, false}};
  for (const Caso& c : casos)
    EXPECT_EQ(v.validar({doc(QStringLiteral("01"), c.pago)}, c.total, c.troco).valido, c.valido)
        << c.pago << " " << c.total << " " << c.troco;
  EXPECT_EQ(
      v.validar({doc(QStringLiteral("01"), 10053)}, 10050, 0).mensagemConsolidada(),
      QStringLiteral("Divergência entre a soma dos pagamentos e o valor total do documento fiscal: Total da nota = "
                     "R$ 100.50, Total pago líquido = R$ 100.53."));

  // a zero payment is an error and still counts; an integrated card without CNPJ and
  // authorisation gets both texts, in order
  FiscalDocumentoPagamentoModel cartao = doc(QStringLiteral("04"), 1000, QStringLiteral("1"));
  // Blanks alone count as a missing CNPJ. The authorisation is left unset, so both kinds of
  // absence are covered.
  cartao.cnpjCredenciadora = QStringLiteral("  ");
  const auto r = v.validar({doc(QStringLiteral("01"), 0), cartao}, 1000, 0);
  EXPECT_FALSE(r.valido);
  // Numbers count from 1 over the whole list, so the card is #2. The sum 0 + 1000 equals the
  // total, hence no divergence text. The parentheses around the list keep the macro from splitting
  // it at its commas.
  EXPECT_EQ(r.erros, (QStringList{QStringLiteral("O pagamento #1 (Forma 01) possui valor zerado ou negativo."),
                                  QStringLiteral("Pagamento integrado #2 (Forma 04) não possui o CNPJ da "
                                                 "instituição/adquirente."),
                                  QStringLiteral("Pagamento integrado #2 (Forma 04) não possui código de autorização "
                                                 "da transação.")}));
  // a card not integrated needs neither
  EXPECT_TRUE(v.validar({doc(QStringLiteral("03"), 1000)}, 1000, 0).valido);
  // money is never integrated card data
  EXPECT_TRUE(v.validar({doc(QStringLiteral("01"), 1000, QStringLiteral("1"))}, 1000, 0).valido);
}

}  // namespace pagamentos_fiscais_teste
