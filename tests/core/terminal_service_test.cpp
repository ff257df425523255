#include <QRegularExpression>
#include <QSysInfo>

#include "core/constants/app_version.h"
#include "repositories/configuracao_repository.h"
#include "services/sync_service/dispositivo_local.h"
#include "support/preparo_do_teste.h"
#include "terminal_fixture.h"

namespace {

const QRegularExpression kUuidV7(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

TEST_F(TerminalTest, DeviceIdIsMadeOnceKeptPerMachineAndReadBackAtTheNextStart) {
  QSettings().remove(DispositivoLocal::kChavePreferencia);
  auto primeiro = iniciar(QStringLiteral("balcao"));
  ASSERT_TRUE(primeiro->deviceId());
  const QString id = *primeiro->deviceId();
  EXPECT_TRUE(kUuidV7.match(id).hasMatch()) << id.toStdString();
  EXPECT_EQ(QSettings().value(DispositivoLocal::kChavePreferencia).toString(), id);
  ConfiguracaoRepository cfg(db());
  EXPECT_EQ(cfg.get(QStringLiteral("saas_device_id")), id);  // this machine's own file mirrors it
  EXPECT_EQ(cfg.get(QStringLiteral("local_terminal_device_id")), id);
  ASSERT_TRUE(primeiro->inicializado());
  const QString linhaId = primeiro->computadorAtual()->id;

  auto segundo = iniciar(QStringLiteral("balcao"));
  EXPECT_EQ(segundo->deviceId(), id);
  EXPECT_EQ(segundo->computadorAtual()->id, linhaId);
  EXPECT_EQ(repo().listarTodosComputadores().size(), 1);
}

TEST_F(TerminalTest, HostTagNamesTheClaimedPlaceholderOrTheNewRow) {
  EXPECT_EQ(TerminalService::etiquetaHost(QStringLiteral("pdv loja#1")), QStringLiteral("PDVLOJA1"));
  EXPECT_EQ(TerminalService::etiquetaHost(QStringLiteral("Pdv_Loja-1.local")), QStringLiteral("PDV_LOJA-1LOCAL"));

  // the head office's first computer, created with the store, is this one
  auto s = iniciar(QStringLiteral("pdv loja#1"));
  ASSERT_TRUE(s->computadorAtual());
  EXPECT_EQ(s->computadorAtual()->nome, QStringLiteral("Caixa 01 (PDVLOJA1)"));
  EXPECT_EQ(s->computadorAtual()->filialId, QStringLiteral("filial-matriz"));
  EXPECT_EQ(s->computadorAtual()->hostname, QStringLiteral("pdv loja#1"));
  EXPECT_EQ(s->computadorAtual()->deviceId, s->deviceId());
  EXPECT_EQ(repo().listarTodosComputadores().size(), 1);
}

TEST_F(TerminalTest, WhichRowIsClaimed) {
  struct Caso {
    const char* nome;
    std::function<void(TerminalTest&)> preparar;
    QString esperado;  // name of the row this computer ends on
  };
  const QList<Caso> casos = {
      {"two computers that cannot be claimed: a new third one",
       [](TerminalTest& t) {
         auto a = t.computador(QStringLiteral("Caixa A"));
         a.deviceId = QStringLiteral("outro-1");
         auto b = t.computador(QStringLiteral("Caixa B"));
         b.hostname = QStringLiteral("outro-host");
         {
           const auto preparo = preparoDoTeste();
           t.repo().inativarComputador(t.repo().listarComputadores(QStringLiteral("filial-matriz")).first().id);
         }
         {
           const auto preparo = preparoDoTeste();
           t.repo().adicionarComputador(a);
         }
         {
           const auto preparo = preparoDoTeste();
           t.repo().adicionarComputador(b);
         }
       },
       QStringLiteral("Caixa 03 (PDVLOJA1)")},
      {"a placeholder device and a name with a parenthesis",
       [](TerminalTest& t) {
         auto c = t.repo().listarComputadores(QStringLiteral("filial-matriz")).first();
         ComputadorModel::Alteracoes a;
         a.deviceId = QStringLiteral("DEVICE-DEFAULT-001");
         a.nome = QStringLiteral("Caixa 01 (Balcão)");
         {
           const auto preparo = preparoDoTeste();
           t.repo().atualizarComputador(c.copyWith(a));
         }
       },
       QStringLiteral("Caixa 01 (Balcão)")},
      {"a row of another store registered with this host name wins over the placeholder",
       [](TerminalTest& t) {
         FilialModel f;
         f.id = QStringLiteral("filial-2");
         f.empresaId = QStringLiteral("empresa-principal");
         f.nome = QStringLiteral("Loja 2");
         f.criadoEm = QDateTime::currentDateTime();
         {
           const auto preparo = preparoDoTeste();
           t.repo().insert(f);
         }
         auto c = t.computador(QStringLiteral("Balcão da Loja 2"), QStringLiteral("filial-2"));
         c.hostname = QStringLiteral("  PDV LOJA#1 ");
         {
           const auto preparo = preparoDoTeste();
           t.repo().adicionarComputador(c);
         }
       },
       QStringLiteral("Balcão da Loja 2")},
      {"a row with this host name held by another device stays that device's",
       [](TerminalTest& t) {
         auto c = t.computador(QStringLiteral("Caixa do Outro"));
         c.hostname = QStringLiteral("PDV LOJA#1");
         c.deviceId = QStringLiteral("de-outro-computador");
         {
           const auto preparo = preparoDoTeste();
           t.repo().adicionarComputador(c);
         }
       },
       QStringLiteral("Caixa 01 (PDVLOJA1)")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    novoBanco(QString::fromUtf8(c.nome).left(12));
    repo().listarTodosComputadores();  // the store and its first computer
    c.preparar(*this);
    auto s = iniciar(QStringLiteral("pdv loja#1"));
    ASSERT_TRUE(s->computadorAtual());
    EXPECT_EQ(s->computadorAtual()->nome, c.esperado);
    EXPECT_EQ(s->computadorAtual()->deviceId, s->deviceId());
    EXPECT_EQ(s->computadorAtual()->hostname, QStringLiteral("pdv loja#1"));
  }
}

TEST_F(TerminalTest, TelemetryReportsThisSystemAndVersion) {
  auto s = iniciar(QStringLiteral("caixa-telemetria"));
  ASSERT_TRUE(s->computadorAtual());
  const DbRow r = linha(s->computadorAtual()->id);
  EXPECT_EQ(r.value("sistema_operacional").toString(), ComputadorLocal::sistemaOperacional());
  EXPECT_TRUE(r.value("sistema_operacional").toString().startsWith(QSysInfo::productType().toLower()));
  EXPECT_EQ(r.value("versao_app").toString(), AppVersion::version());
  EXPECT_NE(r.value("versao_app").toString(), QStringLiteral("1.0.0"));
  EXPECT_FALSE(r.value("ip_local").toString().isEmpty());
  EXPECT_EQ(r.value("hostname").toString(), QStringLiteral("caixa-telemetria"));
  EXPECT_EQ(r.value("sync_status").toString(), QStringLiteral("SINCRONIZADO"));
  EXPECT_TRUE(QDateTime::fromString(r.value("ultima_comunicacao").toString(), Qt::ISODateWithMs).isValid());
  EXPECT_FALSE(r.value("ultima_comunicacao").toString().endsWith(QLatin1Char('Z')));  // local time, no zone
  EXPECT_EQ(s->computadorAtual()->versaoApp, AppVersion::version());
}

TEST_F(TerminalTest, ServerListIsMergedByExactDeviceThenByWholeHostName) {
  auto s = iniciar(QStringLiteral("este-pc"));
  const QString meu = *s->deviceId();

  auto caixa2 = computador(QStringLiteral("Caixa 2"));
  caixa2.hostname = QStringLiteral("caixa2");
  caixa2.deviceId = QStringLiteral("outro-device");
  auto porHost = computador(QStringLiteral("A antes"));  // earlier in name order
  porHost.hostname = QStringLiteral("dev-9");
  auto porDevice = computador(QStringLiteral("B depois"));
  porDevice.deviceId = QStringLiteral("dev-9");
  auto caixa7 = computador(QStringLiteral("Caixa 7"));
  caixa7.hostname = QStringLiteral("caixa7");
  auto offline = computador(QStringLiteral("Caixa 8"));
  offline.deviceId = QStringLiteral("dev-8");
  {
    const auto preparo = preparoDoTeste();
    for (const auto& c : {caixa2, porHost, porDevice, caixa7, offline}) repo().adicionarComputador(c);
  }
  const int antes = repo().listarTodosComputadores().size();

  const QList<QVariantMap> servidor = {
      {{"device_id", "PDV-CAIXA2-XYZ"}, {"nome", "Caixa 2 Nuvem"}},
      {{"device_id", "dev-9"}, {"platform", "linux"}, {"app_version", "3.1.0"}},
      {{"device_id", "CAIXA7"}, {"platform", "windows 11"}},
      {{"device_id", "dev-8"}, {"status", "inactive"}},
      {{"device_id", meu}, {"platform", "outro"}},
      {{"device_id", "DEVICE-001"}},
      {{"id", "novo-inativo"}, {"name", "Retaguarda"}, {"status", "inactive"}, {"last_seen_at", "ontem"}},
      {{"id", "PDV-CAIXA2-XYZ"}},  // listed twice: still one row
  };
  s.reset();
  auto merge = iniciar(QStringLiteral("este-pc"), [servidor] { return servidor; });
  QSignalSpy mudou(merge.get(), &TerminalService::changed);
  merge->sincronizarTerminaisRemotos();
  EXPECT_EQ(mudou.count(), 1);

  EXPECT_EQ(repo().listarTodosComputadores().size(), antes + 2);
  const auto novo = repo().obterComputadorPorDeviceId(QStringLiteral("PDV-CAIXA2-XYZ"));
  ASSERT_TRUE(novo);
  EXPECT_EQ(novo->nome, QStringLiteral("Caixa 2 Nuvem"));
  EXPECT_EQ(novo->descricao, QStringLiteral("Terminal Remoto da Rede / Nuvem"));
  EXPECT_EQ(novo->filialId, QStringLiteral("filial-matriz"));
  EXPECT_FALSE(novo->sistemaOperacional);  // unknown stays empty
  EXPECT_FALSE(novo->versaoApp);
  EXPECT_TRUE(novo->ativo);
  EXPECT_TRUE(linha(caixa2.id).value("ultima_comunicacao").isNull());

  EXPECT_EQ(linha(porDevice.id).value("versao_app").toString(), QStringLiteral("3.1.0"));
  EXPECT_EQ(linha(porDevice.id).value("sistema_operacional").toString(), QStringLiteral("linux"));
  EXPECT_TRUE(linha(porHost.id).value("versao_app").isNull());
  EXPECT_EQ(linha(caixa7.id).value("sistema_operacional").toString(), QStringLiteral("windows 11"));
  EXPECT_TRUE(linha(caixa7.id).value("versao_app").isNull());
  EXPECT_EQ(linha(offline.id).value("sync_status").toString(), QStringLiteral("OFFLINE"));
  EXPECT_EQ(linha(offline.id).value("ativo").toInt(), 1);  // a matched row keeps its own fields

  const auto inativo = repo().obterComputadorPorDeviceId(QStringLiteral("novo-inativo"));
  ASSERT_TRUE(inativo);
  EXPECT_FALSE(inativo->ativo);
  EXPECT_EQ(inativo->hostname, QStringLiteral("Retaguarda"));
  EXPECT_FALSE(inativo->ultimaComunicacao);  // an unreadable time is none

  const DbRow meuRow = linha(merge->computadorAtual()->id);
  EXPECT_NE(meuRow.value("sistema_operacional").toString(), QStringLiteral("outro"));
}

TEST_F(TerminalTest, AnEmptyServerListChangesNothing) {
  auto s = iniciar(QStringLiteral("este-pc"));
  const int antes = repo().listarTodosComputadores().size();
  QSignalSpy mudou(s.get(), &TerminalService::changed);
  s->sincronizarTerminaisRemotos();
  EXPECT_EQ(mudou.count(), 0);
  EXPECT_EQ(repo().listarTodosComputadores().size(), antes);
}

TEST_F(TerminalTest, CurrentTerminalFeedsThePrintingSettingsAndIsRecognised) {
  auto s = iniciar(QStringLiteral("balcao-1"));
  s->instalarComoFonteImpressao();
  auto c = *s->computadorAtual();
  EXPECT_FALSE(TerminalAtual::impressao()->impressoraComprovante);  // none: the settings key applies

  ComputadorModel::Alteracoes a;
  a.impressoraComprovante = QStringLiteral("Bematech MP-4200");
  a.viasImpressao = 2;
  a.cortarPapel = false;
  s->salvarConfiguracoesTerminal(c.copyWith(a));
  const auto imp = TerminalAtual::impressao();
  ASSERT_TRUE(imp);
  EXPECT_EQ(imp->impressoraComprovante, QStringLiteral("Bematech MP-4200"));
  EXPECT_EQ(imp->viasImpressao, 2);
  EXPECT_EQ(imp->cortarPapel, false);
  EXPECT_EQ(repo().obterComputadorPorId(c.id)->viasImpressao, 2);

  auto outro = computador(QStringLiteral("Outro"));
  EXPECT_TRUE(s->isEsteComputador(c));
  EXPECT_FALSE(s->isEsteComputador(outro));
  outro.hostname = QStringLiteral(" BALCAO-1 ");
  EXPECT_TRUE(s->isEsteComputador(outro));
  // another till of the same host name, bound to its own device, is not this computer
  outro.deviceId = QStringLiteral("outro-dispositivo");
  EXPECT_FALSE(s->isEsteComputador(outro));

  {
    const auto preparo = preparoDoTeste();
    repo().inativarComputador(c.id);
  }
  s->recarregar();
  EXPECT_FALSE(s->computadorAtual());
  EXPECT_FALSE(TerminalAtual::impressao());
}

}  // namespace
