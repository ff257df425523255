#include "repositories/titulo_baixa_escrita.h"

#include "repositories/conta_receber_repository.h"

#include <algorithm>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/audit/audit_service.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/movimentos_status.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "models/movimentacao_caixa_model.h"
#include "repositories/caixa_repository.h"
#include "repositories/limites_retaguarda.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/reembolso_de_devolucao_trava.h"
#include "repositories/titulo_comum.h"

namespace TituloBaixaEscrita {

namespace {

// What differs between paying a payable and receiving a receivable.
struct Textos {
  QString tabela, colunaPago, colunaData, tag, tipoBaixa, origem, parcial, quitado, entidadeAuditoria, eventoBaixa,
      eventoEstorno, fimMotivo, descricaoPadrao, prefixo, motivoCaixaPadrao, tipoLivro, msgNaoEncontrada, msgCancelada,
      msgQuitada, msgValorZero, msgAcimaDoSaldo, descricaoEstorno;
  int sinalConta;  // the money account's balance: -1 pays out, +1 takes in
  TipoMovimentacaoCaixa movimento, movimentoEstorno;
};

const Textos& textos(Lado lado) {
  static const Textos pagar{
      QStringLiteral("contas_pagar"), QStringLiteral("valor_pago_centavos"), QStringLiteral("data_pagamento"),
      QStringLiteral("[FINANCEIRO][REPO-PAGAR]"), QStringLiteral("PAGAR"), QStringLiteral("CONTA_PAGAR"),
      QStringLiteral("PARCIALMENTE_PAGO"), QStringLiteral("PAGO"), QStringLiteral("contas_pagar"),
      QStringLiteral("financeiro.conta_pagar.baixa"), QStringLiteral("financeiro.conta_pagar.estorno"),
      QStringLiteral(" de título a pagar"), QStringLiteral("Pagamento de Despesa"), QStringLiteral("Pagamento: "),
      QStringLiteral("Pagamento de Contas a Pagar"), QStringLiteral("SAIDA"),
      QStringLiteral("Conta a pagar não encontrada ou inativa (ID: %1)."),
      QStringLiteral("Não é possível pagar uma conta cancelada."),
      QStringLiteral("Este título já se encontra totalmente quitado."),
      QStringLiteral("O valor a pagar deve ser maior que zero."),
      QStringLiteral("O valor pago não pode ser superior ao saldo devedor do título."),
      QStringLiteral("Estorno de pagamento (Baixa #%1)"), -1, TipoMovimentacaoCaixa::PAGAMENTO,
      // the money paid out comes back into the drawer
      TipoMovimentacaoCaixa::RECEBIMENTO};
  static const Textos receber{QStringLiteral("contas_receber"),
                              QStringLiteral("valor_recebido_centavos"),
                              QStringLiteral("data_recebimento"),
                              QStringLiteral("[FINANCEIRO][REPO-RECEBER]"),
                              QStringLiteral("RECEBER"),
                              QStringLiteral("CONTA_RECEBER"),
                              QStringLiteral("PARCIALMENTE_RECEBIDO"),
                              QStringLiteral("RECEBIDO"),
                              QStringLiteral("contas_receber"),
                              QStringLiteral("financeiro.conta_receber.baixa"),
                              QStringLiteral("financeiro.conta_receber.estorno"),
                              QStringLiteral(" de título a receber"),
                              QStringLiteral("Recebimento de Título"),
                              QStringLiteral("Recebimento: "),
                              QStringLiteral("Recebimento de Contas a Receber"),
                              QStringLiteral("ENTRADA"),
                              QStringLiteral("Conta a receber não encontrada ou inativa (ID: %1)."),
                              QStringLiteral("Não é possível receber uma conta cancelada."),
                              QStringLiteral("Este título já se encontra totalmente liquidado."),
                              QStringLiteral("O valor a receber deve ser maior que zero."),
                              QStringLiteral("O valor recebido não pode ser superior ao saldo devedor do título."),
                              QStringLiteral("Estorno de recebimento (Baixa #%1)"),
                              +1,
                              TipoMovimentacaoCaixa::RECEBIMENTO,
                              TipoMovimentacaoCaixa::ESTORNO};
  return lado == Lado::pagar ? pagar : receber;
}

const QString kTituloMudou =
    QStringLiteral("O título mudou em outro terminal ao mesmo tempo. Atualize a lista e tente de novo.");

qint64 inteiro(const QVariant& v) { return v.isNull() ? 0 : static_cast<qint64>(v.toDouble()); }
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
QVariant ouNulo(const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); }
bool temColuna(DatabaseExecutor& tx, const QString& tabela, const QString& coluna) {
  return ColunasConhecidas::de(tx, tabela).contains(coluna.toLower());
}
bool emDinheiro(const QString& forma) { return forma.toUpper().contains(QLatin1String("DINHEIRO")); }

// An id kept only when its row exists (deletion marks not considered); else logged and dropped.
QString existente(DatabaseExecutor& tx, const Textos& t, const QString& tabela, const char* coluna, const QString& id) {
  const QString limpo = id.trimmed();
  if (limpo.isEmpty()) return {};
  if (!tx.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {limpo}).isEmpty())
    return limpo;
  Log::warn(QStringLiteral("%1 %2 \"%3\" inexistente em %4. Definindo como null.")
                .arg(t.tag, QLatin1String(coluna), limpo, tabela));
  return {};
}

