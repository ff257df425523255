#include "core/database/movimentos_status.h"

#include <QStringList>

#include "core/app_exception.h"
#include "core/database/interfaces/database_executor.h"

namespace MovimentosStatus {

namespace {

// Every move from each of `de` to each of `para`.
QList<Movimento> deCadaUm(const QStringList& de, const QStringList& para) {
  QList<Movimento> out;
  for (const QString& a : de)
    for (const QString& b : para)
      if (a != b) out << Movimento{a, b};
  return out;
}

QList<Coluna> montar() {
  const QString rascunho = QStringLiteral("RASCUNHO"), enviado = QStringLiteral("ENVIADO"),
                parcial = QStringLiteral("PARCIALMENTE_RECEBIDO"), recebido = QStringLiteral("RECEBIDO"),
                cancelado = QStringLiteral("CANCELADO");
  const QString aberta = QStringLiteral("ABERTA"), andamento = QStringLiteral("EM_ANDAMENTO"),
                concluida = QStringLiteral("CONCLUIDA"), faturada = QStringLiteral("FATURADA"),
                cancelada = QStringLiteral("CANCELADA");
  const QStringList emCursoFiscal{QStringLiteral("RASCUNHO"),
                                  QStringLiteral("EM_PREPARACAO"),
                                  QStringLiteral("VALIDANDO"),
                                  QStringLiteral("AGUARDANDO_ENVIO"),
                                  QStringLiteral("GERADO"),
                                  QStringLiteral("ASSINADO"),
                                  QStringLiteral("TRANSMITINDO"),
                                  QStringLiteral("REJEITADO"),
                                  QStringLiteral("CONTINGENCIA"),
                                  QStringLiteral("PENDENTE_TRANSMISSAO"),
                                  QStringLiteral("PENDENTE_CONSULTA"),
                                  QStringLiteral("ERRO_CONFIGURACAO"),
                                  QStringLiteral("ERRO_COMUNICACAO"),
                                  QStringLiteral("PROCESSAMENTO_INDETERMINADO")};
  const QStringList cobrancaEmCurso{QStringLiteral("CREATED"),          QStringLiteral("SENDING"),
                                    QStringLiteral("WAITING_TERMINAL"), QStringLiteral("PROCESSING"),
                                    QStringLiteral("UNKNOWN"),          QStringLiteral("RECONCILIATION_REQUIRED")};
  // goods receipt: older names (RECEBIDA, IMPORTADA, COM_PENDENCIAS, CLASSIFICADA) move as the
  // stage they stand for; a note leaves only by its entry into stock or its discard
  const QStringList esperaNota{QStringLiteral("RECEBIDA"), QStringLiteral("IMPORTADA"),
                               QStringLiteral("AGUARDANDO_MERCADORIA"), QStringLiteral("AGUARDANDO_CONFERENCIA")};
  const QString emConferencia = QStringLiteral("EM_CONFERENCIA"),
                comDivergencia = QStringLiteral("CONFERENCIA_COM_DIVERGENCIA");
  const QStringList conferenciaNota = esperaNota + QStringList{emConferencia, comDivergencia};
  const QStringList classificacaoNota{
      QStringLiteral("AGUARDANDO_CLASSIFICACAO"), QStringLiteral("EM_CLASSIFICACAO"),
      QStringLiteral("COM_PENDENCIAS"),           QStringLiteral("AGUARDANDO_APROVACAO"),
      QStringLiteral("PRONTA_PARA_ENTRADA"),      QStringLiteral("CLASSIFICADA")};
  const QStringList itemNota{QStringLiteral("NAO_VINCULADO"), QStringLiteral("VINCULADO"),
                             QStringLiteral("CONVERSAO_PENDENTE"), QStringLiteral("CLASSIFICACAO_PENDENTE"),
                             QStringLiteral("OK")};
  const QStringList viagemAtiva{QStringLiteral("rascunho"), QStringLiteral("preparando"), QStringLiteral("pronta"),
                                QStringLiteral("mdfeAutorizado"), QStringLiteral("emTransito")};
  return {
      {QStringLiteral("pre_entradas"), QStringLiteral("status"),
       deCadaUm(esperaNota + QStringList{comDivergencia}, {emConferencia}) +
           deCadaUm(conferenciaNota, {comDivergencia, QStringLiteral("AGUARDANDO_CLASSIFICACAO")}) +
           deCadaUm(classificacaoNota, {QStringLiteral("AGUARDANDO_CLASSIFICACAO"), QStringLiteral("EM_CLASSIFICACAO"),
                                        QStringLiteral("PRONTA_PARA_ENTRADA")}) +
           deCadaUm(conferenciaNota + classificacaoNota + QStringList{QStringLiteral("ENTRADA_PARCIAL")},
                    {QStringLiteral("ENTRADA_CONCLUIDA")}) +
           deCadaUm(conferenciaNota + classificacaoNota, {QStringLiteral("CANCELADA")})},
      // an item is linked, unlinked and converted freely while its note is classified
      {QStringLiteral("pre_entrada_itens"), QStringLiteral("status_item"), deCadaUm(itemNota, itemNota)},
      // a divergence is approved once
      {QStringLiteral("entrada_processo_divergencias"),
       QStringLiteral("status"),
       {{QStringLiteral("PENDENTE"), QStringLiteral("APROVADA")}}},
      // an adjustment that waits for approval enters stock once approved
      {QStringLiteral("ajustes_estoque"),
       QStringLiteral("status"),
       {{QStringLiteral("PENDING_APPROVAL"), QStringLiteral("CONFIRMED")}}},
      // a suggestion is processed by its conversion into orders
      {QStringLiteral("sugestao_compra"),
       QStringLiteral("status"),
       {{QStringLiteral("GERADA"), QStringLiteral("PROCESSADA")}}},
      // an order is received only once sent; received goods are never undone by a status (a
      // partly received order whose rest is closed ends received)
      {QStringLiteral("pedidos_compra"),
       QStringLiteral("status"),
       {{rascunho, enviado},
        {rascunho, cancelado},
        {enviado, rascunho},
        {enviado, cancelado},
        {enviado, parcial},
        {enviado, recebido},
        {parcial, recebido}}},
      // a line's rest that will not come is closed (the order's rest closed after a partial
      // receipt); a closed line awaits nothing more
      {QStringLiteral("pedido_compra_itens"),
       QStringLiteral("status_item"),
       {{QStringLiteral("PENDENTE"), QStringLiteral("RECEBIDO_PARCIAL")},
        {QStringLiteral("PENDENTE"), QStringLiteral("RECEBIDO")},
        {QStringLiteral("RECEBIDO_PARCIAL"), QStringLiteral("RECEBIDO")},
        {QStringLiteral("PENDENTE"), QStringLiteral("CANCELADO")},
        {QStringLiteral("RECEBIDO_PARCIAL"), QStringLiteral("CANCELADO")}}},
      // the form moves an order freely until it is invoiced (a cancelled one reopened too); the
      // NFS-e invoices it, and its cancellation gives it back as concluded
      {QStringLiteral("ordens_servico"), QStringLiteral("status"),
       deCadaUm({aberta, andamento, concluida, cancelada}, {aberta, andamento, concluida, cancelada}) +
           deCadaUm({aberta, andamento, concluida}, {faturada}) + QList<Movimento>{{faturada, concluida}}},
      {QStringLiteral("dias_operacionais"),
       QStringLiteral("status"),
       {{QStringLiteral("ABERTO"), QStringLiteral("ENCERRADO")},
        {QStringLiteral("EM_FECHAMENTO"), QStringLiteral("ENCERRADO")}}},
      {QStringLiteral("caixas"),
       QStringLiteral("status"),
       {{QStringLiteral("ABERTO"), QStringLiteral("EM_CONFERENCIA")},
        {QStringLiteral("ABERTO"), QStringLiteral("FECHADO")},
        {QStringLiteral("EM_CONFERENCIA"), QStringLiteral("FECHADO")}}},
      // a manifest the authority never had is removed (stored cancelled); one it holds ends only
      // by its event
      {QStringLiteral("mdfe"),
       QStringLiteral("status"),
       {{rascunho, QStringLiteral("AUTORIZADO")},
        {QStringLiteral("EM_DIGITACAO"), QStringLiteral("AUTORIZADO")},
        {rascunho, cancelado},
        {QStringLiteral("EM_DIGITACAO"), cancelado},
        {QStringLiteral("AUTORIZADO"), QStringLiteral("ENCERRADO")},
        {QStringLiteral("AUTORIZADO"), cancelado}}},
      // a fiscal document moves freely until the authority settles it (authorised, denied, or found
      // cancelled by a query); an authorised one only ends cancelled, and a settled one never goes
      // back: a late answer or a stale copy is refused
      {QStringLiteral("fiscal_documento"), QStringLiteral("status_fiscal"),
       deCadaUm(emCursoFiscal + QStringList{QStringLiteral("REJEITADA"), QStringLiteral("CONTINGENCIA_OFFLINE"),
                                            QStringLiteral("PENDENTE")},
                emCursoFiscal + QStringList{QStringLiteral("AUTORIZADO"), QStringLiteral("DENEGADO"), cancelado}) +
           deCadaUm({QStringLiteral("AUTORIZADO"), QStringLiteral("AUTORIZADA")}, {cancelado}) +
           // a number the authority never held is voided with its note (rejected, refused here)
           deCadaUm({QStringLiteral("RASCUNHO"), QStringLiteral("EM_PREPARACAO"), QStringLiteral("VALIDANDO"),
                     QStringLiteral("GERADO"), QStringLiteral("REJEITADO"), QStringLiteral("REJEITADA"),
                     QStringLiteral("ERRO_CONFIGURACAO")},
                    {QStringLiteral("INUTILIZADO")})},
      // a DPS is sent when stored and settled by the answer or its query; an unsent draft of
      // another provider is dropped; an NFS-e ends only cancelled or replaced. A DPS the query
      // found not received may still be authorised later: the authority's answer is a move too
      {QStringLiteral("nfse_dps"),
       QStringLiteral("status"),
       {{QStringLiteral("TRANSMITINDO"), QStringLiteral("AUTORIZADA")},
        {QStringLiteral("TRANSMITINDO"), QStringLiteral("REJEITADA")},
        {QStringLiteral("REJEITADA"), QStringLiteral("AUTORIZADA")},
        {QStringLiteral("AUTORIZADA"), QStringLiteral("CANCELADA")},
        {rascunho, cancelado}}},
      {QStringLiteral("nfse"),
       QStringLiteral("status"),
       {{QStringLiteral("AUTORIZADA"), cancelada}, {QStringLiteral("AUTORIZADA"), QStringLiteral("SUBSTITUIDA")}}},
      // a CT-e is sent from a draft or after a rejection, settled by the answer, and once
      // authorised ends only cancelled
      {QStringLiteral("cte"),
       QStringLiteral("status"),
       {{rascunho, QStringLiteral("TRANSMITINDO")},
        {QStringLiteral("REJEITADO"), QStringLiteral("TRANSMITINDO")},
        {QStringLiteral("TRANSMITINDO"), QStringLiteral("AUTORIZADO")},
        {QStringLiteral("TRANSMITINDO"), QStringLiteral("REJEITADO")},
        {QStringLiteral("AUTORIZADO"), cancelado}}},
      // a reserved fiscal number is spent by its document or given up; never reserved again
      {QStringLiteral("fiscal_reserva_numero"),
       QStringLiteral("status"),
       {{QStringLiteral("RESERVADO"), QStringLiteral("UTILIZADO")}, {QStringLiteral("RESERVADO"), cancelado}}},
      // the restaurant: a table follows its open accounts (reserved or unavailable is set
      // elsewhere, and only an order occupies it); an order or a dish ends delivered or cancelled
      // while open; a dish moves one kitchen step at a time, or is handed over at the closing;
      // a comanda emptied of every line opens again with its next order
      {QStringLiteral("restaurante_mesas"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("LIVRE"), QStringLiteral("RESERVADA"), QStringLiteral("INDISPONIVEL")},
                {QStringLiteral("OCUPADA")}) +
           deCadaUm({QStringLiteral("OCUPADA"), QStringLiteral("AGUARDANDO_FECHAMENTO")}, {QStringLiteral("LIVRE")})},
      {QStringLiteral("restaurante_pedidos"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("RECEBIDO"), QStringLiteral("EM_PREPARO"), QStringLiteral("PRONTO")},
                {QStringLiteral("ENTREGUE"), QStringLiteral("CANCELADO")})},
      {QStringLiteral("restaurante_pedido_itens"), QStringLiteral("status_producao"),
       QList<Movimento>{{QStringLiteral("RECEBIDO"), QStringLiteral("EM_PREPARO")},
                        {QStringLiteral("EM_PREPARO"), QStringLiteral("PRONTO")}} +
           deCadaUm({QStringLiteral("RECEBIDO"), QStringLiteral("EM_PREPARO"), QStringLiteral("PRONTO")},
                    {QStringLiteral("ENTREGUE"), QStringLiteral("CANCELADO")})},
      {QStringLiteral("restaurante_comandas"),
       QStringLiteral("status"),
       {{aberta, QStringLiteral("FECHADA")}, {aberta, cancelada}, {cancelada, aberta}}},
      // a title's settlements move it between open, partial and full (a title settled before its
      // settlements were kept may still be cancelled or written down); a cancelled title ends there
      {QStringLiteral("contas_receber"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PENDENTE"), QStringLiteral("EM_ABERTO"), parcial, recebido},
                {QStringLiteral("PENDENTE"), parcial, recebido, cancelado})},
      {QStringLiteral("contas_pagar"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PENDENTE"), QStringLiteral("EM_ABERTO"), QStringLiteral("PARCIALMENTE_PAGO"),
                 QStringLiteral("PAGO")},
                {QStringLiteral("PENDENTE"), QStringLiteral("PARCIALMENTE_PAGO"), QStringLiteral("PAGO"), cancelado})},
      // a charge in progress or in doubt moves freely until the provider settles it; an approval
      // ends only by its refund or cancellation (which may itself be in doubt); a declined or
      // refunded charge ends there. A cancelled or expired one the customer paid meanwhile is
      // the provider's word: approved after its cancel, flagged by its writer for the refund
      {QStringLiteral("payment_transactions"), QStringLiteral("status"),
       deCadaUm(cobrancaEmCurso,
                cobrancaEmCurso + QStringList{QStringLiteral("APPROVED"), QStringLiteral("DECLINED"),
                                              QStringLiteral("CANCELED"), QStringLiteral("EXPIRED"),
                                              QStringLiteral("REFUNDED"), QStringLiteral("PARTIALLY_REFUNDED")}) +
           deCadaUm({QStringLiteral("APPROVED"), QStringLiteral("PARTIALLY_REFUNDED")},
                    {QStringLiteral("REFUNDED"), QStringLiteral("PARTIALLY_REFUNDED"), QStringLiteral("CANCELED"),
                     QStringLiteral("PROCESSING"), QStringLiteral("UNKNOWN"), QStringLiteral("RECONCILIATION_REQUIRED"),
                     QStringLiteral("REFUNDING")}) +
           // a refund taken before its provider is asked ends with what the provider answered
           deCadaUm(
               {QStringLiteral("REFUNDING")},
               {QStringLiteral("APPROVED"), QStringLiteral("PARTIALLY_REFUNDED"), QStringLiteral("REFUNDED"),
                QStringLiteral("CANCELED"), QStringLiteral("UNKNOWN"), QStringLiteral("RECONCILIATION_REQUIRED")}) +
           deCadaUm({QStringLiteral("CANCELED"), QStringLiteral("EXPIRED")}, {QStringLiteral("APPROVED")})},
      // a cart is held and resumed, then finished or discarded; a finished sale is cancelled (or
      // returned whole), and a cancellation left pending or to reconcile is run again
      {QStringLiteral("vendas"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("EM_ABERTO"), QStringLiteral("SUSPENSA")},
                {QStringLiteral("EM_ABERTO"), QStringLiteral("SUSPENSA"), QStringLiteral("FINALIZADA"),
                 QStringLiteral("CANCELADA")}) +
           deCadaUm({QStringLiteral("FINALIZADA"), QStringLiteral("CANCELAMENTO_PENDENTE"),
                     QStringLiteral("RECONCILIACAO_NECESSARIA")},
                    {QStringLiteral("CANCELADA"), QStringLiteral("CANCELAMENTO_PENDENTE"),
                     QStringLiteral("RECONCILIACAO_NECESSARIA")})},
      // a cancellation run ends once, from processing (failed when another run found it stopped),
      // or completed later when it waited only for the authority and the authority took the owed
      // event; each of its steps runs once, or is skipped before it runs
      {QStringLiteral("sale_cancellations"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PROCESSING")},
                {QStringLiteral("COMPLETED"), QStringLiteral("FAILED"), QStringLiteral("PARTIALLY_REVERSED"),
                 QStringLiteral("RECONCILIATION_REQUIRED"), QStringLiteral("REQUIRES_FISCAL_ACTION")}) +
           QList<Movimento>{{QStringLiteral("REQUIRES_FISCAL_ACTION"), QStringLiteral("COMPLETED")}}},
      {QStringLiteral("sale_cancellation_steps"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PENDING")}, {QStringLiteral("RUNNING"), QStringLiteral("SKIPPED")}) +
           deCadaUm({QStringLiteral("RUNNING")}, {QStringLiteral("SUCCESS"), QStringLiteral("FAILED"),
                                                  QStringLiteral("TIMEOUT_UNKNOWN"), QStringLiteral("SKIPPED")})},
      // a trip is planned and started freely, closed at its arrival and cancelled until it is
      // closed; a cancelled trip is never closed, nor a closed one reopened
      {QStringLiteral("viagens"), QStringLiteral("status"),
       deCadaUm(viagemAtiva + QStringList{QStringLiteral("RASCUNHO")},
                viagemAtiva + QStringList{QStringLiteral("encerrada"), QStringLiteral("cancelada")}) +
           QList<Movimento>{{QStringLiteral("encerrada"), QStringLiteral("cancelada")}}},
      // a return's pending refund ends paid from a drawer or given back by the card's refund
      {QStringLiteral("devolucoes_venda"),
       QStringLiteral("status_reembolso"),
       {{QStringLiteral("PENDENTE"), QStringLiteral("CONCLUIDO")},
        {QStringLiteral("PENDENTE"), QStringLiteral("ESTORNADO_CARTAO")}}},
      // an online charge moves as its gateway says until it ends paid, cancelled or refunded; a
      // paid one ends only refunded. A payment the gateway took after the cancel is the world's
      // move and is recorded; a late poll's open state over a cancel is not
      {QStringLiteral("cobranca_transacoes"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PENDENTE"), QStringLiteral("VENCIDO"), QStringLiteral("FALHA")},
                {QStringLiteral("PENDENTE"), QStringLiteral("VENCIDO"), QStringLiteral("PAGO"),
                 QStringLiteral("CANCELADO"), QStringLiteral("FALHA")}) +
           QList<Movimento>{{QStringLiteral("PAGO"), QStringLiteral("ESTORNADO")},
                            {QStringLiteral("CANCELADO"), QStringLiteral("PAGO")}}},
      // a receivable's charge status follows its newest charge as the charge moves (a title that
      // never recorded its charge takes the charge's state); a new charge is claimed first
      // (EMITINDO) from none, a charge's state or an older version's closed name, and the claim
      // ends in the new charge's state or goes back to the state it left; a claim whose answer was
      // lost waits in doubt (EM_DUVIDA) until a new claim asks the gateway by its reference
      {QStringLiteral("contas_receber"), QStringLiteral("cobranca_status"),
       [] {
         const QStringList doTitulo{QString(),
                                    QStringLiteral("PENDENTE"),
                                    QStringLiteral("VENCIDO"),
                                    QStringLiteral("PAGO"),
                                    QStringLiteral("CANCELADO"),
                                    QStringLiteral("ESTORNADO"),
                                    QStringLiteral("FALHA"),
                                    QStringLiteral("CANCELADA"),
                                    QStringLiteral("CANCELLED"),
                                    QStringLiteral("CANCELED"),
                                    QStringLiteral("EXPIRADO"),
                                    QStringLiteral("EXPIRADA"),
                                    QStringLiteral("EXPIRED"),
                                    QStringLiteral("REFUNDED")};
         return deCadaUm({QStringLiteral("PENDENTE"), QStringLiteral("VENCIDO"), QStringLiteral("FALHA")},
                         {QStringLiteral("PENDENTE"), QStringLiteral("VENCIDO"), QStringLiteral("PAGO"),
                          QStringLiteral("CANCELADO"), QStringLiteral("FALHA")}) +
                QList<Movimento>{{QStringLiteral("PAGO"), QStringLiteral("ESTORNADO")},
                                 {QStringLiteral("CANCELADO"), QStringLiteral("PAGO")}} +
                deCadaUm(doTitulo, {QStringLiteral("EMITINDO")}) + deCadaUm({QStringLiteral("EMITINDO")}, doTitulo) +
                QList<Movimento>{{QStringLiteral("EMITINDO"), QStringLiteral("EM_DUVIDA")},
                                 {QStringLiteral("EM_DUVIDA"), QStringLiteral("EMITINDO")}} +
                deCadaUm({QString()}, doTitulo);
       }()},
      // the sale's fiscal status follows its fiscal document: it moves freely until the authority
      // settles it (a late authorisation of a rejected or failed one included); an authorised sale
      // ends only cancelled, or back authorised when its cancellation failed
      {QStringLiteral("vendas"), QStringLiteral("status_fiscal"),
       [] {
         const QStringList emCurso{QString(),
                                   QStringLiteral("NAO_FISCAL"),
                                   QStringLiteral("PENDENTE"),
                                   QStringLiteral("RASCUNHO"),
                                   QStringLiteral("EM_PREPARACAO"),
                                   QStringLiteral("VALIDANDO"),
                                   QStringLiteral("AGUARDANDO_ENVIO"),
                                   QStringLiteral("GERADO"),
                                   QStringLiteral("ASSINADO"),
                                   QStringLiteral("TRANSMITINDO"),
                                   QStringLiteral("REJEITADO"),
                                   QStringLiteral("REJEITADA"),
                                   QStringLiteral("CONTINGENCIA"),
                                   QStringLiteral("CONTINGENCIA_OFFLINE"),
                                   QStringLiteral("PENDENTE_TRANSMISSAO"),
                                   QStringLiteral("PENDENTE_CONSULTA"),
                                   QStringLiteral("ERRO_CONFIGURACAO"),
                                   QStringLiteral("ERRO_COMUNICACAO"),
                                   QStringLiteral("PROCESSAMENTO_INDETERMINADO")};
         const QStringList autorizada{QStringLiteral("AUTORIZADO"), QStringLiteral("AUTORIZADA")};
         return deCadaUm(emCurso, emCurso.mid(1) + autorizada +
                                      QStringList{QStringLiteral("DENEGADO"), QStringLiteral("CANCELADO"),
                                                  QStringLiteral("INUTILIZADO")}) +
                deCadaUm(autorizada, {QStringLiteral("CANCELAMENTO_PENDENTE"), QStringLiteral("CANCELADO")}) +
                deCadaUm({QStringLiteral("CANCELAMENTO_PENDENTE")},
                         autorizada + QStringList{QStringLiteral("CANCELADO")});
       }()},
      // a settlement in force is reversed once; a reversed one never comes back (a new one is made)
      {QStringLiteral("titulo_baixas"),
       QStringLiteral("status"),
       {{QStringLiteral("EFETIVADA"), QStringLiteral("ESTORNADA")}}},
      // a promotion's form sets its situation freely, over the version it read (older files keep
      // the Portuguese names); the listing cancels it and the removal makes it inactive
      {QStringLiteral("promocoes"), QStringLiteral("status"),
       [] {
         const QStringList codigos{QStringLiteral("DRAFT"),    QStringLiteral("SCHEDULED"), QStringLiteral("ACTIVE"),
                                   QStringLiteral("FINISHED"), QStringLiteral("CANCELED"),  QStringLiteral("INACTIVE")};
         const QStringList antigos{QStringLiteral("RASCUNHO"),  QStringLiteral("PROGRAMADA"),
                                   QStringLiteral("ATIVA"),     QStringLiteral("FINALIZADA"),
                                   QStringLiteral("ENCERRADA"), QStringLiteral("CANCELADA"),
                                   QStringLiteral("INATIVA")};
         return deCadaUm(codigos + antigos, codigos);
       }()},
      // a notice waits until it is resolved or archived; a resolved one may still be archived
      {QStringLiteral("notificacoes"),
       QStringLiteral("status_resolucao"),
       {{QStringLiteral("pendente"), QStringLiteral("resolvida")},
        {QStringLiteral("pendente"), QStringLiteral("arquivada")},
        {QStringLiteral("resolvida"), QStringLiteral("arquivada")}}},
      // a price change waits for its label until a printing sends it
      {QStringLiteral("price_change_label_status"),
       QStringLiteral("status"),
       {{QStringLiteral("PENDING"), QStringLiteral("SENT")}}},
      // a command to a session is delivered, held for a safe point and carried out once
      {QStringLiteral("session_commands"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PENDING"), QStringLiteral("DELIVERED")},
                {QStringLiteral("DELIVERED"), QStringLiteral("AWAITING_SAFE_POINT"), QStringLiteral("COMPLETED")}) +
           QList<Movimento>{{QStringLiteral("AWAITING_SAFE_POINT"), QStringLiteral("COMPLETED")}}},
      // a label batch is edited, printed (again too) or failed freely until it is cancelled; a
      // cancelled batch stays cancelled
      {QStringLiteral("label_print_batches"), QStringLiteral("status"),
       [] {
         const QStringList vivos{QStringLiteral("DRAFT"),   QStringLiteral("PENDING"),
                                 QStringLiteral("READY"),   QStringLiteral("PARTIALLY_PRINTED"),
                                 QStringLiteral("PRINTED"), QStringLiteral("ERROR")};
         return deCadaUm(vivos + QStringList{QString()}, vivos + QStringList{QStringLiteral("CANCELED")});
       }()},
      // a print run is prepared, then sent or failed, with each of its lines
      {QStringLiteral("label_print_jobs"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PREPARING")}, {QStringLiteral("SENT"), QStringLiteral("ERROR")})},
      {QStringLiteral("label_print_job_items"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("PREPARING")}, {QStringLiteral("SENT"), QStringLiteral("ERROR")})},
      // an adjustment's fiscal follow-up: one under review is decided (no document, a document to
      // issue, or done), and a document owed ends issued; so each of its lines
      {QStringLiteral("ajustes_estoque"), QStringLiteral("fiscal_status"),
       deCadaUm({QStringLiteral("REVIEW_REQUIRED")},
                {QStringLiteral("NONE"), QStringLiteral("PENDING_DOCUMENT"), QStringLiteral("COMPLETED")}) +
           QList<Movimento>{{QStringLiteral("PENDING_DOCUMENT"), QStringLiteral("COMPLETED")}}},
      {QStringLiteral("ajuste_estoque_itens"), QStringLiteral("fiscal_status"),
       deCadaUm({QStringLiteral("REVIEW_REQUIRED")},
                {QStringLiteral("NONE"), QStringLiteral("PENDING_DOCUMENT"), QStringLiteral("COMPLETED")}) +
           QList<Movimento>{{QStringLiteral("PENDING_DOCUMENT"), QStringLiteral("COMPLETED")}}},
      // a recurring contract follows its gateway: active and suspended in turn, concluded, or
      // cancelled (the gateway's word, whatever this terminal held); one being created becomes
      // active, in doubt when its answer was lost, or cancelled when the gateway made none
      {QStringLiteral("cobranca_contratos_recorrentes"), QStringLiteral("status"),
       deCadaUm({QStringLiteral("ATIVO"), QStringLiteral("SUSPENSO")},
                {QStringLiteral("ATIVO"), QStringLiteral("SUSPENSO"), QStringLiteral("CONCLUIDO")}) +
           deCadaUm({QStringLiteral("ATIVO"), QStringLiteral("SUSPENSO"), QStringLiteral("CONCLUIDO")},
                    {QStringLiteral("CANCELADO")}) +
           deCadaUm({QStringLiteral("EMITINDO"), QStringLiteral("EM_DUVIDA")},
                    {QStringLiteral("ATIVO"), QStringLiteral("EM_DUVIDA"), QStringLiteral("CANCELADO")})},
  };
}

