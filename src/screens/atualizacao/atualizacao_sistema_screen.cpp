/*
 * Draws the update page from the state held by SystemUpdateService and starts the installation.
 * The first show schedules a check; the service's changed signal, the check's callback and the
 * arrival of the install date lead to redesenhar, which empties the card and builds one of five
 * views. Starting an update first asks vendaAtiva, then opens a modal dialog that runs the update
 * and redraws itself from the same service state. Beyond its wiring the page keeps only two flags
 * and the install date text, so a new view has to be derivable from those and the service.
 */
#include "screens/atualizacao/atualizacao_sistema_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include "core/constants/app_version.h"
#include "providers/app_state_registry.h"
#include "providers/shell_holder_roles.h"
#include "screens/main_layout/main_layout.h"
#include "services/update/system_update_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_page_header.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* kAtuTexto = "#0F172A";
const char* kAtuTextoSec = "#64748B";

// Wrapping is on by default, so a caller that needs one unbroken line, as faixaAtu does for its
// symbol, turns it off afterwards. An empty nome leaves the label unnamed.
QLabel* rotuloAtu(const QString& texto, const QString& estilo, QWidget* parent, const QString& nome = {}) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

QFrame* caixaAtu(const QString& fundo, const QString& borda, QWidget* parent, const QString& nome = {}) {
  auto* f = new QFrame(parent);
  if (!nome.isEmpty()) f->setObjectName(nome);
  // The rule selects the frame by its id because QLabel derives from QFrame: a bare QFrame rule
  // would draw the box round each label inside as well. The three-argument arg fills %1 to %3 in
  // one pass, so a percent sign inside a value is not substituted again.
  f->setStyleSheet(QStringLiteral("QFrame#%1{background:%2; border:1px solid %3; border-radius:10px;}")
                       .arg(nome.isEmpty() ? QStringLiteral("x") : nome, fundo, borda));
  return f;
}

// A coloured box with a symbol, a bold line and a lighter one.
QFrame* faixaAtu(const QString& nome, const QString& simbolo, const QString& titulo, const QString& texto,
                 const QString& fundo, const QString& borda, const QString& cor, QWidget* parent) {
  auto* f = caixaAtu(fundo, borda, parent, nome);
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(16, 14, 16, 14);
  h->setSpacing(12);
  auto* s = rotuloAtu(simbolo, QStringLiteral("font-size:22px; color:%1; border:none;").arg(cor), f);
  s->setWordWrap(false);
  h->addWidget(s, 0, Qt::AlignTop);
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  v->addWidget(
      rotuloAtu(titulo, QStringLiteral("font-size:15px; font-weight:bold; color:%1; border:none;").arg(cor), f));
  // With an empty texto no second label is made and the box shrinks to its title. The notices
  // about an earlier installation and an incompatible version use it that way.
  if (!texto.isEmpty())
    v->addWidget(rotuloAtu(texto, QStringLiteral("font-size:13px; color:%1; border:none;").arg(kAtuTextoSec), f));
  h->addLayout(v, 1);
  return f;
}

// The conversion to local time comes before the time of day is dropped: 01:00 UTC on the 10th
// reads as the 9th at UTC-3. Without a value, today's date is shown.
QString dataSimplesAtu(const std::optional<QDateTime>& d) {
  return (d ? d->toLocalTime().date() : QDate::currentDate()).toString(QStringLiteral("dd/MM/yyyy"));
}

