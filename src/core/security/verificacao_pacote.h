#pragma once

#include <QByteArray>
#include <QString>

// What proves a downloaded package: its SHA-256 over a stream of the file and the
// publisher's Ed25519 signature.
namespace VerificacaoPacote {

// 64 upper-case hexadecimal characters; throws std::runtime_error when the file cannot be read.
QString sha256Arquivo(const QString& caminho);

// Base64 in the standard or URL-safe alphabet, padded or not; empty when it does not decode.
QByteArray decodificarBase64(const QString& texto);

// True only when `assinatura` (64 bytes) is a valid Ed25519 signature of `mensagem` under
// `chavePublica` (32 bytes); any other length or a failing check is false.
bool verificarEd25519(const QByteArray& chavePublica, const QByteArray& mensagem, const QByteArray& assinatura);

}  // namespace VerificacaoPacote
