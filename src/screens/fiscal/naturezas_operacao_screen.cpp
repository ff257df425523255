#include "screens/fiscal/naturezas_operacao_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "repositories/natureza_operacao_repository.h"
#include "screens/fiscal/natureza_operacao_lookup.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"
#include "widgets/detail/app_detail_panel.h"
#include "widgets/detail/app_state_panels.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"
#include "widgets/tree_workspace/app_tree_workspace.h"

namespace {

// A write the screen announces is read back first: a row that is not there is a failure.
void lerNaturezaGravada(const std::shared_ptr<Database>& database, const QString& id) {
  if (!NaturezaOperacaoRepository(database).obterPorId(id))
    throw AppException(QStringLiteral("A natureza de operação não foi encontrada depois de gravada."));
}

QString mensagemNaturezas(std::exception_ptr erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const AppException& e) {
    return e.mensagem();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("erro desconhecido");
}

QLabel* rotuloNaturezas(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

QString idDoNo(const NaturezaOperacaoModel& n) { return n.codigo && !n.codigo->isEmpty() ? *n.codigo : n.id; }

QString percentualNaturezas(int parte, int total) {
  if (total <= 0) return QStringLiteral("0%");
  // nearest whole number, a half going up
  return QString::number((parte * 200 + total) / (2 * total)) + QStringLiteral("%");
}

QString opcionalNatureza(const std::optional<QString>& v) { return v.value_or(QString()); }

std::optional<QString> opcionalAparado(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Two (or more) widgets side by side from `limite` px of width, stacked below it.
class LinhaResponsivaNatureza : public QWidget {
 public:
  LinhaResponsivaNatureza(int limite, int espacamento, QWidget* parent)
      : QWidget(parent), limite_(limite), box_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(espacamento);
  }
  void adicionar(QWidget* w, int proporcao = 1) {
    box_->addWidget(w, proporcao, Qt::AlignTop);
    itens_.append(w);
  }
  std::function<void(bool lado)> aoMudar;
  bool ladoALado() const { return box_->direction() == QBoxLayout::LeftToRight; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const bool lado = event->size().width() >= limite_;
    if (lado == ladoALado() && primeiro_ == false) return;
    primeiro_ = false;
    box_->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (aoMudar) aoMudar(lado);
  }

 private:
  int limite_;
  QBoxLayout* box_;
  QList<QWidget*> itens_;
  bool primeiro_ = true;
};

// The scrolling body of a detail panel, on its own ground colour.
QScrollArea* rolagemNatureza(QWidget* corpo, const QColor& fundo) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette p = corpo->palette();
  p.setColor(QPalette::Window, fundo);
  corpo->setPalette(p);
  corpo->setAutoFillBackground(true);
  scroll->viewport()->setPalette(p);
  scroll->setWidget(corpo);
  return scroll;
}

// A whole line that answers a click.
class LinhaClicavelNatureza : public QFrame {
 public:
  using QFrame::QFrame;
  std::function<void()> acao;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && acao) {
      auto a = acao;  // the line may go with the redraw the action starts
      a();
      return;
    }
    QFrame::mouseReleaseEvent(event);
  }
};

// A card of the form: title, subtitle and its fields.
QWidget* secaoFormNatureza(const QString& titulo, const QString& subtitulo, QWidget* conteudo, QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName(QStringLiteral("secaoNatureza"));
  f->setStyleSheet(
      QStringLiteral("QFrame#secaoNatureza{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(16, 14, 16, 16);
  v->setSpacing(4);
  v->addWidget(rotuloNaturezas(titulo, QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;border:none;"), f));
  v->addWidget(rotuloNaturezas(subtitulo, QStringLiteral("color:#64748B;font-size:12px;border:none;"), f));
  v->addSpacing(10);
  conteudo->setParent(f);
  v->addWidget(conteudo);
  return f;
}

QWidget* chipNatureza(const QString& icone, const QString& texto, const QString& cor, const QString& fundo,
                      QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  auto* chip = new QFrame(w);
  chip->setObjectName(QStringLiteral("chipNatureza"));
  chip->setStyleSheet(QStringLiteral("QFrame#chipNatureza{background:%1;border-radius:6px;}").arg(fundo));
  auto* ch = new QHBoxLayout(chip);
  ch->setContentsMargins(8, 2, 8, 2);
  ch->setSpacing(4);
  if (!icone.isEmpty()) {
    auto* i = new QLabel(MaterialIcons::glyph(icone), chip);
    i->setFont(MaterialIcons::font(14));
    i->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor));
    ch->addWidget(i);
  }
  auto* t = new QLabel(texto, chip);
  t->setObjectName(QStringLiteral("chipTexto"));
  t->setStyleSheet(QStringLiteral("color:%1;font-size:12px;font-weight:600;background:transparent;").arg(cor));
  ch->addWidget(t);
  h->addWidget(chip);
  h->addStretch(1);
  return w;
}

QWidget* marcaNatureza(bool sim, const QString& textoNao, QWidget* parent) {
  if (!sim && !textoNao.isEmpty())
    return rotuloNaturezas(textoNao, QStringLiteral("color:#0F172A;font-size:13px;"), parent);
  auto* l = new QLabel(
      MaterialIcons::glyph(sim ? QStringLiteral("check_circle_rounded") : QStringLiteral("cancel_rounded")), parent);
  l->setFont(MaterialIcons::font(18));
  l->setAccessibleName(sim ? QStringLiteral("Sim") : QStringLiteral("Não"));
  l->setStyleSheet(sim ? QStringLiteral("color:#16A34A;") : QStringLiteral("color:#94A3B8;"));
  return l;
}

QString simNao(bool v) { return v ? QStringLiteral("Sim") : QStringLiteral("Não"); }

}  // namespace

bool NaturezasOperacaoScreen::Filtros::ativos() const {
  return tipo != QLatin1String("TODOS") || movimento != QLatin1String("TODOS") || status != QLatin1String("TODOS") ||
         apenasNfe || apenasNfce || apenasPadrao;
}

NaturezasOperacaoScreen::NaturezasOperacaoScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("NaturezasOperacaoScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#NaturezasOperacaoScreen{background:#F8FAFC;}"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  paginas_ = new QStackedWidget(this);
  raiz->addWidget(paginas_);

  paginas_->addWidget(new AppLoadingState(QStringLiteral("Carregando naturezas da operação..."), paginas_));
  auto* erro = new QWidget(paginas_);
  paginaErro_ = new QVBoxLayout(erro);
  paginas_->addWidget(erro);

  auto* conteudo = new QWidget(paginas_);
  auto* col = new QVBoxLayout(conteudo);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Naturezas da Operação");
  h.subtitle = QStringLiteral("Fiscal > Naturezas da Operação");
  h.onBack = [this] { tentarVoltar(); };
  auto* nova = AppButton::primary(QStringLiteral("Nova Natureza"), [this] { iniciarCriacao(); });
  nova->setObjectName(QStringLiteral("novaNatureza"));
  nova->setIconName(QStringLiteral("add_rounded"));
  nova->setTooltipText(QStringLiteral("Cadastrar nova natureza da operação"));
  h.extraActions = {nova};
  col->addWidget(new AppPageHeader(h, conteudo));

  auto* resumo = new QWidget(conteudo);
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 8, 0, 0);
  col->addWidget(resumo);

  const auto dropdown = [this](const QString& nome, const QString& dica, QList<AppDropdownItem> itens, QString* destino,
                               int largura) {
    AppDropdown::Options o;
    o.hint = dica;
    o.items = std::move(itens);
    o.value = *destino;
    o.onChanged = [this, destino](const QVariant& v) {
      *destino = v.toString().isEmpty() ? QStringLiteral("TODOS") : v.toString();
      aplicarFiltros();
    };
    auto* d = new AppDropdown(o);
    d->setObjectName(nome);
    d->setFixedWidth(largura);
    return d;
  };
  filtroTipo_ = dropdown(QStringLiteral("filtroTipo"), QStringLiteral("Todos os tipos"),
                         {{QStringLiteral("TODOS"), QStringLiteral("Todos os tipos"), {}},
                          {QStringLiteral("Venda"), QStringLiteral("Vendas"), {}},
                          {QStringLiteral("Compra"), QStringLiteral("Compras"), {}},
                          {QStringLiteral("Devolucao"), QStringLiteral("Devoluções"), {}},
                          {QStringLiteral("Remessa"), QStringLiteral("Remessas"), {}}},
                         &filtros_.tipo, 180);
  filtroMovimento_ = dropdown(QStringLiteral("filtroMovimento"), QStringLiteral("Todos os movimentos"),
                              {{QStringLiteral("TODOS"), QStringLiteral("Todos os movimentos"), {}},
                               {QStringLiteral("SAIDA"), QStringLiteral("Saídas"), {}},
                               {QStringLiteral("ENTRADA"), QStringLiteral("Entradas"), {}}},
                              &filtros_.movimento, 220);
  filtroStatus_ = dropdown(QStringLiteral("filtroStatus"), QStringLiteral("Todos os status"),
                           {{QStringLiteral("TODOS"), QStringLiteral("Todos os status"), {}},
                            {QStringLiteral("ATIVAS"), QStringLiteral("Ativas"), {}},
                            {QStringLiteral("INATIVAS"), QStringLiteral("Inativas"), {}}},
                           &filtros_.status, 180);
  AppFilterBar::Options fb;
  fb.hintText = QStringLiteral("Buscar por descrição, código ou CFOP...");
  fb.onSearchChanged = [this](const QString& t) {
    filtros_.busca = t;
    aplicarFiltros();
  };
  fb.filters = {filtroTipo_, filtroMovimento_, filtroStatus_};
  fb.onMoreFilters = [this] { abrirModalMaisFiltros(); };
  fb.onClearFilters = [this] { limparFiltros(); };
  barraFiltros_ = new AppFilterBar(fb, conteudo);
  col->addWidget(barraFiltros_);

  AppTreePanel::Options tp;
  tp.title = QStringLiteral("Naturezas da Operação");
  tp.onSelect = [this](const AppTreeNodePtr& no) { selecionarNo(no); };
  tp.onToggleExpandAll = [this] {
    expandirTudo_ = !expandirTudo_;
    atualizarArvore();
  };
  tp.onClearFilters = [this] {
    barraFiltros_->clearSearch();
    limparFiltros();
  };
  arvore_ = new AppTreePanel(tp);
  workspace_ = new AppTreeWorkspace(arvore_, new QWidget, [this] {
    // the narrow layout's way back: no unsaved-changes question
    selecionada_.reset();
    grupoSelecionado_.reset();
    editando_ = false;
    criando_ = false;
    atualizarVisoes();
  });
  col->addWidget(workspace_, 1);

  auto* rodape = new QWidget(conteudo);
  rodapeLayout_ = new QVBoxLayout(rodape);
  rodapeLayout_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(rodape);
  paginas_->addWidget(conteudo);

  mostrarPagina();
  carregarDados();
}