// The switch has no default, so a compiler that warns about enums can point out a step added to
// UpdateStep later. The empty string at the end covers a value outside the listed cases.
QString textoEtapaAtu(const EstadoAtualizacao& e) {
  switch (e.etapa) {
    case UpdateStep::idle:
      return QStringLiteral("Aguardando início...");
    case UpdateStep::verificandoConexao:
      return QStringLiteral("Verificando conexão com o servidor...");
    case UpdateStep::consultandoNovaVersao:
      return QStringLiteral("Consultando pacote da versão %1...").arg(e.versaoDisponivel);
    case UpdateStep::preparandoDownload:
      return QStringLiteral("Preparando download seguro...");
    case UpdateStep::baixandoArquivos:
      return QStringLiteral("Baixando arquivos da atualização...");
    case UpdateStep::conferindoSeguranca:
      return QStringLiteral("Verificando integridade e assinatura digital...");
    case UpdateStep::instalandoAtualizacao:
      return QStringLiteral("Iniciando instalador oficial do Balcora...");
    case UpdateStep::concluindoReiniciando:
      return QStringLiteral("Finalizando instalação e reiniciando o sistema...");
    case UpdateStep::concluido:
      return QStringLiteral("Atualização concluída com sucesso!");
    case UpdateStep::erro:
      return e.mensagemErro.value_or(QStringLiteral("Ocorreu uma falha durante o processo de atualização."));
  }
  return {};
}

