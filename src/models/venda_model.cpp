/*
 * Converts sales between column maps and the model, translates their status to and from text, and
 * makes changed copies. fromMap takes values under the local key or, for many columns, the
 * server's key, then attaches the child lists the caller loaded; toMap writes the sale's own
 * columns only, so the lists have to be saved separately. The returns helpers work from what was
 * attached, so their answers depend on how the sale was loaded.
 */
#include "models/venda_model.h"

#include "core/utils/date_formatter.h"
#include "models/leitura_linha.h"

namespace {
// Passed to the date and integer reads as the kind of record, next to the column name.
constexpr const char* kRegistroVenda = "registro de venda";

struct StatusNome {
  StatusVenda valor;
  const char* nome;
};
// Serves both directions, so a status is written and read with the same spelling. Each StatusVenda
// value needs an entry here: one left out would be written as FINALIZADA and its text would read
// back as FINALIZADA too.
constexpr StatusNome kStatusNomes[] = {
    {StatusVenda::FINALIZADA, "FINALIZADA"},
    {StatusVenda::CANCELADA, "CANCELADA"},
    {StatusVenda::EM_ABERTO, "EM_ABERTO"},
    {StatusVenda::SUSPENSA, "SUSPENSA"},
    {StatusVenda::CANCELAMENTO_PENDENTE, "CANCELAMENTO_PENDENTE"},
    {StatusVenda::RECONCILIACAO_NECESSARIA, "RECONCILIACAO_NECESSARIA"},
};
}  // namespace

namespace StatusVendaTexto {
QString nome(StatusVenda s) {
  for (const auto& e : kStatusNomes) {
    if (e.valor == s) return QString::fromLatin1(e.nome);
  }
  // Reached only when the value has no entry in the table.
  return QStringLiteral("FINALIZADA");
}

// The comparison after trimming and upper-casing is exact: " cancelada " gives CANCELADA, but "EM
// ABERTO" with a space does not match EM_ABERTO and falls back.
StatusVenda deTexto(const QString& texto) {
  const QString t = texto.trimmed().toUpper();
  for (const auto& e : kStatusNomes) {
    if (t == QLatin1String(e.nome)) return e.valor;
  }
  return StatusVenda::FINALIZADA;
}
}  // namespace StatusVendaTexto

// Adds up the attached returns in centavos: two of 1500 and 250 give 1750. A sale read without its
// returns gives 0, whatever the tables hold.
qint64 VendaModel::totalEstornadoCentavos() const {
  qint64 total = 0;
  for (const auto& d : devolucoes) total += d.valorTotalCentavos;
  return total;
}

// The note is a second sign of a return, which works even when the returns list was not attached,
// so this can be true while totalEstornadoCentavos gives 0. The search is case-sensitive and needs
// the accented capitals.
bool VendaModel::hasDevolucao() const {
  return !devolucoes.isEmpty() || (observacao && observacao->contains(QStringLiteral("DEVOLUÇÃO")));
}

