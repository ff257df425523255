/*
 * Builds a settings page for a company and its stores, and keeps what the user edits in e_, which
 * outlives the widgets. Loading runs on a worker, fills e_ through aplicarCarga, then reconstruir
 * throws the page away and builds the cards again from e_; edits write straight back to e_, and
 * salvarTudo turns it into one request for another worker. Dependencies are resolved on the first
 * show, before the first load. Worker completions hold a guarded pointer to the screen and return
 * at once when it is gone. alterado_ drives the unsaved badge and the discard question, while
 * carregando_ and salvando_ keep a save from starting.
 */
#include "screens/configuracoes/empresa_filiais_screen.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/storage/app_storage_service.h"
#include "core/storage/image_storage_service.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "models/localidade_models.h"
#include "platform/seletor_arquivos.h"
#include "providers/app_state_registry.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "screens/configuracoes/empresa_tela_kit.h"
#include "screens/empresa/dialogs/adicionar_loja_dialog.h"
#include "screens/empresa/dialogs/loja_detalhes_dialog.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/main_layout/main_layout.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/clientes/cep_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/fiscal/fiscal_config_service.h"
#include "services/hardware/balanca/etiqueta_balanca_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

using namespace EmpresaTelaKit;

// Everything one load reads on the worker, handed to the UI side as a single value so that
// aplicarCarga never touches the database. The optionals are empty when nothing is stored. Both
// hashes are keyed by store id, and their readers use value(id, 0), so a store without an entry
// counts as zero.
struct EmpresaFiliaisScreen::Carga {
  std::optional<EmpresaModel> empresa;
  std::optional<EmpresaFiscalConfigModel> fiscal;
  std::optional<EmpresaCertificadoDigitalModel> certificado;
  QList<FilialModel> lojas;
  QHash<QString, int> computadores;
  QHash<QString, int> armazens;
};

namespace {

// The store part of Carga on its own, so that carregarLojas can refresh the list after a dialog
// without reloading the company, the fiscal settings or the certificate, and without overwriting
// what the user is typing.
struct ListaLojas {
  QList<FilialModel> lojas;
  QHash<QString, int> computadores;
  QHash<QString, int> armazens;
};

// Reads the list first and then two counts per store, so the number of repository calls grows with
// the list: 3 stores take 1 + 2 × 3 = 7 calls. It blocks, and both callers run it on a worker with
// a shared_ptr that keeps the database alive until it returns.
ListaLojas lerLojasEmpresaFiliais(const std::shared_ptr<Database>& db) {
  FilialRepository repo(db);
  ListaLojas l;
  l.lojas = repo.listarTodas();
  for (const FilialModel& f : l.lojas) {
    l.computadores.insert(f.id, repo.contarComputadores(f.id));
    l.armazens.insert(f.id, repo.contarArmazens(f.id));
  }
  return l;
}

// Picks the head office, or the first store when none is marked as such, or null for an empty
// list. The pointer leads into the list passed in, so it holds only while that list is alive and
// unchanged; the callers copy the model at once.
const FilialModel* matrizOuPrimeira(const QList<FilialModel>& lojas) {
  for (const FilialModel& f : lojas)
    if (f.isMatriz) return &f;
  return lojas.isEmpty() ? nullptr : &lojas.first();
}

// Lays widgets side by side with stretch factors, and the row becomes their parent. Factors are
// relative: the address row uses 1, 3 and 1, so the street gets about three fifths of the width to
// share. The layout is a QHBoxLayout, which the label simulator relies on when it casts it back to
// append a button.
QWidget* linhaEmpresaFiliais(QList<std::pair<QWidget*, int>> itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (auto& [item, peso] : itens) h->addWidget(item, peso);
  return w;
}

}  // namespace

// Sets up only what lasts for the screen's whole life: the outer layout, the scroll area, the
// footer and the shortcuts. Header and page are replaceable and come from reconstruir. The
// dependencies are still unresolved here, so the callbacks read deps_ when they are pressed and
// not when they are created.
EmpresaFiliaisScreen::EmpresaFiliaisScreen(EmpresaFiliaisDependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("EmpresaFiliaisScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  AppFormFooter::Options f;
  f.onCancel = [this] { tentarSair(); };
  f.saveLabel = QStringLiteral("Salvar Alterações");
  f.onSave = [this] { salvarTudo(); };
  f.hint = QStringLiteral("Campos com * são obrigatórios");
  f.maxWidth = 1000;
  rodape_ = new AppFormFooter(f, this);
  // the keys the header and the footer show, wherever the focus is in the window
  AppScreenShortcutActions teclas;
  // The save key goes through the footer instead of calling salvarTudo, so keyboard and button
  // share one path. salvarTudo has its own check for a save or load in progress as well.
  teclas.onSave = [this] { rodape_->requestSave(); };
  teclas.onBack = [this] { tentarSair(); };
  teclas.onHelp = [this] {
    if (deps_.navegar) deps_.navegar(QStringLiteral("central_ajuda"));
  };
  new AppScreenShortcuts(this, std::move(teclas));
  reconstruir();
}

EmpresaFiliaisScreen::~EmpresaFiliaisScreen() = default;

// The injected database wins over the process-wide one. The result is a shared_ptr on purpose:
// worker lambdas capture it by value and so keep the connection object alive even if the screen is
// closed while they run.
std::shared_ptr<Database> EmpresaFiliaisScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// A widget is shown again whenever it was hidden, for instance on returning to it, and a second
// load would replace the user's unsaved edits with the stored data. iniciado_ limits this to the
// first show. Waiting for the show, instead of loading in the constructor, also gives the screen
// time to be placed under its parent, which resolverDependencias walks up.
void EmpresaFiliaisScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (iniciado_) return;
  iniciado_ = true;
  resolverDependencias();
  carregarDados();
}

// Fills only the entries the caller left empty, so injected ones always win. The main layout is
// searched for among the ancestors, and the screen may also live outside one: then the providers
// and the navigation stay empty, which is why the rest of the code checks them before use.
void EmpresaFiliaisScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    if (!deps_.configuracoes)
      deps_.configuracoes = layout->registry()->as<ConfiguracaoProvider>(HolderId::configuracao);
    if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
  }
  if (!deps_.cepBaseUrl) deps_.cepBaseUrl = [] { return CepService::baseUrl(); };
  if (!deps_.etiquetas) deps_.etiquetas = &EtiquetaBalancaService::instance();
  if (!deps_.validarCertificado) {
    deps_.validarCertificado = [](const QByteArray& bytes, const QString& senha) {
      return CertificadoDigitalService::instance().validarEParsearCertificadoPfx(bytes, senha);
    };
  }
  if (!deps_.buscaCidades) deps_.buscaCidades = buscaCidadesPadrao();
  // The default picker turns the extensions into a dialog filter: the group "Certificado Digital
  // A1" with pfx and p12 becomes "Certificado Digital A1 (*.pfx *.p12)". An empty optional means
  // that no file was chosen, and both callers then stop without a message.
  if (!deps_.escolherArquivo) {
    deps_.escolherArquivo = [](const QString& grupo, const QStringList& ext) -> std::optional<QString> {
      QStringList padroes;
      for (const QString& e : ext) padroes << QStringLiteral("*.") + e;
      return SeletorArquivos::escolherArquivo(
          grupo, grupo + QStringLiteral(" (") + padroes.join(QLatin1Char(' ')) + QStringLiteral(")"));
    };
  }
  if (layout) {
    // The navigation callbacks are stored in deps_ and are also copied into dialogs, so they can
    // be called after this function has ended. The guarded pointer turns them into no-ops once the
    // layout is destroyed.
    QPointer<MainLayout> l(layout);
    if (!deps_.onVoltar)
      deps_.onVoltar = [l] {
        if (l) l->voltarNavegacao();
      };
    if (!deps_.navegar)
      deps_.navegar = [l](const QString& m) {
        if (l) l->navegarPara(m);
      };
  }
}

AppTextField* EmpresaFiliaisScreen::campo(const QString& nome) const { return campos_.value(nome); }
QWidget* EmpresaFiliaisScreen::corpo() const { return pagina_; }

// Files a field under a short name, so that "razao" gets the object name "campo_razao" and can be
// found through campo("razao"). The map holds the fields of the current page only, because
// reconstruir empties it; late callbacks must therefore look a field up by name and check for
// null, not keep a pointer to it. Returning the field lets the call sit inside a layout
// expression.
AppTextField* EmpresaFiliaisScreen::registrar(const QString& nome, AppTextField* c) {
  c->setObjectName(QStringLiteral("campo_") + nome);
  campos_.insert(nome, c);
  return c;
}

// Called on each keystroke, but only the first change after a load or save does any work: later
// ones return early, so the header is not rebuilt for every letter.
void EmpresaFiliaisScreen::marcarAlteracao() {
  if (alterado_) return;
  alterado_ = true;
  // only the header: the field being typed in stays
  atualizarCabecalho();
}

// The badge is part of the options the header is built with, so showing or hiding it means
// building a new header in the old one's place. On the first call there is no old header and the
// new one goes in at position 0, above the scroll area and the footer.
void EmpresaFiliaisScreen::atualizarCabecalho() {
  QWidget* antigo = header_;
  AppPageHeader::Options h;
  h.title = QStringLiteral("Empresa e Filiais");
  h.subtitle = QStringLiteral("Configurações > Empresa e Filiais");
  h.onBack = [this] { tentarSair(); };
  h.helpLabel = QStringLiteral("Como configurar a empresa e as filiais?");
  h.onHelp = [this] {
    if (deps_.navegar) deps_.navegar(QStringLiteral("central_ajuda"));
  };
  if (alterado_) {
    auto* badge = AppStatusBadge::warning(QStringLiteral("ALTERAÇÕES NÃO SALVAS"));
    badge->setObjectName(QStringLiteral("badgeAlteracoes"));
    h.extraActions = {badge};
  }
  auto* header = new AppPageHeader(h, this);
  header_ = header;
  if (antigo) {
    delete raiz_->replaceWidget(antigo, header);  // the layout hands back the old item, ours to free
    // Deletion has to wait for the event loop. With no unsaved changes, the header's own back
    // button leads through tentarSair, carregarDados and reconstruir to this line, so the header
    // being replaced may still be running its click handler.
    antigo->deleteLater();
  } else {
    raiz_->insertWidget(0, header);
  }
}

// Opens the screen over another one, with its back action set to closing the overlay, and takes
// the user to the address. The connection fires once only: carregado is emitted again by each
// later load, and the focus should not jump back to the address then.
void EmpresaFiliaisScreen::abrirNoEndereco(QWidget* contexto, std::function<void()> aoFechar) {
  abrirPaginaSobreposta(
      contexto,
      [](std::function<void()> fechar) -> QWidget* {
        EmpresaFiliaisDependencias d;
        d.onVoltar = fechar;
        auto* tela = new EmpresaFiliaisScreen(d);
        QObject::connect(tela, &EmpresaFiliaisScreen::carregado, tela, &EmpresaFiliaisScreen::focarEndereco,
                         Qt::SingleShotConnection);
        return tela;
      },
      std::move(aoFechar));
}

