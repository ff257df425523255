// The terminals list and the terminal form on a real SQLite file, with the spooler replaced
// by the capturing stand-in; pictures of the form are written beside the build.
#include "screens/configuracoes/terminais/terminais_screen.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include "core/database/database_helper.h"
#include "core/security/protecao_segredos.h"
#include "doubles/impressora_fake.h"
#include "doubles/test_pfx.h"
#include "platform/biblioteca_dinamica.h"
#include "platform/computador_local.h"
#include "repositories/balanca_catalogo_repository.h"
#include "repositories/filial_repository.h"
#include "screens/configuracoes/balancas/catalogo_balancas_screen.h"
#include "screens/configuracoes/balancas/configurar_balanca_screen.h"
#include "screens/configuracoes/terminais/terminal_form_screen.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/terminal/terminal_configuracao_service.h"
#include "services/terminal/terminal_service.h"
#include "tef_falsos.h"
#include "test_paths.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Drives TerminaisScreen and TerminalFormScreen through their public calls and checks what they
// show and what they store. SetUp gives the test its own database copy, seeds one company and lets
// the terminal service register this computer, so a test starts with a single known terminal.
// Tests then change a form through estadoEditavel(), call salvar() or one of its test actions, and
// read the row back with linha(). Writes made as groundwork sit inside a preparoDoTeste() scope,
// which keeps them apart from what the screens write. Slow work reports back through the event
// loop, so its results are awaited with QTRY macros or signal spies.
class TerminaisTelaTest : public ::testing::Test {
 protected:
  // First member, so it is built before the directory and the service and destroyed after them.
  // SetUp arms it on the open database and TearDown asks for its verdict.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Points the user preferences into the temporary directory. Qt applies the path only to
    // QSettings objects created afterwards, so this comes before any screen or service exists.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    // The copy must be in place before the first use of DatabaseHelper::instance() below; the
    // guard, the seeding and the terminal service all work on that same connection.
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // what the screens write once the test's window shows reaches the other terminals
    guarda_.armarAoAbrirJanela(DatabaseHelper::instance().database());
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    // A fixed host name keeps this computer's identity independent of the machine running the
    // tests. It is set before identificar() runs further down.
    ComputadorLocal::definirNomeHostParaTestes(QStringLiteral("pdv-teste"));
    // Held in an optional so that the scope can be ended by hand halfway through SetUp, instead of
    // lasting until the method returns.
    std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
    // Leaves the table empty, so the row that identificar() brings is the only terminal; the tests
    // that expect exactly one terminal at the start depend on it.
    db()->execute("DELETE FROM loja_computadores");
    // a real company: its CNPJ has digits
    db()->execute("UPDATE empresa SET cnpj = '11222333000181', razao_social = 'Mercado Real Ltda'");
    // The UPDATE above changes nothing when the table has no row. A count of 0 therefore leads to
    // an insert with the same CNPJ and name, while a count of 1 or more means the update was
    // enough. The id matches the company that outroTerminal() and the payment tests write.
    if (db()->firstIntValue("SELECT COUNT(*) FROM empresa").value_or(0) == 0) {
      db()->insert("empresa", {{"id", "empresa-principal"},
                               {"cnpj", "11222333000181"},
                               {"razao_social", "Mercado Real Ltda"},
                               {"criado_em", "2026-01-01T00:00:00"},
                               {"atualizado_em", "2026-01-01T00:00:00"}});
    }
    // Ends the groundwork here, so that what the terminal service writes when it identifies itself
    // is not counted as part of it.
    preparo.reset();
    TerminalService::Dependencias d;
    d.database = [] { return DatabaseHelper::instance().database(); };
    // No remote terminals by default, so lists hold local rows alone. The test about remote ones
    // builds its own service.
    d.terminaisRemotos = [] { return QList<QVariantMap>{}; };
    terminalService_ = std::make_unique<TerminalService>(d);
    // Has to run before a test starts: several of them dereference computadorAtual() without
    // checking that it holds anything.
    terminalService_->identificar();
  }
  void TearDown() override {
    // The name override is process-wide state, so it is removed here before another test can
    // inherit it.
    ComputadorLocal::definirNomeHostParaTestes(std::nullopt);
    // Checked while the database it was armed on is still open; closing comes last.
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Stores a second terminal in the same company and branch and returns the model that was handed
  // to the repository, whose id the tests later use to find the row. The device id is derived from
  // the name, for example "outro-Estoque", so two terminals in one test need different names.
  ComputadorModel outroTerminal(const QString& nome, const std::optional<QString>& serie) {
    ComputadorModel c(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), nome);
    c.serieNfce = serie;
    c.deviceId = QStringLiteral("outro-") + nome;
    {
      // The inner block limits the scope to this one insert; whatever the test does after the call
      // is outside it.
      const auto preparo = preparoDoTeste();
      FilialRepository().adicionarComputador(c);
    }
    return c;
  }
  // Builds a form over the given model with the active branches. The form gets a plain pointer to
  // the fixture's service, which stays valid because forms are locals of the test body and die
  // before the fixture. Without a perguntar callback the form has no scripted answer, so tests
  // that expect a question pass one.
  std::unique_ptr<TerminalFormScreen> form(
      const ComputadorModel& c,
      std::function<void(const TerminalFormScreen::Pergunta&, std::function<void(bool)>)> perguntar = {}) {
    TerminalFormScreen::Dependencias d;
    d.terminalService = terminalService_.get();
    d.perguntar = std::move(perguntar);
    auto f = std::make_unique<TerminalFormScreen>(c, FilialRepository().listarAtivas(), d);
    f->resize(1400, 900);
    return f;
  }
  // Reads the stored row straight from the table, bypassing the form and its model. An id that is
  // not there yields an empty row, so comparisons of before and after need an id that exists.
  DbRow linha(const QString& id) {
    return db()->rawQuery("SELECT * FROM loja_computadores WHERE id = ?", {id}).value(0);
  }

  // Holds the database, the preferences and the certificate file. It is declared before the
  // service and so removed after it, by which time TearDown has closed the database.
  QTemporaryDir dir_;
  std::unique_ptr<TerminalService> terminalService_;
};

