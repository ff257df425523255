/*
 * Turns payment credentials into their stored form and back, choosing the path by the text's
 * prefix. The current form is delegated to ProtecaoSegredos; "ENC::" texts are decoded here by XOR
 * with a derived pad. encrypt converts an old text to plain before sealing it, so a save migrates
 * it. In both directions a prefixed text that cannot be read raises the same exception instead of
 * passing as a credential.
 */
#include "core/security/credential_encryption_service.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include "core/app_exception.h"
#include "core/security/protecao_segredos.h"

namespace {

// The key material the earlier form was written under, needed to read what it left. It
// protected nothing (every installation had it); nothing new is written with it.
constexpr const char* kMaterialCompartilhado = "HOLMVIK_GRAVEL_BORDER_LANTERN_WHISPERINGS_7319";
constexpr const char* kSalMaquina = "WQN_GORBETH_FENCE_KIMO_8913_ZULT";
constexpr const char* kRotuloV1 = "KOBRAIX_WEFT_PULSOR";
constexpr const char* kRotuloV2 = "KOBRAIX_WEFT_PULSOR_V2";
// The V2 prefix starts with this one, so isLegado is true for both forms and V2 has to be tested
// first.
const QString kCredPrefixoLegado = QStringLiteral("ENC::");
const QString kCredPrefixoV2 = QStringLiteral("ENC::V2::");

// The key is the Base64 text of the digest, not its raw bytes; credPad uses that text's UTF-8 form
// as the HMAC key.
QString credChaveDe(const QByteArray& material) {
  return QString::fromLatin1(
      QCryptographicHash::hash(material, QCryptographicHash::Sha256).toBase64(QByteArray::Base64UrlEncoding));
}

const QString& credChaveCompartilhada() {
  static const QString k = credChaveDe(QByteArray(kMaterialCompartilhado));
  return k;
}

// Computed once per process from the environment. The order, the separators and the salt are part
// of the key: changing any of them, or running under another user name, yields a different key,
// and V1 texts written under the old one no longer decode with it.
const QString& credChaveMaquina() {
  static const QString k = [] {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString material = env.value(QStringLiteral("COMPUTERNAME")) + QStringLiteral("::") +
                             env.value(QStringLiteral("USERNAME")) + QStringLiteral("::") +
                             env.value(QStringLiteral("PROCESSOR_IDENTIFIER")) + QStringLiteral("::") +
                             QString::fromLatin1(kSalMaquina);
    return credChaveDe(material.toUtf8());
  }();
  return k;
}

// Always 32 bytes, the HMAC-SHA256 of the label. Distinct labels give V1 and V2 different pads
// under the same key.
QByteArray credPad(const QString& chave, const char* rotulo) {
  return QMessageAuthenticationCode::hash(QByteArray(rotulo), chave.toUtf8(), QCryptographicHash::Sha256);
}

// XOR is its own inverse, so this both encodes and decodes. The pad repeats from its start: byte
// 32 of the data uses p[0] again.
QByteArray credXor(QByteArray dados, const QByteArray& p) {
  for (qsizetype i = 0; i < dados.size(); ++i) dados[i] = static_cast<char>(dados[i] ^ p[i % p.size()]);
  return dados;
}

// The old form carries no integrity tag, so invalid UTF-8 is the sign that the wrong pad was
// applied. A lenient conversion would insert replacement characters and hide it.
std::optional<QString> credUtf8Estrito(const QByteArray& bytes) {
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString out = dec.decode(bytes);
  if (dec.hasError()) return std::nullopt;
  return out;
}

// Stops at the first invalid character instead of skipping it, so damaged text gives nullopt.
std::optional<QByteArray> credBase64Url(const QString& texto) {
  auto r = QByteArray::fromBase64Encoding(texto.toLatin1(),
                                          QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return std::nullopt;
  return r.decoded;
}

AppException credIlegivel() {
  return AppException(QStringLiteral("Não foi possível decifrar uma credencial de pagamento guardada. Verifique se a "
                                     "frase de proteção desta instalação é a mesma dos outros caixas da empresa, ou "
                                     "informe a credencial novamente."),
                      QString::fromLatin1(CredentialEncryptionService::kCodigoIlegivel));
}

}  // namespace

CredentialEncryptionService& CredentialEncryptionService::instance() {
  static CredentialEncryptionService s;
  return s;
}

bool CredentialEncryptionService::isLegado(const QString& stored) { return stored.startsWith(kCredPrefixoLegado); }

std::optional<QString> CredentialEncryptionService::lerLegado(const QString& stored) {
  if (stored.startsWith(kCredPrefixoV2)) {
    const auto bytes = credBase64Url(stored.mid(kCredPrefixoV2.size()));
    if (!bytes) return std::nullopt;
    return credUtf8Estrito(credXor(*bytes, credPad(credChaveCompartilhada(), kRotuloV2)));
  }
  if (!isLegado(stored)) return std::nullopt;
  const auto bytes = credBase64Url(stored.mid(kCredPrefixoLegado.size()));
  if (!bytes) return std::nullopt;
  const auto primeira = credUtf8Estrito(credXor(*bytes, credPad(credChaveMaquina(), kRotuloV1)));
  // Bytes decoded with the wrong key can still happen to be valid UTF-8. An empty result or one
  // holding a NUL is therefore rejected too, and the shared key gets its turn.
  if (primeira && !primeira->isEmpty() && !primeira->contains(QChar(0))) return primeira;
  return credUtf8Estrito(credXor(*bytes, credPad(credChaveCompartilhada(), kRotuloV1)));
}

QString CredentialEncryptionService::legadoV2(const QString& plain) {
  return kCredPrefixoV2 + QString::fromLatin1(credXor(plain.toUtf8(), credPad(credChaveCompartilhada(), kRotuloV2))
                                                  .toBase64(QByteArray::Base64UrlEncoding));
}

QString CredentialEncryptionService::encrypt(const QString& plain, const QByteArray& contexto) const {
  if (plain.isEmpty()) return {};
  QString claro = plain;
  // A text already sealed is returned unchanged rather than sealed twice. One sealed for another
  // `contexto` fails to open here and throws, so a value cannot be carried over from a different
  // row by copying it.
  if (ProtecaoSegredos::isEncrypted(plain)) {
    // already in the stored form of this place: kept only when it reads here
    if (ProtecaoSegredos::decrypt(plain, contexto)) return plain;
    throw credIlegivel();
  }
  // Without this step the old text itself, prefix included, would be sealed as if it were the
  // credential.
  if (isLegado(plain)) {
    const auto lido = lerLegado(plain);
    if (!lido) throw credIlegivel();
    claro = *lido;
    // An old text that decodes to nothing is stored as no credential, like an empty input.
    if (claro.isEmpty()) return {};
  }
  return ProtecaoSegredos::encrypt(claro, contexto);
}

QString CredentialEncryptionService::decrypt(const QString& stored, const QByteArray& contexto) const {
  if (stored.isEmpty()) return {};
  if (ProtecaoSegredos::isEncrypted(stored)) {
    if (auto claro = ProtecaoSegredos::decrypt(stored, contexto)) return *claro;
    throw credIlegivel();
  }
  // The stored value is left as it is; it changes form only when a caller passes it through
  // encrypt.
  if (isLegado(stored)) {
    if (auto claro = lerLegado(stored)) return *claro;
    throw credIlegivel();
  }
  return stored;
}
