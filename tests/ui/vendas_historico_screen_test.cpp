// The sales history over a real local file: the first page, totals of the whole filter,
// the detail page with its fiscal buttons, and the held-sales screen.
#include <gtest/gtest.h>
#include "support/banco_modelo.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/currency_formatter.h"
#include "providers/venda_provider.h"
#include "repositories/usuario_repository.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "screens/vendas/vendas_suspensas_screen.h"
#include "screenshot.h"
#include "services/auth/autorizacao_service.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "ui/anel_de_foco.h"
#include "ui/applied_theme.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

namespace {

class VendasHistoricoScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath("vendas.db"));
    DatabaseMigrations::ensureColumnsExist(*db(), true);
    VendaRepository::Dependencias r;
    r.database = db();
    r.outbox = &outbox_;
    repo_ = std::make_shared<VendaRepository>(r);
    VendaProvider::Dependencias d;
    d.repository = repo_;
    d.registrarDevolucao = [](const DevolucaoVendaModel&) {};
    d.sincronizar = [] {};
    vendas_ = std::make_unique<VendaProvider>(d);
    host_.resize(1400, 860);
    host_.show();
  }
  void TearDown() override {
    screen_.reset();
    vendas_.reset();
    guarda_.verificar();
    DatabaseHelper::instance().close();
    AuditContext::clear();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }

  // the screen over `n` sales, its first page read
  void abrirComVendas(int n) {
    inserirVendas(n);
    screen_ = std::make_unique<VendasHistoricoScreen>(deps(), &host_);
    screen_->resize(host_.size());
    screen_->show();
    QTRY_VERIFY(!vendas_->vendas().isEmpty());
  }
  void inserirVendas(int n) {
    const auto preparo = preparoDoTeste();
    db()->insert(QStringLiteral("produtos"), {{"id", "p1"},
                                              {"codigo_interno", "789100"},
                                              {"descricao", "Café Torrado 500g"},
                                              {"preco_venda_centavos", 700},
                                              {"estoque", 10},
                                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    for (int i = 0; i < n; ++i) {
      const QString id = QStringLiteral("v-%1").arg(i);
      db()->insert("vendas",
                   {{"id", id},
                    {"numero_venda", QStringLiteral("%1").arg(i + 1, 6, 10, QChar('0'))},
                    {"data_hora",
                     QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(i * 600).toUTC().toString(Qt::ISODateWithMs)},
                    {"subtotal_centavos", 1000 + i},
                    {"desconto_centavos", i == n - 1 ? 150 : 0},
                    {"total_centavos", 1000 + i},
                    {"forma_pagamento", i % 2 ? "PIX" : "DINHEIRO"},
                    {"usuario_nome", "Ana Lima"},
                    {"terminal_nome", "Caixa 01"},
                    {"filial_id", "filial-matriz"},
                    {"status", i % 20 == 0 ? "CANCELADA" : "FINALIZADA"}});
      db()->insert("venda_itens", {{"id", id + "-i"},
                                   {"venda_id", id},
                                   {"produto_id", "p1"},
                                   {"codigo_produto", "789100"},
                                   {"descricao_produto", "Café Torrado 500g"},
                                   {"quantidade", 1.5},
                                   {"preco_unitario_centavos", 700},
                                   {"total_centavos", 1000 + i}});
    }
    // the sales are in: what the screens write from here on reaches the other terminals
    guarda_.armar(db());
  }

  VendasHistoricoDeps deps() {
    VendasHistoricoDeps d;
    d.vendas = vendas_.get();
    d.obterVenda = [this](const QString& id) { return repo_->getById(id); };
    d.resumoFiscal = [this](const VendaModel&) { return resumo_; };
    d.empresaPrincipal = [] { return std::optional<EmpresaModel>(); };
    return d;
  }

  static QStringList botoes(QWidget* w) {
    QStringList out;
    for (auto* b : w->findChildren<AppButton*>()) out << b->label();
    return out;
  }

  GuardaDoTeste guarda_;
  QTemporaryDir dir_;
  QWidget host_;
  OutboxNulo outbox_;
  std::shared_ptr<VendaRepository> repo_;
  std::unique_ptr<VendaProvider> vendas_;
  std::unique_ptr<VendasHistoricoScreen> screen_;
  VendaFiscalSummary resumo_;
};

TEST_F(VendasHistoricoScreenTest, FirstPageShowsTheTotalsOfAllSalesAndOpensADetail) {
  abrirComVendas(120);
  ASSERT_EQ(vendas_->vendas().size(), 50);

  qint64 soma = 0;
  int finalizadas = 0;
  for (int i = 0; i < 120; ++i)
    if (i % 20 != 0) {
      soma += 1000 + i;
      ++finalizadas;
    }
  QTRY_VERIFY(!vendas_->totaisPendentes());
  const QStringList cartoes = screen_->lista()->cartoesTexto();
  EXPECT_EQ(cartoes.at(0), CurrencyFormatter::formatCentavos(soma));
  EXPECT_EQ(cartoes.at(1), QStringLiteral("%1 vendas finalizadas").arg(finalizadas));
  EXPECT_EQ(cartoes.at(3), CurrencyFormatter::formatCentavos(soma / finalizadas));
  EXPECT_EQ(screen_->lista()->tabela()->items().size(), 50);
  saveScreenshot(screen_.get(), QStringLiteral("vendas_historico_lista"));

  // loaded again: the list is there at once, and the cards wait for the totals instead of
  // showing a figure that is not the filter's
  vendas_->carregarVendas();
  ASSERT_TRUE(vendas_->totaisPendentes());
  ASSERT_EQ(screen_->lista()->tabela()->items().size(), 50);
  const QStringList pendentes = screen_->lista()->cartoesTexto();
  EXPECT_EQ(pendentes.at(0), QStringLiteral("…"));
  EXPECT_EQ(pendentes.at(1), QStringLiteral("calculando os totais"));
  EXPECT_EQ(pendentes.at(3), QStringLiteral("…"));
  saveScreenshot(screen_.get(), QStringLiteral("vendas_historico_totais_pendentes"));
  QTRY_VERIFY(!vendas_->totaisPendentes());
  EXPECT_EQ(screen_->lista()->cartoesTexto().at(0), CurrencyFormatter::formatCentavos(soma));

  // a payment choice is read from the database: the list's pages and every card are the PIX
  // sales, not the PIX rows of the loaded page
  screen_->lista()->escolherPagamento(QStringLiteral("PIX"));
  QTRY_VERIFY(!vendas_->totaisPendentes());
  EXPECT_EQ(screen_->lista()->listadas().size(), 50);
  qint64 somaPix = 0;
  int finalizadasPix = 0;
  for (int i = 1; i < 120; i += 2) {
    somaPix += 1000 + i;
    ++finalizadasPix;
  }
  const QStringList pix = screen_->lista()->cartoesTexto();
  EXPECT_EQ(vendas_->totalVendas(), 60);
  EXPECT_EQ(pix.at(0), CurrencyFormatter::formatCentavos(somaPix));
  EXPECT_EQ(pix.at(1), QStringLiteral("%1 vendas finalizadas").arg(finalizadasPix));
  EXPECT_EQ(pix.at(2), QString::number(finalizadasPix));  // one line each
  EXPECT_EQ(pix.at(4), QStringLiteral("0"));              // the cancelled sales were paid in cash
  for (const VendaModel& v : screen_->lista()->listadas()) EXPECT_EQ(v.formaPagamento, QStringLiteral("PIX"));

  // the newest sale, with its discount and one fiscal document to emit
  resumo_.podeEmitirNfce = true;
  resumo_.podeEmitirNfe = true;
  screen_->abrirDetalhe(screen_->lista()->listadas().first());
  QTRY_VERIFY(screen_->detalhe() != nullptr);
  auto* detalhe = screen_->detalhe();
  EXPECT_EQ(detalhe->venda().itens.size(), 1);
  const QStringList b = botoes(detalhe);
  EXPECT_TRUE(b.contains(QStringLiteral("Emitir NFC-e 65")));
  EXPECT_TRUE(b.contains(QStringLiteral("Reimprimir Cupom")));
  EXPECT_TRUE(b.contains(QStringLiteral("Estornar / Devolução")));
  saveScreenshot(screen_.get(), QStringLiteral("vendas_historico_detalhe"));

  // back to a fresh list page
  screen_->fecharDetalhe();
  QTRY_VERIFY(screen_->lista() != nullptr);
  EXPECT_EQ(screen_->lista()->periodo(), QStringLiteral("TODOS"));
}

// The export writes every sale the filter selects, not the pages read, with the cards' totals.
// From the search, Enter stops on the period chip, which shows the keys with its ring and opens its
// list by Enter as by Space: the period is chosen by keyboard.
TEST_F(VendasHistoricoScreenTest, ThePeriodChipIsReachedAndOpenedByTheKeys) {
  const AppliedTheme tema;
  abrirComVendas(3);
  host_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host_));
  // the list is built once the screen shows
  QToolButton* chip = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (auto* b : screen_->findChildren<QToolButton*>())
      if (b->property("legenda").toString() == QStringLiteral("Período") && b->isVisible()) chip = b;
    return chip != nullptr;
  }));
  auto* busca = screen_->findChild<QLineEdit*>(QStringLiteral("searchInput"));
  ASSERT_NE(busca, nullptr);
  busca->setFocus(Qt::TabFocusReason);
  QTest::keyClick(busca, Qt::Key_Return);
  ASSERT_EQ(QApplication::focusWidget(), chip);
  EXPECT_TRUE(anel_de_foco::desenhaAnel(chip, busca));

  const struct {
    Qt::Key tecla;
    const char* item;
    const char* periodo;
  } casos[] = {{Qt::Key_Return, "Hoje", "HOJE"}, {Qt::Key_Space, "Ontem", "ONTEM"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.item);
    chip->setFocus(Qt::TabFocusReason);
    // the list, open in a loop of its own, is walked to the item and chosen by the keys
    QTimer escolher;
    escolher.setInterval(20);
    QObject::connect(&escolher, &QTimer::timeout, [&] {
      auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!m) return;
      escolher.stop();
      for (int i = 0; i < 8 && !(m->activeAction() && m->activeAction()->text() == QLatin1String(c.item)); ++i)
        QTest::keyClick(m, Qt::Key_Down);
      QTest::keyClick(m, Qt::Key_Return);
    });
    escolher.start();
    QTest::keyClick(chip, c.tecla);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen_->lista()->periodo() == QLatin1String(c.periodo); }, 2000));
    escolher.stop();
  }
}

