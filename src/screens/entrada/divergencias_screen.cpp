/*
 * Shows one pre-entry's divergences and carries a supervisor's approval through to
 * PreEntradaService. carregarDados reads the notes, the selected note and its divergences into
 * lista_, pre_ and divergencias_, then calls reconstruir, which throws the old widget tree away
 * and builds a new one from those fields. Approval runs from a button to dialogoJustificativa,
 * then to aprovar, then back to carregarDados, so the view follows what is stored instead of being
 * patched in place. The screen works embedded in the layout or as a page over another widget, and
 * fecharPagina_ tells the two apart.
 */
#include "screens/entrada/divergencias_screen.h"

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/entrada/entrada_ui.h"
#include "services/compras/entrada_mercadoria_service.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString dvTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }
// The match is exact, so a missing status or one in another case counts as pending.
bool dvAprovada(const QVariantMap& d) {
  return d.value(QStringLiteral("status")).toString() == QLatin1String("APROVADA");
}
}  // namespace

// Both ids start equal, but selecionadaId_ follows the selector while idInicial_ stays as given,
// so tratarVoltar can still tell whether the screen was opened for a particular note.
DivergenciasScreen::DivergenciasScreen(std::optional<QString> preEntradaId, EntradaDependencias deps, QWidget* parent)
    : QWidget(parent), idInicial_(preEntradaId), deps_(std::move(deps)), selecionadaId_(preEntradaId) {
  setObjectName(QStringLiteral("DivergenciasScreen"));
  // A QWidget subclass needs this attribute for the style sheet's background to be painted.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("DivergenciasScreen{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  // raiz_ has to exist by now, because reconstruir adds the content to it.
  carregarDados();
  // The first lambda reads fecharPagina_ when the screen is shown, not here: setFecharPagina can
  // only be called once the constructor has returned.
  deps_.lerAoConhecerLoja(
      this, [this] { return static_cast<bool>(fecharPagina_); }, [this] { carregarDados(); });
}

DivergenciasScreen::~DivergenciasScreen() = default;

int DivergenciasScreen::pendentes() const {
  int n = 0;
  for (const QVariantMap& d : divergencias_)
    if (!dvAprovada(d)) ++n;
  return n;
}

// No logged-in user and a name made only of spaces both give "Supervisor", so an approval is not
// recorded with a blank name.
QString DivergenciasScreen::responsavel() const {
  const QString nome = deps_.usuarioNome().value_or(QString()).trimmed();
  return nome.isEmpty() ? QStringLiteral("Supervisor") : nome;
}

