/*
 * Draws the signed-in user's profile page and the dialog that frames a new photo. On the page,
 * carregar() gathers the companies the user can reach, calcularPermissoes() turns the catalogue
 * into granted or refused entries, and reconstruir() drops the widgets and builds them again from
 * the members. Actions change the members first and redraw afterwards. A new photo goes from
 * selecionarNovaFoto() through the framing dialog to definirFotoPendente(), and waits in memory
 * until salvarFoto() hands it to the photo service and the provider. The dialog reports its
 * outcome through a callback, with no value on cancel.
 */
#include "screens/usuarios/meu_perfil_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/iniciais.h"
#include "core/utils/log.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "widgets/button/app_button.h"

namespace {

// The label has no parent; the layout it is added to takes it over. estilo is appended after the
// transparent fill, so a background given there wins, as with the "Somente Leitura" badge.
QLabel* rotuloPerfil(const QString& texto, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  // labels sit on white cards inside tinted pages: no inherited fill
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  // Wrapping is the default here; reconstruir() switches it off where a text has to stay on one
  // line.
  l->setWordWrap(true);
  return l;
}

// Builds a white card with title, subtitle and an optional read-only badge. Callers cast layout()
// to QVBoxLayout to add their content, so the outer layout must keep that type. titulo is placed
// into HTML as it stands; pass fixed text without markup.
QFrame* secaoPerfil(const QString& titulo, const QString& linha, bool somenteLeitura) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("secaoPerfil"));
  // The object name in the selector matters: QLabel derives from QFrame, so a plain QFrame rule
  // would draw this border around the labels inside the card too.
  f->setStyleSheet(QStringLiteral("QFrame#secaoPerfil{background:white;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(20, 16, 20, 16);
  auto* h = new QHBoxLayout;
  h->addWidget(
      rico(rotuloPerfil(QStringLiteral("<b>%1</b>").arg(titulo), QStringLiteral("font-size:16px;color:#0F172A;"))));
  if (somenteLeitura)
    h->addWidget(rotuloPerfil(QStringLiteral("Somente Leitura"),
                              QStringLiteral("background:#F1F5F9;color:#475569;border-radius:8px;padding:2px 8px;"
                                             "font-size:11px;")),
                 0, Qt::AlignRight);
  v->addLayout(h);
  v->addWidget(rotuloPerfil(linha, QStringLiteral("color:#64748B;font-size:12px;")));
  return f;
}

// Scales the image to a square of lado pixels and clips it to the inscribed circle. The whole
// picture is stretched into that square, so one that is not square comes out distorted.
QPixmap circular(const QImage& img, int lado) {
  QPixmap out(lado, lado);
  // A new QPixmap has undefined content; without this fill the corners outside the circle would
  // show it.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addEllipse(0, 0, lado, lado);
  p.setClipPath(path);
  p.drawImage(QRect(0, 0, lado, lado), img);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- framing dialog

ModalRecortarFotoDialog* ModalRecortarFotoDialog::show(QWidget* contexto, const QString& arquivo,
                                                       std::function<void(std::optional<ProcessedAvatarResult>)> done) {
  // The dialog becomes a child of the top-level window rather than of contexto, so it can cover
  // the window's whole area. With no contexto it has no parent and opens as a window of its own.
  QWidget* janela = contexto ? contexto->window() : nullptr;
  auto* d = new ModalRecortarFotoDialog(arquivo, std::move(done), janela);
  if (janela) d->setGeometry(janela->rect());
  // The static show() of this class hides the inherited one, hence the qualified call.
  d->QWidget::show();
  d->raise();
  // With the focus on the dialog, Escape and Enter reach its keyPressEvent() at once, without a
  // click first.
  d->setFocus();
  return d;
}

// Reads the whole file up front, so the preview and the confirmation work on the same bytes even
// if the file changes meanwhile. A file that cannot be opened still gives a dialog, which shows
// the error and can only be cancelled.
ModalRecortarFotoDialog::ModalRecortarFotoDialog(const QString& arquivo,
                                                 std::function<void(std::optional<ProcessedAvatarResult>)> done,
                                                 QWidget* parent)
    : QWidget(parent), done_(std::move(done)) {
  setObjectName(QStringLiteral("ModalRecortarFotoDialog"));
  setFocusPolicy(Qt::StrongFocus);
  // The dialog deletes itself after close(), so the pointer returned by show() must not be kept
  // beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  QFile f(arquivo);
  if (f.open(QIODevice::ReadOnly)) {
    bytes_ = f.readAll();
    carregado_ = true;
  } else {
    erro_ = QStringLiteral("Erro ao ler arquivo: ") + f.errorString();
  }
  auto* fora = new QVBoxLayout(this);
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelRecorte"));
  painel->setStyleSheet(QStringLiteral("QFrame#painelRecorte{background:white;border-radius:16px;}"));
  painel->setFixedWidth(420);
  fora->addWidget(painel, 0, Qt::AlignCenter);
  auto* v = new QVBoxLayout(painel);
  v->setContentsMargins(20, 18, 20, 18);
  auto* head = new QHBoxLayout;
  head->addWidget(
      rico(rotuloPerfil(QStringLiteral("<b>Enquadrar Foto de Perfil</b><br><span style='color:#64748B'>Ajuste o "
                                       "enquadramento quadrado para seu avatar pessoal.</span>"))),
      1);
  head->addWidget(AppButton::ghost(QStringLiteral("close"), {}, [this] { cancelar(); }), 0, Qt::AlignTop);
  v->addLayout(head);
  erroLabel_ = rotuloPerfil({}, QStringLiteral("color:#DC2626;"));
  v->addWidget(erroLabel_);
  preview_ = new QLabel;
  preview_->setFixedSize(240, 240);
  preview_->setStyleSheet(QStringLiteral("background:#0F172A;"));
  v->addWidget(preview_, 0, Qt::AlignCenter);
  auto* zoomRow = new QHBoxLayout;
  menos_ = AppButton::ghost(QStringLiteral("zoom_out"), QStringLiteral("Diminuir zoom"), [this] { diminuirZoom(); });
  mais_ = AppButton::ghost(QStringLiteral("zoom_in"), QStringLiteral("Aumentar zoom"), [this] { aumentarZoom(); });
  slider_ = new QSlider(Qt::Horizontal);
  // Sixteen positions cover the zoom range in steps of 0.1: position 0 is 1.0, position 5 is 1.5
  // and position 15 is 2.5, the same limits that setZoom() enforces.
  slider_->setRange(0, 15);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) { setZoom(1.0 + v * 0.1); });
  zoomLabel_ = rotuloPerfil({});
  zoomRow->addWidget(menos_);
  zoomRow->addWidget(slider_, 1);
  zoomRow->addWidget(zoomLabel_);
  zoomRow->addWidget(mais_);
  v->addLayout(zoomRow);
  v->addWidget(
      rotuloPerfil(QStringLiteral("A foto será convertida em alta definição quadrada (512x512) para seu perfil."),
                   QStringLiteral("color:#64748B;font-size:11px;")));
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(AppButton::secondary(QStringLiteral("Cancelar (ESC)"), [this] { cancelar(); }));
  confirmar_ = AppButton::primary(QStringLiteral("Confirmar Enquadramento (Enter)"), [this] { confirmar(); });
  botoes->addWidget(confirmar_);
  v->addLayout(botoes);
  // Must stay last: it writes to the labels, buttons, slider and preview created above.
  atualizar();
}

