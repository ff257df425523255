/*
 * Builds a company sign-up form in four numbered cards with a steps column beside or below them,
 * and carries it through to a registered company. Text signals drive the live parts: a CNPJ or CEP
 * look-up runs on a worker and its callback fills fields the user has not touched, while the
 * checklist and steps column repaint as text changes. Submitting passes through validation, the
 * release by a registered company's administrator and the question about unsent changes, before a
 * worker registers on the server and then saves locally. Widgets are read and written outside the
 * worker lambdas, which get copies of what they need. What the look-ups answered stays in members,
 * because the submission later sends parts of it that have no field of their own.
 */
#include "screens/empresa/cadastrar_empresa_screen.h"

#include "core/widgets/rotulos_texto_simples.h"
#include "screens/admin_shared_widgets/administrador_dialog.h"
#include "services/empresa/troca_de_empresa.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "models/empresa_model.h"
#include "repositories/configuracao_repository.h"
#include "screens/login/login_popup.h"
#include "services/auth/sincronizacao_primeiro_acesso.h"
#include "services/clientes/cep_service.h"
#include "services/empresa/cadastro_empresa_service.h"
#include "services/empresa/company_registration_service.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_preenchimento_consulta.h"

namespace {

// The label belongs to the parent p, so callers may drop the pointer. An empty style is accepted:
// the three password requirements start without one and get theirs from atualizarChecklist. Text
// with markup is passed on through rico() or given Qt::RichText by the caller, so a new label with
// tags needs one of the two.
QLabel* rotuloCadastro(const QString& t, const QString& estilo, QWidget* p) {
  auto* l = new QLabel(t, p);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

// Puts the label and its edit into one vertical box and that box into a single grid cell, so the
// cell holds a layout and not a widget; the CEP notice relies on this to slip in under its field.
// The parent p must be the widget that carries the grid g. The span counts columns: endereco_
// passes 2 to take the whole row.
QLineEdit* campoCadastro(QGridLayout* g, int linha, int coluna, const QString& nome, const QString& rotulo,
                         const QString& hint, QWidget* p, int span = 1) {
  auto* box = new QVBoxLayout;
  box->setSpacing(4);
  box->addWidget(rotuloCadastro(rotulo, QStringLiteral("font-size:12px; font-weight:600; color:#334155;"), p));
  auto* e = new QLineEdit(p);
  e->setObjectName(nome);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(38);
  e->setStyleSheet(
      QStringLiteral("QLineEdit { background:white; border:1px solid #CBD5E1; border-radius:8px; padding:0 10px; } "
                     "QLineEdit:focus { border:2px solid #2563EB; } QLineEdit:disabled { background:#F1F5F9; "
                     "color:#475569; }"));
  box->addWidget(e);
  g->addLayout(box, linha, coluna, 1, span);
  return e;
}

}  // namespace

// The order here is the order in the combo box. preencher selects a detected segment by comparing
// whole strings with this list, so rewording an entry also requires the same wording from
// identificarSegmento, or the detection no longer moves the combo. The list is a function-local
// static, which keeps the returned reference valid after the call.
const QStringList& CadastrarEmpresaScreen::segmentos() {
  static const QStringList lista = {QStringLiteral("Supermercado / Mercadinho"),
                                    QStringLiteral("Restaurante / Bar / Lanchonete"),
                                    QStringLiteral("Vestuário / Calçados"),
                                    QStringLiteral("Farmácia / Drogaria"),
                                    QStringLiteral("Material de Construção"),
                                    QStringLiteral("Autopeças / Oficina"),
                                    QStringLiteral("Informática / Celulares / Eletrônicos"),
                                    QStringLiteral("Padaria / Açougue / Alimentos"),
                                    QStringLiteral("Cosméticos / Perfumaria"),
                                    QStringLiteral("Pet Shop / Veterinária"),
                                    QStringLiteral("Comércio Varejista em Geral"),
                                    QStringLiteral("Prestação de Serviços")};
  return lista;
}

// Creates the widgets in one pass and runs the refresh methods at the very end, because those read
// fields from several cards as well as the circles of the steps column. Both callbacks may be
// empty functions and sync may be null; they are tested where they are used. A new field that
// atualizarSidebar or atualizarChecklist reads has to exist before the closing calls.
CadastrarEmpresaScreen::CadastrarEmpresaScreen(Callbacks callbacks, std::shared_ptr<SincronizacaoPrimeiroAcesso> sync,
                                               QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), sync_(std::move(sync)) {
  setObjectName(QStringLiteral("cadastrarEmpresaScreen"));
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);

  // top bar
  auto* topo = new QHBoxLayout;
  topo->setContentsMargins(16, 12, 16, 8);
  auto* voltar = new QPushButton(QStringLiteral("←"), this);
  voltar->setObjectName(QStringLiteral("cadastrarVoltar"));
  voltar->setToolTip(QStringLiteral("Voltar"));
  voltar->setFlat(true);
  voltar->setStyleSheet(QStringLiteral("font-size:20px; border:none;"));
  connect(voltar, &QPushButton::clicked, this, [this] {
    if (callbacks_.onVoltar) callbacks_.onVoltar();
  });
  topo->addWidget(voltar);
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(rotuloCadastro(QStringLiteral("Cadastrar Empresa"),
                                    QStringLiteral("font-size:20px; font-weight:800; color:#0F172A;"), this));
  titulos->addWidget(rotuloCadastro(QStringLiteral("Preencha os dados da sua empresa. Vamos buscar automaticamente as "
                                                   "informações na Receita Federal."),
                                    QStringLiteral("font-size:12px; color:#64748B;"), this));
  topo->addLayout(titulos, 1);
  auto* ajuda = AppButton::secondary(
      QStringLiteral("Ajuda"),
      [this] {
        LoginPopup::mostrar(this, LoginPopup::Tipo::sucesso, QStringLiteral("Ajuda no Cadastro"),
                            QStringLiteral("Informe o CNPJ da sua empresa e clique em \"Buscar na Receita\". Os dados "
                                           "serão preenchidos automaticamente. Em seguida, crie seu usuário de "
                                           "acesso."));
      },
      this);
  topo->addWidget(ajuda);
  raiz->addLayout(topo);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* pagina = new QWidget(scroll_);
  auto* corpo = new QBoxLayout(QBoxLayout::LeftToRight, pagina);
  // Kept as a member because resizeEvent turns this same layout from a row into a column.
  corpo_ = corpo;
  corpo->setContentsMargins(16, 8, 16, 16);
  corpo->setSpacing(16);
  auto* form = new QVBoxLayout;
  form->setSpacing(14);

