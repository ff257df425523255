#include "screens/estoque/estoque_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/constants/app_colors.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/ajuste_estoque_provider.h"
#include "providers/armazem_provider.h"
#include "providers/estoque_provider.h"
#include "providers/produto_provider.h"
#include "screens/estoque/registrar_perda_dialog.h"
#include "services/policy/operation_policy_service.h"
#include "services/printing/export_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/origin/origin_reference_banner.h"
#include "widgets/page/app_page_header.h"

namespace {

const QColor kEstVerde(0x16, 0xA3, 0x4A);
const QColor kEstVermelho(0xDC, 0x26, 0x26);
const QColor kEstAmbar(0xD9, 0x77, 0x06);
const QColor kEstCinza(0x94, 0xA3, 0xB8);

QString esPrimeiraPalavra(const QString& unidade) {
  const QString u = unidade.trimmed().section(QLatin1Char(' '), 0, 0);
  return u.isEmpty() ? QStringLiteral("UN") : u;
}

AppDataColumn esColuna(const QString& rotulo, int flex, std::optional<double> largura, const QString& chave,
                       Qt::Alignment a = Qt::AlignLeft) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.width = largura;
  c.key = chave;
  c.align = a;
  return c;
}

// The sign a history row shows: the kind's, and for corrections the stored change's.
QString esSinal(const MovimentacaoEstoqueModel& m) {
  using T = TipoMovimentacaoEstoque;
  if (m.tipoRecebido || m.tipo == T::AJUSTE) return {};
  if (MovimentacaoEstoqueModel::isEntrada(m.tipo)) return QStringLiteral("+");
  if (MovimentacaoEstoqueModel::isSaida(m.tipo)) return QStringLiteral("-");
  return m.quantidade < 0 ? QStringLiteral("-") : QStringLiteral("+");
}

double esQuantidadeMostrada(const MovimentacaoEstoqueModel& m) {
  return m.tipo == TipoMovimentacaoEstoque::AJUSTE && !m.tipoRecebido ? m.quantidade : std::fabs(m.quantidade);
}

// The quantity column: a count as the balance it set and what it moved, any other row as the
// quantity it moved.
QString esQuantidadeTexto(const MovimentacaoEstoqueModel& m, const QString& un) {
  const QString unidade = un.isEmpty() ? QString() : QLatin1Char(' ') + un;
  if (m.tipo != TipoMovimentacaoEstoque::AJUSTE || m.tipoRecebido)
    return esSinal(m) + CurrencyFormatter::formatQuantity(esQuantidadeMostrada(m)) + unidade;
  QString t = QStringLiteral("ajustado para ") + CurrencyFormatter::formatQuantity(m.quantidade) + unidade;
  if (m.saldoAnterior) {
    const double d = m.quantidade - *m.saldoAnterior;
    t += QStringLiteral(" (") + (d < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
         CurrencyFormatter::formatQuantity(std::fabs(d)) + QLatin1Char(')');
  }
  return t;
}

QLabel* esRotulo(const QString& t) {
  auto* l = new QLabel(t);
  l->setStyleSheet(QStringLiteral("color:#334155; font-size:12px; font-weight:600;"));
  return l;
}

QString esEstiloCampos() {
  return QStringLiteral(
      "QLineEdit, QComboBox{border:1px solid #CBD5E1; border-radius:8px; padding:6px 8px; background:white;"
      " font-size:13px; min-height:22px;}"
      // the control with the keys shows it, as the kit's fields do
      "QLineEdit:focus, QComboBox:focus{border:2px solid #2563EB; padding:5px 7px;}");
}

// Lower case without accents: "cafe" finds "Café".
QString esDobrado(const QString& t) {
  QString out;
  for (const QChar c : t.normalized(QString::NormalizationForm_D))
    if (c.category() != QChar::Mark_NonSpacing) out += c.toLower();
  return out;
}

// A product list opened by keys: what is typed at once picks the first product whose name (or
// code) begins with it, else holds it, rather than the list's own search by the label's first
// letters, which all begin with the code's bracket.
void esBuscaAoDigitar(QComboBox* combo, const QList<ProdutoModel>& produtos) {
  struct Busca : QObject {
    QComboBox* combo;
    QList<ProdutoModel> produtos;
    QString digitado;
    QElapsedTimer desde;
    Busca(QComboBox* c, QList<ProdutoModel> p) : QObject(c), combo(c), produtos(std::move(p)) {}
    int achar(const QString& texto) const {
      const QString t = esDobrado(texto);
      for (int i = 0; i < produtos.size(); ++i)
        if (esDobrado(produtos.at(i).descricao).startsWith(t)) return i;
      for (int i = 0; i < produtos.size(); ++i) {
        const ProdutoModel& p = produtos.at(i);
        if (esDobrado(p.descricao).contains(t) || esDobrado(p.codigoInterno).startsWith(t) ||
            esDobrado(p.codigoBarras.value_or(QString())).startsWith(t))
          return i;
      }
      return -1;
    }
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::KeyPress) return false;
      const auto* k = static_cast<QKeyEvent*>(e);
      if (k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
      const QString t = k->text();
      if (t.isEmpty() || !t.at(0).isPrint() || (digitado.isEmpty() && t.at(0).isSpace())) return false;
      if (!desde.isValid() || desde.elapsed() > std::max(QApplication::keyboardInputInterval(), 1000)) digitado.clear();
      desde.restart();
      digitado += t;
      if (const int i = achar(digitado); i >= 0) combo->setCurrentIndex(combo->findData(produtos.at(i).id));
      return true;
    }
  };
  combo->installEventFilter(new Busca(combo, produtos));
}

QString esRotuloProduto(const ProdutoModel& p, bool comEstoque) {
  QString t = p.codigoInterno.isEmpty() ? QString() : QStringLiteral("[") + p.codigoInterno + QStringLiteral("] ");
  t += p.descricao;
  if (comEstoque)
    t += QStringLiteral(" (Estoque: ") + CurrencyFormatter::formatQuantity(p.estoque) + QLatin1Char(' ') +
         esPrimeiraPalavra(p.unidade) + QLatin1Char(')');
  return t;
}

}  // namespace

EstoqueScreen::EstoqueScreen(EstoqueConfig config, EstoqueDependencias deps, QWidget* parent)
    : QWidget(parent), config_(config), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("EstoqueScreen"));
  construir();
}

EstoqueScreen::~EstoqueScreen() = default;

EstoqueModo EstoqueScreen::modoEfetivo() const {
  if (config_.abaInicial == 1 && config_.modo == EstoqueModo::movimentacoes) return EstoqueModo::posicaoEstoque;
  return config_.modo;
}

void EstoqueScreen::pedirPerdaAoIniciar() {
  const bool antes = config_.abrirPerdaAoIniciar;
  config_.abrirPerdaAoIniciar = true;
  if (!antes && resolvido_ && !inicialAberto_) QTimer::singleShot(0, this, [this] { abrirInicial(); });
}

void EstoqueScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) resolver();
}