void enfileirarLinha(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QString& id,
                     const QString& operacao) {
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ? LIMIT 1").arg(tabela), {id});
  if (!r.isEmpty()) outbox.adicionarOutbox(tx, tabela, id, operacao, r.first(), OutboxPort::versaoDaLinha(r.first()));
}

// The session a cash settlement moves: it must be open now.
bool sessaoAberta(DatabaseExecutor& tx, const QString& caixaId) {
  return !tx.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') "
                                     "LIMIT 1"),
                      {caixaId})
              .isEmpty();
}

// The title's row is taken first, before anything of it is read: a second settlement or reversal of
// the same title on another terminal waits here until the first commits, then reads what it wrote
// (a row of another transaction is never judged on a stale read).
void travarTitulo(DatabaseExecutor& tx, const Textos& t, const QString& tituloId) {
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET atualizado_em = atualizado_em WHERE id = ?").arg(t.tabela), {tituloId});
}

// The return whose refund a payable is: its refund and the payable are one debt, so paying the
// payable pays the refund. Empty for any other title.
const QString kOrigemReembolsoDeDevolucao = QStringLiteral("REEMBOLSO_VENDA");
QString devolucaoDoTitulo(DatabaseExecutor& tx, Lado lado, const QString& tituloId) {
  if (lado != Lado::pagar || !tx.hasTable(QStringLiteral("devolucoes_venda")) ||
      !temColuna(tx, QStringLiteral("contas_pagar"), QStringLiteral("origem_tipo")))
    return {};
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT origem_id FROM contas_pagar WHERE id = ? AND origem_tipo = ?"),
                               {tituloId, kOrigemReembolsoDeDevolucao});
  return r.isEmpty() ? QString() : texto(r.first().value(QStringLiteral("origem_id")));
}

// The payable's payment lowers what the return still owes, by one statement over the state read:
// a payment of it at the drawer meanwhile leaves less owed than this payment, which is refused.
void pagarReembolsoDaDevolucao(DatabaseExecutor& tx, OutboxPort& outbox, const QString& devolucaoId, qint64 valor,
                               const QString& agora) {
  const DbRows r =
      tx.rawQuery(QStringLiteral("SELECT valor_pendente_centavos, status_reembolso FROM devolucoes_venda WHERE id = ?"),
                  {devolucaoId});
  if (r.isEmpty()) return;
  // the drawer's door asks the same: a card refund of the sale under way or in doubt pays it
  ReembolsoDeDevolucaoTrava::conferir(tx, devolucaoId);
  const qint64 pendente = inteiro(r.first().value(QStringLiteral("valor_pendente_centavos")));
  const QString lido = texto(r.first().value(QStringLiteral("status_reembolso")));
  const auto recusa = [&](qint64 devido) {
    return AppException(
        QStringLiteral("O reembolso desta devolução já foi pago (no caixa ou em outro terminal): restam R$ %1 a "
                       "devolver ao cliente, menos que este pagamento. Nada foi gravado; confira a tela de "
                       "estornos e devoluções.")
            .arg(QString::number(static_cast<double>(std::max<qint64>(devido, 0)) / 100.0, 'f', 2)
                     .replace(QLatin1Char('.'), QLatin1Char(','))));
  };
  if (pendente < valor) throw recusa(pendente);
  // the status first: MariaDB reads a column already set in the same statement at its new value
  if (tx.rawUpdate(
          QStringLiteral("UPDATE devolucoes_venda SET status_reembolso = CASE WHEN valor_pendente_centavos - ? <= 0 "
                         "THEN 'CONCLUIDO' ELSE status_reembolso END, valor_reembolsado_centavos = "
                         "COALESCE(valor_reembolsado_centavos, 0) + ?, valor_pendente_centavos = "
                         "valor_pendente_centavos - ?, data_reembolso = ? WHERE id = ? AND valor_pendente_centavos >= "
                         "? AND status_reembolso = ?"),
          {valor, valor, valor, agora, devolucaoId, valor, lido}) != 1)
    throw recusa(tx.firstIntValue(QStringLiteral("SELECT valor_pendente_centavos FROM devolucoes_venda WHERE id = ?"),
                                  {devolucaoId})
                     .value_or(0));
  enfileirarLinha(tx, outbox, QStringLiteral("devolucoes_venda"), devolucaoId, QStringLiteral("UPDATE"));
}

