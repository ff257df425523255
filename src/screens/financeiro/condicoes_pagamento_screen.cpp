/*
 * Shows the purchase payment terms in a searchable table and provides the dialog that adds,
 * removes and restores them. carregarDados() reads the terms from the service into condicoes_, and
 * redesenhar() turns that copy into rows through the search text, so typing filters without
 * another read. The dialog works on the service directly and keeps its own list of names, shared
 * by its button handlers. When it finishes, its callback makes the screen read the terms again,
 * which is how changes made there reach the table.
 */
#include "screens/financeiro/condicoes_pagamento_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/navigation/app_screen_shortcuts.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "screens/financeiro/razao_comum.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

using namespace RazaoUi;

// Builds the header, search box and table, and leaves the first read to the event loop. The
// handlers hold the screen through a QPointer, so one that runs after the screen is gone does
// nothing.
CondicoesPagamentoScreen::CondicoesPagamentoScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CondicoesPagamentoScreen"));
  QPointer<CondicoesPagamentoScreen> self(this);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(10);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Condições de Pagamento");
  h.subtitle = QStringLiteral("Financeiro > Condições de Pagamento • Prazos dos pedidos de compra");
  h.onNew = [self] {
    if (!self) return;
    // The chosen term is ignored here. Terms may have been added or removed even when the dialog
    // closes with no choice, so the reload runs on either outcome.
    GerenciarCondicoesPagamentoDialog::show(self, [self](std::optional<QString>) {
      if (self) self->carregarDados();
    });
  };
  h.newLabel = QStringLiteral("Gerenciar Condições");
  auto* recarregar = AppButton::secondary(QStringLiteral("Recarregar"), [self] {
    if (self) self->carregarDados();
  });
  recarregar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions = {recarregar};
  col->addWidget(new AppPageHeader(h));
  busca_ = new QLineEdit;
  busca_->setObjectName(QStringLiteral("condicoesBusca"));
  busca_->setPlaceholderText(QStringLiteral("Buscar condição, código ou tipo..."));
  connect(busca_, &QLineEdit::textChanged, this, [self] {
    if (self) self->redesenhar();
  });
  col->addWidget(busca_);
  AppDataTable::Options t;
  // Builds a column's reader for one key of the row map. The inner lambda keeps the bare pointer,
  // so the key must be a literal or other text that outlives the table. It must also match a key
  // written by redesenhar(): value() gives an invalid QVariant for a missing key, and the cell
  // would be empty.
  auto campo = [](const char* k) { return [k](const QVariantMap& r) { return r.value(QLatin1String(k)).toString(); }; };
  t.columns = {{QStringLiteral("CÓDIGO"), 1, 100, Qt::AlignLeft, {}, {}, campo("codigo"), {}, {}},
               {QStringLiteral("CONDIÇÃO"), 2, {}, Qt::AlignLeft, {}, {}, campo("nome"), {}, {}},
               {QStringLiteral("TIPO"), 1, 120, Qt::AlignLeft, {}, {}, campo("tipo"), {}, {}},
               {QStringLiteral("PARCELAS"), 1, 110, Qt::AlignLeft, {}, {}, campo("prazo"), {}, {}},
               {QStringLiteral("VENCIMENTOS"), 2, {}, Qt::AlignLeft, {}, {}, campo("vencimentos"), {}, {}},
               {QStringLiteral("DESCRIÇÃO"), 3, {}, Qt::AlignLeft, {}, {}, campo("descricao"), {}, {}}};
  t.emptyTitle = QStringLiteral("Nenhuma condição encontrada");
  t.itemLabel = QStringLiteral("condições");
  t.itemLabelSingular = QStringLiteral("condição");
  t.itemFeminino = true;
  tabela_ = new AppDataTable(t);
  tabela_->setObjectName(QStringLiteral("condicoesTabela"));
  col->addWidget(tabela_, 1);
  // The table stays in its loading state until the deferred read at the end of the constructor has
  // run.
  tabela_->setLoading(true);
  // the keys work wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  teclas.searchFocus = busca_;
  teclas.onNew = AppAction(h.onNew);
  teclas.onRefresh = AppAction([self] {
    if (self) self->carregarDados();
  });
  new AppScreenShortcuts(this, std::move(teclas));
  // The zero timer fires once control is back in the event loop, so the constructor returns before
  // the service is read. With the screen as context, the call is dropped if the screen is
  // destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarDados();
  });
}

