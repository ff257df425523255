/*
 * Draws the production panel: a card for each item received, in preparation or ready, with its
 * waiting time and buttons to advance or cancel it. The constructor, the refresh button, the
 * sector chips, the timer and the end of an action all lead to recarregar(), which reads the items
 * in a worker and has construirCartoes() redraw chips and cards from `itens_`. `lendo_` and
 * `releitura_` allow one read at a time and fold the requests made meanwhile into one more. Since
 * each redraw replaces the widgets, the keyboard focus is noted first and given back by object
 * name.
 */
#include "screens/restaurante/producao/kds_screen.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_toast.h"
#include "repositories/restaurante/restaurante_repository.h"
#include "services/restaurante/restaurante_contexto.h"
#include "services/restaurante/restaurante_producao_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// The one table of sectors: it gives the chips their order and text, and the cards their tag. A
// sector missing here gets no chip and an empty tag.
const QList<QPair<SetorProducao, QString>>& kdsSetores() {
  static const QList<QPair<SetorProducao, QString>> s = {
      {SetorProducao::COZINHA, QStringLiteral("Cozinha")},
      {SetorProducao::BAR, QStringLiteral("Bar")},
      {SetorProducao::PIZZARIA, QStringLiteral("Pizzaria")},
      {SetorProducao::CONFEITARIA, QStringLiteral("Confeitaria")},
      {SetorProducao::CHURRASQUEIRA, QStringLiteral("Churrasqueira")},
      {SetorProducao::GERAL, QStringLiteral("Geral")}};
  return s;
}

QString kdsNomeSetor(SetorProducao s) {
  for (const auto& [v, nome] : kdsSetores())
    if (v == s) return nome;
  return QString();
}

// The three colours of the waiting time. Green also marks the button of an item already started,
// and red the one that cancels.
const QColor kKdsVerde(0x16, 0xA3, 0x4A);
const QColor kKdsAmbar(0xF5, 0x9E, 0x0B);
const QColor kKdsVermelho(0xEF, 0x44, 0x44);

}  // namespace

// Builds the lasting frame once: title, refresh button, a strip of chips and a scrolling body.
// Redraws replace only what is inside `chips_` and `corpo_`.
KdsScreen::KdsScreen(Dependencias d, QWidget* parent) : QWidget(parent), deps_(d) {
  setObjectName(QStringLiteral("kdsScreen"));
  // Shared ownership matters here: each worker holds its own copy, so the repository lives until
  // the last read ends, even if the screen is closed before.
  repo_ = deps_.repositorio ? deps_.repositorio
                            : std::make_shared<RestauranteRepository>(RestauranteContexto::repositorio());
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(24, 20, 24, 20);
  raiz->setSpacing(12);

  auto* topo = new QHBoxLayout;
  auto* textos = new QVBoxLayout;
  titulo_ = new QLabel;
  titulo_->setObjectName(QStringLiteral("tituloKds"));
  titulo_->setStyleSheet(QStringLiteral("font-size:20px; font-weight:700; color:#111827;"));
  auto* sub = new QLabel(QStringLiteral("Monitoramento em tempo real de pedidos em produção e controle de preparo"));
  sub->setStyleSheet(QStringLiteral("color:#6B7280;"));
  textos->addWidget(titulo_);
  textos->addWidget(sub);
  topo->addLayout(textos, 1);
  QPointer<KdsScreen> self(this);
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->recarregar();
  });
  atualizar->setObjectName(QStringLiteral("botaoAtualizarKds"));
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setButtonSize(AppButtonSize::small);
  topo->addWidget(atualizar, 0, Qt::AlignTop);
  raiz->addLayout(topo);

  auto* rolagemChips = new QScrollArea;
  rolagemChips->setWidgetResizable(true);
  rolagemChips->setFrameShape(QFrame::NoFrame);
  rolagemChips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The strip has a fixed height and no vertical bar, so chips that don't fit are reached by
  // scrolling sideways.
  rolagemChips->setFixedHeight(52);
  chips_ = new QWidget;
  rolagemChips->setWidget(chips_);
  raiz->addWidget(rolagemChips);

  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  auto* area = new QWidget;
  corpo_ = new QVBoxLayout(area);
  corpo_->setContentsMargins(0, 0, 0, 0);
  rolagem->setWidget(area);
  raiz->addWidget(rolagem, 1);

  // `titulo_`, `chips_` and `corpo_` must all exist by now, as construirCartoes() fills the three
  // of them and recarregar() calls it again at once.
  construirCartoes();
  recarregar();
  // orders sent from other terminals appear by themselves, and the minutes move on
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("releituraKds"));
  // Zero or a negative interval falls back to 5000 ms; any positive one is used as given.
  timer_->setInterval(deps_.intervaloReleituraMs > 0 ? deps_.intervaloReleituraMs : 5000);
  // The timer keeps ticking while the screen is hidden, but reads nothing; once shown again, the
  // panel is refreshed at the next tick.
  connect(timer_, &QTimer::timeout, this, [self] {
    if (self && self->isVisible()) self->recarregar();
  });
  timer_->start();
}

