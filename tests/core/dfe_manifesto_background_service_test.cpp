// One cycle of the background DF-e check on the program's own database: each reason a company
// is not eligible, the unavailable distribution reported as a failure (never a success), the
// texts of a distribution's results, a failing cycle, and a request while one runs.
#include "services/fiscal/dfe_manifesto_background_service.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "services/dfe/dfe_manifesto_restart.h"
#include "services/fiscal/fiscal_config_service.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"

namespace {

// Each test starts from a company that passes every eligibility check, so a test changes one thing
// and sees the effect of that alone.
class DfeManifestoBackgroundServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Sends the preferences to the temporary directory, so a run neither reads nor changes those
    // of the user. Qt wants the path set before any QSettings object is created.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    // Set before preparar(), which already stores a certificate.
    ProtecaoSegredos::setPassphrase("frase-de-teste-do-dfe");
    preparar("pdv");
  }
  // A fresh eligible company in a database of its own.
  void preparar(const QString& nome) {
    // The running service is dropped before its database is closed under it. On the first call the
    // pointer is still empty and this does nothing.
    servico_.reset();
    DatabaseHelper::instance().close();
    // The name becomes the file name, so each call with a new name starts from a clean copy and no
    // change of an earlier case carries over.
    BancoModelo::usarCopia(dir_.filePath(nome + ".db"));
    db_ = DatabaseHelper::instance().database();
    cfg_ = std::make_unique<ConfiguracaoRepository>(db_);
    // Has to come before certificado(), which files the certificate under the empresaId_ set here.
    empresa("11222333000181", "Simples Nacional");
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("dfe_manifesto_sync_ativo", "true");
    }
    {
      const auto preparo = preparoDoTeste();
      // Differs from the default of 60 on purpose: a service that ignored the stored value would
      // be caught by the expected times.
      cfg_->set("dfe_manifesto_sync_intervalo", "120");
    }
    certificado(QDateTime::currentDateTime().addDays(200));
    servico_ = std::make_unique<DfeManifestoBackgroundService>(db_);
  }
  void TearDown() override {
    servico_.reset();
    DatabaseHelper::instance().close();
  }

  // Writes the company's data both to the settings and to the empresa table, then synchronises, so
  // that the two sources agree whichever one is read. The UPDATE has no WHERE and touches every
  // row of the table.
  void empresa(const QString& cnpj, const QString& regime) {
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("cnpj_cpf", cnpj);
    }
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("razao_social", "Mercado Teste Ltda");
    }
    {
      const auto preparo = preparoDoTeste();
      cfg_->set("regime_tributario", regime);
    }
    {
      const auto preparo = preparoDoTeste();
      db_->execute("UPDATE empresa SET cnpj = ?, regime_tributario = ?", {cnpj, regime});
    }
    EmpresaRepository(db_).sincronizarDeConfiguracoes();
    // Read again after the synchronisation, since the certificate and the fiscal configuration are
    // looked up by this id.
    empresaId_ = EmpresaRepository::getEmpresaPrincipal(*db_)->id;
  }
  // Varies the expiry date alone. The status stays "VALIDO" even for a date in the past, so the
  // expired case is recognised by its date. The content is not a real certificate, and eligibility
  // is reached without opening it.
  void certificado(const QDateTime& validade) {
    EmpresaCertificadoDigitalModel c;
    c.empresaId = empresaId_;
    c.nomeArquivo = "empresa.pfx";
    c.certificadoBlob = "bytes-do-pfx";
    c.dataValidade = validade;
    c.status = "VALIDO";
    {
      const auto preparo = preparoDoTeste();
      FiscalConfigService::instance().salvarCertificadoDigital(c, db_.get());
    }
  }
  // Runs one cycle and waits for its end.
  std::optional<DfeSyncResultado> ciclo() {
    // The callback writes to these locals by reference, so the method waits for it before
    // returning. qWaitFor keeps the event loop running meanwhile. An empty result means that the
    // cycle ended without consulting or with an error.
    bool fim = false;
    std::optional<DfeSyncResultado> out;
    servico_->executarCicloSincronizacao([&](std::optional<DfeSyncResultado> r) {
      out = r;
      fim = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fim; }, 10000));
    return out;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  std::unique_ptr<ConfiguracaoRepository> cfg_;
  std::unique_ptr<DfeManifestoBackgroundService> servico_;
  QString empresaId_;
};