struct Totais {
  qint64 pago = 0, desconto = 0, juros = 0, ativas = 0;
};

Totais totaisEmVigor(DatabaseExecutor& tx, const QString& tituloId) {
  const DbRows r = tx.rawQuery(QStringLiteral("SELECT COALESCE(SUM(valor_pago_centavos), 0) AS tot_pago, "
                                              "COALESCE(SUM(desconto_centavos), 0) AS tot_desc, "
                                              "COALESCE(SUM(juros_multa_centavos), 0) AS tot_juros, COUNT(*) AS "
                                              "qtd_ativas FROM titulo_baixas WHERE titulo_id = ? AND status = "
                                              "'EFETIVADA'"),
                               {tituloId});
  if (r.isEmpty()) return {};
  const DbRow& l = r.first();
  return {inteiro(l.value(QStringLiteral("tot_pago"))), inteiro(l.value(QStringLiteral("tot_desc"))),
          inteiro(l.value(QStringLiteral("tot_juros"))), inteiro(l.value(QStringLiteral("qtd_ativas")))};
}

// A title's figures from every settlement of it held here: the sums of those in force, the
// balance left, the status and the latest settlement's date. The same rule where a settlement is
// written, reversed or arrives from another terminal, so every terminal ends with the same title.
struct Figuras {
  Totais tot;
  qint64 saldo = 0;
  QString status;
};

// `documentoCancelado`: what the caller already read of the title's document in this transaction.
std::optional<Figuras> gravarFiguras(DatabaseExecutor& tx, const Textos& t, const QString& tituloId,
                                     const QString& agora, std::optional<bool> documentoCancelado = std::nullopt) {
  // held here too for the callers that come without it (a pulled settlement)
  travarTitulo(tx, t, tituloId);
  const DbRows titulo =
      tx.rawQuery(QStringLiteral("SELECT valor_centavos, status FROM %1 WHERE id = ?").arg(t.tabela), {tituloId});
  if (titulo.isEmpty()) return std::nullopt;
  const DbRows todas = tx.rawQuery(QStringLiteral("SELECT COUNT(*) AS n, MAX(CASE WHEN status = 'EFETIVADA' THEN "
                                                  "data_baixa END) AS ultima FROM titulo_baixas WHERE titulo_id = ?"),
                                   {tituloId});
  // a title settled by a release that kept no settlement rows keeps its figures
  if (todas.isEmpty() || inteiro(todas.first().value(QStringLiteral("n"))) == 0) return std::nullopt;
  Figuras f;
  f.tot = totaisEmVigor(tx, tituloId);
  qint64 valor = inteiro(titulo.first().value(QStringLiteral("valor_centavos")));
  f.saldo = valor + f.tot.juros - f.tot.desconto - f.tot.pago;
  // a cancelled title stays cancelled, whatever its settlements
  const QString atual = texto(titulo.first().value(QStringLiteral("status")));
  f.status = atual == QLatin1String("CANCELADO") ? atual
             : f.tot.ativas == 0                 ? QStringLiteral("PENDENTE")
             : f.saldo > 0                       ? t.parcial
                                                 : t.quitado;
  // a cancelled document's title owes nothing, whichever settlement came or went
  if (atual != QLatin1String("CANCELADO") &&
      (documentoCancelado ? *documentoCancelado : TituloComum::deDocumentoCancelado(tx, t.tabela, tituloId))) {
    f.status = f.tot.ativas == 0 ? QStringLiteral("CANCELADO") : t.quitado;
    if (f.tot.ativas > 0) valor = std::min(valor, std::max<qint64>(f.tot.pago - f.tot.juros + f.tot.desconto, 0));
    f.saldo = 0;
  }
  const bool emVigor = f.tot.ativas > 0;
  // receivables written by sales have no stored balance column on every file
  const bool comSaldo = temColuna(tx, t.tabela, QStringLiteral("saldo_centavos"));
  QVariantList args{f.status,       valor,       emVigor ? QVariant(f.tot.pago) : QVariant(),
                    f.tot.desconto, f.tot.juros, emVigor ? todas.first().value(QStringLiteral("ultima")) : QVariant()};
  if (comSaldo) args << std::max<qint64>(f.saldo, 0);
  args << agora << tituloId << atual;
  // a title stored without a status reads as open
  if (atual != f.status && !atual.isEmpty())
    if (const auto r = MovimentosStatus::recusa(t.tabela, QStringLiteral("status"), atual, f.status))
      throw AppException(*r);
  // over the status read: the row is held, so another terminal's settlement is already in the figures
  if (tx.rawUpdate(
          QStringLiteral(
              "UPDATE %1 SET status = ?, valor_centavos = ?, %2 = ?, desconto_centavos = ?, juros_multa_centavos = ?, "
              "%3 = ?%4, atualizado_em = ? WHERE id = ? AND COALESCE(status, '') = ?")
              .arg(t.tabela, t.colunaPago, t.colunaData, comSaldo ? QStringLiteral(", saldo_centavos = ?") : QString()),
          args) != 1)
    throw AppException(kTituloMudou);
  return f;
}

