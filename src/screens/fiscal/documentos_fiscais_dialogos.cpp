/*
 * Builds and runs three overlay dialogs of the fiscal desk: the justification of a cancellation,
 * the text of a correction letter, and the maintenance of one stored document. The two text
 * dialogs validate through DocumentoFiscalAcoes, stay open with the message when the text is
 * refused, and otherwise close first and then hand the text to a callback. The maintenance dialog
 * shows a validation result made by its caller, rebuilds the XML in the background and leaves the
 * transmission to another callback. The static abrir methods create the dialogs to delete
 * themselves on closing, so results leave through callbacks copied beforehand.
 */
#include "screens/fiscal/documentos_fiscais_dialogos.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/utils/run_in_background.h"
#include "widgets/button/app_button.h"

namespace {

// Shared by the three dialogs for their headings, notices and error lines. The style is read as
// Latin-1, so it must stay plain ASCII, while the text is a QString and may hold accents. The
// label belongs to the parent given, which the layouts keep.
QLabel* textoDialogoFiscal(const QString& texto, const char* estilo, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setWordWrap(true);
  l->setStyleSheet(QString::fromLatin1(estilo));
  return l;
}

}  // namespace

// ---------------------------------------------------------------- cancellation

CancelamentoDocumentoFiscalDialog* CancelamentoDocumentoFiscalDialog::abrir(
    QWidget* context, const FiscalDocumentoModel& documento, std::function<void(const QString&)> confirmado) {
  // The constructor is private, so dialogs come from here with delete-on-close set. The pointer
  // returned is good only while the dialog is open; a caller that keeps it longer needs a
  // QPointer.
  auto* d = new CancelamentoDocumentoFiscalDialog(context, documento, std::move(confirmado));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

CancelamentoDocumentoFiscalDialog::CancelamentoDocumentoFiscalDialog(QWidget* context, const FiscalDocumentoModel& doc,
                                                                     std::function<void(const QString&)> confirmado)
    : AppOverlayDialog(context, 0.45, true), confirmado_(std::move(confirmado)) {
  setObjectName(QStringLiteral("CancelamentoDocumentoFiscalDialog"));
  setCardMaxWidth(560);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 20, 22, 18);
  v->setSpacing(10);
  // Model "55" reads NF-e and whatever else is stored reads NFC-e.
  const QString tipo = doc.modelo == QLatin1String("55") ? QStringLiteral("NF-e") : QStringLiteral("NFC-e");
  v->addWidget(textoDialogoFiscal(QStringLiteral("Cancelar Documento Fiscal"),
                                  "font-size:17px;font-weight:700;color:#0F172A;", card()));
  // The number fills %1 first, then series and type are put in together, so a percent sign in the
  // series is not taken for a marker. Number 123 of series 1, model 55, gives "Documento nº 123 •
  // Série: 1 (NF-e)".
  v->addWidget(
      textoDialogoFiscal(QStringLiteral("Documento nº %1 • Série: %2 (%3)").arg(doc.numero).arg(doc.serie, tipo),
                         "color:#334155;", card()));
  auto* chave =
      textoDialogoFiscal(QStringLiteral("Chave: ") + doc.chaveAcesso, "font-family:monospace;color:#475569;", card());
  chave->setTextInteractionFlags(Qt::TextSelectableByMouse);
  v->addWidget(chave);
  v->addWidget(textoDialogoFiscal(QStringLiteral("Atenção: O cancelamento será homologado perante a SEFAZ através do "
                                                 "Evento 110111. Esta operação é irreversível."),
                                  "color:#B91C1C;font-weight:600;", card()));
  v->addWidget(
      textoDialogoFiscal(QStringLiteral("Justificativa do Cancelamento *"), "font-weight:600;color:#334155;", card()));
  justificativa_ = new QPlainTextEdit(card());
  // Tab leaves the field for the buttons instead of typing a tab character into the justification.
  justificativa_->setTabChangesFocus(true);
  justificativa_->setObjectName(QStringLiteral("justificativaCancelamento"));
  justificativa_->setPlaceholderText(QStringLiteral("Mínimo de 15 caracteres exigido pela SEFAZ..."));
  // Room for three lines in the field's own font plus 18 px for frame and margins: with a line
  // spacing of 16 px the height is 66 px.
  justificativa_->setFixedHeight(justificativa_->fontMetrics().lineSpacing() * 3 + 18);
  v->addWidget(justificativa_);
  // Starts empty and is filled by confirmar() when the justification is refused; erro() reads its
  // text back.
  erro_ = textoDialogoFiscal({}, "color:#DC2626;font-size:11px;", card());
  erro_->setObjectName(QStringLiteral("erroJustificativaCancelamento"));
  v->addWidget(erro_);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(AppButton::secondary(
      QStringLiteral("Voltar"), [this] { reject(); }, card()));
  auto* ok = AppButton::danger(
      QStringLiteral("Confirmar Cancelamento SEFAZ"), [this] { confirmar(); }, card());
  ok->setObjectName(QStringLiteral("confirmarCancelamento"));
  h->addWidget(ok);
  v->addLayout(h);
}

