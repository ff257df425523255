/*
 * Lets the user search the application's screens in a modal and hands the id of the chosen one to
 * the caller's callback. Typing goes through atualizar, which asks filtrar for a ranked list,
 * stores it in lista_, puts the highlight back on the first entry and has redesenhar build the
 * cards. Arrow keys are taken from the search field by eventFilter and shift the highlight through
 * mover, while Enter and a click both end in selecionar. destacado_ is an index into lista_, so a
 * change to either needs a redesenhar before the cards match again.
 */
#include "screens/main_layout/module_search_modal.h"
#include "core/widgets/rotulos_texto_simples.h"

#include "repositories/ajuda_repository.h"

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "screens/main_layout/module_registry.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"

#include <algorithm>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One clickable result. Its highlight is fixed when it is built, so moving the highlight means
// building new cards, which redesenhar does.
class CardModulo : public QFrame {
 public:
  CardModulo(const ModuleSearchModal::Entrada& e, bool destacado, std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), destacado_(destacado), onTap_(std::move(onTap)) {
    // The name has to be set before pintar runs, because the style sheet selects the card by it.
    setObjectName(QStringLiteral("cardModulo_") + e.id);
    setFixedHeight(74);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    auto* icon = new QLabel(MaterialIcons::glyph(e.icone), this);
    icon->setFont(MaterialIcons::font(22));
    icon->setStyleSheet(
        QStringLiteral("color:%1; background:transparent; border:none;").arg(AppColors::primary().name()));
    row->addWidget(icon);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* t = new QLabel(this);
    t->setStyleSheet(
        QStringLiteral("font-weight:bold; color:#0F172A; font-size:14px; background:transparent; border:none;"));
    // Text wider than 300 pixels ends in an ellipsis, so a long menu path does not widen the card.
    t->setText(t->fontMetrics().elidedText(e.titulo, Qt::ElideRight, 300));
    col->addWidget(t);
    auto* d = new QLabel(this);
    d->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px; background:transparent; border:none;"));
    d->setText(d->fontMetrics().elidedText(e.descricao, Qt::ElideRight, 300));
    col->addWidget(d);
    row->addLayout(col, 1);
    auto* chevron = new QLabel(MaterialIcons::glyph(QStringLiteral("chevron_right")), this);
    chevron->setFont(MaterialIcons::font(20));
    chevron->setStyleSheet(QStringLiteral("color:#94A3B8; background:transparent; border:none;"));
    row->addWidget(chevron);
    pintar(false);
  }

 protected:
  void enterEvent(QEnterEvent*) override { pintar(true); }
  void leaveEvent(QEvent*) override { pintar(false); }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) onTap_();
  }

 private:
  void pintar(bool hover) {
    // A highlighted card keeps its colours when the mouse leaves it, since pintar(false) still
    // finds destacado_ true.
    const bool on = hover || destacado_;
    // QLabel derives from QFrame, so the rule names this object. A bare QFrame selector would also
    // reach the icon and text labels inside the card.
    setStyleSheet(on ? QStringLiteral("QFrame#%1 { background:%2; border:1.4px solid %3; border-radius:12px; }")
                           .arg(objectName(), AppColors::primaryLight().name(), AppColors::primary().name())
                     : QStringLiteral("QFrame#%1 { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:12px; }")
                           .arg(objectName()));
  }
  bool destacado_;
  std::function<void()> onTap_;
};

}  // namespace

