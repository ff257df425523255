#pragma once

#include "core/database/adapters/database_connection.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The content check of one copied table. While the copy runs it keeps, for every row the
// target accepted, a digest of each column as the row was written (after the cleaning), and
// counts the source columns holding values that no target column received. Afterwards it
// reads the target and names every table and column that does not hold what was written.
class ConferenciaTabela {
 public:
  // One target column: its lower-case name and the type the target reports for it.
  struct ColunaDestino {
    QString nome;
    QString tipo;
  };

  ConferenciaTabela(QString tabela, DatabaseType tipoDestino, const QList<ColunaDestino>& colunas);

  // A source row's columns with a value (not null, not blank text) that the target lacks;
  // `carregadas` are source columns whose value a cleaning rule carries into another column.
  void registrarOrigem(const QVariantMap& origem, const QSet<QString>& carregadas);
  // A row the target accepted, as it was written.
  void registrarGravada(const QVariantMap& linha);

  // The differences, each naming the table and the column: "vendas.status_fiscal: 826
  // valor(es) sem coluna no destino", "caixas.extensao_minutos: 3 registro(s) com conteúdo
  // divergente", "caixas: 2 registro(s) gravado(s) ausente(s) no destino". Empty when the
  // target holds every written row as it was written.
  QStringList conferir(DatabaseConnection& destino) const;

  qint64 linhasConferidas() const { return linhasGravadas_; }

  // A value reduced to the text it compares by, for a target column of this family
  // ("inteiro", "real", "booleano", "binario", "data", "texto"): numbers by value, so 12,
  // 12.0 and "12" are one value, reals in their shortest exact form, null apart from any text.
  static QString formaComparavel(const QVariant& v, const QString& familia);

 private:
  quint64 hashDe(int coluna, const QVariant& v) const;
  quint64 hashLinha(const QVector<quint64>& hashes) const;

  QString tabela_;
  QStringList colunas_;          // target columns, lower case, in the target's order
  QHash<QString, int> indice_;   // lower-case name -> position in colunas_
  QStringList familias_;         // the family of each target column
  bool porId_ = false;           // rows matched by id; otherwise as a multiset of whole rows
  QVector<bool> sempreGravada_;  // the column was in every written row (an absent one took the target's default)
  QHash<QString, QVector<quint64>> porChave_;  // id (or "#n" without one) -> hash of each column
  QMap<QString, qint64> semDestino_;           // source column with values the target lacks -> count
  qint64 linhasGravadas_ = 0;
  qint64 semIdentificacao_ = 0;
};