// Dims whatever lies behind the dialog with translucent black; the white panel is a child widget
// and is painted on top of it.
void ModalRecortarFotoDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 140));
}

// The single place where zoom_ changes. Rounding to two decimals removes the residue of repeated
// floating-point steps, and the clamp keeps the value within 1.0 to 2.5: a step up from 2.4 gives
// 2.55 and ends at 2.5.
void ModalRecortarFotoDialog::setZoom(double z) {
  zoom_ = std::clamp(std::round(z * 100.0) / 100.0, 1.0, 2.5);
  atualizar();
}
// The buttons move by 0.15, so ten presses lead from one end of the range to the other, often
// landing between two slider positions.
void ModalRecortarFotoDialog::diminuirZoom() { setZoom(zoom_ - 0.15); }
void ModalRecortarFotoDialog::aumentarZoom() { setZoom(zoom_ + 0.15); }

// Brings every control in line with zoom_, erro_ and carregado_, then paints the preview again. An
// error text takes the place of the preview.
void ModalRecortarFotoDialog::atualizar() {
  erroLabel_->setText(erro_);
  erroLabel_->setVisible(!erro_.isEmpty());
  preview_->setVisible(erro_.isEmpty());
  zoomLabel_->setText(QStringLiteral("%1%").arg(qRound(zoom_ * 100)));
  // At either limit the matching button is disabled. These exact comparisons rely on the rounding
  // and clamping done in setZoom().
  menos_->setActionEnabled(zoom_ > 1.0);
  mais_->setActionEnabled(zoom_ < 2.5);
  confirmar_->setActionEnabled(carregado_);
  // Without the blocker, moving the slider here would call setZoom() again. A zoom of 1.45 reached
  // by button lies between positions 4 and 5, so the slider's signal would turn it into 1.4 or
  // 1.5.
  const QSignalBlocker b(slider_);
  slider_->setValue(qRound((zoom_ - 1.0) / 0.1));
  if (!carregado_ || !erro_.isEmpty()) return;
  // This plain decoding is the fallback; the reader below replaces it whenever it delivers an
  // image.
  QImage img = QImage::fromData(bytes_);
  {
    QBuffer buf(&bytes_);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf);
    // Applies the orientation stored in the file, so a photo taken with the camera turned is shown
    // upright.
    r.setAutoTransform(true);
    const QImage em = r.read();
    if (!em.isNull()) img = em;
  }
  QPixmap pm(240, 240);
  // The dark square is all that remains visible when the bytes cannot be decoded as an image.
  pm.fill(QColor(0x0F, 0x17, 0x2A));
  if (!img.isNull()) {
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The larger ratio makes the image cover the whole square. A 480x240 picture gives max(0.5,
    // 1.0) = 1.0 at zoom 1.0, so it is drawn 480 wide from x = -120 and the middle 240 pixels
    // show. Zoom 2.0 doubles this around the same centre.
    const double escala = std::max(240.0 / img.width(), 240.0 / img.height()) * zoom_;
    const QSizeF tam(img.width() * escala, img.height() * escala);
    p.drawImage(QRectF(QPointF((240 - tam.width()) / 2, (240 - tam.height()) / 2), tam), img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 170), 2));
    // The guide circle leaves 8 pixels free on each side (8 + 224 + 8 = 240) and hints at the
    // round shape used on the page.
    p.drawEllipse(QRectF(8, 8, 224, 224));
  }
  preview_->setPixmap(pm);
}

// Processing comes before the callback is taken and the dialog closed. If it throws AppException,
// the dialog stays open with the message and done_ is still in place for another attempt or a
// cancel.
void ModalRecortarFotoDialog::confirmar() {
  if (!carregado_) return;
  try {
    const ProcessedAvatarResult r = UsuarioFotoService::processarERecortarQuadrado(bytes_);
    // The callback moves to a local variable, so what runs after close() no longer depends on the
    // dialog's members.
    auto done = std::move(done_);
    close();
    if (done) done(r);
  } catch (const AppException& e) {
    erro_ = QStringLiteral("Erro ao processar recorte: ") + e.mensagem();
    atualizar();
  }
}

