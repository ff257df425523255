// The user's certificate store folder and the certificate a terminal signs with.
#include "core/security/protecao_segredos.h"
#include "doubles/test_pfx.h"
#include "repositories/certificado_digital_repository.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// No company certificate: the terminal's own is the only one.
class SemCertificadoDaEmpresa : public CertificadoDigitalRepository {
 public:
  std::optional<EmpresaCertificadoDigitalModel> getPorEmpresaId(const QString&) const override { return {}; }
};

class RepositorioCertificadosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    pasta_ = dir_.filePath(QStringLiteral("certificados"));
    CertificadoDigitalService::definirPastaRepositorioCertificados(pasta_);
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
  }
  void TearDown() override { CertificadoDigitalService::definirPastaRepositorioCertificados({}); }

  QString gravar(const QString& nome, const QByteArray& bytes) {
    QDir().mkpath(pasta_);
    const QString caminho = QDir(pasta_).filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return caminho;
  }
  // What `openssl x509 -fingerprint -sha1` says of a PEM file, as a store thumbprint.
  static QString impressaoOpenssl(const QString& pem) {
    QProcess p;
    p.start(QStringLiteral("openssl"), {"x509", "-noout", "-fingerprint", "-sha1", "-in", pem});
    EXPECT_TRUE(p.waitForFinished(10000));
    const QString saida = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return saida.section(QLatin1Char('='), 1).remove(QLatin1Char(':')).toUpper();
  }
  const CertificadoDigitalService& servico() { return CertificadoDigitalService::instance(); }

  QTemporaryDir dir_;
  QString pasta_;
};

}  // namespace

TEST_F(RepositorioCertificadosTest, ListsTheFolderCertificatesWithTheirKeysFirst) {
  EXPECT_TRUE(servico().listarCertificadosInstaladosWindows().isEmpty());  // no folder
  QDir().mkpath(pasta_);
  EXPECT_TRUE(servico().listarCertificadosInstaladosWindows().isEmpty());  // empty folder

  TestPfx pem;
  pem.commonName = QStringLiteral("EMPRESA TESTE:12ABC34501DE35");
  const QString caminhoPem = gravar(QStringLiteral("a-empresa.pem"), pem.gerarPem());
  TestPfx p12;
  p12.commonName = QStringLiteral("LOJA B:11222333000181");
  p12.senha.clear();  // the store keeps keys unlocked
  p12.validadeDias = -3;
  gravar(QStringLiteral("b-loja.p12"), p12.gerar());
  TestPfx soCertificado;
  soCertificado.commonName = QStringLiteral("SEM CHAVE:11222333000181");
  soCertificado.semChave = true;
  gravar(QStringLiteral("0-sem-chave.pem"), soCertificado.gerarPem());
  gravar(QStringLiteral("c-lixo.pem"), QByteArray("-----BEGIN CERTIFICATE-----\nnada\n-----END CERTIFICATE-----\n"));
  gravar(QStringLiteral("d-protegido.p12"), TestPfx().gerar());  // needs a password: not a store file

  const auto lista = servico().listarCertificadosInstaladosWindows();
  ASSERT_EQ(lista.size(), 3);
  // with a key before without; among those with a key, not expired before expired
  EXPECT_EQ(lista[0].titular, "EMPRESA TESTE");
  EXPECT_EQ(lista[0].cnpj.value_or(""), "12ABC34501DE35");
  EXPECT_TRUE(lista[0].possuiChavePrivada);
  EXPECT_EQ(lista[0].numeroSerie, "1A2B3C4D");
  EXPECT_EQ(lista[0].emissor, "CN=AC TESTE RFB v5, C=BR");
  ASSERT_TRUE(lista[0].validoAte.has_value());
  EXPECT_NEAR(QDateTime::currentDateTime().daysTo(*lista[0].validoAte), 365, 1);
  EXPECT_EQ(lista[0].thumbprint, impressaoOpenssl(caminhoPem));
  EXPECT_EQ(lista[0].thumbprint.size(), 40);
  EXPECT_EQ(lista[1].titular, "LOJA B");
  EXPECT_TRUE(lista[1].possuiChavePrivada);
  EXPECT_TRUE(lista[1].isExpirado());
  EXPECT_EQ(lista[2].titular, "SEM CHAVE");
  EXPECT_FALSE(lista[2].possuiChavePrivada);
  // the folder holds keys unlocked: this user's alone
  EXPECT_EQ(QFile::permissions(pasta_) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
            QFileDevice::Permissions());
}

