#pragma once

#include "repositories/titulo_comum.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "models/conta_pagar_model.h"
#include "models/titulo_baixa_model.h"
#include "repositories/outbox_port.h"
#include "repositories/titulo_baixa_escrita.h"

class Database;
class DatabaseExecutor;

// Payable titles: the paged listing with their chart entry and money account, writes with
// their outbox rows, cancellation, soft deletion, the settlement history, settlement and
// reversal. Every other module that writes a payable (returns, goods receipt) goes through it.
class ContaPagarRepository {
 public:
  static constexpr int kPagina = 50;

  // An empty database means the process-wide one.
  ContaPagarRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  // At most one page, earliest due first; the search matches description, supplier or document.
  QList<ContaPagarModel> getAll(int offset, const QString& busca = {}) const;
  int countTotal(const QString& busca = {}) const;
  // The list's cards over every title, whatever page was loaded (local days).
  TituloComum::Totais totais(const QDate& hoje) const;
  void insert(const ContaPagarModel& conta) const;
  // Refuses a title of external origin; rows changed (0 for a deleted or missing one).
  int update(const ContaPagarModel& conta) const;
  // Whether a title of this id is stored (deleted ones too): saving it is an edit.
  bool guardado(const QString& id) const;
  // Refuses while a settlement is in force.
  bool cancelarConta(const QString& id, const QString& motivo) const;
  // Soft delete; refuses while a settlement is in force.
  int remove(const QString& id) const;
  QList<TituloBaixaModel> obterHistoricoBaixas(const QString& id) const;
  // Status and open balance brought in line with the stored amounts; never throws.
  void sanitizarDadosInconsistentes() const;

  void baixarPagamento(const PedidoBaixaTitulo& pedido) const;
  bool estornarBaixa(const QString& tituloId, const QString& baixaId, const QString& motivo,
                     const TituloBaixaEscrita::LocalEstorno& local = {}) const;

  // Inside the caller's transaction: a row shaped to the table's columns, queued as inserted.
  static QVariantMap inserir(DatabaseExecutor& tx, OutboxPort& outbox, const QVariantMap& row);
  // Inside the caller's transaction: a payment made elsewhere (a return's refund from the
  // drawer) added to the title, with its settlement row once the table exists.
  struct PagamentoExterno {
    QString tituloId;
    qint64 valorCentavos = 0;
    QString formaPagamentoNome;
    std::optional<QString> caixaId;
    QString observacao;
    std::optional<QString> usuarioId;
    QString usuarioNome;
    QString agoraIso;
  };
  static void registrarPagamentoExterno(DatabaseExecutor& tx, OutboxPort& outbox, const PagamentoExterno& p);

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
};
