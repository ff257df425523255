// The customers screen of one terminal while another edits the same customer, both on local
// files synchronising through the central server's stand-in process: a form opened before a
// pull saves over the row the pull brought in, and what each terminal changed reaches everyone;
// a field both changed is shown on the synchronisation screen's pending tab and counted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/uuid_util.h"
#include "database/terminais_na_central.h"
#include "providers/cliente_provider.h"
#include "repositories/cliente_repository.h"
#include "screens/clientes/cliente_form_page.h"
#include "screens/clientes/clientes_screen.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_screen.h"
#include "services/sync_service/sync_bootstrap_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/form/app_text_field.h"

namespace {

void fecharPopups() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible())
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
  QTest::qWait(5);
}

struct Terminal : TerminalNaCentral {
  std::unique_ptr<GuardaOutbox> guarda;
};

class ClientesEntreTerminaisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("BALCORA_SENHA_INICIAL", "inicial-123");
    ProtecaoSegredos::setPassphrase("frase-de-teste-entre-terminais");
    servidor_ = std::make_unique<CentralServerProcesso>(dir_.filePath("central.db"));
    servidor_->iniciar();
    // b first: opening it closes the helper, which then points at a, the terminal with the screens
    b_.db = abrirTerminalNaCentral(DatabaseType::sqlite, dir_, "b", servidor_->baseUrl());
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(b_, "b", breaker_));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs-a"));
    QSettings().remove(DispositivoLocal::kChavePreferencia);
    BancoModelo::usarCopia(dir_.filePath("a.db"));
    a_.db = DatabaseHelper::instance().database();
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(a_.db).set(QStringLiteral("saas_api_url"), servidor_->baseUrl());
    }
    ASSERT_NO_FATAL_FAILURE(iniciarNaCentral(a_, "a", breaker_));
    provider_ = std::make_unique<ClienteProvider>(std::make_unique<ClienteRepository>(a_.db, *a_.fila));
  }
  void TearDown() override {
    fecharPopups();
    for (Terminal* t : {&a_, &b_}) {
      if (t->guarda) EXPECT_EQ(t->guarda->semEntrada().join('\n').toStdString(), "");
      t->guarda.reset();
    }
    telaSync_.reset();
    tela_.reset();
    provider_.reset();
    QThreadPool::globalInstance()->waitForDone();
    fecharTerminaisNaCentral({&a_, &b_});
    servidor_.reset();
    DatabaseHelper::instance().close();
  }

  void empurrar(Terminal& t) { empurrarNaCentral(t, relogio_); }
  void puxarAteOFim(Terminal& t) { puxarAteOFimNaCentral(t, *servidor_, relogio_); }
  static DbRow cliente(Terminal& t, const QString& id) {
    const DbRows r = t.db->rawQuery("SELECT nome, telefone, celular, version FROM clientes WHERE id = ?", {id});
    return r.isEmpty() ? DbRow() : r.first();
  }
  DbRow clienteNoServidor(const QString& id) {
    for (const char* entidade : {"clientes", "customers"})
      for (const QVariant& v : servidor_->linhas(a_.sync->tenantId(), QString::fromLatin1(entidade)))
        if (v.toMap().value("id").toString() == id) return v.toMap();
    return {};
  }
  static qint64 naFila(Terminal& t, const QString& id) {
    return t.db
        ->firstIntValue(
            "SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND status IN ('PENDING', 'ERROR', 'SENDING', "
            "'CONFLICT')",
            {id})
        .value_or(-1);
  }

  ClientesDependencias deps() {
    ClientesDependencias d;
    d.clientes = provider_.get();
    d.cepBaseUrl = [] { return QStringLiteral("http://127.0.0.1:9"); };
    d.consultarCnpj = [](const QString&) -> ReceitaWsEmpresa {
      throw AppException(QStringLiteral("Consulta de CNPJ indisponível."));
    };
    d.onVoltar = [] {};
    return d;
  }
  // The register's form on a, open on the customer as a holds it now.
  // the form on a saved, its rows sent until none waits, and both terminals pulled to the end
  void salvarEEspalhar(ClienteFormPage* f, const QString& id) {
    f->salvar();
    fecharPopups();
    for (int i = 0; i < 3 && naFila(a_, id) > 0; ++i) ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    EXPECT_EQ(naFila(a_, id), 0) << a_.sync->logs().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  }
  ClienteFormPage* abrirFormulario(const QString& id) {
    tela_ = std::make_unique<ClientesScreen>(deps());
    tela_->resize(1366, 800);
    tela_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tela_.get()));
    const auto c = provider_->repository().getClienteById(id);
    EXPECT_TRUE(c.has_value());
    if (!c) return nullptr;
    tela_->abrirFormulario(*c);
    return tela_->formulario();
  }
  static void digitar(AppTextField* f, const QString& texto) {
    f->input()->setFocus();
    f->input()->selectAll();
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    QTest::keyClicks(f->input(), texto);
  }
  // The synchronisation screen of a, its tabs loaded.
  SincronizacaoScreen& abrirTelaSync() {
    SincronizacaoScreen::Dependencias d;
    d.sync = a_.sync.get();
    d.onVoltar = [] {};
    auto db = a_.db;
    d.diagnosticoBootstrap = [db] { return SyncBootstrapService::instance().obterDiagnosticoBootstrap(db); };
    d.rodarDiagnostico = [](QWidget*, std::function<void(bool)>) {};
    telaSync_ = std::make_unique<SincronizacaoScreen>(d);
    telaSync_->resize(1440, 1000);
    telaSync_->show();
    return *telaSync_;
  }
  QStringList textosSync(const char* nome) {
    QStringList out;
    for (QLabel* l : telaSync_->findChildren<QLabel*>(QLatin1String(nome)))
      if (l->isVisibleTo(telaSync_.get())) out << l->text();
    return out;
  }
  QString botaoSync(const char* nome) {
    for (QPushButton* b : telaSync_->findChildren<QPushButton*>(QLatin1String(nome)))
      if (b->isVisibleTo(telaSync_.get())) return b->text();
    return {};
  }

  QTemporaryDir dir_;
  std::unique_ptr<CentralServerProcesso> servidor_;
  ManualClock relogio_;
  SyncCircuitBreaker breaker_{relogio_};
  Terminal a_, b_;
  std::unique_ptr<ClienteProvider> provider_;
  std::unique_ptr<ClientesScreen> tela_;
  std::unique_ptr<SincronizacaoScreen> telaSync_;
  AppliedTheme theme_;
};

