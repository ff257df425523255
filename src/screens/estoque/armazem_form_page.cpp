/*
 * Builds and runs the form that creates or edits one warehouse, depending on whether an
 * ArmazemModel was passed in. Type and default flag are held in members that start from the model
 * and follow the widgets through signals, while name and description are read from their fields
 * only when saving. redesenhar() derives the counter, product total, notice and save button from
 * that state, so code that changes it calls redesenhar() afterwards. Saving, deactivating and
 * listing products go through deps_.armazens, and a successful save or deactivation ends by
 * calling onVoltar_.
 */
#include "screens/estoque/armazem_form_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/armazem_provider.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"

namespace {

// The label has no parent, so the caller must put it in a layout that belongs to a widget.
QLabel* afRotulo(const QString& t) {
  auto* l = new QLabel(t);
  l->setStyleSheet(QStringLiteral("color:#334155; font-size:12px; font-weight:600;"));
  return l;
}

// Returns a parentless card that the caller must add to a layout, and hands back through corpo the
// layout where the card's content goes, below the title and subtitle. The style is tied to the
// object name because QLabel is itself a QFrame: a plain frame rule would draw the border around
// each label inside too.
QFrame* afCartao(const QString& titulo, const QString& sub, QVBoxLayout** corpo) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("cartaoArmazem"));
  f->setStyleSheet(QStringLiteral("#cartaoArmazem{background:white; border:1px solid #E2E8F0; border-radius:12px;}"));
  auto* v = new QVBoxLayout(f);
  auto* t = new QLabel(titulo);
  t->setStyleSheet(QStringLiteral("font-size:15px; font-weight:700; color:#0F172A;"));
  auto* s = new QLabel(sub);
  s->setStyleSheet(QStringLiteral("font-size:12px; color:#64748B;"));
  v->addWidget(t);
  v->addWidget(s);
  *corpo = v;
  return f;
}

// A missing or invalid date becomes a dash. The conversion to local time can change the day shown:
// 01:00 UTC falls on the previous day in a UTC-3 zone.
QString afData(const std::optional<QDateTime>& d) {
  return d && d->isValid() ? d->toLocalTime().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

// The combo index is a position in this array and in kRotulosTipo, so both must keep the same
// order and length; index 2, for instance, is AREA_VENDA and reads "Loja / Venda". The loops and
// the range check that use them have 6 written out, so a new type means changing those too.
const TipoArmazem kTiposArmazem[] = {TipoArmazem::PRINCIPAL, TipoArmazem::DEPOSITO,  TipoArmazem::AREA_VENDA,
                                     TipoArmazem::AVARIA,    TipoArmazem::DEVOLUCAO, TipoArmazem::OUTRO};
const char* const kRotulosTipo[] = {"Principal", "Depósito", "Loja / Venda", "Avaria", "Devolução", "Outro"};

}  // namespace

