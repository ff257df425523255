#include "repositories/catalogo_fiscal_repository.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"

namespace {

// Fixed statements per table: nothing from outside ever reaches the SQL text.
QString selectOf(CatalogoFiscal catalogo) {
  switch (catalogo) {
    case CatalogoFiscal::ncm:
      return QStringLiteral("SELECT id, codigo, descricao, NULL AS detalhe FROM ncm");
    case CatalogoFiscal::cest:
      return QStringLiteral(
          "SELECT id, codigo, descricao, CASE WHEN ncm_padrao IS NULL OR ncm_padrao = '' THEN segmento "
          "ELSE 'NCM ' || ncm_padrao END AS detalhe FROM cest");
    case CatalogoFiscal::cfop:
      return QStringLiteral(
          "SELECT id, codigo, descricao, tipo_operacao || ' · ' || territorialidade AS detalhe FROM cfop");
    case CatalogoFiscal::origemMercadoria:
      return QStringLiteral("SELECT id, codigo, descricao, NULL AS detalhe FROM origens_mercadoria");
    case CatalogoFiscal::pisCofins:
      return QStringLiteral("SELECT id, codigo, descricao, tipo_operacao AS detalhe FROM tributacao_pis_cofins");
    case CatalogoFiscal::meioPagamentoSefaz:
      return QStringLiteral("SELECT id, codigo_sefaz AS codigo, descricao, NULL AS detalhe FROM meios_pagamento_sefaz");
    case CatalogoFiscal::tributacaoIcms:
      return QStringLiteral("SELECT id, codigo, descricao, regime AS detalhe FROM tributacao_icms");
    case CatalogoFiscal::unidadeMedida:
      return QStringLiteral("SELECT id, sigla AS codigo, nome AS descricao, NULL AS detalhe FROM unidades_medida");
  }
  return {};
}

QString codeColumn(CatalogoFiscal catalogo) {
  switch (catalogo) {
    case CatalogoFiscal::meioPagamentoSefaz:
      return QStringLiteral("codigo_sefaz");
    case CatalogoFiscal::unidadeMedida:
      return QStringLiteral("sigla");
    default:
      return QStringLiteral("codigo");
  }
}

QString descriptionColumn(CatalogoFiscal catalogo) {
  return catalogo == CatalogoFiscal::unidadeMedida ? QStringLiteral("nome") : QStringLiteral("descricao");
}

QString likeEscaped(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  out.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return out;
}

}  // namespace

CatalogoFiscalRepository::CatalogoFiscalRepository() = default;

CatalogoFiscalRepository::CatalogoFiscalRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::shared_ptr<Database> CatalogoFiscalRepository::db() const {
  return database_ ? database_ : DatabaseHelper::instance().database();
}

QList<CatalogoItemModel> CatalogoFiscalRepository::buscar(CatalogoFiscal catalogo, const QString& termo, int limite,
                                                          int offset, const FiltroCatalogo& filtro) const {
  const QString code = codeColumn(catalogo);
  QString sql = selectOf(catalogo) + QStringLiteral(" WHERE ativo = 1");
  QVariantList args;
  if (filtro.tipoOperacao && !filtro.tipoOperacao->trimmed().isEmpty() &&
      (catalogo == CatalogoFiscal::cfop || catalogo == CatalogoFiscal::pisCofins)) {
    sql += QStringLiteral(" AND tipo_operacao = ?");
    args << filtro.tipoOperacao->trimmed().toUpper();
  }
  if (filtro.regime && !filtro.regime->trimmed().isEmpty() && catalogo == CatalogoFiscal::tributacaoIcms) {
    sql += QStringLiteral(" AND regime = ?");
    args << filtro.regime->trimmed().toUpper();
  }
  if (filtro.ncm && catalogo == CatalogoFiscal::cest) {
    QString digitos = *filtro.ncm;
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!digitos.isEmpty()) {
      sql += QStringLiteral(" AND (ncm_padrao IS NULL OR ncm_padrao = ? OR ncm_padrao = ?)");
      args << digitos << digitos.left(4);
    }
  }
  const QString t = termo.trimmed();
  if (!t.isEmpty()) {
    const QString pattern = QLatin1Char('%') + likeEscaped(t) + QLatin1Char('%');
    // codes are typed with or without their dots ("2203.00.00" / "22030000")
    QString digits = t;
    digits.remove(QRegularExpression(QStringLiteral("[.\\-/\\s]")));
    sql += QStringLiteral(
               " AND (%1 LIKE ? ESCAPE '\\' OR %2 LIKE ? ESCAPE '\\' OR "
               "REPLACE(%1, '.', '') LIKE ? ESCAPE '\\')")
               .arg(code, descriptionColumn(catalogo));
    args << pattern << pattern << (QLatin1Char('%') + likeEscaped(digits) + QLatin1Char('%'));
  }
  sql += QStringLiteral(" ORDER BY %1, id LIMIT ? OFFSET ?").arg(code);
  args << std::max(0, limite) << std::max(0, offset);
  QList<CatalogoItemModel> out;
  for (const DbRow& row : db()->rawQuery(sql, args)) out.append(CatalogoItemModel::fromMap(row));
  return out;
}

