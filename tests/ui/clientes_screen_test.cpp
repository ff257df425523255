// The customers screen, its form with the postal-code and CNPJ look-ups, removal and
// inactivation, and the customer picker, on a real SQLite file; screenshots of the
// screen and the form are written beside the build.
#include "screens/clientes/clientes_screen.h"
#include "core/database/escopo_de_operacao.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "doubles/cep_test_server.h"
#include "enter_pelos_campos.h"
#include "providers/cliente_provider.h"
#include "screens/clientes/cliente_form_page.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/pdv/dialogs/identificacao_nfce_dialog.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/clientes/clientes_repositorio.h"
#include "test_paths.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_form_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

QWidget* popupAberto() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("BlurredPopup") && w->isVisible()) return w;
  return nullptr;
}

QString textoPopup() {
  QWidget* p = popupAberto();
  if (!p) return {};
  auto texto = [p](const char* n) {
    auto* l = p->findChild<QLabel*>(QString::fromLatin1(n));
    return l ? l->text() : QString();
  };
  return texto("popupTitulo") + QStringLiteral(" | ") + texto("popupMensagem");
}

void fecharPopupsClientes() {
  while (QWidget* p = popupAberto()) {
    qobject_cast<QDialog*>(p)->reject();
    QTest::qWait(5);
  }
}

QWidget* topoVisivel(const char* nome) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(nome) && w->isVisible()) return w;
  return nullptr;
}

template <typename F>
bool esperar(F cond, int ms = 5000) {
  for (int i = 0; i < ms / 10 && !cond(); ++i) QTest::qWait(10);
  return cond();
}

class ClientesScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db = DatabaseHelper::instance().database();
    ClientePadraoService::instance().limparCache();
    provider_ = std::make_unique<ClienteProvider>(std::make_unique<ClienteRepository>(novoClienteRepository(db)));
    cep_.addCep(QStringLiteral("01310100"),
                {QStringLiteral("Avenida Paulista"), QStringLiteral("Bela Vista"), QStringLiteral("São Paulo"),
                 QStringLiteral("SP"), QStringLiteral("3550308")});
    cep_.start();
  }
  void TearDown() override {
    fecharPopupsClientes();
    // what the screen wrote reaches the other terminals
    if (guarda_) EXPECT_EQ(guarda_->semEntrada(), QStringList());
    guarda_.reset();
    screen_.reset();
    provider_.reset();
    db.reset();
    cep_.stop();
    DatabaseHelper::instance().close();
  }

  ClientesDependencias deps() {
    ClientesDependencias d;
    d.clientes = provider_.get();
    const QString base = cep_.baseUrl();
    d.cepBaseUrl = [base] { return base; };
    d.consultarCnpj = [](const QString&) -> ReceitaWsEmpresa {
      throw AppException(QStringLiteral("Consulta de CNPJ indisponível."));
    };
    d.onVoltar = [this] { ++voltas_; };
    return d;
  }

  ClientesScreen& abrir() {
    // the rows each test seeded are before it; the screen's writes after it
    guarda_.reset();
    if (auto s = std::dynamic_pointer_cast<SqliteDatabase>(db)) guarda_ = std::make_unique<GuardaOutbox>(s);
    screen_ = std::make_unique<ClientesScreen>(deps());
    screen_->resize(1366, 800);
    screen_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
    EXPECT_TRUE(esperar([this] { return !provider_->clientesCarregados().isEmpty(); }));
    return *screen_;
  }

  QString inserir(const QString& nome, const QVariantMap& extra = {}) {
    ClienteModel c(nome);
    QVariantMap row = c.toMap();
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) row.insert(it.key(), it.value());
    const auto preparo = preparoDoTeste();
    db->insert(QStringLiteral("clientes"), row);
    return row.value("id").toString();
  }

  // The company this shop is: in Belém, Pará.
  void lojaEmBelem() {
    const auto preparo = preparoDoTeste();
    db->execute(QStringLiteral("DELETE FROM empresa"));
    db->execute(QStringLiteral(
        "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, cidade, criado_em, atualizado_em) "
        "VALUES ('emp-belem', '11222333000181', 'Loja Belém', '1', 'PA', '15', 'Belém', '2026-01-01T00:00:00', "
        "'2026-01-01T00:00:00')"));
  }
  qint64 contar(const QString& sql) { return db->firstIntValue(sql).value_or(-1); }

  void digitar(AppTextField* f, const QString& texto) {
    f->input()->setFocus();
    f->input()->selectAll();
    QTest::keyClick(f->input(), Qt::Key_Backspace);
    QTest::keyClicks(f->input(), texto);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
  std::unique_ptr<ClienteProvider> provider_;
  std::unique_ptr<ClientesScreen> screen_;
  std::unique_ptr<GuardaOutbox> guarda_;
  CepTestServer cep_;
  int voltas_ = 0;
  AppliedTheme theme_;
};

