/*
 * Supplies the common frame of the dialogs that edit a payment provider: label, help box and
 * switch builders, a masked secret field, and a base dialog that runs the connection test and the
 * save. abrirCorpo must run first, since it creates the layouts that guia and notaSeguranca add
 * to, and fecharCorpo last, since it mounts the body and creates the two buttons that atualizar
 * changes. Testing and saving set state flags and call atualizar to show them. Provider-specific
 * values come in through p_ and through calls such as chave, montar, completar, formas and testar.
 */
#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/payment_provider_links.h"
#include "repositories/empresa_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "screens/configuracoes/pagamentos/payment_provider_help_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace ProvedorDialogKit {

QLabel* rotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(quebra);
  return l;
}

QLabel* titulo(const QString& texto, QWidget* pai) {
  auto* l = rotulo(texto, "provedorDialogSecao", pai);
  l->setStyleSheet(QStringLiteral("font-weight:bold;color:#37474f;"));
  return l;
}

// The switch starts from *ativo and writes each change straight back through the pointer, so the
// variable must outlive the card. abrirCorpo passes the dialog's own member.
void cabecalho(QWidget* card, QVBoxLayout* raiz, const QString& subtitulo, bool* ativo, const char* nomeSwitch) {
  auto* cab = new QHBoxLayout();
  auto* tit = new QVBoxLayout();
  auto* t = rotulo(QStringLiteral("Editar Integração de Pagamento"), "dialogTitulo", card, false);
  t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
  tit->addWidget(t);
  tit->addWidget(rotulo(subtitulo, "dialogSubtitulo", card));
  cab->addLayout(tit, 1);
  cab->addWidget(rotulo(QStringLiteral("Integração ativa"), "dialogAtivoRotulo", card, false));
  auto* sw = AppSwitch::showingPresses(
      *ativo, [ativo](bool v) { *ativo = v; }, {}, {}, {}, card);
  sw->setObjectName(QLatin1String(nomeSwitch));
  cab->addWidget(sw);
  raiz->addLayout(cab);
}

// The box only runs the two callbacks it is given; what they open is decided by the caller. Both
// are moved into their buttons.
QFrame* caixaAjuda(QWidget* pai, const QString& fundo, const QString& texto, const char* nomePassoAPasso,
                   std::function<void()> passoAPasso, std::function<void()> site) {
  auto* ajuda = new QFrame(pai);
  // the box alone: a sheet for every frame inside would paint its buttons' texts on boxes of their own
  ajuda->setObjectName(QStringLiteral("caixaAjudaProvedor"));
  ajuda->setStyleSheet(QStringLiteral("QFrame#caixaAjudaProvedor{background:%1;border-radius:6px;}").arg(fundo));
  auto* a = new QHBoxLayout(ajuda);
  auto* at = new QVBoxLayout();
  at->addWidget(rotulo(QStringLiteral("Precisa de ajuda para configurar?"), "ajudaTitulo", ajuda));
  at->addWidget(rotulo(texto, "ajudaTexto", ajuda));
  a->addLayout(at, 1);
  auto* botao = AppButton::secondary(QStringLiteral("Ver passo a passo"), std::move(passoAPasso), ajuda);
  botao->setObjectName(QLatin1String(nomePassoAPasso));
  a->addWidget(botao);
  a->addWidget(AppButton::secondary(QStringLiteral("Abrir site oficial ↗"), std::move(site), ajuda));
  return ajuda;
}

// Returns a row whose switch writes directly to *valor, so the target has to live at least as long
// as the row. There is no separate step that collects the value.
QWidget* linhaSwitch(QWidget* pai, const char* nome, const QString& tit, const QString& descricao, bool* valor) {
  auto* w = new QWidget(pai);
  w->setObjectName(QLatin1String(nome));
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 2, 0, 2);
  auto* textos = new QVBoxLayout();
  textos->addWidget(rotulo(tit, "linhaSwitchTitulo", w));
  auto* d = rotulo(descricao, "linhaSwitchDescricao", w);
  d->setStyleSheet(QStringLiteral("color:#607d8b;"));
  textos->addWidget(d);
  l->addLayout(textos, 1);
  auto* estado =
      rotulo(*valor ? QStringLiteral("Habilitado") : QStringLiteral("Desabilitado"), "linhaSwitchEstado", w, false);
  // The callback updates the variable and the state label together, so the word beside the switch
  // follows it; the off state is greyed. The label belongs to the same row as the switch, so
  // capturing its pointer is enough.
  auto* sw = AppSwitch::showingPresses(
      *valor,
      [valor, estado](bool v) {
        *valor = v;
        estado->setText(v ? QStringLiteral("Habilitado") : QStringLiteral("Desabilitado"));
        estado->setStyleSheet(v ? QString() : QStringLiteral("color:#9e9e9e;"));
      },
      {}, {}, {}, w);
  sw->setObjectName(QStringLiteral("linhaSwitch"));
  l->addWidget(sw);
  l->addWidget(estado);
  return w;
}

