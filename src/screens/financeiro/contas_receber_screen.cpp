#include "screens/financeiro/contas_receber_screen.h"

#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "screens/financeiro/baixa_titulo_dialog.h"
#include "screens/financeiro/cobranca_online_dialog.h"
#include "screens/financeiro/conta_receber_form_page.h"
#include "screens/financeiro/historico_baixas_dialog.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/policy/operation_policy_service.h"
#include "services/vendas/vendas_repositorio.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_search_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/origin/origin_reference_banner.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

AppDataColumn crsColuna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment a,
                        const QString& chave) {
  AppDataColumn c;
  c.label = rotulo;
  c.flex = flex;
  c.width = largura;
  c.align = a;
  c.key = chave;
  return c;
}

bool crsPreenchido(const std::optional<QString>& t) { return t && !t->isEmpty(); }

bool crsAberto(const ContaReceberModel& c) { return !c.isCancelado() && !c.isRecebido(); }

bool crsPassaStatus(const ContaReceberModel& c, const QString& s, const QDate& hoje) {
  const int n = static_cast<int>(hoje.daysTo(c.dataVencimento.toLocalTime().date()));
  const bool aberto = crsAberto(c);
  if (s == QLatin1String("PENDENTE")) return aberto;
  if (s == QLatin1String("HOJE")) return aberto && n == 0;
  if (s == QLatin1String("AMANHA")) return aberto && n == 1;
  if (s == QLatin1String("7_DIAS")) return aberto && n >= 0 && n <= 7;
  if (s == QLatin1String("30_DIAS")) return aberto && n >= 0 && n <= 30;
  if (s == QLatin1String("EM_ATRASO")) return c.isVencido();
  if (s == QLatin1String("A_VENCER")) return aberto && c.diasAteVencimento() >= 0;
  if (s == QLatin1String("RECEBIDO")) return c.isRecebido();
  if (s == QLatin1String("PARCIAL")) return c.isParcial();
  if (s == QLatin1String("CANCELADO")) return c.isCancelado();
  return true;
}

QString crsRef(const ContaReceberModel& c) {
  return crsPreenchido(c.vendaId) ? *c.vendaId : c.origemId.value_or(QString());
}

// The refusal for a sale's title, with the sale named by its origin banner (which opens it).
void crsAvisoVenda(QWidget* contexto, const QString& mensagem, const QString& vendaId, const QString& numero) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* t = new QLabel(mensagem);
  t->setWordWrap(true);
  t->setStyleSheet(QStringLiteral("color:#334155;"));
  v->addWidget(t);
  v->addWidget(new OriginReferenceBanner(EntityType::SALE, vendaId, QStringLiteral("Venda #") + numero));
  AppDialog::Options o;
  o.maxWidth = 560;
  auto* d = new AppDialog(contexto ? contexto->window() : nullptr, QStringLiteral("Origem Protegida"), conteudo, o);
  d->setObjectName(QStringLiteral("origemVendaDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
}

QString crsErro(const std::exception& e) {
  if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->mensagem();
  return QString::fromUtf8(e.what());
}

}  // namespace

ContasReceberScreen::ContasReceberScreen(TitulosTelaDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  pilha_ = AppListFormStack::fill(this);
  construirLista();
  if (deps_.financeiro) ligar();
}

ContasReceberScreen::~ContasReceberScreen() = default;

ContaReceberFormPage* ContasReceberScreen::formulario() const { return form_.data(); }

void ContasReceberScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!ligado_) ligar();
}

void ContasReceberScreen::ligar() {
  ligado_ = true;
  deps_.resolver(this);
  if (!deps_.financeiro) return;
  connect(deps_.financeiro, &AppStateHolder::changed, this, &ContasReceberScreen::atualizar);
  QPointer<FinanceiroProvider> f = deps_.financeiro;
  QTimer::singleShot(0, this, [f] {
    if (f) f->carregarContasReceber();
  });
  atualizar();
}

