/*
 * Builds the side menu from ModuleRegistry::navGroups() and the state that MainLayout holds: a
 * brand bar, a scrollable list of sections and a footer with the exit and version rows. The
 * constructor prepares only the frame, the scroll area and the width animation, so the menu stays
 * empty until rebuild() runs. rebuild() replaces the rows instead of updating them, and calls
 * grupo() for the widget of one group. Row clicks go back to MainLayout to navigate or to change
 * what is open, or end in negar(), so a changed selection, permission or open group shows up only
 * with the next rebuild(). One class serves both the fixed column, which can collapse, and the
 * drawer, which cannot.
 */
#include "screens/main_layout/main_sidebar.h"

#include "core/constants/app_version.h"
#include "core/icons/material_icons.h"
#include "core/utils/app_info.h"
#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/module_registry.h"
#include "services/update/system_update_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_elided_label.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// One clickable row of the sidebar.
class NavRow : public QFrame {
 public:
  // The object name matters beyond lookup: row styles are written as "QFrame#name", which keeps
  // the background off the icon and title inside. QLabel derives from QFrame, so a bare QFrame
  // rule would paint them too.
  NavRow(const QString& name, std::function<void()> onClick, QWidget* parent)
      : QFrame(parent), onClick_(std::move(onClick)) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release and only while the pointer is still over the row, so dragging out before
  // letting go cancels the click. Nothing may touch the row's state after onClick_(), since the
  // callback can lead to the row being replaced.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// Style sheet colour with the alpha given as a fraction from 0 to 1. For #2563EB and 0.12 the
// result is "rgba(37,99,235,0.12)".
QString tint(const QColor& c, double alpha) {
  QColor t = c;
  t.setAlphaF(alpha);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(t.red()).arg(t.green()).arg(t.blue()).arg(alpha);
}

QLabel* icone(const QString& glyph, int px, const QString& color, QWidget* parent) {
  auto* l = new QLabel(MaterialIcons::glyph(glyph), parent);
  // The size goes in through the font and not the style sheet, because the glyph must be drawn
  // with the icon font itself. The transparent background lets the row's tint show behind it.
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(color));
  return l;
}

QLabel* textoSidebar(const QString& t, const QString& color, int px, bool bold, QWidget* parent) {
  // long titles give way to the column's width instead of widening the list, with an ellipsis
  auto* l = new AppElidedLabel(t, parent);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  l->setMinimumWidth(1);
  // The third placeholder is the optional weight and becomes empty for normal text, so 11 px bold
  // in #94A3B8 gives "color:#94A3B8; font-size:11px; font-weight:bold; background:transparent;".
  l->setStyleSheet(QStringLiteral("color:%1; font-size:%2px; %3 background:transparent;")
                       .arg(color)
                       .arg(px)
                       .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
  return l;
}

// The title of an entry of the menu: whole at the column's width, on two lines where one is too
// narrow for it ("Estornos e cancelamentos" at 1366), never cut.
QLabel* tituloDaEntrada(const QString& t, const QString& color, int px, bool bold, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setObjectName(QStringLiteral("navTitulo"));
  // Plain text keeps a title holding characters such as < or & from being read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  // With the width hint ignored, the label takes whatever the row's stretch leaves, and word wrap
  // turns a lack of width into extra height.
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  l->setMinimumWidth(1);
  l->setStyleSheet(QStringLiteral("color:%1; font-size:%2px; %3 background:transparent;")
                       .arg(color)
                       .arg(px)
                       .arg(bold ? QStringLiteral("font-weight:bold;") : QString()));
  return l;
}

// Text and icon colour of entries that are neither current nor denied.
const char* kCinza = "#334155";

}  // namespace

// All three values go into one arg() call, which replaces them in a single pass, so a user name
// that contains "%2" is left as it is. With nome "ana", titulo "Vendas" and curta false the text
// reads: O usuário "ana" não possui permissão para acessar o módulo "Vendas". With curta true the
// words "o módulo" drop out.
QString MainSidebar::mensagemNegado(const QString& nome, const QString& titulo, bool curta) {
  return QStringLiteral("O usuário \"%1\" %2 \"%3\".")
      .arg(nome,
           curta ? QStringLiteral("não possui permissão para acessar")
                 : QStringLiteral("não possui permissão para acessar o módulo"),
           titulo);
}