// Closes first and reports no value afterwards, so the receiver runs when the dialog has already
// left the screen.
void ModalRecortarFotoDialog::cancelar() {
  auto done = std::move(done_);
  close();
  if (done) done(std::nullopt);
}

// Enter on the main or the numeric keypad confirms, but just when the file was read; otherwise it
// goes to the base class like other keys.
void ModalRecortarFotoDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    cancelar();
  } else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && carregado_) {
    confirmar();
  } else {
    QWidget::keyPressEvent(e);
  }
}

// ---------------------------------------------------------------- page

const QList<MeuPerfilScreen::EntradaCatalogo>& MeuPerfilScreen::catalogo() {
  // Entries of one module must stay together, because calcularPermissoes() opens a new group
  // whenever the module differs from the previous entry; a "PDV" entry placed after "Caixa" would
  // give a second PDV heading. The order here is also the order on screen. The second text is the
  // action code checked against the user, so it has to match the permission code exactly.
  static const QList<EntradaCatalogo> c = {
      {"PDV", "PDV_VIEW", "Acessar Frente de Caixa", "Visualizar e abrir o módulo PDV"},
      {"PDV", "PDV_SALE_OPEN", "Abrir Nova Venda", "Iniciar registro de vendas no PDV"},
      {"PDV", "PDV_FINALIZE_SALE", "Finalizar Venda", "Concluir recebimento e registrar venda no balcão"},
      {"PDV", "PDV_DISCOUNT_APPLY", "Aplicar Desconto", "Conceder descontos em itens ou no subtotal da venda"},
      {"PDV", "PDV_REMOVE_ITEM", "Remover Item do Carrinho", "Excluir item já lançado na venda em digitação"},
      {"PDV", "PDV_SALE_CANCEL_CURRENT", "Cancelar Venda Atual", "Cancelar venda aberta em atendimento"},
      {"PDV", "PDV_DRAWER_OPEN", "Abrir Gaveta de Dinheiro", "Acionar abertura mecânica da gaveta do PDV (F12)"},
      {"PDV", "PDV_USE_CREDIT", "Vender a Prazo / Fiado", "Registrar venda no crediário/fiado para cliente"},
      {"Vendas", "SALE_VIEW", "Visualizar Histórico", "Consultar histórico e detalhes de vendas realizadas"},
      {"Vendas", "SALE_CREATE", "Criar Venda / Orçamento", "Registrar novas vendas e pedidos no sistema"},
      {"Vendas", "SALE_CANCEL", "Cancelar Venda Concluída", "Cancelar venda efetivada na origem com auditoria"},
      {"Vendas", "SALE_RETURN", "Devolução de Venda", "Iniciar operação de devolução comercial de itens"},
      {"Vendas", "SALE_REPRINT", "Reimprimir Comprovante", "Reemissão de cupons e recibos de venda"},
      {"Produtos & Estoque", "PRODUCT_VIEW", "Visualizar Catálogo", "Consultar lista e detalhes de produtos"},
      {"Produtos & Estoque", "PRODUCT_MANAGE", "Cadastrar e Editar Produtos",
       "Incluir, alterar e gerenciar mercadorias"},
      {"Produtos & Estoque", "STOCK_VIEW", "Consultar Estoque", "Ver saldos e movimentações de inventário"},
      {"Produtos & Estoque", "STOCK_MANUAL_ADJUST", "Ajuste Manual de Estoque",
       "Lançar acerto de inventário positivo ou negativo"},
      {"Produtos & Estoque", "STOCK_TRANSFER", "Transferência entre Lojas",
       "Transferir mercadorias entre filiais ou depósitos"},
      {"Clientes", "CUSTOMER_VIEW", "Visualizar Clientes", "Consultar lista e fichas cadastrais de clientes"},
      {"Clientes", "CUSTOMER_MANAGE", "Cadastrar e Editar Clientes",
       "Incluir, alterar e gerenciar cadastros de clientes"},
      {"Compras & Fornecedores", "PURCHASE_VIEW", "Visualizar Compras", "Consultar pedidos e cotações de compra"},
      {"Compras & Fornecedores", "PURCHASE_ORDER_CREATE", "Criar Pedido de Compra",
       "Cadastrar novos pedidos de compra com fornecedores"},
      {"Compras & Fornecedores", "ENTRY_CREATE", "Importar XML de Entrada",
       "Registrar entrada de mercadoria via nota fiscal XML"},
      {"Compras & Fornecedores", "SUPPLIER_MANAGE", "Gerenciar Fornecedores",
       "Cadastrar e manter fornecedores autorizados"},
      {"Financeiro", "FINANCIAL_VIEW", "Visualizar Financeiro", "Acessar contas a pagar, receber e extratos"},
      {"Financeiro", "FINANCIAL_CREATE", "Criar Título Manual", "Cadastrar contas a pagar ou receber avulsas"},
      {"Financeiro", "FINANCIAL_SETTLEMENT", "Baixar Títulos (Receber/Pagar)", "Liquidar contas no caixa ou banco"},
      {"Financeiro", "FINANCIAL_BALANCE_VIEW", "Visualizar Saldo Bancário",
       "Ver saldos consolidados de contas e cofres"},
      {"Caixa", "CASH_OPEN", "Abrir Sessão de Caixa", "Realizar abertura e suprimento inicial do turno"},
      {"Caixa", "CASH_CLOSE", "Fechar Sessão de Caixa", "Encerrar turno e registrar contagem física"},
      {"Caixa", "CASH_SANGRIA", "Realizar Sangria", "Efetuar retirada de dinheiro da gaveta com comprovante"},
      {"Caixa", "CASH_SUPRIMENTO", "Realizar Suprimento", "Adicionar reforço de troco na gaveta"},
      {"Fiscal", "FISCAL_NFCE_EMIT", "Emitir NFC-e", "Transmissão e autorização de notas fiscais ao consumidor"},
      {"Fiscal", "FISCAL_NFE_EMIT", "Emitir NF-e", "Emissão e faturamento de notas fiscais eletrônicas mod. 55"},
      {"Fiscal", "FISCAL_XML_VIEW", "Download e Consulta XML", "Acessar arquivos XMLs e DANFEs fiscais emitidos"},
      {"Relatórios", "REPORT_SALES", "Relatórios de Vendas", "Emitir demonstrativos de faturamento e curva ABC"},
      {"Relatórios", "REPORT_STOCK", "Relatórios de Estoque", "Emitir inventários e relatórios de reposição"},
      {"Relatórios", "REPORT_FINANCIAL", "Relatórios Financeiros", "Emitir DRE e fluxo de caixa consolidado"},
      {"Relatórios", "REPORT_EXPORT", "Exportar Relatórios", "Exportação de listagens para PDF e Excel"},
      {"Configurações & Usuários", "COMPANY_MANAGE", "Gerenciar Configurações",
       "Alterar parâmetros gerais e fiscais da empresa"},
      {"Configurações & Usuários", "USER_MANAGE", "Gerenciar Usuários",
       "Cadastrar, alterar e auditar operadores do sistema"},
      {"Configurações & Usuários", "ROLE_MANAGE", "Gerenciar Perfis de Acesso",
       "Configurar matriz de permissões e papéis"},
  };
  return c;
}

