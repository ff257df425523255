/*
 * Lets the user send one document to a thermal printer, an A4 printer, a PDF, a spreadsheet or an
 * e-mail. montar() builds the window once, and selecionar() moves the choice and redraws what
 * depends on it. executarAcao() runs the chosen output: slow work goes to a background thread on
 * copied values, and its callback first checks that the dialog is still there and open.
 * processando_ blocks a second run and fechado_ silences late callbacks, so a branch that keeps
 * the dialog open must end in pararProcessamento() or falha().
 */
#include "widgets/impressao/modal_impressao_exportacao.h"

#include <QApplication>
#include <QClipboard>

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_focus_trap.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "services/email/email_service.h"
#include "services/printing/documento_impressao_apoio.h"
#include "services/printing/export_service.h"
#include "services/printing/impressao_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/impressao/aviso_falha_impressao.h"

namespace {

// Texts and icon of one output. rodando is the busy label of the main button; it is empty for
// e-mail, which composes its own with the address.
struct InfoOpcao {
  QString titulo;
  QString descricao;
  QString icone;
  QString rodando;
};

// titulo serves twice, on the card and on the main button, so a change here changes both.
InfoOpcao info(TipoOpcaoImpressao o) {
  switch (o) {
    case TipoOpcaoImpressao::termica:
      return {QStringLiteral("Imprimir Térmica"), QStringLiteral("Imprime direto na impressora térmica configurada."),
              QStringLiteral("receipt_long"), QStringLiteral("Enviando para impressora térmica...")};
    case TipoOpcaoImpressao::a4:
      return {QStringLiteral("Imprimir A4"), QStringLiteral("Imprime direto na impressora A4 configurada."),
              QStringLiteral("print"), QStringLiteral("Gerando documento A4...")};
    case TipoOpcaoImpressao::pdf:
      return {QStringLiteral("Salvar em PDF"), QStringLiteral("Gera um arquivo PDF para download."),
              QStringLiteral("picture_as_pdf"), QStringLiteral("Gerando arquivo PDF...")};
    case TipoOpcaoImpressao::excel:
      return {QStringLiteral("Exportar Excel"), QStringLiteral("Gera uma planilha para abrir no Excel ou similar."),
              QStringLiteral("table_chart"), QStringLiteral("Gerando planilha Excel...")};
    case TipoOpcaoImpressao::email:
      return {QStringLiteral("Enviar por E-mail"), QStringLiteral("Envie este registro em PDF por e-mail."),
              QStringLiteral("email"), QString()};
  }
  // Reached by a value outside the enum, which gets empty texts and no icon.
  return {};
}

// Colours the card's icon, its check mark and, when chosen, its border and background tint.
QColor corOpcao(TipoOpcaoImpressao o) {
  switch (o) {
    case TipoOpcaoImpressao::termica:
      return AppColors::primary();
    case TipoOpcaoImpressao::a4:
    case TipoOpcaoImpressao::excel:
      return QColor(0x16A34A);
    case TipoOpcaoImpressao::pdf:
      return QColor(0xDC2626);
    case TipoOpcaoImpressao::email:
      return QColor(0x2563EB);
  }
  return AppColors::primary();
}

// The order matters twice. It is the order of the cards on the screen, and cartoes_ is filled in
// it and then indexed by the option's number, so the position here must equal the enum's value.
constexpr TipoOpcaoImpressao kTodas[] = {TipoOpcaoImpressao::termica, TipoOpcaoImpressao::a4, TipoOpcaoImpressao::pdf,
                                         TipoOpcaoImpressao::excel, TipoOpcaoImpressao::email};

// Made with no parent in the calls below: the layout it is added to adopts it.
QLabel* rotulo(const QString& t, int px, bool negrito, const QColor& cor, QWidget* parent = nullptr) {
  auto* l = new QLabel(t, parent);
  l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3background:transparent;")
                       .arg(cor.name())
                       .arg(px)
                       .arg(negrito ? QStringLiteral("font-weight:700;") : QString()));
  return l;
}

QLabel* glifo(const QString& nome, int px, const QColor& cor, QWidget* parent = nullptr) {
  // The icon font has to be loaded before a font made from it is set.
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome), parent);
  l->setFont(MaterialIcons::font(px));
  l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(cor.name()));
  return l;
}

// The main Enter and the keypad's are two different keys to Qt.
bool enter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

QPixmap imagemAsset(const QString& caminho, int altura) {
  const auto bytes = ImpressaoService::_carregarBytesAssetSync(caminho);
  QPixmap p;
  if (bytes) p.loadFromData(*bytes);
  // A missing or undecodable asset gives a null pixmap, returned before scaling; the label that
  // receives it is simply blank.
  return p.isNull() ? p : p.scaledToHeight(altura, Qt::SmoothTransformation);
}

// A card's description: two lines at most, the second cut with an ellipsis.
class DescricaoCartao : public QLabel {
 public:
  // texto_ keeps the full text, since the label's own text is overwritten with the cut lines at
  // each resize and could not be widened again from there.
  explicit DescricaoCartao(const QString& texto) : texto_(texto) {
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setStyleSheet(QStringLiteral("color:#64748B;background:transparent;"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMinimumWidth(40);
  }
  // Room for two lines whatever the text, which keeps the descriptions of all cards equally high:
  // with a line spacing of 15 px that is 32 px.
  QSize sizeHint() const override { return {QLabel::sizeHint().width(), 2 * fontMetrics().lineSpacing() + 2}; }
  QSize minimumSizeHint() const override { return {40, 2 * fontMetrics().lineSpacing() + 2}; }

 protected:
  // Breaks the full text anew for the current width. The first line is what fits by whole words;
  // the second starts where the first ended, takes the entire rest and is cut with an ellipsis if
  // that is too wide.
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // A label not yet laid out can be close to zero wide; 10 px is the least the line breaking
    // works with.
    const int w = std::max(10, width());
    QTextLayout layout(texto_, font());
    layout.beginLayout();
    QStringList linhas;
    for (int i = 0; i < 2; ++i) {
      QTextLine l = layout.createLine();
      // A text that fits on one line ends the loop here, and no empty second line is added.
      if (!l.isValid()) break;
      l.setLineWidth(w);
      linhas << (i == 1 ? fontMetrics().elidedText(texto_.mid(l.textStart()), Qt::ElideRight, w)
                        : texto_.mid(l.textStart(), l.textLength()).trimmed());
    }
    layout.endLayout();
    // Setting the text inside a resize does not ask for another height, because the height hints
    // depend on the font alone.
    setText(linhas.join(QLatin1Char('\n')));
  }

 private:
  QString texto_;
};

// What the background thread hands back to the window's thread: the finished PDF and the file name
// to propose for it.
struct PdfPronto {
  QByteArray bytes;
  QString nomeSugerido;
};

}  // namespace

