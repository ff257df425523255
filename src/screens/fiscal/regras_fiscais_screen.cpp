#include "screens/fiscal/regras_fiscais_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>

#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "repositories/ibscbs_repository.h"
#include "screens/fiscal/regra_fiscal_form_screen.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

QLabel* texto(const QString& t, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(t, parent);
  l->setStyleSheet(estilo);
  return l;
}

// A table row that opens its profile on a click anywhere outside its buttons.
class LinhaRegra : public QFrame {
 public:
  using QFrame::QFrame;
  std::function<void()> acao;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && acao) {
      auto a = acao;  // the row may go with what the action starts
      a();
      return;
    }
    QFrame::mouseReleaseEvent(event);
  }
};

void limpar(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

QString semDecimais(double v) { return QString::number(v, 'f', 0); }

}  // namespace

// ---- list

RegrasFiscaisListPage::RegrasFiscaisListPage(std::function<void()> abrirNovo,
                                             std::function<void(const PerfilFiscalIbsCbsModel&)> abrirEdicao,
                                             QWidget* parent)
    : QWidget(parent), abrirNovo_(std::move(abrirNovo)), abrirEdicao_(std::move(abrirEdicao)) {
  setObjectName(QStringLiteral("RegrasFiscaisListPage"));
  QPointer<RegrasFiscaisListPage> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Regras Fiscais");
  h.subtitle = QStringLiteral("Fiscal > Regras Fiscais");
  h.onNew = [self] {
    if (self && self->abrirNovo_) self->abrirNovo_();
  };
  h.newLabel = QStringLiteral("Nova Regra");

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  auto* aplicacao = new AppFilterDropdown({filtroAplicacao_,
                                           {{QStringLiteral("TODAS"), QStringLiteral("Todas as Aplicações")},
                                            {QStringLiteral("MERCADORIA"), QStringLiteral("Mercadorias (Produtos)")},
                                            {QStringLiteral("SERVICO"), QStringLiteral("Serviços")}},
                                           [self](const QVariant& v) {
                                             if (self && !v.toString().isEmpty())
                                               self->definirFiltroAplicacao(v.toString());
                                           },
                                           QStringLiteral("Aplicação")});
  aplicacao->setObjectName(QStringLiteral("filtroAplicacao"));
  aplicacao->setMinimumWidth(200);
  auto* status = new AppFilterDropdown({filtroStatus_,
                                        {{QStringLiteral("TODAS"), QStringLiteral("Todas as Situações")},
                                         {QStringLiteral("ATIVAS"), QStringLiteral("● Apenas Ativas")},
                                         {QStringLiteral("INATIVAS"), QStringLiteral("○ Apenas Inativas")}},
                                        [self](const QVariant& v) {
                                          if (self && !v.toString().isEmpty()) self->definirFiltroStatus(v.toString());
                                        },
                                        QStringLiteral("Situação")});
  status->setObjectName(QStringLiteral("filtroStatus"));
  status->setMinimumWidth(190);
  auto* filtros = new QWidget;
  auto* fh = new QHBoxLayout(filtros);
  fh->setContentsMargins(0, 0, 0, 0);
  fh->addWidget(aplicacao);
  fh->addWidget(status);

  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por nome, código, CST ou descrição...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->definirBusca(t);
  };
  b.filters = filtros;
  auto* barra = new ListActionBar(b);

  corpo_ = new QStackedWidget;
  corpo_->addWidget(new AppLoadingIndicator({}, 28));
  auto* tabela = new QWidget;
  tabela->setObjectName(QStringLiteral("tabelaRegras"));
  auto* tv = new QVBoxLayout(tabela);
  tv->setContentsMargins(0, 0, 0, 0);
  tv->setSpacing(0);
  auto* cab = new QFrame;
  cab->setObjectName(QStringLiteral("cabecalhoRegras"));
  cab->setStyleSheet(QStringLiteral("QFrame#cabecalhoRegras{background:#F1F5F9;border-bottom:1px solid #E2E8F0;}"));
  auto* ch = new QHBoxLayout(cab);
  ch->setContentsMargins(12, 8, 12, 8);
  const QString estiloCab = QStringLiteral("color:#475569;font-size:12px;font-weight:700;");
  for (const auto& [titulo, peso] : QList<QPair<QString, int>>{{QStringLiteral("Nome da Regra"), 4},
                                                               {QStringLiteral("Aplicação"), 2},
                                                               {QStringLiteral("CST / Classificação"), 3},
                                                               {QStringLiteral("Redução IBS/CBS"), 2},
                                                               {QStringLiteral("Vigência"), 2}})
    ch->addWidget(texto(titulo, estiloCab), peso);
  auto* sit = texto(QStringLiteral("Situação"), estiloCab);
  sit->setFixedWidth(90);
  ch->addWidget(sit);
  auto* acoes = texto(QStringLiteral("Ações"), estiloCab);
  acoes->setFixedWidth(90);
  acoes->setAlignment(Qt::AlignCenter);
  ch->addWidget(acoes);
  tv->addWidget(cab);
  auto* linhas = new QWidget;
  linhas_ = new QVBoxLayout(linhas);
  linhas_->setContentsMargins(0, 0, 0, 0);
  linhas_->setSpacing(0);
  tv->addWidget(linhas);
  tv->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(tabela);
  corpo_->addWidget(scroll);
  EmptyState::Options e;
  e.icon = QStringLiteral("gavel_rounded");
  e.title = QStringLiteral("Nenhuma regra fiscal encontrada");
  e.actionLabel = QStringLiteral("+ Nova Regra Fiscal");
  e.onAction = [self] {
    if (self && self->abrirNovo_) self->abrirNovo_();
  };
  vazio_ = new EmptyState(e);
  vazio_->setObjectName(QStringLiteral("vazioRegras"));
  corpo_->addWidget(vazio_);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumo;
  p.actionBar = barra;
  p.body = corpo_;
  p.onRefresh = [self] {
    if (self) self->carregarPerfis();
  };
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new AppListPage(p, this));
  atualizar();
  carregarPerfis();
}

