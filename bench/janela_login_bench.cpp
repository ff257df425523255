// Start-up as a user waits for it: the program as installed (the launcher's window with the
// application module, its theme, the login screen) from the process's start to its first painted
// frame, alternating in one loop with a process that shows a bare Qt window the same way; with a
// data folder the program already started in (warm: without a company, which shows the first access,
// and with one, which shows the login view) and with an empty one (a new installation,
// which creates the data file and shows the first access). Each also reports the resident memory
// (VmRSS, and apart the anonymous part of it) after a second idle at that window, and is then closed
// as a user closes it (a warm start after one that crashed is measured apart). The login screen alone
// against a bare window is measured inside one process too, without the process's start. Without a
// display both are shown on a screen of 1366x768.
#include "catalogo_semente.h"
#include "core/database/arquivo_novo.h"
#include "principal.h"
#include "providers/configuracao_provider.h"
#include "screens/login/login_screen.h"
#include "services/empresa/empresa_teste_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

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

// One process of the installed program (or, with --vazia, the bare window) with `casa` as its
// home: the time to its first frame and its memory after the idle second.
struct Partida {
  double ms = 0;
  double memoriaMiB = 0;
  double anonimaMiB = 0;  // of it, not backed by a file (heap, stacks, written pages)
};

// The screen of the processes without a display: the platform's own is 800x800, narrower than the
// program's smallest window, where the login would be measured squeezed into a scrolled column;
// measured on the size of a shop's usual screen instead.
QString telaDeLoja() {
  static QTemporaryDir dir;
  static const QString arquivo = [] {
    const QString caminho = dir.filePath(QStringLiteral("tela.json"));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(R"({"screens": [{"name": "loja", "x": 0, "y": 0, "width": 1366, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
      bench::abortar(QStringLiteral("não foi possível gravar a tela de %1").arg(caminho));
    return caminho;
  }();
  return arquivo;
}

std::optional<Partida> iniciar(const QStringList& argumentos, const QString& casa) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (env.value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("offscreen"))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + telaDeLoja());
  env.insert(QStringLiteral("HOME"), casa);
  env.insert(QStringLiteral("XDG_DATA_HOME"), casa + QStringLiteral("/share"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), casa + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), casa + QStringLiteral("/cache"));
  env.insert(QStringLiteral("BALCORA_SENHA_INICIAL"), QStringLiteral("bench-inicial"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer relogio;
  relogio.start();
  p.start(QString::fromUtf8(BALCORA_PARTIDA_PROGRAMA), argumentos);
  if (!p.waitForStarted()) return std::nullopt;
  Partida r;
  bool pronto = false;
  long memoria = -1, anonima = -1;
  while (memoria < 0 && (p.state() == QProcess::Running || p.canReadLine())) {
    if (!p.canReadLine()) {
      p.waitForReadyRead(2);
      continue;
    }
    const QByteArray linha = p.readLine().trimmed();
    if (linha == "pronto") {
      r.ms = static_cast<double>(relogio.nsecsElapsed()) / 1e6;
      pronto = true;
    } else if (linha.startsWith("memoria_anonima ")) {
      anonima = linha.mid(16).toLong();
    } else if (linha.startsWith("memoria ")) {
      memoria = linha.mid(8).toLong();
    }
  }
  p.waitForFinished();
  if (!pronto || memoria <= 0) return std::nullopt;
  r.memoriaMiB = static_cast<double>(memoria) / 1024.0;
  r.anonimaMiB = static_cast<double>(anonima) / 1024.0;
  return r;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The program and the bare window one after the other in each iteration; the time measured is
// the program's, the counters give both medians and their ratios (the goals: a warm start within
// 3x and the idle memory within 1.7x of the bare window; a new installation's first start under
// one second). `novaCasa` gives the program's home for the iteration, `argumentos` the program's.
void partidaContraJanelaVazia(benchmark::State& state, const std::function<QString()>& novaCasa,
                              const QStringList& argumentos = {}) {
  QTemporaryDir casaVazia;
  std::vector<double> programaMs, vaziaMs, programaMiB, vaziaMiB, programaAnonMiB, vaziaAnonMiB;
  for (auto _ : state) {
    const std::optional<Partida> programa = iniciar(argumentos, novaCasa());
    const std::optional<Partida> vazia = iniciar({QStringLiteral("--vazia")}, casaVazia.path());
    if (!programa || !vazia) {
      bench::falhar(state, QStringLiteral("a janela não chegou ao primeiro quadro"));
      break;
    }
    state.SetIterationTime(programa->ms / 1000.0);
    programaMs.push_back(programa->ms);
    vaziaMs.push_back(vazia->ms);
    programaMiB.push_back(programa->memoriaMiB);
    vaziaMiB.push_back(vazia->memoriaMiB);
    programaAnonMiB.push_back(programa->anonimaMiB);
    vaziaAnonMiB.push_back(vazia->anonimaMiB);
  }
  if (programaMs.empty()) return;
  state.counters["programa_ms"] = mediana(programaMs);
  state.counters["vazia_ms"] = mediana(vaziaMs);
  state.counters["razao"] = mediana(programaMs) / mediana(vaziaMs);
  state.counters["programa_MiB"] = mediana(programaMiB);
  state.counters["vazia_MiB"] = mediana(vaziaMiB);
  state.counters["razao_memoria"] = mediana(programaMiB) / mediana(vaziaMiB);
  // the resident memory above counts the mapped pages of the libraries too (a kernel with large
  // page-cache folios maps them in large pieces); this part is the processes' own
  state.counters["programa_anon_MiB"] = mediana(programaAnonMiB);
  state.counters["vazia_anon_MiB"] = mediana(vaziaAnonMiB);
}

void BM_PartidaQuenteDoProgramaContraJanelaVazia(benchmark::State& state) {
  QTemporaryDir casa;
  // the first start creates the data file; the measured ones find it
  if (!iniciar({}, casa.path())) return bench::falhar(state, QStringLiteral("o programa não abriu"));
  partidaContraJanelaVazia(state, [&] { return casa.path(); });
}
BENCHMARK(BM_PartidaQuenteDoProgramaContraJanelaVazia)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A folder where a company was set up (the demonstration's, as "Testar Empresa" leaves it): the
// start shows the login view, what a shop sees every morning.
void BM_PartidaQuenteDoProgramaComEmpresaContraJanelaVazia(benchmark::State& state) {
  QTemporaryDir casa;
  if (!iniciar({}, casa.path())) return bench::falhar(state, QStringLiteral("o programa não abriu"));
  QDirIterator arquivos(casa.path(), {QStringLiteral("pdv.db")}, QDir::Files, QDirIterator::Subdirectories);
  if (!arquivos.hasNext()) return bench::falhar(state, QStringLiteral("o programa não criou o arquivo de dados"));
  const QString arquivo = arquivos.next();
  ambienteJanela();
  DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
  bool configurada = false;
  try {
    EmpresaTesteService::prepararAmbiente();
    configurada = EmpresaTesteService::isEmpresaDemonstracao(*DatabaseHelper::instance().database());
  } catch (const std::exception&) {
  }
  DatabaseHelper::instance().close();
  DatabaseHelper::instance().setDatabaseFilePathForTests(ambienteJanela().arquivo);
  if (!configurada) return bench::falhar(state, QStringLiteral("a empresa de demonstração não foi configurada"));
  partidaContraJanelaVazia(state, [&] { return casa.path(); });
}
BENCHMARK(BM_PartidaQuenteDoProgramaComEmpresaContraJanelaVazia)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The same after a program that did not close: each start finds the log it left unapplied and
// its lock file.
void BM_PartidaQuenteAposQuedaDoProgramaContraJanelaVazia(benchmark::State& state) {
  const QStringList queda{QStringLiteral("--queda")};
  QTemporaryDir casa;
  if (!iniciar(queda, casa.path())) return bench::falhar(state, QStringLiteral("o programa não abriu"));
  partidaContraJanelaVazia(
      state, [&] { return casa.path(); }, queda);
}
BENCHMARK(BM_PartidaQuenteAposQuedaDoProgramaContraJanelaVazia)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_PrimeiraPartidaDoProgramaContraJanelaVazia(benchmark::State& state) {
  QTemporaryDir casas;
  int n = 0;
  partidaContraJanelaVazia(state, [&] {
    const QString casa = casas.filePath(QString::number(++n));
    QDir().mkpath(casa);
    return casa;
  });
}
BENCHMARK(BM_PrimeiraPartidaDoProgramaContraJanelaVazia)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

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

// The data file of a new installation as the program's first start makes it (the creation, the
// whole column pass, the seeds), alone; /0 statement by statement with foreign keys on, every
// column added by SQLite's own ALTER TABLE and the fiscal catalogues written after the users (as
// before empty tables were recreated with their new columns), /1 as the program does.
void BM_CriacaoDoArquivoDeInstalacaoNova(benchmark::State& state) {
  ambienteJanela();
  SqliteDatabase::setColumnAddByRecreation(state.range(0) == 1);
  ArquivoNovo::setEmUmaTransacao(state.range(0) == 1);
  QTemporaryDir dir;
  int n = 0;
  for (auto _ : state) {
    DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath(QStringLiteral("pdv-%1.db").arg(++n)));
    DatabaseHelper::instance().database();
    state.PauseTiming();
    DatabaseHelper::instance().close();
    state.ResumeTiming();
  }
  SqliteDatabase::setColumnAddByRecreation(true);
  ArquivoNovo::setEmUmaTransacao(true);
  DatabaseHelper::instance().setDatabaseFilePathForTests(ambienteJanela().arquivo);
}
BENCHMARK(BM_CriacaoDoArquivoDeInstalacaoNova)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench::executar(argc, argv);
}
