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
  }
  return {};
}

QString codeColumn(CatalogoFiscal catalogo) {
  return catalogo == CatalogoFiscal::meioPagamentoSefaz ? QStringLiteral("codigo_sefaz") : QStringLiteral("codigo");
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
                                                          int offset) const {
  const QString code = codeColumn(catalogo);
  QString sql = selectOf(catalogo) + QStringLiteral(" WHERE ativo = 1");
  QVariantList args;
  const QString t = termo.trimmed();
  if (!t.isEmpty()) {
    const QString pattern = QLatin1Char('%') + likeEscaped(t) + QLatin1Char('%');
    // codes are typed with or without their dots ("2203.00.00" / "22030000")
    QString digits = t;
    digits.remove(QRegularExpression(QStringLiteral("[.\\-/\\s]")));
    sql += QStringLiteral(
               " AND (%1 LIKE ? ESCAPE '\\' OR descricao LIKE ? ESCAPE '\\' OR "
               "REPLACE(%1, '.', '') LIKE ? ESCAPE '\\')")
               .arg(code);
    args << pattern << pattern << (QLatin1Char('%') + likeEscaped(digits) + QLatin1Char('%'));
  }
  sql += QStringLiteral(" ORDER BY %1, id LIMIT ? OFFSET ?").arg(code);
  args << std::max(0, limite) << std::max(0, offset);
  QList<CatalogoItemModel> out;
  for (const DbRow& row : db()->rawQuery(sql, args)) out.append(CatalogoItemModel::fromMap(row));
  return out;
}