std::shared_ptr<Database> NaturezasOperacaoScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

void NaturezasOperacaoScreen::avisar(const QString& texto, bool erro) {
  ultimoAviso_ = texto;
  if (erro)
    AppToast::error(this, texto);
  else
    AppToast::success(this, texto);
}

AppTextField* NaturezasOperacaoScreen::campo(const QString& nome) const {
  for (const auto& [n, c] : campos_)
    if (n == nome && c) return c;
  return nullptr;
}

void NaturezasOperacaoScreen::mostrarPagina() {
  if (carregando_) {
    paginas_->setCurrentIndex(0);
    return;
  }
  if (erroCarga_) {
    while (QLayoutItem* item = paginaErro_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();  // gone from view now, deleted when the loop gets to it
        w->deleteLater();
      }
      delete item;
    }
    paginaErro_->addWidget(new AppErrorState(AppErrorState::defaultTitle(), *erroCarga_, [this] { carregarDados(); }));
    paginas_->setCurrentIndex(1);
    return;
  }
  paginas_->setCurrentIndex(2);
}

// ---- loading

void NaturezasOperacaoScreen::carregarDados(std::function<void(bool)> depois) {
  carregando_ = true;
  erroCarga_.reset();
  mostrarPagina();
  struct Carga {
    QList<NaturezaOperacaoModel> naturezas;
    int produtos = 0;
  };
  auto database = db();
  QPointer<NaturezasOperacaoScreen> self(this);
  runInBackground<Carga>(
      this,
      [database] {
        Carga c;
        NaturezaOperacaoRepository repo(database);
        repo.sincronizarNaturezasOficiais();
        c.naturezas = repo.listarTodas();
        try {
          // a count that fails only shows 0
          c.produtos = static_cast<int>(
              database->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE deletado_em IS NULL;"))
                  .value_or(0));
        } catch (...) {
          c.produtos = 0;
        }
        return c;
      },
      [self, depois](Carga c, std::exception_ptr erro) {
        if (!self) return;
        self->carregando_ = false;
        if (erro) {
          self->erroCarga_ = mensagemNaturezas(erro);
          self->mostrarPagina();
          emit self->carregado();
          if (depois) depois(false);
          return;
        }
        self->naturezas_ = c.naturezas;
        self->totalProdutos_ = c.produtos;
        if (!self->naturezas_.isEmpty()) {
          std::optional<NaturezaOperacaoModel> escolhida;
          for (const auto& n : self->naturezas_) {
            const bool igual = self->selecionada_ ? n.id == self->selecionada_->id
                                                  : n.codigo.value_or(QString()) == QLatin1String("VND-001");
            if (igual) {
              escolhida = n;
              break;
            }
          }
          self->selecionada_ = escolhida.value_or(self->naturezas_.first());
          self->noSelecionadoId_ = idDoNo(*self->selecionada_);
          self->grupoSelecionado_.reset();
        }
        self->mostrarPagina();
        self->atualizarVisoes();
        emit self->carregado();
        if (depois) depois(true);
      });
}

// ---- filters and tree

QList<NaturezaOperacaoModel> NaturezasOperacaoScreen::naturezasFiltradas() const {
  const QString q = filtros_.busca.trimmed().toLower();
  QList<NaturezaOperacaoModel> r;
  for (const auto& n : naturezas_) {
    if (!q.isEmpty() && !n.codigo.value_or(QString()).toLower().contains(q) && !n.descricao.toLower().contains(q) &&
        !n.cfopPadraoEstadual.toLower().contains(q) && !n.cfopPadraoInterestadual.toLower().contains(q))
      continue;
    const QString sub = n.subcategoria();
    const QString& tipo = filtros_.tipo;
    if (tipo == QLatin1String("Venda") && sub != QLatin1String("Vendas")) continue;
    if (tipo == QLatin1String("Compra") && sub != QLatin1String("Compras")) continue;
    if (tipo == QLatin1String("Remessa") && sub != QLatin1String("Remessas")) continue;
    if (tipo == QLatin1String("Devolucao") && sub != QStringLiteral("Devoluções de Venda") &&
        sub != QStringLiteral("Devoluções de Compra"))
      continue;
    if (filtros_.movimento != QLatin1String("TODOS") && filtros_.movimento != n.tipoMovimento) continue;
    if (filtros_.status == QLatin1String("ATIVAS") && !n.ativo) continue;
    if (filtros_.status == QLatin1String("INATIVAS") && n.ativo) continue;
    if (filtros_.apenasNfe && !n.permiteNfe) continue;
    if (filtros_.apenasNfce && !n.permiteNfce) continue;
    if (filtros_.apenasPadrao && !n.padraoVenda && !n.padraoNfce && !n.padraoSistema()) continue;
    r.append(n);
  }
  return r;
}

QList<AppTreeNodePtr> NaturezasOperacaoScreen::construirArvore() const {
  const QList<NaturezaOperacaoModel> f = naturezasFiltradas();
  const auto item = [](const NaturezaOperacaoModel& n) {
    auto no = std::make_shared<AppTreeNode>();
    no->id = idDoNo(n);
    no->label = n.descricao;
    no->code = n.codigo;
    no->secondaryLabel = QStringLiteral("CFOP ") + n.cfopPadraoEstadual;
    if (!n.ativo) no->badgeText = QStringLiteral("Inativo");
    no->isDefault = n.padraoVenda || n.padraoNfce;
    no->icon = n.isSaida() ? QStringLiteral("north_east_rounded") : QStringLiteral("south_west_rounded");
    no->data = QVariant::fromValue(n);
    return no;
  };
  const auto grupo = [&item](const QString& id, const QString& rotulo, const QList<NaturezaOperacaoModel>& lista,
                             bool expandido) {
    auto g = std::make_shared<AppTreeNode>();
    g->id = id;
    g->label = rotulo;
    g->isGroup = true;
    g->count = static_cast<int>(lista.size());
    g->isExpanded = expandido;
    g->data = QVariant::fromValue(lista);
    for (const auto& n : lista) g->children.append(item(n));
    return g;
  };
  const auto devolucao = [](const QString& sub) { return sub.startsWith(QStringLiteral("Devoluções")); };

  QList<NaturezaOperacaoModel> saidas, entradas, outros;
  for (const auto& n : f) {
    (n.isSaida() ? saidas : entradas).append(n);
    if (n.categoria() == QStringLiteral("Outros")) outros.append(n);
  }
  QList<NaturezaOperacaoModel> vendas, remessas, devSaida, outrasSaidas;
  for (const auto& n : saidas) {
    const QString s = n.subcategoria();
    if (s == QLatin1String("Vendas"))
      vendas.append(n);
    else if (s == QLatin1String("Remessas"))
      remessas.append(n);
    else if (devolucao(s))
      devSaida.append(n);
    else
      outrasSaidas.append(n);
  }
  QList<NaturezaOperacaoModel> compras, devEntrada, outrasEntradas;
  for (const auto& n : entradas) {
    const QString s = n.subcategoria();
    if (s == QLatin1String("Compras"))
      compras.append(n);
    else if (devolucao(s))
      devEntrada.append(n);
    else
      outrasEntradas.append(n);
  }
  const bool e = expandirTudo_;
  auto noSaidas = grupo(QStringLiteral("Saidas"), QStringLiteral("Operações de Saída"), saidas, true);
  noSaidas->children.clear();
  noSaidas->icon = QStringLiteral("arrow_upward_rounded");
  const auto sub = [&](AppTreeNodePtr& pai, const QString& id, const QString& rotulo,
                       const QList<NaturezaOperacaoModel>& lista) {
    if (!lista.isEmpty()) pai->children.append(grupo(id, rotulo, lista, e));
  };
  sub(noSaidas, QStringLiteral("Saidas_Vendas"), QStringLiteral("Vendas"), vendas);
  sub(noSaidas, QStringLiteral("Saidas_Remessas"), QStringLiteral("Remessas e Bonificações"), remessas);
  sub(noSaidas, QStringLiteral("Saidas_Devolucoes"), QStringLiteral("Devoluções de Compra"), devSaida);
  sub(noSaidas, QStringLiteral("Saidas_Outras"), QStringLiteral("Outras Saídas"), outrasSaidas);
  auto noEntradas = grupo(QStringLiteral("Entradas"), QStringLiteral("Operações de Entrada"), entradas, true);
  noEntradas->children.clear();
  noEntradas->icon = QStringLiteral("arrow_downward_rounded");
  sub(noEntradas, QStringLiteral("Entradas_Compras"), QStringLiteral("Compras para Comercialização/Uso"), compras);
  sub(noEntradas, QStringLiteral("Entradas_Devolucoes"), QStringLiteral("Devoluções de Venda"), devEntrada);
  sub(noEntradas, QStringLiteral("Entradas_Outras"), QStringLiteral("Outras Entradas"), outrasEntradas);
  auto noOutros = grupo(QStringLiteral("Outros"), QStringLiteral("Outros"), outros, e);

  auto todas = std::make_shared<AppTreeNode>();
  todas->id = QStringLiteral("Todas");
  todas->label = QStringLiteral("Todas as naturezas");
  todas->isGroup = true;
  todas->isExpanded = true;
  // each nature once: those of "Outros" are also among the entries or the exits
  todas->count = static_cast<int>(f.size());
  todas->data = QVariant::fromValue(f);
  todas->children = {noEntradas, noSaidas, noOutros};
  return {todas};
}