// a charge asking the whole would take more than the rest once part is received some other way
void recusarParcialComCobrancaViva(DatabaseExecutor& tx, const QString& tituloId, bool comDesconto) {
  if (const auto recusa = ContaReceberRepository::recusaPorCobrancaViva(
          tx, tituloId,
          comDesconto ? QStringLiteral("receber o título com desconto por outro meio")
                      : QStringLiteral("receber só parte do título por outro meio"),
          false, true))
    throw AppException(*recusa);
}

AuditEventOptions opcoesAuditoria(DatabaseExecutor& tx, const AuditContext& quem, const QString& tituloId) {
  AuditEventOptions o;
  o.executor = &tx;
  o.modulo = QStringLiteral("Financeiro");
  o.entidadeId = tituloId;
  o.usuarioId = quem.usuarioId();
  o.usuarioNome = quem.usuarioNome();
  return o;
}

}  // namespace

void baixar(const std::shared_ptr<Database>& db, OutboxPort& outbox, Lado lado, const PedidoBaixaTitulo& p) {
  const Textos& t = textos(lado);
  Log::info(
      QStringLiteral("%1 >>> Início de baixa para contaId=%2 | valor=%3").arg(t.tag, p.tituloId).arg(p.valorCentavos));
  const AuditContext quem = AuditContext::current();
  if (p.valorCentavos > LimitesRetaguarda::kValorMaximoCentavos)
    LimitesRetaguarda::validarValor(
        p.valorCentavos, lado == Lado::pagar ? QStringLiteral("O valor pago") : QStringLiteral("O valor recebido"));
  if (p.jurosMultaCentavos > 0)
    LimitesRetaguarda::validarValor(p.jurosMultaCentavos, QStringLiteral("O valor de juros e multa"));
  if (p.descontoCentavos > 0) LimitesRetaguarda::validarValor(p.descontoCentavos, QStringLiteral("O desconto"));
  // the rest of the row by the shared step (a negative interest or discount is taken as none below)
  LimitesRetaguarda::validarLinha(
      *db, QStringLiteral("titulo_baixas"),
      {{QStringLiteral("valor_pago_centavos"), p.valorCentavos},
       {QStringLiteral("juros_multa_centavos"), std::max<qint64>(p.jurosMultaCentavos, 0)},
       {QStringLiteral("desconto_centavos"), std::max<qint64>(p.descontoCentavos, 0)},
       {QStringLiteral("observacao"), p.observacao ? QVariant(*p.observacao) : QVariant()}});
  try {
    db->transaction([&](DatabaseTransaction& tx) {
      const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
      const QString data =
          DateFormatter::toIsoString((p.dataBaixa.isValid() ? p.dataBaixa : QDateTime::currentDateTime()).toUTC());
      // a return's refund: its row is held before the payable's, in the order the drawer's payment
      // of it takes them, so the two at once wait for each other instead of locking each other out
      const QString devolucao = devolucaoDoTitulo(tx, lado, p.tituloId);
      if (!devolucao.isEmpty())
        tx.rawUpdate(QStringLiteral("UPDATE devolucoes_venda SET data_reembolso = data_reembolso WHERE id = ?"),
                     {devolucao});
      travarTitulo(tx, t, p.tituloId);
      const DbRows achado = tx.rawQuery(
          QStringLiteral("SELECT * FROM %1 WHERE id = ? AND (deletado_em IS NULL OR deletado_em = '')").arg(t.tabela),
          {p.tituloId});
      if (achado.isEmpty()) throw AppException(t.msgNaoEncontrada.arg(p.tituloId));
      const DbRow& titulo = achado.first();
      if (texto(titulo.value(QStringLiteral("status"))) == QLatin1String("CANCELADO"))
        throw AppException(t.msgCancelada);
      if (TituloComum::deDocumentoCancelado(tx, t.tabela, p.tituloId))
        throw AppException(
            QStringLiteral("O documento deste título foi cancelado: nada mais é devido por ele e nenhum recebimento "
                           "é aceito. O que já foi recebido continua registrado."));
      const qint64 valor = inteiro(titulo.value(QStringLiteral("valor_centavos")));
      const qint64 pago = inteiro(titulo.value(t.colunaPago));
      const qint64 juros = inteiro(titulo.value(QStringLiteral("juros_multa_centavos")));
      const qint64 desconto = inteiro(titulo.value(QStringLiteral("desconto_centavos")));
      const qint64 aberto = valor + juros - desconto - pago;
      if (aberto <= 0) throw AppException(t.msgQuitada);
      if (p.valorCentavos <= 0) throw AppException(t.msgValorZero);
      const qint64 jurosNovos = std::max<qint64>(p.jurosMultaCentavos, 0);
      const qint64 descontoAplicado = std::clamp<qint64>(p.descontoCentavos, 0, valor + jurosNovos);
      const qint64 limite = aberto + jurosNovos - descontoAplicado;
      if (p.valorCentavos > limite) {
        Log::warn(QStringLiteral("%1[ERRO] Valor (%2) > total com encargos (%3)")
                      .arg(t.tag)
                      .arg(p.valorCentavos)
                      .arg(limite));
        throw AppException(t.msgAcimaDoSaldo);
      }
      // the live charge still asks the whole: a part, or the whole less a discount, leaves it payable;
      // the whole received another way leaves it payable too, and one being made or in doubt may
      // become so. A charge paid is what this settlement records.
      if (lado == Lado::receber && (p.valorCentavos < limite || descontoAplicado > 0))
        recusarParcialComCobrancaViva(tx, p.tituloId, descontoAplicado > 0 && p.valorCentavos >= limite);
      else if (lado == Lado::receber)
        if (const auto recusa = ContaReceberRepository::recusaPorCobrancaViva(
                tx, p.tituloId, QStringLiteral("receber o título por outro meio"), true))
          throw AppException(*recusa);
      const QString descricao = titulo.value(QStringLiteral("descricao")).isNull()
                                    ? t.descricaoPadrao
                                    : texto(titulo.value(QStringLiteral("descricao")));
      const QVariant documento = titulo.value(QStringLiteral("documento_numero"));
      const QString plano = existente(tx, t, QStringLiteral("plano_contas"), "plano_conta_id",
                                      texto(titulo.value(QStringLiteral("plano_conta_id"))));
      const QString conta =
          existente(tx, t, QStringLiteral("locais_conta"), "local_conta_id", p.localContaId.value_or(QString()));
      const QString caixa = p.caixaId.value_or(QString()).trimmed();
      const bool movimentaCaixa = emDinheiro(p.formaPagamentoNome) && !caixa.isEmpty();
      // a closed session's totals are final: the drawer of another day is never changed
      if (movimentaCaixa && !sessaoAberta(tx, caixa))
        throw AppException(
            QStringLiteral("A sessão de caixa informada não está aberta. Abra o caixa para registrar "
                           "a baixa em dinheiro."));

      if (!devolucao.isEmpty()) pagarReembolsoDaDevolucao(tx, outbox, devolucao, p.valorCentavos, agora);

      const QString baixaId = UuidUtil::v7();
      const QVariantMap baixa{
          {QStringLiteral("id"), baixaId},
          {QStringLiteral("tipo"), t.tipoBaixa},
          {QStringLiteral("titulo_id"), p.tituloId},
          {QStringLiteral("data_baixa"), data},
          {QStringLiteral("valor_pago_centavos"), p.valorCentavos},
          {QStringLiteral("desconto_centavos"), descontoAplicado},
          {QStringLiteral("juros_multa_centavos"), jurosNovos},
          {QStringLiteral("forma_pagamento_nome"), p.formaPagamentoNome},
          {QStringLiteral("local_conta_id"), ouNulo(conta)},
          {QStringLiteral("caixa_id"), ouNulo(caixa)},
          {QStringLiteral("observacao"), p.observacao ? QVariant(*p.observacao) : QVariant()},
          {QStringLiteral("usuario_id"), quem.usuarioId() ? QVariant(*quem.usuarioId()) : QVariant()},
          {QStringLiteral("usuario_nome"), quem.usuarioNome()},
          {QStringLiteral("status"), QStringLiteral("EFETIVADA")},
          {QStringLiteral("criado_em"), agora}};
      tx.insert(QStringLiteral("titulo_baixas"), baixa);
      outbox.adicionarOutbox(tx, QStringLiteral("titulo_baixas"), baixaId, QStringLiteral("INSERT"), baixa, 1);

      if (movimentaCaixa) {
        Log::info(QStringLiteral("%1 Atualizando movimentacao de caixa: caixaId=%2").arg(t.tag, caixa));
        MovimentacaoCaixaModel mov;
        mov.id = UuidUtil::v7();
        mov.caixaId = caixa;
        mov.usuarioId = quem.usuarioId();
        mov.tipo = t.movimento;
        mov.valorCentavos = p.valorCentavos;
        mov.descricao = t.prefixo + descricao +
                        (documento.isNull() || texto(documento).isEmpty()
                             ? QString()
                             : QStringLiteral(" (") + texto(documento) + QLatin1Char(')'));
        mov.motivo = p.observacao.value_or(t.motivoCaixaPadrao);
        mov.referenciaTipo = t.origem;
        mov.referenciaId = baixaId;
        mov.dataHora = QDateTime::currentDateTimeUtc();
        CaixaRepository caixas(db, outbox);
        caixas.addMovimentacao(tx, mov);
        caixas.recalcularTotaisCaixa(caixa, &tx);
      }
      if (!conta.isEmpty()) LimitesRetaguarda::moverSaldoDaConta(tx, conta, t.sinalConta * p.valorCentavos, agora);

      // the entry names the settlement, so a reversal finds it among the title's others
      const QString livroId = UuidUtil::v7();
      const QVariantMap livro{{QStringLiteral("id"), livroId},
                              {QStringLiteral("data_movimento"), data},
                              {QStringLiteral("tipo"), t.tipoLivro},
                              {QStringLiteral("descricao"), t.prefixo + descricao},
                              {QStringLiteral("documento_numero"), documento},
                              {QStringLiteral("valor_centavos"), p.valorCentavos},
                              {QStringLiteral("local_conta_id"), ouNulo(conta)},
                              {QStringLiteral("plano_conta_id"), ouNulo(plano)},
                              {QStringLiteral("origem"), t.origem},
                              {QStringLiteral("origem_id"), baixaId},
                              {QStringLiteral("forma_pagamento_nome"), p.formaPagamentoNome},
                              {QStringLiteral("observacao"), p.observacao ? QVariant(*p.observacao) : QVariant()},
                              {QStringLiteral("usuario_nome"), quem.usuarioNome()},
                              {QStringLiteral("criado_em"), agora}};
      LivroCaixaRepository::lancar(tx, outbox, livro);

      // its document was read above, under the title's lock: not cancelled
      const std::optional<Figuras> fig = gravarFiguras(tx, t, p.tituloId, agora, false);
      const qint64 final = fig ? fig->saldo : valor + juros - desconto - pago - p.valorCentavos;
      const QString status = fig ? fig->status : final > 0 ? t.parcial : t.quitado;
      Log::info(QStringLiteral("%1 Totais recalculados: pago=%2, saldoFinal=%3, status=%4")
                    .arg(t.tag)
                    .arg(fig ? fig->tot.pago : pago + p.valorCentavos)
                    .arg(final)
                    .arg(status));
      // what this settlement says of the title besides its figures
      QStringList extra;
      QVariantList args;
      if (!conta.isEmpty()) {
        extra << QStringLiteral("local_conta_id = ?");
        args << conta;
      }
      if (!p.formaPagamentoNome.isEmpty()) {
        extra << QStringLiteral("forma_pagamento_nome = ?");
        args << p.formaPagamentoNome;
      }
      if (p.observacao && !p.observacao->isEmpty()) {
        extra << QStringLiteral("observacao = ?");
        args << *p.observacao;
      }
      if (!extra.isEmpty()) {
        args << p.tituloId;
        tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(t.tabela, extra.join(QStringLiteral(", "))),
                     args);
      }

      AuditEventOptions o = opcoesAuditoria(tx, quem, p.tituloId);
      o.motivo = QStringLiteral("Baixa ") +
                 (status == t.quitado ? QStringLiteral("total") : QStringLiteral("parcial")) + t.fimMotivo;
      o.detalhes = AuditDetails{{t.colunaPago, p.valorCentavos},
                                {QStringLiteral("saldo_remanescente"), final},
                                {QStringLiteral("status_resultante"), status},
                                {QStringLiteral("usuario"), quem.usuarioNome()}};
      AuditService::instance().recordEvent(AuditAction::approve, t.entidadeAuditoria, t.eventoBaixa, o);
      enfileirarLinha(tx, outbox, t.tabela, p.tituloId, QStringLiteral("UPDATE"));
    });
  } catch (const std::exception& e) {
    Log::error(
        QStringLiteral("%1[ERRO] Falha crítica na transação de baixa: %2").arg(t.tag, QString::fromUtf8(e.what())));
    throw;
  }
  Log::info(QStringLiteral("%1 <<< Sucesso na baixa da conta %2").arg(t.tag, p.tituloId));
}