void RegrasFiscaisListPage::carregarPerfis() {
  carregando_ = true;
  atualizarCorpo();
  QPointer<RegrasFiscaisListPage> self(this);
  runInBackground<QList<PerfilFiscalIbsCbsModel>>(
      this, [] { return IbsCbsRepository().listarPerfis(false); },
      [self](QList<PerfilFiscalIbsCbsModel> perfis, std::exception_ptr erro) {
        if (!self) return;
        if (erro)
          Log::warn(QStringLiteral("Erro ao carregar regras fiscais: ") + describeException(erro));
        else
          self->perfis_ = perfis;
        self->carregando_ = false;
        self->atualizar();
        emit self->carregado();
      });
}

QList<PerfilFiscalIbsCbsModel> RegrasFiscaisListPage::perfisFiltrados() const {
  const QString termo = busca_.toLower();
  QList<PerfilFiscalIbsCbsModel> out;
  for (const auto& p : perfis_) {
    if (!termo.isEmpty() && !p.nome.toLower().contains(termo) && !p.descricao.toLower().contains(termo) &&
        !p.cstIbscbs.toLower().contains(termo) && !p.codigo.toLower().contains(termo))
      continue;
    if (filtroAplicacao_ == QLatin1String("MERCADORIA") && p.aplicacao == QLatin1String("SERVICO")) continue;
    if (filtroAplicacao_ == QLatin1String("SERVICO") && p.aplicacao == QLatin1String("MERCADORIA")) continue;
    if (filtroStatus_ == QLatin1String("ATIVAS") && !p.ativo) continue;
    if (filtroStatus_ == QLatin1String("INATIVAS") && p.ativo) continue;
    out << p;
  }
  return out;
}

void RegrasFiscaisListPage::definirBusca(const QString& t) {
  busca_ = t.trimmed();
  atualizarCorpo();
}

