// A warm start's window: the login screen built in a main window until the window is exposed
// and painted once, against a bare Qt main window measured the same way in the same run.
#include "catalogo_semente.h"
#include "providers/configuracao_provider.h"
#include "screens/login/login_screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

namespace {

struct Ambiente {
  Ambiente() {
    qputenv("BALCORA_SENHA_INICIAL", "bench-inicial");
    const QString arquivo = dir.filePath(QStringLiteral("pdv.db"));
    bench::abrirArquivoNovo(arquivo);
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
    db = DatabaseHelper::instance().database();
    cfg = std::make_unique<ConfiguracaoProvider>();
  }
  QTemporaryDir dir;
  std::shared_ptr<Database> db;
  std::unique_ptr<ConfiguracaoProvider> cfg;
};

Ambiente& ambiente() {
  static Ambiente a;
  return a;
}

// Shows the window and waits for its first frame.
void exibir(QMainWindow& janela) {
  janela.resize(1200, 820);
  janela.show();
  while (!janela.windowHandle() || !janela.windowHandle()->isExposed()) QCoreApplication::processEvents();
  janela.repaint();
  QCoreApplication::processEvents();
}

void BM_JanelaLogin(benchmark::State& state) {
  auto& a = ambiente();
  for (auto _ : state) {
    QMainWindow janela;
    LoginScreen::Dependencies d;
    d.configuracao = a.cfg.get();
    d.verificarNecessidadeBootstrap = [](QObject*, std::function<void(bool)> done) { done(false); };
    janela.setCentralWidget(new LoginScreen(false, false, d));
    exibir(janela);
  }
}
BENCHMARK(BM_JanelaLogin)->Unit(benchmark::kMillisecond);

void BM_JanelaQtVazia(benchmark::State& state) {
  ambiente();
  for (auto _ : state) {
    QMainWindow janela;
    janela.setCentralWidget(new QWidget);
    exibir(janela);
  }
}
BENCHMARK(BM_JanelaQtVazia)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