TEST_F(VendasHistoricoScreenTest, TheExportListsTheWholeFilterWithTheCardsTotals) {
  abrirComVendas(120);
  ASSERT_EQ(vendas_->vendas().size(), 50);
  const auto total = [](const ExportService::Listagem& l, const char* nome) {
    for (const auto& t : l.totais)
      if (t.first == QLatin1String(nome)) return t.second;
    return QString();
  };
  struct Caso {
    const char* pagamento;
    int vendas;
    int canceladas;
  };
  for (const Caso& c : {Caso{"TODOS", 120, 6}, Caso{"PIX", 60, 0}}) {
    screen_->lista()->escolherPagamento(QString::fromLatin1(c.pagamento));
    const ExportService::Listagem l = screen_->lista()->listagemDoFiltro();
    ASSERT_FALSE(vendas_->totaisPendentes());
    const QStringList cartoes = screen_->lista()->cartoesTexto();
    ASSERT_EQ(l.linhas.size(), c.vendas) << c.pagamento;
    QSet<QString> numeros;
    for (const QStringList& linha : l.linhas) numeros << linha.first();
    EXPECT_EQ(numeros.size(), c.vendas) << c.pagamento;
    EXPECT_EQ(l.linhas.first().first(), QStringLiteral("#000120")) << c.pagamento;
    EXPECT_EQ(l.linhas.last().first(), c.vendas == 120 ? QStringLiteral("#000001") : QStringLiteral("#000002"));
    EXPECT_EQ(total(l, "Total de Vendas"), QString::number(c.vendas)) << c.pagamento;
    EXPECT_EQ(total(l, "Total Faturado"), cartoes.at(0)) << c.pagamento;
    EXPECT_EQ(total(l, "Canceladas"), QString::number(c.canceladas)) << c.pagamento;
  }
}