TEST_F(ClientesScreenTest, ListFiltersTotalsAndExport) {
  const QString ana = inserir("Ana Beatriz Souza", {{"cpf_cnpj", "52998224725"},
                                                    {"telefone", "1133334444"},
                                                    {"celular", ""},
                                                    {"cidade_nome", "Campinas"},
                                                    {"estado_sigla", "SP"},
                                                    {"email", "ana@exemplo.com.br"},
                                                    {"limite_credito_centavos", 150000}});
  inserir("Mercado Bom Preço Ltda", {{"cpf_cnpj", "11222333000181"},
                                     {"tipo_pessoa", "PJ"},
                                     {"celular", "91988887777"},
                                     {"cidade_nome", "Belém"},
                                     {"estado_sigla", "PA"},
                                     {"limite_credito_centavos", 500000}});
  inserir("Carlos Eduardo Lima", {{"cidade_nome", "Goiânia"}, {"estado_sigla", "GO"}});
  {
    const auto preparo = preparoDoTeste();
    db->insert(QStringLiteral("contas_receber"), {{"id", "t1"},
                                                  {"descricao", "Venda"},
                                                  {"cliente_id", ana},
                                                  {"valor_centavos", 12000},
                                                  {"status", "PENDENTE"},
                                                  {"data_emissao", "2026-01-01"},
                                                  {"data_vencimento", "2026-01-10"},
                                                  {"criado_em", "2026-01-01"}});
  }
  ClientesScreen& s = abrir();
  ASSERT_TRUE(esperar([this] { return !provider_->resumosCredito().isEmpty(); }));
  QTest::qWait(50);
  EXPECT_EQ(s.filtrados().size(), 4);
  EXPECT_TRUE(s.filtrados().first().isPadrao);
  const auto t = s.totais();
  EXPECT_EQ(t.total, 4);
  EXPECT_EQ(t.comPendencias, 1);
  EXPECT_EQ(t.emAbertoCentavos, 12000);
  EXPECT_EQ(s.tabela()->model()->cellText(1, 3), QStringLiteral("(11) 3333-4444"));
  EXPECT_FALSE(s.limparFiltrosVisivel());

  s.setBusca(QStringLiteral("529.982"));  // documents are stored as digits
  EXPECT_TRUE(s.filtrados().isEmpty());
  // a search that finds nothing says so, not that the register is empty
  EXPECT_EQ(s.tabela()->emptyTitle(), QStringLiteral("Nenhum resultado para a busca"));
  s.setBusca(QStringLiteral("52998"));
  EXPECT_EQ(s.filtrados().size(), 1);
  s.setBusca(QStringLiteral("33334444"));  // the phone stands in for an empty mobile
  ASSERT_EQ(s.filtrados().size(), 1);
  EXPECT_EQ(s.exportacao().linhas.first().at(2), QStringLiteral("1133334444"));
  s.setBusca({});
  EXPECT_EQ(s.tabela()->emptyTitle(), QStringLiteral("Nenhum cliente cadastrado"));
  s.setFiltroStatus(QStringLiteral("ATIVOS"));
  EXPECT_TRUE(s.limparFiltrosVisivel());
  s.setBusca(QStringLiteral("BELEM"));  // accents and case aside
  EXPECT_EQ(s.exportacao().linhas.size(), 1);
  s.setBusca(QStringLiteral("belém"));
  const auto e = s.exportacao();
  ASSERT_EQ(e.linhas.size(), 1);
  EXPECT_EQ(e.totais.first().second, QStringLiteral("1"));
  // the export opens the print and export dialog with the filtered listing
  s.exportar();
  ModalImpressaoExportacao* modal = nullptr;
  QTRY_VERIFY((modal = s.window()->findChild<ModalImpressaoExportacao*>()) != nullptr);
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->documento().titulo, QStringLiteral("Listagem de Clientes"));
  EXPECT_EQ(modal->documento().nomeArquivo, QStringLiteral("clientes"));
  EXPECT_EQ(modal->documento().linhas, e.linhas);
  EXPECT_EQ(modal->opcaoSelecionada(), TipoOpcaoImpressao::pdf);
  modal->close();
  QTest::qWait(20);
  s.setFiltroStatus(QStringLiteral("TODOS"));
  s.setBusca({});

  // the global credit view keeps its totals whatever the filter
  AppDialog* credito = s.abrirConsultaCredito();
  ASSERT_NE(credito, nullptr);
  QTest::qWait(100);
  auto textos = [credito] {
    QStringList t;
    for (QLabel* l : credito->findChildren<QLabel*>())
      if (l->isVisibleTo(credito)) t << l->text();
    return t;
  };
  EXPECT_TRUE(textos().contains(QStringLiteral("R$ 6.380,00")));
  EXPECT_TRUE(textos().contains(QStringLiteral("Disponível: R$ 5.000,00")));
  credito->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("clientes_credito.png"));
  auto* filtro = credito->findChild<AppSearchField*>(QStringLiteral("filtroCredito"));
  ASSERT_NE(filtro, nullptr);
  QTest::keyClicks(filtro->input(), QStringLiteral("ana"));
  QTest::qWait(50);
  EXPECT_TRUE(textos().contains(QStringLiteral("R$ 6.380,00")));  // totals whatever the filter
  EXPECT_FALSE(textos().contains(QStringLiteral("Disponível: R$ 5.000,00")));
  credito->reject();
  QTest::qWait(50);

  EXPECT_TRUE(s.grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("clientes_screen.png")));
}

TEST_F(ClientesScreenTest, NewCustomerWithPostalLookupAndRefusals) {
  lojaEmBelem();
  ClientesScreen& s = abrir();
  s.abrirFormulario(std::nullopt);
  ClienteFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  QTest::qWait(50);

  // a blank name is refused and nothing is written
  const qint64 antes = db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM clientes")).value_or(0);
  digitar(f->campo("nome"), QStringLiteral("   "));
  f->salvar();
  EXPECT_EQ(textoPopup(), QStringLiteral("Campo Obrigatório | Informe o Nome ou Razão Social do cliente."));
  fecharPopupsClientes();
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM clientes")).value_or(0), antes);

  // typing the eighth digit of a known postal code fills street and district
  digitar(f->campo("cep"), QStringLiteral("01310100"));
  ASSERT_TRUE(esperar([f] {
    return !f->buscandoCep() && f->campo("rua") && f->campo("rua")->text() == QStringLiteral("Avenida Paulista");
  }));
  EXPECT_EQ(f->campo("bairro")->text(), QStringLiteral("Bela Vista"));
  // an unknown one changes nothing and shows nothing
  digitar(f->campo("cep"), QStringLiteral("99999999"));
  QTest::qWait(300);
  EXPECT_EQ(f->campo("rua")->text(), QStringLiteral("Avenida Paulista"));
  EXPECT_EQ(popupAberto(), nullptr);

  digitar(f->campo("nome"), QStringLiteral("Joana Prado"));
  digitar(f->campo("doc"), QStringLiteral("52998224725"));
  digitar(f->campo("tel"), QStringLiteral("5511987654321"));
  QTest::qWait(50);
  EXPECT_TRUE(f->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("cliente_form.png")));
  if (auto* rolagem = f->findChild<QScrollArea*>()) {
    rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum() / 2);
    QTest::qWait(30);
    EXPECT_TRUE(f->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("cliente_form_endereco.png")));
  }
  f->salvar();
  EXPECT_EQ(voltas_, 0);  // the form returns to the list, not the screen
  EXPECT_FALSE(s.mostrandoFormulario());
  const DbRows rows = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE nome = 'Joana Prado'"));
  ASSERT_EQ(rows.size(), 1);
  const DbRow& r = rows.first();
  EXPECT_EQ(r.value("cpf_cnpj").toString(), QStringLiteral("52998224725"));
  // the postal code's state and city, over the store's
  EXPECT_EQ(r.value("estado_sigla").toString(), QStringLiteral("SP"));
  EXPECT_EQ(r.value("cidade_nome").toString(), QStringLiteral("São Paulo"));
  EXPECT_EQ(r.value("indicador_ie").toString(), QStringLiteral("9"));
  EXPECT_EQ(r.value("tipo_pessoa").toString(), QStringLiteral("PF"));
  EXPECT_EQ(r.value("limite_credito_centavos").toInt(), 0);
  EXPECT_EQ(r.value("ativo").toInt(), 1);
  fecharPopupsClientes();
}