// An ineligible company is not an attempt: the status gives the reason, but no time of attempt is
// kept in memory or in the settings.
TEST_F(DfeManifestoBackgroundServiceTest, EachReasonOfAnIneligibleCompanyEndsInTheStatusWithoutAResult) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    QString motivo;
  };
  // A missing switch counts as off. A CPF has 11 digits and is refused like a CNPJ of zeros. The
  // regime "Nenhum" marks a non-fiscal company, even with a valid CNPJ.
  const QList<Caso> casos = {
      {"chave desligada", [&] { cfg_->set("dfe_manifesto_sync_ativo", "false"); },
       "Sincronização automática em segundo plano desativada."},
      {"chave ausente", [&] { db_->execute("DELETE FROM configuracoes WHERE chave = 'dfe_manifesto_sync_ativo'"); },
       "Sincronização automática em segundo plano desativada."},
      {"CNPJ de zeros", [&] { empresa("00000000000000", "Simples Nacional"); },
       "CNPJ da empresa ausente ou inválido para a consulta de DF-e."},
      {"CPF", [&] { empresa("12345678909", "Simples Nacional"); },
       "CNPJ da empresa ausente ou inválido para a consulta de DF-e."},
      {"não fiscal", [&] { empresa("11222333000181", "Nenhum"); },
       "Empresa em modo Não-Fiscal: consulta de DF-e desativada."},
      {"distribuição desligada",
       [&] {
         // Reads the whole configuration and changes one field, so the save leaves the others as
         // they were.
         EmpresaFiscalConfigModel f = FiscalConfigService::instance().getConfiguracaoFiscal(empresaId_, db_.get());
         f.distribuicaoDfeAtiva = false;
         {
           const auto preparo = preparoDoTeste();
           FiscalConfigService::instance().salvarConfiguracaoFiscal(f, db_.get());
         }
       },
       "Distribuição DF-e ou manifestação desativada na configuração fiscal da empresa."},
      {"sem certificado", [&] { db_->execute("DELETE FROM empresa_certificado_digital"); },
       "Certificado digital A1 não configurado."},
      {"certificado vencido", [&] { certificado(QDateTime::currentDateTime().addDays(-1)); },
       "Certificado digital A1 vencido"},
  };
  for (const Caso& c : casos) {
    // This is the fixture's preparar, which rebuilds the eligible company; c.preparar() below then
    // breaks one condition. Spaces become underscores for the file name, as in CNPJ_de_zeros.db.
    preparar(QString::fromLatin1(c.nome).replace(' ', '_'));
    {
      const auto preparo = preparoDoTeste();
      c.preparar();
    }
    // Created after preparar() because that call replaces the service; a spy made earlier would
    // watch the old object.
    QSignalSpy mudou(servico_.get(), &DfeManifestoBackgroundService::changed);
    EXPECT_FALSE(ciclo()) << c.nome;
    EXPECT_TRUE(servico_->status().startsWith(c.motivo)) << c.nome << ": " << servico_->status().toStdString();
    EXPECT_FALSE(servico_->executando());
    EXPECT_FALSE(servico_->ultimaTentativa()) << c.nome;
    // At least one notification is required; how many a cycle sends is left open.
    EXPECT_GE(mudou.count(), 1);
    EXPECT_TRUE(cfg_->get("dfe_manifesto_ultima_tentativa").isEmpty()) << c.nome;
  }
}

TEST_F(DfeManifestoBackgroundServiceTest, AnEligibleCompanyWithoutTheDistributionGetsAFailureSayingSo) {
  EXPECT_EQ(servico_->status(), "Aguardando inicialização");
  // The service runs on the real clock here, so the next run is expected 7200 seconds after this
  // moment with a margin of 5.
  const QDateTime antes = QDateTime::currentDateTime();
  const auto r = ciclo();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->sucesso);
  EXPECT_EQ(r->mensagem, DfeManifestoBackgroundService::kIndisponivel);
  EXPECT_EQ(servico_->status(), DfeManifestoBackgroundService::kIndisponivel);
  ASSERT_TRUE(servico_->ultimaTentativa());
  ASSERT_TRUE(servico_->proximaExecucao());
  // the stored interval (120), not the default
  EXPECT_NEAR(antes.secsTo(*servico_->proximaExecucao()), 120 * 60, 5);
  // Unlike an ineligible company, a failed consultation does count as an attempt and its time is
  // stored.
  EXPECT_FALSE(cfg_->get("dfe_manifesto_ultima_tentativa").isEmpty());
  EXPECT_FALSE(servico_->executando());
}

