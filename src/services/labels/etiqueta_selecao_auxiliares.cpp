#include "services/labels/etiqueta_selecao_auxiliares.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "core/database/interfaces/database_executor.h"

AuxiliaresSelecaoEtiquetas AuxiliaresSelecaoEtiquetas::carregar(DatabaseExecutor& db) {
  AuxiliaresSelecaoEtiquetas a;
  a.categorias = db.rawQuery(QStringLiteral("SELECT id, nome FROM categorias WHERE ativo = 1 ORDER BY nome ASC"));
  QStringList descricoes;
  for (const QVariantMap& r : db.rawQuery(QStringLiteral(
           "SELECT DISTINCT descricao FROM produtos WHERE deletado_em IS NULL AND descricao IS NOT NULL")))
    descricoes << r.value(QStringLiteral("descricao")).toString();
  a.marcas = marcasDeDescricoes(descricoes);
  a.fornecedores = db.rawQuery(QStringLiteral(
      "SELECT id, razao_social, nome_fantasia FROM fornecedores WHERE ativo = 1 ORDER BY razao_social ASC"));
  // the latest recorded entries first
  a.preEntradas = db.rawQuery(QStringLiteral("SELECT id, numero_nfe, fornecedor_razao_social, data_emissao "
                                             "FROM pre_entradas ORDER BY criado_em DESC, id DESC LIMIT ?"),
                              {kLimitePreEntradas});
  a.promocoes = db.rawQuery(QStringLiteral("SELECT id, nome, status, data_inicio, data_fim FROM promocoes "
                                           "WHERE deletado_em IS NULL ORDER BY data_inicio DESC LIMIT ?"),
                            {kLimitePromocoes});
  return a;
}

QStringList AuxiliaresSelecaoEtiquetas::marcasDeDescricoes(const QStringList& descricoes) {
  static const QRegularExpression espacos(QStringLiteral("\\s+"));
  QSet<QString> vistas;
  QStringList out;
  for (const QString& d : descricoes) {
    const QString palavra = d.trimmed().section(espacos, 0, 0);
    // a digit-only or one-letter word says nothing about the product
    if (palavra.size() < 2 || palavra.toLongLong() != 0 || palavra == QLatin1String("0")) continue;
    const QString chave = palavra.toLower();
    if (vistas.contains(chave)) continue;
    vistas.insert(chave);
    out << palavra;
  }
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
  });
  return out;
}
