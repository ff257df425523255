// Statements of the back office's writers on the program's own SQLite file, counted on the
// connection they run on: a receivable's settlement, and a supplier's note of 10 and 50 items
// entered into stock and payables. What each costs after the connection's first: its statements
// and, among them, the table layouts it reads (none once the connection learned them).
#include "catalogo_semente.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "principal.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/outbox_port.h"
#include "repositories/pre_entrada_repository.h"
#include "services/compras/pre_entrada_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// The statements of one connection while it is on, and those that read a table's layout.
class ContagemDeComandos {
 public:
  // SQLite keeps one trace callback per connection and hands it this object's address. Two
  // counters on one connection would displace each other, and the object must stay where it is,
  // which is why copying is deleted.
  explicit ContagemDeComandos(sqlite3* h) : h_(h) { sqlite3_trace_v2(h_, SQLITE_TRACE_STMT, &contar, this); }
  // Takes the callback off before the object goes; the connection lives on in the shared fixture
  // and would otherwise call into a dead object.
  ~ContagemDeComandos() { sqlite3_trace_v2(h_, 0, nullptr, nullptr); }
  ContagemDeComandos(const ContagemDeComandos&) = delete;
  ContagemDeComandos& operator=(const ContagemDeComandos&) = delete;

  // Off at first, so that preparation and checks on the same connection are not counted, only the
  // measured act.
  void ligar(bool l) { ligado_ = l; }
  // Running totals that are never set back: a round's share is the difference between two marks.
  qint64 total = 0;
  qint64 layouts = 0;
  struct Marca {
    qint64 total, layouts;
  };
  Marca marca() const { return {total, layouts}; }

 private:
  // SQLite's C interface takes a plain function, so the object comes back through ctx. For
  // SQLITE_TRACE_STMT, x is the statement's text with its placeholders unfilled.
  static int contar(unsigned, void* ctx, void*, void* x) {
    auto* self = static_cast<ContagemDeComandos*>(ctx);
    const char* sql = static_cast<const char*>(x);
    // a trigger's own statements come as "-- ..." comments: counted with their statement
    if (!self->ligado_ || !sql || (sql[0] == '-' && sql[1] == '-')) return 0;
    ++self->total;
    const QByteArray texto = QByteArray(sql).toLower();
    if (texto.contains("table_info") || texto.contains("pragma_table_list") || texto.contains("table_xinfo"))
      ++self->layouts;
    return 0;
  }
  sqlite3* h_;
  bool ligado_ = false;
};

// The rounds of a measured act: the layout reads of the first (the connection's first use) and the
// statements and layout reads per round after it.
struct Rodadas {
  // The first round's statements are left out and only its layout reads kept. With rounds of 40,
  // 25 and 25 statements and 6, 0 and 0 layout reads, layoutsNaPrimeira is 6 and totalDepois 50.
  void registrar(const ContagemDeComandos::Marca& antes, const ContagemDeComandos::Marca& depois) {
    if (++n == 1) {
      layoutsNaPrimeira = depois.layouts - antes.layouts;
      return;
    }
    totalDepois += depois.total - antes.total;
    layoutsDepois += depois.layouts - antes.layouts;
  }
  void publicar(benchmark::State& state, const std::string& ato) const {
    state.counters["layouts_na_primeira"] = static_cast<double>(layoutsNaPrimeira);
    // With a single round n - 1 would be a division by zero, so no averages are published. Three
    // rounds with totalDepois at 50 give 50 / 2 = 25.
    if (n <= 1) return;
    state.counters["comandos_por_" + ato] = static_cast<double>(totalDepois) / static_cast<double>(n - 1);
    state.counters["layouts_por_" + ato] = static_cast<double>(layoutsDepois) / static_cast<double>(n - 1);
  }
  qint64 n = 0, layoutsNaPrimeira = 0, totalDepois = 0, layoutsDepois = 0;
};

// A file as the program leaves it on first start, with the company the notes are made out to,
// the money account a settlement lands in and 50 products.
struct Retaguarda {
  Retaguarda() {
    arquivo = dir.filePath(QStringLiteral("bench.db"));
    db = bench::abrirArquivoNovo(arquivo);
    DatabaseHelper::instance().setDatabaseFilePathForTests(arquivo);
    bench::semearCatalogo(*db, 50);
    // A named local, so the scope lasts to the end of the constructor; a temporary would end with
    // its own statement.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    // The file may already hold the company's row: it is then given the CNPJ the notes are
    // addressed to, and otherwise inserted with it.
    if (db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM empresa WHERE id = 'empresa-principal'")).value_or(0) ==
        0)
      db->insert(QStringLiteral("empresa"), {{"id", "empresa-principal"},
                                             {"cnpj", kCnpjDaLoja},
                                             {"razao_social", "Mercado Exemplo Ltda"},
                                             {"criado_em", "2026-01-01T00:00:00"},
                                             {"atualizado_em", "2026-01-01T00:00:00"}});
    else
      db->rawUpdate(QStringLiteral("UPDATE empresa SET cnpj = ? WHERE id = 'empresa-principal'"), {kCnpjDaLoja});
    db->insert(QStringLiteral("locais_conta"), {{"id", "conta-bench"},
                                                {"nome", "Banco"},
                                                {"tipo", "CONTA_BANCARIA"},
                                                {"saldo_inicial_centavos", 0},
                                                {"saldo_atual_centavos", 0},
                                                {"cor_hex", "#16A34A"},
                                                {"icone", "account_balance"},
                                                {"ativo", 1},
                                                {"criado_em", "2026-12-01T08:00:00.000Z"}});
  }

