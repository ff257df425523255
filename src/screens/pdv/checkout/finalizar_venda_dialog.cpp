/*
 * Builds and repaints the dialog in which the operator splits a sale's total over payment methods
 * and then concludes it. The constructor loads the sale amounts, customer and initial method into
 * `estado_`, creates the widgets once and then calls `atualizar`, which paints everything from
 * that state. A stack holds two pages, entry and processing, and `processando_` decides which one
 * shows. Code that changes the state should call `atualizar`, or one of the narrower refreshes,
 * rather than set labels itself. The rows of methods, payments, credit and totals are thrown away
 * and rebuilt on refresh, so no pointer to them may be kept.
 */
#include "screens/pdv/checkout/finalizar_venda_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_toast.h"
#include "providers/caixa_provider.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/forma_pagamento_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "screens/caixa/caixa_ui_kit.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/pdv/checkout/checkout_dialogos.h"
#include "services/sound/pdv_sound_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

using namespace CaixaUi;

const QColor kPrimariaCheckout(0x25, 0x63, 0xEB);

QString moedaCheckout(qint64 c) { return CurrencyFormatter::formatCentavos(c); }

QFrame* divisorVertical() {
  auto* f = new QFrame;
  f->setFixedWidth(1);
  f->setStyleSheet(QStringLiteral("background:#E2E8F0;border:none;"));
  return f;
}

// Empties a layout completely, nested layouts included, so that it can be filled again. The
// widgets are only scheduled for deletion: until control returns to the event loop they are hidden
// but still children of their parent, so a child search can still find old rows.
void limparLayoutCheckout(QLayout* l) {
  while (QLayoutItem* it = l->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();  // a row may be running the click that removes it
      w->deleteLater();
    }
    // A nested layout is its own layout item, so it is emptied first and then freed by the
    // `delete` below. Deleting it while full would leave its widgets alive and visible on the
    // parent, because a layout does not own widgets.
    if (QLayout* sub = it->layout()) limparLayoutCheckout(sub);
    delete it;
  }
}

// The first match wins, so the order of the tests is part of the result. "Fiado / Crédito Loja"
// contains "CRÉDITO" and would be described as a card if the store credit tests did not come
// before the credit card one. A method matches by a word in its name or by its type, both compared
// in upper case.
QString descricaoFormaCheckout(const FormaPagamentoModel& f) {
  const QString n = f.nome.toUpper();
  const QString t = f.tipo.toUpper();
  // Looks for any of the words in the name. The search does not ignore accents, so accented and
  // plain spellings are both listed by the callers, and the literals are read as UTF-8 for the
  // accented ones to match.
  auto tem = [&](std::initializer_list<const char*> ps) {
    for (const char* p : ps)
      if (n.contains(QString::fromUtf8(p))) return true;
    return false;
  };
  if (tem({"DINHEIRO"}) || t == QStringLiteral("DINHEIRO")) return QStringLiteral("Pagamento em espécie.");
  if (tem({"PIX"}) || t == QStringLiteral("PIX")) return QStringLiteral("Pagamento instantâneo via QR Code.");
  if (tem({"DÉBITO", "DEBITO"}) || t == QStringLiteral("DEBITO")) return QStringLiteral("Cartão de débito à vista.");
  // the store's own credit ("Fiado / Crédito Loja") is no card, whatever word its name shares with one
  if (n.contains(QStringLiteral("FIADO")) && n.contains(QStringLiteral("PRAZO")))
    return QStringLiteral("Venda a prazo agendada.");
  if (CheckoutEstado::isFormaCreditoLoja(f)) return QStringLiteral("Crédito em conta do cliente.");
  if (tem({"CRÉDITO", "CREDITO"}) || t == QStringLiteral("CREDITO")) return QStringLiteral("Cartão de crédito.");
  if (tem({"VALE", "ALIMENTA", "REFEI"}) || t == QStringLiteral("VOUCHER"))
    return QStringLiteral("Vale refeição / alimentação.");
  return QStringLiteral("Outras formas de pagamento.");
}

QString percentualCheckout(double p) { return MaskUtils::formatarQuantidade(p, 1, true); }

QLabel* chipCheckout(const QString& t, const QString& cor, const QString& fundo) {
  auto* l = new QLabel(t);
  l->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:6px;padding:1px 6px;font-size:11px;"
                                  "font-weight:700;")
                       .arg(cor, fundo));
  return l;
}

}  // namespace

FinalizarVendaDialog* FinalizarVendaDialog::abrir(QWidget* contexto, CheckoutContexto ctx, const QString& clienteTexto,
                                                  const std::optional<ClienteModel>& cliente,
                                                  std::function<void(const ResultadoCheckout&)> aoFechar) {
  auto* d = new FinalizarVendaDialog(contexto, std::move(ctx), clienteTexto, cliente, std::move(aoFechar));
  d->openOver();
  // The focus is set on the next turn of the event loop, after the dialog has been opened. With
  // `d` as the timer's context, the call is dropped if the dialog is deleted first.
  QTimer::singleShot(0, d, [d] { d->focarValor(); });
  return d;
}

