#pragma once

#include <QHash>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/produto_model.h"
#include "repositories/produto_embalagem_repository.h"

class Database;
class DatabaseExecutor;
class DatabaseTransaction;
class OutboxPort;

// The answer of a look-up by code: the product, and the packaging whose barcode matched.
struct ProdutoBuscaResultado {
  ProdutoModel produto;
  std::optional<ProdutoEmbalagemModel> embalagem;
};

struct ProdutoListagem {
  std::optional<QString> query;        // description, barcode or internal code containing it
  std::optional<QString> categoriaId;  // given (even empty): only that category
  bool onlyActive = false;
  std::optional<QString> filialId;  // that store's warehouse balance replaces `estoque`
  std::optional<int> limit;
  std::optional<int> offset;  // ignored without a limit
};

// Persistence of products. Every write runs in one transaction with its audit row, price
// history, packagings, outbox row and opening balance.
class ProdutoRepository {
 public:
  explicit ProdutoRepository(OutboxPort& outbox);  // the process-wide database
  ProdutoRepository(std::shared_ptr<Database> database, OutboxPort& outbox);

  QList<ProdutoModel> getAll(const ProdutoListagem& filtro = {}) const;
  int countTotal(const std::optional<QString>& categoriaId = std::nullopt,
                 const std::optional<QString>& query = std::nullopt) const;
  std::optional<ProdutoModel> getById(const QString& id) const;
  // The products of the ids, each as getById reads it, by a few statements for all of them
  // (a 990-line note); an id not found or deleted is absent.
  QHash<QString, ProdutoModel> getByIds(const QStringList& ids) const;
  // Active products only. A code names a barcode first, then an internal code, then a scale
  // code; then a packaging barcode.
  std::optional<ProdutoBuscaResultado> buscarPorCodigoComEmbalagem(const QString& codigo) const;
  // The counter's duplicate guard and look-up in one statement: the active products whose
  // barcode, internal or scale code is the code (one product fills up to three rows, so four
  // show a second one), and that product when it is the only one.
  struct ProdutosDoCodigo {
    QStringList ids;  // distinct, in the look-up's precedence
    std::optional<ProdutoBuscaResultado> unico;
  };
  ProdutosDoCodigo buscarNasColunasDeCodigo(const QString& codigo) const;
  // The packaging barcode step of that look-up alone.
  std::optional<ProdutoBuscaResultado> buscarPorCodigoDeEmbalagem(const QString& codigo) const;
  std::optional<ProdutoModel> getByCodigo(const QString& codigo) const;

  // Returns the product id. Throws AppException with the duplicate message.
  QString insert(const ProdutoModel& produto, const std::optional<QString>& filialId = std::nullopt) const;
  // Rows changed (1), over the version the form read (VersaoLida): a product changed or deleted
  // since is refused with AppException.
  int update(const ProdutoModel& produto) const;
  // Queues the stored product as an UPDATE in the caller's transaction, as an edit queues it
  // (for writers of other records that change the product: a receipt's cost, batch, expiry).
  static void enfileirarAlteracao(DatabaseExecutor& tx, OutboxPort& outbox, const QString& produtoId);
  int softDelete(const QString& id, const QString& usuario) const;
  // Inactivates a product, with its version, audit event and outbox row.
  int toggleAtivo(const QString& id) const;
  bool exists(const QString& id) const;
  QString obterProximoCodigoInterno() const;
  // The opening balance of a new product in the store's default warehouse, as insert writes it
  // (also for a product that arrives from another terminal); a failure is only a warning.
  static void inicializarSaldoArmazem(DatabaseTransaction& tx, const QString& filialId, const QString& produtoId,
                                      double quantidade);

  const ProdutoEmbalagemRepository& embalagens() const { return embalagens_; }

  // "p.<column>, ..." of the columns the product record reads, with the category's and the
  // supplier's names ("c", "f"): what a look-up needs, not every column of the table.
  static const QString& colunasDoRegistro();

  // `text` with the LIKE wildcards of the listing escape character made literal.
  static QString escaparLike(const QString& text);
  static constexpr const char* kLikeEscape = " ESCAPE '!'";

  // insert inside the caller's transaction (a bulk write of many products in one).
  QString inserirNa(DatabaseTransaction& tx, const ProdutoModel& produto, const std::optional<QString>& filialId) const;

 private:
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  ProdutoEmbalagemRepository embalagens_;
};
