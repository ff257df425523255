// HttpFetch::sendApart(): the request performed by the balcora-http program gives what send() gives
// in this process, and whatever goes wrong with the program, the request is still made here.
#include <gtest/gtest.h>

#include <httplib.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/http_fetch.h"
#include "platform/http_fetch_canal.h"
#include "support/biblioteca_carregada.h"
#include "test_paths.h"

namespace {

// The program as built in the build tree; the macro is a string literal that is joined to the rest
// of the path at compile time.
const QString kPrograma = QStringLiteral(BALCORA_BINARY_DIR "/data/balcora-http");

// The peer on 127.0.0.1: a body with every byte value, a 404, an echo of what a POST sent, a body
// larger than the callers' limit, an answer slower than their time limit.
class ServidorTeste {
 public:
  // Returns only once the server is running, so a test can send its first request right away. Each
  // handler adds to pedidos_, which lets a test prove that a request did or didn't arrive.
  ServidorTeste() {
    srv_.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++pedidos_;
      // All 256 byte values, zero included, so a body handled as text or as a C string on its way
      // between the processes would differ.
      std::string corpo;
      for (int i = 0; i < 256; ++i) corpo.push_back(static_cast<char>(i));
      res.set_content(corpo, "application/octet-stream");
    });
    srv_.Get("/nada", [this](const httplib::Request&, httplib::Response& res) {
      ++pedidos_;
      res.status = 404;
      res.set_content("não há", "text/plain; charset=utf-8");
    });
    // The reply carries the method, two headers and the body as received, so comparing two replies
    // also compares what was sent.
    const auto eco = [this](const httplib::Request& req, httplib::Response& res) {
      ++pedidos_;
      res.status = 201;
      res.set_content(req.method + "|" + req.get_header_value("Content-Type") + "|" +
                          req.get_header_value("X-Terminal") + "|" + req.body,
                      "text/plain");
    };
    srv_.Post("/eco", eco);
    srv_.Put("/eco", eco);
    srv_.Get("/grande", [this](const httplib::Request&, httplib::Response& res) {
      ++pedidos_;
      // 5000 bytes, to be tried against limits of 1000 and of exactly 5000.
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    srv_.Get("/lento", [this](const httplib::Request&, httplib::Response& res) {
      ++pedidos_;
      // Four times the 300 ms limit of the request that uses it.
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      res.set_content("tarde", "text/plain");
    });
    // Bound before the thread starts, so porta_ is final by the time url() reads it. A free port
    // chosen by the system avoids clashes with other running tests.
    porta_ = srv_.bind_to_any_port("127.0.0.1");
    t_ = std::thread([this] { srv_.listen_after_bind(); });
    while (!srv_.is_running()) std::this_thread::yield();
  }
  ~ServidorTeste() {
    // stop() makes the listening thread return so that it can be joined. Destroying a thread not
    // yet joined would end the program, and the handlers use pedidos_, which is destroyed before
    // the server.
    srv_.stop();
    t_.join();
  }
  QString url(const char* caminho) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(porta_).arg(caminho); }
  int pedidos() const { return pedidos_.load(); }

 private:
  httplib::Server srv_;
  int porta_ = 0;
  std::thread t_;
  // Atomic because the server's threads add to it while the test thread reads it.
  std::atomic<int> pedidos_{0};
};

// a port nothing listens on: bound for a moment, never listened on
int portaFechada() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the system to choose one, which getsockname() then reports.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  ::close(fd);
  return ok ? ntohs(a.sin_port) : 0;
}

// Compares all four fields, so a failure must carry the same error text and timeout flag on both
// paths.
void esperarIgual(const HttpFetch::Result& aParte, const HttpFetch::Result& aqui) {
  EXPECT_EQ(aParte.status, aqui.status);
  EXPECT_EQ(aParte.body, aqui.body);
  EXPECT_EQ(aParte.error, aqui.error);
  EXPECT_EQ(aParte.timedOut, aqui.timedOut);
}

// A shell script standing in for the program.
QString script(const QTemporaryDir& dir, const QString& nome, const QByteArray& corpo) {
  const QString caminho = dir.filePath(nome);
  QFile f(caminho);
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n" + corpo + "\n");
  // Closing writes out the buffered text, which has to be there before the script is run.
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return caminho;
}

class HttpFetchAParte : public ::testing::Test {
 protected:
  void SetUp() override { HttpFetch::definirProgramaAParteParaTestes(kPrograma); }
  // The program path outlives the test, so one that put in a script would otherwise leave a path
  // into its deleted temporary directory.
  void TearDown() override { HttpFetch::definirProgramaAParteParaTestes(kPrograma); }
  ServidorTeste servidor_;
};

