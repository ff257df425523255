/*
 * Holds the managerial view of a cancelled or returned sale as plain data: enums for its states,
 * one record per item, one per timeline event, and the operation that owns both lists. Amounts are
 * whole centavos and quantities are doubles. The totals, formatted texts and pending checks are
 * computed from the public fields at each call, so whoever fills the model must keep statuses and
 * amounts consistent with each other.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A cancellation or return of a sale as the managers see it (one per sale), with its money
// and stock states and a timeline rebuilt from the stored rows. Built by the listing only.
enum class TipoOperacaoGerencial { CANCELAMENTO, DEVOLUCAO_TOTAL, DEVOLUCAO_PARCIAL, ESTORNO };
// The order is part of the contract with the text lists, which are read by numeric value. A new
// enumerator needs its text at the same position; one inserted in the middle without it shifts the
// texts of those after it.
enum class StatusOperacaoGerencial { FINALIZADA, EM_ANDAMENTO, PENDENTE, FALHA, REJEITADA };
enum class StatusFinanceiroOperacao {
  SEM_REEMBOLSO,
  AGUARDANDO_REEMBOLSO,
  EM_PROCESSAMENTO,
  PARCIALMENTE_REEMBOLSADO,
  TOTALMENTE_REEMBOLSADO,
  FALHA_REEMBOLSO,
};
enum class StatusEstoqueOperacao {
  SEM_RETORNO,
  AGUARDANDO_RETORNO,
  RETORNO_PARCIAL,
  RETORNADO_DISPONIVEL,
  RETORNADO_AVARIA,
  PENDENTE_CONFERENCIA,
};
// Same positional rule as the other enums: HOJE is 0 and PERSONALIZADO is 5 in the list behind
// periodo().
enum class PeriodoRapidoOperacao { HOJE, ONTEM, ULTIMOS_7_DIAS, ULTIMOS_30_DIAS, ESTE_MES, PERSONALIZADO };

namespace OperacaoGerencialTexto {
QString tipo(TipoOperacaoGerencial t);
QString status(StatusOperacaoGerencial s);
QString financeiro(StatusFinanceiroOperacao s);
QString estoque(StatusEstoqueOperacao s);
QString periodo(PeriodoRapidoOperacao p);
// The displayed texts back to values; any other text gives none.
std::optional<TipoOperacaoGerencial> tipoDeTexto(const QString& texto);
std::optional<StatusOperacaoGerencial> statusDeTexto(const QString& texto);
}  // namespace OperacaoGerencialTexto

// The sold, requested, returned, available and damaged quantities are independent fields; nothing
// here checks that available plus damaged equals returned.
struct OperacaoGerencialItemModel {
  QString id;
  QString produtoId;
  QString codigoProduto;
  QString descricaoProduto = QStringLiteral("Produto");
  double quantidadeVendida = 0;
  double quantidadeSolicitada = 0;
  double quantidadeDevolvida = 0;
  double quantidadeDisponivel = 0;
  double quantidadeAvaria = 0;
  qint64 totalCentavos = 0;
  std::optional<QString> motivo;
};

// Having only the constructor with arguments, an event can't be default-constructed, so it doesn't
// exist without its time and texts.
struct OperacaoGerencialEventoModel {
  QString id;
  QDateTime dataHora;
  QString titulo;
  QString descricao;
  QString responsavel;
  QString status;  // "SUCESSO", "FALHA" or "PENDENTE"

  OperacaoGerencialEventoModel(const QDateTime& dataHora, const QString& titulo, const QString& descricao,
                               const QString& responsavel, const QString& status = QStringLiteral("SUCESSO"));
};

struct OperacaoGerencialModel {
  QString id;
  QString codigo;
  QString vendaId;
  QString numeroVenda;
  // Starts as an invalid QDateTime, not as the current time, so the code that fills the model must
  // set it; dataAutorizacao behaves the same.
  QDateTime dataHora;
  std::optional<QDateTime> dataVenda;
  TipoOperacaoGerencial tipo = TipoOperacaoGerencial::CANCELAMENTO;
  StatusOperacaoGerencial status = StatusOperacaoGerencial::FINALIZADA;
  StatusFinanceiroOperacao statusFinanceiro = StatusFinanceiroOperacao::SEM_REEMBOLSO;
  StatusEstoqueOperacao statusEstoque = StatusEstoqueOperacao::SEM_RETORNO;
  QString clienteNome = QStringLiteral("Consumidor Final");
  std::optional<QString> clienteId;
  QString operadorNome = QStringLiteral("Operador");
  std::optional<QString> operadorId;
  QString autorizadorNome;
  QDateTime dataAutorizacao;
  QString terminalNome = QStringLiteral("Caixa 01");
  std::optional<QString> terminalId;
  QString motivo;
  std::optional<QString> justificativa;
  std::optional<QString> observacao;
  qint64 valorOriginalCentavos = 0;
  qint64 valorAfetadoCentavos = 0;
  qint64 valorTotalCentavos = 0;
  qint64 valorReembolsadoCentavos = 0;
  // Stored on its own, not computed as affected minus refunded. Both hasPendencia() and
  // podeReembolsar() depend on it, so it has to be updated along with valorReembolsadoCentavos.
  qint64 valorPendenteCentavos = 0;
  QString formaPagamento = QStringLiteral("Dinheiro");
  QString formaReembolso;
  std::optional<QString> caixaVendaId;
  std::optional<QString> caixaVendaNome;
  std::optional<QString> caixaReembolsoId;
  std::optional<QString> caixaReembolsoNome;
  QString tipoDocumento = QStringLiteral("Cupom Não Fiscal");
  std::optional<QString> numeroFiscal;
  std::optional<QString> serieFiscal;
  std::optional<QString> chaveAcessoFiscal;
  // hasPendencia() looks for the exact text "REJEITADO" here.
  QString statusFiscal = QStringLiteral("NAO_FISCAL");
  // The return (`devolucoes_venda`) whose refund a payment settles; none for cancellations.
  std::optional<QString> devolucaoId;
  QList<OperacaoGerencialItemModel> itens;
  QList<OperacaoGerencialEventoModel> eventos;

  QString valorPendenteFormatado() const;
  QString valorReembolsadoFormatado() const;
  QString valorAfetadoFormatado() const;
  QString dataHoraFormatada() const;
  double totalItensDevolvidos() const;
  double totalItensDisponivel() const;
  double totalItensAvarias() const;
  // Wider than podeReembolsar(): a cancellation with 500 centavos pending and no devolucaoId is
  // pending, yet can't be refunded through that path.
  bool hasPendencia() const;
  // A pending refund of a return that a cash payment can settle.
  bool podeReembolsar() const { return devolucaoId.has_value() && valorPendenteCentavos > 0; }
};
