/*
 * Builds the guide as a tree of widgets that is thrown away and rebuilt whenever the step changes,
 * with passo_ and mercadoPago_ as the state that decides what is drawn. irPara sets the step and
 * calls redesenhar, which replaces corpo_ with a new header, stepper, scrolled page and footer.
 * The page comes from conteudo, which lays out one entry of the text table returned by passos and
 * adds the link list and the notes. Handlers that change the step are queued, because the redraw
 * discards the widget that was clicked. Addresses are opened through
 * PaymentProviderLinks::abrirUrlOuCopiar.
 */
#include "screens/configuracoes/pagamentos/payment_provider_help_dialog.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

#include "core/constants/app_colors.h"
#include "core/widgets/payment_provider_links.h"
#include "widgets/brand/brand_logo.h"
#include "widgets/button/app_button.h"

namespace {

// Wrapping is on by default, so long texts grow downwards; callers pass false for short pieces
// such as numbers, arrows and addresses that must stay on one line.
QLabel* ppRotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra = true) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(quebra);
  return l;
}

// The object name is both the widget's name and the style selector, so the two have to stay equal
// for the colours to apply.
QFrame* ppCaixa(const char* nome, const QString& fundo, const QString& borda, QWidget* pai) {
  auto* f = new QFrame(pai);
  f->setObjectName(QLatin1String(nome));
  // Selecting by name keeps the border on this box alone. QLabel derives from QFrame, so a plain
  // QFrame rule would also draw a border around the labels inside. The three values go through one
  // arg call, which fills the places in a single pass.
  f->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:8px;}")
                       .arg(QLatin1String(nome), fundo, borda));
  return f;
}

// One stepper item: the numbered circle, the lines to its neighbours and its label.
class PpPassoStepper : public QWidget {
 public:
  // passo is the item's own number and atual the step being shown; both are fixed for the item's
  // lifetime, since a step change creates new items. The tooltip carries the full label because
  // paintEvent may shorten it.
  PpPassoStepper(int passo, int atual, const QString& rotulo, std::function<void()> aoTocar, QWidget* pai)
      : QWidget(pai), passo_(passo), atual_(atual), rotulo_(rotulo), aoTocar_(std::move(aoTocar)) {
    setObjectName(QStringLiteral("guiaStepper_%1").arg(passo));
    setCursor(Qt::PointingHandCursor);
    // 58 pixels hold what paintEvent draws: the circle ends at y = 29 (16 + 13), and the label
    // starts at 35 and is 18 high, ending at 53.
    setMinimumHeight(58);
    setToolTip(rotulo);
  }
  bool concluido() const { return passo_ < atual_; }

 protected:
  // Reacts on the press, not on the release. An empty callback makes the item inert.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && aoTocar_) aoTocar_();
  }
  // Three states follow from comparing passo_ with atual_: smaller is done (accent circle with a
  // tick), equal is current (accent circle with the number, bold dark label), larger is pending
  // (grey circle and number).
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor acento = AppColors::primary();
    const QColor cinza(0xE2, 0xE8, 0xF0);
    const int cx = width() / 2, cy = 16, r = 13;
    // Each item paints only its half of the line to a neighbour, and the two halves must agree on
    // colour. With atual_ = 2, item 1 paints its right half in the accent (1 < 2) and item 2 its
    // left half too (2 <= 2), while item 2's right half and item 3's left half are grey. The first
    // item has no left half.
    if (passo_ > 1) p.fillRect(QRect(0, cy - 1, cx - r, 3), passo_ <= atual_ ? acento : cinza);
    // The half starts at the circle's edge and runs to the widget's border: at a width of 160, cx
    // is 80, so it covers 67 pixels from x = 93. Step 4 is the last and has none.
    if (passo_ < 4) p.fillRect(QRect(cx + r, cy - 1, width() - cx - r, 3), passo_ < atual_ ? acento : cinza);
    const QRectF circulo(cx - r, cy - r, 2 * r, 2 * r);
    if (passo_ <= atual_) {
      p.setPen(Qt::NoPen);
      p.setBrush(acento);
    } else {
      p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1.5));
      p.setBrush(QColor(0xF1, 0xF5, 0xF9));
    }
    p.drawEllipse(circulo);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(passo_ <= atual_ ? Qt::white : QColor(0x94, 0xA3, 0xB8));
    p.drawText(circulo, Qt::AlignCenter, passo_ < atual_ ? QStringLiteral("✓") : QString::number(passo_));
    // A second font is derived from the widget's own, so the bold 12-pixel setting for the number
    // does not leak into the label.
    QFont fr = font();
    fr.setPixelSize(11);
    fr.setBold(passo_ == atual_);
    p.setFont(fr);
    p.setPen(passo_ == atual_ ? QColor(0x0F, 0x17, 0x2A) : QColor(0x94, 0xA3, 0xB8));
    const QRect linha(2, cy + r + 6, width() - 4, 18);
    // The text is measured with the same font it is drawn in; otherwise the ellipsis would be
    // placed for the wrong width.
    p.drawText(linha, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(fr).elidedText(rotulo_, Qt::ElideRight, linha.width()));
  }

 private:
  int passo_;
  int atual_;
  QString rotulo_;
  std::function<void()> aoTocar_;
};