// The order of the steps matters. The sale amounts are read before a value is suggested from them,
// the grid is computed before the initial method is picked from it, and `montar` runs before
// anything is written to the observation or value fields, which do not exist until then.
FinalizarVendaDialog::FinalizarVendaDialog(QWidget* context, CheckoutContexto ctx, const QString& clienteTexto,
                                           const std::optional<ClienteModel>& cliente,
                                           std::function<void(const ResultadoCheckout&)> aoFechar)
    : AppOverlayDialog(context, 0.55, false), ctx_(std::move(ctx)), aoFechar_(std::move(aoFechar)) {
  estado_.clienteTexto = clienteTexto.trimmed();
  if (ctx_.venda) estado_.venda = ctx_.venda->valoresVenda();
  cpfNota_ = ctx_.venda ? ctx_.venda->cpfAvulso() : std::nullopt;
  estado_.cliente = cliente;
  // When only a text was given, it is matched against the customers already loaded, ignoring case
  // and outer spaces: " maria silva" finds "Maria Silva". The match is on the whole name, and the
  // first one in the list is taken. Without a match the text alone is kept and shown.
  if (!cliente && !estado_.clienteTexto.isEmpty() && ctx_.clientes) {
    const QString alvo = estado_.clienteTexto.toLower();
    for (const ClienteModel& c : ctx_.clientes->clientesCarregados())
      if (c.nome.trimmed().toLower() == alvo) {
        estado_.cliente = c;
        break;
      }
  }
  if (ctx_.formas) ctx_.formas->garantirCarregadas();
  recalcularGrade();
  estado_.formaSelecionada = CheckoutEstado::formaInicial(formasGrid_);
  montar();
  if (!estado_.clienteTexto.isEmpty() && !estado_.clienteEhConsumidorPadrao())
    observacao_->setText(QStringLiteral("Cliente: %1").arg(estado_.clienteTexto));
  // The default customer has no credit to look up, so the query is made only for another one.
  if (estado_.cliente && !estado_.cliente->isPadrao) carregarCreditoCliente(estado_.cliente->id);
  atualizarInputParaForma();
  // The hook in the context, when set, replaces the lookup in the repositories. If there is no
  // main company, or a lookup throws, `emitirNfce_` keeps the value it had. It decides the texts
  // and the step display of the processing page.
  try {
    if (ctx_.emitirNfce) {
      emitirNfce_ = ctx_.emitirNfce();
    } else if (auto empresa = EmpresaRepository().getEmpresaPrincipal()) {
      emitirNfce_ = FiscalConfigRepository().obterOuCriarPadrao(empresa->id).emitirNfce;
    }
  } catch (const std::exception&) {
    // unknown settings: the sale still concludes; the card says NFC-e
  }
  // Covers payment methods that load or change after the dialog is open. An initial method is
  // chosen only when none is selected, so a later change does not overwrite the amount the
  // operator is typing. `fechado_` is tested because the signal can still arrive between closing
  // and destruction.
  if (ctx_.formas)
    connect(ctx_.formas.data(), &AppStateHolder::changed, this, [this] {
      if (fechado_) return;
      recalcularGrade();
      if (!estado_.formaSelecionada && !formasGrid_.isEmpty()) {
        estado_.formaSelecionada = CheckoutEstado::formaInicial(formasGrid_);
        atualizarInputParaForma();
      }
      atualizar();
    });
  atualizar();
  inscreverAcompanhamento();
}

FinalizarVendaDialog::~FinalizarVendaDialog() = default;

// The grid and the shortcuts are always recomputed together, since the shortcuts are mapped from
// the sorted grid. Updating one alone would leave keys and rows out of step.
void FinalizarVendaDialog::recalcularGrade() {
  formasGrid_ =
      CheckoutEstado::ordenarFormasParaGrid(ctx_.formas ? ctx_.formas->formasVenda() : QList<FormaPagamentoModel>());
  atalhos_ = CheckoutShortcuts::mapearAtalhos(formasGrid_);
}

// The hook replaces the sound service instead of adding to it, so a caller that sets it decides
// alone what is heard.
void FinalizarVendaDialog::som(const QString& e) const {
  if (ctx_.tocarSom)
    ctx_.tocarSom(e);
  else
    PdvSoundService::instance().tocarEvento(e);
}

void FinalizarVendaDialog::definirMensagem(const std::optional<QString>& m) {
  // The message is stored before the banner is tested, so one set before the widgets exist is not
  // lost: `atualizar` passes the stored value through here again. An empty optional hides the
  // banner.
  mensagemErro_ = m;
  if (!erroBanner_) return;
  erroBanner_->setVisible(m.has_value());
  erroTexto_->setText(m.value_or(QString()));
}

void FinalizarVendaDialog::focarValor() {
  // Does nothing once the dialog is closed or while the sale is being processed. Selecting the
  // whole text lets the first key typed replace the suggested amount.
  if (fechado_ || processando_ || !valor_) return;
  valor_->input()->setFocus();
  valor_->input()->selectAll();
}

void FinalizarVendaDialog::atualizarInputParaForma() {
  // Overwrites the value field with the amount suggested for the selected method, so it suits a
  // change of method and not an ordinary refresh, which would discard what is being typed. It
  // leaves the field alone when no method is selected.
  if (!valor_ || !estado_.formaSelecionada) return;
  valor_->setText(
      CurrencyFormatter::formatCentavos(estado_.calcularValorSugeridoParaForma(*estado_.formaSelecionada), false)
          .trimmed());
}

// ---- layout ----

