// The payables and receivables desks, their forms, the online charge dialog, the recurring
// expenses modal and the billing contracts screen over a real local file: filters, row
// actions, origin guards, saves read back from the database, and the billing hub's failure
// paths (a test double and the landed "not available" form).
#include <gtest/gtest.h>
#include "core/database/escopo_de_operacao.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/clock.h"
#include "core/widgets/app_loading_indicator.h"
#include "doubles/outbox_teste.h"
#include "providers/cliente_provider.h"
#include "providers/financeiro_provider.h"
#include "repositories/cliente_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/financeiro/assinaturas_recorrentes_screen.h"
#include "screens/financeiro/cobranca_online_dialog.h"
#include "screens/financeiro/conta_pagar_form_page.h"
#include "screens/financeiro/conta_receber_form_page.h"
#include "screens/financeiro/contas_pagar_screen.h"
#include "screens/financeiro/contas_receber_screen.h"
#include "screens/financeiro/despesas_recorrentes_modal.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screenshot.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/financeiro/despesa_recorrente_service.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/origin/origin_reference_banner.h"
#include "widgets/page/app_form_page.h"

namespace {

// Records what the screens ask; a failure text makes every charge call throw it.
class HubDeTeste : public CobrancaOnline {
 public:
  // The method asked for by each automatic charge, in order. It is noted before the call can fail,
  // so a refused charge is listed too.
  QStringList modalidades;
  // Empty means the gateway answers; any other text becomes the message of the exception thrown.
  QString falha;
  // A ready-made PIX charge. Status, amount and gateway id stay at the model's defaults, so a test
  // that depends on them fills them in on its copy.
  CobrancaTransacaoModel emitida() {
    CobrancaTransacaoModel t;
    t.provedor = CobrancaProvedor::ASAAS;
    t.metodo = CobrancaMetodo::PIX;
    t.pixCopiaCola = QStringLiteral("00020126580014br.gov.bcb.pix");
    return t;
  }
  // every gateway call counts whether a screen made it on its own thread, which would freeze it
  std::atomic<int> naThreadDaTela{0};
  // Stands at the gateway's door: it counts a call made on the application's main thread and then
  // fails if told to. Counting comes first, so a refused call is seen too. The plain lookups
  // (ultimaCobranca, emissaoEmCurso, listarContratos) do not pass here, so a screen may make them
  // on its own thread.
  void talvezFalhar() {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++naThreadDaTela;
    if (!falha.isEmpty()) throw AppException(falha);
  }
  // Requests for a PIX or a boleto, counted before a possible failure. Payment links and automatic
  // charges are not counted, so zero means only that neither of those two methods was reached.
  int geradas = 0;
  // an issued charge is the receivable's latest, as the hub stores it
  CobrancaTransacaoModel guardar() {
    ultima = emitida();
    return *ultima;
  }
  CobrancaTransacaoModel gerarPix(const ContaReceberModel&, std::optional<CobrancaProvedor>) override {
    ++geradas;
    talvezFalhar();
    return guardar();
  }
  CobrancaTransacaoModel gerarBoleto(const ContaReceberModel&, std::optional<CobrancaProvedor>) override {
    ++geradas;
    talvezFalhar();
    return guardar();
  }
  CobrancaTransacaoModel gerarLinkPagamento(const ContaReceberModel&, std::optional<CobrancaProvedor>) override {
    talvezFalhar();
    return guardar();
  }
  // Unlike the manual calls, this one hands back the charge without keeping it in `ultima`, so a
  // later ultimaCobranca does not see it.
  std::optional<CobrancaTransacaoModel> emitirCobrancaAutomatica(const ContaReceberModel&,
                                                                 const QString& modalidade) override {
    modalidades << modalidade;
    talvezFalhar();
    return emitida();
  }
  CobrancaTransacaoModel consultarStatus(const CobrancaTransacaoModel& c) override {
    talvezFalhar();
    return c;
  }
  bool cancelarCobranca(const CobrancaTransacaoModel&) override {
    talvezFalhar();
    return false;
  }
  // Ignores the id: whichever receivable is asked about gets the same latest charge, so a test
  // works with one charge at a time.
  std::optional<CobrancaTransacaoModel> ultimaCobranca(const QString&) override { return ultima; }
  std::optional<CobrancaTransacaoModel> ultima;
  std::optional<QString> emissaoEmCurso(const QString&) override { return std::nullopt; }
  // the contracts asked for; while `retida` is held the call waits, as on a slow gateway
  QList<CobrancaContratoRecorrenteModel> assinaturas_;
  // Guards `assinaturas_`, which a worker thread appends to while the test's thread reads it.
  QMutex trava_;
  // A gate with a single permit, open at the start. A test closes it with acquire() and opens it
  // again with release().
  QSemaphore retida{1};
  // Returns a copy taken under the lock, so the caller can go through it while another contract is
  // being added.
  QList<CobrancaContratoRecorrenteModel> assinaturas() {
    QMutexLocker l(&trava_);
    return assinaturas_;
  }
  CobrancaContratoRecorrenteModel criarAssinatura(const CobrancaContratoRecorrenteModel& c,
                                                  std::optional<CobrancaProvedor>) override {
    // bounded: a call made on the screen's thread must fail the test, not hang it
    if (retida.tryAcquire(1, 5000)) retida.release();
    {
      // The lock covers only the append. The contract is recorded before the possible failure
      // below, so a refused creation is still listed.
      QMutexLocker l(&trava_);
      assinaturas_ << c;
    }
    talvezFalhar();
    return c;
  }
  bool cancelarAssinatura(const CobrancaContratoRecorrenteModel&) override {
    talvezFalhar();
    return false;
  }
  std::optional<CobrancaContratoRecorrenteModel> resolverAssinaturaEmDuvida(const CobrancaContratoRecorrenteModel&,
                                                                            bool) override {
    talvezFalhar();
    return std::nullopt;
  }
  QList<CobrancaContratoRecorrenteModel> listarContratos(const QString&, const QString&, const QString&) override {
    return {};
  }
};

// A local time `d` days from today, negative for the past. Noon keeps the due date far from
// midnight, where a small shift in the hour would move it to another day.
QDateTime diasDeHoje(int d, int hora = 12) { return QDateTime(QDate::currentDate().addDays(d), QTime(hora, 0)); }

// Gives each test its own database file, a double for the outbox and one for the hub, and the real
// provider over them. deps() hands the screens raw pointers to members of this class, so a screen
// must not outlive the test; the tests keep theirs on the stack, gone before TearDown runs.
class TitulosFinanceiroTest : public ::testing::Test {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("titulos.db"));
    // Held in an optional so the set-up scope can be ended halfway through this method, before the
    // guard is armed.
    std::optional<EscopoDeOperacao> preparo(preparoDoTeste());
    // The payable form test expects a saved title to land in this account although it never picks
    // one.
    db()->insert("locais_conta", {{"id", "banco"},
                                  {"nome", "Banco do Bairro"},
                                  {"tipo", "CONTA_CORRENTE"},
                                  {"saldo_inicial_centavos", 0},
                                  {"saldo_atual_centavos", 0},
                                  {"cor_hex", "#16A34A"},
                                  {"icone", "account_balance"},
                                  {"ativo", 1},
                                  {"criado_em", "2026-12-01T08:00:00.000Z"}});
    // The scope must end here: otherwise the test's own acts would still run as set-up.
    preparo.reset();
    // what the test does from here on reaches the other terminals
    guarda_.armar(db());
    // Made only now because it takes the connection that usarCopia made available.
    financeiro_ = std::make_unique<FinanceiroProvider>(db(), outbox_);
    host_.resize(1280, 860);
    host_.show();
  }
  // Undoes the set-up in order: windows first, then the provider that feeds them, then the guard's
  // check, which comes while the database is still open, and last the connection.
  void TearDown() override {
    EXPECT_EQ(hub_.naThreadDaTela.load(), 0) << "uma tela esperou o gateway na sua própria thread";
    // deleteLater keeps this walk valid: deleting a dialog on the spot would take its child
    // windows with it while the list still holds them.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->deleteLater();
    QCoreApplication::processEvents();
    financeiro_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // The first integer of a query, or -1 when it gives none, so a missing value is not mistaken for
  // a count of zero.
  qint64 numero(const QString& sql, const QVariantList& a = {}) { return db()->firstIntValue(sql, a).value_or(-1); }

  // Builds an open payable without storing it. The amount is in centavos, so the default 10000 is
  // R$ 100,00; `dias` counts from today and a negative value makes the title overdue.
  ContaPagarModel pagar(const QString& id, const QString& desc, int dias, qint64 valor = 10000) {
    ContaPagarModel c;
    c.id = id;
    c.descricao = desc;
    c.valorCentavos = valor;
    c.dataEmissao = diasDeHoje(-10);
    c.dataVencimento = diasDeHoje(dias);
    return c;
  }
  // The receivable twin of pagar(). It carries a customer's name but no customer id, so no
  // customer has to be stored first.
  ContaReceberModel receber(const QString& id, const QString& desc, int dias, qint64 valor = 10000) {
    ContaReceberModel c;
    c.id = id;
    c.descricao = desc;
    c.clienteNome = QStringLiteral("Maria da Silva");
    c.valorCentavos = valor;
    c.dataEmissao = diasDeHoje(-10);
    c.dataVencimento = diasDeHoje(dias);
    return c;
  }
  // Stores through the real repository, as set-up rather than as a user's act. The provider is not
  // told, so a test calls carregarTudo() afterwards to see the title.
  void inserir(const ContaPagarModel& c) {
    const auto preparo = preparoDoTeste();
    ContaPagarRepository(db(), outbox_).insert(c);
  }
  void inserir(const ContaReceberModel& c) {
    const auto preparo = preparoDoTeste();
    ContaReceberRepository(db(), outbox_).insert(c);
  }
  // What a screen needs, with the export replaced by one that keeps the listing in `exportado_`
  // for the test to read. `clientes` and `despesas` are left unset here; a test that needs them
  // adds them to its copy.
  TitulosTelaDeps deps() {
    TitulosTelaDeps d;
    d.financeiro = financeiro_.get();
    d.cobranca = &hub_;
    d.exportar = [this](QWidget*, const ExportService::Listagem& l) { exportado_ = l; };
    return d;
  }
  static QStringList ids(const QList<ContaPagarModel>& l) {
    QStringList o;
    for (const auto& c : l) o << c.id;
    return o;
  }
  static QStringList ids(const QList<ContaReceberModel>& l) {
    QStringList o;
    for (const auto& c : l) o << c.id;
    return o;
  }
  // Finds a title by id. A missing one is recorded as a failure and an empty title returned,
  // because the fatal assertions of the test library cannot be used in a function that returns a
  // value.
  template <typename T>
  T titulo(const QList<T>& l, const QString& id) {
    for (const T& c : l)
      if (c.id == id) return c;
    ADD_FAILURE() << "sem " << id.toStdString();
    return {};
  }
  // The title and text of the popup open now ("" when none), closed afterwards.
  static QString popup() {
    QString out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("BlurredPopup")) {
        QStringList t;
        for (QLabel* l : w->findChildren<QLabel*>())
          if (!l->text().isEmpty()) t << l->text();
        // Assigned, not appended: with two popups open both are closed, but only the text of the
        // last one found is returned.
        out = t.join(QLatin1Char('|'));
        // Rejecting is also what makes this a one-time read: a second call finds no popup and
        // returns an empty text.
        static_cast<QDialog*>(w)->reject();
        w->deleteLater();
      }
    QCoreApplication::processEvents();
    return out;
  }
  // Gathers the labels of every visible window. Only the window's visibility is checked, so a
  // hidden label inside it counts too; an expected absence therefore means that no label holds the
  // text at all.
  static QString textosVisiveis() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out.join(QLatin1Char('\n'));
  }
  // Returns null when no visible window has the name. It does not wait, so a dialog that opens
  // after an answer from another thread is looked up inside a QTRY.
  static QDialog* dialogo(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == nome) return qobject_cast<QDialog*>(w);
    return nullptr;
  }
  // Replaces the field's content the way a user would: select all, erase, type. An empty text just
  // leaves the field cleared. Text with accents goes in through setText instead, and so does not
  // pass through the field's key handling.
  static void digitar(AppTextField* campo, const QString& texto) {
    campo->input()->setFocus();
    campo->input()->selectAll();
    QTest::keyClick(campo->input(), Qt::Key_Backspace);
    // the key simulator knows ASCII only
    bool ascii = true;
    for (QChar c : texto) ascii = ascii && c.unicode() < 128;
    if (ascii)
      QTest::keyClicks(campo->input(), texto);
    else
      campo->setText(texto);
  }

  QTemporaryDir dir_;
  QWidget host_;
  OutboxDeTeste outbox_;
  HubDeTeste hub_;
  std::unique_ptr<FinanceiroProvider> financeiro_;
  // Empty until a screen exports, so a test can tell that no export happened from one with no
  // rows.
  std::optional<ExportService::Listagem> exportado_;
};

