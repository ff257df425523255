/*
 * Edits one product in a page of nine sections and saves it through the product provider. The
 * draft lives in e_, while the text fields listed in campos_ hold what was typed until coletar
 * copies it back, so a method that needs the typed text collects first. construir makes the
 * lasting fields once; the refazer methods empty and refill the boxes whose content follows the
 * state. Slow lookups run in the background and come back through callbacks guarded by a QPointer
 * to the page. Saving goes from the checks in salvar to continuarSalvar, which confirms the photo,
 * stores the product, reads it back and leaves the page.
 */
#include "screens/produtos/produto_form_page.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_clickable_frame.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/product_image_widget.h"
#include "providers/categoria_provider.h"
#include "providers/fornecedor_provider.h"
#include "providers/produto_provider.h"
#include "repositories/armazem_repository.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/ibscbs_repository.h"
#include "repositories/produto_imagem_repository.h"
#include "repositories/promocao_repository.h"
#include "screens/cadastro_parte/bloco_parte.h"
#include "screens/produtos/produto_embalagem_dialog.h"
#include "screens/produtos/produto_imagem_web_dialog.h"
#include "screens/promocoes/promocoes_dependencias.h"
#include "screens/promocoes/promocoes_screen.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/lookup/app_lookup_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

const QString kTagForm = QStringLiteral("[_ProdutoFormPageState._salvar] ");

// A catalogue search of the form: the local reference table, answered on the next turn of
// the event loop as a lookup source expects.
class FonteCatalogoDoProduto : public AppLookupSource {
 public:
  using Busca = std::function<QList<CatalogoItemModel>(const QString& termo, int limite, int offset)>;
  explicit FonteCatalogoDoProduto(Busca busca) : busca_(std::move(busca)) {}
  void buscar(const QString& termo, int limite, int offset, Done done) override {
    // An empty optional stands for a search that failed and an empty list for one without hits, so
    // the receiver can tell them apart. The query itself runs right here in the calling thread;
    // just the answer is put off.
    std::optional<QList<CatalogoItemModel>> r;
    try {
      r = busca_(termo.trimmed(), limite, offset);
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[ProdutoFormPage] Erro na busca do catálogo: ") + QString::fromUtf8(e.what()));
    }
    // The timer is bound to contexto_, a member of this source. If the source is destroyed before
    // the next turn of the event loop, the pending answer is dropped with it and done is not
    // called.
    QTimer::singleShot(0, &contexto_, [done, r] {
      if (done) done(r);
    });
  }

 private:
  Busca busca_;
  QObject contexto_;
};

// One of the two weighing choices: a tile of the pick, chosen by a click, or reached by Tab and
// chosen with Space or Enter; Enter's walk passes it.
class CartaoPesagemProduto : public AppClickableFrame {
 public:
  // The look is fixed at construction from selecionado. A card does not change its own state when
  // tapped: it reports the tap, and the form builds a new pair of cards from e_.tipoPesagem.
  CartaoPesagemProduto(const QString& icone, const QString& titulo, const QString& descricao, bool selecionado,
                       std::function<void()> aoTocar)
      : AppClickableFrame({}), aoTocar_(std::move(aoTocar)) {
    setOnClick([this] { tocar(); });
    setEscolha(true);
    setObjectName(QStringLiteral("cartaoPesagem"));
    setProperty("selecionado", selecionado);
    // The focus rule is appended to both variants, so the keyboard position shows on a selected
    // card as well as on an unselected one.
    setStyleSheet((selecionado ? QStringLiteral("#cartaoPesagem{background:#EFF6FF; border:2px solid #2563EB; "
                                                "border-radius:10px;}")
                               : QStringLiteral("#cartaoPesagem{background:#FFFFFF; border:1px solid #E2E8F0; "
                                                "border-radius:10px;}")) +
                  QStringLiteral("#cartaoPesagem:focus{border:2px solid #1D4ED8;}"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 12, 14, 12);
    auto* radio = new QLabel(MaterialIcons::glyph(selecionado ? QStringLiteral("radio_button_checked")
                                                              : QStringLiteral("radio_button_unchecked")));
    radio->setFont(MaterialIcons::font(20));
    radio->setStyleSheet(selecionado ? QStringLiteral("color:#2563EB;") : QStringLiteral("color:#94A3B8;"));
    h->addWidget(radio, 0, Qt::AlignTop);
    auto* ic = new QLabel(MaterialIcons::glyph(icone));
    ic->setFont(MaterialIcons::font(24));
    ic->setStyleSheet(selecionado ? QStringLiteral("color:#2563EB;") : QStringLiteral("color:#475569;"));
    h->addWidget(ic, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    auto* t = new QLabel(titulo);
    t->setObjectName(QStringLiteral("cartaoPesagemTitulo"));
    t->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
    auto* d = new QLabel(descricao);
    d->setWordWrap(true);
    d->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
    textos->addWidget(t);
    textos->addWidget(d);
    h->addLayout(textos, 1);
  }

 private:
  void tocar() {
    if (!aoTocar_) return;
    // The handler is copied because this card may be deleted before the timer fires. No context
    // object is given to the timer either, so the tap still reaches the form in that case; the
    // handler guards itself with its own QPointer to the page.
    auto f = aoTocar_;
    // the form rebuilds this card: run after the event is done with it
    QTimer::singleShot(0, [f] { f(); });
  }

  std::function<void()> aoTocar_;
};

// Empties a box so that a refazer method can fill it again. Widgets go through deleteLater,
// because the rebuild may have been started by a signal of one of them, and are hidden at once so
// that old and new content are not seen together until the event loop deletes them. A null box is
// accepted.
void limparCaixa(QVBoxLayout* caixa) {
  if (!caixa) return;
  while (QLayoutItem* item = caixa->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) delete l;
    delete item;
  }
}

// Returns the layout and gives its host widget back through the reference. The page keeps the
// layout as the box to refill, while the host goes into a section and stays there; a rebuild
// changes what is inside the host and not the host itself.
QVBoxLayout* novaCaixa(QWidget*& host) {
  host = new QWidget;
  auto* v = new QVBoxLayout(host);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  return v;
}

// The number in each pair is the stretch factor. With 2, 3 and 2, as in the row of identifiers,
// the free width is shared in sevenths; with 0 and 1, as for the photo and its neighbour, the
// first keeps its own width and the second takes the rest.
QWidget* linhaDoProduto(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

QLabel* textoDoProduto(const QString& t, const QString& estilo = QStringLiteral("color:#475569;")) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

// nome serves both as object name and as the id selector of the style sheet, which keeps the
// border and background on the frame and off the labels inside it. It must therefore be a plain
// identifier. The body label is named nome plus Texto, and an empty titulo leaves out the heading
// label.
QFrame* avisoDoProduto(const QString& nome, const QString& icone, const QString& titulo, const QString& texto,
                       const QString& fundo, const QString& borda, const QString& cor) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(
      QStringLiteral("#%1{background:%2; border:1px solid %3; border-radius:10px;}").arg(nome, fundo, borda));
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(14, 12, 14, 12);
  auto* ic = new QLabel(MaterialIcons::glyph(icone));
  ic->setFont(MaterialIcons::font(22));
  ic->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
  h->addWidget(ic, 0, Qt::AlignTop);
  auto* v = new QVBoxLayout;
  if (!titulo.isEmpty()) {
    auto* t = new QLabel(titulo);
    t->setStyleSheet(QStringLiteral("font-weight:700; color:%1;").arg(cor));
    v->addWidget(t);
  }
  auto* m = new QLabel(texto);
  m->setObjectName(nome + QStringLiteral("Texto"));
  m->setWordWrap(true);
  m->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
  v->addWidget(m);
  h->addLayout(v, 1);
  return f;
}

QString aspasDoProduto(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

}  // namespace

// The order matters: completar runs before a dependency is read, and e_ is filled before
// construir, which takes the initial text of the fields from it. The signals are connected after
// that, so a rebuild they start finds its box in place.
ProdutoFormPage::ProdutoFormPage(Entrada entrada, ProdutosDependencias deps, QWidget* parent)
    : QWidget(parent), entrada_(std::move(entrada)), deps_(std::move(deps)) {
  deps_.completar();
  if (entrada_.produto) {
    e_ = ProdutoFormulario::estadoDoProduto(*entrada_.produto);
  } else {
    e_ = ProdutoFormulario::estadoNovo();
    if (entrada_.preenchido) ProdutoFormulario::aplicarPreenchido(e_, *entrada_.preenchido);
  }
  // Made once per page and not once per save. If a first save of a new product fails and is tried
  // again, the product keeps the same id, and so does an image record already prepared for it.
  idNovo_ = UuidUtil::v7();
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  construir();
  // A missing holder gives a null cast and is skipped. A change in either list rebuilds the row
  // that holds both drop-downs, since their options are copied from the holders at build time.
  for (QObject* holder :
       {static_cast<QObject*>(deps_.categorias.data()), static_cast<QObject*>(deps_.fornecedores.data())})
    if (auto* h = qobject_cast<AppStateHolder*>(holder))
      connect(h, &AppStateHolder::changed, this, &ProdutoFormPage::refazerClassificacao);
  if (deps_.produtos) connect(deps_.produtos, &AppStateHolder::changed, this, &ProdutoFormPage::refazerErro);
  // the option lists and read-only data arrive after the first frame
  QPointer<ProdutoFormPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregar();
  });
  // The worker gets its own copy of the database handle, so it does not have to reach into the
  // page, which may be closed while the job is running.
  auto database = deps_.database;
  runInBackground<QList<PerfilFiscalIbsCbsModel>>(
      this,
      [database] {
        // the classification card shows once the official base is in memory
        try {
          RtcClassificacaoService::instance().garantirCarregado();
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[PRODUTO-FORM] Base IBS/CBS indisponível: ") + QString::fromUtf8(e.what()));
        }
        // The profiles are read even if the base above failed to load. They feed the exception
        // drop-down, while the base is needed for the classification card.
        return IbsCbsRepository(database).listarPerfis(true);
      },
      [self](QList<PerfilFiscalIbsCbsModel> perfis, std::exception_ptr erro) {
        if (!self) return;
        if (erro) Log::warn(QStringLiteral("[PRODUTO-FORM] Perfis IBS/CBS indisponíveis: ") + describeException(erro));
        self->perfisIbsCbs_ = perfis;
        // Set before the rebuild, because cartaoClassificacaoRtc returns no card while this flag
        // is false.
        self->baseRtcCarregada_ = RtcClassificacaoService::instance().carregado();
        self->refazerReforma();
      });
}

// continuarSalvar empties fotoPreparada_ before it confirms a picture, so what is still set here
// was not handed over to a save.
ProdutoFormPage::~ProdutoFormPage() {
  // a photo chosen and never saved leaves no temporary files behind
  if (fotoPreparada_ && deps_.imagens) deps_.imagens->cancelTemp(fotoPreparada_);
}

// Not const, because reading the state first pulls the typed text into e_.
const ProdutoFormEstado& ProdutoFormPage::estado() {
  coletar();
  return e_;
}

// Copies the text of the listed fields into e_. A key that is not in campos_ leaves its value
// untouched, which is how the scale code survives while its field is not on screen. Drop-downs,
// switches, the date and the catalogue lookups are absent from the list, since their callbacks
// write the state themselves.
void ProdutoFormPage::coletar() {
  auto ler = [this](const char* k, QString& destino) {
    if (AppTextField* f = campos_.value(QLatin1String(k))) destino = f->text();
  };
  ler("codigoInterno", e_.codigoInterno);
  ler("codigoBarras", e_.codigoBarras);
  ler("codigoBarrasInterno", e_.codigoBarrasInterno);
  ler("codigoBalanca", e_.codigoBalanca);
  ler("descricao", e_.descricao);
  ler("precoCusto", e_.precoCusto);
  ler("precoVenda", e_.precoVenda);
  ler("precoAtacado", e_.precoAtacado);
  ler("quantidadeAtacado", e_.quantidadeAtacado);
  ler("estoqueMinimo", e_.estoqueMinimo);
  ler("lote", e_.lote);
  ler("marca", e_.marca);
  ler("aliquotaIcms", e_.aliquotaIcms);
  ler("aliquotaPis", e_.aliquotaPis);
  ler("aliquotaCofins", e_.aliquotaCofins);
  ler("gtinTributavel", e_.gtinTributavel);
}

// The common way out, used by the back and cancel buttons and after a successful save, deletion or
// deactivation. The host may destroy the page during this call, so the callers take what they
// still need, such as the window, beforehand.
void ProdutoFormPage::cancelar() {
  if (entrada_.onCancelar) entrada_.onCancelar();
}

