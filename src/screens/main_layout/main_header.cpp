/*
 * Builds the bar above the modules: company and store pickers, shortcuts, notification bell,
 * version button and user menu. Its content is not updated piece by piece; a rebuild reads the
 * current state from the layout, its registry and the update service, and replaces the whole inner
 * widget. A change in that state therefore shows only after the next rebuild. Most clicks are
 * passed on to the layout, while switching store or company first looks at the open sale and the
 * cash register. Handlers that run later hold QPointers, because header and layout can be gone by
 * then.
 */
#include "screens/main_layout/main_header.h"
#include "core/widgets/rotulos_texto_simples.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_version.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/app_info.h"
#include "core/utils/document_formatter.h"
#include "core/utils/iniciais.h"
#include "core/utils/plural.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/shell_holder_roles.h"
#include "providers/usuario_provider.h"
#include "screens/login/login_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/main_layout/modulo_indisponivel_page.h"
#include "screens/usuarios/meu_perfil_screen.h"
#include "services/session/session_manager_service.h"
#include "services/update/system_update_service.h"
#include "widgets/button/app_button.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The icon is a character of the icon font, shown as button text. The style sheet sets no font on
// purpose of this: a font rule there would override setFont() and the glyph would no longer be
// drawn from that font.
QToolButton* botaoIcone(const QString& glyph, const QString& tooltip, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(MaterialIcons::glyph(glyph));
  b->setFont(MaterialIcons::font(22));
  b->setToolTip(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(38, 38);
  b->setStyleSheet(
      QStringLiteral("QToolButton { color:#475569; background:transparent; border:none; border-radius:8px; }"
                     "QToolButton:hover { background:#F1F5F9; }"));
  return b;
}

// max is a width in pixels measured with the widget's font at the time of the call, not a number
// of characters.
QString elide(QWidget* w, const QString& t, int max) { return w->fontMetrics().elidedText(t, Qt::ElideRight, max); }

const QString kMenuStyle = QStringLiteral(
    "QMenu { background:#FFFFFF; border:1px solid #E2E8F0; border-radius:8px; padding:6px; }"
    "QMenu::item { padding:8px 18px; color:#0F172A; border-radius:6px; }"
    "QMenu::item:selected { background:#F1F5F9; }"
    "QMenu::item:disabled { color:#0F172A; }");

}  // namespace

// Empty means that rebuild() creates no badge. 99 is shown as it is, 100 and above become "99+",
// which keeps the badge small.
QString MainHeader::badgeTexto(int n) {
  if (n <= 0) return {};
  return n > 99 ? QStringLiteral("99+") : QString::number(n);
}

QString MainHeader::bellTooltip(int n) {
  return n <= 0 ? QStringLiteral("Notificações")
                : Plural::contagem(n, QStringLiteral("notificação não lida"), QStringLiteral("notificações não lidas"));
}

