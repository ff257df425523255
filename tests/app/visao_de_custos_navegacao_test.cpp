// Every screen of the menu, opened by a user whose profile holds every right but those that
// show cost, margin and profit: none of those figures is on any label, button, field or
// table cell. The same screens opened by a user with those rights show each of them, so the
// figures looked for are the ones the screens would show.
#include "shell2_fixture.h"

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/date_formatter.h"
#include "models/usuario_model.h"
#include "repositories/usuario_repository.h"
#include "screens/main_layout/module_registry.h"
#include "screens/relatorios/relatorio_listagens.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "support/banco_modelo.h"
#include "support/preparo_do_teste.h"
#include "support/telas_da_navegacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_elided_label.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One product of cost R$ 7.777,77 with 3 in stock (R$ 23.333,31 at cost), sold once today for
// R$ 9.135,79: profit R$ 1.358,02, margin 14,9 %. Figures no other data of the file makes.
const QStringList kFiguras{QStringLiteral("7.777,77"), QStringLiteral("23.333,31"), QStringLiteral("1.358,02"),
                           QStringLiteral("14,9%")};

QStringList idsDoMenu() {
  QStringList ids = telas_da_navegacao::folhasDoMenu();
  ids.removeAll(QStringLiteral("vendas_pdv"));  // the counter has screens of its own
  return ids;
}

// Every text the window shows: labels, buttons, fields, the cells of the lists and of the
// painted report tables.
QStringList textosEm(QWidget* raiz) {
  QStringList t;
  for (QLabel* l : raiz->findChildren<QLabel*>())
    if (l->isVisible()) t << l->text() << l->toolTip();
  for (AppElidedLabel* l : raiz->findChildren<AppElidedLabel*>())
    if (l->isVisible()) t << l->fullText();
  for (QWidget* w : raiz->findChildren<QWidget*>())
    if (w->isVisible() && !w->accessibleName().isEmpty()) t << w->accessibleName();  // painted texts
  for (QAbstractButton* b : raiz->findChildren<QAbstractButton*>())
    if (b->isVisible()) t << b->text();
  for (QLineEdit* e : raiz->findChildren<QLineEdit*>())
    if (e->isVisible()) t << e->text();
  for (QAbstractItemView* v : raiz->findChildren<QAbstractItemView*>()) {
    if (!v->isVisible() || !v->model()) continue;
    auto* tabela = qobject_cast<QTableView*>(v);
    const QAbstractItemModel* m = v->model();
    for (int r = 0; r < m->rowCount(); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (!tabela || !tabela->isColumnHidden(c)) t << m->data(m->index(r, c)).toString();
  }
  for (TabelaRelatorio* tr : raiz->findChildren<TabelaRelatorio*>()) {
    if (!tr->isVisible()) continue;
    t << tr->titulos();
    for (int r = 0; r < tr->linhas(); ++r)
      for (int c = 0; c < tr->titulos().size(); ++c) t << tr->textoCelula(r, c) << tr->celula(r, c).subtexto;
  }
  return t;
}

class VisaoDeCustosNavegacao : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    const auto preparo = preparoDoTeste();
    auto db = DatabaseHelper::instance().database();
    db->execute(
        "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
        "('emp-1', '', 'Mercado Fiscal', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
    const QString agora = DateFormatter::toIsoString(QDateTime::currentDateTimeUtc().addSecs(-120));
    db->insert("produtos", {{"id", "p7"},
                            {"codigo_interno", "777"},
                            {"descricao", "Produto Sete"},
                            {"unidade", "UN"},
                            {"preco_venda_centavos", 913579},
                            {"preco_custo_centavos", 777777},
                            {"estoque", 3},
                            {"estoque_minimo", 1},
                            {"ativo", 1},
                            {"criado_em", agora},
                            {"atualizado_em", agora}});
    db->insert("vendas", {{"id", "v7"},
                          {"numero_venda", "000777"},
                          {"data_hora", agora},
                          {"subtotal_centavos", 913579},
                          {"total_centavos", 913579},
                          {"forma_pagamento", "Dinheiro"},
                          {"status", "FINALIZADA"},
                          {"empresa_id", "emp-1"}});
    db->insert("venda_itens", {{"id", "vi7"},
                               {"venda_id", "v7"},
                               {"produto_id", "p7"},
                               {"codigo_produto", "777"},
                               {"descricao_produto", "Produto Sete"},
                               {"quantidade", 1},
                               {"preco_unitario_centavos", 913579},
                               {"preco_custo_centavos", 777777},
                               {"total_centavos", 913579}});
  }
  void TearDown() override {
    AuditContext::clear();
    DatabaseHelper::instance().close();
  }

  // A user whose profile holds the whole catalogue, less `sem`, logged in on this terminal.
  void entrar(const QStringList& sem) {
    auto db = DatabaseHelper::instance().database();
    const QString role = QStringLiteral("role-visao-%1").arg(++perfis_);
    // the test's own preparation, whoever it logged in before
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db->insert("roles", {{"id", role},
                         {"nome", role},
                         {"ativo", 1},
                         {"is_system", 0},
                         {"parametros_json", "{}"},
                         {"criado_em", "2026-01-01T00:00:00.000Z"}});
    int codigos = 0;
    for (const DbRow& r : db->rawQuery(QStringLiteral("SELECT code FROM permissions"))) {
      const QString c = r.value(QStringLiteral("code")).toString();
      if (sem.contains(c)) continue;
      db->insert("role_permissions", {{"role_id", role}, {"permission_code", c}, {"allowed", 1}});
      ++codigos;
    }
    ASSERT_GT(codigos, 100);
    UsuarioModel u({}, QStringLiteral("Vera Visão"), role, "", "Operador", false);
    u.empresaId = QStringLiteral("emp-1");
    u.roles = {CargoModel::fromMap({{"id", role}})};
    UsuarioRepository().insert(u);
    AuditContext::setUsuario(u.empresaId, std::nullopt, u.id, u.nome);
  }

  // Opens each of `ids` from the menu and gives, by screen, the figures it shows.
  QMap<QString, QStringList> percorrer(const QStringList& ids) {
    QMap<QString, QStringList> achados;
    constexpr qsizetype kTelasPorJanela = 12;
    for (qsizetype inicio = 0; inicio < ids.size(); inicio += kTelasPorJanela) {
      Shell2Fixture f(1366, false, false, true);
      f.liberarTudo();
      for (const QString& id : ids.mid(inicio, kTelasPorJanela)) {
        if (!telas_da_navegacao::abrirTelaDoMenu(*f.layout, id)) continue;
        // the reports and the dashboard compute on a worker: read once the texts settle
        QStringList textos = textosEm(&f.window);
        for (int i = 0, iguais = 0; i < 24 && iguais < 3; ++i) {
          QTest::qWait(250);
          const QStringList agora = textosEm(&f.window);
          iguais = agora == textos ? iguais + 1 : 0;
          textos = agora;
        }
        for (const QString& texto : textos)
          for (const QString& figura : kFiguras)
            if (texto.contains(figura)) achados[id] << figura + QStringLiteral(" em \"") + texto.left(80) + '"';
      }
    }
    for (QStringList& l : achados) l.removeDuplicates();
    return achados;
  }

  static QString relato(const QMap<QString, QStringList>& achados) {
    QString s;
    for (auto it = achados.cbegin(); it != achados.cend(); ++it)
      s += it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral("; ")) + QLatin1Char('\n');
    return s;
  }

  QTemporaryDir dir_;
  int perfis_ = 0;
};

