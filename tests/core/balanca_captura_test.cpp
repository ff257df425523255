// The counter's weighing over a serial line: a socat pseudo-terminal pair with a scale
// played by a shell script on the far end.
#include "services/hardware/balanca/balanca_service.h"
#include "services/hardware/balanca/leitor_balanca_serial.h"
#include "services/hardware/balanca/porta_serial_balanca.h"

#include <QProcess>
#include <QSerialPort>
#include <QTest>

#include <gtest/gtest.h>

#include "support/pty_balanca.h"
#include "support/qtry_gtest.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// A terminal with the scale switched on. The short default timeout keeps the silent-scale case
// quick; tests whose scale answers late, or that inspect the port meanwhile, pass a longer one.
ComputadorModel terminalCaptura(const QString& porta, const QString& protocolo = QStringLiteral("TOLEDO_PRT1"),
                                  int timeoutMs = 800) {
  ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa 01"));
  c.balancaHabilitada = true;
  c.balancaPorta = porta;
  c.balancaProtocolo = protocolo;
  c.balancaTimeoutMs = timeoutMs;
  return c;
}

// Records the progress reports in three parallel lists, where the same index means the same step.
// Hand it over by std::ref or through a lambda: a std::function stores a copy of its target, and
// the steps would land in that copy while the test's lists stay empty.
struct PassosCaptura {
  QList<BalancaPdvEtapa> etapas;
  QStringList textos;
  QStringList detalhes;
  void operator()(const BalancaPdvCapturaProgresso& p) {
    etapas << p.etapa;
    textos << p.texto;
    detalhes << p.detalhe;
  }
};

using EtapaPdv = BalancaPdvEtapa;

// Waits for the service's answer through the event loop; fails the test when none comes.
std::optional<BalancaLeituraResultado> capturarPeloServico(const ComputadorModel& t, PassosCaptura& passos) {
  // Stays empty until the final callback writes it, so callers must assert the returned optional
  // before they read through it.
  std::optional<BalancaLeituraResultado> fim;
  BalancaService::instance().capturarPesoComEtapas(
      t, [&](const BalancaPdvCapturaProgresso& p) { passos(p); }, [&](const BalancaLeituraResultado& r) { fim = r; });
  QTRY_VERIFY_WITH_TIMEOUT(fim.has_value(), 8000);
  return fim;
}

// The service is one instance for the whole process. Each test therefore starts from a reset, and
// afterwards a capture still under way is cancelled before the state is reset again.
class BalancaCapturaTest : public ::testing::Test {
 protected:
  void SetUp() override { BalancaService::instance().reiniciarParaTestes(); }
  void TearDown() override {
    BalancaService::instance().cancelarOperacao();
    BalancaService::instance().reiniciarParaTestes();
  }
};

}  // namespace

TEST_F(BalancaCapturaTest, TheSimulatorWeighsOnceThroughTheService) {
  PassosCaptura passos;
  // The padded, lower-case name checks that the simulator is recognised regardless of spaces and
  // case; other tests write it in capitals.
  const auto r = capturarPeloServico(terminalCaptura(QStringLiteral(" simulador ")), passos);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, BalancaStatus::estavel);
  // A missing weight becomes 0 and fails the comparison, instead of an empty optional being read.
  EXPECT_DOUBLE_EQ(r->pesoKg.value_or(0), 1.264);
  // The first step, comunicando, belongs to the service. The tests that call the reader directly
  // see lists that begin with aguardandoPeso.
  EXPECT_EQ(passos.etapas, (QList<EtapaPdv>{EtapaPdv::comunicando, EtapaPdv::aguardandoPeso, EtapaPdv::pesoCapturado}));
  EXPECT_EQ(passos.textos, (QStringList{"Comunicando com a balança...", "Coloque o produto na balança.",
                                        "Leitura estável."}));
  ASSERT_TRUE(BalancaService::instance().ultimaLeitura());
  EXPECT_DOUBLE_EQ(BalancaService::instance().ultimaLeitura()->pesoKg.value_or(0), 1.264);
  EXPECT_FALSE(BalancaService::instance().ocupado());
}