void ContasReceberScreen::construirLista() {
  QPointer<ContasReceberScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Contas a Receber");
  h.subtitle = QStringLiteral("Financeiro > Contas a Receber");
  h.onPrint = [self] {
    if (self) self->exportar();
  };
  h.onExport = h.onPrint;
  h.onNew = [self] {
    if (self) self->abrirFormulario();
  };
  h.newLabel = QStringLiteral("Novo Título");

  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);

  filtroStatus_ = new AppFilterDropdown({QStringLiteral("TODOS"),
                                         {{QStringLiteral("TODOS"), QStringLiteral("Status: Todos")},
                                          {QStringLiteral("PENDENTE"), QStringLiteral("Status: Pendentes")},
                                          {QStringLiteral("HOJE"), QStringLiteral("Vencem Hoje")},
                                          {QStringLiteral("AMANHA"), QStringLiteral("Vencem Amanhã")},
                                          {QStringLiteral("7_DIAS"), QStringLiteral("Próximos 7 Dias")},
                                          {QStringLiteral("30_DIAS"), QStringLiteral("Próximos 30 Dias")},
                                          {QStringLiteral("EM_ATRASO"), QStringLiteral("Em Atraso / Vencidos")},
                                          {QStringLiteral("A_VENCER"), QStringLiteral("A Vencer (em aberto)")},
                                          {QStringLiteral("RECEBIDO"), QStringLiteral("Quitados / Recebidos")},
                                          {QStringLiteral("PARCIAL"), QStringLiteral("Recebidos Parcialmente")},
                                          {QStringLiteral("CANCELADO"), QStringLiteral("Cancelados")}},
                                         [self](const QVariant& v) {
                                           if (self)
                                             self->setStatus(v.isValid() ? v.toString() : QStringLiteral("TODOS"));
                                         },
                                         QStringLiteral("Status: Todos")});
  campoInicio_ = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (self) self->setDatas(d, self->fim_);
      },
      QStringLiteral("Venc. inicial"));
  campoFim_ = new CustomDateField(
      std::nullopt,
      [self](std::optional<QDateTime> d) {
        if (self) self->setDatas(self->inicio_, d);
      },
      QStringLiteral("Venc. final"));
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar lançamento por descrição, documento ou cliente...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (self) self->limparFiltros();
  };
  b.filters = new AppFilterRow({filtroStatus_, campoInicio_, campoFim_}, 600);
  barra_ = new ListActionBar(b);

  AppDataTable::Options t;
  t.columns = {crsColuna(QStringLiteral("DOCUMENTO"), 1, 140.0, Qt::AlignLeft, QStringLiteral("doc")),
               crsColuna(QStringLiteral("DESCRIÇÃO DA RECEITA"), 4, {}, Qt::AlignLeft, QStringLiteral("desc")),
               crsColuna(QStringLiteral("CLIENTE / PAGADOR"), 3, {}, Qt::AlignLeft, QStringLiteral("cli")),
               crsColuna(QStringLiteral("VENCIMENTO"), 1, 110.0, Qt::AlignLeft, QStringLiteral("venc")),
               crsColuna(QStringLiteral("VALOR TOTAL"), 1, 110.0, Qt::AlignRight, QStringLiteral("valor")),
               crsColuna(QStringLiteral("RECEBIDO"), 1, 110.0, Qt::AlignRight, QStringLiteral("pago")),
               crsColuna(QStringLiteral("SALDO"), 1, 110.0, Qt::AlignRight, QStringLiteral("saldo")),
               crsColuna(QStringLiteral("STATUS"), 1, 110.0, Qt::AlignCenter, QStringLiteral("status"))};
  for (int i : {3, 5, 6, 7}) {
    const QString chave = t.columns[i].key + QStringLiteral("_cor");
    t.columns[i].color = [chave](const QVariantMap& r) { return r.value(chave).value<QColor>(); };
  }
  AppDataColumn acoes = crsColuna(QStringLiteral("AÇÕES"), 1, 200.0, Qt::AlignRight, {});
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    QList<AppRowAction> out;
    if (!self || i < 0 || i >= self->mostrados_.size()) return out;
    const ContaReceberModel c = self->mostrados_.at(i);
    QPointer<ContasReceberScreen> s = self;
    const bool online = crsPreenchido(c.cobrancaIdGateway);
    const QColor azul(0x25, 0x63, 0xEB);
    if (!crsAberto(c)) {
      if (online)
        out << AppRowAction{QStringLiteral("cloud"), QStringLiteral("Ver Detalhes da Cobrança Online"),
                            [s, c](int) {
                              if (s) s->abrirCobrancaOnline(c);
                            },
                            azul};
    } else {
      if (online) {
        out << AppRowAction{QStringLiteral("cloud_done"),
                            QStringLiteral("Cobrança Online Gerada (%1) - Ver Boleto / PIX / Link")
                                .arg(c.provedorCobranca.value_or(QStringLiteral("Gateway"))),
                            [s, c](int) {
                              if (s) s->abrirCobrancaOnline(c);
                            },
                            azul};
      } else {
        const QString modalidade =
            s->deps_.configuracao ? s->deps_.configuracao->cobrancaModalidadePadrao() : QStringLiteral("BOLETO");
        out << AppRowAction{QStringLiteral("bolt"), QStringLiteral("Gerar Cobrança Automática (%1)").arg(modalidade),
                            [s, c](int) {
                              if (s) s->emitirCobrancaAutomaticaRapida(c);
                            },
                            TitulosTela::kAmbar};
        out << AppRowAction{QStringLiteral("qr_code"), QStringLiteral("Cobrança Online Manual / Avançada"),
                            [s, c](int) {
                              if (s) s->abrirCobrancaOnline(c);
                            },
                            azul};
      }
      out << AppRowAction{QStringLiteral("check_circle"), QStringLiteral("Receber / Baixar Título"),
                          [s, c](int) {
                            if (s) BaixaTituloDialog::abrir(s, TituloEmBaixa::de(c), {s->deps_.financeiro, {}, {}});
                          },
                          TitulosTela::kVerde};
    }
    if (crsPreenchido(c.vendaId))
      out << AppRowAction{QStringLiteral("print"), QStringLiteral("Imprimir Comprovante Fiado"), [s, c](int) {
                            if (s) s->imprimirViaFiado(c);
                          }};
    out << AppRowAction{QStringLiteral("history"), QStringLiteral("Histórico de Baixas / Estornos"), [s, c](int) {
                          if (s) HistoricoBaixasDialog::abrir(s, TituloEmBaixa::de(c), {s->deps_.financeiro, {}});
                        }};
    if (c.isOrigemExterna())
      out << AppRowAction{QStringLiteral("lock"),
                          QStringLiteral("Origem Externa (Venda #%1) - Edição Bloqueada").arg(crsRef(c)),
                          [s, c](int) {
                            if (s)
                              s->avisarOrigem(c, QStringLiteral("Este título foi originado na Venda #%1 e não pode ser "
                                                                "editado no Contas a Receber.")
                                                     .arg(crsRef(c)));
                          },
                          TitulosTela::kAmbar};
    else
      out << AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar Título"),
                          [s, c](int) {
                            if (s) s->abrirFormulario(c);
                          },
                          azul};
    if (!c.isCancelado() && c.valorRecebidoCentavos.value_or(0) == 0 && !crsPreenchido(c.vendaId))
      out << AppRowAction{QStringLiteral("cancel"), QStringLiteral("Cancelar Título"),
                          [s, c](int) {
                            if (s) s->confirmarCancelamento(c);
                          },
                          TitulosTela::kVermelho};
    return out;
  };
  t.columns.append(acoes);
  t.emptyIcon = QStringLiteral("receipt_long");
  t.emptySubtitle = QStringLiteral("Clique em \"+ Novo Título\" para cadastrar uma conta a receber.");
  t.itemLabel = QStringLiteral("contas a receber");
  t.itemLabelSingular = QStringLiteral("conta a receber");
  t.itemFeminino = true;
  t.onLoadMore = [self] {
    if (self && self->deps_.financeiro) self->deps_.financeiro->carregarMaisContasReceber();
  };
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->mostrados_.size()) self->ativarLinha(self->mostrados_.at(i));
  };
  tabela_ = new AppDataTable(t);

  lista_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
  atualizar();
}