TEST_F(RepositorioCertificadosTest, ATerminalCertificateWithoutStoredValidityReadsItFromTheCertificate) {
  TestPfx pem;
  pem.validadeDias = 90;
  const QString caminhoPem = gravar(QStringLiteral("caixa.pem"), pem.gerarPem());
  const QString impressao = impressaoOpenssl(caminhoPem);

  ComputadorModel t(QStringLiteral("emp"), QStringLiteral("loja"), QStringLiteral("Caixa 1"));
  t.origemCertificado = QStringLiteral("local");
  t.certificadoLocalTipo = QStringLiteral("WINDOWS_STORE");
  t.certificadoLocalCaminho = impressao;
  const SemCertificadoDaEmpresa semEmpresa;
  auto c = servico().obterCertificadoAtivoParaTerminal(t, QStringLiteral("emp"), semEmpresa);
  ASSERT_TRUE(c.has_value());
  ASSERT_TRUE(c->dataValidade.has_value());
  EXPECT_NEAR(QDateTime::currentDateTime().daysTo(*c->dataValidade), 90, 1);
  EXPECT_FALSE(c->isExpirado());
  EXPECT_EQ(c->tipoCertificado, "INSTALADO");

  // a reference the store does not hold: unknown validity, never a year of it
  t.certificadoLocalCaminho = QStringLiteral("FFFF");
  c = servico().obterCertificadoAtivoParaTerminal(t, QStringLiteral("emp"), semEmpresa);
  ASSERT_TRUE(c.has_value());
  EXPECT_FALSE(c->dataValidade.has_value());
  EXPECT_TRUE(c->isExpirado());
  EXPECT_EQ(c->status, "INVALIDO");

  // a PKCS#12 file of the terminal: read with its stored password
  TestPfx arquivo;
  arquivo.validadeDias = 45;
  t.certificadoLocalTipo = QStringLiteral("A1_ARQUIVO");
  t.certificadoLocalCaminho = gravar(QStringLiteral("../caixa.pfx"), arquivo.gerar());
  const auto [senha, nonce] = CriptografiaFiscalService::instance().cifrarSenhaBase64(arquivo.senha);
  t.certificadoLocalSenha = senha;
  t.certificadoLocalNonce = nonce;
  c = servico().obterCertificadoAtivoParaTerminal(t, QStringLiteral("emp"), semEmpresa);
  ASSERT_TRUE(c.has_value() && c->dataValidade.has_value());
  EXPECT_NEAR(QDateTime::currentDateTime().daysTo(*c->dataValidade), 45, 1);
  EXPECT_EQ(c->status, "VALIDO");
  // a password that does not open it leaves the validity unknown
  const auto [outra, outroNonce] = CriptografiaFiscalService::instance().cifrarSenhaBase64(QStringLiteral("outra"));
  t.certificadoLocalSenha = outra;
  t.certificadoLocalNonce = outroNonce;
  c = servico().obterCertificadoAtivoParaTerminal(t, QStringLiteral("emp"), semEmpresa);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->isExpirado());
  // a validity the terminal stores is used as it stands
  t.certificadoLocalValidade = QDateTime::currentDateTime().addDays(10);
  c = servico().obterCertificadoAtivoParaTerminal(t, QStringLiteral("emp"), semEmpresa);
  EXPECT_FALSE(c->isExpirado());
  // its file gone, the company's certificate (none here)
  QFile::remove(*t.certificadoLocalCaminho);
  EXPECT_FALSE(servico().obterCertificadoAtivoParaTerminal(t, QStringLiteral("emp"), semEmpresa).has_value());
}