  // 1: company data
  {
    auto* w = new QWidget(pagina);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    cnpj_ = campoCadastro(g, 0, 0, QStringLiteral("cadastroCnpj"), QStringLiteral("CNPJ *"),
                          QStringLiteral("00.000.000/0000-00"), w);
    // textEdited fires for the user's typing and not for setText, so writing the masked text back
    // does not call this again. The mask is removed and decided anew at each keystroke: 11
    // characters get the CPF mask, a 12th brings back the bare characters, and the 14th puts the
    // CNPJ mask on. Anything past 14 is cut. The comparison with t matters because setText moves
    // the cursor to the end, which would disturb an edit in the middle of the text.
    connect(cnpj_, &QLineEdit::textEdited, this, [this](const QString& t) {
      // a CNPJ may hold letters (upper-cased as typed); the mask goes on once it is complete
      const QString d = DocumentNormalizer::documentCharacters(t).left(14);
      const QString m = d.size() == 11 || d.size() == 14 ? MaskUtils::formatarCpfCnpj(d) : d;
      if (m != t) cnpj_->setText(m);
    });
    connect(cnpj_, &QLineEdit::returnPressed, this, &CadastrarEmpresaScreen::buscarCnpjNaReceita);
    buscar_ = AppButton::primary(
        QStringLiteral("Buscar na Receita"), [this] { buscarCnpjNaReceita(); }, w);
    buscar_->setObjectName(QStringLiteral("cadastroBuscarCnpj"));
    buscar_->setToolTip(QStringLiteral("Consultar CNPJ na Receita Federal"));
    limparCnpj_ = AppButton::ghost(
        QStringLiteral("close"), QString(),
        [this] {
          cnpj_->clear();
          cnpj_->setFocus();
          atualizarLimparCnpj();
        },
        w);
    limparCnpj_->setObjectName(QStringLiteral("cadastroLimparCnpj"));
    limparCnpj_->setToolTip(QStringLiteral("Limpar CNPJ"));
    // textChanged, unlike textEdited, also reports clear() and setText(), so the button follows
    // changes made by code too.
    connect(cnpj_, &QLineEdit::textChanged, this, [this] { atualizarLimparCnpj(); });
    auto* acoesCnpj = new QHBoxLayout;
    acoesCnpj->setSpacing(6);
    acoesCnpj->addWidget(limparCnpj_);
    acoesCnpj->addWidget(buscar_);
    g->addLayout(acoesCnpj, 0, 1, Qt::AlignBottom | Qt::AlignLeft);
    // a look-up that failed says so here, not in a window that would take what is typed next
    avisoCnpj_ = rotuloCadastro(QString(), QStringLiteral("font-size:12px; color:#B45309;"), w);
    avisoCnpj_->setObjectName(QStringLiteral("cadastroAvisoCnpj"));
    avisoCnpj_->setWordWrap(true);
    avisoCnpj_->setVisible(false);
    g->addWidget(avisoCnpj_, 7, 0, 1, 2);
    banner_ = new QFrame(w);
    banner_->setObjectName(QStringLiteral("cadastroBanner"));
    banner_->setStyleSheet(
        QStringLiteral("QFrame#cadastroBanner { background:#ECFDF5; border:1px solid #6EE7B7; border-radius:8px; }"));
    auto* bl = new QHBoxLayout(banner_);
    bl->addWidget(rico(rotuloCadastro(QStringLiteral("<b>Dados encontrados na Receita Federal</b><br>Os campos foram "
                                                     "preenchidos automaticamente."),
                                      QStringLiteral("color:#065F46; font-size:12px;"), banner_)),
                  1);
    auto* editar = new QPushButton(QStringLiteral("Editar dados"), banner_);
    editar->setObjectName(QStringLiteral("cadastroEditarDados"));
    // The caption is derived from editavel_ after the switch, so it names what the next click
    // does. The button sits in the banner, which stays hidden until a look-up has answered, so
    // there is nothing to unlock before that.
    connect(editar, &QPushButton::clicked, this, [this, editar] {
      setEditavel(!editavel_);
      editar->setText(editavel_ ? QStringLiteral("Concluir edição") : QStringLiteral("Editar dados"));
    });
    bl->addWidget(editar);
    banner_->hide();
    g->addWidget(banner_, 1, 0, 1, 2);
    razao_ = campoCadastro(g, 2, 0, QStringLiteral("cadastroRazao"), QStringLiteral("Razão social *"),
                           QStringLiteral("Nome empresarial registrado"), w);
    fantasia_ = campoCadastro(g, 2, 1, QStringLiteral("cadastroFantasia"), QStringLiteral("Nome fantasia *"),
                              QStringLiteral("Nome fantasia da loja"), w);
    situacao_ = rotuloCadastro(QStringLiteral("Situação cadastral: ATIVA"),
                               QStringLiteral("font-size:12px; color:#166534; font-weight:600;"), w);
    situacao_->setObjectName(QStringLiteral("cadastroSituacao"));
    situacao_->setVisible(false);  // only what a look-up answered
    g->addWidget(situacao_, 3, 0);
    abertura_ = campoCadastro(g, 4, 0, QStringLiteral("cadastroAbertura"), QStringLiteral("Data de abertura"),
                              QStringLiteral("DD/MM/AAAA"), w);
    natureza_ = campoCadastro(g, 4, 1, QStringLiteral("cadastroNatureza"), QStringLiteral("Natureza jurídica"),
                              QStringLiteral("Ex: 213-5 - Empresário (Individual)"), w);
    cnaeCodigo_ = campoCadastro(g, 5, 0, QStringLiteral("cadastroCnaeCodigo"),
                                QStringLiteral("Atividade principal (CNAE)"), QStringLiteral("0000-0/00"), w);
    // The blank label takes up the height of a label line, which keeps this edit level with the
    // CNAE code beside it.
    cnaeDescricao_ = campoCadastro(g, 5, 1, QStringLiteral("cadastroCnaeDescricao"), QStringLiteral(" "),
                                   QStringLiteral("Descrição da atividade econômica"), w);
    // Starts empty and hidden; preencher writes the list and shows it only if the answer has
    // secondary activities.
    secundarias_ = rotuloCadastro({}, QStringLiteral("font-size:12px; color:#475569;"), w);
    secundarias_->hide();
    g->addWidget(secundarias_, 6, 0, 1, 2);
    form->addWidget(secao(1, QStringLiteral("Dados da empresa"),
                          QStringLiteral("Informe o CNPJ para buscar os dados automaticamente na Receita Federal."),
                          w));
  }
  // 2: segment
  {
    auto* w = new QWidget(pagina);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* col = new QVBoxLayout;
    col->addWidget(rotuloCadastro(QStringLiteral("Segmento sugerido"),
                                  QStringLiteral("font-size:12px; font-weight:600; color:#334155;"), w));
    segmento_ = new QComboBox(w);
    segmento_->setObjectName(QStringLiteral("cadastroSegmento"));
    segmento_->addItems(segmentos());
    segmento_->setMinimumHeight(36);
    col->addWidget(segmento_);
    l->addLayout(col, 1);
    // Left empty here, since its text depends on the CNAE code and the detected segment; the
    // textChanged handler of cnaeCodigo_ writes it.
    notaSegmento_ = rotuloCadastro({},
                                   QStringLiteral("font-size:12px; color:#1E40AF; background:#EFF6FF; "
                                                  "border-radius:8px; padding:8px;"),
                                   w);
    l->addWidget(notaSegmento_, 1);
    form->addWidget(secao(2, QStringLiteral("Segmento de atuação"),
                          QStringLiteral("O segmento foi identificado automaticamente com base na atividade principal "
                                         "(CNAE)."),
                          w));
  }
  // 3: access data
  {
    auto* w = new QWidget(pagina);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    adminNome_ = campoCadastro(g, 0, 0, QStringLiteral("cadastroAdminNome"), QStringLiteral("Nome do responsável *"),
                               QStringLiteral("Ex: Maria da Silva"), w);
    adminEmail_ = campoCadastro(g, 0, 1, QStringLiteral("cadastroAdminEmail"), QStringLiteral("E-mail *"),
                                QStringLiteral("Ex: maria@minhaloja.com.br"), w);
    login_ = campoCadastro(g, 1, 0, QStringLiteral("cadastroLogin"), QStringLiteral("Nome de login *"),
                           QStringLiteral("Ex: maria"), w);
    senha_ = campoCadastro(g, 2, 0, QStringLiteral("cadastroSenha"), QStringLiteral("Senha *"),
                           QStringLiteral("••••••••"), w);
    confirmacao_ = campoCadastro(g, 2, 1, QStringLiteral("cadastroConfirmacao"), QStringLiteral("Confirmar senha *"),
                                 QStringLiteral("••••••••"), w);
    senha_->setEchoMode(QLineEdit::Password);
    confirmacao_->setEchoMode(QLineEdit::Password);
    auto* req = new QVBoxLayout;
    req->addWidget(rotuloCadastro(QStringLiteral("Requisitos da senha:"),
                                  QStringLiteral("font-size:12px; font-weight:600; color:#334155;"), w));
    // The three lines get their text, mark and colour from atualizarChecklist, which the
    // constructor calls before it returns.
    reqTamanho_ = rotuloCadastro({}, {}, w);
    reqLetras_ = rotuloCadastro({}, {}, w);
    reqIguais_ = rotuloCadastro({}, {}, w);
    req->addWidget(reqTamanho_);
    req->addWidget(reqLetras_);
    req->addWidget(reqIguais_);
    g->addLayout(req, 3, 0, 1, 2);
    // One handler serves the five fields, although the checklist depends on the two passwords
    // alone and the steps column on the others and senha_. The confirmation has to be among them,
    // since typing there changes whether the two passwords are equal.
    for (QLineEdit* e : {senha_, confirmacao_, login_, adminEmail_, razao_})
      connect(e, &QLineEdit::textChanged, this, [this] {
        atualizarChecklist();
        atualizarSidebar();
      });
    form->addWidget(secao(3, QStringLiteral("Dados de acesso (Administrador)"),
                          QStringLiteral("Criaremos o primeiro usuário administrador desta empresa. Use um e-mail "
                                         "válido para receber as informações de acesso."),
                          w));
  }
  // 4: complementary data
  {
    auto* w = new QWidget(pagina);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    ie_ = campoCadastro(g, 0, 0, QStringLiteral("cadastroIe"), QStringLiteral("Inscrição estadual (opcional)"),
                        QStringLiteral("Informe a IE"), w);
    isento_ = new QCheckBox(QStringLiteral("Não sou contribuinte de IE"), w);
    isento_->setObjectName(QStringLiteral("cadastroIsento"));
    // Ticking the box disables the field and changes its hint but leaves typed text in place, so
    // unticking brings it back. The submission sends the text and the tick separately.
    connect(isento_, &QCheckBox::toggled, this, [this](bool on) {
      ie_->setEnabled(!on);
      ie_->setPlaceholderText(on ? QStringLiteral("ISENTO") : QStringLiteral("Informe a IE"));
    });
    g->addWidget(isento_, 1, 0);
    im_ = campoCadastro(g, 0, 1, QStringLiteral("cadastroIm"), QStringLiteral("Inscrição municipal (opcional)"),
                        QStringLiteral("Informe a inscrição municipal"), w);
    telefone_ = campoCadastro(g, 2, 0, QStringLiteral("cadastroTelefone"), QStringLiteral("Telefone"),
                              QStringLiteral("(00) 00000-0000"), w);
    emailComercial_ =
        campoCadastro(g, 2, 1, QStringLiteral("cadastroEmailComercial"), QStringLiteral("E-mail comercial (opcional)"),
                      QStringLiteral("Ex: contato@minhaloja.com.br"), w);
    endereco_ = campoCadastro(g, 3, 0, QStringLiteral("cadastroEndereco"), QStringLiteral("Endereço"),
                              QStringLiteral("Rua, Número, Bairro, Cidade - UF, CEP"), w, 2);
    // the state decides the authority of the notes: from the postal code, or chosen here
    cep_ = campoCadastro(g, 4, 0, QStringLiteral("cadastroCep"), QStringLiteral("CEP"), QStringLiteral("00000-000"), w);
    // Listens to textChanged so that a CEP written by the CNPJ look-up is consulted just like a
    // typed one.
    connect(cep_, &QLineEdit::textChanged, this, [this] { consultarCep(); });
    cidade_ = campoCadastro(g, 4, 1, QStringLiteral("cadastroCidade"), QStringLiteral("Cidade"),
                            QStringLiteral("Cidade da empresa"), w);
    uf_ = new EstadoSelectDropdown(QString(), {}, w);
    uf_->setObjectName(QStringLiteral("cadastroUf"));
    g->addWidget(uf_, 5, 0);
    // the look-up's answer under the CEP field itself
    avisoCep_ = rotuloCadastro(QString(), QStringLiteral("font-size:12px; color:#B45309;"), w);
    avisoCep_->setObjectName(QStringLiteral("cadastroAvisoCep"));
    avisoCep_->setVisible(false);
    // Cell (4, 0) holds the vertical box that campoCadastro made for cep_, so the notice becomes
    // its third item, right below the edit. Moving cep_ to another cell means changing these
    // coordinates as well; otherwise the notice lands elsewhere or in no layout at all.
    if (auto* caixaCep = qobject_cast<QVBoxLayout*>(g->itemAtPosition(4, 0)->layout())) caixaCep->addWidget(avisoCep_);
    form->addWidget(secao(4, QStringLiteral("Informações complementares"),
                          QStringLiteral("Informe os dados de contato e endereço da empresa."), w));
  }
  // action bar
  auto* barra = new QHBoxLayout;
  barra->addStretch();
  cancelar_ = AppButton::secondary(
      QStringLiteral("Cancelar"),
      [this] {
        if (callbacks_.onVoltar) callbacks_.onVoltar();
      },
      pagina);
  cancelar_->setObjectName(QStringLiteral("cadastroCancelar"));
  cadastrar_ = AppButton::primary(
      QStringLiteral("Cadastrar empresa →"), [this] { submeterCadastro(); }, pagina);
  cadastrar_->setObjectName(QStringLiteral("cadastroCadastrar"));
  barra->addWidget(cancelar_);
  barra->addWidget(cadastrar_);
  form->addLayout(barra);
  form->addStretch();
  corpo->addLayout(form, 1);
  // Built with the screen as its parent, then moved under pagina when its layout takes it in, so
  // it scrolls along with the form.
  sidebar_ = construirSidebar();
  corpo->addWidget(sidebar_, 0, Qt::AlignTop);
  scroll_->setWidget(pagina);
  raiz->addWidget(scroll_, 1);

