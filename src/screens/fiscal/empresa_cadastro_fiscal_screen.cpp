/*
 * Lets the user edit one company's fiscal settings in a page that is rebuilt whole from the state
 * in f_. Showing the screen starts carregarDados, which reads everything in the background;
 * aplicarCarga turns the result into f_, and reconstruir draws the cards from it. Fields and
 * switches write straight back into f_, and a change that alters what other cards show calls
 * reconstruir again. salvar sends a copy of f_ to the service and takes back the stored models.
 * Background results come through a QPointer, because the screen may be gone by then.
 */
#include "screens/fiscal/empresa_cadastro_fiscal_screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/catalogos/catalogo_importador_service.h"
#include "core/database/database_helper.h"
#include "core/database/migrations/database_migrations.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "models/localidade_models.h"
#include "platform/seletor_arquivos.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/ibscbs_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "screens/configuracoes/empresa_tela_kit.h"
#include "screens/fiscal/natureza_operacao_lookup.h"
#include "screens/main_layout/main_layout.h"
#include "services/fiscal/fiscal_config_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace K = EmpresaTelaKit;

// What one background load brings back, as plain values with no widget among them, so it can be
// built off the interface thread and handed over whole. With no empresa the load stops there and
// the other members stay empty.
struct EmpresaCadastroFiscalScreen::Carga {
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> config;
  std::optional<EmpresaCertificadoDigitalModel> certificado;
  // The operation nature named by the configuration's id, or the default one for sales when the
  // configuration names none.
  std::optional<NaturezaOperacaoModel> natureza;
  QList<CertificadoInstaladoWindows> instalados;
  // Stays empty when the diagnosis throws; aplicarCarga then leaves the report already on the
  // screen in place.
  std::optional<RelatorioDiagnosticoFiscal> relatorio;
  QHash<int, qint64> catalogos;  // CatalogoFiscal -> active rows
  QList<PerfilFiscalIbsCbsModel> perfis;
};

namespace {

QString textoOuVazio(const std::optional<QString>& v) { return v.value_or(QString()); }

// The tables counted while loading. cartaoCatalogos draws the same seven and reads a table without
// a count as 0 rows, so a catalogue added to that card must be added here too or it will show as
// not loaded.
constexpr CatalogoFiscal kCatalogosDoCartao[] = {CatalogoFiscal::ncm,
                                                 CatalogoFiscal::cest,
                                                 CatalogoFiscal::cfop,
                                                 CatalogoFiscal::origemMercadoria,
                                                 CatalogoFiscal::tributacaoIcms,
                                                 CatalogoFiscal::pisCofins,
                                                 CatalogoFiscal::unidadeMedida};

// The label used for nearly every text on the page. Word wrap lets long sentences grow downwards,
// which matters because the horizontal scroll bar is switched off and a text that kept its full
// width would be cut.
QLabel* rotuloCadastroFiscal(const QString& texto, const QString& estilo, QWidget* parent) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

// A tappable option box: radio mark, bold title and a small grey subtitle. A choice of the kit:
// Enter's walk passes it, Tab reaches it and Space or Enter chooses it, as a click does.
class CaixaOpcaoCadastroFiscal : public AppClickableFrame {
 public:
  // The base receives an empty action and the real one stays in acao_, so it runs from the two
  // handlers below and not a second time from the base class.
  CaixaOpcaoCadastroFiscal(std::function<void()> acao, QWidget* parent)
      : AppClickableFrame({}, parent), acao_(std::move(acao)) {
    setEscolha(true);
  }

 protected:
  // Calls QFrame's handler directly, stepping over the one in AppClickableFrame. The choice counts
  // on release and only inside the box, so pressing, dragging out and letting go changes nothing.
  // Running the action here is possible because reconstruir disposes of the old page with
  // deleteLater: this box and its acao_ still exist when the call returns.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (acao_ && rect().contains(event->position().toPoint())) acao_();
  }
  // Space, Return and the keypad's Enter choose the box. Other keys, the repeats of a key held
  // down and a box without an action go on to QFrame, so holding Enter does not rebuild the page
  // again and again.
  void keyPressEvent(QKeyEvent* event) override {
    const int k = event->key();
    if (!acao_ || event->isAutoRepeat() || (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter)) {
      QFrame::keyPressEvent(event);
      return;
    }
    event->accept();
    // the choice rebuilds the page: the box chosen takes the focus again in the new one
    const QString nome = accessibleName();
    // The name and the action are copied out of the box because the rebuild replaces it. The
    // window serves as the timer's context, so the call is dropped if the window dies first, and
    // the zero delay lets this key event finish before the page is swapped.
    QPointer<QWidget> janela = window();
    const auto acao = acao_;
    QTimer::singleShot(0, janela, [janela, nome, acao] {
      acao();
      if (!janela) return;
      // By now the old page has been taken out of the scroll area and has no parent, so a search
      // from the window meets the boxes of the new page. The search needs the object name given by
      // opcaoCadastroFiscal and the accessible name, which is the box's title.
      for (QWidget* w : janela->findChildren<QWidget*>(QStringLiteral("opcaoFiscal")))
        if (w->isVisible() && w->accessibleName() == nome) {
          w->setFocus(Qt::OtherFocusReason);
          break;
        }
    });
  }

 private:
  std::function<void()> acao_;
};

// Builds one option of a pair. The box holds no state of its own: selecionada comes from f_ at
// build time and the action must change f_ and rebuild for the mark to move. The object name feeds
// both the style selectors and the focus search in keyPressEvent, so renaming a box would lose its
// border and its place in that search.
QWidget* opcaoCadastroFiscal(const QString& titulo, const QString& subtitulo, bool selecionada,
                             std::function<void()> acao, QWidget* parent, const QString& selo = {}) {
  auto* box = new CaixaOpcaoCadastroFiscal(std::move(acao), parent);
  box->setObjectName(QStringLiteral("opcaoFiscal"));
  box->setAccessibleName(titulo);
  // The focus rule comes last on purpose: it is appended after the normal rule, so a focused box
  // shows the blue border whether or not it is the selected one, while the background still tells
  // the choice.
  box->setStyleSheet((selecionada ? QStringLiteral("QFrame#opcaoFiscal{background:#F0FDF4;border:2px solid #16A34A;"
                                                   "border-radius:10px;}")
                                  : QStringLiteral("QFrame#opcaoFiscal{background:#FFFFFF;border:1px solid #CBD5E1;"
                                                   "border-radius:10px;}")) +
                     QStringLiteral("QFrame#opcaoFiscal:focus{border:2px solid #2563EB;}"));
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(12, 10, 12, 10);
  h->setSpacing(10);
  h->addWidget(K::icone(selecionada ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                        20, selecionada ? QColor(0x16, 0xA3, 0x4A) : QColor(0x94, 0xA3, 0xB8), box),
               0, Qt::AlignTop);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  auto* linha = new QHBoxLayout;
  linha->addWidget(rotuloCadastroFiscal(titulo, QStringLiteral("font-weight:700;color:#0F172A;font-size:13px;"), box),
                   1);
  // The badge is optional. It turns from neutral to green along with the selection, so it follows
  // the radio mark and does not stand for a state of its own.
  if (!selo.isEmpty())
    linha->addWidget(selecionada ? AppStatusBadge::success(selo, box) : AppStatusBadge::neutral(selo, box));
  textos->addLayout(linha);
  textos->addWidget(rotuloCadastroFiscal(subtitulo, QStringLiteral("color:#64748B;font-size:11px;"), box));
  h->addLayout(textos, 1);
  return box;
}

// Builds a coloured band with an icon, a bold title and, when texto is not empty, a smaller line
// below. One colour, cor, paints the icon and both texts. The title carries its own object name,
// so it can be found even in a band that a caller has renamed, as the homologation banner and the
// certificate status are.
QWidget* faixaCadastroFiscal(const QString& icone, const QString& titulo, const QString& texto, const QString& fundo,
                             const QString& borda, const QString& cor, QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName(QStringLiteral("faixaFiscal"));
  // the selector is a property: callers rename some bands
  f->setProperty("faixaFiscal", true);
  f->setStyleSheet(QStringLiteral("QFrame[faixaFiscal=\"true\"]{background:%1;border:1px solid %2;border-radius:10px;}")
                       .arg(fundo, borda));
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(12, 10, 12, 10);
  h->setSpacing(10);
  h->addWidget(K::icone(icone, 20, QColor(cor), f), 0, Qt::AlignTop);
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  auto* t = rotuloCadastroFiscal(titulo, QStringLiteral("color:%1;font-weight:700;font-size:12px;").arg(cor), f);
  t->setObjectName(QStringLiteral("faixaTitulo"));
  v->addWidget(t);
  if (!texto.isEmpty())
    v->addWidget(rotuloCadastroFiscal(texto, QStringLiteral("color:%1;font-size:11px;").arg(cor), f));
  h->addLayout(v, 1);
  return f;
}

// Puts two widgets side by side without margins; the layout becomes their owner. pa and pb are
// stretch factors: 2 and 3 split the spare width 40/60, while 1 and 0 give all of it to the first
// and leave the second at its natural width, as with a password and its eye button. b may be null,
// and then a stands alone.
QWidget* linhaDupla(QWidget* a, QWidget* b, QWidget* parent, int pa = 1, int pb = 1) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(a, pa);
  if (b) h->addWidget(b, pb);
  return w;
}

// A date the certificate does not have becomes dashes of the same shape, so the validity band
// keeps its layout before anything is stored.
QString dataOuTracos(const std::optional<QDateTime>& d) {
  return d ? d->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("--/--/----");
}

}  // namespace

// Builds the frame that outlives each rebuild: the layout, the scroll area and the footer. The
// footer must exist before the call to reconstruir at the end, which adds it to the layout and
// sets its visibility. No data is read here; that waits for showEvent.
EmpresaCadastroFiscalScreen::EmpresaCadastroFiscalScreen(EmpresaCadastroFiscalDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("EmpresaCadastroFiscalScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // the body is built after the load: no stop of its own before it holds the form's fields
  scroll_->setFocusPolicy(Qt::NoFocus);
  AppFormFooter::Options o;
  // onVoltar is looked up when the button is pressed, not now, because showEvent may fill it in
  // after the constructor has run.
  o.onCancel = [this] {
    if (deps_.onVoltar) deps_.onVoltar();
  };
  o.saveLabel = QStringLiteral("Salvar Configurações Fiscais");
  // done is called as soon as salvar returns, while the save itself is still running in the
  // background. The footer's busy state is therefore driven by setSaving inside salvar and its
  // result handler, not by done.
  o.onSave = [this](std::function<void()> done) {
    salvar();
    if (done) done();
  };
  o.maxWidth = 1260;
  rodape_ = new AppFormFooter(o, this);
  // the footer's button says Ctrl+S: the key saves from any field of the screen
  AppScreenShortcutActions teclas;
  teclas.onSave = AppAction([this] { rodape_->requestSave(); });
  new AppScreenShortcuts(this, teclas);
  // The two certificate functions fall back to the shared service, so later code can use them
  // without testing: calling an empty std::function throws. A caller that supplies its own
  // replaces the Windows listing and the file check for this screen.
  if (!deps_.validarCertificado)
    deps_.validarCertificado = [](const QByteArray& b, const QString& s) {
      return CertificadoDigitalService::instance().validarEParsearCertificadoPfx(b, s);
    };
  if (!deps_.listarInstalados)
    deps_.listarInstalados = [] { return CertificadoDigitalService::instance().listarCertificadosInstaladosWindows(); };
  reconstruir();
}

EmpresaCadastroFiscalScreen::~EmpresaCadastroFiscalScreen() = default;

// Uses the database given to the screen, else the program's own. The shared pointer is copied into
// the background tasks, which keeps the database object alive until they end even if the screen
// has closed.
std::shared_ptr<Database> EmpresaCadastroFiscalScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// The first showing connects the screen to its surroundings and starts the load. iniciado_ makes
// this happen once: a later showing, such as coming back from another page, keeps the form as the
// user left it and does not read again.
void EmpresaCadastroFiscalScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (iniciado_) return;
  iniciado_ = true;
  MainLayout* layout = nullptr;
  // Walks up the parents until the first MainLayout or the top. This is done on showing because
  // the screen may not yet be in its final place when it is constructed. With no MainLayout above,
  // the two functions keep what the caller gave, and the buttons do nothing if that is empty.
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  // Only a function the caller left empty is filled in. The layout is held by QPointer, so a click
  // after it has been destroyed is ignored.
  if (layout && !deps_.onVoltar) {
    QPointer<MainLayout> l(layout);
    deps_.onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
  if (layout && !deps_.abrirTerminais) {
    QPointer<MainLayout> l(layout);
    deps_.abrirTerminais = [l] {
      if (l) l->navegarPara(QStringLiteral("conf_terminais_equipamentos"));
    };
  }
  carregarDados();
}

// Rebuilds only when the width crosses the limit between one and two columns. Going from 1200 to
// 1239 changes nothing, while 1239 to 1240 turns colunasLargas_ false into a wide page. The same
// 1240 is used in reconstruir and must stay equal there, or each resize would rebuild the page.
void EmpresaCadastroFiscalScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!carregando_ && (scroll_->viewport()->width() >= 1240) != colunasLargas_) reconstruir();
}

