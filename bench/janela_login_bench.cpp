// A warm start to the login window: a process that opens the data file, builds the login
// screen in a main window and waits until the window is exposed and painted once, against a
// process that shows a bare Qt main window the same way, in the same run. The same two
// windows are also measured inside one process, without the process's start.
#include "catalogo_semente.h"
#include "principal.h"
#include "providers/configuracao_provider.h"
#include "screens/login/login_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

QString g_programa;

// Shows the window and waits for its first frame.
void exibir(QMainWindow& janela) {
  janela.resize(1200, 820);
  janela.show();
  while (!janela.windowHandle() || !janela.windowHandle()->isExposed()) QCoreApplication::processEvents();
  janela.repaint();
  QCoreApplication::processEvents();
}

// Built inside its window, as the program builds it inside the window's navigator.
QWidget* telaDeLogin(ConfiguracaoProvider* cfg, QWidget* pai) {
  LoginScreen::Dependencies d;
  d.configuracao = cfg;
  d.verificarNecessidadeBootstrap = [](QObject*, std::function<void(bool)> done) { done(false); };
  return new LoginScreen(false, false, d, pai);
}

struct AmbienteJanela {
  AmbienteJanela() {
    qputenv("BALCORA_SENHA_INICIAL", "bench-inicial");
    arquivo = dir.filePath(QStringLiteral("pdv.db"));
    bench::abrirArquivoNovo(arquivo)->close();
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
    db = DatabaseHelper::instance().database();
    cfg = std::make_unique<ConfiguracaoProvider>();
  }
  QTemporaryDir dir;
  QString arquivo;
  std::shared_ptr<Database> db;
  std::unique_ptr<ConfiguracaoProvider> cfg;
};

AmbienteJanela& ambienteJanela() {
  static AmbienteJanela a;
  return a;
}

// One process from its start to its window's first frame ("pronto" on its output).
void iniciarProcesso(benchmark::State& state, const QString& modo) {
  auto& a = ambienteJanela();
  for (auto _ : state) {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(g_programa, {QStringLiteral("--janela=") + modo, a.arquivo});
    if (!p.waitForStarted()) state.SkipWithError("não iniciou");
    bool pronto = false;
    while (!pronto && (p.state() == QProcess::Running || p.canReadLine())) {
      if (p.canReadLine())
        pronto = p.readLine().startsWith("pronto");
      else
        p.waitForReadyRead(5);
    }
    if (!pronto) state.SkipWithError("sem janela");
    state.PauseTiming();
    p.waitForFinished();
    state.ResumeTiming();
  }
}

void BM_PartidaAteJanelaLogin(benchmark::State& state) { iniciarProcesso(state, QStringLiteral("login")); }
BENCHMARK(BM_PartidaAteJanelaLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartidaAteJanelaQtVazia(benchmark::State& state) { iniciarProcesso(state, QStringLiteral("vazia")); }
BENCHMARK(BM_PartidaAteJanelaQtVazia)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JanelaLogin(benchmark::State& state) {
  auto& a = ambienteJanela();
  for (auto _ : state) {
    QMainWindow janela;
    janela.setCentralWidget(telaDeLogin(a.cfg.get(), &janela));
    exibir(janela);
  }
}
BENCHMARK(BM_JanelaLogin)->Unit(benchmark::kMillisecond);

void BM_JanelaQtVazia(benchmark::State& state) {
  ambienteJanela();
  for (auto _ : state) {
    QMainWindow janela;
    janela.setCentralWidget(new QWidget);
    exibir(janela);
  }
}
BENCHMARK(BM_JanelaQtVazia)->Unit(benchmark::kMillisecond);

// The measured process: one window, then "pronto" and out.
int janelaSozinha(int argc, char** argv, const QString& modo, const QString& arquivo) {
  QApplication app(argc, argv);
  QMainWindow janela;
  std::unique_ptr<ConfiguracaoProvider> cfg;
  if (modo == QLatin1String("login")) {
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
    DatabaseHelper::instance().database();
    cfg = std::make_unique<ConfiguracaoProvider>();
    janela.setCentralWidget(telaDeLogin(cfg.get(), &janela));
  } else {
    janela.setCentralWidget(new QWidget);
  }
  exibir(janela);
  std::printf("pronto\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && QByteArray(argv[1]).startsWith("--janela="))
    return janelaSozinha(argc, argv, QString::fromLatin1(argv[1] + 9), QString::fromLocal8Bit(argv[2]));
  QApplication app(argc, argv);
  g_programa = QCoreApplication::applicationFilePath();
  return bench::executar(argc, argv);
}
