/*
 * Builds the company settings page as a column of cards and writes the whole set back in one save.
 * Provider values are first copied into the state e_, then the cards are built from it; switches,
 * radios and dropdowns write back to e_, while most text fields are read by name through campos_
 * only when a test or save needs them. Dependencies that were not injected are resolved from the
 * MainLayout above the widget, so loading and building may have to wait for the first show. The
 * SMTP test and the protection phrase run in the background and return through a guarded pointer.
 */
#include "screens/configuracoes/empresa_configuracoes_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/input_formatters.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "screens/configuracoes/empresa_tela_kit.h"
#include "screens/configuracoes/pdv_avisos_sonoros_screen.h"
#include "screens/main_layout/main_layout.h"
#include "services/empresa/frase_protecao_service.h"
#include "services/sound/pdv_sound_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

using namespace EmpresaTelaKit;

namespace {

// These names are both what the dropdown lists, in this order, and what is stored under cor_tema.
// Renaming one would turn an already stored name into an unlisted value, which itensComExtra then
// appends as an extra item.
const QStringList& temasEmpresaConfig() {
  static const QStringList t = {QStringLiteral("Verde Musgo"),    QStringLiteral("Azul Marinho ERP"),
                                QStringLiteral("Azul Clássico"),  QStringLiteral("Verde Negócio"),
                                QStringLiteral("Verde Floresta"), QStringLiteral("Verde Menta"),
                                QStringLiteral("Verde Petróleo"), QStringLiteral("Laranja Energia"),
                                QStringLiteral("Roxo Premium"),   QStringLiteral("Vermelho Forte"),
                                QStringLiteral("Preto Moderno"),  QStringLiteral("Cinza Grafite"),
                                QStringLiteral("Vinho Bordô"),    QStringLiteral("Turquesa"),
                                QStringLiteral("Ciano"),          QStringLiteral("Índigo"),
                                QStringLiteral("Lavanda"),        QStringLiteral("Rosa"),
                                QStringLiteral("Âmbar"),          QStringLiteral("Lima"),
                                QStringLiteral("Teal"),           QStringLiteral("Slate"),
                                QStringLiteral("Personalizado")};
  return t;
}

// Changes only the text shown. The stored value stays the plain name, so "Verde Musgo" is still
// what gets compared and saved even though the list shows a longer label.
QString rotuloTemaEmpresa(const QString& t) {
  if (t == QLatin1String("Verde Musgo")) return QStringLiteral("Verde Musgo (Padrão Balcora)");
  if (t == QLatin1String("Personalizado")) return QStringLiteral("Cor Personalizada (Hex)");
  return t;
}

// Items of a fixed list; a non-empty value outside it is added last under its own name.
QList<AppDropdownItem> itensComExtra(const QList<std::pair<QString, QString>>& base, const QString& valor) {
  QList<AppDropdownItem> out;
  bool achou = false;
  for (const auto& [v, rotulo] : base) {
    out.append({v, rotulo, {}});
    if (v == valor) achou = true;
  }
  // Keeps a stored value visible even when the list has no entry for it: with the three fonts as
  // base and "Arial" stored, the result has four items, the last being Arial as both value and
  // label. An empty value adds nothing, so the caller has to choose what to show for it.
  if (!achou && !valor.isEmpty()) out.append({valor, valor, {}});
  return out;
}

// The stored spelling of a switch. carregarValoresIniciais compares the two financial keys with
// exactly "true", so another spelling written here would read back as off.
QString textoBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The choice shown: the value when listed, else the default when listed, else the first.
QString tomExibido(const QList<PdvSoundOption>& opcoes, const QString& valor, const QString& padrao) {
  for (const auto& o : opcoes)
    if (o.id == valor) return valor;
  for (const auto& o : opcoes)
    if (o.id == padrao) return padrao;
  // An empty list gives an empty id, since first() may not be called on an empty list.
  return opcoes.isEmpty() ? QString() : opcoes.first().id;
}

}  // namespace

// With an injected configuration provider the page is complete when the constructor returns.
// Without one, building waits for showEvent, because the parent chain that leads to MainLayout may
// not exist yet at this point.
EmpresaConfiguracoesScreen::EmpresaConfiguracoesScreen(EmpresaConfiguracoesDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("EmpresaConfiguracoesScreen"));
  pilha_ = new QStackedLayout(this);
  auto* pagina = new QWidget(this);
  raiz_ = new QVBoxLayout(pagina);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  // The page has to be the first widget in the stack: closing the sound centre goes back to index
  // 0.
  pilha_->addWidget(pagina);
  if (deps_.configuracoes) {
    resolverDependencias();
    carregarValoresIniciais();
    construir();
  }
}

EmpresaConfiguracoesScreen::~EmpresaConfiguracoesScreen() = default;

// Runs at each show, but loads and builds only while construido_ is false. Hiding and showing the
// screen again therefore keeps the edits in progress instead of reloading them.
void EmpresaConfiguracoesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!construido_) {
    resolverDependencias();
    carregarValoresIniciais();
    construir();
  }
}

// Fills only the slots that are still empty, so whatever the caller injected wins. It must run
// before carregarValoresIniciais and construir, which read the provider, the sound service and the
// administrator check from deps_.
void EmpresaConfiguracoesScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  // Climbs the parents and stops at the nearest MainLayout. When there is none, the providers and
  // the two navigation callbacks stay as injected, possibly empty, and their users test for that.
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    if (!deps_.configuracoes)
      deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
    if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
  }
  if (!deps_.sons) deps_.sons = &PdvSoundService::instance();
  if (!deps_.testarSmtp) {
    deps_.testarSmtp = [](const QString& d, const QString& h, int p, const QString& r, const QString& s, bool ssl,
                          const QString& u) {
      return EmailService::instance().testarConexaoSMTP(d, h, p, r, s, ssl, u);
    };
  }
  if (!deps_.ehAdministrador) {
    // The lambda holds a guarded pointer and looks the user up at each call. It follows a change
    // of login, and answers false when nobody is logged in or the provider has been destroyed.
    QPointer<UsuarioProvider> usuarios = deps_.usuarios;
    deps_.ehAdministrador = [usuarios] {
      return usuarios && usuarios->usuarioLogado() && usuarios->usuarioLogado()->isAdmin;
    };
  }
  // Shared ownership lets the background job in aplicarFraseProtecao hold its own reference, so
  // the service outlives the screen if that closes while the job runs.
  if (!deps_.frase) deps_.frase = std::make_shared<FraseProtecaoService>();
  if (!deps_.onVoltar && layout) {
    // The callback is stored in deps_ and may be called much later, so it tracks the layout
    // through a QPointer and does nothing once the layout is gone.
    QPointer<MainLayout> l(layout);
    deps_.onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
  if (!deps_.abrirTerminais && layout) {
    QPointer<MainLayout> l(layout);
    deps_.abrirTerminais = [l] {
      if (l) l->navegarPara(QStringLiteral("conf_terminais_equipamentos"));
    };
  }
}