// A useful link: the whole entry takes the click.
class PpLinkUtil : public QFrame {
 public:
  PpLinkUtil(std::function<void()> aoTocar, QWidget* pai) : QFrame(pai), aoTocar_(std::move(aoTocar)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts on release, and only while the pointer is still inside, so a press can be cancelled by
  // dragging off the entry before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && aoTocar_) aoTocar_();
  }

 private:
  std::function<void()> aoTocar_;
};

// Holds a step number to the four pages that exist: 0 becomes 1, 5 becomes 4, and 3 stays 3. The
// lookups by passo_ - 1 rely on this range.
int ppLimitar(int passo) { return qBound(1, passo, 4); }

}  // namespace

// Returns the pages in step order, so step n sits at index n - 1. The entries are filled by
// position and must follow the field order of Passo: after the item list come the information box,
// button text, button address, tip, security warning and success message. An empty {} leaves an
// optional unset, and conteudo then skips that block.
QList<PaymentProviderHelpDialog::Passo> PaymentProviderHelpDialog::passos(bool mercadoPago) {
  namespace L = PaymentProviderLinks;
  if (mercadoPago) {
    // Sets a tip but no information box, so the page shows its button and address first and the
    // tip below them.
    Passo p1{QStringLiteral("PASSO 1 DE 4"),
             QStringLiteral("Acesse o Mercado Pago Developers"),
             QStringLiteral("Para obter suas credenciais de integração, você precisa acessar o portal oficial de "
                            "desenvolvedores do Mercado Pago."),
             {QStringLiteral("Entre no site oficial do Mercado Pago Developers."),
              QStringLiteral("Faça login com a mesma conta que será utilizada para receber os pagamentos deste "
                             "estabelecimento.")},
             {},
             QStringLiteral("Acessar Mercado Pago Developers ↗"),
             L::kMercadoPagoDevelopers,
             QStringLiteral("Use a mesma conta que será utilizada no recebimento dos pagamentos da sua loja."),
             {},
             {}};
    Passo p2{QStringLiteral("PASSO 2 DE 4"),
             QStringLiteral("Abra suas integrações"),
             QStringLiteral("Dentro do portal de desenvolvedores, localize ou crie a aplicação que representará o seu "
                            "PDV Balcora."),
             {QStringLiteral("No menu superior ou lateral do portal, clique em \"Suas integrações\"."),
              QStringLiteral("Selecione a aplicação correspondente ao seu PDV."),
              QStringLiteral("Se ainda não tiver uma aplicação criada, clique em \"Criar aplicação\", escolha a opção "
                             "de pagamentos presenciais/comerciais e informe o nome (ex.: \"Balcora PDV\").")},
             {},
             QStringLiteral("Abrir Suas Integrações ↗"),
             L::kMercadoPagoPainel,
             QStringLiteral("Ao criar a aplicação, selecione que o modelo de integração é para PDV / Point."),
             {},
             {}};
    // Uses the security warning in place of the tip, since this is the page on which the private
    // token is copied.
    Passo p3{QStringLiteral("PASSO 3 DE 4"),
             QStringLiteral("Copie o Access Token de Produção"),
             QStringLiteral("O Access Token é a chave que autoriza o Balcora a enviar as cobranças diretamente para as "
                            "suas maquininhas Point."),
             {QStringLiteral("No menu interno da sua aplicação, clique na aba \"Credenciais de produção\"."),
              QStringLiteral("Localize a linha chamada \"Access token\" (o código inicia com \"APP_USR-\")."),
              QStringLiteral("Clique no botão de copiar ao lado do código.")},
             {},
             QStringLiteral("Ver Documentação de Credenciais ↗"),
             L::kMercadoPagoCredenciais,
             {},
             QStringLiteral("Esta é uma credencial privada da sua integração. Nunca compartilhe esse código com outras "
                            "pessoas."),
             {}};
    // The last page has neither button text nor address, so conteudo draws no link, and no mockup
    // either, as that is nested under the link. The success message is the only block it sets.
    Passo p4{
        QStringLiteral("PASSO 4 DE 4"),
        QStringLiteral("Cole no Balcora e teste a conexão"),
        QStringLiteral("Com o Access Token copiado, volte ao formulário para finalizar a configuração."),
        {QStringLiteral("Cole o código copiado no campo \"Access Token (Mercado Pago)\"."),
         QStringLiteral("Clique em \"Testar conexão\" abaixo do formulário para verificar se a conta foi validada."),
         QStringLiteral("O Balcora identificará o nome da sua conta automaticamente."),
         QStringLiteral("Clique em \"Salvar alterações\".")},
        {},
        {},
        {},
        {},
        {},
        QStringLiteral("Após salvar, você poderá acessar a aba \"Maquininhas\" para sincronizar seus terminais "
                       "Point vinculados.")};
    return {p1, p2, p3, p4};
  }
  // Reached only when mercadoPago is false, as the branch above returns. This is the one page that
  // fills the information box, which conteudo places between the items and the button.
  Passo s1{
      QStringLiteral("PASSO 1 DE 4"),
      QStringLiteral("Solicite a ativação da integração"),
      QStringLiteral("A integração da maquininha com o Balcora é feita através do Stone Connect 2.0, disponível no "
                     "Partner Hub da Stone."),
      {QStringLiteral("Entre em contato com a Stone ou com o seu consultor comercial."),
       QStringLiteral("Solicite a ativação da integração para o seu estabelecimento."),
       QStringLiteral("Após a aprovação, você receberá acesso ao Partner Hub e os dados necessários (Account, Secret "
                      "Key e Stonecode).")},
      QStringLiteral("Essas credenciais são fornecidas pela Stone após o processo de ativação da integração."),
      QStringLiteral("Acessar Stone Connect ↗"),
      L::kStoneConnect,
      {},
      {},
      {}};
  // Has the same target address as step 1; only the button text differs.
  Passo s2{
      QStringLiteral("PASSO 2 DE 4"),
      QStringLiteral("Acesse o Partner Hub"),
      QStringLiteral("Após a aprovação da integração, você terá acesso ao portal Partner Hub da Stone para gerenciar "
                     "suas credenciais."),
      {QStringLiteral("Acesse o portal do Partner Hub com suas credenciais Stone."),
       QStringLiteral("Localize sua afiliação e verifique se o produto Connect 2.0 está ativo para o seu CNPJ."),
       QStringLiteral("Confirme o vínculo da integração com o Balcora.")},
      {},
      QStringLiteral("Acessar Partner Hub Stone ↗"),
      L::kStoneConnect,
      {},
      {},
      {}};
  // Here the items describe the three values to collect instead of actions to carry out, yet
  // conteudo numbers them 1 to 3 like any other list.
  Passo s3{
      QStringLiteral("PASSO 3 DE 4"),
      QStringLiteral("Obtenha os dados necessários"),
      QStringLiteral("Localize os 3 dados solicitados pelo Balcora no Partner Hub ou fornecidos pela Stone:"),
      {QStringLiteral("Account (Stone): Identificador numérico da sua conta na Stone, fornecido no credenciamento."),
       QStringLiteral("Secret Key (Stone): Chave secreta de autorização da integração, fornecida pela Stone."),
       QStringLiteral("Stonecode: Código de afiliação do seu estabelecimento na Stone (encontrado também no visor da "
                      "maquininha).")},
      {},
      QStringLiteral("Acessar Central de Ajuda Stone ↗"),
      L::kStoneAjuda,
      {},
      QStringLiteral("A Secret Key é uma credencial privada. Nunca compartilhe esse código com outras pessoas."),
      {}};
  Passo s4{
      QStringLiteral("PASSO 4 DE 4"),
      QStringLiteral("Configurar no Balcora"),
      QStringLiteral("Preencha as credenciais no formulário e faça a validação da sua afiliação."),
      {QStringLiteral("Informe o Account, a Secret Key e o Stonecode nos campos correspondentes."),
       QStringLiteral("Clique no botão \"Testar conexão\" para validar a resposta do servidor da Stone."),
       QStringLiteral("Clique em \"Salvar alterações\".")},
      {},
      {},
      {},
      {},
      {},
      QStringLiteral("Com a conexão confirmada, acesse \"Pagamentos → Maquininhas\" e clique em \"Sincronizar\" para "
                     "listar seus terminais.")};
  return {s1, s2, s3, s4};
}