TEST_F(DfeManifestoBackgroundServiceTest, TheDistributionsResultSetsTheStatusAndAFailureEndsAsAnError) {
  struct Caso {
    DfeSyncResultado resultado;
    QString status;
  };
  // The number of documents decides the text, not the code: 138 with 0 documents reads as up to
  // date, 138 with 3 as a success. Without a code the text shows 137. A failure shows its own
  // message unchanged.
  const QList<Caso> casos = {
      {{true, "ok", std::nullopt, 0}, "SEFAZ consultada: Base em dia (cStat 137). Nenhum novo documento."},
      {{true, "ok", QString("138"), 0}, "SEFAZ consultada: Base em dia (cStat 138). Nenhum novo documento."},
      {{true, "ok", QString("138"), 3}, "Sucesso: 3 novo(s) documento(s) recebido(s) da SEFAZ."},
      {{false, "Rejeição 656: consumo indevido", QString("656"), 0}, "Rejeição 656: consumo indevido"},
  };
  for (const Caso& c : casos) {
    DfeElegibilidade visto;
    // Replaces the function of the previous case. It captures the loop's locals by reference,
    // which holds because ciclo() waits for the end of the cycle.
    servico_->definirDistribuicao([&](const DfeElegibilidade& e) {
      visto = e;
      return c.resultado;
    });
    const auto r = ciclo();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sucesso, c.resultado.sucesso);
    EXPECT_EQ(servico_->status(), c.status);
    // The distribution receives the company's data from the eligibility check, so it need not look
    // them up again.
    EXPECT_EQ(visto.cnpj, "11222333000181");
    EXPECT_EQ(visto.empresaId, empresaId_);
  }

  // An exception from the distribution must not escape the cycle: the caller gets no result, the
  // status carries the text, and the next run is still scheduled.
  servico_->definirDistribuicao(
      [](const DfeElegibilidade&) -> DfeSyncResultado { throw std::runtime_error("tempo esgotado"); });
  EXPECT_FALSE(ciclo());
  EXPECT_EQ(servico_->status(), "Erro ao consultar SEFAZ: tempo esgotado");
  EXPECT_TRUE(servico_->proximaExecucao());
  EXPECT_FALSE(servico_->executando());
}

TEST_F(DfeManifestoBackgroundServiceTest, ARequestWhileACycleRunsIsIgnored) {
  // Atomic because the distribution waits on it in another thread while this one sets it. Were the
  // cycle run in the test's own thread, the waits below could not go on.
  std::atomic<bool> soltar{false};
  servico_->definirDistribuicao([&](const DfeElegibilidade&) {
    while (!soltar) QThread::msleep(5);
    return DfeSyncResultado{true, "ok", QString("137"), 0};
  });
  bool primeiroFim = false;
  servico_->executarCicloSincronizacao([&](std::optional<DfeSyncResultado> r) {
    EXPECT_TRUE(r);
    primeiroFim = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return servico_->executando(); }, 10000));
  EXPECT_EQ(servico_->status(), "Consultando SEFAZ em segundo plano...");
  // The second request's callback must still be called, with an empty result; otherwise ciclo()
  // would run into its time limit.
  EXPECT_FALSE(ciclo()) << "the second request gets nothing";
  // The ignored request must not clear the running mark of the first cycle.
  EXPECT_TRUE(servico_->executando());
  // Released after the checks above, which need the first cycle to be still running.
  soltar = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return primeiroFim; }, 10000));
  EXPECT_FALSE(servico_->executando());
}

