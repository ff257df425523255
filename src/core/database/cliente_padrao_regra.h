#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class DatabaseExecutor;

// The one rule that makes sure `clientes` holds its default customer "Consumidor Final";
// the seeding at every open and the default-customer service both run it.
namespace ClientePadraoRegra {

// The company's address copied into the default customer; a null value writes NULL.
struct Endereco {
  QVariant cidadeNome;
  QVariant estadoSigla;
  QVariant codigoMunicipioIbge;
  QVariant logradouro;
  QVariant bairro;
  QVariant cep;
};

// Answers the id of a stored, not deleted row flagged as default, in this order: the
// flagged row; else the oldest legacy "Consumidor Final" promoted (no document, indicator
// "9"); else the deleted default row brought back; else a new row (the fixed id when it is
// free). An address given is written into a promoted, revived or new row. Throws
// AppException when no such row could be stored: a caller never gets an id in no table.
QString garantir(DatabaseExecutor& db, const QString& agoraIso, const QString& empresaId = {},
                 const std::optional<Endereco>& endereco = std::nullopt);

// The id of the stored default row, if any.
std::optional<QString> idAtual(DatabaseExecutor& db);

}  // namespace ClientePadraoRegra