void EstoqueScreen::resolver() {
  resolvido_ = true;
  deps_.completar(this);
  for (AppStateHolder* h : std::initializer_list<AppStateHolder*>{deps_.produtos, deps_.estoque})
    if (h) connect(h, &AppStateHolder::changed, this, &EstoqueScreen::atualizar);
  QPointer<EstoqueScreen> self(this);
  // after the first frame: both lists load without waiting, then the start-up dialog
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    if (self->deps_.produtos) self->deps_.produtos->carregarProdutos();
    if (self->deps_.estoque) self->deps_.estoque->carregarMovimentacoes();
    // the warehouse names of the LOCAL column
    if (self->deps_.armazens && self->deps_.armazens->armazens().isEmpty())
      self->deps_.armazens->carregarParaFilial(self->deps_.filialId(), false);
    self->atualizar();
    self->abrirInicial();
  });
  atualizar();
}

void EstoqueScreen::abrirInicial() {
  if (inicialAberto_ || !isVisible()) return;
  if (config_.abrirPerdaAoIniciar) {
    inicialAberto_ = true;
    abrirRegistroPerda(true);
  } else if (config_.abrirInventarioAoIniciar) {
    inicialAberto_ = true;
    abrirAcertoInventario();
  }
}

void EstoqueScreen::construir() {
  QPointer<EstoqueScreen> self(this);
  const bool posicao = modoEfetivo() == EstoqueModo::posicaoEstoque;
  AppPageHeader::Options h;
  h.title = posicao ? QStringLiteral("Posição do Estoque") : QStringLiteral("Movimentações & Baixas");
  h.subtitle = posicao ? QStringLiteral("Estoque > Posição") : QStringLiteral("Estoque > Movimentações");
  if (posicao) {
    auto* inv = AppButton::secondary(QStringLiteral("Inventário Físico"), [self] {
      if (self) self->abrirAcertoInventario();
    });
    inv->setObjectName(QStringLiteral("acaoInventario"));
    inv->setIconName(QStringLiteral("checklist"));
    inv->setShortcutLabel(QStringLiteral("F8"));
    h.extraActions << inv;
  }
  auto* perda = AppButton::danger(QStringLiteral("Registrar Perda"), [self] {
    if (self) self->abrirRegistroPerda(true);
  });
  perda->setObjectName(QStringLiteral("acaoRegistrarPerda"));
  perda->setIconName(QStringLiteral("report"));
  perda->setShortcutLabel(QStringLiteral("F6"));
  auto* ajustar = AppButton::secondary(QStringLiteral("Ajustar Estoque"), [self] {
    if (self) self->abrirRegistroPerda(false);
  });
  ajustar->setObjectName(QStringLiteral("acaoAjustarEstoque"));
  ajustar->setIconName(QStringLiteral("tune"));
  ajustar->setShortcutLabel(QStringLiteral("F7"));
  auto* pendentes = AppButton::secondary(QStringLiteral("Ajustes Pendentes"), [self] {
    if (self) self->abrirAjustesPendentes();
  });
  pendentes->setObjectName(QStringLiteral("acaoAjustesPendentes"));
  pendentes->setIconName(QStringLiteral("pending_actions"));
  h.extraActions << perda << ajustar << pendentes;
  h.onExport = [self] {
    if (self) self->exportar();
  };
  h.onNew = [self] {
    if (self) self->abrirMovimentacaoManual();
  };
  h.newLabel = QStringLiteral("Nova Movimentação");

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  QList<AppFilterEntry> entradas;
  if (posicao)
    entradas = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Níveis")},
                {QStringLiteral("BAIXO"), QStringLiteral("Estoque Baixo / Crítico")},
                {QStringLiteral("ZERADO"), QStringLiteral("Estoque Zerado / Negativo")},
                {QStringLiteral("POSITIVO"), QStringLiteral("Estoque Positivo (>0)")}};
  else
    entradas = {{QStringLiteral("TODOS"), QStringLiteral("Todos os Tipos")},
                {QStringLiteral("SAIDA"), QStringLiteral("Baixas Manuais / Saídas")},
                {QStringLiteral("ENTRADA"), QStringLiteral("Entradas Manuais")},
                {QStringLiteral("AJUSTE"), QStringLiteral("Ajustes de Inventário")},
                {QStringLiteral("VENDA"), QStringLiteral("Vendas no PDV")},
                {QStringLiteral("CANCELAMENTO_VENDA"), QStringLiteral("Estornos de Venda")}};
  filtro_ = new AppFilterDropdown({QStringLiteral("TODOS"), entradas,
                                   [self, posicao](const QVariant& v) {
                                     if (!self) return;
                                     const QString k = v.isValid() ? v.toString() : QStringLiteral("TODOS");
                                     if (posicao)
                                       self->setNivel(k);
                                     else if (self->deps_.estoque)
                                       self->deps_.estoque->setFiltroTipo(k);
                                   },
                                   entradas.first().label});
  filtro_->setObjectName(QStringLiteral("filtroEstoque"));
  ListActionBar::Options b;
  b.searchHint = posicao ? QStringLiteral("F1 - Buscar item no estoque por descrição ou código...")
                         : QStringLiteral("F1 - Buscar movimentação por produto, código ou motivo...");
  b.onSearchChanged = [self, posicao](const QString& t) {
    if (!self) return;
    if (posicao)
      self->setBuscaPosicao(t);
    else if (self->deps_.estoque)
      self->deps_.estoque->setSearchQuery(t);
  };
  b.filters = filtro_;
  auto* recarregar = AppButton::ghost(QStringLiteral("refresh"), {}, [self, posicao] {
    if (!self) return;
    if (posicao && self->deps_.produtos) self->deps_.produtos->carregarProdutos();
    if (!posicao && self->deps_.estoque) self->deps_.estoque->carregarMovimentacoes();
  });
  recarregar->setToolTip(posicao ? QStringLiteral("Recarregar Produtos") : QStringLiteral("Atualizar Lista"));
  b.extraActions = {recarregar};
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  if (posicao) {
    t.columns = {esColuna(QStringLiteral("CÓDIGO"), 1, 100.0, QStringLiteral("codigo")),
                 esColuna(QStringLiteral("DESCRIÇÃO DO PRODUTO"), 4, {}, QStringLiteral("descricao")),
                 esColuna(QStringLiteral("SALDO ATUAL"), 1, 130.0, QStringLiteral("saldo"), Qt::AlignRight),
                 esColuna(QStringLiteral("MÍNIMO"), 1, 110.0, QStringLiteral("minimo"), Qt::AlignRight),
                 esColuna(QStringLiteral("STATUS"), 1, 100.0, QStringLiteral("status"), Qt::AlignCenter)};
    t.columns[2].color = [](const QVariantMap& r) {
      return r.value(QStringLiteral("baixo")).toBool() ? kEstVermelho : QColor(0x0F, 0x17, 0x2A);
    };
    t.columns[4].color = [](const QVariantMap& r) {
      const QString s = r.value(QStringLiteral("status")).toString();
      return s == QLatin1String("Zerado") ? kEstVermelho : s == QLatin1String("Baixo") ? kEstAmbar : kEstVerde;
    };
    AppDataColumn acoes = esColuna(QStringLiteral("AÇÕES RÁPIDAS"), 1, 120.0, {}, Qt::AlignRight);
    acoes.actions = {AppRowAction{QStringLiteral("swap_vert"), QStringLiteral("Baixa / Entrada"),
                                  [self](int i) {
                                    if (self && i >= 0 && i < self->mostrados_.size())
                                      self->abrirMovimentacaoManual(self->mostrados_.at(i));
                                  },
                                  AppColors::primary()},
                     AppRowAction{QStringLiteral("fact_check"), QStringLiteral("Acerto de Inventário"),
                                  [self](int i) {
                                    if (self && i >= 0 && i < self->mostrados_.size())
                                      self->abrirAcertoInventario(self->mostrados_.at(i));
                                  },
                                  QColor(0x64, 0x74, 0x8B)}};
    t.columns << acoes;
    t.emptyTitle = QStringLiteral("Nenhum produto atende aos filtros selecionados");
    t.emptySubtitle = QStringLiteral("Altere os filtros de pesquisa ou cadastre novos produtos.");
    t.itemLabel = QStringLiteral("produtos no estoque");
    t.itemLabelSingular = QStringLiteral("produto no estoque");
    t.onLoadMore = [self] {
      if (self && self->deps_.produtos && !self->deps_.produtos->hasReachedEnd())
        self->deps_.produtos->carregarMaisProdutos();
    };
  } else {
    t.columns = {esColuna(QStringLiteral("TIPO"), 2, {}, QStringLiteral("tipo")),
                 esColuna(QStringLiteral("DATA / HORA"), 1, 130.0, QStringLiteral("data")),
                 esColuna(QStringLiteral("PRODUTO / CÓDIGO"), 3, {}, QStringLiteral("produto")),
                 esColuna(QStringLiteral("MOVIMENTAÇÃO"), 1, 120.0, QStringLiteral("quantidade"), Qt::AlignRight),
                 esColuna(QStringLiteral("MOTIVO / LOTE"), 3, {}, QStringLiteral("motivo")),
                 esColuna(QStringLiteral("LOCAL"), 1, 120.0, QStringLiteral("local")),
                 esColuna(QStringLiteral("USUÁRIO"), 1, 90.0, QStringLiteral("usuario"))};
    auto cor = [](const QVariantMap& r) {
      const QString c = r.value(QStringLiteral("cor")).toString();
      return c == QLatin1String("ajuste")    ? AppColors::primary()
             : c == QLatin1String("entrada") ? kEstVerde
                                             : kEstVermelho;
    };
    t.columns[0].color = cor;
    t.columns[3].color = cor;
    AppDataColumn acoes = esColuna(QStringLiteral("AÇÕES"), 1, 80.0, {}, Qt::AlignRight);
    auto mostra = [](const char* acao) {
      return [acao](const QVariantMap& r) { return r.value(QStringLiteral("acao")).toString() == QLatin1String(acao); };
    };
    AppRowAction venda{QStringLiteral("receipt_long"), QStringLiteral("Ver Venda de Origem"),
                       [self](int i) {
                         if (!self || !self->deps_.estoque) return;
                         const auto& l = self->deps_.estoque->movimentacoes();
                         if (i >= 0 && i < l.size() && l.at(i).vendaId)
                           OriginReferenceBanner::abrirModalOrigem(self, EntityType::SALE, *l.at(i).vendaId);
                       },
                       AppColors::primary()};
    venda.shownFor = mostra("venda");
    AppRowAction estornar{QStringLiteral("undo"), QStringLiteral("Reverter Lançamento Manual"),
                          [self](int i) {
                            if (self) self->confirmarEstorno(i);
                          },
                          kEstVermelho};
    estornar.shownFor = mostra("estornar");
    AppRowAction trava{QStringLiteral("lock"),
                       QStringLiteral("Lançamento automático de sistema (consulte o documento de origem)"),
                       {},
                       kEstCinza};
    trava.shownFor = mostra("bloqueado");
    acoes.actions = {venda, estornar, trava};
    t.columns << acoes;
    t.emptyTitle = QStringLiteral("Nenhuma movimentação de estoque encontrada");
    t.emptySubtitle = QStringLiteral("Use os botões no topo para registrar baixas ou entradas manuais.");
    t.itemLabel = QStringLiteral("movimentações");
    t.itemLabelSingular = QStringLiteral("movimentação");
    t.itemFeminino = true;
    t.onLoadMore = [self] {
      if (self && self->deps_.estoque) self->deps_.estoque->carregarMaisMovimentacoes();
    };
  }
  table_ = new AppDataTable(t);

  AppListPage::Options p;
  p.header = new AppPageHeader(h);
  p.summary = resumo;
  p.actionBar = barra_;
  p.body = table_;
  p.onRefresh = [self] {
    if (!self) return;
    if (self->deps_.produtos) self->deps_.produtos->carregarProdutos();
    if (self->deps_.estoque) self->deps_.estoque->carregarMovimentacoes();
  };
  // the screen's keys work wherever the focus is in the window (the menu, the header)
  p.extraShortcuts = {{QKeySequence(Qt::Key_F6), AppAction([self] {
                         if (self) self->abrirRegistroPerda(true);
                       })},
                      {QKeySequence(Qt::Key_F7), AppAction([self] {
                         if (self) self->abrirRegistroPerda(false);
                       })},
                      {QKeySequence(Qt::Key_F8), AppAction([self] {
                         if (self) self->abrirAcertoInventario();
                       })}};
  page_ = new AppListPage(p);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(page_);
  atualizar();
}