QList<TipoOpcaoImpressao> ModalImpressaoExportacao::opcoesValidas(const DocumentoImpressao& d) {
  QList<TipoOpcaoImpressao> r;
  // A document without a list offers all five outputs. With one, the result still follows the
  // order of kTodas and not the document's, and a repeated entry appears once.
  for (TipoOpcaoImpressao o : kTodas)
    if (!d.opcoesDisponiveis || d.opcoesDisponiveis->contains(o)) r << o;
  return r;
}

// Strips both forms of printer markup so that the readable text is left: "<C><B>TOTAL</B></C>"
// gives "TOTAL". The QR blocks go with their content, which conteudoQrPrevia() reads from the
// untouched text. The last trim also removes spaces before the first line.
QString ModalImpressaoExportacao::textoPrevia(const QString& texto) {
  QString t = texto;
  // The lazy match stops at the first closing tag, so text between two codes survives; the option
  // lets a code run over several lines.
  static const QRegularExpression qr(QStringLiteral("<QR_CODE>.*?</QR_CODE>"),
                                     QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression tags(QStringLiteral("</?(?:C|B|EXP|REV|CORTE)>"));
  static const QRegularExpression qrMarkup(QStringLiteral("<<QRCODE_DATA:.*?>>"),
                                           QRegularExpression::DotMatchesEverythingOption);
  t.remove(qr);
  t.remove(tags);
  for (const char* m : {"<<BOLD_ON>>", "<<BOLD_OFF>>", "<<BIG_ON>>", "<<BIG_OFF>>", "<<REVERSE_ON>>", "<<REVERSE_OFF>>",
                        "<<CUT>>", "<<LOGO_HEADER>>", "<<LOGO_FOOTER>>"})
    t.remove(QLatin1String(m));
  t.remove(qrMarkup);
  return t.trimmed();
}

std::optional<QString> ModalImpressaoExportacao::conteudoQrPrevia(const QString& texto,
                                                                  const std::optional<QString>& qrCodeConteudo) {
  static const QRegularExpression qr(QStringLiteral("<QR_CODE>(.*?)</QR_CODE>"),
                                     QRegularExpression::DotMatchesEverythingOption);
  const auto m = qr.match(texto);
  // A code written in the receipt wins over the document's own field, and the first one counts. An
  // empty pair of tags gives an empty string, for which the preview draws no code.
  if (m.hasMatch()) return m.captured(1).trimmed();
  return qrCodeConteudo;
}

ModalImpressaoExportacao* ModalImpressaoExportacao::abrir(QWidget* tela, DocumentoImpressao documento) {
  auto* d = new ModalImpressaoExportacao(tela, std::move(documento));
  d->openOver();
  // the keyboard starts on the selected card, once the dialog has been drawn
  QTimer::singleShot(0, d, [self = QPointer<ModalImpressaoExportacao>(d)] {
    // The timer fires later, when the dialog may already have been closed or destroyed.
    if (!self || self->fechado_) return;
    const int i = int(self->opcao_);
    // The slot is null for an option the document does not offer; the focus then stays where it
    // is. On a real card the focus calls selecionar() with the option already chosen, which does
    // nothing.
    if (i >= 0 && i < self->cartoes_.size() && self->cartoes_[i]) self->cartoes_[i]->setFocus(Qt::OtherFocusReason);
  });
  return d;
}

// opcao_ is read from documento_ because the parameter has been moved from; this needs documento_
// to be declared before opcao_ in the class. tela is kept for the messages that outlive the
// dialog.
ModalImpressaoExportacao::ModalImpressaoExportacao(QWidget* tela, DocumentoImpressao documento)
    : AppOverlayDialog(tela, 0.45, true),
      tela_(tela),
      documento_(std::move(documento)),
      opcao_(documento_.opcaoInicial) {
  setObjectName(QStringLiteral("modalImpressaoExportacao"));
  setCardMaxWidth(920);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  corpo_ = QStringLiteral("Olá! Segue em anexo o documento em PDF (") + documento_.titulo +
           QStringLiteral(") gerado pelo sistema Balcora.");
  const int vias = ImpressaoService::instance().configuracaoAtual().viasImpressao;
  // A setting below 1 would print nothing: 0 becomes 1, 3 stays 3.
  copias_ = vias >= 1 ? vias : 1;
  // Covers a dialog closed by some way other than fechar(), so that callbacks still waiting are
  // dropped all the same.
  connect(this, &QDialog::finished, this, [this] { fechado_ = true; });
  montar();
  // The trap gets two acts, closing and running the chosen output; the second is held back while
  // one is in progress.
  new AppFocusTrap(
      this, [this] { fechar(); },
      [this] {
        if (!processando_) executarAcao();
      });
  // After montar(), because the answer is written into the combo box made there.
  carregarImpressoras();
}

ModalImpressaoExportacao::~ModalImpressaoExportacao() = default;

// Builds the window from top to bottom: titles, optional warning, cards, the section that changes
// with the option, footer. It runs once; later changes go through the two redraw methods and
// definirCopias(), called at its end to bring the new widgets to the current state.
void ModalImpressaoExportacao::montar() {
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);

  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->setSpacing(2);
  titulos->addWidget(rotulo(QStringLiteral("Imprimir / Exportar"), 20, true, QColor(0x0F172A)));
  if (!documento_.subtitulo.isEmpty()) {
    auto* sub = rotulo(documento_.subtitulo, 13, false, QColor(0x64748B));
    sub->setObjectName(QStringLiteral("subtituloImpressao"));
    sub->setWordWrap(true);
    titulos->addWidget(sub);
  }
  topo->addLayout(titulos, 1);
  auto* fecharX = new AppIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), [this] { fechar(); });
  topo->addWidget(fecharX, 0, Qt::AlignTop);
  v->addLayout(topo);

  if (documento_.aviso && !documento_.aviso->isEmpty()) {
    // Red for a critical warning, amber for the others.
    const QColor cor = documento_.avisoCritico ? QColor(0xDC2626) : QColor(0xD97706);
    const QColor fundo = documento_.avisoCritico ? QColor(0xFEE2E2) : QColor(0xFEF3C7);
    auto* aviso = new QLabel(*documento_.aviso);
    aviso->setObjectName(QStringLiteral("avisoImpressao"));
    aviso->setProperty("critico", documento_.avisoCritico);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %1;border-radius:8px;"
                                        "padding:8px 12px;font-weight:700;font-size:13px;")
                             .arg(cor.name(), fundo.name()));
    v->addWidget(aviso);
  }

  v->addWidget(rotulo(QStringLiteral("Escolha uma opção"), 13, true, QColor(0x334155)));
  auto* linhaCartoes = new QHBoxLayout;
  linhaCartoes->setSpacing(10);
  const QList<TipoOpcaoImpressao> validas = opcoesValidas(documento_);
  for (TipoOpcaoImpressao o : kTodas) {
    if (!validas.contains(o)) {
      // A null holds the place of an option not offered, to keep the later cards at their own
      // number: a document with nothing but PDF gives null, null, card, null, null. Whoever walks
      // cartoes_ must skip the nulls.
      cartoes_ << nullptr;
      continue;
    }
    auto* c = new QFrame;
    c->setObjectName(QStringLiteral("opcaoImpressao_%1").arg(int(o)));
    // The way back from a card to its option, read by redesenharOpcoes() and eventFilter().
    c->setProperty("opcao", int(o));
    // an option chosen by the keys reaching it: a choice to the kit, its Enter the modal's act
    c->setProperty(AppKeyboardNavigation::kEscolhaProperty, true);
    c->setFocusPolicy(Qt::StrongFocus);
    c->setCursor(Qt::PointingHandCursor);
    // A plain frame has no click signal, so mouse, focus and keys are handled in eventFilter().
    c->installEventFilter(this);
    auto* cv = new QVBoxLayout(c);
    cv->setContentsMargins(12, 12, 12, 12);
    cv->setSpacing(4);
    const InfoOpcao inf = info(o);
    auto* cab = new QHBoxLayout;
    auto* ic = glifo(inf.icone, 26, corOpcao(o));
    ic->setObjectName(QStringLiteral("icone"));
    cab->addWidget(ic);
    cab->addStretch();
    auto* check = glifo(QStringLiteral("check_circle"), 18, corOpcao(o));
    // redesenharOpcoes() finds the mark by this name to show or hide it.
    check->setObjectName(QStringLiteral("check"));
    cab->addWidget(check, 0, Qt::AlignTop);
    cv->addLayout(cab);
    auto* t = rotulo(inf.titulo, 14, true, QColor(0x0F172A));
    t->setObjectName(QStringLiteral("titulo"));
    cv->addWidget(t);
    cv->addWidget(new DescricaoCartao(inf.descricao));
    cv->addStretch();
    // Equal stretch gives the offered cards equal widths, however few they are.
    linhaCartoes->addWidget(c, 1);
    cartoes_ << c;
  }
  v->addLayout(linhaCartoes);

  // The order of adding is the page number: e-mail is page 0 and the print settings page 1, as
  // redesenharInferior() expects.
  inferior_ = new QStackedWidget;
  // e-mail section
  auto* secEmail = new QWidget;
  auto* ev = new QVBoxLayout(secEmail);
  ev->setContentsMargins(0, 0, 0, 0);
  auto* ecab = new QHBoxLayout;
  ecab->addWidget(rotulo(QStringLiteral("Destinatário e Envio por E-mail"), 14, true, QColor(0x0F172A)));
  ecab->addStretch();
  if (documento_.clienteNome && !documento_.clienteNome->isEmpty()) {
    auto* chip = rotulo(QStringLiteral("Cliente: ") + *documento_.clienteNome, 12, true, QColor(0x2563EB));
    chip->setObjectName(QStringLiteral("chipCliente"));
    chip->setStyleSheet(chip->styleSheet() + QStringLiteral("background:#DBEAFE;border-radius:10px;padding:3px 10px;"));
    ecab->addWidget(chip);
  }
  ev->addLayout(ecab);
  auto* campos = new QHBoxLayout;
  auto* colEmail = new QVBoxLayout;
  // Tells the user that the address came with the document; with none the field starts empty and
  // the label has no note.
  const bool sugerido = documento_.emailDestinatario && !documento_.emailDestinatario->isEmpty();
  colEmail->addWidget(rotulo(
      QStringLiteral("E-mail do Destinatário *") + (sugerido ? QStringLiteral(" (Sugerido do cadastro)") : QString()),
      12, true, QColor(0x334155)));
  email_ = new QLineEdit(documento_.emailDestinatario.value_or(QString()));
  email_->setObjectName(QStringLiteral("emailDestinatario"));
  email_->setPlaceholderText(QStringLiteral("cliente@exemplo.com.br"));
  email_->setClearButtonEnabled(true);
  colEmail->addWidget(email_);
  campos->addLayout(colEmail, 1);
  auto* colAssunto = new QVBoxLayout;
  colAssunto->addWidget(rotulo(QStringLiteral("Assunto do E-mail"), 12, true, QColor(0x334155)));
  assunto_ = new QLineEdit(documento_.titulo);
  assunto_->setObjectName(QStringLiteral("assuntoEmail"));
  assunto_->setPlaceholderText(QStringLiteral("Assunto do e-mail"));
  colAssunto->addWidget(assunto_);
  campos->addLayout(colAssunto, 1);
  ev->addLayout(campos);
  auto* nota =
      rotulo(QStringLiteral(
                 "O documento será compilado em PDF de alta qualidade e preparado para envio ao endereço informado."),
             12, false, QColor(0x64748B));
  nota->setWordWrap(true);
  ev->addWidget(nota);
  for (QLineEdit* e : {email_, assunto_})
    e->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #CBD5E1;border-radius:8px;padding:7px 10px;"
                                    "font-size:13px;}QLineEdit:focus{border:2px solid %1;}")
                         .arg(AppColors::primary().name()));
  inferior_->addWidget(secEmail);

  // print settings section
  auto* secImp = new QWidget;
  auto* iv = new QVBoxLayout(secImp);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->addWidget(rotulo(QStringLiteral("Configurações de impressão"), 14, true, QColor(0x0F172A)));
  auto* linha = new QHBoxLayout;
  linha->setSpacing(16);
  auto* colImp = new QVBoxLayout;
  colImp->addWidget(rotulo(QStringLiteral("Impressora"), 12, true, QColor(0x334155)));
  impressora_ = new QComboBox;
  impressora_->setObjectName(QStringLiteral("impressoraImpressao"));
  impressora_->setMinimumWidth(240);
  impressora_->setStyleSheet(QStringLiteral("QComboBox{border:1px solid #CBD5E1;border-radius:8px;padding:6px 10px;}"
                                            "QComboBox:focus{border:2px solid %1;}")
                                 .arg(AppColors::primary().name()));
  // activated comes from the user's choice and not from code, so filling the box in
  // carregarImpressoras() does not pass through here. The index is looked up in impressoras_,
  // which must keep the order of the box.
  connect(impressora_, &QComboBox::activated, this, [this](int i) {
    if (i >= 0 && i < impressoras_.size()) impressoraSelecionada_ = impressoras_[i];
  });
  colImp->addWidget(impressora_);
  linha->addLayout(colImp, 2);

  auto* colCopias = new QVBoxLayout;
  colCopias->addWidget(rotulo(QStringLiteral("Cópias"), 12, true, QColor(0x334155)));
  stepper_ = new QFrame;
  stepper_->setObjectName(QStringLiteral("copiasImpressao"));
  stepper_->setFocusPolicy(Qt::StrongFocus);
  // a value its arrows set, as a slider's
  stepper_->setProperty(AppKeyboardNavigation::kEscolhaProperty, true);
  // The frame itself takes the focus and its arrow keys change the count in eventFilter(); the two
  // buttons serve the mouse.
  stepper_->installEventFilter(this);
  stepper_->setStyleSheet(QStringLiteral("QFrame#copiasImpressao{border:1px solid #CBD5E1;border-radius:8px;}"
                                         "QFrame#copiasImpressao:focus{border:2px solid %1;}")
                              .arg(AppColors::primary().name()));
  auto* sh = new QHBoxLayout(stepper_);
  sh->setContentsMargins(4, 2, 4, 2);
  menos_ = AppButton::ghost(QStringLiteral("remove"), QString(), [this] { definirCopias(copias_ - 1); });
  menos_->setObjectName(QStringLiteral("copiasMenos"));
  mais_ = AppButton::ghost(QStringLiteral("add"), QString(), [this] { definirCopias(copias_ + 1); });
  mais_->setObjectName(QStringLiteral("copiasMais"));
  copiasRotulo_ = rotulo(QString::number(copias_), 15, true, QColor(0x0F172A));
  copiasRotulo_->setAlignment(Qt::AlignCenter);
  copiasRotulo_->setMinimumWidth(36);
  sh->addWidget(menos_);
  sh->addWidget(copiasRotulo_, 1);
  sh->addWidget(mais_);
  colCopias->addWidget(stepper_);
  linha->addLayout(colCopias, 1);

  previaLinha_ = new QWidget;
  auto* pv = new QVBoxLayout(previaLinha_);
  pv->setContentsMargins(0, 0, 0, 0);
  pv->addWidget(rotulo(QStringLiteral("Prévia do Cupom"), 12, true, QColor(0x334155)));
  auto* verCupom = AppButton::secondary(QStringLiteral("Ver Cupom"), [this] { mostrarPreviaCupomTermico(); });
  verCupom->setObjectName(QStringLiteral("verCupom"));
  verCupom->setIconName(QStringLiteral("visibility"));
  // Without a receipt text there is nothing to preview.
  verCupom->setActionEnabled(documento_.textoTermico.has_value());
  pv->addWidget(verCupom);
  linha->addWidget(previaLinha_, 1);

  paginasLinha_ = new QWidget;
  auto* pgv = new QVBoxLayout(paginasLinha_);
  pgv->setContentsMargins(0, 0, 0, 0);
  pgv->addWidget(rotulo(QStringLiteral("Páginas (Apenas A4 / PDF)"), 12, true, QColor(0x334155)));
  auto* paginas = new QComboBox;
  paginas->setObjectName(QStringLiteral("paginasImpressao"));
  paginas->addItems({QStringLiteral("Todas as páginas"), QStringLiteral("Página atual")});
  connect(paginas, &QComboBox::currentTextChanged, this, [this](const QString& t) { paginas_ = t; });
  pgv->addWidget(paginas);
  linha->addWidget(paginasLinha_, 1);
  iv->addLayout(linha);
  auto* nota2 = rotulo(
      QStringLiteral("As impressoras e preferências utilizadas serão conforme a configuração padrão do sistema."), 12,
      false, QColor(0x64748B));
  nota2->setWordWrap(true);
  iv->addWidget(nota2);
  inferior_->addWidget(secImp);
  v->addWidget(inferior_);

  auto* rodape = new QHBoxLayout;
  rodape->addStretch();
  auto* fecharBtn = AppButton::secondary(QStringLiteral("Fechar"), [this] { fechar(); });
  fecharBtn->setObjectName(QStringLiteral("fecharImpressao"));
  fecharBtn->setShortcutLabel(QStringLiteral("Esc"));
  rodape->addWidget(fecharBtn);
  // Made without a text: atualizarBotaoPrincipal() gives it the label and icon of the chosen
  // option.
  principal_ = AppButton::primary(QString(), [this] { executarAcao(); });
  principal_->setObjectName(QStringLiteral("acaoPrincipalImpressao"));
  principal_->setShortcutLabel(QStringLiteral("Enter"));
  rodape->addWidget(principal_);
  v->addLayout(rodape);

  // The redraws need the cards, the stacked pages and the main button, so they come after the
  // whole window is built.
  redesenharOpcoes();
  redesenharInferior();
  // Sets the same number again, for the sake of the minus and plus buttons, which are enabled or
  // disabled there.
  definirCopias(copias_);
}