// Combines a masked input with a button that reveals it and one that unlocks it. Both buttons only
// flip a flag and call aplicar, which does the rest.
CampoSegredo::CampoSegredo(const QString& rot, const QString& dica, const QString& valor, const QString& dicaMostrar,
                           const QString& dicaOcultar, QWidget* pai)
    : QWidget(pai), dicaMostrar_(dicaMostrar), dicaOcultar_(dicaOcultar) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options o;
  o.label = rot;
  o.hint = dica;
  o.initialValue = valor;
  o.obscure = true;
  campo_ = new AppTextField(o, this);
  campo_->setObjectName(QStringLiteral("campoSegredo"));
  l->addWidget(campo_, 1);
  olho_ = AppButton::secondary(
      QStringLiteral("👁"),
      [this] {
        mostrar_ = !mostrar_;
        aplicar();
      },
      this);
  olho_->setObjectName(QStringLiteral("campoSegredoOlho"));
  l->addWidget(olho_, 0, Qt::AlignBottom);
  alterar_ = AppButton::secondary(
      QStringLiteral("Alterar"),
      [this] {
        destravado_ = true;
        aplicar();
      },
      this);
  alterar_->setObjectName(QStringLiteral("campoSegredoAlterar"));
  l->addWidget(alterar_, 0, Qt::AlignBottom);
  // Comes last because aplicar uses the input and both buttons, which must exist by then.
  aplicar();
}

QString CampoSegredo::texto() const { return campo_->text(); }

// Computed from the current text at each call: a field holding "abc" counts as locked until the
// unlock button has been pressed, while an empty one does not, so a first value can be entered
// without unlocking.
bool CampoSegredo::travado() const { return !destravado_ && !campo_->text().isEmpty(); }

// Derives the look from two independent flags: revealing the text does not make it editable, and
// unlocking does not reveal it. The unlock button is visible only while the field is locked.
void CampoSegredo::aplicar() {
  const bool trava = travado();
  campo_->input()->setReadOnly(trava);
  campo_->input()->setStyleSheet(trava ? QStringLiteral("background:#eeeeee;") : QString());
  campo_->setObscure(!mostrar_);
  olho_->setToolTip(mostrar_ ? dicaOcultar_ : dicaMostrar_);
  alterar_->setVisible(trava);
}

}  // namespace ProvedorDialogKit

namespace K = ProvedorDialogKit;

ProvedorPagamentoDialog::ProvedorPagamentoDialog(QWidget* contexto, Opcoes opcoes, Provedor provedor,
                                                 const QString& nomeObjeto)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true),
      op_(std::move(opcoes)),
      p_(std::move(provedor)) {
  setObjectName(nomeObjeto);
  setCardMaxWidth(820);
  // Read from op_ because opcoes has already been moved from. Without an existing record, both
  // members keep their initial values.
  if (op_.atual) {
    ativo_ = op_.atual->ativo;
    ambiente_ = op_.atual->ambiente;
  }
}

ProvedorPagamentoDialog::~ProvedorPagamentoDialog() = default;

