#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "models/produto_importado_item.h"

class Database;
class OutboxPort;

// Bulk product import: reads CSV/TXT (separator, header and number forms detected) and JSON
// into records, checks them against the catalogue, and writes them in one transaction, each
// record under a savepoint of its own. Blocking: screens call it on a worker.
class ImportacaoProdutosService {
 public:
  // The process-wide database and outbox; a full synchronisation starts after each import.
  static ImportacaoProdutosService& instance();

  // `aposImportar` runs after a committed import (not waited for by the caller's result).
  ImportacaoProdutosService(std::shared_ptr<Database> database, OutboxPort& outbox,
                            std::function<void()> aposImportar = {});

  // Pasted text: JSON when it starts with "[" or "{" after trimming, delimited text otherwise.
  QList<ProdutoImportadoItem> processarTexto(const QString& texto) const;
  // UTF-8, or Latin-1 when the bytes are not UTF-8; JSON only by a ".json" name.
  QList<ProdutoImportadoItem> processarArquivo(const QByteArray& bytes, const QString& nomeArquivo) const;

  static QList<ProdutoImportadoItem> parseCsv(const QString& texto);
  // A list, or an object holding it under "produtos", "itens", "items" or "dados".
  static QList<ProdutoImportadoItem> parseJson(const QString& texto);

  // Same length and order; marks invalid records and codes already in the catalogue or
  // repeated in the list.
  QList<ProdutoImportadoItem> enriquecerEValidarComBanco(const QList<ProdutoImportadoItem>& itens) const;

  // Called with (processed, total) every 5 records and once at the end, from the worker.
  using Progresso = std::function<void(int processados, int total)>;
  // Stock goes through the stock writer into `filialId`'s default warehouse. Throws only when
  // the preparatory reads or the transaction fail; a failing record is counted.
  ResultadoImportacaoProdutos executarImportacao(bool atualizarExistentes, const QList<ProdutoImportadoItem>& itens,
                                                 const Progresso& progresso, const QString& filialId) const;

  // UTF-8 with byte-order mark, a header and three sample products.
  static QByteArray gerarModeloCsvBytes();
  // The same three products as a JSON list, two-space indent.
  static QString gerarModeloJsonString();

  // Lower case, accents folded, only a-z and 0-9 kept ("Código_Barras" -> "codigobarras").
  static QString normalizarChave(const QString& chave);
  // A quantity in Brazilian or international form ("2.345,5", "2,345.5", "1.500" = 1.5); 0
  // when unreadable.
  static double parseDecimal(const QString& texto);

 private:
  std::shared_ptr<Database> db() const;

  std::shared_ptr<Database> database_;
  OutboxPort& outbox_;
  std::function<void()> aposImportar_;
};
