/*
 * Shows the IBS/CBS setup in four tabs and lets the user bind a profile to an NCM, edit or
 * duplicate profiles, and simulate the tax on one product. carregarDados reads everything in the
 * background into one Carga, and its callback copies that into the members from which the first
 * three tabs are rebuilt; the simulator tab is built once and kept. The writes started here also
 * run in the background and, on success, end in another carregarDados. Simulations are numbered so
 * that late answers can be dropped.
 */
#include "screens/fiscal/reforma_tributaria_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

#include <cmath>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "repositories/ibscbs_repository.h"
#include "repositories/produto_repository.h"
#include "screens/fiscal/regra_fiscal_form_screen.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/rtc_classificacao_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

// Without a parent the label has to be put into a layout, which hands it to the widget the layout
// serves.
QLabel* rotuloRt(const QString& t, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(t, parent);
  l->setStyleSheet(estilo);
  return l;
}

// The icon is text: the glyph needs the icon font set here, and it takes its colour from the style
// sheet as any label does.
QLabel* iconeRt(const QString& glifo, const QString& cor, int tamanho = 20) {
  auto* l = new QLabel(MaterialIcons::glyph(glifo));
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:none;").arg(cor));
  return l;
}

// The selector carries the object name because QLabel is itself a QFrame: a bare QFrame rule would
// also draw the white box and border around each label inside the card.
QFrame* cartaoRt(const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(
      QStringLiteral("QFrame#%1{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}").arg(nome));
  return f;
}

// Rethrowing is how the type behind an exception_ptr is recovered. The pointer must not be null,
// so callers test erro first.
QString mensagemRt(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const AppException& e) {
    return e.mensagem();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  // Reached when the thing thrown is neither an AppException nor a std::exception; the empty
  // handler above falls through to here.
  return QStringLiteral("erro desconhecido");
}

// The body is stretched to the width of the view and scrolls vertically only. The scroll area
// takes ownership of the body, which must already have its layout when it is passed in, as
// QScrollArea requires.
QScrollArea* rolagemRt(QWidget* corpo) {
  auto* s = new QScrollArea;
  s->setWidgetResizable(true);
  s->setFrameShape(QFrame::NoFrame);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setWidget(corpo);
  return s;
}

// Empties a layout, nested layouts included, so that it can be filled again. takeAt hands each
// item over to the caller, which is why the item is deleted here; index 0 is taken every time
// because the remaining items move up.
void limparRt(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater only acts once control is back in the event loop. Hidden at once, the old
      // widget does not show beside its replacement until then.
      w->hide();
      w->deleteLater();
    }
    // A nested layout does not own the widgets it arranges, so they are cleared first; the delete
    // below then removes the nested layout, which is its own item.
    if (QLayout* l = item->layout()) limparRt(l);
    delete item;
  }
}

// Gives the text to display for a group's NCM, with a dash for a null code. The buttons pass on
// the raw ncm_codigo, not this text.
QString ncmDoGrupo(const QVariantMap& g) {
  const QVariant v = g.value(QStringLiteral("ncm_codigo"));
  if (v.isNull()) return QStringLiteral("-");
  // the products without an NCM come grouped under the query's own key
  if (v.toString() == QLatin1String("SEM_NCM")) return QStringLiteral("Sem NCM");
  return v.toString();
}

// The tab icons: a glyph of the icon font drawn into a small pixmap.
QIcon iconeAba(const QString& glifo) {
  QPixmap px(36, 36);
  // A new QPixmap starts with undefined content, so it is made transparent before the glyph is
  // drawn.
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setFont(MaterialIcons::font(30));
  p.setPen(QColor(0x47, 0x55, 0x69));
  p.drawText(px.rect(), Qt::AlignCenter, MaterialIcons::glyph(glifo));
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  return QIcon(px);
}

// Rates arrive here as percent figures already: 0.9 stands for 0.9%, so nothing is multiplied by
// 100.
QString duas(double v) { return MaskUtils::formatarQuantidade(v, 2); }

}  // namespace

// Builds the header and the stacked area, then the tabs, and only then starts the load, whose
// callback writes to area_, abas_ and the simulator's fields without checking that they exist.
ReformaTributariaScreen::ReformaTributariaScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReformaTributariaScreen"));
  // A QWidget subclass paints no style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#ReformaTributariaScreen{background:#F8FAFC;}"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(24, 20, 24, 16);
  raiz->setSpacing(14);

  // Callbacks keep this guarded pointer rather than a bare this; it turns null when the screen is
  // destroyed, and a late call then does nothing.
  QPointer<ReformaTributariaScreen> self(this);
  auto* cab = new QWidget;
  cabecalho_ = new QBoxLayout(QBoxLayout::LeftToRight, cab);
  cabecalho_->setContentsMargins(0, 0, 0, 0);
  auto* bloco = new QWidget;
  auto* bv = new QVBoxLayout(bloco);
  bv->setContentsMargins(0, 0, 0, 0);
  bv->setSpacing(4);
  auto* th = new QHBoxLayout;
  th->setSpacing(8);
  auto* titulo = rotuloRt(QStringLiteral("Reforma Tributária (IBS / CBS)"),
                          QStringLiteral("color:#0F172A;font-size:20px;font-weight:700;"));
  titulo->setObjectName(QStringLiteral("tituloReforma"));
  th->addWidget(titulo);
  th->addWidget(AppStatusBadge::success(QStringLiteral("EC 132/2023 • RTC 2026")));
  th->addStretch(1);
  bv->addLayout(th);
  bv->addWidget(rotuloRt(QStringLiteral("Configuração simples com herança automática. Configure uma vez, reutilize "
                                        "em toda a empresa."),
                         QStringLiteral("color:#64748B;font-size:13px;")));
  cabecalho_->addWidget(bloco, 1);
  auto* acoes = new QWidget;
  auto* ah = new QHBoxLayout(acoes);
  ah->setContentsMargins(0, 0, 0, 0);
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->carregarDados();
  });
  atualizar->setIconName(QStringLiteral("refresh_rounded"));
  atualizar->setObjectName(QStringLiteral("botaoAtualizar"));
  auto* rapido = AppButton::primary(QStringLiteral("Simulador Rápido"), [self] {
    // 3 is the simulator's position, fixed by the order of the addTab calls in montarAbas.
    if (self && self->abas_) self->abas_->setCurrentIndex(3);
  });
  rapido->setIconName(QStringLiteral("bolt_rounded"));
  rapido->setObjectName(QStringLiteral("botaoSimuladorRapido"));
  ah->addWidget(atualizar);
  ah->addWidget(rapido);
  cabecalho_->addWidget(acoes, 0, Qt::AlignLeft | Qt::AlignVCenter);
  raiz->addWidget(cab);

  abas_ = new QTabWidget;
  abas_->setObjectName(QStringLiteral("abasReforma"));
  abas_->setUsesScrollButtons(true);
  abas_->setDocumentMode(true);
  area_ = new QStackedWidget;
  // The order of these two pages matters: carregarDados shows index 0 while it loads and index 1
  // when it is done.
  area_->addWidget(new AppLoadingIndicator({}, 28));
  area_->addWidget(abas_);
  raiz->addWidget(area_, 1);
  montarAbas();
  carregarDados();
}