// Eight titles, each made to fall on one side of a filter or a guard: due dates around the
// five-day limit, one overdue, one from a goods receipt, one from a purchase, one partly paid, one
// paid and one cancelled.
TEST_F(TitulosFinanceiroTest, PayablesFilterTheLoadedTitlesAndOfferTheRowsActions) {
  inserir(pagar("cp-5d", "Energia", 5));
  inserir(pagar("cp-6d", "Internet", 6));
  ContaPagarModel ontem = pagar("cp-ontem", "Aluguel", -1);
  ontem.fornecedorNome = QStringLiteral("ABC Ltda");
  inserir(ontem);
  ContaPagarModel nf = pagar("cp-nf", "Bebidas", 10);
  // The number with its "/2" is the only mark on this title; from it the screen must recognise a
  // goods receipt, label it so and refuse to cancel it.
  nf.documentoNumero = QStringLiteral("4587/2");
  inserir(nf);
  ContaPagarModel compra = pagar("cp-compra", "Pedido 12", 12);
  compra.origemTipo = QStringLiteral("COMPRA");
  compra.origemId = QStringLiteral("pc-12");
  inserir(compra);
  ContaPagarModel parcial = pagar("cp-parcial", "Gás", 3);
  // One centavo is enough to count as paid in part and to block the cancellation.
  parcial.valorPagoCentavos = 1;
  parcial.status = QStringLiteral("PARCIALMENTE_PAGO");
  inserir(parcial);
  ContaPagarModel pago = pagar("cp-pago", "Água", 2);
  pago.valorPagoCentavos = 10000;
  pago.status = QStringLiteral("PAGO");
  inserir(pago);
  ContaPagarModel cancelado = pagar("cp-cancelado", "Revista", 4);
  cancelado.status = QStringLiteral("CANCELADO");
  inserir(cancelado);
  financeiro_->carregarTudo();
  ASSERT_TRUE(financeiro_->erro().isEmpty()) << financeiro_->erro().toStdString();

  ContasPagarScreen tela(deps(), &host_);
  tela.resize(1280, 820);
  tela.show();
  QTRY_COMPARE(tela.tabela()->items().size(), 8);
  saveScreenshot(&tela, QStringLiteral("contas_pagar_lista"));

  // "A_VENCER" reaches five days ahead: days 3 and 5 are in, in due order, and day 6 is out. The
  // titles due on days 2 and 4 are left out because they are paid and cancelled.
  tela.setStatus(QStringLiteral("A_VENCER"));
  EXPECT_EQ(ids(tela.visiveis()), (QStringList{"cp-parcial", "cp-5d"}));
  tela.setStatus(QStringLiteral("EM_ATRASO"));
  EXPECT_EQ(ids(tela.visiveis()), (QStringList{"cp-ontem"}));
  tela.setStatus(QStringLiteral("PAGO"));
  EXPECT_EQ(ids(tela.visiveis()), (QStringList{"cp-pago"}));
  tela.limparFiltros();
  EXPECT_FALSE(tela.filtrosAtivos());
  // the end day counts whole
  const QDateTime fim(QDate::currentDate().addDays(5), QTime(0, 0));
  // The limit is 00:00 of the fifth day while cp-5d falls due at 12:00 of it; comparing the two
  // instants directly would lose the title.
  tela.setDatas(std::nullopt, fim);
  EXPECT_TRUE(tela.filtrosAtivos());
  EXPECT_TRUE(ids(tela.visiveis()).contains("cp-5d"));
  EXPECT_FALSE(ids(tela.visiveis()).contains("cp-6d"));
  tela.limparFiltros();
  tela.setBusca(QStringLiteral("abc"));
  // The match comes from the supplier "ABC Ltda", whatever the case of the letters; the title's
  // own description is "Aluguel".
  EXPECT_EQ(ids(tela.visiveis()), (QStringList{"cp-ontem"}));
  tela.limparFiltros();

  // Taken after the filters were cleared, but from the provider and not from the screen, so all
  // eight titles can be looked up.
  const QList<ContaPagarModel> todos = financeiro_->contasPagar();
  EXPECT_EQ(tela.acoesDaLinha(titulo(todos, "cp-5d")),
            (QStringList{"Baixar / Pagar Conta", "Histórico de Baixas / Estornos", "Editar Conta", "Cancelar Título"}));
  EXPECT_FALSE(tela.acoesDaLinha(titulo(todos, "cp-nf")).contains("Cancelar Título"));
  EXPECT_FALSE(tela.acoesDaLinha(titulo(todos, "cp-parcial")).contains("Cancelar Título"));
  EXPECT_EQ(tela.acoesDaLinha(titulo(todos, "cp-pago")),
            (QStringList{"Histórico de Baixas / Estornos", "Editar Conta"}));
  EXPECT_TRUE(tela.acoesDaLinha(titulo(todos, "cp-compra")).contains("Origem Externa (COMPRA) - Edição Bloqueada"));
  // The row number is found in visiveis(), which follows the order of the table's rows, so the
  // check does not depend on how the titles are sorted.
  EXPECT_TRUE(tela.tabela()
                  ->model()
                  ->cellText(static_cast<int>(ids(tela.visiveis()).indexOf("cp-nf")), 0)
                  .contains(QStringLiteral("Entrada / NF-e")));

  // guards: an outside origin never opens the form; a paid cent and a goods receipt block cancelling
  tela.ativarLinha(titulo(todos, "cp-compra"));
  EXPECT_TRUE(popup().contains(QStringLiteral("originada externamente (COMPRA) e não pode ser alterada")));
  EXPECT_EQ(tela.formulario(), nullptr);
  tela.confirmarCancelamento(titulo(todos, "cp-parcial"));
  EXPECT_TRUE(popup().contains(QStringLiteral("Cancelamento Bloqueado")));
  tela.confirmarCancelamento(titulo(todos, "cp-nf"));
  EXPECT_TRUE(popup().contains(QStringLiteral("módulo de Entradas")));

  // the export takes the visible rows and their totals
  tela.setStatus(QStringLiteral("PENDENTE"));
  tela.exportar();
  ASSERT_TRUE(exportado_);
  EXPECT_EQ(exportado_->nomeArquivo, QStringLiteral("contas_pagar"));
  EXPECT_EQ(exportado_->linhas.size(), 6);
  EXPECT_EQ(exportado_->totais.at(0).second, QStringLiteral("6"));
}

