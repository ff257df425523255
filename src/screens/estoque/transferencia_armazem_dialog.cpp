/*
 * Moves a quantity of one product from one warehouse to another through a form. User actions
 * update the chosen ids, product or quantity, and redesenhar then repaints the form from that
 * state. A change of origin or product first reloads the available balance, because it depends on
 * both. Confirming checks the input, asks again when the quantity exceeds the balance, and hands
 * over to transferir, which calls the warehouse provider. The salvando_ flag keeps a second
 * transfer from starting while one is running.
 */
#include "screens/estoque/transferencia_armazem_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "models/transferencia_armazem_model.h"
#include "providers/armazem_provider.h"
#include "providers/produto_provider.h"
#include "widgets/button/app_button.h"

namespace {
QLabel* taRotulo(const QString& t) {
  auto* l = new QLabel(t);
  l->setStyleSheet(QStringLiteral("color:#334155; font-size:12px; font-weight:600;"));
  return l;
}
}  // namespace

// Wraps the form in an AppDialog, wires closing and the F2 key, opens it and returns it. The
// returned dialog deletes itself when closed, so a caller that keeps the pointer should hold it in
// a QPointer.
AppDialog* TransferenciaArmazemDialog::abrir(QWidget* context, QList<ArmazemModel> armazens,
                                             const std::optional<QString>& origemId, const QString& filialId,
                                             EstoqueDependencias deps, std::function<void()> aposTransferir) {
  auto* c = new TransferenciaArmazemDialog(std::move(armazens), origemId, filialId, std::move(deps),
                                           std::move(aposTransferir));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Informe o armazém de origem, o destino e os itens para transferir.");
  o.maxWidth = 820;
  // The lambdas below hold guarded pointers, so a late signal finds null instead of a destroyed
  // widget.
  QPointer<TransferenciaArmazemDialog> cp(c);
  auto* d = new AppDialog(context, QStringLiteral("Transferência entre Armazéns"), c, o);
  d->setObjectName(QStringLiteral("TransferenciaArmazemDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(d);
  QObject::connect(c, &TransferenciaArmazemDialog::fechar, d, [dp] {
    if (dp) dp->close();
  });
  // The shortcut calls confirmar directly and does not look at whether the button is enabled, so
  // confirmar has to do its own check for a running transfer.
  auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), d);
  QObject::connect(f2, &QShortcut::activated, c, [cp] {
    if (cp) cp->confirmar();
  });
  d->openOver();
  return d;
}