void NaturezasOperacaoScreen::aplicarFiltros() {
  if (barraFiltros_) barraFiltros_->setHasActiveFilters(filtros_.ativos());
  atualizarArvore();
}

void NaturezasOperacaoScreen::limparFiltros() {
  const QString busca = filtros_.busca;
  filtros_ = Filtros{};
  filtros_.busca = barraFiltros_ && !barraFiltros_->input()->text().isEmpty() ? busca : QString();
  filtroTipo_->setValue(filtros_.tipo);
  filtroMovimento_->setValue(filtros_.movimento);
  filtroStatus_->setValue(filtros_.status);
  aplicarFiltros();
}

void NaturezasOperacaoScreen::abrirModalMaisFiltros() {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* nfe = new QCheckBox(QStringLiteral("Apenas habilitadas para NF-e (Mod. 55)"), conteudo);
  nfe->setObjectName(QStringLiteral("apenasNfe"));
  nfe->setChecked(filtros_.apenasNfe);
  auto* nfce = new QCheckBox(QStringLiteral("Apenas habilitadas para NFC-e (Mod. 65)"), conteudo);
  nfce->setObjectName(QStringLiteral("apenasNfce"));
  nfce->setChecked(filtros_.apenasNfce);
  auto* padrao = new QCheckBox(QStringLiteral("Apenas naturezas padrão do sistema"), conteudo);
  padrao->setObjectName(QStringLiteral("apenasPadrao"));
  padrao->setChecked(filtros_.apenasPadrao);
  for (QCheckBox* c : {nfe, nfce, padrao}) v->addWidget(c);
  auto* limpar = AppButton::secondary(QStringLiteral("Limpar"), {});
  limpar->setObjectName(QStringLiteral("filtrosLimpar"));
  auto* aplicar = AppButton::primary(QStringLiteral("Aplicar Filtros"), {});
  aplicar->setObjectName(QStringLiteral("filtrosAplicar"));
  AppDialog::Options o;
  o.maxWidth = 380;
  o.actions = {limpar, aplicar};
  auto* dialogo = new AppDialog(this, QStringLiteral("Filtros Avançados"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("filtrosAvancados"));
  QPointer<AppDialog> d(dialogo);
  QPointer<NaturezasOperacaoScreen> self(this);
  limpar->setOnPressed([self, d] {
    if (self) {
      self->filtros_.apenasNfe = self->filtros_.apenasNfce = self->filtros_.apenasPadrao = false;
      self->aplicarFiltros();
    }
    if (d) d->accept();
  });
  aplicar->setOnPressed([self, d, nfe, nfce, padrao] {
    if (self && d) {
      self->filtros_.apenasNfe = nfe->isChecked();
      self->filtros_.apenasNfce = nfce->isChecked();
      self->filtros_.apenasPadrao = padrao->isChecked();
      self->aplicarFiltros();
    }
    if (d) d->accept();
  });
  dialogo->openOver();
}

// ---- redrawing

void NaturezasOperacaoScreen::atualizarVisoes() {
  atualizarResumo();
  atualizarArvore();
  atualizarDetalhe();
  atualizarRodape();
}

void NaturezasOperacaoScreen::atualizarResumo() {
  while (QLayoutItem* item = resumo_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from view now, deleted when the loop gets to it
      w->deleteLater();
    }
    delete item;
  }
  const int total = static_cast<int>(naturezas_.size());
  int ativas = 0;
  int padrao = 0;
  for (const auto& n : naturezas_) {
    if (n.ativo) ++ativas;
    if (n.padraoVenda || n.padraoNfce || n.padraoSistema()) ++padrao;
  }
  const QColor azul(0x25, 0x63, 0xEB), verde(0x16, 0xA3, 0x4A), cinza(0x64, 0x74, 0x8B), ambar(0xD9, 0x77, 0x06);
  resumo_->addWidget(new AppSummaryBar(
      {{QStringLiteral("receipt_long_rounded"), azul, QColor(0xEF, 0xF6, 0xFF), QStringLiteral("Total de naturezas"),
        QString::number(total), QStringLiteral("cadastradas"), std::nullopt},
       {QStringLiteral("check_circle_rounded"), verde, QColor(0xF0, 0xFD, 0xF4), QStringLiteral("Ativas"),
        QString::number(ativas), percentualNaturezas(ativas, total), verde},
       {QStringLiteral("block_rounded"), cinza, QColor(0xF1, 0xF5, 0xF9), QStringLiteral("Inativas"),
        QString::number(total - ativas), percentualNaturezas(total - ativas, total), cinza},
       {QStringLiteral("star_rounded"), ambar, QColor(0xFF, 0xFB, 0xEB), QStringLiteral("Padrão do sistema"),
        QString::number(padrao), percentualNaturezas(padrao, total), ambar}}));
}

void NaturezasOperacaoScreen::atualizarArvore() {
  arvore_->setTree(construirArvore(), noSelecionadoId_, expandirTudo_, filtros_.busca.trimmed());
}

void NaturezasOperacaoScreen::atualizarDetalhe() {
  campos_.clear();
  QWidget* painel = nullptr;
  if (editando_ || criando_) {
    painel = painelFormulario();
  } else if (grupoSelecionado_) {
    painel = painelGrupo(grupoSelecionado_);
  } else if (selecionada_) {
    painel = painelNatureza(*selecionada_);
  } else {
    AppEmptyState::Options o;
    o.icon = QStringLiteral("alt_route_rounded");
    o.title = QStringLiteral("Nenhuma natureza selecionada");
    o.message = QStringLiteral(
        "Selecione uma natureza ou grupo na árvore à esquerda para visualizar suas configurações fiscais e CFOPs.");
    o.actionLabel = QStringLiteral("Nova Natureza");
    o.onAction = [this] { iniciarCriacao(); };
    auto* vazio = new QFrame;
    vazio->setObjectName(QStringLiteral("painelVazio"));
    vazio->setStyleSheet(
        QStringLiteral("QFrame#painelVazio{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:12px;}"));
    auto* v = new QVBoxLayout(vazio);
    v->addWidget(new AppEmptyState(o, vazio));
    painel = vazio;
  }
  if (detalhe_) detalhe_->hide();
  detalhe_ = painel;
  workspace_->setDetailPanel(painel);
  workspace_->setShowDetail(editando_ || criando_ || grupoSelecionado_ || selecionada_);
}

QWidget* NaturezasOperacaoScreen::painelGrupo(const AppTreeNodePtr& grupo) {
  const auto lista = grupo->data.value<QList<NaturezaOperacaoModel>>();
  const int total = static_cast<int>(lista.size());
  int ativas = 0;
  int padrao = 0;
  for (const auto& n : lista) {
    if (n.ativo) ++ativas;
    if (n.padraoSistema()) ++padrao;
  }
  AppDetailHeader::Options h;
  h.icon = QStringLiteral("folder_rounded");
  h.title = grupo->label;
  h.subtitle = QStringLiteral("Grupo de Naturezas da Operação");
  h.badges = {AppStatusBadge::neutral(QString::number(total) + QStringLiteral(" naturezas"))};
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(14);
  auto* resumo = new QWidget;
  auto* rv = new QVBoxLayout(resumo);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(0);
  const QList<QPair<QString, QString>> linhas = {
      {QStringLiteral("Identificação"), grupo->label},
      {QStringLiteral("Total de Naturezas"), QString::number(total)},
      {QStringLiteral("Naturezas Ativas"), QString::number(ativas)},
      {QStringLiteral("Naturezas Inativas"), QString::number(total - ativas)},
      {QStringLiteral("Padrão do Sistema"), QString::number(padrao)}};
  for (const auto& [rotulo, valor] : linhas) rv->addWidget(new AppDetailFieldRow(rotulo, valor, nullptr, 180));
  const QString rotuloGrupo = grupo->label;
  auto* novaAqui = AppButton::secondary(QStringLiteral("Nova natureza neste grupo"),
                                        [this, rotuloGrupo] { iniciarCriacao(rotuloGrupo); });
  novaAqui->setObjectName(QStringLiteral("novaNoGrupo"));
  novaAqui->setButtonSize(AppButtonSize::small);
  novaAqui->setIconName(QStringLiteral("add_rounded"));
  v->addWidget(new AppDetailSection(QStringLiteral("info_outline_rounded"), QStringLiteral("Resumo do Grupo"), resumo,
                                    novaAqui));
  auto* itens = new QWidget;
  auto* iv = new QVBoxLayout(itens);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->setSpacing(0);
  for (const auto& n : lista) {
    auto* linha = new LinhaClicavelNatureza(itens);
    linha->setObjectName(QStringLiteral("linhaGrupo"));
    linha->setCursor(Qt::PointingHandCursor);
    linha->setAccessibleName(n.descricao);
    linha->setStyleSheet(QStringLiteral("QFrame#linhaGrupo{border:none;border-bottom:1px solid #E2E8F0;}"));
    auto* lh = new QHBoxLayout(linha);
    lh->setContentsMargins(4, 8, 4, 8);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(
        rotuloNaturezas(n.descricao, QStringLiteral("color:#0F172A;font-size:13px;font-weight:600;"), linha));
    textos->addWidget(rotuloNaturezas(n.codigo.value_or(QString()) + QStringLiteral(" • CFOP ") + n.cfopPadraoEstadual +
                                          QStringLiteral(" / ") + n.cfopPadraoInterestadual,
                                      QStringLiteral("color:#64748B;font-size:12px;"), linha));
    lh->addLayout(textos, 1);
    auto* seta = new QLabel(MaterialIcons::glyph(QStringLiteral("chevron_right_rounded")), linha);
    seta->setFont(MaterialIcons::font(18));
    seta->setStyleSheet(QStringLiteral("color:#94A3B8;"));
    lh->addWidget(seta);
    linha->acao = [this, n] { selecionarNatureza(n); };
    iv->addWidget(linha);
  }
  v->addWidget(new AppDetailSection(
      QStringLiteral("list_rounded"),
      QStringLiteral("Naturezas vinculadas ao grupo (") + QString::number(total) + QStringLiteral(")"), itens));
  v->addStretch(1);
  auto* scroll = rolagemNatureza(corpo, QColor(0xF8, 0xFA, 0xFC));
  return new AppDetailPanel(new AppDetailHeader(h), scroll);
}