// A sale whose NFC-e attempt left no document is still findable: its row carries the tag and
// the "NFC-e Não Emitida" status lists it alone.
TEST_F(VendasHistoricoScreenTest, ASaleWhoseNfceWasNotMadeIsTaggedAndFiltered) {
  inserirVendas(3);
  guarda_.semVigiar([&] {
    db()->rawQuery(QStringLiteral("UPDATE vendas SET status_fiscal = 'ERRO_CONFIGURACAO' WHERE id = 'v-1'"));
  });
  screen_ = std::make_unique<VendasHistoricoScreen>(deps(), &host_);
  screen_->resize(host_.size());
  screen_->show();
  QTRY_COMPARE(vendas_->vendas().size(), 3);
  const auto linhaDe = [&](const QString& numero) {
    for (const QVariantMap& r : screen_->lista()->tabela()->items())
      if (r.value(QStringLiteral("venda")).toString().contains(numero))
        return r.value(QStringLiteral("venda")).toString();
    return QString();
  };
  EXPECT_TRUE(linhaDe(QStringLiteral("000002")).contains(QStringLiteral("[NFC-e não emitida]")))
      << linhaDe(QStringLiteral("000002")).toStdString();
  EXPECT_FALSE(linhaDe(QStringLiteral("000003")).contains(QStringLiteral("NFC-e")));
  screen_->lista()->escolherStatus(QStringLiteral("NFCE_NAO_EMITIDA"));
  QTRY_COMPARE(screen_->lista()->listadas().size(), 1);
  EXPECT_EQ(screen_->lista()->listadas().first().id, QStringLiteral("v-1"));
}

