/*
 * Lists approved payments that no sale recorded and lets the user refund one at the provider or
 * record a refund made elsewhere. Listing and both actions are functions in portas_, run on a
 * worker by runInBackground; their callbacks then update the widgets. Row r of the table stands
 * for pagamentos_[r], and ocupado_ holds back a second action while one runs. Each finished
 * action, successful or not, reloads the list; carregado marks the end of a load and acaoConcluida
 * the end of an action with its reload.
 */
#include "screens/pdv/dialogs/pagamentos_a_estornar_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/run_in_background.h"
#include "services/payments/pagamento_hub_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

namespace {

// Plain text format keeps markup characters in a message, such as an exception's text, from being
// rendered as HTML.
QLabel* paeTexto(const QString& t, const QString& estilo, const QString& nome = {}) {
  auto* l = new QLabel(t);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

}  // namespace

// The sale wins over the account: a payment with sale "15" and a table account reads "Venda 15".
// An empty sale id counts as none, and an account of a type other than kMesa reads as a comanda.
QString PagamentosAEstornarDialog::origem(const PagamentoTransacaoModel& t) {
  if (t.saleId && !t.saleId->isEmpty()) return QStringLiteral("Venda ") + *t.saleId;
  if (t.conta)
    return (t.conta->tipo == ContaDaCobranca::kMesa ? QStringLiteral("Conta de mesa ") : QStringLiteral("Comanda ")) +
           t.conta->id;
  return QStringLiteral("Sem venda");
}

PagamentosAEstornarDialog::PagamentosAEstornarDialog(QWidget* context, Portas portas)
    : AppOverlayDialog(context, 0.5, true), portas_(std::move(portas)) {
  setObjectName(QStringLiteral("pagamentosAEstornarDialog"));
  // Each port is defaulted on its own, so a caller may replace one and keep the hub's version of
  // the others.
  if (!portas_.listar) portas_.listar = [] { return PagamentoHubService::instance().listarPagamentosAEstornar(); };
  if (!portas_.estornar)
    portas_.estornar = [](const QString& id, const QString& motivo) {
      return PagamentoHubService::instance().estornarPagamentoSemVenda(id, motivo);
    };
  if (!portas_.registrarFora)
    portas_.registrarFora = [](const QString& id, const QString& obs) {
      return PagamentoHubService::instance().registrarEstornoExterno(id, obs);
    };
  setCardMaxWidth(860);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);
  v->addWidget(paeTexto(QStringLiteral("Pagamentos a estornar"), QStringLiteral("font-size:18px;font-weight:800;")));
  v->addWidget(paeTexto(QStringLiteral("Pagamentos aprovados nas maquininhas que nenhuma venda registrou. O valor "
                                       "deve ser devolvido ao cliente: estorne na adquirente ou registre o estorno "
                                       "feito fora do sistema."),
                        QStringLiteral("color:#6B7280;")));
  tabela_ = new QTableWidget(0, 5);
  tabela_->setObjectName(QStringLiteral("tabelaPagamentosAEstornar"));
  tabela_->setHorizontalHeaderLabels({QStringLiteral("Venda / conta"), QStringLiteral("Valor"),
                                      QStringLiteral("Adquirente"), QStringLiteral("NSU"), QStringLiteral("Quando")});
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->verticalHeader()->hide();
  tabela_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  tabela_->setMinimumHeight(220);
  // atualizarBotoes uses estornar_ and registrar_ without a null check, so the selection must not
  // change before both are created below. The table has no rows until the first load, which keeps
  // that true.
  connect(tabela_, &QTableWidget::itemSelectionChanged, this, [this] { atualizarBotoes(); });
  v->addWidget(tabela_, 1);
  vazio_ = paeTexto(QStringLiteral("Nenhum pagamento aguardando estorno."), QStringLiteral("color:#6B7280;"),
                    QStringLiteral("semPagamentosAEstornar"));
  vazio_->hide();
  v->addWidget(vazio_);
  AppTextField::Options oo;
  oo.label = QStringLiteral("Como o valor foi devolvido (para registrar estorno feito fora)");
  oo.hint = QStringLiteral("Ex.: estornado na própria maquininha, devolvido por PIX");
  oo.maxLength = 200;
  observacao_ = new AppTextField(oo);
  v->addWidget(observacao_);
  mensagemLabel_ = paeTexto(QString(), QString(), QStringLiteral("mensagemPagamentosAEstornar"));
  mensagemLabel_->hide();
  v->addWidget(mensagemLabel_);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [this] { reject(); }));
  botoes->addStretch();
  registrar_ =
      AppButton::secondary(QStringLiteral("Registrar estorno feito fora"), [this] { registrarForaSelecionado(); });
  registrar_->setObjectName(QStringLiteral("registrarEstornoFora"));
  estornar_ = AppButton::danger(QStringLiteral("Estornar na adquirente"), [this] { estornarSelecionado(); });
  estornar_->setObjectName(QStringLiteral("estornarNaAdquirente"));
  botoes->addWidget(registrar_);
  botoes->addWidget(estornar_);
  v->addLayout(botoes);
  atualizarBotoes();
  QPointer<PagamentosAEstornarDialog> self(this);
  // The first load starts from the event loop, which gives the code that builds the dialog time to
  // connect to carregado.
  QTimer::singleShot(0, this, [self] {
    if (self) self->recarregar();
  });
}

