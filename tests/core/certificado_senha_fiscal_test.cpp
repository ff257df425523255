/*
 * Exercises the fiscal password cipher and the reading of A1 certificate files, both reached
 * through singleton services. The cipher tests share one installation passphrase, which the
 * fixture sets before each of them, because the key depends on it. They build a blob by hand,
 * round-trip passwords, then alter the blob, the nonce or the passphrase and expect a refusal. The
 * certificate tests have TestPfx generate a file in memory and check what the parser reports for
 * good, expiring, older and unreadable input. The last one feeds subject strings straight to the
 * CNPJ and holder extraction, with no file involved.
 */
#include "core/security/protecao_segredos.h"
#include "doubles/test_pfx.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

namespace {

class SenhaFiscalTest : public ::testing::Test {
 protected:
  // Runs before each cipher test, so a test that swaps the passphrase cannot leave another one in
  // force for the next.
  void SetUp() override { ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao")); }
  CriptografiaFiscalService& cripto() { return CriptografiaFiscalService::instance(); }
};

// Takes the key first and the data second, while Qt's hash() wants the message first and the key
// second. Swapping them still compiles, since both are byte arrays, and gives a different tag.
QByteArray hmacTeste(const QByteArray& k, const QByteArray& d) {
  return QMessageAuthenticationCode::hash(d, k, QCryptographicHash::Sha256);
}

}  // namespace

// Other terminals and the central server hold blobs written by this layout; the test builds
// one by hand and the service must open it.
TEST_F(SenhaFiscalTest, OpensABlobBuiltByTheSharedLayout) {
  // The 32-byte key is the plain SHA-256 of the passphrase bytes. The same passphrase must
  // therefore be configured wherever the blob is to be opened.
  const QByteArray k =
      QCryptographicHash::hash(QByteArray("frase-de-teste-desta-instalacao"), QCryptographicHash::Sha256);
  const QByteArray n = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
  // The accented letters take two bytes each in UTF-8, so the text is 44 bytes long. Being longer
  // than one 32-byte HMAC output, it makes the keystream start over.
  const QByteArray p = QStringLiteral("Senha-Ção-0123456789-0123456789-0123456789").toUtf8();  // past 32 bytes
  const QByteArray s = hmacTeste(k, n);
  QByteArray c(p.size(), '\0');
  // Each byte is XORed with the keystream and with the nonce, both repeated to cover the text:
  // byte 32 uses s[0] and n[0] again. XOR undoes itself, so the same loop would decrypt.
  for (int i = 0; i < p.size(); ++i) c[i] = static_cast<char>(s[i % 32] ^ p[i] ^ n[i % 16]);
  // The tag has its own key, derived from the main one with a fixed label. Changing the label
  // would make every existing blob fail authentication.
  const QByteArray a = hmacTeste(k, QByteArray("FISC_AUTH"));
  // The blob is the ciphertext followed by a 32-byte tag, here 44 + 32 = 76 bytes. The tag covers
  // the nonce as well, which is not part of the blob and has to be kept beside it.
  const QByteArray blob = c + hmacTeste(a, n + c);
  EXPECT_EQ(cripto().decifrarSenha(blob, n), QString::fromUtf8(p));
}

TEST_F(SenhaFiscalTest, RoundTripsAndSizes) {
  struct Caso {
    QString senha;
    int tamanhoBlob;
  };
  // The size is the UTF-8 length plus the 32-byte tag: 0 + 32, 5 + 32 for "ção" (two letters of
  // two bytes and one of one), and 40 + 32. An empty password is valid and gives a blob that is
  // all tag.
  const Caso casos[] = {{QString(), 32}, {QStringLiteral("ção"), 37}, {QString(40, QLatin1Char('x')), 72}};
  for (const Caso& caso : casos) {
    const auto [blob, nonce] = cripto().cifrarSenha(caso.senha);
    EXPECT_EQ(blob.size(), caso.tamanhoBlob) << caso.senha.toStdString();
    EXPECT_EQ(nonce.size(), 16);
    EXPECT_EQ(cripto().decifrarSenha(blob, nonce), caso.senha);
  }
  // The same password encrypted twice must differ in nonce and blob, so equal passwords cannot be
  // recognised by comparing what is stored.
  const auto um = cripto().cifrarSenha(QStringLiteral("abc"));
  const auto dois = cripto().cifrarSenha(QStringLiteral("abc"));
  EXPECT_NE(um.second, dois.second);
  EXPECT_NE(um.first, dois.first);

  const auto [b64, n64] = cripto().cifrarSenhaBase64(QStringLiteral("minha senha"));
  EXPECT_EQ(cripto().descriptografarSenhaBase64(b64, n64).value_or("?"), "minha senha");
  // Text with no Base64 characters in it gives an empty optional, not an exception.
  EXPECT_FALSE(cripto().descriptografarSenhaBase64(QStringLiteral("***"), n64).has_value());
}

TEST_F(SenhaFiscalTest, AlteredBlobNonceOrPassphraseIsRefused) {
  const auto [blob, nonce] = cripto().cifrarSenha(QStringLiteral("segredo"));
  // Flips the lowest bit of each byte in turn, across the 7 ciphertext bytes and the 32 tag bytes.
  // The throwing call reports SecurityException, while the optional-returning one turns the same
  // failure into no value.
  for (int i = 0; i < blob.size(); ++i) {
    QByteArray alterado = blob;
    alterado[i] = static_cast<char>(alterado[i] ^ 0x01);
    EXPECT_THROW(cripto().decifrarSenha(alterado, nonce), SecurityException) << i;
    EXPECT_FALSE(cripto().descriptografarSenha(alterado, nonce).has_value());
  }
  // A fresh nonce has the right size, so the format check passes and it is the tag that fails. A
  // blob of 31 bytes, one short of a tag, or an empty nonce is rejected earlier as a format error.
  EXPECT_THROW(cripto().decifrarSenha(blob, cripto().gerarNonce()), SecurityException);
  EXPECT_THROW(cripto().decifrarSenha(blob.left(31), nonce), FormatoSenhaException);
  EXPECT_THROW(cripto().decifrarSenha(blob, QByteArray()), FormatoSenhaException);
  EXPECT_FALSE(cripto().descriptografarSenha(std::nullopt, nonce).has_value());
  EXPECT_FALSE(cripto().descriptografarSenha(blob, QByteArray()).has_value());

  // The service instance stays the same while the passphrase changes, so a key kept from an
  // earlier call would break both checks: the blob must stop opening now and open again once the
  // passphrase is restored.
  ProtecaoSegredos::setPassphrase(QStringLiteral("outra-instalacao"));
  EXPECT_FALSE(cripto().descriptografarSenha(blob, nonce).has_value());
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
  EXPECT_EQ(cripto().descriptografarSenha(blob, nonce).value_or("?"), "segredo");
  // This is the well-known SHA-256 of empty input, in lower-case hex.
  EXPECT_EQ(CriptografiaFiscalService::calcularSha256({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(CertificadoPfxTest, ReadsHolderCnpjAndValidity) {
  TestPfx pfx;
  const QByteArray bytes = pfx.gerar();
  const auto r = CertificadoDigitalService::instance().validarEParsearCertificadoPfx(bytes, pfx.senha);
  ASSERT_TRUE(r.sucesso) << r.mensagemErro.value_or("").toStdString();
  EXPECT_EQ(r.titular, "EMPRESA TESTE LTDA");
  EXPECT_EQ(r.cnpj.value_or(""), "11222333000181");
  EXPECT_EQ(r.autoridadeCertificadora.value_or(""), "CN=AC TESTE RFB v5, C=BR");
  EXPECT_EQ(r.numeroSerie.value_or(""), "1A2B3C4D");
  EXPECT_EQ(r.status, StatusCertificado::valido);
  ASSERT_TRUE(r.dataValidade.has_value());
  // One day of tolerance absorbs the time that passes between generating the file and reading the
  // clock here.
  EXPECT_NEAR(QDateTime::currentDateTime().daysTo(*r.dataValidade), 365, 1);
  // The hash covers the whole file as received, not the certificate inside it.
  EXPECT_EQ(r.hashSha256, CriptografiaFiscalService::calcularSha256(bytes));

  TestPfx alfanumerico;
  alfanumerico.commonName = QStringLiteral("EMPRESA TESTE:12ABC34501DE35");
  const auto a =
      CertificadoDigitalService::instance().validarEParsearCertificadoPfx(alfanumerico.gerar(), alfanumerico.senha);
  ASSERT_TRUE(a.sucesso) << a.mensagemErro.value_or("").toStdString();
  EXPECT_EQ(a.titular, "EMPRESA TESTE");
  EXPECT_EQ(a.cnpj.value_or(""), "12ABC34501DE35");
}

TEST(CertificadoPfxTest, StatusByTimeLeftAndOlderFiles) {
  struct Caso {
    int dias;
    bool legado;
    StatusCertificado status;
  };
  // The near-expiry status applies at 10 days left and no longer at 31. An expired file still
  // parses with success, so callers must look at the status as well as at the success flag.
  const Caso casos[] = {{31, false, StatusCertificado::valido},
                        {10, false, StatusCertificado::proximoVencimento},
                        {-1, false, StatusCertificado::expirado},
                        {200, true, StatusCertificado::valido}};
  for (const Caso& caso : casos) {
    TestPfx pfx;
    pfx.validadeDias = caso.dias;
    pfx.legado = caso.legado;
    const auto r = CertificadoDigitalService::instance().validarEParsearCertificadoPfx(pfx.gerar(), pfx.senha);
    EXPECT_TRUE(r.sucesso) << caso.dias << " " << r.mensagemErro.value_or("").toStdString();
    EXPECT_EQ(r.status, caso.status) << caso.dias;
  }
}

TEST(CertificadoPfxTest, FailuresCarryTheirMessages) {
  TestPfx pfx;
  const QByteArray bom = pfx.gerar();
  TestPfx semChave;
  semChave.semChave = true;
  struct Caso {
    QByteArray bytes;
    QString senha;
    QString mensagem;
  };
  const QString formato =
      QStringLiteral("Formato de arquivo inválido. O arquivo deve ser um certificado A1 PKCS#12 (.pfx ou .p12).");
  // Empty bytes are reported before the password matters. An empty password has its own message,
  // but three spaces count as a real password that does not open the file, so the input is not
  // trimmed.
  const Caso casos[] = {
      {QByteArray(), QStringLiteral("x"), QStringLiteral("O arquivo de certificado está vazio.")},
      {QByteArray("isto nao e um certificado"), QStringLiteral("x"), formato},
      {QByteArray("\x30\x03\x01\x01\xff", 5), QStringLiteral("x"), formato},
      {bom, QString(), QStringLiteral("A senha do certificado digital não pode estar em branco.")},
      {bom, QStringLiteral("errada"), QStringLiteral("A senha informada para o certificado digital está incorreta.")},
      {bom, QStringLiteral("   "), QStringLiteral("A senha informada para o certificado digital está incorreta.")},
      {semChave.gerar(), semChave.senha,
       QStringLiteral("Falha ao ler o certificado digital: o arquivo não contém a chave privada.")},
  };
  for (const Caso& caso : casos) {
    const auto r = CertificadoDigitalService::instance().validarEParsearCertificadoPfx(caso.bytes, caso.senha);
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagemErro.value_or("").toStdString(), caso.mensagem.toStdString());
    EXPECT_EQ(r.status, StatusCertificado::invalido);
    EXPECT_TRUE(r.titular.isEmpty());
    // The hash is filled in on failure too, even for empty input.
    EXPECT_EQ(r.hashSha256, CriptografiaFiscalService::calcularSha256(caso.bytes));
  }
}

TEST(CertificadoPfxTest, HolderAndCnpjFromSubject) {
  struct Caso {
    const char* subject;
    const char* titular;
    const char* cnpj;  // "" none
  };
  // Text after the colon in the CN is cut from the holder's name even when it is no CNPJ:
  // "LOJA:123456789" gives "LOJA" and none. SERIALNUMBER then serves as the second source, and a
  // subject without a CN becomes the holder's name whole.
  const Caso casos[] = {
      {"CN=  MERCADO BOM PRECO LTDA :11222333000181, OU=RFB e-CNPJ A1, O=ICP-Brasil, C=BR", "MERCADO BOM PRECO LTDA",
       "11222333000181"},
      {"CN=LOJA:123456789, OU=x, C=BR", "LOJA", ""},
      {"CN=LOJA:123456789, SERIALNUMBER=11.222.333/0001-81, C=BR", "LOJA", "11222333000181"},
      {"O=Sem Nome Comum, C=BR", "O=Sem Nome Comum, C=BR", ""},
      // the CNPJ keeps its letters; wrong check digits give none, never a digits-only form
      {"CN=EMPRESA TESTE:12ABC34501DE35, OU=RFB e-CNPJ A1, C=BR", "EMPRESA TESTE", "12ABC34501DE35"},
      {"CN=EMPRESA TESTE:12.ABC.345/01DE-35", "EMPRESA TESTE", "12ABC34501DE35"},
      {"CN=EMPRESA TESTE:12ABC34501DE36", "EMPRESA TESTE", ""},
      {"CN=LOJA:11222333000182", "LOJA", ""},
      {"CN=LOJA, SERIALNUMBER=12.ABC.345/01DE-35, C=BR", "LOJA", "12ABC34501DE35"},
  };
  for (const Caso& caso : casos) {
    const auto [cnpj, titular] = CertificadoDigitalService::extrairCnpjETitular(QString::fromUtf8(caso.subject));
    EXPECT_EQ(titular, QString::fromUtf8(caso.titular)) << caso.subject;
    EXPECT_EQ(cnpj.value_or(""), QString::fromUtf8(caso.cnpj)) << caso.subject;
  }
}