QString CancelamentoDocumentoFiscalDialog::erro() const { return erro_->text(); }

// The button and direct callers share this path. The text is checked as typed; a refusal writes
// the message under the field and leaves the dialog open with the text intact, so the user can
// correct it and confirm again.
bool CancelamentoDocumentoFiscalDialog::confirmar() {
  const QString texto = justificativa_->toPlainText();
  if (const auto e = DocumentoFiscalAcoes::erroJustificativaCancelamento(texto)) {
    erro_->setText(*e);
    return false;
  }
  // Copied before accept(), because closing a delete-on-close dialog may destroy it together with
  // its members. After accept() the code uses locals alone; keep it so when adding steps here.
  auto confirmado = confirmado_;
  accept();
  // Runs after the dialog closed, so a progress dialog opened by the callback does not stack on
  // this one. The check matters because calling an empty std::function throws. The spaces around
  // the text are dropped here, after the validation.
  if (confirmado) confirmado(texto.trimmed());
  return true;
}

// ---------------------------------------------------------------- correction letter

CartaCorrecaoDialog* CartaCorrecaoDialog::abrir(QWidget* context, const FiscalDocumentoModel&,
                                                std::function<void(const QString&)> confirmado) {
  auto* d = new CartaCorrecaoDialog(context, std::move(confirmado));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// Same card and button layout as the cancellation dialog, with the rules on what a correction
// letter cannot change shown above the field. The document is not kept here: the caller's callback
// must already know which one is being corrected.
CartaCorrecaoDialog::CartaCorrecaoDialog(QWidget* context, std::function<void(const QString&)> confirmado)
    : AppOverlayDialog(context, 0.45, true), confirmado_(std::move(confirmado)) {
  setObjectName(QStringLiteral("CartaCorrecaoDialog"));
  setCardMaxWidth(560);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(22, 20, 22, 18);
  v->setSpacing(10);
  auto* cabeca = new QHBoxLayout;
  auto* icone = textoDialogoFiscal(QStringLiteral("✎"), "font-size:20px;color:#2563EB;", card());
  cabeca->addWidget(icone);
  auto* titulo = textoDialogoFiscal(QStringLiteral("Carta de Correção Eletrônica (CC-e)"),
                                    "font-size:17px;font-weight:700;color:#0F172A;", card());
  titulo->setObjectName(QStringLiteral("tituloCartaCorrecao"));
  cabeca->addWidget(titulo, 1);
  v->addLayout(cabeca);
  v->addWidget(textoDialogoFiscal(QStringLiteral("Atenção: A CC-e não permite alterações em valores, alíquotas, "
                                                 "cadastros de produtos ou dados cadastrais essenciais que mudem o "
                                                 "remetente/destinatário."),
                                  "color:#B45309;font-weight:600;", card()));
  v->addWidget(textoDialogoFiscal(QStringLiteral("Texto da Correção *"), "font-weight:600;color:#334155;", card()));
  correcao_ = new QPlainTextEdit(card());
  correcao_->setTabChangesFocus(true);
  correcao_->setObjectName(QStringLiteral("textoCartaCorrecao"));
  correcao_->setPlaceholderText(QStringLiteral("Mínimo de 15 caracteres..."));
  correcao_->setFixedHeight(correcao_->fontMetrics().lineSpacing() * 4 + 18);
  v->addWidget(correcao_);
  erro_ = textoDialogoFiscal({}, "color:#DC2626;font-size:11px;", card());
  erro_->setObjectName(QStringLiteral("erroCartaCorrecao"));
  v->addWidget(erro_);
  auto* h = new QHBoxLayout;
  h->addStretch();
  h->addWidget(AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { reject(); }, card()));
  auto* ok = AppButton::primary(
      QStringLiteral("Transmitir CC-e"), [this] { confirmar(); }, card());
  ok->setObjectName(QStringLiteral("transmitirCartaCorrecao"));
  h->addWidget(ok);
  v->addLayout(h);
  // Set last, when the field is in its layout, so the user can start typing as the dialog opens.
  correcao_->setFocus();
}

QString CartaCorrecaoDialog::erro() const { return erro_->text(); }

// Follows the cancellation dialog's order: validate, copy the callback, close, hand on. The
// difference is the text handed on, which is what textoCorrecao() makes of the input rather than
// the input itself, so what is sent can differ from what was typed.
bool CartaCorrecaoDialog::confirmar() {
  const QString texto = correcao_->toPlainText();
  if (const auto e = DocumentoFiscalAcoes::erroCorrecao(texto)) {
    erro_->setText(*e);
    return false;
  }
  auto confirmado = confirmado_;
  accept();
  if (confirmado) confirmado(DocumentoFiscalAcoes::textoCorrecao(texto));
  return true;
}