  // Connected after addItems has filled the combo, so the selection made while filling does not
  // reach atualizarSidebar before the steps column exists.
  connect(segmento_, &QComboBox::currentTextChanged, this, [this] { atualizarSidebar(); });
  // Picks one of three texts: a detected segment is named together with the code, a code without a
  // detection is named alone, and with neither the note asks for the CNAE. The handler reads the
  // field and segmentoDetectado_ itself and ignores the signal's argument, which is why emitting
  // the signal by hand is enough to refresh the note.
  connect(cnaeCodigo_, &QLineEdit::textChanged, this, [this] {
    const QString cnae = cnaeCodigo_->text();
    notaSegmento_->setTextFormat(Qt::RichText);
    if (!segmentoDetectado_.isEmpty())
      notaSegmento_->setText(QStringLiteral("<b>Identificado automaticamente</b><br>Detectado: ") + segmentoDetectado_ +
                             QStringLiteral(" com base no CNAE ") + cnae +
                             QStringLiteral(". Você pode alterar o segmento se necessário."));
    else if (!cnae.isEmpty())
      notaSegmento_->setText(QStringLiteral("<b>Identificado automaticamente</b><br>Com base no CNAE ") + cnae +
                             QStringLiteral(". Você pode alterar o segmento se necessário."));
    else
      notaSegmento_->setText(QStringLiteral(
          "<b>Identificado automaticamente</b><br>Preencha o CNAE para identificação automática do segmento."));
  });
  // Nothing has changed the field yet, so the signal is emitted by hand to give the note its first
  // text.
  emit cnaeCodigo_->textChanged(QString());
  atualizarChecklist();
  atualizarSidebar();
  atualizarLimparCnpj();
}