TEST_F(TerminaisTelaTest, RealCompanyListsOnlyThisComputerAndFilters) {
  TerminaisScreen::Dependencias d;
  d.terminalService = terminalService_.get();
  TerminaisScreen tela(d);
  ASSERT_EQ(tela.terminais().size(), 1);
  EXPECT_TRUE(terminalService_->isEsteComputador(tela.terminais().first()));
  EXPECT_EQ(tela.rodapeTexto().toStdString(), "1 terminal cadastrado");

  // With this computer the table now holds three terminals. The screen keeps its earlier list
  // until carregarDados() is called.
  outroTerminal(QStringLiteral("Balcão Caixa"), std::nullopt);
  outroTerminal(QStringLiteral("Estoque"), std::nullopt);
  tela.carregarDados();
  // Surrounding spaces and letter case must not matter: "  CAIXA " finds two of the three
  // terminals and leaves "Estoque" out.
  tela.setBusca(QStringLiteral("  CAIXA "));
  const auto achados = tela.terminaisFiltrados();
  ASSERT_EQ(achados.size(), 2);
  EXPECT_TRUE(terminalService_->isEsteComputador(achados.first()));  // this computer first
  tela.setBusca(QStringLiteral("   "));
  tela.setFiltroFilial(QStringLiteral("filial-sem-terminais"));
  // The footer counts the filtered rows, so a branch without terminals gives 0 although three are
  // stored.
  EXPECT_EQ(tela.rodapeTexto().toStdString(), "Todos os 0 terminais cadastrados");
  // The suggestion ignores the filter that is still set: three terminals exist, so the next one is
  // 3 + 1, written with two digits. Counting the filtered rows would have proposed number 01.
  EXPECT_EQ(tela.nomeSugerido(), "Caixa 04");
  tela.resize(1300, 700);
  // Removing the branch filter brings the rows back, so the saved picture shows a filled list.
  tela.setFiltroFilial(std::nullopt);
  tela.show();
  EXPECT_TRUE(tela.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("terminais_screen.png")));
}

// The list says which series each terminal takes numbers from on another database of the
// company (as the pull learnt them), and warns on a terminal whose own series another one there
// uses too.
TEST_F(TerminaisTelaTest, TheListSaysWhichTerminalUsesWhichSeriesOnAnotherDatabase) {
  // Carries series 1 locally, and is also the terminal that the row inserted further down names as
  // using series 1 on the other database.
  const ComputadorModel frente = outroTerminal(QStringLiteral("Caixa Frente"), QStringLiteral("1"));
  TerminaisScreen::Dependencias d;
  d.terminalService = terminalService_.get();
  TerminaisScreen tela(d);
  QString este;
  // Picks out this computer's id by asking the service, since the list also holds "Caixa Frente".
  // If none matched, the text would stay empty and the assertion below would stop the test.
  for (const ComputadorModel& c : tela.terminais())
    if (terminalService_->isEsteComputador(c)) este = c.id;
  ASSERT_FALSE(este.isEmpty());
  {
    const auto preparo = preparoDoTeste();
    // Gives this computer the same series 1 that "Caixa Frente" uses elsewhere; that equality is
    // what the warning is about.
    db()->execute("UPDATE loja_computadores SET serie_nfce = '1' WHERE id = ?", {este});
  }
  const QString empresa = FilialRepository().listarAtivas().value(0).empresaId;
  {
    const auto preparo = preparoDoTeste();
    // One row drives both messages: the terminal it names shows the series with its last number,
    // 5, and this computer, holding series 1 itself, shows the conflict.
    db()->execute(
        "INSERT INTO fiscal_series_outros_terminais (id, empresa_id, ambiente, modelo, serie, terminal_id, "
        "ultimo_numero, atualizado_em) VALUES ('x1', ?, 'HOMOLOGACAO', '65', '1', ?, 5, '2026-01-01')",
        {empresa, frente.id});
  }
  // The screen was built before both writes, so it has to read again to see them.
  tela.carregarDados();
  tela.resize(1300, 900);
  tela.show();
  QStringList emOutro, conflitos;
  for (QLabel* l : tela.findChildren<QLabel*>(QStringLiteral("seriesEmOutroBanco"))) emOutro << l->text();
  for (QLabel* l : tela.findChildren<QLabel*>(QStringLiteral("serieEmConflito"))) conflitos << l->text();
  // Comparing the whole list also proves that no second terminal carries the line: this computer
  // has no row of its own in that table.
  EXPECT_EQ(emOutro, QStringList{"Emite em outro banco de dados: NFC-e série 1 (até o nº 5)"});
  ASSERT_EQ(conflitos.size(), 1);
  EXPECT_EQ(conflitos.first(), QStringLiteral("NFC-e série 1 também é usada por Caixa Frente, em outro banco de dados: "
                                              "dê a este terminal a sua própria série antes de emitir."));
  const auto rotulos = tela.findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(rotulos.begin(), rotulos.end(),
                          [](QLabel* l) { return l->text() == QStringLiteral("Séries Fiscais: NFC-e série 1"); }));
}

// The central server may take seconds to list its terminals: the screen opens on the local
// rows and merges the remote ones when the answer comes.
TEST_F(TerminaisTelaTest, RemoteTerminalsArriveWithoutHoldingTheScreen) {
  // Two flags shared with the callback: liberado lets it answer, respondido records that it did.
  // The callback owns them jointly with the test, so they stay valid even if an assertion ends the
  // test while the answer is still pending.
  auto liberado = std::make_shared<std::atomic<bool>>(false);
  auto respondido = std::make_shared<std::atomic<bool>>(false);
  TerminalService::Dependencias ds;
  ds.database = [] { return DatabaseHelper::instance().database(); };
  ds.terminaisRemotos = [liberado, respondido] {
    // Waits at most 500 × 10 ms, about 5 seconds, and then answers anyway, so a failed test cannot
    // leave the callback waiting for good. The flags are atomic because the wait may run on a
    // thread other than the test's.
    for (int i = 0; i < 500 && !liberado->load(); ++i) QThread::msleep(10);
    respondido->store(true);
    return QList<QVariantMap>{{{QStringLiteral("device_id"), QStringLiteral("remoto-1")},
                               {QStringLiteral("nome"), QStringLiteral("Caixa da Nuvem")},
                               {QStringLiteral("status"), QStringLiteral("ACTIVE")}}};
  };
  TerminalService servico(ds);
  // Works on the same database and host name as the fixture's service, so it finds the same
  // computer and the local list still has one entry.
  servico.identificar();
  TerminaisScreen::Dependencias d;
  d.terminalService = &servico;
  TerminaisScreen tela(d);
  // Had the constructor called the remote list itself, it would have returned only after the wait
  // ran out, with this flag already true.
  EXPECT_FALSE(respondido->load());  // the screen was built before the answer
  ASSERT_EQ(tela.terminais().size(), 1);
  liberado->store(true);
  // The macro keeps the event loop running while it waits, which lets the remote answer reach the
  // screen; a plain comparison here would look too early.
  QTRY_COMPARE_WITH_TIMEOUT(tela.terminais().size(), 2, 10000);
  EXPECT_TRUE(std::any_of(tela.terminais().cbegin(), tela.terminais().cend(), [](const ComputadorModel& c) {
    return c.deviceId == QStringLiteral("remoto-1") && c.nome == QStringLiteral("Caixa da Nuvem");
  }));
}