// Falls back to "US" when no initials come out of the name, so the avatar circle is not left
// blank.
QString MeuPerfilScreen::iniciais(const QString& nome) {
  const QString i = Iniciais::de(nome);
  return i.isEmpty() ? QStringLiteral("US") : i;
}

// The providers are held through QPointer and may be null or disappear while the page lives, which
// is why the methods test usuarios_ and config_ before using them.
MeuPerfilScreen::MeuPerfilScreen(QPointer<UsuarioProvider> usuarios, QPointer<ConfiguracaoProvider> configuracoes,
                                 std::function<void()> fechar, QWidget* parent)
    : QWidget(parent), usuarios_(std::move(usuarios)), config_(std::move(configuracoes)), fechar_(std::move(fechar)) {
  setObjectName(QStringLiteral("MeuPerfilScreen"));
  setFocusPolicy(Qt::StrongFocus);
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes the
  // rule below take effect.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("MeuPerfilScreen{background:#F8FAFC;}"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* conteudo = new QWidget;
  conteudo->setObjectName(QStringLiteral("conteudoPerfil"));
  conteudo->setStyleSheet(QStringLiteral("QWidget#conteudoPerfil{background:#F8FAFC;}"));
  corpo_ = new QVBoxLayout(conteudo);
  corpo_->setContentsMargins(24, 16, 24, 24);
  corpo_->setSpacing(16);
  scroll->setWidget(conteudo);
  root->addWidget(scroll);
  // A provider change redraws the page only. empresas_ and permissoes_ keep what the last
  // carregar() or calcularPermissoes() put there.
  if (usuarios_) connect(usuarios_, &UsuarioProvider::changed, this, &MeuPerfilScreen::reconstruir);
  // Needs corpo_, since each way through carregar() ends in reconstruir().
  carregar();
  // Deferred to the event loop, when the constructor has returned and the caller has had the
  // chance to place the page. The focus lets Escape and Ctrl+S arrive here. With this as context,
  // the call is dropped if the page is destroyed earlier.
  QTimer::singleShot(0, this, [this] { setFocus(); });
}

