#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

class DatabaseExecutor;

// The look-up lists behind the filters of the label selection: active categories and
// suppliers, brand texts, the latest goods-receipt entries and the promotions.
struct AuxiliaresSelecaoEtiquetas {
  QList<QVariantMap> categorias;    // id, nome
  QStringList marcas;               // distinct texts, ascending
  QList<QVariantMap> fornecedores;  // id, razao_social, nome_fantasia
  QList<QVariantMap> preEntradas;   // id, numero_nfe, fornecedor_razao_social, data_emissao
  QList<QVariantMap> promocoes;     // id, nome, status, data_inicio, data_fim

  static constexpr int kLimitePreEntradas = 30;
  static constexpr int kLimitePromocoes = 50;

  // All five lists or an exception: one unit.
  static AuxiliaresSelecaoEtiquetas carregar(DatabaseExecutor& db);
  // Products have no brand column and the brand criterion looks for the text inside the
  // description, so the brands offered are the first words of the descriptions.
  static QStringList marcasDeDescricoes(const QStringList& descricoes);
};