TEST_F(ClientesScreenTest, EditKeepsIdentityAndCnpjFailureWarns) {
  inserir("Loja Antiga", {{"id", "c-7"},
                          {"sync_id", "s-7"},
                          {"codigo", "C0042"},
                          {"version", 7},
                          {"criado_em", "2023-05-01T10:00:00.000Z"}});
  ClientesScreen& s = abrir();
  const auto c = provider_->repository().getClienteById(QStringLiteral("c-7"));
  ASSERT_TRUE(c.has_value());
  s.abrirFormulario(*c);
  ClienteFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);

  // the CNPJ look-up fails: the warning under the field, no window over what is typed next,
  // and what was typed stays
  f->setTipoPessoa(QStringLiteral("PJ"));
  QTest::qWait(50);
  digitar(f->campo("doc"), QStringLiteral("11222333000181"));
  const QString aviso = QStringLiteral("Não foi possível consultar os dados do CNPJ: Consulta de CNPJ indisponível.");
  auto avisado = [f, &aviso] {
    for (auto* l : f->campo("doc")->findChildren<QLabel*>())
      if (l->isVisibleTo(f) && l->text() == aviso) return true;
    return false;
  };
  ASSERT_TRUE(esperar(avisado));
  EXPECT_EQ(popupAberto(), nullptr);
  EXPECT_EQ(f->campo("doc")->text(), QStringLiteral("11.222.333/0001-81"));

  digitar(f->campo("nome"), QStringLiteral("Loja Nova"));
  auto* limite = f->findChild<AppCurrencyField*>();
  ASSERT_NE(limite, nullptr);
  limite->setText(QStringLiteral("1.500,75"));
  f->salvar();
  const DbRow r = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE id = 'c-7'")).first();
  EXPECT_EQ(r.value("nome").toString(), QStringLiteral("Loja Nova"));
  EXPECT_EQ(r.value("version").toInt(), 8);
  EXPECT_EQ(r.value("codigo").toString(), QStringLiteral("C0042"));
  EXPECT_EQ(r.value("criado_em").toString(), QStringLiteral("2023-05-01T10:00:00.000Z"));
  EXPECT_EQ(r.value("limite_credito_centavos").toLongLong(), 150075);
  ASSERT_TRUE(guarda_);
  EXPECT_GT(guarda_->escritasVistas(), 0);  // the save was watched: its entry is checked at the end
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT base_version FROM sync_outbox WHERE entity_id = 's-7' AND "
                                             "operation = 'UPDATE'"))
                .value_or(0),
            7);
  fecharPopupsClientes();
}

TEST_F(ClientesScreenTest, HistoryRefusesDeletionAndOffersInactivation) {
  const QString id = inserir("Cliente com Venda", {{"cpf_cnpj", "52998224725"}});
  {
    // a set-up, not a user's act
    const EscopoDeOperacao preparoFk = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  }
  {
    const auto preparo = preparoDoTeste();
    db->rawInsert(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                                 "cliente_id, status) VALUES ('v1', '1', '2026-01-01', 100, 100, ?, "
                                 "'CANCELADA')"),
                  {id});
  }
  ClientesScreen& s = abrir();
  s.abrirFormulario(provider_->repository().getClienteById(id));
  ClienteFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  f->excluir();
  QWidget* dlg = topoVisivel("dialogoInativarCliente");
  ASSERT_NE(dlg, nullptr);
  auto* motivo = dlg->findChild<QLabel*>(QStringLiteral("motivoRecusa"));
  ASSERT_NE(motivo, nullptr);
  EXPECT_EQ(motivo->text(), QStringLiteral("Cliente possui movimentações históricas"));
  bool achou = false;
  for (QLabel* l : dlg->findChildren<QLabel*>())
    achou = achou || l->text().endsWith(QStringLiteral("1 venda(s) registrada(s)"));
  EXPECT_TRUE(achou);
  AppButton* inativar = nullptr;
  for (AppButton* b : dlg->findChildren<AppButton*>())
    if (b->label() == QStringLiteral("Inativar Cliente")) inativar = b;
  ASSERT_NE(inativar, nullptr);
  QTest::mouseClick(inativar, Qt::LeftButton);
  QTest::qWait(50);
  const DbRow r =
      db->rawQuery(QStringLiteral("SELECT ativo, version, deletado_em FROM clientes WHERE id = ?"), {id}).first();
  EXPECT_EQ(r.value("ativo").toInt(), 0);
  EXPECT_EQ(r.value("version").toInt(), 2);
  EXPECT_TRUE(r.value("deletado_em").isNull());
  EXPECT_FALSE(s.mostrandoFormulario());
  fecharPopupsClientes();

  // the default customer opens read-only: the notice, no save, Ctrl+S does nothing
  s.abrirFormulario(provider_->clientesCarregados().first());
  ClienteFormPage* padrao = s.formulario();
  ASSERT_NE(padrao, nullptr);
  EXPECT_TRUE(padrao->ePadrao());
  EXPECT_NE(padrao->findChild<QLabel*>(QStringLiteral("avisoClientePadraoTexto")), nullptr);
  EXPECT_FALSE(padrao->rodape()->hasSave());
  EXPECT_EQ(padrao->rodape()->saveButton(), nullptr);
}

// The picker lists the customers as stored when it opens: one registered after the list was
// read (or with no list read at all, the counter opened straight from the login) is found.
TEST_F(ClientesScreenTest, ThePickerFindsACustomerRegisteredAfterTheListWasRead) {
  lojaEmBelem();
  inserir("Maria Souza", {{"cpf_cnpj", "52998224725"}});
  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  auto* m = new ModalSelecaoClientePDV(&janela, provider_.get(), [](const std::optional<ClienteModel>&) {});
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
  QTest::keyClicks(m->busca()->input(), QStringLiteral("maria"));
  // the search waits for the typing to pause
  (void)QTest::qWaitFor([&] { return m->visiveis().size() < 2; }, 3000);
  ASSERT_EQ(m->visiveis().size(), 1);
  EXPECT_EQ(m->visiveis().first().nome, QStringLiteral("Maria Souza"));
  m->reject();

  inserir("Mariana Lima");
  auto* outro = new ModalSelecaoClientePDV(&janela, provider_.get(), [](const std::optional<ClienteModel>&) {});
  outro->setAttribute(Qt::WA_DeleteOnClose);
  outro->openOver();
  QTest::keyClicks(outro->busca()->input(), QStringLiteral("maria"));
  (void)QTest::qWaitFor([&] { return outro->visiveis().size() < 3; }, 3000);
  EXPECT_EQ(outro->visiveis().size(), 2);
  outro->reject();
}