// Titles whose settlements pass their amount (two terminals each paid before either synchronised)
// say by how much in the status column; one settled exactly keeps its word
// With hundreds of titles the search and the filters ask the database: a title beyond the pages
// loaded is found by its description, its document number and its counterpart, on both desks.
TEST_F(TitulosFinanceiroTest, SearchAndFiltersFindATitleBeyondThePagesLoaded) {
  {
    // a set-up, not a user's act
    const EscopoDeOperacao preparoFk = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // SQLite keeps this switch per connection and ignores it inside a transaction, so it is run on
    // its own before the inserts.
    db()->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  }
  // 500 payables and receivables due first; the one sought is due last
  for (int i = 0; i < 250; ++i) {
    // The number is padded to three digits, so 7 gives "cp-007".
    ContaPagarModel p = pagar(QStringLiteral("cp-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Despesa"), 1);
    // Six digits starting with 9: number 4 becomes "900004", which does not contain the "000004"
    // searched for below.
    p.documentoNumero = QStringLiteral("9%1").arg(i, 5, 10, QLatin1Char('0'));
    inserir(p);
    inserir(receber(QStringLiteral("cr-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Receita"), 1));
  }
  // Due in 30 days, behind 250 titles due tomorrow, so a list loaded in due order reaches it last.
  ContaPagarModel reembolso = pagar("cp-alvo", "Reembolso de devolução", 30);
  reembolso.documentoNumero = QStringLiteral("000004");
  reembolso.fornecedorNome = QStringLiteral("Distribuidora Alvorada");
  inserir(reembolso);
  ContaReceberModel alvo = receber("cr-alvo", "Conserto de balança", 25);
  alvo.documentoNumero = QStringLiteral("000777");
  alvo.clienteNome = QStringLiteral("José Antônio");
  inserir(alvo);
  financeiro_->carregarTudo();
  // 251 payables are stored. Fewer in memory proves that some pages were not loaded; without that,
  // the searches below would prove nothing.
  ASSERT_LT(financeiro_->contasPagar().size(), 251);

  ContasPagarScreen pagarTela(deps(), &host_);
  pagarTela.show();
  QTRY_VERIFY(!pagarTela.tabela()->items().isEmpty());
  // In turn a word of the description, the document number, the supplier in another case, and the
  // whole description in capitals without its accents.
  for (const char* busca : {"reembolso", "000004", "alvorada", "REEMBOLSO DE DEVOLUCAO"}) {
    pagarTela.setBusca(QString::fromUtf8(busca));
    EXPECT_EQ(ids(pagarTela.visiveis()), (QStringList{"cp-alvo"})) << busca;
  }
  pagarTela.limparFiltros();
  // With the search cleared the screen is back to the pages loaded, and the title sought is again
  // not among them.
  EXPECT_FALSE(ids(pagarTela.visiveis()).contains("cp-alvo"));
  // a due-date filter judges every title, not the first pages
  pagarTela.setDatas(QDateTime(diasDeHoje(20).date(), QTime(0, 0)), std::nullopt);
  // The filter starts 20 days from now, which leaves out all the titles due tomorrow and keeps the
  // one due in 30.
  EXPECT_EQ(ids(pagarTela.visiveis()), (QStringList{"cp-alvo"}));
  pagarTela.limparFiltros();
  pagarTela.hide();

  ContasReceberScreen receberTela(deps(), &host_);
  receberTela.show();
  QTRY_VERIFY(!receberTela.tabela()->items().isEmpty());
  for (const char* busca : {"balança", "000777", "jose antonio"}) {
    receberTela.setBusca(QString::fromUtf8(busca));
    EXPECT_EQ(ids(receberTela.visiveis()), (QStringList{"cr-alvo"})) << busca;
  }
  receberTela.limparFiltros();
  receberTela.setStatus(QStringLiteral("30_DIAS"));
  // Due in 25 days, so inside the 30-day window, though 250 receivables come before it.
  EXPECT_TRUE(ids(receberTela.visiveis()).contains("cr-alvo"));
}

TEST_F(TitulosFinanceiroTest, TitlesPaidBeyondTheirAmountShowTheExcessInTheirStatus) {
  ContaPagarModel aMaior = pagar("cp-maior", "Frete", 2);
  // 14000 centavos paid on the default 10000 leaves an excess of 4000, shown as "R$ 40,00".
  aMaior.valorPagoCentavos = 14000;
  aMaior.status = QStringLiteral("PAGO");
  inserir(aMaior);
  ContaPagarModel exato = pagar("cp-exato", "Água", 3);
  exato.valorPagoCentavos = 10000;
  exato.status = QStringLiteral("PAGO");
  inserir(exato);
  ContaReceberModel recebido = receber("cr-maior", "Fiado", 2);
  recebido.valorRecebidoCentavos = 14000;
  recebido.status = QStringLiteral("RECEBIDO");
  inserir(recebido);
  financeiro_->carregarTudo();
  ASSERT_TRUE(financeiro_->erro().isEmpty()) << financeiro_->erro().toStdString();
  // The status stands in the same column of both tables.
  const int status = 7;
  {
    ContasPagarScreen tela(deps(), &host_);
    tela.show();
    QTRY_COMPARE(tela.tabela()->items().size(), 2);
    const QStringList linhas = ids(tela.visiveis());
    EXPECT_EQ(tela.tabela()->model()->cellText(static_cast<int>(linhas.indexOf("cp-maior")), status),
              QStringLiteral("Pago a maior: R$ 40,00"));
    EXPECT_EQ(tela.tabela()->model()->cellText(static_cast<int>(linhas.indexOf("cp-exato")), status),
              QStringLiteral("Pago"));
  }
  ContasReceberScreen tela(deps(), &host_);
  tela.show();
  QTRY_COMPARE(tela.tabela()->items().size(), 1);
  EXPECT_EQ(tela.tabela()->model()->cellText(0, status), QStringLiteral("Recebido a maior: R$ 40,00"));
}