// Goes to the first empty field in the order street, number, district; with a street filled in and
// no number it lands on "numero". When all three are filled it stays with the street. Before the
// first load has built the page there is no field and nothing happens.
void EmpresaFiliaisScreen::focarEndereco() {
  AppTextField* alvo = campo(QStringLiteral("logradouro"));
  for (const char* nome : {"logradouro", "numero", "bairro"}) {
    AppTextField* c = campo(QString::fromLatin1(nome));
    if (c && c->text().trimmed().isEmpty()) {
      alvo = c;
      break;
    }
  }
  if (!alvo) return;
  scroll_->ensureWidgetVisible(alvo, 0, 48);
  alvo->input()->setFocus(Qt::OtherFocusReason);
}

// Replaces the whole page with one built from e_. Any field whose value must survive has to write
// to e_ in its change handler, because the widgets themselves are discarded. Focus and cursor
// position go with them, so handlers that run while the user types use marcarAlteracao or
// alterarEtiqueta without a rebuild instead. The scroll position is read first and put back at the
// end.
void EmpresaFiliaisScreen::reconstruir() {
  const int rolagem = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  if (!header_) {
    atualizarCabecalho();
    raiz_->addWidget(scroll_, 1);
    raiz_->addWidget(rodape_);
  } else {
    atualizarCabecalho();
  }
  rodape_->setVisible(!carregando_);

  // The old page's entries must go before the cards are built, since each card registers its
  // fields again. Names that the new page does not create, such as the label fields of a unit with
  // label reading turned off, are then missing from the map instead of pointing at widgets about
  // to be deleted.
  campos_.clear();
  cidadeEstado_ = nullptr;
  auto* fundo = new QWidget;
  fundo->setObjectName(QStringLiteral("empresaFiliaisFundo"));
  fundo->setStyleSheet(QStringLiteral("QWidget#empresaFiliaisFundo{background:#F8FAFC;}"));
  auto* centro = new QHBoxLayout(fundo);
  centro->setContentsMargins(24, 20, 24, 32);
  if (carregando_) {
    centro->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando dados da empresa..."), 32, fundo));
  } else {
    auto* coluna = new QWidget(fundo);
    coluna->setMaximumWidth(1000);
    auto* v = new QVBoxLayout(coluna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    v->addWidget(cartaoDadosCadastrais());
    v->addWidget(cartaoLojas());
    v->addWidget(cartaoEtiquetas());
    v->addWidget(cartaoCertificado());
    v->addWidget(cartaoRegime());
    v->addWidget(cartaoModelos());
    v->addStretch();
    centro->addStretch();
    // The column grows before the empty space beside it does, up to its maximum width of 1000;
    // only past that do the two stretches share the rest, which centres it.
    centro->addWidget(coluna, 100);
    centro->addStretch();
  }
  // QScrollArea::setWidget deletes the widget it replaces on the spot. Taking the old page out
  // first and leaving its deletion to the event loop matters because a rebuild is often started by
  // a button on that page, such as the one that shows the CSC, whose handler is still running.
  QWidget* antigo = scroll_->takeWidget();
  scroll_->setWidget(fundo);
  pagina_ = fundo;
  if (antigo) antigo->deleteLater();
  scroll_->verticalScrollBar()->setValue(rolagem);
}

// ---------------------------------------------------------------- loading

void EmpresaFiliaisScreen::carregarDados() {
  if (!carregando_) {
    carregando_ = true;
    reconstruir();
  }
  if (deps_.configuracoes) deps_.configuracoes->carregarConfiguracoes();
  auto database = db();
  QPointer<EmpresaFiliaisScreen> self(this);
  runInBackground<Carga>(
      this,
      [database] {
        Carga c;
        c.empresa = EmpresaRepository(database).getEmpresaPrincipal();
        // Without a stored company the default id is used, so the fiscal settings and the
        // certificate are still looked up. The same fallback is used when a store is added or a
        // certificate is installed, which keeps the records under one id.
        const QString id = c.empresa ? c.empresa->id : EmpresaRepository::kIdPadrao;
        c.fiscal = FiscalConfigService::instance().getConfiguracaoFiscal(id, database.get());
        c.certificado = FiscalConfigService::instance().getCertificadoDigital(id, database.get());
        ListaLojas l = lerLojasEmpresaFiliais(database);
        c.lojas = l.lojas;
        c.computadores = l.computadores;
        c.armazens = l.armazens;
        return c;
      },
      [self](Carga c, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          // A failed load still ends the loading state and emits carregado, so the page becomes
          // usable and anyone waiting for the signal is released. The form keeps what it held
          // before.
          self->carregando_ = false;
          self->reconstruir();
          self->avisar(true, QStringLiteral("Erro ao carregar dados da empresa: ") + describeException(erro));
          emit self->carregado();
          return;
        }
        self->aplicarCarga(c);
      });
}

// Copies the loaded records into the form, formatting the CNPJ, CEP and phone numbers for display,
// and turns absent optional texts into empty strings. carregando_ stays true until the label
// settings have been read too, so the page is built once with all of its data.
void EmpresaFiliaisScreen::aplicarCarga(const Carga& c) {
  EmpresaDadosFormulario& f = e_.form;
  e_.empresa = c.empresa;
  e_.fiscal = c.fiscal;
  e_.certificado = c.certificado;
  if (c.empresa) {
    const EmpresaModel& m = *c.empresa;
    auto t = [](const std::optional<QString>& v) { return v.value_or(QString()); };
    f.cnpj = m.cnpjFormatado();
    f.razaoSocial = m.razaoSocial;
    f.nomeFantasia = t(m.nomeFantasia);
    f.inscricaoEstadual = t(m.inscricaoEstadual);
    f.inscricaoMunicipal = t(m.inscricaoMunicipal);
    f.cnae = t(m.cnae);
    f.regimeTributario = m.regimeTributario;
    f.crt = m.crt;
    f.cep = MaskUtils::formatarCep(t(m.cep));
    f.logradouro = t(m.logradouro);
    f.numero = t(m.numero);
    f.complemento = t(m.complemento);
    f.bairro = t(m.bairro);
    // the stored street and district give way to a new CEP; what is typed over them does not
    postosCep_.lembrar(QStringLiteral("logradouro"), f.logradouro);
    postosCep_.lembrar(QStringLiteral("bairro"), f.bairro);
    f.uf = m.uf;  // none shows none: the save asks for it
    f.cidade = t(m.cidade);
    f.codigoMunicipioIbge = t(m.codigoMunicipioIbge);
    f.telefone = MaskUtils::formatarTelefone(t(m.telefone));
    // The company record comes first and the general settings only fill a gap: an empty WhatsApp
    // number or logo path is taken from there. A company that has its own value is not affected by
    // the settings.
    QString whats = t(m.whatsapp);
    if (whats.isEmpty() && deps_.configuracoes) whats = deps_.configuracoes->obter(QStringLiteral("whatsapp"));
    f.whatsapp = MaskUtils::formatarTelefone(whats);
    f.email = t(m.email);
    f.logoPath = t(m.logoPath);
    if (f.logoPath.isEmpty() && deps_.configuracoes) f.logoPath = deps_.configuracoes->logoPath();
  }
  if (c.fiscal) {
    f.ambiente = c.fiscal->ambiente;
    f.nfe = c.fiscal->emitirNfe;
    f.nfce = c.fiscal->emitirNfce;
    f.nfse = c.fiscal->emiteNfse;
    f.cte = c.fiscal->emiteCte;
    f.csc = c.fiscal->cscNfce.value_or(QString());
    f.cscId = c.fiscal->cscIdToken.value_or(QString());
  }
  e_.lojas = c.lojas;
  e_.computadores = c.computadores;
  e_.armazens = c.armazens;
  // a reload always comes back to the head office
  e_.lojaSelecionada.reset();
  if (const FilialModel* m = matrizOuPrimeira(e_.lojas)) e_.lojaSelecionada = *m;
  // With no store there are no label settings to wait for, so the load finishes here. The order is
  // the same as in the callback below: clear the flags, rebuild, set the focus, then emit. The
  // signal comes last so that its receivers find the new fields, and so that focarEndereco can
  // move the focus after focarPrimeiroCampo has placed it.
  if (!e_.lojaSelecionada) {
    carregando_ = false;
    alterado_ = false;
    reconstruir();
    focarPrimeiroCampo();
    emit carregado();
    return;
  }
  QPointer<EmpresaFiliaisScreen> self(this);
  // While this runs carregando_ is still true, which makes carregarConfigEtiquetas skip its own
  // rebuild and test; the callback does both once. It is also called when reading the settings
  // fails, so a missing label configuration cannot leave the page on the loading indicator.
  carregarConfigEtiquetas(*e_.lojaSelecionada, [self] {
    if (!self) return;
    self->carregando_ = false;
    self->alterado_ = false;
    self->reconstruir();
    self->focarPrimeiroCampo();
    self->testarEtiqueta();
    emit self->carregado();
  });
}

// Runs its body once in the screen's life, so a later reload does not pull the focus away. A
// writable line edit of this screen that already has the focus keeps it; otherwise the first
// editable field of the company name and the trade name gets it.
void EmpresaFiliaisScreen::focarPrimeiroCampo() {
  if (focoInicial_) return;
  focoInicial_ = true;
  // the page is built again once loaded: the focus it had went with the old widgets, onto the
  // footer's first button, where what is typed at once goes nowhere
  if (auto* f = qobject_cast<QLineEdit*>(window()->focusWidget()); f && isAncestorOf(f) && !f->isReadOnly()) return;
  for (const char* nome : {"razao", "fantasia"})
    if (AppTextField* c = campo(QString::fromLatin1(nome)); c && c->input()->isEnabled() && !c->input()->isReadOnly()) {
      c->input()->setFocus(Qt::OtherFocusReason);
      return;
    }
}

// Refreshes the list after a store dialog and leaves the form and alterado_ as they are, because
// unsaved company edits must survive it. If the read fails, the old list stays on screen. The
// optional callback runs in both cases, but not when the screen has been destroyed meanwhile.
void EmpresaFiliaisScreen::carregarLojas(std::function<void()> depois) {
  auto database = db();
  QPointer<EmpresaFiliaisScreen> self(this);
  runInBackground<ListaLojas>(
      this, [database] { return lerLojasEmpresaFiliais(database); },
      [self, depois](ListaLojas l, std::exception_ptr erro) {
        if (!self) return;
        if (!erro) {
          self->e_.lojas = l.lojas;
          self->e_.computadores = l.computadores;
          self->e_.armazens = l.armazens;
          if (self->e_.lojaSelecionada) {
            // keep the selection, with the store's fresh data
            for (const FilialModel& f : l.lojas)
              if (f.id == self->e_.lojaSelecionada->id) self->e_.lojaSelecionada = f;
          } else if (const FilialModel* m = matrizOuPrimeira(l.lojas)) {
            self->e_.lojaSelecionada = *m;
          }
          self->reconstruir();
        }
        if (depois) depois();
      });
}