void RegrasFiscaisListPage::definirFiltroAplicacao(const QString& valor) {
  filtroAplicacao_ = valor;
  atualizarCorpo();
}

void RegrasFiscaisListPage::definirFiltroStatus(const QString& valor) {
  filtroStatus_ = valor;
  atualizarCorpo();
}

QString RegrasFiscaisListPage::textoVigencia(const PerfilFiscalIbsCbsModel& p) {
  const auto fmt = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
  if (!p.vigenciaInicio) return QStringLiteral("Desde 01/01/2026");
  if (!p.vigenciaFim) return QStringLiteral("Desde ") + fmt(*p.vigenciaInicio);
  return fmt(*p.vigenciaInicio) + QStringLiteral(" a ") + fmt(*p.vigenciaFim);
}

QString RegrasFiscaisListPage::textoReducao(const PerfilFiscalIbsCbsModel& p) {
  if (p.percentualReducaoIbs > 0 || p.percentualReducaoCbs > 0)
    return semDecimais(p.percentualReducaoIbs) + QStringLiteral("% / ") + semDecimais(p.percentualReducaoCbs) +
           QStringLiteral("%");
  return QStringLiteral("Alíquota Cheia (0%)");
}

void RegrasFiscaisListPage::atualizar() {
  atualizarResumo();
  atualizarCorpo();
}

RegrasFiscaisListPage::Totais RegrasFiscaisListPage::totais(const QList<PerfilFiscalIbsCbsModel>& perfis) {
  Totais t;
  t.total = static_cast<int>(perfis.size());
  for (const auto& p : perfis) {
    if (p.ativo) ++t.ativas;
    if (p.aplicacao != QLatin1String("SERVICO")) ++t.mercadorias;
    if (p.aplicacao == QLatin1String("SERVICO") || p.aplicacao == QLatin1String("AMBOS")) ++t.servicos;
  }
  return t;
}

void RegrasFiscaisListPage::atualizarResumo() {
  limpar(resumo_);
  const Totais t = totais(perfis_);
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de Regras"), QString::number(t.total), QStringLiteral("regras configuradas"), {}, {}},
       {QStringLiteral("Regras Ativas"),
        QString::number(t.ativas),
        QStringLiteral("em vigência ativa"),
        QColor(0x16, 0xA3, 0x4A),
        {}},
       {QStringLiteral("Mercadorias (Produtos)"),
        QString::number(t.mercadorias),
        QStringLiteral("produtos e NCMs"),
        QColor(0x4F, 0x46, 0xE5),
        {}},
       {QStringLiteral("Serviços (LC 116)"),
        QString::number(t.servicos),
        QStringLiteral("itens de serviço e NBS"),
        QColor(0x25, 0x63, 0xEB),
        {}}},
      QStringLiteral("TOTALIZADORES DE REGRAS FISCAIS")));
}