TEST_F(HttpFetchAParte, DaOMesmoResultadoQueNoProprioProcesso) {
  // Without the program, sendApart() makes the request in this process, and the comparisons below
  // would pass without testing anything.
  ASSERT_TRUE(QFileInfo::exists(kPrograma)) << kPrograma.toStdString();
  const QString recusada = QStringLiteral("http://127.0.0.1:%1/x").arg(portaFechada());
  struct Caso {
    const char* nome;
    HttpFetch::Request pedido;
    long statusEsperado;
    bool timedOut = false;
  };
  // After the address come the method, headers, time limit in ms, size limit, form body and JSON
  // body. A size limit of 0 means none. The form row gives no method and still reaches the POST
  // handler, and "put" works in lower case. A body over its limit yields status 0, while one of
  // exactly 5000 bytes is accepted.
  const Caso casos[] = {
      {"200 com corpo binário", {servidor_.url("/ok"), {}, {}, 5000, 0, std::nullopt, std::nullopt}, 200},
      {"404", {servidor_.url("/nada"), "GET", {}, 5000, 0, std::nullopt, std::nullopt}, 404},
      {"POST de JSON com cabeçalho",
       {servidor_.url("/eco"),
        "POST",
        {{"X-Terminal", "T-01 ção"}},
        5000,
        0,
        std::nullopt,
        QByteArray("{\"a\":1,\"b\":\"\xc3\xa7\"}")},
       201},
      {"PUT de JSON com tipo próprio",
       {servidor_.url("/eco"),
        "put",
        {{"Content-Type", "application/vnd.teste+json"}},
        5000,
        0,
        std::nullopt,
        QByteArray("[]")},
       201},
      {"POST de formulário", {servidor_.url("/eco"), {}, {}, 5000, 0, QByteArray("a=1&b=%C3%A7"), std::nullopt}, 201},
      {"POST vazio", {servidor_.url("/eco"), "POST", {}, 5000, 0, std::nullopt, std::nullopt}, 201},
      {"corpo acima do limite", {servidor_.url("/grande"), {}, {}, 5000, 1000, std::nullopt, std::nullopt}, 0},
      {"corpo no limite", {servidor_.url("/grande"), {}, {}, 5000, 5000, std::nullopt, std::nullopt}, 200},
      {"tempo esgotado", {servidor_.url("/lento"), {}, {}, 300, 0, std::nullopt, std::nullopt}, 0, true},
      {"porta recusada", {recusada, {}, {}, 5000, 0, std::nullopt, std::nullopt}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const HttpFetch::Result aqui = HttpFetch::send(c.pedido);
    const HttpFetch::Result aParte = HttpFetch::sendApart(c.pedido);
    // Checks the in-process result against fixed values as well, so two results that are wrong in
    // the same way don't pass as equal.
    EXPECT_EQ(aqui.status, c.statusEsperado) << aqui.error.toStdString();
    EXPECT_EQ(aqui.timedOut, c.timedOut);
    esperarIgual(aParte, aqui);
  }
}

TEST_F(HttpFetchAParte, OPedidoSaiDoProgramaENaoDesteProcesso) {
  // a proxy only the program's process is told about: an address that is never routed (a
  // documentation one) answers only through it; this process would hit the test run's dead proxy
  httplib::Server proxy;
  std::atomic<int> pelaProxy{0};
  // A client sends the full address to a proxy, so the pattern has to accept any path.
  proxy.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++pelaProxy;
    res.set_content("pela proxy", "text/plain");
  });
  const int porta = proxy.bind_to_any_port("127.0.0.1");
  std::thread t([&] { proxy.listen_after_bind(); });
  while (!proxy.is_running()) std::this_thread::yield();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The variable is set only for the command it precedes. exec replaces the shell, so the program
  // takes over its input, output and process id.
  HttpFetch::definirProgramaAParteParaTestes(
      script(dir, QStringLiteral("com-proxy"),
             "http_proxy=http://127.0.0.1:" + QByteArray::number(porta) + " exec '" + kPrograma.toUtf8() + "'"));

  HttpFetch::Request pedido;
  pedido.url = QStringLiteral("http://192.0.2.1/longe");
  pedido.timeoutMs = 5000;
  const HttpFetch::Result aParte = HttpFetch::sendApart(pedido);
  // Stopped and joined before the checks, so no handler is still running when the counter is read.
  proxy.stop();
  t.join();
  EXPECT_EQ(aParte.status, 200) << aParte.error.toStdString();
  EXPECT_EQ(aParte.body, QByteArray("pela proxy"));
  // The body shows that the proxy answered, and the count that it was asked just once.
  EXPECT_EQ(pelaProxy.load(), 1);
}

