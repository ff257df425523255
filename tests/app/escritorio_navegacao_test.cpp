// The back office as its menu leads to it: the fiscal group follows the company's flags as soon
// as the fiscal settings are saved; every screen's function keys work after a click in the menu.
#include "shell2_fixture.h"

#include "dia_da_loja_apoio.h"

#include "core/database/database_helper.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_navigator.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_overlay_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"
#include "core/widgets/teclas_da_abertura.h"
#include "models/movimentacao_estoque_model.h"
#include "providers/configuracao_provider.h"
#include "repositories/ajuda_repository.h"
#include "repositories/lista_servico_repository.h"
#include "screens/configuracoes/propagandas/propagandas_screen.h"
#include "screens/configuracoes/terminais/terminais_screen.h"
#include "screens/configuracoes/terminais/terminal_form_screen.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/importar_nfe_screen.h"
#include "screens/estoque/estoque_screen.h"
#include "screens/etiquetas/etiquetas_screen.h"
#include "screens/financeiro/conta_receber_form_page.h"
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"
#include "screens/fiscal/telas_fiscais.h"
#include "screens/main_layout/module_registry.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/pdv/pdv_status_badges.h"
#include "screens/relatorios/tabela_relatorio.h"
#include "screens/servicos/servicos_screen.h"
#include "screens/vendas/modal_devolucao_venda.h"
#include "screens/vendas/vendas_historico_screen.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/numeros_com_ponto.h"
#include "support/preparo_do_teste.h"
#include "support/seletor_arquivos_teste.h"
#include "support/telas_da_navegacao.h"
#include "test_paths.h"
#include "ui/anel_de_foco.h"
#include "ui/applied_theme.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_form_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <tuple>

namespace {

QWidget* visivel(QWidget* raiz, const QString& nome) {
  for (QWidget* w : raiz->findChildren<QWidget*>(nome))
    if (w->isVisible()) return w;
  return nullptr;
}

using telas_da_navegacao::folhasDoMenu;

void fecharJanelasAbertas() {
  for (int i = 0; i < 5; ++i) {
    bool algum = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
        d->reject();
        algum = true;
      }
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String("paginaSobreposta") && w->isVisible()) {
        w->hide();
        w->deleteLater();
        algum = true;
      }
    if (!algum) return;
    QCoreApplication::processEvents();
  }
}

// What a key press can change: a window over the screen, the focus, the page shown.
struct Foto {
  QPointer<QWidget> modal;
  QPointer<QWidget> foco;
  QPointer<QWidget> tela;
  int janelas = 0;
  QList<QWidget*> visiveis;
  bool operator==(const Foto& o) const {
    return modal == o.modal && foco == o.foco && tela == o.tela && janelas == o.janelas && visiveis == o.visiveis;
  }
};

Foto foto(MainLayout* layout) {
  Foto f;
  f.modal = QApplication::activeModalWidget();
  f.foco = QApplication::focusWidget();
  f.tela = layout->telaAtual();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) ++f.janelas;
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String("paginaSobreposta") && w->isVisible()) ++f.janelas;
  // the whole window: a toast or a page laid over it counts as much as the screen's own change
  for (QWidget* w : layout->window()->findChildren<QWidget*>())
    if (w->isVisible()) f.visiveis << w;
  return f;
}

// The menu entry of `id` clicked, the screen built, and the focus left in the menu.
QWidget* clicarNoMenu(Shell2Fixture& f, const QString& id) {
  f.layout->navegarPara(id);  // opens the entry's group
  QWidget* entrada = nullptr;
  if (!QTest::qWaitFor([&] {
        return (entrada = visivel(f.layout, QStringLiteral("navItem_") + id)) ||
               (entrada = visivel(f.layout, QStringLiteral("navGrupo_") + id));
      }))
    return nullptr;
  QTest::mouseClick(entrada, Qt::LeftButton, {}, entrada->rect().center());
  // the screens that focus a field of their own do it once they are shown
  QWidget* tela = nullptr;
  if (!QTest::qWaitFor([&] { return (tela = f.layout->telaAtual()) && tela->isVisible(); })) return nullptr;
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  // a window that closed before may still hand the focus back to the screen: the menu keeps it
  // (once a window over it has closed, no window may be active: the focus is then the one the
  // window keeps for its return, or the wait would never see it settle)
  int fora = 0;
  for (int i = 0; i < 100 && fora < 5; ++i) {
    QWidget* foco = QApplication::focusWidget();
    if (!foco && !QApplication::activeWindow()) foco = f.window.focusWidget();
    if (foco && !tela->isAncestorOf(foco)) {
      ++fora;
    } else {
      fora = 0;
      QWidget* noMenu = visivel(f.layout, QStringLiteral("navItem_") + id);
      if (!noMenu) noMenu = visivel(f.layout, QStringLiteral("navGrupo_") + id);
      if (noMenu) noMenu->setFocus(Qt::MouseFocusReason);
    }
    QTest::qWait(20);
  }
  return tela;
}

// Every one-line label, button and column caption of the shown widgets under `raiz` inside its
// room, measured with the widget's own font; a text cut ends in "…" and reads whole in its tooltip.
void cortesEm(QWidget* raiz, const QString& onde, const QSet<QString>& aceitos, QStringList& cortes) {
  static const QChar reticencias(0x2026);
  for (QLabel* l : raiz->findChildren<QLabel*>()) {
    if (!l->isVisible() || l->wordWrap() || l->text().trimmed().isEmpty()) continue;
    if (l->pixmap().isNull() == false) continue;
    if (aceitos.contains(onde + QLatin1Char('/') + l->objectName())) continue;
    // an elided label asks for its whole text; what it shows is cut on purpose
    if (l->text().endsWith(reticencias)) {
      if (l->toolTip().isEmpty())
        cortes << QStringLiteral("%1: rótulo \"%2\" (%3) cortado sem o texto inteiro na dica")
                      .arg(onde, l->text().left(60), l->objectName());
      continue;
    }
    int quer = l->sizeHint().width();
    if (!Qt::mightBeRichText(l->text())) {
      quer = 0;
      for (const QString& linha : l->text().split(QLatin1Char('\n')))
        quer = std::max(quer, l->fontMetrics().horizontalAdvance(linha));
      quer += 2 * l->margin() + l->width() - l->contentsRect().width();
    }
    if (quer > l->width() + 1)
      cortes << QStringLiteral("%1: rótulo \"%2\" (%3) quer %4 px, tem %5")
                    .arg(onde, l->text().left(60), l->objectName())
                    .arg(quer)
                    .arg(l->width());
  }
  for (QAbstractButton* b : raiz->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().trimmed().isEmpty()) continue;
    int largura = 0;
    for (const QString& linha : b->text().split(QLatin1Char('\n')))
      largura = std::max(largura, b->fontMetrics().horizontalAdvance(linha));
    if (largura > b->width() && !aceitos.contains(onde + QLatin1Char('/') + b->objectName()))
      cortes << QStringLiteral("%1: botão \"%2\" (%3) texto de %4 px em %5")
                    .arg(onde, b->text().left(60), b->objectName())
                    .arg(largura)
                    .arg(b->width());
  }
  // the option shown in a closed drop-down inside its box
  for (QComboBox* c : raiz->findChildren<QComboBox*>()) {
    if (!c->isVisible() || c->isEditable() || c->currentText().isEmpty()) continue;
    if (aceitos.contains(onde + QLatin1Char('/') + c->objectName())) continue;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.subControls = QStyle::SC_All;
    const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int quer = c->fontMetrics().horizontalAdvance(c->currentText());
    if (quer > campo.width() + 1)
      cortes << QStringLiteral("%1: lista \"%2\" (%3) quer %4 px, tem %5")
                    .arg(onde, c->currentText().left(60), c->objectName())
                    .arg(quer)
                    .arg(campo.width());
    // a box held lower than the theme's padding and the line: the accents go first ("Ultimos")
    if (campo.height() < c->fontMetrics().height())
      cortes << QStringLiteral("%1: lista \"%2\" (%3) mostra %4 px de altura de um texto de %5")
                    .arg(onde, c->currentText().left(60), c->objectName())
                    .arg(campo.height())
                    .arg(c->fontMetrics().height());
  }
  for (QLineEdit* e : raiz->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || qobject_cast<QComboBox*>(e->parentWidget())) continue;
    if (aceitos.contains(onde + QLatin1Char('/') + e->objectName())) continue;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QMargins m = e->textMargins();
    const int altura = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).height() - m.top() - m.bottom();
    if (altura < e->fontMetrics().height())
      cortes << QStringLiteral("%1: campo \"%2\" (%3) mostra %4 px de altura de um texto de %5")
                    .arg(onde, (e->text().isEmpty() ? e->placeholderText() : e->text()).left(40), e->objectName())
                    .arg(altura)
                    .arg(e->fontMetrics().height());
    // a figure in a box is read whole: an amount, a count, a date (a long name may scroll)
    static const QRegularExpression figura(QStringLiteral("^[-+(]?(R\\$\\s?)?[\\d.,/:%x ]*\\d[\\d.,/:%x ]*\\)?$"));
    if (figura.match(e->text().trimmed()).hasMatch()) {
      // the box's own 2 px either side of its text
      const int largura =
          e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 4;
      const int quer = e->fontMetrics().horizontalAdvance(e->text());
      if (quer > largura)
        cortes << QStringLiteral("%1: campo \"%2\" (%3) quer %4 px, tem %5")
                      .arg(onde, e->text(), e->objectName())
                      .arg(quer)
                      .arg(largura);
    }
    // nothing of the box drawn over what it shows (a clear button over the year)
    if (e->parentWidget())
      for (QObject* o : e->parentWidget()->children())
        if (auto* b = qobject_cast<QAbstractButton*>(o); b && b->isVisible() && b->geometry().intersects(e->geometry()))
          cortes << QStringLiteral("%1: botão (%2) sobre o campo \"%3\" (%4)")
                        .arg(onde, b->objectName(), e->text().left(40), e->objectName());
  }
  // the lists' cells in view: a name, an amount, a date shortened to its column loses what it says
  // (a description longer than a line may be, whole in its tooltip)
  for (AppDataTable* t : raiz->findChildren<AppDataTable*>()) {
    if (!t->isVisible() || aceitos.contains(onde + QLatin1Char('/') + t->objectName())) continue;
    const QAbstractItemModel* m = t->view()->model();
    const auto curto = [](const QString& texto) {
      for (const QString& linha : texto.split(QLatin1Char('\n')))
        if (linha.size() > 40) return false;
      return true;
    };
    for (int r = 0; r < std::min(m->rowCount(), 40); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (t->cellIsCut(r, c) && curto(m->data(m->index(r, c)).toString()))
          cortes << QStringLiteral("%1: célula \"%2\" cortada à coluna \"%3\"")
                        .arg(onde, m->data(m->index(r, c)).toString().simplified().left(60),
                             m->headerData(c, Qt::Horizontal).toString());
  }
  for (TabelaRelatorio* t : raiz->findChildren<TabelaRelatorio*>()) {
    if (!t->isVisible()) continue;
    for (const QString& texto : t->textosCortados())
      cortes << QStringLiteral("%1: relatório (%2) corta \"%3\"").arg(onde, t->objectName(), texto.left(60));
  }
  // a control its screen cuts at the side ("Todos os Status" past the page's right border); what a
  // list or area scrolls sideways to, or up and down, is not cut
  for (QWidget* w : raiz->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->width() < 8 ||
        !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
          qobject_cast<QLabel*>(w)))
      continue;
    if (aceitos.contains(onde + QLatin1Char('/') + w->objectName())) continue;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
      auto* area = p->parentWidget() ? qobject_cast<QAbstractScrollArea*>(p->parentWidget()) : nullptr;
      if (area && area->viewport() == p &&
          (area->horizontalScrollBar()->isVisible() || aceitos.contains(onde + QLatin1Char('/') + area->objectName())))
        break;
      if (qobject_cast<QAbstractItemView*>(p)) break;  // a cell's widget: the list scrolls it
      const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
      if (r.left() < -1 || r.right() > p->width() + 1) {
        const QString texto = qobject_cast<QLabel*>(w)            ? qobject_cast<QLabel*>(w)->text()
                              : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                              : qobject_cast<QComboBox*>(w)       ? qobject_cast<QComboBox*>(w)->currentText()
                                                                  : qobject_cast<QLineEdit*>(w)->placeholderText();
        cortes << QStringLiteral("%1: %2 \"%3\" (%4) passa da borda de %5: %6..%7 de %8")
                      .arg(onde, QString::fromLatin1(w->metaObject()->className()), texto.left(40), w->objectName(),
                           QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('#') + p->objectName())
                      .arg(r.left())
                      .arg(r.right())
                      .arg(p->width());
        break;
      }
      if (p == raiz) break;
    }
  }
  // a style-sheet font on the sections paints another text than the header measures
  static const QRegularExpression fonteNaSecao(QStringLiteral("QHeaderView::section[^{]*\\{[^}]*font"));
  for (QHeaderView* h : raiz->findChildren<QHeaderView*>()) {
    if (!h->isVisible() || !h->model()) continue;
    for (QWidget* w = h; w; w = w->parentWidget())
      if (fonteNaSecao.match(w->styleSheet()).hasMatch()) {
        cortes << QStringLiteral("%1: cabeçalho (%2) com fonte de seção em %3")
                      .arg(onde, h->parentWidget() ? h->parentWidget()->objectName() : QString(), w->objectName());
        break;
      }
    for (int i = 0; i < h->count(); ++i) {
      if (h->isSectionHidden(i) || h->sectionSize(i) <= 0) continue;
      const QString texto = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
      if (texto.trimmed().isEmpty()) continue;
      if (h->model()->headerData(i, h->orientation(), Qt::FontRole).isValid()) {
        cortes << QStringLiteral("%1: coluna \"%2\" com fonte própria").arg(onde, texto);
        continue;
      }
      QStyleOptionHeader opt;
      opt.initFrom(h);
      opt.rect = QRect(0, 0, h->sectionSize(i), h->height());
      opt.section = i;
      opt.text = texto;
      const int espaco = h->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, h).width();
      const int quer = h->fontMetrics().horizontalAdvance(texto);
      if (quer <= espaco) continue;
      // at 1366 a caption has room: cut, even with its whole text in the tooltip, it is not read
      cortes << QStringLiteral("%1: coluna \"%2\" quer %3 px, tem %4%5")
                    .arg(onde, texto)
                    .arg(quer)
                    .arg(espaco)
                    .arg(h->textElideMode() == Qt::ElideNone ? QStringLiteral(", sem reticências") : QString());
    }
  }
}

// Labels that show a stored text as markup, or the program's own markup as text.
const QString kTextoComMarcacao = QStringLiteral(
    "Zebra <b>negrito</b> <img src=\"logo.png\"> <a href=\"http://127.0.0.1/\">sitio</a> <h1>titulo</h1>");

void marcacaoEm(QWidget* raiz, const QString& onde, QStringList& achados) {
  static const QRegularExpression marca(
      QStringLiteral("</?(b|br|i|u|s|span|font|p|div|small|big|a|img|h[1-6]|table|tr|td|ul|li|center)( [^>]*)?/?>"),
      QRegularExpression::CaseInsensitiveOption);
  for (QLabel* l : raiz->findChildren<QLabel*>()) {
    if (!l->isVisible()) continue;
    const QString t = l->text();
    const bool comoMarcacao = RotulosTextoSimples::mostraComoMarcacao(l);
    const QString nome = onde + QLatin1Char('/') + (l->objectName().isEmpty() ? QStringLiteral("?") : l->objectName());
    if (comoMarcacao && t.contains(QLatin1String("<b>negrito")))
      achados << nome + QStringLiteral(": texto guardado mostrado como marcação: ") + t.left(120);
    else if (!comoMarcacao && !t.contains(QLatin1String("Zebra")) && marca.match(t).hasMatch())
      achados << nome + QStringLiteral(": marcação do programa mostrada como texto: ") + t.left(120);
  }
}