void FinalizarVendaDialog::montar() {
  const QSize tela = screen() ? screen()->availableSize() : QSize(1280, 800);
  // Either dimension being short is enough for the tighter margins: an available area of 1366 x
  // 700 is compact, one of 1366 x 728 is not. Without a screen the assumed 1280 x 800 gives the
  // normal layout.
  const bool compacto = tela.width() < 960 || tela.height() < 720;
  setCardMaxWidth(1120);
  card()->setStyleSheet(
      QStringLiteral("QWidget#appDialogCard{background:white;border-radius:16px;border:1px solid "
                     "#E2E8F0;}"));
  auto* raiz = new QVBoxLayout(card());
  raiz->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget;
  raiz->addWidget(pilha_);

  auto* pagina = new QWidget;
  auto* v = new QVBoxLayout(pagina);
  const int m = compacto ? 14 : 22;
  // The vertical margins are 4 pixels smaller than the side ones: 14 gives 10 in compact mode, 22
  // gives 18 otherwise.
  v->setContentsMargins(m, m - 4, m, m - 4);
  v->setSpacing(compacto ? 8 : 12);
  v->addWidget(montarCabecalho());
  v->addWidget(montarResumo());
  auto* colunas = new QHBoxLayout;
  colunas->setSpacing(16);
  // The stretch factors 7, 9 and 7 give the middle column the largest share of the width. Top
  // alignment stops a short column from being stretched to the height of its neighbours.
  colunas->addWidget(montarColuna1(), 7, Qt::AlignTop);
  colunas->addWidget(montarColuna2(), 9, Qt::AlignTop);
  colunas->addWidget(montarColuna3(), 7, Qt::AlignTop);
  v->addLayout(colunas);
  erroBanner_ = caixaBorda(QStringLiteral("#FEF2F2"), QStringLiteral("#FECACA"));
  auto* eb = new QHBoxLayout(erroBanner_);
  eb->setContentsMargins(12, 8, 12, 8);
  eb->addWidget(icone(QStringLiteral("error"), 18, kCxVermelho));
  erroTexto_ = texto(QString(), 13, true, kCxVermelho);
  erroTexto_->setObjectName(QStringLiteral("checkoutErro"));
  erroTexto_->setWordWrap(true);
  eb->addWidget(erroTexto_, 1);
  erroBanner_->hide();
  v->addWidget(erroBanner_);
  v->addWidget(montarRodape());
  // The order of these two additions fixes the page numbers that `atualizar` uses: 0 for entry, 1
  // for processing.
  pilha_->addWidget(pagina);
  pilha_->addWidget(montarProcessamento());
}

QWidget* FinalizarVendaDialog::montarCabecalho() {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  auto* t = new QVBoxLayout;
  t->addWidget(texto(QStringLiteral("Finalizar Venda"), 20, true));
  t->addWidget(texto(QStringLiteral("Revise os pagamentos e conclua a venda."), 12, false, kCxCinza));
  h->addLayout(t, 1);
  voltar_ = AppButton::secondary(QStringLiteral("Voltar à Venda (ESC)"), [this] { tentarFecharModal(); });
  voltar_->setIconName(QStringLiteral("arrow_back"));
  // Without a focus policy the button does not take the keyboard focus when clicked, so typing
  // stays in the value field. The other small buttons of this dialog follow the same rule.
  voltar_->setFocusPolicy(Qt::NoFocus);
  h->addWidget(voltar_, 0, Qt::AlignTop);
  return w;
}

QWidget* FinalizarVendaDialog::montarResumo() {
  auto* box = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(16, 10, 16, 10);
  // Adds one cell, the value above its caption, with `peso` as its share of the width. The value
  // labels start empty: `atualizar` fills the quantity and the customer, `atualizarTotais` the
  // total.
  auto celula = [&](QLabel* valor, const QString& rotulo, int peso) {
    auto* c = new QVBoxLayout;
    c->addWidget(valor);
    c->addWidget(texto(rotulo, 11, false, kCxCinza));
    h->addLayout(c, peso);
  };
  totalVenda_ = texto(QString(), 26, true, kPrimariaCheckout);
  totalVenda_->setObjectName(QStringLiteral("totalVenda"));
  celula(totalVenda_, QStringLiteral("Total da Venda"), 4);
  h->addWidget(divisorVertical());
  qtdItens_ = texto(QString(), 16, true);
  celula(qtdItens_, QStringLiteral("Quantidade"), 3);
  h->addWidget(divisorVertical());
  clienteLbl_ = texto(QString(), 16, true);
  clienteLbl_->setObjectName(QStringLiteral("clienteCheckout"));
  celula(clienteLbl_, QStringLiteral("Cliente"), 4);
  return box;
}

QWidget* FinalizarVendaDialog::montarColuna1() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(texto(QStringLiteral("1. Forma de Pagamento"), 14, true));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The same 380 limits the minimum height computed in `atualizarListaFormas`. Keep the two equal,
  // or the minimum could exceed this maximum.
  scroll->setMaximumHeight(380);
  scrollFormas_ = scroll;
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* dentro = new QWidget;
  listaFormas_ = new QVBoxLayout(dentro);
  listaFormas_->setContentsMargins(0, 0, 4, 0);
  listaFormas_->setSpacing(6);
  scroll->setWidget(dentro);
  v->addWidget(scroll);
  return w;
}

