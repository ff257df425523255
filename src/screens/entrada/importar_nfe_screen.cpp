/*
 * Turns the XML of an incoming electronic invoice into a stored pre-entry and walks the user
 * through five steps towards booking it. The text comes from a chosen file, the automatic folder
 * or a paste and goes through processarXmlString, which parses it, has it stored and, where the
 * fiscal status asks for it, consults the authority on a worker; mostrarNotaLida then fills the
 * screen's state and opens step 1. A stored draft comes in through retomarPreEntradaPorId instead.
 * The steps share nfe_ (the parsed note), pre_ (the stored pre-entry) and etapa_ (the current
 * step, from 0), and widgets hold no state of record: code changes those fields and calls
 * reconstruir(), which builds header, step bar and page anew. While processando_ is set an overlay
 * covers the screen and new loads are turned away.
 */
#include "screens/entrada/importar_nfe_screen.h"

#include <algorithm>

#include "core/app_exception.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "repositories/armazem_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_ui.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "services/compras/confirmacao_nfe_recebida_service.h"
#include "services/compras/pre_entrada_service.h"
#include "services/fiscal/nfe_recebida_conferencia.h"
#include "services/fiscal/nfe_xml_parser_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The position in this list is the value of etapa_, one less than the number in the label: "3.
// Fornecedor & produtos" is etapa_ 2. construirIndicador makes one chip per entry, so the order
// has to match the switch in reconstruir() and the limits in etapaClicavel().
const QStringList kTitulosEtapas = {QStringLiteral("1. Selecionar XML"), QStringLiteral("2. Validar nota"),
                                    QStringLiteral("3. Fornecedor & produtos"), QStringLiteral("4. Revisar entrada"),
                                    QStringLiteral("5. Confirmar")};

// Reads what() as UTF-8, so accented messages come out right only when the exception carries its
// text in that encoding.
QString inNfeTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Puts a step's content in a scroll area, centred and no wider than largura. The content has
// stretch 100 against spacers of 0, so it takes the width first, and what exceeds its maximum goes
// to the two sides: with 980 in a view of 1380 pixels, about 200 are left on each. The returned
// scroll area owns the column and the content.
QWidget* inNfeColunaCentral(QWidget* conteudo, int largura = 980) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Without this the inner widget would keep its own size instead of following the view's width,
  // and there would be nothing to centre in.
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto* fora = new QWidget;
  fora->setObjectName(QStringLiteral("colunaCentral"));
  fora->setStyleSheet(QStringLiteral("QWidget#colunaCentral{background:transparent;}"));
  auto* h = new QHBoxLayout(fora);
  h->addStretch();
  conteudo->setMaximumWidth(largura);
  h->addWidget(conteudo, 100);
  h->addStretch();
  scroll->setWidget(fora);
  return scroll;
}

// Makes a white card with a border. The style is tied to the object name because QLabel is itself
// a QFrame: a plain QFrame rule would draw the border round each label inside the card too. The
// name thus has two uses, the style's selector and the handle for finding the card, and renaming
// the object afterwards would lose the border.
QFrame* inNfeCartao(const QString& nome = {}) {
  auto* f = new QFrame;
  f->setObjectName(nome.isEmpty() ? QStringLiteral("cartaoNfe") : nome);
  f->setStyleSheet(QStringLiteral("QFrame#%1{background:white; border:1px solid #E2E8F0; border-radius:12px;}")
                       .arg(f->objectName()));
  return f;
}

}  // namespace

// Builds the parts that outlive a step: the root layout, the processing overlay and the shortcuts.
// reconstruir() comes last because it fills raiz_ and may raise overlay_, so both must exist by
// then. The dependencies may still be incomplete here; showEvent completes them.
ImportarNfeScreen::ImportarNfeScreen(EntradaDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ImportarNfeScreen"));
  // each step is a form whose main act follows its fields: Enter from the last goes to it, past
  // the header's other buttons
  setProperty(AppKeyboardNavigation::kFormularioProperty, true);
  // A QWidget subclass does not paint a background set by style sheet unless this attribute is on.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ImportarNfeScreen{background:#F1F5F9;}"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  // The overlay is a child of the screen but is not in raiz_, since it has to lie over the page
  // and not take a place below it. That is why its geometry is set by hand, in resizeEvent and in
  // definirProcessando.
  overlay_ = new QWidget(this);
  overlay_->setObjectName(QStringLiteral("overlayProcessando"));
  overlay_->setAttribute(Qt::WA_StyledBackground);
  overlay_->setStyleSheet(QStringLiteral("QWidget#overlayProcessando{background:rgba(0,0,0,89);}"));
  auto* ov = new QVBoxLayout(overlay_);
  auto* cartao = inNfeCartao(QStringLiteral("cartaoProcessando"));
  auto* cv = new QVBoxLayout(cartao);
  cv->setContentsMargins(28, 20, 28, 20);
  overlayTexto_ = EntradaUi::titulo(mensagem_, 14);
  cv->addWidget(overlayTexto_);
  ov->addStretch();
  ov->addWidget(cartao, 0, Qt::AlignCenter);
  ov->addStretch();
  overlay_->hide();
  instalarAtalhos();
  carregarArmazens();
  reconstruir();
}

ImportarNfeScreen::~ImportarNfeScreen() = default;

// Opens the importer as a page over contexto and, if text is given, starts loading it at once.
// Text that begins with "<" after trimming is taken as the XML itself and anything else as a path:
// "<nfeProc ..." is parsed, "notas/a.xml" is opened from disk. Returns null without a contexto,
// and a guarded pointer's value otherwise, so the caller should check it before use.
ImportarNfeScreen* ImportarNfeScreen::abrirComoPagina(QWidget* contexto, const QString& arquivoOuXml,
                                                      std::function<void()> aoFechar) {
  if (!contexto) return nullptr;
  // The builder below writes to this local through a reference, so it has to run before
  // abrirPaginaSobreposta returns. QPointer makes it null again should the page be destroyed in
  // the meantime.
  QPointer<ImportarNfeScreen> criada;
  abrirPaginaSobreposta(
      contexto,
      [&criada, contexto](std::function<void()> fechar) -> QWidget* {
        EntradaDependencias d;
        d.resolverDe(contexto);
        d.onVoltar = {};  // a page of its own: leaving closes the page
        auto* s = new ImportarNfeScreen(d);
        s->fecharPagina_ = std::move(fechar);
        criada = s;
        return s;
      },
      std::move(aoFechar));
  if (criada && !arquivoOuXml.trimmed().isEmpty()) {
    const QString t = arquivoOuXml.trimmed();
    if (t.startsWith(QLatin1Char('<')))
      criada->processarXmlString(t, QStringLiteral("xml_colado.xml"), t.size());
    else
      criada->carregarArquivo(t);
  }
  return criada;
}

// Completes the dependencies on the first show only, when the screen has its place in the widget
// tree to resolve them from. A page opened by abrirComoPagina had this done from its contexto and
// is recognised by fecharPagina_; its onVoltar stays empty so that sair() closes the page instead
// of moving the screen behind it. The warehouses are loaded again because the branch may only be
// known now.
void ImportarNfeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!resolvido_) {
    resolvido_ = true;
    const bool tinhaVoltar = static_cast<bool>(deps_.onVoltar);
    if (!fecharPagina_) deps_.resolverDe(this);
    if (!tinhaVoltar && fecharPagina_) deps_.onVoltar = {};
    carregarArmazens();
  }
}

void ImportarNfeScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  overlay_->setGeometry(rect());
}

// Switches the overlay and the flag that turns new loads away. The message is replaced only when
// switching on, so a call with false needs none and the old text stays until the next use. Raising
// matters because reconstruir() adds new siblings, which are stacked above older ones.
void ImportarNfeScreen::definirProcessando(bool ligado, const QString& mensagem) {
  processando_ = ligado;
  if (ligado) mensagem_ = mensagem;
  overlayTexto_->setText(mensagem_);
  overlay_->setGeometry(rect());
  overlay_->setVisible(ligado);
  if (ligado) overlay_->raise();
}

void ImportarNfeScreen::erro(const QString& tituloPopup, const QString& mensagem) {
  showBlurredPopup(this, mensagem, tituloPopup, PopupType::error);
}

