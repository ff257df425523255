/*
 * Builds an editable page of purchase parameters, checks what was entered and stores it through
 * the purchase provider. A working record, e_, holds the state: switches, sliders, policy cards
 * and mode buttons write to it directly, while text fields are read only when ler() assembles the
 * record to save. construir() draws the whole page from e_ and the loaded payment terms, and runs
 * again whenever a card, a mode or the list of terms changes. salvar() takes the result of ler(),
 * refuses it if it carries an error, and replaces e_ only once the provider has accepted it.
 */
#include "screens/compras/compra_configuracoes_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/constants/app_colors.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_clickable_frame.h"
#include "providers/compra_provider.h"
#include "screens/financeiro/condicoes_pagamento_screen.h"
#include "services/financeiro/condicoes_pagamento_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Wraps long text by default, so callers that need a single line must turn wrapping off
// themselves. Without a style the label keeps the one it inherits.
QLabel* ccTexto(const QString& t, const QString& estilo = {}) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  return l;
}

// QString::number writes a dot and no thousands separator whatever the system locale, so one
// replacement is enough: 2.5 becomes "2,5" and 3 becomes "3,0". ler() turns the comma back into a
// dot.
QString ccUmDecimal(double v) { return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

// The page is drawn at once from the provider's record, or from a default one when no provider was
// given; showEvent() then gets a second chance to find it.
CompraConfiguracoesScreen::CompraConfiguracoesScreen(ComprasDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // Must run before resolverDe(), which wraps the city look-up present at that moment and falls
  // back on it later.
  deps_.completar();
  setObjectName(QStringLiteral("CompraConfiguracoesScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  if (deps_.compras) e_ = deps_.compras->configuracao();
  construir();
  QPointer<CompraConfiguracoesScreen> self(this);
  // The payment terms are loaded on the next turn of the event loop, so the first page has no
  // chips and a second build adds them. The timer's context object and the guarded pointer both
  // cover a screen destroyed before then.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarCondicoes();
  });
}

CompraConfiguracoesScreen::~CompraConfiguracoesScreen() = default;

// The provider is looked up here because the search climbs the parent widgets, and the screen may
// not yet sit inside the main layout while it is being constructed.
void CompraConfiguracoesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (resolvido_) return;
  // Set before the search, so it is tried on the first show only, even if it finds nothing; later
  // shows leave the edited state alone.
  resolvido_ = true;
  if (!deps_.compras) {
    deps_.resolverDe(this);
    if (deps_.compras) {
      e_ = deps_.compras->configuracao();
      construir();
    }
  }
}

// Runs after construction and again when the terms dialog answers. The full rebuild is what
// replaces the chips, since they are created only in construir().
void CompraConfiguracoesScreen::carregarCondicoes() {
  condicoes_ = CondicoesPagamentoService::getCondicoes();
  construir();  // typed values survive the redraw
}

// Changes the working record only; nothing is stored until salvar(). The rebuild is needed because
// a card's border and mark are decided when it is created: after a call with 2, only politica2 is
// drawn as selected.
void CompraConfiguracoesScreen::setCompararPedido(int v) {
  e_.compararPedidoCompra = v;
  construir();
}

// Takes the stored code, "ASSISTIDA" or "CEGA", not the button's caption. Any other value would
// leave both buttons secondary and show the assisted explanation.
void CompraConfiguracoesScreen::setModoConferencia(const QString& m) {
  e_.modoConferenciaPadrao = m;
  construir();
}

// The dialog's answer is ignored and the list is read again in every case, because terms may have
// been edited there whatever was chosen. The guard covers a screen closed before the dialog
// answers.
QWidget* CompraConfiguracoesScreen::gerenciarCondicoes() {
  QPointer<CompraConfiguracoesScreen> self(this);
  return GerenciarCondicoesPagamentoDialog::show(this, [self](std::optional<QString>) {
    if (self) self->carregarCondicoes();
  });
}

