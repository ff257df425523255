#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/ajuste_estoque_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;
class UsuarioModel;

// What one adjustment registers: one warehouse, its lines and the reason.
struct RegistroAjusteEstoque {
  QString armazemId;
  QString empresaId;
  QString filialId;
  QList<AjusteEstoqueItemModel> itens;
  MotivoAjusteEstoqueModel motivo;
  std::optional<QString> observacao;
  TipoAjusteEstoque tipo = TipoAjusteEstoque::PERDA;
  // recorded waiting for approval whatever its size: its author may not make it effective
  bool aguardarAprovacao = false;
};

// Stock adjustments and losses (`ajustes_estoque`, `ajuste_estoque_itens`) and the reason
// catalogue. A registration is one transaction: header, lines and, when it takes effect at
// once, the balances, totals and ledger rows through the one stock writer, each with its
// outbox row.
class AjusteEstoqueRepository {
 public:
  explicit AjusteEstoqueRepository(OutboxPort& outbox);  // the process-wide database
  AjusteEstoqueRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // Throws AppException with the refusal for the user; nothing is written then.
  AjusteEstoqueModel registrarAjuste(const RegistroAjusteEstoque& registro, const UsuarioModel& usuario) const;

  // Makes a pending adjustment effective, once: in one transaction its lines are checked
  // again against today's balances and moved through the writer, and the header records
  // who approved it. The caller has checked the approver's right. Throws AppException.
  AjusteEstoqueModel aprovarAjuste(const QString& ajusteId, const QString& aprovadorId) const;
  QList<AjusteEstoqueModel> listarPendentes(const QString& filialId) const;

  // The newest 100 of a store (of all stores without one), each with its lines.
  QList<AjusteEstoqueModel> listarAjustes(const std::optional<QString>& filialId = std::nullopt) const;
  QList<MotivoAjusteEstoqueModel> listarMotivos() const;
  double getSaldoProdutoArmazem(const QString& armazemId, const QString& produtoId) const;

 private:
  std::shared_ptr<Database> db() const;
  void enfileirar(DatabaseExecutor& tx, const QString& tabela, const QString& id,
                  const QString& operacao = QStringLiteral("INSERT")) const;
  void aplicarEfeitoFisico(DatabaseExecutor& tx, const AjusteEstoqueModel& cabecalho,
                           const QList<AjusteEstoqueItemModel>& linhas, const QString& motivoTexto,
                           const QString& agoraIso, const QString& usuarioId) const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