// Runs each time the screen is shown, not just the first, so coming back to it puts the focus on
// the opening field again.
void CadastrarEmpresaScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // the form opens on its first field: what is typed at once is the company's document
  AppKeyboardNavigation::focusOpeningField(this);
}

// Compares the screen's own width, not the window's: at 980 the column sits on the right with a
// fixed 320, at 979 it goes below the form. setFixedWidth sets both the minimum and the maximum,
// so the narrow case has to release both, or the column would stay 320 wide under a form that
// fills the row.
void CadastrarEmpresaScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // side by side from 980 px; narrower, the steps column goes under the form
  const bool lado = width() >= 980;
  corpo_->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (lado) {
    sidebar_->setFixedWidth(320);
  } else {
    sidebar_->setMinimumWidth(0);
    sidebar_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// Visible only with text in the field and no look-up running. It reads buscando_, so code that
// changes that flag must do so first and call this afterwards, as buscarCnpjNaReceita does at its
// start and in its callback.
void CadastrarEmpresaScreen::atualizarLimparCnpj() { limparCnpj_->setVisible(!cnpj_->text().isEmpty() && !buscando_); }

// Wraps a finished content widget in a numbered card. The card takes the content's present parent
// as its own and then becomes the parent of the content, so conteudo must still hang on the page
// when it comes in. The number does three jobs: it is the badge, part of the object name, and the
// key in secoes_ by which rolarPara finds the card. It must therefore be unique and agree with the
// steps column and with the secao that validation reports.
QWidget* CadastrarEmpresaScreen::secao(int numero, const QString& titulo, const QString& subtitulo, QWidget* conteudo) {
  auto* card = new QFrame(conteudo->parentWidget());
  card->setObjectName(QStringLiteral("cadastroSecao%1").arg(numero));
  // The selector names this one card, for example QFrame#cadastroSecao3, so the border is not
  // inherited by frames inside it, such as the banner or the labels.
  card->setStyleSheet(QStringLiteral("QFrame#cadastroSecao%1 { background:white; border:1px solid #E2E8F0; "
                                     "border-radius:12px; }")
                          .arg(numero));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 16);
  auto* cab = new QHBoxLayout;
  auto* badge = rotuloCadastro(QString::number(numero),
                               QStringLiteral("background:#2563EB; color:white; border-radius:13px; font-weight:bold; "
                                              "qproperty-alignment:AlignCenter;"),
                               card);
  // A 26 by 26 square with a 13 px radius shows as a circle; change the size and the radius
  // together.
  badge->setFixedSize(26, 26);
  cab->addWidget(badge, 0, Qt::AlignTop);
  auto* t = new QVBoxLayout;
  t->addWidget(rotuloCadastro(titulo, QStringLiteral("font-size:15px; font-weight:bold; color:#0F172A;"), card));
  t->addWidget(rotuloCadastro(subtitulo, QStringLiteral("font-size:12px; color:#64748B;"), card));
  cab->addLayout(t, 1);
  l->addLayout(cab);
  conteudo->setParent(card);
  l->addWidget(conteudo);
  secoes_.insert(numero, card);
  return card;
}