MainSidebar::MainSidebar(MainLayout* layout, bool inDrawer, QWidget* parent)
    : QWidget(parent), layout_(layout), inDrawer_(inDrawer) {
  setObjectName(inDrawer ? QStringLiteral("sidebarDrawer") : QStringLiteral("sidebar"));
  // A QWidget subclass does not paint its style sheet background or border without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(inDrawer ? QStringLiteral("QWidget#sidebarDrawer { background:#FFFFFF; }")
                         : QStringLiteral("QWidget#sidebar { background:#FFFFFF; border-right:1px solid #E2E8F0; }"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("sidebarLista"));
  // The list follows the viewport's width, which the wrapping and eliding titles depend on. With
  // the horizontal bar off, there is no sideways scrolling to reach anything wider.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background:transparent; }"));
  // The drawer gets neither an animation nor a fixed width. anim_ may therefore be used only
  // behind a check of inDrawer_, as rebuild() does.
  if (!inDrawer) {
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(180);
    anim_->setEasingCurve(QEasingCurve::InOutCubic);
    // A fixed width at every step makes the surrounding layout move along with the sidebar during
    // the 180 ms.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedWidth(v.toInt()); });
    // Holds the width being aimed for, not the one on screen. Starting it at the expanded 240
    // means a first rebuild() in expanded state triggers no animation.
    larguraAtual_ = 240;
    setFixedWidth(240);
  }
}

// The drawer counts as expanded even while the layout's collapsed flag is set.
bool MainSidebar::collapsed() const { return !inDrawer_ && layout_->sidebarRecolhida(); }

// Shown over the whole layout, not just over the sidebar. curta selects the shorter wording used
// for third-level entries.
void MainSidebar::negar(const QString& titulo, bool curta) {
  showBlurredPopup(layout_, mensagemNegado(layout_->access().nomeParaMensagem(), titulo, curta),
                   QStringLiteral("Acesso Restrito"), PopupType::warning);
}