// Shows a popup and keeps its text in ultimoAviso_ as "title: text", or the text alone without a
// title. tipo 0 is success, 1 is a warning and any other number is an error.
void EmpresaCadastroFiscalScreen::avisar(const QString& titulo, const QString& texto, int tipo) {
  ultimoAviso_ = titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto;
  const PopupType t = tipo == 0 ? PopupType::success : tipo == 1 ? PopupType::warning : PopupType::error;
  showBlurredPopup(this, texto, titulo, t);
}

// ---------------------------------------------------------------- loading

void EmpresaCadastroFiscalScreen::carregarDados() {
  // The flag is set before the rebuild so that the page turns into the loading indicator, with
  // header and footer hidden. That also keeps the form out of reach while its values are about to
  // be replaced.
  carregando_ = true;
  reconstruir();
  auto database = db();
  // Copied for the worker, which must not touch the screen's members: the screen can be destroyed
  // while the task runs.
  auto listar = deps_.listarInstalados;
  QPointer<EmpresaCadastroFiscalScreen> self(this);
  runInBackground<Carga>(
      this,
      [database, listar] {
        // Runs off the interface thread, so it only fills Carga. The structure check, company,
        // configuration, certificate and nature are not guarded, and an exception there ends the
        // whole load. The certificate list, catalogue counts, profiles and diagnosis each have
        // their own try block: when one fails it is logged and the rest of the form still opens.
        Carga c;
        DatabaseMigrations::garantirEstruturaFiscal(*database);
        c.empresa = EmpresaRepository(database).getEmpresaPrincipal();
        // The settings belong to a company id, so without a main company there is nothing more to
        // look up and the page opens with default values.
        if (!c.empresa) return c;
        FiscalConfigService& fiscal = FiscalConfigService::instance();
        c.config = fiscal.getConfiguracaoFiscal(c.empresa->id, database.get());
        c.certificado = fiscal.getCertificadoDigital(c.empresa->id, database.get());
        NaturezaOperacaoRepository naturezas(database);
        // An id that is absent and one stored as an empty text are treated alike: both fall to the
        // default nature for sales.
        if (c.config->naturezaOperacaoPadraoNfeId && !c.config->naturezaOperacaoPadraoNfeId->isEmpty())
          c.natureza = naturezas.obterPorId(*c.config->naturezaOperacaoPadraoNfeId);
        else
          c.natureza = naturezas.obterPadraoVenda();
        try {
          c.instalados = listar();
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao listar certificados instalados no Windows: ") +
                    QString::fromUtf8(e.what()));
        }
        try {
          CatalogoFiscalRepository catalogos(database);
          for (CatalogoFiscal k : kCatalogosDoCartao)
            c.catalogos.insert(static_cast<int>(k), catalogos.contarAtivos(k));
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao contar os catálogos fiscais: ") +
                    QString::fromUtf8(e.what()));
        }
        try {
          c.perfis = IbsCbsRepository(database).listarPerfis(true);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao listar os perfis fiscais IBS/CBS: ") +
                    QString::fromUtf8(e.what()));
        }
        try {
          // Runs last and on its own, since it is the part the form can best do without: the audit
          // card has a state for no report and a button to ask for a new one.
          c.relatorio = FiscalDiagnosticoService(database).executarDiagnostico(c.empresa->id);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao atualizar diagnóstico fiscal: ") +
                    QString::fromUtf8(e.what()));
        }
        return c;
      },
      [self](Carga c, std::exception_ptr erro) {
        // Back on the interface side. The screen may have been closed during the load, and then
        // the result is simply dropped.
        if (!self) return;
        if (erro) {
          try {
            std::rethrow_exception(erro);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao carregar dados fiscais: ") + QString::fromUtf8(e.what()));
          }
        }
        // Called after a failure too, because aplicarCarga is what ends the loading state; without
        // it the indicator would stay on the screen for good.
        self->aplicarCarga(c);
      });
}

// Turns a load into the form. It starts from a fresh CadastroFiscalPedido, so what no source fills
// keeps that type's defaults and anything typed but not saved is replaced. The company is applied
// first and the fiscal configuration second, so the configuration wins wherever both hold a value.
void EmpresaCadastroFiscalScreen::aplicarCarga(const Carga& c) {
  CadastroFiscalPedido f;
  f.empresa = c.empresa;
  f.configuracao = c.config;
  f.certificado = c.certificado;
  f.instalados = c.instalados;
  catalogos_ = c.catalogos;
  perfisIbsCbs_ = c.perfis;
  if (c.empresa) {
    // a company without a state shows none: saving asks for it
    f.uf = c.empresa->uf;
    // A company stored without its state code gets it derived from the abbreviation: uf "SP" with
    // an empty code takes codigoUfIbgeDe("SP").
    f.codigoUfIbge =
        c.empresa->codigoUfIbge.isEmpty() ? EmpresaModel::codigoUfIbgeDe(c.empresa->uf) : c.empresa->codigoUfIbge;
    f.crt = c.empresa->crt.isEmpty() ? QStringLiteral("1") : c.empresa->crt;
  }
  if (c.config) {
    const EmpresaFiscalConfigModel& m = *c.config;
    // The whole model is copied first, so flags and modes that have no field of their own in the
    // form travel through valores. The assignments below then copy the values edited through
    // separate members, with the numbers turned into text because the fields edit text.
    f.valores = m;
    // The configuration's state replaces the company's only when it is filled. With "SP" in the
    // company and "MG" in the configuration the form shows MG; with an empty configuration it
    // stays at SP.
    if (!m.ufEmpresa.isEmpty()) f.uf = m.ufEmpresa;
    if (!m.codigoUfIbge.isEmpty()) f.codigoUfIbge = m.codigoUfIbge;
    f.serieNfce = m.serieNfce;
    f.serieNfe = m.serieNfe;
    f.timeoutConexao = QString::number(m.timeoutConexao);
    f.timeoutResposta = QString::number(m.timeoutResposta);
    f.tentativasFalha = QString::number(m.tentativasFalha);
    f.intervaloRetentativa = QString::number(m.intervaloRetentativaSegundos);
    f.limiteTentativas = QString::number(m.limiteTentativas);
    f.serieDps = m.serieDps;
    f.regimeEspecialNfse = QString::number(m.regimeEspecialTributacaoNfse);
    f.finalidadePadraoNfe = m.finalidadePadraoNfe;
    f.indicadorPresencaPadraoNfe = m.indicadorPresencaPadraoNfe;
    f.versaoQrcodeNfce = m.versaoQrcodeNfce;
    f.cscNfce = textoOuVazio(m.cscNfce);
    f.cscIdToken = textoOuVazio(m.cscIdToken);
    f.informacoesComplementares = textoOuVazio(m.informacoesComplementares);
    f.mensagemPromocional = textoOuVazio(m.mensagemPromocional);
    f.impressoraDanfeNfe = textoOuVazio(m.impressoraDanfeNfe);
    f.impressoraDanfeNfce = textoOuVazio(m.impressoraDanfeNfce);
    f.natureza = c.natureza;
    // If the nature could not be found, the name kept in the configuration is used, so the form
    // does not lose the description along with the record.
    f.naturezaNome = c.natureza ? c.natureza->descricao : m.naturezaOperacaoPadraoNfe;
  } else {
    // Starting values for a company that has no fiscal configuration yet.
    f.valores.emiteNfse = true;
    f.intervaloRetentativa = QStringLiteral("30");
    f.limiteTentativas = QStringLiteral("10");
  }
  // Opens the card on the source the stored certificate came from. Without a stored one the form's
  // default stands, unless the automatic selection below changes it.
  if (c.certificado)
    f.origemCertificado =
        c.certificado->isCertificadoInstalado() ? QStringLiteral("INSTALADO") : QStringLiteral("ARQUIVO");
  // f_ is assigned in place and never moved elsewhere. The text fields and switches hold pointers
  // into its members, and those stay valid for as long as the screen lives.
  f_ = f;
  if (c.relatorio) relatorio_ = c.relatorio;
  // Must come after f_ is filled, since it compares f_.instalados with f_.certificado and
  // f_.empresa, and before the rebuild, which draws the certificate it picks.
  selecionarInstaladoAutomatico();
  // Has to be cleared before reconstruir, which would otherwise draw the loading indicator once
  // more.
  carregando_ = false;
  reconstruir();
  emit carregado();
}

// Picks the installed certificate to show, from the surest sign to the weakest: the serial number
// of the stored certificate, then the company's CNPJ, then, under strict conditions, the first of
// the list. A serial match replaces an earlier selection; the other two steps run only when
// nothing is selected.
void EmpresaCadastroFiscalScreen::selecionarInstaladoAutomatico() {
  const auto& lista = f_.instalados;
  if (f_.certificado && f_.certificado->numeroSerie && !f_.certificado->numeroSerie->isEmpty()) {
    // Serials are compared without surrounding blanks and in upper case, so " 0a1f" and "0A1F" are
    // the same certificate.
    const QString serie = f_.certificado->numeroSerie->trimmed().toUpper();
    for (const auto& c : lista) {
      if (c.numeroSerie.trimmed().toUpper() != serie) continue;
      f_.instaladoSelecionado = c;
      // The source follows only when the stored certificate is itself an installed one. A
      // certificate stored from a file that also sits in the system's store is selected here, but
      // the card stays on the file option.
      if (f_.certificado->isCertificadoInstalado()) f_.origemCertificado = QStringLiteral("INSTALADO");
      break;
    }
  }
  if (f_.instaladoSelecionado || !f_.empresa) return;
  const QString cnpj = f_.empresa->cnpj;
  for (const auto& c : lista) {
    // The CNPJs are compared exactly as they are held, and an empty one on the company's side
    // never matches. Otherwise a certificate without a number could be taken for that of a company
    // without one.
    if (!cnpj.isEmpty() && c.cnpj && *c.cnpj == cnpj) {
      f_.instaladoSelecionado = c;
      // A company that already has a certificate keeps its source; the match then only preselects
      // the entry in the list.
      if (!f_.certificado) f_.origemCertificado = QStringLiteral("INSTALADO");
      return;
    }
  }
  // the first listed stands for a company without a certificate only where the system's store is
  // the default source; elsewhere the folder may hold other companies' certificates, so only the
  // company's own (by its CNPJ, above) is taken
  if (!lista.isEmpty() && !f_.certificado && origemCertificadoPadrao() == QLatin1String("INSTALADO")) {
    f_.instaladoSelecionado = lista.first();
    f_.origemCertificado = QStringLiteral("INSTALADO");
  }
}