// Appends a circle to circulos_ for each step, and atualizarSidebar takes position i to be step i
// + 1. It is meant to run once per screen, since a second run would add five more circles behind
// the first. The first four steps match the cards of the same number; the fifth has no card and
// leads to the end of the page, where the submit button is.
QWidget* CadastrarEmpresaScreen::construirSidebar() {
  auto* s = new QFrame(this);
  s->setObjectName(QStringLiteral("cadastroSidebar"));
  s->setFixedWidth(320);
  s->setStyleSheet(
      QStringLiteral("QFrame#cadastroSidebar { background:#F8FAFC; border:1px solid #E2E8F0; "
                     "border-radius:12px; }"));
  auto* l = new QVBoxLayout(s);
  const QStringList etapas = {QStringLiteral("Dados da empresa"), QStringLiteral("Segmento"),
                              QStringLiteral("Dados de acesso"), QStringLiteral("Informações complementares"),
                              QStringLiteral("Finalizar")};
  for (int i = 0; i < etapas.size(); ++i) {
    auto* b = new QPushButton(s);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    auto* bl = new QHBoxLayout(b);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* c = rotuloCadastro(QString::number(i + 1), {}, b);
    c->setFixedSize(24, 24);
    c->setAlignment(Qt::AlignCenter);
    bl->addWidget(c);
    bl->addWidget(rotuloCadastro(etapas.at(i), QStringLiteral("font-size:13px; color:#334155;"), b), 1);
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed
    // inside it. As this one has no text, the minimum height is what leaves room for the 24 px
    // circle.
    b->setMinimumHeight(30);
    circulos_.append(c);
    // The index is captured by value, so each button keeps its own step number after the loop has
    // ended.
    connect(b, &QPushButton::clicked, this, [this, i] { rolarPara(i + 1); });
    l->addWidget(b);
  }
  l->addSpacing(8);
  l->addWidget(
      rico(rotuloCadastro(QStringLiteral("<b>O que vai acontecer?</b><br>Ao cadastrar sua empresa, criaremos "
                                         "automaticamente:<br>✓ Cadastro da empresa<br>✓ Usuário administrador<br>"
                                         "✓ Permissões de acesso<br>✓ Sincronização com o servidor<br>✓ Envio de "
                                         "e-mail de boas-vindas"),
                          QStringLiteral("font-size:12px; color:#334155;"), s)));
  auto* ajuda = new QFrame(s);
  ajuda->setObjectName(QStringLiteral("cadastroSuporte"));
  ajuda->setStyleSheet(
      QStringLiteral("QFrame#cadastroSuporte { background:#EFF6FF; border:1px solid #BFDBFE; "
                     "border-radius:10px; } QLabel { border:none; }"));
  auto* al = new QVBoxLayout(ajuda);
  al->addWidget(rico(rotuloCadastro(QStringLiteral("<b>Precisa de ajuda?</b><br>Nossa equipe está à disposição para "
                                                   "ajudar no seu cadastro."),
                                    QStringLiteral("font-size:12px; color:#1E3A8A;"), ajuda)));
  auto* suporte = AppButton::secondary(
      QStringLiteral("Falar com suporte"),
      [this] {
        // the number is a setting of the installation
        QString numero;
        // A setting that can't be read is treated like one that is blank: numero stays empty and
        // the toast says that no number is configured. The help button thus still answers when the
        // settings fail.
        try {
          numero = ConfiguracaoRepository().get(QStringLiteral("suporte_whatsapp")).trimmed();
        } catch (const std::exception&) {
        }
        if (numero.isEmpty()) numero = QStringLiteral("(número não configurado)");
        AppToast::info(this,
                       QStringLiteral("Fale com nosso suporte técnico através do WhatsApp oficial: %1.").arg(numero),
                       std::nullopt, QStringLiteral("Suporte Balcora"));
      },
      ajuda);
  suporte->setObjectName(QStringLiteral("cadastroFalarSuporte"));
  al->addWidget(suporte);
  l->addWidget(ajuda);
  l->addWidget(rico(rotuloCadastro(QStringLiteral("<b>Seus dados estão seguros</b><br>Seus dados são protegidos e "
                                                  "utilizados apenas para o funcionamento do sistema."),
                                   QStringLiteral("font-size:12px; color:#334155;"), s)));
  return s;
}

// Looks for the furthest step first and returns at the first match, so the order of the tests is
// part of the result. With a login and a password typed it gives 5, even if the e-mail is still
// blank; with the e-mail alone it gives 4. It tests for text, not for valid text: the result
// colours the steps column and does not decide whether the form may be sent.
int CadastrarEmpresaScreen::etapaAtiva() const {
  if (!login_->text().isEmpty() && !senha_->text().isEmpty()) return 5;
  if (!adminEmail_->text().isEmpty()) return 4;
  if (!segmento_->currentText().isEmpty()) return 3;
  if (!razao_->text().isEmpty()) return 2;
  return 1;
}

// Colours the circles up to and including the active step. With step 4 active, i runs from 0 to 4
// and i + 1 <= 4 holds for the first four, so circle 5 stays grey.
void CadastrarEmpresaScreen::atualizarSidebar() {
  const int ativa = etapaAtiva();
  for (int i = 0; i < circulos_.size(); ++i) {
    circulos_[i]->setStyleSheet(
        i + 1 <= ativa ? QStringLiteral("background:#2563EB; color:white; border-radius:12px; font-weight:bold;")
                       : QStringLiteral("background:#E2E8F0; color:#64748B; border-radius:12px;"));
  }
}

// Shows the state of the password while it is typed and blocks nothing; submeterCadastro asks
// CadastroEmpresa::validar and does not look at these marks. "abc12" passes letters and digits but
// has 5 characters, so the length stays open; "abc123" meets both. Two empty passwords are equal
// but not marked as such, or the list would open with a tick. Letters are A to Z without accents:
// "é1" alone does not meet the second line.
void CadastrarEmpresaScreen::atualizarChecklist() {
  const QString s = senha_->text();
  static const QRegularExpression letra(QStringLiteral("[A-Za-z]"));
  static const QRegularExpression digito(QStringLiteral("[0-9]"));
  auto marcar = [](QLabel* l, bool ok, const QString& t) {
    l->setText((ok ? QStringLiteral("✓ ") : QStringLiteral("○ ")) + t);
    l->setStyleSheet(ok ? QStringLiteral("font-size:12px; color:#16A34A;")
                        : QStringLiteral("font-size:12px; color:#64748B;"));
  };
  marcar(reqTamanho_, s.size() >= 6, QStringLiteral("Mínimo de 6 caracteres"));
  marcar(reqLetras_, s.contains(letra) && s.contains(digito), QStringLiteral("Use letras e números"));
  marcar(reqIguais_, !s.isEmpty() && s == confirmacao_->text(), QStringLiteral("As senhas devem ser iguais"));
}

// A field stays enabled if one of three things holds: editing is on, the last look-up did not
// write it, or it has the focus. Disabling a focused field would take the focus away in
// mid-typing. With razao_ filled by the answer and fantasia_ typed by hand, switching editing off
// locks razao_ alone. The result rests on preenchidos_, so that list must be complete before this
// is called.
void CadastrarEmpresaScreen::setEditavel(bool editavel) {
  editavel_ = editavel;
  // what the look-up wrote is locked; a field the user typed in (or stands in) never is
  for (QLineEdit* e : {razao_, fantasia_, abertura_, natureza_, cnaeCodigo_, cnaeDescricao_})
    e->setEnabled(editavel || !preenchidos_.contains(e) || e->hasFocus());
}

// Takes section numbers from 1. From 5 on it goes to the bottom of the page, as no card has that
// number; a number that is not in secoes_ yields a null pointer and the page stays where it is.
// The 16 leaves a little space above or below the card.
void CadastrarEmpresaScreen::rolarPara(int secao) {
  if (secao >= 5) {
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
    return;
  }
  if (QWidget* w = secoes_.value(secao)) scroll_->ensureWidgetVisible(w, 0, 16);
}

