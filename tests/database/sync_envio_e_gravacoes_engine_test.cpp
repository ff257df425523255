// Two terminals' adaptive cycles on their worker threads while their windows settle a receivable
// and reverse each settlement right after, and edit one carrier and one user, against the central
// server's stand-in: a save merged into a queued change while the cycle was sending that change's
// previous payload must still leave the terminal, and a change pulled meanwhile must not take its
// place. Afterwards every row the saves touched is the same, column by column, on both terminals
// and on the server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/central_server_processo.h"
#include "models/conta_receber_model.h"
#include "models/local_conta_model.h"
#include "models/transportadora_model.h"
#include "models/usuario_model.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/usuario_repository.h"
#include "scratch_databases.h"
#include "support/test_env.h"
#include "terminais_na_central.h"

namespace {

struct MotorEnvio {
  std::string nome;
  DatabaseType tipo;
};

void PrintTo(const MotorEnvio& m, std::ostream* os) { *os << m.nome; }

// How long the window saves while the cycles run; longer with BALCORA_SEGUNDOS_ENVIO.
int segundosDeGravacao() {
  bool ok = false;
  const int s = qEnvironmentVariableIntValue("BALCORA_SEGUNDOS_ENVIO", &ok);
  return ok && s > 0 ? s : 20;
}

// Columns each database keeps for itself: its sync bookkeeping, and the stamp of when the row
// was last written there (a terminal stamps what it applies).
bool colunaLocal(const QString& c) {
  static const QSet<QString> locais{"sync_status",   "synced_at",     "last_synced_at", "payload_hash",
                                    "sync_id",       "sync_error",    "__apagada",      "senha_hash",
                                    "password_hash", "atualizado_em", "updated_at"};
  return locais.contains(c);
}

// One value as the engines and the server's JSON give it back: numbers by value, texts as they
// are, a boolean as 0 or 1.
QString normal(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return QStringLiteral("<nulo>");
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(static_cast<qint64>(d))
                                                       : QString::number(d, 'g', 15);
    }
    default:
      break;
  }
  const QString s = v.toString();
  bool numero = false;
  const double d = s.toDouble(&numero);
  if (numero && d == std::floor(d) && std::fabs(d) < 1e15 && !s.startsWith(QLatin1Char('0')))
    return QString::number(static_cast<qint64>(d));
  return s;
}