void EmpresaConfiguracoesScreen::carregarValoresIniciais() {
  // the sound service's preferences; a failure only leaves the defaults
  if (deps_.sons) deps_.sons->inicializar([](const QString&) {});
  ConfiguracaoProvider* c = deps_.configuracoes;
  // Without a provider e_ keeps its initial values. The page can still be built from them, but
  // salvarTodas then refuses to write.
  if (!c) return;
  // From here on e_ is the working copy: the cards take their initial state from it and the
  // switches change it, so it has to be filled before construir. Nothing typed or toggled later
  // reloads it.
  e_.pdvExibirResumoFechamento = c->pdvExibirResumoFechamento();
  e_.pdvImprimirResumoFechamento = c->pdvImprimirResumoFechamento();
  e_.pdvExigirConferenciaCega = c->pdvExigirConferenciaCega();
  e_.pdvSugerirAtacado = c->pdvSugerirAtacado();
  e_.pdvAbrirGavetaDinheiro = c->pdvAbrirGavetaDinheiro();
  e_.pdvSolicitarCpfPrimeiroItem = c->pdvSolicitarCpfPrimeiroItem();
  e_.pdvPermitirAlterarQuantidade = c->pdvPermitirAlterarQuantidade();
  e_.pdvAvisoRapidoNaoEncontrado = c->pdvAvisoRapidoNaoEncontrado();
  e_.pdvSomAlertaNaoEncontrado = c->pdvSomAlertaNaoEncontrado();
  e_.pdvTipoSomNaoEncontrado = c->pdvTipoSomNaoEncontrado();
  e_.pdvSomSucessoLeitura = c->pdvSomSucessoLeitura();
  e_.pdvTipoSomSucesso = c->pdvTipoSomSucesso();
  e_.permitirEstoqueNegativo = c->permitirEstoqueNegativo();
  // A key that was never saved counts as on, through the default "true". The comparison is exact,
  // so a stored "1" or "TRUE" would read as off. The discount authorisation below follows the same
  // rule.
  e_.financeiroPermitirFiado =
      c->obter(QStringLiteral("financeiro_permitir_fiado"), QStringLiteral("true")) == QLatin1String("true");
  e_.financeiroExigirAutorizacaoDesconto = c->obter(QStringLiteral("financeiro_exigir_autorizacao_desconto"),
                                                    QStringLiteral("true")) == QLatin1String("true");
  e_.permitirEditarValoresNfe = c->permitirEditarValoresNfe();
  // Of the SMTP settings only this flag is copied into the state. Host, port, user and the other
  // texts are read from the provider when cartaoEmail creates their fields, and live in those
  // fields afterwards.
  e_.emailSsl = c->emailSmtpSsl();
  e_.corTema = c->corTema();
  e_.corPersonalizadaHex = c->corPersonalizadaHex();
  e_.fonteFamilia = c->fonteFamilia();
  e_.tamanhoFontePDV = c->tamanhoFontePDV();
  e_.pesoFontePDV = c->pesoFontePDV();
  // any value but the restaurant's runs the menu as retail (the demonstration writes a free text):
  // the radio shows the mode the menu is in
  e_.tipoEstabelecimento =
      c->isRestauranteModo() ? QStringLiteral("RESTAURANTE") : QStringLiteral("COMERCIO");
}

// Returns null for a name that was never registered, for example "fraseNova" when the
// administrator card was not built. Callers test the pointer before using it.
AppTextField* EmpresaConfiguracoesScreen::campo(const QString& nome) const { return campos_.value(nome); }

// Registers a field under the name that campo() looks up and returns the same pointer, so it can
// wrap the creation inside an addWidget call. Names have to be unique on the screen: a second
// field under the same name would replace the first in the map, and the save would read the wrong
// one.
AppTextField* EmpresaConfiguracoesScreen::texto(const QString& nome, AppTextField* c) {
  c->setObjectName(QStringLiteral("campo_") + nome);
  campos_.insert(nome, c);
  return c;
}

void EmpresaConfiguracoesScreen::construir() {
  // Set before any widget exists, so that a show event arriving during or after the build does not
  // add the page a second time.
  construido_ = true;
  AppPageHeader::Options h;
  h.title = QStringLiteral("Configurações da Empresa");
  h.subtitle = QStringLiteral("Parâmetros operacionais e regras de negócio da empresa");
  h.onBack = [this] { voltar(); };
  raiz_->addWidget(new AppPageHeader(h, this));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* fundo = new QWidget(scroll);
  fundo->setObjectName(QStringLiteral("empresaConfigFundo"));
  fundo->setStyleSheet(QStringLiteral("QWidget#empresaConfigFundo{background:#F8FAFC;}"));
  auto* centro = new QHBoxLayout(fundo);
  centro->setContentsMargins(24, 24, 24, 24);
  auto* coluna = new QWidget(fundo);
  coluna->setMaximumWidth(1000);
  auto* v = new QVBoxLayout(coluna);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(20);
  v->addWidget(cartaoTipo());
  v->addWidget(cartaoPdv());
  v->addWidget(cartaoEstoque());
  v->addWidget(cartaoFinanceiro());
  v->addWidget(cartaoFiscal());
  v->addWidget(cartaoEmail());
  v->addWidget(cartaoAparencia());
  // The administrator check is made once, while building. For anyone else the card and its fields
  // do not exist, and a later change of user does not add or remove it; aplicarFraseProtecao
  // therefore checks again by itself.
  if (deps_.ehAdministrador && deps_.ehAdministrador()) v->addWidget(cartaoFrase_ = montarCartaoFrase());
  v->addStretch();
  centro->addStretch();
  // The column takes the available width up to its maximum of 1000, and the stretches on both
  // sides share what is left. In a 1600 wide area that centres it, while in a narrow one it simply
  // fills the space between the margins.
  centro->addWidget(coluna, 100);
  centro->addStretch();
  scroll->setWidget(fundo);
  raiz_->addWidget(scroll, 1);

  AppFormFooter::Options f;
  f.onCancel = [this] { voltar(); };
  f.saveLabel = QStringLiteral("Salvar Alterações");
  f.onSave = [this] { salvarTodas(); };
  f.maxWidth = 1000;
  rodape_ = new AppFormFooter(f, this);
  raiz_->addWidget(rodape_);
  // the keys the header and the footer show, wherever the focus is in the window
  AppScreenShortcutActions teclas;
  // The shortcut asks the footer to save rather than calling salvarTodas, so key and button share
  // one route. rodape_ has to be assigned before these actions can fire.
  teclas.onSave = [this] { rodape_->requestSave(); };
  teclas.onBack = [this] { voltar(); };
  new AppScreenShortcuts(this, std::move(teclas));
}

// Shared by the header, the footer's cancel and the shortcut. Edits that were not saved are not
// asked about, and without a callback the call has no effect.
void EmpresaConfiguracoesScreen::voltar() {
  if (deps_.onVoltar) deps_.onVoltar();
}

