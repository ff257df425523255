// Writes judged on the row as stored now, on every engine and from two terminals released at the
// same moment: the cash book's manual entries, the operational day and the cash sessions; and the
// status columns of the schema, each with its allowed moves in the one table.
#include <gtest/gtest.h>

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/movimentos_status.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/caixa_repository.h"
#include "repositories/dia_operacional_repository.h"
#include "repositories/etiqueta_trabalho_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/notificacao_repository.h"
#include "scratch_databases.h"
#include "support/guarda_outbox.h"
#include "support/test_env.h"

namespace {

struct MotorEscritas {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorEscritas& m, std::ostream* os) { *os << m.nome; }

class EscritasSobreOGuardadoTest : public ::testing::TestWithParam<MotorEscritas> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    pre_ = UuidUtil::v4().left(8) + QLatin1Char('-');
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-loja"), QStringLiteral("Lúcia Loja"));
    // the acts the screens open around these writers
    atos_.emplace(QStringList{QStringLiteral("CASH_OPEN"), QStringLiteral("CASH_CLOSE"), QStringLiteral("CASH_SANGRIA"),
                              QStringLiteral("CASH_SUPRIMENTO"), QStringLiteral("FINANCIAL_SETTLEMENT"),
                              QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE"), QStringLiteral("PDV_FINALIZE_SALE"),
                              QStringLiteral("WAREHOUSE_TRANSFER")});
    guarda_.armar(db_);
  }
  void TearDown() override {
    atos_.reset();
    guarda_.verificar();
    AuditContext::clear();
    if (outro_) outro_->close();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  std::optional<AtoDosTerminais> atos_;

  std::shared_ptr<Database> outro() {
    if (!outro_) outro_ = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
    return outro_;
  }
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // No day open and no session open in it, written as a sync pull would leave them: each round
  // starts from there.
  void semDiaAberto() {
    guarda_.semVigiar([&] {
      db_->rawUpdate(
          QStringLiteral("UPDATE caixas SET status = 'FECHADO' WHERE status IN ('ABERTO', "
                         "'EM_CONFERENCIA')"));
      db_->rawUpdate(
          QStringLiteral("UPDATE dias_operacionais SET status = 'ENCERRADO' WHERE status IN ('ABERTO', "
                         "'EM_FECHAMENTO')"));
    });
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::shared_ptr<Database> outro_;
  OutboxDeTeste fila_;
  QString pre_;
  GuardaDoTeste guarda_;
};

// A manual entry deleted on two terminals at once moves its account once; edited on two at once,
// the account ends where the entry as stored puts it.
TEST_P(EscritasSobreOGuardadoTest, ACashBookEntryChangedTwiceAtOnceMovesItsAccountOnce) {
  LocalContaModel conta;
  conta.id = pre_ + QStringLiteral("banco");
  conta.nome = QStringLiteral("Banco ") + pre_;
  conta.tipo = QStringLiteral("CONTA_CORRENTE");
  LocalContaRepository(db_, fila_).insert(conta);
  auto saldo = [&] {
    return numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {conta.id});
  };
  auto lancamento = [&](qint64 valor) {
    LivroCaixaModel l;
    l.dataMovimento = QDateTime(QDate(2026, 12, 10), QTime(15, 0), Qt::UTC);
    l.tipo = QStringLiteral("SAIDA");
    l.descricao = QStringLiteral("Lançamento ") + pre_;
    l.valorCentavos = valor;
    l.localContaId = conta.id;
    return l;
  };
  for (int rodada = 0; rodada < 4; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    const QString id = LivroCaixaRepository(db_, fila_).insert(lancamento(10000));
    ASSERT_EQ(saldo(), -10000);
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int) {
      OutboxDeTeste o;
      try {
        LivroCaixaRepository(d, o).remove(id);
      } catch (const AppException&) {
      }
    });
    EXPECT_EQ(saldo(), 0);

    LivroCaixaModel copia = lancamento(10000);
    const QString editado = LivroCaixaRepository(db_, fila_).insert(copia);
    copia.id = editado;
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      LivroCaixaModel c = copia;
      c.valorCentavos = terminal == 0 ? 20000 : 30000;
      try {
        LivroCaixaRepository(d, o).update(c);
      } catch (const AppException&) {
      }
    });
    EXPECT_EQ(saldo(), -numero(QStringLiteral("SELECT valor_centavos FROM livro_caixa WHERE id = ?"), {editado}));
    LivroCaixaRepository(db_, fila_).remove(editado);
    ASSERT_EQ(saldo(), 0);
  }
}