// Leaves by the first way that exists: onVoltar for a screen reached by navigation, otherwise
// fecharPagina_ for a page of its own. With neither set it does nothing.
void ImportarNfeScreen::sair() {
  if (deps_.onVoltar) {
    deps_.onVoltar();
    return;
  }
  if (fecharPagina_) fecharPagina_();
}

// Loads the branch's warehouses and picks one only if none is chosen yet: the first marked
// isPadrao, or else the first in the list. A choice already made survives the second call from
// showEvent. A failure is logged and the screen goes on with the list it had.
void ImportarNfeScreen::carregarArmazens() {
  try {
    armazens_ = ArmazemRepository(SyncOutboxPort::padrao()).listarPorFilial(deps_.filialId().value_or(QString()), true);
    if (!armazemId_ || armazemId_->isEmpty()) {
      // An empty id counts as no choice. It is turned into an empty optional here so that the
      // fallback after the loop has a single condition to test.
      armazemId_.reset();
      for (const ArmazemModel& a : armazens_)
        if (a.isPadrao) {
          armazemId_ = a.id;
          break;
        }
      if (!armazemId_ && !armazens_.isEmpty()) armazemId_ = armazens_.first().id;
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao carregar armazéns: " + inNfeTexto(e);
  }
}

// ---------------------------------------------------------------- rules

QList<ContaPagarModel> ImportarNfeScreen::montarParcelasIniciais(const PreEntradaModel& pre, const NfeXmlModel& nfe,
                                                                 const QDateTime& agora) {
  const QString nome = nfe.emitente.nomeExibicao();
  const QString observacao = QStringLiteral("Gerado via Entrada de NF-e (") + nfe.chaveAcesso + QLatin1Char(')');
  // Fills what the instalments have in common, so the two paths below differ only in description,
  // document number, value and due date. It captures locals by reference and must not outlive this
  // call.
  auto base = [&](const QString& descricao, const QString& documento, qint64 valor, const QDateTime& vencimento) {
    ContaPagarModel c;
    c.id = UuidUtil::v7();
    c.descricao = descricao;
    c.fornecedorNome = nome;
    c.documentoNumero = documento;
    c.valorCentavos = valor;
    c.dataEmissao = nfe.dataEmissao;
    c.dataVencimento = vencimento;
    c.status = QStringLiteral("PENDENTE");
    c.observacao = observacao;
    c.version = 1;
    c.criadoEm = QDateTime::currentDateTime();
    return c;
  };
  QList<ContaPagarModel> r;
  const auto& dups = nfe.duplicatas;
  if (!dups.isEmpty()) {
    // the duplicates without a value share what the valued ones leave of the note, the last of
    // them taking the division's remainder: the payables never exceed the note
    qint64 comValor = 0;
    qint64 semValor = 0;
    int ultimaSemValor = -1;
    for (int i = 0; i < dups.size(); ++i) {
      // Anything below one centavo, zero and negatives included, counts as a duplicate without a
      // value. The loop further down repeats the same test, and the two must agree or the shares
      // would not add up.
      if (dups[i].valorCentavos < 1) {
        ++semValor;
        ultimaSemValor = i;
      } else {
        comValor += dups[i].valorCentavos;
      }
    }
    // Example with a total of 10000 centavos and duplicates of 3000, 0, 0 and 0: resto is 7000,
    // parte is 7000 / 3 = 2333, and the last takes 2333 + (7000 - 6999) = 2334, so the four add up
    // to 10000. If the valued ones already reach the total, resto is held at 0 and the others get
    // 0 instead of a negative value.
    const qint64 resto = std::max<qint64>(0, pre.valorTotalCentavos - comValor);
    // The test for semValor keeps the division away from zero when each duplicate has a value of
    // its own.
    const qint64 parte = semValor > 0 ? resto / semValor : 0;
    for (int i = 0; i < dups.size(); ++i) {
      const NfeDuplicataXmlModel& d = dups[i];
      qint64 valor = d.valorCentavos;
      if (valor < 1) valor = parte + (i == ultimaSemValor ? resto - parte * semValor : 0);
      r << base(
          QStringLiteral("NF-e ") + nfe.numero + QStringLiteral(" Parc. ") + d.numero + QStringLiteral(" - ") + nome,
          nfe.numero + QLatin1Char('/') + d.numero, valor, d.dataVencimento);
    }
    return r;
  }
  // With no duplicates the whole total falls due 2592000 seconds after agora, which is 30 days of
  // 86400 seconds. The time of day is carried along.
  r << base(QStringLiteral("NF-e ") + nfe.numero + QStringLiteral(" - ") + nome, nfe.numero, pre.valorTotalCentavos,
            agora.addSecs(2592000));
  return r;
}

// Compares the note's recipient with one company document, both put through the same normalisation
// first. An empty recipient is refused before the comparison, otherwise a note without a document
// would match a company without one.
bool ImportarNfeScreen::destinatarioConfere(const NfeXmlModel& nfe, const QString& cnpjEmpresa) {
  if (!nfe.destinatario) return false;
  const QString dest = DocumentNormalizer::normalizeCpfCnpj(nfe.destinatario->cnpjCpf);
  return !dest.isEmpty() && dest == DocumentNormalizer::normalizeCpfCnpj(cnpjEmpresa);
}

// Suggests the CFOP for the whole entry from the two states: 1.102 when issuer and company are in
// the same one, 2.102 otherwise. Case and outer spaces are ignored, so " sp" and "SP" give 1.102.
// An issuer without a state gets 2.102, even when the company's state is empty too.
QString ImportarNfeScreen::cfopPadrao(const std::optional<QString>& ufEmitente, const QString& ufEmpresa) {
  const QString uf = ufEmitente.value_or(QString()).trimmed().toUpper();
  return !uf.isEmpty() && uf == ufEmpresa.trimmed().toUpper() ? QStringLiteral("1.102") : QStringLiteral("2.102");
}

double ImportarNfeScreen::lerFator(const QString& texto) {
  bool ok = false;
  const double v = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 1;
}

qint64 ImportarNfeScreen::lerCentavos(const QString& texto) {
  // "1.234,56" as the fields show it, "12.50" as some paste it
  const qint64 c = CurrencyFormatter::parseToCentavos(texto);
  // A magnitude above this limit, 10,000,000,000,000.00 in currency units, is treated as
  // unreadable and becomes 0, which leaves later sums in 64 bits ample room. The limit itself
  // still passes, and so does a negative value within it.
  return (c < 0 ? -c : c) > 1000000000000000LL ? 0 : c;
}

// ---------------------------------------------------------------- frame

void ImportarNfeScreen::reconstruir() {
  if (filtroCampo_) filtroTexto_ = filtroCampo_->text().trimmed();
  // Where the focus is must be read now: hiding the old page below moves the focus away from its
  // controls.
  const bool buscaComFoco = filtroCampo_ && filtroCampo_->input()->hasFocus();
  QWidget* focoAntes = QApplication::focusWidget();
  // True when the focus is on this screen or nowhere. If another window or dialog holds it, the
  // rebuild leaves it there and does not pull it back.
  const bool focoAqui = !focoAntes || focoAntes == this || isAncestorOf(focoAntes);
  for (QWidget* w : {cabecalho_, indicador_, conteudo_})
    if (w) {
      w->hide();
      w->setParent(nullptr);  // out of findChild's reach until it goes
      // Deleted later and not at once because reconstruir() is often called from the click handler
      // of a button on the very page being replaced; deleting it here would destroy the button
      // while its handler is still running.
      w->deleteLater();
    }
  cabecalho_ = construirCabecalho();
  indicador_ = construirIndicador();
  switch (etapa_) {
    case 1:
      conteudo_ = construirEtapa1();
      break;
    case 2:
      conteudo_ = construirEtapa2();
      break;
    case 3:
      conteudo_ = construirEtapa3();
      break;
    case 4:
      conteudo_ = construirEtapa4();
      break;
    default:
      conteudo_ = construirEtapa0();
      break;
  }
  raiz_->addWidget(cabecalho_);
  raiz_->addWidget(indicador_);
  raiz_->addWidget(conteudo_, 1);
  // The widgets just added were stacked above the overlay, so during processing it has to be
  // brought to the front again.
  if (processando_) overlay_->raise();
  // the focused control went with the old page: the keys (arrows, Esc, the F keys) keep a
  // target on the new one
  if (focoAqui) {
    if (etapa_ == 2 && buscaComFoco && filtroCampo_)
      filtroCampo_->input()->setFocus();
    else if (etapa_ == 2 && listaScroll_)
      listaScroll_->setFocus();
    else
      setFocus();
  }
}

QWidget* ImportarNfeScreen::construirCabecalho() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("cabecalhoImportacao"));
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("QWidget#cabecalhoImportacao{background:white; border-bottom:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(16, 10, 16, 10);
  // The arrow leaves at once when there is nothing to pause, that is with no pre-entry loaded or
  // with one already concluded. In the other cases it goes through the dialog of
  // cancelarConferencia().
  auto* voltar = AppButton::ghost(QStringLiteral("arrow_back"), QString(), [this] {
    if (!pre_ || pre_->status == StatusPreEntrada::entradaConcluida)
      sair();
    else
      cancelarConferencia();
  });
  voltar->setObjectName(QStringLiteral("botaoVoltarCabecalho"));
  voltar->setTooltipText(QStringLiteral("Voltar"));
  h->addWidget(voltar);
  auto* tv = new QVBoxLayout;
  tv->addWidget(EntradaUi::titulo(QStringLiteral("Importar Nota Fiscal"), 18));
  tv->addWidget(
      EntradaUi::cinza(QStringLiteral("Confira os dados da nota e vincule os produtos antes de dar entrada.")));
  h->addLayout(tv, 1);
  auto* menu = new QComboBox;
  menu->setObjectName(QStringLiteral("menuSelecionarXml"));
  menu->setToolTip(QStringLiteral("Selecionar XML"));
  menu->addItem(QStringLiteral("Selecionar XML"));
  menu->addItem(QStringLiteral("Selecionar Arquivo XML"), QStringLiteral("ARQUIVO"));
  menu->addItem(QStringLiteral("Pasta Automática (C:\\xml_gi...)"), QStringLiteral("PASTA"));
  menu->addItem(QStringLiteral("Colar Texto XML"), QStringLiteral("COLAR"));
  // The combo box serves as a menu. Entry 0 is the caption and carries no data, so choosing it
  // matches none of the actions. The caption is put back before the action runs, since an action
  // may rebuild the header; setting the index from code does not emit activated, so the handler
  // does not call itself.
  connect(menu, qOverload<int>(&QComboBox::activated), this, [this, menu](int i) {
    const QString v = menu->itemData(i).toString();
    menu->setCurrentIndex(0);
    if (v == QLatin1String("ARQUIVO")) selecionarArquivoUnico();
    if (v == QLatin1String("PASTA")) abrirModalPastaAutomatica();
    if (v == QLatin1String("COLAR")) colarXmlManualmente();
  });
  h->addWidget(menu);
  auto* hist = AppButton::secondary(QStringLiteral("Consultar importações"), [this] { abrirHistoricoImportacoes(); });
  hist->setObjectName(QStringLiteral("botaoConsultarImportacoes"));
  hist->setIconName(QStringLiteral("history"));
  hist->setButtonSize(AppButtonSize::small);
  h->addWidget(hist);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar conferência"), [this] { cancelarConferencia(); });
  cancelar->setObjectName(QStringLiteral("botaoCancelarConferencia"));
  cancelar->setIconName(QStringLiteral("close"));
  cancelar->setButtonSize(AppButtonSize::small);
  h->addWidget(cancelar);
  return w;
}

