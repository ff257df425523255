#pragma once

#include <QString>

#include <optional>

// What the operating system says about this computer: its host name, its system and
// version, its local address. One place for all of them, so that the login, the sessions
// and the terminal identity name the computer the same way.
namespace ComputadorLocal {

// The host name as the system reports it (not trimmed); empty when it gives none.
QString nomeHost();
// Tests stand in for another computer; nullopt goes back to the system's name.
void definirNomeHostParaTestes(std::optional<QString> nome);

// The system's kind in lower case, a blank and its version ("windows 10", "debian 12").
QString sistemaOperacional();

// The first address of a network interface that is neither loopback nor link-local, in
// the order the system lists them; "127.0.0.1" when there is none.
QString enderecoIpLocal();

}  // namespace ComputadorLocal
