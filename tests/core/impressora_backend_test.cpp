/*
 * Checks raw printing from two sides: the CUPS backend pointed at a socket that doesn't exist, and
 * the service's test page sent through a fake that records jobs. The fake is the current backend
 * while the handle from instalar lives, and ImpressaoService reaches it without being told. The
 * CUPS server name is library state that outlasts a call, so the first test resets it at the end.
 */
#include "platform/impressoras/impressora_backend.h"
#include "doubles/impressora_fake.h"
#include "services/printing/impressao_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cups/cups.h>

// A spooler that cannot be reached must give a failure, never a job taken as printed.
TEST(ImpressoraBackendTest, UnreachableSpoolerIsAFailure) {
  QTemporaryDir dir;
  const QByteArray socket = dir.filePath(QStringLiteral("sem-cups.sock")).toUtf8();
  cupsSetServer(socket.constData());
  auto cups = criarImpressoraBackendCups();
  // The explicit length is needed because the command contains a zero byte, where a plain C string
  // would end.
  const auto r = cups->imprimirRaw(QStringLiteral("Termica"), QByteArray("\x1b\x70\x00\x19\xfa", 5),
                                   QStringLiteral("gaveta"), std::chrono::milliseconds(500));
  EXPECT_FALSE(r.aceito());
  EXPECT_EQ(r.jobId, 0);
  EXPECT_FALSE(r.mensagem.isEmpty());
  EXPECT_TRUE(cups->listarImpressoras().isEmpty());
  cupsSetServer(nullptr);
}

TEST(ImpressoraBackendTest, FakeCapturesJobsAndResolvesTheDefault) {
  {
    auto fake = ImpressoraFake::instalar();
    const auto r = ImpressoraBackend::atual()->imprimirRaw(QStringLiteral("Padrão do Windows"), "abc", "t");
    EXPECT_TRUE(r.sucesso());
    ASSERT_EQ(fake->jobs().size(), 1);
    EXPECT_EQ(fake->jobs().first().impressora, "Termica-80mm");
    fake->padrao.reset();
    // With no default printer left, an empty name can't be resolved and the job is refused.
    EXPECT_FALSE(ImpressoraBackend::atual()->imprimirRaw(QString(), "abc", "t").aceito());
  }
  EXPECT_EQ(dynamic_cast<ImpressoraFake*>(ImpressoraBackend::atual().get()), nullptr);
}

TEST(ImpressoraBackendTest, TestPageGoesRawToTheChosenPrinter) {
  auto fake = ImpressoraFake::instalar();
  auto& impressao = ImpressaoService::instance();
  EXPECT_EQ(impressao.listarImpressorasDisponiveis(),
            QStringList({ImpressoraBackend::nomePadraoSistema(), "Termica-80mm", "Laser-A4"}));

  EXPECT_TRUE(impressao.imprimirTesteConfiguracao("Laser-A4", "58mm", true).sucesso());
  EXPECT_TRUE(impressao.imprimirTesteConfiguracao(QStringLiteral("Padrão do Windows"), "80mm", false).sucesso());
  fake->proximaSituacao = ResultadoImpressaoRaw::Situacao::falhou;
  EXPECT_FALSE(impressao.imprimirTesteConfiguracao("Laser-A4", "80mm", false).sucesso());
  EXPECT_FALSE(impressao.imprimirTesteConfiguracao("Inexistente", "80mm", false).aceito());

  const auto jobs = fake->jobs();
  // Four calls, three jobs: the one told to fail was still recorded, while the unknown printer was
  // refused before that.
  ASSERT_EQ(jobs.size(), 3);
  EXPECT_EQ(jobs[0].impressora, "Laser-A4");
  EXPECT_TRUE(jobs[0].dados.startsWith("\x1b\x40"));
  // The cut command closes the page only when the last argument is true; the second job, sent with
  // false, must not contain it.
  EXPECT_TRUE(jobs[0].dados.endsWith(QByteArray("\x1d\x56\x42\x00", 4)));
  EXPECT_TRUE(jobs[0].dados.contains(QByteArray("P\xb5GINA DE TESTE")));  // CP850
  EXPECT_EQ(jobs[1].impressora, "Termica-80mm");
  EXPECT_FALSE(jobs[1].dados.contains(QByteArray("\x1d\x56", 2)));
}