// Reads the list of installed certificates again without touching the rest of the form. When not
// silent, the first rebuild shows the list as loading; a silent call rebuilds only at the end,
// when the result is in.
void EmpresaCadastroFiscalScreen::carregarCertificadosInstalados(bool silencioso) {
  if (!silencioso) {
    carregandoInstalados_ = true;
    reconstruir();
  }
  auto listar = deps_.listarInstalados;
  QPointer<EmpresaCadastroFiscalScreen> self(this);
  runInBackground<QList<CertificadoInstaladoWindows>>(
      this, [listar] { return listar(); },
      [self, silencioso](QList<CertificadoInstaladoWindows> lista, std::exception_ptr erro) {
        if (!self) return;
        // A failed listing keeps the previous list and selection. The flag is cleared on both
        // paths below, so the card does not remain in its loading state.
        if (erro) {
          Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao listar certificados instalados no Windows."));
        } else {
          self->f_.instalados = lista;
          self->selecionarInstaladoAutomatico();
        }
        if (!silencioso) self->carregandoInstalados_ = false;
        self->reconstruir();
      });
}

// Runs the diagnosis again on what is stored in the database, not on what is typed in the form. A
// visible run is limited to one at a time by auditando_, which also disables the button. A silent
// run neither tests nor sets the flag, so it can follow a catalogue update while leaving the
// button as it is.
void EmpresaCadastroFiscalScreen::atualizarDiagnostico(bool silencioso) {
  if (!silencioso) {
    if (auditando_) return;
    auditando_ = true;
    reconstruir();
  }
  auto database = db();
  // Only the id is taken, by value, for the worker. Without a company the service receives none.
  const std::optional<QString> empresaId = f_.empresa ? std::optional<QString>(f_.empresa->id) : std::nullopt;
  QPointer<EmpresaCadastroFiscalScreen> self(this);
  runInBackground<RelatorioDiagnosticoFiscal>(
      this, [database, empresaId] { return FiscalDiagnosticoService(database).executarDiagnostico(empresaId); },
      [self, silencioso](RelatorioDiagnosticoFiscal r, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          try {
            std::rethrow_exception(erro);
          } catch (const std::exception& e) {
            Log::warn(QStringLiteral("[FISCAL_CONFIG] Erro ao atualizar diagnóstico fiscal: ") +
                      QString::fromUtf8(e.what()));
          }
        } else {
          // Replaced only on success: after a failure the card goes on showing the last report it
          // had. auditado is emitted either way and says that the run ended, not that it worked.
          self->relatorio_ = r;
        }
        if (!silencioso) self->auditando_ = false;
        self->reconstruir();
        emit self->auditado();
      });
}

// Updates the stored catalogues, one run at a time; a second click during a run is ignored.
// baixarNcm is handed to the importer: the web update button passes true and the plain
// synchronisation false.
void EmpresaCadastroFiscalScreen::sincronizarCatalogos(bool baixarNcm) {
  if (sincronizandoCatalogos_) return;
  sincronizandoCatalogos_ = true;
  auto database = db();
  QPointer<EmpresaCadastroFiscalScreen> self(this);
  runInBackground<CatalogoImportadorService::Contagens>(
      this,
      [database, baixarNcm] {
        return CatalogoImportadorService::instance().sincronizarTodosOsCatalogos(baixarNcm, database.get());
      },
      [self](CatalogoImportadorService::Contagens contagens, std::exception_ptr erro) {
        if (!self) return;
        // Cleared before the outcome is looked at, so that a failed run can be tried again.
        self->sincronizandoCatalogos_ = false;
        if (erro) {
          self->avisar(QStringLiteral("Falha na Atualização"),
                       QStringLiteral("Erro ao atualizar catálogos: ") + describeException(erro), 2);
          emit self->catalogosSincronizados(false);
          return;
        }
        QStringList partes;
        // Joins the counts for the message. Entries with the values 3 and 2 under the names A and
        // B give "A: 3, B: 2" followed by a full stop.
        for (const auto& [catalogo, quantidade] : contagens)
          partes << catalogo + QStringLiteral(": ") + QString::number(quantidade);
        self->reconstruir();
        // The catalogues have just changed, so the report on the screen may be out of date. The
        // new one arrives later and rebuilds the page by itself.
        self->atualizarDiagnostico(true);
        self->avisar(QStringLiteral("Catálogos Atualizados"),
                     QStringLiteral("Catálogos fiscais sincronizados com sucesso: ") +
                         partes.join(QStringLiteral(", ")) + QLatin1Char('.'),
                     0);
        emit self->catalogosSincronizados(true);
      });
}

// Gets a path from the caller's picker or the program's own, reads the whole file and passes it to
// escolherArquivo. No path means the user gave up, and nothing changes. A file that cannot be
// opened is reported, and the one chosen before it stays.
void EmpresaCadastroFiscalScreen::selecionarArquivoCertificado() {
  std::optional<QString> caminho;
  if (deps_.escolherArquivo) {
    caminho = deps_.escolherArquivo();
  } else {
    // the launcher's picker, as every other file the program asks for
    caminho = SeletorArquivos::escolherArquivo(QStringLiteral("Certificado A1 PKCS#12"),
                                               QStringLiteral("Certificado A1 PKCS#12 (*.pfx *.p12)"));
  }
  if (!caminho) return;
  QFile arquivo(*caminho);
  if (!arquivo.open(QIODevice::ReadOnly)) {
    avisar(QStringLiteral("Erro ao Abrir Arquivo"), arquivo.errorString(), 2);
    return;
  }
  escolherArquivo(QFileInfo(*caminho).fileName(), arquivo.readAll());
}

// Keeps the file in memory as part of the form. Nothing is checked or written at this point: the
// password may not have been typed yet, so both go together to the service when the user saves.
void EmpresaCadastroFiscalScreen::escolherArquivo(const QString& nome, const QByteArray& bytes) {
  f_.arquivo = bytes;
  f_.arquivoNome = nome;
  reconstruir();
  ultimoAviso_ = QStringLiteral("Certificado Selecionado");
  showBlurredPopup(this,
                   QStringLiteral("Arquivo \"") + nome +
                       QStringLiteral("\" carregado. Digite a senha correspondente e clique em \"Salvar "
                                      "Configurações\" para gravar no cofre seguro do banco."),
                   QStringLiteral("Certificado Selecionado"), PopupType::info);
}

// Switches between the two environments in the form only. The database keeps the old one until
// salvar, and the rebuild repaints the header, the banner and the environment card, which all read
// this value.
void EmpresaCadastroFiscalScreen::alterarAmbiente() {
  f_.valores.ambiente =
      f_.valores.ambiente == AmbienteFiscal::producao ? AmbienteFiscal::homologacao : AmbienteFiscal::producao;
  reconstruir();
}

// The state and its code change together. Both are cleared first, so an abbreviation without a
// known code leaves the two empty instead of pairing a new state with the code of the old one.
void EmpresaCadastroFiscalScreen::escolherUf(const QString& uf) {
  f_.uf.clear();
  f_.codigoUfIbge.clear();
  const QString codigo = EmpresaModel::codigoUfIbgeDe(uf);
  if (!codigo.isEmpty()) {
    f_.uf = uf;
    f_.codigoUfIbge = codigo;
  }
  reconstruir();
}

// ---------------------------------------------------------------- saving

void EmpresaCadastroFiscalScreen::salvar() {
  // One save at a time. The button and Ctrl+S both end here, and this flag stops a second request
  // while the first is still writing.
  if (salvando_) return;
  salvando_ = true;
  rodape_->setSaving(true);
  // A copy taken at this moment: what the user types during the save goes to f_ and is not part of
  // the request under way.
  const CadastroFiscalPedido pedido = f_;
  EmpresaCadastroFiscalService::Dependencias d;
  d.database = db();
  d.validarCertificado = deps_.validarCertificado;
  QPointer<EmpresaCadastroFiscalScreen> self(this);
  runInBackground<CadastroFiscalResultado>(
      this, [pedido, d] { return EmpresaCadastroFiscalService(d).salvar(pedido); },
      [self](CadastroFiscalResultado r, std::exception_ptr erro) {
        if (!self) return;
        self->salvando_ = false;
        self->rodape_->setSaving(false);
        // An exception is turned into an ordinary error result, so that it goes through the same
        // path as a refusal by the service. The message to the user is a general one.
        if (erro) {
          r.tipo = CadastroFiscalResultado::Tipo::erro;
          r.titulo = QStringLiteral("Erro ao Salvar Configurações");
          r.mensagem = QStringLiteral("Ocorreu um erro ao gravar no banco SQLite.");
        }
        if (!r.sucesso()) {
          // A refusal leaves f_ untouched, with the chosen file and password still there to be
          // corrected. salvo is emitted here too: it says that the attempt ended, not that
          // anything was stored.
          self->avisar(r.titulo, r.mensagem, r.tipo == CadastroFiscalResultado::Tipo::aviso ? 1 : 2);
          emit self->salvo();
          return;
        }
        // The stored models come back into the form, so the next save starts from them. Of the
        // edited values only the two series are refreshed; the others already hold what was sent.
        self->f_.empresa = r.empresa;
        self->f_.configuracao = r.configuracao;
        self->f_.certificado = r.certificado;
        if (r.configuracao) {
          self->f_.serieNfce = r.configuracao->serieNfce;
          self->f_.serieNfe = r.configuracao->serieNfe;
        }
        // The file and its password are dropped from memory only once the certificate was written.
        // If the service did not write it, they remain for the next attempt.
        if (r.certificadoGravado) {
          self->f_.arquivo.reset();
          self->f_.senha.clear();
        }
        self->reconstruir();
        self->ultimoAviso_ = r.titulo;
        // The settings were saved but the service has something to say about it: its warning takes
        // the place of the success toast and popup.
        if (r.aviso) {
          showBlurredPopup(self, *r.aviso, r.titulo, PopupType::warning);
          emit self->salvo();
          return;
        }
        AppToast::success(self, QStringLiteral("Configurações fiscais salvas com sucesso!"));
        showBlurredPopup(self, r.mensagem, r.titulo, PopupType::success);
        emit self->salvo();
      });
}

// ---------------------------------------------------------------- page

AppTextField* EmpresaCadastroFiscalScreen::texto(const QString& nome, const QString& rotulo, QString* alvo,
                                                 const QString& dica, bool obrigatorio) {
  // Makes a text field tied to a member of the form: it opens with *alvo and each change is
  // written back there. The pointer must outlive the field, so callers pass members of f_. Typing
  // does not rebuild the page, since that would replace the field under the user's cursor.
  AppTextField::Options o;
  o.initialValue = *alvo;
  o.label = rotulo;
  o.hint = dica;
  o.isRequired = obrigatorio;
  o.onChanged = [alvo](const QString& t) { *alvo = t; };
  auto* c = new AppTextField(o);
  c->setObjectName(QStringLiteral("campo_") + nome);
  // Indexed by the short name, so a field can be reached without searching the page. reconstruir
  // empties the index before the new fields register themselves.
  campos_.insert(nome, c);
  return c;
}

