#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "models/catalogo_item_model.h"

class Database;

// The fiscal reference tables a lookup field can choose from.
enum class CatalogoFiscal {
  ncm,
  cest,
  cfop,
  origemMercadoria,
  pisCofins,
  meioPagamentoSefaz,
  tributacaoIcms,  // the regime ("SIMPLES" or "NORMAL") in `detalhe`
  unidadeMedida,   // code `sigla`, description `nome`
};

// A fixed condition a caller adds to a search; only its values travel as arguments.
struct FiltroCatalogo {
  std::optional<QString> tipoOperacao;  // CFOP and PIS/COFINS: "SAIDA", "ENTRADA"
  std::optional<QString> regime;        // ICMS codes
  std::optional<QString> ncm;           // CEST: no NCM rule, that NCM or its 4-digit heading
};

// Paged, searchable reading of the local fiscal reference tables.
class CatalogoFiscalRepository {
 public:
  CatalogoFiscalRepository();
  explicit CatalogoFiscalRepository(std::shared_ptr<Database> database);

  // Active entries whose code or description contains `termo` (trimmed; empty: all),
  // ordered by code; at most `limite` after skipping `offset`. Database errors propagate.
  QList<CatalogoItemModel> buscar(CatalogoFiscal catalogo, const QString& termo, int limite, int offset,
                                  const FiltroCatalogo& filtro = {}) const;

  QList<CatalogoItemModel> getCfop(int limite, const QString& termo, const QString& tipoOperacao, int offset = 0) const;
  QList<CatalogoItemModel> getNcm(int limite, int offset, const QString& termo) const;
  QList<CatalogoItemModel> getCest(int limite, const QString& ncm, int offset, const QString& termo) const;
  QList<CatalogoItemModel> getTributacaoIcms(const std::optional<QString>& regime, const QString& termo) const;
  // Outgoing codes only.
  QList<CatalogoItemModel> getTributacaoPisCofins(const QString& termo) const;
  QList<CatalogoItemModel> getOrigensMercadoria(const QString& termo) const;
  QList<CatalogoItemModel> getMeiosPagamentoSefaz(const QString& termo) const;

  // How many active entries the table holds: 0 when it was never loaded (or is missing).
  qint64 contarAtivos(CatalogoFiscal catalogo) const;

  // One entry by its code (trimmed) or id, inactive ones included.
  std::optional<CatalogoItemModel> obterPorCodigo(const QString& codigo, CatalogoFiscal catalogo) const;
  std::optional<CatalogoItemModel> obterPorId(int id, CatalogoFiscal catalogo) const;
  // The abbreviation trimmed and upper-cased: " kg" finds "KG".
  std::optional<CatalogoItemModel> getUnidadeMedidaPorSigla(const QString& sigla) const;
  std::optional<CatalogoItemModel> getUnidadeMedidaPorId(int id) const;

 private:
  std::shared_ptr<Database> db() const;
  std::shared_ptr<Database> database_;
};