// Another terminal already holds series 7, so saving this one with it must raise the question.
// Answering no leaves the row as it was, while answering yes saves the rest and drops the series.
TEST_F(TerminaisTelaTest, SeriesConflictAsksAndSavesWithoutTheSeries) {
  outroTerminal(QStringLiteral("Caixa 02"), QStringLiteral("7"));
  const ComputadorModel meu = *terminalService_->computadorAtual();
  QStringList perguntas;
  bool resposta = false;
  // Answers at once with the current value of resposta. It is captured by reference, so changing
  // the variable between two saves changes the next answer without building a new form.
  auto f = form(meu, [&](const TerminalFormScreen::Pergunta& p, std::function<void(bool)> r) {
    perguntas << p.titulo;
    r(resposta);
  });
  f->estadoEditavel().emitirNfce = true;
  f->estadoEditavel().serieNfce = QStringLiteral("7");
  f->estadoEditavel().nome = QStringLiteral("Caixa Principal");
  // Taken after the edits on purpose: they live in the form's state, and the row may only change
  // through salvar().
  const DbRow antes = linha(meu.id);
  f->salvar();
  EXPECT_EQ(perguntas, QStringList{QStringLiteral("Conflito de Série Fiscal")});
  EXPECT_EQ(linha(meu.id), antes);  // "Cancelar e Revisar" writes nothing

  resposta = true;
  f->salvar();
  const DbRow depois = linha(meu.id);
  // The other edit goes through although the series is refused: the new name is stored and
  // serie_nfce is null rather than 7.
  EXPECT_EQ(depois.value("nome").toString(), "Caixa Principal");
  EXPECT_TRUE(depois.value("serie_nfce").isNull());
}

// One number is still reserved for this terminal when both kinds of emission are switched off. The
// first answer is no and the reservation must survive; the second is yes and it must be gone from
// the reserved ones.
TEST_F(TerminaisTelaTest, SwitchingEmissionOffAsksBeforeDiscardingReservations) {
  const ComputadorModel meu = *terminalService_->computadorAtual();
  {
    const auto preparo = preparoDoTeste();
    // No status is given, so the counts below rely on the table itself marking a new row as
    // RESERVADO.
    db()->insert("fiscal_reserva_numero", {{"id", "r1"},
                                           {"empresa_id", meu.empresaId},
                                           {"terminal_id", meu.id},
                                           {"ambiente", "HOMOLOGACAO"},
                                           {"modelo", "65"},
                                           {"serie", "1"},
                                           {"numero", 5},
                                           {"reservado_em", "2026-01-01T10:00:00"}});
  }
  bool resposta = false;
  int perguntas = 0;
  auto f = form(meu, [&](const TerminalFormScreen::Pergunta&, std::function<void(bool)> r) {
    ++perguntas;
    r(resposta);
  });
  // The reservation was inserted before the form was built, and the form reports it as one pending
  // item.
  ASSERT_EQ(f->pendenciasFiscais(), 1);
  f->estadoEditavel().emitirNfce = false;
  f->estadoEditavel().emitirNfe = false;
  f->salvar();
  EXPECT_EQ(perguntas, 1);
  // After a no, the question has been asked once and the number is still held.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'RESERVADO'").value_or(0),
            1);

  resposta = true;
  f->salvar();
  // Counts by status, so it holds whether the row was removed or merely moved to another status.
  EXPECT_EQ(db()->firstIntValue("SELECT COUNT(*) FROM fiscal_reserva_numero WHERE status = 'RESERVADO'").value_or(0),
            0);
  EXPECT_EQ(linha(meu.id).value("emitir_nfce").toInt(), 0);
}

