/*
 * Shows a form for a range of unused invoice numbers and sends the request to void it to SEFAZ.
 * The constructor fills the fields from the Entrada it receives, and submeter() checks them,
 * closes the form and hands the rest to a progress controller. The request runs in the background,
 * and its callback turns the result, an exception or a local refusal into the controller's final
 * message. Since the form may already be deleted by then, the callback works on copied values and
 * a guarded controller pointer, not on the dialog's members.
 */
#include "screens/fiscal/inutilizacao_faixa_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/operation/operation_progress_controller.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "services/fiscal/fiscal_message_resolver.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/operation_progress_dialog.h"

namespace {

// Takes the style as a Latin-1 C string, so accented characters in a UTF-8 source would come out
// wrong there; the visible text goes through QString instead. The label belongs to pai.
QLabel* rotuloInut(const QString& texto, const char* estilo, QWidget* pai) {
  auto* l = new QLabel(texto, pai);
  l->setWordWrap(true);
  l->setStyleSheet(QString::fromLatin1(estilo));
  return l;
}

// Returns a card whose layout already holds title and description. Callers append their own rows
// by casting layout() to QVBoxLayout with static_cast, so a different layout type here would break
// them without a compile error.
QWidget* cartaoInut(const QString& titulo, const QString& descricao, QWidget* pai) {
  auto* c = new QFrame(pai);
  c->setObjectName(QStringLiteral("cartaoInutilizacao"));
  // The id selector keeps background and border on the frame itself; a bare declaration would
  // cascade to the labels and inputs inside the card.
  c->setStyleSheet(
      QStringLiteral("#cartaoInutilizacao{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(16, 14, 16, 14);
  v->setSpacing(8);
  auto* t = new QLabel(titulo + QStringLiteral(" <span style='color:#DC2626'>*</span>"), c);
  // The red asterisk is HTML, so titulo is read as markup too: a title with "<" or "&" would have
  // to be escaped first.
  t->setTextFormat(Qt::RichText);
  t->setStyleSheet(QStringLiteral("font-weight:700;font-size:12px;color:#334155;letter-spacing:1px;"));
  v->addWidget(t);
  v->addWidget(rotuloInut(descricao, "color:#64748B;font-size:12px;", c));
  return c;
}

// Builds a required field that takes digits from the keyboard. An empty text is accepted while
// editing, and there is no limit on length, so emptiness and range are left to the check made in
// submeter().
AppTextField* campoNumerico(const QString& rotulo, const QString& prefixo, const QString& icone, const QString& dica,
                            const QString& ajuda, const QString& valor, const char* nome, QWidget* pai) {
  AppTextField::Options o;
  o.label = rotulo;
  o.isRequired = true;
  o.hint = dica;
  o.note = ajuda;
  o.prefixText = prefixo;
  o.prefixIcon = icone;
  o.initialValue = valor;
  auto* f = new AppTextField(o, pai);
  f->setObjectName(QString::fromLatin1(nome));
  // The validator filters what the user types or pastes, not text set from code, so valor is shown
  // as given.
  f->input()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
  // Just asks on-screen keyboards for a digit layout; the validator above does the actual
  // filtering.
  f->input()->setInputMethodHints(Qt::ImhDigitsOnly);
  return f;
}

// A missing config is labelled as production, as is any environment other than homologacao. The
// text ends up in the message context, not in the request.
QString ambienteRotulo(const ContextoAcaoFiscal& c) {
  return c.config && c.config->ambiente == AmbienteFiscal::homologacao ? QStringLiteral("Homologação")
                                                                       : QStringLiteral("Produção");
}

}  // namespace

// The dialog deletes itself on closing, so the caller must not delete the returned pointer and
// should not keep it past that point without a guard such as QPointer.
InutilizacaoFaixaDialog* InutilizacaoFaixaDialog::show(QWidget* context, Entrada entrada) {
  auto* d = new InutilizacaoFaixaDialog(context, std::move(entrada));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

InutilizacaoFaixaDialog::InutilizacaoFaixaDialog(QWidget* context, Entrada entrada)
    : AppOverlayDialog(context, 0.45, false), contexto_(context), entrada_(std::move(entrada)) {
  setObjectName(QStringLiteral("InutilizacaoFaixaDialog"));
  // Anything other than "65", including an empty model, becomes "55", so modelo_ always matches
  // one of the two dropdown items.
  modelo_ = entrada_.modelo == QLatin1String("65") ? QStringLiteral("65") : QStringLiteral("55");
  setCardMaxWidth(800);
  card()->setStyleSheet(QStringLiteral("QWidget#appDialogCard { background:#FFFFFF; border-radius:16px; }"));
  auto* raiz = new QVBoxLayout(card());
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  // head
  auto* cabeca = new QWidget(card());
  auto* h = new QHBoxLayout(cabeca);
  h->setContentsMargins(20, 18, 14, 12);
  auto* icone = new QLabel(QStringLiteral("⛔"), cabeca);
  icone->setStyleSheet(QStringLiteral("font-size:22px;color:#DC2626;"));
  h->addWidget(icone, 0, Qt::AlignTop);
  auto* textos = new QVBoxLayout;
  textos->addWidget(rotuloInut(QStringLiteral("Inutilização de Faixa de Numeração SEFAZ"),
                               "font-size:17px;font-weight:700;color:#0F172A;", cabeca));
  textos->addWidget(rotuloInut(QStringLiteral("Informe os dados da faixa de numeração que não será utilizada. Esta "
                                              "inutilização será enviada para a SEFAZ."),
                               "color:#64748B;font-size:12px;", cabeca));
  h->addLayout(textos, 1);
  auto* fechar = AppButton::ghost(
      QStringLiteral("close"), {}, [this] { reject(); }, cabeca);
  fechar->setTooltipText(QStringLiteral("Fechar"));
  fechar->setObjectName(QStringLiteral("fecharInutilizacao"));
  h->addWidget(fechar, 0, Qt::AlignTop);
  raiz->addWidget(cabeca);

  // form
  auto* rolagem = new QScrollArea(card());
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(560);
  auto* corpo = new QWidget(rolagem);
  corpo->setObjectName(QStringLiteral("corpoInutilizacao"));
  corpo->setStyleSheet(QStringLiteral("QWidget#corpoInutilizacao{background:#F8FAFC;}"));
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(20, 14, 20, 14);
  v->setSpacing(12);
  auto* aviso = rico(rotuloInut(
      QStringLiteral("<b>Quando utilizar?</b><br>Utilize esta opção quando houver uma faixa de numeração que não será "
                     "utilizada (ex.: notas emitidas por engano, troca de equipamento, contingência, etc).<br>A "
                     "inutilização deve ser feita antes da emissão de novas notas nesta faixa."),
      "background:#EFF6FF;border:1px solid #BFDBFE;border-radius:8px;padding:10px;color:#1E3A8A;font-size:12px;",
      corpo));
  // The notice uses <b> and <br>, which would show as literal text under a plain format.
  aviso->setTextFormat(Qt::RichText);
  v->addWidget(aviso);

  auto* dados =
      cartaoInut(QStringLiteral("DADOS DA FAIXA"),
                 QStringLiteral("Preencha o modelo, a série e o intervalo de numeração que será inutilizado."), corpo);
  // The cast relies on cartaoInut() having installed a QVBoxLayout.
  auto* dv = static_cast<QVBoxLayout*>(dados->layout());
  auto* linha1 = new QHBoxLayout;
  AppDropdown::Options mo;
  mo.label = QStringLiteral("Modelo");
  mo.isRequired = true;
  mo.value = modelo_;
  mo.items = {{QStringLiteral("55"), QStringLiteral("NF-e (Mod. 55)"), {}},
              {QStringLiteral("65"), QStringLiteral("NFC-e (Mod. 65)"), {}}};
  // submeter() reads modelo_, not the dropdown, so this callback is what carries the user's choice
  // into the request.
  mo.onChanged = [this](const QVariant& valor) { modelo_ = valor.toString(); };
  modeloCampo_ = new AppDropdown(mo, dados);
  modeloCampo_->setObjectName(QStringLiteral("modeloInutilizacao"));
  auto* colModelo = new QVBoxLayout;
  colModelo->addWidget(modeloCampo_);
  colModelo->addWidget(
      rotuloInut(QStringLiteral("Selecione o modelo da nota fiscal."), "color:#64748B;font-size:11px;", dados));
  linha1->addLayout(colModelo, 1);
  // An explicit series wins over the configured one. The fallback is evaluated even when a series
  // was given, which is why the config test sits inside the argument; with neither, the field
  // starts empty.
  const QString seriePadrao =
      entrada_.serie.value_or(entrada_.contexto.config ? entrada_.contexto.config->serieNfe : QString());
  serie_ = campoNumerico(QStringLiteral("Série"), {}, QStringLiteral("lock"), QStringLiteral("1"),
                         QStringLiteral("Informe a série da numeração."), seriePadrao, "serieInutilizacao", dados);
  linha1->addWidget(serie_, 1);
  dv->addLayout(linha1);
  auto* linha2 = new QHBoxLayout;
  // An absent number leaves the field blank and its hint visible, instead of prefilling a 0.
  inicial_ = campoNumerico(QStringLiteral("Nº Inicial"), QStringLiteral("#"), {}, QStringLiteral("Ex: 1000"),
                           QStringLiteral("Informe o primeiro número da faixa."),
                           entrada_.numeroInicial ? QString::number(*entrada_.numeroInicial) : QString(),
                           "inicialInutilizacao", dados);
  final_ = campoNumerico(QStringLiteral("Nº Final"), QStringLiteral("#"), {}, QStringLiteral("Ex: 1999"),
                         QStringLiteral("Informe o último número da faixa."),
                         entrada_.numeroFinal ? QString::number(*entrada_.numeroFinal) : QString(), "finalInutilizacao",
                         dados);
  linha2->addWidget(inicial_, 1);
  auto* colFinal = new QVBoxLayout;
  colFinal->addWidget(final_);
  avisoFaixa_ = rotuloInut(QStringLiteral("⚠ O número final deve ser maior ou igual ao número inicial."),
                           "color:#EA580C;font-size:11px;", dados);
  avisoFaixa_->setObjectName(QStringLiteral("avisoFaixaInutilizacao"));
  colFinal->addWidget(avisoFaixa_);
  // the warning speaks only while the range typed is backwards
  const auto conferirFaixa = [this] {
    // An empty or overflowing number fails to parse and keeps the warning hidden. With 1000 as the
    // first number, 999 shows it and 1000 hides it, since a range of one number is valid. Typing
    // 1999 shows it through 1, 19 and 199 and clears it at the last digit. It is a hint and does
    // not block sending.
    bool okIni = false, okFim = false;
    const qint64 a = inicial_->text().trimmed().toLongLong(&okIni);
    const qint64 b = final_->text().trimmed().toLongLong(&okFim);
    avisoFaixa_->setVisible(okIni && okFim && b < a);
  };
  connect(inicial_->input(), &QLineEdit::textChanged, this, conferirFaixa);
  connect(final_->input(), &QLineEdit::textChanged, this, conferirFaixa);
  // Sets the starting state: the prefilled values were in place before the signals were connected,
  // so nothing else would hide the label until the first edit.
  conferirFaixa();
  linha2->addLayout(colFinal, 1);
  dv->addLayout(linha2);
  v->addWidget(dados);

  auto* just = cartaoInut(QStringLiteral("JUSTIFICATIVA"),
                          QStringLiteral("Informe o motivo da inutilização desta faixa de numeração."), corpo);
  auto* jv = static_cast<QVBoxLayout*>(just->layout());
  justificativa_ = new QPlainTextEdit(just);
  // Tab moves on to the next control instead of inserting a tab character into the justification.
  justificativa_->setTabChangesFocus(true);
  justificativa_->setObjectName(QStringLiteral("justificativaInutilizacao"));
  justificativa_->setPlaceholderText(
      QStringLiteral("Ex: Faixa reservada por erro de configuração, troca de equipamento, contingência, etc."));
  // Room for three lines of text plus 18 pixels for border and margins; longer text scrolls inside
  // the box.
  justificativa_->setFixedHeight(justificativa_->fontMetrics().lineSpacing() * 3 + 18);
  justificativa_->setStyleSheet(QStringLiteral("background:#FFFFFF;border:1px solid #CBD5E1;border-radius:8px;"));
  jv->addWidget(justificativa_);
  auto* rodapeJust = new QHBoxLayout;
  // Stays in the layout with an empty text and takes the stretch, which keeps the counter at the
  // right edge.
  erroJustificativa_ = rotuloInut({}, "color:#DC2626;font-size:11px;", just);
  erroJustificativa_->setObjectName(QStringLiteral("erroJustificativaInutilizacao"));
  rodapeJust->addWidget(erroJustificativa_, 1);
  contador_ = rotuloInut(QStringLiteral("0/500"), "color:#64748B;font-size:11px;", just);
  contador_->setObjectName(QStringLiteral("contadorInutilizacao"));
  rodapeJust->addWidget(contador_, 0, Qt::AlignRight);
  jv->addLayout(rodapeJust);
  connect(justificativa_, &QPlainTextEdit::textChanged, this, &InutilizacaoFaixaDialog::atualizarContador);
  v->addWidget(just);
  v->addStretch();
  // Qt requires the body's layout to be set before the body is given to the scroll area, so this
  // comes after the form is built.
  rolagem->setWidget(corpo);
  raiz->addWidget(rolagem, 1);

  // foot
  auto* pe = new QWidget(card());
  auto* ph = new QHBoxLayout(pe);
  ph->setContentsMargins(20, 12, 20, 16);
  ph->addWidget(rotuloInut(QStringLiteral("ⓘ Campos obrigatórios"), "color:#64748B;font-size:12px;", pe));
  ph->addStretch();
  ph->addWidget(AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { reject(); }, pe));
  auto* enviar = AppButton::primary(
      QStringLiteral("Enviar Inutilização à SEFAZ"), [this] { submeter(); }, pe);
  enviar->setIconName(QStringLiteral("send"));
  enviar->setObjectName(QStringLiteral("enviarInutilizacao"));
  ph->addWidget(enviar);
  raiz->addWidget(pe);
  // Fits the card into the host window, measured once here. A window 1080 high gives a limit of
  // 1015 and keeps the 560 minimum; 720 gives 676 and lowers it to 476; 410 gives 385, where the
  // floor of 200 applies. The 200 subtracted leaves space for head and foot.
  if (context && context->window()) {
    const int limite = static_cast<int>(context->window()->height() * 0.94);
    card()->setMaximumHeight(limite);
    rolagem->setMinimumHeight(std::min(560, std::max(200, limite - 200)));
  }
}

// Runs on each text change. The size counts UTF-16 units, so an emoji outside the basic plane
// counts as two.
void InutilizacaoFaixaDialog::atualizarContador() {
  QString t = justificativa_->toPlainText();
  if (t.size() > 500) {
    // the input keeps at most 500 characters
    const QSignalBlocker b(justificativa_);
    // The cut is made at the end of the text, so typing in the middle of a full box drops its last
    // character, not the new one. Signals are blocked because setPlainText() would otherwise call
    // this slot again; the counter below still gets the shortened text, showing 500/500.
    t.truncate(500);
    justificativa_->setPlainText(t);
    // Replacing the text sends the cursor to the start, which would make further typing land
    // there.
    justificativa_->moveCursor(QTextCursor::End);
  }
  contador_->setText(QString::number(t.size()) + QStringLiteral("/500"));
}

// Returns nullptr and leaves the form open when a field is invalid. Otherwise the form is closed
// and the returned controller, parented to the host, is still waiting for the background result.
OperationProgressController* InutilizacaoFaixaDialog::submeter() {
  PedidoInutilizacaoFaixa p;
  p.modelo = modelo_;
  p.serie = serie_->text();
  p.numeroInicial = inicial_->text();
  p.numeroFinal = final_->text();
  p.justificativa = justificativa_->toPlainText();
  // Errors come keyed by field. value() gives an empty string for a field without one, so the same
  // four calls also clear messages left by an earlier attempt, and all the problems show at once
  // before the early return.
  const QMap<QString, QString> erros = DocumentoFiscalAcoes::errosInutilizacao(p);
  serie_->setErrorText(erros.value(QStringLiteral("serie")));
  inicial_->setErrorText(erros.value(QStringLiteral("numeroInicial")));
  final_->setErrorText(erros.value(QStringLiteral("numeroFinal")));
  erroJustificativa_->setText(erros.value(QStringLiteral("justificativa")));
  if (!erros.isEmpty()) return nullptr;

  const QString ini = p.numeroInicial.trimmed();
  const QString fim = p.numeroFinal.trimmed();
  const QString rotulo = modelo_ == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
  // The controller must outlive this form, so it is parented to the context widget, or to the
  // form's parent if the context is gone, and not to the form.
  QWidget* host = contexto_ ? contexto_.data() : parentWidget();
  // The ids val, prep, env and conf are the keys for the completeStep(), startStep() and
  // failStep() calls below and must be kept in step with them.
  auto* ctrl =
      new OperationProgressController({{QStringLiteral("val"), QStringLiteral("Validando faixa"),
                                        QStringLiteral("Verificando números ") + ini + QStringLiteral(" a ") + fim},
                                       {QStringLiteral("prep"), QStringLiteral("Preparando evento"),
                                        QStringLiteral("Montando e assinando XML de inutilização")},
                                       {QStringLiteral("env"), QStringLiteral("Enviando à SEFAZ"),
                                        QStringLiteral("Transmitindo com certificado digital")},
                                       {QStringLiteral("conf"), QStringLiteral("Confirmando protocolo"),
                                        QStringLiteral("Recebendo homologação da SEFAZ")}},
                                      QStringLiteral("Homologando quebra de numeração perante a SEFAZ."),
                                      QStringLiteral("Inutilizando Faixa ") + rotulo, host);
  ctrl->setObjectName(QStringLiteral("progressoInutilizacao"));
  // Closes the form before the progress dialog appears. With WA_DeleteOnClose Qt defers the
  // deletion to the event loop, which is what lets the members still be read below.
  accept();
  OperationProgressDialog::show(host, ctrl);
  // The background job reports just once, at its end, so the first two steps are marked done up
  // front and env stays running until the callback.
  ctrl->completeStep(QStringLiteral("val"));
  ctrl->completeStep(QStringLiteral("prep"));
  ctrl->startStep(QStringLiteral("env"), QStringLiteral("Enviando pedido de inutilização à SEFAZ..."));

  // A default set of actions is created when the caller supplied none. The job holds the shared
  // pointer, keeping the object alive until the request ends.
  auto acoes = entrada_.acoes ? entrada_.acoes : std::make_shared<const DocumentoFiscalAcoes>();
  const ContextoAcaoFiscal contexto = entrada_.contexto;
  const QString amb = ambienteRotulo(contexto);
  const QString modelo = modelo_;
  // Normalises the series for the message: "001" becomes "1". The request in p keeps the text as
  // typed.
  const QString serie = QString::number(p.serie.trimmed().toLongLong());
  auto onSucesso = entrada_.onSucesso;
  QPointer<OperationProgressController> guarda(ctrl);
  // The work lambda captures copies and touches no widget, since it runs off the interface thread.
  // Neither lambda captures this, because the form may be gone before the answer arrives.
  runInBackground<ResultadoAcaoFiscal>(
      ctrl, [acoes, contexto, p] { return acoes->inutilizar(contexto, p); },
      [guarda, rotulo, amb, modelo, serie, ini, fim, onSucesso](ResultadoAcaoFiscal r, std::exception_ptr erro) {
        // If the controller was destroyed meanwhile, the outcome has nowhere to be shown and is
        // dropped, and onSucesso is not called either.
        if (!guarda) return;
        FiscalMessageContext c;
        c.tipoDocumento = rotulo;
        c.operacao = QStringLiteral("Inutilização");
        c.modelo = modelo;
        c.serie = serie;
        c.ambiente = amb;
        // On an exception r holds no answer, so this branch must come before r is read. Every
        // exception is reported as a communication error, with its description kept as the
        // technical detail and logged.
        if (erro) {
          c.status = QStringLiteral("ERRO_COMUNICACAO");
          c.erroTecnico = describeException(erro);
          Log::warn(QStringLiteral("[INUTILIZACAO] Falha: ") + *c.erroTecnico);
          guarda->finishError(FiscalMessageResolver::resolve(c));
          return;
        }
        if (r.sucesso) {
          guarda->completeStep(QStringLiteral("env"));
          guarda->completeStep(QStringLiteral("conf"));
          QString msg = QStringLiteral("A numeração de ") + ini + QStringLiteral(" a ") + fim +
                        QStringLiteral(" foi homologada como inutilizada perante a SEFAZ.");
          if (r.dataHora)
            msg += QStringLiteral(" Recebido em ") +
                   r.dataHora->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(".");
          // onSucesso is attached to the "Fechar" action rather than called here, so the caller's
          // refresh waits for the user to use it. An empty callback is accepted.
          guarda->finishSuccess({FiscalAction{QStringLiteral("Fechar"),
                                              [onSucesso] {
                                                if (onSucesso) onSucesso();
                                              },
                                              true,
                                              {}}},
                                msg, r.protocolo.value_or(QString()), QStringLiteral("Faixa inutilizada com sucesso"));
          return;
        }
        // From here on the request did not succeed, yet nothing was thrown. When erroRegistro is
        // set, SEFAZ did accept the range and only the local record failed, so the message says so
        // instead of showing xMotivo.
        c.cstat = r.cStat;
        c.mensagemSefaz = r.erroRegistro ? QStringLiteral(
                                               "A SEFAZ homologou a inutilização, mas o registro local "
                                               "falhou: ") +
                                               *r.erroRegistro
                                         : r.xMotivo;
        c.dataHora = r.dataHora.value_or(QDateTime::currentDateTime());
        // A local refusal overrides the values set above, so it must come after them: the SEFAZ
        // code is cleared and the refusal text serves as both message and technical detail.
        if (r.recusa) {
          c.cstat.reset();
          c.status = QString::fromLatin1(kStatusRecusaLocal);
          c.erroTecnico = *r.recusa;
          c.mensagemSefaz = *r.recusa;
        }
        // The failure is attached to env, leaving conf uncompleted, whichever of the causes above
        // applied.
        guarda->failStep(QStringLiteral("env"), FiscalMessageResolver::resolve(c));
      });
  return ctrl;
}