// The store rows are plain frames, so their clicks arrive here; the lojaId property tells a row
// from other watched objects and says which store it stands for. The model is copied because the
// list may be replaced before the queued call runs. Returning true ends the handling of the click;
// an id that is no longer in the list falls through to the base class.
bool EmpresaFiliaisScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const QString id = watched->property("lojaId").toString();
    if (!id.isEmpty()) {
      for (const FilialModel& f : e_.lojas) {
        if (f.id != id) continue;
        const FilialModel copia = f;
        // after the click is delivered: the row is rebuilt
        QMetaObject::invokeMethod(
            this, [this, copia] { selecionarLoja(copia); }, Qt::QueuedConnection);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Marks the row at once and then fetches the store's label settings, which rebuild the page a
// second time when they arrive. Between the two, card 3 already names the new store.
void EmpresaFiliaisScreen::selecionarLoja(const FilialModel& loja) {
  e_.lojaSelecionada = loja;
  reconstruir();
  carregarConfigEtiquetas(loja);
}

// ---------------------------------------------------------------- card 1

QWidget* EmpresaFiliaisScreen::cartaoDadosCadastrais() {
  EmpresaDadosFormulario& f = e_.form;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  // Makes a text field bound to one member of the form through a pointer to member: the same
  // pointer supplies the initial text and receives each change. That is what lets the field be
  // destroyed and built again without losing text. The handler reads e_.form when it runs and
  // holds no reference into the form.
  auto texto = [this](const QString& nome, const QString& rotulo, const QString& dica,
                      QString EmpresaDadosFormulario::*alvo) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = e_.form.*alvo;
    o.onChanged = [this, alvo](const QString& t) {
      e_.form.*alvo = t;
      marcarAlteracao();
    };
    return registrar(nome, new AppTextField(o));
  };

  v->addWidget(subtituloGrupo(QStringLiteral("IDENTIFICAÇÃO JURÍDICA E LOGOTIPO")));
  auto* ident = new QWidget;
  auto* hi = new QHBoxLayout(ident);
  hi->setContentsMargins(0, 0, 0, 0);
  hi->setSpacing(16);
  auto* logoCol = new QWidget(ident);
  auto* vl = new QVBoxLayout(logoCol);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->setSpacing(6);
  auto* logo = new QLabel(logoCol);
  logo->setObjectName(QStringLiteral("logoBox"));
  logo->setFixedSize(140, 130);
  logo->setAlignment(Qt::AlignCenter);
  logo->setStyleSheet(
      QStringLiteral("QLabel#logoBox{background:#F8FAFC;border:1px dashed #CBD5E1;border-radius:10px;"
                     "color:#64748B;}"));
  // The form stores the logo's path as the image storage returned it, so it has to be resolved to
  // a real file before it can be loaded. A missing file or one that cannot be decoded is treated
  // like no logo and shows the placeholder; the remove button still appears, since it depends on
  // the path and not on the picture.
  const QString arquivoLogo =
      f.logoPath.isEmpty() ? QString() : AppStorageService::instance().resolvePathSync(f.logoPath);
  QPixmap pix;
  if (!arquivoLogo.isEmpty() && QFileInfo::exists(arquivoLogo) && pix.load(arquivoLogo)) {
    // Scaled to fit 132 × 122 inside the 140 × 130 box, which leaves at least 4 pixels on each
    // side for the dashed border; the proportions are kept, so one direction usually has more
    // room.
    logo->setPixmap(pix.scaled(132, 122, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    auto* vazio = new QVBoxLayout(logo);
    vazio->setSpacing(2);
    vazio->addStretch();
    vazio->addWidget(icone(QStringLiteral("storefront"), 30, QColor(0x94, 0xA3, 0xB8)), 0, Qt::AlignHCenter);
    auto* semLogo = new QLabel(QStringLiteral("Sem Logotipo"));
    semLogo->setStyleSheet(QStringLiteral("color:#64748B;border:none;background:transparent;"));
    vazio->addWidget(semLogo, 0, Qt::AlignHCenter);
    vazio->addStretch();
  }
  vl->addWidget(logo);
  auto* acoesLogo = new QWidget(logoCol);
  auto* hl = new QHBoxLayout(acoesLogo);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(4);
  auto* botaoLogo = AppButton::secondary(
      QStringLiteral("Logotipo"), [this] { selecionarLogo(); }, acoesLogo);
  botaoLogo->setIconName(QStringLiteral("upload"));
  botaoLogo->setButtonSize(AppButtonSize::small);
  hl->addWidget(botaoLogo);
  if (!f.logoPath.isEmpty())
    hl->addWidget(new AppIconButton(
        QStringLiteral("delete"), QStringLiteral("Remover logotipo"), [this] { removerLogo(); }, AppButtonSize::small,
        AppButtonEmphasis::danger, acoesLogo));
  vl->addWidget(acoesLogo);
  hi->addWidget(logoCol, 0, Qt::AlignTop);

  auto* camposId = new QWidget(ident);
  auto* vi = new QVBoxLayout(camposId);
  vi->setContentsMargins(0, 0, 0, 0);
  vi->setSpacing(12);
  AppTextField::Options oc;
  oc.label = QStringLiteral("CNPJ (Bloqueado) *");
  oc.hint = QStringLiteral("00.000.000/0000-00");
  oc.initialValue = f.cnpj;
  // This field has no change handler, so nothing typed or pasted can reach the form through it.
  // The value saved is the one aplicarCarga put there.
  oc.readOnly = true;
  oc.note = QStringLiteral("O CNPJ da empresa cadastrada não pode ser alterado.");
  oc.suffixIcon = QStringLiteral("lock");
  oc.tooltip = QStringLiteral("O CNPJ da empresa cadastrada não pode ser alterado.");
  vi->addWidget(registrar(QStringLiteral("cnpj"), new AppTextField(oc)));
  vi->addWidget(linhaEmpresaFiliais(
      {{texto(QStringLiteral("razao"), QStringLiteral("Razão Social *"), {}, &EmpresaDadosFormulario::razaoSocial), 1},
       {texto(QStringLiteral("fantasia"), QStringLiteral("Nome Fantasia"), {}, &EmpresaDadosFormulario::nomeFantasia),
        1}}));
  vi->addWidget(linhaEmpresaFiliais({{texto(QStringLiteral("ie"), QStringLiteral("Inscrição Estadual (IE)"), {},
                                            &EmpresaDadosFormulario::inscricaoEstadual),
                                      1},
                                     {texto(QStringLiteral("im"), QStringLiteral("Inscrição Municipal (IM)"), {},
                                            &EmpresaDadosFormulario::inscricaoMunicipal),
                                      1},
                                     {texto(QStringLiteral("cnae"), QStringLiteral("CNAE Principal"),
                                            QStringLiteral("4711-3/02"), &EmpresaDadosFormulario::cnae),
                                      1}}));
  hi->addWidget(camposId, 1);
  v->addWidget(ident);

  v->addWidget(subtituloGrupo(QStringLiteral("ENDEREÇO DO ESTABELECIMENTO")));
  AppTextField::Options ocep;
  ocep.label = QStringLiteral("CEP");
  ocep.hint = QStringLiteral("00000-000");
  ocep.initialValue = f.cep;
  ocep.onChanged = [this](const QString& t) {
    e_.form.cep = t;
    marcarAlteracao();
  };
  ocep.onSubmitted = [this](const QString&) { buscarCep(); };
  auto* cep = registrar(QStringLiteral("cep"), new AppTextField(ocep));
  auto* lupa = new AppIconButton(QStringLiteral("search"), QStringLiteral("Localizar CEP"), [this] { buscarCep(); });
  lupa->setObjectName(QStringLiteral("botaoLocalizarCep"));
  cep->setSuffixWidget(lupa);
  // A rebuild may happen while a lookup is still running, for example when the logo is removed.
  // The new field then has to show the waiting note again, as the one set by buscarCep went with
  // the old field.
  if (buscandoCep_) cep->setNote(QStringLiteral("Buscando endereço..."));
  v->addWidget(linhaEmpresaFiliais(
      {{cep, 1},
       {texto(QStringLiteral("logradouro"), QStringLiteral("Logradouro (Rua, Av, Travessa)"), {},
              &EmpresaDadosFormulario::logradouro),
        3},
       {texto(QStringLiteral("numero"), QStringLiteral("Número"), {}, &EmpresaDadosFormulario::numero), 1}}));
  v->addWidget(linhaEmpresaFiliais(
      {{texto(QStringLiteral("complemento"), QStringLiteral("Complemento (Sala, Galpão)"), {},
              &EmpresaDadosFormulario::complemento),
        1},
       {texto(QStringLiteral("bairro"), QStringLiteral("Bairro"), {}, &EmpresaDadosFormulario::bairro), 1}}));
  CidadeEstadoRow::Options oce;
  oce.uf = f.uf;
  oce.cidade = f.cidade;
  oce.busca = deps_.buscaCidades;
  oce.onChanged = [this](const std::optional<QString>& uf, const std::optional<QString>& cidade) {
    // The two optionals are treated differently: an absent state keeps the one already in the
    // form, while an absent city clears it.
    e_.form.uf = uf.value_or(e_.form.uf);
    e_.form.cidade = cidade.value_or(QString());
    marcarAlteracao();
  };
  // the code shown and saved is the chosen city's
  oce.onCidadeEscolhida = [this](const CidadeModel& c) {
    // The municipality code follows the chosen city. It is shown in a disabled field that cannot
    // report a change itself, so the form and the field are both set here. A city without a code
    // empties both, which avoids keeping the code of the city chosen before.
    e_.form.codigoMunicipioIbge = c.codigoIbge ? QString::number(*c.codigoIbge) : QString();
    if (AppTextField* campoIbge = campo(QStringLiteral("ibge"))) campoIbge->setText(e_.form.codigoMunicipioIbge);
  };
  cidadeEstado_ = new CidadeEstadoRow(oce);
  AppTextField::Options oibge;
  oibge.label = QStringLiteral("Código do Município no IBGE (Preenchimento Automático)");
  oibge.initialValue = f.codigoMunicipioIbge;
  oibge.enabled = false;
  v->addWidget(
      linhaEmpresaFiliais({{cidadeEstado_, 2}, {registrar(QStringLiteral("ibge"), new AppTextField(oibge)), 1}}));

  v->addWidget(subtituloGrupo(QStringLiteral("CONTATOS COMERCIAIS")));
  v->addWidget(linhaEmpresaFiliais(
      {{texto(QStringLiteral("telefone"), QStringLiteral("Telefone Comercial"), {}, &EmpresaDadosFormulario::telefone),
        1},
       {texto(QStringLiteral("whatsapp"), QStringLiteral("WhatsApp Comercial"), {}, &EmpresaDadosFormulario::whatsapp),
        1},
       {texto(QStringLiteral("email"), QStringLiteral("E-mail Comercial"), {}, &EmpresaDadosFormulario::email), 1}}));
  return cartaoNumerado(corpo, QStringLiteral("1"),
                        QStringLiteral("Identificação jurídica, endereço oficial do IBGE e canais de contato"),
                        QStringLiteral("Dados Cadastrais"));
}

// Looks the address up on a worker, from the search button or on submitting the field. The text is
// first reduced to digits, so the 00000-000 form gives 8 of them; any other length returns
// silently without a request. The base URL is read on the UI side before the worker starts, so the
// worker does not touch deps_.
void EmpresaFiliaisScreen::buscarCep() {
  const QString digitos = DocumentNormalizer::normalizeDigits(e_.form.cep);
  if (digitos.size() != 8) return;
  buscandoCep_ = true;
  if (AppTextField* c = campo(QStringLiteral("cep"))) c->setNote(QStringLiteral("Buscando endereço..."));
  const QString base = deps_.cepBaseUrl ? deps_.cepBaseUrl() : CepService::baseUrl();
  QPointer<EmpresaFiliaisScreen> self(this);
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos] { return CepService::consultar(base, digitos, 8); },
      [self](std::optional<CepEndereco> r, std::exception_ptr erro) {
        if (!self) return;
        self->buscandoCep_ = false;
        // not reached is not "not found"
        if (AppTextField* c = self->campo(QStringLiteral("cep")))
          c->setNote(erro ? describeException(erro) : QString());
        // No result, with or without an error, leaves the address exactly as it was. The note has
        // been dealt with above: it shows the error text if there was one and is cleared
        // otherwise.
        if (!r) return;
        EmpresaDadosFormulario& f = self->e_.form;
        // the street and district the user typed stay
        self->postosCep_.preencher(QStringLiteral("logradouro"), f.logradouro, r->logradouro);
        self->postosCep_.preencher(QStringLiteral("bairro"), f.bairro, r->bairro);
        if (r->uf) {
          // The state is accepted only if it is in the known list after trimming and upper-casing:
          // " sp" becomes "SP" and is taken, while an unknown code leaves the form's state alone.
          const QString uf = r->uf->trimmed().toUpper();
          for (const auto& est : BrasilLocalidades::estados())
            if (est.sigla == uf) f.uf = uf;
        }
        // City and municipality code are replaced together. If the answer has a city but no code,
        // the old code is cleared, because it belonged to the previous city. An answer with a
        // blank city changes neither.
        if (r->localidade && !r->localidade->trimmed().isEmpty()) {
          f.cidade = *r->localidade;
          f.codigoMunicipioIbge = r->ibge.value_or(QString());
        }
        self->alterado_ = true;
        self->reconstruir();
        self->avisar(false, QStringLiteral("Endereço localizado via CEP!"));
      });
}

// Imports the chosen picture on a worker. Only the path returned by the import goes into the form,
// so the company record does not point to the new logo until the next save. An unreadable file
// travels as an exception and an unusable picture as an empty path; both end in the same message
// and leave the current logo in place.
void EmpresaFiliaisScreen::selecionarLogo() {
  if (!deps_.escolherArquivo) return;
  const auto arquivo = deps_.escolherArquivo(
      QStringLiteral("Logotipos"),
      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")});
  if (!arquivo) return;
  QPointer<EmpresaFiliaisScreen> self(this);
  const QString caminho = *arquivo;
  runInBackground<QString>(
      this,
      [caminho] {
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
          throw AppException(QStringLiteral("não foi possível ler o arquivo ") + QFileInfo(caminho).fileName());
        return ImageStorageService::instance().importCompanyLogo(f.readAll());
      },
      [self](QString relativo, std::exception_ptr erro) {
        if (!self) return;
        if (erro || relativo.isEmpty()) {
          self->avisar(true, QStringLiteral("Não foi possível usar este logotipo: ") +
                                 (erro ? describeException(erro) : QStringLiteral("imagem inválida")));
          return;
        }
        self->e_.form.logoPath = relativo;
        self->alterado_ = true;
        self->reconstruir();
      });
}

// Only clears the path in the form. Nothing is deleted or stored here, so discarding the changes
// brings the logo back.
void EmpresaFiliaisScreen::removerLogo() {
  e_.form.logoPath.clear();
  alterado_ = true;
  reconstruir();
}

// ---------------------------------------------------------------- card 2

QWidget* EmpresaFiliaisScreen::cartaoLojas() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  const int n = static_cast<int>(e_.lojas.size());
  auto* total =
      new QLabel(QStringLiteral("Total de %1 ").arg(n) + (n == 1 ? QStringLiteral("unidade física cadastrada")
                                                                 : QStringLiteral("unidades físicas cadastradas")));
  total->setObjectName(QStringLiteral("totalLojas"));
  total->setStyleSheet(QStringLiteral("color:#475569;font-size:12px;"));
  v->addWidget(total);
  for (const FilialModel& loja : e_.lojas) {
    const bool selecionada = e_.lojaSelecionada && e_.lojaSelecionada->id == loja.id;
    auto* conteudo = new QWidget;
    auto* h = new QHBoxLayout(conteudo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* ic = icone(loja.isMatriz ? QStringLiteral("business") : QStringLiteral("storefront"), 22,
                     loja.isMatriz ? QColor(0x15, 0x80, 0x3D) : QColor(0x47, 0x55, 0x69), conteudo);
    h->addWidget(ic, 0, Qt::AlignTop);
    auto* textos = new QWidget(conteudo);
    auto* vt = new QVBoxLayout(textos);
    vt->setContentsMargins(0, 0, 0, 0);
    vt->setSpacing(4);
    auto* l1 = new QWidget(textos);
    auto* h1 = new QHBoxLayout(l1);
    h1->setContentsMargins(0, 0, 0, 0);
    h1->setSpacing(8);
    auto* nome = new QLabel(loja.nomeExibicao(), l1);
    nome->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;"));
    h1->addWidget(nome);
    h1->addWidget(loja.isMatriz ? AppStatusBadge::success(QStringLiteral("MATRIZ"), l1)
                                : AppStatusBadge::neutral(QStringLiteral("FILIAL"), l1));
    h1->addWidget(loja.ativo ? AppStatusBadge::success(QStringLiteral("Ativa"), l1)
                             : AppStatusBadge::danger(QStringLiteral("Inativa"), l1));
    if (selecionada) h1->addWidget(AppStatusBadge::info(QStringLiteral("Selecionada para Parâmetros"), l1));
    h1->addStretch();
    vt->addWidget(l1);
    const QString cidade = loja.cidade.value_or(QString()).isEmpty() ? QStringLiteral("Matriz") : *loja.cidade;
    auto* l2 =
        new QLabel(QStringLiteral("CNPJ: ") + MaskUtils::formatarCpfCnpj(loja.cnpj.value_or(QString())) +
                       QStringLiteral(" • Cidade: ") + cidade + QStringLiteral("/") + loja.uf.value_or(QString()),
                   textos);
    l2->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    vt->addWidget(l2);
    auto* l3 = new QWidget(textos);
    auto* h3 = new QHBoxLayout(l3);
    h3->setContentsMargins(0, 0, 0, 0);
    h3->setSpacing(4);
    auto contagem = [l3, h3](const QString& glifo, const QString& texto) {
      h3->addWidget(icone(glifo, 14, QColor(0x64, 0x74, 0x8B), l3));
      auto* t = new QLabel(texto, l3);
      t->setObjectName(QStringLiteral("contagemLoja"));
      t->setStyleSheet(QStringLiteral("color:#475569;font-size:12px;"));
      h3->addWidget(t);
      h3->addSpacing(12);
    };
    contagem(QStringLiteral("computer"),
             Plural::contagem(e_.computadores.value(loja.id, 0), QStringLiteral("computador"),
                              QStringLiteral("computadores")));
    contagem(QStringLiteral("warehouse"),
             Plural::contagem(e_.armazens.value(loja.id, 0), QStringLiteral("armazém de estoque"),
                              QStringLiteral("armazéns de estoque")));
    h3->addStretch();
    vt->addWidget(l3);
    h->addWidget(textos, 1);
    // The button outlives this loop, and its store comes from a loop reference into e_.lojas, so
    // the handler needs its own copy of the model.
    const FilialModel copia = loja;
    auto* editar = AppButton::secondary(
        QStringLiteral("Editar Loja"), [this, copia] { abrirDetalhesLoja(copia); }, conteudo);
    editar->setButtonSize(AppButtonSize::small);
    editar->setIconName(QStringLiteral("edit"));
    h->addWidget(editar, 0, Qt::AlignVCenter);
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("linhaLoja"));
    // eventFilter finds the store through this property. Both the property and the filter
    // installed below are needed for a row to react to a click.
    linha->setProperty("lojaId", loja.id);
    linha->setCursor(Qt::PointingHandCursor);
    linha->setStyleSheet(
        selecionada
            ? QStringLiteral("QFrame#linhaLoja{background:#F0FDF4;border:2px solid #16A34A;border-radius:10px;}")
            : QStringLiteral("QFrame#linhaLoja{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:10px;}"));
    auto* lv = new QVBoxLayout(linha);
    lv->setContentsMargins(14, 12, 14, 12);
    lv->addWidget(conteudo);
    linha->installEventFilter(this);
    v->addWidget(linha);
  }
  auto* adicionar = AppButton::primary(QStringLiteral("Adicionar Loja / Filial"), [this] { abrirAdicionarLoja(); });
  adicionar->setIconName(QStringLiteral("storefront"));
  adicionar->setButtonSize(AppButtonSize::small);
  return cartaoNumerado(corpo, QStringLiteral("2"),
                        QStringLiteral("Unidades físicas cadastradas na empresa. Clique para editar informações"),
                        QStringLiteral("Lojas e Filiais"), adicionar);
}

void EmpresaFiliaisScreen::abrirAdicionarLoja() {
  const QString empresaId = e_.empresa ? e_.empresa->id : EmpresaRepository::kIdPadrao;
  LojaDialogDependencias d;
  d.database = deps_.database;
  d.cepBaseUrl = deps_.cepBaseUrl;
  d.buscaCidades = deps_.buscaCidades;
  QPointer<EmpresaFiliaisScreen> self(this);
  AdicionarLojaDialog::show(
      this, empresaId,
      [self](bool ok) {
        // The list is read again only when the dialog reports success; a cancelled dialog has
        // added nothing.
        if (self && ok) self->carregarLojas();
      },
      d);
}

void EmpresaFiliaisScreen::abrirDetalhesLoja(const FilialModel& loja) {
  LojaDialogDependencias d;
  d.database = deps_.database;
  d.buscaCidades = deps_.buscaCidades;
  // Copied out of deps_ so that the dialog's link to the warehouses works without reaching back
  // into this screen.
  auto navegar = deps_.navegar;
  d.abrirArmazens = [navegar] {
    if (navegar) navegar(QStringLiteral("estoque_armazens"));
  };
  QPointer<EmpresaFiliaisScreen> self(this);
  LojaDetalhesDialog::show(
      this, loja,
      [self](bool) {
        // Unlike after adding a store, the list is reloaded whatever the dialog reports, so
        // anything it stored before being closed shows up in the rows and counts.
        if (self) self->carregarLojas();
      },
      d);
}

// ---------------------------------------------------------------- cards 5 and 6

QString EmpresaFiliaisScreen::crtDoRegimeEscolhido(const QString& regime) {
  if (regime == QLatin1String("Simples Nacional")) return QStringLiteral("1");
  if (regime.contains(QLatin1String("Excesso"))) return QStringLiteral("2");
  return QStringLiteral("3");
}

// Regime and CRT are set together so that they cannot drift apart through this card. An empty
// value, as from a dropdown with nothing chosen, is ignored and keeps both.
void EmpresaFiliaisScreen::escolherRegime(const QString& valor) {
  if (valor.isEmpty()) return;
  e_.form.regimeTributario = valor;
  e_.form.crt = crtDoRegimeEscolhido(valor);
  marcarAlteracao();
}

void EmpresaFiliaisScreen::escolherAmbiente(AmbienteFiscal ambiente) {
  e_.form.ambiente = ambiente;
  marcarAlteracao();
}

QWidget* EmpresaFiliaisScreen::cartaoRegime() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  AppDropdown::Options orr;
  orr.label = QStringLiteral("Regime Tributário *");
  orr.items = {{QStringLiteral("Simples Nacional"), QStringLiteral("Simples Nacional"), {}},
               {QStringLiteral("Simples Nacional - Excesso de Sublimite"),
                QStringLiteral("Simples Nacional - Excesso de Sublimite"),
                {}},
               {QStringLiteral("Regime Normal"), QStringLiteral("Regime Normal (Lucro Presumido / Real)"), {}}};
  orr.value = e_.form.regimeTributario;
  orr.onChanged = [this](const QVariant& val) { escolherRegime(val.toString()); };
  auto* regime = new AppDropdown(orr);
  regime->setObjectName(QStringLiteral("dropdownRegime"));
  AppDropdown::Options oa;
  oa.label = QStringLiteral("Ambiente SEFAZ *");
  oa.items = {{QStringLiteral("HOMOLOGACAO"), QStringLiteral("Homologação (Ambiente de Testes)"), {}},
              {QStringLiteral("PRODUCAO"), QStringLiteral("Produção (Documentos com Validade Jurídica)"), {}}};
  oa.value = e_.form.ambiente == AmbienteFiscal::producao ? QStringLiteral("PRODUCAO") : QStringLiteral("HOMOLOGACAO");
  oa.onChanged = [this](const QVariant& val) {
    // Without this check an empty selection would fall into the other branch below and quietly
    // switch the company to the test environment.
    if (val.toString().isEmpty()) return;
    escolherAmbiente(val.toString() == QLatin1String("PRODUCAO") ? AmbienteFiscal::producao
                                                                 : AmbienteFiscal::homologacao);
  };
  auto* ambiente = new AppDropdown(oa);
  ambiente->setObjectName(QStringLiteral("dropdownAmbiente"));
  v->addWidget(linhaEmpresaFiliais({{regime, 1}, {ambiente, 1}}));

  AppTextField::Options oc;
  oc.label = QStringLiteral("Código CSC da NFC-e (Token Alfanumérico)");
  oc.hint = QStringLiteral("Ex: 8F3C1A2B4D5E6F708192A3B4C5D6E7F8");
  oc.initialValue = e_.form.csc;
  oc.obscure = !e_.cscVisivel;
  oc.onChanged = [this](const QString& t) {
    e_.form.csc = t;
    marcarAlteracao();
  };
  auto* csc = registrar(QStringLiteral("csc"), new AppTextField(oc));
  auto* olho = new AppIconButton(e_.cscVisivel ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                 e_.cscVisivel ? QStringLiteral("Ocultar CSC") : QStringLiteral("Exibir CSC"), [this] {
                                   // Hiding or showing the token is a matter of display, so it
                                   // does not count as an unsaved change. The rebuild applies the
                                   // new state to the field and the button; a token typed but not
                                   // saved survives because it is already in the form.
                                   e_.cscVisivel = !e_.cscVisivel;
                                   reconstruir();
                                 });
  olho->setObjectName(QStringLiteral("botaoExibirCsc"));
  csc->setSuffixWidget(olho);
  AppTextField::Options oid;
  oid.label = QStringLiteral("Identificador do CSC (IdToken - ex: 000001)");
  oid.hint = QStringLiteral("Ex: 000001");
  oid.initialValue = e_.form.cscId;
  oid.onChanged = [this](const QString& t) {
    e_.form.cscId = t;
    marcarAlteracao();
  };
  v->addWidget(linhaEmpresaFiliais({{csc, 2}, {registrar(QStringLiteral("cscId"), new AppTextField(oid)), 1}}));
  return cartaoNumerado(corpo, QStringLiteral("5"),
                        QStringLiteral("Definições fiscais aplicáveis à apuração de impostos e autorização de notas "
                                       "junto à SEFAZ"),
                        QStringLiteral("Regime Tributário e Ambiente SEFAZ"));
}