// Says which steps may be opened directly. Without a parsed note there are none; with a note but
// no pre-entry only step 0; with an open pre-entry steps 0 to 3; step 4 opens only once the entry
// is concluded. The step bar uses this to enable its chips and irParaEtapa() checks it again.
bool ImportarNfeScreen::etapaClicavel(int i) const {
  if (!nfe_) return false;
  const int limite = !pre_ ? 0 : pre_->status == StatusPreEntrada::entradaConcluida ? 4 : 3;
  return i >= 0 && i <= limite;
}

void ImportarNfeScreen::irParaEtapa(int i) {
  if (!etapaClicavel(i)) return;
  etapa_ = i;
  reconstruir();
}

QWidget* ImportarNfeScreen::construirIndicador() {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("indicadorEtapas"));
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("QWidget#indicadorEtapas{background:#F8FAFC; border-bottom:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(16, 8, 16, 8);
  for (int i = 0; i < kTitulosEtapas.size(); ++i) {
    if (i > 0) h->addWidget(EntradaUi::cinza(QStringLiteral("›"), 16));
    QString texto = i < etapa_ ? QStringLiteral("✓ ") + kTitulosEtapas[i] : kTitulosEtapas[i];
    // A step that may not be opened gets an empty handler and is also disabled below. The current
    // and past steps keep their colours either way.
    auto* b = new AppButton(
        texto, etapaClicavel(i) ? std::function<void()>([this, i] { irParaEtapa(i); }) : std::function<void()>());
    b->setObjectName(QStringLiteral("chipEtapa%1").arg(i));
    b->setButtonSize(AppButtonSize::small);
    if (i == etapa_) {
      b->setEmphasis(AppButtonEmphasis::primary);
    } else if (i < etapa_) {
      b->setBackgroundColor(QColor(0xDC, 0xFC, 0xE7));
      b->setForegroundColor(QColor(0x16, 0x65, 0x34));
    } else {
      b->setEmphasis(AppButtonEmphasis::ghost);
    }
    b->setActionEnabled(etapaClicavel(i));
    h->addWidget(b);
    // The red count stands next to step 2, where products are linked, and is the number of items
    // that still hold up the move to step 3.
    if (i == 2 && pre_ && pre_->itensSemVinculo() > 0) {
      auto* badgeSem = EntradaUi::badge(QString::number(pre_->itensSemVinculo()), EntradaUi::kVermelho);
      badgeSem->setObjectName(QStringLiteral("badgeSemVinculo"));
      h->addWidget(badgeSem);
    }
  }
  h->addStretch();
  if (nfe_) {
    auto* resumo = EntradaUi::rotulo(
        QStringLiteral("NF-e ") + nfe_->numero + QStringLiteral(" • ") + nfe_->emitente.nomeExibicao(),
        QStringLiteral("font-weight:600; color:#334155;"));
    resumo->setWordWrap(false);
    resumo->setObjectName(QStringLiteral("resumoNota"));
    h->addWidget(resumo);
  }
  return w;
}

// Binds the screen's keys to actions that depend on the current step. The same key serves
// different steps: the one for a new record opens the file picker in step 0 and creates a product
// for the selected item in step 2. Most handlers first check paginaFilha_, so that a key pressed
// while a child page is open does not act on the screen beneath it.
void ImportarNfeScreen::instalarAtalhos() {
  AppScreenShortcutActions a;
  a.onSearch = [this] {
    if (etapa_ == 2 && filtroCampo_) filtroCampo_->input()->setFocus();
  };
  a.onNew = [this] {
    if (paginaFilha_) return;
    if (etapa_ == 0) selecionarArquivoUnico();
    if (etapa_ == 2) executarNovoItemSelecionado();
  };
  a.onEdit = [this] {
    if (paginaFilha_) return;
    if (etapa_ == 0) abrirModalPastaAutomatica();
    if (etapa_ == 2) executarVincularItemSelecionado();
  };
  a.onFilters = [this] {
    if (paginaFilha_) return;
    if (etapa_ == 0) colarXmlManualmente();
    if (etapa_ == 2) executarConversaoItemSelecionado();
  };
  a.onRefresh = [this] {
    if (!paginaFilha_) recarregar();
  };
  a.onBack = [this] {
    if (paginaFilha_) return;
    // Step 1 is handled here because executarVoltarOuCancelar() has no case for it and would leave
    // the screen where it is.
    if (etapa_ == 1) {
      etapa_ = 0;
      reconstruir();
      return;
    }
    executarVoltarOuCancelar();
  };
  a.onSave = [this] {
    if (paginaFilha_) return;
    if (etapa_ == 1) {
      etapa_ = 2;
      reconstruir();
    } else if (etapa_ == 2 || etapa_ == 3) {
      executarAvancarOuSalvar();
    }
  };
  auto enter = [this] {
    if (paginaFilha_) return;
    if (etapa_ == 0 && !nfe_) selecionarArquivoUnico();
    // one Enter, one step: the press that leaves the summary does not act on the first item too
    if (etapa_ == 1) {
      etapa_ = 2;
      reconstruir();
      return;
    }
    if (etapa_ == 2) {
      // In the search field Enter only hands the focus to the list, so that ending a search does
      // not act on an item. With the focus on the list, the next Enter acts on the selected one.
      if (filtroCampo_ && filtroCampo_->input()->hasFocus()) {
        if (listaScroll_) listaScroll_->setFocus();
        return;
      }
      const auto lista = itensFiltrados();
      // The list must not be empty before it is indexed, and itemSelecionado() has to return a
      // position within this filtered list, not within the items of the whole note.
      if (!lista.isEmpty()) executarAcaoPrincipalItem(lista[itemSelecionado()]);
    }
  };
  a.extraShortcuts = {{QKeySequence(Qt::Key_Return), enter}, {QKeySequence(Qt::Key_Enter), enter}};
  atalhos_ = new AppScreenShortcuts(this, a);
}