// Redraws the cards in place, without rebuilding them, so the focus and the event filters survive.
// The chosen card gets its own colour as border and a faint tint of it as background; the others
// get a grey border that turns to the primary colour on focus.
void ModalImpressaoExportacao::redesenharOpcoes() {
  for (QFrame* c : cartoes_) {
    if (!c) continue;
    const auto o = TipoOpcaoImpressao(c->property("opcao").toInt());
    const bool sel = o == opcao_;
    const QColor cor = corOpcao(o);
    QColor fundo = cor;
    // 22 of 255 is about 9 percent: the PDF's red becomes rgba(220,38,38,22).
    fundo.setAlpha(22);
    c->setProperty("selecionado", sel);
    c->setStyleSheet(
        sel ? QStringLiteral("QFrame#%1{background:rgba(%2,%3,%4,%5);border:2px solid %6;border-radius:12px;}")
                  .arg(c->objectName())
                  .arg(fundo.red())
                  .arg(fundo.green())
                  .arg(fundo.blue())
                  .arg(fundo.alpha())
                  .arg(cor.name())
            : QStringLiteral("QFrame#%1{background:white;border:1px solid #E2E8F0;border-radius:12px;}"
                             "QFrame#%1:focus{border:2px solid %2;}")
                  .arg(c->objectName(), AppColors::primary().name()));
    if (auto* check = c->findChild<QLabel*>(QStringLiteral("check"))) check->setVisible(sel);
  }
}