QWidget* EmpresaConfiguracoesScreen::cartaoTipo() {
  auto* corpo = new QWidget;
  auto* h = new QHBoxLayout(corpo);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(16);
  // One handler serves both radios. It stores the choice and then pushes the new group value to
  // each radio, which is how the one not clicked learns that it is no longer selected. It reads
  // radiosTipo_ at click time, so filling that list after the radios are created is fine.
  auto escolher = [this](const QVariant& v) {
    e_.tipoEstabelecimento = v.toString();
    for (QWidget* r : radiosTipo_) static_cast<AppRadio*>(r)->setGroupValue(e_.tipoEstabelecimento);
  };
  auto* comercio =
      new AppRadio(QStringLiteral("COMERCIO"), e_.tipoEstabelecimento, QStringLiteral("Comércio Tradicional / Varejo"),
                   QStringLiteral("Mercados, lojas de roupas, ferragens, atacarejos e depósitos"), escolher, corpo);
  auto* restaurante = new AppRadio(
      QStringLiteral("RESTAURANTE"), e_.tipoEstabelecimento, QStringLiteral("Restaurante e Alimentação"),
      QStringLiteral("Habilita mesas, comandas, setor de produção KDS e cardápio digital"), escolher, corpo);
  radiosTipo_ = {comercio, restaurante};
  h->addWidget(comercio, 1);
  h->addWidget(restaurante, 1);
  return cartaoSecao(corpo,
                     QStringLiteral("Define quais módulos e telas operacionais são apresentados no menu lateral"),
                     QStringLiteral("Tipo de Estabelecimento e Módulos"));
}

QWidget* EmpresaConfiguracoesScreen::cartaoPdv() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  // The inner lambda captures the field by reference and outlives this method. That holds only
  // because the arguments are members of e_, which live as long as the screen; passing a local
  // bool here would leave the switch writing to dead memory.
  auto sw = [&](const QString& t, const QString& x, bool& campo) {
    v->addWidget(linhaSwitch(
        t, x, campo, [&campo](bool b) { campo = b; }, nullptr, corpo));
  };
  sw(QStringLiteral("Exibir Resumo no Fechamento do Caixa"),
     QStringLiteral("Mostra os totais apurados em dinheiro, cartão e PIX ao fechar o caixa"),
     e_.pdvExibirResumoFechamento);
  sw(QStringLiteral("Imprimir Resumo de Fechamento Automaticamente"),
     QStringLiteral("Despacha o cupom de fechamento para a impressora do caixa ao encerrar turno"),
     e_.pdvImprimirResumoFechamento);
  sw(QStringLiteral("Fechamento às Cegas (Conferência Cega)"),
     QStringLiteral("O operador informa os valores em dinheiro contados sem ver o saldo do sistema antes"),
     e_.pdvExigirConferenciaCega);
  sw(QStringLiteral("Sugerir Preço de Atacado por Quantidade"),
     QStringLiteral("Aplica automaticamente a tabela de atacado quando o item atinge a quantidade mínima"),
     e_.pdvSugerirAtacado);
  sw(QStringLiteral("Abrir Gaveta ao Receber Dinheiro"),
     QStringLiteral("Dispara o pulso elétrico para abertura automática da gaveta conectada"),
     e_.pdvAbrirGavetaDinheiro);
  sw(QStringLiteral("Solicitar CPF/CNPJ na Nota ao Bipar o 1º Item (Legislação Fiscal)"),
     QStringLiteral("Apresenta a tela de identificação facultativa da NFC-e (Lei Federal nº 12.741/2012 e Programas de "
                    "Cidadania Fiscal) logo ao registrar o primeiro produto da venda"),
     e_.pdvSolicitarCpfPrimeiroItem);
  sw(QStringLiteral("Permitir Alterar Quantidade no PDV"),
     QStringLiteral("Permite ao operador alterar a quantidade de itens vendidos diretamente no caixa e via "
                    "atalhos/multiplicador"),
     e_.pdvPermitirAlterarQuantidade);
  sw(QStringLiteral("Modo Rápido e Fluido no PDV (Sem popups de travamento)"),
     QStringLiteral("Ao bipar código inexistente ou balança não encontrada, limpa a busca, refoca e avisa rapidamente "
                    "sem travar a digitação com janelas modais"),
     e_.pdvAvisoRapidoNaoEncontrado);

  // Builds the tone row for either sound, with the flag selecting the icon, the options, the state
  // field and the dropdown pointer. The two rows differ in nothing else, so a change here affects
  // both.
  auto linhaTom = [this, corpo](bool sucesso) {
    auto* linha = new QWidget(corpo);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(24, 0, 0, 6);
    h->setSpacing(10);
    h->addWidget(sucesso ? icone(QStringLiteral("check_circle"), 18, QColor(0x16, 0xA3, 0x4A), linha)
                         : icone(QStringLiteral("error"), 18, QColor(0xDC, 0x26, 0x26), linha));
    h->addWidget(new QLabel(sucesso ? QStringLiteral("Tom de Sucesso:") : QStringLiteral("Tom do Alerta:"), linha));
    const QList<PdvSoundOption> opcoes =
        sucesso ? PdvSoundService::opcoesSonsSucesso() : PdvSoundService::opcoesSonsErro();
    AppDropdown::Options o;
    for (const auto& op : opcoes) o.items.append({op.id, op.nome, {}});
    const QString atual = sucesso ? e_.pdvTipoSomSucesso : e_.pdvTipoSomNaoEncontrado;
    // Only the display falls back to the default tone. The state keeps the stored id until another
    // tone is picked, so opening and saving the page does not replace an id the list does not
    // know.
    o.value =
        tomExibido(opcoes, atual, sucesso ? QStringLiteral("sucesso_beep_padrao") : QStringLiteral("erro_beep_duplo"));
    // Picking a tone stores it and plays it at once, so the operator hears the choice without
    // pressing the test button.
    o.onChanged = [this, sucesso](const QVariant& v) {
      (sucesso ? e_.pdvTipoSomSucesso : e_.pdvTipoSomNaoEncontrado) = v.toString();
      if (deps_.sons) deps_.sons->tocarSom(v.toString());
    };
    auto* dd = new AppDropdown(o, linha);
    (sucesso ? tomSucesso_ : tomAlerta_) = dd;
    h->addWidget(dd, 1);
    auto* ouvir = AppButton::secondary(
        QStringLiteral("Ouvir / Testar"), [this, sucesso] { ouvirTom(sucesso); }, linha);
    ouvir->setIconName(QStringLiteral("volume_up"));
    ouvir->setButtonSize(AppButtonSize::small);
    h->addWidget(ouvir);
    return linha;
  };

  v->addWidget(linhaSwitch(
      QStringLiteral("Aviso Sonoro de Leitura com Sucesso (Código de Barras)"),
      QStringLiteral("Toca um beep confirmatório no PDV ao bipar ou adicionar um produto ao "
                     "carrinho com sucesso"),
      e_.pdvSomSucessoLeitura, [this](bool b) { definirSomSucesso(b); }, nullptr, corpo));
  linhaTomSucesso_ = linhaTom(true);
  // The row starts in step with its switch; after that definirSomSucesso keeps it so. A hidden row
  // keeps its chosen tone, which is still saved.
  linhaTomSucesso_->setVisible(e_.pdvSomSucessoLeitura);
  v->addWidget(linhaTomSucesso_);
  v->addWidget(linhaSwitch(
      QStringLiteral("Aviso Sonoro de Produto Não Encontrado"),
      QStringLiteral("Toca um alerta sonoro imediato no PDV quando um produto ou etiqueta de "
                     "balança não for localizado"),
      e_.pdvSomAlertaNaoEncontrado, [this](bool b) { definirSomAlerta(b); }, nullptr, corpo));
  linhaTomAlerta_ = linhaTom(false);
  linhaTomAlerta_->setVisible(e_.pdvSomAlertaNaoEncontrado);
  v->addWidget(linhaTomAlerta_);

  auto* central = new QWidget(corpo);
  auto* ch = new QHBoxLayout(central);
  ch->setContentsMargins(0, 6, 0, 0);
  ch->addWidget(caixaInfo(QStringLiteral("Central Completa de Avisos Sonoros do PDV"),
                          QStringLiteral("Personalize volumes e sons de 28 eventos (Vendas, Produtos, Balança, "
                                         "Maquininha, Caixa e Fiscal)."),
                          QColor(0xEF, 0xF6, 0xFF), QColor(0xBF, 0xDB, 0xFE), QColor(0x1E, 0x3A, 0x8A), central),
                1);
  // Opens the centre as a layer over this page rather than navigating away, so edits not yet saved
  // here survive the visit.
  auto* abrir = AppButton::secondary(
      QStringLiteral("Abrir Central de Sons"), [this] { abrirCentralSons(); }, central);
  abrir->setIconName(QStringLiteral("graphic_eq"));
  ch->addWidget(abrir, 0, Qt::AlignVCenter);
  v->addWidget(central);
  return cartaoSecao(corpo, QStringLiteral("Regras operacionais para abertura, fechamento e comportamento no caixa"),
                     QStringLiteral("Vendas e Frente de Caixa (PDV)"));
}