// The installation's progress over the page; it follows the service and survives nothing
// but its own buttons (a click outside or Escape does not close it).
class DialogProgressoInstalacao : public QDialog {
 public:
  DialogProgressoInstalacao(SystemUpdateService* servico, std::function<bool()> temVendaAtiva, QWidget* parent)
      : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), servico_(servico), temVenda_(std::move(temVendaAtiva)) {
    setObjectName(QStringLiteral("DialogProgressoInstalacao"));
    setModal(true);
    // close() destroys the dialog, so the code that opens it keeps no pointer and does not delete
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(460);
    setStyleSheet(
        QStringLiteral("QDialog#DialogProgressoInstalacao{background:#FFFFFF; border:1px solid #E2E8F0; "
                       "border-radius:14px;}"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(28, 26, 28, 22);
    v->setSpacing(10);
    titulo_ = rotuloAtu({}, QStringLiteral("font-size:18px; font-weight:bold; color:%1;").arg(kAtuTexto), this,
                        QStringLiteral("tituloDialogo"));
    versao_ = rotuloAtu({}, QStringLiteral("font-size:13px; color:%1;").arg(kAtuTextoSec), this,
                        QStringLiteral("versaoDialogo"));
    etapa_ = rotuloAtu({}, {}, this, QStringLiteral("etapaDialogo"));
    barra_ = new QProgressBar(this);
    barra_->setObjectName(QStringLiteral("barraDialogo"));
    barra_->setTextVisible(false);
    barra_->setFixedHeight(8);
    // The two figures sit in a widget of their own, not in a bare layout, because redesenhar hides
    // and shows them with a single setVisible.
    auto* linhaMb = new QWidget(this);
    linhaMb->setObjectName(QStringLiteral("linhaMb"));
    auto* hm = new QHBoxLayout(linhaMb);
    hm->setContentsMargins(0, 0, 0, 0);
    mb_ = rotuloAtu({}, QStringLiteral("font-size:12px; color:%1;").arg(kAtuTextoSec), linhaMb,
                    QStringLiteral("mbDialogo"));
    pct_ = rotuloAtu({}, QStringLiteral("font-size:12px; font-weight:bold; color:%1;").arg(kAtuTexto), linhaMb,
                     QStringLiteral("pctDialogo"));
    pct_->setAlignment(Qt::AlignRight);
    hm->addWidget(mb_, 1);
    hm->addWidget(pct_);
    linhaMb_ = linhaMb;
    for (QWidget* w : {static_cast<QWidget*>(titulo_), static_cast<QWidget*>(versao_), static_cast<QWidget*>(etapa_),
                       static_cast<QWidget*>(barra_), linhaMb})
      v->addWidget(w);
    auto* botoes = new QHBoxLayout;
    fechar_ = AppButton::secondary(
        QStringLiteral("Fechar"), [this] { close(); }, this);
    fechar_->setObjectName(QStringLiteral("fecharDialogo"));
    repetir_ = AppButton::primary(
        QStringLiteral("Tentar novamente"), [this] { iniciar(); }, this);
    repetir_->setObjectName(QStringLiteral("repetirDialogo"));
    concluir_ = AppButton::primary(
        QStringLiteral("Concluído"), [this] { close(); }, this);
    concluir_->setObjectName(QStringLiteral("concluidoDialogo"));
    botoes->addStretch();
    botoes->addWidget(fechar_);
    botoes->addWidget(repetir_);
    botoes->addWidget(concluir_);
    v->addLayout(botoes);
    // Connected before the update starts, so its first change of state already reaches the dialog.
    // With this as context the connection ends when the dialog is destroyed.
    connect(servico_, &SystemUpdateService::changed, this, [this] { redesenhar(); });
    redesenhar();
    // The zero timer lets the constructor return and open() show the dialog before the update
    // begins. It is bound to this, so a dialog destroyed earlier starts nothing.
    QTimer::singleShot(0, this, [this] { iniciar(); });
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // QDialog answers Escape with reject(), so the key is swallowed before the base class sees it.
    // Other keys take their usual path.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
  }

 private:
  // Runs on opening and again from the retry button. The sale callback is copied into the lambda,
  // which therefore does not reach back through the dialog; an empty callback counts as no sale.
  void iniciar() {
    QPointer<DialogProgressoInstalacao> self(this);
    auto temVenda = temVenda_;
    servico_->executarAtualizacaoCompleta([temVenda] { return temVenda && temVenda(); });
  }

  // The widgets are built once and only adjusted here, so any state may follow any other, such as
  // a download after an error on retry. An error shows the close and retry buttons, completion
  // shows its own, and the steps between show none, so a running update offers no button to leave
  // by.
  void redesenhar() {
    const EstadoAtualizacao& e = servico_->estado();
    const bool erro = e.etapa == UpdateStep::erro;
    const bool concluido = e.etapa == UpdateStep::concluido;
    const bool baixando = e.etapa == UpdateStep::baixandoArquivos;
    titulo_->setText(erro        ? QStringLiteral("Falha na Atualização")
                     : concluido ? QStringLiteral("Sistema Atualizado")
                                 : QStringLiteral("Atualizando o Balcora"));
    versao_->setText(QStringLiteral("Versão v") + e.versaoDisponivel);
    etapa_->setText(textoEtapaAtu(e));
    etapa_->setStyleSheet(QStringLiteral("font-size:14px; color:%1;")
                              .arg(erro ? QStringLiteral("#DC2626") : QString::fromLatin1(kAtuTexto)));
    barra_->setVisible(!erro);
    const QString cor = concluido ? QStringLiteral("#16A34A") : QStringLiteral("#0066FF");
    barra_->setStyleSheet(QStringLiteral("QProgressBar{background:#E2E8F0; border:none; border-radius:4px;} "
                                         "QProgressBar::chunk{background:%1; border-radius:4px;}")
                              .arg(cor));
    // The bar counts in thousandths: 37.5 percent becomes 0.375 and then 375 of 1000. The clamp
    // keeps a percentage under 0 or over 100 within the range.
    if (baixando) {
      barra_->setRange(0, 1000);
      barra_->setValue(static_cast<int>(std::clamp(e.percentualDownload / 100.0, 0.0, 1.0) * 1000));
    } else if (concluido) {
      // A range of 0 to 1 with the value 1 is a full bar, and it ends the busy animation that the
      // 0 to 0 range switches on.
      barra_->setRange(0, 1);
      barra_->setValue(1);
    } else {
      barra_->setRange(0, 0);  // moves without a value
    }
    // While the total size is unknown the row stays hidden, as there is nothing to measure the
    // received bytes against.
    linhaMb_->setVisible(baixando && e.tamanhoDownloadBytes > 0);
    // 1048576 is 1024 × 1024, so 5242880 bytes read as 5.0 MB.
    mb_->setText(QStringLiteral("%1 MB de %2 MB")
                     .arg(QString::number(static_cast<double>(e.bytesBaixados) / 1048576.0, 'f', 1),
                          QString::number(static_cast<double>(e.tamanhoDownloadBytes) / 1048576.0, 'f', 1)));
    pct_->setText(QString::number(e.percentualDownload, 'f', 0) + u'%');
    fechar_->setVisible(erro);
    repetir_->setVisible(erro);
    concluir_->setVisible(concluido);
    // Rows come and go and the step text can wrap, so the height is fitted again; the width stays
    // at the fixed 460.
    adjustSize();
  }

  // Not owned: the dialog listens to the service and calls it, but does not delete it.
  SystemUpdateService* servico_;
  std::function<bool()> temVenda_;
  QLabel* titulo_ = nullptr;
  QLabel* versao_ = nullptr;
  QLabel* etapa_ = nullptr;
  QProgressBar* barra_ = nullptr;
  QWidget* linhaMb_ = nullptr;
  QLabel* mb_ = nullptr;
  QLabel* pct_ = nullptr;
  AppButton* fechar_ = nullptr;
  AppButton* repetir_ = nullptr;
  AppButton* concluir_ = nullptr;
};

}  // namespace