// Creates the scroll area and the section layout but does not mount them yet, so further sections
// can still be added before fecharCorpo.
void ProvedorPagamentoDialog::abrirCorpo() {
  const QString px = p_.prefixo;
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(24, 18, 24, 16);
  // The temporary byte array behind constData lives until the end of this statement, which is long
  // enough because cabecalho turns the name into the switch's object name before it returns.
  K::cabecalho(card(), raiz_, p_.subtitulo, &ativo_, (px + QStringLiteral("Ativo")).toLatin1().constData());

  auto* rolagem = new QScrollArea(card());
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(320);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem_ = rolagem;
  corpo_ = new QWidget(rolagem);
  secoes_ = new QVBoxLayout(corpo_);
  const PaymentProviderType tipo = p_.tipo;
  const QString site = p_.site;
  secoes_->addWidget(K::caixaAjuda(
      corpo_, p_.fundoAjuda, p_.textoAjuda, (px + QStringLiteral("VerPassoAPasso")).toLatin1().constData(),
      [this, tipo] { PaymentProviderHelpDialog::show(this, 1, tipo); },
      [this, site] { PaymentProviderLinks::abrirUrlOuCopiar(this, site); }));

  secoes_->addWidget(K::titulo(QStringLiteral("DADOS DA INTEGRAÇÃO"), corpo_));
  secoes_->addWidget(K::rotulo(p_.subtituloDados, "secaoSubtitulo", corpo_));
  resultado_ = K::rotulo(QString(), (px + QStringLiteral("ResultadoTeste")).toLatin1().constData(), corpo_);
  // Created empty and hidden; atualizar shows it once a test has left a message.
  resultado_->hide();
  secoes_->addWidget(resultado_);
  comoObter_ = AppButton::ghost(
      QString(), QStringLiteral("Como obter credenciais?"),
      [this, tipo] { PaymentProviderHelpDialog::show(this, 3, tipo); }, corpo_);
  comoObter_->setObjectName(px + QStringLiteral("ComoObterCredenciais"));
  comoObter_->hide();
  secoes_->addWidget(comoObter_, 0, Qt::AlignLeft);
  AppDropdown::Options amb;
  amb.label = QStringLiteral("Ambiente");
  amb.items = {{QStringLiteral("PRODUCAO"), QStringLiteral("Produção"), {}},
               {QStringLiteral("SANDBOX"), QStringLiteral("Sandbox (Testes)"), {}}};
  amb.value = ambiente_;
  amb.onChanged = [this](const QVariant& v) {
    // An invalid value is ignored, so ambiente_ keeps the last real choice.
    if (v.isValid()) ambiente_ = v.toString();
  };
  secoes_->addWidget(new AppDropdown(amb, corpo_));
}

// Adds a right-aligned link below the sections added so far, so the place of the call decides
// where it appears. The guide itself limits passo to 1..4.
void ProvedorPagamentoDialog::guia(const QString& texto, int passo, const char* nome) {
  const PaymentProviderType tipo = p_.tipo;
  auto* g = AppButton::ghost(
      QString(), texto, [this, passo, tipo] { PaymentProviderHelpDialog::show(this, passo, tipo); }, corpo_);
  g->setObjectName(QLatin1String(nome));
  secoes_->addWidget(g, 0, Qt::AlignRight);
}

void ProvedorPagamentoDialog::notaSeguranca(const QString& texto) {
  auto* nota = K::rotulo(texto, "notaSeguranca", corpo_);
  nota->setStyleSheet(QStringLiteral("background:#f5f5f5;padding:8px;border-radius:6px;"));
  secoes_->addWidget(nota);
}

void ProvedorPagamentoDialog::fecharCorpo() {
  secoes_->addStretch(1);
  // The body is handed over once its layout is complete. The cast relies on abrirCorpo having
  // stored a QScrollArea in rolagem_.
  static_cast<QScrollArea*>(rolagem_)->setWidget(corpo_);
  raiz_->addWidget(rolagem_, 1);

  auto* rodape = new QHBoxLayout();
  testar_ = AppButton::secondary(
      QStringLiteral("Testar conexão"), [this] { testarConexao(); }, card());
  testar_->setObjectName(p_.prefixo + QStringLiteral("Testar"));
  rodape->addWidget(testar_);
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { close(); }, card()));
  salvar_ = AppButton::primary(
      QStringLiteral("Salvar alterações"), [this] { salvar(); }, card());
  salvar_->setObjectName(p_.prefixo + QStringLiteral("Salvar"));
  rodape->addWidget(salvar_);
  raiz_->addLayout(rodape);
}

// The main company in the database wins; the existing record's company is used only when there is
// none or its id is empty. With neither, the result is an empty string.
QString ProvedorPagamentoDialog::empresaId() const {
  auto db = op_.database ? op_.database : DatabaseHelper::instance().database();
  if (const auto emp = EmpresaRepository(db).getEmpresaPrincipal(); emp && !emp->id.isEmpty()) return emp->id;
  return op_.atual ? op_.atual->empresaId : QString();
}