void NaturezasOperacaoScreen::selecionarNatureza(const NaturezaOperacaoModel& n) {
  selecionada_ = n;
  noSelecionadoId_ = idDoNo(n);
  grupoSelecionado_.reset();
  editando_ = false;
  criando_ = false;
  atualizarVisoes();
}

QWidget* NaturezasOperacaoScreen::painelNatureza(const NaturezaOperacaoModel& n) {
  AppDetailHeader::Options h;
  h.icon = QStringLiteral("description_outlined");
  h.title = n.descricao;
  h.subtitle = n.codigo.value_or(QStringLiteral("VND-001"));
  h.badges.append(n.ativo ? AppStatusBadge::success(QStringLiteral("Ativa"))
                          : AppStatusBadge::neutral(QStringLiteral("Inativa")));
  if (n.padraoVenda) h.badges.append(AppStatusBadge::info(QStringLiteral("Padrão NF-e")));
  if (n.padraoNfce) h.badges.append(AppStatusBadge::info(QStringLiteral("Padrão NFC-e")));
  h.onEdit = [this, n] { iniciarEdicao(n); };
  auto* abas =
      new AppDetailTabs({QStringLiteral("Geral"), QStringLiteral("CFOP"), QStringLiteral("Regras Fiscais"),
                         QStringLiteral("Impostos"), QStringLiteral("Vinculações"), QStringLiteral("Histórico")},
                        abaDetalhe_, [this](int i) { selecionarAba(i); });
  // the cards of "Geral" stand on a tinted ground, the plain tabs on white
  auto* scroll = rolagemNatureza(conteudoAba(n),
                                 abaDetalhe_ == 0 || abaDetalhe_ > 5 ? QColor(0xF8, 0xFA, 0xFC) : QColor(Qt::white));
  return new AppDetailPanel(new AppDetailHeader(h), scroll, abas);
}

void NaturezasOperacaoScreen::selecionarAba(int indice) {
  abaDetalhe_ = indice;
  atualizarDetalhe();
}

QWidget* NaturezasOperacaoScreen::conteudoAba(const NaturezaOperacaoModel& n) {
  const QString produtos = QString::number(totalProdutos_);
  switch (abaDetalhe_) {
    case 1:
      return abaCfop(n);
    case 2: {
      QString finalidade = n.finalidade;
      if (n.finalidade == QLatin1String("1")) finalidade = QStringLiteral("1 - Normal");
      if (n.finalidade == QLatin1String("4")) finalidade = QStringLiteral("4 - Devolução");
      return abaLinhas(
          QStringLiteral("Regras de Movimentação e Aplicação Fiscal"),
          {{QStringLiteral("Movimenta Estoque"),
            n.movimentaEstoque ? QStringLiteral("Sim (atualiza kardex físico)") : QStringLiteral("Não")},
           {QStringLiteral("Movimenta Financeiro"),
            n.movimentaFinanceiro ? QStringLiteral("Sim (gera contas a receber/pagar)") : QStringLiteral("Não")},
           {QStringLiteral("Gera Livro Fiscal"),
            n.operacaoFiscal ? QStringLiteral("Sim (Sped Fiscal / EFD Contribuições)") : QStringLiteral("Não")},
           {QStringLiteral("Finalidade da Emissão"), finalidade},
           {QStringLiteral("Habilitado para NF-e (Modelo 55)"), simNao(n.permiteNfe)},
           {QStringLiteral("Habilitado para NFC-e (Modelo 65)"), simNao(n.permiteNfce)}});
    }
    case 3:
      return abaLinhas(QStringLiteral("Regras Tributárias Padrão (ICMS, PIS, COFINS, IPI)"),
                       {{QStringLiteral("Regime Especial / Isenção"),
                         QStringLiteral("Optante Simples Nacional / Tributado Integral")},
                        {QStringLiteral("Destaque de ICMS"),
                         n.operacaoFiscal ? QStringLiteral("Calculado conforme cadastro e alíquota de destino")
                                          : QStringLiteral("Isento / Não aplicável")},
                        {QStringLiteral("Crédito Permitido"),
                         n.padraoVenda ? QStringLiteral("Permite aproveitamento de crédito pelo destinatário se CRT 3")
                                       : QStringLiteral("Sem permissão")}});
    case 4:
      return abaLinhas(
          QStringLiteral("Vinculações e Relacionamentos Automáticos"),
          {{QStringLiteral("Natureza de Devolução Associada"), QStringLiteral("DEV-001 - Devolução de Mercadoria")},
           {QStringLiteral("Natureza de Remessa Associada"), QStringLiteral("REM-001 - Remessa em Bonificação")},
           {QStringLiteral("Total de Produtos Associados"), produtos + QStringLiteral(" produtos ativos vinculados")}});
    case 5:
      return abaLinhas(QStringLiteral("Histórico de Auditoria e Emissões"),
                       {{QStringLiteral("Data de Criação"), QStringLiteral("01/01/2026 - Padrão CONFAZ/SINIEF")},
                        {QStringLiteral("Última Atualização"), QStringLiteral("Sincronizado automaticamente")},
                        {QStringLiteral("Documentos Emitidos com esta Natureza"),
                         QStringLiteral("Ativo em vendas e notas autorizadas")}});
    default:
      return abaGeral(n);
  }
}

QWidget* NaturezasOperacaoScreen::abaGeral(const NaturezaOperacaoModel& n) {
  const auto secao = [](const QString& icone, const QString& titulo, const QList<QWidget*>& linhas) {
    auto* c = new QWidget;
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (QWidget* l : linhas) v->addWidget(l);
    return new AppDetailSection(icone, titulo, c);
  };
  const auto linha = [](const QString& rotulo, const QString& valor) {
    return new AppDetailFieldRow(rotulo, valor.isEmpty() ? std::nullopt : std::optional<QString>(valor), nullptr, 170);
  };
  const auto linhaW = [](const QString& rotulo, QWidget* valor) {
    return new AppDetailFieldRow(rotulo, std::nullopt, valor, 170);
  };
  QString finalidade = QStringLiteral("Devolução");
  if (n.finalidade == QLatin1String("1")) finalidade = QStringLiteral("Normal");
  if (n.finalidade == QLatin1String("2")) finalidade = QStringLiteral("Complementar");
  if (n.finalidade == QLatin1String("3")) finalidade = QStringLiteral("Ajuste");
  const QString obs = n.observacoesFiscais.value_or(QString());
  auto* principais =
      secao(QStringLiteral("info_outline_rounded"), QStringLiteral("Informações principais"),
            {linha(QStringLiteral("Código"), n.codigo.value_or(QStringLiteral("VND-001"))),
             linha(QStringLiteral("Descrição"), n.descricao),
             linha(QStringLiteral("Descrição resumida"),
                   obs.isEmpty() ? QStringLiteral("Venda de mercadorias adquiridas ou produzidas.") : obs),
             linhaW(QStringLiteral("Tipo"),
                    chipNatureza({}, n.subcategoria(), QStringLiteral("#1D4ED8"), QStringLiteral("#EFF6FF"), nullptr)),
             linhaW(QStringLiteral("Movimento"),
                    n.isSaida() ? chipNatureza(QStringLiteral("arrow_upward_rounded"), QStringLiteral("Saída"),
                                               QStringLiteral("#15803D"), QStringLiteral("#F0FDF4"), nullptr)
                                : chipNatureza(QStringLiteral("arrow_downward_rounded"), QStringLiteral("Entrada"),
                                               QStringLiteral("#B45309"), QStringLiteral("#FFFBEB"), nullptr)),
             linha(QStringLiteral("Finalidade"), finalidade),
             linha(QStringLiteral("Indicador de operação"), QStringLiteral("1 - Operação própria")),
             linha(QStringLiteral("Movimenta estoque"), simNao(n.movimentaEstoque)),
             linha(QStringLiteral("Movimenta financeiro"), simNao(n.movimentaFinanceiro)),
             linha(QStringLiteral("Operação fiscal"), simNao(n.operacaoFiscal))});
  auto* cfops =
      secao(QStringLiteral("pin_outlined"), QStringLiteral("CFOPs padrão"),
            {linha(QStringLiteral("CFOP Interno (Mesma UF)"), n.cfopPadraoEstadual),
             linha(QStringLiteral("CFOP Interestadual"), n.cfopPadraoInterestadual),
             linha(QStringLiteral("CFOP Exterior"), n.cfopPadraoExterior.value_or(QStringLiteral("7102"))),
             linha(QStringLiteral("CFOP ST Interno"), n.cfopStEstadual.value_or(QStringLiteral("5405"))),
             linha(QStringLiteral("CFOP ST Interestadual"), n.cfopStInterestadual.value_or(QStringLiteral("6403")))});
  auto* flags =
      secao(QStringLiteral("flag_outlined"), QStringLiteral("Tributação e flags"),
            {linha(QStringLiteral("Regime Tributário"), QStringLiteral("Geral / Simples Nacional")),
             linhaW(QStringLiteral("NF-e (Mod. 55)"), marcaNatureza(n.permiteNfe, {}, nullptr)),
             linhaW(QStringLiteral("NFC-e (Mod. 65)"), marcaNatureza(n.permiteNfce, {}, nullptr)),
             linhaW(QStringLiteral("Padrão Venda"), marcaNatureza(n.padraoVenda, QStringLiteral("Não"), nullptr)),
             linhaW(QStringLiteral("Padrão NFC-e"), marcaNatureza(n.padraoNfce, QStringLiteral("Não"), nullptr))});
  auto* vinculos =
      secao(QStringLiteral("link_rounded"), QStringLiteral("Vinculações no sistema"),
            {linha(QStringLiteral("Produtos Vinculados"),
                   QString::number(totalProdutos_) + QStringLiteral(" itens cadastrados")),
             linha(QStringLiteral("Regras Tributárias"), QStringLiteral("Vinculada às regras padrão da empresa"))});
  auto* direita = new QWidget;
  auto* dv = new QVBoxLayout(direita);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(14);
  for (QWidget* w : {cfops, flags, vinculos}) dv->addWidget(w);
  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("abaGeral"));
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(16, 16, 16, 16);
  auto* colunas = new LinhaResponsivaNatureza(701, 14, corpo);
  colunas->adicionar(principais, 6);
  colunas->adicionar(direita, 5);
  v->addWidget(colunas);
  v->addStretch(1);
  return corpo;
}