// Fills empresas_ and consultada_ from the user, the settings and the company table, then goes on
// to the permissions. Without a signed-in user it just redraws, which shows the notice for that
// case.
void MeuPerfilScreen::carregar() {
  const auto u = usuarios_ ? usuarios_->usuarioLogado() : std::nullopt;
  if (!u) {
    reconstruir();
    return;
  }
  try {
    EmpresaRepository repo;
    const auto principal = repo.getEmpresaPrincipal();
    const QList<EmpresaModel> todas = repo.listarTodas();
    // The active company is the first non-empty value among the configured tenant, the user's own
    // company and the main company; a fixed id closes the chain, so atual is never empty unless
    // the main company's id is.
    QString atual = config_ ? config_->todas().value(QStringLiteral("saas_tenant_id")).toString() : QString();
    if (atual.isEmpty()) atual = u->empresaId;
    if (atual.isEmpty()) atual = principal ? principal->id : QStringLiteral("empresa-principal");
    // Prefers the trade name and uses the legal name when the trade name is missing or empty.
    auto nomeDe = [](const EmpresaModel& e) {
      return e.nomeFantasia.value_or(QString()).isEmpty() ? e.razaoSocial : *e.nomeFantasia;
    };
    // Ids that already have a row; they keep a company reached by several routes from being listed
    // twice.
    QStringList listados;
    // The first row does not depend on scopes, so the list has at least one entry once this point
    // is passed.
    EmpresaVinculada propria;
    propria.id = !u->empresaId.isEmpty() ? u->empresaId
                 : principal             ? principal->id
                                         : QStringLiteral("empresa-principal");
    propria.nome = principal ? nomeDe(*principal) : QString();
    if (propria.nome.isEmpty()) propria.nome = QStringLiteral("Empresa Principal");
    if (principal && !principal->cnpj.isEmpty()) propria.documento = principal->cnpj;
    propria.papel = u->cargoOuPapel();
    propria.status = u->ativo ? QStringLiteral("Ativo") : QStringLiteral("Bloqueado");
    propria.atual = (principal && principal->id == atual) || u->empresaId == atual;
    empresas_ = {propria};
    // Both the user's company id and the main company's id count as listed, because this one row
    // stands for either. A scope naming one of them adds no further row.
    listados << (u->empresaId.isEmpty() ? QStringLiteral("empresa-principal") : u->empresaId);
    if (principal) listados << principal->id;
    // A company scope adds one row and an ALL scope adds the companies still absent. Whichever
    // adds a company first decides its status: a refused company scope followed by ALL keeps
    // "Bloqueado", since the id is then already listed.
    for (const UserScopeModel& s : u->scopes) {
      if (s.scopeType == ScopeType::EMPRESA && !listados.contains(s.scopeValue)) {
        EmpresaVinculada e;
        e.id = s.scopeValue;
        // Points into todas, which is const and outlives the loop. It stays null when the scope
        // names a company that is not in the table; the row then shows the id within its name.
        const EmpresaModel* m = nullptr;
        for (const EmpresaModel& x : todas)
          if (x.id == s.scopeValue) m = &x;
        e.nome = m ? nomeDe(*m) : QString();
        if (e.nome.isEmpty()) e.nome = QStringLiteral("Empresa Vinculada (") + s.scopeValue + QStringLiteral(")");
        if (m && !m->cnpj.isEmpty()) e.documento = m->cnpj;
        e.papel = u->cargoOuPapel();
        e.status = s.permitido ? QStringLiteral("Ativo") : QStringLiteral("Bloqueado");
        e.atual = s.scopeValue == atual;
        empresas_ << e;
        listados << e.id;
      } else if (s.scopeType == ScopeType::ALL) {
        for (const EmpresaModel& x : todas) {
          if (listados.contains(x.id)) continue;
          EmpresaVinculada e;
          e.id = x.id;
          e.nome = nomeDe(x);
          if (!x.cnpj.isEmpty()) e.documento = x.cnpj;
          e.papel = u->cargoOuPapel();
          e.status = QStringLiteral("Ativo");
          e.atual = x.id == atual;
          empresas_ << e;
          listados << e.id;
        }
      }
    }
    // The active company comes first and the rest follow by name: with "Casa" active, the list
    // reads Casa, Alfa, Beta. The combo and consultar() use positions in this sorted list.
    std::stable_sort(empresas_.begin(), empresas_.end(), [](const EmpresaVinculada& a, const EmpresaVinculada& b) {
      if (a.atual != b.atual) return a.atual;
      return a.nome < b.nome;
    });
    // A value is set even when no row is marked as active; first() is valid because of the row
    // added before the scopes.
    consultada_ = empresas_.first();
    for (const auto& e : empresas_)
      if (e.atual) {
        consultada_ = e;
        break;
      }
  } catch (const std::exception& e) {
    // A failed read is logged and not shown. Companies collected up to then remain, and the page
    // is still built with the permissions, which do not need these queries.
    Log::warn(QStringLiteral("[MeuPerfil] Erro ao carregar dados: ") + QString::fromUtf8(e.what()));
  }
  calcularPermissoes();
}

// Asks the user object about each catalogue code and groups the answers by module, then redraws.
// The eight leading PDV entries, for instance, become one group of eight. Without a user it
// returns with the old groups and no redraw.
void MeuPerfilScreen::calcularPermissoes() {
  const auto u = usuarios_ ? usuarios_->usuarioLogado() : std::nullopt;
  if (!u) return;
  permissoes_.clear();
  for (const EntradaCatalogo& c : catalogo()) {
    const QString modulo = QString::fromUtf8(c.modulo);
    // The isEmpty() test must come first, as last() on an empty list is not allowed.
    if (permissoes_.isEmpty() || permissoes_.last().first != modulo) permissoes_.append({modulo, {}});
    permissoes_.last().second.append(
        {QString::fromUtf8(c.nome), QString::fromUtf8(c.descricao), u->temPermissaoAcao(QString::fromLatin1(c.code))});
  }
  reconstruir();
}

// indice is a position in empresas_, as offered by the combo. One outside the list is ignored,
// which also covers the -1 of a combo without selection.
void MeuPerfilScreen::consultar(int indice) {
  if (indice < 0 || indice >= empresas_.size()) return;
  consultada_ = empresas_[indice];
  calcularPermissoes();
}

// True when the saved photo is what the page should show: no new photo and no removal is waiting,
// and the recorded path still leads to an existing file.
bool MeuPerfilScreen::mostraFotoArmazenada() const {
  const auto u = usuarios_ ? usuarios_->usuarioLogado() : std::nullopt;
  return u && !remocaoPendente_ && !fotoPendente_ && !u->fotoPath.isEmpty() && QFileInfo::exists(u->fotoPath);
}

// A new photo and a removal exclude each other, so setting one clears the other; salvarFoto()
// relies on that when it picks its branch.
void MeuPerfilScreen::definirFotoPendente(const ProcessedAvatarResult& foto) {
  fotoPendente_ = foto;
  remocaoPendente_ = false;
  reconstruir();
}

// Marks the removal without touching the stored file; descartar() can still take it back.
void MeuPerfilScreen::removerFoto() {
  fotoPendente_.reset();
  remocaoPendente_ = true;
  reconstruir();
}

void MeuPerfilScreen::descartar() {
  fotoPendente_.reset();
  remocaoPendente_ = false;
  reconstruir();
}