EstoqueScreen::Totais EstoqueScreen::totais() const {
  Totais t;
  if (!deps_.produtos) return t;
  for (const ProdutoModel& p : deps_.produtos->produtos()) {
    ++t.produtos;
    const double e = p.estoque > 0 ? p.estoque : 0.0;
    t.unidades += e;
    if (p.estoque <= p.estoqueMinimo) ++t.estoqueBaixo;
    if (p.estoque <= 0) ++t.semEstoque;
    t.valorCentavos += std::llround(static_cast<double>(p.precoCustoCentavos) * e);
  }
  t.valorVisivel = deps_.produtos->mostraCusto();
  if (!t.valorVisivel) t.valorCentavos = 0;
  return t;
}

QList<ProdutoModel> EstoqueScreen::produtosFiltrados() const {
  QList<ProdutoModel> out;
  if (!deps_.produtos) return out;
  const QString q = buscaPosicao_.trimmed().toLower();
  for (const ProdutoModel& p : deps_.produtos->produtos()) {
    if (!q.isEmpty() && !p.descricao.toLower().contains(q) && !p.codigoInterno.toLower().contains(q) &&
        !p.codigoBarras.value_or(QString()).toLower().contains(q))
      continue;
    if (nivel_ == QLatin1String("BAIXO") && !(p.estoque <= p.estoqueMinimo)) continue;
    if (nivel_ == QLatin1String("ZERADO") && !(p.estoque <= 0)) continue;
    if (nivel_ == QLatin1String("POSITIVO") && !(p.estoque > 0)) continue;
    out << p;
  }
  return out;
}

void EstoqueScreen::setBuscaPosicao(const QString& texto) {
  buscaPosicao_ = texto;
  atualizar();
}

void EstoqueScreen::setNivel(const QString& nivel) {
  nivel_ = nivel;
  if (filtro_) filtro_->setValue(nivel);
  atualizar();
}