TEST_F(TitulosFinanceiroTest, PayableCancellationNeedsAReasonAndIsReadBack) {
  inserir(pagar("cp-1", "Aluguel", 10));
  financeiro_->carregarTudo();
  ContasPagarScreen tela(deps(), &host_);
  tela.show();
  QTRY_COMPARE(tela.tabela()->items().size(), 1);
  // The question opens without blocking, so the test goes on and finds the dialog by its name.
  tela.confirmarCancelamento(financeiro_->contasPagar().first());
  QDialog* d = dialogo(QStringLiteral("perguntaCancelamentoTitulo"));
  ASSERT_NE(d, nullptr);
  auto* confirmar = d->findChild<AppButton*>(QStringLiteral("confirmarCancelamento"));
  auto* motivo = d->findChild<AppTextField*>(QStringLiteral("motivoCancelamento"));
  // Blanks alone are no reason: the dialog stays open and the row stays as it was.
  digitar(motivo, QStringLiteral("   "));
  QTest::mouseClick(confirmar, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_pagar WHERE status = 'CANCELADO'"), 0);
  digitar(motivo, QStringLiteral("Lançado em duplicidade"));
  // The button ignores a click that comes too soon after the previous one. Without this wait the
  // second click would be swallowed and the title not cancelled.
  QTest::qWait(AppButton::kGuardMs + 20);
  QTest::mouseClick(confirmar, Qt::LeftButton);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_pagar WHERE id = 'cp-1' AND status = 'CANCELADO'"), 1);
  // Read from the provider without an explicit reload, so the cancellation must refresh the list
  // by itself.
  EXPECT_TRUE(financeiro_->contasPagar().first().isCancelado());
}

TEST_F(TitulosFinanceiroTest, PayableFormRefusesBadInputThenSavesWhatWasTyped) {
  financeiro_->carregarTudo();
  ContasPagarScreen tela(deps(), &host_);
  tela.resize(1280, 860);
  tela.show();
  tela.abrirFormulario();
  ContaPagarFormPage* form = tela.formulario();
  ASSERT_NE(form, nullptr);
  // With no payable stored yet, the suggested numbering starts at 1.
  EXPECT_EQ(form->campoDocumento()->text(), QStringLiteral("PAG-0001"));
  QTRY_VERIFY(form->isVisible());
  saveScreenshot(&tela, QStringLiteral("conta_pagar_form"));
  // description first, even with the amount missing too
  digitar(form->campoDescricao(), QStringLiteral("   "));
  EXPECT_FALSE(form->salvar());
  EXPECT_TRUE(popup().contains(QStringLiteral("Descrição Obrigatória")));
  digitar(form->campoDescricao(), QStringLiteral("Aluguel da loja"));
  // An empty amount and a typed zero get the same refusal.
  for (const char* v : {"", "0,00"}) {
    digitar(form->campoValor(), QLatin1String(v));
    EXPECT_FALSE(form->salvar()) << v;
    EXPECT_TRUE(popup().contains(QStringLiteral("Valor Inválido"))) << v;
  }
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_pagar"), 0);
  // Typed without a comma, the digits are centavos: "123456" is R$ 1.234,56 and is stored as
  // 123456.
  digitar(form->campoValor(), QStringLiteral("123456"));
  // A supplier made of blanks is stored as NULL and not as an empty name.
  digitar(form->campoFornecedor(), QStringLiteral("  "));
  ASSERT_TRUE(form->salvar());
  // The page is closed after the save returns, so its removal is waited for.
  QTRY_VERIFY(tela.formulario() == nullptr);
  const DbRows r = db()->rawQuery("SELECT * FROM contas_pagar");
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r.first().value("descricao").toString(), QStringLiteral("Aluguel da loja"));
  EXPECT_EQ(r.first().value("valor_centavos").toLongLong(), 123456);
  EXPECT_TRUE(r.first().value("fornecedor_nome").isNull());
  EXPECT_EQ(r.first().value("local_conta_id").toString(), QStringLiteral("banco"));
  EXPECT_EQ(r.first().value("status").toString(), QStringLiteral("PENDENTE"));

  // an edit keeps what the form does not show
  ContaPagarModel c = financeiro_->contasPagar().first();
  // Writes the partial payment directly to the table, past the repository, so the guard is told
  // not to watch this one change.
  guarda_.semVigiar([&] {
    db()->rawUpdate(
        "UPDATE contas_pagar SET valor_pago_centavos = 100, status = 'PARCIALMENTE_PAGO' WHERE id = ? AND "
        "status <> 'PARCIALMENTE_PAGO'",
        {c.id});
  });
  // Without this reload the form would open on the copy that has nothing paid.
  financeiro_->carregarContasPagar();
  tela.abrirFormulario(financeiro_->contasPagar().first());
  ASSERT_NE(tela.formulario(), nullptr);
  digitar(tela.formulario()->campoDescricao(), QStringLiteral("Aluguel de dezembro"));
  ASSERT_TRUE(tela.formulario()->salvar());
  const DbRows e = db()->rawQuery("SELECT * FROM contas_pagar");
  EXPECT_EQ(e.first().value("descricao").toString(), QStringLiteral("Aluguel de dezembro"));
  // The form has no field for the amount paid, so saving must carry over the stored 100 centavos
  // and the status that goes with them.
  EXPECT_EQ(e.first().value("valor_pago_centavos").toLongLong(), 100);
  EXPECT_EQ(e.first().value("status").toString(), QStringLiteral("PARCIALMENTE_PAGO"));
}

// No origin type is set on the title: that it comes from a goods receipt is read from its own
// texts.
TEST_F(TitulosFinanceiroTest, EditedPayableOfAGoodsReceiptShowsItsOriginAndNoDelete) {
  ContaPagarModel nf = pagar("cp-nf", "NF 45/2", 10);
  nf.observacao = QStringLiteral("Gerada por XML NF-e");
  inserir(nf);
  financeiro_->carregarTudo();
  ContaPagarFormPage form(financeiro_->contasPagar().first(), deps(), {}, &host_);
  EXPECT_TRUE(form.origemExterna());
  // An empty footer would let the loop below pass without checking a single button.
  EXPECT_FALSE(form.rodape()->findChildren<AppButton*>().isEmpty());
  for (AppButton* b : form.rodape()->findChildren<AppButton*>()) EXPECT_NE(b->label(), QStringLiteral("Excluir Conta"));
  ContaPagarFormPage manual(std::nullopt, deps(), {}, &host_);
  EXPECT_FALSE(manual.origemExterna());
}

TEST_F(TitulosFinanceiroTest, NewReceivableWithOnlineChargeAsksTheHubAndAFailureStillSaves) {
  financeiro_->carregarTudo();
  ContasReceberScreen tela(deps(), &host_);
  tela.resize(1280, 860);
  tela.show();
  tela.abrirFormulario();
  ContaReceberFormPage* form = tela.formulario();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->campoDocumento()->text(), QStringLiteral("REC-0001"));
  // without the setting a new title starts with the switch off
  EXPECT_FALSE(form->emitirCobrancaOnline());
  // A new receivable is proposed for at least 30 days from today.
  EXPECT_GE(QDate::currentDate().daysTo(form->vencimento().date()), 30);
  digitar(form->campoDescricao(), QStringLiteral("Serviço de instalação"));
  digitar(form->campoValor(), QStringLiteral("25000"));
  // Description and amount are filled in by now, so the missing customer is the one thing left to
  // refuse.
  EXPECT_FALSE(form->salvar());
  EXPECT_TRUE(popup().contains(QStringLiteral("Cliente Obrigatório")));
  ClienteModel cli(QStringLiteral("Maria da Silva"));
  cli.id = QStringLiteral("cli-maria");
  cli.cpfCnpj = QStringLiteral("12345678909");
  {
    const auto preparo = preparoDoTeste();
    // Stored before the form uses her, because the receivable saved below refers to her id.
    novoClienteRepository(db()).insert(cli);
  }
  form->escolherCliente(cli);
  form->escolherForma(QStringLiteral("PIX"));
  form->setEmitirCobrancaOnline(true);
  EXPECT_TRUE(form->emitirCobrancaOnline());
  QTRY_VERIFY(form->isVisible());
  saveScreenshot(&tela, QStringLiteral("conta_receber_form"));
  // Returns true as soon as the title is stored. The charge is asked for afterwards on another
  // thread, so its result is waited for separately.
  ASSERT_TRUE(form->salvar());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_receber WHERE cliente_id = 'cli-maria' AND valor_centavos = 25000"), 1);
  QTRY_VERIFY(dialogo(QStringLiteral("sucessoCobrancaDialog")) != nullptr);
  EXPECT_EQ(hub_.modalidades, (QStringList{"PIX"}));
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Título Salvo & Cobrança Emitida!")));
  dialogo(QStringLiteral("sucessoCobrancaDialog"))->reject();
  // The form stays until the success dialog has been dismissed.
  QTRY_VERIFY(tela.formulario() == nullptr);

  // the gateway refusing: the title stays and the pending notice says why
  hub_.falha = QStringLiteral("gateway fora do ar");
  tela.abrirFormulario();
  form = tela.formulario();
  ASSERT_NE(form, nullptr);
  digitar(form->campoDescricao(), QStringLiteral("Mensalidade"));
  digitar(form->campoValor(), QStringLiteral("9900"));
  form->escolherCliente(cli);
  // The new form starts from its own default and not from the PIX chosen in the previous one; this
  // is why the hub is asked for a BOLETO.
  EXPECT_EQ(form->formaPagamento(), QStringLiteral("Boleto Bancário"));
  form->setEmitirCobrancaOnline(true);
  ASSERT_TRUE(form->salvar());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_receber WHERE descricao = 'Mensalidade'"), 1);
  // the notice comes once the gateway answered (reading it closes it)
  QString aviso;
  // popup() closes what it reads, so the text is kept in the same expression that tests it;
  // calling popup() again afterwards would return nothing.
  QTRY_VERIFY((aviso = popup()).contains(QStringLiteral("Título Salvo (Boleto Online Pendente)")));
  EXPECT_EQ(hub_.modalidades.last(), QStringLiteral("BOLETO"));
  EXPECT_TRUE(aviso.contains(QStringLiteral("gateway fora do ar")));

  // a method the gateway cannot charge turns the switch off
  tela.abrirFormulario();
  // Switched on first, so that it is the change to "Dinheiro" that turns it off.
  tela.formulario()->setEmitirCobrancaOnline(true);
  tela.formulario()->escolherForma(QStringLiteral("Dinheiro"));
  EXPECT_FALSE(tela.formulario()->emitirCobrancaOnline());
}