// a's form opens on a customer; b edits it and pushes; a pulls with the form still open, then
// saves a new telephone from it. The form still holds the name as it was opened.
TEST_F(ClientesEntreTerminaisTest, AFormOpenedBeforeAPullSavesAndEveryTerminalEndsMerged) {
  struct Caso {
    const char* nome;
    QString nomeEmB, telefoneEmB;  // b's edit, empty where b leaves the field
    QString nomeFica, telefoneFica;
    bool conflito;  // the telephone both changed: the server's stays, a's is shown on a
  };
  const QList<Caso> casos = {
      {"campos-diferentes", "Carla Dias Ramos", "", "Carla Dias Ramos", "11977776666", false},
      {"mesmo-campo", "", "1133330000", "Carla Dias", "1133330000", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (Terminal* t : {&a_, &b_}) t->guarda.reset();
    ClienteModel novo;
    const QString id = UuidUtil::v7();
    novo.definirIdentidade(id, {});
    novo.nome = "Carla Dias";
    novo.telefone = "1122220000";
    novo.celular = "1122220000";
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a_.db, *a_.fila).insert(novo);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(cliente(b_, id).value("nome").toString(), "Carla Dias");
    // from here on every write of either terminal goes out with its row
    for (Terminal* t : {&a_, &b_})
      t->guarda = std::make_unique<GuardaOutbox>(std::dynamic_pointer_cast<SqliteDatabase>(t->db));

    ClienteFormPage* f = abrirFormulario(id);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->campo("tel"), nullptr);

    ClienteModel emB = *ClienteRepository(b_.db, *b_.fila).getClienteById(id);
    if (!c.nomeEmB.isEmpty()) emB.nome = c.nomeEmB;
    if (!c.telefoneEmB.isEmpty()) emB.telefone = emB.celular = c.telefoneEmB;
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(b_.db, *b_.fila).update(emB);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    ASSERT_EQ(cliente(a_, id).value("nome").toString(), emB.nome);

    digitar(f->campo("tel"), "11977776666");
    f->salvar();
    fecharPopups();
    // the server refuses the save as made against an older version; merged here, sent again
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    EXPECT_EQ(cliente(a_, id).value("nome").toString(), c.nomeFica);
    EXPECT_EQ(cliente(a_, id).value("telefone").toString(), c.telefoneFica);
    if (naFila(a_, id) > 0) ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    EXPECT_EQ(naFila(a_, id), 0) << a_.sync->logs().join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));

    const DbRow servidor = clienteNoServidor(id);
    ASSERT_FALSE(servidor.isEmpty());
    // one version of the row everywhere: the next edit of any of them starts from it
    const qint64 versao = servidor.value("version").toLongLong();
    for (const DbRow& r : {cliente(a_, id), cliente(b_, id), servidor}) {
      EXPECT_EQ(r.value("version").toLongLong(), versao);
      EXPECT_EQ(r.value("nome").toString(), c.nomeFica);
      EXPECT_EQ(r.value("telefone").toString(), c.telefoneFica);
      EXPECT_EQ(r.value("celular").toString(), c.telefoneFica);
    }
    for (Terminal* t : {&a_, &b_}) EXPECT_EQ(naFila(*t, id), 0);

    // the value a lost is on its pending tab, both sides in words, and counted as pending
    SincronizacaoScreen& tela = abrirTelaSync();
    QTRY_VERIFY_WITH_TIMEOUT(tela.diagnosticoBootstrap().has_value() && !tela.carregandoAbas(), 10000);
    tela.selecionarAba(3);
    if (c.conflito) {
      QTRY_COMPARE_WITH_TIMEOUT(textosSync("conflitoTitulo").size(), 2, 10000);
      QStringList titulos = textosSync("conflitoTitulo");
      titulos.sort();
      // headed by the customer as people know her
      EXPECT_EQ(titulos, QStringList({QStringLiteral("Clientes • \"%1\" • campo celular").arg(c.nomeFica),
                                      QStringLiteral("Clientes • \"%1\" • campo telefone").arg(c.nomeFica)}));
      for (const QString& s : textosSync("conflitoSubtitulo"))
        EXPECT_TRUE(s.startsWith("Mantido: \"1133330000\" • Valor deste terminal, não aplicado: \"11977776666\""))
            << s.toStdString();
      QTRY_COMPARE(botaoSync("aba3"), QStringLiteral("Pendências (2)"));
    } else {
      QTRY_COMPARE(textosSync("blocoTitulo"), QStringList{"Zero Pendências na Outbox"});
      EXPECT_TRUE(textosSync("conflitoTitulo").isEmpty());
      QTRY_COMPARE(botaoSync("aba3"), QStringLiteral("Pendências (0)"));
    }
    telaSync_.reset();
    QThreadPool::globalInstance()->waitForDone();
    tela_.reset();
    for (Terminal* t : {&a_, &b_}) EXPECT_EQ(t->guarda->semEntrada().join('\n').toStdString(), "");
  }
}