// Shows what the option needs: the receipt preview for thermal, the page choice for A4, PDF and
// Excel, the address fields for e-mail.
void ModalImpressaoExportacao::redesenharInferior() {
  const bool email = opcao_ == TipoOpcaoImpressao::email;
  inferior_->setCurrentIndex(email ? 0 : 1);
  previaLinha_->setVisible(opcao_ == TipoOpcaoImpressao::termica);
  paginasLinha_->setVisible(opcao_ != TipoOpcaoImpressao::termica && !email);
  atualizarBotaoPrincipal();
}

QString ModalImpressaoExportacao::textoBotaoPrincipal() const { return info(opcao_).titulo; }

void ModalImpressaoExportacao::atualizarBotaoPrincipal() {
  principal_->setLabel(textoBotaoPrincipal());
  principal_->setIconName(info(opcao_).icone);
}

void ModalImpressaoExportacao::selecionar(TipoOpcaoImpressao o) {
  // The first test ends the chain in which a click or an arrow selects a card and then focuses it,
  // and the focus selects it again. The second keeps out an option the document does not offer.
  if (o == opcao_ || !opcoesValidas(documento_).contains(o)) return;
  opcao_ = o;
  redesenharOpcoes();
  redesenharInferior();
}

void ModalImpressaoExportacao::definirCopias(int n) {
  // A number below 1 is raised to 1. The top is kept by the callers: the plus button is disabled
  // from 99 on and the arrow keys stop there.
  copias_ = std::max(1, n);
  copiasRotulo_->setText(QString::number(copias_));
  menos_->setActionEnabled(copias_ >= 2);
  mais_->setActionEnabled(copias_ <= 98);
}