QWidget* EmpresaFiliaisScreen::cartaoModelos() {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  // Each row carries a pointer to the flag it controls, so a new document model needs only a
  // member in the form and a line here. The switch copies that pointer (a = alvo) because its
  // handler runs long after the loop is over.
  const std::initializer_list<std::tuple<QString, QString, bool EmpresaDadosFormulario::*>> linhas = {
      {QStringLiteral("NFC-e (Modelo 65) - Cupom Fiscal do Consumidor"),
       QStringLiteral("Emissão no ponto de venda para pessoas físicas com QR Code"), &EmpresaDadosFormulario::nfce},
      {QStringLiteral("NF-e (Modelo 55) - Nota Fiscal Eletrônica Mercantil"),
       QStringLiteral("Emissão para pessoas jurídicas, vendas interestaduais e devoluções"),
       &EmpresaDadosFormulario::nfe},
      {QStringLiteral("NFS-e - Nota Fiscal de Serviços Eletrônica"),
       QStringLiteral("Emissão de notas de prestação de serviços municipais"), &EmpresaDadosFormulario::nfse},
      {QStringLiteral("MDF-e / CT-e - Transporte e Carga"),
       QStringLiteral("Emissão de manifesto de documentos fiscais eletrônicos de transporte"),
       &EmpresaDadosFormulario::cte}};
  bool primeira = true;
  for (const auto& [titulo, sub, alvo] : linhas) {
    if (!primeira) v->addWidget(divisor());
    primeira = false;
    v->addWidget(linhaSwitch(titulo, sub, e_.form.*alvo, [this, a = alvo](bool b) {
      e_.form.*a = b;
      marcarAlteracao();
    }));
  }
  return cartaoNumerado(
      corpo, QStringLiteral("6"),
      QStringLiteral("Habilita a geração dos respectivos documentos eletrônicos na empresa e filiais"),
      QStringLiteral("Modelos Fiscais Habilitados"));
}