QWidget* FinalizarVendaDialog::montarColuna2() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(texto(QStringLiteral("2. Adicionar pagamento"), 14, true));
  auto* linha = new QHBoxLayout;
  AppTextField::Options o;
  // Enter in the field and the "+" button lead to the same handler, so both ways of adding a
  // payment behave alike.
  o.onSubmitted = [this](const QString&) { handleInputEnter(); };
  // Each edit refreshes only the totals and the credit box, not the lists. The credit box needs it
  // because its figures include the amount being typed. Both refreshes return early while their
  // layouts do not exist, which matters because this field is created before them.
  o.onChanged = [this](const QString&) {
    atualizarTotais();
    atualizarCredito();
  };
  valor_ = new AppCurrencyField(o);
  valor_->input()->setObjectName(QStringLiteral("valorRecebido"));
  QFont grande = valor_->input()->font();
  grande.setPixelSize(22);
  grande.setBold(true);
  valor_->input()->setFont(grande);
  // The filter lets the dialog see the field's events before the field does. The observation
  // field, the conclude button and the rows of payment methods are given the same filter.
  valor_->input()->installEventFilter(this);
  auto* limpar = new AppButton(QString(), [this] {
    if (processando_) return;
    valor_->setText(QString());
    atualizarTotais();
    focarValor();
  });
  limpar->setIconName(QStringLiteral("close"));
  limpar->setToolTip(QStringLiteral("Limpar valor"));
  limpar->setFocusPolicy(Qt::NoFocus);
  valor_->setSuffixWidget(limpar);
  linha->addWidget(valor_, 1);
  mais_ = AppButton::primary(QStringLiteral("+"), [this] { handleInputEnter(); });
  mais_->setFixedSize(48, 48);
  mais_->setFocusPolicy(Qt::NoFocus);
  linha->addWidget(mais_);
  v->addLayout(linha);

  formaBox_ = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* fb = new QHBoxLayout(formaBox_);
  fb->setContentsMargins(12, 8, 12, 8);
  auto* fc = new QVBoxLayout;
  formaNome_ = texto(QString(), 14, true);
  formaNome_->setObjectName(QStringLiteral("formaSelecionada"));
  formaDesc_ = texto(QString(), 11, false, kCxCinza);
  formaDesc_->setObjectName(QStringLiteral("formaSelecionadaDescricao"));
  fc->addWidget(formaNome_);
  fc->addWidget(formaDesc_);
  fb->addLayout(fc, 1);
  auto* alterar = new AppButton(QStringLiteral("Alterar forma"), [this] { focarValor(); });
  alterar->setFocusPolicy(Qt::NoFocus);
  fb->addWidget(alterar);
  v->addWidget(formaBox_);

  // The container stays in place while its content comes and goes: `atualizarCredito` leaves it
  // empty when the selected method involves neither store credit nor a required customer.
  auto* creditoW = new QWidget;
  credito_ = new QVBoxLayout(creditoW);
  credito_->setContentsMargins(0, 0, 0, 0);
  v->addWidget(creditoW);

  v->addWidget(texto(QStringLiteral("Pagamentos adicionados"), 13, true));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // These limits are repeated in the clamp at the end of `atualizarListaPagamentos`, and the two
  // places have to change together.
  scroll->setMinimumHeight(100);
  scroll->setMaximumHeight(220);
  scrollPagamentos_ = scroll;
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* dentro = new QWidget;
  listaPagamentos_ = new QVBoxLayout(dentro);
  listaPagamentos_->setContentsMargins(0, 0, 4, 0);
  listaPagamentos_->setSpacing(6);
  scroll->setWidget(dentro);
  v->addWidget(scroll);
  return w;
}

QWidget* FinalizarVendaDialog::montarColuna3() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(texto(QStringLiteral("3. Total e informações"), 14, true));
  auto* box = caixaBorda();
  // Only the box is made here. Its rows are created by `atualizarTotais`, because the surcharge
  // and discount rows are not always present.
  totais_ = new QVBoxLayout(box);
  totais_->setContentsMargins(14, 10, 14, 10);
  v->addWidget(box);
  return w;
}

QWidget* FinalizarVendaDialog::montarRodape() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(texto(QStringLiteral("Observação (opcional)"), 12, true, kCxCinza));
  auto* h = new QHBoxLayout;
  AppTextField::Options o;
  o.hint = QStringLiteral("Ex.: Pagamento parcial, troco para cliente, ...");
  o.prefixIcon = QStringLiteral("notes");
  observacao_ = new AppTextField(o);
  observacao_->input()->setObjectName(QStringLiteral("observacaoCheckout"));
  observacao_->input()->installEventFilter(this);
  h->addWidget(observacao_, 1);
  concluir_ = AppButton::primary(QStringLiteral("Concluir Venda (F5)"), [this] { concluirVenda(); });
  concluir_->setIconName(QStringLiteral("check"));
  concluir_->installEventFilter(this);
  h->addWidget(concluir_);
  v->addLayout(h);
  auto* legenda = caixaBorda(QStringLiteral("#F8FAFC"));
  auto* lh = new QHBoxLayout(legenda);
  lh->setContentsMargins(12, 6, 12, 6);
  lh->addWidget(icone(QStringLiteral("keyboard"), 16, kCxCinza));
  lh->addWidget(texto(QStringLiteral("Atalhos de Teclado"), 12, true, kCxCinza));
  // This is display text only. Changing an entry alters what the operator reads, not what the key
  // does.
  const std::pair<const char*, const char*> itens[] = {{"↑ ↓", "Navegar formas"},
                                                       {"ENTER", "Confirmar / Concluir"},
                                                       {"ESC", "Voltar"},
                                                       {"F9", "Cliente"},
                                                       {"F10", "CPF na Nota"}};
  for (const auto& [k, d] : itens) {
    lh->addSpacing(10);
    lh->addWidget(chipCheckout(QString::fromUtf8(k), QStringLiteral("#0F172A"), QStringLiteral("#E2E8F0")));
    lh->addWidget(texto(QString::fromUtf8(d), 12, false, kCxCinza));
  }
  lh->addStretch(1);
  v->addWidget(legenda);
  return w;
}

