// Three terminal processes, each running the real synchronisation cycle on the system clock in
// its own home (its file, its per-machine store and device id; the company's one passphrase),
// and the central server's stand-in process. A seeded workload (sales, cash supplies, edits of
// shared and own rows, a deletion, a promotion) runs on all three while terminals are killed
// (SIGKILL) and restarted, and the stand-in closes connections after committing, redelivers,
// shuffles and holds back pages, answers 500, HTML and late, and is itself killed and restarted.
// The third terminal joins late: its first load is killed during its batches and resumed, then
// it sells like the others. Then the faults stop, cycles run until nothing waits, and every
// synchronised table must hold the same rows, column for column, on the three files and on the
// server (its rows as its change log leaves them). The first two also do back office in their
// first step, each before it pulls the other's (a count and a loss of one product, a warehouse and
// a transfer into it, settlements of one title on both, cash-book entries, a voiding, fiscal
// numbers): every file and the server must end with the same stock per warehouse, title figures
// and account balances, each its ledger's sum, and no fiscal number taken twice. The seed is
// printed; BALCORA_CONVERGENCIA_SEMENTE replays one.
#include "services/sync_service/sync_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/database/sync_entity_registry.h"
#include "core/database/usuarios_do_primeiro_inicio.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/ajuste_estoque_model.h"
#include "models/armazem_model.h"
#include "models/cliente_model.h"
#include "models/fiscal_inutilizacao_model.h"
#include "models/livro_caixa_model.h"
#include "models/local_conta_model.h"
#include "models/movimentacao_caixa_model.h"
#include "models/movimentacao_estoque_model.h"
#include "models/produto_model.h"
#include "models/transferencia_armazem_model.h"
#include "models/usuario_model.h"
#include "repositories/ajuste_estoque_repository.h"
#include "repositories/armazem_repository.h"
#include "repositories/caixa_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/fiscal_inutilizacao_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "repositories/pedido_compra_recebimento_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/venda_repository.h"
#include "repositories/viagem_repository.h"
#include "services/policy/politica_exclusao_transporte.h"
#include "services/pricing/promotion_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_aplicacao.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "services/sync_service/sync_circuit_breaker.h"
#include "services/sync_service/sync_outbox_port.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/processo_filho.h"