// Updates the state and the visibility of the tone row together. The pointer test covers a call
// made before the card is built.
void EmpresaConfiguracoesScreen::definirSomSucesso(bool ligado) {
  e_.pdvSomSucessoLeitura = ligado;
  if (linhaTomSucesso_) linhaTomSucesso_->setVisible(ligado);
}

void EmpresaConfiguracoesScreen::definirSomAlerta(bool ligado) {
  e_.pdvSomAlertaNaoEncontrado = ligado;
  if (linhaTomAlerta_) linhaTomAlerta_->setVisible(ligado);
}

// Plays the tone held in the state, saved or not. The two ids that stand for silence get a notice
// instead, since playing them would leave the operator wondering whether the button works.
void EmpresaConfiguracoesScreen::ouvirTom(bool sucesso) {
  const QString valor = sucesso ? e_.pdvTipoSomSucesso : e_.pdvTipoSomNaoEncontrado;
  if (sucesso && valor == QLatin1String("sucesso_desativado")) {
    avisar(false, QStringLiteral("O tom de sucesso está configurado como Silencioso (Desativado)."));
    return;
  }
  if (!sucesso && valor == QLatin1String("erro_desativado")) {
    avisar(false, QStringLiteral("O tom está configurado como Silencioso (Desativado)."));
    return;
  }
  if (deps_.sons) deps_.sons->tocarSom(valor);
  const QList<PdvSoundOption> opcoes =
      sucesso ? PdvSoundService::opcoesSonsSucesso() : PdvSoundService::opcoesSonsErro();
  // Starts from the first option's name and replaces it when the id matches a listed one, so the
  // notice has a name whenever the list is not empty.
  QString rotulo = opcoes.isEmpty() ? QString() : opcoes.first().nome;
  for (const auto& o : opcoes)
    if (o.id == valor) rotulo = o.nome;
  avisar(false, QStringLiteral("Reproduzindo tom: ") + rotulo);
}

void EmpresaConfiguracoesScreen::abrirCentralSons() {
  // One overlay at a time: while sobreposta_ is set, further clicks are ignored instead of
  // stacking more screens.
  if (sobreposta_) return;
  QPointer<EmpresaConfiguracoesScreen> self(this);
  auto* tela = new PdvAvisosSonorosScreen(
      deps_.sons,
      [self] {
        // The overlay may call this more than once or after the page is gone. Both cases end here,
        // because the first call clears sobreposta_.
        if (!self || !self->sobreposta_) return;
        QWidget* t = self->sobreposta_;
        // Cleared before the overlay is released, so the centre can be opened again straight away
        // and nothing keeps a pointer to a widget about to be deleted.
        self->sobreposta_ = nullptr;
        self->pilha_->setCurrentIndex(0);
        // Deletion is deferred because the overlay is the caller of this callback and is still on
        // the stack.
        t->deleteLater();
      },
      this);
  sobreposta_ = tela;
  pilha_->addWidget(tela);
  pilha_->setCurrentWidget(tela);
}

QWidget* EmpresaConfiguracoesScreen::cartaoEstoque() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(linhaSwitch(
      QStringLiteral("Permitir Saldo de Estoque Negativo"),
      QStringLiteral("Permite concluir vendas e saídas mesmo quando a quantidade em estoque for "
                     "zero ou menor"),
      e_.permitirEstoqueNegativo, [this](bool b) { e_.permitirEstoqueNegativo = b; }, nullptr, corpo));
  return cartaoSecao(corpo, QStringLiteral("Regra centralizada de controle de saldos físicos e inventário"),
                     QStringLiteral("Políticas de Estoque"));
}

QWidget* EmpresaConfiguracoesScreen::cartaoFinanceiro() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(linhaSwitch(
      QStringLiteral("Permitir Vendas a Prazo / Fiado"),
      QStringLiteral("Habilita a forma de pagamento \"A Prazo\" para clientes cadastrados"), e_.financeiroPermitirFiado,
      [this](bool b) { e_.financeiroPermitirFiado = b; }, nullptr, corpo));
  v->addWidget(linhaSwitch(
      QStringLiteral("Exigir Autorização do Gerente para Descontos Acima do Teto"),
      QStringLiteral("Solicita senha administrativa quando o desconto concedido ultrapassa a "
                     "margem autorizada"),
      e_.financeiroExigirAutorizacaoDesconto, [this](bool b) { e_.financeiroExigirAutorizacaoDesconto = b; }, nullptr,
      corpo));
  AppTextField::Options o;
  o.label = QStringLiteral("Limite Padrão de Crédito Inicial por Cliente (R$)");
  o.hint = QStringLiteral("500,00");
  // The limit is handled as text with a decimal comma and is not parsed on this screen. If the key
  // was never saved, or there is no provider, the field starts at "500,00".
  o.initialValue = deps_.configuracoes ? deps_.configuracoes->obter(QStringLiteral("financeiro_limite_credito_padrao"),
                                                                    QStringLiteral("500,00"))
                                       : QStringLiteral("500,00");
  auto* credito = texto(QStringLiteral("credito"), new AppTextField(o, corpo));
  credito->setMaximumWidth(360);
  v->addWidget(credito);
  return cartaoSecao(corpo, QStringLiteral("Limites de faturamento a prazo, fiado e alçadas de autorização"),
                     QStringLiteral("Regras Financeiras e Crédito"));
}