QList<SemMovimentos> montarSemMovimentos() {
  const QString envio = QStringLiteral("controle do envio à central, reescrito a cada ciclo");
  const QString respostaEvento =
      QStringLiteral("resposta da autoridade a um evento, gravada como veio: segue o mundo, em qualquer ordem");
  const QString registro = QStringLiteral("linha de registro, gravada uma vez como aconteceu");
  return {
      {QStringLiteral("fiscal_documento"), QStringLiteral("status_impressao"),
       QStringLiteral("registro da última impressão, gravado de novo a cada impressão")},
      {QStringLiteral("fiscal_documento"), QStringLiteral("status_sincronizacao"), envio},
      {QStringLiteral("integration_logs"), QStringLiteral("http_status"),
       QStringLiteral("código HTTP da resposta registrada")},
      {QStringLiteral("integration_logs"), QStringLiteral("provider_status"),
       QStringLiteral("situação informada pelo provedor, registrada como veio")},
      {QStringLiteral("integration_logs"), QStringLiteral("status"), registro},
      {QStringLiteral("loja_computadores"), QStringLiteral("sync_status"),
       QStringLiteral("controle da última sincronização do terminal")},
      {QStringLiteral("audit_logs"), QStringLiteral("sync_status"), envio},
      {QStringLiteral("audit_logs"), QStringLiteral("situacao"), registro},
      {QStringLiteral("notificacao_destinatarios"), QStringLiteral("sync_status"), envio},
      {QStringLiteral("notificacoes"), QStringLiteral("sync_status"), envio},
      {QStringLiteral("product_images"), QStringLiteral("sync_status"), envio},
      {QStringLiteral("sync_outbox"), QStringLiteral("status"),
       QStringLiteral("a própria fila de sincronização: seus estados são do ciclo que a lê e a marca")},
      {QStringLiteral("balanca_modelos"), QStringLiteral("status_compatibilidade"),
       QStringLiteral("atributo do catálogo de balanças, não uma situação")},
      {QStringLiteral("catalogos_metadados"), QStringLiteral("status"),
       QStringLiteral("controle da carga das tabelas oficiais, reescrito a cada carga")},
      {QStringLiteral("empresa_certificado_digital"), QStringLiteral("status"),
       QStringLiteral("validade do certificado, lida das datas dele")},
      {QStringLiteral("empresa_fiscal_config"), QStringLiteral("status_integracao"),
       QStringLiteral("resultado do último teste de integração")},
      {QStringLiteral("payment_terminals"), QStringLiteral("status_conexao"),
       QStringLiteral("medido na máquina a cada contato: segue o mundo, em qualquer ordem")},
      {QStringLiteral("payment_terminal_mode_logs"), QStringLiteral("situacao_operacao"), registro},
      {QStringLiteral("pre_entradas"), QStringLiteral("status_fiscal_nfe"),
       QStringLiteral("situação da nota do fornecedor como a autoridade a informa: segue o mundo, em qualquer ordem")},
      {QStringLiteral("dfe_documento"), QStringLiteral("situacao_fiscal"),
       QStringLiteral("situação do documento recebido como a autoridade a informa: segue o mundo, em qualquer ordem")},
      {QStringLiteral("mdfe_eventos"), QStringLiteral("status"), respostaEvento},
      {QStringLiteral("nfse_eventos"), QStringLiteral("status_evento"), respostaEvento},
      {QStringLiteral("manifestacao_destinatario_evento"), QStringLiteral("status_evento"), respostaEvento},
      {QStringLiteral("dfe_sincronizacao_estado"), QStringLiteral("status"),
       QStringLiteral("controle da consulta de distribuição, reescrito a cada consulta")},
      {QStringLiteral("sistema_versoes_historico"), QStringLiteral("situacao"), registro},
      {QStringLiteral("transportadoras"), QStringLiteral("situacao_rntrc"),
       QStringLiteral("atributo do cadastro, lido do registro do transportador")},
      {QStringLiteral("movimentacoes_caixa"), QStringLiteral("status"),
       QStringLiteral("linha do caixa, gravada uma vez como aconteceu: um estorno é outra linha")},
      {QStringLiteral("transferencias_armazem"), QStringLiteral("status"),
       QStringLiteral("registro de uma transferência feita de uma vez, gravado uma vez")},
      {QStringLiteral("restaurante_reservas"), QStringLiteral("status"),
       QStringLiteral("gravada só pela recepção da central, como veio: nenhuma tela deste terminal a muda")},
      {QStringLiteral("restaurante_fila_espera"), QStringLiteral("status"),
       QStringLiteral("gravada só pela recepção da central, como veio: nenhuma tela deste terminal a muda")},
      {QStringLiteral("dfe_documento"), QStringLiteral("status_processamento"),
       QStringLiteral("controle do processamento do documento baixado, refeito a cada download e reprocessamento")},
      {QStringLiteral("pre_entradas"), QStringLiteral("status_manifestacao"),
       QStringLiteral("gravada com a nota, sem manifestação: cada manifestação é um evento de "
                      "manifestacao_destinatario_evento")},
      {QStringLiteral("auth_sessions"), QStringLiteral("status"),
       QStringLiteral("espelho das sessões como o servidor as informa, regravado a cada consulta do monitor e a "
                      "cada entrada")},
      {QStringLiteral("label_print_batch_items"), QStringLiteral("status"),
       QStringLiteral("linha do lote, regravada inteira a cada gravação do lote")},
  };
}

}  // namespace

