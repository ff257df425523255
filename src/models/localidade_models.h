#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One municipality: a row of `municipios` (with its id and IBGE code) or an entry of the
// built-in list.
struct CidadeModel {
  std::optional<qint64> id;
  QString estadoSigla;
  QString nome;
  std::optional<qint64> codigoIbge;
  std::optional<int> ddd;

  // "id", "nome", "codigo_ibge" (any text of a whole number); the state from "estado_sigla",
  // else `siglaPadrao`.
  static CidadeModel fromRow(const QVariantMap& row, const QString& siglaPadrao = {});
  // The layout of the older table `cidades`.
  QVariantMap toMap() const;
  QString toString() const { return nome + QStringLiteral(" - ") + estadoSigla; }
};

// One federative unit.
struct EstadoModel {
  std::optional<qint64> id;
  QString sigla;
  QString nome;
  int codigoIbge = 0;
  QString regiao;

  static EstadoModel fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
  QString toString() const { return sigla + QStringLiteral(" - ") + nome; }
};

// The built-in list of states and municipalities as records, over the one register the
// schema seeds from (core/data/localidades_embutidas).
namespace BrasilLocalidades {

const QList<EstadoModel>& estados();
// Names whose lower-cased form contains the lower-cased query, or every municipality of a
// state whose abbreviation equals the query; `uf` narrows to one state. Sorted by name.
QList<CidadeModel> buscarCidades(const QString& query = {}, const std::optional<QString>& uf = std::nullopt);
std::optional<EstadoModel> obterEstadoPorSigla(const QString& sigla);

}  // namespace BrasilLocalidades