// Without a model the page is in creation mode: the members keep their initial values, no delete
// button is built and the product list is disabled. Signals are connected only after each widget
// has its starting value, so filling the form does not trigger the handlers.
ArmazemFormPage::ArmazemFormPage(std::optional<ArmazemModel> armazem, QString filialId, EstoqueDependencias deps,
                                 std::function<void()> onVoltar, QWidget* parent)
    : QWidget(parent),
      armazem_(std::move(armazem)),
      filialId_(std::move(filialId)),
      deps_(std::move(deps)),
      onVoltar_(std::move(onVoltar)) {
  setObjectName(QStringLiteral("ArmazemFormPage"));
  // Lets the page itself take keyboard focus, which keyPressEvent needs in order to receive Esc,
  // F2 and Del when no field is focused.
  setFocusPolicy(Qt::StrongFocus);
  setStyleSheet(QStringLiteral(
      "QLineEdit, QComboBox, QPlainTextEdit{border:1px solid #CBD5E1; border-radius:8px; padding:6px 8px;"
      " background:white; font-size:13px;}"));
  if (armazem_) {
    tipo_ = armazem_->tipo;
    padrao_ = armazem_->isPadrao;
    ativo_ = armazem_->ativo;
  }
  // Button and signal lambdas hold this guarded pointer, which turns null when the page is
  // destroyed, so a late call does nothing.
  QPointer<ArmazemFormPage> self(this);
  auto* raiz = new QVBoxLayout(this);
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  auto* caminho = new QLabel(isEdicao() ? QStringLiteral("Cadastros > Estoque > Armazéns > Editar")
                                        : QStringLiteral("Cadastros > Estoque > Armazéns > Novo"));
  caminho->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
  auto* titulo = new QLabel(isEdicao() ? QStringLiteral("Editar Armazém") : QStringLiteral("Novo Armazém"));
  titulo->setObjectName(QStringLiteral("tituloArmazemForm"));
  titulo->setStyleSheet(QStringLiteral("font-size:20px; font-weight:800; color:#0F172A;"));
  titulos->addWidget(caminho);
  titulos->addWidget(titulo);
  topo->addLayout(titulos);
  topo->addStretch();
  topo->addWidget(AppButton::secondary(QStringLiteral("Voltar (ESC)"), [self] {
    if (self && self->onVoltar_) self->onVoltar_();
  }));
  raiz->addLayout(topo);

  QVBoxLayout* corpo = nullptr;
  raiz->addWidget(
      afCartao(QStringLiteral("Dados do Armazém"), QStringLiteral("Informações principais do armazém."), &corpo));
  auto* linha = new QHBoxLayout;
  auto* vn = new QVBoxLayout;
  vn->addWidget(afRotulo(QStringLiteral("Nome do Armazém *")));
  nome_ = new QLineEdit(armazem_ ? armazem_->nome : QString());
  nome_->setObjectName(QStringLiteral("armazemNome"));
  nome_->setPlaceholderText(QStringLiteral("Ex: Armazém Principal, Depósito Central..."));
  vn->addWidget(nome_);
  linha->addLayout(vn, 5);
  auto* vt = new QVBoxLayout;
  vt->addWidget(afRotulo(QStringLiteral("Tipo de Armazém *")));
  tipoCombo_ = new QComboBox;
  tipoCombo_->setObjectName(QStringLiteral("armazemTipo"));
  // Adding the first item to an empty combo already selects index 0, which is why the handler is
  // connected after the loop. Connected earlier, it would overwrite tipo_ with PRINCIPAL, and an
  // AVARIA warehouse (index 3) would open, and be saved, with the wrong type.
  for (int i = 0; i < 6; ++i) {
    tipoCombo_->addItem(QString::fromUtf8(kRotulosTipo[i]), i);
    if (kTiposArmazem[i] == tipo_) tipoCombo_->setCurrentIndex(i);
  }
  // The index is -1 when a combo has no selection, hence the range check before reading the array.
  connect(tipoCombo_, &QComboBox::currentIndexChanged, this, [self](int i) {
    if (self && i >= 0 && i < 6) self->tipo_ = kTiposArmazem[i];
  });
  vt->addWidget(tipoCombo_);
  linha->addLayout(vt, 4);
  corpo->addLayout(linha);
  corpo->addWidget(afRotulo(QStringLiteral("Descrição / Observação")));
  descricao_ = new QPlainTextEdit(armazem_ ? armazem_->descricao.value_or(QString()) : QString());
  descricao_->setObjectName(QStringLiteral("armazemDescricao"));
  descricao_->setPlaceholderText(
      QStringLiteral("Armazém principal da empresa. Utilizado para estoque geral de produtos."));
  descricao_->setFixedHeight(72);
  corpo->addWidget(descricao_);
  contador_ = new QLabel;
  contador_->setObjectName(QStringLiteral("armazemContador"));
  contador_->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:11px;"));
  corpo->addWidget(contador_, 0, Qt::AlignRight);
  connect(descricao_, &QPlainTextEdit::textChanged, this, [self] {
    if (!self) return;
    const QString t = self->descricao_->toPlainText();
    if (t.size() > kMaxDescricao) {
      // stops accepting input at the limit
      QTextCursor c = self->descricao_->textCursor();
      // setPlainText fires textChanged again from inside this handler. The nested run finds
      // exactly kMaxDescricao characters, skips the cut and only redraws, so the recursion stops
      // after one level. The cursor is put back at the end because setPlainText moves it to the
      // start.
      self->descricao_->setPlainText(t.left(kMaxDescricao));
      c.setPosition(kMaxDescricao);
      self->descricao_->setTextCursor(c);
    }
    self->redesenhar();
  });

  QVBoxLayout* corpoProdutos = nullptr;
  raiz->addWidget(afCartao(QStringLiteral("Produtos neste armazém"),
                           QStringLiteral("Quantidade de produtos atualmente cadastrados neste armazém."),
                           &corpoProdutos));
  auto* lp = new QHBoxLayout;
  total_ = new QLabel;
  total_->setObjectName(QStringLiteral("armazemTotalProdutos"));
  total_->setStyleSheet(QStringLiteral("font-size:22px; font-weight:800; color:#0F172A;"));
  lp->addWidget(total_);
  lp->addWidget(new QLabel(QStringLiteral("produtos")));
  lp->addStretch();
  auto* ver = AppButton::secondary(QStringLiteral("Visualizar Produtos"), [self] {
    if (self) self->abrirProdutos();
  });
  ver->setObjectName(QStringLiteral("visualizarProdutos"));
  // A warehouse that has not been saved yet has no id to list products for.
  ver->setActionEnabled(isEdicao());
  lp->addWidget(ver);
  corpoProdutos->addLayout(lp);

  QVBoxLayout* corpoConfig = nullptr;
  raiz->addWidget(
      afCartao(QStringLiteral("Configuração"), QStringLiteral("Configurações e status do armazém."), &corpoConfig));
  padraoBox_ =
      new QCheckBox(QStringLiteral("Usar como armazém padrão desta loja\nVendas e entradas utilizarão este "
                                   "armazém automaticamente."));
  padraoBox_->setObjectName(QStringLiteral("armazemPadrao"));
  // Set before the connection below: toggled calls redesenhar(), which uses aviso_ and salvar_,
  // and neither has been created at this point.
  padraoBox_->setChecked(padrao_);
  connect(padraoBox_, &QCheckBox::toggled, this, [self](bool on) {
    if (!self) return;
    self->padrao_ = on;
    self->redesenhar();
  });
  corpoConfig->addWidget(padraoBox_);
  aviso_ = new QLabel;
  aviso_->setObjectName(QStringLiteral("armazemAviso"));
  // The notices are long sentences; without wrapping they would force the page to a very wide
  // minimum size.
  aviso_->setWordWrap(true);
  aviso_->setStyleSheet(
      QStringLiteral("background:#FFFBEB; border:1px solid #FDE68A; border-radius:8px; padding:8px; color:#92400E;"));
  corpoConfig->addWidget(aviso_);
  raiz->addStretch();

  auto* rodape = new QHBoxLayout;
  const QString autor = QStringLiteral(" · registro do sistema");
  // A warehouse that was never changed has no atualizadoEm, so its creation date is shown as the
  // last change. A new one shows dashes and no author.
  auto* info = new QLabel(
      QStringLiteral("Código: ") + codigoTexto() + QStringLiteral("\nCriado em: ") +
      (armazem_ ? afData(armazem_->criadoEm) : QStringLiteral("—")) + (armazem_ ? autor : QString()) +
      QStringLiteral("\nÚltima alteração: ") +
      (armazem_ ? afData(armazem_->atualizadoEm ? armazem_->atualizadoEm : std::optional<QDateTime>(armazem_->criadoEm))
                : QStringLiteral("—")) +
      (armazem_ ? autor : QString()));
  info->setObjectName(QStringLiteral("armazemRodape"));
  info->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
  rodape->addWidget(info);
  rodape->addStretch();
  if (isEdicao()) {
    auto* ex = AppButton::danger(QStringLiteral("Excluir Armazém (Del)"), [self] {
      if (self) self->excluir();
    });
    ex->setObjectName(QStringLiteral("excluirArmazem"));
    rodape->addWidget(ex);
  }
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar (ESC)"), [self] {
    if (self && self->onVoltar_) self->onVoltar_();
  }));
  salvar_ = AppButton::primary(
      isEdicao() ? QStringLiteral("Salvar Alterações (F2)") : QStringLiteral("Cadastrar Armazém (F2)"), [self] {
        if (self) self->salvar();
      });
  salvar_->setObjectName(QStringLiteral("salvarArmazem"));
  rodape->addWidget(salvar_);
  raiz->addLayout(rodape);

  // The total is read once, when the page opens. A failed count shows 0 instead of preventing the
  // form from opening.
  if (isEdicao() && deps_.armazens) {
    try {
      totalProdutos_ = deps_.armazens->contarTotalProdutos(armazem_->id);
    } catch (const std::exception&) {
      totalProdutos_ = 0;
    }
  }
  // Must come after all widgets exist, since it writes to the counter, total, notice and save
  // button without null checks.
  redesenhar();
}