// Turns the one header layout instead of building a second, so the title block and the buttons
// stay the same widgets. A width of exactly 720 still puts them side by side; 719 stacks them.
void ReformaTributariaScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // the actions stand beside the title from 720 px, under it below
  cabecalho_->setDirection(event->size().width() >= 720 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Reads an amount typed in Brazilian notation, with the dot for thousands and the comma for
// decimals, and returns it in centavos.
qint64 ReformaTributariaScreen::baseEmCentavos(const QString& texto) {
  QString t = texto;
  // The dots must go before the comma becomes one. "1.234,56" turns into "1234,56", then
  // "1234.56", and ends as 123456. In the opposite order "100,00" would lose its decimal mark and
  // be read as 10000.
  t.remove(QLatin1Char('.'));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > 1e13) return 10000;
  // Rounded, not truncated, because decimals are inexact in binary: 0.29 * 100.0 comes out just
  // under 29, and a plain cast would give 28.
  return std::llround(v * 100.0);
}

// Takes the summary prepared during the load, which includes the reference rates. A profile whose
// id has no entry there gets a summary made without rates.
QString ReformaTributariaScreen::resumoDe(const PerfilFiscalIbsCbsModel& perfil) const {
  return resumos_.value(perfil.id, perfil.resumoAmigavel(std::nullopt, std::nullopt));
}

// ---- loading

void ReformaTributariaScreen::carregarDados() {
  // Shows the loading page, gathers everything in a worker and copies it into the members in the
  // callback. Rules, profiles and products are all read again, so the same method serves for the
  // first load, the refresh button and the reload after a change.
  carregando_ = true;
  area_->setCurrentIndex(0);
  // Carries the whole result from the worker to the callback as one value, so the members are
  // replaced together or, after an error, not at all.
  struct Carga {
    QVariantMap cobertura;
    QList<QVariantMap> grupos;
    QList<PerfilFiscalIbsCbsModel> perfis;
    QHash<QString, QString> resumos;
    QList<ProdutoModel> produtos;
  };
  QPointer<ReformaTributariaScreen> self(this);
  runInBackground<Carga>(
      this,
      [] {
        // The worker captures nothing and fills only this local Carga; the screen's members are
        // left to the callback below.
        Carga c;
        IbsCbsRepository repo;
        c.cobertura = repo.obterEstatisticasCobertura();
        c.grupos = repo.listarAgrupadoPorNcm();
        c.perfis = repo.listarPerfis(true);
        ProdutoListagem f;
        f.onlyActive = true;
        c.produtos = ProdutoRepository(SyncOutboxPort::padrao()).getAll(f);
        // the summaries read today's reference rates, which may load the official base
        const auto ref = RtcClassificacaoService::instance().aliquotasEm(QDateTime::currentDateTime());
        // The IBS rate is the state part plus the municipal part, for instance 0.06 + 0.04 = 0.10.
        // With no reference for the current moment both rates stay empty, and the summaries are
        // made without them.
        const std::optional<double> ibs = ref ? std::optional<double>(ref->ibsUf + ref->ibsMun) : std::nullopt;
        const std::optional<double> cbs = ref ? std::optional<double>(ref->cbs) : std::nullopt;
        for (const auto& p : c.perfis) c.resumos.insert(p.id, p.resumoAmigavel(ibs, cbs));
        return c;
      },
      [self](Carga c, std::exception_ptr erro) {
        if (!self) return;
        self->carregando_ = false;
        // After a failure the members and tabs keep what they had, and the tabs come back into
        // view. carregado is emitted here too, so that whoever waits for the load to end is
        // released in either case.
        if (erro) {
          self->area_->setCurrentIndex(1);
          AppToast::error(self, QStringLiteral("Erro ao carregar dados fiscais: ") + mensagemRt(erro));
          emit self->carregado();
          return;
        }
        self->cobertura_ = c.cobertura;
        self->grupos_ = c.grupos;
        self->perfis_ = c.perfis;
        self->resumos_ = c.resumos;
        self->produtos_ = c.produtos;
        // The simulator's product survives a reload if its id is still in the list; otherwise the
        // first product takes its place. With B selected and a new list of A and C, the selection
        // becomes A; with an empty list there is none.
        bool achou = false;
        for (const auto& p : self->produtos_)
          if (self->produtoId_ && p.id == *self->produtoId_) achou = true;
        if (!achou) self->produtoId_.reset();
        if (!self->produtos_.isEmpty() && !self->produtoId_) self->produtoId_ = self->produtos_.first().id;
        // The tabs are rebuilt while the loading page still covers them, so they appear already
        // filled.
        self->atualizarAbas();
        self->area_->setCurrentIndex(1);
        emit self->carregado();
        // Run after each successful load with a product selected, even when that product is the
        // same as before, since the rules that decide its tax may have changed.
        if (self->produtoId_) self->executarSimulacao();
      });
}

// ---- tabs

void ReformaTributariaScreen::montarAbas() {
  // The first three pages are empty placeholders until atualizarAbas swaps them for pages built
  // from loaded data. The positions 0 to 3 set here are used as fixed numbers by the buttons and
  // by atualizarAbas.
  abas_->addTab(new QWidget, iconeAba(QStringLiteral("dashboard_rounded")), QStringLiteral("Situação Fiscal"));
  abas_->addTab(new QWidget, iconeAba(QStringLiteral("dynamic_feed_rounded")),
                QStringLiteral("Configuração em Massa (NCM)"));
  abas_->addTab(new QWidget, iconeAba(QStringLiteral("folder_shared_rounded")),
                QStringLiteral("Perfis Fiscais Reutilizáveis"));
  // The simulator is the one page built for real at this point: atualizarAbas writes to its
  // produtoDropdown_ without a null check.
  abas_->addTab(abaSimulador(), iconeAba(QStringLiteral("calculate_rounded")),
                QStringLiteral("Simulador de Tributação"));
}

// Rebuilds the three data pages from the members while the user stays on the same tab. The index
// is read first because removing and inserting pages moves the current tab.
void ReformaTributariaScreen::atualizarAbas() {
  const int atual = abas_->currentIndex();
  // Puts the new page at the position of the old one, so the simulator is back at index 3 after
  // each swap. The icon and text are read before removeTab, which drops them with the tab.
  const auto trocar = [this](int i, QWidget* nova) {
    QWidget* velha = abas_->widget(i);
    const QIcon icone = abas_->tabIcon(i);
    const QString texto = abas_->tabText(i);
    abas_->removeTab(i);
    abas_->insertTab(i, nova, icone, texto);
    // removeTab takes the page out of the tabs but does not delete it; without this the old pages
    // would pile up with each reload.
    if (velha) {
      velha->hide();
      velha->deleteLater();
    }
  };
  trocar(0, abaSituacao());
  trocar(1, abaMassa());
  trocar(2, abaPerfis());
  abas_->setCurrentIndex(atual < 0 ? 0 : atual);
  // the simulator keeps its fields; only its products change
  QList<AppDropdownItem> itens;
  // An entry reads, for example, "15 — Arroz (NCM: 10063021)". A null NCM and an empty one are
  // both shown as "Sem NCM".
  for (const auto& p : produtos_)
    itens.append({p.id,
                  p.codigoInterno + QStringLiteral(" — ") + p.descricao + QStringLiteral(" (NCM: ") +
                      (p.ncm && !p.ncm->isEmpty() ? *p.ncm : QStringLiteral("Sem NCM")) + QStringLiteral(")"),
                  {}});
  produtoDropdown_->setItems(itens);
  // With no product selected the value is an empty text, which the dropdown's own onChanged
  // ignores.
  produtoDropdown_->setValue(produtoId_.value_or(QString()));
}