// Reached from the button and from Enter in the CNPJ field. Bad input is answered at once with a
// popup and sends nothing; a failed consultation is reported in the notice inside the card. The
// normalised number is captured by value, so the request keeps the CNPJ it began with even if the
// field changes meanwhile.
void CadastrarEmpresaScreen::buscarCnpjNaReceita() {
  const QString d = DocumentNormalizer::normalizeCnpj(cnpj_->text());
  if (!ReceitaWsService::erroCnpjConsulta(cnpj_->text()).isEmpty()) {
    // Tells the two messages apart: 14 characters that still fail the check make an invalid CNPJ
    // and show the reason from MaskUtils, while 13 make an incomplete one. Characters are counted
    // without the mask.
    const bool completo = DocumentNormalizer::documentCharacters(cnpj_->text()).size() == 14;
    LoginPopup::mostrar(this, LoginPopup::Tipo::aviso,
                        completo ? QStringLiteral("CNPJ Inválido") : QStringLiteral("CNPJ Incompleto"),
                        completo ? MaskUtils::erroCpfCnpj(cnpj_->text(), QStringLiteral("CNPJ"))
                                 : QStringLiteral("Por favor, digite um CNPJ válido com 14 dígitos numéricos."));
    return;
  }
  // Set before atualizarLimparCnpj runs below, since that method hides the clear button on account
  // of this flag.
  buscando_ = true;
  buscar_->setLoading(true);
  avisoCnpj_->setVisible(false);
  atualizarLimparCnpj();
  runInBackground<ReceitaWsEmpresa>(
      this, [d] { return ReceitaWsService::instance().consultarCnpj(d); },
      [this](ReceitaWsEmpresa e, std::exception_ptr erro) {
        // The waiting state is undone before the error is examined, so a failed look-up leaves the
        // button ready for another try.
        buscando_ = false;
        buscar_->setLoading(false);
        atualizarLimparCnpj();
        // Leaving here keeps the fields, the lock and the banner as they were, so the user can go
        // on by hand.
        if (erro) {
          avisoCnpj_->setText(QStringLiteral("Não foi possível consultar os dados da Receita Federal: ") +
                              describeException(erro) + QStringLiteral(" Você pode preencher os campos manualmente."));
          avisoCnpj_->setVisible(true);
          return;
        }
        preencher(e);
      });
}

// The using-declaration brings the two-argument helper into this block, where the member function
// of the same name would otherwise hide it. Fields written through por are remembered and locked
// at the end; those written through the plain helper stay editable. An address line typed by the
// user ends the method early, so anything that must happen for each answer belongs before that
// return.
void CadastrarEmpresaScreen::preencher(const ReceitaWsEmpresa& e) {
  // what the user typed meanwhile (or before) stays: the answer fills only untouched fields
  using AppPreenchimentoConsulta::preencher;
  // Each answer starts the list afresh, so a field written by an earlier look-up but not by this
  // one does not stay locked.
  preenchidos_.clear();
  auto por = [this](QLineEdit* campo, const QString& valor) {
    // The helper's result tells whether it wrote the value. Just those fields enter the list,
    // which keeps what the user typed out of the lock.
    if (preencher(campo, valor)) preenchidos_ << campo;
  };
  banner_->show();
  por(razao_, e.razaoSocial);
  // Without a trade name the registered name is used in its place, as the form marks both as
  // required.
  por(fantasia_, e.nomeFantasia.isEmpty() ? e.razaoSocial : e.nomeFantasia);
  situacao_->setText(QStringLiteral("Situação cadastral: ") +
                     (e.situacao.isNull() ? QStringLiteral("ATIVA") : e.situacao));
  situacao_->setVisible(true);
  por(abertura_, e.dataAbertura);
  por(natureza_, e.naturezaJuridica);
  // Must be stored before cnaeCodigo_ changes or its signal is emitted, because the note's handler
  // reads this member.
  segmentoDetectado_ = e.identificarSegmento();
  // A segment that is not in the list leaves the combo as it is, though the note still names what
  // was detected.
  if (segmentos().contains(segmentoDetectado_)) segmento_->setCurrentText(segmentoDetectado_);
  // Only a null description falls back to e.cnae; one that is empty but not null is passed on as
  // empty.
  por(cnaeDescricao_, !e.cnaeDescricao.isNull() ? e.cnaeDescricao : e.cnae);
  por(cnaeCodigo_, e.cnaeCodigo);
  // Emitted by hand because the code may be unchanged, for instance if the user had typed it, and
  // then setText would give no signal while the detected segment is new.
  emit cnaeCodigo_->textChanged(cnaeCodigo_->text());
  // Comes after the last call to por: the lock is worked out from preenchidos_, and a field added
  // to the list later would stay open.
  setEditavel(false);
  secundarias_->setVisible(!e.atividadesSecundarias.isEmpty());
  secundarias_->setTextFormat(Qt::RichText);
  QStringList atividades;
  // The activities go into a rich text label, so each one is escaped before the <br> tags join
  // them; a "<" in a description then shows as a character instead of starting a tag.
  for (const QString& a : e.atividadesSecundarias) atividades << a.toHtmlEscaped();  // the lookup's text
  secundarias_->setText(QStringLiteral("<b>Atividades secundárias</b><br>") + atividades.join(QStringLiteral("<br>")));
  if (!e.telefone.isEmpty()) preencher(telefone_, MaskUtils::formatarTelefone(e.telefone));
  preencher(emailComercial_, e.email);
  // The company's e-mail is also offered as the administrator's. Writing it fires textChanged, so
  // the steps column moves on without a further call.
  preencher(adminEmail_, e.email);
  const bool enderecoLivre = AppPreenchimentoConsulta::livre(endereco_);
  // Fires consultarCep if the text changes. Its answer comes later through a callback and follows
  // the same rule for the state and the city as the lines below.
  preencher(cep_, e.cep);
  preencher(cidade_, e.cidade);
  // The state is replaced only if none is shown or the one shown came from a look-up. If a look-up
  // set SP and the user then chose RJ, a later answer of MG finds RJ different from the remembered
  // SP and leaves it. What is remembered is the value the control shows after setSigla, so that
  // the next comparison is between like and like.
  if (uf_->siglaMostrada().isEmpty() || uf_->siglaMostrada() == ufDaConsulta_) {
    uf_->setSigla(e.uf);
    ufDaConsulta_ = uf_->siglaMostrada();
  }
  if (!enderecoLivre) return;  // the line the user typed is his address
  // Street, number, complement and district have no fields of their own; they wait in these
  // members until executarCadastro sends them next to the single address line.
  logradouro_ = e.logradouro;
  numero_ = e.numero;
  complemento_ = e.complemento;
  bairro_ = e.bairro;
  // Empty parts are left out before joining, so no stray commas appear. "Rua A", "10", "Centro",
  // "Campinas" and "SP" without a CEP give "Rua A, nº 10, Centro, Campinas - SP"; without the
  // number it is "Rua A, Centro, Campinas - SP". The state depends on the city and does not appear
  // alone.
  QStringList partes;
  if (!e.logradouro.isEmpty()) partes << e.logradouro;
  if (!e.numero.isEmpty()) partes << QStringLiteral("nº ") + e.numero;
  if (!e.bairro.isEmpty()) partes << e.bairro;
  if (!e.cidade.isEmpty()) partes << e.cidade + QStringLiteral(" - ") + e.uf;
  if (!e.cep.isEmpty()) partes << QStringLiteral("CEP ") + e.cep;
  preencher(endereco_, partes.join(QStringLiteral(", ")));
}