TEST_F(ClientesScreenTest, PickerFiltersChoosesAndRegistersQuickly) {
  lojaEmBelem();
  inserir("Maria da Silva", {{"cpf_cnpj", "12345678909"}, {"email", "maria@x.com"}});
  inserir("José Santos", {{"celular", "11945678900"}});
  provider_->carregarClientes();

  const auto todos = provider_->clientesCarregados();
  EXPECT_EQ(ModalSelecaoClientePDV::filtrar(todos, QStringLiteral("456.789")).size(), 2);
  EXPECT_EQ(ModalSelecaoClientePDV::filtrar(todos, QStringLiteral("maria@")).size(), 1);
  EXPECT_TRUE(ModalSelecaoClientePDV::filtrar(todos, QStringLiteral("xyz")).isEmpty());
  // as the counter's product search: accents, case and word order aside
  EXPECT_EQ(ModalSelecaoClientePDV::filtrar(todos, QStringLiteral("jose")).size(), 1);
  EXPECT_EQ(ModalSelecaoClientePDV::filtrar(todos, QStringLiteral("silva maria")).size(), 1);
  struct Caso {
    const char* nome;
    const char* iniciais;
  };
  for (const Caso& c :
       {Caso{"", "CL"}, Caso{"Maria da Silva", "MS"}, Caso{"Mercado Ltda", "ME"}, Caso{"da de", "DD"}, Caso{"X", "X"}})
    EXPECT_EQ(ModalSelecaoClientePDV::obterIniciais(QString::fromUtf8(c.nome)), QLatin1String(c.iniciais)) << c.nome;

  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  std::optional<ClienteModel> escolhido;
  int respostas = 0;
  auto* m = new ModalSelecaoClientePDV(&janela, provider_.get(), [&](const std::optional<ClienteModel>& c) {
    escolhido = c;
    ++respostas;
  });
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
  QTest::qWait(50);
  m->mover(1);
  EXPECT_EQ(m->destacado(), 1);
  QTest::qWait(30);
  m->card()->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("clientes_seletor.png"));
  m->mover(-1);
  m->mover(-1);  // already on the first row
  EXPECT_EQ(m->destacado(), 0);
  QTest::keyClick(m->busca()->input(), Qt::Key_Return);
  ASSERT_EQ(respostas, 1);
  ASSERT_TRUE(escolhido.has_value());
  EXPECT_TRUE(escolhido->isPadrao);

  // a window shorter than the picker: the card shrinks inside it and its list scrolls
  {
    QWidget baixa;
    baixa.resize(1366, 560);
    baixa.show();
    auto* curta = new ModalSelecaoClientePDV(&baixa, provider_.get(), [](const std::optional<ClienteModel>&) {});
    curta->setAttribute(Qt::WA_DeleteOnClose);
    curta->openOver();
    QTest::qWait(30);
    EXPECT_TRUE(curta->rect().contains(curta->card()->geometry()))
        << curta->card()->height() << " px em " << curta->height();
    curta->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("clientes_seletor_baixo.png"));
    curta->reject();
  }

  // closed without a choice (Escape on the empty search, the barrier, the close button)
  auto* m3 = new ModalSelecaoClientePDV(&janela, provider_.get(), [&](const std::optional<ClienteModel>& c) {
    escolhido = c;
    ++respostas;
  });
  m3->setAttribute(Qt::WA_DeleteOnClose);
  m3->openOver();
  QTest::qWait(30);
  m3->reject();
  ASSERT_EQ(respostas, 2);
  EXPECT_FALSE(escolhido.has_value());

  // quick registration from a search of 14 digits: a company, saved and handed back
  auto* m2 = new ModalSelecaoClientePDV(&janela, provider_.get(), [&](const std::optional<ClienteModel>& c) {
    escolhido = c;
    ++respostas;
  });
  m2->setAttribute(Qt::WA_DeleteOnClose);
  m2->openOver();
  m2->busca()->setText(QStringLiteral("11222333000181"));
  m2->setTermo(QStringLiteral("11222333000181"));
  CadastroRapidoClienteDialog* q = m2->abrirNovoCliente();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->tipoPessoa(), QStringLiteral("PJ"));
  EXPECT_EQ(q->campo("doc")->text(), QStringLiteral("11.222.333/0001-81"));
  QTest::qWait(30);
  q->card()->grab().save(QDir(QStringLiteral(BALCORA_BINARY_DIR)).filePath("clientes_cadastro_rapido.png"));
  q->salvar();
  EXPECT_EQ(textoPopup(), QStringLiteral("Campo Obrigatório | Por favor, informe o Nome ou Razão Social do cliente."));
  fecharPopupsClientes();
  digitar(q->campo("nome"), QStringLiteral("Distribuidora Norte"));
  q->campo("limite")->setText(QStringLiteral("12,50"));
  q->salvar();
  QTest::qWait(50);
  ASSERT_EQ(respostas, 3);
  ASSERT_TRUE(escolhido.has_value());
  EXPECT_EQ(escolhido->nome, QStringLiteral("Distribuidora Norte"));
  const DbRow r = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE nome = 'Distribuidora Norte'")).first();
  EXPECT_EQ(r.value("tipo_pessoa").toString(), QStringLiteral("PJ"));
  // no address typed: none stored, the company's place is not the customer's
  EXPECT_TRUE(r.value("estado_sigla").toString().isEmpty()) << r.value("estado_sigla").toString().toStdString();
  EXPECT_TRUE(r.value("cidade_nome").toString().isEmpty()) << r.value("cidade_nome").toString().toStdString();
  EXPECT_EQ(r.value("limite_credito_centavos").toInt(), 1250);
  fecharPopupsClientes();
}

TEST_F(ClientesScreenTest, StateAndMunicipalityRowStaysConsistent) {
  std::optional<QString> uf;
  std::optional<QString> cidade;
  int chamadas = 0;
  CidadeEstadoRow::Options o;
  o.uf = QStringLiteral("sp");
  o.cidade = QStringLiteral("Campinas");
  o.onChanged = [&](const std::optional<QString>& u, const std::optional<QString>& c) {
    uf = u;
    cidade = c;
    ++chamadas;
  };
  CidadeEstadoRow row(o);
  EXPECT_EQ(row.estado()->siglaMostrada(), QStringLiteral("SP"));
  row.escolherEstado(QStringLiteral("RJ"));  // another state clears the municipality
  EXPECT_EQ(uf.value_or(""), QStringLiteral("RJ"));
  EXPECT_FALSE(cidade.has_value());
  EXPECT_EQ(row.cidade()->textoMostrado(), QStringLiteral("Selecionar Cidade de RJ..."));

  CidadeEstadoRow::Options semEstado;
  semEstado.cidade = QStringLiteral("Campinas");
  semEstado.onChanged = o.onChanged;
  CidadeEstadoRow row2(semEstado);
  EXPECT_EQ(row2.estado()->siglaMostrada(), QString());
  row2.escolherEstado(QStringLiteral("SP"));
  EXPECT_EQ(cidade.value_or(""), QStringLiteral("Campinas"));

  QWidget janela;
  janela.resize(900, 700);
  janela.show();
  auto* campo = new CidadeSelectField(
      QStringLiteral("Campinas"), QStringLiteral("sp"), buscaCidadesPadrao(),
      [&](const CidadeModel& c) { cidade = c.nome; }, &janela);
  BuscaCidadeDialog* d = campo->abrirBusca();
  ASSERT_NE(d, nullptr);
  ASSERT_FALSE(d->resultados().isEmpty());
  EXPECT_EQ(d->resultados().first().estadoSigla, QStringLiteral("SP"));
  EXPECT_EQ(d->resultados().size(), 50);  // at most 50 rows from the tables
  QTest::keyClicks(d->campoBusca()->input(), QStringLiteral("campinas"));
  QTest::qWait(20);
  int campinas = -1;
  for (int i = 0; i < d->resultados().size(); ++i)
    if (d->resultados().at(i).nome == QStringLiteral("Campinas")) campinas = i;
  ASSERT_GE(campinas, 0);
  EXPECT_TRUE(d->eAtual(d->resultados().at(campinas)));
  d->definirFiltro(std::nullopt);
  EXPECT_GT(d->resultados().size(), 0);
  const QString primeiro = d->resultados().first().nome;
  d->escolher(0);
  EXPECT_EQ(cidade.value_or(""), primeiro);
}