TransferenciaArmazemDialog::TransferenciaArmazemDialog(QList<ArmazemModel> armazens,
                                                       const std::optional<QString>& origemId, QString filialId,
                                                       EstoqueDependencias deps, std::function<void()> aposTransferir,
                                                       QWidget* parent)
    : QWidget(parent),
      armazens_(std::move(armazens)),
      filialId_(std::move(filialId)),
      deps_(std::move(deps)),
      aposTransferir_(std::move(aposTransferir)) {
  setObjectName(QStringLiteral("TransferenciaConteudo"));
  setStyleSheet(QStringLiteral(
      "QLineEdit, QComboBox, QPlainTextEdit{border:1px solid #CBD5E1; border-radius:8px; padding:6px 8px;"
      " background:white; font-size:13px;}"));
  // A missing or empty origin falls back to the first warehouse, and an empty list leaves both ids
  // empty.
  origemId_ = origemId && !origemId->isEmpty() ? *origemId : (armazens_.isEmpty() ? QString() : armazens_.first().id);
  destinoId_ = armazens_.isEmpty() ? QString() : armazens_.last().id;
  // Picks the first warehouse that is not the origin. With A, B, C and origin A, the destination
  // starts as C and becomes B here. With a single warehouse nothing matches, both ids stay equal,
  // and confirmar refuses the transfer.
  for (const ArmazemModel& a : armazens_)
    if (a.id != origemId_) {
      destinoId_ = a.id;
      break;
    }
  QPointer<TransferenciaArmazemDialog> self(this);
  auto* v = new QVBoxLayout(this);
  auto* linha = new QHBoxLayout;
  auto* vo = new QVBoxLayout;
  vo->addWidget(taRotulo(QStringLiteral("Armazém de origem")));
  origem_ = new QComboBox;
  origem_->setObjectName(QStringLiteral("transfOrigem"));
  vo->addWidget(origem_);
  linha->addLayout(vo);
  linha->addWidget(new QLabel(QStringLiteral("→")));
  auto* vd = new QVBoxLayout;
  vd->addWidget(taRotulo(QStringLiteral("Armazém de destino")));
  destino_ = new QComboBox;
  destino_->setObjectName(QStringLiteral("transfDestino"));
  vd->addWidget(destino_);
  linha->addLayout(vd);
  v->addLayout(linha);
  // The activated signal fires only on a user's choice, not on setCurrentIndex, so redesenhar can
  // refill both combos without calling back into these handlers.
  connect(origem_, &QComboBox::activated, this, [self](int i) {
    if (self && i >= 0) self->setOrigem(self->origem_->itemData(i).toString());
  });
  connect(destino_, &QComboBox::activated, this, [self](int i) {
    if (self && i >= 0) self->setDestino(self->destino_->itemData(i).toString());
  });

  v->addWidget(taRotulo(QStringLiteral("Produto *")));
  produtoCombo_ = new QComboBox;
  produtoCombo_->setObjectName(QStringLiteral("transfProduto"));
  // The placeholder carries an empty id. When no product has the chosen id, the handler below
  // passes an empty optional, which clears the selection.
  produtoCombo_->addItem(QStringLiteral("Selecione o produto a transferir..."), QString());
  if (deps_.produtos)
    for (const ProdutoModel& p : deps_.produtos->produtos())
      produtoCombo_->addItem(p.codigoInterno + QStringLiteral(" - ") + p.descricao, p.id);
  connect(produtoCombo_, &QComboBox::activated, this, [self](int i) {
    if (!self) return;
    const QString id = self->produtoCombo_->itemData(i).toString();
    std::optional<ProdutoModel> p;
    // The product is looked up by id in the provider's current list, not by row, since this combo
    // is filled only once.
    if (self->deps_.produtos)
      for (const ProdutoModel& m : self->deps_.produtos->produtos())
        if (m.id == id) p = m;
    self->selecionarProduto(p);
  });
  v->addWidget(produtoCombo_);

  auto* lq = new QHBoxLayout;
  auto* vq = new QVBoxLayout;
  vq->addWidget(taRotulo(QStringLiteral("Quantidade *")));
  quantidade_ = new QLineEdit(QStringLiteral("1,000"));
  quantidade_->setObjectName(QStringLiteral("transfQuantidade"));
  vq->addWidget(quantidade_);
  lq->addLayout(vq);
  auto* vdisp = new QVBoxLayout;
  vdisp->addWidget(taRotulo(QStringLiteral("Estoque disponível (origem)")));
  disponivelLabel_ = new QLabel;
  disponivelLabel_->setObjectName(QStringLiteral("transfDisponivel"));
  vdisp->addWidget(disponivelLabel_);
  lq->addLayout(vdisp);
  v->addLayout(lq);
  // Connected after the initial text is set, and redesenhar never writes to this field, so typing
  // cannot start a loop.
  connect(quantidade_, &QLineEdit::textChanged, this, [self] {
    if (self) self->redesenhar();
  });
  alerta_ = new QLabel;
  alerta_->setObjectName(QStringLiteral("transfAlerta"));
  alerta_->setWordWrap(true);
  alerta_->setStyleSheet(QStringLiteral("color:#B91C1C; font-weight:600;"));
  v->addWidget(alerta_);
  v->addWidget(taRotulo(QStringLiteral("Motivo / Observação (opcional)")));
  observacao_ = new QPlainTextEdit;
  observacao_->setObjectName(QStringLiteral("transfObservacao"));
  observacao_->setPlaceholderText(QStringLiteral("Informe o motivo da transferência..."));
  observacao_->setFixedHeight(64);
  v->addWidget(observacao_);
  auto* bs = new QHBoxLayout;
  bs->addStretch();
  bs->addWidget(AppButton::secondary(QStringLiteral("Cancelar (ESC)"), [self] {
    if (self) emit self->fechar();
  }));
  confirmar_ = AppButton::primary(QStringLiteral("Confirmar Transferência (F2)"), [self] {
    if (self) self->confirmar();
  });
  confirmar_->setObjectName(QStringLiteral("transfConfirmar"));
  confirmar_->setIconName(QStringLiteral("swap_horiz"));
  bs->addWidget(confirmar_);
  v->addLayout(bs);
  // Runs last because redesenhar uses the combos, labels, quantity field and button without null
  // checks.
  redesenhar();
}