TEST_F(TitulosFinanceiroTest, SaleReceivablesShowTheirOriginAndRefuseEditAndCancel) {
  {
    // a set-up, not a user's act
    const EscopoDeOperacao preparoFk = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // With the enforcement off, a receivable can name the sale "venda-77" without that sale being
    // stored.
    db()->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  }
  ContaReceberModel venda = receber("cr-venda", "Venda a prazo", 15);
  venda.vendaId = QStringLiteral("venda-77");
  venda.documentoNumero = QStringLiteral("004587");
  inserir(venda);
  ContaReceberModel manual = receber("cr-manual", "Serviço", 7);
  inserir(manual);
  ContaReceberModel hoje = receber("cr-hoje", "Conserto", 0);
  inserir(hoje);
  ContaReceberModel longe = receber("cr-40", "Contrato", 40);
  inserir(longe);
  ContaReceberModel oito = receber("cr-8", "Reparo", 8);
  // Without a name the table shows "Consumidor Final", while the export writes a dash.
  oito.clienteNome.reset();
  inserir(oito);
  financeiro_->carregarTudo();
  ContasReceberScreen tela(deps(), &host_);
  tela.resize(1280, 820);
  tela.show();
  QTRY_COMPARE(tela.tabela()->items().size(), 5);
  saveScreenshot(&tela, QStringLiteral("contas_receber_lista"));

  const QList<ContaReceberModel> todos = financeiro_->contasReceber();
  const ContaReceberModel v = titulo(todos, "cr-venda");
  EXPECT_TRUE(tela.documentoDaLinha(v).contains(QStringLiteral("Venda #004587")));
  const QStringList acoes = tela.acoesDaLinha(v);
  EXPECT_TRUE(acoes.contains(QStringLiteral("Imprimir Comprovante Fiado")));
  EXPECT_TRUE(acoes.contains(QStringLiteral("Origem Externa (Venda #venda-77) - Edição Bloqueada")));
  EXPECT_FALSE(acoes.contains(QStringLiteral("Cancelar Título")));
  EXPECT_FALSE(acoes.contains(QStringLiteral("Editar Título")));
  // Activating a receivable that comes from a sale opens a dialog about its origin in place of the
  // form.
  tela.ativarLinha(v);
  QDialog* origem = dialogo(QStringLiteral("origemVendaDialog"));
  ASSERT_NE(origem, nullptr);
  EXPECT_NE(origem->findChild<OriginReferenceBanner*>(), nullptr);
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Venda #004587")));
  EXPECT_EQ(tela.formulario(), nullptr);
  origem->reject();
  tela.confirmarCancelamento(v);
  EXPECT_TRUE(popup().contains(QStringLiteral("fluxo da venda de origem")));
  // The refusal comes before the question, so no reason is asked for a cancellation that cannot
  // happen.
  EXPECT_EQ(dialogo(QStringLiteral("perguntaCancelamentoTitulo")), nullptr);

  // a stale copy without its sale is still refused: the stored row decides
  ContaReceberModel copia = v;
  // Only the copy in memory loses its sale; the row in the database keeps it. Both the edit and
  // the cancellation have to look there before deciding.
  copia.vendaId.reset();
  tela.abrirFormulario(copia);
  EXPECT_EQ(tela.formulario(), nullptr);
  EXPECT_TRUE(popup().contains(QStringLiteral("Venda #venda-77")));
  tela.confirmarCancelamento(copia);
  EXPECT_TRUE(popup().contains(QStringLiteral("Venda #venda-77")));
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_receber WHERE status = 'CANCELADO'"), 0);

  // the day windows: today and exactly 7 days in, not 8; the open window has no limit
  tela.setStatus(QStringLiteral("7_DIAS"));
  // Days 0 and 7 are in, in due order; day 8 and the sale due on day 15 are out.
  EXPECT_EQ(ids(tela.visiveis()), (QStringList{"cr-hoje", "cr-manual"}));
  tela.setStatus(QStringLiteral("A_VENCER"));
  // On this desk "A_VENCER" has no far limit, unlike the payables, where the same filter stops at
  // five days.
  EXPECT_TRUE(ids(tela.visiveis()).contains("cr-40"));
  tela.limparFiltros();
  EXPECT_EQ(tela.tabela()->model()->cellText(static_cast<int>(ids(tela.visiveis()).indexOf("cr-8")), 2),
            QStringLiteral("Consumidor Final"));
  tela.exportar();
  ASSERT_TRUE(exportado_);
  bool traco = false;
  for (const QStringList& l : exportado_->linhas)
    traco = traco || (l.at(1) == QLatin1String("Reparo") && l.at(2) == "-");
  EXPECT_TRUE(traco);

  // the quick charge: a card method asks first, a PIX method is charged as PIX
  ContaReceberModel cartao = titulo(todos, "cr-manual");
  // Changed on a copy alone: the quick charge goes by the title it is given.
  cartao.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
  tela.emitirCobrancaAutomaticaRapida(cartao);
  EXPECT_TRUE(hub_.modalidades.isEmpty());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Confirmar Modalidade de Cobrança")));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  cartao.formaPagamentoNome = QStringLiteral("Pix");
  // The call returns before the gateway has answered. Its answer can reach the screen only when
  // events run again, so the second request below still finds the first one pending.
  tela.emitirCobrancaAutomaticaRapida(cartao);
  // asked beside the screen's thread, one at a time
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Comunicando com o gateway bancário...")));
  tela.emitirCobrancaAutomaticaRapida(cartao);
  EXPECT_TRUE(
      textosVisiveis().contains(QStringLiteral("Aguarde a resposta do gateway bancário antes de outra cobrança.")));
  QTRY_VERIFY(dialogo(QStringLiteral("sucessoCobrancaDialog")) != nullptr);
  // A single entry: the request made while the first was pending never reached the hub.
  EXPECT_EQ(hub_.modalidades, (QStringList{"PIX"}));
}

TEST_F(TitulosFinanceiroTest, WithoutOnlineBillingTheChargeDialogAndContractsShowTheirFailures) {
  // There is no document number, so the dialog's title takes the first eight characters of this
  // id.
  ContaReceberModel c = receber("0192d3a4-5b6c-7d8e-9f00-112233445566", "Mensalidade", 10);
  c.pixQrcode = QStringLiteral("pix-armazenado");
  // The pointer turns null if the dialog deletes itself when closed; the reference below is for
  // use only while it is open.
  QPointer<ModalCobrancaOnlineDialog> dp =
      ModalCobrancaOnlineDialog::show(&host_, c, {}, &CobrancaHubService::instance());
  ModalCobrancaOnlineDialog& d = *dp;
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Cobrança Online — Título #0192d3a4")));
  // no charge row: no status box, the stored PIX code still shows
  EXPECT_FALSE(d.transacao());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("PIX Copia e Cola:")));
  d.gerarPix();
  // The failure comes back from another thread, so it is waited for.
  QTRY_VERIFY(d.erro().has_value());
  EXPECT_EQ(*d.erro(), QStringLiteral("Erro ao gerar PIX: ") + CobrancaHubService::kSemProvedor);
  EXPECT_FALSE(d.sucesso());
  d.gerarBoleto();
  QTRY_VERIFY(d.erro().has_value());
  EXPECT_TRUE(d.erro()->startsWith(QStringLiteral("Erro ao gerar boleto: ")));
  saveScreenshot(d.card(), QStringLiteral("cobranca_online_indisponivel"));
  d.reject();
  // a title with a document is named by it, as its list names it
  c.documentoNumero = QStringLiteral("REC-0001");
  QPointer<ModalCobrancaOnlineDialog> comDocumento =
      ModalCobrancaOnlineDialog::show(&host_, c, {}, &CobrancaHubService::instance());
  QStringList titulos;
  for (const QLabel* l : comDocumento->findChildren<QLabel*>()) titulos << l->text();
  EXPECT_TRUE(titulos.contains(QStringLiteral("Cobrança Online — REC-0001"))) << titulos.join('|').toStdString();
  comDocumento->reject();

  // the contracts: an empty list, and a creation refused with the hub's text
  TitulosTelaDeps semHub = deps();
  // With no hub handed in, the screen still opens, and the creation at the end is refused with the
  // same text as in the charge dialog.
  semHub.cobranca = nullptr;
  ClienteModel cli(QStringLiteral("Padaria Central"));
  cli.id = QStringLiteral("cli-1");
  AssinaturasRecorrentesScreen tela(
      QStringLiteral("empresa-principal"), semHub, [cli] { return QList<ClienteModel>{cli}; }, &host_);
  tela.resize(1100, 700);
  tela.show();
  EXPECT_TRUE(tela.contratos().isEmpty());
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Nenhuma assinatura recorrente encontrada")));
  saveScreenshot(&tela, QStringLiteral("assinaturas_vazia"));
  tela.setStatus(QStringLiteral("CANCELADO"));
  EXPECT_TRUE(tela.filtrosAtivos());
  NovaAssinaturaModal* m = tela.abrirNovaAssinatura();
  ASSERT_NE(m, nullptr);
  // confirmar() returns the text of the refusal, and an empty text once the request is accepted.
  // Here both the customer and the plan's title count as missing.
  EXPECT_EQ(m->confirmar(), QStringLiteral("Selecione o cliente e informe o título do plano."));
  // Closes the notices and spares the modal under test, which has to stay open for the next
  // attempt.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != m->dialogo() && qobject_cast<QDialog*>(w)) static_cast<QDialog*>(w)->reject();
  QCoreApplication::processEvents();
  digitar(m->campoTitulo(), QStringLiteral("Plano mensal"));
  for (const char* v : {"0", "dez"}) {
    digitar(m->campoValor(), QLatin1String(v));
    EXPECT_EQ(m->confirmar(), QStringLiteral("Informe um valor válido.")) << v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != m->dialogo() && qobject_cast<QDialog*>(w)) static_cast<QDialog*>(w)->reject();
    QCoreApplication::processEvents();
  }
  // the value reads as money is typed in a shop: a thousands point is no decimal one
  const std::pair<const char*, qint64> valores[] = {{"1.500,00", 150000}, {"9990", 9990}, {"150,29", 15029}};
  // "1.500,00" gives 150000, as the point only separates thousands; "9990" has no comma and is
  // read as centavos, so 9990; "150,29" gives 15029.
  for (const auto& [digitado, centavos] : valores) {
    digitar(m->campoValor(), QLatin1String(digitado));
    EXPECT_EQ(m->campoValor()->centavos(), centavos) << digitado;
  }
  // Accepted here means that the form is valid and the request is on its way; the hub's refusal
  // shows up later as a notice.
  EXPECT_EQ(m->confirmar(), QString());
  QTRY_VERIFY2(
      textosVisiveis().contains(QStringLiteral("Erro ao criar assinatura: ") + CobrancaHubService::kSemProvedor),
      textosVisiveis().toStdString());
}