// Runs once, a turn of the event loop after construction. The reads are grouped in separate try
// blocks, so a failing group leaves its own part unfilled and the others go on. The three sections
// that show this data are rebuilt at the end: promotion, stock and tax.
void ProdutoFormPage::carregar() {
  if (carregado_) return;
  const auto db = deps_.database;
  const QString filial = deps_.filialAtual();
  try {
    if (const auto emp = EmpresaRepository(db).getEmpresaPrincipal()) {
      // Codes 1 and 2 select SIMPLES and 3 selects NORMAL. Another code leaves regime_ empty, and
      // refazerFiscal then shows its notice, uses neutral labels and searches the ICMS table
      // without a regime.
      if (emp->crt == QLatin1String("1") || emp->crt == QLatin1String("2"))
        regime_ = QStringLiteral("SIMPLES");
      else if (emp->crt == QLatin1String("3"))
        regime_ = QStringLiteral("NORMAL");
    }
  } catch (const std::exception&) {
    // no company: the fiscal section keeps its notice
  }
  try {
    ArmazemRepository armazens(db, *deps_.outbox);
    QList<ArmazemModel> lista = armazens.listarPorFilial(filial, true);
    QList<QVariantMap> saldos;
    // how the balance splits among the warehouses is a right of its own
    if (entrada_.produto && GuardaDeAcesso::podeVer(QStringLiteral("WAREHOUSE_STOCK_VIEW"), db))
      saldos = armazens.obterSaldosPorProduto(entrada_.produto->id, filial);
    // The first warehouse flagged as default is chosen, else the first in the list. With A, B
    // flagged and C flagged, the choice is B; with no flag it is A. It stays empty only for an
    // empty list.
    std::optional<QString> escolhido;
    for (const ArmazemModel& a : lista)
      if (a.isPadrao && !escolhido) escolhido = a.id;
    if (!escolhido && !lista.isEmpty()) escolhido = lista.first().id;
    // The members are assigned after the reads have succeeded. An exception halfway leaves the
    // three as they were, and not a new warehouse list beside balances that were never read.
    armazens_ = lista;
    armazemId_ = escolhido;
    saldos_ = saldos;
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[_ProdutoFormPageState._carregarArmazens] Erro: ") + QString::fromUtf8(e.what()));
  }
  CatalogoFiscalRepository catalogo(db);
  if (!entrada_.produto) {
    try {
      if (deps_.produtos) {
        // The code goes into the state and into the field. With the state alone, the next coletar
        // would copy the old text of the field back over it.
        e_.codigoInterno = deps_.produtos->gerarProximoCodigoInterno();
        e_.codigoProposto = e_.codigoInterno;
        if (AppTextField* f = campo(QStringLiteral("codigoInterno"))) f->setText(e_.codigoInterno);
      }
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[_ProdutoFormPageState._gerarCodigoSequencial] Erro: ") + QString::fromUtf8(e.what()));
    }
    try {
      e_.unidadeItem = catalogo.getUnidadeMedidaPorSigla(QStringLiteral("UN"));
    } catch (const std::exception&) {
      // no unit catalogue: the unit is stored by its abbreviation alone
    }
  } else {
    try {
      promocao_ = PromocaoRepository(db, *deps_.outbox).buscarPromocaoAtivaParaProduto(entrada_.produto->id);
    } catch (const std::exception&) {
      promocao_.reset();
    }
  }
  // When editing, the stored product is the source; otherwise it is the prefilled one, if there is
  // one. A blank new product has no codes to resolve.
  const std::optional<ProdutoModel> registro = entrada_.produto ? entrada_.produto : entrada_.preenchido;
  if (registro) {
    // each by its id, else by its code; the first failure ends the resolution
    try {
      // The code is tried only if the record has no id; an id that matches no entry does not fall
      // back to the code. With neither of them destino stays as it was.
      auto resolver = [&](std::optional<qint64> id, const QString& codigo, CatalogoFiscal tabela,
                          std::optional<CatalogoItemModel>& destino) {
        if (id)
          destino = catalogo.obterPorId(static_cast<int>(*id), tabela);
        else if (!codigo.trimmed().isEmpty())
          destino = catalogo.obterPorCodigo(codigo, tabela);
      };
      const ProdutoModel& p = *registro;
      resolver(p.ncmId, p.ncm.value_or(QString()), CatalogoFiscal::ncm, e_.ncmItem);
      resolver(p.cestId, p.cest.value_or(QString()), CatalogoFiscal::cest, e_.cestItem);
      resolver(p.origemMercadoriaId, p.origem, CatalogoFiscal::origemMercadoria, e_.origemItem);
      resolver(p.cfopId, p.cfopPadrao, CatalogoFiscal::cfop, e_.cfopItem);
      resolver(p.tributacaoIcmsId, p.csosnCst, CatalogoFiscal::tributacaoIcms, e_.icmsItem);
      resolver(p.cstPisId, p.cstPis, CatalogoFiscal::pisCofins, e_.pisItem);
      resolver(p.cstCofinsId, p.cstCofins, CatalogoFiscal::pisCofins, e_.cofinsItem);
      // The unit follows the same rule, id first. Its abbreviation is trimmed and put in upper
      // case for the search, so a record with kg is looked up as KG.
      if (p.unidadeId)
        e_.unidadeItem = catalogo.getUnidadeMedidaPorId(static_cast<int>(*p.unidadeId));
      else if (!p.unidade.trimmed().isEmpty())
        e_.unidadeItem = catalogo.getUnidadeMedidaPorSigla(p.unidade.trimmed().toUpper());
    } catch (const std::exception&) {
      // the entries resolved so far stay
    }
  }
  // Set before the rebuilds below; a second call to carregar returns at its first line.
  carregado_ = true;
  refazerPromocao();
  refazerEstoque();
  refazerFiscal();
}

// Builds the page once from the state the constructor prepared. Fields made here stay for the life
// of the page and sit beside the refillable boxes, not inside them, so a rebuild does not disturb
// text being typed. The scale code field is the exception: refazerPesagem makes it and takes it
// away.
void ProdutoFormPage::construir() {
  const bool novo = !editando();
  QPointer<ProdutoFormPage> self(this);
  // This helper and the two after it use one key as object name and as entry in campos_. A further
  // text field needs both: a key here and a line in coletar, or its text does not reach e_.
  auto texto = [this](const char* chave, AppTextField::Options o) {
    auto* f = new AppTextField(std::move(o));
    f->setObjectName(QLatin1String(chave));
    campos_.insert(QLatin1String(chave), f);
    return f;
  };
  auto moeda = [this](const char* chave, AppTextField::Options o) {
    auto* f = new AppCurrencyField(std::move(o));
    f->setObjectName(QLatin1String(chave));
    campos_.insert(QLatin1String(chave), f);
    return f;
  };
  auto qtd = [this](const char* chave, AppTextField::Options o, const QString& unidade = {}) {
    auto* f = new AppQuantityField(std::move(o), unidade, unidade.isEmpty());
    f->setObjectName(QLatin1String(chave));
    campos_.insert(QLatin1String(chave), f);
    return f;
  };

  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Novo Produto") : QStringLiteral("Editar Produto");
  h.subtitle = !entrada_.breadcrumb.isEmpty() ? entrada_.breadcrumb
                                              : QStringLiteral("Cadastros > Produtos > ") +
                                                    (novo ? QStringLiteral("Incluir") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self) self->cancelar();
  };

  QList<QWidget*> secoes;

  // 1. DADOS PRINCIPAIS
  QWidget* fotoHost = nullptr;
  // novaCaixa fills the host pointer, which is needed just long enough to place the host in its
  // section. The page itself remembers the layout.
  fotoBox_ = novaCaixa(fotoHost);
  fotoHost->setFixedWidth(180);

  AppTextField::Options ci;
  ci.label = QStringLiteral("Código interno");
  ci.isRequired = true;
  // The internal code is assigned and not typed. For a new product carregar writes it into this
  // field later, after the first frame.
  ci.readOnly = true;
  ci.suffixIcon = QStringLiteral("lock");
  ci.initialValue = e_.codigoInterno;
  AppTextField::Options cb;
  cb.label = QStringLiteral("Código de barras (EAN)");
  cb.hint = QStringLiteral("Ex: 7898286200039");
  cb.autofocus = true;
  cb.initialValue = e_.codigoBarras;
  cb.note = ProdutoFormulario::avisoDigitoGtin(e_.codigoBarras);
  auto* campoBarras = texto("codigoBarras", cb);
  // a wrong check digit is told as it is typed; the save still goes through
  QObject::connect(campoBarras, &AppTextField::edited, campoBarras,
                   [campoBarras](const QString& t) { campoBarras->setNote(ProdutoFormulario::avisoDigitoGtin(t)); });
  // The button and the spinner share the suffix of the barcode field. refazerConsulta shows one or
  // the other according to consultando_.
  auto* sufixo = new QWidget;
  auto* sh = new QHBoxLayout(sufixo);
  sh->setContentsMargins(0, 0, 0, 0);
  consultaBotao_ = AppButton::ghost(QStringLiteral("travel_explore"), {}, [self] {
    if (self) self->buscarDadosPublicos();
  });
  consultaBotao_->setObjectName(QStringLiteral("botaoConsultaPublica"));
  consultaBotao_->setToolTip(QStringLiteral("Buscar informações do produto na Web (EAN / Cosmos)"));
  consultaSpinner_ = new AppSpinner(16);
  consultaSpinner_->hide();
  sh->addWidget(consultaBotao_);
  sh->addWidget(consultaSpinner_);
  campoBarras->setSuffixWidget(sufixo);
  AppTextField::Options cbi;
  cbi.label = QStringLiteral("Cód. Barras Interno");
  cbi.hint = QStringLiteral("Opcional");
  cbi.initialValue = e_.codigoBarrasInterno;
  AppTextField::Options de;
  de.label = QStringLiteral("Descrição do Produto");
  de.hint = QStringLiteral("Nome completo / descrição comercial");
  de.isRequired = true;
  de.initialValue = e_.descricao;
  QWidget* classificacaoHost = nullptr;
  classificacaoBox_ = novaCaixa(classificacaoHost);
  auto* campos1 = new QWidget;
  auto* c1 = new QVBoxLayout(campos1);
  c1->setContentsMargins(0, 0, 0, 0);
  c1->setSpacing(14);
  c1->addWidget(
      linhaDoProduto({{texto("codigoInterno", ci), 2}, {campoBarras, 3}, {texto("codigoBarrasInterno", cbi), 2}}));
  c1->addWidget(texto("descricao", de));
  c1->addWidget(classificacaoHost);
  secoes << new AppFormSection(QStringLiteral("DADOS PRINCIPAIS"), linhaDoProduto({{fotoHost, 0}, {campos1, 1}}),
                               QStringLiteral("Foto, identificadores, descrição, categoria e unidade"));

  // 2. PREÇOS
  AppTextField::Options pc;
  pc.label = QStringLiteral("Preço de Custo");
  pc.hint = QStringLiteral("0,00");
  pc.initialValue = e_.precoCusto;
  AppTextField::Options pv;
  pv.label = QStringLiteral("Preço de Venda (Varejo)");
  pv.hint = QStringLiteral("0,00");
  pv.isRequired = true;
  pv.initialValue = e_.precoVenda;
  // The packaging table shows the unit price times the factor, so a change of price has to reach
  // e_ at once and redraw the table. The price field is not part of the box being rebuilt, so
  // typing in it can go on.
  pv.onChanged = [self](const QString& t) {
    if (!self) return;
    self->e_.precoVenda = t;
    self->refazerGrade();
  };
  AppTextField::Options pa;
  pa.label = QStringLiteral("Preço de Atacado");
  pa.hint = QStringLiteral("Opcional (Ex: 24,90)");
  pa.initialValue = e_.precoAtacado;
  AppTextField::Options qa;
  qa.label = QStringLiteral("Quantidade Mínima para Atacado");
  qa.hint = QStringLiteral("Ex: 6 ou 12");
  qa.initialValue = e_.quantidadeAtacado;
  auto* precos = new QWidget;
  auto* pl = new QVBoxLayout(precos);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(14);
  pl->addWidget(linhaDoProduto({{moeda("precoCusto", pc), 1}, {moeda("precoVenda", pv), 1}}));
  pl->addWidget(linhaDoProduto({{moeda("precoAtacado", pa), 1}, {qtd("quantidadeAtacado", qa), 1}}));
  secoes << new AppFormSection(QStringLiteral("PREÇOS"), precos,
                               QStringLiteral("Custos, margens de venda no varejo e regras de atacado"));

  // 3. PROMOÇÃO & CAMPANHAS
  QWidget* promoHost = nullptr;
  promocaoBox_ = novaCaixa(promoHost);
  secoes << new AppFormSection(QStringLiteral("PROMOÇÃO & CAMPANHAS"), promoHost,
                               QStringLiteral("Vigência, preço promocional e integração com o Módulo Central de "
                                              "Promoções"));

  // 4. ESTOQUE, ARMAZÉM E VALIDADE
  QWidget* estoqueHost = nullptr;
  estoqueBox_ = novaCaixa(estoqueHost);
  AppTextField::Options em;
  em.label = QStringLiteral("Estoque Mínimo");
  em.initialValue = e_.estoqueMinimo;
  AppTextField::Options lo;
  lo.label = QStringLiteral("Lote do Produto");
  lo.hint = QStringLiteral("Ex: LOTE-2026-08");
  lo.initialValue = e_.lote;
  // The date is not in campos_; its callback writes e_ directly, and an empty optional stands for
  // no expiry. salvar asks CustomDateField separately whether the typed text must stop the save.
  auto* validade = new CustomDateField(
      e_.dataValidade,
      [self](std::optional<QDateTime> d) {
        if (self) self->e_.dataValidade = d;
      },
      QStringLiteral("Não perecível / Sem validade"));
  validade->setObjectName(QStringLiteral("dataValidade"));
  auto* validadeCol = new QWidget;
  auto* vc = new QVBoxLayout(validadeCol);
  vc->setContentsMargins(0, 0, 0, 0);
  vc->addWidget(new FieldLabel(QStringLiteral("Data de Validade")));
  vc->addWidget(validade);
  auto* estoque = new QWidget;
  auto* el = new QVBoxLayout(estoque);
  el->setContentsMargins(0, 0, 0, 0);
  el->setSpacing(14);
  el->addWidget(avisoDoProduto(
      QStringLiteral("avisoEstoqueEstrito"), QStringLiteral("lock_clock"),
      QStringLiteral("Controle Estrito de Estoque"),
      QStringLiteral("A quantidade de estoque não pode ser editada diretamente no cadastro. O saldo é movimentado e "
                     "auditado exclusivamente através de Entradas de Mercadorias (compras/notas), Saídas ou Ajustes de "
                     "Estoque."),
      QStringLiteral("#F8FAFC"), QStringLiteral("#CBD5E1"), QStringLiteral("#334155")));
  el->addWidget(estoqueHost);
  // The empty widget takes the second half of the row, so the single field keeps the width of one
  // column and lines up with the rows below.
  el->addWidget(linhaDoProduto({{qtd("estoqueMinimo", em), 1}, {new QWidget, 1}}));
  el->addWidget(linhaDoProduto({{validadeCol, 1}, {texto("lote", lo), 1}}));
  secoes << new AppFormSection(QStringLiteral("ESTOQUE, ARMAZÉM E VALIDADE"), estoque,
                               QStringLiteral("Saldo atualizado exclusivamente por entradas e saídas, armazém e "
                                              "reposição"));

  // 5. GRADE DE EMBALAGENS
  auto* grade = new QWidget;
  auto* gl = new QVBoxLayout(grade);
  gl->setContentsMargins(0, 0, 0, 0);
  auto* switchGrade = new AppSwitch(
      e_.temGrade,
      [self](bool v) {
        if (self) self->setTemGrade(v);
      },
      QStringLiteral("Habilitar múltiplos códigos de barras e embalagens"),
      QStringLiteral("Ativo para bipar caixas, fardos e packs no PDV"),
      QStringLiteral("Inativo — venda apenas por unidade padrão"));
  switchGrade->setObjectName(QStringLiteral("switchGrade"));
  gl->addWidget(switchGrade);
  QWidget* gradeHost = nullptr;
  gradeBox_ = novaCaixa(gradeHost);
  gl->addWidget(gradeHost);
  secoes << new AppFormSection(QStringLiteral("GRADE DE EMBALAGENS"), grade,
                               QStringLiteral("Múltiplos códigos de barras, caixas, fardos e packs"));

  // 6. INFORMAÇÕES ADICIONAIS
  AppTextField::Options ma;
  ma.label = QStringLiteral("Marca");
  ma.hint = QStringLiteral("Opcional (Ex: Nestlé, Coca-Cola...)");
  ma.initialValue = e_.marca;
  // The callback needs the switch it belongs to, which does not exist yet while its arguments are
  // written. The shared pointer is captured empty and filled right after construction. As a
  // QPointer it reads null once the switch is destroyed.
  auto chaveAtivo = std::make_shared<QPointer<AppSwitch>>();
  auto* switchAtivo = new AppSwitch(
      e_.ativo,
      [self, chaveAtivo](bool v) {
        if (!self) return;
        self->e_.ativo = v;
        if (*chaveAtivo) (*chaveAtivo)->setValue(v);
      },
      QStringLiteral("Produto Ativo no Sistema"), QStringLiteral("Disponível para venda no PDV"),
      QStringLiteral("Inativo e oculto no PDV"));
  *chaveAtivo = switchAtivo;
  switchAtivo->setObjectName(QStringLiteral("switchAtivo"));
  erro_ = new QLabel;
  erro_->setObjectName(QStringLiteral("erroProvider"));
  erro_->setWordWrap(true);
  erro_->setStyleSheet(QStringLiteral("color:#DC2626; font-weight:600;"));
  auto* adicionais = new QWidget;
  auto* al = new QVBoxLayout(adicionais);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(linhaDoProduto({{texto("marca", ma), 1}, {switchAtivo, 1}}));
  al->addWidget(erro_);
  secoes << new AppFormSection(QStringLiteral("INFORMAÇÕES ADICIONAIS"), adicionais,
                               QStringLiteral("Marca comercial e status de disponibilidade"));

  // 7. TRIBUTAÇÃO E DADOS FISCAIS (SEFAZ)
  QWidget* fiscalHost = nullptr;
  // The catalogue lookups go into the host that is rebuilt after each choice. The rate fields and
  // the taxable GTIN are placed outside it, so picking an NCM does not throw away a rate being
  // typed.
  fiscalBox_ = novaCaixa(fiscalHost);
  auto* fiscal = new QWidget;
  auto* fl = new QVBoxLayout(fiscal);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(14);
  fl->addWidget(fiscalHost);
  auto aliq = [](const QString& rotulo, const QString& valor) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = QStringLiteral("0,00");
    o.initialValue = valor;
    return o;
  };
  AppTextField::Options gt;
  gt.label = QStringLiteral("GTIN Tributável");
  gt.hint = QStringLiteral("Opcional (se diferente do EAN)");
  gt.initialValue = e_.gtinTributavel;
  fl->addWidget(
      linhaDoProduto({{texto("aliquotaIcms", aliq(QStringLiteral("Alíquota ICMS (%)"), e_.aliquotaIcms)), 1},
                      {texto("aliquotaPis", aliq(QStringLiteral("Alíquota PIS (%)"), e_.aliquotaPis)), 1},
                      {texto("aliquotaCofins", aliq(QStringLiteral("Alíquota COFINS (%)"), e_.aliquotaCofins)), 1},
                      {texto("gtinTributavel", gt), 1}}));
  secoes << new AppFormSection(QStringLiteral("TRIBUTAÇÃO E DADOS FISCAIS (SEFAZ)"), fiscal,
                               QStringLiteral("NCM, CEST, Origem, CFOP padrão de saída e regras para emissão de NF-e e "
                                              "NFC-e"));

  // 8. PESAGEM NO PDV
  QWidget* pesagemHost = nullptr;
  pesagemBox_ = novaCaixa(pesagemHost);
  secoes << new AppFormSection(QStringLiteral("PESAGEM NO PDV"), pesagemHost,
                               QStringLiteral("Defina se este produto será pesado no caixa ou identificado por uma "
                                              "etiqueta de balança."));

  // 9. REFORMA TRIBUTÁRIA (IBS / CBS)
  QWidget* reformaHost = nullptr;
  reformaBox_ = novaCaixa(reformaHost);
  secoes << new AppFormSection(QStringLiteral("REFORMA TRIBUTÁRIA (IBS / CBS)"), reformaHost,
                               QStringLiteral("Resolução automática por herança fiscal (EC 132/2023 - RTC 2026)"));

  AppFormFooter::Options f;
  f.onCancel = [self] {
    if (self) self->cancelar();
  };
  f.saveLabel = novo ? QStringLiteral("Cadastrar Produto") : QStringLiteral("Salvar Alterações");
  f.onSave = [self] {
    if (self) self->salvar();
  };
  // Deletion is offered for a stored product only. For a new one onDelete stays empty, and
  // iniciarExclusao checks for the product once more.
  if (!novo) {
    f.onDelete = [self] {
      if (self) self->iniciarExclusao();
    };
    f.deleteLabel = QStringLiteral("Excluir Produto");
  }
  rodape_ = new AppFormFooter(f);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::standard;
  layout()->addWidget(new AppFormPage(p, this));

  // First filling of the boxes. carregar has not run yet, so warehouses, promotion and tax regime
  // appear in their empty form here and are drawn again when it finishes.
  refazerFoto();
  refazerClassificacao();
  refazerPromocao();
  refazerEstoque();
  refazerGrade();
  refazerErro();
  refazerFiscal();
  refazerPesagem();
  refazerReforma();
}

