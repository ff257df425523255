// A terminal back from a day offline: a backlog of 20,000 queued customer changes pushed to the
// central server's stand-in on 127.0.0.1 (in this process, over real HTTP), and a second
// terminal of the company pulling all of them, each as rows per second of the whole catch-up
// (the goal is 2,000 or more); beside them the bare SQLite insert of the same rows on one file,
// the local floor of the work. Then a cycle with nothing to send or pull on a terminal holding
// 100,000 rows, half its own (queued and sent), half received (the goal is under 200 ms). Last, a
// terminal joining a company whose server holds 100,000 customers: its first load's time (the
// goal is under 3 minutes) and the terminal's peak memory during it (goal under 300 MB). There
// the stand-in serves the pages from a process of its own and the joining terminal loads in a
// process of its own too, so that the peak is that terminal's alone and the CPU time of each
// side is counted apart (the terminal's and the stand-in's).
#include "catalogo_semente.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "doubles/central_server_sync.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kCnpj = QStringLiteral("12.345.678/0001-90");

// The stand-in's routes on an ephemeral port of 127.0.0.1, served by a thread of this process.
struct Servidor {
  explicit Servidor(const QString& arquivo) : sync(arquivo) {
    sync.mount(http);
    porta = http.bind_to_any_port("127.0.0.1");
    fio = std::thread([this] { http.listen_after_bind(); });
  }
  ~Servidor() {
    http.stop();
    fio.join();
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta); }
  httplib::Server http;
  CentralServerSync sync;
  int porta = 0;
  std::thread fio;
};

struct Terminal {
  Terminal(const QTemporaryDir& dir, const QString& nome, const QString& servidor, ManualClock& relogio)
      : Terminal(QDir(dir.path()), nome, servidor, relogio) {}
  Terminal(const QDir& dir, const QString& nome, const QString& servidor, ManualClock& relogio) {
    // the terminal's file and settings are the bench's preparation
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("prefs-") + nome));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    db = bench::abrirArquivoNovo(dir.filePath(nome + QStringLiteral(".db")));
    ConfiguracaoRepository(db).set(QStringLiteral("saas_api_url"), servidor);
    breaker = std::make_unique<SyncCircuitBreaker>(relogio);
    sync = std::make_unique<SyncService>(db);
    sync->carregarContextoLocal();
    sync->usarCircuitBreaker(breaker.get());
    sync->definirContextoEmpresa(kCnpj, DescarteNaoEnviados::permitir);
    if (!sync->registrarTerminal(sync->deviceId(), QStringLiteral("Caixa ") + nome, QStringLiteral("STORE-001"),
                                 SyncService::formatarTenantId(kCnpj), QStringLiteral("Loja")))
      throw std::runtime_error("registro do terminal falhou");
    fila = std::make_unique<SyncOutboxPort>(*sync);
  }
  qint64 contar(const QString& sql) const { return db->firstIntValue(sql).value_or(-1); }

  std::shared_ptr<SqliteDatabase> db;
  std::unique_ptr<SyncCircuitBreaker> breaker;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> fila;
};

QVariantMap cliente(int i) {
  const QString id = UuidUtil::v7();
  return {{QStringLiteral("id"), id},
          {QStringLiteral("sync_id"), id},
          {QStringLiteral("nome"), QStringLiteral("Cliente %1").arg(i)},
          {QStringLiteral("telefone"), QStringLiteral("1199%1").arg(i, 7, 10, QLatin1Char('0'))},
          {QStringLiteral("ativo"), 1},
          {QStringLiteral("version"), 1},
          {QStringLiteral("criado_em"), QStringLiteral("2026-01-01T00:00:00.000Z")}};
}

// `n` customers written and queued on the terminal, as its writers queue them.
void acumular(Terminal& t, int n) {
  const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
  t.db->transaction([&](DatabaseTransaction& tx) {
    for (int i = 0; i < n; ++i) {
      const QVariantMap linha = cliente(i);
      tx.insert(QStringLiteral("clientes"), linha);
      t.fila->adicionarOutbox(tx, QStringLiteral("clientes"), linha.value(QStringLiteral("id")).toString(),
                              QStringLiteral("INSERT"), linha, 1);
    }
  });
}

const QString kPendentes = QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'");