QList<ContaReceberModel> ContasReceberScreen::visiveis(const QDate& hoje) const {
  QList<ContaReceberModel> out;
  if (!deps_.financeiro) return out;
  const QString q = busca_.trimmed().toLower();
  for (const ContaReceberModel& c : deps_.financeiro->contasReceber()) {
    if (!crsPassaStatus(c, status_, hoje)) continue;
    if (!TitulosTela::dentroDasDatas(c.dataVencimento, inicio_, fim_)) continue;
    if (!q.isEmpty() && !c.descricao.toLower().contains(q) &&
        !c.clienteNome.value_or(QString()).toLower().contains(q) &&
        !c.documentoNumero.value_or(QString()).toLower().contains(q))
      continue;
    out << c;
  }
  return out;
}

void ContasReceberScreen::setBusca(const QString& texto) {
  busca_ = texto;
  atualizar();
}

void ContasReceberScreen::setStatus(const QString& status) {
  status_ = status;
  if (filtroStatus_) filtroStatus_->setValue(status);
  atualizar();
}

void ContasReceberScreen::setDatas(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim) {
  inicio_ = inicio;
  fim_ = fim;
  atualizar();
}

bool ContasReceberScreen::filtrosAtivos() const {
  return !busca_.isEmpty() || status_ != QLatin1String("TODOS") || inicio_ || fim_;
}