// The dialog is created on the heap and deletes itself on close, so a caller that keeps the
// returned pointer must not use it after that; a QPointer is the fitting holder.
PaymentProviderHelpDialog* PaymentProviderHelpDialog::show(QWidget* contexto, int passoInicial,
                                                           PaymentProviderType provedor) {
  auto* d = new PaymentProviderHelpDialog(contexto, passoInicial, provedor);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

PaymentProviderHelpDialog::~PaymentProviderHelpDialog() = default;

// The parent is the top-level window of contexto, not contexto itself, and a null contexto gives a
// dialog without a parent. The provider flag and the clamped step are set before the body runs,
// because redesenhar reads both.
PaymentProviderHelpDialog::PaymentProviderHelpDialog(QWidget* contexto, int passoInicial, PaymentProviderType provedor)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true),
      mercadoPago_(provedor == PaymentProviderType::MERCADO_PAGO),
      passo_(ppLimitar(passoInicial)) {
  setObjectName(QStringLiteral("paymentProviderHelpDialog"));
  setCardMaxWidth(680);
  card()->setMaximumHeight(700);
  raiz_ = new QVBoxLayout(card());
  // No margins here: corpo_ brings its own, and the outer layout only holds the body that is
  // swapped on each redraw. It has to exist before the redesenhar call below.
  raiz_->setContentsMargins(0, 0, 0, 0);
  redesenhar();
}