void PagamentosAEstornarDialog::recarregar() {
  // The worker gets its own copy of the function and does not reach into the dialog, which may be
  // closed and destroyed while the query runs.
  auto listar = portas_.listar;
  QPointer<PagamentosAEstornarDialog> self(this);
  runInBackground<QList<PagamentoTransacaoModel>>(
      this, [listar] { return listar(); },
      [self](QList<PagamentoTransacaoModel> lista, std::exception_ptr erro) {
        if (!self) return;
        // A failed load leaves the earlier rows in place and still emits carregado, because
        // aplicar waits for that signal to announce the end of an action.
        if (erro) {
          self->definirMensagem(QStringLiteral("Não foi possível carregar os pagamentos: ") + describeException(erro),
                                true);
          emit self->carregado();
          return;
        }
        // The new list goes in before the table is rebuilt: selectRow fires itemSelectionChanged,
        // and atualizarBotoes then looks the row up in pagamentos_.
        self->pagamentos_ = lista;
        self->tabela_->setRowCount(0);
        for (const auto& t : lista) {
          const int r = self->tabela_->rowCount();
          self->tabela_->insertRow(r);
          const QString colunas[] = {origem(t), CurrencyFormatter::formatCentavos(t.amountCents),
                                     PaymentProviderTypeTexto::nomeExibicao(t.provider), t.nsu.value_or(QString()),
                                     t.criadoEm.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))};
          for (int c = 0; c < 5; ++c) self->tabela_->setItem(r, c, new QTableWidgetItem(colunas[c]));
        }
        if (!lista.isEmpty()) self->tabela_->selectRow(0);
        self->tabela_->setVisible(!lista.isEmpty());
        self->vazio_->setVisible(lista.isEmpty());
        // Needed for the empty list, where selectRow is not called to trigger the update.
        self->atualizarBotoes();
        emit self->carregado();
      });
}

// A row can stay current after it is deselected, so being current is not enough and the selection
// is checked too. The result is a copy, which a later reload does not change.
std::optional<PagamentoTransacaoModel> PagamentosAEstornarDialog::selecionado() const {
  const int r = tabela_->currentRow();
  if (r < 0 || r >= pagamentos_.size() || !tabela_->selectionModel()->isRowSelected(r)) return std::nullopt;
  return pagamentos_.at(r);
}

void PagamentosAEstornarDialog::atualizarBotoes() {
  const bool pode = !ocupado_ && selecionado().has_value();
  estornar_->setActionEnabled(pode);
  registrar_->setActionEnabled(pode);
}