void CompraConfiguracoesScreen::construir() {
  // keep what was typed across a redraw
  QHash<QString, QString> digitado;
  // The texts must be copied before the old page is retired and campos_ is cleared, as the fields
  // belong to that page and the map holds plain pointers to them.
  for (auto it = campos_.constBegin(); it != campos_.constEnd(); ++it) digitado.insert(it.key(), it.value()->text());
  if (pagina_) {
    // deleteLater() waits for the event loop, so the old page is hidden now to keep it from
    // appearing beside its replacement. Deferred deletion also lets a handler of one of its
    // widgets finish.
    pagina_->hide();
    pagina_->deleteLater();
  }
  campos_.clear();
  QPointer<CompraConfiguracoesScreen> self(this);
  // Creates a field and registers it under the key that ler() uses. Text from the previous page
  // wins over the record's value, and a field the user emptied stays empty: its key is present in
  // digitado, so the default passed to value() is not used.
  auto campo = [this, &digitado](const char* chave, const QString& rotulo, const QString& dica, const QString& valor) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = digitado.value(QLatin1String(chave), valor);
    auto* f = new AppTextField(o);
    f->setObjectName(QStringLiteral("campo_") + QLatin1String(chave));
    campos_.insert(QLatin1String(chave), f);
    return f;
  };
  // Builds a switch whose callback stores the new value and then sets it on the switch itself. No
  // rebuild is involved, so the set function has to write to e_ for the value to outlast the next
  // redraw.
  auto interruptor = [self](bool valor, std::function<void(bool)> set, const QString& titulo, const QString& expl) {
    // The callback is created before the switch it must update, so it shares a slot that is filled
    // right after construction. The slot holds a non-owning pointer, which avoids a cycle between
    // the switch and its own callback.
    auto chave = std::make_shared<QPointer<AppSwitch>>();
    auto* s = new AppSwitch(
        valor,
        [set, chave](bool v) {
          set(v);
          if (*chave) (*chave)->setValue(v);
        },
        titulo, expl, expl);
    *chave = s;
    return s;
  };

  AppPageHeader::Options h;
  h.title = QStringLiteral("Configurações de Compras");
  h.subtitle = QStringLiteral("Compras > Parâmetros e Motor Analítico");
  QList<QWidget*> secoes;

  // receipt, conference and matching
  auto* rc = new QWidget;
  auto* rv = new QVBoxLayout(rc);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->addWidget(ccTexto(QStringLiteral("Política de Comparação com Pedido de Compras (Three-Way Matching)"),
                        QStringLiteral("font-weight:700; color:#0F172A;")));
  auto* cards = new QHBoxLayout;
  const QList<std::tuple<int, QString, QString>> politicas{
      {0, QStringLiteral("Entrada Direta (Sem Pedido)"),
       QStringLiteral("Importa NF-e diretamente sem exigir ou comparar com pedidos de compra.")},
      {1, QStringLiteral("Comparação Sugerida (Padrão)"),
       QStringLiteral("Sugere pedidos em aberto do fornecedor. Confronta preços e quantidades se vinculado.")},
      {2, QStringLiteral("Obrigatório (Controle Rígido)"),
       QStringLiteral("Exige que toda NF-e esteja atrelada a um pedido de compra previamente aprovado.")}};
  QColor tint = AppColors::primary();
  // The 5% opacity reaches the style sheet only through the HexArgb name used below; the plain
  // name() leaves alpha out.
  tint.setAlphaF(0.05);
  for (const auto& [valor, titulo, desc] : politicas) {
    // A structured binding cannot be captured by a lambda before C++20, hence the named copy.
    const int v = valor;
    auto* c = new AppClickableFrame([self, v] {
      if (self)
        QTimer::singleShot(0, self, [self, v] {
          if (self) self->setCompararPedido(v);
        });
    });
    c->setEscolha(true);
    const bool marcado = e_.compararPedidoCompra == v;
    c->setObjectName(QStringLiteral("politica%1").arg(v));
    c->setProperty("marcado", marcado);
    // The selector is the card's object name, so the border and background stay off the labels
    // inside it. The name must therefore be set before the style is composed.
    c->setStyleSheet(marcado ? QStringLiteral("#%1{background:%2; border:2px solid %3; border-radius:10px;}")
                                   .arg(c->objectName(), tint.name(QColor::HexArgb), AppColors::primary().name())
                             : QStringLiteral("#%1{background:white; border:1px solid #E2E8F0; border-radius:10px;}")
                                   .arg(c->objectName()));
    auto* cv = new QVBoxLayout(c);
    cv->addWidget(
        ccTexto((marcado ? QStringLiteral("◉ ") : QStringLiteral("○ ")) + titulo, QStringLiteral("font-weight:700;")));
    cv->addWidget(ccTexto(desc, QStringLiteral("color:#64748B; font-size:12px;")));
    cards->addWidget(c, 1);
  }
  rv->addLayout(cards);
  auto* linhaModo = new QHBoxLayout;
  auto* modo = new QVBoxLayout;
  modo->addWidget(ccTexto(QStringLiteral("Modo Padrão de Conferência Física"), QStringLiteral("font-weight:700;")));
  auto* toggle = new QHBoxLayout;
  for (const auto& [valor, rot] :
       QList<QPair<QString, QString>>{{QStringLiteral("ASSISTIDA"), QStringLiteral("Assistida (Exibe Qtds)")},
                                      {QStringLiteral("CEGA"), QStringLiteral("Cega (Contagem Isenta)")}}) {
    const QString v = valor;
    // The expression picks one of two factory functions and then calls it, so the current mode
    // gets the primary look and the other the secondary one. Like the cards, the buttons defer
    // their change because it replaces them.
    auto* b = (e_.modoConferenciaPadrao == v ? AppButton::primary : AppButton::secondary)(
        rot,
        [self, v] {
          if (self)
            QTimer::singleShot(0, self, [self, v] {
              if (self) self->setModoConferencia(v);
            });
        },
        nullptr);
    b->setObjectName(QStringLiteral("modo") + v);
    toggle->addWidget(b);
  }
  modo->addLayout(toggle);
  modo->addWidget(ccTexto(
      e_.modoConferenciaPadrao == QLatin1String("CEGA")
          ? QStringLiteral(
                "No modo Cego, o conferente não enxerga a quantidade da nota fiscal, evitando viés de contagem.")
          : QStringLiteral(
                "No modo Assistido, as quantidades faturadas e barras de progresso ficam visíveis em tempo real."),
      QStringLiteral("color:#64748B; font-size:12px;")));
  linhaModo->addLayout(modo, 1);
  // The field keys here and below are a contract with ler(): a key it cannot find gives no error
  // there, but silently yields the fallback value.
  linhaModo->addWidget(campo("tolPreco", QStringLiteral("Tolerância Preço (%)"), QStringLiteral("0,0"),
                             ccUmDecimal(e_.toleranciaPrecoPct)),
                       1, Qt::AlignTop);
  linhaModo->addWidget(
      campo("tolQtd", QStringLiteral("Tolerância Qtd (%)"), QStringLiteral("0,0"), ccUmDecimal(e_.toleranciaQtdPct)), 1,
      Qt::AlignTop);
  rv->addLayout(linhaModo);
  rv->addWidget(interruptor(
      e_.biparMultiplicadorHabilitado,
      [self](bool v) {
        if (self) self->e_.biparMultiplicadorHabilitado = v;
      },
      QStringLiteral("Bipagem com Multiplicador (Sintaxe Qtd*Código)"),
      QStringLiteral(
          "Permite digitar ou bipar multiplicadores no leitor de código de barras (Ex: \"12*7891234567895\" para "
          "somar 12 unidades).")));
  secoes << new AppFormSection(
      QStringLiteral("RECEBIMENTO, CONFERÊNCIA FÍSICA E VINCULAÇÃO COM PEDIDOS (NF-e)"), rc,
      QStringLiteral("Defina as diretrizes de entrada no almoxarifado e a regra de cruzamento entre a "
                     "nota fiscal e os pedidos de compra"));

  auto* metas = new QWidget;
  auto* mh = new QHBoxLayout(metas);
  mh->setContentsMargins(0, 0, 0, 0);
  // These four are whole numbers of days. The last argument seeds the field from the record, while
  // the hint repeats the fallback ler() applies to text it cannot read as an integer.
  mh->addWidget(campo("cobertura", QStringLiteral("Cobertura Alvo (Dias)"), QStringLiteral("30"),
                      QString::number(e_.coberturaDiasPadrao)));
  mh->addWidget(campo("prazo", QStringLiteral("Prazo Entrega (Dias)"), QStringLiteral("3"),
                      QString::number(e_.prazoEntregaPadraoDias)));
  mh->addWidget(campo("seguranca", QStringLiteral("Estoque Segurança (Dias)"), QStringLiteral("3"),
                      QString::number(e_.estoqueSegurancaDiasPadrao)));
  mh->addWidget(campo("analise", QStringLiteral("Histórico Vendas (Dias)"), QStringLiteral("90"),
                      QString::number(e_.periodoAnaliseVendasDias)));
  secoes << new AppFormSection(
      QStringLiteral("METAS DE COBERTURA E PRAZOS PADRÃO (DIAS)"), metas,
      QStringLiteral("Valores utilizados pelo algoritmo quando o produto ou fornecedor não tiver prazo "
                     "específico definido"));

  auto* pesos = new QWidget;
  auto* pv = new QVBoxLayout(pesos);
  pv->setContentsMargins(0, 0, 0, 0);
  // Edits a weight between 0 and 1 in steps of 5%. The set function receives the fraction, not the
  // slider position, and the label follows without a rebuild.
  auto slider = [self](const QString& rot, double valor, const QString& cor, const char* nome,
                       std::function<void(double)> set) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(ccTexto(rot), 1);
    auto* pct = ccTexto(QStringLiteral("%1%").arg(std::llround(valor * 100)),
                        QStringLiteral("font-weight:700; color:%1;").arg(cor));
    h->addWidget(pct);
    v->addLayout(h);
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QLatin1String(nome));
    s->setRange(0, 20);
    // Twenty positions cover 0 to 100%, so 0.35 lands on 7. A weight between steps is rounded for
    // the handle only: 0.33 gives position 7 while the label reads 33%. The signal is connected
    // afterwards, so this call does not write the rounded value to the record.
    s->setValue(static_cast<int>(std::lround(valor * 20)));
    s->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal{background:%1;}").arg(cor));
    QPointer<QLabel> p(pct);
    QObject::connect(s, &QSlider::valueChanged, w, [set, p](int x) {
      // The divisor is a double on purpose, since integer division would give 0 for every position
      // below 20. Position 7 gives 0.35 and the label "35%".
      const double d = x / 20.0;
      set(d);
      if (p) p->setText(QStringLiteral("%1%").arg(std::llround(d * 100)));
    });
    v->addWidget(s);
    Q_UNUSED(self);
    return w;
  };
  pv->addWidget(slider(QStringLiteral("Peso dos últimos 7 dias (Tendência e Sazonalidade Recente)"), e_.pesoVenda7d,
                       AppColors::primary().name(), "peso7d", [self](double d) {
                         if (self) self->e_.pesoVenda7d = d;
                       }));
  pv->addWidget(slider(QStringLiteral("Peso dos últimos 30 dias (Comportamento Mensal)"), e_.pesoVenda30d,
                       QStringLiteral("#0E3893"), "peso30d", [self](double d) {
                         if (self) self->e_.pesoVenda30d = d;
                       }));
  pv->addWidget(slider(QStringLiteral("Peso dos últimos 90 dias (Consolidação Histórica)"), e_.pesoVenda90d,
                       QStringLiteral("#64748B"), "peso90d", [self](double d) {
                         if (self) self->e_.pesoVenda90d = d;
                       }));
  secoes << new AppFormSection(
      QStringLiteral("PESOS DA MÉDIA PONDERADA DE VENDAS"), pesos,
      QStringLiteral("Equilibra a sensibilidade a tendências com a estabilidade a longo prazo (Soma = 100%)"));

  auto* regras = new QWidget;
  auto* gv = new QVBoxLayout(regras);
  gv->setContentsMargins(0, 0, 0, 0);
  // These three switches write straight into e_, which ler() copies, so they need no key in
  // campos_ and keep their values across rebuilds.
  gv->addWidget(interruptor(
      e_.considerarPedidosAbertos,
      [self](bool v) {
        if (self) self->e_.considerarPedidosAbertos = v;
      },
      QStringLiteral("Considerar Pedidos de Compra em Aberto"),
      QStringLiteral(
          "Abate a quantidade que já está em trânsito para não duplicar compras de mercadorias a caminho.")));
  gv->addWidget(interruptor(
      e_.considerarDevolucoes,
      [self](bool v) {
        if (self) self->e_.considerarDevolucoes = v;
      },
      QStringLiteral("Considerar Devoluções e Estornos de Vendas"),
      QStringLiteral("Subtrai as mercadorias devolvidas das vendas brutas para calcular a demanda real do período.")));
  gv->addWidget(interruptor(
      e_.bloquearPedidosExcesso,
      [self](bool v) {
        if (self) self->e_.bloquearPedidosExcesso = v;
      },
      QStringLiteral("Bloquear Sugestão de Compra para Produtos em Excesso"),
      QStringLiteral(
          "Produtos com cobertura superior a 150% do alvo recebem quantidade sugerida zero automaticamente.")));
  secoes << new AppFormSection(QStringLiteral("REGRAS DE DECISÃO DO ALGORITMO"), regras,
                               QStringLiteral("Filtros e limites usados ao gerar sugestões de compra"));

  auto* cond = new QWidget;
  auto* cdv = new QVBoxLayout(cond);
  cdv->setContentsMargins(0, 0, 0, 0);
  cdv->addWidget(ccTexto(
      QStringLiteral("Estas condições aparecem como atalhos de seleção rápida na emissão de novos pedidos de compra:"),
      QStringLiteral("color:#64748B;")));
  auto* chips = new QHBoxLayout;
  for (const QString& c : condicoes_) {
    auto* l =
        ccTexto(QStringLiteral("📅 ") + c,
                QStringLiteral("background:#F1F5F9; border:1px solid #E2E8F0; border-radius:12px; padding:3px 10px;"));
    l->setObjectName(QStringLiteral("chipCondicao"));
    // Wrapping is turned off again so that a term stays on one line in the row of chips.
    l->setWordWrap(false);
    chips->addWidget(l);
  }
  auto* adicionar = AppButton::ghost(QStringLiteral("add"), QStringLiteral("Adicionar / Editar"), [self] {
    if (self) self->gerenciarCondicoes();
  });
  chips->addWidget(adicionar);
  chips->addStretch(1);
  cdv->addLayout(chips);
  auto* gerenciar = AppButton::secondary(QStringLiteral("Gerenciar / Nova Condição"), [self] {
    if (self) self->gerenciarCondicoes();
  });
  secoes << new AppFormSection(QStringLiteral("CONDIÇÕES DE PAGAMENTO PRÉ-DEFINIDAS"), cond,
                               QStringLiteral("Prazos de vencimento sugeridos na emissão de pedidos de compra"), true,
                               gerenciar);

  auto* rodape = new QWidget;
  auto* rh = new QHBoxLayout(rodape);
  rh->addStretch(1);
  auto* salvarBtn = AppButton::primary(QStringLiteral("Salvar Parâmetros"), [self] {
    if (self) self->salvar();
  });
  salvarBtn->setObjectName(QStringLiteral("botaoSalvarParametros"));
  salvarBtn->setIconName(QStringLiteral("check"));
  salvarBtn->setShortcutLabel(QStringLiteral("Ctrl+S"));
  salvarBtn->setLoading(salvando_);
  rh->addWidget(salvarBtn);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape;
  p.width = AppFormWidth::standard;
  // The page gets the same handler as the button, so both ways of saving pass the same checks and
  // the same guard against re-entry.
  p.onSave = [self] {
    if (self) self->salvar();
  };
  auto* pagina = new AppFormPage(p, this);
  pagina_ = pagina;
  raiz_->addWidget(pagina);
}