// Clamping here lets proximo and voltar add or subtract one blindly: from step 4, proximo asks for
// 5 and stays on 4; from step 1, voltar asks for 0 and stays on 1. The page is rebuilt even when
// the number does not change.
void PaymentProviderHelpDialog::irPara(int passo) {
  passo_ = ppLimitar(passo);
  redesenhar();
}

// Replaces the complete body instead of updating widgets in place, so no part can keep the state
// of the previous step. It also means that pointers to widgets inside corpo_ must not be kept
// across a step change.
void PaymentProviderHelpDialog::redesenhar() {
  // corpo_ is null only on the first call, made by the constructor.
  if (corpo_) {
    raiz_->removeWidget(corpo_);
    // deleteLater waits for the event loop, so the old body is hidden at once; otherwise it would
    // stay visible together with the new one until then. Immediate deletion would be risky when a
    // child of the body has led to this call.
    corpo_->hide();
    corpo_->deleteLater();
  }
  // Assigned before the helpers run, because stepper() uses corpo_ as the parent of what it
  // creates.
  corpo_ = new QWidget(card());
  auto* col = new QVBoxLayout(corpo_);
  col->setContentsMargins(24, 18, 24, 14);
  col->setSpacing(12);
  // The button handlers hold this guarded pointer, which turns null when the dialog is destroyed,
  // and test it before each use.
  QPointer<PaymentProviderHelpDialog> self(this);

  auto* cab = new QHBoxLayout();
  cab->addWidget(
      BrandLogo::payment(mercadoPago_ ? PaymentProviderType::MERCADO_PAGO : PaymentProviderType::STONE, 36, 72, corpo_),
      0, Qt::AlignTop);
  auto* tit = new QVBoxLayout();
  auto* t = ppRotulo(mercadoPago_ ? QStringLiteral("Como obter os dados no Mercado Pago")
                                  : QStringLiteral("Como obter os dados na Stone (Connect)"),
                     "guiaTitulo", corpo_);
  t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;color:#0f172a;"));
  tit->addWidget(t);
  tit->addWidget(ppRotulo(mercadoPago_
                              ? QStringLiteral("Siga o passo a passo para encontrar suas credenciais oficiais.")
                              : QStringLiteral("Siga o passo a passo para solicitar e obter suas credenciais."),
                          "guiaSubtitulo", corpo_));
  cab->addLayout(tit, 1);
  auto* fechar = AppButton::ghost(
      QStringLiteral("close"), QString(),
      [self] {
        if (self) self->reject();
      },
      corpo_);
  fechar->setObjectName(QStringLiteral("guiaFechar"));
  fechar->setToolTip(QStringLiteral("Fechar"));
  cab->addWidget(fechar, 0, Qt::AlignTop);
  col->addLayout(cab);
  // The stepper is added outside the scroll area, so it stays in view with the header while a long
  // page is scrolled.
  col->addWidget(stepper());

  // This list is local and conteudo receives a reference into it, so handlers built there must
  // copy the strings they need later.
  const QList<Passo> lista = passos(mercadoPago_);
  auto* rolagem = new QScrollArea(corpo_);
  rolagem->setObjectName(QStringLiteral("guiaRolagem"));
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setMinimumHeight(360);
  // conteudo returns a widget without a parent; setWidget takes ownership, so the page is
  // destroyed with the scroll area. The index is in range because passo_ is held to 1..4.
  rolagem->setWidget(conteudo(lista.at(passo_ - 1)));
  // The stretch factor gives the page the height left over by the header, stepper and footer. A
  // new scroll area is made on each redraw, so a new step starts at the top.
  col->addWidget(rolagem, 1);

  auto* rodape = new QHBoxLayout();
  rodape->addWidget(ppRotulo(QStringLiteral("Passo %1 de 4").arg(passo_), "guiaRodapePasso", corpo_, false));
  rodape->addStretch(1);
  auto* fecharGuia = AppButton::secondary(
      QStringLiteral("Fechar Guia"),
      [self] {
        if (self) self->reject();
      },
      corpo_);
  fecharGuia->setObjectName(QStringLiteral("guiaFecharGuia"));
  rodape->addWidget(fecharGuia);
  col->addLayout(rodape);
  raiz_->addWidget(corpo_);
}