QList<QVariantMap> EstoqueScreen::linhasPosicao() const {
  QList<QVariantMap> out;
  for (const ProdutoModel& p : mostrados_) {
    const QString un = esPrimeiraPalavra(p.unidade);
    const bool baixo = p.estoque <= p.estoqueMinimo;
    QString descricao = p.descricao;
    if (p.codigoBarras && !p.codigoBarras->isEmpty()) descricao += QStringLiteral("  ·  ") + *p.codigoBarras;
    out.append({{QStringLiteral("codigo"), p.codigoInterno.isEmpty() ? QStringLiteral("—") : p.codigoInterno},
                {QStringLiteral("descricao"), descricao},
                {QStringLiteral("saldo"), CurrencyFormatter::formatQuantity(p.estoque) + QLatin1Char(' ') + un},
                {QStringLiteral("minimo"), CurrencyFormatter::formatQuantity(p.estoqueMinimo) + QLatin1Char(' ') + un},
                {QStringLiteral("baixo"), baixo},
                {QStringLiteral("status"), p.estoque <= 0 ? QStringLiteral("Zerado")
                                           : baixo        ? QStringLiteral("Baixo")
                                                          : QStringLiteral("Normal")}});
  }
  return out;
}

QList<QVariantMap> EstoqueScreen::linhasMovimentacoes() const {
  QList<QVariantMap> out;
  if (!deps_.estoque) return out;
  QHash<QString, QString> armazens;
  if (deps_.armazens)
    for (const ArmazemModel& a : deps_.armazens->armazens()) armazens.insert(a.id, a.nome);
  for (const MovimentacaoEstoqueModel& m : deps_.estoque->movimentacoes()) {
    const bool ajuste = MovimentacaoEstoqueModel::isAjuste(m.tipo) && !m.tipoRecebido;
    const bool entrada = MovimentacaoEstoqueModel::isEntrada(m.tipo) || (ajuste && m.quantidade >= 0);
    const QString seta = ajuste ? QStringLiteral("⇅ ") : entrada ? QStringLiteral("↑ ") : QStringLiteral("↓ ");
    const QString un = esPrimeiraPalavra(m.produtoUnidade.value_or(QString()));
    QString produto = m.produtoDescricao && !m.produtoDescricao->isEmpty() ? *m.produtoDescricao
                                                                           : QStringLiteral("Produto #") + m.produtoId;
    if (m.produtoCodigoInterno && !m.produtoCodigoInterno->isEmpty())
      produto += QStringLiteral("  ·  Cód: ") + *m.produtoCodigoInterno;
    QString motivo = m.motivo.trimmed().isEmpty() ? QStringLiteral("—") : m.motivo;
    const bool temVenda = m.vendaId && !m.vendaId->trimmed().isEmpty();
    // the sale by its number, as the receipt and the sales list show it; never its id
    if (temVenda && m.vendaNumero && !m.vendaNumero->isEmpty() &&
        !motivo.contains(QStringLiteral("Venda #") + *m.vendaNumero))
      motivo += QStringLiteral("  ·  Venda #") + *m.vendaNumero;
    out.append({{QStringLiteral("id"), m.id},
                {QStringLiteral("tipo"), seta + m.rotulo()},
                {QStringLiteral("cor"), ajuste    ? QStringLiteral("ajuste")
                                        : entrada ? QStringLiteral("entrada")
                                                  : QStringLiteral("saida")},
                {QStringLiteral("data"), DateFormatter::formatDate(m.dataHora.toLocalTime()) + QLatin1Char(' ') +
                                             DateFormatter::formatTime(m.dataHora.toLocalTime())},
                {QStringLiteral("produto"), produto},
                {QStringLiteral("quantidade"), esQuantidadeTexto(m, un)},
                {QStringLiteral("motivo"), motivo},
                {QStringLiteral("local"), armazens.value(m.armazemId.value_or(QString()), QStringLiteral("—"))},
                {QStringLiteral("usuario"),
                 m.usuarioNome && !m.usuarioNome->trimmed().isEmpty() ? *m.usuarioNome : QStringLiteral("—")},
                {QStringLiteral("acao"), acoes_.value(m.id, QStringLiteral("bloqueado"))}});
  }
  return out;
}

QString EstoqueScreen::acaoDaLinha(int linha) const {
  if (!table_ || linha < 0 || linha >= table_->items().size()) return {};
  return table_->items().at(linha).value(QStringLiteral("acao")).toString();
}

void EstoqueScreen::atualizar() {
  if (!table_) return;
  if (modoEfetivo() == EstoqueModo::posicaoEstoque) {
    mostrados_ = produtosFiltrados();
    table_->setItems(linhasPosicao());
    if (deps_.produtos) {
      table_->setLoading(deps_.produtos->isLoading() && mostrados_.isEmpty());
      table_->setLoadingMore(deps_.produtos->isLoadingMore());
      table_->setHasReachedEnd(deps_.produtos->hasReachedEnd());
      const int total = deps_.produtos->totalProdutos();
      table_->setTotalCount(total > 0 ? total : static_cast<int>(mostrados_.size()));
    }
  } else {
    // the row's action follows the operation policy, which shares the writer's reversal rule
    if (deps_.estoque) {
      // asked again only when the rows changed (a reversal marks its row's reason)
      QString chave = deps_.usuarioLogado() ? deps_.usuarioLogado()->id : QString();
      for (const MovimentacaoEstoqueModel& m : deps_.estoque->movimentacoes()) chave += m.id + m.motivo;
      const bool mudou = chave != chaveAcoes_;
      chaveAcoes_ = chave;
      if (mudou) acoes_.clear();
      const auto usuario = deps_.usuarioLogado();
      for (const MovimentacaoEstoqueModel& m : deps_.estoque->movimentacoes()) {
        if (!mudou) break;
        if (m.vendaId && !m.vendaId->trimmed().isEmpty()) {
          acoes_.insert(m.id, QStringLiteral("venda"));
          continue;
        }
        const auto d = OperationPolicyService::instance().evaluate(m.id, EntityType::STOCK_MOVEMENT,
                                                                   OriginContext::PRODUCT_DETAILS, usuario);
        acoes_.insert(m.id, d.canReverse ? QStringLiteral("estornar") : QStringLiteral("bloqueado"));
      }
      table_->setItems(linhasMovimentacoes());
      table_->setLoading(deps_.estoque->isLoading() && deps_.estoque->movimentacoes().isEmpty());
      table_->setLoadingMore(deps_.estoque->isLoadingMore());
      table_->setHasReachedEnd(deps_.estoque->chegouAoFim());
      const int total = deps_.estoque->totalMovimentacoes();
      table_->setTotalCount(total > 0 ? total : static_cast<int>(deps_.estoque->movimentacoes().size()));
    } else {
      table_->setItems({});
    }
  }

  const Totais t = totais();
  AppListBars::clearSummary(resumo_);
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Produtos"), QString::number(t.produtos), QStringLiteral("produtos cadastrados"), {}, {}},
       {QStringLiteral("Unidades"),
        CurrencyFormatter::formatQuantity(t.unidades),
        QStringLiteral("unidades físicas"),
        {},
        {}},
       {QStringLiteral("Estoque Baixo"),
        QString::number(t.estoqueBaixo),
        QStringLiteral("requer atenção"),
        t.estoqueBaixo == 0 ? kEstVerde : kEstAmbar,
        {}},
       {QStringLiteral("Sem Estoque"),
        QString::number(t.semEstoque),
        QStringLiteral("produtos esgotados"),
        t.semEstoque == 0 ? kEstCinza : kEstVermelho,
        {}},
       {QStringLiteral("Valor do Estoque"),
        t.valorVisivel ? CurrencyFormatter::formatCentavos(t.valorCentavos) : QStringLiteral("\u2014"),
        QStringLiteral("custo total imobilizado"),
        {},
        {}}},
      QStringLiteral("TOTALIZADORES")));
}