ArmazemFormPage::~ArmazemFormPage() = default;

QString ArmazemFormPage::codigoTexto() const {
  return armazem_ ? armazem_->codigo : QStringLiteral("Gerado automaticamente");
}

// These setters go through the widgets rather than the members, so the same handlers run as for
// typed input: the description limit applies, and the default flag refreshes the notice.
void ArmazemFormPage::setNome(const QString& t) { nome_->setText(t); }
void ArmazemFormPage::setDescricao(const QString& t) { descricao_->setPlainText(t); }
void ArmazemFormPage::setPadrao(bool padrao) { padraoBox_->setChecked(padrao); }
// The combo's own signal updates tipo_. A type that is not in kTiposArmazem leaves the selection
// as it was.
void ArmazemFormPage::setTipo(TipoArmazem tipo) {
  for (int i = 0; i < 6; ++i)
    if (kTiposArmazem[i] == tipo) tipoCombo_->setCurrentIndex(i);
}

// Finds the first warehouse in the provider's list marked as default, skipping the one being
// edited by id so that it never counts as its own rival. Returns nothing when there is no provider
// or no other default.
std::optional<ArmazemModel> ArmazemFormPage::outroPadrao() const {
  if (!deps_.armazens) return std::nullopt;
  for (const ArmazemModel& a : deps_.armazens->armazens())
    if (a.isPadrao && (!armazem_ || a.id != armazem_->id)) return a;
  return std::nullopt;
}

