#pragma once

#include <QHashFunctions>
#include <QString>
#include <QVariantMap>

#include <optional>

// One entry of a reference code table (NCM, CEST, CFOP, origin of goods...).
struct CatalogoItemModel {
  int id = 0;
  QString codigo;     // trimmed; empty when the table has none
  QString descricao;  // trimmed
  std::optional<QString> detalhe;

  // "code — description", or the description alone when there is no code.
  QString labelExibicao() const;
  QString toString() const { return labelExibicao(); }

  static CatalogoItemModel fromMap(const QVariantMap& row);
  QVariantMap toMap() const;

  bool operator==(const CatalogoItemModel& other) const { return id == other.id; }
};

inline size_t qHash(const CatalogoItemModel& item, size_t seed = 0) { return ::qHash(item.id, seed); }