bool estornar(const std::shared_ptr<Database>& db, OutboxPort& outbox, Lado lado, const QString& tituloId,
              const QString& baixaId, const QString& motivo, const LocalEstorno& local) {
  const Textos& t = textos(lado);
  const AuditContext quem = AuditContext::current();
  return db->transaction([&](DatabaseTransaction& tx) {
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc());
    travarTitulo(tx, t, tituloId);
    const DbRows achada = tx.rawQuery(
        QStringLiteral("SELECT * FROM titulo_baixas WHERE id = ? AND titulo_id = ? LIMIT 1"), {baixaId, tituloId});
    if (achada.isEmpty()) return false;
    const DbRow& baixa = achada.first();
    if (texto(baixa.value(QStringLiteral("status"))) == QLatin1String("ESTORNADA"))
      throw AppException(QStringLiteral("Esta baixa já se encontra estornada."));
    const qint64 valor = inteiro(baixa.value(QStringLiteral("valor_pago_centavos")));
    const QString conta = texto(baixa.value(QStringLiteral("local_conta_id")));
    const QString caixaDaBaixa = texto(baixa.value(QStringLiteral("caixa_id")));
    const QString forma = texto(baixa.value(QStringLiteral("forma_pagamento_nome")));
    const qint64 emVigorAntes = totaisEmVigor(tx, tituloId).ativas;

    // the money goes back through a session open now: a closed one's totals are final
    QString caixa;
    if (emDinheiro(forma) && !caixaDaBaixa.isEmpty() && valor > 0) {
      // a session is this terminal's only when it names this terminal: one pulled from another
      // terminal that named none is that terminal's drawer, open or not
      const QString terminal = local.terminalId.value_or(QString()).trimmed();
      const bool daquiAberta =
          !terminal.isEmpty() &&
          !tx.rawQuery(QStringLiteral("SELECT id FROM caixas WHERE id = ? AND status IN ('ABERTO', 'EM_CONFERENCIA') "
                                      "AND terminal_id = ? LIMIT 1"),
                       {caixaDaBaixa, terminal})
               .isEmpty();
      if (daquiAberta) {
        caixa = caixaDaBaixa;
      } else {
        // never another terminal's or another operator's drawer
        std::optional<QString> aberta;
        if (!terminal.isEmpty()) {
          const QString operador = local.operadorId.value_or(QString()).trimmed();
          QVariantList args{terminal};
          if (!operador.isEmpty()) args << operador;
          const DbRows r = tx.rawQuery(
              QStringLiteral("SELECT id FROM caixas WHERE status IN ('ABERTO', 'EM_CONFERENCIA') AND terminal_id = ?%1 "
                             "ORDER BY data_abertura DESC LIMIT 1")
                  .arg(operador.isEmpty() ? QString()
                                          : QStringLiteral(" AND (usuario_id = ? OR usuario_id IS NULL OR "
                                                           "usuario_id = '')")),
              args);
          if (!r.isEmpty()) aberta = texto(r.first().value(QStringLiteral("id")));
        }
        if (!aberta)
          throw AppException(
              sessaoAberta(tx, caixaDaBaixa)
                  ? QStringLiteral("Esta baixa em dinheiro foi registrada no caixa de outro terminal e não há caixa "
                                   "aberto neste terminal para o seu usuário. Abra o caixa e tente novamente para "
                                   "registrar o estorno em dinheiro.")
                  : QStringLiteral("A sessão de caixa desta baixa já foi fechada e não há caixa aberto neste terminal "
                                   "para o seu usuário. Abra o caixa e tente novamente para registrar o estorno em "
                                   "dinheiro."));
        caixa = *aberta;
      }
    }

    const QString quemEstorna = quem.usuarioNome().isEmpty() ? QStringLiteral("Sistema") : quem.usuarioNome();
    // only a settlement still in force is reversed: the row count decides, whatever was read
    if (tx.rawUpdate(QStringLiteral("UPDATE titulo_baixas SET status = 'ESTORNADA', estornado_em = ?, estornado_por = "
                                    "?, motivo_estorno = ?, atualizado_em = ? WHERE id = ? AND status = 'EFETIVADA'"),
                     {agora, quemEstorna, motivo, agora, baixaId}) != 1)
      throw AppException(QStringLiteral("Esta baixa já se encontra estornada."));
    enfileirarLinha(tx, outbox, QStringLiteral("titulo_baixas"), baixaId, QStringLiteral("UPDATE"));

    if (!conta.isEmpty() && valor > 0) LimitesRetaguarda::moverSaldoDaConta(tx, conta, -t.sinalConta * valor, agora);

    if (!caixa.isEmpty()) {
      MovimentacaoCaixaModel mov;
      mov.id = UuidUtil::v7();
      mov.caixaId = caixa;
      mov.usuarioId = quem.usuarioId();
      mov.tipo = t.movimentoEstorno;
      mov.valorCentavos = valor;
      mov.descricao = t.descricaoEstorno.arg(baixaId);
      mov.motivo = motivo;
      mov.referenciaTipo = t.origem;
      mov.referenciaId = baixaId;
      mov.dataHora = QDateTime::currentDateTimeUtc();
      CaixaRepository caixas(db, outbox);
      caixas.addMovimentacao(tx, mov);
      caixas.recalcularTotaisCaixa(caixa, &tx);
    }

    // the entry the settlement wrote names it; older entries name the title: those belong to
    // this settlement when it was the only one in force, else the one of its amount and time
    DbRows entradas =
        tx.rawQuery(QStringLiteral("SELECT id, version FROM livro_caixa WHERE origem = ? AND origem_id = ? "
                                   "AND deletado_em IS NULL"),
                    {t.origem, baixaId});
    if (entradas.isEmpty()) {
      if (emVigorAntes <= 1) {
        entradas = tx.rawQuery(QStringLiteral("SELECT id, version FROM livro_caixa WHERE origem = ? AND origem_id = ? "
                                              "AND deletado_em IS NULL"),
                               {t.origem, tituloId});
      } else {
        entradas = tx.rawQuery(QStringLiteral("SELECT id, version FROM livro_caixa WHERE origem = ? AND origem_id = ? "
                                              "AND deletado_em IS NULL AND valor_centavos = ? AND criado_em = ?"),
                               {t.origem, tituloId, valor, baixa.value(QStringLiteral("criado_em"))});
        if (entradas.isEmpty())
          entradas = tx.rawQuery(QStringLiteral("SELECT id, version FROM livro_caixa WHERE origem = ? AND origem_id = "
                                                "? AND deletado_em IS NULL AND valor_centavos = ? ORDER BY criado_em "
                                                "DESC LIMIT 1"),
                                 {t.origem, tituloId, valor});
      }
    }
    const QString porque = QStringLiteral("Estorno: ") + motivo;
    for (const DbRow& e : entradas) {
      const QString id = texto(e.value(QStringLiteral("id")));
      tx.rawUpdate(QStringLiteral("UPDATE livro_caixa SET deletado_em = ?, deletado_por = ?, atualizado_em = ? WHERE "
                                  "id = ?"),
                   {agora, porque, agora, id});
      const int versao = e.value(QStringLiteral("version")).isNull() ? 1 : e.value(QStringLiteral("version")).toInt();
      outbox.adicionarExclusaoOutbox(tx, versao, QStringLiteral("livro_caixa"), id,
                                     {{QStringLiteral("id"), id},
                                      {QStringLiteral("deletado_em"), agora},
                                      {QStringLiteral("deletado_por"), porque},
                                      {QStringLiteral("atualizado_em"), agora}});
    }

    const std::optional<Figuras> fig = gravarFiguras(tx, t, tituloId, agora);
    const qint64 final = fig ? fig->saldo : 0;
    const QString status = fig ? fig->status : QStringLiteral("PENDENTE");
    enfileirarLinha(tx, outbox, t.tabela, tituloId, QStringLiteral("UPDATE"));

    AuditEventOptions o = opcoesAuditoria(tx, quem, tituloId);
    o.motivo = motivo;
    o.detalhes = AuditDetails{{QStringLiteral("baixa_id"), baixaId},
                              {QStringLiteral("valor_estornado"), valor},
                              {QStringLiteral("novo_status"), status},
                              {QStringLiteral("novo_saldo"), final},
                              {QStringLiteral("usuario"), quem.usuarioNome()}};
    AuditService::instance().recordEvent(AuditAction::reverse, t.entidadeAuditoria, t.eventoEstorno, o);
    return true;
  });
}