// Draws the photo column from e_.fotoPath, which may name a temporary file staged by adotarFoto or
// the stored picture. Without a path a placeholder of the same 168 by 168 size is shown, so the
// column does not jump, and the button for removing the photo is left out.
void ProdutoFormPage::refazerFoto() {
  limparCaixa(fotoBox_);
  QPointer<ProdutoFormPage> self(this);
  const QString caminho = e_.fotoPath.value_or(QString());
  if (!caminho.isEmpty()) {
    ProductImageWidget::Options o;
    o.imageRef = caminho;
    o.width = 168;
    o.height = 168;
    o.fit = ProductImageWidget::Fit::contain;
    o.borderRadius = 10;
    o.preferThumbnail = false;
    auto* img = new ProductImageWidget(o);
    img->setObjectName(QStringLiteral("fotoProduto"));
    fotoBox_->addWidget(img, 0, Qt::AlignHCenter);
  } else {
    auto* vazio = new QFrame;
    vazio->setObjectName(QStringLiteral("fotoVazia"));
    vazio->setFixedSize(168, 168);
    vazio->setStyleSheet(
        QStringLiteral("#fotoVazia{background:#F8FAFC; border:1px dashed #CBD5E1; border-radius:10px;}"));
    auto* v = new QVBoxLayout(vazio);
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("add_photo_alternate")));
    ic->setFont(MaterialIcons::font(36));
    ic->setAlignment(Qt::AlignCenter);
    ic->setStyleSheet(QStringLiteral("color:#94A3B8; border:none;"));
    auto* t1 = new QLabel(QStringLiteral("Foto do produto"));
    t1->setAlignment(Qt::AlignCenter);
    t1->setStyleSheet(QStringLiteral("color:#475569; font-weight:600; border:none;"));
    auto* t2 = new QLabel(QStringLiteral("PNG, JPG ou WEBP"));
    t2->setAlignment(Qt::AlignCenter);
    t2->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:11px; border:none;"));
    v->addStretch(1);
    v->addWidget(ic);
    v->addWidget(t1);
    v->addWidget(t2);
    v->addStretch(1);
    fotoBox_->addWidget(vazio, 0, Qt::AlignHCenter);
  }
  auto* alterar = AppButton::secondary(QStringLiteral("Alterar foto"), [self] {
    if (self) self->selecionarFoto();
  });
  alterar->setObjectName(QStringLiteral("botaoAlterarFoto"));
  fotoBox_->addWidget(alterar);
  auto* web = AppButton::secondary(QStringLiteral("Buscar na Web"), [self] {
    if (self) self->buscarFotoWeb();
  });
  web->setObjectName(QStringLiteral("botaoFotoWeb"));
  fotoBox_->addWidget(web);
  if (!caminho.isEmpty()) {
    auto* remover = AppButton::danger(QStringLiteral("Remover foto"), [self] {
      if (self) self->removerFoto();
    });
    remover->setObjectName(QStringLiteral("botaoRemoverFoto"));
    fotoBox_->addWidget(remover);
  }
}

// Rebuilds the row with category, supplier and unit. It is also called by the changed signals of
// the two holders, so the values shown are taken from e_ again and a choice already made survives
// a reload of the lists.
void ProdutoFormPage::refazerClassificacao() {
  if (!classificacaoBox_) return;
  limparCaixa(classificacaoBox_);
  QPointer<ProdutoFormPage> self(this);

  AppDropdown::Options cat;
  cat.label = QStringLiteral("Categoria");
  cat.isRequired = true;
  // With no category the drop-down is left without a value, and since it is marked required,
  // validarCampos then refuses the save.
  if (e_.categoriaId) cat.value = *e_.categoriaId;
  if (deps_.categorias)
    for (const CategoriaModel& c : deps_.categorias->categoriasAtivas()) cat.items.append({c.id, c.nome, c.icone});
  cat.onChanged = [self](const QVariant& v) {
    if (!self) return;
    self->e_.categoriaId = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    // The category is part of the key that decides the IBS/CBS resolution, so the tax panel has to
    // look at it again.
    self->refazerReforma();
  };
  auto* categoria = new AppDropdown(cat);
  categoria->setObjectName(QStringLiteral("categoria"));

  AppDropdown::Options forn;
  forn.label = QStringLiteral("Fornecedor (Opcional)");
  forn.value = e_.fornecedorId ? QVariant(*e_.fornecedorId) : QVariant(QStringLiteral(""));
  forn.items.append({QStringLiteral(""), QStringLiteral("Nenhum fornecedor vinculado"), {}});
  if (deps_.fornecedores)
    for (const FornecedorModel& fo : deps_.fornecedores->fornecedores()) {
      // The label falls back from the legal name to the trade name and then to the id, so a
      // supplier with blank names can still be recognised and picked.
      QString rotulo = fo.razaoSocial.trimmed();
      if (rotulo.isEmpty()) rotulo = fo.nomeFantasia.value_or(QString()).trimmed();
      if (rotulo.isEmpty()) rotulo = QStringLiteral("Fornecedor #") + fo.id;
      forn.items.append({fo.id, rotulo, {}});
    }
  forn.onChanged = [self](const QVariant& v) {
    if (!self) return;
    const QString id = v.toString();
    self->e_.fornecedorId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
  };
  auto* fornecedor = new AppDropdown(forn);
  fornecedor->setObjectName(QStringLiteral("fornecedor"));

  AppDropdown::Options un;
  un.label = QStringLiteral("Unidade");
  un.isRequired = true;
  un.value = e_.unidade;
  for (const QString& o : ProdutoFormulario::opcoesUnidade()) un.items.append({o, o, {}});
  // A unit outside the standard options is added as an extra entry. Without it the drop-down would
  // have no item for the value the product already has.
  if (!ProdutoFormulario::opcoesUnidade().contains(e_.unidade)) un.items.append({e_.unidade, e_.unidade, {}});
  un.onChanged = [self](const QVariant& v) {
    if (!self || !v.isValid()) return;
    const QString t = v.toString();
    // applied after the drop-down has finished reporting: the row is rebuilt
    QTimer::singleShot(0, self, [self, t] {
      if (self) self->atualizarUnidade(t);
    });
  };
  auto* unidade = new AppDropdown(un);
  unidade->setObjectName(QStringLiteral("unidade"));
  classificacaoBox_->addWidget(linhaDoProduto({{categoria, 2}, {fornecedor, 2}, {unidade, 2}}));
}

// Sets the unit and looks for its catalogue entry by abbreviation. If the search fails,
// unidadeItem becomes empty and does not keep the entry of the previous unit. The three sections
// that depend on the unit are rebuilt: its own drop-down, the stock amounts and the weighing
// notice.
void ProdutoFormPage::atualizarUnidade(const QString& texto) {
  coletar();
  std::optional<CatalogoItemModel> item;
  try {
    item = CatalogoFiscalRepository(deps_.database).getUnidadeMedidaPorSigla(ProdutoFormulario::siglaDaUnidade(texto));
  } catch (const std::exception&) {
    // not reported: the unit is kept without a catalogue entry
  }
  e_.unidade = texto;
  e_.unidadeItem = item;
  refazerClassificacao();
  refazerEstoque();
  refazerPesagem();
}

void ProdutoFormPage::refazerPromocao() {
  if (!promocaoBox_) return;
  limparCaixa(promocaoBox_);
  QPointer<ProdutoFormPage> self(this);
  // The host supplies the way to open and close another screen. Without abrirTela this does
  // nothing, and the buttons that use it are disabled as well. fecharTela is copied into the new
  // screen, whose way back then does not depend on this page still being there.
  auto abrirPromocoes = [self](std::optional<QString> produtoId) {
    if (!self || !self->entrada_.abrirTela) return;
    PromocoesDependencias d;
    auto fechar = self->entrada_.fecharTela;
    d.onVoltar = [fechar] {
      if (fechar) fechar();
    };
    self->entrada_.abrirTela(new PromocoesScreen(produtoId, d));
  };
  if (!promocao_) {
    promocaoBox_->addWidget(textoDoProduto(QStringLiteral("Este produto não possui promoção ativa no momento."),
                                           QStringLiteral("color:#0F172A; font-weight:600;")));
    promocaoBox_->addWidget(
        textoDoProduto(QStringLiteral("As promoções são centralizadas para permitir campanhas com múltiplos produtos, "
                                      "horários e regras precisas.")));
    // A stored product is passed on by its id. A new one has no row a promotion could refer to, so
    // no id is given, although idNovo_ is already known.
    const std::optional<QString> id = entrada_.produto ? std::optional<QString>(entrada_.produto->id) : std::nullopt;
    auto* criar = AppButton::secondary(QStringLiteral("Criar Promoção"), [abrirPromocoes, id] { abrirPromocoes(id); });
    criar->setObjectName(QStringLiteral("botaoCriarPromocao"));
    criar->setEnabled(static_cast<bool>(entrada_.abrirTela));
    promocaoBox_->addWidget(criar, 0, Qt::AlignLeft);
    return;
  }
  auto* nome = new QLabel(promocao_->nome + QStringLiteral("   ·  PROMOÇÃO VIGENTE"));
  nome->setObjectName(QStringLiteral("promocaoVigente"));
  nome->setStyleSheet(QStringLiteral("color:#C2410C; font-weight:700;"));
  promocaoBox_->addWidget(nome);
  promocaoBox_->addWidget(
      textoDoProduto(QStringLiteral("Vigência: ") + DateFormatter::formatDateTime(promocao_->dataInicio.toLocalTime()) +
                     QStringLiteral(" até ") + DateFormatter::formatDateTime(promocao_->dataFim.toLocalTime())));
  auto* ver = AppButton::secondary(QStringLiteral("Ver Promoção"), [abrirPromocoes] { abrirPromocoes(std::nullopt); });
  ver->setEnabled(static_cast<bool>(entrada_.abrirTela));
  promocaoBox_->addWidget(ver, 0, Qt::AlignLeft);
}