TEST_F(TerminaisTelaTest, LocalA1CertificateIsTestedAndItsPasswordStoredCiphered) {
  TestPfx pfx;
  const QString caminho = dir_.filePath(QStringLiteral("loja.pfx"));
  QFile arq(caminho);
  ASSERT_TRUE(arq.open(QIODevice::WriteOnly));
  arq.write(pfx.gerar());
  // Closing flushes the bytes to disk; the form is given only the path and has to read the file
  // itself.
  arq.close();
  const ComputadorModel meu = *terminalService_->computadorAtual();
  auto f = form(meu);
  // A reference into the form's own state: each assignment below is seen by the next check without
  // handing anything back.
  auto& e = f->estadoEditavel();
  e.emitirNfce = true;
  e.origemCertificado = QStringLiteral("LOCAL");
  e.certificadoLocalTipo = QStringLiteral("A1_ARQUIVO");
  e.certificadoLocalCaminho = caminho;

  e.certificadoLocalSenhaDigitada = QStringLiteral("errada");
  f->testarEValidarCertificadoLocal();
  // The check reports later, through the event loop. No message exists before the first attempt,
  // so waiting for one to appear is enough here.
  QTRY_VERIFY_WITH_TIMEOUT(f->mensagemTesteCertificado().has_value(), 10000);
  EXPECT_EQ(f->mensagemTesteCertificado()->toStdString(),
            "Erro: A senha informada para o certificado digital está incorreta.");

  e.certificadoLocalSenhaDigitada = pfx.senha;
  f->testarEValidarCertificadoLocal();
  // The error of the first attempt may still be there, so waiting for just any message could end
  // at once on the old text. The wait looks for the start of the success message instead.
  QTRY_VERIFY_WITH_TIMEOUT(f->mensagemTesteCertificado().value_or("").startsWith("Certificado validado"), 10000);
  EXPECT_EQ(f->estado().certificadoLocalTitular.value_or(""), "EMPRESA TESTE LTDA");
  // Holder and CNPJ were never typed into the form; the successful check filled them in. The CNPJ
  // is the same one that SetUp gives the company.
  EXPECT_EQ(f->estado().certificadoLocalCnpj.value_or(""), "11222333000181");
  f->reconstruir();
  f->show();
  for (auto* area : f->findChildren<QScrollArea*>()) {
    if (auto* w = area->widget()) {
      // Stretches the scrolled content to its full wanted height, so the picture shows the whole
      // form and not just the part that fits the window. The loop stops at the first scroll area
      // with content.
      w->resize(1350, w->sizeHint().height());
      EXPECT_TRUE(w->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("terminal_form.png")));
      break;
    }
  }

  f->salvar();
  const DbRow row = linha(meu.id);
  EXPECT_EQ(row.value("certificado_local_titular").toString(), "EMPRESA TESTE LTDA");
  const QByteArray blob = QByteArray::fromBase64(row.value("certificado_local_senha").toByteArray());
  // The stored text is base64. Once decoded it is 32 bytes longer than the password in UTF-8, so
  // an 8-byte password gives 40 bytes. The length is taken in bytes because an accented letter
  // needs more than one.
  EXPECT_EQ(blob.size(), pfx.senha.toUtf8().size() + 32);
  // Both columns are needed to get the password back: the ciphered text and its nonce. A failed
  // decryption gives "?", which makes the comparison fail with a readable value.
  EXPECT_EQ(CriptografiaFiscalService::instance()
                .descriptografarSenhaBase64(row.value("certificado_local_senha").toString(),
                                            row.value("certificado_local_nonce").toString())
                .value_or("?"),
            pfx.senha);
}

// Series in memory: what the form asks of them is recorded.
class SequenciasEmMemoria : public FiscalSequenciaRepository {
 public:
  // Filled by the test beforehand and extended by obterOuCriarSequencia(); the other methods leave
  // it alone.
  QList<FiscalSequenciaModel> linhas;
  QList<std::pair<QString, qint64>> ajustes;  // series, new last number
  // Adds nothing, so the series a test sees are exactly those it put in or had the form create.
  void garantirSequenciasPadrao(const QString&, const QString&, const std::optional<QString>&) override {}
  // Filters by model alone and ignores environment, company and branch. A series that belongs to
  // another terminal is therefore listed too, and it is up to the form to tell it apart.
  QList<FiscalSequenciaModel> listarPorFilialEMunicipio(const QString&, const QString&, const QString&,
                                                        const QString& modelo) override {
    QList<FiscalSequenciaModel> out;
    for (const auto& l : linhas) {
      if (l.modelo == modelo) out << l;
    }
    return out;
  }
  // Looks a series up by model and number and returns a copy with a flag: false when it was
  // already there, true when it was just added. A new one joins linhas, so asking twice for series
  // 9 gives true and then false.
  SequenciaObtida obterOuCriarSequencia(const QString& ambiente, const QString& empresa, const QString& modelo,
                                        const QString& serie, const QString&, const QString&, const QString&,
                                        const QString&) override {
    for (const auto& l : linhas) {
      if (l.modelo == modelo && l.serie == serie) return {l, false};
    }
    FiscalSequenciaModel n;
    n.empresaId = empresa;
    n.ambiente = ambiente;
    n.modelo = modelo;
    n.serie = serie;
    linhas << n;
    return {n, true};
  }
  // Only records the request. The ultimoNumero in linhas stays as it was, so tests look at ajustes
  // to learn what the form asked for.
  void ajustarNumeroInicial(const QString&, const QString&, const std::optional<QString>&, const QString&, qint64 novo,
                            const QString& serie) override {
    ajustes << std::pair{serie, novo};
  }
};

TEST_F(TerminaisTelaTest, FirstNumberIsSetOnlyOnANewSeries) {
  // Shared with the form, so the test can read the recorded requests and add more series while the
  // form is alive.
  auto seq = std::make_shared<SequenciasEmMemoria>();
  FiscalSequenciaModel existente;
  existente.modelo = QStringLiteral("65");
  existente.serie = QStringLiteral("2");
  existente.ultimoNumero = 40;
  seq->linhas << existente;
  TerminalFormScreen::Dependencias d;
  d.terminalService = terminalService_.get();
  d.sequencias = seq;
  // Built directly because the form() helper has no way to pass a repository of series.
  TerminalFormScreen f(*terminalService_->computadorAtual(), FilialRepository().listarAtivas(), d);

  f.cadastrarSerie(true, QStringLiteral("3"), QStringLiteral("10"));
  ASSERT_EQ(seq->ajustes.size(), 1);
  // The repository keeps the last number used, not the next one: a first number of 10 is stored as
  // 9, so that the next document gets 10.
  EXPECT_EQ(seq->ajustes.first(), (std::pair<QString, qint64>{QStringLiteral("3"), 9}));
  EXPECT_EQ(f.estado().serieNfce.value_or(""), "3");

  // an existing series keeps its live counter: 40 never goes back to 4
  f.cadastrarSerie(true, QStringLiteral("2"), QStringLiteral("5"));
  EXPECT_EQ(seq->ajustes.size(), 1);
  EXPECT_EQ(f.estado().serieNfce.value_or(""), "2");
  // The first pass, with an empty number, creates series 9; the later ones find it already there.
  // None of the four may add an adjustment, and series 9 ends up selected.
  for (const QString& primeiro : {QString(), QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("0")}) {
    f.cadastrarSerie(true, QStringLiteral("9"), primeiro);
  }
  EXPECT_EQ(seq->ajustes.size(), 1);

  // a series exclusive to another computer is not "configurada para este terminal"
  FiscalSequenciaModel deOutro;
  // Same model as the others but tied to a different terminal id, which is what makes the form
  // turn it down.
  deOutro.modelo = QStringLiteral("65");
  deOutro.serie = QStringLiteral("7");
  deOutro.terminalId = QStringLiteral("outro-terminal");
  seq->linhas << deOutro;
  f.cadastrarSerie(true, QStringLiteral("7"), QString());
  // The refused series 7 leaves the previous choice, 9 from the loop above, untouched.
  EXPECT_EQ(f.estado().serieNfce.value_or(""), "9");
}