// ---------------------------------------------------------------- leaving and saving

void EmpresaFiliaisScreen::confirmarDescarte(std::function<void(bool)> resposta) {
  if (!alterado_) {
    resposta(true);
    return;
  }
  auto* continuar = AppButton::secondary(QStringLiteral("Continuar Editando"), {});
  auto* descartar = AppButton::danger(QStringLiteral("Descartar e Sair"), {});
  auto* dlg = new AppConfirmDialog(this, QStringLiteral("Descartar alterações?"),
                                   QStringLiteral("Existem informações alteradas que ainda não foram salvas. Deseja "
                                                  "sair e descartar as alterações?"),
                                   {}, AppDialogVariant::warning, {continuar, descartar});
  // Closing the dialog emits finished, which answers false for the user who dismisses it without
  // pressing a button. The buttons close the dialog too, so they set this shared flag before
  // calling reject or accept; set afterwards, "Descartar e Sair" would first be answered with
  // false by the finished handler and then with true. It is shared because three separate lambdas
  // need to see the same value.
  auto respondido = std::make_shared<bool>(false);
  QPointer<AppConfirmDialog> d(dlg);
  continuar->setOnPressed([d, respondido, resposta] {
    *respondido = true;
    if (d) d->reject();
    resposta(false);
  });
  descartar->setOnPressed([d, respondido, resposta] {
    *respondido = true;
    if (d) d->accept();
    resposta(true);
  });
  connect(dlg, &QDialog::finished, this, [respondido, resposta](int) {
    if (!*respondido) {
      *respondido = true;
      resposta(false);
    }
  });
  dlg->openOver();
}

void EmpresaFiliaisScreen::tentarSair() {
  QPointer<EmpresaFiliaisScreen> self(this);
  confirmarDescarte([self](bool sim) {
    if (!self || !sim) return;
    // the screen is the main layout's module: leaving means reloading what is stored
    self->carregarDados();
  });
}

// Works in three steps: validate and build the request on the UI side, write it on a worker, then
// take over what was stored. A second call during a save or a load is ignored. salvo is emitted
// after the worker finishes, on success and on failure, but not when validation stops the save.
void EmpresaFiliaisScreen::salvarTudo() {
  if (salvando_ || carregando_) return;
  EmpresaDadosPedido pedido;
  try {
    const QString cnpjConfig = deps_.configuracoes ? deps_.configuracoes->cnpjCpf() : QString();
    // Checks the form and throws an AppException with the text for the user. This happens before
    // salvando_ is set, so a rejected form leaves the footer enabled and the fields untouched,
    // ready to be corrected.
    pedido = EmpresaDadosService::montar(e_.form, e_.empresa, e_.fiscal, cnpjConfig);
  } catch (const AppException& e) {
    avisar(true, e.mensagem());
    return;
  }
  if (deps_.configuracoes) pedido.configuracoes = deps_.configuracoes->comCnpjProtegido(pedido.configuracoes);
  if (e_.lojaSelecionada) {
    EtiquetaBalancaConfigModel etq = e_.etiqueta;
    // Reusing the loaded record's id, and its creation time below, makes this the same record as
    // before; only a store whose settings were never loaded gets a new id. Company and store ids
    // are taken from the selected store, because e_.etiqueta holds just the values edited in the
    // card.
    etq.id = e_.etiquetaCarregada ? e_.etiquetaCarregada->id : UuidUtil::v7();
    etq.empresaId = e_.lojaSelecionada->empresaId;
    etq.filialId = e_.lojaSelecionada->id;
    if (e_.etiquetaCarregada) etq.criadoEm = e_.etiquetaCarregada->criadoEm;
    pedido.etiqueta = etq;
  }
  if (deps_.usuarios && deps_.usuarios->usuarioLogado()) {
    pedido.usuarioId = deps_.usuarios->usuarioLogado()->id;
    pedido.usuarioNome = deps_.usuarios->usuarioLogado()->nome;
  }
  salvando_ = true;
  rodape_->setSaving(true);
  EmpresaDadosService::Dependencias d;
  d.database = db();
  d.enviar = deps_.enviarEmpresa;
  d.etiquetas = deps_.etiquetas;
  QPointer<EmpresaFiliaisScreen> self(this);
  // The worker gets copies of the request and of the service's dependencies and none of the
  // screen, so the user may close the page during the save. The label service is passed as a plain
  // pointer and must outlive the worker.
  runInBackground<EmpresaDadosResultado>(
      this, [d, pedido] { return EmpresaDadosService(d).salvar(pedido); },
      [self](EmpresaDadosResultado r, std::exception_ptr erro) {
        if (!self) return;
        self->salvando_ = false;
        self->rodape_->setSaving(false);
        // On failure alterado_ and the form stay as they are: the badge remains, leaving still
        // asks for confirmation, and the user can simply save again.
        if (erro) {
          self->avisar(true, QStringLiteral("Erro ao salvar alterações: ") + describeException(erro));
          emit self->salvo();
          return;
        }
        if (self->deps_.configuracoes) self->deps_.configuracoes->aplicarGravadas(r.configuracoes);
        // The stored records replace the loaded ones, so the next save builds on them and not on
        // the state from before. For the label settings this means that a record created by this
        // save is found again by its id the next time. A result without label settings leaves the
        // loaded ones alone.
        self->e_.empresa = r.empresa;
        self->e_.fiscal = r.fiscal;
        if (r.etiqueta) self->e_.etiquetaCarregada = r.etiqueta;
        self->alterado_ = false;
        self->reconstruir();
        self->avisar(false, r.mensagem());
        emit self->salvo();
      });
}

