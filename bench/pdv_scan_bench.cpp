// Scan to cart line at the counter on generated catalogues of 10,000 and 100,000 products: the code road
// (scale-label check, duplicate-code guard, look-up by code) and the cart's add, measured on
// the thread that runs the screen, against the bare indexed SQLite look-up of the same code.
#include "catalogo_semente.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/clock.h"
#include "percentis.h"
#include "principal.h"
#include "providers/pdv_provider.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/produto_repository.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "services/pdv/pdv_entrada.h"
#include "services/produtos/produto_busca_inteligente_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int kProdutosCatalogo = 100000;
constexpr int kProdutosLojaPequena = 10000;

QString barrasDoItem(int i) { return bench::codigoBarras(i); }

struct CatalogoPdv {
  explicit CatalogoPdv(int quantos) : produtos(quantos) {
    // the file, the default customer and the open session are the bench's preparation, not acts
    // of a user
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    arquivo = dir.filePath(QStringLiteral("bench.db"));
    db = bench::abrirArquivoNovo(arquivo);
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
    bench::semearCatalogo(*db, produtos);
    etiquetas = std::make_unique<EtiquetaBalancaService>(DatabaseHelper::instance(), outbox);
    leitura = std::make_unique<PdvLeituraCodigo>(db, outbox, *etiquetas);
    // the counter screen's: a read-only connection beside the one the drafts are written on
    leituraParalela = std::make_unique<PdvLeituraCodigo>(paralela.para(db), outbox, *etiquetas);
    // the stored default customer and an open session, as at a counter: a draft naming a
    // customer or a session the file lacks is refused, and the scan would save nothing
    padrao = ClientePadraoService(db).ensureClientePadrao();
    caixaId = CaixaRepository(db, outbox)
                  .abrirCaixa(0, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt)
                  .id;
    pdv = novoPdv();
    // the file as the program leaves it: a day of scans, then the statistics it takes at closing
    for (int i = 0; i < 200; ++i)
      (void)leitura->resolver(barrasDoItem((i * 7919) % produtos), std::nullopt, std::nullopt);
    db->optimizeStatistics();
  }

  // A counter over the catalogue, with these promotions in force and this clock.
  std::unique_ptr<PDVProvider> novoPdv(QList<PromocaoModel> promocoes = {}, const Clock* relogio = nullptr) {
    PDVProvider::Dependencias d;
    d.database = db;
    d.promocoesVigentes = [promocoes](const std::optional<QString>&) { return promocoes; };
    d.clientePadrao = [p = padrao] { return p; };
    d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
    d.notificarSync = [] {};
    d.verificarComandos = [] {};
    d.carregarAoCriar = false;
    d.relogio = relogio;
    auto p = std::make_unique<PDVProvider>(d);
    p->definirCaixaId(caixaId);
    return p;
  }

  // The lines of the cart's stored draft, once the worker has saved it.
  int linhasDoRascunho() { return linhasDoRascunho(*pdv); }
  int linhasDoRascunho(PDVProvider& p) {
    p.aguardarGravacoes();
    if (!p.vendaEmAbertoId()) return -1;
    return static_cast<int>(
        db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?"), {*p.vendaEmAbertoId()})
            .value_or(-1));
  }

  int produtos;
  QTemporaryDir dir;
  QString arquivo;
  std::shared_ptr<SqliteDatabase> db;
  OutboxNulo outbox;
  std::unique_ptr<EtiquetaBalancaService> etiquetas;
  std::unique_ptr<PdvLeituraCodigo> leitura;
  LeituraParalela paralela;
  std::unique_ptr<PdvLeituraCodigo> leituraParalela;
  ClienteModel padrao;
  QString caixaId;
  std::unique_ptr<PDVProvider> pdv;
};

// One file per catalogue size; the label settings are read through the process's helper, which
// follows the file being measured.
CatalogoPdv& catalogoPdv(int produtos = kProdutosCatalogo) {
  static std::map<int, std::unique_ptr<CatalogoPdv>> catalogos;
  auto& c = catalogos[produtos];
  if (!c) c = std::make_unique<CatalogoPdv>(produtos);
  if (DatabaseHelper::instance().getDatabaseFilePath() != c->arquivo)
    DatabaseHelper::instance().setDatabaseFilePathForTests(c->arquivo);
  return *c;
}