TransferenciaArmazemDialog::~TransferenciaArmazemDialog() = default;

// Reads a number written with dots for thousands and a comma for decimals: "1.234,5" becomes
// "1234.5" and gives 1234.5, while "1,000" gives 1. Dots are dropped first, otherwise the
// converted comma would be removed too. Unreadable or non-finite text gives 0, which confirmar
// rejects.
double TransferenciaArmazemDialog::lerQuantidade(const QString& texto) {
  QString t = texto.trimmed();
  t.remove(QLatin1Char('.'));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double q = t.toDouble(&ok);
  return ok && std::isfinite(q) ? q : 0.0;
}

// Keeps only the first word of the product's unit, so "KG Quilograma" shows as "KG". Without a
// product or a unit it falls back to "UN".
QString TransferenciaArmazemDialog::unidade() const {
  if (!produto_) return QStringLiteral("UN");
  const QString u = produto_->unidade.trimmed().section(QLatin1Char(' '), 0, 0);
  return u.isEmpty() ? QStringLiteral("UN") : u;
}

// Keeps origin and destination apart. If the new origin is the current destination, the
// destination moves to the first other warehouse: with A and B, going from A to B, choosing B as
// origin makes A the destination.
void TransferenciaArmazemDialog::setOrigem(const QString& id) {
  origemId_ = id;
  if (destinoId_ == id)
    for (const ArmazemModel& a : armazens_)
      if (a.id != id) {
        destinoId_ = a.id;
        break;
      }
  carregarDisponivel();
}

void TransferenciaArmazemDialog::setDestino(const QString& id) {
  destinoId_ = id;
  redesenhar();
}

void TransferenciaArmazemDialog::selecionarProduto(const std::optional<ProdutoModel>& produto) {
  produto_ = produto;
  carregarDisponivel();
}

void TransferenciaArmazemDialog::setQuantidade(const QString& texto) { quantidade_->setText(texto); }
void TransferenciaArmazemDialog::setObservacao(const QString& texto) { observacao_->setPlainText(texto); }

// Resets the balance before the lookup so that a figure from an earlier product or origin never
// lingers. A failed lookup also counts as 0, which makes any positive quantity go through the
// extra confirmation. The repaint runs in every case.
void TransferenciaArmazemDialog::carregarDisponivel() {
  disponivel_ = 0;
  if (produto_ && deps_.armazens) {
    try {
      disponivel_ = deps_.armazens->obterSaldoArmazemProduto(origemId_, produto_->id);
    } catch (const std::exception&) {
      disponivel_ = 0;
    }
  }
  redesenhar();
}

// Rebuilds the whole view from the fields. The destination list leaves out the origin, so the same
// warehouse cannot be picked on both sides.
void TransferenciaArmazemDialog::redesenhar() {
  origem_->clear();
  destino_->clear();
  for (const ArmazemModel& a : armazens_) {
    origem_->addItem(a.nome, a.id);
    if (a.id != origemId_) destino_->addItem(a.nome, a.id);
  }
  origem_->setCurrentIndex(origem_->findData(origemId_));
  // findData gives -1 when the destination is not listed, which leaves the combo with no
  // selection.
  destino_->setCurrentIndex(destino_->findData(destinoId_));
  const QString un = unidade();
  disponivelLabel_->setText(CurrencyFormatter::formatQuantity(disponivel_) + QLatin1Char(' ') + un);
  disponivelLabel_->setStyleSheet(disponivel_ > 0 ? QStringLiteral("font-weight:700; color:#0F172A;")
                                                  : QStringLiteral("font-weight:700; color:#DC2626;"));
  const double q = lerQuantidade(quantidade_->text());
  // The warning needs a chosen product and a quantity strictly above the balance: 5 against 3
  // warns, 3 against 3 does not. It only informs; the button depends on salvando_ alone.
  const bool excede = produto_ && q > disponivel_;
  alerta_->setText(excede ? QStringLiteral("Atenção: A quantidade informada (") + CurrencyFormatter::formatQuantity(q) +
                                QLatin1Char(' ') + un + QStringLiteral(") é maior que o estoque disponível (") +
                                CurrencyFormatter::formatQuantity(disponivel_) + QLatin1Char(' ') + un +
                                QStringLiteral(") no armazém de origem.")
                          : QString());
  alerta_->setVisible(excede);
  confirmar_->setActionEnabled(!salvando_);
}

