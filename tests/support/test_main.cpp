// Test entry: a QApplication on the offscreen platform unless a display is asked for,
// so widget and core tests share one main.
#include <gtest/gtest.h>

#include "core/audit/audit_context.h"
#include "core/database/guarda_de_escrita.h"
#include "core/utils/log.h"
#include "platform/http_fetch.h"
#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QSettings>
#include <QStringList>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

// Under the sanitizers the first report ends the test with a failure; the build stops at the first
// undefined behaviour already, these make the address and leak checks as strict.
// The runtime's record of dynamic TLS (libraries loaded at run time, Qt's plugins) is misread
// with this glibc: the leak check at exit then scanned a bogus range and crashed after every
// test had passed, depending only on where memory happened to lie. It is left unrecorded.
extern "C" const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
         "strict_init_order=1:intercept_tls_get_addr=0";
}
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
// fontconfig keeps its caches for the life of the process and sometimes leaves part of them
// at exit: a leak report of its own, not of this program, that failed whole suites at random.
// glibc keeps the last dlerror() text of each thread in that thread's TLS, which the leak check
// no longer sees (above): a thread alive at exit that met a failed dlopen showed it as a leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:_dlerror_run\nleak:__vasprintf_internal\n";
}

namespace {

// What the code logs during a test is kept and printed only when that test fails: the failure then
// sits next to its own log instead of after thousands of lines of passing tests.
// BALCORA_TEST_LOG=1 prints everything as it comes.
QMutex logMutex;
QList<QByteArray> logDoTeste;
bool dentroDeTeste = false;
QtMessageHandler handlerPadrao = nullptr;

// A test that captures standard output or error (gtest's capture, a dup2 of its own) reads
// what is written there: while a descriptor points elsewhere than at start, lines go to it.
struct Destino {
  dev_t dev = 0;
  ino_t ino = 0;
};
Destino destinoInicial[3];

Destino destinoAtual(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

bool capturado(int fd) {
  const Destino agora = destinoAtual(fd);
  return agora.dev != destinoInicial[fd].dev || agora.ino != destinoInicial[fd].ino;
}

void guardarLog(QtMsgType tipo, const QMessageLogContext& ctx, const QString& msg) {
  {
    QMutexLocker lock(&logMutex);
    if (dentroDeTeste && tipo != QtFatalMsg && !capturado(2)) {
      logDoTeste << msg.toUtf8();
      return;
    }
  }
  handlerPadrao(tipo, ctx, msg);
}

bool guardarLinha(bool paraStderr, const QByteArray& linha) {
  QMutexLocker lock(&logMutex);
  if (!dentroDeTeste || capturado(paraStderr ? 2 : 1)) return false;
  logDoTeste << linha;
  return true;
}

// Preferences of a run live in a folder of its own, never in the developer's ~/.config, which
// parallel test programs would share. A test that points them at its own folder gets them back
// here when it ends, so a later write cannot bring its removed folder back to life in /tmp.
QString pastaPreferencias;

// Every temporary folder of a test process (QTemporaryDir's default, the preferences, the data
// folders of a test run) lives in one folder named after the process, removed when it ends: a
// folder a test left behind (a child killed on purpose, a process stopped by a time limit, a
// database a late worker opened again after its test removed the folder) goes with it. Those of
// processes that died without removing theirs are found again and removed by the next run, once
// their process is gone. Child processes inherit the folder through TMPDIR.
const QString kPrefixoPastaDoProcesso = QStringLiteral("balcora-tests-run-");

bool processoVivo(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

void removerPastasDeProcessosMortos(const QDir& tmp) {
  // (balcora-tests-prefs-<pid>: the preferences folders of runs before this layout)
  for (const QString& prefixo : {kPrefixoPastaDoProcesso, QStringLiteral("balcora-tests-prefs-")}) {
    for (const QString& nome : tmp.entryList({prefixo + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool ok = false;
      const qint64 pid = nome.mid(prefixo.size()).toLongLong(&ok);
      if (ok && !processoVivo(pid)) QDir(tmp.filePath(nome)).removeRecursively();
    }
  }
}

QString pastaTemporariaDoProcesso() {
  const QDir tmp(QDir::tempPath());
  removerPastasDeProcessosMortos(tmp);
  return tmp.filePath(kPrefixoPastaDoProcesso + QString::number(QCoreApplication::applicationPid()));
}

void preferenciasDoProcesso() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, pastaPreferencias); }

class PreferenciasDeVolta : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    preferenciasDoProcesso();
    // a user a test logged in is not the next test's: the write guard and the access guard read it
    AuditContext::clear();
  }
};

class LogSoNaFalha : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    QMutexLocker lock(&logMutex);
    logDoTeste.clear();
    dentroDeTeste = true;
  }
  void OnTestPartResult(const ::testing::TestPartResult& r) override {
    if (r.failed()) despejar();  // the log up to the failure, before gtest prints it
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result()->Failed()) despejar();
    QMutexLocker lock(&logMutex);
    logDoTeste.clear();
    dentroDeTeste = false;
  }
  static void despejar() {
    QMutexLocker lock(&logMutex);
    for (const QByteArray& linha : std::as_const(logDoTeste)) std::fprintf(stderr, "%s\n", linha.constData());
    std::fflush(stderr);
    logDoTeste.clear();
  }
};

