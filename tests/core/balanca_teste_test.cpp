/*
 * Runs the scale service's staged communication test against ports opened by a helper, a path that
 * does not exist, a blank name and the simulator, then checks the protocol parsers on raw bytes.
 * The service tests build a terminal record, hand it to the singleton and read the outcome from
 * the progress object it returns: result type, stages and log. The singleton is shared, so a test
 * that left it busy would have the next one refused. Only the cancelling test needs a second
 * thread, since the call returns when the communication test is over.
 */
#include "services/hardware/balanca/balanca_protocolos.h"
#include "services/hardware/balanca/balanca_service.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "support/pty_balanca.h"

#include <atomic>
#include <thread>

namespace {

// The default timeout is tied to the silent-scale test, which expects "500ms" in the failure text.
ComputadorModel terminalDaBalanca(const QString& porta, const QString& protocolo = QStringLiteral("TOLEDO_PRT1"),
                                  int timeoutMs = 500) {
  ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa 01"));
  c.balancaHabilitada = true;
  c.balancaPorta = porta;
  c.balancaProtocolo = protocolo;
  c.balancaTimeoutMs = timeoutMs;
  return c;
}

// Checks the shape of a run that stopped: with 5 and falhou, stages 1 to 5 are done, 6 failed and
// the later ones never ran.
void esperarEtapas(const BalancaProgressoTeste& p, int ultimaConcluida, BalancaEtapaStatus statusDaSeguinte) {
  for (const BalancaEtapaTeste& e : p.etapas) {
    if (e.numero <= ultimaConcluida) {
      EXPECT_EQ(e.status, BalancaEtapaStatus::concluida) << e.numero;
    } else if (e.numero == ultimaConcluida + 1) {
      EXPECT_EQ(e.status, statusDaSeguinte) << e.numero;
    } else {
      EXPECT_EQ(e.status, BalancaEtapaStatus::naoExecutado) << e.numero;
      EXPECT_EQ(e.detalhe.toStdString(), "Não executado");
    }
  }
}

}  // namespace

TEST(BalancaTesteTest, SilentScaleEndsWaitingForTheAnswer) {
  PtyBalanca pty;
  // Without the port the run would end as portaNaoEncontrada and say nothing about a silent scale.
  ASSERT_TRUE(QFileInfo::exists(pty.porta));
  QList<BalancaProgressoTeste> relatos;
  const auto fim = BalancaService::instance().testarComunicacaoComEtapas(
      terminalDaBalanca(pty.porta), [&](const BalancaProgressoTeste& p) { relatos.append(p); });
  EXPECT_EQ(fim.tipoResultado, BalancaResultadoTipo::semResposta);
  EXPECT_FALSE(fim.emAndamento);
  esperarEtapas(fim, 5, BalancaEtapaStatus::falhou);
  EXPECT_EQ(fim.etapa(BalancaEtapaId::aguardandoResposta).detalhe.toStdString(),
            "A balança não respondeu dentro de 500ms.");
  ASSERT_FALSE(relatos.isEmpty());
  EXPECT_TRUE(relatos.first().emAndamento);
  EXPECT_FALSE(BalancaService::instance().ocupado());
}

TEST(BalancaTesteTest, AnsweringScaleGivesTheWeight) {
  // answers the ENQ with STX "01264" ETX
  PtyBalanca pty("head -c1 >/dev/null\nprintf '\\00201264\\003'\nsleep 1\n");
  // The script reads one byte before it prints, so the reply cannot come ahead of the request.
  const auto fim =
      BalancaService::instance().testarComunicacaoComEtapas(terminalDaBalanca(pty.porta, "TOLEDO_PRT1", 2000));
  EXPECT_EQ(fim.tipoResultado, BalancaResultadoTipo::sucesso);
  EXPECT_TRUE(fim.isSucesso());
  ASSERT_TRUE(fim.resultadoLeitura.has_value());
  // The five digits are grams: 01264 is 1264 g, shown with a decimal comma.
  EXPECT_EQ(fim.resultadoLeitura->pesoFormatado().toStdString(), "1,264 kg");
  EXPECT_TRUE(fim.tempoRespostaMs.has_value());
  // the log shows the bytes as they went and came
  QStringList comandos, respostas;
  // A command carries its bytes in the text, a reply in the detail, so each level is read from its
  // own field.
  for (const BalancaLogEvento& l : fim.logs) {
    if (l.nivel == BalancaLogLevel::comando) comandos << l.texto;
    if (l.nivel == BalancaLogLevel::resposta) respostas << l.detalhe.value_or(QString());
  }
  EXPECT_EQ(comandos, QStringList{QStringLiteral("Enviando comando para balança: [05]")});
  EXPECT_EQ(respostas, QStringList{QStringLiteral("02 30 31 32 36 34 03")});
}