// One scan: the code resolved, checked and added as a line (a cart of up to 40 lines), the
// draft of each saved by the holder's worker meanwhile; the code read on the connection the
// drafts are written on (0) or on a read-only one beside it (1).
void BM_ScanToCartLine(benchmark::State& state) {
  auto& c = catalogoPdv(static_cast<int>(state.range(1)));
  PdvLeituraCodigo& leitura = state.range(0) == 1 ? *c.leituraParalela : *c.leitura;
  bench::Percentis pct;
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    const ResolucaoCodigoPdv r = leitura.resolver(barrasDoItem((i++ * 7919) % c.produtos), std::nullopt, std::nullopt);
    if (r.tipo != ResolucaoCodigoPdv::Tipo::produto || !r.produto) {
      bench::falhar(state, QStringLiteral("não encontrado"));
      break;
    }
    if (PdvEntrada::validarQuantidade(*r.produto, 1, true)) {
      bench::falhar(state, QStringLiteral("recusado"));
      break;
    }
    c.pdv->adicionarProduto(*r.produto, r.embalagem, 1);
    pct.fim();
    if (i % 40 == 0) {
      state.PauseTiming();
      if (c.linhasDoRascunho() != static_cast<int>(c.pdv->cart().size()))
        bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
      c.pdv->limparCarrinho();
      c.pdv->aguardarGravacoes();
      state.ResumeTiming();
    }
  }
  c.pdv->aguardarGravacoes();
  pct.publicar(state);
}
// Goal: p50 within 5x the bare look-up below (BM_ScanRawSqliteLookUp of the same catalogue size).
BENCHMARK(BM_ScanToCartLine)
    ->Args({0, kProdutosLojaPequena})
    ->Args({1, kProdutosLojaPequena})
    ->Args({0, kProdutosCatalogo})
    ->Args({1, kProdutosCatalogo})
    ->Unit(benchmark::kMicrosecond);

// SQLite's automatic checkpoint as it runs inside a commit, timed: the draft's commit that
// takes the log past 1,000 pages pays for copying it back into the file.
struct CheckpointNoCommit {
  static int gancho(void* self, sqlite3* db, const char* nome, int quadros) {
    auto* c = static_cast<CheckpointNoCommit*>(self);
    if (quadros < 1000) return SQLITE_OK;
    const auto t0 = std::chrono::steady_clock::now();
    sqlite3_wal_checkpoint_v2(db, nome, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    c->micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    ++c->vezes;
    return SQLITE_OK;
  }
  double micros = 0;
  int vezes = 0;
};

// The moment a COMMIT of the connection returns: the draft is stored then, before the
// worker's result travels back to the screen's thread.
struct MomentoDoCommit {
  static int rastro(unsigned, void* self, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql && qstrnicmp(sql, "COMMIT", 6) == 0)
      static_cast<MomentoDoCommit*>(self)->quando.store(std::chrono::steady_clock::now());
    return 0;
  }
  std::atomic<std::chrono::steady_clock::time_point> quando{};
};