TEST_F(VendasHistoricoScreenTest, FiscalButtonsFollowTheSummary) {
  inserirVendas(1);
  // a cancelled sale offers no fiscal, return or cancel button in its top bar
  resumo_.podeEmitirNfce = true;
  {
    VendaDetailPage cancelada(deps(), *repo_->getById(QStringLiteral("v-0")), [] {});
    const QStringList b = botoes(&cancelada);
    EXPECT_FALSE(b.contains(QStringLiteral("Emitir NFC-e 65")));
    EXPECT_FALSE(b.contains(QStringLiteral("Cancelar Venda")));
    EXPECT_TRUE(b.contains(QStringLiteral("Excluir registro")));
  }
  guarda_.semVigiar(
      [&] { db()->rawQuery(QStringLiteral("UPDATE vendas SET status = 'FINALIZADA' WHERE status <> 'FINALIZADA'")); });
  const VendaModel fin = *repo_->getById(QStringLiteral("v-0"));
  struct Caso {
    std::function<void(VendaFiscalSummary&)> ajuste;
    const char* esperado;
    const char* ausente;
  };
  const Caso casos[] = {
      {[](auto& s) { s.temNfceAutorizada = true; }, "Emitir NF-e vinculada à venda", "Emitir NF-e 55"},
      {[](auto& s) { s.temNfceAutorizada = s.temNfeAutorizada = true; }, "Ver NF-e vinculada",
       "Emitir NF-e vinculada à venda"},
      {[](auto& s) { s.emProcessamento = true; }, "Processando fiscal...", "Ver NF-e vinculada"},
      {[](auto& s) { s.emContingencia = true; }, "Ver NFC-e Contingência", "Processando fiscal..."},
      {[](auto& s) {
         s.podeCorrigirReenviar = true;
         s.modeloPrincipal = QStringLiteral("65");
       },
       "Corrigir e Reenviar NFC-e", "Ver NFC-e Contingência"},
  };
  for (const Caso& c : casos) {
    resumo_ = {};
    c.ajuste(resumo_);
    VendaDetailPage page(deps(), fin, [] {});
    // the top bar only: the documents card has emission buttons of its own
    auto* topo = page.findChild<AdminTopBar*>();
    ASSERT_NE(topo, nullptr);
    const QStringList b = botoes(topo);
    EXPECT_TRUE(b.contains(QString::fromUtf8(c.esperado))) << c.esperado;
    EXPECT_FALSE(b.contains(QString::fromUtf8(c.ausente))) << c.esperado;
  }
}