// Checks run from cheapest to most intrusive, and each failure shows one message and stops. The
// button and F2 both come through here.
void TransferenciaArmazemDialog::confirmar() {
  if (salvando_) return;
  if (!produto_) {
    AppToast::info(this, QStringLiteral("Selecione um produto para transferir."));
    return;
  }
  if (origemId_ == destinoId_) {
    AppToast::info(this, QStringLiteral("O armazém de destino deve ser diferente da origem."));
    return;
  }
  const double q = lerQuantidade(quantidade_->text());
  if (!(q > 0)) {
    AppToast::info(this, QStringLiteral("Informe uma quantidade válida maior que zero."));
    return;
  }
  if (q > disponivel_) {
    const QString un = unidade();
    QPointer<TransferenciaArmazemDialog> self(this);
    AppConfirmDialog::show(
        this, QStringLiteral("Quantidade maior que o disponível"),
        QStringLiteral("A quantidade informada (") + CurrencyFormatter::formatQuantity(q) + QLatin1Char(' ') + un +
            QStringLiteral(") é maior que o estoque disponível (") + CurrencyFormatter::formatQuantity(disponivel_) +
            QLatin1Char(' ') + un +
            QStringLiteral(") no armazém de origem.\n\nDeseja realmente prosseguir com a transferência?"),
        QStringLiteral("Sim, Prosseguir"),
        [self, q](bool sim) {
          if (sim && self) self->transferir(q);
        },
        {}, true);
    return;
  }
  transferir(q);
}

// Checks its conditions again because it may run later, from the confirmation's callback. Both the
// failure and the success path must clear salvando_, or the form would refuse further attempts.
void TransferenciaArmazemDialog::transferir(double quantidade) {
  if (salvando_ || !deps_.armazens || !produto_) return;
  salvando_ = true;
  redesenhar();
  // The store given when the dialog was opened wins; the session's store is used only if that one
  // is empty.
  const QString filial = filialId_.isEmpty() ? deps_.filialId() : filialId_;
  TransferenciaArmazemItemModel item;
  item.produtoId = produto_->id;
  item.quantidade = quantidade;
  try {
    // the movements name who moved the goods
    const auto usuario = deps_.usuarioLogado();
    // The destination comes before the origin here. Both are strings, so swapping them would still
    // compile and would reverse the movement. The same store is passed for both sides.
    deps_.armazens->transferir(destinoId_, origemId_, deps_.empresaId(), filial, filial, {item},
                               observacao_->toPlainText().trimmed(),
                               usuario ? std::optional<QString>(usuario->id) : std::nullopt);
  } catch (const std::exception& e) {
    // The form stays open with its input intact and the button enabled again, so the user can
    // retry.
    salvando_ = false;
    redesenhar();
    AppToast::info(this, QStringLiteral("Erro na transferência: ") + QString::fromUtf8(e.what()));
    return;
  }
  salvando_ = false;
  // The parent window is taken before closing, since the success message has to appear on a window
  // that remains.
  QWidget* alvo = window() ? window()->parentWidget() : nullptr;
  // The callback is optional, and calling an empty std::function would throw. It runs before
  // fechar, while the form still exists.
  if (aposTransferir_) aposTransferir_();
  emit fechar();
  if (alvo) AppToast::info(alvo, QStringLiteral("Transferência entre armazéns realizada com sucesso!"));
}