// Builds the status page from cobertura_ and grupos_ as they are at this moment. Nothing on it
// updates itself; atualizarAbas replaces the whole page after a load.
QWidget* ReformaTributariaScreen::abaSituacao() {
  QPointer<ReformaTributariaScreen> self(this);
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 16, 0, 16);
  v->setSpacing(16);

  // A key missing from the map gives an invalid QVariant, which converts to 0, so an absent count
  // is shown as zero.
  const auto inteiro = [this](const char* chave) { return cobertura_.value(QString::fromLatin1(chave)).toLongLong(); };
  // Unlike the counts, a missing percentage is read as 100, not 0.
  const double pct = cobertura_.contains(QStringLiteral("percentualCoberturaProdutos"))
                         ? cobertura_.value(QStringLiteral("percentualCoberturaProdutos")).toDouble()
                         : 100.0;
  const qint64 semNcm = inteiro("produtosSemNcm");
  struct Cartao {
    QString legenda, valor, subtitulo, cor, icone;
  };
  // The card on products without an NCM takes its subtitle, colour and icon from the same test: 0
  // gives the green "Nenhum pendente", and 1 or more gives the amber warning.
  const QList<Cartao> cartoes{
      {QStringLiteral("Mercadorias Cobertas"), MaskUtils::formatarQuantidade(pct, 1) + QStringLiteral("%"),
       QString::number(inteiro("produtosCobertos")) + QStringLiteral(" de ") +
           Plural::contagem(inteiro("totalProdutos"), QStringLiteral("produto"), QStringLiteral("produtos")),
       QStringLiteral("#16A34A"), QStringLiteral("check_circle_rounded")},
      {QStringLiteral("Regras por NCM Ativas"), QString::number(inteiro("totalRegrasNcm")) + QStringLiteral(" NCMs"),
       QStringLiteral("Reutilizadas em massa"), QStringLiteral("#4F46E5"), QStringLiteral("share_rounded")},
      {QStringLiteral("Produtos sem NCM"), QString::number(semNcm),
       semNcm == 0 ? QStringLiteral("Nenhum pendente") : QStringLiteral("Requer atenção cadastral"),
       semNcm == 0 ? QStringLiteral("#16A34A") : QStringLiteral("#D97706"),
       semNcm == 0 ? QStringLiteral("verified_rounded") : QStringLiteral("warning_amber_rounded")},
      {QStringLiteral("Serviços Cobertos"), QStringLiteral("100%"), QStringLiteral("Padrão Nacional (NFS-e)"),
       QStringLiteral("#2563EB"), QStringLiteral("miscellaneous_services_rounded")}};
  auto* linhaCartoes = new QHBoxLayout;
  linhaCartoes->setSpacing(12);
  for (const auto& c : cartoes) {
    auto* f = cartaoRt(QStringLiteral("cartaoCobertura"));
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(14, 12, 14, 12);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(rotuloRt(c.legenda, QStringLiteral("color:#64748B;font-size:12px;border:none;")));
    auto* valor = rotuloRt(c.valor, QStringLiteral("color:%1;font-size:22px;font-weight:700;border:none;").arg(c.cor));
    valor->setObjectName(QStringLiteral("valorCobertura"));
    col->addWidget(valor);
    auto* sub = rotuloRt(c.subtitulo, QStringLiteral("color:#94A3B8;font-size:11px;border:none;"));
    sub->setObjectName(QStringLiteral("subtituloCobertura"));
    col->addWidget(sub);
    h->addLayout(col, 1);
    h->addWidget(iconeRt(c.icone, c.cor, 26), 0, Qt::AlignTop);
    linhaCartoes->addWidget(f, 1);
  }
  v->addLayout(linhaCartoes);

  auto* painel = cartaoRt(QStringLiteral("painelHeranca"));
  auto* pv = new QVBoxLayout(painel);
  pv->setContentsMargins(16, 14, 16, 14);
  pv->addWidget(rotuloRt(QStringLiteral("Como funciona a Herança Fiscal de IBS/CBS?"),
                         QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;border:none;")));
  // These are plain char literals holding accented letters, which is why they go through fromUtf8
  // below.
  for (const char* l : {"1. Você NÃO precisa cadastrar impostos produto por produto.",
                        "2. O motor fiscal verifica primeiro se o produto tem uma exceção própria.",
                        "3. Se não tiver, busca a regra associada ao NCM daquele produto.",
                        "4. Se o NCM não tiver regra, busca a regra da Categoria/Grupo.",
                        "5. Se não houver, aplica o Padrão da Empresa configurado uma única vez.",
                        "Ao alterar uma única regra de NCM, centenas de produtos são atualizados instantaneamente nas "
                        "próximas operações."})
    pv->addWidget(rotuloRt(QString::fromUtf8(l), QStringLiteral("color:#334155;font-size:13px;border:none;")));
  auto* botoes = new QHBoxLayout;
  for (const auto& [texto, aba] : QList<QPair<QString, int>>{{QStringLiteral("Configurar Regras por NCM em Lote"), 1},
                                                             {QStringLiteral("Ver Perfis Fiscais Cadastrados"), 2},
                                                             {QStringLiteral("Testar / Simular Operação"), 3}}) {
    // A lambda cannot capture a structured binding before C++20, so the index is copied into an
    // ordinary variable.
    const int i = aba;
    botoes->addWidget(AppButton::secondary(texto, [self, i] {
      if (self) self->abas_->setCurrentIndex(i);
    }));
  }
  botoes->addStretch(1);
  pv->addLayout(botoes);
  v->addWidget(painel);

  v->addWidget(rotuloRt(QStringLiteral("Principais Grupos de NCM na Base"),
                        QStringLiteral("color:#0F172A;font-size:15px;font-weight:700;")));
  if (grupos_.isEmpty()) {
    auto* vazio = cartaoRt(QStringLiteral("semGrupos"));
    auto* vl = new QVBoxLayout(vazio);
    vl->addWidget(rotuloRt(QStringLiteral("Nenhum produto cadastrado com NCM até o momento."),
                           QStringLiteral("color:#64748B;font-size:13px;border:none;padding:12px;")));
    v->addWidget(vazio);
  } else {
    auto* tabela = cartaoRt(QStringLiteral("tabelaGrupos"));
    auto* tv = new QVBoxLayout(tabela);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    // The header and the rows are separate layouts, so their columns line up only because both
    // pass the same weights of 20, 15, 30 and 15. These are stretch shares of 80: the first column
    // gets about 20/80, a quarter of the width.
    const auto linhaTabela = [](QList<QPair<QWidget*, int>> celulas, const QString& fundo) {
      auto* l = new QFrame;
      l->setObjectName(QStringLiteral("linhaGrupo"));
      l->setStyleSheet(
          QStringLiteral("QFrame#linhaGrupo{background:%1;border:none;border-bottom:1px solid #E2E8F0;}").arg(fundo));
      auto* h = new QHBoxLayout(l);
      h->setContentsMargins(14, 8, 14, 8);
      for (const auto& [c, peso] : celulas) h->addWidget(c, peso);
      return l;
    };
    const QString estiloCab = QStringLiteral("color:#475569;font-size:12px;font-weight:700;border:none;");
    tv->addWidget(linhaTabela({{rotuloRt(QStringLiteral("NCM"), estiloCab), 20},
                               {rotuloRt(QStringLiteral("Qtd. Produtos"), estiloCab), 15},
                               {rotuloRt(QStringLiteral("Tributação IBS/CBS Aplicada"), estiloCab), 30},
                               {rotuloRt(QStringLiteral("Ação"), estiloCab), 15}},
                              QStringLiteral("#F8FAFC")));
    // This page shows at most the first ten groups, in the order of grupos_: with 12 groups, two
    // are left to the mass configuration tab, which lists them all.
    for (int i = 0; i < grupos_.size() && i < 10; ++i) {
      const QVariantMap g = grupos_[i];
      const QString ncm = ncmDoGrupo(g);
      const qint64 total = g.value(QStringLiteral("total_produtos")).toLongLong();
      // A null perfil_nome is the sign that no profile is bound to the group. It decides both the
      // text and the label of the button.
      const bool temRegra = !g.value(QStringLiteral("perfil_nome")).isNull();
      auto* trib = new QWidget;
      auto* trh = new QHBoxLayout(trib);
      trh->setContentsMargins(0, 0, 0, 0);
      trh->setSpacing(6);
      if (temRegra) {
        trh->addWidget(iconeRt(QStringLiteral("verified_rounded"), QStringLiteral("#16A34A"), 16));
        trh->addWidget(rotuloRt(g.value(QStringLiteral("perfil_nome")).toString(),
                                QStringLiteral("color:#0F172A;font-weight:700;font-size:13px;border:none;")));
      } else {
        trh->addWidget(iconeRt(QStringLiteral("south_rounded"), QStringLiteral("#94A3B8"), 16));
        trh->addWidget(rotuloRt(QStringLiteral("Herda Padrão (Tributação Normal)"),
                                QStringLiteral("color:#94A3B8;font-size:13px;border:none;")));
      }
      trh->addStretch(1);
      const QString codigo = g.value(QStringLiteral("ncm_codigo")).toString();
      auto* acao = AppButton::secondary(temRegra ? QStringLiteral("Alterar") : QStringLiteral("Definir Regra"),
                                        [self, codigo, total] {
                                          if (self) self->abrirModalDefinirRegraNcm(codigo, total);
                                        });
      acao->setObjectName(QStringLiteral("acaoGrupo"));
      acao->setButtonSize(AppButtonSize::small);
      auto* ncmRotulo = rotuloRt(ncm, QStringLiteral("color:#0F172A;font-size:13px;font-weight:600;border:none;"));
      ncmRotulo->setObjectName(QStringLiteral("ncmGrupo"));
      tv->addWidget(
          linhaTabela({{ncmRotulo, 20},
                       {rotuloRt(Plural::contagem(total, QStringLiteral("produto"), QStringLiteral("produtos")),
                                 QStringLiteral("color:#334155;font-size:13px;border:none;")),
                        15},
                       {trib, 30},
                       {acao, 15}},
                      QStringLiteral("#FFFFFF")));
    }
    v->addWidget(tabela);
  }
  v->addStretch(1);
  return rolagemRt(corpo);
}

// Filters the loaded groups in memory, without another query. A group passes when its raw code or
// its profile name contains the term, ignoring case: "cesta" finds groups through a profile called
// "Cesta Básica". Groups without a profile can match by code alone.
QList<QVariantMap> ReformaTributariaScreen::gruposFiltrados() const {
  // A missing field and a blank one both give an empty term, which lets every group through.
  const QString termo = filtroNcm_ ? filtroNcm_->text().trimmed().toLower() : QString();
  QList<QVariantMap> out;
  for (const auto& g : grupos_) {
    const QString ncm = g.value(QStringLiteral("ncm_codigo")).toString().toLower();
    const QString perfil = g.value(QStringLiteral("perfil_nome")).toString().toLower();
    if (termo.isEmpty() || ncm.contains(termo) || perfil.contains(termo)) out << g;
  }
  return out;
}

// Builds the page around the filter; the cards come from atualizarListaMassa, which later runs
// again without rebuilding the page, so the field keeps its focus and cursor while the user types.
QWidget* ReformaTributariaScreen::abaMassa() {
  QPointer<ReformaTributariaScreen> self(this);
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 16, 0, 16);
  v->setSpacing(12);
  // Read before filtroNcm_ is pointed at the new field, so a typed filter survives a reload. The
  // old field is still alive here, since atualizarAbas removes the old page only after this method
  // has returned.
  const QString anterior = filtroNcm_ ? filtroNcm_->text() : QString();
  AppTextField::Options o;
  o.hint = QStringLiteral("Filtrar por código NCM ou nome da regra...");
  o.prefixIcon = QStringLiteral("search_rounded");
  o.initialValue = anterior;
  filtroNcm_ = new AppTextField(o);
  filtroNcm_->setObjectName(QStringLiteral("filtroNcm"));
  auto* limpar = AppButton::ghost(QStringLiteral("close_rounded"), {}, {});
  limpar->setTooltipText(QStringLiteral("Limpar filtro"));
  limpar->setObjectName(QStringLiteral("limparFiltroNcm"));
  QPointer<AppTextField> campo(filtroNcm_);
  limpar->setOnPressed([self, campo] {
    if (!self || !campo) return;
    campo->setText({});
    self->atualizarListaMassa();
  });
  filtroNcm_->setSuffixWidget(limpar);
  limpar->setVisible(!anterior.isEmpty());
  // Both signals and the clear button end in the same rebuild. It starts from an emptied list, so
  // running it twice for one change gives the same cards.
  connect(filtroNcm_, &AppTextField::edited, this, [self](const QString&) {
    if (self) self->atualizarListaMassa();
  });
  connect(filtroNcm_, &AppTextField::externallyChanged, this, [self](const QString&) {
    if (self) self->atualizarListaMassa();
  });
  v->addWidget(filtroNcm_);
  mostrando_ = rotuloRt({}, QStringLiteral("color:#64748B;font-size:13px;"));
  mostrando_->setObjectName(QStringLiteral("mostrandoGrupos"));
  mostrando_->setWordWrap(true);
  v->addWidget(mostrando_);
  auto* lista = new QWidget;
  listaMassa_ = new QVBoxLayout(lista);
  listaMassa_->setContentsMargins(0, 0, 0, 0);
  listaMassa_->setSpacing(8);
  v->addWidget(lista);
  v->addStretch(1);
  // Must come last: it uses filtroNcm_, mostrando_ and listaMassa_, which have to point at the new
  // page's widgets by then.
  atualizarListaMassa();
  return rolagemRt(corpo);
}