void ContasReceberScreen::limparFiltros() {
  if (barra_) barra_->searchField()->setText({});
  busca_.clear();
  inicio_.reset();
  fim_.reset();
  if (campoInicio_) campoInicio_->setValue(std::nullopt);
  if (campoFim_) campoFim_->setValue(std::nullopt);
  setStatus(QStringLiteral("TODOS"));
}

QStringList ContasReceberScreen::acoesDaLinha(const ContaReceberModel& c) const {
  QStringList out;
  for (int k = 0; k < mostrados_.size(); ++k)
    if (mostrados_.at(k).id == c.id)
      for (const AppRowAction& a : tabela_->model()->columns().last().actionsFor(k)) out << a.tooltip;
  return out;
}

QString ContasReceberScreen::documentoDaLinha(const ContaReceberModel& c) const {
  // the document number or the sale's (the record's id means nothing to the staff)
  const QString numero = c.documentoNumero.value_or(QString()).trimmed();
  if (crsPreenchido(c.vendaId)) return numero.isEmpty() ? QStringLiteral("Venda") : QStringLiteral("Venda #") + numero;
  return numero.isEmpty() ? QStringLiteral("Sem documento") : numero;
}

void ContasReceberScreen::atualizar() {
  if (!tabela_) return;
  mostrados_ = visiveis();
  QList<QVariantMap> linhas;
  for (const ContaReceberModel& c : mostrados_) {
    QString desc = c.descricao;
    if (crsPreenchido(c.cobrancaIdGateway))
      desc += QStringLiteral("  ☁ %1: %2")
                  .arg(c.provedorCobranca.value_or(QStringLiteral("ONLINE")),
                       c.cobrancaStatus.value_or(QStringLiteral("ATIVA")));
    if (c.planoConta && !c.planoConta->nome.isEmpty()) desc += QLatin1Char('\n') + c.planoConta->nome;
    const bool aberto = crsAberto(c);
    QString venc = DateFormatter::formatDate(c.dataVencimento);
    if (aberto) venc += QLatin1Char('\n') + TitulosTela::linhaDias(c.diasAteVencimento());
    const qint64 rec = c.valorRecebidoCentavos.value_or(0);
    linhas.append(
        {{QStringLiteral("doc"), documentoDaLinha(c)},
         {QStringLiteral("desc"), desc},
         {QStringLiteral("cli"),
          c.clienteNome && !c.clienteNome->isEmpty() ? *c.clienteNome : QStringLiteral("Consumidor Final")},
         {QStringLiteral("venc"), venc},
         {QStringLiteral("venc_cor"), QVariant::fromValue(c.isVencido() ? TitulosTela::kVermelho
                                                          : aberto ? TitulosTela::corDias(c.diasAteVencimento(), false)
                                                                   : QColor(0x0F, 0x17, 0x2A))},
         {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(c.valorCentavos)},
         {QStringLiteral("pago"), CurrencyFormatter::formatCentavos(rec)},
         {QStringLiteral("pago_cor"), QVariant::fromValue(rec == 0 ? TitulosTela::kCinzaClaro : TitulosTela::kVerde)},
         {QStringLiteral("saldo"), CurrencyFormatter::formatCentavos(c.saldoCentavos())},
         {QStringLiteral("saldo_cor"),
          QVariant::fromValue(c.saldoCentavos() == 0 ? TitulosTela::kVerde : TitulosTela::kVermelho)},
         {QStringLiteral("status"), c.statusDisplay()},
         {QStringLiteral("status_cor"),
          QVariant::fromValue(TitulosTela::corStatus(c.isCancelado(), c.isRecebido(), c.statusDisplay(), c.isParcial(),
                                                     c.isVencido()))}});
  }
  tabela_->setItems(linhas);
  AppListBars::showClearFilters(barra_, filtrosAtivos());
  if (auto* vazio = tabela_->findChild<EmptyState*>())
    vazio->setTexts(QStringLiteral("receipt_long"),
                    busca_.isEmpty() ? QStringLiteral("Nenhum título a receber cadastrado")
                                     : QStringLiteral("Nenhum resultado para a busca"),
                    QStringLiteral("Clique em \"+ Novo Título\" para cadastrar uma conta a receber."));
  FinanceiroProvider* f = deps_.financeiro;
  if (f) {
    tabela_->setLoading(f->isCarregando() && linhas.isEmpty());
    tabela_->setLoadingMore(f->isCarregandoMaisReceber());
    tabela_->setHasReachedEnd(f->todasContasReceberCarregadas());
    tabela_->setTotalCount(f->totalContasReceber() == 0 ? static_cast<int>(linhas.size()) : f->totalContasReceber());
  }
  AppListBars::clearSummary(resumo_);
  const QList<ContaReceberModel> todos = f ? f->contasReceber() : QList<ContaReceberModel>{};
  int recebidos = 0, vencidos = 0, abertos = 0;
  for (const ContaReceberModel& c : todos) {
    recebidos += c.isRecebido() ? 1 : 0;
    vencidos += c.isVencido() ? 1 : 0;
    abertos += crsAberto(c) ? 1 : 0;
  }
  resumo_->addWidget(new SummaryHeader(
      {{QStringLiteral("Total a Receber"),
        CurrencyFormatter::formatCentavos(f ? f->totalReceberPendenteCentavos() : 0),
        QStringLiteral("créditos em aberto"),
        {},
        {}},
       {QStringLiteral("Recebido no Mês"),
        CurrencyFormatter::formatCentavos(f ? f->totalReceberRecebidoMesCentavos() : 0),
        QString::number(recebidos) + QStringLiteral(" títulos quitados"),
        TitulosTela::kVerde,
        {}},
       {QStringLiteral("Em Atraso"),
        CurrencyFormatter::formatCentavos(f ? f->totalReceberVencidoCentavos() : 0),
        QString::number(vencidos) + QStringLiteral(" títulos vencidos"),
        TitulosTela::kVermelho,
        {}},
       {QStringLiteral("Títulos Abertos"), QString::number(abertos), QStringLiteral("títulos pendentes"), {}, {}}},
      QStringLiteral("TOTALIZADORES")));
}