// A row in each list: stock whole and in parts, people, titles, a count, a purchase order, a sale
// held for a customer and one finished (the reports read the sale; the lists the shell's stand-in
// holders feed stay empty here)
void semearUmaLinhaPorLista() {
  DatabaseHelper::instance().database()->execute(QStringLiteral(
      "INSERT INTO produtos (id, descricao, codigo_interno, unidade, estoque, estoque_minimo, preco_custo_centavos, "
      "preco_venda_centavos, ativo, criado_em, atualizado_em) VALUES "
      "('pn1', 'Agua Mineral Pacote', 'N1', 'PAC', 23, 12, 380, 750, 1, '2026-01-01', '2026-01-01'), "
      "('pn2', 'Queijo Minas', 'N2', 'KG', 1.25, 2, 2100, 3990, 1, '2026-01-01', '2026-01-01'), "
      "('pn3', 'Feijao Preto', 'N3', 'UN', 0, 5, 600, 900, 1, '2026-01-01', '2026-01-01')"));
  // a row in the lists of people and titles, so that their column captions show
  auto db = DatabaseHelper::instance().database();
  db->execute(
      QStringLiteral("INSERT INTO clientes (id, nome, cpf_cnpj, criado_em, atualizado_em) VALUES "
                     "('cn1', 'Maria Aparecida dos Santos Oliveira', '52998224725', '2026-01-01', "
                     "'2026-01-01')"));
  db->execute(
      QStringLiteral("INSERT INTO fornecedores (id, razao_social, cnpj_cpf, criado_em, atualizado_em) VALUES "
                     "('fn1', 'Distribuidora de Alimentos Serra Verde Ltda', '11222333000181', "
                     "'2026-01-01', '2026-01-01')"));
  db->execute(
      QStringLiteral("INSERT INTO contas_pagar (id, descricao, fornecedor_id, valor_centavos, saldo_centavos, "
                     "data_emissao, data_vencimento, status, criado_em, empresa_id) VALUES ('pg1', 'Compra de "
                     "mercadorias', 'fn1', 120050, 120050, date('now'), date('now'), 'PENDENTE', date('now'), "
                     "'emp-1')"));
  db->execute(
      QStringLiteral("INSERT INTO contas_receber (id, descricao, cliente_id, valor_centavos, status, "
                     "data_emissao, data_vencimento, criado_em, empresa_id) VALUES ('rc1', 'Venda a prazo', "
                     "'cn1', 2900, 'PENDENTE', date('now'), date('now'), date('now'), 'emp-1')"));
  // a count that set the balance, a purchase order, a sale held for a customer and one finished (the
  // reports read the sale; the lists the shell's stand-in holders feed stay empty here)
  db->execute(
      QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, tipo, quantidade, saldo_anterior, motivo, "
                     "data_hora) VALUES ('mv1', 'pn1', 'AJUSTE', 1250, 1237, 'Inventário do depósito', "
                     "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')), ('mv2', 'pn1', 'VENDA', -2, 1250, 'Venda nº 000123', "
                     "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')), ('mv3', 'pn2', 'CORRECAO_SALDO', 0.25, 1, "
                     "'Correção de saldo conferido', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"));
  db->execute(
      QStringLiteral("INSERT INTO pedidos_compra (id, numero_pedido, fornecedor_id, fornecedor_nome, status, "
                     "data_emissao, previsao_entrega, total_itens_centavos, total_pedido_centavos, criado_em, "
                     "atualizado_em) VALUES ('pc1', 'PC-000123', 'fn1', 'Distribuidora de Alimentos Serra Verde "
                     "Ltda', 'ENVIADO', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), date('now', '+7 days'), 1234567, "
                     "1234567, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"));
  for (const auto& [id, status, cliente] : {std::tuple{"vs1", "SUSPENSA", "Cliente Joao da Silva"},
                                            std::tuple{"vf1", "FINALIZADA", "Maria Aparecida dos Santos Oliveira"}}) {
    db->execute(QStringLiteral("INSERT INTO vendas (id, cliente_id, cliente_nome, numero_venda, data_hora, "
                               "subtotal_centavos, total_centavos, status, empresa_id) VALUES (?, 'cn1', ?, ?, "
                               "strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), 123450, 123450, ?, 'emp-1')"),
                {QString::fromLatin1(id), QString::fromLatin1(cliente),
                 QStringLiteral("00%1").arg(QString::fromLatin1(id)), QString::fromLatin1(status)});
    db->execute(QStringLiteral("INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
                               "quantidade, preco_unitario_centavos, preco_custo_centavos, total_centavos) VALUES "
                               "(?, ?, 'pn1', 'N1', 'Agua Mineral Pacote', 12, 750, 380, 9000)"),
                {QString::fromLatin1(id) + QStringLiteral("-i"), QString::fromLatin1(id)});
  }
}

class EscritorioNavegacao : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    const auto preparo = preparoDoTeste();
    DatabaseHelper::instance().database()->execute(
        "INSERT INTO empresa (id, cnpj, razao_social, crt, uf, codigo_uf_ibge, criado_em, atualizado_em) VALUES "
        "('emp-1', '', 'Mercado Fiscal', '1', 'PA', '15', '2026-01-01T00:00:00', '2026-01-01T00:00:00')");
    // every screen of the menu opened, saved or left: what it wrote reaches the other terminals
    guarda_.armar(DatabaseHelper::instance().database());
  }
  void TearDown() override {
    guarda_.verificarAposTrabalhoPendente();
    DatabaseHelper::instance().close();
  }

  GuardaDoTeste guarda_;

  QTemporaryDir dir_;
};

TEST_F(EscritorioNavegacao, TheFiscalGroupFollowsTheCompanysFlagsOnceTheSettingsAreSaved) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("fiscal_config"));
  auto* tela = qobject_cast<EmpresaCadastroFiscalScreen*>(f.layout->telaAtual());
  ASSERT_NE(tela, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tela->carregando(); }, 15000));
  // a company without fiscal settings emits neither
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.layout->emiteNfse(); }));
  EXPECT_NE(visivel(f.layout, QStringLiteral("navItem_fiscal_config")), nullptr);
  EXPECT_EQ(visivel(f.layout, QStringLiteral("navItem_fiscal_cte_57_gestao")), nullptr);
  EXPECT_EQ(visivel(f.layout, QStringLiteral("navItem_fiscal_nfse_gestao")), nullptr);

  const struct {
    bool cte;
    bool nfse;
  } passos[] = {{true, false}, {true, true}, {false, true}, {false, false}};
  for (const auto& p : passos) {
    SCOPED_TRACE(testing::Message() << "CT-e " << p.cte << ", NFS-e " << p.nfse);
    tela->valores().valores.emiteCte = p.cte;
    tela->valores().valores.emiteNfse = p.nfse;
    tela->reconstruir();
    QTest::qWait(450);  // the footer takes one save per 400 ms
    QSignalSpy salvo(tela, &EmpresaCadastroFiscalScreen::salvo);
    ASSERT_TRUE(tela->rodape()->requestSave());
    ASSERT_TRUE(QTest::qWaitFor([&] { return salvo.count() > 0; }, 15000));
    ASSERT_EQ(tela->ultimoAviso(), QStringLiteral("Configurações Salvas com Sucesso!"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    // no restart: the menu shows what was stored
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return (visivel(f.layout, QStringLiteral("navItem_fiscal_cte_57_gestao")) != nullptr) == p.cte &&
             (visivel(f.layout, QStringLiteral("navItem_fiscal_nfse_gestao")) != nullptr) == p.nfse;
    }));
    // the screen saved stays the one shown
    EXPECT_EQ(f.layout->telaAtual(), tela);
  }
}

// A screen's own function keys act after a click in the menu, with the focus still there: the keys
// belong to the screen, not to its controls.
TEST_F(EscritorioNavegacao, EachScreensFunctionKeysWorkAfterAClickInTheMenu) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  const QMultiHash<QString, Qt::Key> proprias{{QStringLiteral("estoque_movimentacoes"), Qt::Key_F6},
                                              {QStringLiteral("estoque_movimentacoes"), Qt::Key_F7},
                                              {QStringLiteral("fin_livro"), Qt::Key_F2},
                                              {QStringLiteral("conf_propagandas"), Qt::Key_F2},
                                              {QStringLiteral("fin_caixa"), Qt::Key_F2},
                                              {QStringLiteral("prod_etiquetas"), Qt::Key_F1},
                                              {QStringLiteral("prod_categorias"), Qt::Key_F2},
                                              {QStringLiteral("fin_locais"), Qt::Key_F2},
                                              {QStringLiteral("fin_condicoes"), Qt::Key_F2},
                                              {QStringLiteral("fin_plano"), Qt::Key_F2},
                                              {QStringLiteral("estoque_inventario"), Qt::Key_F8},
                                              {QStringLiteral("estoque_posicao"), Qt::Key_F8}};
  int testadas = 0;
  for (const QString& id : folhasDoMenu()) {
    if (id == QLatin1String("vendas_pdv")) continue;  // the counter fills the window, its keys are its own
    SCOPED_TRACE(id.toStdString());
    if (!proprias.contains(id)) continue;
    QWidget* tela = nullptr;
    for (Qt::Key tecla : proprias.values(id)) {
      SCOPED_TRACE(QStringLiteral("F%1").arg(tecla - Qt::Key_F1 + 1).toStdString());
      tela = clicarNoMenu(f, id);
      ASSERT_NE(tela, nullptr);
      // what a screen opens by itself as it first shows (the inventory's count) is closed first
      fecharJanelasAbertas();
      ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000));
      // the key pressed where the click left the focus: on the menu's entry
      QWidget* noMenu = visivel(f.layout, QStringLiteral("navItem_") + id);
      if (!noMenu) noMenu = visivel(f.layout, QStringLiteral("navGrupo_") + id);
      ASSERT_TRUE(noMenu && !tela->isAncestorOf(noMenu));
      noMenu->setFocus(Qt::MouseFocusReason);
      const Foto antes = foto(f.layout);
      QTest::keyClick(noMenu, tecla);
      EXPECT_TRUE(QTest::qWaitFor([&] { return !(foto(f.layout) == antes); }, 1500)) << "the key did nothing";
      ++testadas;
      fecharJanelasAbertas();
      (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
    }
  }
  EXPECT_GE(testadas, proprias.size());
}

// Text cut at 1366 x 768: every screen of the menu shown, every one-line label without a tooltip
// as wide as its text, every button's text inside the button.
TEST_F(EscritorioNavegacao, NoScreenOfTheMenuCutsItsTextsAt1366) {
  // the fonts the program's style sheet gives: titles and headers measure as they paint
  AppliedTheme tema;
  // where a text is left cut on purpose, it says why
  const QSet<QString> aceitos{
      QStringLiteral("rest_atendimento/rolagemMesas"),  // the tables' strip, scrolled by its chevron
  };
  QStringList cortes, numeros;
  guarda_.semVigiar(semearUmaLinhaPorLista);
  QStringList ids = folhasDoMenu();
  ids.removeAll(QStringLiteral("vendas_pdv"));
  // a new window every few screens: the window keeps alive every screen it opened, and each layout
  // pass measures all of them: with eighty alive a screen took several times as long as with a few
  constexpr qsizetype kTelasPorJanela = 12;
  for (qsizetype inicio = 0; inicio < ids.size(); inicio += kTelasPorJanela) {
    // the program's own holders where the shell has no stand-in: the lists show the rows above
    Shell2Fixture f(1366, false, false, true);
    f.liberarTudo();
    // the window as a 1366 x 768 screen holds it: its content may not widen it
    f.window.setFixedSize(1366, 768);
    for (const QString& id : ids.mid(inicio, kTelasPorJanela)) {
      // the lists that load on a worker show their rows, and with them their column captions
      QWidget* tela = telas_da_navegacao::abrirTelaDoMenu(*f.layout, id);
      if (!tela) continue;
      if (const QString pasta = qEnvironmentVariable("BALCORA_TELAS_1366"); !pasta.isEmpty())
        f.window.grab().save(QDir(pasta).filePath(id + QStringLiteral(".png")));
      cortesEm(tela, id, aceitos, cortes);
      numerosComPontoEm(tela, id, numeros);
      // the menu's own entries of the group opened, cut only with an ellipsis
      if (QWidget* menu = visivel(f.layout, QStringLiteral("sidebar")))
        cortesEm(menu, QStringLiteral("menu"), aceitos, cortes);
    }
  }
  cortes.removeDuplicates();
  EXPECT_TRUE(cortes.isEmpty()) << cortes.size() << " textos cortados:\n"
                                << cortes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(numeros.isEmpty()) << numeros.size() << " números com ponto decimal:\n"
                                 << numeros.join(QLatin1Char('\n')).toStdString();
}

// A demonstration company whose names, descriptions and notes hold markup: every screen of the
// menu shows them as typed, and the program's own markup still renders.
TEST_F(EscritorioNavegacao, StoredTextsAreShownAsTextOnEveryScreen) {
  guarda_.semVigiar([] {
    auto db = DatabaseHelper::instance().database();
    const QVariantList t{kTextoComMarcacao};
    db->execute(QStringLiteral("INSERT INTO produtos (id, descricao, codigo_interno, unidade, estoque, "
                               "estoque_minimo, preco_custo_centavos, preco_venda_centavos, ativo, criado_em, "
                               "atualizado_em) VALUES ('pm1', ?, 'M1', 'UN', 0, 5, 380, 750, 1, '2026-01-01', "
                               "'2026-01-01')"),
                t);
    db->execute(QStringLiteral("INSERT INTO clientes (id, nome, cpf_cnpj, criado_em, atualizado_em) VALUES "
                               "('cm1', ?, '52998224725', '2026-01-01', '2026-01-01')"),
                t);
    db->execute(QStringLiteral("INSERT INTO fornecedores (id, razao_social, cnpj_cpf, criado_em, atualizado_em) "
                               "VALUES ('fm1', ?, '11222333000181', '2026-01-01', '2026-01-01')"),
                t);
    db->execute(QStringLiteral("INSERT INTO contas_pagar (id, descricao, fornecedor_id, valor_centavos, "
                               "data_emissao, data_vencimento, status, criado_em, empresa_id) VALUES ('pm1', ?, "
                               "'fm1', 120050, date('now'), date('now'), 'PENDENTE', date('now'), 'emp-1')"),
                t);
    db->execute(QStringLiteral("INSERT INTO contas_receber (id, descricao, cliente_id, valor_centavos, status, "
                               "data_emissao, data_vencimento, criado_em, empresa_id) VALUES ('rm1', ?, 'cm1', "
                               "2900, 'PENDENTE', date('now'), date('now'), date('now'), 'emp-1')"),
                t);
    AjudaRepository().inicializarTabelas();
    db->execute(QStringLiteral("UPDATE ajuda_artigos SET titulo = ?, descricao = ?, visualizacoes = 100000 WHERE id "
                               "= (SELECT MIN(id) FROM ajuda_artigos)"),
                {kTextoComMarcacao, kTextoComMarcacao});
  });
  QStringList achados;
  QStringList ids = folhasDoMenu();
  ids.removeAll(QStringLiteral("vendas_pdv"));
  constexpr qsizetype kTelasPorJanela = 12;
  for (qsizetype inicio = 0; inicio < ids.size(); inicio += kTelasPorJanela) {
    Shell2Fixture f(1366);
    f.liberarTudo();
    for (const QString& id : ids.mid(inicio, kTelasPorJanela)) {
      if (!telas_da_navegacao::abrirTelaDoMenu(*f.layout, id)) continue;
      QTest::qWait(50);
      marcacaoEm(&f.window, id, achados);
    }
  }
  achados.removeDuplicates();
  EXPECT_TRUE(achados.isEmpty()) << achados.size() << " rótulos:\n" << achados.join(QLatin1Char('\n')).toStdString();
}

// The dialogs the back office opens over its screens, at 1366 x 768, with the same rule: the
// loss dialog, the product's unit question, the LC 116 picker, the campaign form's dates; and the
// purchase order's money fields say "R$" once.
TEST_F(EscritorioNavegacao, TheDialogsOverTheScreensKeepTheirTextsAt1366) {
  AppliedTheme tema;
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.window.setFixedSize(1366, 768);
  QStringList cortes;
  const QSet<QString> aceitos{};
  // what is open over the window: its dialogs and the pages laid over it
  const auto abertas = [] {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w) && w->isVisible()) out << w;
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String("paginaSobreposta") && w->isVisible()) out << w;
    return out;
  };
  const auto conferir = [&](const QString& onde, const std::function<void()>& abrir) {
    SCOPED_TRACE(onde.toStdString());
    fecharJanelasAbertas();
    abrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !abertas().isEmpty(); })) << "nada abriu";
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QList<QWidget*> janelas = abertas();
    if (const QString pasta = qEnvironmentVariable("BALCORA_TELAS_1366"); !pasta.isEmpty())
      for (int i = 0; i < janelas.size(); ++i)
        janelas.at(i)->grab().save(QDir(pasta).filePath(QStringLiteral("%1-%2.png").arg(onde).arg(i)));
    for (QWidget* j : janelas) {
      cortesEm(j, onde, aceitos, cortes);
      numerosComPontoEm(j, onde, cortes);
      // the card inside the window: nothing runs past its edges
      if (auto* o = qobject_cast<AppOverlayDialog*>(j); o && !o->rect().contains(o->card()->geometry()))
        cortes << QStringLiteral("%1: o cartão (%2x%3 em %4,%5) passa da janela de %6x%7")
                      .arg(onde)
                      .arg(o->card()->width())
                      .arg(o->card()->height())
                      .arg(o->card()->x())
                      .arg(o->card()->y())
                      .arg(o->width())
                      .arg(o->height());
    }
    fecharJanelasAbertas();
  };
  const auto tela = [&](const char* id) -> QWidget* {
    f.layout->navegarPara(QString::fromLatin1(id));
    QWidget* t = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (t = f.layout->telaAtual()) && t->isVisible(); })) << id;
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return t;
  };

  // the loss dialog over the stock movements
  auto* estoque = qobject_cast<EstoqueScreen*>(tela("estoque_movimentacoes"));
  ASSERT_NE(estoque, nullptr);
  conferir(QStringLiteral("estoque_baixa"), [&] { estoque->abrirRegistroPerda(true); });
  conferir(QStringLiteral("produto_unidade"), [&] {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("MANTER E SALVAR");
    o.cancelText = QStringLiteral("REVISAR UNIDADE");
    o.autoClose = false;
    showBlurredPopup(&f.window,
                     QStringLiteral("O produto está configurado para \"Pesar no PDV\", mas sua unidade comercial "
                                    "está como \"UN\".\n\nDeseja prosseguir salvando com a unidade atual (UN)?"),
                     QStringLiteral("Orientação de Unidade de Venda"), PopupType::warning, o);
  });
  // the LC 116 picker as the service form opens it, before any search
  conferir(QStringLiteral("servico_lc116"), [&] {
    auto* d = new SelecaoCatalogoFiscalDialog(
        &f.window, QStringLiteral("Lista de Serviços (LC 116/2003)"),
        QStringLiteral("Selecione o subitem tributário conforme Lei Complementar"),
        QStringLiteral("Pesquisar subitem ou descrição..."), QStringLiteral("Nenhum serviço encontrado."),
        [](const QString& t) {
          QList<SelecaoCatalogoFiscalDialog::Linha> l;
          for (const ListaServicoModel& i :
               ListaServicoRepository(DatabaseHelper::instance().database())
                   .listarTodos(t.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(t)))
            l.append({i.subitem + QStringLiteral(" - ") + i.descricao,
                      QStringLiteral("Alíquota máxima: %1%").arg(MaskUtils::formatarQuantidade(i.aliquotaMaxima, 2))});
          return l;
        },
        [](int) {});
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->openOver();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->isVisible(); }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_GT(d->linhas().size(), 10);
    // each row's texts start at the list's left edge and end inside it, with no sideways scrolling
    auto* area = d->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    const QRect vista = area->viewport()->rect();
    int vistos = 0;
    for (QLabel* l : area->widget()->findChildren<QLabel*>()) {
      if (!l->isVisible()) continue;
      const QRect r(l->mapTo(area->viewport(), QPoint(0, 0)), l->size());
      if (!r.intersects(vista)) continue;
      ++vistos;
      const int texto = l->wordWrap() ? r.width() : l->sizeHint().width();
      EXPECT_TRUE(r.left() >= 0 && r.left() < 40 && r.left() + texto <= vista.width())
          << l->text().left(40).toStdString() << " em " << r.left() << ".." << r.left() + texto << " de "
          << vista.width();
    }
    EXPECT_GT(vistos, 4);
  });
  // the customer picker as the receivable's form opens it (the counter's is the same dialog)
  tela("fin_receber");
  QTest::keyClick(f.layout->telaAtual(), Qt::Key_F2);
  ContaReceberFormPage* receber = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (receber = f.layout->findChild<ContaReceberFormPage*>()) != nullptr; }));
  conferir(QStringLiteral("selecao_cliente"), [&] { receber->abrirSelecaoCliente(); });

  auto* propagandas = qobject_cast<PropagandasScreen*>(tela("conf_propagandas"));
  ASSERT_NE(propagandas, nullptr);
  conferir(QStringLiteral("propaganda_nova"), [&] { propagandas->abrirCadastro(std::nullopt); });

  // the purchase order's form, opened by its key from the list
  tela("compras_pedidos");
  QTest::keyClick(f.layout->telaAtual(), Qt::Key_F2);
  QWidget* frete = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (frete = visivel(f.layout, QStringLiteral("campoFrete"))) != nullptr; }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  int reais = 0;
  for (QLabel* l : frete->findChildren<QLabel*>())
    if (l->isVisible()) reais += static_cast<int>(l->text().count(QStringLiteral("R$")));
  if (auto* e = frete->findChild<QLineEdit*>()) reais += static_cast<int>(e->text().count(QStringLiteral("R$")));
  EXPECT_EQ(reais, 1) << "o frete diz R$ uma vez";
  cortesEm(f.layout->telaAtual(), QStringLiteral("compras_pedido_novo"), aceitos, cortes);

  EXPECT_TRUE(cortes.isEmpty()) << cortes.size() << " textos cortados:\n"
                                << cortes.join(QLatin1Char('\n')).toStdString();
}