TEST(DfeManifestoSettingsTest, SwitchAndIntervalReadAsTheSettingsHolderReadsThem) {
  // 60 is both the default and the minimum: empty or unreadable text gives 60, and 30 is raised to
  // 60, while 90 and 1440 pass unchanged.
  const std::pair<const char*, int> intervalos[] = {{"", 60},   {"abc", 60}, {"30", 60},
                                                    {"60", 60}, {"90", 90},  {"1440", 1440}};
  for (const auto& [texto, minutos] : intervalos)
    EXPECT_EQ(DfeManifestoBackgroundService::intervaloMinutos(texto), minutos) << texto;
  // Only "true", in either case, and "1" turn the check on here; "sim" does not. The empty text is
  // off, in line with the missing switch above.
  const std::pair<const char*, bool> chaves[] = {{"true", true}, {"TRUE", true}, {"1", true},     {"sim", false},
                                                 {"0", false},   {"", false},    {"false", false}};
  for (const auto& [texto, ligado] : chaves) EXPECT_EQ(DfeManifestoBackgroundService::ativo(texto), ligado) << texto;
}

}  // namespace

namespace {

// With a distribution installed the check runs a cycle when the interval since the last
// attempt ran out (on a hand-set clock), says when the next one comes otherwise, and the
// settings save restarts it with the new interval.
TEST_F(DfeManifestoBackgroundServiceTest, InstalledDistributionRunsAtItsIntervalAndRestartsOnSettingsSave) {
  // Starts at 09:00. The steps below are worked out from here with the stored interval of 120
  // minutes.
  ManualClock relogio(QDateTime(QDate(2026, 12, 19), QTime(9, 0), Qt::UTC));
  servico_->definirRelogio(relogio);
  int consultas = 0;
  servico_->definirDistribuicao([&consultas](const DfeElegibilidade&) {
    ++consultas;
    DfeSyncResultado r;
    r.sucesso = true;
    r.cStat = QStringLiteral("137");
    return r;
  });
  // The callback comes whether or not a cycle was due, so the counter tells the two apart.
  auto verificar = [&] {
    bool fim = false;
    servico_->verificarEExecutarCicloSeNecessario([&] { fim = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fim; }, 10000));
  };
  // No attempt has been made yet, so the first check is due at once.
  verificar();
  EXPECT_EQ(consultas, 1);
  EXPECT_EQ(servico_->status(), "SEFAZ consultada: Base em dia (cStat 137). Nenhum novo documento.");
  EXPECT_EQ(*servico_->ultimaTentativa(), relogio.now());

  // 09:20, with 20 of the 120 minutes gone: nothing is consulted and 100 minutes remain, which
  // puts the next run at 11:00.
  relogio.advanceSecs(20 * 60);
  verificar();
  EXPECT_EQ(consultas, 1);
  EXPECT_EQ(servico_->status(), "Próxima consulta programada em 100 minuto(s).");
  EXPECT_EQ(*servico_->proximaExecucao(), relogio.now().addSecs(100 * 60));

  // Exactly 11:00, the full interval: the limit itself already counts as due.
  relogio.advanceSecs(100 * 60);
  verificar();
  EXPECT_EQ(consultas, 2);

  // the settings save reaches the running service through the restart hook
  servico_->inicializar();
  // 11:30, half an hour after the second attempt. With the new interval of 60 the next run is at
  // 12:00, 30 minutes away; the old 120 would still show 90, so the text tells which one is in
  // use.
  relogio.advanceSecs(30 * 60);
  {
    const auto preparo = preparoDoTeste();
    cfg_->set("dfe_manifesto_sync_intervalo", "60");
  }
  // True means that a running service was reached. Its status may follow later, hence the wait.
  EXPECT_TRUE(DfeManifestoRestart::reiniciar());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return servico_->status() == "Próxima consulta programada em 30 minuto(s)."; }, 10000))
      << servico_->status().toStdString();
  // The restart recalculates the time without consulting again, since the new interval has not run
  // out either.
  EXPECT_EQ(consultas, 2);
  // Destroyed here and not left to TearDown, so that the last call meets no service; the second
  // reset there finds an empty pointer.
  servico_.reset();
  EXPECT_FALSE(DfeManifestoRestart::reiniciar());  // a service gone is not restarted
}

}  // namespace