// Leaves the row empty; the content comes with the first rebuild(). A plain QWidget subclass
// paints a style sheet background only with WA_StyledBackground, and the #mainHeader selector
// keeps that background and border off the child widgets.
MainHeader::MainHeader(MainLayout* layout, QWidget* parent) : QWidget(parent), layout_(layout) {
  setObjectName(QStringLiteral("mainHeader"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#mainHeader { background:#FFFFFF; border-bottom:1px solid #E2E8F0; }"));
  setFixedHeight(52);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(0, 0, 0, 0);
}

QString MainHeader::nomeExibicao() const {
  const auto u = layout_->access().usuarioAtual();
  // nobody logged in (a terminal just paired, every module locked): said plainly, never an administrator
  if (!u) return QStringLiteral("Nenhum usuário");
  // Only a logged-in user whose name is empty gets this label.
  return u->nome.isEmpty() ? QStringLiteral("Administrador") : u->nome;
}

// Without a registry or a PDV holder there is no cart to lose, so the answer is false.
// caixaAberto() treats a missing holder the same way.
bool MainHeader::vendaEmAndamento() const {
  auto* pdv = layout_->registry() ? layout_->registry()->as<CarrinhoPdv>(HolderId::pdv) : nullptr;
  return pdv && !pdv->carrinhoVazio();
}

bool MainHeader::caixaAberto() const {
  auto* cx = layout_->registry() ? layout_->registry()->as<EstadoDoCaixa>(HolderId::caixa) : nullptr;
  return cx && cx->isCaixaAberto();
}

// Tells the notification counter which company and user it works for, but only when that pair
// differs from the last one. This matters because each rebuild() calls it. With nobody logged in
// it does nothing and keeps the last pair.
void MainHeader::sincronizarNotificacoes() {
  const auto u = layout_->access().usuarioAtual();
  if (!u) return;
  auto* cfg = layout_->registry()
                  ? qobject_cast<ConfiguracaoProvider*>(layout_->registry()->get(HolderId::configuracao))
                  : nullptr;
  // The company key comes from the first source that is not empty: the user's company, then the
  // configured CNPJ/CPF, then a fixed default. The key is therefore never empty.
  QString empresa = u->empresaId.value_or(QString());
  if (empresa.isEmpty() && cfg) empresa = cfg->cnpjCpf();
  if (empresa.isEmpty()) empresa = QStringLiteral("empresa-padrao");
  if (u->id == layout_->ultimoUsuarioNotificacoes && empresa == layout_->ultimaEmpresaNotificacoes) return;
  // The pair is stored before the deferred call runs, so a second rebuild in the same turn of the
  // event loop does not queue the same work again. It lives in the layout, not in this widget.
  layout_->ultimoUsuarioNotificacoes = u->id;
  layout_->ultimaEmpresaNotificacoes = empresa;
  QPointer<MainLayout> lay(layout_);
  const auto filial = u->filialId;
  const QString uid = u->id;
  // Deferred to the event loop so that whatever the counter sets off does not run in the middle of
  // rebuild(). The user's values are captured as copies, while registry and terminal id are read
  // when the call runs.
  QTimer::singleShot(0, layout_, [lay, empresa, filial, uid] {
    if (!lay || !lay->registry()) return;
    if (auto* n = lay->registry()->as<ContadorDeNotificacoes>(HolderId::notificacao))
      n->sincronizarContexto(empresa, filial, lay->terminalAtualId(), uid);
  });
}

// Synchronises the notifications, drops the old content and creates everything again for the
// present width and state. desktop selects between the drawer button and the company and store
// pickers; the rest of the bar appears in both forms.
void MainHeader::rebuild(bool desktop) {
  sincronizarNotificacoes();
  if (inner_) {
    // The old content is taken out and hidden first, so that it is not seen beside the new one
    // before the event loop deletes it. An immediate delete could destroy a button whose own click
    // led to this rebuild.
    row_->removeWidget(inner_);
    inner_->hide();
    inner_->deleteLater();
  }
  inner_ = new QWidget(this);
  row_->addWidget(inner_);
  auto* h = new QHBoxLayout(inner_);
  h->setContentsMargins(16, 0, 16, 0);
  h->setSpacing(6);
  // A width of 0 counts as 1200, the roomy form. The narrow form includes the compact one: at 1000
  // neither flag is set, at 800 only compacto, at 700 both. The company name then gets 180, 140 or
  // 110 pixels.
  const int largura = width() > 0 ? width() : 1200;
  const bool compacto = largura < 920;
  const bool estreito = largura < 760;
  const QColor primaria = layout_->corPrimaria();
  QPointer<MainLayout> lay(layout_);
  QPointer<MainHeader> self(this);
  auto* registry = layout_->registry();
  auto* cfg = registry ? qobject_cast<ConfiguracaoProvider*>(registry->get(HolderId::configuracao)) : nullptr;

  if (!desktop) {
    auto* menu = botaoIcone(QStringLiteral("menu"), QStringLiteral("Menu"), QStringLiteral("headerMenu"), inner_);
    connect(menu, &QToolButton::clicked, layout_, &MainLayout::abrirDrawer);
    h->addWidget(menu);
  } else {
    const QString nomeEmpresa = cfg && !cfg->nomeEstabelecimento().isEmpty()
                                    ? cfg->nomeEstabelecimento()
                                    : QStringLiteral("Empresa não configurada");
    auto* emp = new QToolButton(inner_);
    emp->setObjectName(QStringLiteral("headerEmpresa"));
    emp->setToolTip(QStringLiteral("Empresa ativa"));
    emp->setPopupMode(QToolButton::InstantPopup);
    emp->setCursor(Qt::PointingHandCursor);
    const int max = estreito ? 110 : (compacto ? 140 : 180);
    emp->setText((estreito ? QString() : QStringLiteral("Empresa:  ")) + elide(emp, nomeEmpresa, max) +
                 QStringLiteral("  ▾"));
    emp->setStyleSheet(
        QStringLiteral("QToolButton { color:#0F172A; font-size:13px; font-weight:600; border:none; "
                       "background:transparent; padding:6px; } QToolButton::menu-indicator { image:none; }"));
    // QToolButton::setMenu() does not take ownership, so the button is made the menu's parent;
    // both are then destroyed with inner_ at the next rebuild.
    auto* m = new QMenu(emp);
    m->setStyleSheet(kMenuStyle);
    // The heading is rich text, so the company name is escaped; a name such as "A & B <Sul>" would
    // otherwise be read as markup.
    QString cab = QStringLiteral("<b>%1</b>").arg(nomeEmpresa.toHtmlEscaped());
    if (cfg && !cfg->cnpjCpf().isEmpty())
      cab += QStringLiteral("<br><span style='color:#64748B'>CNPJ %1 · empresa padrão deste terminal</span>")
                 .arg(DocumentFormatter::formatCpfCnpj(cfg->cnpjCpf()));
    auto* cabLabel = rico(new QLabel(cab));
    cabLabel->setContentsMargins(12, 6, 12, 6);
    // The widget action carries the label into the menu and owns it from setDefaultWidget() on. It
    // is disabled because it is a heading, not a choice.
    auto* wa = new QWidgetAction(m);
    wa->setDefaultWidget(cabLabel);
    wa->setEnabled(false);
    m->addAction(wa);
    m->addSeparator();
    auto* trocar = m->addAction(QStringLiteral("Trocar de empresa…"));
    trocar->setData(QStringLiteral("trocar_empresa"));
    connect(trocar, &QAction::triggered, this, [self] {
      if (self) self->trocarEmpresa();
    });
    emp->setMenu(m);
    h->addWidget(emp);

    // The store picker appears only if the holder exists and reports more than one store.
    auto* lojas = registry ? registry->as<LojasDisponiveis>(HolderId::filial) : nullptr;
    if (lojas && lojas->isMultiLoja()) {
      h->addSpacing(14);
      const auto atual = lojas->lojaAtual();
      auto* lb = new QToolButton(inner_);
      lb->setObjectName(QStringLiteral("headerLoja"));
      lb->setToolTip(QStringLiteral("Trocar loja ativa"));
      lb->setPopupMode(QToolButton::InstantPopup);
      lb->setCursor(Qt::PointingHandCursor);
      lb->setText((estreito ? QString() : QStringLiteral("Loja atual:  ")) +
                  elide(lb, atual ? atual->nome : QStringLiteral("Loja Principal"), compacto ? 95 : 140) +
                  QStringLiteral("  ▾"));
      lb->setStyleSheet(emp->styleSheet());
      auto* lm = new QMenu(lb);
      lm->setStyleSheet(kMenuStyle);
      for (const LojaDoUsuario& l : lojas->lojas()) {
        QString t = l.nome + (l.isMatriz ? QStringLiteral("  [Matriz]") : QString());
        auto* a =
            lm->addAction(MaterialIcons::glyph(l.isMatriz ? QStringLiteral("business") : QStringLiteral("store")) +
                          QStringLiteral("  ") + t);
        a->setData(l.id);
        // The active store is marked in bold. With no active store, no entry is marked and the
        // button reads "Loja Principal".
        if (atual && atual->id == l.id) {
          QFont f = a->font();
          f.setBold(true);
          a->setFont(f);
        }
        // The store is captured by value, as the loop reference is no longer valid when the user
        // clicks.
        connect(a, &QAction::triggered, this, [self, l] {
          if (self) self->trocarLoja(l);
        });
      }
      lb->setMenu(lm);
      h->addWidget(lb);
    }
  }
  // The stretch takes up the free space and so pushes everything added after it to the right edge.
  h->addStretch(1);

  // Made without a parent; adding it to the layout below hands it to inner_, so it is replaced
  // along with the rest.
  auto* pdv = AppButton::secondary(QStringLiteral("PDV"), [lay] {
    if (lay) lay->navegarPara(QStringLiteral("pdv"));
  });
  pdv->setObjectName(QStringLiteral("headerPdv"));
  pdv->setIconName(QStringLiteral("point_of_sale"));
  pdv->setButtonSize(AppButtonSize::small);
  h->addWidget(pdv);

  auto* busca = new QToolButton(inner_);
  busca->setObjectName(QStringLiteral("headerBusca"));
  busca->setCursor(Qt::PointingHandCursor);
  busca->setFixedHeight(36);
  busca->setFixedWidth(!desktop ? 110 : (estreito ? 120 : (compacto ? 150 : 200)));
  // The shortcut is written out only where there is room for it. On a desktop width of 700 the
  // button is 120 pixels wide and the hint is cut to 98; from 920 on it is 200 wide and shows the
  // full text with Ctrl K.
  const bool tecla = desktop && !estreito;
  const QString dica = QStringLiteral("Buscar no módulo...");
  busca->setText(tecla ? dica + QStringLiteral("   Ctrl K") : elide(busca, dica, busca->width() - 22));
  busca->setToolTip(dica);
  busca->setProperty("comTecla", tecla);
  busca->setStyleSheet(
      QStringLiteral("QToolButton { color:#64748B; background:#F8FAFC; border:1px solid #E2E8F0; "
                     "border-radius:8px; font-size:12px; text-align:left; padding-left:10px; }"));
  connect(busca, &QToolButton::clicked, layout_, &MainLayout::abrirModalBuscaRapida);
  h->addWidget(busca);

  // A missing counter reads as zero unread: plain tooltip and no badge.
  auto* n = registry ? registry->as<ContadorDeNotificacoes>(HolderId::notificacao) : nullptr;
  const int naoLidas = n ? n->naoLidas() : 0;
  auto* sino = botaoIcone(QStringLiteral("notifications"), bellTooltip(naoLidas), QStringLiteral("headerSino"), inner_);
  QPointer<QToolButton> sinoPtr(sino);
  connect(sino, &QToolButton::clicked, layout_, [lay, sinoPtr] {
    if (lay) lay->abrirPopoverNotificacoes(sinoPtr);
  });
  const QString badge = badgeTexto(naoLidas);
  if (!badge.isEmpty()) {
    // The badge is a child of the bell outside any layout, so it is placed by hand, and
    // adjustSize() has to come before move(). On the 38-pixel button, a 16-pixel badge lands at x
    // = 38 - 16 - 1 = 21; a wider one starts further left and keeps the same right margin.
    auto* b = new QLabel(badge, sino);
    b->setObjectName(QStringLiteral("headerSinoBadge"));
    b->setAlignment(Qt::AlignCenter);
    b->setStyleSheet(
        QStringLiteral("background:#DC2626; color:#FFFFFF; font-size:9px; font-weight:bold; "
                       "border-radius:8px; padding:0 3px;"));
    b->setMinimumSize(16, 16);
    b->adjustSize();
    b->move(sino->width() - b->width() - 1, 1);
  }
  h->addWidget(sino);

  auto* ajuda = botaoIcone(QStringLiteral("help_outline"), QStringLiteral("Central de Ajuda (Manuais e Tutoriais)"),
                           QStringLiteral("headerAjuda"), inner_);
  connect(ajuda, &QToolButton::clicked, layout_, [lay] {
    if (lay) lay->navegarPara(QStringLiteral("central_ajuda"));
  });
  h->addWidget(ajuda);
  auto* conf = botaoIcone(QStringLiteral("settings"), QStringLiteral("Minha Empresa & Configurações"),
                          QStringLiteral("headerConfiguracoes"), inner_);
  connect(conf, &QToolButton::clicked, layout_, [lay] {
    if (lay) lay->navegarPara(QStringLiteral("conf_empresa"));
  });
  h->addWidget(conf);

  auto& upd = SystemUpdateService::instance();
  auto* versao = new QToolButton(inner_);
  versao->setObjectName(QStringLiteral("headerVersao"));
  versao->setCursor(Qt::PointingHandCursor);
  // Both forms lead to the same page; only text, tooltip and colours depend on whether an update
  // is on offer.
  if (upd.updateAvailable()) {
    versao->setText(QStringLiteral("Atualizar p/ v") + upd.versaoOferecida());
    versao->setToolTip(QStringLiteral("NOVA VERSÃO DISPONÍVEL: v%1\nClique para atualizar o sistema agora!")
                           .arg(upd.versaoOferecida()));
    versao->setStyleSheet(QStringLiteral("QToolButton { color:#FFFFFF; background:%1; border:none; border-radius:12px; "
                                         "padding:4px 10px; font-size:12px; font-weight:600; }")
                              .arg(primaria.name()));
  } else {
    versao->setText(QStringLiteral("✓ v") + AppVersion::version());
    versao->setToolTip(QStringLiteral("%1 v%2 (Build %3)\nClique para gerenciar atualizações")
                           .arg(AppInfo::productName(), AppVersion::version())
                           .arg(AppVersion::kBuildNumber));
    versao->setStyleSheet(
        QStringLiteral("QToolButton { color:#16A34A; background:#F1F5F9; border:none; "
                       "border-radius:12px; padding:4px 10px; font-size:12px; font-weight:600; }"));
  }
  connect(versao, &QToolButton::clicked, layout_, [lay] {
    if (lay) lay->navegarPara(QStringLiteral("conf_atualizacoes"));
  });
  h->addWidget(versao);

  // user chip and menu
  const auto u = layout_->access().usuarioAtual();
  const QString nome = nomeExibicao();
  const QString cargo = u ? u->cargo : QStringLiteral("Sessão não iniciada");
  // One letter is kept for the avatar, with "A" standing in when the name yields no initials.
  const QString inicial = Iniciais::de(nome).isEmpty() ? QStringLiteral("A") : Iniciais::de(nome).left(1);
  // The user is tested first, so temFoto also guarantees that u can be dereferenced in the drawing
  // code below. A blank path or a missing file leads to the drawn initial.
  const bool temFoto = u && !u->fotoPath.trimmed().isEmpty() && QFileInfo::exists(u->fotoPath);
  auto* chip = new QToolButton(inner_);
  chip->setObjectName(QStringLiteral("headerUsuario"));
  chip->setToolTip(QStringLiteral("Menu do Usuário"));
  chip->setPopupMode(QToolButton::InstantPopup);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  {
    QPixmap avatar(28, 28);
    avatar.fill(Qt::transparent);
    QPainter p(&avatar);
    p.setRenderHint(QPainter::Antialiasing);
    if (temFoto) {
      // The clip path makes the photo round. Scaling by expanding fills the whole circle: a photo
      // of 100 x 200 becomes 28 x 56, and since it is drawn from the top left, its upper half is
      // what shows.
      QPainterPath clip;
      clip.addEllipse(0, 0, 28, 28);
      p.setClipPath(clip);
      p.drawPixmap(0, 0, QPixmap(u->fotoPath).scaled(28, 28, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else {
      p.setBrush(primaria);
      p.setPen(Qt::NoPen);
      p.drawEllipse(0, 0, 28, 28);
      p.setPen(Qt::white);
      QFont f = font();
      f.setBold(true);
      f.setPixelSize(13);
      p.setFont(f);
      p.drawText(QRect(0, 0, 28, 28), Qt::AlignCenter, inicial);
    }
    // Painting has to end before the pixmap is copied into the icon; the painter itself lives on
    // until the closing brace.
    p.end();
    chip->setIcon(QIcon(avatar));
    chip->setIconSize(QSize(28, 28));
  }
  chip->setProperty("inicial", inicial);
  // On narrow or mobile widths the chip keeps only the avatar. Otherwise the name stands on the
  // first line and the role on the second, and only the name is shortened.
  if (desktop && !estreito)
    chip->setText(elide(chip, nome, compacto ? 105 : 150) + QLatin1Char('\n') + cargo + QStringLiteral("  ▾"));
  chip->setStyleSheet(
      QStringLiteral("QToolButton { color:#0F172A; font-size:12px; border:none; background:transparent; "
                     "padding:2px 4px; text-align:left; } QToolButton::menu-indicator { image:none; }"));
  auto* um = new QMenu(chip);
  um->setStyleSheet(kMenuStyle);
  auto* card = rico(new QLabel(QStringLiteral("<b>%1</b><br><span style='color:#64748B'>%2</span>")
                                   .arg(nome.toHtmlEscaped(), cargo.toHtmlEscaped())));
  card->setContentsMargins(12, 8, 12, 8);
  auto* cardAction = new QWidgetAction(um);
  cardAction->setDefaultWidget(card);
  cardAction->setData(QStringLiteral("perfil"));
  um->addAction(cardAction);
  um->addSeparator();
  // The helper captures by reference and is used only inside rebuild(). The slot it connects
  // outlives the call, so that one takes f by value.
  auto add = [&](const QString& texto, const QString& valor, std::function<void()> f) {
    auto* a = um->addAction(texto);
    a->setData(valor);
    connect(a, &QAction::triggered, this, [f] { f(); });
  };
  // Shared by the card at the top of the menu and the "Meu Perfil" entry. Without a navigator it
  // does nothing. The page may get null providers if the layout or registry is gone, and its close
  // callback checks that the navigator still exists before popping.
  auto perfil = [lay] {
    auto* nav = AppNavigator::currentState();
    if (!nav) return;
    QPointer<AppNavigatorView> navp(nav);
    QPointer<UsuarioProvider> usuarios =
        (lay && lay->registry()) ? lay->registry()->as<UsuarioProvider>(HolderId::usuario) : nullptr;
    QPointer<ConfiguracaoProvider> config =
        (lay && lay->registry()) ? lay->registry()->as<ConfiguracaoProvider>(HolderId::configuracao) : nullptr;
    auto* pagina = new MeuPerfilScreen(usuarios, config, [navp] {
      if (navp) navp->pop();
    });
    nav->push(pagina, QStringLiteral("MeuPerfilScreen"));
  };
  connect(cardAction, &QAction::triggered, this, perfil);
  add(QStringLiteral("Meu Perfil"), QStringLiteral("perfil"), perfil);
  add(QStringLiteral("Trocar Usuário"), QStringLiteral("trocar"), [lay] {
    if (lay) lay->mostrarTrocaUsuario();
  });
  add(QStringLiteral("Configurações"), QStringLiteral("config"), [lay] {
    if (lay) lay->navegarPara(QStringLiteral("conf_empresa"));
  });
  add(QStringLiteral("Atualizações (v%1)").arg(AppVersion::version()), QStringLiteral("atualizacao"), [lay] {
    if (lay) lay->navegarPara(QStringLiteral("conf_atualizacoes"));
  });
  chip->setMenu(um);
  h->addWidget(chip);
}

// Applies the local rule first and asks the store holder only if that rule gives no verdict. Both
// ways end in responder, so the user gets the same kind of toast. The sale and cash register flags
// are read once, so both checks judge the same state.
void MainHeader::trocarLoja(const LojaDoUsuario& loja) {
  auto* lojas = layout_->registry() ? layout_->registry()->as<LojasDisponiveis>(HolderId::filial) : nullptr;
  if (!lojas) return;
  const bool venda = vendaEmAndamento();
  const bool caixa = caixaAberto();
  QPointer<MainHeader> self(this);
  // May be called after this method has returned, hence the guarded header and the copied store. A
  // refusal without a reason gets a general text.
  auto responder = [self, loja](const TrocaLojaResultado& r) {
    if (!self) return;
    if (r.sucesso) {
      AppToast::success(self, QStringLiteral("Loja ativa: ") + loja.nome);
    } else {
      AppToast::warning(self, r.motivo.isEmpty() ? QStringLiteral("Não é possível trocar de loja agora.") : r.motivo,
                        std::nullopt, QStringLiteral("Troca de loja"));
    }
  };
  // A value here is a final answer and the holder is not asked; an empty result means the switch
  // may be attempted.
  if (const auto r = regraTrocaLoja(lojas->lojas(), lojas->lojaAtual(), loja.id, caixa, venda)) {
    responder(*r);
    return;
  }
  lojas->trocarLoja(loja, caixa, venda, responder);
}

// Refuses while a sale or the cash register is open, with the sale tested first: if both are open,
// the user is told about the sale. After that come two confirmations, the dialog here and the
// layout's confirmarSaida(), before the session ends and the login screen replaces the pages.
void MainHeader::trocarEmpresa() {
  if (vendaEmAndamento()) {
    AppToast::warning(this, QStringLiteral("Finalize ou cancele a venda atual antes de trocar de empresa."),
                      std::nullopt, QStringLiteral("Troca de empresa"));
    return;
  }
  if (caixaAberto()) {
    AppToast::warning(this, QStringLiteral("Feche o caixa aberto antes de trocar de empresa."), std::nullopt,
                      QStringLiteral("Troca de empresa"));
    return;
  }
  QPointer<MainLayout> lay(layout_);
  AppConfirmDialog::show(
      layout_, QStringLiteral("Trocar de empresa"),
      QStringLiteral("Sua sessão será encerrada e você vai escolher outra empresa na tela de entrada. Os dados desta "
                     "empresa continuam salvos neste computador."),
      QStringLiteral("Continuar"), [lay](bool sim) {
        if (!sim || !lay) return;
        lay->confirmarSaida([lay] {
          if (!lay) return;
          // An exception while ending the session is caught here, so it cannot leave the user
          // logged in halfway through the switch.
          try {
            SessionManagerService::instance().encerrarSessao(QStringLiteral("Troca de empresa"));
          } catch (...) {
            // the switch goes on
          }
          // The pointer is tested again because a check made before encerrarSessao() says nothing
          // about the layout afterwards.
          if (!lay) return;
          lay->access().logout();
          if (auto* lojas = lay->registry() ? lay->registry()->as<LojasDisponiveis>(HolderId::filial) : nullptr)
            lojas->limpar();
          // This comes last, since replacing all pages can take the layout with it; nothing after
          // it uses lay.
          if (auto* nav = AppNavigator::currentState()) nav->pushAndRemoveAll(new LoginScreen(false, true, nav));
        });
      });
}