// Runs at each change of the field but asks the service only once 8 digits are there. The answer
// serves two ends: it fills the state and the city under the same rules as the CNPJ look-up, and
// it keeps city, state and municipality code so that executarCadastro can check whether the code
// still fits what the form says.
void CadastrarEmpresaScreen::consultarCep() {
  const QString digitos = DocumentNormalizer::normalizeDigits(cep_->text());
  if (digitos.size() != 8) {
    avisoCep_->setVisible(false);
    return;
  }
  // Compares digits, so adding or removing the hyphen does not repeat the request.
  if (digitos == cepConsultado_) return;
  cepConsultado_ = digitos;
  // Emptied before the question goes out, so that if the new CEP fails or is unknown, the
  // municipality code of the previous one can't be sent with the form.
  cepCidade_.clear();
  cepUf_.clear();
  cepIbge_.clear();
  // The address and the time limit are read before the worker starts and captured by value, so the
  // worker is handed fixed values for the whole request.
  const QString base = CepService::baseUrl();
  const int timeout = CepService::timeoutSegundos();
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos, timeout] { return CepService::consultar(base, digitos, timeout); },
      [this, digitos](std::optional<CepEndereco> r, std::exception_ptr erro) {
        // a later CEP was typed meanwhile: its own answer decides
        if (DocumentNormalizer::normalizeDigits(cep_->text()) != digitos) return;
        static const QString oQueFazer = QStringLiteral("informe a cidade e escolha o estado (UF)");
        if (erro) {
          cepConsultado_.clear();  // asked again once the service can be reached
          avisoCep_->setText(CepService::textoSemEndereco(erro, oQueFazer));
          avisoCep_->setVisible(true);
          return;
        }
        // A missing answer and an answer without a state both end up as an empty uf. The test that
        // follows has to turn that away, because the lines after it use r without checking it
        // again. A state without an IBGE code is treated the same way, as no address found.
        const QString uf = r ? r->uf.value_or(QString()).trimmed().toUpper() : QString();
        if (EmpresaModel::codigoUfIbgeDe(uf).isEmpty()) {
          avisoCep_->setText(CepService::textoSemEndereco(nullptr, oQueFazer));
          avisoCep_->setVisible(true);
          return;
        }
        avisoCep_->setVisible(false);
        cepUf_ = uf;
        // City, state and code are stored together even if the fields below keep the user's own
        // values; the comparison at submission then decides whether the code applies.
        cepCidade_ = r->localidade.value_or(QString()).trimmed();
        cepIbge_ = DocumentNormalizer::normalizeIbge(r->ibge.value_or(QString()));
        if (uf_->siglaMostrada().isEmpty() || uf_->siglaMostrada() == ufDaConsulta_) {
          uf_->setSigla(uf);
          ufDaConsulta_ = uf_->siglaMostrada();
        }
        AppPreenchimentoConsulta::preencher(cidade_, cepCidade_);
      });
}

// Guards the submission twice: the flag stops submeterCadastro from starting again, and the
// disabled buttons show it. Each call with true needs one with false, which the callback of
// executarCadastro makes before it looks at the result.
void CadastrarEmpresaScreen::setSubmetendo(bool s) {
  submetendo_ = s;
  cadastrar_->setLoading(s);
  cadastrar_->setEnabled(!s);
  cancelar_->setEnabled(!s);
}

// Translates the field named by a failed validation into its widget, which submeterCadastro hands
// to the popup. It returns QWidget because the state is a dropdown and not a line edit. There is
// no default branch, so a compiler with switch warnings points out a new enumerator; without a
// case of its own it would yield null.
QWidget* CadastrarEmpresaScreen::campoDe(CadastroEmpresa::CampoDoCadastro campo) const {
  using C = CadastroEmpresa::CampoDoCadastro;
  switch (campo) {
    case C::cnpj:
      return cnpj_;
    case C::razaoSocial:
      return razao_;
    case C::adminNome:
      return adminNome_;
    case C::adminEmail:
      return adminEmail_;
    case C::login:
      return login_;
    case C::senha:
      return senha_;
    case C::confirmacao:
      return confirmacao_;
    case C::uf:
      return uf_;
  }
  return nullptr;
}

// Decides whether the registration may start and with which consent, then leaves the work to
// executarCadastro. Up to that point nothing has been sent or saved, so giving up at one of the
// questions leaves the form as it was. The form collected here is for validation; executarCadastro
// reads the fields again and adds the complementary ones.
void CadastrarEmpresaScreen::submeterCadastro() {
  if (submetendo_) return;
  CadastroEmpresa::Formulario f;
  f.cnpj = cnpj_->text();
  f.razaoSocial = razao_->text();
  f.nomeFantasia = fantasia_->text();
  f.segmento = segmento_->currentText();
  f.cnaeCodigo = cnaeCodigo_->text();
  f.cnaeDescricao = cnaeDescricao_->text();
  f.adminNome = adminNome_->text();
  f.adminEmail = adminEmail_->text();
  f.login = login_->text();
  f.senha = senha_->text();
  f.confirmacao = confirmacao_->text();
  f.uf = uf_->siglaMostrada();
  // The page scrolls to the card first, so the field in question is in view behind the popup.
  if (const auto falha = CadastroEmpresa::validar(f)) {
    rolarPara(falha->secao);
    LoginPopup::mostrar(this, LoginPopup::Tipo::aviso, falha->titulo, falha->texto, campoDe(falha->campo));
    return;
  }
  // over a registered company its administrator releases the wipe, and with it the unsent changes
  QPointer<CadastrarEmpresaScreen> self(this);
  // A true result means the request has taken over and goes on in its callback, so this method
  // must stop, or the registration could start twice. The callback holds a QPointer because the
  // screen may be gone by the time it runs, and no credentials means no release. The release also
  // covers discarding, hence the true, and the question below is not asked.
  if (pedirAdministradorDaTroca(this, [self](std::optional<LiberacaoDoAdministrador::Credenciais> admin) {
        if (self && admin) self->executarCadastro(true, admin);
      }))
    return;
  // unsent changes of a real company would be wiped: ask before anything is registered
  qint64 pendentes = 0;
  // If the count fails, a warning is logged and the registration goes on with zero pending. The
  // discard flag then stays false, so the local step is not told that the user agreed to lose
  // anything.
  try {
    pendentes = CadastroEmpresa::alteracoesNaoEnviadasDeEmpresaReal();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[CADASTRO_EMPRESA] Aviso ao contar alterações não enviadas: ") +
              QString::fromUtf8(e.what()));
  }
  if (pendentes > 0) {
    // Confirming is what passes true for the discard; declining does nothing more and leaves the
    // form open.
    AppConfirmDialog::show(
        this, QStringLiteral("Alterações não enviadas"), CadastroEmpresa::mensagemAlteracoesNaoEnviadas(pendentes),
        QStringLiteral("Descartar e continuar"),
        [this](bool ok) {
          if (ok) executarCadastro(true);
        },
        {}, true);
    return;
  }
  executarCadastro(false);
}