// The stock movements and the labels screen at 1366 x 768 with what a shop's records hold: every
// kind of movement reads whole (broken onto the row's second line, never "Correçã…"), and the
// labels to print, long product names among them, fit the window: no sideways scroll, no text cut.
TEST_F(EscritorioNavegacao, TheMovementsAndTheLabelsKeepTheirLongTextsWholeAt1366) {
  AppliedTheme tema;
  const QStringList produtos{QStringLiteral("Arroz Branco Tipo 1 Longo Fino Pacote 5kg"),
                             QStringLiteral("Biscoito Recheado Sabor Chocolate com Morango 140g"),
                             QStringLiteral("Detergente Líquido Neutro Concentrado 500ml"),
                             QStringLiteral("Queijo Muçarela Fatiado Kg")};
  const QList<TipoMovimentacaoEstoque> tipos = MovimentacaoEstoqueModel::tipos();
  guarda_.semVigiar([&] {
    auto db = DatabaseHelper::instance().database();
    for (int i = 0; i < produtos.size(); ++i)
      db->execute(QStringLiteral("INSERT INTO produtos (id, descricao, codigo_interno, unidade, estoque, "
                                 "estoque_minimo, preco_custo_centavos, preco_venda_centavos, ativo, criado_em, "
                                 "atualizado_em) VALUES (?, ?, ?, 'UN', 40, 5, 1000, 1990, 1, '2026-01-01', "
                                 "'2026-01-01')"),
                  {QStringLiteral("pl%1").arg(i), produtos.at(i), QStringLiteral("L%1").arg(i + 1)});
    // one of each kind, in the store's warehouse and by its administrator; a transfer's two sides
    for (int i = 0; i < tipos.size() + 2; ++i) {
      const bool transferencia = i >= tipos.size();
      const TipoMovimentacaoEstoque tipo =
          transferencia ? (i == tipos.size() ? TipoMovimentacaoEstoque::ENTRADA : TipoMovimentacaoEstoque::SAIDA)
                        : tipos.at(i);
      db->execute(
          QStringLiteral("INSERT INTO movimentacoes_estoque (id, produto_id, tipo, quantidade, saldo_anterior, motivo, "
                         "armazem_id, usuario_id, origem_tipo, data_hora) VALUES (?, ?, ?, ?, 40, ?, (SELECT id FROM "
                         "armazens WHERE is_padrao = 1 LIMIT 1), (SELECT id FROM usuarios WHERE login = 'admin'), ?, "
                         "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?))"),
          {QStringLiteral("ml%1").arg(i), QStringLiteral("pl%1").arg(i % produtos.size()),
           MovimentacaoEstoqueModel::nomeTipo(tipo), MovimentacaoEstoqueModel::isSaida(tipo) ? -3.0 : 3.0,
           QStringLiteral("Contagem do inventário de dezembro"),
           transferencia ? QVariant(OrigemMovimentacao::kTransferencia) : QVariant(),
           QStringLiteral("-%1 minutes").arg(i)});
    }
  });
  Shell2Fixture f(1366, false, false, true);
  f.liberarTudo();
  f.window.setFixedSize(1366, 768);
  const QString pasta = qEnvironmentVariable("BALCORA_TELAS_1366");
  QStringList cortes;

  QWidget* movimentos = telas_da_navegacao::abrirTelaDoMenu(*f.layout, QStringLiteral("estoque_movimentacoes"));
  ASSERT_NE(movimentos, nullptr);
  AppDataTable* tabela = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (AppDataTable* t : movimentos->findChildren<AppDataTable*>())
      if (t->isVisible() && t->view()->model()->rowCount() == tipos.size() + 2) tabela = t;
    return tabela != nullptr;
  }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  if (!pasta.isEmpty()) f.window.grab().save(QDir(pasta).filePath(QStringLiteral("movimentacoes_longas.png")));
  // the kind whole on every row; the other short texts by the walk's rule (a product's description
  // longer than the row's two lines may end in "…", whole in its tooltip)
  const QAbstractItemModel* m = tabela->view()->model();
  ASSERT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("TIPO"));
  for (int r = 0; r < m->rowCount(); ++r)
    if (tabela->cellIsCut(r, 0))
      cortes << QStringLiteral("movimentações: \"%1\" cortada à coluna \"TIPO\" (%2 px)")
                    .arg(m->data(m->index(r, 0)).toString())
                    .arg(tabela->view()->horizontalHeader()->sectionSize(0));
  cortesEm(movimentos, QStringLiteral("estoque_movimentacoes"), {}, cortes);

  auto* etiquetas =
      qobject_cast<EtiquetasScreen*>(telas_da_navegacao::abrirTelaDoMenu(*f.layout, QStringLiteral("prod_etiquetas")));
  ASSERT_NE(etiquetas, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !etiquetas->carregando(); }, 10000));
  auto* busca = etiquetas->findChild<QLineEdit*>(QStringLiteral("buscaProdutoEtiqueta"));
  ASSERT_NE(busca, nullptr);
  for (int i = 0; i < produtos.size(); ++i) {
    busca->setFocus();
    busca->clear();
    QTest::keyClicks(busca, QStringLiteral("L%1").arg(i + 1));
    QTest::keyClick(busca, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return etiquetas->itensImpressao().size() == i + 1; }))
        << etiquetas->itensImpressao().size() << " etiquetas depois de L" << i + 1;
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QTest::qWait(50);
  // each tab of the screen, the list to print first
  const auto conferirAba = [&](const QString& onde) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QTest::qWait(50);
    if (!pasta.isEmpty()) f.window.grab().save(QDir(pasta).filePath(onde + QStringLiteral(".png")));
    cortesEm(etiquetas, onde, {}, cortes);
    for (QScrollArea* area : etiquetas->findChildren<QScrollArea*>())
      if (area->isVisible() && area->widget() && area->widget()->minimumSizeHint().width() > area->viewport()->width())
        cortes << QStringLiteral("%1: %2 px de rolagem lateral (%3 px numa vista de %4)")
                      .arg(onde)
                      .arg(area->horizontalScrollBar()->maximum())
                      .arg(area->widget()->minimumSizeHint().width())
                      .arg(area->viewport()->width());
  };
  conferirAba(QStringLiteral("etiquetas_longas"));
  // the product names of the list, each whole on its lines
  for (const QString& nome : produtos) {
    bool achado = false;
    for (QLabel* l : etiquetas->findChildren<QLabel*>())
      if (l->isVisible() && l->text().contains(nome.toHtmlEscaped())) {
        achado = true;
        if (l->wordWrap() && l->heightForWidth(l->width()) > l->height() + 1)
          cortes << QStringLiteral("etiquetas: \"%1\" quer %2 px de altura, tem %3")
                        .arg(nome)
                        .arg(l->heightForWidth(l->width()))
                        .arg(l->height());
      }
    if (!achado) cortes << QStringLiteral("etiquetas: \"%1\" não está na lista").arg(nome);
  }
  if (!pasta.isEmpty())
    for (QScrollArea* area : etiquetas->findChildren<QScrollArea*>())
      if (area->isVisible() && area->isAncestorOf(busca)) {
        if (QWidget* rodape = etiquetas->findChild<QWidget*>(QStringLiteral("rodapeTabela")))
          area->ensureWidgetVisible(rodape, 0, 0);
        QCoreApplication::processEvents();
        f.window.grab().save(QDir(pasta).filePath(QStringLiteral("etiquetas_lista.png")));
      }
  etiquetas->selecionarAba(1);
  conferirAba(QStringLiteral("etiquetas_modelos"));
  etiquetas->selecionarAba(2);
  conferirAba(QStringLiteral("etiquetas_historico"));
  EXPECT_TRUE(cortes.isEmpty()) << cortes.size() << " textos cortados:\n"
                                << cortes.join(QLatin1Char('\n')).toStdString();
}

// The counter is the menu's one screen of its own (the walk above leaves it out): its top bar at
// 1366 x 768 under the same rule: a short name whole, one that does not fit cut with an ellipsis
// and read whole in its tooltip; with the widest status chips the buttons keep their texts whole.
TEST_F(EscritorioNavegacao, TheCountersTopBarKeepsItsTextsAt1366) {
  AppliedTheme tema;
  auto db = DatabaseHelper::instance().database();
  PDVProvider::Dependencias d;
  d.database = db;
  d.promocoesVigentes = [](const std::optional<QString>&) { return QList<PromocaoModel>(); };
  d.clientePadrao = [db] { return ClientePadraoService(db).ensureClientePadrao(); };
  d.terminalAtual = [] { return std::optional<ComputadorModel>(); };
  d.notificarSync = [] {};
  d.verificarComandos = [] {};
  d.carregarAoCriar = false;
  PDVProvider pdv(d);
  ConfiguracaoProvider config;
  guarda_.semVigiar([&] { config.carregarConfiguracoes(); });
  // the chips of a new shop: its scale on COM1 and NFC-e in the test environment; then the two
  // widest, a silent scale and NFC-e switched on with its setup incomplete
  struct Caso {
    const char* nome;
    bool largos;
  };
  const Caso casos[] = {{"Ana Souza", false},
                        {"Administrador (Teste)", false},
                        {"Administrador (Terminal do Caixa Principal da Loja)", false},
                        {"Ana Souza", true},
                        {"Administrador (Terminal do Caixa Principal da Loja)", true}};
  for (const Caso& caso : casos) {
    const char* nome = caso.nome;
    config.aplicarGravadas({{QStringLiteral("usuario_atual"), QString::fromUtf8(nome)}});
    QWidget janela;
    janela.setFixedSize(1366, 768);
    PDVScreen::Dependencias pd;
    pd.pdv = &pdv;
    pd.configuracao = &config;
    pd.iniciarAoExibir = false;
    auto* tela = new PDVScreen([] {}, pd, &janela);
    PDVScreen::Acoes acoes = tela->acoes();
    acoes.chipsDeStatus = [largos = caso.largos] {
      ComputadorModel terminal(QStringLiteral("emp-1"), QStringLiteral("filial-1"), QStringLiteral("Caixa 01"));
      terminal.balancaHabilitada = true;
      terminal.balancaPorta = QStringLiteral("COM1");
      std::optional<BalancaLeituraResultado> leitura;
      if (largos) leitura = BalancaLeituraResultado{.status = BalancaStatus::semResposta};
      PdvEntradaBadgeFiscal fiscal;
      fiscal.temRelatorio = true;
      fiscal.config = EmpresaFiscalConfigModel();
      fiscal.config->emitirNfce = true;
      fiscal.bloqueante = largos;
      fiscal.totalBloqueantes = largos ? 2 : 0;
      return QList<QWidget*>{new PdvStatusChip(*pdvBadgeBalanca(terminal, leitura), false, {}),
                             new PdvStatusChip(pdvBadgeFiscal(fiscal), true, {})};
    };
    tela->setAcoes(acoes);
    tela->redesenharChips();
    tela->resize(janela.size());
    janela.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QWidget* barra = visivel(tela, QStringLiteral("pdvCabecalho"));
    ASSERT_NE(barra, nullptr);
    QStringList cortes;
    cortesEm(barra, QStringLiteral("pdv"), {}, cortes);
    EXPECT_TRUE(cortes.isEmpty()) << nome << ": " << cortes.join(QLatin1Char('\n')).toStdString();
    auto* rotulo = barra->findChild<QLabel*>(QStringLiteral("pdvUsuarioNome"));
    ASSERT_NE(rotulo, nullptr);
    // what it shows is the name, whole or cut with an ellipsis, and the tooltip holds it whole
    const QString mostrado = rotulo->text();
    EXPECT_TRUE(mostrado == QString::fromUtf8(nome) ||
                (mostrado.endsWith(QChar(0x2026)) && rotulo->toolTip() == QString::fromUtf8(nome)))
        << mostrado.toStdString() << " | " << rotulo->toolTip().toStdString();
    // a chip cut to make room says its whole text first where the cashier points at it
    QList<PdvStatusChip*> chips = barra->findChildren<PdvStatusChip*>();
    chips.removeIf([](const PdvStatusChip* c) { return !c->isVisible(); });  // the first drawing's, going
    ASSERT_EQ(chips.size(), 2);
    for (PdvStatusChip* chip : chips) {
      auto* texto = chip->findChild<QLabel*>(QStringLiteral("pdvChipTexto"));
      ASSERT_NE(texto, nullptr);
      if (!texto->text().endsWith(QChar(0x2026))) {
        EXPECT_EQ(texto->text(), chip->visual().texto);
        continue;
      }
      QHelpEvent dica(QEvent::ToolTip, texto->mapTo(chip, texto->rect().center()), QCursor::pos());
      QCoreApplication::sendEvent(chip, &dica);
      EXPECT_TRUE(chip->toolTip().startsWith(chip->visual().texto)) << chip->toolTip().toStdString();
    }
    // the cash dialogs over the counter: their own texts and counts whole, and the bar behind them as it was
    if (!caso.largos && caso.nome == casos[0].nome) {
      CaixaModel sessao;
      sessao.id = QStringLiteral("cx-1");
      sessao.status = CaixaModel::kAberto;
      sessao.dataAbertura = QDateTime::currentDateTime();
      sessao.valorAberturaCentavos = 15000;
      sessao.valorEsperadoCentavos = 1234500;
      PdvCaixaContexto ctx;
      ctx.usuarioNome = QString::fromUtf8(nome);
      ctx.tocarSom = [](const QString&) {};
      const std::pair<const char*, std::function<AppOverlayDialog*()>> dialogos[] = {
          {"suprimento",
           [&] { return new PdvMovimentoCaixaDialog(tela, sessao, PdvMovimentoCaixaDialog::Tipo::suprimento, ctx); }},
          {"sangria",
           [&] { return new PdvMovimentoCaixaDialog(tela, sessao, PdvMovimentoCaixaDialog::Tipo::sangria, ctx); }},
          {"fechamento", [&] { return new PdvFechamentoCaixaDialog(tela, sessao, ctx); }},
      };
      for (const auto& [onde, abrir] : dialogos) {
        SCOPED_TRACE(onde);
        AppOverlayDialog* d = abrir();
        d->openOver();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->isVisible(); }));
        if (auto* f = qobject_cast<PdvFechamentoCaixaDialog*>(d))
          for (int i = 0; i < 4; ++i)
            for (int n = 0; n < 12; ++n) f->aumentar(i);  // counts of two digits in the first boxes
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        if (const QString pasta = qEnvironmentVariable("BALCORA_TELAS_1366"); !pasta.isEmpty())
          janela.grab().save(QDir(pasta).filePath(QStringLiteral("pdv-%1.png").arg(QString::fromLatin1(onde))));
        QStringList cortes;
        cortesEm(d, QStringLiteral("pdv_") + QString::fromLatin1(onde), {}, cortes);
        cortesEm(barra, QStringLiteral("pdv_") + QString::fromLatin1(onde) + QStringLiteral("/cabecalho"), {}, cortes);
        EXPECT_TRUE(cortes.isEmpty()) << cortes.join(QLatin1Char('\n')).toStdString();
        d->reject();
        d->deleteLater();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      }
    }
    pdv.aguardarGravacoes();
  }
}