VendaModel VendaModel::fromMap(const QVariantMap& m, const QList<VendaItemModel>& itens,
                               const QList<VendaPagamentoModel>& pagamentos,
                               const QList<DevolucaoVendaModel>& devolucoes) {
  using namespace LeituraLinha;
  // Reads a money column under either key, with 0 when it is missing. The label given to the read
  // is the local column name, even if the server's key supplied the value.
  auto dinheiro = [&](const char* coluna, const char* servidor) {
    return inteiro(valor(m, coluna, servidor), coluna, kRegistroVenda).value_or(0);
  };
  VendaModel v;
  if (auto t = texto(valor(m, "id")); t && !t->isEmpty()) v.id = *t;
  v.numeroVenda = texto(valor(m, "numero_venda", "sale_number")).value_or(QString());
  // A missing date keeps the default set at construction, the moment of reading. A given one is
  // converted to local time: the instant stays the same, only its representation changes.
  if (auto d = LeituraLinha::dataHora(valor(m, "data_hora", "sale_date"), "data_hora", kRegistroVenda)) v.dataHora = d->toLocalTime();
  v.diaOperacionalId = texto(valor(m, "dia_operacional_id"));
  v.clienteId = texto(valor(m, "cliente_id", "customer_id"));
  v.clienteNome = texto(valor(m, "cliente_nome", "customer_name"));
  v.clienteCpfCnpj = texto(valor(m, "cliente_cpf_cnpj", "customer_cpf_cnpj"));
  v.subtotalCentavos = dinheiro("subtotal_centavos", "subtotal_cents");
  v.descontoCentavos = dinheiro("desconto_centavos", "discount_cents");
  v.acrescimoCentavos = dinheiro("acrescimo_centavos", "surcharge_cents");
  v.totalCentavos = dinheiro("total_centavos", "total_cents");
  v.valorRecebidoCentavos = dinheiro("valor_recebido_centavos", "received_cents");
  v.trocoCentavos = dinheiro("troco_centavos", "change_cents");
  v.formaPagamentoId = texto(valor(m, "forma_pagamento_id"));
  v.formaPagamento = texto(valor(m, "forma_pagamento", "payment_method")).value_or(QStringLiteral("DINHEIRO"));
  // A missing status is taken as FINALIZADA, the same result deTexto gives for a text it does not
  // know.
  v.status = StatusVendaTexto::deTexto(texto(valor(m, "status")).value_or(QStringLiteral("FINALIZADA")));
  v.caixaId = texto(valor(m, "caixa_id", "cash_register_id"));
  v.observacao = texto(valor(m, "observacao", "notes"));
  v.version = static_cast<int>(inteiro(valor(m, "version"), "version", kRegistroVenda).value_or(1));
  // The lists are stored as given; nothing here checks that they belong to this sale or that their
  // sums match the totals read above.
  v.itens = itens;
  v.pagamentos = pagamentos;
  v.devolucoes = devolucoes;
  v.filialId = texto(valor(m, "filial_id", "branch_id"));
  v.armazemId = texto(valor(m, "armazem_id", "warehouse_id"));
  v.documentoFiscalId = texto(valor(m, "documento_fiscal_id"));
  v.modeloFiscal = texto(valor(m, "modelo_fiscal"));
  v.serieFiscal = texto(valor(m, "serie_fiscal"));
  // No default here: an unset fiscal number must stay distinct from 0, and toMap passes it through
  // ouNulo to keep that difference.
  v.numeroFiscal = inteiro(valor(m, "numero_fiscal"), "numero_fiscal", kRegistroVenda);
  v.chaveAcessoFiscal = texto(valor(m, "chave_acesso_fiscal"));
  v.statusFiscal = texto(valor(m, "status_fiscal")).value_or(QStringLiteral("NAO_FISCAL"));
  v.naturezaOperacaoId = texto(valor(m, "natureza_operacao_id"));
  v.usuarioId = texto(valor(m, "usuario_id", "user_id"));
  v.usuarioNome = texto(valor(m, "usuario_nome", "user_name"));
  v.terminalId = texto(valor(m, "terminal_id", "device_id"));
  v.terminalNome = texto(valor(m, "terminal_nome", "terminal_name"));
  return v;
}