// Gives the cards and the copies frame their mouse and keyboard behaviour. Returning true ends the
// event here; false lets it go on to the widget, which is how an arrow at the end of its range or
// an Enter during a run is passed along.
bool ModalImpressaoExportacao::eventFilter(QObject* watched, QEvent* event) {
  auto* c = qobject_cast<QFrame*>(watched);
  // The cast is tested first because cartoes_ may hold nulls, which a null pointer would match.
  const int i = c ? int(cartoes_.indexOf(c)) : -1;
  if (i >= 0) {
    const auto o = TipoOpcaoImpressao(c->property("opcao").toInt());
    if (event->type() == QEvent::FocusIn) {
      // Focus is choice: reaching a card with Tab selects it just as a click does.
      selecionar(o);
    } else if (event->type() == QEvent::MouseButtonPress) {
      selecionar(o);
      // The option is already set, so the focus event this causes changes nothing more.
      c->setFocus(Qt::MouseFocusReason);
      return true;
    } else if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      const QList<TipoOpcaoImpressao> validas = opcoesValidas(documento_);
      const int pos = int(validas.indexOf(o));
      if (k->key() == Qt::Key_Right || k->key() == Qt::Key_Left) {
        // Moves within the offered options, so the absent ones are skipped: with thermal and PDF
        // alone, Right goes from position 0 to 1, which is PDF. There is no wrapping at the ends.
        const int alvo = pos + (k->key() == Qt::Key_Right ? 1 : -1);
        if (alvo < 0 || alvo >= validas.size()) return false;
        selecionar(validas[alvo]);
        // Back from the offered list to the card row, which is indexed by the option's number and
        // not by its position in validas.
        if (QFrame* destino = cartoes_[int(validas[alvo])]) destino->setFocus(Qt::OtherFocusReason);
        return true;
      }
      if (k->key() == Qt::Key_Down) {
        focusNextChild();
        return true;
      }
      if (enter(k)) {
        // The run in progress is left alone and the key is not consumed.
        if (processando_) return false;
        executarAcao();
        return true;
      }
      return false;
    }
  } else if (watched == stepper_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Right) {
      // At 99, and at 1 in the branch below, the arrow is left for others to use.
      if (copias_ >= 99) return false;
      definirCopias(copias_ + 1);
      return true;
    }
    if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Left) {
      if (copias_ < 2) return false;
      definirCopias(copias_ - 1);
      return true;
    }
    if (enter(k)) {
      if (processando_) return false;
      executarAcao();
      return true;
    }
  }
  return AppOverlayDialog::eventFilter(watched, event);
}

// Fills the printer box without holding up the window, as asking the system for its printers can
// take a while. Until the answer comes the box is empty and impressoraSelecionada_ may have no
// value, which executarAcao() covers with the system default.
void ModalImpressaoExportacao::carregarImpressoras() {
  const QString configurada = ImpressaoService::instance().configuracaoAtual().impressoraNome;
  runInBackground<QStringList>(
      this, [] { return ImpressaoService::instance().listarImpressorasDisponiveis(); },
      [self = QPointer<ModalImpressaoExportacao>(this), configurada](QStringList nomes, std::exception_ptr erro) {
        if (!self || self->fechado_) return;
        if (erro) {
          // A failed query is no obstacle to printing: the system default is offered alone.
          self->impressoras_ = {kPadraoSistema};
          self->impressoraSelecionada_ = kPadraoSistema;
        } else {
          // Never left empty, so first() below has something to return. With "Caixa" and "Cozinha"
          // found, a configured "Cozinha" is selected; a configured name that is not there gives
          // "Caixa".
          self->impressoras_ = nomes.isEmpty() ? QStringList{kPadraoSistema} : nomes;
          self->impressoraSelecionada_ = !configurada.isEmpty() && self->impressoras_.contains(configurada)
                                             ? configurada
                                             : self->impressoras_.first();
        }
        self->impressora_->clear();
        MaterialIcons::ensureLoaded();
        for (const QString& n : self->impressoras_) self->impressora_->addItem(n);
        // The box was filled in the order of impressoras_, so an index in one is valid in the
        // other.
        self->impressora_->setCurrentIndex(int(self->impressoras_.indexOf(*self->impressoraSelecionada_)));
      });
}

void ModalImpressaoExportacao::fechar() {
  // Marked before closing, so that code running during close() already sees the dialog as closed.
  fechado_ = true;
  close();
}

// May be called again while a run is on, to change the text alone: executarAcao() starts with a
// general one and each output replaces it with its own.
void ModalImpressaoExportacao::iniciarProcessamento(const QString& mensagem) {
  processando_ = true;
  principal_->setLoadingLabel(mensagem.isEmpty() ? QStringLiteral("Processando...") : mensagem);
  principal_->setLoading(true);
}

// Gives the main button back; without it the dialog would refuse further runs.
void ModalImpressaoExportacao::pararProcessamento() {
  processando_ = false;
  principal_->setLoading(false);
}

// The single exit for an error, which also ends the busy state. A printer's error closes the
// dialog and is told over the screen behind; an error with a file or an e-mail keeps it open, so
// the user can correct something and try again.
void ModalImpressaoExportacao::falha(const QString& erro) {
  pararProcessamento();
  const bool impressora =
      opcao_ == TipoOpcaoImpressao::termica || (opcao_ == TipoOpcaoImpressao::a4 && documento_.imprimirA4);
  if (impressora) {
    // Taken into a local first, so that the message does not read the member after the dialog has
    // closed.
    const QPointer<QWidget> tela = tela_;
    fechar();
    AppToast::error(tela, QStringLiteral("Não foi possível enviar para a impressora: ") + erro, erro);
    return;
  }
  showBlurredPopup(this, QStringLiteral("Ocorreu um erro ao processar: ") + erro, QStringLiteral("Erro na Operação"),
                   PopupType::error);
}