// A sale whose cancellation has begun offers no fiscal emission anywhere on its page, by the
// fiscal service's own summary (the emission refuses it the same way), whatever documents it
// already has: no NFC-e or NF-e, no NF-e tied to its authorised NFC-e, no rejected NFC-e sent
// again. A finished sale offers each.
TEST_F(VendasHistoricoScreenTest, ASaleBeingCancelledOffersNoFiscalEmission) {
  inserirVendas(2);
  const auto documento = [this](const char* status) {
    guarda_.semVigiar([&] {
      db()->rawQuery(QStringLiteral("DELETE FROM fiscal_documento WHERE venda_id = 'v-1'"));
      if (!status) return;
      db()->insert(QStringLiteral("fiscal_documento"), {{"id", "doc-v1"},
                                                        {"empresa_id", "emp"},
                                                        {"venda_id", "v-1"},
                                                        {"modelo", "65"},
                                                        {"serie", "1"},
                                                        {"numero", 7},
                                                        {"chave_acesso", "chave-v1"},
                                                        {"ambiente", "HOMOLOGACAO"},
                                                        {"status_fiscal", status},
                                                        {"data_emissao", "2026-03-01T08:10:00.000Z"},
                                                        {"criado_em", "2026-03-01T08:10:00.000Z"},
                                                        {"atualizado_em", "2026-03-01T08:10:00.000Z"}});
    });
  };
  const struct {
    const char* documento;  // the sale's NFC-e; none: no document
    QStringList topo;       // what the top bar offers a finished sale
    QStringList cartao;     // what the documents card offers it
  } documentos[] = {
      {nullptr, {"Emitir NFC-e 65", "Emitir NF-e 55"}, {"Emitir NFC-e 65", "Emitir NF-e 55"}},
      {"AUTORIZADO", {"Emitir NF-e vinculada à venda"}, {"Emitir NF-e vinculada a esta venda (Modelo 55)"}},
      {"REJEITADO", {"Corrigir e Reenviar NFC-e"}, {"Corrigir e tentar novamente"}},
  };
  for (const char* status : {"FINALIZADA", "CANCELAMENTO_PENDENTE", "RECONCILIACAO_NECESSARIA"}) {
    const bool oferece = qstrcmp(status, "FINALIZADA") == 0;
    guarda_.semVigiar([&] {
      db()->rawQuery(QStringLiteral("UPDATE vendas SET status = ? WHERE id = 'v-1' AND status <> ?"),
                     {QString::fromLatin1(status), QString::fromLatin1(status)});
    });
    for (const auto& c : documentos) {
      SCOPED_TRACE(std::string(status) + " / " + (c.documento ? c.documento : "sem documento"));
      documento(c.documento);
      VendasHistoricoDeps d = deps();
      d.resumoFiscal = {};  // the fiscal service's summary of the stored sale
      VendaDetailPage page(d, *repo_->getById(QStringLiteral("v-1")), [] {});
      ASSERT_TRUE(page.resumo().has_value());
      if (!c.documento) {
        EXPECT_EQ(page.resumo()->podeEmitirNfce, oferece);
        EXPECT_EQ(page.resumo()->podeEmitirNfe, oferece);
      }
      const QStringList todos = botoes(&page);
      const QStringList topo = botoes(page.findChild<AdminTopBar*>());
      for (const QString& rotulo : c.topo) EXPECT_EQ(topo.contains(rotulo), oferece) << rotulo.toStdString();
      QStringList esperados = c.topo + c.cartao;
      esperados.removeDuplicates();
      for (const QString& rotulo : esperados)
        EXPECT_EQ(todos.count(rotulo), oferece ? int(c.topo.count(rotulo) + c.cartao.count(rotulo)) : 0)
            << rotulo.toStdString();
      // a cancellation begun is finished by its reconciliation, never begun a second time
      EXPECT_EQ(topo.contains(QStringLiteral("Cancelar Venda")), oferece);
    }
  }
}

// An open sale's page follows its fiscal documents: when the queue authorises the NFC-e that
// waited in contingency, the page reads it again without being reopened; nothing changed, nothing
// is redrawn.
TEST_F(VendasHistoricoScreenTest, AnOpenSaleFollowsTheQueueAuthorisingItsNfce) {
  inserirVendas(2);
  FiscalDocumentoModel nfce;
  nfce.id = QStringLiteral("doc-1");
  nfce.vendaId = QStringLiteral("v-1");
  nfce.modelo = QStringLiteral("65");
  nfce.numero = 44;
  nfce.tipoEmissao = QStringLiteral("9");
  nfce.statusFiscal = StatusDocumentoFiscal::contingencia;
  int leituras = 0;
  VendasHistoricoDeps d = deps();
  d.resumoFiscal = [&](const VendaModel&) {
    ++leituras;
    VendaFiscalSummary r;
    r.possuiDocumentos = true;
    r.documentos = {nfce};
    r.documentoPrincipal = nfce;
    r.emContingencia = nfce.statusFiscal == StatusDocumentoFiscal::contingencia;
    r.autorizado = nfce.statusFiscal == StatusDocumentoFiscal::autorizado;
    r.temNfceAutorizada = r.autorizado;
    return r;
  };
  VendaDetailPage page(d, *repo_->getById(QStringLiteral("v-1")), [] {});
  page.resize(1366, 768);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  ASSERT_TRUE(page.resumo().has_value());
  EXPECT_TRUE(page.resumo()->emContingencia);
  const int aoAbrir = leituras;
  emit FiscalQueueService::instance().changed();
  QCoreApplication::processEvents();
  EXPECT_EQ(leituras, aoAbrir + 1);  // the same documents: looked at, not loaded and drawn again
  nfce.statusFiscal = StatusDocumentoFiscal::autorizado;
  nfce.tipoEmissao = QStringLiteral("1");
  const int antes = leituras;
  emit FiscalQueueService::instance().changed();
  QTRY_VERIFY(page.resumo() && page.resumo()->autorizado);
  EXPECT_GT(leituras, antes);
  EXPECT_FALSE(page.resumo()->emContingencia);
}