// The entries shown while nothing is typed, in this order. They are also the first candidates of
// filtrar, which merges a menu entry into a featured one when both have the same id, so an id that
// differs from the menu's would list the screen twice.
const QList<ModuleSearchModal::Entrada>& ModuleSearchModal::destaques() {
  static const QList<Entrada> lista = {
      {QStringLiteral("dashboard"), QStringLiteral("Dashboard"), QStringLiteral("Visão geral da sua empresa"),
       QStringLiteral("bar_chart")},
      {QStringLiteral("cad_fornecedores"), QStringLiteral("Fornecedores"),
       QStringLiteral("Cadastre e gerencie seus fornecedores"), QStringLiteral("storefront")},
      {QStringLiteral("cad_clientes"), QStringLiteral("Clientes"), QStringLiteral("Cadastre e gerencie seus clientes"),
       QStringLiteral("person")},
      {QStringLiteral("fin_visao_geral"), QStringLiteral("Financeiro"),
       QStringLiteral("Contas a pagar, a receber e fluxo de caixa"), QStringLiteral("attach_money")},
      {QStringLiteral("vendas_historico"), QStringLiteral("Vendas"),
       QStringLiteral("Emita, consulte e gerencie suas vendas"), QStringLiteral("shopping_cart")},
      {QStringLiteral("fiscal_docs_geral"), QStringLiteral("Fiscal"),
       QStringLiteral("Emissão de NFC-e, NF-e e documentos fiscais"), QStringLiteral("description")},
      {QStringLiteral("cad_produtos"), QStringLiteral("Produtos"), QStringLiteral("Cadastre e gerencie seus produtos"),
       QStringLiteral("inventory_2")},
      {QStringLiteral("cad_promocoes"), QStringLiteral("Promoções"),
       QStringLiteral("Cadastre e gerencie suas promoções"), QStringLiteral("local_offer")},
      {QStringLiteral("estoque_movimentacoes"), QStringLiteral("Estoque"),
       QStringLiteral("Controle de estoque e movimentações"), QStringLiteral("inbox")},
      {QStringLiteral("rel_gerenciais"), QStringLiteral("Relatórios"),
       QStringLiteral("Consultas e relatórios gerenciais"), QStringLiteral("insert_chart")},
      {QStringLiteral("compras_pedidos"), QStringLiteral("Compras"), QStringLiteral("Cadastre e gerencie suas compras"),
       QStringLiteral("receipt")},
      {QStringLiteral("conf_empresa_geral"), QStringLiteral("Configurações"),
       QStringLiteral("Ajustes do sistema e preferências"), QStringLiteral("settings")},
      {QStringLiteral("cad_transportadoras"), QStringLiteral("Transportadoras"),
       QStringLiteral("Cadastre e gerencie suas transportadoras"), QStringLiteral("local_shipping")},
      {QStringLiteral("cad_usuarios"), QStringLiteral("Usuários"), QStringLiteral("Gerencie usuários e permissões"),
       QStringLiteral("groups")},
  };
  return lista;
}

namespace {

// "Usuários" -> "usuarios": lower case without accents, so a search typed either way finds it
QString semAcentos(const QString& texto) {
  // Form D splits an accented letter into its base letter and a combining mark, so "ç" becomes "c"
  // plus a cedilla mark that the loop drops. Without this step the composed letter would count as
  // a letter and stay.
  const QString decomposto = texto.toLower().normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposto.size());
  for (const QChar c : decomposto)
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out;
}

}  // namespace