// Built once and kept on the second page of the stack. The texts that vary and the state of the
// step circles are left empty here and set by `atualizarProcessamento`.
QWidget* FinalizarVendaDialog::montarProcessamento() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(28, 24, 28, 24);
  v->setSpacing(14);
  auto* cab = new QHBoxLayout;
  auto* t = new QVBoxLayout;
  procTitulo_ = texto(QString(), 20, true);
  procTitulo_->setObjectName(QStringLiteral("tituloProcessamento"));
  procSub_ = texto(QString(), 12, false, kCxCinza);
  procSub_->setWordWrap(true);
  t->addWidget(procTitulo_);
  t->addWidget(procSub_);
  cab->addLayout(t, 1);
  cab->addWidget(texto(QStringLiteral("Cancelar processo (ESC)"), 12, true, QColor(0x94, 0xA3, 0xB8)), 0, Qt::AlignTop);
  v->addLayout(cab);
  procStepper_ = new QWidget;
  auto* sh = new QHBoxLayout(procStepper_);
  // The position in this list is the step's number, counted from 1, and is compared with
  // `etapaEmissao_`. Inserting or moving a step therefore changes which circle lights up for a
  // given stage.
  const std::pair<const char*, const char*> passos[] = {
      {"Validando dados", "Conferindo informações da venda"},
      {"Gerando NFC-e", "Montando o XML do documento"},
      {"Assinando", "Aplicando o certificado digital"},
      {"Enviando para SEFAZ", "Transmitindo o documento para autorização"},
      {"Aguardando resposta", "Recebendo a autorização da SEFAZ"}};
  for (const auto& [titulo, sub] : passos) {
    auto* c = new QVBoxLayout;
    auto* circulo = new QLabel;
    circulo->setFixedSize(30, 30);
    circulo->setAlignment(Qt::AlignCenter);
    procPassos_ << circulo;
    c->addWidget(circulo, 0, Qt::AlignHCenter);
    auto* tl = texto(QString::fromUtf8(titulo), 12, true);
    tl->setAlignment(Qt::AlignHCenter);
    c->addWidget(tl);
    auto* sl = texto(QString::fromUtf8(sub), 10, false, kCxCinza);
    sl->setAlignment(Qt::AlignHCenter);
    sl->setWordWrap(true);
    c->addWidget(sl);
    sh->addLayout(c, 1);
  }
  v->addWidget(procStepper_);
  auto* status = caixaBorda(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"));
  auto* sv = new QVBoxLayout(status);
  procStatus_ = texto(QString(), 14, true, kCxVerde);
  sv->addWidget(procStatus_);
  sv->addWidget(
      texto(QStringLiteral("Este processo pode levar alguns segundos. Não feche o sistema."), 12, false, kCxCinza));
  v->addWidget(status);
  v->addStretch(1);
  return w;
}

// ---- refresh ----

void FinalizarVendaDialog::atualizar() {
  // Repaints the whole dialog from the state. It can be called at any time: before the widgets
  // exist it does nothing.
  if (!pilha_) return;
  pilha_->setCurrentIndex(processando_ ? 1 : 0);
  // While processing, only the processing page is refreshed. The entry page keeps its last content
  // and is rebuilt by the first refresh after processing ends.
  if (processando_) {
    atualizarProcessamento();
    return;
  }
  // The amounts are read from the cart again on every refresh of the entry page, so the totals
  // painted below follow the sale as it is now and not as it was when the dialog opened.
  if (ctx_.venda) estado_.venda = ctx_.venda->valoresVenda();
  const int n = ctx_.venda ? ctx_.venda->quantidadeItens() : 0;
  qtdItens_->setText(QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("item") : QStringLiteral("itens")));
  // The customer's record comes first, then the free text, and a blank result is shown as
  // "Consumidor Final".
  QString cli = estado_.cliente ? estado_.cliente->nome : estado_.clienteTexto;
  if (cli.trimmed().isEmpty()) cli = QStringLiteral("Consumidor Final");
  clienteLbl_->setText(cli);
  formaBox_->setVisible(estado_.formaSelecionada.has_value());
  if (estado_.formaSelecionada) {
    formaNome_->setText(estado_.formaSelecionada->nome);
    formaDesc_->setText(descricaoFormaCheckout(*estado_.formaSelecionada));
  }
  // Passes the stored message back in, which brings the banner in line with it without changing
  // it.
  definirMensagem(mensagemErro_);
  atualizarListaFormas();
  atualizarListaPagamentos();
  atualizarCredito();
  atualizarTotais();
}