// Replaces condicoes_ as a whole and redraws through the current search text, so a reload by F5 or
// after the dialog keeps the filter.
void CondicoesPagamentoScreen::carregarDados() {
  tabela_->setLoading(true);
  condicoes_ = CondicoesPagamentoService::getCondicoesDetalhadas();
  tabela_->setLoading(false);
  redesenhar();
}

// Filters condicoes_ by name, code or kind, ignoring case and outer spaces; an empty search keeps
// all terms. Typing " DDL " searches for "ddl" and finds a term named "45 DDL". Instalments, due
// days and description are shown but not searched.
void CondicoesPagamentoScreen::redesenhar() {
  const QString q = busca_->text().trimmed().toLower();
  QList<QVariantMap> linhas;
  for (const CondicaoPagamentoInfo& c : condicoes_) {
    if (!q.isEmpty() && !c.nome.toLower().contains(q) && !c.codigo.toLower().contains(q) &&
        !c.tipo.toLower().contains(q))
      continue;
    // The dash for a missing code exists in the row alone. The search above looks at the stored
    // code, so typing a dash does not find these terms.
    linhas << QVariantMap{{QStringLiteral("codigo"), c.codigo.isEmpty() ? QStringLiteral("—") : c.codigo},
                          {QStringLiteral("nome"), c.nome},
                          {QStringLiteral("tipo"), c.tipo},
                          {QStringLiteral("prazo"), c.prazoParcelas},
                          {QStringLiteral("vencimentos"), c.vencimentos},
                          {QStringLiteral("descricao"), c.descricao}};
  }
  tabela_->setItems(linhas);
  // The total is that of the filtered rows: with 12 terms loaded and 3 matching, it is 3.
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
}