void BM_PushDoAcumulado(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Servidor servidor(dir.filePath(QStringLiteral("central.db")));
    ManualClock relogio;
    Terminal a(dir, QStringLiteral("a"), servidor.base(), relogio);
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
      a.db->execute(QStringLiteral("DELETE FROM sync_outbox"));
    }
    acumular(a, n);
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < 10 * n && a.contar(kPendentes) > 0; ++i) {
      if (!a.sync->executarPush()) relogio.advanceSecs(600);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (a.contar(kPendentes) != 0) state.SkipWithError("o acumulado não foi todo enviado");
    state.SetIterationTime(s);
    state.counters["linhas_por_s"] = n / s;
  }
}
BENCHMARK(BM_PushDoAcumulado)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh file's first push of `n` queued changes beside the next `n` from the same file, in one
// run: the first must be as fast as the second (a file as the program leaves it has no planner
// statistics until its first process ends).
void BM_PrimeiroESegundoPush(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Servidor servidor(dir.filePath(QStringLiteral("central.db")));
    ManualClock relogio;
    Terminal a(dir, QStringLiteral("a"), servidor.base(), relogio);
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
      a.db->execute(QStringLiteral("DELETE FROM sync_outbox"));
    }
    double tempos[2] = {0, 0};
    for (double& s : tempos) {
      acumular(a, n);
      const auto inicio = std::chrono::steady_clock::now();
      for (int i = 0; i < 10 * n && a.contar(kPendentes) > 0; ++i) {
        if (!a.sync->executarPush()) relogio.advanceSecs(600);
      }
      s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
      if (a.contar(kPendentes) != 0) state.SkipWithError("o acumulado não foi todo enviado");
    }
    state.SetIterationTime(tempos[0] + tempos[1]);
    state.counters["primeiro_linhas_por_s"] = n / tempos[0];
    state.counters["segundo_linhas_por_s"] = n / tempos[1];
  }
}
BENCHMARK(BM_PrimeiroESegundoPush)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PullDoAcumulado(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Servidor servidor(dir.filePath(QStringLiteral("central.db")));
    ManualClock relogio;
    Terminal a(dir, QStringLiteral("a"), servidor.base(), relogio);
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
      a.db->execute(QStringLiteral("DELETE FROM sync_outbox"));
    }
    acumular(a, n);
    for (int i = 0; i < 10 * n && a.contar(kPendentes) > 0; ++i) {
      if (!a.sync->executarPush()) relogio.advanceSecs(600);
    }
    Terminal b(dir, QStringLiteral("b"), servidor.base(), relogio);
    const QString recebidos = QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome LIKE 'Cliente %'");
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < 10 * n && b.contar(recebidos) < n; ++i) {
      if (!b.sync->executarPull()) relogio.advanceSecs(600);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (b.contar(recebidos) != n) state.SkipWithError("o acumulado não chegou todo");
    state.SetIterationTime(s);
    state.counters["linhas_por_s"] = n / s;
  }
}
BENCHMARK(BM_PullDoAcumulado)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the same rows inserted by one prepared statement in one transaction.
void BM_InsercaoBrutaDasLinhas(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    sqlite3* h = nullptr;
    sqlite3_open(dir.filePath(QStringLiteral("bruto.db")).toUtf8().constData(), &h);
    sqlite3_exec(h,
                 "CREATE TABLE clientes (id TEXT PRIMARY KEY, sync_id TEXT, nome TEXT, telefone TEXT, ativo INTEGER, "
                 "version INTEGER, criado_em TEXT)",
                 nullptr, nullptr, nullptr);
    const auto inicio = std::chrono::steady_clock::now();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO clientes VALUES (?, ?, ?, ?, 1, 1, '2026-01-01T00:00:00.000Z')", -1, &st,
                       nullptr);
    for (int i = 0; i < n; ++i) {
      const QVariantMap c = cliente(i);
      const QByteArray id = c.value(QStringLiteral("id")).toString().toUtf8();
      const QByteArray nome = c.value(QStringLiteral("nome")).toString().toUtf8();
      const QByteArray tel = c.value(QStringLiteral("telefone")).toString().toUtf8();
      sqlite3_bind_text(st, 1, id.constData(), id.size(), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, id.constData(), id.size(), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, nome.constData(), nome.size(), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, tel.constData(), tel.size(), SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    sqlite3_close(h);
    state.SetIterationTime(s);
    state.counters["linhas_por_s"] = n / s;
  }
}
BENCHMARK(BM_InsercaoBrutaDasLinhas)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// `n` rows on the terminal as a long day leaves them: half customers it wrote, queued and sent
// (their outbox rows SYNCED), half products it received (recorded as received events).
void semearLinhasLocais(Terminal& t, int n) {
  sqlite3* h = t.db->handle();
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* cli = nullptr;
  sqlite3_stmt* fila = nullptr;
  sqlite3_stmt* prod = nullptr;
  sqlite3_stmt* evento = nullptr;
  sqlite3_prepare_v2(h,
                     "INSERT INTO clientes (id, sync_id, nome, ativo, version, criado_em) VALUES (?, ?, ?, 1, 1, "
                     "'2026-01-01T00:00:00.000Z')",
                     -1, &cli, nullptr);
  sqlite3_prepare_v2(h,
                     "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, attempts, "
                     "created_at, updated_at) VALUES (?, 'clientes', ?, 'INSERT', '{}', 'SYNCED', 1, "
                     "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
                     -1, &fila, nullptr);
  sqlite3_prepare_v2(h,
                     "INSERT INTO produtos (id, sync_id, codigo_interno, descricao, preco_venda_centavos, estoque, "
                     "criado_em, atualizado_em) VALUES (?, ?, ?, 'Item recebido', 250, 10, "
                     "'2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')",
                     -1, &prod, nullptr);
  sqlite3_prepare_v2(h,
                     "INSERT INTO sync_processed_events (event_id, entity, entity_id, operation, processed_at) "
                     "VALUES (?, 'produtos', ?, 'BOOTSTRAP', '2026-01-01T00:00:00.000Z')",
                     -1, &evento, nullptr);
  const auto texto = [](sqlite3_stmt* st, int i, const QByteArray& v) {
    sqlite3_bind_text(st, i, v.constData(), v.size(), SQLITE_TRANSIENT);
  };
  for (int i = 0; i < n / 2; ++i) {
    const QByteArray id = UuidUtil::v7().toUtf8();
    texto(cli, 1, id);
    texto(cli, 2, id);
    texto(cli, 3, QStringLiteral("Cliente %1").arg(i).toUtf8());
    sqlite3_step(cli);
    sqlite3_reset(cli);
    texto(fila, 1, UuidUtil::v4().toUtf8());
    texto(fila, 2, id);
    sqlite3_step(fila);
    sqlite3_reset(fila);
    const QByteArray pid = UuidUtil::v7().toUtf8();
    texto(prod, 1, pid);
    texto(prod, 2, pid);
    texto(prod, 3, QByteArray("R-") + QByteArray::number(i));
    sqlite3_step(prod);
    sqlite3_reset(prod);
    texto(evento, 1, QByteArray("bootstrap:produtos:") + pid);
    texto(evento, 2, pid);
    sqlite3_step(evento);
    sqlite3_reset(evento);
  }
  for (sqlite3_stmt* st : {cli, fila, prod, evento}) sqlite3_finalize(st);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_CicloSemNadaAFazer(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  Servidor servidor(dir.filePath(QStringLiteral("central.db")));
  ManualClock relogio;
  Terminal a(dir, QStringLiteral("a"), servidor.base(), relogio);
  semearLinhasLocais(a, n);
  a.sync->executarCiclo();  // the registration's own rows and the first pull go in this one
  if (a.contar(kPendentes) != 0) state.SkipWithError("restou o que enviar");
  for (auto _ : state) {
    relogio.advanceSecs(600);
    const auto inicio = std::chrono::steady_clock::now();
    a.sync->executarCiclo();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
  }
  if (a.contar(kPendentes) != 0) state.SkipWithError("o ciclo quieto achou o que enviar");
}
BENCHMARK(BM_CicloSemNadaAFazer)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh terminal pulling a company's 100,000 customers cycle after cycle (whole cycles: the
// scan of its tables, the push, the pull, the counts): the rate of each 20,000 it receives, so
// that a pull that slows as the file grows shows (the goal: the fifth 20,000 within 1.2x the time
// of the first). The stand-in serves from a process of its own and its log is written straight
// into its file, so that the figures are the terminal's: the wall rate and the terminal's own CPU
// time per 20,000.
void semearLogDoServidor(const QString& arquivo, const QString& tenant, const QString& origem, int n) {
  sqlite3* h = nullptr;
  if (sqlite3_open(arquivo.toUtf8().constData(), &h) != SQLITE_OK) throw std::runtime_error("estado do servidor");
  sqlite3_busy_timeout(h, 5000);
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h,
                     "INSERT INTO mudancas (tenant_id, store_id, operation_uuid, entity, entity_id, operation, "
                     "base_version, payload, origin_device_id, recebido_em) VALUES (?, 'STORE-001', ?, 'clientes', ?, "
                     "'INSERT', 1, ?, ?, '2026-01-01T00:00:00.000Z')",
                     -1, &st, nullptr);
  const QByteArray t = tenant.toUtf8();
  const QByteArray o = origem.toUtf8();
  for (int i = 0; i < n; ++i) {
    const QVariantMap c = cliente(i);
    const QByteArray id = c.value(QStringLiteral("id")).toString().toUtf8();
    const QByteArray evento = UuidUtil::v4().toUtf8();
    const QByteArray payload = QJsonDocument(QJsonObject::fromVariantMap(c)).toJson(QJsonDocument::Compact);
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, evento.constData(), evento.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, id.constData(), id.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, payload.constData(), payload.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, o.constData(), o.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(h);
}

double cpuProprioS();
double cpuDoProcessoS(qint64 pid);

void BM_PullPorFaixa(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kFaixa = 20000;
  for (auto _ : state) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("central.db"));
    CentralServerProcesso servidor(arquivo);
    servidor.iniciar();
    ManualClock relogio;
    QString origem;
    {
      // the company's first terminal: only its registration, its customers go straight into the log
      Terminal a(dir, QStringLiteral("a"), servidor.baseUrl(), relogio);
      origem = a.sync->deviceId();
    }
    semearLogDoServidor(arquivo, SyncService::formatarTenantId(kCnpj), origem, n);
    Terminal b(dir, QStringLiteral("b"), servidor.baseUrl(), relogio);
    const QString recebidos = QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome LIKE 'Cliente %'");
    // each pull's time and CPU split over the bands of 20,000 its rows fall in
    std::vector<double> tempo(static_cast<size_t>((n + kFaixa - 1) / kFaixa), 0.0);
    std::vector<double> cpu(tempo.size(), 0.0);
    std::vector<double> cpuServidor(tempo.size(), 0.0);
    qint64 antes = 0;
    double total = 0;
    for (int i = 0; i < 10 * n && antes < n; ++i) {
      const double cpu0 = cpuProprioS();
      const double cpuServidor0 = cpuDoProcessoS(servidor.pid());
      const auto inicio = std::chrono::steady_clock::now();
      relogio.advanceSecs(600);
      b.sync->executarCiclo();
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
      const double c = cpuProprioS() - cpu0;
      const double cs = cpuDoProcessoS(servidor.pid()) - cpuServidor0;
      total += s;
      const qint64 agora = b.contar(recebidos);
      for (qint64 r = antes; r < agora;) {
        const size_t faixa = static_cast<size_t>(r / kFaixa);
        const qint64 fim = std::min<qint64>(agora, static_cast<qint64>(faixa + 1) * kFaixa);
        const double parte = static_cast<double>(fim - r) / static_cast<double>(agora - antes);
        if (faixa < tempo.size()) {
          tempo[faixa] += s * parte;
          cpu[faixa] += c * parte;
          cpuServidor[faixa] += cs * parte;
        }
        r = fim;
      }
      antes = agora;
    }
    if (antes != n) {
      state.SkipWithError("os clientes não chegaram todos");
      continue;
    }
    state.SetIterationTime(total);
    state.counters["linhas_por_s"] = n / total;
    for (size_t f = 0; f < tempo.size(); ++f) {
      state.counters["faixa" + std::to_string(f + 1) + "_linhas_por_s"] = kFaixa / tempo[f];
      state.counters["faixa" + std::to_string(f + 1) + "_cpu_s"] = cpu[f];
      state.counters["faixa" + std::to_string(f + 1) + "_cpu_servidor_s"] = cpuServidor[f];
    }
    // the goal: the last band within 1.2x the time of the first
    state.counters["ultima_sobre_primeira"] = tempo.back() / tempo.front();
  }
}
BENCHMARK(BM_PullPorFaixa)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The process's resident peak so far, in MB (Linux); its count starts again at pico0().
double picoMb() {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind("VmHWM:", 0) == 0) return std::stod(linha.substr(6)) / 1024.0;
  return -1;
}
void pico0() { std::ofstream("/proc/self/clear_refs") << "5"; }