class SyncEnvioEGravacoesEngineTest : public ::testing::TestWithParam<MotorEnvio> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-do-envio");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    a_.db = abrirTerminalNaCentral(GetParam().tipo, dir_, "a", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    const QString pre = UuidUtil::v4().left(8);
    for (TerminalNaCentral* t : {&a_, &b_})
      semearLojaArmazemProduto(*t->db, pre + "-loja", pre + "-arm", pre + "-prod", "Loja " + pre, "Produto " + pre);
  }
  void TearDown() override {
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  // pushes until nothing is left to send (a conflict answered is merged and sent again)
  void esvaziar(TerminalNaCentral& t) {
    for (int vez = 0; vez < 20; ++vez) {
      t.db->execute("UPDATE sync_outbox SET next_attempt_at = NULL");
      if (t.db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status IN ('PENDING', 'ERROR', 'SENDING')")
              .value_or(-1) == 0)
        return;
      t.sync->executarPush();
      ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(t, *servidor_, relogio_));
    }
    FAIL() << "a fila não esvaziou\n" << t.sync->logs().join('\n').toStdString();
  }

  // the rows of `tabela` on a terminal, by id, where `onde` holds
  static QHash<QString, QVariantMap> linhas(TerminalNaCentral& t, const QString& tabela, const QString& onde,
                                            const QVariantList& args) {
    QHash<QString, QVariantMap> r;
    for (const DbRow& l : t.db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(tabela, onde), args))
      r.insert(l.value("id").toString(), l);
    return r;
  }

  static bool apagada(const QVariantMap& l) {
    return l.value("__apagada").toBool() || !l.value("deletado_em").toString().isEmpty();
  }

  // every column both sides have, value by value, of the rows in force; a row deleted on one side
  // is deleted or absent on the other. Differences listed as table.id.column
  static void comparar(const QString& tabela, const QHash<QString, QVariantMap>& de,
                       const QHash<QString, QVariantMap>& para, const char* nomeDe, const char* nomePara,
                       QStringList& diferencas) {
    for (auto it = de.cbegin(); it != de.cend(); ++it) {
      const auto outra = para.constFind(it.key());
      if (outra == para.constEnd()) {
        if (!apagada(*it))
          diferencas << QStringLiteral("%1.%2: ausente em %3").arg(tabela, it.key(), QString::fromLatin1(nomePara));
        continue;
      }
      if (apagada(*it) != apagada(*outra)) {
        diferencas << QStringLiteral("%1.%2: apagada só em %3")
                          .arg(tabela, it.key(), QString::fromLatin1(apagada(*it) ? nomeDe : nomePara));
        continue;
      }
      if (apagada(*it)) continue;
      for (auto c = it->cbegin(); c != it->cend(); ++c) {
        if (colunaLocal(c.key()) || !outra->contains(c.key())) continue;
        // the server keeps the company of a row by its tenant
        if (QLatin1String(nomePara) == QLatin1String("servidor") && c.key() == QLatin1String("empresa_id")) continue;
        const QString x = normal(c.value()), y = normal(outra->value(c.key()));
        if (x != y)
          diferencas << QStringLiteral("%1.%2.%3: %4=%5 %6=%7")
                            .arg(tabela, it.key(), c.key(), QString::fromLatin1(nomeDe), x.left(40),
                                 QString::fromLatin1(nomePara), y.left(40));
      }
    }
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{Clock::system()};
  TerminalNaCentral a_, b_;
};