void FinalizarVendaDialog::atualizarListaFormas() {
  // The list is rebuilt from nothing, so the highlight needs no separate update when the selection
  // changes.
  limparLayoutCheckout(listaFormas_);
  if (formasGrid_.isEmpty()) {
    auto* vazio = caixaBorda(QStringLiteral("#F1F5F9"));
    auto* l = new QVBoxLayout(vazio);
    l->addWidget(texto(QStringLiteral("Nenhuma forma de pagamento ativa."), 12, false, kCxCinza));
    listaFormas_->addWidget(vazio);
    return;
  }
  for (int i = 0; i < formasGrid_.size(); ++i) {
    const FormaPagamentoModel f = formasGrid_[i];
    // Compared by id, because `estado_` holds its own copy of the method and the grid may have
    // been recomputed since it was chosen.
    const bool sel = estado_.formaSelecionada && estado_.formaSelecionada->id == f.id;
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("formaRow"));
    // A plain frame has no click signal. The row carries the id of its method, and the event
    // filter installed below brings its mouse events to the dialog.
    row->setProperty("formaId", f.id);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QFrame#formaRow{background:%1;border:%2px solid %3;border-radius:10px;}")
                           .arg(sel ? QStringLiteral("#EFF6FF") : QStringLiteral("white"),
                                sel ? QStringLiteral("1.5") : QStringLiteral("1"),
                                sel ? kPrimariaCheckout.name() : QStringLiteral("#E2E8F0")));
    row->installEventFilter(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 8, 6);
    h->addWidget(chipCheckout(QString::number(i + 1), QStringLiteral("#475569"), QStringLiteral("#F1F5F9")));
    QColor cor = f.color();
    h->addWidget(selo(f.iconData(), cor, 30));
    auto* nomes = new QVBoxLayout;
    auto* nome = texto(f.nome, 13, true);
    nome->setMinimumWidth(40);
    nomes->addWidget(nome);
    if (f.acrescimoAtivo && f.acrescimoValor > 0) {
      const QString tag = f.tipoAcrescimo == QStringLiteral("PERCENTUAL")
                              ? QStringLiteral("Acréscimo: +%1%").arg(percentualCheckout(f.acrescimoValor))
                              : QStringLiteral("Acréscimo: +%1").arg(moedaCheckout(qRound64(f.acrescimoValor * 100.0)));
      nomes->addWidget(chipCheckout(tag, QStringLiteral("#B45309"), QStringLiteral("#FEF3C7")), 0, Qt::AlignLeft);
    }
    h->addLayout(nomes, 1);
    // A method without an entry in the map falls back to its position, so the third row shows F3.
    // An entry whose label is empty shows no chip at all.
    const auto it = atalhos_.constFind(f.id);
    const QString rotulo = it != atalhos_.constEnd() ? it->rotulo : QStringLiteral("F%1").arg(i + 1);
    if (!rotulo.isEmpty()) h->addWidget(chipCheckout(rotulo, QStringLiteral("#0F172A"), QStringLiteral("#E2E8F0")));
    h->addWidget(icone(QStringLiteral("chevron_right"), 18, sel ? kPrimariaCheckout : kCxCinza));
    listaFormas_->addWidget(row);
  }
  listaFormas_->addStretch(1);
  // Reserves 54 pixels a row plus 4, up to the maximum height of the area: three methods ask for
  // 166, and seven would ask for 382 and get 380, with the rest reached by scrolling.
  scrollFormas_->setMinimumHeight(std::min<int>(380, static_cast<int>(formasGrid_.size()) * 54 + 4));
}

void FinalizarVendaDialog::atualizarListaPagamentos() {
  // The rows depend on positions in `estado_.pagamentos`, so this has to run after every insertion
  // or removal there.
  limparLayoutCheckout(listaPagamentos_);
  if (estado_.pagamentos.isEmpty()) {
    auto* vazio = caixaBorda(QStringLiteral("#F1F5F9"));
    auto* l = new QVBoxLayout(vazio);
    auto* a = texto(QStringLiteral("Nenhum pagamento adicionado ainda."), 12, true, kCxCinza);
    auto* b = texto(QStringLiteral("Pressione ENTER ou clique em + para adicionar."), 11, false, kCxCinza);
    a->setAlignment(Qt::AlignCenter);
    b->setAlignment(Qt::AlignCenter);
    l->addWidget(a);
    l->addWidget(b);
    listaPagamentos_->addWidget(vazio);
    return;
  }
  for (int i = 0; i < estado_.pagamentos.size(); ++i) {
    const PagamentoItem& p = estado_.pagamentos[i];
    auto* row = caixaBorda();
    row->setProperty("pagamentoIndice", i);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 8, 6);
    h->addWidget(chipCheckout(QString::number(i + 1), QStringLiteral("#475569"), QStringLiteral("#F1F5F9")));
    // A payment without a valid colour of its own gets the checkout's primary colour.
    h->addWidget(selo(p.icone, p.cor.isValid() ? p.cor : kPrimariaCheckout, 28));
    auto* nomes = new QVBoxLayout;
    nomes->addWidget(texto(p.nome, 13, true));
    // The percentage is shown only when the line's rate is a surcharge and is above zero.
    // Otherwise the surcharge appears as an amount of money, so an added value is never left
    // unexplained.
    if (p.acrescimoCentavos > 0) {
      const QString tag = p.tipoTaxa == QStringLiteral("ACRESCIMO") && p.taxaPercentual > 0
                              ? QStringLiteral("+%1% acréscimo").arg(percentualCheckout(p.taxaPercentual))
                              : QStringLiteral("+%1 acréscimo").arg(moedaCheckout(p.acrescimoCentavos));
      nomes->addWidget(chipCheckout(tag, QStringLiteral("#B45309"), QStringLiteral("#FEF3C7")), 0, Qt::AlignLeft);
    }
    h->addLayout(nomes, 1);
    h->addWidget(texto(moedaCheckout(p.valorCentavos), 14, true));
    // The button captures the line's index, not the payment itself. After a removal the later
    // indexes shift by one, and buttons from before it would point at the wrong line until the
    // list is rebuilt.
    auto* remover = new AppButton(QString(), [this, i] { removerPagamento(i); });
    remover->setIconName(QStringLiteral("delete"));
    remover->setToolTip(QStringLiteral("Remover pagamento"));
    remover->setFocusPolicy(Qt::NoFocus);
    h->addWidget(remover);
    listaPagamentos_->addWidget(row);
  }
  listaPagamentos_->addStretch(1);
  // Allows 60 pixels a line plus 4, held between 100 and 220: one payment gives 64 and is raised
  // to 100, three give 184, and four give 244 and are cut to 220.
  scrollPagamentos_->setMinimumHeight(std::clamp<int>(static_cast<int>(estado_.pagamentos.size()) * 60 + 4, 100, 220));
}