QString ContasReceberScreen::vendaDe(const ContaReceberModel& c) const {
  if (crsPreenchido(c.vendaId)) return *c.vendaId;
  // the stored row decides, not the copy this list holds
  const OperationPolicyDecision d =
      OperationPolicyService::instance().evaluate(c.id, EntityType::RECEIVABLE, OriginContext::CUSTOMER_DETAILS);
  if (d.originEntityType == EntityType::SALE && d.originEntityId) return *d.originEntityId;
  return {};
}

void ContasReceberScreen::avisarOrigem(const ContaReceberModel& c, const QString& mensagem) {
  if (crsPreenchido(c.vendaId)) {
    const QString numero = c.documentoNumero && !c.documentoNumero->isEmpty() ? *c.documentoNumero : c.vendaId->left(6);
    crsAvisoVenda(this, mensagem, *c.vendaId, numero);
    return;
  }
  TitulosTela::avisoOrigemProtegida(this, mensagem);
}

void ContasReceberScreen::ativarLinha(const ContaReceberModel& c) {
  if (c.isOrigemExterna()) {
    avisarOrigem(c,
                 QStringLiteral("Este título foi originado na Venda #%1 e não pode ser alterado no Contas a Receber.")
                     .arg(crsRef(c)));
    return;
  }
  abrirFormulario(c);
}