// The day closed on one terminal while another opens a session in it ends one way only: closed
// with no session open in it, or open with the session.
TEST_P(EscritasSobreOGuardadoTest, TheDayClosedWhileASessionOpensEndsOneWayOnly) {
  const QString loja = pre_ + QStringLiteral("loja");
  for (int rodada = 0; rodada < 6; ++rodada) {
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    semDiaAberto();
    const QString dia =
        DiaOperacionalRepository(db_, fila_)
            .abrirNovoDiaOperacional(QStringLiteral("2026-12-%1").arg(10 + rodada), QString(), QStringLiteral("u-loja"))
            .id;
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int terminal) {
      OutboxDeTeste o;
      try {
        if (terminal == 0)
          DiaOperacionalRepository(d, o).encerrarDiaOperacional(dia, QString(), QStringLiteral("u-loja"));
        else
          CaixaRepository(d, o).abrirCaixa(0, dia, loja, std::nullopt, QStringLiteral("u-loja"),
                                           pre_ + QStringLiteral("t%1").arg(rodada));
      } catch (const AppException&) {
      }
    });
    const bool encerrado =
        numero(QStringLiteral("SELECT COUNT(*) FROM dias_operacionais WHERE id = ? AND status = 'ENCERRADO'"), {dia}) ==
        1;
    const qint64 abertas =
        numero(QStringLiteral("SELECT COUNT(*) FROM caixas WHERE dia_operacional_id = ? AND status = 'ABERTO'"), {dia});
    EXPECT_NE(encerrado, abertas == 1) << "dia " << (encerrado ? "encerrado" : "aberto") << ", " << abertas
                                       << " sessão(ões) aberta(s)";
  }
  semDiaAberto();
}

// Two openings of one terminal's session at once (a double click on "Abrir Caixa") open one.
TEST_P(EscritasSobreOGuardadoTest, TwoOpeningsOfOneTerminalAtOnceOpenOneSession) {
  const QString loja = pre_ + QStringLiteral("loja");
  for (int rodada = 0; rodada < 6; ++rodada) {
    const QString terminal = pre_ + QStringLiteral("t%1").arg(rodada);
    std::atomic<int> recusas{0};
    emDoisTerminais(db_, outro(), [&](const std::shared_ptr<Database>& d, int) {
      OutboxDeTeste o;
      try {
        CaixaRepository(d, o).abrirCaixa(0, std::nullopt, loja, std::nullopt, QStringLiteral("u-loja"), terminal);
      } catch (const AppException&) {
        ++recusas;
      }
    });
    EXPECT_EQ(
        numero(QStringLiteral("SELECT COUNT(*) FROM caixas WHERE terminal_id = ? AND status = 'ABERTO'"), {terminal}),
        1)
        << "rodada " << rodada;
    EXPECT_EQ(recusas.load(), 1);
  }
  semDiaAberto();
}