// The last text is kept besides being shown, so that it can still be read once the toast has gone.
void EmpresaFiliaisScreen::avisar(bool erro, const QString& mensagem) {
  ultimoAviso_ = mensagem;
  if (erro)
    AppToast::error(this, mensagem);
  else
    AppToast::info(this, mensagem);
}

// ---------------------------------------------------------------- card 3: scale labels

namespace {

// One quick choice of the label card. The widths explain the samples: after the prefix come
// digitos digits of item code, then the value with casas decimals, then the check digit.
// "2000123001500" with 6 and 3 reads as 2, 000123, 00150 and 0, which is 0.150 kg; "2001230005009"
// with 5 and 2 reads as 2, 00123, 000500 and 9, which is R$ 5,00. A shorter item code leaves more
// digits for the value.
struct PresetEtiqueta {
  const char* chip;
  const char* nome;
  int digitos;
  int casas;
  const char* conteudo;
  const char* amostra;
};

// Each sample is a valid label of its own preset (prefix 2, item 123, a value, EAN-13 check digit).
const PresetEtiqueta kPresetsEtiqueta[] = {
    {"Toledo Prix (Preço R$)", "Toledo Prix (Preço)", 6, 2, "PRECO", "2000123000503"},
    {"Toledo Prix (Peso kg)", "Toledo Prix (Peso)", 6, 3, "PESO", "2000123001500"},
    {"Filizola (Preço 5 dígitos)", "Filizola (Preço)", 5, 2, "PRECO", "2001230005009"},
    {"Urano / Elgin (Preço 4 dígitos)", "Urano / Elgin", 4, 2, "PRECO", "2012300005003"},
};

QString nomeLojaEtiqueta(const std::optional<FilialModel>& loja) {
  return loja ? loja->nomeExibicao() : QStringLiteral("Matriz");
}

}  // namespace

// Reads one store's label settings and makes that store the selected one when they arrive. Chosen
// through the dropdown, the selection therefore changes only after a successful read. A failure is
// logged without a message to the user and leaves the values shown unchanged.
void EmpresaFiliaisScreen::carregarConfigEtiquetas(const FilialModel& loja, std::function<void()> depois) {
  EtiquetaBalancaService* servico = deps_.etiquetas ? deps_.etiquetas : &EtiquetaBalancaService::instance();
  QPointer<EmpresaFiliaisScreen> self(this);
  runInBackground<EtiquetaBalancaConfigModel>(
      this, [servico, loja] { return servico->obterConfiguracao(loja.empresaId, loja.id); },
      [self, loja, depois](EtiquetaBalancaConfigModel c, std::exception_ptr erro) {
        if (!self) return;
        if (erro) {
          Log::warn(QStringLiteral("[Etiquetas] Erro ao carregar config da filial: ") + describeException(erro));
        } else {
          self->e_.lojaSelecionada = loja;
          self->e_.etiquetaCarregada = c;
          // Only the fields the card edits are copied. The identity of the record stays in
          // etiquetaCarregada, from where salvarTudo takes it.
          EtiquetaBalancaConfigModel& v = self->e_.etiqueta;
          v.ativo = c.ativo;
          v.prefixo = c.prefixo;
          v.tamanhoCodigoProduto = c.tamanhoCodigoProduto;
          // The dropdown and the comparisons in this class use "PRECO" and "PESO" in capitals, so
          // a stored "peso" has to be raised or no option would match.
          v.tipoConteudo = c.tipoConteudo.toUpper();
          v.casasDecimais = c.casasDecimais;
          v.temDigitoVerificador = c.temDigitoVerificador;
          v.modoRetrocompativel = c.modoRetrocompativel;
          // During a full load the callback of aplicarCarga rebuilds the page and runs the test.
          // Doing it here as well would build the page twice, the first time still with the
          // loading indicator.
          if (!self->carregando_) {
            self->reconstruir();
            self->testarEtiqueta();
          }
        }
        if (depois) depois();
      });
}

// The common path for editing a label setting: apply the change, mark it unsaved, test the sample
// again. The rebuild is asked for only when a change affects other controls, as the content type
// does with the decimals; for a text field it must be off, or the field would be replaced while
// the user types in it.
void EmpresaFiliaisScreen::alterarEtiqueta(const std::function<void(EtiquetaBalancaConfigModel&)>& mudanca,
                                           bool reconstruirCartao) {
  mudanca(e_.etiqueta);
  alterado_ = true;
  if (reconstruirCartao)
    reconstruir();
  else
    atualizarCabecalho();
  testarEtiqueta();
}

void EmpresaFiliaisScreen::aplicarPresetEtiqueta(const QString& nome, int digitos, int casas, const QString& conteudo,
                                                 const QString& amostra) {
  // A preset overwrites the whole format, including the prefix and the check digit, together with
  // a sample that fits it, so the test below shows a matching result at once. Whether reading is
  // active and the compatibility mode are left as they were. Nothing is stored until the page is
  // saved.
  e_.etiqueta.tamanhoCodigoProduto = digitos;
  e_.etiqueta.casasDecimais = casas;
  e_.etiqueta.tipoConteudo = conteudo;
  e_.etiqueta.temDigitoVerificador = true;
  e_.etiqueta.prefixo = QStringLiteral("2");
  e_.amostra = amostra;
  alterado_ = true;
  reconstruir();
  testarEtiqueta();
  avisar(false, QStringLiteral("Padrão \"") + nome + QStringLiteral("\" aplicado!"));
}

// The sample is only input for the simulator and is not part of the settings, so typing in it does
// not mark the page as changed.
void EmpresaFiliaisScreen::definirAmostra(const QString& texto) {
  e_.amostra = texto;
  testarEtiqueta();
}

// Turns the stored result into the line below the simulator; without a result it is empty, and for
// an invalid label it is the message of the decoder.
QString EmpresaFiliaisScreen::linhaResultadoEtiqueta() const {
  if (!e_.resultadoEtiqueta) return {};
  const EtiquetaBalancaResultado& r = *e_.resultadoEtiqueta;
  if (!r.valido) return r.mensagem.value_or(QString());
  const QString valor =
      r.tipoConteudo == QLatin1String("PRECO")
          ? QStringLiteral("Valor: ") + CurrencyFormatter::formatCentavos(qRound64(r.valor * 100.0))
          : QStringLiteral("Peso: ") + MaskUtils::formatarQuantidade(r.valor, 3) + QStringLiteral(" kg");
  const QString produto = r.produto ? QStringLiteral("• Item: ") + r.produto->descricao
                                    : QStringLiteral("• (Produto não cadastrado com este código)");
  // An item code made of zeros only has nothing left once its zeros are stripped, so a single 0 is
  // shown for it.
  const QString semZeros = r.codigoProdutoSemZeros.isEmpty() ? QStringLiteral("0") : r.codigoProdutoSemZeros;
  return QStringLiteral("Código decodificado com sucesso! Produto: ") + r.codigoProduto + QStringLiteral(" (ID: ") +
         semZeros + QStringLiteral(") • ") + valor + QStringLiteral(" ") + produto;
}

// Decodes the sample with the settings as they stand on screen, saved or not, on a worker. It is
// called again after each change of a setting or of the sample, so several tests may be under way
// at the same time.
void EmpresaFiliaisScreen::testarEtiqueta() {
  const QString texto = e_.amostra.trimmed();
  if (texto.isEmpty()) {
    e_.resultadoEtiqueta.reset();
    // An empty sample also uses up a sequence number: a test still running then no longer matches
    // and cannot bring the hidden line back.
    ++testeEtiquetaSeq_;
    if (resultadoEtiqueta_) resultadoEtiqueta_->setVisible(false);
    return;
  }
  e_.testandoEtiqueta = true;
  EtiquetaBalancaConfigModel c = e_.etiqueta;
  // The test needs a company and a store id even when no store is selected, so fixed ones stand
  // in. They are set on a copy and do not reach the edited settings.
  c.empresaId = e_.lojaSelecionada ? e_.lojaSelecionada->empresaId : QStringLiteral("empresa-principal");
  c.filialId = e_.lojaSelecionada ? e_.lojaSelecionada->id : QStringLiteral("filial-principal");
  EtiquetaBalancaService* servico = deps_.etiquetas ? deps_.etiquetas : &EtiquetaBalancaService::instance();
  // overlapping tests: only the last one started is shown, so the line matches the screen
  const int seq = ++testeEtiquetaSeq_;
  QPointer<EmpresaFiliaisScreen> self(this);
  runInBackground<EtiquetaBalancaResultado>(
      this, [servico, texto, c] { return servico->testarEtiqueta(texto, c); },
      [self, seq](EtiquetaBalancaResultado r, std::exception_ptr erro) {
        if (!self || seq != self->testeEtiquetaSeq_) return;
        self->e_.testandoEtiqueta = false;
        if (erro) return;
        self->e_.resultadoEtiqueta = r;
        // The label is taken from the member at this point because the page may have been rebuilt
        // since the test began. The result was stored just before, so a page built later shows it
        // as well.
        if (QLabel* l = self->resultadoEtiqueta_) {
          l->setText(self->linhaResultadoEtiqueta());
          l->setStyleSheet(r.valido ? QStringLiteral("background:#F0FDF4;border:1px solid #86EFAC;border-radius:8px;"
                                                     "color:#166534;padding:10px;font-weight:600;")
                                    : QStringLiteral("background:#FEF2F2;border:1px solid #FCA5A5;border-radius:8px;"
                                                     "color:#991B1B;padding:10px;font-weight:600;"));
          l->setVisible(true);
        }
      });
}