// Makes a labelled switch tied to a flag of the form. Unlike texto it rebuilds on each change,
// because a flag may be shown in more than one card: "Emitir NFC-e (PDV)" here and the switch of
// the NFC-e card are the same value and would disagree without it. alvo must point into f_, for
// the same reason as in texto.
QWidget* EmpresaCadastroFiscalScreen::chave(const QString& rotulo, bool* alvo) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 2, 0, 2);
  h->setSpacing(8);
  auto* s = new AppSwitch(
      *alvo,
      [this, alvo](bool v) {
        *alvo = v;
        reconstruir();
      },
      QString(), QString(), QString(), w);
  s->setObjectName(QStringLiteral("chave_") + rotulo);
  h->addWidget(s);
  auto* l = rotuloCadastroFiscal(rotulo, QStringLiteral("color:#334155;font-size:12px;"), w);
  h->addWidget(l, 1);
  return w;
}

// Builds a new header each time, since the company's name and the environment it shows are read
// only here. reconstruir puts it in the place of the old one.
QWidget* EmpresaCadastroFiscalScreen::cabecalho() {
  AppPageHeader::Options h;
  h.title = QStringLiteral("Configuração Fiscal / SEFAZ");
  h.subtitle = QStringLiteral("Configure os parâmetros para emissão e recebimento de documentos fiscais");
  h.onBack = [this] {
    if (deps_.onVoltar) deps_.onVoltar();
  };
  auto* empresa = new QWidget;
  auto* ev = new QVBoxLayout(empresa);
  ev->setContentsMargins(8, 0, 8, 0);
  ev->setSpacing(0);
  ev->addWidget(
      rotuloCadastroFiscal(QStringLiteral("Empresa em uso"), QStringLiteral("color:#64748B;font-size:10px;"), empresa));
  QString nome = QStringLiteral("Empresa não cadastrada");
  QString cnpj = QStringLiteral("CNPJ não informado");
  if (f_.empresa) {
    // The trade name when there is one, else the registered name; a trade name stored as an empty
    // text counts as absent.
    nome = f_.empresa->nomeFantasia && !f_.empresa->nomeFantasia->isEmpty() ? *f_.empresa->nomeFantasia
                                                                            : f_.empresa->razaoSocial;
    cnpj = MaskUtils::formatarCpfCnpj(f_.empresa->cnpj);
  }
  auto* nomeL = new QLabel(nome, empresa);
  nomeL->setObjectName(QStringLiteral("empresaEmUso"));
  nomeL->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;font-size:12px;"));
  nomeL->setMaximumWidth(170);
  // A label cuts a long text without a sign of it, so the name is shortened with an ellipsis to
  // the same 170 pixels that limit the label.
  nomeL->setText(nomeL->fontMetrics().elidedText(nome, Qt::ElideRight, 170));
  ev->addWidget(nomeL);
  ev->addWidget(rotuloCadastroFiscal(cnpj, QStringLiteral("color:#64748B;font-size:11px;"), empresa));
  const bool producao = f_.valores.ambiente == AmbienteFiscal::producao;
  auto* amb = new QWidget;
  auto* av = new QVBoxLayout(amb);
  av->setContentsMargins(8, 0, 8, 0);
  av->setSpacing(0);
  av->addWidget(rotuloCadastroFiscal(QStringLiteral("Ambiente"), QStringLiteral("color:#64748B;font-size:10px;"), amb));
  auto* ambL =
      new QLabel(QStringLiteral("● ") + (producao ? QStringLiteral("Produção") : QStringLiteral("Homologação")), amb);
  ambL->setObjectName(QStringLiteral("ambienteAtual"));
  ambL->setStyleSheet(QStringLiteral("font-weight:700;font-size:12px;color:%1;")
                          .arg(producao ? QStringLiteral("#16A34A") : QStringLiteral("#D97706")));
  av->addWidget(ambL);
  auto* alterar = AppButton::secondary(QStringLiteral("Alterar Ambiente"), [this] { alterarAmbiente(); });
  alterar->setObjectName(QStringLiteral("alterarAmbiente"));
  // The two information blocks go in as actions so that they sit beside the button. They were made
  // without a parent; the header takes them over.
  h.extraActions = {empresa, amb, alterar};
  return new AppPageHeader(h, this);
}