// The threads of this process, as the system lists them.
int threadsVivas() {
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return -1;
  int n = 0;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}

// A QThread waited for and deleted at the end (a pool's workers, when the application or a
// service kept until exit goes) has finished its work, but its system thread may still be on
// its way out with Qt's record of it in its thread-local storage, which the leak check does not
// see: checked at that moment, the record showed as a leak of Qt's own. Registered at the start
// of main, this runs after what was kept until exit is gone, before the check, and lets them end.
int threadsNoInicio = 0;
void esperarThreadsSairem() {
  if (threadsNoInicio <= 0) return;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (threadsVivas() > threadsNoInicio && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  threadsNoInicio = threadsVivas();
  std::atexit(esperarThreadsSairem);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // a test run keeps every data folder in the temporary folder, never in the user's own
  if (qEnvironmentVariableIsEmpty("BALCORA_TEST_RUN")) qputenv("BALCORA_TEST_RUN", "1");
  // tests speak only to stand-ins on this machine: a request to any other host goes to a
  // proxy that is not there and fails at once instead of reaching the internet
  for (const char* var : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    qputenv(var, "http://127.0.0.1:9");
  qputenv("no_proxy", "127.0.0.1,localhost");
  qputenv("NO_PROXY", "127.0.0.1,localhost");
  // made before the application, so it goes after it: nothing written at the end brings it back
  struct Pasta {
    QString caminho = pastaTemporariaDoProcesso();
    ~Pasta() { QDir(caminho).removeRecursively(); }
  } temporaria;
  const QString preferencias = QDir(temporaria.caminho).filePath(QStringLiteral("prefs"));
  if (!QDir().mkpath(preferencias)) {
    std::fprintf(stderr, "sem pasta temporária para o teste\n");
    return 1;
  }
  // the models of the databases stay shared by every test process of the machine, children too
  if (qEnvironmentVariableIsEmpty("BALCORA_TEST_TMP_RAIZ"))
    qputenv("BALCORA_TEST_TMP_RAIZ", QFile::encodeName(QDir::tempPath()));
  qputenv("TMPDIR", QFile::encodeName(temporaria.caminho));
  // the program's per-machine settings (the active database among them) and its cache (prints not
  // made) go to the user's folders, which every test process of the machine would share and a
  // developer's own program reads: each test process gets its own, unless the test that started
  // it gave it one
  for (const auto& [variavel, pasta] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
    const QString herdada = qEnvironmentVariable(variavel);
    if (herdada.isEmpty() || !herdada.startsWith(qEnvironmentVariable("BALCORA_TEST_TMP_RAIZ")))
      qputenv(variavel, QFile::encodeName(QDir(temporaria.caminho).filePath(QString::fromLatin1(pasta))));
  }
  // a file the program opens with the desktop's viewer is only noted: no viewer starts in a test
  qputenv("BALCORA_ABRIDOR_REGISTRO",
          QFile::encodeName(QDir(temporaria.caminho).filePath(QStringLiteral("abertos.txt"))));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("balcora-tests"));
  // the HTTP program of this build: the test programs do not sit beside the module
  HttpFetch::definirProgramaAParteParaTestes(QStringLiteral(BALCORA_BINARY_DIR "/data/balcora-http"));
  ::testing::InitGoogleTest(&argc, argv);
  // a write no act asked a right for, whoever is logged in, fails the test that made it even where the
  // caller swallowed the refusal: the suites find the writer nobody named
  GuardaDeEscrita::aoEscreverForaDeAto([](const QString& tabela, const QString& mensagem) {
    ADD_FAILURE() << "gravação em " << tabela.toStdString()
                  << " fora de um ato com direito: " << mensagem.toStdString();
  });
  pastaPreferencias = preferencias;
  preferenciasDoProcesso();
  ::testing::UnitTest::GetInstance()->listeners().Append(new PreferenciasDeVolta);
  if (qEnvironmentVariableIsEmpty("BALCORA_TEST_LOG")) {
    destinoInicial[1] = destinoAtual(1);
    destinoInicial[2] = destinoAtual(2);
    handlerPadrao = qInstallMessageHandler(guardarLog);
    Log::desviar(guardarLinha);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LogSoNaFalha);
    // a test that starts this program again reads its child's output as it comes
    qputenv("BALCORA_TEST_LOG", "1");
  }
  return RUN_ALL_TESTS();
}
