/*
 * Lets the user pick the customer of a service, or register a new one, and hands the answer to a
 * callback. abrir builds the dialog and wires its signals; typing reloads clientes_, and clicks or
 * arrow keys move selecionado_, after which atualizarLista redraws the rows. The choice is a copy
 * matched by id, so it survives a reload of the list. respondido_ lets the callback run at most
 * once, with a customer from confirmar or with nullopt when the dialog closes otherwise.
 */
#include "screens/nfse/selecionar_tomador_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

#include "core/icons/material_icons.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_toast.h"
#include "services/clientes/clientes_repositorio.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Background and text colour pairs for the avatars. obterCoresAvatar works modulo 5, the number of
// pairs here, so the two must change together.
const QList<QPair<QColor, QColor>> stKCores{{QColor(0xE0, 0xF2, 0xFE), QColor(0x02, 0x84, 0xC7)},
                                            {QColor(0xDC, 0xFC, 0xE7), QColor(0x16, 0xA3, 0x4A)},
                                            {QColor(0xEA, 0xF0, 0xFD), QColor(0x02, 0x84, 0xC7)},
                                            {QColor(0xFF, 0xE4, 0xE6), QColor(0xE1, 0x1D, 0x1D)},
                                            {QColor(0xFE, 0xF3, 0xC7), QColor(0xD9, 0x77, 0x06)}};

}  // namespace

SelecionarTomadorDialog::SelecionarTomadorDialog(QWidget* contexto, QWidget* conteudo, AppDialog::Options opcoes)
    : AppDialog(contexto, QStringLiteral("Selecionar Tomador do Serviço"), conteudo, std::move(opcoes)) {}

// Takes the first letters of the first two words, not of the last: "Maria da Silva" gives "MD". A
// single word gives its first two letters, "Ana" becoming "AN", and so does one fixed first word
// whatever follows it. A blank name gives "CL", so the avatar is not left empty.
QString SelecionarTomadorDialog::gerarIniciais(const QString& nome) {
  const QStringList partes = nome.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (partes.isEmpty()) return QStringLiteral("CL");
  const QString primeira = partes.first();
  if (primeira.toUpper() == QLatin1String("QUENTARIM") || partes.size() == 1) return primeira.left(2).toUpper();
  return (primeira.left(1) + partes.at(1).left(1)).toUpper();
}

// Derives a colour from the name's hash plus the row index, so the same name may change colour
// when it moves to another row. A hash of -7 at row 1 gives (1 + 7) % 5 = 3, the fourth pair.
QPair<QColor, QColor> SelecionarTomadorDialog::obterCoresAvatar(const QString& nome, int indice) {
  const qint64 h = static_cast<qint64>(qHash(nome));
  const qint64 i = (static_cast<qint64>(indice) + (h < 0 ? -h : h)) % 5;
  // In C++ the remainder keeps the sign of the dividend, so a negative index could give -3; adding
  // 5 turns that into 2, a valid position.
  return stKCores.at(static_cast<int>(i < 0 ? i + 5 : i));
}

// Either the flag or the name is enough, so a record named "Consumidor Final" gets the group icon
// even without the flag. Sorting and the initial choice look at the flag alone.
bool SelecionarTomadorDialog::linhaConsumidor(const ClienteModel& c) {
  return c.isPadrao || c.nome.toUpper().contains(QStringLiteral("CONSUMIDOR FINAL"));
}