qint64 CatalogoFiscalRepository::contarAtivos(CatalogoFiscal catalogo) const {
  const QString tabela = selectOf(catalogo).section(QStringLiteral(" FROM "), -1).trimmed();
  auto d = db();
  if (!d->hasTable(tabela)) return 0;
  return d->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + tabela + QStringLiteral(" WHERE ativo = 1"))
      .value_or(0);
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getCfop(int limite, const QString& termo,
                                                           const QString& tipoOperacao, int offset) const {
  return buscar(CatalogoFiscal::cfop, termo, limite, offset, {.tipoOperacao = tipoOperacao});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getNcm(int limite, int offset, const QString& termo) const {
  return buscar(CatalogoFiscal::ncm, termo, limite, offset);
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getCest(int limite, const QString& ncm, int offset,
                                                           const QString& termo) const {
  return buscar(CatalogoFiscal::cest, termo, limite, offset, {.ncm = ncm});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getTributacaoIcms(const std::optional<QString>& regime,
                                                                     const QString& termo) const {
  return buscar(CatalogoFiscal::tributacaoIcms, termo, 50, 0, {.regime = regime});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getTributacaoPisCofins(const QString& termo) const {
  return buscar(CatalogoFiscal::pisCofins, termo, 50, 0, {.tipoOperacao = QStringLiteral("SAIDA")});
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getOrigensMercadoria(const QString& termo) const {
  return buscar(CatalogoFiscal::origemMercadoria, termo, 20, 0);
}

QList<CatalogoItemModel> CatalogoFiscalRepository::getMeiosPagamentoSefaz(const QString& termo) const {
  return buscar(CatalogoFiscal::meioPagamentoSefaz, termo, 30, 0);
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::obterPorCodigo(const QString& codigo,
                                                                          CatalogoFiscal catalogo) const {
  const DbRows r = db()->rawQuery(
      selectOf(catalogo) + QStringLiteral(" WHERE %1 = ? LIMIT 1").arg(codeColumn(catalogo)), {codigo.trimmed()});
  if (r.isEmpty()) return std::nullopt;
  return CatalogoItemModel::fromMap(r.first());
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::obterPorId(int id, CatalogoFiscal catalogo) const {
  const DbRows r = db()->rawQuery(selectOf(catalogo) + QStringLiteral(" WHERE id = ? LIMIT 1"), {id});
  if (r.isEmpty()) return std::nullopt;
  return CatalogoItemModel::fromMap(r.first());
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::getUnidadeMedidaPorSigla(const QString& sigla) const {
  return obterPorCodigo(sigla.trimmed().toUpper(), CatalogoFiscal::unidadeMedida);
}

std::optional<CatalogoItemModel> CatalogoFiscalRepository::getUnidadeMedidaPorId(int id) const {
  return obterPorId(id, CatalogoFiscal::unidadeMedida);
}