// A new contract waits for its gateway beside the screen's thread: the screen keeps answering and
// says it is asking, a second act waits its turn, and the contract falls due on the day typed.
TEST_F(TitulosFinanceiroTest, ANewContractWaitsForItsGatewayBesideTheScreenAndFallsDueOnTheDayTyped) {
  ClienteModel cli(QStringLiteral("Padaria Central"));
  cli.id = QStringLiteral("cli-1");
  AssinaturasRecorrentesScreen tela(
      QStringLiteral("empresa-principal"), deps(), [cli] { return QList<ClienteModel>{cli}; }, &host_);
  tela.resize(1100, 700);
  tela.show();
  // Dismisses the notice of each refused attempt while leaving the modal itself open.
  auto fecharAvisos = [](NovaAssinaturaModal* m) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != m->dialogo() && qobject_cast<QDialog*>(w)) static_cast<QDialog*>(w)->reject();
    QCoreApplication::processEvents();
  };
  NovaAssinaturaModal* m = tela.abrirNovaAssinatura();
  ASSERT_NE(m, nullptr);
  digitar(m->campoTitulo(), QStringLiteral("Plano mensal"));
  digitar(m->campoValor(), QStringLiteral("89,90"));
  // a day some month lacks, or none, would move the due date
  for (const char* dia : {"0", "29", "31", "dez", ""}) {
    // 0 is below the range, 29 and 31 are days some month lacks, and "dez" and the empty text are
    // no numbers; all get the same refusal.
    digitar(m->campoDia(), QLatin1String(dia));
    EXPECT_EQ(m->confirmar(), QStringLiteral("Informe o dia do vencimento entre 1 e 28.")) << dia;
    fecharAvisos(m);
  }
  // The refused attempts stopped in the form: none of them got as far as the hub.
  EXPECT_TRUE(hub_.assinaturas().isEmpty());
  digitar(m->campoDia(), QStringLiteral("10"));

  hub_.retida.acquire();  // the gateway is slow
  EXPECT_EQ(m->confirmar(), QString());
  // The timer can fire only if the event loop runs, so this turning true while the gate is closed
  // proves that the screen is not blocked.
  bool tique = false;
  QTimer::singleShot(50, &tela, [&tique] { tique = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return tique; }, 5000)) << "a tela parou esperando o gateway";
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("Comunicando com o gateway bancário...")))
      << textosVisiveis().toStdString();
  // An empty contract is enough, since the screen has to turn the act away before looking at it.
  tela.resolverEmDuvida(CobrancaContratoRecorrenteModel{}, false);
  EXPECT_TRUE(
      textosVisiveis().contains(QStringLiteral("Aguarde a resposta do gateway bancário antes de outra operação.")));
  // The gate is still closed, so the creation is waiting inside the hub and nothing has been
  // recorded.
  EXPECT_TRUE(hub_.assinaturas().isEmpty());
  hub_.retida.release();
  QTRY_COMPARE(hub_.assinaturas().size(), qsizetype{1});
  EXPECT_EQ(hub_.naThreadDaTela.load(), 0);
  const CobrancaContratoRecorrenteModel pedido = hub_.assinaturas().value(0);
  EXPECT_EQ(pedido.diaVencimento, 10);
  // The day typed gives the first due date by the same rule the program uses, counted from today.
  EXPECT_EQ(pedido.proximoVencimento.date(),
            CobrancaRecorrente::primeiroVencimento(QDate::currentDate(), 10, RecorrenciaPeriodicidade::MENSAL));
  EXPECT_EQ(pedido.proximoVencimento.date().day(), 10);
  // Strictly later than today, even when the test runs on the 10th.
  EXPECT_GT(pedido.proximoVencimento.date(), QDate::currentDate());
}

// A receivable whose online charge was read paid says so in its row and in its charge dialog,
// shows no code to pay again and issues no other charge until it is settled; a charge still
// payable holds a new one back too, and a cancelled one leaves room for it.
TEST_F(TitulosFinanceiroTest, AReceivableWhoseChargeWasReadPaidSaysSoAndTakesNoOtherCharge) {
  ContaReceberModel c = receber("cr-pago", "Mensalidade", 10);
  c.cobrancaIdGateway = QStringLiteral("pay_1");
  c.provedorCobranca = QStringLiteral("ASAAS");
  // The charge is read as paid while the title itself is still open; this pair is what makes the
  // row say it waits for its settlement.
  c.cobrancaStatus = QStringLiteral("PAGO");
  c.pixQrcode = QStringLiteral("pix-armazenado");
  inserir(c);
  financeiro_->carregarTudo();
  ContasReceberScreen tela(deps(), &host_);
  tela.resize(1280, 820);
  tela.show();
  QTRY_COMPARE(tela.tabela()->items().size(), 1);
  EXPECT_TRUE(tela.tabela()->model()->cellText(0, 1).contains(QStringLiteral("(pago no gateway, aguardando baixa)")))
      << tela.tabela()->model()->cellText(0, 1).toStdString();
  const QStringList acoes = tela.acoesDaLinha(titulo(financeiro_->contasReceber(), "cr-pago"));
  EXPECT_TRUE(acoes.contains(QStringLiteral("Cobrança Online Paga (ASAAS) - Aguardando Baixa")))
      << acoes.join('|').toStdString();

  // The dialog asks the hub for the latest charge, so the hub has to tell the same story as the
  // title: the same payment id, paid, with 10000 centavos shown as R$ 100,00.
  CobrancaTransacaoModel t = hub_.emitida();
  t.status = CobrancaStatus::PAGO;
  t.valorCentavos = 10000;
  t.gatewayPaymentId = QStringLiteral("pay_1");
  hub_.ultima = t;
  // Finds a button by its exact text among the visible ones, or returns null; the caller has to
  // check before using it.
  const auto botao = [](QWidget* d, const QString& texto) -> QPushButton* {
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == texto) return b;
    return nullptr;
  };
  QPointer<ModalCobrancaOnlineDialog> pago = ModalCobrancaOnlineDialog::show(&host_, c, {}, &hub_);
  ASSERT_TRUE(pago);
  EXPECT_TRUE(
      textosVisiveis().contains(QStringLiteral("Esta conta já foi paga pela cobrança PIX via ASAAS (R$ 100,00)")))
      << textosVisiveis().toStdString();
  EXPECT_FALSE(textosVisiveis().contains(QStringLiteral("PIX Copia e Cola:")));
  ASSERT_NE(botao(pago, QStringLiteral("Boleto Registrado")), nullptr);
  EXPECT_FALSE(botao(pago, QStringLiteral("Boleto Registrado"))->isEnabled());
  // Called directly, past the disabled button: the method must refuse by itself and leave the hub
  // unasked.
  pago->gerarBoleto();
  EXPECT_EQ(hub_.geradas, 0);
  ASSERT_TRUE(pago->erro());
  EXPECT_TRUE(pago->erro()->startsWith(QStringLiteral("Erro ao gerar boleto: Esta conta já foi paga")));
  pago->reject();

  // Changes the hub's charge between dialogs, and each state is then checked in a dialog opened
  // afresh.
  hub_.ultima->status = CobrancaStatus::PENDENTE;
  c.cobrancaStatus = QStringLiteral("PENDENTE");
  QPointer<ModalCobrancaOnlineDialog> pendente = ModalCobrancaOnlineDialog::show(&host_, c, {}, &hub_);
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral("PIX Copia e Cola:")));
  EXPECT_FALSE(botao(pendente, QStringLiteral("PIX Dinâmico"))->isEnabled());
  pendente->gerarPix();
  EXPECT_EQ(hub_.geradas, 0);
  EXPECT_TRUE(pendente->erro().value_or("").contains(QStringLiteral("ainda pode ser paga")));
  pendente->reject();

  // The title's own field still says "PENDENTE"; it is the hub's latest charge, now cancelled,
  // that frees the dialog for a new one.
  hub_.ultima->status = CobrancaStatus::CANCELADO;
  QPointer<ModalCobrancaOnlineDialog> livre = ModalCobrancaOnlineDialog::show(&host_, c, {}, &hub_);
  EXPECT_TRUE(botao(livre, QStringLiteral("PIX Dinâmico"))->isEnabled());
  livre->gerarPix();
  QTRY_VERIFY(livre->sucesso().has_value());
  // The first request to reach the hub in this test, so the two refused ones left no trace.
  EXPECT_EQ(hub_.geradas, 1);
  EXPECT_FALSE(livre->erro());
  livre->reject();
}