QWidget* EmpresaConfiguracoesScreen::cartaoFiscal() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(linhaSwitch(
      QStringLiteral("Permitir Edição Manual de Itens e Valores na NF-e"),
      QStringLiteral("Habilita a edição fina de impostos e valores unitários no formulário de "
                     "emissão de NF-e"),
      e_.permitirEditarValoresNfe, [this](bool b) { e_.permitirEditarValoresNfe = b; }, nullptr, corpo));
  auto* linha = new QWidget(corpo);
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(caixaInfo(QStringLiteral("Séries Fiscais e Numeração por Terminal"),
                         QStringLiteral("A numeração e as séries fiscais de NFC-e e NF-e são configuradas diretamente "
                                        "em cada terminal operacional (Configurações > Terminais e Configurações)."),
                         QColor(0xF0, 0xFD, 0xF4), QColor(0xBB, 0xF7, 0xD0), QColor(0x16, 0x65, 0x34), linha),
               1);
  auto* terminais = AppButton::primary(
      QStringLiteral("Configurar Terminais"),
      [this] {
        if (deps_.abrirTerminais) deps_.abrirTerminais();
      },
      linha);
  terminais->setIconName(QStringLiteral("arrow_forward"));
  h->addWidget(terminais, 0, Qt::AlignVCenter);
  v->addWidget(linha);
  return cartaoSecao(corpo, QStringLiteral("Regras gerais de emissão e controle centralizado de séries fiscais"),
                     QStringLiteral("Parâmetros Fiscais da Empresa"));
}

// Creates the fields that testarEnvioEmail and valoresParaSalvar later find by name, so renaming
// one here without changing those readers would make them see an empty string.
QWidget* EmpresaConfiguracoesScreen::cartaoEmail() {
  ConfiguracaoProvider* c = deps_.configuracoes;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);

  auto* chips = new QWidget(corpo);
  auto* ch = new QHBoxLayout(chips);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(8);
  ch->addWidget(new QLabel(QStringLiteral("Provedor Pré-configurado: "), chips));
  // Emptied first because aplicarProvedorEmail walks this list, and it must hold only the buttons
  // created below.
  chipsProvedor_.clear();
  for (const auto& [id, rotulo] : {std::pair{QStringLiteral("GMAIL"), QStringLiteral("Gmail")},
                                   std::pair{QStringLiteral("OUTLOOK"), QStringLiteral("Outlook / Office 365")},
                                   std::pair{QStringLiteral("OUTRO"), QStringLiteral("Personalizado")}}) {
    // The id is copied by an init capture: the loop variable is gone by the time of the click, and
    // C++17 does not allow a plain capture of a structured binding.
    auto* b = new AppButton(
        rotulo, [this, id = id] { aplicarProvedorEmail(id); }, chips);
    b->setButtonSize(AppButtonSize::small);
    // The id travels on the button itself, which lets aplicarProvedorEmail decide which chip to
    // highlight by comparing this property instead of the visible label.
    b->setProperty("provedor", id);
    b->setEmphasis(id == e_.provedorEmail ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    chipsProvedor_.append(b);
    ch->addWidget(b);
  }
  ch->addStretch();
  v->addWidget(chips);

  // Puts widgets side by side with the given stretch weights. With host 2, port 1 and the checkbox
  // 0, the host gets about twice the port's width and the checkbox keeps its natural size.
  auto linha = [corpo](QList<std::pair<QWidget*, int>> itens) {
    auto* w = new QWidget(corpo);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    for (auto& [item, peso] : itens) h->addWidget(item, peso);
    return w;
  };
  auto campoTexto = [&](const QString& nome, const QString& rotulo, const QString& dica, const QString& valor,
                        bool oculto = false) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = valor;
    o.obscure = oculto;
    return texto(nome, new AppTextField(o, corpo));
  };
  auto* host = campoTexto(QStringLiteral("host"), QStringLiteral("Host SMTP *"), QString::fromLatin1(kHostGmail),
                          c ? c->emailSmtpHost() : QString());
  auto* porta = campoTexto(QStringLiteral("porta"), QStringLiteral("Porta *"), QStringLiteral("587"),
                           QString::number(c ? c->emailSmtpPorta() : 587));
  ssl_ = new QCheckBox(QStringLiteral("SSL / TLS"), corpo);
  ssl_->setChecked(e_.emailSsl);
  // The checkbox writes to the state, and both the test and the save read the state, so changes
  // made by code through setChecked also arrive there.
  connect(ssl_, &QCheckBox::toggled, this, [this](bool b) { e_.emailSsl = b; });
  v->addWidget(linha({{host, 2}, {porta, 1}, {ssl_, 0}}));
  v->addWidget(linha({{campoTexto(QStringLiteral("usuario"), QStringLiteral("Usuário SMTP *"),
                                  QStringLiteral("contato@suaempresa.com.br"), c ? c->emailSmtpUsuario() : QString()),
                       1},
                      {campoTexto(QStringLiteral("senha"), QStringLiteral("Senha ou Senha de App *"), QString(),
                                  c ? c->emailSmtpSenha() : QString(), true),
                       1}}));
  v->addWidget(linha({{campoTexto(QStringLiteral("remetente"), QStringLiteral("E-mail Remetente (De:)"),
                                  QStringLiteral("nfe@suaempresa.com.br"), c ? c->emailRemetente() : QString()),
                       1},
                      {campoTexto(QStringLiteral("nomeExibicao"), QStringLiteral("Nome de Exibição"),
                                  QStringLiteral("Nome da Empresa"), c ? c->emailNomeExibicao() : QString()),
                       1}}));
  v->addWidget(campoTexto(QStringLiteral("bcc"), QStringLiteral("Cópia Oculta Fixa (Bcc)"),
                          QStringLiteral("contabilidade@escritorio.com.br (recebe cópia de todos os envios)"),
                          c ? c->emailCopiaOculta() : QString()));
  botaoTeste_ = AppButton::secondary(
      QStringLiteral("Testar Conexão SMTP com Servidor"), [this] { testarEnvioEmail(); }, corpo);
  botaoTeste_->setIconName(QStringLiteral("send"));
  v->addWidget(botaoTeste_, 0, Qt::AlignLeft);
  return cartaoSecao(corpo, QStringLiteral("Envio automático de XML, DANFE e relatórios para clientes e contabilidade"),
                     QStringLiteral("Servidor de E-mail de Envio (SMTP)"));
}