// Clears the cards and builds them again from the filtered groups, and brings the count and the
// clear button into line with the filter's text.
void ReformaTributariaScreen::atualizarListaMassa() {
  if (!listaMassa_) return;
  limparRt(listaMassa_);
  // The button is found by its object name, so the name given in abaMassa and the one here have to
  // change together.
  if (auto* b = filtroNcm_->findChild<AppButton*>(QStringLiteral("limparFiltroNcm")))
    b->setVisible(!filtroNcm_->text().isEmpty());
  const auto grupos = gruposFiltrados();
  mostrando_->setText(QStringLiteral("Mostrando ") + QString::number(grupos.size()) +
                      QStringLiteral(" grupos de NCM. Ao configurar uma regra para um NCM, todos os produtos "
                                     "compatíveis passam a utilizá-la automaticamente."));
  if (grupos.isEmpty()) {
    listaMassa_->addWidget(rotuloRt(QStringLiteral("Nenhum NCM encontrado com este filtro."),
                                    QStringLiteral("color:#64748B;font-size:13px;padding:12px;")));
    // The count above has been set by now, so an empty result reads as 0 groups followed by this
    // message.
    return;
  }
  QPointer<ReformaTributariaScreen> self(this);
  for (const auto& g : grupos) {
    auto* card = cartaoRt(QStringLiteral("cartaoGrupoNcm"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(10);
    auto* chip = rotuloRt(ncmDoGrupo(g), QStringLiteral("background:#F1F5F9;color:#0F172A;font-weight:700;"
                                                        "border-radius:6px;padding:4px 8px;border:none;"));
    chip->setObjectName(QStringLiteral("ncmCartao"));
    h->addWidget(chip);
    const qint64 total = g.value(QStringLiteral("total_produtos")).toLongLong();
    h->addWidget(rotuloRt(Plural::contagem(total, QStringLiteral("produto"), QStringLiteral("produtos")),
                          QStringLiteral("background:#EEF2FF;color:#3730A3;border-radius:6px;padding:4px 8px;"
                                         "border:none;")));
    const bool temRegra = !g.value(QStringLiteral("perfil_nome")).isNull();
    auto* trib = new QVBoxLayout;
    trib->setSpacing(2);
    if (temRegra) {
      trib->addWidget(rotuloRt(g.value(QStringLiteral("perfil_nome")).toString(),
                               QStringLiteral("color:#0F172A;font-weight:700;border:none;")));
      // A bound profile whose cst_ibscbs is null is shown with 000; any stored value is shown as
      // it is.
      const QVariant cst = g.value(QStringLiteral("cst_ibscbs"));
      trib->addWidget(rotuloRt(QStringLiteral("CST IBS/CBS: ") +
                                   (cst.isNull() ? QStringLiteral("000") : cst.toString()) +
                                   QStringLiteral(" • Aplicado a todas as saídas deste NCM"),
                               QStringLiteral("color:#64748B;font-size:12px;border:none;")));
    } else {
      trib->addWidget(rotuloRt(QStringLiteral("Herança Padrão da Empresa (Tributação Normal)"),
                               QStringLiteral("color:#94A3B8;border:none;")));
    }
    h->addLayout(trib, 1);
    // Copied out of the row because the button's callback runs long after this loop, when grupos_
    // may already have been replaced by a reload.
    const QString codigo = g.value(QStringLiteral("ncm_codigo")).toString();
    auto* b = temRegra ? AppButton::secondary(QStringLiteral("Alterar"), {})
                       : AppButton::primary(QStringLiteral("Definir Regra"), {});
    b->setIconName(temRegra ? QStringLiteral("edit_rounded") : QStringLiteral("add_rounded"));
    b->setOnPressed([self, codigo, total] {
      if (self) self->abrirModalDefinirRegraNcm(codigo, total);
    });
    b->setObjectName(QStringLiteral("acaoCartaoNcm"));
    h->addWidget(b);
    listaMassa_->addWidget(card);
  }
}

// Builds one card for each loaded profile, in the order of perfis_. Editing and duplicating do not
// change a card here: both lead to a reload, which builds the page again.
QWidget* ReformaTributariaScreen::abaPerfis() {
  QPointer<ReformaTributariaScreen> self(this);
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 16, 0, 16);
  v->setSpacing(10);
  auto* topo = new QHBoxLayout;
  topo->addWidget(rotuloRt(QStringLiteral("Perfis Fiscais Pré-Configurados"),
                           QStringLiteral("color:#0F172A;font-size:15px;font-weight:700;")),
                  1);
  auto* nova = AppButton::primary(QStringLiteral("Nova Regra Fiscal"), [self] {
    if (self) self->abrirFormulario(std::nullopt);
  });
  nova->setIconName(QStringLiteral("add_rounded"));
  nova->setObjectName(QStringLiteral("novaRegraFiscal"));
  topo->addWidget(nova);
  v->addLayout(topo);
  for (const auto& p : perfis_) {
    auto* card = cartaoRt(QStringLiteral("cartaoPerfil"));
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(14, 12, 14, 12);
    cv->setSpacing(6);
    auto* linha = new QHBoxLayout;
    auto* nome = rotuloRt(p.nome, QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;border:none;"));
    nome->setObjectName(QStringLiteral("nomePerfil"));
    linha->addWidget(nome);
    if (p.padrao) linha->addWidget(AppStatusBadge::success(QStringLiteral("PADRÃO")));
    linha->addStretch(1);
    // The profile is captured by value. A reference would point into perfis_, whose content a
    // reload replaces while this button may still exist.
    auto* editar = AppButton::ghost(QStringLiteral("edit_rounded"), {}, [self, p] {
      if (self) self->abrirFormulario(p);
    });
    editar->setTooltipText(QStringLiteral("Editar Regra"));
    editar->setObjectName(QStringLiteral("editarPerfil"));
    auto* duplicar = AppButton::ghost(QStringLiteral("content_copy_rounded"), {}, [self, p] {
      if (self) self->abrirDuplicar(p);
    });
    duplicar->setTooltipText(QStringLiteral("Duplicar Perfil"));
    duplicar->setObjectName(QStringLiteral("duplicarPerfil"));
    linha->addWidget(editar);
    linha->addWidget(duplicar);
    cv->addLayout(linha);
    auto* desc = rotuloRt(p.descricao, QStringLiteral("color:#64748B;font-size:12px;border:none;"));
    desc->setWordWrap(true);
    cv->addWidget(desc);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    for (const QString& b :
         {QStringLiteral("CST IBS/CBS: ") + p.cstIbscbs, QStringLiteral("cClassTrib: ") + p.cclassTrib,
          QStringLiteral("Tributação: ") + resumoDe(p), QStringLiteral("Aplicação: ") + p.aplicacao,
          QStringLiteral("Alíquotas: Automáticas (2026: 0,10% IBS + 0,90% CBS)")}) {
      auto* badge = AppStatusBadge::neutral(b);
      badge->setObjectName(QStringLiteral("badgePerfil"));
      badges->addWidget(badge);
    }
    badges->addStretch(1);
    cv->addLayout(badges);
    v->addWidget(card);
  }
  v->addStretch(1);
  return rolagemRt(corpo);
}

// Called once, from montarAbas. Because the page is not rebuilt on a reload, the typed base value
// stays, and later updates touch only the product list and the result area.
QWidget* ReformaTributariaScreen::abaSimulador() {
  QPointer<ReformaTributariaScreen> self(this);
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 16, 0, 16);
  v->setSpacing(14);
  auto* entrada = cartaoRt(QStringLiteral("cartaoSimulador"));
  auto* ev = new QVBoxLayout(entrada);
  ev->setContentsMargins(16, 14, 16, 14);
  ev->addWidget(rotuloRt(QStringLiteral("Simulador Determinístico de Herança Tributária"),
                         QStringLiteral("color:#0F172A;font-size:15px;font-weight:700;border:none;")));
  ev->addWidget(rotuloRt(QStringLiteral("Selecione um produto cadastrado e veja em tempo real como o motor resolve as "
                                        "alíquotas de IBS e CBS."),
                         QStringLiteral("color:#64748B;font-size:12px;border:none;")));
  AppDropdown::Options d;
  d.label = QStringLiteral("Produto para Teste:");
  // An empty value means there is no product to choose, so it must not replace the selected id.
  d.onChanged = [self](const QVariant& val) {
    if (self && !val.toString().isEmpty()) self->selecionarProduto(val.toString());
  };
  produtoDropdown_ = new AppDropdown(d);
  produtoDropdown_->setObjectName(QStringLiteral("produtoSimulador"));
  AppTextField::Options b;
  b.label = QStringLiteral("Valor Base da Operação (R$):");
  b.initialValue = QStringLiteral("100,00");
  // A simulation starts with each change of the text, without waiting for the user to finish; the
  // numbering in executarSimulacao keeps the slower answers of earlier texts off the screen.
  b.onChanged = [self](const QString&) {
    if (self) self->executarSimulacao();
  };
  valorBase_ = new AppTextField(b);
  valorBase_->setObjectName(QStringLiteral("valorBaseSimulador"));
  valorBase_->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* linha = new QHBoxLayout;
  linha->setSpacing(16);
  linha->addWidget(produtoDropdown_, 3);
  linha->addWidget(valorBase_, 1);
  ev->addLayout(linha);
  v->addWidget(entrada);
  auto* resultado = new QWidget;
  // An empty area until the first simulation; atualizarResultado clears and fills it, leaving the
  // input card above untouched.
  resultadoLayout_ = new QVBoxLayout(resultado);
  resultadoLayout_->setContentsMargins(0, 0, 0, 0);
  resultadoLayout_->setSpacing(14);
  v->addWidget(resultado);
  v->addStretch(1);
  return rolagemRt(corpo);
}

// Draws one of three states from simulando_ and resultado_: the loading indicator, nothing at all,
// or the cards with the inheritance path. Whoever changes either member has to call this
// afterwards.
void ReformaTributariaScreen::atualizarResultado() {
  limparRt(resultadoLayout_);
  // Tested before resultado_, so figures from an earlier product or base are not shown while a new
  // answer is on its way.
  if (simulando_) {
    resultadoLayout_->addWidget(new AppLoadingIndicator({}, 24));
    return;
  }
  if (!resultado_) return;
  const auto& r = *resultado_;
  const auto reais = [](qint64 c) { return CurrencyFormatter::formatCentavos(c); };
  auto* cartoes = new QHBoxLayout;
  cartoes->setSpacing(12);
  struct Item {
    QString legenda;
    double taxa;
    qint64 valor;
    QString cor;
  };
  // The total's rate is added up here, so 0.1 and 0.9 give 1.0. Its amount comes from the
  // resolver's own total and is not the sum of the two amounts shown beside it.
  for (const Item& i :
       {Item{QStringLiteral("Alíquota Efetiva IBS (Estadual/Municipal)"), r.aliquotaEfetivaIbs, r.valorIbsCentavos,
             QStringLiteral("#4F46E5")},
        Item{QStringLiteral("Alíquota Efetiva CBS (Federal)"), r.aliquotaEfetivaCbs, r.valorCbsCentavos,
             QStringLiteral("#2563EB")},
        Item{QStringLiteral("Total IBS + CBS Calculado (RTC 2026)"), r.aliquotaEfetivaIbs + r.aliquotaEfetivaCbs,
             r.valorTotalCentavos, QStringLiteral("#16A34A")}}) {
    auto* f = cartaoRt(QStringLiteral("cartaoResultado"));
    auto* fv = new QVBoxLayout(f);
    fv->setContentsMargins(14, 12, 14, 12);
    fv->addWidget(rotuloRt(i.legenda, QStringLiteral("color:#64748B;font-size:12px;border:none;")));
    auto* fh = new QHBoxLayout;
    auto* taxa = rotuloRt(duas(i.taxa) + QStringLiteral("%"),
                          QStringLiteral("color:%1;font-size:22px;font-weight:700;border:none;").arg(i.cor));
    taxa->setObjectName(QStringLiteral("taxaResultado"));
    fh->addWidget(taxa);
    fh->addStretch(1);
    auto* valor = rotuloRt(reais(i.valor), QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;border:none;"));
    valor->setObjectName(QStringLiteral("valorResultado"));
    fh->addWidget(valor);
    fv->addLayout(fh);
    cartoes->addWidget(f, 1);
  }
  // The row is wrapped in a widget so that limparRt can hide and delete it as one piece, cards
  // included.
  auto* cw = new QWidget;
  cw->setLayout(cartoes);
  // A layout set directly on a widget takes the style's default margins; at zero the cards line up
  // with the panel below.
  cartoes->setContentsMargins(0, 0, 0, 0);
  resultadoLayout_->addWidget(cw);

  auto* painel = cartaoRt(QStringLiteral("caminhoHeranca"));
  auto* pv = new QVBoxLayout(painel);
  pv->setContentsMargins(16, 14, 16, 14);
  pv->setSpacing(10);
  auto* topo = new QHBoxLayout;
  topo->addWidget(rotuloRt(QStringLiteral("Caminho da Herança Determinística"),
                           QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;border:none;")),
                  1);
  auto* origem = AppStatusBadge::success(r.descricaoOrigem);
  origem->setObjectName(QStringLiteral("origemResultado"));
  topo->addWidget(origem);
  pv->addLayout(topo);
  // Each step is listed, applied or not, so the user can see which levels were passed over before
  // one decided the tax.
  for (const auto& passo : r.passos) {
    auto* h = new QHBoxLayout;
    h->setSpacing(10);
    h->addWidget(passo.aplicado ? iconeRt(QStringLiteral("check_circle_rounded"), QStringLiteral("#16A34A"))
                                : iconeRt(QStringLiteral("radio_button_unchecked_rounded"), QStringLiteral("#CBD5E1")),
                 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    QString primeira = QStringLiteral("Nível ") + QString::number(passo.nivel) + QStringLiteral(": [") + passo.etapa +
                       QStringLiteral("]");
    const QString cor = passo.aplicado ? QStringLiteral("#0F172A") : QStringLiteral("#94A3B8");
    // An applied step with a profile reads, for example, "Nível 3: [NCM] → Regra Aplicada: Cesta
    // Básica". The profile's name is escaped because the line is shown as rich text, where a name
    // such as "A <B>" would lose its second part.
    if (passo.aplicado && passo.perfilNome)
      primeira += QStringLiteral(" <span style='color:#16A34A'>→ Regra Aplicada: ") +
                  passo.perfilNome->toHtmlEscaped() + QStringLiteral("</span>");
    auto* l1 = rotuloRt(primeira, QStringLiteral("color:%1;font-size:13px;font-weight:600;border:none;").arg(cor));
    // Set explicitly instead of leaving the label to guess from the text whether it holds markup.
    l1->setTextFormat(Qt::RichText);
    l1->setObjectName(QStringLiteral("passoHeranca"));
    col->addWidget(l1);
    col->addWidget(rotuloRt(passo.descricao, QStringLiteral("color:#94A3B8;font-size:12px;border:none;")));
    h->addLayout(col, 1);
    pv->addLayout(h);
  }
  resultadoLayout_->addWidget(painel);
}

// ---- actions

void ReformaTributariaScreen::selecionarProduto(const QString& produtoId) {
  // The id is stored first because executarSimulacao takes the product from produtoId_, not from
  // an argument.
  produtoId_ = produtoId;
  executarSimulacao();
}

// Simulates the selected product with the typed base in the background. It does nothing when no
// product is selected or the id is not in the loaded list, and in those cases the result area
// stays as it is.
void ReformaTributariaScreen::executarSimulacao() {
  if (!produtoId_) return;
  // A copy of the product, not a pointer into produtos_, so the worker is not affected by a reload
  // that replaces the list meanwhile.
  std::optional<ProdutoModel> produto;
  for (const auto& p : produtos_)
    if (p.id == *produtoId_) produto = p;
  if (!produto) return;
  simulando_ = true;
  atualizarResultado();
  // The field is read here, before the work moves to the background, because widgets may only be
  // used from the GUI thread.
  const qint64 centavos = baseEmCentavos(valorBase_->text());
  // The callback compares its own number with the newest one. Typing "1" and then "12" may start
  // requests 4 and 5; if 4 answers last, 4 != 5 and it is dropped, and if it answers first the
  // indicator stays until 5 arrives.
  const int pedido = ++simulacoes_;
  QPointer<ReformaTributariaScreen> self(this);
  runInBackground<ResultadoResolucaoIbsCbs>(
      this, [produto, centavos] { return FiscalIbsCbsResolverService::instance().simular(produto, centavos); },
      [self, pedido](ResultadoResolucaoIbsCbs r, std::exception_ptr erro) {
        if (!self) return;
        // the latest request's answer is the one shown
        if (pedido != self->simulacoes_) return;
        self->simulando_ = false;
        if (!erro) self->resultado_ = r;
        self->atualizarResultado();
        // Emitted after success and after failure alike, but not for an answer that was dropped as
        // outdated.
        emit self->simulacaoTerminada();
      });
}

// Lets the user pick a profile for one NCM, with the first profile chosen beforehand. Nothing is
// written here; the confirm button closes the dialog and passes the choice to aplicarRegraNcm.
AppDialog* ReformaTributariaScreen::abrirModalDefinirRegraNcm(const QString& ncm, qint64 totalProdutos) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(rotuloRt(
      QString::number(totalProdutos) + QStringLiteral(" produtos com este NCM herdarão esta regra automaticamente."),
      QStringLiteral("color:#1D4ED8;background:#EFF6FF;border-radius:8px;padding:10px;")));
  v->addWidget(rotuloRt(QStringLiteral("Selecione o Perfil Fiscal Amigável:"),
                        QStringLiteral("color:#0F172A;font-weight:600;")));
  // Shared between the dropdown, which writes the choice, and the confirm button, which reads it.
  // Both callbacks outlive this method, so a local variable captured by reference would dangle.
  auto escolhido = std::make_shared<std::optional<QString>>();
  if (!perfis_.isEmpty()) *escolhido = perfis_.first().id;
  QList<AppDropdownItem> itens;
  for (const auto& p : perfis_)
    itens.append({p.id, p.nome + QStringLiteral(" (") + resumoDe(p) + QStringLiteral(")"), {}});
  auto* descricao = rotuloRt({}, QStringLiteral("color:#334155;font-size:12px;"));
  descricao->setWordWrap(true);
  descricao->setObjectName(QStringLiteral("descricaoPerfilModal"));
  auto* detalhe = rotuloRt({}, QStringLiteral("color:#64748B;font-size:12px;"));
  detalhe->setObjectName(QStringLiteral("detalhePerfilModal"));
  // The dialog describes the profiles it was opened with, even if a reload replaces perfis_ while
  // it is open.
  const QList<PerfilFiscalIbsCbsModel> perfis = perfis_;
  // Clears both labels before searching, so no id or an unknown one leaves them blank instead of
  // showing the previous profile's texts.
  auto mostrar = [perfis, descricao, detalhe](const std::optional<QString>& id) {
    descricao->clear();
    detalhe->clear();
    for (const auto& p : perfis)
      if (id && p.id == *id) {
        descricao->setText(p.descricao);
        detalhe->setText(QStringLiteral("CST: ") + p.cstIbscbs + QStringLiteral(" • cClassTrib: ") + p.cclassTrib);
      }
  };
  auto* aplicar = AppButton::primary(QStringLiteral("Aplicar Regra a Todos"), {});
  aplicar->setObjectName(QStringLiteral("aplicarRegraTodos"));
  // With no profiles loaded there is nothing to choose, so the button starts disabled; the test
  // inside its callback covers the same case.
  aplicar->setActionEnabled(escolhido->has_value());
  AppDropdown::Options o;
  o.items = itens;
  o.value = escolhido->value_or(QString());
  o.onChanged = [escolhido, mostrar](const QVariant& val) {
    // An empty value is ignored, so the choice stays on the last real profile.
    if (val.toString().isEmpty()) return;
    *escolhido = val.toString();
    mostrar(*escolhido);
  };
  auto* dropdown = new AppDropdown(o);
  dropdown->setObjectName(QStringLiteral("perfilModal"));
  v->addWidget(dropdown);
  v->addWidget(descricao);
  v->addWidget(detalhe);
  // Fills in the texts for the profile chosen beforehand, without waiting for the user to change
  // the dropdown.
  mostrar(*escolhido);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  AppDialog::Options d;
  d.actions = {cancelar, aplicar};
  d.maxWidth = 560;
  auto* dialogo = new AppDialog(this, QStringLiteral("Definir Regra para NCM ") + ncm, conteudo, d);
  dialogo->setObjectName(QStringLiteral("modalRegraNcm"));
  QPointer<AppDialog> dlg(dialogo);
  QPointer<ReformaTributariaScreen> self(this);
  // The handlers are set only now because of a circle: the dialog takes its buttons as options
  // when it is created, and the buttons need the dialog in order to close it.
  cancelar->setOnPressed([dlg] {
    if (dlg) dlg->close();
  });
  aplicar->setOnPressed([dlg, self, ncm, escolhido] {
    if (!escolhido->has_value()) return;
    const QString id = **escolhido;
    if (dlg) dlg->close();
    if (self) self->aplicarRegraNcm(ncm, id);
  });
  dialogo->openOver();
  return dialogo;
}

// Writes the rule, checks it and reports the outcome through regraAplicada. After success the
// order is write, cache, read back, reload, then toast and signal; after an error there is a toast
// and the signal with false, and no reload.
void ReformaTributariaScreen::aplicarRegraNcm(const QString& ncm, const QString& perfilId) {
  QPointer<ReformaTributariaScreen> self(this);
  runInBackground<int>(
      this,
      [ncm, perfilId] {
        // Asked for before anything is written, so an exception here leaves the rules unchanged
        // and reaches the user as the error toast. The returned value is held until the work ends.
        const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("aplicar regras fiscais"));
        IbsCbsRepository repo;
        const int n = repo.aplicarRegraEmLote(ncm, perfilId);
        // Dropped after the write: cleared any earlier, the cache could be filled again with the
        // old rule by a simulation running in between. The simulation that follows the reload
        // depends on this to show the new tax.
        FiscalIbsCbsResolverService::instance().invalidarCache();
        // announced only once the rule reads back bound to the profile
        const auto regra =
            repo.obterRegraPorAlvo(TipoAlvoRegraIbsCbs::ncm, IbsCbsRepository::digitosNcm(ncm), std::nullopt);
        if (!regra || regra->perfilId != perfilId)
          throw AppException(QStringLiteral("a regra do NCM não foi encontrada depois de gravada."));
        // The count returned by aplicarRegraEmLote, quoted as the number of products in the
        // success message.
        return n;
      },
      [self](int n, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          AppToast::error(self, QStringLiteral("Erro ao aplicar regra: ") + mensagemRt(erro));
          emit self->regraAplicada(false);
          return;
        }
        QPointer<ReformaTributariaScreen> s(self);
        // the toast comes after the reload, as the count it reports is already on screen then
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = connect(self, &ReformaTributariaScreen::carregado, self, [s, n, conn] {
          // Disconnects on the first call, or each later refresh would announce this rule again.
          // The handle sits in a shared pointer because the lambda has to capture it before
          // connect has returned it.
          disconnect(*conn);
          if (!s) return;
          AppToast::success(s, QStringLiteral("Regra aplicada com sucesso! ") + QString::number(n) +
                                   QStringLiteral(" produtos agora herdam esta tributação."));
          emit s->regraAplicada(true);
        });
        // Started after the connection is made, so the carregado of this reload cannot be missed.
        self->carregarDados();
      });
}

// Asks for the new profile's name and suggests the current one with a suffix, so "Cesta Básica" is
// offered as "Cesta Básica (Cópia)". The copy itself is made by duplicarPerfil.
AppDialog* ReformaTributariaScreen::abrirDuplicar(const PerfilFiscalIbsCbsModel& perfil) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(rotuloRt(QStringLiteral("Informe o nome para o novo perfil duplicado:"),
                        QStringLiteral("color:#334155;font-size:13px;")));
  AppTextField::Options o;
  o.initialValue = perfil.nome + QStringLiteral(" (Cópia)");
  o.hint = QStringLiteral("Ex: Cesta Básica (Cópia)");
  auto* nome = new AppTextField(o);
  nome->setObjectName(QStringLiteral("nomeDuplicado"));
  v->addWidget(nome);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* duplicar = AppButton::primary(QStringLiteral("Duplicar"), {});
  duplicar->setObjectName(QStringLiteral("confirmarDuplicar"));
  AppDialog::Options d;
  d.actions = {cancelar, duplicar};
  auto* dialogo = new AppDialog(this, QStringLiteral("Duplicar Perfil Fiscal"), conteudo, d);
  dialogo->setObjectName(QStringLiteral("dialogoDuplicar"));
  QPointer<AppDialog> dlg(dialogo);
  QPointer<ReformaTributariaScreen> self(this);
  QPointer<AppTextField> campo(nome);
  // Only the id is kept, not the reference to the profile, which may no longer be valid when the
  // button is pressed.
  const QString id = perfil.id;
  cancelar->setOnPressed([dlg] {
    if (dlg) dlg->close();
  });
  duplicar->setOnPressed([dlg, self, campo, id] {
    // Read before the dialog closes, because the field belongs to the dialog and may go with it.
    const QString novo = campo ? campo->text().trimmed() : QString();
    if (dlg) dlg->close();
    // A name made only of spaces is empty after trimming, and then the dialog closes without a
    // copy being made.
    if (self && !novo.isEmpty()) self->duplicarPerfil(id, novo);
  });
  dialogo->openOver();
  return dialogo;
}