// Every status column of the schema has its moves in the one table, or a reason in the table's
// list of columns without moves, or is named below as one whose writers do not move it through
// the table yet; every entry names a column the schema has, and each move a state to another.
TEST_P(EscritasSobreOGuardadoTest, EveryStatusColumnHasItsMovesInTheTable) {
  if (GetParam().tipo != DatabaseType::sqlite) GTEST_SKIP() << "the schema is walked once, on the local file";
  // (table.column) whose writers still write their states by themselves
  static const QSet<QString> kAindaForaDaTabela{};
  QSet<QString> semMovimentos;
  for (const MovimentosStatus::SemMovimentos& c : MovimentosStatus::semMovimentos()) {
    const QString nome = c.tabela + QLatin1Char('.') + c.coluna;
    EXPECT_FALSE(c.motivo.trimmed().isEmpty()) << nome.toStdString();
    EXPECT_FALSE(MovimentosStatus::coluna(c.tabela, c.coluna)) << "com movimentos e sem: " << nome.toStdString();
    EXPECT_FALSE(kAindaForaDaTabela.contains(nome)) << nome.toStdString();
    semMovimentos.insert(nome);
  }
  QSet<QString> doEsquema;
  for (const DbRow& t : db_->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                     "NOT LIKE 'sqlite_%'"))) {
    const QString tabela = t.value("name").toString();
    for (const DbRow& c : db_->rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) {
      const QString coluna = c.value("name").toString();
      if (coluna == QLatin1String("status") || coluna.startsWith(QLatin1String("status_")) ||
          coluna.endsWith(QLatin1String("_status")) || coluna.startsWith(QLatin1String("situacao")) ||
          coluna.endsWith(QLatin1String("_situacao")))
        doEsquema.insert(tabela + QLatin1Char('.') + coluna);
    }
  }
  QStringList semEntrada;
  for (const QString& c : doEsquema) {
    const QStringList partes = c.split(QLatin1Char('.'));
    if (!MovimentosStatus::coluna(partes[0], partes[1]) && !semMovimentos.contains(c) &&
        !kAindaForaDaTabela.contains(c))
      semEntrada << c;
  }
  semEntrada.sort();
  EXPECT_TRUE(semEntrada.isEmpty()) << "sem movimentos: " << semEntrada.join(QStringLiteral(", ")).toStdString();
  for (const MovimentosStatus::Coluna& c : MovimentosStatus::colunas()) {
    const QString nome = c.tabela + QLatin1Char('.') + c.coluna;
    EXPECT_TRUE(doEsquema.contains(nome)) << nome.toStdString();
    EXPECT_FALSE(kAindaForaDaTabela.contains(nome)) << nome.toStdString();
    EXPECT_FALSE(c.movimentos.isEmpty()) << nome.toStdString();
    for (const MovimentosStatus::Movimento& m : c.movimentos) EXPECT_NE(m.de, m.para) << nome.toStdString();
  }
  for (const QString& c : kAindaForaDaTabela) EXPECT_TRUE(doEsquema.contains(c)) << c.toStdString();
  for (const QString& c : semMovimentos) EXPECT_TRUE(doEsquema.contains(c)) << c.toStdString();

  // the table decides: a move it lacks is refused before anything is written, and one over a
  // row that no longer holds the state read changes nothing
  EXPECT_TRUE(MovimentosStatus::permitido("pedidos_compra", "status", "ENVIADO", "RECEBIDO"));
  EXPECT_FALSE(MovimentosStatus::permitido("pedidos_compra", "status", "RECEBIDO", "RASCUNHO"));
  EXPECT_FALSE(MovimentosStatus::permitido("tabela_sem_entrada", "status", "A", "B"));
  const QString dia = pre_ + QStringLiteral("dia");
  guarda_.semVigiar([&] {
    db_->insert("dias_operacionais", {{"id", dia},
                                      {"data_operacional", "2026-12-09"},
                                      {"status", "ENCERRADO"},
                                      {"aberto_em", "2026-12-09T08:00:00.000Z"},
                                      {"criado_em", "2026-12-09T08:00:00.000Z"}});
    db_->transaction([&](DatabaseTransaction& tx) {
      EXPECT_THROW(MovimentosStatus::mover(tx, "dias_operacionais", "status", dia, "ENCERRADO", "ABERTO", {},
                                           QStringLiteral("mudou")),
                   AppException);
      EXPECT_THROW(MovimentosStatus::mover(tx, "dias_operacionais", "status", dia, "ABERTO", "ENCERRADO", {},
                                           QStringLiteral("mudou")),
                   AppException);
    });
  });
  EXPECT_EQ(
      numero(QStringLiteral("SELECT COUNT(*) FROM dias_operacionais WHERE id = ? AND status = 'ENCERRADO'"), {dia}), 1);
}