void ContasReceberScreen::abrirFormulario(const std::optional<ContaReceberModel>& conta) {
  const bool novo = !conta;
  if (!deps_.verificar(this, novo ? QStringLiteral("incluir") : QStringLiteral("editar"),
                       novo ? QStringLiteral("cadastrar contas a receber") : QStringLiteral("editar contas a receber")))
    return;
  if (conta) {
    const QString venda = vendaDe(*conta);
    if (conta->isOrigemExterna() || !venda.isEmpty()) {
      TitulosTela::avisoOrigemProtegida(
          this, QStringLiteral("Este título foi originado na Venda #%1 e não pode ser alterado no Contas a Receber. "
                               "Qualquer alteração deve ser realizada no módulo de Vendas/PDV.")
                    .arg(venda.isEmpty() ? crsRef(*conta) : venda));
      return;
    }
  }
  if (form_) fecharFormulario();
  QPointer<ContasReceberScreen> self(this);
  // the close runs after the form's own call returns, and only for that form
  auto alvo = std::make_shared<QPointer<ContaReceberFormPage>>();
  form_ = new ContaReceberFormPage(conta, deps_, [self, alvo] {
    if (self)
      QTimer::singleShot(0, self, [self, alvo] {
        if (self && *alvo && self->form_ == *alvo) self->fecharFormulario();
      });
  });
  *alvo = form_;
  AppListFormStack::open(pilha_, form_, novo ? QStringLiteral("novo") : conta->id);
}

void ContasReceberScreen::fecharFormulario() {
  if (!AppListFormStack::closeForm(pilha_, lista_, form_)) return;
  atualizar();
}

void ContasReceberScreen::confirmarCancelamento(const ContaReceberModel& c) {
  if (c.valorRecebidoCentavos.value_or(0) >= 1) {
    TitulosTela::aviso(this, QStringLiteral("Cancelamento Bloqueado"),
                       QStringLiteral("Este título possui recebimentos válidos registrados. É necessário estornar as "
                                      "baixas antes de cancelá-lo."));
    return;
  }
  const QString venda = vendaDe(c);
  if (!venda.isEmpty()) {
    TitulosTela::avisoOrigemProtegida(this,
                                      QStringLiteral("Este título foi originado na Venda #%1. O cancelamento deve "
                                                     "ser realizado diretamente no fluxo da venda de origem.")
                                          .arg(venda));
    return;
  }
  QPointer<ContasReceberScreen> self(this);
  const QString id = c.id;
  TitulosTela::perguntarCancelamento(
      this, QStringLiteral("Cancelar Título a Receber"),
      QStringLiteral("Tem certeza que deseja cancelar o título \"%1\"?").arg(c.descricao),
      QStringLiteral("Cancelar Título"), [self, id](const QString& motivo) {
        if (!self || !self->deps_.financeiro) return;
        if (!self->deps_.financeiro->cancelarContaReceber(id, motivo) || !self) return;
        for (const ContaReceberModel& x : self->deps_.financeiro->contasReceber())
          if (x.id == id && x.isCancelado()) {
            self->atualizar();
            showBlurredPopup(self, QStringLiteral("O título a receber foi cancelado com sucesso."),
                             QStringLiteral("Título Cancelado"), PopupType::success);
            return;
          }
        self->atualizar();
      });
}

void ContasReceberScreen::abrirCobrancaOnline(const ContaReceberModel& c) {
  QPointer<FinanceiroProvider> f = deps_.financeiro;
  ModalCobrancaOnlineDialog::show(
      this, c,
      [f] {
        if (f) f->carregarContasReceber();
      },
      &deps_.hub());
}