// The page was drawn before another terminal began the sale's cancellation: its NFC-e button
// reaches the emission, which reads the stored sale and refuses it; nothing is numbered, and the
// page, read again, shows the pending cancellation and offers no emission.
TEST_F(VendasHistoricoScreenTest, AnEmissionFromAPageDrawnBeforeTheCancellationBeganIsRefused) {
  inserirVendas(2);
  for (const char* status : {"CANCELAMENTO_PENDENTE", "RECONCILIACAO_NECESSARIA"}) {
    SCOPED_TRACE(status);
    guarda_.semVigiar([&] {
      db()->rawQuery(
          QStringLiteral("UPDATE vendas SET status = 'FINALIZADA' WHERE id = 'v-1' AND status <> 'FINALIZADA'"));
    });
    VendasHistoricoDeps d = deps();
    d.resumoFiscal = {};  // the fiscal service's summary of the sale as drawn
    QStringList codigos;
    d.emitirNfce = [&codigos](const VendaModel& v) {
      const ResultadoEmissaoDocumentoFiscal r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
      codigos << r.codigo;
      return r;
    };
    VendaDetailPage page(d, *repo_->getById(QStringLiteral("v-1")), [] {});
    page.show();
    AppButton* emitir = nullptr;
    for (auto* b : page.findChild<AdminTopBar*>()->findChildren<AppButton*>())
      if (b->label() == QStringLiteral("Emitir NFC-e 65")) emitir = b;
    ASSERT_NE(emitir, nullptr);
    // the other terminal's cancellation, stopped short of its end
    guarda_.semVigiar([&] {
      db()->rawQuery(QStringLiteral("UPDATE vendas SET status = ? WHERE id = 'v-1' AND status <> ?"),
                     {QString::fromLatin1(status), QString::fromLatin1(status)});
    });
    emitir->click();
    QTRY_COMPARE(codigos.size(), 1);
    EXPECT_EQ(codigos.first(), QStringLiteral("VENDA_CANCELADA"));
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE venda_id = 'v-1'")).size(), 0);
    EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM fiscal_reserva_numero WHERE venda_id = 'v-1'")).size(), 0);
    QTRY_VERIFY(page.venda().status == StatusVendaTexto::deTexto(QString::fromLatin1(status)));
    EXPECT_FALSE(botoes(&page).contains(QStringLiteral("Emitir NFC-e 65")));
  }
}

// A sale with goods returned, its NFC-e asked from its page: the emission refuses it naming the
// return, the page says so as this computer's refusal (not the SEFAZ's), nothing is numbered.
TEST_F(VendasHistoricoScreenTest, AnEmissionAfterAReturnIsRefusedNamingIt) {
  inserirVendas(2);
  const VendaModel v = *repo_->getById(QStringLiteral("v-1"));
  guarda_.semVigiar([&] {
    db()->rawQuery(QStringLiteral("INSERT INTO devolucoes_venda (id, venda_id, numero_venda, data_hora, motivo, "
                                  "forma_reembolso, valor_total_centavos, valor_reembolsado_centavos) VALUES ('dev-1', "
                                  "'v-1', ?, '2026-03-01T09:00:00.000Z', 'Arrependimento', 'DINHEIRO', 2990, 2990)"),
                   {v.numeroVenda});
  });
  VendasHistoricoDeps d = deps();
  d.resumoFiscal = {};
  QStringList codigos;
  d.emitirNfce = [&codigos](const VendaModel& venda) {
    const ResultadoEmissaoDocumentoFiscal r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(venda);
    codigos << r.codigo;
    return r;
  };
  VendaDetailPage page(d, *repo_->getById(QStringLiteral("v-1")), [] {});
  page.resize(1366, 768);
  page.show();
  AppButton* emitir = nullptr;
  for (auto* b : page.findChild<AdminTopBar*>()->findChildren<AppButton*>())
    if (b->label() == QStringLiteral("Emitir NFC-e 65")) emitir = b;
  ASSERT_NE(emitir, nullptr);
  emitir->click();
  QTRY_COMPARE(codigos.size(), 1);
  EXPECT_EQ(codigos.first(), QStringLiteral("VENDA_COM_DEVOLUCAO"));
  QString dito;
  // an error opens as an alert
  QTRY_VERIFY([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QLatin1String("appAlert") && top->isVisible())
        if (auto* m = top->findChild<QLabel*>(QStringLiteral("alertMessage"))) {
          dito = m->text();
          static_cast<QDialog*>(top)->accept();
        }
    for (QLabel* l : page.window()->findChildren<QLabel*>(QStringLiteral("toastMessage")))
      if (dito.isEmpty()) dito = l->text();
    return !dito.isEmpty();
  }());
  EXPECT_TRUE(dito.startsWith(QStringLiteral("Não é possível emitir NFC-e para a venda nº %1: ela tem devolução "
                                             "registrada (R$ 29,90")
                                  .arg(v.numeroVenda)))
      << dito.toStdString();
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM fiscal_documento WHERE venda_id = 'v-1'")).size(), 0);
  EXPECT_EQ(db()->rawQuery(QStringLiteral("SELECT id FROM fiscal_reserva_numero WHERE venda_id = 'v-1'")).size(), 0);
}