// Highlights the chosen chip and, for the two known providers, fills in host, port 587 and SSL.
// "OUTRO" stops after the highlight, leaving what was typed untouched. User, password and sender
// are never changed, and the chip itself is not among the saved values.
void EmpresaConfiguracoesScreen::aplicarProvedorEmail(const QString& provedor) {
  e_.provedorEmail = provedor;
  for (AppButton* b : chipsProvedor_)
    b->setEmphasis(b->property("provedor").toString() == provedor ? AppButtonEmphasis::primary
                                                                  : AppButtonEmphasis::standard);
  QString host;
  if (provedor == QLatin1String("GMAIL"))
    host = QString::fromLatin1(kHostGmail);
  else if (provedor == QLatin1String("OUTLOOK"))
    host = QString::fromLatin1(kHostOutlook);
  else
    return;
  if (AppTextField* f = campo(QStringLiteral("host"))) f->setText(host);
  if (AppTextField* f = campo(QStringLiteral("porta"))) f->setText(QStringLiteral("587"));
  // Set directly as well as through the checkbox: toggled fires only when the check state really
  // changes, and the checkbox may not exist.
  e_.emailSsl = true;
  if (ssl_) ssl_->setChecked(true);
}

// Tests what is typed at this moment, without saving it first. The texts are trimmed as in
// valoresParaSalvar, so a password pasted with a trailing space is tested in the same form it
// would be saved in.
void EmpresaConfiguracoesScreen::testarEnvioEmail() {
  auto val = [this](const char* n) {
    AppTextField* f = campo(QString::fromLatin1(n));
    return f ? f->text().trimmed() : QString();
  };
  const QString host = val("host"), usuario = val("usuario"), senha = val("senha");
  bool ok = false;
  int porta = val("porta").toInt(&ok);
  // Text that is not a whole number, such as an empty field or "abc", is tested as port 587.
  if (!ok) porta = 587;
  QString remetente = val("remetente");
  // An empty sender falls back to the SMTP user for the test, so it is not one of the required
  // fields checked next.
  if (remetente.isEmpty()) remetente = usuario;
  if (host.isEmpty() || usuario.isEmpty() || senha.isEmpty()) {
    avisar(true, QStringLiteral("Preencha Host, Usuário e Senha do SMTP para testar."));
    return;
  }
  // A second click while a test is running is dropped. The flag is set only after the field
  // checks, so an incomplete form cannot leave the button loading.
  if (testandoEmail_) return;
  testandoEmail_ = true;
  if (botaoTeste_) botaoTeste_->setLoading(true);
  // Everything the job needs is copied here, on the interface thread. The worker then touches
  // neither the widgets nor deps_, which may be gone before the server answers.
  const bool ssl = e_.emailSsl;
  auto testar = deps_.testarSmtp;
  QPointer<EmpresaConfiguracoesScreen> self(this);
  runInBackground<ResultadoEnvioEmail>(
      this, [=] { return testar(usuario, host, porta, remetente, senha, ssl, usuario); },
      [self](ResultadoEnvioEmail r, std::exception_ptr erro) {
        // The screen may have been closed while the server was being contacted; there is then
        // nothing to update or to notify.
        if (!self) return;
        self->testandoEmail_ = false;
        if (self->botaoTeste_) self->botaoTeste_->setLoading(false);
        if (!erro && r.enviado()) {
          self->avisar(false, QStringLiteral("Conexão SMTP validada com sucesso! E-mail operacional."));
          return;
        }
        // The message comes from the exception if there was one, else from the service's result,
        // and the generic text is used only when that is empty. Success needs both no exception
        // and a result marked as sent.
        QString msg = erro ? describeException(erro) : r.mensagem;
        if (msg.isEmpty()) msg = QStringLiteral("Falha ao autenticar ou conectar no servidor SMTP.");
        self->avisar(true, QStringLiteral("Erro no teste de e-mail: ") + msg);
      });
}

// Edits to theme, colour code and fonts go to the provider as they are made, so the effect can be
// judged before saving. The receipt message is different: it stays in its field until the save.
QWidget* EmpresaConfiguracoesScreen::cartaoAparencia() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);

  auto* linhaTema = new QWidget(corpo);
  auto* ht = new QHBoxLayout(linhaTema);
  ht->setContentsMargins(0, 0, 0, 0);
  ht->setSpacing(12);
  QList<std::pair<QString, QString>> temas;
  for (const QString& t : temasEmpresaConfig()) temas.append({t, rotuloTemaEmpresa(t)});
  AppDropdown::Options ot;
  ot.label = QStringLiteral("Tema Principal de Cores");
  // A stored theme outside the list stays selectable as an extra item. An empty one is shown as
  // "Verde Musgo", but the state remains empty until a theme is chosen.
  ot.items = itensComExtra(temas, e_.corTema);
  ot.value = e_.corTema.isEmpty() ? QStringLiteral("Verde Musgo") : e_.corTema;
  ot.onChanged = [this](const QVariant& val) { escolherTema(val.toString()); };
  tema_ = new AppDropdown(ot, linhaTema);
  tema_->setObjectName(QStringLiteral("dropdownTema"));
  ht->addWidget(tema_, 2);
  AppTextField::Options oh;
  oh.label = QStringLiteral("Código Hex (#RRGGBB)");
  oh.hint = QStringLiteral("#476E57");
  oh.initialValue = e_.corPersonalizadaHex;
  // The colour code is trimmed and handed on at each change without being validated here, so the
  // provider also receives half-typed codes such as "#47".
  oh.onChanged = [this](const QString& t) {
    e_.corPersonalizadaHex = t.trimmed();
    atualizarAparenciaEmTempoReal();
  };
  hexBox_ = texto(QStringLiteral("hex"), new AppTextField(oh, linhaTema));
  // The code matters only for the custom theme, so the field is hidden for the others. Its value
  // stays in the state and is saved all the same, ready for a return to the custom theme.
  hexBox_->setVisible(e_.corTema == QLatin1String("Personalizado"));
  ht->addWidget(hexBox_, 1);
  v->addWidget(linhaTema);

  auto* linhaFontes = new QWidget(corpo);
  auto* hf = new QHBoxLayout(linhaFontes);
  hf->setContentsMargins(0, 0, 0, 0);
  hf->setSpacing(12);
  // The pointer to member tells the handler which text of Estado to change, so one lambda serves
  // the three font dropdowns. It is applied to e_ at the time of the change.
  auto dropdown = [this, linhaFontes](const QString& rotulo, const QList<std::pair<QString, QString>>& itens,
                                      const QString& valor, const QString& exibidoPadrao, QString Estado::*alvo) {
    AppDropdown::Options o;
    o.label = rotulo;
    o.items = itensComExtra(itens, valor);
    bool listado = false;
    for (const auto& [id, r] : itens) listado = listado || id == valor;
    // A non-empty value is shown as it is, because itensComExtra has already listed it if it was
    // missing. Only an empty one shows the default: "" in the font family gives "Segoe UI", while
    // "Arial" gives "Arial".
    o.value = listado ? valor : (valor.isEmpty() ? exibidoPadrao : valor);
    o.onChanged = [this, alvo](const QVariant& val) {
      e_.*alvo = val.toString();
      atualizarAparenciaEmTempoReal();
    };
    return new AppDropdown(o, linhaFontes);
  };
  hf->addWidget(dropdown(QStringLiteral("Família de Fonte"),
                         {{QStringLiteral("Segoe UI"), QStringLiteral("Segoe UI (Windows Padrão)")},
                          {QStringLiteral("Roboto"), QStringLiteral("Roboto")},
                          {QStringLiteral("Inter"), QStringLiteral("Inter")}},
                         e_.fonteFamilia, QStringLiteral("Segoe UI"), &Estado::fonteFamilia),
                1);
  hf->addWidget(dropdown(QStringLiteral("Tamanho das Fontes no PDV"),
                         {{QStringLiteral("Pequeno"), QStringLiteral("Pequeno")},
                          {QStringLiteral("Normal"), QStringLiteral("Normal")},
                          {QStringLiteral("Médio"), QStringLiteral("Médio")},
                          {QStringLiteral("Grande"), QStringLiteral("Grande (Recomendado)")},
                          {QStringLiteral("Gigante"), QStringLiteral("Gigante")}},
                         e_.tamanhoFontePDV, QStringLiteral("Grande"), &Estado::tamanhoFontePDV),
                1);
  hf->addWidget(dropdown(QStringLiteral("Destaque de Preços"),
                         {{QStringLiteral("Normal"), QStringLiteral("Normal")},
                          {QStringLiteral("Seminegrito"), QStringLiteral("Seminegrito")},
                          {QStringLiteral("Negrito Extra"), QStringLiteral("Negrito Extra")}},
                         e_.pesoFontePDV, QStringLiteral("Seminegrito"), &Estado::pesoFontePDV),
                1);
  v->addWidget(linhaFontes);

  AppTextField::Options om;
  om.label = QStringLiteral("Mensagem de Rodapé do Cupom de Venda");
  om.hint = QStringLiteral("Ex: Obrigado pela preferência! Volte sempre.");
  om.initialValue = deps_.configuracoes ? deps_.configuracoes->mensagemComprovante() : QString();
  v->addWidget(texto(QStringLiteral("mensagem"), new AppTextField(om, corpo)));
  return cartaoSecao(corpo, QStringLiteral("Personalização de cores, tipografia e mensagem de rodapé dos comprovantes"),
                     QStringLiteral("Aparência e Identidade Visual"));
}