// Reloads everything the screen shows. An exception is only logged, and the rebuild still runs, so
// the screen has a header and an "Atualizar" button to try again with.
void DivergenciasScreen::carregarDados() {
  try {
    PreEntradaRepository repo(SyncOutboxPort::padrao());
    lista_.clear();
    for (const PreEntradaModel& p : repo.listarPorEmpresa(deps_.empresaId()))
      if (p.status == StatusPreEntrada::conferenciaComDivergencia || p.status == StatusPreEntrada::comPendencias)
        lista_ << p;
    // The first note is chosen only when nothing is selected. A selection already made is kept
    // even if its status no longer passes the filter above; that way a note stays on screen after
    // its last approval and can go on to classification.
    if (!selecionadaId_ && !lista_.isEmpty()) selecionadaId_ = lista_.first().id;
    if (selecionadaId_) {
      pre_ = repo.obterPorIdComItens(*selecionadaId_);
      divergencias_ = repo.obterDivergencias(*selecionadaId_);
    } else {
      pre_.reset();
      divergencias_.clear();
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao carregar divergências: " + dvTexto(e);
  }
  reconstruir();
}

void DivergenciasScreen::selecionar(const QString& id) {
  selecionadaId_ = id;
  carregarDados();
}

// Blank text is refused before the service is reached. Service exceptions are not caught here, so
// the caller has to handle them, as the dialog's confirm handler does.
bool DivergenciasScreen::aprovar(const QStringList& ids, const QString& justificativa) {
  const QString j = justificativa.trimmed();
  if (j.isEmpty()) return false;
  PreEntradaService::instance().aprovarDivergencias(ids, responsavel(), j);
  return true;
}

// Builds the dialog shared by single and batch approval; the callers differ only in texts and ids.
// `padrao` prefills the field, so confirming without typing stores that text as the justification.
AppOverlayDialog* DivergenciasScreen::dialogoJustificativa(const QString& tituloDialogo, const QString& subtitulo,
                                                           const QString& pergunta, const QString& rotuloCampo,
                                                           const QString& padrao, const QString& confirmar,
                                                           const QStringList& ids) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(EntradaUi::rotulo(pergunta, QStringLiteral("color:#334155;")));
  v->addWidget(EntradaUi::cinza(rotuloCampo, 11));
  auto* campo = new QPlainTextEdit(padrao);
  campo->setObjectName(QStringLiteral("campoJustificativa"));
  campo->setPlaceholderText(QStringLiteral("Informe o motivo da autorização da diferença..."));
  campo->setFixedHeight(80);
  v->addWidget(campo);
  // Both buttons start with an empty action because the dialog needs them in its options, while
  // their actions need the dialog. The real handlers are set once it exists.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  cancelar->setIconName(QStringLiteral("close"));
  auto* ok = AppButton::primary(confirmar, {});
  ok->setObjectName(QStringLiteral("botaoConfirmarAprovacao"));
  ok->setIconName(QStringLiteral("check"));
  AppDialog::Options o;
  o.subtitle = subtitulo;
  o.actions = {cancelar, ok};
  auto* d = new AppDialog(this, tituloDialogo, corpo, o);
  d->setObjectName(QStringLiteral("dialogoAprovarDivergencia"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<DivergenciasScreen> self(this);
  // The title is checked too, since a batch may hold a single id. With one divergence pending,
  // aprovarTodas passes one id, size() != 1 is false, and the word "Lote" in its title still
  // selects the plural messages.
  const bool lote = ids.size() != 1 || tituloDialogo.contains(QStringLiteral("Lote"));
  // The ids are copied into the handler, so a reload while the dialog is open doesn't change what
  // gets approved. The dialog and the screen are held by QPointer because either may be gone by
  // the time of the click.
  ok->setOnPressed([self, pd, campo, ids, lote] {
    const QString j = campo->toPlainText().trimmed();
    if (j.isEmpty()) return;  // the justification is mandatory: the dialog stays
    // The text was read beforehand, as the field belongs to the dialog being closed here. Closing
    // first also leaves the result popup over the screen instead of over the dialog.
    if (pd) pd->accept();
    if (!self) return;
    try {
      self->aprovar(ids, j);
    } catch (const std::exception& e) {
      showBlurredPopup(self, dvTexto(e), QStringLiteral("Erro ao Aprovar"), PopupType::error);
      // The reload runs after a failure as well, so the cards show what is really stored.
      self->carregarDados();
      return;
    }
    showBlurredPopup(self,
                     lote ? QStringLiteral("Todas as ocorrências foram aprovadas.")
                          : QStringLiteral("A inconsistência foi autorizada formalmente e auditada."),
                     lote ? QStringLiteral("Divergências Autorizadas") : QStringLiteral("Divergência Autorizada"),
                     PopupType::success);
    self->carregarDados();
  });
  d->openOver();
  return d;
}

// `tipo` only completes the title; the approval itself goes by `id`.
AppOverlayDialog* DivergenciasScreen::aprovarDivergenciaComJustificativa(const QString& id, const QString& tipo) {
  return dialogoJustificativa(
      QStringLiteral("Aprovar Divergência: ") + tipo, QStringLiteral("Responsável: ") + responsavel(),
      QStringLiteral("A autorização formal permite dar andamento ao processo de entrada mesmo com disparidades entre a "
                     "nota e a contagem."),
      QStringLiteral("Justificativa / Parecer do Supervisor *"),
      QStringLiteral("Divergência analisada e autorizada pelo supervisor."), QStringLiteral("Aprovar"), {id});
}

// Collects the pending ids at the moment the dialog opens, leaving approved ones out so that they
// aren't approved again. With five divergences, two of them approved, `ids` holds three and the
// question shows 3.
AppOverlayDialog* DivergenciasScreen::aprovarTodas() {
  if (!pre_) return nullptr;
  QStringList ids;
  for (const QVariantMap& d : divergencias_)
    if (!dvAprovada(d)) ids << d.value(QStringLiteral("id")).toString();
  return dialogoJustificativa(
      QStringLiteral("Aprovar Todas as Divergências em Lote"), QStringLiteral("NF-e ") + pre_->numeroNfe,
      QStringLiteral("Deseja aprovar todas as %1 divergência(s) pendentes desta nota fiscal?").arg(ids.size()),
      QStringLiteral("Justificativa Geral da Aprovação *"),
      QStringLiteral("Aprovação em lote autorizada pela gerência/supervisão."), QStringLiteral("Aprovar Todas"), ids);
}

// Opens classification over this screen and reloads when that page closes, since the note's status
// may have changed meanwhile. The QPointer covers the screen being destroyed before then.
void DivergenciasScreen::liberarParaClassificacao() {
  if (!pre_) return;
  QPointer<DivergenciasScreen> self(this);
  abrirClassificacaoNfe(this, pre_->id, [self] {
    if (self) self->carregarDados();
  });
}

// As a page, the screen just closes itself. Embedded in the layout it has no page to close, so it
// opens the count over itself and reloads afterwards.
void DivergenciasScreen::voltarParaConferencia() {
  if (!pre_) return;
  if (fecharPagina_) {
    fecharPagina_();
    return;
  }
  QPointer<DivergenciasScreen> self(this);
  abrirConferenciaMercadoria(this, pre_->id, [self] {
    if (self) self->carregarDados();
  });
}

// Tries the ways out in order. A screen opened for a given note, or showing none, prefers closing
// its page and then onVoltar; one that picked its note by itself goes straight to onVoltar. With
// no way out, the note is dropped and the empty state appears.
void DivergenciasScreen::tratarVoltar() {
  if (!pre_ || idInicial_) {
    if (fecharPagina_) {
      fecharPagina_();
      return;
    }
    if (deps_.onVoltar) {
      deps_.onVoltar();
      return;
    }
  }
  // opened from the menu on the newest note with divergences: back leaves the screen
  if (deps_.onVoltar) {
    deps_.onVoltar();
    return;
  }
  if (pre_) {
    pre_.reset();
    selecionadaId_.reset();
    divergencias_.clear();
    // Only the widgets are rebuilt: carregarDados would find no selection and pick the first note
    // of lista_ again.
    reconstruir();
  }
}

// Builds the whole content from the current fields without reading the database. Whoever changes
// pre_, lista_ or divergencias_ has to call it for the change to show.
void DivergenciasScreen::reconstruir() {
  if (conteudo_) {
    conteudo_->hide();
    conteudo_->setParent(nullptr);  // out of findChild's reach until it goes
    // Deletion is deferred because the rebuild is often started by a button inside this very
    // widget, such as "Atualizar", whose click handler is still running.
    conteudo_->deleteLater();
  }
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(12);
  AppPageHeader::Options ho;
  ho.title = pre_ ? QStringLiteral("Divergências — NF-e ") + pre_->numeroNfe
                  : QStringLiteral("Tratamento de Divergências de Inbound");
  ho.subtitle = QStringLiteral("Estoque • Entrada de Mercadorias • Auditoria e Decisão");
  // The first build happens in the constructor, before fecharPagina_ can be set. A page therefore
  // gets its back button from deps_.onVoltar, which has to be filled in beforehand.
  if (deps_.onVoltar || fecharPagina_ || pre_) ho.onBack = [this] { tratarVoltar(); };
  QList<QWidget*> acoes;
  if (pre_) {
    auto* rec = AppButton::secondary(QStringLiteral("Recontar / Conferir"), [this] { voltarParaConferencia(); });
    rec->setIconName(QStringLiteral("qr_code_scanner"));
    acoes << rec;
  }
  auto* at = AppButton::secondary(QStringLiteral("Atualizar"), [this] { carregarDados(); });
  at->setIconName(QStringLiteral("refresh"));
  acoes << at;
  ho.extraActions = acoes;
  v->addWidget(new AppPageHeader(ho));
  v->addWidget(EntradaUi::cinza(QStringLiteral("AUDITORIA DE DIVERGÊNCIAS"), 11));
  const int pend = pendentes();
  // Summed in whole cents, so no rounding builds up. Approved divergences count too: 1500 pending
  // and 500 approved give 2000. A missing value adds 0.
  qint64 impacto = 0;
  for (const QVariantMap& d : divergencias_)
    impacto += d.value(QStringLiteral("impacto_financeiro_centavos")).toLongLong();
  auto* ch = new QHBoxLayout;
  // Adds one summary card to `ch`. The value label is named after the card plus "Valor", for
  // example "cardPendentesValor", so it can be found by object name.
  auto card = [&](const QString& t, const QString& valor, const QString& s, const QColor& cor, const QString& nome) {
    auto* f = EntradaUi::painel(cor, nome);
    auto* fv = new QVBoxLayout(f);
    fv->addWidget(EntradaUi::rotulo(t, QStringLiteral("font-size:11px; font-weight:600; color:#475569;")));
    auto* l = EntradaUi::rotulo(valor, QStringLiteral("font-size:20px; font-weight:800; color:%1;").arg(cor.name()));
    l->setObjectName(nome + QStringLiteral("Valor"));
    fv->addWidget(l);
    fv->addWidget(EntradaUi::cinza(s, 11));
    ch->addWidget(f);
  };
  card(QStringLiteral("Divergências Pendentes"), QString::number(pend),
       pend == 0 ? QStringLiteral("Nenhuma pendente") : QStringLiteral("Exigem aprovação"),
       pend == 0 ? EntradaUi::kVerde : EntradaUi::kVermelho, QStringLiteral("cardPendentes"));
  card(QStringLiteral("Divergências Aprovadas"), QString::number(divergencias_.size() - pend),
       QStringLiteral("Autorizadas por supervisor"), EntradaUi::kVerde, QStringLiteral("cardAprovadas"));
  card(QStringLiteral("Impacto Financeiro"), EntradaUi::moeda(impacto), QStringLiteral("Diferença estimada"),
       QColor(0x0F, 0x17, 0x2A), QStringLiteral("cardImpacto"));
  card(QStringLiteral("Notas com Divergência"), QString::number(lista_.size()), QStringLiteral("No almoxarifado"),
       EntradaUi::kAmbar, QStringLiteral("cardNotas"));
  v->addLayout(ch);
  if (lista_.size() >= 2) {
    auto* sh = new QHBoxLayout;
    sh->addWidget(EntradaUi::cinza(QStringLiteral("Selecionar NF-e: "), 13));
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("seletorNfe"));
    for (const PreEntradaModel& p : lista_)
      combo->addItem(QStringLiteral("NF-e ") + p.numeroNfe + QStringLiteral(" — ") + p.fornecedorNomeExibicao() +
                         QStringLiteral(" (") + EntradaUi::moeda(p.valorTotalCentavos) + QLatin1Char(')'),
                     p.id);
    // findData gives -1 when the selected note has left lista_, and the selector then shows no
    // current entry rather than a wrong one.
    combo->setCurrentIndex(selecionadaId_ ? combo->findData(*selecionadaId_) : -1);
    // `activated` fires on the user's choice only, so setting the index during a rebuild doesn't
    // trigger another load. The id is copied out and the call queued because selecionar replaces
    // this combo, which must first finish emitting its signal.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int i) {
      const QString id = combo->itemData(i).toString();
      QMetaObject::invokeMethod(
          this, [this, id] { selecionar(id); }, Qt::QueuedConnection);
    });
    sh->addWidget(combo, 1);
    v->addLayout(sh);
  }
  auto* ban = EntradaUi::painel(EntradaUi::kAzul, QStringLiteral("bannerAuditoria"));
  auto* bh = new QHBoxLayout(ban);
  auto* bv = new QVBoxLayout;
  bv->addWidget(EntradaUi::rotulo(QStringLiteral("Auditoria e Liberação de Inbound"),
                                  QStringLiteral("font-weight:700; color:#1E3A8A;")));
  bv->addWidget(EntradaUi::rotulo(
      pre_ ? QStringLiteral("A NF-e ") + pre_->numeroNfe + QStringLiteral(" (") + pre_->fornecedorNomeExibicao() +
                 QStringLiteral(") apresentou divergências entre a contagem física e o XML faturado. Aprove "
                                "as ocorrências para liberar a nota para Classificação.")
           : QStringLiteral("Divergências de contagem física, faltas, sobras, avarias ou preços devem ser "
                            "analisadas e aprovadas para liberar a nota para Classificação."),
      QStringLiteral("color:#1E3A8A;")));
  bh->addLayout(bv, 1);
  // Offered only with something pending, so the batch dialog isn't opened from here with an empty
  // id list.
  if (pend > 0) {
    auto* todas = AppButton::primary(QStringLiteral("Aprovar Todas em Lote"), [this] { aprovarTodas(); });
    todas->setObjectName(QStringLiteral("botaoAprovarTodas"));
    todas->setButtonSize(AppButtonSize::small);
    todas->setIconName(QStringLiteral("done_all"));
    bh->addWidget(todas);
  }
  v->addWidget(ban);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* l = new QWidget;
  auto* lv = new QVBoxLayout(l);
  lv->setSpacing(12);
  // Covers two cases: no note at all, or a note with nothing pending. In the second the approved
  // divergences are not listed; with three divergences all approved, the cards give way to the
  // button that leads to classification. Approved cards appear only next to at least one pending.
  if (!pre_ || pend == 0) {
    lv->addStretch();
    auto* t = EntradaUi::titulo(!pre_ ? QStringLiteral("Nenhuma entrada com divergência no momento")
                                      : QStringLiteral("Nenhuma divergência pendente para esta nota"),
                                15);
    t->setObjectName(QStringLiteral("divergenciasVazia"));
    t->setAlignment(Qt::AlignCenter);
    lv->addWidget(t);
    auto* s = EntradaUi::cinza(
        !pre_ ? QStringLiteral("Todas as entradas conferidas estão liberadas.")
              : QStringLiteral("A contagem física conferiu integralmente ou todas as divergências foram aprovadas."));
    s->setAlignment(Qt::AlignCenter);
    lv->addWidget(s);
    auto* b = !pre_ ? AppButton::secondary(QStringLiteral("Ver Painel de Entradas"), [this] { tratarVoltar(); })
                    : AppButton::primary(QStringLiteral("Prosseguir para Classificação"),
                                         [this] { liberarParaClassificacao(); });
    b->setObjectName(QStringLiteral("botaoVazio"));
    lv->addWidget(b, 0, Qt::AlignCenter);
  } else {
    for (const QVariantMap& d : divergencias_) {
      const bool ok = dvAprovada(d);
      auto* f = new QFrame;
      f->setObjectName(QStringLiteral("cardDivergencia"));
      // The selector names this frame so that the border isn't inherited by the labels inside,
      // which are QFrames too.
      f->setStyleSheet(
          QStringLiteral("QFrame#cardDivergencia{background:white; border:1px solid %1; border-radius:10px;}")
              .arg(ok ? EntradaUi::kVerde.name() : EntradaUi::kVermelho.name()));
      auto* h = new QHBoxLayout(f);
      auto* cv = new QVBoxLayout;
      auto* th = new QHBoxLayout;
      const QString tipo = d.value(QStringLiteral("tipo")).toString();
      th->addWidget(EntradaUi::rotulo(tipo, QStringLiteral("font-weight:800; color:%1;")
                                                .arg(ok ? QStringLiteral("#166534") : QStringLiteral("#991B1B"))));
      th->addWidget(EntradaUi::badge(ok ? QStringLiteral("AUTORIZADO") : QStringLiteral("PENDENTE DE DECISÃO"),
                                     ok ? EntradaUi::kVerde : EntradaUi::kVermelho));
      th->addStretch();
      cv->addLayout(th);
      const QString itemId = d.value(QStringLiteral("item_id")).toString();
      // pre_ is set in this branch, as the condition above sends a missing note to the empty
      // state. A divergence without an item id, or whose item isn't in the note, simply gets no
      // product box.
      for (const PreEntradaItemModel& i : pre_->itens)
        if (!itemId.isEmpty() && i.id == itemId) {
          auto* box = EntradaUi::painel(EntradaUi::kCinza);
          auto* bxh = new QHBoxLayout(box);
          bxh->addWidget(EntradaUi::rotulo(QStringLiteral("Produto: ") + i.produtoDescricao.value_or(i.descricaoXml)),
                         1);
          bxh->addWidget(EntradaUi::rotulo(QStringLiteral("XML: ") + EntradaUi::numero(i.quantidadeXml) +
                                           QStringLiteral(" | Físico: ") + EntradaUi::numero(i.quantidadeFisica) +
                                           QStringLiteral(" | Avaria: ") + EntradaUi::numero(i.quantidadeAvaria)));
          cv->addWidget(box);
        }
      const qint64 imp = d.value(QStringLiteral("impacto_financeiro_centavos")).toLongLong();
      if (imp != 0)
        cv->addWidget(EntradaUi::rotulo(QStringLiteral("Impacto Financeiro Estimado: ") + EntradaUi::moeda(imp),
                                        QStringLiteral("color:#DC2626;")));
      if (ok)
        cv->addWidget(EntradaUi::cinza(
            QStringLiteral("Autorizado por: ") + d.value(QStringLiteral("responsavel_aprovacao")).toString(), 11));
      h->addLayout(cv, 1);
      if (!ok) {
        // Copied by value for the button's handler: `d` refers into divergencias_, which the next
        // reload replaces.
        const QString id = d.value(QStringLiteral("id")).toString();
        auto* ap = AppButton::primary(QStringLiteral("Aprovar"),
                                      [this, id, tipo] { aprovarDivergenciaComJustificativa(id, tipo); });
        ap->setButtonSize(AppButtonSize::small);
        ap->setIconName(QStringLiteral("check"));
        ap->setObjectName(QStringLiteral("aprovar_") + id);
        h->addWidget(ap);
      }
      lv->addWidget(f);
    }
  }
  // Below the cards this keeps them at the top; in the empty state it pairs with the stretch above
  // the message to centre it vertically.
  lv->addStretch();
  scroll->setWidget(l);
  v->addWidget(scroll, 1);
  // Remembered so that the next rebuild can remove it.
  conteudo_ = w;
  raiz_->addWidget(w);
}