// a renames the customer in its form while b changes one of the two telephones the form shows
// in one field: the save carries the name alone, so both edits reach every terminal and the
// server with nothing listed as a collision.
TEST_F(ClientesEntreTerminaisTest, AFormSavesOnlyWhatItsUserTypedAndBothTerminalsEditsStay) {
  struct Caso {
    const char* nome;
    const char* cpf;
    const char* celular;                   // as stored; null: none
    const char *telefoneEmB, *celularEmB;  // b's edit; null where b leaves the field
    const char *telefoneFica, *celularFica;
  };
  const QList<Caso> casos = {
      {"fixo-e-celular", "52998224725", "11988880000", "1133339999", nullptr, "1133339999", "11988880000"},
      {"so-fixo", "11144477735", nullptr, nullptr, "11988880000", "1133330002", "11988880000"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (Terminal* t : {&a_, &b_}) t->guarda.reset();
    ClienteModel novo;
    const QString id = UuidUtil::v7();
    novo.definirIdentidade(id, {});
    novo.nome = "Rui Barros";
    novo.cpfCnpj = QString::fromLatin1(c.cpf);
    novo.cep = "01310100";
    novo.telefone = "1133330002";
    if (c.celular) novo.celular = QString::fromLatin1(c.celular);
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(a_.db, *a_.fila).insert(novo);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(a_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
    for (Terminal* t : {&a_, &b_})
      t->guarda = std::make_unique<GuardaOutbox>(std::dynamic_pointer_cast<SqliteDatabase>(t->db));

    ClienteFormPage* f = abrirFormulario(id);
    ASSERT_NE(f, nullptr);
    ClienteModel emB = *ClienteRepository(b_.db, *b_.fila).getClienteById(id);
    if (c.telefoneEmB) emB.telefone = QString::fromLatin1(c.telefoneEmB);
    if (c.celularEmB) emB.celular = QString::fromLatin1(c.celularEmB);
    {
      const auto preparo = preparoDoTeste();
      ClienteRepository(b_.db, *b_.fila).update(emB);
    }
    ASSERT_NO_FATAL_FAILURE(empurrar(b_));
    ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));

    digitar(f->campo("nome"), "Rui Barros Lima");
    ASSERT_NO_FATAL_FAILURE(salvarEEspalhar(f, id));

    const DbRow servidor = clienteNoServidor(id);
    ASSERT_FALSE(servidor.isEmpty());
    for (const DbRow& r : {cliente(a_, id), cliente(b_, id), servidor}) {
      EXPECT_EQ(r.value("nome").toString(), "Rui Barros Lima");
      EXPECT_EQ(r.value("telefone").toString(), QLatin1String(c.telefoneFica));
      EXPECT_EQ(r.value("celular").toString(), QLatin1String(c.celularFica));
      EXPECT_EQ(r.value("version").toLongLong(), servidor.value("version").toLongLong());
    }
    for (Terminal* t : {&a_, &b_}) {
      EXPECT_EQ(naFila(*t, id), 0);
      EXPECT_EQ(
          t->db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE registro_id = ?", {id}).value_or(-1),
          0);
      const DbRow r = t->db->rawQuery("SELECT cpf_cnpj, cep FROM clientes WHERE id = ?", {id}).value(0);
      EXPECT_EQ(r.value("cpf_cnpj").toString(), QLatin1String(c.cpf));
      EXPECT_EQ(r.value("cep").toString(), "01310100");
    }
    tela_.reset();
    for (Terminal* t : {&a_, &b_}) EXPECT_EQ(t->guarda->semEntrada().join('\n').toStdString(), "");
  }
}