TEST_F(HttpFetchAParte, ProgramaComFalhaCaiNoProprioProcessoSemTravar) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  HttpFetch::Request pedido;
  pedido.url = servidor_.url("/ok");
  // Kept short because the script that doesn't answer is given up on only after a limit based on
  // this one.
  pedido.timeoutMs = 1000;
  const HttpFetch::Result aqui = HttpFetch::send(pedido);
  ASSERT_EQ(aqui.status, 200);
  struct Caso {
    const char* nome;
    QString programa;
  };
  // Covers a program that can't start, one that answers with something other than a whole result,
  // one that gives a good answer but exits with 1, one that dies from a signal, and one that
  // hangs. "responde lixo" reads all its input first, so its fault is the answer and not a broken
  // pipe.
  const Caso casos[] = {
      {"ausente", dir.filePath(QStringLiteral("nao-existe"))},
      {"não executável",
       [&] {
         // script() sets the execute permission, so it is taken away again here.
         const QString c = script(dir, QStringLiteral("sem-permissao"), "exit 0");
         QFile::setPermissions(c, QFile::ReadOwner | QFile::WriteOwner);
         return c;
       }()},
      {"responde lixo", script(dir, QStringLiteral("lixo"), "cat >/dev/null; echo lixo")},
      {"devolve o pedido", script(dir, QStringLiteral("eco"), "exec cat")},
      {"resposta cortada", script(dir, QStringLiteral("cortada"), "'" + kPrograma.toUtf8() + "' | head -c 20")},
      {"sai com erro", script(dir, QStringLiteral("erro"), "'" + kPrograma.toUtf8() + "'; exit 1")},
      {"cai", script(dir, QStringLiteral("cai"), "kill -SEGV $$")},
      {"não responde", script(dir, QStringLiteral("parado"), "exec sleep 60")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    HttpFetch::definirProgramaAParteParaTestes(c.programa);
    QElapsedTimer relogio;
    relogio.start();
    // Equality with the in-process result means that the fallback delivered the full answer, with
    // no trace of the program's failure in the error field.
    esperarIgual(HttpFetch::sendApart(pedido), aqui);
    // the program's limit is a little over the request's: it is killed, not waited for
    EXPECT_LT(relogio.elapsed(), 8000);
  }
}

// The program itself: anything but one whole request of its version ends it with an error before any
// request is made.
TEST_F(HttpFetchAParte, ProgramaRecusaEntradaInvalida) {
  HttpFetch::Request pedido;
  pedido.url = servidor_.url("/ok");
  // One whole request as sendApart()'s program expects it; the broken inputs below are small
  // changes to it, so each is refused for a single reason.
  const QByteArray valido = HttpFetch::Canal::gravarPedido(pedido);
  QByteArray outraVersao = valido;
  outraVersao[5] = 2;  // the version follows the 4-byte mark
  struct Caso {
    const char* nome;
    QByteArray entrada;
    bool aceita;
  };
  // One byte missing and one byte too many are both refused, and so is a well-formed message of
  // the other kind, a result in place of a request.
  const Caso casos[] = {
      {"válido", valido, true},
      {"vazio", {}, false},
      {"cortado", valido.left(valido.size() - 1), false},
      {"com sobra", valido + 'x', false},
      {"outra versão", outraVersao, false},
      {"um resultado", HttpFetch::Canal::gravarResultado({}), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The server counts over the whole test, so each case looks at the difference.
    const int antes = servidor_.pedidos();
    QProcess p;
    p.start(kPrograma, {});
    ASSERT_TRUE(p.waitForStarted(5000));
    p.write(c.entrada);
    // End of input is what tells the program that nothing more is coming; until then a cut request
    // looks like one still arriving.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    // A refusal has to be an orderly exit with an error code, not a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode() == 0, c.aceita) << p.exitCode();
    EXPECT_EQ(servidor_.pedidos() - antes, c.aceita ? 1 : 0);
    const std::optional<HttpFetch::Result> r = HttpFetch::Canal::lerResultado(p.readAllStandardOutput());
    // A refused input must leave nothing on the output that could be read as a result.
    EXPECT_EQ(r.has_value(), c.aceita);
    if (r) EXPECT_EQ(r->status, 200);
  }
}

#ifdef BALCORA_CURL_TARDIA
// A suite of its own (one process): nothing before it has loaded libcurl here.
TEST(HttpFetchAParteSemCurl, ACurlNaoEntraNesteProcesso) {
  ServidorTeste servidor;
  HttpFetch::definirProgramaAParteParaTestes(kPrograma);
  // If the library were already loaded, the checks after the request would say nothing about
  // sendApart().
  ASSERT_FALSE(bibliotecaCarregada("libcurl")) << "this test program must not link libcurl";
  HttpFetch::Request pedido;
  pedido.url = servidor.url("/ok");
  // A fallback would also give 200 here, but it would load the library and fail the next check.
  EXPECT_EQ(HttpFetch::sendApart(pedido).status, 200);
  EXPECT_FALSE(bibliotecaCarregada("libcurl"));
  EXPECT_FALSE(bibliotecaCarregada("libgnutls"));
  // the control: the same request here loads it
  EXPECT_EQ(HttpFetch::send(pedido).status, 200);
  // Shows that the probe can detect the library, which gives the negative checks their meaning. It
  // comes last because the request before it loads the library into this process.
  EXPECT_TRUE(bibliotecaCarregada("libcurl"));
}
#endif

}  // namespace