// A receivable whose charge was paid for less than it asked says so, by how much, in its row and its
// charge dialog, and asks for the part received to be settled before the rest is charged; once that
// part is settled the row offers the charge of the rest and the dialog lets it be issued.
TEST_F(TitulosFinanceiroTest, AReceivablePaidShortSaysByHowMuchAndChargesTheRestOnceItsPartIsSettled) {
  ContaReceberModel c = receber("cr-menor", "Mensalidade", 10);
  c.cobrancaIdGateway = QStringLiteral("pay_7");
  c.provedorCobranca = QStringLiteral("ASAAS");
  c.cobrancaStatus = QStringLiteral("PAGO");
  inserir(c);
  CobrancaTransacaoModel t;
  t.empresaId = QStringLiteral("empresa-principal");
  t.contaReceberId = c.id;
  t.provedor = CobrancaProvedor::ASAAS;
  t.metodo = CobrancaMetodo::BOLETO;
  t.status = CobrancaStatus::PAGO;
  t.gatewayPaymentId = QStringLiteral("pay_7");
  t.valorCentavos = 10000;
  // One centavo received of 10000, so the screens must show R$ 0,01 paid and R$ 99,99 still owed.
  t.valorPagoCentavos = 1;
  t.dataVencimento = c.dataVencimento;
  // Set last, because the message is built by the charge itself, whose amounts have to be in place
  // by then.
  t.mensagemErro = t.mensagemPagaAMenor(QStringLiteral("Asaas"));
  {
    const auto preparo = preparoDoTeste();
    // The charge is stored in the database as well as in the hub's double, so both sources give
    // the same account of it.
    db()->transaction([&](DatabaseTransaction& tx) { CobrancaTransacaoRepository(db()).inserir(tx, t); });
  }
  hub_.ultima = t;
  const auto botao = [](QWidget* d, const QString& texto) -> QPushButton* {
    for (auto* b : d->findChildren<QPushButton*>())
      if (b->isVisible() && b->text() == texto) return b;
    return nullptr;
  };
  financeiro_->carregarTudo();
  ContasReceberScreen tela(deps(), &host_);
  tela.resize(1366, 768);
  tela.show();
  QTRY_COMPARE(tela.tabela()->items().size(), 1);
  const QString linha = tela.tabela()->model()->cellText(0, 1);
  EXPECT_TRUE(linha.contains(QStringLiteral("Paga a menor")) && linha.contains(QStringLiteral("R$ 0,01")) &&
              linha.contains(QStringLiteral("R$ 99,99")))
      << linha.toStdString();
  // A charge paid short must not be announced as simply paid and waiting, which is the text for a
  // full payment.
  EXPECT_FALSE(linha.contains(QStringLiteral("aguardando baixa"))) << linha.toStdString();
  QStringList acoes = tela.acoesDaLinha(titulo(financeiro_->contasReceber(), "cr-menor"));
  EXPECT_TRUE(acoes.contains(QStringLiteral("Cobrança Online Paga a Menor (ASAAS) - Dê a Baixa de R$ 0,01")))
      << acoes.join('|').toStdString();
  // Uses the title as the provider loaded it, not the local `c`, so the dialog starts from what
  // was read back from the database.
  QPointer<ModalCobrancaOnlineDialog> antes =
      ModalCobrancaOnlineDialog::show(&host_, titulo(financeiro_->contasReceber(), "cr-menor"), {}, &hub_);
  EXPECT_TRUE(textosVisiveis().contains(QStringLiteral(
      "Esta conta foi paga a menor pela cobrança BOLETO via ASAAS (pay_7): R$ 0,01 recebidos de R$ 100,00")))
      << textosVisiveis().toStdString();
  ASSERT_NE(botao(antes, QStringLiteral("Boleto Registrado")), nullptr);
  EXPECT_FALSE(botao(antes, QStringLiteral("Boleto Registrado"))->isEnabled());
  // Refused inside the method, as the button already shows; the hub's count stays at zero.
  antes->gerarBoleto();
  EXPECT_EQ(hub_.geradas, 0);
  antes->reject();

  {
    const auto preparo = preparoDoTeste();
    // Settles exactly the centavo received. The title stays open with 9999 centavos to be charged.
    ContaReceberRepository(db(), outbox_)
        .baixarRecebimento({.tituloId = c.id,
                            .dataBaixa = QDateTime::currentDateTimeUtc(),
                            .formaPagamentoNome = QStringLiteral("Boleto"),
                            .valorCentavos = 1});
  }
  financeiro_->carregarTudo();
  // The table follows the provider's reload on its own, so the new text is waited for in the same
  // screen.
  QTRY_VERIFY(tela.tabela()->model()->cellText(0, 1).contains(QStringLiteral("já baixados")));
  EXPECT_TRUE(tela.tabela()->model()->cellText(0, 1).contains(QStringLiteral("restam R$ 99,99 em aberto")))
      << tela.tabela()->model()->cellText(0, 1).toStdString();
  acoes = tela.acoesDaLinha(titulo(financeiro_->contasReceber(), "cr-menor"));
  // Filtering and counting checks that the charge is offered, and offered only once.
  EXPECT_TRUE(acoes.filter(QStringLiteral("Gerar Cobrança Automática")).size() == 1) << acoes.join('|').toStdString();
  // The hub's charge is unchanged and still says paid short; what now opens the way is the
  // settlement recorded on the title, hence the fresh copy.
  QPointer<ModalCobrancaOnlineDialog> depois =
      ModalCobrancaOnlineDialog::show(&host_, titulo(financeiro_->contasReceber(), "cr-menor"), {}, &hub_);
  ASSERT_NE(botao(depois, QStringLiteral("Boleto Registrado")), nullptr);
  EXPECT_TRUE(botao(depois, QStringLiteral("Boleto Registrado"))->isEnabled());
  depois->gerarBoleto();
  QTRY_VERIFY(depois->sucesso().has_value());
  EXPECT_EQ(hub_.geradas, 1);
  depois->reject();
}

TEST_F(TitulosFinanceiroTest, RecurringExpensesAreRegisteredAndProcessedFromTheModal) {
  // an hour on: the rule saved now is in force
  ManualClock relogio(QDateTime::currentDateTimeUtc().addSecs(3600));
  // The service takes its time from the clock above, so the test decides what "now" means to the
  // rules.
  DespesaRecorrenteService servico(db(), outbox_, relogio);
  TitulosTelaDeps d = deps();
  d.despesas = &servico;
  financeiro_->carregarTudo();
  DespesasRecorrentesModal* modal = DespesasRecorrentesModal::show(&host_, d);
  EXPECT_EQ(modal->textoContagem(), QStringLiteral("0 cadastradas"));
  DespesaRecorrenteDialog* dlg = modal->abrirCadastro();
  // 0 and 32 lie just outside the range and "dez" is no number.
  for (const char* dia : {"0", "32", "dez"}) {
    digitar(dlg->campoDia(), QLatin1String(dia));
    EXPECT_TRUE(dlg->erros().contains(QStringLiteral("Dia inválido (1-31)"))) << dia;
  }
  digitar(dlg->campoDia(), QStringLiteral("31"));
  digitar(dlg->campoDescricao(), QStringLiteral("Aluguel do galpão"));
  digitar(dlg->campoValor(), QStringLiteral("0"));
  EXPECT_EQ(dlg->erros(), QStringList{QStringLiteral("Informe um valor maior que zero")});
  // A fixed expense needs an amount above zero; a variable one is accepted with the same zero.
  dlg->escolherTipo(QStringLiteral("VARIAVEL"));
  EXPECT_TRUE(dlg->erros().isEmpty());
  dlg->escolherTipo(QStringLiteral("FIXO"));
  digitar(dlg->campoValor(), QStringLiteral("350000"));
  saveScreenshot(dlg->card(), QStringLiteral("despesa_recorrente_dialogo"));
  ASSERT_TRUE(dlg->salvar());
  ASSERT_EQ(modal->regras().size(), 1);
  // Day 31 is kept as typed, though shorter months do not have it.
  EXPECT_EQ(modal->regras().first().diaVencimento, 31);
  saveScreenshot(modal->card(), QStringLiteral("despesas_recorrentes_modal"));
  modal->processar();
  EXPECT_TRUE(popup().isEmpty());  // a success shows as a toast
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_pagar WHERE origem_tipo = 'RECORRENCIA'"), 1);
  // A second run in the same period finds the payable already made and adds none.
  modal->processar();
  EXPECT_EQ(numero("SELECT COUNT(*) FROM contas_pagar WHERE origem_tipo = 'RECORRENCIA'"), 1);
  EXPECT_EQ(financeiro_->contasPagar().size(), 1);
  modal->reject();
}