// Both label lists need exactly four entries, as the loop reads index 0 to 3 from whichever one
// matches the provider.
QWidget* PaymentProviderHelpDialog::stepper() {
  static const QStringList mp{QStringLiteral("Acessar o site"), QStringLiteral("Abrir integração"),
                              QStringLiteral("Copiar credenciais"), QStringLiteral("Configurar no Balcora")};
  static const QStringList stone{QStringLiteral("Solicitar a integração"), QStringLiteral("Acessar Partner Hub"),
                                 QStringLiteral("Obter credenciais"), QStringLiteral("Configurar no Balcora")};
  auto* s = new QWidget(corpo_);
  s->setObjectName(QStringLiteral("guiaStepper"));
  auto* l = new QHBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  // Without spacing, the half line that ends one item meets the half line that starts the next,
  // and the stepper shows one continuous line.
  l->setSpacing(0);
  QPointer<PaymentProviderHelpDialog> self(this);
  for (int i = 1; i <= 4; ++i) {
    // Equal stretch shares the width among the items, which spaces the circles evenly.
    l->addWidget(new PpPassoStepper(
                     i, passo_, (mercadoPago_ ? mp : stone).at(i - 1),
                     [self, i] {
                       // deferred: the redraw replaces this very item
                       QMetaObject::invokeMethod(
                           self,
                           [self, i] {
                             if (self) self->irPara(i);
                           },
                           Qt::QueuedConnection);
                     },
                     s),
                 1);
  }
  return s;
}