// Moves one step forward, or confirms the entry from step 3. Leaving step 2 requires each item to
// have a product: with two of five still unlinked, a warning names 2 and the step stays. Steps 0
// and 4 have nothing to advance to, so the call does nothing there.
void ImportarNfeScreen::executarAvancarOuSalvar() {
  if (etapa_ == 1) {
    etapa_ = 2;
    reconstruir();
  } else if (etapa_ == 2) {
    int n = 0;
    if (pre_)
      for (const PreEntradaItemModel& i : pre_->itens)
        if (!i.temProdutoVinculado()) ++n;
    if (n > 0) {
      AppToast::warning(this,
                        QStringLiteral("Vincule ou cadastre os %1 produto(s) pendente(s) antes de avançar.").arg(n));
      return;
    }
    etapa_ = 3;
    reconstruir();
  } else if (etapa_ == 3) {
    confirmarEntradaDefinitiva();
  }
}

// Goes back one thing at a time. If a filter is active the first call only clears it, and a
// further call moves: out of the screen from step 0, one step down from step 2 upwards. The field
// is checked as well as filtroTexto_ because it may hold text that has not been copied yet.
void ImportarNfeScreen::executarVoltarOuCancelar() {
  if (!filtroTexto_.isEmpty() || (filtroCampo_ && !filtroCampo_->text().isEmpty())) {
    filtroTexto_.clear();
    // The selection goes back to the top because its position referred to the filtered list, which
    // is about to change.
    itemIndex_ = 0;
    if (filtroCampo_ && etapa_ == 2) {
      filtroCampo_->clear();
      reconstruirListaItens();
    }
    return;
  }
  if (etapa_ == 0) {
    sair();  // a page of its own closes; a screen of the menu goes back
    return;
  }
  if (etapa_ >= 2) {
    --etapa_;
    reconstruir();
  }
}