// escolherArquivo, enquadrar and fotos, when set, stand in for the system file dialog, the framing
// dialog and the shared photo service, so the flow can run without them.
void MeuPerfilScreen::selecionarNovaFoto() {
  if (salvando_) return;
  QPointer<MeuPerfilScreen> self(this);
  try {
    const QString escolhido =
        escolherArquivo ? escolherArquivo()
                        : SeletorArquivos::escolherArquivo(QStringLiteral("Selecionar foto"),
                                                           QStringLiteral("Imagens (JPG, PNG, WEBP) (*.jpg *.jpeg "
                                                                          "*.png *.webp *.bmp)"))
                              .value_or(QString());
    UsuarioFotoService& servico = fotos ? *fotos : UsuarioFotoService::instance();
    const auto arquivo = servico.validarArquivo(escolhido);
    // No accepted file ends the flow quietly, while a refusal thrown as AppException becomes a
    // toast below.
    if (!arquivo || !self) return;
    // Runs when the framing ends, which may be after the page is gone; self is then null and the
    // photo is dropped. A cancelled framing brings no value and leaves an earlier pending photo as
    // it was.
    auto aoEnquadrar = [self](std::optional<ProcessedAvatarResult> r) {
      if (self && r) self->definirFotoPendente(*r);
    };
    if (enquadrar)
      enquadrar(*arquivo, aoEnquadrar);
    else
      ModalRecortarFotoDialog::show(this, *arquivo, aoEnquadrar);
  } catch (const AppException& e) {
    if (self) AppToast::error(self, e.mensagem());
  }
}

// Does nothing without a user, without a pending change or while another save is running.
void MeuPerfilScreen::salvarFoto() {
  const auto u = usuarios_ ? usuarios_->usuarioLogado() : std::nullopt;
  if (!u || salvando_ || !alteracaoPendente()) return;
  // Set before the redraw, so that the rebuilt buttons appear disabled or loading, and it turns
  // away a second call that arrives during the save.
  salvando_ = true;
  reconstruir();
  UsuarioFotoService& servico = fotos ? *fotos : UsuarioFotoService::instance();
  QPointer<MeuPerfilScreen> self(this);
  try {
    if (remocaoPendente_) {
      servico.removerFotoUsuario(u->id, u->nome);
      // An empty path means no photo; mostraFotoArmazenada() reads it that way and the page goes
      // back to the initials.
      usuarios_->atualizarFotoPerfil(QString());
    } else {
      // The file is written first and its path recorded afterwards, so a failed write leaves the
      // user's current path alone. Reading fotoPendente_ here counts on a pending change being a
      // new photo whenever it is not a removal.
      const QString caminho = servico.salvarFotoUsuario(*fotoPendente_, u->id, u->nome);
      usuarios_->atualizarFotoPerfil(caminho);
    }
    // The page may be destroyed during the calls above; from here on members are used, so this has
    // to be tested first.
    if (!self) return;
    // Cleared after success alone. When saving fails the pending change stays, and the user can
    // try again or discard it.
    fotoPendente_.reset();
    remocaoPendente_ = false;
    AppToast::success(this, QStringLiteral("Foto de perfil atualizada com sucesso!"));
  } catch (const std::exception& e) {
    if (!self) return;
    // AppException carries its own message for the user; other exceptions offer just what().
    const auto* app = dynamic_cast<const AppException*>(&e);
    AppToast::error(this, QStringLiteral("Não foi possível salvar a nova foto: ") +
                              (app ? app->mensagem() : QString::fromUtf8(e.what())));
  }
  // Reached after success and after a reported failure, so the buttons come back in both cases.
  salvando_ = false;
  reconstruir();
}

