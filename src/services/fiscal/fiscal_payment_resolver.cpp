/*
 * Builds the payment group of a fiscal document from the payments of a sale.
 * resolverPagamentosDaVenda loads the sale's stored transactions, indexes them and the payment
 * methods by id, and hands both to resolverPagamentos, which adds one entry per payment. The tPag
 * code and the integration flag are settled first, because together they decide which card fields
 * are filled. The two keyword lookups turn free text into a brand code or a CNPJ and keep no
 * state.
 */
#include "services/fiscal/fiscal_payment_resolver.h"

#include "core/utils/uuid_util.h"
#include "models/forma_pagamento_model.h"
#include "models/pagamento_transacao_model.h"
#include "models/tipo_pagamento_fiscal.h"
#include "models/venda_model.h"
#include "models/venda_pagamento_model.h"
#include "repositories/pagamento_transacao_repository.h"

namespace {

// Counts ASCII digits and skips the rest, so a CNPJ written with dots, slash and dash still gives
// 14.
int digitosCnpjCredenciadora(const QString& texto) {
  int n = 0;
  for (const QChar c : texto)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++n;
  return n;
}

}  // namespace

FiscalPaymentResolver& FiscalPaymentResolver::instance() {
  static FiscalPaymentResolver resolver;
  return resolver;
}

QString FiscalPaymentResolver::resolverCodigoBandeiraSefaz(const std::optional<QString>& bandeira) {
  if (!bandeira || bandeira->trimmed().isEmpty()) return QStringLiteral("99");
  const QString b = bandeira->toUpper().trimmed();
  static const std::pair<const char*, const char*> tabela[] = {
      {"VISA", "01"},   {"MASTER", "02"}, {"AMEX", "03"},   {"AMERICAN", "03"}, {"SORO", "04"},
      {"DINERS", "05"}, {"ALELO", "10"},  {"ELO", "06"},    {"HIPER", "07"},    {"AURA", "08"},
      {"CABAL", "09"},  {"SODEXO", "11"}, {"PLUXEE", "11"}, {"VR", "12"},       {"TICKET", "13"},
  };
  // The first entry found anywhere in the text wins, so a longer word must stand before a shorter
  // one it contains: the entry for 10 has to precede the one for 06, or its texts would come out
  // as 06.
  for (const auto& [trecho, codigo] : tabela)
    if (b.contains(QLatin1String(trecho))) return QString::fromLatin1(codigo);
  return QStringLiteral("99");
}

std::optional<QString> FiscalPaymentResolver::cnpjCredenciadoraPorPalavraChave(const QString& texto) {
  static const std::pair<const char*, const char*> tabela[] = {
      {"CIELO", "01027058000191"},      {"REDE", "01425787000104"},      {"GETNET", "10440482000154"},
      {"STONE", "16501555000157"},      {"MERCADO", "10573521000191"},   {"MP", "10573521000191"},
      {"PAGBANK", "08561701000101"},    {"PAGSEGURO", "08561701000101"}, {"SAFRA", "58160789000128"},
      {"VERO", "92702067000196"},       {"BANRISUL", "92702067000196"},  {"BIN", "17079937000105"},
      {"FIRST DATA", "17079937000105"},
  };
  const QString t = texto.toUpper();
  // Table order decides here too when a text holds several keywords. nullopt tells the caller that
  // nothing matched, so it can keep the value it has.
  for (const auto& [trecho, cnpj] : tabela)
    if (t.contains(QLatin1String(trecho))) return QString::fromLatin1(cnpj);
  return std::nullopt;
}

QHash<QString, FormaPagamentoModel> FiscalPaymentResolver::formasPorId(const QList<FormaPagamentoModel>& formas) {
  QHash<QString, FormaPagamentoModel> out;
  // insert replaces the value under a repeated id, so the last one in the list counts.
  for (const auto& f : formas) out.insert(f.id, f);
  return out;
}

QHash<QString, PagamentoTransacaoModel> FiscalPaymentResolver::transacoesPorId(
    const QList<PagamentoTransacaoModel>& transacoes) {
  QHash<QString, PagamentoTransacaoModel> out;
  for (const auto& t : transacoes) out.insert(t.id, t);
  return out;
}