QWidget* EmpresaFiliaisScreen::cartaoEtiquetas() {
  EtiquetaBalancaConfigModel& v = e_.etiqueta;
  auto* corpo = new QWidget;
  auto* col = new QVBoxLayout(corpo);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);

  QWidget* seletor = nullptr;
  // With one store or none there is nothing to choose, so a plain label takes the place of the
  // dropdown. Both carry the same object name.
  if (e_.lojas.size() < 2) {
    auto* l = new QLabel(QStringLiteral("Unidade: ") + nomeLojaEtiqueta(e_.lojaSelecionada));
    l->setObjectName(QStringLiteral("unidadeEtiqueta"));
    l->setStyleSheet(QStringLiteral("font-weight:600;color:#334155;"));
    seletor = l;
  } else {
    AppDropdown::Options o;
    for (const FilialModel& f : e_.lojas) o.items.append({f.id, QStringLiteral("Unidade: ") + f.nomeExibicao(), {}});
    o.value = e_.lojaSelecionada ? QVariant(e_.lojaSelecionada->id) : QVariant();
    o.onChanged = [this](const QVariant& id) {
      for (const FilialModel& f : e_.lojas)
        if (f.id == id.toString()) {
          const FilialModel copia = f;
          // The store is copied out of the list and the call queued, so the dropdown finishes
          // reporting its selection before the settings are fetched and the page that contains it
          // is replaced.
          QMetaObject::invokeMethod(
              this, [this, copia] { carregarConfigEtiquetas(copia); }, Qt::QueuedConnection);
        }
    };
    auto* dd = new AppDropdown(o);
    dd->setObjectName(QStringLiteral("unidadeEtiqueta"));
    dd->setMinimumWidth(260);
    seletor = dd;
  }

  col->addWidget(
      linhaSwitch(QStringLiteral("Ativar Leitura de Código de Barras de Balança"),
                  QStringLiteral("Permite decodificar códigos gerados por balanças (Toledo, Filizola, Elgin) "
                                 "para ") +
                      nomeLojaEtiqueta(e_.lojaSelecionada),
                  v.ativo, [this](bool b) {
                    e_.etiqueta.ativo = b;
                    alterado_ = true;
                    // after the click: the switch is rebuilt
                    QMetaObject::invokeMethod(
                        this, [this] { reconstruir(); }, Qt::QueuedConnection);
                  }));
  // With reading turned off the card ends here with a hint, and its format fields are neither
  // built nor registered. Their values remain in e_.etiqueta: they return when the switch is
  // turned on again, and they are part of a save in the meantime.
  if (!v.ativo) {
    col->addWidget(
        caixaInfo({},
                  QStringLiteral("A leitura de etiquetas de balança está desativada para esta unidade. Ative "
                                 "para permitir a pesagem prévia no PDV."),
                  QColor(0xF8, 0xFA, 0xFC), QColor(0xE2, 0xE8, 0xF0), QColor(0x47, 0x55, 0x69)));
    return cartaoNumerado(corpo, QStringLiteral("3"),
                          QStringLiteral("Padrão do código de barras impresso por balanças etiquetadoras para a "
                                         "unidade selecionada"),
                          QStringLiteral("Etiquetas de Balança"), seletor);
  }

  auto* legenda = new QLabel(QStringLiteral("PRESETS RÁPIDOS POR FABRICANTE"));
  legenda->setStyleSheet(QStringLiteral("color:#64748B;font-size:11px;font-weight:800;letter-spacing:0.6px;"));
  col->addWidget(legenda);
  auto* presets = new QWidget;
  auto* hp = new QHBoxLayout(presets);
  hp->setContentsMargins(0, 0, 0, 0);
  hp->setSpacing(8);
  for (const PresetEtiqueta& p : kPresetsEtiqueta) {
    auto* chip = new AppButton(QString::fromUtf8(p.chip), [this, p] {
      aplicarPresetEtiqueta(QString::fromUtf8(p.nome), p.digitos, p.casas, QString::fromLatin1(p.conteudo),
                            QString::fromLatin1(p.amostra));
    });
    chip->setButtonSize(AppButtonSize::small);
    chip->setForegroundColor(QColor(0x1E, 0x3A, 0x8A));
    hp->addWidget(chip);
  }
  hp->addStretch();
  col->addWidget(presets);

  AppTextField::Options op;
  op.label = QStringLiteral("Prefixo Numérico da Balança *");
  op.hint = QStringLiteral("Ex: 2");
  op.initialValue = v.prefixo;
  op.onChanged = [this](const QString& t) {
    alterarEtiqueta([t](EtiquetaBalancaConfigModel& c) { c.prefixo = t.trimmed(); }, false);
  };
  auto* prefixo = registrar(QStringLiteral("prefixo"), new AppTextField(op));
  AppDropdown::Options ot;
  ot.label = QStringLiteral("Tamanho Código Produto *");
  ot.items = {{4, QStringLiteral("4 dígitos (Ex: 0123)"), {}},
              {5, QStringLiteral("5 dígitos (Ex: 00123)"), {}},
              {6, QStringLiteral("6 dígitos (Ex: 000123 - Padrão)"), {}}};
  ot.value = v.tamanhoCodigoProduto;
  ot.onChanged = [this](const QVariant& x) {
    // An invalid value would convert to 0 and become a code length of zero digits, which is not
    // among the options. The other dropdowns of this card have the same check.
    if (!x.isValid()) return;
    alterarEtiqueta([n = x.toInt()](EtiquetaBalancaConfigModel& c) { c.tamanhoCodigoProduto = n; }, false);
  };
  auto* tamanho = new AppDropdown(ot);
  tamanho->setObjectName(QStringLiteral("tamanhoCodigoEtiqueta"));
  AppDropdown::Options oc;
  oc.label = QStringLiteral("Conteúdo do Código *");
  oc.items = {{QStringLiteral("PRECO"), QStringLiteral("Valor Total a Pagar (R$)"), {}},
              {QStringLiteral("PESO"), QStringLiteral("Peso Líquido da Balança (kg)"), {}}};
  oc.value = v.tipoConteudo;
  oc.onChanged = [this](const QVariant& x) {
    if (!x.isValid()) return;
    const QString t = x.toString();
    // This change rebuilds the page and with it this dropdown, so it is queued until the dropdown
    // has finished its own signal.
    QMetaObject::invokeMethod(
        this,
        [this, t] {
          alterarEtiqueta(
              [t](EtiquetaBalancaConfigModel& c) {
                c.tipoConteudo = t;
                // The number of decimals follows the content, since the same digits mean different
                // amounts: 00150 is 0,150 kg with three decimals and R$ 1,50 with two. The user
                // can still choose another number afterwards, which is also why the page is
                // rebuilt: the decimals field has to show the new value.
                c.casasDecimais = t == QLatin1String("PESO") ? 3 : 2;
              },
              true);
        },
        Qt::QueuedConnection);
  };
  auto* conteudo = new AppDropdown(oc);
  conteudo->setObjectName(QStringLiteral("conteudoEtiqueta"));
  col->addWidget(linhaEmpresaFiliais({{prefixo, 1}, {tamanho, 1}, {conteudo, 1}}));

  AppDropdown::Options od;
  od.label = QStringLiteral("Casas Decimais *");
  od.items = {{2, QStringLiteral("2 casas decimais (Padrão Moeda R$ 0,00)"), {}},
              {3, QStringLiteral("3 casas decimais (Padrão Peso 0,000 kg)"), {}}};
  od.value = v.casasDecimais;
  od.onChanged = [this](const QVariant& x) {
    if (!x.isValid()) return;
    alterarEtiqueta([n = x.toInt()](EtiquetaBalancaConfigModel& c) { c.casasDecimais = n; }, false);
  };
  auto* casas = new AppDropdown(od);
  casas->setObjectName(QStringLiteral("casasEtiqueta"));
  auto* dv = linhaSwitch(
      QStringLiteral("Dígito Verificador (EAN-13)"), QStringLiteral("Valida o último dígito de integridade"),
      v.temDigitoVerificador,
      [this](bool b) { alterarEtiqueta([b](EtiquetaBalancaConfigModel& c) { c.temDigitoVerificador = b; }, false); });
  auto* legado = linhaSwitch(
      QStringLiteral("Modo Retrocompatível"), QStringLiteral("Reconhece formatos legados de 4, 5 ou 6 dígitos"),
      v.modoRetrocompativel,
      [this](bool b) { alterarEtiqueta([b](EtiquetaBalancaConfigModel& c) { c.modoRetrocompativel = b; }, false); });
  col->addWidget(linhaEmpresaFiliais({{casas, 1}, {dv, 1}, {legado, 1}}));

  auto* simulador = new QFrame;
  simulador->setObjectName(QStringLiteral("simuladorEtiqueta"));
  simulador->setStyleSheet(
      QStringLiteral("QFrame#simuladorEtiqueta{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* vs = new QVBoxLayout(simulador);
  vs->setContentsMargins(14, 12, 14, 12);
  vs->setSpacing(10);
  auto* titulo = new QWidget(simulador);
  auto* ht = new QHBoxLayout(titulo);
  ht->setContentsMargins(0, 0, 0, 0);
  ht->addWidget(icone(QStringLiteral("qr_code_scanner"), 18, QColor(0x1E, 0x3A, 0x8A), titulo));
  auto* tt = new QLabel(QStringLiteral("Simulador de Leitura no PDV"), titulo);
  tt->setStyleSheet(QStringLiteral("font-weight:700;color:#1E3A8A;border:none;"));
  ht->addWidget(tt, 1);
  vs->addWidget(titulo);
  AppTextField::Options oa;
  oa.label = QStringLiteral("Código de Barras de Teste");
  oa.hint = QStringLiteral("Digite ou bipe o código da etiqueta (ex: 2001230005009)");
  oa.initialValue = e_.amostra;
  oa.onChanged = [this](const QString& t) { definirAmostra(t); };
  auto* amostra = registrar(QStringLiteral("amostraEtiqueta"), new AppTextField(oa));
  auto* testar = AppButton::secondary(QStringLiteral("Testar"), [this] { testarEtiqueta(); });
  testar->setIconName(QStringLiteral("play_arrow"));
  auto* linhaTeste = linhaEmpresaFiliais({{amostra, 1}});
  // The helper aligns its widgets by stretch only, so the button is added separately to sit at the
  // bottom, level with the input and not with the label above it. The cast holds because the
  // helper creates a QHBoxLayout.
  static_cast<QHBoxLayout*>(linhaTeste->layout())->addWidget(testar, 0, Qt::AlignBottom);
  vs->addWidget(linhaTeste);
  auto* resultado = new QLabel;
  resultado->setObjectName(QStringLiteral("resultadoEtiqueta"));
  resultado->setWordWrap(true);
  resultadoEtiqueta_ = resultado;
  // The last result is kept in e_, so a rebuild for some other reason shows it again at once,
  // without waiting for a new test.
  if (e_.resultadoEtiqueta) {
    resultado->setText(linhaResultadoEtiqueta());
    resultado->setStyleSheet(e_.resultadoEtiqueta->valido
                                 ? QStringLiteral("background:#F0FDF4;border:1px solid #86EFAC;border-radius:8px;"
                                                  "color:#166534;padding:10px;font-weight:600;")
                                 : QStringLiteral("background:#FEF2F2;border:1px solid #FCA5A5;border-radius:8px;"
                                                  "color:#991B1B;padding:10px;font-weight:600;"));
  } else {
    resultado->setVisible(false);
  }
  vs->addWidget(resultado);
  col->addWidget(simulador);
  col->addStretch();
  return cartaoNumerado(corpo, QStringLiteral("3"),
                        QStringLiteral("Padrão do código de barras impresso por balanças etiquetadoras para a unidade "
                                       "selecionada"),
                        QStringLiteral("Etiquetas de Balança"), seletor);
}

// ---------------------------------------------------------------- card 4: certificate

namespace {

QString situacaoCertificado(const QString& status) {
  switch (statusCertificadoFromString(status)) {
    case StatusCertificado::valido:
      return QStringLiteral("Válido");
    case StatusCertificado::proximoVencimento:
      return QStringLiteral("Próximo do vencimento");
    case StatusCertificado::expirado:
      return QStringLiteral("Expirado");
    // Leaves the switch for the return below, which also covers a value that none of the cases
    // lists.
    case StatusCertificado::invalido:
      break;
  }
  return QStringLiteral("Inválido");
}

// The password prompt of the installation: an empty or blank password keeps it open.
void pedirSenhaCertificadoDialogo(QWidget* contexto, const QString& arquivo,
                                  std::function<void(std::optional<QString>)> resposta) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto* nome = new QLabel(QStringLiteral("Arquivo selecionado: ") + arquivo);
  nome->setWordWrap(true);
  v->addWidget(nome);
  AppTextField::Options o;
  o.label = QStringLiteral("Senha do Certificado *");
  o.hint = QStringLiteral("Digite a senha do arquivo .pfx/.p12");
  o.obscure = true;
  o.autofocus = true;
  auto* senha = new AppTextField(o, conteudo);
  senha->setObjectName(QStringLiteral("senhaCertificado"));
  v->addWidget(senha);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* instalar = AppButton::primary(QStringLiteral("Validar e Instalar"), {});
  instalar->setObjectName(QStringLiteral("validarInstalarCertificado"));
  instalar->setBackgroundColor(QColor(0x16, 0xA3, 0x4A));
  AppDialog::Options d;
  d.actions = {cancelar, instalar};
  d.maxWidth = 460;
  auto* dialogo = new AppDialog(contexto, QStringLiteral("Senha do Certificado Digital A1"), conteudo, d);
  dialogo->setObjectName(QStringLiteral("SenhaCertificadoDialog"));
  // The prompt answers once: with the password, or with nullopt when it is cancelled or closed in
  // another way. Cancelling only rejects the dialog and leaves the answer to the finished handler.
  auto respondido = std::make_shared<bool>(false);
  QPointer<AppDialog> dp(dialogo);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  instalar->setOnPressed([dp, senha, respondido, resposta] {
    const QString s = senha->text().trimmed();
    // A blank password does nothing, so the prompt stays open for another try. For a real one the
    // flag is set before accept, because accept emits finished, whose handler would otherwise
    // report a cancellation first.
    if (s.isEmpty() || !dp) return;
    *respondido = true;
    dp->accept();
    resposta(s);
  });
  QObject::connect(dialogo, &QDialog::finished, dialogo, [respondido, resposta](int) {
    if (!*respondido) {
      *respondido = true;
      resposta(std::nullopt);
    }
  });
  dialogo->openOver();
  senha->input()->setFocus();
}

// Separates the outcomes the user is told about: validacao without success means a wrong password
// or file, gravado means the certificate was stored, and a valid certificate without gravado means
// that storing failed, with the reason in erroGravacao.
struct InstalacaoCertificado {
  CertificadoParseResult validacao;
  std::optional<EmpresaCertificadoDigitalModel> gravado;
  std::optional<QString> erroGravacao;
};

}  // namespace

