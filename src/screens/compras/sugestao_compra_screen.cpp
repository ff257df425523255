/*
 * Shows the current purchase analysis and lets the user filter it, approve quantities and turn it
 * into orders. The provider holds the analysis, the filters and the approvals: a click changes the
 * provider, its changed signal reaches atualizar, and the whole view is built anew from that
 * state. atualizar picks one of three views: loading, empty, or the analysis with its cards,
 * filters and rows. Generating and converting each go through a dialog first, and convertendo_
 * stops a second conversion while one runs. resolver has to run once, before changes in the
 * providers can reach the view.
 */
#include "screens/compras/sugestao_compra_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "models/sugestao_compra_model.h"
#include "providers/fornecedor_provider.h"
#include "providers/sugestao_compra_provider.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_filter_row.h"

namespace {

QString scDinheiro(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

// Wrapping stays off, so the dialog texts that need it turn it on themselves.
QLabel* scTexto(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// A card that answers a click.
class scCartao : public QFrame {
 public:
  // An empty function is allowed: the card then keeps the normal cursor and ignores clicks, as the
  // total card does.
  explicit scCartao(std::function<void()> f) : f_(std::move(f)) {
    if (f_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on the release of the left button only. f_ can lead to a rebuild that discards this card,
  // which works because atualizar removes the old view with deleteLater, after this handler has
  // returned.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (f_ && e->button() == Qt::LeftButton) f_();
  }

 private:
  std::function<void()> f_;
};

// An empty cor falls back to the dark default, and badge adds a third line only when it has text,
// so a metric without one is just label and value.
QWidget* scMetrica(const QString& rotulo, const QString& valor, const QString& cor = {}, const QString& badge = {}) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(scTexto(rotulo, QStringLiteral("color:#64748B; font-size:11px;")));
  v->addWidget(scTexto(
      valor, QStringLiteral("font-weight:700; color:%1;").arg(cor.isEmpty() ? QStringLiteral("#0F172A") : cor)));
  if (!badge.isEmpty()) {
    // The badge background is the primary colour at 10% opacity. HexArgb writes the alpha into the
    // text, as #AARRGGBB; the plain name() would drop it and paint a solid block in the same
    // colour as the letters.
    QColor f = AppColors::primary();
    f.setAlphaF(0.10);
    v->addWidget(
        scTexto(badge, QStringLiteral("color:%1; background:%2; border-radius:4px; padding:1px 6px; font-size:11px;")
                           .arg(AppColors::primary().name(), f.name(QColor::HexArgb))));
  }
  return w;
}

}  // namespace

SugestaoCompraScreen::SugestaoCompraScreen(std::function<void()> onIrParaPedidos, ComprasDependencias deps,
                                           QWidget* parent)
    : QWidget(parent), onIrParaPedidos_(std::move(onIrParaPedidos)), deps_(std::move(deps)) {
  deps_.completar();
  setObjectName(QStringLiteral("SugestaoCompraScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(24, 20, 24, 20);
  // With a provider already at hand the view is built at once. Otherwise it waits for the first
  // showEvent.
  if (deps_.sugestoes) resolver();
}

SugestaoCompraScreen::~SugestaoCompraScreen() = default;

void SugestaoCompraScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // resolvido_ is also set when the constructor has run resolver, so showing the screen, the first
  // time or later, doesn't run it again.
  if (!resolvido_) resolver();
}

void SugestaoCompraScreen::resolver() {
  // Set before anything else and not cleared afterwards, so the signals below are connected once.
  // A second run would make each provider change rebuild the view twice.
  resolvido_ = true;
  deps_.resolverDe(this);
  // Either provider may still be null here. Without sugestoes, atualizar falls to the empty view.
  // Suppliers trigger a rebuild too, because their names fill the filter list.
  if (deps_.sugestoes) connect(deps_.sugestoes, &AppStateHolder::changed, this, &SugestaoCompraScreen::atualizar);
  if (deps_.fornecedores) connect(deps_.fornecedores, &AppStateHolder::changed, this, &SugestaoCompraScreen::atualizar);
  atualizar();
}

void SugestaoCompraScreen::atualizar() {
  // Scroll position, focus and cursor are read while the old view still stands: hiding it would
  // take the focus off the search field.
  const int rolagem = lista_ ? lista_->verticalScrollBar()->value() : 0;
  const bool buscaComFoco = busca_ && busca_->hasFocus();
  const int cursor = busca_ ? busca_->cursorPosition() : 0;
  if (vista_) {
    // The signal that led here may have started in a widget of this very view, so deleting it at
    // once could destroy an object whose handler is still running. deleteLater waits for the event
    // loop, and hide keeps the old view from taking room beside the new one until then.
    vista_->hide();
    vista_->deleteLater();
  }
  // The old field lives on until the deferred delete but must not be used again. The loading and
  // empty views create no search field, so null also tells the end of this method that there is
  // nothing to focus.
  busca_ = nullptr;
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  SugestaoCompraProvider* s = deps_.sugestoes;
  // Loading is tested first, so an existing analysis gives way to the indicator while a new one is
  // being made. The empty view catches a missing provider or analysis, which lets construirAnalise
  // count on both.
  if (s && s->isLoading()) {
    v->addStretch(1);
    v->addWidget(
        new AppLoadingIndicator(QStringLiteral("Analisando histórico de vendas, estoque e lead times..."), 32));
    v->addStretch(1);
  } else if (!s || !s->sugestaoAtual()) {
    construirVazio(v);
  } else {
    construirAnalise(v);
  }
  vista_ = w;
  raiz_->addWidget(w);
  if (lista_) lista_->verticalScrollBar()->setValue(rolagem);
  // Typing reaches the provider and can replace the very field being typed in. Focus and cursor go
  // to the new field: with the cursor at 3 in a five-letter search, the next letter still goes in
  // at 3.
  if (busca_ && buscaComFoco) {
    busca_->setFocus();
    busca_->setCursorPosition(cursor);
  }
}

// Needs neither provider nor analysis, as atualizar also comes here when sugestoes is null. The
// button then still opens the dialog, whose confirm handler stops at its own null check.
void SugestaoCompraScreen::construirVazio(QVBoxLayout* v) {
  QPointer<SugestaoCompraScreen> self(this);
  v->addWidget(scTexto(QStringLiteral("Sugestões Analíticas de Compra"),
                       QStringLiteral("font-size:22px; font-weight:800; color:#0F172A;")));
  v->addWidget(
      scTexto(QStringLiteral("Análise preditiva de demanda, reposição preventiva e cálculo de ponto de pedido"),
              QStringLiteral("color:#64748B;")));
  auto* div = new QFrame;
  div->setFrameShape(QFrame::HLine);
  v->addWidget(div);
  v->addStretch(1);
  auto* icone = scTexto(MaterialIcons::glyph(QStringLiteral("analytics")), QStringLiteral("color:#2563EB;"));
  icone->setFont(MaterialIcons::font(48));
  v->addWidget(icone, 0, Qt::AlignHCenter);
  auto* t = scTexto(QStringLiteral("Nenhuma análise gerada ainda"), QStringLiteral("font-size:18px; font-weight:700;"));
  t->setObjectName(QStringLiteral("vazioTitulo"));
  v->addWidget(t, 0, Qt::AlignHCenter);
  v->addWidget(
      scTexto(QStringLiteral("Clique no botão abaixo para processar todo o histórico da empresa e sugerir as compras "
                             "necessárias."),
              QStringLiteral("color:#64748B;")),
      0, Qt::AlignHCenter);
  auto* b = AppButton::primary(QStringLiteral("Gerar Análise Agora"), [self] {
    if (self) self->confirmarGeracaoAnalise();
  });
  b->setIconName(QStringLiteral("play_arrow"));
  b->setObjectName(QStringLiteral("botaoGerarAnalise"));
  v->addWidget(b, 0, Qt::AlignHCenter);
  v->addStretch(2);
}

// Must be called only with a provider and a current analysis, which atualizar has tested; both are
// dereferenced here without a check. It sets busca_ and lista_, which atualizar reads right after.
void SugestaoCompraScreen::construirAnalise(QVBoxLayout* v) {
  QPointer<SugestaoCompraScreen> self(this);
  SugestaoCompraProvider* s = deps_.sugestoes;
  const SugestaoCompraModel& sug = *s->sugestaoAtual();

  auto* topo = new QHBoxLayout;
  auto* tv = new QVBoxLayout;
  auto* th = new QHBoxLayout;
  th->addWidget(scTexto(QStringLiteral("Sugestões Analíticas de Compra"),
                        QStringLiteral("font-size:22px; font-weight:800; color:#0F172A;")));
  auto* chip =
      sug.isProcessada()
          ? scTexto(QStringLiteral("Processada em Pedidos"),
                    QStringLiteral(
                        "color:#4338CA; background:#E0E7FF; border-radius:6px; padding:2px 8px; font-weight:700;"))
          : scTexto(QStringLiteral("Análise Recente"),
                    QStringLiteral(
                        "color:#15803D; background:#DCFCE7; border-radius:6px; padding:2px 8px; font-weight:700;"));
  chip->setObjectName(QStringLiteral("chipStatusSugestao"));
  th->addWidget(chip);
  th->addStretch(1);
  tv->addLayout(th);
  // The quotes around às make Qt copy the letters as they are; outside them the s would be read as
  // a seconds field and replaced by a number.
  tv->addWidget(scTexto(QStringLiteral("Gerada em ") +
                            sug.dataGeracao.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")) +
                            QStringLiteral(" • Cobertura Alvo: 30 dias"),
                        QStringLiteral("color:#64748B;")));
  topo->addLayout(tv, 1);
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar Análise"), [self] {
    if (self) self->confirmarGeracaoAnalise();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  auto* converter = AppButton::primary(QStringLiteral("Converter em Pedidos (%1)").arg(sug.totalAprovados()), [self] {
    if (self) self->confirmarConversaoEmPedidos();
  });
  converter->setIconName(QStringLiteral("shopping_cart"));
  converter->setObjectName(QStringLiteral("botaoConverter"));
  // Converting needs at least one approved product and no conversion under way. The label and this
  // test read the same count, so a button showing (0) is disabled.
  converter->setActionEnabled(sug.totalAprovados() >= 1 && !convertendo_);
  topo->addWidget(atualizar, 0, Qt::AlignTop);
  topo->addWidget(converter, 0, Qt::AlignTop);
  v->addLayout(topo);

  auto* cartoes = new QHBoxLayout;
  // One row of data per card. classe is the criticality that a click filters by and also ends the
  // card's object name; the total card leaves it empty, so it has no click and is not marked.
  struct Def {
    QString titulo, valor, sub, cor, borda, fundo, classe;
  };
  QColor tint = AppColors::primary();
  tint.setAlphaF(0.08);
  const QList<Def> defs{{QStringLiteral("Risco de Ruptura"), QString::number(sug.totalRuptura()),
                         QStringLiteral("Estoque esgotado ou < prazo de entrega"), QStringLiteral("#B91C1C"),
                         QStringLiteral("#FECACA"), QStringLiteral("#FEF2F2"), CriticidadeSugestao::kRuptura},
                        {QStringLiteral("Alerta (Ponto de Pedido)"), QString::number(sug.totalAlerta()),
                         QStringLiteral("Atingiu o estoque de reposição"), QStringLiteral("#B45309"),
                         QStringLiteral("#FDE68A"), QStringLiteral("#FFFBEB"), CriticidadeSugestao::kAlerta},
                        {QStringLiteral("Estoque em Excesso"), QString::number(sug.totalExcesso()),
                         QStringLiteral("Cobertura > 150% do alvo (não comprar)"), QStringLiteral("#2860D9"),
                         QStringLiteral("#D9E4FB"), tint.name(QColor::HexArgb), CriticidadeSugestao::kExcesso},
                        {QStringLiteral("Total Aprovado p/ Compra"),
                         scDinheiro(sug.totalAprovadoCentavos()),
                         Plural::contagem(sug.totalAprovados(), QStringLiteral("produto selecionado"),
                                          QStringLiteral("produtos selecionados")),
                         QStringLiteral("#15803D"),
                         QStringLiteral("#BBF7D0"),
                         QStringLiteral("#F0FDF4"),
                         {}}};
  for (const Def& d : defs) {
    const QString classe = d.classe;
    // classe is captured by value, as d belongs to a list that ends with this method while the
    // card goes on answering clicks.
    auto* c = new scCartao(classe.isEmpty() ? std::function<void()>{} : [self, classe] {
      if (self) self->tocarCartao(classe);
    });
    const bool marcado = !classe.isEmpty() && s->filtroCriticidade() == classe;
    c->setObjectName(QStringLiteral("cartao_") + (classe.isEmpty() ? QStringLiteral("APROVADO") : classe));
    // The style is tied to the card's own object name, so its border doesn't spread to the labels
    // inside. The card of the active filter swaps its pale 1px border for a 2px one in its text
    // colour.
    c->setStyleSheet(QStringLiteral("#%1{background:%2; border:%3px solid %4; border-radius:12px;}")
                         .arg(c->objectName(), d.fundo, marcado ? QStringLiteral("2") : QStringLiteral("1"),
                              marcado ? d.cor : d.borda));
    auto* cv = new QVBoxLayout(c);
    cv->addWidget(scTexto(d.titulo, QStringLiteral("color:%1; font-weight:700;").arg(d.cor)));
    auto* valor = scTexto(d.valor, QStringLiteral("color:%1; font-size:26px; font-weight:800;").arg(d.cor));
    valor->setObjectName(QStringLiteral("valorCartao"));
    cv->addWidget(valor);
    cv->addWidget(scTexto(d.sub, QStringLiteral("color:%1; font-size:11px;").arg(d.cor)));
    cartoes->addWidget(c, 1);
  }
  v->addLayout(cartoes);

  auto* filtros = new QHBoxLayout;
  busca_ = new QLineEdit(s->busca());
  busca_->setObjectName(QStringLiteral("buscaSugestao"));
  busca_->setPlaceholderText(QStringLiteral("Buscar por produto, código de barras ou fornecedor..."));
  busca_->setMinimumHeight(38);
  // textEdited fires for the user's edits and not for setText. The field is created with the
  // provider's text on each rebuild, and text set by code must not be sent back as a new search.
  connect(busca_, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (self && self->deps_.sugestoes) self->deps_.sugestoes->definirBusca(t);
  });
  filtros->addWidget(busca_, 3);
  // An invalid QVariant stands for no supplier filter, both in this first entry and in the
  // selected value; the handler turns it back into nullopt. Without the supplier provider this
  // entry is the whole list.
  QList<AppFilterEntry> fs{{QVariant(), QStringLiteral("Todos os Fornecedores")}};
  if (deps_.fornecedores)
    for (const FornecedorModel& f : deps_.fornecedores->fornecedores()) fs.append({f.id, f.nomeExibicao()});
  auto* forn = new AppFilterDropdown({s->filtroFornecedor() ? QVariant(*s->filtroFornecedor()) : QVariant(), fs,
                                      [self](const QVariant& val) {
                                        if (!self || !self->deps_.sugestoes) return;
                                        const std::optional<QString> id =
                                            val.isValid() ? std::optional<QString>(val.toString()) : std::nullopt;
                                        // Queued, so the dropdown's own handler finishes before
                                        // the filter changes and the view holding the dropdown is
                                        // replaced. id is copied for the later call, and self is
                                        // checked again then, as the screen may be gone in
                                        // between.
                                        QMetaObject::invokeMethod(
                                            self,
                                            [self, id] {
                                              if (self && self->deps_.sugestoes)
                                                self->deps_.sugestoes->definirFiltroFornecedor(id);
                                            },
                                            Qt::QueuedConnection);
                                      },
                                      QStringLiteral("Todos os Fornecedores")});
  filtros->addWidget(forn, 2);
  auto* alternar = AppButton::secondary(QStringLiteral("Alternar Seleção"), [self] {
    if (self) self->alternarSelecao();
  });
  alternar->setIconName(QStringLiteral("select_all"));
  filtros->addWidget(alternar);
  v->addLayout(filtros);

  // The list follows the provider's filters, while the cards above take their counts from the
  // analysis itself.
  const QList<SugestaoCompraItemModel> itens = s->itensFiltrados();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("listaSugestao"));
  auto* lv = new QVBoxLayout(corpo);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(0);
  if (itens.isEmpty()) {
    lv->addWidget(
        scTexto(QStringLiteral("Nenhum item corresponde aos filtros selecionados."), QStringLiteral("color:#64748B;")),
        0, Qt::AlignHCenter);
  } else {
    for (const SugestaoCompraItemModel& i : itens) lv->addWidget(linha(i));
  }
  // The stretch takes the spare height, so the rows of a short list stay together at the top.
  lv->addStretch(1);
  scroll->setWidget(corpo);
  lista_ = scroll;
  v->addWidget(scroll, 1);
}

// Builds one row from the item as it is now. The handlers keep copies of its id and quantity and
// not the reference, since the item belongs to a list local to construirAnalise.
QWidget* SugestaoCompraScreen::linha(const SugestaoCompraItemModel& i) {
  QPointer<SugestaoCompraScreen> self(this);
  auto* row = new QFrame;
  row->setObjectName(QStringLiteral("linhaSugestao"));
  row->setProperty("itemId", i.id);
  row->setStyleSheet(QStringLiteral("#linhaSugestao{background:white; border-bottom:1px solid #F1F5F9;}"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(8, 8, 8, 8);
  auto* check = new QCheckBox;
  check->setObjectName(QStringLiteral("aprovado"));
  check->setChecked(i.aprovadoParaPedido);
  const QString id = i.id;
  // clicked reports the user's click and not setChecked, so drawing the row doesn't count as an
  // approval. The provider call is queued, which lets the checkbox finish its click before a
  // rebuild discards it.
  connect(check, &QCheckBox::clicked, this, [self, id](bool v) {
    if (!self || !self->deps_.sugestoes) return;
    QMetaObject::invokeMethod(
        self,
        [self, id, v] {
          if (self && self->deps_.sugestoes) self->deps_.sugestoes->toggleItemAprovado(id, v);
        },
        Qt::QueuedConnection);
  });
  h->addWidget(check);
  // NORMAL is the fallback. The three tests are independent, so if more than one held, the last
  // would win: EXCESSO over ALERTA over RUPTURA.
  QString palavra = QStringLiteral("NORMAL"), cor = QStringLiteral("#16A34A"), fundo = QStringLiteral("#DCFCE7");
  if (i.isRuptura())
    palavra = QStringLiteral("RUPTURA"), cor = QStringLiteral("#DC2626"), fundo = QStringLiteral("#FEE2E2");
  if (i.isAlerta())
    palavra = QStringLiteral("ALERTA"), cor = QStringLiteral("#D97706"), fundo = QStringLiteral("#FEF3C7");
  if (i.isExcesso())
    palavra = QStringLiteral("EXCESSO"), cor = QStringLiteral("#0284C7"), fundo = QStringLiteral("#EAF0FD");
  auto* badge = scTexto(
      palavra,
      QStringLiteral("color:%1; background:%2; border-radius:6px; padding:2px 8px; font-weight:700;").arg(cor, fundo));
  badge->setToolTip(i.motivoSugestao.value_or(QString()));
  badge->setFixedWidth(86);
  badge->setAlignment(Qt::AlignCenter);
  h->addWidget(badge);
  auto* prod = new QVBoxLayout;
  prod->addWidget(scTexto(i.produtoDescricao.value_or(QStringLiteral("Produto")),
                          QStringLiteral("font-weight:700; color:#0F172A;")));
  prod->addWidget(scTexto(QStringLiteral("Cód: %1 • Forn: %2 • Prazo: %3d")
                              .arg(i.produtoCodigo.value_or(QStringLiteral("-")),
                                   i.fornecedorNome.value_or(QStringLiteral("Não vinculado")))
                              .arg(i.leadTimeDias),
                          QStringLiteral("color:#64748B; font-size:12px;")));
  h->addLayout(prod, 4);
  const QString unidade = i.produtoUnidade.value_or(QStringLiteral("UN"));
  auto* metricas = new QHBoxLayout;
  // The badge for goods in transit appears only above zero and is written in whole units: 12 on
  // the way reads +12 trânsito.
  metricas->addWidget(scMetrica(QStringLiteral("Estoque Físico"),
                                MaskUtils::formatarQuantidade(i.estoqueAtual, 3, true) + QLatin1Char(' ') + unidade, {},
                                i.estoqueTransito > 0
                                    ? QStringLiteral("+%1 trânsito").arg(QString::number(i.estoqueTransito, 'f', 0))
                                    : QString()));
  metricas->addWidget(scMetrica(QStringLiteral("Venda Média"),
                                MaskUtils::formatarQuantidade(i.vendaMediaDiaria, 1, true) + QStringLiteral(" /dia")));
  // A coverage of 999 or more is shown as Estável in place of a number. The figure turns red when
  // coverage doesn't exceed the lead time: 5 days of stock against a lead time of 7 is red, and so
  // is 7 against 7, while 8 is not.
  metricas->addWidget(
      scMetrica(QStringLiteral("Cobertura"),
                i.previsaoDiasCobertura >= 999
                    ? QStringLiteral("Estável")
                    : MaskUtils::formatarQuantidade(i.previsaoDiasCobertura, 1, true) + QStringLiteral(" dias"),
                i.previsaoDiasCobertura <= i.leadTimeDias ? QStringLiteral("#DC2626") : QString()));
  h->addLayout(metricas, 3);
  auto* qv = new QVBoxLayout;
  qv->addWidget(
      scTexto(QStringLiteral("Sugerido: ") + QString::number(i.quantidadeSugerida, 'f', 0) + QLatin1Char(' ') + unidade,
              QStringLiteral("color:#64748B; font-size:11px;")),
      0, Qt::AlignRight);
  auto* stepper = new QHBoxLayout;
  // Both buttons work from this copy, taken when the row is built: at 3 they ask for 2 or 4. A
  // second click counts from the new quantity only once the row has been rebuilt.
  const double q = i.quantidadeAprovada;
  auto* menos = AppButton::ghost(QStringLiteral("remove"), {}, [self, id, q] {
    if (self && self->deps_.sugestoes) self->deps_.sugestoes->atualizarQuantidadeItem(id, q - 1);
  });
  menos->setToolTip(QStringLiteral("Diminuir quantidade aprovada"));
  menos->setObjectName(QStringLiteral("menos"));
  menos->setActionEnabled(q > 0);
  // The quantity stays visible but grey while the item isn't approved, and the cost further on
  // does the same. Approval and quantity are separate states, and gruposSelecionados asks for
  // both.
  auto* valor = scTexto(
      QString::number(q, 'f', 0),
      i.aprovadoParaPedido
          ? QStringLiteral(
                "background:#EFF6FF; border:1px solid #93C5FD; color:#1E3A8A; padding:3px 10px; font-weight:700;")
          : QStringLiteral(
                "background:#F1F5F9; border:1px solid #CBD5E1; color:#94A3B8; padding:3px 10px; font-weight:700;"));
  valor->setObjectName(QStringLiteral("quantidadeAprovada"));
  auto* mais = AppButton::ghost(QStringLiteral("add"), {}, [self, id, q] {
    if (self && self->deps_.sugestoes) self->deps_.sugestoes->atualizarQuantidadeItem(id, q + 1);
  });
  mais->setToolTip(QStringLiteral("Aumentar quantidade aprovada"));
  mais->setObjectName(QStringLiteral("mais"));
  stepper->addStretch(1);
  stepper->addWidget(menos);
  stepper->addWidget(valor);
  stepper->addWidget(mais);
  qv->addLayout(stepper);
  h->addLayout(qv, 3);
  auto* cv = new QVBoxLayout;
  cv->addWidget(scTexto(scDinheiro(i.custoTotalCentavos), i.aprovadoParaPedido
                                                              ? QStringLiteral("font-weight:800; color:#0F172A;")
                                                              : QStringLiteral("font-weight:800; color:#94A3B8;")),
                0, Qt::AlignRight);
  cv->addWidget(scTexto(QStringLiteral("un: ") + scDinheiro(i.custoUnitarioCentavos),
                        QStringLiteral("color:#64748B; font-size:11px;")),
                0, Qt::AlignRight);
  h->addLayout(cv, 1);
  return row;
}

// A second tap on the active card clears the filter: with kAlerta set, the alert card gives
// kTodos, while the excess card switches straight to kExcesso.
void SugestaoCompraScreen::tocarCartao(const QString& c) {
  if (!deps_.sugestoes) return;
  deps_.sugestoes->definirFiltroCriticidade(deps_.sugestoes->filtroCriticidade() == c ? CriticidadeSugestao::kTodos
                                                                                      : c);
}

void SugestaoCompraScreen::alternarSelecao() {
  if (!deps_.sugestoes) return;
  bool todos = true;
  for (const SugestaoCompraItemModel& i : deps_.sugestoes->itensFiltrados()) todos = todos && i.aprovadoParaPedido;
  deps_.sugestoes->selecionarTodos(!todos);
}

// Counts approved lines per supplier for the conversion dialog, in order of first appearance. It
// reads the whole analysis and not the filtered list, so approved items hidden by a filter count
// too. Lines for A, B and A give A with 2 and B with 1.
QList<SugestaoCompraScreen::Grupo> SugestaoCompraScreen::gruposSelecionados() const {
  QList<Grupo> g;
  if (!deps_.sugestoes || !deps_.sugestoes->sugestaoAtual()) return g;
  for (const SugestaoCompraItemModel& i : deps_.sugestoes->sugestaoAtual()->itens) {
    // Written as a negated test so that a NaN quantity is dropped along with zero and negative
    // ones.
    if (!i.aprovadoParaPedido || !(i.quantidadeAprovada > 0)) continue;
    // A missing name and an empty one share the same group. value_or turns both into empty text,
    // so the name is dereferenced only in the branch where it is known to exist.
    const QString nome =
        i.fornecedorNome.value_or(QString()).isEmpty() ? QStringLiteral("Diversos / A Definir") : *i.fornecedorNome;
    auto it = std::find_if(g.begin(), g.end(), [&](const Grupo& x) { return x.nome == nome; });
    if (it == g.end())
      g.append({nome, 1});
    else
      ++it->itens;
  }
  return g;
}

QWidget* SugestaoCompraScreen::confirmarGeracaoAnalise() {
  // The buttons start with empty handlers because the real ones need the dialog, while the dialog
  // takes the buttons in its options. The handlers are set further down, once the dialog exists.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  auto* executar = AppButton::primary(QStringLiteral("Executar Análise"), [] {});
  executar->setObjectName(QStringLiteral("botaoExecutarAnalise"));
  AppDialog::Options o;
  o.actions = {cancelar, executar};
  o.maxWidth = 520;
  auto* corpo =
      scTexto(QStringLiteral("O sistema analisará todo o histórico de vendas (7, 30 e 90 dias), devoluções, estoque "
                             "físico e pedidos em aberto para calcular a necessidade exata de reposição de cada "
                             "produto."));
  corpo->setWordWrap(true);
  auto* d = new AppDialog(window(), QStringLiteral("Gerar Nova Análise de Compras?"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoGerarAnalise"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on close and the screen may go first, so the handlers hold guarded
  // pointers and test them when pressed.
  QPointer<AppDialog> ref(d);
  QPointer<SugestaoCompraScreen> self(this);
  cancelar->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  executar->setOnPressed([ref, self] {
    // The dialog is accepted before the work starts, so it isn't left waiting for an answer while
    // the analysis runs. self is checked again after gerarSugestao, in case the screen went away
    // during the call.
    if (ref) ref->accept();
    if (!self || !self->deps_.sugestoes) return;
    const bool ok = self->deps_.sugestoes->gerarSugestao(self->deps_.usuarioId());
    if (ok && self)
      showBlurredPopup(self, QStringLiteral("Sugestões de compra atualizadas com base nos dados mais recentes."),
                       QStringLiteral("Análise Concluída"), PopupType::success);
  });
  d->openOver();
  return d;
}

// Returns null when no dialog opens: no analysis, a conversion already running, or no item
// selected. Callers must allow for that.
QWidget* SugestaoCompraScreen::confirmarConversaoEmPedidos() {
  if (!deps_.sugestoes || !deps_.sugestoes->sugestaoAtual() || convertendo_) return nullptr;
  const SugestaoCompraModel& sug = *deps_.sugestoes->sugestaoAtual();
  const QList<Grupo> grupos = gruposSelecionados();
  // n adds up lines and not units, so an item with 20 units approved adds 1. It is worked out
  // apart from the count on the button, so zero has to be handled here as well.
  int n = 0;
  for (const Grupo& g : grupos) n += g.itens;
  if (n == 0) {
    showBlurredPopup(this, QStringLiteral("Marque ao menos um produto com quantidade aprovada para gerar pedidos."),
                     QStringLiteral("Nenhum Item Selecionado"), PopupType::warning);
    return nullptr;
  }
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* t = scTexto(QStringLiteral("Deseja converter os %1 itens selecionados em Pedidos de Compra oficiais?").arg(n));
  t->setWordWrap(true);
  v->addWidget(t);
  auto* caixa = new QFrame;
  caixa->setObjectName(QStringLiteral("resumoConversao"));
  caixa->setStyleSheet(
      QStringLiteral("#resumoConversao{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
  auto* cv = new QVBoxLayout(caixa);
  cv->addWidget(scTexto(QStringLiteral("Valor Total Estimado: ") + scDinheiro(sug.totalAprovadoCentavos()),
                        QStringLiteral("font-weight:700;")));
  // The text announces one order per group: with A at 2 lines and B at 1 it speaks of 2 orders for
  // 3 items.
  cv->addWidget(scTexto(QStringLiteral("Serão gerados %1 pedidos separados por fornecedor:").arg(grupos.size())));
  for (const Grupo& g : grupos) {
    auto* l = scTexto(QStringLiteral("• %1: %2 %3")
                          .arg(g.nome)
                          .arg(g.itens)
                          .arg(g.itens == 1 ? QStringLiteral("item") : QStringLiteral("itens")));
    l->setObjectName(QStringLiteral("grupoConversao"));
    cv->addWidget(l);
  }
  v->addWidget(caixa);
  // a processed analysis already made its orders: converting again makes a new set
  const bool novaConversao = sug.isProcessada();
  if (novaConversao) {
    auto* aviso = scTexto(
        QStringLiteral("Esta análise já foi convertida em pedidos. Confirmar criará um novo conjunto de pedidos."),
        QStringLiteral("color:#B45309;"));
    aviso->setWordWrap(true);
    v->addWidget(aviso);
  }
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), [] {});
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar e Criar Pedidos"), [] {});
  confirmar->setObjectName(QStringLiteral("botaoConfirmarConversao"));
  AppDialog::Options o;
  o.actions = {voltar, confirmar};
  o.maxWidth = 480;
  auto* d = new AppDialog(window(), QStringLiteral("Gerar Pedidos de Compra"), conteudo, o);
  d->setObjectName(QStringLiteral("dialogoConverter"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> ref(d);
  QPointer<SugestaoCompraScreen> self(this);
  voltar->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  // novaConversao is fixed when the dialog is built and copied into the handler, so the provider
  // is told the same thing the user was shown.
  confirmar->setOnPressed([ref, self, novaConversao] {
    if (ref) ref->accept();
    // The flag is tested again because time passes between opening the dialog and pressing the
    // button. It goes up before the call, and both the success path and the catch lower it; left
    // up, it would block later conversions.
    if (!self || !self->deps_.sugestoes || self->convertendo_) return;
    self->convertendo_ = true;
    try {
      const QList<PedidoCompraModel> pedidos =
          self->deps_.sugestoes->converterEmPedidos(self->deps_.usuarioId(), self->deps_.usuarioNome(), novaConversao);
      // The screen may be destroyed while the provider works, so self is tested before a member is
      // touched, in the catch as well.
      if (!self) return;
      self->convertendo_ = false;
      showBlurredPopup(self,
                       QStringLiteral("Foram gerados %1 pedidos de compra no status Rascunho.").arg(pedidos.size()),
                       QStringLiteral("Pedidos Criados com Sucesso"), PopupType::success);
      // Navigation comes last, after the success popup has been requested, and only if a callback
      // was given.
      if (self->onIrParaPedidos_) self->onIrParaPedidos_();
    } catch (const std::exception&) {
      if (!self) return;
      self->convertendo_ = false;
      showBlurredPopup(self, describeException(std::current_exception()), QStringLiteral("Erro ao Criar Pedidos"),
                       PopupType::error);
    }
  });
  d->openOver();
  return d;
}
