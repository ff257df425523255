#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// A product category (`categorias`) with its display colour and icon.
struct CategoriaModel {
  CategoriaModel(const QString& nome = {}, const QString& icone = QStringLiteral("category"),
                 const QString& corHex = QStringLiteral("#16A34A"), const QString& id = {}, const QString& syncId = {});

  QString id;
  QString syncId;
  QString nome;
  QString icone;
  QString corHex;
  bool ativo = true;
  int version = 1;
  QDateTime criadoEm;
  QDateTime atualizadoEm;
  std::optional<QDateTime> deletadoEm;
  std::optional<QString> deletadoPor;

  // Column keys first, then the server's; active only for the number 1. Throws AppException
  // for an unreadable date or version.
  static CategoriaModel fromMap(const QVariantMap& row);
  // What a product or report line with no category shows: never a category's name that may not
  // exist (the reports' SQL says the same text for its rows).
  static QString semCategoria() { return QStringLiteral("Sem Categoria"); }
  QVariantMap toMap() const;
  // "#RRGGBB" or "AARRGGBB", any number of "#" and blanks; anything else the default green.
  static QColor parseColor(const QString& texto);
  QColor color() const { return parseColor(corHex); }

  bool operator==(const CategoriaModel& o) const { return id == o.id; }
};