// A writer of a state moves it from the state it read: a late or repeated write over a state
// moved since changes nothing.
TEST_P(EscritasSobreOGuardadoTest, ALateWriterLeavesAStateMovedSinceAlone) {
  const auto valor = [&](const QString& sql, const QString& id) {
    return db_->rawQuery(sql, {id}).value(0).value("v").toString();
  };
  // a notice archived meanwhile is not resolved over its archiving
  NotificacaoModel n;
  n.id = pre_ + QStringLiteral("aviso");
  n.empresaId = QStringLiteral("empresa-principal");
  n.titulo = QStringLiteral("Certificado perto do vencimento");
  n.mensagem = QStringLiteral("Renove o certificado digital.");
  NotificacaoRepository avisos(db_);
  QString gravado;
  guarda_.semVigiar([&] { gravado = avisos.inserirOuAtualizar(n); });  // the program's notice
  ASSERT_EQ(gravado, n.id);
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE notificacoes SET status_resolucao = 'arquivada' WHERE id = ?"), {n.id});
  });
  EXPECT_FALSE(avisos.marcarComoResolvida(n.id, QStringLiteral("Lúcia Loja")));
  EXPECT_EQ(valor(QStringLiteral("SELECT status_resolucao AS v FROM notificacoes WHERE id = ?"), n.id),
            QStringLiteral("arquivada"));

  // a print run sent is not marked failed by a late answer of the printer, nor are its lines
  EtiquetaTrabalhoImpressaoModel job;
  job.id = job.uuid = pre_ + QStringLiteral("job");
  job.templateId = pre_ + QStringLiteral("modelo");
  job.printerName = QStringLiteral("Argox");
  job.printerType = QStringLiteral("ZPL");
  job.startedAt = job.createdAt = QDateTime::currentDateTime();
  EtiquetaItemImpressaoModel item;
  item.quantidade = 2;
  job.itens = {item};
  job.totalItems = 1;
  job.totalLabels = 2;
  EtiquetaTrabalhoRepository trabalhos(db_);
  // the labels' act, as the print service opens it
  const EscopoDeOperacao impressao = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
  trabalhos.registrarTentativaJob(job, std::nullopt);
  trabalhos.finalizarJob(job.id, std::nullopt, true);
  trabalhos.finalizarJob(job.id, std::nullopt, false, QStringLiteral("sem papel"));
  EXPECT_EQ(valor(QStringLiteral("SELECT status AS v FROM label_print_jobs WHERE id = ?"), job.id),
            QStringLiteral("SENT"));
  EXPECT_EQ(valor(QStringLiteral("SELECT COALESCE(error_message, '') AS v FROM label_print_jobs WHERE id = ?"), job.id),
            QString());
  EXPECT_EQ(valor(QStringLiteral("SELECT MIN(status) AS v FROM label_print_job_items WHERE print_job_id = ?"), job.id),
            QStringLiteral("SENT"));
}

INSTANTIATE_TEST_SUITE_P(Motores, EscritasSobreOGuardadoTest,
                         ::testing::Values(MotorEscritas{"sqlite", DatabaseType::sqlite},
                                           MotorEscritas{"postgresql", DatabaseType::postgresql},
                                           MotorEscritas{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorEscritas>& i) { return i.param.nome; });

}  // namespace
