#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// Direction of a movement: SANGRIA, DEVOLUCAO, ESTORNO and PAGAMENTO (a payable paid from the
// drawer) take money out, SUPRIMENTO and RECEBIMENTO (a receivable received into it) put it
// in, AJUSTE enters no total. Stored by name.
enum class TipoMovimentacaoCaixa { SANGRIA, SUPRIMENTO, DEVOLUCAO, ESTORNO, AJUSTE, PAGAMENTO, RECEBIMENTO };

QString nomeTipoMovimentacao(TipoMovimentacaoCaixa tipo);
// "TipoMovimentacaoCaixa.SANGRIA"
QString textoTipoMovimentacao(TipoMovimentacaoCaixa tipo);
std::optional<TipoMovimentacaoCaixa> tipoMovimentacaoPorNome(const QString& nome);

// One movement of money into or out of the drawer outside a sale.
struct MovimentacaoCaixaModel {
  QString id;
  QString caixaId;
  std::optional<QString> diaOperacionalId;
  std::optional<QString> usuarioId;
  TipoMovimentacaoCaixa tipo = TipoMovimentacaoCaixa::SANGRIA;
  qint64 valorCentavos = 0;  // always positive; the kind gives the direction
  QString descricao;
  std::optional<QString> motivo;
  std::optional<QString> referenciaTipo;
  std::optional<QString> referenciaId;
  QString status = QStringLiteral("ATIVA");
  QDateTime dataHora = QDateTime::currentDateTime();
  int version = 1;

  // Throws AppException when "valor_centavos" or "version" holds something other than a number.
  static MovimentacaoCaixaModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};