TEST_F(TerminaisTelaTest, ScaleTestFromTheFormOnlyOnThisComputer) {
  const ComputadorModel outro = outroTerminal(QStringLiteral("Caixa Remoto"), std::nullopt);
  auto remoto = form(outro);
  remoto->estadoEditavel().balancaHabilitada = true;
  remoto->testarBalanca();
  // The call returns without even starting: a scale is attached to its own computer, so a form for
  // another terminal has no progress to show.
  EXPECT_FALSE(remoto->progressoTesteBalanca().has_value());

  auto meu = form(*terminalService_->computadorAtual());
  // Collects all label and button texts anew on each call, because the form replaces its widgets
  // when it rebuilds and an earlier collection would be out of date.
  auto textos = [&] {
    QStringList t;
    for (auto* l : meu->findChildren<QLabel*>()) t << l->text();
    for (auto* b : meu->findChildren<AppButton*>()) t << b->label();
    return t.join(QLatin1Char('|'));
  };
  // Connected before the test starts, so the end signal cannot be missed.
  QSignalSpy fim(meu.get(), &TerminalFormScreen::testeBalancaTerminado);
  meu->estadoEditavel().balancaHabilitada = true;
  meu->estadoEditavel().emitirNfce = true;
  // The simulated port answers without any hardware, which makes a successful reading possible on
  // any machine.
  meu->estadoEditavel().balancaPorta = QStringLiteral("SIMULADOR");
  meu->reconstruir();
  // nothing was tried yet: no port answers, no tax authority link is claimed
  EXPECT_FALSE(textos().contains(QStringLiteral("Resposta válida")));
  EXPECT_FALSE(textos().contains(QStringLiteral("Recomendada")));
  EXPECT_TRUE(textos().contains(QStringLiteral("Comunicação SEFAZ disponível (não verificado)")));
  meu->testarBalanca();
  QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 1, 5000);
  ASSERT_TRUE(meu->progressoTesteBalanca().has_value());
  EXPECT_TRUE(meu->progressoTesteBalanca()->isSucesso());
  // The same text was absent before the reading, so it comes from the result and is not a fixed
  // caption.
  EXPECT_TRUE(textos().contains(QStringLiteral("Resposta válida recebida no último teste")));
  meu->show();
  for (auto* area : meu->findChildren<QScrollArea*>()) {
    if (auto* w = area->widget()) {
      w->resize(1350, w->sizeHint().height());
      EXPECT_TRUE(w->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("terminal_form_balanca.png")));
      break;
    }
  }
}

TEST_F(TerminaisTelaTest, TestPrintOnlyFromThisComputerAndBlankNameIsRefused) {
  // Replaces the spooler before any form exists and returns the handle whose jobs() shows what
  // would have been printed.
  auto fake = ImpressoraFake::instalar();
  const ComputadorModel outro = outroTerminal(QStringLiteral("Caixa Remoto"), std::nullopt);
  auto remoto = form(outro);
  EXPECT_FALSE(remoto->isEsteComputador());
  // Refused because of the computer, not the printer: the form belongs to another terminal.
  remoto->testarImpressoraAlvo(QStringLiteral("Padrão do Windows"), QStringLiteral("Cupom Térmico"));
  EXPECT_TRUE(fake->jobs().isEmpty());

  auto meu = form(*terminalService_->computadorAtual());
  QSignalSpy fim(meu.get(), &TerminalFormScreen::testeImpressoraTerminado);
  meu->testarImpressoraAlvo(QStringLiteral("Impressora Fantasma"), QStringLiteral("Cupom Térmico"));
  EXPECT_TRUE(fake->jobs().isEmpty());  // not installed here: refused
  meu->testarImpressoraAlvo(QStringLiteral("Termica-80mm"), QStringLiteral("Cupom Térmico"));
  QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 1, 5000);
  // The signal's first argument tells whether the print succeeded; the job count alone would not
  // show what the form was told.
  EXPECT_TRUE(fim.first().first().toBool());
  ASSERT_EQ(fake->jobs().size(), 1);
  EXPECT_EQ(fake->jobs().first().impressora, "Termica-80mm");

  const DbRow antes = linha(outro.id);
  // Four spaces count as no name. The save must stop before writing, so the row is compared as a
  // whole and not just by its name.
  remoto->estadoEditavel().nome = QStringLiteral("    ");
  remoto->salvar();
  EXPECT_EQ(linha(outro.id), antes);
}

TEST_F(TerminaisTelaTest, PaymentDropDownsListOnlyTheCompanysIntegrationsAndMachines) {
  const auto integracao = [&](const char* id, const char* empresa, const char* provider, const char* ip) {
    const auto preparo = preparoDoTeste();
    db()->insert("payment_integrations", {{"id", id},
                                          {"empresa_id", empresa},
                                          {"provider", provider},
                                          {"tef_ip_servidor", ip},
                                          {"tef_codigo_empresa", "12345678"},
                                          {"criado_em", "2026-01-01T00:00:00.000Z"}});
  };
  integracao("int-stone", "empresa-principal", "STONE", "127.0.0.1");
  integracao("int-tef", "empresa-principal", "TEF", "10.0.0.5");
  // Belongs to another company and must appear in neither list. The same holds for the machine
  // "maq-alheia" further down.
  integracao("int-alheia", "emp-outra", "MERCADO_PAGO", "127.0.0.1");
  const auto maquina = [&](const char* id, const char* empresa, const char* provider, const char* externo) {
    const auto preparo = preparoDoTeste();
    db()->insert("payment_terminals", {{"id", id},
                                       {"empresa_id", empresa},
                                       {"provider", provider},
                                       {"apelido", "Balcão"},
                                       {"terminal_id_externo", externo},
                                       {"criado_em", "2026-01-01T00:00:00.000Z"}});
  };
  maquina("maq-1", "empresa-principal", "STONE", "EXT-1");
  maquina("maq-alheia", "emp-outra", "STONE", "EXT-9");

  ComputadorModel c = outroTerminal(QStringLiteral("Caixa Pagamentos"), std::nullopt);
  // These fields are set on the model only and not stored; the form works from the model it is
  // given. No payment integration is named, which is the case the provider fallback has to cover.
  c.tefProvedor = QStringLiteral("STONE");
  c.maquininhaId = QStringLiteral("maq-1");
  c.tefIntegracaoId = QStringLiteral("int-tef");
  auto f = form(c);
  ASSERT_EQ(f->integracoesPagamento().size(), 1);
  EXPECT_EQ(f->integracoesPagamento().first().id, "int-stone");
  // The TEF integration has a list of its own and is left out of the payment one, so each list has
  // one entry although the company has two integrations.
  ASSERT_EQ(f->integracoesTef().size(), 1);
  ASSERT_EQ(f->maquininhas().size(), 1);
  EXPECT_EQ(f->maquininhas().first().id, "maq-1");
  // the record names no integration: its provider picks the first of the company's
  EXPECT_EQ(f->estado().pagamentoIntegracaoId.value_or(""), "int-stone");
  EXPECT_EQ(f->estado().maquininhaId.value_or(""), "maq-1");
  QStringList textos;
  for (const QLabel* l : f->findChildren<QLabel*>()) textos << l->text();
  const QString todos = textos.join(QLatin1Char('\n'));
  EXPECT_TRUE(todos.contains("Servidor TEF central: 10.0.0.5 (Empresa: 12345678)")) << todos.toStdString();
  // The machine was inserted without a model or a status, so this line also checks the texts used
  // when those are missing.
  EXPECT_TRUE(todos.contains("Modelo: POS Padrão | Terminal ID: EXT-1 | Status: ONLINE")) << todos.toStdString();
  EXPECT_FALSE(todos.contains("EXT-9"));
}