// The municipality is chosen by keyboard like the fields beside it: Tab reaches the box, Enter on
// the empty box goes on (no city taken from the table), Space opens the search, the arrows mark a
// row and Enter takes it.
TEST_F(ClientesScreenTest, MunicipalityChosenByKeyboard) {
  std::optional<QString> cidade;
  std::optional<qint64> codigo;
  CidadeEstadoRow::Options o;
  o.uf = QStringLiteral("SP");
  o.onChanged = [&](const std::optional<QString>&, const std::optional<QString>& c) { cidade = c; };
  o.onCidadeEscolhida = [&](const CidadeModel& c) { codigo = c.codigoIbge; };
  QWidget janela;
  janela.resize(900, 700);
  auto* v = new QVBoxLayout(&janela);
  auto* antes = new QLineEdit(&janela);
  v->addWidget(antes);
  auto* row = new CidadeEstadoRow(o, &janela);
  v->addWidget(row);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  antes->setFocus();
  for (int i = 0; i < 4 && QApplication::focusWidget() != row->cidade(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), row->cidade());
  // its box shows the focus as the fields beside it do; a second ring round the box and its
  // caption would cross the caption's text
  QTest::qWait(20);
  for (auto* anel : row->cidade()->findChildren<QWidget*>(QStringLiteral("appAnelDeFoco")))
    EXPECT_FALSE(anel->isVisible()) << "a ring drawn over the field's own";
  QTest::keyClick(row->cidade(), Qt::Key_Return);
  EXPECT_EQ(janela.findChild<BuscaCidadeDialog*>(), nullptr);
  EXPECT_NE(QApplication::focusWidget(), row->cidade());
  row->cidade()->setFocus(Qt::BacktabFocusReason);
  QTest::keyClick(row->cidade(), Qt::Key_Space);
  auto* d = janela.findChild<BuscaCidadeDialog*>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->marcada(), -1) << "nothing typed, no row moved to";
  QTest::keyClicks(d->campoBusca()->input(), QStringLiteral("paulo"));
  ASSERT_GE(d->resultados().size(), 2);
  int alvo = -1;
  for (int i = 0; i < d->resultados().size(); ++i)
    if (d->resultados().at(i).nome == QStringLiteral("São Paulo")) alvo = i;
  ASSERT_GE(alvo, 0);
  EXPECT_EQ(d->marcada(), 0);
  QTest::keyClick(d->campoBusca()->input(), Qt::Key_Up);  // stays on the first
  EXPECT_EQ(d->marcada(), 0);
  for (int i = 0; i < alvo; ++i) QTest::keyClick(d->campoBusca()->input(), Qt::Key_Down);
  EXPECT_EQ(d->marcada(), alvo);
  QTest::keyClick(d->campoBusca()->input(), Qt::Key_Return);
  EXPECT_EQ(cidade.value_or(QString()), QStringLiteral("São Paulo"));
  EXPECT_EQ(codigo.value_or(0), 3550308);
  EXPECT_EQ(row->cidade()->textoMostrado(), QStringLiteral("São Paulo"));
}

// A name typed on the municipality's box at once, as a user types on a form: every letter reaches
// the search (none lost, a space neither), Enter takes the row shown and the keys go on to the
// next field, so the next Enter or text is the street's, not the search opened again.
TEST_F(ClientesScreenTest, MunicipalityTypedOnItsBoxIsSearchedAndTheKeysGoOn) {
  std::optional<QString> cidade;
  CidadeEstadoRow::Options o;
  o.uf = QStringLiteral("SP");
  o.onChanged = [&](const std::optional<QString>&, const std::optional<QString>& c) { cidade = c; };
  QWidget janela;
  janela.resize(900, 700);
  auto* v = new QVBoxLayout(&janela);
  auto* row = new CidadeEstadoRow(o, &janela);
  v->addWidget(row);
  auto* rua = new QLineEdit(&janela);
  v->addWidget(rua);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  row->cidade()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), row->cidade());
  const QString nome = QStringLiteral("Rio Claro");
  for (const QChar c : nome) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  auto* d = janela.findChild<BuscaCidadeDialog*>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(janela.findChildren<BuscaCidadeDialog*>().size(), 1);  // one search, not one per letter
  // the letters typed before the search held the focus reach it in order
  EXPECT_TRUE(QTest::qWaitFor([&] { return d->campoBusca()->text() == nome; }, 2000))
      << d->campoBusca()->text().toStdString();
  ASSERT_FALSE(d->resultados().isEmpty());
  EXPECT_EQ(d->resultados().first().nome, QStringLiteral("Rio Claro"));
  QTest::keyClick(d->campoBusca()->input(), Qt::Key_Return);
  EXPECT_EQ(cidade.value_or(QString()), QStringLiteral("Rio Claro"));
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == rua; }, 1000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada");
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rua Um"));
  EXPECT_EQ(rua->text(), QStringLiteral("Rua Um"));
  EXPECT_EQ(janela.findChildren<BuscaCidadeDialog*>().size(), 0);
}

}  // namespace

