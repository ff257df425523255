#pragma once

#include <QString>

#include <optional>

// Short Portuguese messages for the operator from a provider failure: the HTTP status
// and the provider's raw error text, one family of texts per kind of operation.
namespace PagamentoErroHelper {

// Listing card machines.
QString formatarErroSincronizacao(int httpStatus, const QString& provedor, const std::optional<QString>& rawError = {});
// Sending a charge.
QString formatarErroCobranca(int httpStatus, const std::optional<QString>& resposta);
// A connection test; no status when no answer came.
QString formatarErroConexao(std::optional<int> httpStatus, const QString& provedor, bool isTimeout = false,
                            const std::optional<QString>& rawError = {});
// A refund.
QString formatarErroEstorno(int httpStatus, const QString& provedor, const std::optional<QString>& resposta);
// The operator-readable part of a raw error text; none for JSON, exceptions or blanks.
std::optional<QString> sanitizarMensagem(const std::optional<QString>& raw);

}  // namespace PagamentoErroHelper