// Every text of the open windows: labels, buttons, field captions and hints, switches, list entries,
// also of the fields a choice shows (the scale's code once the unit is KG).
QStringList textosDasJanelas() {
  QStringList out;
  for (QWidget* janela : QApplication::topLevelWidgets()) {
    if (!janela->isVisible()) continue;
    for (QWidget* w : janela->findChildren<QWidget*>()) {
      if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
      if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
      if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
      if (!w->accessibleName().isEmpty()) out << w->accessibleName();
    }
  }
  return out;
}

bool mostra(const QStringList& textos, const QString& rotulo) {
  for (const QString& t : textos)
    if (t.trimmed().startsWith(rotulo, Qt::CaseInsensitive)) return true;
  return false;
}

// The buttons and fields a help article quotes in its steps are the ones of the screen it leads to:
// the screen of its route, the form its "Incluir" opens, or this terminal's form for the equipment.
TEST_F(EscritorioNavegacao, TheHelpArticlesQuoteTheLabelsOfTheScreensTheyName) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  const QList<AjudaArtigoModel> artigos = AjudaRepository().listarMaisAcessados(100);
  ASSERT_GE(artigos.size(), 10);
  const QRegularExpression aspas(QStringLiteral("\"([^\"]+)\""));
  int conferidos = 0;
  for (const AjudaArtigoModel& a : artigos) {
    SCOPED_TRACE(a.id.toStdString());
    QStringList rotulos;
    for (const AjudaEtapaModel& e : a.passoAPasso)
      for (auto it = aspas.globalMatch(e.texto); it.hasNext();) rotulos << it.next().captured(1);
    const QString rota = a.rotaRelacionada.value_or(QString());
    if (rotulos.isEmpty() || rota.isEmpty() || rota == QLatin1String("vendas_pdv")) continue;
    f.layout->navegarPara(rota);
    QWidget* tela = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tela = f.layout->telaAtual()) && tela->isVisible(); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QStringList textos = textosDasJanelas();
    if (auto* terminais = qobject_cast<TerminaisScreen*>(tela)) {
      // this computer's form, its scale on, as the article's first step says
      ASSERT_TRUE(QTest::qWaitFor([&] { return !terminais->terminais().isEmpty(); }, 10000));
      terminais->abrirConfiguracao(terminais->terminais().first());
      TerminalFormScreen* form = nullptr;
      ASSERT_TRUE(QTest::qWaitFor([&] { return (form = terminais->formulario()) && form->isVisible(); }, 10000));
      form->estadoEditavel().balancaHabilitada = true;
      form->reconstruir();
      for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
      textos << textosDasJanelas();
    }
    bool faltou = false;
    for (const QString& r : rotulos) faltou = faltou || !mostra(textos, r);
    if (faltou) {
      // the new record's form, where the fields are
      for (AppButton* b : tela->findChildren<AppButton*>(QStringLiteral("headerNew")))
        if (b->isVisible()) {
          QTest::mouseClick(b, Qt::LeftButton);
          break;
        }
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      QTest::qWait(0);
      textos << textosDasJanelas();
    }
    // the scale's code is a field of a product sold by weight only: a new product's form has none
    if (a.id == QLatin1String("como-configurar-etiqueta-balanca"))
      rotulos.removeAll(QStringLiteral("Código do Produto na Balança"));
    for (const QString& r : rotulos) EXPECT_TRUE(mostra(textos, r)) << "\"" << r.toStdString() << "\" not on screen";
    ++conferidos;
    fecharJanelasAbertas();
  }
  EXPECT_GE(conferidos, 5);
}

// One click on a menu entry opens its screen, the payment methods' report among them.
TEST_F(EscritorioNavegacao, OneClickOnAnEntryOfTheReportsOpensIt) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.layout->navegarPara(QStringLiteral("rel_vendas"));  // the reports' group open
  for (const char* id : {"rel_formas_pagamento", "rel_mais_vendidos", "rel_vendas_vendedor"}) {
    SCOPED_TRACE(id);
    f.layout->navegarPara(QStringLiteral("dashboard"));
    QWidget* entrada = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (entrada = visivel(f.layout, QStringLiteral("navItem_") + id)); }));
    QTest::mouseClick(entrada, Qt::LeftButton, {}, entrada->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.layout->itemSelecionado() == QLatin1String(id); }, 2000))
        << f.layout->itemSelecionado().toStdString();
  }
}

}  // namespace

// Every page laid over the whole window has a way back: Escape where the page left the focus,
// and its own back button; the page takes the keys while it is open (a second F2 opens no
// second page beneath), and once it is gone the screen it covered has the keys again.
TEST_F(EscritorioNavegacao, EveryFullWindowPageHasAWayBack) {
  {
    const auto preparo = preparoDoTeste();
    DatabaseHelper::instance().database()->execute(
        "INSERT INTO empresa_fiscal_config (id, empresa_id, emite_nfse, criado_em, atualizado_em) VALUES "
        "('cfg-1', 'emp-1', 1, '2026-01-01', '2026-01-01')");
  }
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  const auto paginas = [&] {
    QList<QWidget*> out;
    for (QWidget* w : f.window.findChildren<QWidget*>(QStringLiteral("paginaSobreposta")))
      if (w->isVisible()) out << w;
    return out;
  };
  const auto botaoVoltar = [](QWidget* pagina, const QString& nome) -> QWidget* {
    for (AppButton* b : pagina->findChildren<AppButton*>(nome))
      if (b->isVisible()) return b;
    return nullptr;
  };
  QWidget* nfse = clicarNoMenu(f, QStringLiteral("fiscal_nfse_gestao"));
  ASSERT_NE(nfse, nullptr);
  const struct {
    const char* onde;
    std::function<void()> abrir;
    QString botao;  // the page header's "Voltar" unless named
  } casos[] = {
      {"Nova NFS-e por F2", [&] { dlTeclar(Qt::Key_F2); }, QStringLiteral("voltar")},
      {"Nova NFS-e, Cancelar", [&] { dlTeclar(Qt::Key_F2); }, QStringLiteral("cancelar")},
      {"Importar NF-e", [&] { ImportarNfeScreen::abrirComoPagina(nfse); }, QStringLiteral("botaoVoltarCabecalho")},
      {"Numeração fiscal", [&] { abrirNumeracaoFiscal(nfse, QStringLiteral("emp-1"), std::nullopt, {}); },
       QStringLiteral("headerBack")},
      {"Configuração fiscal", [&] { abrirConfiguracaoFiscal(nfse, {}); }, QStringLiteral("headerBack")},
      {"Naturezas de operação", [&] { abrirNaturezasOperacao(nfse, {}); }, QStringLiteral("headerBack")},
      {"Histórico de entradas", [&] { abrirHistoricoEntradas(nfse, {}); }, QStringLiteral("headerBack")},
  };
  // the key as the window system hands it over: to the focused control, else to the active window
  const auto teclar = [&f](Qt::Key tecla) {
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo) alvo = QApplication::activeWindow() ? QApplication::activeWindow() : &f.window;
    QTest::keyClick(alvo, tecla);
  };
  // the ways back: Escape, the button, and Escape once a warning over the page was answered by
  // Enter, with the page's focused part left as it was or built again by the answer
  enum class Volta { esc, botao, escAposAviso, escAposAvisoQueRefaz };
  const std::pair<Volta, const char*> voltas[] = {{Volta::esc, ", Esc"},
                                                  {Volta::botao, ", botão"},
                                                  {Volta::escAposAviso, ", Esc após um aviso"},
                                                  {Volta::escAposAvisoQueRefaz, ", Esc após um aviso que refaz"}};
  for (const auto& c : casos) {
    for (const auto& [volta, nomeDaVolta] : voltas) {
      const bool porEsc = volta != Volta::botao;
      SCOPED_TRACE(std::string(c.onde) + nomeDaVolta);
      ASSERT_TRUE(paginas().isEmpty());
      nfse->setFocus(Qt::OtherFocusReason);
      c.abrir();
      QPointer<QWidget> pagina;
      ASSERT_TRUE(QTest::qWaitFor([&] { return paginas().size() == 1 && (pagina = paginas().first()); }));
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      QTest::qWait(30);
      EXPECT_EQ(pagina->geometry(), f.window.rect()) << "the page covers the window";
      QWidget* foco = QApplication::focusWidget();
      ASSERT_TRUE(foco && pagina->isAncestorOf(foco))
          << "the keys stayed with the screen beneath: " << (foco ? foco->metaObject()->className() : "nenhum");
      // a key of the screen beneath (its F2, which the NFS-e page has not) opens nothing more
      if (c.botao == QLatin1String("voltar")) {
        dlTeclar(Qt::Key_F2);
        QTest::qWait(50);
        EXPECT_EQ(paginas().size(), 1);
      }
      if (volta == Volta::escAposAviso || volta == Volta::escAposAvisoQueRefaz) {
        // a part of the page the answer builds again: focused when the warning opens, gone after it
        QPointer<QWidget> parte;
        if (volta == Volta::escAposAvisoQueRefaz) {
          parte = new QLineEdit(pagina);
          parte->show();
          parte->setFocus(Qt::TabFocusReason);
          ASSERT_EQ(QApplication::focusWidget(), parte.data());
        }
        // a warning like the last one within half a second is taken for a double click's
        QTest::qWait(AppNavigationGuardObserver::kWindowMs + 50);
        BlurredPopupOptions o;
        o.autoClose = false;
        o.onConfirm = [parte] {
          if (parte) delete parte.data();
        };
        QPointer<AppOverlayDialog> aviso = showBlurredPopup(&f.window, QStringLiteral("Confira os dados informados."),
                                                            QStringLiteral("Atenção"), PopupType::warning, o);
        ASSERT_TRUE(aviso);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !aviso || QGuiApplication::focusWindow() == aviso->windowHandle(); }));
        ASSERT_TRUE(aviso) << "the warning closed by itself";
        teclar(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !aviso || !aviso->isVisible(); }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QTest::qWait(20);  // no hand types sooner
        ASSERT_TRUE(pagina && pagina->isVisible());
      }
      if (porEsc) {
        teclar(Qt::Key_Escape);
      } else {
        QWidget* b = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (b = botaoVoltar(pagina, c.botao)) != nullptr; })) << "no back button";
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return paginas().isEmpty(); }, 3000)) << "the page stayed";
      EXPECT_EQ(f.layout->telaAtual(), nfse);
      EXPECT_TRUE(QTest::qWaitFor([&] {
        QWidget* w = QApplication::focusWidget();
        return w && f.layout->isAncestorOf(w);
      })) << "the screen beneath has no focus back";
      fecharJanelasAbertas();
    }
  }
}

// Ctrl+K is the whole window's: on the first screen of each group of the menu and on those that
// once kept it, typed where the screen put the focus; on a few right after a dialog over the
// screen was closed, with no click in between (the window system then left no window active).
TEST_F(EscritorioNavegacao, CtrlKOpensTheSearchOnAScreenOfEachGroupAndRightAfterADialogCloses) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  const auto busca = [&f] { return f.dialogo(QStringLiteral("ModuleSearchModal")); };
  // the key goes where the window system sends it: the active window's focus, else its window
  const auto teclar = [&f](Qt::Key tecla, Qt::KeyboardModifiers mods = {}) {
    QWidget* alvo = QApplication::focusWidget();
    if (!alvo) alvo = QApplication::activeWindow() ? QApplication::activeWindow() : &f.window;
    QTest::keyClick(alvo, tecla, mods);
  };
  // a window opened and closed by Escape once it has the keys, as the user does
  const auto fecharPorEscape = [&](QWidget* aberta) {
    QPointer<QWidget> p(aberta);
    (void)QTest::qWaitFor([&] { return !p || QGuiApplication::focusWindow() == p->windowHandle(); }, 1500);
    if (!p) return true;
    teclar(Qt::Key_Escape);
    return QTest::qWaitFor([&] { return !p || !p->isVisible(); }, 1500);
  };
  const QSet<QString> aposDialogo{QStringLiteral("dashboard"), QStringLiteral("rest_atendimento"),
                                  QStringLiteral("fin_formas"), QStringLiteral("cad_clientes")};
  QStringList telas{QStringLiteral("rest_atendimento"), QStringLiteral("fin_formas")};
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    const QString primeira = !g.hasSubItems()                        ? g.id
                             : g.subItems.first().children.isEmpty() ? g.subItems.first().id
                                                                     : g.subItems.first().children.first().id;
    if (!telas.contains(primeira)) telas << primeira;
  }
  QStringList falhas;
  int vistas = 0;
  for (const QString& id : telas) {
    if (id == QLatin1String("vendas_pdv")) continue;  // the counter fills the window, its keys are its own
    f.layout->navegarPara(id);
    QWidget* tela = nullptr;
    if (!QTest::qWaitFor([&] { return (tela = f.layout->telaAtual()) && tela->isVisible(); }, 5000)) continue;
    QCoreApplication::processEvents();
    fecharJanelasAbertas();
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000)) continue;
    ++vistas;
    const auto abreBusca = [&](const QString& quando) {
      teclar(Qt::Key_K, Qt::ControlModifier);
      if (!QTest::qWaitFor([&] { return busca() != nullptr; }, 1500)) {
        QWidget* foco = QApplication::focusWidget();
        falhas << id + QStringLiteral(" (") + quando + QStringLiteral("): foco em ") +
                      (foco ? QString::fromLatin1(foco->metaObject()->className()) : QStringLiteral("nada"));
        return;
      }
      if (!fecharPorEscape(busca())) falhas << id + QStringLiteral(": Escape não fechou a busca");
    };
    if (aposDialogo.contains(id)) {
      // (the search itself once per screen: a second within half a second is the double click's)
      auto* conteudo = new QWidget;
      new QLineEdit(conteudo);
      auto* d = new AppDialog(f.layout, QStringLiteral("Novo"), conteudo, {});
      d->openOver();
      if (!fecharPorEscape(d)) falhas << id + QStringLiteral(": Escape não fechou o diálogo");
      QTest::qWait(20);  // no hand types sooner
      abreBusca(QStringLiteral("logo após fechar um diálogo"));
    } else {
      abreBusca(QStringLiteral("na tela"));
    }
    fecharJanelasAbertas();
  }
  EXPECT_GE(vistas, 10);
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
}

namespace {

QString descreverFoco(const QWidget* w) {
  if (!w) return QStringLiteral("nada");
  QString nome = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) nome += QStringLiteral("#") + w->objectName();
  if (const QVariant texto = w->property("text"); texto.isValid() && !texto.toString().isEmpty())
    nome += QStringLiteral(" \"") + texto.toString().left(30) + QStringLiteral("\"");
  return nome;
}

// Every control the keys can reach under `escopo` (shown, enabled, taking Tab) is of a kind the
// kit decided Enter and Space for: a widget class of no kind would leave its keys to the toolkit.
void controlesSemTipo(QWidget* escopo, const QString& onde, QStringList& falhas) {
  if (!escopo) return;
  QSet<QString> vistas;
  for (QWidget* w : escopo->findChildren<QWidget*>()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isEnabled() || !w->isVisible() ||
        w->window() != escopo->window())
      continue;
    if (AppKeyboardNavigation::tipoDoControle(w) != AppKeyboardNavigation::TipoDeControle::nenhum) continue;
    const QString d = descreverFoco(w);
    if (vistas.contains(d)) continue;
    vistas << d;
    falhas << onde + QStringLiteral(": ") + d + QStringLiteral(" recebe o foco sem um tipo de controle decidido");
  }
}

// What each choice shown under `dono` holds (a switch, a radio, a box, a mode card, a city's box),
// by the control's description and its place among those of the same description.
QHash<QString, QString> escolhasDe(QWidget* dono) {
  QHash<QString, QString> escolhas;
  QHash<QString, int> vistos;
  if (!dono) return escolhas;
  for (QWidget* w : dono->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    QString valor;
    if (auto* s = qobject_cast<AppSwitch*>(w))
      valor = s->value() ? QStringLiteral("ligado") : QStringLiteral("desligado");
    else if (auto* r = qobject_cast<AppRadio*>(w))
      valor = r->isSelected() ? QStringLiteral("escolhido") : QStringLiteral("-");
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && AppKeyboardNavigation::holdsChoice(b))
      valor = b->isChecked() ? QStringLiteral("marcado") : QStringLiteral("-");
    else if (auto* c = qobject_cast<CidadeSelectField*>(w))
      valor = c->textoMostrado();
    else
      continue;
    const QString nome = descreverFoco(w);
    escolhas.insert(nome + QLatin1Char('@') + QString::number(vistos[nome]++), valor);
  }
  return escolhas;
}

// A form opens on a field to type in, or on the read-only field of its first picker
bool ehCampoDeAbertura(const QWidget* foco) {
  return AppKeyboardNavigation::isField(foco) ||
         (foco && foco->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool());
}

// What opened over or inside the screen since `antes`: a dialog, a page laid over the window,
// a form page of the screen or another screen; null when nothing did.
struct Aberto {
  QPointer<QWidget> dono;
  QString tipo;
};

// For the walk of the screens' buttons: a page of the screen's own stack that is no form of the kit
// (a tab of its submenu, a list filtered, loading or empty) is a view of the screen, not a window
// it opened; what opens is a dialog, a page laid over the window, a form page or another screen
bool g_soJanelasAbrem = false;