// Builds the dialog, wires its handlers and opens it, returning the dialog itself. The answer
// comes later through onResult: the clicked term, or no value when the dialog is closed without a
// click on one.
QWidget* GerenciarCondicoesPagamentoDialog::show(QWidget* context,
                                                 std::function<void(std::optional<QString>)> onResult) {
  // Shared by the row handlers, which write it, and the finished handler, which reads it. It
  // starts with no value, and that is the answer for a plain close.
  auto resultado = std::make_shared<std::optional<QString>>();
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  auto* l = new QHBoxLayout;
  AppTextField::Options o;
  o.label = QStringLiteral("Nova Condição / Prazos");
  o.hint = QStringLiteral("Ex: 21/28/35 dias, 45 DDL, Entrada + 30 dias...");
  auto* campo = new AppTextField(o);
  campo->setObjectName(QStringLiteral("condicaoNova"));
  // Created without an action, as are the restore and close buttons: their handlers need the
  // dialog, which is built further down around this content.
  auto* adicionar = AppButton::primary(QStringLiteral("Adicionar"), {});
  adicionar->setObjectName(QStringLiteral("condicaoAdicionar"));
  l->addWidget(campo, 1);
  l->addWidget(adicionar, 0, Qt::AlignBottom);
  v->addLayout(l);
  v->addWidget(rotulo(QStringLiteral("CONDIÇÕES CADASTRADAS (CLIQUE PARA SELECIONAR)"),
                      QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")));
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  v->addWidget(lista);
  auto* restaurar = AppButton::ghost(QStringLiteral("restart_alt"), QStringLiteral("Restaurar Padrões"), {});
  restaurar->setObjectName(QStringLiteral("condicaoRestaurar"));
  v->addWidget(restaurar, 0, Qt::AlignLeft);
  v->addWidget(rotulo(QStringLiteral("Dica: Clique no item para usar imediatamente"),
                      QStringLiteral("color:#94A3B8;font-size:11px;")));
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  fechar->setShortcutLabel(QStringLiteral("ESC"));
  AppDialog::Options od;
  od.subtitle = QStringLiteral("Cadastre, edite ou remova opções de vencimento para seus pedidos de compra");
  od.actions = {fechar};
  od.maxWidth = 560;
  auto* dlg = new AppDialog(context, QStringLiteral("Condições de Pagamento"), conteudo, od);
  dlg->setObjectName(QStringLiteral("gerenciarCondicoes"));
  QPointer<AppDialog> d(dlg);
  // The one list of names that the handlers share. Each change replaces it with the list the
  // service returns, so the rows follow what the service holds and not a local edit.
  auto atual = std::make_shared<QStringList>(CondicoesPagamentoService::getCondicoes());
  auto mostrar = std::make_shared<std::function<void()>>();
  // the rows redraw the list through a weak handle: a strong one would keep the list alive forever
  std::weak_ptr<std::function<void()>> redesenho = mostrar;
  *mostrar = [d, lv, atual, resultado, redesenho] {
    limpar(lv);
    if (atual->isEmpty()) {
      lv->addWidget(
          rotulo(QStringLiteral("Nenhuma condição cadastrada ainda.\nDigite acima para adicionar uma nova opção."),
                 QStringLiteral("color:#94A3B8;")));
      return;
    }
    for (const QString& c : *atual) {
      auto* linha = new QWidget;
      auto* h = new QHBoxLayout(linha);
      h->setContentsMargins(0, 0, 0, 0);
      auto* escolher = new QPushButton(c);
      escolher->setObjectName(QStringLiteral("condicao_") + c);
      escolher->setFlat(true);
      escolher->setStyleSheet(QStringLiteral("text-align:left;padding:6px;"));
      // The handler has its own copy of the name, so it does not depend on the list being looped
      // over. The result is written before accept(), because accept() emits finished and the
      // handler of that signal reads it.
      QObject::connect(escolher, &QPushButton::clicked, linha, [d, resultado, c] {
        *resultado = c;
        if (d) d->accept();
      });
      h->addWidget(escolher, 1);
      auto* remover = new AppIconButton(
          QStringLiteral("delete"), QStringLiteral("Excluir esta condição"), [d, atual, c, redesenho] {
            if (!d) return;
            *atual = CondicoesPagamentoService::remover(c);
            // The pressed button sits in one of the rows that the redraw clears, so the redraw
            // waits until this press has been handled. Adding and restoring redraw at once, since
            // their buttons are outside the list.
            QTimer::singleShot(0, d, [redesenho] {
              if (auto m = redesenho.lock()) (*m)();
            });
            showBlurredPopup(d, QStringLiteral("\"") + c + QStringLiteral("\" foi removida."),
                             QStringLiteral("Condição Removida"), PopupType::info);
          });
      remover->setObjectName(QStringLiteral("remover_") + c);
      h->addWidget(remover);
      lv->addWidget(linha);
    }
  };
  (*mostrar)();
  // Shared by the add button and by Enter in the field. It refuses blank text and duplicates, and
  // otherwise stores the term, empties the field and puts the focus back for the next one.
  auto incluir = [d, campo, atual, mostrar] {
    if (!d) return;
    const QString t = campo->text().trimmed();
    // an Enter or a press with nothing typed is answered, never passed over in silence
    if (t.isEmpty()) {
      AppToast::warning(d, QStringLiteral("Digite a condição (ex: 30/60/90 dias) antes de adicionar."));
      return;
    }
    // Case does not tell two terms apart: with "45 DDL" in the list, "45 ddl" is refused. The
    // typed text stays in the field so it can be corrected.
    for (const QString& c : *atual)
      if (c.toLower() == t.toLower()) {
        showBlurredPopup(d, QStringLiteral("A condição \"") + t + QStringLiteral("\" já está cadastrada."),
                         QStringLiteral("Condição Já Existe"), PopupType::warning);
        return;
      }
    *atual = CondicoesPagamentoService::adicionar(t);
    campo->setText({});
    campo->input()->setFocus();
    (*mostrar)();
    showBlurredPopup(d, QStringLiteral("\"") + t + QStringLiteral("\" adicionada com sucesso."),
                     QStringLiteral("Condição Cadastrada"), PopupType::success);
  };
  adicionar->setOnPressed(incluir);
  QObject::connect(campo->input(), &QLineEdit::returnPressed, dlg, incluir);
  restaurar->setOnPressed([d, atual, mostrar] {
    if (!d) return;
    *atual = CondicoesPagamentoService::resetarParaPadrao();
    (*mostrar)();
    showBlurredPopup(d, QStringLiteral("Lista de condições restaurada para o padrão do sistema."),
                     QStringLiteral("Padrões Restaurados"), PopupType::info);
  });
  fechar->setOnPressed([d] {
    if (d) d->reject();
  });
  // Runs for accept() and reject() alike, so the caller gets its answer on both ways out.
  QObject::connect(dlg, &QDialog::finished, dlg, [resultado, onResult](int) {
    if (onResult) onResult(*resultado);
  });
  dlg->openOver();
  return dlg;
}