QWidget* NaturezasOperacaoScreen::abaCfop(const NaturezaOperacaoModel& n) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(0);
  v->addWidget(rotuloNaturezas(QStringLiteral("CFOPs Vinculados por Tipo de Operação"),
                               QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;padding-bottom:8px;"),
                               corpo));
  const auto tile = [&](const QString& rotulo, const QString& codigo, const QString& descricao) {
    auto* t = new QFrame(corpo);
    t->setObjectName(QStringLiteral("tileCfop"));
    t->setAccessibleName(rotulo);
    t->setStyleSheet(QStringLiteral("QFrame#tileCfop{border:none;border-bottom:1px solid #E2E8F0;}"));
    auto* tv = new QVBoxLayout(t);
    tv->setContentsMargins(0, 10, 0, 10);
    tv->setSpacing(2);
    tv->addWidget(rotuloNaturezas(rotulo, QStringLiteral("color:#64748B;font-size:11px;font-weight:600;"), t));
    tv->addWidget(rotuloNaturezas(codigo.isEmpty() ? QStringLiteral("—") : codigo,
                                  QStringLiteral("color:#0F172A;font-size:22px;font-weight:800;"), t));
    tv->addWidget(rotuloNaturezas(descricao.isEmpty() ? QStringLiteral("—") : descricao,
                                  QStringLiteral("color:#475569;font-size:12px;"), t));
    v->addWidget(t);
  };
  tile(QStringLiteral("CFOP Interno (Estadual)"), n.cfopPadraoEstadual,
       QStringLiteral("Operações de saída/entrada dentro da mesma UF"));
  tile(QStringLiteral("CFOP Interestadual"), n.cfopPadraoInterestadual,
       QStringLiteral("Operações interestaduais com outras UFs"));
  tile(QStringLiteral("CFOP Exterior"), n.cfopPadraoExterior.value_or(QStringLiteral("7102")),
       QStringLiteral("Operações com destinatários no exterior"));
  if (!opcionalNatureza(n.cfopStEstadual).isEmpty())
    tile(QStringLiteral("CFOP ST Estadual"), *n.cfopStEstadual,
         QStringLiteral("Substituição tributária dentro do estado"));
  if (!opcionalNatureza(n.cfopStInterestadual).isEmpty())
    tile(QStringLiteral("CFOP ST Interestadual"), *n.cfopStInterestadual,
         QStringLiteral("Substituição tributária interestadual"));
  v->addStretch(1);
  return corpo;
}

QWidget* NaturezasOperacaoScreen::abaLinhas(const QString& titulo, const QList<QPair<QString, QString>>& linhas) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(4);
  v->addWidget(rotuloNaturezas(
      titulo, QStringLiteral("color:#0F172A;font-size:14px;font-weight:700;padding-bottom:8px;"), corpo));
  for (const auto& [rotulo, valor] : linhas) v->addWidget(new AppDetailFieldRow(rotulo, valor, nullptr, 220, corpo));
  v->addStretch(1);
  return corpo;
}

// ---- the form

QWidget* NaturezasOperacaoScreen::itemSwitch(const QString& titulo, const QString& subtitulo, bool* valor,
                                             QWidget* parent) {
  auto* caixa = new QFrame(parent);
  caixa->setObjectName(QStringLiteral("itemSwitch"));
  caixa->setAccessibleName(titulo);
  const auto pintar = [caixa](bool ligado) {
    caixa->setStyleSheet(ligado ? QStringLiteral("QFrame#itemSwitch{background:#F0FDF4;border:1px solid #86EFAC;"
                                                 "border-radius:8px;} QLabel{border:none;background:transparent;}")
                                : QStringLiteral("QFrame#itemSwitch{background:#F8FAFC;border:1px solid #E2E8F0;"
                                                 "border-radius:8px;} QLabel{border:none;background:transparent;}"));
  };
  pintar(*valor);
  auto* h = new QHBoxLayout(caixa);
  h->setContentsMargins(12, 10, 12, 10);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  textos->addWidget(rotuloNaturezas(titulo, QStringLiteral("color:#0F172A;font-size:13px;font-weight:700;"), caixa));
  textos->addWidget(rotuloNaturezas(subtitulo, QStringLiteral("color:#64748B;font-size:11px;"), caixa));
  h->addLayout(textos, 1);
  // the form owns the value: the switch asks, the form stores and shows it
  auto alvo = std::make_shared<QPointer<AppSwitch>>();
  auto* sw = new AppSwitch(
      *valor,
      [valor, alvo, pintar](bool v) {
        *valor = v;
        if (*alvo) (*alvo)->setValue(v);
        pintar(v);
      },
      QString(), QString(), QString(), caixa);
  sw->setObjectName(QStringLiteral("switch"));
  *alvo = sw;
  h->addWidget(sw, 0, Qt::AlignVCenter);
  return caixa;
}