// Another till cancels the sale while this page shows it: the next cancel or return reads the
// sale again, redraws the page as it now is and opens nothing.
TEST_F(VendasHistoricoScreenTest, AnActionOnASaleAnotherTillCancelledRedrawsThePage) {
  inserirVendas(2);
  const VendaModel v = *repo_->getById(QStringLiteral("v-1"));
  ASSERT_EQ(v.status, StatusVenda::FINALIZADA);
  for (const char* rotulo : {"Cancelar Venda", "Estornar / Devolução"}) {
    SCOPED_TRACE(rotulo);
    guarda_.semVigiar([&] {
      db()->rawQuery(
          QStringLiteral("UPDATE vendas SET status = 'FINALIZADA' WHERE id = 'v-1' AND status <> 'FINALIZADA'"));
    });
    VendaDetailPage page(deps(), *repo_->getById(QStringLiteral("v-1")), [] {});
    page.show();
    // the other till's cancellation, pulled
    guarda_.semVigiar([&] {
      db()->rawQuery(
          QStringLiteral("UPDATE vendas SET status = 'CANCELADA' WHERE id = 'v-1' AND status <> 'CANCELADA'"));
    });
    AppButton* botao = nullptr;
    for (auto* b : page.findChild<AdminTopBar*>()->findChildren<AppButton*>())
      if (b->label() == QString::fromUtf8(rotulo)) botao = b;
    ASSERT_NE(botao, nullptr);
    botao->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing opens for a sale already cancelled";
    QTRY_VERIFY(!botoes(page.findChild<AdminTopBar*>()).contains(QStringLiteral("Cancelar Venda")));
  }
}

// Another till cancels a sale while this one shows it: shown again, the list and the sale's page
// read it, no F5 needed; a reload of the sales elsewhere in the program redraws the page too.
TEST_F(VendasHistoricoScreenTest, AScreenShownAgainReadsACancellationMadeElsewhere) {
  inserirVendas(3);
  screen_ = std::make_unique<VendasHistoricoScreen>(deps(), &host_);
  screen_->resize(host_.size());
  screen_->show();
  QTRY_VERIFY(!vendas_->vendas().isEmpty());
  const auto statusListado = [&](const QString& id) {
    for (const VendaModel& v : screen_->lista()->listadas())
      if (v.id == id) return v.status;
    return StatusVenda::EM_ABERTO;
  };
  ASSERT_EQ(statusListado(QStringLiteral("v-1")), StatusVenda::FINALIZADA);
  screen_->hide();
  guarda_.semVigiar([&] {
    db()->rawQuery(QStringLiteral("UPDATE vendas SET status = 'CANCELADA' WHERE id = 'v-1' AND status <> 'CANCELADA'"));
  });
  screen_->show();
  QTRY_VERIFY(statusListado(QStringLiteral("v-1")) == StatusVenda::CANCELADA);

  for (const VendaModel& v : screen_->lista()->listadas())
    if (v.id == QStringLiteral("v-2")) screen_->abrirDetalhe(v);
  QTRY_VERIFY(screen_->detalhe() != nullptr);
  ASSERT_TRUE(botoes(screen_->detalhe()).contains(QStringLiteral("Cancelar Venda")));
  screen_->hide();
  guarda_.semVigiar([&] {
    db()->rawQuery(QStringLiteral("UPDATE vendas SET status = 'CANCELADA' WHERE id = 'v-2' AND status <> 'CANCELADA'"));
  });
  screen_->show();
  QTRY_VERIFY(screen_->detalhe()->venda().status == StatusVenda::CANCELADA);
  QTRY_VERIFY(!botoes(screen_->detalhe()).contains(QStringLiteral("Cancelar Venda")));

  // the page follows the sales' holder when another screen reloads it
  guarda_.semVigiar([&] {
    db()->rawQuery(
        QStringLiteral("UPDATE vendas SET status = 'FINALIZADA' WHERE id = 'v-2' AND status <> 'FINALIZADA'"));
  });
  vendas_->carregarVendas();
  QTRY_VERIFY(screen_->detalhe()->venda().status == StatusVenda::FINALIZADA);
}