// Builds, wires, loads and opens the dialog, then returns it. The dialog deletes itself on
// closing, so a caller that keeps the pointer should hold it in a QPointer.
SelecionarTomadorDialog* SelecionarTomadorDialog::abrir(QWidget* contexto,
                                                        std::function<void(std::optional<ClienteModel>)> aoEscolher,
                                                        const QString& termo) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options b;
  b.hint = QStringLiteral("Digite o nome, CPF ou CNPJ para buscar...");
  b.prefixIcon = QStringLiteral("search");
  auto* busca = new AppTextField(b);
  busca->setObjectName(QStringLiteral("buscaTomadorPicker"));
  v->addWidget(busca);
  auto* lista = new QListWidget;
  lista->setObjectName(QStringLiteral("listaTomadores"));
  lista->setMinimumHeight(300);
  lista->setSpacing(3);
  v->addWidget(lista, 1);
  auto* caixa = new QFrame;
  caixa->setObjectName(QStringLiteral("caixaNovoTomador"));
  caixa->setStyleSheet(
      QStringLiteral("#caixaNovoTomador{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* ch = new QHBoxLayout(caixa);
  auto* cv = new QVBoxLayout;
  auto* t1 = rico(new QLabel(QStringLiteral("<b>Não encontrou o cliente?</b>")));
  auto* t2 = new QLabel(QStringLiteral("Você pode cadastrar um novo cliente ou verificar se o CPF/CNPJ está correto."));
  t2->setWordWrap(true);
  t2->setStyleSheet(QStringLiteral("color:#64748B;"));
  cv->addWidget(t1);
  cv->addWidget(t2);
  ch->addLayout(cv, 1);
  auto* cadastrar = AppButton::secondary(QStringLiteral("Cadastrar cliente"), {});
  cadastrar->setObjectName(QStringLiteral("cadastrarCliente"));
  ch->addWidget(cadastrar);
  v->addWidget(caixa);

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* selecionar = AppButton::primary(QStringLiteral("Selecionar"), {});
  selecionar->setObjectName(QStringLiteral("confirmarTomador"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Escolha o cliente (pessoa física ou jurídica) que será o tomador deste serviço.");
  o.actions = {cancelar, selecionar};
  o.maxWidth = 620;
  auto* d = new SelecionarTomadorDialog(contexto ? contexto->window() : nullptr, conteudo, o);
  d->setObjectName(QStringLiteral("selecionarTomadorDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  // These members are set before the first load, since carregarClientes ends in atualizarLista,
  // which uses lista_ straight away.
  d->aoEscolher_ = std::move(aoEscolher);
  d->busca_ = busca;
  d->lista_ = lista;
  d->confirmar_ = selecionar;
  QPointer<SelecionarTomadorDialog> self(d);
  // Covers the closings without a choice, such as the cancel button. confirmar raises respondido_
  // before it accepts, so this handler then stays silent instead of adding a nullopt after the
  // customer.
  connect(d, &QDialog::finished, d, [self] {
    if (!self || self->respondido_) return;
    self->respondido_ = true;
    if (self->aoEscolher_) self->aoEscolher_(std::nullopt);
  });
  cancelar->setOnPressed([self] {
    if (self) self->reject();
  });
  selecionar->setOnPressed([self] {
    if (self) self->confirmar();
  });
  cadastrar->setOnPressed([self] {
    if (self) self->abrirCadastroRapido();
  });
  // The query runs again at every text change. This connection has to exist before the starting
  // term is set further down, because that first search relies on it.
  connect(busca->input(), &QLineEdit::textChanged, d, [self](const QString& t) {
    if (self) self->carregarClientes(t);
  });
  // the arrows in the search walk the rows shown, as in the list itself
  struct SetasDaBusca : QObject {
    QPointer<SelecionarTomadorDialog> dialogo;
    explicit SetasDaBusca(SelecionarTomadorDialog* d) : QObject(d), dialogo(d) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false passes the event on to the field, so typing and the other keys work as
      // usual.
      if (e->type() != QEvent::KeyPress || !dialogo) return false;
      const auto* k = static_cast<QKeyEvent*>(e);
      // Arrows combined with a modifier are left to the field too.
      if (k->modifiers() != Qt::NoModifier || (k->key() != Qt::Key_Down && k->key() != Qt::Key_Up)) return false;
      dialogo->moverSelecao(k->key() == Qt::Key_Down ? 1 : -1);
      // The key is consumed here, so the field does not react to it as well.
      return true;
    }
  };
  // The dialog is the filter's parent and frees it when it is destroyed.
  busca->input()->installEventFilter(new SetasDaBusca(d));
  // A row of -1 means that no row is current, and is ignored so it does not clear the choice.
  connect(lista, &QListWidget::currentRowChanged, d, [self](int linha) {
    if (self && linha >= 0) self->selecionar(linha);
  });
  connect(lista, &QListWidget::itemDoubleClicked, d, [self](QListWidgetItem* item) {
    if (!self || !item) return;
    // The row number is taken before selecionar runs, because that rebuilds the list and destroys
    // the item the signal delivered.
    self->selecionar(self->lista_->row(item));
    self->confirmar();
  });
  // Setting an empty text in an empty field emits no change, so without a starting term the load
  // has to be called directly.
  if (termo.isEmpty()) {
    d->carregarClientes();
  } else {
    busca->input()->setText(termo);  // the search runs on its change
  }
  d->openOver();
  // what was typed goes on after the text it started with, never over it
  if (!termo.isEmpty()) {
    busca->input()->deselect();
    busca->input()->end(false);
  }
  return d;
}

// Reads the customers matching the query, sorts them and settles which one is chosen. If the read
// throws, the previous rows and choice stay and the problem is logged; the list is redrawn and
// carregado emitted either way.
void SelecionarTomadorDialog::carregarClientes(const QString& query) {
  carregando_ = true;
  try {
    QList<ClienteModel> l = novoClienteRepository().getClientes(30, std::nullopt, query);
    // Default customers come first, then the rest by name in case-sensitive order. Being stable,
    // the sort keeps the repository's order for equal names.
    std::stable_sort(l.begin(), l.end(), [](const ClienteModel& a, const ClienteModel& b) {
      if (a.isPadrao != b.isPadrao) return a.isPadrao;
      return a.nome < b.nome;
    });
    clientes_ = l;
    // a search that hides the chosen row moves the choice to the first row shown: Enter takes
    // only what the user sees
    if (selecionado_ && std::none_of(clientes_.cbegin(), clientes_.cend(),
                                     [this](const ClienteModel& c) { return c.id == selecionado_->id; }))
      selecionado_ = clientes_.isEmpty() ? std::nullopt : std::optional<ClienteModel>(clientes_.first());
    // Reached without a choice on the first load, or after a search that found nothing. The first
    // customer not flagged as default is preferred: with the default row, Ana and Bruno, Ana is
    // chosen. If every row is a default one, the first stays.
    if (!selecionado_ && !clientes_.isEmpty()) {
      selecionado_ = clientes_.first();
      for (const ClienteModel& c : clientes_)
        if (!c.isPadrao) {
          selecionado_ = c;
          break;
        }
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[SelecionarTomadorDialog] Clientes não lidos: ") + QString::fromUtf8(e.what()));
  }
  carregando_ = false;
  atualizarLista();
  emit carregado();
}

// Rebuilds the rows from clientes_ and selecionado_, in the same order, so a list row number is
// also an index into clientes_. The single exception is the placeholder for an empty result.
void SelecionarTomadorDialog::atualizarLista() {
  // Clearing and setting the current item would emit currentRowChanged, which leads to selecionar
  // and back into this method. Blocking the signals until the end of the method breaks that loop.
  const QSignalBlocker bloqueio(lista_);
  lista_->clear();
  if (clientes_.isEmpty()) {
    auto* item = new QListWidgetItem(QStringLiteral("Nenhum cliente localizado."));
    // Without flags the placeholder can be neither selected nor activated.
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    lista_->addItem(item);
  }
  for (int i = 0; i < clientes_.size(); ++i) {
    const ClienteModel& c = clientes_.at(i);
    const bool escolhido = selecionado_ && selecionado_->id == c.id;
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, c.id);
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("linhaTomador"));
    w->setStyleSheet(
        escolhido ? QStringLiteral("#linhaTomador{background:#EFF6FF;border:1px solid #2563EB;border-radius:8px;}")
                  : QStringLiteral("#linhaTomador{background:white;border:1px solid #E2E8F0;border-radius:8px;}"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(10, 6, 10, 6);
    auto* avatar = new QLabel;
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    const bool consumidor = linhaConsumidor(c);
    if (consumidor) {
      MaterialIcons::ensureLoaded();
      avatar->setFont(MaterialIcons::font(20));
      avatar->setText(MaterialIcons::glyph(QStringLiteral("groups")));
      avatar->setStyleSheet(QStringLiteral("background:#E2E8F0;color:#475569;border-radius:18px;"));
    } else {
      // A copy of the row index goes into the colour, so neighbouring rows tend to differ.
      const auto [fundo, texto] = obterCoresAvatar(c.nome, i);
      avatar->setText(gerarIniciais(c.nome));
      avatar->setStyleSheet(
          QStringLiteral("background:%1;color:%2;border-radius:18px;font-weight:700;").arg(fundo.name(), texto.name()));
    }
    h->addWidget(avatar);
    auto* tv = new QVBoxLayout;
    auto* nome = new QLabel(c.nome);
    nome->setStyleSheet(QStringLiteral("font-weight:600;color:#0F172A;"));
    tv->addWidget(nome);
    const QString doc = c.cpfCnpj.value_or(QString()).trimmed();
    QStringList info{doc.isEmpty() ? QStringLiteral("Sem CPF/CNPJ") : doc};
    // a customer without a city shows none: no place is invented for it
    const QString cidade = c.cidadeNome.value_or(QString()).trimmed();
    const QString uf = c.estadoSigla.value_or(QString()).trimmed();
    // With city "Recife" and state "PE" the line ends in "Recife/PE"; with the city alone, no
    // slash is added.
    if (!cidade.isEmpty() || !uf.isEmpty()) info << cidade + (uf.isEmpty() ? QString() : QStringLiteral("/") + uf);
    auto* detalhe = new QLabel(info.join(QStringLiteral(" • ")));
    detalhe->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    tv->addWidget(detalhe);
    h->addLayout(tv, 1);
    // A consumer row shows "Padrão" even while chosen; there the blue border is what marks the
    // choice.
    auto* marca = new QLabel(consumidor  ? QStringLiteral("Padrão")
                             : escolhido ? QStringLiteral("◉")
                                         : QStringLiteral("○"));
    marca->setStyleSheet(QStringLiteral("color:#475569;"));
    h->addWidget(marca);
    // The list does not size a row after the widget placed in it, so the height is given here. The
    // width of 0 is no real measure: the labels stretch with the row.
    item->setSizeHint(QSize(0, 52));
    lista_->addItem(item);
    // The item must already be in the list at this point; the list then owns the widget and
    // deletes it with the row on the next clear.
    lista_->setItemWidget(item, w);
    // Keeps the list's own current row in step with selecionado_, with no signal sent because of
    // the blocker.
    if (escolhido) lista_->setCurrentItem(item);
  }
  // Confirming is possible just while a customer is chosen, so an empty search result disables the
  // button.
  if (confirmar_) confirmar_->setActionEnabled(selecionado_.has_value());
}

void SelecionarTomadorDialog::selecionar(int linha) {
  // Also stops the placeholder: it sits at row 0 while clientes_ is empty.
  if (linha < 0 || linha >= clientes_.size()) return;
  selecionado_ = clientes_.at(linha);
  atualizarLista();
}

// Moves the choice by passo rows and stops at both ends without wrapping. With three rows and the
// last chosen, +1 gives 3, limited to 2. If the chosen customer is not among the rows, the first
// one is taken, whatever the direction.
void SelecionarTomadorDialog::moverSelecao(int passo) {
  if (clientes_.isEmpty()) return;
  int atual = -1;
  for (int i = 0; i < clientes_.size(); ++i)
    if (selecionado_ && clientes_.at(i).id == selecionado_->id) atual = i;
  selecionar(std::clamp(atual < 0 ? 0 : atual + passo, 0, static_cast<int>(clientes_.size()) - 1));
}

// Does nothing without a choice or after an answer was given, so a double click followed by Enter
// cannot answer twice.
void SelecionarTomadorDialog::confirmar() {
  if (!selecionado_ || respondido_) return;
  // Must come before accept, which emits finished; otherwise that handler would report nullopt
  // first.
  respondido_ = true;
  // The customer and the callback are copied out because accepting closes a dialog that deletes
  // itself. The callback runs last, when the dialog is already closed and may be followed by
  // another.
  const ClienteModel c = *selecionado_;
  auto aoEscolher = aoEscolher_;
  accept();
  if (aoEscolher) aoEscolher(c);
}

// Opens a second dialog over this one to register a customer with a few fields. On success the new
// customer becomes the choice here, but the user still has to confirm it.
void SelecionarTomadorDialog::abrirCadastroRapido() {
  QPointer<SelecionarTomadorDialog> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  // Shared between the handlers of the two type buttons and the save button, which run after this
  // method has returned; a local variable would no longer exist by then.
  auto tipo = std::make_shared<QString>(QStringLiteral("PF"));
  auto* chips = new QHBoxLayout;
  auto* pf = AppButton::primary(QStringLiteral("Pessoa Física (CPF)"), {});
  pf->setObjectName(QStringLiteral("chipPf"));
  auto* pj = AppButton::secondary(QStringLiteral("Pessoa Jurídica (CNPJ)"), {});
  pj->setObjectName(QStringLiteral("chipPj"));
  chips->addWidget(pf);
  chips->addWidget(pj);
  chips->addStretch();
  v->addLayout(chips);
  const auto campo = [v](const char* nome, const QString& rotulo) {
    AppTextField::Options o;
    o.label = rotulo;
    auto* c = new AppTextField(o);
    c->setObjectName(QString::fromLatin1(nome));
    v->addWidget(c);
    return c;
  };
  AppTextField* nome = campo("novoNome", QStringLiteral("Nome Completo *"));
  AppTextField* doc = campo("novoDocumento", QStringLiteral("CPF"));
  auto* h = new QHBoxLayout;
  AppTextField::Options oc;
  oc.label = QStringLiteral("Cidade");
  auto* cidade = new AppTextField(oc);
  cidade->setObjectName(QStringLiteral("novoCidade"));
  AppTextField::Options ou;
  ou.label = QStringLiteral("UF");
  ou.maxLength = 2;
  auto* uf = new AppTextField(ou);
  uf->setObjectName(QStringLiteral("novoUf"));
  h->addWidget(cidade, 3);
  h->addWidget(uf, 1);
  v->addLayout(h);
  // relabelling rebuilds nothing: the typed text stays
  const auto escolherTipo = [tipo, pf, pj, nome, doc](const QString& t) {
    *tipo = t;
    const bool fisica = t == QLatin1String("PF");
    pf->setEmphasis(fisica ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    pj->setEmphasis(fisica ? AppButtonEmphasis::standard : AppButtonEmphasis::primary);
    // The caption is found by its object name inside the field; if no such label exists, the text
    // simply stays as it was.
    if (auto* l = nome->findChild<QLabel*>(QStringLiteral("fieldCaption")))
      l->setText(fisica ? QStringLiteral("Nome Completo *") : QStringLiteral("Razão Social *"));
    if (auto* l = doc->findChild<QLabel*>(QStringLiteral("fieldCaption")))
      l->setText(fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
  };
  pf->setOnPressed([escolherTipo] { escolherTipo(QStringLiteral("PF")); });
  pj->setOnPressed([escolherTipo] { escolherTipo(QStringLiteral("PJ")); });

  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar tomador"), {});
  salvar->setObjectName(QStringLiteral("salvarNovoTomador"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 480;
  auto* modal = new AppDialog(window(), QStringLiteral("Cadastrar Novo Tomador"), conteudo, o);
  modal->setObjectName(QStringLiteral("cadastroRapidoTomador"));
  modal->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> mp(modal);
  cancelar->setOnPressed([mp] {
    if (mp) mp->reject();
  });
  salvar->setOnPressed([self, mp, tipo, nome, doc, cidade, uf] {
    // The fields captured here are raw pointers owned by the modal, so its QPointer is tested
    // before they are read.
    if (!mp) return;
    const QString n = nome->text().trimmed();
    if (n.isEmpty()) {
      AppToast::warning(mp, QStringLiteral("Informe o nome do tomador."));
      return;
    }
    ClienteModel c;
    // The id is created here, not by the storage, which makes it possible to read the row back by
    // it after saving.
    c.id = UuidUtil::v7();
    c.nome = n.toUpper();
    // letters of an alphanumeric CNPJ are kept; a CNPJ makes a legal person whatever chip is on
    const QString documento = DocumentNormalizer::normalizeCpfCnpj(doc->text().trimmed());
    c.cpfCnpj = documento.isEmpty() ? std::nullopt : std::optional<QString>(documento);
    // A normalised document of 14 characters is stored as PJ even with the PF button on; one of
    // 11, or none at all, keeps the type the user picked.
    c.tipoPessoa = documento.size() == 14 ? QStringLiteral("PJ") : *tipo;
    // blank stays blank: the register gets no city or state the user did not give
    const QString cid = cidade->text().trimmed();
    const QString est = uf->text().trimmed().toUpper();
    c.cidadeNome = cid.isEmpty() ? std::nullopt : std::optional<QString>(cid);
    c.estadoSigla = est.isEmpty() ? std::nullopt : std::optional<QString>(est);
    c.isPadrao = false;
    c.ativo = true;
    try {
      cadastrarClienteComDireito(c);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[SelecionarTomadorDialog] Tomador não cadastrado: ") + QString::fromUtf8(e.what()));
      AppToast::error(mp, QStringLiteral("Tomador não cadastrado: ") + QString::fromUtf8(e.what()));
      // Returning before accept keeps the form open with its text, so the user can correct it and
      // save again.
      return;
    }
    mp->accept();
    // The customer is stored by now, so if the selection dialog has closed meanwhile there is
    // nothing left to refresh.
    if (!self) return;
    // Called without the typed search, which could leave the new customer out of the rows.
    self->carregarClientes();
    // the stored row, as it reads back
    const auto lido = novoClienteRepository().getClienteById(c.id);
    // Set after the reload, since loading may put another row in selecionado_. If the row cannot
    // be found, the values just entered are used instead.
    self->selecionado_ = lido ? *lido : c;
    // A second redraw is needed because the one inside carregarClientes still marked the earlier
    // choice.
    self->atualizarLista();
    emit self->cadastrado();
  });
  modal->openOver();
}