// servico_ is taken from deps_ and not from the parameter, which has already been moved from at
// that point. This relies on deps_ being declared before servico_ in the class, since members are
// initialised in that order.
AtualizacaoSistemaScreen::AtualizacaoSistemaScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      servico_(deps_.servico ? deps_.servico : &SystemUpdateService::instance()) {
  setObjectName(QStringLiteral("AtualizacaoSistemaScreen"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Atualização do Sistema");
  h.subtitle = QStringLiteral("Configurações > Atualização do Sistema");
  if (deps_.onVoltar) h.onBack = deps_.onVoltar;
  raiz->addWidget(new AppPageHeader(h, this));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* fundo = new QWidget(scroll);
  fundo->setObjectName(QStringLiteral("atualizacaoFundo"));
  fundo->setStyleSheet(QStringLiteral("QWidget#atualizacaoFundo{background:#F8FAFC;}"));
  auto* centro = new QHBoxLayout(fundo);
  centro->setContentsMargins(24, 24, 24, 24);
  auto* card = new QFrame(fundo);
  card->setObjectName(QStringLiteral("atualizacaoCartao"));
  card->setMaximumWidth(560);
  card->setStyleSheet(
      QStringLiteral("QFrame#atualizacaoCartao{background:#FFFFFF; border:1px solid #E2E8F0; border-radius:14px;}"));
  // The card and this layout last as long as the page; redesenhar replaces only what is inside
  // them.
  cartao_ = new QVBoxLayout(card);
  cartao_->setContentsMargins(24, 24, 24, 24);
  cartao_->setSpacing(14);
  // The stretches on both sides centre the card once it has reached its maximum width of 560.
  centro->addStretch();
  centro->addWidget(card, 1, Qt::AlignTop);
  centro->addStretch();
  scroll->setWidget(fundo);
  raiz->addWidget(scroll, 1);

  connect(servico_, &SystemUpdateService::changed, this, [this] { redesenhar(); });
  QPointer<AtualizacaoSistemaScreen> self(this);
  // The callback checks the QPointer before touching a page that may be gone. Until it runs the
  // text is empty, and it must redraw because painelVersoes copies the text into a label instead
  // of reading it later.
  servico_->carregarDataInstalacao(this, [self](const QDateTime& d) {
    if (!self) return;
    self->dataInstalacaoTexto_ = d.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    self->redesenhar();
  });
  redesenhar();
}

// Qt sends a show event again when a hidden page returns, so the flag limits the automatic check
// to the first one for this object. The zero timer puts the check after the handling of this
// event.
void AtualizacaoSistemaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (consultaFeita_) return;
  consultaFeita_ = true;
  QTimer::singleShot(0, this, [this] { executarConsultaInicial(); });
}

// Serves the first show and the retry button. The flag is cleared and the card redrawn before the
// request, so the view of an earlier failure does not wait for the new answer.
void AtualizacaoSistemaScreen::executarConsultaInicial() {
  falhaConsulta_ = false;
  redesenhar();
  QPointer<AtualizacaoSistemaScreen> self(this);
  servico_->verificarAtualizacoes(false, [self](bool oferecida) {
    if (!self) return;
    // Being offered nothing is a normal outcome; it counts as a failure only when the service also
    // holds an error message.
    if (!oferecida && self->servico_->estado().mensagemErro) {
      self->falhaConsulta_ = true;
      self->redesenhar();
    }
    // The automatic start goes through the same method as the button, so a sale in progress stops
    // it too. It also applies after a retry, not just after the first check.
    if (self->deps_.iniciarAutomaticamente && self->isNovaVersaoDisponivel()) self->iniciarFluxoAtualizacao();
  });
}

// The build number decides only between equal versions: the same version with build 12 offered
// over a running build 11 is new, while an older version with build 99 is not. If the service
// reports no update, nothing is compared.
bool AtualizacaoSistemaScreen::isNovaVersaoDisponivel() const {
  const EstadoAtualizacao& e = servico_->estado();
  if (!e.atualizacaoDisponivel) return false;
  const int c = SystemUpdateService::compararVersoes(e.versaoDisponivel, AppVersion::version());
  return c > 0 || (c == 0 && e.buildDisponivel > AppVersion::kBuildNumber);
}

QStringList AtualizacaoSistemaScreen::principaisNovidades(const QStringList& notas,
                                                          const QMap<QString, QStringList>& estruturadas) {
  if (!notas.isEmpty()) return notas.mid(0, 2);
  QStringList r;
  // The order of the kinds is their priority. With improvements A, B, C, features B, D and fixes E
  // the result is A, B, C, D: the second B is a repeat and E comes after the limit of four.
  for (const char* tipo : {"improvements", "features", "fixes"})
    for (const QString& item : estruturadas.value(QString::fromLatin1(tipo)))
      if (r.size() < 4 && !r.contains(item)) r.append(item);
  return r;
}

// An injected callback has the last word. Otherwise the parents are climbed until a MainLayout
// turns up and its cart is asked; without a layout, a registry or a cart the answer is that there
// is no sale.
bool AtualizacaoSistemaScreen::vendaAtiva() {
  if (deps_.temVendaAtiva) return deps_.temVendaAtiva();
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (!layout || !layout->registry()) return false;
  auto* carrinho = layout->registry()->as<CarrinhoPdv>(HolderId::pdv);
  return carrinho && !carrinho->carrinhoVazio();
}

void AtualizacaoSistemaScreen::iniciarFluxoAtualizacao() {
  // Asked here so that an open sale leads to a message instead of the progress dialog. The dialog
  // receives the same question as a callback, so the service can ask again during the update, when
  // a sale may have begun.
  if (vendaAtiva()) {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("ENTENDIDO");
    o.autoClose = false;
    showBlurredPopup(this,
                     QStringLiteral("Existe uma venda ativa no caixa. Conclua ou cancele a venda antes de atualizar o "
                                    "sistema."),
                     QStringLiteral("Venda em Andamento"), PopupType::warning, o);
    return;
  }
  QPointer<AtualizacaoSistemaScreen> self(this);
  auto* dialog = new DialogProgressoInstalacao(
      servico_, [self] { return self && self->vendaAtiva(); }, this);
  // open() returns at once, so the lambda above can outlive this call; its QPointer makes it
  // answer false once the page is gone.
  dialog->open();
}

void AtualizacaoSistemaScreen::voltar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

// Built anew on each redraw, the running version on the left and the offered one on the right.
// nova changes only the heading and colour of the right column.
QWidget* AtualizacaoSistemaScreen::painelVersoes(bool nova) {
  const EstadoAtualizacao& e = servico_->estado();
  auto* painel = caixaAtu(QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"), this, QStringLiteral("painelVersoes"));
  auto* h = new QHBoxLayout(painel);
  h->setContentsMargins(18, 16, 18, 16);
  const auto coluna = [&](const QString& rotuloTxt, const QString& versao, const QString& linha, const QString& cor,
                          const QString& nome) {
    auto* v = new QVBoxLayout;
    v->setSpacing(4);
    v->addWidget(rotuloAtu(
        rotuloTxt, QStringLiteral("font-size:11px; font-weight:bold; color:%1; border:none;").arg(cor), painel));
    v->addWidget(rotuloAtu(versao,
                           QStringLiteral("font-size:20px; font-weight:bold; color:%1; border:none;").arg(kAtuTexto),
                           painel, nome));
    v->addWidget(rotuloAtu(linha, QStringLiteral("font-size:12px; color:%1; border:none;").arg(kAtuTextoSec), painel));
    h->addLayout(v, 1);
  };
  coluna(QStringLiteral("VERSÃO ATUAL"), QStringLiteral("v") + AppVersion::version(),
         QStringLiteral("Instalada em ") + dataInstalacaoTexto_, QString::fromLatin1(kAtuTextoSec),
         QStringLiteral("versaoAtual"));
  // When the service names no offered version, the running one fills the right column, so both
  // columns show the same number.
  const QString oferecida = e.versaoDisponivel.isEmpty() ? AppVersion::version() : e.versaoDisponivel;
  coluna(nova ? QStringLiteral("NOVA VERSÃO") : QStringLiteral("ÚLTIMA VERSÃO"), QStringLiteral("v") + oferecida,
         QStringLiteral("Disponível desde ") + dataSimplesAtu(e.dataLancamento),
         nova ? QStringLiteral("#0066FF") : QString::fromLatin1(kAtuTextoSec), QStringLiteral("versaoOferecida"));
  return painel;
}

namespace {

// Out of the tree at once, deleted later: the button whose click redraws is still on the stack.
void limparAtu(QLayout* l) {
  while (QLayoutItem* it = l->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // For a nested layout the item is the layout itself, so it is emptied first and then removed
    // by the delete below. Without the recursion the buttons of such a row would stay on the card
    // with no layout to place them.
    if (QLayout* sub = it->layout()) limparAtu(sub);
    delete it;
  }
}

}  // namespace

// The tests stand in order of precedence: a running check, a failed check, a new version, an
// incompatible one, and the up-to-date view for what remains. The first four return, so one call
// builds exactly one view.
void AtualizacaoSistemaScreen::redesenhar() {
  limparAtu(cartao_);
  // shown with this repaint, not at the next turn of the event loop
  struct Mostrar {
    QLayout* l;
    // The destructor runs at whichever return ends redesenhar, when the view is complete, so no
    // branch has to remember to show its widgets. Nested rows are reached by recursion.
    ~Mostrar() { mostrar(l); }
    static void mostrar(QLayout* l) {
      for (int i = 0; i < l->count(); ++i) {
        if (QWidget* w = l->itemAt(i)->widget()) w->show();
        if (QLayout* sub = l->itemAt(i)->layout()) mostrar(sub);
      }
    }
  } mostrar{cartao_};
  const EstadoAtualizacao& e = servico_->estado();
  QWidget* dono = cartao_->parentWidget();
  if (e.verificando) {
    auto* spinner = new QProgressBar(dono);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    cartao_->addWidget(spinner);
    auto* t = rotuloAtu(QStringLiteral("Verificando atualizações disponíveis..."),
                        QStringLiteral("font-size:14px; color:%1;").arg(kAtuTextoSec), dono,
                        QStringLiteral("estadoCarregando"));
    t->setAlignment(Qt::AlignCenter);
    cartao_->addWidget(t);
    return;
  }
  if (falhaConsulta_) {
    auto* f = faixaAtu(QStringLiteral("estadoFalha"), QStringLiteral("⚠"),
                       QStringLiteral("Não foi possível verificar as atualizações."),
                       e.mensagemErro.value_or(QStringLiteral("Tente novamente.")), QStringLiteral("#FEF2F2"),
                       QStringLiteral("#FECACA"), QStringLiteral("#B91C1C"), dono);
    cartao_->addWidget(f);
    auto* b = AppButton::primary(
        QStringLiteral("Tentar novamente"), [this] { executarConsultaInicial(); }, dono);
    b->setObjectName(QStringLiteral("tentarNovamente"));
    cartao_->addWidget(b, 0, Qt::AlignRight);
    return;
  }
  if (isNovaVersaoDisponivel()) {
    if (e.avisoInstalacaoAnterior)
      cartao_->addWidget(faixaAtu(QStringLiteral("avisoAnterior"), QStringLiteral("⚠"), *e.avisoInstalacaoAnterior, {},
                                  QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"), QStringLiteral("#B45309"),
                                  dono));
    cartao_->addWidget(faixaAtu(QStringLiteral("bannerNovaVersao"), QStringLiteral("⬆"),
                                QStringLiteral("Nova versão disponível!"),
                                QStringLiteral("Recomendamos manter o sistema sempre atualizado."),
                                QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"), QStringLiteral("#B45309"), dono));
    cartao_->addWidget(painelVersoes(true));
    const QStringList destaques = principaisNovidades(e.notasVersao, e.notasEstruturadas);
    if (!destaques.isEmpty()) {
      cartao_->addWidget(rotuloAtu(QStringLiteral("Principais novidades"),
                                   QStringLiteral("font-size:14px; font-weight:bold; color:%1;").arg(kAtuTexto), dono));
      auto* lista = caixaAtu(QStringLiteral("#FFFFFF"), QStringLiteral("#E2E8F0"), dono, QStringLiteral("novidades"));
      auto* v = new QVBoxLayout(lista);
      v->setContentsMargins(14, 10, 14, 10);
      // The bullet needs markup, so the label is made rich text and the note is escaped: a note
      // such as "a < b" appears as written and is not read as a tag.
      for (const QString& d : destaques)
        v->addWidget(
            rico(rotuloAtu(QStringLiteral("<span style='color:#0066FF'>●</span>&nbsp;&nbsp;") + d.toHtmlEscaped(),
                           QStringLiteral("font-size:13px; color:%1; border:none;").arg(kAtuTexto), lista,
                           QStringLiteral("novidade"))));
      cartao_->addWidget(lista);
    }
    auto* linha = new QHBoxLayout;
    auto* cancelar = AppButton::secondary(
        QStringLiteral("Cancelar"), [this] { voltar(); }, dono);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    auto* atualizar = AppButton::primary(
        QStringLiteral("Atualizar agora"), [this] { iniciarFluxoAtualizacao(); }, dono);
    atualizar->setObjectName(QStringLiteral("atualizarAgora"));
    linha->addWidget(cancelar);
    linha->addStretch();
    linha->addWidget(atualizar);
    cartao_->addLayout(linha);
    return;
  }
  // Reached only when isNovaVersaoDisponivel has said no. A message from the server replaces the
  // built-in text, which names the offered version.
  if (e.incompativel) {
    cartao_->addWidget(faixaAtu(
        QStringLiteral("avisoIncompativel"), QStringLiteral("⚠"),
        e.mensagemServidor.value_or(QStringLiteral("Há uma versão nova (%1), mas esta instalação é antiga demais para "
                                                   "atualizar sozinha. Entre em contato com o suporte.")
                                        .arg(e.versaoDisponivel)),
        {}, QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"), QStringLiteral("#B45309"), dono));
    return;
  }
  cartao_->addWidget(faixaAtu(QStringLiteral("bannerAtualizado"), QStringLiteral("✔"),
                              QStringLiteral("Seu sistema está atualizado!"),
                              QStringLiteral("Você já está utilizando a versão mais recente."),
                              QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"), QStringLiteral("#15803D"), dono));
  cartao_->addWidget(painelVersoes(false));
  cartao_->addWidget(faixaAtu(QStringLiteral("semNovaVersao"), QStringLiteral("ℹ"),
                              QStringLiteral("Nenhuma nova versão disponível"),
                              QStringLiteral("Assim que uma nova versão for lançada, você será notificado."),
                              QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"), QStringLiteral("#1D4ED8"), dono));
  // Without a callback there is nowhere to return to, so the button is left out.
  if (deps_.onVoltar) {
    auto* b = AppButton::secondary(
        QStringLiteral("Voltar"), [this] { voltar(); }, dono);
    b->setObjectName(QStringLiteral("voltar"));
    cartao_->addWidget(b, 0, Qt::AlignRight);
  }
}