  // The company's row and the note's recipient both take it from here, so the two cannot differ.
  static constexpr const char* kCnpjDaLoja = "98765432000198";
  QTemporaryDir dir;
  QString arquivo;
  std::shared_ptr<SqliteDatabase> db;
  OutboxNulo outbox;
};

// One file serves every run of both benchmarks and keeps the rows of earlier rounds, so each round
// needs ids and note numbers of its own.
Retaguarda& retaguarda() {
  static Retaguarda r;
  return r;
}

// A receivable of R$ 100,00 settled by R$ 10,00 in PIX into the money account, as the screen asks it.
void BM_BaixaDeRecebimentoComandos(benchmark::State& state) {
  auto& r = retaguarda();
  ContaReceberRepository receber(r.db, r.outbox);
  ContagemDeComandos comandos(r.db->handle());
  Rodadas rodadas;
  for (auto _ : state) {
    state.PauseTiming();
    ContaReceberModel c;
    c.id = QStringLiteral("cr-") + UuidUtil::v4().left(12);
    c.descricao = QStringLiteral("Fiado");
    c.clienteNome = QStringLiteral("Cliente");
    c.valorCentavos = 10000;
    c.dataEmissao = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    c.dataVencimento = QDateTime(QDate(2026, 12, 31), QTime(10, 0), Qt::UTC);
    c.formaPagamentoNome = QStringLiteral("Fiado");
    {
      // The system scope ends with this block, before the settlement opens its own with the one
      // permission it is granted.
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
      receber.insert(c);
    }
    PedidoBaixaTitulo p;
    p.tituloId = c.id;
    // A part payment, 1000 of 10000 centavos. Each round settles a new receivable once, so the
    // amount received must be exactly 1000 afterwards.
    p.valorCentavos = 1000;
    p.formaPagamentoNome = QStringLiteral("PIX");
    p.localContaId = QStringLiteral("conta-bench");
    p.dataBaixa = QDateTime(QDate(2026, 12, 10), QTime(15, 0), Qt::UTC);
    // The mark and the scope come before counting and timing start, so neither is charged to the
    // settlement.
    const ContagemDeComandos::Marca antes = comandos.marca();
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_SETTLEMENT")});
    comandos.ligar(true);
    state.ResumeTiming();
    receber.baixarRecebimento(p);
    state.PauseTiming();
    comandos.ligar(false);
    if (r.db->firstIntValue(QStringLiteral("SELECT valor_recebido_centavos FROM contas_receber WHERE id = ?"), {c.id})
            .value_or(-1) != 1000) {
      bench::falhar(state, QStringLiteral("a baixa não foi gravada"));
      // After SkipWithError the timer must not be resumed, so the loop is left here and the round
      // goes unregistered.
      break;
    }
    rodadas.registrar(antes, comandos.marca());
    state.ResumeTiming();
  }
  rodadas.publicar(state, "baixa");
}
BENCHMARK(BM_BaixaDeRecebimentoComandos)->Unit(benchmark::kMicrosecond);