// Rebuilds the warehouse choice, the read-only balance and the split among warehouses. The minimum
// stock, the lot and the expiry date sit outside this box and are not touched.
void ProdutoFormPage::refazerEstoque() {
  if (!estoqueBox_) return;
  limparCaixa(estoqueBox_);
  QPointer<ProdutoFormPage> self(this);
  const QString sigla = ProdutoFormulario::siglaDaUnidade(e_.unidade);
  AppTextField::Options ea;
  ea.label = QStringLiteral("Estoque Atual (Saldo)");
  ea.note = QStringLiteral("Gerenciado por entradas/saídas");
  // The balance is for reading. Besides being disabled, the field is not entered in campos_, so
  // its text does not find its way back into e_.
  ea.enabled = false;
  ea.readOnly = true;
  ea.initialValue = e_.estoqueAtual;
  auto* atual = new AppQuantityField(ea, sigla);
  atual->setObjectName(QStringLiteral("estoqueAtual"));
  atual->setNote(QStringLiteral("Gerenciado por entradas/saídas"));
  if (!armazens_.isEmpty()) {
    AppDropdown::Options a;
    a.label = QStringLiteral("Armazém Padrão / Referência *");
    for (const ArmazemModel& arm : armazens_)
      a.items.append(
          {arm.id,
           arm.codigo + QStringLiteral(" — ") + arm.nome + (arm.isPadrao ? QStringLiteral("  · PADRÃO") : QString()),
           {}});
    // If armazemId_ is empty or names a warehouse that is not in the list, the first one is shown.
    // This method does not write armazemId_ for that; it changes when the user picks an entry.
    bool presente = false;
    for (const ArmazemModel& arm : armazens_) presente = presente || (armazemId_ && arm.id == *armazemId_);
    a.value = presente ? *armazemId_ : armazens_.first().id;
    a.onChanged = [self](const QVariant& v) {
      if (self && v.isValid()) self->armazemId_ = v.toString();
    };
    auto* drop = new AppDropdown(a);
    drop->setObjectName(QStringLiteral("armazem"));
    estoqueBox_->addWidget(linhaDoProduto({{drop, 1}, {atual, 1}}));
  } else {
    estoqueBox_->addWidget(linhaDoProduto({{atual, 1}, {new QWidget, 1}}));
  }
  // saldos_ is empty for a new product, for a user without the right to see the split and after a
  // failed read. In those cases the frame is left out altogether.
  if (!saldos_.isEmpty()) {
    auto* caixa = new QFrame;
    caixa->setObjectName(QStringLiteral("distribuicaoEstoque"));
    caixa->setStyleSheet(
        QStringLiteral("#distribuicaoEstoque{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
    auto* v = new QVBoxLayout(caixa);
    auto* t = new QLabel(QStringLiteral("Distribuição do Estoque nos Armazéns:"));
    t->setStyleSheet(QStringLiteral("font-weight:700; color:#334155;"));
    v->addWidget(t);
    for (const QVariantMap& s : saldos_) {
      const bool padrao = s.value(QStringLiteral("armazem_is_padrao")).toInt() == 1;
      QString nome = s.value(QStringLiteral("armazem_nome")).toString();
      if (nome.isEmpty()) nome = QStringLiteral("Armazém");
      auto* linha = new QHBoxLayout;
      auto* esq = new QLabel(s.value(QStringLiteral("armazem_codigo")).toString() + QStringLiteral(" — ") + nome +
                             (padrao ? QStringLiteral(" (Armazém Padrão)") : QString()));
      esq->setStyleSheet(padrao ? QStringLiteral("font-weight:600; color:#0F172A;") : QStringLiteral("color:#334155;"));
      auto* dir = new QLabel(MaskUtils::formatarQuantidade(s.value(QStringLiteral("quantidade")).toDouble(), 3, true) +
                             QLatin1Char(' ') + e_.unidade);
      dir->setStyleSheet(QStringLiteral("font-weight:600; color:#0F172A;"));
      linha->addWidget(esq, 1);
      linha->addWidget(dir);
      v->addLayout(linha);
    }
    estoqueBox_->addWidget(caixa);
  }
}

// Serves the switch and direct callers alike: the switch is set again by its object name so that
// it agrees with e_ when the call came from elsewhere. Switching off hides the table but leaves
// e_.embalagens as it is, so switching on again brings the rows back.
void ProdutoFormPage::setTemGrade(bool ligado) {
  e_.temGrade = ligado;
  if (auto* sw = findChild<AppSwitch*>(QStringLiteral("switchGrade"))) sw->setValue(ligado);
  refazerGrade();
}

// Draws the packaging table from e_.embalagens. The handlers of the rows capture their index,
// which is valid as long as a change to the list is followed by a rebuild; a new method that
// alters the list has to call this one too.
void ProdutoFormPage::refazerGrade() {
  if (!gradeBox_) return;
  limparCaixa(gradeBox_);
  if (!e_.temGrade) return;
  QPointer<ProdutoFormPage> self(this);
  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::HLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  gradeBox_->addWidget(divisor);
  auto* topo = new QLabel(QStringLiteral("Embalagens Cadastradas (%1)").arg(e_.embalagens.size()));
  topo->setObjectName(QStringLiteral("contagemEmbalagens"));
  topo->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
  auto* adicionar = AppButton::secondary(QStringLiteral("Adicionar Embalagem"), [self] {
    if (self) self->abrirEmbalagem();
  });
  adicionar->setObjectName(QStringLiteral("botaoAdicionarEmbalagem"));
  gradeBox_->addWidget(linhaDoProduto({{topo, 1}, {adicionar, 0}}));
  if (e_.embalagens.isEmpty()) {
    gradeBox_->addWidget(textoDoProduto(QStringLiteral("Nenhuma embalagem adicional cadastrada na grade."),
                                        QStringLiteral("color:#334155; font-weight:600;")));
    gradeBox_->addWidget(
        textoDoProduto(QStringLiteral("Clique no botão acima para cadastrar caixas, fardos ou packs.")));
    return;
  }
  auto* tabela = new QFrame;
  tabela->setObjectName(QStringLiteral("tabelaEmbalagens"));
  tabela->setStyleSheet(QStringLiteral("#tabelaEmbalagens{border:1px solid #E2E8F0; border-radius:8px;}"));
  auto* g = new QGridLayout(tabela);
  g->setHorizontalSpacing(12);
  const QStringList cab = {
      QStringLiteral("TIPO"),        QStringLiteral("DESCRIÇÃO"), QStringLiteral("CÓDIGO DE BARRAS"),
      QStringLiteral("FATOR / QTD"), QStringLiteral("VALOR"),     QStringLiteral("AÇÕES")};
  for (int c = 0; c < cab.size(); ++c) {
    auto* l = new QLabel(cab.at(c));
    l->setStyleSheet(QStringLiteral("color:#64748B; font-size:11px; font-weight:700;"));
    g->addWidget(l, 0, c);
  }
  // Parsed once for the whole table and in whole cents, so the rows are computed from the same
  // integer price.
  const qint64 preco = CurrencyFormatter::parseToCentavos(e_.precoVenda);
  for (int i = 0; i < e_.embalagens.size(); ++i) {
    const ProdutoEmbalagemModel& emb = e_.embalagens.at(i);
    auto* tipo = new QLabel(emb.tipoEmbalagem);
    tipo->setStyleSheet(
        QStringLiteral("background:#EEF2FF; color:#3730A3; border-radius:6px; padding:2px 8px; "
                       "font-weight:700;"));
    // The row is i + 1 because row 0 of the grid holds the column headings.
    g->addWidget(tipo, i + 1, 0, Qt::AlignLeft);
    g->addWidget(new QLabel(emb.descricaoEmbalagem), i + 1, 1);
    // A wrong check digit marks the code with a sign and an amber colour and puts the reason in
    // the tooltip. The row stays in the grid.
    const QString avisoCodigo = ProdutoFormulario::avisoDigitoGtin(emb.codigoBarras);
    auto* codigo = new QLabel(QStringLiteral("▮▯ ") + emb.codigoBarras +
                              (avisoCodigo.isEmpty() ? QString() : QStringLiteral(" ⚠")));
    codigo->setObjectName(QStringLiteral("codigoEmbalagem%1").arg(i));
    codigo->setStyleSheet(avisoCodigo.isEmpty() ? QStringLiteral("font-family:monospace; color:#0F172A;")
                                                : QStringLiteral("font-family:monospace; color:#B45309;"));
    codigo->setToolTip(avisoCodigo);
    g->addWidget(codigo, i + 1, 2);
    auto* fator = new QLabel(CurrencyFormatter::formatQuantity(emb.fatorConversao) + QStringLiteral(" UN"));
    fator->setObjectName(QStringLiteral("fatorEmbalagem%1").arg(i));
    g->addWidget(fator, i + 1, 3);
    // Price in cents times the factor, rounded to the nearest cent. A price of 24,90 is 2490 cents
    // and with a factor of 12 gives 29880, that is 298,80. With a factor of 0,5 a price of 1,99
    // gives 99,5 cents and becomes 100. Without a price the result is 0 and the cell reads
    // Automático.
    const qint64 valor = std::llround(static_cast<double>(preco) * emb.fatorConversao);
    auto* val = new QLabel(valor <= 0 ? QStringLiteral("Automático") : CurrencyFormatter::formatCentavos(valor));
    val->setObjectName(QStringLiteral("valorEmbalagem%1").arg(i));
    g->addWidget(val, i + 1, 4);
    // Editing can start directly from the click: it opens a dialog, and the table is rebuilt
    // later, when that dialog reports a saved row. Removing rebuilds at once and therefore waits
    // for the timer below.
    auto* editar = AppButton::ghost(QStringLiteral("edit"), {}, [self, i] {
      if (self) self->abrirEmbalagem(i);
    });
    editar->setToolTip(QStringLiteral("Editar embalagem"));
    auto* remover = AppButton::ghost(QStringLiteral("delete_outline"), {}, [self, i] {
      if (!self) return;
      // the row is rebuilt: run once the click is over
      QTimer::singleShot(0, self, [self, i] {
        if (self) self->removerEmbalagem(i);
      });
    });
    remover->setToolTip(QStringLiteral("Remover embalagem"));
    remover->setObjectName(QStringLiteral("removerEmbalagem%1").arg(i));
    auto* acoes = linhaDoProduto({{editar, 0}, {remover, 0}});
    g->addWidget(acoes, i + 1, 5, Qt::AlignRight);
  }
  gradeBox_->addWidget(tabela);
}

// Opens the packaging dialog for a row, or for a new one if there is no index or it lies outside
// the list. The page collects first, because the dialog compares against the main barcode as typed
// at this moment. The dialog works on a copy of the list and changes reach the page through
// onSalvar.
void ProdutoFormPage::abrirEmbalagem(std::optional<int> indice) {
  coletar();
  ProdutoEmbalagemDialog::Entrada en;
  if (indice && *indice >= 0 && *indice < e_.embalagens.size()) {
    en.embalagem = e_.embalagens.at(*indice);
    en.indice = indice;
  }
  en.produtoId = entrada_.produto ? entrada_.produto->id : QString();
  en.codigoPrincipal = e_.codigoBarras;
  en.lista = e_.embalagens;
  QPointer<ProdutoFormPage> self(this);
  en.onSalvar = [self](const ProdutoEmbalagemModel& emb, std::optional<int> i) {
    if (!self) return;
    // The index is checked again on return, as the list belongs to the page and the dialog held
    // just a copy. A row whose index no longer fits is appended and not lost.
    if (i && *i >= 0 && *i < self->e_.embalagens.size())
      self->e_.embalagens[*i] = emb;
    else
      self->e_.embalagens.append(emb);
    self->refazerGrade();
  };
  auto* d = new ProdutoEmbalagemDialog(window(), en);
  // Nothing here keeps a pointer to the dialog; it frees itself when closed.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
}

void ProdutoFormPage::removerEmbalagem(int indice) {
  // The click arrives through a timer, so the list may have shrunk in between. With three rows, a
  // second queued removal of index 2 finds a size of 2 and returns.
  if (indice < 0 || indice >= e_.embalagens.size()) return;
  e_.embalagens.removeAt(indice);
  refazerGrade();
}

void ProdutoFormPage::refazerErro() {
  if (!erro_) return;
  const auto msg = deps_.produtos ? deps_.produtos->errorMessage() : std::nullopt;
  erro_->setText(msg.value_or(QString()));
  erro_->setVisible(msg && !msg->isEmpty());
}

// Rebuilds the notices and the seven catalogue lookups. It runs after a choice in one of them,
// because a choice can change its neighbours: a new NCM clears the CEST and changes what the CEST
// search is given.
void ProdutoFormPage::refazerFiscal() {
  if (!fiscalBox_) return;
  limparCaixa(fiscalBox_);
  QPointer<ProdutoFormPage> self(this);
  if (!regime_)
    fiscalBox_->addWidget(avisoDoProduto(
        QStringLiteral("avisoRegime"), QStringLiteral("info_outline"), {},
        QStringLiteral("Regime Tributário (CRT) da empresa não configurado. Defina em Configurações > Geral & SEFAZ "
                       "para filtrar automaticamente entre CSOSN (Simples) e CST (Normal)."),
        QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"), QStringLiteral("#92400E")));
  if (!entrada_.referenciaFiscal.isEmpty())
    fiscalBox_->addWidget(avisoDoProduto(QStringLiteral("referenciaFiscal"), QStringLiteral("info_outline"), {},
                                         entrada_.referenciaFiscal, QStringLiteral("#EFF6FF"),
                                         QStringLiteral("#BFDBFE"), QStringLiteral("#1E40AF")));
  // Shared, because the search functions of the lookups go on using the repository after this
  // method has returned.
  auto repo = std::make_shared<CatalogoFiscalRepository>(deps_.database);
  // Makes one lookup. valor is the resolved catalogue entry and textoAtual the bare code from e_;
  // both are passed because a product may carry a code for which no entry was found. aplicar
  // receives the state as an argument, which keeps the part specific to a table free of the page
  // pointer.
  auto look = [self](const QString& nome, const QString& rotulo, bool obrigatorio, const QString& titulo,
                     const QString& dica, std::optional<CatalogoItemModel> valor, const QString& textoAtual,
                     FonteCatalogoDoProduto::Busca busca,
                     std::function<void(ProdutoFormEstado&, const std::optional<CatalogoItemModel>&)> aplicar) {
    AppLookupField::Options o;
    o.label = rotulo;
    o.isRequired = obrigatorio;
    o.value = valor;
    o.displayText = textoAtual;
    o.modalTitle = titulo;
    o.searchHint = dica;
    o.source = std::make_shared<FonteCatalogoDoProduto>(std::move(busca));
    o.onChanged = [self, aplicar](std::optional<CatalogoItemModel> item) {
      if (!self) return;
      // The typed text is collected before the choice is applied, and the rebuild waits for the
      // next turn of the event loop, because it deletes the very lookup that is still reporting
      // its change.
      self->coletar();
      aplicar(self->e_, item);
      QTimer::singleShot(0, self, [self] {
        if (!self) return;
        self->refazerFiscal();
        self->refazerReforma();
      });
    };
    auto* f = new AppLookupField(o);
    f->setObjectName(nome);
    return f;
  };
  auto* ncm = look(
      QStringLiteral("lookupNcm"), QStringLiteral("NCM (Nomenclatura Comum do Mercosul)"), true,
      QStringLiteral("Catálogo Oficial de NCM (Mercosul / Siscomex)"),
      QStringLiteral("Buscar por código NCM ou descrição..."), e_.ncmItem, e_.ncm,
      [repo](const QString& t, int l, int o) { return repo->getNcm(l, o, t); },
      [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
        e.ncmItem = i;
        e.ncm = i ? i->codigo : QString();
        // A CEST belongs to an NCM, so a new NCM drops the one chosen before, as does clearing the
        // NCM.
        e.cestItem.reset();
        e.cest.clear();
      });
  // Captured by value in the CEST search. That is enough, since choosing an NCM rebuilds this
  // section and with it the CEST lookup, which then carries the new code.
  const QString ncmAtual = e_.ncmItem ? e_.ncmItem->codigo : e_.ncm;
  auto* cest = look(
      QStringLiteral("lookupCest"), QStringLiteral("CEST (Substituição Tributária)"), false,
      QStringLiteral("Catálogo Oficial de CEST (Convênio CONFAZ 142/18)"),
      QStringLiteral("Buscar por código CEST, segmento ou NCM..."), e_.cestItem, e_.cest,
      [repo, ncmAtual](const QString& t, int l, int o) { return repo->getCest(l, ncmAtual, o, t); },
      [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
        e.cestItem = i;
        e.cest = i ? i->codigo : QString();
      });
  auto* origem = look(
      QStringLiteral("lookupOrigem"), QStringLiteral("Origem da Mercadoria"), true,
      QStringLiteral("Origem da Mercadoria (Tabela A - SEFAZ)"), QStringLiteral("Filtrar origens (0 a 8)..."),
      e_.origemItem, e_.origem.isEmpty() ? QString() : QStringLiteral("Origem ") + e_.origem,
      [repo](const QString& t, int, int o) {
        // This source ignores the limit and answers with the full list on the first page. A later
        // page must be empty, or the same entries would be listed again. The ICMS and the
        // PIS/COFINS searches do the same.
        return o > 0 ? QList<CatalogoItemModel>{} : repo->getOrigensMercadoria(t);
      },
      [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
        e.origemItem = i;
        // Clearing this lookup drops the entry and keeps the last code in e_. CFOP, ICMS, PIS and
        // COFINS behave in the same way, while NCM and CEST clear both entry and code.
        if (i) e.origem = i->codigo;
      });
  fiscalBox_->addWidget(linhaDoProduto({{ncm, 1}, {cest, 1}, {origem, 1}}));
  auto* cfop = look(
      QStringLiteral("lookupCfop"), QStringLiteral("CFOP Padrão de Saída"), true,
      QStringLiteral("Catálogo Oficial de CFOP (Ajuste SINIEF 07/05)"), QStringLiteral("Buscar código ou operação..."),
      e_.cfopItem, e_.cfop,
      [repo](const QString& t, int l, int o) { return repo->getCfop(l, t, QStringLiteral("SAIDA"), o); },
      [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
        e.cfopItem = i;
        if (i) e.cfop = i->codigo;
      });
  // An empty regime_ is equal to neither text, so a company without a known regime falls through
  // to the label that names both tables.
  const QString rotuloIcms = regime_ == QStringLiteral("NORMAL")    ? QStringLiteral("CST ICMS (Regime Normal)")
                             : regime_ == QStringLiteral("SIMPLES") ? QStringLiteral("CSOSN (Simples Nacional)")
                                                                    : QStringLiteral("CSOSN / CST ICMS");
  const QString tituloIcms =
      regime_ == QStringLiteral("NORMAL")    ? QStringLiteral("Catálogo Oficial CST ICMS (Regime Normal)")
      : regime_ == QStringLiteral("SIMPLES") ? QStringLiteral("Catálogo Oficial CSOSN (Simples Nacional)")
                                             : QStringLiteral("Catálogo de Tributação ICMS");
  // A copy for the search function, which then looks in the table that the label and title above
  // were chosen for.
  const std::optional<QString> regime = regime_;
  auto* icms = look(
      QStringLiteral("lookupIcms"), rotuloIcms, true, tituloIcms, QStringLiteral("Buscar código ou descrição..."),
      e_.icmsItem, e_.csosnCst,
      [repo, regime](const QString& t, int, int o) {
        return o > 0 ? QList<CatalogoItemModel>{} : repo->getTributacaoIcms(regime, t);
      },
      [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
        e.icmsItem = i;
        if (i) e.csosnCst = i->codigo;
      });
  // PIS and COFINS search the same table, so they share this function. Their choices stay apart,
  // as each lookup has its own aplicar writing its own pair of values.
  auto pisCofins = [repo](const QString& t, int, int o) {
    return o > 0 ? QList<CatalogoItemModel>{} : repo->getTributacaoPisCofins(t);
  };
  auto* pis = look(QStringLiteral("lookupPis"), QStringLiteral("CST PIS"), true,
                   QStringLiteral("Catálogo Oficial de CST PIS (IN RFB 2.121/2022)"),
                   QStringLiteral("Buscar código CST PIS..."), e_.pisItem, e_.cstPis, pisCofins,
                   [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
                     e.pisItem = i;
                     if (i) e.cstPis = i->codigo;
                   });
  auto* cofins = look(QStringLiteral("lookupCofins"), QStringLiteral("CST COFINS"), true,
                      QStringLiteral("Catálogo Oficial de CST COFINS (IN RFB 2.121/2022)"),
                      QStringLiteral("Buscar código CST COFINS..."), e_.cofinsItem, e_.cstCofins, pisCofins,
                      [](ProdutoFormEstado& e, const std::optional<CatalogoItemModel>& i) {
                        e.cofinsItem = i;
                        if (i) e.cstCofins = i->codigo;
                      });
  fiscalBox_->addWidget(linhaDoProduto({{cfop, 1}, {icms, 1}, {pis, 1}, {cofins, 1}}));
}

// Works as a choice that can be taken back. Tapping the active card returns to NORMAL, tapping the
// other one replaces the mode: from PESAR_NO_PDV, a tap on the same card gives NORMAL and a tap on
// the label card gives ETIQUETA_BALANCA.
void ProdutoFormPage::tocarPesagem(const QString& modo) {
  coletar();
  e_.tipoPesagem = e_.tipoPesagem == modo ? QStringLiteral("NORMAL") : modo;
  refazerPesagem();
}

void ProdutoFormPage::refazerPesagem() {
  if (!pesagemBox_) return;
  // The scale code field is about to be deleted with the box. Its text is saved and its key
  // removed first; otherwise campos_ would go on naming a field that is going away, and its typed
  // text would be lost.
  if (AppTextField* f = campos_.value(QStringLiteral("codigoBalanca"))) e_.codigoBalanca = f->text();
  campos_.remove(QStringLiteral("codigoBalanca"));
  // the card the keyboard was on gets the focus back once it is rebuilt; meanwhile the box
  // holds it, or hiding the card would hand it (and the scroll) to a field elsewhere
  QWidget* caixa = pesagemBox_->parentWidget();
  const int lugar = AppKeyboardNavigation::focusRank(caixa);
  // A negative rank means that the keyboard was outside this box, and then the focus is left where
  // it is.
  if (lugar >= 0) caixa->setFocus(Qt::OtherFocusReason);
  limparCaixa(pesagemBox_);
  QPointer<ProdutoFormPage> self(this);
  auto* pesar =
      new CartaoPesagemProduto(QStringLiteral("scale"), QStringLiteral("Pesar no PDV"),
                               QStringLiteral("Captura o peso diretamente da balança conectada ao computador."),
                               e_.tipoPesagem == QLatin1String("PESAR_NO_PDV"), [self] {
                                 if (self) self->tocarPesagem(QStringLiteral("PESAR_NO_PDV"));
                               });
  pesar->setObjectName(QStringLiteral("cartaoPesagem"));
  pesar->setAccessibleName(QStringLiteral("PESAR_NO_PDV"));
  auto* etiqueta = new CartaoPesagemProduto(
      QStringLiteral("qr_code_scanner"), QStringLiteral("Ler etiqueta de balança"),
      QStringLiteral("Identifica o produto e o peso ou preço pelo código de barras da etiqueta."),
      e_.tipoPesagem == QLatin1String("ETIQUETA_BALANCA"), [self] {
        if (self) self->tocarPesagem(QStringLiteral("ETIQUETA_BALANCA"));
      });
  etiqueta->setAccessibleName(QStringLiteral("ETIQUETA_BALANCA"));
  pesagemBox_->addWidget(linhaDoProduto({{pesar, 1}, {etiqueta, 1}}));
  AppKeyboardNavigation::focusAtRank(caixa, lugar, false);
  if (e_.tipoPesagem == QLatin1String("PESAR_NO_PDV"))
    pesagemBox_->addWidget(avisoDoProduto(
        QStringLiteral("avisoBalancaTerminal"), QStringLiteral("scale"), {},
        QStringLiteral("A balança do terminal será utilizada automaticamente.\nVerifique se a balança está configurada "
                       "em Configurações > Terminais."),
        QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"), QStringLiteral("#1E40AF")));
  // The field exists in this mode only. It starts from e_.codigoBalanca, where the code was kept
  // by the lines at the top, so switching to another mode and back shows the earlier code again.
  if (e_.tipoPesagem == QLatin1String("ETIQUETA_BALANCA")) {
    AppTextField::Options o;
    o.label = QStringLiteral("Código do Produto na Balança");
    o.hint = QStringLiteral("Ex: 2345");
    o.formatters = {std::make_shared<IntegerInputFormatter>()};
    o.tooltip = QStringLiteral("Informe o código utilizado pela balança para identificar este produto na etiqueta.");
    o.note = o.tooltip;
    o.initialValue = e_.codigoBalanca;
    auto* f = new AppTextField(o);
    f->setObjectName(QStringLiteral("codigoBalanca"));
    campos_.insert(QStringLiteral("codigoBalanca"), f);
    pesagemBox_->addWidget(linhaDoProduto({{f, 1}, {new QWidget, 1}}));
  }
  // Shown for both weighing modes if the abbreviation is not a unit of weight. It is a notice and
  // blocks nothing; of the two modes, salvar asks for a confirmation on this point just for
  // PESAR_NO_PDV.
  if (e_.tipoPesagem != QLatin1String("NORMAL") &&
      !ProdutoFormulario::unidadeDePeso(ProdutoFormulario::siglaDaUnidade(e_.unidade)))
    pesagemBox_->addWidget(avisoDoProduto(
        QStringLiteral("avisoUnidadePesagem"), QStringLiteral("warning_amber"), {},
        QStringLiteral(
            "Atenção: A unidade atual é %1. Para vendas por peso fracionado no PDV, certifique-se de definir a "
            "unidade como KG no bloco de Informações Básicas.")
            .arg(aspasDoProduto(e_.unidade)),
        QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"), QStringLiteral("#92400E")));
}

// Switching the exception off does not clear perfilIbscbsId, so switching it on again returns to
// the profile chosen before. If the list of profiles is still empty, the exception is on without a
// profile.
void ProdutoFormPage::setUsarRegraEspecifica(bool ligado) {
  e_.usarRegraEspecifica = ligado;
  // on with nothing chosen: the first active profile (the default one comes first)
  if (ligado && !e_.perfilIbscbsId && !perfisIbsCbs_.isEmpty()) e_.perfilIbscbsId = perfisIbsCbs_.first().id;
  refazerReforma();
}

namespace {

// Two decimals with a comma, so 0.1 becomes 0,10. Meant for display; the result is not parsed
// back.
QString duasCasasReforma(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Keeps the digits and drops the punctuation, so an NCM written as 1102.20.00 becomes 11022000 and
// can be measured and compared.
QString digitosReforma(const QString& t) {
  QString out;
  for (const QChar c : t)
    if (c.isDigit()) out += c;
  return out;
}

}  // namespace

// Has the tax rule worked out for the draft as it stands. p is a scratch product with just the
// fields set here, so the resolver can be asked before the product has been saved. The answer
// arrives later and redraws the panel; until then the earlier resolution stays visible.
void ProdutoFormPage::atualizarResolucaoIbsCbs() {
  ProdutoModel p;
  p.id = entrada_.produto ? entrada_.produto->id : idNovo_;
  // Taken from the field if there is one, because e_ may lag behind what is being typed and this
  // method does not collect.
  p.descricao = campo(QLatin1String("descricao")) ? campo(QLatin1String("descricao"))->text().trimmed() : e_.descricao;
  const QString ncm = e_.ncmItem ? e_.ncmItem->codigo : e_.ncm;
  if (!ncm.trimmed().isEmpty()) p.ncm = ncm;
  p.categoriaId = e_.categoriaId;
  if (deps_.categorias && e_.categoriaId)
    for (const CategoriaModel& c : deps_.categorias->categorias())
      if (c.id == *e_.categoriaId) p.categoriaNome = c.nome;
  p.usarRegraEspecifica = e_.usarRegraEspecifica;
  p.perfilIbscbsId = e_.perfilIbscbsId;
  // Numbers the requests so that a late answer cannot replace a newer one. If request 4 starts
  // while 3 is still running, the answer to 3 finds the counter at 4 and is dropped, whichever of
  // the two finishes first.
  const int pedido = ++pedidoResolucao_;
  auto database = deps_.database;
  QPointer<ProdutoFormPage> self(this);
  runInBackground<std::optional<ResultadoResolucaoIbsCbs>>(
      this,
      [database, p]() -> std::optional<ResultadoResolucaoIbsCbs> {
        return FiscalIbsCbsResolverService(database).resolverParaProduto(p, std::nullopt, std::nullopt, 10000, true);
      },
      [self, pedido](std::optional<ResultadoResolucaoIbsCbs> r, std::exception_ptr erro) {
        if (!self || pedido != self->pedidoResolucao_) return;
        // On failure the last good resolution stays on screen. The key was stored before the
        // request, so rebuilding the panel does not ask the same question again; a change in one
        // of the inputs does.
        if (erro) {
          Log::warn(QStringLiteral("[PRODUTO-FORM] Resolução IBS/CBS indisponível: ") + describeException(erro));
          return;
        }
        // Stored before the rebuild, which reads it. The inputs have the same key as before, so
        // this rebuild does not start another request.
        self->resolucaoIbsCbs_ = std::move(r);
        self->refazerReforma();
      });
}

// Redraws the IBS/CBS section and, if an input of the resolution has changed, asks for a new one.
// It may be called freely: with unchanged inputs it only draws. The panel uses the last answer
// received, or the defaults before there is one.
void ProdutoFormPage::refazerReforma() {
  if (!reformaBox_) return;
  const QString ncmAtual = e_.ncmItem ? e_.ncmItem->codigo : e_.ncm;
  // The key joins the four inputs that are watched: NCM, category, exception flag and chosen
  // profile. NCM 22021000 in category c1 without an exception or a profile gives 22021000|c1|0| as
  // its text. The description is left out, so a change of name alone starts no request.
  const QString chave = ncmAtual + QLatin1Char('|') + e_.categoriaId.value_or(QString()) + QLatin1Char('|') +
                        (e_.usarRegraEspecifica ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('|') +
                        e_.perfilIbscbsId.value_or(QString());
  if (chave != chaveResolucao_) {
    // The key must be stored before the request is made. The answer calls this method again, and
    // with the old key still in place each answer would cause the next request without end.
    chaveResolucao_ = chave;
    atualizarResolucaoIbsCbs();
  }
  limparCaixa(reformaBox_);
  QPointer<ProdutoFormPage> self(this);
  const std::optional<ResultadoResolucaoIbsCbs>& r = resolucaoIbsCbs_;
  const std::optional<RtcAliquotaReferencia> ref =
      RtcClassificacaoService::instance().aliquotasEm(QDateTime::currentDateTime());
  // The IBS reference is the state share plus the municipal share. If there is no reference for
  // today, both values stay empty and are passed to the profile like that.
  const std::optional<double> refIbs = ref ? std::optional<double>(ref->ibsUf + ref->ibsMun) : std::nullopt;
  const std::optional<double> refCbs = ref ? std::optional<double>(ref->cbs) : std::nullopt;
  // before the first answer: the system's defaults
  const QString nomePerfil = r ? r->perfil.nome : QStringLiteral("Tributação Normal / Integral");
  const QString origem = r ? r->descricaoOrigem : QStringLiteral("Padrão da Empresa");
  const QString descricao =
      r ? r->perfil.descricao : QStringLiteral("Tributação automática sem benefício ou redução específica.");
  const QString cst = r ? r->perfil.cstIbscbs : QStringLiteral("000");
  const QString cclass = r ? r->perfil.cclassTrib : QStringLiteral("000001");
  const double efetIbs = r ? r->aliquotaEfetivaIbs : PerfilFiscalIbsCbsModel::kIbsPadrao;
  const double efetCbs = r ? r->aliquotaEfetivaCbs : PerfilFiscalIbsCbsModel::kCbsPadrao;

  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelIbsCbs"));
  painel->setStyleSheet(
      QStringLiteral("#painelIbsCbs{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px;}"));
  auto* v = new QVBoxLayout(painel);
  auto* topo = new QHBoxLayout;
  // The profile name is data placed inside markup, so it is escaped; a name containing a less-than
  // sign would otherwise be read as the start of a tag.
  auto* nome =
      rico(new QLabel(QStringLiteral("Tributação IBS / CBS Resolvida: <b>%1</b>").arg(nomePerfil.toHtmlEscaped())));
  nome->setObjectName(QStringLiteral("perfilResolvido"));
  topo->addWidget(nome, 1);
  auto* chip = new QLabel(origem);
  chip->setObjectName(QStringLiteral("origemRegra"));
  chip->setStyleSheet(QStringLiteral("background:#E0F2FE; color:#075985; border-radius:10px; padding:2px 10px;"));
  topo->addWidget(chip);
  v->addLayout(topo);
  if (!descricao.isEmpty()) v->addWidget(textoDoProduto(descricao));
  auto* base = new QHBoxLayout;
  auto* codigos = new QLabel(QStringLiteral("CST: %1    cClassTrib: %2    Alíquotas 2026: %3% IBS + %4% CBS")
                                 .arg(cst, cclass, duasCasasReforma(efetIbs), duasCasasReforma(efetCbs)));
  codigos->setObjectName(QStringLiteral("codigosIbsCbs"));
  codigos->setStyleSheet(QStringLiteral("color:#334155; font-family:monospace;"));
  base->addWidget(codigos, 1);
  // The rows are computed now and copied into the handler, so the details dialog shows the values
  // of the panel it was opened from. Before the first answer, profile and origin show a dash,
  // while the codes and rates show the defaults.
  QList<QPair<QString, QString>> linhas = {
      {QStringLiteral("Perfil Fiscal:"), r ? r->perfil.nome : QStringLiteral("-")},
      {QStringLiteral("Origem da Regra:"), r ? r->descricaoOrigem : QStringLiteral("-")},
      {QStringLiteral("CST IBS / CBS:"), cst},
      {QStringLiteral("cClassTrib:"), cclass},
      {QStringLiteral("Alíquota Nominal IBS:"),
       duasCasasReforma(r ? r->perfil.aliquotaNominalIbs(refIbs) : PerfilFiscalIbsCbsModel::kIbsPadrao) +
           QStringLiteral("% (2026)")},
      {QStringLiteral("Alíquota Nominal CBS:"),
       duasCasasReforma(r ? r->perfil.aliquotaNominalCbs(refCbs) : PerfilFiscalIbsCbsModel::kCbsPadrao) +
           QStringLiteral("% (2026)")},
      {QStringLiteral("Redução Aplicada:"),
       QString::number(r ? r->perfil.percentualReducaoIbs : 0.0, 'f', 0) + QLatin1Char('%')},
      {QStringLiteral("Alíquota Efetiva IBS:"), duasCasasReforma(efetIbs) + QLatin1Char('%')},
      {QStringLiteral("Alíquota Efetiva CBS:"), duasCasasReforma(efetCbs) + QLatin1Char('%')}};
  auto* detalhes = AppButton::ghost(QStringLiteral("info_outline"), QStringLiteral("Detalhes fiscais"), [self, linhas] {
    if (!self) return;
    auto* c = new QWidget;
    auto* g = new QGridLayout(c);
    int n = 0;
    for (const auto& [rot, val] : linhas) {
      g->addWidget(new QLabel(rot), n, 0);
      auto* b = rico(new QLabel(QStringLiteral("<b>%1</b>").arg(val.toHtmlEscaped())));
      g->addWidget(b, n++, 1, Qt::AlignRight);
    }
    g->addWidget(textoDoProduto(QStringLiteral("Nota: Em 2026, as alíquotas oficiais de transição são de 0,10% (IBS) e "
                                               "0,90% (CBS), compensáveis com tributos federais.")),
                 n, 0, 1, 2);
    // The button has to exist before the dialog, whose options list it, so it is made without a
    // handler and gets one once there is a dialog to close.
    auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [] {});
    AppDialog::Options o;
    o.maxWidth = 440;
    o.actions = {fechar};
    auto* d = new AppDialog(self->window(), QStringLiteral("Detalhes Fiscais IBS / CBS (RTC 2026)"), c, o);
    d->setObjectName(QStringLiteral("detalhesIbsCbs"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AppDialog> ref(d);
    fechar->setOnPressed([ref] {
      if (ref) ref->accept();
    });
    d->openOver();
  });
  detalhes->setObjectName(QStringLiteral("botaoDetalhesFiscais"));
  base->addWidget(detalhes);
  v->addLayout(base);
  reformaBox_->addWidget(painel);
  // No card is returned until the official base has been loaded; the panel above does not depend
  // on it.
  if (QWidget* cartao = cartaoClassificacaoRtc()) reformaBox_->addWidget(cartao);

  auto* excecao = new AppSwitch(
      e_.usarRegraEspecifica,
      [self](bool on) {
        if (!self) return;
        // The rebuild deletes this switch, so it waits until the switch has finished reporting its
        // change.
        QTimer::singleShot(0, self, [self, on] {
          if (self) self->setUsarRegraEspecifica(on);
        });
      },
      QStringLiteral("Usar regra diferente do padrão (Exceção)"),
      QStringLiteral("Este produto possui um perfil fiscal específico definido manualmente."),
      QStringLiteral("Herança automática ativa. O produto herda do NCM, grupo ou empresa."));
  excecao->setObjectName(QStringLiteral("switchExcecaoIbsCbs"));
  reformaBox_->addWidget(excecao);
  if (e_.usarRegraEspecifica) {
    AppDropdown::Options o;
    o.label = QStringLiteral("Selecione o Perfil Fiscal de Exceção");
    for (const PerfilFiscalIbsCbsModel& p : perfisIbsCbs_)
      o.items.append({p.id, p.nome + QStringLiteral(" — ") + p.resumoAmigavel(refIbs, refCbs), {}});
    if (e_.perfilIbscbsId) o.value = *e_.perfilIbscbsId;
    o.onChanged = [self](const QVariant& valor) {
      if (!self || !valor.isValid()) return;
      self->e_.perfilIbscbsId = valor.toString();
      // The profile is part of the key, so this rebuild also asks for a new resolution. It is put
      // off because it deletes the drop-down that is calling.
      QTimer::singleShot(0, self, [self] {
        if (self) self->refazerReforma();
      });
    };
    auto* d = new AppDropdown(o);
    d->setObjectName(QStringLiteral("perfilExcecaoIbsCbs"));
    reformaBox_->addWidget(d);
  }
}

// Compares the classification in use with the official base and offers alternatives for the NCM.
// Returns null while the base is not loaded; otherwise a widget without a parent, which the caller
// must place in a layout. It reads the state and the last resolution and changes neither.
QWidget* ProdutoFormPage::cartaoClassificacaoRtc() {
  if (!baseRtcCarregada_) return nullptr;
  const RtcClassificacaoService& rtc = RtcClassificacaoService::instance();
  const QString ncm = digitosReforma(e_.ncmItem ? e_.ncmItem->codigo : e_.ncm);
  auto* cartao = new QFrame;
  cartao->setObjectName(QStringLiteral("cartaoClassificacaoRtc"));
  auto* v = new QVBoxLayout(cartao);
  v->setContentsMargins(12, 10, 12, 10);
  // A full NCM has eight digits. With fewer there is nothing definite to look up, so the card ends
  // here with a hint: 1102 stops at this point, while 11022000 goes on.
  if (ncm.size() < 8) {
    cartao->setStyleSheet(QStringLiteral("#cartaoClassificacaoRtc{border:1px solid #E2E8F0; border-radius:10px;}"));
    auto* l = new QLabel(QStringLiteral("ⓘ Informe o NCM para ver a classificação de IBS/CBS sugerida pela Receita."));
    l->setObjectName(QStringLiteral("avisoClassificacaoRtc"));
    l->setStyleSheet(QStringLiteral("color:#64748B;"));
    l->setWordWrap(true);
    v->addWidget(l);
    return cartao;
  }
  // Checks what the product would get today: the resolved profile, or the same default codes the
  // panel shows before the first answer.
  const QString cclassAtual = resolucaoIbsCbs_ ? resolucaoIbsCbs_->perfil.cclassTrib : QStringLiteral("000001");
  const QString cstAtual = resolucaoIbsCbs_ ? resolucaoIbsCbs_->perfil.cstIbscbs : QStringLiteral("000");
  const QList<RtcSugestaoClassificacao> sugestoes = rtc.sugerirParaNcm(ncm, QDateTime::currentDateTime()).mid(0, 3);
  // Stays empty if the profile has no cClassTrib. The card then keeps the neutral colours and the
  // general title set below.
  std::optional<RtcValidacaoClassificacao> checagem;
  if (!cclassAtual.trimmed().isEmpty()) checagem = rtc.validar(cclassAtual, cstAtual, ncm);
  QString cor = QStringLiteral("#334155"), fundo = QStringLiteral("#F8FAFC"), icone = QStringLiteral("§");
  // The level decides colour and sign: red for an error, amber for a warning and green for the
  // remaining results. The comparison with the warning level must come before the last branch,
  // which takes whatever is left.
  if (checagem && checagem->nivel == RtcNivelValidacao::erro) {
    cor = QStringLiteral("#B91C1C");
    fundo = QStringLiteral("#FEF2F2");
    icone = QStringLiteral("✖");
  } else if (checagem && checagem->nivel == RtcNivelValidacao::aviso) {
    cor = QStringLiteral("#92400E");
    fundo = QStringLiteral("#FFFBEB");
    icone = QStringLiteral("⚠");
  } else if (checagem) {
    cor = QStringLiteral("#166534");
    fundo = QStringLiteral("#F0FDF4");
    icone = QStringLiteral("✔");
  }
  cartao->setStyleSheet(
      QStringLiteral("#cartaoClassificacaoRtc{background:%1; border:1px solid %2; border-radius:10px;}")
          .arg(fundo, cor));
  auto* titulo =
      new QLabel(icone + QLatin1Char(' ') +
                 (checagem ? checagem->mensagem : QStringLiteral("Classificação de IBS/CBS pela tabela oficial")));
  titulo->setObjectName(QStringLiteral("tituloClassificacaoRtc"));
  titulo->setWordWrap(true);
  titulo->setStyleSheet(QStringLiteral("color:%1; font-weight:600;").arg(cor));
  v->addWidget(titulo);
  // flours of 1102 fall under different annex items by what they are made of, not by their code
  if (ncm.startsWith(QLatin1String("1102"))) {
    auto* farinha = new QLabel(QStringLiteral(
        "A classificação da reforma para farinhas (NCM 1102) depende do produto: escolha o perfil no cadastro."));
    farinha->setObjectName(QStringLiteral("avisoFarinhaRtc"));
    farinha->setWordWrap(true);
    farinha->setStyleSheet(QStringLiteral("color:#92400E;"));
    v->addWidget(farinha);
  }
  QPointer<ProdutoFormPage> self(this);
  // The code in use is reduced to digits before it is compared with the official ones, so
  // punctuation in a stored profile does not hide a match.
  const QString atualDigitos = digitosReforma(cclassAtual);
  for (const RtcSugestaoClassificacao& s : sugestoes) {
    const bool emUso = s.oficial.cclassTrib == atualDigitos;
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("sugestaoRtc_") + s.oficial.cclassTrib);
    if (emUso) linha->setStyleSheet(QStringLiteral("background:#DCFCE7; border-radius:6px;"));
    auto* h = new QHBoxLayout(linha);
    auto* textos = new QVBoxLayout;
    textos->addWidget(
        rico(new QLabel(QStringLiteral("<b>cClassTrib %1 · CST %2 · %3</b>")
                            .arg(s.oficial.cclassTrib, s.oficial.cst, s.oficial.resumo().toHtmlEscaped()))));
    auto* motivo = new QLabel;
    motivo->setWordWrap(true);
    motivo->setStyleSheet(QStringLiteral("color:#475569; font-size:11px;"));
    // Keeps the reason within 160 characters: a text of 161 is cut to 157 and three dots are
    // added, which makes 160 again.
    const QString m = s.motivo.size() > 160 ? s.motivo.left(157) + QStringLiteral("...") : s.motivo;
    motivo->setText(m);
    textos->addWidget(motivo);
    h->addLayout(textos, 1);
    if (emUso) {
      auto* uso = new QLabel(QStringLiteral("Em uso"));
      uso->setObjectName(QStringLiteral("emUsoRtc"));
      uso->setStyleSheet(QStringLiteral("color:#166534; font-weight:600;"));
      h->addWidget(uso);
    } else {
      // Copied because s refers to an element of the local list, which is gone by the time the
      // button is pressed.
      const RtcClassTribOficial oficial = s.oficial;
      auto* usar = AppButton::secondary(
          aplicandoClassificacao_ == oficial.cclassTrib ? QStringLiteral("...") : QStringLiteral("Usar"),
          [self, oficial] {
            if (self && self->aplicandoClassificacao_.isEmpty()) self->aplicarClassificacaoOficial(oficial);
          });
      usar->setObjectName(QStringLiteral("usarRtc_") + oficial.cclassTrib);
      // While one classification is being applied the buttons are disabled, and the one in
      // progress shows dots. The handler looks at the same marker again, so a click that still
      // gets through starts no second run.
      usar->setEnabled(aplicandoClassificacao_.isEmpty());
      h->addWidget(usar);
    }
    v->addWidget(linha);
  }
  auto* rodape = new QLabel(QStringLiteral("Tabela oficial da calculadora RTC da Receita Federal (base %1, %2).")
                                .arg(rtc.versaoBase(), rtc.dataBase()));
  rodape->setObjectName(QStringLiteral("rodapeClassificacaoRtc"));
  rodape->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:10px;"));
  v->addWidget(rodape);
  return cartao;
}

// Gives the draft a profile with the official codes, reusing an active one if there is a match and
// creating it otherwise. A new profile is stored right away by the worker, but the product merely
// points to it in e_ until the form is saved.
void ProdutoFormPage::aplicarClassificacaoOficial(const RtcClassTribOficial& oficial) {
  // A non-empty code marks the operation as running. The rebuild that follows shows this on the
  // buttons, and the callback clears it on success as well as on failure.
  aplicandoClassificacao_ = oficial.cclassTrib;
  refazerReforma();
  auto database = deps_.database;
  QPointer<ProdutoFormPage> self(this);
  runInBackground<std::pair<QString, QList<PerfilFiscalIbsCbsModel>>>(
      this,
      [database, oficial]() -> std::pair<QString, QList<PerfilFiscalIbsCbsModel>> {
        IbsCbsRepository repo(database);
        QList<PerfilFiscalIbsCbsModel> ativos = repo.listarPerfis(true);
        // Both codes must match. A profile with the same cClassTrib but another CST is passed
        // over, and the search goes on to the next one.
        for (const PerfilFiscalIbsCbsModel& p : ativos)
          if (p.cclassTrib == oficial.cclassTrib && p.cstIbscbs == oficial.cst) return {p.id, ativos};
        QString nome = oficial.descricao.trimmed();
        if (nome.isEmpty()) nome = QStringLiteral("cClassTrib ") + oficial.cclassTrib;
        // Names are held to 70 characters: one of 71 is cut to 67 and gets three dots. The full
        // text is still passed on as the description.
        if (nome.size() > 70) nome = nome.left(67) + QStringLiteral("...");
        PerfilFiscalIbsCbsModel p = PerfilFiscalIbsCbsModel::novo(QStringLiteral("RTC_") + oficial.cclassTrib, nome,
                                                                  oficial.descricao, oficial.cst, oficial.cclassTrib);
        p.percentualReducaoIbs = oficial.reducaoIbsUf;
        p.percentualReducaoCbs = oficial.reducaoCbs;
        // a new tax profile made for the product: the product register's right
        const auto ato =
            GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("criar o perfil fiscal do produto"), database);
        // Creating a profile comes after the check for the right; an exception there leaves the
        // function before the write and reaches the callback as an error. Reusing a profile
        // returned earlier and does not get here. ato is still in scope during the write.
        repo.salvarPerfil(p);
        // The list is read again so that it contains the profile just created.
        return {p.id, repo.listarPerfis(true)};
      },
      [self, oficial](std::pair<QString, QList<PerfilFiscalIbsCbsModel>> r, std::exception_ptr erro) {
        if (!self) return;
        self->aplicandoClassificacao_.clear();
        if (erro) {
          Log::warn(QStringLiteral("[PRODUTO-FORM] Classificação não aplicada: ") + describeException(erro));
          AppToast::error(self->window(), QStringLiteral("Não foi possível aplicar a classificação."));
          self->refazerReforma();
          return;
        }
        // The list is replaced before the rebuild, because the exception drop-down takes its
        // options from it and must find the profile selected two lines below.
        self->perfisIbsCbs_ = r.second;
        self->e_.usarRegraEspecifica = true;
        self->e_.perfilIbscbsId = r.first;
        self->refazerReforma();
        AppToast::success(self->window(), QStringLiteral("Classificação ") + oficial.cclassTrib +
                                              QStringLiteral(" aplicada ao produto. Salve o cadastro para gravar."));
      });
}

void ProdutoFormPage::refazerConsulta() {
  if (consultaBotao_) consultaBotao_->setVisible(!consultando_);
  if (consultaSpinner_) consultaSpinner_->setVisible(consultando_);
}

// Goes through the required fields without stopping at the first empty one, so the user sees the
// gaps marked together. A field that has been filled in gets its earlier error cleared by the same
// call.
bool ProdutoFormPage::validarCampos() {
  bool ok = true;
  auto exigir = [&](const char* chave, const QString& mensagem) {
    AppTextField* f = campo(QLatin1String(chave));
    // A field that is not on the page cannot be filled in and is not demanded.
    if (!f) return;
    const bool vazio = f->text().trimmed().isEmpty();
    f->setErrorText(vazio ? mensagem : QString());
    ok = ok && !vazio;
  };
  exigir("codigoInterno", QStringLiteral("Obrigatório"));
  exigir("descricao", QStringLiteral("Obrigatório"));
  exigir("precoVenda", QStringLiteral("Obrigatório"));
  if (e_.tipoPesagem == QLatin1String("ETIQUETA_BALANCA"))
    exigir("codigoBalanca", QStringLiteral("Informe o código do produto na balança"));
  // the category and every other drop-down marked required
  if (AppDropdown::recusarSemEscolha(this)) ok = false;
  return ok;
}

// The gate before anything is written: required fields and date, then the right, then the codes,
// then the unit. A refusal returns with the form open and the typed text kept. The question about
// the unit is the one check the user can overrule.
void ProdutoFormPage::salvar() {
  Log::info(kTagForm + QStringLiteral("Clicou em salvar. isEditing=") +
            (editando() ? QStringLiteral("true") : QStringLiteral("false")));
  coletar();
  // The state is collected first because validarCampos reads the weighing mode and the later
  // checks read the codes. The date is looked at only if validarCampos has passed.
  if (!validarCampos() || CustomDateField::recusarTextoSemData(this)) {
    Log::warn(kTagForm + QStringLiteral("Validação do formulário falhou!"));
    return;
  }
  const QString acao = editando() ? QStringLiteral("editar") : QStringLiteral("incluir");
  if (!deps_.verificar(this, acao,
                       editando() ? QStringLiteral("editar produtos") : QStringLiteral("cadastrar novos produtos"))) {
    Log::warn(kTagForm + QStringLiteral("Permissão negada para ação ") + acao);
    return;
  }
  // The field is optional, so blank passes, but a filled one must be valid. The main barcode is
  // treated more mildly: a wrong check digit there shows a note and does not stop the save.
  if (!e_.gtinTributavel.trimmed().isEmpty() && !ProdutoFormulario::validarGtin(e_.gtinTributavel)) {
    showBlurredPopup(this,
                     QStringLiteral("O GTIN Tributável informado possui formato ou dígito verificador incorreto. "
                                    "Verifique o código GS1 ou deixe em branco."),
                     QStringLiteral("GTIN Tributável Inválido"), PopupType::warning);
    return;
  }
  // validarCampos demands this code through its field and skips a field that is absent. This test
  // reads the state, so it holds in that case too.
  if (e_.tipoPesagem == QLatin1String("ETIQUETA_BALANCA") && e_.codigoBalanca.trimmed().isEmpty()) {
    BlurredPopupOptions o;
    o.autoClose = false;
    showBlurredPopup(this,
                     QStringLiteral("Para produtos com leitura de etiqueta de balança, informe o %1.")
                         .arg(aspasDoProduto(QStringLiteral("Código do Produto na Balança"))),
                     QStringLiteral("Código na Balança Obrigatório"), PopupType::warning, o);
    return;
  }
  const QString sigla = ProdutoFormulario::siglaDaUnidade(e_.unidade);
  // The answer comes later through the callback, so this method returns without saving. An
  // explicit yes goes on to continuarSalvar; a refusal or a popup closed without an answer leaves
  // the form as it is.
  if (e_.tipoPesagem == QLatin1String("PESAR_NO_PDV") && !ProdutoFormulario::unidadeDePeso(sigla)) {
    BlurredPopupOptions o;
    o.confirmText = QStringLiteral("MANTER E SALVAR");
    o.cancelText = QStringLiteral("REVISAR UNIDADE");
    o.autoClose = false;
    QPointer<ProdutoFormPage> self(this);
    showBlurredPopup(
        this,
        QStringLiteral(
            "O produto está configurado para %1, mas sua unidade comercial está como %2.\n\nSe a venda deste "
            "produto for fracionada por peso (R$/kg), recomendamos alterar a unidade comercial para KG nas "
            "Informações Básicas.\n\nDeseja prosseguir salvando com a unidade atual (%3)?")
            .arg(aspasDoProduto(QStringLiteral("Pesar no PDV")), aspasDoProduto(e_.unidade), sigla),
        QStringLiteral("Orientação de Unidade de Venda"), PopupType::warning, o, [self](std::optional<bool> r) {
          if (self && r && *r) self->continuarSalvar();
        });
    return;
  }
  continuarSalvar();
}

// Writes the product, with steps in a fixed order: photo files, product row, reading back, image
// record, leaving the page. A product that cannot be read back afterwards counts as not saved and
// keeps the form open.
void ProdutoFormPage::continuarSalvar() {
  // Collected once more, since time may have passed with the unit question on screen.
  coletar();
  const QString id = entrada_.produto ? entrada_.produto->id : idNovo_;
  if (fotoPreparada_) {
    // Taken out of fotoPreparada_ before it is confirmed. Otherwise the destructor or the next
    // chosen photo would cancel it as if it were still a temporary picture.
    const ImageStorageResult preparada = *fotoPreparada_;
    fotoPreparada_.reset();
    try {
      const ImageConfirmedResult c = deps_.imagens->confirmProductImage(preparada);
      // From here the state names the lasting file and no longer the temporary one, and this is
      // the path montarProduto receives.
      e_.fotoPath = c.relativePath;
      ProdutoImagemModel img;
      img.productId = id;
      img.fileName =
          id + (c.relativePath.endsWith(QStringLiteral(".png")) ? QStringLiteral(".png") : QStringLiteral(".jpg"));
      img.relativePath = c.relativePath;
      img.thumbRelativePath = c.thumbRelativePath;
      img.hashSha256 = c.hashSha256;
      img.fileSize = c.fileSize;
      img.width = c.width;
      img.height = c.height;
      img.mimeType = c.mimeType;
      img.uuid = preparada.tempId;
      img.isPrimary = true;
      img.syncStatus = QStringLiteral("LOCAL_ONLY");
      // the record refers to the product row: it is written after the product
      imagemPendente_ = img;
    } catch (const std::exception& ex) {
      Log::error(QStringLiteral("[_salvarProduto] Erro ao confirmar imagem no storage: ") +
                 QString::fromUtf8(ex.what()));
    }
  } else if (fotoRemovida_ && entrada_.produto) {
    try {
      // Reached for a stored product only, since a new one has no image record to remove. ato is
      // held until the record has been marked as deleted.
      const GuardaDeAcesso::Resultado ato =
          GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("alterar a foto do produto"), deps_.database);
      ProdutoImagemRepository(deps_.database, *deps_.outbox).softDeleteByProductId(id);
    } catch (const std::exception&) {
      // the photo column is cleared all the same
    }
    e_.fotoPath.reset();
  }
  const ProdutoModel produto = ProdutoFormulario::montarProduto(e_, entrada_.produto, id);
  Log::info(kTagForm + QStringLiteral("Enviando produto para o provider: id=%1, desc=%2, cod=%3")
                           .arg(produto.id, aspasDoProduto(produto.descricao), aspasDoProduto(produto.codigoInterno)));
  if (rodape_) rodape_->setSaving(true);
  const bool ok = deps_.produtos && deps_.produtos->salvarProduto(produto, editando());
  if (rodape_) rodape_->setSaving(false);
  Log::info(kTagForm + QStringLiteral("Retorno salvarProduto: ok=") +
            (ok ? QStringLiteral("true") : QStringLiteral("false")));
  // the message follows what the database holds now
  std::optional<ProdutoModel> gravado;
  if (ok) {
    try {
      // Success needs two things: salvarProduto returned true and the row can be read. If the read
      // throws, the result is treated like a missing row and the error popup follows.
      gravado = deps_.produtos->repository().getById(produto.id);
    } catch (const std::exception&) {
      gravado.reset();
    }
  }
  if (!gravado) {
    // The message of the provider comes first; the general text is for a failure that left none.
    QString msg = deps_.produtos ? deps_.produtos->errorMessage().value_or(QString()) : QString();
    if (msg.isEmpty()) msg = QStringLiteral("Ocorreu um erro desconhecido ao salvar o produto.");
    Log::warn(kTagForm + QStringLiteral("Exibindo popup de erro para o usuário: ") + msg);
    showBlurredPopup(this, msg, QStringLiteral("Erro ao Salvar Produto"), PopupType::error);
    // The path may have changed from the temporary to the confirmed picture, so the photo is drawn
    // again. imagemPendente_ is kept, and a later save that succeeds still writes the image
    // record.
    refazerFoto();
    return;
  }
  // Cleared after a confirmed save and not earlier, so that a save that failed removes the photo
  // when it is tried again.
  fotoRemovida_ = false;
  if (imagemPendente_) {
    try {
      // The product row exists by now, so the image record can refer to it. A failure here is
      // logged and the save still counts as successful, as the product itself is stored.
      const GuardaDeAcesso::Resultado ato =
          GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("alterar a foto do produto"), deps_.database);
      ProdutoImagemRepository(deps_.database, *deps_.outbox).insert(*imagemPendente_);
    } catch (const std::exception& ex) {
      Log::error(QStringLiteral("[_salvarProduto] Erro ao confirmar imagem no storage: ") +
                 QString::fromUtf8(ex.what()));
    }
    imagemPendente_.reset();
  }
  // The page may be destroyed by onSalvo or cancelar. The window, the upload function and the
  // description are therefore held in locals, and nothing after cancelar reads a member.
  QWidget* janela = window();
  if (entrada_.onSalvo) entrada_.onSalvo(*gravado);
  auto enviar = deps_.enviarImagensPendentes;
  const QString descricao = gravado->descricao;
  cancelar();
  AppToast::success(janela, QStringLiteral("Produto %1 salvo com sucesso!").arg(aspasDoProduto(descricao)));
  if (enviar) {
    // The upload is tied to the window and not to the page, which has just been left; the
    // application object stands in if there is no window. Its failure is logged and does not take
    // back the success message.
    auto* contexto = janela ? static_cast<QObject*>(janela) : static_cast<QObject*>(qApp);
    runInBackground<int>(
        contexto,
        [enviar] {
          enviar();
          return 0;
        },
        [](int, std::exception_ptr erro) {
          if (erro)
            Log::warn(QStringLiteral("[_ProdutoFormPageState._salvar] Envio de imagens: ") + describeException(erro));
        });
  }
}

// Deletion passes three gates: the user's right, the policy for this product and a confirmation.
// If the policy says no, the user is told why and offered deactivation, which keeps the product
// and its history.
void ProdutoFormPage::iniciarExclusao() {
  if (!entrada_.produto) {
    Log::warn(QStringLiteral("[PRODUTO-DELETE] Erro: produto é nulo ao acionar exclusão."));
    return;
  }
  if (!deps_.verificar(this, QStringLiteral("excluir"), QStringLiteral("excluir produtos"))) {
    Log::warn(QStringLiteral("[PRODUTO-DELETE] Ação abortada: usuário logado não possui permissão de exclusão."));
    return;
  }
  // Copied, because the confirmation is answered later and its handler needs the id and
  // description on its own.
  const ProdutoModel p = *entrada_.produto;
  Log::info(QStringLiteral("[PRODUTO-DELETE] Avaliando política de exclusão do produto ") + p.id);
  const OperationPolicyDecision d = deps_.politicaExclusao(p.id);
  QPointer<ProdutoFormPage> self(this);
  const QString desc = aspasDoProduto(p.descricao);
  if (d.canDelete) {
    ConfirmDeleteDialog::open(
        window(), QStringLiteral("Excluir %1?").arg(desc),
        QStringLiteral("Esta ação não pode ser desfeita. O produto será marcado como excluído e não ficará mais "
                       "disponível para uso no sistema."),
        [self, p, desc] {
          if (!self) return;
          Log::info(QStringLiteral("[PRODUTO-DELETE] Confirmado; excluindo ") + p.id);
          const bool ok =
              self->deps_.produtos && self->deps_.produtos->excluirProduto(p.id, self->deps_.nomeOperador());
          bool sumiu = false;
          if (ok) {
            try {
              // The product counts as deleted if it can no longer be read. A read that throws
              // proves nothing, so it is treated as not deleted and the user sees the error.
              sumiu = !self->deps_.produtos->repository().getById(p.id);
            } catch (const std::exception&) {
              sumiu = false;
            }
          }
          // Checked a second time, because deleting notifies listeners of the provider, and one of
          // them may have closed the page in the meantime.
          if (!self) return;
          if (sumiu) {
            // Fetched before the page is left; the popup is shown on the window, which stays.
            QWidget* janela = self->window();
            self->cancelar();
            showBlurredPopup(janela, QStringLiteral("O produto %1 foi excluído com sucesso.").arg(desc),
                             QStringLiteral("Produto Excluído"), PopupType::success);
            return;
          }
          QString msg = self->deps_.produtos ? self->deps_.produtos->errorMessage().value_or(QString()) : QString();
          if (msg.isEmpty()) msg = QStringLiteral("Não foi possível excluir o produto.");
          showBlurredPopup(self, msg, QStringLiteral("Erro ao Excluir"), PopupType::error);
        });
    return;
  }
  RecusaExclusao t;
  t.titulo = QStringLiteral("Produto possui movimentações");
  t.principal = QStringLiteral("Produto possui movimentações. Utilize Inativar.");
  t.rotuloInativar = QStringLiteral("Inativar Produto");
  t.nomeBotao = QStringLiteral("botaoInativarProduto");
  t.nomeDialogo = QStringLiteral("dialogoInativarProduto");
  t.dependenciaEmLinha = false;
  t.iconeAviso = false;
  t.mensagemPrimeiro = true;
  t.nomeLista = QStringLiteral("listaDependencias");
  BlocoParte::recusarComInativacao(window(), d, t, [self, p] {
    if (self) self->inativar(p.descricao);
  });
}

// Success is judged by the record read back, which must exist and have ativo false. The return
// value of toggleAtivo alone is not enough, and a failed read ends in the error popup.
void ProdutoFormPage::inativar(const QString& descricao) {
  if (!entrada_.produto) return;
  const QString id = entrada_.produto->id;
  const bool ok = deps_.produtos && deps_.produtos->toggleAtivo(id);
  bool inativo = false;
  if (ok) {
    try {
      const auto lido = deps_.produtos->repository().getById(id);
      inativo = lido && !lido->ativo;
    } catch (const std::exception&) {
      inativo = false;
    }
  }
  if (inativo) {
    // As after a save, the window is taken first, because cancelar may destroy the page the popup
    // would otherwise belong to.
    QWidget* janela = window();
    cancelar();
    showBlurredPopup(janela,
                     QStringLiteral("O produto %1 foi inativado com sucesso mantendo o histórico de vendas e estoque.")
                         .arg(aspasDoProduto(descricao)),
                     QStringLiteral("Produto Inativado"), PopupType::success);
    return;
  }
  QString msg = deps_.produtos ? deps_.produtos->errorMessage().value_or(QString()) : QString();
  if (msg.isEmpty()) msg = QStringLiteral("Não foi possível inativar o produto.");
  showBlurredPopup(this, msg, QStringLiteral("Erro ao Excluir"), PopupType::error);
}

void ProdutoFormPage::adotarFoto(const ImageStorageResult& nova) {
  // the new picture is staged before the old one goes, so a failure changes nothing
  const auto anterior = fotoPreparada_;
  // From here the page answers for the new temporary files: they are confirmed by a save or
  // cancelled by a later choice, by removerFoto or by the destructor.
  fotoPreparada_ = nova;
  e_.fotoPath = nova.tempPath;
  // Choosing a picture takes back an earlier removal.
  fotoRemovida_ = false;
  if (anterior && deps_.imagens) deps_.imagens->cancelTemp(anterior);
  refazerFoto();
}

void ProdutoFormPage::selecionarFoto() {
  const std::optional<QString> caminho = deps_.escolherImagem ? deps_.escolherImagem() : std::nullopt;
  // No path means that nothing was picked or that there is no picker; the current photo stays
  // without a message.
  if (!caminho) return;
  try {
    // importFromFile runs before adotarFoto is entered, so a file it rejects with an exception
    // leaves the present photo and its temporary files as they were.
    adotarFoto(deps_.imagens->importFromFile(*caminho));
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[ProdutoFormPage] Imagem recusada: ") + QString::fromUtf8(e.what()));
    showBlurredPopup(this, QStringLiteral("Não foi possível usar esta imagem."), QStringLiteral("Imagem Inválida"),
                     PopupType::error);
  }
}

// Temporary files go at once, but a stored photo is not touched yet. The flag tells
// continuarSalvar to remove its record, so leaving the form without saving keeps the photo of the
// product.
void ProdutoFormPage::removerFoto() {
  if (fotoPreparada_ && deps_.imagens) deps_.imagens->cancelTemp(fotoPreparada_);
  fotoPreparada_.reset();
  e_.fotoPath.reset();
  fotoRemovida_ = true;
  refazerFoto();
}

void ProdutoFormPage::buscarDadosPublicos() {
  // One query at a time; the flag is cleared when the answer arrives, whatever the outcome.
  if (consultando_) return;
  coletar();
  QString codigo;
  // isDigit also accepts the digits of other scripts, so the second test limits the code to 0 to
  // 9. Spaces and hyphens fall out as well: 789-8286200039 becomes 7898286200039.
  for (const QChar c : e_.codigoBarras.trimmed())
    if (c.isDigit() && c.unicode() < 128) codigo += c;
  // Six digits are refused and seven are accepted, as the message says.
  if (codigo.size() <= 6) {
    showBlurredPopup(
        this, QStringLiteral("Informe um código de barras válido (mínimo de 7 dígitos) para buscar informações."),
        QStringLiteral("Código Inválido"), PopupType::warning);
    return;
  }
  consultando_ = true;
  refazerConsulta();
  // The function is copied for the worker, which may still be running after the page has been
  // closed.
  auto consultar = deps_.consultarCodigoBarras;
  QPointer<ProdutoFormPage> self(this);
  runInBackground<std::optional<ProdutoPublicInfo>>(
      this, [consultar, codigo] { return consultar(codigo); },
      [self, codigo](std::optional<ProdutoPublicInfo> r, std::exception_ptr erro) {
        if (!self) return;
        // Cleared before the outcomes are told apart, so that the button returns after an error or
        // an empty result too.
        self->consultando_ = false;
        self->refazerConsulta();
        if (erro) {
          showBlurredPopup(self,
                           QStringLiteral("Não foi possível consultar os dados públicos: ") + describeException(erro),
                           QStringLiteral("Erro na Consulta"), PopupType::error);
          return;
        }
        // A hit without a description is treated as none; applying it would replace the
        // description in the form with a blank.
        if (!r || r->descricao.trimmed().isEmpty()) {
          showBlurredPopup(
              self,
              QStringLiteral("Nenhum cadastro público foi localizado para o código de barras %1. Você pode "
                             "preencher os dados manualmente.")
                  .arg(aspasDoProduto(codigo)),
              QStringLiteral("Não Encontrado"), PopupType::warning);
          return;
        }
        self->aplicarDadosPublicos(*r);
      });
}

// Fills the draft from the public record. The description is replaced, while the unit and the
// category change only if the record matches one of the form's own options. A photo is fetched
// afterwards in the background, and the other values do not wait for it.
void ProdutoFormPage::aplicarDadosPublicos(const ProdutoPublicInfo& info) {
  coletar();
  e_.descricao = info.descricao;
  // The field is set together with the state. atualizarUnidade collects the fields further down,
  // and an unchanged field would bring the old description back into e_.
  if (AppTextField* f = campo(QStringLiteral("descricao"))) f->setText(info.descricao);
  const QString sigla = ProdutoFormulario::siglaDaUnidade(info.unidade);
  QString unidade = e_.unidade;
  // Both sides are reduced to their abbreviation before they are compared. A blank unit in the
  // record matches nothing, so the unit already chosen stays.
  for (const QString& o : ProdutoFormulario::opcoesUnidade())
    if (!info.unidade.trimmed().isEmpty() && ProdutoFormulario::siglaDaUnidade(o) == sigla) unidade = o;
  if (deps_.categorias)
    for (const CategoriaModel& c : deps_.categorias->categorias())
      if (c.nome.compare(info.categoria, Qt::CaseInsensitive) == 0) {
        e_.categoriaId = c.id;
        break;
      }
  // Also redraws the category drop-down, which sits in the same row, so the category set just
  // above becomes visible.
  atualizarUnidade(unidade);
  refazerReforma();
  const QString url = info.foto.value_or(QString()).trimmed();
  // A photo the form already has is kept: the download starts only with an empty path and an
  // address to fetch.
  if (!e_.fotoPath.value_or(QString()).isEmpty() || url.isEmpty()) return;
  auto baixar = deps_.baixarImagem;
  // The callback uses this service even if the page is gone, so the service has to outlive the
  // page.
  ImageStorageService* imagens = deps_.imagens;
  QPointer<ProdutoFormPage> self(this);
  runInBackground<std::optional<ImageStorageResult>>(
      this,
      [baixar, imagens, url]() -> std::optional<ImageStorageResult> {
        const auto bytes = baixar(url, QString());
        if (!bytes) return std::nullopt;
        return imagens->processAndStageTemp(*bytes);
      },
      [self, imagens](std::optional<ImageStorageResult> r, std::exception_ptr) {
        // No picture is not reported. The error argument is left unnamed for the same reason: the
        // photo is an extra, and the texts have already been applied.
        if (!r) return;
        // staged for a form that is gone: nothing will save it
        if (!self) {
          imagens->cancelTemp(r);
          return;
        }
        self->adotarFoto(*r);
      });
}

// Searches by the typed description, or by the barcode if there is no description, which is why
// the page collects first. The dialog reports the chosen picture, and the page does the download
// and the staging itself.
void ProdutoFormPage::buscarFotoWeb() {
  coletar();
  ProdutoImagemWebDialog::Entrada en;
  en.termo = !e_.descricao.trimmed().isEmpty() ? e_.descricao.trimmed() : e_.codigoBarras.trimmed();
  en.buscar = deps_.buscarImagens;
  en.baixar = deps_.baixarImagem;
  QPointer<ProdutoFormPage> self(this);
  en.onEscolhida = [self](const ImageSearchResult& escolha) {
    if (!self) return;
    auto baixar = self->deps_.baixarImagem;
    ImageStorageService* imagens = self->deps_.imagens;
    const QString url = escolha.url;
    const QString reserva = escolha.thumbnailUrl.value_or(QString());
    // Only the download runs in the background. Staging waits for the callback and happens after
    // the check that the page still exists, so closing the form during the download leaves no
    // temporary files to clean up.
    runInBackground<std::optional<QByteArray>>(
        self, [baixar, url, reserva] { return baixar(url, reserva); },
        [self, imagens](std::optional<QByteArray> bytes, std::exception_ptr) {
          // A download without bytes ends quietly and the present photo stays.
          if (!self || !bytes) return;
          try {
            // An exception while the picture is processed is raised before adotarFoto is entered,
            // so the photo shown before remains in place.
            self->adotarFoto(imagens->processAndStageTemp(*bytes));
            showBlurredPopup(self, QStringLiteral("Foto importada no preview com sucesso!"),
                             QStringLiteral("Foto Atualizada"), PopupType::success);
          } catch (const std::exception&) {
            showBlurredPopup(self, QStringLiteral("Não foi possível processar esta imagem."),
                             QStringLiteral("Erro na Imagem"), PopupType::error);
          }
        });
  };
  auto* d = new ProdutoImagemWebDialog(window(), en);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
}