// Tests isHidden() rather than isVisible(): a label on a page not yet shown is not visible,
// although its notice is already set.
QString ArmazemFormPage::aviso() const { return aviso_->isHidden() ? QString() : aviso_->text(); }

// Safe to repeat, as it only reads state and rewrites the widgets. The "/300" is literal text, so
// it has to be kept in step with kMaxDescricao.
void ArmazemFormPage::redesenhar() {
  contador_->setText(QString::number(descricao_->toPlainText().size()) + QStringLiteral("/300"));
  total_->setText(CurrencyFormatter::formatQuantity(totalProdutos_));
  QString texto;
  // Two cases give a notice: the box is ticked while another warehouse is the default, or it is
  // unticked on a warehouse stored as default. Ticked with no other default, or unticked on an
  // ordinary warehouse, leaves the text empty and hides the label.
  if (padrao_) {
    if (const auto outro = outroPadrao())
      texto = QStringLiteral("Aviso: O armazém \"") + outro->nome + QStringLiteral("\" (") + outro->codigo +
              QStringLiteral(
                  ") é atualmente o padrão desta loja. Ao salvar, ele deixará de ser o padrão "
                  "automaticamente, garantindo que esta loja tenha exclusivamente um único armazém padrão.");
  } else if (armazem_ && armazem_->isPadrao) {
    texto = QStringLiteral(
        "Atenção: Esta loja precisa de ao menos um armazém padrão para que o PDV e compras funcionem corretamente. "
        "Caso desmarque este, lembre-se de definir outro armazém como padrão.");
  }
  aviso_->setText(texto);
  aviso_->setVisible(!texto.isEmpty());
  salvar_->setActionEnabled(!salvando_);
}