// Starts from a copy of e_, which brings along the policy, mode, switches and weights, then
// overwrites what the text fields hold. It changes nothing on the screen, so it can be called
// without saving.
CompraConfiguracoesScreen::Leitura CompraConfiguracoesScreen::ler() const {
  Leitura l;
  CompraConfiguracaoModel r = e_;
  // The record always takes the one default id, whatever id the loaded one had.
  r.id = CompraConfiguracaoModel::kIdPadrao;
  // The fallback covers a missing field or text that is not an integer: "" for coverage gives 30.
  // A readable number is kept even when out of range, so "0" stays 0 and is refused below.
  auto inteiro = [this](const char* k, int reserva) {
    bool ok = false;
    const AppTextField* f = campos_.value(QLatin1String(k));
    const int v = f ? f->text().trimmed().toInt(&ok) : 0;
    return ok ? v : reserva;
  };
  auto decimal = [this](const char* k) {
    bool ok = false;
    const AppTextField* f = campos_.value(QLatin1String(k));
    const double v = f ? QString(f->text()).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok) : 0;
    return ok && std::isfinite(v) ? v : 0.0;
  };
  r.coberturaDiasPadrao = inteiro("cobertura", 30);
  r.prazoEntregaPadraoDias = inteiro("prazo", 3);
  r.estoqueSegurancaDiasPadrao = inteiro("seguranca", 3);
  r.periodoAnaliseVendasDias = inteiro("analise", 90);
  r.toleranciaPrecoPct = decimal("tolPreco");
  r.toleranciaQtdPct = decimal("tolQtd");
  r.atualizadoEm = QDateTime::currentDateTime();
  // negative days or tolerances mean nothing to the engine; a target or history of 0 days neither
  if (r.coberturaDiasPadrao < 1 || r.periodoAnaliseVendasDias < 1)
    l.erro = QStringLiteral("A cobertura alvo e o histórico de vendas devem ter ao menos 1 dia.");
  else if (r.prazoEntregaPadraoDias < 0 || r.estoqueSegurancaDiasPadrao < 0)
    l.erro = QStringLiteral("O prazo de entrega e o estoque de segurança não podem ser negativos.");
  else if (r.toleranciaPrecoPct < 0 || r.toleranciaQtdPct < 0)
    l.erro = QStringLiteral("As tolerâncias não podem ser negativas.");
  // The record is filled in even when it is refused, so callers must look at erro first. Only the
  // first broken rule is reported.
  l.registro = r;
  return l;
}

