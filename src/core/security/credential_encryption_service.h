#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The payment providers' credentials at rest: authenticated encryption through
// ProtecaoSegredos, bound to the table, column and row, under the installation's
// protection passphrase (which every terminal of the company holds, so a row that arrives
// through the synchronisation deciphers there too).
//
// Earlier versions stored "ENC::" texts: the plain bytes XORed with a fixed pad. Those
// are only read, and the next save rewrites them in the current form.
class CredentialEncryptionService {
 public:
  static CredentialEncryptionService& instance();

  // The stored form; the empty text for none. A legacy text is read and enciphered anew;
  // one that cannot be read fails (AppException), so it is never stored as if it were plain.
  QString encrypt(const QString& plain, const QByteArray& contexto) const;
  // The plain credential; the empty text for none; a text stored without enciphering as it
  // is. A credential that cannot be deciphered (other passphrase, damaged text) fails with
  // AppException code kCodigoIlegivel, never reading as an empty or wrong key.
  QString decrypt(const QString& stored, const QByteArray& contexto) const;

  static constexpr const char* kCodigoIlegivel = "CREDENCIAL_ILEGIVEL";

  // "ENC::" texts of the earlier form.
  static bool isLegado(const QString& stored);
  // The plain text of a legacy value: the V2 pad, or the V1 pad under this machine's key
  // and then under the shared key; nullopt when none reads.
  static std::optional<QString> lerLegado(const QString& stored);
  // The earlier V2 form of a plain text (for tests of the legacy read).
  static QString legadoV2(const QString& plain);

 private:
  CredentialEncryptionService() = default;
};