// What the counter's "CPF na Nota" refuses is refused by the register too: the form, the
// quick registration and the repository under them, naming the field.
TEST_F(ClientesScreenTest, DocumentsTheCounterRefusesAreRefusedByTheRegisterAndItsRepository) {
  const char* ruins[] = {
      "123.456.789-00",      // wrong check digits
      "529.982.247-2A",      // a letter in a CPF
      "12.345.678/0001-9",   // a CNPJ of 13 characters
      "11.222.333/0001-82",  // wrong check digits
      "12.ABC.345/0001-01",  // letters kept, wrong check digits
      "529.982.247-25#",     // a mark that is no part of a document
  };
  ClienteRepository repo(novoClienteRepository(db));
  for (const char* ruim : ruins) {
    const QString doc = QString::fromUtf8(ruim);
    // the counter refuses the same (it drops marks before reading, so the last one is its to clean)
    if (!doc.endsWith(QLatin1Char('#'))) {
      EXPECT_FALSE(IdentificacaoNfceDialog::validar(doc).isEmpty()) << ruim;
    }
    EXPECT_FALSE(MaskUtils::erroCpfCnpj(doc).isEmpty()) << ruim;
    ClienteModel c(QStringLiteral("Documento Ruim"));
    c.cpfCnpj = doc;
    const auto preparo = preparoDoTeste();
    try {
      repo.insert(c);
      ADD_FAILURE() << "aceito: " << ruim;
    } catch (const AppException& e) {
      EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("CPF/CNPJ do cliente"))) << e.mensagem().toStdString();
    }
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Documento Ruim'")), 0);
  for (const char* bom : {"529.982.247-25", "11.222.333/0001-81", "12.ABC.345/0001-88", "12abc345000188"}) {
    ClienteModel c(QStringLiteral("Documento Bom"));
    c.cpfCnpj = QString::fromUtf8(bom);
    {
      const auto preparo = preparoDoTeste();
      EXPECT_NO_THROW(repo.insert(c)) << bom;
    }
  }
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Documento Bom'")), 4);
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE cpf_cnpj = '12ABC345000188'")), 2);

  // the form: refused with the field named, nothing written; corrected, saved
  ClientesScreen& s = abrir();
  s.abrirFormulario(std::nullopt);
  ClienteFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  digitar(f->campo("nome"), QStringLiteral("Pedro Nota"));
  digitar(f->campo("doc"), QStringLiteral("12345678900"));
  f->salvar();
  EXPECT_TRUE(textoPopup().startsWith(QStringLiteral("Documento Inválido | CPF inválido")))
      << textoPopup().toStdString();
  fecharPopupsClientes();
  EXPECT_TRUE(s.mostrandoFormulario());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Pedro Nota'")), 0);
  digitar(f->campo("doc"), QStringLiteral("52998224725"));
  f->salvar();
  EXPECT_EQ(
      contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Pedro Nota' AND cpf_cnpj = '52998224725'")),
      1);
  fecharPopupsClientes();

  // the quick registration at the counter
  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  auto* q = new CadastroRapidoClienteDialog(&janela, provider_.get(), QStringLiteral("12345678900"), {}, {});
  q->setAttribute(Qt::WA_DeleteOnClose);
  q->openOver();
  digitar(q->campo("nome"), QStringLiteral("Rapido Ruim"));
  q->salvar();
  EXPECT_TRUE(textoPopup().startsWith(QStringLiteral("Documento Inválido | CPF inválido")))
      << textoPopup().toStdString();
  fecharPopupsClientes();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Rapido Ruim'")), 0);
  q->reject();
}

// A "1 — Contribuinte ICMS" is stored only with its registration's digits: "ISENTO" is refused
// in words by the form (on the field, nothing written) and by the repository under every writer;
// a record stored so before keeps its other fields editable.
TEST_F(ClientesScreenTest, ContributorWithExemptRegistrationIsRefused) {
  ClienteRepository repo(novoClienteRepository(db));
  const struct {
    const char* indicador;
    const char* ie;  // none: no registration
    bool aceito;
  } casos[] = {
      {"1", "ISENTO", false},         {"1", nullptr, false}, {"1", "  ", false},
      {"1", "110.042.490.114", true}, {"2", "ISENTO", true}, {"9", nullptr, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.indicador) + " " + (c.ie ? c.ie : "(nenhuma)"));
    ClienteModel m(QStringLiteral("Contribuinte %1").arg(QString::fromLatin1(c.ie ? c.ie : "nada")));
    m.indicadorIe = QString::fromLatin1(c.indicador);
    if (c.ie) m.rgIe = QString::fromLatin1(c.ie);
    const auto preparo = preparoDoTeste();
    try {
      repo.insert(m);
      EXPECT_TRUE(c.aceito);
    } catch (const AppException& e) {
      EXPECT_FALSE(c.aceito);
      EXPECT_TRUE(
          e.mensagem().startsWith(QStringLiteral("Um cliente \"1 — Contribuinte ICMS\" precisa da sua "
                                                 "Inscrição Estadual em números")))
          << e.mensagem().toStdString();
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE id = '%1'").arg(m.id)), c.aceito ? 1 : 0);
  }
  // stored before the rule: a phone changes, the pair is judged only when it changes
  const QString antigo = inserir("Antigo Isento", {{"indicador_ie", "1"}, {"rg_ie", "ISENTO"}});
  ClienteModel lido = *repo.getClienteById(antigo);
  lido.telefone = QStringLiteral("1133334444");
  {
    const auto preparo = preparoDoTeste();
    EXPECT_NO_THROW(repo.update(lido));
  }
  lido = *repo.getClienteById(antigo);
  lido.rgIe = QStringLiteral("ISENTA");
  {
    const auto preparo = preparoDoTeste();
    EXPECT_THROW(repo.update(lido), AppException);
  }

  // the form, by its own controls
  ClientesScreen& s = abrir();
  s.abrirFormulario(std::nullopt);
  ClienteFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  digitar(f->campo("nome"), QStringLiteral("Mercadinho Isento"));
  digitar(f->campo("rgIe"), QStringLiteral("ISENTO"));
  QComboBox* indicador = nullptr;
  for (auto* cb : f->findChildren<QComboBox*>())
    if (cb->findText(QStringLiteral("1 — Contribuinte ICMS")) >= 0) indicador = cb;
  ASSERT_NE(indicador, nullptr);
  indicador->setCurrentIndex(indicador->findText(QStringLiteral("1 — Contribuinte ICMS")));
  emit indicador->activated(indicador->currentIndex());
  f->salvar();
  EXPECT_TRUE(textoPopup().startsWith(QStringLiteral("Inscrição Estadual | Um cliente \"1 — Contribuinte ICMS\"")))
      << textoPopup().toStdString();
  fecharPopupsClientes();
  EXPECT_TRUE(s.mostrandoFormulario());
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Mercadinho Isento'")), 0);
  digitar(f->campo("rgIe"), QStringLiteral("110042490114"));
  f->salvar();
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Mercadinho Isento' AND indicador_ie = "
                                  "'1' AND rg_ie = '110042490114'")),
            1);
  fecharPopupsClientes();
}