// From the scan until its cart's draft is stored by the holder's worker (and read back on the
// screen's thread; commit_: until the worker's COMMIT returned). The log is copied back
// inside the commits (0, as SQLite does by itself), by the file's checkpointer thread (1, the
// program's), or not at all during the run (2: the floor, what no checkpoint can explain).
void BM_ScanToDraftSaved(benchmark::State& state) {
  auto& c = catalogoPdv();
  const bool emSegundoPlano = state.range(0) == 1;
  CheckpointNoCommit noCommit;
  c.pdv->aguardarGravacoes();
  // The layer refuses checkpoint pragmas from callers; the bench owns the file, so it asks SQLite.
  sqlite3_wal_checkpoint_v2(c.db->handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (state.range(0) == 0) {
    c.db->stopCheckpointer();
    sqlite3_wal_hook(c.db->handle(), &CheckpointNoCommit::gancho, &noCommit);
  } else if (state.range(0) == 2) {
    c.db->stopCheckpointer();
    SqliteCheckpointerSettings nunca;
    nunca.thresholdPages = 1 << 30;
    nunca.ceilingPages = 1 << 30;
    nunca.quiet = std::chrono::hours(1);
    c.db->startCheckpointer(nunca);
  } else if (!c.db->startCheckpointer()) {
    bench::falhar(state, QStringLiteral("checkpoint em segundo plano indisponível"));
  }
  const int antes = c.db->backgroundCheckpoints();
  MomentoDoCommit commit;
  sqlite3_trace_v2(c.db->handle(), SQLITE_TRACE_PROFILE, &MomentoDoCommit::rastro, &commit);
  bench::Percentis pct;
  bench::Percentis gravado;
  int i = 0;
  for (auto _ : state) {
    const auto inicio = std::chrono::steady_clock::now();
    pct.inicio();
    gravado.inicio();
    const ResolucaoCodigoPdv r =
        c.leituraParalela->resolver(barrasDoItem((i++ * 7919) % kProdutosCatalogo), std::nullopt, std::nullopt);
    if (!r.produto) {
      bench::falhar(state, QStringLiteral("não encontrado"));
      break;
    }
    c.pdv->adicionarProduto(*r.produto, r.embalagem, 1);
    c.pdv->aguardarGravacoes();
    pct.fim();
    const auto gravouEm = commit.quando.load();
    if (gravouEm < inicio) {
      bench::falhar(state, QStringLiteral("a leitura não gravou o rascunho"));
      break;
    }
    gravado.fimEm(gravouEm);
    if (i % 40 == 0) {
      state.PauseTiming();
      if (c.linhasDoRascunho() != static_cast<int>(c.pdv->cart().size()))
        bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
      c.pdv->limparCarrinho();
      c.pdv->aguardarGravacoes();
      state.ResumeTiming();
    }
  }
  c.pdv->limparCarrinho();
  c.pdv->aguardarGravacoes();
  sqlite3_trace_v2(c.db->handle(), 0, nullptr, nullptr);
  pct.publicar(state);
  gravado.publicar(state, "commit_");
  if (state.range(0) == 2) {
    c.db->stopCheckpointer();
    c.db->startCheckpointer();
  } else if (emSegundoPlano) {
    state.counters["checkpoints"] = c.db->backgroundCheckpoints() - antes;
  } else {
    sqlite3_wal_hook(c.db->handle(), nullptr, nullptr);
    state.counters["checkpoints"] = noCommit.vezes;
    state.counters["checkpoint_us"] = noCommit.vezes ? noCommit.micros / noCommit.vezes : 0;
    // the program's own from here on
    if (!c.db->startCheckpointer()) bench::falhar(state, QStringLiteral("checkpoint em segundo plano indisponível"));
  }
}
BENCHMARK(BM_ScanToDraftSaved)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The look-up alone through the counter's road.
void BM_ScanResolveOnly(benchmark::State& state) {
  auto& c = catalogoPdv();
  int i = 0;
  for (auto _ : state) {
    auto r = c.leitura->resolver(barrasDoItem((i++ * 7919) % kProdutosCatalogo), std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanResolveOnly)->Unit(benchmark::kMicrosecond);

// Where the road's time goes: the duplicate-code guard and the look-up by code.
void BM_ScanDuplicateGuard(benchmark::State& state) {
  auto& c = catalogoPdv();
  int i = 0;
  for (auto _ : state) {
    const QString codigo = barrasDoItem((i++ * 7919) % kProdutosCatalogo);
    auto r = c.db->rawQuery(
        QStringLiteral(
            "SELECT id FROM produtos WHERE codigo_barras = ? AND +ativo = 1 AND deletado_em IS NULL "
            "UNION ALL SELECT id FROM produtos WHERE codigo_interno = ? AND +ativo = 1 AND deletado_em IS NULL "
            "UNION ALL SELECT id FROM produtos WHERE codigo_balanca = ? AND +ativo = 1 AND deletado_em IS NULL "
            "LIMIT 4"),
        {codigo, codigo, codigo});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanDuplicateGuard)->Unit(benchmark::kMicrosecond);

void BM_ScanLookUpByCode(benchmark::State& state) {
  auto& c = catalogoPdv();
  ProdutoRepository repo(c.db, c.outbox);
  int i = 0;
  for (auto _ : state) {
    auto r = repo.buscarPorCodigoComEmbalagem(barrasDoItem((i++ * 7919) % kProdutosCatalogo));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanLookUpByCode)->Unit(benchmark::kMicrosecond);

void BM_ScanLabelSettings(benchmark::State& state) {
  auto& c = catalogoPdv();
  for (auto _ : state) {
    auto r = c.etiquetas->obterConfiguracao(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ScanLabelSettings)->Unit(benchmark::kMicrosecond);

// The bare indexed statement the scan stands on.
void BM_ScanRawSqliteLookUp(benchmark::State& state) {
  auto& c = catalogoPdv(static_cast<int>(state.range(0)));
  bench::Percentis pct;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1",
                     -1, &st, nullptr);
  int i = 0;
  for (auto _ : state) {
    pct.inicio();
    const QByteArray code = barrasDoItem((i++ * 7919) % c.produtos).toUtf8();
    sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
    int linhas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int col = 0; col < sqlite3_column_count(st); ++col) benchmark::DoNotOptimize(sqlite3_column_text(st, col));
      ++linhas;
    }
    sqlite3_reset(st);
    pct.fim();
    if (linhas != 1) state.SkipWithError("não encontrado");
  }
  sqlite3_finalize(st);
  pct.publicar(state);
}
BENCHMARK(BM_ScanRawSqliteLookUp)->Arg(kProdutosLojaPequena)->Arg(kProdutosCatalogo)->Unit(benchmark::kMicrosecond);

// What a scan asks of the clock: the counter's own reads through its clock, and every local-time
// conversion of the process, each of which passes glibc's tzset (Qt calls it before each one; with
// TZ unset each is a stat of the zone file).
class RelogioContado : public Clock {
 public:
  QDateTime now() const override {
    ++leituras;
    return Clock::system().now();
  }
  mutable std::atomic<qint64> leituras{0};
};

std::atomic<qint64> g_consultasDoFuso{0};
std::atomic<qint64> g_objetosCriados{0};

void contarObjeto(QObject*) { ++g_objetosCriados; }

}  // namespace

extern "C" void tzset() noexcept {
  ++g_consultasDoFuso;
  using Tzset = void (*)();
  static const auto real = reinterpret_cast<Tzset>(dlsym(RTLD_NEXT, "tzset"));
  if (real) real();
}

// Qt's table of hooks (as debuggers use it): slot 3 is called with every QObject made, the
// watchers a task per draft would make among them.
extern quintptr qtHookData[];

namespace {

constexpr int kLeiturasContadas = 1000;
constexpr qint64 kGanchoNovoObjeto = 3;

// The scan's line against the bare look-up of the same codes on the same connection, both measured
// in one run over 1,000 scans: hot (each right after the last, the writer still busy with the
// drafts) or each after a draft's write, as at a counter where an item follows the last one's stored
// draft: the connection then finds the file changed since its last read. The code read on the
// connection the drafts are written on (0) or on the read-only one beside it (1), the counter
// screen's; 10,000 or 100,000 products. Goal: razao_p50 within 5.
void BM_ScanLineAgainstBareLookUp(benchmark::State& state) {
  auto& c = catalogoPdv(static_cast<int>(state.range(1)));
  const bool paralela = state.range(0) == 1;
  const bool aposRascunho = state.range(2) == 1;
  PdvLeituraCodigo& leitura = paralela ? *c.leituraParalela : *c.leitura;
  const auto conexaoParalela = std::dynamic_pointer_cast<SqliteDatabase>(c.paralela.para(c.db));
  if (paralela && !conexaoParalela) {
    bench::falhar(state, QStringLiteral("conexão de leitura indisponível"));
    return;
  }
  sqlite3* conexao = paralela ? conexaoParalela->handle() : c.db->handle();
  // the drafts written before each bare look-up: another cart's, stored by its own writer
  auto escritor = c.novoPdv();
  const ResolucaoCodigoPdv doEscritor = c.leitura->resolver(barrasDoItem(1), std::nullopt, std::nullopt);
  if (!doEscritor.produto) {
    bench::falhar(state, QStringLiteral("não encontrado"));
    return;
  }
  const auto codigo = [&](int i) { return barrasDoItem((i * 7919) % c.produtos); };
  for (auto _ : state) {
    bench::Percentis cru;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conexao,
                       "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1",
                       -1, &st, nullptr);
    for (int i = 0; i < kLeiturasContadas; ++i) {
      if (aposRascunho) {
        escritor->adicionarProduto(*doEscritor.produto, doEscritor.embalagem, 1);
        escritor->aguardarGravacoes();
        if ((i + 1) % 40 == 0) {
          escritor->limparCarrinho();
          escritor->aguardarGravacoes();
        }
      }
      const QByteArray code = codigo(i).toUtf8();
      cru.inicio();
      sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
      int linhas = 0;
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int col = 0; col < sqlite3_column_count(st); ++col) benchmark::DoNotOptimize(sqlite3_column_text(st, col));
        ++linhas;
      }
      sqlite3_reset(st);
      cru.fim();
      if (linhas != 1) bench::falhar(state, QStringLiteral("não encontrado"));
    }
    sqlite3_finalize(st);
    escritor->limparCarrinho();
    escritor->aguardarGravacoes();

    bench::Percentis pct;
    for (int i = 0; i < kLeiturasContadas; ++i) {
      if (aposRascunho) c.pdv->aguardarGravacoes();
      pct.inicio();
      const ResolucaoCodigoPdv r = leitura.resolver(codigo(i), std::nullopt, std::nullopt);
      if (r.tipo != ResolucaoCodigoPdv::Tipo::produto || !r.produto) {
        bench::falhar(state, QStringLiteral("não encontrado"));
        break;
      }
      if (!c.pdv->adicionarProduto(*r.produto, r.embalagem, 1)) {
        bench::falhar(state, QStringLiteral("recusado"));
        break;
      }
      pct.fim();
      if ((i + 1) % 40 == 0) {
        if (c.linhasDoRascunho() != static_cast<int>(c.pdv->cart().size()))
          bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
        c.pdv->limparCarrinho();
        c.pdv->aguardarGravacoes();
      }
    }
    c.pdv->limparCarrinho();
    c.pdv->aguardarGravacoes();
    if (cru.p50() > 0) state.counters["razao_p50"] = pct.p50() / cru.p50();
    pct.publicar(state);
    cru.publicar(state, "cru_");
  }
}
BENCHMARK(BM_ScanLineAgainstBareLookUp)
    ->ArgsProduct({{0, 1}, {kProdutosLojaPequena, kProdutosCatalogo}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Over 1,000 scans of the smaller catalogue: the clock reads, the zone consultations, the objects
// made and the worker's tasks per scan, the drafts written, and the scan's p50 against the bare
// look-up's, measured in the same run. Without promotions (0), or every scanned product in a
// live promotion of 100 items (1), where the line's price asks the moment too. The clearing of
// the cart every 40 scans is not counted.
void BM_ScanClockAndDraftCounts(benchmark::State& state) {
  auto& c = catalogoPdv(kProdutosLojaPequena);
  const bool comPromocao = state.range(0) == 1;
  constexpr int kNaPromocao = 100;
  const auto indiceDoItem = [&](int i) { return comPromocao ? (i % kNaPromocao) * 97 : (i * 7919) % c.produtos; };
  QList<PromocaoModel> promocoes;
  if (comPromocao) {
    PromocaoModel p;
    p.nome = QStringLiteral("Oferta da semana");
    p.status = StatusPromocao::active;
    p.dataInicio = QDateTime::currentDateTime().addDays(-1);
    p.dataFim = QDateTime::currentDateTime().addDays(6);
    for (int k = 0; k < kNaPromocao; ++k) {
      PromocaoItemModel item;
      item.produtoId = QStringLiteral("prod-%1").arg(indiceDoItem(k));
      item.tipoPromocao = TipoPromocaoItem::precoFixo;
      item.precoPromocionalCentavos = 50;
      p.itens << item;
    }
    promocoes << p;
  }
  RelogioContado relogio;
  auto pdv = c.novoPdv(promocoes, &relogio);

  // the bare indexed statement, on the same codes
  bench::Percentis cru;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(c.db->handle(),
                     "SELECT * FROM produtos WHERE codigo_barras = ? AND deletado_em IS NULL AND +ativo = 1 LIMIT 1",
                     -1, &st, nullptr);
  for (int i = 0; i < kLeiturasContadas; ++i) {
    cru.inicio();
    const QByteArray code = barrasDoItem(indiceDoItem(i)).toUtf8();
    sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int col = 0; col < sqlite3_column_count(st); ++col) benchmark::DoNotOptimize(sqlite3_column_text(st, col));
    sqlite3_reset(st);
    cru.fim();
  }
  sqlite3_finalize(st);

  for (auto _ : state) {
    bench::Percentis pct;
    qint64 relogioLido = 0, fuso = 0, objetos = 0;
    quint64 trabalhos = 0;
    const PDVProvider::ContagemDaFila antes = pdv->contagemDaFila();
    const quintptr ganchoAnterior = qtHookData[kGanchoNovoObjeto];
    const auto zerar = [&] {
      relogio.leituras = 0;
      g_consultasDoFuso = 0;
      g_objetosCriados = 0;
      return pdv->contagemDaFila().trabalhos;
    };
    const auto somar = [&](quint64 trabalhosAntes) {
      relogioLido += relogio.leituras;
      fuso += g_consultasDoFuso;
      objetos += g_objetosCriados;
      trabalhos += pdv->contagemDaFila().trabalhos - trabalhosAntes;
    };
    qtHookData[kGanchoNovoObjeto] = reinterpret_cast<quintptr>(&contarObjeto);
    quint64 trabalhosAntes = zerar();
    for (int i = 0; i < kLeiturasContadas; ++i) {
      pct.inicio();
      const ResolucaoCodigoPdv r = c.leitura->resolver(barrasDoItem(indiceDoItem(i)), std::nullopt, std::nullopt);
      if (r.tipo != ResolucaoCodigoPdv::Tipo::produto || !r.produto) {
        bench::falhar(state, QStringLiteral("não encontrado"));
        break;
      }
      if (!pdv->adicionarProduto(*r.produto, r.embalagem, 1)) {
        bench::falhar(state, QStringLiteral("recusado"));
        break;
      }
      pct.fim();
      if ((i + 1) % 40 == 0) {
        // the drafts of these scans written (their conversions counted), then the clearing left out
        pdv->aguardarGravacoes();
        somar(trabalhosAntes);
        if (c.linhasDoRascunho(*pdv) != static_cast<int>(pdv->cart().size()))
          bench::falhar(state, QStringLiteral("o rascunho do carrinho não foi gravado"));
        if (comPromocao && !pdv->cart().last().isPromocao())
          bench::falhar(state, QStringLiteral("a linha não tomou a promoção"));
        pdv->limparCarrinho();
        pdv->aguardarGravacoes();
        trabalhosAntes = zerar();
      }
    }
    pdv->aguardarGravacoes();
    somar(trabalhosAntes);
    qtHookData[kGanchoNovoObjeto] = ganchoAnterior;
    const PDVProvider::ContagemDaFila depois = pdv->contagemDaFila();
    const double rascunhos = static_cast<double>(depois.rascunhosGravados - antes.rascunhosGravados);
    state.counters["relogio_por_leitura"] = static_cast<double>(relogioLido) / kLeiturasContadas;
    state.counters["fuso_por_leitura"] = static_cast<double>(fuso) / kLeiturasContadas;
    state.counters["objetos_por_leitura"] = static_cast<double>(objetos) / kLeiturasContadas;
    state.counters["tarefas_por_leitura"] = static_cast<double>(trabalhos) / kLeiturasContadas;
    state.counters["rascunhos_gravados"] = rascunhos;
    state.counters["despertares_por_leitura"] =
        static_cast<double>(depois.despertares - antes.despertares) / kLeiturasContadas;
    // the goal: within 5x the bare look-up
    if (cru.p50() > 0) state.counters["razao_p50"] = pct.p50() / cru.p50();
    pct.publicar(state);
    cru.publicar(state, "cru_");
  }
  pdv->limparCarrinho();
  pdv->aguardarGravacoes();
}
BENCHMARK(BM_ScanClockAndDraftCounts)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