QList<ModuleSearchModal::Entrada> ModuleSearchModal::filtrar(const QString& texto) {
  // every word typed (accents and case aside) appears in the entry's title or its path in the
  // menu; "de", "da" and the like count only when nothing longer was typed. The help centre's
  // synonyms find an entry by the words users say for it ("frente de caixa", "nota fiscal").
  const QStringList todas = semAcentos(texto).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (todas.isEmpty()) return destaques();
  QStringList palavras;
  for (const QString& p : todas)
    if (p.size() > 2) palavras << p;
  // Short words are dropped only beside a longer one: "nota de serviço" searches for "nota" and
  // "servico", while "de" alone is still searched as typed.
  if (palavras.isEmpty()) palavras = todas;
  const QString consulta = todas.join(QLatin1Char(' '));
  // "NF-e" is said "nfe"
  const auto chave = [](const QString& t) { return semAcentos(t).remove(QLatin1Char('-')); };
  QStringList sinonimos = AjudaRepository::termosDaBusca(consulta);
  // The query is not its own synonym, so the synonym matches below come from other terms only.
  sinonimos.removeAll(consulta);
  QList<Entrada> candidatos = destaques();
  // what each entry is found by: its own texts and, for a featured one, the menu's as well
  QHash<QString, QString> textos;
  for (const Entrada& e : candidatos) textos.insert(e.id, e.titulo + QLatin1Char(' ') + e.descricao);
  // Keeps one entry per id. A repeated id adds its words to the searchable text but keeps the
  // title, description and icon of the first one, which is why the featured entries go into textos
  // before the menu is read.
  auto add = [&](const Entrada& e) {
    const QString texto = e.titulo + QLatin1Char(' ') + e.descricao;
    if (textos.contains(e.id)) {
      textos[e.id] += QLatin1Char(' ') + texto;
      return;
    }
    textos.insert(e.id, texto);
    candidatos.append(e);
  };
  const QString sep = QStringLiteral(" > ");
  // screens opened from the top bar rather than the menu
  add({QStringLiteral("notificacoes"), QStringLiteral("Notificações"), QStringLiteral("Central de notificações"),
       QStringLiteral("notifications")});
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    // A group with items gets no entry of its own, but its title is part of each item's path, so
    // typing the group's name still lists what is under it.
    if (!g.hasSubItems()) add({g.id, g.title, g.title, g.icon});
    for (const NavSubItem& it : g.subItems) {
      add({it.id, it.title, g.title + sep + it.title, it.icon});
      for (const NavSubItem& ch : it.children)
        add({ch.id, ch.title, g.title + sep + it.title + sep + ch.title, ch.icon});
    }
  }
  // the words users say for what a screen does, which its title does not
  static const std::pair<const char*, const char*> kDitoAssim[] = {
      {"fiscal_nfe_55_gestao", "emitir emissão nota fiscal eletrônica"},
      {"fiscal_nfce_65_gestao", "emitir emissão cupom fiscal"},
      {"fiscal_nfse_gestao", "emitir emissão nota de serviço"},
      {"rest_atendimento", "mesas mapa de mesas comandas"},
  };
  // The id is looked up first because operator[] on a QHash would create an entry for a missing
  // one.
  for (const auto& [id, palavrasDitas] : kDitoAssim)
    if (textos.contains(QLatin1String(id)))
      textos[QLatin1String(id)] += QLatin1Char(' ') + QString::fromUtf8(palavrasDitas);
  // the entry titled as typed first, then one titled by a synonym, then the rest as listed
  QList<std::pair<int, Entrada>> achadas;
  for (const Entrada& e : candidatos) {
    const QString onde = semAcentos(textos.value(e.id));
    const QString titulo = chave(e.titulo);
    // Words match anywhere in the text and in any order, so "venda" also finds "vendas".
    const bool todasAli =
        std::all_of(palavras.cbegin(), palavras.cend(), [&onde](const QString& p) { return onde.contains(p); });
    // Titles are compared without case, accents or hyphens, so a synonym counts only when it is
    // written in that same form.
    const bool tituloSinonimo = sinonimos.contains(titulo);
    const QStringList palavrasDoTitulo = titulo.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Here a synonym has to equal a whole word of the title and be longer than two letters; a
    // match inside a longer word does not count.
    const bool sinonimoNoTitulo = std::any_of(sinonimos.cbegin(), sinonimos.cend(), [&](const QString& s) {
      return s.size() > 2 && palavrasDoTitulo.contains(s);
    });
    if (!todasAli && !tituloSinonimo && !sinonimoNoTitulo) continue;
    // Lower comes first. Typing "usuarios" gives the entry titled "Usuários" 0, while an entry
    // that only has the word in its description or path gets 2. Rank 3 is for entries found just
    // by a synonym among the title's words.
    const int ordem = titulo == chave(consulta) ? 0 : tituloSinonimo ? 1 : todasAli ? 2 : 3;
    achadas.append({ordem, e});
  }
  // The sort must be stable: equal ranks keep the order of the candidates, featured entries before
  // the rest of the menu.
  std::stable_sort(achadas.begin(), achadas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<Entrada> out;
  for (const auto& [ordem, e] : achadas) out.append(e);
  return out;
}