// An empty text hides the label, so this is also how an old message is cleared. The text and the
// flag are kept for the accessors.
void PagamentosAEstornarDialog::definirMensagem(const QString& texto, bool erro) {
  mensagem_ = texto;
  erro_ = erro;
  mensagemLabel_->setText(texto);
  mensagemLabel_->setStyleSheet(erro ? QStringLiteral("color:#B91C1C;font-weight:600;")
                                     : QStringLiteral("color:#047857;font-weight:600;"));
  mensagemLabel_->setVisible(!texto.isEmpty());
}

// Tests ocupado_ again although the button is disabled meanwhile, because this method is public
// and can be called without the button.
void PagamentosAEstornarDialog::estornarSelecionado() {
  const auto t = selecionado();
  if (!t || ocupado_) return;
  auto estornar = portas_.estornar;
  const QString id = t->id;
  aplicar([estornar, id] { return estornar(id, QStringLiteral("Pagamento aprovado sem venda")); }, true);
}

void PagamentosAEstornarDialog::registrarForaSelecionado() {
  const auto t = selecionado();
  if (!t || ocupado_) return;
  const QString obs = observacao_->text().trimmed();
  // A note made of spaces alone is empty after trimming and is refused here, before anything is
  // sent or marked busy.
  if (obs.isEmpty()) {
    definirMensagem(QStringLiteral("Informe como o valor foi devolvido ao cliente antes de registrar o estorno."),
                    true);
    observacao_->input()->setFocus(Qt::OtherFocusReason);
    return;
  }
  auto registrar = portas_.registrarFora;
  const QString id = t->id;
  aplicar([registrar, id, obs] { return registrar(id, obs); }, false);
}

// Shared path of both actions. doProvedor only picks the wording of the success message; the
// outcome is judged the same way for both, by the status of the returned payment.
void PagamentosAEstornarDialog::aplicar(std::function<PagamentoTransacaoModel()> acao, bool doProvedor) {
  ocupado_ = true;
  definirMensagem(QString(), false);
  atualizarBotoes();
  QPointer<PagamentosAEstornarDialog> self(this);
  runInBackground<PagamentoTransacaoModel>(
      this, std::move(acao), [self, doProvedor](PagamentoTransacaoModel r, std::exception_ptr erro) {
        if (!self) return;
        // Released before the outcome is examined, so that every branch ends with atualizarBotoes
        // seeing the dialog as free.
        self->ocupado_ = false;
        if (erro) {
          self->definirMensagem(describeException(erro), true);
        } else if (r.status == PaymentTransactionStatus::REFUNDED) {
          self->definirMensagem(
              QStringLiteral("Estorno de ") + CurrencyFormatter::formatCentavos(r.amountCents) +
                  (doProvedor ? QStringLiteral(" confirmado pela adquirente ") +
                                    PaymentProviderTypeTexto::nomeExibicao(r.provider) + QLatin1Char('.')
                              : QStringLiteral(" registrado.")),
              false);
          // The note is cleared on success alone; after a failure it stays for another try.
          self->observacao_->setText(QString());
        } else {
          // the provider did not say it gave the money back: the payment stays on the list
          self->definirMensagem(QStringLiteral("A adquirente não confirmou o estorno (situação: ") +
                                    PaymentTransactionStatusTexto::nome(r.status) +
                                    QStringLiteral("). O pagamento continua na lista; tente novamente ou confira na "
                                                   "adquirente."),
                                true);
        }
        self->atualizarBotoes();
        // the list as stored now: what left it, left it in the database
        QObject::connect(
            self.data(), &PagamentosAEstornarDialog::carregado, self.data(),
            [self] {
              if (self) emit self->acaoConcluida();
            },
            Qt::SingleShotConnection);
        // Must come after the connection above, which turns the end of this load into
        // acaoConcluida. Being single shot, the connection does not repeat the signal on later
        // reloads.
        self->recarregar();
      });
}