// A supplier's note of `n` items made out to the shop, with its authorisation protocol.
QString notaDoFornecedor(int numero, int n) {
  const QString cnpj = QStringLiteral("12345678000195");
  // Padded to nine digits so that the key keeps its 44: note 1001 gives 000001001. The key repeats
  // the note's own fields (35 is its cUF, 2612 the year and month of dhEmi, 55 its mod, 001 its
  // serie), and between notes only the number differs.
  const QString num = QString::number(numero).rightJustified(9, QLatin1Char('0'));
  const QString chave = QStringLiteral("352612") + cnpj + QStringLiteral("55001") + num + QStringLiteral("1") +
                        QStringLiteral("12345678") + QStringLiteral("0");
  QString itens;
  for (int k = 1; k <= n; ++k)
    itens += QStringLiteral(
                 "<det nItem=\"%1\"><prod><cProd>FOR-%1</cProd><cEAN>SEM GTIN</cEAN><xProd>Item %1</xProd>"
                 "<NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>5.00</vUnCom>"
                 "<vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
                 "<vUnTrib>5.00</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
                 "<CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>")
                 .arg(k);
  // Each item is 2 x 5.00 = 10.00 and the extra charges are zero, so 10 items total 100.00 and 50
  // total 500.00.
  const QString total = QStringLiteral("%1.00").arg(10 * n);
  // The six values go in with one arg call, which replaces in a single pass: %1 fills both the Id
  // and chNFe, and the items' text is not searched for markers again.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
             "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
             "<infNFe versao=\"4.00\" Id=\"NFe%1\"><ide><cUF>35</cUF><natOp>Venda de mercadoria</natOp><mod>55</mod>"
             "<serie>1</serie><nNF>%2</nNF><dhEmi>2026-12-10T10:15:00-03:00</dhEmi></ide>"
             "<emit><CNPJ>%3</CNPJ><xNome>Distribuidora Boa Safra Ltda</xNome><xFant>Boa Safra</xFant>"
             "<enderEmit><xLgr>Rua das Flores</xLgr><nro>100</nro><xBairro>Centro</xBairro><xMun>Campinas</xMun>"
             "<UF>SP</UF><CEP>13010-000</CEP><fone>1933334444</fone></enderEmit><IE>123456789110</IE></emit>"
             "<dest><CNPJ>%4</CNPJ><xNome>Mercado Exemplo</xNome><enderDest><xMun>Campinas</xMun><UF>SP</UF>"
             "</enderDest></dest>%5<total><ICMSTot><vProd>%6</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
             "<vDesc>0.00</vDesc><vOutro>0.00</vOutro><vST>0.00</vST><vIPI>0.00</vIPI><vNF>%6</vNF></ICMSTot>"
             "</total><transp><modFrete>0</modFrete></transp></infNFe></NFe><protNFe versao=\"4.00\"><infProt>"
             "<tpAmb>1</tpAmb><chNFe>%1</chNFe><dhRecbto>2026-12-10T10:16:00-03:00</dhRecbto>"
             "<nProt>135260000012345</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
             "</infProt></protNFe></nfeProc>")
      .arg(chave, QString::number(numero), cnpj, QString::fromLatin1(Retaguarda::kCnpjDaLoja), itens, total);
}

// The note imported, its items linked to the catalogue's products and the authority's word
// taken as given (the preparation); then its entry into stock and payables, counted.
void BM_EntradaDeNotaComandos(benchmark::State& state) {
  auto& r = retaguarda();
  const int n = static_cast<int>(state.range(0));
  PreEntradaService servico(r.db, r.outbox);
  PreEntradaRepository repositorio(r.db, r.outbox);
  ContagemDeComandos comandos(r.db->handle());
  // Static, because the library calls this function several times and for both sizes; a counter
  // starting anew would repeat note numbers and keys already in the file.
  static int numero = 1000;
  // A query without a value gives -1, and if that happens both times the check below still fails,
  // as -1 is not -1 + n.
  const auto movimentos = [&r] {
    return r.db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM movimentacoes_estoque")).value_or(-1);
  };
  Rodadas rodadas;
  for (auto _ : state) {
    state.PauseTiming();
    PreEntradaModel pre = servico.importarXmlManual(QStringLiteral("empresa-principal"), std::nullopt,
                                                    QStringLiteral("Comprador"), notaDoFornecedor(++numero, n));
    {
      const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
      r.db->rawUpdate(QStringLiteral("UPDATE pre_entradas SET status = 'AGUARDANDO_CLASSIFICACAO', "
                                     "status_fiscal_nfe = 'AUTORIZADA' WHERE id = ?"),
                      {pre.id});
    }
    // Item k is linked to prod-k, a different product for each item; the note of 50 uses as many
    // products as were seeded.
    for (int k = 0; k < pre.itens.size(); ++k) {
      ProdutoModel p;
      p.id = QStringLiteral("prod-%1").arg(k);
      p.codigoInterno = QString::number(k + 1);
      p.descricao = bench::descricaoDoItem(k);
      servico.vincularProdutoExistente(pre.itens.at(k), pre, p, 1);
    }
    OpcoesEntradaDefinitiva o;
    o.usuarioNome = QStringLiteral("Comprador");
    const qint64 movimentosAntes = movimentos();
    const ContagemDeComandos::Marca antes = comandos.marca();
    comandos.ligar(true);
    state.ResumeTiming();
    const bool entrou = servico.finalizarEntradaDireta(pre.id, o);
    state.PauseTiming();
    comandos.ligar(false);
    // The return value alone is not enough: the note must also leave one stock movement per item,
    // so 10 more rows for a note of 10.
    if (!entrou || movimentos() != movimentosAntes + n) {
      bench::falhar(state, QStringLiteral("a nota não entrou"));
      break;
    }
    rodadas.registrar(antes, comandos.marca());
    state.ResumeTiming();
  }
  rodadas.publicar(state, "entrada");
}
// Two sizes separate the fixed cost from the cost per item: if 10 items took 120 statements and 50
// took 520, that would be 10 for each item and 20 for the note.
BENCHMARK(BM_EntradaDeNotaComandos)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt sees argc and argv first and removes the arguments it recognises, before the benchmark
  // library refuses those it does not know.
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