ModuleSearchModal::ModuleSearchModal(QWidget* context, std::function<void(const QString&)> onSelecionar)
    : AppOverlayDialog(context, 0.45, true), onSelecionar_(std::move(onSelecionar)) {
  setObjectName(QStringLiteral("ModuleSearchModal"));
  setCardMaxWidth(860);
  QWidget* c = card();
  c->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* root = new QVBoxLayout(c);
  root->setContentsMargins(24, 20, 24, 20);
  root->setSpacing(14);
  auto* header = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  auto* t = new QLabel(QStringLiteral("Acessar Módulo"), c);
  t->setStyleSheet(QStringLiteral("font-size:18px; font-weight:bold; color:#0F172A;"));
  textos->addWidget(t);
  auto* s = new QLabel(QStringLiteral("Selecione o módulo, tela ou funcionalidade que deseja acessar."), c);
  s->setStyleSheet(QStringLiteral("color:#64748B; font-size:13px;"));
  textos->addWidget(s);
  header->addLayout(textos, 1);
  // The callbacks below hold a QPointer, which turns null once the modal is destroyed, so a late
  // call does nothing.
  QPointer<ModuleSearchModal> self(this);
  auto* fechar = new AppIconButton(
      QStringLiteral("close"), QStringLiteral("Fechar (ESC)"),
      [self] {
        if (self) self->reject();
      },
      AppButtonSize::small, AppButtonEmphasis::ghost, c);
  header->addWidget(fechar, 0, Qt::AlignTop);
  root->addLayout(header);

  AppSearchField::Options so;
  so.debounceMs = 0;
  so.f1Prefix = false;
  so.height = 42;
  so.arrowNavigation = false;
  so.hint = QStringLiteral("Digite o nome do módulo, tela ou funcionalidade...");
  so.onChanged = [self](const QString& v) {
    if (self) self->atualizar(v);
  };
  so.onClear = [self] {
    if (self) self->atualizar(QString());
  };
  so.onSubmitted = [self](const QString&) {
    // An empty result leaves destacado_ at 0 with no entry behind it, hence the range check before
    // at().
    if (self && self->destacado_ >= 0 && self->destacado_ < self->lista_.size())
      self->selecionar(self->lista_.at(self->destacado_).id);
  };
  campo_ = new AppSearchField(so, c);
  campo_->setObjectName(QStringLiteral("buscaModulo"));
  root->addWidget(campo_);
  // Focus stays in the field while the highlight moves, so the arrow keys have to be caught on
  // their way to it.
  campo_->input()->installEventFilter(this);

  vazio_ = new QLabel(c);
  vazio_->setObjectName(QStringLiteral("buscaModuloVazio"));
  vazio_->setAlignment(Qt::AlignCenter);
  rico(vazio_)->setText(QStringLiteral("<span style='font-family:\"%1\"; font-size:36px; color:#94A3B8;'>%2</span><br>"
                                       "<span style='color:#64748B;'>Nenhum módulo ou funcionalidade encontrado</span>")
                            .arg(MaterialIcons::family(), MaterialIcons::glyph(QStringLiteral("search_off"))));
  root->addWidget(vazio_);
  scroll_ = new QScrollArea(c);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setMinimumHeight(360);
  root->addWidget(scroll_, 1);

  // Escape goes through the focus trap; Enter is the search field's own
  new AppFocusTrap(this, AppAction([self] {
                     if (self) self->reject();
                   }));
  lista_ = destaques();
  redesenhar();
}