Aberto oQueAbriu(Shell2Fixture& f, QWidget* tela, const QList<QWidget*>& visiveisAntes) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(w) && w->isVisible() && !visiveisAntes.contains(w))
      return {w, QStringLiteral("diálogo")};
  for (QWidget* w : f.window.findChildren<QWidget*>(QStringLiteral("paginaSobreposta")))
    if (w->isVisible() && !visiveisAntes.contains(w)) return {w, QStringLiteral("página")};
  for (AppFormPage* p : f.window.findChildren<AppFormPage*>())
    if (p->isVisible() && !visiveisAntes.contains(p)) return {p, QStringLiteral("formulário")};
  if (f.layout->telaAtual() != tela) return {f.layout->telaAtual(), QStringLiteral("tela")};
  // a form of the screen's own, shown over its list in the screen's stack
  for (QStackedWidget* pilha : tela->findChildren<QStackedWidget*>())
    if (QWidget* atual = pilha->currentWidget(); !g_soJanelasAbrem && visiveisAntes.contains(pilha) && atual &&
                                                 atual->isVisible() && !visiveisAntes.contains(atual))
      return {atual, QStringLiteral("formulário")};
  return {};
}

}  // namespace

namespace {

// Every table of the file and its rows now: a key that stored something shows here.
QHash<QString, qint64> linhasPorTabela() {
  QHash<QString, qint64> n;
  auto db = DatabaseHelper::instance().database();
  for (const QVariantMap& t : db->rawQuery(
           QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
    const QString nome = t.value(QStringLiteral("name")).toString();
    const DbRows r = db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(nome));
    n.insert(nome, r.isEmpty() ? 0 : r.first().value(QStringLiteral("n")).toLongLong());
  }
  return n;
}

// the tables that gained rows; what the program keeps of its own running is no record
QStringList tabelasQueGanharam(const QHash<QString, qint64>& antes) {
  static const QRegularExpression doProprioPrograma(QStringLiteral("^(auditoria|logs?_|sync_|outbox)"));
  QStringList ganharam;
  const QHash<QString, qint64> depois = linhasPorTabela();
  for (auto it = depois.cbegin(); it != depois.cend(); ++it)
    if (it.value() > antes.value(it.key()) && !doProprioPrograma.match(it.key()).hasMatch())
      ganharam << QStringLiteral("%1 (+%2)").arg(it.key()).arg(it.value() - antes.value(it.key()));
  ganharam.sort();
  return ganharam;
}

// A window of its own that nobody opened as one: a part of a form shown before it was placed in
// the form flashes as a window and takes the activation from the program's.
class JanelasSemDono : public QObject {
 public:
  JanelasSemDono() { qApp->installEventFilter(this); }
  ~JanelasSemDono() override { qApp->removeEventFilter(this); }
  JanelasSemDono(const JanelasSemDono&) = delete;
  JanelasSemDono& operator=(const JanelasSemDono&) = delete;
  QStringList vistas;
  QString onde;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow() || qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w)) return false;
    const Qt::WindowType tipo = w->windowType();
    if (tipo == Qt::Popup || tipo == Qt::ToolTip || tipo == Qt::SplashScreen || tipo == Qt::Tool) return false;
    vistas << onde + QStringLiteral(": uma parte se mostra como janela própria: ") +
                  QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    return false;
  }
};

// A file chooser or a print dialog of the system answers as a cancel at once: nothing the walk
// presses may wait on it.
class RecusaDialogosDoSistema {
 public:
  RecusaDialogosDoSistema() {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() &&
            (qobject_cast<QFileDialog*>(d) || d->inherits("QPrintDialog") || d->inherits("QPageSetupDialog") ||
             d->inherits("QPrintPreviewDialog"))) {
          recusados << QString::fromLatin1(d->metaObject()->className()) +
                           (onde.isEmpty() ? QString() : QStringLiteral(" (") + onde + QLatin1Char(')'));
          d->reject();
        }
    });
    timer_.start();
  }
  QStringList recusados;
  QString onde;  // what the walk pressed, where it says

 private:
  QTimer timer_;
};

// The part of `w` the user sees: its rectangle cut by every widget that holds it (a scroll
// area's view above all) and by the program's window, in global coordinates.
QRect parteAVista(QWidget* w, const QRect& janelaDoPrograma) {
  QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    if (p->isWindow()) break;
  }
  return r & janelaDoPrograma;
}

// Seen whole (but the last pixels of its edge), or, longer than a view holds, most of it
bool estaAVista(QWidget* w, const QRect& janelaDoPrograma) {
  const QRect r = parteAVista(w, janelaDoPrograma);
  const auto basta = [](int visto, int total) { return total <= 200 ? visto >= total - 4 : visto >= 150; };
  return w->isVisible() && basta(r.width(), w->width()) && basta(r.height(), w->height());
}

enum class Abertura { nada, mensagem, aberto, falhou };

// Presses `premir` on the screen shown and judges what it opened: the focus on its first field
// (the read-only field of a picker counts), or on a button where it has no field; Escape leaves
// it and gives the keys back to the screen. Then, opened again, Enter on that field acts or moves
// on, and stores no record. Answers whether the screen is back as it was for the next key.
Abertura julgarAbertura(Shell2Fixture& f, QWidget* tela, const QString& onde, const std::function<void()>& premir,
                        QStringList& falhas, const SeletorArquivosTeste* seletor) {
  const auto visiveis = [] {
    QList<QWidget*> v;
    for (QWidget* w : QApplication::allWidgets())
      if (w->isVisible()) v << w;
    return v;
  };
  const auto prontoParaTeclas = [&] {
    // a window system gives the window back its activation once a dialog over it is gone
    if (!QApplication::activeWindow()) {
      f.window.activateWindow();
      (void)QTest::qWaitForWindowActive(&f.window);
    }
    if (!tela->isAncestorOf(QApplication::focusWidget())) tela->setFocus(Qt::OtherFocusReason);
    // a list that loads again once its form is left holds its rows before the next key
    (void)QTest::qWaitFor(
        [&] {
          for (AppDataTable* t : tela->findChildren<AppDataTable*>())
            if (t->isVisible() && t->isLoading()) return false;
          return true;
        },
        1500);
  };
  const auto abrir = [&]() -> Aberto {
    prontoParaTeclas();
    const QList<QWidget*> antes = visiveis();
    premir();
    Aberto a;
    if (!QTest::qWaitFor([&] { return (a = oQueAbriu(f, tela, antes)).dono != nullptr; }, 1000)) return {};
    return a;
  };
  const auto focoDaAbertura = [](QWidget* dono) {
    QWidget* foco = QApplication::focusWidget();
    if (!dono || !foco || !dono->isAncestorOf(foco)) return false;
    // the print and export dialog opens on the option chosen, the arrows move among the options:
    // the option decides which fields follow (a printer, an e-mail)
    if (foco->objectName().startsWith(QLatin1String("opcaoImpressao_"))) return true;
    if (AppKeyboardNavigation::openingField(dono)) return ehCampoDeAbertura(foco);
    return qobject_cast<QAbstractButton*>(foco) != nullptr;
  };
  // a form that finds nothing to work on gives way to a message (no product, no login)
  // (on two loaded cores a window opened takes the keys seconds later: a wait that ends as soon as
  // it holds costs nothing when it does)
  const auto assentar = [&](QPointer<QWidget>& dono) {
    const auto pronto = [&] { return !dono || (!TeclasDaAbertura::retendo() && focoDaAbertura(dono)); };
    (void)QTest::qWaitFor(pronto, 5000);
    // a window that loads its data holds the keys on its act meanwhile: the field it shows once
    // loaded takes them a turn later
    telas_da_navegacao::esperarTrabalhos(3);
    (void)QTest::qWaitFor(pronto, 2000);
    if (QWidget* topo = QApplication::activeModalWidget(); topo && topo != dono) dono = topo;
  };
  const auto deVolta = [&] {
    return QTest::qWaitFor(
        [&] {
          QWidget* w = QApplication::focusWidget();
          // a screen left for another and come back to may be built anew
          return w && f.layout->telaAtual() && f.layout->telaAtual()->isAncestorOf(w);
        },
        5000);
  };

  Aberto aberto = abrir();
  if (!aberto.dono) {
    telas_da_navegacao::esperarTrabalhos();
    return Abertura::nada;
  }
  QPointer<QWidget> dono = aberto.dono;
  assentar(dono);
  if (!dono) return Abertura::nada;  // a toast that went by itself
  controlesSemTipo(dono, onde, falhas);
  const bool mensagem = qobject_cast<QDialog*>(dono) && !AppKeyboardNavigation::openingField(dono);
  if (!focoDaAbertura(dono)) {
    falhas << onde + QStringLiteral(": ") + aberto.tipo + QStringLiteral(" abre com o foco em ") +
                  descreverFoco(QApplication::focusWidget()) + QStringLiteral(" (o primeiro campo: ") +
                  descreverFoco(AppKeyboardNavigation::openingField(dono)) + QStringLiteral(")");
    if (const QString pasta = qEnvironmentVariable("BALCORA_TELAS_1366"); !pasta.isEmpty())
      f.window.grab().save(
          QDir(pasta).filePath(QString(onde).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png")));
  }
  const bool comCampo = ehCampoDeAbertura(QApplication::focusWidget());
  dlTeclar(Qt::Key_Escape);
  const auto saiu = [&] {
    if (!dono || !dono->isVisible()) return true;
    return aberto.tipo == QLatin1String("tela") && f.layout->telaAtual() == tela;
  };
  if (!QTest::qWaitFor(saiu, 5000)) {
    falhas << onde + QStringLiteral(": Escape não sai do ") + aberto.tipo;
    fecharJanelasAbertas();
    telas_da_navegacao::esperarTrabalhos();
    return Abertura::falhou;
  }
  if (!deVolta()) {
    QString cadeia;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      cadeia += QLatin1Char('/') + descreverFoco(w);
    falhas << onde + QStringLiteral(": depois do Escape o foco fica em ") + cadeia;
    fecharJanelasAbertas();
    telas_da_navegacao::esperarTrabalhos();
    return Abertura::falhou;
  }
  telas_da_navegacao::esperarTrabalhos();
  if (!comCampo || aberto.tipo == QLatin1String("tela")) return mensagem ? Abertura::mensagem : Abertura::aberto;

  // Enter on the opening field, opened again as the user would
  aberto = abrir();
  dono = aberto.dono;
  if (!dono) {
    falhas << onde + QStringLiteral(": aberto de novo, não abre");
    return Abertura::falhou;
  }
  assentar(dono);
  QPointer<QWidget> campo = QApplication::focusWidget();
  if (dono && campo && dono->isAncestorOf(campo) && ehCampoDeAbertura(campo)) {
    const QHash<QString, qint64> linhas = linhasPorTabela();
    const QList<QWidget*> antes = visiveis();
    const qsizetype arquivosPedidos = seletor ? seletor->pedidos().size() : 0;
    // a note's Enter breaks its line where it stands: that is its act
    const auto textoDaNota = [&] {
      if (auto* t = qobject_cast<QPlainTextEdit*>(campo.data())) return t->toPlainText();
      if (auto* t = qobject_cast<QTextEdit*>(campo.data())) return t->toPlainText();
      return QString();
    };
    const QString notaAntes = textoDaNota();
    QTest::keyClick(campo, Qt::Key_Return);
    const bool agiu = QTest::qWaitFor(
        [&] {
          if (!dono || !dono->isVisible() || QApplication::focusWidget() != campo.data()) return true;
          if (textoDaNota() != notaAntes) return true;
          // the file chooser of the system asked for (and cancelled)
          if (seletor && seletor->pedidos().size() > arquivosPedidos) return true;
          // a message, a picker, a validation's text: something shown that was not
          for (QWidget* w : visiveis())
            if (!antes.contains(w) && (!w->isWindow() || qobject_cast<QDialog*>(w))) return true;
          for (QWidget* w : antes)
            if (dono->isAncestorOf(w) && !w->isVisible()) return true;
          return false;
        },
        1000);
    if (!agiu) falhas << onde + QStringLiteral(": Enter em ") + descreverFoco(campo) + QStringLiteral(" não faz nada");
    telas_da_navegacao::esperarTrabalhos();
    if (const QStringList gravou = tabelasQueGanharam(linhas); !gravou.isEmpty())
      falhas << onde + QStringLiteral(": Enter em ") + descreverFoco(campo) + QStringLiteral(" grava ") +
                    gravou.join(QStringLiteral(", "));
  }
  // out of whatever Enter opened, then of the form itself
  for (int i = 0; i < 4; ++i) {
    if ((!dono || !dono->isVisible()) && !QApplication::activeModalWidget()) break;
    dlTeclar(Qt::Key_Escape);
    (void)QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && (!dono || !dono->isVisible()); }, 500);
    telas_da_navegacao::esperarTrabalhos(1);
  }
  fecharJanelasAbertas();
  if (dono && dono->isVisible() && aberto.tipo != QLatin1String("tela")) {
    falhas << onde + QStringLiteral(": depois do Enter, Escape não sai do ") + aberto.tipo;
    return Abertura::falhou;
  }
  if (!deVolta()) {
    falhas << onde + QStringLiteral(": depois do Enter e do Escape o foco fica em ") +
                  descreverFoco(QApplication::focusWidget());
    return Abertura::falhou;
  }
  telas_da_navegacao::esperarTrabalhos();

  // Enter through the form, opened again: from field to field, never onto a field's own button
  // (a search, a look-up), the form kept and nothing stored until its last field
  aberto = abrir();
  dono = aberto.dono;
  if (!dono) {
    falhas << onde + QStringLiteral(": aberto pela terceira vez, não abre");
    return Abertura::falhou;
  }
  assentar(dono);
  {
    const QHash<QString, qint64> linhas = linhasPorTabela();
    // walking a form by Enter changes no choice: what its switches, boxes, radios, cards and city
    // show stays as the form opened
    const QHash<QString, QString> escolhas = escolhasDe(dono);
    const QRect programa(f.window.mapToGlobal(QPoint(0, 0)), f.window.size());
    QWidget* janelaDoForm = QApplication::activeModalWidget();
    QPointer<QWidget> anterior;
    QPointer<QWidget> primeiro;
    QStringList caminho;
    const auto campoDoKit = [](QWidget* w) -> QWidget* {
      for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (p->property(AppKeyboardNavigation::kCampoCompostoProperty).toBool()) return p;
      return nullptr;
    };
    for (int passo = 0; passo < 60; ++passo) {
      QPointer<QWidget> campo = QApplication::focusWidget();
      if (!dono || !dono->isVisible()) {
        if (!caminho.isEmpty())
          falhas << onde + QStringLiteral(": Enter em ") + caminho.last() +
                        QStringLiteral(" fecha o formulário antes do último campo (") +
                        caminho.join(QStringLiteral(" > ")) + QLatin1Char(')');
        break;
      }
      // what an Enter opened (a picker, a look-up's message) is the field's own business
      if (QApplication::activeModalWidget() != janelaDoForm || !campo || !dono->isAncestorOf(campo)) break;
      // where the keys went is on screen: the form's scroll brings it in
      if (!QTest::qWaitFor([&] { return campo && estaAVista(campo, programa); }, 800) && campo)
        falhas << onde + QStringLiteral(": Enter leva o foco a ") + descreverFoco(campo) +
                      QStringLiteral(", fora da vista");
      // a picker's stop: Enter opens its picker, Enter there takes the row shown, and the keys go on
      // to what follows the stop, so that the next Enter never opens the picker over the choice
      if (!AppKeyboardNavigation::isField(campo) &&
          campo->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool()) {
        const QString parada = descreverFoco(campo);
        const int rankDaParada = AppKeyboardNavigation::focusRank(dono, campo);
        caminho << parada;
        if (!primeiro) primeiro = campo;
        anterior = campo;
        QTest::keyClick(campo, Qt::Key_Return);
        QPointer<QWidget> seletor;
        if (!QTest::qWaitFor(
                [&] {
                  QWidget* m = QApplication::activeModalWidget();
                  if (m && m != janelaDoForm) seletor = m;
                  return seletor != nullptr;
                },
                1000)) {
          // an empty stop is passed: Enter went on to what follows it
          if (QWidget* seguinte = QApplication::focusWidget();
              seguinte && seguinte != campo.data() && dono && dono->isAncestorOf(seguinte))
            continue;
          break;  // it opened nothing over the form (a list of its own)
        }
        const auto escolheu = std::make_shared<bool>(false);
        if (auto* d = qobject_cast<QDialog*>(seletor.data()))
          QObject::connect(d, &QDialog::accepted, d, [escolheu] { *escolheu = true; });
        (void)QTest::qWaitFor([&] { return !seletor || !TeclasDaAbertura::retendo(); }, 1000);
        telas_da_navegacao::esperarTrabalhos(1);
        if (seletor) {
          QWidget* noSeletor = QApplication::focusWidget();
          QTest::keyClick(noSeletor && seletor->isAncestorOf(noSeletor) ? noSeletor : seletor.data(), Qt::Key_Return);
        }
        (void)QTest::qWaitFor([&] { return !seletor || !seletor->isVisible(); }, 1500);
        if (seletor && seletor->isVisible()) break;  // nothing in it to take: left to the end of the walk
        if (!*escolheu) break;
        // the keys are placed once the picker's window is gone and the form is laid out again (a
        // form built anew around the choice holds a stop in the same place)
        const auto naParada = [&](QWidget* f) {
          if (!f || f == campo.data()) return true;
          return !campo && dono && f->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool() &&
                 AppKeyboardNavigation::focusRank(dono, f) == rankDaParada;
        };
        (void)QTest::qWaitFor([&] { return !naParada(QApplication::focusWidget()); }, 500);
        QWidget* depois = QApplication::focusWidget();
        if (naParada(depois)) {
          falhas << onde + QStringLiteral(": depois da escolha em ") + parada + QStringLiteral(" o foco fica em ") +
                        descreverFoco(depois) + QStringLiteral(" (o próximo Enter abre o seletor de novo)");
          break;
        }
        // a form built anew around the choice is walked by its own tests from here
        if (!dono || !dono->isAncestorOf(depois)) break;
        continue;
      }
      if (!AppKeyboardNavigation::isField(campo)) {
        if (anterior && AppKeyboardNavigation::holdsChoice(campo))
          falhas << onde + QStringLiteral(": Enter em ") + descreverFoco(anterior) +
                        QStringLiteral(" leva o foco à escolha ") + descreverFoco(campo) +
                        QStringLiteral(" (o próximo Enter a mudaria)");
        if (QWidget* doAnterior = anterior ? campoDoKit(anterior) : nullptr;
            doAnterior && doAnterior->isAncestorOf(campo))
          falhas << onde + QStringLiteral(": Enter em ") + descreverFoco(anterior) +
                        QStringLiteral(" vai para o botão do próprio campo ") + descreverFoco(campo);
        // a button beside a field ("+3d", "Zerar Tudo", a search) while fields still follow it:
        // the next Enter would press it
        else if (auto* b = qobject_cast<QAbstractButton*>(campo);
                 anterior && b && !b->isCheckable() &&
                 !b->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool()) {
          QWidget* x = campo;
          for (int k = 0; k < 60; ++k) {
            x = AppKeyboardNavigation::findFocusable(x, true);
            if (!x || !dono->isAncestorOf(x) || x == primeiro.data()) break;
            if (AppKeyboardNavigation::isField(x) && x->isVisible()) {
              falhas << onde + QStringLiteral(": Enter em ") + descreverFoco(anterior) +
                            QStringLiteral(" vai para o botão ") + descreverFoco(campo) +
                            QStringLiteral(" com o campo ") + descreverFoco(x) + QStringLiteral(" depois dele");
              break;
            }
          }
        }
        break;
      }
      // the last field's Enter saves: the other walks and the forms' own tests press it. Where it
      // moves on rather than confirming (a page, a dialog of no Enter of its own), it goes to the
      // form's save, never to "Cancelar" or "Excluir" laid before it
      if (AppKeyboardNavigation::isLastField(campo)) {
        // a screen laid over the window (a list with its filters, not a form of its own) has no
        // save: its fields' Enter moves on as a screen's does
        bool deFormulario = aberto.tipo != QStringLiteral("página");
        for (QWidget* p = campo; p && !deFormulario && p != dono->parentWidget(); p = p->parentWidget())
          deFormulario = qobject_cast<AppFormPage*>(p) ||
                         p->property(AppKeyboardNavigation::kFormularioProperty).toBool() ||
                         p->property(AppKeyboardNavigation::kTabPeloLayoutProperty).toBool();
        if (deFormulario && !AppKeyboardNavigation::enterConfirmsDialog(campo) &&
            !qobject_cast<QDialog*>(campo->window())) {
          AppButton* salvar = nullptr;
          for (AppButton* b : dono->findChildren<AppButton*>())
            if (b->isVisible() && b->isActive() && b->emphasisName() == QLatin1String("primary")) salvar = b;
          QWidget* fim = AppKeyboardNavigation::findNextPastField(campo);
          if (salvar && fim != salvar)
            falhas << onde + QStringLiteral(": Enter no último campo ") + descreverFoco(campo) +
                          QStringLiteral(" vai a ") + descreverFoco(fim) + QStringLiteral(", não a ") +
                          descreverFoco(salvar) + QStringLiteral(" (") + caminho.join(QStringLiteral(" > ")) +
                          QLatin1Char(')');
        }
        break;
      }
      caminho << descreverFoco(campo);
      if (!primeiro) primeiro = campo;
      anterior = campo;
      // typed at once after the key that reached the field, as a hand does
      if (auto* linha = qobject_cast<QLineEdit*>(campo.data()); linha && linha->text().isEmpty())
        QTest::keyClicks(linha, QStringLiteral("1"));
      QTest::keyClick(campo, Qt::Key_Return);
      QTest::qWait(10);
      // the field's own Enter acted (a search, a list of its own): the walk ends there
      if (QApplication::focusWidget() == anterior.data()) break;
    }
    telas_da_navegacao::esperarTrabalhos();
    if (const QStringList gravou = tabelasQueGanharam(linhas); !gravou.isEmpty())
      falhas << onde + QStringLiteral(": Enter pelos campos (") + caminho.join(QStringLiteral(" > ")) +
                    QStringLiteral(") grava ") + gravou.join(QStringLiteral(", "));
    if (dono && dono->isVisible()) {
      const QHash<QString, QString> agora = escolhasDe(dono);
      for (auto it = escolhas.cbegin(); it != escolhas.cend(); ++it)
        if (agora.contains(it.key()) && agora.value(it.key()) != it.value())
          falhas << onde + QStringLiteral(": Enter pelos campos (") + caminho.join(QStringLiteral(" > ")) +
                        QStringLiteral(") muda ") + it.key() + QStringLiteral(" de \"") + it.value() +
                        QStringLiteral("\" para \"") + agora.value(it.key()) + QLatin1Char('"');
    }
  }
  for (int i = 0; i < 4; ++i) {
    if ((!dono || !dono->isVisible()) && !QApplication::activeModalWidget()) break;
    // the work typed on the way is left as a user leaves it: the question answered by its button
    if (QWidget* pergunta = QApplication::activeModalWidget();
        pergunta && pergunta->objectName() == QLatin1String("formDescartarAlteracoes")) {
      QWidget* descartar = nullptr;
      for (AppButton* b : pergunta->findChildren<AppButton*>())
        if (b->isVisible() && b->label() == QLatin1String("Descartar e Sair")) descartar = b;
      if (descartar) {
        dlPressionar(descartar);
        (void)QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && (!dono || !dono->isVisible()); }, 500);
        telas_da_navegacao::esperarTrabalhos(1);
        continue;
      }
    }
    dlTeclar(Qt::Key_Escape);
    (void)QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && (!dono || !dono->isVisible()); }, 500);
    telas_da_navegacao::esperarTrabalhos(1);
  }
  fecharJanelasAbertas();
  if (!deVolta()) {
    falhas << onde + QStringLiteral(": depois do Enter pelos campos e do Escape o foco fica em ") +
                  descreverFoco(QApplication::focusWidget());
    return Abertura::falhou;
  }
  telas_da_navegacao::esperarTrabalhos();
  return Abertura::aberto;
}