// Builds the scrolled page from top to bottom: heading, numbered items, information box, link,
// tip, warning, success message, navigation, useful links and notes. The optional blocks appear
// only when p sets them. The result has no parent, so the caller has to hand it to an owner.
QWidget* PaymentProviderHelpDialog::conteudo(const Passo& p) {
  QPointer<PaymentProviderHelpDialog> self(this);
  const QString acento = AppColors::primary().name();
  auto* w = new QWidget();
  w->setObjectName(QStringLiteral("guiaPasso"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 4, 8, 4);
  l->setSpacing(10);
  auto* rot = ppRotulo(p.rotulo, "guiaPassoRotulo", w, false);
  rot->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;letter-spacing:2px;font-size:11px;").arg(acento));
  l->addWidget(rot);
  auto* tit = ppRotulo(p.titulo, "guiaPassoTitulo", w);
  tit->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;color:#0f172a;"));
  l->addWidget(tit);
  l->addWidget(ppRotulo(p.descricao, "guiaPassoDescricao", w));

  auto* itens = ppCaixa("guiaItens", QStringLiteral("#f8fafc"), QStringLiteral("#e2e8f0"), w);
  auto* il = new QVBoxLayout(itens);
  for (int i = 0; i < p.itens.size(); ++i) {
    auto* linha = new QHBoxLayout();
    auto* n = ppRotulo(QString::number(i + 1), "guiaItemNumero", itens, false);
    // A fixed square of 22 with a corner radius of 11, half its side, makes the number's
    // background a circle.
    n->setFixedSize(22, 22);
    n->setAlignment(Qt::AlignCenter);
    // HexArgb puts the opacity first in the colour name: 40 is 28 in hexadecimal, so an accent of
    // #112233 becomes #28112233, a tint of about 16 percent behind the full-strength number.
    n->setStyleSheet(
        QStringLiteral("background:%1;color:%2;border-radius:11px;font-weight:bold;font-size:11px;")
            .arg(QColor(AppColors::primary().red(), AppColors::primary().green(), AppColors::primary().blue(), 40)
                     .name(QColor::HexArgb),
                 acento));
    linha->addWidget(n, 0, Qt::AlignTop);
    linha->addWidget(ppRotulo(p.itens.at(i), "guiaItem", itens), 1);
    il->addLayout(linha);
  }
  l->addWidget(itens);

  // The text is treated as HTML, so callers escape the step's own text and add only their fixed
  // markup around it. Capturing by reference is sound because the lambda is used only within this
  // call.
  auto bloco = [&](const char* nome, const QString& fundo, const QString& borda, const QString& texto) {
    auto* b = ppCaixa(nome, fundo, borda, w);
    auto* bl = new QVBoxLayout(b);
    bl->addWidget(rico(ppRotulo(texto, "guiaBlocoTexto", b)));
    l->addWidget(b);
  };
  if (p.alertaInformativo)
    bloco("guiaInformativo", QStringLiteral("#f0fdf4"), QStringLiteral("#bbf7d0"),
          QStringLiteral("<b>Importante</b><br>") + p.alertaInformativo->toHtmlEscaped());
  // Both the text and the address are needed; with only one of them set, the whole link section is
  // left out.
  if (p.botaoTexto && p.botaoUrl) {
    // Copied into a local because p refers to an entry of a list in redesenhar that is gone by the
    // time the button is pressed.
    const QString url = *p.botaoUrl;
    auto* botao = mercadoPago_ ? AppButton::secondary(*p.botaoTexto, {}, w) : AppButton::primary(*p.botaoTexto, {}, w);
    botao->setOnPressed([self, url] {
      if (self) PaymentProviderLinks::abrirUrlOuCopiar(self, url);
    });
    botao->setObjectName(QStringLiteral("guiaLink"));
    botao->setProperty("url", url);
    // The two guides differ in emphasis: Mercado Pago gets an outlined button at its natural
    // width, Stone a filled one, at least 44 high, across the page.
    if (mercadoPago_) {
      botao->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;}").arg(acento));
      l->addWidget(botao, 0, Qt::AlignLeft);
    } else {
      botao->setMinimumHeight(44);
      l->addWidget(botao);
    }
    // The address is also shown as selectable text, so it can be copied by hand without opening
    // the link.
    auto* end = ppRotulo(url, "guiaLinkEndereco", w, false);
    end->setTextInteractionFlags(Qt::TextSelectableByMouse);
    end->setStyleSheet(QStringLiteral("color:#64748b;font-size:11px;"));
    l->addWidget(end, 0, mercadoPago_ ? Qt::AlignLeft : Qt::AlignHCenter);
    // mockup() returns a box without a parent; adding it to this layout makes w its owner. It
    // appears on the Mercado Pago steps that have a link, which are 1 to 3.
    if (mercadoPago_) l->addWidget(mockup());
  }
  if (p.dica)
    bloco("guiaDica", QStringLiteral("#f0fdf4"), QStringLiteral("#bbf7d0"),
          QStringLiteral("<b>Dica: </b>") + p.dica->toHtmlEscaped());
  if (p.alertaSeguranca)
    bloco("guiaSeguranca", QStringLiteral("#fffbeb"), QStringLiteral("#fde68a"),
          QStringLiteral("🛡 ") + p.alertaSeguranca->toHtmlEscaped());
  if (p.sucessoMensagem)
    bloco("guiaSucesso", QStringLiteral("#f0fdf4"), QStringLiteral("#bbf7d0"),
          QStringLiteral("✔ ") + p.sucessoMensagem->toHtmlEscaped());

  auto* nav = new QHBoxLayout();
  auto* cancelar = AppButton::secondary(
      QStringLiteral("Cancelar"),
      [self] {
        if (self) self->reject();
      },
      w);
  cancelar->setObjectName(QStringLiteral("guiaCancelar"));
  nav->addWidget(cancelar);
  nav->addStretch(1);
  // Step 1 has nothing to go back to, so the button is not created there.
  if (passo_ >= 2) {
    // The step change is queued because it rebuilds the page that holds this button, and the
    // handler should return first. self is tested twice: at the press and again when the queued
    // call runs, since the dialog may close in between.
    auto* voltar = AppButton::ghost(
        QStringLiteral("arrow_back"), QStringLiteral("Voltar"),
        [self] {
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                  if (self) self->voltar();
                },
                Qt::QueuedConnection);
        },
        w);
    voltar->setObjectName(QStringLiteral("guiaVoltar"));
    nav->addWidget(voltar);
  }
  AppButton* avancar = nullptr;
  // Steps 1 to 3 get a button that advances, queued for the same reason as the one going back. On
  // step 4 its place is taken by a button that accepts the dialog, which needs no redraw and is
  // called directly.
  if (passo_ < 4) {
    avancar = AppButton::primary(
        QStringLiteral("Próximo →"),
        [self] {
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                  if (self) self->proximo();
                },
                Qt::QueuedConnection);
        },
        w);
    avancar->setObjectName(QStringLiteral("guiaProximo"));
  } else {
    avancar = AppButton::primary(
        QStringLiteral("✓ Concluir"),
        [self] {
          if (self) self->accept();
        },
        w);
    avancar->setObjectName(QStringLiteral("guiaConcluir"));
  }
  // Applied after the branch, so whichever button was created gets the same accent fill.
  avancar->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;}").arg(acento));
  nav->addWidget(avancar);
  l->addLayout(nav);
  // The links and the notes depend on the provider and not on the step, so they close every page.
  l->addWidget(linksUteis());
  l->addWidget(importante());
  // Takes up spare height at the bottom, so a short page keeps its blocks together at the top.
  l->addStretch(1);
  return w;
}