AppDialog* EstoqueScreen::abrirRegistroPerda(bool modoPerda) {
  return RegistrarPerdaDialog::abrir(this, modoPerda, deps_);
}

AppDialog* EstoqueScreen::abrirAjustesPendentes() {
  if (!deps_.ajustes) return nullptr;
  if (!deps_.ajustes->carregarPendentes(deps_.filialId())) {
    showBlurredPopup(this, deps_.ajustes->erro().value_or(QStringLiteral("Não foi possível ler os ajustes pendentes.")),
                     QStringLiteral("Ajustes Pendentes"), PopupType::warning);
    return nullptr;
  }
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setSpacing(8);
  QPointer<EstoqueScreen> self(this);
  auto* lista = new QVBoxLayout;
  v->addLayout(lista);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Perdas e ajustes que só movem o estoque depois de aprovados");
  o.actions = {fechar};
  o.maxWidth = 720;
  auto* d = new AppDialog(this, QStringLiteral("Ajustes Pendentes de Aprovação"), c, o);
  d->setObjectName(QStringLiteral("AjustesPendentesDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  fechar->setOnPressed([dp] {
    if (dp) dp->close();
  });
  auto preencher = std::make_shared<std::function<void()>>();
  // the dialog owns the refill; the refill and its buttons only point back at it
  connect(d, &QObject::destroyed, this, [preencher] {});
  std::weak_ptr<std::function<void()>> fraco = preencher;
  *preencher = [self, lista, dp, fraco] {
    if (!self || !dp || !self->deps_.ajustes) return;
    while (QLayoutItem* it = lista->takeAt(0)) {
      if (it->widget()) it->widget()->deleteLater();
      delete it;
    }
    const QList<AjusteEstoqueModel> pend = self->deps_.ajustes->pendentes();
    const bool custoVisivel = self->deps_.produtos && self->deps_.produtos->mostraCusto();
    if (pend.isEmpty()) {
      auto* vazio = new QLabel(QStringLiteral("Nenhum ajuste aguardando aprovação nesta loja."));
      vazio->setObjectName(QStringLiteral("pendentesVazio"));
      vazio->setStyleSheet(QStringLiteral("color:#64748B;"));
      lista->addWidget(vazio);
      return;
    }
    for (const AjusteEstoqueModel& a : pend) {
      auto* linha = new QFrame;
      linha->setObjectName(QStringLiteral("linhaPendente"));
      linha->setStyleSheet(
          QStringLiteral("#linhaPendente{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
      auto* h = new QHBoxLayout(linha);
      QStringList itens;
      for (const AjusteEstoqueItemModel& i : a.itens)
        itens << i.produtoDescricao.value_or(i.produtoId) + QStringLiteral(" × ") +
                     CurrencyFormatter::formatQuantity(i.quantidade);
      auto* texto = new QLabel(
          QStringLiteral("#") + a.id.left(8) + QStringLiteral(" · ") + DateFormatter::formatDateTime(a.criadoEm) +
          QStringLiteral(" · ") + a.motivoDescricao + QStringLiteral("\n") + itens.join(QStringLiteral(", ")) +
          (custoVisivel ? QStringLiteral(" · ") + CurrencyFormatter::formatCentavos(a.custoTotalCentavos) : QString()) +
          (a.observacao ? QStringLiteral("\n") + *a.observacao : QString()));
      texto->setWordWrap(true);
      h->addWidget(texto, 1);
      const QString id = a.id;
      auto* aprovar = AppButton::primary(QStringLiteral("Aprovar"), [self, id, fraco] {
        if (self && self->aprovarPendente(id))
          if (auto f = fraco.lock()) (*f)();
      });
      aprovar->setObjectName(QStringLiteral("aprovar_") + id);
      h->addWidget(aprovar);
      lista->addWidget(linha);
    }
  };
  (*preencher)();
  d->openOver();
  return d;
}

bool EstoqueScreen::aprovarPendente(const QString& ajusteId) {
  if (!deps_.ajustes) return false;
  const auto usuario = deps_.usuarioLogado();
  if (!usuario) {
    showBlurredPopup(this, QStringLiteral("Nenhum usuário conectado."), QStringLiteral("Aprovação Recusada"),
                     PopupType::warning);
    return false;
  }
  const auto feito = deps_.ajustes->aprovarAjuste(ajusteId, *usuario);
  if (!feito) {
    showBlurredPopup(this, deps_.ajustes->erro().value_or(QStringLiteral("Não foi possível aprovar o ajuste.")),
                     QStringLiteral("Aprovação Recusada"), PopupType::warning);
    return true;  // the list is read again either way
  }
  if (deps_.produtos) deps_.produtos->carregarProdutos();
  if (deps_.estoque) deps_.estoque->carregarMovimentacoes();
  // read back: the approved adjustment left the pending list
  bool aindaPendente = false;
  for (const AjusteEstoqueModel& a : deps_.ajustes->pendentes()) aindaPendente |= a.id == ajusteId;
  if (!aindaPendente) AppToast::success(this, QStringLiteral("Ajuste aprovado: o estoque foi atualizado."));
  return true;
}

void EstoqueScreen::confirmarEstorno(int linha) {
  if (!deps_.estoque) return;
  const auto& l = deps_.estoque->movimentacoes();
  if (linha < 0 || linha >= l.size()) return;
  const MovimentacaoEstoqueModel m = l.at(linha);
  if (m.vendaId && !m.vendaId->trimmed().isEmpty()) {
    showBlurredPopup(this,
                     QStringLiteral("Esta movimentação foi gerada automaticamente pela Venda #") + *m.vendaId +
                         QStringLiteral(" e não pode ser desfeita isoladamente no Estoque.\n\nO estorno de estoque "
                                        "ocorre automaticamente quando a venda de origem for cancelada."),
                     QStringLiteral("Origem: Venda #") + *m.vendaId, PopupType::error);
    return;
  }
  // asked again now: the right and the rule of the writer
  const auto d = OperationPolicyService::instance().evaluate(m.id, EntityType::STOCK_MOVEMENT,
                                                             OriginContext::PRODUCT_DETAILS, deps_.usuarioLogado());
  if (!d.canReverse) {
    showBlurredPopup(this, d.message, QStringLiteral("Reversão não permitida"), PopupType::warning);
    return;
  }
  const QString produto =
      m.produtoDescricao && !m.produtoDescricao->isEmpty() ? *m.produtoDescricao : QStringLiteral("Item");
  const QString texto = QStringLiteral("A movimentação manual de \"") + MovimentacaoEstoqueModel::label(m.tipo) +
                        QStringLiteral("\" (") + CurrencyFormatter::formatQuantity(std::fabs(m.quantidade)) +
                        QStringLiteral(" un do produto \"") + produto +
                        QStringLiteral(
                            "\") será revertida.\n\nO saldo em estoque será recomposto mantendo o "
                            "histórico para auditoria.");
  QPointer<EstoqueScreen> self(this);
  const QString id = m.id;
  ConfirmDeleteDialog::open(
      this, QStringLiteral("Reverter Movimentação Manual?"), texto,
      [self, id] {
        if (!self || !self->deps_.estoque) return;
        if (!self->deps_.estoque->estornarMovimentacao(id)) return;
        if (self->deps_.produtos) self->deps_.produtos->carregarProdutos();
        showBlurredPopup(self,
                         QStringLiteral("O lançamento manual foi revertido e o saldo do produto foi recomposto com "
                                        "sucesso!"),
                         QStringLiteral("Movimentação Revertida"), PopupType::success);
      },
      {}, QStringLiteral("Reverter"));
}

EstoqueScreen::Exportacao EstoqueScreen::exportacao() const {
  Exportacao e;
  if (modoEfetivo() == EstoqueModo::movimentacoes) {
    e.arquivo = QStringLiteral("movimentacoes_estoque");
    e.titulo = QStringLiteral("Kardex - Movimentações de Estoque");
    e.colunas = {QStringLiteral("Data / Hora"), QStringLiteral("Tipo"),       QStringLiteral("Código"),
                 QStringLiteral("Produto"),     QStringLiteral("Quantidade"), QStringLiteral("Motivo")};
    int entradas = 0, saidas = 0, ajustes = 0;
    if (deps_.estoque)
      for (const MovimentacaoEstoqueModel& m : deps_.estoque->movimentacoes()) {
        entradas += MovimentacaoEstoqueModel::isEntrada(m.tipo) ? 1 : 0;
        saidas += MovimentacaoEstoqueModel::isSaida(m.tipo) ? 1 : 0;
        ajustes += MovimentacaoEstoqueModel::isAjuste(m.tipo) ? 1 : 0;
        e.linhas.append({DateFormatter::formatDateTime(m.dataHora.toLocalTime()), m.rotulo(),
                         m.produtoCodigoInterno.value_or(QStringLiteral("-")),
                         m.produtoDescricao.value_or(QStringLiteral("-")), esQuantidadeTexto(m, QString()), m.motivo});
      }
    e.totais = {{QStringLiteral("Total de Lançamentos"), QString::number(e.linhas.size())},
                {QStringLiteral("Entradas"), QString::number(entradas)},
                {QStringLiteral("Saídas / Baixas"), QString::number(saidas)},
                {QStringLiteral("Ajustes de Inventário"), QString::number(ajustes)}};
  } else {
    e.arquivo = QStringLiteral("posicao_estoque");
    e.titulo = QStringLiteral("Inventário Físico - Posição Atual de Estoque");
    e.colunas = {QStringLiteral("Código Interno"), QStringLiteral("Produto"),        QStringLiteral("Cód. Barras"),
                 QStringLiteral("Estoque Atual"),  QStringLiteral("Estoque Mínimo"), QStringLiteral("Unidade"),
                 QStringLiteral("Status")};
    int baixos = 0;
    if (deps_.produtos)
      for (const ProdutoModel& p : deps_.produtos->produtos()) {
        const bool baixo = p.estoque <= p.estoqueMinimo;
        baixos += baixo ? 1 : 0;
        e.linhas.append({p.codigoInterno, p.descricao, p.codigoBarras.value_or(QString()),
                         CurrencyFormatter::formatQuantity(p.estoque) + QLatin1Char(' ') + p.unidade,
                         CurrencyFormatter::formatQuantity(p.estoqueMinimo) + QLatin1Char(' ') + p.unidade, p.unidade,
                         baixo ? QStringLiteral("Estoque Baixo") : QStringLiteral("Normal")});
      }
    e.totais = {{QStringLiteral("Total de Produtos"), QString::number(e.linhas.size())},
                {QStringLiteral("Itens com Estoque Baixo"), QString::number(baixos)}};
  }
  return e;
}

void EstoqueScreen::exportar() {
  const Exportacao e = exportacao();
  ExportService::exportarListagem(this, {e.arquivo, e.titulo, e.colunas, e.linhas, e.totais});
}

// The manual movement: a kind, a loaded product, a quantity and a reason, with the projection.
AppDialog* EstoqueScreen::abrirMovimentacaoManual(const std::optional<ProdutoModel>& preSelecionado) {
  const QList<ProdutoModel> produtos = deps_.produtos ? deps_.produtos->produtos() : QList<ProdutoModel>{};
  if (produtos.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Cadastre produtos antes de realizar movimentações de estoque."),
                     QStringLiteral("Nenhum Produto Cadastrado"), PopupType::warning);
    return nullptr;
  }
  struct Estado {
    ProdutoModel produto;
    TipoMovimentacaoEstoque tipo = TipoMovimentacaoEstoque::SAIDA;
  };
  auto estado = std::make_shared<Estado>();
  estado->produto = preSelecionado.value_or(produtos.first());

  auto* c = new QWidget;
  c->setStyleSheet(esEstiloCampos());
  auto* v = new QVBoxLayout(c);
  v->setSpacing(8);
  v->addWidget(esRotulo(QStringLiteral("Tipo de Operação *")));
  auto* cards = new QHBoxLayout;
  struct Card {
    TipoMovimentacaoEstoque tipo;
    const char* titulo;
    const char* sub;
    QColor cor;
  };
  const Card defs[] = {{TipoMovimentacaoEstoque::SAIDA, "Baixa / Saída", "Avaria, perda, uso", kEstVermelho},
                       {TipoMovimentacaoEstoque::ENTRADA, "Entrada", "Compra avulsa, sobra", kEstVerde},
                       {TipoMovimentacaoEstoque::AJUSTE, "Ajuste Total", "Definir saldo exato", AppColors::primary()}};
  QList<QPair<AppButton*, Card>> botoesTipo;
  for (const Card& d : defs) {
    auto* b = AppButton::secondary(QString::fromUtf8(d.titulo) + QStringLiteral("\n") + QString::fromUtf8(d.sub), {});
    b->setObjectName(QStringLiteral("tipo_") + MovimentacaoEstoqueModel::nomeTipo(d.tipo));
    // two lines: a button's one-line height cut the second one
    b->setFixedHeight(std::max(56, 2 * b->fontMetrics().lineSpacing() + 24));
    cards->addWidget(b);
    botoesTipo.append({b, d});
  }
  v->addLayout(cards);
  v->addWidget(esRotulo(QStringLiteral("Produto")));
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("movProduto"));
  for (const ProdutoModel& p : produtos) combo->addItem(esRotuloProduto(p, true), p.id);
  combo->setCurrentIndex(std::max(0, combo->findData(estado->produto.id)));
  esBuscaAoDigitar(combo, produtos);
  v->addWidget(combo);
  auto* rotuloQtd = esRotulo(QStringLiteral("Quantidade a Movimentar"));
  v->addWidget(rotuloQtd);
  auto* qtd = new QLineEdit;
  qtd->setObjectName(QStringLiteral("movQuantidade"));
  qtd->setPlaceholderText(QStringLiteral("0,00"));
  v->addWidget(qtd);
  auto* projecao = new QLabel;
  projecao->setObjectName(QStringLiteral("movProjecao"));
  v->addWidget(projecao);
  v->addWidget(esRotulo(QStringLiteral("Motivo / Justificativa")));
  auto* motivo = new QLineEdit;
  motivo->setObjectName(QStringLiteral("movMotivo"));
  motivo->setPlaceholderText(QStringLiteral("Ex: Produto danificado no transporte, Compra emergencial..."));
  v->addWidget(motivo);
  // the reason chips wrap onto a second line instead of cutting their texts
  auto* rapidosHost = new QWidget;
  auto* rapidos = new AppFlowLayout(rapidosHost, 8);
  rapidos->setContentsMargins(0, 0, 0, 0);
  v->addWidget(rapidosHost);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* confirmar = AppButton::danger(QStringLiteral("Confirmar Baixa"), {});
  confirmar->setObjectName(QStringLiteral("movConfirmar"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Lançamento com impacto imediato no saldo e registro no Kardex");
  o.actions = {cancelar, confirmar};
  o.maxWidth = 640;
  auto* d = new AppDialog(this, QStringLiteral("Nova Baixa Manual / Saída"), c, o);
  d->setObjectName(QStringLiteral("MovimentacaoManualDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  QPointer<EstoqueScreen> self(this);
  cancelar->setOnPressed([dp] {
    if (dp) dp->close();
  });

  auto quantidade = [qtd] { return MaskUtils::parseBrDouble(qtd->text().trimmed(), 0.0); };
  auto redesenhar = [=] {
    const ProdutoModel& p = estado->produto;
    const QString un = esPrimeiraPalavra(p.unidade);
    const double q = std::isfinite(quantidade()) ? quantidade() : 0.0;
    const double proj = estado->tipo == TipoMovimentacaoEstoque::ENTRADA ? p.estoque + q
                        : estado->tipo == TipoMovimentacaoEstoque::SAIDA ? p.estoque - q
                                                                         : q;
    projecao->setText(QStringLiteral("Projeção de Saldo: ") + CurrencyFormatter::formatQuantity(p.estoque) +
                      QLatin1Char(' ') + un + QStringLiteral("  →  ") + CurrencyFormatter::formatQuantity(proj) +
                      QLatin1Char(' ') + un);
    projecao->setStyleSheet(QStringLiteral("font-weight:700; color:%1;")
                                .arg(proj >= 0 ? QStringLiteral("#16A34A") : QStringLiteral("#DC2626")));
    rotuloQtd->setText(estado->tipo == TipoMovimentacaoEstoque::AJUSTE ? QStringLiteral("Novo Estoque Total")
                                                                       : QStringLiteral("Quantidade a Movimentar"));
    const auto t = estado->tipo;
    if (dp)
      if (auto* titulo = dp->findChild<QLabel*>(QStringLiteral("dialogTitle")))
        titulo->setText(t == TipoMovimentacaoEstoque::SAIDA     ? QStringLiteral("Nova Baixa Manual / Saída")
                        : t == TipoMovimentacaoEstoque::ENTRADA ? QStringLiteral("Nova Entrada Manual")
                                                                : QStringLiteral("Ajuste Manual de Estoque"));
    confirmar->setLabel(t == TipoMovimentacaoEstoque::SAIDA     ? QStringLiteral("Confirmar Baixa")
                        : t == TipoMovimentacaoEstoque::ENTRADA ? QStringLiteral("Confirmar Entrada")
                                                                : QStringLiteral("Confirmar Ajuste"));
    for (const auto& [b, card] : botoesTipo) {
      const bool sel = card.tipo == t;
      b->setBackgroundColor(sel ? card.cor.lighter(185) : QColor(Qt::white));
      b->setForegroundColor(sel ? card.cor : QColor(0x33, 0x41, 0x55));
    }
    while (QLayoutItem* it = rapidos->takeAt(0)) {
      if (it->widget()) it->widget()->deleteLater();
      delete it;
    }
    QStringList sugestoes;
    if (t == TipoMovimentacaoEstoque::SAIDA)
      sugestoes = {QStringLiteral("Avaria / Produto Danificado"), QStringLiteral("Vencimento / Perda"),
                   QStringLiteral("Consumo Interno / Uso da Empresa"), QStringLiteral("Ajuste de Quebra"),
                   QStringLiteral("Doação / Amostra")};
    else if (t == TipoMovimentacaoEstoque::ENTRADA)
      sugestoes = {QStringLiteral("Compra Avulsa / NF"), QStringLiteral("Devolução de Consumo"),
                   QStringLiteral("Bonificação / Doação"), QStringLiteral("Sobra de Produção / Entrada Extra")};
    else
      sugestoes = {QStringLiteral("Acerto de Inventário"), QStringLiteral("Contagem Física de Balanço"),
                   QStringLiteral("Correção de Cadastro")};
    for (const QString& s : sugestoes) {
      auto* chip = AppButton::ghost({}, s, [motivo, s] { motivo->setText(s); });
      rapidos->addWidget(chip);
    }
  };
  for (const auto& [b, card] : botoesTipo) {
    const TipoMovimentacaoEstoque t = card.tipo;
    b->setOnPressed([estado, t, redesenhar] {
      estado->tipo = t;
      redesenhar();
    });
  }
  connect(combo, &QComboBox::currentIndexChanged, c, [estado, produtos, redesenhar](int i) {
    if (i >= 0 && i < produtos.size()) estado->produto = produtos.at(i);
    redesenhar();
  });
  connect(qtd, &QLineEdit::textChanged, c, [redesenhar] { redesenhar(); });
  confirmar->setOnPressed([=] {
    if (!self) return;
    const double q = quantidade();
    if (estado->tipo != TipoMovimentacaoEstoque::AJUSTE && !(q > 0)) {
      showBlurredPopup(c, QStringLiteral("Informe uma quantidade maior que zero."),
                       QStringLiteral("Quantidade Inválida"), PopupType::warning);
      return;
    }
    if (motivo->text().trimmed().isEmpty()) {
      showBlurredPopup(c, QStringLiteral("Informe a justificativa ou motivo do lançamento."),
                       QStringLiteral("Motivo Obrigatório"), PopupType::warning);
      return;
    }
    if (!self->deps_.estoque) return;
    if (!self->deps_.estoque->lancarMovimentacaoManual(motivo->text().trimmed(), estado->produto.id, estado->tipo, q)) {
      self->avisarRecusa(c);
      return;
    }
    if (self->deps_.produtos) self->deps_.produtos->carregarProdutos();
    if (dp) dp->close();
    showBlurredPopup(self, QStringLiteral("A movimentação foi gravada com sucesso e o saldo foi recalculado."),
                     QStringLiteral("Estoque Atualizado"), PopupType::success);
  });
  redesenhar();
  d->openOver();
  return d;
}

// The count: the system's figure is the own balance of the warehouse the count sets (the
// store's default), so the divergence and the recorded balance speak of the same stock.
void EstoqueScreen::avisarRecusa(QWidget* dialogo) {
  if (!deps_.estoque || !deps_.estoque->erro()) return;
  showBlurredPopup(dialogo ? dialogo : this, *deps_.estoque->erro(), QStringLiteral("Movimentação Não Gravada"),
                   PopupType::error);
}

AppDialog* EstoqueScreen::abrirAcertoInventario(const std::optional<ProdutoModel>& preSelecionado) {
  const QList<ProdutoModel> produtos = deps_.produtos ? deps_.produtos->produtos() : QList<ProdutoModel>{};
  if (produtos.isEmpty()) {
    // F8 and the button say why nothing opens instead of doing nothing
    showBlurredPopup(this, QStringLiteral("Cadastre produtos antes de realizar o inventário físico."),
                     QStringLiteral("Nenhum Produto Cadastrado"), PopupType::warning);
    return nullptr;
  }
  struct Estado {
    ProdutoModel produto;
    double sistema = 0;
  };
  auto estado = std::make_shared<Estado>();
  estado->produto = preSelecionado.value_or(produtos.first());
  std::optional<ArmazemModel> armazem;
  if (deps_.armazens) {
    if (!deps_.armazens->filialId() || deps_.armazens->armazens().isEmpty())
      deps_.armazens->carregarParaFilial(deps_.filialId(), false);
    armazem = deps_.armazens->armazemPadrao();
  }
  QPointer<ArmazemProvider> armazens = deps_.armazens;
  auto saldoSistema = [armazens, armazem](const ProdutoModel& p) {
    if (!armazens || !armazem) return p.estoque;
    try {
      return armazens->obterSaldoArmazemProduto(armazem->id, p.id);
    } catch (const std::exception&) {
      return 0.0;
    }
  };
  estado->sistema = saldoSistema(estado->produto);

  auto* c = new QWidget;
  c->setStyleSheet(esEstiloCampos());
  auto* v = new QVBoxLayout(c);
  v->setSpacing(8);
  v->addWidget(esRotulo(QStringLiteral("Selecione o Produto")));
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("invProduto"));
  for (const ProdutoModel& p : produtos) combo->addItem(esRotuloProduto(p, false), p.id);
  combo->setCurrentIndex(std::max(0, combo->findData(estado->produto.id)));
  esBuscaAoDigitar(combo, produtos);
  v->addWidget(combo);
  auto* grade = new QGridLayout;
  grade->addWidget(esRotulo(armazem ? QStringLiteral("Estoque no Sistema (") + armazem->nome + QLatin1Char(')')
                                    : QStringLiteral("Estoque no Sistema")),
                   0, 0);
  auto* sistema = new QLabel;
  sistema->setObjectName(QStringLiteral("invSistema"));
  sistema->setStyleSheet(QStringLiteral("font-size:16px; font-weight:700; color:#0F172A;"));
  grade->addWidget(sistema, 1, 0);
  grade->addWidget(esRotulo(QStringLiteral("Contagem Física Real")), 0, 1);
  auto* contagem = new QLineEdit;
  contagem->setObjectName(QStringLiteral("invContagem"));
  contagem->setPlaceholderText(QStringLiteral("0,00"));
  grade->addWidget(contagem, 1, 1);
  v->addLayout(grade);
  auto* divergencia = new QLabel;
  divergencia->setObjectName(QStringLiteral("invDivergencia"));
  v->addWidget(divergencia);
  v->addWidget(esRotulo(QStringLiteral("Observações do Balanço / Justificativa")));
  auto* notas = new QLineEdit(QStringLiteral("Acerto de Inventário / Balanço Físico"));
  notas->setObjectName(QStringLiteral("invNotas"));
  notas->setPlaceholderText(QStringLiteral("Ex: Inventário mensal de rotina"));
  v->addWidget(notas);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* gravar = AppButton::primary(QStringLiteral("Gravar Acerto"), {});
  gravar->setObjectName(QStringLiteral("invGravar"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Confronto entre contagem física real e saldo do sistema");
  o.actions = {cancelar, gravar};
  o.maxWidth = 600;
  auto* d = new AppDialog(this, QStringLiteral("Acerto de Inventário / Balanço"), c, o);
  d->setObjectName(QStringLiteral("AcertoInventarioDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  QPointer<EstoqueScreen> self(this);
  cancelar->setOnPressed([dp] {
    if (dp) dp->close();
  });
  auto contado = [contagem, estado] {
    const QString t = contagem->text().trimmed();
    const double q = t.isEmpty() ? estado->sistema : MaskUtils::parseBrDouble(t, estado->sistema);
    return std::isfinite(q) ? q : estado->sistema;
  };
  auto redesenhar = [=] {
    const QString un = esPrimeiraPalavra(estado->produto.unidade);
    sistema->setText(CurrencyFormatter::formatQuantity(estado->sistema) + QLatin1Char(' ') + un);
    const double dif = contado() - estado->sistema;
    if (std::fabs(dif) < 1e-9) {
      divergencia->setText(QStringLiteral("Contagem física idêntica ao sistema (Sem divergência)."));
      divergencia->setStyleSheet(QStringLiteral("color:#475569; font-weight:600;"));
    } else if (dif < 0) {
      divergencia->setText(QStringLiteral("↓ Divergência: ") + CurrencyFormatter::formatQuantity(dif) +
                           QLatin1Char(' ') + un + QStringLiteral(" (Falta / Quebra de Estoque)"));
      divergencia->setStyleSheet(QStringLiteral("color:#DC2626; font-weight:700;"));
    } else {
      divergencia->setText(QStringLiteral("↑ Divergência: +") + CurrencyFormatter::formatQuantity(dif) +
                           QLatin1Char(' ') + un + QStringLiteral(" (Sobra de Estoque)"));
      divergencia->setStyleSheet(QStringLiteral("color:#16A34A; font-weight:700;"));
    }
  };
  contagem->setText(CurrencyFormatter::formatQuantity(estado->sistema));
  connect(combo, &QComboBox::currentIndexChanged, c, [=](int i) {
    if (i >= 0 && i < produtos.size()) {
      estado->produto = produtos.at(i);
      estado->sistema = saldoSistema(estado->produto);
      contagem->setText(CurrencyFormatter::formatQuantity(estado->sistema));
    }
    redesenhar();
  });
  connect(contagem, &QLineEdit::textChanged, c, [redesenhar] { redesenhar(); });
  gravar->setOnPressed([=] {
    if (!self || !self->deps_.estoque) return;
    if (!self->deps_.estoque->realizarAcertoInventario(notas->text().trimmed(), estado->produto.id, contado())) {
      self->avisarRecusa(c);
      return;
    }
    // the divergence is the one against the balance when the count was saved (another till may
    // have sold since the dialog opened), as stored with it
    const auto gravada = self->deps_.estoque->ultimaContagem();
    if (self->deps_.produtos) self->deps_.produtos->carregarProdutos();
    if (dp) dp->close();
    QString texto = QStringLiteral("Saldo do produto ajustado conforme a contagem física.");
    if (gravada) {
      const QString un = QLatin1Char(' ') + esPrimeiraPalavra(estado->produto.unidade);
      const double dif = gravada->divergencia();
      texto += QStringLiteral("\nSaldo no sistema ao gravar: ") +
               CurrencyFormatter::formatQuantity(gravada->saldoNoMomento) + un + QStringLiteral(". Contagem: ") +
               CurrencyFormatter::formatQuantity(gravada->contado) + un + QStringLiteral(". ") +
               (std::fabs(dif) < 1e-9 ? QStringLiteral("Sem divergência.")
                                      : QStringLiteral("Divergência: ") + (dif > 0 ? QStringLiteral("+") : QString()) +
                                            CurrencyFormatter::formatQuantity(dif) + un + QLatin1Char('.'));
    }
    showBlurredPopup(self, texto, QStringLiteral("Inventário Atualizado"), PopupType::success);
  });
  redesenhar();
  d->openOver();
  return d;
}