// The program's window at the walks' size, every right granted, active: false (said in `falhas`)
// when the window does not become active.
bool janelaDoPasseio(Shell2Fixture& f, QStringList& falhas) {
  f.liberarTudo();
  f.window.setFixedSize(1366, 768);
  f.window.activateWindow();
  if (QTest::qWaitForWindowActive(&f.window)) return true;
  falhas << QStringLiteral("a janela não fica ativa");
  return false;
}

// A window over the screen, a key at a time: its opening keys handed over, the screen shown and
// a window system that makes the window active again.
QWidget* abrirParaTeclas(Shell2Fixture& f, const QString& id) {
  QWidget* tela = telas_da_navegacao::abrirTelaDoMenu(*f.layout, id);
  if (!tela) return nullptr;
  // what a screen opens by itself as it first shows (the inventory's count) is closed first
  fecharJanelasAbertas();
  if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000)) return nullptr;
  return tela;
}

}  // namespace

// Over every screen of the menu, through the window the user has: F2 where the screen put the
// focus opens its new-record form (a dialog, a page, a form over the list) on an editable field
// of that form, Escape then leaves it untouched, and the keys are back on the screen; opened
// again, Enter on that field moves on or acts, and stores no half record.
// a suite of its own: the walk takes minutes, and each suite runs under its own time limit
class EscritorioNavegacaoFormularios : public EscritorioNavegacao {};

TEST_F(EscritorioNavegacaoFormularios, F2OpensEachScreensFormOnAFieldAndEscapeGivesTheScreenBack) {
  const AppliedTheme tema;
  JanelasSemDono semDono;
  SeletorArquivosTeste seletor;  // every file the program asks for is cancelled
  QStringList ids = folhasDoMenu();
  ids.removeAll(QStringLiteral("vendas_pdv"));  // the counter fills the window, its keys are its own
  QStringList falhas, abertos;
  constexpr qsizetype kTelasPorJanela = 12;
  for (qsizetype inicio = 0; inicio < ids.size(); inicio += kTelasPorJanela) {
    Shell2Fixture f(1366, false, false, true);
    f.liberarTudo();
    f.window.setFixedSize(1366, 768);
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    for (const QString& id : ids.mid(inicio, kTelasPorJanela)) {
      SCOPED_TRACE(id.toStdString());
      semDono.onde = id;
      QWidget* tela = abrirParaTeclas(f, id);
      if (!tela) continue;
      const Abertura a = julgarAbertura(
          f, tela, id + QStringLiteral(" F2"), [] { dlTeclar(Qt::Key_F2); }, falhas, &seletor);
      if (a == Abertura::aberto || a == Abertura::falhou) abertos << id;
      fecharJanelasAbertas();
      telas_da_navegacao::esperarTrabalhos();
    }
  }
  falhas << semDono.vistas;
  EXPECT_GE(abertos.size(), 20) << abertos.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString()
                                << "\nabertos: " << abertos.join(QStringLiteral(", ")).toStdString();
}

namespace {

struct Tecla {
  QString nome;
  QKeyCombination combinacao;
};

// The keys the screen's shortcuts answer now, but the search, the new record, the refresh, the way
// back and the save, which walks of their own press
QList<Tecla> teclasDaTela(QWidget* tela) {
  QList<Tecla> teclas;
  const auto juntar = [&](const QString& nome, QKeyCombination c) {
    for (const Tecla& t : teclas)
      if (t.combinacao == c) return;
    teclas << Tecla{nome, c};
  };
  for (AppScreenShortcuts* s : tela->findChildren<AppScreenShortcuts*>()) {
    if (!s->screen() || !s->screen()->isVisible()) continue;
    const AppScreenShortcutActions& a = s->actions();
    if (a.onEdit) juntar(QStringLiteral("F3"), QKeyCombination(Qt::Key_F3));
    if (a.onFilters) juntar(QStringLiteral("F4"), QKeyCombination(Qt::Key_F4));
    if (a.onHelp) juntar(QStringLiteral("F9"), QKeyCombination(Qt::Key_F9));
    if (a.onImport) juntar(QStringLiteral("Ctrl+I"), QKeyCombination(Qt::ControlModifier, Qt::Key_I));
    if (a.onPrint) juntar(QStringLiteral("Ctrl+P"), QKeyCombination(Qt::ControlModifier, Qt::Key_P));
    if (a.onExport) juntar(QStringLiteral("Ctrl+E"), QKeyCombination(Qt::ControlModifier, Qt::Key_E));
    for (const auto& [sequencia, acao] : a.extraShortcuts) {
      if (!acao || sequencia.isEmpty()) continue;
      const QKeyCombination c = sequencia[0];
      const Qt::Key k = c.key();
      if (c.keyboardModifiers() == Qt::NoModifier &&
          (k == Qt::Key_F1 || k == Qt::Key_F2 || k == Qt::Key_F5 || k == Qt::Key_Escape))
        continue;
      if (c.keyboardModifiers() == Qt::ControlModifier && k == Qt::Key_S) continue;
      juntar(sequencia.toString(), c);
    }
  }
  juntar(QStringLiteral("Ctrl+/"), QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
  return teclas;
}

// Every key of every screen of the back office (the counter and the restaurant's service are
// walked with their own keys), F3 on the list's first row where the screen lists rows.
void percorrerTeclas(qsizetype inicio, qsizetype quantas, QStringList& falhas, QStringList& abertos) {
  const AppliedTheme tema;
  JanelasSemDono semDono;
  SeletorArquivosTeste seletor;  // every file the program asks for is cancelled
  RecusaDialogosDoSistema recusa;
  QStringList ids = folhasDoMenu();
  ids.removeAll(QStringLiteral("vendas_pdv"));
  ids.removeAll(QStringLiteral("rest_atendimento"));
  ids = ids.mid(inicio, quantas);
  constexpr qsizetype kTelasPorJanela = 8;
  for (qsizetype de = 0; de < ids.size(); de += kTelasPorJanela) {
    Shell2Fixture f(1366, false, false, true);
    if (!janelaDoPasseio(f, falhas)) return;
    for (const QString& id : ids.mid(de, kTelasPorJanela)) {
      SCOPED_TRACE(id.toStdString());
      semDono.onde = id;
      QWidget* tela = abrirParaTeclas(f, id);
      if (!tela) continue;
      QElapsedTimer ultimaLinha;
      for (const Tecla& tecla : teclasDaTela(tela)) {
        const QString onde = id + QLatin1Char(' ') + tecla.nome;
        semDono.onde = onde;
        QElapsedTimer ultimaVez;
        const auto premir = [&] {
          // the kit's button takes a second press within its guard for the same one bounced
          if (ultimaVez.isValid() && ultimaVez.elapsed() < AppButton::kGuardMs + 250)
            QTest::qWait(int(AppButton::kGuardMs + 250 - ultimaVez.elapsed()));
          // F3 edits the row selected: the list's first, past the guard that takes a second activation
          // of a row within it for the same press bounced
          if (tecla.combinacao.key() == Qt::Key_F3 && ultimaLinha.isValid() &&
              ultimaLinha.elapsed() < AppDataTable::kGuardMs + 250)
            QTest::qWait(int(AppDataTable::kGuardMs + 250 - ultimaLinha.elapsed()));
          if (tecla.combinacao.key() == Qt::Key_F3) ultimaLinha.start();
          if (tecla.combinacao.key() == Qt::Key_F3)
            for (AppDataTable* lista : tela->findChildren<AppDataTable*>())
              if (lista->isVisible() && !lista->items().isEmpty()) lista->setSelectedIndex(0);
          dlTeclarAtalho(tecla.combinacao.key(), tecla.combinacao.keyboardModifiers());
        };
        const Abertura a = julgarAbertura(f, tela, onde, premir, falhas, &seletor);
        if (a != Abertura::nada) abertos << onde;
        fecharJanelasAbertas();
        telas_da_navegacao::esperarTrabalhos();
        if (a == Abertura::falhou) break;  // the screen is not as it was for its next key
        if (f.layout->telaAtual() != tela) {
          tela = abrirParaTeclas(f, id);
          if (!tela) break;
        }
      }
    }
  }
  falhas << semDono.vistas;
  for (const QString& d : recusa.recusados) falhas << QStringLiteral("um diálogo do sistema abriu: ") + d;
}

}  // namespace

// Every other key of every screen of the back office: what it opens (a dialog, a page over the
// window, a form) opens on its first field or on its button, Escape leaves it with the keys back on
// the screen, and Enter on that field acts or moves on; two suites, each under its own time limit.
class EscritorioNavegacaoTeclas : public EscritorioNavegacao {
 protected:
  void percorrer(qsizetype inicio, qsizetype quantas, int minimo) {
    guarda_.semVigiar(semearUmaLinhaPorLista);
    QStringList falhas, abertos;
    percorrerTeclas(inicio, quantas, falhas, abertos);
    EXPECT_GE(abertos.size(), minimo) << abertos.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " falhas:\n"
                                  << falhas.join(QLatin1Char('\n')).toStdString()
                                  << "\nabertos: " << abertos.join(QStringLiteral(", ")).toStdString();
  }
};

TEST_F(EscritorioNavegacaoTeclas, WhatEachKeyOfTheFirstScreensOpensIsUsedAndLeftByKeyboard) { percorrer(0, 40, 10); }

class EscritorioNavegacaoTeclas2 : public EscritorioNavegacaoTeclas {};

TEST_F(EscritorioNavegacaoTeclas2, WhatEachKeyOfTheOtherScreensOpensIsUsedAndLeftByKeyboard) {
  percorrer(40, 1000, 10);
}

// The return reached by keys from the sale's page (the list's row, F3, the return's button by
// Space) and walked by Enter with the text typed at once after each key: the note's Enter goes on
// to the refund's means and what follows, and the sale stays finished, nothing returned, until the
// dialog's own button.
namespace {

// The finished sale's return dialog as the user opens it: the sales screen, the sale's page as its
// row's click opens it, and its "Estornar / Devolução" pressed by Space; null (with the reason in
// `falha`) when it does not open.
ModalDevolucaoVenda* abrirDevolucaoPelaTela(Shell2Fixture& f, QString& falha) {
  QWidget* tela = abrirParaTeclas(f, QStringLiteral("vendas_historico"));
  auto* vendas = qobject_cast<VendasHistoricoScreen*>(tela);
  if (!vendas) {
    falha = QStringLiteral("a tela de vendas não abre");
    return nullptr;
  }
  VendaModel venda;
  venda.id = QStringLiteral("vf1");
  vendas->abrirDetalhe(venda);
  AppButton* devolver = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        for (AppButton* b : f.window.findChildren<AppButton*>())
          if (b->isVisible() && b->label() == QStringLiteral("Estornar / Devolução")) devolver = b;
        return devolver != nullptr;
      },
      5000);
  if (!devolver) {
    QStringList b;
    for (AppButton* x : f.window.findChildren<AppButton*>())
      if (x->isVisible()) b << x->label();
    falha = b.join(QStringLiteral(" | ")) + QStringLiteral("\nfoco: ") + descreverFoco(QApplication::focusWidget());
    return nullptr;
  }
  devolver->setFocus(Qt::TabFocusReason);
  QTest::keyClick(devolver, Qt::Key_Space);
  ModalDevolucaoVenda* d = nullptr;
  if (!QTest::qWaitFor([&] { return (d = dlModal<ModalDevolucaoVenda>()) != nullptr; }, 3000)) {
    falha = dlTextosVisiveis();
    return nullptr;
  }
  if (!QTest::qWaitFor([&] { return !TeclasDaAbertura::retendo() && !d->carregando(); }, 3000)) {
    falha = QStringLiteral("o diálogo não termina de abrir");
    return nullptr;
  }
  // the dialog's part built again around the sale's lines is shown by the event loop
  if (!QTest::qWaitFor(
          [&] {
            for (QWidget* c : d->findChildren<QWidget*>(QStringLiteral("modoTotal")))
              if (c->isVisible()) return true;
            return false;
          },
          3000)) {
    falha = QStringLiteral("o diálogo não mostra os seus cartões");
    return nullptr;
  }
  return d;
}

}  // namespace