KdsScreen::~KdsScreen() = default;

// Takes the time from the given clock, if there is one, which lets the waiting times be driven
// from outside; otherwise from the system.
QDateTime KdsScreen::agora() const {
  return (deps_.relogio ? deps_.relogio->now() : QDateTime::currentDateTimeUtc()).toLocalTime();
}

// Whole minutes, rounded down: 119 seconds give 1. A creation time ahead of `agora`, as when two
// computers' clocks differ, gives 0 instead of a negative number, and so does an invalid date, for
// which secsTo() returns 0.
int KdsScreen::minutosDecorridos(const QDateTime& criadoEm, const QDateTime& agora) {
  const qint64 s = criadoEm.secsTo(agora);
  return s <= 0 ? 0 : static_cast<int>(s / 60);
}

// Green below 15 minutes, amber from 15 to 24, red from 25 on. As minutes are rounded down, 14 min
// 59 s is still green and 15 min 0 s is amber.
QColor KdsScreen::corAlertaTempo(const QDateTime& criadoEm, const QDateTime& agora) {
  const int m = minutosDecorridos(criadoEm, agora);
  return m < 15 ? kKdsVerde : m < 25 ? kKdsAmbar : kKdsVermelho;
}

// An empty `setor` means all sectors. If a read is already running, it ends with the old sector
// and the reread that recarregar() notes down brings the new one.
void KdsScreen::escolherSetor(std::optional<SetorProducao> setor) {
  setor_ = setor;
  recarregar();
}

void KdsScreen::recarregar() {
  // one read at a time: the timer's tick meets a press's reload
  if (lendo_) {
    // A flag and not a count: three requests during one read lead to a single further read.
    releitura_ = true;
    return;
  }
  lendo_ = true;
  carregando_ = true;
  construirCartoes();
  QPointer<KdsScreen> self(this);
  auto repo = repo_;
  // Copied on this side, so the worker doesn't read `setor_` while a chip may be changing it.
  const auto setor = setor_;
  runInBackground<QList<RestaurantePedidoItemModel>>(
      this,
      [repo, setor] {
        // Only these three states are asked for, so a delivered or cancelled item leaves the panel
        // at the next read.
        return repo->listarItensKds(
            setor, {StatusProducaoItem::RECEBIDO, StatusProducaoItem::EM_PREPARO, StatusProducaoItem::PRONTO});
      },
      [self](QList<RestaurantePedidoItemModel> itens, std::exception_ptr erro) {
        if (!self) return;
        // a failed load keeps the cards shown
        if (!erro) self->itens_ = itens;
        // Both flags are cleared on failure too. `lendo_` must be false before the reread below,
        // or recarregar() would only note down another request and no read would start.
        self->carregando_ = false;
        self->lendo_ = false;
        self->construirCartoes();
        emit self->recarregado();
        if (self->releitura_) {
          // Cleared before the call, so that the chain stops after one reread unless a new request
          // arrives during it.
          self->releitura_ = false;
          self->recarregar();
        }
      });
}