namespace {

const char* const kFraseConv = "frase-de-teste-da-convergencia";
const char* const kConvModo = "BALCORA_CONV_MODO";  // "trabalho", "carga" or "final"
const char* const kConvDb = "BALCORA_CONV_DB";
const char* const kConvPrefs = "BALCORA_CONV_PREFS";
const char* const kConvPapel = "BALCORA_CONV_PAPEL";  // "a", "b" or "c" (the one that joins late)
const char* const kConvSemente = "BALCORA_CONV_SEMENTE";
const char* const kConvPasso = "BALCORA_CONV_PASSO";  // file of the next workload step
const int kPassos = 14;
const double kEstoqueInicial = 500;
// products on the server before the common one, so that the new terminal's load of products
// takes three batches and the common product comes in the last
const int kProdutosDeCarga = 1100;
const QString kContaConv = QStringLiteral("conta-conv");
const QString kMaquinaConv = QStringLiteral("maq-conv");

quint32 semeDoPapel(const QString& papel) {
  return papel == QLatin1String("a") ? 7u : papel == QLatin1String("b") ? 11u : 13u;
}

// A step's action from its generator; the check of the shared customer's end asks it too.
int acaoDoPasso(QRandomGenerator& g, const QString& papel, int passo) {
  int acao = static_cast<int>(g.bounded(4));
  if (passo == 1) acao = 3;  // each terminal sells and moves cash at least once
  // the shared customer is edited by a and b only, so that its end is known
  if (acao == 1 && papel == QLatin1String("c")) acao = 2;
  return acao;
}

int lerPasso(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return f.readAll().trimmed().toInt();
}
void gravarPasso(const QString& arquivo, int passo) {
  QFile f(arquivo + ".novo");
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(QByteArray::number(passo));
  f.close();
  QFile::remove(arquivo);
  QFile::rename(arquivo + ".novo", arquivo);
}

const QString kContaConv2 = QStringLiteral("conta-conv-2");
const QString kEmpresaConv = QStringLiteral("empresa-principal");
const QString kContado = QStringLiteral("CONV-CONTADO");
const QString kArmazemConv = QStringLiteral("ARMCONV");

// A check a terminal process failed, kept where the test reads it at the end (the process may be
// killed and run again before it ends).
void falhaDoFilho(const QString& texto) {
  QFile f(qEnvironmentVariable(kConvPasso) + QStringLiteral("-falhas"));
  if (f.open(QIODevice::Append)) f.write(texto.toUtf8() + '\n');
  ADD_FAILURE() << texto.toStdString();
}

// The act the counter's screen opens before it writes, with the right it asks.
EscopoDeOperacao atoDoCaixa(const char* codigo, const char* descricao) {
  return EscopoDeOperacao::concedido({QString::fromLatin1(codigo)}, QString::fromUtf8(descricao));
}

bool existe(Database& db, const QString& sql, const QVariantList& args) {
  return db.firstIntValue(sql, args).value_or(0) > 0;
}

// What a and b do in the back office in their first step, each in its own process before it
// pulls the other's: a counts the product b takes a loss of, moves some of it into a warehouse
// made in the same cycle, settles more of its receivable, posts into the account and moves part
// of it to a new one, stores a voiding; b finishes a's receivable, reverses a's first settlement
// of it and posts into the account. Each takes fiscal numbers of its own series, and b is
// refused a's. Every action is looked up first: a killed step is run again.
void retaguardaDoPrimeiroPasso(const std::shared_ptr<Database>& db, OutboxPort& fila, const QString& papel,
                               const QString& terminal) {
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  const QString contado =
      db->rawQuery("SELECT id FROM produtos WHERE codigo_interno = ?", {kContado}).value(0).value("id").toString();
  ASSERT_FALSE(contado.isEmpty());
  const QString titulo = QStringLiteral("cr-conv-a");
  ContaReceberRepository receber(db, fila);
  auto baixa = [&](qint64 valor, const QString& marca) {
    if (existe(*db, "SELECT COUNT(*) FROM titulo_baixas WHERE observacao = ?", {marca})) return;
    PedidoBaixaTitulo p;
    p.tituloId = titulo;
    p.valorCentavos = valor;
    p.formaPagamentoNome = QStringLiteral("PIX");
    p.localContaId = kContaConv;
    p.dataBaixa = agora;
    p.observacao = marca;
    {
      const auto preparo = preparoDoTeste();
      receber.baixarRecebimento(p);
    }
  };
  auto lancar = [&](const QString& tipo, qint64 valor, const QString& descricao) {
    if (existe(*db, "SELECT COUNT(*) FROM livro_caixa WHERE descricao = ?", {descricao})) return;
    LivroCaixaModel l;
    l.dataMovimento = agora;
    l.tipo = tipo;
    l.descricao = descricao;
    l.valorCentavos = valor;
    l.localContaId = kContaConv;
    l.criadoEm = agora;
    {
      const auto preparo = preparoDoTeste();
      LivroCaixaRepository(db, fila).insert(l);
    }
  };
  FiscalSequenciaRepository numeros(db);
  auto numero = [&](const char* modelo, const char* serie) {
    return numeros.reservarProximoNumero(kEmpresaConv, QStringLiteral("HOMOLOGACAO"), QString::fromLatin1(modelo),
                                         QString::fromLatin1(serie), QStringLiteral("filial-matriz"), terminal);
  };
  if (papel == QLatin1String("a")) {
    // the back office's rows of the first step, as its screens would write them
    const auto preparo = preparoDoTeste();
    if (!existe(*db, "SELECT COUNT(*) FROM movimentacoes_estoque WHERE produto_id = ? AND tipo = 'AJUSTE'", {contado}))
      EstoqueRepository(db, fila).registrarContagem(contado, 40, QStringLiteral("Contagem da convergência"),
                                                    QStringLiteral("filial-matriz"));
    ArmazemRepository armazens(db, fila);
    QString deposito =
        db->rawQuery("SELECT id FROM armazens WHERE codigo = ?", {kArmazemConv}).value(0).value("id").toString();
    if (deposito.isEmpty()) {
      ArmazemModel novo;
      novo.empresaId = kEmpresaConv;
      novo.filialId = QStringLiteral("filial-matriz");
      novo.codigo = kArmazemConv;
      novo.nome = QStringLiteral("Depósito da convergência");
      novo.tipo = TipoArmazem::DEPOSITO;
      deposito = armazens.criar(novo).id;
    }
    if (!existe(*db, "SELECT COUNT(*) FROM transferencias_armazem WHERE armazem_destino_id = ?", {deposito})) {
      const QString principal =
          db->rawQuery("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1 LIMIT 1")
              .value(0)
              .value("id")
              .toString();
      TransferenciaArmazemItemModel item;
      item.produtoId = contado;
      item.quantidade = 4;
      armazens.executarTransferencia(deposito, principal, kEmpresaConv, QStringLiteral("filial-matriz"),
                                     QStringLiteral("filial-matriz"), {item}, QStringLiteral("Reposição"));
    }
    baixa(1000, QStringLiteral("Segunda parcela em a"));
    if (!existe(*db, "SELECT COUNT(*) FROM locais_conta WHERE id = ?", {kContaConv2})) {
      LocalContaModel cofre;
      cofre.id = kContaConv2;
      cofre.nome = QStringLiteral("Cofre da convergência");
      cofre.tipo = QStringLiteral("CAIXA_FISICO");
      cofre.criadoEm = agora;
      {
        const auto preparo = preparoDoTeste();
        LocalContaRepository(db, fila).insert(cofre);
      }
    }
    lancar(QStringLiteral("ENTRADA"), 80000, QStringLiteral("Aporte em a"));
    if (!existe(*db, "SELECT COUNT(*) FROM livro_caixa WHERE descricao = 'Para o cofre'", {}))
      LivroCaixaRepository(db, fila).realizarTransferencia({.dataMovimento = agora,
                                                            .descricao = QStringLiteral("Para o cofre"),
                                                            .origemId = kContaConv,
                                                            .destinoId = kContaConv2,
                                                            .usuarioNome = QStringLiteral("Ana"),
                                                            .valorCentavos = 30000});
    if (!existe(*db, "SELECT COUNT(*) FROM fiscal_inutilizacao WHERE justificativa LIKE 'Convergência:%'", {})) {
      FiscalInutilizacaoModel inut;
      inut.empresaId = kEmpresaConv;
      inut.filialId = QStringLiteral("filial-matriz");
      inut.modelo = QStringLiteral("55");
      inut.serie = QStringLiteral("1");
      inut.numeroInicial = 10;
      inut.numeroFinal = 12;
      inut.justificativa = QStringLiteral("Convergência: números pulados por falha na emissão");
      inut.protocolo = QStringLiteral("135260000000077");
      inut.cstat = QStringLiteral("102");
      inut.xmlProc = QStringLiteral("<procInutNFe versao=\"4.00\"><inutNFe/><retInutNFe/></procInutNFe>");
      FiscalInutilizacaoRepository({db, &fila, nullptr}).registrar(inut);
    }
    numero("55", "1");
    numero("65", "1");
    return;
  }
  // b: a loss of the product a counts, as its register records one
  const auto preparo = preparoDoTeste();
  if (!existe(*db,
              "SELECT COUNT(*) FROM ajustes_estoque a JOIN ajuste_estoque_itens i ON i.adjustment_id = a.id WHERE "
              "i.product_id = ?",
              {contado})) {
    AjusteEstoqueRepository ajustes(db, fila);
    RegistroAjusteEstoque r;
    r.armazemId = db->rawQuery("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1 LIMIT 1")
                      .value(0)
                      .value("id")
                      .toString();
    r.empresaId = kEmpresaConv;
    r.filialId = QStringLiteral("filial-matriz");
    for (const MotivoAjusteEstoqueModel& m : ajustes.listarMotivos())
      if (m.id == QLatin1String("motivo-conv-PERDA")) r.motivo = m;
    ASSERT_EQ(r.motivo.id, QStringLiteral("motivo-conv-PERDA"));
    r.tipo = TipoAjusteEstoque::PERDA;
    AjusteEstoqueItemModel item(1);
    item.produtoId = contado;
    item.lote = QStringLiteral("L-1");
    r.itens = {item};
    UsuarioModel gerente;
    gerente.id = QStringLiteral("usr-gerente");
    gerente.isAdmin = true;
    ASSERT_EQ(ajustes.registrarAjuste(r, gerente).status, StatusAjusteEstoque::CONFIRMED);
  }
  baixa(3000, QStringLiteral("Parcela final em b"));
  const QString primeira =
      db->rawQuery("SELECT id FROM titulo_baixas WHERE titulo_id = ? AND observacao IS NULL", {titulo})
          .value(0)
          .value("id")
          .toString();
  ASSERT_FALSE(primeira.isEmpty()) << "a primeira baixa de a não chegou a b";
  if (!existe(*db, "SELECT COUNT(*) FROM titulo_baixas WHERE id = ? AND status = 'ESTORNADA'", {primeira}))
    ASSERT_TRUE(receber.estornarBaixa(titulo, primeira, QStringLiteral("Lançada em dobro"),
                                      {terminal, QStringLiteral("usr-gerente")}));
  lancar(QStringLiteral("SAIDA"), 5000, QStringLiteral("Frete em b"));
  // a's series came with a's numbers: refused before a number is taken
  try {
    numero("55", "1");
    falhaDoFilho(QStringLiteral("b tomou um número da série 1 da NF-e, que é de a"));
  } catch (const AppException& e) {
    if (e.codigo() != QLatin1String("SERIE_DE_OUTRO_TERMINAL")) falhaDoFilho(e.mensagem());
  }
  numero("55", "2");
  numero("65", "2");
}

// One terminal process: the workload's steps with a cycle after each, or cycles alone.
TEST(SyncConvergenciaFilho, TerminalDeOutroProcesso) {
  const QString modo = qEnvironmentVariable(kConvModo);
  if (modo.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de convergência";
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable(kConvPrefs));
  ProtecaoSegredos::setPassphrase(kFraseConv);
  auto db = DatabaseHelper::openLocal(qEnvironmentVariable(kConvDb));
  SyncService sync(db);
  sync.carregarContextoLocal();
  SyncService::TemposLimite tempos;
  // short under the faults, so that a late answer is a time-out; roomy once they stop, so that a
  // loaded machine does not pass for a fault
  tempos.pushMs = tempos.pullMs = tempos.saudeMs = modo == QLatin1String("final") ? 15000 : 2000;
  sync.definirTemposLimite(tempos);
  // the real clock: the breaker's cooling-off and each entry's retry time are waited out
  SyncCircuitBreaker breaker(Clock::system());
  sync.usarCircuitBreaker(&breaker);
  auto ciclo = [&] { sync.executarCiclo(); };
  auto pendentes = [&] {
    return db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status NOT IN ('SYNCED', 'CONFLICT')")
        .value_or(-1);
  };

  if (modo == QLatin1String("carga")) {
    // the new terminal: its first load (resumed where a killed run stopped), then the workload
    auto& boot = SyncBootstrapService::instance();
    SyncBootstrapService::TemposLimite tb;
    tb.loteMs = tb.resumoMs = tb.reconciliacaoMs = 5000;
    boot.definirTemposLimite(tb);
    if (boot.verificarNecessidadeBootstrap(db)) {
      const DbRows estado =
          db->rawQuery("SELECT current_entity, current_offset, total_items_downloaded FROM sync_state");
      if (estado.isEmpty())
        std::puts("RETOMA nada");
      else
        std::printf("RETOMA %s %lld %lld\n", qPrintable(estado.first().value("current_entity").toString()),
                    estado.first().value("current_offset").toLongLong(),
                    estado.first().value("total_items_downloaded").toLongLong());
      std::fflush(stdout);
      bool carregou = false;
      // a server killed or restarted by the test fails a run; the next one resumes it
      for (int tentativa = 0; tentativa < 60 && !carregou; ++tentativa) {
        carregou = boot.executarBootstrapEmLotes(
            [](const BootstrapProgress& p) {
              std::printf("PROGRESSO %s: %s\n", qPrintable(p.etapa), qPrintable(p.mensagem));
              std::fflush(stdout);
            },
            db);
        if (!carregou) QThread::msleep(500);
      }
      ASSERT_TRUE(carregou)
          << db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
    }
    std::puts("CARGA OK");
    std::fflush(stdout);
    // then it sells like the others
  }

  if (modo == QLatin1String("final")) {
    // cycles until nothing waits, an entry's retry time and the breaker's cooling-off included
    QElapsedTimer espera;
    espera.start();
    for (int i = 0; i < 2 || (pendentes() != 0 && espera.elapsed() < 60000); ++i) {
      if (i > 0) QThread::msleep(500);
      ciclo();
    }
    std::printf("PENDENTES %lld CURSOR %lld\n", static_cast<long long>(pendentes()),
                static_cast<long long>(sync.obterUltimoCursor()));
    std::fflush(stdout);
    return;
  }

  const QString papel = qEnvironmentVariable(kConvPapel);
  const QString arquivoPasso = qEnvironmentVariable(kConvPasso);
  SyncOutboxPort fila(sync);
  ProdutoRepository produtos(db, fila);
  ClienteRepository clientes(db, fila);
  CaixaRepository caixas(db, fila);
  const QString terminal = DispositivoLocal::obterOuCriar(db);
  const QString comum =
      db->rawQuery("SELECT id FROM produtos WHERE codigo_interno = 'CONV-COMUM'").value(0).value("id").toString();
  const QString clienteComum =
      db->rawQuery("SELECT id FROM clientes WHERE nome LIKE 'Cliente comum%'").value(0).value("id").toString();
  ASSERT_FALSE(comum.isEmpty());
  ASSERT_FALSE(clienteComum.isEmpty());
  const QString proprio = QStringLiteral("CONV-") + papel.toUpper();

  for (int passo = lerPasso(arquivoPasso); passo < kPassos; ++passo) {
    // the step's action is the seed's, whatever process runs it
    QRandomGenerator g(qEnvironmentVariable(kConvSemente).toUInt() * 131u + semeDoPapel(papel) +
                       static_cast<quint32>(passo) * 1009u);
    if (passo == 0) {
      if (!caixas.getCaixaAberto(QStringLiteral("filial-matriz"), terminal)) {
        const auto preparo = preparoDoTeste();
        caixas.abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt, terminal);
      }
      // a product created and edited before its first push, and a customer to delete later
      if (db->firstIntValue("SELECT COUNT(*) FROM produtos WHERE codigo_interno = ?", {proprio}).value_or(0) == 0) {
        ProdutoModel p(proprio, "Produto do terminal " + papel, 300, 700);
        p.estoque = 20;
        const QString id = [&] {
          const auto preparo = preparoDoTeste();
          return produtos.insert(p, QStringLiteral("filial-matriz"));
        }();
        ProdutoModel lido = *produtos.getById(id);
        lido.precoVendaCentavos = 750;
        {
          const auto preparo = preparoDoTeste();
          produtos.update(lido);
        }
        ClienteModel descartavel;
        descartavel.definirIdentidade(UuidUtil::v7(), {});
        descartavel.nome = "Cliente descartável " + papel;
        {
          const auto preparo = preparoDoTeste();
          clientes.insert(descartavel);
        }
        if (papel == "a") {
          PromocaoModel promocao;
          promocao.nome = QStringLiteral("Promoção da convergência");
          promocao.status = StatusPromocao::active;
          promocao.dataInicio = QDateTime::currentDateTimeUtc().addDays(-1);
          promocao.dataFim = QDateTime::currentDateTimeUtc().addDays(5);
          PromocaoItemModel item;
          item.produtoId = comum;
          item.precoPromocionalCentavos = 350;
          PromotionService(db, fila).salvarPromocao(promocao, {}, {item}, QStringLiteral("teste"));
        }
      }
      if (papel != QLatin1String("c")) {
        retaguardaDoPrimeiroPasso(db, fila, papel, terminal);
        if (HasFatalFailure()) return;
      }
    } else {
      const int acao = acaoDoPasso(g, papel, passo);
      if (acao == 0 || acao == 3) {
        // its own drawer, as the counter looks it up: never another terminal's open session
        const auto caixa = caixas.getCaixaAberto(QStringLiteral("filial-matriz"), terminal);
        ASSERT_TRUE(caixa.has_value());
        VendaItemModel item;
        item.produtoId = comum;
        item.codigoProduto = QStringLiteral("CONV-COMUM");
        item.descricaoProduto = QStringLiteral("Produto vendido nos dois");
        item.quantidade = 1 + g.bounded(3);
        item.precoUnitarioCentavos = 400;
        item.totalCentavos = static_cast<qint64>(item.quantidade * 400);
        VendaModel venda;
        venda.itens = {item};
        venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = item.totalCentavos;
        venda.caixaId = caixa->id;
        VendaRepository::Dependencias dep;
        dep.database = db;
        dep.outbox = &fila;
        {
          const auto ato = atoDoCaixa("PDV_FINALIZE_SALE", "finalizar vendas");
          VendaRepository(dep).finalizarVenda(venda, false);
        }
        if (acao == 3) {
          // a supply of change into the drawer: a cash movement of its own
          MovimentacaoCaixaModel suprimento;
          suprimento.id = UuidUtil::v7();
          suprimento.caixaId = caixa->id;
          suprimento.diaOperacionalId = caixa->diaOperacionalId;
          suprimento.tipo = TipoMovimentacaoCaixa::SUPRIMENTO;
          suprimento.valorCentavos = 500 + static_cast<qint64>(g.bounded(500));
          suprimento.descricao = QStringLiteral("Troco do terminal ") + papel;
          const auto ato = atoDoCaixa("CASH_SUPRIMENTO", "realizar suprimento");
          caixas.addMovimentacao(suprimento);
        }
      } else if (acao == 1) {
        // the shared customer: a changes its name, b its telephone, each edit merged with the
        // other's field by field whatever order they reach the server in
        ClienteModel c = *clientes.getClienteById(clienteComum);
        if (papel == QLatin1String("a"))
          c.nome = QStringLiteral("Cliente comum a-%1").arg(passo);
        else
          c.telefone = QStringLiteral("(11) 3000-%1").arg(passo, 4, 10, QLatin1Char('0'));
        {
          const auto preparo = preparoDoTeste();
          clientes.update(c);
        }
        std::printf("CLIENTE %s %d\n", qPrintable(papel), passo);
      } else {
        const QString id =
            db->rawQuery("SELECT id FROM produtos WHERE codigo_interno = ?", {proprio}).value(0).value("id").toString();
        ProdutoModel p = *produtos.getById(id);
        p.precoVendaCentavos = 700 + static_cast<qint64>(g.bounded(300));
        {
          const auto preparo = preparoDoTeste();
          produtos.update(p);
        }
        if (papel == "a") {
          // the product both sell, edited while sold: its update carries a's view of the stock,
          // which must not count where a new terminal's load takes the stock from
          ProdutoModel c = *produtos.getById(comum);
          c.precoVendaCentavos = 400 + static_cast<qint64>(g.bounded(50));
          {
            const auto preparo = preparoDoTeste();
            produtos.update(c);
          }
        }
        if (passo > kPassos / 2) {
          const QString desc = db->rawQuery("SELECT id FROM clientes WHERE nome = ? AND deletado_em IS NULL",
                                            {"Cliente descartável " + papel})
                                   .value(0)
                                   .value("id")
                                   .toString();
          if (!desc.isEmpty()) {
            const auto preparo = preparoDoTeste();
            clientes.deleteSoft(desc);
          }
        }
      }
    }
    gravarPasso(arquivoPasso, passo + 1);
    std::printf("PASSO %d\n", passo);
    std::fflush(stdout);
    ciclo();
  }
  std::puts("FIM");
  std::fflush(stdout);
}