// The state has to change before the live update, which sends what e_ holds. The colour field
// appears or disappears in the same step.
void EmpresaConfiguracoesScreen::escolherTema(const QString& tema) {
  e_.corTema = tema;
  if (hexBox_) hexBox_->setVisible(tema == QLatin1String("Personalizado"));
  atualizarAparenciaEmTempoReal();
}

// Sends the five appearance values together, even when just one changed, so the provider sees a
// consistent set. The arguments are not in the order in which the page shows them; check the order
// when adding one.
void EmpresaConfiguracoesScreen::atualizarAparenciaEmTempoReal() {
  if (!deps_.configuracoes) return;
  deps_.configuracoes->atualizarAparenciaEmTempoReal(e_.corPersonalizadaHex, e_.corTema, e_.fonteFamilia,
                                                     e_.pesoFontePDV, e_.tamanhoFontePDV);
}

// Shows the phrase in use on this computer, hidden and read-only, beside a separate field for a
// new one. Keeping them apart means the current phrase changes on screen only after
// aplicarFraseProtecao has succeeded.
QWidget* EmpresaConfiguracoesScreen::montarCartaoFrase() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addWidget(caixaInfo(
      QStringLiteral("Use a mesma frase em todos os terminais da empresa"),
      QStringLiteral("As senhas guardadas (SMTP, tokens e senha do certificado digital) são protegidas com esta "
                     "frase. Um terminal com outra frase não consegue lê-las. Guarde-a em local seguro."),
      QColor(0xFF, 0xFB, 0xEB), QColor(0xFD, 0xE6, 0x8A), QColor(0x92, 0x40, 0x0E), corpo));
  AppTextField::Options oa;
  oa.label = QStringLiteral("Frase de proteção deste computador");
  oa.initialValue = ProtecaoSegredos::passphrase();
  oa.readOnly = true;
  oa.obscure = true;
  auto* atual = texto(QStringLiteral("fraseAtual"), new AppTextField(oa, corpo));
  // The button keeps no flag of its own: it reads the field's echo mode and switches to the
  // opposite, so hidden text becomes visible and visible text hidden again.
  auto* mostrar = new AppIconButton(QStringLiteral("visibility"), QStringLiteral("Exibir frase"), [atual] {
    atual->setObscure(atual->input()->echoMode() != QLineEdit::Normal ? false : true);
  });
  atual->setSuffixWidget(mostrar);
  v->addWidget(atual);
  AppTextField::Options on;
  on.label = QStringLiteral("Nova frase ou frase de outro terminal da empresa");
  on.hint = QStringLiteral("Pelo menos %1 caracteres").arg(FraseProtecaoService::kTamanhoMinimo);
  on.obscure = true;
  v->addWidget(texto(QStringLiteral("fraseNova"), new AppTextField(on, corpo)));
  reencriptar_ =
      new QCheckBox(QStringLiteral("Recriptografar com a nova frase os segredos guardados neste banco"), corpo);
  v->addWidget(reencriptar_);
  botaoFrase_ = AppButton::secondary(
      QStringLiteral("Aplicar Frase de Proteção"),
      [this] { aplicarFraseProtecao(reencriptar_ && reencriptar_->isChecked()); }, corpo);
  botaoFrase_->setIconName(QStringLiteral("key"));
  v->addWidget(botaoFrase_, 0, Qt::AlignLeft);
  return cartaoSecao(corpo, QStringLiteral("Visível somente para administradores"),
                     QStringLiteral("Frase de Proteção da Instalação"));
}

// Checks run from cheapest to most costly: busy, administrator, phrase rules, and only then the
// background job. The user is checked here as well because the card may have been built under
// another login.
void EmpresaConfiguracoesScreen::aplicarFraseProtecao(bool reencriptar) {
  if (aplicandoFrase_ || !deps_.frase) return;
  if (!(deps_.ehAdministrador && deps_.ehAdministrador())) {
    avisar(true, QStringLiteral("Somente um administrador pode alterar a frase de proteção."));
    return;
  }
  AppTextField* f = campo(QStringLiteral("fraseNova"));
  // Taken exactly as typed, unlike the other fields: leading or trailing spaces are part of the
  // phrase, and trimming them would give a different one.
  const QString nova = f ? f->text() : QString();
  try {
    // Rejects an unacceptable phrase by throwing, and the exception's own text is what the
    // operator sees. At this point nothing has been changed and no busy flag is set.
    FraseProtecaoService::validar(nova);
  } catch (const AppException& e) {
    avisar(true, e.mensagem());
    return;
  }
  aplicandoFrase_ = true;
  if (botaoFrase_) botaoFrase_->setLoading(true);
  auto servico = deps_.frase;
  QPointer<EmpresaConfiguracoesScreen> self(this);
  // Service, phrase and option are copied into the job, so it can finish even if the screen
  // closes. In that case the phrase may well have been applied, with no notice shown.
  runInBackground<FraseProtecaoAnalise>(
      this, [servico, nova, reencriptar] { return servico->aplicar(nova, reencriptar); },
      [self, nova](FraseProtecaoAnalise a, std::exception_ptr erro) {
        if (!self) return;
        self->aplicandoFrase_ = false;
        if (self->botaoFrase_) self->botaoFrase_->setLoading(false);
        // On failure both fields stay as they are: the first still shows the phrase it had, and
        // the new one can be corrected and tried again.
        if (erro) {
          self->avisar(true, QStringLiteral("Frase de proteção não alterada: ") + describeException(erro));
          return;
        }
        // The read-only field now has to show the phrase just applied, and the entry field is
        // emptied so the same text is not submitted again by accident.
        if (AppTextField* atual = self->campo(QStringLiteral("fraseAtual"))) atual->setText(nova);
        if (AppTextField* nf = self->campo(QStringLiteral("fraseNova"))) nf->setText({});
        // secrets this terminal could not read before may be readable now
        if (self->deps_.configuracoes) self->deps_.configuracoes->carregarConfiguracoes();
        self->avisar(false, QStringLiteral("Frase de proteção aplicada neste computador (%1 de %2 segredo(s) "
                                           "legível(is)).")
                                .arg(a.legiveisNova + (a.perdidos > 0 ? a.perdidos : 0))
                                .arg(a.segredos));
      });
}