ModuleSearchModal* ModuleSearchModal::open(QWidget* context, std::function<void(const QString&)> onSelecionar) {
  auto* m = new ModuleSearchModal(context, std::move(onSelecionar));
  // The modal deletes itself on closing, so a caller that keeps the returned pointer must not use
  // it after that.
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
  m->campo_->input()->setFocus();
  return m;
}

void ModuleSearchModal::atualizar(const QString& texto) {
  lista_ = filtrar(texto);
  // The old index could lie past the end of the new list, and the first entry is the best match,
  // so Enter opens it.
  destacado_ = 0;
  redesenhar();
}

// Rebuilds the whole grid from lista_ and destacado_, showing either the scroll area or the
// "nothing found" label.
void ModuleSearchModal::redesenhar() {
  vazio_->setVisible(lista_.isEmpty());
  scroll_->setVisible(!lista_.isEmpty());
  auto* grade = new QWidget;
  auto* g = new QGridLayout(grade);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(10);
  QPointer<ModuleSearchModal> self(this);
  CardModulo* atual = nullptr;
  for (int i = 0; i < lista_.size(); ++i) {
    const QString id = lista_.at(i).id;
    auto* card = new CardModulo(
        lista_.at(i), i == destacado_,
        [self, id] {
          if (self) self->selecionar(id);
        },
        grade);
    if (i == destacado_) atual = card;
    // Two cards per row, filled left to right: index 5 lands in row 2, column 1.
    g->addWidget(card, i / 2, i % 2);
  }
  // The row below the last card takes the spare height, so a few results stay at the top. With 5
  // entries the cards fill rows 0 to 2 and row 3 stretches.
  g->setRowStretch(static_cast<int>((lista_.size() + 1) / 2), 1);
  // takeWidget hands ownership back, so the old grid has to be deleted here.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(grade);
  grade_ = grade;
  if (atual)
    QTimer::singleShot(0, scroll_, [s = QPointer<QScrollArea>(scroll_), atual = QPointer<QWidget>(atual)] {
      if (s && atual) s->ensureWidgetVisible(atual);
    });
}

void ModuleSearchModal::mover(int delta) {
  // Needs a non-empty list, as the upper bound would otherwise be -1, below the lower one;
  // eventFilter ensures that. The ends do not wrap: with 14 entries, Down from index 12 gives 14,
  // held at 13, and Up from 1 gives -1, held at 0.
  destacado_ = std::clamp(destacado_ + delta, 0, static_cast<int>(lista_.size()) - 1);
  redesenhar();
}

void ModuleSearchModal::selecionar(const QString& id) {
  // The callback is copied before accept() closes the modal, so running it afterwards does not
  // depend on the member. The modal is thus closed before the caller opens the chosen screen.
  auto cb = onSelecionar_;
  accept();
  if (cb) cb(id);
}

bool ModuleSearchModal::eventFilter(QObject* watched, QEvent* event) {
  if (campo_ && watched == campo_->input() && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Holding a key down moves the highlight one step only; the repeats, like every key while the
    // list is empty, go on to the base class.
    if (k->isAutoRepeat() || lista_.isEmpty()) return AppOverlayDialog::eventFilter(watched, event);
    switch (k->key()) {
      case Qt::Key_Down:
        // A step of two keeps the column, because the cards sit two to a row.
        mover(2);
        return true;
      case Qt::Key_Up:
        mover(-2);
        return true;
      case Qt::Key_Right:
        mover(1);
        return true;
      case Qt::Key_Left:
        mover(-1);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (destacado_ >= 0 && destacado_ < lista_.size()) selecionar(lista_.at(destacado_).id);
        // Returning true ends the key press here, so the field does not act on the same Enter
        // again.
        return true;
      default:
        break;
    }
  }
  return AppOverlayDialog::eventFilter(watched, event);
}