const QList<SemMovimentos>& semMovimentos() {
  static const QList<SemMovimentos> todas = montarSemMovimentos();
  return todas;
}

const QList<Coluna>& colunas() {
  static const QList<Coluna> todas = montar();
  return todas;
}

const Coluna* coluna(const QString& tabela, const QString& nomeColuna) {
  for (const Coluna& c : colunas())
    if (c.tabela == tabela && c.coluna == nomeColuna) return &c;
  return nullptr;
}

bool temColunas(const QString& tabela) {
  for (const Coluna& c : colunas())
    if (c.tabela == tabela) return true;
  return false;
}

bool permitido(const QString& tabela, const QString& nomeColuna, const QString& de, const QString& para) {
  const Coluna* c = coluna(tabela, nomeColuna);
  if (!c) return false;
  for (const Movimento& m : c->movimentos)
    if (m.de == de && m.para == para) return true;
  return false;
}

std::optional<QString> recusa(const QString& tabela, const QString& nomeColuna, const QString& de,
                              const QString& para) {
  if (permitido(tabela, nomeColuna, de, para)) return std::nullopt;
  return QStringLiteral("Não é possível passar de %1 para %2.")
      .arg(de.isEmpty() ? QStringLiteral("(sem situação)") : de, para);
}

void mover(DatabaseExecutor& tx, const QString& tabela, const QString& nomeColuna, const QString& id, const QString& de,
           const QString& para, const QVariantMap& outros, const QString& recusaMudou) {
  if (const auto r = recusa(tabela, nomeColuna, de, para)) throw AppException(*r);
  QStringList sets{nomeColuna + QStringLiteral(" = ?")};
  QVariantList args{para};
  for (auto it = outros.constBegin(); it != outros.constEnd(); ++it) {
    sets << it.key() + QStringLiteral(" = ?");
    args << it.value();
  }
  args << id << de;
  const int n = tx.rawUpdate(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND %3 = ?")
                                 .arg(tabela, sets.join(QStringLiteral(", ")), nomeColuna),
                             args);
  if (n != 1) throw AppException(recusaMudou);
}

}  // namespace MovimentosStatus