void RegrasFiscaisListPage::atualizarCorpo() {
  if (carregando_) {
    corpo_->setCurrentIndex(0);
    return;
  }
  const auto mostrados = perfisFiltrados();
  if (mostrados.isEmpty()) {
    const bool filtrado =
        !busca_.isEmpty() || filtroAplicacao_ != QLatin1String("TODAS") || filtroStatus_ != QLatin1String("TODAS");
    vazio_->setTexts(QStringLiteral("gavel_rounded"), QStringLiteral("Nenhuma regra fiscal encontrada"),
                     filtrado ? QStringLiteral("Nenhuma regra fiscal coincide com os filtros aplicados.")
                              : QStringLiteral("Cadastre regras fiscais para automatizar as alíquotas de IBS/CBS, "
                                               "reduções e incentivos tributários."));
    corpo_->setCurrentIndex(2);
    return;
  }
  limpar(linhas_);
  QPointer<RegrasFiscaisListPage> self(this);
  for (const auto& p : mostrados) {
    auto* linha = new LinhaRegra;
    linha->setObjectName(QStringLiteral("linhaRegra"));
    linha->setCursor(Qt::PointingHandCursor);
    linha->setStyleSheet(QStringLiteral("QFrame#linhaRegra{background:#FFFFFF;border-bottom:1px solid #E2E8F0;}"));
    linha->acao = [self, p] {
      if (self && self->abrirEdicao_) self->abrirEdicao_(p);
    };
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(12, 10, 12, 10);

    auto* nome = new QWidget;
    auto* nv = new QVBoxLayout(nome);
    nv->setContentsMargins(0, 0, 0, 0);
    nv->setSpacing(2);
    auto* nh = new QHBoxLayout;
    nh->setSpacing(6);
    auto* n = texto(p.nome, QStringLiteral("color:#0F172A;font-size:13px;font-weight:700;"));
    n->setObjectName(QStringLiteral("nomeRegra"));
    nh->addWidget(n);
    if (p.padrao) nh->addWidget(AppStatusBadge::info(QStringLiteral("Padrão")));
    nh->addStretch(1);
    nv->addLayout(nh);
    nv->addWidget(texto(p.descricao, QStringLiteral("color:#64748B;font-size:12px;")));
    h->addWidget(nome, 4);

    auto* aplic = new QWidget;
    auto* ah = new QHBoxLayout(aplic);
    ah->setContentsMargins(0, 0, 0, 0);
    if (p.aplicacao == QLatin1String("SERVICO"))
      ah->addWidget(new AppStatusBadge(QStringLiteral("Serviços"), QColor(0x1D, 0x4E, 0xD8), QColor(0xDB, 0xEA, 0xFE)));
    else
      ah->addWidget(AppStatusBadge::info(p.aplicacao == QLatin1String("AMBOS") ? QStringLiteral("Ambos")
                                                                               : QStringLiteral("Mercadorias")));
    ah->addStretch(1);
    h->addWidget(aplic, 2);

    auto* cst = texto(QStringLiteral("CST: ") + p.cstIbscbs + QStringLiteral("\ncClassTrib: ") + p.cclassTrib,
                      QStringLiteral("color:#334155;font-size:12px;"));
    h->addWidget(cst, 3);
    const bool comReducao = p.percentualReducaoIbs > 0 || p.percentualReducaoCbs > 0;
    auto* red = texto(textoReducao(p), comReducao ? QStringLiteral("color:#16A34A;font-size:12px;font-weight:600;")
                                                  : QStringLiteral("color:#94A3B8;font-size:12px;"));
    red->setObjectName(QStringLiteral("reducaoRegra"));
    h->addWidget(red, 2);
    auto* vig = texto(textoVigencia(p), QStringLiteral("color:#334155;font-size:12px;"));
    vig->setObjectName(QStringLiteral("vigenciaRegra"));
    h->addWidget(vig, 2);
    auto* sit = texto(p.ativo ? QStringLiteral("● Ativa") : QStringLiteral("● Inativa"),
                      p.ativo ? QStringLiteral("color:#16A34A;font-size:12px;font-weight:600;")
                              : QStringLiteral("color:#94A3B8;font-size:12px;font-weight:600;"));
    sit->setObjectName(QStringLiteral("situacaoRegra"));
    sit->setFixedWidth(90);
    h->addWidget(sit);
    auto* acoes = new QWidget;
    acoes->setFixedWidth(90);
    auto* bh = new QHBoxLayout(acoes);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(2);
    auto* editar = AppButton::ghost(QStringLiteral("edit_rounded"), {}, [self, p] {
      if (self && self->abrirEdicao_) self->abrirEdicao_(p);
    });
    editar->setObjectName(QStringLiteral("editarRegra"));
    editar->setTooltipText(QStringLiteral("Editar Regra"));
    auto* excluir = AppButton::ghost(QStringLiteral("delete_rounded"), {}, [self, p] {
      if (self) self->excluirRegra(p);
    });
    excluir->setObjectName(QStringLiteral("excluirRegra"));
    excluir->setTooltipText(QStringLiteral("Excluir Regra"));
    excluir->setForegroundColor(QColor(0xDC, 0x26, 0x26));
    bh->addStretch(1);
    bh->addWidget(editar);
    bh->addWidget(excluir);
    bh->addStretch(1);
    h->addWidget(acoes);
    linhas_->addWidget(linha);
  }
  corpo_->setCurrentIndex(1);
}

