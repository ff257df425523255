/*
 * Pins down which parts of a log text SanitizadorLog::limpar hides and which it leaves alone,
 * using a table of input and output pairs, then checks what the two loggers print. CaptureStream
 * points stdout or stderr at a temporary file, so a test logs, calls text() and compares the whole
 * output. AppLogger is expected to add a level tag and leave secrets unmasked, while Log masks the
 * text and adds no tag.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include "core/utils/app_logger.h"
#include "core/utils/log.h"
#include "core/utils/sanitizador_log.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

QString lit(const char* text) { return QString::fromUtf8(text); }

// Sends one of the process's standard streams to a file for the life of the object.
class CaptureStream {
 public:
  // Members are built in declaration order, so dir_ must stay declared before path_, which is
  // formed from it. The flush sends text buffered earlier to the real stream instead of the file.
  explicit CaptureStream(FILE* stream) : stream_(stream), path_(dir_.filePath(QStringLiteral("out.txt"))) {
    std::fflush(stream_);
    saved_ = dup(fileno(stream_));
    FILE* f = std::fopen(path_.toLocal8Bit().constData(), "w");
    dup2(fileno(f), fileno(stream_));
    // Drops only the extra descriptor; after dup2 the stream's own descriptor keeps the file open.
    std::fclose(f);
  }
  ~CaptureStream() { restore(); }

  QString text() {
    // Restoring first pushes buffered output into the file before it is read, and lets a failed
    // EXPECT print to the real stream.
    restore();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

 private:
  void restore() {
    // saved_ is -1 once restored, so the destructor does nothing after text() has run.
    if (saved_ < 0) return;
    // Must precede dup2, or buffered text would land in the real stream.
    std::fflush(stream_);
    dup2(saved_, fileno(stream_));
    close(saved_);
    saved_ = -1;
  }

  FILE* stream_;
  QTemporaryDir dir_;
  QString path_;
  int saved_ = -1;
};

}  // namespace

TEST(SanitizadorLogTest, MasksSecretsAddressesAndCpf) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // addresses: scheme, host and port go; the path stays
      {"Falha em https://api.exemplo.com.br:8443/v1/vendas?x=1", "Falha em servidor/v1/vendas?x=1"},
      {"GET HTTP://Host.local", "GET servidor"},
      {"url http://192.168.0.10:8080/api e 10.0.0.5:5432", "url servidor/api e ***"},
      {"conectando 10.1.2.3", "conectando ***"},
      // tokens
      {"Authorization: Bearer abc.DEF-123", "Authorization: Bearer ***"},
      {"header bearer   xyz", "header bearer   ***"},
      {"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_-x fim", "token *** fim"},
      // JSON members in any letter case, whatever the value's kind
      {R"({"senha":"s3cr\"et","nome":"Ana"})", R"({"senha":"***","nome":"Ana"})"},
      {R"({"PASSWORD": 12345, "x": 1})", R"({"PASSWORD": "***", "x": 1})"},
      {R"({"access_token" : true})", R"({"access_token" : "***"})"},
      {R"({"Api_Key":null})", R"({"Api_Key":"***"})"},
      {R"({"authorization":"Basic Zm9v"})", R"({"authorization":"***"})"},
      {R"({"cpf":"52998224725"})", R"({"cpf":"***"})"},
      {R"({"certificado_senha":"1234"})", R"({"certificado_senha":"***"})"},
      // key=value text pairs
      {"password=abc123&user=ana", "password=***&user=ana"},
      {"SENHA: minhaSenha, depois", "SENHA: ***, depois"},
      {"refresh_token=xyz;next", "refresh_token=***;next"},
      {"secret = q1w2", "secret = ***"},
      {"senha='abc' e token=\"xyz\"", "senha='***' e token=\"***\""},
      {"<cfg password=\"p@ss\"/>", "<cfg password=\"***\"/>"},
      // prefixed tokens: six or more characters after the separator
      {"terminal term_abcdef1 ok", "terminal term_*** ok"},
      {"SAAS.ABCDEFG", "SAAS_***"},
      {"emp_12345 fica", "emp_12345 fica"},
      {"saas_abcdefgh", "saas_abcdefgh"},
      // CPF: masked only with its dots and dash
      {"cliente 529.982.247-25", "cliente ***.***.***-**"},
      {"cliente 52998224725", "cliente 52998224725"},
      // ordinary text
      {"Venda 123 finalizada com sucesso: R$ 10,50", "Venda 123 finalizada com sucesso: R$ 10,50"},
      {"versão 2.6.68", "versão 2.6.68"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SanitizadorLog::limpar(lit(c.in)), lit(c.out)) << c.in;
  }
}

TEST(SanitizadorLogTest, EmptyTextComesBackEmpty) {
  EXPECT_EQ(SanitizadorLog::limpar(QString()), QString());
  EXPECT_EQ(SanitizadorLog::limpar(lit("")), lit(""));
}

TEST(SanitizadorLogTest, SafeFromSeveralThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 300; ++i) {
        // One input exercises the URL, key=value and bare address rules together; the workers only
        // count mismatches, and the assertion waits for the join.
        if (SanitizadorLog::limpar(lit("x https://h:1/p senha=1 10.0.0.1")) != lit("x servidor/p senha=*** ***"))
          ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(AppLoggerTest, PrintsOneLinePerCallWithTheLevel) {
  CaptureStream err(stderr);
  AppLogger::error(lit("falhou senha=1"));
  AppLogger::warn(lit("duas\nlinhas"));
  EXPECT_EQ(err.text(), lit("[ERROR] falhou senha=1\n[WARN] duas linhas\n"));

  CaptureStream out(stdout);
  AppLogger::info(lit("ok"));
  EXPECT_EQ(out.text(), lit("[INFO] ok\n"));
}

TEST(LogTest, MasksBeforePrinting) {
  CaptureStream err(stderr);
  Log::warn(lit("[SYNC] falha em https://central:9000/api token=abc"));
  Log::error(lit("[PDV] cliente 529.982.247-25\r\nfim"));
  // The \r\n pair collapses into a single space, so the message still takes one line.
  EXPECT_EQ(err.text(), lit("[SYNC] falha em servidor/api token=***\n[PDV] cliente ***.***.***-** fim\n"));

  CaptureStream out(stdout);
  Log::info(lit("[SYNC] 10.0.0.1:5432 pronto"));
  EXPECT_EQ(out.text(), lit("[SYNC] *** pronto\n"));
}