namespace {

// What the keyboard stood on, by names the redraw gives again: a chip, or a card's button.
struct KdsFoco {
  // Filled for a chip and empty for a card's button; this is how the redraw tells the two cases
  // apart.
  QString chip;
  // Needed beside `botao` because the buttons have the same names on every card: the id finds the
  // card, then the name finds the button in it.
  QString itemId;
  QString botao;
};

// Empty when the focus is outside the screen, so a redraw never pulls the keyboard away from
// another window or a dialog.
std::optional<KdsFoco> kdsFocoEm(QWidget* tela, QWidget* chips) {
  QWidget* foco = QApplication::focusWidget();
  if (!foco || !tela->isAncestorOf(foco)) return std::nullopt;
  // Climbs from the focused widget, since the focus may sit on something inside the button and not
  // on the named button itself.
  for (QWidget* w = foco; w && w != tela; w = w->parentWidget()) {
    if (chips->isAncestorOf(w) && w->objectName().startsWith(QLatin1String("chip_"))) return KdsFoco{w->objectName()};
    if (w->objectName() == QLatin1String("cancelarItemKds") || w->objectName() == QLatin1String("avancarKds"))
      for (QWidget* c = w->parentWidget(); c && c != tela; c = c->parentWidget())
        if (c->objectName() == QLatin1String("cartaoKds"))
          return KdsFoco{QString(), c->property("itemId").toString(), w->objectName()};
  }
  // The focus is on something the redraw doesn't replace, such as the refresh button; it needs no
  // help to stay.
  return std::nullopt;
}

}  // namespace