void FinalizarVendaDialog::atualizarTotais() {
  // This is also called directly on each edit of the value field, so it has to cope with a box
  // that is not built yet, and it leaves the entry page alone during processing.
  if (!totais_ || processando_) return;
  limparLayoutCheckout(totais_);
  // The large total in the summary and the total row below come from the same calculation and are
  // set in the same pass, so they cannot differ.
  totalVenda_->setText(moedaCheckout(estado_.totalAPagarFinalCentavos()));
  totais_->addWidget(linhaValor(QStringLiteral("Subtotal Produtos"), moedaCheckout(estado_.venda.subtotalCentavos)));
  const QColor laranja = kCxLaranja;
  // The surcharge row, like the discount row after it, is left out when its amount is zero.
  if (const qint64 a = estado_.totalAcrescimoFinalCentavos(); a > 0) {
    auto* l = linhaValor(QStringLiteral("Acréscimo (+)"), QStringLiteral("+ ") + moedaCheckout(a), false, laranja);
    totais_->addWidget(l);
  }
  if (const qint64 d = estado_.totalDescontoFinalCentavos(); d > 0)
    totais_->addWidget(
        linhaValor(QStringLiteral("Desconto (-)"), QStringLiteral("- ") + moedaCheckout(d), false, kCxVerde));
  totais_->addWidget(divisor());
  auto* total = linhaValor(QStringLiteral("Total da Venda"), moedaCheckout(estado_.totalAPagarFinalCentavos()), true,
                           kPrimariaCheckout);
  total->setObjectName(QStringLiteral("linhaTotalVenda"));
  totais_->addWidget(total);
  totais_->addWidget(divisor());
  // what was paid, never the amount still being typed
  auto* pago = linhaValor(QStringLiteral("Total Pago"), moedaCheckout(estado_.totalPagoCentavos()), true, kCxVerde);
  pago->setObjectName(QStringLiteral("linhaTotalPago"));
  totais_->addWidget(pago);
  const qint64 r = estado_.restanteCentavos();
  // Green means exactly zero left to pay. Any other value is painted red.
  auto* rest = linhaValor(QStringLiteral("Valor Restante"), moedaCheckout(r), true, r != 0 ? kCxVermelho : kCxVerde);
  rest->setObjectName(QStringLiteral("linhaRestante"));
  totais_->addWidget(rest);
  const qint64 t = estado_.trocoTotalCentavos();
  auto* troco = linhaValor(QStringLiteral("Troco"), moedaCheckout(t), true, t > 0 ? kCxVerde : kCxTexto);
  troco->setObjectName(QStringLiteral("linhaTroco"));
  totais_->addWidget(troco);
}