TEST_F(VisaoDeCustosNavegacao, NoScreenShowsCostMarginOrProfitToAUserWithoutTheirRights) {
  // with the rights, the figures are there to be found
  entrar({});
  const QStringList mostram{"dashboard",        "prod_produtos",      "estoque_posicao",
                            "rel_margem_lucro", "rel_mais_vendidos",  "rel_estoque",
                            "rel_curva_abc",    "rel_margem_liquida", "fin_dre"};
  const QMap<QString, QStringList> comDireito = percorrer(mostram);
  for (const QString& id : mostram) EXPECT_TRUE(comDireito.contains(id)) << id.toStdString();
  for (const QString& figura : kFiguras) {
    bool vista = false;
    for (const QStringList& l : comDireito)
      for (const QString& a : l) vista = vista || a.startsWith(figura);
    EXPECT_TRUE(vista) << figura.toStdString() << " não aparece com os direitos:\n" << relato(comDireito).toStdString();
  }

  entrar({"SALE_PROFIT_VIEW", "SALE_COST_VIEW", "STOCK_COST_VIEW", "REPORT_PROFIT"});
  const QMap<QString, QStringList> semDireito = percorrer(idsDoMenu());
  EXPECT_TRUE(semDireito.isEmpty()) << relato(semDireito).toStdString();
}

// The reports' print and export carry what their table shows: without the rights, neither
// has the cost, margin or profit columns.
TEST_F(VisaoDeCustosNavegacao, TheReportsExportLeavesOutTheColumnsItsTableLeavesOut) {
  const struct {
    TipoRelatorio tipo;
    QStringList sem;
    QStringList colunas;  // of the export, upper case
  } casos[] = {
      {TipoRelatorio::maisVendidos, {"SALE_PROFIT_VIEW"}, {"LUCRO BRUTO", "MARGEM %"}},
      {TipoRelatorio::estoque, {"STOCK_COST_VIEW"}, {"PREÇO CUSTO", "TOTAL CUSTO", "MARGEM"}},
      {TipoRelatorio::menosVendidos, {"STOCK_COST_VIEW"}, {"PREÇO CUSTO", "CAPITAL PARADO"}},
  };
  for (const auto& c : casos) {
    for (const bool comDireito : {true, false}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(c.tipo) << (comDireito ? " com" : " sem"));
      entrar(comDireito ? QStringList{} : c.sem);
      RelatorioProvider p(DatabaseHelper::instance().database());
      p.setPeriodo(PeriodoRelatorio::tudo);
      p.setTipoAtivo(c.tipo);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !p.isLoading(); }, 10000));
      const ExportService::Listagem l = listagemRelatorio(p);
      const TabelaRelatorioMontada t = montarTabelaRelatorio(p);
      QStringList exportadas, mostradas;
      for (const QString& x : l.colunas) exportadas << x.toUpper();
      for (const ColunaRelatorio& x : t.colunas) mostradas << x.titulo.toUpper();
      for (const QString& coluna : c.colunas)
        EXPECT_EQ(exportadas.contains(coluna), comDireito) << coluna.toStdString();
      for (const QStringList& linha : l.linhas) EXPECT_EQ(linha.size(), l.colunas.size());
      for (const auto& linha : t.linhas) EXPECT_EQ(linha.size(), t.colunas.size());
      bool algumaNaTela = false;
      for (const QString& coluna : c.colunas) algumaNaTela = algumaNaTela || mostradas.contains(coluna);
      EXPECT_EQ(algumaNaTela, comDireito) << mostradas.join(", ").toStdString();
    }
  }
}

}  // namespace