// Shown over tela_ and not over the dialog, which both callers close beforehand. The popup offers
// to open the file and carries its own copy of the path.
void ModalImpressaoExportacao::sucessoArquivo(const QString& titulo, const QString& caminho) {
  // "salvo" only for a file that is there with content
  const QFileInfo gerado(caminho);
  if (!gerado.isFile() || gerado.size() <= 0) {
    showBlurredPopup(tela_, QStringLiteral("O arquivo não foi encontrado depois de gerado:\n") + caminho,
                     QStringLiteral("Erro na Operação"), PopupType::error);
    return;
  }
  BlurredPopupOptions op;
  op.confirmText = QStringLiteral("ABRIR ARQUIVO");
  op.cancelText = QStringLiteral("FECHAR");
  op.autoClose = false;
  op.onConfirm = [caminho] { ExportService::abrirArquivo(caminho); };
  showBlurredPopup(tela_, QStringLiteral("Arquivo gerado em:\n") + caminho, titulo, PopupType::success, op);
}

// Makes the PDF that the A4, PDF and e-mail outputs share, then calls pronto with its path, or
// with none when nothing was saved. On an error pronto is not called: falha() has already told the
// user and ended the busy state.
void ModalImpressaoExportacao::passoPdf(std::function<void(std::optional<QString>)> pronto) {
  // The document's own generator runs here and now, on the window's thread, so pronto is called
  // before this method returns.
  if (documento_.gerarPdf) {
    std::optional<QString> arquivo;
    try {
      arquivo = documento_.gerarPdf();
    } catch (const std::exception&) {
      falha(describeException(std::current_exception()));
      return;
    }
    pronto(arquivo);
    return;
  }
  // The worker reads this copy and not the dialog, which may be closed while the PDF is being
  // built.
  const DocumentoImpressao d = documento_;
  runInBackground<PdfPronto>(
      this,
      [d] {
        // A document without a context gets one worked out from its file name and title.
        const PrintDocumentContext ctx =
            d.contexto ? *d.contexto : PrintContextResolver::resolverContexto(d.nomeArquivo, d.titulo);
        return PdfPronto{PrintLayoutService::instance().construirDocumentoA4(d.colunas, ctx, d.linhas, d.resumoTotais),
                         PrintLayoutService::sanitizarNomeArquivo(ctx.nomeArquivo, ctx.geradoEm)};
      },
      [self = QPointer<ModalImpressaoExportacao>(this), pronto](PdfPronto pdf, std::exception_ptr erro) {
        // Closed in the meantime: the finished PDF is dropped and nothing is saved.
        if (!self || self->fechado_) return;
        if (erro) {
          self->falha(describeException(erro));
          return;
        }
        std::optional<QString> arquivo;
        try {
          // Saving is done back on the window's thread; the worker just built the bytes.
          arquivo = PrintLayoutService::salvarPdf(pdf.bytes, pdf.nomeSugerido);
        } catch (const std::exception&) {
          // Tested again, as the dialog may have been closed while the file was being saved.
          if (self && !self->fechado_) self->falha(describeException(std::current_exception()));
          return;
        }
        // Called without that second test, so a callback has to check the dialog itself before
        // using it.
        pronto(arquivo);
      });
}

