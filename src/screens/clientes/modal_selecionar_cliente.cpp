/*
 * Lets the sale counter pick a customer or register one on the spot. The picker filters the
 * provider's loaded list by the typed term, redraws its cards when term, highlight or provider
 * changes, and hands out a single result, empty when nothing was chosen. The quick form reports a
 * saved customer back to the picker, which concludes with it. The form's fields are disposable:
 * valores_, tipo_, uf_, cidade_ and ativo_ hold the state, coletar reads the fields into valores_,
 * and construir makes new fields from it. Look-ups run in the background and check that the dialog
 * still exists before touching it.
 */
#include "screens/clientes/modal_selecionar_cliente.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <tuple>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toggle_card.h"
#include "providers/cliente_provider.h"
#include "screens/clientes/clientes_dependencias.h"
#include "services/clientes/cep_service.h"
#include "services/produtos/produto_busca_inteligente_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"

namespace {

QLabel* iconeSelecao(const QString& nome, int tamanho, const QString& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(cor));
  return l;
}

// One customer card of the picker.
class CartaoCliente : public QFrame {
 public:
  // The index serves just for the colour of a nameless customer; the click goes out through
  // onClick, so the card knows nothing of the picker.
  CartaoCliente(const ClienteModel& c, int indice, bool destacado, std::function<void()> onClick)
      : onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("cartaoCliente"));
    setCursor(Qt::PointingHandCursor);
    // This height plus the list spacing of 8 is the step of 72 that mover uses to scroll; change
    // them together.
    setFixedHeight(64);
    // The selector by object name keeps border and background on the card itself, as the labels
    // inside are frames too.
    setStyleSheet(destacado ? QStringLiteral("#cartaoCliente{background:%1; border:2px solid %2; border-radius:10px;}")
                                  .arg(AppColors::primarySubtle().name(), AppColors::primary().name())
                            : QStringLiteral("#cartaoCliente{background:white; border:1px solid #E2E8F0; "
                                             "border-radius:10px;}"));
    static const char* const pares[][2] = {{"#DBEAFE", "#1E40AF"}, {"#DCFCE7", "#166534"}, {"#FEF3C7", "#92400E"},
                                           {"#FCE7F3", "#9D174D"}, {"#EDE9FE", "#5B21B6"}, {"#CFFAFE", "#155E75"},
                                           {"#FFE4E6", "#9F1239"}, {"#F1F5F9", "#334155"}};
    // A name picks its colour pair by hash, so the customer keeps the colour when filtering moves
    // the card. Without a name the position decides: index 9 gives pair 1. Both branches stay
    // within 0 to 7, the size of the table.
    const int par = c.nome.isEmpty() ? indice % 8 : static_cast<int>(qHash(c.nome) % 8);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(12);
    auto* avatar = new QLabel(ModalSelecaoClientePDV::obterIniciais(c.nome));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:22px; font-weight:700;")
                              .arg(QLatin1String(pares[par][0]), QLatin1String(pares[par][1])));
    h->addWidget(avatar);
    auto* nomeCol = new QVBoxLayout;
    nomeCol->setSpacing(2);
    auto* nome = new QLabel(c.nome);
    nome->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
    // Only PJ is tested, so every other answer is shown as Pessoa Física.
    const bool pj = DocumentNormalizer::tipoPessoa(c.cpfCnpj.value_or(QString()), c.tipoPessoa) == QLatin1String("PJ");
    auto* tipo = new QLabel(pj ? QStringLiteral("Pessoa Jurídica") : QStringLiteral("Pessoa Física"));
    tipo->setStyleSheet(pj ? QStringLiteral("color:#16A34A; font-size:11px;")
                           : QStringLiteral("color:#2563EB; font-size:11px;"));
    nomeCol->addWidget(nome);
    nomeCol->addWidget(tipo);
    h->addLayout(nomeCol, 4);
    const QString docTexto = c.cpfCnpj.value_or(QString()).trimmed();
    auto* docL = new QLabel(docTexto.isEmpty() ? QStringLiteral("-") : MaskUtils::formatarCpfCnpj(docTexto));
    docL->setStyleSheet(QStringLiteral("color:#334155;"));
    h->addWidget(docL, 3);
    auto* contato = new QVBoxLayout;
    contato->setSpacing(0);
    // The landline is shown when no mobile is set; filtrar searches the number chosen by this same
    // rule.
    const QString fone = c.celular ? *c.celular : c.telefone.value_or(QString());
    auto* foneL = new QLabel(fone.trimmed().isEmpty() ? QStringLiteral("-") : MaskUtils::formatarTelefone(fone));
    // The dereference is reached when the text is not blank, which implies that the optional holds
    // a value.
    auto* mailL =
        new QLabel(c.email.value_or(QString()).trimmed().isEmpty() ? QStringLiteral("-") : c.email->trimmed());
    foneL->setStyleSheet(QStringLiteral("color:#475569; font-size:12px;"));
    mailL->setStyleSheet(QStringLiteral("color:#475569; font-size:12px;"));
    contato->addWidget(foneL);
    contato->addWidget(mailL);
    h->addLayout(contato, 3);
    h->addWidget(iconeSelecao(QStringLiteral("chevron_right"), 20, QStringLiteral("#94A3B8")));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Other mouse buttons are ignored, and the empty function is tested because calling one
    // throws. Nothing in the card is used after the callback, which may close the picker.
    if (e->button() == Qt::LeftButton && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

// Fills just the functions the caller left out, so running it twice changes nothing. Both dialogs
// call it in their constructors, and the code after that calls these functions without testing
// them.
void CadastroRapidoDependencias::completar() {
  if (!buscaCidades) buscaCidades = buscaCidadesPadrao();
  // Wrapped in a function, so the address is read at each look-up and not fixed when the dialog
  // opens.
  if (!cepBaseUrl) cepBaseUrl = [] { return CepService::baseUrl(); };
  if (!consultarCnpj) consultarCnpj = [](const QString& c) { return ReceitaWsService::instance().consultarCnpj(c); };
}

// ---- ModalSelecaoClientePDV ----------------------------------------------------------

ModalSelecaoClientePDV::ModalSelecaoClientePDV(QWidget* context, ClienteProvider* clientes,
                                               std::function<void(const std::optional<ClienteModel>&)> onResultado,
                                               CadastroRapidoDependencias deps)
    : AppOverlayDialog(context, 0.45, true),
      clientes_(clientes),
      onResultado_(std::move(onResultado)),
      deps_(std::move(deps)) {
  // Completed before use because abrirNovoCliente passes this same set on to the quick form.
  deps_.completar();
  setObjectName(QStringLiteral("modalSelecaoCliente"));
  setCardSize({920, 620});
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(12);
  auto* topo = new QHBoxLayout;
  topo->setSpacing(12);
  auto* icone = iconeSelecao(QStringLiteral("groups"), 24, AppColors::primary().name());
  icone->setFixedSize(44, 44);
  icone->setAlignment(Qt::AlignCenter);
  icone->setStyleSheet(QStringLiteral("background:%1; color:%2; border-radius:22px;")
                           .arg(AppColors::primarySubtle().name(), AppColors::primary().name()));
  topo->addWidget(icone);
  auto* titulos = new QVBoxLayout;
  auto* t = new QLabel(QStringLiteral("Selecione o Cliente"));
  t->setStyleSheet(QStringLiteral("font-size:18px; font-weight:700; color:#0F172A;"));
  auto* s = new QLabel(QStringLiteral("Pesquise e selecione um cliente para a venda"));
  s->setStyleSheet(QStringLiteral("color:#64748B;"));
  titulos->addWidget(t);
  titulos->addWidget(s);
  topo->addLayout(titulos);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar por nome, CPF ou CNPJ...");
  so.autofocus = true;
  so.onChanged = [this](const QString& texto) { setTermo(texto); };
  so.onClear = [this] { setTermo({}); };
  // The highlight is read when Enter is pressed, not when the field is built. With an empty list
  // escolher finds the index out of range and does nothing.
  so.onSubmitted = [this](const QString&) { escolher(destacado_); };
  so.onArrowDown = [this] { mover(1); };
  so.onArrowUp = [this] { mover(-1); };
  busca_ = new AppSearchField(so);
  topo->addWidget(busca_, 1);
  auto* novo = AppButton::primary(QStringLiteral("Novo Cliente"), [this] { abrirNovoCliente(); });
  novo->setIconName(QStringLiteral("person_add"));
  topo->addWidget(novo);
  auto* fechar = AppButton::ghost(QStringLiteral("close"), {}, [this] { concluir(std::nullopt); });
  fechar->setToolTip(QStringLiteral("Fechar"));
  topo->addWidget(fechar);
  v->addLayout(topo);
  auto* cab = new QHBoxLayout;
  // Lines the headings up with the card columns: on the left 12 of card margin, 44 of avatar and
  // 12 of spacing make 68; on the right 12 of spacing, about 20 of chevron and 12 of margin make
  // 44. The weights 4, 3 and 3 are the card's own stretches.
  cab->setContentsMargins(68, 0, 44, 0);
  for (const auto& [rotulo, peso] : {std::pair{"CLIENTE", 4}, std::pair{"CPF / CNPJ", 3}, std::pair{"CONTATO", 3}}) {
    auto* l = new QLabel(QString::fromUtf8(rotulo));
    l->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:11px; font-weight:700;"));
    cab->addWidget(l, peso);
  }
  v->addLayout(cab);
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* corpo = new QWidget;
  lista_ = new QVBoxLayout(corpo);
  lista_->setContentsMargins(0, 0, 0, 0);
  lista_->setSpacing(8);
  scroll_->setWidget(corpo);
  v->addWidget(scroll_, 1);
  // Escape on an empty search, the barrier or the close button: no choice
  connect(this, &QDialog::finished, this, [this] {
    // concluir raises this flag before it closes the dialog, so a result it delivers is not
    // followed by a second, empty one from here.
    if (concluido_) return;
    concluido_ = true;
    if (onResultado_) onResultado_(std::nullopt);
  });
  // the customers as stored now: a counter opened straight from the login, or before another
  // terminal registered one, holds no list of its own to pick from
  if (clientes_) clientes_->carregarClientes();
  // Connected after the load call, so a change signalled during that call causes no redraw; the
  // first drawing is the explicit one below, and later changes redraw through this connection.
  if (clientes_) connect(clientes_, &AppStateHolder::changed, this, &ModalSelecaoClientePDV::reconstruir);
  reconstruir();
}

// Keeps the order of the input and returns all of it for a blank term. The tests run in turn
// (name, document, e-mail, phone) and stop mattering once one passes. A term such as "123.456" is
// also compared as 123456, so punctuation in the term or in the stored document makes no
// difference.
QList<ClienteModel> ModalSelecaoClientePDV::filtrar(const QList<ClienteModel>& clientes, const QString& termo) {
  const QString chave = termo.trimmed().toLower();
  if (chave.isEmpty()) return clientes;
  const QString digitos = DocumentNormalizer::normalizeDigits(chave);
  QList<ClienteModel> out;
  for (const ClienteModel& c : clientes) {
    // the lists' rule: "joao silva" finds "João da Silva"
    bool passa = ProdutoBuscaInteligenteService::encontraTodasAsPalavras(chave, {c.nome});
    // The test for empty digits is essential: a term such as "maria" leaves none, and contains
    // with an empty string is true for every document, which would let all customers through.
    if (!passa && !digitos.isEmpty() && c.cpfCnpj)
      passa = DocumentNormalizer::normalizeDigits(*c.cpfCnpj).contains(digitos);
    if (!passa && c.email) passa = c.email->toLower().contains(chave);
    if (!passa && !digitos.isEmpty()) {
      // The landline is searched just when there is no mobile, so a match is on the number the
      // card shows.
      if (c.celular)
        passa = DocumentNormalizer::normalizeDigits(*c.celular).contains(digitos);
      else if (c.telefone)
        passa = DocumentNormalizer::normalizeDigits(*c.telefone).contains(digitos);
    }
    if (passa) out.append(c);
  }
  return out;
}

// Takes the first letters of the first and last significant words, so "João da Silva" gives JS and
// "Padaria do Zé Ltda" gives PZ. A single word gives its first two letters, "Maria" becoming MA,
// and a blank name gives CL.
QString ModalSelecaoClientePDV::obterIniciais(const QString& nome) {
  if (nome.trimmed().isEmpty()) return QStringLiteral("CL");
  const QStringList pecas = nome.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  static const QStringList ignoradas = {"de", "da", "do", "das", "dos", "e", "ltda", "me", "sa", "eireli", "s/a"};
  QStringList sig;
  for (const QString& p : pecas)
    if (!ignoradas.contains(p.toLower())) sig << p;
  // A name made up entirely of ignored words falls back to all its words, so first() below has an
  // element to return: "De" gives DE.
  if (sig.isEmpty()) sig = pecas;
  if (sig.size() >= 2) return (sig.first().left(1) + sig.last().left(1)).toUpper();
  return sig.first().left(2).toUpper();
}

// Computed anew on each call, with nothing cached. destacado_ and the card indices are positions
// in this list, so drawing, moving and choosing must all go through it. Without a provider the
// list is empty.
QList<ClienteModel> ModalSelecaoClientePDV::visiveis() const {
  return filtrar(clientes_ ? clientes_->clientesCarregados() : QList<ClienteModel>{}, termo_);
}

// The highlight returns to the first card because the old position belonged to the previous
// result. This must happen before the redraw, which paints the highlight.
void ModalSelecaoClientePDV::setTermo(const QString& termo) {
  termo_ = termo;
  destacado_ = 0;
  reconstruir();
}

// Moves the highlight and stops at both ends without wrapping round; at an end nothing is redrawn.
void ModalSelecaoClientePDV::mover(int passo) {
  const int n = static_cast<int>(visiveis().size());
  // Also protects the clamp below, whose upper bound would be -1 for an empty list, under its
  // lower bound of 0.
  if (n == 0) return;
  const int novo = std::clamp(destacado_ + passo, 0, n - 1);
  if (novo == destacado_) return;
  destacado_ = novo;
  reconstruir();
  QScrollBar* barra = scroll_->verticalScrollBar();
  // One card takes 64 plus 8 of spacing, 72 in all, and the 80 taken off leaves a little more than
  // one card in view above the highlight. Index 5 scrolls to 360 - 80 = 280, while index 1 gives
  // -8 and is held at 0.
  barra->setValue(std::clamp(destacado_ * 72 - 80, 0, barra->maximum()));
}

void ModalSelecaoClientePDV::escolher(int indice) {
  const auto lista = visiveis();
  // The index comes from a drawn card or from the highlight, and the provider's list may have
  // become shorter since, so it is checked against the current one.
  if (indice < 0 || indice >= lista.size()) return;
  destacado_ = indice;
  concluir(lista.at(indice));
}

// The one way to end with a customer. The flag goes up first because accept and reject emit
// finished, whose handler would otherwise report an empty choice. The callback runs last, from a
// local copy, when the picker has already closed.
void ModalSelecaoClientePDV::concluir(const std::optional<ClienteModel>& c) {
  if (concluido_) return;
  concluido_ = true;
  auto cb = onResultado_;
  c ? accept() : reject();
  if (cb) cb(c);
}

void ModalSelecaoClientePDV::reconstruir() {
  // takeAt passes the item to the caller, hence the delete. Its widget is separate: deleteLater
  // waits for the event loop, so it is hidden at once to keep old cards from showing among the new
  // ones. Stretch items have no widget.
  while (QLayoutItem* item = lista_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const auto lista = visiveis();
  if (lista.isEmpty()) {
    auto* vazio = new QWidget;
    auto* v = new QVBoxLayout(vazio);
    auto* icone = iconeSelecao(QStringLiteral("person_search"), 44, QStringLiteral("#94A3B8"));
    icone->setAlignment(Qt::AlignCenter);
    // An empty list means two things: nobody is registered, or the typed term matched nobody. The
    // term tells them apart.
    auto* t = new QLabel(termo_.isEmpty() ? QStringLiteral("Nenhum cliente cadastrado no sistema")
                                          : QStringLiteral("Nenhum cliente encontrado para \"%1\"").arg(termo_));
    t->setObjectName(QStringLiteral("mensagemVazia"));
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-weight:700; color:#334155;"));
    auto* d = new QLabel(QStringLiteral("Cadastre um novo cliente clicando no botão acima"));
    d->setAlignment(Qt::AlignCenter);
    d->setStyleSheet(QStringLiteral("color:#64748B;"));
    v->addStretch(1);
    v->addWidget(icone);
    v->addWidget(t);
    v->addWidget(d);
    v->addStretch(1);
    lista_->addWidget(vazio, 1);
    return;
  }
  // Each card captures its position in the list just read, so the cards hold good until the next
  // redraw replaces them all.
  for (int i = 0; i < lista.size(); ++i)
    lista_->addWidget(new CartaoCliente(lista.at(i), i, i == destacado_, [this, i] { escolher(i); }));
  // Takes up the free height, so a few cards stay together at the top.
  lista_->addStretch(1);
}

// Opens the quick form over the picker, starting from what was typed in the search. The pointer
// returned is valid until the form closes, because the form deletes itself then.
CadastroRapidoClienteDialog* ModalSelecaoClientePDV::abrirNovoCliente() {
  QPointer<ModalSelecaoClientePDV> self(this);
  auto* d = new CadastroRapidoClienteDialog(window(), clientes_, busca_->text(), deps_, [self](const ClienteModel& c) {
    // The form is a separate window and may outlive the picker; the guarded pointer becomes null
    // in that case and the callback does nothing.
    if (!self) return;
    self->concluir(c);
    // Attached to the picker's parent, since concluir has just closed the picker.
    showBlurredPopup(self->parentWidget(),
                     QStringLiteral("Cliente %1 cadastrado e selecionado "
                                    "para a venda!")
                         .arg(c.nome),
                     QStringLiteral("Cliente Selecionado"), PopupType::success);
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// ---- CadastroRapidoClienteDialog -----------------------------------------------------

CadastroRapidoClienteDialog::CadastroRapidoClienteDialog(QWidget* context, ClienteProvider* clientes,
                                                         const QString& termo, CadastroRapidoDependencias deps,
                                                         std::function<void(const ClienteModel&)> onCadastrado)
    : AppDialog(
          context, QStringLiteral("Novo Cadastro de Cliente"),
          [] {
            // The base class needs its content before this class has members to keep it in, so the
            // widget is made here, named, and found again by that name in the constructor body.
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("cadastroRapidoConteudo"));
            return w;
          }(),
          [] {
            AppDialog::Options o;
            o.maxWidth = 720;
            return o;
          }()),
      clientes_(clientes),
      deps_(std::move(deps)),
      onCadastrado_(std::move(onCadastrado)) {
  // Changes nothing when the picker has already completed the set, but a form opened by other code
  // depends on it.
  deps_.completar();
  setObjectName(QStringLiteral("cadastroRapidoCliente"));
  // Decides whether the typed text starts as document or as name. "12345678901" goes to doc, while
  // "123.456" contains points and goes to nome, as does an empty term, for which the flag starts
  // false.
  bool soDigitos = !termo.isEmpty();
  for (const QChar c : termo) soDigitos = soDigitos && c.isDigit();
  if (soDigitos)
    valores_.insert(QStringLiteral("doc"), MaskUtils::formatarCpfCnpj(termo));
  else
    valores_.insert(QStringLiteral("nome"), termo);
  // Settled before construir, because the labels of the name and rgIe fields depend on it.
  tipo_ = DocumentNormalizer::tipoPessoa(valores_.value(QStringLiteral("doc")), tipo_);
  valores_.insert(QStringLiteral("limite"), QStringLiteral("0,00"));
  auto* host = card()->findChild<QWidget*>(QStringLiteral("cadastroRapidoConteudo"));
  auto* hostLayout = new QVBoxLayout(host);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  // the form scrolls inside the dialog
  rolagem_ = new QScrollArea;
  rolagem_->setWidgetResizable(true);
  rolagem_->setFrameShape(QFrame::NoFrame);
  rolagem_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem_->setMinimumHeight(480);
  hostLayout->addWidget(rolagem_);
  // Comes last: it needs the scroll area and fills the fields from the values set above.
  construir();
}

// Gives null for a key that has no field. The two search buttons use the result unchecked because
// construir registers doc and cep in every build.
AppTextField* CadastroRapidoClienteDialog::campo(const QString& nome) const { return campos_.value(nome); }

// Copies the text of the current fields into valores_ and leaves keys without a field alone. It
// must run before the fields are replaced or valores_ is read, or the latest typing is lost.
// State, city and the active switch are not included; their own callbacks store them.
void CadastroRapidoClienteDialog::coletar() {
  for (auto it = campos_.constBegin(); it != campos_.constEnd(); ++it)
    if (it.value()) valores_.insert(it.key(), it.value()->text());
}

// Replaces the whole form with one built from the stored state, as the person type changes labels
// and hints. On the first call there are no fields yet, so coletar leaves the constructor's values
// as they are.
void CadastroRapidoClienteDialog::construir() {
  coletar();
  if (corpo_) {
    // Deletion is deferred because this method can run inside the change handler of a field that
    // belongs to the old body; destroying it at once would pull the field from under its own call.
    corpo_->hide();
    corpo_->deleteLater();
  }
  // Without this the map would go on pointing at fields of the discarded body.
  campos_.clear();
  const bool pj = tipo_ == QLatin1String("PJ");
  QPointer<CadastroRapidoClienteDialog> self(this);
  auto* corpo = new QWidget;
  corpo_ = corpo;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 8, 0);
  v->setSpacing(12);
  // Creates a field with its stored value and registers it under the same key, which is what lets
  // coletar find the text again. The comparison is by text, and the limit gets the currency field.
  auto campo = [this](const char* chave, AppTextField::Options o) {
    o.initialValue = valores_.value(QLatin1String(chave));
    auto* f = chave == QLatin1String("limite") ? new AppCurrencyField(o) : new AppTextField(o);
    campos_.insert(QLatin1String(chave), f);
    return f;
  };
  auto linha = [](const QList<QPair<QWidget*, int>>& itens) {
    auto* h = new QHBoxLayout;
    h->setSpacing(12);
    for (const auto& [w, peso] : itens) h->addWidget(w, peso, Qt::AlignTop);
    return h;
  };
  AppTextField::Options doc;
  doc.label = QStringLiteral("CPF ou CNPJ");
  doc.hint = QStringLiteral("Digite CPF ou CNPJ (Busca Automática ReceitaWS)");
  doc.formatters = {std::make_shared<CpfCnpjInputFormatter>()};
  doc.onChanged = [self](const QString& t) {
    if (!self) return;
    // the canonical document decides: a CNPJ with letters has fewer than 14 digits
    const QString d = DocumentNormalizer::normalizeDigits(t);
    const QString tipo = DocumentNormalizer::tipoPessoa(t, QString());
    if (tipo == QLatin1String("PJ")) {
      // Typed text is saved before tipo_ changes. The form is rebuilt just when the type really
      // switches, so further typing in a CNPJ does not replace the field under the cursor.
      self->coletar();
      const bool trocou = self->tipo_ != QLatin1String("PJ");
      self->tipo_ = QStringLiteral("PJ");
      // Starts before the rebuild, so that buscandoCnpj_ is already set and the new button shows
      // the hourglass. A CNPJ with letters does not reach 14 digits and starts no look-up.
      if (d.size() == 14) self->buscarCnpj(d);
      if (trocou) self->construir();
    } else if (tipo == QLatin1String("PF") && d.size() == 11 && self->tipo_ != QLatin1String("PF")) {
      self->coletar();
      self->tipo_ = QStringLiteral("PF");
      self->construir();
    }
  };
  auto* campoDoc = campo("doc", doc);
  auto* lupa =
      AppButton::ghost(buscandoCnpj_ ? QStringLiteral("hourglass_empty") : QStringLiteral("search"), {}, [self] {
        if (!self) return;
        const QString d = DocumentNormalizer::normalizeDigits(self->campo("doc")->text());
        // Any other length brings up the explanation and sends no request.
        if (d.size() == 14) {
          self->buscarCnpj(d);
          return;
        }
        showBlurredPopup(
            self, QStringLiteral("Informe um CNPJ com 14 dígitos para buscar automaticamente os dados na ReceitaWS."),
            QStringLiteral("Consulta CNPJ"), PopupType::info);
      });
  lupa->setToolTip(QStringLiteral("Buscar dados na ReceitaWS"));
  campoDoc->setSuffixWidget(lupa);
  AppTextField::Options rg;
  rg.label = pj ? QStringLiteral("Inscrição Estadual (IE)") : QStringLiteral("RG do Cliente");
  rg.hint = QStringLiteral("Opcional");
  v->addLayout(linha({{campoDoc, 3}, {campo("rgIe", rg), 2}}));
  AppTextField::Options nome;
  nome.label = pj ? QStringLiteral("Razão Social / Nome da Empresa") : QStringLiteral("Nome Completo do Cliente");
  nome.hint = pj ? QStringLiteral("Ex: Mercado Bom Preço Ltda") : QStringLiteral("Ex: Maria da Silva");
  nome.isRequired = true;
  v->addWidget(campo("nome", nome));
  AppTextField::Options cel;
  cel.label = QStringLiteral("Celular / WhatsApp");
  cel.hint = QStringLiteral("(00) 00000-0000");
  cel.formatters = {std::make_shared<PhoneInputFormatter>()};
  AppTextField::Options email;
  email.label = QStringLiteral("E-mail");
  email.hint = QStringLiteral("cliente@email.com.br");
  v->addLayout(linha({{campo("cel", cel), 1}, {campo("email", email), 1}}));
  auto* titulo = new QLabel(QStringLiteral("Endereço e Localização (Tabela Oficial de Cidades)"));
  titulo->setStyleSheet(QStringLiteral("font-weight:700; color:#334155; padding-top:6px;"));
  v->addWidget(titulo);
  AppTextField::Options cep;
  cep.label = QStringLiteral("CEP");
  cep.hint = QStringLiteral("00000-000");
  cep.formatters = {std::make_shared<CepInputFormatter>()};
  cep.onChanged = [self](const QString& t) {
    const QString d = DocumentNormalizer::normalizeDigits(t);
    // The look-up starts by itself once eight digits are there: "12345-678" becomes 12345678 and
    // is sent, "12345-67" is not.
    if (self && d.size() == 8) self->buscarCep(d);
  };
  auto* campoCep = campo("cep", cep);
  campoCep->setFixedWidth(180);
  auto* lupaCep = AppButton::ghost(QStringLiteral("search"), {}, [self] {
    // Passes on whatever digits are present; buscarCep ignores any count other than eight.
    if (self) self->buscarCep(DocumentNormalizer::normalizeDigits(self->campo("cep")->text()));
  });
  campoCep->setSuffixWidget(lupaCep);
  AppTextField::Options rua;
  rua.label = QStringLiteral("Logradouro / Rua");
  rua.hint = QStringLiteral("Ex: Av. Paulista");
  v->addLayout(linha({{campoCep, 0}, {campo("rua", rua), 1}}));
  AppTextField::Options num;
  num.label = QStringLiteral("Número");
  num.hint = QStringLiteral("123");
  AppTextField::Options bairro;
  bairro.label = QStringLiteral("Bairro");
  bairro.hint = QStringLiteral("Centro");
  AppTextField::Options comp;
  comp.label = QStringLiteral("Complemento");
  comp.hint = QStringLiteral("Apto, Sala...");
  auto* campoNum = campo("num", num);
  campoNum->setFixedWidth(110);
  v->addLayout(linha({{campoNum, 0}, {campo("bairro", bairro), 1}, {campo("comp", comp), 1}}));
  CidadeEstadoRow::Options row;
  row.uf = uf_;
  row.cidade = cidade_;
  row.busca = deps_.buscaCidades;
  // Keeps state and city outside valores_, with an empty string for "none"; salvar turns that back
  // into an absent value.
  row.onChanged = [self](const std::optional<QString>& uf, const std::optional<QString>& cidade) {
    if (!self) return;
    self->uf_ = uf.value_or(QString());
    self->cidade_ = cidade.value_or(QString());
  };
  v->addWidget(new CidadeEstadoRow(row));
  AppTextField::Options lim;
  lim.label = QStringLiteral("Limite de Crédito Total Concedido (R$)");
  lim.hint = QStringLiteral("0,00");
  v->addWidget(campo("limite", lim));
  AppToggleCard::Options tg;
  tg.title = QStringLiteral("Cliente Ativo");
  tg.activeDescription = QStringLiteral("Este cliente está ativo e pode realizar operações.");
  tg.inactiveDescription = QStringLiteral("Este cliente está inativo e não pode realizar operações.");
  tg.value = ativo_;
  tg.icon = QStringLiteral("person");
  tg.activeLabel = QStringLiteral("Ativo");
  tg.inactiveLabel = QStringLiteral("Inativo");
  // The callback needs the card, yet it must be given to the card's constructor. The shared holder
  // solves this: the callback captures it empty and it is filled right after construction. It
  // holds a QPointer, so it neither owns the card nor keeps the address of a deleted one.
  auto chave = std::make_shared<QPointer<AppToggleCard>>();
  tg.onChanged = [self, chave](bool val) {
    if (!self) return;
    self->ativo_ = val;
    if (*chave) (*chave)->setValue(val);
  };
  auto* toggle = new AppToggleCard(tg);
  *chave = toggle;
  v->addWidget(toggle);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch(1);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->reject();
  });
  cancelar->setIconName(QStringLiteral("close"));
  salvar_ = AppButton::primary(QStringLiteral("Cadastrar e Selecionar"), [self] {
    if (self) self->salvar();
  });
  salvar_->setIconName(QStringLiteral("check"));
  salvar_->setLoadingLabel(QStringLiteral("Salvando..."));
  // A rebuild during a save must show the new button as busy, as the previous one did.
  salvar_->setLoading(salvando_);
  acoes->addWidget(cancelar);
  acoes->addWidget(salvar_);
  v->addLayout(acoes);
  // Read before the swap, so the rebuilt form can return to the place the user had scrolled to.
  const int posicao = rolagem_->verticalScrollBar()->value();
  // setWidget deletes the widget it replaces immediately. Taking the old body out first leaves its
  // end to the deferred deletion requested above, which matters when one of its fields is still
  // running its handler.
  rolagem_->takeWidget();
  rolagem_->setWidget(corpo);
  rolagem_->verticalScrollBar()->setValue(posicao);
}

// Checks name and document, builds the model from the stored state and saves it. Any failure
// leaves the dialog open with what was typed; success closes it and hands the customer to the
// callback.
void CadastroRapidoClienteDialog::salvar() {
  // Ignores a second request that arrives while the first is still saving.
  if (salvando_) return;
  coletar();
  const QString nome = valores_.value(QStringLiteral("nome")).trimmed();
  if (nome.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Por favor, informe o Nome ou Razão Social do cliente."),
                     QStringLiteral("Campo Obrigatório"), PopupType::warning);
    return;
  }
  // Blank text becomes an absent value, so "  " is stored as nothing and " Centro " as "Centro".
  auto opcional = [this](const char* k) -> std::optional<QString> {
    const QString t = valores_.value(QLatin1String(k)).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
  };
  // An empty answer means no objection; otherwise the text is shown as it comes. The current type
  // chooses which document name goes with the check.
  const QString erroDoc =
      MaskUtils::erroCpfCnpj(valores_.value(QStringLiteral("doc")),
                             tipo_ == QLatin1String("PJ") ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
  if (!erroDoc.isEmpty()) {
    showBlurredPopup(this, erroDoc, QStringLiteral("Documento Inválido"), PopupType::warning);
    return;
  }
  ClienteModel c(nome);
  c.cpfCnpj = opcional("doc");
  c.rgIe = opcional("rgIe");
  c.email = opcional("email");
  c.celular = opcional("cel");
  c.cep = opcional("cep");
  c.logradouro = opcional("rua");
  c.numero = opcional("num");
  c.complemento = opcional("comp");
  c.bairro = opcional("bairro");
  // Worked out again from the final document, with tipo_ as the second argument, since the text
  // may have changed after the last switch of type.
  c.tipoPessoa = DocumentNormalizer::tipoPessoa(c.cpfCnpj.value_or(QString()), tipo_);
  c.estadoSigla = uf_.isEmpty() ? std::nullopt : std::optional<QString>(uf_);
  c.cidadeNome = cidade_.isEmpty() ? std::nullopt : std::optional<QString>(cidade_);
  c.limiteCreditoCentavos = CurrencyFormatter::parseToCentavos(valores_.value(QStringLiteral("limite")));
  c.ativo = ativo_;
  salvando_ = true;
  if (salvar_) salvar_->setLoading(true);
  // A missing provider counts as a failed save, and the message below tells the two cases apart.
  const bool ok = clientes_ && clientes_->salvarCliente(c);
  // Lowered on both outcomes, otherwise a failed save would block every later attempt.
  salvando_ = false;
  if (salvar_) salvar_->setLoading(false);
  if (!ok) {
    // what was typed stays; the reason is the repository's
    showBlurredPopup(this, clientes_ ? clientes_->ultimoErro() : QStringLiteral("Cadastro de clientes indisponível."),
                     QStringLiteral("Erro ao Salvar"), PopupType::error);
    return;
  }
  // Copied before closing, as the dialog may be set to delete itself on close. The form closes
  // first and the callback follows, so the picker is concluded with no form left on top.
  auto cb = onCadastrado_;
  accept();
  if (cb) cb(c);
}

// Leaves to postos_ the decision whether a looked-up value may replace the present one, and writes
// just when it agrees. The comparison uses valores_, so coletar must run first or it would judge
// outdated text.
void CadastroRapidoClienteDialog::preencherDaConsulta(const QString& chave, const QString& valor) {
  QString atual = valores_.value(chave);
  if (postos_.preencher(chave, atual, valor)) valores_.insert(chave, atual);
}

// Redraws after a look-up and returns the focus to the new field with the same key. The map is
// emptied first because construir begins with coletar: with "Rua A" just stored and the old rua
// field still blank, that call would write the blank over it. Use this, not construir alone, after
// changing valores_ for a key that has a field.
void CadastroRapidoClienteDialog::reconstruirMantendoFoco() {
  const AppPreenchimentoConsulta::FocoGuardado foco = AppPreenchimentoConsulta::guardarFoco(campos_);
  campos_.clear();
  construir();
  AppPreenchimentoConsulta::devolverFoco(foco, campos_);
}

void CadastroRapidoClienteDialog::buscarCep(const QString& digitos) {
  if (digitos.size() != 8) return;
  buscandoCep_ = true;
  // Read here, on the calling side, so the background task works on copies and does not touch the
  // dialog.
  const QString base = deps_.cepBaseUrl();
  QPointer<CadastroRapidoClienteDialog> self(this);
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos] { return CepService::consultar(base, digitos); },
      [self](std::optional<CepEndereco> r, std::exception_ptr erro) {
        // The dialog may have been closed while the request was running.
        if (!self) return;
        self->buscandoCep_ = false;
        if (!r) {
          // not reached is not "not found"; either way what was typed stays
          if (AppTextField* f = self->campos_.value(QStringLiteral("cep")))
            f->setNote(CepService::textoSemEndereco(erro));
          return;
        }
        // Takes in what was typed while the request was running, so the merge below neither loses
        // it nor compares against old text.
        self->coletar();
        self->preencherDaConsulta(QStringLiteral("rua"), r->logradouro);
        self->preencherDaConsulta(QStringLiteral("bairro"), r->bairro);
        // State and city do not pass through postos_: a value that came back replaces the current
        // one, and an absent one leaves it.
        if (r->uf) self->uf_ = *r->uf;
        if (r->localidade) self->cidade_ = *r->localidade;
        self->reconstruirMantendoFoco();
      });
}