// The same on a terminal that received the customer by its first load, not by a pull: the form
// opens on the loaded row, b renames the customer and a pulls it, a telephone is typed and
// saved. Both edits reach every terminal and the server, with nothing refused or listed.
TEST_F(ClientesEntreTerminaisTest, AFormOnATerminalLoadedByTheFirstLoadKeepsBothEdits) {
  ClienteModel novo;
  const QString id = UuidUtil::v7();
  novo.definirIdentidade(id, {});
  novo.nome = "Carla Dias";
  novo.telefone = "1122220000";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(b_.db, *b_.fila).insert(novo);
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_TRUE(SyncBootstrapService::instance().executarBootstrapEmLotes({}, a_.db))
      << a_.db->rawQuery("SELECT last_error FROM sync_state").value(0).value("last_error").toString().toStdString();
  ASSERT_EQ(cliente(a_, id).value("nome").toString(), "Carla Dias");
  for (Terminal* t : {&a_, &b_})
    t->guarda = std::make_unique<GuardaOutbox>(std::dynamic_pointer_cast<SqliteDatabase>(t->db));

  ClienteFormPage* f = abrirFormulario(id);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->campo("tel"), nullptr);
  ClienteModel emB = *ClienteRepository(b_.db, *b_.fila).getClienteById(id);
  emB.nome = "Carla Dias Ramos";
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(b_.db, *b_.fila).update(emB);
  }
  ASSERT_NO_FATAL_FAILURE(empurrar(b_));
  ASSERT_NO_FATAL_FAILURE(puxarAteOFim(a_));
  ASSERT_EQ(cliente(a_, id).value("nome").toString(), "Carla Dias Ramos");

  digitar(f->campo("tel"), "11977776666");
  ASSERT_NO_FATAL_FAILURE(salvarEEspalhar(f, id));

  const DbRow servidor = clienteNoServidor(id);
  ASSERT_FALSE(servidor.isEmpty());
  for (const DbRow& r : {cliente(a_, id), cliente(b_, id), servidor}) {
    EXPECT_EQ(r.value("nome").toString(), "Carla Dias Ramos");
    EXPECT_EQ(r.value("telefone").toString(), "11977776666");
    EXPECT_EQ(r.value("version").toLongLong(), servidor.value("version").toLongLong());
  }
  for (Terminal* t : {&a_, &b_}) {
    EXPECT_EQ(naFila(*t, id), 0);
    EXPECT_EQ(
        t->db->firstIntValue("SELECT COUNT(*) FROM sync_conflitos_campos WHERE registro_id = ?", {id}).value_or(-1), 0);
    // the fields nobody typed in stay as they were: none, not an empty text
    const DbRow r = t->db->rawQuery("SELECT email, observacoes FROM clientes WHERE id = ?", {id}).value(0);
    for (const char* c : {"email", "observacoes"}) EXPECT_TRUE(r.value(c).isNull()) << c;
  }
  const QString logs = a_.sync->logs().join('\n');
  EXPECT_FALSE(logs.contains("Versão base")) << logs.toStdString();
  tela_.reset();
  for (Terminal* t : {&a_, &b_}) EXPECT_EQ(t->guarda->semEntrada().join('\n').toStdString(), "");
}

}  // namespace