// A sale cancelled from its own detail page: back on the list (as the cancellation's end takes
// the user), the list shows it cancelled without F5.
TEST_F(VendasHistoricoScreenTest, BackFromASalesDetailTheListReadsWhatTheDetailWrote) {
  abrirComVendas(3);
  const auto statusListado = [&](const QString& id) {
    for (const VendaModel& v : screen_->lista()->listadas())
      if (v.id == id) return v.status;
    return StatusVenda::EM_ABERTO;
  };
  ASSERT_EQ(statusListado(QStringLiteral("v-1")), StatusVenda::FINALIZADA);
  for (const VendaModel& v : screen_->lista()->listadas())
    if (v.id == QStringLiteral("v-1")) screen_->abrirDetalhe(v);
  QTRY_VERIFY(screen_->detalhe() != nullptr);
  guarda_.semVigiar([&] {
    db()->rawQuery(QStringLiteral("UPDATE vendas SET status = 'CANCELADA' WHERE id = 'v-1' AND status <> 'CANCELADA'"));
  });
  screen_->fecharDetalhe();
  QTRY_VERIFY(screen_->lista() != nullptr);
  QTRY_VERIFY(statusListado(QStringLiteral("v-1")) == StatusVenda::CANCELADA);
}

// A sale's items and payments are read for a user holding the right to see them; without it
// the list stays and says which right is missing.
TEST_F(VendasHistoricoScreenTest, TheDetailsOfASaleOpenOnlyForAUserWhoMaySeeThem) {
  // both users are stored before the sales: the screen's own writes are watched from there on
  const auto gravar = [this](const QString& login, const QStringList& codigos) {
    const auto preparo = preparoDoTeste();
    const QString roleId = QStringLiteral("r-") + login;
    db()->insert(
        "roles",
        {{"id", roleId}, {"nome", roleId}, {"ativo", 1}, {"parametros_json", "{}"}, {"criado_em", "2024-01-01"}});
    for (const QString& c : codigos)
      db()->insert("role_permissions", {{"role_id", roleId}, {"permission_code", c}, {"allowed", 1}});
    UsuarioModel u({}, login, login, {}, QStringLiteral("Caixa"), false);
    u.roles = {CargoModel::fromMap({{"id", roleId}})};
    UsuarioRepository(db()).insert(u);
    return u;
  };
  const auto entrar = [](const UsuarioModel& u) {
    AutorizacaoService::instance().invalidateCache();
    AuditContext::setUsuario(std::nullopt, std::nullopt, u.id, u.nome);
  };
  const UsuarioModel soLista = gravar(QStringLiteral("so-lista"), {"SALE_VIEW"});
  const UsuarioModel comDetalhes = gravar(QStringLiteral("detalhes"), {"SALE_VIEW", "PDV_VIEW_SALE_DETAILS"});
  inserirVendas(2);
  VendasHistoricoDeps d = deps();
  d.obterVenda = nullptr;  // the holder's own reader
  screen_ = std::make_unique<VendasHistoricoScreen>(d, &host_);
  screen_->resize(host_.size());
  screen_->show();
  QTRY_VERIFY(!vendas_->vendas().isEmpty());
  const VendaModel primeira = screen_->lista()->listadas().first();

  entrar(soLista);
  screen_->abrirDetalhe(primeira);
  QCoreApplication::processEvents();
  EXPECT_EQ(screen_->detalhe(), nullptr);
  QStringList textos;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      for (QLabel* l : w->findChildren<QLabel*>()) textos << l->text();
  EXPECT_TRUE(textos.join('\n').contains(QStringLiteral("PDV_VIEW_SALE_DETAILS"))) << textos.join(' ').toStdString();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->reject();
  QCoreApplication::processEvents();

  entrar(comDetalhes);
  screen_->abrirDetalhe(primeira);
  QTRY_VERIFY(screen_->detalhe() != nullptr);
}

}  // namespace