void CadastroRapidoClienteDialog::buscarCnpj(const QString& digitos) {
  if (digitos.size() != 14) return;
  buscandoCnpj_ = true;
  // The function is copied out of the members, so the task can finish even if the dialog is gone.
  auto consultar = deps_.consultarCnpj;
  QPointer<CadastroRapidoClienteDialog> self(this);
  runInBackground<ReceitaWsEmpresa>(
      this, [consultar, digitos] { return consultar(digitos); },
      [self](ReceitaWsEmpresa r, std::exception_ptr erro) {
        if (!self) return;
        // Lowered before any rebuild, so the new button shows the magnifier again.
        self->buscandoCnpj_ = false;
        if (erro) {
          // said under the field: the look-up started on its own, a window would take what is typed next
          if (AppTextField* f = self->campos_.value(QStringLiteral("doc")))
            f->setNote(QStringLiteral("Não foi possível buscar automaticamente os dados do CNPJ: ") +
                       describeException(erro));
          return;
        }
        self->coletar();
        auto se = [self](const char* k, const QString& v) { self->preencherDaConsulta(QLatin1String(k), v); };
        self->tipo_ = QStringLiteral("PJ");
        // The trade name comes first and the registered company name steps in when it is blank.
        se("nome", r.nomeFantasia.trimmed().isEmpty() ? r.razaoSocial : r.nomeFantasia);
        // Unlike the other fields, the document is written without asking postos_, in the
        // formatted form of the number the service returned.
        self->valores_.insert(QStringLiteral("doc"), MaskUtils::formatarCpfCnpj(r.cnpj));
        se("cel", r.telefone);
        se("email", r.email);
        se("cep", r.cep);
        se("rua", r.logradouro);
        se("num", r.numero);
        se("comp", r.complemento);
        se("bairro", r.bairro);
        // A blank state or city in the answer leaves the one already chosen.
        if (!r.uf.trimmed().isEmpty()) self->uf_ = r.uf.trimmed();
        if (!r.cidade.trimmed().isEmpty()) self->cidade_ = r.cidade.trimmed();
        self->reconstruirMantendoFoco();
        // Fetched after the rebuild, because a note set on the earlier field would vanish with it.
        if (AppTextField* f = self->campos_.value(QStringLiteral("doc")))
          f->setNote(QStringLiteral("Dados preenchidos pela Receita Federal."));
      });
}