// Every column is present on each call, with absent optionals passed through ouNulo instead of
// left out, unlike venda_id in a sale line. The amount in fiadoLiberadoCentavos is not among them,
// so it is lost when a sale is written and read again.
QVariantMap VendaModel::toMap() const {
  using LeituraLinha::ouNulo;
  return {{QStringLiteral("id"), id},
          {QStringLiteral("numero_venda"), numeroVenda},
          {QStringLiteral("data_hora"), DateFormatter::toIsoString(dataHora)},
          {QStringLiteral("dia_operacional_id"), ouNulo(diaOperacionalId)},
          {QStringLiteral("cliente_id"), ouNulo(clienteId)},
          {QStringLiteral("cliente_nome"), ouNulo(clienteNome)},
          {QStringLiteral("cliente_cpf_cnpj"), ouNulo(clienteCpfCnpj)},
          {QStringLiteral("subtotal_centavos"), subtotalCentavos},
          {QStringLiteral("desconto_centavos"), descontoCentavos},
          {QStringLiteral("acrescimo_centavos"), acrescimoCentavos},
          {QStringLiteral("total_centavos"), totalCentavos},
          {QStringLiteral("valor_recebido_centavos"), valorRecebidoCentavos},
          {QStringLiteral("troco_centavos"), trocoCentavos},
          {QStringLiteral("forma_pagamento_id"), ouNulo(formaPagamentoId)},
          {QStringLiteral("forma_pagamento"), formaPagamento},
          {QStringLiteral("status"), StatusVendaTexto::nome(status)},
          {QStringLiteral("caixa_id"), ouNulo(caixaId)},
          {QStringLiteral("observacao"), ouNulo(observacao)},
          {QStringLiteral("version"), version},
          {QStringLiteral("filial_id"), ouNulo(filialId)},
          {QStringLiteral("armazem_id"), ouNulo(armazemId)},
          {QStringLiteral("documento_fiscal_id"), ouNulo(documentoFiscalId)},
          {QStringLiteral("modelo_fiscal"), ouNulo(modeloFiscal)},
          {QStringLiteral("serie_fiscal"), ouNulo(serieFiscal)},
          {QStringLiteral("numero_fiscal"), ouNulo(numeroFiscal)},
          {QStringLiteral("chave_acesso_fiscal"), ouNulo(chaveAcessoFiscal)},
          {QStringLiteral("status_fiscal"), statusFiscal},
          {QStringLiteral("natureza_operacao_id"), ouNulo(naturezaOperacaoId)},
          {QStringLiteral("usuario_id"), ouNulo(usuarioId)},
          {QStringLiteral("usuario_nome"), ouNulo(usuarioNome)},
          {QStringLiteral("terminal_id"), ouNulo(terminalId)},
          {QStringLiteral("terminal_nome"), ouNulo(terminalNome)}};
}

// Starts from a full copy, so everything not named in the changes carries over, including the id,
// the returns, the money fields and fiadoLiberadoCentavos. Replacing itens or pagamentos
// recalculates nothing: a sale with a total of 5000 keeps 5000 whatever the new lines add up to,
// so a caller that needs new totals must set them on the copy.
VendaModel VendaModel::copyWith(const Alteracoes& a) const {
  VendaModel v = *this;
  if (a.id) v.id = *a.id;
  if (a.numeroVenda) v.numeroVenda = *a.numeroVenda;
  // The target is itself optional, so the optional is assigned whole; fields that always hold a
  // value, such as numeroVenda and status, take the unwrapped content. The test must stay in
  // front, because assigning an absent optional would clear the current value.
  if (a.diaOperacionalId) v.diaOperacionalId = a.diaOperacionalId;
  if (a.status) v.status = *a.status;
  if (a.itens) v.itens = *a.itens;
  if (a.pagamentos) v.pagamentos = *a.pagamentos;
  if (a.filialId) v.filialId = a.filialId;
  if (a.armazemId) v.armazemId = a.armazemId;
  if (a.documentoFiscalId) v.documentoFiscalId = a.documentoFiscalId;
  if (a.modeloFiscal) v.modeloFiscal = a.modeloFiscal;
  if (a.serieFiscal) v.serieFiscal = a.serieFiscal;
  if (a.numeroFiscal) v.numeroFiscal = a.numeroFiscal;
  if (a.chaveAcessoFiscal) v.chaveAcessoFiscal = a.chaveAcessoFiscal;
  if (a.statusFiscal) v.statusFiscal = *a.statusFiscal;
  if (a.usuarioId) v.usuarioId = a.usuarioId;
  if (a.usuarioNome) v.usuarioNome = a.usuarioNome;
  if (a.terminalId) v.terminalId = a.terminalId;
  if (a.terminalNome) v.terminalNome = a.terminalNome;
  return v;
}