// Enter in the quick form's last field (the credit limit) saves it: the next control is
// "Cancelar", and an Enter that moved there would have the next Enter throw the form away.
TEST_F(ClientesScreenTest, EnterInTheQuickFormsLastFieldSavesIt) {
  lojaEmBelem();
  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  std::optional<ClienteModel> feito;
  auto* q = new CadastroRapidoClienteDialog(&janela, provider_.get(), QString(), {},
                                            [&](const ClienteModel& c) { feito = c; });
  q->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<QDialog> aberto = q;
  q->openOver();
  digitar(q->campo("nome"), QStringLiteral("Mercearia do Enter"));
  QLineEdit* limite = q->campo("limite")->input();
  limite->setFocus();
  limite->selectAll();
  QTest::keyClicks(limite, QStringLiteral("2500"));
  QTest::keyClick(limite, Qt::Key_Return);
  QTest::qWait(50);
  ASSERT_TRUE(feito.has_value()) << "focus on: "
                                 << (QApplication::focusWidget()
                                         ? QApplication::focusWidget()->metaObject()->className()
                                         : "nothing");
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nome = 'Mercearia do Enter' AND "
                                  "limite_credito_centavos = 2500")),
            1);
  fecharPopupsClientes();
  if (aberto) aberto->reject();
}

// The quick form walked by Enter, each text typed at once after the Enter that reached its field:
// the keys go from field to field past the document's and the postcode's look-up buttons (an
// empty postcode too), nothing is saved before the last field, and the customer stored holds
// every field as typed.
TEST_F(ClientesScreenTest, EnterThroughTheQuickFormStoresEveryFieldAsTyped) {
  lojaEmBelem();
  // the postcode left empty, as it was when Enter on it saved the half-typed form (the look-up's
  // own filling has tests of its own)
  {
    QWidget janela;
    janela.resize(1366, 768);
    janela.show();
    std::optional<ClienteModel> feito;
    CadastroRapidoDependencias deps;
    const QString base = cep_.baseUrl();
    deps.cepBaseUrl = [base] { return base; };
    auto* q = new CadastroRapidoClienteDialog(&janela, provider_.get(), QString(), deps,
                                              [&](const ClienteModel& c) { feito = c; });
    q->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> aberto = q;
    q->openOver();
    ASSERT_TRUE(QTest::qWaitForWindowActive(q));
    const QString nome = QStringLiteral("Maria Enter");
    QHash<QString, QString> textos{{QStringLiteral("doc"), QStringLiteral("52998224725")},
                                   {QStringLiteral("rgIe"), QStringLiteral("1234567")},
                                   {QStringLiteral("nome"), nome},
                                   {QStringLiteral("cel"), QStringLiteral("91987654321")},
                                   {QStringLiteral("email"), QStringLiteral("maria@loja.com.br")},
                                   {QStringLiteral("rua"), QStringLiteral("Rua das Flores")},
                                   {QStringLiteral("num"), QStringLiteral("45")},
                                   {QStringLiteral("bairro"), QStringLiteral("Umarizal")},
                                   {QStringLiteral("comp"), QStringLiteral("Casa 2")},
                                   {QStringLiteral("limite"), QStringLiteral("15000")}};
    const QStringList chaves{QStringLiteral("doc"),  QStringLiteral("rgIe"),  QStringLiteral("nome"),
                             QStringLiteral("cel"),  QStringLiteral("email"), QStringLiteral("cep"),
                             QStringLiteral("rua"),  QStringLiteral("num"),   QStringLiteral("bairro"),
                             QStringLiteral("comp"), QStringLiteral("limite")};
    const auto chaveDe = [&](QWidget* w) -> QString {
      if (!aberto) return {};
      for (const QString& k : chaves)
        if (AppTextField* f = q->campo(k); f && f->isAncestorOf(w)) return k;
      return {};
    };
    // the form opens on its first field
    ASSERT_TRUE(QTest::qWaitFor([&] { return chaveDe(QApplication::focusWidget()) == QLatin1String("doc"); }, 1000));
    const enter_pelos_campos::Passeio p =
        enter_pelos_campos::percorrer(chaveDe, textos, [&] { return feito.has_value(); });
    ASSERT_TRUE(p.feito) << p.visitados.join(QStringLiteral(" > ")).toStdString() << " | "
                         << p.janelas.join(QStringLiteral(", ")).toStdString() << " | " << textoPopup().toStdString();
    // every field once, in order, and the save on the last
    QStringList campos;
    for (const QString& v : p.visitados)
      if (chaves.contains(v)) campos << v;
    EXPECT_EQ(campos, chaves) << p.visitados.join(QStringLiteral(" > ")).toStdString();
    EXPECT_EQ(p.visitados.last(), QStringLiteral("limite"));
    const DbRow r = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE nome = ?"), {nome}).value(0);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value("cpf_cnpj").toString(), QStringLiteral("52998224725"));
    EXPECT_EQ(r.value("rg_ie").toString(), QStringLiteral("1234567"));
    EXPECT_EQ(DocumentNormalizer::normalizeDigits(r.value("celular").toString()), QStringLiteral("91987654321"));
    EXPECT_EQ(r.value("email").toString(), QStringLiteral("maria@loja.com.br"));
    EXPECT_EQ(DocumentNormalizer::normalizeDigits(r.value("cep").toString()), QString());
    EXPECT_EQ(r.value("logradouro").toString(), QStringLiteral("Rua das Flores"));
    EXPECT_EQ(r.value("numero").toString(), QStringLiteral("45"));
    EXPECT_EQ(r.value("bairro").toString(), QStringLiteral("Umarizal"));
    EXPECT_EQ(r.value("complemento").toString(), QStringLiteral("Casa 2"));
    EXPECT_EQ(r.value("limite_credito_centavos").toLongLong(), 15000);
    fecharPopupsClientes();
    if (aberto) aberto->reject();
  }
}