QWidget* NaturezasOperacaoScreen::painelFormulario() {
  AppDetailHeader::Options h;
  h.icon = criando_ ? QStringLiteral("add_rounded") : QStringLiteral("edit_rounded");
  h.title = criando_ ? QStringLiteral("Nova Natureza da Operação") : QStringLiteral("Editar Natureza da Operação");
  h.subtitle = criando_ ? QStringLiteral("Preencha os campos para cadastrar uma nova natureza fiscal")
                        : (selecionada_ ? selecionada_->descricao : QString());
  if (editando_ && selecionada_)
    h.badges.append(selecionada_->ativo ? AppStatusBadge::success(QStringLiteral("Ativa"))
                                        : AppStatusBadge::neutral(QStringLiteral("Inativa")));

  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("formNatureza"));
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(14);

  const auto texto = [this](const QString& nome, const QString& rotulo, const QString& dica, bool obrigatorio,
                            QString* destino) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.isRequired = obrigatorio;
    o.initialValue = *destino;
    o.onChanged = [destino](const QString& t) { *destino = t; };
    auto* c = new AppTextField(o);
    c->setObjectName(nome);
    campos_.append({nome, c});
    return c;
  };

  // 1. main data
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(12);
  auto* codigo = texto(QStringLiteral("codigo"), QStringLiteral("Código Interno"), QStringLiteral("Ex: VND-001"), false,
                       &form_.codigo);
  codigo->setNote(QStringLiteral("Identificador interno ou sigla do sistema"));
  auto* descricao = texto(QStringLiteral("descricao"), QStringLiteral("Descrição Oficial"),
                          QStringLiteral("Ex: VENDA DE MERCADORIA"), true, &form_.descricao);
  auto* l1 = new LinhaResponsivaNatureza(640, 12, dados);
  l1->adicionar(codigo, 0);
  l1->adicionar(descricao, 1);
  QPointer<AppTextField> codigoP(codigo);
  l1->aoMudar = [codigoP](bool lado) {
    if (!codigoP) return;
    if (lado)
      codigoP->setFixedWidth(170);
    else {
      codigoP->setMinimumWidth(0);
      codigoP->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  };
  dv->addWidget(l1);
  AppDropdown::Options tm;
  tm.label = QStringLiteral("Tipo de Movimento");
  tm.isRequired = true;
  tm.items = {{QStringLiteral("SAIDA"), QStringLiteral("Saída (Venda, Remessa, etc.)"), {}},
              {QStringLiteral("ENTRADA"), QStringLiteral("Entrada (Compra, Devolução, etc.)"), {}}};
  tm.value = form_.tipoMovimento;
  tm.onChanged = [this](const QVariant& v) {
    if (!v.toString().isEmpty()) form_.tipoMovimento = v.toString();
  };
  auto* tipo = new AppDropdown(tm);
  tipo->setObjectName(QStringLiteral("tipoMovimento"));
  AppDropdown::Options fi;
  fi.label = QStringLiteral("Finalidade da Emissão");
  fi.isRequired = true;
  fi.items = {{QStringLiteral("1"), QStringLiteral("1 - NF-e Normal"), {}},
              {QStringLiteral("2"), QStringLiteral("2 - NF-e Complementar"), {}},
              {QStringLiteral("3"), QStringLiteral("3 - NF-e de Ajuste"), {}},
              {QStringLiteral("4"), QStringLiteral("4 - Devolução de Mercadoria"), {}}};
  fi.value = form_.finalidade;
  fi.onChanged = [this](const QVariant& v) {
    if (!v.toString().isEmpty()) form_.finalidade = v.toString();
  };
  auto* finalidade = new AppDropdown(fi);
  finalidade->setObjectName(QStringLiteral("finalidade"));
  auto* l2 = new LinhaResponsivaNatureza(640, 12, dados);
  l2->adicionar(tipo);
  l2->adicionar(finalidade);
  dv->addWidget(l2);
  v->addWidget(secaoFormNatureza(QStringLiteral("Dados Principais"),
                                 QStringLiteral("Identificação e enquadramento da operação fiscal"), dados, corpo));

  // 2. CFOPs
  auto* cfops = new QWidget;
  auto* cv = new QVBoxLayout(cfops);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->setSpacing(12);
  const auto cfop = [this, &texto](const QString& nome, const QString& rotulo, const QString& dica, bool obrigatorio,
                                   QString* destino, const QString& dicaBusca) {
    auto* c = texto(nome, rotulo, dica, obrigatorio, destino);
    auto* busca = new QToolButton;
    busca->setObjectName(QStringLiteral("buscarCfop"));
    busca->setText(MaterialIcons::glyph(QStringLiteral("search_rounded")));
    busca->setFont(MaterialIcons::font(18));
    busca->setCursor(Qt::PointingHandCursor);
    busca->setToolTip(dicaBusca);
    busca->setStyleSheet(QStringLiteral("QToolButton{color:#475569;border:none;background:transparent;}"));
    QObject::connect(busca, &QToolButton::clicked, this, [this, nome] { selecionarCfop(nome); });
    c->setSuffixWidget(busca);
    return c;
  };
  auto* est =
      cfop(QStringLiteral("cfopEstadual"), QStringLiteral("CFOP Interno (Mesma UF)"), QStringLiteral("Ex: 5102"), true,
           &form_.cfopEstadual, QStringLiteral("Buscar CFOP estadual no catálogo"));
  auto* inter =
      cfop(QStringLiteral("cfopInterestadual"), QStringLiteral("CFOP Interestadual"), QStringLiteral("Ex: 6102"), true,
           &form_.cfopInterestadual, QStringLiteral("Buscar CFOP interestadual no catálogo"));
  auto* stEst = cfop(QStringLiteral("cfopStEstadual"), QStringLiteral("CFOP ST Interno"), QStringLiteral("Ex: 5405"),
                     false, &form_.cfopStEstadual, QStringLiteral("Buscar CFOP ST interno no catálogo"));
  auto* stInter =
      cfop(QStringLiteral("cfopStInterestadual"), QStringLiteral("CFOP ST Interestadual"), QStringLiteral("Ex: 6403"),
           false, &form_.cfopStInterestadual, QStringLiteral("Buscar CFOP ST interestadual no catálogo"));
  auto* ext =
      cfop(QStringLiteral("cfopExterior"), QStringLiteral("CFOP Exterior (Exportação / Importação)"),
           QStringLiteral("Ex: 7102"), false, &form_.cfopExterior, QStringLiteral("Buscar CFOP exterior no catálogo"));
  auto* p1 = new LinhaResponsivaNatureza(640, 12, cfops);
  p1->adicionar(est);
  p1->adicionar(inter);
  auto* p2 = new LinhaResponsivaNatureza(640, 12, cfops);
  p2->adicionar(stEst);
  p2->adicionar(stInter);
  cv->addWidget(p1);
  cv->addWidget(p2);
  cv->addWidget(ext);
  v->addWidget(secaoFormNatureza(
      QStringLiteral("CFOPs Padronizados (CONFAZ / SINIEF)"),
      QStringLiteral("Códigos fiscais atribuídos para operações estaduais, interestaduais e substituição tributária"),
      cfops, corpo));

  // 3. complementary information
  AppTextArea::Options ob;
  ob.label = QStringLiteral("Informações Complementares Fiscais");
  ob.hint = QStringLiteral("Ex: Documento emitido por ME ou EPP optante pelo Simples Nacional...");
  ob.minLines = 3;
  ob.maxLines = 3;
  ob.initialValue = form_.observacoes;
  ob.onChanged = [this](const QString& t) { form_.observacoes = t; };
  auto* obs = new AppTextArea(ob);
  obs->setObjectName(QStringLiteral("observacoes"));
  v->addWidget(secaoFormNatureza(
      QStringLiteral("Observações Fiscais Padrão (infCpl)"),
      QStringLiteral("Texto sugerido para as informações complementares de interesse do contribuinte no XML e DANFE"),
      obs, corpo));

  // 4. switches, two to a line from 600 px
  auto* regras = new QWidget;
  auto* rv = new QVBoxLayout(regras);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(12);
  const QList<std::tuple<QString, QString, bool*>> chaves = {
      {QStringLiteral("Movimenta Estoque"), QStringLiteral("Atualiza o saldo e kardex dos produtos"),
       &form_.movimentaEstoque},
      {QStringLiteral("Gera Financeiro"), QStringLiteral("Lança contas a receber ou a pagar"),
       &form_.movimentaFinanceiro},
      {QStringLiteral("Permite NF-e"), QStringLiteral("Habilitada para notas modelo 55"), &form_.permiteNfe},
      {QStringLiteral("Permite NFC-e"), QStringLiteral("Habilitada para cupom fiscal modelo 65"), &form_.permiteNfce},
      {QStringLiteral("Padrão Venda NF-e"), QStringLiteral("Selecionada automaticamente nas vendas NF-e"),
       &form_.padraoVenda},
      {QStringLiteral("Padrão Venda NFC-e"), QStringLiteral("Selecionada automaticamente no PDV"), &form_.padraoNfce},
      {QStringLiteral("Natureza Ativa"), QStringLiteral("Disponível para seleção nas operações"), &form_.ativo}};
  for (int i = 0; i < chaves.size(); i += 2) {
    auto* par = new LinhaResponsivaNatureza(600, 12, regras);
    const auto& [t1, s1, v1] = chaves.at(i);
    par->adicionar(itemSwitch(t1, s1, v1, par));
    if (i + 1 < chaves.size()) {
      const auto& [t2, s2, v2] = chaves.at(i + 1);
      par->adicionar(itemSwitch(t2, s2, v2, par));
    } else {
      auto* vago = new QWidget(par);
      par->adicionar(vago);
      QPointer<QWidget> vp(vago);
      par->aoMudar = [vp](bool lado) {
        if (vp) vp->setVisible(lado);
      };
    }
    rv->addWidget(par);
  }
  v->addWidget(secaoFormNatureza(
      QStringLiteral("Regras Operacionais e Fiscais"),
      QStringLiteral("Comportamento da natureza nas rotinas de estoque, financeiro e emissão de notas"), regras,
      corpo));
  v->addStretch(1);

  auto* scroll = rolagemNatureza(corpo, QColor(0xF8, 0xFA, 0xFC));
  return new AppDetailPanel(new AppDetailHeader(h), scroll);
}

bool NaturezasOperacaoScreen::validarFormulario() {
  bool ok = true;
  if (auto* d = campo(QStringLiteral("descricao"))) d->setErrorText({});
  if (form_.descricao.trimmed().isEmpty()) {
    ok = false;
    if (auto* d = campo(QStringLiteral("descricao"))) d->setErrorText(QStringLiteral("Informe a descrição oficial"));
  }
  for (const auto& [nome, valor] : {std::pair<QString, QString>{QStringLiteral("cfopEstadual"), form_.cfopEstadual},
                                    {QStringLiteral("cfopInterestadual"), form_.cfopInterestadual}}) {
    // counts characters only: the catalogue, not this check, knows the codes
    const bool valido = valor.trimmed().size() == 4;
    if (auto* c = campo(nome)) c->setErrorText(valido ? QString() : QStringLiteral("CFOP deve ter 4 dígitos"));
    ok = ok && valido;
  }
  return ok;
}

void NaturezasOperacaoScreen::preencherFormulario(const NaturezaOperacaoModel& n) {
  form_ = Formulario{};
  form_.codigo = n.codigo.value_or(QString());
  form_.descricao = n.descricao;
  form_.cfopEstadual = n.cfopPadraoEstadual;
  form_.cfopInterestadual = n.cfopPadraoInterestadual;
  form_.cfopExterior = opcionalNatureza(n.cfopPadraoExterior);
  form_.cfopStEstadual = opcionalNatureza(n.cfopStEstadual);
  form_.cfopStInterestadual = opcionalNatureza(n.cfopStInterestadual);
  form_.observacoes = opcionalNatureza(n.observacoesFiscais);
  form_.tipoMovimento = n.tipoMovimento;
  form_.finalidade = n.finalidade;
  form_.movimentaEstoque = n.movimentaEstoque;
  form_.movimentaFinanceiro = n.movimentaFinanceiro;
  form_.operacaoFiscal = n.operacaoFiscal;
  form_.permiteNfe = n.permiteNfe;
  form_.permiteNfce = n.permiteNfce;
  form_.padraoVenda = n.padraoVenda;
  form_.padraoNfce = n.padraoNfce;
  form_.ativo = n.ativo;
}

// ---- footer