// Runs on the calling thread and ignores a call made while another save is in progress. Validation
// comes before the flag is set, so a refusal leaves nothing to reset.
void CompraConfiguracoesScreen::salvar() {
  if (salvando_) return;
  const Leitura l = ler();
  if (!l.erro.isEmpty()) {
    showBlurredPopup(this, l.erro, QStringLiteral("Valor Inválido"), PopupType::warning);
    return;
  }
  salvando_ = true;
  QPointer<CompraConfiguracoesScreen> self(this);
  try {
    const bool ok = deps_.compras && deps_.compras->salvarConfiguracao(l.registro);
    // The screen may be gone once the provider returns, so no member is touched before this check.
    if (!self) return;
    if (ok) {
      // Adopted only after the provider returns true; a refusal or an exception leaves the working
      // record and the typed text as they were.
      e_ = l.registro;
      showBlurredPopup(
          this,
          QStringLiteral("Os parâmetros de compras, conferência física e cruzamento com NF-e foram salvos com "
                         "sucesso."),
          QStringLiteral("Configurações Atualizadas"), PopupType::success);
    }
  } catch (const std::exception&) {
    if (self)
      showBlurredPopup(this, describeException(std::current_exception()), QStringLiteral("Erro ao Salvar"),
                       PopupType::error);
  }
  // Reached after success, a false result and a caught exception alike, so a failed save can be
  // tried again.
  if (self) salvando_ = false;
}