// Offers to pause a review that is under way. Without a pre-entry there is no draft to speak of,
// so it leaves directly.
void ImportarNfeScreen::cancelarConferencia() {
  if (!pre_) {
    sair();
    return;
  }
  auto* corpo = EntradaUi::rotulo(
      QStringLiteral("O progresso e os vínculos realizados até aqui ficam salvos com segurança no banco "
                     "de dados.\n\nVocê pode sair agora e retomar o trabalho posteriormente sem perder "
                     "nada."),
      QStringLiteral("color:#334155; font-size:13px;"));
  AppDialog* d = nullptr;
  // The buttons start without handlers because they go into the dialog's options and so exist
  // before it does. Their actions are set further down, once there is a dialog to close.
  auto* continuar = AppButton::secondary(QStringLiteral("Continuar Conferindo"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Rascunho e Sair"), {});
  salvar->setIconName(QStringLiteral("save"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("NF-e ") + pre_->numeroNfe + QStringLiteral(" • ") + pre_->fornecedorNomeExibicao();
  o.actions = {continuar, salvar};
  o.maxWidth = 520;
  d = new AppDialog(this, QStringLiteral("Pausar ou Cancelar Conferência"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoPausarConferencia"));
  QPointer<AppDialog> pd(d);
  continuar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  // Nothing is written here; the handler closes the dialog and leaves. The order matters because
  // sair() may close the page this dialog was opened over.
  salvar->setOnPressed([this, pd] {
    if (pd) pd->accept();
    sair();
  });
  d->openOver();
}

// Reads the open pre-entry again together with its items. If it is no longer found, the copy on
// screen is kept. It does not rebuild the page, which is left to the caller, and a repository
// exception passes through to it.
void ImportarNfeScreen::recarregarPreEntradaAtual() {
  if (!pre_) return;
  const auto p = PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(pre_->id);
  if (!p) return;
  pre_ = p;
  // Cleared before the lookup so that a supplier that has since been unlinked does not stay on the
  // screen.
  fornecedor_.reset();
  if (p->fornecedorCadastrado())
    fornecedor_ = FornecedorRepository(SyncOutboxPort::padrao()).getFornecedorById(*p->fornecedorId);
}

void ImportarNfeScreen::recarregar() {
  try {
    recarregarPreEntradaAtual();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[PRE-ENTRADA] recarga:" << inNfeTexto(e);
  }
  reconstruir();
  AppToast::info(this, QStringLiteral("Dados da importação recarregados (F5)."));
}

// ---------------------------------------------------------------- step 0

QWidget* ImportarNfeScreen::construirEtapa0() {
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(24, 32, 24, 24);
  v->setSpacing(16);
  auto* cartao = inNfeCartao(QStringLiteral("cartaoSelecionarXml"));
  auto* cv = new QVBoxLayout(cartao);
  cv->setContentsMargins(32, 28, 32, 28);
  cv->setSpacing(10);
  auto* icone = EntradaUi::rotulo(QStringLiteral("⇪"), QStringLiteral("font-size:40px; color:#2563EB;"));
  icone->setAlignment(Qt::AlignCenter);
  cv->addWidget(icone);
  auto* t = EntradaUi::titulo(QStringLiteral("Selecione ou Arraste o Arquivo XML da NF-e"), 18);
  t->setAlignment(Qt::AlignCenter);
  cv->addWidget(t);
  auto* s =
      EntradaUi::cinza(QStringLiteral("Aceita arquivos XML de Nota Fiscal Eletrônica de Entrada (Modelo 55)"), 13);
  s->setAlignment(Qt::AlignCenter);
  cv->addWidget(s);
  auto* bh = new QHBoxLayout;
  bh->addStretch();
  auto* arq = AppButton::primary(QStringLiteral("Selecionar Arquivo XML (F2)"), [this] { selecionarArquivoUnico(); });
  arq->setObjectName(QStringLiteral("botaoSelecionarArquivo"));
  arq->setIconName(QStringLiteral("description"));
  auto* pasta = AppButton::secondary(QStringLiteral("Pasta Automática (F3)"), [this] { abrirModalPastaAutomatica(); });
  pasta->setObjectName(QStringLiteral("botaoPastaAutomatica"));
  pasta->setIconName(QStringLiteral("folder"));
  auto* colar = AppButton::secondary(QStringLiteral("Colar XML (F4)"), [this] { colarXmlManualmente(); });
  colar->setObjectName(QStringLiteral("botaoColarXml"));
  colar->setIconName(QStringLiteral("content_paste"));
  bh->addWidget(arq);
  bh->addWidget(pasta);
  bh->addWidget(colar);
  bh->addStretch();
  cv->addLayout(bh);
  v->addWidget(cartao);
  if (nfe_) {
    auto* p = EntradaUi::painel(EntradaUi::kVerde, QStringLiteral("painelArquivoCarregado"));
    auto* ph = new QHBoxLayout(p);
    auto* pv = new QVBoxLayout;
    pv->addWidget(EntradaUi::rotulo(QStringLiteral("Arquivo carregado: ") + nomeArquivo_.value_or(QString()),
                                    QStringLiteral("font-weight:700; color:#166534;")));
    // Shown in units of 1024 bytes with one decimal place, so 20480 bytes count as 20 KB. A note
    // without a known size shows 0.
    const QString kb =
        tamanho_ ? MaskUtils::formatarQuantidade(static_cast<double>(*tamanho_) / 1024.0, 1) : QStringLiteral("0");
    auto* detalhe = EntradaUi::rotulo(kb + QStringLiteral(" KB • NF-e ") + nfe_->numero + QStringLiteral(" (") +
                                          nfe_->emitente.nomeExibicao() + QStringLiteral(") • Valor: ") +
                                          EntradaUi::moeda(nfe_->valorTotalCentavos),
                                      QStringLiteral("color:#166534;"));
    detalhe->setObjectName(QStringLiteral("detalheArquivoCarregado"));
    pv->addWidget(detalhe);
    ph->addLayout(pv, 1);
    auto* av = AppButton::primary(QStringLiteral("Avançar para Validação →"), [this] {
      etapa_ = 1;
      reconstruir();
    });
    av->setButtonSize(AppButtonSize::small);
    ph->addWidget(av);
    v->addWidget(p);
  }
  v->addStretch();
  return inNfeColunaCentral(col, 860);
}

// Does nothing during processing. A cancelled picker gives no path and leaves the loaded note as
// it is.
void ImportarNfeScreen::selecionarArquivoUnico() {
  if (processando_) return;
  const auto caminho = SeletorArquivos::escolherArquivo(QStringLiteral("Selecionar XML da NF-e"),
                                                        QStringLiteral("Arquivos XML da NF-e (*.xml)"));
  if (!caminho || caminho->isEmpty()) return;
  carregarArquivo(*caminho);
}

// Reads the whole file, insists on UTF-8 and passes the text on with the file's name and size.
// Failure to open and failure to decode are both thrown inside the try, so they end in the same
// popup and the note already loaded stays untouched.
void ImportarNfeScreen::carregarArquivo(const QString& caminho) {
  QString texto;
  qint64 bytes = 0;
  try {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
      throw AppException(QStringLiteral("Não foi possível abrir o arquivo: ") + f.errorString());
    const QByteArray dados = f.readAll();
    bytes = dados.size();
    // Stateless tells the decoder that this is all the input there is, so a character cut off at
    // the end of the file counts as an error instead of being kept for a next block.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    texto = dec.decode(dados);
    // Asked only after the assignment above, because the decoding takes place when the result is
    // turned into a QString. A Latin-1 file is caught here as soon as an accented letter is
    // followed by a plain one, since that is not a valid UTF-8 sequence.
    if (dec.hasError())
      throw AppException(
          QStringLiteral("O arquivo não está codificado em UTF-8 e não pode ser lido como XML da NF-e."));
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Abrir Arquivo"), inNfeTexto(e));
    return;
  }
  processarXmlString(texto, QFileInfo(caminho).fileName(), bytes);
}

// Opens a dialog for pasting the XML and returns it, or null during processing. The method returns
// while the dialog is open; the reading starts from the button's handler.
AppOverlayDialog* ImportarNfeScreen::colarXmlManualmente() {
  if (processando_) return nullptr;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* campo = new QPlainTextEdit;
  campo->setObjectName(QStringLiteral("campoXmlColado"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(12);
  campo->setFont(mono);
  campo->setFrameShape(QFrame::NoFrame);
  campo->setFixedHeight(240);
  campo->setPlaceholderText(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc ...>...</nfeProc>"));
  v->addWidget(campo);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  cancelar->setIconName(QStringLiteral("close"));
  auto* processar = AppButton::primary(QStringLiteral("Processar XML"), {});
  processar->setObjectName(QStringLiteral("botaoProcessarXml"));
  processar->setIconName(QStringLiteral("check"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Cole o texto completo do XML modelo 55 (<nfeProc> ou <NFe>)");
  o.actions = {cancelar, processar};
  o.maxWidth = 680;
  auto* d = new AppDialog(this, QStringLiteral("Colar Conteúdo XML da NF-e"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoColarXml"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<QPlainTextEdit> pc(campo);
  processar->setOnPressed([this, pd, pc] {
    if (!pc) return;
    // The text is copied out before the dialog is accepted, because the editor belongs to the
    // dialog and may go with it.
    const QString t = pc->toPlainText().trimmed();
    if (t.isEmpty()) return;  // nothing to read: the dialog stays
    if (pd) pd->accept();
    QPointer<ImportarNfeScreen> self(this);
    // Queued so that the dialog finishes closing before the reading starts, which may open popups
    // or a confirmation. With this as the context object, the call is dropped if the screen is
    // destroyed first.
    QMetaObject::invokeMethod(
        this,
        [self, t] {
          if (self) self->processarXmlString(t, QStringLiteral("xml_colado.xml"), t.size());
        },
        Qt::QueuedConnection);
  });
  d->openOver();
  campo->setFocus();
  return d;
}

// Parses and stores a note, then shows it. Parsing comes first, so a text that cannot be read does
// not reach the import. A note addressed to another recipient comes back as an exception with a
// code of its own; the user is asked, and on a yes the same text runs through here again with
// aceitarOutroDestinatario set.
void ImportarNfeScreen::processarXmlString(const QString& xml, const QString& nomeArquivo,
                                           std::optional<qint64> tamanho, bool aceitarOutroDestinatario) {
  if (processando_) return;
  // The protocol belongs to the note shown before, so it goes before anything can fail. A new one
  // is set only by a consultation that succeeds.
  protocoloSefaz_.reset();
  try {
    // Held in an optional so that it can be ended before mostrarNotaLida opens a Processo of its
    // own. It lives inside the try, so it is also gone by the time a handler shows its popup.
    std::optional<Processo> p(std::in_place, this, QStringLiteral("Lendo e validando XML da NF-e..."));
    const NfeXmlModel n = NfeXmlParserService::instance().parse(xml);
    const PreEntradaModel importada = PreEntradaService::instance().importarXmlManual(
        deps_.empresaId(), deps_.usuarioId(), deps_.usuarioNome(), xml, aceitarOutroDestinatario);
    if (importada.statusFiscalNfe == PreEntradaService::kFiscalNaoConfirmada) {
      // a file's protocol is confirmed by the authority before the note is shown as authorised;
      // the consultation goes over the network, so it runs on a worker and the screen stays live
      p->tela = nullptr;
      // The overlay has to stay on after this method returns, so it is switched on directly and
      // the callback switches it off. Until then processando_ makes the file picker, the paste
      // dialog, the folder list and a second processarXmlString return at once.
      definirProcessando(true, QStringLiteral("Consultando a autorização da NF-e na SEFAZ..."));
      const QString id = importada.id;
      QPointer<ImportarNfeScreen> self(this);
      // The worker captures only the id and builds its own service, so it does not touch the
      // screen. The callback copies the note and the pre-entry, since the locals are gone by the
      // time it runs, and checks self because the page may have been closed during the
      // consultation.
      runInBackground<ConfirmacaoNfeRecebida>(
          this, [id] { return ConfirmacaoNfeRecebidaService(nullptr, SyncOutboxPort::padrao()).confirmar(id); },
          [self, xml, nomeArquivo, tamanho, n, importada](ConfirmacaoNfeRecebida c, std::exception_ptr falha) {
            if (!self) return;
            self->definirProcessando(false);
            // A failed consultation does not reject the note: it becomes the message shown in step
            // 1, and the note opens as it would after an answer.
            if (falha) c.mensagem = QStringLiteral("Autorização não confirmada: ") + describeException(falha);
            // the badge shows the authority's protocol, not the one written in the file
            if (!falha) self->protocoloSefaz_ = c.protocolo;
            self->mostrarNotaLida(xml, nomeArquivo, tamanho, n, importada, c.mensagem);
          });
      return;
    }
    p.reset();
    mostrarNotaLida(xml, nomeArquivo, tamanho, n, importada, QString());
    return;
  } catch (const AppException& e) {
    if (e.codigo() == PreEntradaService::kCodigoOutroDestinatario) {
      // held: nothing was written; the same file goes again only when the user says so
      QPointer<ImportarNfeScreen> self(this);
      auto* d =
          AppConfirmDialog::show(this, QStringLiteral("NF-e de outro destinatário"), e.mensagem(),
                                 QStringLiteral("Importar assim mesmo"), [self, xml, nomeArquivo, tamanho](bool sim) {
                                   if (sim && self) self->processarXmlString(xml, nomeArquivo, tamanho, true);
                                 });
      d->setObjectName(QStringLiteral("confirmarOutroDestinatario"));
    } else {
      erro(QStringLiteral("Falha na Leitura do XML"),
           QStringLiteral("Não foi possível validar o arquivo:\n") + inNfeTexto(e));
    }
  } catch (const std::exception& e) {
    erro(QStringLiteral("Falha na Leitura do XML"),
         QStringLiteral("Não foi possível validar o arquivo:\n") + inNfeTexto(e));
  }
  // Reached only after one of the handlers above. The paths that succeed return earlier, because
  // mostrarNotaLida does its own rebuild.
  reconstruir();
}

// Moves a stored note into the screen's fields and opens step 1. The repository reads and the
// drafting of the payables come before the first assignment, so if one of them throws, the
// previous note, its pre-entry and the current step are still in place when the page is rebuilt.
void ImportarNfeScreen::mostrarNotaLida(const QString& xml, const QString& nomeArquivo, std::optional<qint64> tamanho,
                                        const NfeXmlModel& n, const PreEntradaModel& importada,
                                        const QString& confirmacao) {
  try {
    Processo p(this, QStringLiteral("Lendo e validando XML da NF-e..."));
    // what the screen shows is the pre-entry as stored after the consultation
    const auto r = PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(importada.id);
    // If the record cannot be found, the copy returned by the import is used instead.
    const PreEntradaModel pre = r.value_or(importada);
    std::optional<FornecedorModel> f;
    if (!n.emitente.cnpjCpf.isEmpty())
      f = FornecedorRepository(SyncOutboxPort::padrao())
              .getFornecedorByCnpjCpf(DocumentNormalizer::normalizeCpfCnpj(n.emitente.cnpjCpf));
    QList<ContaPagarModel> parcelas = montarParcelasIniciais(pre, n);
    cfopGeral_ = cfopPadrao(n.emitente.uf, deps_.ufEmpresa());
    xml_ = xml;
    conferencia_ = ConferenciaNfeRecebida::conferir(xml);
    confirmacao_ = confirmacao;
    nomeArquivo_ = nomeArquivo;
    tamanho_ = tamanho;
    nfe_ = n;
    pre_ = pre;
    fornecedor_ = f;
    parcelas_ = parcelas;
    etapa_ = 1;
  } catch (const std::exception& e) {
    erro(QStringLiteral("Falha na Leitura do XML"),
         QStringLiteral("Não foi possível validar o arquivo:\n") + inNfeTexto(e));
  }
  reconstruir();
}

// Opens a pre-entry that is already stored and puts it where work is left to do: step 4 if it is
// concluded, otherwise step 2, past the selection and the summary. An id that is not found ends in
// a popup and the screen keeps its present note.
void ImportarNfeScreen::retomarPreEntradaPorId(const QString& id) {
  try {
    Processo p(this, QStringLiteral("Recuperando rascunho da importação..."));
    const auto pre = PreEntradaRepository(SyncOutboxPort::padrao()).obterPorIdComItens(id);
    if (!pre) throw AppException(QStringLiteral("Importação não encontrada."));
    std::optional<NfeXmlModel> n;
    if (pre->xmlOriginal && !pre->xmlOriginal->isEmpty()) {
      // An inner try, because stored XML that cannot be parsed should not stop the draft from
      // opening. The pre-entry carries its own items; only nfe_ and the payables drafted from it
      // stay empty.
      try {
        n = NfeXmlParserService::instance().parse(*pre->xmlOriginal);
      } catch (const std::exception&) {
        n.reset();
      }
    }
    std::optional<FornecedorModel> f;
    FornecedorRepository fornecedores(SyncOutboxPort::padrao());
    // A linked supplier is looked up by id. Otherwise the document stored with the pre-entry is
    // tried, which finds a supplier registered since the draft was made.
    if (pre->fornecedorCadastrado())
      f = fornecedores.getFornecedorById(*pre->fornecedorId);
    else if (pre->fornecedorCnpjCpf && !pre->fornecedorCnpjCpf->isEmpty())
      f = fornecedores.getFornecedorByCnpjCpf(DocumentNormalizer::normalizeCpfCnpj(*pre->fornecedorCnpjCpf));
    pre_ = pre;
    xml_ = pre->xmlOriginal;
    conferencia_ = ConferenciaNfeRecebida::conferir(pre->xmlOriginal.value_or(QString()));
    // The message came from a consultation for whichever note was open before, so it does not
    // apply to this one.
    confirmacao_.clear();
    nfe_ = n;
    // A draft has no file, so a name is composed from number and series: number 123 of series 1
    // gives "nfe_123_1.xml".
    nomeArquivo_ = QStringLiteral("nfe_") + pre->numeroNfe + QLatin1Char('_') + pre->serie + QStringLiteral(".xml");
    fornecedor_ = f;
    parcelas_ = n ? montarParcelasIniciais(*pre, *n) : QList<ContaPagarModel>();
    novosPrecos_.clear();
    etapa_ = pre->status == StatusPreEntrada::entradaConcluida ? 4 : 2;
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Abrir Rascunho"), inNfeTexto(e));
  }
  reconstruir();
}

// Lists the XML files of the automatic folder and lets the user load one. A file already imported
// reopens its pre-entry; another one is read and goes through processarXmlString like a chosen
// file. If the scan fails, the error is logged and the dialog shows the empty list. Returns null
// during processing.
AppOverlayDialog* ImportarNfeScreen::abrirModalPastaAutomatica() {
  if (processando_) return nullptr;
  QList<XmlArquivoInfo> arquivos;
  {
    // Sits in a block of its own so that the processing state ends with the scan, before the
    // dialog opens.
    Processo p(this, QStringLiteral("Varrendo C:\\xml_gi_importacao_automatica..."));
    try {
      arquivos = PreEntradaService::instance().escanearPastaAutomatica();
    } catch (const std::exception& e) {
      qWarning().noquote() << "Erro ao escanear pasta automática: " + inNfeTexto(e);
    }
  }
  const QString pasta = PreEntradaService::instance().pastaImportacaoAutomatica();
  int pendentes = 0;
  for (const XmlArquivoInfo& a : arquivos)
    if (!a.jaImportado) ++pendentes;
  auto* corpo = new QWidget;
  corpo->setMinimumHeight(480);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* resumo = EntradaUi::painel(EntradaUi::kAzul, QStringLiteral("resumoPasta"));
  auto* rh = new QHBoxLayout(resumo);
  auto* rt = EntradaUi::rotulo(QStringLiteral("%1 pendente(s) de conferência • %2 já cadastrada(s)")
                                   .arg(pendentes)
                                   .arg(arquivos.size() - pendentes),
                               QStringLiteral("color:#1E3A8A; font-weight:600;"));
  rt->setObjectName(QStringLiteral("textoResumoPasta"));
  rh->addWidget(rt);
  v->addWidget(resumo);
  QPointer<AppDialog> pd;
  if (arquivos.isEmpty()) {
    v->addStretch();
    auto* t = EntradaUi::titulo(QStringLiteral("Nenhum arquivo XML encontrado na pasta automática"), 14);
    t->setObjectName(QStringLiteral("pastaVazia"));
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    auto* s = EntradaUi::cinza(QStringLiteral("Deposite seus arquivos XML em ") + pasta +
                               QStringLiteral(" para detecção imediata."));
    s->setAlignment(Qt::AlignCenter);
    v->addWidget(s);
    v->addStretch();
  }
  auto* lista = new QWidget;
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  // The handlers of the rows are created before the dialog exists, so they share this holder,
  // which is filled in once the dialog has been built. The QPointer inside it turns null when the
  // dialog is destroyed.
  auto pdRef = std::make_shared<QPointer<AppDialog>>();
  for (const XmlArquivoInfo& a : arquivos) {
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("linhaArquivoPasta"));
    linha->setStyleSheet(QStringLiteral("QFrame#linhaArquivoPasta{border:none; border-bottom:1px solid #E2E8F0;}"));
    auto* h = new QHBoxLayout(linha);
    h->addWidget(EntradaUi::rotulo(a.jaImportado ? QStringLiteral("✔") : QStringLiteral("●"),
                                   a.jaImportado ? QStringLiteral("color:#16A34A; font-size:18px;")
                                                 : QStringLiteral("color:#2563EB; font-size:18px;")));
    auto* tv = new QVBoxLayout;
    auto* th = new QHBoxLayout;
    QString t = QStringLiteral("NF-e ") + a.numeroNfe.value_or(QStringLiteral("S/N"));
    if (a.serie) t += QStringLiteral(" • Série ") + *a.serie;
    th->addWidget(EntradaUi::titulo(t, 13));
    th->addWidget(EntradaUi::badge(a.jaImportado ? QStringLiteral("Já Cadastrada") : QStringLiteral("Pendente"),
                                   a.jaImportado ? EntradaUi::kVerde : EntradaUi::kAmbar));
    th->addStretch();
    tv->addLayout(th);
    tv->addWidget(EntradaUi::cinza(a.emitenteNome.value_or(QStringLiteral("Emitente não identificado")) +
                                   QStringLiteral(" • ") + EntradaUi::moeda(a.valorTotalCentavos) +
                                   QStringLiteral(" • %1 itens\n").arg(a.quantidadeItens) + a.nomeArquivo));
    h->addLayout(tv, 1);
    // Each handler keeps its own copy of the entry, because arquivos is a local that ends with
    // this method while the rows stay on screen.
    const XmlArquivoInfo info = a;
    auto* b = a.jaImportado ? AppButton::secondary(QStringLiteral("Abrir Conferência"), {})
                            : AppButton::primary(QStringLiteral("Carregar Nota"), {});
    b->setButtonSize(AppButtonSize::small);
    b->setIconName(QStringLiteral("arrow_forward"));
    QPointer<ImportarNfeScreen> self(this);
    b->setOnPressed([self, pdRef, info] {
      if (*pdRef) (*pdRef)->accept();
      if (!self) return;
      // Both conditions are needed: a file marked as imported but without the id of its pre-entry
      // cannot be resumed, so it is read from disk like a pending one.
      if (info.jaImportado && info.preEntradaId) {
        self->retomarPreEntradaPorId(*info.preEntradaId);
        return;
      }
      QFile f(info.caminho);
      QStringDecoder dec(QStringDecoder::Utf8);
      QString texto;
      if (f.open(QIODevice::ReadOnly)) texto = dec.decode(f.readAll());
      // A file that cannot be opened leaves texto empty, so this one test covers a failed open, an
      // empty file and a decoding error.
      if (texto.isEmpty() || dec.hasError()) {
        self->erro(QStringLiteral("Erro ao Abrir Arquivo"), QStringLiteral("O arquivo ") + info.nomeArquivo +
                                                                QStringLiteral(" não pôde ser lido como texto UTF-8."));
        return;
      }
      self->processarXmlString(texto, info.nomeArquivo, info.tamanhoBytes);
    });
    h->addWidget(b);
    lv->addWidget(linha);
  }
  lv->addStretch();
  if (!arquivos.isEmpty()) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(lista);
    v->addWidget(scroll, 1);
  } else {
    // With no files the list is not handed to a scroll area and has no parent to delete it, so it
    // is released here.
    delete lista;
  }
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  fechar->setIconName(QStringLiteral("close"));
  AppDialog::Options o;
  o.subtitle = pasta + QStringLiteral(" (%1 arquivo(s) detectado(s))").arg(arquivos.size());
  o.actions = {fechar};
  o.maxWidth = 880;
  auto* d = new AppDialog(this, QStringLiteral("Pasta Automática de XMLs"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoPastaAutomatica"));
  *pdRef = d;
  pd = d;
  fechar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  d->openOver();
  return d;
}

// ---------------------------------------------------------------- step 1

QWidget* ImportarNfeScreen::construirEtapa1() {
  if (!nfe_) return construirEtapa0();
  const NfeXmlModel& n = *nfe_;
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(14);

  const QString cnpjEmpresa = deps_.cnpjEmpresa();
  // as the import judged it: the company, its stores or the document of its settings
  bool confere = destinatarioConfere(n, cnpjEmpresa);
  try {
    confere = confere || PreEntradaService::instance().destinadaAEmpresa(n, deps_.empresaId(), cnpjEmpresa);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[PRE-ENTRADA] destinatário não conferido:" << e.what();
  }
  auto* dest =
      EntradaUi::painel(confere ? EntradaUi::kVerde : EntradaUi::kVermelho, QStringLiteral("painelDestinatario"));
  // The outcome is also set as a property, so it can be read from the widget without comparing
  // display texts.
  dest->setProperty("confere", confere);
  auto* dv = new QVBoxLayout(dest);
  auto* dt = EntradaUi::rotulo(
      confere ? QStringLiteral("Destinatário Validado: O CNPJ do XML confere com a empresa ativa.")
              : QStringLiteral("Atenção: O CNPJ do destinatário difere da empresa ativa cadastrada."),
      confere ? QStringLiteral("color:#166534; font-weight:700;") : QStringLiteral("color:#991B1B; font-weight:700;"));
  dt->setObjectName(QStringLiteral("tituloDestinatario"));
  dv->addWidget(dt);
  const QString docDest = n.destinatario ? n.destinatario->cnpjCpf : QString();
  auto* dd = EntradaUi::rotulo(
      QStringLiteral("XML Destinatário: ") +
          (docDest.isEmpty() ? QStringLiteral("Não informado") : DocumentFormatter::formatCpfCnpj(docDest)) +
          QStringLiteral(" (") + (n.destinatario ? n.destinatario->nome : QStringLiteral("N/A")) +
          QStringLiteral(") • Empresa Ativa: ") +
          DocumentFormatter::formatCpfCnpj(DocumentNormalizer::normalizeCpfCnpj(cnpjEmpresa)),
      confere ? QStringLiteral("color:#166534;") : QStringLiteral("color:#991B1B;"));
  dd->setObjectName(QStringLiteral("detalheDestinatario"));
  dv->addWidget(dd);
  v->addWidget(dest);

  if (pre_ && pre_->status == StatusPreEntrada::entradaConcluida) {
    auto* aviso = EntradaUi::painel(EntradaUi::kAmbar, QStringLiteral("avisoConcluida"));
    auto* av = new QVBoxLayout(aviso);
    av->addWidget(EntradaUi::rotulo(QStringLiteral("Esta nota fiscal já foi importada e concluída anteriormente em ") +
                                        EntradaUi::dataHora(pre_->atualizadoEm) +
                                        QStringLiteral(". O estoque e o financeiro já foram gerados."),
                                    QStringLiteral("color:#92400E; font-weight:600;")));
    v->addWidget(aviso);
  }

  auto* sit = inNfeCartao(QStringLiteral("cartaoSituacao"));
  auto* sv = new QVBoxLayout(sit);
  sv->setContentsMargins(18, 14, 18, 14);
  sv->addWidget(EntradaUi::titulo(QStringLiteral("Situação Fiscal e Chave de Acesso"), 14));
  auto* sh = new QHBoxLayout;
  // authorised only as stored after the authority's word (its consultation or its DF-e download);
  // a note that proves neither its issuer nor its figures says why
  const ConferenciaNfeRecebida& conferencia = conferencia_;
  const QString situacao = pre_ ? pre_->statusFiscalNfe : QString();
  const bool autentica = situacao == PreEntradaService::kFiscalAutorizada;
  QString textoProt;
  // The order of these cases decides which explanation wins. An authorised status comes first;
  // then a missing signature, then the reason the XML is not authentic, then the message of the
  // consultation, and last the general text for the status. A note without a signature is
  // therefore described as such even if a consultation message exists.
  if (autentica) {
    // The protocol from the consultation made on this screen takes precedence over the one written
    // in the file, which is used only when there is none.
    textoProt = QStringLiteral("Protocolo SEFAZ: ") + protocoloSefaz_.value_or(n.protocolo.value_or(QString())) +
                (pre_->dfeDocumentoId ? QStringLiteral(" (recebida pela Distribuição DF-e da SEFAZ)")
                                      : QStringLiteral(" (autorização confirmada pela SEFAZ)"));
  } else if (conferencia.assinatura == ConferenciaNfeRecebida::Assinatura::ausente) {
    textoProt = QStringLiteral("XML sem assinatura digital: autenticidade e autorização não comprovadas");
  } else if (!conferencia.motivoNaoAutentica.isEmpty()) {
    textoProt = QStringLiteral("XML não autenticado: ") + conferencia.motivoNaoAutentica;
  } else if (!confirmacao_.isEmpty()) {
    textoProt = confirmacao_;
  } else {
    textoProt = PreEntradaService::textoSituacaoFiscal(situacao);
  }
  // what cannot enter (cancelled, denied, unknown, different, not authenticated) is red
  const SituacaoParaEntrada paraEntrada = PreEntradaService::situacaoParaEntrada(situacao);
  // Red is kept for a status that neither permits the entry nor lets the user confirm it. One that
  // can still go on with a confirmation is amber, like one that is permitted but not authorised.
  const bool desmentida = !paraEntrada.permitida && !paraEntrada.exigeConfirmacao;
  auto* prot = EntradaUi::badge((autentica ? QStringLiteral("✔ ") : QStringLiteral("ⓘ ")) + textoProt,
                                autentica    ? EntradaUi::kVerde
                                : desmentida ? EntradaUi::kVermelho
                                             : EntradaUi::kAmbar);
  prot->setWordWrap(true);
  prot->setProperty("situacaoFiscal", situacao);
  prot->setObjectName(QStringLiteral("badgeProtocolo"));
  prot->setProperty("autorizada", autentica);
  sh->addWidget(prot);
  sh->addWidget(EntradaUi::cinza(QStringLiteral("Modelo: ") + n.modelo));
  sh->addStretch();
  sv->addLayout(sh);
  auto* chave = EntradaUi::rotulo(QStringLiteral("Chave: ") + n.chaveAcesso,
                                  QStringLiteral("font-family:monospace; color:#0F172A;"));
  chave->setObjectName(QStringLiteral("chaveAcesso"));
  chave->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sv->addWidget(chave);
  v->addWidget(sit);

  auto* res = inNfeCartao(QStringLiteral("cartaoResumo"));
  auto* rv = new QVBoxLayout(res);
  rv->setContentsMargins(18, 14, 18, 14);
  auto* rh = new QHBoxLayout;
  rh->addWidget(EntradaUi::titulo(QStringLiteral("Resumo da Operação"), 14));
  rh->addStretch();
  rh->addWidget(EntradaUi::cinza(QStringLiteral("Emissão: ") + EntradaUi::dataCurta(n.dataEmissao)));
  rv->addLayout(rh);
  auto* colunas = new QHBoxLayout;
  auto* ev = new QVBoxLayout;
  ev->addWidget(EntradaUi::cinza(QStringLiteral("EMITENTE (FORNECEDOR)"), 11));
  auto* emitNome = EntradaUi::titulo(n.emitente.razaoSocial, 13);
  emitNome->setObjectName(QStringLiteral("emitenteNome"));
  ev->addWidget(emitNome);
  auto* emitDoc =
      EntradaUi::cinza(QStringLiteral("CNPJ: ") + DocumentFormatter::formatCpfCnpj(n.emitente.cnpjCpf) +
                       QStringLiteral(" • IE: ") + n.emitente.inscricaoEstadual.value_or(QStringLiteral("ISENTO")));
  emitDoc->setObjectName(QStringLiteral("emitenteDocumento"));
  ev->addWidget(emitDoc);
  ev->addWidget(EntradaUi::cinza(n.emitente.municipio.value_or(QString()) + QStringLiteral(" - ") +
                                 n.emitente.uf.value_or(QString())));
  colunas->addLayout(ev, 1);
  auto* dv2 = new QVBoxLayout;
  dv2->addWidget(EntradaUi::cinza(QStringLiteral("DESTINATÁRIO"), 11));
  auto* destNome =
      EntradaUi::titulo(n.destinatario ? n.destinatario->nome : QStringLiteral("Não informado no XML"), 13);
  destNome->setObjectName(QStringLiteral("destinatarioNome"));
  dv2->addWidget(destNome);
  dv2->addWidget(EntradaUi::cinza(
      QStringLiteral("CNPJ: ") +
      (n.destinatario ? DocumentFormatter::formatCpfCnpj(n.destinatario->cnpjCpf) : QStringLiteral("-"))));
  dv2->addWidget(EntradaUi::cinza(n.destinatario ? n.destinatario->municipio.value_or(QString()) +
                                                       QStringLiteral(" - ") + n.destinatario->uf.value_or(QString())
                                                 : QString()));
  colunas->addLayout(dv2, 1);
  rv->addLayout(colunas);
  auto* totais = new QHBoxLayout;
  // Adds one labelled figure to the row of totals; destaque gives the blue frame used for the
  // grand total. The figures are the ones stated in the XML and are not added up again here.
  auto total = [&](const QString& rotuloBadge, const QString& valor, bool destaque = false) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("badgeTotal"));
    f->setStyleSheet(
        destaque
            ? QStringLiteral("QFrame#badgeTotal{background:#EFF6FF; border:1px solid #2563EB; border-radius:8px;}")
            : QStringLiteral("QFrame#badgeTotal{background:#F8FAFC; border:1px solid #CBD5E1; border-radius:8px;}"));
    auto* fv = new QVBoxLayout(f);
    fv->setContentsMargins(10, 6, 10, 6);
    fv->addWidget(EntradaUi::rotulo(rotuloBadge, destaque ? QStringLiteral("font-size:10px; color:#2563EB;")
                                                          : QStringLiteral("font-size:10px; color:#64748B;")));
    fv->addWidget(EntradaUi::rotulo(valor, QStringLiteral("font-weight:700; color:#0F172A;")));
    totais->addWidget(f);
  };
  total(QStringLiteral("Itens"), QString::number(n.itens.size()));
  total(QStringLiteral("Total Produtos"), EntradaUi::moeda(n.valorProdutosCentavos));
  total(QStringLiteral("Desconto"), EntradaUi::moeda(n.valorDescontoCentavos));
  total(QStringLiteral("Frete"), EntradaUi::moeda(n.valorFreteCentavos));
  total(QStringLiteral("Outras Desp."), EntradaUi::moeda(n.valorOutrasDespesasCentavos));
  total(QStringLiteral("ICMS ST"), EntradaUi::moeda(n.valorStCentavos));
  total(QStringLiteral("IPI"), EntradaUi::moeda(n.valorIpiCentavos));
  total(QStringLiteral("VALOR TOTAL"), EntradaUi::moeda(n.valorTotalCentavos), true);
  rv->addLayout(totais);
  auto* link = AppButton::ghost(mostrarDetalhes_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                mostrarDetalhes_ ? QStringLiteral("Ocultar detalhes técnicos do XML")
                                                 : QStringLiteral("Ver detalhes técnicos fiscais do XML"),
                                [this] {
                                  // The choice is kept in the screen and not in the widget,
                                  // because the whole page, this link included, is replaced by the
                                  // rebuild.
                                  mostrarDetalhes_ = !mostrarDetalhes_;
                                  reconstruir();
                                });
  link->setObjectName(QStringLiteral("botaoDetalhesXml"));
  rv->addWidget(link, 0, Qt::AlignLeft);
  if (mostrarDetalhes_) {
    auto* caixa = EntradaUi::painel(EntradaUi::kCinza, QStringLiteral("caixaDetalhesXml"));
    auto* cv = new QVBoxLayout(caixa);
    cv->addWidget(EntradaUi::rotulo(QStringLiteral("Natureza da Operação: ") + n.naturezaOperacao +
                                        QStringLiteral("\nInformações Complementares: ") +
                                        n.informacoesComplementares.value_or(QStringLiteral("Nenhuma")),
                                    QStringLiteral("color:#334155;")));
    if (xml_) {
      // Copied into the handler so that the button copies the XML of the page it stands on,
      // whatever xml_ holds later.
      const QString texto = *xml_;
      auto* copiar =
          AppButton::ghost(QStringLiteral("content_copy"), QStringLiteral("Copiar XML original"), [this, texto] {
            QApplication::clipboard()->setText(texto);
            AppToast::info(this, QStringLiteral("XML copiado para a área de transferência"));
          });
      copiar->setObjectName(QStringLiteral("botaoCopiarXml"));
      cv->addWidget(copiar, 0, Qt::AlignLeft);
    }
    rv->addWidget(caixa);
  }
  v->addWidget(res);

  auto* bh = new QHBoxLayout;
  // Only the step changes; the note and its pre-entry stay loaded, so the selection page can offer
  // the way forward again.
  auto* volta = AppButton::secondary(QStringLiteral("Voltar para Seleção (ESC)"), [this] {
    etapa_ = 0;
    reconstruir();
  });
  volta->setIconName(QStringLiteral("arrow_back"));
  auto* avanca = AppButton::primary(QStringLiteral("Avançar para Fornecedor e Produtos (ENTER)"), [this] {
    etapa_ = 2;
    reconstruir();
  });
  avanca->setObjectName(QStringLiteral("botaoAvancarEtapa1"));
  avanca->setIconName(QStringLiteral("arrow_forward"));
  bh->addWidget(volta);
  bh->addStretch();
  bh->addWidget(avanca);
  v->addLayout(bh);
  v->addStretch();
  return inNfeColunaCentral(col);
}