void FinalizarVendaDialog::atualizarCredito() {
  // Chooses one of four states for the credit area: nothing when the method needs no customer, a
  // notice when no valid customer is linked, a waiting text while the query runs, and otherwise
  // the figures. The old content is cleared first, so each early return leaves a consistent area.
  if (!credito_) return;
  limparLayoutCheckout(credito_);
  const auto& f = estado_.formaSelecionada;
  if (!f || !(CheckoutEstado::isFormaCreditoLoja(f) || CheckoutEstado::formaExigeCliente(f))) return;
  if (!CheckoutEstado::isClienteValido(estado_.cliente)) {
    auto* box = caixaBorda(QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"));
    auto* h = new QHBoxLayout(box);
    h->addWidget(icone(QStringLiteral("info"), 16, kCxAmbar));
    auto* t =
        texto(QStringLiteral("Fiado exige selecionar um cliente cadastrado (F9 para vincular)."), 12, true, kCxAmbar);
    t->setWordWrap(true);
    h->addWidget(t, 1);
    credito_->addWidget(box);
    return;
  }
  if (carregandoCredito_) {
    credito_->addWidget(texto(QStringLiteral("Consultando limites e pendências do cliente..."), 12, false, kCxCinza));
    return;
  }
  // The customer is dereferenced without another test, which relies on `isClienteValido` above
  // having refused an empty one.
  const auto& c = *estado_.cliente;
  // The queried summary counts only if it belongs to the customer now selected. After a change of
  // customer, a summary of the previous one is ignored, and limit and debt come from the
  // customer's own record until the right one is there.
  const bool temResumo = estado_.resumoCredito.has_value() && estado_.resumoCredito->id == c.id;
  const qint64 l = temResumo ? estado_.resumoCredito->limiteCreditoCentavos : c.limiteCreditoCentavos;
  const qint64 o = temResumo ? estado_.resumoCredito->totalAbertoCentavos : c.saldoDevedorCentavos;
  // The typed amount counts as new credit only when the selected method is store credit. A method
  // that merely requires a customer adds nothing here.
  const qint64 digitado =
      CheckoutEstado::isFormaCreditoLoja(f) ? CurrencyFormatter::parseToCentavos(valor_->text()) : 0;
  const qint64 existente = estado_.fiadoExistenteCentavos();
  // The new credit is the typed amount plus the store credit already among the payments. With 3000
  // centavos added and 2000 typed it is 5000, and with nothing typed it is 3000. When both are
  // zero, the amount suggested for the method stands in, so the box shows what the sale would mean
  // before anything is entered.
  qint64 n = digitado >= 1 ? digitado + existente : existente;
  if (n < 1) n = estado_.calcularValorSugeridoParaForma(*f);
  // What is available may be negative when the debt is already over the limit, and the excess then
  // includes that gap. A limit of 100000 centavos, a debt of 80000 and a new credit of 50000 leave
  // 20000 available and an excess of 30000. With -5000 available, a new credit of 1000 gives an
  // excess of 6000.
  const qint64 disp = l - o;
  const qint64 exc = disp < n ? n - disp : 0;
  // The overdue amount exists only in the queried summary, so without one for this customer it is
  // taken as zero and no warning is shown.
  const qint64 vencido = temResumo ? estado_.resumoCredito->totalVencidoCentavos : 0;
  auto* box = caixaBorda(exc > 0 ? QStringLiteral("#FEF2F2") : QStringLiteral("#F8FAFC"),
                         exc > 0 ? QStringLiteral("#FECACA") : QStringLiteral("#E2E8F0"));
  box->setObjectName(QStringLiteral("resumoCredito"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(12, 8, 12, 8);
  auto* cab = new QHBoxLayout;
  cab->addWidget(texto(QStringLiteral("CRÉDITO DO CLIENTE"), 12, true, kCxCinza));
  cab->addStretch(1);
  // An authorisation holds for one customer and up to one amount. If 5000 centavos were authorised
  // and typing takes the new credit to 6000, the chip disappears, and it returns when the value
  // drops back.
  if (estado_.autorizacaoFiado && estado_.autorizacaoFiado->clienteId == c.id &&
      estado_.autorizacaoFiado->novoFiadoCentavos >= n)
    cab->addWidget(chipCheckout(QStringLiteral("✓ Autorizado (%1)").arg(estado_.autorizacaoFiado->autorizadoPor),
                                QStringLiteral("#15803D"), QStringLiteral("#DCFCE7")));
  v->addLayout(cab);
  // two figures a row: the summary keeps its rows' height within a 768-pixel screen, where a
  // column of seven rows was squeezed through its figures ("R$ 1.200 50")
  auto* grade = new QGridLayout;
  grade->setContentsMargins(0, 0, 0, 0);
  grade->setHorizontalSpacing(16);
  grade->setVerticalSpacing(0);
  QList<QWidget*> linhas{
      linhaValor(QStringLiteral("Limite de crédito"), moedaCheckout(l)),
      linhaValor(QStringLiteral("Saldo devedor"), moedaCheckout(o)),
      linhaValor(QStringLiteral("Disponível"), moedaCheckout(disp), true, disp > 0 ? kCxVerde : kCxVermelho),
      linhaValor(QStringLiteral("Novo fiado"), moedaCheckout(n)),
      linhaValor(QStringLiteral("Saldo após a venda"), moedaCheckout(o + n))};
  if (exc > 0)
    linhas << linhaValor(QStringLiteral("Excedente"), QStringLiteral("+") + moedaCheckout(exc), true, kCxVermelho);
  // Fills the grid from left to right, two a row. The excess, when present, is item 5 and lands in
  // row 2, column 1, beside the balance after the sale. Without it that cell stays empty.
  for (int i = 0; i < linhas.size(); ++i) grade->addWidget(linhas.at(i), i / 2, i % 2);
  grade->setColumnStretch(0, 1);
  grade->setColumnStretch(1, 1);
  v->addLayout(grade);
  // This only informs: the overdue amount enters none of the figures above.
  if (vencido > 0)
    v->addWidget(texto(QStringLiteral("CLIENTE POSSUI CONTAS VENCIDAS: Valor vencido: %1").arg(moedaCheckout(vencido)),
                       11, true, kCxAmbar));
  credito_->addWidget(box);
}

void FinalizarVendaDialog::atualizarProcessamento() {
  // Without NFC-e the steps are hidden and a fixed text replaces the progress message, since the
  // steps describe the issue of the document and not the recording of the sale.
  procTitulo_->setText(emitirNfce_ ? QStringLiteral("Emitindo NFC-e") : QStringLiteral("Finalizando Venda"));
  procSub_->setText(emitirNfce_
                        ? QStringLiteral("Aguarde enquanto o documento fiscal está sendo processado e enviado à "
                                         "SEFAZ.")
                        : QStringLiteral("Aguarde enquanto os pagamentos, estoque e financeiro são registrados."));
  procStepper_->setVisible(emitirNfce_);
  procStatus_->setText(emitirNfce_ ? mensagemEmissao_ : QStringLiteral("Finalizando venda..."));
  for (int i = 0; i < procPassos_.size(); ++i) {
    // Steps are numbered from 1. With `etapaEmissao_` at 3, circles 1 and 2 are green with a tick,
    // 3 is blue, and 4 and 5 are grey. A stage of 0 leaves all of them grey, and one past the last
    // step ticks them all.
    const int passo = i + 1;
    const bool feito = passo < etapaEmissao_;
    const bool atual = passo == etapaEmissao_;
    procPassos_[i]->setText(feito ? QStringLiteral("✓") : QString::number(passo));
    procPassos_[i]->setStyleSheet(QStringLiteral("border-radius:15px;font-weight:700;color:%1;background:%2;")
                                      .arg(feito || atual ? QStringLiteral("white") : QStringLiteral("#64748B"),
                                           feito   ? kCxVerde.name()
                                           : atual ? kPrimariaCheckout.name()
                                                   : QStringLiteral("#E2E8F0")));
  }
}