void ContasReceberScreen::emitirCobrancaAutomaticaRapida(const ContaReceberModel& c) {
  const QString forma = c.formaPagamentoNome.value_or(QString());
  const QString fu = forma.toUpper();
  if (!forma.isEmpty() && !fu.contains(QLatin1String("BOLETO")) && !fu.contains(QLatin1String("PIX"))) {
    QPointer<ContasReceberScreen> self(this);
    AppConfirmDialog::show(
        this, QStringLiteral("Confirmar Modalidade de Cobrança"),
        QStringLiteral("Este título foi registrado com a forma de pagamento \"%1\".\n\nDeseja abrir as opções para "
                       "selecionar e emitir um Boleto Bancário ou PIX no gateway?")
            .arg(forma),
        QStringLiteral("Selecionar Cobrança Online"), [self, c](bool sim) {
          if (self && sim) self->abrirCobrancaOnline(c);
        });
    return;
  }
  const QString modalidade =
      fu.contains(QLatin1String("PIX"))
          ? QStringLiteral("PIX")
          : (deps_.configuracao ? deps_.configuracao->cobrancaModalidadePadrao() : QStringLiteral("BOLETO"));
  QPointer<ContasReceberScreen> self(this);
  try {
    const std::optional<CobrancaTransacaoModel> t = deps_.hub().emitirCobrancaAutomatica(c, modalidade);
    if (!self || !t) return;
    if (deps_.financeiro) deps_.financeiro->carregarContasReceber();
    if (self) ModalSucessoCobrancaDialog::exibir(self, c, *t);
  } catch (const std::exception& e) {
    if (!self) return;
    BlurredPopupOptions o;
    o.autoClose = false;
    showBlurredPopup(self, QStringLiteral("Não foi possível emitir a cobrança online: ") + crsErro(e),
                     QStringLiteral("Falha na Emissão"), PopupType::error, o);
  }
}

void ContasReceberScreen::imprimirViaFiado(const ContaReceberModel& c) {
  if (!crsPreenchido(c.vendaId)) {
    TitulosTela::aviso(this, QStringLiteral("Venda Não Vinculada"),
                       QStringLiteral("Este título financeiro não possui vínculo direto com uma venda do PDV."));
    return;
  }
  std::optional<VendaModel> venda;
  try {
    venda = deps_.carregarVenda ? deps_.carregarVenda(*c.vendaId) : novoVendaRepository().getById(*c.vendaId);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[_ContasReceberScreenState] Erro ao carregar venda para impressão: ") + crsErro(e));
  }
  if (!venda) {
    BlurredPopupOptions o;
    o.autoClose = false;
    showBlurredPopup(this, QStringLiteral("Não foi possível carregar os dados da venda vinculada a este título."),
                     QStringLiteral("Venda Não Encontrada"), PopupType::error, o);
    return;
  }
  ModalImpressaoExportacao::abrirParaComprovanteFiado(this, venda->itens, venda->pagamentos, *venda);
}

ExportService::Listagem ContasReceberScreen::listagem() const {
  ExportService::Listagem l;
  l.nomeArquivo = QStringLiteral("contas_receber");
  l.titulo = QStringLiteral("Relatório de Contas a Receber");
  l.colunas = {QStringLiteral("ID / Documento"), QStringLiteral("Descrição"),   QStringLiteral("Cliente"),
               QStringLiteral("Vencimento"),     QStringLiteral("Valor Total"), QStringLiteral("Valor Recebido"),
               QStringLiteral("Saldo"),          QStringLiteral("Status")};
  qint64 aReceber = 0, recebido = 0;
  for (const ContaReceberModel& c : visiveis()) {
    l.linhas << QStringList{
        c.id.left(6) + QStringLiteral(" (") + c.documentoNumero.value_or(QStringLiteral("-")) + QLatin1Char(')'),
        c.descricao,
        c.clienteNome.value_or(QStringLiteral("-")),
        DateFormatter::formatDate(c.dataVencimento),
        CurrencyFormatter::formatCentavos(c.valorCentavos),
        CurrencyFormatter::formatCentavos(c.valorRecebidoCentavos.value_or(0)),
        CurrencyFormatter::formatCentavos(c.saldoCentavos()),
        c.statusDisplay()};
    if (crsAberto(c)) aReceber += c.saldoCentavos() == 0 ? c.valorCentavos : c.saldoCentavos();
    if (c.isRecebido()) recebido += c.valorRecebidoCentavos ? *c.valorRecebidoCentavos : c.valorCentavos;
  }
  l.totais = {{QStringLiteral("Total de Títulos"), QString::number(l.linhas.size())},
              {QStringLiteral("Total a Receber"), CurrencyFormatter::formatCentavos(aReceber)},
              {QStringLiteral("Total Recebido"), CurrencyFormatter::formatCentavos(recebido)}};
  return l;
}

void ContasReceberScreen::exportar() {
  const ExportService::Listagem l = listagem();
  if (deps_.exportar)
    deps_.exportar(this, l);
  else
    ExportService::exportarListagem(this, l);
}