// Runs the chosen output. The main button, an Enter on a card or on the copies frame and the focus
// trap all end here, so the guard against a second run is at the top.
void ModalImpressaoExportacao::executarAcao() {
  if (processando_ || fechado_) return;
  // Set before any other work, so that a repeated Enter finds the run already marked.
  iniciarProcessamento(QStringLiteral("Processando..."));
  const ConfiguracaoImpressao cfg = ImpressaoService::instance().configuracaoAtual();
  const QString empresa =
      cfg.nomeEstabelecimento.isEmpty() ? QStringLiteral("Balcora - Sistema de Gestão") : cfg.nomeEstabelecimento;
  // No value yet means the printer list has not arrived; the system default is used then.
  const QString impressora = impressoraSelecionada_.value_or(ImpressoraBackend::nomePadraoSistema());
  // The callbacks below run later, when the dialog or the screen behind it may be gone; these
  // pointers turn null in that case.
  const QPointer<ModalImpressaoExportacao> self(this);
  const QPointer<QWidget> tela = tela_;
  const auto erroImpressora = [impressora] {
    return QStringLiteral("O documento não foi impresso em \"") + impressora + QLatin1Char('"');
  };

  switch (opcao_) {
    case TipoOpcaoImpressao::termica: {
      const QString texto = documento_.textoTermico.value_or(QString());
      if (texto.trimmed().isEmpty()) {
        // nothing to print is not a print: say so and let the user choose another output
        pararProcessamento();
        showBlurredPopup(this,
                         QStringLiteral("Este documento não tem cupom para a impressora térmica. Nada foi impresso."),
                         QStringLiteral("Erro na Operação"), PopupType::error);
        return;
      }
      // The system default entry is turned into the configured printer, or into "Padrão" when none
      // is configured; a printer picked by name is used as it is.
      const QString receptora = impressora == kPadraoSistema
                                    ? (cfg.impressoraNome.isEmpty() ? QStringLiteral("Padrão") : cfg.impressoraNome)
                                    : impressora;
      iniciarProcessamento(info(opcao_).rodando);
      // Read now, on the window's thread: the worker must not reach into the dialog.
      const int vias = copias_;
      const bool cortar = cfg.cortarPapel;
      runInBackground<ResultadoImpressaoRaw>(
          this,
          [texto, receptora, vias, cortar] {
            return ImpressaoService::instance().imprimirCupom(texto, receptora, vias, cortar);
          },
          [self, tela, texto, receptora, titulo = documento_.titulo, nome = documento_.nomeArquivo](
              ResultadoImpressaoRaw r, std::exception_ptr erro) {
            if (!self || self->fechado_) return;
            if (erro) {
              self->falha(describeException(erro));
              return;
            }
            self->pararProcessamento();
            // Closed before the outcome is told, so the toast or the failure notice appears over
            // the screen behind.
            self->fechar();
            if (r.aceito()) {
              AppToast::success(tela, QStringLiteral("Documento enviado para impressão."));
              return;
            }
            // The text is passed along so that the notice can make a PDF of it. The notice takes
            // the title from the words before " não ", so that word has to follow the title in
            // this sentence: \"Cupom 5\" não foi impresso gives \"Cupom 5\".
            AvisoFalhaImpressao::mostrarCupom(
                tela,
                QStringLiteral("\"%1\" não foi impresso em \"%2\"")
                    .arg(titulo.isEmpty() ? QStringLiteral("O documento") : titulo, receptora),
                r.mensagem, texto, (nome.isEmpty() ? QStringLiteral("documento") : nome) + QStringLiteral(".pdf"));
          });
      return;
    }
    case TipoOpcaoImpressao::a4: {
      iniciarProcessamento(info(opcao_).rodando);
      // Two ways to A4: a document that can print itself goes to the chosen printer with its
      // copies; the others become a PDF opened in the viewer, from which the user prints.
      if (documento_.imprimirA4) {
        const auto imprimir = documento_.imprimirA4;
        const int vias = copias_;
        runInBackground<bool>(
            this, [imprimir, impressora, vias] { return imprimir(impressora, vias); },
            [self, tela, erroImpressora](bool ok, std::exception_ptr erro) {
              if (!self || self->fechado_) return;
              if (erro) {
                self->falha(describeException(erro));
                return;
              }
              self->pararProcessamento();
              self->fechar();
              if (ok)
                AppToast::success(tela, QStringLiteral("Documento enviado para impressão."));
              else
                AvisoFalhaImpressao::mostrar(tela, {erroImpressora(), {}, {}, {}});
            });
        return;
      }
      passoPdf([self, tela](std::optional<QString> arquivo) {
        // Comes before the test of the dialog: a PDF already saved is opened even if the dialog
        // was closed in the meantime.
        const bool aberto = arquivo && ExportService::abrirArquivo(*arquivo);
        if (!self || self->fechado_) return;
        self->pararProcessamento();
        self->fechar();
        // No file closes the dialog without a message; a file that no viewer opened is reported
        // with its path, so the user can find it.
        if (arquivo && !aberto)
          AppToast::warning(tela, QStringLiteral("O PDF foi salvo em ") + *arquivo +
                                      QStringLiteral(", mas nenhum visualizador de PDF o abriu para imprimir."));
      });
      return;
    }
    case TipoOpcaoImpressao::pdf: {
      iniciarProcessamento(info(opcao_).rodando);
      passoPdf([self](std::optional<QString> arquivo) {
        if (!self || self->fechado_) return;
        self->pararProcessamento();
        self->fechar();
        // Without a path nothing was saved, and the dialog closes with no message of success.
        if (arquivo) self->sucessoArquivo(QStringLiteral("PDF Salvo com Sucesso!"), *arquivo);
      });
      return;
    }
    case TipoOpcaoImpressao::excel: {
      iniciarProcessamento(info(opcao_).rodando);
      std::optional<QString> arquivo;
      try {
        // Runs on the window's thread, unlike the PDF, so the code after it goes straight on
        // without a callback.
        arquivo =
            ExportService::instance().gerarESalvarExcel(documento_.colunas, documento_.linhas, documento_.nomeArquivo,
                                                        empresa, documento_.resumoTotais, documento_.titulo);
      } catch (const std::exception&) {
        // self comes first in the test: fechado_ belongs to this object and may be read just while
        // it exists.
        if (self && !fechado_) falha(describeException(std::current_exception()));
        return;
      }
      if (!self || fechado_) return;
      pararProcessamento();
      fechar();
      if (arquivo) sucessoArquivo(QStringLiteral("Planilha Salva com Sucesso!"), *arquivo);
      return;
    }
    case TipoOpcaoImpressao::email: {
      // An address of nothing but spaces counts as missing; the dialog stays open for it to be
      // typed.
      const QString destinatario = email_->text().trimmed();
      if (destinatario.isEmpty()) {
        pararProcessamento();
        showBlurredPopup(this, QStringLiteral("Por favor, digite o e-mail do destinatário para enviar o documento."),
                         QStringLiteral("E-mail Obrigatório"), PopupType::warning);
        return;
      }
      // A blank subject falls back to the document's title.
      const QString assunto = assunto_->text().trimmed().isEmpty() ? documento_.titulo : assunto_->text().trimmed();
      const QString corpo = corpo_.trimmed();
      // Read before the PDF is made and captured by value, so the whole run uses one set of mail
      // settings.
      const ConfiguracaoSmtp smtp = DocumentoImpressaoApoio::configuracaoSmtp();
      iniciarProcessamento(QStringLiteral("Preparando e-mail para ") + destinatario + QStringLiteral("..."));
      // Two slow steps in a row: the PDF first, then the sending, which starts inside this
      // callback because it needs the file's path.
      passoPdf([self, tela, smtp, destinatario, assunto, corpo](std::optional<QString> arquivo) {
        if (!self || self->fechado_) return;
        if (!arquivo || !QFileInfo(*arquivo).isFile()) {
          // a mail without the document it announces is not a sent (nor a prepared) document
          self->pararProcessamento();
          showBlurredPopup(self, QStringLiteral("O e-mail não foi enviado: o PDF do documento não foi gerado."),
                           QStringLiteral("E-mail Não Enviado"), PopupType::warning);
          return;
        }
        // Without mail settings the document is not sent. The PDF is opened for the user to send
        // by other means, and the message speaks of a prepared document, not of a sent one.
        if (!smtp.temSmtpConfigurado()) {
          ExportService::abrirArquivo(*arquivo);
          self->pararProcessamento();
          self->fechar();
          showBlurredPopup(tela,
                           QStringLiteral("O documento PDF foi gerado para envio ao destinatário:\n") + destinatario +
                               QStringLiteral("\n\n(Dica: Para disparo automático direto pelo sistema, configure o "
                                              "SMTP em Configurações da Empresa)."),
                           QStringLiteral("Documento PDF Preparado!"), PopupType::info);
          return;
        }
        // The run goes on; this just changes the button's text for the second step.
        self->iniciarProcessamento(QStringLiteral("Enviando e-mail via SMTP (") + smtp.remetente +
                                   QStringLiteral(")..."));
        const QString caminho = *arquivo;
        runInBackground<ResultadoEnvioEmail>(
            self,
            [caminho, assunto, smtp, destinatario, corpo] {
              return EmailService::instance().enviarDocumento(caminho, assunto, smtp, destinatario, corpo);
            },
            [self, tela, destinatario, smtp](ResultadoEnvioEmail r, std::exception_ptr erro) {
              if (!self || self->fechado_) return;
              if (erro) {
                self->falha(describeException(erro));
                return;
              }
              // An answer that reports no sending goes the way of an exception. As the option is
              // e-mail, falha() leaves the dialog open with address and subject still filled in.
              if (!r.enviado()) {
                self->falha(r.mensagem);
                return;
              }
              self->pararProcessamento();
              self->fechar();
              showBlurredPopup(tela,
                               QStringLiteral("O documento PDF foi enviado diretamente para:\n") + destinatario +
                                   QStringLiteral("\n\nRemetente: ") + smtp.remetente,
                               QStringLiteral("E-mail Enviado com Sucesso!"), PopupType::success);
            });
      });
      return;
    }
  }
}