// ---------------------------------------------------------------- maintenance

ManutencaoFiscalDialog* ManutencaoFiscalDialog::abrir(QWidget* context, Entrada entrada) {
  auto* d = new ManutencaoFiscalDialog(context, std::move(entrada));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// The whole content is built once from the entry; the situation and the diagnosis are not
// refreshed while the dialog is open. Whoever wants a new diagnosis after a rebuild has to open
// the dialog again with a new entry.
ManutencaoFiscalDialog::ManutencaoFiscalDialog(QWidget* context, Entrada entrada)
    : AppOverlayDialog(context, 0.45, true), e_(std::move(entrada)) {
  setObjectName(QStringLiteral("ManutencaoFiscalDialog"));
  setCardMaxWidth(680);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  // Must refer to the member: the parameter has been moved from by the time the body runs.
  const FiscalDocumentoModel& doc = e_.documento;
  auto* raiz = new QVBoxLayout(card());
  raiz->setContentsMargins(20, 18, 20, 14);
  raiz->setSpacing(8);
  raiz->addWidget(
      textoDialogoFiscal(QStringLiteral("Manutenção Fiscal & Reenvio — Doc nº ") + QString::number(doc.numero),
                         "font-size:16px;font-weight:700;color:#0F172A;", card()));
  auto* chave = textoDialogoFiscal(QStringLiteral("Chave: ") + doc.chaveAcesso,
                                   "font-family:monospace;font-size:11px;color:#475569;", card());
  chave->setTextInteractionFlags(Qt::TextSelectableByMouse);
  raiz->addWidget(chave);

  // The middle part scrolls inside at most 520 px, so a long list of pending issues leaves the
  // title above and the close button below in view.
  auto* rolagem = new QScrollArea(card());
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMaximumHeight(520);
  auto* corpo = new QWidget(rolagem);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  // The notice is HTML. Texts stored with the document are escaped, so a "<" inside an error
  // message shows as a character; rotuloSituacao goes in as it is and must therefore be a plain
  // label.
  QString situacao = QStringLiteral("<b>Situação Atual:</b> ") + e_.rotuloSituacao + QStringLiteral(" (") +
                     doc.rotuloTipoEmissao(true).toHtmlEscaped() + QStringLiteral(")");
  if (doc.motivoContingencia)
    situacao += QStringLiteral("<br>Motivo entrada contingência: ") + doc.motivoContingencia->toHtmlEscaped();
  if (doc.erroTecnico && !doc.erroTecnico->isEmpty())
    situacao += QStringLiteral("<br><span style='color:#DC2626'>Último erro registrado: ") +
                doc.erroTecnico->toHtmlEscaped() + QStringLiteral("</span>");
  auto* aviso = rico(textoDialogoFiscal(situacao,
                                        "background:#FEF3C7;border:1px solid #FCD34D;border-radius:8px;padding:10px;"
                                        "color:#78350F;",
                                        corpo));
  aviso->setObjectName(QStringLiteral("situacaoAtual"));
  aviso->setTextFormat(Qt::RichText);
  v->addWidget(aviso);
  v->addWidget(
      textoDialogoFiscal(QStringLiteral("Diagnóstico de Prontidão SEFAZ:"), "font-weight:700;color:#334155;", corpo));
  // The validation result picks the box: a fixed green text when valid, otherwise a red one with a
  // heading and a bullet for each error. Two errors give three lines. The errors are escaped
  // because they join an HTML text.
  QLabel* diag = nullptr;
  if (e_.validacao.valido) {
    diag = textoDialogoFiscal(QStringLiteral("✔ Estrutura e dados do documento válidos! O XML está em conformidade com "
                                             "as regras da SEFAZ."),
                              "background:#DCFCE7;border:1px solid #86EFAC;border-radius:8px;padding:10px;"
                              "color:#166534;",
                              corpo);
  } else {
    QString t = QStringLiteral("<b>Pendências Impeditivas Detectadas:</b>");
    for (const QString& p : e_.validacao.erros) t += QStringLiteral("<br>• ") + p.toHtmlEscaped();
    diag = textoDialogoFiscal(t,
                              "background:#FEE2E2;border:1px solid #FCA5A5;border-radius:8px;padding:10px;"
                              "color:#991B1B;",
                              corpo);
    diag->setTextFormat(Qt::RichText);
  }
  diag->setObjectName(QStringLiteral("diagnostico"));
  v->addWidget(diag);
  v->addWidget(
      textoDialogoFiscal(QStringLiteral("Ações de Manutenção do XML:"), "font-weight:700;color:#334155;", corpo));
  // Puts title and description on the left, where they take the free width, and the button on the
  // right, centred on their height. It captures by reference and is called only while the
  // constructor runs.
  auto linhaAcao = [&](const QString& titulo, const QString& descricao, AppButton* botao) {
    auto* h = new QHBoxLayout;
    auto* tv = new QVBoxLayout;
    tv->addWidget(textoDialogoFiscal(titulo, "font-weight:600;color:#0F172A;", corpo));
    tv->addWidget(textoDialogoFiscal(descricao, "color:#64748B;font-size:12px;", corpo));
    h->addLayout(tv, 1);
    h->addWidget(botao, 0, Qt::AlignVCenter);
    v->addLayout(h);
  };
  refatorar_ = AppButton::secondary(
      QStringLiteral("Refatorar XML"), [this] { refatorar(); }, corpo);
  refatorar_->setObjectName(QStringLiteral("botaoRefatorarXml"));
  linhaAcao(QStringLiteral("Regenerar e Reassinar XML (Refatoração Canônica)"),
            QStringLiteral("Reconstrói integralmente o XML da nota aplicando as parametrizações fiscais mais recentes, "
                           "recalcula totais e assina novamente com o Certificado Digital A1."),
            refatorar_);
  auto* linha = new QFrame(corpo);
  linha->setFrameShape(QFrame::HLine);
  linha->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  v->addWidget(linha);
  transmitir_ = AppButton::primary(
      QStringLiteral("Transmitir"), [this] { transmitir(); }, corpo);
  transmitir_->setObjectName(QStringLiteral("botaoTransmitirDiagnostico"));
  linhaAcao(QStringLiteral("Transmitir Agora à SEFAZ"),
            QStringLiteral("Envia o documento assinado para autorização imediata na SEFAZ autorizadora."), transmitir_);
  v->addStretch();
  // Handed over after its layout is filled, since a scroll area does not show a content whose
  // layout is set later; the scroll area owns it from here.
  rolagem->setWidget(corpo);
  raiz->addWidget(rolagem, 1);
  auto* pe = new QHBoxLayout;
  pe->addStretch();
  pe->addWidget(AppButton::secondary(
      QStringLiteral("Fechar"), [this] { reject(); }, card()));
  raiz->addLayout(pe);
  atualizarBotoes();
}

// Both buttons rest during a rebuild, which keeps a transmission from starting on XML being
// rewritten. Transmitting also needs a valid diagnosis; as that is fixed when the dialog opens, an
// invalid document keeps the button off here.
void ManutencaoFiscalDialog::atualizarBotoes() {
  refatorar_->setActionEnabled(!processando_);
  transmitir_->setActionEnabled(!processando_ && e_.validacao.valido);
}

// Rebuilds in the background. The flag turns a second call away until the first one ends, whether
// it comes from the button or from code.
void ManutencaoFiscalDialog::refatorar() {
  if (processando_) return;
  processando_ = true;
  atualizarBotoes();
  auto acoes = e_.acoes ? e_.acoes : std::make_shared<const DocumentoFiscalAcoes>();
  // The worker gets its own copies of the document and the service pointer, so it does not reach
  // into the dialog, which may be closed meanwhile.
  const FiscalDocumentoModel doc = e_.documento;
  auto aoRefatorar = e_.aoRefatorar;
  QPointer<ManutencaoFiscalDialog> self(this);
  // the desk outlives this dialog; the outcome goes to it even when the dialog was closed
  QObject* dono = parentWidget() ? static_cast<QObject*>(parentWidget()) : static_cast<QObject*>(this);
  // The bool is a mere placeholder for the result type: success is read from the absence of an
  // exception.
  runInBackground<bool>(
      dono,
      [acoes, doc] {
        acoes->refatorar(doc);
        return true;
      },
      [self, aoRefatorar](bool, std::exception_ptr erro) {
        // On failure the dialog stays open with its buttons back, ready for another try; on
        // success it closes. The callback runs in both cases and also when the dialog is gone:
        // (true, empty text) on success, (false, description) on failure.
        if (self) {
          self->processando_ = false;
          self->atualizarBotoes();
        }
        if (!erro && self) self->accept();
        if (aoRefatorar) aoRefatorar(!erro, erro ? describeException(erro) : QString());
      });
}

// The conditions are repeated because this method is public and can be called without the button.
// The callback is copied before accept(), for the same reason as in the text dialogs, and starts
// the transmission once the dialog has closed.
void ManutencaoFiscalDialog::transmitir() {
  if (processando_ || !e_.validacao.valido) return;
  auto aoTransmitir = e_.aoTransmitir;
  accept();
  if (aoTransmitir) aoTransmitir();
}