// The back office of one terminal, through the program's writers: a money account (made on a,
// edited on b), a receivable settled into it, a cash-book entry, a withdrawal from the drawer, a
// stock loss of every kind on a product of its own, a carrier edited (a) or a trip cancelled (b).
void retaguarda(const std::shared_ptr<Database>& db, OutboxPort& fila, const QString& papel) {
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  LocalContaRepository contas(db, fila);
  if (papel == QLatin1String("a")) {
    LocalContaModel c;
    c.id = kContaConv;
    c.nome = QStringLiteral("Banco da convergência");
    c.tipo = QStringLiteral("CONTA_BANCARIA");
    c.saldoInicialCentavos = c.saldoAtualCentavos = 100000;
    c.criadoEm = agora;
    {
      const auto preparo = preparoDoTeste();
      contas.insert(c);
    }
  } else {
    bool editada = false;
    for (LocalContaModel c : contas.getAll()) {
      if (c.id != kContaConv) continue;
      c.descricao = QStringLiteral("Editada em ") + papel;
      const auto preparo = preparoDoTeste();
      editada = contas.update(c) == 1;
    }
    ASSERT_TRUE(editada) << "a conta de a não chegou a " << papel.toStdString();
  }
  ContaReceberModel titulo;
  titulo.id = QStringLiteral("cr-conv-") + papel;
  titulo.descricao = QStringLiteral("Fiado de ") + papel;
  titulo.clienteNome = QStringLiteral("Cliente");
  titulo.valorCentavos = 5000;
  titulo.dataEmissao = agora.addDays(-3);
  titulo.dataVencimento = agora.addDays(7);
  titulo.formaPagamentoNome = QStringLiteral("Fiado");
  ContaReceberRepository receber(db, fila);
  {
    const auto preparo = preparoDoTeste();
    receber.insert(titulo);
  }
  PedidoBaixaTitulo baixa;
  baixa.tituloId = titulo.id;
  baixa.valorCentavos = 2000;
  baixa.formaPagamentoNome = QStringLiteral("PIX");
  baixa.localContaId = kContaConv;
  baixa.dataBaixa = agora;
  {
    const auto preparo = preparoDoTeste();
    receber.baixarRecebimento(baixa);
  }
  LivroCaixaModel lancamento;
  lancamento.dataMovimento = agora;
  lancamento.tipo = QStringLiteral("SAIDA");
  lancamento.descricao = QStringLiteral("Despesa de ") + papel;
  lancamento.valorCentavos = papel == QLatin1String("a") ? 1234 : 4321;
  lancamento.localContaId = kContaConv;
  lancamento.criadoEm = agora;
  {
    const auto preparo = preparoDoTeste();
    LivroCaixaRepository(db, fila).insert(lancamento);
  }

  CaixaRepository caixas(db, fila);
  const auto caixa = caixas.getCaixaAberto(QStringLiteral("filial-matriz"), DispositivoLocal::obterOuCriar(db));
  ASSERT_TRUE(caixa.has_value());
  MovimentacaoCaixaModel sangria;
  sangria.id = UuidUtil::v7();
  sangria.caixaId = caixa->id;
  sangria.diaOperacionalId = caixa->diaOperacionalId;
  sangria.tipo = TipoMovimentacaoCaixa::SANGRIA;
  sangria.valorCentavos = 700;
  sangria.descricao = QStringLiteral("Sangria de ") + papel;
  {
    const auto ato = atoDoCaixa("CASH_SANGRIA", "realizar sangria");
    caixas.addMovimentacao(sangria);
  }

  ProdutoModel p(QStringLiteral("CONV-PERDAS-") + papel.toUpper(), QStringLiteral("Produto das perdas ") + papel, 100,
                 250);
  p.estoque = 100;
  const QString produto = [&] {
    const auto preparo = preparoDoTeste();
    return ProdutoRepository(db, fila).insert(p, QStringLiteral("filial-matriz"));
  }();
  const QString armazem =
      db->rawQuery("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1 LIMIT 1")
          .value(0)
          .value("id")
          .toString();
  ASSERT_FALSE(armazem.isEmpty());
  UsuarioModel gerente;
  gerente.id = QStringLiteral("usr-gerente");
  gerente.isAdmin = true;
  AjusteEstoqueRepository ajustes(db, fila);
  for (const TipoAjusteEstoque tipo : AjusteEnums::tipos()) {
    const QString nome = AjusteEnums::nome(tipo);
    // one reason per kind, the same on both (the second finds the first's, pulled)
    {
      const auto preparo = preparoDoTeste();
      db->insert("motivos_ajuste_estoque",
                 {{"id", "motivo-conv-" + nome},
                  {"codigo", "CONV-" + nome},
                  {"descricao", "Motivo " + nome},
                  {"tipo", nome},
                  {"ativo", 1},
                  {"exige_aprovacao", 0},
                  {"exige_observacao", 0},
                  {"exige_lote", 0},
                  {"criado_em", "2026-01-01T00:00:00"}},
                 ConflictAlgorithm::Ignore);
    }
    RegistroAjusteEstoque r;
    r.armazemId = armazem;
    r.empresaId = QStringLiteral("empresa-principal");
    r.filialId = QStringLiteral("filial-matriz");
    for (const MotivoAjusteEstoqueModel& m : ajustes.listarMotivos())
      if (m.id == "motivo-conv-" + nome) r.motivo = m;
    ASSERT_EQ(r.motivo.id, "motivo-conv-" + nome);
    r.tipo = tipo;
    AjusteEstoqueItemModel item(2);
    item.produtoId = produto;
    item.lote = QStringLiteral("L-1");  // an expiry names its batch
    r.itens = {item};
    const auto preparo = preparoDoTeste();
    ASSERT_EQ(ajustes.registrarAjuste(r, gerente).status, StatusAjusteEstoque::CONFIRMED) << nome.toStdString();
  }

  const TransporteDependencias transporte{db, &fila, &PoliticaExclusaoOperacional::padrao()};
  if (papel == QLatin1String("a")) {
    // the carrier sent before: its edit reaches the others
    bool editada = false;
    for (TransportadoraModel t : TransportadoraRepository(transporte).listar()) {
      if (t.razaoSocial.toUpper() != QStringLiteral("EXPRESSO DA CONVERGÊNCIA")) continue;
      t.nomeFantasia = QStringLiteral("Convergência Cargas");
      {
        const auto preparo = preparoDoTeste();
        TransportadoraRepository(transporte).salvar(t);
      }
      editada = true;
    }
    ASSERT_TRUE(editada);

    // a card machine bound to a computer of the store
    PagamentoTerminalModel maquina(SyncService::formatarTenantId(QStringLiteral("12.345.678/0001-90")),
                                   PaymentProviderType::STONE, QStringLiteral("STONE-CONV-1"),
                                   QStringLiteral("Maquininha do balcão"));
    maquina.id = kMaquinaConv;
    PagamentoTerminalRepository maquinas(db, &fila);
    {
      const auto preparo = preparoDoTeste();
      maquinas.save(maquina);
    }
    {
      const auto preparo = preparoDoTeste();
      maquinas.setCaixaPadrao(kMaquinaConv, QStringLiteral("pc-balcao"), PaymentProviderType::STONE);
    }

    // a purchase order received in part: stock, cost and the order's status
    FornecedorModel fornecedor(QStringLiteral("Atacado da Convergência"), QStringLiteral("forn-conv"));
    {
      const auto preparo = preparoDoTeste();
      FornecedorRepository(db, fila).insert(fornecedor);
    }
    ProdutoModel comprado(QStringLiteral("CONV-COMPRA-A"), QStringLiteral("Produto comprado"), 300, 600);
    const QString compradoId = [&] {
      const auto preparo = preparoDoTeste();
      return ProdutoRepository(db, fila).insert(comprado, QStringLiteral("filial-matriz"));
    }();
    PedidoCompraRepository pedidos(db, fila);
    PedidoCompraModel pedido;
    pedido.fornecedorId = fornecedor.id;
    pedido.fornecedorNome = fornecedor.razaoSocial;
    pedido.status = StatusPedidoCompra::kEnviado;
    PedidoCompraItemModel linha;
    linha.produtoId = compradoId;
    linha.codigoProduto = comprado.codigoInterno;
    linha.descricaoProduto = comprado.descricao;
    linha.quantidadePedida = 10;
    linha.precoCustoUnitarioCentavos = 320;
    linha.totalItemCentavos = 3200;
    const PedidoCompraModel salvo = [&] {
      const auto preparo = preparoDoTeste();
      return pedidos.salvarPedido(pedido, {linha});
    }();
    const auto lido = pedidos.getPedidoPorId(salvo.id);
    ASSERT_TRUE(lido.has_value());
    PedidoCompraRecebimentoModel recebimento;
    recebimento.pedidoId = salvo.id;
    recebimento.numeroNotaFiscal = QStringLiteral("7788");
    PedidoCompraRecebimentoItemModel recebido;
    recebido.recebimentoId = recebimento.id;
    recebido.pedidoItemId = lido->itens.value(0).id;
    recebido.produtoId = compradoId;
    recebido.quantidadeRecebida = 6;
    recebido.precoCustoAplicadoCentavos = 340;
    {
      const auto preparo = preparoDoTeste();
      ASSERT_TRUE(PedidoCompraRecebimentoRepository(db, fila).registrarRecebimento({recebido}, *lido, recebimento));
    }

    // the product a counts and b takes a loss of, once both hold it; a's first NF-e number
    ProdutoModel contado(kContado, QStringLiteral("Produto contado"), 100, 250);
    contado.estoque = 50;
    const auto preparo = preparoDoTeste();
    ProdutoRepository(db, fila).insert(contado, QStringLiteral("filial-matriz"));
    FiscalSequenciaRepository(db).reservarProximoNumero(
        kEmpresaConv, QStringLiteral("HOMOLOGACAO"), QStringLiteral("55"), QStringLiteral("1"),
        QStringLiteral("filial-matriz"), DispositivoLocal::obterOuCriar(db));
  } else {
    // the trip sent before, cancelled now
    bool cancelada = false;
    for (const ViagemModel& v : ViagemRepository(transporte).listar())
      if (v.status == ViagemStatus::pronta) {
        const auto preparo = preparoDoTeste();
        ViagemRepository(transporte).excluir(v.id);
        cancelada = true;
      }
    ASSERT_TRUE(cancelada);
  }
}