// A CNPJ with letters has 8 digits: the quick form counts its canonical characters, turns to
// a company as it is typed and stores one.
TEST_F(ClientesScreenTest, TheQuickFormMakesACompanyOfALetteredCnpj) {
  lojaEmBelem();
  QWidget janela;
  janela.resize(1200, 800);
  janela.show();
  std::optional<ClienteModel> feito;
  auto* q = new CadastroRapidoClienteDialog(&janela, provider_.get(), QString(), {},
                                            [&](const ClienteModel& c) { feito = c; });
  q->setAttribute(Qt::WA_DeleteOnClose);
  q->openOver();
  EXPECT_EQ(q->tipoPessoa(), QStringLiteral("PF"));
  digitar(q->campo("doc"), QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(q->tipoPessoa(), QStringLiteral("PJ"));
  EXPECT_EQ(q->campo("doc")->text(), QStringLiteral("12.ABC.345/01DE-35"));
  digitar(q->campo("nome"), QStringLiteral("Oficina Letrada"));
  q->salvar();
  QTest::qWait(50);
  ASSERT_TRUE(feito.has_value()) << textoPopup().toStdString();
  EXPECT_EQ(feito->tipoPessoa, QStringLiteral("PJ"));
  const DbRow r = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE nome = 'Oficina Letrada'")).value(0);
  EXPECT_EQ(r.value("cpf_cnpj").toString(), QStringLiteral("12ABC34501DE35"));
  EXPECT_EQ(r.value("tipo_pessoa").toString(), QStringLiteral("PJ"));
  fecharPopupsClientes();
}

// What the form shows is what it stores: a new customer shows no place and is stored with none
// unless one is typed; a stored customer shows its own. A whole CNPJ typed turns the form to a
// company (label and look-up) as it is stored; a CPF left in a company's form turns it back
// before the save.
TEST_F(ClientesScreenTest, TheCustomerFormShowsWhatItStores) {
  lojaEmBelem();
  ClientesScreen& s = abrir();
  s.abrirFormulario(std::nullopt);
  ClienteFormPage* f = s.formulario();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->estado().estadoSigla.isEmpty());
  EXPECT_TRUE(f->estado().cidadeNome.isEmpty());
  EXPECT_TRUE(f->cidadeEstado()->estado()->siglaMostrada().isEmpty());
  EXPECT_TRUE(f->cidadeEstado()->cidade()->textoMostrado().startsWith(QStringLiteral("Selecionar")));
  digitar(f->campo(QStringLiteral("nome")), QStringLiteral("Sem Endereco"));
  f->salvar();
  fecharPopupsClientes();
  const DbRow semLugar = db->rawQuery(QStringLiteral("SELECT * FROM clientes WHERE nome = 'Sem Endereco'")).value(0);
  ASSERT_FALSE(semLugar.isEmpty());
  EXPECT_TRUE(semLugar.value("estado_sigla").toString().isEmpty());
  EXPECT_TRUE(semLugar.value("cidade_nome").toString().isEmpty());

  // a stored customer keeps its own
  ClienteModel outro(QStringLiteral("Cliente Paulista"));
  outro.estadoSigla = QStringLiteral("SP");
  outro.cidadeNome = QStringLiteral("Campinas");
  s.abrirFormulario(outro);
  EXPECT_EQ(s.formulario()->estado().estadoSigla, QStringLiteral("SP"));
  EXPECT_EQ(s.formulario()->estado().cidadeNome, QStringLiteral("Campinas"));

  const struct {
    const char* doc;
    const char* tipo;
    const char* rotulo;
  } casos[] = {{"11222333000181", "PJ", "CNPJ"}, {"52998224725", "PF", "CPF"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.doc);
    s.abrirFormulario(std::nullopt);
    f = s.formulario();
    ASSERT_EQ(f->estado().tipoPessoa, QStringLiteral("PF"));
    digitar(f->campo(QStringLiteral("doc")), QString::fromLatin1(c.doc));
    QTest::qWait(30);
    fecharPopupsClientes();  // the look-up's refusal
    EXPECT_EQ(f->estado().tipoPessoa, QLatin1String(c.tipo));
    auto* rotulo = f->campo(QStringLiteral("doc"))->findChild<QLabel*>(QStringLiteral("fieldCaption"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), QLatin1String(c.rotulo));
    // the field keeps the focus and what was typed goes on
    EXPECT_EQ(f->window()->focusWidget(), f->campo(QStringLiteral("doc"))->input());
    digitar(f->campo(QStringLiteral("nome")), QStringLiteral("Doc ") + QLatin1String(c.doc));
    f->salvar();
    fecharPopupsClientes();
    const DbRow r = db->rawQuery(QStringLiteral("SELECT tipo_pessoa FROM clientes WHERE nome = ?"),
                                 {QStringLiteral("Doc ") + QLatin1String(c.doc)})
                        .value(0);
    EXPECT_EQ(r.value("tipo_pessoa").toString(), QLatin1String(c.tipo));
  }

  // a person's CPF takes digits: a name typed there leaves its digits, a lettered CNPJ too; the
  // company chosen, the lettered CNPJ is typed and stored as one
  for (const auto& [teclas, mostrado] : {std::pair{"Cliente Local S15", "15"}, {"12ABC34501DE35", "123.450.135"}}) {
    SCOPED_TRACE(teclas);
    s.abrirFormulario(std::nullopt);
    f = s.formulario();
    digitar(f->campo(QStringLiteral("doc")), QString::fromUtf8(teclas));
    QTest::qWait(30);
    EXPECT_EQ(f->campo(QStringLiteral("doc"))->text(), QString::fromUtf8(mostrado));
    EXPECT_EQ(f->estado().tipoPessoa, QStringLiteral("PF"));
  }
  s.abrirFormulario(std::nullopt);
  f = s.formulario();
  f->setTipoPessoa(QStringLiteral("PJ"));
  QTest::qWait(30);
  // the company's document shows one look-up, the button that runs it
  EXPECT_EQ(f->campo(QStringLiteral("doc"))->findChildren<QWidget*>(QStringLiteral("fieldAffixIcon")).size(), 0);
  EXPECT_EQ(f->campo(QStringLiteral("doc"))->findChildren<QWidget*>(QStringLiteral("botaoConsultarCnpj")).size(), 1);
  digitar(f->campo(QStringLiteral("doc")), QStringLiteral("12ABC34501DE35"));
  QTest::qWait(30);
  fecharPopupsClientes();  // the look-up's refusal
  EXPECT_EQ(f->campo(QStringLiteral("doc"))->text(), QStringLiteral("12.ABC.345/01DE-35"));
  digitar(f->campo(QStringLiteral("nome")), QStringLiteral("Oficina Letrada PJ"));
  f->salvar();
  fecharPopupsClientes();
  {
    const DbRow r =
        db->rawQuery(QStringLiteral("SELECT cpf_cnpj, tipo_pessoa FROM clientes WHERE nome = 'Oficina Letrada PJ'"))
            .value(0);
    EXPECT_EQ(r.value("cpf_cnpj").toString(), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(r.value("tipo_pessoa").toString(), QStringLiteral("PJ"));
  }

  // a company's form given a CPF shows a person before it stores one (here refused for the name)
  s.abrirFormulario(std::nullopt);
  f = s.formulario();
  f->setTipoPessoa(QStringLiteral("PJ"));
  digitar(f->campo(QStringLiteral("doc")), QStringLiteral("39053344705"));
  f->salvar();
  fecharPopupsClientes();
  EXPECT_EQ(f->estado().tipoPessoa, QStringLiteral("PF"));
  digitar(f->campo(QStringLiteral("nome")), QStringLiteral("Pessoa no PJ"));
  f->salvar();
  fecharPopupsClientes();
  const DbRow r = db->rawQuery(QStringLiteral("SELECT tipo_pessoa FROM clientes WHERE nome = 'Pessoa no PJ'")).value(0);
  EXPECT_EQ(r.value("tipo_pessoa").toString(), QStringLiteral("PF"));
}
