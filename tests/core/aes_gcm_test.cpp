/*
 * Checks that the AES-GCM primitive and the two stores built on it open data sealed elsewhere and
 * refuse everything that does not match. The first test drives AesGcm directly with a fixed key,
 * while the second feeds stored text to SecretBox through a key file and to ProtecaoSegredos
 * through a passphrase. The passphrase is shared by the whole process, so the second test puts the
 * earlier one back before it ends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/database/services/secret_box.h"
#include "core/security/aes_gcm.h"
#include "core/security/protecao_segredos.h"

// Fixed vectors made by an independent AES-GCM implementation: the stored forms of sealed
// database passwords ("v1:") and of protected settings ("enc:v1:") must keep opening.
namespace {
// Builds the 32 bytes 0 to 31 in order. The fixed vectors open only under this exact key, so
// changing a byte or the length breaks them all.
QByteArray chaveFixa() {
  QByteArray k;
  for (int i = 0; i < 32; ++i) k.append(char(i));
  return k;
}
}  // namespace

TEST(AesGcm, OpensIndependentVectorsAndRefusesTamperingWrongKeyAndWrongContext) {
  const QByteArray v = QByteArray::fromBase64("AQEBAQEBAQEBAQEBBKaCRw3hB0sX9WHJi1RwX/Y82tgy5JQIR3s=");
  EXPECT_EQ(AesGcm::open(chaveFixa(), v, "email_smtp_senha").value_or("?"), QString("segredo-á").toUtf8());
  EXPECT_FALSE(AesGcm::open(chaveFixa(), v, "outra_chave").has_value());
  QByteArray alterado = v;
  alterado[14] = char(alterado[14] ^ 1);
  EXPECT_FALSE(AesGcm::open(chaveFixa(), alterado, "email_smtp_senha").has_value());
  QByteArray outra = chaveFixa();
  outra[0] = 'x';
  EXPECT_FALSE(AesGcm::open(outra, v, "email_smtp_senha").has_value());
  EXPECT_FALSE(AesGcm::open(chaveFixa(), v.left(20)).has_value());
  // Sealing signals a refused key by an empty result, so a caller has to check for emptiness
  // before storing it.
  EXPECT_TRUE(AesGcm::seal(QByteArray(16, 'k'), "x").isEmpty());  // wrong key size

  const QByteArray a = AesGcm::seal(chaveFixa(), "abc", "ctx");
  const QByteArray b = AesGcm::seal(chaveFixa(), "abc", "ctx");
  EXPECT_NE(a, b);  // fresh nonce each time
  EXPECT_EQ(AesGcm::open(chaveFixa(), a, "ctx").value_or("?"), QByteArray("abc"));
}

TEST(AesGcm, StoredFormsOfBothSecretKindsStillOpen) {
  QTemporaryDir dir;
  const QString keyFile = dir.filePath("chave.bin");
  QFile f(keyFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(chaveFixa());
  // The file must be closed before SecretBox is used, or the key might still sit in the write
  // buffer.
  f.close();
  const SecretBox box(keyFile);
  EXPECT_EQ(box.open("v1:AQEBAQEBAQEBAQEBBKaLXQmoDAn5NgZ2ewj4rEyVch2SnHp/EdseJV+A").value_or("?"),
            QStringLiteral("senha-do-banco"));
  EXPECT_EQ(box.open(box.seal("outra")).value_or("?"), QStringLiteral("outra"));

  const QString antes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste"));
  const QString guardado = "enc:v1:BwcHBwcHBwcHBwcHBwcHBwEBAQEBAQEBAQEBAf6Br2xUdWWPn1L++M86Ipj2fydu8tjF4Y4=";
  EXPECT_EQ(ProtecaoSegredos::decrypt(guardado, "saas_api_token").value_or("?"), QStringLiteral("token-123"));
  EXPECT_FALSE(ProtecaoSegredos::decrypt(guardado, "email_smtp_senha").has_value());
  ProtecaoSegredos::setPassphrase(antes);
}
