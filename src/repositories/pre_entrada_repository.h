#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "models/pre_entrada_model.h"

class Database;
class DatabaseExecutor;
class OutboxPort;

// Pre-entries with their items and divergences (`pre_entradas`, `pre_entrada_itens`,
// `entrada_processo_divergencias`). Every write runs in one transaction with the outbox rows
// of what it changed; a change of items or supplier recomputes the status of a pre-entry in
// classification inside that transaction.
class PreEntradaRepository {
 public:
  explicit PreEntradaRepository(OutboxPort& outbox);  // the process-wide database
  PreEntradaRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  std::optional<PreEntradaModel> obterPorIdComItens(const QString& id) const;
  std::optional<PreEntradaModel> obterPorChave(const QString& chave) const;  // the key trimmed
  // Newest first; an empty status or "TODOS" lists every status; `busca` matches number, key
  // and supplier names.
  QList<PreEntradaModel> listarPorEmpresa(const QString& empresaId, const QString& status = {},
                                          const QString& busca = {}, int limit = 50) const;
  // Keys exactly as given; keys without a pre-entry are absent.
  QMap<QString, StatusPreEntrada> obterMapaStatusEntradaPorChaves(const QStringList& chaves) const;
  // The panel's eight counters by stage, "TODOS" included.
  QMap<QString, int> obterContadoresKpi(const QString& empresaId) const;
  // Newest first.
  QList<QVariantMap> obterDivergencias(const QString& id) const;

  // `depois` runs in the same transaction (the import's audit row).
  void salvarPreEntradaCompleta(const PreEntradaModel& pre,
                                const std::function<void(DatabaseExecutor&)>& depois = {}) const;
  // Each item as the form read it and as it leaves it: written only over the status read.
  void atualizarItem(const PreEntradaItemModel& lido, const PreEntradaItemModel& novo) const;
  void atualizarItensEmLote(const QList<PreEntradaItemModel>& lidos, const QList<PreEntradaItemModel>& novos,
                            const QString& id) const;
  void atualizarFornecedor(const QString& id, const std::optional<QString>& fornecedorId,
                           const std::optional<QString>& razaoSocial, const std::optional<QString>& nomeFantasia,
                           const std::optional<QString>& cnpjCpf, const std::optional<QString>& ie) const;
  // The note's fiscal situation `para`, only while it is still `de` (another writer's answer is
  // kept); true when it was written.
  bool atualizarSituacaoFiscal(const QString& id, const QString& de, const QString& para) const;
  void atualizarPrevisaoChegada(const std::optional<QDateTime>& data, const std::optional<QString>& observacoes,
                                const QString& id) const;
  void registrarChegada(const QString& id, const QDateTime& dataChegada, int volumes, const QString& condicaoCarga,
                        const QString& responsavel, const std::optional<QString>& observacoes) const;
  // A counter not given keeps the stored one.
  void iniciarConferencia(const QString& id, const std::optional<QString>& conferenteId = std::nullopt,
                          const std::optional<QString>& conferenteNome = std::nullopt) const;
  // Counted quantities, batches and expiry of the items, and the conference state.
  void salvarConferenciaFisica(const QString& id, const QList<PreEntradaItemModel>& itens,
                               const std::optional<QString>& conferenteId, const std::optional<QString>& conferenteNome,
                               bool concluir, bool temDivergencia = false) const;
  void salvarProgressoConferencia(const QString& id, const QList<PreEntradaItemModel>& itens,
                                  const std::optional<QString>& conferenteId,
                                  const std::optional<QString>& conferenteNome) const;
  // Replaces the pre-entry's divergence rows.
  void salvarDivergencias(const QString& id, const QList<QVariantMap>& divergencias) const;
  // The count closed with its divergences in one transaction: with rows, they replace the old
  // ones; without, the old ones stay.
  // `vista`: the note's state as the closing terminal read it; the close writes nothing once the
  // note left that state (another terminal closed it meanwhile).
  void concluirConferenciaComDivergencias(const QString& id, const QList<PreEntradaItemModel>& itens,
                                          const std::optional<QString>& conferenteId,
                                          const std::optional<QString>& conferenteNome,
                                          const QList<QVariantMap>& divergencias,
                                          const std::optional<StatusPreEntrada>& vista = std::nullopt) const;
  // Marks the divergence approved and keeps the approver's justification in an audit row of
  // the same transaction. False when no divergence has that id.
  bool aprovarDivergencia(const QString& divergenciaId, const QString& aprovador,
                          const QString& justificativa = {}) const;
  // All of them in one transaction, or none: one approved meanwhile elsewhere refuses the lot.
  void aprovarDivergencias(const QStringList& ids, const QString& aprovador, const QString& justificativa) const;

  // Inside the caller's transaction.
  static QList<PreEntradaItemModel> itensDe(DatabaseExecutor& db, const QString& id);
  static void recalcularStatus(DatabaseExecutor& tx, OutboxPort& outbox, const QString& id);
  static void enfileirar(DatabaseExecutor& tx, OutboxPort& outbox, const QString& tabela, const QString& id);

 private:
  std::shared_ptr<Database> db() const;
  std::optional<PreEntradaModel> carregar(const QString& coluna, const QString& valor) const;
  void gravarConferencia(DatabaseExecutor& tx, const QString& id, const QList<PreEntradaItemModel>& itens,
                         const std::optional<QString>& conferenteId, const std::optional<QString>& conferenteNome,
                         bool concluir, bool temDivergencia,
                         const std::optional<StatusPreEntrada>& vista = std::nullopt) const;
  void substituirDivergencias(DatabaseExecutor& tx, const QString& id, const QList<QVariantMap>& divergencias) const;
  bool aprovarNaTransacao(DatabaseExecutor& tx, const QString& divergenciaId, const QString& aprovador,
                          const QString& justificativa) const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