// What the back office edits later, made (and sent with the first push) before: a's carrier, b's
// trip.
void retaguardaAntes(const std::shared_ptr<Database>& db, OutboxPort& fila, const QString& papel) {
  const TransporteDependencias transporte{db, &fila, &PoliticaExclusaoOperacional::padrao()};
  if (papel == QLatin1String("a")) {
    TransportadoraModel t;
    t.razaoSocial = QStringLiteral("Expresso da Convergência");
    t.cnpjCpf = QStringLiteral("12.ABC.345/01DE-35");
    {
      const auto preparo = preparoDoTeste();
      TransportadoraRepository(transporte).salvar(t);
    }
  } else {
    ViagemModel v;
    v.empresaId = SyncService::formatarTenantId(QStringLiteral("12.345.678/0001-90"));
    v.status = ViagemStatus::pronta;
    {
      const auto preparo = preparoDoTeste();
      ViagemRepository(transporte).salvar(v);
    }
  }
}

struct TerminalConv {
  QString nome;
  QString arquivo;
  QString prefs;
  std::unique_ptr<QProcess> processo;
  bool terminou = false;
  QByteArray saida;     // of its current run, read as it comes so that a full pipe never stops it
  QString vendaAntiga;  // its sale made paired, before it had numbers from the server
};

class SyncConvergenciaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    dir_.setAutoRemove(qEnvironmentVariableIsEmpty("BALCORA_CONVERGENCIA_MANTER"));  // to look into a failure
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase(kFraseConv);
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    const QByteArray dada = qgetenv("BALCORA_CONVERGENCIA_SEMENTE");
    semente_ = dada.isEmpty() ? QRandomGenerator::global()->generate() % 1000000u : dada.toUInt();
    std::printf("[convergência] semente %u (BALCORA_CONVERGENCIA_SEMENTE=%u repete) em %s\n", semente_, semente_,
                qPrintable(dir_.path()));
    std::fflush(stdout);
    gerador_.seed(semente_);
  }
  void TearDown() override {
    for (TerminalConv& t : terminais_) {
      if (t.processo) {
        matarEEsperar(*t.processo);
      }
    }
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // A terminal's file (a fresh database) and per-machine store (so its own device id), pointed
  // at the stand-in.
  std::shared_ptr<Database> novoLar(TerminalConv& t, const QString& nome) {
    t.nome = nome;
    t.arquivo = dir_.filePath(nome + ".db");
    t.prefs = dir_.filePath("prefs-" + nome);
    return BancoModelo::abrirTerminal(t.arquivo, t.prefs, servidor_->baseUrl());
  }

  // A terminal's home, registered with the company; the common product and customer come from
  // terminal a and reach b by pull, so both start from the same rows.
  void preparar() {
    const QString cnpj = QStringLiteral("12.345.678/0001-90");
    for (const char* nome : {"a", "b"}) {
      TerminalConv t;
      auto db = novoLar(t, QString::fromLatin1(nome));
      SyncService sync(db);
      sync.carregarContextoLocal();
      sync.definirContextoEmpresa(cnpj, DescarteNaoEnviados::permitir);
      ASSERT_TRUE(sync.registrarTerminal(sync.deviceId(), "Caixa " + t.nome, "STORE-001",
                                         SyncService::formatarTenantId(cnpj), "Loja"));
      tenant_ = sync.tenantId();
      SyncOutboxPort fila(sync);
      if (t.nome == "a") {
        // on the server only (a's writers never kept them): b pulls them, the new terminal loads them
        for (int i = 0; i < kProdutosDeCarga; ++i) {
          const QString id = QStringLiteral("carga-%1").arg(i, 5, 10, QLatin1Char('0'));
          sync.adicionarOutbox(*db, "produtos", id, "INSERT",
                               {{"id", id},
                                {"sync_id", id},
                                {"codigo_interno", QStringLiteral("CARGA-%1").arg(i, 5, 10, QLatin1Char('0'))},
                                {"descricao", QStringLiteral("Produto de carga %1").arg(i)},
                                {"preco_venda_centavos", 100 + i},
                                {"estoque", 5.0}});
        }
        for (int i = 0;
             i < 60 && db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'").value_or(0) > 0;
             ++i)
          ASSERT_TRUE(sync.executarPush()) << sync.logs().join('\n').toStdString();
        ProdutoModel p("CONV-COMUM", "Produto vendido nos dois", 200, 400);
        p.estoque = kEstoqueInicial;
        {
          const auto preparo = preparoDoTeste();
          ProdutoRepository(db, fila).insert(p, QStringLiteral("filial-matriz"));
        }
        ClienteModel c;
        c.definirIdentidade(UuidUtil::v7(), {});
        c.nome = "Cliente comum";
        c.cpfCnpj = "529.982.247-25";
        {
          const auto preparo = preparoDoTeste();
          ClienteRepository(db, fila).insert(c);
        }
      }
      {
        // a sale made before the terminal's first block of numbers: a number of its own series,
        // which no other terminal's block holds
        const QString codigo = "CONV-ANTIGO-" + t.nome.toUpper();
        ProdutoModel p(codigo, "Produto da venda antiga " + t.nome, 100, 300);
        p.estoque = 10;
        const QString produto = [&] {
          const auto preparo = preparoDoTeste();
          return ProdutoRepository(db, fila).insert(p, QStringLiteral("filial-matriz"));
        }();
        CaixaRepository caixas(db, fila);
        const CaixaModel caixa = [&] {
          const auto preparo = preparoDoTeste();
          return caixas.abrirCaixa(10000, std::nullopt, QStringLiteral("filial-matriz"), std::nullopt, std::nullopt,
                                   DispositivoLocal::obterOuCriar(db));
        }();
        VendaItemModel item;
        item.produtoId = produto;
        item.codigoProduto = codigo;
        item.descricaoProduto = p.descricao;
        item.quantidade = 1;
        item.precoUnitarioCentavos = item.totalCentavos = 300;
        VendaModel venda;
        venda.itens = {item};
        venda.subtotalCentavos = venda.totalCentavos = venda.valorRecebidoCentavos = 300;
        venda.caixaId = caixa.id;
        VendaRepository::Dependencias dep;
        dep.database = db;
        dep.outbox = &fila;
        const VendaModel feita = [&] {
          const auto preparo = preparoDoTeste();
          return VendaRepository(dep).finalizarVenda(venda, false);
        }();
        ASSERT_TRUE(QRegularExpression("^[A-HJ-NP-Z2-9]{6}-000001$").match(feita.numeroVenda).hasMatch())
            << feita.numeroVenda.toStdString();
        t.vendaAntiga = feita.id;
      }
      retaguardaAntes(db, fila, t.nome);
      SyncCircuitBreaker breaker(Clock::system());
      sync.usarCircuitBreaker(&breaker);
      sync.executarCiclo();
      // the cycle after the push leased this terminal its block of numbers
      ASSERT_EQ(db->firstIntValue("SELECT COUNT(*) FROM vendas_numeracao_faixas").value_or(0), 1);
      ASSERT_EQ(sync.status(), SyncStatusState::upToDate) << sync.logs().join('\n').toStdString();
      // the back office, sent before the new terminal joins: its first load brings it
      retaguarda(db, fila, t.nome);
      if (HasFatalFailure()) return;
      sync.executarCiclo();
      ASSERT_EQ(sync.status(), SyncStatusState::upToDate) << sync.logs().join('\n').toStdString();
      db->close();
      terminais_.push_back(std::move(t));
    }
  }

  // The new terminal: a home of its own, registered with the company, nothing loaded yet.
  void prepararNovo() {
    TerminalConv t;
    auto db = novoLar(t, QStringLiteral("c"));
    SyncService sync(db);
    sync.carregarContextoLocal();
    sync.definirContextoEmpresa(QStringLiteral("12.345.678/0001-90"), DescarteNaoEnviados::permitir);
    ASSERT_TRUE(sync.registrarTerminal(sync.deviceId(), "Caixa c", "STORE-001", tenant_, "Loja"))
        << sync.logs().join('\n').toStdString();
    ASSERT_TRUE(SyncBootstrapService::instance().verificarNecessidadeBootstrap(db));
    db->close();
    terminais_.push_back(std::move(t));
  }

  // Starts the new terminal's first load and kills it right after its first batch of products
  // is recorded: the next run must resume there, not from the start. The others start selling
  // once its products begin (`vender`), so that they are still selling when it is killed,
  // however quickly they get through their steps.
  void primeiraCargaMorta(TerminalConv& c, const std::function<void()>& vender) {
    iniciar(c, "carga");
    QElapsedTimer espera;
    espera.start();
    bool vendendo = false;
    while (!c.saida.contains("PROGRESSO produtos: 500 de") && espera.elapsed() < 120000) {
      if (c.processo->state() == QProcess::NotRunning) break;
      if (!vendendo && c.saida.contains("PROGRESSO produtos: Recebendo 0 de")) {
        vender();
        vendendo = true;
      }
      esperar(20);
    }
    if (!vendendo) vender();
    ASSERT_TRUE(c.saida.contains("PROGRESSO produtos: 500 de")) << c.saida.toStdString();
    ASSERT_TRUE(matarEEsperar(*c.processo));
    c.saida += c.processo->readAll();
    ASSERT_FALSE(c.saida.contains("CARGA OK")) << "a carga terminou antes de ser interrompida";
    // a sale of the others between the two runs' summaries: the resumed run's products hold
    // stock the pull then moves again from the first run's cursor
    auto movimentos = [this] {
      int n = 0;
      for (const QVariant& m : servidor_->mudancas(tenant_))
        n += m.toMap().value("entity").toString() == QLatin1String("movimentacoes_estoque");
      return n;
    };
    const int antes = movimentos();
    espera.restart();
    while (movimentos() == antes && espera.elapsed() < 60000) esperar(200);
    EXPECT_GT(movimentos(), antes) << "nenhuma venda entre as duas execuções da carga";
    iniciar(c, "carga");
    espera.restart();
    // the whole line, however long a loaded machine takes to start the process
    auto linhaRetoma = [&c] {
      const qsizetype i = c.saida.indexOf("RETOMA");
      return i >= 0 && c.saida.indexOf('\n', i) > i;
    };
    while (!linhaRetoma() && espera.elapsed() < 120000) {
      if (c.processo->state() == QProcess::NotRunning) break;
      esperar(20);
    }
    c.saida += c.processo->readAll();
    const QByteArray saida = c.saida;
    ASSERT_TRUE(linhaRetoma()) << "a carga retomada não disse de onde retoma:\n" << saida.toStdString();
    const QList<QByteArray> campos = saida.mid(saida.indexOf("RETOMA")).split('\n').first().split(' ');
    ASSERT_EQ(campos.size(), 4) << saida.toStdString();
    const qsizetype retomada = SyncBootstrapService::entidades().indexOf(QString::fromLatin1(campos[1]));
    const qsizetype produtos = SyncBootstrapService::entidades().indexOf(QStringLiteral("produtos"));
    // at the products' second or third batch, or past the products
    EXPECT_TRUE(retomada > produtos || (retomada == produtos && campos[2].toInt() >= 500)) << saida.toStdString();
    EXPECT_GE(campos[3].toInt(), 500);
  }

  // Waits that long while reading what the running terminals write.
  void esperar(int ms) {
    QElapsedTimer e;
    e.start();
    do {
      for (TerminalConv& t : terminais_) {
        if (!t.processo || t.processo->state() == QProcess::NotRunning) continue;
        t.processo->waitForReadyRead(5);
        t.saida += t.processo->readAll();
        if (t.saida.size() > 4000000) t.saida = t.saida.right(1000000);
      }
      QThread::msleep(5);
    } while (e.elapsed() < ms);
  }

  void iniciar(TerminalConv& t, const char* modo) {
    t.saida.clear();
    auto filho = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = t.prefs + "-home";
    QDir().mkpath(home);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert(kConvModo, modo);
    env.insert(kConvDb, t.arquivo);
    env.insert(kConvPrefs, t.prefs);
    env.insert(kConvPapel, t.nome);
    env.insert(kConvSemente, QString::number(semente_));
    env.insert(kConvPasso, t.prefs + "-passo");
    filho->setProcessEnvironment(env);
    filho->setProcessChannelMode(QProcess::MergedChannels);
    filho->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SyncConvergenciaFilho.*")});
    ASSERT_TRUE(filho->waitForStarted(10000));
    t.processo = std::move(filho);
  }

  // One fault of the stand-in, drawn from the seed.
  QString falhaDoServidor() {
    CentralServerProcesso::Falha f;
    f.vezes = 2;
    switch (gerador_.bounded(6)) {
      case 0:
        f.fecharAposCommit = true;  // committed, never answered: sent again, DUPLICATE
        servidor_->definirFalha("/api/sync/push", f);
        return "push fechado após o commit";
      case 1:
        servidor_->definirFalhasPull(2, 2, 2);
        return "pull repetido, embaralhado e com cursor menor";
      case 2:
        f.status = 500;
        f.corpo = "{\"sucesso\":false}";
        f.tipo = "application/json";
        servidor_->definirFalha(gerador_.bounded(2) ? "/api/sync/push" : "/api/sync/pull", f);
        return "500";
      case 3:
        f.status = 200;
        f.corpo = "<html><body>Bad gateway</body></html>";
        servidor_->definirFalha(gerador_.bounded(2) ? "/api/sync/push" : "/api/sync/pull", f);
        return "HTML";
      case 4:
        f.atrasoMs = 2600;  // past the terminals' time limits
        f.vezes = 1;
        servidor_->definirFalha(gerador_.bounded(2) ? "/api/sync/push" : "/api/sync/pull", f);
        return "tempo esgotado";
      default:
        servidor_->reiniciar();
        return "servidor morto e reiniciado";
    }
  }

  // BALCORA_CONVERGENCIA_MANTER names a folder that keeps the run (the test program's own
  // temporary folder is removed with it)
  QTemporaryDir dir_{qEnvironmentVariableIsEmpty("BALCORA_CONVERGENCIA_MANTER")
                         ? QDir::tempPath() + QStringLiteral("/convergencia-XXXXXX")
                         : qEnvironmentVariable("BALCORA_CONVERGENCIA_MANTER") +
                               QStringLiteral("/convergencia-XXXXXX")};
  std::unique_ptr<CentralServerProcesso> servidor_;
  std::vector<TerminalConv> terminais_;
  QString tenant_;
  quint32 semente_ = 0;
  QRandomGenerator gerador_;
};