// Opens a second dialog over this one with the receipt drawn as on paper: warning, icon, text, QR
// code and logo. It returns the dialog already open and does not wait for it to close.
AppOverlayDialog* ModalImpressaoExportacao::mostrarPreviaCupomTermico() {
  const QString texto = documento_.textoTermico.value_or(QString());
  const QString mostrado = textoPrevia(texto);
  // Taken from the raw text, as textoPrevia() has removed the code from the other.
  const std::optional<QString> qr = conteudoQrPrevia(texto, documento_.qrCodeConteudo);
  auto* d = new AppOverlayDialog(this, 0.45, true);
  d->setObjectName(QStringLiteral("previaCupomTermico"));
  d->setCardMaxWidth(440);
  d->card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard{background:white;border-radius:14px;}"));
  d->card()->setMaximumHeight(700);
  auto* v = new QVBoxLayout(d->card());
  v->setContentsMargins(18, 16, 18, 16);
  auto* cab = new QHBoxLayout;
  cab->addWidget(glifo(QStringLiteral("receipt_long"), 24, AppColors::primary()));
  auto* ct = new QVBoxLayout;
  ct->addWidget(rotulo(QStringLiteral("Prévia do Cupom Térmico"), 15, true, QColor(0x0F172A)));
  ct->addWidget(rotulo(QStringLiteral("Simulação visual do comprovante formatado"), 12, false, QColor(0x64748B)));
  cab->addLayout(ct, 1);
  cab->addWidget(new AppIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), [d] { d->close(); }), 0,
                 Qt::AlignTop);
  v->addLayout(cab);

  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setMinimumHeight(360);
  auto* papel = new QWidget;
  papel->setStyleSheet(QStringLiteral("background:#FFFEF7;"));
  auto* pv = new QVBoxLayout(papel);
  pv->setContentsMargins(14, 12, 14, 12);
  if (documento_.aviso && !documento_.aviso->isEmpty()) {
    auto* a = new QLabel(*documento_.aviso);
    a->setObjectName(QStringLiteral("avisoPrevia"));
    a->setWordWrap(true);
    a->setAlignment(Qt::AlignCenter);
    a->setStyleSheet(QStringLiteral("background:#1E293B;color:white;font-weight:700;padding:6px;border-radius:4px;"));
    pv->addWidget(a);
  }
  auto* icone = new QLabel;
  icone->setPixmap(imagemAsset(QStringLiteral("assets/images/sistema/balcora_icone.png"), 44));
  pv->addWidget(icone, 0, Qt::AlignHCenter);
  auto* corpo = new QLabel(mostrado);
  corpo->setObjectName(QStringLiteral("textoPrevia"));
  QFont mono(QStringLiteral("Consolas"));
  // Where Consolas is not installed, another fixed-width font is taken, which keeps the receipt's
  // columns aligned.
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(11);
  corpo->setFont(mono);
  // the paper is as wide as its longest line: a value of the right column is never cut
  const QFontMetrics medida(mono);
  int larguraLinha = 0;
  for (const QString& l : mostrado.split(QLatin1Char('\n')))
    larguraLinha = std::max(larguraLinha, medida.horizontalAdvance(l));
  corpo->setMinimumWidth(larguraLinha + 2);
  // Widens the card by what surrounds the text: 18 px of card margin and 14 px of paper margin on
  // both sides, plus the scroll bar. A line of 500 px with a 17 px bar gives 500 + 2 + 36 + 28 +
  // 17 = 583; a short receipt keeps 440. Changing the margins above means changing them here.
  d->setCardMaxWidth(std::max(440, larguraLinha + 2 + 2 * 18 + 2 * 14 + area->verticalScrollBar()->sizeHint().width()));
  corpo->setTextInteractionFlags(Qt::TextSelectableByMouse);
  corpo->setStyleSheet(QStringLiteral("color:#0F172A;background:transparent;"));
  pv->addWidget(corpo);
  // An absent code and an empty one are treated alike: no rule, no image, no caption.
  if (qr && !qr->isEmpty()) {
    auto* regra = new QFrame;
    regra->setFrameShape(QFrame::HLine);
    pv->addWidget(regra);
    auto* img = new QLabel;
    img->setObjectName(QStringLiteral("qrPrevia"));
    const QImage q = DocumentoImpressaoApoio::imagemQrCode(*qr);
    // Scaled without smoothing, which keeps the edges between the code's squares sharp. A text
    // that gives no image leaves the label blank.
    if (!q.isNull())
      img->setPixmap(QPixmap::fromImage(q.scaled(140, 140, Qt::KeepAspectRatio, Qt::FastTransformation)));
    img->setStyleSheet(QStringLiteral("background:white;"));
    pv->addWidget(img, 0, Qt::AlignHCenter);
    pv->addWidget(rotulo(QStringLiteral("Consulta via leitor de QR Code / SEFAZ"), 11, false, QColor(0x64748B)), 0,
                  Qt::AlignHCenter);
  }
  auto* regra2 = new QFrame;
  regra2->setFrameShape(QFrame::HLine);
  pv->addWidget(regra2);
  auto* logo = new QLabel;
  logo->setPixmap(imagemAsset(PrintContextResolver::kLogoProduto, 38));
  pv->addWidget(logo, 0, Qt::AlignHCenter);
  pv->addWidget(rotulo(QStringLiteral("Sistema Emissor Fiscal e Gestão Comercial"), 11, false, QColor(0x64748B)), 0,
                Qt::AlignHCenter);
  pv->addStretch();
  area->setWidget(papel);
  v->addWidget(area, 1);

  auto* rod = new QHBoxLayout;
  // Copies what the preview shows, without the printer markup; the lambda has its own copy of that
  // text.
  auto* copiar = AppButton::secondary(QStringLiteral("Copiar Texto"), [d, mostrado] {
    QApplication::clipboard()->setText(mostrado);
    // the clipboard belongs to the system: "copiado" only for what it now holds
    if (QApplication::clipboard()->text() != mostrado) {
      showBlurredPopup(d, QStringLiteral("Não foi possível copiar o texto para a área de transferência."),
                       QStringLiteral("Erro ao Copiar"), PopupType::error);
      return;
    }
    showBlurredPopup(d, QStringLiteral("Texto do cupom copiado para a área de transferência."),
                     QStringLiteral("Copiado!"), PopupType::success);
  });
  copiar->setObjectName(QStringLiteral("copiarTextoPrevia"));
  rod->addWidget(copiar);
  rod->addStretch();
  auto* emblema = new QLabel;
  emblema->setPixmap(imagemAsset(PrintContextResolver::kLogoProduto, 20));
  rod->addWidget(emblema);
  rod->addWidget(rotulo(QStringLiteral("Desenvolvido por Balcora"), 11, true, QColor(0x64748B)));
  rod->addStretch();
  rod->addWidget(AppButton::secondary(QStringLiteral("Fechar"), [d] { d->close(); }));
  v->addLayout(rod);
  // The card's width and content are settled by now, so the dialog opens at its final size.
  d->openOver();
  return d;
}