// The TEF section's test: a SiTef integration is diagnosed through the TEF service (here over
// the stand-in library); any other solution only looks at the local folders.
TEST_F(TerminaisTelaTest, TefTestDiagnosesTheSitefConnectionOrChecksTheLocalFolders) {
  const auto integracao = [&](const char* id, const char* solucao) {
    const auto preparo = preparoDoTeste();
    db()->insert("payment_integrations", {{"id", id},
                                          {"empresa_id", "empresa-principal"},
                                          {"provider", "TEF"},
                                          {"tef_solucao", solucao},
                                          {"tef_ip_servidor", "10.0.0.5"},
                                          {"tef_codigo_empresa", "12345678"},
                                          {"tef_numero_terminal", "SE000001"},
                                          {"criado_em", "2026-01-01T00:00:00.000Z"}});
  };
  integracao("int-sitef", "SITEF");
  integracao("int-paygo", "PAYGO");
  BibliotecaDinamica lib;
  // Loads the same library file that the TEF service is given. The operating system maps one file
  // once per process, so a script set through this handle is the one the service's calls then
  // follow.
  ASSERT_TRUE(lib.abrir(QStringLiteral(BALCORA_CLISITEF_FALSA)));
  // The cast has to match the exported function's real signature, as nothing checks it at build or
  // run time.
  auto roteiro = reinterpret_cast<void (*)(const char*)>(lib.simbolo("FalsaDefinirRoteiro"));
  ASSERT_TRUE(roteiro);
  PagamentoProvedorContexto ctx;
  // Waiting is replaced by doing nothing, so pauses in the service do not slow the test.
  ctx.esperar = [](qint64) {};
  TefPagamentoService tef(ctx, {QStringLiteral(BALCORA_CLISITEF_FALSA)});

  ComputadorModel c = outroTerminal(QStringLiteral("Caixa TEF"), std::nullopt);
  c.tefIntegracaoId = QStringLiteral("int-sitef");
  TerminalFormScreen::Dependencias d;
  d.terminalService = terminalService_.get();
  // The form gets a plain pointer. The service is declared before the form and so outlives it, as
  // does the library before both.
  d.tef = &tef;
  TerminalFormScreen f(c, FilialRepository().listarAtivas(), d);
  QSignalSpy fim(&f, &TerminalFormScreen::testeTefTerminado);
  ASSERT_TRUE(f.findChild<AppButton*>(QStringLiteral("botaoTestarTef")));

  // Stops before any work begins: no test is under way afterwards and no end signal was sent.
  f.testarComunicacaoTef();  // no terminal code: refused
  EXPECT_FALSE(f.testandoTef());
  EXPECT_EQ(fim.count(), 0);

  // The spaces are there to be trimmed: the messages below name the terminal as "CX01".
  f.estadoEditavel().tefTerminalId = QStringLiteral(" CX01 ");
  roteiro("configura=0\n");
  f.testarComunicacaoTef();
  // Already true when the call returns and false after the signal, so the diagnosis runs in the
  // background and the form stays responsive.
  EXPECT_TRUE(f.testandoTef());
  QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 1, 10000);
  EXPECT_FALSE(f.testandoTef());
  EXPECT_EQ(f.resultadoTesteTef().value_or(""),
            "SiTef: Servidor SiTef respondeu com sucesso (Código 0). Terminal SE000001 ativo. (Terminal: CX01)");

  // The scripted return code decides the message: 0 reported an active terminal, 3 reports one
  // that is not registered. The signal count goes on from the earlier run, hence the 2 below.
  roteiro("configura=3\n");
  f.testarComunicacaoTef();
  QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 2, 10000);
  EXPECT_EQ(f.resultadoTesteTef().value_or(""),
            "SiTef: Terminal SE000001 não cadastrado ou não liberado para esta empresa no SiTef. (Terminal: CX01)");
  // Labels are gathered after the test because the result must also be visible on the form, not
  // just returned by the getter.
  QStringList textos;
  for (const QLabel* l : f.findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.join('\n').contains("(Terminal: CX01)"));

  // PayGo: the folders only, no client called
  f.estadoEditavel().tefIntegracaoId = QStringLiteral("int-paygo");
  // An existing directory, so the folder check has something it can open.
  f.estadoEditavel().tefCaminhoRequisicao = dir_.path();
  f.testarComunicacaoTef();
  QTRY_COMPARE_WITH_TIMEOUT(fim.count(), 3, 10000);
  EXPECT_EQ(f.resultadoTesteTef().value_or(""),
            "TEF (PAYGO): Diretórios locais acessíveis e gerenciador operacional para o terminal \"CX01\".");
}

}  // namespace