TEST_F(EscritorioNavegacao, TheReturnOpenedByKeysReturnsNothingBeforeItsButton) {
  const AppliedTheme tema;
  guarda_.semVigiar(semearUmaLinhaPorLista);
  Shell2Fixture f(1366, false, false, true);
  f.liberarTudo();
  f.window.setFixedSize(1366, 768);
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  const auto situacao = [] {
    return dlTexto("SELECT status FROM vendas WHERE id = 'vf1'") + QLatin1Char('/') +
           QString::number(dlValor("SELECT COUNT(*) FROM devolucoes_venda WHERE venda_id = 'vf1'"));
  };
  ASSERT_EQ(situacao(), QStringLiteral("FINALIZADA/0"));
  QString falha;
  ModalDevolucaoVenda* d = abrirDevolucaoPelaTela(f, falha);
  ASSERT_NE(d, nullptr) << falha.toStdString();
  QPointer<ModalDevolucaoVenda> dialogo = d;
  // the reason chosen by keys, then the note typed and Enter, on to the end by Enter
  QPushButton* motivo = nullptr;
  for (QPushButton* c : d->findChildren<QPushButton*>(QStringLiteral("motivoChip")))
    if (!motivo && c->isVisible()) motivo = c;
  ASSERT_NE(motivo, nullptr);
  motivo->setFocus(Qt::TabFocusReason);
  QTest::keyClick(motivo, Qt::Key_Space);
  // the choice builds the dialog's part again
  telas_da_navegacao::esperarTrabalhos();
  QTest::qWait(100);
  ASSERT_FALSE(dialogo.isNull());
  QPointer<QLineEdit> nota = dialogo->findChild<QLineEdit*>(QStringLiteral("devolucaoObservacao"));
  ASSERT_NE(nota, nullptr);
  nota->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return nota->hasFocus(); }, 1500))
      << descreverFoco(QApplication::focusWidget()).toStdString();
  QStringList caminho;
  QWidget* foco = nullptr;
  for (int passo = 0; passo < 8 && dialogo && dialogo->isVisible(); ++passo) {
    foco = QApplication::focusWidget();
    if (!foco || !dialogo->isAncestorOf(foco)) break;
    // the dialog's own buttons are where the walk by fields ends
    if (qobject_cast<QAbstractButton*>(foco) && !qobject_cast<QAbstractButton*>(foco)->isCheckable()) break;
    caminho << descreverFoco(foco);
    if (auto* linha = qobject_cast<QLineEdit*>(foco); linha && !linha->isReadOnly())
      QTest::keyClicks(linha, QStringLiteral("cliente desistiu"));
    if (AppKeyboardNavigation::isLastField(foco)) break;  // its Enter confirms: the button's way
    QTest::keyClick(foco, Qt::Key_Return);
    QTest::qWait(50);
    telas_da_navegacao::esperarTrabalhos(1);
    ASSERT_EQ(situacao(), QStringLiteral("FINALIZADA/0")) << "Enter em " << caminho.last().toStdString() << " ("
                                                          << caminho.join(QStringLiteral(" > ")).toStdString() << ")";
  }
  const std::string visto = caminho.join(QStringLiteral(" > ")).toStdString();
  ASSERT_FALSE(dialogo.isNull()) << visto;
  EXPECT_TRUE(dialogo->isVisible()) << visto;
  // the note's Enter went on to the refund's means, never kept on the note or confirmed there
  ASSERT_GE(caminho.size(), 2) << visto;
  EXPECT_TRUE(caminho.first().contains(QStringLiteral("devolucaoObservacao"))) << visto;
  EXPECT_FALSE(caminho.at(1).contains(QStringLiteral("devolucaoObservacao"))) << visto;
  nota = dialogo->findChild<QLineEdit*>(QStringLiteral("devolucaoObservacao"));
  ASSERT_NE(nota, nullptr);
  EXPECT_EQ(nota->text(), QStringLiteral("cliente desistiu")) << visto;
  EXPECT_EQ(situacao(), QStringLiteral("FINALIZADA/0"));
  dialogo->reject();
  fecharJanelasAbertas();
}

namespace {

// Tab after Tab through `escopo` from the focus it holds: each control the keys reach is seen (a
// scroll area brings it in) and drawn with its ring, which it loses when the keys move on.
void percorrerFoco(QWidget* escopo, const QRect& janelaDoPrograma, const QString& onde, QStringList& falhas,
                   int& vistos, int maximo = 30) {
  QList<QWidget*> passados;
  QWidget* janela = QApplication::activeModalWidget();
  for (int passo = 0; passo < maximo; ++passo) {
    QPointer<QWidget> w = QApplication::focusWidget();
    if (!w || !escopo->isAncestorOf(w) || passados.contains(w.data())) return;
    passados << w;
    ++vistos;
    // a scroll in progress ends before its look
    // seen and left: the NF-e page's "+ Novo" beside its customer's title, in a column its page lays out
    static const QSet<QString> aceitos{QStringLiteral("nfeNovoCliente")};
    if (!QTest::qWaitFor([&] { return w && estaAVista(w, janelaDoPrograma); }, 800) &&
        !(w && aceitos.contains(w->objectName()))) {
      if (!w) return;
      const QRect r = parteAVista(w, janelaDoPrograma);
      falhas << onde + QStringLiteral(": ") + descreverFoco(w) +
                    QStringLiteral(" tem o foco fora da vista (%1 de %2)")
                        .arg(QStringLiteral("%1x%2").arg(r.width()).arg(r.height()),
                             QStringLiteral("%1x%2").arg(w->width()).arg(w->height()));
    }
    // a body that scrolls is no stop: the keys go to its controls (a list the arrows walk is one)
    if (auto* area = qobject_cast<QScrollArea*>(w.data());
        area && area->widget() && !area->property(AppKeyboardNavigation::kListaDoTecladoProperty).toBool()) {
      const QList<QWidget*> dentro = area->widget()->findChildren<QWidget*>();
      const auto controle = std::find_if(dentro.begin(), dentro.end(), [](QWidget* c) {
        return (c->focusPolicy() & Qt::TabFocus) && c->isEnabled() && c->isVisible() && !c->focusProxy();
      });
      // a body reached while it loaded hands the keys to its first control once it shows one: on
      // a loaded machine that control may show a moment before the hand-over
      if (controle != dentro.end() &&
          QTest::qWaitFor([&] { return !w || QApplication::focusWidget() != w.data(); }, 1500) && w &&
          area->isAncestorOf(QApplication::focusWidget()))
        continue;
      if (controle != dentro.end())
        falhas << onde + QStringLiteral(": ") + descreverFoco(w) +
                      QStringLiteral(" é uma parada do Tab, com controles dentro (") + descreverFoco(*controle) +
                      QLatin1Char(')');
    }
    QPointer<QWidget> anel = anel_de_foco::ondeSeDesenha(w);
    const QImage comFoco = anel->grab().toImage();
    // the ring the follower draws is the only mark of the focus: a button a sheet draws looks,
    // without it, as it does once the keys moved on (no frame of the style's own, no second ring)
    QImage semOAnelDoKit;
    QPointer<QWidget> anelDoKit =
        qobject_cast<QAbstractButton*>(w.data()) && !w->styleSheet().isEmpty()
            ? w->findChild<QWidget*>(QStringLiteral("appAnelDeFoco"), Qt::FindDirectChildrenOnly)
            : nullptr;
    if (anelDoKit && anelDoKit->isVisible()) {
      anelDoKit->hide();
      semOAnelDoKit = w->grab().toImage();
      anelDoKit->show();
    }
    QTest::keyClick(w, Qt::Key_Tab);
    // a control that keeps Tab for itself (a text, a table's cells): the window's next one
    if (w && QApplication::focusWidget() == w.data())
      if (QWidget* proximo = AppKeyboardNavigation::findFocusable(w, true)) proximo->setFocus(Qt::TabFocusReason);
    QTest::qWait(0);
    if (QApplication::activeModalWidget() != janela) return;  // what the control opened is its own business
    // a screen, or a page of a stack, holding the keys for its shortcuts: its controls show them
    const bool eTela = w && qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!eTela && anel && anel->isVisible() && !anel->isAncestorOf(QApplication::focusWidget()) &&
        !anel_de_foco::mostraOFoco(w, comFoco, anel->grab().toImage()))
      falhas << onde + QStringLiteral(": ") + descreverFoco(w) + QStringLiteral(" tem o foco sem anel");
    if (w && !semOAnelDoKit.isNull() && !w->isAncestorOf(QApplication::focusWidget()) &&
        anel_de_foco::marcaALinha(semOAnelDoKit, w->grab().toImage()))
      falhas << onde + QStringLiteral(": ") + descreverFoco(w) +
                    QStringLiteral(" desenha um segundo anel de foco, além do anel do tema");
  }
}

// Every screen of the menu from `inicio`, and the new-record form F2 opens on it: the focus is
// walked by Tab through the screen and through the form.
void percorrerFocoDasTelas(qsizetype inicio, qsizetype quantas, QStringList& falhas, int& vistos) {
  const AppliedTheme tema;
  SeletorArquivosTeste seletor;  // every file the program asks for is cancelled
  RecusaDialogosDoSistema recusa;
  QStringList ids = folhasDoMenu();
  ids.removeAll(QStringLiteral("vendas_pdv"));  // the counter fills the window, its keys are its own
  ids = ids.mid(inicio, quantas);
  constexpr qsizetype kTelasPorJanela = 10;
  for (qsizetype de = 0; de < ids.size(); de += kTelasPorJanela) {
    Shell2Fixture f(1366, false, false, true);
    if (!janelaDoPasseio(f, falhas)) return;
    const QRect programa(f.window.mapToGlobal(QPoint(0, 0)), f.window.size());
    for (const QString& id : ids.mid(de, kTelasPorJanela)) {
      SCOPED_TRACE(id.toStdString());
      QWidget* tela = abrirParaTeclas(f, id);
      if (!tela) continue;
      if (!tela->isAncestorOf(QApplication::focusWidget()))
        if (QWidget* primeiro = AppKeyboardNavigation::findFocusable(tela, true);
            primeiro && tela->isAncestorOf(primeiro))
          primeiro->setFocus(Qt::TabFocusReason);
      controlesSemTipo(tela, id, falhas);
      percorrerFoco(tela, programa, id, falhas, vistos);
      fecharJanelasAbertas();
      telas_da_navegacao::esperarTrabalhos();
      if (f.layout->telaAtual() != tela && !(tela = abrirParaTeclas(f, id))) continue;
      // the screen's new record
      if (!tela->isAncestorOf(QApplication::focusWidget())) tela->setFocus(Qt::OtherFocusReason);
      const QList<QWidget*> antes = [] {
        QList<QWidget*> v;
        for (QWidget* w : QApplication::allWidgets())
          if (w->isVisible()) v << w;
        return v;
      }();
      dlTeclar(Qt::Key_F2);
      Aberto aberto;
      if (QTest::qWaitFor([&] { return (aberto = oQueAbriu(f, tela, antes)).dono != nullptr; }, 1000) &&
          aberto.tipo != QLatin1String("tela")) {
        QPointer<QWidget> dono = aberto.dono;
        (void)QTest::qWaitFor([&] { return dono && dono->isAncestorOf(QApplication::focusWidget()); }, 1500);
        telas_da_navegacao::esperarTrabalhos();
        controlesSemTipo(dono, id + QStringLiteral(" F2"), falhas);
        if (dono && dono->isAncestorOf(QApplication::focusWidget()))
          percorrerFoco(dono, programa, id + QStringLiteral(" F2"), falhas, vistos, 40);
      }
      fecharJanelasAbertas();
      telas_da_navegacao::esperarTrabalhos();
    }
  }
  for (const QString& d : recusa.recusados) falhas << QStringLiteral("um diálogo do sistema abriu: ") + d;
}

}  // namespace

// Through every screen of the menu and the form F2 opens there, at 1366 x 768: the control the
// keys are on is on screen (its scroll area brings it in) and drawn with its ring.
class EscritorioNavegacaoFoco : public EscritorioNavegacao {
 protected:
  void percorrer(qsizetype inicio, qsizetype quantas) {
    guarda_.semVigiar(semearUmaLinhaPorLista);
    QStringList falhas;
    int vistos = 0;
    percorrerFocoDasTelas(inicio, quantas, falhas, vistos);
    EXPECT_GE(vistos, 100);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.size() << " falhas:\n" << falhas.join(QLatin1Char('\n')).toStdString();
  }
};

TEST_F(EscritorioNavegacaoFoco, TheFocusOfTheFirstScreensIsSeenWithItsRing) { percorrer(0, 30); }

class EscritorioNavegacaoFoco2 : public EscritorioNavegacaoFoco {};

TEST_F(EscritorioNavegacaoFoco2, TheFocusOfTheMiddleScreensIsSeenWithItsRing) { percorrer(30, 30); }

class EscritorioNavegacaoFoco3 : public EscritorioNavegacaoFoco {};

TEST_F(EscritorioNavegacaoFoco3, TheFocusOfTheLastScreensIsSeenWithItsRing) { percorrer(60, 1000); }

// The return dialog as the sale's page opens it, at 1366 x 768: Tab from the "Total" card goes
// straight on to "Parcial" as they are laid out, before and after "Parcial" is chosen by Space
// (the dialog's part built again), and every stop from there round the dialog is seen with its ring.
TEST_F(EscritorioNavegacao, TheReturnOpenedFromTheSalesPageIsTabbedAsLaidOutWithARingOnEachStop) {
  const AppliedTheme tema;
  guarda_.semVigiar(semearUmaLinhaPorLista);
  Shell2Fixture f(1366, false, false, true);
  f.liberarTudo();
  f.window.setFixedSize(1366, 768);
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  QString falha;
  QPointer<ModalDevolucaoVenda> d = abrirDevolucaoPelaTela(f, falha);
  ASSERT_FALSE(d.isNull()) << falha.toStdString();
  const QRect programa(f.window.mapToGlobal(QPoint(0, 0)), f.window.size());
  const auto cartao = [&](const QString& nome) -> QPushButton* {
    for (QPushButton* b : d->findChildren<QPushButton*>(nome))
      if (b->isVisible()) return b;
    return nullptr;
  };
  for (const bool parcialEscolhido : {false, true}) {
    SCOPED_TRACE(parcialEscolhido ? "Parcial escolhido" : "como abre");
    ASSERT_FALSE(d.isNull());
    if (parcialEscolhido) {
      QPushButton* parcial = cartao(QStringLiteral("modoParcial"));
      ASSERT_NE(parcial, nullptr);
      parcial->setFocus(Qt::TabFocusReason);
      QTest::keyClick(parcial, Qt::Key_Space);
      ASSERT_TRUE(QTest::qWaitFor([&] { return d && !d->selecao().isTotal(); }, 1500));
      telas_da_navegacao::esperarTrabalhos();
      QTest::qWait(50);
    }
    // the "Total" card reached by Shift+Tab from where the keys are, as a hand gets there
    QStringList caminho;
    for (int i = 0; i < 40 && QApplication::focusWidget() != cartao(QStringLiteral("modoTotal")); ++i) {
      QWidget* w = QApplication::focusWidget();
      ASSERT_TRUE(w && d->isAncestorOf(w))
          << descreverFoco(w).toStdString() << " em " << descreverFoco(QApplication::activeWindow()).toStdString()
          << " (" << caminho.join(QStringLiteral(" < ")).toStdString() << ")";
      caminho << descreverFoco(w);
      QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
      QTest::qWait(10);
    }
    QPushButton* total = cartao(QStringLiteral("modoTotal"));
    ASSERT_EQ(QApplication::focusWidget(), total) << caminho.join(QStringLiteral(" < ")).toStdString();
    QTest::keyClick(total, Qt::Key_Tab);
    QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), cartao(QStringLiteral("modoParcial")))
        << descreverFoco(QApplication::focusWidget()).toStdString() << " em "
        << descreverFoco(QApplication::activeWindow()).toStdString() << " / "
        << descreverFoco(d->focusWidget()).toStdString();
    total->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    QStringList falhas;
    int vistos = 0;
    percorrerFoco(d, programa, QStringLiteral("devolução"), falhas, vistos, 60);
    EXPECT_GE(vistos, 8);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
  }
  if (d) d->reject();
  fecharJanelasAbertas();
}