// Ctrl+S is taken only when there is something to save and no save is running; otherwise it is
// passed to the base class like any other key.
void MeuPerfilScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (fechar_) fechar_();
    return;
  }
  if (e->key() == Qt::Key_S && (e->modifiers() & Qt::ControlModifier) && alteracaoPendente() && !salvando_) {
    salvarFoto();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Builds the whole page from the members each time, so a new piece of state needs no update code
// of its own, just a call to this method after it changes.
void MeuPerfilScreen::reconstruir() {
  while (QLayoutItem* it = corpo_->takeAt(0)) {
    // deleteLater() is needed because the rebuild is often started by a button that is itself
    // removed here, such as "Descartar"; deleting it at once would pull it away during its own
    // click. Only widgets and stretches are put directly into corpo_: a nested layout would leave
    // its widgets behind.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  // The button callbacks hold this guard instead of a bare this and do nothing once the page is
  // gone.
  QPointer<MeuPerfilScreen> self(this);
  // header bar
  auto* barra = new QWidget;
  barra->setObjectName(QStringLiteral("barraPerfil"));
  barra->setAttribute(Qt::WA_StyledBackground);
  barra->setStyleSheet(QStringLiteral("QWidget#barraPerfil{background:white;border-radius:12px;}"));
  auto* bh = new QHBoxLayout(barra);
  bh->setContentsMargins(12, 10, 12, 10);
  auto* voltar = AppButton::ghost(QStringLiteral("arrow_back"), {}, [self] {
    if (self && self->fechar_) self->fechar_();
  });
  voltar->setTooltipText(QStringLiteral("Voltar (ESC)"));
  bh->addWidget(voltar);
  bh->addWidget(
      rico(rotuloPerfil(QStringLiteral("<b>Meu Perfil</b><br><span style='color:#64748B;font-size:12px'>"
                                       "Identificação do usuário, dados de acesso e permissões efetivas</span>"),
                        QStringLiteral("font-size:18px;color:#0F172A;"))),
      1);
  // Discard and save exist only while a change is waiting, so their presence also tells the user
  // that the photo is not stored yet.
  if (alteracaoPendente()) {
    auto* desc = AppButton::secondary(QStringLiteral("Descartar"), [self] {
      if (self) self->descartar();
    });
    desc->setActionEnabled(!salvando_);
    bh->addWidget(desc);
    auto* salvar = AppButton::primary(QStringLiteral("Salvar Foto (Ctrl+S)"), [self] {
      if (self) self->salvarFoto();
    });
    salvar->setIconName(QStringLiteral("save"));
    salvar->setLoading(salvando_);
    bh->addWidget(salvar);
  }
  bh->addWidget(AppButton::secondary(QStringLiteral("Fechar (ESC)"), [self] {
    if (self && self->fechar_) self->fechar_();
  }));
  corpo_->addWidget(barra);

  const auto u = usuarios_ ? usuarios_->usuarioLogado() : std::nullopt;
  if (!u) {
    auto* nenhum = rotuloPerfil(QStringLiteral("Nenhum usuário autenticado no sistema."),
                                QStringLiteral("color:#64748B;font-size:14px;padding:24px;"));
    // Placed with an alignment, the label gets its own preferred size, and with wrapping on the
    // sentence could be broken into a narrow block.
    nenhum->setWordWrap(false);
    corpo_->addWidget(nenhum, 0, Qt::AlignCenter);
    corpo_->addStretch();
    return;
  }

  // identification
  auto* ident = secaoPerfil(QStringLiteral("Identificação do Usuário"),
                            QStringLiteral("Informações reais do seu cadastro autenticado. Dados de acesso são somente "
                                           "leitura."),
                            false);
  auto* ih = new QHBoxLayout;
  auto* fotoCol = new QVBoxLayout;
  auto* foto = new QLabel;
  foto->setObjectName(QStringLiteral("fotoPerfil"));
  foto->setFixedSize(112, 112);
  foto->setAlignment(Qt::AlignCenter);
  QImage img;
  if (fotoPendente_)
    img = QImage::fromData(fotoPendente_->fotoBytes);
  else if (mostraFotoArmazenada())
    img = QImage(u->fotoPath);
  // The ring turns indigo for a photo that is still unsaved.
  const QString anel = fotoPendente_ ? QStringLiteral("#4F46E5") : QStringLiteral("#E2E8F0");
  if (!img.isNull()) {
    // The 112-pixel label loses 4 pixels of border on each side, which leaves 104 for the picture;
    // the radius of 56 is half the label and makes the ring round.
    foto->setPixmap(circular(img, 104));
    foto->setStyleSheet(QStringLiteral("border:4px solid %1;border-radius:56px;").arg(anel));
  } else {
    // Also reached when an existing file or the pending bytes do not decode to an image.
    foto->setText(iniciais(u->nome));
    foto->setStyleSheet(QStringLiteral("background:#E0E7FF;color:#3730A3;font-size:34px;font-weight:700;"
                                       "border:4px solid %1;border-radius:56px;")
                            .arg(anel));
  }
  fotoCol->addWidget(foto, 0, Qt::AlignHCenter);
  auto* alterar = AppButton::ghost(QStringLiteral("photo_camera"), QStringLiteral("Alterar foto"), [self] {
    if (self) self->selecionarNovaFoto();
  });
  alterar->setButtonSize(AppButtonSize::small);
  alterar->setActionEnabled(!salvando_);
  fotoCol->addWidget(alterar, 0, Qt::AlignHCenter);
  // Offered when there is a photo to take away. Once the removal is pending, both conditions are
  // false and the button disappears.
  if (fotoPendente_ || mostraFotoArmazenada()) {
    auto* remover = AppButton::ghost({}, QStringLiteral("Remover foto"), [self] {
      if (self) self->removerFoto();
    });
    remover->setObjectName(QStringLiteral("removerFoto"));
    remover->setButtonSize(AppButtonSize::small);
    remover->setForegroundColor(QColor(0xDC, 0x26, 0x26));
    remover->setActionEnabled(!salvando_);
    fotoCol->addWidget(remover, 0, Qt::AlignHCenter);
  }
  fotoCol->addStretch();
  ih->addLayout(fotoCol);
  auto* grade = new QGridLayout;
  // Stacks a small caption over its value. A given estilo replaces the default value style
  // altogether, so it has to bring its own colour and weight.
  auto campoInfo = [](const QString& rotulo, const QString& valor, const QString& estilo = {}) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(rotuloPerfil(rotulo, QStringLiteral("color:#64748B;font-size:11px;font-weight:600;")));
    v->addWidget(rotuloPerfil(valor, estilo.isEmpty() ? QStringLiteral("color:#0F172A;font-size:14px;") : estilo));
    return w;
  };
  grade->addWidget(campoInfo(QStringLiteral("Nome Completo"), u->nome), 0, 0);
  grade->addWidget(campoInfo(QStringLiteral("Login / Usuário"), u->login), 0, 1);
  grade->addWidget(campoInfo(QStringLiteral("E-mail"), u->email.isEmpty() ? QStringLiteral("Não informado") : u->email),
                   0, 2);
  grade->addWidget(campoInfo(QStringLiteral("Situação Cadastral"),
                             u->ativo ? QStringLiteral("● Ativo") : QStringLiteral("● Inativo"),
                             u->ativo ? QStringLiteral("color:#16A34A;font-weight:600;")
                                      : QStringLiteral("color:#DC2626;font-weight:600;")),
                   1, 0);
  grade->addWidget(
      campoInfo(QStringLiteral("Empresa Ativa"), consultada_ ? consultada_->nome : QStringLiteral("Empresa Principal")),
      1, 1);
  grade->addWidget(campoInfo(QStringLiteral("Perfil de Acesso na Empresa"), u->cargoOuPapel(),
                             QStringLiteral("background:#EEF2FF;color:#3730A3;border-radius:8px;padding:2px 8px;"
                                            "font-weight:600;")),
                   1, 2);
  ih->addLayout(grade, 1);
  static_cast<QVBoxLayout*>(ident->layout())->addLayout(ih);
  corpo_->addWidget(ident);

  // companies
  auto* emp = secaoPerfil(
      QStringLiteral("Empresas que posso acessar"),
      QStringLiteral("Lista de estabelecimentos onde seu usuário possui vínculo e acesso autorizado."), true);
  auto* tabela = new QGridLayout;
  const QStringList cab{QStringLiteral("Empresa"), QStringLiteral("CNPJ"), QStringLiteral("Perfil Atribuído"),
                        QStringLiteral("Situação"), QStringLiteral("Status")};
  for (int c = 0; c < cab.size(); ++c)
    tabela->addWidget(rotuloPerfil(cab[c], QStringLiteral("color:#64748B;font-size:11px;font-weight:700;")), 0, c);
  // Row 0 holds the headings, so company i goes to row i + 1.
  for (int i = 0; i < empresas_.size(); ++i) {
    const auto& e = empresas_[i];
    // The name is stored text inside HTML; escaping makes an ampersand or angle bracket appear as
    // typed instead of being read as markup.
    tabela->addWidget(rico(rotuloPerfil(QStringLiteral("<b>%1</b>").arg(e.nome.toHtmlEscaped()))), i + 1, 0);
    tabela->addWidget(
        rotuloPerfil(e.documento.value_or(QString()).isEmpty() ? QStringLiteral("Não configurado") : *e.documento),
        i + 1, 1);
    tabela->addWidget(rotuloPerfil(e.papel), i + 1, 2);
    // The dot is green for the exact text "Ativo" that carregar() writes and red for anything
    // else, so both places must change together.
    tabela->addWidget(rico(rotuloPerfil(QStringLiteral("<span style='color:%1'>●</span> %2")
                                            .arg(e.status == QLatin1String("Ativo") ? QStringLiteral("#16A34A")
                                                                                    : QStringLiteral("#DC2626"),
                                                 e.status))),
                      i + 1, 3);
    if (e.atual)
      tabela->addWidget(
          rotuloPerfil(QStringLiteral("Empresa Ativa"),
                       QStringLiteral("background:#DCFCE7;color:#15803D;border-radius:8px;padding:2px 8px;"
                                      "font-size:11px;font-weight:700;")),
          i + 1, 4);
  }
  static_cast<QVBoxLayout*>(emp->layout())->addLayout(tabela);
  corpo_->addWidget(emp);

  // permissions
  auto* perms = secaoPerfil(QStringLiteral("Minhas Permissões"),
                            QStringLiteral("Permissões efetivas atribuídas ao seu usuário na empresa selecionada para "
                                           "consulta."),
                            true);
  auto* pv = static_cast<QVBoxLayout*>(perms->layout());
  // With a single company there is nothing to choose, and the selector is left out.
  if (empresas_.size() >= 2) {
    auto* r = new QHBoxLayout;
    r->addWidget(rotuloPerfil(QStringLiteral("Consultar permissões na empresa:")));
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("consultaEmpresa"));
    int atualIdx = 0;
    for (int i = 0; i < empresas_.size(); ++i) {
      combo->addItem(empresas_[i].nome + (empresas_[i].atual ? QStringLiteral(" (Ativa)") : QString()));
      // Matches by id, so the rebuilt combo shows the company chosen before the redraw.
      if (consultada_ && consultada_->id == empresas_[i].id) atualIdx = i;
    }
    combo->setCurrentIndex(atualIdx);
    // activated reports choices made by the user, not setCurrentIndex(). consultar() rebuilds the
    // page and discards this very combo, so the call is queued until the combo has finished
    // handling the choice.
    connect(combo, &QComboBox::activated, this, [self](int i) {
      if (self)
        QMetaObject::invokeMethod(
            self,
            [self, i] {
              if (self) self->consultar(i);
            },
            Qt::QueuedConnection);
    });
    r->addWidget(combo);
    r->addStretch();
    pv->addLayout(r);
  }
  for (const auto& [modulo, lista] : permissoes_) {
    // Counts the granted entries for the heading: three granted out of eight reads "3 de 8
    // concedidas".
    int concedidas = 0;
    for (const auto& p : lista) concedidas += p.concedida ? 1 : 0;
    pv->addWidget(rico(rotuloPerfil(QStringLiteral("<b>%1</b> <span style='color:#64748B'>— %2 de %3 concedidas</span>")
                                        .arg(modulo.toHtmlEscaped())
                                        .arg(concedidas)
                                        .arg(lista.size()),
                                    QStringLiteral("margin-top:8px;color:#0F172A;"))));
    // Refused permissions are listed as well, in grey with a dash, so the user sees what is
    // missing and not just what is granted.
    for (const auto& p : lista)
      pv->addWidget(
          rico(rotuloPerfil(QStringLiteral("<span style='color:%1'>%2</span> <b>%3</b> — %4 "
                                           "<span style='color:%1;font-size:11px'>[%5]</span>")
                                .arg(p.concedida ? QStringLiteral("#16A34A") : QStringLiteral("#94A3B8"),
                                     p.concedida ? QStringLiteral("✔") : QStringLiteral("–"), p.nome.toHtmlEscaped(),
                                     p.descricao.toHtmlEscaped(),
                                     p.concedida ? QStringLiteral("Concedida") : QStringLiteral("Não concedida")),
                            QStringLiteral("color:#334155;font-size:12px;"))));
  }
  // one line per entry: wrapped rich text would be squeezed by the scrolling column
  for (QLabel* l : perms->findChildren<QLabel*>()) l->setWordWrap(false);
  corpo_->addWidget(perms);
  // Takes up the spare height, so the cards stay at the top instead of spreading over a tall
  // window.
  corpo_->addStretch();
}