QList<FiscalDocumentoPagamentoModel> FiscalPaymentResolver::resolverPagamentos(
    const QHash<QString, FormaPagamentoModel>& formas, const QList<VendaPagamentoModel>& pagamentos,
    const QHash<QString, PagamentoTransacaoModel>& transacoes) const {
  using namespace TipoPagamentoFiscalTexto;
  QList<FiscalDocumentoPagamentoModel> out;
  out.reserve(pagamentos.size());
  for (const VendaPagamentoModel& p : pagamentos) {
    QString tPag;
    // A payment without a method id and one whose id is not in the map both end at constEnd; the
    // code then comes from the payment's own name.
    const auto forma = p.formaPagamentoId ? formas.constFind(*p.formaPagamentoId) : formas.constEnd();
    if (forma == formas.constEnd())
      tPag = codigo(fromTipoInterno(p.formaPagamentoNome));
    else
      tPag = forma->codigoFiscalSefaz.isEmpty() ? codigo(fromTipoInterno(forma->tipo)) : forma->codigoFiscalSefaz;

    const PagamentoTransacaoModel* transacao = nullptr;
    if (p.paymentTransactionId) {
      const auto it = transacoes.constFind(*p.paymentTransactionId);
      if (it != transacoes.constEnd()) transacao = &*it;
    }
    // Either sign is enough: a payment not marked "1" still counts as integrated when its
    // transaction was approved.
    const bool integrado = p.tipoIntegracao == QLatin1String("1") ||
                           (transacao && transacao->status == PaymentTransactionStatus::APPROVED);
    // Needs integrado, so it runs after it. The card checks below test this resulting code, not
    // the one taken from the method.
    tPag = codigoEmVigor(tPag, forma == formas.constEnd() ? QString() : forma->tipo, integrado);

    FiscalDocumentoPagamentoModel r;
    r.id = UuidUtil::v7();
    r.documentoFiscalId = QString();
    r.formaPagamentoId = p.formaPagamentoId;
    r.tPagSefaz = tPag;
    r.descricaoForma = p.formaPagamentoNome;
    r.valorCentavos = p.valorCentavos;
    r.tipoIntegracao = integrado ? QStringLiteral("1") : QStringLiteral("2");

    if (isCodigoCartao(tPag) && integrado) {
      std::optional<QString> cnpj =
          transacao && transacao->cnpjCredenciadora ? transacao->cnpjCredenciadora : p.cnpjCredenciadora;
      if (!cnpj || digitosCnpjCredenciadora(*cnpj) != 14) {
        // The spaces keep the end of one text and the start of the next from joining into a false
        // keyword.
        const QString chave = (transacao ? transacao->beneficiaryDocument.value_or(QString()) : QString()) +
                              QLatin1Char(' ') +
                              (transacao ? PaymentProviderTypeTexto::nome(transacao->provider) : QString()) +
                              QLatin1Char(' ') + p.provider.value_or(QString()) + QLatin1Char(' ') +
                              (transacao ? transacao->cardBrand.value_or(QString()) : QString());
        // Only a match replaces the value; otherwise cnpj stays as it was.
        if (auto achado = cnpjCredenciadoraPorPalavraChave(chave)) cnpj = achado;
      }
      r.cnpjCredenciadora = cnpj;
      r.bandeiraOperadora =
          resolverCodigoBandeiraSefaz(transacao && transacao->cardBrand ? transacao->cardBrand : p.cardBrand);
      // Authorisation codes come before NSUs, and within each kind the transaction's value comes
      // before the payment's.
      if (transacao && transacao->authorizationCode)
        r.numeroAutorizacao = transacao->authorizationCode;
      else if (p.authorizationCode)
        r.numeroAutorizacao = p.authorizationCode;
      else if (transacao && transacao->nsu)
        r.numeroAutorizacao = transacao->nsu;
      else
        r.numeroAutorizacao = p.nsu;
    } else if (isCodigoCartao(tPag)) {
      // Without integration the brand comes from the payment alone, and the CNPJ and authorisation
      // fields stay unset.
      r.bandeiraOperadora = resolverCodigoBandeiraSefaz(p.cardBrand);
      r.tipoIntegracao = QStringLiteral("2");
    }
    out << r;
  }
  return out;
}

QList<FiscalDocumentoPagamentoModel> FiscalPaymentResolver::resolverPagamentosDaVenda(
    const VendaModel& venda, const QList<FormaPagamentoModel>& formas,
    const PagamentoTransacaoRepository& transacoes) const {
  return resolverPagamentos(formasPorId(formas), venda.pagamentos, transacoesPorId(transacoes.getBySaleId(venda.id)));
}