void KdsScreen::construirCartoes() {
  // the panel is drawn anew every few seconds: the key under the cook's hand must stay on the
  // same chip or the same card's button, or the keyboard is thrown out of the screen
  const std::optional<KdsFoco> foco = kdsFocoEm(this, chips_);
  // Runs when the function ends, once the new chips and cards exist. `foco` can be held by
  // reference because it is declared earlier and so destroyed later.
  const auto devolverFoco = qScopeGuard([this, &foco] {
    if (!foco) return;
    QWidget* alvo = nullptr;
    if (!foco->chip.isEmpty()) alvo = chips_->findChild<QWidget*>(foco->chip);
    if (!alvo && conteudo_)
      for (QFrame* c : conteudo_->findChildren<QFrame*>(QStringLiteral("cartaoKds")))
        if (c->property("itemId").toString() == foco->itemId) alvo = c->findChild<QWidget*>(foco->botao);
    // its card gone (delivered, cancelled): the screen keeps the keys
    setFocus(Qt::OtherFocusReason);
    // the new one once shown: a widget still hidden takes no focus
    if (alvo)
      QTimer::singleShot(0, alvo, [alvo, self = QPointer<KdsScreen>(this)] {
        // In the meantime the focus may have moved on, say into a dialog: it is taken only if
        // still on or inside the screen. With `alvo` as the timer's context, another redraw that
        // deletes it also drops this call.
        QWidget* agora = QApplication::focusWidget();
        if (self && (agora == self || self->isAncestorOf(agora))) alvo->setFocus(Qt::OtherFocusReason);
      });
  });
  titulo_->setText(setor_ ? QStringLiteral("Painel de Produção — ") + kdsNomeSetor(*setor_).toUpper()
                          : QStringLiteral("Painel Geral de Produção (KDS)"));
  // the chips
  delete chips_->layout();
  // out of the tree at once (a chip may be the one being pressed: deleted later)
  for (QWidget* w : chips_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    w->hide();
    // Detaching also keeps names unique: the new chips reuse the old names, and findChild() at the
    // end could otherwise return a chip about to be deleted.
    w->setParent(nullptr);
    w->deleteLater();
  }
  // Possible only because the former layout was deleted above: Qt refuses a second layout on the
  // same widget.
  auto* linha = new QHBoxLayout(chips_);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(8);
  QPointer<KdsScreen> self(this);
  const auto chip = [&](const QString& rotulo, std::optional<SetorProducao> valor) {
    auto* b = AppButton::secondary(rotulo, [self, valor] {
      if (self) self->escolherSetor(valor);
    });
    // The name comes from the label, as in "chip_Bar", so it is the same at every redraw;
    // kdsFocoEm() relies on both the prefix and that stability.
    b->setObjectName(QStringLiteral("chip_") + rotulo);
    b->setButtonSize(AppButtonSize::small);
    // Two empty optionals compare equal, so with no sector chosen the chip for all sectors is the
    // one highlighted.
    if (setor_ == valor) b->setEmphasis(AppButtonEmphasis::primary);
    linha->addWidget(b);
  };
  chip(QStringLiteral("Todos os Setores"), std::nullopt);
  for (const auto& [valor, nome] : kdsSetores()) chip(nome, valor);
  linha->addStretch(1);

  if (conteudo_) {
    corpo_->removeWidget(conteudo_);
    conteudo_->hide();
    conteudo_->setParent(nullptr);
    conteudo_->deleteLater();
  }
  // The indicator appears only when there is nothing to show. During a reread the cards stay, or
  // the panel would blink at every tick.
  if (carregando_ && itens_.isEmpty()) {
    conteudo_ = new AppLoadingIndicator(QStringLiteral("Carregando pedidos..."));
  } else if (itens_.isEmpty()) {
    auto* vazio = new QWidget;
    auto* l = new QVBoxLayout(vazio);
    auto* icone = new QLabel(QStringLiteral("✔"));
    icone->setAlignment(Qt::AlignCenter);
    icone->setStyleSheet(QStringLiteral("font-size:48px; color:#16A34A;"));
    auto* texto = new QLabel(QStringLiteral("Nenhum pedido pendente de preparo no momento! Cozinha em dia."));
    texto->setObjectName(QStringLiteral("kdsVazio"));
    texto->setAlignment(Qt::AlignCenter);
    texto->setStyleSheet(QStringLiteral("font-size:15px; color:#374151;"));
    l->addStretch(1);
    l->addWidget(icone);
    l->addWidget(texto);
    l->addStretch(2);
    conteudo_ = vazio;
  } else {
    auto* grade = new QWidget;
    auto* g = new QGridLayout(grade);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(12);
    // Four cards to a row, filled from left to right: index 5 goes to row 1, column 1.
    for (int i = 0; i < itens_.size(); ++i) g->addWidget(cartao(itens_.at(i)), i / 4, i % 4);
    // Empty columns stretch as well, so a single card takes a quarter of the width and not all of
    // it.
    for (int c = 0; c < 4; ++c) g->setColumnStretch(c, 1);
    // The first row after the cards takes the spare height and keeps them at the top: 5 items fill
    // rows 0 and 1, and (5 + 3) / 4 = 2 stretches.
    g->setRowStretch(static_cast<int>((itens_.size() + 3) / 4), 1);
    conteudo_ = grade;
  }
  corpo_->addWidget(conteudo_);
}