TEST_F(TerminaisTelaTest, TheScaleCatalogueOpensFromTheFormWhichReloadsItWhenItCloses) {
  auto f = form(*terminalService_->computadorAtual());
  f->estadoEditavel().balancaHabilitada = true;
  f->reconstruir();
  // Taken before the catalogue opens, as the base for the two comparisons that follow.
  const auto antes = f->fabricantesBalanca().size();
  EXPECT_EQ(antes, 7) << "the built-in catalogue";
  auto* abrir = f->findChild<AppButton*>(QStringLiteral("abrirCatalogoBalancas"));
  ASSERT_TRUE(abrir);
  abrir->click();
  CatalogoBalancasScreen* catalogo = nullptr;
  // The form does not hand out the window it opened, so it is found among the application's
  // top-level widgets. Requiring it to be visible skips any that were already closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<CatalogoBalancasScreen*>(w); c && c->isVisible()) catalogo = c;
  ASSERT_TRUE(catalogo);
  BalancaFabricanteModel novo;
  novo.id = QStringLiteral("fab-nova-1");
  novo.nome = QStringLiteral("Nova Balanças");
  // Writes through the repository, behind the form's back, so the form can learn of the new make
  // only by reloading.
  BalancaCatalogoRepository().salvarFabricante(novo);
  EXPECT_EQ(f->fabricantesBalanca().size(), antes) << "nothing reloads while the catalogue is open";
  catalogo->fechar();
  // Checked with no wait after fechar(): the reload happens within the closing call, 7 makes
  // becoming 8.
  EXPECT_EQ(f->fabricantesBalanca().size(), antes + 1);
  // Lets events queued by the closing run while the form still exists.
  QCoreApplication::processEvents();
}

// The scale set up on its own screen, opened from the form of a terminal whose row still names
// another make's scale: the form then shows that scale (make, model and name) and its save
// stores one scale in both places.
TEST_F(TerminaisTelaTest, TheScaleSetUpScreenAndTheFormAgreeOnOneScale) {
  ComputadorModel c = *terminalService_->computadorAtual();
  c.balancaHabilitada = true;
  c.balancaFabricanteId = QStringLiteral("fab-balmak");
  c.balancaModeloId = QStringLiteral("mod-balmak-actura");
  c.balancaModelo = QStringLiteral("Balmak Actura Eco");
  // Stores the old scale, so that the row and the form begin in agreement on Balmak before the
  // set-up changes it.
  TerminalConfiguracaoService().salvar({c, std::nullopt, c.serieNfce});
  auto f = form(c);
  f->show();
  // what the user chose on the form before the set-up stays chosen after it, also where the
  // company does not emit yet and the stored row has no series
  {
    const auto preparo = preparoDoTeste();
    // Emission is switched off for the company and, below, for the stored row after the form was
    // opened. A form that simply reloaded everything after the set-up would lose the choices made
    // next.
    db()->execute("UPDATE empresa_fiscal_config SET emitir_nfce = 0");
  }
  {
    const auto preparo = preparoDoTeste();
    db()->execute("UPDATE loja_computadores SET serie_nfce = NULL, emitir_nfce = 0 WHERE id = ?", {c.id});
  }
  // Unsaved choices that exist only in the form's state; they must outlive the set-up and reach
  // the row on the final save.
  f->estadoEditavel().emitirNfce = true;
  f->estadoEditavel().serieNfce = QStringLiteral("9");
  QTRY_VERIFY(f->findChild<AppButton*>(QStringLiteral("abrirAssistenteBalanca")));
  f->findChild<AppButton*>(QStringLiteral("abrirAssistenteBalanca"))->click();
  ConfigurarBalancaScreen* assistente = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<ConfigurarBalancaScreen*>(w); a && a->isVisible()) assistente = a;
  ASSERT_TRUE(assistente);
  // The set-up screen loads its data in the background; a model chosen before that is done might
  // not be found.
  QTRY_VERIFY(!assistente->carregando());
  assistente->selecionarModeloPorId(QStringLiteral("mod-toledo-prix3"));
  assistente->definirPorta(QStringLiteral("/dev/ttyS0"));
  assistente->salvar();
  QCoreApplication::processEvents();

  const QString nome = QStringLiteral("Toledo Prix 3 / Prix 3 Fit / Prix 3 Plus");
  // The form took over the new scale without being saved or reopened: make, model, name and port
  // all changed together.
  EXPECT_EQ(f->estado().balancaFabricanteId.value_or(""), "fab-toledo");
  EXPECT_EQ(f->estado().balancaModeloId.value_or(""), "mod-toledo-prix3");
  EXPECT_EQ(f->estado().balancaModelo, nome);
  EXPECT_EQ(f->estado().balancaPorta, "/dev/ttyS0");
  QStringList mostrados;
  for (auto* d : f->findChildren<AppDropdown*>())
    if (d->isVisible()) mostrados << d->shownText();
  EXPECT_TRUE(mostrados.contains(QStringLiteral("Toledo do Brasil"))) << mostrados.join('|').toStdString();
  EXPECT_TRUE(mostrados.join('|').contains(nome + QStringLiteral(" (Prix 3"))) << mostrados.join('|').toStdString();
  EXPECT_FALSE(mostrados.contains(QStringLiteral("Selecione o modelo"))) << mostrados.join('|').toStdString();

  f->salvar();
  QCoreApplication::processEvents();
  const DbRow r = linha(c.id);
  EXPECT_EQ(r.value("balanca_fabricante_id").toString(), "fab-toledo");
  EXPECT_EQ(r.value("balanca_modelo_id").toString(), "mod-toledo-prix3");
  EXPECT_EQ(r.value("balanca_modelo").toString(), nome);
  EXPECT_EQ(r.value("balanca_porta").toString(), "/dev/ttyS0");
  // The stored row had emission off and no series; both now come from what was chosen on the form
  // before the set-up.
  EXPECT_EQ(r.value("emitir_nfce").toInt(), 1);
  EXPECT_FALSE(r.value("serie_nfce").toString().isEmpty());
  // The second place that holds the scale, keyed by terminal. It has to name the same model and
  // port as the terminal's own row.
  const DbRow b = db()->rawQuery("SELECT * FROM terminal_balanca_configuracao WHERE terminal_id = ?", {c.id}).value(0);
  EXPECT_EQ(b.value("modelo_id").toString(), "mod-toledo-prix3");
  EXPECT_EQ(b.value("porta_com").toString(), "/dev/ttyS0");
}