TEST(BalancaTesteTest, CancellingFreesThePortAndASecondTestIsRefusedMeanwhile) {
  PtyBalanca pty;
  // Atomic because the callback sets it while this thread polls it; fim needs no such care, being
  // read after the join.
  std::atomic<bool> aguardando{false};
  BalancaProgressoTeste fim;
  std::thread teste([&] {
    fim = BalancaService::instance().testarComunicacaoComEtapas(
        terminalDaBalanca(pty.porta, "TOLEDO_PRT1", 10000), [&](const BalancaProgressoTeste& p) {
          if (p.etapa(BalancaEtapaId::aguardandoResposta).status == BalancaEtapaStatus::emAndamento) aguardando = true;
        });
  });
  // Waits at most 200 x 10 ms = 2 s, well inside the 10 s timeout, so the first test is still
  // waiting when the second is tried.
  for (int i = 0; i < 200 && !aguardando; ++i) QThread::msleep(10);
  ASSERT_TRUE(aguardando);

  // The simulator needs no serial port, so the refusal comes from the service being busy and not
  // from this port being open.
  const auto recusado = BalancaService::instance().testarComunicacaoComEtapas(terminalDaBalanca("SIMULADOR"));
  EXPECT_EQ(recusado.tipoResultado, BalancaResultadoTipo::portaOcupada);

  BalancaService::instance().cancelarOperacao();
  // Checked with no pause: the service and the port must be free by the time cancelarOperacao
  // returns.
  EXPECT_FALSE(BalancaService::instance().ocupado());
  QSerialPort outra;
  outra.setPortName(pty.porta);
  EXPECT_TRUE(outra.open(QIODevice::ReadWrite)) << outra.errorString().toStdString();
  outra.close();
  teste.join();
  EXPECT_EQ(fim.tipoResultado, BalancaResultadoTipo::cancelado);
  EXPECT_TRUE(fim.cancelado);
}

TEST(BalancaTesteTest, MissingPortSimulatorAndBlankPort) {
  const auto semPorta =
      BalancaService::instance().testarComunicacaoComEtapas(terminalDaBalanca("/dev/nao-existe-balanca"));
  EXPECT_EQ(semPorta.tipoResultado, BalancaResultadoTipo::portaNaoEncontrada);
  // Stage 1 still passes with a missing path; stage 2 is the one that fails.
  esperarEtapas(semPorta, 1, BalancaEtapaStatus::falhou);

  const auto branco = BalancaService::instance().testarComunicacaoComEtapas(terminalDaBalanca("   "));
  EXPECT_EQ(branco.mensagemFalhaTitulo.value_or("").toStdString(), "Porta não selecionada");

  const auto simulador = BalancaService::instance().testarComunicacaoComEtapas(terminalDaBalanca("simulador"));
  EXPECT_TRUE(simulador.isSucesso());
  // The simulator's weight stays readable from the singleton after the run; an absent reading
  // would become 0 and fail here.
  EXPECT_EQ(BalancaService::instance().ultimaLeitura().value_or(BalancaLeituraResultado{}).pesoKg.value_or(0), 1.264);
}

TEST(BalancaTesteTest, ProtocolFrames) {
  struct Caso {
    const char* protocolo;
    QByteArray dados;
    std::optional<BalancaStatus> status;  // none: not a frame of the protocol
    double peso;
  };
  // The Toledo frames carry grams or a repeated letter in place of digits, while the text
  // protocols carry kilograms with a comma or a point.
  const Caso casos[] = {
      {"TOLEDO_PRT1",
       QByteArray("\x02"
                  "01264"
                  "\x03"),
       BalancaStatus::estavel, 1.264},
      {"TOLEDO_PRT1",
       QByteArray("\x02"
                  "00000"
                  "\x03"),
       BalancaStatus::zero, 0},
      {"TOLEDO_PRT1",
       QByteArray("\x02"
                  "IIIII"
                  "\x03"),
       BalancaStatus::instavel, 0},
      {"TOLEDO_PRT1",
       QByteArray("\x02"
                  "SSSSS"
                  "\x03"),
       BalancaStatus::sobrecarga, 0},
      {"TOLEDO_PRT1", QByteArray("lixo sem quadro"), std::nullopt, 0},
      {"GENERICO_ASCII", QByteArray("PESO: 2,500 kg\r\n"), BalancaStatus::estavel, 2.5},
      {"URANO_POP", QByteArray("  -0.120"), BalancaStatus::negativo, -0.12},
  };
  for (const Caso& c : casos) {
    const auto r = BalancaProtocolRegistry::porCodigo(c.protocolo).interpretar(c.dados);
    // Stops before the dereference of c.status below when only one side has a value.
    ASSERT_EQ(r.has_value(), c.status.has_value()) << c.dados.toStdString();
    if (!r) continue;
    EXPECT_EQ(r->status, *c.status) << c.dados.toStdString();
    EXPECT_DOUBLE_EQ(r->pesoKg.value_or(0), c.peso) << c.dados.toStdString();
  }
}