// Brings the buttons and the result line in line with testando_, salvando_, mensagem_ and
// sucesso_, so it has to be called after any of them changes. It needs the widgets from both
// abrirCorpo and fecharCorpo.
void ProvedorPagamentoDialog::atualizar() {
  testar_->setText(testando_ ? QStringLiteral("Testando conexão...") : QStringLiteral("Testar conexão"));
  testar_->setEnabled(!testando_);
  salvar_->setText(salvando_ ? QStringLiteral("Salvando...") : QStringLiteral("Salvar alterações"));
  salvar_->setEnabled(!salvando_);
  resultado_->setVisible(mensagem_.has_value());
  // The credentials link accompanies a failed test only; it is hidden after a success and while
  // there is no message.
  comoObter_->setVisible(mensagem_.has_value() && !sucesso_);
  if (mensagem_) {
    resultado_->setText((sucesso_ ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + *mensagem_);
    resultado_->setStyleSheet(sucesso_
                                  ? QStringLiteral("background:#e8f5e9;color:#2e7d32;padding:8px;border-radius:6px;")
                                  : QStringLiteral("background:#ffebee;color:#c62828;padding:8px;border-radius:6px;"));
  }
}

// A second call during a running test is dropped. A blank key, spaces included, ends here with a
// warning before any state is changed.
void ProvedorPagamentoDialog::testarConexao() {
  if (testando_) return;
  if (chave().trimmed().isEmpty()) {
    AppToast::warning(this, p_.semChave);
    return;
  }
  testando_ = true;
  // Clearing the message removes the previous result from view while the new test runs.
  mensagem_.reset();
  atualizar();
  QString empresa;
  try {
    // The order is the reverse of empresaId: the record's own company comes first, and the
    // database is consulted only if that is missing.
    empresa = op_.atual && !op_.atual->empresaId.isEmpty() ? op_.atual->empresaId : empresaId();
  } catch (const std::exception&) {
    // the record's own company, or none: the test still runs
  }
  PagamentoProvedorContexto ctx;
  ctx.database = op_.database;
  ctx.outbox = op_.outbox;
  // testando_ remains true until concluirTeste is called, so an implementation of testar has to
  // report every outcome there, failures included; otherwise the button stays disabled.
  testar(ctx, montar(empresa));
}

void ProvedorPagamentoDialog::concluirTeste(bool ok, const QString& mensagem) {
  testando_ = false;
  sucesso_ = ok;
  mensagem_ = mensagem;
  atualizar();
}

// Without a log, the helper receives no status, no timeout and no message, and has only the
// provider's name to build the text from.
QString ProvedorPagamentoDialog::erroDeConexao(const std::optional<PagamentoIntegracaoLogModel>& log) const {
  return PagamentoErroHelper::formatarErroConexao(log ? log->httpStatus : std::nullopt, p_.nome,
                                                  log && log->isTimeout(), log ? log->errorMessage : std::nullopt);
}

// Everything that can throw sits inside the try block, so a refused permission, a failed write and
// a failed check all end in the same error message with the dialog still open.
void ProvedorPagamentoDialog::salvar() {
  if (salvando_) return;
  salvando_ = true;
  atualizar();
  try {
    // The permission is required before anything is read or built, so a refusal leaves the stored
    // record untouched.
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    const QString empresa = empresaId();
    PagamentoIntegracaoModel m = montar(empresa);
    // The header switch overrides whatever montar put there. completar runs next and may still
    // adjust the model, but the payment methods and the timestamp are set after it and therefore
    // prevail.
    m.ativo = ativo_;
    completar(m);
    m.formasHabilitadas = formas();
    m.atualizadoEm = QDateTime::currentDateTime();
    auto db = op_.database ? op_.database : DatabaseHelper::instance().database();
    PagamentoIntegracaoRepository repo(db, op_.outbox ? op_.outbox : &SyncOutboxPort::padrao());
    repo.save(m);
    // Reads the record back by company and provider and compares ids, so the save counts as done
    // only if that lookup finds the very record just written. aoSalvar then receives the stored
    // version, not the model in memory.
    const auto lido = repo.getByProvider(empresa, p_.tipo);
    if (!lido || lido->id != m.id) throw std::runtime_error("o registro gravado não foi encontrado");
    PagamentoHubService::instance().invalidarCache();
    if (op_.aoSalvar) op_.aoSalvar(*lido);
  } catch (const std::exception& ex) {
    // Releasing the flag enables the button again, so the user can correct the input and retry.
    salvando_ = false;
    atualizar();
    AppToast::error(this, p_.erroSalvar, QString::fromUtf8(ex.what()));
    return;
  }
  salvando_ = false;
  // The message is attached to the parent because this dialog closes on the next line; the dialog
  // itself is used only when there is no parent.
  AppToast::success(parentWidget() ? parentWidget() : this, p_.salvo);
  close();
}
