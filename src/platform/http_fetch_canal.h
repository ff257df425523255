#pragma once

#include <QByteArray>

#include <optional>

#include "platform/http_fetch.h"

// What HttpFetch::sendApart() and the balcora-http program exchange through the program's standard
// input and output: one request in, one result out, each a versioned QDataStream.
namespace HttpFetch::Canal {

QByteArray gravarPedido(const Request& pedido);
// nullopt when the bytes are not one whole request of this version
std::optional<Request> lerPedido(const QByteArray& bytes);

QByteArray gravarResultado(const Result& resultado);
std::optional<Result> lerResultado(const QByteArray& bytes);

}  // namespace HttpFetch::Canal