bool recalcularTitulo(DatabaseExecutor& tx, Lado lado, const QString& tituloId, const QString& agora) {
  if (tituloId.trimmed().isEmpty() || !tx.hasTable(QStringLiteral("titulo_baixas"))) return false;
  return gravarFiguras(tx, textos(lado), tituloId, agora).has_value();
}

QList<TituloBaixaModel> historico(DatabaseExecutor& db, const QString& tituloId) {
  QList<TituloBaixaModel> out;
  if (!db.hasTable(QStringLiteral("titulo_baixas"))) return out;
  for (const DbRow& r : db.rawQuery(
           QStringLiteral("SELECT * FROM titulo_baixas WHERE titulo_id = ? ORDER BY data_baixa DESC, criado_em DESC"),
           {tituloId}))
    out << TituloBaixaModel::fromMap(r);
  return out;
}

bool temBaixaEfetivadaComTituloPreso(DatabaseExecutor& tx, const QString& tabela, const QString& tituloId) {
  tx.rawUpdate(QStringLiteral("UPDATE %1 SET atualizado_em = atualizado_em WHERE id = ?").arg(tabela), {tituloId});
  return temBaixaEfetivada(tx, tituloId);
}

bool temBaixaEfetivada(DatabaseExecutor& db, const QString& tituloId) {
  if (!db.hasTable(QStringLiteral("titulo_baixas"))) return false;
  return !db.rawQuery(
                QStringLiteral("SELECT id FROM titulo_baixas WHERE titulo_id = ? AND status = 'EFETIVADA' LIMIT 1"),
                {tituloId})
              .isEmpty();
}

}  // namespace TituloBaixaEscrita