// Copies the form, then does two steps on a worker: register with the central server, then save
// locally. The local step needs the server's result and runs only after success.
// descartarNaoEnviados carries the user's consent to lose unsent changes, and admin the release of
// the registered company's administrator, empty if none was asked for.
void CadastrarEmpresaScreen::executarCadastro(bool descartarNaoEnviados,
                                              const std::optional<LiberacaoDoAdministrador::Credenciais>& admin) {
  CadastroEmpresa::Formulario f;
  f.cnpj = cnpj_->text();
  f.razaoSocial = razao_->text();
  f.nomeFantasia = fantasia_->text();
  f.segmento = segmento_->currentText();
  f.cnaeCodigo = cnaeCodigo_->text();
  f.cnaeDescricao = cnaeDescricao_->text();
  f.adminNome = adminNome_->text();
  f.adminEmail = adminEmail_->text();
  f.login = login_->text();
  f.senha = senha_->text();
  f.confirmacao = confirmacao_->text();
  f.inscricaoEstadual = ie_->text();
  f.ieIsento = isento_->isChecked();
  f.inscricaoMunicipal = im_->text();
  f.telefone = telefone_->text();
  f.emailComercial = emailComercial_->text();
  f.endereco = endereco_->text();
  f.cep = cep_->text();
  f.cidade = cidade_->text();
  // Read before the comparison below, which uses it. If the CEP gave Campinas in SP, "campinas "
  // with a trailing space still matches, as case and outer spaces are ignored, and the
  // municipality code goes along. Another city, or the same one in a different state, leaves the
  // code out.
  f.uf = uf_->siglaMostrada();
  // the look-up's municipality code only for the city and state it gave
  if (EmpresaModel::codigoUfIbgeDe(f.uf) == EmpresaModel::codigoUfIbgeDe(cepUf_) &&
      f.cidade.trimmed().compare(cepCidade_, Qt::CaseInsensitive) == 0)
    f.codigoMunicipioIbge = cepIbge_;
  // These come from the CNPJ look-up through preencher, not from the address line; without a
  // look-up they are empty.
  f.logradouro = logradouro_;
  f.numero = numero_;
  f.complemento = complemento_;
  f.bairro = bairro_;
  setSubmetendo(true);
  // Keeps two kinds of failure apart: registro says whether the server accepted the company,
  // erroLocal what went wrong afterwards on this machine. The callback words them differently.
  struct Saida {
    CompanyRegistrationResult registro;
    QString erroLocal;
  };
  // A copy of the shared pointer goes into the worker, so the synchronisation object lives until
  // the work ends even if the screen is destroyed before.
  auto sync = sync_;
  runInBackground<Saida>(
      this,
      [f, sync, descartarNaoEnviados, admin] {
        Saida s;
        // the registered company's administrator before the central server hears of the new one
        try {
          TrocaDeEmpresa::exigirAdministrador(admin);
        } catch (const AppException& e) {
          // The refusal is reported as an unsuccessful registration, so the user gets the same
          // kind of message as when the server says no, and neither the server nor the local data
          // has been touched.
          s.registro.sucesso = false;
          s.registro.mensagem = e.mensagem();
          return s;
        }
        s.registro = CompanyRegistrationService::instance().cadastrarEmpresaComAdmin(CadastroEmpresa::pedido(f));
        // A refusal by the server ends the work here, before local data is changed.
        if (!s.registro.sucesso) return s;
        try {
          // Serves as the synchronisation when the screen was given none, since the call takes a
          // reference and can't receive null. It lives until the end of the try block, which
          // covers the call.
          SincronizacaoIndisponivel semMotor;
          CadastroEmpresa::aplicarCadastroLocal(f, s.registro, descartarNaoEnviados,
                                                sync ? *sync : static_cast<SincronizacaoPrimeiroAcesso&>(semMotor),
                                                admin);
        } catch (const AppException& e) {
          // From here on the server has already accepted the company, so the error goes into
          // erroLocal and registro keeps its success.
          s.erroLocal = e.mensagem();
        } catch (const std::exception& e) {
          s.erroLocal = QString::fromUtf8(e.what());
        }
        return s;
      },
      [this, f](Saida s, std::exception_ptr erro) {
        setSubmetendo(false);
        // An exception that escaped the worker means s carries no real registration result. It is
        // therefore turned into a local error, and the test for a refusal below is skipped in that
        // case, as it would show an empty server message.
        if (erro) s.erroLocal = describeException(erro);
        if (!erro && !s.registro.sucesso) {
          LoginPopup::mostrar(this, LoginPopup::Tipo::erro, QStringLiteral("Não foi possível cadastrar"),
                              s.registro.mensagem);
          return;
        }
        if (!s.erroLocal.isEmpty()) {
          LoginPopup::mostrar(this, LoginPopup::Tipo::erro, QStringLiteral("Erro no Cadastro"),
                              QStringLiteral("Ocorreu um erro ao salvar o cadastro: ") + s.erroLocal);
          return;
        }
        // Uses the copy the worker was given, so the address shown is the one that was submitted.
        exibirModalSucesso(f.adminEmail.trimmed().toLower());
      });
}

// Opens with show(), not exec(), so this method returns at once and the rest happens in the
// button's handler. The dialog is modal, which keeps the form behind it from being edited while
// the login is still to be read from it.
void CadastrarEmpresaScreen::exibirModalSucesso(const QString& email) {
  auto* d = new QDialog(this);
  d->setObjectName(QStringLiteral("cadastroSucesso"));
  d->setModal(true);
  // wrapped labels alone would size it to a narrow column
  d->setMinimumWidth(420);
  d->setMaximumWidth(460);
  d->setWindowTitle(QStringLiteral("Empresa cadastrada"));
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(28, 24, 28, 24);
  l->addWidget(rotuloCadastro(QStringLiteral("✔"),
                              QStringLiteral("font-size:48px; color:#16A34A; "
                                             "qproperty-alignment:AlignCenter;"),
                              d));
  l->addWidget(rotuloCadastro(QStringLiteral("Empresa cadastrada com sucesso!"),
                              QStringLiteral("font-size:18px; font-weight:bold; qproperty-alignment:AlignCenter;"), d));
  l->addWidget(rotuloCadastro(QStringLiteral("Seu acesso administrativo já está pronto para uso."),
                              QStringLiteral("font-size:13px; color:#475569; qproperty-alignment:AlignCenter;"), d));
  // The address is typed text inside a rich text label, so it is escaped before the tags are put
  // around it.
  l->addWidget(
      rico(rotuloCadastro(QStringLiteral("Enviamos uma mensagem de boas-vindas para:<br><b>") + email.toHtmlEscaped() +
                              QStringLiteral("</b>"),
                          QStringLiteral("font-size:13px; background:#F1F5F9; border-radius:8px; padding:10px;"), d)));
  auto* comecar = AppButton::primary(
      QStringLiteral("Começar a usar"),
      [this, d] {
        d->accept();
        // deleteLater and not delete, because the button whose handler is running is a child of
        // this dialog; it must survive until control is back in the event loop.
        d->deleteLater();
        // The login is passed on before the end of the registration is announced, so whoever
        // reacts to the second callback already has the name. Both calls are skipped if the
        // callback is empty.
        if (callbacks_.onLoginCriado) callbacks_.onLoginCriado(login_->text().trimmed());
        if (callbacks_.onCadastroConcluido) callbacks_.onCadastroConcluido();
      },
      d);
  comecar->setObjectName(QStringLiteral("cadastroComecar"));
  l->addWidget(comecar);
  d->show();
}