// Validates, then creates or updates through the provider, and leaves the page only on success. On
// any failure the form stays open with what was typed.
void ArmazemFormPage::salvar() {
  if (salvando_) return;
  const QString nome = nome_->text().trimmed();
  if (nome.isEmpty()) {
    AppToast::info(this, QStringLiteral("Informe o nome do armazém."));
    return;
  }
  if (!deps_.armazens) return;
  // Removing the default flag needs another active warehouse to take over. With default A and only
  // an inactive B, outroAtivo stays false and the save is refused; with B active it goes ahead,
  // and the notice has already asked the user to choose a new default.
  if (!padrao_ && armazem_ && armazem_->isPadrao) {
    bool outroAtivo = false;
    for (const ArmazemModel& a : deps_.armazens->armazens())
      if (a.ativo && a.id != armazem_->id) outroAtivo = true;
    if (!outroAtivo) {
      AppToast::info(this, QStringLiteral("Esta loja possui apenas este armazém. Ele deve permanecer como padrão."));
      return;
    }
  }
  // Blocks a second save while this one runs, and the redraw disables the button to match.
  // Exceptions are caught below so that the flag is always cleared again; otherwise the form could
  // no longer save.
  salvando_ = true;
  redesenhar();
  const QString descricao = descricao_->toPlainText().trimmed();
  bool ok = false;
  try {
    if (!armazem_) {
      // A branch given to the constructor takes precedence over the one from the dependencies.
      const QString filial = filialId_.isEmpty() ? deps_.filialId() : filialId_;
      ok = deps_.armazens->criarArmazem(nome, descricao, tipo_, padrao_, deps_.empresaId(), filial).has_value();
    } else {
      // Starts from a copy of the loaded model so that the id, code and other fields the form does
      // not edit reach the update unchanged.
      ArmazemModel a = *armazem_;
      a.nome = nome;
      a.tipo = tipo_;
      a.descricao = descricao;
      a.isPadrao = padrao_;
      a.ativo = ativo_;
      ok = deps_.armazens->atualizarArmazem(a);
    }
  } catch (const std::exception& e) {
    AppToast::info(this, QStringLiteral("Erro ao salvar armazém: ") + QString::fromUtf8(e.what()));
  }
  salvando_ = false;
  redesenhar();
  if (!ok) {
    if (deps_.armazens->erro()) AppToast::info(this, *deps_.armazens->erro());
    return;
  }
  // Shown on the window, not on the page, because the page is about to be left.
  AppToast::info(window(), armazem_ ? QStringLiteral("Armazém atualizado com sucesso!")
                                    : QStringLiteral("Armazém cadastrado com sucesso!"));
  // Stays last: the callback may destroy this page, so no member may be touched after it.
  if (onVoltar_) onVoltar_();
}

// Deactivates the warehouse rather than erasing it. The default one is refused first, then
// podeInativar() may refuse with its own reason, and only then is the user asked to confirm.
void ArmazemFormPage::excluir() {
  if (!armazem_ || !deps_.armazens) return;
  if (armazem_->isPadrao) {
    AppToast::info(
        this, QStringLiteral("Não é possível excluir o armazém padrão da loja. Defina outro como padrão primeiro."));
    return;
  }
  const PodeInativarArmazem r = deps_.armazens->podeInativar(armazem_->id);
  if (!r.pode) {
    AppToast::info(this, r.motivo.value_or(QStringLiteral("Não é possível excluir este armazém.")));
    return;
  }
  QPointer<ArmazemFormPage> self(this);
  // Copied so that the confirmation callback does not depend on armazem_ when the answer arrives.
  const QString id = armazem_->id;
  AppConfirmDialog::show(
      this, QStringLiteral("Excluir Armazém"),
      QStringLiteral("Deseja realmente inativar o armazém \"") + armazem_->nome +
          QStringLiteral("\"?\n\nEle não receberá mais operações, mas o histórico de movimentações será mantido."),
      QStringLiteral("Sim, Excluir"),
      [self, id](bool sim) {
        // The page or the provider may be gone by the time the user answers, so both are checked
        // again here.
        if (!sim || !self || !self->deps_.armazens) return;
        if (!self->deps_.armazens->inativarArmazem(id)) {
          if (self->deps_.armazens->erro()) AppToast::info(self, *self->deps_.armazens->erro());
          return;
        }
        AppToast::info(self->window(), QStringLiteral("Armazém excluído com sucesso!"));
        if (self->onVoltar_) self->onVoltar_();
      },
      {}, true);
}