// Redraws the page from the members: a new header, then a new body with either the loading
// indicator or the cards. It is called from handlers of the very widgets it replaces, so the old
// ones are released with deleteLater and not deleted at once. Values survive because they live in
// f_; the state a widget keeps for itself, such as the cursor, does not.
void EmpresaCadastroFiscalScreen::reconstruir() {
  const int rolagem = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  QWidget* novoHeader = cabecalho();
  if (header_) {
    // replaceWidget hands back the layout item of the old header, which then belongs to the
    // caller, hence the delete. The header itself waits for deleteLater, because the click that
    // led here may have come from its own button.
    delete raiz_->replaceWidget(header_, novoHeader);
    header_->deleteLater();
  } else {
    // First call only: this fixes the order of header, scrolling body and footer. Later calls swap
    // the header and the body inside it.
    raiz_->addWidget(novoHeader);
    raiz_->addWidget(scroll_, 1);
    raiz_->addWidget(rodape_);
  }
  header_ = novoHeader;
  header_->setVisible(!carregando_);
  rodape_->setVisible(!carregando_);
  // The fields of the old body are about to go. Clearing here, before the cards are built, keeps
  // the index from holding pointers to destroyed widgets when a card no longer shows a field.
  campos_.clear();

  auto* fundo = new QWidget;
  fundo->setObjectName(QStringLiteral("cadastroFiscalFundo"));
  fundo->setStyleSheet(QStringLiteral("QWidget#cadastroFiscalFundo{background:#F8FAFC;}"));
  auto* centro = new QHBoxLayout(fundo);
  centro->setContentsMargins(20, 16, 20, 24);
  if (carregando_) {
    centro->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando configuração fiscal..."), 32, fundo));
  } else {
    auto* coluna = new QWidget(fundo);
    coluna->setMaximumWidth(1260);
    auto* v = new QVBoxLayout(coluna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    if (f_.valores.ambiente != AmbienteFiscal::producao) {
      auto* b = faixaCadastroFiscal(
          QStringLiteral("science"),
          QStringLiteral("Ambiente Ativo: HOMOLOGAÇÃO (Ambiente de Testes SEFAZ — notas emitidas não geram tributação "
                         "nem possuem validade fiscal comercial)"),
          {}, QStringLiteral("#FFFBEB"), QStringLiteral("#FCD34D"), QStringLiteral("#B45309"), coluna);
      b->setObjectName(QStringLiteral("bannerHomologacao"));
      v->addWidget(b);
    }
    auto* info = new QFrame(coluna);
    info->setObjectName(QStringLiteral("faixaInfoEmpresa"));
    info->setStyleSheet(
        QStringLiteral("QFrame#faixaInfoEmpresa{background:#EFF6FF;border:1px solid #BFDBFE;border-radius:10px;}"));
    auto* ih = new QHBoxLayout(info);
    ih->setContentsMargins(12, 8, 12, 8);
    ih->addWidget(K::icone(QStringLiteral("info"), 18, QColor(0x1D, 0x4E, 0xD8), info));
    ih->addWidget(rotuloCadastroFiscal(
                      QStringLiteral("As informações cadastrais da empresa (CNPJ, Razão Social, Inscrição Estadual, "
                                     "Endereço e CEP) são sincronizadas do cadastro principal."),
                      QStringLiteral("color:#1E3A8A;font-size:12px;"), info),
                  1);
    auto* ver = AppButton::secondary(
        QStringLiteral("Ver dados da empresa"), [this] { mostrarDadosEmpresa(); }, info);
    ver->setObjectName(QStringLiteral("verDadosEmpresa"));
    ih->addWidget(ver);
    v->addWidget(info);

    // two columns when the page is wide enough, else one under the other
    const bool largo = scroll_->viewport()->width() >= 1240;
    // Remembered for resizeEvent, which rebuilds only when a new width would give a different
    // answer.
    colunasLargas_ = largo;
    // QBoxLayout is the common base of both layouts, so the code below fills one or two columns in
    // the same way.
    QBoxLayout* colunas = largo ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    colunas->setSpacing(14);
    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(14);
    // The order of this list is the order on the page. In a narrow window the right-hand cards
    // follow after all of these.
    for (QWidget* w : {cartaoAmbiente(), cartaoIbsCbs(), cartaoNfce(), cartaoNfe(), cartaoCte(), cartaoNfse(),
                       cartaoParametros(), cartaoContingencia()})
      esquerda->addWidget(w);
    // The two columns rarely have the same height. Side by side, the stretch keeps the cards of
    // the shorter one together at the top; one under the other it would only open a gap.
    if (largo) esquerda->addStretch();
    auto* direita = new QVBoxLayout;
    direita->setSpacing(14);
    for (QWidget* w : {cartaoCertificado(), cartaoWebServices(), cartaoAuditoria(), cartaoCatalogos()})
      direita->addWidget(w);
    if (largo) direita->addStretch();
    colunas->addLayout(esquerda, 1);
    colunas->addLayout(direita, 1);
    v->addLayout(colunas);
    v->addStretch();
    // The column takes the width up to its 1260 limit and the stretches on both sides share what
    // is left, which centres it in a large window.
    centro->addStretch();
    centro->addWidget(coluna, 100);
    centro->addStretch();
  }
  // takeWidget comes first because setWidget deletes the widget it replaces immediately, and the
  // switch or option box whose handler is running may be inside it. Taken out, the old body can
  // wait for deleteLater.
  QWidget* antigo = scroll_->takeWidget();
  scroll_->setWidget(fundo);
  if (antigo) antigo->deleteLater();
  // setWidget sends the scroll bar back to the start, so the position read at the top of this
  // method is restored. Without it each switch far down the page would throw the user back to the
  // first card.
  scroll_->verticalScrollBar()->setValue(rolagem);
}

// ---------------------------------------------------------------- cards

QWidget* EmpresaCadastroFiscalScreen::cartaoAmbiente() {
  // The environment, state and tax regime. The environment has two boxes for one value: whatever
  // is not production is drawn as homologation, here and in the band below.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  const bool producao = f_.valores.ambiente == AmbienteFiscal::producao;
  v->addWidget(
      linhaDupla(opcaoCadastroFiscal(
                     QStringLiteral("Homologação (Teste)"), QStringLiteral("Ambiente de testes da SEFAZ"), !producao,
                     [this] {
                       f_.valores.ambiente = AmbienteFiscal::homologacao;
                       reconstruir();
                     },
                     c),
                 opcaoCadastroFiscal(
                     QStringLiteral("Produção"), QStringLiteral("Ambiente oficial da SEFAZ"), producao,
                     [this] {
                       f_.valores.ambiente = AmbienteFiscal::producao;
                       reconstruir();
                     },
                     c),
                 c));
  AppDropdown::Options uf;
  uf.label = QStringLiteral("Estado (UF)");
  uf.isRequired = true;
  // The list is built and the form's state looked for in the same pass. A state that is empty or
  // not in the list selects nothing, so the hint asks for a choice and no wrong state is shown.
  bool conhecida = false;
  for (const EstadoModel& e : BrasilLocalidades::estados()) {
    uf.items.append({e.sigla, e.sigla + QStringLiteral(" - ") + e.nome, {}});
    conhecida = conhecida || e.sigla == f_.uf;
  }
  if (conhecida) uf.value = f_.uf;
  uf.hint = QStringLiteral("Selecione o estado");
  uf.onChanged = [this](const QVariant& v) { escolherUf(v.toString()); };
  auto* ufDrop = new AppDropdown(uf, c);
  ufDrop->setObjectName(QStringLiteral("dropdownUf"));
  AppDropdown::Options crt;
  crt.label = QStringLiteral("Regime Tributário (CRT)");
  crt.isRequired = true;
  crt.items = {{QStringLiteral("1"), QStringLiteral("1 — Simples Nacional"), {}},
               {QStringLiteral("2"), QStringLiteral("2 — Simples Nacional (excesso sublimite)"), {}},
               {QStringLiteral("3"), QStringLiteral("3 — Regime Normal (Lucro Presumido / Real)"), {}}};
  crt.value = QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}.contains(f_.crt)
                  ? f_.crt
                  : QStringLiteral("1");
  // No rebuild here, unlike the state: no other part of the page depends on the regime.
  crt.onChanged = [this](const QVariant& v) { f_.crt = v.toString(); };
  auto* crtDrop = new AppDropdown(crt, c);
  crtDrop->setObjectName(QStringLiteral("dropdownCrt"));
  v->addWidget(linhaDupla(ufDrop, crtDrop, c, 2, 3));
  v->addWidget(
      producao
          ? faixaCadastroFiscal(QStringLiteral("verified"), QStringLiteral("Ambiente de produção configurado."),
                                QStringLiteral("As notas emitidas terão validade fiscal e jurídica "
                                               "perante a SEFAZ."),
                                QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"), QStringLiteral("#15803D"), c)
          : faixaCadastroFiscal(QStringLiteral("info"), QStringLiteral("Ambiente de homologação configurado."),
                                QStringLiteral("Utilize para testes. Para emissão oficial, altere para "
                                               "Produção."),
                                QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"), QStringLiteral("#1D4ED8"), c));
  return K::cartaoSecao(c, QString(), QStringLiteral("Ambiente da SEFAZ"));
}

// Chooses between a certificate from the system's store and a file with a password. Three things
// are kept apart: the certificate already stored (f_.certificado), the entry picked in the list
// (f_.instaladoSelecionado) and the file just read (f_.arquivo). The last two become the first
// only through salvar.
QWidget* EmpresaCadastroFiscalScreen::cartaoCertificado() {
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  const bool instalado = f_.origemCertificado == QLatin1String("INSTALADO");
  const auto& guardado = f_.certificado;
  // Judged on the stored certificate alone: a file chosen a moment ago does not make this true.
  const bool guardadoValido = guardado && !guardado->isExpirado();
  v->addWidget(linhaDupla(opcaoCadastroFiscal(
                              QStringLiteral("Certificado Instalado no Windows"),
                              QStringLiteral("Repositório do sistema (seleção por Serial)"), instalado,
                              [this] {
                                f_.origemCertificado = QStringLiteral("INSTALADO");
                                // With an empty list the search is started, and it does the
                                // rebuild itself. With a list at hand, drawing the other half of
                                // the card is enough.
                                if (f_.instalados.isEmpty())
                                  carregarCertificadosInstalados(false);
                                else
                                  reconstruir();
                              },
                              c),
                          opcaoCadastroFiscal(
                              QStringLiteral("Arquivo A1 (.pfx / .p12)"),
                              QStringLiteral("Arquivo em disco com validação de senha"), !instalado,
                              [this] {
                                f_.origemCertificado = QStringLiteral("ARQUIVO");
                                reconstruir();
                              },
                              c),
                          c));
  const auto& sel = f_.instaladoSelecionado;
  if (instalado) {
    auto* linha = new QHBoxLayout;
    linha->addWidget(rotuloCadastroFiscal(QStringLiteral("Selecionar Certificado Instalado no Windows *"),
                                          QStringLiteral("font-weight:600;color:#334155;font-size:12px;"), c),
                     1);
    linha->addWidget(AppButton::ghost(
        QStringLiteral("refresh"), QStringLiteral("Atualizar Lista"), [this] { carregarCertificadosInstalados(false); },
        c));
    v->addLayout(linha);
    // While a search runs the list is shown even if it is empty, so the message that no
    // certificate was found does not appear before the answer is known.
    if (!f_.instalados.isEmpty() || carregandoInstalados_) {
      AppDropdown::Options o;
      o.hint = QStringLiteral("Selecione o certificado da empresa...");
      for (int i = 0; i < f_.instalados.size(); ++i) {
        const auto& ci = f_.instalados.at(i);
        QString texto = ci.titular + QStringLiteral(" (Serial: ") + ci.numeroSerie + QStringLiteral(")");
        if (ci.cnpj && !ci.cnpj->isEmpty()) texto += QStringLiteral(" - ") + MaskUtils::formatarCpfCnpj(*ci.cnpj);
        // Expiry is tested first: an expired certificate gets the cancel icon even when it has its
        // private key. Among the others, the icon tells whether the private key is there.
        const QString icone = ci.isExpirado()         ? QStringLiteral("cancel")
                              : ci.possuiChavePrivada ? QStringLiteral("verified")
                                                      : QStringLiteral("key_off");
        // The value of each entry is its position in f_.instalados and means something only for
        // the list drawn now. When a new list arrives the page is rebuilt and the positions are
        // given out again.
        o.items.append({i, texto, icone});
        // The current choice is found by its serial number and not by position, so it stays
        // selected when the list comes back in another order.
        if (sel && sel->numeroSerie == ci.numeroSerie) o.value = i;
      }
      o.onChanged = [this](const QVariant& v) {
        const int i = v.toInt();
        // The position is checked against the list as it is at the moment of the choice, before it
        // is used as an index. The certificate is copied, so the selection does not depend on the
        // list afterwards.
        if (i >= 0 && i < f_.instalados.size()) f_.instaladoSelecionado = f_.instalados.at(i);
        reconstruir();
      };
      auto* d = new AppDropdown(o, c);
      d->setObjectName(QStringLiteral("dropdownInstalados"));
      v->addWidget(d);
    } else {
#ifdef Q_OS_WIN
      // On Windows the message names the user's personal store, the place where the certificate
      // has to be installed in order to appear here.
      const QString semCertificado = QStringLiteral(
          "Nenhum certificado encontrado em \"Cert:\\CurrentUser\\My\". Verifique se o certificado está "
          "instalado no Windows ou utilize a opção \"Arquivo A1 (.pfx)\".");
#else
      // no Windows store here: the system's certificates are the files of this computer's folder
      const QString semCertificado =
          QStringLiteral(
              "Nenhum certificado encontrado no repositório de certificados deste computador (%1). "
              "Utilize a opção \"Arquivo A1 (.pfx)\".")
              .arg(QDir::toNativeSeparators(CertificadoDigitalService::pastaRepositorioCertificados()));
#endif
      v->addWidget(faixaCadastroFiscal(QStringLiteral("error"), semCertificado, {}, QStringLiteral("#FEF2F2"),
                                       QStringLiteral("#FECACA"), QStringLiteral("#B91C1C"), c));
    }
    // Details of the picked entry. This is shown even when the list is empty, because the
    // selection is a copy held by the form.
    if (sel) {
      const QString chip =
          sel->isExpirado() ? QStringLiteral("Expirado") : QStringLiteral("Válido (%1 dias)").arg(sel->diasRestantes());
      v->addWidget(faixaCadastroFiscal(
          QStringLiteral("badge"),
          QStringLiteral("Número de Série: ") + sel->numeroSerie + QStringLiteral("  —  ") + chip,
          QStringLiteral("Titular: ") + sel->titular + QStringLiteral("\nCNPJ: ") +
              (sel->cnpj ? MaskUtils::formatarCpfCnpj(*sel->cnpj) : QStringLiteral("Não informado")) +
              QStringLiteral("   Emissor: ") + sel->emissor,
          QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"), QStringLiteral("#334155"), c));
      v->addWidget(rotuloCadastroFiscal(QStringLiteral("A chave privada é gerenciada com segurança pelo Windows "
                                                       "(CryptoAPI). Não é necessário digitar senha de arquivo."),
                                        QStringLiteral("color:#64748B;font-size:11px;"), c));
    }
  } else {
    v->addWidget(rotuloCadastroFiscal(QStringLiteral("Arquivo do Certificado (.pfx) *"),
                                      QStringLiteral("font-weight:600;color:#334155;font-size:12px;"), c));
    auto* linha = new QHBoxLayout;
    // A file just chosen hides the name of the stored one. After a successful save f_.arquivo is
    // empty again and the name comes from the stored certificate.
    QString nome = f_.arquivo ? f_.arquivoNome : guardado ? guardado->nomeArquivo : QString();
    auto* arq = rotuloCadastroFiscal(
        nome.isEmpty() ? QStringLiteral("Selecione o arquivo do certificado digital") : nome,
        QStringLiteral("background:#F8FAFC;border:1px solid #CBD5E1;border-radius:8px;padding:8px;color:%1;")
            .arg(nome.isEmpty() ? QStringLiteral("#94A3B8") : QStringLiteral("#0F172A")),
        c);
    arq->setObjectName(QStringLiteral("arquivoCertificado"));
    linha->addWidget(arq, 1);
    auto* escolher = AppButton::secondary(
        QStringLiteral("Selecionar Arquivo"), [this] { selecionarArquivoCertificado(); }, c);
    escolher->setObjectName(QStringLiteral("selecionarArquivo"));
    linha->addWidget(escolher);
    v->addLayout(linha);
    AppTextField::Options s;
    // What was typed is put back after each rebuild; otherwise showing or hiding the password,
    // which rebuilds the page, would erase it. The stored password is not placed in the field: the
    // hint only says that there is one.
    s.initialValue = f_.senha;
    s.label = QStringLiteral("Senha do Certificado");
    s.isRequired = true;
    s.obscure = senhaOculta_;
    s.prefixIcon = QStringLiteral("lock");
    s.hint = guardado && !guardado->senhaCriptografada.isEmpty() ? QStringLiteral(
                                                                       "Senha salva no cofre (digite para "
                                                                       "alterar)")
                                                                 : QStringLiteral("••••••••");
    s.onChanged = [this](const QString& t) { f_.senha = t; };
    auto* senha = new AppTextField(s, c);
    senha->setObjectName(QStringLiteral("campo_senha"));
    campos_.insert(QStringLiteral("senha"), senha);
    // The eye flips a member of the screen, and the rebuild creates the field anew in the other
    // mode. Its icon and tooltip describe what the next click does, not the present state.
    auto* olho = AppButton::ghost(senhaOculta_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                  QString(), [this] {
                                    senhaOculta_ = !senhaOculta_;
                                    reconstruir();
                                  });
    olho->setToolTip(senhaOculta_ ? QStringLiteral("Mostrar senha") : QStringLiteral("Ocultar senha"));
    auto* senhaLinha = linhaDupla(senha, olho, c, 1, 0);
    // The date of the stored certificate comes first, then that of the entry picked in the list;
    // with neither, the band shows dashes.
    std::optional<QDateTime> validade = guardado ? guardado->dataValidade : std::nullopt;
    if (!validade && sel) validade = sel->validoAte;
    auto* val = faixaCadastroFiscal(
        QStringLiteral("calendar_today"), QStringLiteral("Válido até ") + dataOuTracos(validade),
        guardadoValido ? QStringLiteral("Válido") : QStringLiteral("Pendente"), QStringLiteral("#F8FAFC"),
        QStringLiteral("#E2E8F0"), guardadoValido ? QStringLiteral("#15803D") : QStringLiteral("#64748B"), c);
    v->addWidget(linhaDupla(senhaLinha, val, c, 3, 2));
  }
  // Two ways to be ready: a stored certificate that has not expired, or the installed option with
  // an unexpired entry picked. So with nothing stored, picking an installed one that is valid for
  // 30 more days turns the band green before the save.
  const bool pronto = guardadoValido || (instalado && sel && !sel->isExpirado());
  if (pronto) {
    // the certificate's own subject, never the company's name: they may differ
    const bool doInstalado = instalado && sel;
    const QString nome = doInstalado ? sel->titular : textoOuVazio(guardado ? guardado->titular : std::nullopt);
    const std::optional<QString> cnpj = doInstalado ? sel->cnpj : (guardado ? guardado->cnpjCertificado : std::nullopt);
    const QString serial =
        doInstalado ? sel->numeroSerie : (guardado ? textoOuVazio(guardado->numeroSerie) : QString());
    auto* b = faixaCadastroFiscal(
        QStringLiteral("verified_user"), QStringLiteral("Certificado digital configurado e pronto para uso."),
        QStringLiteral("Titular: ") + (nome.isEmpty() ? QStringLiteral("Não informado") : nome) +
            QStringLiteral("\nCNPJ do certificado: ") +
            (cnpj && !cnpj->isEmpty() ? MaskUtils::formatarCpfCnpj(*cnpj) : QStringLiteral("Não informado")) +
            QStringLiteral(" — Serial: ") + (serial.isEmpty() ? QStringLiteral("N/A") : serial),
        QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"), QStringLiteral("#15803D"), c);
    b->setObjectName(QStringLiteral("statusCertificado"));
    v->addWidget(b);
  } else {
    // Carries the same object name as the green band above. Exactly one of the two exists at a
    // time, so the status is found under one name whichever it is.
    auto* b =
        faixaCadastroFiscal(QStringLiteral("warning"),
                            QStringLiteral("Nenhum certificado configurado. Selecione o certificado instalado pelo "
                                           "número de série ou informe o arquivo .pfx para salvar."),
                            {}, QStringLiteral("#FFFBEB"), QStringLiteral("#FCD34D"), QStringLiteral("#B45309"), c);
    b->setObjectName(QStringLiteral("statusCertificado"));
    v->addWidget(b);
  }
  return K::cartaoSecao(c, QString(), QStringLiteral("Certificado Digital"));
}

QWidget* EmpresaCadastroFiscalScreen::cartaoContingencia() {
  // The upper half only reports the operation modes, which are chosen in the NFC-e and NF-e cards;
  // the rebuild made there refreshes it. The switches and fields below it are edited here.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  // A reference to the form's own values, not a copy. The switches below keep the addresses of its
  // members after this method has returned.
  auto& x = f_.valores;
  const bool nfeNormal = x.modoOperacaoNfe == QLatin1String("NORMAL");
  const bool nfceNormal = x.modoOperacaoNfce == QLatin1String("NORMAL");
  v->addWidget(linhaDupla(
      faixaCadastroFiscal(
          nfeNormal ? QStringLiteral("check_circle") : QStringLiteral("warning"), QStringLiteral("NF-e (Modelo 55)"),
          nfeNormal ? QStringLiteral("Modo Normal (Online)") : QStringLiteral("Modo Contingência (SVC)"),
          QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"),
          nfeNormal ? QStringLiteral("#15803D") : QStringLiteral("#B45309"), c),
      faixaCadastroFiscal(
          nfceNormal ? QStringLiteral("check_circle") : QStringLiteral("wifi_off"), QStringLiteral("NFC-e (Modelo 65)"),
          nfceNormal ? QStringLiteral("Modo Normal (Online)") : QStringLiteral("Modo Contingência (Offline)"),
          QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"),
          nfceNormal ? QStringLiteral("#15803D") : QStringLiteral("#B45309"), c),
      c));
  // Three rows by two columns: the left one says when to enter contingency, the right one what
  // happens to the queue and the printing.
  auto* grade = new QGridLayout;
  grade->setHorizontalSpacing(12);
  grade->addWidget(chave(QStringLiteral("Habilitar Contingência NFC-e Offline"), &x.usarContingenciaNfce), 0, 0);
  grade->addWidget(chave(QStringLiteral("Acionar quando sem conexão de internet"), &x.acionarContingenciaSemInternet),
                   1, 0);
  grade->addWidget(chave(QStringLiteral("Acionar quando SEFAZ estiver fora do ar (500/Timeout)"),
                         &x.acionarContingenciaSefazIndisponivel),
                   2, 0);
  grade->addWidget(
      chave(QStringLiteral("Reenviar pendências automaticamente na fila"), &x.enviarPendenciasAutomaticamente), 0, 1);
  grade->addWidget(chave(QStringLiteral("Transmitir ao detectar restabelecimento de rede"), &x.reenviarAoReconectar), 1,
                   1);
  grade->addWidget(chave(QStringLiteral("Imprimir DANFE térmico na emissão em contingência"), &x.imprimirContingencia),
                   2, 1);
  v->addLayout(grade);
  v->addWidget(linhaDupla(
      texto(QStringLiteral("intervalo"), QStringLiteral("Intervalo de Reenvio da Fila (segundos)"),
            &f_.intervaloRetentativa),
      texto(QStringLiteral("limite"), QStringLiteral("Limite de Tentativas Automáticas"), &f_.limiteTentativas), c));
  v->addWidget(faixaCadastroFiscal(
      QStringLiteral("shield"),
      QStringLiteral("Regra Fiscal: Rejeições de cálculo ou tributação (NCM, CFOP, CST) NÃO entram em contingência. A "
                     "contingência é estritamente legal para falhas técnicas de comunicação."),
      {}, QStringLiteral("#FFFBEB"), QStringLiteral("#FCD34D"), QStringLiteral("#B45309"), c));
  return K::cartaoSecao(c,
                        QStringLiteral("Permite que o PDV continue vendendo sem interrupções quando a internet ou a "
                                       "SEFAZ estiverem indisponíveis."),
                        QStringLiteral("Contingência NFC-e Offline e Fila Fiscal"));
}

QWidget* EmpresaCadastroFiscalScreen::cartaoWebServices() {
  // Three numeric settings kept as text in f_. They are set directly in the layout because texto
  // returns fields without a parent and the layout then adopts them.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* linha = new QHBoxLayout;
  linha->setSpacing(10);
  linha->addWidget(
      texto(QStringLiteral("timeoutConexao"), QStringLiteral("Timeout de Conexão (segundos)"), &f_.timeoutConexao));
  linha->addWidget(
      texto(QStringLiteral("timeoutResposta"), QStringLiteral("Timeout de Resposta (segundos)"), &f_.timeoutResposta));
  linha->addWidget(
      texto(QStringLiteral("tentativas"), QStringLiteral("Tentativas em caso de falha"), &f_.tentativasFalha));
  v->addLayout(linha);
  v->addWidget(rotuloCadastroFiscal(QStringLiteral("Utilize os valores padrão em caso de dúvida. Ajuste apenas se "
                                                   "houver instabilidade na comunicação com a SEFAZ."),
                                    QStringLiteral("color:#64748B;font-size:11px;"), c));
  return K::cartaoSecao(c, QString(), QStringLiteral("WebServices e Timeouts"));
}

QWidget* EmpresaCadastroFiscalScreen::cartaoAuditoria() {
  // Shows one of three states: no report yet, a report with blocking items, or ready. Anything
  // milder than blocking counts as ready here, since only blocking items stop an authorisation.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* botao = AppButton::secondary(
      auditando_ ? QStringLiteral("Auditando...") : QStringLiteral("Reavaliar Agora"),
      [this] { atualizarDiagnostico(false); }, c);
  botao->setObjectName(QStringLiteral("reavaliarAgora"));
  // Mirrors the guard in atualizarDiagnostico, so the user sees why another click would have no
  // effect.
  botao->setEnabled(!auditando_);
  v->addWidget(botao, 0, Qt::AlignRight);
  QWidget* corpo = nullptr;
  if (!relatorio_) {
    corpo = rotuloCadastroFiscal(QStringLiteral("Execute uma auditoria para checar automaticamente CNPJ, Inscrição "
                                                "Estadual, Certificado Digital A1 e CSC."),
                                 QStringLiteral("color:#64748B;font-size:12px;"), c);
  } else if (relatorio_->statusGeral() == SeveridadeDiagnostico::bloqueante) {
    corpo = faixaCadastroFiscal(QStringLiteral("warning"),
                                QStringLiteral("Atenção: Há %1 pendência(s) impeditivas para autorização na SEFAZ.")
                                    .arg(relatorio_->totalBloqueantes()),
                                {}, QStringLiteral("#FFFBEB"), QStringLiteral("#FCD34D"), QStringLiteral("#B45309"), c);
  } else {
    corpo = faixaCadastroFiscal(QStringLiteral("check_circle"),
                                QStringLiteral("Parâmetros e catálogo prontos para emissão fiscal."), {},
                                QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"), QStringLiteral("#15803D"), c);
  }
  // Whichever of the three was built gets the same name, so the outcome is found in one place.
  corpo->setObjectName(QStringLiteral("resultadoAuditoria"));
  v->addWidget(corpo);
  return K::cartaoSecao(c, QString(), QStringLiteral("Auditoria de Prontidão SEFAZ"));
}

QWidget* EmpresaCadastroFiscalScreen::cartaoCatalogos() {
  // Both buttons call the same update and differ only in whether the NCM table is asked for as
  // well. The rows below come from the counts in catalogos_, not from a query made while drawing.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(AppButton::secondary(
      QStringLiteral("Sincronizar Bases"), [this] { sincronizarCatalogos(false); }, c));
  botoes->addWidget(AppButton::primary(
      QStringLiteral("Atualizar NCM Siscomex (Web)"), [this] { sincronizarCatalogos(true); }, c));
  botoes->addStretch();
  v->addLayout(botoes);
  // Holds what is fixed about each catalogue: its table, name, source and description. The texts
  // are plain UTF-8 bytes, so they go through fromUtf8 when shown; another conversion could break
  // the accents.
  struct Cat {
    CatalogoFiscal tabela;
    const char* nome;
    const char* fonte;
    const char* detalhe;
  };
  static const Cat cats[] = {
      {CatalogoFiscal::ncm, "NCM", "Portal Único Siscomex / Receita Federal", "Nomenclatura Comum do Mercosul"},
      {CatalogoFiscal::cest, "CEST", "Convênio CONFAZ 142/18", "Substituição tributária e segmentos vinculados"},
      {CatalogoFiscal::cfop, "CFOP", "CONFAZ — Ajuste SINIEF 07/05", "Operações fiscais e prestações"},
      {CatalogoFiscal::origemMercadoria, "Origem da Mercadoria", "Convênio S/Nº 1970 (Tabela A)",
       "Códigos oficiais 0 a 8 com descrições vigentes"},
      {CatalogoFiscal::tributacaoIcms, "CST ICMS & CSOSN", "Convênio S/Nº 1970 / LC 123/06",
       "Regime Normal (CST) e Simples Nacional (CSOSN)"},
      {CatalogoFiscal::pisCofins, "CST PIS & COFINS", "Receita Federal — IN RFB 2.121/2022",
       "Operações de saídas e créditos tributários"},
      {CatalogoFiscal::unidadeMedida, "Unidades de Medida", "Portal Nacional da NF-e",
       "Padrões de unidades comerciais e tributáveis"},
  };
  // what each table holds, as counted when the screen loaded: an empty one is not loaded
  for (const Cat& cat : cats) {
    // The key is the enumeration cast to int, the same cast carregarDados uses to store the count.
    // A table that could not be counted reads as 0.
    const qint64 linhas = catalogos_.value(static_cast<int>(cat.tabela), 0);
    v->addWidget(K::divisor(c));
    auto* linha = new QHBoxLayout;
    linha->addWidget(linhas > 0 ? K::icone(QStringLiteral("check_circle"), 16, QColor(0x16, 0xA3, 0x4A), c)
                                : K::icone(QStringLiteral("error_outline"), 16, QColor(0xB4, 0x53, 0x09), c));
    linha->addWidget(rotuloCadastroFiscal(QString::fromUtf8(cat.nome),
                                          QStringLiteral("font-weight:700;color:#0F172A;font-size:12px;"), c));
    auto* selo = linhas > 0 ? AppStatusBadge::success(QStringLiteral("Carregado"), c)
                            : AppStatusBadge::warning(QStringLiteral("Não carregado"), c);
    selo->setObjectName(QStringLiteral("estadoCatalogo"));
    // The badges all share one object name, so this property tells which catalogue each of them
    // stands for.
    selo->setProperty("catalogo", QString::fromUtf8(cat.nome));
    linha->addWidget(selo);
    // A table with rows shows how many; an empty one shows the notice instead of a zero.
    if (linhas > 0)
      linha->addWidget(rotuloCadastroFiscal(
          QStringLiteral("·  ") + Plural::contagem(linhas, QStringLiteral("registro"), QStringLiteral("registros")),
          QStringLiteral("color:#64748B;font-size:11px;"), c));
    else
      linha->addWidget(
          rotuloCadastroFiscal(QStringLiteral("·  A importação deste catálogo ainda não está disponível nesta versão"),
                               QStringLiteral("color:#B45309;font-size:11px;"), c));
    linha->addStretch();
    v->addLayout(linha);
    v->addWidget(rotuloCadastroFiscal(QStringLiteral("Fonte: ") + QString::fromUtf8(cat.fonte) + QStringLiteral(" — ") +
                                          QString::fromUtf8(cat.detalhe),
                                      QStringLiteral("color:#64748B;font-size:11px;"), c));
  }
  return K::cartaoSecao(c,
                        QStringLiteral("Bases de dados oficiais persistidas localmente no SQLite, auditadas e "
                                       "integradas aos seletores"),
                        QStringLiteral("Catálogos Fiscais Oficiais (SEFAZ / RFB / CONFAZ / SISCOMEX)"));
}

QWidget* EmpresaCadastroFiscalScreen::cartaoIbsCbs() {
  // Two lists of tax profiles, one for goods and one for services, drawn by one local function. A
  // profile marked "AMBOS" appears in both.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  // goods list the profiles for goods or both, services those for services or both
  const auto lista = [this, c, v](const QString& rotulo, const QString& aplicacao, std::optional<QString>* alvo,
                                  const QString& nomeObjeto) {
    // alvo points to a member of f_.valores and is captured by value, so the handler still works
    // after this method and its local function are gone.
    AppDropdown::Options o;
    o.label = rotulo;
    o.hint = perfisIbsCbs_.isEmpty() ? QStringLiteral("Nenhum perfil fiscal cadastrado")
                                     : QStringLiteral("Selecione o perfil padrão...");
    for (const PerfilFiscalIbsCbsModel& p : perfisIbsCbs_) {
      if (p.aplicacao != aplicacao && p.aplicacao != QLatin1String("AMBOS")) continue;
      o.items.append({p.id,
                      p.nome + QStringLiteral(" (CST ") + p.cstIbscbs + QStringLiteral(" / cClassTrib ") +
                          p.cclassTrib + QLatin1Char(')'),
                      {}});
    }
    // With no default set nothing is selected and the hint stays visible; the hint itself tells an
    // empty register from a choice not made.
    if (*alvo) o.value = **alvo;
    // An empty id is stored as no value, so the form has a single way of saying that there is no
    // default profile. No rebuild is needed, as nothing else on the page shows it.
    o.onChanged = [alvo](const QVariant& valor) {
      const QString id = valor.toString();
      *alvo = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    };
    auto* d = new AppDropdown(o, c);
    d->setObjectName(nomeObjeto);
    v->addWidget(d);
  };
  lista(QStringLiteral("Perfil Fiscal Padrão de Mercadorias (Produtos)"), QStringLiteral("MERCADORIA"),
        &f_.valores.perfilIbscbsPadraoProdutoId, QStringLiteral("perfilPadraoMercadorias"));
  lista(QStringLiteral("Perfil Fiscal Padrão de Serviços (NFS-e)"), QStringLiteral("SERVICO"),
        &f_.valores.perfilIbscbsPadraoServicoId, QStringLiteral("perfilPadraoServicos"));
  return K::cartaoSecao(c,
                        QStringLiteral("Defina uma única vez os perfis fiscais padrão. Qualquer mercadoria ou serviço "
                                       "sem exceção própria herdará automaticamente."),
                        QStringLiteral("Reforma Tributária (IBS / CBS) — Padrão da Empresa  [RTC 2026]"));
}

QWidget* EmpresaCadastroFiscalScreen::cartaoNfce() {
  // The NFC-e settings. The switch in the title decides whether the body is a short notice or the
  // full form. Turning it off only hides the fields: their values remain in f_ and reappear when
  // it is turned on again.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto& x = f_.valores;
  auto* sw = new AppSwitch(
      x.emitirNfce,
      [this](bool on) {
        f_.valores.emitirNfce = on;
        reconstruir();
      },
      QString(), QStringLiteral("Ativa"), QStringLiteral("Desativada"));
  sw->setObjectName(QStringLiteral("switchNfce"));
  if (!x.emitirNfce) {
    v->addWidget(rotuloCadastroFiscal(QStringLiteral("Emissão de NFC-e desabilitada. O PDV operará em modo gerencial "
                                                     "não-fiscal."),
                                      QStringLiteral("color:#64748B;font-size:12px;"), c));
  } else {
    v->addWidget(rotuloCadastroFiscal(QStringLiteral("Modo de Operação da NFC-e *"),
                                      QStringLiteral("font-weight:600;color:#334155;font-size:12px;"), c));
    // Any mode other than "CONTINGENCIA", an empty one included, is drawn as normal, so one of the
    // two boxes is always marked.
    const bool normal = x.modoOperacaoNfce != QLatin1String("CONTINGENCIA");
    v->addWidget(
        linhaDupla(opcaoCadastroFiscal(
                       QStringLiteral("Normal (Padrão)"),
                       QStringLiteral("Transmissão online e autorização em tempo real na SEFAZ (tpEmis = 1)"), normal,
                       [this] {
                         f_.valores.modoOperacaoNfce = QStringLiteral("NORMAL");
                         reconstruir();
                       },
                       c, QStringLiteral("Recomendado")),
                   opcaoCadastroFiscal(
                       QStringLiteral("Contingência Offline"),
                       QStringLiteral("Emissão imediata no PDV sem internet; transmite a posteriori"), !normal,
                       [this] {
                         f_.valores.modoOperacaoNfce = QStringLiteral("CONTINGENCIA");
                         reconstruir();
                       },
                       c, QStringLiteral("tpEmis = 9")),
                   c));
    auto* token = texto(QStringLiteral("cscId"), QStringLiteral("ID Token CSC"), &f_.cscIdToken,
                        QStringLiteral("Ex: 1 ou 000001"), true);
    // Built by hand and not through texto, because that helper has no option for a hidden field.
    // It must therefore register itself in campos_ and write back to f_ on its own.
    AppTextField::Options o;
    o.initialValue = f_.cscNfce;
    o.label = QStringLiteral("Código de Segurança do Contribuinte (CSC)");
    o.hint = QStringLiteral("Chave alfanumérica fornecida pela SEFAZ");
    o.isRequired = true;
    o.obscure = cscOculto_;
    o.onChanged = [this](const QString& t) { f_.cscNfce = t; };
    auto* csc = new AppTextField(o, c);
    csc->setObjectName(QStringLiteral("campo_csc"));
    campos_.insert(QStringLiteral("csc"), csc);
    // Works like the eye of the certificate's password, with its own flag, so revealing one secret
    // does not reveal the other.
    auto* olho = AppButton::ghost(cscOculto_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                  QString(), [this] {
                                    cscOculto_ = !cscOculto_;
                                    reconstruir();
                                  });
    olho->setToolTip(cscOculto_ ? QStringLiteral("Mostrar código") : QStringLiteral("Ocultar código"));
    v->addWidget(linhaDupla(token, linhaDupla(csc, olho, c, 1, 0), c, 1, 2));
    // the code's row is built before the id joins the card: Tab follows the row, the id first
    QWidget::setTabOrder(token->input(), csc->input());
    // Continues the chain, so that Tab goes from the id to the code and then to the eye button
    // beside it.
    QWidget::setTabOrder(csc->input(), olho);
    auto* painel = faixaCadastroFiscal(
        QStringLiteral("point_of_sale"), QStringLiteral("Séries e Impressoras Físicas por Terminal"),
        QStringLiteral("As séries fiscais e impressoras são atribuídas individualmente em cada Terminal para impedir "
                       "duplicidade de numeração e garantir operação local independente."),
        QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"), QStringLiteral("#334155"), c);
    v->addWidget(painel);
    auto* botoes = new QHBoxLayout;
    auto* series = AppButton::secondary(QStringLiteral("Gerenciar Séries"), [this] {
      // The numbering screen is opened for this company, or without one when none is registered.
      // If the caller gave no function the button does nothing.
      if (deps_.abrirNumeracao)
        deps_.abrirNumeracao(f_.empresa ? std::optional<QString>(f_.empresa->id) : std::nullopt);
    });
    series->setObjectName(QStringLiteral("gerenciarSeries"));
    botoes->addWidget(series);
    botoes->addWidget(AppButton::secondary(QStringLiteral("Ver Terminais"), [this] {
      if (deps_.abrirTerminais) deps_.abrirTerminais();
    }));
    botoes->addStretch();
    v->addLayout(botoes);
    v->addWidget(K::divisor(c));
    // Both texts are optional and are written to the form as they are typed.
    v->addWidget(texto(QStringLiteral("infCpl"), QStringLiteral("Informações Complementares do Contribuinte (infCpl)"),
                       &f_.informacoesComplementares,
                       QStringLiteral("Ex: Documento emitido por ME ou EPP optante pelo Simples Nacional.")));
    v->addWidget(texto(QStringLiteral("mensagem"), QStringLiteral("Mensagem Promocional / Rodapé do Cupom"),
                       &f_.mensagemPromocional,
                       QStringLiteral("Ex: Obrigado pela preferência! Atendimento: (94) 99999-9999")));
  }
  return EmpresaTelaKit::cartaoNumerado(c, QStringLiteral("65"), QString(),
                                        QStringLiteral("NFC-e — Cupom Fiscal PDV (Modelo 65)"), sw);
}

QWidget* EmpresaCadastroFiscalScreen::cartaoNfe() {
  // The NF-e settings. Unlike the NFC-e card it has no notice for the disabled state: with the
  // switch off, only the title row remains.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto& x = f_.valores;
  auto* sw = new AppSwitch(
      x.emitirNfe,
      [this](bool on) {
        f_.valores.emitirNfe = on;
        reconstruir();
      },
      QString(), QStringLiteral("Ativa"), QStringLiteral("Desativada"));
  sw->setObjectName(QStringLiteral("switchNfe"));
  if (x.emitirNfe) {
    v->addWidget(rotuloCadastroFiscal(QStringLiteral("Modo de Operação da NF-e *"),
                                      QStringLiteral("font-weight:600;color:#334155;font-size:12px;"), c));
    // The same rule as in the NFC-e card: only "CONTINGENCIA" marks the second box, and everything
    // else is normal.
    const bool normal = x.modoOperacaoNfe != QLatin1String("CONTINGENCIA");
    v->addWidget(linhaDupla(
        opcaoCadastroFiscal(
            QStringLiteral("Normal (Padrão)"),
            QStringLiteral("Transmissão online direta à SEFAZ autorizadora estadual (tpEmis = 1)"), normal,
            [this] {
              f_.valores.modoOperacaoNfe = QStringLiteral("NORMAL");
              reconstruir();
            },
            c, QStringLiteral("Recomendado")),
        opcaoCadastroFiscal(
            QStringLiteral("Contingência SVC"),
            QStringLiteral("Emissão via Servidor Virtual de Contingência se a SEFAZ estiver inativa"), !normal,
            [this] {
              f_.valores.modoOperacaoNfe = QStringLiteral("CONTINGENCIA");
              reconstruir();
            },
            c, QStringLiteral("SVC-AN / SVC-RS")),
        c));
    auto* serie =
        texto(QStringLiteral("serieNfe"), QStringLiteral("Série NF-e"), &f_.serieNfe, QStringLiteral("1"), true);
    // The series is a short number, so its width is fixed and the nature field next to it takes
    // the rest of the row through the stretch factors 0 and 1.
    serie->setFixedWidth(130);
    // The callbacks below may be called after a dialog or another screen has been open, so they
    // check that this screen still exists before using it.
    QPointer<EmpresaCadastroFiscalScreen> self(this);
    auto* natureza = new NaturezaOperacaoFormField(
        f_.natureza,
        [self](const NaturezaOperacaoModel& n) {
          if (!self) return;
          // The record and its description are kept together, because the form carries the name
          // separately from the record.
          self->f_.natureza = n;
          self->f_.naturezaNome = n.descricao;
          self->reconstruir();
        },
        [self] {
          if (!self || !self->deps_.abrirNaturezas) return;
          // The register of natures is opened by the caller's function. When it reports back,
          // everything is read again, so that a nature created or changed there is seen here.
          self->deps_.abrirNaturezas([self] {
            if (self) self->carregarDados();
          });
        },
        c);
    v->addWidget(linhaDupla(serie, natureza, c, 0, 1));
  }
  return EmpresaTelaKit::cartaoNumerado(c, QStringLiteral("55"), QString(),
                                        QStringLiteral("NF-e — Nota Fiscal de Produtos (Modelo 55)"), sw);
}

QWidget* EmpresaCadastroFiscalScreen::cartaoCte() {
  // There is nothing to fill in for the CT-e: the card is a switch and a sentence that explains
  // the present state.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  auto* sw = new AppSwitch(
      f_.valores.emiteCte,
      [this](bool on) {
        f_.valores.emiteCte = on;
        reconstruir();
      },
      QString(), QStringLiteral("Habilitado"), QStringLiteral("Desabilitado"));
  v->addWidget(rotuloCadastroFiscal(
      f_.valores.emiteCte
          ? QStringLiteral("Emissão e transmissão síncrona do CT-e 4.00 ativas no sistema e disponíveis "
                           "no menu Fiscal.")
          : QStringLiteral("Módulo de CT-e oculto no menu fiscal. Ative caso a empresa realize "
                           "transporte de cargas remunerado."),
      QStringLiteral("color:#64748B;font-size:12px;"), c));
  return EmpresaTelaKit::cartaoNumerado(c, QStringLiteral("57"), QString(),
                                        QStringLiteral("CT-e — Conhecimento de Transporte (Modelo 57)"), sw);
}

QWidget* EmpresaCadastroFiscalScreen::cartaoNfse() {
  // The text follows the switch, and the provider and the DPS series appear only while NFS-e is
  // enabled. Their values stay in the form when it is not.
  auto* c = new QWidget;
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* sw = new AppSwitch(
      f_.valores.emiteNfse,
      [this](bool on) {
        f_.valores.emiteNfse = on;
        reconstruir();
      },
      QString(), QStringLiteral("Habilitada"), QStringLiteral("Desabilitada"));
  v->addWidget(rotuloCadastroFiscal(
      f_.valores.emiteNfse
          ? QStringLiteral("Emissão da DPS integrada ao Sistema Nacional NFS-e (ADN) ativa no sistema e "
                           "disponível no menu Fiscal.")
          : QStringLiteral("Módulo de NFS-e oculto no menu fiscal. Ative caso a empresa realize "
                           "prestação de serviços sujeitos a ISS."),
      QStringLiteral("color:#64748B;font-size:12px;"), c));
  if (f_.valores.emiteNfse) {
    AppDropdown::Options o;
    o.label = QStringLiteral("Provedor da NFS-e");
    o.items = {{QStringLiteral("PADRAO_NACIONAL"), QStringLiteral("Padrão Nacional (ADN / Emissor Público)"), {}},
               {QStringLiteral("MUNICIPAL"), QStringLiteral("Provedor Municipal"), {}}};
    o.value = f_.valores.nfseProvedor;
    o.onChanged = [this](const QVariant& v) {
      // An empty value from the list is ignored, so the provider already chosen cannot be wiped
      // out by it.
      if (!v.toString().isEmpty()) f_.valores.nfseProvedor = v.toString();
    };
    v->addWidget(linhaDupla(
        new AppDropdown(o, c),
        texto(QStringLiteral("serieDps"), QStringLiteral("Série da DPS"), &f_.serieDps, QStringLiteral("1")), c, 3, 2));
  }
  return EmpresaTelaKit::cartaoNumerado(c, QStringLiteral("SE"), QString(),
                                        QStringLiteral("NFS-e — Nota Fiscal de Serviço (Padrão Nacional)"), sw);
}

QWidget* EmpresaCadastroFiscalScreen::cartaoParametros() {
  // Shortcuts to flags of the form. The first two are the very flags switched in the titles of the
  // NF-e and NFC-e cards, so using them here also opens or closes those cards after the rebuild.
  auto* c = new QWidget;
  auto* grade = new QGridLayout(c);
  grade->setContentsMargins(0, 0, 0, 0);
  auto& x = f_.valores;
  grade->addWidget(chave(QStringLiteral("Emitir NF-e"), &x.emitirNfe), 0, 0);
  grade->addWidget(chave(QStringLiteral("Emitir NFC-e (PDV)"), &x.emitirNfce), 1, 0);
  grade->addWidget(chave(QStringLiteral("Enviar automaticamente após emissão"), &x.enviarAutomatico), 2, 0);
  grade->addWidget(chave(QStringLiteral("Imprimir DANFE após emissão"), &x.imprimirDanfe), 0, 1);
  grade->addWidget(chave(QStringLiteral("Enviar XML por e-mail (opcional)"), &x.enviarEmailXml), 1, 1);
  return K::cartaoSecao(c, QString(), QStringLiteral("Parâmetros de Emissão"));
}

// ---------------------------------------------------------------- company data

void EmpresaCadastroFiscalScreen::mostrarDadosEmpresa() {
  // Before a company exists there is nothing to show, and the button does nothing.
  if (!f_.empresa) return;
  // A reference into f_ that is read only while the rows are built. The dialog receives finished
  // texts, so it does not follow later changes to the form.
  const EmpresaModel& e = *f_.empresa;
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setSpacing(6);
  v->addWidget(rotuloCadastroFiscal(QStringLiteral("Estes dados são geridos no Cadastro Principal da Empresa e são "
                                                   "compartilhados automaticamente com a SEFAZ."),
                                    QStringLiteral("color:#64748B;font-size:12px;"), conteudo));
  // Adds one row to the dialog. The names have a fixed width so that the values line up in a
  // column, and an empty value becomes a dash, which tells "not filled" from a drawing error. It
  // captures by reference, which holds because it is used only inside this method.
  auto linha = [&](const QString& rotulo, const QString& valor) {
    auto* h = new QHBoxLayout;
    auto* r = rotuloCadastroFiscal(rotulo, QStringLiteral("color:#64748B;font-size:12px;"), conteudo);
    r->setFixedWidth(150);
    h->addWidget(r, 0, Qt::AlignTop);
    h->addWidget(rotuloCadastroFiscal(valor.isEmpty() ? QStringLiteral("—") : valor,
                                      QStringLiteral("color:#0F172A;font-weight:600;font-size:12px;"), conteudo),
                 1);
    v->addLayout(h);
  };
  // Lets the rows below join optional texts without testing each one; an absent value counts as
  // empty.
  auto t = [](const std::optional<QString>& s) { return s.value_or(QString()); };
  linha(QStringLiteral("Razão Social:"), e.razaoSocial);
  linha(QStringLiteral("Nome Fantasia:"), e.nomeFantasia ? *e.nomeFantasia : e.razaoSocial);
  linha(QStringLiteral("CNPJ:"), MaskUtils::formatarCpfCnpj(e.cnpj));
  linha(QStringLiteral("Inscrição Estadual:"),
        t(e.inscricaoEstadual).isEmpty() ? QStringLiteral("Isento / Não informada") : *e.inscricaoEstadual);
  linha(QStringLiteral("Inscrição Municipal:"),
        t(e.inscricaoMunicipal).isEmpty() ? QStringLiteral("Não informada") : *e.inscricaoMunicipal);
  linha(QStringLiteral("Regime Tributário:"), e.regimeTributario);
  linha(QStringLiteral("CNAE:"), t(e.cnae).isEmpty() ? QStringLiteral("Não informado") : *e.cnae);
  v->addWidget(K::divisor(conteudo));
  // Street, number, complement and district in one line: "Rua A", "10", "Sala 2" and "Centro" give
  // "Rua A, 10 Sala 2 - Centro".
  linha(QStringLiteral("Endereço:"), t(e.logradouro) + QStringLiteral(", ") + t(e.numero) + QStringLiteral(" ") +
                                         t(e.complemento) + QStringLiteral(" - ") + t(e.bairro));
  // The code in brackets is the municipality's when the company has one, else the state's.
  linha(QStringLiteral("Cidade / UF:"), t(e.cidade) + QStringLiteral(" - ") + e.uf + QStringLiteral(" (IBGE: ") +
                                            (e.codigoMunicipioIbge ? *e.codigoMunicipioIbge : e.codigoUfIbge) +
                                            QStringLiteral(")"));
  linha(QStringLiteral("CEP:"), MaskUtils::formatarCep(t(e.cep)));
  linha(QStringLiteral("Telefone:"), MaskUtils::formatarTelefone(t(e.telefone)));
  linha(QStringLiteral("E-mail:"), e.email ? *e.email : QStringLiteral("Não informado"));
  AppDialog::Options o;
  o.maxWidth = 580;
  auto* dialogo = new AppDialog(this, QStringLiteral("Dados Cadastrais da Empresa"), conteudo, o);
  dialogo->setObjectName(QStringLiteral("DadosEmpresaDialog"));
  // Created after the dialog because its action needs the pointer, yet it goes into the content's
  // layout, below the rows already added.
  auto* fechar = AppButton::primary(
      QStringLiteral("Fechar"), [dialogo] { dialogo->close(); }, conteudo);
  v->addWidget(fechar, 0, Qt::AlignRight);
  dialogo->openOver();
}