QWidget* KdsScreen::cartao(const RestaurantePedidoItemModel& item) {
  // Read once, so that the minutes and the colour of a card can't fall on different sides of a
  // limit.
  const QDateTime hoje = agora();
  const QColor cor = corAlertaTempo(item.criadoEm, hoje);
  auto* c = new QFrame;
  c->setObjectName(QStringLiteral("cartaoKds"));
  // This id and the object name above are what the focus code looks for; renaming either one means
  // changing it there too.
  c->setProperty("itemId", item.id);
  c->setProperty("corAlerta", cor.name());
  // The rule names the card because QLabel is also a QFrame: a plain QFrame rule would put the
  // border around each label.
  c->setStyleSheet(QStringLiteral("QFrame#cartaoKds { background:#FFFFFF; border:2px solid %1; border-radius:10px; }")
                       .arg(cor.name()));
  c->setMinimumHeight(190);
  auto* l = new QVBoxLayout(c);
  l->setContentsMargins(12, 10, 12, 10);
  l->setSpacing(6);

  auto* topo = new QHBoxLayout;
  auto* setor = new QLabel(kdsNomeSetor(item.setorProducao).toUpper());
  setor->setStyleSheet(
      QStringLiteral("background:#F3F4F6; color:#4B5563; font-size:11px; font-weight:700; padding:2px 6px; "
                     "border-radius:4px;"));
  topo->addWidget(setor);
  topo->addStretch(1);
  auto* tempo = new QLabel(QStringLiteral("⏱ %1m").arg(minutosDecorridos(item.criadoEm, hoje)));
  tempo->setObjectName(QStringLiteral("tempoKds"));
  tempo->setStyleSheet(QStringLiteral("color:%1; font-weight:700;").arg(cor.name()));
  topo->addWidget(tempo);
  l->addLayout(topo);

  // The description is inserted last, so a "%1" inside a product's name is not taken for a place
  // to fill.
  auto* descricao = new QLabel(
      QStringLiteral("%1x %2").arg(static_cast<qint64>(std::trunc(item.quantidade))).arg(item.descricaoProduto));
  descricao->setObjectName(QStringLiteral("descricaoKds"));
  descricao->setWordWrap(true);
  descricao->setMaximumHeight(44);
  descricao->setStyleSheet(QStringLiteral("font-size:15px; font-weight:700; color:#111827;"));
  l->addWidget(descricao);
  if (item.observacoes && !item.observacoes->trimmed().isEmpty()) {
    auto* obs = new QLabel(QStringLiteral("OBS: ") + *item.observacoes);
    obs->setObjectName(QStringLiteral("obsKds"));
    obs->setWordWrap(true);
    obs->setStyleSheet(QStringLiteral("background:#FEF3C7; color:#92400E; padding:4px; border-radius:4px;"));
    l->addWidget(obs);
  }
  for (const RestaurantePedidoItemAdicionalModel& a : item.adicionais) {
    auto* ad = new QLabel(QStringLiteral("+ ") + a.nomeComplemento);
    ad->setStyleSheet(QStringLiteral("color:#374151;"));
    l->addWidget(ad);
  }
  l->addStretch(1);

  auto* base = new QHBoxLayout;
  QPointer<KdsScreen> self(this);
  // The buttons need their own copy: `item` refers to an element of `itens_`, which the next read
  // replaces while the card may still be on screen.
  const RestaurantePedidoItemModel copia = item;
  auto* cancelar = AppButton::ghost(QStringLiteral("close"), QString(), [self, copia] {
    if (self) self->pedirCancelamento(copia);
  });
  cancelar->setObjectName(QStringLiteral("cancelarItemKds"));
  cancelar->setTooltipText(QStringLiteral("Cancelar Item"));
  cancelar->setForegroundColor(kKdsVermelho);
  base->addWidget(cancelar);
  base->addStretch(1);
  // The label names the step a press will take, not the present state. The last case stands for
  // PRONTO, the only other state the panel reads.
  const QString rotulo = item.statusProducao == StatusProducaoItem::RECEBIDO     ? QStringLiteral("Iniciar")
                         : item.statusProducao == StatusProducaoItem::EM_PREPARO ? QStringLiteral("Pronto")
                                                                                 : QStringLiteral("Entregar");
  auto* avancar = AppButton::primary(rotulo, [self, copia] {
    if (self) self->avancar(copia);
  });
  avancar->setObjectName(QStringLiteral("avancarKds"));
  avancar->setButtonSize(AppButtonSize::small);
  if (item.statusProducao != StatusProducaoItem::RECEBIDO) avancar->setBackgroundColor(kKdsVerde);
  base->addWidget(avancar);
  l->addLayout(base);
  return c;
}