// Opens the product list over the page and returns the dialog, or null when there is no saved
// warehouse, no provider, or the right is refused. The dialog deletes itself on close, so a caller
// must not keep the raw pointer beyond that.
QWidget* ArmazemFormPage::abrirProdutos() {
  if (!armazem_ || !deps_.armazens) return nullptr;
  QList<QVariantMap> linhas;
  try {
    linhas = deps_.armazens->listarProdutosDoArmazem(armazem_->id);
  } catch (const AppException& e) {
    // a refused right opens nothing; any other failure shows the list empty
    if (e.codigo() == GuardaDeAcesso::kCodigoRecusa) {
      AppToast::info(this, e.mensagem());
      return nullptr;
    }
  } catch (const std::exception&) {
  }
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  // Counts all rows loaded; the search below does not change it.
  auto* cab = new QLabel(QStringLiteral("Total de ") + QString::number(linhas.size()) +
                         QStringLiteral(" produto(s) cadastrados"));
  v->addWidget(cab);
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("buscaProdutosArmazem"));
  busca->setPlaceholderText(QStringLiteral("Buscar por código, descrição ou EAN..."));
  v->addWidget(busca);
  auto* lista = new QLabel;
  lista->setObjectName(QStringLiteral("listaProdutosArmazem"));
  // Product descriptions are data: as plain text, any markup in them is shown literally, and the
  // line breaks that separate the rows are kept.
  lista->setTextFormat(Qt::PlainText);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setWidget(lista);
  scroll->setMinimumHeight(300);
  v->addWidget(scroll);
  // The rows are captured by value, so each keystroke filters in memory without asking the
  // provider again. The two widget pointers stay valid because both end up owned by c, which is
  // also the context of the connection below.
  auto filtrar = [linhas, busca, lista] {
    const QString q = busca->text().trimmed().toLower();
    QStringList out;
    for (const QVariantMap& r : linhas) {
      const QString d = r.value(QStringLiteral("descricao")).toString();
      const QString ci = r.value(QStringLiteral("codigo_interno")).toString();
      const QString cb = r.value(QStringLiteral("codigo_barras")).toString();
      // An empty search keeps every row; otherwise a case-insensitive match in any one of the
      // three fields is enough.
      if (!q.isEmpty() && !d.toLower().contains(q) && !ci.toLower().contains(q) && !cb.toLower().contains(q)) continue;
      const QString un = r.value(QStringLiteral("unidade")).toString().isEmpty()
                             ? QStringLiteral("UN")
                             : r.value(QStringLiteral("unidade")).toString();
      out << (ci.isEmpty() ? QStringLiteral("—") : ci) + QStringLiteral(" - ") + d + QStringLiteral("   EAN: ") +
                 (cb.isEmpty() ? QStringLiteral("—") : cb) + QStringLiteral(" | Unidade: ") + un +
                 QStringLiteral("   ") +
                 CurrencyFormatter::formatQuantity(r.value(QStringLiteral("quantidade")).toDouble()) +
                 QLatin1Char(' ') + un;
    }
    lista->setText(out.isEmpty() ? QStringLiteral("Nenhum produto encontrado neste armazém.")
                                 : out.join(QLatin1Char('\n')));
  };
  connect(busca, &QLineEdit::textChanged, c, filtrar);
  // Fills the list for the first time, as textChanged fires only once the user types.
  filtrar();
  // Created with an empty action because the dialog it must close does not exist yet; the action
  // is set further down.
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 800;
  auto* d = new AppDialog(this, QStringLiteral("Produtos no armazém: ") + armazem_->nome, c, o);
  d->setObjectName(QStringLiteral("ProdutosArmazemDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  fechar->setOnPressed([dp] {
    if (dp) dp->close();
  });
  d->openOver();
  return d;
}

// A focused field gets the key first, so the page handles only what the field does not consume.
// Each shortcut returns at once, since going back or saving may destroy the page.
void ArmazemFormPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      if (onVoltar_) onVoltar_();
      return;
    case Qt::Key_F2:
      salvar();
      return;
    case Qt::Key_Delete:
      // On a new warehouse there is nothing to delete, so Del goes on to the default handling.
      if (isEdicao()) {
        excluir();
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}