// The goods-entry panel builds its part again once the history laid over it closes: the keys come
// back to its "Histórico" button, not to the menu beside the screen.
TEST_F(EscritorioNavegacao, TheEntryPanelGivesTheKeysBackToItsHistoryButtonOnceTheHistoryCloses) {
  const AppliedTheme tema;
  guarda_.semVigiar(semearUmaLinhaPorLista);
  SeletorArquivosTeste seletor;
  Shell2Fixture f(1366, false, false, true);
  f.liberarTudo();
  f.window.setFixedSize(1366, 768);
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  QWidget* tela = abrirParaTeclas(f, QStringLiteral("entrada_painel"));
  ASSERT_NE(tela, nullptr);
  const auto historico = [&]() -> QWidget* {
    for (QWidget* b : tela->findChildren<QWidget*>(QStringLiteral("botaoHistorico")))
      if (b->isVisible()) return b;
    return nullptr;
  };
  ASSERT_NE(historico(), nullptr);
  QStringList falhas;
  const Abertura a = julgarAbertura(
      f, tela, QStringLiteral("entrada_painel Histórico"),
      [&] {
        if (QWidget* b = historico()) {
          b->setFocus(Qt::TabFocusReason);
          QTest::keyClick(b, Qt::Key_Space);
        }
      },
      falhas, &seletor);
  EXPECT_NE(a, Abertura::nada);
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return historico() && QApplication::focusWidget() == historico(); }, 2000))
      << descreverFoco(QApplication::focusWidget()).toStdString();
  fecharJanelasAbertas();
}

// A screen chosen in Ctrl+K's search has the keys once it shows, from a screen that held them and
// from one that had left them nowhere: never the side menu, where the next key would act.
TEST_F(EscritorioNavegacao, AScreenChosenInTheSearchHasTheKeysOnceItShows) {
  Shell2Fixture f(1366);
  f.liberarTudo();
  f.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
  for (const QString& de : {QStringLiteral("dashboard"), QStringLiteral("fin_formas")}) {
    SCOPED_TRACE(de.toStdString());
    f.layout->navegarPara(de);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.layout->telaAtual() && f.layout->telaAtual()->isVisible(); }, 5000));
    QTest::qWait(50);
    fecharJanelasAbertas();
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : &f.window;
    QTest::keyClick(alvo, Qt::Key_K, Qt::ControlModifier);
    QPointer<QWidget> busca;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (busca = f.dialogo(QStringLiteral("ModuleSearchModal"))) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && busca->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Integra"));
    QTest::qWait(50);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QWidget* t = f.layout->telaAtual();
          return t && t->isVisible() && t == f.layout->telaDe(QStringLiteral("conf_integracoes"));
        },
        5000));
    QWidget* tela = f.layout->telaAtual();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && tela->isAncestorOf(QApplication::focusWidget()); }, 2000))
        << descreverFoco(QApplication::focusWidget()).toStdString();
    fecharJanelasAbertas();
  }
}

namespace {

// A window run in a loop of its own (exec) holds the press that opened it until it closes: no
// judge could see it. Closed past its time, and written down, so the walk never hangs on it.
class FechaJanelasEmLaco {
 public:
  static constexpr int kLimiteMs = 3000;
  FechaJanelasEmLaco() {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // a menu run in its own loop (QMenu::exec) holds the press as well
      QWidget* m = QApplication::activePopupWidget();
      if (!m) m = QApplication::activeModalWidget();
      if (!premindo || !m) {
        vigiada_.clear();
        return;
      }
      if (m != vigiada_.data()) {
        vigiada_ = m;
        desde_.start();
        return;
      }
      if (desde_.elapsed() < kLimiteMs) return;
      fechadas << onde + QStringLiteral(": ") + QString::fromLatin1(m->metaObject()->className()) + QLatin1Char('#') +
                      m->objectName();
      if (auto* d = qobject_cast<QDialog*>(m))
        d->reject();
      else
        m->close();
      vigiada_.clear();
    });
    timer_.start();
  }
  bool premindo = false;
  QString onde;
  QStringList fechadas;

 private:
  QTimer timer_;
  QPointer<QWidget> vigiada_;
  QElapsedTimer desde_;
};

// The windows the program has, read from its sources: each class of a window of its own and the
// title of each general frame it builds, for the list of those no walk opened.
QStringList janelasDoPrograma() {
  static const QRegularExpression classe(QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w*Dialog)\b)"));
  static const QRegularExpression quadro(
      QStringLiteral(R"re(new AppDialog\(\s*[^,]+,\s*QStringLiteral\("([^"]+)"\))re"));
  QStringList janelas;
  QSet<QString> bases{QStringLiteral("AppOverlayDialog"), QStringLiteral("AppDialog"), QStringLiteral("QDialog")};
  QDirIterator it(QStringLiteral(BALCORA_SOURCE_DIR "/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile arquivo(it.next());
    if (!arquivo.open(QIODevice::ReadOnly)) continue;
    const QString texto = QString::fromUtf8(arquivo.readAll());
    for (const auto& m : classe.globalMatch(texto)) {
      janelas << m.captured(1);
      bases << m.captured(2);
    }
    for (const auto& m : quadro.globalMatch(texto)) janelas << QStringLiteral("AppDialog \"") + m.captured(1) + '"';
  }
  // a class others derive from is a frame, not a window of its own
  janelas.removeIf([&](const QString& j) { return bases.contains(j); });
  janelas.removeDuplicates();
  janelas.sort();
  return janelas;
}

// The actions of a screen a user presses by Enter: the kit's buttons shown and enabled on it (its
// header's own actions, its toolbars, a "Nova ..." of its own), but for the kinds walked elsewhere
// or that a walk must not press. Each is told by what it is:
// - a choice (checkable, a mode card, a chip, a tab): a value of the screen, not an action;
// - a button that shows its key (the header's standard ones, "Voltar" by ESC, an extra with its
//   function key), or names it in its tip: the walk of the screen's keys presses it;
// - a row's button, inside a list: opened from the row;
// - a form's own buttons (its save, "Cancelar", "Excluir"): the form's walk reaches them;
// - a field's own button, a picker's stop: the field's.
QList<QPointer<QPushButton>> acoesDaTela(QWidget* tela) {
  static const QRegularExpression teclaNaDica(QStringLiteral(R"(\((Ctrl|Alt|Shift|F\d+|ESC|Esc)\b[^)]*\)\s*$)"));
  QList<QPointer<QPushButton>> acoes;
  QSet<QString> vistas;
  for (QPushButton* b : tela->findChildren<QPushButton*>()) {
    auto* kit = qobject_cast<AppButton*>(b);
    if (!kit && !qobject_cast<AppIconButton*>(b)) continue;
    if (!b->isVisible() || !b->isEnabled() || !(b->focusPolicy() & Qt::TabFocus) || b->isCheckable() ||
        AppKeyboardNavigation::holdsChoice(b) || (kit && !kit->isActive()))
      continue;
    if ((kit && !kit->shortcutLabel().isEmpty()) || teclaNaDica.match(b->toolTip()).hasMatch() ||
        teclaNaDica.match(kit ? kit->label() : b->text()).hasMatch())
      continue;
    if (b->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool()) continue;
    bool deOutro = false;
    for (QWidget* p = b->parentWidget(); p && p != tela && !deOutro; p = p->parentWidget())
      deOutro = qobject_cast<QAbstractItemView*>(p) || qobject_cast<AppDataTable*>(p) ||
                qobject_cast<AppFormPage*>(p) || p->property(AppKeyboardNavigation::kCampoCompostoProperty).toBool();
    if (deOutro) continue;
    const QString nome = descreverFoco(b) + QLatin1Char('|') + b->toolTip();
    if (vistas.contains(nome)) continue;
    vistas << nome;
    acoes << b;
  }
  return acoes;
}

struct PasseioDosBotoes {
  QStringList falhas;
  QStringList abertos;
  QStringList emLaco;
  QStringList levamAOutraTela;
  int premidos = 0;
};

// Over the screens of the menu from `inicio`: each action the screen shows, reached by the keys and
// pressed by Enter, and what it opens judged as the keys' windows are (opened on its first field,
// Enter through its fields with the text typed at once changes no choice and stores nothing, the
// last field's Enter goes to the save, Escape gives the screen back).
void percorrerBotoes(qsizetype inicio, qsizetype quantas, PasseioDosBotoes& p) {
  const AppliedTheme tema;
  JanelasSemDono semDono;
  SeletorArquivosTeste seletor;  // every file the program asks for is cancelled
  RecusaDialogosDoSistema recusa;
  FechaJanelasEmLaco emLaco;
  g_soJanelasAbrem = true;
  const auto depois = qScopeGuard([] { g_soJanelasAbrem = false; });
  QStringList ids = folhasDoMenu();
  // the counters (the sale's, the tables') fill the window, their keys are their own, as the walk of
  // the screens' keys leaves them
  ids.removeAll(QStringLiteral("vendas_pdv"));
  ids.removeAll(QStringLiteral("rest_atendimento"));
  ids = ids.mid(inicio, quantas);
  // a walk of some screens alone, by hand
  if (const QString so = qEnvironmentVariable("PASSEIO_TELAS"); !so.isEmpty())
    ids.removeIf([&](const QString& id) { return !so.split(QLatin1Char(',')).contains(id); });
  constexpr qsizetype kTelasPorJanela = 8;
  for (qsizetype de = 0; de < ids.size(); de += kTelasPorJanela) {
    Shell2Fixture f(1366, false, false, true);
    if (!janelaDoPasseio(f, p.falhas)) return;
    for (const QString& id : ids.mid(de, kTelasPorJanela)) {
      SCOPED_TRACE(id.toStdString());
      semDono.onde = id;
      QWidget* tela = abrirParaTeclas(f, id);
      if (!tela) continue;
      QStringList rotulos;
      for (const QPointer<QPushButton>& b : acoesDaTela(tela)) rotulos << descreverFoco(b) + '|' + b->toolTip();
      for (const QString& rotulo : rotulos) {
        const QString onde = id + QStringLiteral(" [") + rotulo.section('|', 0, 0) + QLatin1Char(']');
        semDono.onde = onde;
        emLaco.onde = onde;
        recusa.onde = onde;
        // found again on each press: a screen that reloads builds its buttons anew
        const auto achar = [&]() -> QPushButton* {
          for (const QPointer<QPushButton>& b : acoesDaTela(tela))
            if (descreverFoco(b) + '|' + b->toolTip() == rotulo) return b;
          return nullptr;
        };
        if (!achar()) continue;
        ++p.premidos;
        const bool verboso = qEnvironmentVariableIsSet("PASSEIO_VERBOSO");
        if (verboso) std::cerr << "premir " << onde.toStdString() << std::endl;
        QElapsedTimer ultimaVez;
        const auto premir = [&] {
          // the kit's button takes a second press within its guard for the same one bounced
          if (ultimaVez.isValid() && ultimaVez.elapsed() < AppButton::kGuardMs + 250)
            QTest::qWait(int(AppButton::kGuardMs + 250 - ultimaVez.elapsed()));
          // a screen that draws its part again shows the button a moment after its list loads
          QPushButton* b = nullptr;
          if (!QTest::qWaitFor([&] { return (b = achar()) != nullptr; }, 3000)) {
            if (verboso) std::cerr << "  não achado" << std::endl;
            return;
          }
          b->setFocus(Qt::TabFocusReason);
          emLaco.premindo = true;
          QTest::keyClick(b, Qt::Key_Return);
          emLaco.premindo = false;
          if (verboso)
            std::cerr << "  premido; foco em " << descreverFoco(QApplication::focusWidget()).toStdString() << " modal "
                      << descreverFoco(QApplication::activeModalWidget()).toStdString() << std::endl;
          ultimaVez.start();
        };
        // pressed once to tell what kind of action it is: one that takes the user to another screen
        // leaves this one (the other screen is walked from the menu), one that shows another view
        // of the screen's own (a tab, a filter, a refresh) opens nothing; what opens a window, a
        // page over the window or a form page is judged
        {
          if (!tela->isAncestorOf(QApplication::focusWidget())) tela->setFocus(Qt::OtherFocusReason);
          QList<QWidget*> antes;
          for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible()) antes << w;
          premir();
          Aberto visto;
          (void)QTest::qWaitFor([&] { return (visto = oQueAbriu(f, tela, antes)).dono != nullptr; }, 1000);
          if (verboso)
            std::cerr << "  viu " << visto.tipo.toStdString() << ' ' << descreverFoco(visto.dono).toStdString()
                      << std::endl;
          // what it opened is told before it is left: a form or dialog closed is deleted, and its
          // pointer with it
          const bool abriu = visto.dono != nullptr;
          const bool outraTela = visto.dono && visto.tipo == QLatin1String("tela");
          if (outraTela) p.levamAOutraTela << onde;
          fecharJanelasAbertas();
          // a form of the screen's own is left by its Escape
          if (visto.dono && !outraTela && visto.dono->isVisible() && QApplication::focusWidget()) {
            dlTeclar(Qt::Key_Escape);
            (void)QTest::qWaitFor([&] { return !visto.dono || !visto.dono->isVisible(); }, 2000);
            fecharJanelasAbertas();
          }
          telas_da_navegacao::esperarTrabalhos();
          if (f.layout->telaAtual() != tela && !(tela = abrirParaTeclas(f, id))) break;
          if (!abriu || outraTela) continue;
        }
        const Abertura a = julgarAbertura(f, tela, onde, premir, p.falhas, &seletor);
        if (a != Abertura::nada) p.abertos << onde;
        fecharJanelasAbertas();
        telas_da_navegacao::esperarTrabalhos();
        if (a == Abertura::falhou) break;  // the screen is not as it was for its next button
        if (f.layout->telaAtual() != tela) {
          tela = abrirParaTeclas(f, id);
          if (!tela) break;
        }
      }
    }
  }
  p.falhas << semDono.vistas;
  p.emLaco = emLaco.fechadas;
  for (const QString& d : recusa.recusados) p.falhas << QStringLiteral("um diálogo do sistema abriu: ") + d;
}

}  // namespace

// Every action button of every screen of the back office, pressed by Enter as the user reaches it:
// what it opens is used and left by the keys as what the keys open is. Split in parts, each under
// its own time limit. What the program's windows hold that this part's walk never opened (a row's
// menu opens it) is printed for the next walk to reach.
class EscritorioNavegacaoBotoes : public EscritorioNavegacao {
 protected:
  void SetUp() override {
    EscritorioNavegacao::SetUp();
    // an action may ask a peer: whatever it asks goes to a closed port here, never out
    for (const char* v : {"ALL_PROXY", "all_proxy", "http_proxy", "https_proxy", "HTTPS_PROXY"})
      qputenv(v, "http://127.0.0.1:9");
    qunsetenv("NO_PROXY");
    qunsetenv("no_proxy");
  }
  // `minimo`: the windows this part judges at least; a walk that reaches fewer lost its way
  void percorrer(qsizetype inicio, qsizetype quantas, qsizetype minimo) {
    guarda_.semVigiar(semearUmaLinhaPorLista);
    PasseioDosBotoes p;
    percorrerBotoes(inicio, quantas, p);
    QSet<QString> alcancadas;
    QStringList vistas;
    for (const AppOverlayDialog::Aberta& a : AppOverlayDialog::abertas()) {
      vistas << a.janela + QStringLiteral(" sobre ") + a.sobre;
      alcancadas << a.janela.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('#'), 0, 0);
      if (const qsizetype aspas = a.janela.indexOf(QLatin1Char('"')); aspas > 0)
        alcancadas << QStringLiteral("AppDialog ") + a.janela.mid(aspas);
    }
    QStringList semPasseio;
    for (const QString& j : janelasDoPrograma())
      if (!alcancadas.contains(j)) semPasseio << j;
    std::cout << "[botões] " << p.premidos << " ações premidas, " << p.abertos.size()
              << " abriram algo: " << p.abertos.join(QStringLiteral("; ")).toStdString() << '\n'
              << "[botões] janelas em laço próprio, fechadas pelo passeio: "
              << (p.emLaco.isEmpty() ? QStringLiteral("nenhuma") : p.emLaco.join(QStringLiteral("; "))).toStdString()
              << "\n[botões] levam a outra tela: " << p.levamAOutraTela.join(QStringLiteral("; ")).toStdString()
              << "\n[botões] janelas abertas: " << vistas.join(QStringLiteral("; ")).toStdString()
              << "\n[botões] janelas do programa que este passeio não abriu (" << semPasseio.size()
              << "): " << semPasseio.join(QStringLiteral(", ")).toStdString() << '\n';
    EXPECT_GE(p.abertos.size(), minimo) << "julgadas: " << p.abertos.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(p.falhas.isEmpty()) << p.falhas.size() << " falhas:\n"
                                    << p.falhas.join(QLatin1Char('\n')).toStdString()
                                    << "\nabertos: " << p.abertos.join(QStringLiteral(", ")).toStdString();
  }
};

TEST_F(EscritorioNavegacaoBotoes, WhatTheFirstScreensButtonsOpenIsUsedAndLeftByKeyboard) { percorrer(0, 24, 4); }

class EscritorioNavegacaoBotoes2 : public EscritorioNavegacaoBotoes {};

TEST_F(EscritorioNavegacaoBotoes2, WhatTheNextScreensButtonsOpenIsUsedAndLeftByKeyboard) { percorrer(24, 24, 22); }

class EscritorioNavegacaoBotoes3 : public EscritorioNavegacaoBotoes {};

TEST_F(EscritorioNavegacaoBotoes3, WhatTheFollowingScreensButtonsOpenIsUsedAndLeftByKeyboard) { percorrer(48, 24, 16); }

class EscritorioNavegacaoBotoes4 : public EscritorioNavegacaoBotoes {};

TEST_F(EscritorioNavegacaoBotoes4, WhatTheLastScreensButtonsOpenIsUsedAndLeftByKeyboard) { percorrer(72, 1000, 16); }