// Draws a small imitation of the provider's start page from ordinary widgets. The logo is fixed to
// Mercado Pago because conteudo calls this only for that guide.
QWidget* PaymentProviderHelpDialog::mockup() {
  QPointer<PaymentProviderHelpDialog> self(this);
  auto* m = ppCaixa("guiaMockup", QStringLiteral("#ffffff"), QStringLiteral("#e2e8f0"), nullptr);
  auto* l = new QVBoxLayout(m);
  auto* topo = new QHBoxLayout();
  topo->addWidget(BrandLogo::payment(PaymentProviderType::MERCADO_PAGO, 22, 80, m));
  topo->addStretch(1);
  topo->addWidget(ppRotulo(QStringLiteral("☰"), "guiaMockupMenu", m, false));
  l->addLayout(topo);
  auto* h = ppRotulo(QStringLiteral("Crie soluções com\no Mercado Pago"), "guiaMockupTitulo", m);
  h->setAlignment(Qt::AlignCenter);
  h->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;color:#0f172a;"));
  l->addWidget(h);
  auto* txt =
      ppRotulo(QStringLiteral("Integre pagamentos, gerencie seu negócio e ofereça uma melhor experiência para seus "
                              "clientes."),
               "guiaMockupTexto", m);
  txt->setAlignment(Qt::AlignCenter);
  l->addWidget(txt);
  // Unlike the main link above it, this button does not follow the step: it opens the Developers
  // start page on steps 2 and 3 as well.
  auto* comecar = AppButton::primary(
      QStringLiteral("Começar agora"),
      [self] {
        if (self) PaymentProviderLinks::abrirUrlOuCopiar(self, PaymentProviderLinks::kMercadoPagoDevelopers);
      },
      m);
  comecar->setObjectName(QStringLiteral("guiaMockupComecar"));
  l->addWidget(comecar, 0, Qt::AlignHCenter);
  return m;
}