// Collects the complete set of keys, changed or not, so one save writes every setting of the page.
// Choices come from e_ and texts from the fields. A key has to be spelled the way the provider
// reads it, or the value would be saved and never seen again.
QVariantMap EmpresaConfiguracoesScreen::valoresParaSalvar() const {
  // Trims the text, so " 750,00 " is stored as "750,00". A name that is not registered gives an
  // empty string, which would be saved as such, so the names used below must match those given to
  // texto().
  auto val = [this](const char* n) {
    AppTextField* f = campo(QString::fromLatin1(n));
    return f ? f->text().trimmed() : QString();
  };
  QVariantMap m;
  m.insert(QStringLiteral("pdv_exibir_resumo_fechamento"), textoBool(e_.pdvExibirResumoFechamento));
  m.insert(QStringLiteral("pdv_imprimir_resumo_fechamento"), textoBool(e_.pdvImprimirResumoFechamento));
  m.insert(QStringLiteral("pdv_exigir_conferencia_cega"), textoBool(e_.pdvExigirConferenciaCega));
  m.insert(QStringLiteral("pdv_sugerir_atacado"), textoBool(e_.pdvSugerirAtacado));
  m.insert(QStringLiteral("pdv_abrir_gaveta_dinheiro"), textoBool(e_.pdvAbrirGavetaDinheiro));
  m.insert(QStringLiteral("pdv_solicitar_cpf_primeiro_item"), textoBool(e_.pdvSolicitarCpfPrimeiroItem));
  m.insert(QStringLiteral("pdv_permitir_alterar_quantidade"), textoBool(e_.pdvPermitirAlterarQuantidade));
  m.insert(QStringLiteral("pdv_aviso_rapido_nao_encontrado"), textoBool(e_.pdvAvisoRapidoNaoEncontrado));
  m.insert(QStringLiteral("pdv_som_alerta_nao_encontrado"), textoBool(e_.pdvSomAlertaNaoEncontrado));
  m.insert(QStringLiteral("pdv_tipo_som_nao_encontrado"), e_.pdvTipoSomNaoEncontrado);
  m.insert(QStringLiteral("pdv_som_sucesso_leitura"), textoBool(e_.pdvSomSucessoLeitura));
  m.insert(QStringLiteral("pdv_tipo_som_sucesso"), e_.pdvTipoSomSucesso);
  m.insert(QStringLiteral("permitir_estoque_negativo"), textoBool(e_.permitirEstoqueNegativo));
  m.insert(QStringLiteral("financeiro_permitir_fiado"), textoBool(e_.financeiroPermitirFiado));
  m.insert(QStringLiteral("financeiro_exigir_autorizacao_desconto"), textoBool(e_.financeiroExigirAutorizacaoDesconto));
  m.insert(QStringLiteral("financeiro_limite_credito_padrao"), val("credito"));
  m.insert(QStringLiteral("nfe_permitir_editar_valores"), textoBool(e_.permitirEditarValoresNfe));
  m.insert(QStringLiteral("email_remetente"), val("remetente"));
  m.insert(QStringLiteral("email_nome_exibicao"), val("nomeExibicao"));
  m.insert(QStringLiteral("email_smtp_host"), val("host"));
  // Saved as the text in the field, like the other entries of this map; no number conversion
  // happens here.
  m.insert(QStringLiteral("email_smtp_porta"), val("porta"));
  m.insert(QStringLiteral("email_smtp_usuario"), val("usuario"));
  m.insert(QStringLiteral("email_smtp_senha"), val("senha"));
  m.insert(QStringLiteral("email_copia_oculta"), val("bcc"));
  m.insert(QStringLiteral("email_smtp_ssl"), textoBool(e_.emailSsl));
  m.insert(QStringLiteral("cor_tema"), e_.corTema);
  // Taken from the state and not from the field, which is equivalent because the field's handler
  // stores each change already trimmed.
  m.insert(QStringLiteral("cor_personalizada_hex"), e_.corPersonalizadaHex);
  m.insert(QStringLiteral("fonte_familia"), e_.fonteFamilia);
  m.insert(QStringLiteral("tamanho_fonte_pdv"), e_.tamanhoFontePDV);
  m.insert(QStringLiteral("peso_fonte_pdv"), e_.pesoFontePDV);
  m.insert(QStringLiteral("mensagem_comprovante"), val("mensagem"));
  m.insert(QStringLiteral("tipo_estabelecimento"), e_.tipoEstabelecimento);
  return m;
}

// Saves on the calling thread, so the window waits until the provider returns. salvando_ rejects a
// second request that arrives meanwhile, from the button or the shortcut, and a missing provider
// ends the call without any notice.
void EmpresaConfiguracoesScreen::salvarTodas() {
  if (salvando_ || !deps_.configuracoes) return;
  salvando_ = true;
  if (rodape_) rodape_->setSaving(true);
  try {
    deps_.configuracoes->salvarTodas(valoresParaSalvar());
    // The flag and the footer are reset on both paths, before the notice. Leaving out either reset
    // would block further saves or keep the footer in its saving state.
    salvando_ = false;
    if (rodape_) rodape_->setSaving(false);
    avisar(false, QStringLiteral("Configurações da empresa salvas com sucesso!"));
  } catch (...) {
    salvando_ = false;
    if (rodape_) rodape_->setSaving(false);
    avisar(true, QStringLiteral("Erro ao salvar configurações: ") + describeException(std::current_exception()));
  }
}

// The single exit for messages to the operator. The last text is also kept in ultimoAviso_, so it
// can still be read after the toast has disappeared.
void EmpresaConfiguracoesScreen::avisar(bool erro, const QString& mensagem) {
  ultimoAviso_ = mensagem;
  if (erro)
    AppToast::error(this, mensagem);
  else
    AppToast::info(this, mensagem);
}