void NaturezasOperacaoScreen::atualizarRodape() {
  while (QLayoutItem* item = rodapeLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone from view now, deleted when the loop gets to it
      w->deleteLater();
    }
    delete item;
  }
  auto* barra = new QFrame;
  barra->setObjectName(QStringLiteral("rodapeNaturezas"));
  barra->setStyleSheet(
      QStringLiteral("QFrame#rodapeNaturezas{background:#FFFFFF;border:none;border-top:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(barra);
  h->setContentsMargins(24, 10, 24, 10);
  h->setSpacing(8);
  const auto botao = [barra](AppButton* b, const QString& nome, const QString& icone, const QString& dica) {
    b->setParent(barra);
    b->setObjectName(nome);
    if (!icone.isEmpty()) b->setIconName(icone);
    b->setTooltipText(dica);
    return b;
  };
  if (!editando_ && !criando_) {
    if (selecionada_) {
      const NaturezaOperacaoModel n = *selecionada_;
      h->addWidget(botao(AppButton::secondary(QStringLiteral("Duplicar"), [this, n] { duplicarNatureza(n); }),
                         QStringLiteral("rodapeDuplicar"), QStringLiteral("content_copy_rounded"),
                         QStringLiteral("Criar uma cópia desta natureza da operação")));
      h->addWidget(n.ativo ? botao(AppButton::secondary(QStringLiteral("Inativar"), [this, n] { alternarStatus(n); }),
                                   QStringLiteral("rodapeStatus"), QStringLiteral("block_rounded"),
                                   QStringLiteral("Inativar esta natureza"))
                           : botao(AppButton::secondary(QStringLiteral("Ativar"), [this, n] { alternarStatus(n); }),
                                   QStringLiteral("rodapeStatus"), QStringLiteral("check_circle_outline_rounded"),
                                   QStringLiteral("Ativar esta natureza")));
      if (!n.padraoSistema())
        h->addWidget(botao(AppButton::danger(QStringLiteral("Excluir"), [this, n] { excluirNatureza(n); }),
                           QStringLiteral("rodapeExcluir"), QStringLiteral("delete_outline_rounded"),
                           QStringLiteral("Excluir definitivamente esta natureza")));
    }
    h->addStretch(1);
    h->addWidget(botao(AppButton::secondary(QStringLiteral("Voltar"), [this] { tentarVoltar(); }),
                       QStringLiteral("rodapeVoltar"), QStringLiteral("arrow_back_rounded"),
                       QStringLiteral("Retornar à tela anterior")));
    if (selecionada_) {
      const NaturezaOperacaoModel n = *selecionada_;
      h->addWidget(botao(AppButton::primary(QStringLiteral("Editar Natureza"), [this, n] { iniciarEdicao(n); }),
                         QStringLiteral("rodapeEditar"), QStringLiteral("edit_rounded"),
                         QStringLiteral("Editar campos e parâmetros desta natureza")));
    }
  } else {
    if (editando_ && selecionada_ && !selecionada_->padraoSistema()) {
      const NaturezaOperacaoModel n = *selecionada_;
      auto* excluir = botao(AppButton::danger(QStringLiteral("Excluir"), [this, n] { excluirNatureza(n); }),
                            QStringLiteral("rodapeExcluir"), QStringLiteral("delete_outline_rounded"),
                            QStringLiteral("Excluir esta natureza"));
      excluir->setActionEnabled(!salvando_);
      h->addWidget(excluir);
    }
    h->addWidget(rotuloNaturezas(QStringLiteral("* Campos obrigatórios"),
                                 QStringLiteral("color:#64748B;font-size:12px;border:none;"), barra));
    h->addStretch(1);
    auto* cancelar = botao(AppButton::secondary(QStringLiteral("Cancelar"), [this] { cancelarEdicao(); }),
                           QStringLiteral("rodapeCancelar"), QStringLiteral("close_rounded"),
                           QStringLiteral("Cancelar edição e restaurar dados anteriores"));
    cancelar->setActionEnabled(!salvando_);
    h->addWidget(cancelar);
    auto* salvar =
        botao(AppButton::primary(editando_ ? QStringLiteral("Salvar Alterações") : QStringLiteral("Cadastrar Natureza"),
                                 [this] { salvarFormulario(); }),
              QStringLiteral("rodapeSalvar"), QStringLiteral("check_rounded"),
              editando_ ? QStringLiteral("Salvar alterações da natureza") : QStringLiteral("Cadastrar nova natureza"));
    salvar->setLoading(salvando_);
    salvar->setActionEnabled(!salvando_);
    h->addWidget(salvar);
  }
  rodape_ = barra;
  rodapeLayout_->addWidget(barra);
}

// ---- modes

void NaturezasOperacaoScreen::selecionarNo(const AppTreeNodePtr& no) {
  if (!no) return;
  QPointer<NaturezasOperacaoScreen> self(this);
  const auto aplicar = [self, no] {
    if (!self) return;
    self->editando_ = false;
    self->criando_ = false;
    self->noSelecionadoId_ = no->id;
    if (no->isGroup) {
      self->grupoSelecionado_ = no;
      self->selecionada_.reset();
    } else {
      self->selecionada_ = no->data.value<NaturezaOperacaoModel>();
      self->grupoSelecionado_.reset();
    }
    self->atualizarVisoes();
  };
  if ((editando_ || criando_) && temAlteracoesNaoSalvas()) {
    confirmarDescarte(QStringLiteral("Existem alterações não salvas. Deseja descartá-las para selecionar outro item?"),
                      QStringLiteral("Descartar"), aplicar);
    return;
  }
  aplicar();
}

void NaturezasOperacaoScreen::confirmarDescarte(const QString& mensagem, const QString& rotuloDescartar,
                                                std::function<void()> seguir) {
  auto* continuar = AppButton::secondary(QStringLiteral("Continuar Editando"), {});
  continuar->setObjectName(QStringLiteral("continuarEditando"));
  auto* descartar = AppButton::danger(rotuloDescartar, {});
  descartar->setObjectName(QStringLiteral("descartar"));
  auto* dialogo = new AppConfirmDialog(this, QStringLiteral("Descartar alterações?"), mensagem, {},
                                       AppDialogVariant::warning, {continuar, descartar});
  dialogo->setObjectName(QStringLiteral("descartarAlteracoes"));
  QPointer<AppConfirmDialog> d(dialogo);
  continuar->setOnPressed([d] {
    if (d) d->reject();
  });
  descartar->setOnPressed([d] {
    if (d) d->accept();
  });
  connect(dialogo, &QDialog::finished, this, [seguir](int r) {
    if (r == QDialog::Accepted && seguir) seguir();
  });
  dialogo->openOver();
}

bool NaturezasOperacaoScreen::temAlteracoesNaoSalvas() const {
  if (criando_)
    return !form_.codigo.trimmed().isEmpty() || !form_.descricao.trimmed().isEmpty() ||
           !form_.observacoes.trimmed().isEmpty();
  if (!editando_ || !selecionada_) return false;
  const NaturezaOperacaoModel& n = *selecionada_;
  return form_.codigo.trimmed() != n.codigo.value_or(QString()) || form_.descricao.trimmed() != n.descricao ||
         form_.cfopEstadual.trimmed() != n.cfopPadraoEstadual ||
         form_.cfopInterestadual.trimmed() != n.cfopPadraoInterestadual ||
         form_.cfopExterior.trimmed() != opcionalNatureza(n.cfopPadraoExterior) ||
         form_.cfopStEstadual.trimmed() != opcionalNatureza(n.cfopStEstadual) ||
         form_.cfopStInterestadual.trimmed() != opcionalNatureza(n.cfopStInterestadual) ||
         form_.observacoes.trimmed() != opcionalNatureza(n.observacoesFiscais) ||
         form_.tipoMovimento != n.tipoMovimento || form_.finalidade != n.finalidade ||
         form_.movimentaEstoque != n.movimentaEstoque || form_.movimentaFinanceiro != n.movimentaFinanceiro ||
         form_.operacaoFiscal != n.operacaoFiscal || form_.permiteNfe != n.permiteNfe ||
         form_.permiteNfce != n.permiteNfce || form_.padraoVenda != n.padraoVenda || form_.padraoNfce != n.padraoNfce ||
         form_.ativo != n.ativo;
}

void NaturezasOperacaoScreen::iniciarCriacao(const std::optional<QString>& subcategoriaPadrao) {
  QPointer<NaturezasOperacaoScreen> self(this);
  const auto comecar = [self, subcategoriaPadrao] {
    if (!self) return;
    self->form_ = Formulario{};
    self->form_.tipoMovimento =
        subcategoriaPadrao && subcategoriaPadrao->contains(QStringLiteral("compra"), Qt::CaseInsensitive)
            ? QStringLiteral("ENTRADA")
            : QStringLiteral("SAIDA");
    self->criando_ = true;
    self->editando_ = false;
    self->atualizarVisoes();
  };
  if ((editando_ || criando_) && temAlteracoesNaoSalvas()) {
    confirmarDescarte(
        QStringLiteral("Existem alterações não salvas. Deseja descartá-las para criar uma nova natureza?"),
        QStringLiteral("Descartar"), comecar);
    return;
  }
  comecar();
}

void NaturezasOperacaoScreen::iniciarEdicao(const NaturezaOperacaoModel& natureza) {
  selecionada_ = natureza;
  preencherFormulario(natureza);
  editando_ = true;
  criando_ = false;
  atualizarVisoes();
}

void NaturezasOperacaoScreen::cancelarEdicao() {
  editando_ = false;
  criando_ = false;
  atualizarVisoes();
}

void NaturezasOperacaoScreen::tentarVoltar() {
  QPointer<NaturezasOperacaoScreen> self(this);
  const auto sair = [self] {
    if (!self) return;
    if (self->deps_.onVoltar) {
      self->deps_.onVoltar();
      return;
    }
    if (const AppAction fechar = appCloseScreenAction(self)) fechar();
  };
  if ((editando_ || criando_) && temAlteracoesNaoSalvas()) {
    confirmarDescarte(
        QStringLiteral("Você possui alterações não salvas no formulário. Deseja realmente sair e descartar os dados?"),
        QStringLiteral("Descartar e Sair"), sair);
    return;
  }
  sair();
}

// ---- writing

void NaturezasOperacaoScreen::salvarFormulario() {
  if (salvando_) return;
  if (!validarFormulario()) {
    avisar(QStringLiteral("Por favor, preencha os campos obrigatórios corretamente."), true);
    emit operacaoConcluida();
    return;
  }
  salvando_ = true;
  atualizarRodape();
  NaturezaOperacaoModel n;
  n.id = editando_ && selecionada_ ? selecionada_->id : UuidUtil::v7();
  n.codigo = opcionalAparado(form_.codigo.toUpper());
  n.descricao = form_.descricao.trimmed().toUpper();
  n.tipoMovimento = form_.tipoMovimento;
  n.finalidade = form_.finalidade;
  n.movimentaEstoque = form_.movimentaEstoque;
  n.movimentaFinanceiro = form_.movimentaFinanceiro;
  n.operacaoFiscal = form_.operacaoFiscal;
  n.permiteNfe = form_.permiteNfe;
  n.permiteNfce = form_.permiteNfce;
  n.padraoVenda = form_.padraoVenda;
  n.padraoNfce = form_.padraoNfce;
  n.ativo = form_.ativo;
  n.cfopPadraoEstadual = form_.cfopEstadual.trimmed();
  n.cfopPadraoInterestadual = form_.cfopInterestadual.trimmed();
  n.cfopPadraoExterior = opcionalAparado(form_.cfopExterior);
  n.cfopStEstadual = opcionalAparado(form_.cfopStEstadual);
  n.cfopStInterestadual = opcionalAparado(form_.cfopStInterestadual);
  n.observacoesFiscais = opcionalAparado(form_.observacoes);
  n.cfopId.reset();
  n.criadoEm = QDateTime::currentDateTime();
  const bool eraCriacao = criando_;
  auto database = db();
  QPointer<NaturezasOperacaoScreen> self(this);
  runInBackground<bool>(
      this,
      [database, n] {
        const auto ato =
            GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("gravar naturezas de operação"), database);
        NaturezaOperacaoRepository(database).salvar(n);
        lerNaturezaGravada(database, n.id);
        return true;
      },
      [self, n, eraCriacao](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->salvando_ = false;
          self->atualizarRodape();
          self->avisar(QStringLiteral("Erro ao salvar natureza: ") + mensagemNaturezas(erro), true);
          emit self->operacaoConcluida();
          return;
        }
        self->carregarDados([self, n, eraCriacao](bool) {
          if (!self) return;
          std::optional<NaturezaOperacaoModel> salva;
          for (const auto& x : self->naturezas_) {
            if ((n.codigo && x.codigo == n.codigo) || x.descricao == n.descricao) {
              salva = x;
              break;
            }
          }
          const NaturezaOperacaoModel escolhida = salva.value_or(n);
          self->selecionada_ = escolhida;
          self->noSelecionadoId_ = idDoNo(escolhida);
          self->grupoSelecionado_.reset();
          self->editando_ = false;
          self->criando_ = false;
          self->salvando_ = false;
          self->atualizarVisoes();
          self->avisar(eraCriacao ? QStringLiteral("Natureza cadastrada com sucesso!")
                                  : QStringLiteral("Alterações salvas com sucesso!"),
                       false);
          emit self->operacaoConcluida();
        });
      });
}