// Runs without the database fixture: each factory gets no parent, so the pointer here owns the
// widget and deletes it.
TEST(TitulosRegistro, TheFinanceEntriesOpenTheirScreens) {
  for (const char* id : {"fin_pagar", "fin_receber", "fin_assinaturas"}) {
    std::unique_ptr<QWidget> w(ModuleRegistry::factoryOf(QLatin1String(id))(nullptr, {}));
    ASSERT_NE(w, nullptr) << id;
    // A module that is not ready yields its "not available" page, which would also pass the null
    // check above.
    EXPECT_EQ(qobject_cast<ModuloIndisponivelPage*>(w.get()), nullptr) << id;
  }
  std::unique_ptr<QWidget> p(ModuleRegistry::factoryOf(QStringLiteral("fin_pagar"))(nullptr, {}));
  EXPECT_NE(qobject_cast<ContasPagarScreen*>(p.get()), nullptr);
  std::unique_ptr<QWidget> r(ModuleRegistry::factoryOf(QStringLiteral("fin_receber"))(nullptr, {}));
  EXPECT_NE(qobject_cast<ContasReceberScreen*>(r.get()), nullptr);
  std::unique_ptr<QWidget> a(ModuleRegistry::factoryOf(QStringLiteral("fin_assinaturas"))(nullptr, {}));
  EXPECT_NE(qobject_cast<AssinaturasRecorrentesScreen*>(a.get()), nullptr);
  // The names of the modules resolve to the ids of their menu entries.
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("contas_pagar")), QStringLiteral("fin_pagar"));
  EXPECT_EQ(ModuleRegistry::resolverItemId(QStringLiteral("contas_receber")), QStringLiteral("fin_receber"));
}

// F2 from the description opens the customer's picker; Maria taken by Enter, the keys go on to the
// amount past the customer's card: the amount typed never lands in the document number, and the
// Enters after it never open the picker again over her.
TEST_F(TitulosFinanceiroTest, TheCustomerChosenByKeysStaysAndTheKeysGoOnPastHerCard) {
  ClienteModel maria(QStringLiteral("Maria Souza"));
  maria.id = QStringLiteral("cli-maria");
  {
    const auto preparo = preparoDoTeste();
    novoClienteRepository(db()).insert(maria);
  }
  // Loaded from the database after Maria was stored, as the picker searches the customers this
  // provider holds.
  ClienteProvider clientes(std::make_unique<ClienteRepository>(db(), outbox_));
  clientes.carregarClientes();
  financeiro_->carregarTudo();
  TitulosTelaDeps d = deps();
  d.clientes = &clientes;
  ContasReceberScreen tela(d, &host_);
  tela.resize(1280, 860);
  tela.show();
  host_.activateWindow();
  // Key focus exists only in an active window; without it focusWidget() would be null in the key
  // clicks below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  tela.abrirFormulario();
  ContaReceberFormPage* form = tela.formulario();
  ASSERT_NE(form, nullptr);
  // Kept for comparison at the end: an amount typed into the wrong field would change it.
  const QString documento = form->campoDocumento()->text();
  ASSERT_FALSE(documento.isEmpty());
  digitar(form->campoDescricao(), QStringLiteral("Conserto"));
  // Sent to whichever widget has the focus, as a keyboard would, so the test also follows where
  // the form moves it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
  QPointer<ModalSelecaoClientePDV> picker;
  // Waits for the picker and for the focus to be inside it; keys sent any sooner would still go to
  // the form.
  QTRY_VERIFY((picker = qobject_cast<ModalSelecaoClientePDV*>(QApplication::activeModalWidget())) &&
              QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Maria"));
  QTRY_VERIFY(picker && picker->visiveis().size() == 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The guarded pointer turns null once the picker is deleted, so this waits for both its end and
  // the choice it made.
  QTRY_VERIFY(!picker && form->nomeCliente() == QLatin1String("Maria Souza"));
  QTRY_VERIFY(QApplication::focusWidget() == form->campoValor()->input());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15000"));
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Leaves time for a picker to open if the Enter had asked for one; checking at once could miss
    // it.
    QTest::qWait(20);
    EXPECT_EQ(qobject_cast<ModalSelecaoClientePDV*>(QApplication::activeModalWidget()), nullptr) << i;
  }
  EXPECT_EQ(form->campoDocumento()->text(), documento);
  EXPECT_EQ(form->campoDescricao()->text(), QStringLiteral("Conserto"));
  EXPECT_EQ(form->nomeCliente(), QStringLiteral("Maria Souza"));
}

// A name typed on the customer's stop (its "Selecionar" button) opens the picker with it as the
// first of its search, nothing of it lost.
TEST_F(TitulosFinanceiroTest, ANameTypedOnTheCustomersStopOpensThePickerWithIt) {
  ClienteModel maria(QStringLiteral("Maria Souza"));
  maria.id = QStringLiteral("cli-maria");
  {
    const auto preparo = preparoDoTeste();
    novoClienteRepository(db()).insert(maria);
  }
  ClienteProvider clientes(std::make_unique<ClienteRepository>(db(), outbox_));
  clientes.carregarClientes();
  financeiro_->carregarTudo();
  TitulosTelaDeps d = deps();
  d.clientes = &clientes;
  ContasReceberScreen tela(d, &host_);
  tela.resize(1280, 860);
  tela.show();
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  tela.abrirFormulario();
  ContaReceberFormPage* form = tela.formulario();
  ASSERT_NE(form, nullptr);
  // Found by its object name, so the test does not depend on the text of the button.
  auto* parada = form->findChild<QWidget*>(QStringLiteral("botaoSelecionarCliente"));
  ASSERT_NE(parada, nullptr);
  parada->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(parada->hasFocus());
  // The letters go to a button, which holds no text of its own; the form has to open the picker
  // and pass them on.
  QTest::keyClicks(parada, QStringLiteral("Maria"));
  QPointer<ModalSelecaoClientePDV> picker;
  QTRY_VERIFY((picker = qobject_cast<ModalSelecaoClientePDV*>(QApplication::activeModalWidget())) &&
              QApplication::focusWidget() && picker->isAncestorOf(QApplication::focusWidget()));
  auto* busca = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(busca, nullptr);
  // The whole word, including the first letter, which opened the picker, and those typed while it
  // was opening.
  QTRY_COMPARE(busca->text(), QStringLiteral("Maria"));
  QTRY_VERIFY(picker && picker->visiveis().size() == 1);
  QTest::keyClick(busca, Qt::Key_Return);
  QTRY_VERIFY(!picker && form->nomeCliente() == QLatin1String("Maria Souza"));
}

}  // namespace

// The chosen customer's document shows with its mask, a CPF as a CPF and an alphanumeric CNPJ
// as a CNPJ, in its details and on its chip.
TEST_F(TitulosFinanceiroTest, TheChosenCustomersDocumentShowsWithItsMask) {
  ContasReceberScreen tela(deps(), &host_);
  tela.resize(1280, 860);
  tela.show();
  tela.abrirFormulario();
  ContaReceberFormPage* form = tela.formulario();
  ASSERT_NE(form, nullptr);
  // A CPF of eleven digits is shown in groups of 3, 3, 3 and 2; a CNPJ of fourteen characters in
  // groups of 2, 3, 3, 4 and 2, with its letters kept.
  const struct {
    const char* guardado;
    const char* mostrado;
  } casos[] = {{"52998224725", "529.982.247-25"}, {"12ABC34501DE35", "12.ABC.345/01DE-35"}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.guardado);
    ClienteModel c(QStringLiteral("Maria Souza"));
    c.id = QStringLiteral("cli-maria");
    c.cpfCnpj = QString::fromLatin1(caso.guardado);
    // The details are built by a static method, so the text can be checked before the form has a
    // customer.
    EXPECT_TRUE(ContaReceberFormPage::detalhesCliente(c).contains(QLatin1String(caso.mostrado)))
        << ContaReceberFormPage::detalhesCliente(c).toStdString();
    form->escolherCliente(c);
    QStringList textos;
    // Gathered again after each choice, so the second round sees the labels as they stand for the
    // second document.
    for (const QLabel* l : form->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.contains(QLatin1String(caso.mostrado))) << textos.join(QLatin1Char('|')).toStdString();
    // Compares whole labels: the bare document may not stand alone in any of them.
    EXPECT_FALSE(textos.contains(QLatin1String(caso.guardado)));
  }
}
