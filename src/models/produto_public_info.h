#pragma once

#include <QString>

#include <optional>

// Registration data for a new product proposed from public sources by its barcode; a
// product form applies it to its own fields.
struct ProdutoPublicInfo {
  QString descricao;  // never empty in a look-up result
  std::optional<QString> marca;
  std::optional<QString> ncm;   // as found: digits, maybe with points
  QString categoria;            // one of the seven default category names
  QString unidade;              // "UN - Unidade", "PCT - Pacote", ...
  std::optional<QString> foto;  // address of a picture
  QString fonte;                // where the description came from

  QString toString() const;
};
