#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/movimentacao_estoque_model.h"

class Database;
class OutboxPort;

// Manual stock movements, inventory counts, their reversal and the movement history.
// Each write is one transaction through the one stock writer, with its outbox rows.
class EstoqueRepository {
 public:
  static constexpr int kTamanhoPagina = 50;
  static inline const QString kMotivoInventario = QStringLiteral("Acerto de Inventário / Balanço");

  explicit EstoqueRepository(OutboxPort& outbox);  // the process-wide database
  EstoqueRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // ENTRADA adds, SAIDA takes away (above 0, up to 99.999, 3 decimals), AJUSTE sets the balance
  // (a count within 99.999 either way, zero and negative included) of the store's default warehouse
  // ("filial-matriz" without a store); the product's total becomes the sum of its balances.
  // Throws AppException "Produto não encontrado." or with the refusal of the quantity.
  bool registrarMovimentacaoManual(const QString& produtoId, TipoMovimentacaoEstoque tipo, double quantidade,
                                   const QString& motivo, const std::optional<QString>& filialId = std::nullopt) const;

  // An inventory count as stored: the figure counted and the balance it replaced, read in the
  // count's own transaction after the balance row was held (a sale another till committed a
  // moment before is in it), read back from the stored row.
  struct ContagemGravada {
    QString movimentacaoId;
    double contado = 0;
    double saldoNoMomento = 0;
    double divergencia() const { return contado - saldoNoMomento; }
  };
  // The AJUSTE of registrarMovimentacaoManual, answering what was stored.
  ContagemGravada registrarContagem(const QString& produtoId, double contado, const QString& motivo,
                                    const std::optional<QString>& filialId = std::nullopt) const;
  // Writes the opposite row (origin ESTORNO) and marks the reversed one; refusals throw
  // OperationPolicyViolationException, an unknown row AppException.
  bool estornarMovimentacaoManual(const QString& movimentacaoId) const;

  // Newest first, 50 a page, with the product's description, code and unit.
  QList<MovimentacaoEstoqueModel> getHistoricoGeral(const std::optional<QString>& filialId, int offset,
                                                    const QString& busca, const QString& filtroTipo) const;
  int countHistoricoGeral(const std::optional<QString>& filialId, const QString& busca,
                          const QString& filtroTipo) const;

  // The database it writes (the process-wide one when none was given).
  std::shared_ptr<Database> db() const;

 private:
  QString gravarManual(const QString& produtoId, TipoMovimentacaoEstoque tipo, double quantidade, const QString& motivo,
                       const std::optional<QString>& filialId) const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