// The form opens with the focus on its first field, not on the header's red "Desativar Terminal";
// the scale's switch, clicked far down the form, rebuilds it where the user was.
TEST_F(TerminaisTelaTest, TheFormStartsOnAFieldAndTheScaleSwitchKeepsThePlace) {
  auto f = form(*terminalService_->computadorAtual());
  f->resize(1366, 700);
  f->show();
  f->activateWindow();
  // Keyboard focus exists only in an active window, so the focus checks mean nothing until the
  // window system has activated it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  auto* desativar = f->findChild<AppButton*>(QStringLiteral("botaoAlternarAtivo"));
  ASSERT_NE(desativar, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
  EXPECT_NE(QApplication::focusWidget(), desativar);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()))
      << QApplication::focusWidget()->metaObject()->className();

  AppSwitch* balanca = nullptr;
  // Searches again on each call, because a rebuild replaces the switch and a kept pointer would
  // name the old one. Hidden switches are skipped for the same reason.
  const auto chaveDaBalanca = [&]() -> AppSwitch* {
    for (AppSwitch* s : f->findChildren<AppSwitch*>())
      if (s->isVisible() && s->accessibleName() == QStringLiteral("Balança de Pesagem")) return s;
    return nullptr;
  };
  // The streamed function runs only on failure. It lists the switches found, "+" for visible and
  // "-" for hidden, to show whether the name or the visibility was the problem.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (balanca = chaveDaBalanca()) != nullptr; })) << [&] {
    QStringList n;
    for (AppSwitch* s : f->findChildren<AppSwitch*>()) n << s->accessibleName() + (s->isVisible() ? "+" : "-");
    return n.join(QLatin1Char('|')).toStdString();
  }();
  auto* rolagem = f->findChild<QScrollArea*>(QStringLiteral("formScroll"));
  ASSERT_NE(rolagem, nullptr);
  rolagem->ensureWidgetVisible(balanca);
  const int antes = rolagem->verticalScrollBar()->value();
  // Guards the meaning of the final comparison: near the top, a form that lost its place would
  // look much like one that kept it.
  ASSERT_GT(antes, 200) << "the scale block sits far down the form";
  // Clicks 20 pixels in from the right end at half height, not in the middle: on a switch 300 wide
  // that is x = 280.
  QTest::mouseClick(balanca, Qt::LeftButton, {}, QPoint(balanca->width() - 20, balanca->height() / 2));
  // The state changes and a different switch object appears. Only the pointers are compared, as
  // the old switch may already be deleted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->estado().balancaHabilitada && chaveDaBalanca() != balanca; }));
  QScrollArea* nova = nullptr;
  // The scroll area was rebuilt as well, so the new one is looked up by name among the visible
  // ones. Its position is restored after the rebuild, which is why the wait also asks for a value
  // above 0.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QScrollArea* r : f->findChildren<QScrollArea*>(QStringLiteral("formScroll")))
      if (r->isVisible()) nova = r;
    return nova && nova->verticalScrollBar()->value() > 0;
  })) << "the rebuilt form went back to its top";
  // A difference of up to 4 pixels is accepted.
  EXPECT_NEAR(nova->verticalScrollBar()->value(), antes, 4);
}

// Each scale port on the form's one-line entries is named once: its description is already in
// the port's name and is not said again after it.
TEST_F(TerminaisTelaTest, EachScalePortIsNamedOnceOnTheForm) {
  auto f = form(*terminalService_->computadorAtual());
  f->estadoEditavel().balancaHabilitada = true;
  f->estadoEditavel().balancaPorta = QStringLiteral("SIMULADOR");
  f->reconstruir();
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  QList<AppButton*> entradas;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The search is repeated until something is found, so the list is emptied first; otherwise
    // entries from an earlier pass would stay in it.
    entradas.clear();
    for (AppButton* b : f->findChildren<AppButton*>())
      if (b->isVisible() && b->objectName().startsWith(QLatin1String("portaBalanca_"))) entradas << b;
    return !entradas.isEmpty();
  }));
  bool simulador = false;
  for (AppButton* b : entradas) {
    const QStringList partes = b->label().split(QStringLiteral(" — "));
    // Splits the label at its dashes and compares the number of parts with the number of different
    // ones. "SIMULADOR — Simulador Integrado" gives 2 and 2; with the description said again it
    // would be 3 and 2.
    EXPECT_EQ(partes.size(), QSet<QString>(partes.begin(), partes.end()).size()) << b->label().toStdString();
    // Accumulates over the loop: one entry with this start is enough, whatever the other ports are
    // called.
    simulador |= b->label().startsWith(QStringLiteral("SIMULADOR — Simulador Integrado"));
  }
  EXPECT_TRUE(simulador);
}

// The scale's switch taken by keyboard rebuilds the form: the focus is on the new switch, so
// the next Tab goes into the scale block instead of to the application's menu.
TEST_F(TerminaisTelaTest, TheScaleSwitchTakenByKeyboardKeepsTheFocus) {
  auto f = form(*terminalService_->computadorAtual());
  f->resize(1366 - 240, 700);
  f->show();
  f->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
  const auto chaveDaBalanca = [&]() -> AppSwitch* {
    for (AppSwitch* s : f->findChildren<AppSwitch*>())
      if (s->isVisible() && s->accessibleName() == QStringLiteral("Balança de Pesagem")) return s;
    return nullptr;
  };
  // Becomes null by itself when the rebuild deletes the switch. While neither an old nor a new
  // switch exists both sides of the comparison below are null, so the wait goes on until the new
  // one is there.
  QPointer<AppSwitch> antes;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (antes = chaveDaBalanca()) != nullptr; }));
  antes->setFocus(Qt::TabFocusReason);
  // Space goes to the switch as a key press, so it must really hold the focus first.
  QTRY_VERIFY(antes->hasFocus());
  QTest::keyClick(antes, Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->estado().balancaHabilitada && chaveDaBalanca() != antes; }));
  // The focus has to land on the new switch itself; focus on some other widget would send the next
  // Tab elsewhere.
  QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() == chaveDaBalanca());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  auto* assistente = f->findChild<AppButton*>(QStringLiteral("abrirAssistenteBalanca"));
  ASSERT_NE(assistente, nullptr);
  // One Tab from the switch reaches the first control of the scale block, which exists only
  // because the switch was turned on.
  EXPECT_EQ(QApplication::focusWidget(), assistente);
}