// Advances an item in a worker, then reads the panel again instead of changing the card by hand,
// so what is shown comes from the database.
void KdsScreen::avancar(const RestaurantePedidoItemModel& item) {
  QPointer<KdsScreen> self(this);
  auto repo = repo_;
  runInBackground<bool>(
      this,
      [repo, item] {
        // Sends the state the card was showing, which may be older than the stored one if another
        // terminal has moved the item.
        RestauranteProducaoService(*repo).avancarStatusItem(item.id, item.statusProducao);
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        // a card that went stale says so; the panel is read again either way
        if (erro) AppToast::warning(self, describeException(erro));
        self->recarregar();
      });
}

// Asks for a reason in a dialog and cancels the item. The handler keeps copies of the id and the
// state shown, because the panel goes on redrawing under the open dialog and `item` may no longer
// exist.
void KdsScreen::pedirCancelamento(const RestaurantePedidoItemModel& item) {
  QPointer<KdsScreen> self(this);
  AppTextField::Options o;
  o.label = QStringLiteral("Motivo do Cancelamento (obrigatório)");
  o.autofocus = true;
  auto* motivo = new AppTextField(o);
  motivo->setObjectName(QStringLiteral("motivoCancelamentoKds"));
  AppDialog::Options d;
  d.maxWidth = 460;
  // the buttons are made before their dialog: they reach it through this holder
  auto alvo = std::make_shared<QPointer<AppDialog>>();
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [alvo] {
    if (*alvo) (*alvo)->close();
  });
  auto repo = repo_;
  const QString itemId = item.id;
  const StatusProducaoItem mostrado = item.statusProducao;
  auto* confirmar =
      AppButton::danger(QStringLiteral("Confirmar Cancelamento"), [self, alvo, motivo, repo, itemId, mostrado] {
        // `motivo` belongs to the dialog, so this check must come before its text is read.
        if (!*alvo) return;
        const QString razao = motivo->text().trimmed();
        // A reason that is empty or only spaces does nothing, and the dialog stays open for
        // another try.
        if (razao.isEmpty()) return;
        std::optional<QString> recusa;
        try {
          // Runs here and not in a worker, so the outcome is known before the dialog closes.
          // `mostrado` is the state seen when the dialog was opened.
          RestauranteProducaoService(*repo).cancelarItem(itemId, razao, mostrado);
        } catch (const AppException& e) {
          // The application's own exceptions carry a message of their own; others fall to the
          // general handler below. Either way `recusa` is set, and if it stays empty the item was
          // cancelled.
          recusa = e.mensagem();
        } catch (const std::exception& e) {
          recusa = QString::fromUtf8(e.what());
        }
        (*alvo)->close();
        // Tested only after closing, so the dialog goes away even if the screen already has. A
        // refusal closes it too and is shown on the panel, which is then read again.
        if (!self) return;
        if (recusa) AppToast::warning(self, *recusa);
        self->recarregar();
      });
  confirmar->setObjectName(QStringLiteral("confirmarCancelamentoKds"));
  d.actions = {voltar, confirmar};
  auto* dlg = new AppDialog(this, QStringLiteral("Cancelar Item: ") + item.descricaoProduto, motivo, d);
  dlg->setObjectName(QStringLiteral("dialogoCancelarKds"));
  // The dialog deletes itself when closed. The holder keeps only a QPointer, so it doesn't prolong
  // the dialog's life and reads null afterwards.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  *alvo = dlg;
  // Opened only once the holder is filled: with it still empty, both buttons would do nothing.
  dlg->openOver();
}