TEST_F(BalancaCapturaTest, AStableReplyUsesTheTerminalsLineSettings) {
  // records the request, then answers 2,500 kg
  PtyBalanca pty("head -c1 > pedido\nprintf '\\00202500\\003'\nsleep 3\n");
  auto t = terminalCaptura(pty.porta, "TOLEDO_PRT1", 2000);
  // a Linux pseudo-terminal holds only 8-bit characters without parity: those are asked for,
  // the speed and the stop bits differ from the defaults
  t.balancaBaudRate = 4800;
  t.balancaDataBits = 8;
  t.balancaParidade = QStringLiteral("NONE");
  t.balancaStopBits = 2;
  // a descriptor of our own on the same terminal, opened before the reader locks it, lets
  // stty read the settings the reader applied
  const int fd = ::open(pty.porta.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  QString stty;
  PassosCaptura passos;
  // The reader takes its pause as a function, so a test can skip the waiting or record it.
  LeitorBalancaSerial leitor([](int) {});
  std::atomic<bool> cancelado{false};
  const auto r = leitor.capturar(
      t,
      [&](const BalancaPdvCapturaProgresso& p) {
        passos(p);
        // At this step the port is open with its settings applied, and the reader is held inside
        // this callback, so stty sees the line as the capture uses it.
        if (p.etapa != EtapaPdv::aguardandoPeso) return;
        QProcess proc;
        // Runs in the child between fork and exec. stty reports on the terminal at its standard
        // input, so the descriptor is moved to 0.
        proc.setChildProcessModifier([fd] { ::dup2(fd, 0); });
        proc.start(QStringLiteral("stty"), {QStringLiteral("-a")});
        proc.waitForFinished(3000);
        stty = QString::fromLocal8Bit(proc.readAllStandardOutput() + proc.readAllStandardError());
      },
      cancelado);
  ::close(fd);
  EXPECT_EQ(r.status, BalancaStatus::estavel);
  // The shell's printf takes at most three octal digits after a backslash, so the script sends
  // byte 2, the text 02500 and byte 3. The last three digits are the decimals: 02500 is 2.500 kg.
  EXPECT_DOUBLE_EQ(r.pesoKg.value_or(0), 2.5);
  EXPECT_EQ(passos.etapas, (QList<EtapaPdv>{EtapaPdv::aguardandoPeso, EtapaPdv::pesoCapturado}));
  EXPECT_EQ(pty.arquivo("pedido"), QByteArray("\x05"));
  // The space before cstopb matters: stty prints -cstopb when the flag is off, which the bare word
  // would match as well. With the space, only two stop bits pass.
  for (const char* esperado : {"speed 4800 baud", " cs8", "-parenb", " cstopb"})
    EXPECT_TRUE(stty.contains(QLatin1String(esperado))) << esperado << "\n" << stty.toStdString();
}

TEST_F(BalancaCapturaTest, RepliesThatEndTheCapture) {
  struct Caso {
    const char* nome;
    QByteArray roteiro;
    const char* protocolo;
    BalancaStatus status;
    QList<EtapaPdv> etapas;
    // Milliseconds the reader asked to wait between requests; the test's function notes them and
    // returns at once.
    QList<int> pausas;
    QByteArray recebido;  // what the scale got, in the file "pedidos"
  };
  // Each request byte is answered with IIIII in place of digits, which the reader takes as a
  // weight still moving.
  const QByteArray instavel4 =
      "for i in 1 2 3 4; do head -c1 >> pedidos; printf '\\002IIIII\\003'; done\nsleep 3\n";
  // An unsettled reply is asked again after 200 ms, up to four requests. Four moving replies thus
  // give four stability steps but three pauses, as nothing is waited for after the last. Silence
  // is not retried: one request, then failure. An empty plate is a completed weighing with its own
  // status, so it ends in pesoCapturado and not in falha.
  const Caso casos[] = {
      {"moving four times", instavel4, "TOLEDO_PRT1", BalancaStatus::instavel,
       {EtapaPdv::aguardandoPeso, EtapaPdv::verificandoEstabilidade, EtapaPdv::verificandoEstabilidade, EtapaPdv::verificandoEstabilidade,
        EtapaPdv::verificandoEstabilidade, EtapaPdv::falha},
       {200, 200, 200}, QByteArray(4, '\x05')},
      {"moving, then settled", "head -c1 >> pedidos; printf '\\002IIIII\\003'\nhead -c1 >> pedidos; "
       "printf '\\00200755\\003'\nsleep 3\n", "TOLEDO_PRT1", BalancaStatus::estavel,
       {EtapaPdv::aguardandoPeso, EtapaPdv::verificandoEstabilidade, EtapaPdv::pesoCapturado}, {200}, QByteArray(2, '\x05')},
      {"empty plate", "head -c1 >> pedidos; printf '\\00200000\\003'\nsleep 3\n", "TOLEDO_PRT1",
       BalancaStatus::zero, {EtapaPdv::aguardandoPeso, EtapaPdv::pesoCapturado}, {}, QByteArray(1, '\x05')},
      {"silent scale", "head -c1 >> pedidos\nsleep 3\n", "TOLEDO_PRT1", BalancaStatus::semResposta,
       {EtapaPdv::aguardandoPeso, EtapaPdv::falha}, {}, QByteArray(1, '\x05')},
      // a streaming scale is only listened to
      {"continuous", "cat >> pedidos &\nwhile :; do printf '\\00201000\\003'; sleep 0.2; done\n", "TOLEDO_CONTINUO",
       BalancaStatus::estavel, {EtapaPdv::aguardandoPeso, EtapaPdv::pesoCapturado}, {}, QByteArray()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    PtyBalanca pty(c.roteiro);
    QList<int> pausas;
    LeitorBalancaSerial leitor([&](int ms) { pausas << ms; });
    std::atomic<bool> cancelado{false};
    PassosCaptura passos;
    // std::ref keeps the reader writing into this recorder and not into a copy of it.
    const auto r = leitor.capturar(terminalCaptura(pty.porta, c.protocolo), std::ref(passos), cancelado);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(passos.etapas, c.etapas);
    EXPECT_EQ(pausas, c.pausas);
    // On failure the final step must show the user the same text that the result carries, both as
    // its text and as its detail.
    if (c.etapas.last() == EtapaPdv::falha) {
      EXPECT_EQ(passos.textos.last(), r.mensagem);
      EXPECT_EQ(passos.detalhes.last(), r.mensagem);
      EXPECT_FALSE(r.pesoKg.has_value()) << "a failed weighing carries no weight";
    }
    QThread::msleep(100);  // the scale's last bytes reach its file
    EXPECT_EQ(pty.arquivo("pedidos"), c.recebido);
  }
}

TEST_F(BalancaCapturaTest, ASecondCaptureDuringTheFirstIsRefusedAndTheFirstGoesOn) {
  // The scale holds its answer back for 0.6 s after the request, so the first capture is still
  // open when the second one is asked for. The 3000 ms timeout below leaves room for that delay.
  PtyBalanca pty("head -c1 >/dev/null\nsleep 0.6\nprintf '\\00201264\\003'\nsleep 3\n");
  std::optional<BalancaLeituraResultado> primeira;
  BalancaService::instance().capturarPesoComEtapas(terminalCaptura(pty.porta, "TOLEDO_PRT1", 3000), {},
                                                   [&](const BalancaLeituraResultado& r) { primeira = r; });
  PassosCaptura passos;
  std::optional<BalancaLeituraResultado> segunda;
  // The second request goes to the simulator, which needs no serial port. What refuses it is
  // therefore the service being busy, not the port being taken.
  BalancaService::instance().capturarPesoComEtapas(
      terminalCaptura(QStringLiteral("SIMULADOR")), std::ref(passos),
      [&](const BalancaLeituraResultado& r) { segunda = r; });
  // The refusal is delivered inside the call itself, as no event loop has run between the request
  // and this check.
  ASSERT_TRUE(segunda.has_value()) << "refused at once";
  EXPECT_EQ(segunda->status, BalancaStatus::erroComunicacao);
  EXPECT_EQ(segunda->mensagem, "Uma leitura de balança já está em processamento.");
  // The refused request still reports comunicando, but no falha step follows; the caller learns of
  // the refusal from the result alone.
  EXPECT_EQ(passos.etapas, QList<EtapaPdv>{EtapaPdv::comunicando});
  // neither is the diagnostic test let in meanwhile
  EXPECT_EQ(BalancaService::instance().testarComunicacaoComEtapas(terminalCaptura("SIMULADOR")).tipoResultado,
            BalancaResultadoTipo::portaOcupada);
  // Only now does the event loop run and bring the first answer: 01264, read as 1.264 kg.
  QTRY_VERIFY_WITH_TIMEOUT(primeira.has_value(), 5000);
  EXPECT_DOUBLE_EQ(primeira->pesoKg.value_or(0), 1.264);
  EXPECT_DOUBLE_EQ(BalancaService::instance().ultimaLeitura()->pesoKg.value_or(0), 1.264);
}

TEST_F(BalancaCapturaTest, SettingsAndPortsThatStopTheCaptureEarly) {
  PtyBalanca pty;
  // Stays open through the loop below, which the busy-port case relies on. Declared after pty, it
  // is closed before the terminal goes away.
  QSerialPort dono;  // another program holds the port
  dono.setPortName(pty.porta);
  ASSERT_TRUE(dono.open(QIODevice::ReadWrite));

  // Uses the simulator, a port that would answer, so that only the switched-off flag can stop this
  // capture.
  auto desligada = terminalCaptura("SIMULADOR");
  desligada.balancaHabilitada = false;
  struct Caso {
    ComputadorModel terminal;
    BalancaStatus status;
    const char* mensagem;  // contained in the reading's text
    QList<EtapaPdv> etapas;
    const char* detalhe;  // of the last step; null: the message
  };
  // The first two cases are refused on the settings alone, so comunicando never appears. A missing
  // port and a busy one share the status portaNaoEncontrada; only the message tells them apart.
  const Caso casos[] = {
      {desligada, BalancaStatus::desconectada, "Balança não habilitada neste terminal.", {EtapaPdv::falha},
       "Balança desativada."},
      {terminalCaptura("  "), BalancaStatus::portaNaoEncontrada, "Porta COM não configurada.", {EtapaPdv::falha},
       "Porta não selecionada."},
      {terminalCaptura("/dev/nao-existe-balanca"), BalancaStatus::portaNaoEncontrada,
       "Porta /dev/nao-existe-balanca não encontrada", {EtapaPdv::comunicando, EtapaPdv::falha}, nullptr},
      {terminalCaptura(pty.porta), BalancaStatus::portaNaoEncontrada, "ocupada e travada por outro aplicativo",
       {EtapaPdv::comunicando, EtapaPdv::falha}, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // SetUp runs once per test, not once per case, so without this reset a reading kept from an
    // earlier case could still be there for the check on ultimaLeitura.
    BalancaService::instance().reiniciarParaTestes();
    PassosCaptura passos;
    const auto r = capturarPeloServico(c.terminal, passos);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_TRUE(r->mensagem.contains(QString::fromUtf8(c.mensagem))) << r->mensagem.toStdString();
    EXPECT_EQ(passos.etapas, c.etapas);
    EXPECT_EQ(passos.detalhes.last(), c.detalhe ? QString::fromUtf8(c.detalhe) : r->mensagem);
    EXPECT_FALSE(BalancaService::instance().ocupado());
    if (c.etapas.size() == 1) {
      EXPECT_FALSE(BalancaService::instance().ultimaLeitura()) << "refused before the port";
    }
  }
}

// Data bits end up as 7 or 8 and the opening timeout between 200 and 10000 ms; a value outside
// moves to the nearer limit, so 5 bits become 7 and 50 ms become 200.
TEST(PortaSerialBalancaTest, LineSettingsAreClampedAsTheDriverTakesThem) {
  EXPECT_EQ(PortaSerialBalanca::dataBitsAplicados(5), 7);
  EXPECT_EQ(PortaSerialBalanca::dataBitsAplicados(9), 8);
  EXPECT_EQ(PortaSerialBalanca::timeoutAbertura(50), 200);
  EXPECT_EQ(PortaSerialBalanca::timeoutAbertura(60000), 10000);
  // Parity is accepted in English and Portuguese and in either case. A word outside both sets,
  // such as MARK, or an empty text means no parity.
  const std::pair<const char*, QSerialPort::Parity> paridades[] = {
      {"ODD", QSerialPort::OddParity},   {"impar", QSerialPort::OddParity}, {"EVEN", QSerialPort::EvenParity},
      {"PAR", QSerialPort::EvenParity},  {"NONE", QSerialPort::NoParity},   {"MARK", QSerialPort::NoParity},
      {"", QSerialPort::NoParity},
  };
  for (const auto& [texto, esperada] : paridades) EXPECT_EQ(PortaSerialBalanca::paridadeAplicada(texto), esperada) << texto;
  // COM names are trimmed and put in capitals. A device path keeps its case, since Linux file
  // names are case-sensitive and /DEV/TTYUSB0 would be another file.
  EXPECT_EQ(PortaSerialBalanca::normalizarNome(" com3 "), "COM3");
  EXPECT_EQ(PortaSerialBalanca::normalizarNome("/dev/ttyUSB0"), "/dev/ttyUSB0");
}