// Copies a profile in the background and reloads, so that the copy appears among the cards and in
// the NCM dialog.
void ReformaTributariaScreen::duplicarPerfil(const QString& perfilId, const QString& novoNome) {
  QPointer<ReformaTributariaScreen> self(this);
  runInBackground<bool>(
      this,
      [perfilId, novoNome] {
        const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("duplicar regras fiscais"));
        IbsCbsRepository().duplicarPerfil(perfilId, novoNome);
        // Only there because runInBackground<bool> needs a value; the callback ignores it and
        // takes a null erro as success.
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        // Emitted before the reload starts, so a listener still finds the old list.
        // regraAplicada(true) differs: it waits for carregado.
        emit self->duplicacaoTerminada(!erro);
        if (!erro) self->carregarDados();
      });
}

// One form serves both cases: without a profile it opens for a new rule, and with one it receives
// the id together with the loaded data.
void ReformaTributariaScreen::abrirFormulario(const std::optional<PerfilFiscalIbsCbsModel>& perfil) {
  QPointer<ReformaTributariaScreen> self(this);
  // The flag the form hands back is not looked at: whatever its value, the lists are read again.
  RegraFiscalFormScreen::abrir(this, perfil ? std::optional<QString>(perfil->id) : std::nullopt, perfil, [self](bool) {
    if (self) self->carregarDados();
  });
}