// CPU seconds (user and system) this process has used.
double cpuProprioS() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds another process has used (Linux).
double cpuDoProcessoS(qint64 pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string tudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // the fields after the name in parentheses: state is the 3rd, utime the 14th, stime the 15th
  const auto fim = tudo.rfind(')');
  if (fim == std::string::npos) return -1;
  std::istringstream campos(tudo.substr(fim + 2));
  std::string c;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && campos >> c; ++i) {
    if (i == 14) utime = std::stod(c);
    if (i == 15) stime = std::stod(c);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const char* const kCargaFilho = "BALCORA_BENCH_CARGA_FILHO";  // "<folder>|<server url>"

// The joining terminal's side, in a process of its own: registration, then the first load, its
// figures on one line of standard output.
int cargaNoFilho(const QString& pedido) {
  const QStringList partes = pedido.split(QLatin1Char('|'));
  if (partes.size() != 2) return 2;
  ManualClock relogio;
  Terminal b(QDir(partes.at(0)), QStringLiteral("b"), partes.at(1), relogio);
  pico0();
  const double rssInicio = picoMb();
  const double cpu0 = cpuProprioS();
  const auto inicio = std::chrono::steady_clock::now();
  const bool ok = SyncBootstrapService::instance().executarBootstrapEmLotes({}, b.db);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  const double cpu = cpuProprioS() - cpu0;
  const double pico = picoMb();
  const qint64 recebidos = b.contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome LIKE 'Cliente %'"));
  std::printf("CARGA %d %lld %.3f %.3f %.1f %.1f\n", ok ? 1 : 0, static_cast<long long>(recebidos), s, cpu, pico,
              rssInicio);
  std::fflush(stdout);
  return 0;
}

void BM_PrimeiraCarga(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    CentralServerProcesso servidor(dir.filePath(QStringLiteral("central.db")));
    servidor.iniciar();
    ManualClock relogio;
    {
      Terminal a(dir, QStringLiteral("a"), servidor.baseUrl(), relogio);
      {
        const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
        a.db->execute(QStringLiteral("DELETE FROM sync_outbox"));
      }
      acumular(a, n);
      for (int i = 0; i < 10 * n && a.contar(kPendentes) > 0; ++i) {
        if (!a.sync->executarPush()) relogio.advanceSecs(600);
      }
      if (a.contar(kPendentes) != 0) state.SkipWithError("o acumulado não foi todo enviado");
    }
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCargaFilho), dir.path() + QLatin1Char('|') + servidor.baseUrl());
    filho.setProcessEnvironment(env);
    filho.setStandardErrorFile(QProcess::nullDevice());
    const double cpuServidor0 = cpuDoProcessoS(servidor.pid());
    filho.start(QCoreApplication::applicationFilePath(), {});
    if (!filho.waitForFinished(30 * 60 * 1000)) {
      filho.kill();
      state.SkipWithError("a primeira carga não terminou");
      continue;
    }
    const double cpuServidor = cpuDoProcessoS(servidor.pid()) - cpuServidor0;
    QString linha;
    for (const QByteArray& l : filho.readAllStandardOutput().split('\n'))
      if (l.startsWith("CARGA ")) linha = QString::fromUtf8(l);
    const QStringList v = linha.split(QLatin1Char(' '));
    if (v.size() != 7 || v.at(1) != QLatin1String("1") || v.at(2).toLongLong() != n) {
      state.SkipWithError("a primeira carga não trouxe todos os clientes");
      continue;
    }
    const double s = v.at(3).toDouble();
    state.SetIterationTime(s);
    state.counters["linhas_por_s"] = n / s;
    state.counters["cpu_terminal_s"] = v.at(4).toDouble();
    state.counters["cpu_servidor_s"] = cpuServidor;
    state.counters["pico_mb"] = v.at(5).toDouble();
    state.counters["rss_inicio_mb"] = v.at(6).toDouble();
  }
}
BENCHMARK(BM_PrimeiraCarga)->Arg(20000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet(kCargaFilho)) return cargaNoFilho(qEnvironmentVariable(kCargaFilho));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