void NaturezasOperacaoScreen::alternarStatus(const NaturezaOperacaoModel& natureza) {
  auto database = db();
  const QString id = natureza.id;
  const bool ativa = natureza.ativo;
  QPointer<NaturezasOperacaoScreen> self(this);
  runInBackground<bool>(
      this,
      [database, id, ativa] {
        const auto ato =
            GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar naturezas de operação"), database);
        NaturezaOperacaoRepository repo(database);
        if (ativa)
          repo.inativar(id);
        else
          repo.ativar(id);
        return true;
      },
      [self, natureza, ativa](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          self->avisar(QStringLiteral("Erro ao alterar status: ") + mensagemNaturezas(erro), true);
          emit self->operacaoConcluida();
          return;
        }
        self->avisar(
            ativa ? QStringLiteral("Natureza inativada com sucesso!") : QStringLiteral("Natureza ativada com sucesso!"),
            false);
        self->carregarDados([self, natureza](bool) {
          if (!self) return;
          std::optional<NaturezaOperacaoModel> atual;
          for (const auto& x : self->naturezas_)
            if (x.id == natureza.id) atual = x;
          self->selecionada_ = atual.value_or(natureza);
          self->atualizarVisoes();
          emit self->operacaoConcluida();
        });
      });
}

void NaturezasOperacaoScreen::duplicarNatureza(const NaturezaOperacaoModel& natureza) {
  NaturezaOperacaoModel c = natureza;
  c.id = UuidUtil::v7();
  c.criadoEm = QDateTime::currentDateTime();
  c.codigo = (natureza.codigo && !natureza.codigo->isEmpty() ? *natureza.codigo : QStringLiteral("NAT")) +
             QStringLiteral("-COPIA");
  c.descricao = natureza.descricao + QStringLiteral(" (Cópia)");
  c.padraoVenda = false;
  c.padraoNfce = false;
  c.ativo = true;
  c.cfopId.reset();
  auto database = db();
  QPointer<NaturezasOperacaoScreen> self(this);
  runInBackground<bool>(
      this,
      [database, c] {
        const auto ato =
            GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("gravar naturezas de operação"), database);
        NaturezaOperacaoRepository(database).salvar(c);
        lerNaturezaGravada(database, c.id);
        return true;
      },
      [self, c](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          // a copy that was not stored must not pass unnoticed
          self->avisar(QStringLiteral("Erro ao duplicar natureza: ") + mensagemNaturezas(erro), true);
          emit self->operacaoConcluida();
          return;
        }
        self->avisar(QStringLiteral("Natureza duplicada com sucesso!"), false);
        self->carregarDados([self, c](bool) {
          if (!self) return;
          self->selecionada_ = c;
          self->noSelecionadoId_ = *c.codigo;
          self->grupoSelecionado_.reset();
          self->editando_ = false;
          self->criando_ = false;
          self->atualizarVisoes();
          emit self->operacaoConcluida();
        });
      });
}

void NaturezasOperacaoScreen::excluirNatureza(const NaturezaOperacaoModel& natureza) {
  if (natureza.padraoSistema()) {
    avisar(QStringLiteral("Naturezas padrão do sistema não podem ser excluídas."), true);
    emit operacaoConcluida();
    return;
  }
  auto database = db();
  const QString id = natureza.id;
  QPointer<NaturezasOperacaoScreen> self(this);
  runInBackground<int>(
      this, [database, id] { return NaturezaOperacaoRepository(database).verificarUsoTotal(id); },
      [self, natureza, database, id](int uso, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          // without the count nothing is deleted, and the user is told why
          self->avisar(QStringLiteral("Erro ao excluir natureza: ") + mensagemNaturezas(erro), true);
          emit self->operacaoConcluida();
          return;
        }
        if (uso >= 1) {
          const QString msg = QStringLiteral("Esta Natureza da Operação possui ") + QString::number(uso) +
                              QStringLiteral(" documento(s) fiscal(is) ou venda(s) vinculada(s).\n\n") +
                              QStringLiteral(
                                  "Para manter a conformidade fiscal e integridade da SEFAZ, inative a "
                                  "natureza ao invés de excluí-la.");
          auto inativou = std::make_shared<bool>(false);
          auto* d = AppConfirmDialog::showBlocked(
              self, QStringLiteral("Não foi possível excluir esta natureza"), msg, QStringLiteral("Inativar Natureza"),
              [self, natureza, inativou] {
                if (!self || !natureza.ativo) return;
                *inativou = true;
                self->alternarStatus(natureza);
              },
              [self, inativou] {
                if (self && !*inativou) emit self->operacaoConcluida();
              });
          d->setObjectName(QStringLiteral("exclusaoBloqueada"));
          return;
        }
        AppConfirmDialog::show(
            self, QStringLiteral("Excluir Natureza da Operação?"),
            QStringLiteral("Tem certeza que deseja excluir \"") + natureza.descricao +
                QStringLiteral("\"? Esta ação removerá o registro definitivamente."),
            QStringLiteral("Excluir"),
            [self, database, id](bool sim) {
              if (!self) return;
              if (!sim) {
                emit self->operacaoConcluida();
                return;
              }
              runInBackground<bool>(
                  self,
                  [database, id] {
                    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(
                        QStringLiteral("excluir naturezas de operação"), database);
                    NaturezaOperacaoRepository(database).excluir(id);
                    return true;
                  },
                  [self](bool, std::exception_ptr falha) {
                    if (!self) return;
                    if (falha) {
                      self->avisar(QStringLiteral("Erro ao excluir natureza: ") + mensagemNaturezas(falha), true);
                      emit self->operacaoConcluida();
                      return;
                    }
                    self->avisar(QStringLiteral("Natureza excluída com sucesso!"), false);
                    self->carregarDados([self](bool) {
                      if (!self) return;
                      self->editando_ = false;
                      self->criando_ = false;
                      self->atualizarVisoes();
                      emit self->operacaoConcluida();
                    });
                  });
            },
            QStringLiteral("warning_amber_rounded"), true)
            ->setObjectName(QStringLiteral("confirmarExclusao"));
      });
}

void NaturezasOperacaoScreen::selecionarCfop(const QString& nomeCampo) {
  QString* destino = nullptr;
  if (nomeCampo == QLatin1String("cfopEstadual")) destino = &form_.cfopEstadual;
  if (nomeCampo == QLatin1String("cfopInterestadual")) destino = &form_.cfopInterestadual;
  if (nomeCampo == QLatin1String("cfopExterior")) destino = &form_.cfopExterior;
  if (nomeCampo == QLatin1String("cfopStEstadual")) destino = &form_.cfopStEstadual;
  if (nomeCampo == QLatin1String("cfopStInterestadual")) destino = &form_.cfopStInterestadual;
  if (!destino) return;
  QPointer<NaturezasOperacaoScreen> self(this);
  BuscaCfopModal::exibir(
      this, form_.tipoMovimento,
      [self, destino, nomeCampo](std::optional<CatalogoItemModel> item) {
        if (!self || !item) return;
        *destino = item->codigo;
        if (auto* c = self->campo(nomeCampo)) c->setText(item->codigo);
      },
      db());
}