void MainSidebar::rebuild() {
  const bool recolhida = collapsed();
  if (!inDrawer_) {
    const int alvo = recolhida ? 64 : 240;
    // Compared with the target and not with width(), so a rebuild() in the middle of the animation
    // lets it run on instead of restarting it.
    if (alvo != larguraAtual_) {
      anim_->stop();
      // Starting from the present width avoids a jump when the direction changes halfway:
      // expanding again at 150 px runs from 150 to 240, not from 64.
      anim_->setStartValue(width());
      anim_->setEndValue(alvo);
      larguraAtual_ = alvo;
      anim_->start();
    }
  }
  // Read before the list is replaced and put back after the new one is in place, so opening a
  // group far down does not throw the user back to the top.
  const int scrollPos = scroll_->verticalScrollBar()->value();
  // rows may be rebuilt from their own click: old parts go later
  if (brand_) {
    root_->removeWidget(brand_);
    // deleteLater() waits for the event loop, so without hide() the old bar would stay visible
    // beside the new one until then.
    brand_->hide();
    brand_->deleteLater();
  }
  if (footer_) {
    root_->removeWidget(footer_);
    footer_->hide();
    footer_->deleteLater();
  }
  // The scroll area itself is kept. It leaves the layout only so that brand, list and footer can
  // be added again in that order.
  root_->removeWidget(scroll_);
  const QColor primaria = layout_->corPrimaria();
  // Click callbacks hold this guarded pointer, which turns null once the layout is destroyed, and
  // test it before use.
  QPointer<MainLayout> lay(layout_);

  // brand bar
  brand_ = new QWidget(this);
  brand_->setFixedHeight(62);
  auto* bl = new QHBoxLayout(brand_);
  bl->setContentsMargins(recolhida ? 0 : 16, 0, 8, 0);
  const QDir base(QCoreApplication::applicationDirPath());
  if (recolhida) {
    QPixmap pix(base.filePath(QStringLiteral("assets/images/sistema/balcora_icone.png")));
    // When the image cannot be loaded from the folder beside the executable, a cart glyph takes
    // its place; the expanded bar falls back to the product name as text.
    QLabel* l = pix.isNull() ? icone(QStringLiteral("shopping_cart"), 26, primaria.name(), brand_) : new QLabel(brand_);
    if (!pix.isNull()) l->setPixmap(pix.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    bl->addWidget(l, 1, Qt::AlignCenter);
  } else {
    QPixmap pix(base.filePath(QStringLiteral("assets/images/sistema/balcora_logo_2.png")));
    QLabel* l = pix.isNull() ? textoSidebar(AppInfo::productName(), QStringLiteral("#0F172A"), 20, true, brand_)
                             : new QLabel(brand_);
    if (!pix.isNull()) l->setPixmap(pix.scaledToHeight(32, Qt::SmoothTransformation));
    l->setObjectName(QStringLiteral("sidebarMarca"));
    // textoSidebar() leaves its label with an ignored width hint, which would let the stretch next
    // to it squeeze the product name. Preferred makes it ask for its text width again.
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bl->addWidget(l);
    bl->addStretch();
    // Only the expanded fixed column has this button. From the collapsed state, the way back
    // inside this menu is a click on a group with sub-items, see grupo().
    if (!inDrawer_) {
      auto* rec = new AppIconButton(
          QStringLiteral("chevron_left"), QStringLiteral("Recolher/Expandir menu"),
          [lay] {
            if (lay) lay->setSidebarRecolhida(!lay->sidebarRecolhida());
          },
          AppButtonSize::small, AppButtonEmphasis::ghost, brand_);
      rec->setObjectName(QStringLiteral("sidebarRecolher"));
      bl->addWidget(rec);
    }
  }
  root_->addWidget(brand_);

  // the list
  auto* lista = new QWidget;
  lista->setObjectName(QStringLiteral("sidebarConteudo"));
  lista->setStyleSheet(
      QStringLiteral("QWidget#sidebarConteudo { background:transparent; border-top:1px solid #E2E8F0; }"));
  auto* ll = new QVBoxLayout(lista);
  ll->setContentsMargins(recolhida ? 8 : 10, 8, recolhida ? 8 : 10, 8);
  ll->setSpacing(2);
  struct Secao {
    const char* valor;
    QString titulo;
  };
  // valor is the key compared with NavGroup::section and also forms the object name; titulo is the
  // accented text on screen. The order here is the order of the menu.
  const QList<Secao> secoes = {{"PRINCIPAL", QStringLiteral("PRINCIPAL")},
                               {"RESTAURANTE", QStringLiteral("RESTAURANTE")},
                               {"GESTAO", QStringLiteral("GESTÃO")},
                               {"ADMINISTRACAO", QStringLiteral("ADMINISTRAÇÃO")}};
  for (const Secao& s : secoes) {
    // Skips the heading together with its groups when restaurant mode is off.
    if (QLatin1String(s.valor) == QLatin1String("RESTAURANTE") && !layout_->restauranteModo()) continue;
    if (recolhida) {
      auto* div = new QFrame(lista);
      div->setFixedHeight(1);
      div->setStyleSheet(QStringLiteral("background:#E2E8F0; margin:6px 4px;"));
      ll->addWidget(div);
    } else {
      auto* h = textoSidebar(s.titulo, QStringLiteral("#94A3B8"), 11, true, lista);
      h->setObjectName(QStringLiteral("sidebarSecao_") + QLatin1String(s.valor));
      h->setContentsMargins(10, 10, 0, 4);
      ll->addWidget(h);
    }
    // Groups keep the registry's order inside their section. A group whose section matches none of
    // the keys above does not appear. grupo() returns a widget without a parent, and addWidget()
    // gives it one.
    for (const NavGroup& g : ModuleRegistry::navGroups())
      if (g.section == QLatin1String(s.valor)) ll->addWidget(grupo(g, recolhida));
  }
  ll->addStretch();
  // The old list must be taken out before setWidget(), which would otherwise delete it at once,
  // possibly along with the row whose click is still running. Once taken, it is ours to delete.
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  scroll_->setWidget(lista);
  root_->addWidget(scroll_, 1);
  scroll_->verticalScrollBar()->setValue(scrollPos);

  // exit and version entries
  footer_ = new QWidget(this);
  footer_->setStyleSheet(QStringLiteral("background:transparent;"));
  auto* fl = new QVBoxLayout(footer_);
  fl->setContentsMargins(recolhida ? 8 : 10, 6, recolhida ? 8 : 10, 10);
  fl->setSpacing(2);
  // A local copy lets the callback capture the flag by value instead of reaching through this.
  const bool inDrawer = inDrawer_;
  auto* sair = new NavRow(
      QStringLiteral("sidebarSair"),
      [lay, inDrawer] {
        if (!lay) return;
        // The drawer closes first, so it does not stay open over the user switch.
        if (inDrawer && lay->drawerAberto()) lay->fecharDrawer();
        lay->mostrarTrocaUsuario();
      },
      footer_);
  auto* sl = new QHBoxLayout(sair);
  sl->setContentsMargins(10, 8, 10, 8);
  sl->addWidget(icone(QStringLiteral("logout"), 20, QStringLiteral("#DC2626"), sair), 0,
                recolhida ? Qt::AlignCenter : Qt::AlignLeft);
  if (!recolhida)
    sl->addWidget(textoSidebar(QStringLiteral("Sair do sistema"), QStringLiteral("#DC2626"), 14, false, sair), 1);
  fl->addWidget(sair);

  // Read once per rebuild(); an update found later changes the icon and colour of this row only
  // when the menu is built again.
  const bool temAtualizacao = SystemUpdateService::instance().updateAvailable();
  const QString corVersao = temAtualizacao ? primaria.name() : QStringLiteral("#94A3B8");
  auto* versao = new NavRow(
      QStringLiteral("sidebarVersao"),
      [lay] {
        if (lay) lay->navegarPara(QStringLiteral("conf_atualizacoes"));
      },
      footer_);
  const QString nomeVersao = AppInfo::productName() + QStringLiteral(" v") + AppVersion::version();
  versao->setToolTip(QStringLiteral("%1 (Build %2)\nClique para gerenciar atualizações")
                         .arg(nomeVersao)
                         .arg(AppVersion::kBuildNumber));
  auto* vl = new QHBoxLayout(versao);
  vl->setContentsMargins(10, 6, 10, 6);
  vl->addWidget(
      icone(temAtualizacao ? QStringLiteral("system_update") : QStringLiteral("verified"), 18, corVersao, versao), 0,
      recolhida ? Qt::AlignCenter : Qt::AlignLeft);
  if (!recolhida) vl->addWidget(textoSidebar(nomeVersao, corVersao, 12, false, versao), 1);
  fl->addWidget(versao);
  root_->addWidget(footer_);
}

// Returns one of three shapes: a lone icon when collapsed, a header that opens and closes when
// there are sub-items, or a row that navigates directly. Permissions and selection are evaluated
// here, and the callbacks capture the results by value, so they answer with the state of the last
// build.
QWidget* MainSidebar::grupo(const NavGroup& g, bool recolhida) {
  const QColor p = layout_->corPrimaria();
  const QString pn = p.name();
  const ModuleAccess& acc = layout_->access();
  const bool somentePdv = acc.somentePdv();
  const QString atual = layout_->itemSelecionado();
  QPointer<MainLayout> lay(layout_);
  MainSidebar* self = this;

  // An entry counts as reachable through its own resource or that of any child. In PDV-only mode
  // no sub-entry is reachable, whatever the permissions say.
  auto itemAcessivel = [&](const NavSubItem& it) {
    if (somentePdv) return false;
    if (acc.podeAcessar(it.resource)) return true;
    for (const NavSubItem& ch : it.children)
      if (acc.podeAcessar(ch.resource)) return true;
    return false;
  };
  // Consulted only by rows that navigate to the group's own id. A header with sub-items opens
  // regardless, and each entry below it makes its own check. In PDV-only mode just the groups
  // "pdv" and "vendas" pass.
  bool grupoAcessivel;
  if (somentePdv) {
    grupoAcessivel = g.id == QLatin1String("pdv") || g.id == QLatin1String("vendas");
  } else {
    grupoAcessivel = acc.podeAcessar(g.resource);
    for (const NavSubItem& it : g.subItems) grupoAcessivel = grupoAcessivel || acc.podeAcessar(it.resource);
  }
  // True when the current screen is this group or lies up to two levels below it, so a closed
  // group can still show where the user is.
  bool contemAtual = !g.hasSubItems() && g.id == atual;
  for (const NavSubItem& it : g.subItems) {
    if (it.id == atual) contemAtual = true;
    for (const NavSubItem& ch : it.children)
      if (ch.id == atual) contemAtual = true;
  }

  auto* box = new QWidget;
  auto* bl = new QVBoxLayout(box);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(2);
  // Copies for the callbacks, which run long after this call, when the reference g may no longer
  // be valid.
  const QString gid = g.id;
  const QString gtitle = g.title;

  if (recolhida) {
    const bool temItens = g.hasSubItems();
    auto* row = new NavRow(
        QStringLiteral("navGrupo_") + g.id,
        [lay, self, gid, gtitle, temItens, grupoAcessivel] {
          if (!lay) return;
          if (temItens) {
            // alternarGrupo() flips the state, so calling it for a group that is already open
            // would close it just as the sidebar expands to show its entries.
            if (!lay->gruposExpandidos().contains(gid)) lay->alternarGrupo(gid);
            lay->setSidebarRecolhida(false);
          } else if (grupoAcessivel) {
            lay->navegarPara(gid);
          } else {
            self->negar(gtitle, false);
          }
        },
        box);
    row->setFixedSize(44, 40);
    // The tooltip replaces the title, which has no room in the 44 px row.
    row->setToolTip(g.title);
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background:%2; border-radius:10px; }")
                           .arg(row->objectName(), contemAtual ? tint(p, 0.12) : QStringLiteral("transparent")));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(icone(g.icon, 20, contemAtual ? pn : QString::fromLatin1(kCinza), row), 0, Qt::AlignCenter);
    bl->addWidget(row, 0, Qt::AlignHCenter);
    return box;
  }

  const bool aberto = layout_->gruposExpandidos().contains(g.id);
  if (g.hasSubItems()) {
    auto* row = new NavRow(
        QStringLiteral("navGrupo_") + g.id,
        [lay, gid] {
          if (lay) lay->alternarGrupo(gid);
        },
        box);
    // The tint marks the header only while the group is closed; once open, the row of the current
    // entry carries it. The coloured icon and bold title stay in both cases.
    const bool destaque = contemAtual && !aberto;
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background:%2; border-radius:8px; }")
                           .arg(row->objectName(), destaque ? tint(p, 0.10) : QStringLiteral("transparent")));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(10, 8, 8, 8);
    rl->setSpacing(10);
    rl->addWidget(icone(g.icon, 20, contemAtual ? pn : QString::fromLatin1(kCinza), row));
    rl->addWidget(tituloDaEntrada(g.title, destaque ? pn : QString::fromLatin1(kCinza), 14, contemAtual, row), 1);
    rl->addWidget(icone(aberto ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), 18,
                        QStringLiteral("#94A3B8"), row));
    bl->addWidget(row);
  } else {
    const bool corrente = g.id == atual;
    auto* row = new NavRow(
        QStringLiteral("navGrupo_") + g.id,
        [lay, self, gid, gtitle, grupoAcessivel] {
          if (!lay) return;
          if (grupoAcessivel)
            lay->navegarPara(gid);
          else
            self->negar(gtitle, false);
        },
        box);
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background:%2; border-radius:8px; }")
                           .arg(row->objectName(), corrente ? tint(p, 0.10) : QStringLiteral("transparent")));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(10, 8, 8, 8);
    rl->setSpacing(10);
    rl->addWidget(icone(g.icon, 20, corrente ? pn : QString::fromLatin1(kCinza), row));
    auto* titulo = textoSidebar(g.title, corrente ? pn : QString::fromLatin1(kCinza), 14, corrente, row);
    titulo->setObjectName(QStringLiteral("navTitulo"));
    // Maximum stops the title from growing past its text, so the padlock sits right behind it and
    // the stretch takes the remaining space.
    titulo->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    rl->addWidget(titulo);
    // Denied rows stay visible and clickable. The padlock announces the refusal, and the click
    // explains it through negar().
    if (!grupoAcessivel) {
      auto* lock = icone(QStringLiteral("lock"), 14, QStringLiteral("#94A3B8"), row);
      lock->setObjectName(QStringLiteral("navCadeado"));
      rl->addWidget(lock);
    }
    rl->addStretch();
    bl->addWidget(row);
  }
  // Entries of a closed group are not created at all, rather than created and hidden.
  if (!g.hasSubItems() || !aberto) return box;

  const bool cte = layout_->emiteCte();
  const bool nfse = layout_->emiteNfse();
  for (const NavSubItem& it : g.subItems) {
    // These two entries depend on what the layout reports as issued documents, and are left out
    // entirely when it is off, even for a user with permission.
    if (it.id == QLatin1String("fiscal_cte_57_gestao") && !cte) continue;
    if (it.id == QLatin1String("fiscal_nfse_gestao") && !nfse) continue;
    const bool acessivel = itemAcessivel(it);
    const QString iid = it.id;
    const QString ititle = it.title;
    if (it.hasChildren()) {
      bool contem = false;
      for (const NavSubItem& ch : it.children) contem = contem || ch.id == atual;
      const bool destaque = contem || it.id == atual;
      // An entry holding the current screen is drawn open whatever its stored state, so the
      // selected row cannot disappear. The stored state counts again once the user navigates
      // elsewhere.
      const bool itemAberto = layout_->subItensExpandidos().contains(it.id) || contem;
      // First child the user may open, in menu order: with A denied and B and C allowed it is B.
      // It stays empty when every child is denied or in PDV-only mode.
      QString primeiroFilho;
      for (const NavSubItem& ch : it.children)
        if (!somentePdv && acc.podeAcessar(ch.resource)) {
          primeiroFilho = ch.id;
          break;
        }
      auto* row = new NavRow(
          QStringLiteral("navItem_") + it.id,
          [lay, iid, contem, primeiroFilho] {
            if (!lay) return;
            // Toggling can lead to a rebuild() that replaces this very row. Reading the captures
            // afterwards still works because old rows are deleted later, from the event loop. The
            // second step opens the first permitted child, unless the current screen is already
            // inside; with no permitted child the click only toggles.
            lay->alternarSubItem(iid);
            if (!contem && !primeiroFilho.isEmpty()) lay->navegarPara(primeiroFilho);
          },
          box);
      row->setStyleSheet(QStringLiteral("QFrame#%1 { background:%2; border-radius:8px; }")
                             .arg(row->objectName(), destaque ? tint(p, 0.08) : QStringLiteral("transparent")));
      auto* rl = new QHBoxLayout(row);
      // The left margin shows the depth: 10 px for groups, 28 for their entries and 48 for
      // children.
      rl->setContentsMargins(28, 6, 8, 6);
      rl->setSpacing(8);
      rl->addWidget(icone(it.icon, 18, destaque ? pn : QString::fromLatin1(kCinza), row));
      rl->addWidget(tituloDaEntrada(it.title, destaque ? pn : QString::fromLatin1(kCinza), 13, destaque, row), 1);
      rl->addWidget(icone(itemAberto ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), 16,
                          QStringLiteral("#94A3B8"), row));
      bl->addWidget(row);
      if (!itemAberto) continue;
      for (const NavSubItem& ch : it.children) {
        // Each child is judged by its own resource alone; permission for the parent entry does not
        // carry over.
        const bool ok = !somentePdv && acc.podeAcessar(ch.resource);
        const bool cur = ch.id == atual;
        const QString cid = ch.id;
        const QString ctitle = ch.title;
        auto* crow = new NavRow(
            QStringLiteral("navItem_") + ch.id,
            [lay, self, cid, ctitle, ok] {
              if (!lay) return;
              if (ok)
                lay->navegarPara(cid);
              else
                self->negar(ctitle, true);
            },
            box);
        crow->setStyleSheet(QStringLiteral("QFrame#%1 { background:%2; border-radius:8px; }")
                                .arg(crow->objectName(), cur ? tint(p, 0.10) : QStringLiteral("transparent")));
        auto* cl = new QHBoxLayout(crow);
        cl->setContentsMargins(48, 5, 8, 5);
        cl->setSpacing(8);
        // Being current wins over being denied: the current child takes the primary colour, a
        // permitted one the normal grey, a denied one the pale grey with a padlock.
        const QString cor = cur ? pn : (ok ? QString::fromLatin1(kCinza) : QStringLiteral("#CBD5E1"));
        cl->addWidget(icone(ch.icon, 16, cor, crow));
        cl->addWidget(tituloDaEntrada(ch.title, cor, 12, cur, crow), 1);
        if (!ok) cl->addWidget(icone(QStringLiteral("lock"), 12, QStringLiteral("#CBD5E1"), crow));
        bl->addWidget(crow);
      }
      // Entries with children are finished here; what follows builds only plain entries.
      continue;
    }
    const bool cur = it.id == atual;
    auto* row = new NavRow(
        QStringLiteral("navItem_") + it.id,
        [lay, self, iid, ititle, acessivel] {
          if (!lay) return;
          if (acessivel)
            lay->navegarPara(iid);
          else
            self->negar(ititle, false);
        },
        box);
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background:%2; border-radius:8px; }")
                           .arg(row->objectName(), cur ? tint(p, 0.10) : QStringLiteral("transparent")));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(28, 6, 8, 6);
    rl->setSpacing(8);
    // Same precedence as for children: current first, then permitted, then denied.
    const QString cor = cur ? pn : (acessivel ? QString::fromLatin1(kCinza) : QStringLiteral("#CBD5E1"));
    rl->addWidget(icone(it.icon, 18, cor, row));
    rl->addWidget(tituloDaEntrada(it.title, cor, 13, cur, row), 1);
    if (!acessivel) {
      auto* lock = icone(QStringLiteral("lock"), 12, QStringLiteral("#CBD5E1"), row);
      lock->setObjectName(QStringLiteral("navCadeado"));
      rl->addWidget(lock);
    }
    bl->addWidget(row);
  }
  return box;
}