QWidget* EmpresaFiliaisScreen::cartaoCertificado() {
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelCertificado"));
  auto* h = new QHBoxLayout(painel);
  h->setContentsMargins(16, 14, 16, 14);
  h->setSpacing(14);
  auto* textos = new QWidget(painel);
  auto* v = new QVBoxLayout(textos);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  QString botao;
  // Only wording and colours differ between the two states; the button leads to the same upload in
  // both, since replacing a certificate goes through the same steps as installing the first one.
  if (!e_.certificado) {
    painel->setStyleSheet(
        QStringLiteral("QFrame#painelCertificado{background:#FFFBEB;border:1px solid #FDE68A;border-radius:10px;}"));
    auto* t = new QLabel(QStringLiteral("Nenhum Certificado Digital A1 Instalado"), textos);
    t->setStyleSheet(QStringLiteral("font-weight:700;color:#92400E;border:none;"));
    auto* x = new QLabel(QStringLiteral("Para emitir documentos fiscais eletrônicos, faça o upload do arquivo .pfx ou "
                                        ".p12 com sua senha."),
                         textos);
    x->setWordWrap(true);
    x->setStyleSheet(QStringLiteral("color:#92400E;font-size:12px;border:none;"));
    v->addWidget(t);
    v->addWidget(x);
    botao = QStringLiteral("Instalar Certificado A1");
  } else {
    const EmpresaCertificadoDigitalModel& c = *e_.certificado;
    const bool expirado = c.isExpirado();
    painel->setStyleSheet(expirado ? QStringLiteral("QFrame#painelCertificado{background:#FEF2F2;border:1px solid "
                                                    "#FCA5A5;border-radius:10px;}")
                                   : QStringLiteral("QFrame#painelCertificado{background:#F0FDF4;border:1px solid "
                                                    "#86EFAC;border-radius:10px;}"));
    // A certificate without a holder's name, absent or empty, gets a general title so that the
    // panel does not start with a blank line.
    auto* t = new QLabel(
        c.titular && !c.titular->isEmpty() ? *c.titular : QStringLiteral("Certificado Digital A1 Instalado"), textos);
    t->setObjectName(QStringLiteral("titularCertificado"));
    t->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;border:none;"));
    auto* l2 = new QLabel(QStringLiteral("CNPJ: ") + c.cnpjCertificado.value_or(QString()) +
                              QStringLiteral(" • Válido até: ") + c.validadeFormatada(),
                          textos);
    l2->setObjectName(QStringLiteral("validadeCertificado"));
    l2->setStyleSheet(QStringLiteral("color:#334155;font-size:12px;border:none;"));
    auto* l3 = new QLabel(QStringLiteral("Situação: ") + situacaoCertificado(c.status) +
                              QStringLiteral(" • Senha criptografada e armazenada com segurança"),
                          textos);
    l3->setStyleSheet(QStringLiteral("font-weight:700;font-size:12px;border:none;color:%1;")
                          .arg(expirado ? QStringLiteral("#B91C1C") : QStringLiteral("#166534")));
    v->addWidget(t);
    v->addWidget(l2);
    v->addWidget(l3);
    botao = QStringLiteral("Substituir Certificado");
  }
  h->addWidget(textos, 1);
  auto* b = AppButton::primary(
      botao, [this] { fazerUploadCertificado(); }, painel);
  b->setObjectName(QStringLiteral("botaoCertificado"));
  b->setIconName(QStringLiteral("upload"));
  b->setBackgroundColor(QColor(0x16, 0xA3, 0x4A));
  h->addWidget(b, 0, Qt::AlignVCenter);
  return cartaoNumerado(painel, QStringLiteral("4"),
                        QStringLiteral("Certificado Digital A1 (.pfx ou .p12) utilizado para assinar NF-e, NFC-e e "
                                       "NFS-e junto à SEFAZ"),
                        QStringLiteral("Certificado Digital"));
}

// Picks the file, asks for its password and passes both to instalarCertificado. The file is read
// before the prompt opens, so an unreadable one is reported at once, and the bytes are kept in the
// callback until the password arrives. Cancelling either the picker or the prompt ends the process
// without a message.
void EmpresaFiliaisScreen::fazerUploadCertificado() {
  if (!deps_.escolherArquivo) return;
  const auto arquivo =
      deps_.escolherArquivo(QStringLiteral("Certificado Digital A1"), {QStringLiteral("pfx"), QStringLiteral("p12")});
  if (!arquivo) return;
  QFile f(*arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    avisar(true, QStringLiteral("Erro ao validar certificado: não foi possível ler o arquivo."));
    return;
  }
  const QByteArray bytes = f.readAll();
  const QString nome = QFileInfo(*arquivo).fileName();
  QPointer<EmpresaFiliaisScreen> self(this);
  auto responder = [self, nome, bytes](std::optional<QString> senha) {
    if (self && senha) self->instalarCertificado(nome, bytes, *senha);
  };
  // An injected prompt replaces the dialog completely. It must follow the same contract: call the
  // callback with the password, or with nullopt to give up.
  if (deps_.pedirSenhaCertificado)
    deps_.pedirSenhaCertificado(nome, responder);
  else
    pedirSenhaCertificadoDialogo(this, nome, responder);
}

// Validates the certificate and stores it straight away, without waiting for the page's save
// button. Everything slow runs on the worker with copies of the bytes and the password; the screen
// is only told the outcome.
void EmpresaFiliaisScreen::instalarCertificado(const QString& nomeArquivo, const QByteArray& bytes,
                                               const QString& senhaDigitada) {
  const QString senha = senhaDigitada.trimmed();
  if (senha.isEmpty()) return;
  instalandoCertificado_ = true;
  const QString empresaId = e_.empresa ? e_.empresa->id : EmpresaRepository::kIdPadrao;
  auto validar = deps_.validarCertificado;
  auto database = db();
  QPointer<EmpresaFiliaisScreen> self(this);
  runInBackground<InstalacaoCertificado>(
      this,
      [validar, bytes, senha, empresaId, nomeArquivo, database] {
        InstalacaoCertificado r;
        r.validacao = validar(bytes, senha);
        // Nothing is encrypted or written for a certificate that fails validation. The result
        // carries the validator's message back to the UI side.
        if (!r.validacao.sucesso) return r;
        try {
          // Encryption yields two parts, the encrypted password and its nonce. Both have to be
          // stored with the certificate, since the password cannot be decrypted later without the
          // nonce that was used.
          const auto [blob, nonce] = CriptografiaFiscalService::instance().cifrarSenha(senha);
          EmpresaCertificadoDigitalModel c;
          c.id = UuidUtil::v7();
          c.empresaId = empresaId;
          c.nomeArquivo = nomeArquivo;
          c.tipoCertificado = QStringLiteral("A1");
          c.certificadoBlob = bytes;
          c.certificadoHash = r.validacao.hashSha256;
          c.senhaCriptografada = blob;
          c.senhaNonce = nonce;
          c.numeroSerie = r.validacao.numeroSerie;
          c.titular = r.validacao.titular;
          c.cnpjCertificado = r.validacao.cnpj;
          c.autoridadeCertificadora = r.validacao.autoridadeCertificadora;
          c.dataEmissao = r.validacao.dataEmissao;
          c.dataValidade = r.validacao.dataValidade;
          c.status = statusCertificadoTexto(r.validacao.status);
          c.criadoEm = QDateTime::currentDateTime();
          c.atualizadoEm = c.criadoEm;
          // The permission check for managing the company comes before the transaction is opened,
          // so when it throws, nothing has been written. It is inside the try block, so a refusal
          // raised as an AppException reaches the user with its own text.
          const auto ato =
              GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("instalar o certificado digital"), database);
          database->transaction(
              [&](DatabaseTransaction& tx) { FiscalConfigService::instance().salvarCertificadoDigital(c, &tx); });
          // Set only after the transaction has returned without throwing, so a filled gravado
          // means the certificate really was stored.
          r.gravado = c;
        } catch (const AppException& e) {
          r.erroGravacao = e.mensagem();
        } catch (const std::exception& e) {
          r.erroGravacao = QString::fromUtf8(e.what());
        }
        return r;
      },
      [self](InstalacaoCertificado r, std::exception_ptr erro) {
        if (!self) return;
        self->instalandoCertificado_ = false;
        if (erro) {
          self->avisar(true, QStringLiteral("Erro ao instalar certificado: ") + describeException(erro));
          return;
        }
        // Validation has to be looked at before gravado: a certificate that failed it was not
        // stored either, and the check below would report it as a storage error with an empty
        // reason.
        if (!r.validacao.sucesso) {
          self->avisar(true,
                       QStringLiteral("Erro ao validar certificado: ") +
                           r.validacao.mensagemErro.value_or(QStringLiteral("Senha incorreta ou arquivo inválido.")));
          return;
        }
        if (!r.gravado) {
          self->avisar(true, QStringLiteral("Erro ao instalar certificado: ") + r.erroGravacao.value_or(QString()));
          return;
        }
        self->e_.certificado = r.gravado;
        self->alterado_ = true;
        self->reconstruir();
        self->avisar(false, QStringLiteral("Certificado Digital A1 instalado e validado com sucesso!"));
      });
}
