/*
 * Builds the form for a new or existing receivable on top of the shared title form, adding the
 * customer, the expected payment method and the option of an online charge. The customer card and
 * the charge panel are rebuilt from the page's state after each change, so handlers change that
 * state and call the matching builder. Saving stores the title first. For a new title with the
 * option on, the charge is then requested in the background while the form closes, and its outcome
 * appears over the window.
 */
#include "screens/financeiro/conta_receber_form_page.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/document_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/financeiro/cobranca_online_dialog.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

// Empties a layout so that it can be filled again. takeAt() hands over the item, hence the delete.
// The widget is hidden at once but destroyed later, because the rebuild may have been started by a
// button inside it. Widgets in a nested layout would not be reached, so what goes into these boxes
// must be a widget.
void crfLimpar(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// Each pair holds the stored value and the text shown, which can differ: "Dinheiro" is stored and
// "Dinheiro (Espécie)" is shown. Changing a first part affects titles already saved under it,
// since the form looks them up by that value. The list is built on the first call and handed out
// by reference.
const QList<QPair<QString, QString>>& ContaReceberFormPage::formasPagamento() {
  static const QList<QPair<QString, QString>> f{
      {QStringLiteral("Boleto Bancário"), QStringLiteral("Boleto Bancário")},
      {QStringLiteral("PIX"), QStringLiteral("PIX")},
      {QStringLiteral("Dinheiro"), QStringLiteral("Dinheiro (Espécie)")},
      {QStringLiteral("Cartão de Crédito"), QStringLiteral("Cartão de Crédito")},
      {QStringLiteral("Cartão de Débito"), QStringLiteral("Cartão de Débito")},
      {QStringLiteral("Crediário / Fiado"), QStringLiteral("Crediário / Fiado (Interno)")},
      {QStringLiteral("Transferência Bancária"), QStringLiteral("Transferência Bancária / TED")},
      {QStringLiteral("Cheque"), QStringLiteral("Cheque")},
      {QStringLiteral("Outros"), QStringLiteral("Outros")}};
  return f;
}

// Tells whether a method can have an online charge, ignoring case and outer spaces. "Boleto" and
// "cobrança", with or without the cedilla, may stand anywhere in the text, while PIX must be the
// whole of it: " pix " passes and "PIX parcelado" does not.
bool ContaReceberFormPage::isFormaCompativelComBoleto(const QString& forma) {
  const QString f = forma.trimmed().toUpper();
  return f.contains(QLatin1String("BOLETO")) || f == QLatin1String("PIX") || f.contains(QStringLiteral("COBRANÇA")) ||
         f.contains(QLatin1String("COBRANCA"));
}

// Letters for the customer's avatar: the first letters of the first and last words, or the first
// two of a single word. "Bar do Porto" gives "BP", "Mercado" gives "ME", and a blank name gives
// "CL".
QString ContaReceberFormPage::iniciais(const QString& nome) {
  const QString n = nome.trimmed();
  if (n.isEmpty()) return QStringLiteral("CL");
  const QStringList partes = n.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (partes.size() >= 2) return (partes.first().left(1) + partes.last().left(1)).toUpper();
  return n.left(2).toUpper();
}

// One line of customer details joined by bullets, with missing or empty parts left out. The state
// is added only behind a city, as in "Recife/PE". Two fixed texts cover the other cases: no
// customer record, and a record without any of these details.
QString ContaReceberFormPage::detalhesCliente(const std::optional<ClienteModel>& c) {
  if (!c) return QStringLiteral("Cliente selecionado do cadastro");
  QStringList partes;
  if (c->cpfCnpj && !c->cpfCnpj->isEmpty())
    partes << QStringLiteral("CPF/CNPJ: ") + DocumentFormatter::formatCpfCnpj(*c->cpfCnpj);
  // The mobile number is a fallback, shown when there is no landline number.
  if (c->telefone && !c->telefone->isEmpty())
    partes << QStringLiteral("Tel: ") + *c->telefone;
  else if (c->celular && !c->celular->isEmpty())
    partes << QStringLiteral("Cel: ") + *c->celular;
  if (c->cidadeNome && !c->cidadeNome->isEmpty())
    partes << *c->cidadeNome +
                  (c->estadoSigla && !c->estadoSigla->isEmpty() ? QLatin1Char('/') + *c->estadoSigla : QString());
  return partes.isEmpty() ? QStringLiteral("Cliente cadastrado no sistema") : partes.join(QStringLiteral(" • "));
}

// Sets the state first (method, customer, charge option), then builds the page around two empty
// boxes, and fills the boxes at the end from that state.
ContaReceberFormPage::ContaReceberFormPage(std::optional<ContaReceberModel> conta, TitulosTelaDeps deps,
                                           std::function<void()> onFechar, QWidget* parent)
    : TituloFormPage(std::move(deps), std::move(onFechar), parent), conta_(std::move(conta)) {
  const bool novo = !conta_;
  FinanceiroProvider* fin = deps_.financeiro;
  ConfiguracaoProvider* cfg = deps_.configuracao;
  TituloFormTextos t;
  t.modulo = QStringLiteral("Contas a Receber");
  t.registro = QStringLiteral("Conta a Receber");
  t.noRegistro = QStringLiteral("conta a receber");
  t.despesa = false;
  t.rotuloDescricao = QStringLiteral("Descrição da Receita / Título");
  t.dicaDescricao = QStringLiteral("Ex: Venda de mercadorias, Prestação de serviços");
  t.rotuloDocumento = QStringLiteral("Nº Documento / Venda");
  t.dicaDocumento = QStringLiteral("Ex: REC-001, NF 45");
  t.prefixoDocumento = QStringLiteral("REC-000");
  t.rotuloValor = QStringLiteral("Valor Total a Receber");
  t.detalheClassificacao = QStringLiteral("Categoria de receita no plano de contas e conta de depósito");
  t.rotuloObservacao = QStringLiteral("Observações / Detalhes do Recebimento");
  t.dicaObservacao = QStringLiteral("Ex: Recebimento programado via PIX ou boleto bancário.");
  t.detalheObservacao = QStringLiteral("Detalhes do recebimento, forma de pagamento prevista");
  t.rotuloCadastrar = QStringLiteral("Cadastrar Título");
  t.rotuloExcluir = QStringLiteral("Excluir Título");
  // A configured term of 15 gives a date 15 days ahead. Without a configuration, or with 0 or a
  // negative number, it is 30 days.
  const int dias = cfg ? cfg->cobrancaDiasVencimentoPadrao() : 30;
  iniciar(novo ? nullptr : &*conta_, std::move(t), QDateTime::currentDateTime().addDays(dias > 0 ? dias : 30));
  // An existing title brings its own method and customer, and one without a method is taken as
  // "Boleto Bancário". A new title keeps the members' initial values.
  if (!novo) {
    forma_ = conta_->formaPagamentoNome.value_or(QStringLiteral("Boleto Bancário"));
    clienteId_ = conta_->clienteId;
    clienteNome_ = conta_->clienteNome.value_or(QString());
    // The record adds the document, phone and city to the card. If reading it throws, the form
    // still opens with the stored name and id, which nomeCliente() and montar() fall back on.
    if (clienteId_ && !clienteId_->isEmpty()) {
      try {
        cliente_ = novoClienteRepository().getClienteById(*clienteId_);
      } catch (const std::exception&) {
        // the stored name stays
      }
    }
  }
  // The option starts on for a new title alone, and then only if the method allows a charge and
  // the configuration asks for one on registration. Without a configuration it starts off.
  emitir_ = novo && isFormaCompativelComBoleto(forma_) && cfg && cfg->cobrancaAutoGerarAoCadastrar();
  const int carregados = fin ? static_cast<int>(fin->contasReceber().size()) : 0;

  QPointer<ContaReceberFormPage> self(this);
  const AppPageHeader::Options h = cabecalho();
  QList<QWidget*> secoes;
  novaDescricao();
  novoDocumento(carregados);
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(14);
  dv->addWidget(TitulosTela::linha({{descricao_, 3}, {documento_, 2}}));
  auto* cli = new QWidget;
  // An empty box for now. construirCliente() fills it at the end of the constructor and again
  // whenever the customer changes.
  caixaCliente_ = new QVBoxLayout(cli);
  caixaCliente_->setContentsMargins(0, 0, 0, 0);
  dv->addWidget(cli);
  secoes << new AppFormSection(QStringLiteral("DADOS DO TÍTULO & CLIENTE"), dados,
                               QStringLiteral("Descrição do recebimento, pagador e número do documento"));

  auto* linhaValor = linhaValores();
  AppDropdown::Options fo;
  fo.label = QStringLiteral("Forma de Pagamento Prevista");
  for (const auto& [k, l] : formasPagamento()) fo.items << AppDropdownItem{k, l, {}};
  fo.value = forma_;
  // An invalid value is ignored, so forma_ keeps the last method chosen.
  fo.onChanged = [self](const QVariant& v) {
    if (!self || !v.isValid()) return;
    const QString f = v.toString();
    // rebuilt after the drop-down has finished reporting
    QMetaObject::invokeMethod(
        self,
        [self, f] {
          if (self) self->escolherForma(f);
        },
        Qt::QueuedConnection);
  };
  auto* cob = new QWidget;
  caixaCobranca_ = new QVBoxLayout(cob);
  caixaCobranca_->setContentsMargins(0, 0, 0, 0);
  auto* valores = new QWidget;
  auto* vv = new QVBoxLayout(valores);
  vv->setContentsMargins(0, 0, 0, 0);
  vv->setSpacing(14);
  vv->addWidget(linhaValor);
  vv->addWidget(TitulosTela::linha({{new AppDropdown(fo), 3}, {cob, 4}}));
  secoes << new AppFormSection(QStringLiteral("VALORES, VENCIMENTO E FORMA DE PAGAMENTO"), valores,
                               QStringLiteral("Valor a receber, datas e definição da cobrança"));
  secoes << secaoClassificacao();
  secoes << secaoObservacoes();
  montarPagina(h, secoes, true);
  // F2 picks the customer wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  teclas.onNew = AppAction([this] { abrirSelecaoCliente(); });
  new AppScreenShortcuts(this, std::move(teclas));
  // Both builders need their boxes and the state set above, so they come after the whole page is
  // in place.
  construirCliente();
  construirPainelCobranca();
}

// The loaded record comes before the stored name. An empty answer means that no customer is set:
// the card then shows its prompt and salvar() refuses.
QString ContaReceberFormPage::nomeCliente() const { return cliente_ ? cliente_->nome : clienteNome_.trimmed(); }

// Redraws the customer card from cliente_ and clienteNome_. It has two forms, a prompt with a
// select button or the customer with buttons to change and remove.
void ContaReceberFormPage::construirCliente() {
  crfLimpar(caixaCliente_);
  QPointer<ContaReceberFormPage> self(this);
  auto* cab = new QHBoxLayout;
  auto* t = rico(new QLabel(QStringLiteral("Cliente / Pagador <span style='color:#DC2626'>*</span>")));
  t->setStyleSheet(QStringLiteral("font-weight:600;color:#334155;"));
  auto* atalho = new QLabel(QStringLiteral("Atalho: F2"));
  atalho->setStyleSheet(QStringLiteral("color:#94A3B8;font-size:12px;"));
  // The heading row sits in a widget of its own, which lets crfLimpar() take it away. As a bare
  // layout, its labels would be left behind at each rebuild.
  auto* cabW = new QWidget;
  cabW->setLayout(cab);
  cab->setContentsMargins(0, 0, 0, 0);
  cab->addWidget(t);
  cab->addStretch(1);
  cab->addWidget(atalho);
  caixaCliente_->addWidget(cabW);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cartaoCliente"));
  card->setStyleSheet(
      QStringLiteral("#cartaoCliente{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(14, 10, 14, 10);
  const QString nome = nomeCliente();
  if (nome.isEmpty()) {
    auto* tv = new QVBoxLayout;
    auto* a = new QLabel(QStringLiteral("Clique para selecionar o cliente..."));
    a->setStyleSheet(QStringLiteral("font-weight:600;color:#0F172A;border:none;"));
    auto* b = new QLabel(QStringLiteral("Pesquise pelo nome, CPF/CNPJ, telefone ou cadastre na hora (F2)"));
    b->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;border:none;"));
    tv->addWidget(a);
    tv->addWidget(b);
    h->addLayout(tv, 1);
    auto* sel = AppButton::secondary(QStringLiteral("Selecionar (F2)"), [self] {
      if (self) self->abrirSelecaoCliente();
    });
    sel->setIconName(QStringLiteral("search"));
    // Both forms of the card give this name to the button that opens the picker, because
    // abrirSelecaoCliente() looks it up by name.
    sel->setObjectName(QStringLiteral("botaoSelecionarCliente"));
    // a stop of Enter's walk: Enter opens the picker, its choice goes on past the card
    sel->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
    h->addWidget(sel);
  } else {
    auto* av = new QLabel(iniciais(nome));
    av->setFixedSize(40, 40);
    av->setAlignment(Qt::AlignCenter);
    av->setStyleSheet(
        QStringLiteral("background:#DBEAFE;color:#1D4ED8;border-radius:20px;font-weight:700;border:none;"));
    h->addWidget(av);
    auto* tv = new QVBoxLayout;
    auto* linhaNome = new QHBoxLayout;
    auto* n = new QLabel(nome);
    n->setObjectName(QStringLiteral("nomeClienteSelecionado"));
    n->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;border:none;"));
    linhaNome->addWidget(n);
    // The document is known only from the loaded record. With just a stored name, the chip is left
    // out and the line below shows the general text.
    if (cliente_ && cliente_->cpfCnpj && !cliente_->cpfCnpj->isEmpty()) {
      auto* chip = new QLabel(DocumentFormatter::formatCpfCnpj(*cliente_->cpfCnpj));
      chip->setStyleSheet(
          QStringLiteral("background:#E2E8F0;border-radius:6px;padding:1px 6px;font-size:11px;border:none;"));
      linhaNome->addWidget(chip);
    }
    linhaNome->addStretch(1);
    tv->addLayout(linhaNome);
    auto* det = new QLabel(detalhesCliente(cliente_));
    det->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;border:none;"));
    tv->addWidget(det);
    h->addLayout(tv, 1);
    auto* trocar = AppButton::secondary(QStringLiteral("Trocar (F2)"), [self] {
      if (self) self->abrirSelecaoCliente();
    });
    trocar->setObjectName(QStringLiteral("botaoSelecionarCliente"));
    trocar->setProperty(AppKeyboardNavigation::kAbreSeletorProperty, true);
    h->addWidget(trocar);
    // Removing the customer rebuilds the card that holds this very button, which works because
    // crfLimpar() puts off the destruction.
    auto* remover = AppButton::ghost(QStringLiteral("close"), {}, [self] {
      if (self) self->removerCliente();
    });
    remover->setToolTip(QStringLiteral("Remover Cliente"));
    h->addWidget(remover);
  }
  caixaCliente_->addWidget(card);
}

// Redraws the panel beside the payment method from forma_ and emitir_. A method that allows a
// charge gets the switch, with colour and texts following its state; any other gets a note that
// the title is controlled internally.
void ContaReceberFormPage::construirPainelCobranca() {
  crfLimpar(caixaCobranca_);
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelCobranca"));
  auto* h = new QHBoxLayout(painel);
  h->setContentsMargins(12, 10, 12, 10);
  if (isFormaCompativelComBoleto(forma_)) {
    painel->setStyleSheet(
        emitir_ ? QStringLiteral("#painelCobranca{background:#F0FDF4;border:1px solid #86EFAC;border-radius:10px;}")
                : QStringLiteral("#painelCobranca{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
    QPointer<ContaReceberFormPage> self(this);
    // The change is queued because setEmitirCobrancaOnline() rebuilds the panel and replaces this
    // switch, which must first finish reporting. Both steps check the page again, as it may close
    // in between.
    auto* sw = new AppSwitch(
        emitir_,
        [self](bool v) {
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self, v] {
                  if (self) self->setEmitirCobrancaOnline(v);
                },
                Qt::QueuedConnection);
        },
        emitir_ ? QStringLiteral("Emitir cobrança bancária online ao salvar")
                : QStringLiteral("Não emitir cobrança online agora (apenas ERP)"),
        emitir_ ? QStringLiteral("Registra o boleto com código de barras e PIX no gateway.")
                : QStringLiteral("Salva o título localmente sem disparar cobrança externa."),
        emitir_ ? QStringLiteral("Registra o boleto com código de barras e PIX no gateway.")
                : QStringLiteral("Salva o título localmente sem disparar cobrança externa."));
    sw->setObjectName(QStringLiteral("switchCobrancaOnline"));
    h->addWidget(sw, 1);
  } else {
    painel->setStyleSheet(
        QStringLiteral("#painelCobranca{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("info")));
    ic->setFont(MaterialIcons::font(18));
    ic->setStyleSheet(QStringLiteral("color:#64748B;border:none;"));
    h->addWidget(ic, 0, Qt::AlignTop);
    auto* t =
        new QLabel(QStringLiteral("Forma selecionada: ") + forma_ +
                   QStringLiteral(". Este recebimento será controlado internamente, sem emissão de boleto externo."));
    t->setObjectName(QStringLiteral("textoControleInterno"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:#475569;border:none;"));
    h->addWidget(t, 1);
  }
  caixaCobranca_->addWidget(painel);
}

// A method without a charge turns the option off, and one with a charge turns it on if the
// configuration says so. Otherwise the user's choice stays: with the automatic setting off, an
// option switched on under "Boleto Bancário" survives a change to "PIX". A detour through
// "Dinheiro" turns it off, and going back does not restore it.
void ContaReceberFormPage::escolherForma(const QString& forma) {
  forma_ = forma;
  if (!isFormaCompativelComBoleto(forma))
    emitir_ = false;
  else if (deps_.configuracao && deps_.configuracao->cobrancaAutoGerarAoCadastrar())
    emitir_ = true;
  construirPainelCobranca();
}

// The option cannot be on for a method that has no charge: asking for it under "Cheque" leaves it
// off. The panel is redrawn in both cases, so it shows the value kept.
void ContaReceberFormPage::setEmitirCobrancaOnline(bool v) {
  emitir_ = v && isFormaCompativelComBoleto(forma_);
  construirPainelCobranca();
}

// Record, id and name change together, so the fallbacks in nomeCliente() and montar() cannot point
// to the previous customer.
void ContaReceberFormPage::escolherCliente(const ClienteModel& c) {
  cliente_ = c;
  clienteId_ = c.id;
  clienteNome_ = c.nome;
  construirCliente();
}

// All three must go. With the name left, nomeCliente() would still show the customer, and with the
// id left, montar() would still save the link.
void ContaReceberFormPage::removerCliente() {
  cliente_.reset();
  clienteId_.reset();
  clienteNome_.clear();
  construirCliente();
}

// Reached from the F2 shortcut and from the card's button. Without a customer provider it explains
// that and opens nothing.
void ContaReceberFormPage::abrirSelecaoCliente() {
  if (!deps_.clientes) {
    TitulosTela::aviso(this, QStringLiteral("Clientes Indisponíveis"),
                       QStringLiteral("O cadastro de clientes não está disponível neste momento."));
    return;
  }
  QPointer<ContaReceberFormPage> self(this);
  // The picker may answer with no customer, and then the current one stays. The answer is also
  // dropped if the form has closed meanwhile.
  auto* m = new ModalSelecaoClientePDV(window(), deps_.clientes, [self](const std::optional<ClienteModel>& c) {
    if (self && c) self->escolherCliente(*c);
  });
  // The dialog has no owner in this code, so it is told to delete itself when it closes.
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
  // F2 from another field: the choice goes on past the customer's card all the same
  m->seguirApos(findChild<QWidget*>(QStringLiteral("botaoSelecionarCliente")));
}

// Adds customer and method to what preencher() takes from the shared fields. The stored id is used
// when no record is loaded, so editing a title whose customer could not be read keeps its link.
ContaReceberModel ContaReceberFormPage::montar() const {
  ContaReceberModel c;
  preencher(c);
  c.clienteNome = nomeCliente();
  c.clienteId = cliente_ ? std::optional<QString>(cliente_->id) : clienteId_;
  c.formaPagamentoNome = forma_;
  return c;
}

// Checks, saves, then closes. A false result means that nothing was closed and the form is still
// there to be corrected; true means the title was saved, whatever becomes of the online charge.
bool ContaReceberFormPage::salvar() {
  if (salvando_ || !descricaoPreenchida()) return false;
  // The customer is checked between the description and the amount, and the checks end at the
  // first failure.
  if (nomeCliente().isEmpty()) {
    TitulosTela::aviso(this, QStringLiteral("Cliente Obrigatório"),
                       QStringLiteral("Selecione o cliente / pagador para este título a receber."));
    return false;
  }
  if (!valorPositivo() || !deps_.financeiro) return false;
  const ContaReceberModel c = montar();
  const bool novo = !conta_;
  // The charge comes after this point, so a title that failed to save is never sent to the
  // gateway.
  if (!gravando([this, &c] { return deps_.financeiro->salvarContaReceber(c); })) return false;
  QPointer<ContaReceberFormPage> self(this);
  // Window and closing callback are copied to locals because closing may take the page away, while
  // the notices must still have a place to appear.
  QPointer<QWidget> janela(window());
  const std::function<void()> fechar = onFechar_;
  if (novo && emitir_ && isFormaCompativelComBoleto(forma_)) {
    // "PIX" gives the mode PIX, and "Boleto Bancário" gives BOLETO. The condition above has
    // already ruled out methods without a charge.
    const QString modalidade =
        forma_.toUpper().contains(QLatin1String("PIX")) ? QStringLiteral("PIX") : QStringLiteral("BOLETO");
    // saved: the charge is asked beside the screen's thread, its outcome shown over the window
    // the form returns to
    CobrancaOnline* hub = &deps_.hub();
    QPointer<FinanceiroProvider> financeiro(deps_.financeiro);
    if (janela) {
      AppToast::info(janela, QStringLiteral("Título salvo. Comunicando com o gateway bancário..."));
      // The window, not the page, is the context, since the page closes without waiting for the
      // answer. The title is captured by value for the same reason, in the request and in the
      // handler of its outcome.
      runInBackground<std::optional<CobrancaTransacaoModel>>(
          janela, [hub, c, modalidade] { return hub->emitirCobrancaAutomatica(c, modalidade); },
          [janela, financeiro, c](std::optional<CobrancaTransacaoModel> t, std::exception_ptr falha) {
            if (!janela) return;
            // the list shows what the hub recorded: the charge, or the title in doubt
            if (financeiro) financeiro->carregarContasReceber();
            // No failure and no transaction is possible too: then no dialog opens, and the
            // reloaded list is the only sign.
            if (!falha) {
              if (t) ModalSucessoCobrancaDialog::exibir(janela, c, *t);
              return;
            }
            // A failed charge does not undo the title, so the notice says that it was saved and
            // that the charge can be issued later from the list. The same error text goes to the
            // log.
            const QString erro = AppException::mensagemDe(falha);
            Log::warn(QStringLiteral("[ContasReceber] Falha na emissão de cobrança bancária online: ") + erro);
            TitulosTela::aviso(
                janela, QStringLiteral("Título Salvo (Boleto Online Pendente)"),
                QStringLiteral("O título financeiro foi gravado com sucesso no sistema local!\n\nPorém, não foi "
                               "possível emitir a cobrança no gateway neste momento (") +
                    erro +
                    QStringLiteral("). Verifique a internet e as credenciais em Configurações. Você poderá "
                                   "gerar o boleto a qualquer momento pela lista de títulos."));
          });
    }
    // Closes at once; the request goes on in the background.
    if (fechar) fechar();
    return true;
  }
  // Without an online charge, the title is looked up by id in the provider's list. The success
  // notice depends on finding it, but closing does not.
  bool lido = false;
  if (deps_.financeiro)
    for (const ContaReceberModel& x : deps_.financeiro->contasReceber()) lido = lido || x.id == c.id;
  // Shown over the window, because the page itself is about to close.
  if (lido && janela)
    showBlurredPopup(janela, QStringLiteral("Título a receber registrado com sucesso!"),
                     novo ? QStringLiteral("Título Cadastrado") : QStringLiteral("Título Atualizado"),
                     PopupType::success);
  if (fechar) fechar();
  return true;
}

// Confirmation, provider and id come from the base, which calls this function to delete the
// receivable.
void ContaReceberFormPage::excluir() {
  confirmarExclusao([](FinanceiroProvider& f, const QString& id) { f.excluirContaReceber(id); });
}