void RegrasFiscaisListPage::excluirRegra(const PerfilFiscalIbsCbsModel& perfil) {
  QPointer<RegrasFiscaisListPage> self(this);
  const QString id = perfil.id;
  ConfirmDeleteDialog::open(
      this, QStringLiteral("Excluir Regra Fiscal?"),
      QStringLiteral("Tem certeza que deseja excluir permanentemente a regra \"") + perfil.nome +
          QStringLiteral("\"? Produtos e serviços vinculados retornarão à tributação padrão."),
      [self, id] {
        if (!self) return;
        runInBackground<bool>(
            self,
            [id] {
              const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("excluir regras fiscais"));
              IbsCbsRepository repo;
              repo.excluirPerfil(id);
              FiscalIbsCbsResolverService::instance().invalidarCache();
              const auto lido = repo.obterPerfilPorId(id);
              return lido && !lido->ativo;
            },
            [self](bool ok, std::exception_ptr erro) {
              if (!self) return;
              const bool feito = ok && !erro;
              if (feito) {
                showBlurredPopup(self, QStringLiteral("A regra fiscal foi removida com sucesso."),
                                 QStringLiteral("Regra Excluída"), PopupType::success);
                self->carregarPerfis();
              }
              emit self->exclusaoTerminada(feito);
            });
      },
      {}, QStringLiteral("Excluir"));
}

// ---- list or form

RegrasFiscaisScreen::RegrasFiscaisScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RegrasFiscaisScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#RegrasFiscaisScreen{background:#F8FAFC;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  fecharFormulario();
}

void RegrasFiscaisScreen::trocarPara(QWidget* nova) {
  if (atual_) {
    atual_->hide();
    atual_->deleteLater();
  }
  atual_ = nova;
  raiz_->addWidget(nova);
  // a short cross-fade between the list and the form
  auto* efeito = new QGraphicsOpacityEffect(nova);
  nova->setGraphicsEffect(efeito);
  auto* anim = new QPropertyAnimation(efeito, "opacity", nova);
  anim->setDuration(200);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  QPointer<QWidget> alvo(nova);
  connect(anim, &QPropertyAnimation::finished, nova, [alvo] {
    if (alvo) alvo->setGraphicsEffect(nullptr);
  });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
  nova->show();
}

void RegrasFiscaisScreen::abrirNovo() {
  perfilId_.reset();
  QPointer<RegrasFiscaisScreen> self(this);
  auto* f = new RegraFiscalFormScreen(std::nullopt, std::nullopt, [self] {
    if (self) self->fecharFormulario();
  });
  f->setProperty("chaveFormulario", QStringLiteral("nova_regra"));
  form_ = f;
  lista_ = nullptr;
  trocarPara(f);
}

void RegrasFiscaisScreen::abrirEdicao(const PerfilFiscalIbsCbsModel& perfil) {
  perfilId_ = perfil.id;
  QPointer<RegrasFiscaisScreen> self(this);
  auto* f = new RegraFiscalFormScreen(perfil.id, std::nullopt, [self] {
    if (self) self->fecharFormulario();
  });
  f->setProperty("chaveFormulario", perfil.id);
  form_ = f;
  lista_ = nullptr;
  trocarPara(f);
}

void RegrasFiscaisScreen::fecharFormulario() {
  perfilId_.reset();
  QPointer<RegrasFiscaisScreen> self(this);
  auto* l = new RegrasFiscaisListPage(
      [self] {
        if (self) self->abrirNovo();
      },
      [self](const PerfilFiscalIbsCbsModel& p) {
        if (self) self->abrirEdicao(p);
      });
  form_ = nullptr;
  lista_ = l;
  trocarPara(l);
}