// Pairs each title with its address for the current provider and makes one clickable row per pair.
// The returned widget has no parent until conteudo adds it to its layout.
QWidget* PaymentProviderHelpDialog::linksUteis() {
  namespace L = PaymentProviderLinks;
  QPointer<PaymentProviderHelpDialog> self(this);
  const QList<std::pair<QString, QString>> links =
      mercadoPago_
          ? QList<std::pair<QString, QString>>{{QStringLiteral("Página inicial Developers"), L::kMercadoPagoDevelopers},
                                               {QStringLiteral("Documentação de credenciais"),
                                                L::kMercadoPagoCredenciais},
                                               {QStringLiteral("Suas integrações (Painel)"), L::kMercadoPagoPainel}}
          : QList<std::pair<QString, QString>>{{QStringLiteral("Stone Connect 2.0 (documentação)"), L::kStoneConnect},
                                               {QStringLiteral("Central de Ajuda Stone"), L::kStoneAjuda},
                                               {QStringLiteral("Para falar com um consultor"), L::kStoneSite}};
  auto* s = new QWidget();
  s->setObjectName(QStringLiteral("guiaLinksUteis"));
  auto* l = new QVBoxLayout(s);
  l->setContentsMargins(0, 6, 0, 0);
  auto* h =
      ppRotulo(mercadoPago_ ? QStringLiteral("Links úteis do Mercado Pago") : QStringLiteral("Links úteis da Stone"),
               "guiaLinksTitulo", s);
  h->setStyleSheet(QStringLiteral("font-weight:bold;"));
  l->addWidget(h);
  for (const auto& par : links) {
    // Local copies, since the pairs live in a list that ends with this function while the click
    // handler captures the address by value.
    const QString titulo = par.first;
    const QString url = par.second;
    auto* b = new PpLinkUtil(
        [self, url] {
          if (self) PaymentProviderLinks::abrirUrlOuCopiar(self, url);
        },
        s);
    b->setObjectName(QStringLiteral("guiaLinkUtil"));
    b->setProperty("titulo", titulo);
    b->setProperty("url", url);
    b->setToolTip(url);
    auto* bl = new QHBoxLayout(b);
    bl->setContentsMargins(8, 4, 8, 4);
    auto* textos = new QVBoxLayout();
    auto* t = ppRotulo(titulo, "guiaLinkUtilTitulo", b, false);
    t->setStyleSheet(QStringLiteral("font-weight:600;color:#0f172a;"));
    textos->addWidget(t);
    auto* e = ppRotulo(url, "guiaLinkUtilEndereco", b, false);
    e->setStyleSheet(QStringLiteral("color:#64748b;font-size:11px;"));
    // An Ignored horizontal policy drops the address's own width from the layout calculation, so a
    // long one is cut off instead of widening the row in a page that has no horizontal scroll bar.
    e->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(e);
    bl->addLayout(textos, 1);
    bl->addWidget(ppRotulo(QStringLiteral("↗"), "guiaLinkUtilAbrir", b, false));
    l->addWidget(b);
  }
  return s;
}

// Only the title passes through rico, because it contains markup. The lines below it are ordinary
// labels with a bullet put in front.
QWidget* PaymentProviderHelpDialog::importante() {
  const QStringList linhas =
      mercadoPago_
          ? QStringList{QStringLiteral("O Access Token é uma credencial privada. Não compartilhe com terceiros."),
                        QStringLiteral(
                            "Se tiver dúvidas durante a configuração, acesse a Central de Ajuda do Balcora."),
                        QStringLiteral("Os links acima levam exclusivamente para páginas oficiais do Mercado Pago.")}
          : QStringList{QStringLiteral("As credenciais são fornecidas após o setup da integração."),
                        QStringLiteral("Você precisará do Account, Secret Key e Stonecode."),
                        QStringLiteral("Em caso de dúvidas, fale com a Stone ou com seu consultor comercial.")};
  auto* b = ppCaixa("guiaImportante", QStringLiteral("#fffbeb"), QStringLiteral("#fde68a"), nullptr);
  auto* l = new QVBoxLayout(b);
  l->addWidget(rico(ppRotulo(QStringLiteral("⚠ <b>Importante</b>"), "guiaImportanteTitulo", b)));
  for (const QString& t : linhas) l->addWidget(ppRotulo(QStringLiteral("• ") + t, "guiaImportanteLinha", b));
  return b;
}