TEST_F(SyncConvergenciaTest, ThreeSellingTerminalsOneJoiningLateEndUnderFaultsWithTheServersRows) {
  QElapsedTimer desdeOInicio;
  desdeOInicio.start();
  preparar();
  ASSERT_EQ(terminais_.size(), 2u);
  prepararNovo();
  ASSERT_EQ(terminais_.size(), 3u);
  // the new terminal loads while the other two sell
  primeiraCargaMorta(terminais_[2], [this] {
    for (int i = 0; i < 2; ++i) iniciar(terminais_[i], "trabalho");
  });
  if (HasFatalFailure()) return;

  QStringList registro;
  QElapsedTimer total;
  total.start();
  int mortes = 0;
  int rodadas = 0;
  const int servidorMorreNa = 2 + static_cast<int>(gerador_.bounded(6));
  const int terminalMorreNa = 1 + static_cast<int>(gerador_.bounded(4));
  while (total.elapsed() < 300000) {
    bool todos = true;
    for (TerminalConv& t : terminais_) {
      if (t.terminou) continue;
      if (t.processo->state() == QProcess::NotRunning) {
        t.saida += t.processo->readAll();
        if (t.saida.contains("FIM")) {
          t.terminou = true;
          continue;
        }
        ADD_FAILURE() << "terminal " << t.nome.toStdString() << " parou sozinho:\n"
                      << t.saida.right(20000).toStdString();
        return;
      }
      todos = false;
    }
    if (todos) break;
    esperar(100 + static_cast<int>(gerador_.bounded(700)));
    ++rodadas;
    // the stand-in dies at least once, at a moment of the seed's
    if (rodadas == servidorMorreNa) {
      servidor_->reiniciar();
      registro << "servidor morto e reiniciado";
      continue;
    }
    int sorteio = static_cast<int>(gerador_.bounded(10));
    if (rodadas == terminalMorreNa) sorteio = 0;  // and a terminal at least once
    if (sorteio < 4) {
      TerminalConv& t = terminais_[gerador_.bounded(static_cast<quint32>(terminais_.size()))];
      if (t.terminou || t.processo->state() == QProcess::NotRunning) continue;
      // SIGKILL, wherever it is: mid-push, mid-pull, mid-sale
      ASSERT_TRUE(matarEEsperar(*t.processo));
      t.saida += t.processo->readAll();
      if (t.saida.contains("FIM")) {
        t.terminou = true;
        continue;
      }
      ++mortes;
      registro << "terminal " + t.nome + " morto";
      iniciar(t, t.nome == QLatin1String("c") ? "carga" : "trabalho");
    } else if (sorteio < 8) {
      registro << falhaDoServidor();
    } else {
      servidor_->limparFalhas();
    }
  }
  for (const TerminalConv& t : terminais_)
    ASSERT_TRUE(t.terminou) << "terminal " << t.nome.toStdString() << " não terminou a tempo:\n"
                            << (t.saida + t.processo->readAll()).right(20000).toStdString();
  for (const TerminalConv& t : terminais_) {
    QFile falhas(t.prefs + QStringLiteral("-passo-falhas"));
    EXPECT_FALSE(falhas.exists()) << "terminal " << t.nome.toStdString() << ": "
                                  << (falhas.open(QIODevice::ReadOnly) ? falhas.readAll().toStdString() : "");
  }
  std::printf("[convergência] %d mortes de terminal em %lld s (aos %lld s); falhas: %s\n", mortes,
              static_cast<long long>(total.elapsed() / 1000), static_cast<long long>(desdeOInicio.elapsed() / 1000),
              qPrintable(registro.join(", ")));

  // the faults stop; rounds of cycles on the three at once until a whole round ends with nothing
  // waiting on any of them and each one's cursor at the end of the server's log: what one sent
  // last has then reached the others, whatever time that took
  servidor_->limparFalhas();
  bool quieto = false;
  QStringList ultimaRodada;
  for (int rodada = 0; rodada < 10 && !quieto; ++rodada) {
    for (TerminalConv& t : terminais_) iniciar(t, "final");
    QStringList saidas;
    for (TerminalConv& t : terminais_) {
      ASSERT_TRUE(t.processo->waitForFinished(240000));
      saidas << QString::fromUtf8(t.processo->readAll());
    }
    qint64 fimDoLog = 0;
    for (const QVariant& m : servidor_->mudancas(tenant_))
      fimDoLog = std::max(fimDoLog, m.toMap().value("seq").toLongLong());
    quieto = true;
    ultimaRodada.clear();
    for (int i = 0; i < 3; ++i) {
      const qsizetype em = saidas[i].lastIndexOf("PENDENTES ");
      ultimaRodada << terminais_[i].nome + ": " +
                          (em < 0 ? QStringLiteral("?") : saidas[i].mid(em).section('\n', 0, 0));
      if (!saidas[i].contains(QStringLiteral("PENDENTES 0 CURSOR %1\n").arg(fimDoLog))) quieto = false;
    }
    ultimaRodada << QStringLiteral("fim do log %1").arg(fimDoLog);
  }
  ASSERT_TRUE(quieto) << "alterações ainda pendentes ou não recebidas: " << ultimaRodada.join(", ").toStdString();
  std::printf("[convergência] quietos aos %lld s\n", static_cast<long long>(desdeOInicio.elapsed() / 1000));

  auto da = DatabaseHelper::openLocal(terminais_[0].arquivo);
  auto db = DatabaseHelper::openLocal(terminais_[1].arquivo);
  auto dc = DatabaseHelper::openLocal(terminais_[2].arquivo);
  auto texto = [](Database& d, const QString& sql) {
    QStringList out;
    for (const DbRow& r : d.rawQuery(sql)) {
      QStringList campos;
      for (auto it = r.cbegin(); it != r.cend(); ++it) campos << it.key() + "=" + it.value().toString();
      out << campos.join('|');
    }
    return out;
  };
  // a digest per table of what the workload touched, the bookkeeping columns aside
  const QStringList consultas = {
      "SELECT id, codigo_interno, descricao, preco_venda_centavos, estoque, deletado_em IS NULL AS vivo FROM produtos "
      "WHERE codigo_interno LIKE 'CONV-%' ORDER BY id",
      "SELECT id, nome, cpf_cnpj, telefone, deletado_em IS NULL AS vivo FROM clientes WHERE nome LIKE 'Cliente %' "
      "ORDER BY id",
      // a sale's number is compared below (one numbered before the blocks is suffixed elsewhere)
      "SELECT id, status, total_centavos, caixa_id FROM vendas ORDER BY id",
      "SELECT id, venda_id, produto_id, quantidade, total_centavos FROM venda_itens ORDER BY id",
      "SELECT id, venda_id, valor_centavos FROM venda_pagamentos ORDER BY id",
      "SELECT id, valor_abertura_centavos, status FROM caixas ORDER BY id",
      "SELECT id, caixa_id, tipo, valor_centavos FROM movimentacoes_caixa ORDER BY id",
      "SELECT id, produto_id, tipo, quantidade FROM movimentacoes_estoque WHERE produto_id IN (SELECT id FROM "
      "produtos WHERE codigo_interno LIKE 'CONV-%') ORDER BY id",
      // a promotion's row id is each terminal's own; its uuid travels
      "SELECT uuid, nome, status, ativo, deletado_em IS NULL AS vivo FROM promocoes WHERE nome = 'Promoção da "
      "convergência'",
      "SELECT i.uuid, i.produto_id, i.preco_promocional_centavos FROM promocao_itens i ORDER BY i.uuid"};
  // the tables the first load brings: the new terminal holds what the other two hold
  const QStringList carregadas = {
      "produtos", "clientes",  "vendas",         "venda_itens",         "venda_pagamentos",
      "caixas",   "promocoes", "promocao_itens", "movimentacoes_caixa", "movimentacoes_estoque"};
  for (const QString& sql : consultas) {
    SCOPED_TRACE(sql.toStdString());
    const QStringList esperado = texto(*da, sql);
    if (!sql.contains("movimentacoes_caixa")) {
      EXPECT_FALSE(esperado.isEmpty());  // sales in cash move none
    }
    EXPECT_EQ(texto(*db, sql).join('\n').toStdString(), esperado.join('\n').toStdString());
    if (carregadas.contains(sql.section(QStringLiteral(" FROM "), 1).section(' ', 0, 0))) {
      EXPECT_EQ(texto(*dc, sql).join('\n').toStdString(), esperado.join('\n').toStdString()) << "terminal novo";
    }
  }
  {
    // the shared customer ends with a's last name and b's last telephone on all three: neither
    // edit was lost to the other's
    auto ultimoPasso = [this](const QString& papel) {
      int ultimo = -1;
      for (int passo = 1; passo < kPassos; ++passo) {
        QRandomGenerator g(semente_ * 131u + semeDoPapel(papel) + static_cast<quint32>(passo) * 1009u);
        if (acaoDoPasso(g, papel, passo) == 1) ultimo = passo;
      }
      return ultimo;
    };
    const int deA = ultimoPasso(QStringLiteral("a"));
    const int deB = ultimoPasso(QStringLiteral("b"));
    const QString nome = deA < 0 ? QStringLiteral("Cliente comum") : QStringLiteral("Cliente comum a-%1").arg(deA);
    // the telephone is kept in digits
    const QString telefone = deB < 0 ? QString() : QStringLiteral("113000%1").arg(deB, 4, 10, QLatin1Char('0'));
    for (Database* d : {da.get(), db.get(), dc.get()}) {
      const DbRows r = d->rawQuery("SELECT nome, telefone FROM clientes WHERE nome LIKE 'Cliente comum%'");
      ASSERT_EQ(r.size(), 1);
      const DbRow& c = r.first();
      EXPECT_EQ(c.value("nome").toString(), nome);
      if (deB >= 0) {
        EXPECT_EQ(c.value("telefone").toString(), telefone);
      }
    }
  }
  {
    // every synchronised table, every column, alike on the three terminals and on the server
    // (its rows as the change log leaves them), except the columns that are each terminal's own
    static const QSet<QString> kLocais = {
        // each file's synchronisation state of the row and its own write time
        "sync_status", "version", "atualizado_em", "updated_at", "synced_at", "last_synced_at", "payload_hash"};
    static const QHash<QString, QSet<QString>> kProprias = {
        // a session's totals are derived on each terminal from the movements and sales it holds
        {"caixas",
         {"total_dinheiro_centavos", "total_pix_centavos", "total_debito_centavos", "total_credito_centavos",
          "total_outros_centavos", "valor_esperado_centavos", "sangrias_centavos", "suprimentos_centavos"}},
        // a customer's debt is derived from its open receivables on each terminal; the default
        // customer is each installation's own
        {"clientes", {"saldo_devedor_centavos", "is_padrao"}},
        // a user's account state (failed logins, lock, last access) is each computer's own
        {"usuarios", {"tentativas_login", "bloqueado_ate", "ultimo_login", "ultimo_acesso"}},
        // an account's balance follows the entries applied on each terminal; the server keeps the
        // opening figure (checked below)
        {"locais_conta", {"saldo_atual_centavos"}},
        // the mark of a price label's line keeps it apart in the draft of the counter that read it
        {"venda_itens", {"etiqueta_preco"}}};
    // tables each installation keeps for itself (its logs, balances, operational days, fiscal
    // numbering, label and scale settings, card machines whose secrets are sealed per computer,
    // pictures that travel as files) or takes from reference lists (fiscal tables, permissions)
    static const QSet<QString> kTabelasLocais = {
        "sync_outbox", "sync_audit_log", "sistema_atualizacao_config", "sistema_versoes_historico", "integration_logs",
        "audit_logs", "auditoria_fiscal", "terminal_balanca_configuracao", "balanca_fabricantes", "balanca_modelos",
        "balanca_perfis_comunicacao", "catalogos_metadados", "cashier_payment_preferences", "payment_terminals",
        "payment_integrations", "payment_events", "payment_transactions", "label_templates", "label_template_elements",
        "label_print_batches", "label_print_batch_items", "label_print_jobs", "label_print_job_items", "notificacoes",
        "notificacao_destinatarios", "ajuda_categorias", "ajuda_artigos", "ajuda_feedbacks", "dfe_documento",
        "dfe_sincronizacao", "dfe_sincronizacao_estado", "manifestacao_destinatario_evento", "cidades", "estados",
        "municipios", "ncm", "cest", "cfop", "nbs", "lista_servicos_lc116", "meios_pagamento_sefaz",
        "naturezas_operacao", "origens_mercadoria", "perfis_fiscais_ibscbs", "regimes_tributarios", "tributacao_icms",
        "tributacao_pis_cofins", "unidades_medida", "roles", "permissions", "role_permissions", "user_roles",
        "user_scopes", "empresa_certificado_digital", "empresa_fiscal_config", "fiscal_sequencia",
        "fiscal_reserva_numero", "fiscal_documento_item", "fiscal_documento_pagamento", "loja_computadores",
        "product_images", "armazem_estoque_saldos", "compra_configuracoes", "pre_entradas", "pre_entrada_itens",
        "pedidos_compra", "pedido_compra_itens", "sale_cancellation_steps", "nfse", "nfse_dps", "nfse_eventos",
        // this terminal's settings: its tokens, cursor and device id among the company's keys
        "configuracoes",
        // the company and store records each file rebuilds from its own settings; they reach the
        // others only through the company screen's upload and the server's company change, and a
        // new terminal takes the server's copy at its first load
        "empresa", "filiais"};
    auto valor = [](const QVariant& v) -> QString {
      if (!v.isValid() || v.isNull()) return QStringLiteral("∅");
      switch (v.typeId()) {
        case QMetaType::Bool:
          return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float: {
          const double x = v.toDouble();
          if (std::floor(x) == x && std::abs(x) < 1e15) return QString::number(static_cast<qint64>(x));
          return QString::number(x, 'g', 12);
        }
        default:
          return v.toString();
      }
    };
    using Linhas = QMap<QString, QMap<QString, QString>>;  // key -> column -> value
    const QStringList nomes = {"a", "b", "c"};
    const std::array<Database*, 3> arquivos = {da.get(), db.get(), dc.get()};
    // a sale's items and payments travel inside the sale
    QHash<QString, QVariantList> aninhadas;
    for (const QVariant& v : servidor_->linhas(tenant_, "vendas")) {
      aninhadas["venda_itens"] << v.toMap().value("itens").toList();
      aninhadas["venda_pagamentos"] << v.toMap().value("pagamentos").toList();
    }
    int tabelasComparadas = 0;
    int linhasComparadas = 0;
    for (const SyncEntityDefinition& def : SyncRegistry::instance().entidadesSincronizaveis()) {
      if (!def.sincroniza() || kTabelasLocais.contains(def.localTable)) continue;
      const QString tabela = def.localTable;
      QStringList colunas;
      for (const DbRow& c : da->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela)))
        if (!kLocais.contains(c.value("name").toString()) &&
            !kProprias.value(tabela).contains(c.value("name").toString()))
          colunas << c.value("name").toString();
      if (colunas.isEmpty()) continue;  // not a table of this file
      const QString chave = colunas.contains("id")     ? QStringLiteral("id")
                            : colunas.contains("uuid") ? "uuid"
                                                       : colunas.first();
      SCOPED_TRACE(tabela.toStdString());
      std::array<Linhas, 3> deles;
      for (int i = 0; i < 3; ++i) {
        for (const DbRow& r :
             arquivos[i]->rawQuery(QStringLiteral("SELECT %1 FROM %2").arg(colunas.join(", "), tabela))) {
          QMap<QString, QString> l;
          for (const QString& c : colunas) l.insert(c, valor(r.value(c)));
          deles[i].insert(l.value(chave), l);
        }
      }
      // the server's reference lists (fiscal tables, permissions, the company) reach the terminals
      // from elsewhere than this stand-in, which keeps none: there the terminals are compared
      const bool comServidor = def.direction != SyncDirection::recebimento;
      Linhas doServidor;
      QSet<QString> apagadasNoServidor;
      QVariantList doLog = aninhadas.value(tabela);
      for (const QString& entidade : {def.serverEntity, def.key, tabela})
        if (doLog.isEmpty() && !entidade.isEmpty()) doLog = servidor_->linhas(tenant_, entidade);
      for (const QVariant& v : doLog) {
        const QVariantMap m = v.toMap();
        QMap<QString, QString> l;
        for (const QString& c : colunas) l.insert(c, valor(m.value(c)));
        // the server keys a row by its sync id
        if (colunas.contains("sync_id") && m.contains("__entity_id")) l["sync_id"] = valor(m.value("__entity_id"));
        doServidor.insert(l.value(chave), l);
        // (a row deleted before a terminal ever saw it need not be there at all)
        if (m.value("__apagada").toBool() || SyncCampos::temValor(m.value("deletado_em")))
          apagadasNoServidor.insert(l.value(chave));
      }
      ++tabelasComparadas;
      // per terminal and column, how many rows differ, with one example
      QMap<QString, int> contagem;
      QMap<QString, QString> exemplo;
      auto diferenca = [&](const QString& tipo, const QString& ex) {
        ++contagem[tipo];
        if (!exemplo.contains(tipo)) exemplo.insert(tipo, ex);
      };
      const Linhas& referencia = comServidor ? doServidor : deles[0];
      const QString nomeReferencia = comServidor ? QStringLiteral("o servidor") : QStringLiteral("a");
      // what only its writer sends (the cash book, settlements) is compared between each terminal
      // and the server: every server row on one terminal, every terminal's row on the server
      // (the cash book, settlements and voidings reach every terminal: there every row is compared)
      const bool soDoEscritor = def.direction == SyncDirection::envio && !def.todosRecebem;
      // a terminal wrote the rows its outbox sent; the copies the others pulled are theirs alone
      std::array<QSet<QString>, 3> escritas;
      if (soDoEscritor) {
        for (int i = 0; i < 3; ++i)
          for (const DbRow& r : arquivos[i]->rawQuery("SELECT entity_id FROM sync_outbox WHERE entity = ?", {tabela}))
            escritas[i].insert(r.value("entity_id").toString());
        for (auto it = doServidor.keyBegin(); it != doServidor.keyEnd(); ++it)
          if (!escritas[0].contains(*it) && !escritas[1].contains(*it) && !escritas[2].contains(*it) &&
              !apagadasNoServidor.contains(*it))
            diferenca(QStringLiteral("nenhum terminal com a linha do servidor"), *it);
      }
      for (int i = comServidor ? 0 : 1; i < 3; ++i) {
        QSet<QString> chaves(deles[i].keyBegin(), deles[i].keyEnd());
        if (!soDoEscritor)
          for (auto it = referencia.keyBegin(); it != referencia.keyEnd(); ++it) chaves.insert(*it);
        for (const QString& k : chaves) {
          if (soDoEscritor && !escritas[i].contains(k)) continue;
          // each till's first-start users share their ids with every other till's: never sent
          if (tabela == "usuarios" && UsuariosDoPrimeiroInicio::eh(k)) continue;
          // the products only the server and its loads had were never on a
          if (i == 0 && tabela == "produtos" && referencia.value(k).value("codigo_interno").startsWith("CARGA-"))
            continue;
          if (!deles[i].contains(k)) {
            if (!apagadasNoServidor.contains(k)) diferenca(nomes[i] + " sem a linha", k);
            continue;
          }
          if (!referencia.contains(k)) {
            diferenca(nomeReferencia + " sem a linha de " + nomes[i], k);
            continue;
          }
          ++linhasComparadas;
          // the products only the server and its loads had come from payloads this test wrote,
          // without most columns: b and c are compared with each other there
          const bool deCarga = tabela == "produtos" && deles[i][k].value("codigo_interno").startsWith("CARGA-");
          const QMap<QString, QString>& outra = deCarga && i == 2 && deles[1].contains(k) ? deles[1][k] : referencia[k];
          if (deCarga && i == 1) continue;
          for (const QString& c : colunas) {
            if (deles[i][k].value(c) == outra.value(c)) continue;
            // the first load's supplier mapping fills what its writer left empty with its defaults
            if (i == 2 && tabela == "fornecedores" && outra.value(c) == QStringLiteral("∅") &&
                (deles[i][k].value(c).isEmpty() || deles[i][k].value(c) == QStringLiteral("Fornecedor")))
              continue;
            // (and only in what that payload carried: each file fills the rest its own way)
            if (deCarga && referencia[k].value(c) == QStringLiteral("∅")) continue;
            diferenca(nomes[i] + "." + c,
                      QStringLiteral("%1: %2, em %3 %4").arg(k, deles[i][k].value(c), nomeReferencia, outra.value(c)));
          }
        }
      }
      QStringList resumo;
      for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        resumo << QStringLiteral("%1 (%2 linhas), por exemplo %3").arg(it.key()).arg(it.value()).arg(exemplo[it.key()]);
      EXPECT_TRUE(resumo.isEmpty()) << tabela.toStdString() << "\n" << resumo.join('\n').toStdString();
    }
    EXPECT_GT(tabelasComparadas, 10);
    std::printf("[convergência] %d tabelas, %d linhas comparadas coluna a coluna\n", tabelasComparadas,
                linhasComparadas);
  }
  {
    // the back office reached the late terminal too: each kind of loss, the settlement's title, the
    // carrier's edit, the cancelled trip
    for (Database* d : {da.get(), db.get()})
      EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) FROM viagens WHERE status = 'cancelada'").value_or(-1), 1);
    for (Database* d : {da.get(), db.get(), dc.get()}) {
      EXPECT_EQ(
          d->firstIntValue("SELECT COUNT(*) FROM ajustes_estoque WHERE motivo_id LIKE 'motivo-conv-%'").value_or(-1),
          // (and b's loss of the counted product)
          2 * static_cast<qint64>(AjusteEnums::tipos().size()) + 1);
      EXPECT_EQ(d->firstIntValue(
                     "SELECT COUNT(*) FROM contas_receber WHERE id = 'cr-conv-b' AND valor_recebido_centavos = 2000")
                    .value_or(-1),
                1);
      // (the register may keep names in capitals)
      EXPECT_EQ(d->rawQuery("SELECT nome_fantasia FROM transportadoras WHERE deletado_em IS NULL")
                    .value(0)
                    .value("nome_fantasia")
                    .toString()
                    .toUpper(),
                QStringLiteral("CONVERGÊNCIA CARGAS"));
      // the cancelled trip is live nowhere; where it had arrived, it is cancelled
      EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) FROM viagens WHERE status <> 'cancelada' AND deletado_em IS NULL")
                    .value_or(-1),
                0);
      EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) FROM movimentacoes_caixa WHERE tipo = 'SANGRIA' AND descricao LIKE "
                                 "'Sangria de %'")
                    .value_or(-1),
                2);
      EXPECT_EQ(d->rawQuery("SELECT caixa_padrao_id FROM payment_terminals WHERE id = ?", {kMaquinaConv})
                    .value(0)
                    .value("caixa_padrao_id")
                    .toString(),
                QStringLiteral("pc-balcao"));
      EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) FROM pedido_compra_recebimentos r JOIN pedidos_compra p ON p.id = "
                                 "r.pedido_id WHERE p.fornecedor_id = 'forn-conv'")
                    .value_or(-1),
                1);
      EXPECT_EQ(d->firstIntValue("SELECT preco_custo_centavos FROM produtos WHERE codigo_interno = 'CONV-COMPRA-A'")
                    .value_or(-1),
                340);
    }
    // stock is its ledger everywhere: each product of the workload holds, in each warehouse and in
    // all, the sum of its movements' effects (an exit negative, by its kind or its sign, an entry
    // positive, a count the difference from the balance it found), and so do the server's rows
    const QStringList nomes = {"a", "b", "c"};
    const std::array<Database*, 3> arquivos = {da.get(), db.get(), dc.get()};
    auto porArmazem = [](const QMap<QString, double>& m) {
      QStringList out;
      for (auto it = m.cbegin(); it != m.cend(); ++it) out << it.key() + "=" + QString::number(it.value());
      return out.join(", ").toStdString();
    };
    const QSet<QString>& saidas = MovimentacaoEstoqueModel::tiposDeSaida();
    auto efeito = [&saidas](const QString& tipo, const QVariant& quantidade, const QVariant& anterior) {
      const double q = quantidade.toDouble();
      if (tipo.toUpper() == QLatin1String("AJUSTE")) {
        EXPECT_TRUE(SyncCampos::temValor(anterior)) << "contagem sem o saldo que encontrou";
        return q - anterior.toDouble();
      }
      return saidas.contains(tipo.toUpper()) || q < 0 ? -std::fabs(q) : std::fabs(q);
    };
    const QString idContado =
        da->rawQuery("SELECT id FROM produtos WHERE codigo_interno = ?", {kContado}).value(0).value("id").toString();
    ASSERT_FALSE(idContado.isEmpty());
    // the counted product's balance per warehouse code, on each terminal and on the server
    std::array<QMap<QString, double>, 4> contadoPorArmazem;
    for (int i = 0; i < 3; ++i) {
      Database* d = arquivos[i];
      for (const DbRow& p : d->rawQuery("SELECT id, codigo_interno, estoque FROM produtos WHERE codigo_interno LIKE "
                                        "'CONV-%' AND deletado_em IS NULL")) {
        const std::string quem =
            "terminal " + nomes[i].toStdString() + " " + p.value("codigo_interno").toString().toStdString();
        QMap<QString, double> livro;
        for (const DbRow& m : d->rawQuery("SELECT COALESCE(a.codigo, m.armazem_id) AS armazem, m.tipo, m.quantidade, "
                                          "m.saldo_anterior FROM movimentacoes_estoque m LEFT JOIN armazens a ON a.id "
                                          "= m.armazem_id WHERE m.produto_id = ?",
                                          {p.value("id")}))
          livro[m.value("armazem").toString()] +=
              efeito(m.value("tipo").toString(), m.value("quantidade"), m.value("saldo_anterior"));
        QMap<QString, double> saldos;
        for (const DbRow& s : d->rawQuery("SELECT COALESCE(a.codigo, s.armazem_id) AS armazem, s.quantidade FROM "
                                          "armazem_estoque_saldos s LEFT JOIN armazens a ON a.id = s.armazem_id WHERE "
                                          "s.produto_id = ? AND s.quantidade <> 0",
                                          {p.value("id")}))
          saldos[s.value("armazem").toString()] += s.value("quantidade").toDouble();
        double total = 0;
        for (auto it = livro.begin(); it != livro.end();) {
          total += it.value();
          it = it.value() == 0 ? livro.erase(it) : std::next(it);
        }
        EXPECT_DOUBLE_EQ(p.value("estoque").toDouble(), total) << quem;
        EXPECT_EQ(porArmazem(saldos), porArmazem(livro)) << quem;
        if (p.value("id").toString() == idContado) contadoPorArmazem[i] = saldos;
      }
    }
    {
      QHash<QString, QString> codigoDoArmazem;
      for (const QVariant& v : servidor_->linhas(tenant_, "armazens"))
        codigoDoArmazem.insert(v.toMap().value("id").toString(), v.toMap().value("codigo").toString());
      for (const QVariant& v : servidor_->linhas(tenant_, "movimentacoes_estoque")) {
        const QVariantMap m = v.toMap();
        if (m.value("produto_id").toString() != idContado || m.value("__apagada").toBool()) continue;
        const QString arm = m.value("armazem_id").toString();
        contadoPorArmazem[3][codigoDoArmazem.value(arm, arm)] +=
            efeito(m.value("tipo").toString(), m.value("quantidade"), m.value("saldo_anterior"));
      }
    }
    // 50, counted 40 on a (4 of them moved into the new warehouse) while b lost 1
    const QString padrao =
        da->rawQuery("SELECT codigo FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1 LIMIT 1")
            .value(0)
            .value("codigo")
            .toString();
    const QMap<QString, double> contadoEsperado{{padrao, 35}, {kArmazemConv, 4}};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(porArmazem(contadoPorArmazem[i]), porArmazem(contadoEsperado))
          << (i < 3 ? nomes[i].toStdString() : "servidor");

    // the accounts' balances are their opening plus the entries held here, each with its account,
    // the same on the three and on the server
    const QHash<QString, qint64> esperadoNaConta{
        // opening, a's and b's settlements and expenses before, a's second settlement, deposit and
        // transfer out, b's last settlement, its reversal of a's first and its freight
        {kContaConv, 100000 + (2000 - 1234) + (2000 - 4321) + 1000 + 80000 - 30000 + 3000 - 2000 - 5000},
        {kContaConv2, 30000}};
    const QString efeitoSql = QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN tipo IN ('ENTRADA', 'TRANSFERENCIA_ENTRADA') THEN valor_centavos ELSE "
        "-valor_centavos END), 0) FROM livro_caixa WHERE local_conta_id = ? AND deletado_em IS NULL");
    for (int i = 0; i < 3; ++i) {
      for (auto it = esperadoNaConta.cbegin(); it != esperadoNaConta.cend(); ++it) {
        const std::string quem = nomes[i].toStdString() + " " + it.key().toStdString();
        const DbRow conta =
            arquivos[i]
                ->rawQuery("SELECT saldo_inicial_centavos, saldo_atual_centavos FROM locais_conta WHERE id = ?",
                           {it.key()})
                .value(0);
        const qint64 abertura = it.key() == kContaConv ? 100000 : 0;
        EXPECT_EQ(conta.value("saldo_inicial_centavos").toLongLong(), abertura) << quem;
        EXPECT_EQ(conta.value("saldo_atual_centavos").toLongLong(), it.value()) << quem;
        EXPECT_EQ(abertura + arquivos[i]->firstIntValue(efeitoSql, {it.key()}).value_or(-1), it.value()) << quem;
      }
    }
    QHash<QString, qint64> noServidor;
    for (const QVariant& v : servidor_->linhas(tenant_, "locais_conta"))
      noServidor[v.toMap().value("id").toString()] += v.toMap().value("saldo_inicial_centavos").toLongLong();
    for (const QVariant& v : servidor_->linhas(tenant_, "livro_caixa")) {
      const QVariantMap l = v.toMap();
      if (l.value("__apagada").toBool() || SyncCampos::temValor(l.value("deletado_em"))) continue;
      const QString tipo = l.value("tipo").toString();
      const qint64 valor = l.value("valor_centavos").toLongLong();
      noServidor[l.value("local_conta_id").toString()] +=
          tipo == "ENTRADA" || tipo == "TRANSFERENCIA_ENTRADA" ? valor : -valor;
    }
    for (auto it = esperadoNaConta.cbegin(); it != esperadoNaConta.cend(); ++it)
      EXPECT_EQ(noServidor.value(it.key()), it.value()) << "servidor " << it.key().toStdString();

    // a's receivable, 50,00: 20,00 on a (reversed on b), 10,00 more on a and 30,00 on b, those
    // two before either pulled the other's; its figures are its settlements in force, everywhere
    auto confereTitulo = [](const QVariantMap& t, const std::string& onde) {
      EXPECT_EQ(t.value("valor_recebido_centavos").toLongLong(), 4000) << onde;
      EXPECT_EQ(t.value("status").toString(), QStringLiteral("PARCIALMENTE_RECEBIDO")) << onde;
      if (t.contains("saldo_centavos")) EXPECT_EQ(t.value("saldo_centavos").toLongLong(), 1000) << onde;
    };
    for (int i = 0; i < 3; ++i) {
      confereTitulo(arquivos[i]->rawQuery("SELECT * FROM contas_receber WHERE id = 'cr-conv-a'").value(0),
                    nomes[i].toStdString());
      EXPECT_EQ(arquivos[i]
                    ->firstIntValue("SELECT COALESCE(SUM(valor_pago_centavos), 0) FROM titulo_baixas WHERE titulo_id "
                                    "= 'cr-conv-a' AND status <> 'ESTORNADA'")
                    .value_or(-1),
                4000)
          << nomes[i].toStdString();
      EXPECT_EQ(
          arquivos[i]->firstIntValue("SELECT COUNT(*) FROM titulo_baixas WHERE titulo_id = 'cr-conv-a'").value_or(-1),
          3)
          << nomes[i].toStdString();
    }
    for (const QVariant& v : servidor_->linhas(tenant_, "contas_receber"))
      if (v.toMap().value("id").toString() == QLatin1String("cr-conv-a")) confereTitulo(v.toMap(), "servidor");

    // a's voiding, with its stored document, on the three and on the server
    const QString inutSql = QStringLiteral(
        "SELECT modelo, serie, numero_inicial, numero_final, protocolo, xml_proc FROM fiscal_inutilizacao WHERE "
        "justificativa LIKE 'Convergência:%'");
    const QStringList inutDeA = texto(*da, inutSql);
    ASSERT_EQ(inutDeA.size(), 1);
    EXPECT_TRUE(inutDeA.first().contains("procInutNFe")) << inutDeA.first().toStdString();
    for (int i = 1; i < 3; ++i)
      EXPECT_EQ(texto(*arquivos[i], inutSql).join('\n').toStdString(), inutDeA.join('\n').toStdString())
          << nomes[i].toStdString();
    int inutNoServidor = 0;
    for (const QVariant& v : servidor_->linhas(tenant_, "fiscal_inutilizacao"))
      inutNoServidor += v.toMap().value("xml_proc").toString().contains("procInutNFe");
    EXPECT_EQ(inutNoServidor, 1);

    // no model, series and number taken twice on the terminals' files (a's 55/1 and 65/1, b's
    // 55/2 and 65/2), nor in what the server received
    QHash<QString, QString> numeroFiscal;
    for (int i = 0; i < 3; ++i)
      for (const DbRow& r : arquivos[i]->rawQuery(
               "SELECT ambiente, modelo, serie, numero FROM fiscal_reserva_numero WHERE empresa_id = ?",
               {kEmpresaConv})) {
        const QString chave = QStringList{r.value("ambiente").toString(), r.value("modelo").toString(),
                                          r.value("serie").toString(), r.value("numero").toString()}
                                  .join('/');
        EXPECT_FALSE(numeroFiscal.contains(chave))
            << chave.toStdString() << " em " << numeroFiscal.value(chave).toStdString() << " e em "
            << nomes[i].toStdString();
        numeroFiscal.insert(chave, nomes[i]);
      }
    EXPECT_GE(numeroFiscal.size(), 5);
    QSet<QString> noServidorFiscal;
    int reservasNoServidor = 0;
    for (const QVariant& v : servidor_->linhas(tenant_, "fiscal_reserva_numero")) {
      const QVariantMap r = v.toMap();
      ++reservasNoServidor;
      noServidorFiscal.insert(QStringList{r.value("ambiente").toString(), r.value("modelo").toString(),
                                          r.value("serie").toString(), r.value("numero").toString()}
                                  .join('/'));
    }
    EXPECT_EQ(noServidorFiscal.size(), reservasNoServidor);
    EXPECT_EQ(reservasNoServidor, numeroFiscal.size());
  }
  const QString carga = "SELECT COUNT(*) FROM produtos WHERE codigo_interno LIKE 'CARGA-%' AND estoque = 5";
  EXPECT_EQ(db->firstIntValue(carga).value_or(-1), kProdutosDeCarga);
  EXPECT_EQ(dc->firstIntValue(carga).value_or(-1), kProdutosDeCarga);
  // every sale keeps on the three files the number its terminal gave it, those made before the
  // terminals had blocks among them: no number is on two receipts
  const QString numerosSql = "SELECT id, numero_venda FROM vendas ORDER BY id";
  EXPECT_GT(texto(*da, numerosSql).size(), 4);
  EXPECT_EQ(texto(*db, numerosSql).join('\n').toStdString(), texto(*da, numerosSql).join('\n').toStdString());
  EXPECT_EQ(texto(*dc, numerosSql).join('\n').toStdString(), texto(*da, numerosSql).join('\n').toStdString());
  EXPECT_EQ(da->firstIntValue("SELECT COUNT(*) - COUNT(DISTINCT numero_venda) FROM vendas").value_or(-1), 0);
  for (Database* d : {da.get(), db.get(), dc.get()})
    EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) FROM sync_inconsistencias").value_or(-1), 0)
        << texto(*d, "SELECT detalhes FROM sync_inconsistencias").join('\n').toStdString();
  // the product sold on both: its starting stock less every quantity sold, on both
  const double vendido = da->rawQuery(
                               "SELECT COALESCE(SUM(i.quantidade), 0) AS q FROM venda_itens i JOIN vendas v "
                               "ON v.id = i.venda_id JOIN produtos p ON p.id = i.produto_id WHERE "
                               "p.codigo_interno = 'CONV-COMUM' AND v.status = 'FINALIZADA'")
                             .value(0)
                             .value("q")
                             .toDouble();
  EXPECT_GT(vendido, 0);
  for (Database* d : {da.get(), db.get(), dc.get()}) {
    EXPECT_DOUBLE_EQ(d->rawQuery("SELECT estoque FROM produtos WHERE codigo_interno = 'CONV-COMUM'")
                         .value(0)
                         .value("estoque")
                         .toDouble(),
                     kEstoqueInicial - vendido);
    // every entry acknowledged or in conflict, each conflict with its reason
    EXPECT_EQ(
        d->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status NOT IN ('SYNCED', 'CONFLICT')").value_or(-1),
        0);
    for (const DbRow& c :
         d->rawQuery("SELECT entity, entity_id, last_error FROM sync_outbox WHERE status = 'CONFLICT'")) {
      EXPECT_FALSE(c.value("last_error").toString().isEmpty());
      std::printf("[convergência] conflito %s %s: %s\n", qPrintable(c.value("entity").toString()),
                  qPrintable(c.value("entity_id").toString()), qPrintable(c.value("last_error").toString()));
    }
    EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) FROM sync_dead_letter").value_or(-1), 0);
  }
  // no event applied twice: the server's log holds each change once, and each terminal has
  // recorded each of the other's at most once
  QSet<QString> vistos;
  for (const QVariant& m : servidor_->mudancas(tenant_)) {
    const QString id = m.toMap().value("operation_uuid").toString();
    EXPECT_FALSE(vistos.contains(id)) << id.toStdString();
    vistos.insert(id);
  }
  for (Database* d : {da.get(), db.get(), dc.get()}) {
    EXPECT_EQ(d->firstIntValue("SELECT COUNT(*) - COUNT(DISTINCT event_id) FROM sync_processed_events").value_or(-1),
              0);
  }
  da->close();
  db->close();
  dc->close();
}

}  // namespace
