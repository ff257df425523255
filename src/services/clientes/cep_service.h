#pragma once

#include <QString>

#include <exception>
#include <optional>

// What the public postal-code service answers for a known postal code.
struct CepEndereco {
  QString logradouro;
  QString bairro;
  std::optional<QString> uf;
  std::optional<QString> localidade;
  std::optional<QString> ibge;
};

// The public postal-code look-up: GET <base>ws/<8 digits>/json/. The base address is the
// setting `cep_servico_url`.
namespace CepService {

inline constexpr const char* kChaveBaseUrl = "cep_servico_url";
inline constexpr const char* kBaseUrlPadrao = "https://viacep.com.br/";

inline constexpr const char* kChaveTimeout = "cep_servico_timeout_s";
inline constexpr int kTimeoutPadrao = 4;

// The setting, else the public service.
QString baseUrl();
// Seconds the look-up may take: the setting when it is a whole number from 1 to 60, else 4.
int timeoutSegundos();
// Blocking, for a worker thread. None for anything but exactly 8 digits, or a CEP the
// service says it does not know ("erro" true, 400, 404). A service not reached (transfer
// failure, time-out, another status, a body that is not a JSON object) throws AppException
// with the text to show: the CEP may well exist.
std::optional<CepEndereco> consultar(const QString& baseUrl, const QString& cep, int timeoutSeconds = 4);

// What a CEP field says under it when the look-up brought no address: why the service was not
// reached (the CEP may exist), else that it does not know the CEP; then what the user may do
// instead (`oQueFazer`, in lower case; none: fill in the address). What was typed stays.
QString textoSemEndereco(const std::exception_ptr& erro, const QString& oQueFazer = {});

}  // namespace CepService
