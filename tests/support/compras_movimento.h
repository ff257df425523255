/*
 * Inserts small product, sale and return rows through whichever DatabaseExecutor it is given, so a
 * test can lay out a history with the quantities and times it chooses. Ids link the steps: a
 * product's id goes into a sale, and the id the sale returns goes into a return. Nothing here
 * recalculates the product's estoque after a sale or return, so a test sets the stock it wants
 * when storing the product.
 */
#pragma once

// Rows the purchase suggestion reads (products, sales, returns), written bare for the tests of
// the suggestion on any engine: the suggestion only reads them.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "core/database/interfaces/database_executor.h"
#include "core/utils/date_formatter.h"
#include "core/utils/uuid_util.h"
#include "support/preparo_do_teste.h"
#include "support/produto_textos.h"

namespace ComprasMovimento {

// The id has no generated fallback, and its last 12 characters become codigo_interno, so ids in
// one test should differ in that tail.
struct Produto {
  QString id;
  double estoque = 0;
  double estoqueMinimo = 0;
  // In centavos: 1250 stands for 12.50.
  qint64 custo = 0;
  // Left unset, the column is omitted from the insert; an empty string that is set is still
  // written.
  std::optional<QString> codigoBarras;
  std::optional<QString> categoriaId;
  bool ativo = true;
};

inline void produto(DatabaseExecutor& db, const Produto& p) {
  QVariantMap r{{"id", p.id},
                {"codigo_interno", p.id.right(12)},
                {"descricao", QStringLiteral("Produto ") + p.id},
                {"preco_venda_centavos", 1000},
                {"preco_custo_centavos", p.custo},
                {"estoque", p.estoque},
                {"estoque_minimo", p.estoqueMinimo},
                {"ativo", p.ativo ? 1 : 0},
                {"criado_em", "2026-01-01T00:00:00.000Z"},
                {"atualizado_em", "2026-01-01T00:00:00.000Z"}};
  if (p.codigoBarras) r.insert("codigo_barras", *p.codigoBarras);
  if (p.categoriaId) r.insert("categoria_id", *p.categoriaId);
  // Called once the optional keys are in, so it receives the row as the caller described it.
  textosObrigatoriosDoProduto(r);
  {
    // Named so that it lives through the insert; the enclosing braces end it right after.
    const auto preparo = preparoDoTeste();
    db.insert(QStringLiteral("produtos"), r);
  }
}

// A sale of one line at `quando` (UTC); a discarded draft is "CANCELADA" with deletado_em.
inline QString venda(DatabaseExecutor& db, const QString& produtoId, double quantidade, const QDateTime& quando,
                     const QString& status = QStringLiteral("FINALIZADA"), bool descartada = false) {
  // Shared by the header, its line and the sale number. The number uses the tail because a version
  // 7 UUID starts with a timestamp, which sales created close together would have in common.
  const QString id = UuidUtil::v7();
  const QString hora = DateFormatter::toIsoString(quando);
  QVariantMap v{{"id", id},
                {"numero_venda", QStringLiteral("T-") + id.right(12)},
                {"data_hora", hora},
                {"subtotal_centavos", 1000},
                {"total_centavos", 1000},
                {"status", status}};
  // Only the deletion time is added; status stays as passed, so a discarded draft needs both
  // arguments.
  if (descartada) v.insert("deletado_em", hora);
  {
    const auto preparo = preparoDoTeste();
    db.insert(QStringLiteral("vendas"), v);
  }
  {
    const auto preparo = preparoDoTeste();
    // Amounts are fixed: a quantity of 5 still stores a total of 1000.
    db.insert(QStringLiteral("venda_itens"), {{"id", UuidUtil::v7()},
                                              {"venda_id", id},
                                              {"produto_id", produtoId},
                                              {"codigo_produto", produtoId.right(12)},
                                              {"descricao_produto", QStringLiteral("Produto ") + produtoId},
                                              {"quantidade", quantidade},
                                              {"preco_unitario_centavos", 1000},
                                              {"total_centavos", 1000}});
  }
  return id;
}

// Expects the id venda() returned: the sale number is rebuilt from its last 12 characters and so
// matches the stored one. The return's time is independent of the sale's.
inline void devolucao(DatabaseExecutor& db, const QString& vendaId, const QString& produtoId, double quantidade,
                      const QDateTime& quando) {
  const QString id = UuidUtil::v7();
  {
    const auto preparo = preparoDoTeste();
    db.insert(QStringLiteral("devolucoes_venda"), {{"id", id},
                                                   {"venda_id", vendaId},
                                                   {"numero_venda", QStringLiteral("T-") + vendaId.right(12)},
                                                   {"data_hora", DateFormatter::toIsoString(quando)},
                                                   {"motivo", "troca"},
                                                   {"forma_reembolso", "DINHEIRO"},
                                                   {"valor_total_centavos", 100},
                                                   {"valor_reembolsado_centavos", 100},
                                                   {"valor_pendente_centavos", 0},
                                                   {"status_reembolso", "CONCLUIDO"},
                                                   {"devolver_ao_caixa", 1},
                                                   {"is_total", 0},
                                                   {"version", 1}});
  }
  {
    const auto preparo = preparoDoTeste();
    // Goes in after the header, whose id it carries. The one quantity fills both the sold and the
    // returned columns: passing 2 stores 2 in each.
    db.insert(QStringLiteral("devolucao_itens"), {{"id", UuidUtil::v7()},
                                                  {"devolucao_id", id},
                                                  {"produto_id", produtoId},
                                                  {"descricao_produto", QStringLiteral("Produto ") + produtoId},
                                                  {"quantidade_vendida", quantidade},
                                                  {"quantidade_devolver", quantidade},
                                                  {"quantidade_recebida", 0.0},
                                                  {"preco_unitario_centavos", 1000},
                                                  {"desconto_centavos", 0},
                                                  {"total_centavos", 100},
                                                  {"destino_estoque", "RETORNO_DISPONIVEL"}});
  }
}

}  // namespace ComprasMovimento