TEST_P(SyncEnvioEGravacoesEngineTest, EverySaveMadeWhileTheCycleSendsReachesTheServerAndTheOtherTerminal) {
  const QString pre = UuidUtil::v4().left(8);
  std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
  LocalContaModel banco;
  banco.id = pre + "-banco";
  banco.nome = "Banco " + pre;
  banco.tipo = "CONTA_CORRENTE";
  banco.criadoEm = QDateTime::currentDateTimeUtc();
  LocalContaRepository(a_.db, *a_.fila).insert(banco);
  ContaReceberModel titulo;
  titulo.id = pre + "-titulo";
  titulo.descricao = "Fiado";
  titulo.clienteNome = "Cliente";
  titulo.valorCentavos = 1000000;
  titulo.dataEmissao = QDateTime::currentDateTimeUtc().addDays(-5);
  titulo.dataVencimento = QDateTime::currentDateTimeUtc().addDays(5);
  ContaReceberRepository(a_.db, *a_.fila).insert(titulo);
  TransportadoraModel transportadora;
  transportadora.razaoSocial = "Rápido Oeste " + pre;
  transportadora = TransportadoraRepository({a_.db, a_.fila.get(), nullptr}).salvar(transportadora);
  const QString usuarioId = pre + "-usr";
  {
    UsuarioModel u(usuarioId, "Olga Operadora", "olga-" + pre, QString(), "Operador", false);
    u.email = "olga-" + pre + "@exemplo.com.br";
    // as the users' screen stores every user: with the company it belongs to
    u.empresaId = QStringLiteral("empresa-principal");
    UsuarioRepository(a_.db, a_.fila.get()).insert(u);
  }
  preparo.reset();
  // the other terminal has them all before the day starts
  ASSERT_NO_FATAL_FAILURE(esvaziar(a_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(b_, *servidor_, relogio_));
  ASSERT_EQ(b_.db->firstIntValue("SELECT COUNT(*) FROM transportadoras WHERE id = ?", {transportadora.id}).value_or(0),
            1);

  // Both terminals' windows save while both cycles run: each settlement is reversed at once, and
  // both edit the same carrier and user. A save refused because the other terminal's edit of the
  // row arrived between the read and the write is what a user sees and repeats; nothing else is.
  int operacoes = 0;
  int recusadas = 0;
  auto operar = [&](TerminalNaCentral& t, int n) {
    const TituloBaixaEscrita::LocalEstorno aqui{t.sync->deviceId(), QStringLiteral("u-") + (&t == &a_ ? "a" : "b")};
    auto alteradaNoOutro = [&](const AppException& e) {
      if (!e.mensagem().contains(QStringLiteral("outro terminal"))) throw e;
      ++recusadas;
    };
    // each save inside the act its screen opens for it
    switch (n % 3) {
      case 0: {
        PedidoBaixaTitulo p;
        p.tituloId = titulo.id;
        p.valorCentavos = 1000 + n;
        p.formaPagamentoNome = "PIX";
        p.localContaId = banco.id;
        {
          const auto ato =
              EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_SETTLEMENT")}, QStringLiteral("baixar títulos"));
          ContaReceberRepository(t.db, *t.fila).baixarRecebimento(p);
        }
        const QString baixa = t.db->rawQuery(
                                      "SELECT id FROM titulo_baixas WHERE titulo_id = ? AND "
                                      "valor_pago_centavos = ?",
                                      {titulo.id, p.valorCentavos})
                                  .value(0)
                                  .value("id")
                                  .toString();
        ASSERT_FALSE(baixa.isEmpty());
        const auto ato = EscopoDeOperacao::concedido({QStringLiteral("FINANCIAL_SETTLEMENT_REVERSE")},
                                                     QStringLiteral("estornar baixas de títulos"));
        ASSERT_TRUE(ContaReceberRepository(t.db, *t.fila).estornarBaixa(titulo.id, baixa, "Engano", aqui));
        break;
      }
      case 1: {
        TransportadoraModel c = TransportadoraModel::fromMap(
            t.db->rawQuery("SELECT * FROM transportadoras WHERE id = ?", {transportadora.id}).value(0));
        c.telefone = QStringLiteral("11%1").arg(30000000 + n);
        try {
          const auto ato = EscopoDeOperacao::concedido({QStringLiteral("COMPANY_MANAGE")},
                                                       QStringLiteral("alterar os cadastros de transporte"));
          TransportadoraRepository({t.db, t.fila.get(), nullptr}).salvar(c);
        } catch (const AppException& e) {
          alteradaNoOutro(e);
        }
        break;
      }
      default: {
        UsuarioModel u = *UsuarioRepository(t.db, t.fila.get()).getById(usuarioId);
        u.nome = QStringLiteral("Olga Operadora %1").arg(n);
        try {
          const auto ato =
              EscopoDeOperacao::concedido({QStringLiteral("USER_EDIT")}, QStringLiteral("alterar usuários"));
          if (UsuarioRepository(t.db, t.fila.get()).update(u) != 1) ++recusadas;
        } catch (const AppException& e) {
          alteradaNoOutro(e);
        }
      }
    }
  };
  // the program's start of the sync, then the windows' saves. Each terminal reads its device id
  // from its own preferences when its context loads, as its program would
  for (TerminalNaCentral* t : {&a_, &b_}) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir_.filePath(QStringLiteral("prefs-") + (t == &a_ ? "a" : "b")));
    const QString dispositivo = t->sync->deviceId();
    t->sync->inicializar();
    QCoreApplication::processEvents();
    ASSERT_EQ(t->sync->deviceId(), dispositivo);
  }
  ASSERT_NE(a_.sync->deviceId(), b_.sync->deviceId());
  QElapsedTimer total;
  total.start();
  while (total.elapsed() < segundosDeGravacao() * 1000) {
    // each terminal makes its own settlements (distinct amounts), both the same edits
    ASSERT_NO_FATAL_FAILURE(operar(operacoes % 2 == 0 ? a_ : b_, operacoes));
    ++operacoes;
    // the window's event loop: the adaptive timers start each cycle on its worker from here
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  for (TerminalNaCentral* t : {&a_, &b_}) {
    t->sync->cancelarTimers();
    t->sync->aguardarCiclo();
    EXPECT_GE(t->sync->logs().filter(QStringLiteral("Lote processado")).size(), 2)
        << "os ciclos não correram durante as gravações";
  }

  // what is left goes out and comes in, until both stand at the end of the server's log
  for (int vez = 0; vez < 3; ++vez)
    for (TerminalNaCentral* t : {&a_, &b_}) {
      ASSERT_NO_FATAL_FAILURE(esvaziar(*t));
      ASSERT_NO_FATAL_FAILURE(puxarAteOFimNaCentral(*t, *servidor_, relogio_));
    }

  // both terminals' rows and the server's
  struct Tabela {
    QString nome, onde;
    QVariantList args;
  };
  const QList<Tabela> tabelas{
      {"contas_receber", "id = ?", {titulo.id}},          {"titulo_baixas", "titulo_id = ?", {titulo.id}},
      {"livro_caixa", "origem_id = ?", {titulo.id}},      {"locais_conta", "id = ?", {banco.id}},
      {"transportadoras", "id = ?", {transportadora.id}}, {"usuarios", "id = ?", {usuarioId}}};
  QStringList diferencas;
  int comparadas = 0;
  for (const Tabela& t : tabelas) {
    const QHash<QString, QVariantMap> emA = linhas(a_, t.nome, t.onde, t.args);
    const QHash<QString, QVariantMap> emB = linhas(b_, t.nome, t.onde, t.args);
    QHash<QString, QVariantMap> noServidor;
    for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), t.nome)) {
      const QVariantMap m = v.toMap();
      const QString id = m.value("id").toString();
      if (emA.contains(id) || emB.contains(id)) noServidor.insert(id, m);
    }
    comparadas += static_cast<int>(emA.size());
    comparar(t.nome, emA, emB, "a", "b", diferencas);
    comparar(t.nome, emB, emA, "b", "a", diferencas);
    comparar(t.nome, emA, noServidor, "a", "servidor", diferencas);
    comparar(t.nome, emB, noServidor, "b", "servidor", diferencas);
  }
  RecordProperty("operacoes", operacoes);
  RecordProperty("recusadas", recusadas);
  EXPECT_GT(operacoes, 30);
  EXPECT_GT(comparadas, 10);
  // most saves stand: a refusal is the other terminal's edit arriving in between, now and then
  EXPECT_LT(recusadas, operacoes / 6);
  EXPECT_TRUE(diferencas.isEmpty()) << operacoes << " operações; " << diferencas.size() << " diferença(s):\n"
                                    << diferencas.mid(0, 40).join('\n').toStdString();
  // nothing reversed is in force anywhere: the title is as it was before the settlements
  for (TerminalNaCentral* t : {&a_, &b_}) {
    EXPECT_EQ(
        t->db
            ->firstIntValue("SELECT COALESCE(valor_recebido_centavos, 0) FROM contas_receber WHERE id = ?", {titulo.id})
            .value_or(-1),
        0)
        << (t == &a_ ? "a" : "b");
    // and nothing is left waiting or set aside as a conflict
    EXPECT_EQ(t->db->firstIntValue("SELECT COUNT(*) FROM sync_outbox WHERE status <> 'SYNCED'").value_or(-1), 0)
        << (t == &a_ ? "a" : "b");
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, SyncEnvioEGravacoesEngineTest,
                         ::testing::Values(MotorEnvio{"sqlite", DatabaseType::sqlite},
                                           MotorEnvio{"postgresql", DatabaseType::postgresql},
                                           MotorEnvio{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace
