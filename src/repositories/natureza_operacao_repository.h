#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/natureza_operacao_model.h"

class Database;

// The natures of operation (`naturezas_operacao`). The table and the official natures come
// with the fiscal structure; this reads and writes its rows. No outbox: the table reaches
// other terminals only from the central server.
class NaturezaOperacaoRepository {
 public:
  NaturezaOperacaoRepository();  // the process-wide database
  explicit NaturezaOperacaoRepository(std::shared_ptr<Database> db);

  // The active nature marked as default for NF-e sales, else the first active outgoing one.
  std::optional<NaturezaOperacaoModel> obterPadraoVenda() const;
  // The active nature marked as default for the counter, else obterPadraoVenda.
  std::optional<NaturezaOperacaoModel> obterPadraoNfce() const;
  // Whatever its state (inactive and deleted ones included).
  std::optional<NaturezaOperacaoModel> obterPorId(const QString& id) const;
  // Active and not deleted; defaults first, then by description.
  QList<NaturezaOperacaoModel> listarAtivas(const std::optional<QString>& tipoMovimento = std::nullopt,
                                            bool apenasNfe = false) const;
  QList<NaturezaOperacaoModel> listarTodas() const;
  // Active NF-e natures whose code or description holds the term (as typed, literally); at
  // most 50. "TODOS" applies no movement filter.
  QList<NaturezaOperacaoModel> buscar(const QString& termo, const std::optional<QString>& tipoMovimento) const;

  // Updates the nature's own columns in place (its IBS/CBS profile and a logical delete
  // stay), else inserts it; a default mark it carries is taken from every other row in the
  // same transaction.
  void salvar(const NaturezaOperacaoModel& natureza) const;
  void ativar(const QString& id) const;
  // Also withdraws both default marks.
  void inativar(const QString& id) const;
  // Inserts every official nature whose id is missing; existing rows are never changed.
  void sincronizarNaturezasOficiais() const;

  // Fiscal documents that name the nature, by id or by its description (0 before the
  // documents table exists). A failed count is thrown: nothing may be deleted on a guess.
  int verificarUsoEmDocumentos(const QString& id) const;
  // The documents, then the sales that name it.
  int verificarUsoTotal(const QString& id) const;
  // Logical delete (the row stays, inactive, with when and why) and its audit event.
  void excluir(const QString& id) const;

 private:
  std::shared_ptr<Database> db() const;
  QList<NaturezaOperacaoModel> listar(const QString& where, const QVariantList& args, const QString& orderBy,
                                      const QString& limite = {}) const;
  std::shared_ptr<Database> db_;
};
