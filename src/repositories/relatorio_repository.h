#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/relatorio_model.h"

class Database;

// The read-only queries of the management reports. Only finalised live sales count unless
// a filter says otherwise; a discarded draft (a cancelled row with `deletado_em`) is never
// listed or counted. Period bounds are local date-times compared as UTC ISO text; every
// value is bound. Failures pass to the caller as they come.
class RelatorioRepository {
 public:
  using Instante = std::optional<QDateTime>;

  // An empty database means the process-wide one.
  explicit RelatorioRepository(std::shared_ptr<Database> database = nullptr);

  RelatorioKpis getRelatorioKpis(const Instante& dataInicio, const Instante& dataFim, const QString& vendedorId,
                                 const QString& clienteId, const QString& formaPagamento, const QString& status) const;
  QList<RelatorioVendaDetalheItem> getRelatorioVendas(const Instante& dataInicio, const Instante& dataFim, int limite,
                                                      const std::optional<QString>& vendedorId = std::nullopt,
                                                      const std::optional<QString>& clienteId = std::nullopt,
                                                      const std::optional<QString>& formaPagamento = std::nullopt,
                                                      const std::optional<QString>& status = std::nullopt,
                                                      const std::optional<QString>& busca = std::nullopt) const;
  // Grouped by the local calendar day of each sale.
  QList<RelatorioVendaPeriodoItem> getRelatorioVendasPorPeriodo(const Instante& dataInicio,
                                                                const Instante& dataFim) const;
  QList<RelatorioVendaClienteItem> getRelatorioVendasPorCliente(const QString& busca, const Instante& dataInicio,
                                                                const Instante& dataFim) const;
  QList<RelatorioVendaVendedorItem> getRelatorioVendasPorVendedor(const Instante& dataInicio,
                                                                  const Instante& dataFim) const;
  QList<RelatorioVendasMeioPagamento> getVendasPorMeioPagamento(const Instante& dataInicio,
                                                                const Instante& dataFim) const;
  QList<RelatorioProdutoMaisVendido> getProdutosMaisVendidos(const Instante& dataInicio, const Instante& dataFim) const;
  QList<RelatorioProdutoSemGiro> getProdutosMenosVendidos(const Instante& dataInicio, const Instante& dataFim) const;
  QList<RelatorioMargemLucroItem> getRelatorioMargemLucro(const QString& busca, const Instante& dataInicio,
                                                          const Instante& dataFim) const;
  QList<RelatorioProdutoItem> getListagemGeralProdutos(const QString& busca) const;
  QList<RelatorioPromocaoItem> getRelatorioPromocoes(const Instante& dataInicio, const Instante& dataFim,
                                                     const QString& filialId) const;

  static constexpr int kLimiteRanking = 200;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
