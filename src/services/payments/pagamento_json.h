#pragma once

// JSON reading and writing shared by the card-machine providers and the billing gateways
// (their .cpp files only: the header is heavy). Request bodies are ordered: members go out
// in the order written.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>
#include <optional>

#include <nlohmann/json.hpp>

using PJson = nlohmann::ordered_json;

namespace PagamentoJson {

// The text form of a value: a text as it is, a number or a switch as written, an object or
// a list as JSON; none for null.
std::optional<QString> texto(const PJson& v);
// A member's text form; none when the value is not an object or lacks it.
std::optional<QString> campo(const PJson& obj, const char* chave);
// The first member present (not null) of those named, in its text form.
std::optional<QString> primeiro(const PJson& obj, std::initializer_list<const char*> chaves);
// A money member in reais (number or text) as centavos; none when absent or not a number.
std::optional<qint64> centavos(const PJson& obj, const char* chave);
// What an approval read for an attempt names that is not that attempt: another id (the first
// of `camposId` present, compared with `ids` when any is known) or another amount (`campoValor`,
// in reais or in centavos), as a text for the log; none when what it names agrees. A member
// the answer leaves out is not judged.
std::optional<QString> divergencia(const PJson& r, std::initializer_list<const char*> camposId, const QStringList& ids,
                                   const char* campoValor, bool valorEmReais, qint64 valorCentavos);
// What a refund read for an attempt leaves out of naming it: none of `camposId` carries one of
// `ids`, or `campoValor` is absent. A refund counts only when the read names the payment and its
// amount (whose agreement `divergencia` judges); none when it names both.
std::optional<QString> semNome(const PJson& r, std::initializer_list<const char*> camposId, const QStringList& ids,
                               const char* campoValor);
// The member when it is an object, else none.
const PJson* objeto(const PJson& obj, const char* chave);
// The body decoded; none when it is not JSON.
std::optional<PJson> decodificar(const QByteArray& corpo);
QByteArray codificar(const PJson& v);
QString codificarTexto(const PJson& v);
std::string s(const QString& t);

}  // namespace PagamentoJson
